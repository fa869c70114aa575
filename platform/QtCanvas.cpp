// The QPainter canvas: GDI's pixel rules for lines, shapes, raster operations and text.
#include "platform/QtCanvas.h"

#include "platform/Bitmap.h"
#include "platform/CharType.h"
#include "platform/PdfText.h"
#include "platform/QtConvert.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QPrinter>
#include <QRegion>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace qv {

struct QtCanvas::Impl {
    QPainter* Borrowed = nullptr;
    std::unique_ptr<QPainter> Owned;
    QPaintDevice* Device = nullptr;
    QImage* Image = nullptr; // the device when it is an image
    QTransform BaseTransform;
    bool BaseClipping = false;
    QRegion BaseClip;
};

QtCanvas::QtCanvas(QPainter& painter, FontMetrics& metrics)
    : Canvas(metrics)
    , m_impl(std::make_unique<Impl>())
{
    m_impl->Borrowed = &painter;
    m_impl->Device = painter.device();
    if (m_impl->Device && m_impl->Device->devType() == QInternal::Image)
        m_impl->Image = static_cast<QImage*>(m_impl->Device);
    m_impl->BaseTransform = painter.transform();
    m_impl->BaseClipping = painter.hasClipping();
    if (m_impl->BaseClipping)
        m_impl->BaseClip = painter.clipRegion();
    m_font.PixelsPerInch = PixelsPerInchY();
}

QtCanvas::QtCanvas(QImage& image, FontMetrics& metrics)
    : Canvas(metrics)
    , m_impl(std::make_unique<Impl>())
{
    m_impl->Device = &image;
    m_impl->Image = &image;
    m_font.PixelsPerInch = PixelsPerInchY();
}

QtCanvas::QtCanvas(QPaintDevice& device, FontMetrics& metrics)
    : Canvas(metrics)
    , m_impl(std::make_unique<Impl>())
{
    m_impl->Device = &device;
    if (device.devType() == QInternal::Image)
        m_impl->Image = static_cast<QImage*>(&device);
    m_font.PixelsPerInch = PixelsPerInchY();
}

QtCanvas::~QtCanvas()
{
    EndPaint();
}

void QtCanvas::EndPaint()
{
    if (m_impl->Owned && m_impl->Owned->isActive())
        m_impl->Owned->end();
    m_impl->Owned.reset();
}

QPainter* QtCanvas::Painter()
{
    if (m_impl->Borrowed)
        return m_impl->Borrowed;
    if (!m_impl->Owned) {
        if (!m_impl->Device)
            return nullptr;
        auto painter = std::make_unique<QPainter>();
        if (!painter->begin(m_impl->Device))
            return nullptr;
        m_impl->Owned = std::move(painter);
        Changed(Change::Restored);
    }
    return m_impl->Owned.get();
}

int QtCanvas::PixelsPerInchX() const
{
    // Images are bitmaps of the screen: 96 per inch whatever resolution the file declared.
    if (!m_impl->Device || m_impl->Image)
        return ScreenPixelsPerInch;
    return m_impl->Device->logicalDpiX();
}

int QtCanvas::PixelsPerInchY() const
{
    if (!m_impl->Device || m_impl->Image)
        return ScreenPixelsPerInch;
    return m_impl->Device->logicalDpiY();
}

TSize QtCanvas::DeviceSize() const
{
    // A picture grows with what is recorded: it has no fixed size.
    if (!m_impl->Device || m_impl->Device->devType() == QInternal::Picture)
        return TSize{};
    return TSize{m_impl->Device->width(), m_impl->Device->height()};
}

TRect QtCanvas::PaperRect() const
{
    if (m_impl->Device && m_impl->Device->devType() == QInternal::Printer) {
        const QPrinter* printer = static_cast<const QPrinter*>(m_impl->Device);
        QRectF paper = printer->paperRect(QPrinter::DevicePixel);
        QRectF page = printer->pageRect(QPrinter::DevicePixel);
        return FromQRect(paper.translated(-page.topLeft()).toRect());
    }
    return Canvas::PaperRect();
}

void QtCanvas::Changed(Change)
{
    QPainter* painter = m_impl->Borrowed ? m_impl->Borrowed : m_impl->Owned.get();
    if (!painter)
        return;
    // Clip regions are kept in device pixels, so they are set with the bare base transform.
    painter->setTransform(m_impl->BaseTransform);
    if (m_clip) {
        QRegion region;
        for (const TRect& r : m_clip->Rects())
            region += ToQRect(r);
        if (m_impl->BaseClipping)
            region &= m_impl->BaseClip;
        painter->setClipRegion(region);
    } else if (m_impl->BaseClipping) {
        painter->setClipRegion(m_impl->BaseClip);
    } else {
        painter->setClipping(false);
    }
    QTransform mapping;
    if (m_mapMode == MM_TEXT) {
        mapping.translate(m_viewportOrg.X - m_windowOrg.X, m_viewportOrg.Y - m_windowOrg.Y);
    } else {
        mapping.translate(m_viewportOrg.X, m_viewportOrg.Y);
        mapping.scale(double(m_viewportExt.cx) / m_windowExt.cx, double(m_viewportExt.cy) / m_windowExt.cy);
        mapping.translate(-m_windowOrg.X, -m_windowOrg.Y);
    }
    painter->setTransform(mapping * m_impl->BaseTransform);
}

namespace {

bool SupportsRasterOps(QPainter& painter)
{
    return painter.paintEngine() && painter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
}

// The raster operation of a pen mode; false for pmNop (nothing is drawn). pmBlack and pmWhite
// change the colour instead.
bool ApplyPenMode(QPainter& painter, TPenMode mode, QColor& color)
{
    QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
    switch (mode) {
    case pmNop: return false;
    case pmBlack: color = Qt::black; break;
    case pmWhite: color = Qt::white; break;
    case pmCopy: break;
    case pmNot: composition = QPainter::RasterOp_NotDestination; break;
    case pmNotCopy: composition = QPainter::RasterOp_NotSource; break;
    case pmMergePenNot: composition = QPainter::RasterOp_SourceOrNotDestination; break;
    case pmMaskPenNot: composition = QPainter::RasterOp_SourceAndNotDestination; break;
    case pmMergeNotPen: composition = QPainter::RasterOp_NotSourceOrDestination; break;
    case pmMaskNotPen: composition = QPainter::RasterOp_NotSourceAndDestination; break;
    case pmMerge: composition = QPainter::RasterOp_SourceOrDestination; break;
    case pmNotMerge: composition = QPainter::RasterOp_NotSourceAndNotDestination; break;
    case pmMask: composition = QPainter::RasterOp_SourceAndDestination; break;
    case pmNotMask: composition = QPainter::RasterOp_NotSourceOrNotDestination; break;
    case pmXor: composition = QPainter::RasterOp_SourceXorDestination; break;
    case pmNotXor: composition = QPainter::RasterOp_NotSourceXorDestination; break;
    }
    if (composition != QPainter::CompositionMode_SourceOver && !SupportsRasterOps(painter))
        composition = QPainter::CompositionMode_SourceOver;
    painter.setCompositionMode(composition);
    return true;
}

Qt::BrushStyle QtBrushStyle(TBrushStyle style)
{
    switch (style) {
    case bsSolid: return Qt::SolidPattern;
    case bsClear: return Qt::NoBrush;
    case bsHorizontal: return Qt::HorPattern;
    case bsVertical: return Qt::VerPattern;
    case bsFDiagonal: return Qt::FDiagPattern; // "\\": downwards from left to right
    case bsBDiagonal: return Qt::BDiagPattern; // "/": upwards from left to right
    case bsCross: return Qt::CrossPattern;
    case bsDiagCross: return Qt::DiagCrossPattern;
    }
    return Qt::SolidPattern;
}

// GDI's cosmetic pen patterns in pixels: dash 18/6, dot 3/3, dash-dot 9/6/3/6,
// dash-dot-dot 9/3/3/3/3/3.
QList<qreal> DashPattern(TPenStyle style)
{
    switch (style) {
    case psDash: return {18, 6};
    case psDot: return {3, 3};
    case psDashDot: return {9, 6, 3, 6};
    case psDashDotDot: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

QRect NormalizedBox(int x1, int y1, int x2, int y2)
{
    if (x1 > x2)
        std::swap(x1, x2);
    if (y1 > y2)
        std::swap(y1, y2);
    return QRect(x1, y1, x2 - x1, y2 - y1);
}

}

// Sets up the painter for an outline drawn with the canvas pen (and the brush when `filled`).
// Returns false when nothing is to be drawn at all.
static bool PreparePainter(QPainter& painter, const TPen& pen, TPenStyle style, const TBrush& brush, bool filled,
    bool opaqueBackground, TColor backgroundColor)
{
    painter.setRenderHint(QPainter::Antialiasing, false);
    QColor penColor = ToQColor(pen.Color);
    QColor brushColor = ToQColor(brush.Color);
    if (!ApplyPenMode(painter, pen.Mode, penColor))
        return false;
    if (pen.Mode == pmBlack || pen.Mode == pmWhite)
        brushColor = penColor;
    if (style == psClear) {
        painter.setPen(Qt::NoPen);
    } else {
        QPen qpen(penColor);
        qpen.setCapStyle(Qt::FlatCap);
        qpen.setJoinStyle(Qt::MiterJoin);
        if (pen.Width <= 1) {
            qpen.setWidth(1);
            qpen.setCosmetic(true);
        } else {
            qpen.setWidth(pen.Width);
            qpen.setCapStyle(Qt::SquareCap);
        }
        QList<qreal> dashes = DashPattern(style);
        if (!dashes.isEmpty())
            qpen.setDashPattern(dashes);
        painter.setPen(qpen);
    }
    if (filled && brush.Style != bsClear)
        painter.setBrush(QBrush(brushColor, QtBrushStyle(brush.Style)));
    else
        painter.setBrush(Qt::NoBrush);
    painter.setBackgroundMode(opaqueBackground ? Qt::OpaqueMode : Qt::TransparentMode);
    painter.setBackground(QBrush(pen.Mode == pmBlack || pen.Mode == pmWhite ? penColor : ToQColor(backgroundColor)));
    return true;
}

void QtCanvas::MoveTo(int x, int y)
{
    Canvas::MoveTo(x, y);
}

namespace {

// floor(numerator / denominator + 1/2) for a positive denominator.
long long RoundedDiv(__int128 numerator, long long denominator)
{
    __int128 twice = 2 * numerator + denominator;
    __int128 d = 2 * static_cast<__int128>(denominator);
    return static_cast<long long>(twice >= 0 ? twice / d : -((-twice + d - 1) / d));
}

// The pixels of a one-pixel line from a to b without b: the major axis steps one pixel at a
// time and the minor coordinate is the line's value rounded (halves up; a line drawn backwards
// gives the same pixels as drawn forwards). Set up once per line for the steps whose pixels lie
// in a box, so a line reaching far outside costs only what shows and a line wholly outside
// costs nothing; then each step is an addition, the rounding kept as a remainder.
struct LineWalk {
    bool xMajor = true;
    long long first = 0;    // the steps walked, counted from a
    long long last = -1;
    long long along = 0;    // the pixel of the step at hand
    long long across = 0;
    int alongStep = 1;      // +1 or -1 per step
    int acrossStep = 1;     // the minor coordinate's change when the remainder runs over
    long long remainder = 0; // in [0, span)
    long long remainderStep = 0;
    long long span = 1;

    bool Empty() const { return first > last; }
    int X() const { return int(xMajor ? along : across); }
    int Y() const { return int(xMajor ? across : along); }
    // Whether the minor coordinate changes with the next step: +1, -1 or 0 (in units of acrossStep).
    int Advance()
    {
        along += alongStep;
        remainder += remainderStep;
        if (remainder >= span) {
            remainder -= span;
            across += acrossStep;
            return 1;
        }
        if (remainder < 0) {
            remainder += span;
            across -= acrossStep;
            return -1;
        }
        return 0;
    }
};

// Sets up the walk over the pixels of the line from a to b (b left out) that lie in `box`.
LineWalk WalkLine(TPoint a, TPoint b, const TRect& box)
{
    LineWalk walk;
    const long long dx = static_cast<long long>(b.X) - a.X;
    const long long dy = static_cast<long long>(b.Y) - a.Y;
    const bool xMajor = std::llabs(dx) >= std::llabs(dy);
    const long long major = xMajor ? dx : dy;
    const long long minor = xMajor ? dy : dx;
    const long long steps = std::llabs(major);
    if (steps == 0)
        return walk;
    const long long sign = major > 0 ? 1 : -1;
    const long long major0 = xMajor ? a.X : a.Y;
    const long long minor0 = xMajor ? a.Y : a.X;
    const long long lo = xMajor ? box.Left : box.Top;
    const long long hi = xMajor ? box.Right : box.Bottom;
    const long long minorLo = xMajor ? box.Top : box.Left;
    const long long minorHi = xMajor ? box.Bottom : box.Right;
    // The minor coordinate of step i, rounded as the line is drawn in either direction.
    auto acrossAt = [&](long long i) {
        return sign > 0 ? minor0 + RoundedDiv(static_cast<__int128>(i) * minor, steps)
                        : minor0 - RoundedDiv(-static_cast<__int128>(i) * minor, steps);
    };

    // Every pixel lies between the end points: a line beside the box shows nothing, and one
    // inside it needs no clipping.
    const long long alongFirst = major0, alongLast = major0 + sign * (steps - 1);
    const long long alongMin = std::min(alongFirst, alongLast), alongMax = std::max(alongFirst, alongLast);
    const long long acrossMin = std::min(minor0, minor0 + minor), acrossMax = std::max(minor0, minor0 + minor);
    if (alongMax < lo || alongMin >= hi || acrossMax < minorLo || acrossMin >= minorHi)
        return walk;
    long long first = 0;
    long long last = steps - 1;
    if (alongMin < lo || alongMax >= hi || acrossMin < minorLo || acrossMax >= minorHi) {
        // Steps whose major coordinate lies in [lo, hi).
        first = sign > 0 ? lo - major0 : major0 - (hi - 1);
        last = sign > 0 ? hi - 1 - major0 : major0 - lo;
        // Steps whose minor coordinate can lie in the box: the line itself runs at most half a
        // pixel from its pixels, so within one pixel of the box, give or take two steps.
        if (minor != 0) {
            double from = double(minorLo - 1 - minor0) * double(steps) / double(minor);
            double to = double(minorHi + 1 - minor0) * double(steps) / double(minor);
            if (from > to)
                std::swap(from, to);
            first = std::max(first, static_cast<long long>(std::floor(std::max(from, -4e18))) - 2);
            last = std::min(last, static_cast<long long>(std::ceil(std::min(to, 4e18))) + 2);
        }
        first = std::max(first, 0LL);
        last = std::min(last, steps - 1);
        // The minor coordinate moves one way only, so the steps inside the box are one run:
        // trim the ends that fall outside.
        auto outside = [&](long long i) {
            const long long across = acrossAt(i);
            return across < minorLo || across >= minorHi;
        };
        while (first <= last && outside(first))
            ++first;
        while (last >= first && outside(last))
            --last;
        if (first > last)
            return walk;
    }

    // With m the minor extent as seen walking forwards, the minor offset of step i is
    // floor((2 i m + steps) / (2 steps)); the remainder of that division is kept.
    const long long m = sign > 0 ? minor : -minor;
    const int direction = sign > 0 ? 1 : -1;
    walk.xMajor = xMajor;
    walk.first = first;
    walk.last = last;
    walk.along = major0 + sign * first;
    walk.alongStep = int(sign);
    walk.acrossStep = direction;
    walk.span = 2 * steps;
    walk.remainderStep = 2 * m;
    long long quotient = 0;
    walk.remainder = steps;
    if (first != 0) {
        quotient = direction * (acrossAt(first) - minor0);
        walk.remainder = static_cast<long long>(2 * static_cast<__int128>(first) * m + steps
            - static_cast<__int128>(walk.span) * quotient);
    }
    walk.across = minor0 + direction * quotient;
    return walk;
}

// Calls visit(pixel, index) for the pixels of the line from a to b (b left out) inside `box`,
// with their index along the line.
template <typename Visit>
void LinePixels(TPoint a, TPoint b, const TRect& box, Visit visit)
{
    LineWalk walk = WalkLine(a, b, box);
    for (long long i = walk.first; i <= walk.last; ++i) {
        visit(QPoint(walk.X(), walk.Y()), i);
        walk.Advance();
    }
}

// Sets the pixels, given in the order of a line walk: each run of neighbours along a row or a
// column as one rectangle, so that a printer or a PDF file gets one mark for a line rather than
// one for every device pixel; lone pixels as points.
void DrawPixels(QPainter& painter, const std::vector<QPoint>& pixels, const QColor& color)
{
    QPolygon single;
    const std::size_t count = pixels.size();
    for (std::size_t first = 0; first < count;) {
        std::size_t last = first;
        if (first + 1 < count) {
            const QPoint step = pixels[first + 1] - pixels[first];
            if (step.manhattanLength() == 1)
                while (last + 1 < count && pixels[last + 1] - pixels[last] == step)
                    ++last;
        }
        if (last == first)
            single << pixels[first];
        else
            painter.fillRect(QRect(QPoint(std::min(pixels[first].x(), pixels[last].x()),
                                       std::min(pixels[first].y(), pixels[last].y())),
                                 QPoint(std::max(pixels[first].x(), pixels[last].x()),
                                     std::max(pixels[first].y(), pixels[last].y()))),
                color);
        first = last + 1;
    }
    if (single.isEmpty())
        return;
    QPen pen(color);
    pen.setWidth(1);
    pen.setCosmetic(true);
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    painter.drawPoints(single);
}

// GDI's cosmetic pen patterns in pixels, drawn runs first.
std::vector<int> PixelPattern(TPenStyle style)
{
    switch (style) {
    case psDash: return {18, 6};
    case psDot: return {3, 3};
    case psDashDot: return {9, 6, 3, 6};
    case psDashDotDot: return {9, 3, 3, 3, 3, 3};
    default: return {};
    }
}

}

// One-pixel lines written straight into the image's scan lines within `box` (logical pixels):
// one pointer step per pixel, each line clipped once. The pattern (empty for a solid line) runs
// on along the whole polyline; its gaps take `gap` when given, after all the pen's pixels as the
// painter's lines set them.
static void DrawLinesOnImage(QImage& image, TPoint offset, const TRect& box, const TPoint* points, int count,
    const std::vector<bool>& pattern, QRgb color, std::optional<QRgb> gap)
{
    const qsizetype stride = image.bytesPerLine() / qsizetype(sizeof(QRgb));
    QRgb* const origin = reinterpret_cast<QRgb*>(image.bits());
    const long long period = static_cast<long long>(pattern.size());
    for (const bool pen : {true, false}) {
        if (!pen && !gap)
            break;
        const QRgb value = pen ? color : *gap;
        long long start = 0;
        for (int i = 0; i + 1 < count; ++i) {
            LineWalk walk = WalkLine(points[i], points[i + 1], box);
            const long long steps = std::max(std::llabs(static_cast<long long>(points[i + 1].X) - points[i].X),
                std::llabs(static_cast<long long>(points[i + 1].Y) - points[i].Y));
            if (!walk.Empty()) {
                QRgb* pixel = origin + (qsizetype(walk.Y()) + offset.Y) * stride + walk.X() + offset.X;
                const qsizetype alongStep = walk.xMajor ? walk.alongStep : walk.alongStep * stride;
                const qsizetype acrossStep = walk.xMajor ? walk.acrossStep * stride : walk.acrossStep;
                long long phase = period > 0 ? (start + walk.first) % period : 0;
                for (long long left = walk.last - walk.first;; --left) {
                    if (period == 0 || pattern[static_cast<std::size_t>(phase)] == pen)
                        *pixel = value;
                    if (left == 0)
                        break;
                    if (period > 0 && ++phase == period)
                        phase = 0;
                    pixel += alongStep + walk.Advance() * acrossStep;
                }
            }
            start += steps;
        }
    }
}

QImage* QtCanvas::DirectImage(TPoint& offset) { return m_clip ? nullptr : OwnImage(offset); }

QImage* QtCanvas::OwnImage(TPoint& offset)
{
    QImage* image = m_impl->Image;
    if (!image || image->isNull() || m_impl->BaseClipping || !m_impl->BaseTransform.isIdentity())
        return nullptr;
    switch (image->format()) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        break;
    default:
        return nullptr;
    }
    if (m_mapMode == MM_ANISOTROPIC && (m_windowExt.cx != m_viewportExt.cx || m_windowExt.cy != m_viewportExt.cy))
        return nullptr;
    offset = TPoint{m_viewportOrg.X - m_windowOrg.X, m_viewportOrg.Y - m_windowOrg.Y};
    return image;
}

// One-pixel lines through the points, pixel by pixel as GDI sets them: the pattern of a styled
// pen runs on along the whole polyline and its gaps take the background colour when the
// background is opaque. Lines under a scaling map go to QPainter instead.
void QtCanvas::DrawPixelLines(const TPoint* points, int count)
{
    TPenStyle style = EffectivePenStyle();
    // The pattern of a styled pen, one entry a pixel: whether the pen sets it.
    std::vector<bool> drawnAt;
    if (style != psClear) {
        const std::vector<int> pattern = PixelPattern(style);
        for (size_t run = 0; run < pattern.size(); ++run)
            drawnAt.insert(drawnAt.end(), size_t(pattern[run]), run % 2 == 0);
    }
    // On an image of the canvas's own pixels, within the image and a clip region of one
    // rectangle (a part of a view painted again), the pixels are set straight.
    TPoint offset;
    QImage* image = count >= 2 && style != psClear && m_pen.Width <= 1 && m_pen.Mode == pmCopy
            && (!m_clip || m_clip->Rects().size() == 1)
        ? OwnImage(offset)
        : nullptr;
    if (image) {
        TRect box {-offset.X, -offset.Y, image->width() - offset.X, image->height() - offset.Y};
        if (m_clip) {
            const TRect& clip = m_clip->Rects().front();
            box = IntersectRect(box, TRect {clip.Left - offset.X, clip.Top - offset.Y, clip.Right - offset.X,
                                         clip.Bottom - offset.Y});
        }
        if (!box.IsEmpty()) {
            const std::optional<QRgb> gap = !drawnAt.empty() && GetBkMode() == OPAQUE
                ? std::optional<QRgb>(ToQRgb(GetBkColor()))
                : std::nullopt;
            DrawLinesOnImage(*image, offset, box, points, count, drawnAt, ToQRgb(m_pen.Color), gap);
        }
        return;
    }
    QPainter* painter = Painter();
    if (!painter || count < 2 || style == psClear)
        return;
    bool scaled = m_mapMode == MM_ANISOTROPIC
        && (m_windowExt.cx != m_viewportExt.cx || m_windowExt.cy != m_viewportExt.cy);
    painter->save();
    if (m_pen.Width > 1 || scaled) {
        if (PreparePainter(*painter, m_pen, style, m_brush, false, GetBkMode() == OPAQUE, GetBkColor())) {
            QPolygonF polygon;
            double shift = m_pen.Width > 1 ? 0.5 : 0.0;
            for (int i = 0; i < count; ++i)
                polygon << QPointF(points[i].X + shift, points[i].Y + shift);
            painter->drawPolyline(polygon);
        }
        painter->restore();
        return;
    }
    // The pattern runs on along the polyline: a pixel's place in it is its index counted from
    // the first point.
    TRect box = GetClipBox();
    if (!m_impl->BaseTransform.isIdentity() && DeviceSize().cx > 0) {
        // A borrowed painter may already be moved or scaled: what shows is the device seen
        // through its inverse.
        bool invertible = false;
        QTransform inverse = m_impl->BaseTransform.inverted(&invertible);
        if (invertible) {
            QRect seen = inverse.mapRect(QRect(0, 0, DeviceSize().cx, DeviceSize().cy));
            TRect visible = DPtoLP(FromQRect(seen));
            box = m_clip ? IntersectRect(box, visible) : visible;
        }
    }
    box = TRect{box.Left - 1, box.Top - 1, box.Right + 1, box.Bottom + 1};
    // The pixels are collected into room made for all of them: a dotted grid line of a table is
    // hundreds of pixels, and a page of cells is drawn with thousands of such lines.
    std::size_t pixels = 0;
    for (int i = 0; i + 1 < count; ++i) {
        const LineWalk walk = WalkLine(points[i], points[i + 1], box);
        if (!walk.Empty())
            pixels += static_cast<std::size_t>(walk.last - walk.first + 1);
    }
    std::vector<QPoint> on;
    std::vector<QPoint> off;
    on.reserve(pixels);
    if (!drawnAt.empty())
        off.reserve(pixels);
    long long start = 0;
    for (int i = 0; i + 1 < count; ++i) {
        LinePixels(points[i], points[i + 1], box, [&](const QPoint& p, long long index) {
            if (drawnAt.empty() || drawnAt[size_t((start + index) % static_cast<long long>(drawnAt.size()))])
                on.push_back(p);
            else
                off.push_back(p);
        });
        start += std::max(std::llabs(static_cast<long long>(points[i + 1].X) - points[i].X),
            std::llabs(static_cast<long long>(points[i + 1].Y) - points[i].Y));
    }
    QColor color = ToQColor(m_pen.Color);
    if (ApplyPenMode(*painter, m_pen.Mode, color)) {
        painter->setRenderHint(QPainter::Antialiasing, false);
        DrawPixels(*painter, on, color);
        if (!off.empty() && GetBkMode() == OPAQUE)
            DrawPixels(*painter, off, m_pen.Mode == pmBlack || m_pen.Mode == pmWhite ? color : ToQColor(GetBkColor()));
    }
    painter->restore();
}

void QtCanvas::LineTo(int x, int y)
{
    TPoint points[2] = {m_penPos, TPoint{x, y}};
    m_penPos = points[1];
    DrawPixelLines(points, 2);
}

void QtCanvas::Polyline(const TPoint* points, int count)
{
    DrawPixelLines(points, count);
}

void QtCanvas::Polygon(const TPoint* points, int count)
{
    QPainter* painter = Painter();
    if (!painter || count < 2)
        return;
    QPolygon polygon;
    for (int i = 0; i < count; ++i)
        polygon << QPoint(points[i].X, points[i].Y);
    painter->save();
    if (PreparePainter(*painter, m_pen, EffectivePenStyle(), m_brush, true, GetBkMode() == OPAQUE, GetBkColor()))
        painter->drawPolygon(polygon, Qt::OddEvenFill);
    painter->restore();
}

// Draws a shape of the box with GDI's extents: a one-pixel pen outlines the pixels of the box's
// edges (right and bottom edges excluded); a wide pen is centred on that outline, or kept
// inside with psInsideFrame; a clear pen leaves the filled part one pixel smaller.
template <typename DrawShape>
static void DrawBoxShape(QPainter& painter, QRect box, const TPen& pen, TPenStyle style, const TBrush& brush,
    bool opaque, TColor background, DrawShape draw)
{
    if (box.width() <= 0 || box.height() <= 0)
        return;
    painter.save();
    if (PreparePainter(painter, pen, style, brush, true, opaque, background)) {
        if (style == psClear) {
            // Filled without an outline: [x1, x2 - 1) x [y1, y2 - 1).
            if (box.width() > 1 && box.height() > 1)
                draw(QRectF(box.x(), box.y(), box.width() - 1, box.height() - 1));
        } else if (pen.Width <= 1) {
            draw(QRectF(box.x(), box.y(), box.width() - 1, box.height() - 1));
        } else {
            double inset = style == psInsideFrame ? pen.Width / 2.0 : 0.5;
            QRectF path(box.x() + inset, box.y() + inset, box.width() - 2 * inset, box.height() - 2 * inset);
            if (path.width() > 0 && path.height() > 0)
                draw(path);
        }
    }
    painter.restore();
}

void QtCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    QPainter* painter = Painter();
    if (!painter)
        return;
    QRect box = NormalizedBox(x1, y1, x2, y2);
    TPenStyle style = EffectivePenStyle();
    if (style == psClear) {
        // Qt draws an outline-less rectangle by filling it; fill exactly the pixels GDI does.
        painter->save();
        if (PreparePainter(*painter, m_pen, style, m_brush, true, false, GetBkColor()) && m_brush.Style != bsClear)
            painter->fillRect(QRect(box.x(), box.y(), box.width() - 1, box.height() - 1), painter->brush());
        painter->restore();
        return;
    }
    DrawBoxShape(*painter, box, m_pen, style, m_brush, GetBkMode() == OPAQUE, GetBkColor(), [&](const QRectF& r) {
        if (m_pen.Width > 1) {
            painter->drawRect(r);
            return;
        }
        // The inside first, then the outline, so that no pixel is painted twice (which a raster
        // operation such as XOR would undo). The outline covers columns left..right + 1 of
        // `outline` (Qt widens a drawn QRect by one), so the inside runs to its right edge.
        QRect outline = r.toRect();
        if (painter->brush().style() != Qt::NoBrush && outline.width() > 1 && outline.height() > 1)
            painter->fillRect(outline.adjusted(1, 1, 0, 0), painter->brush());
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(outline);
    });
}

void QtCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    QPainter* painter = Painter();
    if (!painter)
        return;
    DrawBoxShape(*painter, NormalizedBox(x1, y1, x2, y2), m_pen, EffectivePenStyle(), m_brush, GetBkMode() == OPAQUE,
        GetBkColor(),
        [&](const QRectF& r) { painter->drawEllipse(r); });
}

void QtCanvas::RoundRect(int x1, int y1, int x2, int y2, int w, int h)
{
    QPainter* painter = Painter();
    if (!painter)
        return;
    DrawBoxShape(*painter, NormalizedBox(x1, y1, x2, y2), m_pen, EffectivePenStyle(), m_brush, GetBkMode() == OPAQUE,
        GetBkColor(),
        [&](const QRectF& r) { painter->drawRoundedRect(r, std::abs(w) / 2.0, std::abs(h) / 2.0, Qt::AbsoluteSize); });
}

void QtCanvas::FillRect(const TRect& rect)
{
    QPainter* painter = Painter();
    if (!painter || m_brush.Style == bsClear || rect.IsEmpty())
        return;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setBackgroundMode(Qt::OpaqueMode);
    painter->setBackground(QBrush(ToQColor(m_brush.Color)));
    if (m_brush.Style != bsSolid)
        painter->setBackgroundMode(Qt::TransparentMode);
    painter->fillRect(ToQRect(rect), QBrush(ToQColor(m_brush.Color), QtBrushStyle(m_brush.Style)));
    painter->restore();
}

void QtCanvas::FrameRect(const TRect& rect)
{
    QPainter* painter = Painter();
    if (!painter || rect.IsEmpty())
        return;
    QColor color = ToQColor(m_brush.Color);
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    int w = rect.Width();
    int h = rect.Height();
    painter->fillRect(QRect(rect.Left, rect.Top, w, 1), color);
    painter->fillRect(QRect(rect.Left, rect.Bottom - 1, w, 1), color);
    painter->fillRect(QRect(rect.Left, rect.Top, 1, h), color);
    painter->fillRect(QRect(rect.Right - 1, rect.Top, 1, h), color);
    painter->restore();
}

void QtCanvas::InvertRect(const TRect& rect)
{
    QPainter* painter = Painter();
    if (!painter || rect.IsEmpty() || !SupportsRasterOps(*painter))
        return;
    painter->save();
    painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    painter->fillRect(ToQRect(rect), Qt::black);
    painter->restore();
}

void QtCanvas::DrawFocusRect(const TRect& rect)
{
    QPainter* painter = Painter();
    if (!painter || rect.IsEmpty() || !SupportsRasterOps(*painter))
        return;
    // Every other pixel of the frame, inverted: drawing the frame again restores it.
    QPolygon dots;
    auto add = [&](int x, int y) {
        if (((x + y) & 1) == 0)
            dots << QPoint(x, y);
    };
    for (int x = rect.Left; x < rect.Right; ++x) {
        add(x, rect.Top);
        if (rect.Bottom - 1 > rect.Top)
            add(x, rect.Bottom - 1);
    }
    for (int y = rect.Top + 1; y < rect.Bottom - 1; ++y) {
        add(rect.Left, y);
        if (rect.Right - 1 > rect.Left)
            add(rect.Right - 1, y);
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    QPen pen(Qt::black);
    pen.setWidth(1);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->drawPoints(dots);
    painter->restore();
}

TColor QtCanvas::GetPixel(int x, int y)
{
    QImage* image = m_impl->Image;
    if (!image)
        return clInvalid;
    TPoint d = LPtoDP(TPoint{x, y});
    QPoint p = m_impl->BaseTransform.map(QPoint(d.X, d.Y));
    if (!image->rect().contains(p) || (m_clip && !m_clip->Contains(d.X, d.Y)))
        return clInvalid;
    return FromQRgb(image->pixel(p));
}

void QtCanvas::SetPixel(int x, int y, TColor color)
{
    QImage* image = m_impl->Image;
    TPoint d = LPtoDP(TPoint{x, y});
    bool direct = image && !m_clip && !m_impl->BaseClipping && m_impl->BaseTransform.isIdentity()
        && (image->format() == QImage::Format_RGB32 || image->format() == QImage::Format_ARGB32
            || image->format() == QImage::Format_ARGB32_Premultiplied);
    if (direct) {
        if (d.X < 0 || d.Y < 0 || d.X >= image->width() || d.Y >= image->height())
            return;
        reinterpret_cast<QRgb*>(image->scanLine(d.Y))[d.X] = ToQRgb(color);
        return;
    }
    QPainter* painter = Painter();
    if (!painter)
        return;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->fillRect(QRect(x, y, 1, 1), ToQColor(color));
    painter->restore();
}

namespace {

// The bitmap's pixels with its transparent colour made transparent when it is transparent.
QImage DrawableImage(const Bitmap& bitmap)
{
    const QImage& image = bitmap.Image();
    if (!bitmap.Transparent)
        return image;
    QImage copy = image.convertToFormat(QImage::Format_ARGB32);
    QRgb key = ToQRgb(bitmap.EffectiveTransparentColor()) & 0xFFFFFFu;
    for (int y = 0; y < copy.height(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
        for (int x = 0; x < copy.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == key)
                line[x] = 0;
    }
    return copy;
}

}

void QtCanvas::Draw(int x, int y, const Bitmap& bitmap)
{
    QPainter* painter = Painter();
    if (!painter || bitmap.Empty())
        return;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->drawImage(QPoint(x, y), DrawableImage(bitmap));
    painter->restore();
}

void QtCanvas::StretchDraw(const TRect& rect, const Bitmap& bitmap)
{
    QPainter* painter = Painter();
    if (!painter || bitmap.Empty() || rect.IsEmpty())
        return;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(ToQRect(rect), DrawableImage(bitmap));
    painter->restore();
}

void QtCanvas::CopyRect(const TRect& dest, const Bitmap& bitmap, const TRect& source)
{
    QPainter* painter = Painter();
    if (!painter || bitmap.Empty() || dest.IsEmpty() || source.IsEmpty())
        return;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->drawImage(ToQRect(dest), bitmap.Image(), ToQRect(source));
    painter->restore();
}

bool QtCanvas::DrawSvg(const TRect& rect, std::string_view svg)
{
    QPainter* painter = Painter();
    if (!painter || rect.IsEmpty())
        return false;
    QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    if (!renderer.isValid())
        return false;
    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    renderer.render(painter, QRectF(ToQRect(rect)));
    painter->restore();
    return true;
}

bool QtCanvas::CopyToBitmap(const TRect& source, Bitmap& bitmap)
{
    QImage* image = m_impl->Image;
    if (!image || source.IsEmpty())
        return false;
    // The rectangle on the image: through the mapping, then the borrowed painter's transform.
    QRect onImage = m_impl->BaseTransform.mapRect(ToQRect(LPtoDP(source)));
    Bitmap copy(onImage.width(), onImage.height());
    QImage& target = copy.Image();
    QRect inside = onImage.intersected(image->rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const QRgb* from = reinterpret_cast<const QRgb*>(image->constScanLine(y));
        QRgb* to = reinterpret_cast<QRgb*>(target.scanLine(y - onImage.top()));
        for (int x = inside.left(); x <= inside.right(); ++x)
            to[x - onImage.left()] = 0xFF000000u | from[x];
    }
    bitmap = std::move(copy);
    return true;
}

namespace {

// The characters of `text` from unit i on: one unit, or the two of a surrogate pair.
size_t UnitsAt(std::u16string_view text, size_t i)
{
    return QChar::isHighSurrogate(text[i]) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1]) ? 2 : 1;
}

char32_t CharacterAt(std::u16string_view text, size_t i)
{
    return UnitsAt(text, i) == 2 ? QChar::surrogateToUcs4(text[i], text[i + 1]) : char32_t(text[i]);
}

// What the characters of text stand for in the text of a printed page, per logical unit (on the
// first unit of a surrogate pair), where that is not the character alone (empty elsewhere). A
// reader of the page who orders its characters by their places and directions (pdftotext) reads
// a line that holds right-to-left text in runs: a right-to-left run goes on over every character
// that is not a left-to-right letter or a digit, and is read backwards.
//
// In a right-to-left paragraph that reader reads the line from its right end, and takes a digit,
// a Latin letter or punctuation that numbers use (a full stop, a comma, a hyphen) for the start
// of a left-to-right run that goes on leftwards over every blank and neutral up to the next
// right-to-left letter: the blank before a number or a Latin word, or after a full stop, then
// reads on the wrong side of it ("word .next", "AIMword"). A right-to-left mark is a right-to-left
// letter to that reader that the eye does not see: one stands left of each left-to-right run,
// and on both sides of each other character read right to left (the punctuation among
// right-to-left words), so that each reads alone.
//
// The reader knows no direction of a character beyond the basic plane (an emoji, a letter of a
// supplementary plane): it takes each for a neutral, which a right-to-left run it meets reads
// backwards with itself, in a paragraph of either direction. Such a character read right to left
// stands between right-to-left marks as the neutrals do; one read left to right between
// left-to-right marks, which keep it out of the runs of the other direction beside it.
std::vector<std::u16string> DirectionMarksForReaders(
    std::u16string_view text, const TCharacterPlacement& placement, bool rightToLeftParagraph)
{
    const size_t n = text.size();
    std::vector<size_t> logicalAt(n, n);
    for (size_t i = 0; i < n; ++i)
        if (placement.Order[i] < n)
            logicalAt[placement.Order[i]] = i;
    // Characters that stand by their own direction or that the reader passes over.
    auto passive = [&](char32_t c) {
        if (IsBiDiControl(c) || QChar::isSpace(c))
            return true;
        const QChar::Direction direction = QChar::direction(c);
        return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirNSM
            || direction == QChar::DirBN;
    };
    std::vector<std::u16string> marked(n);
    bool any = false;
    for (size_t i = 0; i < n; i += UnitsAt(text, i)) {
        const size_t units = UnitsAt(text, i);
        const char32_t c = CharacterAt(text, i);
        const bool beyondPlane = units == 2;
        if (QChar::isSurrogate(c) || passive(c) || (!rightToLeftParagraph && !beyondPlane))
            continue;
        const std::u16string_view character = text.substr(i, units);
        const bool rightToLeft = placement.RightToLeft[i] != 0;
        bool before = rightToLeft;
        if (!rightToLeft && rightToLeftParagraph) {
            // The left end of a left-to-right run.
            const unsigned v = placement.Order[i];
            const size_t left = v > 0 ? logicalAt[v - 1] : n;
            before = left >= n || placement.RightToLeft[left] != 0 || IsBiDiControl(text[left]);
        } else if (!rightToLeft) {
            before = false;
        }
        std::u16string& mark = marked[i];
        if (before)
            mark += u'\u200F';
        if (beyondPlane && !rightToLeft)
            mark += u'\u200E';
        mark += character;
        if (rightToLeft)
            mark += u'\u200F';
        else if (beyondPlane)
            mark += u'\u200E';
        any = true;
    }
    if (!any)
        marked.clear();
    return marked;
}

} // namespace

void QtCanvas::DrawTextRun(const TextRun& run)
{
    QPainter* painter = Painter();
    if (!painter)
        return;
    TTextMetric tm = GetTextMetrics();
    std::u16string_view text = run.Text;
    const std::vector<int>* advances = &run.Advances;
    std::u16string visualText;
    std::vector<std::u16string> printed; // what each unit drawn stands for, where not itself
    std::vector<int> visualAdvances;
    std::vector<std::u16string> marked; // per logical unit: what it stands for, with its marks

    // Right-to-left characters are shown in visual order. Text without any character at or
    // above U+0590 (where the first right-to-left script starts) in a left-to-right reading
    // keeps its order, so it skips the placement. Shaped text is drawn in logical order, its
    // clusters put in the placement's order.
    const bool rtlReading = (run.Align & TA_RTLREADING) || (run.Options & ETO_RTLREADING);
    // Text of one level (TA_ONEDIRECTION) reads in the reading's direction throughout.
    const bool oneRun = (run.Align & TA_ONEDIRECTION) != 0;
    const bool shaped = !(run.Options & ETO_GLYPH_INDEX) && IsShapedText(text);
    TCharacterPlacement placement;
    bool placed = false;
    if (!(run.Options & ETO_GLYPH_INDEX) && !text.empty()
        && (rtlReading || std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x0590; }))) {
        unsigned flags = oneRun ? GCP_REORDER | GCP_ONEDIRECTION : GCP_REORDER;
        placed = Metrics().GetCharacterPlacement(m_font, text, -1, flags, rtlReading, 0, placement)
            && placement.Order.size() == text.size();
        // Only a printed page's text carries them, for the lines of right-to-left paragraphs and
        // those of paragraphs put in visual order (which hold right-to-left text).
        if (placed && (run.Align & (TA_RTLPARAGRAPH | TA_ONEDIRECTION)) && placement.RightToLeft.size() == text.size()
            && PdfGlyphRecord::Of(painter->device()))
            marked = DirectionMarksForReaders(text, placement, (run.Align & TA_RTLPARAGRAPH) != 0);
        if (placed && !shaped) {
            // Characters read right to left that have a mirror image (brackets) are drawn as
            // their mirrors.
            auto shown = [&](size_t i) {
                const bool mirrored = i < placement.RightToLeft.size() && placement.RightToLeft[i] != 0
                    && !QChar::isSurrogate(text[i]) && QChar::hasMirrored(text[i]);
                return mirrored ? char16_t(QChar::mirroredChar(text[i])) : text[i];
            };
            bool changed = false;
            for (size_t i = 0; i < text.size() && !changed; ++i)
                changed = placement.Order[i] != i || shown(i) != text[i];
            if (changed) {
                visualText.assign(text.size(), u' ');
                visualAdvances.resize(text.size());
                printed.resize(text.size());
                for (size_t i = 0; i < text.size(); ++i) {
                    visualText[placement.Order[i]] = shown(i);
                    if (!marked.empty() && !marked[i].empty())
                        printed[placement.Order[i]] = marked[i];
                    else if (shown(i) != text[i])
                        printed[placement.Order[i]] = std::u16string(1, text[i]);
                    visualAdvances[placement.Order[i]] = (*advances)[i];
                }
                text = visualText;
                advances = &visualAdvances;
            } else if (std::any_of(marked.begin(), marked.end(), [](const std::u16string& m) { return !m.empty(); })) {
                printed = marked;
            }
            // A reader of the printed page who orders its characters by their places and
            // directions takes a bracket or other neutral at the right end of right-to-left text
            // for part of a number or Latin word drawn right of it, which it reads left to right:
            // there the text stands with a right-to-left mark after it.
            if (rtlReading && !text.empty()) {
                const size_t last = text.size() >= 2 && UnitsAt(text, text.size() - 2) == 2 ? text.size() - 2
                                                                                          : text.size() - 1;
                const char32_t end = CharacterAt(text, last);
                const QChar::Direction direction = QChar::direction(end);
                if (direction != QChar::DirR && direction != QChar::DirAL && direction != QChar::DirL
                    && direction != QChar::DirWS && !QChar::isSurrogate(end) && !IsBiDiControl(end)
                    && (printed.size() != text.size() || !printed[last].ends_with(u'\u200F'))) {
                    printed.resize(text.size());
                    if (printed[last].empty())
                        printed[last] = text.substr(last);
                    printed[last] += u'\u200F';
                }
            }
        }
    }
    // Left-to-right text standing on its own in a right-to-left paragraph (a list's number) starts
    // with a right-to-left mark in the page's text, at its left end: a reader of the page who
    // orders its characters by their places and directions otherwise takes the blank left of it,
    // before the paragraph's first word, for part of its run and reads the two as one word.
    if ((run.Align & TA_RTLPARAGRAPH) && !rtlReading && !shaped && !(run.Options & ETO_GLYPH_INDEX) && !text.empty()
        && !QChar::isLowSurrogate(text.front()) && (printed.empty() || !printed.front().starts_with(u'\u200F'))) {
        printed.resize(text.size());
        printed.front() = u'\u200F' + (printed.front().empty() ? std::u16string(text.substr(0, UnitsAt(text, 0))) : printed.front());
    }

    // Where the text's top-left corner lies relative to the reference point, before turning.
    int left = 0;
    switch (run.Align & TA_CENTER) {
    case TA_RIGHT: left = -run.Width; break;
    case TA_CENTER: left = -run.Width / 2; break;
    default: break;
    }
    int top = 0;
    switch (run.Align & TA_BASELINE) {
    case TA_BASELINE: top = -tm.tmAscent; break;
    case TA_BOTTOM: top = -tm.tmHeight; break;
    default: break;
    }

    painter->save();
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::TextAntialiasing, true);
    QColor background = ToQColor(GetBkColor());
    if (run.Opaque && run.Rect)
        painter->fillRect(ToQRect(*run.Rect), background);
    if (run.Clip && run.Rect)
        painter->setClipRect(ToQRect(*run.Rect), Qt::IntersectClip);

    painter->translate(run.X, run.Y);
    if (m_font.Escapement != 0)
        painter->rotate(-m_font.Escapement / 10.0);
    if (run.Background && !run.Opaque)
        painter->fillRect(QRect(left, top, run.Width, tm.tmHeight), background);

    QColor color = ToQColor(m_font.Color);
    painter->setPen(color);
    if (shaped)
        QtDrawShapedText(*painter, m_font, text, *advances, placed ? &placement.Order : nullptr, left, top + tm.tmAscent,
            placed ? &placement.RightToLeft : nullptr, marked.empty() ? nullptr : &marked);
    else
        QtDrawGlyphs(*painter, m_font, text, run.Options & ETO_GLYPH_INDEX, *advances, left, top + tm.tmAscent,
            printed.empty() ? nullptr : &printed);

    if (m_font.Style & (fsUnderline | fsStrikeOut)) {
        TOutlineTextMetric otm;
        bool outline = GetOutlineTextMetrics(otm);
        int baseline = top + tm.tmAscent;
        if (m_font.Style & fsUnderline) {
            int size = outline ? otm.otmsUnderscoreSize : std::max(1, tm.tmHeight / 14);
            int position = outline ? otm.otmsUnderscorePosition : -std::max(1, tm.tmDescent / 2);
            painter->fillRect(QRect(left, baseline - position, run.Width, std::max(1, size)), color);
        }
        if (m_font.Style & fsStrikeOut) {
            int size = outline ? otm.otmsStrikeoutSize : std::max(1, tm.tmHeight / 14);
            int position = outline ? otm.otmsStrikeoutPosition : tm.tmAscent / 3;
            painter->fillRect(QRect(left, baseline - position, run.Width, std::max(1, size)), color);
        }
    }
    painter->restore();
}

}
