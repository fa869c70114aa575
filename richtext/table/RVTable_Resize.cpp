// Column and row resizing: a new border position becomes the BestWidth or BestHeight of the
// cells left of or above it, as one undoable action.
#include "richtext/table/RVTable.h"

#include "richtext/core/RVFuncs.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/layout/RVRVData.h"

#include <algorithm>
#include <cstdint>

namespace {

// Null for a table that is not inserted or whose host is not an editing document. The resize
// methods then still change the cells, but skip the item-modify calls and the editor's events.
TRVEditRVData* EditHost(const TRVTableItemInfo& table)
{
    if (!(table.TableState & rvtsInserted) || !table.CellGrid)
        return nullptr;
    return dynamic_cast<TRVEditRVData*>(table.CellGrid->HostDocument);
}

TCustomZozaRizaEdit* EditorOf(TRVEditRVData* edit)
{
    auto* data = dynamic_cast<TZozaRizaRVData*>(edit);
    return data ? dynamic_cast<TCustomZozaRizaEdit*>(data->ZozaRiza) : nullptr;
}

// Percent of base, at least 1 %, as a negative width.
int Percent(std::int64_t width, std::int64_t base)
{
    // A width of 150 on a base of 600 gives -25. A width of 2 truncates to 0 and becomes -1,
    // because 0 would lose the sign that marks a percentage. The caller makes sure that base is
    // above 0.
    const std::int64_t value = -(width * 100 / base);
    return value >= 0 ? -1 : static_cast<int>(std::max<std::int64_t>(value, -100000));
}

}

bool TRVTableItemInfo::ResizeColumnCells(int itemNo, int col, int width, bool changeMerged)
{
    const int cols = ColCount();
    const bool last = col == cols - 1;
    const TRVIntegerList& starts = FFormattingInfo.ColStarts;
    // The part of the dragged distance taken by rules and spacing, not by the cell. The last
    // column ends at the table's outer frame, so its share is half of that frame instead.
    const int share = last ? (BorderWidth + BorderHSpacing + CellBorderWidth) / 2 : CellBorderWidth + CellHSpacing / 2;
    const bool percent = CellGrid->ColEndsPercentCell(col);
    // The width percentages refer to: the table less its spacing, borders and rules.
    const std::int64_t base = static_cast<std::int64_t>(FFormattingInfo.Width)
        - ((cols - 1) * CellHSpacing + 2 * (BorderWidth + BorderHSpacing) + cols * 2 * CellBorderWidth);
    // Percent divides by base. The false result also keeps ResizeCol from touching the
    // neighbouring column.
    if (percent && base <= 0)
        return false;
    bool single = false;
    for (int r = 0; r < RowCount(); ++r) {
        TRVTableCellData* cell = CellGrid->GetRow(r)->GetCell(col);
        if (!cell || cell->ColSpan != 1)
            continue;
        // In pixels, a width of 100 with a padding of 2 and a share of 3 gives 100 - 4 - 3 = 93.
        const int value = percent ? Percent(width - share, base) : std::max(1, width - 2 * CellHPadding - share);
        ChangeCellBestWidthEx(itemNo, value, r, col);
        single = true;
    }
    if (!changeMerged)
        return true;
    for (int r = 0; r < RowCount();) {
        int mainRow, mainCol;
        TRVTableCellData* cell = CellGrid->GetMainCellChecked(r, col, mainRow, mainCol);
        if (mainCol < col && mainCol + cell->ColSpan - 1 == col) {
            int value = 0;
            // When a single-column cell already holds the new width, a merged cell ending here
            // gets 0 and asks for no width itself. Otherwise the merged cell must hold the border,
            // so its value is worked out from its own first column.
            if (!single) {
                const int distance = starts[col] + width - starts[mainCol];
                value = percent ? Percent(distance - share, base)
                                : std::max(1, cell->Width + width - (FFormattingInfo.ColWidths[col] + 2 * CellHPadding)
                                        - 2 * CellHPadding);
            }
            ChangeCellBestWidthEx(itemNo, value, mainRow, mainCol);
        }
        // Continues below the merged cell, so a cell spanning several rows is changed once.
        r = mainRow + cell->RowSpan;
    }
    return true;
}

void TRVTableItemInfo::ResizeCol(int col, int width, bool keepNext)
{
    if (col < 0 || col >= ColCount())
        throw EZozaRizaError("Invalid row or column index");
    // The widths are measured on the laid-out table; before a layout nothing can be measured.
    if (FFormattingInfo.ColStarts.Count() != ColCount() || FFormattingInfo.Width <= 0)
        return;
    TRVEditRVData* edit = EditHost(*this);
    const int itemNo = GetMyItemNo();
    // Taken before any cell changes, because EndItemModify needs the old width afterwards.
    const int oldWidth = edit && itemNo >= 0 ? edit->BeginItemModify(itemNo) : 0;
    // This is -1 when undo is off, which stops the recording, while itemNo still serves the layout
    // and the event.
    const int undoItemNo = GetUndoItemNo();
    const int cols = ColCount();
    const int start = FFormattingInfo.ColStarts[col];
    BeginUndoGroup();
    try {
        if (ResizeColumnCells(undoItemNo, col, width, true) && !keepNext && col + 1 < cols
            && !CellGrid->ColEndsPercentCell(col + 1)) {
            const int right = col + 2 < cols
                ? FFormattingInfo.ColStarts[col + 2] - CellBorderWidth - (CellHSpacing + 1) / 2
                : FFormattingInfo.Width - (BorderWidth + BorderHSpacing + CellBorderWidth) / 2;
            // The neighbour gets what is left up to its far border, which therefore stays in
            // place. With start 0, right 202, spacing 2, cell border 1 and width 120 it gets 202 -
            // 1 - 120 - 1 = 80.
            const int nextWidth = right - start - (CellHSpacing + 1) / 2 - width - CellBorderWidth;
            ResizeColumnCells(undoItemNo, col + 1, nextWidth, false);
        }
    } catch (...) {
        // The group is closed before the exception leaves, or later edits would still be collected
        // in it.
        EndUndoGroup();
        Changed();
        throw;
    }
    EndUndoGroup();
    Changed();
    if (!edit || itemNo < 0)
        return;
    edit->EndItemModify(itemNo, oldWidth);
    if (TCustomZozaRizaEdit* editor = EditorOf(edit)) {
        editor->Change();
        if (editor->OnItemResize)
            editor->OnItemResize(*editor, edit, itemNo, 1, col);
    }
}

void TRVTableItemInfo::ResizeRow(int row, int height)
{
    if (row < 0 || row >= RowCount())
        throw EZozaRizaError("Invalid row or column index");
    if (FFormattingInfo.RowStarts.Count() != RowCount())
        return;
    TRVEditRVData* edit = EditHost(*this);
    const int itemNo = GetMyItemNo();
    const int oldWidth = edit && itemNo >= 0 ? edit->BeginItemModify(itemNo) : 0;
    const int undoItemNo = GetUndoItemNo();
    const bool last = row == RowCount() - 1;
    const int share = last ? (BorderWidth + BorderVSpacing + CellBorderWidth + 1) / 2 : CellVSpacing / 2 + CellBorderWidth;
    const TRVIntegerList& starts = FFormattingInfo.RowStarts;
    BeginUndoGroup();
    try {
        bool single = false;
        TRVTableRow* line = CellGrid->GetRow(row);
        for (int c = 0; c < line->Count(); ++c) {
            TRVTableCellData* cell = line->GetCell(c);
            if (!cell || cell->RowSpan != 1)
                continue;
            // A height of 40 with a padding of 1 and a share of 2 gives 36. Unlike a pixel width,
            // a height may go down to 0.
            ChangeCellBestHeightEx(undoItemNo, std::max(0, height - 2 * CellVPadding - share), row, c);
            single = true;
        }
        for (int c = 0; c < ColCount();) {
            int mainRow, mainCol;
            TRVTableCellData* cell = CellGrid->GetMainCellChecked(row, c, mainRow, mainCol);
            if (mainRow < row && mainRow + cell->RowSpan - 1 == row) {
                // The same rule as for columns: 0 when a single-row cell holds the height,
                // otherwise the distance from the merged cell's first row to the new border.
                const int value =
                    single ? 0 : std::max(0, starts[row] + height - starts[mainRow] - 2 * CellVPadding - share);
                ChangeCellBestHeightEx(undoItemNo, value, mainRow, mainCol);
            }
            c = mainCol + cell->ColSpan;
        }
    } catch (...) {
        EndUndoGroup();
        Changed();
        throw;
    }
    EndUndoGroup();
    Changed();
    if (!edit || itemNo < 0)
        return;
    edit->EndItemModify(itemNo, oldWidth);
    if (TCustomZozaRizaEdit* editor = EditorOf(edit)) {
        editor->Change();
        // The fourth argument tells the handler what was resized: 0 for a row, 1 for a column.
        if (editor->OnItemResize)
            editor->OnItemResize(*editor, edit, itemNo, 0, row);
    }
}
