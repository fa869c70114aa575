// Painting speed: an 800 x 600 screen of a formatted document of 10^5 paragraphs at its top, in
// its middle and at its end (and of 10^3 paragraphs), drawn onto an image of the screen, against
// QTextDocument::drawContents of the same text in the same font at the same width and rectangle.
// Our time must not exceed the peer's, and the middle of a long document must cost about what its
// top costs (the first piece is found by search, paragraph extents are kept from formatting).
#include "platform/QtCanvas.h"
#include "tests/richtext/layout/RVLayoutTestSupport.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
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
constexpr int Repeats = 40;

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

// The median of Repeats runs, in milliseconds.
template <class F>
double MedianMs(F&& paint)
{
    std::vector<double> times;
    for (int i = 0; i < Repeats; ++i) {
        const auto from = Clock::now();
        paint();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - from).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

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
    double Paint(int y)
    {
        doc.VOffs = y;
        return MedianMs([&] {
            image.fill(Qt::white);
            doc.PaintTo(canvas, qv::TRect{0, 0, Width, Height}, false, false, false, false, 0, 0);
            canvas.EndPaint();
        });
    }
    std::unique_ptr<TRVStyle> style;
    QImage image;
    qv::QtCanvas canvas;
    TestFormattedDoc doc;
};

struct Peer {
    explicit Peer(const std::vector<std::string>& paragraphs)
        : image(Width, Height, QImage::Format_RGB32)
    {
        QFont font("Liberation Serif");
        font.setPixelSize(16);
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        std::string all;
        for (const std::string& text : paragraphs) {
            if (!all.empty())
                all += '\n';
            all += text;
        }
        document.setPlainText(QString::fromStdString(all));
        document.setTextWidth(Width);
        document.documentLayout()->documentSize();
    }
    int DocumentHeight() { return static_cast<int>(document.size().height()); }
    double Paint(int y)
    {
        return MedianMs([&] {
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.translate(0, -y);
            document.drawContents(&painter, QRectF(0, y, Width, Height));
        });
    }
    QTextDocument document;
    QImage image;
};

void Run(int paragraphs)
{
    const auto text = Paragraphs(paragraphs, 7);
    Ours ours(text);
    Peer peer(text);
    const int oursHeight = ours.doc.DocumentHeight;
    const int peerHeight = peer.DocumentHeight();
    std::printf("%d paragraphs: ours %d px high, QTextDocument %d px\n", paragraphs, oursHeight, peerHeight);
    double top = 0;
    const struct {
        const char* name;
        double at;
    } places[] = {{"top", 0.0}, {"middle", 0.5}, {"end", 1.0}};
    for (const auto& place : places) {
        const int y = std::max(0, static_cast<int>((oursHeight - Height) * place.at));
        const int peerY = std::max(0, static_cast<int>((peerHeight - Height) * place.at));
        const double a = ours.Paint(y);
        const double b = peer.Paint(peerY);
        if (place.at == 0.0)
            top = a;
        std::printf("  %-7s ours %7.3f ms  QTextDocument %7.3f ms  ratio %.2f  (ours / our top %.2f)\n", place.name,
            a, b, a / b, a / top);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    Run(1000);
    Run(100000);
    return 0;
}
