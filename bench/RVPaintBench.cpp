// Painting speed: an 800 x 600 screen of a formatted document of 10^5 paragraphs at its top, in
// its middle and at its end (and of 10^3 paragraphs), drawn onto an image of the screen, against
// QTextDocument::drawContents of the same text in the same font at the same width and rectangle.
// Our time must not exceed the peer's, and the middle of a long document must cost about what its
// top costs (the first piece is found by search, paragraph extents are kept from formatting).
//
// Like with like: both sides draw Liberation Serif at 16 pixels, unhinted (our glyphs are never
// hinted), grey-antialiased, into the same image format, and show the same lines: the peer gets
// each paragraph broken where ours breaks (line separators, at a width that lets no line wrap
// again) and our line height, as its own wider fractional advances and taller lines (18.4
// pixels) would otherwise put about a sixth fewer characters on its screen. The separators cost
// it some 1.5 % more instructions a character than its own wrapping does. Each case prints the
// lines and characters each side has on its screen. The image is filled outside the timed part,
// and our paint and the peer's alternate from repeat to repeat, so that a change of clock speed
// falls on both. Each ratio is the median of Rounds rounds of Repeats paints each.
//
//   qv_richtext_paint_bench                 the six cases, the median ratios at the end
//   qv_richtext_paint_bench --save DIR      also writes each side's screens as PNG files
//   qv_richtext_paint_bench --profile ours|peer PARAGRAPHS top|middle|end LOOPS
//                                           paints one side only, for a profiler
#include "platform/QtCanvas.h"
#include "tests/richtext/layout/RVLayoutTestSupport.h"

#include "Ratio.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <time.h>

namespace {

// Times are the processor time of this thread (user and system), which a machine busy with
// other work changes far less than the time on the wall.
struct Clock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<Clock>;
    [[maybe_unused]] static constexpr bool is_steady = true;
    static time_point now()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return time_point(duration(std::int64_t(now.tv_sec) * 1000000000 + now.tv_nsec));
    }
};

constexpr int Width = 800;
constexpr int Height = 600;
constexpr int Repeats = 40;
constexpr int Rounds = 5;

std::vector<std::string> Paragraphs(int count, unsigned seed)
{
    static const char* words[] = {"the", "layout", "of", "a", "document", "wraps", "lines", "at", "its", "width",
        "and", "measures", "every", "word", "once", "model", "graph", "iteration", "variable", "publication",
        "rich", "text", "editor", "paragraph", "justified", "centred", "picture", "table", "cell", "series"};
    std::mt19937 random(seed);
    std::vector<std::string> result;
    for (int p = 0; p < count; ++p) {
        std::string text;
        for (int w = 0; w < 40; ++w) {
            if (w)
                text += ' ';
            text += words[random() % (sizeof(words) / sizeof(*words))];
        }
        result.push_back(text);
    }
    return result;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <class F>
double TimeMs(F&& paint)
{
    const auto from = Clock::now();
    paint();
    return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

// What one screen shows.
struct Screen {
    int Lines = 0;
    int Characters = 0;
};

struct Ours {
    explicit Ours(const std::vector<std::string>& paragraphs)
        : style(MakeLayoutStyleSheet(1, 1))
        , image(Width, Height, QImage::Format_RGB32)
        , canvas(image)
        , doc(style.get(), &canvas)
    {
        style->TextStyles()[0].FontName = "Times New Roman";
        style->TextStyles()[0].Size = 12;
        doc.ClientWidth = Width;
        doc.ClientHeight = Height;
        doc.LeftMargin = doc.RightMargin = doc.TopMargin = doc.BottomMargin = 0;
        doc.Options = rvoFastFormatting;
        for (const std::string& text : paragraphs)
            doc.AddTextA(text, 0, 0);
        doc.FormatAll();
    }
    int DocumentHeight() const { return doc.DocumentHeight; }
    // The text of every line, paragraph by paragraph.
    std::vector<std::vector<std::string>> Lines()
    {
        std::vector<std::vector<std::string>> lines;
        for (int i = 0; i < doc.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo* piece = doc.DrawItems.GetItem(i);
            if (i == 0 || piece->ItemNo != doc.DrawItems.GetItem(i - 1)->ItemNo)
                lines.emplace_back();
            lines.back().push_back(doc.DrawItems.GetString(i, doc));
        }
        return lines;
    }
    // The distance from one line to the next in a paragraph.
    int LineHeight()
    {
        for (int i = 1; i < doc.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo* piece = doc.DrawItems.GetItem(i);
            if (piece->StartsLine() && piece->ItemNo == doc.DrawItems.GetItem(i - 1)->ItemNo)
                return piece->Top - doc.DrawItems.GetItem(i - 1)->Top;
        }
        return 0;
    }
    Screen Shows(int y)
    {
        Screen screen;
        for (int i = 0; i < doc.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo* piece = doc.DrawItems.GetItem(i);
            if (piece->Top + piece->Height > y && piece->Top < y + Height) {
                screen.Lines += piece->StartsLine() ? 1 : 0;
                screen.Characters += piece->Length;
            }
        }
        return screen;
    }
    void Paint(int y)
    {
        doc.VOffs = y;
        doc.PaintTo(canvas, qv::TRect{0, 0, Width, Height}, false, false, false, false, 0, 0);
        canvas.EndPaint();
    }
    std::unique_ptr<TRVStyle> style;
    QImage image;
    qv::QtCanvas canvas;
    TestFormattedDoc doc;
};

struct Peer {
    // `lines` holds each paragraph's lines as ours breaks them.
    Peer(const std::vector<std::vector<std::string>>& lines, int lineHeight)
        : image(Width, Height, QImage::Format_RGB32)
    {
        QFont font("Liberation Serif");
        font.setPixelSize(16);
        font.setHintingPreference(QFont::PreferNoHinting);
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        QString all;
        for (const auto& paragraph : lines) {
            if (!all.isEmpty())
                all += u'\n';
            for (size_t i = 0; i < paragraph.size(); ++i) {
                if (i)
                    all += QChar::LineSeparator;
                all += QString::fromLatin1(paragraph[i].data(), static_cast<qsizetype>(paragraph[i].size()));
            }
        }
        document.setPlainText(all);
        QTextBlockFormat format;
        format.setLineHeight(lineHeight, QTextBlockFormat::FixedHeight);
        QTextCursor cursor(&document);
        cursor.select(QTextCursor::Document);
        cursor.mergeBlockFormat(format);
        document.setTextWidth(2 * Width);
        document.documentLayout()->documentSize();
    }
    int DocumentHeight() { return static_cast<int>(document.size().height()); }
    Screen Shows(int y)
    {
        Screen screen;
        QAbstractTextDocumentLayout* layout = document.documentLayout();
        for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
            const QRectF bounds = layout->blockBoundingRect(block);
            if (bounds.bottom() <= y || bounds.top() >= y + Height)
                continue;
            const QTextLayout* lines = block.layout();
            for (int i = 0; i < lines->lineCount(); ++i) {
                const QTextLine line = lines->lineAt(i);
                const double top = bounds.top() + line.y();
                if (top + line.height() > y && top < y + Height) {
                    ++screen.Lines;
                    screen.Characters += line.textLength();
                }
            }
        }
        return screen;
    }
    void Paint(int y)
    {
        QPainter painter(&image);
        painter.translate(0, -y);
        document.drawContents(&painter, QRectF(0, y, Width, Height));
    }
    QTextDocument document;
    QImage image;
};

const struct Place {
    const char* name;
    double at;
} Places[] = {{"top", 0.0}, {"middle", 0.5}, {"end", 1.0}};

int ScrollOf(int documentHeight, double at)
{
    return std::max(0, static_cast<int>((documentHeight - Height) * at));
}

struct Result {
    double ours = 0, peer = 0, ratio = 0, ofTop = 0;
};

void Run(int paragraphs, const char* saveTo, std::vector<std::pair<std::string, Result>>& summary)
{
    const auto text = Paragraphs(paragraphs, 7);
    Ours ours(text);
    Peer peer(ours.Lines(), ours.LineHeight());
    std::printf("%d paragraphs: ours %d px high, QTextDocument %d px (lines %d px apart)\n", paragraphs,
        ours.DocumentHeight(), peer.DocumentHeight(), ours.LineHeight());
    int y[3], peerY[3];
    for (int p = 0; p < 3; ++p) {
        y[p] = ScrollOf(ours.DocumentHeight(), Places[p].at);
        peerY[p] = ScrollOf(peer.DocumentHeight(), Places[p].at);
        const Screen a = ours.Shows(y[p]), b = peer.Shows(peerY[p]);
        std::printf("  %-7s screen: ours %d lines, %d characters; QTextDocument %d lines, %d characters\n",
            Places[p].name, a.Lines, a.Characters, b.Lines, b.Characters);
        if (saveTo) {
            ours.image.fill(Qt::white);
            ours.Paint(y[p]);
            ours.image.save(QString("%1/ours-%2-%3.png").arg(saveTo).arg(paragraphs).arg(Places[p].name));
            peer.image.fill(Qt::white);
            peer.Paint(peerY[p]);
            peer.image.save(QString("%1/peer-%2-%3.png").arg(saveTo).arg(paragraphs).arg(Places[p].name));
        }
    }
    // Per round and place, the median of each side's paints; the ratios are taken per round.
    std::vector<double> times[3][2], ratios[3], ofTop[3];
    for (int round = 0; round < Rounds; ++round) {
        double medians[3][2];
        for (int p = 0; p < 3; ++p) {
            std::vector<double> a, b;
            ours.image.fill(Qt::white);
            peer.image.fill(Qt::white);
            for (int i = 0; i < Repeats; ++i) {
                a.push_back(TimeMs([&] { ours.Paint(y[p]); }));
                b.push_back(TimeMs([&] { peer.Paint(peerY[p]); }));
            }
            medians[p][0] = Median(a);
            medians[p][1] = Median(b);
            times[p][0].push_back(medians[p][0]);
            times[p][1].push_back(medians[p][1]);
            ratios[p].push_back(medians[p][0] / medians[p][1]);
        }
        for (int p = 0; p < 3; ++p)
            ofTop[p].push_back(medians[p][0] / medians[0][0]);
    }
    for (int p = 0; p < 3; ++p) {
        const Result r{Median(times[p][0]), Median(times[p][1]), Median(ratios[p]), Median(ofTop[p])};
        std::printf("  %-7s ours %7.3f ms  QTextDocument %7.3f ms  ours/peer %s  (ours / our top %.2f)\n",
            Places[p].name, r.ours, r.peer, RatioOf(r.ratio).c_str(), r.ofTop);
        summary.emplace_back(std::to_string(paragraphs) + " " + Places[p].name, r);
    }
}

int Profile(const char* side, int paragraphs, const char* placeName, int loops)
{
    const Place* place = nullptr;
    for (const Place& p : Places)
        if (std::strcmp(p.name, placeName) == 0)
            place = &p;
    if (!place || loops <= 0 || paragraphs <= 0 || (std::strcmp(side, "ours") && std::strcmp(side, "peer"))) {
        std::fprintf(stderr, "usage: --profile ours|peer PARAGRAPHS top|middle|end LOOPS\n");
        return 2;
    }
    const auto text = Paragraphs(paragraphs, 7);
    Ours ours(text);
    if (std::strcmp(side, "ours") == 0) {
        const int y = ScrollOf(ours.DocumentHeight(), place->at);
        std::printf("%.3f ms a paint\n", TimeMs([&] {
            for (int i = 0; i < loops; ++i)
                ours.Paint(y);
        }) / loops);
        return 0;
    }
    Peer peer(ours.Lines(), ours.LineHeight());
    const int y = ScrollOf(peer.DocumentHeight(), place->at);
    std::printf("%.3f ms a paint\n", TimeMs([&] {
        for (int i = 0; i < loops; ++i)
            peer.Paint(y);
    }) / loops);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc == 6 && std::strcmp(argv[1], "--profile") == 0)
        return Profile(argv[2], std::atoi(argv[3]), argv[4], std::atoi(argv[5]));
    const char* saveTo = argc == 3 && std::strcmp(argv[1], "--save") == 0 ? argv[2] : nullptr;
    if (argc > 1 && !saveTo) {
        std::fprintf(stderr, "usage: %s [--save DIR | --profile ours|peer PARAGRAPHS top|middle|end LOOPS]\n", argv[0]);
        return 2;
    }
    std::vector<std::pair<std::string, Result>> summary;
    Run(1000, saveTo, summary);
    Run(100000, saveTo, summary);
    std::printf("median ratios ours/peer (target <= 1):");
    for (const auto& [name, r] : summary)
        std::printf("  %s %.2f", name.c_str(), r.ratio);
    std::printf("\n");
    return 0;
}
