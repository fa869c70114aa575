/*
 * Tests the cell grid and the control that hosts it: scrolling, keyboard and mouse selection,
 * geometry and painting. Most tests call the grid's handlers directly; the wheel and dialog tests
 * send real Qt events through the control. Current cell and top row depend on each other, since
 * scrolling pulls the current row into view and moving the current cell scrolls the view. Unless a
 * test changes it, the grid has 10 by 10 cells of 16 pixels with 1-pixel lines, so cells repeat
 * every 17 pixels.
 */
#include "richtext/ui/RVGrids.h"

#include "RVWidgetTestSupport.h"
#include "platform/FormControls.h"
#include "platform/Rtl.h"

#include <QDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A grid of 20 rows with 8 visible, shown so that its window exists.
class ScrollingGrid : public testing::Test {
protected:
    ScrollingGrid()
    {
        grid.SetColCount(5);
        grid.SetRowCount(20);
        grid.SetRowsVisible(8);
        control.show();
    }
    // The control owns the grid, so it has to be declared before the reference that is bound to
    // it.
    TRVGridControl control;
    TRVCustomGrid& grid = control.Grid();
};

TEST_F(ScrollingGrid, ScrollBarPagesAndKeepsTheCurrentRowInView)
{
    EXPECT_TRUE(control.ScrollBar()->isVisibleTo(&control));
    // The current row starts at 0, above the new view of rows 10 to 17, and is moved to its
    // nearest edge.
    grid.Scroll(SB_THUMBPOSITION, 10);
    EXPECT_EQ(grid.TopRow(), 10);
    EXPECT_EQ(grid.Row(), 10) << "the current row moved into the view";
    // A full page would lead to 18, but with 20 rows and 8 visible the top row ends at 12.
    grid.Scroll(SB_PAGEDOWN);
    EXPECT_EQ(grid.TopRow(), 12) << "no further than RowCount - RowsVisible";
    EXPECT_EQ(control.ScrollBar()->value(), 12);
    // Two pages up lead from 12 to 4 and then to 0. The current row is pushed along by the bottom
    // edge of the view, to 11 and then to 7.
    grid.Scroll(SB_PAGEUP);
    grid.Scroll(SB_PAGEUP);
    EXPECT_EQ(grid.TopRow(), 0);
    EXPECT_EQ(grid.Row(), 7) << "the last visible row";
    // A negative delta scrolls down, by one row for each 120.
    grid.MouseWheel(-120);
    EXPECT_EQ(grid.TopRow(), 1);

    grid.KeyDown(VK_END, qv::ssCtrl);
    EXPECT_EQ(grid.Col(), 4);
    EXPECT_EQ(grid.Row(), 19);
    EXPECT_EQ(grid.TopRow(), 12) << "Ctrl+End scrolls the last cell into view";

    grid.SetRowsVisible(20);
    EXPECT_FALSE(control.ScrollBar()->isVisibleTo(&control)) << "no scroll bar once every row shows";
}

// Page Up and Page Down jump to the first and last row rather than by a page, which would lead
// from row 5 to 13. Home goes to the first cell of the grid only with Ctrl alone; with Shift added
// it acts like plain Home.
TEST_F(ScrollingGrid, KeysMoveTheCurrentCellAndStopAtTheEdges)
{
    struct Case {
        std::uint16_t key;
        int shift;
        int col, row;
    };
    // From (2, 5).
    const Case cases[] = {
        {VK_PRIOR, 0, 2, 0}, {VK_NEXT, 0, 2, 19}, {VK_HOME, 0, 0, 5}, {VK_HOME, qv::ssCtrl, 0, 0},
        {VK_HOME, qv::ssCtrl | qv::ssShift, 0, 5}, {VK_END, 0, 4, 5}, {VK_LEFT, 0, 1, 5}, {VK_RIGHT, 0, 3, 5},
        {VK_UP, 0, 2, 4}, {VK_DOWN, 0, 2, 6}, {VK_RETURN, 0, 2, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each key starts again from the same cell, so the cases do not depend on their order.
        grid.SelectCell(2, 5);
        grid.KeyDown(c.key, c.shift);
        EXPECT_EQ(grid.Col(), c.col);
        EXPECT_EQ(grid.Row(), c.row);
    }
    grid.SelectCell(4, 0);
    grid.KeyDown(VK_RIGHT, 0);
    grid.KeyDown(VK_UP, 0);
    EXPECT_EQ(grid.Col(), 4);
    EXPECT_EQ(grid.Row(), 0);
    // Only the bad column is refused: the call returns false, yet the valid row 3 is taken over.
    EXPECT_FALSE(grid.SelectCell(-1, 3)) << "an out-of-range column fails and stays";
    EXPECT_EQ(grid.Col(), 4);
    EXPECT_EQ(grid.Row(), 3);
}

TEST_F(ScrollingGrid, TheWheelScrollsByItsAngle)
{
    // The delta is passed as the vertical angle, in eighths of a degree as Qt defines it, with no
    // pixel delta; 120 is one notch and a positive value turns up.
    auto turn = [&](int delta) {
        QWheelEvent wheel(QPointF(10, 10), control.mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, delta),
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&control, &wheel);
    };
    // Parts of a notch add up until they make a whole one: eight times -15 is -120 and scrolls one
    // row, while -60, 60 and -60 leave -60 and scroll nothing. Thirty notches down stop at 12, the
    // last possible top row.
    const struct {
        const char* what;
        std::vector<int> deltas;
        int top;
    } cases[] = {
        {"one notch", {-120}, 1},
        {"three notches at once", {-360}, 3},
        {"a notch in eight parts", {-15, -15, -15, -15, -15, -15, -15, -15}, 1},
        {"half a notch", {-60}, 0},
        {"half a notch each way", {-60, 60, -60}, 0},
        {"up from the top", {120}, 0},
        {"past the last row", {-120 * 30}, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        grid.Scroll(SB_TOP);
        for (int delta : c.deltas)
            turn(delta);
        EXPECT_EQ(grid.TopRow(), c.top);
        turn(120 * 30); // back to the top, leaving no part of a notch behind
    }
}

// The grid asks its dialog for the arrow keys only: Enter presses the dialog's default button and
// Escape cancels it, as on any other control of the dialog.
TEST(Grid, AHostingDialogKeepsEnterAndEscape)
{
    const struct {
        int key;
        int result;
    } cases[] = {{Qt::Key_Return, QDialog::Accepted}, {Qt::Key_Enter, QDialog::Accepted}, {Qt::Key_Escape, QDialog::Rejected}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        auto* control = new TRVGridControl(&dialog);
        auto* ok = new QPushButton("OK", &dialog);
        layout->addWidget(control);
        layout->addWidget(ok);
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        // QDialog::Rejected is 0, which is also the result of a new dialog. Starting from -1 makes
        // sure that the Escape case passes only if the dialog was really rejected.
        dialog.setResult(-1);
        dialog.show();
        control->setFocus();
        // The arrows come first: if the dialog took them to move the focus, the cell would not
        // change.
        PressKey(control, Qt::Key_Down);
        PressKey(control, Qt::Key_Right);
        EXPECT_EQ(control->Grid().Row(), 1) << "the arrows are the grid's";
        EXPECT_EQ(control->Grid().Col(), 1);
        PressKey(control, c.key);
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST(Grid, GeometryByCellAndByGrid)
{
    TRVGridControl control;
    TRVCustomGrid& grid = control.Grid(); // 10 × 10 cells of 16 with 1-pixel lines
    // The left edge is 2 * 17 = 34 and the top 17; the right and bottom edges lie 16 further and
    // are not part of the cell.
    EXPECT_EQ(grid.CellRect(2, 1), (qv::TRect{34, 17, 50, 33}));
    // The column is (x - 1) / 17 rounded down. That gives -1 for 0, and 10 for 171, one past the
    // last column: the result is not limited to existing columns, so callers must check it.
    const std::pair<int, int> columns[] = {{0, -1}, {1, 0}, {17, 0}, {18, 1}, {170, 9}, {171, 10}};
    for (const auto& [x, col] : columns) {
        SCOPED_TRACE(x);
        EXPECT_EQ(grid.ColAt(x), col) << "a point on a boundary belongs to the cell before it";
    }
    EXPECT_EQ(grid.RowAt(17), 0);
    EXPECT_EQ(grid.RowAt(18), 1);

    control.show();
    // Ten cells of 16 and the nine lines between them make 169; the edge adds two pixels on each
    // side.
    EXPECT_EQ(control.size(), QSize(169 + 4, 169 + 4)) << "by cell the client follows the cells";
    grid.SetColCount(28);
    grid.SetBoundsType(bbtByGridBounds);
    control.resize(604 + 4, 200 + 4);
    EXPECT_EQ(control.width(), 608) << "stretched cells leave the size to the window";
    // The 27 lines are taken off first, and the rest is divided in thousandths of a pixel: 577000
    // / 28 gives 20607. Column 28 would then start at 28 * 21607 / 1000 = 604, the client width,
    // so rounding does not build up across the columns.
    EXPECT_EQ(grid.CellWidth1000(), qv::MulDiv(604 - 27, 1000, 28));
    EXPECT_EQ(grid.ColLeft(28), 28 * (1000 + grid.CellWidth1000()) / 1000);
}

TEST(Grid, CountsBelowOneRaiseAndKeepTheOldValue)
{
    TRVGrid grid;
    // Pointers to setter and getter let one loop check all three counts.
    struct Case {
        void (TRVCustomGrid::*set)(int);
        int (TRVCustomGrid::*get)() const;
        const char* message;
    };
    const Case cases[] = {
        {&TRVCustomGrid::SetColCount, &TRVCustomGrid::ColCount, "Incorrect ColCount value 0"},
        {&TRVCustomGrid::SetRowCount, &TRVCustomGrid::RowCount, "Incorrect RowCount value 0"},
        {&TRVCustomGrid::SetRowsVisible, &TRVCustomGrid::RowsVisible, "Incorrect RowsVisible value 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            (grid.*c.set)(0);
            ADD_FAILURE() << "no exception";
        } catch (const qv::EAssertionFailed& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // The setter must refuse the value before storing it, so the initial 10 is still there.
        EXPECT_EQ((grid.*c.get)(), 10);
    }
}

TEST(Grid, PaintsFrameLinesAndTheSelectedCell)
{
    TRVGridControl control;
    TRVCustomGrid& grid = control.Grid();
    grid.SetColCount(3);
    grid.SetRowsVisible(2);
    grid.SetRowCount(2);
    grid.SelectCell(1, 1);
    int drawn = 0;
    // The handler draws nothing, so the cell colours checked below come from the grid itself.
    // Three columns and two rows give six calls, one for each visible cell.
    grid.OnDrawCell = [&](TRVCustomGrid&, int, int, const qv::TRect&, bool, qv::Canvas&) { ++drawn; };
    control.show();
    const QImage image = Picture(&control);
    EXPECT_EQ(drawn, 6);
    EXPECT_EQ(PixelAt(image, 0, 0), Rgb(qv::clBtnShadow)) << "the sunken client edge";
    EXPECT_EQ(PixelAt(image, 1, 1), Rgb(qv::cl3DDkShadow));
    EXPECT_EQ(PixelAt(image, image.width() - 1, 5), Rgb(qv::clBtnHighlight));
    // Client at (2, 2): the line between columns 0 and 1 at x = 16, cell (1, 1) from (17, 17).
    EXPECT_EQ(PixelAt(image, 2 + 16, 2 + 5), Rgb(qv::clScrollBar));
    // Client point (20, 20) lies inside the selected cell (1, 1), and (5, 20) in its unselected
    // neighbour (0, 1).
    EXPECT_EQ(PixelAt(image, 2 + 20, 2 + 20), Rgb(qv::clHighlight));
    EXPECT_EQ(PixelAt(image, 2 + 5, 2 + 20), Rgb(qv::clWindow));
}

TEST(Grid, MouseSelectsAndRaisesTheEvent)
{
    TRVGridControl control;
    TRVCustomGrid& grid = control.Grid();
    int selected = 0;
    grid.OnSelectCell = [&](TRVCustomGrid&) { ++selected; };
    // Column (40 - 1) / 17 = 2 and row (20 - 1) / 17 = 1.
    grid.MouseDown(0, 0, 40, 20);
    EXPECT_EQ(grid.Col(), 2);
    EXPECT_EQ(grid.Row(), 1);
    grid.MouseMove(qv::ssLeft, 60, 20);
    EXPECT_EQ(grid.Col(), 3) << "dragging with the button held selects on";
    // Without a button the move is ignored, so the event count stays at two: one for the press and
    // one for the drag.
    grid.MouseMove(0, 100, 20);
    EXPECT_EQ(grid.Col(), 3);
    EXPECT_EQ(selected, 2);
}

}
