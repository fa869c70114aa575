// The table item of a rich-text document: its cells (documents of their own), the rows and cell
// grid with its elementary changes, the table's layout, painting and cell selection. Split over
// RVTable.cpp (item, properties, sub-documents), RVTable_Cell.cpp, RVTable_Grid.cpp,
// RVTable_Layout.cpp, RVTable_Paint.cpp and RVTable_Mouse.cpp (hit tests and cell selection).
#pragma once

#include "richtext/table/RVDataList.h"
#include "richtext/layout/PtRVData.h"
#include "richtext/layout/RVBack.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {
class ClassInfo;
class Variant;
struct ObjectRef;
}

class TRVTableItemInfo;
class TRVTableInplaceEdit;
class TRVTableRow;
class TRVTableRows;
class TRVTableStreamSaveInfo;
class TRVEditRVData;
class TCustomZozaRiza;
class TRVTablePrintInfo;
class TRVTablePrintPart;
class TRVTableTemporalEditor;
struct TRVUndoMergeItem;

// A preferred width: positive pixels, negative percent of the available width, 0 automatic.
using TRVHTMLLength = int;

// Table options (bit number = ordinal).
using TRVTableOptions = std::uint16_t;
constexpr TRVTableOptions rvtoEditing = 1 << 0;
constexpr TRVTableOptions rvtoRowSizing = 1 << 1;
constexpr TRVTableOptions rvtoColSizing = 1 << 2;
constexpr TRVTableOptions rvtoRowSelect = 1 << 3;
constexpr TRVTableOptions rvtoColSelect = 1 << 4;
constexpr TRVTableOptions rvtoNoCellSelect = 1 << 5;
constexpr TRVTableOptions rvtoRTFSaveCellPixelBestWidth = 1 << 6;
constexpr TRVTableOptions rvtoRTFAllowAutofit = 1 << 7;
constexpr TRVTableOptions rvtoHideGridLines = 1 << 8;
constexpr TRVTableOptions rvtoOverlappingCorners = 1 << 9;
constexpr TRVTableOptions rvtoCellBelowBorders = 1 << 10;
constexpr TRVTableOptions rvtoIgnoreContentWidth = 1 << 11;
constexpr TRVTableOptions rvtoIgnoreContentHeight = 1 << 12;

using TRVTablePrintOptions = std::uint8_t;
constexpr TRVTablePrintOptions rvtoHalftoneBorders = 1 << 0;
constexpr TRVTablePrintOptions rvtoRowsSplit = 1 << 1;
constexpr TRVTablePrintOptions rvtoWhiteBackground = 1 << 2;

enum TRVTableBorderStyle : std::uint8_t { rvtbRaised, rvtbLowered, rvtbColor, rvtbRaisedColor, rvtbLoweredColor };
enum TRVCellVAlign : std::uint8_t { rvcTop, rvcMiddle, rvcBottom, rvcVDefault };

// Table states.
using TRVTableStates = std::uint16_t;
constexpr TRVTableStates rvtsInserted = 1 << 0;
constexpr TRVTableStates rvtsEditMode = 1 << 1;
constexpr TRVTableStates rvtsWidthChanged = 1 << 2;
constexpr TRVTableStates rvtsEditorMarginsChanged = 1 << 3;
constexpr TRVTableStates rvtsResizingColumn = 1 << 4;
constexpr TRVTableStates rvtsResizeKeepsNext = 1 << 5;
constexpr TRVTableStates rvtsJustCreated = 1 << 6;
constexpr TRVTableStates rvtsAdjustingEditor = 1 << 7;
constexpr TRVTableStates rvtsCellsSelected = 1 << 8;

// Moving to the next cell from the last cell of a table appends a row (initially true).
extern bool ZozaRizaTableAutoAddRow;

// The cell editor cannot be closed now: "Cannot destroy cell inplace editor at this time".
class ERVTableInplaceError : public EZozaRizaError {
public:
    using EZozaRizaError::EZozaRizaError;
};

// The pen style editors draw the grid lines of invisible borders with (psClear hides them).
extern qv::TPenStyle TableGridPenStyle;
// The colour of those grid lines.
extern qv::TColor TableGridColor;

// Mouse cursors of the table: row and column selection.
constexpr TCursor crRVSelectRow = 104;
constexpr TCursor crRVSelectCol = 105;

// The events of a table.
using TRVCellEditingEvent = std::function<void(TRVTableItemInfo& sender, int row, int col, bool automatic,
    bool& allowEdit)>;
using TRVCellEndEditEvent = std::function<void(TRVTableItemInfo& sender, int row, int col, bool clearing)>;
using TRVTableDrawBorderEvent = std::function<void(TRVTableItemInfo& sender, qv::Canvas& canvas, int left, int top,
    int right, int bottom, int width, qv::TColor lightColor, qv::TColor color, qv::TColor backgroundColor,
    TRVTableBorderStyle style, bool printing, const TRVBooleanRect* visibleBorders, int row, int col,
    bool& doDefault)>;

// Paints a cell's document at a position; installed by the layer that paints formatted documents.
// Arguments: the document, the canvas, the document's left and top on the canvas, the clip
// rectangle in canvas coordinates and the item draw states passed on (rvidsPaintPreview and
// rvidsPaintPrinting).
using TRVCellContentPainter = std::function<void(TCustomRVFormattedData& document, qv::Canvas& canvas, int left,
    int top, const qv::TRect& clip, unsigned drawStates)>;

// The stored position of a cell inside its table.
class TRVTableStoreSubRVData : public TRVStoreSubRVData {
public:
    TRVTableStoreSubRVData(int row, int col)
        : Row(row)
        , Col(col)
    {
    }
    int Row;
    int Col;
    std::unique_ptr<TRVStoreSubRVData> Duplicate() const override
    {
        return std::make_unique<TRVTableStoreSubRVData>(Row, Col);
    }
    // The column difference in the same row, else the row difference.
    int Compare(const TRVStoreSubRVData& other) const override;
};

// ---------------------------------------------------------------------------------------------
// Cells

// The background takes the picture (a copy, or the picture itself): one is made for a picture that
// is not empty, and one left empty goes. Shared by tables and cells.
void PutBackgroundImage(std::unique_ptr<TRVBackground>& background, const TRVGraphic* picture);
void PutBackgroundImage(std::unique_ptr<TRVBackground>& background, std::unique_ptr<TRVGraphic> picture);

// One cell: a document of its own with the cell's colours, borders, alignment, preferred size,
// background and spans. Owned by its row (or by an undo record while out of the grid); owns its
// items, VisibleBorders and background.
class TRVTableCellData : public TRVItemFormattedData {
public:
    // A cell of the row holding one empty paragraph (text style 0, paragraph style 0).
    explicit TRVTableCellData(TRVTableRow* row);
    ~TRVTableCellData() override;

    qv::TColor Color = qv::clNone;
    TRVCellVAlign VAlign = rvcVDefault;
    TRVHTMLLength BestWidth = 0;
    int BestHeight = 0;
    int RowSpan = 1;
    int ColSpan = 1;
    // The cell box relative to the table's origin, padding included. Left and Width are written
    // by the layout; the top and the height are those of the cell's rows in the table's layout.
    int Left = 0;
    int Width = 0;
    int BoxTop() const;
    int BoxHeight() const;
    TRVBooleanRect VisibleBorders;
    qv::TColor BorderColor = qv::clNone;
    qv::TColor BorderLightColor = qv::clNone;
    std::unique_ptr<TRVBackground> BackgroundObject;
    std::string BackgroundImageFileName;
    std::string Hint;

    // The row holding the cell; nullptr while an undo record holds it.
    TRVTableRow* GetRow() const;
    // The cell's grid position, kept current by every grid change; -1 when out of the grid.
    int GetRowIndex() const;
    int GetColIndex() const { return GetRow() ? m_col : -1; }
    // The table; nullptr while an undo record holds the cell or the row is in no grid.
    TRVTableItemInfo* GetTable() const;
    // The undo record holding the cell (nullptr while it is in the grid).
    void* UndoOwner() const { return m_undoOwner; }

    // --- properties ---
    qv::TColor GetColor() override;
    void SetColor(qv::TColor value);
    void SetBestWidth(TRVHTMLLength value) { BestWidth = value; }
    void SetBestHeight(int value) { BestHeight = value; }
    void SetVisibleBorders(const TRVBooleanRect& value) { VisibleBorders.Assign(value); }
    const TRVGraphic* GetBackgroundImage() const;
    // Takes a copy of the picture (nullptr removes it).
    void SetBackgroundImage(const TRVGraphic* value);
    // Takes the picture itself when copy is false (undo records put a kept picture back).
    void AssignBackgroundImage(std::unique_ptr<TRVGraphic> picture);
    TRVItemBackgroundStyle GetBackgroundStyle() const;
    void SetBackgroundStyle(TRVItemBackgroundStyle value);
    // After the background changed: an editor open on the cell is repainted and the table's
    // document resets its animations.
    void BackgroundChanged();

    // --- attributes ---
    // Colours, borders, alignment, background and hint; with includeSize also BestWidth div
    // widthDivisor and BestHeight div heightDivisor (truncating). Spans and content stay.
    void AssignAttributesFrom(const TRVTableCellData& source, bool includeSize, int widthDivisor,
        int heightDivisor);
    void AssignBoundsFrom(const TRVTableCellData& source);
    // Whether the cell holds something; with ignoreDefaultEmpty one empty text item of styles
    // 0/0 counts as nothing, without it any empty text item does.
    bool HasData(bool ignoreDefaultEmpty);
    bool IsTransparent() const { return Color == qv::clNone; }
    // False when an item is protected from deletion.
    bool CanBeDeleted();
    // VAlign, or the row's (rvcVDefault there reads as middle).
    TRVCellVAlign GetEffectiveVAlign() const;
    // The vertical shift of the content inside the cell box.
    int GetVAlignOffset();
    // Content height (larger of it and BestHeight; the content counts 0 with ignoreContent when
    // BestHeight is set).
    int GetRequiredHeight(bool ignoreContent);
    // 0 without items; the paragraph indents for one empty text item; else the document's
    // minimal width (10 when it measures 0).
    int GetMinWidth(const TRVScreenAndDevice* sad, qv::Canvas* canvas);

    // --- the document's place ---
    TRVOptions GetOptions() override;
    void DoItemAction(TRVItemAction action, TCustomRVItemInfo* item, std::string& text,
        TCustomRVData* rvData) override;
    void GetOrigin(int& x, int& y) override;
    int GetAreaWidth() override { return GetWidth(); }
    // The content area: the box less the paddings.
    int GetWidth() override;
    int GetHeight() override;
    int GetHOffs() override;
    int GetVOffs() override;
    bool SupportsPageBreaks() override { return false; }
    void GetParentInfo(int& parentItemNo, std::unique_ptr<TRVStoreSubRVData>& location) override;
    TCustomRVData* GetActiveSubRVData() override { return m_activeSubData; }
    TCustomRVItemInfo* GetActiveSubRVDataItem() override { return m_activeSubItem; }
    void GetItemHint(TCustomRVData* rvData, int itemNo, std::string& hint) override;
    void ControlAction(TRVControlAction action, int itemNo, TCustomRVItemInfo* item) override;
    // The numbering lists of the document that numbers the cell's items: the note's text that
    // holds its table (or the tables around it), which has lists of its own, else the absolute
    // root's.
    TRVSeqList* GetSeqList(bool allowCreate) override;
    TRVMarkerList* GetMarkers(bool allowCreate) override;
    void DestroySeqList() override;
    void DestroyMarkers() override;
    // Whether the cell's items are numbered with its document's: its table and every table around
    // it stand in their documents (not in an undo record, not still being read).
    bool InNumberedDocument();
    // The note's text (a sub-document) that holds the cell's table, directly or through the
    // tables around it; nullptr when the tables stand in no sub-document.
    TCustomRVData* NoteDocument();
    // A cell reports no selection of its own to the control.
    void DoSelect() override { }

    // --- undo support (called by the grid) ---
    // Tells the items they move to the record, and leaves the row.
    void MoveToUndo(void* undoRecord);
    // Tells the items they are back; the caller sets the row.
    void MoveFromUndo();

    // ---------------------------------------------------------------------------------------------
    // The cell as a sub-document: background, origin, active sub-document, focus
    // (RVTable_Focus.cpp)
    TRVBackground* GetBackground() override { return BackgroundObject.get(); }
    // What lies behind an item of the cell, top layer first: its paragraph's colour, the
    // selection colour of a selected cell, the cell's colour and picture, the table's colour and
    // picture, and what lies behind the table in its document. With useItemRect, rect becomes
    // the item's image rectangle in the cell box.
    void GetItemBackground(int itemNo, qv::TRect& rect, bool useItemRect, qv::TColor& color,
        std::unique_ptr<qv::Bitmap>& bitmap, bool& useBitmap) override;
    // The table document's origin plus the table's and the cell content's place in it.
    void GetOriginEx(int& x, int& y) override;
    // After the inherited deselection, a cell left without a partially selected item stops being
    // its table document's active sub-document.
    void Deselect(TCustomRVItemInfo* except, bool raiseEvent) override;
    // A cell of a table nested in this cell became active: this cell becomes its table's active
    // cell, and the nested one is kept (one released before).
    void AssignActiveSubRVData(TCustomRVData* rvData, TCustomRVItemInfo* item) override;
    void UnassignActiveSubRVData(TCustomRVData* rvData) override;
    void StoreActiveSubRVData(TCustomRVData* rvData) override;
    // The cell becomes its table's focused cell and the table its document's focused item.
    void SetFocusedItem(int itemNo, TCustomRVFormattedData* rvData, int itemNoInData) override;
    // The table refreshes the client coordinates the cell's offsets come from.
    void PositionChanged() override;

    // ---------------------------------------------------------------------------------------------
    // The in-place editor open on the cell (RVTable_Edit.cpp)
    // The editor's document while the table's editor is open on this cell, else the cell.
    TCustomRVData* GetRVData() override;
    // The table's editor when it is open on this cell; nullptr otherwise.
    TRVTableInplaceEdit* GetCellEditor() const;
    // The document to edit: the editor's, opening the editor on the cell when needed; the cell
    // itself when no editor opens.
    TCustomRVData* Edit() override;

private:
    // Guards of Deselect and UnassignActiveSubRVData against re-entry through the table.
    bool m_deselecting = false;
    bool m_releasing = false;
    friend class TRVTableRow;
    friend class TRVTableRows;
    friend class TRVTableItemInfo;
    void SetRowRef(TRVTableRow* row, int col);
    int m_col = 0;
    // The box's top and height as the last whole layout left them: the height of a cell spanning
    // rows, and what a cell answers while the layout does not hold its row.
    int m_boxTop = 0;
    int m_boxHeight = 0;
    // The minimal and best widths the last layout of the table counted for this cell.
    int m_layoutMinWidth = -1;
    int m_layoutBestWidth = 0;
    void* m_undoOwner = nullptr;
    // The outermost document of the one that answered for the cell when it moved into an undo
    // record (a cell editor's document closes before the record goes).
    TCustomRVData* m_undoDocument = nullptr;
    TCustomRVData* m_activeSubData = nullptr;
    TCustomRVItemInfo* m_activeSubItem = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Rows and the grid

// One row: cell references, nullptr where a merged cell covers the position. Owns its cells.
class TRVTableRow : public TRVDataList {
public:
    // A row of colCount new cells.
    TRVTableRow(int colCount, TRVTableRows* rows);
    ~TRVTableRow() override;

    TRVCellVAlign VAlign = rvcTop;
    bool PageBreakBefore = false;
    TRVTableRows* CellGrid;

    // The grid's host document.
    TCustomRVData* GetMainDocument() const override;
    // The row's index in its grid, kept current by every grid change; -1 outside a grid.
    int GetIndex() const;

    TRVTableCellData* AddCell();
    TRVTableCellData* InsertCell(int index);
    // count empty entries at index.
    void InsertEmpty(int index, int count = 1);
    // Inserts the cell (nullptr: an empty entry) and makes this its row.
    void InsertCellObject(int index, std::unique_ptr<TRVTableCellData> cell);
    // The entry; raises the list index error outside the row.
    TRVTableCellData* GetCell(int index) const;
    // Puts the cell and returns the previous entry (the caller decides about it).
    std::unique_ptr<TRVTableCellData> PutCell(int index, std::unique_ptr<TRVTableCellData> cell);
    // Removes count entries from index and hands their cells over (empty entries as nullptr).
    std::vector<std::unique_ptr<TRVTableCellData>> RemoveCells(int index, int count);
    // Inserts the cells at index in their order.
    void InsertCells(int index, std::vector<std::unique_ptr<TRVTableCellData>> cells);

    // The largest BestHeight of the single-row cells; 0 when none.
    int GetBestHeight() const;
    // The largest required height of the single-row cells; 10 when that is 0.
    int GetHeight(bool ignoreContent) const;
    // Asked of the row at rowIndex: whether a cell stored in it ends at or above the last row of
    // a span of spanRows rows from spanTop.
    bool HasCellEndingWithin(int rowIndex, int spanTop, int spanRows) const;

private:
    friend class TRVTableRows;
    friend class TRVTableItemInfo;
    // Tells the cells from column `from` on where they stand.
    void Renumber(int from);
    // The index the row had after the grid's first m_indexAt steps (TRVTableRows::IndexOf).
    mutable int m_index = -1;
    mutable std::uint64_t m_indexAt = 0;
    // Where the row stands with the table's screen layout (TRVTableItemInfo::RowLayoutState).
    std::uint8_t m_layoutState = 0;
};

// The layout of a table: content widths and heights (without paddings), starts of the cell
// boxes relative to the table, and the table's size.
class TRVTableItemFormattingInfo {
public:
    explicit TRVTableItemFormattingInfo(bool withRows = false);
    ~TRVTableItemFormattingInfo();
    TRVIntegerList ColWidths;
    TRVIntegerList RowHeights;
    TRVIntegerList ColStarts;
    TRVIntegerList RowStarts;
    int Width = 0;
    int Height = 0;
    // Per-cell printable documents (printing only); nullptr on screen.
    std::unique_ptr<TRVList<TCustomRVFormattedData>> Rows;
    // Empties the four lists.
    void Clear();
    void ResetCounts() { Clear(); }
};

// The grid: rows of cells. A merged cell is stored once at the top-left position of its
// rectangle; the other positions hold nullptr. Owns its rows.
class TRVTableRows {
public:
    TRVTableRows(int rowCount, int colCount, TCustomRVData* mainRVData, TRVTableItemInfo* table);
    ~TRVTableRows();
    TRVTableRows(const TRVTableRows&) = delete;
    TRVTableRows& operator=(const TRVTableRows&) = delete;

    // The document the table lives in (nullptr outside one or in an undo record).
    TCustomRVData* HostDocument;
    TRVTableItemInfo* OwnerTable;

    // Frees all rows and makes rowCount rows of colCount new cells.
    void Reset(int rowCount, int colCount);
    int Count() const { return static_cast<int>(m_rows.size()); }
    // The row; raises the list index error outside the grid.
    TRVTableRow* GetRow(int index) const;
    TRVTableRow* operator[](int index) const { return GetRow(index); }
    TRVTableRow* AddRow(int colCount);
    TRVTableRow* InsertRow(int index, int colCount);
    void InsertRowObject(int index, std::unique_ptr<TRVTableRow> row);
    // No rows, or row 0 without entries.
    bool IsEmpty() const;
    int GetColCount() const;

    // The cell covering (row, col), where it is stored; nullptr (and -1, -1) when the grid is
    // broken there (no cell covers the position).
    TRVTableCellData* GetMainCell(int row, int col, int& mainRow, int& mainCol) const;
    // The same, raising EZozaRizaError "Internal error" for a broken grid.
    TRVTableCellData* GetMainCellChecked(int row, int col, int& mainRow, int& mainCol) const;

    // --- layout questions about one column (single-column cells stored in it) ---
    int GetColMinWidth(int col, const TRVScreenAndDevice* sad, qv::Canvas* canvas) const;
    // The largest positive BestWidth; 0 as soon as one cell has a percent width.
    int GetColBestWidth(int col) const;
    // The largest tableWidth * -BestWidth div 100 of the percent cells; 0 when none.
    int GetColPercentWidth(int col, int tableWidth) const;
    bool ColEndsPercentCell(int col) const;
    // The first column without a cell stored in it; -1 when every column has one.
    int FindColWithoutOwnCells() const;
    // The BestWidth a merged cell of the rectangle gets.
    int GetMergedBestWidth(int topRow, int leftCol, int colCount, int rowCount) const;

    // --- elementary changes and their inverse halves ---
    // count rows of new cells at index; the rows vector moves once.
    void InsertRows(int index, int count);
    // Frees count rows from index.
    void DeleteRows(int index, int count);
    // Sets ColSpan to span and frees the cells at (row, col+1 .. col+span-1).
    void SpreadOverEmpty(int row, int col, int span);
    // ColSpan back to 1 and new cells at (row, col+1 .. col+span-1).
    void UnspreadToEmpty(int row, int col, int span);
    void SetSpan(int row, int col, int value, bool isColSpan);
    // Empties the cell's document and gives it one empty text item of the styles.
    void SetEmptyCellStyles(int row, int col, int textStyle, int paraStyle);
    // Frees the cells of the rectangle (positions become empty) / new cells in every position.
    void FreeCells(int topRow, int leftCol, int colCount, int rowCount);
    void CreateCells(int topRow, int leftCol, int colCount, int rowCount);
    // colCount empty entries at col in each of the rows / their removal.
    void InsertEmpty(int topRow, int col, int colCount, int rowCount);
    void DeleteEntries(int topRow, int col, int colCount, int rowCount);
    // Joins the lower (right) part back: the old BestHeight (BestWidth), spans added, the part
    // freed.
    void JoinCellHorz(int row, int col, int row2, int oldBestHeight);
    void JoinCellVert(int row, int col, int col2, int oldBestWidth);
    // Rows out of the grid: itemNo -1 frees them; otherwise their cells move to the undo record
    // and the rows are handed over in order.
    std::vector<std::unique_ptr<TRVTableRow>> RemoveRows(int itemNo, int index, int count, void* undoRecord);
    // The rows back at index (the first ends at index), their cells told they are back.
    void RestoreRows(int index, std::vector<std::unique_ptr<TRVTableRow>>& rows);
    // Columns out of the grid: itemNo -1 frees them; otherwise the cells move to the undo record
    // and are handed over, per row in order, from the last removed column to the first.
    std::vector<std::unique_ptr<TRVTableCellData>> RemoveCols(int itemNo, int index, int count, void* undoRecord);
    void RestoreCols(int index, std::vector<std::unique_ptr<TRVTableCellData>>& cells);
    // Every cell stored in the rectangle moves to the undo record / comes back.
    void DetachCells(int topRow, int leftCol, int colCount, int rowCount, void* undoRecord);
    void AttachCells(int topRow, int leftCol, int colCount, int rowCount);

    // --- merging ---
    // Clamps the spans to the grid; true when merging would change the top-left cell. Raises
    // "Parameters for cell merging are not correct" for an empty rectangle of more than one cell.
    bool CheckMergeRect(int topRow, int leftCol, int& colSpan, int& rowSpan) const;
    bool CanMergeCells(int topRow, int leftCol, int colSpan, int rowSpan, bool allowMergeRC) const;
    // Merges the rectangle into its top-left cell (contents appended), or beeps when it cannot.
    void MergeCells(int topRow, int leftCol, int colSpan, int rowSpan, bool allowMergeRC, bool changeBestWidth);
    void DoMerge(int itemNo, int topRow, int leftCol, int colSpan, int rowSpan, void* undoRecord,
        bool changeBestWidth);
    // The first row without a cell stored in columns left of leftCol or right of rightCol within
    // rows fromRow..toRow; -1 when none.
    int FindRowWithoutOwnCells(int fromRow, int toRow, int leftCol, int rightCol) const;

    // --- structural changes, each step recorded for undo when the table is edited
    // (RVTable_Structure.cpp); itemNo is the table's undo item index, -1 when nothing records ---
    // count columns before column index (ColCount appends); the cells of copyIndex (-1 none) give
    // their attributes. Raises "Invalid row or column index" for bad arguments; 0 does nothing.
    void InsertCols(int index, int count, int copyIndex, bool decreaseWidth);
    void InsertRowsAt(int index, int count, int copyIndex, bool decreaseHeight);
    // count rows (columns) from index, clipped to the end; merged cells crossing them shrink.
    // Raises "Invalid row or column index" for index outside, count < 1, or index 0 with count
    // beyond the grid.
    void DeleteRowsAt(int index, int count, bool decreaseHeight);
    void DeleteColsAt(int index, int count, bool decreaseWidth);
    // Cuts the cell at (row, col) at row2 (col2): the lower (right) part becomes a new empty cell.
    void SplitCellHorz(int row, int col, int row2, bool decreaseHeight);
    void SplitCellVert(int row, int col, int col2, bool decreaseWidth);
    // The merged-away cells back at their places with the items they gave.
    void UndoMerge(int itemNo, int row, int col, int oldColSpan, int oldRowSpan,
        std::vector<TRVUndoMergeItem>& items, int oldBestWidth);
    void UnmergeCell(int row, int col, bool unmergeRows, bool unmergeCols);
    // Every cell stored in the rectangle, from the bottom right.
    void UnmergeCells(int topRow, int leftCol, int colCount, int rowCount, bool unmergeRows, bool unmergeCols);
    void DoUnmerge(int row, int col, bool unmergeRows, bool unmergeCols);
    void UndoUnmerge(int row, int col, int colSpan, int rowSpan, int bestWidth, int bestHeight);
    // Splits one cell into count columns (rows); the columns (rows) added to the table.
    int SplitCellVertically(int row, int col, int count);
    int SplitCellHorizontally(int row, int col, int count);
    int SplitCellsVertically(int topRow, int leftCol, int colCount, int rowCount, int count);
    int SplitCellsHorizontally(int topRow, int leftCol, int colCount, int rowCount, int count);
    // Empties the cells stored at (rows[i], cols[i]): each keeps one empty paragraph in the first
    // styles it used. With oldCells the cells themselves move there (to the undo record) and new
    // cells with their attributes take their places.
    void ClearCells(std::vector<std::unique_ptr<TRVTableCellData>>* oldCells, const std::vector<int>& rows,
        const std::vector<int>& cols, void* undoRecord);
    // The cell stored at (row, col) holds just what ClearCells leaves in it (one empty paragraph
    // of its first styles, nothing else): clearing it would change nothing. False without a cell.
    bool HoldsWhatClearingLeaves(int row, int col);
    // The kept cells back in their places (the present ones freed); oldCells is emptied. Both
    // leave the cells in the table's cell selection marked selected.
    void RestoreClearedCells(std::vector<std::unique_ptr<TRVTableCellData>>& oldCells, const std::vector<int>& rows,
        const std::vector<int>& cols);
    // The recorded forms of the elementary changes.
    void SetSpanEx(int itemNo, int row, int col, int value, bool isColSpan);
    void SetEmptyCellStylesEx(int itemNo, int row, int col, int textStyle, int paraStyle);

    // Every position covered exactly once, rows of equal length, spans at least 1 and the
    // positions kept by rows and cells current; false with the first fault in `fault`.
    bool CheckInvariants(std::string* fault = nullptr) const;

    // The row's index; -1 when it is not in this grid.
    int IndexOf(const TRVTableRow& row) const;

private:
    friend class TRVTableItemInfo;
    // Rows came (delta > 0) or went (delta < 0) at index. The rows that came are numbered; the
    // rows after keep their old numbers, which IndexOf brings up to date through the steps made
    // since, so that a change does not visit every row below it.
    void Moved(int index, int delta);
    // Every row numbered again; no steps kept.
    void NumberAll() const;
    std::unique_ptr<TRVTableCellData> NewCell(TRVTableRow* row);
    // The owner table marks the cells in its selection again, after cells took others' places.
    void MarkSelectedCells();
    std::vector<std::unique_ptr<TRVTableRow>> m_rows;
    struct IndexStep {
        int Index;
        int Delta;
    };
    mutable std::vector<IndexStep> m_steps;
    // The number of steps made before m_steps[0].
    mutable std::uint64_t m_stepsFrom = 0;
};

// ---------------------------------------------------------------------------------------------
// The table item

// The table item (style number -60): a grid of cells, each a document. Owns its grid, layout
// record, background and VisibleBorders; refers to the document it lives in.
class TRVTableItemInfo : public TRVFullLineItemInfo {
public:
    // A 1 x 1 table.
    explicit TRVTableItemInfo(TCustomRVData* rvData);
    // rowCount rows of colCount empty cells for the document.
    TRVTableItemInfo(int rowCount, int colCount, TCustomRVData* rvData);
    ~TRVTableItemInfo() override;
    static std::unique_ptr<TRVTableItemInfo> CreateWithSize(int rowCount, int colCount, TCustomRVData* rvData);

    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* rvData) const override;
    const char* ClassName() const override { return "TRVTableItemInfo"; }

    // --- fields ---
    TCustomRVFormattedData* FPrintedCell = nullptr;
    qv::TRect FPrintedCellRect;
    TRVCellEditingEvent OnCellEditing;
    TRVCellEndEditEvent OnCellEndEdit;
    TRVTableDrawBorderEvent OnDrawBorder;
    TRVTableStates TableState = 0;
    int FClientTop = 0;
    int FClientLeft = 0;
    int FDrawTop = 0;
    int FDrawLeft = 0;
    int FHitRow = -1;
    int FHitCol = -1;
    std::unique_ptr<TRVTableRows> CellGrid;
    int FSelStartCol = -1;
    int FSelStartRow = -1;
    int FSelColOffs = 0;
    int FSelRowOffs = 0;
    int FInternalOperationCount = 0;
    // Plain fields, like the separators below: set directly (the properties dialog changes
    // PrintOptions undoably by name, which writes the field).
    TRVTableOptions Options = 31;
    TRVTablePrintOptions PrintOptions = rvtoHalftoneBorders | rvtoRowsSplit;
    std::string TextRowSeparator = "\r\n";
    std::string TextColSeparator = "\r\n";
    int FFocusedRow = -1;
    int FFocusedCol = -1;
    int FActiveRow = -1;
    int FActiveCol = -1;
    int HeadingRowCount = 0;
    std::unique_ptr<TRVBackground> BackgroundObject;
    std::string BackgroundFileName;
    TRVBooleanRect VisibleBorders;
    TRVTableItemFormattingInfo FFormattingInfo;
    // Set while measuring or laying out for a device; nullptr on screen.
    const TRVScreenAndDevice* FScaleInfo = nullptr;
    bool FMouseSelecting = false;

    // --- properties (pixels are screen pixels) ---
    int CellVSpacing = 2;
    int CellHSpacing = 2;
    int CellHPadding = 1;
    int CellVPadding = 1;
    TRVHTMLLength BestWidth = 0;
    int BorderWidth = 0;
    qv::TColor BorderColor = qv::clWindowText;
    qv::TColor Color = qv::clWindow;
    int CellBorderWidth = 0;
    int HRuleWidth = 0;
    int VRuleWidth = 0;
    qv::TColor HRuleColor = qv::clWindowText;
    qv::TColor CellBorderColor = qv::clWindowText;
    qv::TColor VRuleColor = qv::clWindowText;
    TRVTableBorderStyle BorderStyle = rvtbRaised;
    TRVTableBorderStyle CellBorderStyle = rvtbLowered;
    int BorderHSpacing = 2;
    int BorderVSpacing = 2;
    bool HOutermostRule = false;
    bool VOutermostRule = false;
    // The rows read right to left in the file the table came from (\rtlrow of RTF), where other
    // programs set its first column at the right. Our layout sets every table's first column at
    // the left; the RTF writer gives the rows that direction again, so that those programs show
    // the table as the file had it.
    bool RightToLeftRows = false;
    qv::TColor CellBorderLightColor = qv::clBtnHighlight;
    qv::TColor BorderLightColor = qv::clBtnHighlight;

    // Setters of the properties (RVTable_Props.cpp). While the table is inserted in a document
    // each goes through SetPropertyNamed: in an editor's document it is one undoable action of
    // kind 13, elsewhere the value is set and the table marked changed. Outside any document only
    // the field is set (the layout is made when the table is inserted and formatted).
    void SetBestWidth(TRVHTMLLength value);
    // Then an open cell editor takes its cell's colour at once (and whether it is transparent),
    // also when the colour is written by name for undo or redo.
    void SetColor(qv::TColor value);
    void SetHeadingRowCount(int value);
    void SetBorderWidth(int value);
    void SetBorderColor(qv::TColor value);
    void SetBorderLightColor(qv::TColor value);
    void SetBorderStyle(TRVTableBorderStyle value);
    void SetBorderHSpacing(int value);
    void SetBorderVSpacing(int value);
    void SetCellBorderWidth(int value);
    void SetCellBorderColor(qv::TColor value);
    void SetCellBorderLightColor(qv::TColor value);
    void SetCellBorderStyle(TRVTableBorderStyle value);
    void SetCellHPadding(int value);
    void SetCellVPadding(int value);
    // The rounded mean of the two paddings (halves to even).
    int GetCellPadding() const;
    // Both paddings: in an editor's document two property changes (horizontal, then vertical) in
    // one undoable action.
    void SetCellPadding(int value);
    void SetCellHSpacing(int value);
    void SetCellVSpacing(int value);
    void SetVRuleWidth(int value);
    void SetVRuleColor(qv::TColor value);
    void SetHRuleWidth(int value);
    void SetHRuleColor(qv::TColor value);
    void SetVOutermostRule(bool value);
    void SetHOutermostRule(bool value);
    const TRVGraphic* GetBackgroundImage() const;
    // The table keeps a copy (nullptr removes the picture); nothing when it is the table's
    // picture. In an editor's document the old picture object goes to the undo record.
    void SetBackgroundImage(const TRVGraphic* value);
    // The picture without recording: a copy of it, or the picture itself taken over (undo
    // records put a kept picture back). Nothing when it is the table's picture; an empty
    // picture (or nullptr) removes the background unless a style other than colour remains.
    void AssignBackgroundImage(const TRVGraphic* picture);
    void AssignBackgroundImage(std::unique_ptr<TRVGraphic> picture);
    TRVItemBackgroundStyle GetBackgroundStyle() const;
    // While inserted, an undoable change by name, which comes back here with the flag clear.
    void SetBackgroundStyle(TRVItemBackgroundStyle value);
    // After the background changed: an open cell editor is repainted (it shows the table's
    // background behind a transparent cell) and the table's document resets its animations.
    void BackgroundChanged();
    // Marks the layout for recomputation at the next formatting: the whole table is laid out
    // again.
    void Changed()
    {
        TableState |= rvtsWidthChanged;
        m_rowLayout.Valid = false;
    }
    // A property or the content of a cell in the row changed: the next formatting lays out that
    // row's cells again (and the whole table when the change reaches the column widths).
    void CellChanged(int row);
    // Rows came or went through the grid's own steps, which told the layout (the grid calls the
    // two below): the next formatting lays out the new rows and moves the rows below.
    void RowsChanged() { TableState |= rvtsWidthChanged; }
    // Told by the grid: count rows were inserted at index / are about to be removed from index.
    // Rows that came another way are told through ForgetRowLayout.
    void RowsInserted(int index, int count);
    void RowsRemoving(int index, int count);
    void ForgetRowLayout() { m_rowLayout.Valid = false; }

    // The registered classes of the table and the cell (properties by name).
    static const qv::ClassInfo& ReflectionClass();
    static const qv::ClassInfo& CellReflectionClass();
    // The table with its registered class.
    qv::ObjectRef ReflectionObject() override;

    // --- the grid ---
    int RowCount() const { return CellGrid->Count(); }
    int ColCount() const { return CellGrid->GetColCount(); }
    // The cell at a grid position; nullptr where a merged cell covers it. Raises EZozaRizaError
    // "Invalid row or column index" outside the grid.
    TRVTableCellData* GetCell(int row, int col) const;
    // The cell's row and column; -1, -1 when the document is no cell of this table.
    void GetCellPosition(const TCustomRVData* rvData, int& row, int& col) const;
    // The table's index in its document (cached; searched again when stale); -1 when none.
    int GetMyItemNo();
    // The index, in the root document, of the item that contains this table.
    int GetRootItemNo();
    // The control that shows the absolute root document around the table; nullptr when none.
    TCustomZozaRiza* RootControl() const;
    // The root control's live-spelling worker comes back to the table (nothing when the table is
    // in no document).
    void RespellLater();

    // --- device scaling ---
    int ScaleH(int n) const;
    int ScaleV(int n) const;

    // --- item operations ---
    bool GetBoolValue(int prop) const override;
    bool GetBoolValueEx(int prop, const TRVStyle* rvStyle) const override;
    int GetMinWidth(const TRVScreenAndDevice* sad, qv::Canvas* canvas, TCustomRVData* rvData) override;
    int AdjustToDocWidth(int docWidth, TRVDrawLineInfo& drawItem, const TRVScreenAndDevice* sad, qv::Canvas& canvas,
        TCustomRVData& rvData, bool printing, int& extra, bool itemFlag1, bool itemFlag2) override;
    int GetWidth(const TRVStyle*) override { return FFormattingInfo.Width; }
    int GetHeight(const TRVStyle*) override { return FFormattingInfo.Height; }
    void Inserting(TCustomRVData* rvData, std::string& text, bool safe) override;
    void Inserted(TCustomRVData* rvData, int itemNo) override;
    void BeforeLoading(TRVLoadFormat format) override;
    void AfterLoading(TRVLoadFormat format) override;
    void MovingToUndoList(int itemNo, TCustomRVData* rvData, void* undoInfo) override;
    void MovingFromUndoList(int itemNo, TCustomRVData* rvData) override;
    bool OwnsControl(const TRVControl* control) const override;
    void BeginInternalOperation() override { ++FInternalOperationCount; }
    void EndInternalOperation() override { --FInternalOperationCount; }
    void PaintFullWidth(int left, int right, int top, qv::Canvas& canvas, TRVItemDrawStates state,
        const TRVStyle& rvStyle, const qv::TRect& clipRect, int extraX, int extraY) override;
    void MoveToPosition(int left, int top, bool adjustByViewer) override;

    // --- layout ---
    // Lays the table out into a layout record for the available width: scale (nullptr on
    // screen) gives the device; cells are formatted on screen only. force lays out also when
    // nothing changed.
    void FormatLayout(TRVTableItemFormattingInfo& layout, int available, const TRVScreenAndDevice* scale,
        bool force, bool itemFlag1);
    // After a change inside one cell: formats that cell again and recomputes the heights and
    // starts of the rows it touches and those below; the whole layout when a column's minimal
    // or best width changed or the cell spans columns. True when the table's width changed.
    bool ReformatCell(TRVTableCellData& cell);
    // Binary search over starts: the last start below coord (0 for fewer than 2 starts).
    static int FindColumnStart(int coord, const TRVIntegerList& starts);
    static int FindRowStart(int coord, const TRVIntegerList& starts) { return FindColumnStart(coord, starts); }
    // The column (row) whose box reaches coord; -1 before the first or in a gap before a start.
    int ColumnAt(int x) const;
    int RowAt(int y) const;
    // The border under x (y): 0 the outer left (top) border, ColCount (RowCount) the right
    // (bottom) one, i the border before column (row) i; -1 none. start: the start of the column
    // (row) before the border; position: the border's position.
    int ColumnBorderAt(int x, int& start, int& position) const;
    int RowBorderAt(int y, int& start, int& position) const;

    // --- painting ---
    // Paints the table at (left, top) in document coordinates, scrolled by (hOffs, vOffs), with a
    // clip rectangle in document coordinates.
    void PaintTo(int left, int top, int hOffs, int vOffs, qv::Canvas& canvas, const qv::TRect& clipRect,
        TRVColorMode colorMode, TRVItemDrawStates state, const TRVStyle& rvStyle);
    // Draws one border (the table's when row and col are -1).
    void DrawTableBorder(qv::Canvas& canvas, int left, int top, int right, int bottom, int width, qv::TColor color,
        qv::TColor lightColor, qv::TColor backgroundColor, TRVTableBorderStyle style, bool printing,
        const TRVBooleanRect* visibleBorders, int row, int col, const qv::TRect& clip, TRVColorMode colorMode,
        bool editGrid, bool gridLinesWanted);
    // Draws the table's background into a printed item's bitmap: itemRect is the table's
    // rectangle and rect the part to draw, both in the bitmap's coordinates. Nothing for layers
    // None; with TableAndCell, while a cell is printed (FPrintedCell), that cell's background
    // follows, placed at FPrintedCellRect within the table. Colours are white with
    // rvtoWhiteBackground; clNone draws nothing.
    void DrawBackgroundForPrinting(qv::Canvas& canvas, const qv::TRect& itemRect, const qv::TRect& rect,
        TRVBackgroundLayers layers, TRVColorMode colorMode) override;
    // The colour a cell shows: its own, else the table's, else the table paragraph's background,
    // else the document's.
    qv::TColor GetEffectiveCellColor(const TRVTableCellData& cell);
    // When set, paints every cell's content in place of PaintCellContent (tests, benchmarks).
    static TRVCellContentPainter CellContentPainter;
    // Paints a cell's document with its content's top-left corner at (left, top) of the canvas,
    // within clip (canvas coordinates).
    static void PaintCellContent(TCustomRVFormattedData& cell, qv::Canvas& canvas, int left, int top,
        const qv::TRect& clip, unsigned drawStates);
    // Whether the control showing a root document, or a cell editor inside it, has the focus
    // (selected cells then take the active selection colour); installed by the viewer.
    static std::function<bool(TCustomRVData& root)> AnyInChainFocused;

    // --- cell selection and hit tests ---
    // The cell under a point relative to the table's origin; false when none.
    bool GetCellAt(int x, int y, int& col, int& row);
    bool IsCellSelected(int row, int col);
    // Raises EZozaRizaError "Invalid row or column index" when a corner lies outside the grid.
    void Select(int startRow, int startCol, int rowOffs, int colOffs);
    void SelectRows(int startRow, int count);
    void SelectCols(int startCol, int count);
    void ClearCellSelection();
    void DeselectPartial() override { ClearCellSelection(); }
    bool HasPartialSelection() const override { return TableState & rvtsCellsSelected; }
    bool GetNormalizedSelectionBounds(bool includeEditedCell, int& topRow, int& leftCol, int& colCount,
        int& rowCount);
    bool GetSelectionRect(bool includeEditedCell, int& topRow, int& leftCol, int& colCount, int& rowCount);
    bool StartCellSelection(int row, int col);
    void UpdateCellSelectionStates();

    // --- sub-documents ---
    TCustomRVData* GetSubRVDataAt(int x, int y) override;
    TCustomRVData* GetSubRVData(std::unique_ptr<TRVStoreSubRVData>& storeState, TRVSubRVDataPos position) override;
    void MarkStylesInUse(TRVDeleteUnusedStylesData& data) override;
    void UpdateStyles(TRVDeleteUnusedStylesData& data) override;
    int GetSoftPageBreakOffset(int row) const override;
    void ClearSoftPageBreaks() override;
    bool SetExtraStrProperty(int prop, const std::string& value) override;
    bool GetExtraStrProperty(int prop, std::string& value) const override;
    bool HeadingRowsComplete() const;
    bool HasPageBreakRows(int firstRow, int lastRow) const;
    bool IsSelectedInParent();
    void ValidateFocusedCell();
    void ValidateActiveCell();
    // The next (previous) cell in reading order after a stored position; false when none.
    bool GetNeighbourCell(int& row, int& col, bool forward) const;

    // The host document (the grid's) as a formatted document; nullptr when it is none.
    TCustomRVFormattedData* FormattedHost() const;

    // --- RVF record and export (RVTable_RVF.cpp, RVTable_Export.cpp) ---
    // The range being written or read while one RVF record of this table is; nullptr otherwise.
    TRVTableStreamSaveInfo* FStreamSaveInfo = nullptr;
    int GetRVFExtraPropertyCount() const override;
    void SaveRVFExtraProperties(TStream& stream) const override;
    // The record of the whole table: header, name, extra properties, "1" and the component
    // stream of the table (upper-case hexadecimal, or binary with the rvfoSaveBinary option).
    void SaveRVF(TStream& stream, TCustomRVData& rvData, int itemNo, int paraNo, const std::string& name,
        bool forceSameAsPrev) override;
    // The record of the selected cell rectangle (the whole table when no cells are selected);
    // cells inside the rectangle that are not selected keep their attributes but no content.
    void SaveRVFSelection(TStream& stream, TCustomRVData& rvData, int itemNo, int paraNo) override;
    // One line of the record; false for a body that cannot be read (malformed hexadecimal, a
    // broken component stream, a grid that does not add up, tables nested too deeply).
    bool ReadRVFLine(const std::string& line, TCustomRVData* rvData, int readMode, int lineNo, int lineCount,
        std::string& name, TRVFReadLineState& state) override;
    // The colours the RTF rows refer to, then those of every cell's document.
    void FillRTFTables(TRVColorList& colors, TRVIntegerList& listOverrides, TCustomRVData& rvData) override;
    // The rows as RTF at the context's nesting level, with the private width keywords.
    void SaveRTF(TStream& stream, TCustomRVData& rvData, int itemNo, const TRVRTFSaveContext& context) override;
    // The table element in the attribute dialect or, with context.UseCSS, the CSS dialect.
    void SaveToHTML(TStream& stream, TCustomRVData& rvData, int itemNo, const std::string& text,
        const TRVHTMLSaveContext& context) override;
    // The cells' text, columns and rows ended by the separators (UTF-16 bytes with unicode).
    std::string AsText(int lineWidth, TCustomRVData* rvData, const std::string& text, bool unicode,
        bool textOnly) override;
    // What other programs get of a selection of cells: the selected rectangle's text as AsText
    // writes a table, and its rows as RTF at the context's nesting level (with columns as wide
    // as they are here). False, and nothing written, when no cells are selected.
    bool SelectionAsText(int lineWidth, TCustomRVData* rvData, bool unicode, bool textOnly, std::string& text);
    bool SaveRTFSelection(TStream& stream, TCustomRVData& rvData, const TRVRTFSaveContext& context);
    // Empty for 0, the number for pixels, the number and "%" for a percentage (quoted with quote).
    static std::string HTMLLengthValue(TRVHTMLLength length, bool quote);
    // " name=value" (the value quoted in XHTML); empty when value is empty or equals def.
    static std::string HTMLAttribute(const std::string& name, const std::string& value, const std::string& def,
        TRVSaveOptions options);

private:
    // The rows and columns of a rectangle of whole cells as text and as RTF: the table's export
    // for the whole grid, the selection's for the selected cells (selectedOnly).
    std::string CellsAsText(int top, int left, int rows, int cols, bool selectedOnly, int lineWidth,
        TCustomRVData* rvData, bool unicode, bool textOnly);
    void SaveCellsRTF(TStream& stream, TCustomRVData& rvData, const TRVRTFSaveContext& context, int top, int left,
        int rows, int cols, bool selectedOnly);
    // Header, name, extra properties, "1" and the body (the component stream, made before
    // anything is written so that a table that cannot be written leaves no half record).
    void WriteRVFRecord(TStream& stream, TCustomRVData& rvData, int paraNo, const std::string& name,
        bool forceSameAsPrev, const std::string& body);

public:
    // ---------------------------------------------------------------------------------------------
    // Printing (RVTable_Print.cpp; the printed layout in RVTable_Layout.cpp, the printed drawing in
    // RVTable_Paint.cpp, the record of a printed part in RVTable_RVF.cpp)
    // The piece a printed document holds for the table: its own layout for the device, with a
    // printable copy of every cell document.
    std::unique_ptr<TRVDrawLineInfo> CreatePrintingDrawItem(TCustomRVData* rvData,
        const TRVScreenAndDevice& sad) override;
    // Draws the table's printing piece at (x, y): the part of that index (-1: the whole table),
    // heading rows repeated above every part.
    void Print(qv::Canvas& canvas, int x, int y, int x2, bool preview, bool correction,
        const TRVScreenAndDevice& sad, TCustomRVData& rvData, TRVDrawLineInfo& drawItem, int part,
        TRVColorMode colorMode) override;
    // The record of a printed part: its heading rows first, then its rows, each cell with the
    // content it shows on that page. Without a table part the whole table is written.
    void SaveRVFPart(TStream& stream, TCustomRVData& rvData, int itemNo, int paraNo, const std::string& name,
        const TRVMultiDrawItemPart* part, bool forceSameAsPrev) override;
    // The heading rows repeated at the top of every printed part: HeadingRowCount (at most the row
    // count) when no cell of the last heading row spans below it, else 0.
    int PrintedHeadingRows() const;

private:
    // Draws the table for printing from the piece's layout: the whole table, or one part.
    void PrintTo(qv::Canvas& canvas, int left, int top, TRVColorMode colorMode, TRVItemDrawStates state,
        const TRVStyle& rvStyle, TRVTablePrintInfo& info, const TRVTablePrintPart* part);
    // One cell in its box (canvas coordinates): background, content through `content` (nothing
    // when empty) and border.
    void PaintCellBox(qv::Canvas& canvas, TRVTableCellData& cell, int row, int col, const qv::TRect& box,
        const qv::TRect& clip, TRVColorMode colorMode, TRVItemDrawStates state, bool editGrid,
        qv::TColor selColor, const std::function<void()>& content);
    // A cell's content height in a printing layout: its printable document's, else its screen
    // document's scaled.
    int PrintedContentHeight(const TRVTableItemFormattingInfo& layout, TRVTableCellData& cell, int row, int col);
    // The canvas a printing layout measures on, while it is made.
    qv::Canvas* m_printCanvas = nullptr;
    // The printable document drawing the table, while it prints.
    TCustomPrintableRVData* m_printingDocument = nullptr;
    // While the table prints: fills a device bitmap with what lies beneath a page rectangle of
    // the canvas (the page, and the layers of the table's background asked for), for a
    // background picture that may be transparent over no colour; empty otherwise.
    std::function<void(qv::Bitmap&, const qv::TRect&)> PrintedBeneath(TRVBackgroundLayers layers);

public:
    // ---------------------------------------------------------------------------------------------
    // Editing state, structural operations and undoable cell changes (RVTable_Structure.cpp)
    // The table lives in an editor's document.
    bool InEditorDocument() const;
    // The absolute root of the table's document (through cells and cell editors) is an editor's
    // document; false for a table in no document.
    bool RootInEditorDocument() const;
    // The table lives in an editor's document whose control allows a change from outside (not
    // read-only, and its OnChanging does not refuse); false in any other document.
    bool CanChange() const;
    // Inserted, and the root of its document (the document around the outermost cell) is an
    // editor's document whose undo limit is not 0.
    bool UndoEnabled() const;
    // The item index undo records name the table by; -1 when nothing is recorded.
    int GetUndoItemNo();
    // One undo action of kind 13 that the grid's records join (editor documents only).
    void BeginUndoGroup();
    void EndUndoGroup();
    // Each raises "Invalid row or column index" for bad arguments, leaving the table as it was;
    // in an editor's document each is one undoable action.
    void InsertRows(int index, int count, int copyIndex, bool select);
    void InsertCols(int index, int count, int copyIndex, bool select);
    // Nothing for an empty grid; clipped to the end of the table.
    void DeleteRows(int index, int count, bool decreaseHeight);
    void DeleteCols(int index, int count, bool decreaseWidth);
    void MergeCells(int topRow, int leftCol, int colSpan, int rowSpan, bool allowMergeRC);
    void UnmergeCells(int topRow, int leftCol, int colSpan, int rowSpan, bool unmergeRows, bool unmergeCols);
    // Deleting with cells selected empties them (one undoable action); false without
    // rvtoEditing, and when a selected cell holds an item that may not be deleted.
    bool CanDeletePartiallySelected() const override;
    void DeletePartiallySelected() override;
    // Next to the selection (the edited cell included); a beep when there is none.
    void InsertRowsAbove(int count);
    void InsertRowsBelow(int count);
    void InsertColsLeft(int count);
    void InsertColsRight(int count);
    void DeleteSelectedRows();
    void DeleteSelectedCols();
    // Rows (columns) without a cell of their own, from the last to the first.
    void DeleteEmptyRows();
    void DeleteEmptyCols();
    bool CanMergeSelectedCells(bool allowMergeRC);
    void MergeSelectedCells(bool allowMergeRC);
    void UnmergeSelectedCells(bool unmergeRows, bool unmergeCols);
    // Each cell of the selection into count columns (rows); the result is selected.
    void SplitSelectedCellsVertically(int count);
    void SplitSelectedCellsHorizontally(int count);
    // Undoable cell changes (recorded when the table is edited, else set directly); itemNo -1
    // looks the table's index up. Each raises "Invalid row or column index" for a position
    // outside the grid or not holding a cell.
    void ChangeCellBestWidth(TRVHTMLLength value, int row, int col) { ChangeCellBestWidthEx(-1, value, row, col); }
    void ChangeCellBestHeight(int value, int row, int col) { ChangeCellBestHeightEx(-1, value, row, col); }
    void ChangeCellColor(qv::TColor value, int row, int col) { ChangeCellColorEx(-1, value, row, col); }
    void ChangeCellBorderColor(qv::TColor value, int row, int col) { ChangeCellBorderColorEx(-1, value, row, col); }
    void ChangeCellBorderLightColor(qv::TColor value, int row, int col)
    {
        ChangeCellBorderLightColorEx(-1, value, row, col);
    }
    // Also raises "Invalid row or column index" for a value beyond rvcVDefault.
    void ChangeCellVAlign(TRVCellVAlign value, int row, int col) { ChangeCellVAlignEx(-1, value, row, col); }
    void ChangeCellBackgroundStyle(TRVItemBackgroundStyle value, int row, int col)
    {
        ChangeCellBackgroundStyleEx(-1, value, row, col);
    }
    void ChangeCellBackgroundImageFileName(const std::string& value, int row, int col)
    {
        ChangeCellBackgroundImageFileNameEx(-1, value, row, col);
    }
    // The cell takes a copy of the picture (nullptr removes it); the old picture object is kept
    // by the undo record. Nothing when it is the cell's picture.
    void ChangeCellBackgroundImage(const TRVGraphic* picture, int row, int col);
    // The table's own visible borders, set directly: no undo records them (the cells' borders
    // change undoably through ChangeCellVisibleBorders).
    void SetVisibleBorders(const TRVBooleanRect& value);
    // Nothing at all when the four flags are already so.
    void ChangeCellVisibleBorders(bool left, bool top, bool right, bool bottom, int row, int col);
    // The forms with the item index undo records name the table by: the grid's operations pass
    // their undo item index, so that their records join their action; -1 looks the index up and
    // makes the change an action of its own.
    void ChangeCellBestWidthEx(int itemNo, TRVHTMLLength value, int row, int col);
    void ChangeCellBestHeightEx(int itemNo, int value, int row, int col);
    void ChangeCellColorEx(int itemNo, qv::TColor value, int row, int col);
    void ChangeCellBorderColorEx(int itemNo, qv::TColor value, int row, int col);
    void ChangeCellBorderLightColorEx(int itemNo, qv::TColor value, int row, int col);
    void ChangeCellVAlignEx(int itemNo, TRVCellVAlign value, int row, int col);
    void ChangeCellBackgroundStyleEx(int itemNo, TRVItemBackgroundStyle value, int row, int col);
    void ChangeCellBackgroundImageFileNameEx(int itemNo, const std::string& value, int row, int col);
    void ChangeCellHintEx(int itemNo, const std::string& value, int row, int col);
    // The cell at (row, col) takes the attributes of source (sizes divided by the divisors when
    // includeSize), recorded when the table is edited.
    void AssignCellAttributes(int itemNo, int row, int col, const TRVTableCellData& source, bool includeSize,
        int widthDivisor, int heightDivisor);

    // Sets the column's width (from its start to the new border, in pixels) through the cells'
    // BestWidth as one undoable action; without keepNext the next column keeps its right
    // border. Percent columns stay percent. Nothing before the table is laid out or when the
    // table is no wider than its overhead. Fires the editor's OnItemResize (1, col).
    void ResizeCol(int col, int width, bool keepNext);
    // Sets the row's height (from its start to the new border) through BestHeight as one
    // undoable action; fires OnItemResize (0, row).
    void ResizeRow(int row, int height);

private:
    TRVTableCellData& CheckedCell(int row, int col) const;
    void ChangeCellBackgroundImageEx(int itemNo, const TRVGraphic* picture, int row, int col);
    // The cells of one column take a new width; with merged cells also those ending in it.
    // False when a percent width cannot be computed.
    bool ResizeColumnCells(int itemNo, int col, int width, bool changeMerged);
    // The frame of a structural change: the undo group around `change`, then Changed (with
    // rowsOnly, where the change only inserts or removes whole rows that the layout was told
    // about, RowsChanged).
    template <class Change>
    void Structural(Change change, bool rowsOnly = false);
    // Whether a change that only inserts or removes rows can be laid out row by row: the layout
    // follows the grid, and no cell of the rows waiting to be laid out spans.
    bool RowChangesLaidOutByRow() const;

public:
    // ---------------------------------------------------------------------------------------------
    // Properties by name (RVTable_Props.cpp) and commands on the contents of several cells
    // (RVTable_MultiCell.cpp)
    // A published property of the table set by name. In an editor's document one undoable action
    // of kind 13 (nothing recorded for an unchanged value); elsewhere the value is set. The table
    // is marked changed. An unknown name raises the reflection error before anything changes.
    void SetPropertyNamed(const std::string& name, int value, bool affectsWidth, bool affectsSize);
    // The same for the cell at (row, col): recorded with the row and column in an editor's
    // document; itemNo -1 looks the table's index up and begins an action of its own, another
    // index joins the action in progress. Raises "Invalid row or column index" for a position
    // outside the grid or not holding a cell.
    void SetCellPropertyNamed(int itemNo, const std::string& name, int value, bool affectsWidth, bool affectsSize,
        int row, int col);
    void SetCellStrPropertyNamed(int itemNo, const std::string& name, int row, int col, const std::string& value);
    // The brackets of a write by name that undo records make: the write reaches the field. The
    // table is marked changed, or only the row of the cell written while a CellPropertyScope
    // names it.
    void BeforePropertyChange() override;
    void AfterPropertyChange() override;
    // While it lives, writes by name through the document are writes to a cell of the row.
    class CellPropertyScope {
    public:
        CellPropertyScope(TRVTableItemInfo& table, int row)
            : m_table(table)
            , m_saved(table.m_changingCellRow)
        {
            table.m_changingCellRow = row;
        }
        ~CellPropertyScope() { m_table.m_changingCellRow = m_saved; }
        CellPropertyScope(const CellPropertyScope&) = delete;
        CellPropertyScope& operator=(const CellPropertyScope&) = delete;

    private:
        TRVTableItemInfo& m_table;
        int m_saved;
    };
    // ApplyToCells(kind, value, selectedOnly).
    void ApplyStyleConversionToSubRVDatas(int value, bool selectedOnly, int kind) override;
    // Applies a style operation to the contents of the selected cells (every cell without
    // selectedOnly) through a temporal editor, each cell's items visiting it in turn, as one
    // undoable action: kind 0 paragraph style, 1 text style, 2 paragraph style conversion, 3 text
    // style conversion, 4 paragraph style template, 5 text style template. Cells OnCellEditing
    // refuses are left alone. Nothing without rvtoEditing or outside an editor's document; with
    // selectedOnly nothing without a cell selection or when the editor refuses the change. A
    // failure leaves every cell's items in their cell and what was done recorded.
    void ApplyToCells(int kind, int value, bool selectedOnly);
    // An invisible editor standing in for the table's editor (its options, editor options, style
    // sheet and bidirectional mode; undo unlimited unless the editor's is off); nullptr when the
    // table is not inserted in an editor's document.
    std::unique_ptr<TRVTableTemporalEditor> CreateTemporalEditor();

public:
    // ---------------------------------------------------------------------------------------------
    // The mouse (RVTable_Mouse.cpp); points relative to the table's origin. A viewer's paths: the
    // cell editor and border dragging come with editing.
    bool MouseMove(int shift, int x, int y, int itemNo, TCustomRVData* rvData) override;
    // Always false (the document goes on with its own handling).
    bool MouseDown(int button, int shift, int x, int y, int itemNo, TCustomRVData* rvData) override;
    bool MouseUp(int button, int shift, int x, int y, int itemNo, TCustomRVData* rvData) override;
    // Whether the editor open on a cell cannot show all of it (the cell's box is then hatched);
    // the table's cell editor answers. Unset: no cell is ever hatched.
    static std::function<bool(TRVTableItemInfo& table, TRVTableCellData& cell)> CellEditorClipped;

    // ---------------------------------------------------------------------------------------------
    // The in-place cell editor, the moves between cells and the border drags (RVTable_Edit.cpp)
    // The open cell editor with its cell's row and column; nullptr (and -1, -1) when none.
    TRVTableInplaceEdit* GetEditedCell(int& row, int& col) const;
    // Opens the editor on the cell (itemNo -1: the table's own index): only in an editor's
    // document and, unless forced, when OnCellEditing allows. An open editor is closed first.
    // The caret goes to the cell's start or end when asked; rememberClickTime makes a press
    // within the double-click time a double click. True when the editor is open on the cell.
    bool OpenCellEditor(int itemNo, int row, int col, bool activateJumps, bool caretToStart, bool caretToEnd,
        bool rememberClickTime, bool forced);
    // Closes the editor: with notify the document releases the edited cell and the editor's
    // actions become one undo action of the document; without it the editor is discarded.
    // Nothing without an editor or while it closes.
    void DestroyInplaceEditor(bool notify);
    // The editor's closing (run by TRVTableInplaceEdit::DestroyEditor): its actions are handed
    // over unless discarded, the items go back into the cell, which is formatted again unless
    // clearing, and OnCellEndEdit fires.
    void CellEditorClosing(TRVTableInplaceEdit& editor, bool clearing);
    // The editor's undo and redo actions become one action of kind 13 each in the document's
    // lists (a TRVUndoCellModify record); without closing the editor gets new empty lists.
    void TransferCellEditorUndo(bool closing);
    void TransferUndoInfo() override { TransferCellEditorUndo(false); }
    // After the editor undid (redo: redid) a step of a cell record that shares its action with
    // other records: the editor's reverse actions go to the cell record waiting for them in the
    // document's last redo (undo) action. Nothing when none waits there.
    void HandBackCellEditorStep(bool redo);
    bool OwnsInplaceEditor(const void* editor) const override;
    // Remembers the edited cell with its selection and closes the editor; raises
    // ERVTableInplaceError while the editor is busy in one of its own handlers. Nothing without
    // an editor.
    void SaveAndCloseCellEditor();
    // Opens the remembered editor again with its selection; nothing when none was remembered.
    void RestoreCellEditor();
    void SaveAndCloseInplaceEditor() { SaveAndCloseCellEditor(); }
    void RestoreInplaceEditor() { RestoreCellEditor(); }
    // The AllowEdit that OnCellEditing leaves (true without a handler).
    bool AskCellEditing(int row, int col, bool automatic);
    // The cell next to (row, col) in a direction: 0 left, 1 up, 2 right, 3 down, 6 next, 7
    // previous (the reading order; at the end of the table autoAddRow appends a row when the
    // editor allows the change). False for other directions and when there is none (a beep for
    // next and previous unless silent).
    bool GetNeighbourCell(int row, int col, bool autoAddRow, bool silent, int& outCol, int& outRow, int direction);
    // The editor's change notification: when its document changed size, the edited cell is laid
    // out again (the whole table only when a column's width is affected) and the document
    // reformats around the table; then the document's change handling.
    void CellEditorResized(TRVTableInplaceEdit& editor, bool clearRedo);
    // The caret enters the table: 0 from the start, 1 from the end, 2 from above and 3 from below
    // at x (relative to the table). False without rvtoEditing or a cell there.
    bool EnterItem(int direction, int x) override;
    // The editing document's change handling and item modification bracket (nothing, 0, outside
    // an editor's document).
    void ChangeDocument(bool clearRedo);
    int BeginItemModify(int itemNo);
    void EndItemModify(int itemNo, int oldWidth);
    // Places the editor over its cell (the height capped at 10000; the editor is then clipped).
    void SetEditorBounds(int left, int top, int width, int height);
    // The table's background behind a transparent edited cell, drawn into rect of a canvas whose
    // origin is rect's top-left corner.
    void DrawCellBackgroundUnderEditor(qv::Canvas& canvas, TRVTableCellData& cell, const qv::TRect& rect);
    // The dotted guide line of a border drag, drawn inverting on the document's canvas at a
    // client point; the client rectangle drawn.
    static qv::TRect DrawResizeGuide(void* table, TCustomRVFormattedData& rvData, int flags, int x, int y);
    // A border drag is in progress.
    bool IsResizing() const;

private:
    friend class TRVTableInplaceEdit;
    // The editor document the table lives in; nullptr outside one.
    TRVEditRVData* EditorDocument() const;
    // The open editor's place over its cell, from the table's client coordinates.
    void PlaceEditor();
    // Starts (ends) a column or row border drag; see Part of the mouse handling.
    void StartBorderDrag(bool column, int border, int start, int position, int pointer, int shift,
        TCustomRVFormattedData& host);
    void EndBorderDrag(int x, int y, TCustomRVFormattedData& host);
    // The layout gives the editor open on the cell the cell's width (and reformats it).
    void FitEditorWidth(TRVTableCellData& cell, bool itemFlag1);
    // The content of the editor's cell has another minimal width than the layout measured, where
    // the editor's document keeps its area: content that set the cell's width and narrowed (the
    // document stays as wide as the cell), content that changed inside a wider cell (the
    // columns may share the table's width by their minimums), or any content after an undo or
    // redo (which lays out only the lines it touched, before their list markers are measured).
    bool EditedCellWidthChanged(TRVTableInplaceEdit& editor);
    // After rows or columns were deleted: the editor opens again (asking OnCellEditing) on the
    // cell covering the position, caret at its start.
    void ReopenCellEditor(int row, int col);
    // The editor open on the cell shows the cell's colour, or is transparent.
    void ShowCellColor(TRVTableCellData& cell, TRVTableInplaceEdit& editor);
    friend class TRVTableCellData;
    TRVTableInplaceEdit* m_inplaceEditor = nullptr;
    // Set when ReformatCell had to lay the whole table out.
    bool m_reformattedWhole = false;
    // The last UpdateCellSelectionStates marked cells selected.
    bool m_cellsMarked = false;
    struct TSavedEditor {
        bool Remembered = false;
        int StartItemNo = -1, StartOffs = 0, EndItemNo = -1, EndOffs = 0;
        int Row = -1, Col = -1;
        TCustomRVItemInfo* PartialSelectedItem = nullptr;
    } FSavedEditor;
    // The minimal width of the table's paragraph as the document holding it last measured it
    // while the cell editor is open, and that document's count of whole formats at that time.
    int FEditedParaMinWidth = 0;
    unsigned FEditedParaFormats = 0;
    int FEditorMinWidth = 0;
    int FResizeIndex = -1;
    int FResizeStart = 0;
    int FResizeDelta = 0;
    int FResizePressPos = 0;
    int FResizeLimit = -1;

public:

    // ---------------------------------------------------------------------------------------------
    // Active and focused cells, hyperlinks in cells (RVTable_Focus.cpp)
    void EditCell(int row, int col) { EditCellEx(row, col, false); }
    // In a viewer the cell becomes the document's active sub-document.
    void EditCellEx(int row, int col, bool forced);
    // The cell becomes the active one: the document selects the table alone and takes the cell
    // as its active sub-document; the cell keeps its own selection. Nothing when it already is;
    // raises "Invalid row or column index" outside the grid; nothing for a covered position.
    void SetActiveCell(int row, int col);
    void ReleaseActiveCell();
    // The cell holds the keyboard focus: the table becomes its document's focused item.
    void SetFocusedCell(int row, int col, TCustomRVFormattedData* rvData, int itemNoInData);
    bool ActiveCellHasSelection();
    // The cells' hyperlink areas, in row-major order, continue the running number.
    void BuildJumps(int left, int top, int& jumpNo, void* list) override;
    bool MoveFocus(bool goForward, TCustomRVData*& rvData, int& itemNo) override;
    void ClearFocus() override;
    bool AdjustFocusToControl(const TRVControl* control, TCustomRVData*& rvData, int& itemNo) override;
    void ActivateSubRVData(const TRVStoreSubRVData* storeSub) override;
    void DeactivateSubRVData() override;
    // The table's client coordinates (FClientLeft, FClientTop), which its cells' offsets use.
    void UpdateSubRVDataCoords() override;

private:
    // The document takes the mouse for the table (its cached item) and the client origin is
    // refreshed.
    void TakeMouse();
    // The stored cell at a position; nullptr outside the grid or where a merged cell covers it.
    TRVTableCellData* StoredCell(int row, int col) const;
    // The point relative to the table lies in the cell's content area (its box less paddings).
    bool InContentArea(const TRVTableCellData& cell, int x, int y) const;

    void Init(int rowCount, int colCount, TCustomRVData* rvData);
    void CheckPosition(int row, int col) const;
    // An open cell editor takes the paddings given (nullptr: unchanged) as its margins, and its
    // document is formatted again when its bounds are next set.
    void PaddingsToEditor(const int* hPadding, const int* vPadding);
    // A cell's (or the cell editor's) document painted by CellContentPainter when set, else by
    // PaintCellContent.
    static void PaintContent(TCustomRVFormattedData& document, qv::Canvas& canvas, int left, int top,
        const qv::TRect& clip, unsigned drawStates);
    void PaintCell(qv::Canvas& canvas, TRVTableCellData& cell, int row, int col, int canvasLeft, int canvasTop,
        const qv::TRect& clip, TRVColorMode colorMode, TRVItemDrawStates state, const TRVStyle& rvStyle,
        bool editGrid, qv::TColor selColor);
    // Layout steps.
    // Column minimums with spanning cells spread (their sum S is returned); raisedSum receives
    // the sum the minimal width uses (columns raised to their pixel widths).
    // Cell contents are measured on canvas (the host's format canvas when nullptr).
    int ColumnMinimums(std::vector<int>& widths, const TRVScreenAndDevice* scale, int* raisedSum,
        qv::Canvas* canvas = nullptr);
    int MinWidthFrom(int raisedSum) const;
    // The minimal width of the table at FScaleInfo.
    int MinWidth();
    bool IsFixedMode() const;
    void ComputeHeights(TRVTableItemFormattingInfo& layout, bool printing);
    // Row starts from fromRow on and the table's height; with boxes the cells' boxes below are
    // written too (a whole layout, or cells spanning rows).
    void ComputeRowStarts(TRVTableItemFormattingInfo& layout, int fromRow, bool boxes);
    // Formats a cell of the screen layout at its column's width, as the whole layout does.
    void FormatCellAcross(TRVTableItemFormattingInfo& layout, TRVTableCellData& cell, int col, int boxWidth,
        bool itemFlag1, bool force);
    // The row-by-row layout. The counts of the single-column cells' minimal widths and best
    // widths per column, the state of the rows and the journal of row changes since the last
    // whole layout.
    struct ColumnTally {
        int MinMax = 0, MinAtMax = 0;
        int PixelMax = 0, PixelAtMax = 0, PixelCount = 0;
        int PercentMax = 0, PercentAtMax = 0, PercentCount = 0;
        // Counts a cell of the whole layout.
        void Count(int minWidth, int bestWidth);
        // False when the cell changes what the column's width is made of.
        bool Add(int minWidth, int bestWidth);
        bool Remove(int minWidth, int bestWidth);
        // A counted cell's minimal width changes.
        bool ChangeMin(int from, int to);
    };
    enum RowLayoutState : std::uint8_t { RowLaidOut = 0, RowPending = 1, RowMeasured = 2 };
    struct RowLayoutJournal {
        // The screen layout follows the grid through what is recorded here; false after any
        // other change, until the next whole layout.
        bool Valid = false;
        // Rows inserted (count > 0) or removed (count < 0) at an index, in order.
        std::vector<std::pair<int, int>> Steps;
        // Rows whose cells are to be measured and formatted (new rows, rows with a changed cell).
        std::vector<TRVTableRow*> Pending;
        // No row above this one moved or changed.
        int FirstRow = 0;
        bool Empty() const { return Steps.empty() && Pending.empty(); }
    } m_rowLayout;
    std::vector<ColumnTally> m_tallies;
    // The padding pair down of the last screen layout, which a cell's box height includes.
    int m_boxPaddingV = 0;

    // The frame both cell setters by name share: the position checked, then in an editor's
    // document `record` makes the undo record (false when the value was unchanged), elsewhere
    // the value is written.
    using CellPropertyRecorder = std::function<bool(TRVEditRVData&, int itemNo, const qv::ObjectRef&)>;
    void ChangeCellProperty(int itemNo, const std::string& name, int row, int col, const qv::Variant& value,
        const CellPropertyRecorder& record);

    // The row of the cell whose property is written by name (CellPropertyScope); -1 none.
    int m_changingCellRow = -1;
    // The last whole screen layout counted every cell (no cell spans, none is missing).
    bool m_talliesSound = false;
    // The laid-out row no longer counts in its columns' tallies; false when its columns change.
    bool Untally(TRVTableRow& row);
    // Measures the minimal widths of the cells of pending rows into the tallies; false (and the
    // journal no longer valid) when a column's width changes or a cell spans.
    bool MeasurePendingRows();
    // Brings the screen layout up to date from the journal for the available width; false when
    // the table must be laid out whole.
    bool LayOutChangedRows(int available, bool itemFlag1);
    int m_myItemNo = -1;
    // What the last screen layout was made of, for ReformatCell.
    int m_lastAvailable = 0;
    bool m_lastFixed = false;
    bool m_hasRowSpans = false;
    std::vector<int> m_colMins;
    std::vector<int> m_colBests;
};

// ---------------------------------------------------------------------------------------------
// Printing (RVTable_Print.cpp)

// The printable copy of one cell's document: formatted at the cell's printed width, and cut into
// pages one at a time as the table is cut into parts; the last page can be taken back. Shares the
// cell's items (not owned); canvas, resolution and notes are the main printed document's.
class TCellPtblRVData : public TRectPtblRVData {
public:
    TCellPtblRVData(TCustomPrintableRV& control, TCustomMainPtblRVData& mainDocument, TCustomRVData& source);

    // The pagination state kept between pages.
    int PieceNo = 0;
    int PageTop = 0;
    int PageStartY = 0;
    int Y = 0;
    bool SplitPending = false;
    // Pages formatted so far; 0 while the cell is printed whole.
    int PagesDone = 0;
    // The bottom of the text on the last page (set when the cell finishes).
    int TextEnd = 0;

    // No pieces, or every piece placed.
    bool Finished();
    // Formats the next page into availableHeight (at least one line goes on it); false, doing
    // nothing, when the cell is finished.
    bool FormatNextPage(int availableHeight);
    // Takes the last page back; a cell with one page forgets its pagination.
    void UndoLastPage();
    // Forgets every page (and the parts of pieces split inside): the cell prints whole again.
    void ResetPagination();
    // The height of the content on a page: that page's used height, or the document's height
    // when the cell has not that many pages.
    int PageContentHeight(int pageNo);
    // The footnotes referenced on a page of the cell (pageNo 0, or a cell not paginated: all of
    // them) join or leave a page's list; with shrink availableHeight follows their heights and
    // the separator's.
    void AddNotes(int pageNo, std::unique_ptr<TRVFootnoteRefList>& list, int& availableHeight, bool shrink);
    void RemoveNotes(int pageNo, std::unique_ptr<TRVFootnoteRefList>& list, int& availableHeight, bool shrink);
    // Subtracts the heights of every note the cell refers to (the separator once).
    void ShrinkForNotes(int& height, bool& separatorCounted);

    void SetTextEnd(int y) override { TextEnd = y; }
    void ResetFormatting() override;
    // The list of a first paragraph that began before the cell, taken from the cell.
    bool GetFirstParaListInfo(int& listNo, int& level) override;

private:
    // The piece range of a page (all pieces for 0 or a cell not paginated); false when empty.
    bool PieceRange(int pageNo, int& first, int& last);
    // The table cut over the cell's pages whose part on a page of the cell is `part`; nullptr when
    // the piece is no such table or is printed whole there (pageNo 0, a cell not paginated).
    TRVTablePrintInfo* TablePartOnPage(int pageNo, int pieceNo, int& part);
    struct SavedPage {
        int PieceNo = 0;
        int PageTop = 0;
        int PageStartY = 0;
        int Y = 0;
        int TextEnd = 0;
        int PageCount = 0;
        bool SplitPending = false;
        TRVPageInfo Current;
    } m_saved;
};

// One page's part of a table cut into parts: the rows it shows (heading rows repeated above it
// are not among them), where they lie, and where each cell of a cut row goes on.
class TRVTablePrintPart : public TRVMultiDrawItemPart {
public:
    explicit TRVTablePrintPart(TRVTablePrintInfo& owner)
        : Owner(&owner)
    {
    }
    TRVTablePrintInfo* Owner;
    // Per column, for the cells covering the first row that began before it (all cells of that
    // row when it continues a cut row): the page of the cell document to print (0: nothing, 1:
    // from its start). nullptr when no cell goes on.
    std::unique_ptr<TRVIntegerList> ContinueFrom;
    // The same for the part that follows; it takes the list over.
    std::unique_ptr<TRVIntegerList> ContinueNext;
    // The top of each shown row and, last, the bottom of the part's rows (device pixels from the
    // table's top); RowNumbers gives each entry's table row.
    TRVIntegerList RowTops;
    TRVIntegerList RowNumbers;
    // The last row ends in this part (false: it goes on in the next part).
    bool LastRowEnds = true;
    // The first row goes on from the row the previous part cut.
    bool ContinuesRow = false;
    // The cell documents paginated for this part, one page each (taken back with the part).
    std::vector<TCellPtblRVData*> Paginated;

    // A placeholder not yet split: no rows.
    bool IsPlaceholder() const { return RowTops.Count() == 0; }
    int FirstRow() const { return RowNumbers[0]; }
    // The last row shown; FirstRow() - 1 when the part shows none.
    int LastRow() const { return RowNumbers[RowNumbers.Count() - 2]; }
    // The page of the cell stored at (mainRow, mainCol) that the part shows; 0 for none.
    int CellPage(int mainRow, int mainCol) const;

    // The first row: where a soft page break lies in the shown table.
    int GetSoftPageBreakInfo() const override { return RowNumbers.Count() > 0 ? RowNumbers[0] : -1; }
    // A cut row goes on here: its cells record where their printed pages begin.
    bool IsComplexSoftPageBreak(void* item) const override;
    // item: the shown table (the item of the shown document at the table's index).
    void AssignSoftPageBreaksToItem(void* item) override;
};

// The printing piece of a table: its layout for the device (with a printable document per cell)
// and, when it is cut over pages, one part per page. Does not own the table; owns the layout and
// the cell documents.
class TRVTablePrintInfo : public TRVMultiDrawItemInfo {
public:
    TRVTablePrintInfo(TRVTableItemInfo& table, const TRVScreenAndDevice& sad);
    ~TRVTablePrintInfo() override;

    TRVScreenAndDevice SaD;
    TRVTableItemInfo* Table;
    // Heading rows repeated above every part (TRVTableItemInfo::PrintedHeadingRows).
    int HeadingRows = 0;
    TRVTableItemFormattingInfo Layout{true};

    // The printable document of the cell stored at (row, col); nullptr for a covered position.
    TCellPtblRVData* CellDoc(int row, int col) const;
    TRVTablePrintPart* Part(int index) const { return static_cast<TRVTablePrintPart*>(PartsList.Get(index)); }

    // The size comes from the table's printing layout alone.
    void SetSize(int, int) override { }
    // Splittable with rvtoRowsSplit or a row page break after the first body row, and not made
    // only of heading rows; the first (placeholder) part is made.
    bool InitSplit(const TRVScreenAndDevice& sad) override;
    // Whether the first body row's cells can show their first lines within height.
    bool CanSplitFirst(int height, const TRVScreenAndDevice& sad, bool footnotesShrinkPage, bool hasFootnoteList,
        bool isFirstOnPage) override;
    // Makes the part of the rows that fit into height; true when the table goes on on the next page.
    bool SplitAt(int height, const TRVScreenAndDevice& sad, bool footnotesShrinkPage, int& availableHeight,
        std::unique_ptr<TRVFootnoteRefList>& footnoteList, bool isFirstOnPage) override;
    void ResetParts(std::unique_ptr<TRVFootnoteRefList>& footnoteList, int& availableHeight,
        bool footnotesShrinkPage) override;
    // The last part is taken back (its cells' pages and notes) and the table can be split again
    // from where it began.
    void DropLastPart(std::unique_ptr<TRVFootnoteRefList>& footnoteList, int& availableHeight,
        bool footnotesShrinkPage) override;
    void AddFootnotes(std::unique_ptr<TRVFootnoteRefList>& footnoteList, int& availableHeight,
        bool footnotesShrinkPage) override;
    void ShrinkForFootnotes(int& height, bool& separatorCounted) override;
    void RemoveFootnotes(std::unique_ptr<TRVFootnoteRefList>& footnoteList, int& availableHeight,
        bool footnotesShrinkPage) override;
    // The notes of the part `index` join or leave a page's list (with the heading rows' notes for
    // the first part); nothing for a part not yet cut.
    void AddPartFootnotes(int index, std::unique_ptr<TRVFootnoteRefList>& footnoteList, int& availableHeight,
        bool footnotesShrinkPage);
    void RemovePartFootnotes(int index, std::unique_ptr<TRVFootnoteRefList>& footnoteList, int& availableHeight,
        bool footnotesShrinkPage);

    // Calls f(cell, mainRow, mainCol, document, page) for every cell a part shows (its first row's
    // cells as the part continues them, then the cells starting in its other rows), or, without a
    // part, for every cell with page 1; headings adds the heading rows' cells first.
    void ForEachShownCell(const TRVTablePrintPart* part, bool headings,
        const std::function<void(TRVTableCellData&, int, int, TCellPtblRVData*, int)>& f) const;

private:
    int SY(int n) const;
    // The rows of a part from start into the height H (the cut described in RVTable_Print.cpp);
    // the cells it paginates are recorded in the part. True when the table ends in the part.
    bool BuildPart(TRVTablePrintPart& part, int start, int H, bool isFirstOnPage);
    // Whether every cell starting in row can show its first lines within left (a cell's set
    // height counts too unless the table is first on its page).
    bool FirstBlocksFit(int row, int left, bool footnotesShrinkPage, bool separatorCounted, bool isFirstOnPage) const;
    void AddPartNotes(const TRVTablePrintPart& part, bool headings, std::unique_ptr<TRVFootnoteRefList>& list,
        int& availableHeight, bool shrink) const;
    void RemovePartNotes(const TRVTablePrintPart& part, bool headings, std::unique_ptr<TRVFootnoteRefList>& list,
        int& availableHeight, bool shrink) const;
    // Takes back the pages the part's cells were given.
    static void UndoPart(TRVTablePrintPart& part);
    // The index of the last part that is not a placeholder; -1 when none.
    int LastRealPart() const;
};

// Registers the table as the item kind of style number -60 and its classes for reflection.
void RegisterTableItemKind();

// The table's and the cell's streamed properties of the RVF record (the cells, row alignments,
// row page breaks, backgrounds and cell contents) and the record's wrapper classes; called once
// when the table's classes are registered.
void DefineTableStreamProperties(qv::ClassInfo& table, qv::ClassInfo& cell);
