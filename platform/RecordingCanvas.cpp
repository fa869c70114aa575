// The recording canvas: every drawing call becomes one readable line of its log.
#include "platform/RecordingCanvas.h"

#include "platform/Bitmap.h"
#include "platform/CodePage.h"

#include <sstream>

namespace qv {

namespace {

// Turns canvas calls into text lines in m_log and draws nothing. A drawing method first calls the
// Use helpers for the pen, brush or font it depends on, and these write a line only when the tool
// differs from the one last logged. Its own line then goes through Add, which drops it while
// m_recording is false. State changes arrive through Changed and text through DrawTextRun. Pixels
// live in m_pixels, apart from the log, so that GetPixel and CopyToBitmap can read them back.
std::string Pt(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }

// Writes the four edges, not a size: a rectangle from 10,20 that is 5 wide and 6 high reads
// 10,20,15,26.
std::string RectText(const TRect& r) { return Pt(r.Left, r.Top) + "," + Pt(r.Right, r.Bottom); }

// A quote or backslash gets a backslash before it, so the closing quote of a logged text can be
// told from one inside it. Going byte by byte works because no byte of a multi-byte UTF-8
// character equals either of them.
std::string Quoted(std::u16string_view text)
{
    std::string utf8 = Utf16ToUtf8(text);
    std::string out = "\"";
    for (char c : utf8) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

}

// The base is built before any member and wants a reference, so the metrics are created in its
// argument and handed to m_ownMetrics in the body. The cast down holds because this constructor
// made exactly that type.
RecordingCanvas::RecordingCanvas(int width, int height, int pixelsPerInch)
    : Canvas(*new FixedFontMetrics())
    , m_ppi(pixelsPerInch)
    , m_size{width, height}
{
    // The base holds a reference; this canvas owns the backend it made.
    m_ownMetrics.reset(static_cast<FixedFontMetrics*>(&Metrics()));
    m_font.PixelsPerInch = pixelsPerInch;
}

// Borrows the caller's metrics: m_ownMetrics stays null, so the destructor does not free them and
// they must outlive the canvas.
RecordingCanvas::RecordingCanvas(FontMetrics& metrics, int width, int height, int pixelsPerInch)
    : Canvas(metrics)
    , m_ppi(pixelsPerInch)
    , m_size{width, height}
{
    m_font.PixelsPerInch = pixelsPerInch;
}

RecordingCanvas::~RecordingCanvas() = default;

std::string RecordingCanvas::Text() const
{
    std::string text;
    for (const std::string& line : m_log)
        text += line + "\n";
    return text;
}

// Forgetting the logged tools matters: an unchanged pen would otherwise compare equal and its line
// would be absent from the emptied log. The pixels in m_pixels are kept.
void RecordingCanvas::Clear()
{
    m_log.clear();
    m_loggedPen.reset();
    m_loggedBrush.reset();
    m_loggedFont.reset();
}

std::vector<std::string> RecordingCanvas::Lines(std::string_view prefix) const
{
    std::vector<std::string> lines;
    // The prefix must be the whole first word or words of the line: "Draw" finds "Draw 5,5 16x16"
    // but not "DrawFocusRect 0,0,9,9".
    for (const std::string& line : m_log)
        if (std::string_view(line).substr(0, prefix.size()) == prefix
            && (line.size() == prefix.size() || line[prefix.size()] == ' '))
            lines.push_back(line);
    return lines;
}

void RecordingCanvas::Add(std::string line)
{
    if (m_recording)
        m_log.push_back(std::move(line));
}

// Compares the whole pen with the last one logged, so two LineTo calls with the same pen give one
// Pen line. The pen is remembered even when Add drops the line, which is why recording must be
// followed by Clear when it is switched on.
void RecordingCanvas::UsePen()
{
    if (m_loggedPen && *m_loggedPen == m_pen)
        return;
    m_loggedPen = m_pen;
    Add("Pen " + ColorToString(m_pen.Color) + " " + PenStyleName(m_pen.Style) + " " + std::to_string(m_pen.Width) + " "
        + PenModeName(m_pen.Mode));
}

void RecordingCanvas::UseBrush()
{
    if (m_loggedBrush && *m_loggedBrush == m_brush)
        return;
    m_loggedBrush = m_brush;
    Add("Brush " + ColorToString(m_brush.Color) + " " + BrushStyleName(m_brush.Style));
}

void RecordingCanvas::UseFont()
{
    if (m_loggedFont && *m_loggedFont == m_font)
        return;
    m_loggedFont = m_font;
    std::string line = "Font " + Quoted(CodePageToUtf16(m_font.Name, 0)) + " " + std::to_string(m_font.Height) + " "
        + ColorToString(m_font.Color);
    // Style letters are joined in a fixed order, so bold and underline give "BU"; a plain font
    // gets no style field at all.
    if (m_font.Style) {
        line += ' ';
        if (m_font.Style & fsBold)
            line += 'B';
        if (m_font.Style & fsItalic)
            line += 'I';
        if (m_font.Style & fsUnderline)
            line += 'U';
        if (m_font.Style & fsStrikeOut)
            line += 'S';
    }
    if (m_font.Escapement)
        line += " esc=" + std::to_string(m_font.Escapement);
    if (m_font.Width)
        line += " width=" + std::to_string(m_font.Width);
    // The test is against DEFAULT_CHARSET and not zero, so ANSI_CHARSET, which is 0, is written as
    // charset=0.
    if (m_font.Charset != DEFAULT_CHARSET)
        line += " charset=" + std::to_string(m_font.Charset);
    Add(line);
}

void RecordingCanvas::MoveTo(int x, int y)
{
    Canvas::MoveTo(x, y);
    Add("MoveTo " + Pt(x, y));
}

void RecordingCanvas::LineTo(int x, int y)
{
    UsePen();
    UseBrush(); // the gaps of a styled pen take the background
    Add("LineTo " + Pt(x, y));
    // The base's LineTo is not called, so the position has to be moved here.
    m_penPos = TPoint{x, y};
}

void RecordingCanvas::Polyline(const TPoint* points, int count)
{
    UsePen();
    std::string line = "Polyline";
    for (int i = 0; i < count; ++i)
        line += " " + Pt(points[i].X, points[i].Y);
    Add(line);
}

// Lists the points as given; the edge that closes the figure is implied and gets no point of its
// own.
void RecordingCanvas::Polygon(const TPoint* points, int count)
{
    UsePen();
    UseBrush();
    std::string line = "Polygon";
    for (int i = 0; i < count; ++i)
        line += " " + Pt(points[i].X, points[i].Y);
    Add(line);
}

void RecordingCanvas::Rectangle(int x1, int y1, int x2, int y2)
{
    UsePen();
    UseBrush();
    Add("Rectangle " + RectText(TRect{x1, y1, x2, y2}));
}

void RecordingCanvas::Ellipse(int x1, int y1, int x2, int y2)
{
    UsePen();
    UseBrush();
    Add("Ellipse " + RectText(TRect{x1, y1, x2, y2}));
}

void RecordingCanvas::RoundRect(int x1, int y1, int x2, int y2, int w, int h)
{
    UsePen();
    UseBrush();
    Add("RoundRect " + RectText(TRect{x1, y1, x2, y2}) + " " + Pt(w, h));
}

// Filling takes the brush alone, so a changed pen stays unlogged until a call that uses it.
void RecordingCanvas::FillRect(const TRect& rect)
{
    UseBrush();
    Add("FillRect " + RectText(rect));
}

void RecordingCanvas::FrameRect(const TRect& rect)
{
    UseBrush();
    Add("FrameRect " + RectText(rect));
}

void RecordingCanvas::InvertRect(const TRect& rect)
{
    Add("InvertRect " + RectText(rect));
}

void RecordingCanvas::DrawFocusRect(const TRect& rect)
{
    Add("DrawFocusRect " + RectText(rect));
}

// Sees only what SetPixel stored: a FillRect over the point does not change the answer. Reading
// writes no line.
TColor RecordingCanvas::GetPixel(int x, int y)
{
    auto found = m_pixels.find({x, y});
    return found == m_pixels.end() ? clInvalid : found->second;
}

void RecordingCanvas::SetPixel(int x, int y, TColor color)
{
    // The map holds the colour converted by ColorToRGB while the log names it as given, so the
    // value read back may differ from the argument.
    m_pixels[{x, y}] = ColorToRGB(color);
    Add("SetPixel " + Pt(x, y) + " " + ColorToString(color));
}

void RecordingCanvas::Draw(int x, int y, const Bitmap& bitmap)
{
    Add("Draw " + Pt(x, y) + " " + std::to_string(bitmap.Width()) + "x" + std::to_string(bitmap.Height())
        + (bitmap.Transparent ? " transparent" : ""));
}

void RecordingCanvas::StretchDraw(const TRect& rect, const Bitmap& bitmap)
{
    Add("StretchDraw " + RectText(rect) + " " + std::to_string(bitmap.Width()) + "x" + std::to_string(bitmap.Height()));
}

void RecordingCanvas::CopyRect(const TRect& dest, const Bitmap& bitmap, const TRect& source)
{
    Add("CopyRect " + RectText(dest) + " from " + RectText(source) + " of " + std::to_string(bitmap.Width()) + "x"
        + std::to_string(bitmap.Height()));
}

bool RecordingCanvas::CopyToBitmap(const TRect& source, Bitmap& bitmap)
{
    // An empty source leaves both the log and the caller's bitmap as they were.
    if (source.IsEmpty())
        return false;
    Add("CopyToBitmap " + RectText(source));
    Bitmap copy(source.Width(), source.Height());
    // Moves pixels from canvas to bitmap coordinates: with a source at 10,20, the pixel at 12,25
    // lands at 2,5.
    for (const auto& [point, color] : m_pixels)
        copy.SetPixel(point.first - source.Left, point.second - source.Top, color);
    bitmap = std::move(copy);
    return true;
}

void RecordingCanvas::DrawTextRun(const TextRun& run)
{
    UseFont();
    if (run.Background || run.Opaque)
        UseBrush();
    std::string line = run.Call + " " + Pt(run.X, run.Y);
    if (run.Rect)
        line += " rect=" + RectText(*run.Rect);
    // The clipped and opaque bits are masked out because the words below report them from run.Clip
    // and run.Opaque.
    if (run.Options & ~(ETO_CLIPPED | ETO_OPAQUE))
        line += " options=" + std::to_string(run.Options & ~(ETO_CLIPPED | ETO_OPAQUE));
    if (run.Clip)
        line += " clipped";
    if (run.Opaque)
        line += " opaque";
    if ((run.Align & ~(TA_ONEDIRECTION | TA_RTLPARAGRAPH)) != (TA_LEFT | TA_TOP)) {
        // TA_CENTER and TA_BASELINE serve as masks, since their bits include those of TA_RIGHT and
        // TA_BOTTOM. Right plus bottom is 2 + 8 = 10: 10 & 6 is 2 and 10 & 24 is 8, giving
        // "align=right,bottom".
        unsigned horizontal = run.Align & TA_CENTER;
        unsigned vertical = run.Align & TA_BASELINE;
        line += std::string(" align=") + (horizontal == TA_CENTER ? "center" : horizontal == TA_RIGHT ? "right" : "left")
            + (vertical == TA_BASELINE ? ",baseline" : vertical == TA_BOTTOM ? ",bottom" : ",top");
        if (run.Align & TA_RTLREADING)
            line += ",rtl";
        if (run.Align & TA_UPDATECP)
            line += ",updatecp";
    }
    line += " " + Quoted(run.Text);
    if (run.ExplicitAdvances || m_charExtra != 0) {
        line += " dx=";
        for (size_t i = 0; i < run.Advances.size(); ++i)
            line += (i ? "," : "") + std::to_string(run.Advances[i]);
    }
    Add(line);
}

void RecordingCanvas::Changed(Change change)
{
    if (!m_recording)
        return;
    switch (change) {
    case Change::Mapping: {
        std::ostringstream out;
        out << "Mapping " << (m_mapMode == MM_TEXT ? "MM_TEXT" : "MM_ANISOTROPIC") << " window " << m_windowOrg.X << ","
            << m_windowOrg.Y << " " << m_windowExt.cx << "x" << m_windowExt.cy << " viewport " << m_viewportOrg.X << ","
            << m_viewportOrg.Y << " " << m_viewportExt.cx << "x" << m_viewportExt.cy;
        Add(out.str());
        break;
    }
    case Change::Clip: {
        std::string line = "Clip";
        // "none" means that nothing is clipped, "empty" that everything is.
        if (!m_clip)
            line += " none";
        else if (m_clip->IsEmpty())
            line += " empty";
        else
            for (const TRect& r : m_clip->Rects())
                line += " " + RectText(r);
        Add(line);
        break;
    }
    // The restore may bring back other tools, so the next use of each is written out even if it
    // equals the last one logged.
    case Change::Restored:
        Add("RestoreDC");
        m_loggedPen.reset();
        m_loggedBrush.reset();
        m_loggedFont.reset();
        break;
    }
}

std::unique_ptr<RecordingCanvas> CreateCompatibleCanvas(const Canvas& model)
{
    // A recording canvas has one resolution for both axes; the model's vertical one is taken.
    auto canvas = std::make_unique<RecordingCanvas>(model.Metrics(), model.DeviceSize().cx, model.DeviceSize().cy,
        model.PixelsPerInchY());
    canvas->m_recording = false;
    // The model's font as it is selected there, its resolution included.
    canvas->Font() = model.Font();
    canvas->SetPen(model.Pen());
    canvas->SetBrush(model.Brush());
    canvas->SetTextAlign(model.GetTextAlign());
    canvas->SetTextCharacterExtra(model.GetTextCharacterExtra());
    // The mode comes before the extents because GDI ignores extents set while the mode is MM_TEXT.
    canvas->SetMapMode(model.GetMapMode());
    canvas->SetWindowOrgEx(model.GetWindowOrg().X, model.GetWindowOrg().Y);
    canvas->SetWindowExtEx(model.GetWindowExt().cx, model.GetWindowExt().cy);
    canvas->SetViewportOrgEx(model.GetViewportOrg().X, model.GetViewportOrg().Y);
    canvas->SetViewportExtEx(model.GetViewportExt().cx, model.GetViewportExt().cy);
    canvas->m_recording = true;
    canvas->Clear();
    return canvas;
}

}
