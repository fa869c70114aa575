// Anti-aliased lines: the colour ramp.
#include "app/Antialiased.h"

namespace Antialiased {

Ramp MakeRamp(Colour line, Colour background)
{
    Ramp ramp{};
    ramp[0] = line;
    ramp[255] = background;
    const int lr = int(line & 0xFF), lg = int((line >> 8) & 0xFF), lb = int((line >> 16) & 0xFF);
    const int br = int(background & 0xFF), bg = int((background >> 8) & 0xFF), bb = int((background >> 16) & 0xFF);
    for (int i = 1; i <= 254; ++i) {
        const int r = lr + (br - lr) * i / 255;
        const int g = lg + (bg - lg) * i / 255;
        const int b = lb + (bb - lb) * i / 255;
        ramp[size_t(i)] = Colour(r) | (Colour(g) << 8) | (Colour(b) << 16);
    }
    return ramp;
}

}
