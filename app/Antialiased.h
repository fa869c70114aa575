// Anti-aliased lines: Wu's line drawn pixel by pixel on a 256-entry ramp between two colours.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace qv {
class Canvas;
}

namespace Antialiased {

// A colour as 0x00BBGGRR.
using Colour = std::uint32_t;
using Ramp = std::array<Colour, 256>;

// ramp[0] is the line colour, ramp[255] the background; each channel between them is
// line + (background - line) * i / 255, truncated towards zero.
Ramp MakeRamp(Colour line, Colour background);

// Wu's line from (x0, y0) to (x1, y1) on `ramp`, calling setPixel(x, y, colour) for every
// pixel it touches (both end points included). Horizontal, vertical and diagonal lines are
// drawn in ramp[0] only.
template <typename SetPixel>
void WuLine(int x0, int y0, int x1, int y1, const Ramp& ramp, SetPixel&& setPixel)
{
    if (y0 > y1) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    setPixel(x0, y0, ramp[0]);
    int dx = x1 - x0;
    const int xdir = dx >= 0 ? 1 : -1;
    dx = std::abs(dx);
    const int dy = y1 - y0;
    if (dy == 0) {
        for (int i = 0; i < dx; ++i) {
            x0 += xdir;
            setPixel(x0, y0, ramp[0]);
        }
        return;
    }
    if (dx == 0) {
        for (int i = 0; i < dy; ++i) {
            ++y0;
            setPixel(x0, y0, ramp[0]);
        }
        return;
    }
    if (dx == dy) {
        for (int i = 0; i < dy; ++i) {
            x0 += xdir;
            ++y0;
            setPixel(x0, y0, ramp[0]);
        }
        return;
    }
    std::uint16_t acc = 0;
    if (dy > dx) {
        const std::uint16_t adj = static_cast<std::uint16_t>((static_cast<std::uint64_t>(dx) << 16) / static_cast<std::uint64_t>(dy));
        for (int i = 0; i < dy - 1; ++i) {
            const std::uint16_t next = static_cast<std::uint16_t>(acc + adj);
            if (next <= acc)
                x0 += xdir;
            acc = next;
            ++y0;
            const unsigned w = acc >> 8;
            setPixel(x0, y0, ramp[w]);
            setPixel(x0 + xdir, y0, ramp[w ^ 255]);
        }
    } else {
        const std::uint16_t adj = static_cast<std::uint16_t>((static_cast<std::uint64_t>(dy) << 16) / static_cast<std::uint64_t>(dx));
        for (int i = 0; i < dx - 1; ++i) {
            const std::uint16_t next = static_cast<std::uint16_t>(acc + adj);
            if (next <= acc)
                ++y0;
            acc = next;
            x0 += xdir;
            const unsigned w = acc >> 8;
            setPixel(x0, y0, ramp[w]);
            setPixel(x0, y0 + 1, ramp[w ^ 255]);
        }
    }
    setPixel(x1, y1, ramp[0]);
}

}
