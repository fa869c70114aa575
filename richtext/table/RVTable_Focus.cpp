// Cells as sub-documents of the table's document: the active cell (the one the mouse or a search
// works in), the cell holding the keyboard focus, the hyperlinks of the cells in the document's
// numbering, and the cell's own answers as an active or focused sub-document.
#include "richtext/table/RVTable.h"

#include "platform/Bitmap.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVStyle.h"
#include "richtext/table/RVTInplace.h"

#include <algorithm>

// --- the cell ------------------------------------------------------------------------------------------

void TRVTableCellData::GetItemBackground(int itemNo, qv::TRect& rect, bool useItemRect, qv::TColor& color,
    std::unique_ptr<qv::Bitmap>& bitmap, bool& useBitmap)
{
    // The layers are tried from the item outwards: its paragraph, the selection, the cell, the
    // table, then what lies behind the table. The answer is a plain color, or a painted bitmap
    // when useBitmap ends up true.
    useBitmap = false;
    auto* content = dynamic_cast<TCustomRVFormattedData*>(GetRVData());
    TRVStyle* style = GetRVStyle();
    const bool validItem = content && itemNo >= 0 && itemNo < content->GetItemCount();
    // The item's paragraph.
    color = style && validItem ? style->ParaStyles()[content->GetItemPara(itemNo)].Background.Color : qv::clNone;
    if (color != qv::clNone)
        return;
    TRVTableItemInfo* table = GetTable();
    // A selected cell, or a table selected in its document.
    if ((StateFlags & rvstCompletelySelected) || (table && table->IsSelectedInParent())) {
        color = style ? style->SelColor : qv::clNone;
        if (color != qv::clNone)
            return;
    }
    color = Color;
    if (useItemRect && validItem) {
        const int piece = content->ItemToFirstDrawItem(itemNo);
        if (piece >= 0) {
            TCustomRVItemInfo* item = content->GetItem(itemNo);
            const TRVDrawLineInfo* p = content->DrawItems.GetItem(piece);
            rect = qv::Bounds(p->Left + item->GetBorderWidth(), p->Top + item->GetBorderHeight(),
                item->GetImageWidth(style), item->GetImageHeight(style));
            // The cell's own document has no margins: its content begins inside the paddings.
            if (table && !GetCellEditor())
                rect = qv::Bounds(rect.Left + table->CellHPadding, rect.Top + table->CellVPadding, rect.Width(),
                    rect.Height());
        }
    }
    // Reuses a bitmap that the caller or an earlier layer made, and clamps negative sizes to 0.
    // With clNone nothing is filled, so the pixels are left to the picture drawn next.
    auto prepare = [&](qv::TColor fill) {
        useBitmap = true;
        if (!bitmap)
            bitmap = std::make_unique<qv::Bitmap>();
        bitmap->SetSize(std::max(0, rect.Width()), std::max(0, rect.Height()));
        if (fill != qv::clNone)
            bitmap->Fill(fill);
    };
    auto drawOwnPicture = [&](qv::TColor fill) {
        BackgroundObject->Draw(bitmap->GetCanvas(), rect, 0, 0, 0, 0, Width, BoxHeight(), fill, false, false);
    };
    // The cell's layer: 1 a colour, 2 a picture over the colour, 3 a picture the layers below
    // show through, 0 nothing.
    int cellKind = Color != qv::clNone ? 1 : 0;
    if (GetBackgroundStyle() != rvbsColor && BackgroundObject)
        cellKind = Color == qv::clNone && BackgroundObject->NeedsColorFill() ? 3 : 2;
    if (cellKind == 1)
        return;
    // Kind 2 hides the table, and without a table there is nothing further to ask. A cell of kind
    // 0 without a table leaves color at clNone and makes no bitmap.
    if (cellKind == 2 || !table) {
        if (cellKind != 0) {
            prepare(color);
            drawOwnPicture(color);
        }
        return;
    }
    // The table's layer, lined up with the table.
    qv::TColor paraColor = qv::clNone;
    if (style && table->ParaNo >= 0 && table->ParaNo < style->ParaStyles().Count())
        paraColor = style->ParaStyles()[table->ParaNo].Background.Color;
    const qv::TColor tableColor = table->Color != qv::clNone ? table->Color : paraColor;
    TRVBackground* tablePicture = table->BackgroundObject.get();
    int tableKind = tableColor != qv::clNone ? 1 : 0;
    if (tablePicture && tablePicture->GetItemBackStyle() != rvbsColor)
        tableKind = table->Color == qv::clNone && paraColor == qv::clNone && tablePicture->NeedsColorFill() ? 3 : 2;
    // Cell coordinates become table coordinates: an item at 5,5 in a cell with Left 100 and BoxTop
    // 40 is at 105,45 in the table.
    const qv::TRect inTable = qv::Bounds(rect.Left + Left, rect.Top + BoxTop(), rect.Width(), rect.Height());
    auto drawTablePicture = [&](qv::TColor fill) {
        tablePicture->Draw(bitmap->GetCanvas(), inTable, 0, 0, 0, 0, table->FFormattingInfo.Width,
            table->FFormattingInfo.Height, fill, false, false);
    };
    // Kinds 1 and 2 end the search at the table. A colored table under a cell without a picture
    // needs just the color; otherwise painting runs back to front, from the fill through the table
    // picture to the cell picture.
    if (tableKind == 1 || tableKind == 2) {
        color = tableColor;
        if (tableKind == 2 || cellKind == 3)
            prepare(tableColor);
        if (tableKind == 2)
            drawTablePicture(qv::clNone);
        if (cellKind == 3)
            drawOwnPicture(qv::clNone);
        return;
    }
    // What lies behind the table in its document.
    auto* document = table->FormattedHost();
    const int tableNo = document ? table->GetMyItemNo() : -1;
    int itemLeft = 0, itemTop = 0;
    if (tableNo >= 0 && document->GetItemCoords(tableNo, itemLeft, itemTop)) {
        qv::TRect inDocument = qv::Bounds(inTable.Left + itemLeft, inTable.Top + itemTop, rect.Width(), rect.Height());
        // useItemRect is false so that the host takes inDocument as given instead of working out
        // the table item's own rectangle. The host's color or bitmap then serves as the bottom
        // layer.
        document->GetItemBackground(tableNo, inDocument, false, color, bitmap, useBitmap);
    }
    if (tableKind == 3) {
        // A bitmap the host already painted is drawn over as it is; calling prepare then would
        // fill over the host's picture.
        if (!useBitmap)
            prepare(color);
        drawTablePicture(table->Color);
    }
    if (cellKind == 3) {
        if (!useBitmap)
            prepare(color);
        drawOwnPicture(qv::clNone);
    }
}

// Adds up the offsets from the host's origin down to the cell's content. With the host at 0,0, the
// table at 10,20, Left 50, BoxTop 30, paddings of 2 and a vertical alignment offset of 8, the
// result is 62,60. Without a host it stays 0,0.
void TRVTableCellData::GetOriginEx(int& x, int& y)
{
    x = 0;
    y = 0;
    TRVTableItemInfo* table = GetTable();
    TCustomRVFormattedData* host = table ? table->FormattedHost() : nullptr;
    if (!host)
        return;
    host->GetOriginEx(x, y);
    int itemLeft = 0, itemTop = 0;
    host->GetItemCoords(table->GetMyItemNo(), itemLeft, itemTop);
    x += itemLeft + Left + table->CellHPadding;
    y += itemTop + BoxTop() + table->CellVPadding + GetVAlignOffset();
}

void TRVTableCellData::Deselect(TCustomRVItemInfo* except, bool raiseEvent)
{
    TRVItemFormattedData::Deselect(except, raiseEvent);
    // A cell held for undo must not touch the document's active cell. m_deselecting breaks the
    // loop in which the host's UnassignActiveSubRVData deselects this cell again.
    if (m_undoOwner || m_deselecting)
        return;
    TRVScopedValue<bool> guard(m_deselecting, true);
    TRVTableItemInfo* table = GetTable();
    TCustomRVFormattedData* host = table ? table->FormattedHost() : nullptr;
    if (!except && host)
        host->UnassignActiveSubRVData(this);
}

// Reached when a table nested in this cell activates one of its own cells. This cell is made
// active in its table first, so the chain becomes active from the outside in.
void TRVTableCellData::AssignActiveSubRVData(TCustomRVData* rvData, TCustomRVItemInfo* item)
{
    if (TRVTableItemInfo* table = GetTable())
        table->SetActiveCell(GetRowIndex(), GetColIndex());
    TRVItemFormattedData::AssignActiveSubRVData(rvData, item);
    // The former sub-document is released before the fields are set, because
    // UnassignActiveSubRVData clears both and would drop the new values.
    if (m_activeSubData && m_activeSubData != rvData)
        UnassignActiveSubRVData(m_activeSubData);
    m_activeSubData = rvData;
    m_activeSubItem = item;
}

void TRVTableCellData::UnassignActiveSubRVData(TCustomRVData* rvData)
{
    TRVItemFormattedData::UnassignActiveSubRVData(rvData);
    if (m_releasing || !m_activeSubData)
        return;
    // The caller may name either the stored sub-document or the data it currently shows, which can
    // be two different objects.
    if (rvData != m_activeSubData && rvData != m_activeSubData->GetRVData())
        return;
    // content->Deselect can lead back here through the cell's own Deselect; the guard makes that
    // inner call return at once.
    TRVScopedValue<bool> guard(m_releasing, true);
    if (auto* content = dynamic_cast<TCustomRVFormattedData*>(m_activeSubData->GetRVData()))
        content->Deselect(nullptr, false);
    m_activeSubData = nullptr;
    if (TCustomRVItemInfo* item = m_activeSubItem) {
        // Cleared before the call, so that code reached from DeactivateSubRVData finds no active
        // sub-document left to release.
        m_activeSubItem = nullptr;
        item->DeactivateSubRVData();
    }
}

// Swaps the stored pointer without deselecting or deactivating anything; the item is kept unless
// the pointer becomes null.
void TRVTableCellData::StoreActiveSubRVData(TCustomRVData* rvData)
{
    m_activeSubData = rvData;
    if (!rvData)
        m_activeSubItem = nullptr;
}

// Focus travels outwards: the table notes this cell in SetFocusedCell and passes the same rvData
// and itemNoInData on to its own host.
void TRVTableCellData::SetFocusedItem(int itemNo, TCustomRVFormattedData* rvData, int itemNoInData)
{
    TRVItemFormattedData::SetFocusedItem(itemNo, rvData, itemNoInData);
    if (TRVTableItemInfo* table = GetTable())
        table->SetFocusedCell(GetRowIndex(), GetColIndex(), rvData, itemNoInData);
}

void TRVTableCellData::PositionChanged()
{
    TRVItemFormattedData::PositionChanged();
    if (auto* parent = dynamic_cast<TCustomRVFormattedData*>(GetParentData()))
        parent->PositionChanged();
    if (TRVTableItemInfo* table = GetTable())
        table->UpdateSubRVDataCoords();
}

// --- active and focused cells -------------------------------------------------------------------------

void TRVTableItemInfo::EditCellEx(int row, int col, bool forced)
{
    if (!(TableState & rvtsInserted))
        return;
    // Outside edit mode no editor is opened; the cell just becomes the active sub-document of the
    // host.
    if (!(TableState & rvtsEditMode)) {
        TRVTableCellData* cell = GetCell(row, col);
        TCustomRVFormattedData* host = FormattedHost();
        if (cell && host)
            host->AssignActiveSubRVData(cell, this);
        return;
    }
    if (!forced && !(Options & rvtoEditing))
        return;
    // A table inside a cell of another table: that cell is opened first, which moves this table
    // into the outer cell editor's document.
    if (auto* outerCell = dynamic_cast<TRVTableCellData*>(CellGrid->HostDocument)) {
        TRVTableItemInfo* outer = outerCell->GetTable();
        int outerRow = -1, outerCol = -1;
        if (outer)
            outer->GetCellPosition(outerCell, outerRow, outerCol);
        if (outerRow < 0)
            throw EZozaRizaError("Internal error");
        // The call repeats outwards until it reaches a table whose host is not a cell, so editors
        // open from the outermost table inwards.
        outer->EditCellEx(outerRow, outerCol, forced);
    }
    // Asked again because the outer call may have changed HostDocument. If it is still a cell, the
    // outer editor did not open, for instance for want of rvtoEditing, and this table opens none
    // either.
    if (!dynamic_cast<TRVTableCellData*>(CellGrid->HostDocument))
        OpenCellEditor(-1, row, col, false, true, false, false, forced);
}

// The cell's selection is read first and set again at the end, because selecting the table in the
// host and opening an editor can lose it.
void TRVTableItemInfo::SetActiveCell(int row, int col)
{
    if (row == FActiveRow && col == FActiveCol)
        return;
    TRVTableCellData* cell = GetCell(row, col);
    TCustomRVFormattedData* host = FormattedHost();
    if (!cell || !host)
        return;
    auto* content = dynamic_cast<TCustomRVFormattedData*>(cell->GetRVData());
    int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
    if (content)
        content->GetSelectionBounds(startNo, startOffs, endNo, endOffs, false);
    const int me = GetMyItemNo();
    if (me >= 0)
        host->SetSelectionBounds(me, 1, me, 1);
    host->AssignActiveSubRVData(cell, this);
    // Set after the host has switched: releasing the former cell can run DeactivateSubRVData,
    // which resets both fields to -1.
    FActiveRow = row;
    FActiveCol = col;
    if ((TableState & rvtsEditMode) && (TableState & rvtsInserted)) {
        EditCell(row, col);
        // Fetched again, since GetRVData may now answer with the document of the cell's editor.
        content = dynamic_cast<TCustomRVFormattedData*>(cell->GetRVData());
    }
    // The selection is set again only if both item numbers still exist in the content as it now
    // is.
    if (content && startNo >= 0 && endNo >= 0 && endNo < content->GetItemCount() && startNo < content->GetItemCount()) {
        content->SetSelectionBounds(startNo, startOffs, endNo, endOffs);
        content->InvalidateParentControl();
    }
}

void TRVTableItemInfo::ReleaseActiveCell()
{
    ValidateActiveCell();
    if (FActiveRow >= 0)
        if (TCustomRVFormattedData* host = FormattedHost())
            host->UnassignActiveSubRVData(CellGrid->GetRow(FActiveRow)->GetCell(FActiveCol));
    FActiveRow = FActiveCol = -1;
}

// The numbers are stored unchecked; MoveFocus and ClearFocus validate them before use.
void TRVTableItemInfo::SetFocusedCell(int row, int col, TCustomRVFormattedData* rvData, int itemNoInData)
{
    FFocusedRow = row;
    FFocusedCol = col;
    if (TCustomRVFormattedData* host = FormattedHost())
        host->SetFocusedItem(GetMyItemNo(), rvData, itemNoInData);
}

bool TRVTableItemInfo::ActiveCellHasSelection()
{
    ValidateActiveCell();
    if (FActiveRow < 0)
        return false;
    auto* content = dynamic_cast<TCustomRVFormattedData*>(CellGrid->GetRow(FActiveRow)->GetCell(FActiveCol)->GetRVData());
    return content && content->SelectionExists(false, false);
}

// A null or foreign record is ignored, and so is a stored position at which the table finds no
// cell.
void TRVTableItemInfo::ActivateSubRVData(const TRVStoreSubRVData* storeSub)
{
    if (const auto* stored = dynamic_cast<const TRVTableStoreSubRVData*>(storeSub))
        if (StoredCell(stored->Row, stored->Col))
            SetActiveCell(stored->Row, stored->Col);
}

// The selection is dropped while GetRVData still leads to the shown content; the editor is
// destroyed last, once no cell counts as active.
void TRVTableItemInfo::DeactivateSubRVData()
{
    ValidateActiveCell();
    if (FActiveRow >= 0)
        if (auto* content = dynamic_cast<TCustomRVFormattedData*>(
                CellGrid->GetRow(FActiveRow)->GetCell(FActiveCol)->GetRVData()))
            content->Deselect(nullptr, false);
    FActiveRow = FActiveCol = -1;
    DestroyInplaceEditor(true);
}

void TRVTableItemInfo::UpdateSubRVDataCoords()
{
    if (TCustomRVFormattedData* host = FormattedHost())
        host->GetItemClientCoords(GetMyItemNo(), FClientLeft, FClientTop);
}

// --- keyboard focus among the cells -------------------------------------------------------------------

bool TRVTableItemInfo::MoveFocus(bool goForward, TCustomRVData*& rvData, int& itemNo)
{
    if (CellGrid->IsEmpty())
        return false;
    // The walk resumes at the focused cell. With none it starts at the first position, or going
    // backwards at the last, where GetMainCell turns a position under a merged cell into that
    // cell.
    ValidateFocusedCell();
    int row = FFocusedRow, col = FFocusedCol;
    TRVTableCellData* cell = StoredCell(row, col);
    if (!cell) {
        const int r = goForward ? 0 : RowCount() - 1;
        const int c = goForward ? 0 : ColCount() - 1;
        cell = CellGrid->GetMainCell(r, c, row, col);
        if (!cell) {
            FFocusedRow = FFocusedCol = -1;
            return false;
        }
        cell->FocusedItem = -1;
    }
    // Each cell is asked once; the walk ends after the last cell in reading order.
    while (true) {
        FFocusedRow = row;
        FFocusedCol = col;
        const int found = cell->FindNextFocusableItem(cell->FocusedItem, goForward, rvData, itemNo);
        // The result is stored even when it is -1, so a cell the focus leaves keeps no focused
        // item.
        cell->FocusedItem = found;
        if (found != -1)
            return true;
        if (!GetNeighbourCell(row, col, goForward)) {
            FFocusedRow = FFocusedCol = -1;
            return false;
        }
        cell = CellGrid->GetRow(row)->GetCell(col);
        cell->FocusedItem = -1;
    }
}

void TRVTableItemInfo::ClearFocus()
{
    ValidateFocusedCell();
    int mainRow = -1, mainCol = -1;
    if (FFocusedRow >= 0)
        if (TRVTableCellData* cell = CellGrid->GetMainCell(FFocusedRow, FFocusedCol, mainRow, mainCol))
            cell->ClearItemFocus();
    FFocusedRow = FFocusedCol = -1;
}

// Looks for the first cell that holds the control and remembers it as focused, so that MoveFocus
// goes on from there.
bool TRVTableItemInfo::AdjustFocusToControl(const TRVControl* control, TCustomRVData*& rvData, int& itemNo)
{
    for (int r = 0; r < RowCount(); ++r) {
        TRVTableRow* line = CellGrid->GetRow(r);
        for (int c = 0; c < line->Count(); ++c) {
            TRVTableCellData* cell = line->GetCell(c);
            const int found = cell ? cell->FindControlItemNo(control) : -1;
            if (found < 0)
                continue;
            FFocusedRow = r;
            FFocusedCol = c;
            cell->FocusedItem = found;
            TCustomRVItemInfo* item = cell->GetItem(found);
            item->AdjustFocusToControl(control, rvData, itemNo);
            // An item that answers true here is reported as the focused item of the cell itself,
            // replacing what the item put into rvData and itemNo.
            if (item->GetBoolValueEx(6, cell->GetRVStyle())) {
                rvData = cell;
                itemNo = found;
            }
            return true;
        }
    }
    return false;
}

// --- hyperlinks ------------------------------------------------------------------------------------------

void TRVTableItemInfo::BuildJumps(int left, int top, int& jumpNo, void* list)
{
    auto* jumps = static_cast<TRVList<TRVJumpInfo>*>(list);
    TCustomRVData* host = CellGrid->HostDocument;
    if (!jumps)
        return;
    for (int r = 0; r < RowCount(); ++r) {
        TRVTableRow* line = CellGrid->GetRow(r);
        for (int c = 0; c < line->Count(); ++c) {
            TRVTableCellData* cell = line->GetCell(c);
            if (!cell)
                continue;
            cell->FirstJumpNo = host ? host->FirstJumpNo : 0;
            // The cell being edited counts its hyperlinks through its editor, which numbers them.
            if (TRVTableInplaceEdit* editor = cell->GetCellEditor()) {
                // With jumpNo 4 and a host starting at 10 the editor numbers from 14; if it
                // reports 3 hyperlinks, jumpNo goes on at 7.
                editor->SetFirstJumpNo(jumpNo + (host ? host->FirstJumpNo : 0));
                jumpNo += editor->ActivateEditorJumps();
                continue;
            }
            // Entries from this count on are the cell's own and still need its offset. Those ahead
            // of it were there before and must not be shifted again.
            const int before = jumps->Count();
            cell->BuildJumpList(jumpNo, jumps);
            const int dx = left + cell->Left + ScaleH(CellHPadding);
            const int dy = top + cell->BoxTop() + ScaleV(CellVPadding) + cell->GetVAlignOffset();
            for (int i = before; i < jumps->Count(); ++i) {
                TRVJumpInfo& jump = *(*jumps)[i];
                jump.Left = RVClampCoord(static_cast<std::int64_t>(jump.Left) + dx);
                jump.Top = RVClampCoord(static_cast<std::int64_t>(jump.Top) + dy);
            }
        }
    }
}
