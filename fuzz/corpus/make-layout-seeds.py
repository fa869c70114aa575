# Seeds of RVLayoutFuzz: a header of switches, client width, maximal line length, four edit
# bytes, four text styles and four paragraph styles, then RVF item records as the core writes
# them. Run from fuzz/corpus: python3 make-layout-seeds.py
import os
import struct


def text_style(size, vshift=0, spacing=0, bits=0):
    return struct.pack("<hbbB", size, vshift, spacing, bits)


def para_style(left=0, right=0, first=0, before=0, after=0, line=100, bits=0, tab=None):
    data = struct.pack("<hhhHHiB", left, right, first, before, after, line, bits | (0x40 if tab else 0))
    if tab:
        data += struct.pack("<hB", *tab)
    return data


def seed(switches, width, records, max_length=0, edits=b"\x80\x41\x02\xC3", texts=None, paras=None):
    texts = texts or [text_style(10), text_style(12, bits=4), text_style(8, bits=1), text_style(10, 20, 2, 0x40)]
    paras = paras or [para_style(), para_style(10, 5, 15, 4, 6, 150, 1 << 1), para_style(bits=3 << 1),
                      para_style(20, 0, -10, bits=1, line=3, tab=(150, 1))]
    header = struct.pack("<BHB", switches, width, max_length) + edits
    return header + b"".join(texts) + b"".join(paras) + records


def rvf(*lines):
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


def utf16_hex(text):
    return "".join("%02X%02X" % (ord(c) & 0xFF, ord(c) >> 8) for c in text)


mixed = rvf("-8 1 3",
            "0 1 0 0 0 0", "aaaa bbbb cccc dddd eeee ffff",
            "1 1 0 9 3 0", utf16_hex("\u05d0\u05d1 cc\u00ad dd\u0301 ee"),
            "-3 4 0 1 1 0 0", "", "spacing=0", "width=30", "height=20",
            "-1 0 0 0 0 0 0 0 0",
            "-12 0 3 0 0 0 0",
            "2 1 3 1 0 0", "",
            "3 1 1 0 0 0", "a justified paragraph of several words that wrap",
            "0 1 2 0 0 0", "right aligned")
long_paragraph = rvf("-8 1 3", "0 1 1 0 0 0", " ".join(["word"] * 300))
files = {
    "RVLayoutFuzz/mixed-screen": seed(0x01, 300, mixed),
    "RVLayoutFuzz/mixed-fast-special": seed(0x83, 200, mixed),
    "RVLayoutFuzz/mixed-printing": seed(0x11, 2000, mixed),
    "RVLayoutFuzz/mixed-not-nt-nowrap": seed(0x0D, 150, mixed, max_length=12),
    "RVLayoutFuzz/long-paragraph": seed(0x01, 400, long_paragraph, edits=b"\x80\x80\x40\x00"),
    "RVLayoutFuzz/large-sizes": seed(0x41, 65535, mixed,
                                     texts=[text_style(30000, 127, -128, 2), text_style(-5, bits=4),
                                            text_style(0), text_style(1000, bits=0x14)],
                                     paras=[para_style(30000, 30000, -30000, 65535, 65535, 2147483647, 1 << 1),
                                            para_style(line=-100, bits=1), para_style(line=60),
                                            para_style(bits=0x20)]),
}
for name, data in files.items():
    os.makedirs(os.path.dirname(name), exist_ok=True)
    with open(name, "wb") as f:
        f.write(data)
