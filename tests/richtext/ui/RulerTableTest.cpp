/*
 * Drives a painted ruler with mouse events and checks how dragging column, row and table borders
 * changes the pixel markers and the stored cell sizes. A test fills the table editor, switches it
 * on and paints before it reads any marker. A marker sits 4 pixels before the border line it
 * stands for, so presses aim 4 pixels past its position. Moves shift the markers, and widths and
 * change events are checked after the release.
 */
#include "richtext/ui/Ruler.h"

#include "RulerTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Tables placed at the ruler's inset (pixel 10, the left border marker at 6), one centimetre
// being 37.8 pixels.
class RulerTableTest : public RulerMouseFixture {
protected:
    TRulerTableEditor& Table() { return ruler.TableEditor(); }

    // Widths are in program units; -1 stands for a grid column covered by the cell before it.
    // Marker positions are read after the closing paint.
    void MakeTable(std::vector<double> widths, double tableWidth)
    {
        Table().SetTablePosition(tpAbsolute);
        Table().SetTableWidth(tableWidth);
        for (double width : widths)
            Table().Cells().Add().SetCellWidth(width);
        Table().SetActive(true);
        Paint();
    }
};

}

TEST_F(RulerTableTest, DraggingAColumnBorderResizesTheCellsBesideIt)
{
    MakeTable({2, 2, 2}, 6);
    ASSERT_EQ(Table().Cells()[0].Position, 81);
    ASSERT_EQ(Table().Cells()[1].Position, 157);
    ASSERT_EQ(Table().BorderPosition(btRight), 233);
    int changes = 0;
    ruler.OnTableColumnChanged = [&](TCustomRuler&) { ++changes; };
    Press(85, 8);
    EXPECT_EQ(ruler.DragKind(), dkTableColumn);
    EXPECT_EQ(ruler.DragIndex(), 0);
    Move(123, 8); // one centimetre to the right
    EXPECT_EQ(Table().Cells()[0].Position, 119);
    EXPECT_EQ(Table().Cells()[1].Position, 157);
    EXPECT_EQ(changes, 0);
    Release(123, 8);
    EXPECT_EQ(changes, 1);
    // The 38 pixels dragged are about 1.005 cm, hence the tolerance. What the first cell gains the
    // second loses, so the third cell and the table width stay as they were.
    EXPECT_NEAR(Table().Cells()[0].CellWidth(), 3, 0.02);
    EXPECT_NEAR(Table().Cells()[1].CellWidth(), 1, 0.02);
    EXPECT_EQ(Table().Cells()[2].CellWidth(), 2);
    EXPECT_NEAR(Table().LastPositionChange(), 1, 0.02);
    EXPECT_EQ(Table().LastChangedColumn(), 0);
    EXPECT_NEAR(Table().TableWidth(), 6, 1e-12);
}

TEST_F(RulerTableTest, ShiftDragMovesTheFollowingBordersAndWidensTheTable)
{
    MakeTable({2, 2, 2}, 6);
    // With Shift held the neighbour is not squeezed: the two later borders move by the same 38
    // pixels and the table grows from 6 to about 7 cm.
    Press(85, 8, qv::ssShift);
    Move(123, 8);
    EXPECT_EQ(Table().Cells()[0].Position, 119);
    EXPECT_EQ(Table().Cells()[1].Position, 157 + 38);
    EXPECT_EQ(Table().BorderPosition(btRight), 233 + 38);
    Release(123, 8);
    EXPECT_TRUE(Table().ShiftDrag());
    EXPECT_NEAR(Table().TableWidth(), 7, 0.02);
    EXPECT_NEAR(Table().Cells()[0].CellWidth(), 3, 0.02);
}

TEST_F(RulerTableTest, RightBorderDragWidensTheLastCell)
{
    MakeTable({2, 2, 2}, 6);
    Press(237, 8);
    EXPECT_EQ(ruler.DragKind(), dkTableBorder);
    EXPECT_EQ(ruler.DragIndex(), btRight);
    Move(0, 8);
    EXPECT_EQ(Table().BorderPosition(btRight), 157 + 12);
    Move(275, 8);
    EXPECT_EQ(Table().BorderPosition(btRight), 271);
    Release(275, 8);
    // The width runs from the inset at 10 to the border line at 271 + 4: 265 pixels, about 7.01
    // cm. The last cell takes the whole difference, 2 + 7.01 - 6 = 3.01.
    const double width = ruler.ZoomedPixelsToUnits(275 - 10);
    EXPECT_NEAR(Table().TableWidth(), width, 1e-9);
    EXPECT_NEAR(Table().Cells()[2].CellWidth(), 2 + width - 6, 1e-9);
    EXPECT_EQ(Table().Cells()[0].CellWidth(), 2);
    EXPECT_EQ(Table().Cells()[1].CellWidth(), 2);
}

TEST_F(RulerTableTest, CoveredColumnsHaveNoMarkerAndAreSkippedByTheLimits)
{
    // The second cell spans two grid columns; cells have 0.1 cm padding (4 pixels a side).
    Table().SetCellHPadding(0.1);
    MakeTable({2, 3, -1, 2}, 7);
    EXPECT_EQ(Table().Cells()[0].Position, 81);
    EXPECT_EQ(Table().Cells()[1].Position, 194);
    // Position 0 means no marker here, so a hit test near it must find nothing, and the neighbour
    // after column 1 is column 3.
    EXPECT_EQ(Table().Cells()[2].Position, 0);
    EXPECT_EQ(Table().BorderPosition(btRight), 271);
    EXPECT_EQ(Table().NextVisibleCell(1), 3);
    EXPECT_EQ(Table().GetCellRect(3), (qv::TRect{198 + 4, 0, 271 + 4 - 4, 19}));
    EXPECT_EQ(ruler.GetHitInfo(Table().Cells()[2].Position + 2, 8).Items, 0u);

    // Two insets and the minimum gap from each neighbour.
    EXPECT_EQ(Table().ClampColumn(0, 400), 194 - 4 - 12 - 4);
    EXPECT_EQ(Table().ClampColumn(1, 400), 271 - 4 - 12 - 4);
    EXPECT_EQ(Table().ClampColumn(1, 0), 81 + 4 + 12 + 4);
    Press(85, 8);
    Move(400, 8);
    EXPECT_EQ(Table().Cells()[0].Position, 174);
    Release(400, 8);
    // The border line ends at 174 + 4 = 178, which makes the first cell 168 pixels or 4.445 cm.
    // The second keeps the rest of their joint 5 cm, 0.555.
    EXPECT_NEAR(Table().Cells()[1].CellWidth(), 3 - ruler.ZoomedPixelsToUnits(174 + 4 - 10) + 2, 1e-9);
    EXPECT_EQ(Table().Cells()[2].CellWidth(), -1);
}

TEST_F(RulerTableTest, DraggingARowBorderDownMakesOnlyThatRowTaller)
{
    ruler.SetRulerType(rtVertical);
    ASSERT_EQ(ruler.Height(), 900);
    ruler.Resize(25, 900);
    Table().SetTablePosition(tpAbsolute);
    Table().SetTableHeight(3);
    for (int i = 0; i < 3; ++i)
        Table().Rows().Add().SetRowHeight(1);
    Table().SetActive(true);
    Paint();
    ASSERT_EQ(Table().Rows()[0].Position, 43);
    ASSERT_EQ(Table().Rows()[1].Position, 81);
    ASSERT_EQ(Table().BorderPosition(btBottom), 119);
    EXPECT_EQ(Table().ClampRow(0, 0), 6 + 12);

    int changes = 0;
    ruler.OnTableRowChanged = [&](TCustomRuler&) { ++changes; };
    Press(12, 47);
    EXPECT_EQ(ruler.DragKind(), dkTableRow);
    Move(12, 85);
    EXPECT_EQ(Table().Rows()[0].Position, 81);
    // Unlike columns, the rows below slide down without Shift and keep their heights, so the
    // bottom border follows by 38 pixels.
    EXPECT_EQ(Table().Rows()[1].Position, 81 + 38);
    EXPECT_EQ(Table().BorderPosition(btBottom), 119 + 38);
    Release(12, 85);
    EXPECT_EQ(changes, 1);
    EXPECT_NEAR(Table().Rows()[0].RowHeight(), ruler.ZoomedPixelsToUnits(85 - 10), 1e-9);
    EXPECT_EQ(Table().Rows()[1].RowHeight(), 1);
    EXPECT_EQ(Table().Rows()[2].RowHeight(), 1);
    EXPECT_EQ(Table().LastChangedRow(), 0);
    EXPECT_NEAR(Table().TableHeight(), ruler.ZoomedPixelsToUnits(157 - 6), 1e-9);
}

TEST_F(RulerTableTest, MarksAndTabsReferToTheCaretCell)
{
    Table().SetCellIndex(1);
    MakeTable({2, 2, 2}, 6);
    const qv::TRect cell = Table().GetCellRect(1);
    ASSERT_EQ(cell, (qv::TRect{85, 0, 161, 19}));
    EXPECT_EQ(ruler.IndentLeft(itFirst), 81);
    EXPECT_EQ(ruler.IndentLeft(itRight), 157);

    // The first-line mark stops short of the right mark and lands in cell units.
    Press(83, 3);
    Move(400, 3);
    EXPECT_EQ(ruler.IndentLeft(itFirst), 157 - 12);
    Move(110, 3);
    Release(110, 3);
    // The press took the mark 2 pixels from its left edge, so the pointer at 110 puts it at 108
    // and its centre at 112, 27 pixels into the cell.
    const double d = ruler.ZoomedPixelsToUnits(112 - 85);
    EXPECT_NEAR(ruler.FirstIndent(), d, 1e-9);
    EXPECT_NEAR(Table().FirstIndent(), d, 1e-9);
    // The left indent counts from the first-line indent, so it drops by the same amount and the
    // hanging mark stays put.
    EXPECT_NEAR(Table().FirstIndent() + Table().LeftIndent(), 0, 1e-9);
    EXPECT_EQ(ruler.IndentLeft(itFirst), 108);

    // A click below the markers adds a tab measured from the cell's content edge.
    Press(130, 20);
    Release(130, 20);
    ASSERT_EQ(ruler.Tabs().Count(), 1);
    EXPECT_NEAR(ruler.Tabs()[0].Position(), ruler.ZoomedPixelsToUnits(130 - 85), 1e-9);
    EXPECT_EQ(ruler.Tabs()[0].Left, 130);
}

TEST_F(RulerTableTest, LeavingTheTableBringsBackTheParagraphMarks)
{
    ruler.SetFirstIndent(1);
    Paint();
    ASSERT_EQ(ruler.IndentLeft(itFirst), 140);
    MakeTable({2, 2, 2}, 6);
    Table().SetFirstIndent(0.5);
    Paint();
    // While the table is active the ruler reads the table's indent; its own value of 1 is kept
    // aside and returns when the table is switched off.
    EXPECT_EQ(ruler.FirstIndent(), 0.5);
    EXPECT_EQ(ruler.IndentLeft(itFirst), 10 + 19 - 4);
    Table().SetActive(false);
    EXPECT_EQ(ruler.FirstIndent(), 1);
    Paint();
    EXPECT_EQ(ruler.IndentLeft(itFirst), 140);

    // A table editor that is never shown cannot be switched on.
    Table().SetVisible(tevNever);
    Table().SetActive(true);
    EXPECT_FALSE(Table().Active());
}
