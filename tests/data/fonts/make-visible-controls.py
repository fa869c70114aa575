#!/usr/bin/python3
# Makes visible-controls.ttf: the basic Latin letters, digits and signs of DejaVu Sans, with the
# controls of the reading direction (U+202A-202E, U+2066-2069) mapped to a black square, as some
# faces map them. Run with python3-fonttools: /usr/bin/python3 make-visible-controls.py
from fontTools import subset
from fontTools.ttLib import TTFont

source = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
options = subset.Options()
options.layout_features = []
options.hinting = False
options.name_IDs = [0, 13, 14]  # the copyright and the licence
font = TTFont(source)
subsetter = subset.Subsetter(options)
subsetter.populate(unicodes=list(range(0x20, 0x7F)) + [0x25A0])
subsetter.subset(font)
box = font.getBestCmap()[0x25A0]
controls = list(range(0x202A, 0x202F)) + list(range(0x2066, 0x206A))
for table in font["cmap"].tables:
    if table.isUnicode():
        for c in controls:
            table.cmap[c] = box
name = font["name"]
name.names = [n for n in name.names if n.nameID in (0, 13, 14)]
for platform, encoding, language in ((3, 1, 0x409), (1, 0, 0)):
    name.setName("Visible Controls", 1, platform, encoding, language)
    name.setName("Book", 2, platform, encoding, language)
    name.setName("Visible Controls Book", 4, platform, encoding, language)
    name.setName("VisibleControls-Book", 6, platform, encoding, language)
font.save("visible-controls.ttf")
