// The undo records of tables: each Undo records its reverse record first, then makes the change
// through the grid's do and undo halves.
#include "richtext/table/RVTableUndo.h"

#include "richtext/core/RVFuncs.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/table/RVTInplace.h"

// Every record resolves its table through here before touching anything, so an item number that is
// negative, past the end or that names an item of another type throws while the document is still
// unchanged. For example, -1 skips the cast, leaves the pointer null and raises the error.
TRVTableItemInfo& UndoTable(TRVEditRVData& rvData, int itemNo)
{
    auto* table = itemNo >= 0 && itemNo < rvData.GetItemCount()
        ? dynamic_cast<TRVTableItemInfo*>(rvData.GetItem(itemNo))
        : nullptr;
    if (!table)
        throw EZozaRizaError("The undo record does not refer to a table");
    return *table;
}

TRVUndoList* TableUndoList(TRVEditRVData& rvData) { return rvData.GetUndoList(); }

namespace {

// The cell a record names; a record gone stale (outside the grid, or a position a merged cell
// covers) raises the table's error rather than reaching a cell that is not there.
TRVTableCellData& RecordedCell(TRVTableItemInfo& table, int row, int col)
{
    TRVTableCellData* cell = table.GetCell(row, col);
    if (!cell)
        throw EZozaRizaError("Invalid row or column index");
    return *cell;
}

// A write by name undone: a cell's changes only its row's layout, the table's the whole layout.
template <class Write>
void UndoCellWrite(TRVTableItemInfo& table, int row, Write write)
{
    // A negative row means that the write is aimed at the table itself, matching CellRef, which
    // hands out the table's own object for such indices. Passing -1 on to CellChanged would name
    // no row.
    if (row < 0) {
        table.Changed();
        write();
        return;
    }
    // The scope object lives until the function returns, so both the row notification and the
    // write run inside it. Turning it into an unnamed temporary would end it before the write.
    TRVTableItemInfo::CellPropertyScope scope(table, row);
    table.CellChanged(row);
    write();
}

// Turns the recorded indices into the object that the base record writes to. If either index is
// negative the table is the target; otherwise the cell is looked up, with an error if it is no
// longer there.
qv::ObjectRef CellRef(TRVTableItemInfo& table, int row, int col)
{
    if (row < 0 || col < 0)
        return table.ReflectionObject();
    return {&RecordedCell(table, row, col), &TRVTableItemInfo::CellReflectionClass()};
}

}

// --- cell properties by name ------------------------------------------------------------------------

std::unique_ptr<TRVUndoModifyItemProps> TRVUndoModifyCellIntProperty::NewReverseRecord(int itemNo,
    qv::ObjectRef subObject) const
{
    // The reverse record has to be of this class too, not of its base, so that undoing it again
    // goes through the cell lookup and the layout notice in Undo.
    return std::make_unique<TRVUndoModifyCellIntProperty>(itemNo, subObject);
}

void TRVUndoModifyCellIntProperty::CompleteReverseRecord(TRVUndoModifyItemProps& reverse)
{
    // The cast is unchecked and holds only for a record that this class's NewReverseRecord made,
    // so the two overrides must name the same type. Without the indices copied here, the reverse
    // record could not find its cell.
    auto& r = static_cast<TRVUndoModifyCellIntProperty&>(reverse);
    r.Row = Row;
    r.Col = Col;
}

void TRVUndoModifyCellIntProperty::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    // The target is looked up from the indices each time Undo runs, and this must come before the
    // base Undo, which works on SubObject.
    SubObject = CellRef(table, Row, Col);
    // The qualified call selects the base version. An unqualified Undo here would enter this
    // method again without end.
    UndoCellWrite(table, Row, [&] { TRVUndoModifyItemIntProperty::Undo(rvData); });
}

std::unique_ptr<TRVUndoModifyItemProps> TRVUndoModifyCellStrProperty::NewReverseRecord(int itemNo,
    qv::ObjectRef subObject) const
{
    // Same type as this record, so that the string write keeps its cell lookup when it is
    // reversed.
    return std::make_unique<TRVUndoModifyCellStrProperty>(itemNo, subObject);
}

void TRVUndoModifyCellStrProperty::CompleteReverseRecord(TRVUndoModifyItemProps& reverse)
{
    auto& r = static_cast<TRVUndoModifyCellStrProperty&>(reverse);
    r.Row = Row;
    r.Col = Col;
}

void TRVUndoModifyCellStrProperty::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    // The reference is renewed before the write, as for the integer property, and a stale position
    // throws here, before the layout is told of a change.
    SubObject = CellRef(table, Row, Col);
    UndoCellWrite(table, Row, [&] { TRVUndoModifyItemStrProperty::Undo(rvData); });
}

std::unique_ptr<TRVUndoModifyItemProps> TRVUndoModifyCellIntProperties::NewReverseRecord(int itemNo,
    qv::ObjectRef subObject) const
{
    // A group of integer properties is reversed by another group record of this cell class, so one
    // record still covers them all.
    return std::make_unique<TRVUndoModifyCellIntProperties>(itemNo, subObject);
}

void TRVUndoModifyCellIntProperties::CompleteReverseRecord(TRVUndoModifyItemProps& reverse)
{
    auto& r = static_cast<TRVUndoModifyCellIntProperties&>(reverse);
    r.Row = Row;
    r.Col = Col;
}

void TRVUndoModifyCellIntProperties::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    SubObject = CellRef(table, Row, Col);
    UndoCellWrite(table, Row, [&] { TRVUndoModifyItemIntProperties::Undo(rvData); });
}

// --- borders and empty-cell styles ----------------------------------------------------------------------

void TRVUndoModifyVisibleBorders::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    TRVBooleanRect* borders = &RecordedCell(table, Row, Col).VisibleBorders;
    // The four sides are copied before SetValues overwrites them. RecordTableUndo may give null,
    // in which case nothing is recorded but the change below is still made; the other records
    // follow the same pattern.
    if (auto* reverse = RecordTableUndo<TRVUndoModifyVisibleBorders>(rvData, ItemNo, false, false)) {
        reverse->Row = Row;
        reverse->Col = Col;
        reverse->Left = borders->Left;
        reverse->Right = borders->Right;
        reverse->Top = borders->Top;
        reverse->Bottom = borders->Bottom;
    }
    // The arguments run left, top, right, bottom, which is not the order in which the fields are
    // copied above.
    borders->SetValues(Left, Top, Right, Bottom);
    table.Changed();
}

std::unique_ptr<TRVGraphic> DetachBackgroundImage(std::unique_ptr<TRVBackground>& background)
{
    if (!background)
        return nullptr;
    // Ownership of the picture passes to the caller. The background is then given an empty image,
    // and if nothing else is left in it, the object itself is released. The parameter is a
    // reference to the owner's pointer, so that pointer may be null afterwards and earlier raw
    // pointers to the background must not be kept.
    std::unique_ptr<TRVGraphic> picture = std::move(background->Image);
    background->AssignImage(std::unique_ptr<TRVGraphic>());
    if (background->IsEmpty())
        background.reset();
    return picture;
}

void TRVUndoModifyBackgroundImage::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    // Both indices must be non-negative to mean a cell; otherwise the table's own background is
    // meant. A stale cell position throws here, before a picture has been detached.
    TRVTableCellData* cell = Row >= 0 && Col >= 0 ? &RecordedCell(table, Row, Col) : nullptr;
    // The current picture is taken out before OldImage goes in. It moves into the reverse record
    // if there is one, and is otherwise destroyed when this method returns.
    std::unique_ptr<TRVGraphic> present = DetachBackgroundImage(cell ? cell->BackgroundObject : table.BackgroundObject);
    if (auto* reverse = RecordTableUndo<TRVUndoModifyBackgroundImage>(rvData, ItemNo, false, false)) {
        reverse->Row = Row;
        reverse->Col = Col;
        reverse->OldImage = std::move(present);
    }
    // Through the owner, so that an open cell editor shows the picture put back.
    if (cell)
        cell->AssignBackgroundImage(std::move(OldImage));
    else
        table.AssignBackgroundImage(std::move(OldImage));
    table.Changed();
}

void TRVUndoChangeEmptyCellStyles::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    TRVTableCellData* cell = &RecordedCell(table, Row, Col);
    if (auto* reverse = RecordTableUndo<TRVUndoChangeEmptyCellStyles>(rvData, ItemNo, true, true)) {
        reverse->Row = Row;
        reverse->Col = Col;
        // A cell without items has no first item to ask, so style and paragraph fall back to 0.
        reverse->StyleNo = cell->GetItemCount() ? cell->GetItemStyle(0) : 0;
        reverse->ParaNo = cell->GetItemCount() ? cell->GetItemPara(0) : 0;
    }
    table.CellGrid->SetEmptyCellStyles(Row, Col, StyleNo, ParaNo);
    table.CellChanged(Row);
}

// --- rows, cells and spans -------------------------------------------------------------------------------

void TRVUndoInsertTableRows::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    // Flag set means insert, clear means delete, and the reverse has the same range with the
    // opposite flag. With Flag clear, Row 2 and Count 3, rows 2 to 4 are deleted and the reverse
    // inserts three rows at 2. No cell contents are kept here; TRVUndoDeleteRows is the record
    // that carries row objects.
    if (auto* reverse = RecordTableUndo<TRVUndoInsertTableRows>(rvData, ItemNo, true, true)) {
        reverse->Flag = !Flag;
        reverse->Row = Row;
        reverse->Count = Count;
    }
    // The grid tells the layout which rows came or went.
    if (Flag)
        table.CellGrid->InsertRows(Row, Count);
    else
        table.CellGrid->DeleteRows(Row, Count);
    table.RowsChanged();
}

void TRVUndoInsertTableCell::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    if (auto* reverse = RecordTableUndo<TRVUndoInsertTableCell>(rvData, ItemNo, true, true)) {
        reverse->Flag = !Flag;
        reverse->Row = Row;
        reverse->Col = Col;
    }
    TRVTableRow* row = table.CellGrid->GetRow(Row);
    // Exactly one cell entry is added to or removed from this row, which is why the record needs
    // no count and the other rows are not touched.
    if (Flag)
        row->InsertCell(Col);
    else
        row->RemoveCells(Col, 1);
    table.Changed();
}

void TRVUndoSpreadOverEmptyCells::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    // ColSpan describes the operation rather than the cell's current state, so it is copied
    // unchanged and only the flag turns.
    if (auto* reverse = RecordTableUndo<TRVUndoSpreadOverEmptyCells>(rvData, ItemNo, true, true)) {
        reverse->Flag = !Flag;
        reverse->Row = Row;
        reverse->Col = Col;
        reverse->ColSpan = ColSpan;
    }
    if (Flag)
        table.CellGrid->SpreadOverEmpty(Row, Col, ColSpan);
    else
        table.CellGrid->UnspreadToEmpty(Row, Col, ColSpan);
    table.Changed();
}

void TRVUndoSpan::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    TRVTableCellData* cell = &RecordedCell(table, Row, Col);
    if (auto* reverse = RecordTableUndo<TRVUndoSpan>(rvData, ItemNo, true, true)) {
        reverse->IsColSpan = IsColSpan;
        reverse->Row = Row;
        reverse->Col = Col;
        // Only the span on the recorded axis is saved, and it must be read before SetSpan. If the
        // cell spans 3 columns and this record holds 1, the reverse keeps 3 and the cell gets 1;
        // undoing the reverse swaps them back.
        reverse->OldSpan = IsColSpan ? cell->ColSpan : cell->RowSpan;
    }
    table.CellGrid->SetSpan(Row, Col, OldSpan, IsColSpan);
    table.Changed();
}

void TRVUndoFreeEmptyCell::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    // The same rectangle serves both directions: one frees its cells, the other creates them. The
    // reverse stores no contents, only position and size.
    if (auto* reverse = RecordTableUndo<TRVUndoFreeEmptyCell>(rvData, ItemNo, true, true)) {
        reverse->Flag = !Flag;
        reverse->Row = Row;
        reverse->Col = Col;
        reverse->ColSpan = ColSpan;
        reverse->RowSpan = RowSpan;
    }
    if (Flag)
        table.CellGrid->FreeCells(Row, Col, ColSpan, RowSpan);
    else
        table.CellGrid->CreateCells(Row, Col, ColSpan, RowSpan);
    table.Changed();
}

void TRVUndoInsertEmptyCell::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    if (auto* reverse = RecordTableUndo<TRVUndoInsertEmptyCell>(rvData, ItemNo, true, true)) {
        reverse->Flag = !Flag;
        reverse->Row = Row;
        reverse->Col = Col;
        reverse->ColCount = ColCount;
        reverse->RowCount = RowCount;
    }
    // Both grid calls take the column count before the row count, although the position is given
    // row first.
    if (Flag)
        table.CellGrid->InsertEmpty(Row, Col, ColCount, RowCount);
    else
        table.CellGrid->DeleteEntries(Row, Col, ColCount, RowCount);
    table.Changed();
}

void TRVUndoCellSpitHorz::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    TRVTableCellData* cell = &RecordedCell(table, Row, Col);
    if (auto* reverse = RecordTableUndo<TRVUndoCellSpitHorz>(rvData, ItemNo, false, true)) {
        reverse->Flag = !Flag;
        reverse->Row = Row;
        reverse->Col = Col;
        reverse->Row2 = Row2;
        // The height is read from the cell before the split or join can alter it. Only the join
        // branch uses OldBestHeight and only the split branch uses DecreaseHeight, but both travel
        // along so that the record can be turned round repeatedly.
        reverse->OldBestHeight = cell->BestHeight;
        reverse->DecreaseHeight = DecreaseHeight;
    }
    if (Flag)
        table.CellGrid->SplitCellHorz(Row, Col, Row2, DecreaseHeight);
    else
        table.CellGrid->JoinCellHorz(Row, Col, Row2, OldBestHeight);
    table.Changed();
}

void TRVUndoCellSpitVert::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    TRVTableCellData* cell = &RecordedCell(table, Row, Col);
    if (auto* reverse = RecordTableUndo<TRVUndoCellSpitVert>(rvData, ItemNo, true, true)) {
        reverse->Flag = !Flag;
        reverse->Row = Row;
        reverse->Col = Col;
        reverse->Col2 = Col2;
        // The width counterpart: the cell's present value is saved before the grid changes, for
        // the join that may later undo a split.
        reverse->OldBestWidth = cell->BestWidth;
        reverse->DecreaseWidth = DecreaseWidth;
    }
    if (Flag)
        table.CellGrid->SplitCellVert(Row, Col, Col2, DecreaseWidth);
    else
        table.CellGrid->JoinCellVert(Row, Col, Col2, OldBestWidth);
    table.Changed();
}

// --- rows and columns out of the grid -------------------------------------------------------------------

void TRVUndoDeleteRows::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    TRVTableRows& grid = *table.CellGrid;
    // The reverse record must exist before the rows leave the grid, because RemoveRows receives it
    // as an argument. It is null when nothing is recorded.
    auto* reverse = RecordTableUndo<TRVUndoDeleteRows>(rvData, ItemNo, true, true);
    if (reverse) {
        reverse->Flag = !Flag;
        reverse->Row = Row;
        reverse->Count = Count;
    }
    if (Flag) {
        // With a reverse record, the removed row objects move into it and can be put back later.
        // Without one, the item number passed is -1 and the rows are destroyed with this local
        // vector.
        std::vector<std::unique_ptr<TRVTableRow>> rows = grid.RemoveRows(reverse ? ItemNo : -1, Row, Count, reverse);
        if (reverse)
            reverse->Rows = std::move(rows);
    } else {
        // This record's own Rows supply the objects to put back. The reverse needs only Row and
        // Count, since removing them again will fill its list afresh.
        grid.RestoreRows(Row, Rows);
    }
    table.RowsChanged();
}

void TRVUndoDeleteCols::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    TRVTableRows& grid = *table.CellGrid;
    auto* reverse = RecordTableUndo<TRVUndoDeleteCols>(rvData, ItemNo, true, true);
    if (reverse) {
        reverse->Flag = !Flag;
        reverse->Col = Col;
        reverse->Count = Count;
    }
    if (Flag) {
        // Works as for rows, except that the removed cells come back as one flat list instead of
        // whole row objects. They outlive this block only if the reverse record takes them.
        std::vector<std::unique_ptr<TRVTableCellData>> cells =
            grid.RemoveCols(reverse ? ItemNo : -1, Col, Count, reverse);
        if (reverse)
            reverse->Cells = std::move(cells);
    } else {
        grid.RestoreCols(Col, Cells);
    }
    table.Changed();
}

// --- merging -------------------------------------------------------------------------------------------------

TRVUndoMerge::~TRVUndoMerge()
{
    // The cells merged away belong to the record while it is their undo owner.
    for (TRVUndoMergeItem& item : MergeItems)
        if (item.Cell && item.Cell->UndoOwner() == this)
            delete item.Cell;
}

void TRVUndoMerge::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    TRVTableRows& grid = *table.CellGrid;
    auto* reverse = RecordTableUndo<TRVUndoMerge>(rvData, ItemNo, true, true);
    if (reverse) {
        reverse->Flag = !Flag;
        reverse->Row = Row;
        reverse->Col = Col;
        reverse->OldColSpan = OldColSpan;
        reverse->OldRowSpan = OldRowSpan;
        reverse->NewColSpan = NewColSpan;
        reverse->NewRowSpan = NewRowSpan;
        reverse->OldBestWidth = OldBestWidth;
        reverse->ChangeBestWidth = ChangeBestWidth;
        // The list of cells to be merged away has to be gathered before DoMerge, while they still
        // stand at their own positions. In the other direction no list is needed, because a later
        // merge gathers its own.
        if (Flag) {
            TRVTableCellData* main = grid.GetRow(Row)->GetCell(Col);
            // Walks the rectangle the merge will cover. With Row 1, Col 2 and both new spans 2, it
            // visits (1,2), (1,3), (2,2) and (2,3); the first is the main cell and is skipped, so
            // at most three items are recorded.
            for (int r = Row; r < Row + NewRowSpan; ++r)
                for (int c = Col; c < Col + NewColSpan; ++c) {
                    // A null entry is a position already covered by another cell's span, so there
                    // is no object to remember.
                    TRVTableCellData* cell = grid.GetRow(r)->GetCell(c);
                    if (!cell || cell == main)
                        continue;
                    // The item count is stored as 0 when HasData(false) reports no data. The cell
                    // is kept as a raw pointer, and listing it here does not make the record its
                    // owner: the destructor deletes only cells whose undo owner is this record.
                    reverse->MergeItems.push_back({r, c, cell->HasData(false) ? cell->GetItemCount() : 0, cell});
                }
        }
    }
    // Merging uses the new spans and gives the reverse record to the grid, while undoing uses the
    // old spans, the saved width and this record's own MergeItems.
    if (Flag)
        grid.DoMerge(reverse ? ItemNo : -1, Row, Col, NewColSpan, NewRowSpan, reverse, ChangeBestWidth);
    else
        grid.UndoMerge(ItemNo, Row, Col, OldColSpan, OldRowSpan, MergeItems, OldBestWidth);
    table.Changed();
}

void TRVUndoUnmerge::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    // Both the unmerge choices and the old spans and sizes are copied, as each branch below uses a
    // different part of them and the record may be turned round again.
    if (auto* reverse = RecordTableUndo<TRVUndoUnmerge>(rvData, ItemNo, true, true)) {
        reverse->Flag = !Flag;
        reverse->UnmergeCols = UnmergeCols;
        reverse->UnmergeRows = UnmergeRows;
        reverse->Row = Row;
        reverse->Col = Col;
        reverse->OldColSpan = OldColSpan;
        reverse->OldRowSpan = OldRowSpan;
        reverse->OldBestHeight = OldBestHeight;
        reverse->OldBestWidth = OldBestWidth;
    }
    // Mind the argument order: DoUnmerge takes rows before columns, while UndoUnmerge takes the
    // column span before the row span and the width before the height.
    if (Flag)
        table.CellGrid->DoUnmerge(Row, Col, UnmergeRows, UnmergeCols);
    else
        table.CellGrid->UndoUnmerge(Row, Col, OldColSpan, OldRowSpan, OldBestWidth, OldBestHeight);
    table.Changed();
}

// --- cleared cells ------------------------------------------------------------------------------------------

void TRVUndoCellsClear::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    auto* reverse = RecordTableUndo<TRVUndoCellsClear>(rvData, ItemNo, true, true);
    if (reverse) {
        reverse->Flag = !Flag;
        // The row and column lists are needed in both directions, to clear the cells and to put
        // them back, so they are copied, not moved.
        reverse->Rows = Rows;
        reverse->Cols = Cols;
    }
    // When recording, the cleared cells go straight into the reverse record's Cells. Otherwise a
    // null destination tells the grid that there is no list to fill.
    if (Flag)
        table.CellGrid->ClearCells(reverse ? &reverse->Cells : nullptr, Rows, Cols, reverse);
    else
        table.CellGrid->RestoreClearedCells(Cells, Rows, Cols);
    table.Changed();
}

// --- changes inside one cell --------------------------------------------------------------------------

void MoveUndoActions(TRVUndoList& from, TRVUndoList& to)
{
    // Popping yields the newest action first, so the actions are held here and then added from the
    // back. A list A, B, C is popped as C, B, A and added as A, B, C, leaving C as the last action
    // of the target, as it was in the source.
    std::vector<std::unique_ptr<TRVUndoInfos>> actions;
    while (std::unique_ptr<TRVUndoInfos> action = from.PopLast())
        actions.push_back(std::move(action));
    for (auto it = actions.rbegin(); it != actions.rend(); ++it)
        to.AddInfos(std::move(*it));
}

void TRVUndoCellModify::Undo(TRVEditRVData& rvData)
{
    // Without actions the editor would undo (redo) whatever else is in its lists.
    if (!UndoList || UndoList->Count() == 0)
        return;
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    int row = -1, col = -1;
    // GetEditedCell also fills in row and col. An editor already open on the recorded cell is
    // reused; one on another cell, or none at all, leads to opening the right one.
    TRVTableInplaceEdit* editor = table.GetEditedCell(row, col);
    if (!editor || row != Row || col != Col) {
        table.OpenCellEditor(ItemNo, Row, Col, false, true, false, false, true);
        editor = table.GetEditedCell(row, col);
    }
    // Checked again because opening may not have produced an editor on the recorded cell. Throwing
    // here comes before the actions are moved, so the record still holds them.
    if (!editor || row != Row || col != Col)
        throw EZozaRizaError("Invalid row or column index");
    TRVEditRVData& data = editor->EditData();
    // A redo record feeds the editor's redo list and an undo record its undo list, matching the
    // PostRedo or PostUndo call at the end.
    TRVUndoList& target = IsRedo ? static_cast<TRVUndoList&>(*data.FRedoList) : *data.FUndoList;
    // The record is left empty, so its action is finished.
    MoveUndoActions(*UndoList, target);
    // The caret is restored as an empty selection, with both ends at the same place. An item index
    // outside the cell's current items, including a negative one, leaves the selection alone.
    if (CaretItemNo >= 0 && CaretItemNo < data.GetItemCount())
        data.SetSelectionBounds(CaretItemNo, CaretOffs, CaretItemNo, CaretOffs);
    // Joined to other records: the reverse record waits in the reverse action for the step.
    const TRVUndoInfos* action = List ? List->Last() : nullptr;
    // Stays false when this record is alone in its action or no undo list is kept; then no waiting
    // reverse record is added.
    bool handBack = false;
    if (action && action->Records.size() > 1)
        if (TRVUndoList* reverseList = rvData.GetUndoList()) {
            // The reverse starts with an empty list and the opposite IsRedo, and AwaitsStep marks
            // it as still to be filled. It must be in the reverse list before the editor is told
            // to post the step, since handBack announces it.
            auto reverse = std::make_unique<TRVUndoCellModify>(ItemNo, !IsRedo, std::make_unique<TRVUndoList>(&rvData));
            reverse->Row = Row;
            reverse->Col = Col;
            reverse->AwaitsStep = true;
            reverseList->AddInfo(std::move(reverse));
            handBack = true;
        }
    if (IsRedo)
        editor->PostRedo(handBack);
    else
        editor->PostUndo(handBack);
}
