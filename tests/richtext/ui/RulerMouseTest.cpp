#include "richtext/ui/Ruler.h"

#include "platform/FormControls.h"
#include "RulerTestSupport.h"

#include <gtest/gtest.h>

using RulerMouseTest = RulerMouseFixture;

TEST_F(RulerMouseTest, OverlappingMarksArePickedByPriority)
{
    // At this point the box wins over the hanging mark, and further down the first-line mark wins
    // over the hanging one. A release without a move must leave the indent at 0.
    Press(105, 18); // box and hanging mark
    EXPECT_EQ(ruler.DragKind(), dkIndent);
    EXPECT_EQ(ruler.DragIndex(), itBoth);
    Release(105, 18);
    EXPECT_EQ(ruler.DragKind(), dkNone);

    ruler.Resize(900, 15); // the hanging mark reaches up into the first-line mark
    Paint();
    ASSERT_TRUE(ruler.GetIndentRect(itLeft).Contains(105, 4));
    Press(105, 4);
    EXPECT_EQ(ruler.DragIndex(), itFirst);
    Release(105, 4);
    EXPECT_EQ(ruler.FirstIndent(), 0);
}

TEST_F(RulerMouseTest, FirstLineDragKeepsTheHangingPlaceAndTheBoxKeepsTheDistance)
{
    // The left indent counts from the first-line indent, so the hanging position is 1 - 0.5 = 0.5
    // cm. In pixels the marks are at 106 + 38 - 4 = 140 and 106 + 19 - 4 = 121.
    ruler.SetFirstIndent(1);
    ruler.SetLeftIndent(-0.5);
    Paint();
    ASSERT_EQ(ruler.IndentLeft(itFirst), 140);
    ASSERT_EQ(ruler.IndentLeft(itLeft), 121);
    // The mark is held 2 pixels from its left edge, so it lands at 178 and stands for 182. The
    // first-line indent becomes about 2.01 cm, and the left indent has to drop to about -1.51 to
    // keep the sum at 0.5.
    Drag(142, 3, 180, 3);
    EXPECT_NEAR(ruler.FirstIndent(), Units(178 + 4 - 10) - 2.54, 1e-9);
    EXPECT_NEAR(ruler.FirstIndent() + ruler.LeftIndent(), 0.5, 1e-9);

    ruler.SetFirstIndent(1);
    ruler.SetLeftIndent(-0.5);
    // Dragging the box moves both marks together: the distance of 140 - 121 = 19 pixels stays, so
    // only the first-line indent changes and the left indent remains exactly -0.5.
    Press(123, 21);
    ASSERT_EQ(ruler.DragIndex(), itBoth);
    Move(161, 21);
    EXPECT_EQ(ruler.IndentLeft(itLeft), 159);
    EXPECT_EQ(ruler.IndentLeft(itFirst), 159 + 19);
    Release(161, 21);
    EXPECT_EQ(ruler.LeftIndent(), -0.5);
    EXPECT_NEAR(ruler.FirstIndent(), Units(159 + 4 - 10) + 0.5 - 2.54, 1e-9);
}

TEST_F(RulerMouseTest, ClickCreatesATabWhereTheSettingAllowsIt)
{
    // One click position under one setting, and whether a tab should come of it. With taEnabled a
    // click on the margin works too, and the tab then gets a negative position: (50 - 10) pixels
    // are 1.06 cm, less 2.54 gives -1.48.
    struct Case {
        TAddTabOnLeftClick mode;
        int x, y;
        bool creates;
    } cases[] = {
        {taOnlyBetweenMargins, 300, 20, true},
        {taOnlyBetweenMargins, 50, 8, false}, // on the left margin
        {taEnabled, 50, 8, true},
        {taEnabled, 105, 20, false}, // on the box
        {taDisabled, 300, 20, false},
    };
    int changes = 0;
    std::vector<int> selected;
    ruler.OnTabChanged = [&](TCustomRuler&) { ++changes; };
    ruler.OnRulerItemSelect = [&](TCustomRuler&, int x) { selected.push_back(x); };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " at " << c.x);
        ruler.Tabs().Clear();
        ruler.TabSettings().SetAddTabOnLeftClick(c.mode);
        changes = 0;
        selected.clear();
        Press(c.x, c.y);
        // A move to the same place keeps the gesture a click. Nothing is reported before the
        // release, which then sends one change and one selection.
        Move(c.x, c.y);
        EXPECT_EQ(changes, 0);
        Release(c.x, c.y);
        ASSERT_EQ(ruler.Tabs().Count(), c.creates ? 1 : 0);
        if (!c.creates)
            continue;
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(selected, std::vector<int>{c.x});
        EXPECT_NEAR(ruler.Tabs()[0].Position(), Units(c.x - 10) - 2.54, 1e-9);
        EXPECT_EQ(ruler.Tabs()[0].Align(), taLeftAlign);
    }

    // No more tabs than MaxTabs.
    ruler.SetMaxTabs(1);
    ruler.TabSettings().SetAddTabOnLeftClick(taOnlyBetweenMargins);
    Press(400, 20);
    Release(400, 20);
    EXPECT_EQ(ruler.Tabs().Count(), 1);
    EXPECT_EQ(ruler.DragKind(), dkNone);
}

TEST_F(RulerMouseTest, SnappedNewTabStandsOnTheGridWhateverItsAlignment)
{
    ruler.TabSettings().SetOptions(DefaultTabOptions | toSnapToRuler);
    // Pixel 300 is 5.13 cm from the margin, and the nearest quarter is 5.25. Counted from the
    // page's edge that is 7.79 cm, or 294 pixels, plus the 10 before the page.
    const int snapped = ruler.SnapToRuler(300, true);
    EXPECT_EQ(snapped, 304); // 5.25 cm from the start margin
    for (TTabAlign align : {taLeftAlign, taCenterAlign, taRightAlign, taDecimalAlign}) {
        SCOPED_TRACE(int(align));
        ruler.Tabs().Clear();
        ruler.TabSettings().SetDefaultTabAlign(align);
        Press(300, 20);
        Release(300, 20);
        ASSERT_EQ(ruler.Tabs().Count(), 1);
        const TTab& tab = ruler.Tabs()[0];
        EXPECT_EQ(tab.Align(), align);
        // Left is the glyph's edge, not the tab stop. The anchor offset differs by alignment, so
        // the sum has to be compared, or a centred or right tab would seem to miss the grid.
        EXPECT_EQ(tab.Left + TCustomRuler::TabAnchorOffset(align), snapped);
        // The position is known only to a whole pixel, hence a tolerance of half a pixel: 294
        // pixels less the margin give 5.239 cm, not 5.25.
        EXPECT_NEAR(tab.Position(), 5.25, 0.5 / ruler.PixelsPerUnit());
    }
}

TEST_F(RulerMouseTest, TabDraggedOffTheRulerIsRemoved)
{
    ruler.TabSettings().SetDeleteCursor(qv::crNo);
    ruler.Tabs().Add().SetPosition(5);
    Paint();
    ASSERT_EQ(ruler.Tabs()[0].Left, 295);
    int clicks = 0;
    int changes = 0;
    std::vector<bool> removing;
    ruler.OnTabClick = [&](TCustomRuler&, int) { ++clicks; };
    ruler.OnTabChanged = [&](TCustomRuler&) { ++changes; };
    ruler.OnRulerItemMove = [&](TCustomRuler&, int, bool r) { removing.push_back(r); };
    Press(296, 12);
    EXPECT_EQ(window.ScreenCursors.back(), qv::crDrag);
    Move(320, 12);
    // A row above the ruler marks the tab for deletion and changes the cursor, but the tab stays
    // in the list until the release. That release counts as a change and not as a click.
    Move(320, -5);
    EXPECT_EQ(window.ScreenCursors.back(), qv::crNo);
    EXPECT_TRUE(ruler.Tabs()[0].Deleting);
    Release(320, -5);
    EXPECT_EQ(removing, (std::vector<bool>{false, true}));
    EXPECT_EQ(ruler.Tabs().Count(), 0);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(window.ScreenCursors.back(), qv::crDefault);

    // A tab dragged along the ruler moves and reports a click where it is let go.
    ruler.Tabs().Add().SetPosition(5);
    // The tab is held one pixel from its edge at 295, so letting go at 334 puts it at 333. A left
    // tab's stop is its left edge, so no further offset is added.
    Drag(296, 12, 334, 12);
    EXPECT_NEAR(ruler.Tabs()[0].Position(), Units(333 - 10) - 2.54, 1e-9);
    EXPECT_EQ(clicks, 1);
}

TEST_F(RulerMouseTest, MarksKeepTheMinimumGap)
{
    Press(728, 13); // the right mark
    // However far the pointer goes, the right mark stops 12 pixels from the left ones, at 114. It
    // then stands for 118, which is 2.8575 cm into the page, and the right indent is 19.05 -
    // 2.8575 = 16.1925 cm.
    Move(0, 13);
    EXPECT_EQ(ruler.IndentLeft(itRight), 102 + 12);
    Release(0, 13);
    EXPECT_NEAR(ruler.RightIndent(), 21.59 - 2.54 - Units(118 - 10), 1e-9);

    ruler.SetRightIndent(0);
    Press(104, 3); // the first-line mark
    // The same gap from the other side: 726 - 12 = 714, which stands for 718.
    Move(2000, 3);
    EXPECT_EQ(ruler.IndentLeft(itFirst), 726 - 12);
    Release(2000, 3);
    EXPECT_NEAR(ruler.FirstIndent(), Units(718 - 10) - 2.54, 1e-9);
}

TEST_F(RulerMouseTest, DoubleClickFiresClickThenDoubleClickAndStartsNoDrag)
{
    std::vector<std::string> events;
    ruler.OnIndentClick = [&](TCustomRuler&, TIndentType i) { events.push_back("click " + std::to_string(i)); };
    ruler.OnIndentDblClick = [&](TCustomRuler&, TIndentType i) { events.push_back("double " + std::to_string(i)); };
    Press(104, 3);
    Release(104, 3);
    // The second press carries the double-click flag. It fires the double-click event at once and
    // starts no drag, so the release after it has no click to report.
    Press(104, 3, qv::ssDouble);
    EXPECT_EQ(ruler.DragKind(), dkNone);
    Release(104, 3);
    EXPECT_EQ(events, (std::vector<std::string>{"click 1", "double 1"}));
}

TEST_F(RulerMouseTest, LevelButtonsSwapSidesRightToLeft)
{
    for (TBiDiModeRuler mode : {bmLeftToRight, bmRightToLeft}) {
        SCOPED_TRACE(mode);
        ruler.Downs.clear();
        ruler.Ups.clear();
        ruler.SetBiDiModeRuler(mode);
        ruler.ListEditor().SetActive(true);
        Paint();
        // The button left of the box is 8 pixels wide, so this point is 2 pixels inside it. It
        // lowers the level in left-to-right mode and raises it in right-to-left mode.
        const int x = ruler.IndentLeft(itBoth) - 8 + 2;
        const int y = ruler.IndentTop(itBoth) + 2;
        Press(x, y);
        EXPECT_EQ(ruler.DragKind(), dkNone);
        Release(x, y);
        const int expected = mode == bmRightToLeft ? +1 : -1;
        EXPECT_EQ(ruler.Downs, std::vector<int>{expected});
        EXPECT_EQ(ruler.Ups, std::vector<int>{expected});
    }
}

TEST_F(RulerMouseTest, MarginDragsStopAtTheRulerAndTheIndentGap)
{
    // A drag of one margin: where the pointer goes and the pixel where the margin must stop. The
    // first-line mark travels with the left margin, so an indent of 2 cm, 76 pixels, makes the
    // margin stop that much earlier, at 642 instead of 718. At the outer ends the page sets the
    // limit, from 10 to 10 + 816 = 826.
    struct Case {
        const char* name;
        TMarginType margin;
        double firstIndent;
        int to;
        int position;
    } cases[] = {
        {"left margin to the right mark", mtLeft, 0, 800, 730 - 12},
        {"left margin with a first-line indent", mtLeft, 2, 800, 730 - 76 - 12},
        {"left margin off the ruler", mtLeft, 0, -100, 10},
        {"right margin to the marks", mtRight, 0, 0, 106 + 12},
        {"right margin past the page", mtRight, 0, 2000, 826},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case moves a margin, so the starting values are set again each time.
        ruler.SetLeftMargin(2.54);
        ruler.SetRightMargin(2.54);
        ruler.SetRightIndent(0);
        ruler.SetFirstIndent(c.firstIndent);
        Paint();
        const int from = ruler.MarginPosition(c.margin);
        // Row 9 lies between the first-line mark and the hanging mark, so the press reaches the
        // margin's grip. Pressing exactly on the margin leaves no offset to allow for.
        Press(from, 9);
        ASSERT_EQ(ruler.DragKind(), dkMargin);
        Move(c.to, 9);
        EXPECT_EQ(ruler.MarginPosition(c.margin), c.position);
        Release(c.to, 9);
        if (c.margin == mtLeft)
            EXPECT_NEAR(ruler.LeftMargin(), Units(c.position - 10), 1e-9);
        else
            EXPECT_NEAR(ruler.RightMargin(), 21.59 - Units(c.position - 10), 1e-9);
    }
}

TEST_F(RulerMouseTest, HoverShowsItemHintsAndSizingCursors)
{
    ruler.SetHint(u"Pravítko");
    ruler.Tabs().Add().SetPosition(5);
    ruler.Tabs().Add().SetPosition(8);
    ruler.TabSettings().SetOptions(DefaultTabOptions | toAdvancedTabs);
    ruler.Tabs()[1].SetAlign(taCenterAlign);
    Paint();
    // A point to hover over, with the hint and cursor it must give. The list is built after
    // painting because one entry reads the second tab's Left.
    struct Case {
        int x, y;
        std::u16string hint;
        qv::TCursor cursor;
    } cases[] = {
        {104, 3, u"First Indent", qv::crDefault},
        {104, 14, u"Hanging Indent", qv::crDefault},
        {104, 21, u"Left Indent", qv::crDefault},
        {729, 14, u"Right Indent", qv::crDefault},
        {106, 9, u"Left margin", qv::crSizeWE},
        {730, 9, u"Right margin", qv::crSizeWE},
        {296, 12, u"Left aligned tab", qv::crDefault},
        {ruler.Tabs()[1].Left + 1, 12, u"Center aligned tab", qv::crDefault},
        {400, 20, u"Pravítko", qv::crDefault},
        {50, 9, u"Pravítko", qv::crDefault}, // a margin area has no hint
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        ruler.MouseMove(0, c.x, c.y);
        EXPECT_EQ(ruler.Hint(), c.hint);
        EXPECT_EQ(window.Hints.back(), c.hint);
        EXPECT_EQ(window.Shown, c.cursor);
    }
    // The same item's hint is not shown again, and no hint is restored twice.
    const size_t shown = window.Hints.size();
    ruler.MouseMove(0, 401, 20);
    ruler.MouseMove(0, 104, 3);
    ruler.MouseMove(0, 105, 3);
    EXPECT_EQ(window.Hints.size(), shown + 1);
}

TEST_F(RulerMouseTest, RightClickOnATabOffersTheAlignmentsWithAdvancedTabs)
{
    ruler.SetShowHint(true);
    ruler.Tabs().Add().SetPosition(5);
    Paint();
    // Hints are switched off while the right button is down and come back on release, whether or
    // not a menu opens.
    Press(296, 12, 0, RulerRightButton);
    EXPECT_FALSE(ruler.ShowHint());
    Release(296, 12, RulerRightButton);
    EXPECT_EQ(window.MenuPopups, 0);
    EXPECT_TRUE(ruler.ShowHint());

    ruler.TabSettings().SetOptions(DefaultTabOptions | toAdvancedTabs);
    Press(296, 12, 0, RulerRightButton);
    Release(296, 12, RulerRightButton);
    ASSERT_EQ(window.MenuPopups, 1);
    EXPECT_EQ(window.MenuItems,
        (std::vector<std::u16string>{u"Left align", u"Center align", u"Right align", u"Decimal align", u"Word Bar align"}));
    window.MenuChosen(3);
    EXPECT_EQ(ruler.Tabs()[0].Align(), taDecimalAlign);

    // The captions are those of the first time.
    ruler.RulerTexts().SetText(TRulerTexts::MenuTabLeft, u"Vlevo");
    // The tab is now a decimal one, whose glyph starts 3 pixels before the stop. The paint moves
    // its Left, so the click is aimed from the new value.
    Paint();
    Press(ruler.Tabs()[0].Left + 1, 12, 0, RulerRightButton);
    Release(ruler.Tabs()[0].Left + 1, 12, RulerRightButton);
    EXPECT_EQ(window.MenuItems[0], u"Left align");
}

TEST_F(RulerMouseTest, SplitCursorCentresThePointerOnTheMark)
{
    ruler.IndentSettings().SetDragCursor(qv::crHSplit);
    Press(103, 3);
    EXPECT_EQ(window.PointerMoves, (std::vector<std::pair<int, int>>{{106, 3}}));
    EXPECT_EQ(window.ScreenCursors.back(), qv::crHSplit);
    // The drag counts from the centred pointer: 150 - 4 = 146. Counting from the pressed pixel 103
    // would give 149.
    Move(150, 3);
    EXPECT_EQ(ruler.IndentLeft(itFirst), 146);
    Release(150, 3);
    EXPECT_EQ(window.ScreenCursors.back(), qv::crDefault);
}

TEST_F(RulerMouseTest, GuideLineIsInvertedAcrossTheTargetAndErasedOnRelease)
{
    ImageGuideTarget target(200 + 900, 40, 6);
    ruler.SetGuideTarget(&target);
    // A deep copy, to compare against after the target's own image has been drawn on.
    const QImage original = target.Image.copy();
    // The dotted line inverts every other pixel of its column and leaves the rest.
    auto inverted = [&](int x) {
        int count = 0;
        for (int y = 0; y < original.height(); ++y) {
            const unsigned now = target.Image.pixel(x, y) & 0xFFFFFFu;
            const unsigned was = original.pixel(x, y) & 0xFFFFFFu;
            if (now == (~was & 0xFFFFFFu))
                ++count;
            else if (now != was)
                return false;
        }
        return count >= original.height() / 2 - 1;
    };
    auto changedColumns = [&] {
        std::vector<int> columns;
        // Two rows are enough to find a dotted line, because whichever pixel it starts with, one
        // of the two is inverted.
        for (int x = 0; x < original.width(); ++x)
            if (target.Image.pixel(x, 0) != original.pixel(x, 0) || target.Image.pixel(x, 1) != original.pixel(x, 1))
                columns.push_back(x);
        return columns;
    };

    Press(104, 3); // the first-line mark, its reference point at 106
    EXPECT_EQ(target.Repaints, 1);
    // The target's column is the ruler's pixel less the offset of 6 given to it: 106 - 6 = 100. A
    // scrolled target takes off its scroll as well, which is the 10 used further down.
    EXPECT_EQ(changedColumns(), std::vector<int>{100});
    EXPECT_TRUE(inverted(100));
    EXPECT_EQ(target.Changed.back(), (qv::TRect{100, 0, 101, 40}));
    Move(152, 3);
    EXPECT_EQ(changedColumns(), std::vector<int>{148});
    EXPECT_TRUE(inverted(148));
    Release(152, 3);
    EXPECT_EQ(target.Image, original);
    EXPECT_EQ(target.Begins, 1);
    EXPECT_EQ(target.Ends, 1);

    // A tab dragged off the ruler hides the line; back on it, the line returns.
    target.Scroll = 10;
    ruler.Tabs().Add().SetPosition(5);
    Paint();
    Press(296, 12);
    EXPECT_EQ(changedColumns(), std::vector<int>{295 - 6 - 10});
    Move(296, -5);
    EXPECT_EQ(target.Image, original);
    Move(300, 12);
    EXPECT_EQ(changedColumns(), std::vector<int>{299 - 6 - 10});
    Release(300, 12);
    EXPECT_EQ(target.Image, original);
    // The target is local to this test while the ruler belongs to the fixture and lives longer, so
    // the ruler must let go of it here.
    ruler.SetGuideTarget(nullptr);
}

TEST_F(RulerMouseTest, SnappingCountsFromTheStartMarginOrTheTopMargin)
{
    // Horizontal: quarter centimetres from the start margin (2.54 cm) for marks and tabs, from
    // the page's edge for margins.
    EXPECT_EQ(ruler.SnapToRuler(300, true), 10 + ruler.Px(2.54 + 5.25));
    EXPECT_EQ(ruler.SnapToRuler(300, false), 10 + ruler.Px(7.75));
    // A vertical ruler counts from its top margin, as its scale does.
    ruler.SetRulerType(rtVertical);
    ruler.SetTopMargin(1.1);
    // The margin of 1.1 cm is no multiple of a quarter, so a grid counted from the page's edge
    // would not pass through this point. The grid step is about 9.4 pixels, so 3 pixels more still
    // snap back.
    const int onGrid = 10 + ruler.Px(1.1 + 1.0);
    EXPECT_EQ(ruler.SnapToRuler(onGrid, true), onGrid);
    EXPECT_EQ(ruler.SnapToRuler(onGrid + 3, true), onGrid);
}
