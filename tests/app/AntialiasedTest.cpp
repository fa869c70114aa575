/*
 * Checks the colour ramp and the antialiased line drawing by comparing their output with known
 * values. MakeRamp gives 256 colours, index 0 being the line's own and 255 the background; WuLine
 * takes such a ramp and reports pixels through a callback. Draw collects those pixels in a map, so
 * a table row can state a whole line as pairs of position and colour.
 */
#include "app/Antialiased.h"


#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

using Pixels = std::map<std::pair<int, int>, Antialiased::Colour>;

Pixels Draw(int x0, int y0, int x1, int y1, const Antialiased::Ramp& ramp)
{
    Pixels pixels;
    // A position plotted twice keeps its last colour here, so repeated plots and the plotting
    // order go unnoticed.
    Antialiased::WuLine(x0, y0, x1, y1, ramp, [&](int x, int y, Antialiased::Colour c) { pixels[{x, y}] = c; });
    return pixels;
}

Antialiased::Colour Grey(int level)
{
    // Copies the level into all three channels, 102 (0x66) giving 0x666666; above 255 it would
    // carry into the next channel.
    return Antialiased::Colour(level) * 0x010101u;
}

}

TEST(Antialiased, RampRunsFromLineToBackgroundTruncatingTowardsZero)
{
    const Antialiased::Ramp grey = Antialiased::MakeRamp(0x000000, 0xFFFFFF);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(grey[size_t(i)], Grey(i)) << i;

    // Channels falling from 10, 20, 30 to 0: at 128 the red step is -1280 / 255 = -5.02,
    // which truncates to -5 (not -6).
    const Antialiased::Ramp falling = Antialiased::MakeRamp(0x1E140A, 0x000000);
    EXPECT_EQ(falling[0], 0x1E140Au);
    EXPECT_EQ(falling[255], 0x000000u);
    EXPECT_EQ(falling[128] & 0xFF, 10u - 5u);
    EXPECT_EQ((falling[128] >> 8) & 0xFF, 20u - 10u);
    EXPECT_EQ((falling[128] >> 16) & 0xFF, 30u - 15u);
}

TEST(Antialiased, WuLineMatchesTheTableOfExpectedPixels)
{
    const Antialiased::Ramp ramp = Antialiased::MakeRamp(0x000000, 0xFFFFFF);
    struct Row {
        const char* name;
        int x0, y0, x1, y1;
        // The ramp index grows with the distance from the line: at x = 1 the shallow line has y =
        // 0.4, so (1, 0) gets 0.4 * 255 = 102 and (1, 1) gets 153.
        Pixels expected;
    } rows[] = {
        {"shallow", 0, 0, 5, 2,
            {{{0, 0}, Grey(0)}, {{1, 0}, Grey(102)}, {{1, 1}, Grey(153)}, {{2, 0}, Grey(204)}, {{2, 1}, Grey(51)},
                {{3, 1}, Grey(51)}, {{3, 2}, Grey(204)}, {{4, 1}, Grey(153)}, {{4, 2}, Grey(102)}, {{5, 2}, Grey(0)}}},
        // Drawn from the lower end: the ends are swapped, so the line runs down and to the left.
        {"steep, swapped", 2, 5, 0, 0,
            {{{0, 0}, Grey(0)}, {{0, 1}, Grey(102)}, {{1, 1}, Grey(153)}, {{0, 2}, Grey(204)}, {{1, 2}, Grey(51)},
                {{1, 3}, Grey(51)}, {{2, 3}, Grey(204)}, {{1, 4}, Grey(153)}, {{2, 4}, Grey(102)}, {{2, 5}, Grey(0)}}},
        {"horizontal leftwards", 3, 1, 0, 1, {{{3, 1}, 0}, {{2, 1}, 0}, {{1, 1}, 0}, {{0, 1}, 0}}},
        {"vertical", 4, 0, 4, 2, {{{4, 0}, 0}, {{4, 1}, 0}, {{4, 2}, 0}}},
        {"diagonal", 2, 0, 0, 2, {{{2, 0}, 0}, {{1, 1}, 0}, {{0, 2}, 0}}},
        {"single pixel", 7, 7, 7, 7, {{{7, 7}, 0}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Draw(row.x0, row.y0, row.x1, row.y1, ramp), row.expected);
    }
}

TEST(Antialiased, FarEndsDoNotOverflowTheAccumulatorStep)
{
    const Antialiased::Ramp ramp = Antialiased::MakeRamp(0x000000, 0xFFFFFF);
    int count = 0;
    int lastX = 0, lastY = 0;
    Antialiased::WuLine(0, 0, 100000, 70000, ramp, [&](int x, int y, Antialiased::Colour) {
        ++count;
        lastX = x;
        lastY = y;
    });
    EXPECT_EQ(lastX, 100000);
    EXPECT_EQ(lastY, 70000);
    // The two ends give one call each and the 99999 columns between them two each, even where the
    // line meets a pixel exactly, as at x = 10, y = 7.
    EXPECT_EQ(count, 2 + 2 * (100000 - 1));
}
