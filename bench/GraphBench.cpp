// The plot control under load, next to QCustomPlot drawing the same lines in the same run:
// the cost of adding a point to a shown graph as the series grows to a million points, a full
// paint of a million points, and a full repaint of ten series of 100 000 points. Run by hand:
//   QT_QPA_PLATFORM=offscreen ./build-bench/bench/qv_graph_bench [--paint]
#include "app/zorGraph.h"
#include "platform/QtCanvas.h"

#include <QApplication>
#include <QImage>

#ifdef QV_HAVE_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The processor time of this thread: what the work itself costs, however many other programs
// the machine runs at the same time. Everything measured here runs in this thread, the peer's
// drawing too.
struct Clock {
    using time_point = double;
    static double now()
    {
        timespec t {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
};

double Seconds(double from, double to)
{
    return to - from;
}

constexpr int PointCount = 1000000;
constexpr int Chunk = 100000;
constexpr int Block = 1000;
constexpr int Width = 800;
constexpr int Height = 600;
constexpr int SeriesCount = 10;
constexpr int SeriesPoints = 100000;

double XOf(int i, int count) { return 100.0 * i / count; }
double YOf(int i, int serie = 0) { return 50 + 4 * serie + 30 * std::sin(i * 0.001 + serie) + 5 * std::sin(i * 0.37); }

// Adds the points one by one to a shown graph, letting the GUI paint after every block of
// points as a running model does; three times over. Run first, while the memory the series
// grows into is new to the process in every chunk alike (memory handed back by earlier work
// would make the first chunks cheaper than the last). A chunk's figure is the tenth percentile of
// its blocks in all three runs: other programs on the machine only ever add to a block's time.
void AddPointsToAShownGraph()
{
    std::vector<TPointXY> points(PointCount);
    for (int i = 0; i < PointCount; ++i)
        points[size_t(i)] = {XOf(i, PointCount), YOf(i)};
    std::vector<std::vector<double>> blocks(PointCount / Chunk);
    for (int run = 0; run < 3; ++run) {
        TzorGraph graph;
        graph.resize(Width, Height);
        graph.show();
        graph.AddSerie("bench");
        QApplication::processEvents();
        for (int block = 0; block < PointCount; block += Block) {
            const auto from = Clock::now();
            for (int i = block; i < block + Block; ++i)
                graph.AddPoint(0, points[size_t(i)].x, points[size_t(i)].y);
            QApplication::processEvents();
            blocks[size_t(block / Chunk)].push_back(Seconds(from, Clock::now()) / Block * 1e9);
        }
    }
    std::vector<double> perPoint;
    for (std::vector<double>& chunk : blocks) {
        std::sort(chunk.begin(), chunk.end());
        perPoint.push_back(chunk[chunk.size() / 10]);
    }
    std::printf("AddPoint on a shown graph, ns per point by chunk of %d (tenth percentile of blocks of %d):", Chunk, Block);
    for (double ns : perPoint)
        std::printf(" %.0f", ns);
    std::printf("\nAddPoint: start %.0f ns/point, end %.0f ns/point, end/start %.2f (at most 1.10)\n", perPoint.front(),
        perPoint.back(), perPoint.back() / perPoint.front());
}

// Our graph holding the series, ready to paint.
std::unique_ptr<TzorGraph> OurGraph(int series, int points, bool antialiased)
{
    auto graph = std::make_unique<TzorGraph>();
    graph->SetxExponent(false);
    graph->SetyExponent(false);
    graph->SetisAntialiased(antialiased);
    for (int s = 0; s < series; ++s) {
        TSerie& serie = graph->AddSerie("bench");
        serie.SerieColor = qv::RGB(20 * s, 0, 255 - 20 * s);
        serie.Points.reserve(size_t(points));
        for (int i = 0; i < points; ++i)
            serie.Points.push_back({XOf(i, points), YOf(i, s)});
    }
    return graph;
}

double PaintOurs(TzorGraph& graph, QImage& image)
{
    const auto from = Clock::now();
    qv::QtCanvas canvas(image);
    graph.PaintTo(canvas, Width, Height);
    canvas.EndPaint();
    return Seconds(from, Clock::now());
}

#ifdef QV_HAVE_QCUSTOMPLOT
// QCustomPlot holding the same lines, drawn on an image of the same size.
std::unique_ptr<QCustomPlot> PeerPlot(int series, int points, bool adaptive, bool antialiased)
{
    auto plot = std::make_unique<QCustomPlot>();
    plot->resize(Width, Height);
    plot->setNotAntialiasedElements(QCP::aeAll);
    if (antialiased)
        plot->setAntialiasedElements(QCP::aePlottables);
    for (int s = 0; s < series; ++s) {
        QVector<double> xs(points), ys(points);
        for (int i = 0; i < points; ++i) {
            xs[i] = XOf(i, points);
            ys[i] = YOf(i, s);
        }
        QCPGraph* line = plot->addGraph();
        line->setData(xs, ys, true);
        line->setAdaptiveSampling(adaptive);
        line->setPen(QPen(QColor(20 * s, 0, 255 - 20 * s)));
    }
    plot->xAxis->setRange(0, 100);
    plot->yAxis->setRange(0, 100);
    return plot;
}

double PaintPeer(QCustomPlot& plot, QImage& image)
{
    const auto from = Clock::now();
    QCPPainter painter(&image);
    plot.toPainter(&painter, Width, Height);
    return Seconds(from, Clock::now());
}
#endif

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Paired runs: ours and the peer with and without adaptive sampling take turns, so that a
// change in the load of the machine falls on all alike; each figure is the median of its runs.
// The target is set against the peer with adaptive sampling, the faster of its two.
void Compare(const char* what, int series, int points, bool antialiased)
{
    constexpr int Rounds = 15;
    const std::unique_ptr<TzorGraph> graph = OurGraph(series, points, antialiased);
    QImage image(Width, Height, QImage::Format_RGB32);
    std::vector<double> ours;
#ifdef QV_HAVE_QCUSTOMPLOT
    const std::unique_ptr<QCustomPlot> adaptive = PeerPlot(series, points, true, antialiased);
    const std::unique_ptr<QCustomPlot> plain = PeerPlot(series, points, false, antialiased);
    std::vector<double> peerAdaptive, peerPlain;
    for (int round = 0; round < Rounds; ++round) {
        ours.push_back(PaintOurs(*graph, image));
        peerAdaptive.push_back(PaintPeer(*adaptive, image));
        if (round < 5)
            peerPlain.push_back(PaintPeer(*plain, image));
    }
    const double oursMedian = Median(ours);
    const double adaptiveMedian = Median(peerAdaptive);
    const double plainMedian = Median(peerPlain);
    std::printf("%s: PaintTo %.2f ms; QCustomPlot with adaptive sampling %.2f ms, ours / peer = %.2f (at most 1.00); "
                "without it %.1f ms, ours / peer = %.2f\n",
        what, oursMedian * 1e3, adaptiveMedian * 1e3, oursMedian / adaptiveMedian, plainMedian * 1e3, oursMedian / plainMedian);
#else
    for (int round = 0; round < Rounds; ++round)
        ours.push_back(PaintOurs(*graph, image));
    std::printf("%s: PaintTo %.2f ms (QCustomPlot not built in: no peer ratio)\n", what, Median(ours) * 1e3);
#endif
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::printf("plot of %dx%d pixels, medians of paired runs\n", Width, Height);
    // With --paint only the full paints are measured.
    if (!(argc > 1 && std::strcmp(argv[1], "--paint") == 0))
        AddPointsToAShownGraph();
    Compare("1 series of 1000000 points", 1, PointCount, false);
    Compare("10 series of 100000 points", SeriesCount, SeriesPoints, false);
    Compare("1 series of 1000000 points, anti-aliased", 1, PointCount, true);
    return 0;
}
