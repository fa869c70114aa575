// The plot control: data, operations and painting.
#include "app/zorGraph.h"

#include "app/Antialiased.h"
#include "platform/Canvas.h"
#include "platform/QtCanvas.h"
#include "platform/Rtl.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>

// A point's two pixel coordinates are computed together where the processor's paired
// arithmetic gives the very results of the single one.
#if defined(__SSE2__) && defined(__x86_64__) && !defined(__FMA__)
#define QV_GRAPH_PAIRED_PIXELS 1
#include <emmintrin.h>
#else
#define QV_GRAPH_PAIRED_PIXELS 0
#endif

namespace {

// Pixel coordinates are clamped to this magnitude, so values far outside the axes (or not
// numbers at all) neither overflow the conversion nor make a line walk billions of pixels.
constexpr double PixelLimit = 1000000.0;

int ToPixel(double p)
{
    if (!(p > -PixelLimit))
        p = -PixelLimit;
    else if (p > PixelLimit)
        p = PixelLimit;
    return int(p); // truncation towards zero
}

qv::TFont DefaultGraphFont()
{
    qv::TFont font;
    font.Name = "Arial";
    font.SetSize(9);
    font.Style = 0;
    return font;
}

constexpr qv::TColor CrosshairColor = qv::RGB(0, 128, 0);

// The pixels of the canvas when drawing may write them straight into its image: `lines` and
// the offset from a logical point to its pixel. False for any other canvas.
bool DirectScanLines(qv::Canvas& canvas, Antialiased::ScanLines& lines, qv::TPoint& offset)
{
    auto* qtCanvas = dynamic_cast<qv::QtCanvas*>(&canvas);
    QImage* image = qtCanvas ? qtCanvas->DirectImage(offset) : nullptr;
    if (!image)
        return false;
    lines = Antialiased::ScanLines{reinterpret_cast<std::uint32_t*>(image->bits()),
        image->bytesPerLine() / std::ptrdiff_t(sizeof(std::uint32_t)), image->width(), image->height()};
    return true;
}

// The mapping from values to pixels and the rows of the plot band, for walking the points of a
// series.
struct SeriesMapping {
    double scaleX;
    double offsetX;
    double scaleY;
    double offsetY;
    int top;
    int bottom;

    qv::TPoint PixelOf(const TPointXY& point) const
    {
        static_assert(sizeof(TPointXY) == 2 * sizeof(double) && offsetof(TPointXY, y) == sizeof(double));
#if QV_GRAPH_PAIRED_PIXELS
        // Both coordinates at once, with the very operations of ToPixel: a product and a sum
        // (never fused, as no fused instruction is there to use), the limits (the maximum
        // gives its second operand for what is not a number), and truncation.
        __m128d v = _mm_loadu_pd(&point.x);
        v = _mm_add_pd(_mm_mul_pd(v, _mm_set_pd(scaleY, scaleX)), _mm_set_pd(offsetY, offsetX));
        v = _mm_min_pd(_mm_max_pd(v, _mm_set1_pd(-PixelLimit)), _mm_set1_pd(PixelLimit));
        const std::int64_t both = _mm_cvtsi128_si64(_mm_cvttpd_epi32(v));
        return qv::TPoint{int(std::int32_t(both)), int(std::int32_t(both >> 32))};
#else
        return qv::TPoint{ToPixel(scaleX * point.x + offsetX), ToPixel(scaleY * point.y + offsetY)};
#endif
    }
    bool InBand(int y) const { return y >= top && y <= bottom; }
};

// The mapping of the graph's last PaintTo.
SeriesMapping MappingOf(const TzorGraph& graph)
{
    return SeriesMapping{graph.ScaleX(), graph.OffsetX(), graph.ScaleY(), graph.OffsetY(), graph.MarginTop(),
        graph.PaintHeight() - graph.MarginBottom()};
}

// Values [low, high] that fall on the pixels for which `inside` holds, where those form one run
// and the mapping from value to pixel goes one way: the estimates of the two ends, each moved
// inwards by a step that doubles until it falls inside. By that direction every value between
// them falls inside too; the few values just inside the ends that are left out are still told
// by their pixels. `valid` is false when the estimates are too far off.
struct ValueRange {
    double low = 0;
    double high = -1;
    bool valid = false;
};

template <typename Inside>
ValueRange InwardRange(double first, double second, const Inside& inside)
{
    ValueRange range;
    if (!std::isfinite(first) || !std::isfinite(second) || first == second)
        return range;
    const double low = std::min(first, second), high = std::max(first, second);
    const double smallest = std::ldexp(high - low, -40);
    auto moved = [&](double from, double direction) {
        double step = smallest;
        for (int tries = 0; tries < 30 && !inside(from); ++tries, step *= 2)
            if (inside(from + direction * step))
                return from + direction * step;
        return from;
    };
    range.low = moved(low, 1);
    range.high = moved(high, -1);
    range.valid = range.low <= range.high && inside(range.low) && inside(range.high);
    return range;
}

// The x values that fall in pixel column `column`, for a mapping that grows with x.
ValueRange ColumnValues(const SeriesMapping& mapping, int column)
{
    if (!(mapping.scaleX > 0) || std::abs(column) > int(PixelLimit) - 2)
        return {};
    // Truncation gives a pixel the values from it up to the next one, and from the one before
    // it down to it below zero (where pixel 0 takes both sides).
    const double from = column > 0 ? column : column - 1;
    const double to = column >= 0 ? column + 1 : column;
    return InwardRange((from - mapping.offsetX) / mapping.scaleX, (to - mapping.offsetX) / mapping.scaleX,
        [&](double x) { return mapping.PixelOf(TPointXY{x, 0}).X == column; });
}

// The y values that fall in the rows of the band.
ValueRange BandValues(const SeriesMapping& mapping)
{
    if (mapping.scaleY == 0 || mapping.top <= 0 || mapping.bottom < mapping.top || mapping.bottom > int(PixelLimit) - 2)
        return {};
    return InwardRange((mapping.top - mapping.offsetY) / mapping.scaleY, (mapping.bottom + 1 - mapping.offsetY) / mapping.scaleY,
        [&](double y) { return mapping.InBand(mapping.PixelOf(TPointXY{0, y}).Y); });
}

// The pen's way through the points of a series as the line is drawn: sink.Start(p) where the
// pen moves to p without drawing (the first point, and every point outside the band, to which
// no segment is drawn and from which the next one starts), sink.To(p) where a segment is drawn
// from the pen to p.
template <typename Sink>
void WalkPoints(const std::vector<TPointXY>& points, const SeriesMapping& mapping, Sink& sink)
{
    bool first = true;
    for (const TPointXY& point : points) {
        const qv::TPoint p = mapping.PixelOf(point);
        if (first || !mapping.InBand(p.Y))
            sink.Start(p);
        else
            sink.To(p);
        first = false;
    }
}

// The points that follow one another in one pixel column and are joined by segments: the first
// of them with how it was reached, and what the segments between them cover. Such segments are
// vertical, so together they cover every pixel of the column from the lowest to the highest
// point they reach. A one-pixel line leaves out its last pixel, so the latest point's pixel is
// left out too when no earlier segment of the column covered it: exactly when the segment that
// reached it was the first to go beyond the rows covered before. Wu's line takes both ends, so
// it covers the whole span whenever the run holds a segment at all.
class ColumnRun {
public:
    explicit ColumnRun(qv::TPoint p)
        : m_x(p.X)
        , m_first(p.Y)
        , m_last(p.Y)
        , m_low(p.Y)
        , m_high(p.Y)
    {
    }
    // Takes the points from `point` on while they fall in the run's column inside the band;
    // gives the first point that does not. `band` holds the y values of the band's rows.
    const TPointXY* Extend(const TPointXY* point, const TPointXY* end, const SeriesMapping& mapping, const ValueRange& band)
    {
        const TPointXY* const from = point;
        const int top = mapping.top;
        const unsigned rows = unsigned(mapping.bottom - mapping.top);
        auto outside = [&](qv::TPoint p) { return (p.X != m_x) | (unsigned(p.Y - top) > rows); };
        // The first points one by one: most columns of a sparse series end among them.
        const TPointXY* const exactEnd = end - point > 16 ? point + 16 : end;
        for (; point != exactEnd; ++point) {
            const qv::TPoint p = mapping.PixelOf(*point);
            if (outside(p))
                return Done(point, from);
            Take(p.Y);
        }
        const ValueRange column = point == end || !band.valid ? ValueRange() : ColumnValues(mapping, m_x);
        if (!column.valid) {
            for (; point != end; ++point) {
                const qv::TPoint p = mapping.PixelOf(*point);
                if (outside(p))
                    break;
                Take(p.Y);
            }
            return Done(point, from);
        }
        // A dense column: its points are told by their values, and only the lowest and the
        // highest y and the latest points are turned into pixels. A point whose values lie
        // outside the ranges is tried by its pixel.
        while (point != end) {
            const TPointXY* stop = point;
            double low = HUGE_VAL, high = -HUGE_VAL;
            for (; stop != end; ++stop) {
                const double x = stop->x, y = stop->y;
                if (!((x >= column.low) & (x <= column.high) & (y >= band.low) & (y <= band.high)))
                    break;
                low = std::min(low, y);
                high = std::max(high, y);
            }
            if (stop != point)
                TakeValues(point, stop, low, high, mapping);
            point = stop;
            if (point == end)
                break;
            const qv::TPoint p = mapping.PixelOf(*point);
            if (outside(p))
                break;
            Take(p.Y);
            ++point;
        }
        return Done(point, from);
    }
    // Gives the sink the few points after the first whose segments draw what the run's segments
    // drew, in either kind of line: the ends of the span, the latest point last.
    template <typename Sink>
    void Finish(Sink& sink) const
    {
        if (!m_several)
            return;
        auto to = [&](int y) { sink.To(qv::TPoint{m_x, y}); };
        if (m_low == m_high) {
            to(m_last); // a segment of no length, which Wu's line still draws
        } else if (m_last == m_high && !m_lastCovered) {
            if (m_first != m_low)
                to(m_low);
            to(m_high);
        } else if (m_last == m_low && !m_lastCovered) {
            if (m_first != m_high)
                to(m_high);
            to(m_low);
        } else if (m_last == m_high) {
            if (m_first != m_high)
                to(m_high);
            to(m_low);
            to(m_high);
        } else {
            if (m_first != m_low)
                to(m_low);
            to(m_high);
            if (m_last != m_high)
                to(m_last);
        }
    }

private:
    // The rows of the run so far: whether the latest point's row was covered by the segments
    // before the one that reached it changes only where the row changes. Branch-free: the rows
    // of a dense series jump up and down unpredictably.
    void Take(int y)
    {
        const bool inside = unsigned(y - m_low) <= unsigned(m_high - m_low);
        m_lastCovered = y != m_last ? inside : m_lastCovered;
        m_low = std::min(m_low, y);
        m_high = std::max(m_high, y);
        m_last = y;
    }
    // Takes the points [first, stop) of the column, whose lowest and highest y are given, as
    // Take would one by one: the mapping goes one way, so those two give the extreme rows.
    void TakeValues(const TPointXY* first, const TPointXY* stop, double low, double high, const SeriesMapping& mapping)
    {
        auto rowOf = [&](double y) { return mapping.PixelOf(TPointXY{0, y}).Y; };
        const int rowA = rowOf(low), rowB = rowOf(high);
        const int last = rowOf(stop[-1].y);
        // The points at the end on the latest row: the first of them decides whether it was
        // covered, by the rows before it.
        const TPointXY* streak = stop - 1;
        while (streak != first && rowOf(streak[-1].y) == last)
            --streak;
        const int allLow = std::min({m_low, rowA, rowB}), allHigh = std::max({m_high, rowA, rowB});
        if (streak == first) {
            Take(last);
        } else if (last > allLow && last < allHigh) {
            m_lastCovered = true; // rows on both sides of it came before it
        } else {
            double beforeLow = HUGE_VAL, beforeHigh = -HUGE_VAL;
            for (const TPointXY* point = first; point != streak; ++point) {
                beforeLow = std::min(beforeLow, point->y);
                beforeHigh = std::max(beforeHigh, point->y);
            }
            const int rowC = rowOf(beforeLow), rowD = rowOf(beforeHigh);
            m_lastCovered = last >= std::min({m_low, rowC, rowD}) && last <= std::max({m_high, rowC, rowD});
        }
        m_low = allLow;
        m_high = allHigh;
        m_last = last;
    }
    const TPointXY* Done(const TPointXY* point, const TPointXY* from)
    {
        m_several = m_several || point != from;
        return point;
    }

    int m_x;
    int m_first;
    int m_last;
    int m_low;
    int m_high;
    bool m_lastCovered = false;
    bool m_several = false;
};

// WalkPoints with the points of each run in one pixel column given as ColumnRun gives them, so
// that a dense series costs a few segments per column. The pixels drawn are the same for a
// solid one-pixel line and for Wu's line, wherever the segments of a series all write one
// colour over what lies beneath them (nothing drawn between the segments, no raster operation
// and no pattern).
template <typename Sink>
void WalkPointsByColumns(const std::vector<TPointXY>& points, const SeriesMapping& mapping, Sink& sink)
{
    if (points.empty())
        return;
    const TPointXY* point = points.data();
    const TPointXY* const end = point + points.size();
    const qv::TPoint start = mapping.PixelOf(*point);
    sink.Start(start);
    ColumnRun run(start);
    const ValueRange band = BandValues(mapping);
    while ((point = run.Extend(point + 1, end, mapping, band)) != end) {
        run.Finish(sink);
        const qv::TPoint p = mapping.PixelOf(*point);
        if (mapping.InBand(p.Y))
            sink.To(p);
        else
            sink.Start(p);
        run = ColumnRun(p);
    }
    run.Finish(sink);
}

// Gathers the pen's way into polylines, a few thousand points at a time: a Start ends the
// polyline and begins the next; a point on the pixel of the one before it adds nothing. A
// polyline that fills the buffer goes on from its last point in the next one (a solid line has
// no pattern to carry on).
class PolylineSink {
public:
    explicit PolylineSink(qv::Canvas& canvas)
        : m_canvas(canvas)
    {
    }
    void Start(qv::TPoint p)
    {
        Flush();
        m_run[m_count++] = p;
    }
    void To(qv::TPoint p)
    {
        if (m_run[m_count - 1] == p)
            return;
        if (m_count == Capacity) {
            m_canvas.Polyline(m_run, m_count);
            m_run[0] = m_run[m_count - 1];
            m_count = 1;
        }
        m_run[m_count++] = p;
    }
    // Draws what is gathered and leaves the pen on the last point.
    void Flush()
    {
        if (m_count >= 2)
            m_canvas.Polyline(m_run, m_count);
        if (m_count > 0)
            m_canvas.MoveTo(m_run[m_count - 1].X, m_run[m_count - 1].Y);
        m_count = 0;
    }

private:
    static constexpr int Capacity = 4096;
    qv::Canvas& m_canvas;
    qv::TPoint m_run[Capacity];
    int m_count = 0;
};

// Draws Wu's line for every segment of the pen's way straight into an image.
class WuLineSink {
public:
    WuLineSink(const Antialiased::ScanLines& lines, qv::TPoint offset, const Antialiased::PixelRamp& ramp)
        : m_lines(lines)
        , m_offset(offset)
        , m_ramp(ramp)
    {
    }
    void Start(qv::TPoint p) { m_pen = p; }
    void To(qv::TPoint p)
    {
        Antialiased::WuLineOnImage(m_lines, m_pen.X + m_offset.X, m_pen.Y + m_offset.Y, p.X + m_offset.X, p.Y + m_offset.Y, m_ramp);
        m_pen = p;
    }
    qv::TPoint Pen() const { return m_pen; }

private:
    const Antialiased::ScanLines& m_lines;
    qv::TPoint m_offset;
    const Antialiased::PixelRamp& m_ramp;
    qv::TPoint m_pen;
};

}

TzorGraph::TzorGraph(QWidget* parent)
    : QWidget(parent)
    , m_fontNazevGrafu(DefaultGraphFont())
    , m_fontPopisX(DefaultGraphFont())
    , m_fontPopisY(DefaultGraphFont())
{
    setObjectName("zorGraph");
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Mouse moves arrive without a pressed button too, for OnMouseMove and the crosshair.
    setMouseTracking(true);
    resize(400, 300);
}

struct TzorGraph::AntialiasRamp {
    qv::TColor line = 0;
    Antialiased::Ramp ramp{};
    Antialiased::PixelRamp pixels{};
};

TzorGraph::~TzorGraph() = default;

// --- Properties -------------------------------------------------------------------------------

void TzorGraph::Invalidate()
{
    m_backingValid = false;
    update();
}

#define QV_GRAPH_SETTER(Name, Type, member)  \
    void TzorGraph::Set##Name(Type value)    \
    {                                        \
        if (member == value)                 \
            return;                          \
        member = value;                      \
        Invalidate();                        \
    }

QV_GRAPH_SETTER(Filled, bool, m_filled)
QV_GRAPH_SETTER(xGrid, bool, m_xGrid)
QV_GRAPH_SETTER(yGrid, bool, m_yGrid)
QV_GRAPH_SETTER(xColorAxis, qv::TColor, m_xColorAxis)
QV_GRAPH_SETTER(yColorAxis, qv::TColor, m_yColorAxis)
QV_GRAPH_SETTER(colorGrid, qv::TColor, m_colorGrid)
QV_GRAPH_SETTER(colorNull, qv::TColor, m_colorNull)
QV_GRAPH_SETTER(xExponent, bool, m_xExponent)
QV_GRAPH_SETTER(yExponent, bool, m_yExponent)
QV_GRAPH_SETTER(nazevGrafu, const std::string&, m_nazevGrafu)
QV_GRAPH_SETTER(popisX, const std::string&, m_popisX)
QV_GRAPH_SETTER(popisY, const std::string&, m_popisY)
QV_GRAPH_SETTER(fontNazevGrafu, const qv::TFont&, m_fontNazevGrafu)
QV_GRAPH_SETTER(fontPopisX, const qv::TFont&, m_fontPopisX)
QV_GRAPH_SETTER(fontPopisY, const qv::TFont&, m_fontPopisY)
QV_GRAPH_SETTER(xNull, bool, m_xNull)
QV_GRAPH_SETTER(yNull, bool, m_yNull)
QV_GRAPH_SETTER(isLegend, bool, m_isLegend)
QV_GRAPH_SETTER(randomValue, bool, m_randomValue)
QV_GRAPH_SETTER(isAntialiased, bool, m_isAntialiased)
QV_GRAPH_SETTER(isCrosshair, bool, m_isCrosshair)
QV_GRAPH_SETTER(Pen, const qv::TPen&, m_pen)
QV_GRAPH_SETTER(Brush, const qv::TBrush&, m_brush)

#undef QV_GRAPH_SETTER

void TzorGraph::SetxMin(double value)
{
    if (value != m_xMin && value < m_xMax) {
        m_xMin = value;
        Invalidate();
    }
}

void TzorGraph::SetxMax(double value)
{
    if (value != m_xMax && value > m_xMin) {
        m_xMax = value;
        Invalidate();
    }
}

void TzorGraph::SetyMin(double value)
{
    if (value != m_yMin && value < m_yMax) {
        m_yMin = value;
        Invalidate();
    }
}

void TzorGraph::SetyMax(double value)
{
    if (value != m_yMax && value > m_yMin) {
        m_yMax = value;
        Invalidate();
    }
}

void TzorGraph::SetXRange(double min, double max)
{
    // A new minimum at or above the old maximum would be refused, so the maximum goes first.
    if (min < m_xMax) {
        SetxMin(min);
        SetxMax(max);
    } else {
        SetxMax(max);
        SetxMin(min);
    }
}

void TzorGraph::SetYRange(double min, double max)
{
    if (min < m_yMax) {
        SetyMin(min);
        SetyMax(max);
    } else {
        SetyMax(max);
        SetyMin(min);
    }
}

void TzorGraph::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        Invalidate();
    QWidget::changeEvent(event);
}

// --- Series -----------------------------------------------------------------------------------

int TzorGraph::FindSerie(const std::string& name) const
{
    for (size_t i = 0; i < m_series.size(); ++i)
        if (m_series[i]->SerieName == name)
            return int(i);
    return -1;
}

TSerie& TzorGraph::AddSerie(const std::string& name)
{
    m_series.push_back(std::make_unique<TSerie>());
    TSerie& serie = *m_series.back();
    serie.SerieName = name;
    if (m_randomValue) {
        std::mt19937 random(unsigned(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const int index = int(m_series.size()) - 1;
        const double step = (m_xMax - m_xMin) / 100;
        for (int i = 0; i <= 100; ++i)
            AddPoint(index, m_xMin + i * step, m_yMin + unit(random) * (m_yMax - m_yMin));
    }
    return serie;
}

void TzorGraph::DeleteSerie(int index)
{
    m_series.erase(m_series.begin() + index);
    RepaintLast();
}

void TzorGraph::ClearSerie(int index)
{
    TSerie& serie = *m_series[size_t(index)];
    if (!serie.Locked)
        serie.Points.clear();
}

void TzorGraph::AddPoint(int index, double x, double y)
{
    TSerie& serie = *m_series[size_t(index)];
    if (serie.Locked)
        return;
    serie.Points.push_back({x, y});
    if (!m_paintCanvas)
        return;
    qv::Canvas& canvas = *m_paintCanvas;
    canvas.Pen().Color = serie.SerieColor;
    canvas.Pen().Style = qv::TPenStyle(serie.LineStyle);
    const int px = PixelX(x);
    const int py = PixelY(y);
    int fromX = px, fromY = py;
    if (serie.LineStyle != 5) {
        if (serie.Points.size() == 1) {
            MoveToXY(x, y);
        } else {
            const TPointXY& previous = serie.Points[serie.Points.size() - 2];
            MoveToXY(previous.x, previous.y);
            fromX = PixelX(previous.x);
            fromY = PixelY(previous.y);
            LineToXY(x, y);
        }
    }
    DrawMarker(serie.PointStyle, px, py);
    if (DrawsOnOwnImage())
        UpdatePixels(fromX, fromY, px, py, 5);
}

void TzorGraph::FitAxis()
{
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (const auto& serie : m_series) {
        for (const TPointXY& p : serie->Points) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
    }
    SetXRange(minX, maxX);
    SetYRange(minY, maxY);
    RepaintLast();
}

// --- Painting ---------------------------------------------------------------------------------

int TzorGraph::PixelX(double value) const
{
    return ToPixel(m_scaleX * value + m_offsetX);
}

int TzorGraph::PixelY(double value) const
{
    return ToPixel(m_scaleY * value + m_offsetY);
}

void TzorGraph::AxisFactor(double range, bool scaled, double& factor, int& exponent)
{
    factor = 1;
    exponent = 0;
    if (!scaled)
        return;
    factor = 1e300;
    exponent = 300;
    // The bound keeps a range that is not positive from dividing for ever.
    for (int guard = 0; range / factor < 0.9999 && guard < 700; ++guard) {
        factor /= 10;
        --exponent;
    }
}

int TzorGraph::LabelDecimals(double step)
{
    int d = 0;
    std::string a, b;
    while (a == b && d <= 9) {
        a = qv::Str(step, 5, d);
        b = qv::Str(2 * step, 5, d);
        ++d;
    }
    return d;
}

void TzorGraph::SetLabelFont(qv::Canvas& canvas, qv::TColor color)
{
    qv::TFont& font = canvas.Font();
    font.Name = "Arial";
    font.SetSize(9);
    font.Style = 0;
    font.Color = color;
}

namespace {

std::string FactorSuffix(int exponent, double factor)
{
    if (exponent == 0)
        return {};
    return " [*" + qv::FloatToStr(factor) + "]";
}

// The number of label intervals on an axis `length` pixels long: five, or fewer while they
// would stand closer than `minSpacing` pixels.
int IntervalCount(int length, int minSpacing)
{
    int n = 5;
    int spacing = length / 5;
    while (spacing < minSpacing && n > 1) {
        --n;
        spacing = length / n;
    }
    return n;
}

// The labels of an axis from `min` to `max` cut into `n` intervals: the power-of-ten factor,
// the label range in units of that factor, the steps in values and in labels, and the decimals.
struct AxisLabels {
    double factor;
    int exponent;
    double lo;
    double hi;
    double valueStep;
    double labelStep;
    int decimals;
};

AxisLabels LabelsFor(double min, double max, bool scaled, int n)
{
    AxisLabels labels {};
    TzorGraph::AxisFactor(max - min, scaled, labels.factor, labels.exponent);
    labels.lo = min / labels.factor;
    labels.hi = max / labels.factor;
    labels.valueStep = (max - min) / n;
    labels.labelStep = (labels.hi - labels.lo) / n;
    labels.decimals = TzorGraph::LabelDecimals(labels.labelStep);
    return labels;
}

}

void TzorGraph::PaintYAxis(qv::Canvas& canvas, int width, int height)
{
    double r = m_yMax - m_yMin;
    if (r == 0)
        r = 1e-10;
    const int h = m_marginTop + m_marginBottom - height;
    m_scaleY = h / r;
    m_offsetY = m_marginTop - m_scaleY * m_yMax;

    const int n = IntervalCount(height - m_marginTop - m_marginBottom, 50);
    const AxisLabels labels = LabelsFor(m_yMin, m_yMax, m_yExponent, n);
    const double lo = labels.lo, hi = labels.hi;
    const double valueStep = labels.valueStep, labelStep = labels.labelStep;
    const int d = labels.decimals;

    m_marginLeft = std::max(canvas.TextWidth(qv::Str(hi, 5, d)), canvas.TextWidth(qv::Str(lo, 5, d)))
        + 2 * m_fontPopisY.GetSize() + 18;

    canvas.Pen().Color = m_yColorAxis;
    canvas.Pen().Style = qv::psSolid;
    canvas.MoveTo(m_marginLeft, height - m_marginBottom);
    canvas.LineTo(m_marginLeft, m_marginTop);

    for (int i = 0; i <= n; ++i) {
        const int py = i == 0 ? height - m_marginBottom : PixelY(i * valueStep + m_yMin);
        const double label = i * labelStep + lo;
        if (i > 0 && m_yGrid) {
            canvas.Pen().Color = m_colorGrid;
            canvas.Pen().Style = qv::psDot;
            canvas.MoveTo(m_marginLeft, py);
            canvas.LineTo(width - m_marginRight, py);
        }
        canvas.Pen().Color = m_yColorAxis;
        canvas.Pen().Style = qv::psSolid;
        canvas.MoveTo(m_marginLeft, py);
        canvas.LineTo(m_marginLeft - 7, py);
        if (i < n) {
            for (int k = 1; k <= 4; ++k) {
                const int p = PixelY(i * valueStep + m_yMin + valueStep * k / 5);
                canvas.MoveTo(m_marginLeft, p);
                canvas.LineTo(m_marginLeft - 4, p);
            }
        }
        SetLabelFont(canvas, m_yColorAxis);
        const std::string text = qv::Str(label, 5, d);
        const qv::TSize extent = canvas.TextExtent(text);
        canvas.TextOut(m_marginLeft - extent.cx - 10, py - extent.cy / 2, text);
    }

    const std::string caption = m_popisY + FactorSuffix(labels.exponent, labels.factor);
    canvas.SetFont(m_fontPopisY);
    const int w = canvas.TextWidth(caption);
    qv::TFont turned = canvas.Font();
    turned.Escapement = 900;
    turned.Orientation = 0;
    canvas.SetFont(turned);
    canvas.TextOut(10, m_marginTop + int((height - m_marginBottom - m_marginTop) / 2.0 + w / 2.0) - 5, caption);
    turned.Escapement = 0;
    canvas.SetFont(turned);
}

void TzorGraph::PaintXAxis(qv::Canvas& canvas, int width, int height)
{
    double r = m_xMax - m_xMin;
    if (r == 0)
        r = 1e-10;
    const int p = width - m_marginRight - m_marginLeft;
    m_scaleX = p / r;
    m_offsetX = m_marginLeft - m_scaleX * m_xMin;

    const int n = IntervalCount(p, 70);
    const AxisLabels labels = LabelsFor(m_xMin, m_xMax, m_xExponent, n);
    const double lo = labels.lo;
    const double valueStep = labels.valueStep, labelStep = labels.labelStep;
    const int d = labels.decimals;
    const int base = height - m_marginBottom;

    canvas.Pen().Color = m_xColorAxis;
    canvas.Pen().Style = qv::psSolid;
    canvas.MoveTo(PixelX(m_xMin), base);
    canvas.LineTo(PixelX(m_xMax), base);

    for (int j = 0; j <= n; ++j) {
        const int px = PixelX(j * valueStep + m_xMin);
        const double label = j * labelStep + lo;
        if (j > 0 && m_xGrid) {
            canvas.Pen().Color = m_colorGrid;
            canvas.Pen().Style = qv::psDot;
            canvas.MoveTo(px, base);
            canvas.LineTo(px, m_marginTop);
        }
        canvas.Pen().Color = m_xColorAxis;
        canvas.Pen().Style = qv::psSolid;
        canvas.MoveTo(px, base);
        canvas.LineTo(px, base + 7);
        if (j < n) {
            for (int k = 1; k <= 4; ++k) {
                const int q = PixelX(j * valueStep + m_xMin + valueStep * k / 5);
                canvas.MoveTo(q, base);
                canvas.LineTo(q, base + 4);
            }
        }
        SetLabelFont(canvas, m_xColorAxis);
        const std::string text = qv::Str(label, 2, d);
        const int tw = canvas.TextWidth(text);
        canvas.TextOut(px - int(std::lrint(tw / 2.0)), base + 8, text);
    }

    const std::string caption = m_popisX + FactorSuffix(labels.exponent, labels.factor);
    canvas.SetFont(m_fontPopisX);
    const qv::TSize extent = canvas.TextExtent(caption);
    canvas.TextOut(int((m_marginLeft + width - m_marginRight) / 2.0 - extent.cx / 2.0), height - extent.cy - 7, caption);
}

void TzorGraph::PaintTo(qv::Canvas& canvas, int width, int height)
{
    m_marginLeft = 60;
    m_marginRight = 40;
    m_marginTop = 40;
    m_marginBottom = 50;
    m_paintCanvas = &canvas;

    if (!m_series.empty() && m_isLegend) {
        int widest = 0;
        for (const auto& serie : m_series)
            widest = std::max(widest, canvas.TextWidth(serie->SerieName));
        m_marginRight = widest + 50;
    }

    canvas.Font().Name = "Arial";
    canvas.Font().SetSize(9);
    m_paintWidth = width;
    m_paintHeight = height;

    canvas.Pen().Color = qv::clBlack;
    canvas.Pen().Style = qv::psSolid;
    canvas.Rectangle(0, 0, width, height);

    PaintYAxis(canvas, width, height);
    PaintXAxis(canvas, width, height);

    canvas.SetFont(m_fontNazevGrafu);
    const int titleWidth = canvas.TextWidth(m_nazevGrafu);
    canvas.TextOut(m_marginLeft + int((width - m_marginLeft - m_marginRight) / 2.0 - titleWidth / 2.0), 15, m_nazevGrafu);

    if (m_xMin != 0 && m_xNull) {
        canvas.Pen().Color = m_colorNull;
        canvas.Pen().Style = qv::psSolid;
        const int px = PixelX(0);
        canvas.MoveTo(px, height - m_marginBottom);
        canvas.LineTo(px, m_marginTop);
    }
    if (m_yMin != 0 && m_yNull) {
        canvas.Pen().Color = m_colorNull;
        canvas.Pen().Style = qv::psSolid;
        const int py = PixelY(0);
        canvas.MoveTo(m_marginLeft, py);
        canvas.LineTo(width - m_marginRight, py);
    }

    for (const auto& serie : m_series) {
        canvas.Pen().Color = serie->SerieColor;
        if (serie->LineStyle == qv::psSolid && serie->PointStyle == 0 && !m_isAntialiased && canvas.Pen().Width <= 1) {
            PaintSolidLine(canvas, *serie);
            continue;
        }
        if (serie->LineStyle == qv::psSolid && serie->PointStyle == 0 && m_isAntialiased && PaintAntialiasedLine(canvas, *serie))
            continue;
        bool first = true;
        for (const TPointXY& point : serie->Points) {
            canvas.Pen().Style = qv::TPenStyle(serie->LineStyle);
            if (serie->LineStyle != 5) {
                if (first)
                    MoveToXY(point.x, point.y);
                else
                    LineToXY(point.x, point.y);
            }
            first = false;
            DrawMarker(serie->PointStyle, PixelX(point.x), PixelY(point.y));
        }
    }

    if (m_isLegend) {
        const int xl = m_paintWidth - m_marginRight;
        for (size_t i = 0; i < m_series.size(); ++i) {
            const TSerie& serie = *m_series[i];
            canvas.Font().Color = serie.SerieColor;
            canvas.Pen().Color = serie.SerieColor;
            canvas.Pen().Style = qv::TPenStyle(serie.LineStyle);
            const int y = m_marginTop + 20 * int(i) + 2;
            canvas.MoveTo(xl + 8, y);
            canvas.LineTo(xl + 36, y);
            DrawMarker(serie.PointStyle, xl + 22, y);
            SetLabelFont(canvas, serie.SerieColor);
            canvas.TextOut(xl + 40, m_marginTop + 20 * int(i) - 5, serie.SerieName);
        }
        canvas.Font().Color = qv::clBlack;
        canvas.Pen().Color = qv::clBlack;
        canvas.Pen().Style = qv::psSolid;
    }
}

void TzorGraph::PaintSolidLine(qv::Canvas& canvas, const TSerie& serie)
{
    // The same pixels as moving to the first point and drawing a line to every later one, but
    // drawn as polylines: a segment ending outside the band breaks the polyline, and a segment
    // that stays on its pixel (which draws nothing) is left out. Where the canvas writes the
    // pixels of its image itself, a pixel column takes a few segments however many points fall
    // in it; any other canvas (a picture, a printer, one that clips) gets every point.
    canvas.Pen().Style = qv::psSolid;
    PolylineSink sink(canvas);
    Antialiased::ScanLines lines;
    qv::TPoint offset;
    if (canvas.Pen().Mode == qv::pmCopy && DirectScanLines(canvas, lines, offset))
        WalkPointsByColumns(serie.Points, MappingOf(*this), sink);
    else
        WalkPoints(serie.Points, MappingOf(*this), sink);
    sink.Flush();
}

bool TzorGraph::PaintAntialiasedLine(qv::Canvas& canvas, const TSerie& serie)
{
    // Wu's line sets the pixels of the image itself, so a pixel column takes a few segments
    // however many points fall in it. A canvas whose pixels are set through it gets every point.
    Antialiased::ScanLines lines;
    qv::TPoint offset;
    if (!DirectScanLines(canvas, lines, offset))
        return false;
    if (serie.Points.empty())
        return true;
    WuLineSink sink(lines, offset, RampFor(canvas.Pen().Color).pixels);
    WalkPointsByColumns(serie.Points, MappingOf(*this), sink);
    canvas.MoveTo(sink.Pen().X, sink.Pen().Y);
    canvas.Pen().Style = qv::psSolid;
    return true;
}

const TzorGraph::AntialiasRamp& TzorGraph::RampFor(qv::TColor color)
{
    const qv::TColor line = qv::ColorToRGB(color);
    if (!m_ramp || m_ramp->line != line) {
        if (!m_ramp)
            m_ramp = std::make_unique<AntialiasRamp>();
        m_ramp->line = line;
        m_ramp->ramp = Antialiased::MakeRamp(Antialiased::Colour(line), Antialiased::Colour(qv::clWhite));
        m_ramp->pixels = Antialiased::ToPixels(m_ramp->ramp);
    }
    return *m_ramp;
}

void TzorGraph::MoveToXY(double x, double y)
{
    m_paintCanvas->MoveTo(PixelX(x), PixelY(y));
}

void TzorGraph::LineToXY(double x, double y)
{
    qv::Canvas& canvas = *m_paintCanvas;
    const int px = PixelX(x);
    const int py = PixelY(y);
    if (!InBand(py)) {
        canvas.MoveTo(px, py);
        return;
    }
    if (canvas.Pen().Style == qv::psSolid && m_isAntialiased) {
        const AntialiasRamp& ramp = RampFor(canvas.Pen().Color);
        const qv::TPoint from = canvas.PenPos();
        qv::TPoint offset;
        Antialiased::ScanLines lines;
        if (DirectScanLines(canvas, lines, offset)) {
            Antialiased::WuLineOnImage(lines, from.X + offset.X, from.Y + offset.Y, px + offset.X, py + offset.Y, ramp.pixels);
        } else {
            Antialiased::WuLine(from.X, from.Y, px, py, ramp.ramp,
                [&canvas](int x, int y, Antialiased::Colour c) { canvas.SetPixel(x, y, qv::TColor(c)); });
        }
        canvas.MoveTo(px, py);
        return;
    }
    canvas.LineTo(px, py);
}

void TzorGraph::DrawMarker(int style, int px, int py)
{
    qv::Canvas& canvas = *m_paintCanvas;
    canvas.Pen().Style = qv::psSolid;
    if (!InBand(py))
        return;
    switch (style) {
    case 1:
        canvas.MoveTo(px, py);
        canvas.LineTo(px + 1, py + 1);
        canvas.MoveTo(px, py);
        break;
    case 2:
        canvas.Rectangle(px - 3, py - 3, px + 3, py + 3);
        break;
    case 3:
        canvas.Ellipse(px - 4, py - 4, px + 4, py + 4);
        break;
    case 4:
        canvas.MoveTo(px - 4, py);
        canvas.LineTo(px + 4, py);
        canvas.MoveTo(px, py - 4);
        canvas.LineTo(px, py + 4);
        canvas.MoveTo(px, py);
        break;
    default:
        break;
    }
}

void TzorGraph::ShowCrosshair(int x, int y)
{
    Repaint();
    if (!m_paintCanvas)
        return;
    qv::Canvas& canvas = *m_paintCanvas;
    const int w = width();
    const int h = height();
    if (x >= m_marginLeft && x <= w - m_marginRight && y >= m_marginTop && y <= h - m_marginBottom) {
        canvas.Pen().Color = CrosshairColor;
        canvas.Pen().Style = qv::psSolid;
        canvas.Pen().Width = 1;
        canvas.MoveTo(m_marginLeft, y);
        canvas.LineTo(w - m_marginRight, y);
        canvas.MoveTo(x, m_marginTop);
        canvas.LineTo(x, h - m_marginBottom);
    }
    const std::string text = CrosshairText((x - m_marginLeft) / m_scaleX + m_xMin, (y - m_marginTop) / m_scaleY + m_yMax);
    SetLabelFont(canvas, CrosshairColor);
    const qv::TSize extent = canvas.TextExtent(text);
    canvas.TextOut(int(w - m_marginRight - extent.cx), h - extent.cy - 7, text);
    if (DrawsOnOwnImage())
        update();
}

std::string TzorGraph::CrosshairText(double vx, double vy)
{
    const std::string raw = "[x=" + qv::Str(vx, 20, 2) + ", y=" + qv::Str(vy, 20, 2) + "]";
    std::string text;
    for (char c : raw) {
        if (c == ' ')
            continue;
        text += c;
        if (c == ',')
            text += ' ';
    }
    return text;
}

// --- The control's own image ------------------------------------------------------------------

bool TzorGraph::DrawsOnOwnImage() const
{
    return m_ownCanvas && m_paintCanvas == m_ownCanvas.get();
}

void TzorGraph::EnsureOwnCanvas()
{
    const QSize wanted(std::max(1, width()), std::max(1, height()));
    if (m_ownCanvas && m_backing.size() == wanted)
        return;
    const bool wasTarget = DrawsOnOwnImage();
    m_ownCanvas.reset();
    if (wasTarget)
        m_paintCanvas = nullptr;
    m_backing = QImage(wanted, QImage::Format_RGB32);
    m_backing.fill(Qt::white);
    m_ownCanvas = std::make_unique<qv::QtCanvas>(m_backing);
    m_backingValid = false;
}

void TzorGraph::Repaint()
{
    EnsureOwnCanvas();
    PaintTo(*m_ownCanvas, width(), height());
    m_backingValid = true;
    update();
}

void TzorGraph::PaintPicture(qv::Canvas& canvas, int width, int height)
{
    try {
        PaintTo(canvas, width, height);
    } catch (...) {
        // The caller's canvas goes with the failed picture: the graph draws on its own image
        // again, or, should even that fail, nowhere until its next paint.
        m_paintCanvas = nullptr;
        try {
            Repaint();
        } catch (...) {
            // The picture's own failure is the one reported.
        }
        throw;
    }
    Repaint();
}

void TzorGraph::RepaintLast()
{
    if (!m_paintCanvas)
        return;
    if (DrawsOnOwnImage())
        Repaint();
    else
        PaintTo(*m_paintCanvas, m_paintWidth, m_paintHeight);
}

void TzorGraph::UpdatePixels(int x1, int y1, int x2, int y2, int border)
{
    QRect touched = QRect(QPoint(std::min(x1, x2), std::min(y1, y2)), QPoint(std::max(x1, x2), std::max(y1, y2)))
                        .adjusted(-border, -border, border, border)
                        .intersected(rect());
    // The rectangle asked for grows to hold every new piece until the control shows it, so
    // that a run adding thousands of points between two paints asks only when it grows.
    if (touched.isEmpty() || m_pendingUpdate.contains(touched))
        return;
    m_pendingUpdate |= touched;
    update(m_pendingUpdate);
}

void TzorGraph::paintEvent(QPaintEvent* event)
{
    // Whatever was asked for is painted now.
    m_pendingUpdate = QRect();
    try {
        EnsureOwnCanvas();
        // Every paint of the control makes its own image the target of the drawing
        // operations again, also after a picture was painted on another canvas.
        if (!m_backingValid || !DrawsOnOwnImage()) {
            PaintTo(*m_ownCanvas, width(), height());
            m_backingValid = true;
        }
        m_ownCanvas->EndPaint();
        QPainter painter(this);
        painter.drawImage(event->rect(), m_backing, event->rect());
    } catch (...) {
        // A failed paint leaves the last picture on screen; the next paint tries again.
    }
}

void TzorGraph::resizeEvent(QResizeEvent* event)
{
    m_backingValid = false;
    QWidget::resizeEvent(event);
}

void TzorGraph::mousePressEvent(QMouseEvent* event)
{
    if (OnMouseDown)
        OnMouseDown(this, event->button(), int(event->position().x()), int(event->position().y()));
    QWidget::mousePressEvent(event);
}

void TzorGraph::mouseMoveEvent(QMouseEvent* event)
{
    const int x = int(event->position().x());
    const int y = int(event->position().y());
    if (OnMouseMove)
        OnMouseMove(this, x, y);
    if (m_isCrosshair)
        ShowCrosshair(x, y);
    QWidget::mouseMoveEvent(event);
}

void TzorGraph::contextMenuEvent(QContextMenuEvent* event)
{
    if (m_popupMenu)
        m_popupMenu->popup(event->globalPos());
    else
        QWidget::contextMenuEvent(event);
}
