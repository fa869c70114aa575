#!/usr/bin/env bash
# Reads the HTML that the Export action writes with pandoc and with LibreOffice and checks that
# both find the document's text in it. The documents are the RTF files of
# tests/data/richtext/rtf (written by LibreOffice and pandoc, and code-pages.rtf with 8-bit text
# in four code pages) opened by the Open action; the widget test
# FileActionsTest.HtmlExportOfImportedDocumentsIsWellFormed exports each in both HTML dialects
# and, with QV_HTML_ORACLE_DIR set, leaves the pages and each document's text (the editor's own
# text export) there.
#
# For each page, the words of `pandoc -f html -t plain --wrap=none` must be the words of the
# document's text, in the same order. pandoc reads its input as UTF-8 whatever the page declares,
# so it is given the page decoded by the page's own charset, as a browser reads it. List markers
# are left out on both sides (pandoc numbers a list from its first item and ignores an item's own
# number, and writes its own bullets), and so is pandoc's list of notes after its closing rule
# (the editor's text export leaves note texts out). Letters are compared after Unicode
# compatibility folding (a superscript 1 is a 1).
#
# LibreOffice reads each page as it stands (its charset, its character references) into text;
# its words must begin with the document's words, in the same order (the notes come after them,
# behind a rule that its text leaves out).
#
# pandoc and LibreOffice are oracles, not dependencies: install them locally (apt-get install
# pandoc libreoffice-writer). This script is not run in CI. It builds the widget tests in build/
# when they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v pandoc > /dev/null || { echo "pandoc is not installed" >&2; exit 2; }
command -v soffice > /dev/null || { echo "LibreOffice is not installed" >&2; exit 2; }
[ -x build/tests/qv_richtext_ui_tests ] || cmake --build build --target qv_richtext_ui_tests
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QV_HTML_ORACLE_DIR="$work" QT_QPA_PLATFORM=offscreen build/tests/qv_richtext_ui_tests \
  --gtest_filter='FileActionsTest.HtmlExportOfImportedDocumentsIsWellFormed' > "$work/test.log" 2>&1 \
  || { cat "$work/test.log" >&2; exit 1; }

# LibreOffice's reading of every page, as text in UTF-8.
mkdir -p "$work/lo"
soffice --headless "-env:UserInstallation=file://$work/profile" --infilter="HTML (StarWriter)" \
  --convert-to "txt:Text (encoded):UTF8" --outdir "$work/lo" "$work"/*.html > "$work/soffice.log" 2>&1 \
  || { cat "$work/soffice.log" >&2; exit 1; }

status=0
for page in "$work"/*.html; do
  name=$(basename "$page" .html)
  document="$work/${name%-*}.txt"
  python3 - "$page" "$work/$name.utf8.html" << 'EOF'
import re
import sys

page = open(sys.argv[1], "rb").read()
charset = re.search(rb"charset=([-\w]+)", page)
text = page.decode(charset.group(1).decode() if charset else "utf-8", errors="replace")
open(sys.argv[2], "w", encoding="utf-8").write(text)
EOF
  pandoc -f html -t plain --wrap=none "$work/$name.utf8.html" > "$work/$name.pandoc.txt" 2> "$work/$name.pandoc.log"
  if ! python3 - "$document" "$work/$name.pandoc.txt" "$name" "$work/lo/$name.txt" << 'EOF'; then
import re
import sys
import unicodedata

MARKER = re.compile(r"^\s*(?:[-*+\u2022\u25e6\u25aa\u00b7]|\d+[.)]|[A-Za-z]{1,4}[.)])\s+")
RULE = re.compile(r"^-{20,}$")


def words(path, notes_rule):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    lines = []
    for line in text.splitlines():
        if notes_rule and RULE.match(line):
            break
        lines.append(MARKER.sub("", line))
    return re.findall(r"\w+", unicodedata.normalize("NFKC", "\n".join(lines)))


def parting(reader, ours, theirs):
    at = next((i for i, (a, b) in enumerate(zip(ours, theirs)) if a != b), min(len(ours), len(theirs)))
    print(f"{sys.argv[3]}: the texts part at word {at}: ours {ours[at:at + 8]}, {reader} {theirs[at:at + 8]}",
          file=sys.stderr)
    return 1


ours = words(sys.argv[1], False)
failed = 0
theirs = words(sys.argv[2], True)
if ours != theirs:
    failed = parting("pandoc", ours, theirs)
theirs = words(sys.argv[4], False)
if theirs[:len(ours)] != ours:
    failed = parting("LibreOffice", ours, theirs)
sys.exit(failed)
EOF
    status=1
  fi
done
[ "$status" = 0 ] && echo "pandoc and LibreOffice read the document's text from every page"
exit $status
