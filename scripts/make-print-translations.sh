#!/usr/bin/env bash
# Makes the documents of tests/data/print-translations/: for each of fifteen scripts, a
# page of real translated sentences taken from Debian's gettext catalogues (Pidgin's, then GLib's
# and GTK's where Pidgin has too few), with a heading, bold words, a numbered list and a small table,
# written as HTML and turned into RTF by LibreOffice: the first messages in the catalogues' order
# that are sentences without placeholders or markup. Beside each, <lang>.txt holds the document's
# text in reading order, one paragraph, list item or table cell a line, for the printing test.
# Run by hand, not in CI (it needs the network for apt-get download, and LibreOffice):
#   apt-get install libreoffice-writer-nogui gettext
#   bash scripts/make-print-translations.sh
set -euo pipefail
cd "$(dirname "$0")/.."
out=tests/data/print-translations
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && apt-get download pidgin-data libglib2.0-data libgtk2.0-common > /dev/null 2>&1 \
  && for deb in ./*.deb; do dpkg-deb -x "$deb" root; done)
mkdir -p "$work/html" "$out"
for lang in ar bn cs el fa he hi hy ka ko ta th tr ur vi; do
  : > "$work/$lang.po"
  for catalogue in pidgin glib20 gtk20; do
    mo="$work/root/usr/share/locale/$lang/LC_MESSAGES/$catalogue.mo"
    if [ -f "$mo" ]; then msgunfmt "$mo" >> "$work/$lang.po"; fi
  done
  python3 - "$lang" "$work/$lang.po" "$work/html/$lang.html" "$out/$lang.txt" <<'PY'
import html, re, sys
lang, po, target, text_target = sys.argv[1:]
# The catalogue's messages, in its order: (msgid, msgstr).
entries, key, field = [], None, None
for line in open(po, encoding="utf-8"):
    m = re.match(r'(msgid|msgstr|msgctxt|msgid_plural|msgstr\[\d\]) "(.*)"$', line.rstrip("\n"))
    if m:
        field = m[1]
        if field == "msgid":
            entries.append(["", ""])
        if field in ("msgid", "msgstr", "msgstr[0]"):
            entries[-1][0 if field == "msgid" else 1] += m[2]
        continue
    m = re.match(r'"(.*)"$', line.rstrip("\n"))
    if m and entries and field in ("msgid", "msgstr", "msgstr[0]"):
        entries[-1][0 if field == "msgid" else 1] += m[1]
def plain(text):
    return not re.search(r'[%<>&_\\{}$|@\[]|\(\?|\\n|https?:', text)
def sentence(i, s):
    return plain(i) and plain(s) and i.count(" ") >= 5 and 30 <= len(s) <= 160 and "/" not in s
def label(i, s):
    return plain(i) and plain(s) and 1 <= i.count(" ") <= 3 and 4 <= len(s) <= 40 and not i.endswith((".", ":")) and "/" not in s
sentences = list(dict.fromkeys(s for i, s in entries if s and sentence(i, s)))
labels = list(dict.fromkeys(s for i, s in entries if s and label(i, s)))
rtl = lang in ("ar", "fa", "he", "ur")
body = sentences[:24]
parts = ['<!DOCTYPE html>\n<html lang="%s"%s><head><meta charset="utf-8"><title>%s</title></head><body>'
         % (lang, ' dir="rtl"' if rtl else "", lang)]
parts.append("<h1>%s</h1>" % html.escape(labels[0]))
def paragraph(texts):
    # The first word of each paragraph in bold.
    text = " ".join(texts)
    first, _, rest = text.partition(" ")
    return "<p><b>%s</b> %s</p>" % (html.escape(first), html.escape(rest))
for k in range(0, 12, 3):
    parts.append(paragraph(body[k:k + 3]))
parts.append("<ol>%s</ol>" % "".join("<li>%s</li>" % html.escape(s) for s in body[12:16]))
parts.append("<table border=\"1\">%s</table>" % "".join(
    "<tr><td>%s</td><td>%s</td></tr>" % (html.escape(labels[1 + 2 * r]), html.escape(labels[2 + 2 * r]))
    for r in range(3)))
for k in range(16, 24, 4):
    parts.append(paragraph(body[k:k + 4]))
parts.append("</body></html>\n")
open(target, "w", encoding="utf-8").write("\n".join(parts))
# The document's text in reading order, a paragraph, list item or cell a line, the items with
# their numbers.
lines = [labels[0]] + [" ".join(body[k:k + 3]) for k in range(0, 12, 3)]
lines += ["%d. %s" % (n + 1, s) for n, s in enumerate(body[12:16])]
lines += labels[1:7] + [" ".join(body[k:k + 4]) for k in range(16, 24, 4)]
open(text_target, "w", encoding="utf-8").write("\n".join(lines) + "\n")
PY
done
(cd "$work/html" && soffice --headless "-env:UserInstallation=file://$work/profile" --infilter="HTML (StarWriter)" --convert-to rtf ./*.html \
  > /dev/null 2>&1)
cp "$work"/html/*.rtf "$out/"
ls -l "$out"
