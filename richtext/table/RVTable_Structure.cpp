// Structural changes of a table: inserting and deleting rows and columns through merged cells,
// merging, unmerging and splitting cells, and the undoable cell changes they use. In an editor's
// document every elementary step leaves its undo record, so that one Undo puts the grid back.
#include "richtext/table/RVTable.h"
#include "richtext/table/RVTableUndo.h"

#include "richtext/core/RVFuncs.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"

#include <algorithm>
#include <vector>

namespace {

// The editor's document a table records into; nullptr when it records nothing.
TRVEditRVData* Recorder(const TRVTableItemInfo* table)
{
    // A table that is built or changed before it is inserted leaves no records, even if its host
    // is an editor's document.
    if (!table || !(table->TableState & rvtsInserted) || !table->CellGrid)
        return nullptr;
    return dynamic_cast<TRVEditRVData*>(table->CellGrid->HostDocument);
}

// Creates an undo record of type R for the table, or returns null when itemNo is negative or there
// is no recording document. Callers must test for null and fill in the old values before they
// change the grid, since these are lost afterwards.
template <class R>
R* Record(const TRVTableRows& grid, int itemNo)
{
    if (itemNo < 0)
        return nullptr;
    TRVEditRVData* edit = Recorder(grid.OwnerTable);
    return edit ? RecordTableUndo<R>(*edit, itemNo, true, true) : nullptr;
}

// The styles a new empty cell copies from a source cell: the text style of its first text item
// without a tag (0 when none) and the paragraph style of its first item (0 when it has none).
void FirstStyles(TRVTableCellData& cell, int& textStyle, int& paraStyle)
{
    textStyle = 0;
    paraStyle = cell.GetItemCount() ? cell.GetItemPara(0) : 0;
    for (int i = 0; i < cell.GetItemCount(); ++i) {
        TCustomRVItemInfo* item = cell.GetItem(i);
        // The paragraph comes from the first item whatever its kind, but the text style may come
        // from a later one: a picture followed by plain text gives the picture's paragraph and the
        // text's style.
        if (item->StyleNo >= 0 && item->Tag == TRVTag()) {
            textStyle = item->StyleNo;
            break;
        }
    }
}

// Brackets the changes inside the table with item-modification terminators; the closing one is
// added also when the change fails.
class ModifyBracket {
public:
    // The recording document is looked up once and kept, so that the closing terminator goes to
    // the same document as the opening one.
    ModifyBracket(const TRVTableRows& grid, int itemNo)
        : m_edit(itemNo >= 0 ? Recorder(grid.OwnerTable) : nullptr)
        , m_itemNo(itemNo)
    {
        if (m_edit)
            m_edit->AddModifyItemTerminator(m_itemNo, true);
    }
    // Runs during stack unwinding too, which keeps the terminators paired when a step in between
    // throws.
    ~ModifyBracket()
    {
        if (m_edit)
            m_edit->AddModifyItemTerminator(m_itemNo, false);
    }
    // A copy would add a second closing terminator from its own destructor.
    ModifyBracket(const ModifyBracket&) = delete;
    ModifyBracket& operator=(const ModifyBracket&) = delete;

private:
    TRVEditRVData* m_edit;
    int m_itemNo;
};

// Marked noreturn so that callers can go on to use an index or a cell after their check without a
// further branch.
[[noreturn]] void BadIndex() { throw EZozaRizaError("Invalid row or column index"); }

// A width or height share: value * part div whole.
int Share(int value, int part, int whole) { return whole ? static_cast<int>(static_cast<long long>(value) * part / whole) : value; }

}

// --- recorded elementary steps ------------------------------------------------------------------------

void TRVTableRows::SetSpanEx(int itemNo, int row, int col, int value, bool isColSpan)
{
    // The position must hold a cell of its own; a position covered by a merged cell has a null
    // pointer here. Callers pass the main row and column for that reason.
    TRVTableCellData* cell = GetRow(row)->GetCell(col);
    const int old = isColSpan ? cell->ColSpan : cell->RowSpan;
    // An unchanged span leaves no record, so undo has no empty steps to replay.
    if (old == value)
        return;
    if (auto* record = Record<TRVUndoSpan>(*this, itemNo)) {
        record->IsColSpan = isColSpan;
        record->Row = row;
        record->Col = col;
        record->OldSpan = old;
    }
    SetSpan(row, col, value, isColSpan);
}

void TRVTableRows::SetEmptyCellStylesEx(int itemNo, int row, int col, int textStyle, int paraStyle)
{
    TRVTableCellData* cell = GetRow(row)->GetCell(col);
    if (auto* record = Record<TRVUndoChangeEmptyCellStyles>(*this, itemNo)) {
        record->Row = row;
        record->Col = col;
        // The old styles are read from the first item before SetEmptyCellStyles replaces them; a
        // cell without items is recorded with 0 for both.
        record->StyleNo = cell->GetItemCount() ? cell->GetItemStyle(0) : 0;
        record->ParaNo = cell->GetItemCount() ? cell->GetItemPara(0) : 0;
    }
    SetEmptyCellStyles(row, col, textStyle, paraStyle);
}

namespace {

void RecordedInsertEmpty(TRVTableRows& grid, int itemNo, int topRow, int col, int colCount, int rowCount)
{
    // An empty area is neither recorded nor inserted, so callers may pass a computed size without
    // testing it first.
    if (colCount <= 0 || rowCount <= 0)
        return;
    if (auto* record = Record<TRVUndoInsertEmptyCell>(grid, itemNo)) {
        record->Flag = false;
        record->Row = topRow;
        record->Col = col;
        record->ColCount = colCount;
        record->RowCount = rowCount;
    }
    grid.InsertEmpty(topRow, col, colCount, rowCount);
}

void RecordedFreeCells(TRVTableRows& grid, int itemNo, int topRow, int leftCol, int colCount, int rowCount)
{
    // The arguments are the top row and left column followed by the column count and the row
    // count, in that order, as in InsertEmpty.
    if (auto* record = Record<TRVUndoFreeEmptyCell>(grid, itemNo)) {
        record->Flag = false;
        record->Row = topRow;
        record->Col = leftCol;
        record->ColSpan = colCount;
        record->RowSpan = rowCount;
    }
    grid.FreeCells(topRow, leftCol, colCount, rowCount);
}

void RecordedInsertCell(TRVTableRows& grid, int itemNo, int row, int col)
{
    if (auto* record = Record<TRVUndoInsertTableCell>(grid, itemNo)) {
        record->Flag = false;
        record->Row = row;
        record->Col = col;
    }
    grid.GetRow(row)->InsertCell(col);
}

void RecordedSpread(TRVTableRows& grid, int itemNo, int row, int col, int span)
{
    // A span of 1 covers no further position, so InsertRowsAt can call this for unmerged source
    // cells as well.
    if (span <= 1)
        return;
    if (auto* record = Record<TRVUndoSpreadOverEmptyCells>(grid, itemNo)) {
        record->Flag = false;
        record->Row = row;
        record->Col = col;
        record->ColSpan = span;
    }
    grid.SpreadOverEmpty(row, col, span);
}

void RecordedInsertRows(TRVTableRows& grid, int itemNo, int index, int count)
{
    if (auto* record = Record<TRVUndoInsertTableRows>(grid, itemNo)) {
        record->Flag = false;
        record->Row = index;
        record->Count = count;
    }
    grid.InsertRows(index, count);
}

void RecordedSplitHorz(TRVTableRows& grid, int itemNo, int row, int col, int row2, bool decrease)
{
    if (auto* record = Record<TRVUndoCellSpitHorz>(grid, itemNo)) {
        record->Flag = false;
        record->Row = row;
        record->Col = col;
        record->Row2 = row2;
        record->DecreaseHeight = decrease;
        // The height is saved before the split, since SplitCellHorz may reduce it and the share
        // that remains is rounded, so it could not be recomputed exactly.
        record->OldBestHeight = grid.GetRow(row)->GetCell(col)->BestHeight;
    }
    grid.SplitCellHorz(row, col, row2, decrease);
}

void RecordedSplitVert(TRVTableRows& grid, int itemNo, int row, int col, int col2, bool decrease)
{
    if (auto* record = Record<TRVUndoCellSpitVert>(grid, itemNo)) {
        record->Flag = false;
        record->Row = row;
        record->Col = col;
        record->Col2 = col2;
        record->DecreaseWidth = decrease;
        record->OldBestWidth = grid.GetRow(row)->GetCell(col)->BestWidth;
    }
    grid.SplitCellVert(row, col, col2, decrease);
}

// The value -1 for a grid without a table travels through the recorded steps and makes Record
// return null, so the same code runs with and without undo.
int UndoItemNo(const TRVTableRows& grid) { return grid.OwnerTable ? grid.OwnerTable->GetUndoItemNo() : -1; }

}

// --- splitting a cell at a row or column --------------------------------------------------------------

void TRVTableRows::SplitCellHorz(int row, int col, int row2, bool decreaseHeight)
{
    // The cell keeps its contents and the rows above row2, and a new cell takes the rows from row2
    // down. For a cell at row 2 with span 5 and row2 of 4, the lower span is 2 + 5 - 4 = 3 and 2
    // rows stay above.
    TRVTableCellData* cell = GetRow(row)->GetCell(col);
    const int span = cell->RowSpan;
    const int lowerSpan = row + span - row2;
    // row2 must lie strictly inside the cell. At its first row or past its last one, one of the
    // two parts would have no rows.
    if (lowerSpan <= 0 || lowerSpan >= span)
        BadIndex();
    TRVTableRow* lower = GetRow(row2);
    std::unique_ptr<TRVTableCellData> part = NewCell(lower);
    part->AssignAttributesFrom(*cell, false, 1, 1);
    part->BestWidth = cell->BestWidth;
    // Worked out before the upper cell's height is reduced below. A height of 100 over 5 rows
    // gives 60 to a lower part of 3 rows and, with decreaseHeight, leaves 40 above.
    part->BestHeight = Share(cell->BestHeight, lowerSpan, span);
    part->ColSpan = cell->ColSpan;
    part->RowSpan = lowerSpan;
    if (decreaseHeight)
        cell->BestHeight = Share(cell->BestHeight, span - lowerSpan, span);
    cell->RowSpan = span - lowerSpan;
    // The lower row takes ownership of the new cell at a position that the merged cell covered
    // until now.
    lower->PutCell(col, std::move(part));
}

void TRVTableRows::SplitCellVert(int row, int col, int col2, bool decreaseWidth)
{
    TRVTableRow& line = *GetRow(row);
    TRVTableCellData* cell = line.GetCell(col);
    const int span = cell->ColSpan;
    // The same split along columns. Both parts stay in one row object, and the new cell goes to
    // col2.
    const int rightSpan = col + span - col2;
    if (rightSpan <= 0 || rightSpan >= span)
        BadIndex();
    std::unique_ptr<TRVTableCellData> part = NewCell(&line);
    part->AssignAttributesFrom(*cell, false, 1, 1);
    part->BestHeight = cell->BestHeight;
    // A percentage is negative and its share keeps the sign: -50 over 4 columns gives -25 to a
    // right part of 2.
    part->BestWidth = Share(cell->BestWidth, rightSpan, span);
    part->RowSpan = cell->RowSpan;
    part->ColSpan = rightSpan;
    if (decreaseWidth)
        cell->BestWidth = Share(cell->BestWidth, span - rightSpan, span);
    cell->ColSpan = span - rightSpan;
    line.PutCell(col2, std::move(part));
}

// --- inserting ------------------------------------------------------------------------------------------------

void TRVTableRows::InsertCols(int index, int count, int copyIndex, bool decreaseWidth)
{
    const int colCount = GetColCount();
    // An index equal to the column count appends. A copyIndex of -1 asks for plain cells with
    // nothing copied.
    if (index < 0 || index > colCount || copyIndex < -1 || copyIndex >= colCount)
        BadIndex();
    if (count <= 0)
        return;
    const int itemNo = UndoItemNo(*this);
    ModifyBracket bracket(*this, itemNo);
    // Cells crossing the new columns' place grow over them.
    std::vector<bool> crossed(Count(), false);
    // Nothing can cross the right edge, so appending skips this search. It looks for cells that
    // cover column index but start left of it; a cell starting exactly at index is moved, not
    // widened.
    if (index < colCount)
        for (int r = Count() - 1; r >= 0;) {
            int mainRow, mainCol;
            TRVTableCellData* cell = GetMainCellChecked(r, index, mainRow, mainCol);
            if (mainCol < index) {
                for (int rr = mainRow; rr < mainRow + cell->RowSpan; ++rr)
                    crossed[rr] = true;
                SetSpanEx(itemNo, mainRow, mainCol, cell->ColSpan + count, true);
            }
            // Goes on above the merged cell, so its span grows by count once and not once for each
            // of its rows.
            r = mainRow - 1;
        }
    for (int r = 0; r < Count();) {
        if (crossed[r]) {
            // The widened cell already covers these positions, so the row gets empty places to
            // keep its length equal to that of the other rows.
            RecordedInsertEmpty(*this, itemNo, r, index, count, 1);
            ++r;
            continue;
        }
        // Null also when the copied column is covered by a merged cell in this row; the new cells
        // then stay plain.
        TRVTableCellData* source = copyIndex >= 0 ? GetRow(r)->GetCell(copyIndex) : nullptr;
        // Reduced before the copying below, so that the new cells take their part of the reduced
        // width. With width 120, span 2 and one new column, the source goes to 120 * 2 / 3 = 80
        // and the new cell gets 80 / 2 = 40. It also has to come before the insertion, while the
        // source is still at copyIndex.
        if (source && decreaseWidth)
            OwnerTable->ChangeCellBestWidthEx(itemNo,
                Share(source->BestWidth, source->ColSpan, count + source->ColSpan), r, copyIndex);
        int textStyle = 0, paraStyle = 0;
        if (source)
            FirstStyles(*source, textStyle, paraStyle);
        for (int i = 0; i < count; ++i) {
            RecordedInsertCell(*this, itemNo, r, index);
            if (!source)
                continue;
            // The source is reached by pointer from here on, because an insertion at or left of it
            // changes its column number.
            OwnerTable->AssignCellAttributes(itemNo, r, index, *source, true, source->ColSpan, 1);
            SetEmptyCellStylesEx(itemNo, r, index, textStyle, paraStyle);
            SetSpanEx(itemNo, r, index, source->RowSpan, false);
        }
        // The new cells span as many rows as their source. The rows below get covered places for
        // them and are skipped, or they would receive cells of their own under the span.
        if (source && source->RowSpan > 1) {
            RecordedInsertEmpty(*this, itemNo, r + 1, index, count, source->RowSpan - 1);
            r += source->RowSpan;
        } else {
            ++r;
        }
    }
}

void TRVTableRows::InsertRowsAt(int index, int count, int copyIndex, bool decreaseHeight)
{
    const int rowCount = Count();
    if (index < 0 || index > rowCount || copyIndex < -1 || copyIndex >= rowCount)
        BadIndex();
    if (count <= 0)
        return;
    const int itemNo = UndoItemNo(*this);
    ModifyBracket bracket(*this, itemNo);
    const int colCount = GetColCount();
    // Cells crossing the new rows' place grow over them.
    std::vector<bool> crossed(colCount, false);
    // The counterpart of the search in InsertCols: cells that start above index and reach into it
    // grow by count rows, and their columns are marked.
    if (index < rowCount)
        for (int c = colCount - 1; c >= 0;) {
            int mainRow, mainCol;
            TRVTableCellData* cell = GetMainCellChecked(index, c, mainRow, mainCol);
            if (mainRow < index) {
                for (int cc = mainCol; cc < mainCol + cell->ColSpan; ++cc)
                    crossed[cc] = true;
                SetSpanEx(itemNo, mainRow, mainCol, cell->RowSpan + count, false);
            }
            c = mainCol - 1;
        }
    // The copied row moves down when the new rows go in at or above it. This is adjusted before
    // the insertion and used only after it.
    if (copyIndex >= index)
        copyIndex += count;
    RecordedInsertRows(*this, itemNo, index, count);
    for (int c = 0; c < colCount;) {
        if (crossed[c]) {
            // The inserted rows bring cells of their own. Under a cell that has grown over them
            // these are removed, or two cells would claim one position.
            RecordedFreeCells(*this, itemNo, index, c, 1, count);
            ++c;
            continue;
        }
        TRVTableCellData* source = copyIndex >= 0 ? GetRow(copyIndex)->GetCell(c) : nullptr;
        // Either nothing is to be copied or the position in the copied row is covered; the cells
        // that came with the new rows stay as they are.
        if (!source) {
            ++c;
            continue;
        }
        // The source gives up height before it is copied: 60 on a single row with 2 new rows
        // becomes 60 * 1 / 3 = 20, and each new cell takes 20 as well.
        if (decreaseHeight)
            OwnerTable->ChangeCellBestHeightEx(itemNo,
                Share(source->BestHeight, source->RowSpan, count + source->RowSpan), copyIndex, c);
        int textStyle = 0, paraStyle = 0;
        FirstStyles(*source, textStyle, paraStyle);
        for (int r = index; r < index + count; ++r) {
            OwnerTable->AssignCellAttributes(itemNo, r, c, *source, true, 1, source->RowSpan);
            SetEmptyCellStylesEx(itemNo, r, c, textStyle, paraStyle);
            // Makes the new cell as wide as its source, so the loop can step over the whole span
            // afterwards.
            RecordedSpread(*this, itemNo, r, c, source->ColSpan);
        }
        c += source->ColSpan;
    }
}

// --- deleting -------------------------------------------------------------------------------------------------

void TRVTableRows::DeleteRowsAt(int index, int count, bool decreaseHeight)
{
    const int rowCount = Count();
    // A count that is too large is refused from row 0 but cut down from a later row: with 5 rows,
    // index 3 and count 10 delete the last 2.
    if (index < 0 || index >= rowCount || count <= 0 || (index == 0 && count > rowCount))
        BadIndex();
    count = std::min(count, rowCount - index);
    const int itemNo = UndoItemNo(*this);
    ModifyBracket bracket(*this, itemNo);
    const int last = index + count - 1;
    const int colCount = GetColCount();
    // Cells starting inside the deleted rows and reaching below them are cut at the first row
    // kept; the part that stays is empty.
    for (int c = colCount - 1; c >= 0;) {
        int mainRow, mainCol;
        TRVTableCellData* cell = GetMainCellChecked(last, c, mainRow, mainCol);
        // When rows 2 and 3 go, a cell on rows 3 to 5 is split at row 4: its upper part leaves
        // with row 3 and an empty cell stays on rows 4 and 5. Without the split, rows 4 and 5
        // would be covered by a cell that no longer exists.
        if (mainRow >= index && mainRow + cell->RowSpan - 1 > last)
            RecordedSplitHorz(*this, itemNo, mainRow, mainCol, index + count, decreaseHeight);
        c = mainCol - 1;
    }
    // Cells starting above them and reaching into them get shorter.
    for (int c = colCount - 1; c >= 0;) {
        int mainRow, mainCol;
        TRVTableCellData* cell = GetMainCellChecked(index, c, mainRow, mainCol);
        if (mainRow < index) {
            const int span = cell->RowSpan;
            // With rows 2 and 3 deleted, a cell on rows 1 to 5 reaches past them and keeps 5 - 2 =
            // 3 rows. A cell on rows 1 to 3 ends inside them and keeps 2 - 1 = 1.
            const int kept = mainRow + span - 1 > last ? span - count : index - mainRow;
            if (decreaseHeight)
                OwnerTable->ChangeCellBestHeightEx(itemNo, Share(cell->BestHeight, kept, span), mainRow, mainCol);
            SetSpanEx(itemNo, mainRow, mainCol, kept, false);
        }
        c = mainCol - 1;
    }
    // Recorded after the splits and shortened spans, so undo, going backwards, puts the rows back
    // first and then restores the spans that reach into them.
    auto* record = Record<TRVUndoDeleteRows>(*this, itemNo);
    if (record) {
        record->Flag = false;
        record->Row = index;
        record->Count = count;
    }
    std::vector<std::unique_ptr<TRVTableRow>> rows = RemoveRows(record ? itemNo : -1, index, count, record);
    // The record becomes the owner of the removed rows and can give back the same cells. Without a
    // record they are destroyed when this method returns.
    if (record)
        record->Rows = std::move(rows);
}

void TRVTableRows::DeleteColsAt(int index, int count, bool decreaseWidth)
{
    const int colCount = GetColCount();
    // The limits are those of DeleteRowsAt: too many columns are refused from column 0 and cut
    // down from a later one.
    if (index < 0 || index >= colCount || count <= 0 || (index == 0 && count > colCount))
        BadIndex();
    count = std::min(count, colCount - index);
    const int itemNo = UndoItemNo(*this);
    ModifyBracket bracket(*this, itemNo);
    const int last = index + count - 1;
    for (int r = Count() - 1; r >= 0;) {
        int mainRow, mainCol;
        TRVTableCellData* cell = GetMainCellChecked(r, last, mainRow, mainCol);
        // A cell that starts in the deleted columns and reaches past them is cut at the first
        // column kept. This must come before the shortening below, which deals with cells starting
        // further left.
        if (mainCol >= index && mainCol + cell->ColSpan - 1 > last)
            RecordedSplitVert(*this, itemNo, mainRow, mainCol, index + count, decreaseWidth);
        r = mainRow - 1;
    }
    for (int r = Count() - 1; r >= 0;) {
        int mainRow, mainCol;
        TRVTableCellData* cell = GetMainCellChecked(r, index, mainRow, mainCol);
        if (mainCol < index) {
            const int span = cell->ColSpan;
            // A cell reaching past the deleted columns loses count of them; one that ends among
            // them keeps the columns left of index.
            const int kept = mainCol + span - 1 > last ? span - count : index - mainCol;
            if (decreaseWidth)
                OwnerTable->ChangeCellBestWidthEx(itemNo, Share(cell->BestWidth, kept, span), mainRow, mainCol);
            SetSpanEx(itemNo, mainRow, mainCol, kept, true);
        }
        r = mainRow - 1;
    }
    auto* record = Record<TRVUndoDeleteCols>(*this, itemNo);
    if (record) {
        record->Flag = false;
        record->Col = index;
        record->Count = count;
    }
    std::vector<std::unique_ptr<TRVTableCellData>> cells = RemoveCols(record ? itemNo : -1, index, count, record);
    // As with rows, the record takes ownership of the removed cells for undo.
    if (record)
        record->Cells = std::move(cells);
}

// --- merging and unmerging ------------------------------------------------------------------------------------

void TRVTableRows::MergeCells(int topRow, int leftCol, int colSpan, int rowSpan, bool allowMergeRC,
    bool changeBestWidth)
{
    // An unsuitable rectangle is dropped silently, while one whose cells may not be merged gives a
    // beep. Neither leaves a record.
    if (!CheckMergeRect(topRow, leftCol, colSpan, rowSpan))
        return;
    if (!CanMergeCells(topRow, leftCol, colSpan, rowSpan, allowMergeRC)) {
        if (HostDocument)
            HostDocument->Beep();
        return;
    }
    const int itemNo = UndoItemNo(*this);
    TRVTableCellData* main = GetRow(topRow)->GetCell(leftCol);
    auto* record = Record<TRVUndoMerge>(*this, itemNo);
    if (record) {
        record->Flag = false;
        record->Row = topRow;
        record->Col = leftCol;
        record->OldColSpan = main->ColSpan;
        record->OldRowSpan = main->RowSpan;
        record->NewColSpan = colSpan;
        record->NewRowSpan = rowSpan;
        record->OldBestWidth = main->BestWidth;
        record->ChangeBestWidth = changeBestWidth;
        // The other cells are listed row by row from left to right, with the number of items each
        // adds to the main cell. UndoMerge relies on this order and these counts to share the
        // items out again, so they are taken before DoMerge moves anything. A cell without data
        // counts as 0.
        for (int r = topRow; r < topRow + rowSpan; ++r)
            for (int c = leftCol; c < leftCol + colSpan; ++c) {
                TRVTableCellData* cell = GetRow(r)->GetCell(c);
                if (cell && cell != main)
                    record->MergeItems.push_back({r, c, cell->HasData(false) ? cell->GetItemCount() : 0, cell});
            }
    }
    DoMerge(record ? itemNo : -1, topRow, leftCol, colSpan, rowSpan, record, changeBestWidth);
}

void TRVTableRows::UndoMerge(int, int row, int col, int oldColSpan, int oldRowSpan,
    std::vector<TRVUndoMergeItem>& items, int oldBestWidth)
{
    TRVTableCellData* main = GetRow(row)->GetCell(col);
    main->BestWidth = oldBestWidth;
    // The items of the merged cells lie at the end of the main cell in the order of the list, so
    // the way back starts with the last cell. With 2 own items and cells of 3 and 4, it takes
    // items 5 to 8 first and then 2 to 4, leaving the 2 own ones.
    int remaining = main->GetItemCount();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        TRVTableCellData* cell = it->Cell;
        cell->MoveFromUndo();
        TRVTableRow* line = GetRow(it->Row);
        // The list holds plain pointers; from here the row owns the cell again.
        line->PutCell(it->Col, std::unique_ptr<TRVTableCellData>(cell));
        cell->SetRowRef(line, it->Col);
        if (it->ItemCount > 0) {
            remaining -= it->ItemCount;
            // The items are told of the cell they go back to, as the merge told them of the
            // merged cell: a table among them takes it as its document again, and does not
            // stay with the merged cell, which a later undo may take out of the grid and free.
            std::vector<TRVItemEntry> entries = main->ExtractEntries(remaining, it->ItemCount);
            for (TRVItemEntry& entry : entries)
                entry.Item->Inserting(cell, entry.Text, false);
            // Counted before the move, which hands the entries over to the cell. Inserted is then
            // called once the items have their places and indexes there.
            const int count = static_cast<int>(entries.size());
            cell->InsertEntries(0, std::move(entries));
            for (int i = 0; i < count; ++i)
                cell->GetItem(i)->Inserted(cell, i);
        }
    }
    // The spans shrink after the covered positions have their cells back.
    main->ColSpan = oldColSpan;
    main->RowSpan = oldRowSpan;
    // The cells belong to their rows now, so the pointers are dropped and cannot be given an owner
    // a second time.
    items.clear();
    // The items back in their cells number in their order again.
    if (OwnerTable)
        main->OrderNumberingOf(*OwnerTable);
}

void TRVTableRows::UnmergeCell(int row, int col, bool unmergeRows, bool unmergeCols)
{
    // Covered positions and cells already single in the requested direction are left without a
    // record, so UnmergeCells may call this for a whole rectangle.
    TRVTableCellData* cell = GetRow(row)->GetCell(col);
    if (!cell || !((unmergeCols && cell->ColSpan != 1) || (unmergeRows && cell->RowSpan != 1)))
        return;
    if (auto* record = Record<TRVUndoUnmerge>(*this, UndoItemNo(*this))) {
        record->Flag = false;
        record->UnmergeCols = unmergeCols;
        record->UnmergeRows = unmergeRows;
        record->Row = row;
        record->Col = col;
        record->OldColSpan = cell->ColSpan;
        record->OldRowSpan = cell->RowSpan;
        record->OldBestHeight = cell->BestHeight;
        record->OldBestWidth = cell->BestWidth;
    }
    DoUnmerge(row, col, unmergeRows, unmergeCols);
}

void TRVTableRows::UnmergeCells(int topRow, int leftCol, int colCount, int rowCount, bool unmergeRows,
    bool unmergeCols)
{
    // Runs from the bottom right corner, so the single cells made by an unmerge lie at positions
    // already passed and are not visited again.
    for (int r = topRow + rowCount - 1; r >= topRow; --r)
        for (int c = leftCol + colCount - 1; c >= leftCol; --c)
            UnmergeCell(r, c, unmergeRows, unmergeCols);
}

void TRVTableRows::DoUnmerge(int row, int col, bool unmergeRows, bool unmergeCols)
{
    TRVTableCellData* cell = GetRow(row)->GetCell(col);
    int width = cell->BestWidth;
    if (unmergeCols) {
        // Integer division: 100 over 3 columns gives 33 each, and -2 over 3 gives 0, which the
        // next step turns into -1.
        width = cell->BestWidth / cell->ColSpan;
        // A share that rounds to nothing keeps the width's kind (pixels or percent).
        if (width == 0 && cell->BestWidth != 0)
            width = cell->BestWidth > 0 ? 1 : -1;
    }
    // Splits the cell stored at (r, col) into single columns spanning rowSpan rows.
    auto splitRow = [&](int r, int rowSpan) {
        TRVTableRow* line = GetRow(r);
        TRVTableCellData* part = line->GetCell(col);
        // The loop reads the span of the cell it is splitting, which is why that span is set to 1
        // only after the loop.
        for (int c = col + 1; c < col + part->ColSpan; ++c) {
            std::unique_ptr<TRVTableCellData> fresh = NewCell(line);
            fresh->AssignAttributesFrom(*part, false, 1, 1);
            fresh->BestWidth = width;
            fresh->RowSpan = rowSpan;
            line->PutCell(c, std::move(fresh));
        }
        part->ColSpan = 1;
        part->BestWidth = width;
    };
    if (unmergeRows) {
        const int rows = cell->RowSpan;
        const int height = cell->BestHeight / rows;
        for (int r = row + 1; r < row + rows; ++r) {
            TRVTableRow* line = GetRow(r);
            std::unique_ptr<TRVTableCellData> fresh = NewCell(line);
            // The new cells divide the original height themselves, so the main cell's height may
            // change only after this loop. A height of 90 on 3 rows gives 30; reduced first, it
            // would be divided twice and give 10.
            fresh->AssignAttributesFrom(*cell, true, 1, rows);
            // The new cell of each row keeps the full width for now; splitRow then finds a cell
            // with the whole span in every row when the columns are to be separated too.
            fresh->ColSpan = cell->ColSpan;
            line->PutCell(col, std::move(fresh));
        }
        cell->RowSpan = 1;
        cell->BestHeight = height;
        if (unmergeCols)
            for (int r = row; r < row + rows; ++r)
                splitRow(r, 1);
    } else if (unmergeCols) {
        // With the rows still merged, only the main row holds a cell, and the new columns next to
        // it span the same rows.
        splitRow(row, cell->RowSpan);
    }
}

void TRVTableRows::UndoUnmerge(int row, int col, int colSpan, int rowSpan, int bestWidth, int bestHeight)
{
    TRVTableCellData* cell = GetRow(row)->GetCell(col);
    // A different row span shows that the rows were unmerged. The cells created below are then
    // removed over the full old width; a position that was covered all along simply stays null.
    if (rowSpan != cell->RowSpan)
        for (int r = row + 1; r < row + rowSpan; ++r)
            for (int c = col; c < col + colSpan; ++c)
                GetRow(r)->PutCell(c, nullptr);
    if (colSpan != cell->ColSpan)
        for (int c = col + 1; c < col + colSpan; ++c)
            GetRow(row)->PutCell(c, nullptr);
    // The old sizes are put back from the record and not added up from the parts, since the
    // division had dropped remainders.
    cell->ColSpan = colSpan;
    cell->RowSpan = rowSpan;
    cell->BestWidth = bestWidth;
    cell->BestHeight = bestHeight;
}

// --- clearing cells ---------------------------------------------------------------------------------------------

void TRVTableRows::ClearCells(std::vector<std::unique_ptr<TRVTableCellData>>* oldCells, const std::vector<int>& rows,
    const std::vector<int>& cols, void* undoRecord)
{
    // rows and cols are parallel lists, one pair for each cell. A covered position is skipped
    // without adding to oldCells, so callers who want the old cells back must list only positions
    // that hold a cell, as DeletePartiallySelected does.
    for (std::size_t i = 0; i < rows.size() && i < cols.size(); ++i) {
        TRVTableRow* line = GetRow(rows[i]);
        TRVTableCellData* cell = line->GetCell(cols[i]);
        if (!cell)
            continue;
        int textStyle = 0, paraStyle = 0;
        FirstStyles(*cell, textStyle, paraStyle);
        // Without a list for the old cells they are emptied in place and their contents are lost.
        // The empty text item keeps the cell's styles for what is typed next.
        if (!oldCells) {
            cell->Clear();
            cell->AddTextA("", textStyle, paraStyle);
            continue;
        }
        // A cell that is its document's active sub-document stops being it before it leaves.
        if (OwnerTable && HostDocument && HostDocument->GetActiveSubRVData() == cell)
            OwnerTable->ReleaseActiveCell();
        std::unique_ptr<TRVTableCellData> fresh = NewCell(line);
        fresh->AssignAttributesFrom(*cell, true, 1, 1);
        fresh->AssignBoundsFrom(*cell);
        // The replacement must cover the same positions as the old cell, or those around it would
        // be covered by nothing.
        fresh->RowSpan = cell->RowSpan;
        fresh->ColSpan = cell->ColSpan;
        fresh->Clear();
        fresh->AddTextA("", textStyle, paraStyle);
        std::unique_ptr<TRVTableCellData> old = line->PutCell(cols[i], std::move(fresh));
        // The old cell leaves the selection with the grid; on its return MarkSelectedCells marks
        // it by the selection of that moment.
        old->StateFlags &= ~rvstCompletelySelected;
        old->MoveToUndo(undoRecord);
        oldCells->push_back(std::move(old));
    }
    MarkSelectedCells();
}

bool TRVTableRows::HoldsWhatClearingLeaves(int row, int col)
{
    TRVTableRow* line = GetRow(row);
    TRVTableCellData* cell = line ? line->GetCell(col) : nullptr;
    // Quick refusals first: clearing leaves exactly one empty text item, so anything else would
    // change.
    if (!cell || cell->GetItemCount() != 1 || !cell->GetItem(0)->IsText() || !cell->GetItemTextRaw(0).empty())
        return false;
    int textStyle = 0, paraStyle = 0;
    FirstStyles(*cell, textStyle, paraStyle);
    // A scratch cell goes through the same steps as in ClearCells but is never put into the row,
    // so the grid stays as it is.
    std::unique_ptr<TRVTableCellData> cleared = NewCell(line);
    cleared->Clear();
    cleared->AddTextA("", textStyle, paraStyle);
    // The item's whole record (styles, options, tag, checkpoint, hint) as the cleared one's.
    auto record = [](TRVTableCellData& data) {
        TRVMemoryStream stream;
        TCustomRVItemInfo* item = data.GetItem(0);
        item->SaveRVF(stream, data, 0, item->ParaNo, data.GetItemTextRaw(0), false);
        return std::string(stream.Bytes());
    };
    // An empty item that carries, for example, a tag or a hint differs here and still counts as
    // something to clear.
    return record(*cell) == record(*cleared);
}

void TRVTableRows::MarkSelectedCells()
{
    // A cell put in place of another is in the selection the other was in: marked as it was, it
    // is drawn selected and the commands on the selected cells reach it.
    if (OwnerTable)
        OwnerTable->UpdateCellSelectionStates();
}

void TRVTableRows::RestoreClearedCells(std::vector<std::unique_ptr<TRVTableCellData>>& oldCells,
    const std::vector<int>& rows, const std::vector<int>& cols)
{
    // Entry i goes back to rows[i] and cols[i], which holds as long as ClearCells skipped no
    // position.
    for (std::size_t i = 0; i < oldCells.size() && i < rows.size() && i < cols.size(); ++i) {
        TRVTableRow* line = GetRow(rows[i]);
        TRVTableCellData* present = line->GetCell(cols[i]);
        if (OwnerTable && HostDocument && present && HostDocument->GetActiveSubRVData() == present)
            OwnerTable->ReleaseActiveCell();
        // The plain pointer is taken before the move, because oldCells[i] is null afterwards and
        // the cell is still needed.
        TRVTableCellData* kept = oldCells[i].get();
        line->PutCell(cols[i], std::move(oldCells[i]));
        kept->SetRowRef(line, cols[i]);
        // Told once it is back in its row: its markers find the numbered document through it.
        kept->MoveFromUndo();
    }
    oldCells.clear();
    MarkSelectedCells();
}

bool TRVTableItemInfo::CanDeletePartiallySelected() const
{
    // Refused at once when the table does not allow editing. Without selected cells or outside an
    // editor's document no cell is asked; otherwise one selected cell that cannot be deleted
    // refuses the whole command.
    if (!(Options & rvtoEditing))
        return false;
    if (!(TableState & rvtsCellsSelected) || !InEditorDocument())
        return true;
    auto& self = const_cast<TRVTableItemInfo&>(*this);
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
            if (TRVTableCellData* cell = CellGrid->GetRow(r)->GetCell(c); cell && self.IsCellSelected(r, c)
                && !cell->CanBeDeleted())
                return false;
    return true;
}

void TRVTableItemInfo::DeletePartiallySelected()
{
    if (!(TableState & rvtsCellsSelected))
        return;
    TRVEditRVData* edit = Recorder(this);
    // Cells that all refuse their editing change nothing: the check then ends the edit.
    std::optional<TRVChangeCheck> change;
    if (edit && edit->HasEditor() && !change.emplace(edit->Editor(), TRVChangeAsk::FromOutside))
        return;
    std::vector<int> rows, cols;
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c) {
            // A cell that holds nothing is left alone: clearing it would change nothing, and a
            // deletion over cells that are all empty adds no step to undo.
            if (!CellGrid->GetRow(r)->GetCell(c) || !IsCellSelected(r, c) || CellGrid->HoldsWhatClearingLeaves(r, c))
                continue;
            // Each cell is asked separately. One that refuses is left out, and the others are
            // still cleared.
            if (AskCellEditing(r, c, true)) {
                rows.push_back(r);
                cols.push_back(c);
            }
        }
    if (rows.empty())
        return;
    const int itemNo = GetMyItemNo();
    const int oldWidth = edit && itemNo >= 0 ? edit->BeginItemModify(itemNo) : 0;
    const int undoItemNo = GetUndoItemNo();
    // The numbered items the cells hold go with their contents: the lists they belong to are
    // renumbered after the table, and the later items' lines measured again.
    std::vector<std::string> seqNames;
    std::vector<int> listNos;
    int seqIndex = -1, markerIndex = -1, lastNumbered = -1;
    // Must run before the clearing, while the numbered items are still in the cells; finish uses
    // the collected names and lists afterwards.
    if (edit && itemNo >= 0)
        edit->CollectNumbering(itemNo, itemNo, true, seqNames, listNos, seqIndex, markerIndex, lastNumbered);
    // In every case the table is laid out again and the change is told.
    auto finish = [&] {
        if (!edit || itemNo < 0)
            return;
        edit->EndItemModify(itemNo, oldWidth);
        edit->RefreshNumbering(itemNo, markerIndex, seqNames, listNos, seqIndex);
        edit->LaterSpellCheck(itemNo, 0, false);
        if (edit->HasEditor())
            edit->Change(true);
    };
    try {
        Structural([&] {
            // Without a record ClearCells gets no list and empties the cells in place. With one,
            // the replaced cells move into the record.
            auto* record = undoItemNo >= 0 && edit
                ? RecordTableUndo<TRVUndoCellsClear>(*edit, undoItemNo, true, true)
                : nullptr;
            if (record) {
                record->Flag = false;
                record->Rows = rows;
                record->Cols = cols;
            }
            CellGrid->ClearCells(record ? &record->Cells : nullptr, rows, cols, record);
        });
    } catch (...) {
        try {
            finish();
        } catch (...) {
            // The first failure is the one to report.
        }
        throw;
    }
    finish();
}

// --- splitting cells into columns and rows --------------------------------------------------------------------

int TRVTableRows::SplitCellVertically(int row, int col, int count)
{
    // Returns the number of columns added to the grid, which is 0 for a count below 2 and for a
    // covered position.
    TRVTableCellData* cell = count > 1 ? GetRow(row)->GetCell(col) : nullptr;
    if (!cell)
        return 0;
    const int span = cell->ColSpan;
    if (span > 1)
        UnmergeCell(row, col, false, true);
    int last = col + span - 1;
    // The cell had exactly as many columns as parts wanted, so taking the merge apart was enough.
    if (span == count)
        return 0;
    if (span > count) {
        // Regroup the single columns into count cells from the right.
        for (int left = span, parts = count; last >= col && parts > 0 && left > 0; --parts) {
            // Splitting a span of 5 into 2 parts merges 5 / 2 = 2 columns on the right, then the
            // remaining 3. The last part takes what is left, so no column is lost.
            const int width = left / parts;
            const int first = last - width + 1;
            MergeCells(row, first, width, GetRow(row)->GetCell(first)->RowSpan, true, true);
            last -= width;
            left -= width;
        }
        return 0;
    }
    // Spread count columns over the span's columns from the right; outside the split cell's rows
    // the new columns are merged back into the cells they widen.
    for (int rest = count, columns = span; rest > 0 && columns > 0; --columns, --last) {
        // Splitting a span of 2 into 5 parts gives the right column 2 parts and the left one 3. A
        // share of 1 inserts nothing. Working from the right keeps the numbers of the columns
        // still to come valid.
        const int share = rest / columns;
        InsertCols(last + 1, share - 1, last, true);
        for (int r = Count() - 1; r >= 0;) {
            int mainRow, mainCol;
            TRVTableCellData* covering = GetMainCellChecked(r, last, mainRow, mainCol);
            // In the other rows the new columns are merged into the cell they came from, which
            // keeps its look and only gets a larger span. Its new width runs to the end of the
            // cell at the last inserted column.
            if (mainRow != row) {
                int endRow, endCol;
                TRVTableCellData* end = GetMainCellChecked(r, last + share - 1, endRow, endCol);
                MergeCells(mainRow, mainCol, endCol + end->ColSpan - mainCol, covering->RowSpan, true, true);
            }
            r = mainRow - 1;
        }
        rest -= share;
    }
    // The shares add up to count over span existing columns, so this many new ones were inserted.
    return count - span;
}

int TRVTableRows::SplitCellHorizontally(int row, int col, int count)
{
    // The same method along rows, returning the number of rows added.
    TRVTableCellData* cell = count > 1 ? GetRow(row)->GetCell(col) : nullptr;
    if (!cell)
        return 0;
    const int span = cell->RowSpan;
    if (span > 1)
        UnmergeCell(row, col, true, false);
    int last = row + span - 1;
    if (span == count)
        return 0;
    if (span > count) {
        for (int left = span, parts = count; last >= row && parts > 0 && left > 0; --parts) {
            const int height = left / parts;
            // Groups are formed from the bottom: 5 rows into 2 parts gives the lowest 2 rows, then
            // the upper 3.
            const int first = last - height + 1;
            MergeCells(first, col, GetRow(first)->GetCell(col)->ColSpan, height, true, true);
            last -= height;
            left -= height;
        }
        return 0;
    }
    for (int rest = count, rows = span; rest > 0 && rows > 0; --rows, --last) {
        const int share = rest / rows;
        // The new rows copy the row above them and share its height. Working upwards leaves the
        // rows still to be split at their old numbers.
        InsertRowsAt(last + 1, share - 1, last, true);
        for (int c = GetColCount() - 1; c >= 0;) {
            int mainRow, mainCol;
            TRVTableCellData* covering = GetMainCellChecked(last, c, mainRow, mainCol);
            // Outside the split column the new rows are merged into the cells above them, so only
            // the chosen cell looks divided.
            if (mainCol != col) {
                int endRow, endCol;
                TRVTableCellData* end = GetMainCellChecked(last + share - 1, c, endRow, endCol);
                MergeCells(mainRow, mainCol, covering->ColSpan, endRow + end->RowSpan - mainRow, true, true);
            }
            c = mainCol - 1;
        }
        rest -= share;
    }
    return count - span;
}

int TRVTableRows::SplitCellsVertically(int topRow, int leftCol, int colCount, int rowCount, int count)
{
    int added = 0;
    // Goes from right to left so that added columns do not move those still to be split. Once the
    // first row has split a column, the cells below it span count columns, so splitting them only
    // unmerges and adds 0. The sum is therefore the growth of the grid and not a count of new
    // cells.
    for (int c = leftCol + colCount - 1; c >= leftCol; --c)
        for (int r = topRow; r < topRow + rowCount; ++r)
            if (GetRow(r)->GetCell(c))
                added += SplitCellVertically(r, c, count);
    return added;
}

int TRVTableRows::SplitCellsHorizontally(int topRow, int leftCol, int colCount, int rowCount, int count)
{
    int added = 0;
    // Goes upwards for the same reason, and a row split once adds 0 for its further cells.
    for (int r = topRow + rowCount - 1; r >= topRow; --r)
        for (int c = leftCol; c < leftCol + colCount; ++c)
            if (GetRow(r)->GetCell(c))
                added += SplitCellHorizontally(r, c, count);
    return added;
}

// --- the table's edit state ---------------------------------------------------------------------------------------

bool TRVTableItemInfo::InEditorDocument() const
{
    // Unlike Recorder, this does not ask whether the table is inserted.
    return CellGrid && dynamic_cast<TRVEditRVData*>(CellGrid->HostDocument) != nullptr;
}

bool TRVTableItemInfo::RootInEditorDocument() const
{
    // Looks at the outermost document instead of the direct host, which matters when the table
    // lies inside a cell of another table.
    TCustomRVData* host = CellGrid ? CellGrid->HostDocument : nullptr;
    return host && dynamic_cast<TRVEditRVData*>(host->GetAbsoluteRootData()) != nullptr;
}

bool TRVTableItemInfo::CanChange() const
{
    TRVEditRVData* edit = EditorDocument();
    return edit && edit->HasEditor() && edit->Editor().BeforeChange(true);
}

bool TRVTableItemInfo::UndoEnabled() const
{
    if (!(TableState & rvtsInserted) || !CellGrid || !CellGrid->HostDocument)
        return false;
    // The undo list belongs to the root document, so a nested table follows the setting of the
    // document around it. A limit of 0 turns undo off.
    auto* root = dynamic_cast<TRVEditRVData*>(CellGrid->HostDocument->GetRootData());
    return root && root->FUndoList && root->FUndoList->Limit != 0;
}

// The one switch for recording: callers pass the result on as itemNo, and -1 makes the steps below
// run unrecorded.
int TRVTableItemInfo::GetUndoItemNo() { return UndoEnabled() ? GetMyItemNo() : -1; }

void TRVTableItemInfo::BeginUndoGroup()
{
    // Records made until EndUndoGroup gather in one action, so a single undo takes them all back.
    // Each call needs its EndUndoGroup, on failure too.
    if (TRVEditRVData* edit = Recorder(this)) {
        edit->BeginUndoAction(rvukModifyItem, true);
        edit->SetUndoGroupMode(true);
    }
}

void TRVTableItemInfo::EndUndoGroup()
{
    if (TRVEditRVData* edit = Recorder(this))
        edit->SetUndoGroupMode(false);
}

bool TRVTableItemInfo::RowChangesLaidOutByRow() const
{
    // True when the waiting rows have neither merged cells nor covered positions. Only then can a
    // change of rows leave the other rows' layout alone; a null cell counts as covered and
    // refuses.
    if (!m_rowLayout.Valid)
        return false;
    for (const TRVTableRow* row : m_rowLayout.Pending)
        for (int c = 0; c < row->Count(); ++c) {
            const TRVTableCellData* cell = row->GetCell(c);
            if (!cell || cell->ColSpan > 1 || cell->RowSpan > 1)
                return false;
        }
    return true;
}

// Runs a change of the grid as one undo action. On success the table is told what to lay out
// again; on failure the recorded steps are undone and the exception goes on to the caller.
template <class Change>
void TRVTableItemInfo::Structural(Change change, bool rowsOnly)
{
    BeginUndoGroup();
    TRVEditRVData* edit = Recorder(this);
    // Kept from before the change, to make sure on failure that the last action is the one opened
    // here and not an earlier edit of the user.
    TRVUndoInfos* action = edit && edit->GetUndoList() ? edit->GetUndoList()->Last() : nullptr;
    try {
        change();
    } catch (...) {
        EndUndoGroup();
        Changed();
        // A change that failed halfway (rows of unequal length, a span over nothing) is taken
        // back at once through the steps it recorded, and leaves no action behind.
        if (action && edit->FUndoList->Last() == action) {
            try {
                const int redoCount = edit->FRedoList->Count();
                edit->FUndoList->Undo(*edit);
                // Undoing adds an entry to the redo list; it is removed so that the failed change
                // cannot be redone.
                if (edit->FRedoList->Count() > redoCount)
                    edit->FRedoList->PopLast();
            } catch (...) {
                // The original failure is the one to report.
            }
        }
        throw;
    }
    EndUndoGroup();
    RespellLater();
    if (rowsOnly)
        RowsChanged();
    else
        Changed();
}

// --- structural operations -----------------------------------------------------------------------------------------

void TRVTableItemInfo::InsertRows(int index, int count, int copyIndex, bool select)
{
    if (index < 0 || index > RowCount() || copyIndex < -1 || copyIndex >= RowCount() || count < 0)
        BadIndex();
    if (count == 0)
        return;
    // The cell editor is closed before the grid under it changes. An argument of Structural is
    // evaluated before the change runs, so the question about merged cells is answered for the old
    // rows.
    DestroyInplaceEditor(true);
    // Without merged cells the new rows are all the change: their cells take attributes and
    // styles of the copied row and nothing else moves.
    Structural([&] { CellGrid->InsertRowsAt(index, count, copyIndex, false); }, RowChangesLaidOutByRow());
    if (select)
        SelectRows(index, count);
}

void TRVTableItemInfo::InsertCols(int index, int count, int copyIndex, bool select)
{
    if (index < 0 || index > ColCount() || copyIndex < -1 || copyIndex >= ColCount() || count < 0)
        BadIndex();
    if (count == 0)
        return;
    DestroyInplaceEditor(true);
    // Inserted columns touch the rows throughout the table, so the shorter layout used for rows is
    // not asked for.
    Structural([&] { CellGrid->InsertCols(index, count, copyIndex, false); });
    if (select)
        SelectCols(index, count);
}

void TRVTableItemInfo::DeleteRows(int index, int count, bool decreaseHeight)
{
    if (CellGrid->IsEmpty())
        return;
    if (index < 0 || index >= RowCount() || count <= 0 || (index == 0 && count > RowCount()))
        BadIndex();
    // The edited cell is named by where it will be afterwards; a cell editor open on a deleted
    // row goes to the row that moves into its place. Without one, the caret goes to the first
    // cell of the row after the deleted ones.
    int editedRow = -1, editedCol = -1;
    if (GetEditedCell(editedRow, editedCol)) {
        // With rows 2 and 3 deleted, an edited cell in row 5 is found in row 3 afterwards. A cell
        // above the deleted rows keeps its number.
        if (editedRow >= index + count)
            editedRow -= count;
    } else {
        editedRow = index;
        editedCol = 0;
    }
    DestroyInplaceEditor(true);
    ClearCellSelection();
    // Without merged cells no cell is cut or shortened: the rows go and nothing else changes.
    Structural([&] { CellGrid->DeleteRowsAt(index, count, decreaseHeight); }, RowChangesLaidOutByRow());
    // After the last rows are deleted the place may lie past the end, so it is limited to the last
    // row and column. A table left without rows gets no cell editor.
    if (RowCount() > 0 && (Options & rvtoEditing))
        ReopenCellEditor(std::min(editedRow, RowCount() - 1), std::min(editedCol, ColCount() - 1));
}

void TRVTableItemInfo::DeleteCols(int index, int count, bool decreaseWidth)
{
    if (CellGrid->IsEmpty())
        return;
    if (index < 0 || index >= ColCount() || count <= 0 || (index == 0 && count > ColCount()))
        BadIndex();
    int editedRow = -1, editedCol = -1;
    if (GetEditedCell(editedRow, editedCol)) {
        if (editedCol >= index + count)
            editedCol -= count;
    } else {
        // Without an edited cell, the caret goes to the top of the column that moves into the
        // place of the deleted ones.
        editedRow = 0;
        editedCol = index;
    }
    DestroyInplaceEditor(true);
    ClearCellSelection();
    Structural([&] { CellGrid->DeleteColsAt(index, count, decreaseWidth); });
    if (RowCount() > 0 && ColCount() > 0 && InEditorDocument() && (Options & rvtoEditing))
        ReopenCellEditor(std::min(editedRow, RowCount() - 1), std::min(editedCol, ColCount() - 1));
}

void TRVTableItemInfo::MergeCells(int topRow, int leftCol, int colSpan, int rowSpan, bool allowMergeRC)
{
    // Negative counts would shrink spans: refused before anything changes.
    if (topRow < 0 || leftCol < 0 || topRow >= RowCount() || leftCol >= ColCount() || colSpan < 0 || rowSpan < 0)
        BadIndex();
    DestroyInplaceEditor(true);
    Structural([&] { CellGrid->MergeCells(topRow, leftCol, colSpan, rowSpan, allowMergeRC, true); });
}

void TRVTableItemInfo::UnmergeCells(int topRow, int leftCol, int colSpan, int rowSpan, bool unmergeRows,
    bool unmergeCols)
{
    // The extent is compared with what is left after the start, which avoids the overflow that
    // adding a large span could cause. A start just past the end is accepted with an extent of 0
    // only.
    if (topRow < 0 || leftCol < 0 || colSpan < 0 || rowSpan < 0 || topRow > RowCount() || leftCol > ColCount()
        || rowSpan > RowCount() - topRow || colSpan > ColCount() - leftCol)
        BadIndex();
    // The cell editor is kept: closed around the change and opened again with its selection,
    // also when the grid refuses.
    SaveAndCloseCellEditor();
    struct Reopen {
        TRVTableItemInfo& table;
        // The destructor may run while an exception from the grid is on its way. A second one
        // leaving it would end the program, so it is swallowed here.
        ~Reopen()
        {
            try {
                table.RestoreCellEditor();
            } catch (...) {
            }
        }
    } reopen{*this};
    Structural([&] { CellGrid->UnmergeCells(topRow, leftCol, colSpan, rowSpan, unmergeRows, unmergeCols); });
}

namespace {

// The selection rectangle (the edited cell included when asked); a beep when there is none.
bool SelectionOrBeep(TRVTableItemInfo& table, bool includeEdited, int& top, int& left, int& cols, int& rows)
{
    if (table.GetNormalizedSelectionBounds(includeEdited, top, left, cols, rows))
        return true;
    if (table.CellGrid->HostDocument)
        table.CellGrid->HostDocument->Beep();
    return false;
}

}

void TRVTableItemInfo::InsertRowsAbove(int count)
{
    int top, left, cols, rows;
    // The new rows copy the first selected row and become the selection.
    if (SelectionOrBeep(*this, true, top, left, cols, rows))
        InsertRows(top, count, top, true);
}

void TRVTableItemInfo::InsertRowsBelow(int count)
{
    int top, left, cols, rows;
    // Here the last selected row is copied, since it is the neighbour of the new ones.
    if (SelectionOrBeep(*this, true, top, left, cols, rows))
        InsertRows(top + rows, count, top + rows - 1, true);
}

void TRVTableItemInfo::InsertColsLeft(int count)
{
    int top, left, cols, rows;
    if (SelectionOrBeep(*this, true, top, left, cols, rows))
        InsertCols(left, count, left, true);
}

void TRVTableItemInfo::InsertColsRight(int count)
{
    int top, left, cols, rows;
    if (SelectionOrBeep(*this, true, top, left, cols, rows))
        InsertCols(left + cols, count, left + cols - 1, true);
}

void TRVTableItemInfo::DeleteSelectedRows()
{
    int top, left, cols, rows;
    if (SelectionOrBeep(*this, true, top, left, cols, rows))
        DeleteRows(top, rows, true);
}

void TRVTableItemInfo::DeleteSelectedCols()
{
    int top, left, cols, rows;
    if (SelectionOrBeep(*this, true, top, left, cols, rows))
        DeleteCols(left, cols, true);
}

void TRVTableItemInfo::DeleteEmptyRows()
{
    // Goes upwards, so a deletion does not renumber the rows still to be checked. A row without a
    // cell of its own is wholly covered by cells from above, and DeleteRows shortens their spans.
    // Their heights are kept, because no visible row goes.
    for (int r = RowCount() - 1; r >= 0 && RowCount() > 0; --r) {
        TRVTableRow* row = CellGrid->GetRow(r);
        bool own = false;
        for (int c = 0; c < row->Count() && !own; ++c)
            own = row->GetCell(c) != nullptr;
        if (!own)
            DeleteRows(r, 1, false);
    }
}

void TRVTableItemInfo::DeleteEmptyCols()
{
    if (CellGrid->IsEmpty())
        return;
    // The same for columns, from right to left, with the widths kept.
    for (int c = ColCount() - 1; c >= 0; --c) {
        bool own = false;
        for (int r = 0; r < RowCount() && !own; ++r)
            own = CellGrid->GetRow(r)->GetCell(c) != nullptr;
        if (!own)
            DeleteCols(c, 1, false);
    }
}

bool TRVTableItemInfo::CanMergeSelectedCells(bool allowMergeRC)
{
    int top, left, cols, rows;
    // Only a real cell selection counts; the edited cell alone is not accepted, unlike in the
    // unmerge and split commands.
    if (!(TableState & rvtsCellsSelected) || !GetNormalizedSelectionBounds(false, top, left, cols, rows))
        return false;
    return CellGrid->CanMergeCells(top, left, cols, rows, allowMergeRC);
}

void TRVTableItemInfo::MergeSelectedCells(bool allowMergeRC)
{
    int top, left, cols, rows;
    if (!(TableState & rvtsCellsSelected) || !GetNormalizedSelectionBounds(false, top, left, cols, rows))
        return;
    MergeCells(top, left, cols, rows, allowMergeRC);
}

void TRVTableItemInfo::UnmergeSelectedCells(bool unmergeRows, bool unmergeCols)
{
    int top, left, cols, rows;
    if (GetNormalizedSelectionBounds(true, top, left, cols, rows))
        UnmergeCells(top, left, cols, rows, unmergeRows, unmergeCols);
}

void TRVTableItemInfo::SplitSelectedCellsVertically(int count)
{
    int top, left, cols, rows;
    if (!GetNormalizedSelectionBounds(true, top, left, cols, rows))
        return;
    DestroyInplaceEditor(true);
    Structural([&] {
        const int added = CellGrid->SplitCellsVertically(top, left, cols, rows, count);
        // Select takes the extent beyond the first cell. One column split into 3 adds 2, giving 2
        // + 1 - 1 = 2 and so a selection of three columns.
        Select(top, left, rows - 1, added + cols - 1);
    });
}

void TRVTableItemInfo::SplitSelectedCellsHorizontally(int count)
{
    int top, left, cols, rows;
    if (!GetNormalizedSelectionBounds(true, top, left, cols, rows))
        return;
    DestroyInplaceEditor(true);
    Structural([&] {
        const int added = CellGrid->SplitCellsHorizontally(top, left, cols, rows, count);
        Select(top, left, added + rows - 1, cols - 1);
    });
}

// --- undoable cell changes --------------------------------------------------------------------------------------------

TRVTableCellData& TRVTableItemInfo::CheckedCell(int row, int col) const
{
    // Positions covered by a merged cell are refused like those outside the grid, so the reference
    // returned is to a cell that exists.
    if (row < 0 || col < 0 || row >= RowCount() || col >= ColCount())
        BadIndex();
    TRVTableCellData* cell = CellGrid->GetRow(row)->GetCell(col);
    if (!cell)
        BadIndex();
    return *cell;
}

void TRVTableItemInfo::ChangeCellBestWidthEx(int itemNo, TRVHTMLLength value, int row, int col)
{
    SetCellPropertyNamed(itemNo, "BestWidth", value, true, true, row, col);
}

void TRVTableItemInfo::ChangeCellBestHeightEx(int itemNo, int value, int row, int col)
{
    SetCellPropertyNamed(itemNo, "BestHeight", value, false, true, row, col);
}

void TRVTableItemInfo::ChangeCellColorEx(int itemNo, qv::TColor value, int row, int col)
{
    SetCellPropertyNamed(itemNo, "Color", static_cast<int>(value), false, false, row, col);
}

void TRVTableItemInfo::ChangeCellBorderColorEx(int itemNo, qv::TColor value, int row, int col)
{
    SetCellPropertyNamed(itemNo, "BorderColor", static_cast<int>(value), false, false, row, col);
}

void TRVTableItemInfo::ChangeCellBorderLightColorEx(int itemNo, qv::TColor value, int row, int col)
{
    SetCellPropertyNamed(itemNo, "BorderLightColor", static_cast<int>(value), false, false, row, col);
}

void TRVTableItemInfo::ChangeCellVAlignEx(int itemNo, TRVCellVAlign value, int row, int col)
{
    // Values past the last one of the enumeration are refused before anything is stored or
    // recorded.
    if (value > rvcVDefault)
        BadIndex();
    SetCellPropertyNamed(itemNo, "VAlign", static_cast<int>(value), false, true, row, col);
}

void TRVTableItemInfo::ChangeCellBackgroundStyleEx(int itemNo, TRVItemBackgroundStyle value, int row, int col)
{
    SetCellPropertyNamed(itemNo, "BackgroundStyle", static_cast<int>(value), false, false, row, col);
}

void TRVTableItemInfo::ChangeCellBackgroundImageFileNameEx(int itemNo, const std::string& value, int row, int col)
{
    SetCellStrPropertyNamed(itemNo, "BackgroundImageFileName", row, col, value);
}

void TRVTableItemInfo::ChangeCellHintEx(int itemNo, const std::string& value, int row, int col)
{
    SetCellStrPropertyNamed(itemNo, "Hint", row, col, value);
}

void TRVTableItemInfo::ChangeCellBackgroundImage(const TRVGraphic* picture, int row, int col)
{
    ChangeCellBackgroundImageEx(-1, picture, row, col);
}

void TRVTableItemInfo::ChangeCellBackgroundImageEx(int itemNo, const TRVGraphic* picture, int row, int col)
{
    TRVTableCellData& cell = CheckedCell(row, col);
    if (picture == cell.GetBackgroundImage())
        return;
    // A negative itemNo means a call on its own, which finds the item number itself and opens its
    // own undo action. With a number given, the record joins the action the caller has opened.
    const bool own = itemNo < 0;
    if (own)
        itemNo = GetMyItemNo();
    if (TRVEditRVData* edit = itemNo >= 0 ? Recorder(this) : nullptr) {
        if (own)
            edit->BeginUndoAction(rvukModifyItem, true);
        if (auto* record = RecordTableUndo<TRVUndoModifyBackgroundImage>(*edit, itemNo, false, false)) {
            record->Row = row;
            record->Col = col;
            // The record takes over the old image, so this has to happen before SetBackgroundImage
            // replaces it.
            record->OldImage = DetachBackgroundImage(cell.BackgroundObject);
        }
    }
    cell.SetBackgroundImage(picture);
    CellChanged(row);
}

void TRVTableItemInfo::SetVisibleBorders(const TRVBooleanRect& value)
{
    VisibleBorders.Assign(value);
    Changed();
}

void TRVTableItemInfo::ChangeCellVisibleBorders(bool left, bool top, bool right, bool bottom, int row, int col)
{
    TRVTableCellData& cell = CheckedCell(row, col);
    TRVBooleanRect& borders = cell.VisibleBorders;
    // Equal borders return early and leave no empty action in the undo list.
    if (borders.Left == left && borders.Top == top && borders.Right == right && borders.Bottom == bottom)
        return;
    const int itemNo = GetMyItemNo();
    if (TRVEditRVData* edit = itemNo >= 0 ? Recorder(this) : nullptr) {
        edit->BeginUndoAction(rvukModifyItem, true);
        if (auto* record = RecordTableUndo<TRVUndoModifyVisibleBorders>(*edit, itemNo, false, false)) {
            record->Row = row;
            record->Col = col;
            // The record keeps the old borders; the new ones are set after it is filled.
            record->Left = borders.Left;
            record->Right = borders.Right;
            record->Top = borders.Top;
            record->Bottom = borders.Bottom;
        }
    }
    borders.SetValues(left, top, right, bottom);
    Changed();
}

void TRVTableItemInfo::AssignCellAttributes(int itemNo, int row, int col, const TRVTableCellData& source,
    bool includeSize, int widthDivisor, int heightDivisor)
{
    TRVTableCellData& cell = CheckedCell(row, col);
    TRVEditRVData* edit = itemNo >= 0 ? Recorder(this) : nullptr;
    // Without recording, a direct copy is enough. The steps below do the same piece by piece, so
    // that each kind of property gets a matching undo record.
    if (!edit) {
        cell.AssignAttributesFrom(source, includeSize, widthDivisor, heightDivisor);
        CellChanged(row);
        return;
    }
    ChangeCellBackgroundImageEx(itemNo, source.GetBackgroundImage(), row, col);
    std::vector<std::pair<std::string, int>> values = {
        {"Color", static_cast<int>(source.Color)},
        {"BorderColor", static_cast<int>(source.BorderColor)},
        {"BorderLightColor", static_cast<int>(source.BorderLightColor)},
        {"VAlign", static_cast<int>(source.VAlign)},
        {"BackgroundStyle", static_cast<int>(source.GetBackgroundStyle())},
    };
    if (includeSize) {
        // The divisor is the source's span, so a single new cell gets one column's part: 120 over
        // 2 columns gives 60. A divisor of 0 copies the size undivided.
        values.emplace_back("BestWidth", widthDivisor ? source.BestWidth / widthDivisor : source.BestWidth);
        values.emplace_back("BestHeight", heightDivisor ? source.BestHeight / heightDivisor : source.BestHeight);
    }
    const qv::ObjectRef ref{&cell, &CellReflectionClass()};
    static const TRVUndoModifyCellIntProperties prototype(-1, {});
    CellPropertyScope scope(*this, row);
    if (TRVUndoModifyItemProps* record =
            edit->ModifyItemIntProperties(itemNo, ref, &prototype, includeSize, includeSize, values)) {
        // The cast relies on the record being made from the prototype passed above. The row and
        // column are added here so that undo finds the cell.
        auto& cellRecord = static_cast<TRVUndoModifyCellIntProperties&>(*record);
        cellRecord.Row = row;
        cellRecord.Col = col;
    }
    ChangeCellHintEx(itemNo, source.Hint, row, col);
    ChangeCellBackgroundImageFileNameEx(itemNo, source.BackgroundImageFileName, row, col);
    const TRVBooleanRect& from = source.VisibleBorders;
    TRVBooleanRect& borders = cell.VisibleBorders;
    if (!(borders.Left == from.Left && borders.Top == from.Top && borders.Right == from.Right
            && borders.Bottom == from.Bottom)) {
        // Recorded into the caller's action, unlike in ChangeCellVisibleBorders, which opens one
        // of its own.
        if (auto* record = RecordTableUndo<TRVUndoModifyVisibleBorders>(*edit, itemNo, false, false)) {
            record->Row = row;
            record->Col = col;
            record->Left = borders.Left;
            record->Right = borders.Right;
            record->Top = borders.Top;
            record->Bottom = borders.Bottom;
        }
        borders.Assign(from);
    }
    CellChanged(row);
}
