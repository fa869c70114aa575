// The cell under a point, the cell selection in its two forms, and the table as a container of
// sub-documents: heading rows, page-break rows, nested tables, enumeration, styles in cells.
#include "RVTableTestSupport.h"

namespace {

TEST(RVTableHitTest, GetCellAt)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(2, 3);
    table.CellGrid->MergeCells(0, 1, 2, 2, true, false);
    host.Format();
    const TRVTableCellData& merged = *table.GetCell(0, 1);
    const TRVTableCellData& plain = *table.GetCell(1, 0);
    const struct {
        int x, y;
        bool hit;
        int row, col;
    } cases[] = {
        {plain.Left + 3, plain.Top + 3, true, 1, 0},
        {merged.Left + merged.Width - 3, merged.Top + merged.Height - 3, true, 0, 1},
        {plain.Left, plain.Top + 3, false, -1, -1}, // the box's edge
        {plain.Left + plain.Width + 1, plain.Top + 3, false, -1, -1}, // the gap between cells
        {-5, 3, false, -1, -1},
        {3, table.FFormattingInfo.Height + 2, false, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        int row = 9, col = 9;
        EXPECT_EQ(table.GetCellAt(c.x, c.y, col, row), c.hit);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(col, c.col);
    }
    EXPECT_EQ(table.GetSubRVDataAt(plain.Left + 3, plain.Top + 3), &plain);
    EXPECT_EQ(table.GetSubRVDataAt(-5, 3), nullptr);
}

TEST(RVTableSelection, NormalizedBoundsAndTheSelectionRectangleAroundMergedCells)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(3, 3);
    table.CellGrid->MergeCells(0, 1, 1, 2, true, false);
    host.Format();
    int top, left, cols, rows;
    EXPECT_FALSE(table.GetNormalizedSelectionBounds(false, top, left, cols, rows));
    table.Select(0, 0, 1, 0);
    ASSERT_TRUE(table.GetNormalizedSelectionBounds(false, top, left, cols, rows));
    EXPECT_EQ((std::vector<int>{top, left, cols, rows}), (std::vector<int>{0, 0, 1, 2}));
    table.Select(0, 0, 0, 1);
    ASSERT_TRUE(table.GetSelectionRect(false, top, left, cols, rows));
    EXPECT_EQ((std::vector<int>{top, left, cols, rows}), (std::vector<int>{0, 0, 2, 2}));
    // A selection running backwards from its anchor is normalized.
    table.Select(2, 2, -2, -1);
    ASSERT_TRUE(table.GetNormalizedSelectionBounds(false, top, left, cols, rows));
    EXPECT_EQ((std::vector<int>{top, left, cols, rows}), (std::vector<int>{0, 1, 2, 3}));
}

TEST(RVTableSelection, SelectMarksTheCellsAndClearingUnmarksThem)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(2, 3);
    host.Format();
    const int selectEvents = host.doc.SelectEvents;
    table.Select(0, 0, 1, 2);
    EXPECT_TRUE(table.TableState & rvtsCellsSelected);
    EXPECT_EQ(host.doc.PartialSelectedItem, &table);
    EXPECT_GT(host.doc.SelectEvents, selectEvents);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_TRUE(table.IsCellSelected(r, c));
            EXPECT_TRUE(table.GetCell(r, c)->StateFlags & rvstCompletelySelected);
        }
    table.SelectCols(1, 1);
    EXPECT_FALSE(table.IsCellSelected(0, 0));
    EXPECT_TRUE(table.IsCellSelected(1, 1));
    EXPECT_FALSE(table.GetCell(0, 0)->StateFlags & rvstCompletelySelected);
    table.SelectRows(1, 1);
    EXPECT_FALSE(table.IsCellSelected(0, 1));
    EXPECT_TRUE(table.IsCellSelected(1, 2));
    table.ClearCellSelection();
    EXPECT_FALSE(table.HasPartialSelection());
    EXPECT_EQ(table.FSelStartRow, -1);
    EXPECT_FALSE(table.GetCell(1, 2)->StateFlags & rvstCompletelySelected);
}

TEST(RVTableSelection, BadIndexesRaiseBeforeAnythingChanges)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(2, 2);
    host.Format();
    table.Select(1, 1, 0, 0);
    const struct {
        const char* name;
        std::function<void()> call;
    } cases[] = {
        {"anchor outside", [&] { table.Select(2, 0, 0, 0); }},
        {"corner outside", [&] { table.Select(1, 1, 0, 1); }},
        {"corner above", [&] { table.Select(0, 0, -1, 0); }},
        {"rows from outside", [&] { table.SelectRows(2, 1); }},
        {"no rows", [&] { table.SelectRows(0, 0); }},
        {"too many columns", [&] { table.SelectCols(1, 2); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.call(), EZozaRizaError);
        EXPECT_EQ(table.FSelStartRow, 1);
        EXPECT_EQ(table.FSelStartCol, 1);
        EXPECT_EQ(table.FSelRowOffs, 0);
        EXPECT_TRUE(table.IsCellSelected(1, 1));
    }
    // A stored selection that the grid no longer holds is dropped, not searched for.
    table.CellGrid->DeleteRows(1, 1);
    int top, left, cols, rows;
    EXPECT_FALSE(table.GetNormalizedSelectionBounds(false, top, left, cols, rows));
    EXPECT_FALSE(table.TableState & rvtsCellsSelected);
    EXPECT_FALSE(table.IsCellSelected(0, 0));
}

TEST(RVTableSelection, StartingASelection)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(2, 2);
    host.Format();
    EXPECT_TRUE(table.StartCellSelection(1, 0));
    EXPECT_TRUE(table.FMouseSelecting);
    EXPECT_FALSE(table.TableState & rvtsCellsSelected);
    EXPECT_EQ(table.FSelStartRow, 1);
    table.Options |= rvtoNoCellSelect;
    EXPECT_FALSE(table.StartCellSelection(0, 0));
    table.Options &= ~rvtoNoCellSelect;
    host.doc.Options = 0;
    EXPECT_FALSE(table.StartCellSelection(0, 0));
}

TEST(RVTableSubDocuments, HeadingRowsAndPageBreakRows)
{
    TRVTableItemInfo table(4, 2, nullptr);
    EXPECT_FALSE(table.HeadingRowsComplete());
    table.HeadingRowCount = 1;
    EXPECT_TRUE(table.HeadingRowsComplete());
    table.CellGrid->MergeCells(0, 0, 1, 2, true, false);
    EXPECT_FALSE(table.HeadingRowsComplete());
    table.HeadingRowCount = 2;
    EXPECT_TRUE(table.HeadingRowsComplete());

    TRVTableItemInfo breaks(4, 1, nullptr);
    breaks.HeadingRowCount = 1;
    // The first row after the heading rows is not looked at.
    breaks.CellGrid->GetRow(1)->PageBreakBefore = true;
    EXPECT_FALSE(breaks.HasPageBreakRows(-1, -1));
    EXPECT_TRUE(breaks.HasPageBreakRows(0, -1));
    breaks.CellGrid->GetRow(2)->PageBreakBefore = true;
    EXPECT_TRUE(breaks.HasPageBreakRows(-1, -1));
    EXPECT_FALSE(breaks.HasPageBreakRows(3, 3));
}

TEST(RVTableSubDocuments, ATableNestedInACellKnowsItsRootItemAndLaysOutAndPaintsInside)
{
    TableHost host(400);
    for (int i = 0; i < 7; ++i)
        host.doc.AddTextA("line", 0, 0);
    TRVTableItemInfo& outer = host.AddTable(2, 2);
    TRVTableCellData& cell = *outer.GetCell(1, 1);
    cell.Clear();
    TRVTableItemInfo& inner = host.Insert(TRVTableItemInfo::CreateWithSize(2, 2, &cell), &cell);
    inner.Color = qv::clYellow;
    EXPECT_EQ(outer.GetRootItemNo(), 7);
    EXPECT_EQ(inner.GetRootItemNo(), 7);
    EXPECT_EQ(inner.GetCell(0, 0)->GetAbsoluteRootData(), &host.doc);
    int row = -1, col = -1;
    outer.GetCellPosition(&cell, row, col);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(col, 1);

    host.Format();
    EXPECT_GT(inner.FFormattingInfo.Width, 0);
    EXPECT_EQ(inner.FFormattingInfo.Width, cell.GetWidth());
    EXPECT_GE(cell.DocumentHeight, inner.FFormattingInfo.Height);

    // Painting a cell paints the full-line items of its pieces where the cell puts them.
    struct Hooks {
        ~Hooks() { TRVTableItemInfo::CellContentPainter = nullptr; }
    } hooks;
    std::vector<std::pair<int, int>> innerAt;
    TRVTableItemInfo::CellContentPainter = [&](TCustomRVFormattedData& doc, qv::Canvas& canvas, int left, int top,
                                               const qv::TRect& clip, unsigned) {
        for (int i = 0; i < doc.DrawItems.Count(); ++i) {
            TRVDrawLineInfo& piece = *doc.DrawItems.GetItem(i);
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(doc.GetItem(piece.ItemNo))) {
                innerAt.emplace_back(left + piece.Left, top + piece.Top);
                table->PaintTo(left + piece.Left, top + piece.Top, 0, 0, canvas, clip, rvcmColor, 0, *host.style);
            }
        }
    };
    host.canvas.Clear();
    outer.PaintTo(0, 0, 0, 0, host.canvas, {0, 0, 2000, 2000}, rvcmColor, 0, *host.style);
    ASSERT_EQ(innerAt.size(), 1u);
    EXPECT_EQ(innerAt[0].first, cell.Left + outer.CellHPadding);
    EXPECT_EQ(inner.FDrawLeft, cell.Left + outer.CellHPadding);
    const auto fills = host.canvas.Lines("FillRect");
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills.back(), "FillRect " + std::to_string(innerAt[0].first) + "," + std::to_string(innerAt[0].second)
            + "," + std::to_string(innerAt[0].first + inner.FFormattingInfo.Width) + ","
            + std::to_string(innerAt[0].second + inner.FFormattingInfo.Height));
}

TEST(RVTableSubDocuments, EnumeratingCells)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(2, 2);
    table.CellGrid->MergeCells(0, 1, 1, 2, true, false);
    std::unique_ptr<TRVStoreSubRVData> store;
    std::vector<TCustomRVData*> forward;
    for (TCustomRVData* data = table.GetSubRVData(store, rvdFirst); data; data = table.GetSubRVData(store, rvdNext))
        forward.push_back(data);
    EXPECT_EQ(forward, (std::vector<TCustomRVData*>{table.GetCell(0, 0), table.GetCell(0, 1), table.GetCell(1, 0)}));
    // The last position is covered: the last cell in reading order stands for it.
    EXPECT_EQ(table.GetSubRVData(store, rvdLast), table.GetCell(1, 0));
    EXPECT_EQ(table.GetSubRVData(store, rvdPrev), table.GetCell(0, 1));
    EXPECT_EQ(table.GetSubRVData(store, rvdChosenDown), nullptr);
    host.Format();
    table.Select(1, 0, 0, 0);
    EXPECT_EQ(table.GetSubRVData(store, rvdChosenUp), table.GetCell(1, 0));
    EXPECT_EQ(table.GetSoftPageBreakOffset(table.RowCount()), table.FFormattingInfo.Height);
    EXPECT_EQ(table.GetSoftPageBreakOffset(1), table.FFormattingInfo.RowStarts[1]);
}

TEST(RVTableSubDocuments, StylesUsedInCellsSurviveTheCleanUp)
{
    TableHost host;
    host.doc.AddTextA("text", 0, 0);
    TRVTableItemInfo& table = host.AddTable(1, 1);
    TRVTableCellData& cell = *table.GetCell(0, 0);
    cell.Clear();
    cell.AddTextA("in a cell", 2, 2);
    host.doc.DeleteUnusedStyles(true, true, false);
    EXPECT_EQ(host.style->TextStyles().Count(), 2);
    EXPECT_EQ(cell.GetItem(0)->StyleNo, 1);
    EXPECT_EQ(cell.GetItem(0)->ParaNo, 1);
}

TEST(RVTableSubDocuments, CellsGoToTheUndoListWithTheTableAndComeBack)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(2, 2);
    int record = 0;
    table.MovingToUndoList(0, &host.doc, &record);
    EXPECT_EQ(table.CellGrid->HostDocument, nullptr);
    EXPECT_EQ(table.GetCell(1, 1)->UndoOwner(), &record);
    table.MovingFromUndoList(0, &host.doc);
    EXPECT_EQ(table.CellGrid->HostDocument, &host.doc);
    EXPECT_EQ(table.GetCell(1, 1)->GetTable(), &table);
    ExpectGridSound(*table.CellGrid);
}

}
