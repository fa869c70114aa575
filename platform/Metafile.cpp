// Metafiles: header sizes, record checks, the placeable header for bare WMF records, extraction of
// a lone bitmap, drawing through SVG made by libwmf (WMF) or libemf2svg (EMF), and playing back
// a recorded drawing.
#include "platform/Metafile.h"

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/MetafileCanvas.h"
#include "platform/QtCanvas.h"
#include "platform/QtConvert.h"

#include <QFile>
#include <QPainter>
#include <QPicture>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

extern "C" {
#include <emf2svg.h>
#include <libwmf/api.h>
#include <libwmf/svg.h>
}

namespace qv {

namespace {

constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7u;
constexpr std::size_t PlaceableSize = 22;
// Metafiles larger than this are kept but not drawn.
constexpr std::size_t MaxDrawnBytes = 64u << 20;

std::uint32_t MfU32(std::string_view b, std::size_t offset)
{
    return std::uint32_t(static_cast<unsigned char>(b[offset])) | (std::uint32_t(static_cast<unsigned char>(b[offset + 1])) << 8)
        | (std::uint32_t(static_cast<unsigned char>(b[offset + 2])) << 16)
        | (std::uint32_t(static_cast<unsigned char>(b[offset + 3])) << 24);
}
std::uint16_t MfU16(std::string_view b, std::size_t offset)
{
    return std::uint16_t(static_cast<unsigned char>(b[offset]) | (static_cast<unsigned char>(b[offset + 1]) << 8));
}
std::int16_t MfS16(std::string_view b, std::size_t offset) { return static_cast<std::int16_t>(MfU16(b, offset)); }
std::int32_t MfS32(std::string_view b, std::size_t offset) { return static_cast<std::int32_t>(MfU32(b, offset)); }

void Put16(std::string& s, std::uint16_t v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>(v >> 8));
}
void Put32(std::string& s, std::uint32_t v)
{
    Put16(s, std::uint16_t(v & 0xFFFF));
    Put16(s, std::uint16_t(v >> 16));
}

bool IsPlaceable(std::string_view b) { return b.size() >= PlaceableSize && MfU32(b, 0) == PlaceableKey; }

// The WMF records after the optional placeable header.
std::string_view WmfBody(std::string_view b) { return IsPlaceable(b) ? b.substr(PlaceableSize) : b; }

bool IsEmf(std::string_view b) { return b.size() >= 88 && MfU32(b, 0) == 1 && MfU32(b, 40) == 0x464D4520; }

// Walks the WMF records; calls visit(function, record) for each record before the end record.
template <class Visit>
bool WalkWmf(std::string_view bytes, Visit visit)
{
    const std::string_view body = WmfBody(bytes);
    if (body.size() < 18)
        return false;
    const std::uint16_t type = MfU16(body, 0);
    if ((type != 1 && type != 2) || MfU16(body, 2) != 9)
        return false;
    std::size_t pos = 18;
    while (pos + 6 <= body.size()) {
        const std::uint64_t words = MfU32(body, pos);
        const std::uint16_t function = MfU16(body, pos + 4);
        if (function == 0)
            return words >= 3;
        if (words < 3 || words * 2 > body.size() - pos)
            return false;
        if (!visit(function, body.substr(pos, static_cast<std::size_t>(words * 2))))
            return false;
        pos += static_cast<std::size_t>(words * 2);
    }
    return false;
}

double ClampSize(long long value) { return static_cast<double>(std::clamp(value, 0LL, 1000000LL)); }

}

bool WmfRecordsValid(std::string_view bytes)
{
    return WalkWmf(bytes, [](std::uint16_t, std::string_view) { return true; });
}

// --- the metafile -------------------------------------------------------------------------------

struct Metafile::Drawing {
    std::once_flag made;
    std::string svg;
};

Metafile::Metafile() = default;
Metafile::Metafile(const Metafile& other) = default;
Metafile& Metafile::operator=(const Metafile& other) = default;
Metafile::~Metafile() = default;

void Metafile::LoadFromBytes(std::string_view bytes)
{
    int width = 0;
    int height = 0;
    bool enhanced = false;
    if (IsEmf(bytes)) {
        // EMF: the frame rectangle in hundredths of a millimetre.
        enhanced = true;
        const long long frameWidth = static_cast<long long>(MfS32(bytes, 32)) - MfS32(bytes, 24);
        const long long frameHeight = static_cast<long long>(MfS32(bytes, 36)) - MfS32(bytes, 28);
        width = static_cast<int>(ClampSize((frameWidth * ScreenPixelsPerInch + 1270) / 2540));
        height = static_cast<int>(ClampSize((frameHeight * ScreenPixelsPerInch + 1270) / 2540));
    } else if (IsPlaceable(bytes)) {
        // Placeable WMF: bounding box in units of `inch` per inch.
        // A header that gives no units per inch is read at 1440 (twips), as other readers do.
        int inch = MfU16(bytes, 14);
        if (inch <= 0)
            inch = 1440;
        const int boxWidth = MfS16(bytes, 10) - MfS16(bytes, 6);
        const int boxHeight = MfS16(bytes, 12) - MfS16(bytes, 8);
        width = std::abs(boxWidth) * ScreenPixelsPerInch / inch;
        height = std::abs(boxHeight) * ScreenPixelsPerInch / inch;
    } else if (bytes.size() >= 18 && (MfU16(bytes, 0) == 1 || MfU16(bytes, 0) == 2) && MfU16(bytes, 2) == 9) {
        // A WMF without the placeable header declares no size.
    } else {
        throw Exception("Metafile is not valid");
    }
    m_data.assign(bytes.data(), bytes.size());
    m_enhanced = enhanced;
    m_drawing.reset();
    m_recording.reset();
    Width = width;
    Height = height;
}

void Metafile::LoadFromWindowsBits(std::string_view bits, int widthPx, int heightPx, int mappingMode, int extX, int extY)
{
    if (!WmfRecordsValid(bits) || IsPlaceable(bits))
        throw Exception("Invalid metafile");
    widthPx = std::clamp(widthPx, 0, 32767);
    heightPx = std::clamp(heightPx, 0, 32767);
    // Records drawn in a fixed mapping mode (the mode of the metafile picture, not set by the
    // records themselves) get an anisotropic window over the picture's extents in that mode's
    // units, so that they play as the mode would draw them; the metric and English modes count
    // y upwards, hence the negative window height.
    std::string withWindow;
    if (mappingMode >= 1 && mappingMode <= 6) {
        static const int unitsPerInch[] = {0, ScreenPixelsPerInch, 254, 2540, 100, 1000, 1440};
        const long long units = unitsPerInch[mappingMode];
        const auto extent = [&](int given, int pixels) {
            const long long e = given > 0 ? given : pixels * units / ScreenPixelsPerInch;
            return static_cast<int>(std::clamp(e, 1LL, 32767LL));
        };
        const int x = extent(extX, widthPx), y = extent(extY, heightPx);
        // A side not given in pixels is the extent's, as the mode draws it.
        if (widthPx == 0 && extX > 0)
            widthPx = static_cast<int>(std::clamp(x * ScreenPixelsPerInch / units, 1LL, 32767LL));
        if (heightPx == 0 && extY > 0)
            heightPx = static_cast<int>(std::clamp(y * ScreenPixelsPerInch / units, 1LL, 32767LL));
        std::string prefix;
        const auto record = [&](std::uint16_t function, std::initializer_list<int> params) {
            Put32(prefix, static_cast<std::uint32_t>(3 + params.size()));
            Put16(prefix, function);
            for (int p : params)
                Put16(prefix, std::uint16_t(p));
        };
        record(0x0103, {8});                                  // SetMapMode anisotropic
        record(0x020B, {0, 0});                               // SetWindowOrg y, x
        record(0x020C, {mappingMode == 1 ? y : -y, x});       // SetWindowExt y, x
        withWindow.assign(bits.substr(0, 18));
        withWindow += prefix;
        withWindow.append(bits.substr(18));
        std::string size;
        Put32(size, static_cast<std::uint32_t>(MfU32(withWindow, 6) + prefix.size() / 2));
        withWindow.replace(6, 4, size);
        bits = withWindow;
    }
    const std::string_view records = bits;
    // The box in the metafile's own units: its window, else pixels at 96 per inch.
    int left = 0, top = 0, right = widthPx, bottom = heightPx, inch = ScreenPixelsPerInch;
    bool haveExt = false, haveOrg = false;
    WalkWmf(records, [&](std::uint16_t function, std::string_view record) {
        if (function == 0x020C && !haveExt && record.size() >= 10) { // SetWindowExt: y, x
            const int y = MfS16(record, 6), x = MfS16(record, 8);
            if (x != 0 && y != 0) {
                right = left + std::abs(x);
                bottom = top + std::abs(y);
                haveExt = true;
            }
        } else if (function == 0x020B && !haveOrg && record.size() >= 10) { // SetWindowOrg: y, x
            const int y = MfS16(record, 6), x = MfS16(record, 8);
            right += x - left;
            bottom += y - top;
            left = x;
            top = y;
            haveOrg = true;
        }
        return true;
    });
    if (haveExt && widthPx > 0) {
        const long long units = std::llabs(static_cast<long long>(right) - left);
        inch = static_cast<int>(std::clamp(units * ScreenPixelsPerInch / widthPx, 1LL, 65535LL));
    }
    std::string bytes;
    bytes.reserve(PlaceableSize + records.size());
    Put32(bytes, PlaceableKey);
    Put16(bytes, 0);
    Put16(bytes, std::uint16_t(left));
    Put16(bytes, std::uint16_t(top));
    Put16(bytes, std::uint16_t(right));
    Put16(bytes, std::uint16_t(bottom));
    Put16(bytes, std::uint16_t(inch));
    Put32(bytes, 0);
    std::uint16_t checksum = 0;
    for (int i = 0; i < 10; ++i)
        checksum ^= MfU16(bytes, static_cast<std::size_t>(i) * 2);
    Put16(bytes, checksum);
    bytes.append(records.data(), records.size());
    m_data = std::move(bytes);
    m_enhanced = false;
    m_drawing.reset();
    m_recording.reset();
    Width = widthPx;
    Height = heightPx;
}

void Metafile::LoadFromFile(const std::string& path)
{
    // Only a regular file of bounded size: a pipe or a device named like a metafile would block
    // or read without end.
    std::string bytes;
    if (!ReadRegularFile(path, std::int64_t(1) << 30, bytes))
        throw Exception("Cannot open file \"" + path + "\"");
    LoadFromBytes(bytes);
}

void Metafile::SaveToFile(const std::string& path) const
{
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(m_data.data(), static_cast<qint64>(m_data.size())) != static_cast<qint64>(m_data.size()))
        throw Exception("Cannot create file \"" + path + "\"");
}

std::string Metafile::WindowsMetafileBytes() const
{
    if (!m_enhanced)
        return m_data;
    int width = Width, height = Height;
    if (m_recording)
        return WriteWmf(*m_recording, width, height);
    if (m_data.empty() || width <= 0 || height <= 0)
        return {};
    QPicture picture;
    {
        QtCanvas canvas(static_cast<QPaintDevice&>(picture));
        if (!Draw(canvas, TRect{0, 0, width, height}))
            return {};
    }
    return WriteWmf(picture, width, height);
}

std::optional<std::string> Metafile::SingleBitmap() const
{
    if (m_enhanced || m_data.empty())
        return std::nullopt;
    std::string_view dib;
    int bitmaps = 0;
    const bool ok = WalkWmf(m_data, [&](std::uint16_t function, std::string_view record) {
        switch (function) {
        case 0x0D33: // SetDIBitsToDevice
            ++bitmaps;
            dib = record.size() > 24 ? record.substr(24) : std::string_view();
            return true;
        case 0x0F43: // StretchDIBits
            ++bitmaps;
            dib = record.size() > 28 ? record.substr(28) : std::string_view();
            return true;
        case 0x020C: case 0x020B: case 0x020E: case 0x0103: case 0x0107: case 0x0209: case 0x0201:
        case 0x001E: case 0x0127: case 0x012D: case 0x0234: case 0x0626: case 0x012C:
            return true;
        default:
            return false;
        }
    });
    if (!ok || bitmaps != 1 || dib.size() < 12)
        return std::nullopt;
    std::string bmp = "BM";
    Put32(bmp, static_cast<std::uint32_t>(14 + dib.size()));
    Put32(bmp, 0);
    Put32(bmp, 0); // bits offset 0: right after the header and its colour table
    bmp.append(dib.data(), dib.size());
    return bmp;
}

// --- drawing ------------------------------------------------------------------------------------

namespace {

void Set16(std::string& s, std::size_t offset, std::uint16_t v)
{
    s[offset] = static_cast<char>(v & 0xFF);
    s[offset + 1] = static_cast<char>(v >> 8);
}
void Set32(std::string& s, std::size_t offset, std::uint32_t v)
{
    Set16(s, offset, std::uint16_t(v & 0xFFFF));
    Set16(s, offset + 2, std::uint16_t(v >> 16));
}

// The WMF header as the records are: its size, its largest record and (at most) as many objects
// as the records create. libwmf sizes its buffers by these fields, so declared values that the
// records do not bear out are not handed to it.
void FitWmfHeader(std::string& bytes)
{
    std::uint64_t largest = 3;
    std::uint32_t creates = 0;
    WalkWmf(bytes, [&](std::uint16_t function, std::string_view record) {
        largest = std::max<std::uint64_t>(largest, record.size() / 2);
        switch (function) {
        case 0x00F7: // CreatePalette
        case 0x01F9: // CreatePatternBrush
        case 0x02FA: // CreatePenIndirect
        case 0x02FB: // CreateFontIndirect
        case 0x02FC: // CreateBrushIndirect
        case 0x06FF: // CreateRegion
        case 0x0142: // DibCreatePatternBrush
            ++creates;
            break;
        default:
            break;
        }
        return true;
    });
    const std::size_t body = IsPlaceable(bytes) ? PlaceableSize : 0;
    Set32(bytes, body + 6, static_cast<std::uint32_t>((bytes.size() - body) / 2));
    Set16(bytes, body + 10, static_cast<std::uint16_t>(std::min<std::uint32_t>(MfU16(bytes, body + 10), creates)));
    Set32(bytes, body + 12, static_cast<std::uint32_t>(largest));
}

// libwmf places a bitmap both by the image's x and y and by the translation of its transform,
// so a bitmap away from the picture's origin was drawn at twice its offset: the position stays
// in the transform only.
void PlaceImagesOnce(std::string& svg)
{
    static constexpr std::string_view Start = "<image x=\"";
    for (std::size_t at = svg.find(Start); at != std::string::npos; at = svg.find(Start, at + 1)) {
        const std::size_t end = svg.find('>', at);
        const std::size_t matrix = svg.find("transform=\"matrix(", at);
        if (end == std::string::npos || matrix == std::string::npos || matrix > end)
            continue;
        // x and y as written, then the six numbers of the matrix.
        char* next = nullptr;
        const double x = std::strtod(svg.data() + at + Start.size(), &next);
        if (std::strncmp(next, "\" y=\"", 5) != 0)
            continue;
        const double y = std::strtod(next + 5, &next);
        if (*next != '"')
            continue;
        const std::size_t numbers = static_cast<std::size_t>(next - svg.data());
        char* cursor = svg.data() + matrix + 18;
        double values[6];
        for (double& value : values)
            value = std::strtod(cursor, &cursor);
        if (std::abs(x - values[4]) > 0.01 || std::abs(y - values[5]) > 0.01)
            continue;
        svg.replace(at, numbers + 1 - at, "<image x=\"0\" y=\"0\"");
    }
}

std::string WmfToSvg(const std::string& data)
{
    wmfAPI* api = nullptr;
    wmfAPI_Options options{};
    options.function = wmf_svg_function;
    const unsigned long flags = WMF_OPT_FUNCTION | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api)
            wmf_api_destroy(api);
        return {};
    }
    std::string result;
    std::string copy = data;
    FitWmfHeader(copy);
    if (wmf_mem_open(api, reinterpret_cast<unsigned char*>(copy.data()), static_cast<long>(copy.size())) == wmf_E_None) {
        wmfD_Rect bbox;
        if (wmf_scan(api, 0, &bbox) == wmf_E_None) {
            wmf_svg_t* ddata = WMF_SVG_GetData(api);
            unsigned int width = 0, height = 0;
            wmf_display_size(api, &width, &height, 96, 96);
            if (width > 0 && height > 0 && width <= 100000 && height <= 100000) {
                ddata->bbox = bbox;
                ddata->width = width;
                ddata->height = height;
                ddata->flags |= WMF_SVG_INLINE_IMAGES;
                ddata->out = wmf_stream_create(api, nullptr);
                if (ddata->out && wmf_play(api, 0, &bbox) == wmf_E_None) {
                    char* buffer = nullptr;
                    unsigned long length = 0;
                    wmf_stream_destroy(api, ddata->out, &buffer, &length);
                    ddata->out = nullptr;
                    // The buffer belongs to the library's allocator and goes with the API.
                    if (buffer)
                        result.assign(buffer, length);
                    PlaceImagesOnce(result);
                } else if (ddata->out) {
                    char* buffer = nullptr;
                    unsigned long length = 0;
                    wmf_stream_destroy(api, ddata->out, &buffer, &length);
                    ddata->out = nullptr;
                }
            }
        }
    }
    wmf_api_destroy(api);
    return result;
}

// `data` is the EMF as EmfForDrawing makes it.
std::string EmfToSvg(std::string data, int width, int height)
{
    generatorOptions options{};
    options.nameSpace = const_cast<char*>("");
    options.verbose = false;
    // The EMF+ records that pictures carry in comments beside their EMF drawing are left out:
    // the drawing library parses them without bounds checks, and the EMF records draw the same.
    options.emfplus = false;
    options.svgDelimiter = true;
    options.imgWidth = std::max(width, 1);
    options.imgHeight = std::max(height, 1);
    // Zeros after the data that the library is not told of: its colour tables are read for every
    // value a pixel may have and its unpacking of compressed rows runs a few bytes on, past the
    // table or the bits a record declares but never this far.
    const std::size_t length = data.size();
    data.append(4096, '\0');
    char* out = nullptr;
    size_t outLength = 0;
    const int ok = emf2svg(data.data(), length, &out, &outLength, &options);
    std::string result;
    if (ok && out)
        result.assign(out, outLength);
    std::free(out);
    return result;
}

}

const std::string& Metafile::Svg() const
{
    if (!m_drawing)
        m_drawing = std::make_shared<Drawing>();
    std::call_once(m_drawing->made, [this] {
        if (m_data.empty() || m_data.size() > MaxDrawnBytes)
            return;
        if (m_enhanced) {
            if (std::optional<std::string> emf = EmfForDrawing(m_data))
                m_drawing->svg = EmfToSvg(std::move(*emf), Width, Height);
        } else if (WmfRecordsValid(m_data))
            m_drawing->svg = WmfToSvg(m_data);
    });
    return m_drawing->svg;
}

bool Metafile::Draw(Canvas& canvas, const TRect& rect) const
{
    if (m_recording) {
        if (rect.IsEmpty())
            return false;
        // A recording without a size has nothing drawn in it.
        if (Width <= 0 || Height <= 0)
            return true;
        const auto play = [this](QPainter& painter, const QRectF& target) {
            painter.save();
            painter.translate(target.topLeft());
            painter.scale(target.width() / Width, target.height() / Height);
            painter.drawPicture(0, 0, *m_recording);
            painter.restore();
        };
        auto* qtCanvas = dynamic_cast<QtCanvas*>(&canvas);
        if (QPainter* painter = qtCanvas ? qtCanvas->Painter() : nullptr) {
            play(*painter, QRectF(ToQRect(rect)));
            return true;
        }
        if (rect.Width() > 32767 || rect.Height() > 32767)
            return false;
        Bitmap pixels(rect.Width(), rect.Height());
        pixels.Fill(clWhite);
        {
            QPainter painter(&pixels.Image());
            play(painter, QRectF(0, 0, rect.Width(), rect.Height()));
        }
        canvas.StretchDraw(rect, pixels);
        return true;
    }
    const std::string& svg = Svg();
    if (svg.empty() || rect.IsEmpty())
        return false;
    return canvas.DrawSvg(rect, svg);
}

}
