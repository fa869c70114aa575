// The undo records of a table in an editor's document: cell properties, visible borders, and the
// elementary grid steps that structural changes are made of (rows, cells, spans, splits, merges),
// and changes applied to several cells at once. Each names its table by the table's item index in the document that holds it.
#pragma once

#include "richtext/edit/RVUndo.h"
#include "richtext/table/RVTable.h"

#include <memory>
#include <vector>

class TRVEditRVData;

// The table at the record's item index; raises EZozaRizaError when the item there is no table.
TRVTableItemInfo& UndoTable(TRVEditRVData& rvData, int itemNo);

// The list the document records into now; nullptr when it records nothing.
TRVUndoList* TableUndoList(TRVEditRVData& rvData);

// Makes a record of class R for the table at itemNo and adds it to the list the document records
// into now (record kind 15). nullptr when the document records nothing.
template <class R>
R* RecordTableUndo(TRVEditRVData& rvData, int itemNo, bool affectsWidth, bool affectsSize);

// A cell's (or, with row and column -1, the table's) integer property changed by name.
class TRVUndoModifyCellIntProperty : public TRVUndoModifyItemIntProperty {
public:
    using TRVUndoModifyItemIntProperty::TRVUndoModifyItemIntProperty;
    int Row = -1;
    int Col = -1;
    std::unique_ptr<TRVUndoModifyItemProps> NewReverseRecord(int itemNo, qv::ObjectRef subObject) const override;
    void CompleteReverseRecord(TRVUndoModifyItemProps& reverse) override;
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoModifyCellStrProperty : public TRVUndoModifyItemStrProperty {
public:
    using TRVUndoModifyItemStrProperty::TRVUndoModifyItemStrProperty;
    int Row = -1;
    int Col = -1;
    std::unique_ptr<TRVUndoModifyItemProps> NewReverseRecord(int itemNo, qv::ObjectRef subObject) const override;
    void CompleteReverseRecord(TRVUndoModifyItemProps& reverse) override;
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoModifyCellIntProperties : public TRVUndoModifyItemIntProperties {
public:
    using TRVUndoModifyItemIntProperties::TRVUndoModifyItemIntProperties;
    int Row = -1;
    int Col = -1;
    std::unique_ptr<TRVUndoModifyItemProps> NewReverseRecord(int itemNo, qv::ObjectRef subObject) const override;
    void CompleteReverseRecord(TRVUndoModifyItemProps& reverse) override;
    void Undo(TRVEditRVData& rvData) override;
};

// The base of the table's own records: its reverse record is a fresh one of the same class.
template <class Self>
class TRVTableUndoRecord : public TRVUndoModifyItemProps {
public:
    explicit TRVTableUndoRecord(int itemNo)
        : TRVUndoModifyItemProps(itemNo, {})
    {
    }
    std::unique_ptr<TRVUndoModifyItemProps> NewReverseRecord(int itemNo, qv::ObjectRef) const override
    {
        return std::make_unique<Self>(itemNo);
    }
};

// The four visible-border flags of a cell.
class TRVUndoModifyVisibleBorders : public TRVTableUndoRecord<TRVUndoModifyVisibleBorders> {
public:
    using TRVTableUndoRecord::TRVTableUndoRecord;
    int Row = -1;
    int Col = -1;
    bool Left = true, Right = true, Top = true, Bottom = true;
    void Undo(TRVEditRVData& rvData) override;
};

// A cell's (row and column -1: the table's) background picture; owns the old picture (nullptr
// for none) until it goes back.
class TRVUndoModifyBackgroundImage : public TRVTableUndoRecord<TRVUndoModifyBackgroundImage> {
public:
    using TRVTableUndoRecord::TRVTableUndoRecord;
    int Row = -1;
    int Col = -1;
    std::unique_ptr<TRVGraphic> OldImage;
    void Undo(TRVEditRVData& rvData) override;
};

// Takes the picture out of a background without freeing it; an emptied background goes.
std::unique_ptr<TRVGraphic> DetachBackgroundImage(std::unique_ptr<TRVBackground>& background);

class TRVUndoChangeEmptyCellStyles : public TRVTableUndoRecord<TRVUndoChangeEmptyCellStyles> {
public:
    using TRVTableUndoRecord::TRVTableUndoRecord;
    int Row = 0, Col = 0, StyleNo = 0, ParaNo = 0;
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoInsertTableRows : public TRVTableUndoRecord<TRVUndoInsertTableRows> {
public:
    using TRVTableUndoRecord::TRVTableUndoRecord;
    int Row = 0, Count = 0;
    bool Flag = true;
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoInsertTableCell : public TRVTableUndoRecord<TRVUndoInsertTableCell> {
public:
    using TRVTableUndoRecord::TRVTableUndoRecord;
    int Row = 0, Col = 0;
    bool Flag = true;
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoSpreadOverEmptyCells : public TRVTableUndoRecord<TRVUndoSpreadOverEmptyCells> {
public:
    using TRVTableUndoRecord::TRVTableUndoRecord;
    int Row = 0, Col = 0, ColSpan = 1;
    bool Flag = true;
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoSpan : public TRVTableUndoRecord<TRVUndoSpan> {
public:
    using TRVTableUndoRecord::TRVTableUndoRecord;
    bool IsColSpan = false;
    int Row = 0, Col = 0, OldSpan = 1;
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoFreeEmptyCell : public TRVTableUndoRecord<TRVUndoFreeEmptyCell> {
public:
    using TRVTableUndoRecord::TRVTableUndoRecord;
    bool Flag = true;
    int Row = 0, Col = 0, ColSpan = 1, RowSpan = 1;
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoInsertEmptyCell : public TRVTableUndoRecord<TRVUndoInsertEmptyCell> {
public:
    using TRVTableUndoRecord::TRVTableUndoRecord;
    bool Flag = true;
    int Row = 0, Col = 0, ColCount = 0, RowCount = 0;
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoCellSpitHorz : public TRVTableUndoRecord<TRVUndoCellSpitHorz> {
public:
    using TRVTableUndoRecord::TRVTableUndoRecord;
    bool Flag = true;
    bool DecreaseHeight = false;
    int Row = 0, Col = 0, Row2 = 0, OldBestHeight = 0;
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoCellSpitVert : public TRVTableUndoRecord<TRVUndoCellSpitVert> {
public:
    using TRVTableUndoRecord::TRVTableUndoRecord;
    bool Flag = true;
    bool DecreaseWidth = false;
    int Row = 0, Col = 0, Col2 = 0, OldBestWidth = 0;
    void Undo(TRVEditRVData& rvData) override;
};

// Rows taken out of the grid; owns them (and their cells) until they go back.
class TRVUndoDeleteRows : public TRVTableUndoRecord<TRVUndoDeleteRows> {
public:
    using TRVTableUndoRecord::TRVTableUndoRecord;
    bool Flag = true;
    int Row = 0, Count = 0;
    std::vector<std::unique_ptr<TRVTableRow>> Rows;
    void Undo(TRVEditRVData& rvData) override;
};

// Columns taken out of the grid: per row, the cells from the last removed column to the first.
// Owns them until they go back.
class TRVUndoDeleteCols : public TRVTableUndoRecord<TRVUndoDeleteCols> {
public:
    using TRVTableUndoRecord::TRVTableUndoRecord;
    bool Flag = true;
    int Col = 0, Count = 0;
    std::vector<std::unique_ptr<TRVTableCellData>> Cells;
    void Undo(TRVEditRVData& rvData) override;
};

// Cells emptied: their positions, and the cells themselves while they are out of the grid
// (owned).
class TRVUndoCellsClear : public TRVTableUndoRecord<TRVUndoCellsClear> {
public:
    using TRVTableUndoRecord::TRVTableUndoRecord;
    bool Flag = true;
    std::vector<int> Rows;
    std::vector<int> Cols;
    std::vector<std::unique_ptr<TRVTableCellData>> Cells;
    void Undo(TRVEditRVData& rvData) override;
};

// One cell merged away: where it stood and how many of the merged cell's items it gave.
struct TRVUndoMergeItem {
    int Row = 0;
    int Col = 0;
    int ItemCount = 0;
    TRVTableCellData* Cell = nullptr;
};

// A merge; owns the merged-away cells while they are out of the grid (their undo owner is the
// record).
class TRVUndoMerge : public TRVTableUndoRecord<TRVUndoMerge> {
public:
    using TRVTableUndoRecord::TRVTableUndoRecord;
    ~TRVUndoMerge() override;
    bool Flag = true;
    int Row = 0, Col = 0, OldColSpan = 1, OldRowSpan = 1, NewColSpan = 1, NewRowSpan = 1, OldBestWidth = 0;
    // The merge gave the merged cell the rectangle's width (done again when redone).
    bool ChangeBestWidth = true;
    std::vector<TRVUndoMergeItem> MergeItems;
    void Undo(TRVEditRVData& rvData) override;
};

class TRVUndoUnmerge : public TRVTableUndoRecord<TRVUndoUnmerge> {
public:
    using TRVTableUndoRecord::TRVTableUndoRecord;
    bool Flag = true;
    bool UnmergeCols = false, UnmergeRows = false;
    int Row = 0, Col = 0, OldColSpan = 1, OldRowSpan = 1, OldBestHeight = 0, OldBestWidth = 0;
    void Undo(TRVEditRVData& rvData) override;
};

// The actions a cell editor recorded in one cell, held as one record of the document around the
// table. Undoing it opens the editor on the cell again, gives the actions back to the editor's
// undo list (redo list for a redo record) and lets the editor undo (redo) the last of them from
// the message loop. When the record shares its action with other records (an undo group joined
// to the cell's action), its reverse record goes into the reverse action at once, empty, and the
// editor hands its step's reverse to it when the step is done: the reverse action then gives
// back the whole group in one step. A record left empty does nothing.
class TRVUndoCellModify : public TRVCompositeUndo {
public:
    using TRVCompositeUndo::TRVCompositeUndo;
    int Row = -1;
    int Col = -1;
    // The editor's caret when the actions were handed over.
    int CaretItemNo = -1;
    int CaretOffs = -1;
    // A reverse record waiting for the editor's step.
    bool AwaitsStep = false;
    // The document is formatted anew before: the cell's own layout is what the editor opens on.
    bool RequiresFormatFromScratch() override { return true; }
    void Undo(TRVEditRVData& rvData) override;
};

// Changes applied to several cells at once through a temporal editor: for each changed cell its
// row, column and the number of the editor's actions it gave, and those actions, first cell
// first, in the nested list (whose document is the root document: the temporal editor is gone by
// the time the record is undone). Undo performs each cell's actions on its contents in a new
// temporal editor and makes the reverse record of the same class.
class TRVUndoMultiCellsModify : public TRVCompositeUndo {
public:
    TRVUndoMultiCellsModify(int itemNo, bool isRedo, std::unique_ptr<TRVUndoList> list);
    std::vector<int> Rows;
    std::vector<int> Cols;
    std::vector<int> Counts;
    int OldWidth = 0;
    bool RequiresReformat() override { return true; }
    // The table paragraph's width before: whether it reaches the document's width.
    bool RequiresFullReformatBefore(TRVEditRVData& rvData) override;
    // Whether the width changed and now exceeds the document's width.
    bool RequiresFullReformatAfter(TRVEditRVData& rvData) override;
    // A failure leaves the cells' items in place, the actions not performed in the record and
    // those performed in the reverse record.
    void Undo(TRVEditRVData& rvData) override;
};

// Moves every action of one list to the end of another, in their order.
void MoveUndoActions(TRVUndoList& from, TRVUndoList& to);

// Adds an empty multi-cell record for the table at itemNo to the list the document records into
// now; nullptr when it records nothing.
TRVUndoMultiCellsModify* RecordMultiCellsUndo(TRVEditRVData& rvData, int itemNo, bool isRedo);

// The actions of the list that recorded something move into the record under the cell's position,
// first ones first (they are freed when there is no record); true when there was any.
bool GatherCellActions(TRVUndoList& from, TRVUndoMultiCellsModify* record, int row, int col);

template <class R>
R* RecordTableUndo(TRVEditRVData& rvData, int itemNo, bool affectsWidth, bool affectsSize)
{
    TRVUndoList* list = TableUndoList(rvData);
    if (!list)
        return nullptr;
    auto record = std::make_unique<R>(itemNo);
    record->AffectsWidth = affectsWidth;
    record->AffectsSize = affectsSize;
    R* raw = record.get();
    list->AddInfo(std::move(record));
    return raw;
}
