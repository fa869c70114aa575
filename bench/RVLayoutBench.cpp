// Rich-text layout speed. A 500-page document (10^4 paragraphs) and one 1 MB paragraph laid out
// at 784 pixels in Liberation Serif, against Qt's QTextDocument laying out the same text in the
// same font at the same width; and the partial reformat after one keystroke (same lines, a wrap
// that adds a line, a new paragraph), at the top and in the middle of documents of 10^3, 10^4
// and 10^5 paragraphs, whose cost must not grow with the document. Then the same for text of every
// script in DejaVu Sans (English, Hebrew, Arabic, Arabic of a book's vocabulary, Hindi, Thai,
// Latin words with combining accents, mixed text read left to right and right to left and mixed
// text of every script, English whose reading order is set), each in the regular face, in bold
// and in italic: 10^4 paragraphs and one 1 MB paragraph against QTextDocument, the 1 MB mixed
// paragraph against its eighth (the cost must grow with the text, not faster), and the partial
// reformat at 10^3 and 10^5 paragraphs. DejaVu Sans has no Devanagari and no Thai, and its
// oblique face no Hebrew and no Arabic: those characters are drawn in other faces (Lohit
// Devanagari, Loma, the upright DejaVu Sans), slanted or emboldened where the face has no such
// style; QTextDocument gets the same font, bold or italic as a character format of the whole
// text. Run with FONTCONFIG_FILE=tests/data/fonts/project-faces.conf so that both sides see the
// faces the tests see.
// `--only NAME` runs the texts whose name starts with NAME; `--skip-english` leaves out the first
// part, `--partial` all but the partial reformat of every script and `--size N` its documents
// of other sizes than N paragraphs (for a profiler).
#include "platform/RecordingCanvas.h"
#include "richtext/core/RVUni.h"
#include "tests/richtext/layout/RVLayoutTestSupport.h"

#include "Ratio.h"
#include "ScriptTexts.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

constexpr int Width = 784;

// Paragraphs of English-like words, the same for every run.
std::vector<std::string> Paragraphs(int count, int wordsPerParagraph, unsigned seed)
{
    static const char* words[] = {"the", "layout", "of", "a", "document", "wraps", "lines", "at", "its", "width",
        "and", "measures", "every", "word", "once", "model", "graph", "iteration", "variable", "publication",
        "rich", "text", "editor", "paragraph", "justified", "centred", "picture", "table", "cell", "series"};
    std::mt19937 random(seed);
    std::vector<std::string> result;
    for (int p = 0; p < count; ++p) {
        std::string text;
        for (int w = 0; w < wordsPerParagraph; ++w) {
            if (w)
                text += ' ';
            text += words[random() % (sizeof(words) / sizeof(*words))];
        }
        result.push_back(text);
    }
    return result;
}

// Style 0: Liberation Serif 12 (16 px), 8-bit; styles 1, 2 and 3: DejaVu Sans 12, UTF-16, regular,
// bold and italic. Paragraph style 0 has no reading order, 1 reads left to right, 2 right to left.
int StyleOf(bench::Face face)
{
    return face == bench::Face::Bold ? 2 : face == bench::Face::Italic ? 3 : 1;
}

int ParaOf(bench::Direction direction)
{
    return direction == bench::Direction::LeftToRight ? 1 : direction == bench::Direction::RightToLeft ? 2 : 0;
}

struct Ours {
    Ours()
        : style(MakeLayoutStyleSheet(4, 3))
        , canvas(qv::QtFontMetrics::Shared(), 1000, 1000)
        , doc(style.get(), &canvas)
    {
        style->TextStyles()[0].FontName = "Times New Roman";
        style->TextStyles()[0].Size = 12;
        for (bench::Face face : bench::Faces()) {
            TFontInfo& text = style->TextStyles()[StyleOf(face)];
            text.FontName = "DejaVu Sans";
            text.Size = 12;
            text.Unicode = true;
            text.Style = face == bench::Face::Bold ? qv::fsBold : face == bench::Face::Italic ? qv::fsItalic : 0;
        }
        style->ParaStyles()[1].BiDiMode = rvbdLeftToRight;
        style->ParaStyles()[2].BiDiMode = rvbdRightToLeft;
        doc.ClientWidth = Width;
        doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
        doc.Options = rvoFastFormatting;
    }
    std::unique_ptr<TRVStyle> style;
    qv::RecordingCanvas canvas;
    TestFormattedDoc doc;
};

double FormatOurs(const std::vector<std::string>& paragraphs, int& pieces)
{
    Ours ours;
    for (const std::string& text : paragraphs)
        ours.doc.AddTextA(text, 0, 0);
    const auto from = Clock::now();
    ours.doc.FormatAll();
    const double seconds = Seconds(from, Clock::now());
    pieces = ours.doc.DrawItems.Count();
    return seconds;
}

double FormatQt(const std::vector<std::string>& paragraphs, int& lines)
{
    QString text;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i)
            text += QChar::ParagraphSeparator;
        text += QString::fromLatin1(paragraphs[i].data(), static_cast<int>(paragraphs[i].size()));
    }
    QTextDocument document;
    QFont font("Liberation Serif");
    font.setPixelSize(16);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setPlainText(text);
    const auto from = Clock::now();
    document.setTextWidth(Width);
    const QSizeF size = document.documentLayout()->documentSize();
    const double seconds = Seconds(from, Clock::now());
    lines = static_cast<int>(size.height() / QFontMetricsF(font).lineSpacing());
    return seconds;
}

void Compare(const char* name, const std::vector<std::string>& paragraphs)
{
    int pieces = 0, lines = 0;
    double ours = 1e9, qt = 1e9;
    for (int run = 0; run < 3; ++run) {
        ours = std::min(ours, FormatOurs(paragraphs, pieces));
        qt = std::min(qt, FormatQt(paragraphs, lines));
    }
    std::printf("%-34s ours %8.1f ms (%d pieces)  QTextDocument %8.1f ms (%d lines)  ours/peer %s\n", name,
        ours * 1e3, pieces, qt * 1e3, lines, Ratio(ours, qt).c_str());
}

// --- text of every script ----------------------------------------------------------------------

double FormatOursW(
    const std::vector<std::u16string>& paragraphs, bench::Direction direction, bench::Face face, int& pieces)
{
    Ours ours;
    for (const std::u16string& text : paragraphs)
        ours.doc.AddTextW(WideStringToRawUnicode(text), StyleOf(face), ParaOf(direction));
    const auto from = Clock::now();
    ours.doc.FormatAll();
    const double seconds = Seconds(from, Clock::now());
    pieces = ours.doc.DrawItems.Count();
    return seconds;
}

double FormatQtW(
    const std::vector<std::u16string>& paragraphs, bench::Direction direction, bench::Face face, int& lines)
{
    QString text;
    for (size_t i = 0; i < paragraphs.size(); ++i) {
        if (i)
            text += QChar::ParagraphSeparator;
        text += QString::fromUtf16(paragraphs[i].data(), static_cast<qsizetype>(paragraphs[i].size()));
    }
    QTextDocument document;
    QFont font("DejaVu Sans");
    font.setPixelSize(16);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setPlainText(text);
    QTextCursor all(&document);
    all.select(QTextCursor::Document);
    if (direction != bench::Direction::Unspecified) {
        QTextBlockFormat format;
        format.setLayoutDirection(direction == bench::Direction::RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        all.mergeBlockFormat(format);
    }
    if (face != bench::Face::Regular) {
        QTextCharFormat format;
        if (face == bench::Face::Bold)
            format.setFontWeight(QFont::Bold);
        else
            format.setFontItalic(true);
        all.mergeCharFormat(format);
        font.setBold(face == bench::Face::Bold);
        font.setItalic(face == bench::Face::Italic);
    }
    const auto from = Clock::now();
    document.setTextWidth(Width);
    const QSizeF size = document.documentLayout()->documentSize();
    const double seconds = Seconds(from, Clock::now());
    lines = static_cast<int>(size.height() / QFontMetricsF(font).lineSpacing());
    return seconds;
}

struct Timing {
    double Ours = 0;
    double Peer = 0;
};

// The best of three runs; a run formats the text `times` times over (each a document of its own)
// and counts the time of one.
Timing CompareScript(const std::string& name, const std::vector<std::u16string>& paragraphs,
    bench::Direction direction, bench::Face face, int times = 1)
{
    int pieces = 0, lines = 0;
    Timing best{1e9, 1e9};
    for (int run = 0; run < 3; ++run) {
        double ours = 0, peer = 0;
        for (int t = 0; t < times; ++t) {
            ours += FormatOursW(paragraphs, direction, face, pieces);
            peer += FormatQtW(paragraphs, direction, face, lines);
        }
        best.Ours = std::min(best.Ours, ours / times);
        best.Peer = std::min(best.Peer, peer / times);
    }
    std::printf("%-50s ours %8.1f ms (%7d pieces)  QTextDocument %8.1f ms (%7d lines)  ours/peer %s\n",
        name.c_str(), best.Ours * 1e3, pieces, best.Peer * 1e3, lines, Ratio(best.Ours, best.Peer, 0.5).c_str());
    return best;
}

// One keystroke and its undo, each followed by the partial reformat the editor makes.
struct Keystrokes {
    double SameLines = 0;
    double AddsLine = 0;
    double NewParagraph = 0;
};

// In English 8-bit text in Liberation Serif, or, with `script`, in that text as UTF-16 in DejaVu
// Sans of `face` with its letter typed.
Keystrokes TimeKeystrokes(
    int paragraphCount, int at, const bench::ScriptText* script = nullptr, bench::Face face = bench::Face::Regular)
{
    // The paragraph typed into holds the same text at every size and place (the second
    // paragraph's), so that the sizes compare the same work.
    Ours ours;
    if (script) {
        std::vector<std::u16string> paragraphs = bench::ScriptParagraphs(script->Words, paragraphCount, 40, 11);
        paragraphs[size_t(at)] = paragraphs[1];
        for (const std::u16string& text : paragraphs)
            ours.doc.AddTextW(WideStringToRawUnicode(text), StyleOf(face), ParaOf(script->Reading));
    } else {
        std::vector<std::string> paragraphs = Paragraphs(paragraphCount, 40, 11);
        paragraphs[size_t(at)] = paragraphs[1];
        for (const std::string& text : paragraphs)
            ours.doc.AddTextA(text, 0, 0);
    }
    // The stored form of a character: one byte of 8-bit text, two of UTF-16.
    const size_t unit = script ? 2 : 1;
    const std::string letter = script ? WideStringToRawUnicode(std::u16string(1, script->Letter)) : "x";
    TestFormattedDoc& doc = ours.doc;
    doc.FormatAll();
    auto firstPiece = [&](int item) { return doc.ItemToFirstDrawItem(item); };
    auto lastPiece = [&](int item) {
        int piece = doc.ItemToFirstDrawItem(item);
        while (piece + 1 < doc.DrawItems.Count() && doc.DrawItems.ItemNoOf(piece + 1) == item)
            ++piece;
        return piece;
    };
    auto lineCount = [&](int item) { return lastPiece(item) - firstPiece(item) + 1; };
    auto reformat = [&](int item, int delta) {
        doc.ReformatChangedParas(firstPiece(item), lastPiece(item), false, delta);
    };
    // The best of several batches, so that other work on the machine does not count.
    const int rounds = 100;
    const int batches = 9;
    auto best = [&](auto&& batch) {
        double fastest = 1e9;
        for (int b = 0; b < batches; ++b)
            fastest = std::min(fastest, batch());
        return fastest;
    };
    Keystrokes result;
    // A letter typed inside a word and deleted again: the lines stay.
    {
        const std::string original = doc.GetItemTextRaw(at);
        std::string typed = original;
        typed.insert(unit, letter);
        result.SameLines = best([&] {
            const auto from = Clock::now();
            for (int i = 0; i < rounds; ++i) {
                doc.SetItemTextRaw(at, typed);
                reformat(at, 0);
                doc.SetItemTextRaw(at, original);
                reformat(at, 0);
            }
            return Seconds(from, Clock::now()) / (2 * rounds);
        });
    }
    // A letter that makes the paragraph one line longer: the paragraph is cut to where its last
    // line is full, and a letter more moves a word to a new line.
    {
        std::string text = doc.GetItemTextRaw(at);
        const int lines = lineCount(at);
        while (true) {
            doc.SetItemTextRaw(at, text + letter);
            reformat(at, 0);
            if (lineCount(at) > lines)
                break;
            text += letter;
        }
        const std::string longer = text + letter;
        result.AddsLine = best([&] {
            const auto from = Clock::now();
            for (int i = 0; i < rounds; ++i) {
                doc.SetItemTextRaw(at, text);
                reformat(at, 0);
                doc.SetItemTextRaw(at, longer);
                reformat(at, 0);
            }
            return Seconds(from, Clock::now()) / (2 * rounds);
        });
    }
    // Enter in the middle of the paragraph, and joining the two again. Only the reformats are
    // timed: inserting into and deleting from the item list is the document's own cost.
    {
        const std::string text = doc.GetItemTextRaw(at);
        result.NewParagraph = best([&] {
        double seconds = 0;
        for (int i = 0; i < rounds; ++i) {
            const int first = firstPiece(at), last = lastPiece(at);
            auto second = CloneItem(*doc.GetItem(at), &doc, false);
            const size_t half = text.size() / unit / 2 * unit;
            doc.SetItemTextRaw(at, text.substr(0, half));
            doc.InsertEntry(at + 1, text.substr(half), std::move(second));
            auto from = Clock::now();
            doc.ReformatChangedParas(first, last, false, 1);
            seconds += Seconds(from, Clock::now());
            const int joinFirst = firstPiece(at), joinLast = lastPiece(at + 1);
            doc.DeleteItems(at + 1, 1);
            doc.SetItemTextRaw(at, text);
            from = Clock::now();
            doc.ReformatChangedParas(joinFirst, joinLast, false, -1);
            seconds += Seconds(from, Clock::now());
        }
        return seconds / (2 * rounds);
        });
    }
    return result;
}

} // namespace

// The texts of every script in every face: whole layouts against QTextDocument, the long mixed
// paragraph against its eighth, and the partial reformat at 10^3 and 10^5 paragraphs.
void CompareScripts(const char* only, bool partialOnly, int onlySize)
{
    struct Chosen {
        std::string Name;
        const bench::ScriptText* Text;
        bench::Face Face;
    };
    std::vector<Chosen> texts;
    for (const bench::ScriptText& text : bench::ScriptTexts())
        for (bench::Face face : bench::Faces()) {
            std::string name = std::string(text.Name) + bench::FaceSuffix(face);
            if (!only || name.compare(0, std::strlen(only), only) == 0)
                texts.push_back({std::move(name), &text, face});
        }
    std::printf("\nEvery script in DejaVu Sans 16 px at %d pixels, against QTextDocument\n", Width);
    for (const Chosen& chosen : texts) {
        if (partialOnly)
            break;
        const bench::ScriptText& text = *chosen.Text;
        CompareScript(chosen.Name + ", 10^4 paragraphs", bench::ScriptParagraphs(text.Words, 10000, 50, 1),
            text.Reading, chosen.Face);
        const Timing whole = CompareScript(chosen.Name + ", one 1 MB paragraph",
            {bench::ScriptParagraphOf(text.Words, 1 << 20, 2)}, text.Reading, chosen.Face);
        if (text.Words == bench::Script::MixedLatin || text.Words == bench::Script::MixedRightToLeft
            || text.Words == bench::Script::MixedEveryScript) {
            // The eighth is formatted eight times a run, so that both take as long and meet the
            // same load of the machine.
            const Timing eighth = CompareScript(chosen.Name + ", one 1/8 MB paragraph",
                {bench::ScriptParagraphOf(text.Words, 1 << 17, 2)}, text.Reading, chosen.Face, 8);
            std::printf("%-50s ours %s, QTextDocument %.2f\n", "  8x the text: time 1 MB / 1/8 MB",
                RatioOf(whole.Ours / eighth.Ours, 10).c_str(), whole.Peer / eighth.Peer);
        }
    }

    std::printf("\nPartial reformat after one keystroke by script (microseconds; flat: 10^5 within 1.5x of 10^3)\n");
    std::printf("%-30s %-9s %-7s %12s %12s %14s\n", "text", "paras", "where", "same lines", "adds a line",
        "new paragraph");
    for (const Chosen& chosen : texts) {
        const char* name = chosen.Name.c_str();
        Keystrokes small[2], large[2];
        for (int count : {1000, 100000}) {
            if (onlySize && count != onlySize)
                continue;
            for (int where = 0; where < 2; ++where) {
                const Keystrokes k = TimeKeystrokes(count, where == 0 ? 1 : count / 2, chosen.Text, chosen.Face);
                std::printf("%-30s %-9d %-7s %12.1f %12.1f %14.1f\n", name, count, where == 0 ? "top" : "middle",
                    k.SameLines * 1e6, k.AddsLine * 1e6, k.NewParagraph * 1e6);
                (count == 1000 ? small : large)[where] = k;
            }
        }
        for (int where = 0; where < 2; ++where)
            std::printf("%-30s 10^5 / 10^3 at the %-6s: same lines %s, adds a line %s, new paragraph %s\n", name,
                where == 0 ? "top" : "middle", RatioOf(large[where].SameLines / small[where].SameLines, 1.5).c_str(),
                RatioOf(large[where].AddsLine / small[where].AddsLine, 1.5).c_str(),
                RatioOf(large[where].NewParagraph / small[where].NewParagraph, 1.5).c_str());
    }
}

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    const char* only = nullptr;
    bool english = true;
    bool partialOnly = false;
    int onlySize = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--only" && i + 1 < argc)
            only = argv[++i];
        else if (std::string(argv[i]) == "--skip-english")
            english = false;
        else if (std::string(argv[i]) == "--partial")
            partialOnly = true;
        else if (std::string(argv[i]) == "--size" && i + 1 < argc)
            onlySize = std::atoi(argv[++i]);
    }
    if (!english || only || partialOnly) {
        CompareScripts(only, partialOnly, onlySize);
        return 0;
    }
    std::printf("Layout at %d pixels in Liberation Serif 16 px, against QTextDocument\n", Width);
    Compare("500 pages (10^4 paragraphs)", Paragraphs(10000, 50, 1));
    std::string big;
    for (const std::string& text : Paragraphs(1, 160000, 2))
        big = text.substr(0, 1 << 20);
    Compare("one 1 MB paragraph", std::vector<std::string>{big});

    std::printf("\nPartial reformat after one keystroke (microseconds; flat: 10^5 within 1.5x of 10^3)\n");
    std::printf("%-12s %-7s %12s %12s %14s\n", "paragraphs", "where", "same lines", "adds a line", "new paragraph");
    Keystrokes small[2], large[2];
    for (int count : {1000, 10000, 100000}) {
        for (int where = 0; where < 2; ++where) {
            const Keystrokes k = TimeKeystrokes(count, where == 0 ? 1 : count / 2);
            std::printf("%-12d %-7s %12.1f %12.1f %14.1f\n", count, where == 0 ? "top" : "middle",
                k.SameLines * 1e6, k.AddsLine * 1e6, k.NewParagraph * 1e6);
            if (count == 1000)
                small[where] = k;
            if (count == 100000)
                large[where] = k;
        }
    }
    for (int where = 0; where < 2; ++where)
        std::printf("10^5 / 10^3 at the %-6s: same lines %.2f, adds a line %.2f, new paragraph %.2f\n",
            where == 0 ? "top" : "middle", large[where].SameLines / small[where].SameLines,
            large[where].AddsLine / small[where].AddsLine, large[where].NewParagraph / small[where].NewParagraph);
    CompareScripts(nullptr, false, 0);
    return 0;
}
