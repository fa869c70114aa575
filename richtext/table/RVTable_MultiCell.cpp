// Commands on the contents of several cells: a hidden editor takes the items of one cell after
// another, the style operation runs on them there, and the editor's undo actions of every cell
// are gathered into one multi-cell record, which undoes them the same way.
#include "richtext/table/RVTable.h"
#include "richtext/table/RVTableTemporal.h"
#include "richtext/table/RVTableUndo.h"

#include "richtext/core/RVFuncs.h"
#include "richtext/edit/RVEditScopes.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace {

TRVEditRVData* EditHost(const TRVTableItemInfo& table)
{
    if (!(table.TableState & rvtsInserted) || !table.CellGrid)
        return nullptr;
    return dynamic_cast<TRVEditRVData*>(table.CellGrid->HostDocument);
}

// Every action of the list, oldest first, taken out without being freed.
std::vector<std::unique_ptr<TRVUndoInfos>> TakeActions(TRVUndoList& list)
{
    std::vector<std::unique_ptr<TRVUndoInfos>> taken;
    while (std::unique_ptr<TRVUndoInfos> action = list.PopLast())
        taken.push_back(std::move(action));
    std::reverse(taken.begin(), taken.end());
    return taken;
}

// What the actions of the list have left to perform, in steps: one to take each action off the
// list and, before that, one per character of a typing run and the steps of a nested list. Every
// step of a sound action lowers it.
std::int64_t StepsLeft(const TRVUndoList& list)
{
    std::int64_t steps = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const TRVUndoInfos& action = *list.Get(i);
        ++steps;
        if (action.Records.empty())
            continue;
        const TRVUndoInfo* first = action.Records[0].get();
        if (const auto* typing = dynamic_cast<const TRVUndoTypingInfo*>(first))
            steps += std::max(typing->Count, 0);
        else if (const auto* redoTyping = dynamic_cast<const TRVRedoTypingInfo*>(first))
            steps += static_cast<std::int64_t>(redoTyping->Text.size());
        else if (const auto* composite = dynamic_cast<const TRVCompositeUndo*>(first); composite && composite->UndoList)
            steps += StepsLeft(*composite->UndoList);
    }
    return steps;
}

// The operation of a kind on everything the temporal editor holds. Kinds 2 and 3 run the
// conversion of the style operation the visible editor is in the middle of, when there is one
// (applying a text style, a template or a conversion all arrive as conversions); otherwise the
// temporal editor's own conversion events.
void ApplyKind(TRVTableTemporalEditor& editor, int kind, int value, bool converting)
{
    TRVEditRVData& data = editor.EditData();
    switch (kind) {
    case 0:
        editor.ApplyParaStyle(value);
        break;
    case 1:
        editor.ApplyTextStyle(value);
        break;
    case 2:
        if (!converting) {
            editor.ApplyParaStyleConversion(value);
        } else if (editor.BeforeChange(false)) {
            data.BeginUndoAction(rvukParaStyle, true);
            data.ApplyParaStyleToSelection(value, true);
        }
        break;
    case 3:
        if (!converting)
            editor.ApplyStyleConversion(value);
        else if (!data.SelectionExists(false, true) || editor.BeforeChange(false))
            data.ApplyTextStyleConversion(value, false);
        break;
    case 4:
        editor.ApplyParaStyleTemplate(value);
        break;
    case 5:
        editor.ApplyTextStyleTemplate(value, false);
        break;
    default:
        break;
    }
}

// Takes the record out of the last action of the list it was added to, when it is still there.
void DropRecord(const TRVUndoInfo* record)
{
    TRVUndoList* list = record ? record->List : nullptr;
    TRVUndoInfos* action = list ? list->Last() : nullptr;
    if (action && !action->Records.empty() && action->Records.back().get() == record)
        action->Records.pop_back();
}

}

// --- the temporal editor ----------------------------------------------------------------------------------

TRVTableTemporalEditorData::TRVTableTemporalEditorData(TCustomZozaRizaEdit& editor, TRVEditRVData& parent)
    : TRVEditRVData(editor)
    , m_parent(&parent)
{
}

void TRVTableTemporalEditorData::GetParentInfo(int& parentItemNo, std::unique_ptr<TRVStoreSubRVData>& location)
{
    if (VisitedCell) {
        VisitedCell->GetParentInfo(parentItemNo, location);
        return;
    }
    TRVEditRVData::GetParentInfo(parentItemNo, location);
}

TRVTableTemporalEditor::TRVTableTemporalEditor(TCustomZozaRizaEdit& parent)
    : TCustomZozaRizaEdit(nullptr)
    , m_parent(&parent)
{
    setObjectName("TRVTableTemporalEditor");
    ReplaceDocument(std::make_unique<TRVTableTemporalEditorData>(*this, parent.EditData()));
    TRVTableTemporalEditorData& data = TemporalData();
    data.FUndoList->RVData = data.GetAbsoluteRootData();
    data.FRedoList->RVData = data.GetAbsoluteRootData();
    Options = parent.Options;
    EditorOptions = parent.EditorOptions;
    // The cells are measured as the editor measures them.
    OnGetFormatCanvas = parent.OnGetFormatCanvas;
    SetStyle(parent.GetStyle());
    resize(parent.width(), parent.height());
    HandleNeeded();
    {
        TRVStateFlagScope noFormatting(data, rvstFormattingInProgress);
        SetBiDiMode(parent.GetBiDiMode());
    }
    SetUndoLimit(parent.GetUndoLimit() != 0 ? -1 : 0);
}

TRVTemporalCellVisit::TRVTemporalCellVisit(TRVTableTemporalEditor& editor, TRVTableCellData& cell)
    : m_editor(editor)
    , m_cell(cell)
{
    m_editor.Clear();
    TRVTableTemporalEditorData& data = m_editor.TemporalData();
    data.MoveItemsFrom(&m_cell);
    data.VisitedCell = &m_cell;
    try {
        m_editor.Format();
        data.SelectAll();
    } catch (...) {
        data.VisitedCell = nullptr;
        m_cell.MoveItemsFrom(&data);
        throw;
    }
}

TRVTemporalCellVisit::~TRVTemporalCellVisit()
{
    TRVTableTemporalEditorData& data = m_editor.TemporalData();
    data.VisitedCell = nullptr;
    // Moving back cannot fail for the tag kinds: the items came from this cell.
    try {
        m_cell.MoveItemsFrom(&data);
    } catch (...) {
    }
}

std::unique_ptr<TRVTableTemporalEditor> TRVTableItemInfo::CreateTemporalEditor()
{
    TRVEditRVData* edit = EditHost(*this);
    if (!edit || !edit->HasEditor())
        return nullptr;
    return std::make_unique<TRVTableTemporalEditor>(edit->Editor());
}

// --- applying to cells ---------------------------------------------------------------------------------------

void TRVTableItemInfo::ApplyStyleConversionToSubRVDatas(int value, bool selectedOnly, int kind)
{
    ApplyToCells(kind, value, selectedOnly);
}

void TRVTableItemInfo::ApplyToCells(int kind, int value, bool selectedOnly)
{
    if (!(Options & rvtoEditing))
        return;
    TRVEditRVData* edit = EditHost(*this);
    if (!edit || !edit->HasEditor())
        return;
    TCustomZozaRizaEdit& editor = edit->Editor();
    const int itemNo = GetMyItemNo();

    // The cells to visit, in row-major order, chosen before anything changes.
    std::vector<std::pair<int, int>> positions;
    for (int r = 0; r < RowCount(); ++r)
        for (int c = 0; c < ColCount(); ++c)
            if (CellGrid->GetRow(r)->GetCell(c) && (!selectedOnly || IsCellSelected(r, c)))
                positions.emplace_back(r, c);

    int oldWidth = 0;
    if (selectedOnly) {
        int top, left, cols, rows;
        if (!GetNormalizedSelectionBounds(false, top, left, cols, rows) || !editor.BeforeChange(true))
            return;
        if (itemNo >= 0)
            oldWidth = edit->BeginItemModify(itemNo);
        BeginUndoGroup();
    }

    TRVUndoMultiCellsModify* record = nullptr;
    bool visited = false;
    // The ending steps, taken also when a cell's operation failed: a record that gathered nothing
    // goes, the cells (whose items went out and back) are laid out again, the group ends, and the
    // change told drops an action left without records, ending the document's recording.
    auto finish = [&] {
        if (record && record->Rows.empty())
            DropRecord(record);
        if (visited)
            Changed();
        if (itemNo >= 0 && (kind == 1 || kind == 3 || kind == 5))
            edit->LaterSpellCheck(itemNo, 0, false);
        if (!selectedOnly)
            return;
        if (itemNo >= 0 && (TableState & rvtsWidthChanged))
            edit->EndItemModify(itemNo, oldWidth);
        EndUndoGroup();
        edit->Change(true);
    };

    try {
        std::unique_ptr<TRVTableTemporalEditor> temporal = CreateTemporalEditor();
        TRVTableTemporalEditorData& data = temporal->TemporalData();
        const bool converting = (kind == 2 || kind == 3) && editor.ConversionHandler;
        if (converting)
            temporal->ConversionHandler = editor.ConversionHandler;
        if (kind == 2)
            temporal->OnParaStyleConversion = editor.OnParaStyleConversion;
        if (kind == 3)
            temporal->OnStyleConversion = editor.OnStyleConversion;
        if (itemNo >= 0)
            record = RecordMultiCellsUndo(*edit, itemNo, false);
        for (const auto& [row, col] : positions) {
            TRVTableCellData* cell = CellGrid->GetRow(row)->GetCell(col);
            if (!cell || !AskCellEditing(row, col, true))
                continue;
            visited = true;
            TRVTemporalCellVisit visit(*temporal, *cell);
            // The actions go to the record before the items go back (clearing the editor's
            // document empties its undo list).
            try {
                TRVStateFlagScope noFormatting(data, rvstFormattingInProgress);
                ApplyKind(*temporal, kind, value, converting);
            } catch (...) {
                GatherCellActions(*data.FUndoList, record, row, col);
                throw;
            }
            GatherCellActions(*data.FUndoList, record, row, col);
        }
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

bool GatherCellActions(TRVUndoList& from, TRVUndoMultiCellsModify* record, int row, int col)
{
    std::vector<std::unique_ptr<TRVUndoInfos>> actions = TakeActions(from);
    std::erase_if(actions, [](const std::unique_ptr<TRVUndoInfos>& action) { return action->Records.empty(); });
    if (actions.empty())
        return false;
    if (record) {
        record->Rows.push_back(row);
        record->Cols.push_back(col);
        record->Counts.push_back(static_cast<int>(actions.size()));
        for (std::unique_ptr<TRVUndoInfos>& action : actions)
            record->UndoList->AddInfos(std::move(action));
    }
    return true;
}

// --- the multi-cell undo record -------------------------------------------------------------------------------

TRVUndoMultiCellsModify::TRVUndoMultiCellsModify(int itemNo, bool isRedo, std::unique_ptr<TRVUndoList> list)
    : TRVCompositeUndo(itemNo, isRedo, std::move(list))
{
}

TRVUndoMultiCellsModify* RecordMultiCellsUndo(TRVEditRVData& rvData, int itemNo, bool isRedo)
{
    TRVUndoList* list = TableUndoList(rvData);
    if (!list)
        return nullptr;
    auto record = std::make_unique<TRVUndoMultiCellsModify>(itemNo, isRedo,
        std::make_unique<TRVUndoList>(rvData.GetAbsoluteRootData()));
    TRVUndoMultiCellsModify* raw = record.get();
    list->AddInfo(std::move(record));
    return raw;
}

bool TRVUndoMultiCellsModify::RequiresFullReformatBefore(TRVEditRVData& rvData)
{
    OldWidth = rvData.CalculateParaMinWidthOnFormatCanvas(ItemNo);
    return OldWidth >= rvData.DocumentWidth;
}

bool TRVUndoMultiCellsModify::RequiresFullReformatAfter(TRVEditRVData& rvData)
{
    const int width = rvData.CalculateParaMinWidthOnFormatCanvas(ItemNo);
    return width != OldWidth && width > rvData.DocumentWidth;
}

void TRVUndoMultiCellsModify::Undo(TRVEditRVData& rvData)
{
    TRVTableItemInfo& table = UndoTable(rvData, ItemNo);
    TRVUndoMultiCellsModify* reverse = RecordMultiCellsUndo(rvData, ItemNo, !IsRedo);
    std::unique_ptr<TRVTableTemporalEditor> editor = table.CreateTemporalEditor();
    if (!editor)
        throw EZozaRizaError("The undo record does not refer to a table");
    TRVTableTemporalEditorData& data = editor->TemporalData();
    std::deque<std::unique_ptr<TRVUndoInfos>> pending;
    for (std::unique_ptr<TRVUndoInfos>& action : TakeActions(*UndoList))
        pending.push_back(std::move(action));
    try {
        while (!Rows.empty() && !Cols.empty() && !Counts.empty()) {
            const int row = Rows.front();
            const int col = Cols.front();
            TRVTableCellData* cell = table.GetCell(row, col);
            if (!cell)
                throw EZozaRizaError("Invalid row or column index");
            TRVTemporalCellVisit visit(*editor, *cell);
            for (int i = 0; i < Counts.front() && !pending.empty(); ++i) {
                data.FUndoList->AddInfos(std::move(pending.front()));
                pending.pop_front();
            }
            try {
                TRVStateFlagScope noFormatting(data, rvstFormattingInProgress);
                // Every action the cell gave, the last first. A step that leaves as much to do
                // as before would be taken again for ever: the undo fails instead.
                while (data.FUndoList->Count() > 0) {
                    const std::int64_t left = StepsLeft(*data.FUndoList);
                    data.FUndoList->Undo(data);
                    if (StepsLeft(*data.FUndoList) >= left)
                        throw EZozaRizaError("Undo error");
                }
            } catch (...) {
                // What was performed goes to the reverse record; what was not stays first here.
                GatherCellActions(*data.FRedoList, reverse, row, col);
                std::vector<std::unique_ptr<TRVUndoInfos>> left = TakeActions(*data.FUndoList);
                Counts.front() = static_cast<int>(left.size());
                for (auto it = left.rbegin(); it != left.rend(); ++it)
                    pending.push_front(std::move(*it));
                if (left.empty()) {
                    Rows.erase(Rows.begin());
                    Cols.erase(Cols.begin());
                    Counts.erase(Counts.begin());
                }
                throw;
            }
            GatherCellActions(*data.FRedoList, reverse, row, col);
            Rows.erase(Rows.begin());
            Cols.erase(Cols.begin());
            Counts.erase(Counts.begin());
        }
    } catch (...) {
        for (std::unique_ptr<TRVUndoInfos>& action : pending)
            UndoList->AddInfos(std::move(action));
        if (reverse && reverse->Rows.empty())
            DropRecord(reverse);
        table.Changed();
        throw;
    }
    table.Changed();
}
