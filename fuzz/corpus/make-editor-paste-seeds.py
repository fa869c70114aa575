# Seeds of EditorPasteFuzz: the first byte picks the way in (bits 0-1: 0 paste, 1 drop, 2 RVF
# stream, 3 RTF stream) and the format (bits 2-4: own format, RTF, CF_TEXT, CF_UNICODETEXT,
# CF_DIB, CF_ENHMETAFILE, address, HTML); the rest is the data. The RVF comes from the reader's
# written seeds, the RTF from the LibreOffice and AbiWord fixtures of the RTF reader's seeds;
# stream-rtf-wide-picture makes the document wider than the editor, so that undoing it formats
# the whole document.
# Run from fuzz/corpus: python3 make-editor-paste-seeds.py
import os, struct

def seed(mode, fmt, data):
    return bytes([(fmt << 2) | mode]) + data

rvf = open("RvfReaderFuzz/written-1", "rb").read()
rvf2 = open("RvfReaderFuzz/written-4", "rb").read()
lo = open("RtfReaderFuzz/fixture-lo-picture.rtf", "rb").read()
abi = open("RtfReaderFuzz/fixture-abiword.rtf", "rb").read()
lists = open("RtfReaderFuzz/lists.rtf", "rb").read()
descriptor = struct.pack("<I", 1) + b"\0" * 72 + b"Zpravy.url\0"
files = {
    "paste-rvf": seed(0, 0, struct.pack("<i", len(rvf)) + rvf),
    "paste-rvf-count-beyond": seed(0, 0, struct.pack("<i", len(rvf) + 100) + rvf),
    "paste-rvf-negative-count": seed(0, 0, struct.pack("<i", -5) + rvf2),
    "paste-rtf-lo": seed(0, 1, lo),
    "paste-html": seed(0, 7, b"Version:0.9\r\nSourceURL:https://example.org/a/b.html\r\n<p>x</p>"),
    "paste-text": seed(0, 2, "k\u016f\u0148\r\nl\u00edn\u00fd\tx\x0c".encode("cp1250")),
    "paste-unicode": seed(0, 3, "\u017elu\u0165 \u0416\u2028\U0001D11E".encode("utf-16-le")),
    "drop-rvf": seed(1, 0, struct.pack("<i", len(rvf2)) + rvf2),
    "drop-rtf-abiword": seed(1, 1, abi),
    "drop-url": seed(1, 6, b"https://example.org/\0"),
    "drop-descriptor-as-text": seed(1, 2, descriptor),
    "drop-unicode-odd": seed(1, 3, "ab".encode("utf-16-le") + b"\x41"),
    "stream-rvf": seed(2, 0, rvf),
    "stream-rtf-lists": seed(3, 0, lists),
    "stream-rtf-wide-picture": seed(3, 0, b"{\\rtf1 a\\par{\\pict\\wbitmap0\\picw500\\pich1\\wbmbitspixel1"
        b"\\wbmwidthbytes64 " + b"f" * 128 + b"}\\par b\\par c}"),
}
os.makedirs("EditorPasteFuzz", exist_ok=True)
for name, data in files.items():
    with open(os.path.join("EditorPasteFuzz", name), "wb") as f:
        f.write(data)
