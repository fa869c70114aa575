#include "app/zorGraph.h"

#include "platform/Locale.h"
#include "platform/QtCanvas.h"
#include "platform/Exception.h"
#include "platform/RecordingCanvas.h"
#include "platform/Rtl.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

namespace {

bool Contains(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string At(int x, int y)
{
    return std::to_string(x) + "," + std::to_string(y);
}

QRgb Pixel(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

}

TEST(ZorGraph, DefaultsOfANewGraph)
{
    TzorGraph graph;
    EXPECT_EQ(graph.width(), 400);
    EXPECT_EQ(graph.height(), 300);
    EXPECT_EQ(graph.xMin(), 0);
    EXPECT_EQ(graph.xMax(), 100);
    EXPECT_EQ(graph.yMin(), 0);
    EXPECT_EQ(graph.yMax(), 100);
    EXPECT_TRUE(graph.xGrid() && graph.yGrid() && graph.xExponent() && graph.yExponent());
    EXPECT_FALSE(graph.xNull() || graph.yNull() || graph.isLegend() || graph.randomValue() || graph.isAntialiased()
        || graph.isCrosshair() || graph.Filled());
    EXPECT_EQ(graph.colorGrid(), qv::RGB(192, 192, 192));
    EXPECT_EQ(graph.colorNull(), qv::RGB(255, 0, 0));
    EXPECT_EQ(graph.nazevGrafu(), "Graph");
    EXPECT_EQ(graph.popisX(), "t");
    EXPECT_EQ(graph.popisY(), "y");
    EXPECT_EQ(graph.fontPopisY().Name, "Arial");
    EXPECT_EQ(graph.fontPopisY().GetSize(), 9);

    TSerie& serie = graph.AddSerie("a");
    EXPECT_EQ(serie.SerieName, "a");
    EXPECT_EQ(serie.SerieColor, qv::clBlack);
    EXPECT_EQ(serie.PointStyle, 0);
    EXPECT_EQ(serie.LineStyle, 0);
    EXPECT_TRUE(serie.VarX.empty() && serie.VarY.empty() && serie.Points.empty());
    EXPECT_FALSE(serie.Locked || serie.Failed);
}

TEST(ZorGraph, GuardedLimitSetters)
{
    TzorGraph graph;
    graph.SetxMin(150); // not below xMax 100
    EXPECT_EQ(graph.xMin(), 0);
    graph.SetxMax(300);
    graph.SetxMin(150);
    EXPECT_EQ(graph.xMin(), 150);
    EXPECT_EQ(graph.xMax(), 300);
    graph.SetxMax(150); // not above xMin
    EXPECT_EQ(graph.xMax(), 300);
    graph.SetyMax(-1);
    EXPECT_EQ(graph.yMax(), 100);
    graph.SetyMin(std::nan(""));
    EXPECT_EQ(graph.yMin(), 0);

    // Whole ranges are taken in either direction.
    graph.SetXRange(-50, -20);
    EXPECT_EQ(graph.xMin(), -50);
    EXPECT_EQ(graph.xMax(), -20);
    graph.SetYRange(500, 900);
    EXPECT_EQ(graph.yMin(), 500);
    EXPECT_EQ(graph.yMax(), 900);
}

TEST(ZorGraph, FitAxisTakesARangeBeyondTheOldOne)
{
    TzorGraph graph;
    graph.AddSerie("a");
    graph.AddPoint(0, 150, 5);
    graph.AddPoint(0, 300, 5);
    graph.FitAxis();
    // Setting the minimum first would refuse 150 against the old maximum 100.
    EXPECT_EQ(graph.xMin(), 150);
    EXPECT_EQ(graph.xMax(), 300);
    // All y equal: the maximum 5 is not above the new minimum 5 and is refused.
    EXPECT_EQ(graph.yMin(), 5);
    EXPECT_EQ(graph.yMax(), 100);

    TzorGraph empty;
    empty.AddSerie("none");
    empty.FitAxis();
    EXPECT_EQ(empty.xMin(), 0);
    EXPECT_EQ(empty.xMax(), 100);
}

TEST(ZorGraph, LockedSeriesTakesNoPointsAndKeepsThem)
{
    TzorGraph graph;
    TSerie& serie = graph.AddSerie("a");
    graph.AddPoint(0, 1, 2);
    serie.Locked = true;
    graph.AddPoint(0, 3, 4);
    graph.ClearSerie(0);
    ASSERT_EQ(serie.Points.size(), 1u);
    EXPECT_EQ(serie.Points[0], (TPointXY{1, 2}));
    serie.Locked = false;
    graph.ClearSerie(0);
    EXPECT_TRUE(serie.Points.empty());
}

TEST(ZorGraph, SeriesAreFoundAndDeletedByIndex)
{
    TzorGraph graph;
    graph.AddSerie("a");
    graph.AddSerie("b");
    graph.AddSerie("b");
    EXPECT_EQ(graph.FindSerie("b"), 1);
    EXPECT_EQ(graph.FindSerie("c"), -1);
    graph.DeleteSerie(0);
    EXPECT_EQ(graph.SerieCount(), 2);
    EXPECT_EQ(graph.Serie(0).SerieName, "b");
}

TEST(ZorGraph, RandomPreviewPointsStayInsideTheLimits)
{
    TzorGraph graph;
    graph.SetrandomValue(true);
    TSerie& serie = graph.AddSerie("r");
    ASSERT_EQ(serie.Points.size(), 101u);
    for (size_t i = 0; i < serie.Points.size(); ++i) {
        EXPECT_DOUBLE_EQ(serie.Points[i].x, double(i));
        EXPECT_GE(serie.Points[i].y, 0);
        EXPECT_LT(serie.Points[i].y, 100);
    }
}

TEST(ZorGraph, AxisFactorAndLabelDecimals)
{
    struct FactorRow {
        double range;
        bool scaled;
        double factor;
        int exponent;
    } factors[] = {
        {100, true, 100, 2}, {0.5, true, 0.1, -1}, {10, true, 10, 1}, {9.9995, true, 10, 1},
        {10, false, 1, 0}, {1e-10, true, 1e-10, -10}, {-5, true, 0, -400},
    };
    for (const FactorRow& row : factors) {
        SCOPED_TRACE(row.range);
        double factor;
        int exponent;
        TzorGraph::AxisFactor(row.range, row.scaled, factor, exponent);
        if (row.exponent >= -320) {
            EXPECT_EQ(exponent, row.exponent);
            EXPECT_NEAR(factor / row.factor, 1, 1e-9);
        } else {
            EXPECT_LT(exponent, -320); // a range that is not positive still ends
        }
    }

    struct DecimalRow {
        double step;
        int decimals;
    } decimals[] = {{2, 1}, {0.2, 2}, {0.25, 1}, {20, 1}, {1e-12, 10}, {0, 10}};
    for (const DecimalRow& row : decimals) {
        SCOPED_TRACE(row.step);
        EXPECT_EQ(TzorGraph::LabelDecimals(row.step), row.decimals);
    }
}

TEST(ZorGraph, CrosshairReadout)
{
    EXPECT_EQ(TzorGraph::CrosshairText(12.5, -3.25), "[x=12.50, y=-3.25]");
    EXPECT_EQ(TzorGraph::CrosshairText(0, 1234.567), "[x=0.00, y=1234.57]");
}

// The 400 x 300 layout of a new graph (ranges 0 to 100, no legend), worked out by hand from
// the layout rules; the recording canvas measures every character 6 pixels wide, 12 high.
//   Margins: top 40, bottom 50, right 40. Plot height 300 - 40 - 50 = 210.
//   y divisions: 210 / 5 = 42 < 50, so 4 divisions of 210 / 4 = 52 (truncated) pixels.
//   y factor: 1e300 divided by 10 until 100 / factor >= 0.9999 (100 / 1000 is below), so the
//   factor is 100, exponent 2. The 298 divisions leave it a few units of the last place above
//   100 (100.00000000000007 in doubles), so the top label is 0.9999999999999993 and the label
//   step 0.2499999999999998, twice that 0.4999999999999997: both print "    0" at 0 decimals,
//   "  0.2" and "  0.5" at 1, so d = 2 and the labels read " 0.00", " 0.25" .. " 1.00".
//   Left margin: the wider label, 5 characters = 30 pixels, + 2 x 9 points + 18 = 66. The
//   labels stand at x = 66 - 30 - 10 = 26, half their height (12 / 2) above their tick.
//   Plot width 400 - 40 - 66 = 294; x divisions: 294 / 5 = 58 < 70, 294 / 4 = 73, so 4.
//   y ticks: ScaleY = -210 / 100 = -2.1, OffsetY = 40 + 210 = 250; values 0, 25, 50, 75, 100
//   at 250 (exactly), 197.5, 145, 92.5 and 40, truncated: 250, 197, 145, 92, 40.
//   x ticks: ScaleX = 294 / 100 = 2.94, OffsetX = 66; values 0, 25, 50, 75, 100 at 66, 139.5,
//   213, 286.5 and 360, truncated: 66, 139, 213, 286, 360.
//   Title "Graph", 30 pixels: x = 66 + truncate((400 - 66 - 40) / 2 - 30 / 2) = 66 + 132 = 198.
TEST(ZorGraph, LayoutOf400By300)
{
    TzorGraph graph;
    qv::RecordingCanvas canvas(400, 300);
    graph.PaintTo(canvas, 400, 300);

    EXPECT_EQ(graph.MarginTop(), 40);
    EXPECT_EQ(graph.MarginBottom(), 50);
    EXPECT_EQ(graph.MarginRight(), 40);
    EXPECT_EQ(graph.MarginLeft(), 66);
    EXPECT_EQ(graph.PixelX(graph.xMin()), 66);
    EXPECT_EQ(graph.PixelX(graph.xMax()), 360);
    EXPECT_EQ(graph.PixelY(graph.yMax()), 40);
    EXPECT_EQ(graph.PixelY(graph.yMin()), 250);

    const auto lines = canvas.Log();
    EXPECT_TRUE(Contains(lines, "Rectangle 0,0,400,300")) << canvas.Text();
    // Major ticks: 7 pixels left of the y axis at x 59, 7 pixels below the x axis at y 257.
    std::vector<int> yTicks, xTicks;
    for (const std::string& line : lines) {
        int x = 0, y = 0;
        if (std::sscanf(line.c_str(), "LineTo %d,%d", &x, &y) != 2)
            continue;
        if (x == 59)
            yTicks.push_back(y);
        if (y == 257)
            xTicks.push_back(x);
    }
    EXPECT_EQ(yTicks, (std::vector<int>{250, 197, 145, 92, 40}));
    EXPECT_EQ(xTicks, (std::vector<int>{66, 139, 213, 286, 360}));
    const auto texts = canvas.Lines("TextOut");
    for (const char* label : {"26,244 \" 0.00\"", "26,191 \" 0.25\"", "26,139 \" 0.50\"", "26,86 \" 0.75\"", "26,34 \" 1.00\""})
        EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const std::string& t) { return t.find(label) != std::string::npos; }))
            << label << "\n" << canvas.Text();

    // Title centred over the plot at y 15; captions with the factor suffixes.
    EXPECT_TRUE(Contains(lines, "TextOut " + At(198, 15) + " \"Graph\"")) << canvas.Text();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.find("\"t [*100]\"") != std::string::npos; }));
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.find("\"y [*100]\"") != std::string::npos; }));
    // The y caption is turned by 90 degrees and the font turned back afterwards.
    EXPECT_NE(canvas.Text().find("esc=900"), std::string::npos);
}

TEST(ZorGraph, LegendWidensTheRightMarginAndListsTheSeries)
{
    TzorGraph graph;
    graph.SetisLegend(true);
    TSerie& first = graph.AddSerie("ab");
    first.SerieColor = qv::clRed;
    first.PointStyle = 2;
    TSerie& second = graph.AddSerie("abcd");
    second.LineStyle = 5;
    qv::RecordingCanvas canvas(400, 300);
    graph.PaintTo(canvas, 400, 300);
    // The widest name measured in the canvas's font at the start: 4 characters of 6 pixels.
    EXPECT_EQ(graph.MarginRight(), 4 * 6 + 50);
    const int xl = 400 - graph.MarginRight();
    const auto lines = canvas.Log();
    const auto row0 = std::find(lines.begin(), lines.end(), "MoveTo " + At(xl + 8, 42));
    ASSERT_NE(row0, lines.end()) << canvas.Text();
    std::vector<std::string> drawn;
    for (auto it = row0; it != lines.end(); ++it)
        if (it->rfind("Pen", 0) != 0 && it->rfind("Brush", 0) != 0 && it->rfind("Font", 0) != 0)
            drawn.push_back(*it);
    EXPECT_EQ(drawn, (std::vector<std::string>{"MoveTo " + At(xl + 8, 42), "LineTo " + At(xl + 36, 42),
                         "Rectangle " + At(xl + 19, 39) + "," + At(xl + 25, 45), "TextOut " + At(xl + 40, 35) + " \"ab\"",
                         "MoveTo " + At(xl + 8, 62), "LineTo " + At(xl + 36, 62), "TextOut " + At(xl + 40, 55) + " \"abcd\""}));
    EXPECT_EQ(canvas.Font().Color, qv::clBlack);
    EXPECT_EQ(canvas.Pen().Style, qv::psSolid);
}

TEST(ZorGraph, LabelsWithoutFactorGetOneDecimal)
{
    TzorGraph graph;
    graph.SetxExponent(false);
    graph.SetxMax(10);
    qv::RecordingCanvas canvas(500, 300);
    graph.PaintTo(canvas, 500, 300);
    ASSERT_GE((500 - 40 - graph.MarginLeft()) / 5, 70);
    std::vector<std::string> labels;
    for (const std::string& line : canvas.Lines("TextOut"))
        if (line.find("," + std::to_string(300 - 50 + 8) + " ") != std::string::npos)
            labels.push_back(line.substr(line.find('"')));
    EXPECT_EQ(labels, (std::vector<std::string>{"\"0.0\"", "\"2.0\"", "\"4.0\"", "\"6.0\"", "\"8.0\"", "\"10.0\""}));
    // No factor: the caption stays "t".
    const auto texts = canvas.Lines("TextOut");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.size() > 4 && t.substr(t.size() - 4) == " \"t\""; }));
}

TEST(ZorGraph, FactorSuffixUsesTheLocaleNumberFormat)
{
    qv::ScopedFormatSettings czech(qv::CzechFormatSettings());
    TzorGraph graph;
    graph.SetxMax(0.5);
    qv::RecordingCanvas canvas(400, 300);
    graph.PaintTo(canvas, 400, 300);
    const auto texts = canvas.Lines("TextOut");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const std::string& t) { return t.find("\"t [*0,1]\"") != std::string::npos; }))
        << canvas.Text();
}

TEST(ZorGraph, PointAboveTheTopIsNotConnectedOnItsWayOut)
{
    TzorGraph graph;
    TSerie& serie = graph.AddSerie("a");
    serie.LineStyle = 1; // drawn point by point
    serie.Points = {{10, 50}, {20, 150}, {30, 50}};
    qv::RecordingCanvas canvas(400, 300);
    graph.PaintTo(canvas, 400, 300);
    const auto lines = canvas.Log();
    const std::string p1 = At(graph.PixelX(10), graph.PixelY(50));
    const std::string p2 = At(graph.PixelX(20), graph.PixelY(150));
    const std::string p3 = At(graph.PixelX(30), graph.PixelY(50));
    auto first = std::find(lines.begin(), lines.end(), "MoveTo " + p1);
    ASSERT_NE(first, lines.end()) << canvas.Text();
    std::vector<std::string> rest(first, lines.end());
    rest.erase(std::remove_if(rest.begin(), rest.end(), [](const std::string& l) { return l.rfind("Pen", 0) == 0; }), rest.end());
    ASSERT_GE(rest.size(), 3u);
    EXPECT_EQ(rest[1], "MoveTo " + p2);
    EXPECT_EQ(rest[2], "LineTo " + p3);
}

TEST(ZorGraph, AddedPointDrawsOneSegmentFromThePreviousPoint)
{
    TzorGraph graph;
    graph.SetisLegend(true);
    TSerie& serie = graph.AddSerie("a");
    serie.PointStyle = 2;
    graph.AddPoint(0, 10, 10); // no canvas yet: only the data changes
    qv::RecordingCanvas canvas(400, 300);
    graph.PaintTo(canvas, 400, 300);
    canvas.Clear();
    graph.AddPoint(0, 20, 30);
    const std::vector<std::string> second = canvas.Log();
    const int px = graph.PixelX(20), py = graph.PixelY(30);
    // The legend was drawn last, but the new segment starts at the previous point.
    std::vector<std::string> drawn;
    for (const std::string& line : second)
        if (line.rfind("Pen", 0) != 0 && line.rfind("Brush", 0) != 0)
            drawn.push_back(line);
    EXPECT_EQ(drawn, (std::vector<std::string>{"MoveTo " + At(graph.PixelX(10), graph.PixelY(10)), "LineTo " + At(px, py),
                         "Rectangle " + At(px - 3, py - 3) + "," + At(px + 3, py + 3)}));

    // The work per point does not grow with the number of points held.
    for (int i = 0; i < 2000; ++i)
        graph.AddPoint(0, 20 + i * 0.01, 30);
    canvas.Clear();
    graph.AddPoint(0, 50, 30);
    int drawnNow = 0;
    for (const std::string& line : canvas.Log())
        if (line.rfind("Pen", 0) != 0 && line.rfind("Brush", 0) != 0)
            ++drawnNow;
    EXPECT_EQ(drawnNow, 3);
}

TEST(ZorGraph, MarkersAndNoLineStyle)
{
    struct Row {
        int pointStyle;
        std::vector<std::string> expected;
    } rows[] = {
        {1, {"MoveTo 100,100", "LineTo 101,101", "MoveTo 100,100"}},
        {2, {"Rectangle 97,97,103,103"}},
        {3, {"Ellipse 96,96,104,104"}},
        {4, {"MoveTo 96,100", "LineTo 104,100", "MoveTo 100,96", "LineTo 100,104", "MoveTo 100,100"}},
        {0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.pointStyle);
        TzorGraph graph;
        graph.SetXRange(0, 1000);
        TSerie& serie = graph.AddSerie("a");
        serie.LineStyle = 5;
        serie.PointStyle = row.pointStyle;
        qv::RecordingCanvas canvas(400, 300);
        graph.PaintTo(canvas, 400, 300);
        canvas.Clear();
        // A point whose pixel is (100, 100).
        const double x = (100 - graph.OffsetX() + 0.5) / graph.ScaleX();
        const double y = (100 - graph.OffsetY() + 0.5) / graph.ScaleY();
        ASSERT_EQ(graph.PixelX(x), 100);
        ASSERT_EQ(graph.PixelY(y), 100);
        graph.AddPoint(0, x, y);
        std::vector<std::string> drawn;
        for (const std::string& line : canvas.Log())
            if (line.rfind("Pen", 0) != 0 && line.rfind("Brush", 0) != 0)
                drawn.push_back(line);
        EXPECT_EQ(drawn, row.expected);
    }
}

// Solid lines without markers are drawn as polylines; the pixels are those of drawing every
// segment on its own, with the segments that end outside the band left out. The long series
// fills the polyline buffer several times over.
TEST(ZorGraph, SolidPolylinesMatchSegmentBySegmentDrawing)
{
    std::vector<TPointXY> shortSeries;
    for (int i = 0; i <= 400; ++i)
        shortSeries.push_back({i * 0.25, 50 + 70 * std::sin(i * 0.05) + (i % 7 == 0 ? 200 : 0)});
    shortSeries.push_back({100, 50}); // stays on the pixel of the point before it
    shortSeries.push_back({100, 50});
    std::vector<TPointXY> longSeries;
    for (int i = 0; i < 20000; ++i)
        longSeries.push_back({i * 0.005, 50 + 35 * std::sin(i * 0.01) + 8 * std::sin(i * 0.7) + (i % 5000 == 77 ? 300 : 0)});

    for (const std::vector<TPointXY>* series : {&shortSeries, &longSeries}) {
        const std::vector<TPointXY>& points = *series;
        SCOPED_TRACE(points.size());
        TzorGraph graph;
        graph.AddSerie("a").Points = points;
        QImage batched(400, 300, QImage::Format_RGB32);
        batched.fill(Qt::white);
        {
            qv::QtCanvas canvas(batched);
            graph.PaintTo(canvas, 400, 300);
        }

        TzorGraph empty;
        QImage reference(400, 300, QImage::Format_RGB32);
        reference.fill(Qt::white);
        {
            qv::QtCanvas canvas(reference);
            empty.PaintTo(canvas, 400, 300);
            canvas.Pen().Color = qv::clBlack;
            canvas.Pen().Style = qv::psSolid;
            canvas.MoveTo(empty.PixelX(points[0].x), empty.PixelY(points[0].y));
            for (size_t i = 1; i < points.size(); ++i) {
                const int px = empty.PixelX(points[i].x), py = empty.PixelY(points[i].y);
                if (py < 40 || py > 250)
                    canvas.MoveTo(px, py);
                else
                    canvas.LineTo(px, py);
            }
        }
        int differing = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = 0; x < 400; ++x)
                differing += batched.pixel(x, y) != reference.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

// A dense series is drawn with a few segments per pixel column, yet the picture is that of
// every segment drawn on its own as points are added one by one: for the plain and the
// anti-aliased line, ten series at once on plots of several sizes and axis ranges, over random
// series that run forwards in x or jump about, leave the band, repeat points and rows, reach
// beyond the image, and overlap. Series with a pattern or markers are drawn point by point and
// must match as well.
TEST(ZorGraph, DenseSeriesDrawTheSamePixelsAsEverySegmentOnItsOwn)
{
    struct Row {
        const char* name;
        int count;
        int lineStyle;
        int pointStyle;
        std::function<TPointXY(std::mt19937&, int i, int count)> point;
    };
    auto uniform = [](std::mt19937& random, double from, double to) { return std::uniform_real_distribution<double>(from, to)(random); };
    auto whole = [](std::mt19937& random, int from, int to) { return double(std::uniform_int_distribution<int>(from, to)(random)); };
    double previous = 40;
    int column = 0;
    int serieNumber = 0;
    const std::vector<Row> rows = {
        {"forwards, noisy", 20000, 0, 0, [&](std::mt19937& r, int i, int n) { return TPointXY{100.0 * i / n, 50 + 30 * std::sin(i * 0.002) + uniform(r, -8, 8)}; }},
        {"forwards, leaving the band", 20000, 0, 0, [&](std::mt19937& r, int i, int n) { return TPointXY{100.0 * i / n, uniform(r, -25, 125)}; }},
        {"jumping about", 2000, 0, 0, [&](std::mt19937& r, int, int) { return TPointXY{uniform(r, -10, 110), uniform(r, -10, 110)}; }},
        {"few rows, repeated", 20000, 0, 0, [&](std::mt19937& r, int i, int n) { return TPointXY{100.0 * (i / 3) / n * 3, 40 + whole(r, 0, 3)}; }},
        // Short polylines, each in a pixel column of its own, started and ended by points
        // outside the band: whether the last pixel of each is drawn depends on the rows
        // reached before it. The series start with a point repeated and left at once.
        {"short runs in columns of their own", 1200, 0, 0, [&](std::mt19937& r, int i, int) {
             // Each series is shifted by a third of a column from the one before.
             if (i <= 2) {
                 column = 0;
                 return TPointXY{serieNumber * 0.34, i < 2 ? 20.0 : 150.0};
             }
             const double x = column * 1.02 + serieNumber * 0.34;
             if (whole(r, 0, 11) == 0) {
                 ++column;
                 return TPointXY{x + 1.02, 150};
             }
             previous = whole(r, 0, 1) == 0 ? previous : 40 + whole(r, 0, 5);
             return TPointXY{x, previous};
         }},
        {"back and forth over a few columns", 20000, 0, 0, [&](std::mt19937& r, int i, int) { return TPointXY{50 + whole(r, -2, 2) * 0.3 + i * 1e-4, 50 + whole(r, -6, 6)}; }},
        {"band edges and far away", 20000, 0, 0, [&](std::mt19937& r, int i, int n) {
             // A line from far away walks every pixel of its way, so those stay few.
             const TPointXY far[] = {{100.0 * i / n, 1e9}, {100.0 * i / n, -1e9}, {100.0 * i / n, std::nan("")}, {1e7, 50}};
             const double near[] = {0, 100, 0.0001, 99.9999, 50, 100.5, -0.5};
             if (i % 211 == 0)
                 return far[std::uniform_int_distribution<int>(0, 3)(r)];
             return TPointXY{100.0 * i / n, near[std::uniform_int_distribution<int>(0, 6)(r)]};
         }},
        {"dashed", 2000, 1, 0, [&](std::mt19937& r, int i, int n) { return TPointXY{100.0 * i / n, 50 + uniform(r, -8, 8)}; }},
        {"crosses", 2000, 0, 4, [&](std::mt19937& r, int i, int n) { return TPointXY{100.0 * i / n, 50 + uniform(r, -8, 8)}; }},
    };
    // Plot sizes and axis ranges: many points to a pixel column, few, and a view that cuts the
    // series off on every side.
    struct View {
        int width;
        int height;
        double xMin, xMax, yMin, yMax;
    };
    const View views[] = {{400, 300, 0, 100, 0, 100}, {1000, 240, -800, 250, 0, 100}, {257, 431, 20, 60, 30, 70}};
    constexpr int SeriesCount = 10;
    for (const Row& row : rows) {
        for (const View& view : views) {
            for (const bool antialiased : {false, true}) {
                SCOPED_TRACE(std::string(row.name) + ", " + std::to_string(view.width) + "x" + std::to_string(view.height)
                    + (antialiased ? ", anti-aliased" : ""));
                std::mt19937 random(20240611);
                std::vector<std::vector<TPointXY>> series(SeriesCount);
                const int count = std::max(row.count / 4, 300);
                for (serieNumber = 0; serieNumber < SeriesCount; ++serieNumber)
                    for (int i = 0; i < count; ++i)
                        series[size_t(serieNumber)].push_back(row.point(random, i, count));
                // Either all points at once, or each added to the painted graph.
                auto paint = [&](bool addedOneByOne) {
                    TzorGraph graph;
                    graph.SetisAntialiased(antialiased);
                    graph.SetxMax(view.xMax);
                    graph.SetxMin(view.xMin);
                    graph.SetyMax(view.yMax);
                    graph.SetyMin(view.yMin);
                    for (size_t s = 0; s < series.size(); ++s) {
                        TSerie& serie = graph.AddSerie("s");
                        serie.SerieColor = qv::RGB(int(25 * s), int(200 - 20 * s), int(40 + 21 * s));
                        serie.LineStyle = std::uint8_t(row.lineStyle);
                        serie.PointStyle = row.pointStyle;
                        if (!addedOneByOne)
                            serie.Points = series[s];
                    }
                    QImage image(view.width, view.height, QImage::Format_RGB32);
                    image.fill(Qt::white);
                    qv::QtCanvas canvas(image);
                    graph.PaintTo(canvas, view.width, view.height);
                    for (size_t s = 0; addedOneByOne && s < series.size(); ++s)
                        for (const TPointXY& point : series[s])
                            graph.AddPoint(int(s), point.x, point.y);
                    canvas.EndPaint();
                    return image;
                };
                const QImage whole = paint(false);
                const QImage pieces = paint(true);
                int differing = 0;
                for (int y = 0; y < view.height; ++y)
                    for (int x = 0; x < view.width; ++x)
                        differing += whole.pixel(x, y) != pieces.pixel(x, y);
                EXPECT_EQ(differing, 0);
            }
        }
    }
}

// Anti-aliased lines go straight into the pixels of an image; on a canvas that clips they are
// set pixel by pixel through it. Both pictures are the same, also where lines leave the image.
TEST(ZorGraph, AntialiasedLinesOnTheImageMatchThoseSetThroughTheCanvas)
{
    TzorGraph graph;
    graph.SetisAntialiased(true);
    TSerie& serie = graph.AddSerie("a");
    serie.SerieColor = qv::RGB(200, 40, 90);
    for (int i = 0; i <= 60; ++i)
        serie.Points.push_back({-150 + i * 6.0, 50 + 60 * std::sin(i * 0.4)});
    serie.Points.push_back({40, -2000}); // a line to far below the picture
    serie.Points.push_back({60, 50});
    auto paint = [&](bool clipped) {
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::white);
        qv::QtCanvas canvas(image);
        qv::TRegion everything(qv::TRect{0, 0, 400, 300});
        if (clipped)
            canvas.SelectClipRgn(&everything);
        graph.PaintTo(canvas, 400, 300);
        // A point added later is drawn the same way.
        graph.AddPoint(0, 95, 95);
        graph.Serie(0).Points.pop_back();
        canvas.EndPaint();
        return image;
    };
    const QImage direct = paint(false);
    const QImage throughCanvas = paint(true);
    int differing = 0, grey = 0;
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 400; ++x) {
            differing += direct.pixel(x, y) != throughCanvas.pixel(x, y);
            grey += qRed(direct.pixel(x, y)) > 200 && qRed(direct.pixel(x, y)) < 255;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(grey, 100); // ramp pixels, not only the line colour
}

// Pixel probes on the control's own image.
TEST(ZorGraph, PaintsItsOwnImage)
{
    TzorGraph graph;
    graph.SetyNull(true);
    graph.SetYRange(-50, 50);
    TSerie& serie = graph.AddSerie("a");
    serie.SerieColor = qv::clBlue;
    serie.Points = {{0, 0}, {100, 0}};
    graph.Repaint();
    const QImage& image = graph.BackingImage();
    ASSERT_EQ(image.size(), QSize(400, 300));
    EXPECT_EQ(Pixel(image, 0, 0), 0x000000u);       // frame
    EXPECT_EQ(Pixel(image, 399, 150), 0x000000u);   // frame, right edge
    EXPECT_EQ(Pixel(image, 380, 20), 0xFFFFFFu);    // background
    const int ml = graph.MarginLeft();
    EXPECT_EQ(Pixel(image, ml, 150), 0x000000u);    // y axis
    EXPECT_EQ(Pixel(image, 200, 250), 0x000000u);   // x axis
    // The series runs along y = 0, over the zero line.
    const int y0 = graph.PixelY(0);
    EXPECT_EQ(Pixel(image, 200, y0), 0x0000FFu);

    // A new point is drawn into the image without a repaint.
    graph.AddPoint(0, 100, 40);
    const int px = graph.PixelX(100), py = graph.PixelY(40);
    EXPECT_EQ(Pixel(graph.BackingImage(), px, (py + y0) / 2), 0x0000FFu);
}

TEST(ZorGraph, TheWidgetShowsItsImageAndFollowsTheMouse)
{
    TzorGraph graph;
    graph.SetisCrosshair(true);
    std::vector<std::pair<int, int>> moves;
    graph.OnMouseMove = [&](TzorGraph*, int x, int y) { moves.push_back({x, y}); };
    graph.show();
    const QImage shown = graph.grab().toImage();
    EXPECT_EQ(Pixel(shown, 0, 0), 0x000000u);
    EXPECT_EQ(Pixel(shown, graph.MarginLeft(), 150), 0x000000u);
    // After a picture painted on another canvas, the next paint of the control makes its own
    // image the drawing target again, so later points do not go to that canvas.
    {
        qv::RecordingCanvas picture(200, 100);
        graph.PaintTo(picture, 200, 100);
        graph.grab();
        EXPECT_EQ(graph.PaintWidth(), 400);
        EXPECT_NE(graph.PaintCanvas(), &picture);
    }
    QMouseEvent move(QEvent::MouseMove, QPointF(200, 120), QPointF(200, 120), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&graph, &move);
    EXPECT_EQ(moves, (std::vector<std::pair<int, int>>{{200, 120}}));
    EXPECT_EQ(Pixel(graph.BackingImage(), 300, 120), 0x008000u);
}

// A picture that fails part-way (here its canvas refuses lines) leaves the graph drawing on its
// own image, not on the canvas that goes with the failed picture.
TEST(ZorGraph, APictureThatFailsPartWayLeavesTheGraphOnItsOwnImage)
{
    struct FailingCanvas : qv::RecordingCanvas {
        using RecordingCanvas::RecordingCanvas;
        void LineTo(int, int) override { throw qv::Exception("the picture cannot be drawn"); }
    };
    TzorGraph graph;
    graph.resize(400, 300);
    graph.AddSerie("s");
    {
        FailingCanvas picture(200, 100);
        EXPECT_THROW(graph.PaintPicture(picture, 200, 100), qv::Exception);
        EXPECT_NE(graph.PaintCanvas(), &picture);
    }
    graph.AddPoint(0, 10, 10);
    graph.AddPoint(0, 20, 30);
    EXPECT_EQ(graph.PaintWidth(), 400);
    EXPECT_EQ(graph.Serie(0).Points.size(), 2u);
}

// A shown graph asks to show each new piece: the pieces added between two paints are all
// painted with the next one, and a piece added after that paint is asked for again.
TEST(ZorGraph, NewPiecesReachTheScreenWithTheNextPaint)
{
    struct PaintSpy : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                painted += static_cast<QPaintEvent*>(event)->region();
            return false;
        }
    } spy;
    TzorGraph graph;
    graph.installEventFilter(&spy);
    graph.AddSerie("a");
    graph.show();
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_FALSE(spy.painted.isEmpty());

    spy.painted = QRegion();
    graph.AddPoint(0, 10, 10);
    graph.AddPoint(0, 12, 14);
    graph.AddPoint(0, 90, 80);
    QApplication::processEvents();
    for (QPoint p : {QPoint(graph.PixelX(10), graph.PixelY(10)), QPoint(graph.PixelX(51), graph.PixelY(47)),
             QPoint(graph.PixelX(90), graph.PixelY(80))})
        EXPECT_TRUE(spy.painted.contains(p)) << p.x() << "," << p.y();

    spy.painted = QRegion();
    graph.AddPoint(0, 50, 50); // within what was painted last time
    QApplication::processEvents();
    EXPECT_TRUE(spy.painted.contains(QPoint(graph.PixelX(70), graph.PixelY(65))));
}

TEST(ZorGraph, AntialiasedSolidLinesBlendIntoWhite)
{
    TzorGraph graph;
    graph.SetisAntialiased(true);
    graph.SetxGrid(false);
    graph.SetyGrid(false);
    TSerie& serie = graph.AddSerie("a");
    serie.Points = {{10, 10}, {90, 40}};
    graph.Repaint();
    const QImage& image = graph.BackingImage();
    const int x = graph.PixelX(50);
    int darkest = 255, partial = 0;
    for (int y = graph.PixelY(40); y <= graph.PixelY(10); ++y) {
        const int level = qRed(image.pixel(x, y));
        darkest = std::min(darkest, level);
        if (level > 0 && level < 255)
            ++partial;
    }
    EXPECT_LT(darkest, 255);
    EXPECT_GE(partial, 1); // grey pixels of the ramp, not only black ones
}

TEST(ZorGraph, CrosshairOnlyInsideThePlotArea)
{
    TzorGraph graph;
    graph.SetisCrosshair(true);
    graph.Repaint();
    const int left = graph.MarginLeft(), right = graph.width() - graph.MarginRight();
    const int top = graph.MarginTop(), bottom = graph.height() - graph.MarginBottom();
    const int midX = (left + right) / 2, midY = (top + bottom) / 2;
    // On each edge of the plot area the crosshair is drawn; one pixel beyond it, nothing is.
    struct Case {
        int X, Y;
        bool Drawn;
    };
    const Case cases[] = {
        {left, 77, true}, {left - 1, 77, false}, {right, 77, true}, {right + 1, 77, false},
        {123, top, true}, {123, top - 1, false}, {123, bottom, true}, {123, bottom + 1, false},
        {5, 5, false},
    };
    for (const Case& c : cases) {
        graph.ShowCrosshair(c.X, c.Y);
        const QImage& image = graph.BackingImage();
        SCOPED_TRACE(At(c.X, c.Y));
        EXPECT_EQ(Pixel(image, c.X, midY) == 0x008000u, c.Drawn) << "vertical line";
        EXPECT_EQ(Pixel(image, midX, c.Y) == 0x008000u, c.Drawn) << "horizontal line";
    }
    // The next move repaints the graph: the lines drawn before are gone.
    graph.ShowCrosshair(200, 100);
    EXPECT_EQ(Pixel(graph.BackingImage(), 300, 100), 0x008000u);
    graph.ShowCrosshair(5, 5);
    EXPECT_NE(Pixel(graph.BackingImage(), 300, 100), 0x008000u);
}
