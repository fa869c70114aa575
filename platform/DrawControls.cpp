// Classic edges, frame buttons and formatted text on a canvas.
#include "platform/DrawControls.h"

#include <algorithm>
#include <string>
#include <vector>

namespace qv {

namespace {

// Right and bottom are exclusive. The canvas brush stays changed afterwards, so the caller must
// hold a CanvasStateSaver, as DrawEdge does for DrawRing.
void FillStrip(Canvas& canvas, int left, int top, int right, int bottom, TColor color)
{
    // A rectangle that earlier rings have shrunk to nothing ends here instead of being filled
    // inside out.
    if (right <= left || bottom <= top)
        return;
    canvas.Brush() = TBrush{color, bsSolid};
    canvas.FillRect(TRect{left, top, right, bottom});
}

// One ring of an edge: top and left in `topLeft`, bottom and right in `bottomRight`.
void DrawRing(Canvas& canvas, TRect& rect, TColor topLeft, TColor bottomRight, unsigned flags)
{
    if (flags & BF_TOP)
        FillStrip(canvas, rect.Left, rect.Top, rect.Right, rect.Top + 1, topLeft);
    if (flags & BF_LEFT)
        FillStrip(canvas, rect.Left, rect.Top, rect.Left + 1, rect.Bottom, topLeft);
    // Bottom and right are filled after top and left, so they win the shared corners: in a 10 by
    // 10 ring at 0,0 the pixels 9,0 and 0,9 get the bottomRight colour.
    if (flags & BF_BOTTOM)
        FillStrip(canvas, rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom, bottomRight);
    if (flags & BF_RIGHT)
        FillStrip(canvas, rect.Right - 1, rect.Top, rect.Right, rect.Bottom, bottomRight);
    // The rectangle shrinks only once the four strips are drawn, since all are measured from the
    // same outer bounds. A side that is not drawn does not move, so the next ring runs flush to
    // it.
    if (flags & BF_TOP)
        ++rect.Top;
    if (flags & BF_LEFT)
        ++rect.Left;
    if (flags & BF_BOTTOM)
        --rect.Bottom;
    if (flags & BF_RIGHT)
        --rect.Right;
}

struct Line {
    std::u16string Text;
    int Underline = -1; // index in Text of the access-key character, -1 for none
};

// The text without its "&" marks, and the index of the character the last single "&" marks.
Line StripPrefix(std::u16string_view text, bool prefix)
{
    Line result;
    for (size_t i = 0; i < text.size(); ++i) {
        // "&Save && E&xit" becomes "Save & Exit" with Underline 8, the x, because a later mark
        // replaces an earlier one. An "&" at the very end has nothing to mark and stays as text.
        if (prefix && text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            if (text[i] != u'&')
                result.Underline = int(result.Text.size());
        }
        result.Text += text[i];
    }
    return result;
}

// Expects text already stripped by StripPrefix, so that widths are those of the drawn characters.
// The result has at least one line, even for empty text, and a line feed at the end adds an empty
// line.
std::vector<Line> BreakLines(const Canvas& canvas, const Line& whole, int width, unsigned format)
{
    std::vector<Line> lines;
    auto add = [&](size_t from, size_t to) {
        Line line;
        line.Text = whole.Text.substr(from, to - from);
        // Only the line holding the marked character gets the underline, counted from its own
        // start: index 8 in a line that starts at 7 becomes 1.
        if (whole.Underline >= int(from) && whole.Underline < int(to))
            line.Underline = whole.Underline - int(from);
        lines.push_back(std::move(line));
    };
    const std::u16string& text = whole.Text;
    if (format & DT_SINGLELINE) {
        add(0, text.size());
        return lines;
    }
    size_t start = 0;
    while (true) {
        size_t end = text.find(u'\n', start);
        size_t paragraphEnd = end == std::u16string::npos ? text.size() : end;
        // Drops the carriage return of a CR LF pair; the check against start keeps an empty
        // paragraph from looking at the character before it.
        size_t contentEnd = paragraphEnd > start && text[paragraphEnd - 1] == u'\r' ? paragraphEnd - 1 : paragraphEnd;
        size_t lineStart = start;
        if (format & DT_WORDBREAK) {
            // Grows the line word by word while it fits; a blank ends a word.
            size_t lastFit = lineStart;
            // lastFit is the end of the last word accepted, or lineStart while there is none. If
            // five equally wide characters fit, "aa bb cc" accepts up to 2, then 5; at 8 it is too
            // wide, so "aa bb" is added and "cc" starts the next line at 6.
            size_t pos = lineStart;
            while (pos < contentEnd) {
                size_t wordEnd = text.find(u' ', pos);
                if (wordEnd == std::u16string::npos || wordEnd > contentEnd)
                    wordEnd = contentEnd;
                int extent = canvas.TextWidthW(std::u16string_view(text).substr(lineStart, wordEnd - lineStart));
                // The first word of a line is accepted whatever its width. Without the lastFit
                // test, a word that is too wide would add empty lines forever, as lineStart would
                // not advance.
                if (extent > width && lastFit > lineStart) {
                    add(lineStart, lastFit);
                    lineStart = lastFit;
                    // The blanks at a break belong to neither line, so the next one starts flush
                    // with its word.
                    while (lineStart < contentEnd && text[lineStart] == u' ')
                        ++lineStart;
                    pos = lineStart;
                    lastFit = lineStart;
                    continue;
                }
                lastFit = wordEnd;
                pos = wordEnd < contentEnd ? wordEnd + 1 : contentEnd;
            }
        }
        // Adds the rest of the paragraph, or an empty line for an empty paragraph, which keeps its
        // height.
        add(lineStart, contentEnd);
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

}

void DrawEdge(Canvas& canvas, TRect& rect, unsigned edge, unsigned flags)
{
    CanvasStateSaver saver(canvas);
    // The rings shrink this copy, so the inner ring nests in the outer one while the caller's
    // rectangle stays as it was unless BF_ADJUST is set. With EDGE_RAISED and BF_RECT, 0,0,20,10
    // becomes 2,2,18,8.
    TRect r = rect;
    if (edge & (BDR_RAISEDOUTER | BDR_SUNKENOUTER)) {
        if (edge & BDR_SUNKENOUTER)
            DrawRing(canvas, r, clBtnShadow, clBtnHighlight, flags);
        else
            DrawRing(canvas, r, cl3DLight, cl3DDkShadow, flags);
    }
    if (edge & (BDR_RAISEDINNER | BDR_SUNKENINNER)) {
        if (edge & BDR_SUNKENINNER)
            DrawRing(canvas, r, cl3DDkShadow, cl3DLight, flags);
        else
            DrawRing(canvas, r, clBtnHighlight, clBtnShadow, flags);
    }
    if (flags & BF_ADJUST)
        rect = r;
}

int DrawText(Canvas& canvas, std::u16string_view text, TRect& rect, unsigned format)
{
    const Line whole = StripPrefix(text, !(format & DT_NOPREFIX));
    // Wrapping uses the width passed in, also with DT_CALCRECT, so a caller measuring wrapped text
    // must set left and right first.
    const std::vector<Line> lines = BreakLines(canvas, whole, rect.Width(), format);
    const TTextMetric tm = canvas.GetTextMetrics();
    const int lineHeight = tm.tmHeight;
    const int height = lineHeight * int(lines.size());
    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& line : lines)
            widest = std::max(widest, canvas.TextWidthW(line.Text));
        // With several lines the right edge stays, as it is the width they were broken to.
        if (format & DT_SINGLELINE)
            rect.Right = rect.Left + widest;
        rect.Bottom = rect.Top + height;
        return height;
    }
    CanvasStateSaver saver(canvas);
    int y = rect.Top;
    // Only a single line is placed vertically. Centring a 13 pixel line in a height of 20 moves it
    // down by 3; a line taller than the rectangle starts above its top.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rect.Top + (rect.Height() - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            y = rect.Bottom - lineHeight;
    }
    // The positions computed below are the top left corner of each line, so any other alignment
    // set on the canvas has to be replaced.
    canvas.SetTextAlign(TA_LEFT | TA_TOP | ((format & DT_RTLREADING) ? TA_RTLREADING : 0));
    for (const Line& line : lines) {
        const int width = canvas.TextWidthW(line.Text);
        int x = rect.Left;
        if (format & DT_CENTER)
            x = rect.Left + (rect.Width() - width) / 2;
        else if (format & DT_RIGHT)
            x = rect.Right - width;
        canvas.TextOutW(x, y, line.Text);
        // The mark spans the character's own width: with characters 7 wide, x 10 and Underline 1,
        // it runs from 17 to 24, just below the baseline in the font's colour.
        if (line.Underline >= 0) {
            std::u16string_view before = std::u16string_view(line.Text).substr(0, size_t(line.Underline));
            const int from = x + canvas.TextWidthW(before);
            const int to = from + canvas.TextWidthW(std::u16string_view(line.Text).substr(size_t(line.Underline), 1));
            canvas.Pen() = TPen{canvas.Font().Color, psSolid, 1, pmCopy};
            canvas.MoveTo(from, y + tm.tmAscent + 1);
            canvas.LineTo(to, y + tm.tmAscent + 1);
        }
        y += lineHeight;
    }
    return height;
}

void DrawFrameButton(Canvas& canvas, const TRect& rect, FrameButton kind, bool pushed, bool inactive)
{
    CanvasStateSaver saver(canvas);
    TRect face = rect;
    canvas.Brush() = TBrush{clBtnFace, bsSolid};
    canvas.FillRect(face);
    if (pushed) {
        canvas.Brush() = TBrush{clBtnShadow, bsSolid};
        canvas.FrameRect(face);
    } else {
        DrawEdge(canvas, face, EDGE_RAISED, BF_RECT);
    }
    // The arrow: a triangle of rows one pixel shorter on each side, centred on the button.
    const int size = std::max(1, std::min(rect.Width(), rect.Height()) / 4);
    // In a 16 by 16 button size is 4, cx is 8 and top is 6, so the arrow fills rows 6 to 9.
    int cx = rect.Left + rect.Width() / 2;
    int top = rect.Top + (rect.Height() - size) / 2;
    if (pushed) {
        ++cx;
        ++top;
    }
    auto drawArrow = [&](int dx, int dy, TColor color) {
        canvas.Brush() = TBrush{color, bsSolid};
        for (int row = 0; row < size; ++row) {
            // With size 4, half runs 0, 1, 2, 3 for ScrollUp, giving rows 1, 3, 5 and 7 pixels
            // wide; the other kinds run the opposite way and point down.
            const int half = kind == FrameButton::ScrollUp ? row : size - 1 - row;
            canvas.FillRect(TRect{cx - half + dx, top + row + dy, cx + half + 1 + dx, top + row + 1 + dy});
        }
    };
    if (inactive) {
        // The highlight goes first, one pixel right and down, so that the shadow arrow covers all
        // but its lower right rim.
        drawArrow(1, 1, clBtnHighlight);
        drawArrow(0, 0, clBtnShadow);
    } else {
        drawArrow(0, 0, clBtnText);
    }
}

}
