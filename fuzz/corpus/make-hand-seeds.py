# Hand-made seeds: BMP layouts our writer does not produce, metafile headers, RVF header lines
# and runtime texts. Run from fuzz/corpus: python3 make-hand-seeds.py
import struct

def bmp(bits, width, height, pixels, palette=b"", compression=0, core=False):
    if core:
        header = struct.pack("<IHHHH", 12, width, height, 1, bits)
    else:
        header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, compression, len(pixels), 3780, 3780,
                             len(palette) // 4, 0)
    offset = 14 + len(header) + len(palette)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + header + palette + pixels


def emf_record(kind, fields, tail=b""):
    body = struct.pack("<%dI" % len(fields), *[f & 0xFFFFFFFF for f in fields]) + tail
    body += b"\0" * (-len(body) % 4)
    return struct.pack("<II", kind, 8 + len(body)) + body

def emf(records, description="Quorvix\0Obr\0\0"):
    # A header of 100 x 50 pixels with eight object slots and its description, the records, the end.
    text = description.encode("utf-16-le")
    header = emf_record(1, [0, 0, 99, 49, 0, 0, 2646, 1323, 0x464D4520, 0x10000, 0, 0, 8, len(text) // 2, 88, 0,
                            1024, 768, 320, 240], text)
    return header + b"".join(records) + emf_record(14, [0, 0, 20])

def emf_text(kind, options, text):
    # EXTTEXTOUTA (83) or EXTTEXTOUTW (84) at (10, 10) with its rectangle and advances.
    string = text.encode("utf-16-le" if kind == 84 else "latin-1")
    string += b"\0" * (-len(string) % 4)
    return emf_record(kind, [0, 0, 0, 0, 1, 0, 0, 10, 10, len(text), 76, options, 0, 0, 50, 20, 76 + len(string)],
                      string + struct.pack("<%dI" % len(text), *[7] * len(text)))

def emf_dib(kind, width, height, bits, colours, pixels):
    # STRETCHDIBITS (81) over the left half, or CREATEDIBPATTERNBRUSHPT (94) of slot 3.
    header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bits, 0, len(pixels), 0, 0, len(colours) // 4, 0)
    if kind == 81:
        at = 80
        return emf_record(81, [0, 0, 49, 49, 0, 0, 0, 0, width, abs(height), at, 40 + len(colours),
                               at + 40 + len(colours), len(pixels), 0, 0x00CC0020, 50, 50], header + colours + pixels)
    return emf_record(94, [3, 0, 32, 40 + len(colours), 72 + len(colours), len(pixels)], header + colours + pixels)


def text_seed(face, height, switches, text, code_points=False):
    # TextDrawFuzz: face and style, height index, switches, then UTF-16 units or code points of
    # three bytes.
    if code_points:
        body = b"".join(struct.pack("<I", ord(c))[:3] for c in text)
    else:
        body = text.encode("utf-16-le", "surrogatepass")
    return bytes([face, height, switches | (2 if code_points else 0)]) + body

gray4 = b"".join(struct.pack("<BBBB", v, v, v, 0) for v in (0, 85, 170, 255))
two = struct.pack("<BBBB", 0, 0, 0, 0) + struct.pack("<BBBB", 255, 255, 255, 0)
files = {
    "BitmapFuzz/mono-8x2.bmp": bmp(1, 8, 2, b"\xA5\0\0\0\x5A\0\0\0", two),
    "BitmapFuzz/pal4-4x2.bmp": bmp(4, 4, 2, b"\x01\x23\0\0\x32\x10\0\0", gray4 + gray4 * 3),
    "BitmapFuzz/pal8-3x2-topdown.bmp": bmp(8, 3, -2, b"\0\1\2\0\3\2\1\0", gray4),
    "BitmapFuzz/rle8-4x2.bmp": bmp(8, 4, 2, b"\x04\x01\x00\x00\x02\x02\x00\x03\x03\x01\x00\x00\x00\x01", gray4, 1),
    "BitmapFuzz/rle4-4x2.bmp": bmp(4, 4, 2, b"\x04\x12\x00\x00\x00\x04\x30\x21\x00\x00\x00\x01", gray4, 2),
    "BitmapFuzz/rgb555-2x2.bmp": bmp(16, 2, 2, b"\x1f\x00\xe0\x03\x00\x7c\xff\x7f"),
    "BitmapFuzz/core-mono-2x1.bmp": bmp(1, 2, 1, b"\x40\x00\x00\x00", b"\0\0\0\xff\xff\xff", core=True),
    # EMF: record type 1, bounds, frame 0..2540 x 0..1270 (1 x 0.5 inch), " EMF" signature.
    "MetafileFuzz/frame.emf": struct.pack("<II4i4iIIIIHHIII2i2i", 1, 88, 0, 0, 95, 47, 0, 0, 2540, 1270,
        0x464D4520, 0x10000, 88, 1, 0, 0, 0, 0, 0, 1024, 768, 320, 240) + b"\0" * 8,
    # EMF records of every kind the drawing library reads beyond their fixed fields.
    "MetafileFuzz/text.emf": emf([
        emf_record(82, [2, -20 & 0xFFFFFFFF, 0, 0, 0, 700, 1, 0], "Arial".encode("utf-16-le").ljust(64, b"\0")),
        emf_record(37, [2]), emf_record(24, [0x0000FF]),
        emf_text(84, 0, "Příliš ]]> žluťoučký"), emf_text(83, 0, "plain <text>"), emf_text(84, 0x10, "\x2c\x48")]),
    # The library draws a small text only when many bytes follow it, and refuses the picture otherwise.
    "MetafileFuzz/small-text.emf": emf([
        emf_record(108, [10, 30, 5, 0x300, 1, 0, 0], b"small"),
        emf_record(108, [10, 40, 2, 0x100, 1, 0, 0], "ab".encode("utf-16-le"))]),
    "MetafileFuzz/bitmaps.emf": emf([
        emf_dib(81, 2, 2, 24, b"", b"\0\0\xff\0\xff\0\0\0" + b"\xff\0\0\0\0\0\0\0"),
        emf_dib(81, 4, -2, 8, gray4, b"\0\1\2\3\3\2\1\0"),
        emf_dib(81, 8, 1, 1, two, b"\xA5\0\0\0"),
        emf_dib(94, 2, 2, 4, gray4, b"\x01\0\0\0\x23\0\0\0"), emf_record(37, [3]),
        emf_record(76, [0, 0, 9, 9, 0, 0, 10, 10, 0x00F00021, 0, 0, 0x3F800000, 0, 0, 0x3F800000, 0, 0, 0, 0, 0, 0, 0, 0])]),
    "MetafileFuzz/shapes.emf": emf([
        emf_record(39, [1, 0, 0x00FF00, 0]), emf_record(37, [1]), emf_record(38, [4, 0, 2, 0, 0x800000]),
        emf_record(37, [4]), emf_record(33, []), emf_record(30, [5, 5, 90, 45]),
        emf_record(91, [0, 0, 9, 9, 2, 7, 3, 4], struct.pack("<14h", 0, 0, 9, 0, 9, 9, 0, 9, 5, 5, 6, 6, 7, 7)),
        emf_record(85, [0, 0, 9, 9, 4], struct.pack("<8h", 0, 0, 30, 40, 60, 0, 90, 40)),
        emf_record(59, []), emf_record(86, [0, 0, 9, 9, 3], struct.pack("<6h", 10, 10, 40, 10, 25, 40)),
        emf_record(60, []), emf_record(63, [0, 0, 9, 9]), emf_record(34, [-1 & 0xFFFFFFFF]),
        emf_record(35, [0x3F800000, 0, 0, 0x3F800000, 0x40000000, 0]),
        emf_record(42, [20, 5, 60, 45]), emf_record(44, [30, 10, 90, 40, 8, 8]),
        emf_record(70, [12, 0x43494447, 2, 0]),
        emf_record(71, [0, 0, 9, 9, 48, 1, 32, 1, 1, 16, 0, 0, 9, 9, 0, 0, 9, 9]),
        emf_record(75, [0, 5])]),
    # Text in many scripts (face: 0 Arial, 1 Times New Roman, 2 Courier New, 3 Tahoma, 5 Symbol,
    # 8 Noto Sans CJK JP; heights: 0 is 13 pixels, 5 is 24; switches: 1 right to left, 0x20 the
    # document, 0x40 the picture).
    "TextDrawFuzz/czech": text_seed(0x00, 0, 0x60, "Příliš žluťoučký kůň úpěl ďábelské ódy."),
    "TextDrawFuzz/russian-greek-bold": text_seed(0x11, 5, 0x20, "Съешь же ещё этих мягких булок. Ξεσκεπάζω τὴν ψυχοφθόρα."),
    "TextDrawFuzz/arabic-rtl": text_seed(0x00, 4, 0x61, "مرحبا بالعالم ١٢٣ and 456 (نص)"),
    "TextDrawFuzz/hebrew-rtl-italic": text_seed(0x21, 0, 0x21, "שלום עולם, עברית עם ניקוד: בְּרֵאשִׁית"),
    "TextDrawFuzz/hindi-bengali": text_seed(0x00, 0, 0x60, "Hindi हिन्दी क्षत्रिय, বাংলা ভাষা, ខ្មែរ"),
    "TextDrawFuzz/thai": text_seed(0x03, 6, 0x20, "ภาษาไทยมีวรรณยุกต์ ก่ ก้ ก๊ ก๋"),
    "TextDrawFuzz/cjk": text_seed(0x08, 4, 0x60, "中文汉字 日本語のかなカナ 한국어 텍스트"),
    "TextDrawFuzz/emoji-joiners": text_seed(0x00, 5, 0x40,
        "👩‍👩‍👧‍👦 👍🏽 🇨🇿 ❤️ a\u200db\u200cc \u2066isolate\u2069 \u202eoverride\u202c", code_points=True),
    "TextDrawFuzz/combining": text_seed(0x40, 3, 0x10, "e\u0301\u0302\u0303\u0304 Z\u0336\u0337 a\u20dd \u1e9b\u0323"),
    "TextDrawFuzz/planes": text_seed(0x81, 7, 0x28,
        "\U0001d11e \U00020000 \U0001f600 \U000e0041 \U0010ffff \U00012000 \U0001e900", code_points=True),
    "TextDrawFuzz/lone-surrogates": text_seed(0x02, 2, 0x45, "a\udc00b\ud800\ud800c\udfff\ud83d"),
    "TextDrawFuzz/symbol-glyphs": text_seed(0x05, 1, 0x64, "abc \u00b7\u00a8 \uf0b7\uf020"),
    "TextDrawFuzz/huge-height": text_seed(0x0a, 14, 0x61, "Hi \u05d0 \u0939"),
    # Placeable WMF: key, handle, box 0,0..1440,720, 1440 units per inch, then the WMF header.
    "MetafileFuzz/placeable.wmf": struct.pack("<IH4hHIH", 0x9AC6CDD7, 0, 0, 0, 1440, 720, 1440, 0, 0)
        + struct.pack("<HHHIHIH", 1, 9, 0x300, 12, 0, 3, 0) + struct.pack("<IH", 3, 0),
    "MetafileFuzz/plain.wmf": struct.pack("<HHHIHIH", 2, 9, 0x300, 12, 0, 3, 0) + struct.pack("<IH", 3, 0),
    # RVF: switches byte, then a header line or a body.
    "RvfFieldsFuzz/item-header": b"\x03" + b'-1 1 0 "note ""a""" 0 1',
    "RvfFieldsFuzz/int-tags": b"\x00" + b"5 12 -3 0 2147483647 -2147483648",
    "RvfFieldsFuzz/style-names": b"\x01" + b'"Heading" "Normal text" 7 "Centered"',
    "RvfFieldsFuzz/hex-body": b"\x10" + b"00FF0a1B2c3D",
    "RvfFieldsFuzz/utf16-bom": b"\xC4" + "\ufeffPříliš žluťoučký".encode("utf-16-le"),
    "RvfFieldsFuzz/cp1250": b"\x00" + "Žluťoučký kůň\r\núpěl".encode("cp1250"),
    # Runtime texts: locale byte (bit 0 Czech), text, optionally a zero and a second text.
    "RtlFuzz/integers": b"\x00" + b"  -2147483648",
    "RtlFuzz/hex": b"\x00" + b"$7FFFFFFF",
    "RtlFuzz/float-us": b"\x00" + b" -1.25E+03 ",
    "RtlFuzz/float-cz": b"\x01" + b"3,14159",
    "RtlFuzz/date-us": b"\x00" + b"12/31/1999 11:59:58 PM",
    "RtlFuzz/date-cz": b"\x01" + b"31.12.2049 23:59:59.999",
    "RtlFuzz/commatext": b"\x00" + b'a,"b c","d""e",,f g',
    "RtlFuzz/lines": b"\x00" + b"name=value\r\nother=x\ny\rlast",
    "RtlFuzz/format": b"\x00" + b"%d|%-8.3f|%s|%*d|%0:x|%%|%e|%n|%m" + b"\0" + b"__",
    "RtlFuzz/picture": b"\x00" + b'#,##0.00;(#,##0.00);"zero" E+00 dddd, mmmm d yyyy hh:nn:ss.zzz ampm',
    "RtlFuzz/mask": b"\x01" + b"!>L<ll\\-000;1;_" + b"\0" + b"abc123",
    "RtlFuzz/variant": b"\x0A" + b"True",
    # ListFormatFuzz: the level index, then a stored format or a typed text.
    "ListFormatFuzz/level2-numbers": b"\x01" + b"%0:s.%1:s.",
    "ListFormatFuzz/level2-typed": b"\x01" + b"<L1>.<L5>",
    "ListFormatFuzz/directives": b"\x03" + b"(%2:S) 100%% %d %",
    "ListFormatFuzz/bullet": b"\x00" + b"\xb7",
}
for name, data in files.items():
    with open(name, "wb") as f:
        f.write(data)
