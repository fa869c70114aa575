// The editor control: the edit protocol, forwarding to an open cell editor, read-only mode, undo
// and redo, the current styles and the public edit operations.
#include "richtext/edit/RVEdit.h"

#include "platform/Caret.h"
#include "platform/Messages.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEditScopes.h"
#include "richtext/layout/RVThread.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

// The insertion frame of BeginEditing: EndEditing closes it; an exception leaving the
// insertion leaves the undo group mode the frame entered.
class InsertionFrame {
public:
    explicit InsertionFrame(TCustomZozaRizaEdit& editor)
        : m_editor(editor)
    {
    }
    ~InsertionFrame()
    {
        if (m_open)
            m_editor.SetUndoGroupMode(false);
    }
    InsertionFrame(const InsertionFrame&) = delete;
    InsertionFrame& operator=(const InsertionFrame&) = delete;
    bool Begin() { return m_open = m_editor.BeginEditing(); }
    void End()
    {
        m_open = false;
        m_editor.EndEditing();
    }

private:
    TCustomZozaRizaEdit& m_editor;
    bool m_open = false;
};

// The editor's conversion handler for the length of one style operation.
class ConversionGuard {
public:
    ConversionGuard(TCustomZozaRizaEdit& editor, TRVStyleConversionProc handler)
        : m_editor(editor)
        , m_saved(std::move(editor.ConversionHandler))
    {
        m_editor.ConversionHandler = std::move(handler);
    }
    ~ConversionGuard() { m_editor.ConversionHandler = std::move(m_saved); }
    ConversionGuard(const ConversionGuard&) = delete;
    ConversionGuard& operator=(const ConversionGuard&) = delete;

private:
    TCustomZozaRizaEdit& m_editor;
    TRVStyleConversionProc m_saved;
};

} // namespace

TCustomZozaRizaEdit::TCustomZozaRizaEdit(QWidget* parent)
    : TCustomZozaRiza(parent, [this](TCustomZozaRiza&) { return std::make_unique<TRVEditRVData>(*this); })
{
    KeyboardScroll = false;
    DocFlags = static_cast<TRVFlags>((DocFlags & ~(rvflUseJumps | rvflUseExternalLeading)) | rvflPrinting);
    Cursor = qv::crIBeam;
    LiveSpellingMode = rvlspOnChange;
    qv::Caret::SetListener(this, [this](const qv::Caret::State& before, const qv::Caret::State& after) {
        // The caret is drawn by the viewport's painting: its old and new places are repainted.
        if (before.Visible())
            viewport()->update(before.Rect.Left, before.Rect.Top, before.Rect.Width(), before.Rect.Height());
        if (after.Visible() && after.Owner == this)
            viewport()->update(after.Rect.Left, after.Rect.Top, after.Rect.Width(), after.Rect.Height());
    });
}

void TCustomZozaRizaEdit::PaintOverlay(QPainter& painter, const QRect& rect)
{
    const qv::Caret::State& caret = qv::Caret::Current();
    if (caret.Owner != this || !caret.Visible())
        return;
    const QRect area(caret.Rect.Left, caret.Rect.Top, caret.Rect.Width(), caret.Rect.Height());
    if (!area.intersects(rect))
        return;
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(area, Qt::white);
}

void TCustomZozaRizaEdit::CreateWnd()
{
    TCustomZozaRiza::CreateWnd();
    SetKeepVScroll(true);
    InitScrollBars();
}

TCustomZozaRizaEdit::~TCustomZozaRizaEdit()
{
    m_destroying = true;
    qv::Caret::RemoveListener(this);
    qv::Caret::Destroy(this);
    TRVEditRVData& data = EditData();
    data.FUndoList->Clear();
    data.FRedoList->Clear();
    data.DetachEditor();
}

TRVEditRVData& TCustomZozaRizaEdit::EditData()
{
    return static_cast<TRVEditRVData&>(RVData());
}

// --- the chain of editors ---------------------------------------------------------------------------

TCustomZozaRizaEdit* TCustomZozaRizaEdit::InplaceEditEditor()
{
    return dynamic_cast<TCustomZozaRizaEdit*>(GetInplaceEditor());
}

TCustomZozaRizaEdit* TCustomZozaRizaEdit::GetInnermostEditor()
{
    TCustomZozaRizaEdit* editor = this;
    while (TCustomZozaRizaEdit* inner = editor->InplaceEditEditor())
        editor = inner;
    return editor;
}

TCustomZozaRizaEdit* TCustomZozaRizaEdit::GetRootEditor()
{
    if (auto* root = dynamic_cast<TZozaRizaRVData*>(EditData().GetAbsoluteRootData()))
        if (auto* editor = dynamic_cast<TCustomZozaRizaEdit*>(root->ZozaRiza))
            return editor;
    return this;
}

// --- the edit protocol ---------------------------------------------------------------------------

bool TCustomZozaRizaEdit::BeforeChange(bool fromOutside)
{
    TRVEditRVData& data = EditData();
    auto refuse = [&] {
        data.Beep();
        return false;
    };
    if (GetReadOnly() || !GetStyle())
        return refuse();
    if (!fromOutside && data.CachedItem)
        return refuse();
    if (OnChanging) {
        bool canEdit = true;
        OnChanging(*GetRootEditor(), canEdit);
        if (!canEdit)
            return refuse();
    }
    if (TRVWordEnumThread* thread = WordEnumThread()) {
        TRVEditRVData& inner = GetInnermostEditor()->EditData();
        const bool typing = inner.StateFlags & rvstTyping;
        thread->Stop(!typing);
        if (!typing)
            thread->ResumeFromModifiedItem(inner.GetSourceRVData(), inner.GetCaretItemNo());
    }
    data.EnsureItemExists();
    GetRootEditor()->ClearSoftPageBreaks();
    return true;
}

bool TCustomZozaRizaEdit::BeginEditing()
{
    TRVEditRVData& data = EditData();
    if (data.PartialSelectedItem || !GetInnermostEditor()->EditData().CanDeleteSelection()) {
        data.StateFlags &= ~rvstTextInsertion;
        data.Beep();
        return false;
    }
    if (!BeforeChange(false)) {
        data.StateFlags &= ~rvstTextInsertion;
        return false;
    }
    data.BeginUndoAction(rvukInsert, true);
    SetUndoGroupMode(true);
    const int textStyle = data.FCurTextStyleNo;
    data.TakeTypingTag();
    data.DeleteSelection();
    data.Deselect(nullptr, true);
    SetCurTextStyleNo(textStyle);
    return true;
}

void TCustomZozaRizaEdit::EndEditing()
{
    SetUndoGroupMode(false);
    EditData().RefreshParentControl();
    Change();
}

void TCustomZozaRizaEdit::Change()
{
    DoChange(true);
}

void TCustomZozaRizaEdit::DoChange(bool clearRedo)
{
    TRVEditRVData& data = EditData();
    data.UpdateResizer();
    Modified = true;
    ClearSoftPageBreaks();
    data.DeactivateJumps();
    if (clearRedo)
        data.FRedoList->Clear();
    if (OnChange)
        OnChange(*GetRootEditor());
    if (data.FUndoList->GroupModeCount <= 0 && GetInnermostEditor()->EditData().FUndoList->GroupModeCount <= 0) {
        if (WordEnumThread())
            ResumeLiveSpelling();
        else if (LiveSpellingMode == rvlspOnChange)
            StartLiveSpelling();
    }
}

void TCustomZozaRizaEdit::DoCurParaStyleChanged()
{
    if (GetStyle() && OnCurParaStyleChanged && !IsDestroying())
        OnCurParaStyleChanged(*GetRootEditor());
}

void TCustomZozaRizaEdit::DoCurTextStyleChanged()
{
    if (GetStyle() && OnCurTextStyleChanged && !IsDestroying())
        OnCurTextStyleChanged(*GetRootEditor());
}

void TCustomZozaRizaEdit::DoCaretMove()
{
    if (OnCaretMove && !IsDestroying())
        OnCaretMove(*GetRootEditor());
}

// --- read-only -------------------------------------------------------------------------------------

void TCustomZozaRizaEdit::SetReadOnly(bool value)
{
    m_readOnly = value;
    if (value)
        EditData().ActivateJumps(true);
    else
        EditData().DeactivateJumps();
    GetInnermostEditor()->EditData().UpdateCaret(false, false, true);
    Invalidate();
}

// --- undo and redo ---------------------------------------------------------------------------------

int TCustomZozaRizaEdit::GetUndoLimit() const
{
    return const_cast<TCustomZozaRizaEdit*>(this)->EditData().FUndoList->Limit;
}

void TCustomZozaRizaEdit::SetUndoLimit(int value)
{
    EditData().FUndoList->Limit = value;
}

TRVUndoKind TCustomZozaRizaEdit::CanUndo()
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor())
        if (const TRVUndoKind kind = inner->CanUndo(); kind != rvukNone)
            return kind;
    return EditData().FUndoList->CurrentUndoKind();
}

TRVUndoKind TCustomZozaRizaEdit::CanRedo()
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor())
        if (const TRVUndoKind kind = inner->CanRedo(); kind != rvukNone)
            return kind;
    return EditData().FRedoList->CurrentUndoKind();
}

void TCustomZozaRizaEdit::Undo()
{
    UndoOrRedo(false);
}

void TCustomZozaRizaEdit::Redo()
{
    UndoOrRedo(true);
}

void TCustomZozaRizaEdit::UndoOrRedo(bool redo)
{
    if (GetReadOnly()) {
        qv::Beep();
        return;
    }
    TRVEditRVData& data = EditData();
    TRVUndoList& list = redo ? static_cast<TRVUndoList&>(*data.FRedoList) : *data.FUndoList;
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        // The cell editor's own actions first; the outer ones only once it is closed.
        if ((redo ? inner->CanRedo() : inner->CanUndo()) != rvukNone)
            inner->UndoOrRedo(redo);
        else if (list.CurrentUndoKind() != rvukNone)
            qv::PostCall(this, [this, redo] {
                Guarded([&] { redo ? RedoAfterClosingCellEditor() : UndoAfterClosingCellEditor(); });
            });
    } else if (list.CurrentUndoKind() != rvukNone) {
        if (TRVWordEnumThread* thread = GetRootEditor()->WordEnumThread())
            thread->Stop(true);
        if (redo)
            list.Redo(data);
        else
            list.Undo(data);
        DoChange(false);
    } else {
        data.Beep();
    }
    if (isVisible())
        MakeActiveControl(this);
}

void TCustomZozaRizaEdit::UndoAfterClosingCellEditor()
{
    DestroyInplaceEditor();
    Undo();
}

void TCustomZozaRizaEdit::RedoAfterClosingCellEditor()
{
    DestroyInplaceEditor();
    Redo();
}

void TCustomZozaRizaEdit::BeginUndoGroup(TRVUndoKind kind)
{
    EditData().BeginUndoAction(kind, true);
}

void TCustomZozaRizaEdit::SetUndoGroupMode(bool on)
{
    EditData().SetUndoGroupMode(on);
}

void TCustomZozaRizaEdit::ClearUndo()
{
    for (TCustomZozaRizaEdit* editor = this; editor; editor = editor->InplaceEditEditor()) {
        editor->EditData().FUndoList->Clear();
        editor->EditData().FRedoList->Clear();
    }
}

// --- current styles --------------------------------------------------------------------------------

int TCustomZozaRizaEdit::GetCurParaStyleNo()
{
    return GetInnermostEditor()->EditData().FCurParaStyleNo;
}

int TCustomZozaRizaEdit::GetCurTextStyleNo()
{
    return GetInnermostEditor()->EditData().GetActualCurTextStyleNo();
}

int TCustomZozaRizaEdit::GetRawCurTextStyleNo()
{
    return GetInnermostEditor()->EditData().FCurTextStyleNo;
}

void TCustomZozaRizaEdit::SetCurParaStyleNo(int value)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->SetCurParaStyleNo(value);
        return;
    }
    TRVEditRVData& data = EditData();
    if (value != data.FCurParaStyleNo || (data.StateFlags & rvstRepeatStyleNotification)) {
        data.FCurParaStyleNo = value;
        DoCurParaStyleChanged();
    }
}

void TCustomZozaRizaEdit::SetCurTextStyleNo(int value)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->SetCurTextStyleNo(value);
        return;
    }
    TRVEditRVData& data = EditData();
    if (value == data.FCurTextStyleNo && !(data.StateFlags & rvstRepeatStyleNotification))
        return;
    data.StateFlags &= ~rvstRepeatStyleNotification;
    data.FCurTextStyleNo = value;
    DoCurTextStyleChanged();
}

void TCustomZozaRizaEdit::SwitchToDefUnicodeStyle()
{
    TRVStyle* style = GetStyle();
    if (!style)
        return;
    const int current = GetCurTextStyleNo();
    const int count = style->TextStyles().Count();
    if (current >= 0 && current < count && style->TextStyles()[current].Unicode)
        return;
    if (style->DefUnicodeStyle >= 0 && style->DefUnicodeStyle < count)
        SetCurTextStyleNo(style->DefUnicodeStyle);
}

// --- edit operations -----------------------------------------------------------------------------

void TCustomZozaRizaEdit::DeleteSelection()
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->DeleteSelection();
        return;
    }
    TRVEditRVData& data = EditData();
    if (data.SelectionExists(false, true) && BeforeChange(false)) {
        data.DeleteSelection();
        Invalidate();
    }
}

bool TCustomZozaRizaEdit::InsertItem(const std::string& name, std::unique_ptr<TCustomRVItemInfo> item)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor())
        return inner->InsertItem(name, std::move(item));
    InsertionFrame frame(*this);
    if (!frame.Begin())
        return false;
    std::string outText;
    const bool result = EditData().InsertItemAtCaret(std::move(item), name, false, outText);
    frame.End();
    return result;
}

void TCustomZozaRizaEdit::InsertText(const std::string& text, bool caretBefore)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->InsertText(text, caretBefore);
        return;
    }
    TRVEditRVData& data = EditData();
    TRVStateFlagScope inserting(data, rvstTextInsertion);
    InsertionFrame frame(*this);
    if (!frame.Begin())
        return;
    data.InsertText(text, true, caretBefore);
    frame.End();
}

void TCustomZozaRizaEdit::InsertTextW(const std::u16string& text, bool caretBefore)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->InsertTextW(text, caretBefore);
        return;
    }
    TRVEditRVData& data = EditData();
    TRVStateFlagScope inserting(data, rvstTextInsertion);
    InsertionFrame frame(*this);
    if (!frame.Begin())
        return;
    SwitchToDefUnicodeStyle();
    data.InsertTextW(WideStringToRawUnicode(text), true, caretBefore);
    frame.End();
}

void TCustomZozaRizaEdit::InsertRawUnicodeText(const std::string& rawUnicode)
{
    TRVEditRVData& data = EditData();
    TRVStateFlagScope inserting(data, rvstTextInsertion);
    InsertionFrame frame(*this);
    if (!frame.Begin())
        return;
    SwitchToDefUnicodeStyle();
    data.InsertTextW(rawUnicode, true, false);
    frame.End();
}

void TCustomZozaRizaEdit::InsertPageBreak()
{
    if (InplaceEditEditor()) {
        qv::Beep();
        return;
    }
    if (BeforeChange(false))
        EditData().InsertPageBreak();
}

void TCustomZozaRizaEdit::RemoveCurrentPageBreak()
{
    if (InplaceEditEditor()) {
        qv::Beep();
        return;
    }
    if (!BeforeChange(false))
        return;
    TRVEditRVData& data = EditData();
    data.BeginUndoAction(rvukRemovePageBreak, true);
    const int itemNo = data.GetCaretItemNo();
    if (itemNo >= 0)
        data.UndoableSetPageBreak(data.GetFirstParaItem(itemNo), false);
    Change();
    Invalidate();
}

void TCustomZozaRizaEdit::ApplyParaStyle(int paraNo)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->ApplyParaStyle(paraNo);
        return;
    }
    if (!BeforeChange(false))
        return;
    EditData().BeginUndoAction(rvukParaStyle, true);
    EditData().ApplyParaStyleToSelection(paraNo, false);
}

void TCustomZozaRizaEdit::ApplyParaStyleConversion(int userData)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->ApplyParaStyleConversion(userData);
        return;
    }
    if (!OnParaStyleConversion || !BeforeChange(false))
        return;
    EditData().BeginUndoAction(rvukParaStyle, true);
    ConversionGuard conversion(*this, [this](int styleNo, int user, bool appliedToText) {
        int result = styleNo;
        if (OnParaStyleConversion)
            OnParaStyleConversion(*GetRootEditor(), styleNo, user, appliedToText, result);
        return result;
    });
    EditData().ApplyParaStyleToSelection(userData, true);
}

void TCustomZozaRizaEdit::ApplyTextStyle(int styleNo)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->ApplyTextStyle(styleNo);
        return;
    }
    if (!BeforeChange(false))
        return;
    ConversionGuard conversion(*this, [this, styleNo](int oldStyle, int, bool appliedToText) {
        // A protected style keeps its number where it is applied to text.
        TRVStyle* style = GetStyle();
        if (appliedToText && style && oldStyle >= 0 && oldStyle < style->TextStyles().Count()
            && (style->TextStyles()[oldStyle].Protection & rvprStyleProtect))
            return oldStyle;
        return styleNo;
    });
    EditData().ApplyTextStyleConversion(styleNo, false);
}

void TCustomZozaRizaEdit::ApplyStyleConversion(int userData)
{
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->ApplyStyleConversion(userData);
        return;
    }
    if (!OnStyleConversion)
        return;
    if (EditData().SelectionExists(false, true) && !BeforeChange(false))
        return;
    ConversionGuard conversion(*this, [this](int styleNo, int user, bool appliedToText) {
        int result = styleNo;
        if (OnStyleConversion)
            OnStyleConversion(*GetRootEditor(), styleNo, user, appliedToText, result);
        return result;
    });
    EditData().ApplyTextStyleConversion(userData, false);
}

void TCustomZozaRizaEdit::ApplyListStyle(int listNo, int level, int startFrom, bool useStartFrom)
{
    TCustomZozaRizaEdit* editor = GetInnermostEditor();
    if (editor->BeforeChange(false))
        editor->EditData().ApplyListOperation(listNo, level, rvloApply, startFrom, useStartFrom);
}

void TCustomZozaRizaEdit::RemoveLists()
{
    TCustomZozaRizaEdit* editor = GetInnermostEditor();
    if (editor->BeforeChange(false))
        editor->EditData().ApplyListOperation(-1, -1, rvloRemove, 0, false);
}

void TCustomZozaRizaEdit::ChangeListLevels(int step)
{
    TCustomZozaRizaEdit* editor = GetInnermostEditor();
    if (editor->BeforeChange(false))
        editor->EditData().ApplyListOperation(-1, step, rvloChangeLevels, 0, false);
}

bool TCustomZozaRizaEdit::SetItemTextUndoable(int itemNo, const std::string& text)
{
    if (!BeforeChange(false))
        return false;
    TRVEditRVData& data = EditData();
    data.BeginUndoAction(rvukModifyItem, true);
    int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
    data.GetSelectionBounds(startNo, startOffs, endNo, endOffs, false);
    const int width = data.BeginItemModify(itemNo);
    data.UndoableChangeText(itemNo, text);
    data.LaterSpellCheck(itemNo, 0, true);
    data.EndItemModify(itemNo, width);
    if (startNo >= 0 && endNo >= 0) {
        startOffs = std::min(startOffs, data.GetOffsAfterItem(startNo));
        endOffs = std::min(endOffs, data.GetOffsAfterItem(endNo));
        data.SetSelectionBounds(startNo, startOffs, endNo, endOffs);
    }
    Change();
    return true;
}

void TCustomZozaRizaEdit::SetItemTagUndoable(int itemNo, const TRVTag& tag)
{
    TRVEditRVData& data = EditData();
    if (data.GetItemTag(itemNo) == tag || !BeforeChange(false))
        return;
    data.BeginUndoAction(rvukTag, true);
    data.UndoableSetTag(itemNo, tag, false);
    Change();
}

void TCustomZozaRizaEdit::SetItemExtraIntPropertyUndoable(int itemNo, int property, int value, bool reformat)
{
    TRVEditRVData& data = EditData();
    int old = 0;
    if (!data.GetItemExtraIntProperty(itemNo, property, old) || old == value || !BeforeChange(false))
        return;
    data.BeginUndoAction(rvukModifyItem, true);
    const int width = reformat ? data.BeginItemModify(itemNo) : 0;
    data.UndoableSetExtraIntProperty(itemNo, property, value);
    if (reformat) {
        data.EndItemModify(itemNo, width);
        Change();
    }
}

void TCustomZozaRizaEdit::SetItemExtraStrPropertyUndoable(int itemNo, int property, const std::string& value,
    bool notify)
{
    TRVEditRVData& data = EditData();
    std::string old;
    if (!data.GetItemExtraStrProperty(itemNo, property, old) || old == value || !BeforeChange(false))
        return;
    data.BeginUndoAction(rvukModifyItem, true);
    data.UndoableSetExtraStrProperty(itemNo, property, value);
    if (notify)
        Change();
}

// --- queries ---------------------------------------------------------------------------------------

int TCustomZozaRizaEdit::GetCurItemNo()
{
    return EditData().GetCaretItemNo();
}

int TCustomZozaRizaEdit::GetOffsetInCurItem()
{
    return EditData().GetCaretItemOffset();
}

TZozaRizaEdit::TZozaRizaEdit(QWidget* parent)
    : TCustomZozaRizaEdit(parent)
{
    setObjectName("TZozaRizaEdit");
}
