// The table item's construction and defaults, and the grid: the covering cell, the column and
// row questions, each elementary change against its inverse half, merging, and the positions
// that rows and cells keep current.
#include "RVTableTestSupport.h"

#include "platform/Reflection.h"

#include <functional>
#include <map>

namespace {

// The grid's shape: one token per position, "." for a covered one, else the cell's spans, rows
// separated by "/".
std::string Shape(const TRVTableRows& grid)
{
    // For a 3 by 3 grid whose upper left 2 by 2 cells are merged this gives "2x2 . 1x1 /. . 1x1
    // /1x1 1x1 1x1 ". The row span comes first, and every token keeps its trailing space, also
    // before the "/".
    std::string text;
    for (int r = 0; r < grid.Count(); ++r) {
        if (r)
            text += '/';
        for (int c = 0; c < grid.GetRow(r)->Count(); ++c) {
            TRVTableCellData* cell = grid.GetRow(r)->GetCell(c);
            text += cell ? std::to_string(cell->RowSpan) + "x" + std::to_string(cell->ColSpan) + " " : std::string(". ");
        }
    }
    return text;
}

// The cell objects by position, to see that an inverse half gives back the very same cells.
std::vector<const TRVTableCellData*> Cells(const TRVTableRows& grid)
{
    // Row by row, with a null for each covered position, so an index in the list stands for the
    // same position as long as the grid keeps its size. Only addresses are compared, so a cell
    // that was replaced by an equal one counts as different.
    std::vector<const TRVTableCellData*> cells;
    for (int r = 0; r < grid.Count(); ++r)
        for (int c = 0; c < grid.GetRow(r)->Count(); ++c)
            cells.push_back(grid.GetRow(r)->GetCell(c));
    return cells;
}

TEST(RVTableItem, CreateWithSizeHasTheDefaults)
{
    // The host is declared before the table, so it is destroyed after it; the table is built on
    // the host's document.
    TableHost host;
    auto table = TRVTableItemInfo::CreateWithSize(3, 2, &host.doc);
    EXPECT_EQ(table->StyleNo, rvsTable);
    EXPECT_EQ(table->RowCount(), 3);
    EXPECT_EQ(table->ColCount(), 2);
    EXPECT_EQ(table->Options, 31);
    EXPECT_EQ(table->PrintOptions, 3);
    EXPECT_EQ(table->CellHSpacing, 2);
    EXPECT_EQ(table->CellVSpacing, 2);
    EXPECT_EQ(table->BorderHSpacing, 2);
    EXPECT_EQ(table->BorderVSpacing, 2);
    EXPECT_EQ(table->CellHPadding, 1);
    EXPECT_EQ(table->CellVPadding, 1);
    EXPECT_EQ(table->BorderWidth, 0);
    EXPECT_EQ(table->CellBorderWidth, 0);
    EXPECT_EQ(table->Color, qv::clWindow);
    EXPECT_EQ(table->CellBorderStyle, rvtbLowered);
    EXPECT_EQ(table->BorderStyle, rvtbRaised);
    EXPECT_EQ(table->HeadingRowCount, 0);
    EXPECT_EQ(table->TextRowSeparator, "\r\n");
    EXPECT_EQ(table->TextColSeparator, "\r\n");
    // Row and column indexes start at 0, so -1 cannot be taken for a cell, while the offsets start
    // at 0.
    EXPECT_EQ(table->FSelStartRow, -1);
    EXPECT_EQ(table->FSelStartCol, -1);
    EXPECT_EQ(table->FSelRowOffs, 0);
    EXPECT_EQ(table->FSelColOffs, 0);
    EXPECT_TRUE(table->TableState & rvtsJustCreated);
    ExpectGridSound(*table->CellGrid);
    // Every new cell holds one empty paragraph.
    TRVTableCellData* cell = table->GetCell(2, 1);
    // This has to stop the test on failure, because the next lines read item 0.
    ASSERT_EQ(cell->GetItemCount(), 1);
    EXPECT_EQ(cell->GetItem(0)->StyleNo, 0);
    EXPECT_EQ(cell->GetItemTextRaw(0), "");

    TRVTableItemInfo plain(&host.doc);
    EXPECT_EQ(plain.RowCount(), 1);
    EXPECT_EQ(plain.ColCount(), 1);
}

TEST(RVTableItem, TheKindIsRegisteredAndAnswersItsProperties)
{
    TableHost host;
    // The item is made from its kind number alone, so the cast below shows that the number leads
    // to the table class.
    std::unique_ptr<TCustomRVItemInfo> item = CreateItemOfKind(rvsTable, &host.doc);
    ASSERT_TRUE(dynamic_cast<TRVTableItemInfo*>(item.get()));
    for (int prop : {3, 4, 5, 9, 11})
        EXPECT_TRUE(item->GetBoolValue(prop)) << prop;
    EXPECT_FALSE(item->GetBoolValueEx(1, host.style.get()));
}

TEST(RVTableItem, CellPaddingIsTheRoundedMean)
{
    TRVTableItemInfo table(nullptr);
    // The means 1.5 and 2.5 both give 2: a half goes to the even neighbour. Cutting off the
    // fraction would give 1 for (1, 2), and always rounding a half up would give 3 for (2, 3), so
    // the first two cases together rule out both.
    const struct {
        int h, v, expected;
    } cases[] = {{1, 2, 2}, {2, 3, 2}, {1, 1, 1}, {0, 3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.h) + "," + std::to_string(c.v));
        table.CellHPadding = c.h;
        table.CellVPadding = c.v;
        EXPECT_EQ(table.GetCellPadding(), c.expected);
    }
    table.SetCellPadding(4);
    EXPECT_EQ(table.CellHPadding, 4);
    EXPECT_EQ(table.CellVPadding, 4);
}

TEST(RVTableItem, PropertiesAreSetByName)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(2, 2);
    // The class description is separate from the object, which is passed to each call.
    // Enumerations and colours travel as integers in the variant.
    const qv::ClassInfo& cls = TRVTableItemInfo::ReflectionClass();
    cls.SetProperty(&table, "BorderWidth", qv::Variant(3));
    cls.SetProperty(&table, "CellBorderStyle", qv::Variant(static_cast<int>(rvtbColor)));
    cls.SetProperty(&table, "HOutermostRule", qv::Variant(true));
    cls.SetProperty(&table, "Color", qv::Variant(static_cast<int>(qv::clYellow)));
    EXPECT_EQ(table.BorderWidth, 3);
    EXPECT_TRUE(table.TableState & rvtsWidthChanged);
    EXPECT_EQ(table.CellBorderStyle, rvtbColor);
    EXPECT_TRUE(table.HOutermostRule);
    EXPECT_EQ(cls.GetProperty(&table, "Color").AsInteger(), qv::clYellow);
    // Neither padding was changed, so the mean of 1 and 1 is expected.
    EXPECT_EQ(cls.GetProperty(&table, "CellPadding").AsInteger(), 1);
    // The nested object is reached by reference together with its own class description. Setting
    // "Left" through it must change the table's own borders, not a copy.
    qv::ObjectRef borders = cls.GetObjectProperty(&table, "VisibleBorders");
    borders.Class->SetProperty(borders.Object, "Left", qv::Variant(false));
    EXPECT_FALSE(table.VisibleBorders.Left);

    const qv::ClassInfo& cellClass = TRVTableItemInfo::CellReflectionClass();
    TRVTableCellData* cell = table.GetCell(1, 0);
    cellClass.SetProperty(cell, "BestWidth", qv::Variant(-30));
    cellClass.SetProperty(cell, "VAlign", qv::Variant(static_cast<int>(rvcBottom)));
    cellClass.SetProperty(cell, "Hint", qv::Variant(std::string("tip")));
    EXPECT_EQ(cell->BestWidth, -30);
    EXPECT_EQ(cell->VAlign, rvcBottom);
    EXPECT_EQ(cell->Hint, "tip");
    // An unknown name must throw, so a misspelled property cannot pass for one that was set.
    EXPECT_THROW(cellClass.SetProperty(cell, "NoSuchProperty", qv::Variant(1)), qv::EReflectionError);
}

TEST(RVTableItem, InsertingGivesEmptyCellsAParagraphAndTheHostDocument)
{
    TableHost host;
    auto table = TRVTableItemInfo::CreateWithSize(1, 2, nullptr);
    // The table starts without a document and this cell loses its paragraph, so both must come
    // from the insertion below.
    table->GetCell(0, 1)->Clear();
    // Ownership moves to the host here; from now on only the returned reference may be used, since
    // the local pointer is empty.
    TRVTableItemInfo& inserted = host.Insert(std::move(table));
    EXPECT_EQ(inserted.GetCell(0, 1)->GetItemCount(), 1);
    EXPECT_TRUE(inserted.TableState & rvtsInserted);
    EXPECT_EQ(inserted.CellGrid->HostDocument, &host.doc);
    EXPECT_EQ(inserted.GetCell(0, 0)->GetParentData(), &host.doc);
    EXPECT_EQ(inserted.GetCell(0, 0)->GetAbsoluteRootData(), &host.doc);
    EXPECT_EQ(inserted.GetCell(0, 0)->GetRVStyle(), host.style.get());
}

TEST(RVTableItem, GetCellChecksItsIndexesAndAnswersNilUnderAMergedCell)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(3, 3);
    // The rectangle is given as row, column, column span, row span: the start has the row first,
    // but the extent has the columns first. A square hides this order; other tests here use 1, 2
    // for one column over two rows.
    table.CellGrid->MergeCells(0, 0, 2, 2, true, true);
    EXPECT_TRUE(table.GetCell(0, 0));
    EXPECT_EQ(table.GetCell(0, 1), nullptr);
    EXPECT_EQ(table.GetCell(1, 1), nullptr);
    // One step outside on each side: -1 is below the first index, and 3 is the count itself. A
    // covered position inside the grid answers null, while a position outside throws.
    for (auto [r, c] : {std::pair{-1, 0}, {0, -1}, {3, 0}, {0, 3}})
        EXPECT_THROW(table.GetCell(r, c), EZozaRizaError) << r << "," << c;
}

TEST(RVTableRows, ResetAndEmptiness)
{
    TRVTableItemInfo table(nullptr);
    table.CellGrid->Reset(2, 3);
    EXPECT_EQ(table.CellGrid->GetColCount(), 3);
    EXPECT_FALSE(table.CellGrid->IsEmpty());
    ExpectGridSound(*table.CellGrid);
    // With no rows the requested 3 columns are not remembered, and both column counts answer 0.
    table.CellGrid->Reset(0, 3);
    EXPECT_TRUE(table.CellGrid->IsEmpty());
    EXPECT_EQ(table.CellGrid->GetColCount(), 0);
    EXPECT_EQ(table.ColCount(), 0);
}

TEST(RVTableRows, GetMainCellFindsTheCoveringCellAndStopsOnABrokenGrid)
{
    TRVTableItemInfo table(3, 3, nullptr);
    TRVTableRows& grid = *table.CellGrid;
    grid.MergeCells(0, 0, 2, 2, true, false);
    // The values -9 are neither an index nor the -1 used for no answer, so the checks show that
    // the call wrote both results.
    int row = -9, col = -9;
    EXPECT_EQ(grid.GetMainCell(1, 1, row, col), grid.GetRow(0)->GetCell(0));
    EXPECT_EQ(row, 0);
    EXPECT_EQ(col, 0);
    EXPECT_EQ(grid.GetMainCell(1, 2, row, col), grid.GetRow(1)->GetCell(2));
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 2);
    // A covered position that no cell reaches: no answer instead of running past row 0.
    grid.GetRow(2)->PutCell(2, nullptr);
    EXPECT_EQ(grid.GetMainCell(2, 2, row, col), nullptr);
    // The merged cell covers only rows 0..1 and columns 0..1, so nothing reaches (2, 2). The plain
    // call reports this with null and row -1, and its checked twin throws.
    EXPECT_EQ(row, -1);
    EXPECT_THROW(grid.GetMainCellChecked(2, 2, row, col), EZozaRizaError);
    std::string fault;
    EXPECT_FALSE(grid.CheckInvariants(&fault));
}

TEST(RVTableRows, MergedBestWidth)
{
    // The expected width is that of the widest row, and negative widths win over positive ones. In
    // the first case row 0 adds up to 150, yet the -20 of row 1 decides. In the second 150 beats
    // 120. In the third row 1 gives -30 + -10 = -40, which goes further than -20. In the last the
    // 30 beside -10 is not counted.
    const struct {
        std::vector<std::vector<int>> widths;
        int expected;
    } cases[] = {
        {{{100, 50}, {-20, 30}}, -20},
        {{{100, 50}, {60, 60}}, 150},
        {{{-20, 0}, {-30, -10}}, -40},
        {{{0, 0}, {0, 0}}, 0},
        {{{30, -10}, {0, 0}}, -10},
    };
    for (const auto& c : cases) {
        TRVTableItemInfo table(2, 2, nullptr);
        for (int r = 0; r < 2; ++r)
            for (int k = 0; k < 2; ++k)
                table.GetCell(r, k)->BestWidth = c.widths[r][k];
        EXPECT_EQ(table.CellGrid->GetMergedBestWidth(0, 0, 2, 2), c.expected);
    }
}

TEST(RVTableRows, RowQuestions)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(3, 2);
    // Both cells of row 0 are emptied, so the height asked for below comes from a row without any
    // items.
    table.GetCell(0, 0)->Clear();
    table.GetCell(0, 1)->Clear();
    EXPECT_EQ(table.CellGrid->GetRow(0)->GetHeight(false), 10);
    table.GetCell(1, 0)->BestHeight = 40;
    EXPECT_EQ(table.CellGrid->GetRow(1)->GetBestHeight(), 40);
    // One column over two rows: the cell at (0, 1) now covers (1, 1), and row 1 keeps only (1, 0)
    // as a cell of its own.
    table.CellGrid->MergeCells(0, 1, 1, 2, true, false);
    // Row 0 holds a cell ending within a span of rows 0..1, row 1 as well; row 0 does not
    // within a span that ends at row 0 only when the spanning cell is all it holds.
    EXPECT_TRUE(table.CellGrid->GetRow(0)->HasCellEndingWithin(0, 0, 2));
    EXPECT_TRUE(table.CellGrid->GetRow(1)->HasCellEndingWithin(1, 0, 2));
    EXPECT_FALSE(table.CellGrid->GetRow(1)->HasCellEndingWithin(1, 2, 1));
}

// Each elementary change and its inverse half: the change leaves a sound grid where it is a
// complete step, and the inverse gives back the former grid (with its very cells where the
// change keeps them).
TEST(RVTableRows, EveryChangeIsUndoneByItsInverse)
{
    // soundBetween is false for a change that is only half a step and leaves positions that no
    // cell accounts for, or cells that overlap. sameCells is false where the change destroys cells
    // and the inverse has to create new ones, so only the shape can be compared.
    struct Case {
        const char* name;
        std::function<void(TRVTableRows&)> change;
        std::function<void(TRVTableRows&)> inverse;
        bool soundBetween;
        bool sameCells;
    };
    // These hold what a removal hands out until the inverse puts it back. The lambdas capture them
    // by reference, so they must outlive the list of cases.
    std::vector<std::unique_ptr<TRVTableRow>> rowsOut;
    std::vector<std::unique_ptr<TRVTableCellData>> colsOut;
    // The address of this variable stands for the undo record that owns the removed cells.
    int record = 0;
    // All positions are meant for a 4 by 4 grid. Inserting at row 4 appends. Inserting two empty
    // columns at column 1 cuts through the merged cell, whose covered entry moves to column 3.
    // Setting a span to 2 makes no room for it, so the grid is unsound until the span is 1 again.
    const std::vector<Case> cases = {
        {"insert rows", [](TRVTableRows& g) { g.InsertRows(2, 3); }, [](TRVTableRows& g) { g.DeleteRows(2, 3); },
            true, true},
        {"insert rows at the end", [](TRVTableRows& g) { g.InsertRows(4, 2); },
            [](TRVTableRows& g) { g.DeleteRows(4, 2); }, true, true},
        {"spread over empty", [](TRVTableRows& g) { g.SpreadOverEmpty(3, 1, 3); },
            [](TRVTableRows& g) { g.UnspreadToEmpty(3, 1, 3); }, true, false},
        {"free cells", [](TRVTableRows& g) { g.FreeCells(3, 2, 2, 1); },
            [](TRVTableRows& g) { g.CreateCells(3, 2, 2, 1); }, false, false},
        {"insert empty", [](TRVTableRows& g) { g.InsertEmpty(0, 1, 2, 4); },
            [](TRVTableRows& g) { g.DeleteEntries(0, 1, 2, 4); }, false, true},
        {"set span", [](TRVTableRows& g) { g.SetSpan(3, 0, 2, true); },
            [](TRVTableRows& g) { g.SetSpan(3, 0, 1, true); }, false, true},
        {"remove rows into a record",
            [&](TRVTableRows& g) { rowsOut = g.RemoveRows(5, 2, 2, &record); },
            [&](TRVTableRows& g) { g.RestoreRows(2, rowsOut); }, true, true},
        {"remove columns into a record",
            [&](TRVTableRows& g) { colsOut = g.RemoveCols(5, 2, 2, &record); },
            [&](TRVTableRows& g) { g.RestoreCols(2, colsOut); }, true, true},
        {"detach cells", [&](TRVTableRows& g) { g.DetachCells(0, 0, 4, 4, &record); },
            [](TRVTableRows& g) { g.AttachCells(0, 0, 4, 4); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new host and table, so a change that went wrong cannot disturb the next
        // case.
        TableHost host;
        TRVTableItemInfo& table = host.AddTable(4, 4);
        TRVTableRows& grid = *table.CellGrid;
        // A merged cell in the upper left keeps covered positions in play; the complete steps
        // work beside it, as the structural operations that adjust spans use them.
        grid.MergeCells(0, 0, 2, 2, true, false);
        ExpectGridSound(grid);
        // Both snapshots are taken after the merge, since the inverse has to lead back to the
        // merged grid and not to the plain one.
        const std::string shape = Shape(grid);
        const auto cells = Cells(grid);
        c.change(grid);
        if (c.soundBetween) {
            ExpectGridSound(grid);
        }
        c.inverse(grid);
        ExpectGridSound(grid);
        EXPECT_EQ(Shape(grid), shape);
        if (c.sameCells) {
            EXPECT_EQ(Cells(grid), cells);
        }
    }
}

TEST(RVTableRows, RemovedRowsAndColumnsLeaveTheGridAndComeBack)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(3, 4);
    TRVTableRows& grid = *table.CellGrid;
    for (int c = 0; c < 4; ++c)
        SetCellText(*table.GetCell(0, c), std::string(1, static_cast<char>('a' + c)));
    int record = 0;
    // The pointer stays valid across the removal because the returned rows keep the cell alive.
    TRVTableCellData* out = table.GetCell(1, 0);
    auto rows = grid.RemoveRows(7, 1, 1, &record);
    EXPECT_EQ(out->UndoOwner(), &record);
    EXPECT_EQ(out->GetRow(), nullptr);
    EXPECT_EQ(out->GetTable(), nullptr);
    EXPECT_EQ(grid.Count(), 2);
    ExpectGridSound(grid);
    // Restoring has to clear the owner and link the cell to its table again. The index must be the
    // one the row was removed from, here 1.
    grid.RestoreRows(1, rows);
    EXPECT_EQ(out->UndoOwner(), nullptr);
    EXPECT_EQ(out->GetTable(), &table);
    EXPECT_EQ(out->GetRowIndex(), 1);

    // Columns 1 and 2 of four come back in their former order in every row.
    auto cells = grid.RemoveCols(7, 1, 2, &record);
    // Two columns from each of three rows make six cells.
    ASSERT_EQ(cells.size(), 6u);
    // Within row 0 the right column comes first, "c" before "b". RestoreCols relies on the list as
    // RemoveCols returned it, so its order must not be changed in between.
    EXPECT_EQ(cells[0]->GetItemTextRaw(0), "c");
    EXPECT_EQ(cells[1]->GetItemTextRaw(0), "b");
    EXPECT_EQ(table.ColCount(), 2);
    grid.RestoreCols(1, cells);
    std::string row0;
    for (int c = 0; c < 4; ++c)
        row0 += table.GetCell(0, c)->GetItemTextRaw(0);
    EXPECT_EQ(row0, "abcd");
    ExpectGridSound(grid);

    // Without an item index nothing is kept.
    EXPECT_TRUE(grid.RemoveRows(-1, 0, 2, nullptr).empty());
    // Rows 0 and 1 are gone for good, and with them the cell behind "out", which must not be used
    // any more.
    EXPECT_EQ(grid.Count(), 1);
    EXPECT_TRUE(grid.RemoveCols(-1, 0, 3, nullptr).empty());
    EXPECT_EQ(table.ColCount(), 1);
    ExpectGridSound(grid);
}

TEST(RVTableRows, JoinsAreTheInversesOfSplits)
{
    TRVTableItemInfo table(3, 3, nullptr);
    TRVTableRows& grid = *table.CellGrid;
    grid.MergeCells(0, 0, 1, 3, true, false);
    // Split by hand: the lower part becomes a cell of its own.
    TRVTableCellData* top = grid.GetRow(0)->GetCell(0);
    // From here until the new cell gets its span of 2 the grid is unsound, as rows 1 and 2 of
    // column 0 belong to no cell.
    top->RowSpan = 1;
    top->BestHeight = 5;
    grid.CreateCells(1, 0, 1, 1);
    grid.GetRow(1)->GetCell(0)->RowSpan = 2;
    ExpectGridSound(grid);
    // The two cells lie one above the other, with spans 1 and 2, so the joined one spans 3 rows.
    // The last argument replaces the best height of 5 instead of being added to it.
    grid.JoinCellHorz(0, 0, 1, 30);
    EXPECT_EQ(top->RowSpan, 3);
    EXPECT_EQ(top->BestHeight, 30);
    ExpectGridSound(grid);

    grid.MergeCells(0, 1, 2, 1, true, false);
    TRVTableCellData* left = grid.GetRow(0)->GetCell(1);
    left->ColSpan = 1;
    grid.CreateCells(0, 2, 1, 1);
    // The same for cells side by side: 1 + 1 gives a span of 2 columns, and the last argument
    // becomes the best width.
    grid.JoinCellVert(0, 1, 2, -40);
    EXPECT_EQ(left->ColSpan, 2);
    EXPECT_EQ(left->BestWidth, -40);
    ExpectGridSound(grid);
}

TEST(RVTableRows, InsertingManyRowsAndColumnsKeepsEveryPositionCurrent)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(3, 3);
    TRVTableRows& grid = *table.CellGrid;
    TRVTableCellData* last = table.GetCell(2, 2);
    grid.InsertRows(1, 1000);
    // The row count is read after the insertion, so it is 1003 and the new columns reach every
    // row. The entries are empty until CreateCells fills them, and only then may the grid be
    // checked.
    grid.InsertEmpty(0, 1, 5, grid.Count());
    grid.CreateCells(0, 1, 5, grid.Count());
    ExpectGridSound(grid);
    // The last cell was at (2, 2): 1000 rows were put above it and 5 columns to its left, which
    // gives 1002 and 7.
    EXPECT_EQ(last->GetRowIndex(), 1002);
    EXPECT_EQ(last->GetColIndex(), 7);
    int row = -1, col = -1;
    table.GetCellPosition(last, row, col);
    EXPECT_EQ(row, 1002);
    EXPECT_EQ(col, 7);
    TRVTableItemInfo other(1, 1, nullptr);
    // A cell of another table is no error here; both results become -1, replacing the values of
    // the call before.
    table.GetCellPosition(other.GetCell(0, 0), row, col);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(col, -1);
}

TEST(RVTableRows, MergingAppendsContentsAndRefusesRectanglesThatCutCells)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(3, 3);
    TRVTableRows& grid = *table.CellGrid;
    SetCellText(*table.GetCell(0, 0), "a");
    SetCellText(*table.GetCell(0, 1), "b");
    SetCellText(*table.GetCell(1, 1), "c");
    table.GetCell(0, 0)->BestWidth = 40;
    table.GetCell(0, 1)->BestWidth = 60;
    grid.MergeCells(0, 0, 2, 2, true, true);
    ExpectGridSound(grid);
    TRVTableCellData* merged = table.GetCell(0, 0);
    EXPECT_EQ(merged->ColSpan, 2);
    EXPECT_EQ(merged->RowSpan, 2);
    // The top row gives 40 + 60; the other widths were not set.
    EXPECT_EQ(merged->BestWidth, 100);
    // Four cells were merged but only three items remain: the empty paragraph of (1, 0) is not
    // appended.
    ASSERT_EQ(merged->GetItemCount(), 3);
    EXPECT_EQ(merged->GetItemTextRaw(2), "c");
    // A rectangle that cuts the merged cell is refused and nothing changes.
    const std::string shape = Shape(grid);
    EXPECT_FALSE(grid.CanMergeCells(1, 1, 2, 2, true));
    // A refused merge returns quietly instead of throwing, so a caller who needs to know has to
    // ask CanMergeCells first.
    grid.MergeCells(1, 1, 2, 2, true, true);
    EXPECT_EQ(Shape(grid), shape);
    // Without AllowMergeRC a merge may not leave a column without a cell of its own.
    EXPECT_FALSE(grid.CanMergeCells(0, 2, 1, 3, false));
    // The rectangle is column 2 over all three rows. In row 1 the first two positions are already
    // covered, so (1, 2) is its last own cell, and this merge would cover that as well. The flag
    // alone decides whether that is allowed.
    EXPECT_TRUE(grid.CanMergeCells(0, 2, 1, 3, true));
    // Spans beyond the grid are clamped; an empty rectangle is refused.
    int cols = 9, rows = 9;
    // From row 1 and column 2 of a 3 by 3 grid there are 2 rows and 1 column left, so both spans
    // of 9 are cut down in the caller's variables.
    EXPECT_TRUE(grid.CheckMergeRect(1, 2, cols, rows));
    EXPECT_EQ(cols, 1);
    EXPECT_EQ(rows, 2);
    cols = 2;
    rows = 0;
    EXPECT_THROW(grid.CheckMergeRect(0, 0, cols, rows), EZozaRizaError);
}

}
