// The table item: construction, properties and their reflection, insertion, loading and undo
// hooks, and the table's answers as a container of sub-documents (its cells).
#include "richtext/table/RVTable.h"

#include "platform/Cursors.h"
#include "platform/Reflection.h"
#include "richtext/core/RVClasses.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/table/RVTInplace.h"

#include <mutex>

qv::TPenStyle TableGridPenStyle = qv::psDot;
qv::TColor TableGridColor = qv::clBtnFace;

// Orders stored cell positions in reading order: the row decides, and the column only within one
// row. Row 1, column 4 against row 2, column 0 gives 1 - 2 = -1; in the same row, column 3 against
// column 1 gives 2.
int TRVTableStoreSubRVData::Compare(const TRVStoreSubRVData& other) const
{
    const auto* o = dynamic_cast<const TRVTableStoreSubRVData*>(&other);
    // A location of another kind, which has no row and column to compare, counts as equal.
    if (!o)
        return 0;
    return Row == o->Row ? Col - o->Col : Row - o->Row;
}

// --- construction ------------------------------------------------------------------------------

TRVTableItemInfo::TRVTableItemInfo(TCustomRVData* rvData)
    : TRVFullLineItemInfo(rvData)
{
    Init(1, 1, rvData);
}

TRVTableItemInfo::TRVTableItemInfo(int rowCount, int colCount, TCustomRVData* rvData)
    : TRVFullLineItemInfo(rvData)
{
    Init(rowCount, colCount, rvData);
}

std::unique_ptr<TRVTableItemInfo> TRVTableItemInfo::CreateWithSize(int rowCount, int colCount, TCustomRVData* rvData)
{
    return std::make_unique<TRVTableItemInfo>(rowCount, colCount, rvData);
}

// Shared by both constructors. Negative sizes throw before anything is registered or built, while
// zero passes, so the other methods have to cope with a grid that has no rows or no columns.
void TRVTableItemInfo::Init(int rowCount, int colCount, TCustomRVData* rvData)
{
    if (rowCount < 0 || colCount < 0)
        throw EZozaRizaError("Invalid row or column index");
    RegisterTableItemKind();
    qv::LoadCursorResource(crRVSelectCol, "RV_SELECTCOL_CURSOR");
    qv::LoadCursorResource(crRVSelectRow, "RV_SELECTROW_CURSOR");
    StyleNo = rvsTable;
    // The mark stays until Inserted has registered the items of the cells, or until BeforeLoading
    // takes it away for formats that leave this to AfterLoading.
    TableState = rvtsJustCreated;
    CellGrid = std::make_unique<TRVTableRows>(rowCount, colCount, rvData, this);
}

// The order matters: the editor closes first because it holds the items of its cell, then the
// document drops its references to the table, then the cells are emptied, and the grid goes last
// because the earlier steps reach the document and the cells through it.
TRVTableItemInfo::~TRVTableItemInfo()
{
    // An open cell editor goes without handing its actions over; a border drag's guide goes.
    DestroyInplaceEditor(false);
    // MovingToUndoList sets HostDocument to null, so a table destroyed while it lies in an undo
    // record skips this block and leaves the document alone.
    if (TCustomRVFormattedData* host = FormattedHost()) {
        host->UnassignXorDrawing(&TRVTableItemInfo::DrawResizeGuide, this);
        host->ForgetCachedItem(this);
        // The document must not keep a cell of this table as its active sub-document.
        if (host->GetActiveSubRVDataItem() == this)
            host->StoreActiveSubRVData(nullptr);
    }
    // The cells are emptied while the table is whole: their list markers and sequence items
    // leave the root document's numbering lists through it, so none stays there freed.
    if (CellGrid)
        for (int r = 0; r < CellGrid->Count(); ++r) {
            TRVTableRow* row = CellGrid->GetRow(r);
            for (int c = 0; c < row->Count(); ++c)
                if (TRVTableCellData* cell = row->GetCell(c))
                    cell->Clear();
        }
    FFormattingInfo.Clear();
    CellGrid.reset();
}

// Makes a table of one row and one column; neither the size nor the properties nor the cells of
// this table are carried over.
std::unique_ptr<TCustomRVItemInfo> TRVTableItemInfo::NewInstance(TCustomRVData* rvData) const
{
    return std::make_unique<TRVTableItemInfo>(rvData);
}

// Null when the grid or its document is absent, and also when the document is of a class without
// formatting, so callers have to test the answer.
TCustomRVFormattedData* TRVTableItemInfo::FormattedHost() const
{
    return dynamic_cast<TCustomRVFormattedData*>(CellGrid ? CellGrid->HostDocument : nullptr);
}

// --- device scaling --------------------------------------------------------------------------------

int TRVTableItemInfo::ScaleH(int n) const
{
    // Without scale info the length stays in screen pixels. With 96 pixels per inch on the screen
    // and 192 on the device, a length of 4 becomes 4 * 192 / 96 = 8.
    return FScaleInfo ? RVMulDiv(n, FScaleInfo->ppixDevice, FScaleInfo->ppixScreen) : n;
}

int TRVTableItemInfo::ScaleV(int n) const
{
    // Uses the vertical resolutions, since a device may have different ones for its two
    // directions; heights passed to ScaleH would come out wrong there.
    return FScaleInfo ? RVMulDiv(n, FScaleInfo->ppiyDevice, FScaleInfo->ppiyScreen) : n;
}

// --- the grid as the item sees it ------------------------------------------------------------------

void TRVTableItemInfo::CheckPosition(int row, int col) const
{
    // A table of 3 rows and 2 columns takes rows 0 to 2 and columns 0 to 1. Without rows or
    // columns every position throws.
    if (row < 0 || col < 0 || row >= RowCount() || col >= ColCount())
        throw EZozaRizaError("Invalid row or column index");
}

// Throws for a position outside the grid, but a position inside it can still give null, where a
// merged cell covers the slot. To get the covering cell, ask the grid's GetMainCell instead.
TRVTableCellData* TRVTableItemInfo::GetCell(int row, int col) const
{
    CheckPosition(row, col);
    return CellGrid->GetRow(row)->GetCell(col);
}

// Both results are set to -1 first and stay so for null, for a document that is not a cell, and
// for a cell of another table, which includes the cells of a table nested in this one.
void TRVTableItemInfo::GetCellPosition(const TCustomRVData* rvData, int& row, int& col) const
{
    row = -1;
    col = -1;
    const auto* cell = dynamic_cast<const TRVTableCellData*>(rvData);
    if (!cell || cell->GetTable() != this)
        return;
    row = cell->GetRowIndex();
    col = cell->GetColIndex();
}

// The number is cached, but items added or removed before the table shift it. The cached value
// therefore counts only while it is in range and the document still has this very table there;
// otherwise the document is searched again. The range test has to come before GetItem. Without a
// document the answer is -1.
int TRVTableItemInfo::GetMyItemNo()
{
    TCustomRVData* host = CellGrid ? CellGrid->HostDocument : nullptr;
    if (!host)
        return -1;
    if (m_myItemNo < 0 || m_myItemNo >= host->GetItemCount() || host->GetItem(m_myItemNo) != this)
        m_myItemNo = host->GetItemNo(this);
    return m_myItemNo;
}

// Climbs from the table's document to the outermost one, keeping at each level the number of the
// item that contains the level below. For a table that is item 2 of a cell whose own table is item
// 5 of the root document, the number goes from 2 to 5, and the next GetParentInfo gives a negative
// number and ends the climb. RVMaxNestingDepth bounds the loop.
int TRVTableItemInfo::GetRootItemNo()
{
    int itemNo = GetMyItemNo();
    TCustomRVData* data = CellGrid->HostDocument;
    for (int depth = 0; data && depth < RVMaxNestingDepth; ++depth) {
        int parentNo = -1;
        std::unique_ptr<TRVStoreSubRVData> location;
        data->GetParentInfo(parentNo, location);
        if (parentNo < 0)
            break;
        itemNo = parentNo;
        data = data->GetAbsoluteParentData();
    }
    return itemNo;
}

// Goes by the absolute root, so a table nested in cells finds the same control as the table around
// it. Null when there is no document or when the root is not the document of a control.
TCustomZozaRiza* TRVTableItemInfo::RootControl() const
{
    TCustomRVData* host = CellGrid ? CellGrid->HostDocument : nullptr;
    auto* root = host ? dynamic_cast<TZozaRizaRVData*>(host->GetAbsoluteRootData()) : nullptr;
    return root ? root->ZozaRiza : nullptr;
}

// Asks for a new spelling check from the start of the table's item onwards. Does nothing when the
// table is in no document, is not found there, or has no control.
void TRVTableItemInfo::RespellLater()
{
    const int itemNo = CellGrid && CellGrid->HostDocument ? GetMyItemNo() : -1;
    if (itemNo < 0)
        return;
    if (TCustomZozaRiza* control = RootControl())
        control->LaterSpellCheckFrom(CellGrid->HostDocument, itemNo, 0);
}

// --- kind properties and the lifecycle hooks ---------------------------------------------------------

bool TRVTableItemInfo::GetBoolValue(int prop) const
{
    switch (prop) {
    case 3:
    case 4:
    case 5:
    case 9:
    case 11: return true;
    default: return TRVFullLineItemInfo::GetBoolValue(prop);
    }
}

bool TRVTableItemInfo::GetBoolValueEx(int prop, const TRVStyle* rvStyle) const
{
    return prop == 1 ? false : TRVFullLineItemInfo::GetBoolValueEx(prop, rvStyle);
}

// Ties the table and its cells to the document before it becomes an item there. Both state bits
// are cleared first and set again only for a real document, so a null document leaves the table
// marked as not inserted. Edit mode goes by the root document, so a table inside a cell of an
// editor is in edit mode too.
void TRVTableItemInfo::Inserting(TCustomRVData* rvData, std::string& text, bool safe)
{
    CellGrid->HostDocument = rvData;
    TableState &= ~(rvtsInserted | rvtsEditMode);
    if (rvData) {
        TableState |= rvtsInserted;
        if (dynamic_cast<TRVEditRVData*>(rvData->GetRootData()))
            TableState |= rvtsEditMode;
    }
    for (int r = 0; r < RowCount(); ++r) {
        TRVTableRow* row = CellGrid->GetRow(r);
        for (int c = 0; c < row->Count(); ++c)
            if (TRVTableCellData* cell = row->GetCell(c)) {
                // No stored cell enters the document without an item; an empty one gets an empty
                // text first, so that the notification below already includes it.
                if (cell->GetItemCount() == 0)
                    cell->AddTextA("", 0, 0);
                // The cell learns its row and column before its items are notified, so that
                // whatever they ask about their place is answered for the present grid.
                cell->SetRowRef(row, c);
                cell->NotifyItemsInserting(cell, safe);
            }
    }
    TRVFullLineItemInfo::Inserting(rvData, text, safe);
}

namespace {

// Registers every item of every cell in the numbering lists and passes on what happened.
template <class Each>
void ForEachCell(TRVTableRows& grid, Each each)
{
    for (int r = 0; r < grid.Count(); ++r) {
        TRVTableRow* row = grid.GetRow(r);
        for (int c = 0; c < row->Count(); ++c)
            if (TRVTableCellData* cell = row->GetCell(c))
                each(*cell, r, c);
    }
}

}

// Enters the sequence items and list markers of the cells in the document's lists, once: only a
// table still marked rvtsJustCreated gets past the first test, so a repeated call does not
// register the same items again.
void TRVTableItemInfo::Inserted(TCustomRVData* rvData, int itemNo)
{
    TRVFullLineItemInfo::Inserted(rvData, itemNo);
    if (!(TableState & rvtsJustCreated) || !rvData)
        return;
    // Without this flag the document has to have a parent. If it has none, the method leaves with
    // rvtsJustCreated still set, so that a later call can do the registration.
    if (!(rvData->GetFlags() & 256)) {
        int parentNo = -1;
        std::unique_ptr<TRVStoreSubRVData> location;
        rvData->GetParentInfo(parentNo, location);
        if (parentNo < 0)
            return;
    }
    // The mark is cleared when the method is left from here on, also by an exception. The early
    // returns above come before this object exists and so keep the mark, which is still set while
    // the cells are being registered.
    struct Clear {
        TRVTableStates& state;
        ~Clear() { state &= ~rvtsJustCreated; }
    } clear{TableState};
    ForEachCell(*CellGrid, [](TRVTableCellData& cell, int, int) {
        for (int i = 0; i < cell.GetItemCount(); ++i) {
            // An item is registered before its own Inserted runs. When that item is a nested
            // table, the call goes through this same method for the inner cells.
            cell.AddSeqInList(i);
            cell.AddMarkerInList(i);
            cell.GetItem(i)->Inserted(&cell, i);
        }
    });
}

// For these three formats the mark goes before loading, so that Inserted skips the cells and only
// AfterLoading registers their items. If both did it, the items would be entered in the lists
// twice.
void TRVTableItemInfo::BeforeLoading(TRVLoadFormat format)
{
    if (format == 2 || format == 3 || format == 5)
        TableState &= ~rvtsJustCreated;
}

void TRVTableItemInfo::AfterLoading(TRVLoadFormat format)
{
    ForEachCell(*CellGrid, [format](TRVTableCellData& cell, int, int) {
        for (int i = 0; i < cell.GetItemCount(); ++i) {
            cell.AddSeqInList(i);
            cell.AddMarkerInList(i);
            cell.GetItem(i)->AfterLoading(format);
        }
    });
}

void TRVTableItemInfo::MovingToUndoList(int itemNo, TCustomRVData* rvData, void* undoInfo)
{
    // The editor's actions were handed over before the deletion began; its items go back into
    // the cell, which moves to the record with the others.
    DestroyInplaceEditor(false);
    // The grid takes the width before the height, so the column count comes first. The cells are
    // detached while HostDocument is still set; once it is null, FormattedHost answers null and
    // GetMyItemNo answers -1.
    if (CellGrid->Count() > 0)
        CellGrid->DetachCells(0, 0, ColCount(), RowCount(), undoInfo);
    CellGrid->HostDocument = nullptr;
    TRVFullLineItemInfo::MovingToUndoList(itemNo, rvData, undoInfo);
}

// Reverses MovingToUndoList in the opposite order: the document is set first, so that the cells
// are attached to a grid that already knows where it belongs.
void TRVTableItemInfo::MovingFromUndoList(int itemNo, TCustomRVData* rvData)
{
    CellGrid->HostDocument = rvData;
    if (CellGrid->Count() > 0)
        CellGrid->AttachCells(0, 0, ColCount(), RowCount());
    TRVFullLineItemInfo::MovingFromUndoList(itemNo, rvData);
}

bool TRVTableItemInfo::OwnsControl(const TRVControl* control) const
{
    for (int r = 0; r < RowCount(); ++r) {
        TRVTableRow* row = CellGrid->GetRow(r);
        for (int c = 0; c < row->Count(); ++c)
            if (TRVTableCellData* cell = row->GetCell(c))
                if (cell->FindControlItemNo(control) >= 0)
                    return true;
    }
    return false;
}

// --- sub-documents ---------------------------------------------------------------------------------

TCustomRVData* TRVTableItemInfo::GetSubRVDataAt(int x, int y)
{
    int row = -1, col = -1;
    // GetCellAt takes the column before the row, the reverse of GetCell and GetMainCell.
    if (!GetCellAt(x, y, col, row))
        return nullptr;
    // Answers through the cell's GetRVData, whereas GetSubRVData below hands out the cell object
    // itself.
    return CellGrid->GetRow(row)->GetCell(col)->GetRVData();
}

bool TRVTableItemInfo::GetNeighbourCell(int& row, int& col, bool forward) const
{
    // Reading order over stored cells: left to right, then the next row.
    int r = row, c = col;
    // The search works on copies, so row and col change only when a cell is found. In a grid of 2
    // rows and 3 columns, going forward from row 0, column 2 the column wraps to 0 and the row
    // becomes 1; going back from row 0, column 0 the row becomes -1 and the answer is false. Slots
    // without a stored cell are stepped over.
    const int rows = RowCount(), cols = ColCount();
    // Without columns the wrap below would still ask a row for its cell 0, which does not exist.
    if (cols == 0)
        return false;
    while (true) {
        if (forward) {
            if (++c >= cols) {
                c = 0;
                ++r;
            }
            if (r >= rows)
                return false;
        } else {
            if (--c < 0) {
                c = cols - 1;
                --r;
            }
            if (r < 0)
                return false;
        }
        if (CellGrid->GetRow(r)->GetCell(c)) {
            row = r;
            col = c;
            return true;
        }
    }
}

// Walks the cells for callers that treat the table as a container. storeState carries the position
// between calls: a walk starts with rvdFirst or rvdLast and passes the same object back with
// rvdNext or rvdPrev, until null comes back and storeState is emptied.
TCustomRVData* TRVTableItemInfo::GetSubRVData(std::unique_ptr<TRVStoreSubRVData>& storeState,
    TRVSubRVDataPos position)
{
    if (CellGrid->IsEmpty()) {
        storeState.reset();
        return nullptr;
    }
    auto answer = [&](int row, int col) -> TCustomRVData* {
        storeState = std::make_unique<TRVTableStoreSubRVData>(row, col);
        return CellGrid->GetRow(row)->GetCell(col);
    };
    switch (position) {
    case rvdFirst: return answer(0, 0);
    case rvdLast: {
        int row = RowCount() - 1, col = ColCount() - 1;
        // The last slot may be covered by a merged cell and then holds none, so the search goes
        // back to the nearest stored cell. When the two lower cells of a 2 by 2 table are merged,
        // row 1, column 1 is empty and row 1, column 0 is the answer.
        if (!CellGrid->GetRow(row)->GetCell(col) && !GetNeighbourCell(row, col, false)) {
            storeState.reset();
            return nullptr;
        }
        return answer(row, col);
    }
    case rvdChosenUp:
    case rvdChosenDown: {
        storeState.reset();
        int top, left, cols, rows;
        // A cell selection goes before the active cell. rvdChosenUp takes its last slot and
        // rvdChosenDown its first: with top 1, left 0, 2 rows and 3 columns these are row 2,
        // column 2 and row 1, column 0. GetMainCell then turns a covered slot into the cell that
        // covers it.
        if (GetNormalizedSelectionBounds(true, top, left, cols, rows)) {
            int mainRow, mainCol;
            const int r = position == rvdChosenUp ? top + rows - 1 : top;
            const int c = position == rvdChosenUp ? left + cols - 1 : left;
            if (!CellGrid->GetMainCell(r, c, mainRow, mainCol))
                return nullptr;
            return answer(mainRow, mainCol);
        }
        // The active position may be out of date after rows or columns have changed. After this
        // call it is either -1 or the main slot of a stored cell, so it can be used without
        // further tests.
        ValidateActiveCell();
        if (FActiveRow < 0)
            return nullptr;
        return answer(FActiveRow, FActiveCol);
    }
    case rvdNext:
    case rvdPrev: {
        // The position is moved inside the caller's object, so no new one is made for each step.
        // With no position, or with one of another kind, the answer is null and the object is left
        // as it is.
        auto* stored = dynamic_cast<TRVTableStoreSubRVData*>(storeState.get());
        if (!stored)
            return nullptr;
        int row = stored->Row, col = stored->Col;
        if (!GetNeighbourCell(row, col, position == rvdNext)) {
            storeState.reset();
            return nullptr;
        }
        stored->Row = row;
        stored->Col = col;
        return CellGrid->GetRow(row)->GetCell(col);
    }
    }
    storeState.reset();
    return nullptr;
}

void TRVTableItemInfo::MarkStylesInUse(TRVDeleteUnusedStylesData& data)
{
    TRVFullLineItemInfo::MarkStylesInUse(data);
    // A style used only inside cells has to be marked here, or it would count as unused.
    // UpdateStyles below visits the same cells afterwards, so the two must keep covering the same
    // items.
    ForEachCell(*CellGrid, [&data](TRVTableCellData& cell, int, int) { cell.GetRVData()->MarkItemStylesInUse(data); });
}

void TRVTableItemInfo::UpdateStyles(TRVDeleteUnusedStylesData& data)
{
    TRVFullLineItemInfo::UpdateStyles(data);
    ForEachCell(*CellGrid, [&data](TRVTableCellData& cell, int, int) { cell.UpdateItemStyles(data); });
}

int TRVTableItemInfo::GetSoftPageBreakOffset(int row) const
{
    // A row outside the list, also a negative one, gives the full height. With three row starts,
    // row 3 therefore means the bottom edge of the table.
    if (row >= 0 && row < FFormattingInfo.RowStarts.Count())
        return FFormattingInfo.RowStarts[row];
    return FFormattingInfo.Height;
}

void TRVTableItemInfo::ClearSoftPageBreaks()
{
    ForEachCell(*CellGrid, [](TRVTableCellData& cell, int, int) { cell.RemoveSoftPageBreaks(); });
}

bool TRVTableItemInfo::SetExtraStrProperty(int prop, const std::string& value)
{
    if (prop == rvespImageFileName) {
        BackgroundFileName = value;
        return true;
    }
    return TRVFullLineItemInfo::SetExtraStrProperty(prop, value);
}

bool TRVTableItemInfo::GetExtraStrProperty(int prop, std::string& value) const
{
    if (prop == rvespImageFileName) {
        value = BackgroundFileName;
        return true;
    }
    return TRVFullLineItemInfo::GetExtraStrProperty(prop, value);
}

bool TRVTableItemInfo::HeadingRowsComplete() const
{
    // A heading count larger than the table is cut to its row count. Without heading rows the
    // answer is false.
    const int r = std::min(HeadingRowCount, RowCount());
    if (r <= 0)
        return false;
    for (int c = 0; c < ColCount(); ++c) {
        int mainRow, mainCol;
        // Only the last heading row needs looking at, since a cell that reaches below the heading
        // has to cover it. With 2 heading rows, a cell starting in row 1 with a span of 2 ends in
        // row 1 + 2 - 1 = 2, past row 1, so the heading is not complete; one starting in row 0
        // with that span ends in row 1 and fits.
        TRVTableCellData* cell = CellGrid->GetMainCell(r - 1, c, mainRow, mainCol);
        if (cell && mainRow + cell->RowSpan - 1 > r - 1)
            return false;
    }
    return true;
}

bool TRVTableItemInfo::HasPageBreakRows(int firstRow, int lastRow) const
{
    // As table printing counts them, the first row after the heading rows is not looked at.
    if (firstRow < 0)
        firstRow = HeadingRowCount + 1;
    if (lastRow < 0)
        lastRow = RowCount() - 1;
    // A last row past the end is cut to the table. For a table without rows it becomes -1, the
    // loop does not run and the answer is false.
    lastRow = std::min(lastRow, RowCount() - 1);
    for (int r = std::max(firstRow, 0); r <= lastRow; ++r)
        if (CellGrid->GetRow(r)->PageBreakBefore)
            return true;
    return false;
}

bool TRVTableItemInfo::IsSelectedInParent()
{
    auto* host = FormattedHost();
    if (!host)
        return false;
    // A table nested in a completely selected cell counts as selected, whatever the selection
    // bounds inside that cell say.
    if (auto* cell = dynamic_cast<TRVTableCellData*>(host))
        if (cell->StateFlags & rvstCompletelySelected)
            return true;
    int startNo, endNo, startOffs, endOffs;
    host->GetItemSelectionBounds(startNo, endNo, startOffs, endOffs, true);
    if (startNo < 0 || endNo < 0)
        return false;
    const int me = GetMyItemNo();
    // The table is one item with offset 0 before it and 1 after it. For a table at item 3, a
    // selection from item 3, offset 0 to item 3, offset 1 takes it in; one that starts at item 3,
    // offset 1 begins behind it, and one that ends at item 3, offset 0 stops before it.
    const bool startsBefore = startNo < me || (startNo == me && startOffs == 0);
    const bool endsAfter = endNo > me || (endNo == me && endOffs == 1);
    return startsBefore && endsAfter;
}

// Resets only a position outside the grid. Unlike ValidateActiveCell it does not move a covered
// slot to its main cell, so the focused position may still have no stored cell.
void TRVTableItemInfo::ValidateFocusedCell()
{
    if (FFocusedRow < 0 || FFocusedCol < 0 || FFocusedRow >= RowCount() || FFocusedCol >= ColCount()) {
        FFocusedRow = -1;
        FFocusedCol = -1;
    }
}

// Makes the active position usable after the grid has changed: out of range it becomes -1 in both
// fields, and inside a merged cell it moves to that cell's main slot. Row and column are reset
// together, so testing the row alone is enough.
void TRVTableItemInfo::ValidateActiveCell()
{
    if (FActiveRow < 0 || FActiveCol < 0 || FActiveRow >= RowCount() || FActiveCol >= ColCount()) {
        FActiveRow = -1;
        FActiveCol = -1;
        return;
    }
    int mainRow, mainCol;
    if (CellGrid->GetMainCell(FActiveRow, FActiveCol, mainRow, mainCol)) {
        FActiveRow = mainRow;
        FActiveCol = mainCol;
    } else {
        FActiveRow = -1;
        FActiveCol = -1;
    }
}

// --- reflection ------------------------------------------------------------------------------------

namespace {

using qv::ClassInfo;
using qv::PropertyInfo;
using qv::PropKind;
using qv::Variant;

// Wraps a typed getter and setter in functions that take untyped pointers. The casts back to T
// check nothing, so an object must be passed only with the class description made for its own
// type, and as a pointer to exactly that type rather than to a base class.
template <class T, class Get, class Set>
PropertyInfo Prop(std::string name, PropKind kind, std::string typeName, Get get, Set set, Variant def,
    std::shared_ptr<const qv::ValueNameTable> names = nullptr)
{
    PropertyInfo p;
    p.Name = std::move(name);
    p.Kind = kind;
    p.TypeName = std::move(typeName);
    p.Get = [get](const void* object) { return Variant(get(*static_cast<const T*>(object))); };
    p.Set = [set](void* object, const Variant& value) { set(*static_cast<T*>(object), value); };
    p.Default = std::move(def);
    p.Names = std::move(names);
    return p;
}

// An integer property of a table written through its setter.
#define QV_TABLE_INT(name, def, setter)                                                                               \
    Prop<TRVTableItemInfo>(                                                                                            \
        #name, PropKind::Integer, "Integer", [](const TRVTableItemInfo& t) { return t.name; },                       \
        [](TRVTableItemInfo& t, const Variant& v) { t.setter(v.AsInteger()); }, Variant(def))
// Colours written through this macro go straight into the field, without a setter. The field's
// name is also the property's name, so renaming a field changes the name under which its value is
// looked up.
#define QV_TABLE_COLOR(name, def)                                                                                     \
    Prop<TRVTableItemInfo>(                                                                                            \
        #name, PropKind::Integer, "TColor", [](const TRVTableItemInfo& t) { return static_cast<int>(t.name); },      \
        [](TRVTableItemInfo& t, const Variant& v) { t.name = v.AsInteger(); }, Variant(static_cast<int>(def)),       \
        qv::ColorNameTable())

// Both pointers are filled in by RegisterTableClasses and null before it, so read them through
// ReflectionClass and CellReflectionClass, which make sure that it has run.
const ClassInfo* g_tableClass = nullptr;
const ClassInfo* g_cellClass = nullptr;

// Describes the properties of table and cell by name, type, accessors and default. The name lists
// are matched by position, so their order has to follow the enumerations: a name put in the middle
// would shift the meaning of all names after it.
void RegisterTableClasses()
{
    namespace R = qv::Reflection;
    const auto borderStyles = qv::ValueNameTable::Ordinals(
        {"rvtbRaised", "rvtbLowered", "rvtbColor", "rvtbRaisedColor", "rvtbLoweredColor"});
    const auto vAligns = qv::ValueNameTable::Ordinals({"rvcTop", "rvcMiddle", "rvcBottom", "rvcVDefault"});
    const auto backStyles
        = qv::ValueNameTable::Ordinals({"rvbsColor", "rvbsStretched", "rvbsTiled", "rvbsCentered"});
    using T = TRVTableItemInfo;

    // Null when the class is not registered yet; VisibleBorders is then left out of both classes
    // without an error. EnsureClasses registers the style sheet's classes first for this reason.
    const ClassInfo* boolRect = R::FindClass("TRVBooleanRect");
    ClassInfo& table = R::RegisterClass("TRVTableItemInfo", nullptr);
    // The value is a set with one bit for each name, in the order of the list. The default 31 is 1
    // + 2 + 4 + 8 + 16, the first five names.
    table.AddProperty(Prop<T>(
        "Options", PropKind::Set, "TRVTableOptions", [](const T& t) { return static_cast<int>(t.Options); },
        [](T& t, const Variant& v) { t.Options = static_cast<TRVTableOptions>(v.AsInteger()); }, Variant(31),
        qv::ValueNameTable::Ordinals({"rvtoEditing", "rvtoRowSizing", "rvtoColSizing", "rvtoRowSelect",
            "rvtoColSelect", "rvtoNoCellSelect", "rvtoRTFSaveCellPixelBestWidth", "rvtoRTFAllowAutofit",
            "rvtoHideGridLines", "rvtoOverlappingCorners", "rvtoCellBelowBorders", "rvtoIgnoreContentWidth",
            "rvtoIgnoreContentHeight"})));
    table.AddProperty(Prop<T>(
        "PrintOptions", PropKind::Set, "TRVTablePrintOptions",
        [](const T& t) { return static_cast<int>(t.PrintOptions); },
        [](T& t, const Variant& v) { t.PrintOptions = static_cast<TRVTablePrintOptions>(v.AsInteger()); },
        Variant(3), qv::ValueNameTable::Ordinals({"rvtoHalftoneBorders", "rvtoRowsSplit", "rvtoWhiteBackground"})));
    table.AddProperty(QV_TABLE_INT(BestWidth, 0, SetBestWidth));
    // Through the setter, so that a colour written by name (undo, redo, the properties dialog)
    // reaches an open cell editor.
    table.AddProperty(Prop<T>(
        "Color", PropKind::Integer, "TColor", [](const T& t) { return static_cast<int>(t.Color); },
        [](T& t, const Variant& v) { t.SetColor(v.AsInteger()); }, Variant(static_cast<int>(qv::clWindow)),
        qv::ColorNameTable()));
    table.AddProperty(Prop<T>(
        "BackgroundStyle", PropKind::Enumeration, "TRVItemBackgroundStyle",
        [](const T& t) { return static_cast<int>(t.GetBackgroundStyle()); },
        [](T& t, const Variant& v) { t.SetBackgroundStyle(static_cast<TRVItemBackgroundStyle>(v.AsInteger())); },
        Variant(0), backStyles));
    table.AddProperty(Prop<T>(
        "HeadingRowCount", PropKind::Integer, "Integer", [](const T& t) { return t.HeadingRowCount; },
        [](T& t, const Variant& v) { t.HeadingRowCount = v.AsInteger(); }, Variant(0)));
    table.AddProperty(Prop<T>(
        "TextRowSeparator", PropKind::String, "String", [](const T& t) { return t.TextRowSeparator; },
        [](T& t, const Variant& v) { t.TextRowSeparator = v.AsString(); }, Variant(std::string("\r\n"))));
    table.AddProperty(Prop<T>(
        "TextColSeparator", PropKind::String, "String", [](const T& t) { return t.TextColSeparator; },
        [](T& t, const Variant& v) { t.TextColSeparator = v.AsString(); }, Variant(std::string("\r\n"))));
    table.AddProperty(QV_TABLE_INT(BorderWidth, 0, SetBorderWidth));
    table.AddProperty(QV_TABLE_COLOR(BorderColor, qv::clWindowText));
    table.AddProperty(QV_TABLE_COLOR(BorderLightColor, qv::clBtnHighlight));
    table.AddProperty(Prop<T>(
        "BorderStyle", PropKind::Enumeration, "TRVTableBorderStyle",
        [](const T& t) { return static_cast<int>(t.BorderStyle); },
        [](T& t, const Variant& v) { t.SetBorderStyle(static_cast<TRVTableBorderStyle>(v.AsInteger())); },
        Variant(0), borderStyles));
    table.AddProperty(QV_TABLE_INT(BorderVSpacing, 2, SetBorderVSpacing));
    table.AddProperty(QV_TABLE_INT(BorderHSpacing, 2, SetBorderHSpacing));
    if (boolRect) {
        PropertyInfo visible;
        visible.Name = "VisibleBorders";
        visible.Kind = PropKind::Object;
        visible.TypeName = boolRect->Name();
        // The reference points into the table itself and is writable, so changes made through it
        // reach the table at once, and it must not outlive the table.
        visible.GetObject = [boolRect](const void* object) {
            return qv::ObjectRef{const_cast<TRVBooleanRect*>(&static_cast<const T*>(object)->VisibleBorders),
                boolRect};
        };
        table.AddProperty(std::move(visible));
    }
    table.AddProperty(QV_TABLE_INT(CellBorderWidth, 0, SetCellBorderWidth));
    table.AddProperty(QV_TABLE_COLOR(CellBorderColor, qv::clWindowText));
    table.AddProperty(QV_TABLE_COLOR(CellBorderLightColor, qv::clBtnHighlight));
    // Equal paddings are stored as CellPadding; different ones each as its own property.
    PropertyInfo hPadding = QV_TABLE_INT(CellHPadding, 1, SetCellHPadding);
    // With both paddings 4 only CellPadding is stored. With 4 across and 2 down both single
    // properties are stored, and with 4 across and 1 down only this one, because 1 is the default
    // of the other.
    hPadding.Stored = [](const void* o) {
        const T& t = *static_cast<const T*>(o);
        return t.CellHPadding != t.CellVPadding && t.CellHPadding != 1;
    };
    table.AddProperty(std::move(hPadding));
    PropertyInfo vPadding = QV_TABLE_INT(CellVPadding, 1, SetCellVPadding);
    vPadding.Stored = [](const void* o) {
        const T& t = *static_cast<const T*>(o);
        return t.CellVPadding != t.CellHPadding && t.CellVPadding != 1;
    };
    table.AddProperty(std::move(vPadding));
    PropertyInfo padding = Prop<T>(
        "CellPadding", PropKind::Integer, "Integer", [](const T& t) { return t.GetCellPadding(); },
        [](T& t, const Variant& v) { t.SetCellPadding(v.AsInteger()); }, Variant(1));
    // The counterpart of the two conditions above: it holds only when the paddings are equal, so
    // the common property and a single one are not stored together. When both are 1, none of the
    // three is stored.
    padding.Stored = [](const void* o) {
        const T& t = *static_cast<const T*>(o);
        return t.CellHPadding == t.CellVPadding && t.CellHPadding != 1;
    };
    table.AddProperty(std::move(padding));
    // The default 1 is rvtbLowered in the list above, while the table's own BorderStyle defaults
    // to 0, rvtbRaised.
    table.AddProperty(Prop<T>(
        "CellBorderStyle", PropKind::Enumeration, "TRVTableBorderStyle",
        [](const T& t) { return static_cast<int>(t.CellBorderStyle); },
        [](T& t, const Variant& v) { t.SetCellBorderStyle(static_cast<TRVTableBorderStyle>(v.AsInteger())); },
        Variant(1), borderStyles));
    table.AddProperty(QV_TABLE_INT(VRuleWidth, 0, SetVRuleWidth));
    table.AddProperty(QV_TABLE_COLOR(VRuleColor, qv::clWindowText));
    table.AddProperty(QV_TABLE_INT(HRuleWidth, 0, SetHRuleWidth));
    table.AddProperty(QV_TABLE_COLOR(HRuleColor, qv::clWindowText));
    table.AddProperty(QV_TABLE_INT(CellVSpacing, 2, SetCellVSpacing));
    table.AddProperty(QV_TABLE_INT(CellHSpacing, 2, SetCellHSpacing));
    table.AddProperty(Prop<T>(
        "VOutermostRule", PropKind::Boolean, "Boolean", [](const T& t) { return t.VOutermostRule; },
        [](T& t, const Variant& v) { t.VOutermostRule = v.AsBoolean(); }, Variant(false)));
    table.AddProperty(Prop<T>(
        "HOutermostRule", PropKind::Boolean, "Boolean", [](const T& t) { return t.HOutermostRule; },
        [](T& t, const Variant& v) { t.HOutermostRule = v.AsBoolean(); }, Variant(false)));
    table.AddProperty(Prop<T>(
        "RightToLeftRows", PropKind::Boolean, "Boolean", [](const T& t) { return t.RightToLeftRows; },
        [](T& t, const Variant& v) { t.RightToLeftRows = v.AsBoolean(); }, Variant(false)));

    using C = TRVTableCellData;
    ClassInfo& cell = R::RegisterClass("TRVTableCellData", nullptr);
    cell.AddProperty(Prop<C>(
        "Color", PropKind::Integer, "TColor", [](const C& c) { return static_cast<int>(c.Color); },
        [](C& c, const Variant& v) { c.SetColor(v.AsInteger()); }, Variant(static_cast<int>(qv::clNone)),
        qv::ColorNameTable()));
    cell.AddProperty(Prop<C>(
        "BorderColor", PropKind::Integer, "TColor", [](const C& c) { return static_cast<int>(c.BorderColor); },
        [](C& c, const Variant& v) { c.BorderColor = v.AsInteger(); }, Variant(static_cast<int>(qv::clNone)),
        qv::ColorNameTable()));
    cell.AddProperty(Prop<C>(
        "BorderLightColor", PropKind::Integer, "TColor",
        [](const C& c) { return static_cast<int>(c.BorderLightColor); },
        [](C& c, const Variant& v) { c.BorderLightColor = v.AsInteger(); }, Variant(static_cast<int>(qv::clNone)),
        qv::ColorNameTable()));
    cell.AddProperty(Prop<C>(
        "BestWidth", PropKind::Integer, "TRVHTMLLength", [](const C& c) { return c.BestWidth; },
        [](C& c, const Variant& v) { c.SetBestWidth(v.AsInteger()); }, Variant(0)));
    cell.AddProperty(Prop<C>(
        "BestHeight", PropKind::Integer, "Integer", [](const C& c) { return c.BestHeight; },
        [](C& c, const Variant& v) { c.SetBestHeight(v.AsInteger()); }, Variant(0)));
    if (boolRect) {
        PropertyInfo visible;
        visible.Name = "VisibleBorders";
        visible.Kind = PropKind::Object;
        visible.TypeName = boolRect->Name();
        visible.GetObject = [boolRect](const void* object) {
            return qv::ObjectRef{const_cast<TRVBooleanRect*>(&static_cast<const C*>(object)->VisibleBorders),
                boolRect};
        };
        // A cell stores its borders only when at least one side is hidden. The table's property
        // above has no such condition.
        visible.Stored = [](const void* object) { return !static_cast<const C*>(object)->VisibleBorders.IsAll(true); };
        cell.AddProperty(std::move(visible));
    }
    // The default 3 is the last name in the list, rvcVDefault.
    cell.AddProperty(Prop<C>(
        "VAlign", PropKind::Enumeration, "TRVCellVAlign", [](const C& c) { return static_cast<int>(c.VAlign); },
        [](C& c, const Variant& v) { c.VAlign = static_cast<TRVCellVAlign>(v.AsInteger()); }, Variant(3), vAligns));
    cell.AddProperty(Prop<C>(
        "BackgroundStyle", PropKind::Enumeration, "TRVItemBackgroundStyle",
        [](const C& c) { return static_cast<int>(c.GetBackgroundStyle()); },
        [](C& c, const Variant& v) { c.SetBackgroundStyle(static_cast<TRVItemBackgroundStyle>(v.AsInteger())); },
        Variant(0), backStyles));
    cell.AddProperty(Prop<C>(
        "BackgroundImageFileName", PropKind::String, "String", [](const C& c) { return c.BackgroundImageFileName; },
        [](C& c, const Variant& v) { c.BackgroundImageFileName = v.AsString(); }, Variant(std::string())));
    cell.AddProperty(Prop<C>(
        "Hint", PropKind::String, "String", [](const C& c) { return c.Hint; },
        [](C& c, const Variant& v) { c.Hint = v.AsString(); }, Variant(std::string())));

    DefineTableStreamProperties(table, cell);
    g_tableClass = &table;
    g_cellClass = &cell;
}

#undef QV_TABLE_INT
#undef QV_TABLE_COLOR

std::once_flag g_classesOnce;

void EnsureClasses()
{
    // call_once lets one thread register while others wait, and after an exception the next call
    // tries again. The style sheet exists only to get its classes registered; without that step
    // the lookup of TRVBooleanRect would find nothing.
    std::call_once(g_classesOnce, [] {
        // The style sheet's classes (TRVBooleanRect) are registered first.
        TRVStyle style;
        RVStyleCollectionClass(style.TextStyles());
        RegisterTableClasses();
    });
}

}

const qv::ClassInfo& TRVTableItemInfo::ReflectionClass()
{
    EnsureClasses();
    return *g_tableClass;
}

const qv::ClassInfo& TRVTableItemInfo::CellReflectionClass()
{
    EnsureClasses();
    return *g_cellClass;
}

// Pairs the table with the description made for exactly this class, as the unchecked casts in Prop
// require.
qv::ObjectRef TRVTableItemInfo::ReflectionObject() { return {this, &ReflectionClass()}; }

namespace {

// Puts the table into the item-kind registry; when another class holds its number, the first
// registration stands.
bool RegisterTableKind()
{
    // The registration runs at program start and again from RegisterTableItemKind.
    // RegisterItemKind throws when the number is taken, and catching this here makes the second
    // call harmless. The result only serves to initialise the constant below.
    try {
        RegisterItemKind(rvsTable, &MakeItemOfClass<TRVTableItemInfo>);
    } catch (const EZozaRizaError&) {
    }
    return true;
}

// The table joins the registry when the program starts, so that the core finds it by its style
// number before any table is made; its reflection classes, which make a style sheet first, wait
// for the first table (RegisterTableItemKind).
[[maybe_unused]] const bool TableKindRegisteredAtStart = RegisterTableKind();

} // namespace

void RegisterTableItemKind()
{
    static std::once_flag once;
    // This flag is separate from the one in EnsureClasses, so the nested call_once does not wait
    // for itself. Nothing called in here may make a table, because Init would enter the same
    // call_once again and block.
    std::call_once(once, [] {
        EnsureClasses();
        // Repeated here for a table that is made before the start-up constant of this unit has
        // been initialised.
        RegisterTableKind();
    });
}
