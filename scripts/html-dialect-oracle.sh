#!/usr/bin/env bash
# Has LibreOffice read the two HTML pages that the widget test
# UserExport.EachHtmlFilterWritesItsOwnDialect exports from a publication formatted through the
# main window (bold, red, 20-point text and a table with borders), and checks what it shows:
# the simplified page (formatting in tags and attributes) with the bold, the red, the large text
# and the cell borders; the CSS page with its text.
#
# LibreOffice is an oracle, not a dependency: install it locally (apt-get install
# libreoffice-writer). This script is not run in CI. It builds the widget tests in build/ when
# they are missing.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v soffice > /dev/null || { echo "LibreOffice is not installed" >&2; exit 2; }
[ -x build/tests/qv_app_tests ] || cmake --build build --target qv_app_tests
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QV_HTML_ORACLE_DIR="$work" QT_QPA_PLATFORM=offscreen build/tests/qv_app_tests \
  --gtest_filter='UserExport.EachHtmlFilterWritesItsOwnDialect' > "$work/test.log" 2>&1 \
  || { cat "$work/test.log" >&2; exit 1; }
soffice --headless "-env:UserInstallation=file://$work/profile" --convert-to odt --outdir "$work" \
  "$work/jednoduchy.html" "$work/css.html" > "$work/soffice.log" 2>&1 \
  || { cat "$work/soffice.log" >&2; exit 1; }
python3 - "$work" << 'PYTHON'
import re
import sys
import zipfile

work = sys.argv[1]


def content(name):
    with zipfile.ZipFile(f"{work}/{name}.odt") as odt:
        return odt.read("content.xml").decode("utf-8")


def styles_of(xml, text):
    """The text properties of the automatic styles of the spans or paragraphs holding text."""
    props = {}
    for m in re.finditer(r'<style:style style:name="([^"]+)"[^>]*>(.*?)</style:style>', xml, re.S):
        props[m.group(1)] = m.group(2)
    found = []
    for m in re.finditer(r'text:style-name="([^"]+)"[^>]*>([^<]*)', xml):
        if text in m.group(2):
            found.append(props.get(m.group(1), ""))
    return " ".join(found)


status = 0
simple = content("jednoduchy")
checks = [
    ("bold", "Tučný", 'fo:font-weight="bold"'),
    ("red", "červený", 'fo:color="#ff0000"'),
    ("large", "Velký", 'fo:font-size="24pt"'),
]
for what, text, wanted in checks:
    ok = wanted in styles_of(simple, text)
    print(f"simplified page, {what} {text}: {'shown' if ok else 'NOT shown'}")
    status |= not ok
borders = re.search(r'table-cell-properties[^>]*fo:border-left="[^n"][^"]*"', simple) is not None
print(f"simplified page, cell borders: {'shown' if borders else 'NOT shown'}")
status |= not borders
css = content("css")
for text in ("Tučný", "červený", "Velký", "buňka"):
    ok = text in css
    print(f"CSS page, text {text}: {'read' if ok else 'NOT read'}")
    status |= not ok
sys.exit(status)
PYTHON
