#!/usr/bin/env bash
# Reads the golden RTF files of the table export tests (tests/data/richtext/table/*.rtf) with
# LibreOffice (to HTML) and pandoc (plain text), checks that LibreOffice finds every cell's text
# and the table shapes the files describe, and compares both readings with those committed in
# tests/data/richtext/table/oracles/. The programs are oracles, not dependencies: install them
# locally with
#   apt-get install libreoffice-writer-nogui pandoc
# This script is not run in CI. With --update it writes the readings into the oracles folder
# (look at the diff before committing them); that is how every file there was made.
set -euo pipefail
cd "$(dirname "$0")/.."
data=tests/data/richtext/table
oracles=$data/oracles
update=0
[ "${1:-}" = "--update" ] && update=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$oracles"

status=0
expect() { # file, what, count, pattern
  local n
  n=$( (grep -o -- "$4" "$1" || true) | wc -l)
  if [ "$n" != "$3" ]; then
    echo "$2: $3 x '$4' expected, $n found" >&2
    status=1
  fi
}

for rtf in "$data"/*.rtf; do
  base=$(basename "$rtf" .rtf)
  cp "$rtf" "$work/"
  (cd "$work" && soffice --headless --convert-to html "$base.rtf" > /dev/null 2>&1)
  mv "$work/$base.html" "$work/$base.soffice.html"
  pandoc -f rtf -t plain "$work/$base.rtf" > "$work/$base.pandoc.txt"
  html=$work/$base.soffice.html
  for text in Before After r0c0 r1c1; do
    expect "$html" "LibreOffice ($base)" "$( (grep -o -- "$text" "$rtf" || true) | wc -l)" "$text"
  done
  case $base in
    merged)
      expect "$html" "LibreOffice ($base)" 1 'colspan="2"'
      expect "$html" "LibreOffice ($base)" 1 'rowspan="2"'
      expect "$html" "LibreOffice ($base)" 7 '<td ' ;;
    nested)
      expect "$html" "LibreOffice ($base)" 2 '<table '
      expect "$html" "LibreOffice ($base)" 1 'rowspan="2"'
      expect "$html" "LibreOffice ($base)" 7 '<td ' ;;
    percent)
      expect "$html" "LibreOffice ($base)" 4 '<td ' ;;
    coloured)
      expect "$html" "LibreOffice ($base)" 1 'bgcolor="#ffff00"'
      expect "$html" "LibreOffice ($base)" 1 'valign="bottom"'
      expect "$html" "LibreOffice ($base)" 1 'border-top: none'
      expect "$html" "LibreOffice ($base)" 6 '<td ' ;;
  esac
  for reading in soffice.html pandoc.txt; do
    if [ "$update" = 1 ]; then
      cp "$work/$base.$reading" "$oracles/$base.$reading"
    elif ! diff -u "$oracles/$base.$reading" "$work/$base.$reading"; then
      status=1
    fi
  done
done
exit $status
