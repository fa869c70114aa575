// Anti-aliased lines: the colour ramp and the line on a 32-bit image.
#include "app/Antialiased.h"

#include <algorithm>

namespace Antialiased {

// Makes colour ramps and draws Wu lines into a 32-bit image. A ramp from MakeRamp becomes pixels
// in ToPixels; WuLineOnImage takes those, chooses a cursor by where the line lies, and lets WuWalk
// drive it.
Ramp MakeRamp(Colour line, Colour background)
{
    Ramp ramp{};
    ramp[0] = line;
    ramp[255] = background;
    const int lr = int(line & 0xFF), lg = int((line >> 8) & 0xFF), lb = int((line >> 16) & 0xFF);
    const int br = int(background & 0xFF), bg = int((background >> 8) & 0xFF), bb = int((background >> 16) & 0xFF);
    for (int i = 1; i <= 254; ++i) {
        // Signed arithmetic, as a channel may fall: from 200 to 0 at i = 128, -25600 / 255 gives
        // -100, so 100.
        const int r = lr + (br - lr) * i / 255;
        const int g = lg + (bg - lg) * i / 255;
        const int b = lb + (bb - lb) * i / 255;
        ramp[size_t(i)] = Colour(r) | (Colour(g) << 8) | (Colour(b) << 16);
    }
    return ramp;
}

PixelRamp ToPixels(const Ramp& ramp)
{
    PixelRamp pixels{};
    for (size_t i = 0; i < ramp.size(); ++i) {
        const Colour c = ramp[i];
        // Red and blue change places and alpha is set full: 0x00332211 becomes 0xFF112233.
        pixels[i] = 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
    }
    return pixels;
}

void WuLineOnImage(const ScanLines& image, int x0, int y0, int x1, int y1, const PixelRamp& ramp)
{
    // Every pixel lies within one pixel beside and below the box of the end points.
    const long long left = std::min(x0, x1) - 1LL, right = std::max(x0, x1) + 1LL;
    // No margin above, since WuWalk runs downwards. The long long sums cannot overflow at INT_MAX.
    const long long top = std::min(y0, y1), bottom = std::max(y0, y1) + 1LL;
    if (right < 0 || left >= image.width || bottom < 0 || top >= image.height)
        return;
    // The margins count too: at width 100, a line reaching x = 99 has right = 100 and takes the
    // clipped cursor.
    if (left >= 0 && right < image.width && top >= 0 && bottom < image.height) {
        struct PointerCursor {
            const ScanLines& image;
            std::uint32_t* at = nullptr;
            void MoveTo(int x, int y) { at = image.pixels + y * image.stride + x; }
            void StepX(int direction) { at += direction; }
            void StepY() { at += image.stride; }
            void Set(std::uint32_t c) { *at = c; }
            void SetAt(int dx, int dy, std::uint32_t c) { at[dy * image.stride + dx] = c; }
        } cursor{image};
        WuWalk(x0, y0, x1, y1, ramp, cursor);
        return;
    }
    // Keeps coordinates, not a pointer, so the walk can pass outside the image and come back in.
    struct ClippedCursor {
        const ScanLines& image;
        int x = 0;
        int y = 0;
        void MoveTo(int toX, int toY)
        {
            x = toX;
            y = toY;
        }
        void StepX(int direction) { x += direction; }
        void StepY() { ++y; }
        void Set(std::uint32_t c) { SetAt(0, 0, c); }
        void SetAt(int dx, int dy, std::uint32_t c)
        {
            const int px = x + dx, py = y + dy;
            // As unsigned, -1 becomes 4294967295, so one comparison rejects both sides.
            if (unsigned(px) < unsigned(image.width) && unsigned(py) < unsigned(image.height))
                image.pixels[py * image.stride + px] = c;
        }
    } cursor{image};
    WuWalk(x0, y0, x1, y1, ramp, cursor);
}

}
