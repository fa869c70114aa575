// The table actions.
#include "richtext/ui/ZozaRizaActions_Tables.h"

#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVERVData.h"
#include "platform/Rtl.h"
#include "richtext/layout/CRVFData.h"
#include "richtext/ui/InsTableRVFrm.h"
#include "richtext/ui/ItemPropRVFrm.h"
#include "richtext/ui/RVSpinEdit.h"
#include "richtext/ui/SplitRVFrm.h"
#include "richtext/ui/ZozaRizaActions_Print.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>

#include <algorithm>

namespace {

// Falls back to the given editor when no editor is nested in it, so callers get a usable reference
// in both cases.
TCustomZozaRizaEdit& Innermost(TCustomZozaRizaEdit& editor)
{
    TCustomZozaRizaEdit* inner = editor.GetInnermostEditor();
    return inner ? *inner : editor;
}

// Makes the table calls issued during its lifetime one undo step. The destructor ends group mode
// on every way out of the block, including an early return or an exception. Copying is deleted
// because a copy's destructor would end the mode a second time, possibly while the original still
// needs it.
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
    // Held by reference, so the editor must outlive the scope.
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
    // An exception while the target is resolved or inspected leaves the action disabled instead of
    // escaping into the user interface's update pass.
    try {
        TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
        // The innermost document is the one tested, because with a cell open for editing the
        // partially selected item would be found there and not in the outer document.
        SetEnabled(editor && !Innermost(*editor).RVData().PartialSelectedItem);
    } catch (const std::exception&) {
        SetEnabled(false);
    }
}

// Builds a table from the action's stored look, not yet placed in any document; the caller owns
// it. Size and width come as arguments rather than from RowCount, ColCount and BestWidth, so
// values typed in the dialog can be used without being remembered.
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
    // A zero width means no width was asked for, so each cell gets an equal pixel width instead.
    // The cols > 0 test also protects the division below.
    if (table->BestWidth == 0 && cols > 0) {
        // A table as wide as the editor's text would run past the margin of a narrower page.
        int textWidth = Innermost(editor).RVData().TextWidth;
        // Only a positive printed width narrows the table; zero or less leaves the editor's own
        // text width in force.
        if (const int printed = PrintedTextWidth(editor); printed > 0)
            textWidth = std::min(textWidth, printed);
        textWidth -= 10;
        // What remains after the gaps between cells, both outer borders with their spacing, and
        // two cell borders per column is shared out, the remainder being dropped. With a text
        // width of 600 after the deduction, 3 columns, CellHSpacing 2, BorderWidth 1,
        // BorderHSpacing 2 and CellBorderWidth 1, that is (600 - 4 - 6 - 6) / 3 = 584 / 3 = 194.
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

// Asks for the size, builds the table and hands it to the editor. A cancelled dialog returns
// before any stored value or the document is touched.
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
    // Remembering only changes what the next dialog starts with; the table below is built from the
    // dialog's values whether or not the box is checked.
    if (dialog.cbRemember->isChecked()) {
        BestWidth = dialog.GetTableWidth();
        RowCount = dialog.GetRows();
        ColCount = dialog.GetColumns();
    }
    std::unique_ptr<TRVTableItemInfo> table = MakeTable(*editor, dialog.GetRows(), dialog.GetColumns(),
        dialog.GetTableWidth());
    // The handler runs while the table is still outside the document, so its adjustments become
    // part of the insertion.
    if (OnInserting)
        OnInserting(*this, *table);
    // The move below empties the unique_ptr, so the address is taken first. It is used only when
    // InsertItem reports success, since ownership has already been given away by then.
    TRVTableItemInfo* inserted = table.get();
    if (editor->InsertItem(ItemText, std::move(table)))
        inserted->EditCell(0, 0);
}

// ---- TrvActionTableCell ------------------------------------------------------------------------

TrvActionTableCell::TrvActionTableCell(QObject* owner)
    : TrvAction(owner)
{
}

// By default having a current table is enough; derived actions narrow this to what their command
// needs.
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
        // The order of the tests matters: GetCurrentItemOfClass fills tableEditor and table, and
        // CanExecuteOnTable dereferences both. Some overrides of CanExecuteOnTable also set the
        // check mark, so this call refreshes that as well as the enabled state.
        SetEnabled(editor && HandlesTarget(target) && editor->GetCurrentItemOfClass(tableEditor, table)
            && CanExecuteOnTable(*tableEditor, *table, table->GetMyItemNo()));
        // A check mark shows a state of the current table; without a table there is none (after
        // New, or with the caret moved out of the table).
        if (!table && Checked())
            SetChecked(false);
    } catch (const std::exception&) {
        SetEnabled(false);
    }
}

// The frame shared by the table commands: it finds the table, opens the modification, lets
// ExecuteOnTable do the work and then closes and reports it. An override returns true only if the
// table is still in place and was changed; false means it was deleted, merely selected, or left
// alone.
void TrvActionTableCell::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    // A command that changes nothing (a selection, a dialog cancelled) ends with the check.
    TRVChangeCheck change(*editor, TRVChangeAsk::FromOutside);
    // A refused change stops the command before the table is even looked up.
    if (!change)
        return;
    TCustomZozaRizaEdit* tableEditor = nullptr;
    TRVTableItemInfo* table = nullptr;
    if (!editor->GetCurrentItemOfClass(tableEditor, table))
        return;
    // Taken before the command runs, because the closing steps need the item's position and the
    // pointer may no longer be valid after a deletion.
    const int itemNo = table->GetMyItemNo();
    int width = 0;
    tableEditor->BeginItemModify(itemNo, width);
    // Rows and columns that go take their numbered items with them: the lists they belong to
    // are renumbered after the table, and the later items' lines are measured again.
    TRVEditRVData& data = tableEditor->EditData();
    std::vector<std::string> seqNames;
    std::vector<int> listNos;
    int seqIndex = -1, markerIndex = -1, lastNumbered = -1;
    // Has to run before the command: once rows or columns are gone, the numbered items in them can
    // no longer be found. The results are kept for RefreshNumbering.
    data.CollectNumbering(itemNo, itemNo, true, seqNames, listNos, seqIndex, markerIndex, lastNumbered);
    // On false the closing steps are all skipped. After the whole table was deleted, itemNo would
    // refer to something else, and after a mere selection Change would mark an untouched document
    // as modified.
    if (ExecuteOnTable(*tableEditor, *table, itemNo)) {
        tableEditor->EndItemModify(itemNo, width);
        // Comes after EndItemModify, so renumbering works on the table in its final shape, and
        // before Change, so whoever is notified sees the new numbers.
        data.RefreshNumbering(itemNo, markerIndex, seqNames, listNos, seqIndex);
        tableEditor->Change();
    }
}

TrvActionTableRCBase::TrvActionTableRCBase(QObject* owner)
    : TrvActionTableCell(owner)
{
}

// Enables the command only when the table can report selection bounds; the bounds themselves are
// discarded here and read again when the command runs.
bool TrvActionTableRCBase::CanExecuteOnTable(TCustomZozaRizaEdit&, TRVTableItemInfo& table, int)
{
    int topRow = 0, leftCol = 0, colCount = 0, rowCount = 0;
    return table.GetNormalizedSelectionBounds(true, topRow, leftCol, colCount, rowCount);
}

// ---- the members -------------------------------------------------------------------------------

namespace {

// Gives the first row and column and the number of rows and columns, not the last indexes. On
// false the outputs must not be relied on.
bool SelectionBounds(TRVTableItemInfo& table, int& topRow, int& leftCol, int& colCount, int& rowCount)
{
    return table.GetNormalizedSelectionBounds(true, topRow, leftCol, colCount, rowCount);
}

// Selects the table item alone and deletes it through the editor, as one undoable deletion.
void DeleteWholeTable(TCustomZozaRizaEdit& editor, int itemNo)
{
    // Offsets 0 and 1 are the positions before and after the single table item, so the selection
    // covers it and nothing else. Callers must return false from ExecuteOnTable afterwards, as the
    // table is no longer there to finish.
    editor.RVData().SetSelectionBounds(itemNo, 0, itemNo, 1);
    editor.DeleteSelection();
}

// A cell whose document an editor open in it shows (the cell then answers with that editor's
// document) is the edited cell.
bool IsEditedCell(TRVTableCellData& cell)
{
    return cell.GetRVData() != &cell;
}

}

TrvActionTableInsertRowsAbove::TrvActionTableInsertRowsAbove(QObject* owner)
    : TrvActionTableRCBase(owner)
{
    MessageID = 112;
}

bool TrvActionTableInsertRowsAbove::ExecuteOnTable(TCustomZozaRizaEdit&, TRVTableItemInfo& table, int)
{
    table.InsertRowsAbove(1);
    return true;
}

TrvActionTableInsertRowsBelow::TrvActionTableInsertRowsBelow(QObject* owner)
    : TrvActionTableRCBase(owner)
{
    MessageID = 114;
}

// Adds one row unless AllowMultiple is set and the selection reaches the last row; then the user
// is asked how many. In a table of 5 rows, a selection of 2 rows from row 3 gives 3 + 2 = 5 and
// asks, while one from row 2 gives 4 and simply inserts one. Cancelling the question leaves the
// table as it was.
bool TrvActionTableInsertRowsBelow::ExecuteOnTable(TCustomZozaRizaEdit&, TRVTableItemInfo& table, int)
{
    int count = 1;
    if (AllowMultiple) {
        int topRow = 0, leftCol = 0, colCount = 0, rowCount = 0;
        if (!SelectionBounds(table, topRow, leftCol, colCount, rowCount))
            return false;
        if (topRow + rowCount == table.RowCount() && !InputInteger(MessageTextQ(592), MessageTextQ(593), count))
            return false;
    }
    table.InsertRowsBelow(count);
    return true;
}

TrvActionTableInsertColLeft::TrvActionTableInsertColLeft(QObject* owner)
    : TrvActionTableRCBase(owner)
{
    MessageID = 116;
}

bool TrvActionTableInsertColLeft::ExecuteOnTable(TCustomZozaRizaEdit&, TRVTableItemInfo& table, int)
{
    table.InsertColsLeft(1);
    return true;
}

TrvActionTableInsertColRight::TrvActionTableInsertColRight(QObject* owner)
    : TrvActionTableRCBase(owner)
{
    MessageID = 118;
}

bool TrvActionTableInsertColRight::ExecuteOnTable(TCustomZozaRizaEdit&, TRVTableItemInfo& table, int)
{
    table.InsertColsRight(1);
    return true;
}

TrvActionTableDeleteRows::TrvActionTableDeleteRows(QObject* owner)
    : TrvActionTableRCBase(owner)
{
    MessageID = 120;
}

bool TrvActionTableDeleteRows::ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo)
{
    int topRow = 0, leftCol = 0, colCount = 0, rowCount = 0;
    if (!SelectionBounds(table, topRow, leftCol, colCount, rowCount))
        return false;
    // Removing every row would leave a table without rows, so the table item itself is deleted.
    // This happens before the undo group opens, because DeleteWholeTable is an undoable deletion
    // of its own.
    if (rowCount == table.RowCount()) {
        DeleteWholeTable(editor, itemNo);
        return false;
    }
    // Groups the deletion with the two cleanups, so one undo brings back everything.
    UndoGroupScope group(editor, rvukModifyItem);
    table.DeleteSelectedRows();
    // The cleanups follow the deletion because they remove rows and columns that it may have left
    // empty, for example where merged cells reached across the deleted part.
    table.DeleteEmptyRows();
    table.DeleteEmptyCols();
    return true;
}

TrvActionTableDeleteCols::TrvActionTableDeleteCols(QObject* owner)
    : TrvActionTableRCBase(owner)
{
    MessageID = 122;
}

bool TrvActionTableDeleteCols::ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo)
{
    int topRow = 0, leftCol = 0, colCount = 0, rowCount = 0;
    if (!SelectionBounds(table, topRow, leftCol, colCount, rowCount))
        return false;
    // A row lists one entry per column, merged or not: its length is the column count.
    if (colCount == table.ColCount()) {
        // As with rows, selecting every column means the table itself goes, outside the group
        // opened below.
        DeleteWholeTable(editor, itemNo);
        return false;
    }
    UndoGroupScope group(editor, rvukModifyItem);
    table.DeleteSelectedCols();
    table.DeleteEmptyRows();
    table.DeleteEmptyCols();
    return true;
}

TrvActionTableMergeCells::TrvActionTableMergeCells(QObject* owner)
    : TrvActionTableCell(owner)
{
    MessageID = 126;
}

bool TrvActionTableMergeCells::CanExecuteOnTable(TCustomZozaRizaEdit&, TRVTableItemInfo& table, int)
{
    return table.CanMergeSelectedCells(true);
}

bool TrvActionTableMergeCells::ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int)
{
    UndoGroupScope group(editor, rvukModifyItem);
    int topRow = 0, leftCol = 0, colCount = 0, rowCount = 0;
    // Read before merging, since the merge and the cleanups change the grid the selection refers
    // to. The corner is used at the end to select the merged cell alone; the zero extents add no
    // further rows or columns.
    const bool bounds = SelectionBounds(table, topRow, leftCol, colCount, rowCount);
    table.MergeSelectedCells(true);
    table.DeleteEmptyRows();
    table.DeleteEmptyCols();
    // The rows and columns removed lay inside the merged cell, so its corner stays where it was.
    if (bounds)
        table.Select(topRow, leftCol, 0, 0);
    return true;
}

TrvActionTableSplitCells::TrvActionTableSplitCells(QObject* owner)
    : TrvActionTableCell(owner)
{
    MessageID = 128;
}

// Allows two cases: the selection is exactly one cell, merged or not, or it is a block that could
// be merged first. A selection of 2 rows by 3 columns passes at once if its main cell has RowSpan
// 2 and ColSpan 3.
bool TrvActionTableSplitCells::CanExecuteOnTable(TCustomZozaRizaEdit&, TRVTableItemInfo& table, int)
{
    int topRow = 0, leftCol = 0, colCount = 0, rowCount = 0;
    if (!SelectionBounds(table, topRow, leftCol, colCount, rowCount))
        return false;
    int mainRow = 0, mainCol = 0;
    // The selected corner may be a position covered by a merged cell, so the cell that owns it is
    // looked up. The null test below guards the span comparison.
    TRVTableCellData* cell = table.CellGrid->GetMainCell(topRow, leftCol, mainRow, mainCol);
    if (cell && cell->RowSpan == rowCount && cell->ColSpan == colCount)
        return true;
    return table.CanMergeSelectedCells(true);
}

bool TrvActionTableSplitCells::ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int)
{
    TfrmRVSplit dialog(QApplication::activeWindow());
    // The unmerge options are offered and preselected only for the kinds of span the selection
    // contains. With neither kind present, the unmerge choice itself is disabled and only
    // splitting remains.
    const bool rowSpan = SelectionHasRowSpan(table), colSpan = SelectionHasColSpan(table);
    dialog.cbUnmergeRows->setEnabled(rowSpan);
    dialog.cbUnmergeRows->setChecked(rowSpan);
    dialog.cbUnmergeCols->setEnabled(colSpan);
    dialog.cbUnmergeCols->setChecked(colSpan);
    dialog.rbUnmerge->setEnabled(rowSpan || colSpan);
    dialog.cbMerge->setEnabled(table.CanMergeSelectedCells(true));
    if (dialog.ShowModal() != qv::mrOk)
        return false;
    if (dialog.rbSplit->isChecked()) {
        UndoGroupScope group(editor, rvukModifyItem);
        // Merging first makes the block divide as one cell. Otherwise a selection of four cells
        // split into 3 columns would have each of the four split.
        if (dialog.cbMerge->isChecked())
            table.MergeSelectedCells(true);
        // The spin boxes give floating values, so they are rounded to whole counts. A count of 1
        // means no split in that direction: 3 columns and 1 row runs only the vertical split.
        const int columns = static_cast<int>(qv::Round(dialog.seColumns->Value()));
        const int rows = static_cast<int>(qv::Round(dialog.seRows->Value()));
        if (columns > 1)
            table.SplitSelectedCellsVertically(columns);
        if (rows > 1)
            table.SplitSelectedCellsHorizontally(rows);
        table.DeleteEmptyRows();
        table.DeleteEmptyCols();
    } else {
        // This is a single table call, so it is made without the undo group used by the split
        // branch.
        table.UnmergeSelectedCells(dialog.cbUnmergeRows->isChecked(), dialog.cbUnmergeCols->isChecked());
    }
    return true;
}

// ---- attributes of the selected cells -----------------------------------------------------------

TrvActionTableMultiCellAttributes::TrvActionTableMultiCellAttributes(QObject* owner)
    : TrvActionTableRCBase(owner)
{
}

// Does nothing and lets the walk go on; derived actions supply the work for each step.
bool TrvActionTableMultiCellAttributes::ProcessCell(TRVTableItemInfo&, bool, int, int, TCellStep) { return true; }

// Visits the cells a command applies to, row by row: the selected ones and the one open for
// editing, which counts even when IsCellSelected does not report it. ProcessCell returning false
// ends the whole walk, which lets a test stop at its first mismatch.
void TrvActionTableMultiCellAttributes::ForEachCell(TRVTableItemInfo& table, TCellStep step)
{
    bool first = true;
    for (int r = 0; r < table.RowCount(); ++r)
        for (int c = 0; c < table.ColCount(); ++c) {
            TRVTableCellData* cell = table.CellGrid->GetRow(r)->GetCell(c);
            // A position covered by a merged cell has no cell of its own, so null entries are
            // skipped before the cell is dereferenced.
            if (!cell || !(table.IsCellSelected(r, c) || IsEditedCell(*cell)))
                continue;
            if (!ProcessCell(table, first, r, c, step))
                return;
            // Cleared only after a cell was processed, so skipped positions do not use up the
            // first-cell flag.
            first = false;
        }
}

// The concrete alignment actions differ only in the value and message number passed here.
TrvActionTableCellVAlign::TrvActionTableCellVAlign(QObject* owner, TRVCellVAlign value, std::uint16_t messageId)
    : TrvActionTableMultiCellAttributes(owner)
    , m_vAlign(value)
{
    MessageID = messageId;
}

bool TrvActionTableCellVAlign::ProcessCell(TRVTableItemInfo& table, bool, int row, int col, TCellStep step)
{
    if (step == csTest) {
        // Each visited cell overwrites the result, which is correct only because a mismatch
        // returns false and ends the walk. With cells top, middle, top and m_vAlign top, the walk
        // stops at the second cell with false; going on would wrongly end with true.
        m_allEqual = table.GetCell(row, col)->VAlign == m_vAlign;
        return m_allEqual;
    }
    table.ChangeCellVAlign(m_vAlign, row, col);
    return true;
}

// Besides enabling the command, sets the check mark when all the visited cells have this
// alignment. m_allEqual starts as true because the walk only ever has to disprove it.
bool TrvActionTableCellVAlign::CanExecuteOnTable(TCustomZozaRizaEdit&, TRVTableItemInfo& table, int)
{
    int topRow = 0, leftCol = 0, colCount = 0, rowCount = 0;
    if (!SelectionBounds(table, topRow, leftCol, colCount, rowCount))
        return false;
    m_allEqual = true;
    ForEachCell(table, csTest);
    SetChecked(m_allEqual);
    return true;
}

bool TrvActionTableCellVAlign::ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int)
{
    // Cells that have the alignment already: nothing changes, and nothing is left to save.
    m_allEqual = true;
    // Tested afresh instead of trusting m_allEqual from the last update, since the selection or
    // the cells may have changed in between.
    ForEachCell(table, csTest);
    if (m_allEqual)
        return false;
    // Opened only once a change is certain, so an unneeded command leaves no empty undo step.
    UndoGroupScope group(editor, rvukModifyItem);
    ForEachCell(table, csSet);
    return true;
}

TrvActionTableCellVAlignTop::TrvActionTableCellVAlignTop(QObject* owner)
    : TrvActionTableCellVAlign(owner, rvcTop, 138)
{
}
TrvActionTableCellVAlignMiddle::TrvActionTableCellVAlignMiddle(QObject* owner)
    : TrvActionTableCellVAlign(owner, rvcMiddle, 140)
{
}
TrvActionTableCellVAlignBottom::TrvActionTableCellVAlignBottom(QObject* owner)
    : TrvActionTableCellVAlign(owner, rvcBottom, 142)
{
}
TrvActionTableCellVAlignDefault::TrvActionTableCellVAlignDefault(QObject* owner)
    : TrvActionTableCellVAlign(owner, rvcVDefault, 144)
{
}

TrvActionTableCellBorder::TrvActionTableCellBorder(QObject* owner)
    : TrvActionTableMultiCellAttributes(owner)
{
}

bool TrvActionTableCellBorder::ProcessCell(TRVTableItemInfo& table, bool, int row, int col, TCellStep step)
{
    switch (step) {
    case csTest:
        // Overwrites the result for each cell and stops at the first failure, in the same way as
        // the alignment test. Which sides count is left to the derived class.
        m_allEqual = GetBorderSide(table.GetCell(row, col)->VisibleBorders);
        return m_allEqual;
    case csSet: SetBorderSides(table, row, col, true); return true;
    case csClear: SetBorderSides(table, row, col, false); return true;
    }
    return true;
}

bool TrvActionTableCellBorder::CanExecuteOnTable(TCustomZozaRizaEdit&, TRVTableItemInfo& table, int)
{
    int topRow = 0, leftCol = 0, colCount = 0, rowCount = 0;
    // With a cell border width of zero there is no border to show or hide, so the command is
    // disabled, and the mark is cleared so that it does not keep the state of an earlier table.
    if (table.CellBorderWidth == 0 || !SelectionBounds(table, topRow, leftCol, colCount, rowCount)) {
        SetChecked(false);
        return false;
    }
    SetChecked(AllCellsShowSides(table));
    return true;
}

bool TrvActionTableCellBorder::ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int)
{
    UndoGroupScope group(editor, rvukModifyItem);
    // Works as a toggle steered by the check mark, which CanExecuteOnTable sets during the update.
    // If only some of the cells show the side, the mark is off and the command turns it on for all
    // of them.
    ForEachCell(table, Checked() ? csClear : csSet);
    return true;
}

// True when GetBorderSide holds for all the visited cells. What that means depends on the class:
// for TrvActionTableCellNoBorders it is true when the cells show no border at all.
bool TrvActionTableCellBorder::AllCellsShowSides(TRVTableItemInfo& table)
{
    m_allEqual = true;
    ForEachCell(table, csTest);
    return m_allEqual;
}

// The four flags choose the sides to change and the others keep their present state. For a cell
// with all four borders, left = true with value = false gives left hidden and top, right and
// bottom still shown.
void TrvActionTableCellBorder::ChangeSides(TRVTableItemInfo& table, int row, int col, bool left, bool top,
    bool right, bool bottom, bool value)
{
    const TRVBooleanRect& now = table.GetCell(row, col)->VisibleBorders;
    table.ChangeCellVisibleBorders(left ? value : now.Left, top ? value : now.Top, right ? value : now.Right,
        bottom ? value : now.Bottom, row, col);
}

TrvActionTableCellLeftBorder::TrvActionTableCellLeftBorder(QObject* owner)
    : TrvActionTableCellBorder(owner)
{
    MessageID = 150;
}
bool TrvActionTableCellLeftBorder::GetBorderSide(const TRVBooleanRect& borders) { return borders.Left; }
void TrvActionTableCellLeftBorder::SetBorderSides(TRVTableItemInfo& table, int row, int col, bool value)
{
    ChangeSides(table, row, col, true, false, false, false, value);
}

TrvActionTableCellRightBorder::TrvActionTableCellRightBorder(QObject* owner)
    : TrvActionTableCellBorder(owner)
{
    MessageID = 152;
}
bool TrvActionTableCellRightBorder::GetBorderSide(const TRVBooleanRect& borders) { return borders.Right; }
void TrvActionTableCellRightBorder::SetBorderSides(TRVTableItemInfo& table, int row, int col, bool value)
{
    ChangeSides(table, row, col, false, false, true, false, value);
}

TrvActionTableCellTopBorder::TrvActionTableCellTopBorder(QObject* owner)
    : TrvActionTableCellBorder(owner)
{
    MessageID = 154;
}
bool TrvActionTableCellTopBorder::GetBorderSide(const TRVBooleanRect& borders) { return borders.Top; }
void TrvActionTableCellTopBorder::SetBorderSides(TRVTableItemInfo& table, int row, int col, bool value)
{
    ChangeSides(table, row, col, false, true, false, false, value);
}

TrvActionTableCellBottomBorder::TrvActionTableCellBottomBorder(QObject* owner)
    : TrvActionTableCellBorder(owner)
{
    MessageID = 156;
}
bool TrvActionTableCellBottomBorder::GetBorderSide(const TRVBooleanRect& borders) { return borders.Bottom; }
void TrvActionTableCellBottomBorder::SetBorderSides(TRVTableItemInfo& table, int row, int col, bool value)
{
    ChangeSides(table, row, col, false, false, false, true, value);
}

TrvActionTableCellAllBorders::TrvActionTableCellAllBorders(QObject* owner)
    : TrvActionTableCellBorder(owner)
{
    MessageID = 158;
}
// A cell showing three of its four sides does not count, so the command then completes the frame
// rather than clearing it.
bool TrvActionTableCellAllBorders::GetBorderSide(const TRVBooleanRect& borders) { return borders.IsAll(true); }
void TrvActionTableCellAllBorders::SetBorderSides(TRVTableItemInfo& table, int row, int col, bool value)
{
    ChangeSides(table, row, col, true, true, true, true, value);
}

TrvActionTableCellNoBorders::TrvActionTableCellNoBorders(QObject* owner)
    : TrvActionTableCellBorder(owner)
{
    MessageID = 160;
}
// The test is reversed here: it holds when no side is visible.
bool TrvActionTableCellNoBorders::GetBorderSide(const TRVBooleanRect& borders) { return borders.IsAll(false); }
// The value is ignored and false is passed on, so both csSet and csClear remove the borders; this
// action never turns any on.
void TrvActionTableCellNoBorders::SetBorderSides(TRVTableItemInfo& table, int row, int col, bool)
{
    ChangeSides(table, row, col, true, true, true, true, false);
}
// Goes past the border class to the plain selection test, so the command stays available when the
// cell border width is zero, and no check mark is set.
bool TrvActionTableCellNoBorders::CanExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int itemNo)
{
    return TrvActionTableRCBase::CanExecuteOnTable(editor, table, itemNo);
}
bool TrvActionTableCellNoBorders::ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int)
{
    // Cells without borders already: nothing changes, and nothing is left to save.
    if (AllCellsShowSides(table))
        return false;
    UndoGroupScope group(editor, rvukModifyItem);
    ForEachCell(table, csClear);
    return true;
}

TrvActionTableDeleteTable::TrvActionTableDeleteTable(QObject* owner)
    : TrvActionTableCell(owner)
{
    MessageID = 124;
}

bool TrvActionTableDeleteTable::ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo&, int itemNo)
{
    DeleteWholeTable(editor, itemNo);
    // The item is gone, so the shared frame must not try to finish its modification.
    return false;
}

TrvActionTableSelectTable::TrvActionTableSelectTable(QObject* owner)
    : TrvActionTableCell(owner)
{
    MessageID = 130;
}

bool TrvActionTableSelectTable::ExecuteOnTable(TCustomZozaRizaEdit&, TRVTableItemInfo& table, int)
{
    // Takes a start row and a count, so this covers the table from first row to last. Returning
    // false keeps a mere selection from counting as a change.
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
    // Widens the present selection to full rows: a selection in rows 2 and 3 gives topRow 2 and
    // rowCount 2, whatever its columns were.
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
    // The counterpart for columns: the rows of the bounds are ignored and the column range is
    // kept.
    if (table.GetNormalizedSelectionBounds(true, topRow, leftCol, colCount, rowCount))
        table.SelectCols(leftCol, colCount);
    return false;
}

TrvActionTableSelectCell::TrvActionTableSelectCell(QObject* owner)
    : TrvActionTableCell(owner)
{
    MessageID = 136;
}

// Offered only while a cell is being edited in place, as the command turns the edited cell into a
// selected one.
bool TrvActionTableSelectCell::CanExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo&, int)
{
    return editor.InplaceEditEditor() != nullptr;
}

bool TrvActionTableSelectCell::ExecuteOnTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table, int)
{
    // Checked again because the in-place editor may have closed since the last update.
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
    // The dialog starts from the table's present attributes, so confirming it untouched gives
    // ApplyToTable nothing to change.
    dialog.FillFromTable(table);
    dialog.BackgroundGraphicFilter = BackgroundGraphicFilter;
    dialog.StoreImageFileName = StoreImageFileName;
    if (dialog.ShowModal() != qv::mrOk)
        return false;
    bool changed = false;
    {
        // The block closes the undo group before DeleteEmptyUndoAction runs; only then is it
        // settled whether the group recorded anything.
        UndoGroupScope group(editor, rvukModifyItem);
        changed = dialog.ApplyToTable(editor, table);
    }
    // OK without a change recorded nothing: no step to undo, and as after Cancel the document is
    // not marked modified.
    editor.EditData().DeleteEmptyUndoAction();
    return changed;
}

// ---- grid lines --------------------------------------------------------------------------------

TrvActionTableGrid::TrvActionTableGrid(QObject* owner)
    : TrvCustomAction(owner)
{
    MessageID = 148;
}

// Accepts any widget, since switching the grid lines needs neither an editor nor a current table.
bool TrvActionTableGrid::HandlesTarget(QWidget*) { return true; }

void TrvActionTableGrid::UpdateTarget(QWidget*)
{
    SetEnabled(!Disabled);
    // Checked for any pen style that draws; psClear is the state with the grid hidden.
    SetChecked(TableGridPenStyle != qv::psClear);
}

void TrvActionTableGrid::ExecuteTarget(QWidget*)
{
    // Switches between hidden and the configured RVA_TableGridStyle. A different visible style is
    // not remembered: hiding and showing again ends with RVA_TableGridStyle.
    TableGridPenStyle = TableGridPenStyle == qv::psClear ? RVA_TableGridStyle : qv::psClear;
    // The setting is not tied to the target widget, so all the editors are repainted and not just
    // the active one.
    InvalidateAllZozaRizas();
}
