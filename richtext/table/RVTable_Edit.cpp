// The table's side of editing a cell in place: opening and closing the cell editor, handing its
// undo actions to the document, remembering and reopening it around operations that must close
// it, following its size, moving between cells, the caret entering the table, and the dotted
// guide of a column or row border drag.
#include "richtext/table/RVTable.h"

#include "platform/Canvas.h"
#include "platform/InputState.h"
#include "platform/Messages.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/table/RVTInplace.h"
#include "richtext/table/RVTableUndo.h"

#include <QApplication>

#include <algorithm>

bool ZozaRizaTableAutoAddRow = true;

namespace {

// The editor's document state value that keeps a document from formatting while the editor takes
// the control's direction.
constexpr TRVStateFlags SuspendFormatting = rvstFormattingInProgress;

// The highest an editor gets over a cell; a taller cell is shown clipped (hatched behind).
constexpr int MaxEditorHeight = 10000;

// Sets flags of a document for the duration (flags set before stay set).
class StateScope {
public:
    StateScope(TCustomRVData* data, TRVStateFlags flags)
        : m_data(data)
        , m_flags(data ? flags & ~data->StateFlags : 0)
    {
        if (m_data)
            m_data->StateFlags |= m_flags;
    }
    ~StateScope()
    {
        if (m_data)
            m_data->StateFlags &= ~m_flags;
    }
    StateScope(const StateScope&) = delete;
    StateScope& operator=(const StateScope&) = delete;

private:
    TCustomRVData* m_data;
    TRVStateFlags m_flags;
};

// The document, or a document around it (a cell editor's document is in its table's, up to the
// root), records a group of edits as one undo action: what the document records now ends up in
// that group. A drop into an open cell editor around the dragged text groups its edits in that
// editor, neither in the dragged text's own document nor in the root.
bool RecordsUndoGroup(TRVEditRVData& document)
{
    for (TCustomRVData* around = &document; around; around = around->GetAbsoluteParentData())
        if (auto* edited = dynamic_cast<TRVEditRVData*>(around))
            if (edited->FUndoList && edited->FUndoList->GroupModeCount > 0)
                return true;
    return false;
}

// The platform's clock in milliseconds, the one the editor compares its next press with.
std::int64_t ClickTime()
{
    const std::int64_t frequency = qv::QueryPerformanceFrequency();
    return frequency > 0 ? qv::QueryPerformanceCounter() * 1000 / frequency : 1;
}

}

// --- the cell -----------------------------------------------------------------------------------------

TRVTableInplaceEdit* TRVTableCellData::GetCellEditor() const
{
    TRVTableItemInfo* table = GetTable();
    if (!table)
        return nullptr;
    int row = -1, col = -1;
    TRVTableInplaceEdit* editor = table->GetEditedCell(row, col);
    return editor && editor->FCell == this ? editor : nullptr;
}

TCustomRVData* TRVTableCellData::GetRVData()
{
    TRVTableInplaceEdit* editor = GetCellEditor();
    return editor ? static_cast<TCustomRVData*>(&editor->EditData()) : this;
}

TCustomRVData* TRVTableCellData::Edit()
{
    if (TRVTableInplaceEdit* editor = GetCellEditor())
        return &editor->EditData();
    TRVTableItemInfo* table = GetTable();
    if (!table)
        return this;
    int row = -1, col = -1;
    table->GetCellPosition(this, row, col);
    if (row < 0)
        return this;
    table->EditCell(row, col);
    TRVTableInplaceEdit* editor = GetCellEditor();
    return editor ? static_cast<TCustomRVData*>(&editor->EditData()) : this;
}

// --- opening and closing --------------------------------------------------------------------------------

TRVEditRVData* TRVTableItemInfo::EditorDocument() const
{
    return dynamic_cast<TRVEditRVData*>(CellGrid ? CellGrid->HostDocument : nullptr);
}

TRVTableInplaceEdit* TRVTableItemInfo::GetEditedCell(int& row, int& col) const
{
    if (!m_inplaceEditor || m_inplaceEditor->IsClosed()) {
        row = col = -1;
        return nullptr;
    }
    row = m_inplaceEditor->FRow;
    col = m_inplaceEditor->FCol;
    return m_inplaceEditor;
}

bool TRVTableItemInfo::OwnsInplaceEditor(const void* editor) const
{
    return m_inplaceEditor && editor && editor == static_cast<const void*>(static_cast<const QWidget*>(m_inplaceEditor));
}

bool TRVTableItemInfo::AskCellEditing(int row, int col, bool automatic)
{
    bool allow = true;
    if (OnCellEditing)
        OnCellEditing(*this, row, col, automatic, allow);
    return allow;
}

bool TRVTableItemInfo::OpenCellEditor(int itemNo, int row, int col, bool activateJumps, bool caretToStart,
    bool caretToEnd, bool rememberClickTime, bool forced)
{
    TRVEditRVData* host = (TableState & rvtsInserted) ? EditorDocument() : nullptr;
    if (!host || !host->HasEditor() || row < 0 || col < 0 || row >= RowCount() || col >= ColCount())
        return false;
    TRVTableCellData* cell = CellGrid->GetRow(row)->GetCell(col);
    if (!cell)
        return false;
    if (!forced && !AskCellEditing(row, col, false))
        return false;
    if (itemNo < 0)
        itemNo = GetMyItemNo();
    if (itemNo < 0)
        return false;
    DestroyInplaceEditor(true);
    ClearCellSelection();
    // The document selects the table alone, and hides its caret while the cell editor shows one.
    host->PartialSelectedItem = nullptr;
    host->CurrentItem = nullptr;
    host->StoreSelectionBounds(itemNo, itemNo, 1, 1);
    // Its caret stays at the table: what the document does at its caret is the table's then.
    int caretPiece = -1, caretOffs = 0;
    host->ItemToDrawItem(itemNo, 1, caretPiece, caretOffs);
    if (caretPiece >= 0) {
        host->FCaretDrawItemNo = caretPiece;
        host->BuildCaretStops(caretOffs - 2);
    }
    TCustomZozaRizaEdit& control = host->Editor();
    if (control.GetReadOnly())
        activateJumps = true;
    FEditedParaMinWidth = host->CalculateParaMinWidthOnFormatCanvas(itemNo);
    FEditedParaFormats = host->WholeFormats;

    auto* editor = new TRVTableInplaceEdit(control.viewport());
    m_inplaceEditor = editor;
    editor->Options = host->GetOptions();
    editor->FOnEditorChange = [this](TRVTableInplaceEdit& e, bool clearRedo) { CellEditorResized(e, clearRedo); };
    editor->OnCaretGetOut = [editor](TCustomZozaRizaEdit&, TRVGetOutDirection direction) {
        editor->PostLeaveCell(direction);
    };
    {
        StateScope suspended(&editor->EditData(), SuspendFormatting);
        editor->SetBiDiMode(control.GetBiDiMode());
    }
    editor->Cursor = control.Cursor;
    editor->Delimiters = control.Delimiters;
    editor->AssignEvents(control);
    editor->RVFTextStylesReadMode = control.RVFTextStylesReadMode;
    editor->RVFParaStylesReadMode = control.RVFParaStylesReadMode;
    // The editor's mouse events reach the root control as deferred events, with the point in that
    // control's client area and the item that holds the table in the root document.
    const int rootItemNo = GetRootItemNo();
    auto postMouse = [editor, rootItemNo](std::uint8_t kind, int button, int shift, int x, int y) {
        TCustomZozaRiza* root = editor->RootControl();
        if (!root)
            return;
        const QPoint point = root->viewport()->mapFromGlobal(editor->viewport()->mapToGlobal(QPoint(x, y)));
        auto record = std::make_unique<TRVMouseUpDownMessageData>(kind);
        record->X = point.x();
        record->Y = point.y();
        record->ItemNo = rootItemNo;
        record->Shift = static_cast<std::uint8_t>(shift);
        record->Button = static_cast<std::uint8_t>(button);
        root->PostDeferredEvent(std::move(record));
    };
    editor->OnRVMouseDown = [postMouse](TCustomZozaRiza&, int button, int shift, int, int x, int y) {
        postMouse(rvmkMouseDown, button, shift, x, y);
    };
    editor->OnRVMouseUp = [postMouse](TCustomZozaRiza&, int button, int shift, int, int x, int y) {
        postMouse(rvmkMouseUp, button, shift, x, y);
    };
    // The control's own double-click event is fired by the root control, as its sender.
    editor->OnDblClick = [editor](TCustomZozaRiza&) {
        if (TCustomZozaRiza* root = editor->RootControl())
            root->PostDeferredEvent(std::make_unique<TRVMessageData>(rvmkDblClickControl));
    };
    editor->OnMouseMove = [editor, &control](TCustomZozaRiza&, int shift, int x, int y) {
        if (control.OnMouseMove)
            control.OnMouseMove(control, shift, x + editor->x(), y + editor->y());
    };
    editor->OnDragOver = [editor, &control](TCustomZozaRiza&, QObject* source, int x, int y, int state,
                             bool& accept) {
        if (control.OnDragOver)
            control.OnDragOver(control, source, x + editor->x(), y + editor->y(), state, accept);
    };
    editor->OnDragDrop = [editor, &control](TCustomZozaRiza&, QObject* source, int x, int y) {
        if (control.OnDragDrop)
            control.OnDragDrop(control, source, x + editor->x(), y + editor->y());
    };
    editor->EditorOptions = control.EditorOptions | rvoWantTabs;
    editor->CustomCaretInterval = control.CustomCaretInterval;
    editor->SetUndoLimit(control.GetUndoLimit() != 0 ? -1 : 0);

    ShowCellColor(*cell, *editor);
    editor->HandleNeeded();
    editor->SetVScrollVisible(false);
    editor->SetHScrollVisible(false);

    UpdateSubRVDataCoords();
    editor->AssignParentDocument(*host);
    editor->AssignCell(row, col, CellVPadding, CellHPadding, *this);
    TRVEditRVData& data = editor->EditData();
    data.MoveItemsFrom(cell);
    editor->SetEditorBounds(FClientLeft + cell->Left, FClientTop + cell->BoxTop(), cell->Width, cell->BoxHeight());
    editor->Format();
    // The vertical alignment of the cell places the editor once its document has its height.
    PlaceEditor();

    if (rememberClickTime)
        editor->LastClickTime = ClickTime();
    if (activateJumps)
        editor->ActivateEditorJumps();
    editor->ShowEditor();
    host->AssignActiveSubRVData(cell, this);
    FActiveRow = row;
    FActiveCol = col;
    FEditorMinWidth = data.CalculateMinDocWidth(0, nullptr, nullptr);

    if ((caretToEnd || caretToStart) && data.GetItemCount() > 0) {
        const int at = caretToEnd ? data.GetItemCount() - 1 : 0;
        const int offs = caretToEnd ? data.GetOffsAfterItem(at) : data.GetOffsBeforeItem(at);
        data.SetSelectionBounds(at, offs, at, offs);
        editor->DoCurTextStyleChanged();
        editor->DoCurParaStyleChanged();
    }
    host->UpdateCaret(false, false, true);
    {
        StateScope activating(host->GetAbsoluteRootData(), rvstActivatingCellEditor);
        if (control.isVisible())
            MakeActiveControl(editor);
    }
    data.StartCustomCaretTimer();
    host->InvalidateParentControl();
    return true;
}

void TRVTableItemInfo::DestroyInplaceEditor(bool notify)
{
    TRVTableInplaceEdit* editor = m_inplaceEditor;
    if (!editor || editor->IsClosing())
        return;
    if (!notify)
        editor->MarkDiscarded();
    editor->DestroyEditor();
}

void TRVTableItemInfo::CellEditorClosing(TRVTableInplaceEdit& editor, bool clearing)
{
    TRVEditRVData* host = EditorDocument();
    TCustomRVData* root = host ? host->GetAbsoluteRootData() : nullptr;
    TCustomZozaRizaEdit* control = host && host->HasEditor() ? &host->Editor() : nullptr;
    if ((root && (root->StateFlags & rvstClearing)) || !control || !control->HandleAllocated()
        || control->IsDestroying())
        clearing = true;
    // A discarded editor goes with its actions: the document they belonged to is going too.
    if (!editor.FDiscarded && !clearing)
        TransferCellEditorUndo(true);

    TRVEditRVData& data = editor.EditData();
    int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
    data.GetSelectionOrCaretBounds(startNo, startOffs, endNo, endOffs, false);
    TCustomRVItemInfo* partial = data.PartialSelectedItem;
    data.PartialSelectedItem = nullptr;
    TRVTableCellData* cell = editor.FCell;
    const int row = editor.FRow, col = editor.FCol;
    if (cell)
        cell->MoveItemsFrom(&data);
    // From here on the cell answers for itself.
    m_inplaceEditor = nullptr;

    if (!clearing && cell) {
        FDrawLeft = FClientLeft;
        FDrawTop = FClientTop;
        {
            StateScope partialFormatting(root, rvstPartialFormatting);
            cell->FormatFromScratch(false);
        }
        const int count = cell->GetItemCount();
        if (startNo >= 0 && endNo >= 0 && startNo < count && endNo < count) {
            cell->SetSelectionBounds(startNo, startOffs, endNo, endOffs);
            if (partial && cell->GetItemNo(partial) >= 0)
                cell->SetPartialSelectedItem(partial);
        }
    }
    if (!clearing) {
        host->InvalidateParentControl();
        control->DoCaretMove();
        if (control->GetReadOnly())
            if (auto* rootEdit = dynamic_cast<TRVEditRVData*>(root))
                rootEdit->ActivateJumps(true);
    }
    if (OnCellEndEdit)
        OnCellEndEdit(*this, row, col, clearing);
}

void TRVTableItemInfo::TransferCellEditorUndo(bool closing)
{
    TRVTableInplaceEdit* editor = m_inplaceEditor;
    TRVEditRVData* host = EditorDocument();
    if (!editor || !host)
        return;
    TRVEditRVData& data = editor->EditData();
    // Handing over does not change where the document records.
    struct TargetScope {
        TRVEditRVData& host;
        TRVUndoTarget saved;
        ~TargetScope() { host.FUndoTarget = saved; }
    } target{*host, host->FUndoTarget};
    const int itemNo = GetUndoItemNo();
    // Edits made while the document records a group (Replace All walking through the cells) are
    // taken back with the group's other records, all of them in one step and in their order: as
    // a multi-cell record, which undoes them at once in a hidden editor, not as a cell record,
    // whose editor takes back one action later from the message loop (the next cell's record
    // would close that editor before).
    const bool group = RecordsUndoGroup(*host);
    // An editor open in this one hands over first, into it, group or not: what it recorded goes
    // with this editor's actions, in their order. Left there, it would come out at the end of
    // the next group (that group's step would take back what was typed before it), or after
    // actions of the document made later.
    data.TransferPendingItemUndo();
    auto handOver = [&](auto& own, TRVUndoList& main, bool redo) {
        using OwnList = typename std::decay_t<decltype(own)>::element_type;
        bool recorded = false;
        for (int i = 0; i < own->Count() && !recorded; ++i)
            recorded = !own->Get(i)->Records.empty();
        if (own->Count() == 0 || (group && !redo && !recorded)) {
            own->Clear();
            main.DeleteEmptyLastAction();
            return;
        }
        const int limit = own->Limit;
        const TRVUndoInfos* last = own->Last();
        const int caretItemNo = last->CaretItemNo;
        const int caretOffs = last->CaretOffs;
        const bool begun = redo ? host->BeginRedoAction(rvukModifyItem, std::string())
                                : host->BeginUndoAction(rvukModifyItem, false);
        if (group && !redo) {
            TRVUndoMultiCellsModify* record
                = begun && itemNo >= 0 ? RecordMultiCellsUndo(*host, itemNo, false) : nullptr;
            GatherCellActions(*own, record, editor->FRow, editor->FCol);
        } else if (begun && itemNo >= 0) {
            auto record = std::make_unique<TRVUndoCellModify>(itemNo, redo, std::move(own));
            record->Row = editor->FRow;
            record->Col = editor->FCol;
            record->CaretItemNo = editor->GetCurItemNo();
            record->CaretOffs = editor->GetOffsetInCurItem();
            main.AddInfo(std::move(record));
            main.Last()->CaretItemNo = caretItemNo;
            main.Last()->CaretOffs = caretOffs;
        } else {
            own->Clear();
        }
        // A closing editor's lists are never used again; a fresh one keeps every path of the
        // editor sound until it is gone.
        (void)closing;
        auto fresh = std::make_unique<OwnList>(main.RVData);
        fresh->Limit = limit;
        own = std::move(fresh);
    };
    handOver(data.FUndoList, *host->FUndoList, false);
    handOver(data.FRedoList, *host->FRedoList, true);
}

void TRVTableItemInfo::HandBackCellEditorStep(bool redo)
{
    TRVTableInplaceEdit* editor = m_inplaceEditor;
    TRVEditRVData* host = EditorDocument();
    if (!editor || !host)
        return;
    // An undone step waits in the document's redo list, a redone one in its undo list.
    TRVUndoInfos* action = redo ? host->FUndoList->Last() : host->FRedoList->Last();
    if (!action)
        return;
    const int itemNo = GetUndoItemNo();
    for (const std::unique_ptr<TRVUndoInfo>& record : action->Records) {
        auto* waiting = dynamic_cast<TRVUndoCellModify*>(record.get());
        if (!waiting || !waiting->AwaitsStep || waiting->ItemNo != itemNo || waiting->Row != editor->FRow
            || waiting->Col != editor->FCol)
            continue;
        waiting->AwaitsStep = false;
        TRVEditRVData& data = editor->EditData();
        MoveUndoActions(redo ? *data.FUndoList : static_cast<TRVUndoList&>(*data.FRedoList), *waiting->UndoList);
        waiting->CaretItemNo = editor->GetCurItemNo();
        waiting->CaretOffs = editor->GetOffsetInCurItem();
        return;
    }
}

void TRVTableItemInfo::SaveAndCloseCellEditor()
{
    TRVTableInplaceEdit* editor = m_inplaceEditor;
    if (!editor || editor->IsClosing())
        return;
    if (editor->IsBusy())
        throw ERVTableInplaceError("Cannot destroy cell inplace editor at this time");
    TRVEditRVData& data = editor->EditData();
    FSavedEditor.Remembered = true;
    data.GetSelectionOrCaretBounds(FSavedEditor.StartItemNo, FSavedEditor.StartOffs, FSavedEditor.EndItemNo,
        FSavedEditor.EndOffs, false);
    FSavedEditor.PartialSelectedItem = data.PartialSelectedItem;
    FSavedEditor.Row = editor->FRow;
    FSavedEditor.Col = editor->FCol;
    DestroyInplaceEditor(true);
}

void TRVTableItemInfo::ReopenCellEditor(int row, int col)
{
    int mainRow = -1, mainCol = -1;
    if (row >= 0 && col >= 0 && CellGrid->GetMainCell(row, col, mainRow, mainCol))
        OpenCellEditor(-1, mainRow, mainCol, false, true, false, false, false);
}

void TRVTableItemInfo::RestoreCellEditor()
{
    if (!FSavedEditor.Remembered)
        return;
    const TSavedEditor saved = FSavedEditor;
    FSavedEditor = TSavedEditor();
    if (!OpenCellEditor(-1, saved.Row, saved.Col, false, true, false, false, true))
        return;
    TRVEditRVData& data = m_inplaceEditor->EditData();
    const int count = data.GetItemCount();
    if (saved.StartItemNo >= 0 && saved.EndItemNo >= 0 && saved.StartItemNo < count && saved.EndItemNo < count) {
        data.SetSelectionBounds(saved.StartItemNo, saved.StartOffs, saved.EndItemNo, saved.EndOffs);
        if (saved.PartialSelectedItem && data.GetItemNo(saved.PartialSelectedItem) >= 0)
            data.SetPartialSelectedItem(saved.PartialSelectedItem);
    }
    m_inplaceEditor->Invalidate();
}

void TRVTableItemInfo::ShowCellColor(TRVTableCellData& cell, TRVTableInplaceEdit& editor)
{
    // A cell without a colour of its own (nor the table's, nor its paragraph's) is transparent:
    // the editor paints what lies behind it.
    qv::TColor paraBackground = qv::clNone;
    if (TCustomRVData* host = CellGrid->HostDocument)
        if (TRVStyle* style = host->GetRVStyle())
            paraBackground = style->ParaStyles()[ParaNo].Background.Color;
    editor.SetColor(GetEffectiveCellColor(cell));
    editor.CellTransparent = cell.Color == qv::clNone && Color == qv::clNone && paraBackground == qv::clNone;
    editor.Invalidate();
}

// --- the editor's place and size ------------------------------------------------------------------------

void TRVTableItemInfo::SetEditorBounds(int left, int top, int width, int height)
{
    TRVTableInplaceEdit* editor = m_inplaceEditor;
    if (!editor || editor->IsClosing())
        return;
    editor->Clipped = height > MaxEditorHeight;
    height = std::min(height, MaxEditorHeight);
    editor->SetEditorBounds(left, top, width, height);
    TRVEditRVData& data = editor->EditData();
    if (TableState & rvtsEditorMarginsChanged) {
        data.DocumentWidth = -1;
        data.TextWidth = -1;
        editor->Format();
    }
    if (data.DocumentHeight > 0 && data.DocumentHeight > height)
        editor->Clipped = true;
    editor->FScrollable = data.DocumentHeight > editor->ClientHeight();
    TableState &= ~rvtsEditorMarginsChanged;
}

void TRVTableItemInfo::PlaceEditor()
{
    TRVTableInplaceEdit* editor = m_inplaceEditor;
    TRVTableCellData* cell = editor && !editor->IsClosing() ? editor->FCell : nullptr;
    if (!cell)
        return;
    // A colour changed meanwhile (by the table's setter, or its undo) reaches the editor here,
    // when the table is placed after its layout.
    if (editor->GetColor() != GetEffectiveCellColor(*cell) && !(editor->EditData().StateFlags & rvstCompletelySelected))
        ShowCellColor(*cell, *editor);
    const int offset = cell->GetVAlignOffset();
    SetEditorBounds(
        FClientLeft + cell->Left, FClientTop + cell->BoxTop() + offset, cell->Width, cell->BoxHeight() - offset);
}

void TRVTableItemInfo::FitEditorWidth(TRVTableCellData& cell, bool itemFlag1)
{
    TRVTableInplaceEdit* editor = cell.GetCellEditor();
    if (!editor || editor->IsClosing())
        return;
    const TRVTableStates adjusting = TableState & rvtsAdjustingEditor;
    TableState |= rvtsAdjustingEditor;
    // Paddings changed meanwhile (by the table's setters, or their undo) are the editor's
    // margins: its document is laid out with them before the rows are measured, and need not be
    // again when the editor is placed.
    bool margins = TableState & rvtsEditorMarginsChanged;
    if (editor->LeftMargin != CellHPadding || editor->TopMargin != CellVPadding) {
        editor->LeftMargin = editor->RightMargin = CellHPadding;
        editor->TopMargin = editor->BottomMargin = CellVPadding;
        margins = true;
    }
    TableState &= ~rvtsEditorMarginsChanged;
    const int before = editor->width();
    editor->resize(cell.Width, editor->height());
    // New margins lay the document out again also when the width changed with them (a padding
    // changes the cell's box): the resize alone keeps the height measured with the old ones.
    if ((editor->width() == before && itemFlag1) || margins)
        editor->Reformat();
    // The editor's new layout is the one the table measures now: nothing is pending from it.
    editor->TakeAreaSizeChanged();
    if (!adjusting)
        TableState &= ~rvtsAdjustingEditor;
}

bool TRVTableItemInfo::EditedCellWidthChanged(TRVTableInplaceEdit& editor)
{
    TRVTableCellData& cell = *editor.FCell;
    if (cell.m_layoutMinWidth < 0 || (Options & rvtoIgnoreContentWidth))
        return false;
    // Also typing in a cell wider than its content: columns that share the table's width by
    // their minimal widths move whenever one of them changes.
    qv::Canvas* canvas = FormattedHost() ? FormattedHost()->GetFormatCanvas() : nullptr;
    return cell.GetMinWidth(nullptr, canvas) != cell.m_layoutMinWidth;
}

void TRVTableItemInfo::CellEditorResized(TRVTableInplaceEdit& editor, bool clearRedo)
{
    TRVEditRVData* host = EditorDocument();
    if (!host)
        return;
    if (!(TableState & rvtsAdjustingEditor) && m_inplaceEditor == &editor && !editor.IsClosing() && editor.FCell
        && (editor.TakeAreaSizeChanged() || EditedCellWidthChanged(editor))) {
        TableState |= rvtsAdjustingEditor;
        struct Clear {
            TRVTableStates& state;
            ~Clear() { state &= ~rvtsAdjustingEditor; }
        } clear{TableState};
        const int itemNo = GetMyItemNo();
        const QRect before = editor.geometry();
        FEditorMinWidth = editor.EditData().CalculateMinDocWidth(0, nullptr, nullptr);
        // Only the edited cell is laid out again; the whole table only when a column's width is
        // affected, and only then can the table's minimal width have moved.
        m_reformattedWhole = false;
        ReformatCell(*editor.FCell);
        bool full = false;
        if (m_reformattedWhole && itemNo >= 0) {
            const int paraMin = host->CalculateParaMinWidthOnFormatCanvas(itemNo);
            // A whole format of the document since the width was kept (a paste whose notes
            // renumber the document, an Undo) measured the paragraph anew, maybe wider than
            // kept: the document's width may then rest on a width this one no longer knows, and
            // only a full format finds it again.
            const bool known = FEditedParaFormats == host->WholeFormats;
            full = !known
                || !(paraMin == FEditedParaMinWidth
                    || (FEditedParaMinWidth < host->DocumentWidth && paraMin <= host->DocumentWidth));
            FEditedParaMinWidth = paraMin;
        }
        if (itemNo >= 0)
            host->ReformatAfterItemChange(full, true, false, itemNo, false);
        if (m_reformattedWhole)
            FEditedParaFormats = host->WholeFormats;
        editor.TakeAreaSizeChanged();
        if (!editor.IsClosing() && editor.geometry() != before)
            host->InvalidateParentControl();
    }
    host->Change(clearRedo);
}

// --- moving between cells ---------------------------------------------------------------------------------

bool TRVTableItemInfo::GetNeighbourCell(int row, int col, bool autoAddRow, bool silent, int& outCol, int& outRow,
    int direction)
{
    outRow = outCol = -1;
    if (CellGrid->IsEmpty() || row < 0 || col < 0 || row >= RowCount() || col >= ColCount())
        return false;
    TRVTableCellData* cell = CellGrid->GetRow(row)->GetCell(col);
    if (!cell)
        return false;
    auto covering = [&](int r, int c) {
        int mainRow = -1, mainCol = -1;
        if (!CellGrid->GetMainCell(r, c, mainRow, mainCol))
            return false;
        outRow = mainRow;
        outCol = mainCol;
        return true;
    };
    auto beep = [&] {
        if (!silent && CellGrid->HostDocument)
            CellGrid->HostDocument->Beep();
    };
    switch (direction) {
    case 0:
        if (col > 0)
            return covering(row, col - 1);
        return row > 0 && GetNeighbourCell(row, col, false, true, outCol, outRow, 7);
    case 1: return row > 0 && covering(row - 1, col);
    case 2:
        if (col + cell->ColSpan < ColCount())
            return covering(row, col + cell->ColSpan);
        if (row + cell->RowSpan >= RowCount())
            return false;
        return GetNeighbourCell(row, col, false, true, outCol, outRow, 6);
    case 3: return row + cell->RowSpan < RowCount() && covering(row + cell->RowSpan, col);
    case 6: {
        for (bool added = false;;) {
            for (int r = row, c = col + 1; r < RowCount(); ++r, c = 0) {
                TRVTableRow* line = CellGrid->GetRow(r);
                for (; c < line->Count(); ++c)
                    if (line->GetCell(c)) {
                        outRow = r;
                        outCol = c;
                        return true;
                    }
            }
            TRVEditRVData* host = EditorDocument();
            if (added || !autoAddRow || !(TableState & rvtsInserted) || !host || !host->HasEditor()
                || !host->Editor().CanChange()) {
                beep();
                return false;
            }
            const int itemNo = GetMyItemNo();
            const int oldWidth = BeginItemModify(itemNo);
            InsertRows(RowCount(), 1, RowCount() - 1, false);
            EndItemModify(itemNo, oldWidth);
            // The document holding the table changed: in a cell of another table, that table
            // takes the taller cell at once (its editor reports the change to it).
            ChangeDocument(true);
            added = true;
        }
    }
    case 7:
        for (int r = row, c = col - 1; r >= 0; --r, c = ColCount() - 1) {
            TRVTableRow* line = CellGrid->GetRow(r);
            for (c = std::min(c, line->Count() - 1); c >= 0; --c)
                if (line->GetCell(c)) {
                    outRow = r;
                    outCol = c;
                    return true;
                }
        }
        beep();
        return false;
    default: return false;
    }
}

bool TRVTableItemInfo::EnterItem(int direction, int x)
{
    if (CellGrid->IsEmpty() || !(Options & rvtoEditing) || direction < 0 || direction > 3)
        return false;
    int row = 0, col = 0;
    switch (direction) {
    case 0: break;
    case 1:
        row = RowCount() - 1;
        col = ColCount() - 1;
        break;
    default:
        col = ColumnAt(x);
        if (col < 0)
            return false;
        row = direction == 2 ? 0 : RowCount() - 1;
        break;
    }
    int mainRow = -1, mainCol = -1;
    if (!CellGrid->GetMainCell(row, col, mainRow, mainCol))
        return false;
    const bool toEnd = direction == 1 || direction == 3;
    return OpenCellEditor(-1, mainRow, mainCol, false, !toEnd, toEnd, false, false);
}

// --- the editing document ------------------------------------------------------------------------------

void TRVTableItemInfo::ChangeDocument(bool clearRedo)
{
    if (TRVEditRVData* host = (TableState & rvtsInserted) ? EditorDocument() : nullptr; host && host->HasEditor())
        host->Change(clearRedo);
}

int TRVTableItemInfo::BeginItemModify(int itemNo)
{
    TRVEditRVData* host = (TableState & rvtsInserted) ? EditorDocument() : nullptr;
    return host && itemNo >= 0 ? host->BeginItemModify(itemNo) : 0;
}

void TRVTableItemInfo::EndItemModify(int itemNo, int oldWidth)
{
    if (TRVEditRVData* host = (TableState & rvtsInserted) ? EditorDocument() : nullptr; host && itemNo >= 0)
        host->EndItemModify(itemNo, oldWidth);
}

// --- the table behind an edited transparent cell -------------------------------------------------------------

void TRVTableItemInfo::DrawCellBackgroundUnderEditor(qv::Canvas& canvas, TRVTableCellData& cell, const qv::TRect& rect)
{
    qv::TColor color = Color;
    TCustomRVData* host = CellGrid->HostDocument;
    if (color == qv::clNone && host && host->IsFormatted())
        if (TRVStyle* style = host->GetRVStyle())
            color = style->ParaStyles()[ParaNo].Background.Color;
    if (BackgroundObject && BackgroundObject->IsVisible()) {
        // The editor's point (x, y) is the table's (cell left + x, box top + alignment + y): the
        // offsets take the editor's rectangle into the table.
        BackgroundObject->Draw(canvas, rect, 0, 0, -cell.Left, -(cell.BoxTop() + cell.GetVAlignOffset()),
            FFormattingInfo.Width, FFormattingInfo.Height, color, false, false);
        return;
    }
    if (color == qv::clNone)
        return;
    canvas.Brush().Color = color;
    canvas.Brush().Style = qv::bsSolid;
    canvas.FillRect(qv::TRect{0, 0, rect.Width(), rect.Height()});
}

// --- the guide of a border drag -------------------------------------------------------------------------------

namespace {

// One-pixel dots at 0, 2 and 4 of every 8 pixels from `from` to `to` (exclusive).
void DrawDottedVLine(qv::Canvas& canvas, int x, int from, int to)
{
    for (int y = from; y < to; y += 8)
        for (int d = 0; d <= 4 && y + d < to; d += 2) {
            canvas.MoveTo(x, y + d);
            canvas.LineTo(x, y + d + 1);
        }
}

void DrawDottedHLine(qv::Canvas& canvas, int y, int from, int to)
{
    for (int x = from; x < to; x += 8)
        for (int d = 0; d <= 4 && x + d < to; d += 2) {
            canvas.MoveTo(x + d, y);
            canvas.LineTo(x + d + 1, y);
        }
}

}

qv::TRect TRVTableItemInfo::DrawResizeGuide(void* object, TCustomRVFormattedData& rvData, int, int x, int y)
{
    auto& table = *static_cast<TRVTableItemInfo*>(object);
    qv::Canvas* canvas = rvData.GetCanvas();
    if (!canvas)
        return {};
    canvas->SetPen(qv::TPen{qv::clBlack, qv::psSolid, 1, qv::pmNot});
    canvas->Brush().Style = qv::bsClear;
    qv::TRect drawn;
    if (table.TableState & rvtsResizingColumn) {
        // The guide never goes left of the column being resized.
        x = std::max(x, table.FClientLeft + table.FResizeStart);
        const int height = rvData.GetHeight();
        DrawDottedVLine(*canvas, x, 0, height);
        drawn = qv::TRect{x, 0, x + 1, height};
    } else {
        y = std::max(y, table.FClientTop + table.FResizeStart);
        const int width = rvData.GetWidth();
        DrawDottedHLine(*canvas, y, 0, width);
        drawn = qv::TRect{0, y, width, y + 1};
    }
    canvas->Pen().Mode = qv::pmCopy;
    return drawn;
}

bool TRVTableItemInfo::IsResizing() const
{
    TCustomRVFormattedData* host = FormattedHost();
    return host && host->UsesXorDrawing(&TRVTableItemInfo::DrawResizeGuide, const_cast<TRVTableItemInfo*>(this))
        && host->XorDrawingObject == this;
}

void TRVTableItemInfo::StartBorderDrag(bool column, int border, int start, int position, int pointer, int shift,
    TCustomRVFormattedData& host)
{
    FResizeStart = start;
    FResizePressPos = pointer;
    FResizeIndex = border;
    FResizeDelta = position - pointer;
    host.AssignXorDrawing(&TRVTableItemInfo::DrawResizeGuide, this);
    TakeMouse();
    FResizeLimit = -1;
    if (column) {
        TableState |= rvtsResizingColumn;
        if (shift & qv::ssShift)
            TableState |= rvtsResizeKeepsNext;
        else
            TableState &= ~rvtsResizeKeepsNext;
    } else {
        TableState &= ~(rvtsResizingColumn | rvtsResizeKeepsNext);
    }
    SaveAndCloseCellEditor();
    // A table in a cell's editor keeps the pointer for the drag: the border follows it below
    // the editor (the last row's border lies at its bottom edge) and out of the outer cell, and
    // the release ends the drag there. The editor lets the pointer go at the release.
    if (auto* control = dynamic_cast<TZozaRizaRVData*>(&host))
        if (auto* inplace = dynamic_cast<TRVTableInplaceEdit*>(control->ZozaRiza))
            inplace->CaptureMouse();
    // The guide shows from the press on; the document moves it with the pointer.
    if (column)
        host.MoveXorDrawing(FClientLeft + position, FClientTop);
    else
        host.MoveXorDrawing(FClientLeft, FClientTop + position);
}

void TRVTableItemInfo::EndBorderDrag(int x, int y, TCustomRVFormattedData& host)
{
    host.UnassignXorDrawing(&TRVTableItemInfo::DrawResizeGuide, this);
    TRVEditRVData* edit = EditorDocument();
    // A border let go where it was pressed changes nothing: the check then ends the edit.
    std::optional<TRVChangeCheck> change;
    if (edit && edit->HasEditor() && change.emplace(edit->Editor(), TRVChangeAsk::FromOutside)) {
        if (TableState & rvtsResizingColumn) {
            if (x != FResizePressPos)
                ResizeCol(FResizeIndex - 1, x + FResizeDelta - FResizeStart, TableState & rvtsResizeKeepsNext);
        } else if (y != FResizePressPos) {
            ResizeRow(FResizeIndex - 1, y + FResizeDelta - FResizeStart);
        }
    }
    host.ForgetCachedItem(this);
    TableState &= ~(rvtsResizingColumn | rvtsResizeKeepsNext);
    RestoreCellEditor();
}
