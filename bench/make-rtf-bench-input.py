#!/usr/bin/env python3
"""Writes the input of qv_rtf_import_bench: an RTF file of about the given size written by LibreOffice.

Usage: make-rtf-bench-input.py MEGABYTES OUTPUT.rtf

A flat ODF text document (.fodt) is generated here with chapters of headings, body paragraphs of
mixed formatting (bold, italic, underlined and coloured runs, Czech and English text), bulleted
and numbered lists, footnotes, hyperlinks, bookmarks and small tables, and LibreOffice converts it:

    soffice --headless -env:UserInstallation=file://<scratch profile> --convert-to rtf --outdir <dir> doc.fodt

A first conversion of a small sample gives the bytes per chapter; the document is then made with
as many chapters as the wanted size needs. Run by hand (scripts/bench.sh runs qv_rtf_import_bench,
which calls this script for the files it lacks); never in CI.
"""
import os
import shutil
import subprocess
import sys
import tempfile

HEAD = """<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:xlink="http://www.w3.org/1999/xlink"
 office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
<office:font-face-decls>
 <style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/>
 <style:font-face style:name="Liberation Sans" svg:font-family="'Liberation Sans'" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/>
</office:font-face-decls>
<office:styles>
 <style:style style:name="Standard" style:family="paragraph"><style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt"/></style:style>
 <style:style style:name="Text_20_body" style:display-name="Text body" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-top="0cm" fo:margin-bottom="0.247cm"/></style:style>
 <style:style style:name="Heading_20_1" style:display-name="Heading 1" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-top="0.423cm" fo:margin-bottom="0.212cm" fo:keep-with-next="always"/><style:text-properties style:font-name="Liberation Sans" fo:font-size="18pt" fo:font-weight="bold"/></style:style>
 <style:style style:name="Quote" style:family="paragraph" style:parent-style-name="Standard"><style:paragraph-properties fo:margin-left="1cm" fo:margin-right="1cm" fo:text-align="justify"/><style:text-properties fo:font-style="italic"/></style:style>
</office:styles>
<office:automatic-styles>
 <style:style style:name="T1" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
 <style:style style:name="T2" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
 <style:style style:name="T3" style:family="text"><style:text-properties style:text-underline-style="solid" style:text-underline-width="auto" style:text-underline-color="font-color"/></style:style>
 <style:style style:name="T4" style:family="text"><style:text-properties fo:color="#c9211e"/></style:style>
 <style:style style:name="P1" style:family="paragraph" style:parent-style-name="Text_20_body"><style:paragraph-properties fo:text-align="center"/></style:style>
 <style:style style:name="Tab1" style:family="table"><style:table-properties style:width="12cm" table:align="left"/></style:style>
 <style:style style:name="Tab1.A1" style:family="table-cell"><style:table-cell-properties fo:border="0.5pt solid #000000"/></style:style>
 <text:list-style style:name="L1"><text:list-level-style-bullet text:level="1" text:bullet-char="•"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="1.27cm" fo:text-indent="-0.635cm" fo:margin-left="1.27cm"/></style:list-level-properties></text:list-level-style-bullet></text:list-style>
 <text:list-style style:name="L2"><text:list-level-style-number text:level="1" style:num-suffix="." style:num-format="1"><style:list-level-properties text:list-level-position-and-space-mode="label-alignment"><style:list-level-label-alignment text:label-followed-by="listtab" text:list-tab-stop-position="1.27cm" fo:text-indent="-0.635cm" fo:margin-left="1.27cm"/></style:list-level-properties></text:list-level-style-number></text:list-style>
</office:automatic-styles>
<office:body><office:text>
"""
TAIL = "</office:text></office:body></office:document>\n"

WORDS_CS = ("Příliš žluťoučký kůň úpěl ďábelské ódy, zatímco model počítal další iteraci a graf "
            "kreslil křivku proměnných.").split()
WORDS_EN = ("The quick brown fox jumps over the lazy dog while the model runs its next iteration "
            "and the graph draws the curve of its variables.").split()


def sentence(n, i):
    words = WORDS_CS if (n + i) % 3 == 0 else WORDS_EN
    k = 8 + (n * 7 + i * 3) % 12
    return " ".join(words[(n + j) % len(words)] for j in range(k)) + ". "


def paragraph(n):
    parts = []
    for i in range(5):
        s = sentence(n, i)
        style = (n + i) % 6
        if style == 1:
            parts.append('<text:span text:style-name="T1">%s</text:span>' % s)
        elif style == 2:
            parts.append('<text:span text:style-name="T2">%s</text:span>' % s)
        elif style == 3:
            parts.append('<text:span text:style-name="T3">%s</text:span>' % s)
        elif style == 4:
            parts.append('<text:span text:style-name="T4">%s</text:span>' % s)
        else:
            parts.append(s)
    return "".join(parts)


def chapter(c):
    out = ['<text:h text:style-name="Heading_20_1" text:outline-level="1">'
           '<text:bookmark text:name="ch%d"/>Kapitola %d: výsledky modelu</text:h>' % (c, c)]
    for p in range(8):
        n = c * 31 + p
        body = paragraph(n)
        if p == 2:
            body += ('<text:a xlink:type="simple" xlink:href="https://example.org/model/%d">odkaz na model %d</text:a> ' % (c, c))
        if p == 4:
            body += ('<text:note text:id="ftn%d" text:note-class="footnote"><text:note-citation>%d</text:note-citation>'
                     '<text:note-body><text:p text:style-name="Standard">Poznámka %d pod čarou.</text:p>'
                     '</text:note-body></text:note>' % (c, c, c))
        style = "P1" if p == 6 else ("Quote" if p == 7 else "Text_20_body")
        out.append('<text:p text:style-name="%s">%s</text:p>' % (style, body))
    for list_style in ("L1", "L2"):
        out.append('<text:list text:style-name="%s">' % list_style)
        for i in range(3):
            out.append('<text:list-item><text:p text:style-name="Text_20_body">%s</text:p></text:list-item>'
                       % sentence(c, i))
        out.append('</text:list>')
    if c % 4 == 0:
        out.append('<table:table table:name="T%d" table:style-name="Tab1"><table:table-column table:number-columns-repeated="3"/>' % c)
        for r in range(2):
            out.append('<table:table-row>')
            for k in range(3):
                out.append('<table:table-cell table:style-name="Tab1.A1" office:value-type="string">'
                           '<text:p text:style-name="Standard">Buňka %d/%d</text:p></table:table-cell>' % (r, k))
            out.append('</table:table-row>')
        out.append('</table:table>')
    return "".join(out)


def convert(chapters, workdir):
    fodt = os.path.join(workdir, "doc.fodt")
    with open(fodt, "w", encoding="utf-8") as f:
        f.write(HEAD)
        for c in range(chapters):
            f.write(chapter(c))
        f.write(TAIL)
    profile = "file://" + os.path.join(workdir, "profile")
    subprocess.run(["soffice", "--headless", "-env:UserInstallation=" + profile, "--convert-to", "rtf",
                    "--outdir", workdir, fodt], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return os.path.join(workdir, "doc.rtf")


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    wanted = float(sys.argv[1]) * 1024 * 1024
    workdir = tempfile.mkdtemp(prefix="rtfbench-")
    try:
        sample = 40
        per_chapter = os.path.getsize(convert(sample, workdir)) / sample
        chapters = max(1, round(wanted / per_chapter))
        result = convert(chapters, workdir)
        shutil.move(result, sys.argv[2])
    finally:
        shutil.rmtree(workdir, ignore_errors=True)
    print("%s: %d bytes, %d chapters" % (sys.argv[2], os.path.getsize(sys.argv[2]), chapters))


if __name__ == "__main__":
    main()
