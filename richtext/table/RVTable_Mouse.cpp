// The mouse over a table and the cell selection: the cell under a point, the mouse handlers with
// their cursors (in an editor a press opens the cell editor or starts a border drag), the
// selection's rectangle in two forms, the operations that set and clear it, and the selected marks
// of the cells that painting reads.
#include "richtext/table/RVTable.h"

#include "platform/InputState.h"
#include "richtext/table/RVTInplace.h"
#include "richtext/core/RVClasses.h"

#include <algorithm>

namespace {

// Rows (columns) of a layout: the last index whose start is at or above coord; 0 before the first.
int LastStartAtOrBefore(int coord, const TRVIntegerList& starts)
{
    // The starts must be in ascending order. With starts 0, 50 and 120, a coord of 60 makes
    // upper_bound stop at index 2 and the result is 1; a coord of exactly 50 also gives 1. An
    // empty list gives 0, so callers check the list first.
    const auto& s = starts.Values();
    const auto it = std::upper_bound(s.begin(), s.end(), coord);
    return it == s.begin() ? 0 : static_cast<int>(it - s.begin()) - 1;
}

// Because both ends are inclusive, a size is Bottom - Top + 1, and a cell's last row is its first
// row + RowSpan - 1.
struct CellRect {
    int Top, Left, Bottom, Right; // inclusive

    // Grows to the box around both rectangles and never shrinks, which the widening loop in
    // GetSelectionRect relies on to end.
    void Unite(const CellRect& other)
    {
        Top = std::min(Top, other.Top);
        Left = std::min(Left, other.Left);
        Bottom = std::max(Bottom, other.Bottom);
        Right = std::max(Right, other.Right);
    }
};

}

// Finds the cell in table coordinates by trying the last hit first, then a binary search in the
// layout's starts. For a merged cell the answer is its main position. On failure col and row stay
// -1, and col comes before row in the parameters.
bool TRVTableItemInfo::GetCellAt(int x, int y, int& col, int& row)
{
    col = -1;
    row = -1;
    if (CellGrid->IsEmpty())
        return false;
    const TRVTableItemFormattingInfo& fi = FFormattingInfo;
    // The outermost pixel on each side belongs to the border, not the cell: with Left 10 and Width
    // 50, x from 11 to 58 is inside.
    auto inside = [x, y](const TRVTableCellData& cell) {
        return x >= cell.Left + 1 && x < cell.Left + cell.Width - 1 && y >= cell.BoxTop() + 1
            && y < cell.BoxTop() + cell.BoxHeight() - 1;
    };
    // The remembered position may be left from a larger grid, so it is checked against the current
    // counts, and its slot may hold no cell.
    if (FHitRow >= 0 && FHitCol >= 0 && FHitRow < RowCount() && FHitCol < ColCount())
        if (TRVTableCellData* cell = CellGrid->GetRow(FHitRow)->GetCell(FHitCol); cell && inside(*cell)) {
            row = FHitRow;
            col = FHitCol;
            return true;
        }
    // Starts that do not match the grid's row and column counts come from another layout and would
    // give wrong indexes, so nothing is found until they agree.
    if (fi.RowStarts.Count() != RowCount() || fi.ColStarts.Count() != ColCount())
        return false;
    // The first cell's offset serves as the margin on the opposite sides too. With Left 4 and a
    // table Width of 200, x from 5 to 194 goes on to the search.
    TRVTableCellData* first = CellGrid->GetRow(0)->GetCell(0);
    const int left = (first ? first->Left : 0) + 1;
    const int top = (first ? first->BoxTop() : 0) + 1;
    if (x < left || y < top || x >= fi.Width - left || y >= fi.Height - top)
        return false;
    // The starts only name a grid slot. GetMainCell turns it into the cell covering it, and the
    // second inside test rejects points in the gaps between cells.
    const int r = LastStartAtOrBefore(y, fi.RowStarts);
    const int c = LastStartAtOrBefore(x, fi.ColStarts);
    int mainRow, mainCol;
    TRVTableCellData* cell = CellGrid->GetMainCell(r, c, mainRow, mainCol);
    if (!cell || !inside(*cell))
        return false;
    // Only a successful search updates the remembered hit; a miss leaves the old one, which is
    // tested again on the next call.
    row = FHitRow = mainRow;
    col = FHitCol = mainCol;
    return true;
}

// Gives the box around the anchor cell and the cell at the other corner, with their spans,
// whichever way the selection was made. Merged cells between the corners do not widen it;
// GetSelectionRect does that. The column count comes before the row count in the parameters,
// unlike the row and column before them.
bool TRVTableItemInfo::GetNormalizedSelectionBounds(bool includeEditedCell, int& topRow, int& leftCol,
    int& colCount, int& rowCount)
{
    topRow = leftCol = -1;
    colCount = rowCount = 0;
    // Without selected cells, the cell being edited can stand in as a selection of its own span,
    // but only for callers that ask for it.
    if (!(TableState & rvtsCellsSelected)) {
        int row = -1, col = -1;
        if (!includeEditedCell || !GetEditedCell(row, col))
            return false;
        TRVTableCellData* edited = CellGrid->GetRow(row)->GetCell(col);
        topRow = row;
        leftCol = col;
        rowCount = edited->RowSpan;
        colCount = edited->ColSpan;
        return true;
    }
    int anchorRow, anchorCol, endRow, endCol;
    // A negative start means no anchor; it is tested first so that GetMainCell is not asked for
    // it. The offsets are signed, so the end cell may lie above or to the left of the anchor.
    TRVTableCellData* anchor = FSelStartRow < 0 || FSelStartCol < 0
        ? nullptr
        : CellGrid->GetMainCell(FSelStartRow, FSelStartCol, anchorRow, anchorCol);
    TRVTableCellData* end = anchor
        ? CellGrid->GetMainCell(FSelStartRow + FSelRowOffs, FSelStartCol + FSelColOffs, endRow, endCol)
        : nullptr;
    // This query can therefore change state: callers must not assume that rvtsCellsSelected is
    // still set after it returns false.
    if (!anchor || !end) {
        // A selection that no longer fits the grid is dropped.
        TableState &= ~rvtsCellsSelected;
        FMouseSelecting = false;
        if (TCustomRVFormattedData* host = FormattedHost()) {
            host->ForgetCachedItem(this);
            if (host->GetActiveSubRVData())
                host->StoreActiveSubRVData(nullptr);
        }
        return false;
    }
    // With an anchor at row 2, column 3 and offsets -1 and -2, both cells unmerged, the end is row
    // 1, column 1. The box is rows 1 to 2 and columns 1 to 3, so rowCount is 2 and colCount is 3.
    CellRect rect{anchorRow, anchorCol, anchorRow + anchor->RowSpan - 1, anchorCol + anchor->ColSpan - 1};
    rect.Unite({endRow, endCol, endRow + end->RowSpan - 1, endCol + end->ColSpan - 1});
    topRow = rect.Top;
    leftCol = rect.Left;
    rowCount = rect.Bottom - rect.Top + 1;
    colCount = rect.Right - rect.Left + 1;
    return true;
}

// Starts from the normalized bounds and widens them until every cell touched lies wholly inside.
// In rows 0 to 2 and columns 0 to 1, a cell at row 1, column 1 spanning two columns moves the
// right edge to 2; the next pass then checks column 2 as well.
bool TRVTableItemInfo::GetSelectionRect(bool includeEditedCell, int& topRow, int& leftCol, int& colCount,
    int& rowCount)
{
    if (!GetNormalizedSelectionBounds(includeEditedCell, topRow, leftCol, colCount, rowCount))
        return false;
    CellRect rect{topRow, leftCol, topRow + rowCount - 1, leftCol + colCount - 1};
    // Merged cells crossing an edge widen the rectangle, until none crosses it.
    for (bool grew = true; grew;) {
        // The pass walks the edges of this copy, since take changes rect meanwhile. Edges are
        // enough: a cell that reaches out of the rectangle must cover a slot on one of them.
        const CellRect before = rect;
        auto take = [&](int r, int c) {
            int mainRow, mainCol;
            if (TRVTableCellData* cell = CellGrid->GetMainCell(r, c, mainRow, mainCol))
                rect.Unite({mainRow, mainCol, mainRow + cell->RowSpan - 1, mainCol + cell->ColSpan - 1});
        };
        for (int c = before.Left; c <= before.Right; ++c) {
            take(before.Top, c);
            take(before.Bottom, c);
        }
        for (int r = before.Top; r <= before.Bottom; ++r) {
            take(r, before.Left);
            take(r, before.Right);
        }
        // One more pass is needed after any growth, because the new edge may cross other merged
        // cells. The loop ends because the rectangle only grows and the grid bounds it.
        grew = rect.Top != before.Top || rect.Left != before.Left || rect.Bottom != before.Bottom
            || rect.Right != before.Right;
    }
    topRow = rect.Top;
    leftCol = rect.Left;
    rowCount = rect.Bottom - rect.Top + 1;
    colCount = rect.Right - rect.Left + 1;
    return true;
}

// Accepts any slot of a merged cell and tests whether that cell overlaps the normalized bounds,
// not whether it lies inside them. A cell covering rows 1 to 2 passes the row test for a selection
// of row 2 alone.
bool TRVTableItemInfo::IsCellSelected(int row, int col)
{
    if (!(TableState & rvtsCellsSelected))
        return false;
    int top, left, cols, rows;
    if (!GetNormalizedSelectionBounds(false, top, left, cols, rows))
        return false;
    int mainRow, mainCol;
    TRVTableCellData* cell = CellGrid->GetMainCell(row, col, mainRow, mainCol);
    if (!cell)
        return false;
    return mainRow <= top + rows - 1 && mainRow + cell->RowSpan - 1 >= top && mainCol <= left + cols - 1
        && mainCol + cell->ColSpan - 1 >= left;
}

// Brings the mark of each cell into line with the selection fields, so it must run after those
// fields and rvtsCellsSelected are set. The overlap test is that of IsCellSelected, with the
// bounds computed once for the whole walk.
void TRVTableItemInfo::UpdateCellSelectionStates()
{
    int top = 0, left = 0, cols = 0, rows = 0;
    const bool any = GetNormalizedSelectionBounds(false, top, left, cols, rows);
    // Only this walk marks cells selected: with none marked and none to mark it has nothing to do.
    const bool walk = any || m_cellsMarked;
    // Remembered for the next call: after a selection is cleared, one more walk takes the marks
    // away, and the calls after that skip it.
    m_cellsMarked = any;
    for (int r = 0; r < RowCount() && walk; ++r) {
        TRVTableRow* row = CellGrid->GetRow(r);
        for (int c = 0; c < row->Count(); ++c) {
            TRVTableCellData* cell = row->GetCell(c);
            if (!cell)
                continue;
            const bool selected = any && r <= top + rows - 1 && r + cell->RowSpan - 1 >= top && c <= left + cols - 1
                && c + cell->ColSpan - 1 >= left;
            if (selected) {
                cell->StateFlags |= rvstCompletelySelected;
                continue;
            }
            const bool was = cell->StateFlags & rvstCompletelySelected;
            cell->StateFlags &= ~rvstCompletelySelected;
            // A cell leaving the selection also loses the selection inside it, except the anchor,
            // where a drag that returns goes on selecting the cell's own content.
            if (was && !(r == FSelStartRow && c == FSelStartCol))
                cell->Deselect(nullptr, true);
        }
    }
    // The repaint is asked for even when the walk was skipped.
    if (TCustomRVFormattedData* host = FormattedHost(); host && !host->IsControlDestroying())
        host->InvalidateParentControl();
}

// Selects from the start cell to the one at the signed offsets. Offsets of 0 and 0 select that
// single cell, unlike in a mouse drag, where they mean no cell selection. A bad position throws; a
// document that does not allow selection makes the call do nothing.
void TRVTableItemInfo::Select(int startRow, int startCol, int rowOffs, int colOffs)
{
    // Both corners are checked before anything changes.
    CheckPosition(startRow, startCol);
    CheckPosition(startRow + rowOffs, startCol + colOffs);
    TCustomRVFormattedData* host = FormattedHost();
    if (!(TableState & rvtsInserted) || !host || !(host->GetOptions() & rvoAllowSelection))
        return;
    // The cell editor and the document's old selection go before the new corners are stored;
    // ClearCellSelection resets those same fields, so clearing afterwards would lose them.
    DestroyInplaceEditor(true);
    host->Deselect(this, false);
    host->PartialSelectedItem = this;
    FSelStartRow = startRow;
    FSelStartCol = startCol;
    FSelRowOffs = rowOffs;
    FSelColOffs = colOffs;
    TableState |= rvtsCellsSelected;
    UpdateCellSelectionStates();
    host->UpdateParentControl();
    if (auto* root = dynamic_cast<TCustomRVFormattedData*>(host->GetRootData()))
        root->DoSelect();
}

// The offsets are one less than the counts: rows 2 to 4 of a four-column table become Select(2, 0,
// 2, 3). The start row is checked by Select; a table without columns is refused here, as its
// column offset would be -1.
void TRVTableItemInfo::SelectRows(int startRow, int count)
{
    if (count < 1 || ColCount() == 0)
        throw EZozaRizaError("Invalid row or column index");
    Select(startRow, 0, count - 1, ColCount() - 1);
}

// The same for whole columns: two columns from 1 in a five-row table become Select(0, 1, 4, 1).
void TRVTableItemInfo::SelectCols(int startCol, int count)
{
    if (count < 1 || RowCount() == 0)
        throw EZozaRizaError("Invalid row or column index");
    Select(0, startCol, RowCount() - 1, count - 1);
}

void TRVTableItemInfo::ClearCellSelection()
{
    DestroyInplaceEditor(true);
    TableState &= ~rvtsCellsSelected;
    // Reset before the marks are updated: with the anchor at -1 no cell is exempt, so every cell
    // that was marked loses its inner selection too.
    FSelStartRow = FSelStartCol = -1;
    FSelRowOffs = FSelColOffs = 0;
    FMouseSelecting = false;
    UpdateCellSelectionStates();
    ReleaseActiveCell();
    // A control being destroyed (its document cleared on the way) is not repainted.
    TCustomRVFormattedData* host = FormattedHost();
    if (host && !host->IsControlDestroying()) {
        host->UpdateParentControl();
        if (auto* root = dynamic_cast<TCustomRVFormattedData*>(host->GetRootData()))
            root->DoSelect();
    }
}

// Sets the anchor for a drag that MouseMove extends and MouseUp ends. Returns false, changing
// nothing, when the document or the table's options forbid selecting cells.
bool TRVTableItemInfo::StartCellSelection(int row, int col)
{
    TCustomRVFormattedData* host = FormattedHost();
    if (!host || !(host->GetOptions() & rvoAllowSelection) || (Options & rvtoNoCellSelect))
        return false;
    CheckPosition(row, col);
    FSelStartRow = row;
    FSelStartCol = col;
    FSelRowOffs = FSelColOffs = 0;
    // A press alone selects no cell: the flag comes back when the mouse reaches another cell.
    TableState &= ~rvtsCellsSelected;
    host->PartialSelectedItem = this;
    TakeMouse();
    UpdateCellSelectionStates();
    FMouseSelecting = true;
    return true;
}

void TRVTableItemInfo::MoveToPosition(int left, int top, bool)
{
    // The cell editor follows its cell (left and top are the table's client coordinates).
    if (m_inplaceEditor && !m_inplaceEditor->IsClosing()) {
        FClientLeft = left;
        FClientTop = top;
        PlaceEditor();
        m_inplaceEditor->Invalidate();
    }
    // Stored before the early return below, so the position is current even when there are no
    // controls to place.
    FDrawLeft = left;
    FDrawTop = top;
    // Without a control item anywhere there is nothing to place in the cells (a table nested in a
    // cell is edited inside the outer cell's editor, which is placed above).
    if (TRVControlItemInfo::LiveCount() == 0)
        return;
    for (int r = 0; r < RowCount(); ++r) {
        TRVTableRow* row = CellGrid->GetRow(r);
        // Only cells whose lines hold controls have anything to place; asking the others costs
        // a walk to the root control each, for every cell after every keystroke near the table.
        for (int c = 0; c < row->Count(); ++c)
            if (TRVTableCellData* cell = row->GetCell(c); cell && cell->DrawItems.NextControlPiece(0) >= 0)
                cell->PlaceControls();
    }
}

// --- the mouse -------------------------------------------------------------------------------------------

std::function<bool(TRVTableItemInfo&, TRVTableCellData&)> TRVTableItemInfo::CellEditorClipped =
    [](TRVTableItemInfo&, TRVTableCellData& cell) {
        // A cell without a cell editor counts as not clipped. This is only the default, since the
        // function object can be replaced.
        TRVTableInplaceEdit* editor = cell.GetCellEditor();
        return editor && editor->Clipped;
    };

// Returns what the slot itself holds, which may be null, and does not look for a merged cell
// covering it. Positions outside the grid, such as a start of -1, give null too.
TRVTableCellData* TRVTableItemInfo::StoredCell(int row, int col) const
{
    if (row < 0 || col < 0 || row >= RowCount() || col >= CellGrid->GetRow(row)->Count())
        return nullptr;
    return CellGrid->GetRow(row)->GetCell(col);
}

// The area inside the scaled padding, narrower than what GetCellAt accepts when the padding
// exceeds one pixel. With Left 10, Width 50 and a padding of 3, x runs from 13 to 56.
bool TRVTableItemInfo::InContentArea(const TRVTableCellData& cell, int x, int y) const
{
    const int h = ScaleH(CellHPadding), v = ScaleV(CellVPadding);
    return x >= cell.Left + h && x < cell.Left + cell.Width - h && y >= cell.BoxTop() + v
        && y < cell.BoxTop() + cell.BoxHeight() - v;
}

// Paired with ForgetCachedItem in MouseUp, which gives the mouse events back to the document.
void TRVTableItemInfo::TakeMouse()
{
    TCustomRVFormattedData* host = FormattedHost();
    if (!host)
        return;
    // Asking for the origin makes the table the document's cached item: until the release the
    // document hands every mouse event to the table. The cells' offsets need client coordinates.
    int left = 0, top = 0;
    host->GetItemOrigin(this, left, top);
    UpdateSubRVDataCoords();
}

// A move over a cell first extends a running cell selection, then goes to the cell's content if no
// cells are selected by the drag; what remains only picks the cursor.
bool TRVTableItemInfo::MouseMove(int shift, int x, int y, int, TCustomRVData* rvData)
{
    // While a border is dragged the document moves the table's guide itself.
    if (CellGrid->IsEmpty() || IsResizing())
        return false;
    FDrawLeft = FDrawTop = 0;
    if (FInternalOperationCount >= 1)
        return true;
    auto* host = dynamic_cast<TCustomRVFormattedData*>(rvData);
    if (!host)
        return false;
    int row = -1, col = -1;
    if (GetCellAt(x, y, col, row)) {
        if (FMouseSelecting && (shift & qv::ssLeft)) {
            // Offsets are signed and relative to the anchor: from row 2, column 2 to a cell at row
            // 0, column 3 they are -2 and 1. Nothing is updated while the mouse stays over the
            // same cell.
            const int rowOffs = row - FSelStartRow;
            const int colOffs = col - FSelStartCol;
            if (rowOffs != FSelRowOffs || colOffs != FSelColOffs) {
                FSelRowOffs = rowOffs;
                FSelColOffs = colOffs;
                // Back over the anchor cell the cell selection ends, and the test below lets the
                // move through to the cell's content again.
                if (rowOffs != 0 || colOffs != 0)
                    TableState |= rvtsCellsSelected;
                else
                    TableState &= ~rvtsCellsSelected;
                UpdateCellSelectionStates();
                host->InvalidateParentControl();
                int editedRow = -1, editedCol = -1;
                if (TRVTableInplaceEdit* editor = GetEditedCell(editedRow, editedCol))
                    editor->SetShownSelected(IsCellSelected(editedRow, editedCol));
            }
        }
        // Once the drag has selected cells, their content no longer sees the moves, or it would
        // select inside a cell at the same time.
        if (!FMouseSelecting || !(TableState & rvtsCellsSelected)) {
            TRVTableCellData* cell = CellGrid->GetRow(row)->GetCell(col);
            if (InContentArea(*cell, x, y)) {
                // The cell takes client coordinates, so the table's client origin is refreshed
                // before it is added to the point.
                UpdateSubRVDataCoords();
                cell->MouseMove(shift, FClientLeft + x, FClientTop + y);
                return true;
            }
        }
        // During a drag over a cell's padding the cursor is left as it is.
        if (FMouseSelecting)
            return true;
    }
    // Outside the cells' content: the row and column arrows, the splitters over the borders the
    // editor lets drag, else the arrow.
    const bool editor = TableState & rvtsEditMode;
    const bool selecting = host->GetOptions() & rvoAllowSelection;
    int start = 0, position = 0;
    // Border 0 is the left or top edge, used for selecting rows or columns; from 1 on they can be
    // dragged. The start and position results are not needed for a cursor. The first match below
    // wins, so where two draggable borders cross, the column splitter shows.
    const int colBorder = ColumnBorderAt(x, start, position);
    const int rowBorder = RowBorderAt(y, start, position);
    TCursor cursor = qv::crArrow;
    if ((Options & rvtoRowSelect) && colBorder == 0 && selecting)
        cursor = crRVSelectRow;
    else if (editor && (Options & rvtoColSizing) && colBorder >= 1)
        cursor = qv::crHSplit;
    else if ((Options & rvtoColSelect) && rowBorder == 0 && selecting)
        cursor = crRVSelectCol;
    else if (editor && (Options & rvtoRowSizing) && rowBorder >= 1)
        cursor = qv::crVSplit;
    host->SetDocumentCursor(cursor);
    return true;
}

// Tries in turn the cell editor, a press on a cell without one, a border drag, and the selection
// of a row or column from the table's edge. It returns false on every path, also when the press
// was used.
bool TRVTableItemInfo::MouseDown(int button, int shift, int x, int y, int itemNo, TCustomRVData* rvData)
{
    auto* host = dynamic_cast<TCustomRVFormattedData*>(rvData);
    if (CellGrid->IsEmpty() || FInternalOperationCount > 0 || !host
        || (host->StateFlags & rvstWordSelectedByDblClick))
        return false;
    const bool editor = InEditorDocument();
    auto focusControl = [&] {
        if (auto* control = dynamic_cast<TZozaRizaRVData*>(host); control && editor && control->ZozaRiza->isVisible())
            MakeActiveControl(control->ZozaRiza);
    };
    int row = -1, col = -1;
    // In an editor a press on a cell opens the cell editor over it and goes on to the editor.
    if ((button == qv::mbLeft || button == qv::mbRight) && editor && (Options & rvtoEditing)
        && GetCellAt(x, y, col, row)) {
        // A right press on selected cells, or on a table selected as a whole, opens no editor, so
        // the selection stays.
        if (button == qv::mbRight && (IsCellSelected(row, col) || IsSelectedInParent()))
            return false;
        int editedRow = -1, editedCol = -1;
        // Noted before opening, because afterwards an editor that was already there looks the same
        // as a new one.
        const bool wasOpen = GetEditedCell(editedRow, editedCol) && editedRow == row && editedCol == col;
        OpenCellEditor(itemNo, row, col, shift & qv::ssCtrl, false, false, button == qv::mbLeft, false);
        // Asked again, since the opening may not have given an editor on this cell; the press is
        // then handled below as one without an editor.
        TRVTableInplaceEdit* inplace = GetEditedCell(editedRow, editedCol);
        if (inplace && editedRow == row && editedCol == col) {
            TRVTableCellData* cell = CellGrid->GetRow(row)->GetCell(col);
            inplace->CaptureMouse();
            const int textStyle = wasOpen ? 0 : inplace->GetCurTextStyleNo();
            const int paraStyle = wasOpen ? 0 : inplace->GetCurParaStyleNo();
            // The editor takes coordinates relative to the cell's content: with the cell's Left at
            // 100, an x of 112 becomes 12. Vertically the alignment offset is taken off as well.
            inplace->MouseDown(button, shift, x - cell->Left, y - cell->BoxTop() - cell->GetVAlignOffset());
            // A newly opened editor tells the styles at its caret even when they did not change.
            if (!wasOpen && !inplace->IsClosing()) {
                if (inplace->GetCurTextStyleNo() == textStyle)
                    inplace->DoCurTextStyleChanged();
                if (inplace->GetCurParaStyleNo() == paraStyle)
                    inplace->DoCurParaStyleChanged();
            }
            return false;
        }
    }
    FDrawLeft = FDrawTop = 0;
    if (GetCellAt(x, y, col, row)) {
        TRVTableCellData* cell = CellGrid->GetRow(row)->GetCell(col);
        DestroyInplaceEditor(true);
        focusControl();
        // The cell becomes the active one before it receives the press.
        if (button == qv::mbLeft) {
            host->AssignActiveSubRVData(cell, this);
            FActiveRow = row;
            FActiveCol = col;
        }
        if (InContentArea(*cell, x, y)) {
            UpdateSubRVDataCoords();
            cell->MouseDown(button, shift, FClientLeft + x, FClientTop + y);
        }
        auto* root = dynamic_cast<TCustomRVFormattedData*>(host->GetAbsoluteRootData());
        // When the press has begun a drag in the root document, no cell selection may start along
        // with it; the order of the conditions keeps StartCellSelection from running then.
        if (button == qv::mbLeft && !(root && (root->StateFlags & rvstDragStarting)) && StartCellSelection(row, col)) {
            TakeMouse();
            host->InvalidateParentControl();
        }
        return false;
    }
    const TRVTableOptions sizingOrSelecting = rvtoRowSizing | rvtoColSizing | rvtoRowSelect | rvtoColSelect;
    if (button != qv::mbLeft || !(Options & sizingOrSelecting)) {
        DestroyInplaceEditor(true);
        focusControl();
        return false;
    }
    const bool editMode = TableState & rvtsEditMode;
    int start = 0, position = 0;
    // A border that is not looked up stays -1 and so matches neither the edge test nor the drag
    // tests.
    int colBorder = -1, rowBorder = -1;
    if ((editMode && (Options & rvtoColSizing)) || (Options & rvtoRowSelect))
        colBorder = ColumnBorderAt(x, start, position);
    // The column drag must start before the rows are looked up, because RowBorderAt writes to the
    // same start and position.
    if (editMode && (Options & rvtoColSizing) && colBorder >= 1) {
        StartBorderDrag(true, colBorder, start, position, x, shift, *host);
        return false;
    }
    if ((editMode && (Options & rvtoRowSizing)) || (Options & rvtoColSelect))
        rowBorder = RowBorderAt(y, start, position);
    if (editMode && (Options & rvtoRowSizing) && rowBorder >= 1) {
        StartBorderDrag(false, rowBorder, start, position, y, shift, *host);
        return false;
    }
    // At the corner, where both borders are 0, selecting the column comes before selecting the
    // row.
    if (rowBorder == 0 && (Options & rvtoColSelect)) {
        const int c = ColumnAt(x);
        if (c < 0)
            return false;
        SelectCols(c, 1);
    } else if (colBorder == 0 && (Options & rvtoRowSelect)) {
        const int r = RowAt(y);
        if (r < 0)
            return false;
        SelectRows(r, 1);
    } else {
        DestroyInplaceEditor(true);
        focusControl();
        return false;
    }
    // The table keeps the mouse until the release, although no cell drag is running.
    TakeMouse();
    return false;
}

// With the left button, the end of a border drag comes first, then that of a cell selection, then
// a plain release over a cell. With a cell editor open the cells themselves get no release.
bool TRVTableItemInfo::MouseUp(int button, int shift, int x, int y, int, TCustomRVData* rvData)
{
    auto* host = dynamic_cast<TCustomRVFormattedData*>(rvData);
    if (CellGrid->IsEmpty() || FInternalOperationCount > 0 || !host)
        return false;
    FDrawLeft = FDrawTop = 0;
    int row = -1, col = -1;
    const bool overCell = GetCellAt(x, y, col, row);
    TRVTableCellData* cell = overCell ? CellGrid->GetRow(row)->GetCell(col) : nullptr;
    auto release = [&](TRVTableCellData& target) {
        UpdateSubRVDataCoords();
        target.MouseUp(button, shift, FClientLeft + x, FClientTop + y);
    };
    int editedRow = -1, editedCol = -1;
    const bool editing = GetEditedCell(editedRow, editedCol) != nullptr;
    if (button == qv::mbLeft) {
        if (IsResizing()) {
            EndBorderDrag(x, y, *host);
            return false;
        }
        if (FMouseSelecting) {
            // The release goes to the anchor cell, which got the press, wherever the mouse is now.
            // StoredCell covers an anchor that is no longer in the grid.
            if (TRVTableCellData* anchor = StoredCell(FSelStartRow, FSelStartCol); anchor && !editing)
                release(*anchor);
            // Cells were selected: the cell the press made active gives way to the selection.
            TCustomRVData* active = host->GetActiveSubRVData();
            if (active && (active->StateFlags & rvstCompletelySelected))
                host->UnassignActiveSubRVData(active);
        } else if (cell && !editing && InContentArea(*cell, x, y)) {
            release(*cell);
        }
        // Ends what TakeMouse began, whether or not cells were being selected.
        host->ForgetCachedItem(this);
        FMouseSelecting = false;
        return false;
    }
    if (cell && !editing && InContentArea(*cell, x, y))
        release(*cell);
    if (button == qv::mbRight && cell && (host->GetOptions() & rvoRClickDeselects) && !IsCellSelected(row, col)
        && !IsSelectedInParent()) {
        ValidateActiveCell();
        // A right click in the active cell keeps the selection inside that cell; without one, and
        // with no active item within the cell, the document's selection is collapsed at the table.
        const bool activeWithSelection = row == FActiveRow && col == FActiveCol && cell->SelectionExists(false, false);
        if (!activeWithSelection && !cell->GetActiveSubRVDataItem()) {
            // A negative number means the table has no place among the document's items, so there
            // is no position to set.
            const int me = GetMyItemNo();
            if (me >= 0)
                host->SetSelectionBounds(me, 1, me, 1);
        }
    }
    return false;
}
