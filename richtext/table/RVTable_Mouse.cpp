// The cell under a point and the cell selection: its rectangle in two forms, the operations that
// set and clear it, and the selected marks of the cells that painting reads.
#include "richtext/table/RVTable.h"

#include "richtext/core/RVClasses.h"

#include <algorithm>

namespace {

// Rows (columns) of a layout: the last index whose start is at or above coord; 0 before the first.
int LastStartAtOrBefore(int coord, const TRVIntegerList& starts)
{
    const auto& s = starts.Values();
    const auto it = std::upper_bound(s.begin(), s.end(), coord);
    return it == s.begin() ? 0 : static_cast<int>(it - s.begin()) - 1;
}

struct CellRect {
    int Top, Left, Bottom, Right; // inclusive

    void Unite(const CellRect& other)
    {
        Top = std::min(Top, other.Top);
        Left = std::min(Left, other.Left);
        Bottom = std::max(Bottom, other.Bottom);
        Right = std::max(Right, other.Right);
    }
};

}

bool TRVTableItemInfo::GetCellAt(int x, int y, int& col, int& row)
{
    col = -1;
    row = -1;
    if (CellGrid->IsEmpty())
        return false;
    const TRVTableItemFormattingInfo& fi = FFormattingInfo;
    auto inside = [x, y](const TRVTableCellData& cell) {
        return x >= cell.Left + 1 && x < cell.Left + cell.Width - 1 && y >= cell.Top + 1 && y < cell.Top + cell.Height - 1;
    };
    if (FHitRow >= 0 && FHitCol >= 0 && FHitRow < RowCount() && FHitCol < ColCount())
        if (TRVTableCellData* cell = CellGrid->GetRow(FHitRow)->GetCell(FHitCol); cell && inside(*cell)) {
            row = FHitRow;
            col = FHitCol;
            return true;
        }
    if (fi.RowStarts.Count() != RowCount() || fi.ColStarts.Count() != ColCount())
        return false;
    TRVTableCellData* first = CellGrid->GetRow(0)->GetCell(0);
    const int left = (first ? first->Left : 0) + 1;
    const int top = (first ? first->Top : 0) + 1;
    if (x < left || y < top || x >= fi.Width - left || y >= fi.Height - top)
        return false;
    const int r = LastStartAtOrBefore(y, fi.RowStarts);
    const int c = LastStartAtOrBefore(x, fi.ColStarts);
    int mainRow, mainCol;
    TRVTableCellData* cell = CellGrid->GetMainCell(r, c, mainRow, mainCol);
    if (!cell || !inside(*cell))
        return false;
    row = FHitRow = mainRow;
    col = FHitCol = mainCol;
    return true;
}

bool TRVTableItemInfo::GetNormalizedSelectionBounds(bool includeEditedCell, int& topRow, int& leftCol,
    int& colCount, int& rowCount)
{
    topRow = leftCol = -1;
    colCount = rowCount = 0;
    (void)includeEditedCell; // FIXME: the edited cell counts as the selection once the cell editor exists.
    if (!(TableState & rvtsCellsSelected))
        return false;
    int anchorRow, anchorCol, endRow, endCol;
    TRVTableCellData* anchor = FSelStartRow < 0 || FSelStartCol < 0
        ? nullptr
        : CellGrid->GetMainCell(FSelStartRow, FSelStartCol, anchorRow, anchorCol);
    TRVTableCellData* end = anchor
        ? CellGrid->GetMainCell(FSelStartRow + FSelRowOffs, FSelStartCol + FSelColOffs, endRow, endCol)
        : nullptr;
    if (!anchor || !end) {
        // A selection that no longer fits the grid is dropped.
        TableState &= ~rvtsCellsSelected;
        FMouseSelecting = false;
        if (TCustomRVFormattedData* host = FormattedHost())
            host->ForgetCachedItem(this);
        return false;
    }
    CellRect rect{anchorRow, anchorCol, anchorRow + anchor->RowSpan - 1, anchorCol + anchor->ColSpan - 1};
    rect.Unite({endRow, endCol, endRow + end->RowSpan - 1, endCol + end->ColSpan - 1});
    topRow = rect.Top;
    leftCol = rect.Left;
    rowCount = rect.Bottom - rect.Top + 1;
    colCount = rect.Right - rect.Left + 1;
    return true;
}

bool TRVTableItemInfo::GetSelectionRect(bool includeEditedCell, int& topRow, int& leftCol, int& colCount,
    int& rowCount)
{
    if (!GetNormalizedSelectionBounds(includeEditedCell, topRow, leftCol, colCount, rowCount))
        return false;
    CellRect rect{topRow, leftCol, topRow + rowCount - 1, leftCol + colCount - 1};
    // Merged cells crossing an edge widen the rectangle, until none crosses it.
    for (bool grew = true; grew;) {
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
        grew = rect.Top != before.Top || rect.Left != before.Left || rect.Bottom != before.Bottom
            || rect.Right != before.Right;
    }
    topRow = rect.Top;
    leftCol = rect.Left;
    rowCount = rect.Bottom - rect.Top + 1;
    colCount = rect.Right - rect.Left + 1;
    return true;
}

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

void TRVTableItemInfo::UpdateCellSelectionStates()
{
    int top = 0, left = 0, cols = 0, rows = 0;
    const bool any = GetNormalizedSelectionBounds(false, top, left, cols, rows);
    for (int r = 0; r < RowCount(); ++r) {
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
            if (was && !(r == FSelStartRow && c == FSelStartCol))
                cell->Deselect(nullptr, true);
        }
    }
    // FIXME: the formatted document redraws its selection here once documents are painted.
}

void TRVTableItemInfo::Select(int startRow, int startCol, int rowOffs, int colOffs)
{
    // Both corners are checked before anything changes.
    CheckPosition(startRow, startCol);
    CheckPosition(startRow + rowOffs, startCol + colOffs);
    TCustomRVFormattedData* host = FormattedHost();
    if (!(TableState & rvtsInserted) || !host || !(host->GetOptions() & rvoAllowSelection))
        return;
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

void TRVTableItemInfo::SelectRows(int startRow, int count)
{
    if (count < 1 || ColCount() == 0)
        throw EZozaRizaError("Invalid row or column index");
    Select(startRow, 0, count - 1, ColCount() - 1);
}

void TRVTableItemInfo::SelectCols(int startCol, int count)
{
    if (count < 1 || RowCount() == 0)
        throw EZozaRizaError("Invalid row or column index");
    Select(0, startCol, RowCount() - 1, count - 1);
}

void TRVTableItemInfo::ClearCellSelection()
{
    TableState &= ~rvtsCellsSelected;
    FSelStartRow = FSelStartCol = -1;
    FSelRowOffs = FSelColOffs = 0;
    FMouseSelecting = false;
    UpdateCellSelectionStates();
    ValidateActiveCell();
    // FIXME: the document releases the active cell as its active sub-document once documents
    // keep one (the viewer's focus handling).
    FActiveRow = FActiveCol = -1;
    if (TCustomRVFormattedData* host = FormattedHost()) {
        host->UpdateParentControl();
        if (auto* root = dynamic_cast<TCustomRVFormattedData*>(host->GetRootData()))
            root->DoSelect();
    }
}

bool TRVTableItemInfo::StartCellSelection(int row, int col)
{
    TCustomRVFormattedData* host = FormattedHost();
    if (!host || !(host->GetOptions() & rvoAllowSelection) || (Options & rvtoNoCellSelect))
        return false;
    CheckPosition(row, col);
    FSelStartRow = row;
    FSelStartCol = col;
    FSelRowOffs = FSelColOffs = 0;
    TableState &= ~rvtsCellsSelected;
    host->PartialSelectedItem = this;
    host->GetItemOrigin(this, FClientLeft, FClientTop);
    UpdateCellSelectionStates();
    FMouseSelecting = true;
    return true;
}

void TRVTableItemInfo::MoveToPosition(int left, int top, bool)
{
    FDrawLeft = left;
    FDrawTop = top;
    for (int r = 0; r < RowCount(); ++r) {
        TRVTableRow* row = CellGrid->GetRow(r);
        for (int c = 0; c < row->Count(); ++c)
            if (TRVTableCellData* cell = row->GetCell(c))
                cell->PlaceControls();
    }
}
