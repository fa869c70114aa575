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
    // that stays on its pixel (which draws nothing) is left out. The points are turned into
    // pixels in one pass, a few thousand at a time; a polyline that fills the buffer goes on
    // from its last point in the next one (a solid line has no pattern to carry on).
    canvas.Pen().Style = qv::psSolid;
    constexpr int Capacity = 4096;
    qv::TPoint run[Capacity];
    int count = 0;
    auto flush = [&] {
        if (count >= 2)
            canvas.Polyline(run, count);
        if (count > 0)
            canvas.MoveTo(run[count - 1].X, run[count - 1].Y);
        count = 0;
    };
    const double scaleX = m_scaleX, offsetX = m_offsetX, scaleY = m_scaleY, offsetY = m_offsetY;
    const int top = m_marginTop, bottom = m_paintHeight - m_marginBottom;
    for (const TPointXY& point : serie.Points) {
        const qv::TPoint p{ToPixel(scaleX * point.x + offsetX), ToPixel(scaleY * point.y + offsetY)};
        if (count > 0) {
            if (p.Y < top || p.Y > bottom) {
                flush();
            } else if (run[count - 1] == p) {
                continue;
            } else if (count == Capacity) {
                canvas.Polyline(run, count);
                run[0] = run[count - 1];
                count = 1;
            }
        }
        run[count++] = p;
    }
    flush();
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
        const qv::TColor line = qv::ColorToRGB(canvas.Pen().Color);
        if (!m_ramp || m_ramp->line != line) {
            if (!m_ramp)
                m_ramp = std::make_unique<AntialiasRamp>();
            m_ramp->line = line;
            m_ramp->ramp = Antialiased::MakeRamp(Antialiased::Colour(line), Antialiased::Colour(qv::clWhite));
            m_ramp->pixels = Antialiased::ToPixels(m_ramp->ramp);
        }
        const qv::TPoint from = canvas.PenPos();
        qv::TPoint offset;
        auto* qtCanvas = dynamic_cast<qv::QtCanvas*>(&canvas);
        if (QImage* image = qtCanvas ? qtCanvas->DirectImage(offset) : nullptr) {
            const Antialiased::ScanLines lines{reinterpret_cast<std::uint32_t*>(image->bits()),
                image->bytesPerLine() / std::ptrdiff_t(sizeof(std::uint32_t)), image->width(), image->height()};
            Antialiased::WuLineOnImage(lines, from.X + offset.X, from.Y + offset.Y, px + offset.X, py + offset.Y, m_ramp->pixels);
        } else {
            Antialiased::WuLine(from.X, from.Y, px, py, m_ramp->ramp,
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
