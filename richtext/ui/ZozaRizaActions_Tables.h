// The table actions: inserting a table with preset properties, the actions on the table at the
// caret (delete, select, properties) and the switch of the grid lines of all tables.
#pragma once

#include "richtext/ui/ZozaRizaActions.h"

#include "richtext/table/RVTable.h"

// "&Insert Table...": asks for the size and inserts a table with the action's properties, the
// caret in its first cell.
class TrvActionInsertTable : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionInsertTable(QObject* owner);

    int RowCount = 2, ColCount = 2;
    TRVTableOptions TableOptions = rvtoEditing | rvtoRowSizing | rvtoColSizing | rvtoRowSelect | rvtoColSelect;
    TRVTablePrintOptions TablePrintOptions = rvtoHalftoneBorders | rvtoRowsSplit;
    TRVHTMLLength BestWidth = 0;
    qv::TColor Color = qv::clNone;
    int HeadingRowCount = 0;
    int BorderWidth = 1;
    qv::TColor BorderColor = qv::clWindowText, BorderLightColor = qv::clBtnHighlight;
    TRVTableBorderStyle BorderStyle = rvtbColor;
    int BorderVSpacing = 2, BorderHSpacing = 2;
    int CellBorderWidth = 1;
    qv::TColor CellBorderColor = qv::clWindowText, CellBorderLightColor = qv::clBtnHighlight;
    int CellPadding = 1;
    TRVTableBorderStyle CellBorderStyle = rvtbColor;
    int VRuleWidth = 0, HRuleWidth = 0;
    qv::TColor VRuleColor = qv::clWindowText, HRuleColor = qv::clWindowText;
    int CellVSpacing = 2, CellHSpacing = 2;
    bool VOutermostRule = false, HOutermostRule = false;
    // The name of the inserted table item.
    std::string ItemText;
    std::function<void(TrvActionInsertTable& sender, TRVTableItemInfo& table)> OnInserting;
    // Kept for hosts that assign it: it belongs to a drop-down for choosing the table size,
    // which this program never shows, so it never fires (the Insert Table dialog is not it).
    std::function<void(TrvActionInsertTable& sender)> OnCloseTableSizeDialog;

    // Disabled while cells of a table are selected.
    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;
    // A table of the size for the editor's document with the action's properties; with an
    // automatic width every cell gets an equal share of the text width of the editor holding
    // the caret, or of the printed page's text when that is narrower (a share below one pixel
    // leaves the cells automatic).
    std::unique_ptr<TRVTableItemInfo> MakeTable(TCustomZozaRizaEdit& editor, int rows, int cols, TRVHTMLLength width);
};

// The base of the actions on the table holding the caret: the change runs inside the editor's
// item-modification bracket of the table and is reported once.
class TrvActionTableCell : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionTableCell(QObject* owner);
    // Enabled when the caret is in a table and CanExecuteOnTable agrees; an exception disables.
    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;

protected:
    // True when the table was changed.
    virtual bool ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) = 0;
    virtual bool CanExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo);
};

// The base of the row and column actions: enabled with a cell selection or an edited cell.
class TrvActionTableRCBase : public TrvActionTableCell {
    Q_OBJECT
public:
    explicit TrvActionTableRCBase(QObject* owner);

protected:
    bool CanExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
};

// "Insert Row &Above": one row above the selection.
class TrvActionTableInsertRowsAbove : public TrvActionTableRCBase {
    Q_OBJECT
public:
    explicit TrvActionTableInsertRowsAbove(QObject* owner);

protected:
    bool ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
};
// "Insert Row &Below": one row below the selection; with AllowMultiple, a selection that
// reaches the last row asks how many rows to add.
class TrvActionTableInsertRowsBelow : public TrvActionTableRCBase {
    Q_OBJECT
public:
    explicit TrvActionTableInsertRowsBelow(QObject* owner);
    bool AllowMultiple = true;

protected:
    bool ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
};
// "Insert Column &Left": one column left of the selection.
class TrvActionTableInsertColLeft : public TrvActionTableRCBase {
    Q_OBJECT
public:
    explicit TrvActionTableInsertColLeft(QObject* owner);

protected:
    bool ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
};
// "Insert Column &Right": one column right of the selection.
class TrvActionTableInsertColRight : public TrvActionTableRCBase {
    Q_OBJECT
public:
    explicit TrvActionTableInsertColRight(QObject* owner);

protected:
    bool ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
};
// "Delete R&ows": the rows of the selection, then rows and columns left without a cell of
// their own; all rows selected delete the table.
class TrvActionTableDeleteRows : public TrvActionTableRCBase {
    Q_OBJECT
public:
    explicit TrvActionTableDeleteRows(QObject* owner);

protected:
    bool ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
};
// "Delete &Columns": the same for columns.
class TrvActionTableDeleteCols : public TrvActionTableRCBase {
    Q_OBJECT
public:
    explicit TrvActionTableDeleteCols(QObject* owner);

protected:
    bool ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
};
// "&Merge Cells": the selected rectangle becomes one cell, which stays selected; rows and
// columns left without a cell of their own go.
class TrvActionTableMergeCells : public TrvActionTableCell {
    Q_OBJECT
public:
    explicit TrvActionTableMergeCells(QObject* owner);

protected:
    bool ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
    bool CanExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
};
// "&Split Cells...": the Split dialog either splits the selected cells (merging them first
// when asked) or unmerges them.
class TrvActionTableSplitCells : public TrvActionTableCell {
    Q_OBJECT
public:
    explicit TrvActionTableSplitCells(QObject* owner);

protected:
    bool ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
    // One cell (merged or not) is selected, or a rectangle that can be merged.
    bool CanExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
};

// The base of the actions that change an attribute of every selected cell (and the edited
// cell) as one undo step.
class TrvActionTableMultiCellAttributes : public TrvActionTableRCBase {
    Q_OBJECT
public:
    explicit TrvActionTableMultiCellAttributes(QObject* owner);

protected:
    enum TCellStep { csTest = 1, csSet = 2, csClear = 3 };
    // Called for each visited cell; false stops the visit. True here.
    virtual bool ProcessCell(TRVTableItemInfo& table, bool firstCell, int row, int col, TCellStep step);
    // Visits, row by row and left to right, every cell of its own that is selected or edited.
    void ForEachCell(TRVTableItemInfo& table, TCellStep step);
};

// The vertical alignment of the selected cells; checked when every one has it.
class TrvActionTableCellVAlign : public TrvActionTableMultiCellAttributes {
    Q_OBJECT
public:
    TrvActionTableCellVAlign(QObject* owner, TRVCellVAlign value, std::uint16_t messageId);
    TRVCellVAlign VAlign() const { return m_vAlign; }

protected:
    bool ProcessCell(TRVTableItemInfo& table, bool firstCell, int row, int col, TCellStep step) override;
    bool ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
    bool CanExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;

private:
    TRVCellVAlign m_vAlign;
    bool m_allEqual = true;
};
// "Align Cell to the &Top".
class TrvActionTableCellVAlignTop : public TrvActionTableCellVAlign {
    Q_OBJECT
public:
    explicit TrvActionTableCellVAlignTop(QObject* owner);
};
// "Align Cell to the &Middle".
class TrvActionTableCellVAlignMiddle : public TrvActionTableCellVAlign {
    Q_OBJECT
public:
    explicit TrvActionTableCellVAlignMiddle(QObject* owner);
};
// "Align Cell to the &Bottom".
class TrvActionTableCellVAlignBottom : public TrvActionTableCellVAlign {
    Q_OBJECT
public:
    explicit TrvActionTableCellVAlignBottom(QObject* owner);
};
// "&Default Cell Vertical Alignment".
class TrvActionTableCellVAlignDefault : public TrvActionTableCellVAlign {
    Q_OBJECT
public:
    explicit TrvActionTableCellVAlignDefault(QObject* owner);
};

// The visible borders of the selected cells: checked when every selected cell shows the
// action's side(s); executing turns them off when checked, on otherwise. Disabled on a table
// without cell borders.
class TrvActionTableCellBorder : public TrvActionTableMultiCellAttributes {
    Q_OBJECT
public:
    explicit TrvActionTableCellBorder(QObject* owner);

protected:
    // Whether the cell's borders show the action's side(s).
    virtual bool GetBorderSide(const TRVBooleanRect& borders) = 0;
    // Turns the action's side(s) of the cell on or off, keeping the others, as one undoable
    // change.
    virtual void SetBorderSides(TRVTableItemInfo& table, int row, int col, bool value) = 0;
    bool ProcessCell(TRVTableItemInfo& table, bool firstCell, int row, int col, TCellStep step) override;
    bool ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
    bool CanExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
    // Sets the sides given as true to value, the others as they are.
    static void ChangeSides(TRVTableItemInfo& table, int row, int col, bool left, bool top, bool right, bool bottom,
        bool value);
    // Whether every cell the action works on shows the action's side(s).
    bool AllCellsShowSides(TRVTableItemInfo& table);

private:
    bool m_allEqual = true;
};
// "&Left Border".
class TrvActionTableCellLeftBorder : public TrvActionTableCellBorder {
    Q_OBJECT
public:
    explicit TrvActionTableCellLeftBorder(QObject* owner);

protected:
    bool GetBorderSide(const TRVBooleanRect& borders) override;
    void SetBorderSides(TRVTableItemInfo& table, int row, int col, bool value) override;
};
// "&Right Border".
class TrvActionTableCellRightBorder : public TrvActionTableCellBorder {
    Q_OBJECT
public:
    explicit TrvActionTableCellRightBorder(QObject* owner);

protected:
    bool GetBorderSide(const TRVBooleanRect& borders) override;
    void SetBorderSides(TRVTableItemInfo& table, int row, int col, bool value) override;
};
// "&Top Border".
class TrvActionTableCellTopBorder : public TrvActionTableCellBorder {
    Q_OBJECT
public:
    explicit TrvActionTableCellTopBorder(QObject* owner);

protected:
    bool GetBorderSide(const TRVBooleanRect& borders) override;
    void SetBorderSides(TRVTableItemInfo& table, int row, int col, bool value) override;
};
// "&Bottom Border".
class TrvActionTableCellBottomBorder : public TrvActionTableCellBorder {
    Q_OBJECT
public:
    explicit TrvActionTableCellBottomBorder(QObject* owner);

protected:
    bool GetBorderSide(const TRVBooleanRect& borders) override;
    void SetBorderSides(TRVTableItemInfo& table, int row, int col, bool value) override;
};
// "&All Borders": all four sides.
class TrvActionTableCellAllBorders : public TrvActionTableCellBorder {
    Q_OBJECT
public:
    explicit TrvActionTableCellAllBorders(QObject* owner);

protected:
    bool GetBorderSide(const TRVBooleanRect& borders) override;
    void SetBorderSides(TRVTableItemInfo& table, int row, int col, bool value) override;
};
// "&No Borders": turns all four sides off; never checked, enabled like the row and column
// actions.
class TrvActionTableCellNoBorders : public TrvActionTableCellBorder {
    Q_OBJECT
public:
    explicit TrvActionTableCellNoBorders(QObject* owner);

protected:
    bool GetBorderSide(const TRVBooleanRect& borders) override;
    void SetBorderSides(TRVTableItemInfo& table, int row, int col, bool value) override;
    bool ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
    bool CanExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
};

// "&Delete Table".
class TrvActionTableDeleteTable : public TrvActionTableCell {
    Q_OBJECT
public:
    explicit TrvActionTableDeleteTable(QObject* owner);

protected:
    bool ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
};
// "Select &Table": all rows.
class TrvActionTableSelectTable : public TrvActionTableCell {
    Q_OBJECT
public:
    explicit TrvActionTableSelectTable(QObject* owner);

protected:
    bool ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
};
// "Select Ro&ws": the rows of the selection.
class TrvActionTableSelectRows : public TrvActionTableRCBase {
    Q_OBJECT
public:
    explicit TrvActionTableSelectRows(QObject* owner);

protected:
    bool ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
};
// "Select Col&umns": the columns of the selection.
class TrvActionTableSelectCols : public TrvActionTableRCBase {
    Q_OBJECT
public:
    explicit TrvActionTableSelectCols(QObject* owner);

protected:
    bool ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
};
// "Select C&ell": the edited cell alone.
class TrvActionTableSelectCell : public TrvActionTableCell {
    Q_OBJECT
public:
    explicit TrvActionTableSelectCell(QObject* owner);

protected:
    bool ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
    bool CanExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
};
// "Table &Properties...": the properties dialog of the table; OK applies it as one undo step.
class TrvActionTableProperties : public TrvActionTableCell {
    Q_OBJECT
public:
    explicit TrvActionTableProperties(QObject* owner);
    std::string BackgroundGraphicFilter;
    bool StoreImageFileName = false;

protected:
    bool ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo) override;
};

// "Show &Grid Lines": shows or hides the grid lines of every table on every form; works while
// ActionsEnabled is off.
class TrvActionTableGrid : public TrvCustomAction {
    Q_OBJECT
public:
    explicit TrvActionTableGrid(QObject* owner);
    bool HandlesTarget(QWidget* target) override;
    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;
};
