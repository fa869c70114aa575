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

// --- the EMF and WMF writers --------------------------------------------------------------------

namespace {

// Logical units per pixel in the written records: glyph outlines keep their shape when the
// picture is drawn larger.
constexpr int Sub = 16;

// Record types and stock objects of the enhanced format.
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

// What the painting of a recorded picture comes to: filled areas and images, in device pixels.
class RecordSink {
public:
    virtual ~RecordSink() = default;
    // Polygons (each of three points or more) filled with a solid colour or, with style 2, a
    // hatch; their bounds in device pixels.
    virtual void FillPolygons(const std::vector<QPolygonF>& polygons, const QRect& bounds, QColor color,
        std::uint32_t style, std::uint32_t hatch, bool winding) = 0;
    // An opaque 32-bit image stretched over the target rectangle.
    virtual void StretchImage(const QRectF& target, const QImage& image) = 0;
    // Every device pixel that the records cover.
    QRect Drawn;
};

// The little-endian bytes of a metafile as they are written.
struct Bytes {
    void Put16(std::uint16_t v)
    {
        Data.push_back(static_cast<char>(v & 0xFF));
        Data.push_back(static_cast<char>(v >> 8));
    }
    void Put32(std::uint32_t v)
    {
        Put16(static_cast<std::uint16_t>(v & 0xFFFF));
        Put16(static_cast<std::uint16_t>(v >> 16));
    }
    void Set16(std::size_t offset, std::uint16_t v)
    {
        Data[offset] = static_cast<char>(v & 0xFF);
        Data[offset + 1] = static_cast<char>(v >> 8);
    }
    void Set32(std::size_t offset, std::uint32_t v)
    {
        Set16(offset, static_cast<std::uint16_t>(v & 0xFFFF));
        Set16(offset + 2, static_cast<std::uint16_t>(v >> 16));
    }
    // The rows of an opaque image bottom up, each pixel as blue, green, red and a spare byte.
    void PutBits(const QImage& image)
    {
        for (int y = image.height() - 1; y >= 0; --y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x)
                Put32(row[x] & 0x00FFFFFFu);
        }
    }
    // The rows of an opaque image bottom up, each pixel as blue, green and red, each row
    // padded to four bytes: the bitmaps old-style metafiles carry.
    void PutBits24(const QImage& image)
    {
        for (int y = image.height() - 1; y >= 0; --y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                Data.push_back(static_cast<char>(qBlue(row[x])));
                Data.push_back(static_cast<char>(qGreen(row[x])));
                Data.push_back(static_cast<char>(qRed(row[x])));
            }
            Data.append(static_cast<std::size_t>((4 - image.width() * 3 % 4) % 4), '\0');
        }
    }
    // A device-independent bitmap header of an image of 32 or 24 bits a pixel.
    void PutBitmapHeader(int w, int h, int bits = 32)
    {
        Put32(40);
        Put32(static_cast<std::uint32_t>(w));
        Put32(static_cast<std::uint32_t>(h));
        Put32(1 | (static_cast<std::uint32_t>(bits) << 16)); // one plane
        Put32(0);
        Put32(static_cast<std::uint32_t>((w * bits + 31) / 32 * 4 * h));
        for (std::uint32_t v : {3780u, 3780u, 0u, 0u})
            Put32(v);
    }
    std::string Data;
};

std::uint32_t ColorRef(QColor color) { return color.red() | (color.green() << 8) | (color.blue() << 16); }

// The records of the enhanced format, their count.
class EmfOut : public RecordSink {
public:
    void Put32(std::uint32_t v) { B.Put32(v); }
    void PutInt(long long v) { Put32(static_cast<std::uint32_t>(static_cast<std::int32_t>(v))); }
    // A record begins with its type and a size that End fills in.
    std::size_t Begin(std::uint32_t type)
    {
        const std::size_t start = B.Data.size();
        Put32(type);
        Put32(0);
        return start;
    }
    void End(std::size_t start)
    {
        while (B.Data.size() % 4)
            B.Data.push_back('\0');
        B.Set32(start + 4, static_cast<std::uint32_t>(B.Data.size() - start));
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

    void FillPolygons(const std::vector<QPolygonF>& polygons, const QRect& bounds, QColor color, std::uint32_t style,
        std::uint32_t hatch, bool winding) override;
    void StretchImage(const QRectF& target, const QImage& image) override;

    Bytes B;
    std::uint32_t Records = 0;
};

long long Logical(double pixels)
{
    return std::llround(std::clamp(pixels * Sub, -2.0e9, 2.0e9));
}

void EmfOut::FillPolygons(const std::vector<QPolygonF>& polygons, const QRect& bounds, QColor color,
    std::uint32_t style, std::uint32_t hatch, bool winding)
{
    std::size_t points = 0;
    for (const QPolygonF& polygon : polygons)
        points += static_cast<std::size_t>(polygon.size());
    Simple(EmrCreateBrushIndirect, {1, style, ColorRef(color), hatch});
    Simple(EmrSelectObject, {1});
    Simple(EmrSetPolyFillMode, {winding ? 2 : 1});
    const std::size_t start = Begin(EmrPolyPolygon);
    PutBounds(bounds);
    Put32(static_cast<std::uint32_t>(polygons.size()));
    Put32(static_cast<std::uint32_t>(points));
    for (const QPolygonF& polygon : polygons)
        Put32(static_cast<std::uint32_t>(polygon.size()));
    for (const QPolygonF& polygon : polygons)
        for (const QPointF& point : polygon) {
            PutInt(Logical(point.x()));
            PutInt(Logical(point.y()));
        }
    End(start);
    Simple(EmrSelectObject, {NullBrush});
    Simple(EmrDeleteObject, {1});
}

void EmfOut::StretchImage(const QRectF& target, const QImage& part)
{
    const int w = part.width(), h = part.height();
    const std::size_t start = Begin(EmrStretchDIBits);
    PutBounds(target.toAlignedRect());
    PutInt(Logical(target.x()));
    PutInt(Logical(target.y()));
    for (long long v : {0, 0, w, h})
        PutInt(v);
    Put32(80);  // the bitmap header, after this part
    Put32(40);
    Put32(120); // the bits, after the header
    Put32(static_cast<std::uint32_t>(w * h * 4));
    Put32(0);           // colours as RGB values
    Put32(0x00CC0020u); // copied
    PutInt(Logical(target.x() + target.width()) - Logical(target.x()));
    PutInt(Logical(target.y() + target.height()) - Logical(target.y()));
    B.PutBitmapHeader(w, h);
    B.PutBits(part);
    End(start);
}

// Record functions of the old format.
enum : std::uint16_t {
    MetaEof = 0x0000,
    MetaSetBkMode = 0x0102,
    MetaSetPolyFillMode = 0x0106,
    MetaSetWindowOrg = 0x020B,
    MetaSetWindowExt = 0x020C,
    MetaSelectObject = 0x012D,
    MetaDeleteObject = 0x01F0,
    MetaCreatePenIndirect = 0x02FA,
    MetaCreateBrushIndirect = 0x02FC,
    MetaPolyPolygon = 0x0538,
    MetaStretchDIB = 0x0F43,
};

// The records of the old format in 16-bit logical units of `scale` per pixel; its object table
// holds a pen that draws nothing (0), a brush that fills nothing (1) and the brush of a fill (2).
class WmfOut : public RecordSink {
public:
    explicit WmfOut(int scale)
        : m_scale(scale)
    {
    }
    // A record of 16-bit values after its size and function.
    void Simple(std::uint16_t function, std::initializer_list<int> values)
    {
        const std::size_t start = Begin(function);
        for (int v : values)
            B.Put16(static_cast<std::uint16_t>(v));
        End(start);
    }
    std::size_t Begin(std::uint16_t function)
    {
        const std::size_t start = B.Data.size();
        B.Put32(0);
        B.Put16(function);
        return start;
    }
    void End(std::size_t start)
    {
        const std::uint32_t words = static_cast<std::uint32_t>((B.Data.size() - start) / 2);
        B.Set32(start, words);
        LargestRecord = std::max(LargestRecord, words);
    }
    std::int16_t Coordinate(double pixels) const
    {
        return static_cast<std::int16_t>(std::clamp<long long>(std::llround(pixels * m_scale), -32768, 32767));
    }

    void FillPolygons(const std::vector<QPolygonF>& polygons, const QRect& bounds, QColor color, std::uint32_t style,
        std::uint32_t hatch, bool winding) override
    {
        // A record holds at most 65535 points, each polygon at most 32767.
        std::size_t points = 0;
        for (const QPolygonF& polygon : polygons)
            points += static_cast<std::size_t>(polygon.size());
        if (polygons.size() > 32767 || points > 65535)
            return;
        Drawn = Drawn.united(bounds);
        // Hatches leave their gaps alone; solid fills are left opaque, which some readers draw
        // the same way whatever the background mode.
        if (style == 2)
            Simple(MetaSetBkMode, {1});
        std::size_t start = Begin(MetaCreateBrushIndirect);
        B.Put16(static_cast<std::uint16_t>(style));
        B.Put32(ColorRef(color));
        B.Put16(static_cast<std::uint16_t>(hatch));
        End(start);
        Simple(MetaSelectObject, {2});
        Simple(MetaSetPolyFillMode, {winding ? 2 : 1});
        start = Begin(MetaPolyPolygon);
        B.Put16(static_cast<std::uint16_t>(polygons.size()));
        for (const QPolygonF& polygon : polygons)
            B.Put16(static_cast<std::uint16_t>(polygon.size()));
        for (const QPolygonF& polygon : polygons)
            for (const QPointF& point : polygon) {
                B.Put16(static_cast<std::uint16_t>(Coordinate(point.x())));
                B.Put16(static_cast<std::uint16_t>(Coordinate(point.y())));
            }
        End(start);
        Simple(MetaSelectObject, {1});
        Simple(MetaDeleteObject, {2});
        if (style == 2)
            Simple(MetaSetBkMode, {2});
    }

    void StretchImage(const QRectF& target, const QImage& part) override
    {
        const int w = part.width(), h = part.height();
        if (w > 32767 || h > 32767)
            return;
        Drawn = Drawn.united(target.toAlignedRect());
        const std::size_t start = Begin(MetaStretchDIB);
        B.Put32(0x00CC0020u); // copied
        B.Put16(0);           // colours as RGB values
        const int x = Coordinate(target.x()), y = Coordinate(target.y());
        for (int v : {h, w, 0, 0, Coordinate(target.y() + target.height()) - y,
                 Coordinate(target.x() + target.width()) - x, y, x})
            B.Put16(static_cast<std::uint16_t>(v));
        B.PutBitmapHeader(w, h, 24);
        B.PutBits24(part);
        End(start);
    }

    Bytes B;
    std::uint32_t LargestRecord = 3;

private:
    int m_scale;
};

QColor BrushColor(const QBrush& brush)
{
    if (const QGradient* gradient = brush.gradient())
        return gradient->stops().isEmpty() ? QColor() : gradient->stops().front().second;
    return brush.color();
}

// Paints into a record sink. State is read from the painter when a primitive arrives, in device
// coordinates through the painter's combined transform.
class RecordPaintEngine : public QPaintEngine {
public:
    explicit RecordPaintEngine(RecordSink& out)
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
        m_out.StretchImage(target, part);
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
        for (const QPolygonF& polygon : path.toSubpathPolygons())
            if (polygon.size() >= 3)
                polygons.push_back(polygon);
        if (polygons.empty())
            return;

        // Qt's line patterns are the formats' hatches; every other brush is solid.
        static const std::pair<Qt::BrushStyle, std::uint32_t> hatches[] = {{Qt::HorPattern, 0}, {Qt::VerPattern, 1},
            {Qt::FDiagPattern, 2}, {Qt::BDiagPattern, 3}, {Qt::CrossPattern, 4}, {Qt::DiagCrossPattern, 5}};
        std::uint32_t style = 0;
        std::uint32_t hatch = 0;
        for (const auto& [qtStyle, index] : hatches)
            if (brush.style() == qtStyle) {
                style = 2;
                hatch = index;
            }
        m_out.FillPolygons(polygons, path.boundingRect().toAlignedRect(), color, style, hatch,
            path.fillRule() == Qt::WindingFill);
    }

    RecordSink& m_out;
};

// The device the recorded picture is played on: its size and the screen's resolution.
class RecordDevice : public QPaintDevice {
public:
    RecordDevice(RecordSink& out, int width, int height)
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
        // Asked by every painter that begins; without an answer Qt warns each time.
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return QPaintDevice::metric(metric);
        }
    }

private:
    mutable RecordPaintEngine m_engine;
    int m_width;
    int m_height;
};

}

namespace {

// Plays the picture onto the sink on a device of the given size (32767 where a side is not set),
// then makes each side that is not set reach from the origin to the far edge of what was drawn.
void PlayPicture(const QPicture& picture, RecordSink& sink, int& width, int& height)
{
    {
        RecordDevice device(sink, width > 0 ? width : 32767, height > 0 ? height : 32767);
        QPainter painter(&device);
        painter.drawPicture(0, 0, picture);
    }
    const QRect drawn = sink.Drawn;
    const auto extent = [](int set, int edge) { return set > 0 ? set : std::clamp(edge, 0, 100000); };
    width = extent(width, drawn.isEmpty() ? 0 : drawn.x() + drawn.width());
    height = extent(height, drawn.isEmpty() ? 0 : drawn.y() + drawn.height());
}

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
    PlayPicture(picture, body, width, height);
    const QRect drawn = body.Drawn;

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
    out.B.Data += body.B.Data;
    out.Records += body.Records;
    out.Simple(EmrEof, {0, 16, 20});
    out.B.Set32(header + 48, static_cast<std::uint32_t>(out.B.Data.size()));
    out.B.Set32(header + 52, out.Records);
    return std::move(out.B.Data);
}

std::string WriteWmf(const QPicture& picture, int& width, int& height)
{
    // The coordinates are 16-bit: as many units per pixel as the larger side leaves room for.
    const int side = std::max({width, height, 1});
    const int scale = std::clamp(32767 / side, 1, Sub);
    WmfOut body(scale);
    PlayPicture(picture, body, width, height);

    WmfOut out(scale);
    // The placeable header: the picture's box in logical units and the units of an inch.
    const std::int16_t right = out.Coordinate(std::max(width, 1)), bottom = out.Coordinate(std::max(height, 1));
    out.B.Put32(0x9AC6CDD7u);
    out.B.Put16(0);
    for (std::int16_t v : {std::int16_t(0), std::int16_t(0), right, bottom})
        out.B.Put16(static_cast<std::uint16_t>(v));
    out.B.Put16(static_cast<std::uint16_t>(96 * scale));
    out.B.Put32(0);
    std::uint16_t checksum = 0;
    for (std::size_t i = 0; i < 20; i += 2)
        checksum ^= static_cast<std::uint16_t>(static_cast<unsigned char>(out.B.Data[i])
            | (static_cast<unsigned char>(out.B.Data[i + 1]) << 8));
    out.B.Put16(checksum);
    // The metafile header: in memory, 9 words, version 3; its size and largest record below.
    const std::size_t header = out.B.Data.size();
    for (std::uint16_t v : {1, 9, 0x0300})
        out.B.Put16(v);
    out.B.Put32(0);
    out.B.Put16(3); // objects: the pen, the empty brush and a fill's brush
    out.B.Put32(0);
    out.B.Put16(0);
    out.Simple(MetaSetWindowOrg, {0, 0});
    out.Simple(MetaSetWindowExt, {bottom, right});
    // A pen that draws nothing, so that no fill is outlined (object 0), and a brush that draws
    // nothing, selected while a fill's brush is deleted (object 1).
    std::size_t start = out.Begin(MetaCreatePenIndirect);
    for (int v : {5, 0, 0})
        out.B.Put16(static_cast<std::uint16_t>(v));
    out.B.Put32(0);
    out.End(start);
    out.Simple(MetaSelectObject, {0});
    start = out.Begin(MetaCreateBrushIndirect);
    out.B.Put16(1);
    out.B.Put32(0);
    out.B.Put16(0);
    out.End(start);
    out.Simple(MetaSelectObject, {1});
    // A frame of the picture's size drawn with them: readers that size a picture by what its
    // records cover see all of it.
    start = out.Begin(MetaPolyPolygon);
    for (int v : {1, 5, 0, 0, int(right), 0, int(right), int(bottom), 0, int(bottom), 0, 0})
        out.B.Put16(static_cast<std::uint16_t>(v));
    out.End(start);
    out.B.Data += body.B.Data;
    out.Simple(MetaEof, {});
    out.B.Set32(header + 6, static_cast<std::uint32_t>((out.B.Data.size() - header) / 2));
    out.B.Set32(header + 12, std::max(out.LargestRecord, body.LargestRecord));
    return std::move(out.B.Data);
}

}
