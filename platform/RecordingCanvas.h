// A canvas that draws nothing and writes every call as a readable line, for tests.
#pragma once

#include "platform/Canvas.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qv {

// Records the drawing calls in order, one line each, e.g.
//   Pen clRed psDash 1 pmCopy
//   MoveTo 10,20
//   LineTo 30,20
//   Font "Arial" -12 clBlack B esc=900
//   TextOut 5,5 "abc"
// A line for the pen, brush or font is written before the first call that uses it after it
// changed. Measurements come from the FontMetrics given (by default its own fixed metrics with
// the advance rule of FixedFontMetrics). Pixels set with SetPixel are remembered and read back;
// any other pixel reads clInvalid (and copies as white).
class RecordingCanvas : public Canvas {
public:
    explicit RecordingCanvas(int width = 800, int height = 600, int pixelsPerInch = ScreenPixelsPerInch);
    RecordingCanvas(FontMetrics& metrics, int width, int height, int pixelsPerInch = ScreenPixelsPerInch);
    ~RecordingCanvas() override;

    const std::vector<std::string>& Log() const { return m_log; }
    // The log joined with "\n" after every line.
    std::string Text() const;
    // Empties the log; the next pen, brush and font use is written again.
    void Clear();
    // The lines that begin with `prefix` ("LineTo", "TextOut"…).
    std::vector<std::string> Lines(std::string_view prefix) const;

    int PixelsPerInchX() const override { return m_ppi; }
    int PixelsPerInchY() const override { return m_ppi; }
    TSize DeviceSize() const override { return m_size; }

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
    using Canvas::CopyRect;

    using Canvas::Ellipse;
    using Canvas::Polygon;
    using Canvas::Polyline;
    using Canvas::Rectangle;

protected:
    void DrawTextRun(const TextRun& run) override;
    void Changed(Change change) override;

private:
    friend std::unique_ptr<RecordingCanvas> CreateCompatibleCanvas(const Canvas& model);

    void Add(std::string line);
    void UsePen();
    void UseBrush();
    void UseFont();

    std::unique_ptr<FixedFontMetrics> m_ownMetrics;
    int m_ppi;
    TSize m_size;
    std::vector<std::string> m_log;
    std::optional<TPen> m_loggedPen;
    std::optional<TBrush> m_loggedBrush;
    std::optional<TFont> m_loggedFont;
    std::map<std::pair<int, int>, TColor> m_pixels;
    // False while CreateCompatibleCanvas copies the model's state: lines that would be cleared
    // at once are not written (a printed table makes such a canvas for every cell).
    bool m_recording = true;
};

// A canvas that measures exactly like `model` (the same FontMetrics backend, resolution, font,
// pen, brush, text alignment, character extra and mapping) and records instead of drawing: the
// stand-in for a memory device context made compatible with another one. Does not own the
// backend, which must outlive it.
std::unique_ptr<RecordingCanvas> CreateCompatibleCanvas(const Canvas& model);

}
