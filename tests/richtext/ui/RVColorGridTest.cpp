/*
 * Tests the colour grid, whose first row stands for one special colour and whose other cells show
 * the 40 palette colours, eight to a row. The tests set a colour or move the current cell, then
 * read back the position, the colour name and the change notification. The paint test renders the
 * control to an image and probes single pixels.
 */
#include "richtext/ui/RVColorGrid.h"

#include "RVWidgetTestSupport.h"
#include "richtext/ui/RVALocalize.h"

#include <gtest/gtest.h>

namespace {

TEST(ColorGrid, ChosenColorSelectsItsCellOrTurnsIndeterminate)
{
    TRVColorGridControl control;
    TRVColorGrid& grid = control.Grid();
    // Eight columns of 18 make 144; a first row of 24 and five palette rows of 18 make 114.
    EXPECT_EQ(control.size(), QSize(144, 114));
    const auto& palette = ColorPaletteNames();

    std::vector<qv::TColor> seen;
    grid.OnColorChange = [&](TRVColorGrid& sender) { seen.push_back(sender.ChosenColor()); };
    grid.SetChosenColor(palette[10].Color);
    EXPECT_TRUE(seen.empty()) << "no notification before the window exists";
    control.show();

    // Palette index 10 is 1 * 8 + 2, so column 2 of the second palette row, which is row 2 below
    // the first row. Choosing the same colour again still notifies now that the window exists.
    grid.SetChosenColor(palette[10].Color);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.Row(), 2);
    ASSERT_EQ(seen.size(), 1u) << "raised before the selection returns";
    EXPECT_EQ(seen[0], palette[10].Color);
    EXPECT_EQ(grid.ChosenColorName(), MessageTextToUnicode(palette[10].Name));

    // A colour that no cell holds.
    grid.SetChosenColor(qv::RGB(12, 34, 56));
    EXPECT_TRUE(grid.Indeterminate());
    EXPECT_EQ(grid.ChosenColor(), qv::clNone) << "an indeterminate grid reads as FirstColor";
    EXPECT_EQ(grid.ChosenColorName(), u"Default");
    EXPECT_EQ(grid.Row(), 2) << "the current cell stays";

    grid.SetFirstCaption(u"Transparent");
    grid.SetChosenColor(qv::clNone);
    EXPECT_FALSE(grid.Indeterminate());
    EXPECT_EQ(grid.Row(), 0);
    EXPECT_EQ(grid.ChosenColorName(), u"Transparent");

    // From the first row, Down leads to the first palette cell.
    grid.KeyDown(VK_DOWN, 0);
    EXPECT_EQ(grid.ChosenColor(), palette[0].Color) << "keys choose as well";
    EXPECT_EQ(seen.back(), palette[0].Color);
}

TEST(ColorGrid, PaintsSelectionFrameSwatchesAndTheFirstRow)
{
    TRVColorGridControl control;
    TRVColorGrid& grid = control.Grid();
    const auto& palette = ColorPaletteNames();
    grid.SetChosenColor(palette[9].Color); // column 1, row 2: (18, 42)-(36, 60)
    QImage image = Picture(&control);
    // The frame is two pixels wide, at x = 18 and 19; the window colour follows at 20, and the
    // swatch covers the middle of the cell.
    EXPECT_EQ(PixelAt(image, 18, 42), Rgb(qv::clHighlight));
    EXPECT_EQ(PixelAt(image, 19, 50), Rgb(qv::clHighlight));
    EXPECT_EQ(PixelAt(image, 20, 50), Rgb(qv::clWindow));
    EXPECT_EQ(PixelAt(image, 27, 51), Rgb(palette[9].Color));
    // An unselected cell has a sunken edge around its colour.
    EXPECT_EQ(PixelAt(image, 0, 24), Rgb(qv::clBtnShadow));
    EXPECT_EQ(PixelAt(image, 1, 25), Rgb(qv::cl3DDkShadow));
    EXPECT_EQ(PixelAt(image, 9, 33), Rgb(palette[0].Color));

    // The first row spans the width and shows the frame only while column 0 is current.
    grid.SetFirstColor(qv::clRed);
    grid.SetChosenColor(qv::clRed);
    image = Picture(&control);
    EXPECT_EQ(PixelAt(image, 100, 0), Rgb(qv::clHighlight));
    EXPECT_EQ(PixelAt(image, 10, 10), Rgb(qv::clRed)) << "the swatch at (3, 3), 18 pixels square";
    // Column 5 of the first row is still the first colour, so the choice stays and just the frame
    // goes.
    grid.SelectCell(5, 0);
    EXPECT_EQ(grid.ChosenColor(), qv::clRed);
    image = Picture(&control);
    EXPECT_EQ(PixelAt(image, 100, 0), Rgb(qv::clBtnShadow));
}

}
