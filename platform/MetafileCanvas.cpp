// The metafile canvas, and the EMF writer: a paint device whose engine turns what QPainter plays
// from a recorded picture into EMF records.
#include "platform/MetafileCanvas.h"

#include "platform/Metafile.h"

#include <QImage>
#include <QLinearGradient>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPicture>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qv {

namespace detail {

MetafileRecordingTarget::MetafileRecordingTarget()
    : Picture(std::make_shared<QPicture>())
{
}

MetafileRecordingTarget::~MetafileRecordingTarget() = default;

}

MetafileCanvas::MetafileCanvas(Metafile& metafile)
    : QtCanvas(static_cast<QPaintDevice&>(*Picture))
    , m_metafile(&metafile)
{
}

MetafileCanvas::~MetafileCanvas()
{
    Finish();
}

void MetafileCanvas::Finish()
{
    if (!m_metafile)
        return;
    EndPaint();
    Metafile* metafile = m_metafile;
    m_metafile = nullptr;
    // The metafile gets a copy of its own: a later painter on this canvas would start the
    // recorded picture afresh.
    auto copy = std::make_shared<QPicture>();
    copy->setData(Picture->data(), Picture->size());
    metafile->TakeRecording(std::move(copy));
}

void Metafile::TakeRecording(std::shared_ptr<const QPicture> picture)
{
    int width = Width;
    int height = Height;
    m_data = WriteEmf(*picture, width, height);
    m_enhanced = true;
    m_drawing.reset();
    m_recording = std::move(picture);
    Width = width;
    Height = height;
}

// --- the EMF writer -----------------------------------------------------------------------------

namespace {

// Logical units per pixel in the written records: glyph outlines keep their shape when the
// picture is drawn larger.
constexpr int Sub = 16;

// Record types and stock objects of the format.
enum : std::uint32_t {
    EmrHeader = 1,
    EmrPolyPolygon = 8,
    EmrSetWindowExtEx = 9,
    EmrSetWindowOrgEx = 10,
    EmrSetViewportExtEx = 11,
    EmrSetViewportOrgEx = 12,
    EmrEof = 14,
    EmrSetMapMode = 17,
    EmrSetBkMode = 18,
    EmrSetPolyFillMode = 19,
    EmrSelectObject = 37,
    EmrCreateBrushIndirect = 39,
    EmrDeleteObject = 40,
    EmrStretchDIBits = 81,
};
constexpr std::uint32_t NullBrush = 0x80000005u;
constexpr std::uint32_t NullPen = 0x80000008u;

// The records as they are written, their count and the device pixels they cover.
class EmfOut {
public:
    void Put32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            Bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    void PutInt(long long v) { Put32(static_cast<std::uint32_t>(static_cast<std::int32_t>(v))); }
    void Set32(std::size_t offset, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            Bytes[offset + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    // A record begins with its type and a size that End fills in.
    std::size_t Begin(std::uint32_t type)
    {
        const std::size_t start = Bytes.size();
        Put32(type);
        Put32(0);
        return start;
    }
    void End(std::size_t start)
    {
        while (Bytes.size() % 4)
            Bytes.push_back('\0');
        Set32(start + 4, static_cast<std::uint32_t>(Bytes.size() - start));
        ++Records;
    }
    void Simple(std::uint32_t type, std::initializer_list<long long> values)
    {
        const std::size_t start = Begin(type);
        for (long long v : values)
            PutInt(v);
        End(start);
    }
    // A record's bounds in device pixels (inclusive), added to the picture's.
    void PutBounds(const QRect& box)
    {
        Drawn = Drawn.united(box);
        for (int v : {box.left(), box.top(), box.right(), box.bottom()})
            PutInt(v);
    }

    std::string Bytes;
    std::uint32_t Records = 0;
    QRect Drawn;
};

long long Logical(double pixels)
{
    return std::llround(std::clamp(pixels * Sub, -2.0e9, 2.0e9));
}

QColor BrushColor(const QBrush& brush)
{
    if (const QGradient* gradient = brush.gradient())
        return gradient->stops().isEmpty() ? QColor() : gradient->stops().front().second;
    return brush.color();
}

// Paints into EmfOut. State is read from the painter when a primitive arrives, in device
// coordinates through the painter's combined transform.
class EmfPaintEngine : public QPaintEngine {
public:
    explicit EmfPaintEngine(EmfOut& out)
        : QPaintEngine(AllFeatures)
        , m_out(out)
    {
    }
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return User; }
    void updateState(const QPaintEngineState&) override { }

    void drawPath(const QPainterPath& path) override
    {
        Fill(painter()->combinedTransform().map(path), painter()->brush());
        Stroke(path);
    }

    void drawPolygon(const QPointF* points, int count, PolygonDrawMode mode) override
    {
        if (count < 2)
            return;
        QPainterPath path(points[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(points[i]);
        if (mode != PolylineMode) {
            path.closeSubpath();
            path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
            Fill(painter()->combinedTransform().map(path), painter()->brush());
        }
        Stroke(path);
    }

    void drawPixmap(const QRectF& rect, const QPixmap& pixmap, const QRectF& source) override
    {
        drawImage(rect, pixmap.toImage(), source, Qt::AutoColor);
    }

    void drawImage(const QRectF& rect, const QImage& image, const QRectF& source, Qt::ImageConversionFlags) override
    {
        const QPainter& p = *painter();
        QRectF target = p.combinedTransform().mapRect(rect);
        QRectF from = source;
        if (target.isEmpty() || from.isEmpty())
            return;
        if (p.hasClipping()) {
            // The part of the image inside the clip's box.
            const QRectF visible = target.intersected(p.combinedTransform().map(p.clipPath()).boundingRect());
            if (visible.isEmpty())
                return;
            const double sx = from.width() / target.width(), sy = from.height() / target.height();
            from = QRectF(from.x() + (visible.x() - target.x()) * sx, from.y() + (visible.y() - target.y()) * sy,
                visible.width() * sx, visible.height() * sy);
            target = visible;
        }
        QImage part = image.copy(from.toAlignedRect());
        if (part.isNull())
            return;
        if (part.hasAlphaChannel()) {
            // The records' bitmaps are opaque: what shows through is white.
            QImage opaque(part.size(), QImage::Format_RGB32);
            opaque.fill(Qt::white);
            QPainter(&opaque).drawImage(0, 0, part);
            part = opaque;
        } else {
            part = part.convertToFormat(QImage::Format_RGB32);
        }
        const int w = part.width(), h = part.height();
        const std::size_t start = m_out.Begin(EmrStretchDIBits);
        m_out.PutBounds(target.toAlignedRect());
        m_out.PutInt(Logical(target.x()));
        m_out.PutInt(Logical(target.y()));
        for (long long v : {0, 0, w, h})
            m_out.PutInt(v);
        m_out.Put32(80);                                  // the bitmap header, after this part
        m_out.Put32(40);
        m_out.Put32(120);                                 // the bits, after the header
        m_out.Put32(static_cast<std::uint32_t>(w * h * 4));
        m_out.Put32(0);                                   // colours as RGB values
        m_out.Put32(0x00CC0020u);                         // copied
        m_out.PutInt(Logical(target.x() + target.width()) - Logical(target.x()));
        m_out.PutInt(Logical(target.y() + target.height()) - Logical(target.y()));
        for (long long v : {40, w, h})
            m_out.PutInt(v);
        m_out.Put32(1 | (32u << 16));                     // one plane, 32 bits a pixel
        m_out.Put32(0);
        m_out.Put32(static_cast<std::uint32_t>(w * h * 4));
        for (std::uint32_t v : {3780u, 3780u, 0u, 0u})
            m_out.Put32(v);
        // Rows bottom up, each pixel as blue, green, red and a spare byte.
        for (int y = h - 1; y >= 0; --y) {
            const auto* row = reinterpret_cast<const QRgb*>(part.constScanLine(y));
            for (int x = 0; x < w; ++x)
                m_out.Put32(row[x] & 0x00FFFFFFu);
        }
        m_out.End(start);
    }

private:
    // The outline of a stroke filled with the pen's brush; a cosmetic pen is as wide in device
    // pixels whatever the transform.
    void Stroke(const QPainterPath& path)
    {
        const QPen pen = painter()->pen();
        if (pen.style() == Qt::NoPen || pen.brush().style() == Qt::NoBrush || path.isEmpty())
            return;
        const QTransform transform = painter()->combinedTransform();
        QPainterPathStroker stroker(pen);
        QPainterPath outline;
        if (pen.isCosmetic()) {
            stroker.setWidth(std::max(pen.widthF(), 1.0));
            outline = stroker.createStroke(transform.map(path));
        } else {
            outline = transform.map(stroker.createStroke(path));
        }
        outline.setFillRule(Qt::WindingFill);
        Fill(outline, pen.brush());
    }

    // The area of a path in device pixels, cut to the clip, filled with the brush.
    void Fill(QPainterPath path, const QBrush& brush)
    {
        if (brush.style() == Qt::NoBrush || path.isEmpty())
            return;
        const QColor color = BrushColor(brush);
        if (!color.isValid() || color.alpha() == 0)
            return;
        const QPainter& p = *painter();
        if (p.hasClipping())
            path = path.intersected(p.combinedTransform().map(p.clipPath()));
        std::vector<QPolygonF> polygons;
        std::size_t points = 0;
        for (const QPolygonF& polygon : path.toSubpathPolygons()) {
            if (polygon.size() < 3)
                continue;
            polygons.push_back(polygon);
            points += static_cast<std::size_t>(polygon.size());
        }
        if (polygons.empty())
            return;

        // Qt's line patterns are the format's hatches; every other brush is solid.
        static const std::pair<Qt::BrushStyle, std::uint32_t> hatches[] = {{Qt::HorPattern, 0}, {Qt::VerPattern, 1},
            {Qt::FDiagPattern, 2}, {Qt::BDiagPattern, 3}, {Qt::CrossPattern, 4}, {Qt::DiagCrossPattern, 5}};
        std::uint32_t style = 0;
        std::uint32_t hatch = 0;
        for (const auto& [qtStyle, index] : hatches)
            if (brush.style() == qtStyle) {
                style = 2;
                hatch = index;
            }
        m_out.Simple(EmrCreateBrushIndirect,
            {1, style, color.red() | (color.green() << 8) | (color.blue() << 16), hatch});
        m_out.Simple(EmrSelectObject, {1});
        m_out.Simple(EmrSetPolyFillMode, {path.fillRule() == Qt::WindingFill ? 2 : 1});
        const std::size_t start = m_out.Begin(EmrPolyPolygon);
        m_out.PutBounds(path.boundingRect().toAlignedRect());
        m_out.Put32(static_cast<std::uint32_t>(polygons.size()));
        m_out.Put32(static_cast<std::uint32_t>(points));
        for (const QPolygonF& polygon : polygons)
            m_out.Put32(static_cast<std::uint32_t>(polygon.size()));
        for (const QPolygonF& polygon : polygons)
            for (const QPointF& point : polygon) {
                m_out.PutInt(Logical(point.x()));
                m_out.PutInt(Logical(point.y()));
            }
        m_out.End(start);
        m_out.Simple(EmrSelectObject, {NullBrush});
        m_out.Simple(EmrDeleteObject, {1});
    }

    EmfOut& m_out;
};

// The device the recorded picture is played on: its size and the screen's resolution.
class EmfDevice : public QPaintDevice {
public:
    EmfDevice(EmfOut& out, int width, int height)
        : m_engine(out)
        , m_width(std::max(width, 1))
        , m_height(std::max(height, 1))
    {
    }
    QPaintEngine* paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return m_width;
        case PdmHeight: return m_height;
        case PdmWidthMM: return m_width * 254 / 960;
        case PdmHeightMM: return m_height * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return 0x7FFFFFFF;
        default: return QPaintDevice::metric(metric);
        }
    }

private:
    mutable EmfPaintEngine m_engine;
    int m_width;
    int m_height;
};

}

std::string WriteEmf(const QPicture& picture, int& width, int& height)
{
    // The drawing first, for the far edges of what it covers.
    EmfOut body;
    body.Simple(EmrSetMapMode, {8}); // anisotropic, the window and viewport set below
    body.Simple(EmrSetWindowOrgEx, {0, 0});
    body.Simple(EmrSetViewportOrgEx, {0, 0});
    body.Simple(EmrSetBkMode, {1}); // transparent: hatches leave their gaps alone
    body.Simple(EmrSelectObject, {NullPen});
    {
        EmfDevice device(body, width > 0 ? width : 32767, height > 0 ? height : 32767);
        QPainter painter(&device);
        painter.drawPicture(0, 0, picture);
    }
    const QRect drawn = body.Drawn;
    const auto extent = [](int set, int edge) { return set > 0 ? set : std::clamp(edge, 0, 100000); };
    width = extent(width, drawn.isEmpty() ? 0 : drawn.x() + drawn.width());
    height = extent(height, drawn.isEmpty() ? 0 : drawn.y() + drawn.height());

    EmfOut out;
    const std::size_t header = out.Begin(EmrHeader);
    if (drawn.isEmpty()) {
        for (int v : {0, 0, -1, -1})
            out.PutInt(v);
    } else {
        for (int v : {drawn.left(), drawn.top(), drawn.right(), drawn.bottom()})
            out.PutInt(v);
    }
    const auto frame = [](int pixels) { return std::llround(pixels * 2540.0 / 96); };
    for (long long v : {0LL, 0LL, frame(width), frame(height)})
        out.PutInt(v);
    out.Put32(0x464D4520u); // " EMF"
    out.Put32(0x00010000u);
    out.Put32(0);          // bytes, filled in below
    out.Put32(0);          // records, likewise
    out.Put32(2);          // handles (the one brush and the reserved one), no reserved word
    out.Put32(0);          // no description
    out.Put32(0);
    out.Put32(0);          // no palette
    // The reference device: a screen at 96 pixels per inch.
    for (std::uint32_t v : {1920u, 960u, 508u, 254u, 0u, 0u, 0u, 508000u, 254000u})
        out.Put32(v);
    out.End(header);
    out.Simple(EmrSetWindowExtEx, {std::max(width, 1) * Sub, std::max(height, 1) * Sub});
    out.Simple(EmrSetViewportExtEx, {std::max(width, 1), std::max(height, 1)});
    out.Bytes += body.Bytes;
    out.Records += body.Records;
    out.Simple(EmrEof, {0, 16, 20});
    out.Set32(header + 48, static_cast<std::uint32_t>(out.Bytes.size()));
    out.Set32(header + 52, out.Records);
    return std::move(out.Bytes);
}

}
