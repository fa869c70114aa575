// EMF records before they go to the drawing library: every offset and count that the library
// (libemf2svg) reads is checked against its record, since the library itself checks at most
// against the end of the data, and the copy it is handed leaves out what it would misread.
#include "platform/Metafile.h"

#include <algorithm>
#include <cstdint>

namespace qv {

namespace {

// Record kinds and flags of the enhanced format.
enum EmfRecordKind : std::uint32_t {
    EmfHeader = 1,
    EmfPolyBezier = 2,
    EmfPolygon = 3,
    EmfPolyline = 4,
    EmfPolyBezierTo = 5,
    EmfPolylineTo = 6,
    EmfPolyPolyline = 7,
    EmfPolyPolygon = 8,
    EmfEof = 14,
    EmfCreatePalette = 49,
    EmfSetPaletteEntries = 50,
    EmfPolyDraw = 56,
    EmfComment = 70,
    EmfFillRgn = 71,
    EmfFrameRgn = 72,
    EmfInvertRgn = 73,
    EmfPaintRgn = 74,
    EmfExtSelectClipRgn = 75,
    EmfBitBlt = 76,
    EmfStretchBlt = 77,
    EmfMaskBlt = 78,
    EmfPlgBlt = 79,
    EmfSetDIBitsToDevice = 80,
    EmfStretchDIBits = 81,
    EmfExtCreateFontIndirectW = 82,
    EmfExtTextOutA = 83,
    EmfExtTextOutW = 84,
    EmfPolyBezier16 = 85,
    EmfPolygon16 = 86,
    EmfPolyline16 = 87,
    EmfPolyBezierTo16 = 88,
    EmfPolylineTo16 = 89,
    EmfPolyPolyline16 = 90,
    EmfPolyPolygon16 = 91,
    EmfPolyDraw16 = 92,
    EmfCreateMonoBrush = 93,
    EmfCreateDibPatternBrushPt = 94,
    EmfExtCreatePen = 95,
    EmfSmallTextOut = 108,
    EmfAlphaBlend = 114,
    EmfTransparentBlt = 116,
    EmfGradientFill = 118,
    EmfLastKind = 122,
};
constexpr std::uint32_t EtoGlyphIndex = 0x0010;
constexpr std::uint32_t EtoNoRect = 0x0100;
constexpr std::uint32_t EtoSmallChars = 0x0200;
constexpr std::uint32_t EtoPdy = 0x2000;
constexpr std::uint32_t CommentPublic = 0x43494447;
constexpr std::uint32_t CommentSpool = 0;
// A kind the library passes over without reading anything: records it would misread become it
// in the copy.
constexpr std::uint32_t PassedOver = 0xFFFFFFFFu;

// The fixed part of each record kind (1 to 122), the fields the library reads without asking
// the record's size; 8 where it reads nothing but the record's kind and size.
constexpr std::uint16_t FixedSize[EmfLastKind + 1] = {
    0, 88, 28, 28, 28, 28, 28, 32, 32, 16,       // 0-9: header, polylines, SETWINDOWEXTEX
    16, 16, 16, 16, 20, 20, 12, 12, 12, 12,      // 10-19: origins, EOF, SETPIXELV, modes
    12, 12, 12, 32, 12, 12, 16, 16, 8, 24,       // 20-29
    24, 24, 24, 8, 12, 32, 36, 12, 28, 24,       // 30-39
    12, 28, 24, 24, 32, 40, 40, 40, 12, 16,      // 40-49
    20, 16, 8, 24, 16, 40, 28, 12, 12, 8,        // 50-59
    8, 8, 24, 24, 24, 8, 8, 12, 8, 8,            // 60-69
    12, 32, 40, 28, 28, 16, 100, 108, 128, 140,  // 70-79
    76, 80, 104, 56, 56, 28, 28, 28, 28, 28,     // 80-89: blits, font, texts, 16-bit polylines
    32, 32, 28, 32, 32, 52, 8, 8, 12, 8,         // 90-99: brushes, EXTCREATEPEN, colour spaces
    12, 12, 8, 8, 8, 8, 8, 8, 36, 8,             // 100-109: SMALLTEXTOUT
    8, 8, 8, 8, 108, 12, 108, 8, 36, 8,          // 110-119: ALPHABLEND, SETLAYOUT, TRANSPARENTBLT
    8, 8, 8,                                     // 120-122
};

std::uint32_t EmfU32(std::string_view b, std::size_t offset)
{
    return std::uint32_t(static_cast<unsigned char>(b[offset])) | (std::uint32_t(static_cast<unsigned char>(b[offset + 1])) << 8)
        | (std::uint32_t(static_cast<unsigned char>(b[offset + 2])) << 16)
        | (std::uint32_t(static_cast<unsigned char>(b[offset + 3])) << 24);
}

// One record of the data, with the place of its copy (when one is made).
struct EmfRecord {
    std::string_view Bytes;
    char* Copy = nullptr;

    std::uint32_t U32(std::size_t offset) const { return EmfU32(Bytes, offset); }
    std::int32_t S32(std::size_t offset) const { return static_cast<std::int32_t>(U32(offset)); }
    std::uint16_t U16(std::size_t offset) const
    {
        return std::uint16_t(static_cast<unsigned char>(Bytes[offset]) | (static_cast<unsigned char>(Bytes[offset + 1]) << 8));
    }
    // Whether the bytes [offset, offset + length) lie inside the record; counted in 64 bits, so
    // no product of a count and a size wraps.
    bool Holds(std::uint64_t offset, std::uint64_t length) const
    {
        return offset <= Bytes.size() && length <= Bytes.size() - offset;
    }
    void PassOver() const { Set32(0, PassedOver); }
    void Set32(std::size_t offset, std::uint32_t value) const
    {
        if (!Copy)
            return;
        for (int i = 0; i < 4; ++i)
            Copy[offset + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
};

// Points after a count at 24 (the polylines, Beziers and polygons): a Bezier is drawn from its
// first point, which must be there.
bool EmfPointsFit(const EmfRecord& r, unsigned pointSize, bool firstPointRead)
{
    const std::uint64_t count = r.U32(24);
    return (!firstPointRead || count > 0) && r.Holds(28, count * pointSize);
}

// Polygon counts at 32 (as many as the count at 24 says), then the points (as many as the count
// at 28 says); no polygon runs past the points.
bool EmfPolyPolyFits(const EmfRecord& r, unsigned pointSize)
{
    const std::uint64_t polygons = r.U32(24);
    const std::uint64_t points = r.U32(28);
    if (!r.Holds(32, polygons * 4) || !r.Holds(32 + polygons * 4, points * pointSize))
        return false;
    std::uint64_t total = 0;
    for (std::uint64_t i = 0; i < polygons; ++i)
        total += r.U32(static_cast<std::size_t>(32 + 4 * i));
    return total <= points;
}

// Text of an ETO record (EXTTEXTOUTA/W): the characters and the advances. The library turns the
// characters into the character data of an SVG element, so those that would end it early or
// that XML does not allow become blanks in the copy; glyph numbers of the face the picture was
// made with mean nothing in any other face (and the library's lookup of them reads past its
// table), so such text is left out.
bool EmfTextFits(const EmfRecord& r, bool wide)
{
    const std::uint64_t chars = r.U32(44);
    const std::uint32_t textAt = r.U32(48);
    const std::uint32_t options = r.U32(52);
    const unsigned unit = wide ? 2 : 1;
    // Even without characters: the library looks glyph numbers up before it counts them.
    if (options & EtoGlyphIndex)
        r.PassOver();
    if (chars == 0)
        return true;
    if (!r.Holds(textAt, chars * unit))
        return false;
    const std::size_t dxField = options & EtoNoRect ? 56 : 72;
    if (!r.Holds(dxField, 4))
        return false;
    const std::uint32_t dxAt = r.U32(dxField);
    return dxAt == 0 || r.Holds(dxAt, chars * 4 * (options & EtoPdy ? 2 : 1));
}

// The characters of a text in the copy made fit for SVG character data (see EmfTextFits).
void EmfCleanText(const EmfRecord& r, std::size_t at, std::uint64_t count, bool wide)
{
    if (!r.Copy)
        return;
    const unsigned unit = wide ? 2 : 1;
    auto get = [&](std::uint64_t i) {
        const std::size_t offset = at + static_cast<std::size_t>(i) * unit;
        return wide ? r.U16(offset) : static_cast<std::uint16_t>(static_cast<unsigned char>(r.Bytes[offset]));
    };
    auto blank = [&](std::uint64_t i) {
        const std::size_t offset = at + static_cast<std::size_t>(i) * unit;
        r.Copy[offset] = ' ';
        if (wide)
            r.Copy[offset + 1] = 0;
    };
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint16_t c = get(i);
        const bool control = c < 0x20 && c != '\t' && c != '\n' && c != '\r';
        const bool endsData = c == '>' && i >= 2 && get(i - 1) == ']' && get(i - 2) == ']';
        if (control || c == 0xFFFE || c == 0xFFFF || endsData)
            blank(i);
    }
}

// Text of a SMALLTEXTOUT record: 8-bit or 16-bit characters after the fixed part and its
// optional rectangle. Without characters the library reads on to a terminating zero, so such a
// record is left out.
bool EmfSmallTextFits(const EmfRecord& r)
{
    const std::uint64_t chars = r.U32(16);
    const std::uint32_t options = r.U32(20);
    const std::size_t textAt = options & EtoNoRect ? 36 : 52;
    const bool wide = !(options & EtoSmallChars);
    if (!r.Holds(textAt, chars * (wide ? 2 : 1)))
        return false;
    if (chars == 0)
        r.PassOver();
    else
        EmfCleanText(r, textAt, chars, wide);
    return true;
}

// A bitmap's header and bits inside the record (both may be absent).
bool EmfDibFits(const EmfRecord& r, std::size_t fields)
{
    return r.Holds(r.U32(fields), r.U32(fields + 4)) && r.Holds(r.U32(fields + 8), r.U32(fields + 12));
}

// A bitmap the library turns into pixels: its header, colour table and rows inside the record,
// in a form the library reads within them. `fields` is the place of its header offset, header
// size, bits offset and bits size; `usage` that of its colour usage.
bool EmfDibDrawable(const EmfRecord& r, std::size_t fields, std::size_t usage)
{
    if (!EmfDibFits(r, fields))
        return false;
    const std::uint32_t headerAt = r.U32(fields);
    const std::uint32_t bitsSize = r.U32(fields + 12);
    if (r.U32(fields + 4) < 40 || !r.Holds(headerAt, 40))
        return false;
    const std::int64_t width = r.S32(headerAt + 4);
    const std::int64_t height = r.S32(headerAt + 8);
    const unsigned bits = r.U16(headerAt + 14);
    const std::uint32_t compression = r.U32(headerAt + 16);
    const std::uint64_t rows = static_cast<std::uint64_t>(height < 0 ? -height : height);
    switch (compression) {
    case 4: // JPEG
    case 5: // PNG
        return true;
    case 0: // RGB
    case 3: { // bit fields
        if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return false;
        if (width <= 0 || rows == 0)
            return false;
        const std::uint64_t stride = (static_cast<std::uint64_t>(width) * bits + 31) / 32 * 4;
        if (stride * rows > bitsSize)
            return false;
        if (bits <= 8) {
            // The library takes a colour for every value of a pixel from the table; values
            // beyond the declared colours read past it, within the padding the copy carries.
            const std::uint64_t colours = r.U32(headerAt + 32) ? r.U32(headerAt + 32) : (1u << bits);
            const unsigned entry = r.U32(usage) == 1 ? 2 : 4; // palette indexes or colours
            if (!r.Holds(std::uint64_t(headerAt) + 40, std::min<std::uint64_t>(colours, 1u << bits) * entry))
                return false;
        }
        return true;
    }
    case 1: // RLE8
    case 2: // RLE4
        // The library refuses packed rows, and only after unpacking them (reading past them at
        // times and padding them as it should not): the picture cannot be drawn.
        return false;
    default:
        return false;
    }
}

// A blit's source bitmap. BITBLT without bits fills with the brush, which the library does; the
// others it always draws from a bitmap, so without one they draw nothing here (the library would
// take their own bytes for it).
bool EmfBlitFits(const EmfRecord& r, std::uint32_t type)
{
    const bool noBitmap = type == EmfBitBlt ? r.U32(96) == 0 : r.U32(88) == 0 && r.U32(96) == 0;
    if (noBitmap) {
        if (type != EmfBitBlt)
            r.PassOver();
        return EmfDibFits(r, 84);
    }
    return EmfDibDrawable(r, 84, 80);
}

// Region data after its size: a header of 32 bytes and its rectangles.
bool EmfRegionFits(const EmfRecord& r, std::size_t sizeField, std::size_t dataAt, bool mayBeEmpty)
{
    const std::uint32_t size = r.U32(sizeField);
    if (!r.Holds(dataAt, size))
        return false;
    if (size == 0)
        return mayBeEmpty;
    if (size < 32)
        return false;
    return 32 + std::uint64_t(r.U32(dataAt + 8)) * 16 <= size;
}

// The face name of a LOGFONT in the copy made fit for an SVG attribute value: the library writes
// it there as it stands.
void EmfCleanFaceName(const EmfRecord& r)
{
    if (!r.Copy)
        return;
    for (std::size_t at = 40; at + 2 <= 104; at += 2) {
        const std::uint16_t c = r.U16(at);
        if (c == 0)
            break;
        if (c < 0x20 || c == '"' || c == '<' || c == '>' || c == '&' || c == 0xFFFE || c == 0xFFFF) {
            r.Copy[at] = ' ';
            r.Copy[at + 1] = 0;
        }
    }
}

// One record: its fixed part, and every count and offset of its variable part, inside it.
bool EmfRecordFits(const EmfRecord& r, std::uint32_t type)
{
    if (type > EmfLastKind)
        return true; // passed over by the library
    if (r.Bytes.size() < FixedSize[type])
        return false;
    switch (type) {
    case EmfHeader: {
        const std::uint64_t description = r.U32(60);
        if (description != 0 && !r.Holds(r.U32(64), description * 2))
            return false;
        // The pixel format's fields follow the first 88 bytes when the description leaves room.
        const std::uint64_t fieldsEnd = description != 0 ? std::min<std::uint64_t>(r.U32(64), r.Bytes.size()) : r.Bytes.size();
        if (fieldsEnd >= 100 && r.U32(88) != 0 && !r.Holds(r.U32(92), r.U32(88)))
            return false;
        // The library reads the description only to drop it, and reads it wrongly (the second
        // of its two strings as long as both, the first up to a zero wherever that is).
        r.Set32(60, 0);
        r.Set32(64, 0);
        return true;
    }
    case EmfPolyBezier:
    case EmfPolyBezierTo:
        return EmfPointsFit(r, 8, type == EmfPolyBezier);
    case EmfPolygon:
    case EmfPolyline:
    case EmfPolylineTo:
        return EmfPointsFit(r, 8, false);
    case EmfPolyBezier16:
    case EmfPolyBezierTo16:
        return EmfPointsFit(r, 4, type == EmfPolyBezier16);
    case EmfPolygon16:
    case EmfPolyline16:
    case EmfPolylineTo16:
        return EmfPointsFit(r, 4, false);
    case EmfPolyPolyline:
    case EmfPolyPolygon:
        return EmfPolyPolyFits(r, 8);
    case EmfPolyPolyline16:
    case EmfPolyPolygon16:
        return EmfPolyPolyFits(r, 4);
    case EmfPolyDraw:
        return r.Holds(28, std::uint64_t(r.U32(24)) * 9); // points and a kind byte for each
    case EmfPolyDraw16:
        return r.Holds(28, std::uint64_t(r.U32(24)) * 5);
    case EmfEof:
        return r.U32(8) == 0 || r.Holds(r.U32(12), std::uint64_t(r.U32(8)) * 4);
    case EmfCreatePalette:
        return r.Holds(16, std::uint64_t(r.U16(14)) * 4);
    case EmfSetPaletteEntries:
        return r.Holds(20, std::uint64_t(r.U32(16)) * 4);
    case EmfComment: {
        const std::uint32_t size = r.U32(8);
        if (!r.Holds(12, size))
            return false;
        // A public or spool comment has a second identifier, which the library reads.
        if (size >= 4 && (r.U32(12) == CommentPublic || r.U32(12) == CommentSpool))
            return r.Holds(16, 4);
        return true;
    }
    case EmfFillRgn:
        return EmfRegionFits(r, 24, 32, false);
    case EmfFrameRgn:
        return EmfRegionFits(r, 24, 40, false);
    case EmfInvertRgn:
    case EmfPaintRgn:
        return EmfRegionFits(r, 24, 28, false);
    case EmfExtSelectClipRgn:
        return EmfRegionFits(r, 8, 16, true);
    case EmfBitBlt:
    case EmfStretchBlt:
    case EmfAlphaBlend:
        return EmfBlitFits(r, type);
    case EmfStretchDIBits:
        if (r.U32(52) == 0 && r.U32(60) == 0) {
            r.PassOver();
            return EmfDibFits(r, 48);
        }
        return EmfDibDrawable(r, 48, 64);
    case EmfMaskBlt:
        return EmfDibFits(r, 84) && EmfDibFits(r, 112);
    case EmfPlgBlt:
        return EmfDibFits(r, 96) && EmfDibFits(r, 124);
    case EmfSetDIBitsToDevice:
        return EmfDibFits(r, 48);
    case EmfTransparentBlt:
        return EmfDibFits(r, 84);
    case EmfCreateMonoBrush:
    case EmfCreateDibPatternBrushPt:
        // The library also compares and copies as many bytes from the header as the bits hold.
        return EmfDibDrawable(r, 16, 12) && r.Holds(r.U32(16), r.U32(28));
    case EmfExtCreatePen:
        return EmfDibFits(r, 12) && r.Holds(52, std::uint64_t(r.U32(48)) * 4);
    case EmfExtCreateFontIndirectW:
        EmfCleanFaceName(r);
        return true;
    case EmfExtTextOutA:
    case EmfExtTextOutW: {
        const bool wide = type == EmfExtTextOutW;
        if (!EmfTextFits(r, wide))
            return false;
        EmfCleanText(r, r.U32(48), r.U32(44), wide);
        return true;
    }
    case EmfSmallTextOut:
        return EmfSmallTextFits(r);
    case EmfGradientFill: {
        const std::uint64_t vertices = r.U32(24);
        const std::uint64_t objects = r.U32(28);
        const std::uint32_t mode = r.U32(32);
        const unsigned objectSize = mode == 2 ? 12 : mode <= 1 ? 8 : 0; // triangles, rectangles
        return r.Holds(36, vertices * 16) && r.Holds(36 + vertices * 16, objects * objectSize);
    }
    default:
        return true;
    }
}

// Walks the records from the header to the end record, each inside the data and sound; the
// copy, when given, gets the edits for the library.
bool WalkEmf(std::string_view bytes, std::string* copy)
{
    if (bytes.size() < 88 || EmfU32(bytes, 0) != EmfHeader || EmfU32(bytes, 40) != 0x464D4520)
        return false;
    std::size_t pos = 0;
    while (pos + 8 <= bytes.size()) {
        const std::uint32_t type = EmfU32(bytes, pos);
        const std::uint32_t size = EmfU32(bytes, pos + 4);
        if (size < 8 || size % 4 != 0 || size > bytes.size() - pos)
            return false;
        // The library refuses a second header; a record of no known kind it passes over.
        if (pos != 0 && type == EmfHeader)
            return false;
        const EmfRecord record{bytes.substr(pos, size), copy ? copy->data() + pos : nullptr};
        if (!EmfRecordFits(record, type))
            return false;
        if (type == EmfEof)
            return true;
        pos += size;
    }
    return false;
}

}

bool EmfRecordsValid(std::string_view bytes)
{
    return WalkEmf(bytes, nullptr);
}

std::optional<std::string> EmfForDrawing(std::string_view bytes)
{
    std::string copy(bytes);
    if (!WalkEmf(bytes, &copy))
        return std::nullopt;
    return copy;
}

}
