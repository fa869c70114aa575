// The device-independent half of the canvas: state, mapping, clipping, saved states, text
// preparation and every measurement.
#include "platform/Canvas.h"

#include "platform/Bitmap.h"
#include "platform/CodePage.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace qv {

// ---------------------------------------------------------------------------------------------
// TRegion

TRegion::TRegion(const TRect& rect)
{
    // An empty rectangle adds nothing, so the region starts with an empty list. The methods below
    // keep the list free of empty rectangles in the same way.
    if (!rect.IsEmpty())
        m_rects.push_back(rect);
}

TRect TRegion::Bounds() const
{
    // The union grows from a default rectangle, which is also the answer for a region without
    // rectangles.
    TRect bounds;
    for (const TRect& r : m_rects)
        bounds = UnionRect(bounds, r);
    return bounds;
}

bool TRegion::Contains(int x, int y) const
{
    return std::any_of(m_rects.begin(), m_rects.end(), [&](const TRect& r) { return r.Contains(x, y); });
}

namespace {

// The parts of `a` outside `b`: up to four rectangles (bands above and below, pieces left
// and right within b's rows).
void SubtractInto(const TRect& a, const TRect& b, std::vector<TRect>& out)
{
    // With a = (0,0,10,10) and b = (3,4,6,8) the pieces are (0,0,10,4), (0,8,10,10), (0,4,3,8) and
    // (6,4,10,8). If b covers a, the common part equals a, no test below holds and nothing is
    // added.
    TRect common = IntersectRect(a, b);
    if (common.IsEmpty()) {
        out.push_back(a);
        return;
    }
    // The bands above and below take a's full width, and the side pieces are limited to the common
    // rows. That keeps the pieces from overlapping each other, which Unite depends on.
    if (a.Top < common.Top)
        out.push_back(TRect{a.Left, a.Top, a.Right, common.Top});
    if (common.Bottom < a.Bottom)
        out.push_back(TRect{a.Left, common.Bottom, a.Right, a.Bottom});
    if (a.Left < common.Left)
        out.push_back(TRect{a.Left, common.Top, common.Left, common.Bottom});
    if (common.Right < a.Right)
        out.push_back(TRect{common.Right, common.Top, a.Right, common.Bottom});
}

// Rounds a / b to the nearest integer, halves away from zero; b is never 0 here.
int DivRound(long long a, long long b)
{
    // The sign is moved to the numerator, so the rounding below can work on a positive divisor.
    // Negative divisors occur when an extent is negative.
    if (b < 0) {
        a = -a;
        b = -b;
    }
    // Adding half the divisor, with both sides doubled to stay in integers, rounds to nearest: 7 /
    // 2 gives (14 + 2) / 4 = 4. The sign goes back on afterwards, so -7 / 2 gives -4.
    long long q = (std::llabs(a) * 2 + b) / (2 * b);
    return static_cast<int>(a < 0 ? -q : q);
}

}

void TRegion::Unite(const TRect& rect)
{
    if (rect.IsEmpty())
        return;
    // Keep the rectangles disjoint: add only the parts of `rect` not yet covered.
    std::vector<TRect> pieces{rect};
    // Each pass cuts one existing rectangle out of the remaining pieces. With columns 0 to 10
    // already covered, adding columns 5 to 15 of the same rows leaves only columns 10 to 15 to
    // append.
    for (const TRect& existing : m_rects) {
        std::vector<TRect> next;
        for (const TRect& piece : pieces)
            SubtractInto(piece, existing, next);
        pieces.swap(next);
        // Nothing is left to add, because the region already covers the whole rectangle.
        if (pieces.empty())
            return;
    }
    m_rects.insert(m_rects.end(), pieces.begin(), pieces.end());
}

void TRegion::Unite(const TRegion& other)
{
    // Uniting a region with itself is harmless: each rectangle is cut away by its own entry, so
    // nothing is inserted while the list is being walked.
    for (const TRect& r : other.m_rects)
        Unite(r);
}

void TRegion::Intersect(const TRect& rect)
{
    std::vector<TRect> result;
    for (const TRect& r : m_rects) {
        TRect common = IntersectRect(r, rect);
        if (!common.IsEmpty())
            result.push_back(common);
    }
    m_rects.swap(result);
}

void TRegion::Intersect(const TRegion& other)
{
    std::vector<TRect> result;
    // Both lists hold disjoint rectangles, so the pairwise intersections are disjoint too. The
    // result is built apart and swapped in last, which also allows `other` to be this region.
    for (const TRect& a : m_rects)
        for (const TRect& b : other.m_rects) {
            TRect common = IntersectRect(a, b);
            if (!common.IsEmpty())
                result.push_back(common);
        }
    m_rects.swap(result);
}

void TRegion::Subtract(const TRect& rect)
{
    std::vector<TRect> result;
    for (const TRect& r : m_rects)
        SubtractInto(r, rect, result);
    m_rects.swap(result);
}

void TRegion::Offset(int dx, int dy)
{
    for (TRect& r : m_rects) {
        r.Left += dx;
        r.Right += dx;
        r.Top += dy;
        r.Bottom += dy;
    }
}

// ---------------------------------------------------------------------------------------------
// Canvas: state

Canvas::Canvas(FontMetrics& metrics)
    : m_metrics(&metrics)
{
}

Canvas::~Canvas() = default;

void Canvas::SetFont(const TFont& font)
{
    // The canvas keeps its own resolution, so it must be read before the assignment overwrites it.
    const int pixelsPerInch = m_font.PixelsPerInch;
    m_font = font;
    // When the resolutions differ, the canvas's value is put back first and the size then set
    // again from `font`, which still carries its own resolution. If either value is not positive,
    // the font is taken over unchanged, resolution included.
    if (pixelsPerInch > 0 && font.PixelsPerInch > 0 && font.PixelsPerInch != pixelsPerInch) {
        m_font.PixelsPerInch = pixelsPerInch;
        m_font.SetSize(font.GetSize());
    }
}

unsigned Canvas::SetTextAlign(unsigned align)
{
    unsigned previous = m_textAlign;
    m_textAlign = align;
    return previous;
}

int Canvas::SetTextCharacterExtra(int extra)
{
    int previous = m_charExtra;
    m_charExtra = extra;
    return previous;
}

int Canvas::GetBkMode() const
{
    // A mode set by SetBkMode counts only while the current brush equals the one it was set under.
    // With a different brush the mode follows the brush style again; returning to an equal brush
    // brings the override back unless it was replaced meanwhile.
    if (m_background && m_background->Mode && m_background->Brush == m_brush)
        return *m_background->Mode;
    return m_brush.Style == bsSolid ? OPAQUE : TRANSPARENT;
}

TColor Canvas::GetBkColor() const
{
    if (m_background && m_background->Color && m_background->Brush == m_brush)
        return *m_background->Color;
    return m_brush.Color;
}

int Canvas::SetBkMode(int mode)
{
    int previous = GetBkMode();
    // An unknown mode changes nothing and is reported by 0 instead of the previous mode.
    if (mode != OPAQUE && mode != TRANSPARENT)
        return 0;
    // An override made under another brush is replaced by an empty one, so its colour does not
    // leak into this brush. Under the same brush it is kept, and a colour set earlier survives the
    // change of mode.
    if (!m_background || !(m_background->Brush == m_brush))
        m_background = BackgroundOverride{m_brush, std::nullopt, std::nullopt};
    m_background->Mode = mode;
    return previous;
}

TColor Canvas::SetBkColor(TColor color)
{
    TColor previous = GetBkColor();
    // As in SetBkMode, a stale override is dropped whole, while a mode set under the current brush
    // stays.
    if (!m_background || !(m_background->Brush == m_brush))
        m_background = BackgroundOverride{m_brush, std::nullopt, std::nullopt};
    m_background->Color = color;
    return previous;
}

int Canvas::GetDeviceCaps(int index) const
{
    switch (index) {
    case LOGPIXELSX: return PixelsPerInchX();
    case LOGPIXELSY: return PixelsPerInchY();
    case HORZRES: return DeviceSize().cx;
    case VERTRES: return DeviceSize().cy;
    case PHYSICALWIDTH: return PaperRect().Width();
    case PHYSICALHEIGHT: return PaperRect().Height();
    // PaperRect is relative to the drawing area's origin, so its left edge is zero or negative
    // when the paper extends beyond that area. A Left of -100 is reported as an offset of 100.
    case PHYSICALOFFSETX: return -PaperRect().Left;
    case PHYSICALOFFSETY: return -PaperRect().Top;
    default: return 0;
    }
}

TPenStyle Canvas::EffectivePenStyle() const
{
    TPenStyle style = m_pen.Style;
    // Dashed and dotted styles apply only to pens up to one unit wide; wider ones are drawn solid.
    // The range test relies on the enumeration keeping psDash to psDashDotDot together.
    if (m_pen.Width > 1 && style >= psDash && style <= psDashDotDot)
        return psSolid;
    return style;
}

// ---------------------------------------------------------------------------------------------
// Mapping

int Canvas::SetMapMode(int mode)
{
    // Only these two modes are supported. Any other leaves the mapping as it was and returns 0.
    if (mode != MM_TEXT && mode != MM_ANISOTROPIC)
        return 0;
    int previous = m_mapMode;
    m_mapMode = mode;
    Changed(Change::Mapping);
    return previous;
}

void Canvas::SetWindowOrgEx(int x, int y, TPoint* previous)
{
    if (previous)
        *previous = m_windowOrg;
    m_windowOrg = TPoint{x, y};
    Changed(Change::Mapping);
}

bool Canvas::SetWindowExtEx(int cx, int cy, TSize* previous)
{
    if (previous)
        *previous = m_windowExt;
    // Zero is refused because LPtoDP divides by the window extent. The previous extent has already
    // been handed out by then, even though the call fails.
    if (cx == 0 || cy == 0)
        return false;
    m_windowExt = TSize{cx, cy};
    Changed(Change::Mapping);
    return true;
}

void Canvas::SetViewportOrgEx(int x, int y, TPoint* previous)
{
    if (previous)
        *previous = m_viewportOrg;
    m_viewportOrg = TPoint{x, y};
    Changed(Change::Mapping);
}

bool Canvas::SetViewportExtEx(int cx, int cy, TSize* previous)
{
    if (previous)
        *previous = m_viewportExt;
    // DPtoLP divides by the viewport extent, so zero is refused here as well.
    if (cx == 0 || cy == 0)
        return false;
    m_viewportExt = TSize{cx, cy};
    Changed(Change::Mapping);
    return true;
}

TPoint Canvas::LPtoDP(TPoint p) const
{
    // MM_TEXT only shifts between the two origins. Extents may be set in this mode but have no
    // effect until MM_ANISOTROPIC is selected.
    if (m_mapMode == MM_TEXT)
        return TPoint{p.X - m_windowOrg.X + m_viewportOrg.X, p.Y - m_windowOrg.Y + m_viewportOrg.Y};
    // With window origin 0 and extent 1000, viewport origin 10 and extent 500, x = 333 becomes
    // 166.5, rounded to 167, plus 10 = 177. The product is formed in 64 bits, as coordinate times
    // extent can exceed an int. Extents of opposite sign mirror the axis.
    return TPoint{DivRound(static_cast<long long>(p.X - m_windowOrg.X) * m_viewportExt.cx, m_windowExt.cx) + m_viewportOrg.X,
        DivRound(static_cast<long long>(p.Y - m_windowOrg.Y) * m_viewportExt.cy, m_windowExt.cy) + m_viewportOrg.Y};
}

TPoint Canvas::DPtoLP(TPoint p) const
{
    if (m_mapMode == MM_TEXT)
        return TPoint{p.X - m_viewportOrg.X + m_windowOrg.X, p.Y - m_viewportOrg.Y + m_windowOrg.Y};
    // The inverse of LPtoDP, but rounding means a round trip need not be exact: in the example
    // there, 177 comes back as 334, not 333.
    return TPoint{DivRound(static_cast<long long>(p.X - m_viewportOrg.X) * m_windowExt.cx, m_viewportExt.cx) + m_windowOrg.X,
        DivRound(static_cast<long long>(p.Y - m_viewportOrg.Y) * m_windowExt.cy, m_viewportExt.cy) + m_windowOrg.Y};
}

namespace {

TRect Normalized(TPoint a, TPoint b)
{
    // An axis mirrored by the mapping swaps the corners, so the edges are sorted again. Otherwise
    // the rectangle would look empty to the clipping code.
    return TRect{std::min(a.X, b.X), std::min(a.Y, b.Y), std::max(a.X, b.X), std::max(a.Y, b.Y)};
}

}

TRect Canvas::LPtoDP(const TRect& r) const
{
    return Normalized(LPtoDP(TPoint{r.Left, r.Top}), LPtoDP(TPoint{r.Right, r.Bottom}));
}

TRect Canvas::DPtoLP(const TRect& r) const
{
    return Normalized(DPtoLP(TPoint{r.Left, r.Top}), DPtoLP(TPoint{r.Right, r.Bottom}));
}

// ---------------------------------------------------------------------------------------------
// Clipping

namespace {

// A surface without a fixed size (a QPicture, a recording) clips against a very large one.
TRect SurfaceRect(TSize size)
{
    if (size.cx <= 0 || size.cy <= 0)
        return TRect{-1000000, -1000000, 1000000, 1000000};
    return TRect{0, 0, size.cx, size.cy};
}

}

void Canvas::SelectClipRect(const TRect& rect)
{
    // The clip is stored in device coordinates, so later mapping changes do not move it. An empty
    // rectangle leaves a clip without any area, which is not the same as having no clip.
    m_clip = TRegion(LPtoDP(rect));
    Changed(Change::Clip);
}

void Canvas::IntersectClipRect(const TRect& rect)
{
    // Having no clip means the whole surface is open, so that area must be made explicit before it
    // can be narrowed.
    if (!m_clip)
        m_clip = TRegion(SurfaceRect(DeviceSize()));
    m_clip->Intersect(LPtoDP(rect));
    Changed(Change::Clip);
}

void Canvas::ExcludeClipRect(const TRect& rect)
{
    if (!m_clip)
        m_clip = TRegion(SurfaceRect(DeviceSize()));
    m_clip->Subtract(LPtoDP(rect));
    Changed(Change::Clip);
}

void Canvas::SelectClipRgn(const TRegion* region)
{
    // The region is taken as it is, in device coordinates, unlike the rectangle calls, which
    // convert from logical ones. Null removes the clip.
    if (region)
        m_clip = *region;
    else
        m_clip.reset();
    Changed(Change::Clip);
}

TRect Canvas::GetClipBox() const
{
    TRect surface = SurfaceRect(DeviceSize());
    // A clip may reach beyond the surface, so it is cut to it before being converted back to
    // logical coordinates.
    TRect box = m_clip ? IntersectRect(m_clip->Bounds(), surface) : surface;
    return DPtoLP(box);
}

// ---------------------------------------------------------------------------------------------
// Saved states

int Canvas::SaveDC()
{
    // The values are positional and must follow the order of State's members. A new piece of
    // canvas state has to be added here and in RestoreDC.
    m_saved.push_back(State{m_pen, m_brush, m_font, m_penPos, m_textAlign, m_charExtra, m_mapMode, m_windowOrg,
        m_windowExt, m_viewportOrg, m_viewportExt, m_clip, m_background});
    // The result is the number of saved states, which RestoreDC accepts as the level of this one.
    return int(m_saved.size());
}

bool Canvas::RestoreDC(int level)
{
    // Negative levels count back from the latest: with three states saved, -1 becomes 3 and -3
    // becomes 1. Zero and levels out of range are refused below without changing anything.
    if (level < 0)
        level = int(m_saved.size()) + 1 + level;
    if (level <= 0 || level > int(m_saved.size()))
        return false;
    // The state is copied out first, because the next line removes it together with those saved
    // after it. Restoring level 2 of 4 leaves one saved state.
    State state = m_saved[size_t(level - 1)];
    m_saved.resize(size_t(level - 1));
    m_pen = state.Pen;
    m_brush = state.Brush;
    m_font = state.Font;
    m_penPos = state.PenPos;
    m_textAlign = state.TextAlign;
    m_charExtra = state.CharExtra;
    m_mapMode = state.MapMode;
    m_windowOrg = state.WindowOrg;
    m_windowExt = state.WindowExt;
    m_viewportOrg = state.ViewportOrg;
    m_viewportExt = state.ViewportExt;
    m_clip = state.Clip;
    m_background = state.Background;
    // Announced once, after all the fields are back, so whoever reacts sees a complete state.
    Changed(Change::Restored);
    return true;
}

void Canvas::MoveTo(int x, int y)
{
    // Nothing is drawn; OutputText starts from this position when TA_UPDATECP is set.
    m_penPos = TPoint{x, y};
}

// ---------------------------------------------------------------------------------------------
// Text

namespace {

// The characters of the 256 bytes of a single-byte code page whose converter keeps no state
// (no letter waits for the marks after it), so that each byte decodes on its own exactly as it
// does inside a text; nullptr for any other code page. Text is converted for every measurement
// and every drawing call, and a table spares the converter and its lock.
const std::u16string* SingleByteTable(unsigned codePage)
{
    struct Table {
        explicit Table(unsigned codePage)
            : Chars(256, u'?')
        {
            for (int byte = 0; byte < 256; ++byte) {
                const std::u16string one = CodePageToUtf16(std::string(1, char(byte)), codePage);
                // One byte that does not decode to exactly one UTF-16 unit rules out the whole
                // table, and ToUtf16 then uses the converter for that code page.
                if (one.size() != 1) {
                    Usable = false;
                    return;
                }
                Chars[byte] = one[0];
            }
        }
        std::u16string Chars;
        bool Usable = true;
    };
    auto usable = [](const Table& table) { return table.Usable ? &table.Chars : nullptr; };
    // Each table is a function-local static: it is built on first use, once even with several
    // threads, and lives until the program ends, so the returned pointer stays valid. A table
    // found unusable is not tried again.
    switch (codePage) {
    case 874: { static const Table table(874); return usable(table); }
    case 1250: { static const Table table(1250); return usable(table); }
    case 1251: { static const Table table(1251); return usable(table); }
    case 1252: { static const Table table(1252); return usable(table); }
    case 1253: { static const Table table(1253); return usable(table); }
    case 1254: { static const Table table(1254); return usable(table); }
    case 1256: { static const Table table(1256); return usable(table); }
    case 1257: { static const Table table(1257); return usable(table); }
    default: return nullptr;
    }
}

}

std::u16string Canvas::ToUtf16(std::string_view text) const
{
    std::u16string wide;
    ToUtf16(text, wide);
    return wide;
}

void Canvas::ToUtf16(std::string_view text, std::u16string& wide) const
{
    SymbolFace face = SymbolFaceOf(m_font.Name);
    if (face == SymbolFace::None) {
        const unsigned codePage = FontCharsetCodePage(m_font.Charset);
        if (const std::u16string* table = SingleByteTable(codePage)) {
            // Resizing the caller's string lets repeated calls reuse its storage. The unsigned
            // cast below is needed because bytes above 127 could otherwise index negatively.
            wide.resize(text.size());
            for (size_t i = 0; i < text.size(); ++i)
                wide[i] = (*table)[static_cast<unsigned char>(text[i])];
            return;
        }
        wide = CodePageToUtf16(text, codePage);
        return;
    }
    // In a symbol face each byte selects a glyph directly, and the font's charset plays no part.
    wide.resize(text.size());
    for (size_t i = 0; i < text.size(); ++i)
        wide[i] = SymbolFaceGlyph(face, static_cast<unsigned char>(text[i]));
}

namespace {

// UTF-16 text in a symbol face addresses its characters in the private range U+F020..U+F0FF,
// as the system's symbol fonts do; they are shown as the Unicode characters they stand for.
std::u16string SymbolFaceText(SymbolFace face, std::u16string_view text)
{
    std::u16string shown(text);
    // Characters are replaced one for one, so the length stays the same and advances measured on
    // the result still match the original text. U+F041, for example, is looked up as byte 0x41.
    if (face != SymbolFace::None)
        for (char16_t& c : shown)
            if (c >= 0xF020 && c <= 0xF0FF)
                c = SymbolFaceGlyph(face, static_cast<unsigned char>(c - 0xF000));
    return shown;
}

}

std::vector<int> Canvas::Advances(std::u16string_view text) const
{
    std::vector<int> advances(text.size());
    AdvancesInto(text, advances.data());
    return advances;
}

// The caller provides room for text.size() values, one per UTF-16 unit. The character extra is
// already included in them.
void Canvas::AdvancesInto(std::u16string_view text, int* advances) const
{
    if (text.empty())
        return;
    SymbolFace face = SymbolFaceOf(m_font.Name);
    if (face != SymbolFace::None)
        m_metrics->GetCharAdvances(m_font, SymbolFaceText(face, text), advances);
    else
        m_metrics->GetCharAdvances(m_font, text, advances);
    if (m_charExtra != 0)
        for (size_t i = 0; i < text.size(); ++i)
            advances[i] += m_charExtra;
}

// TextOut, ExtTextOut and TextRect, with their W forms, end here. The text, its advances and its
// background are gathered into a run, DrawTextRun draws it, and the pen is moved if the alignment
// asks for that.
void Canvas::OutputText(int x, int y, unsigned options, const TRect* rect, std::u16string text, const int* dx,
    bool clipToRect, bool fillCell, const char* call)
{
    TextRun run;
    run.Options = options;
    run.Align = m_textAlign;
    run.Call = call;
    if (rect)
        run.Rect = *rect;
    // Clipping and the opaque fill need a rectangle; without one both are silently dropped.
    run.Clip = clipToRect && rect;
    run.Opaque = (options & ETO_OPAQUE) && rect;
    run.Background = fillCell && GetBkMode() == OPAQUE;
    // `dx` must hold one value per unit of `text`. The character extra is added to explicit
    // advances too.
    if (dx) {
        run.ExplicitAdvances = true;
        run.Advances.assign(dx, dx + text.size());
        for (int& a : run.Advances)
            a += m_charExtra;
    } else if (options & ETO_GLYPH_INDEX) {
        // The units are glyph numbers here, not characters, so they are measured through the glyph
        // call.
        std::vector<std::uint32_t> glyphs(text.begin(), text.end());
        run.Advances.resize(text.size());
        if (!text.empty())
            m_metrics->GetGlyphAdvances(m_font, glyphs.data(), int(glyphs.size()), run.Advances.data());
        for (int& a : run.Advances)
            a += m_charExtra;
    } else {
        run.Advances = Advances(text);
    }
    // The width is summed before the marks are appended, so they never move the pen.
    for (int a : run.Advances)
        run.Width += a;
    // Pending marks serve one output call only. They follow the text with advances of 0, and are
    // discarded without being drawn when the text is empty or made of glyph indices.
    if (!m_marksAfter.empty()) {
        if (!(options & ETO_GLYPH_INDEX) && !text.empty()) {
            text += m_marksAfter;
            run.Advances.resize(text.size(), 0);
        }
        m_marksAfter.clear();
    }
    // Glyph numbers that happen to fall in the private range must not be translated as symbol
    // characters.
    const SymbolFace face = (options & ETO_GLYPH_INDEX) ? SymbolFace::None : SymbolFaceOf(m_font.Name);
    run.Text = face == SymbolFace::None ? std::move(text) : SymbolFaceText(face, text);

    // With TA_UPDATECP the coordinates passed in are ignored and the text starts at the pen.
    if (m_textAlign & TA_UPDATECP) {
        x = m_penPos.X;
        y = m_penPos.Y;
    }
    run.X = x;
    run.Y = y;
    DrawTextRun(run);

    if (m_textAlign & TA_UPDATECP) {
        // The pen moves along the base line to the far end of the text (left end for
        // right-aligned text); centred text leaves it in place.
        unsigned horizontal = m_textAlign & TA_CENTER;
        // TA_CENTER includes the bit of TA_RIGHT, so the masked value has to be compared as a
        // whole rather than tested bit by bit.
        int move = horizontal == TA_CENTER ? 0 : horizontal == TA_RIGHT ? -run.Width : run.Width;
        // Escapement is in tenths of a degree, counter-clockwise, while y grows downwards, hence
        // the subtraction below. At 900, a left-aligned text 50 wide moves the pen up by 50 and
        // leaves x alone.
        double angle = m_font.Escapement * M_PI / 1800.0;
        m_penPos.X = x + int(std::lround(move * std::cos(angle)));
        m_penPos.Y = y - int(std::lround(move * std::sin(angle)));
    }
}

void Canvas::TextOut(int x, int y, std::string_view text)
{
    OutputText(x, y, 0, nullptr, ToUtf16(text), nullptr, false, true, "TextOut");
}

void Canvas::TextOutW(int x, int y, std::u16string_view text)
{
    OutputText(x, y, 0, nullptr, std::u16string(text), nullptr, false, true, "TextOutW");
}

void Canvas::ExtTextOut(int x, int y, unsigned options, const TRect* rect, std::string_view text, const int* dx)
{
    std::u16string wide;
    if (options & ETO_GLYPH_INDEX)
        wide.assign(text.begin(), text.end());
    else
        wide = ToUtf16(text);
    // Advances given per byte of double-byte text follow the characters they belong to.
    std::vector<int> perChar;
    // A lead byte, its trail byte and an 'A' with dx {8, 8, 7} become two characters with advances
    // {16, 7}. When the lengths agree, `dx` is used as given.
    if (dx && wide.size() != text.size()) {
        unsigned codePage = FontCharsetCodePage(m_font.Charset);
        size_t byte = 0;
        for (size_t i = 0; i < wide.size() && byte < text.size(); ++i) {
            int width = dx[byte];
            if (IsDBCSLeadByte(static_cast<unsigned char>(text[byte]), codePage) && byte + 1 < text.size())
                width += dx[++byte];
            ++byte;
            perChar.push_back(width);
        }
        // Units beyond those matched to bytes get an advance of 0, so `dx` has an entry for the
        // whole of `wide`.
        perChar.resize(wide.size(), 0);
        dx = perChar.data();
    }
    OutputText(x, y, options, rect, std::move(wide), dx, options & ETO_CLIPPED, !(options & ETO_OPAQUE), "ExtTextOut");
}

void Canvas::ExtTextOutW(int x, int y, unsigned options, const TRect* rect, std::u16string_view text, const int* dx)
{
    OutputText(x, y, options, rect, std::u16string(text), dx, options & ETO_CLIPPED, !(options & ETO_OPAQUE),
        "ExtTextOutW");
}

void Canvas::TextRect(const TRect& rect, int x, int y, std::string_view text)
{
    // The rectangle always clips, but it is filled only in OPAQUE mode. The cell fill is turned
    // off in the call below, since the rectangle's own fill takes its place.
    unsigned options = ETO_CLIPPED | (GetBkMode() == OPAQUE ? ETO_OPAQUE : 0);
    OutputText(x, y, options, &rect, ToUtf16(text), nullptr, true, false, "TextRect");
}

void Canvas::TextRectW(const TRect& rect, int x, int y, std::u16string_view text)
{
    unsigned options = ETO_CLIPPED | (GetBkMode() == OPAQUE ? ETO_OPAQUE : 0);
    OutputText(x, y, options, &rect, std::u16string(text), nullptr, true, false, "TextRectW");
}

// ---------------------------------------------------------------------------------------------
// Measuring

namespace {

// Measurements of text up to this length reuse storage kept by the thread.
constexpr size_t KeptScratchLength = 4096;

// Widths of long text in a large font are summed in 64 bits and kept within an int.
int SaturatedInt(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

}

TSize Canvas::TextExtentW(std::u16string_view text) const
{
    // Empty text has width 0 but still reports the font's height.
    std::int64_t width = 0;
    for (int a : Advances(text))
        width += a;
    return TSize{SaturatedInt(width), m_metrics->GetTextMetrics(m_font).tmHeight};
}

TSize Canvas::TextExtent(std::string_view text) const
{
    return TextExtentW(ToUtf16(text));
}

TSize Canvas::GetTextExtentExPointW(std::u16string_view text, int maxExtent, int* fit, int* extents) const
{
    // The advances are read into the caller's extents (or storage kept by the thread for text
    // of ordinary length) and summed in place: measuring a line allocates nothing.
    thread_local std::vector<int> kept;
    // Longer text gets storage of its own, released on return, so one huge string does not enlarge
    // what the thread keeps.
    std::vector<int> own;
    int* advances = extents;
    if (!advances) {
        std::vector<int>& scratch = text.size() <= KeptScratchLength ? kept : own;
        if (scratch.size() < text.size())
            scratch.resize(text.size());
        advances = scratch.data();
    }
    AdvancesInto(text, advances);
    std::int64_t width = 0;
    int fitting = 0;
    bool full = false;
    // Each advance is read before its slot is overwritten with the running total. Advances 10, 10,
    // 10 with a limit of 25 give extents 10, 20, 30 and a fit of 2; the returned width is 30, the
    // whole text.
    for (size_t i = 0; i < text.size(); ++i) {
        width += advances[i];
        advances[i] = SaturatedInt(width);
        // Once a character does not fit, `full` stays set: a negative character extra could bring
        // the total back under the limit, and the fit must not resume. A negative maxExtent means
        // no limit.
        if (!full && (maxExtent < 0 || width <= maxExtent))
            fitting = int(i) + 1;
        else
            full = true;
    }
    if (fit)
        *fit = fitting;
    return TSize{SaturatedInt(width), m_metrics->GetTextMetrics(m_font).tmHeight};
}

TSize Canvas::GetTextExtentExPoint(std::string_view text, int maxExtent, int* fit, int* extents) const
{
    // Text of ordinary length is converted into storage kept by the thread, read only before
    // the next conversion.
    thread_local std::u16string kept;
    std::u16string own;
    std::u16string& converted = text.size() <= KeptScratchLength ? kept : own;
    ToUtf16(text, converted);
    // With equal lengths, byte and unit positions are taken as the same, and the caller's buffers
    // can be filled directly.
    if (converted.size() == text.size())
        return GetTextExtentExPointW(converted, maxExtent, fit, extents);
    // The copy detaches the text from the thread's storage, which another conversion on this
    // thread would overwrite.
    const std::u16string wide = converted;
    // Double-byte text: both bytes of a character report the extent after the character, and
    // the fit counts bytes.
    std::vector<int> wideExtents(wide.size());
    int wideFit = 0;
    TSize size = GetTextExtentExPointW(wide, maxExtent, &wideFit, wideExtents.data());
    unsigned codePage = FontCharsetCodePage(m_font.Charset);
    size_t byte = 0;
    int byteFit = 0;
    // For a two-byte character of width 16 and an 'A' of width 7, a limit of 20 gives byte extents
    // 16, 16, 23 and a fit of 2 bytes.
    for (size_t i = 0; i < wide.size() && byte < text.size(); ++i) {
        // A lead byte at the very end has no partner and counts as a single byte, which keeps the
        // inner loop within the text.
        size_t length = IsDBCSLeadByte(static_cast<unsigned char>(text[byte]), codePage) && byte + 1 < text.size() ? 2 : 1;
        for (size_t k = 0; k < length; ++k, ++byte)
            if (extents)
                extents[byte] = wideExtents[i];
        // The fit is taken after the last byte of a character, so it does not split a pair.
        if (int(i) < wideFit)
            byteFit = int(byte);
    }
    // Bytes left without a matching character report the full width, so no entry of the caller's
    // array stays unset.
    if (extents)
        for (; byte < text.size(); ++byte)
            extents[byte] = size.cx;
    if (fit)
        *fit = byteFit;
    return size;
}

TTextMetric Canvas::GetTextMetrics() const
{
    return m_metrics->GetTextMetrics(m_font);
}

void Canvas::GetTextHeightsW(std::u16string_view text, int& ascent, int& descent) const
{
    const SymbolFace face = SymbolFaceOf(m_font.Name);
    if (face == SymbolFace::None)
        m_metrics->GetTextHeights(m_font, text, ascent, descent);
    else
        m_metrics->GetTextHeights(m_font, SymbolFaceText(face, text), ascent, descent);
}

void Canvas::GetTextHeights(std::string_view text, int& ascent, int& descent) const
{
    GetTextHeightsW(ToUtf16(text), ascent, descent);
}

bool Canvas::GetOutlineTextMetrics(TOutlineTextMetric& result) const
{
    return m_metrics->GetOutlineTextMetrics(m_font, result);
}

bool Canvas::GetCharacterPlacementW(std::u16string_view text, int maxExtent, unsigned flags, TCharacterPlacement& result) const
{
    // Empty text is refused before the metrics are asked, and `result` is left untouched.
    if (text.empty())
        return false;
    // The alignment flag of the canvas is passed on as a placement flag, in addition to those the
    // caller gave.
    if (m_textAlign & TA_ONEDIRECTION)
        flags |= GCP_ONEDIRECTION;
    return m_metrics->GetCharacterPlacement(m_font, SymbolFaceText(SymbolFaceOf(m_font.Name), text), maxExtent, flags,
        (m_textAlign & TA_RTLREADING) != 0, m_charExtra, result);
}

bool Canvas::GetCharacterPlacement(std::string_view text, int maxExtent, unsigned flags, TCharacterPlacement& result) const
{
    return GetCharacterPlacementW(ToUtf16(text), maxExtent, flags, result);
}

// Tells callers whether a full placement can be avoided. On true, `reversed` gives the order; on
// false it should not be relied on, as the symbol face path leaves it unset.
bool Canvas::PlacesInOneDirection(std::u16string_view text, bool& reversed) const
{
    // A symbol face places the characters its text stands for: asked of the placement.
    if (SymbolFaceOf(m_font.Name) != SymbolFace::None)
        return false;
    // One run read left to right keeps its order; read right to left it is read backwards, but
    // for the surrogate pairs in it, which keep theirs (the placement tells).
    const bool backwards = (m_textAlign & TA_RTLREADING) != 0;
    if ((m_textAlign & TA_ONEDIRECTION) && !text.empty()
        && (!backwards || std::none_of(text.begin(), text.end(), [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF; }))) {
        reversed = backwards;
        return true;
    }
    // Without the one-direction flag, or with surrogates read backwards, the answer depends on the
    // text and font, so the metrics decide.
    return m_metrics->PlacesInOneDirection(m_font, text, (m_textAlign & TA_RTLREADING) != 0, reversed);
}

unsigned Canvas::GetFontLanguageInfo() const
{
    return m_metrics->HasLigatures(m_font) ? GCP_LIGATE : 0;
}

// ---------------------------------------------------------------------------------------------
// Copies between canvases

bool Canvas::CopyToBitmap(const TRect&, Bitmap&)
{
    // Refusing here makes CopyRect from such a canvas draw nothing.
    return false;
}

bool Canvas::DrawSvg(const TRect& rect, std::string_view svg)
{
    // Sides beyond the bitmap limit of 32767 are turned away with false, before a Bitmap of that
    // size would raise an exception.
    if (rect.IsEmpty() || rect.Width() > 32767 || rect.Height() > 32767)
        return false;
    QSvgRenderer renderer(QByteArray(svg.data(), static_cast<qsizetype>(svg.size())));
    if (!renderer.isValid())
        return false;
    // The picture is rendered at one pixel per logical unit of `rect`. The white fill shows
    // wherever the SVG paints nothing, so what lies under `rect` is covered.
    Bitmap pixels(rect.Width(), rect.Height());
    pixels.Fill(clWhite);
    {
        // The inner block ends the painter before StretchDraw reads the pixels.
        QPainter painter(&pixels.Image());
        renderer.render(&painter, QRectF(0, 0, rect.Width(), rect.Height()));
    }
    StretchDraw(rect, pixels);
    return true;
}

void Canvas::CopyRect(const TRect& dest, Canvas& source, const TRect& sourceRect)
{
    Bitmap pixels;
    // The copy goes through a bitmap of its own, so source and destination may be the same canvas
    // even when the rectangles overlap. The size comes from the pixels actually delivered, not
    // from sourceRect.
    if (source.CopyToBitmap(sourceRect, pixels))
        CopyRect(dest, pixels, TRect{0, 0, pixels.Width(), pixels.Height()});
}

}
