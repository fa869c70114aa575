// The cell under a point, the cell selection in its two forms, and the table as a container of
// sub-documents: heading rows, page-break rows, nested tables, enumeration, styles in cells.
#include "RVTableTestSupport.h"

namespace {

TEST(RVTableHitTest, GetCellAt)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(2, 3);
    // The arguments are row, column, columns, rows. Cell (0, 1) now spans two columns and two
    // rows, so (0, 2), (1, 1) and (1, 2) are covered positions with no cell of their own.
    table.CellGrid->MergeCells(0, 1, 2, 2, true, false);
    host.Format();
    const TRVTableCellData& merged = *table.GetCell(0, 1);
    const TRVTableCellData& plain = *table.GetCell(1, 0);
    // The second point lies near the bottom right corner of the merged cell, over grid position
    // (1, 2), yet the expected answer is (0, 1), the position that holds the cell. The last point
    // is just below the table's height.
    const struct {
        int x, y;
        bool hit;
        int row, col;
    } cases[] = {
        {plain.Left + 3, plain.BoxTop() + 3, true, 1, 0},
        {merged.Left + merged.Width - 3, merged.BoxTop() + merged.BoxHeight() - 3, true, 0, 1},
        {plain.Left, plain.BoxTop() + 3, false, -1, -1}, // the box's edge
        {plain.Left + plain.Width + 1, plain.BoxTop() + 3, false, -1, -1}, // the gap between cells
        {-5, 3, false, -1, -1},
        {3, table.FFormattingInfo.Height + 2, false, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Neither 9 nor any other index outside the grid is an expected answer except -1, so
        // starting from 9 proves that a miss writes -1 to both outputs instead of leaving them
        // alone.
        int row = 9, col = 9;
        // The column output comes before the row output here, the reverse of the row-first order
        // of GetCell.
        EXPECT_EQ(table.GetCellAt(c.x, c.y, col, row), c.hit);
        EXPECT_EQ(row, c.row);
        EXPECT_EQ(col, c.col);
    }
    EXPECT_EQ(table.GetSubRVDataAt(plain.Left + 3, plain.BoxTop() + 3), &plain);
    EXPECT_EQ(table.GetSubRVDataAt(-5, 3), nullptr);
}

TEST(RVTableSelection, NormalizedBoundsAndTheSelectionRectangleAroundMergedCells)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(3, 3);
    table.CellGrid->MergeCells(0, 1, 1, 2, true, false);
    host.Format();
    int top, left, cols, rows;
    // With nothing selected the call returns false and the four integers are still uninitialized,
    // so they may be read only after a call that returned true.
    EXPECT_FALSE(table.GetNormalizedSelectionBounds(false, top, left, cols, rows));
    // Select takes the anchor row and column, then row and column offsets to the opposite corner.
    // Anchor (0, 0) with offsets 1 and 0 covers rows 0 to 1 of column 0, which comes back as one
    // column and two rows.
    table.Select(0, 0, 1, 0);
    ASSERT_TRUE(table.GetNormalizedSelectionBounds(false, top, left, cols, rows));
    EXPECT_EQ((std::vector<int>{top, left, cols, rows}), (std::vector<int>{0, 0, 1, 2}));
    table.Select(0, 0, 0, 1);
    // The selection itself is row 0, columns 0 to 1. Cell (0, 1) reaches down into row 1, so the
    // rectangle grows to two rows to hold the whole merged cell.
    ASSERT_TRUE(table.GetSelectionRect(false, top, left, cols, rows));
    EXPECT_EQ((std::vector<int>{top, left, cols, rows}), (std::vector<int>{0, 0, 2, 2}));
    // A selection running backwards from its anchor is normalized.
    table.Select(2, 2, -2, -1);
    // From anchor (2, 2) the offsets -2 and -1 reach (0, 1). The normalized form therefore starts
    // at row 0, column 1 and counts two columns and three rows.
    ASSERT_TRUE(table.GetNormalizedSelectionBounds(false, top, left, cols, rows));
    EXPECT_EQ((std::vector<int>{top, left, cols, rows}), (std::vector<int>{0, 1, 2, 3}));
}

TEST(RVTableSelection, SelectMarksTheCellsAndClearingUnmarksThem)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(2, 3);
    host.Format();
    // The count is taken after formatting, so only events raised by the selection can make it
    // grow. The check below asks for growth, not for an exact number.
    const int selectEvents = host.doc.SelectEvents;
    table.Select(0, 0, 1, 2);
    // A selection is recorded in several places that must agree: the table's state bit, the
    // document's partially selected item and a flag on each selected cell.
    EXPECT_TRUE(table.TableState & rvtsCellsSelected);
    EXPECT_EQ(host.doc.PartialSelectedItem, &table);
    EXPECT_GT(host.doc.SelectEvents, selectEvents);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) {
            EXPECT_TRUE(table.IsCellSelected(r, c));
            EXPECT_TRUE(table.GetCell(r, c)->StateFlags & rvstCompletelySelected);
        }
    // SelectCols and SelectRows take a first index and a count, so this selects column 1 alone.
    // The new selection replaces the old one, and cells that fall out of it must lose their flag
    // as well.
    table.SelectCols(1, 1);
    EXPECT_FALSE(table.IsCellSelected(0, 0));
    EXPECT_TRUE(table.IsCellSelected(1, 1));
    EXPECT_FALSE(table.GetCell(0, 0)->StateFlags & rvstCompletelySelected);
    table.SelectRows(1, 1);
    EXPECT_FALSE(table.IsCellSelected(0, 1));
    EXPECT_TRUE(table.IsCellSelected(1, 2));
    table.ClearCellSelection();
    EXPECT_FALSE(table.HasPartialSelection());
    // A start row of -1 is how the table stores that it has no cell selection.
    EXPECT_EQ(table.FSelStartRow, -1);
    EXPECT_FALSE(table.GetCell(1, 2)->StateFlags & rvstCompletelySelected);
}

TEST(RVTableSelection, BadIndexesRaiseBeforeAnythingChanges)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(2, 2);
    host.Format();
    // This valid selection of the single cell (1, 1) is the state that every failing call below
    // must leave untouched. The cases can share one table only because none of them changes it.
    table.Select(1, 1, 0, 0);
    // The grid is 2 by 2, so valid indexes are 0 and 1. "Corner above" computes row 0 - 1 = -1,
    // and "too many columns" starts at 1 with a count of 2 and so would need column 2. A count of
    // zero is refused too.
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
    // The row was removed through the grid, not through the table's own row deletion. Row 0 is all
    // that remains, so the stored anchor (1, 1) now names a row that does not exist.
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
    // Starting a selection records the anchor and the mouse mode but selects nothing yet, so the
    // cells-selected bit stays clear.
    EXPECT_TRUE(table.StartCellSelection(1, 0));
    EXPECT_TRUE(table.FMouseSelecting);
    EXPECT_FALSE(table.TableState & rvtsCellsSelected);
    EXPECT_EQ(table.FSelStartRow, 1);
    table.Options |= rvtoNoCellSelect;
    EXPECT_FALSE(table.StartCellSelection(0, 0));
    // The table's own option is lifted again so that the next refusal can come only from the
    // document's options.
    table.Options &= ~rvtoNoCellSelect;
    host.doc.Options = 0;
    EXPECT_FALSE(table.StartCellSelection(0, 0));
}

TEST(RVTableSubDocuments, HeadingRowsAndPageBreakRows)
{
    TRVTableItemInfo table(4, 2, nullptr);
    // Without a heading row count there are no heading rows to be complete.
    EXPECT_FALSE(table.HeadingRowsComplete());
    table.HeadingRowCount = 1;
    EXPECT_TRUE(table.HeadingRowsComplete());
    // Cell (0, 0) now spans rows 0 and 1. One heading row would cut through it, so the heading is
    // incomplete until the count is raised to 2.
    table.CellGrid->MergeCells(0, 0, 1, 2, true, false);
    EXPECT_FALSE(table.HeadingRowsComplete());
    table.HeadingRowCount = 2;
    EXPECT_TRUE(table.HeadingRowsComplete());

    TRVTableItemInfo breaks(4, 1, nullptr);
    breaks.HeadingRowCount = 1;
    // The first row after the heading rows is not looked at.
    breaks.CellGrid->GetRow(1)->PageBreakBefore = true;
    // With one heading row, row 1 is the first body row, and its break is ignored for the default
    // range of -1, -1. An explicit start at row 0 does count it.
    EXPECT_FALSE(breaks.HasPageBreakRows(-1, -1));
    EXPECT_TRUE(breaks.HasPageBreakRows(0, -1));
    breaks.CellGrid->GetRow(2)->PageBreakBefore = true;
    EXPECT_TRUE(breaks.HasPageBreakRows(-1, -1));
    // The range 3 to 3 looks at the last row alone, so the breaks on rows 1 and 2 do not matter.
    EXPECT_FALSE(breaks.HasPageBreakRows(3, 3));
}

TEST(RVTableSubDocuments, ATableNestedInACellKnowsItsRootItemAndLaysOutAndPaintsInside)
{
    TableHost host(400);
    // Seven text items come first, so the outer table becomes item 7. The nested table is item 0
    // of its cell, and only a walk up to the document can give 7 for it as well.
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
        // The painter is a static member shared by all tables, and the lambda below captures
        // locals by reference. Resetting it in a destructor also covers the early return of a
        // failed ASSERT, which would otherwise leave a dangling painter for later tests.
        ~Hooks() { TRVTableItemInfo::CellContentPainter = nullptr; }
    } hooks;
    std::vector<std::pair<int, int>> innerAt;
    TRVTableItemInfo::CellContentPainter = [&](TCustomRVFormattedData& doc, qv::Canvas& canvas, int left, int top,
                                               const qv::TRect& clip, unsigned) {
        for (int i = 0; i < doc.DrawItems.Count(); ++i) {
            TRVDrawLineInfo& piece = *doc.DrawItems.GetItem(i);
            // A draw item is a placed piece that refers back to its item by number. The cast lets
            // text pieces pass by, so only nested tables are recorded and painted.
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(doc.GetItem(piece.ItemNo))) {
                innerAt.emplace_back(left + piece.Left, top + piece.Top);
                // This call paints the inner table's own cells while the hook is still installed.
                // Those cells hold no tables, so innerAt still ends up with a single entry.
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
    // The inner table sits in the last cell and has its own colour, so its background is the last
    // fill recorded. The string holds left, top, right and bottom, not width and height.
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
    // The store carries the position between calls: rvdFirst sets it and rvdNext moves on from it.
    // The merged cell is returned once, and the position (1, 1) it covers is skipped.
    for (TCustomRVData* data = table.GetSubRVData(store, rvdFirst); data; data = table.GetSubRVData(store, rvdNext))
        forward.push_back(data);
    EXPECT_EQ(forward, (std::vector<TCustomRVData*>{table.GetCell(0, 0), table.GetCell(0, 1), table.GetCell(1, 0)}));
    // The last position is covered: the last cell in reading order stands for it.
    EXPECT_EQ(table.GetSubRVData(store, rvdLast), table.GetCell(1, 0));
    EXPECT_EQ(table.GetSubRVData(store, rvdPrev), table.GetCell(0, 1));
    // No cell is selected yet, so there is no chosen cell to return. After the selection of (1, 0)
    // below, the same kind of request finds that cell.
    EXPECT_EQ(table.GetSubRVData(store, rvdChosenDown), nullptr);
    host.Format();
    table.Select(1, 0, 0, 0);
    EXPECT_EQ(table.GetSubRVData(store, rvdChosenUp), table.GetCell(1, 0));
    // Asking for the row after the last one gives the table's full height, so each row's end can
    // be read as the next row's offset.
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
    // The document uses style 0 and the cell uses style 2. Style 1 goes, so the cell's indexes
    // must be renumbered from 2 to 1; a clean-up that did not enter cells would drop the style
    // still in use there.
    host.doc.DeleteUnusedStyles(true, true, false);
    EXPECT_EQ(host.style->TextStyles().Count(), 2);
    EXPECT_EQ(cell.GetItem(0)->StyleNo, 1);
    EXPECT_EQ(cell.GetItem(0)->ParaNo, 1);
}

TEST(RVTableSubDocuments, CellsGoToTheUndoListWithTheTableAndComeBack)
{
    TableHost host;
    TRVTableItemInfo& table = host.AddTable(2, 2);
    // Only the address of this integer matters: it stands for the undo record that the cells
    // report as their owner.
    int record = 0;
    table.MovingToUndoList(0, &host.doc, &record);
    // In the undo list the grid is cut off from the document. Coming back must restore both that
    // link and each cell's link to its table.
    EXPECT_EQ(table.CellGrid->HostDocument, nullptr);
    EXPECT_EQ(table.GetCell(1, 1)->UndoOwner(), &record);
    table.MovingFromUndoList(0, &host.doc);
    EXPECT_EQ(table.CellGrid->HostDocument, &host.doc);
    EXPECT_EQ(table.GetCell(1, 1)->GetTable(), &table);
    ExpectGridSound(*table.CellGrid);
}

}

namespace {

// A host that keeps the active sub-document and the drop caret of a control.
class ControlDoc : public TestFormattedDoc {
public:
    using TestFormattedDoc::TestFormattedDoc;
    // Both pointers are borrowed, not owned. The cell or table they name can be freed first, so it
    // has to be released from the document before that happens.
    TCustomRVData* Active = nullptr;
    TCustomRVItemInfo* ActiveItem = nullptr;
    TRVDragDropCaretInfo Caret;
    std::vector<qv::TRect> Shown;
    TCustomRVData* GetActiveSubRVData() override { return Active ? Active->GetRVData() : nullptr; }
    TCustomRVItemInfo* GetActiveSubRVDataItem() override { return ActiveItem; }
    void AssignActiveSubRVData(TCustomRVData* rvData, TCustomRVItemInfo* item) override
    {
        // The previous cell is released before the new one is stored, so two cells are never
        // active at once. Assigning the cell that is already active skips the release and so keeps
        // its selection.
        if (rvData != Active)
            UnassignActiveSubRVData(Active);
        Active = rvData;
        ActiveItem = item;
    }
    void UnassignActiveSubRVData(TCustomRVData* rvData) override
    {
        // A request to release a cell that is not the active one is ignored, so a late call from
        // an old cell cannot take activation from its successor.
        if (!Active || rvData != Active)
            return;
        // The cast requires the active sub-document to be a formatted one, as table cells are.
        static_cast<TCustomRVFormattedData*>(Active)->Deselect(nullptr, false);
        Active = nullptr;
        // The item is cleared before it is told, so a call back into the document during
        // DeactivateSubRVData finds nothing active.
        if (TCustomRVItemInfo* item = std::exchange(ActiveItem, nullptr))
            item->DeactivateSubRVData();
    }
    void StoreActiveSubRVData(TCustomRVData* rvData) override
    {
        // Unlike assigning, storing deselects nothing and notifies no item. Null also forgets the
        // item, while a new sub-document leaves the item as it was.
        Active = rvData;
        if (!rvData)
            ActiveItem = nullptr;
    }
    TRVDragDropCaretInfo* GetDragDropCaretInfo() override { return &Caret; }
};

struct ControlHost {
    ControlHost()
        : style(MakeLayoutStyleSheet())
        , metrics(7)
        , canvas(metrics, 2000, 2000)
        , doc(style.get(), &canvas)
    {
        doc.LeftMargin = doc.TopMargin = 10;
        doc.ClientWidth = 500;
        doc.Options = rvoAllowSelection;
    }
    // Clearing here frees the items while the document is still a complete ControlDoc. Inside the
    // base class's destructor its overrides would no longer be reached.
    ~ControlHost() { doc.Clear(); }
    TRVTableItemInfo& AddTable(int rows, int cols, TCustomRVData* into = nullptr)
    {
        TCustomRVData& data = into ? *into : static_cast<TCustomRVData&>(doc);
        auto table = TRVTableItemInfo::CreateWithSize(rows, cols, &data);
        // The reference is taken before ownership moves into the document. The table itself stays
        // at the same address, so it remains valid afterwards.
        TRVTableItemInfo& ref = *table;
        std::string text;
        // The order matters: the table is tied to its container first, then added, and told its
        // index last, because that index exists only once the item is in the list.
        table->Inserting(&data, text, false);
        data.AddItem(text, std::move(table));
        ref.Inserted(&data, data.GetItemCount() - 1);
        return ref;
    }
    // The members are built in this order and destroyed in reverse. The canvas needs the metrics
    // and the document needs both style sheet and canvas, so the document must stay last.
    std::unique_ptr<TRVStyle> style;
    qv::FixedFontMetrics metrics;
    qv::RecordingCanvas canvas;
    ControlDoc doc;
};

} // namespace

TEST(RVTableSubDocuments, ActiveCellFollowsActivationAndRelease)
{
    ControlHost host;
    host.doc.AddTextA("text", 0, 0);
    TRVTableItemInfo& table = host.AddTable(2, 2);
    table.CellGrid->MergeCells(0, 0, 2, 1, true, false);
    SetCellText(*table.GetCell(1, 1), "abc");
    host.doc.FormatAll();
    TRVTableCellData& cell = *table.GetCell(1, 1);
    // Offsets count from 1 and the end is exclusive, so 1 to 3 in "abc" selects "ab".
    cell.SetSelectionBounds(0, 1, 0, 3);
    // The document selects the table alone; the cell keeps its own selection.
    table.SetActiveCell(1, 1);
    EXPECT_EQ(host.doc.Active, &cell);
    EXPECT_EQ(host.doc.ActiveItem, &table);
    EXPECT_EQ((std::vector<int>{table.FActiveRow, table.FActiveCol}), (std::vector<int>{1, 1}));
    EXPECT_EQ(cell.GetSelectionText(false), "ab");
    EXPECT_TRUE(table.ActiveCellHasSelection());
    int s, so, e, eo;
    // Item 1 is the table, after the text at 0. Start and end are both offset 1, so the document's
    // own selection is empty while the cell's is not.
    host.doc.GetSelectionBounds(s, so, e, eo, true);
    EXPECT_EQ((std::vector<int>{s, so, e, eo}), (std::vector<int>{1, 1, 1, 1}));
    // A stored position activates the cell it names; a covered position none; outside the grid
    // the position is refused before anything changes.
    const TRVTableStoreSubRVData first(0, 0);
    table.ActivateSubRVData(&first);
    EXPECT_EQ(host.doc.Active, table.GetCell(0, 0));
    // Activating another cell releases the former one through the document, and that release also
    // removes its selection.
    EXPECT_FALSE(cell.SelectionExists(false, false));
    const TRVTableStoreSubRVData covered(0, 1);
    table.ActivateSubRVData(&covered);
    // A covered position has no cell to activate, so the cell that was active before stays active.
    EXPECT_EQ(host.doc.Active, table.GetCell(0, 0));
    EXPECT_THROW(table.SetActiveCell(2, 0), EZozaRizaError);
    // A cell deselected with no item taking the selection gives way.
    table.GetCell(0, 0)->Deselect(nullptr, false);
    EXPECT_EQ(host.doc.Active, nullptr);
    EXPECT_EQ(table.FActiveRow, -1);
    // The viewer's path of opening a cell: it becomes the active one.
    table.EditCell(1, 1);
    EXPECT_EQ(host.doc.Active, &cell);
    host.doc.Deselect(nullptr, false);
    EXPECT_EQ(host.doc.Active, nullptr);
}

TEST(RVTableSubDocuments, DropCaretAndScrollingGoIntoTheCell)
{
    ControlHost host;
    for (int i = 0; i < 3; ++i)
        host.doc.AddTextA("line", 0, 0);
    TRVTableItemInfo& table = host.AddTable(2, 2);
    SetCellText(*table.GetCell(1, 0), "abcdef");
    host.doc.FormatAll();
    host.doc.VOffs = 20;
    TRVTableCellData& cell = *table.GetCell(1, 0);
    int left = 0, top = 0;
    ASSERT_TRUE(host.doc.GetItemCoords(3, left, top));
    // Three characters (7 pixels each) into the cell's text, in client coordinates.
    const int x = left + cell.Left + table.CellHPadding + 3 * 7 + 1;
    // Item coordinates are in the document, and the mouse works in client coordinates, so the
    // scroll offset of 20 is subtracted.
    const int y = top + cell.BoxTop() + table.CellVPadding + 3 - host.doc.VOffs;
    host.doc.SetDragDropCaretAt(x, y);
    EXPECT_EQ(host.doc.Caret.RVData, &cell);
    EXPECT_EQ(host.doc.Caret.ItemNo, 0);
    // The point is one pixel past the third character, so the nearest gap is the one before the
    // fourth. Offsets count from 1, which gives 4, and the caret's X of 21 is measured within the
    // cell.
    EXPECT_EQ(host.doc.Caret.ItemOffs, 4);
    EXPECT_EQ(host.doc.Caret.X, 3 * 7);
    // The cell's origin carries its points into the document.
    int ox = 0, oy = 0;
    // The origin is in document coordinates and does not include scrolling, so it still holds
    // after VOffs is set to 0 below.
    cell.GetOriginEx(ox, oy);
    EXPECT_EQ(ox, left + cell.Left + table.CellHPadding);
    EXPECT_EQ(oy, top + cell.BoxTop() + table.CellVPadding + cell.GetVAlignOffset());
    // A rectangle shown from the cell is scrolled to in the document.
    host.doc.ClientHeight = 40;
    host.doc.VOffs = 0;
    cell.ShowRectangle(0, 0, 10, 10);
    ASSERT_FALSE(host.doc.ScrolledTo.empty());
    // The rectangle's bottom edge is at oy + 10 in the document. Subtracting the client height of
    // 40 and adding 10 puts that edge 10 pixels above the bottom of the view.
    EXPECT_EQ(host.doc.ScrolledTo.back(), oy + 10 - 40 + 10);
    // Asking a cell's origin does not hand the document's mouse to the table.
    EXPECT_EQ(host.doc.CachedItem, nullptr);
}

TEST(RVTableSubDocuments, LinksOfANestedTableAreNumberedAndPlacedInTheDocument)
{
    ControlHost host;
    host.style->TextStyles()[1].Jump = true;
    host.doc.AddTextA("first", 1, 0);
    TRVTableItemInfo& outer = host.AddTable(1, 2);
    TRVTableCellData& holder = *outer.GetCell(0, 1);
    holder.Clear();
    TRVTableItemInfo& inner = host.AddTable(1, 1, &holder);
    inner.GetCell(0, 0)->Clear();
    inner.GetCell(0, 0)->AddTextA("nested", 1, 0);
    // This cell is filled after the nested one, so the expected numbers show that links follow
    // their place in the document, not the order in which they were added.
    outer.GetCell(0, 0)->Clear();
    outer.GetCell(0, 0)->AddTextA("cell", 1, 0);
    host.doc.AddTextA("last", 1, 0);
    host.doc.FormatAll();
    TRVList<TRVJumpInfo>& jumps = host.doc.Jumps;
    ASSERT_EQ(jumps.Count(), 4);
    std::vector<int> ids;
    for (int i = 0; i < jumps.Count(); ++i)
        ids.push_back(jumps[i]->Id);
    // The list's own order is not part of the check, so the ids are sorted first. They must run
    // from 0 to 3 without gaps or repeats across all nesting levels.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(outer.GetCell(0, 0)->GetItem(0)->JumpIndex, 1);
    EXPECT_EQ(inner.GetCell(0, 0)->GetItem(0)->JumpIndex, 2);
    // Item 2 is "last", after "first" and the outer table. Its link gets 3 because the two links
    // inside the table take 1 and 2.
    EXPECT_EQ(host.doc.GetItem(2)->JumpIndex, 3);
    // The nested link's area lies where its piece is, in the document's coordinates.
    const TRVJumpInfo* nested = nullptr;
    for (int i = 0; i < jumps.Count(); ++i)
        if (jumps[i]->Id == 2)
            nested = jumps[i];
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->RVData, inner.GetCell(0, 0));
    int ox = 0, oy = 0;
    inner.GetCell(0, 0)->GetOriginEx(ox, oy);
    const TRVDrawLineInfo& piece = *inner.GetCell(0, 0)->DrawItems.GetItem(0);
    // A piece's coordinates are relative to its cell. The origin adds the offsets of both tables,
    // so the area can be compared directly with a point in the document.
    EXPECT_EQ(nested->Left, ox + piece.Left);
    EXPECT_EQ(nested->Top, oy + piece.Top);
    // The document finds the nested link under its point.
    EXPECT_EQ(host.doc.FindJumpAt(nested->Left + 1, nested->Top + 1, false) >= 0, true);
}

TEST(RVTableSubDocuments, AFreedTableLeavesNoActiveCellBehind)
{
    ControlHost host;
    // A table of the document that is not (or no longer) in its list, as an undo record holds
    // one: freeing it must not leave the document pointing at its cell.
    auto table = TRVTableItemInfo::CreateWithSize(1, 1, &host.doc);
    std::string text;
    // This ties the table to the document without adding it to the item list, which is enough for
    // its cell to become active.
    table->Inserting(&host.doc, text, false);
    table->SetActiveCell(0, 0);
    ASSERT_EQ(host.doc.ActiveItem, table.get());
    // Freeing the table destroys its cells too. Unless the table releases its active cell on the
    // way out, both document pointers would be left dangling.
    table.reset();
    EXPECT_EQ(host.doc.Active, nullptr);
    EXPECT_EQ(host.doc.ActiveItem, nullptr);
}
