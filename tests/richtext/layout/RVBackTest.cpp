// The background picture: every placement style probed by pixels, the colour only where it shows,
// tiles that stay or move with the text, printing at 600 dpi, style conversions and ownership.
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "richtext/core/RVFuncs.h"
#include "richtext/layout/RVBack.h"

#include <gtest/gtest.h>

namespace {

// A w x h picture whose pixel (x, y) is Shade(x, y).
qv::TColor Shade(int x, int y) { return qv::RGB(10 + 20 * x, 10 + 20 * y, 200); }

std::unique_ptr<TRVBitmapGraphic> Pattern(int w, int h)
{
    qv::Bitmap bitmap(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bitmap.SetPixel(x, y, Shade(x, y));
    return std::make_unique<TRVBitmapGraphic>(std::move(bitmap));
}

// A 10 x 10 area drawn as the document does: the canvas origin at the part's top-left.
qv::Bitmap DrawArea(const TRVBackground& back, std::int64_t scrollY = 0, qv::TColor color = qv::clRed)
{
    qv::Bitmap out(10, 10);
    out.Fill(qv::clBlack);
    back.Draw(out.GetCanvas(), qv::TRect{0, 0, 10, 10}, 0, scrollY, 0, 0, 10, 10, color, false, false);
    return out;
}

} // namespace

TEST(RVBackTest, PlacementStyles)
{
    TRVBackground back(false);
    back.AssignImage(Pattern(2, 2));
    struct Probe {
        TBackgroundStyle style;
        int x, y;
        qv::TColor color;
    };
    const qv::TColor red = qv::clRed;
    const Probe probes[] = {
        // bsNoBitmap: the colour only, even with a picture.
        {bsNoBitmap, 0, 0, red}, {bsNoBitmap, 9, 9, red},
        // Opaque tiles cover the area; no colour shows.
        {bsTiled, 0, 0, Shade(0, 0)}, {bsTiled, 3, 2, Shade(1, 0)}, {bsTiled, 9, 9, Shade(1, 1)},
        // Placed pictures: the colour around them.
        {bsTopLeft, 1, 1, Shade(1, 1)}, {bsTopLeft, 2, 0, red},
        {bsTopRight, 8, 0, Shade(0, 0)}, {bsTopRight, 7, 0, red},
        {bsBottomLeft, 0, 9, Shade(0, 1)}, {bsBottomRight, 9, 9, Shade(1, 1)}, {bsBottomRight, 7, 9, red},
        {bsCentered, 4, 4, Shade(0, 0)}, {bsCentered, 5, 5, Shade(1, 1)}, {bsCentered, 3, 4, red},
        // Stretched over the area.
        {bsStretched, 0, 0, Shade(0, 0)}, {bsStretched, 9, 9, Shade(1, 1)},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(testing::Message() << int(p.style) << " at " << p.x << "," << p.y);
        back.Style = p.style;
        EXPECT_EQ(DrawArea(back).GetPixel(p.x, p.y), p.color);
    }
}

TEST(RVBackTest, TransparentTilesShowTheColourAndTinyPicturesTileWhole)
{
    TRVBackground back(false);
    auto picture = Pattern(2, 2);
    picture->Picture.Transparent = true;
    picture->Picture.TransparentColor = Shade(1, 1);
    back.AssignImage(std::move(picture));
    back.Style = bsTiled;
    EXPECT_TRUE(back.NeedsColorFill());
    const qv::Bitmap out = DrawArea(back);
    EXPECT_EQ(out.GetPixel(1, 1), qv::clRed);
    EXPECT_EQ(out.GetPixel(0, 0), Shade(0, 0));

    // A 1 x 1 picture tiles the whole area (through a tile of many copies).
    back.AssignImage(Pattern(1, 1));
    const qv::Bitmap single = DrawArea(back);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(single.GetPixel(x, y), Shade(0, 0)) << x << "," << y;
}

TEST(RVBackTest, ScrolledTilesMoveWithTheTextAndFixedOnesStay)
{
    TRVBackground back(false);
    back.AssignImage(Pattern(3, 3));
    back.Style = bsTiledAndScrolled;
    const qv::Bitmap top = DrawArea(back, 0);
    const qv::Bitmap scrolled = DrawArea(back, 1);
    // Scrolled down by one pixel, every row shows what the row below showed.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(scrolled.GetPixel(x, y), top.GetPixel(x, y + 1)) << x << "," << y;
    back.Style = bsTiled;
    const qv::Bitmap fixed = DrawArea(back, 0);
    const qv::Bitmap fixedScrolled = DrawArea(back, 1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(fixed.GetPixel(x, y), fixedScrolled.GetPixel(x, y));
}

TEST(RVBackTest, CentredPictureLargerThanTheAreaIsCut)
{
    TRVBackground back(false);
    back.AssignImage(Pattern(12, 12));
    back.Style = bsCentered;
    // (10 - 12) div 2 = -1: the area shows the picture from (1, 1).
    const qv::Bitmap out = DrawArea(back);
    EXPECT_EQ(out.GetPixel(0, 0), Shade(1, 1));
    EXPECT_EQ(out.GetPixel(9, 9), Shade(10, 10));
}

TEST(RVBackTest, PrintsAtDeviceResolution)
{
    TRVBackground back(false);
    back.AssignImage(Pattern(2, 2));
    back.Style = bsTiled;
    TRVScreenAndDevice sad;
    sad.ppixDevice = sad.ppiyDevice = 600;
    qv::Bitmap page(100, 100);
    page.Fill(qv::clBlack);
    back.Print(page.GetCanvas(), qv::TRect{0, 0, 100, 100}, qv::TRect{0, 0, 100, 100}, sad, qv::clRed, false);
    // A screen pixel is 6.25 device pixels: the 2-pixel picture becomes a 13-pixel tile.
    EXPECT_EQ(page.GetPixel(0, 0), Shade(0, 0));
    EXPECT_EQ(page.GetPixel(3, 3), Shade(0, 0));
    EXPECT_EQ(page.GetPixel(10, 10), Shade(1, 1));
    EXPECT_EQ(page.GetPixel(13, 0), Shade(0, 0));
    EXPECT_EQ(page.GetPixel(99, 99), page.GetPixel(99 % 13, 99 % 13));

    back.Style = bsCentered;
    page.Fill(qv::clBlack);
    back.Print(page.GetCanvas(), qv::TRect{0, 0, 100, 100}, qv::TRect{0, 0, 100, 100}, sad, qv::clRed, false);
    EXPECT_EQ(page.GetPixel(0, 0), qv::clRed);
    EXPECT_EQ(page.GetPixel(50, 50), Shade(1, 1));
}

TEST(RVBackTest, StyleConversionsAndOwnership)
{
    TRVBackground back(false);
    back.SetItemBackStyle(rvbsCentered);
    EXPECT_EQ(back.GetItemBackStyle(), rvbsCentered);
    const std::pair<TBackgroundStyle, TRVItemBackgroundStyle> cases[] = {{bsNoBitmap, rvbsColor},
        {bsStretched, rvbsStretched}, {bsTiled, rvbsTiled}, {bsTiledAndScrolled, rvbsTiled},
        {bsTopRight, rvbsCentered}, {bsBottomLeft, rvbsCentered}};
    for (auto [style, item] : cases) {
        back.Style = style;
        EXPECT_EQ(back.GetItemBackStyle(), item) << int(style);
    }
    back.SetItemBackStyle(static_cast<TRVItemBackgroundStyle>(7));
    EXPECT_EQ(back.Style, bsTiled);

    auto picture = Pattern(2, 2);
    TRVBitmapGraphic* raw = picture.get();
    back.AssignImage(std::move(picture));
    EXPECT_EQ(back.GetImage(), raw);
    back.AssignImage(static_cast<const TRVGraphic*>(raw));
    EXPECT_EQ(back.GetImage(), raw);
    // Only tiles that move with the text let scrolling move pixels.
    back.Style = bsTiledAndScrolled;
    EXPECT_TRUE(back.IsVisible());
    EXPECT_FALSE(back.ScrollNeedsFullRedraw());
    back.Style = bsTiled;
    EXPECT_TRUE(back.ScrollNeedsFullRedraw());
    back.FreeImage();
    EXPECT_EQ(back.GetImage(), nullptr);
    back.Style = bsNoBitmap;
    EXPECT_TRUE(back.IsEmpty());
}
