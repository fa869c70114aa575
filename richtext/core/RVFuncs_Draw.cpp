// Drawing helpers: line patterns, device resolution and outline metrics of the canvas font.
#include "richtext/core/RVFuncs.h"

#include "platform/Bitmap.h"
#include "platform/Canvas.h"

#include <algorithm>

namespace {

// One piece of a pattern: a filled box from x to x + length (cut at right), or a round dot.
void Piece(qv::Canvas& canvas, int x, int length, int right, int y1, int thickness)
{
    // The piece is half-open, so pixel right itself stays free: x 8, length 4 and right 10 fill 8
    // and 9.
    const int end = std::min(x + length, right);
    // Skips a piece that starts at or past right, and a dash or dot whose scaled length was
    // rounded down to 0.
    if (end > x && length > 0)
        canvas.FillRect(qv::TRect{x, y1, end, y1 + thickness});
}

}

// Pattern 0 draws a pen line or one rectangle; the others step a period from left and fill shapes
// with the pen switched off. The canvas keeps the pen and brush set here, so a caller that needs
// its own must set them again.
void DrawLineWithStyle(qv::Canvas& canvas, qv::TColor color, int pattern, int thickness, int left, int right, int y,
    int patternLength)
{
    const int t = std::max(thickness, 1);
    // An even thickness puts its extra row above y: at y 10, a thickness of 3 covers rows 9 to 11
    // and one of 4 covers rows 8 to 11.
    const int y1 = y - t / 2;
    canvas.Pen().Color = color;
    canvas.Pen().Style = qv::psInsideFrame;
    canvas.Brush().Style = qv::bsClear;
    if (pattern != 0) {
        canvas.Brush().Style = qv::bsSolid;
        canvas.Brush().Color = color;
        canvas.Pen().Style = qv::psClear;
    }
    // The period in canvas pixels: 12 units at 192 pixels per inch give 24. When the result is 0
    // or less, the patterns below take their measures from the thickness instead.
    const int a = patternLength != 0 ? RVRound(patternLength * double(canvas.Font().PixelsPerInch) / 96.0) : 0;
    switch (pattern) {
    case 0:
        if (t == 1) {
            canvas.Pen().Width = 1;
            canvas.MoveTo(left, y);
            canvas.LineTo(right, y);
        } else {
            canvas.Brush().Style = qv::bsSolid;
            canvas.Brush().Color = color;
            canvas.FillRect(qv::TRect{left, y1, right, y1 + t});
            canvas.Brush().Style = qv::bsClear;
        }
        break;
    case 1:
        // Dots and gaps are both t wide, whatever patternLength says. A dot must end before right,
        // so none is cut: from 0 to 10 with t 2 they start at 0 and 4.
        for (int x = left; x + t < right; x += 2 * t) {
            if (t > 2)
                canvas.Ellipse(x, y1, x + t + 1, y1 + t + 1);
            else
                Piece(canvas, x, t, right, y1, t);
        }
        break;
    case 2:
    case 3: {
        int dash, period;
        if (a > 0) {
            // With a 24, dashed is 12 on and 12 off, long dashed 16 on and 8 off.
            dash = pattern == 2 ? RVRound(a / 2.0) : RVRound(2.0 * a / 3.0);
            period = a;
        } else {
            dash = pattern == 2 ? t : 2 * t;
            period = pattern == 2 ? 2 * t : 3 * t;
        }
        for (int x = left; x < right; x += std::max(period, 1))
            Piece(canvas, x, dash, right, y1, t);
        break;
    }
    case 4: {
        int dash, dot, dotAt, nextAfterDot;
        if (a > 0) {
            // With a 28 the dash covers 0 to 16, the dot 20 to 24, and the next period starts at
            // 28.
            dash = RVRound(4.0 * a / 7.0);
            dot = RVRound(a / 7.0);
            dotAt = RVRound(5.0 * a / 7.0);
            nextAfterDot = RVRound(2.0 * a / 7.0);
        } else {
            dash = 2 * t;
            dot = t;
            dotAt = 3 * t;
            nextAfterDot = 2 * t;
        }
        for (int x = left; x < right; x += std::max(dotAt + nextAfterDot, 1)) {
            Piece(canvas, x, dash, right, y1, t);
            if (x + dotAt < right)
                Piece(canvas, x + dotAt, dot, right, y1, t);
        }
        break;
    }
    case 5: {
        int dash, dot, firstDotAt, dotStep, nextAfterDot;
        if (a > 0) {
            // With a 32 the dash is 12 long, the dots of 4 start at 16 and 24, and the next period
            // starts at 32.
            dash = RVRound(3.0 * a / 8.0);
            dot = RVRound(a / 8.0);
            firstDotAt = RVRound(a / 2.0);
            dotStep = RVRound(a / 4.0);
            nextAfterDot = dotStep;
        } else {
            dash = 2 * t;
            dot = t;
            firstDotAt = 3 * t;
            dotStep = 2 * t;
            nextAfterDot = 2 * t;
        }
        // The minimum step of 1 keeps the loop moving: with a 1 all three distances round to 0.
        for (int x = left; x < right; x += std::max(firstDotAt + dotStep + nextAfterDot, 1)) {
            Piece(canvas, x, dash, right, y1, t);
            if (x + firstDotAt < right)
                Piece(canvas, x + firstDotAt, dot, right, y1, t);
            if (x + firstDotAt + dotStep < right)
                Piece(canvas, x + firstDotAt + dotStep, dot, right, y1, t);
        }
        break;
    }
    default: break;
    }
}

void GetScreenAndDeviceResolution(TRVScreenAndDevice& sad, qv::Canvas& canvas)
{
    sad.ppixDevice = canvas.GetDeviceCaps(qv::LOGPIXELSX);
    sad.ppiyDevice = canvas.GetDeviceCaps(qv::LOGPIXELSY);
    sad.ppixScreen = qv::ScreenPixelsPerInch;
    // The override behind this call reaches the vertical value alone; the horizontal one is read
    // directly. LeftMargin keeps what the caller stored.
    sad.ppiyScreen = GetScreenPixelsPerInch();
}

std::optional<qv::TOutlineTextMetric> GetOutlineTextMetricsOf(const qv::Canvas& canvas)
{
    qv::TOutlineTextMetric metrics;
    if (!canvas.GetOutlineTextMetrics(metrics))
        return std::nullopt;
    return metrics;
}

void DrawGraphicScaled(qv::Canvas& canvas, int x, int y, int width, int height, const TRVScreenAndDevice* sad,
    const qv::Bitmap& bitmap, bool stretch)
{
    // The picture's own size is filled in before the scaling, so it too counts as screen pixels:
    // 100 wide becomes 200 on a device with twice the resolution.
    if (width < 0)
        width = bitmap.Width();
    if (height < 0)
        height = bitmap.Height();
    if (sad) {
        width = ScreenToDeviceX(width, sad);
        height = ScreenToDeviceY(height, sad);
    }
    if (bitmap.Empty())
        return;
    const qv::TRect dest = qv::Bounds(x, y, width, height);
    if (stretch)
        canvas.StretchDraw(dest, bitmap);
    else
        canvas.CopyRect(dest, bitmap, qv::TRect{0, 0, bitmap.Width(), bitmap.Height()});
}
