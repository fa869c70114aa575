#!/usr/bin/env bash
# Prints the RTF files of the printing tests (tests/data/richtext/print/*.rtf) with LibreOffice
# and with this program, reads both PDFs back with pdftotext -bbox and prints, for each file and
# each program, the figures the tests compare: the lines of the page, the distance between their
# tops and the median height of the word boxes (points), the words that overlap, and LibreOffice's
# figures against those committed in tests/data/richtext/print/libreoffice.txt. It also checks
# that LibreOffice keeps the table of our RTF of a new publication within the page's margins.
# The program's pages come from the test program (build/tests/qv_app_tests, built beforehand),
# which keeps the PDFs it prints in the folder QV_KEEP_PDF names.
# LibreOffice is an oracle, not a dependency: install it locally
#   apt-get install libreoffice-writer-nogui poppler-utils
# This script is not run in CI. With --update it writes LibreOffice's figures into
# libreoffice.txt (look at the diff before committing it); that is how the file was made.
set -euo pipefail
cd "$(dirname "$0")/.."
data=tests/data/richtext/print
update=0
[ "${1:-}" = "--update" ] && update=1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lo" "$work/ours"

for rtf in "$data"/*.rtf; do
  cp "$rtf" "$work/lo/"
done
(cd "$work/lo" && soffice --headless "-env:UserInstallation=file://$work/profile" --convert-to pdf ./*.rtf \
  > /dev/null 2>&1)
if [ -x build/tests/qv_app_tests ]; then
  QV_KEEP_PDF="$work/ours" QT_QPA_PLATFORM=offscreen build/tests/qv_app_tests \
    --gtest_filter='PublicPrint.DocumentsOfOtherPrograms*' > "$work/tests.log" 2>&1 || true
else
  echo "build/tests/qv_app_tests is not built: LibreOffice's figures only" >&2
fi

figures() { # pdf, lo|ours -> "lines pitch height overlaps"
  pdftotext -bbox "$1" - | python3 -c '
import re, statistics, sys
words = [(float(m[1]), float(m[2]), float(m[3]), float(m[4]), m[5]) for m in re.finditer(
    r"<word xMin=\"([\d.]+)\" yMin=\"([\d.]+)\" xMax=\"([\d.]+)\" yMax=\"([\d.]+)\">([^<]*)</word>", sys.stdin.read())]
# The page number that the print action draws in the top margin (20 mm) is left out.
if sys.argv[1] == "ours":
    words = [w for w in words if w[3] >= 20 / 25.4 * 72]
def share(a, b, fraction):
    return min(a[3], b[3]) - max(a[1], b[1]) > fraction * min(a[3] - a[1], b[3] - b[1])
# As the tests count them: a word sharing more than half its height with the first word of a line
# stands on it.
tops, first = [], None
for w in sorted(words, key=lambda w: w[1]):
    if first is None or not share(first, w, 0.5):
        first = w
        tops.append(w[1])
steps = sorted(b - a for a, b in zip(tops, tops[1:]))
pitch = steps[len(steps) // 2] if steps else 0.0
heights = sorted(w[3] - w[1] for w in words)
height = heights[len(heights) // 2] if heights else 0.0
# Words sharing width and more than a quarter of their height.
overlaps = sum(1 for i, a in enumerate(words) for b in words[i + 1:]
               if min(a[2], b[2]) - max(a[0], b[0]) > 0.5 and share(a, b, 0.25))
print("%d %.2f %.2f %d" % (len(tops), pitch, height, overlaps))
' "$2"
}

status=0
oracle="$work/libreoffice.txt"
echo "# file lines pitch height (LibreOffice's page; made by scripts/print-oracles.sh)" > "$oracle"
printf '%-34s %-12s %6s %7s %7s %9s\n' file program lines pitch height overlaps
for rtf in "$data"/*.rtf; do
  name=$(basename "$rtf")
  base=${name%.rtf}
  read -r lines pitch height overlaps < <(figures "$work/lo/$base.pdf" lo)
  echo "$name $lines $pitch $height" >> "$oracle"
  printf '%-34s %-12s %6s %7s %7s %9s\n' "$name" LibreOffice "$lines" "$pitch" "$height" "$overlaps"
  if [ -f "$work/ours/$base.pdf" ]; then
    read -r lines2 pitch2 height2 overlaps2 < <(figures "$work/ours/$base.pdf" ours)
    printf '%-34s %-12s %6s %7s %7s %9s\n' "" Quorvix "$lines2" "$pitch2" "$height2" "$overlaps2"
    python3 -c "
import sys
pitch, pitch2, height, height2 = map(float, sys.argv[1:])
ratio = lambda a, b: b / a if a else 0.0
print('%-34s %-12s %6s %7.2f %7.2f' % ('', 'ratio', '', ratio(pitch, pitch2), ratio(height, height2)))
" "$pitch" "$pitch2" "$height" "$height2"
  fi
done

# Our RTF of a new publication (no page of its own) with a table of automatic size, as the test
# UserWindow.TheRtfOfAPublicationWithoutItsOwnPage* saves it: LibreOffice lays the table out
# within the right margin of the page the file names (A4, 20 mm margins), as we print it.
mkdir -p "$work/page"
if [ -x build/tests/qv_app_tests ]; then
  QV_RTF_ORACLE_DIR="$work/page" QT_QPA_PLATFORM=offscreen build/tests/qv_app_tests \
    --gtest_filter='UserWindow.TheRtfOfAPublicationWithoutItsOwnPage*' > "$work/page.log" 2>&1 \
    || { cat "$work/page.log" >&2; status=1; }
fi
if [ -f "$work/page/bez-stranky.rtf" ]; then
  (cd "$work/page" && soffice --headless "-env:UserInstallation=file://$work/profile" --convert-to pdf \
    bez-stranky.rtf > /dev/null 2>&1)
  pdftoppm -r 72 -f 1 -l 1 -gray "$work/page/bez-stranky.pdf" "$work/page/page"
  # The rightmost dark pixel of the page (the table's right border), in points.
  right=$(python3 -c '
import sys
data = open(sys.argv[1], "rb").read()
fields, pos = [], 0
while len(fields) < 4:
    while data[pos:pos + 1].isspace():
        pos += 1
    if data[pos:pos + 1] == b"#":
        pos = data.index(b"\n", pos)
        continue
    end = pos
    while not data[end:end + 1].isspace():
        end += 1
    fields.append(data[pos:end])
    pos = end
width, height = int(fields[1]), int(fields[2])
pixels = data[pos + 1:]
print(max((x for y in range(height) for x in range(width) if pixels[y * width + x] < 128), default=-1))
' "$(ls "$work"/page/page*.pgm)")
  echo "LibreOffice's page of our RTF of a new publication: ink ends at ${right} pt (right margin at 538 pt)"
  if [ "$right" -lt 0 ] || [ "$right" -gt 539 ]; then
    echo "bez-stranky.rtf: LibreOffice lays the table out past the right margin" >&2
    status=1
  fi
else
  echo "no RTF of a new publication (build build/tests/qv_app_tests first)" >&2
  status=1
fi

if [ "$update" = 1 ]; then
  cp "$oracle" "$data/libreoffice.txt"
elif ! diff -u "$data/libreoffice.txt" "$oracle"; then
  status=1
fi
exit $status
