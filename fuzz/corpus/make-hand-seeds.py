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
