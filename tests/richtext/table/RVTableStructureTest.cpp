// Structural changes of a table outside an editor: inserting and deleting rows and columns
// through merged cells, merging with its refusals, unmerging and splitting; the grid stays sound
// after every step.
#include "RVTableTestSupport.h"

#include "richtext/core/RVFuncs.h"

#include <climits>
#include <functional>

namespace {

// The grid as rows of entries: "o" a single cell, "RxC" a cell spanning R rows and C columns,
// "." a covered position; rows separated by '|'.
std::string Shape(const TRVTableItemInfo& table)
{
    // A position that holds no cell object is written as ".", so the string records where the grid
    // stores cells as well as their spans. A 2 x 2 table with its top row merged reads "1x2 .|o
    // o". Spans are written rows first.
    std::string out;
    for (int r = 0; r < table.RowCount(); ++r) {
        if (r)
            out += '|';
        for (int c = 0; c < table.ColCount(); ++c) {
            if (c)
                out += ' ';
            const TRVTableCellData* cell = table.CellGrid->GetRow(r)->GetCell(c);
            if (!cell)
                out += '.';
            else if (cell->RowSpan == 1 && cell->ColSpan == 1)
                out += 'o';
            else
                out += std::to_string(cell->RowSpan) + "x" + std::to_string(cell->ColSpan);
        }
    }
    return out;
}

// Joins the texts of a cell's items with nothing between them, so the result shows their order but
// not where one item ends and the next begins.
std::string Text(TRVTableCellData& cell)
{
    std::string out;
    for (int i = 0; i < cell.GetItemCount(); ++i)
        out += cell.GetItemTextA(i);
    return out;
}

// One row of the shape table. A null setup means the change runs on the plain grid of single
// cells. The setups merge through CellGrid directly, while most changes go through the table's own
// methods and the checks those make.
struct ShapeCase {
    const char* name;
    int rows, cols;
    std::function<void(TRVTableItemInfo&)> setup;
    std::function<void(TRVTableItemInfo&)> change;
    const char* expected;
};

}

TEST(RVTableStructure, ShapesAfterInsertsDeletesMergesAndSplits)
{
    // The merge calls take the column count before the row count, the reverse of the expected
    // strings: MergeCells(0, 0, 2, 1, ...) gives a "1x2" cell. An insertion index equal to the row
    // or column count appends, and a copy index of -1 means no source. The split calls return how
    // many columns or rows the grid gained: one cell split into 3 needs 2 more, whereas a cell
    // already over 4 columns splits into 2 with none added, so 0 is expected.
    const ShapeCase cases[] = {
        {"a column appended with no source", 2, 2, nullptr,
            [](TRVTableItemInfo& t) { t.InsertCols(2, 1, -1, false); }, "o o o|o o o"},
        {"a cell merged across grows over a column inserted inside it", 2, 2,
            [](TRVTableItemInfo& t) { t.CellGrid->MergeCells(0, 0, 2, 1, true, false); },
            [](TRVTableItemInfo& t) { t.InsertCols(1, 1, -1, false); }, "1x3 . .|o o o"},
        {"rows inserted below copy a spanning source", 2, 2,
            [](TRVTableItemInfo& t) { t.CellGrid->MergeCells(0, 0, 2, 1, true, false); },
            [](TRVTableItemInfo& t) { t.InsertRows(1, 2, 0, false); }, "1x2 .|1x2 .|1x2 .|o o"},
        {"a row inserted through a cell merged down lengthens it", 3, 2,
            [](TRVTableItemInfo& t) { t.CellGrid->MergeCells(0, 0, 1, 2, true, false); },
            [](TRVTableItemInfo& t) { t.InsertRows(1, 1, -1, false); }, "3x1 o|. o|. o|o o"},
        {"deleting rows 1..10 of 3 keeps row 0", 3, 2, nullptr,
            [](TRVTableItemInfo& t) { t.DeleteRows(1, 10, false); }, "o o"},
        {"deleting the start row of a cell merged down leaves its lower part", 3, 2,
            [](TRVTableItemInfo& t) { t.CellGrid->MergeCells(0, 0, 1, 2, true, false); },
            [](TRVTableItemInfo& t) { t.DeleteRows(0, 1, false); }, "o o|o o"},
        {"deleting a middle column shortens a cell merged across it", 2, 3,
            [](TRVTableItemInfo& t) { t.CellGrid->MergeCells(0, 0, 3, 1, true, false); },
            [](TRVTableItemInfo& t) { t.DeleteCols(1, 1, false); }, "1x2 .|o o"},
        {"an empty column left by a merge is removed", 2, 3,
            [](TRVTableItemInfo& t) { t.CellGrid->MergeCells(0, 1, 2, 2, true, false); },
            [](TRVTableItemInfo& t) { t.DeleteEmptyCols(); }, "o 2x1|o ."},
        {"merging a whole row is allowed without the whole-row flag", 3, 3, nullptr,
            [](TRVTableItemInfo& t) { t.MergeCells(0, 0, 3, 1, false); }, "1x3 . .|o o o|o o o"},
        {"merging rows 0 and 1 across the table is refused", 3, 3, nullptr,
            [](TRVTableItemInfo& t) { t.MergeCells(0, 0, 3, 2, false); }, "o o o|o o o|o o o"},
        {"merging the whole grid needs the flag", 3, 3, nullptr,
            [](TRVTableItemInfo& t) { t.MergeCells(0, 0, 3, 3, true); }, "3x3 . .|. . .|. . ."},
        {"a rectangle partly over a merged cell is refused", 3, 3,
            [](TRVTableItemInfo& t) { t.CellGrid->MergeCells(0, 1, 2, 2, true, false); },
            [](TRVTableItemInfo& t) { t.MergeCells(0, 0, 2, 1, true); }, "o 2x2 .|o . .|o o o"},
        {"a merge wider than the table is clamped", 3, 3, nullptr,
            [](TRVTableItemInfo& t) { t.MergeCells(0, 0, 10, 1, false); }, "1x3 . .|o o o|o o o"},
        {"unmerging rows and columns", 3, 3,
            [](TRVTableItemInfo& t) { t.CellGrid->MergeCells(0, 0, 2, 2, true, false); },
            [](TRVTableItemInfo& t) { t.UnmergeCells(0, 0, 3, 3, true, true); }, "o o o|o o o|o o o"},
        {"unmerging only columns keeps the rows spanned", 3, 3,
            [](TRVTableItemInfo& t) { t.CellGrid->MergeCells(0, 0, 2, 2, true, false); },
            [](TRVTableItemInfo& t) { t.UnmergeCells(0, 0, 1, 1, false, true); }, "2x1 2x1 o|. . o|o o o"},
        {"one cell split into 3 columns", 2, 2, nullptr,
            [](TRVTableItemInfo& t) { EXPECT_EQ(t.CellGrid->SplitCellVertically(0, 0, 3), 2); },
            "o o o o|1x3 . . o"},
        {"a cell over 4 columns split into 2 regroups in pairs", 2, 4,
            [](TRVTableItemInfo& t) { t.CellGrid->MergeCells(0, 0, 4, 1, true, false); },
            [](TRVTableItemInfo& t) { EXPECT_EQ(t.CellGrid->SplitCellVertically(0, 0, 2), 0); },
            "1x2 . 1x2 .|o o o o"},
        {"one cell split into 3 rows", 2, 2, nullptr,
            [](TRVTableItemInfo& t) { EXPECT_EQ(t.CellGrid->SplitCellHorizontally(0, 1, 3), 2); },
            "3x1 o|. o|. o|o o"},
        {"inserting nothing changes nothing", 2, 2, nullptr,
            [](TRVTableItemInfo& t) {
                // A count of zero is accepted quietly and leaves the grid alone, unlike a negative
                // count, which raises an error.
                t.InsertRows(1, 0, -1, false);
                t.InsertCols(1, 0, -1, false);
            },
            "o o|o o"},
    };
    // Each case gets a host and table of its own, so a wrong result in one cannot disturb the
    // next.
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TableHost host;
        TRVTableItemInfo& table = host.AddTable(c.rows, c.cols);
        // An empty std::function throws when called, so a case without a setup has to be skipped
        // here.
        if (c.setup)
            c.setup(table);
        // The grid is checked before the change as well, so that a fault made by the setup merge
        // is not blamed on the operation under test.
        ExpectGridSound(*table.CellGrid);
        c.change(table);
        // The right side is a plain C string, but Shape returns a std::string, so the texts are
        // compared and not the addresses.
        EXPECT_EQ(Shape(table), c.expected);
        ExpectGridSound(*table.CellGrid);
    }
}

// Each refused call must raise the table's own error with the exact message and leave a sound grid
// behind.
TEST(RVTableStructure, BadArgumentsRaiseAndChangeNothing)
{
    struct Case {
        const char* name;
        std::function<void(TRVTableItemInfo&)> change;
        const char* message;
    };
    // The limits differ by call. An insertion index may equal the count, so 4 is the first one
    // refused in a table of 3 columns. Deleting rows 1..10 of 3 is cut to the grid in the shape
    // cases, yet 4 rows from row 0 raise an error here. With INT_MAX as a count, start plus count
    // does not fit in an int, so the bounds check has to refuse the rectangle without relying on
    // that sum.
    const Case cases[] = {
        {"column index past the end", [](TRVTableItemInfo& t) { t.InsertCols(4, 1, -1, false); },
            "Invalid row or column index"},
        {"copy column outside", [](TRVTableItemInfo& t) { t.InsertCols(0, 1, 3, false); },
            "Invalid row or column index"},
        {"negative row count", [](TRVTableItemInfo& t) { t.InsertRows(0, -2, -1, false); },
            "Invalid row or column index"},
        {"deleting 4 rows of 3 from row 0", [](TRVTableItemInfo& t) { t.DeleteRows(0, 4, false); },
            "Invalid row or column index"},
        {"deleting no columns", [](TRVTableItemInfo& t) { t.DeleteCols(1, 0, false); },
            "Invalid row or column index"},
        {"a negative merge count", [](TRVTableItemInfo& t) { t.MergeCells(0, 0, 2, -1, true); },
            "Invalid row or column index"},
        {"a merge of no columns over two rows", [](TRVTableItemInfo& t) { t.MergeCells(0, 0, 0, 2, true); },
            "Parameters for cell merging are not correct"},
        {"an unmerge rectangle past the grid", [](TRVTableItemInfo& t) { t.UnmergeCells(2, 0, 1, 2, true, true); },
            "Invalid row or column index"},
        {"an unmerge rectangle of the largest size",
            [](TRVTableItemInfo& t) { t.UnmergeCells(1, 1, INT_MAX, INT_MAX, true, true); },
            "Invalid row or column index"},
        {"a cell property of a covered position",
            [](TRVTableItemInfo& t) {
                // This merge succeeds and leaves position (0, 1) without a cell; only the colour
                // change after it is meant to fail.
                t.CellGrid->MergeCells(0, 0, 2, 1, true, false);
                t.ChangeCellColor(qv::clRed, 0, 1);
            },
            "Invalid row or column index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TableHost host;
        TRVTableItemInfo& table = host.AddTable(3, 3);
        const std::string before = Shape(table);
        // Only the table's error type is caught. An exception of another type leaves the loop and
        // is reported by the test framework as a failure of the whole test.
        try {
            c.change(table);
            // Reached only if the call returned normally. The failure is not fatal, so the shape
            // and soundness checks below still run for the same case.
            ADD_FAILURE() << "no error";
        } catch (const EZozaRizaError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        // That one case merges cells itself before the failing call, so its shape rightly differs
        // from the start. The std::string makes the comparison one of text; two char pointers
        // would be compared by address.
        if (std::string(c.name) != "a cell property of a covered position") {
            EXPECT_EQ(Shape(table), before);
        }
        ExpectGridSound(*table.CellGrid);
    }
}

TEST(RVTableStructure, AMergeOfTheLargestSpansTakesTheRestOfTheGrid)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(3, 3);
    // From (1, 1) in a 3 x 3 grid there are 3 - 1 = 2 columns and 2 rows left, so both spans must
    // come out as 2. Adding the start index to INT_MAX would overflow, so the clamping has to work
    // from what remains.
    table.MergeCells(1, 1, INT_MAX, INT_MAX, true);
    const TRVTableCellData* merged = table.GetCell(1, 1);
    // Fatal on failure, because the lines below read through the pointer.
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(merged->ColSpan, 2);
    EXPECT_EQ(merged->RowSpan, 2);
    ExpectGridSound(*table.CellGrid);
}

TEST(RVTableStructure, SizesFollowTheSpans)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(3, 3);
    TRVTableRows& grid = *table.CellGrid;
    // A cell over three rows with best height 90 loses a third through a deleted row.
    grid.MergeCells(0, 0, 1, 3, true, false);
    grid.GetRow(0)->GetCell(0)->BestHeight = 90;
    // The deleted row is one of the three the cell spans, so the cell keeps 2 of 3 rows and its
    // height becomes 90 * 2 / 3 = 60.
    table.DeleteRows(1, 1, true);
    EXPECT_EQ(grid.GetRow(0)->GetCell(0)->RowSpan, 2);
    EXPECT_EQ(grid.GetRow(0)->GetCell(0)->BestHeight, 60);

    // Unmerged columns share the width; a share of nothing keeps the kind of width.
    struct Case {
        int width;
        int expected;
    };
    // The width is divided by the three columns: 300 gives 100 and -90 gives -30. For 2 and -1 the
    // integer division gives 0, so the result is set to 1 or -1, which keeps the sign and stays
    // different from the 0 of a cell with no width.
    for (const Case c : {Case{2, 1}, Case{-90, -30}, Case{300, 100}, Case{-1, -1}}) {
        SCOPED_TRACE(c.width);
        TableHost h;
        TRVTableItemInfo& t = h.AddTable(1, 3);
        t.CellGrid->MergeCells(0, 0, 3, 1, true, false);
        t.CellGrid->GetRow(0)->GetCell(0)->BestWidth = c.width;
        // Only the columns are unmerged. Afterwards each of the three positions holds a cell
        // again, which the loop below needs because it reads through GetCell unchecked.
        t.UnmergeCells(0, 0, 3, 1, false, true);
        for (int col = 0; col < 3; ++col)
            EXPECT_EQ(t.CellGrid->GetRow(0)->GetCell(col)->BestWidth, c.expected);
    }
}

TEST(RVTableStructure, MergedTextsJoinInReadingOrderAndCopiedColumnsTakeAttributes)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(3, 3);
    TRVTableRows& grid = *table.CellGrid;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            SetCellText(*grid.GetRow(r)->GetCell(c), std::to_string(r) + std::to_string(c));
    // The texts name row and column, so the merged cell collects 00, 01, 10 and 11: along the
    // first row, then along the second.
    table.MergeCells(0, 0, 2, 2, false);
    EXPECT_EQ(Text(*grid.GetRow(0)->GetCell(0)), "00011011");

    // The attributes are set before the insertion because the new cells copy the source as it is
    // at that moment.
    TRVTableCellData& source = *grid.GetRow(2)->GetCell(2);
    source.Color = qv::clYellow;
    source.BestWidth = 40;
    table.InsertCols(2, 2, 2, false);
    // The old column 2 moved to column 4; the two new cells of each row copy it.
    for (int c = 2; c < 4; ++c) {
        // The copies take the colour and the full width of 40, which is not shared out among them,
        // but not the text "22" of the source.
        TRVTableCellData& fresh = *grid.GetRow(2)->GetCell(c);
        EXPECT_EQ(fresh.Color, qv::clYellow);
        EXPECT_EQ(fresh.BestWidth, 40);
        EXPECT_EQ(Text(fresh), "");
    }
    ExpectGridSound(grid);
}

TEST(RVTableStructure, SelectionWrappersWorkOnTheWholeMergedCellsAndSelectTheResult)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(3, 2);
    host.Format();
    table.CellGrid->MergeCells(0, 0, 1, 2, true, false);
    // Nothing selected: nothing changes.
    table.InsertRowsBelow(2);
    // Without a selection the wrappers return quietly, so the merged shape below must be the one
    // the setup made.
    table.DeleteSelectedCols();
    EXPECT_EQ(Shape(table), "2x1 o|. o|o o");

    // The selection of the merged cell reaches row 1: the new rows come after it and are selected.
    table.Select(0, 0, 0, 0);
    // The selected cell starts in row 0 but spans rows 0 and 1, so the insertion point is row 2
    // and not row 1. Inserting at row 1 would have lengthened the merged cell instead.
    table.InsertRowsBelow(2);
    EXPECT_EQ(Shape(table), "2x1 o|. o|o o|o o|o o");
    int top, left, cols, rows;
    // The bounds are uninitialised until this call succeeds, hence the fatal check before they are
    // read.
    ASSERT_TRUE(table.GetNormalizedSelectionBounds(false, top, left, cols, rows));
    EXPECT_EQ(top, 2);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(cols, 2);
    // Works on the selection the insertion left, which is exactly the two new rows, so the shape
    // returns to the one before.
    table.DeleteSelectedRows();
    EXPECT_EQ(Shape(table), "2x1 o|. o|o o");

    // Splitting the selected cell selects the cells it became.
    table.Select(2, 1, 0, 0);
    // Column 1 becomes two columns for the whole grid. The cells above the split one are not
    // divided; they widen to span both, which gives the "1x2" entries in rows 0 and 1.
    table.SplitSelectedCellsVertically(2);
    EXPECT_EQ(Shape(table), "2x1 1x2 .|. 1x2 .|o o o");
    ASSERT_TRUE(table.GetNormalizedSelectionBounds(false, top, left, cols, rows));
    EXPECT_EQ(top, 2);
    EXPECT_EQ(left, 1);
    EXPECT_EQ(cols, 2);
    ExpectGridSound(*table.CellGrid);
}
