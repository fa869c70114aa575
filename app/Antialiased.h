// Anti-aliased lines: Wu's line drawn pixel by pixel on a 256-entry ramp between two colours,
// through a callback or straight into the scan lines of a 32-bit image.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace Antialiased {

// A colour as 0x00BBGGRR.
using Colour = std::uint32_t;
using Ramp = std::array<Colour, 256>;
// A ramp as the pixels of a 32-bit image hold it: 0xFFRRGGBB.
using PixelRamp = std::array<std::uint32_t, 256>;

// ramp[0] is the line colour, ramp[255] the background; each channel between them is
// line + (background - line) * i / 255, truncated towards zero.
Ramp MakeRamp(Colour line, Colour background);
PixelRamp ToPixels(const Ramp& ramp);

// Wu's line from (x0, y0) to (x1, y1) on `ramp`, walked with a cursor that offers
// MoveTo(x, y), StepX(direction), StepY() (one row down), Set(entry) for the pixel under it
// and SetAt(dx, dy, entry) for a neighbour. Horizontal, vertical and diagonal lines are drawn
// in ramp[0] only.
template <typename Entry, typename Cursor>
void WuWalk(int x0, int y0, int x1, int y1, const std::array<Entry, 256>& ramp, Cursor& cursor)
{
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    cursor.MoveTo(x0, y0);
    cursor.Set(ramp[0]);
    int dx = x1 - x0;
    const int xdir = dx >= 0 ? 1 : -1;
    dx = std::abs(dx);
    const int dy = y1 - y0;
    if (dy == 0) {
        for (int i = 0; i < dx; ++i) {
            cursor.StepX(xdir);
            cursor.Set(ramp[0]);
        }
        return;
    }
    if (dx == 0) {
        for (int i = 0; i < dy; ++i) {
            cursor.StepY();
            cursor.Set(ramp[0]);
        }
        return;
    }
    if (dx == dy) {
        for (int i = 0; i < dy; ++i) {
            cursor.StepX(xdir);
            cursor.StepY();
            cursor.Set(ramp[0]);
        }
        return;
    }
    std::uint16_t acc = 0;
    if (dy > dx) {
        const std::uint16_t adj = static_cast<std::uint16_t>((static_cast<std::uint64_t>(dx) << 16) / static_cast<std::uint64_t>(dy));
        for (int i = 0; i < dy - 1; ++i) {
            const std::uint16_t next = static_cast<std::uint16_t>(acc + adj);
            if (next <= acc)
                cursor.StepX(xdir);
            acc = next;
            cursor.StepY();
            const unsigned w = acc >> 8;
            cursor.Set(ramp[w]);
            cursor.SetAt(xdir, 0, ramp[w ^ 255]);
        }
    } else {
        const std::uint16_t adj = static_cast<std::uint16_t>((static_cast<std::uint64_t>(dy) << 16) / static_cast<std::uint64_t>(dx));
        for (int i = 0; i < dx - 1; ++i) {
            const std::uint16_t next = static_cast<std::uint16_t>(acc + adj);
            if (next <= acc)
                cursor.StepY();
            acc = next;
            cursor.StepX(xdir);
            const unsigned w = acc >> 8;
            cursor.Set(ramp[w]);
            cursor.SetAt(0, 1, ramp[w ^ 255]);
        }
    }
    cursor.MoveTo(x1, y1);
    cursor.Set(ramp[0]);
}

// Wu's line from (x0, y0) to (x1, y1) on `ramp`, calling setPixel(x, y, colour) for every
// pixel it touches (both end points included), in the order of WuWalk.
template <typename SetPixel>
void WuLine(int x0, int y0, int x1, int y1, const Ramp& ramp, SetPixel&& setPixel)
{
    struct PointCursor {
        SetPixel& set;
        int x = 0;
        int y = 0;
        void MoveTo(int toX, int toY)
        {
            x = toX;
            y = toY;
        }
        void StepX(int direction) { x += direction; }
        void StepY() { ++y; }
        void Set(Colour c) { set(x, y, c); }
        void SetAt(int dx, int dy, Colour c) { set(x + dx, y + dy, c); }
    } cursor{setPixel};
    WuWalk(x0, y0, x1, y1, ramp, cursor);
}

// The pixels of a 32-bit image: `width` x `height`, rows `stride` pixels apart.
struct ScanLines {
    std::uint32_t* pixels = nullptr;
    std::ptrdiff_t stride = 0;
    int width = 0;
    int height = 0;
};

// WuLine written straight into the image: the same pixels, those outside the image left out.
// The line is placed against the image once: one wholly outside costs nothing, one wholly
// inside is drawn with one pointer step per pixel and no further test.
void WuLineOnImage(const ScanLines& image, int x0, int y0, int x1, int y1, const PixelRamp& ramp);

}
