#!/usr/bin/env bash
# Reads the RTF files of the export tests (tests/data/richtext/export/*.rtf) with LibreOffice
# (to text, and to PDF read back by pdftotext), pandoc (plain text and its JSON document) and
# unrtf, checks that every reading holds the document's text, list numbers and notes, checks
# that LibreOffice draws the pictures of the pictures files and unrtf finds them in their forms,
# and compares the readings with those committed in tests/data/richtext/export/oracles/.
# The programs are oracles, not dependencies: install them locally
#   apt-get install libreoffice-writer pandoc unrtf poppler-utils
# This script is not run in CI. With --update it writes the readings into the oracles folder
# (look at the diff before committing them); that is how every file there was made.
set -euo pipefail
cd "$(dirname "$0")/.."
data=tests/data/richtext/export
oracles=$data/oracles
update=0
[ "${1:-}" = "--update" ] && update=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$oracles"

# What every reading must hold: the text of each paragraph, the notes (LibreOffice's text export
# leaves notes out; its PDF has them), and, from readers that show them, the list numbers.
# unrtf shows a hyperlink's address in place of its text.
text_phrases=("Hello" "bold" "Figure" "raised" "first item" "second item" "outline" "restarted"
  "deep bullet" "arrow" "After the lists" "RTL" "Label" "Boxed" "second line" "Thick" "hinted")
note_phrases=("Footnote text" "Endnote text")
list_numbers=("1." "2." "I)" "I.e")

# The pictures files hold an animation written as its first frame (blue; its other frames are
# red, yellow and grey), a bullet (lime) and a hotspot (fuchsia), 16 x 16 pixels each, in the
# forms their writer's options ask for, as unrtf names them. LibreOffice must draw each at its
# size: at least 200 pixels of each colour in its PDF at 96 dpi, and none of the other frames.
# (LibreOffice shows a picture in hexadecimal that follows one in binary as that earlier
# picture, so these files hold no binary pictures.)
picture_text=("Animation" "bullet" "hotspot")
declare -A picture_forms=([pictures]="bmp wmf wmf" [pictures-bitmap]="bmp bmp bmp" [pictures-png]="png wmf wmf")
colours() { # ppm file: the pixels of each colour of the pictures
  python3 - "$1" << 'EOF'
import sys
from collections import Counter
data = open(sys.argv[1], 'rb').read()
magic, width, height, _, pixels = data.split(maxsplit=4)
assert magic == b'P6'
counts = Counter(pixels[i:i + 3] for i in range(0, int(width) * int(height) * 3, 3))
names = {'blue': (0, 0, 255), 'red': (255, 0, 0), 'yellow': (255, 255, 0), 'grey': (128, 128, 128),
         'lime': (0, 255, 0), 'fuchsia': (255, 0, 255)}
for name, rgb in names.items():
    print(name, counts.get(bytes(rgb), 0))
EOF
}

status=0
check() { # file, reader, phrases...
  local file=$1 reader=$2
  shift 2
  for phrase in "$@"; do
    if ! grep -qF -- "$phrase" "$file"; then
      echo "$reader: \"$phrase\" missing" >&2
      status=1
    fi
  done
}

for rtf in "$data"/*.rtf; do
  base=$(basename "$rtf" .rtf)
  cp "$rtf" "$work/"
  (cd "$work" && soffice --headless --convert-to txt:Text "$base.rtf" > /dev/null 2>&1 \
    && soffice --headless --convert-to pdf "$base.rtf" > /dev/null 2>&1)
  sed '1s/^\xEF\xBB\xBF//' "$work/$base.txt" | tr -d '\r' > "$work/$base.soffice.txt"
  pdftotext -layout "$work/$base.pdf" "$work/$base.soffice-pdf.txt"
  pandoc -f rtf -t plain "$work/$base.rtf" > "$work/$base.pandoc.txt"
  pandoc -f rtf -t json "$work/$base.rtf" | python3 -m json.tool --indent 1 > "$work/$base.pandoc.json"
  # unrtf's own lines (version, fonts) start with ###; pictures it names by number.
  (cd "$work" && unrtf --text "$base.rtf" 2> /dev/null | grep -v '^###' > "$base.unrtf.txt")

  readings=(soffice.txt soffice-pdf.txt pandoc.txt pandoc.json unrtf.txt)
  if [ -n "${picture_forms[$base]:-}" ]; then
    for reader in soffice soffice-pdf pandoc unrtf; do
      check "$work/$base.$reader.txt" "$reader ($base)" "${picture_text[@]}"
    done
    forms=$(grep -o 'pict[0-9]*\.[a-z]*' "$work/$base.unrtf.txt" | sed 's/.*\.//' | tr '\n' ' ' | sed 's/ $//')
    if [ "$forms" != "${picture_forms[$base]}" ]; then
      echo "unrtf ($base): pictures \"$forms\", not \"${picture_forms[$base]}\"" >&2
      status=1
    fi
    pdftoppm -r 96 -singlefile "$work/$base.pdf" "$work/$base"
    colours "$work/$base.ppm" > "$work/$base.soffice-colours.txt"
    while read -r colour count; do
      case $colour in
        blue | lime | fuchsia) shown=$((count >= 200)) ;;
        *) shown=$((count == 0)) ;;
      esac
      if [ "$shown" != 1 ]; then
        echo "LibreOffice PDF ($base): $count pixels of $colour" >&2
        status=1
      fi
    done < "$work/$base.soffice-colours.txt"
    readings+=(soffice-colours.txt)
  else
    check "$work/$base.soffice.txt" "LibreOffice ($base)" "${text_phrases[@]}" "link" "${list_numbers[@]}"
    check "$work/$base.soffice-pdf.txt" "LibreOffice PDF ($base)" "${text_phrases[@]}" "link" "${note_phrases[@]}" \
      "${list_numbers[@]}"
    check "$work/$base.pandoc.txt" "pandoc ($base)" "${text_phrases[@]}" "link" "${note_phrases[@]}"
    check "$work/$base.unrtf.txt" "unrtf ($base)" "${text_phrases[@]}" "${note_phrases[@]}" "${list_numbers[@]}"
  fi

  for reading in "${readings[@]}"; do
    if [ "$update" = 1 ]; then
      cp "$work/$base.$reading" "$oracles/$base.$reading"
    elif ! diff -u "$oracles/$base.$reading" "$work/$base.$reading"; then
      status=1
    fi
  done
done
exit $status
