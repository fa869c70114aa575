#!/usr/bin/env bash
# Reads the RTF files of the export tests (tests/data/richtext/export/*.rtf) with LibreOffice
# (to text, and to PDF read back by pdftotext), pandoc (plain text and its JSON document) and
# unrtf, checks that every reading holds the document's text, list numbers and notes, and
# compares the readings with those committed in tests/data/richtext/export/oracles/.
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

  check "$work/$base.soffice.txt" "LibreOffice ($base)" "${text_phrases[@]}" "link" "${list_numbers[@]}"
  check "$work/$base.soffice-pdf.txt" "LibreOffice PDF ($base)" "${text_phrases[@]}" "link" "${note_phrases[@]}" \
    "${list_numbers[@]}"
  check "$work/$base.pandoc.txt" "pandoc ($base)" "${text_phrases[@]}" "link" "${note_phrases[@]}"
  check "$work/$base.unrtf.txt" "unrtf ($base)" "${text_phrases[@]}" "${note_phrases[@]}" "${list_numbers[@]}"

  for reading in soffice.txt soffice-pdf.txt pandoc.txt pandoc.json unrtf.txt; do
    if [ "$update" = 1 ]; then
      cp "$work/$base.$reading" "$oracles/$base.$reading"
    elif ! diff -u "$oracles/$base.$reading" "$work/$base.$reading"; then
      status=1
    fi
  done
done
exit $status
