#!/usr/bin/env bash
# Remakes the RTF import fixtures and their oracles, and the metafile fixtures, with the office
# programs of the machine. Run by hand from anywhere; never in CI (CI only reads the files made
# here). Needs: libreoffice-writer-nogui and libreoffice-draw-nogui (soffice), pandoc, abiword,
# unrtf, and the cs_CZ.UTF-8 locale (locale-gen). README.md says what each file is.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
metafiles="$here/../../platform/metafile"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
profile="-env:UserInstallation=file://$scratch/profile"

office() { soffice --headless "$profile" "$@" > /dev/null 2>&1; }

# RTF written by LibreOffice from the flat ODF sources; the Czech one under a Czech locale.
for src in "$here"/src/lo-*.fodt; do
  name="$(basename "$src" .fodt)"
  if [ "$name" = lo-czech ]; then
    LC_ALL=cs_CZ.UTF-8 LANG=cs_CZ.UTF-8 office --convert-to rtf --outdir "$scratch" "$src"
  else
    office --convert-to rtf --outdir "$scratch" "$src"
  fi
  mv "$scratch/$name.rtf" "$here/$name.rtf"
done
# RTF written by pandoc and by AbiWord.
pandoc -s -f markdown -t rtf "$here/src/pandoc.md" -o "$here/pandoc.rtf"
cp "$here/src/abiword.html" "$scratch/abiword.html"
abiword --to=rtf "$scratch/abiword.html" -o "$here/abiword.rtf" > /dev/null 2>&1

# What the other readers make of each fixture: pandoc's plain text and document tree, unrtf's
# text, LibreOffice's text export (paragraphs with their list numbers) and, from LibreOffice's
# flat ODF of the fixture, its notes as "footnote: text" or "endnote: text".
mkdir -p "$here/oracle"
for rtf in "$here"/*.rtf; do
  name="$(basename "$rtf" .rtf)"
  pandoc -f rtf -t plain --wrap=none "$rtf" -o "$here/oracle/$name.pandoc.txt"
  pandoc -f rtf -t json "$rtf" -o "$here/oracle/$name.pandoc.json"
  (cd "$scratch" && unrtf --text "$rtf" 2> /dev/null | grep -av '^###' > "$here/oracle/$name.unrtf.txt")
  cp "$rtf" "$scratch/$name.rtf"
  office --convert-to "txt:Text (encoded):UTF8" --outdir "$scratch" "$scratch/$name.rtf"
  mv "$scratch/$name.txt" "$here/oracle/$name.lo.txt"
  office --convert-to fodt --outdir "$scratch" "$scratch/$name.rtf"
  python3 - "$scratch/$name.fodt" "$here/oracle/$name.lo-notes.txt" <<'EOF'
import sys
import xml.etree.ElementTree as ET
T = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"
def text(e):
    out = e.text or ""
    for c in e:
        if c.tag == T + "s":
            out += " " * int(c.get(T + "c", "1"))
        elif c.tag in (T + "tab", T + "line-break"):
            out += " "
        elif c.tag != T + "note":
            out += text(c)
        out += c.tail or ""
    return out
body = ET.parse(sys.argv[1]).getroot().find("{urn:oasis:names:tc:opendocument:xmlns:office:1.0}body")
notes = []
for note in body.iter(T + "note"):
    paragraphs = [text(p).strip() for p in note.find(T + "note-body").iter() if p.tag in (T + "p", T + "h")]
    notes.append(note.get(T + "note-class") + ": " + " ".join(paragraphs))
if notes:
    open(sys.argv[2], "w").write("".join(n + "\n" for n in notes))
EOF
done

# Metafiles drawn by LibreOffice Draw from a small SVG.
cp "$metafiles/two-colours.svg" "$scratch/"
for kind in wmf emf; do
  office --convert-to "$kind" --outdir "$scratch" "$scratch/two-colours.svg"
  mv "$scratch/two-colours.$kind" "$metafiles/two-colours.$kind"
done
