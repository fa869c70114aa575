#!/usr/bin/env bash
# Prints the translated documents of tests/data/print-translations/ with LibreOffice and
# with this program, reads both PDFs back with pdftotext and prints, for each script, the share of
# LibreOffice's words found in ours (each as often as LibreOffice's page has it), and beside it
# the share of the document's own words (<lang>.txt) found in each PDF. The marks of direction
# pdftotext adds are left out; a combining mark that pdftotext reads apart from its letter in
# either PDF is put back on the letter before it.
# The program's pages come from the test program (build/tests/qv_app_tests, built beforehand),
# which keeps the PDFs it prints in the folder QV_KEEP_PDF names.
# LibreOffice is an oracle, not a dependency: install it locally
#   apt-get install libreoffice-writer-nogui poppler-utils
# This script is not run in CI. With -v it also lists LibreOffice's words that ours lacks.
set -euo pipefail
cd "$(dirname "$0")/.."
data=tests/data/print-translations
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lo" "$work/ours"
cp "$data"/*.rtf "$work/lo/"
(cd "$work/lo" && soffice --headless "-env:UserInstallation=file://$work/profile" --convert-to pdf ./*.rtf \
  > /dev/null 2>&1)
if [ ! -x build/tests/qv_app_tests ]; then
  echo "build/tests/qv_app_tests is not built" >&2
  exit 1
fi
QV_KEEP_PDF="$work/ours" QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 \
  FONTCONFIG_FILE="$PWD/tests/data/fonts/project-faces.conf" build/tests/qv_app_tests \
  --gtest_filter='UserPrintedText.TranslationsInFifteenScripts*' > "$work/tests.log" 2>&1 || true

for rtf in "$data"/*.rtf; do
  lang=$(basename "$rtf" .rtf)
  pdftotext "$work/lo/$lang.pdf" "$work/$lang.lo.txt"
  if [ -f "$work/ours/$lang.pdf" ]; then pdftotext "$work/ours/$lang.pdf" "$work/$lang.ours.txt"; else : > "$work/$lang.ours.txt"; fi
done
python3 - "$work" "$data" "${1:-}" <<'PY'
import collections, re, sys, unicodedata, glob, os
work, data, verbose = sys.argv[1:]
def words(path, controls="[\u200E\u200F\u202A-\u202E\u2066-\u2069\u061C]", known=()):
    text = re.sub(controls, "", open(path, encoding="utf-8").read())
    out = []
    for line in text.split("\n"):
        tokens = [t for t in line.split() if not re.fullmatch(r"-\d+-", t)]
        # A word that a line ends inside (Korean wraps between syllables): its two parts joined.
        if out and tokens and out[-1] + tokens[0] in known and not (out[-1] in known and tokens[0] in known):
            out[-1] += tokens.pop(0)
        for token in tokens:
            if out and all(unicodedata.category(c).startswith("M") for c in token[:1]):
                out[-1] += token
            else:
                out.append(token)
    return out
def share(reference, page):
    have = collections.Counter(page)
    found = 0
    missing = []
    for w in reference:
        if have[w] > 0:
            have[w] -= 1
            found += 1
        else:
            missing.append(w)
    return found / max(len(reference), 1), missing
# LO in ours: the share of LibreOffice's words found in ours; LO right in ours: the same of those
# of LibreOffice's words that are words of the document, each as often as the document has it at
# most (pdftotext misreads some of LibreOffice's right-to-left lines); text in LO, text in ours: the share of the document's words found in each.
print("%-4s %6s %11s %17s %11s %13s" % ("", "words", "LO in ours", "LO right in ours", "text in LO", "text in ours"))
for txt in sorted(glob.glob(os.path.join(data, "*.txt"))):
    lang = os.path.basename(txt)[:-4]
    known = set(words(txt))
    lo, ours = words(f"{work}/{lang}.lo.txt", known=known), words(f"{work}/{lang}.ours.txt", known=known)
    a, missing = share(lo, ours)
    # As many of each as the document has.
    left = collections.Counter(words(txt))
    lo_right = []
    for w in lo:
        if left[w] > 0:
            left[w] -= 1
            lo_right.append(w)
    right, wrong = share(lo_right, ours)
    # Against the document's text, Arabic commas aside as well: pdftotext reads them after the
    # blank that follows them in any PDF.
    controls = "[\u200E\u200F\u202A-\u202E\u2066-\u2069\u061C\u060C]"
    text = words(txt, controls)
    known = set(text)
    b, _ = share(text, words(f"{work}/{lang}.lo.txt", controls, known))
    c, _ = share(text, words(f"{work}/{lang}.ours.txt", controls, known))
    print("%-4s %6d %11.3f %17.3f %11.3f %13.3f" % (lang, len(lo), a, right, b, c))
    if verbose:
        print("     LibreOffice's words not in ours: " + " ".join(missing))
        print("     of them words of the document: " + " ".join(wrong))
PY
