// The canvas that draws with QPainter on a widget, an image, a printer or a QPicture.
#pragma once

#include "platform/Canvas.h"

#include <memory>
#include <string_view>
#include <vector>

class QImage;
class QPainter;
class QPaintDevice;

namespace qv {

// Draws with GDI's pixel rules on a QPainter: lines without their end pixel, shapes inside
// their box, text from the top-left through the same integer advances FontMetrics measures,
// raster operations where the device supports them (images and widget backing stores).
//
// Either borrows a painter the caller keeps active (paint events, printing) or owns one that it
// begins on its device at the first drawing call and ends in EndPaint or its destructor.
// Does not own the device, the borrowed painter or the FontMetrics backend.
class QtCanvas : public Canvas {
public:
    explicit QtCanvas(QPainter& painter, FontMetrics& metrics = QtFontMetrics::Shared());
    explicit QtCanvas(QImage& image, FontMetrics& metrics = QtFontMetrics::Shared());
    explicit QtCanvas(QPaintDevice& device, FontMetrics& metrics = QtFontMetrics::Shared());
    ~QtCanvas() override;

    // Ends an owned painter, so the device can be read or saved; the next drawing call begins
    // a new one with the canvas state unchanged. Nothing happens for a borrowed painter.
    void EndPaint();
    // The painter in use, begun when needed; nullptr when the device cannot be painted.
    QPainter* Painter();

    // The image when the canvas's pixels are the image's own, one for one: a 32-bit image
    // without clip region, with a mapping that at most moves the origin and no transform of a
    // borrowed painter. `offset` receives what to add to a logical point to get its pixel.
    // Callers may then write pixels (0xAARRGGBB) straight into its scan lines, before, after or
    // between other drawing calls. nullptr otherwise.
    QImage* DirectImage(TPoint& offset);

    int PixelsPerInchX() const override;
    int PixelsPerInchY() const override;
    TSize DeviceSize() const override;
    // For a printer, its paper around the printable page.
    TRect PaperRect() const override;

    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void Polyline(const TPoint* points, int count) override;
    void Polygon(const TPoint* points, int count) override;
    void Rectangle(int x1, int y1, int x2, int y2) override;
    void Ellipse(int x1, int y1, int x2, int y2) override;
    void RoundRect(int x1, int y1, int x2, int y2, int w, int h) override;
    void FillRect(const TRect& rect) override;
    void FrameRect(const TRect& rect) override;
    void InvertRect(const TRect& rect) override;
    void DrawFocusRect(const TRect& rect) override;
    TColor GetPixel(int x, int y) override;
    void SetPixel(int x, int y, TColor color) override;
    void Draw(int x, int y, const Bitmap& bitmap) override;
    void StretchDraw(const TRect& rect, const Bitmap& bitmap) override;
    void CopyRect(const TRect& dest, const Bitmap& bitmap, const TRect& source) override;
    bool CopyToBitmap(const TRect& source, Bitmap& bitmap) override;
    bool DrawSvg(const TRect& rect, std::string_view svg) override;
    using Canvas::CopyRect;

    using Canvas::Ellipse;
    using Canvas::Polygon;
    using Canvas::Polyline;
    using Canvas::Rectangle;

protected:
    void DrawTextRun(const TextRun& run) override;
    void Changed(Change change) override;

private:
    void DrawPixelLines(const TPoint* points, int count);
    // DirectImage's image whatever the clip region: the caller keeps within it.
    QImage* OwnImage(TPoint& offset);

    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// Draws the UTF-16 units of `text` (glyph indexes when `glyphIndexes`) in `font` on the base line
// at `baselineY`, unit i starting at originX plus the sum of the advances before it; glyphs come
// from the real fonts of QtFontMetrics (from the system's fallback faces for characters the face
// lacks). `printed`, when given, holds for each unit of `text` what it stands for in the text
// of a printed page where that differs from the unit (a bracket drawn as its mirror image stands
// for the one typed), and is empty elsewhere.
void QtDrawGlyphs(QPainter& painter, const TFont& font, std::u16string_view text, bool glyphIndexes,
    const std::vector<int>& advances, double originX, double baselineY,
    const std::vector<std::u16string>* printed = nullptr);

// Draws shaped text (IsShapedText) in logical order as the system's text layout shapes each of
// its words: each cluster's glyphs are placed from its left edge, the clusters following each
// other on the base line at `baselineY` by the advances of their characters (`advances`, one per
// unit, as QtFontMetrics measures them or as a caller gives them). `visualOrder`, when given,
// holds the visual position of each unit (a placement's Order) and puts the clusters in that
// order from left to right; without it they follow the logical order. `rightToLeft`, when given
// (a placement's RightToLeft), marks the units read right to left: a character of such a unit
// with a mirror image (a bracket, a less-than sign) is drawn as its mirror, however the word's
// shaping read it. `printed`, when given, holds for each unit what a character drawn by one glyph
// of its own stands for in the text of a printed page where that differs from the character (it
// with marks of direction), and is empty elsewhere.
void QtDrawShapedText(QPainter& painter, const TFont& font, std::u16string_view text, const std::vector<int>& advances,
    const std::vector<unsigned>* visualOrder, double originX, double baselineY,
    const std::vector<std::uint8_t>* rightToLeft = nullptr, const std::vector<std::u16string>* printed = nullptr);

}
