/*
 * Checks the ruler's arithmetic without mouse input: clamping, mirroring for right-to-left text,
 * rounding to pixels, unit conversion, tab order and the page size taken from a printer. The tests
 * call setters, then read back values and event counts. A default ruler has a page of 21.59 by
 * 27.94 cm with 2.54 cm margins, which leaves 16.51 cm for text, and most expected limits derive
 * from these. The printer tests install a fake printer source before the ruler is made.
 */
#include "richtext/ui/Ruler.h"

#include "platform/PrinterTestDouble.h"
#include "RulerTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

struct IndentCase {
    const char* name;
    bool keepWithinMargins;
    std::function<void(TCustomRuler&)> change;
    double first, left, right;
};

}

// The hanging mark lies at first + left. The first-line setter moves it along, then clamps the
// first-line value and puts the excess into the left indent. Asking for 20 gives 16.51, the text
// width, and 20 - 16.51 = 3.49, so the sum is still 20.
TEST(Ruler, IndentSettersClampAndKeepTheHangingPosition)
{
    const IndentCase cases[] = {
        {"first below 0 inside margins", true, [](TCustomRuler& r) { r.SetFirstIndent(-1); }, 0, -1, 0},
        {"first below the start margin", false, [](TCustomRuler& r) { r.SetFirstIndent(-3); }, -2.54, -0.46, 0},
        {"first beyond the text width", true, [](TCustomRuler& r) { r.SetFirstIndent(20); }, 16.51, 3.49, 0},
        {"hanging at the right mark",
            true,
            [](TCustomRuler& r) {
                r.SetFirstIndent(1);
                // The sum of both indents may not pass the right mark: 16.51 - 1 = 15.51.
                r.SetLeftIndent(100);
            },
            1, 15.51, 0},
        {"hanging before the margin",
            true,
            [](TCustomRuler& r) {
                r.SetFirstIndent(1);
                r.SetLeftIndent(-5);
            },
            1, -1, 0},
        {"right mark before the first-line mark",
            true,
            [](TCustomRuler& r) {
                r.SetFirstIndent(2);
                // The right indent is capped where its mark would meet the first-line mark: 16.51
                // - 2 = 14.51.
                r.SetRightIndent(30);
            },
            2, 0, 14.51},
        {"right below 0 inside margins", true, [](TCustomRuler& r) { r.SetRightIndent(-5); }, 0, 0, 0},
        {"right below the end margin", false, [](TCustomRuler& r) { r.SetRightIndent(-5); }, 0, 0, -2.54},
    };
    for (const IndentCase& c : cases) {
        SCOPED_TRACE(c.name);
        TRuler ruler;
        TIndentOptions options = ruler.IndentSettings().Options();
        // The option is set or cleared for each case, so no case depends on the default. Without
        // it the marks may go out to the page edge, which is why the lower limit is then -2.54,
        // the margin's width.
        ruler.IndentSettings().SetOptions(c.keepWithinMargins ? options | ioKeepWithinMargins : options & ~ioKeepWithinMargins);
        int changes = 0;
        ruler.OnIndentChanged = [&](TCustomRuler&) { ++changes; };
        c.change(ruler);
        EXPECT_NEAR(ruler.FirstIndent(), c.first, 1e-9);
        EXPECT_NEAR(ruler.LeftIndent(), c.left, 1e-9);
        EXPECT_NEAR(ruler.RightIndent(), c.right, 1e-9);
        EXPECT_GE(changes, 1);
    }
}

TEST(Ruler, MarginSettersKeepMarginsOnThePage)
{
    TRuler ruler;
    int changes = 0;
    ruler.OnMarginChanged = [&](TCustomRuler&) { ++changes; };
    ruler.SetLeftMargin(-1);
    EXPECT_EQ(ruler.LeftMargin(), 0);
    ruler.SetLeftMargin(20);
    // The left margin may grow until it meets the right one, at 19.05, which leaves no room for
    // text.
    EXPECT_NEAR(ruler.LeftMargin(), 21.59 - 2.54, 1e-9);
    ruler.SetTopMargin(30);
    EXPECT_NEAR(ruler.TopMargin(), 27.94 - 2.54, 1e-9);
    EXPECT_EQ(changes, 3);
    ruler.SetTopMargin(ruler.TopMargin());
    EXPECT_EQ(changes, 3);

    // While form data is read, values are stored as they come and nobody is told.
    ruler.BeginLoading();
    ruler.SetRightMargin(-4);
    ruler.SetFirstIndent(-50);
    EXPECT_EQ(ruler.RightMargin(), -4);
    EXPECT_EQ(ruler.FirstIndent(), -50);
    EXPECT_EQ(changes, 3);
}

TEST(Ruler, StartAndEndMarginsFollowTheReadingDirection)
{
    TRuler ruler;
    int changes = 0;
    ruler.OnBiDiModeChanged = [&](TCustomRuler&) { ++changes; };
    ruler.SetLeftMargin(1);
    ruler.SetRightMargin(3);
    ruler.SetBiDiModeRuler(bmLeftToRight);
    EXPECT_EQ(ruler.StartMargin(), 1);
    EXPECT_EQ(ruler.EndMargin(), 3);
    EXPECT_EQ(ruler.RulerToClient(10, 2), 8);
    ruler.SetBiDiModeRuler(bmRightToLeft);
    EXPECT_EQ(ruler.StartMargin(), 3);
    EXPECT_EQ(ruler.EndMargin(), 1);
    // Mirroring counts from the last pixel of a ruler 600 wide: 599 - 12 = 587. A rectangle also
    // swaps its sides, left from 599 - 20 and right from 599 - 10, so left stays below right.
    EXPECT_EQ(ruler.RulerToClient(10, 2), 600 - 10 - 2 - 1);
    EXPECT_EQ(ruler.RulerRectToClient(qv::TRect{10, 1, 20, 5}), (qv::TRect{579, 1, 589, 5}));
    EXPECT_EQ(ruler.EffectiveTabAlign(taLeftAlign), taRightAlign);
    EXPECT_EQ(ruler.EffectiveTabAlign(taDecimalAlign), taDecimalAlign);
    EXPECT_EQ(changes, 2);
    // A vertical ruler is never mirrored.
    ruler.SetRulerType(rtVertical);
    EXPECT_EQ(ruler.RulerToClient(10, 2), 8);
}

TEST(Ruler, PixelsRoundHalvesToEvenAndSaturate)
{
    TRuler ruler;
    // Ties go to the even neighbour, so 2.5 and -2.5 lose their half while 3.5 gains one. At 50
    // percent zoom, 5 and 7 become the same kind of ties.
    EXPECT_EQ(ruler.ZoomPixels(2.5), 2);
    EXPECT_EQ(ruler.ZoomPixels(3.5), 4);
    EXPECT_EQ(ruler.ZoomPixels(-2.5), -2);
    ruler.SetZoom(50);
    EXPECT_EQ(ruler.ZoomPixels(5), 2);
    EXPECT_EQ(ruler.ZoomPixels(7), 4);
    EXPECT_EQ(ruler.Px(2.54), 48);
    // Values from a document far beyond any page stay within the pixel range.
    EXPECT_EQ(ruler.Px(1e300), 1 << 28);
    EXPECT_EQ(ruler.Px(-1e300), -(1 << 28));
    EXPECT_EQ(ruler.Px(std::numeric_limits<double>::quiet_NaN()), 0);
    ruler.SetZoom(0);
    EXPECT_EQ(ruler.Zoom(), 1);
    // The gap between marks is not scaled down: it is still 12 pixels at 1 percent zoom.
    EXPECT_EQ(ruler.MinIndentGap(), 12);
}

TEST(Ruler, DefaultTabWidthOfZeroReadsAsHalfAnInch)
{
    TRuler centimetres;
    EXPECT_NEAR(centimetres.DefaultTabWidth(), 1.27, 1e-12);
    // Until a width is stored, half an inch is given in the current units. Once 2 is stored, zero
    // and negative values are ignored and do not bring the default back.
    centimetres.SetDefaultTabWidth(2);
    centimetres.SetDefaultTabWidth(0);
    centimetres.SetDefaultTabWidth(-1);
    EXPECT_EQ(centimetres.DefaultTabWidth(), 2);

    TRuler inches;
    inches.SetUnitsProgram(ruInches);
    EXPECT_EQ(inches.DefaultTabWidth(), 0.5);
}

TEST(Ruler, SwitchingProgramUnitsScalesEveryValueAndReturns)
{
    TRuler ruler;
    ruler.SetLeftMargin(2);
    ruler.SetRightMargin(3);
    ruler.SetTopMargin(1.5);
    ruler.SetBottomMargin(2.5);
    ruler.SetFirstIndent(1);
    ruler.SetLeftIndent(0.5);
    ruler.SetRightIndent(0.75);
    ruler.SetDefaultTabWidth(1.25);
    ruler.Tabs().Add().SetPosition(4);
    ruler.Tabs().Add().SetPosition(2.5);
    TRulerTableEditor& table = ruler.TableEditor();
    table.SetCellHPadding(0.1);
    table.SetBorderHSpacing(0.2);
    table.SetTableLeft(1);
    table.SetTableWidth(6);
    table.Cells().Add().SetCellWidth(2);
    // Here -1 is a marker and not a length, so a unit switch must not scale it. It is checked on
    // its own because values() leaves it out.
    table.Cells().Add().SetCellWidth(-1);
    table.Rows().Add().SetRowHeight(0.8);

    auto values = [&] {
        return std::vector<double>{ruler.PageWidth(), ruler.PageHeight(), ruler.LeftMargin(), ruler.RightMargin(),
            ruler.TopMargin(), ruler.BottomMargin(), ruler.FirstIndent(), ruler.LeftIndent(), ruler.RightIndent(),
            ruler.DefaultTabWidth(), ruler.Tabs()[0].Position(), ruler.Tabs()[1].Position(), table.CellHPadding(),
            table.BorderHSpacing(), table.TableLeft(), table.TableWidth(), table.Cells()[0].CellWidth(),
            table.Rows()[0].RowHeight()};
    };
    const std::vector<double> before = values();
    int widthChanges = 0;
    int heightChanges = 0;
    ruler.OnPageWidthChanged = [&](TCustomRuler&) { ++widthChanges; };
    ruler.OnPageHeightChanged = [&](TCustomRuler&) { ++heightChanges; };

    ruler.SetUnitsProgram(ruInches);
    EXPECT_EQ(widthChanges, 1);
    EXPECT_EQ(heightChanges, 1);
    EXPECT_NEAR(ruler.PageWidth(), 8.5, 1e-12);
    EXPECT_NEAR(ruler.Tabs()[0].Position(), 2.5 / 2.54, 1e-12);
    EXPECT_NEAR(ruler.PixelsPerUnit(), 96, 1e-12);
    EXPECT_EQ(table.Cells()[1].CellWidth(), -1);

    ruler.SetUnitsProgram(ruCentimeters);
    EXPECT_EQ(widthChanges, 2);
    EXPECT_EQ(heightChanges, 2);
    const std::vector<double> after = values();
    for (size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(after[i], before[i], 1e-9);
    }
    EXPECT_EQ(table.Cells()[1].CellWidth(), -1);
}

TEST(Ruler, TabsStaySortedAndMaxTabsDropsTheLast)
{
    TRuler ruler;
    int changes = 0;
    ruler.OnTabChanged = [&](TCustomRuler&) { ++changes; };
    // A tab is added first and positioned afterwards, so the order has to be restored when a
    // position changes.
    for (double position : {3.0, 1.0, 2.0, 5.0})
        ruler.Tabs().Add().SetPosition(position);
    ASSERT_EQ(ruler.Tabs().Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ruler.Tabs()[i].Position(), (std::vector<double>{1, 2, 3, 5})[size_t(i)]);
    EXPECT_GT(changes, 0);

    // The limit cuts from the end of the sorted list, so 3 and 5 go, whatever the order they were
    // added in.
    ruler.SetMaxTabs(2);
    ASSERT_EQ(ruler.Tabs().Count(), 2);
    EXPECT_EQ(ruler.Tabs()[0].Position(), 1);
    EXPECT_EQ(ruler.Tabs()[1].Position(), 2);

    ruler.TabSettings().SetOptions(DefaultTabOptions | toAdvancedTabs);
    ruler.Tabs()[0].SetAlign(taDecimalAlign);
    ruler.Tabs()[1].SetAlign(taRightAlign);
    changes = 0;
    // Turning advanced tabs off sets both tabs back to left alignment and reports once for the
    // whole list.
    ruler.TabSettings().SetOptions(DefaultTabOptions);
    EXPECT_EQ(ruler.Tabs()[0].Align(), taLeftAlign);
    EXPECT_EQ(ruler.Tabs()[1].Align(), taLeftAlign);
    EXPECT_EQ(changes, 1);

    // Assigning a tab copies its alignment and glyph place, not its position or colour.
    TTab ghost;
    ruler.Tabs()[1].SetAlign(taCenterAlign);
    ruler.Tabs()[1].Left = 77;
    ruler.Tabs()[1].SetColor(qv::clRed);
    ghost.Assign(ruler.Tabs()[1]);
    EXPECT_EQ(ghost.Align(), taCenterAlign);
    EXPECT_EQ(ghost.Left, 77);
    EXPECT_EQ(ghost.Position(), 0);
    EXPECT_EQ(ghost.Color(), qv::clBlack);
}

TEST(Ruler, SettingsObjectsKeepTheirRules)
{
    TRuler ruler;
    ruler.IndentSettings().SetOptions(ioShowLeftIndent);
    EXPECT_EQ(ruler.IndentSettings().Options(), ioShowLeftIndent | ioShowHangingIndent);

    RecordingRulerWindow window;
    ruler.SetWindow(&window);
    ruler.ListEditor().SetLevelGraphic(lgType2); // inactive: no repaint
    EXPECT_EQ(window.Invalidations, 0);
    ruler.ListEditor().SetActive(true);
    ruler.ListEditor().SetLevelGraphic(lgType1);
    // Activation and the graphic change cost one repaint each. The earlier switch to lgType2 makes
    // lgType1 a real change.
    EXPECT_EQ(window.Invalidations, 2);
    // The window is declared after the ruler and so is destroyed first; without this call the
    // ruler would be left with a dangling pointer.
    ruler.SetWindow(nullptr);
}

TEST(Ruler, PageSizeComesFromTheDefaultPrinter)
{
    qv::FakePrinters printers;
    qv::ScopedPrinters installed(printers);
    struct Case {
        const char* name;
        TRulerOptions options;
        std::optional<qv::PrinterPaper> paper;
        bool fails;
        double width, height;
        int queries;
    } cases[] = {
        {"A4 at 600 dpi", roUseDefaultPrinterWidth, qv::PrinterPaper{4960, 7016, 600, 600}, false, 4960 / 600.0 * 2.54,
            7016 / 600.0 * 2.54, 1},
        {"no printer", roUseDefaultPrinterWidth, std::nullopt, false, 21.59, 27.94, 1},
        {"printer cannot be asked", roAutoUpdatePrinterWidth, std::nullopt, true, 21.59, 27.94, 1},
        {"printer not asked", 0, qv::PrinterPaper{4960, 7016, 600, 600}, false, 21.59, 27.94, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        printers.Paper = c.paper;
        printers.Fails = c.fails;
        printers.Queries = 0;
        TRuler ruler(TCustomRuler::Owner::Form);
        // The options arrive during loading, as they would from form data, and the whole sequence
        // up to Loaded asks the printer at most once. A missing printer or a failed query leaves
        // the default page size.
        ruler.BeginLoading();
        ruler.SetOptions(c.options);
        ruler.Loaded();
        EXPECT_NEAR(ruler.PageWidth(), c.width, 1e-9);
        EXPECT_NEAR(ruler.PageHeight(), c.height, 1e-9);
        EXPECT_EQ(printers.Queries, c.queries);
        // A ruler made by a form keeps the margins it was given.
        EXPECT_EQ(ruler.LeftMargin(), 0);
    }
}

TEST(Ruler, PageSizeTimerRunsOnlyWhileAutomaticUpdatesAreOn)
{
    qv::FakePrinters printers;
    qv::ScopedPrinters installed(printers);
    // 850 by 1100 dots at 100 dpi is 8.5 by 11 inches, the size the ruler already has, so the
    // first tick changes nothing.
    printers.Paper = qv::PrinterPaper{850, 1100, 100, 100};
    TRuler ruler;
    RecordingRulerWindow window;
    ruler.SetWindow(&window);
    EXPECT_FALSE(window.TimerOn);
    ruler.SetOptions(roAutoUpdatePrinterWidth);
    EXPECT_TRUE(window.TimerOn);
    EXPECT_EQ(window.TimerInterval, 500u);

    int widthChanges = 0;
    ruler.OnPageWidthChanged = [&](TCustomRuler&) { ++widthChanges; };
    ruler.TimerTick();
    EXPECT_NEAR(ruler.PageWidth(), 21.59, 1e-9);
    // The paper is now turned sideways. The first of the two ticks picks up the new size and the
    // second finds it unchanged, hence a single width event.
    printers.Paper = qv::PrinterPaper{1100, 850, 100, 100};
    ruler.TimerTick();
    ruler.TimerTick();
    EXPECT_NEAR(ruler.PageWidth(), 11 * 2.54, 1e-9);
    EXPECT_NEAR(ruler.PageHeight(), 8.5 * 2.54, 1e-9);
    EXPECT_EQ(widthChanges, 1);

    // SetOptions replaces the whole set, so the automatic flag is gone and the timer stops.
    ruler.SetOptions(roUseDefaultPrinterWidth);
    EXPECT_FALSE(window.TimerOn);
    ruler.SetWindow(nullptr);
}
