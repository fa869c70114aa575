#!/usr/bin/env bash
# Reads the page set-up of the RTF that a viewer writes with LibreOffice and checks that
# LibreOffice finds the sheet, its orientation, the margins, the header and footer distances and
# the mirrored margins that the document carries. The file is the one of the test
# ZozaRizaDocument.PageSetupHeaderAndFooterTravelThroughRtf (an A5 sheet across in millimetres
# with margins 15, 20, 12.5 and 18, the header 8 and the footer 9 from the edges, and a header and
# a footer), which leaves it at the path in QV_PAGE_SETUP_RTF.
#
# LibreOffice keeps a page's top and bottom margins as the header and footer distances when the
# page has a header and a footer, and the rest of the margin as the header's and footer's height:
# the text still starts and ends where the margins say.
#
# LibreOffice is an oracle, not a dependency: install it locally (apt-get install
# libreoffice-writer). This script is not run in CI. It builds the tests in build/ when they are
# missing.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v soffice > /dev/null || { echo "LibreOffice is not installed" >&2; exit 2; }
[ -x build/tests/qv_richtext_tests ] || cmake --build build --target qv_richtext_tests
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
QV_PAGE_SETUP_RTF="$work/page.rtf" QT_QPA_PLATFORM=offscreen build/tests/qv_richtext_tests \
  --gtest_filter='ZozaRizaDocument.PageSetupHeaderAndFooterTravelThroughRtf' > "$work/test.log" 2>&1 \
  || { cat "$work/test.log" >&2; exit 1; }
(cd "$work" && soffice --headless --convert-to fodt page.rtf > /dev/null 2>&1)

python3 - "$work/page.fodt" <<'EOF'
import re
import sys

document = open(sys.argv[1], encoding="utf-8").read()

def millimetres(length):
    value, unit = re.fullmatch(r"([-0-9.]+)(in|cm|mm|pt)", length).groups()
    return float(value) * {"in": 25.4, "cm": 10.0, "mm": 1.0, "pt": 25.4 / 72}[unit]

def attributes(element, name):
    match = re.search(r"<%s\b([^>]*)>" % re.escape(element), name)
    return dict(re.findall(r'([\w:-]+)="([^"]*)"', match.group(1))) if match else {}

# The page layout of the master page "Standard".
layout_name = re.search(r'<style:master-page style:name="Standard" style:page-layout-name="([^"]+)"', document).group(1)
layout = re.search(r'<style:page-layout style:name="%s"([^>]*)>(.*?)</style:page-layout>' % re.escape(layout_name),
    document, re.S)
usage = dict(re.findall(r'([\w:-]+)="([^"]*)"', layout.group(1)))
body = layout.group(2)
page = attributes("style:page-layout-properties", body)
header = attributes("style:header-footer-properties", body.split("<style:footer-style>")[0].split("<style:header-style>")[-1])
footer = attributes("style:header-footer-properties", body.split("<style:footer-style>")[-1])

found = {
    "width": millimetres(page["fo:page-width"]),
    "height": millimetres(page["fo:page-height"]),
    "left": millimetres(page["fo:margin-left"]),
    "right": millimetres(page["fo:margin-right"]),
    "header distance": millimetres(page["fo:margin-top"]),
    "footer distance": millimetres(page["fo:margin-bottom"]),
    "top": millimetres(page["fo:margin-top"]) + millimetres(header.get("fo:min-height", "0in")),
    "bottom": millimetres(page["fo:margin-bottom"]) + millimetres(footer.get("fo:min-height", "0in")),
}
expected = {"width": 210, "height": 148, "left": 15, "right": 20, "header distance": 8, "footer distance": 9,
    "top": 12.5, "bottom": 18}
status = 0
for name, value in expected.items():
    if abs(found[name] - value) > 0.1:
        print("%s: %.2f mm, expected %g mm" % (name, found[name], value), file=sys.stderr)
        status = 1
if page.get("style:print-orientation") != "landscape":
    print("orientation: %s" % page.get("style:print-orientation"), file=sys.stderr)
    status = 1
if usage.get("style:page-usage") != "mirrored":
    print("margins are not mirrored", file=sys.stderr)
    status = 1
for text in ("header text", "footer text", "body"):
    if text not in document:
        print('"%s" missing' % text, file=sys.stderr)
        status = 1
sys.exit(status)
EOF
