// Interaction speed: the cost of one mouse move over a formatted document (hit test, link hover)
// at 10^3, 10^4 and 10^5 paragraphs holding 10^4 links in all, against the hit test and anchor
// lookup of QTextDocument's layout; the cost must stay flat as the document grows. Then finding a
// word of the last paragraph from the start, against QTextDocument::find.
#include "platform/QtCanvas.h"
#include "tests/richtext/layout/RVLayoutTestSupport.h"

#include "Ratio.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int Width = 800;
constexpr int Height = 600;
// Total number of links at every document size; MakeText divides them among the paragraphs.
constexpr int Links = 10000;
constexpr int Moves = 20000;
// None of the strings in Word contains this one, so it occurs only where MakeText puts it, and a
// search has to pass the whole text.
constexpr const char* Needle = "zyxwvut";

const char* Word(unsigned i)
{
    static const char* words[] = {"the", "layout", "of", "a", "document", "wraps", "lines", "at", "its", "width",
        "and", "measures", "every", "word", "once", "model", "graph", "iteration", "variable", "publication"};
    // The modulo wraps any random number into the 20 entries: 43 gives index 3, "a".
    return words[i % (sizeof(words) / sizeof(*words))];
}

// Paragraphs of plain words with links among them; the last paragraph ends with the needle.
struct Text {
    // A paragraph is a run with paraStart set plus the runs after it, up to the next such run.
    struct Run {
        std::string text;
        bool link;
        bool paraStart;
    };
    std::vector<Run> runs;
};

Text MakeText(int paragraphs)
{
    Text text;
    // The fixed seed yields the same text every time, so timings of separate runs compare.
    std::mt19937 random(11);
    // The two divisions keep the total at 10,000: 1,000 paragraphs get 10 links each, 10,000 get
    // one each, and 100,000 get one in every tenth paragraph (paraStep 10). Sizes that do not
    // divide evenly give another total.
    const int linksPerPara = std::max(1, Links / paragraphs);
    const int paraStep = std::max(1, paragraphs / Links);
    for (int p = 0; p < paragraphs; ++p) {
        const bool withLinks = p % paraStep == 0;
        const int parts = withLinks ? linksPerPara : 0;
        std::string plain;
        for (int w = 0; w < 12; ++w)
            plain += std::string(Word(random())) + ' ';
        text.runs.push_back({plain, false, true});
        for (int l = 0; l < parts; ++l) {
            text.runs.push_back({std::string(Word(random())) + " link", true, false});
            // The plain space keeps neighbouring links apart, as separate runs of text.
            text.runs.push_back({" ", false, false});
        }
        if (p == paragraphs - 1)
            text.runs.push_back({std::string(" ") + Needle, false, false});
    }
    return text;
}

// Calls step with 0 to count - 1 and returns the mean time of a call, loop overhead included;
// count must be above zero.
template <class F>
double NanosecondsEach(int count, F&& step)
{
    const auto from = Clock::now();
    for (int i = 0; i < count; ++i)
        step(i);
    return std::chrono::duration<double, std::nano>(Clock::now() - from).count() / count;
}

struct Ours {
    explicit Ours(const Text& text)
        : style(MakeLayoutStyleSheet(2, 1))
        , image(Width, Height, QImage::Format_RGB32)
        , canvas(image)
        , doc(style.get(), &canvas)
    {
        for (int i = 0; i < 2; ++i) {
            style->TextStyles()[i].FontName = "Times New Roman";
            style->TextStyles()[i].Size = 12;
        }
        // Text style 1 is the link style, style 0 the plain one.
        style->TextStyles()[1].Jump = true;
        doc.ClientWidth = Width;
        doc.ClientHeight = Height;
        doc.Options = rvoFastFormatting | rvoAllowSelection;
        for (const Text::Run& run : text.runs)
            doc.AddTextA(run.text, run.link ? 1 : 0, run.paraStart ? 0 : -1);
        doc.FormatAll();
    }
    // Declaration order matters: the canvas is built on the image, and the document on the style
    // and the canvas, so each must exist before its user and outlive it.
    std::unique_ptr<TRVStyle> style;
    QImage image;
    qv::QtCanvas canvas;
    TestFormattedDoc doc;
};

struct Peer {
    explicit Peer(const Text& text)
    {
        QFont font("Liberation Serif");
        // 12 points at 96 dots per inch are 16 pixels (12 * 96 / 72).
        font.setPixelSize(16);
        document.setDefaultFont(font);
        QTextCursor cursor(&document);
        QTextCharFormat plain;
        QTextCharFormat link;
        link.setAnchor(true);
        link.setAnchorHref("https://example.org/");
        bool first = true;
        for (const Text::Run& run : text.runs) {
            // A new QTextDocument already holds one empty block, which takes the first paragraph;
            // inserting a block there would leave a blank one on top.
            if (run.paraStart && !first)
                cursor.insertBlock();
            first = false;
            cursor.insertText(QString::fromStdString(run.text), run.link ? link : plain);
        }
        document.setTextWidth(Width);
        // Asking for the size makes Qt finish its lazy layout here, outside the timed part.
        document.documentLayout()->documentSize();
    }
    QTextDocument document;
};

void Run(int paragraphs)
{
    const Text text = MakeText(paragraphs);
    Ours ours(text);
    Peer peer(text);
    // Random points in a screen in the middle of each document.
    std::mt19937 random(5);
    // Drawn in advance, so that random numbers are not timed and both sides get the same points.
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < 1024; ++i)
        points.emplace_back(static_cast<int>(random() % Width), static_cast<int>(random() % Height));
    ours.doc.VOffs = std::max(0, ours.doc.DocumentHeight / 2 - Height / 2);
    // QTextDocument has no scroll position, so this offset is added to each y instead.
    const int peerTop = std::max(0, static_cast<int>(peer.document.size().height()) / 2 - Height / 2);
    QAbstractTextDocumentLayout* layout = peer.document.documentLayout();
    const double a = NanosecondsEach(Moves, [&](int i) {
        // The mask cycles through the 1024 points: move 1024 uses point 0 again.
        const auto& p = points[static_cast<size_t>(i) & 1023];
        ours.doc.MouseMove(0, p.first, p.second);
    });
    // Writing to a volatile keeps the compiler from dropping the calls whose results are otherwise
    // unused.
    volatile int sink = 0;
    const double b = NanosecondsEach(Moves, [&](int i) {
        const auto& p = points[static_cast<size_t>(i) & 1023];
        const QPointF at(p.first, p.second + peerTop);
        sink = sink + layout->hitTest(at, Qt::FuzzyHit) + static_cast<int>(layout->anchorAt(at).size());
    });
    std::printf("%6d paragraphs, %d links: mouse move ours %8.0f ns  QTextDocument %8.0f ns  ours/peer %s\n",
        paragraphs, ours.doc.Jumps.Count(), a, b, Ratio(a, b).c_str());

    // A word in the last paragraph, found from the start.
    const int searches = paragraphs >= 100000 ? 5 : 50;
    bool found = true;
    const double c = NanosecondsEach(searches, [&](int) {
        ours.doc.Deselect(nullptr, false);
        // The search stands left of &&, so it still runs, and is timed, after an earlier one has
        // failed.
        found = ours.doc.SearchText(true, true, false, true, false, Needle) && found;
    });
    bool peerFound = true;
    const double d = NanosecondsEach(searches, [&](int) {
        peerFound = !peer.document.find(QString::fromLatin1(Needle), 0, QTextDocument::FindCaseSensitively).isNull()
            && peerFound;
    });
    std::printf("        find a word of the last paragraph: ours %9.3f ms  QTextDocument %9.3f ms  ours/peer %s%s\n",
        c / 1e6, d / 1e6, Ratio(c, d).c_str(), found && peerFound ? "" : "  (NOT FOUND)");
}

} // namespace

int main(int argc, char** argv)
{
    // Qt's fonts and text layout need the application object first.
    QGuiApplication app(argc, argv);
    Run(1000);
    Run(10000);
    Run(100000);
    return 0;
}
