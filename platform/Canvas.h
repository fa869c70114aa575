// The drawing surface with GDI's semantics: pen, brush and font state, integer coordinates,
// mapping modes, clipping, shapes, text and pictures. Measurements go through FontMetrics.
#pragma once

#include "platform/FontMetrics.h"
#include "platform/Graphics.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

class Bitmap;

// Text alignment (SetTextAlign).
constexpr unsigned TA_NOUPDATECP = 0;
constexpr unsigned TA_UPDATECP = 1;
constexpr unsigned TA_LEFT = 0;
constexpr unsigned TA_RIGHT = 2;
constexpr unsigned TA_CENTER = 6;
constexpr unsigned TA_TOP = 0;
constexpr unsigned TA_BOTTOM = 8;
constexpr unsigned TA_BASELINE = 24;
constexpr unsigned TA_RTLREADING = 256;
// The text is one run of the bidirectional algorithm, all of one level (as the layout cuts its
// lines into pieces): it reads in the reading's direction throughout, whatever its characters,
// as under an override of that direction. Its characters are not reordered among themselves.
constexpr unsigned TA_ONEDIRECTION = 0x10000;
// Text of a right-to-left paragraph (a piece of its line, a list's number): it is drawn as without
// it, and the printed page's text carries right-to-left marks beside its digits, Latin words and
// punctuation, so that a reader of the page who reads the line from its right keeps the blanks
// beside them out of their left-to-right runs.
constexpr unsigned TA_RTLPARAGRAPH = 0x20000;

// Options of ExtTextOut.
constexpr unsigned ETO_OPAQUE = 0x0002;
constexpr unsigned ETO_CLIPPED = 0x0004;
constexpr unsigned ETO_GLYPH_INDEX = 0x0010;
constexpr unsigned ETO_RTLREADING = 0x0080;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Mapping modes.
constexpr int MM_TEXT = 1;
constexpr int MM_ANISOTROPIC = 8;

// Device capabilities.
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;

// A clip region: a union of rectangles in device pixels, kept as disjoint rectangles.
class TRegion {
public:
    TRegion() = default;
    explicit TRegion(const TRect& rect);

    bool IsEmpty() const { return m_rects.empty(); }
    const std::vector<TRect>& Rects() const { return m_rects; }
    // The smallest rectangle holding the region; all zero when empty.
    TRect Bounds() const;
    bool Contains(int x, int y) const;

    void Unite(const TRect& rect);
    void Unite(const TRegion& other);
    void Intersect(const TRect& rect);
    void Intersect(const TRegion& other);
    void Subtract(const TRect& rect);
    void Offset(int dx, int dy);

private:
    std::vector<TRect> m_rects;
};

// An abstract device context. The canvas holds the state (pen, brush, font, pen position,
// text alignment, character extra, mapping, clip) and the measuring backend; implementations
// draw. Coordinates are logical units converted by the mapping mode; MM_TEXT is pixels.
//
// Text background follows the brush as in the class library: a solid brush draws text and the
// gaps of styled pens opaquely in the brush colour, any other brush style leaves them
// transparent (SetBkMode/SetBkColor override it until the brush changes).
//
// Does not own its FontMetrics backend.
class Canvas {
public:
    explicit Canvas(FontMetrics& metrics);
    virtual ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // --- State -----------------------------------------------------------------------------
    // The drawing tools; changes take effect with the next drawing call.
    TPen& Pen() { return m_pen; }
    TBrush& Brush() { return m_brush; }
    TFont& Font() { return m_font; }
    const TPen& Pen() const { return m_pen; }
    const TBrush& Brush() const { return m_brush; }
    const TFont& Font() const { return m_font; }
    void SetPen(const TPen& pen) { m_pen = pen; }
    void SetBrush(const TBrush& brush) { m_brush = brush; }
    // Takes the font as the class library assigns one to a canvas: everything but the pixels per
    // inch, which stay the canvas font's (the device's), so that a font made for another
    // resolution (a list level's or a header's screen font on a printer) keeps its size in
    // points and gets the height of this device. Font() = font copies the height as it is.
    void SetFont(const TFont& font);

    TPoint PenPos() const { return m_penPos; }
    void SetPenPos(TPoint p) { m_penPos = p; }

    // The previous alignment is returned (SetTextAlign).
    unsigned SetTextAlign(unsigned align);
    unsigned GetTextAlign() const { return m_textAlign; }
    // Extra pixels after every character, in drawing and in measuring; returns the previous.
    int SetTextCharacterExtra(int extra);
    int GetTextCharacterExtra() const { return m_charExtra; }
    // OPAQUE for a solid brush, TRANSPARENT otherwise; the background colour is the brush's.
    // SetBkMode and SetBkColor override this until the brush changes, as a call on the
    // device context lasts until the class library selects the brush again. They return the
    // previous value.
    int GetBkMode() const;
    TColor GetBkColor() const;
    int SetBkMode(int mode);
    TColor SetBkColor(TColor color);

    // Logical pixels per inch of the device (96 for the screen and for bitmaps).
    virtual int PixelsPerInchX() const = 0;
    virtual int PixelsPerInchY() const = 0;
    // GetDeviceCaps for LOGPIXELSX/Y, HORZRES, VERTRES and the PHYSICAL* values of the paper;
    // 0 for any other index.
    int GetDeviceCaps(int index) const;
    // Size of the drawing surface in device pixels (0 x 0 when it has no fixed size).
    virtual TSize DeviceSize() const = 0;
    // The whole sheet in device pixels, relative to the origin of the drawable area (so Left
    // and Top are minus the physical offsets); the drawable area itself for anything but paper.
    virtual TRect PaperRect() const { return TRect{0, 0, DeviceSize().cx, DeviceSize().cy}; }

    FontMetrics& Metrics() const { return *m_metrics; }
    void SetMetrics(FontMetrics& metrics) { m_metrics = &metrics; }

    // --- Mapping ---------------------------------------------------------------------------
    // MM_TEXT or MM_ANISOTROPIC; any other mode is refused and the previous one kept. Returns
    // the previous mode (0 when refused).
    int SetMapMode(int mode);
    int GetMapMode() const { return m_mapMode; }
    // Origins apply in both modes; extents only in MM_ANISOTROPIC. An extent of 0 is refused
    // (false), so no mapping divides by zero.
    void SetWindowOrgEx(int x, int y, TPoint* previous = nullptr);
    bool SetWindowExtEx(int cx, int cy, TSize* previous = nullptr);
    void SetViewportOrgEx(int x, int y, TPoint* previous = nullptr);
    bool SetViewportExtEx(int cx, int cy, TSize* previous = nullptr);
    TPoint GetWindowOrg() const { return m_windowOrg; }
    TSize GetWindowExt() const { return m_windowExt; }
    TPoint GetViewportOrg() const { return m_viewportOrg; }
    TSize GetViewportExt() const { return m_viewportExt; }
    TPoint LPtoDP(TPoint p) const;
    TPoint DPtoLP(TPoint p) const;
    TRect LPtoDP(const TRect& r) const;
    TRect DPtoLP(const TRect& r) const;

    // --- Clipping --------------------------------------------------------------------------
    // Rectangles are logical; regions are in device pixels as GDI keeps them.
    void SelectClipRect(const TRect& rect);
    void IntersectClipRect(const TRect& rect);
    void ExcludeClipRect(const TRect& rect);
    // nullptr removes the clip region.
    void SelectClipRgn(const TRegion* region);
    bool HasClipRgn() const { return m_clip.has_value(); }
    // The current clip region in device pixels (nullopt when none).
    const std::optional<TRegion>& ClipRgn() const { return m_clip; }
    // The bounds of what can be drawn, logical (the device size when nothing clips).
    TRect GetClipBox() const;

    // --- Saved states (SaveDC / RestoreDC) ---------------------------------------------------
    // Returns the level of the saved state (1 for the first).
    int SaveDC();
    // A positive level restores that state and drops the later ones; -1 the last saved one.
    // False when there is no such level.
    bool RestoreDC(int level = -1);

    // --- Lines and shapes --------------------------------------------------------------------
    // Moves the pen without drawing.
    virtual void MoveTo(int x, int y);
    // A line from the pen position to (x, y) without its end pixel; the pen moves there.
    virtual void LineTo(int x, int y) = 0;
    // Connected lines through the points, the pen position untouched; the last pixel is left out.
    virtual void Polyline(const TPoint* points, int count) = 0;
    void Polyline(const std::vector<TPoint>& points) { Polyline(points.data(), int(points.size())); }
    // A closed outline filled with the brush (alternate filling).
    virtual void Polygon(const TPoint* points, int count) = 0;
    void Polygon(const std::vector<TPoint>& points) { Polygon(points.data(), int(points.size())); }
    // Shapes inside the box (x1, y1)-(x2, y2), right and bottom edges excluded: outlined with
    // the pen and filled with the brush. With a clear pen the filled part is one pixel smaller
    // on the right and at the bottom, as GDI draws it.
    virtual void Rectangle(int x1, int y1, int x2, int y2) = 0;
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    virtual void Ellipse(int x1, int y1, int x2, int y2) = 0;
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    // Corners rounded by an ellipse of width w and height h.
    virtual void RoundRect(int x1, int y1, int x2, int y2, int w, int h) = 0;
    // The rectangle filled with the brush (nothing for a clear brush); no outline.
    virtual void FillRect(const TRect& rect) = 0;
    // A one-pixel frame inside the rectangle in the brush colour.
    virtual void FrameRect(const TRect& rect) = 0;
    // Every pixel of the rectangle inverted.
    virtual void InvertRect(const TRect& rect) = 0;
    // A dotted frame drawn by XOR: drawing it twice restores the picture.
    virtual void DrawFocusRect(const TRect& rect) = 0;

    // The colour of a pixel; clInvalid outside the surface or when the surface cannot be read.
    virtual TColor GetPixel(int x, int y) = 0;
    virtual void SetPixel(int x, int y, TColor color) = 0;

    // --- Text --------------------------------------------------------------------------------
    // 8-bit text is read in the code page of the font's charset (FontCharsetCodePage).
    // Text starts at (x, y) as the text alignment says (top-left by default), advances by the
    // font's integer advances plus the character extra, and is turned by the font's
    // escapement; with TA_UPDATECP it starts at the pen position and moves it.
    void TextOut(int x, int y, std::string_view text);
    void TextOutW(int x, int y, std::u16string_view text);
    // `rect` may be nullptr; with ETO_OPAQUE it is filled with the brush colour, with
    // ETO_CLIPPED the text is clipped to it. `dx`, when given, holds one advance per character
    // (one per byte for 8-bit text) that replaces the font's advance; the character extra is
    // added to it as GDI does. With ETO_GLYPH_INDEX the units of `text` are glyph indexes.
    void ExtTextOut(int x, int y, unsigned options, const TRect* rect, std::string_view text, const int* dx = nullptr);
    void ExtTextOutW(int x, int y, unsigned options, const TRect* rect, std::u16string_view text, const int* dx = nullptr);
    // Text clipped to `rect`, its background filled when the brush is solid (the class
    // library's TextRect).
    void TextRect(const TRect& rect, int x, int y, std::string_view text);
    void TextRectW(const TRect& rect, int x, int y, std::u16string_view text);
    // Combining marks that the next text output draws after its text, advancing nothing, so
    // that they are shaped with its last letter as one text shapes a letter and its marks: the
    // marks that start the text after it, in the same font, which then leaves them out. Text
    // drawn by glyph index, or empty, leaves them; either way the next output takes them.
    void SetMarksAfter(std::u16string marks) { m_marksAfter = std::move(marks); }

    // --- Measuring (through the FontMetrics backend, in logical units) ------------------------
    // Width: sum of the character advances plus the extra per character; height: tmHeight.
    TSize TextExtent(std::string_view text) const;
    TSize TextExtentW(std::u16string_view text) const;
    int TextWidth(std::string_view text) const { return TextExtent(text).cx; }
    int TextHeight(std::string_view text) const { return TextExtent(text).cy; }
    int TextWidthW(std::u16string_view text) const { return TextExtentW(text).cx; }
    int TextHeightW(std::u16string_view text) const { return TextExtentW(text).cy; }
    // GetTextExtentExPoint: the extent of the whole text; `fit` (when given) receives how many
    // characters fit in `maxExtent` (< 0: all are counted); `extents` (when given, room for
    // text.size()) receives the width of every prefix, ending with the one that is the whole.
    TSize GetTextExtentExPoint(std::string_view text, int maxExtent, int* fit, int* extents) const;
    TSize GetTextExtentExPointW(std::u16string_view text, int maxExtent, int* fit, int* extents) const;
    TTextMetric GetTextMetrics() const;
    // The ascent and descent of the faces that draw the text in the canvas's font (see
    // FontMetrics::GetTextHeights); an 8-bit text is read in the font's code page.
    void GetTextHeightsW(std::u16string_view text, int& ascent, int& descent) const;
    void GetTextHeights(std::string_view text, int& ascent, int& descent) const;
    // False when the font has no outline data.
    bool GetOutlineTextMetrics(TOutlineTextMetric& result) const;
    // Placement with the canvas's font, extra and reading order (TA_RTLREADING); false when
    // the placement fails or the text is empty.
    bool GetCharacterPlacementW(std::u16string_view text, int maxExtent, unsigned flags, TCharacterPlacement& result) const;
    bool GetCharacterPlacement(std::string_view text, int maxExtent, unsigned flags, TCharacterPlacement& result) const;
    // GetFontLanguageInfo: GCP_LIGATE when the font forms ligatures, 0 otherwise.
    unsigned GetFontLanguageInfo() const;
    // Whether the placement of `text` in visual order (GetCharacterPlacementW with GCP_REORDER)
    // reads every character in one direction: the advances of its characters (the steps of
    // GetTextExtentExPointW's extents) in logical order, or in reverse when `reversed`, every
    // character then read right to left (see FontMetrics::PlacesInOneDirection). False where
    // only the placement tells.
    bool PlacesInOneDirection(std::u16string_view text, bool& reversed) const;

    // --- Pictures ----------------------------------------------------------------------------
    // The bitmap at (x, y) at its own size; a transparent bitmap leaves its transparent colour out.
    virtual void Draw(int x, int y, const Bitmap& bitmap) = 0;
    // The bitmap stretched into the rectangle.
    virtual void StretchDraw(const TRect& rect, const Bitmap& bitmap) = 0;
    // Part `source` of the bitmap copied into `dest`, stretched when the sizes differ (SRCCOPY).
    virtual void CopyRect(const TRect& dest, const Bitmap& bitmap, const TRect& source) = 0;
    // Part `sourceRect` of another canvas copied into `dest` (the class library's CopyRect);
    // nothing is drawn when that canvas cannot be read.
    void CopyRect(const TRect& dest, Canvas& source, const TRect& sourceRect);
    // The pixels of the logical rectangle `source` into `bitmap`, which takes its size; pixels
    // outside the surface are white. False (bitmap untouched) when the surface cannot be read.
    virtual bool CopyToBitmap(const TRect& source, Bitmap& bitmap);
    // An SVG drawing stretched into the rectangle: as vectors where the device keeps them
    // (QtCanvas: screens, printers, PDF), else as a bitmap of the rectangle's size drawn with
    // StretchDraw. False (nothing drawn) when the SVG cannot be read.
    virtual bool DrawSvg(const TRect& rect, std::string_view svg);

protected:
    // Text output after the 8-bit text is converted and the alignment options gathered: the
    // implementation draws `text` (or glyphs with ETO_GLYPH_INDEX) at the reference point
    // (x, y) with the alignment `align`, each unit advancing by `advances`.
    struct TextRun {
        int X = 0;
        int Y = 0;
        unsigned Options = 0;
        unsigned Align = 0;
        std::optional<TRect> Rect;
        std::u16string Text;
        std::vector<int> Advances; // per unit, extra included
        int Width = 0;              // sum of the advances
        bool Clip = false;          // clipped to Rect (ETO_CLIPPED or TextRect)
        bool Opaque = false;        // Rect filled with the background colour first
        bool Background = false;    // the text cell filled with the background colour
        bool ExplicitAdvances = false; // the caller gave the advances (dx)
        std::string Call;           // name of the public call for logs ("TextOut", "ExtTextOutW"…)
    };
    virtual void DrawTextRun(const TextRun& run) = 0;

    // What changed outside the drawing calls, for implementations that keep a device in step.
    enum class Change { Mapping, Clip, Restored };
    virtual void Changed(Change) { }

    // Advances of the text in the current font plus the character extra.
    std::vector<int> Advances(std::u16string_view text) const;
    // The same into `advances`, which holds text.size() values.
    void AdvancesInto(std::u16string_view text, int* advances) const;
    std::u16string ToUtf16(std::string_view text) const;
    // The same into `wide`, whose storage is reused.
    void ToUtf16(std::string_view text, std::u16string& wide) const;

    // The pen style that really draws: GDI draws wide pens of the dashed styles solid.
    TPenStyle EffectivePenStyle() const;

    // A background set on the device context, valid while the brush is still `Brush`.
    struct BackgroundOverride {
        TBrush Brush;
        std::optional<int> Mode;
        std::optional<TColor> Color;
    };

    struct State {
        TPen Pen;
        TBrush Brush;
        TFont Font;
        TPoint PenPos;
        unsigned TextAlign;
        int CharExtra;
        int MapMode;
        TPoint WindowOrg;
        TSize WindowExt;
        TPoint ViewportOrg;
        TSize ViewportExt;
        std::optional<TRegion> Clip;
        std::optional<BackgroundOverride> Background;
    };

    TPen m_pen;
    TBrush m_brush;
    TFont m_font;
    TPoint m_penPos;
    unsigned m_textAlign = TA_LEFT | TA_TOP;
    int m_charExtra = 0;
    int m_mapMode = MM_TEXT;
    TPoint m_windowOrg;
    TSize m_windowExt{1, 1};
    TPoint m_viewportOrg;
    TSize m_viewportExt{1, 1};
    std::optional<TRegion> m_clip;
    std::optional<BackgroundOverride> m_background;

private:

    void OutputText(int x, int y, unsigned options, const TRect* rect, std::u16string text, const int* dx,
        bool clipToRect, bool fillCell, const char* call);

    FontMetrics* m_metrics;
    std::vector<State> m_saved;
    std::u16string m_marksAfter;
};

// Saves the canvas state and restores it when leaving the scope.
class CanvasStateSaver {
public:
    explicit CanvasStateSaver(Canvas& canvas)
        : m_canvas(canvas)
        , m_level(canvas.SaveDC())
    {
    }
    ~CanvasStateSaver() { m_canvas.RestoreDC(m_level); }
    CanvasStateSaver(const CanvasStateSaver&) = delete;
    CanvasStateSaver& operator=(const CanvasStateSaver&) = delete;

private:
    Canvas& m_canvas;
    int m_level;
};

}
