#!/usr/bin/env bash
# Reads with LibreOffice the RTF that our writer makes of the small files reduced from real
# documents (tests/data/richtext/rtf), and checks that LibreOffice shows what the original shows:
#
# - bookmark-at-list-item: both list items keep their bullet (LibreOffice's text export gives
#   each item with its bullet), for the original and for our RTF of it;
# - hairline-borders: every cell of both tables has a border on each side (LibreOffice's HTML
#   export writes the borders of each cell in its style attribute), for the original and ours;
# - dbcs-trail-bytes, ansicpg-without-font-charset, pc-code-page-without-font-charset,
#   list-text-without-font-charset and dbcs-level-text (each also written from Unicode text),
#   nested-table-three-levels, word-list-override-start and levelnfc255-no-number: LibreOffice's
#   text export of our RTF equals that of the original, line for line with blanks collapsed;
#   for the nested tables also the depth of the table that holds each line in its HTML export;
# - no-deff-first-font-symbol: LibreOffice shows the text in no Symbol font, in the original
#   (which has only a Symbol font in its table, and no \deff) and in ours;
# - two-bookmarks-one-place: LibreOffice finds each of the three bookmarks of our RTF in the
#   paragraph where it begins (it reads the original's two bookmarks at one place as one, named
#   after the second, and a copy of it);
# - link-targets-beyond-code-page: the targets of the links in LibreOffice's HTML export of our
#   RTF are those of the original, with escapes decoded (the original has their Czech, Chinese
#   and Russian letters as \u, ours has the letters the ANSI code page lacks escaped).
#
# The test RtfFixtures.* of qv_richtext_tests leaves our RTF of each file in QV_RTF_ORACLE_DIR.
# LibreOffice is an oracle, not a dependency: install it locally
#   apt-get install libreoffice-writer-nogui
# This script is not run in CI. It builds the tests in build/ when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v soffice > /dev/null || { echo "LibreOffice (soffice) is not installed" >&2; exit 2; }
[ -x build/tests/qv_richtext_tests ] || cmake --build build -j3 --target qv_richtext_tests
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ours" "$work/original"
QV_RTF_ORACLE_DIR="$work/ours" QT_QPA_PLATFORM=offscreen build/tests/qv_richtext_tests \
  --gtest_filter='RtfFixtures.*' > "$work/test.log" 2>&1 || { cat "$work/test.log" >&2; exit 1; }
alike=(dbcs-trail-bytes ansicpg-without-font-charset pc-code-page-without-font-charset
  list-text-without-font-charset dbcs-level-text nested-table-three-levels word-list-override-start
  levelnfc255-no-number)
for name in bookmark-at-list-item hairline-borders no-deff-first-font-symbol link-targets-beyond-code-page \
  two-bookmarks-one-place "${alike[@]}"; do
  cp "tests/data/richtext/rtf/$name.rtf" "$work/original/"
done

office() { soffice --headless "-env:UserInstallation=file://$work/profile" "$@" > /dev/null 2>&1; }

status=0
for which in original ours; do
  dir="$work/$which"
  (cd "$dir" && office --convert-to "txt:Text (encoded):UTF8" bookmark-at-list-item.rtf \
    && office --convert-to html hairline-borders.rtf)
  text=$(sed '1s/^\xEF\xBB\xBF//' "$dir/bookmark-at-list-item.txt" | tr -d '\r')
  for item in "First item" "Second item"; do
    if ! grep -q "^[[:space:]]*•[[:space:]]*$item\$" <<< "$text"; then
      echo "$which bookmark-at-list-item: \"$item\" has no bullet in LibreOffice:" >&2
      echo "$text" >&2
      status=1
    fi
  done
  # Each of the four cells: a border on each of its four sides.
  cells=$(python3 - "$dir/hairline-borders.html" << 'EOF'
import re
import sys
html = open(sys.argv[1], encoding="utf-8", errors="replace").read()
cells = re.findall(r"<td[^>]*>", html, re.I)
bordered = [c for c in cells if all(re.search(r"border-%s:\s*[0-9.]+[a-z]*\s+solid" % side, c, re.I)
                                    or re.search(r"border:\s*[0-9.]+[a-z]*\s+solid", c, re.I)
                                    for side in ("top", "bottom", "left", "right"))]
print(len(bordered), len(cells))
EOF
)
  if [ "$cells" != "4 4" ]; then
    echo "$which hairline-borders: cells with four borders, of all cells: $cells" >&2
    status=1
  fi
  # The font of the paragraph's text: its span's style, else the paragraph's, else the default.
  (cd "$dir" && office --convert-to fodt no-deff-first-font-symbol.rtf)
  font=$(python3 - "$dir/no-deff-first-font-symbol.fodt" << 'EOF'
import re
import sys
doc = open(sys.argv[1], encoding="utf-8").read()
def font(name):
    style = re.search(r'<style:style style:name="%s"[^>]*>(.*?)</style:style>' % re.escape(name), doc, re.S)
    found = style and re.search(r'style:font-name="([^"]*)"', style.group(1))
    return found.group(1) if found else None
para = re.search(r'<text:p text:style-name="([^"]*)">(?:<text:span text:style-name="([^"]*)">)?Alpha', doc)
print(para and (para.group(2) and font(para.group(2)) or font(para.group(1)) or "default") or "no Alpha")
EOF
)
  if [ "$font" = "no Alpha" ] || [[ "$font" == *Symbol* ]]; then
    echo "$which no-deff-first-font-symbol: the text's font in LibreOffice: $font" >&2
    status=1
  fi
done

# The link targets of LibreOffice's HTML export, escapes decoded, one a line.
targets() {
  python3 - "$1" << 'HTML'
import re
import sys
from urllib.parse import unquote
html = open(sys.argv[1], encoding="utf-8", errors="replace").read()
for href in re.findall(r'<a href="([^"]*)"', html):
    print(unquote(href))
HTML
}
for which in original ours; do
  (cd "$work/$which" && office --convert-to html link-targets-beyond-code-page.rtf)
done
if [ "$(targets "$work/original/link-targets-beyond-code-page.html" | wc -l)" != 3 ] \
  || ! diff -u <(targets "$work/original/link-targets-beyond-code-page.html") \
    <(targets "$work/ours/link-targets-beyond-code-page.html") >&2; then
  echo "link-targets-beyond-code-page: LibreOffice reads the link targets of our RTF otherwise (above)" >&2
  status=1
fi

# Each bookmark of LibreOffice's reading of our RTF with the text of its paragraph.
(cd "$work/ours" && office --convert-to fodt two-bookmarks-one-place.rtf)
bookmarks=$(python3 - "$work/ours/two-bookmarks-one-place.fodt" << 'EOF'
import re
import sys
doc = open(sys.argv[1], encoding="utf-8").read()
for para in re.findall(r"<text:p\b[^>]*>(.*?)</text:p>", doc, re.S):
    text = re.sub(r"<[^>]*>", "", para)
    for name in re.findall(r'<text:bookmark(?:-start)? text:name="([^"]*)"', para):
        print("%s: %s" % (name, text))
EOF
)
if [ "$bookmarks" != $'Contents: Introduction\nIntro: Introduction\nEnd: Body text.' ]; then
  echo "two-bookmarks-one-place: LibreOffice's bookmarks of our RTF:" >&2
  echo "$bookmarks" >&2
  status=1
fi

# Each line of LibreOffice's text export with blanks collapsed, empty lines dropped.
lines() {
  sed '1s/^\xEF\xBB\xBF//; s/\r//g; s/\xC2\xA0/ /g; s/[[:space:]]\+/ /g; s/^ //; s/ $//' "$1" | grep -v '^$' || true
}
# Each run of text in LibreOffice's HTML export after the number of tables around it.
depths() {
  python3 - "$1" << 'HTML'
import sys
from html.parser import HTMLParser
class Depths(HTMLParser):
    depth = 0
    def handle_starttag(self, tag, attrs):
        self.depth += tag == "table"
    def handle_endtag(self, tag):
        self.depth -= tag == "table"
    def handle_data(self, data):
        text = " ".join(data.split())
        if text:
            print(self.depth, text)
html = open(sys.argv[1], encoding="utf-8", errors="replace").read()
Depths().feed(html[html.find("<body"):])
HTML
}
unicode=(dbcs-trail-bytes ansicpg-without-font-charset pc-code-page-without-font-charset
  list-text-without-font-charset dbcs-level-text)
for name in "${unicode[@]}"; do
  cp "$work/original/$name.rtf" "$work/original/$name-unicode.rtf"
done
for name in "${alike[@]}" "${unicode[@]/%/-unicode}"; do
  for which in original ours; do
    (cd "$work/$which" && office --convert-to "txt:Text (encoded):UTF8" "$name.rtf" && office --convert-to html "$name.rtf")
  done
  if ! diff -u <(lines "$work/original/$name.txt") <(lines "$work/ours/$name.txt") >&2; then
    echo "$name: LibreOffice reads our RTF otherwise than the original (above)" >&2
    status=1
  fi
  if [ "$name" = nested-table-three-levels ] \
    && ! diff -u <(depths "$work/original/$name.html") <(depths "$work/ours/$name.html") >&2; then
    echo "$name: LibreOffice nests the tables of our RTF otherwise than the original's (above)" >&2
    status=1
  fi
done

[ "$status" = 0 ] && echo "LibreOffice reads our RTF of the reduced files as it reads the originals."
exit "$status"
