// The plot control under load: the cost of adding a point to a shown graph as the series grows,
// and a full paint of a million points next to QCustomPlot drawing the same line.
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
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

constexpr int PointCount = 1000000;
constexpr int Chunk = 100000;
constexpr int Width = 800;
constexpr int Height = 600;

double XOf(int i) { return 100.0 * i / PointCount; }
double YOf(int i) { return 50 + 40 * std::sin(i * 0.001) + 5 * std::sin(i * 0.37); }

// Adds the points one by one to a shown graph, letting the GUI paint every 1000 points as a
// running model does, and reports the cost per point of each chunk.
void AddPointsToAShownGraph()
{
    TzorGraph graph;
    graph.resize(Width, Height);
    graph.show();
    graph.AddSerie("bench");
    QApplication::processEvents();
    std::vector<double> perPoint;
    for (int start = 0; start < PointCount; start += Chunk) {
        const auto from = Clock::now();
        for (int i = start; i < start + Chunk; ++i) {
            graph.AddPoint(0, XOf(i), YOf(i));
            if (i % 1000 == 999)
                QApplication::processEvents();
        }
        perPoint.push_back(Seconds(from, Clock::now()) / Chunk * 1e9);
    }
    std::printf("AddPoint on a shown graph, ns per point by chunk of %d:", Chunk);
    for (double ns : perPoint)
        std::printf(" %.0f", ns);
    std::printf("\nAddPoint: start %.0f ns/point, end %.0f ns/point, end/start %.2f\n", perPoint.front(),
        perPoint.back(), perPoint.back() / perPoint.front());
}

double BestOf(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        const auto from = Clock::now();
        work();
        best = std::min(best, Seconds(from, Clock::now()));
    }
    return best;
}

void FullPaint()
{
    TzorGraph graph;
    graph.SetxExponent(false);
    graph.SetyExponent(false);
    TSerie& serie = graph.AddSerie("bench");
    serie.Points.reserve(PointCount);
    for (int i = 0; i < PointCount; ++i)
        serie.Points.push_back({XOf(i), YOf(i)});
    QImage image(Width, Height, QImage::Format_RGB32);
    const double ours = BestOf(3, [&] {
        qv::QtCanvas canvas(image);
        graph.PaintTo(canvas, Width, Height);
        canvas.EndPaint();
    });
    std::printf("PaintTo of %d points at %dx%d: %.1f ms\n", PointCount, Width, Height, ours * 1e3);

#ifdef QV_HAVE_QCUSTOMPLOT
    QVector<double> xs(PointCount), ys(PointCount);
    for (int i = 0; i < PointCount; ++i) {
        xs[i] = XOf(i);
        ys[i] = YOf(i);
    }
    for (bool adaptive : {true, false}) {
        QCustomPlot plot;
        plot.resize(Width, Height);
        QCPGraph* line = plot.addGraph();
        line->setData(xs, ys, true);
        line->setAdaptiveSampling(adaptive);
        line->setPen(QPen(Qt::black));
        plot.xAxis->setRange(0, 100);
        plot.yAxis->setRange(0, 100);
        QImage peerImage(Width, Height, QImage::Format_RGB32);
        const double peer = BestOf(3, [&] {
            QCPPainter painter(&peerImage);
            plot.toPainter(&painter, Width, Height);
        });
        std::printf("QCustomPlot toPainter (adaptive sampling %s): %.1f ms; PaintTo / QCustomPlot = %.2f\n",
            adaptive ? "on" : "off", peer * 1e3, ours / peer);
    }
#else
    std::printf("QCustomPlot not built in: no peer ratio\n");
#endif
}

}

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AddPointsToAShownGraph();
    FullPaint();
    return 0;
}
