// Decorations of parts of a text item: the wavy underline of a misspelt word.
#include "richtext/core/RVWordPaint.h"

#include "platform/Canvas.h"
#include "richtext/core/RVStyle.h"

#include <vector>

// Draws a zigzag along the bottom of rect, its points 2 pixels apart and alternating between
// Bottom - 2 and Bottom, then puts back the three pen properties it changed.
void TRVWordMisspellPainter::Draw(qv::Canvas& canvas, std::uint8_t, const qv::TRect& rect, const TRVStyle& rvStyle)
{
    std::vector<qv::TPoint> points;
    for (int x = rect.Left; x <= rect.Right && points.size() < 1024; x += 2)
        points.push_back(qv::TPoint{x, points.size() % 2 == 0 ? rect.Bottom - 2 : rect.Bottom});
    if (points.size() < 2)
        return;
    // Ends the line exactly at the edge: from 10 to 15 the points 10, 12, 14 become 10, 12, 15.
    points.back().X = rect.Right;
    const qv::TPen saved = canvas.Pen();
    canvas.Pen().Color = rvStyle.LiveSpellingColor;
    canvas.Pen().Width = 1;
    canvas.Pen().Style = qv::psSolid;
    canvas.Polyline(points);
    canvas.Pen().Color = saved.Color;
    canvas.Pen().Width = saved.Width;
    canvas.Pen().Style = saved.Style;
}
