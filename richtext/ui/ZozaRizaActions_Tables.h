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

    // Disabled while cells of a table are selected.
    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;
    // A table of the size for the editor's document with the action's properties; with an
    // automatic width every cell gets an equal share of the text width of the editor holding
    // the caret (a share below one pixel leaves the cells automatic).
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
