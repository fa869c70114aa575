// The table actions.
#include "richtext/ui/ZozaRizaActions_Tables.h"

#include "richtext/edit/RVEdit.h"
#include "richtext/layout/CRVFData.h"
#include "richtext/ui/InsTableRVFrm.h"
#include "richtext/ui/ItemPropRVFrm.h"

#include <QApplication>
#include <QCheckBox>

namespace {

TCustomZozaRizaEdit& Innermost(TCustomZozaRizaEdit& editor)
{
    TCustomZozaRizaEdit* inner = editor.GetInnermostEditor();
    return inner ? *inner : editor;
}

class UndoGroupScope {
public:
    UndoGroupScope(TCustomZozaRizaEdit& editor, TRVUndoKind kind)
        : m_editor(editor)
    {
        editor.BeginUndoGroup(kind);
        editor.SetUndoGroupMode(true);
    }
    ~UndoGroupScope() { m_editor.SetUndoGroupMode(false); }
    UndoGroupScope(const UndoGroupScope&) = delete;
    UndoGroupScope& operator=(const UndoGroupScope&) = delete;

private:
    TCustomZozaRizaEdit& m_editor;
};

}

// ---- insert table ------------------------------------------------------------------------------

TrvActionInsertTable::TrvActionInsertTable(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 110;
}

void TrvActionInsertTable::UpdateTarget(QWidget* target)
{
    if (!RVA_ActionsEnabled || Disabled) {
        SetEnabled(false);
        return;
    }
    try {
        TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
        SetEnabled(editor && !Innermost(*editor).RVData().PartialSelectedItem);
    } catch (const std::exception&) {
        SetEnabled(false);
    }
}

std::unique_ptr<TRVTableItemInfo> TrvActionInsertTable::MakeTable(TCustomZozaRizaEdit& editor, int rows, int cols,
    TRVHTMLLength width)
{
    auto table = TRVTableItemInfo::CreateWithSize(rows, cols, &editor.RVData());
    table->SetBestWidth(width);
    table->Options = TableOptions;
    table->PrintOptions = TablePrintOptions;
    table->SetColor(Color);
    table->SetBorderWidth(BorderWidth);
    table->BorderColor = BorderColor;
    table->BorderLightColor = BorderLightColor;
    table->SetBorderStyle(BorderStyle);
    table->SetBorderVSpacing(BorderVSpacing);
    table->SetBorderHSpacing(BorderHSpacing);
    table->SetCellBorderWidth(CellBorderWidth);
    table->CellBorderColor = CellBorderColor;
    table->CellBorderLightColor = CellBorderLightColor;
    table->SetCellPadding(CellPadding);
    table->SetCellBorderStyle(CellBorderStyle);
    table->SetVRuleWidth(VRuleWidth);
    table->VRuleColor = VRuleColor;
    table->SetHRuleWidth(HRuleWidth);
    table->HRuleColor = HRuleColor;
    table->SetCellVSpacing(CellVSpacing);
    table->SetCellHSpacing(CellHSpacing);
    table->VOutermostRule = VOutermostRule;
    table->HOutermostRule = HOutermostRule;
    table->HeadingRowCount = HeadingRowCount;
    if (table->BestWidth == 0 && cols > 0) {
        const int textWidth = Innermost(editor).RVData().TextWidth - 10;
        const int cellWidth = (textWidth - (cols - 1) * CellHSpacing - 2 * (BorderWidth + BorderHSpacing)
                                  - 2 * cols * CellBorderWidth)
            / cols;
        // A width below one pixel would be read as a percentage: such cells stay automatic.
        if (cellWidth >= 1)
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c))
                        cell->SetBestWidth(cellWidth);
    }
    return table;
}

void TrvActionInsertTable::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    TfrmInsTable dialog(QApplication::activeWindow());
    dialog.SetRows(RowCount);
    dialog.SetColumns(ColCount);
    dialog.SetTableWidth(BestWidth);
    if (dialog.ShowModal() != qv::mrOk)
        return;
    if (dialog.cbRemember->isChecked()) {
        BestWidth = dialog.GetTableWidth();
        RowCount = dialog.GetRows();
        ColCount = dialog.GetColumns();
    }
    std::unique_ptr<TRVTableItemInfo> table = MakeTable(*editor, dialog.GetRows(), dialog.GetColumns(),
        dialog.GetTableWidth());
    if (OnInserting)
        OnInserting(*this, *table);
    TRVTableItemInfo* inserted = table.get();
    if (editor->InsertItem(ItemText, std::move(table)))
        inserted->EditCell(0, 0);
}

// ---- TrvActionTableCell ------------------------------------------------------------------------

TrvActionTableCell::TrvActionTableCell(QObject* owner)
    : TrvAction(owner)
{
}

bool TrvActionTableCell::CanExecuteOnTable(TCustomZozaRizaEdit&, TRVTableItemInfo&, int) { return true; }

void TrvActionTableCell::UpdateTarget(QWidget* target)
{
    if (!RVA_ActionsEnabled || Disabled) {
        SetEnabled(false);
        return;
    }
    try {
        TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
        TCustomZozaRizaEdit* tableEditor = nullptr;
        TRVTableItemInfo* table = nullptr;
        SetEnabled(editor && HandlesTarget(target) && editor->GetCurrentItemOfClass(tableEditor, table)
            && CanExecuteOnTable(*tableEditor, *table, table->GetMyItemNo()));
    } catch (const std::exception&) {
        SetEnabled(false);
    }
}

void TrvActionTableCell::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor || !editor->CanChange())
        return;
    TCustomZozaRizaEdit* tableEditor = nullptr;
    TRVTableItemInfo* table = nullptr;
    if (!editor->GetCurrentItemOfClass(tableEditor, table))
        return;
    const int itemNo = table->GetMyItemNo();
    int width = 0;
    tableEditor->BeginItemModify(itemNo, width);
    if (ExecuteOnTable(*tableEditor, *table, itemNo)) {
        tableEditor->EndItemModify(itemNo, width);
        tableEditor->Change();
    }
}

TrvActionTableRCBase::TrvActionTableRCBase(QObject* owner)
    : TrvActionTableCell(owner)
{
}

bool TrvActionTableRCBase::CanExecuteOnTable(TCustomZozaRizaEdit&, TRVTableItemInfo& table, int)
{
    int topRow = 0, leftCol = 0, colCount = 0, rowCount = 0;
    return table.GetNormalizedSelectionBounds(true, topRow, leftCol, colCount, rowCount);
}

// ---- the members -------------------------------------------------------------------------------

TrvActionTableDeleteTable::TrvActionTableDeleteTable(QObject* owner)
    : TrvActionTableCell(owner)
{
    MessageID = 124;
}

bool TrvActionTableDeleteTable::ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo&, int itemNo)
{
    editor.RVData().SetSelectionBounds(itemNo, 0, itemNo, 1);
    editor.DeleteSelection();
    return false;
}

TrvActionTableSelectTable::TrvActionTableSelectTable(QObject* owner)
    : TrvActionTableCell(owner)
{
    MessageID = 130;
}

bool TrvActionTableSelectTable::ExecuteOnTable(TCustomZozaRizaEdit&, TRVTableItemInfo& table, int)
{
    table.SelectRows(0, table.RowCount());
    return false;
}

TrvActionTableSelectRows::TrvActionTableSelectRows(QObject* owner)
    : TrvActionTableRCBase(owner)
{
    MessageID = 132;
}

bool TrvActionTableSelectRows::ExecuteOnTable(TCustomZozaRizaEdit&, TRVTableItemInfo& table, int)
{
    int topRow = 0, leftCol = 0, colCount = 0, rowCount = 0;
    if (table.GetNormalizedSelectionBounds(true, topRow, leftCol, colCount, rowCount))
        table.SelectRows(topRow, rowCount);
    return false;
}

TrvActionTableSelectCols::TrvActionTableSelectCols(QObject* owner)
    : TrvActionTableRCBase(owner)
{
    MessageID = 134;
}

bool TrvActionTableSelectCols::ExecuteOnTable(TCustomZozaRizaEdit&, TRVTableItemInfo& table, int)
{
    int topRow = 0, leftCol = 0, colCount = 0, rowCount = 0;
    if (table.GetNormalizedSelectionBounds(true, topRow, leftCol, colCount, rowCount))
        table.SelectCols(leftCol, colCount);
    return false;
}

TrvActionTableSelectCell::TrvActionTableSelectCell(QObject* owner)
    : TrvActionTableCell(owner)
{
    MessageID = 136;
}

bool TrvActionTableSelectCell::CanExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo&, int)
{
    return editor.InplaceEditEditor() != nullptr;
}

bool TrvActionTableSelectCell::ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int)
{
    if (!editor.InplaceEditEditor())
        return false;
    int topRow = 0, leftCol = 0, colCount = 0, rowCount = 0;
    if (table.GetNormalizedSelectionBounds(true, topRow, leftCol, colCount, rowCount))
        table.Select(topRow, leftCol, 0, 0);
    return false;
}

TrvActionTableProperties::TrvActionTableProperties(QObject* owner)
    : TrvActionTableCell(owner)
{
    MessageID = 146;
}

bool TrvActionTableProperties::ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int)
{
    TfrmRVItemProp dialog(QApplication::activeWindow());
    dialog.ColorDialog = RVA_ColorDialog;
    dialog.FillFromTable(table);
    dialog.BackgroundGraphicFilter = BackgroundGraphicFilter;
    dialog.StoreImageFileName = StoreImageFileName;
    if (dialog.ShowModal() != qv::mrOk)
        return false;
    UndoGroupScope group(editor, rvukModifyItem);
    dialog.ApplyToTable(editor, table);
    return true;
}

// ---- grid lines --------------------------------------------------------------------------------

TrvActionTableGrid::TrvActionTableGrid(QObject* owner)
    : TrvCustomAction(owner)
{
    MessageID = 148;
}

bool TrvActionTableGrid::HandlesTarget(QWidget*) { return true; }

void TrvActionTableGrid::UpdateTarget(QWidget*)
{
    SetEnabled(!Disabled);
    SetChecked(TableGridPenStyle != qv::psClear);
}

void TrvActionTableGrid::ExecuteTarget(QWidget*)
{
    TableGridPenStyle = TableGridPenStyle == qv::psClear ? RVA_TableGridStyle : qv::psClear;
    InvalidateAllZozaRizas();
}
