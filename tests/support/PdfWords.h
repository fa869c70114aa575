// The words of a printed PDF with their boxes as pdftotext -bbox reads them, and the lines they
// form, for tests that check a page as its reader sees it: each line at its own height, in order,
// inside the margins.
#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

// A word and its box in points from the page's top-left corner; pages count from 1.
struct PdfWord {
    std::string Text;
    int Page = 0;
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
};

// The words of every page in the order pdftotext gives them; empty when it is missing or fails.
inline std::vector<PdfWord> ReadPdfWords(const QString& path)
{
    QProcess process;
    process.start("pdftotext", {"-bbox", path, "-"});
    std::vector<PdfWord> words;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return words;
    const QString xhtml = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression tag(
        R"re(<page |<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)" yMax="([-0-9.]+)">([^<]*)</word>)re");
    int page = 0;
    for (auto match = tag.globalMatch(xhtml); match.hasNext();) {
        const QRegularExpressionMatch word = match.next();
        if (word.captured(0).startsWith("<page")) {
            ++page;
            continue;
        }
        QString text = word.captured(5);
        text.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", "\"").replace("&apos;", "'").replace("&amp;", "&");
        words.push_back({text.toStdString(), page, word.captured(1).toDouble(), word.captured(2).toDouble(),
            word.captured(3).toDouble(), word.captured(4).toDouble()});
    }
    return words;
}

// A line of a page: the words whose boxes share their top, left to right, joined by blanks.
struct PdfLine {
    std::string Text;
    int Page = 0;
    double Top = 0, Bottom = 0, Left = 0, Right = 0;
};

// The lines of the pages, page by page from the top: a word whose middle lies within the box
// of a line's first word (a list marker in its own font, say) belongs to that line.
inline std::vector<PdfLine> PdfLines(std::vector<PdfWord> words)
{
    std::stable_sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) {
        return a.Page != b.Page ? a.Page < b.Page : a.YMin < b.YMin;
    });
    std::vector<PdfLine> lines;
    std::vector<PdfWord> current;
    auto close = [&] {
        if (current.empty())
            return;
        std::sort(current.begin(), current.end(), [](const PdfWord& a, const PdfWord& b) { return a.XMin < b.XMin; });
        PdfLine line{current.front().Text, current.front().Page, current.front().YMin, current.front().YMax,
            current.front().XMin, current.front().XMax};
        for (size_t i = 1; i < current.size(); ++i) {
            line.Text += " " + current[i].Text;
            line.Top = std::min(line.Top, current[i].YMin);
            line.Bottom = std::max(line.Bottom, current[i].YMax);
            line.Right = std::max(line.Right, current[i].XMax);
        }
        lines.push_back(line);
        current.clear();
    };
    for (const PdfWord& word : words) {
        const double middle = (word.YMin + word.YMax) / 2;
        if (!current.empty()
            && (word.Page != current.front().Page || middle < current.front().YMin || middle > current.front().YMax))
            close();
        current.push_back(word);
    }
    close();
    return lines;
}

// What is wrong with the printed lines, one text a fault: a line less than `minHeight` points
// high (text drawn at the size of another resolution), a line reaching into the one above it,
// a line reaching out of the margins [left, right]. Empty when nothing is.
inline std::vector<std::string> PdfLineFaults(const std::vector<PdfLine>& lines, double minHeight, double left, double right)
{
    std::vector<std::string> faults;
    for (size_t i = 0; i < lines.size(); ++i) {
        const PdfLine& line = lines[i];
        const std::string where = "page " + std::to_string(line.Page) + " \"" + line.Text + "\"";
        if (line.Bottom - line.Top < minHeight)
            faults.push_back(where + " is " + std::to_string(line.Bottom - line.Top) + " points high");
        if (i > 0 && lines[i - 1].Page == line.Page && line.Top < lines[i - 1].Bottom - 0.5)
            faults.push_back(where + " overlaps \"" + lines[i - 1].Text + "\"");
        if (line.Left < left - 0.5 || line.Right > right + 0.5)
            faults.push_back(where + " leaves the margins");
    }
    return faults;
}
