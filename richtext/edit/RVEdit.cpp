// The editor control: construction, the caret drawn over the picture and its blinking, the edit
// protocol, forwarding to an open cell editor, read-only mode, undo and redo, the current styles,
// the window messages, focus, scrolling and the standard edit actions.
#include "richtext/edit/RVEdit.h"

#include "platform/Actions.h"
#include "platform/Caret.h"
#include "platform/Messages.h"
#include "platform/QtConvert.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEditScopes.h"
#include "richtext/edit/RVResize.h"
#include "richtext/layout/RVLinear.h"
#include "richtext/layout/RVPopup.h"
#include "richtext/layout/RVThread.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QInputMethod>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

TCustomZozaRizaEdit::TCustomZozaRizaEdit(QWidget* parent)
    : TCustomZozaRizaEdit(parent, [](TCustomZozaRizaEdit& editor) { return std::make_unique<TRVEditRVData>(editor); })
{
}

TCustomZozaRizaEdit::TCustomZozaRizaEdit(QWidget* parent, const TEditDocumentFactory& makeDocument)
    : TCustomZozaRiza(parent, [this, &makeDocument](TCustomZozaRiza&) -> std::unique_ptr<TZozaRizaRVData> {
        // While the base constructor runs, the members of this class do not exist yet. A factory
        // called from there may keep the reference to the editor but must not use those members.
        return makeDocument(*this);
    })
{
    KeyboardScroll = false;
    // Bit 7 marks an editor's document; bit 6 would tell formatting the document is printed
    // (tables and other items would then skip their screen layout).
    DocFlags = static_cast<TRVFlags>((DocFlags & ~(rvflUseJumps | rvflUseExternalLeading)) | rvflEditorDocument);
    Cursor = qv::crIBeam;
    // In this mode DoChange starts the checker after a change outside an undo group, if no worker
    // exists yet.
    LiveSpellingMode = rvlspOnChange;
    // Characters of the input method come to the control that has the focus.
    setAttribute(Qt::WA_InputMethodEnabled, true);
    // Data dragged over the control goes to its drop target.
    m_dropTarget = std::make_unique<TRVDropTarget>(*this);
    // In a Qt scroll area the viewport gets the drag events, so it has to accept drops as well as
    // the control itself.
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // The caret state is shared between controls. The new state may therefore belong to another
    // one, and its owner is checked before its rectangle is used here or the blinking starts.
    qv::Caret::SetListener(this, [this](const qv::Caret::State& before, const qv::Caret::State& after) {
        // The caret is drawn by the viewport's painting: its old and new places are repainted.
        if (before.Visible())
            viewport()->update(before.Rect.Left, before.Rect.Top, before.Rect.Width(), before.Rect.Height());
        if (after.Visible() && after.Owner == this)
            viewport()->update(after.Rect.Left, after.Rect.Top, after.Rect.Width(), after.Rect.Height());
        CaretChanged(after.Owner == this && after.Visible());
    });
    // A change of the keyboard's input language reaches the editors of the active window.
    connect(QGuiApplication::inputMethod(), &QInputMethod::localeChanged, this, [this] {
        Guarded([this] {
            if (!isActiveWindow())
                return;
            // The script is added because a language and country can leave it open: Serbian in
            // Cyrillic gives "sr_RS-Cyrl", in Latin letters "sr_RS-Latn".
            const QLocale locale = QGuiApplication::inputMethod()->locale();
            InputLangChange(CharsetOfInputLanguage(
                qv::QStringToUtf8(locale.name() + QLatin1Char('-') + QLocale::scriptToCode(locale.script()))));
        });
    });
}

TCustomZozaRizaEdit::~TCustomZozaRizaEdit()
{
    // Set before anything is taken down, so that caret, focus and style notifications raised on
    // the way return early.
    m_destroying = true;
    m_dropTarget.reset();
    Timers().Kill(RVCaretBlinkTimer);
    Timers().Kill(RVCustomCaretTimer);
    // The listener goes before the caret; destroying the caret would otherwise call back into an
    // editor that is half gone.
    qv::Caret::RemoveListener(this);
    qv::Caret::Destroy(this);
    // The document is held by the base class and outlives this destructor. Its undo lists are
    // emptied while the editor is still attached, and only then does it let go of the editor.
    TRVEditRVData& data = EditData();
    data.FUndoList->Clear();
    data.FRedoList->Clear();
    data.DetachEditor();
}

void TCustomZozaRizaEdit::CreateWnd()
{
    TCustomZozaRiza::CreateWnd();
    SetKeepVScroll(true);
    InitScrollBars();
}

// --- the caret on the screen ---------------------------------------------------------------------

void TCustomZozaRizaEdit::CaretChanged(bool ownsVisibleCaret)
{
    // Each change of the caret begins a new blink cycle with the caret shown, so it stays visible
    // while it is being moved.
    m_caretBlinkShown = true;
    if (!ownsVisibleCaret || IsDestroying()) {
        Timers().Kill(RVCaretBlinkTimer);
        return;
    }
    // The system's cursor flash time is one whole cycle: shown for half of it, hidden for the
    // other half; 0 or less keeps the caret shown.
    const int flashTime = QApplication::cursorFlashTime();
    // A flash time of 1000 gives a timer of 500 milliseconds. The lower bound keeps a flash time
    // of 1 from becoming an interval of 0.
    if (flashTime > 0)
        Timers().Set(RVCaretBlinkTimer, static_cast<unsigned>(std::max(1, flashTime / 2)),
            [this] { GuardedQuietly([this] { CaretBlinkTick(); }); });
    else
        Timers().Kill(RVCaretBlinkTimer);
    // The input method places its window at the caret.
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImFont);
}

void TCustomZozaRizaEdit::CaretBlinkTick()
{
    // The caret may have been hidden or taken by another control since the timer was set. The
    // timer then ends itself, and the next caret starts out shown.
    const qv::Caret::State& caret = qv::Caret::Current();
    if (caret.Owner != this || !caret.Visible()) {
        Timers().Kill(RVCaretBlinkTimer);
        m_caretBlinkShown = true;
        return;
    }
    // Only the flag changes here. The repaint of the caret's rectangle brings PaintOverlay, which
    // draws the caret or leaves it out.
    m_caretBlinkShown = !m_caretBlinkShown;
    viewport()->update(qv::ToQRect(caret.Rect));
}

// An empty rectangle means there is no place for a caret, before formatting for instance. Callers
// test this by comparing Right with Left.
qv::TRect TCustomZozaRizaEdit::CaretClientRect()
{
    TRVEditRVData& data = EditData();
    const TRVCharPos* stop = data.CaretStop();
    if (data.FCaretHeight <= 0 || !stop || stop->PieceIndex < 0 || stop->PieceIndex >= data.DrawItems.Count())
        return {};
    const qv::TPoint p = data.GetCaretClientPoint();
    // The added 1 takes back the pixel GetCaretClientPoint subtracts, and the caret stands on the
    // bottom of its piece. With no scrolling, a piece at 100 of height 20 and a caret of height
    // 14, the top is 99 + 1 + 20 - 14 = 106 and the bottom 120.
    const int top = p.Y + 1 + data.DrawItems.GetItem(stop->PieceIndex)->Height - data.FCaretHeight;
    return qv::TRect{p.X, top, p.X + 1, top + data.FCaretHeight};
}

qv::TFont TCustomZozaRizaEdit::CurrentTextFont()
{
    TRVStyle* style = GetStyle();
    if (!style)
        return qv::TFont{};
    // This is the resolved number from the innermost editor, so the font follows the caret into a
    // cell.
    const int styleNo = GetCurTextStyleNo();
    return style->TextStyles()[styleNo].GetLogFont(GetCanvas(), false);
}

QRect TCustomZozaRizaEdit::PreeditRect()
{
    if (m_preeditText.empty())
        return {};
    const qv::TRect caret = CaretClientRect();
    if (caret.Right <= caret.Left)
        return {};
    const QFontMetrics metrics(qv::ToQFont(CurrentTextFont()));
    const int width = metrics.horizontalAdvance(qv::ToQString(m_preeditText)) + 2;
    // The box shares its bottom with the caret and grows upwards if the font is taller. A caret
    // from 106 to 120 with a font height of 18 gives a box from 102 to 120.
    const int height = std::max(caret.Bottom - caret.Top, metrics.height());
    return QRect(caret.Left, caret.Bottom - height, width, height);
}

void TCustomZozaRizaEdit::Paint(qv::Canvas& canvas)
{
    TRVEditRVData& data = EditData();
    // What is painted now covers the caret's place; the saved pixels would be stale.
    data.FreeCustomCaretBack();
    // The document is painted first, since it would otherwise cover the custom caret.
    TCustomZozaRiza::Paint(canvas);
    if (data.FCustomCaretShown)
        data.DrawCustomCaret();
}

void TCustomZozaRizaEdit::PaintOverlay(QPainter& painter, const QRect& rect)
{
    // The text being composed covers what lies at the caret, underlined as not yet typed.
    const QRect preedit = PreeditRect();
    if (!preedit.isEmpty() && preedit.intersects(rect)) {
        // Font and pen are restored afterwards, so the composed text leaves no trace on what the
        // painter draws next.
        painter.save();
        painter.fillRect(preedit, qv::ToQColor(GetEffectiveColor()));
        QFont font = qv::ToQFont(CurrentTextFont());
        font.setUnderline(true);
        painter.setFont(font);
        TRVStyle* style = GetStyle();
        // Without a style sheet there is no text style to ask, and the window's text colour is
        // used.
        const qv::TColor color = style ? style->TextStyles()[GetCurTextStyleNo()].Color : qv::clWindowText;
        painter.setPen(qv::ToQColor(color));
        painter.drawText(preedit, Qt::AlignLeft | Qt::AlignBottom, qv::ToQString(m_preeditText));
        painter.restore();
    }
    // The caret comes last and so lies over the composed text. It is skipped during the hidden
    // half of a blink and when its place is outside the area being painted.
    const qv::Caret::State& caret = qv::Caret::Current();
    if (caret.Owner != this || !caret.Visible() || !m_caretBlinkShown)
        return;
    const QRect area(caret.Rect.Left, caret.Rect.Top, caret.Rect.Width(), caret.Rect.Height());
    if (!area.intersects(rect))
        return;
    // XOR with white inverts what lies beneath, so the caret shows on light and dark grounds
    // alike: a channel of 32 becomes 223.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(area, Qt::white);
}

TRVEditRVData& TCustomZozaRizaEdit::EditData()
{
    // The cast is unchecked, so a document factory must return TRVEditRVData or a class derived
    // from it.
    return static_cast<TRVEditRVData&>(RVData());
}

void TCustomZozaRizaEdit::AssignEvents(TCustomZozaRiza& source)
{
    TCustomZozaRiza::AssignEvents(source);
    // A source that is no editor has given its share through the base class; the events below
    // exist in editors alone.
    auto* editor = dynamic_cast<TCustomZozaRizaEdit*>(&source);
    if (!editor)
        return;
    OnStyleConversion = editor->OnStyleConversion;
    OnParaStyleConversion = editor->OnParaStyleConversion;
    OnItemTextEdit = editor->OnItemTextEdit;
    OnCurParaStyleChanged = editor->OnCurParaStyleChanged;
    OnCurTextStyleChanged = editor->OnCurTextStyleChanged;
    OnCaretMove = editor->OnCaretMove;
    OnItemResize = editor->OnItemResize;
    OnKeyPress = editor->OnKeyPress;
    OnPaste = editor->OnPaste;
    OnDropFiles = editor->OnDropFiles;
    OnOleDragEnter = editor->OnOleDragEnter;
    OnOleDragOver = editor->OnOleDragOver;
    OnOleDrop = editor->OnOleDrop;
    OnOleDragLeave = editor->OnOleDragLeave;
    OnDrawCustomCaret = editor->OnDrawCustomCaret;
    OnMeasureCustomCaret = editor->OnMeasureCustomCaret;
}

void TCustomZozaRizaEdit::SetTabNavigation(TRVTabNavigationType value)
{
    // Refused before the base class sees the value, so the earlier setting stays as it was.
    if (value != rvtnNone)
        throw EZozaRizaError("Not supported in editor");
    TCustomZozaRiza::SetTabNavigation(value);
}

bool TCustomZozaRizaEdit::ShowSmartPopupButton()
{
    TCustomZozaRizaEdit* root = GetRootEditor();
    TCustomZozaRizaEdit* inner = GetInnermostEditor();
    // The button needs an item at the caret and the root's style sheet.
    if (!root || !inner || !root->GetStyle() || inner->GetCurItemNo() < 0)
        return false;
    TZozaRizaRVData& rootData = root->RVData();
    // There is one button, kept by the root document even when the caret is in a cell. A button
    // that already exists is reused and just gets a new target.
    if (!rootData.SmartPopupButton) {
        rootData.SmartPopupButton = new TRVSmartPopupButton(*root, root->SmartPopupProperties());
        rootData.SmartPopupButton->show();
    }
    SetSmartPopupTarget();
    return rootData.SmartPopupButton != nullptr;
}

void TCustomZozaRizaEdit::SetSmartPopupTarget()
{
    TCustomZozaRizaEdit* root = GetRootEditor();
    TRVSmartPopupButton* button = root ? root->RVData().SmartPopupButton.data() : nullptr;
    // This runs on every reported caret move, and mostly ends here when no button is shown.
    if (!button)
        return;
    TCustomZozaRizaEdit* inner = GetInnermostEditor();
    TRVEditRVData& data = inner->EditData();
    button->RVData = dynamic_cast<TCustomRVFormattedData*>(data.GetSourceRVData());
    button->ItemNo = data.GetCaretItemNo();
    // The item pointer is null when the number lies outside the document, so the button holds no
    // pointer to an item that does not exist.
    button->Item = button->ItemNo >= 0 && button->ItemNo < data.GetItemCount() ? data.GetItem(button->ItemNo) : nullptr;
    root->RVData().PlaceSmartPopupButton();
}

// --- the chain of editors ---------------------------------------------------------------------------

TCustomZozaRizaEdit* TCustomZozaRizaEdit::InplaceEditEditor()
{
    // Null when no cell is being edited, and also when the control open in the cell is not an
    // editor.
    return dynamic_cast<TCustomZozaRizaEdit*>(GetInplaceEditor());
}

TCustomZozaRizaEdit* TCustomZozaRizaEdit::GetInnermostEditor()
{
    // The walk starts at this editor, so the result is never null; without an open cell editor it
    // is this one.
    TCustomZozaRizaEdit* editor = this;
    while (TCustomZozaRizaEdit* inner = editor->InplaceEditEditor())
        editor = inner;
    return editor;
}

// Falls back to this editor when the outermost document is not shown by an editor, so the result
// is never null.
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
    // While CachedItem is set, the editor's own edits are refused and those from outside are let
    // through.
    if (!fromOutside && data.CachedItem)
        return refuse();
    // The handler finds canEdit true and has to set it to false to forbid the edit. It gets the
    // root editor even when the change is in a cell.
    if (OnChanging) {
        bool canEdit = true;
        OnChanging(*GetRootEditor(), canEdit);
        if (!canEdit)
            return refuse();
    }
    // The worker reads the document and must stand still before it changes. Outside typing it is
    // also told to go on from the item at the caret; during typing that step is left out.
    if (TRVWordEnumThread* thread = WordEnumThread()) {
        TRVEditRVData& inner = GetInnermostEditor()->EditData();
        const bool typing = inner.StateFlags & rvstTyping;
        thread->Stop(!typing);
        if (!typing)
            thread->ResumeFromModifiedItem(inner.GetSourceRVData(), inner.GetCaretItemNo());
    }
    data.EnsureItemExists();
    // The whole document's soft page breaks are dropped, since an edit in a cell can move
    // everything below it.
    GetRootEditor()->ClearSoftPageBreaks();
    return true;
}

// On true an undo group is left open, and the caller must close it with EndEditing. On false no
// group was opened and rvstTextInsertion is cleared, so a failed insertion cannot keep the typing
// tag alive for later changes.
bool TCustomZozaRizaEdit::BeginEditing()
{
    TRVEditRVData& data = EditData();
    if (data.PartialSelectedItem || !GetInnermostEditor()->EditData().CanDeleteSelection()) {
        data.StateFlags &= ~rvstTextInsertion;
        data.Beep();
        return false;
    }
    // No beep here: BeforeChange has already given one.
    if (!BeforeChange(false)) {
        data.StateFlags &= ~rvstTextInsertion;
        return false;
    }
    // The action is begun before the group mode, so that the deleted selection and the inserted
    // content are undone together.
    data.BeginUndoAction(rvukInsert, true);
    SetUndoGroupMode(true);
    // Deleting the selection moves the caret and can change the current style. The style is kept
    // here and set again at the end, so new text takes the style chosen before.
    const int textStyle = data.FCurTextStyleNo;
    // Taken before the deletion, which may remove the very item the tag comes from.
    data.TakeTypingTag();
    data.DeleteSelection();
    data.Deselect(nullptr, true);
    SetCurTextStyleNo(textStyle);
    return true;
}

void TCustomZozaRizaEdit::EndEditing()
{
    // The group is closed first: inside it, DoChange would neither count the change nor wake live
    // spelling.
    SetUndoGroupMode(false);
    EditData().RefreshParentControl();
    Change();
}

void TCustomZozaRizaEdit::Change()
{
    DoChange(true);
}

// Undo and redo pass false for clearRedo: the redo list has to survive them. Other edits make the
// recorded redo steps meaningless, so these are thrown away.
void TCustomZozaRizaEdit::DoChange(bool clearRedo)
{
    TRVEditRVData& data = EditData();
    data.UpdateResizer();
    // The change has reached the root: the numbers it changed anywhere take their new widths.
    if (GetRootEditor() == this)
        data.LayOutRenumbered();
    Modified = true;
    ClearSoftPageBreaks();
    data.DeactivateJumps();
    if (clearRedo) {
        data.FRedoList->Clear();
        // An edit that recorded nothing (a style already there, a refused part) offers no undo
        // step that would do nothing.
        data.DeleteEmptyUndoAction();
    }
    if (OnChange)
        OnChange(*GetRootEditor());
    // Undo, Save and the formatting commands follow changes the program makes too.
    qv::RequestActionUpdate();
    // A group counts as one change, made by the call that follows its end. The count is the
    // root's, so edits in cells and around them share one number that TRVChangeCheck can compare.
    if (!InUndoGroup()) {
        ++GetRootEditor()->m_changeCount;
        if (WordEnumThread())
            ResumeLiveSpelling();
        else if (LiveSpellingMode == rvlspOnChange)
            StartLiveSpelling();
    }
    // The button points at an item this change may have altered or removed.
    if (TCustomZozaRizaEdit* root = GetRootEditor())
        root->DestroySmartPopupButton();
}

void TCustomZozaRizaEdit::NothingChanged()
{
    // The worker is the root editor's, which a cell editor's BeforeChange stops as well. Inside
    // an undo group the Change that ends the group lets it go on.
    TCustomZozaRizaEdit* root = GetRootEditor();
    if (root->WordEnumThread() && !InUndoGroup())
        root->ResumeLiveSpelling();
}

unsigned TCustomZozaRizaEdit::ChangeCount() { return GetRootEditor()->m_changeCount; }

// Frames one edit. The constructor asks BeforeChange, which stops the spelling worker, and the
// destructor lets the worker go on if the edit was allowed but the change count stayed the same.
// Without it, an edit that does nothing would leave spelling halted.
TRVChangeCheck::TRVChangeCheck(TCustomZozaRizaEdit& editor, TRVChangeAsk ask)
    : m_editor(editor)
    , m_changes(editor.ChangeCount())
{
    if (ask == TRVChangeAsk::Typing) {
        // The typing flag is up only while the question is asked; BeforeChange reads it to choose
        // how the worker is stopped.
        TRVStateFlagScope typing(editor.EditData(), rvstTyping);
        m_allowed = editor.BeforeChange(false);
    } else {
        m_allowed = editor.BeforeChange(ask == TRVChangeAsk::FromOutside);
    }
}

TRVChangeCheck::~TRVChangeCheck()
{
    // A refused edit never got as far as stopping the worker, and a counted change has already
    // started it again in DoChange.
    if (!m_allowed || m_editor.ChangeCount() != m_changes)
        return;
    // A destructor is noexcept by default, so an exception leaving it would end the program.
    try {
        m_editor.NothingChanged();
    } catch (...) {
        // The edit's own result stands; the worker goes on with the next change.
    }
}

bool TCustomZozaRizaEdit::InUndoGroup()
{
    // The group may have been opened in this document or in the cell where the caret stands;
    // either one counts.
    return EditData().FUndoList->GroupModeCount > 0 || GetInnermostEditor()->EditData().FUndoList->GroupModeCount > 0;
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
    if (IsDestroying())
        return;
    if (OnCaretMove)
        OnCaretMove(*GetRootEditor());
    // Done also when no handler is set, so that the button follows the caret.
    SetSmartPopupTarget();
}

// --- read-only -------------------------------------------------------------------------------------

void TCustomZozaRizaEdit::SetReadOnly(bool value)
{
    m_readOnly = value;
    // Hyperlinks react in a read-only document and are switched off while it can be edited.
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

// The cell editor is asked first, in the same order in which UndoOrRedo takes the steps. The outer
// list answers only when the inner one has nothing.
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
    // Undo does not pass through BeforeChange, so the read-only state has to be checked here.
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
                // Closing destroys the cell editor, whose own code may have asked for this undo.
                // It is therefore posted as a separate call and not done on the spot.
                Guarded([&] { redo ? RedoAfterClosingCellEditor() : UndoAfterClosingCellEditor(); });
            });
    } else if (list.CurrentUndoKind() != rvukNone) {
        // BeforeChange is not asked on this path, so the worker is stopped here before the
        // document changes; DoChange lets it go on.
        if (TRVWordEnumThread* thread = GetRootEditor()->WordEnumThread())
            thread->Stop(true);
        if (redo)
            list.Redo(data);
        else
            list.Undo(data);
        // With true, the redo list would be emptied and the step just undone could not be redone.
        DoChange(false);
    } else {
        data.Beep();
    }
    if (isVisible())
        MakeActiveControl(this);
}

void TCustomZozaRizaEdit::UndoAfterClosingCellEditor()
{
    // Once the cell editor is closed, the second call finds none and works on this document's own
    // list.
    DestroyInplaceEditor();
    Undo();
}

void TCustomZozaRizaEdit::RedoAfterClosingCellEditor()
{
    DestroyInplaceEditor();
    Redo();
}

bool TCustomZozaRizaEdit::UndoMessage()
{
    // Read before the undo, which changes the answer. Undo is called even with nothing to undo and
    // then beeps if no cell editor is open, whereas RedoMessage stays silent.
    const bool could = CanUndo() != rvukNone;
    Undo();
    return could;
}

bool TCustomZozaRizaEdit::RedoMessage()
{
    const bool can = CanRedo() != rvukNone;
    if (can)
        Redo();
    return can;
}

void TCustomZozaRizaEdit::BeginUndoGroup(TRVUndoKind kind)
{
    EditData().BeginUndoAction(kind, true);
}

void TCustomZozaRizaEdit::SetUndoGroupMode(bool on)
{
    TRVEditRVData& data = EditData();
    data.SetUndoGroupMode(on);
    // A group that recorded nothing (every edit in it refused) leaves no action behind.
    if (!on)
        data.DeleteEmptyUndoAction();
}

void TCustomZozaRizaEdit::ClearUndo()
{
    // Clears this editor and the cell editors nested in it; editors around this one keep their
    // steps.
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

// Gives the number as stored, while GetCurTextStyleNo gives it resolved against the current
// paragraph style.
int TCustomZozaRizaEdit::GetRawCurTextStyleNo()
{
    return GetInnermostEditor()->EditData().FCurTextStyleNo;
}

void TCustomZozaRizaEdit::SetCurParaStyleNo(int value)
{
    // An open cell editor holds the caret, so the style is set there and this editor's own number
    // stays.
    if (TCustomZozaRizaEdit* inner = InplaceEditEditor()) {
        inner->SetCurParaStyleNo(value);
        return;
    }
    TRVEditRVData& data = EditData();
    // An unchanged number raises no event unless a repeat was asked for, as AfterDeleteStyles does
    // once it has renumbered the fields.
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
    // The flag is cleared and the number stored before the event. A handler that sets the same
    // style again then ends at the check above and does not raise the event anew.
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
    // A current style that is already Unicode stays. An index outside the style list counts as not
    // Unicode and is replaced if a default exists.
    if (current >= 0 && current < count && style->TextStyles()[current].Unicode)
        return;
    // A default outside the style list changes nothing.
    if (style->DefUnicodeStyle >= 0 && style->DefUnicodeStyle < count)
        SetCurTextStyleNo(style->DefUnicodeStyle);
}

void TCustomZozaRizaEdit::SwitchToUnicodeStyleFor(std::u16string_view text)
{
    SwitchToDefUnicodeStyle();
    if (!GetStyle())
        return;
    // Read again, because the call above may have switched the style. A second switch follows only
    // if another style is needed to hold this text.
    const int current = GetCurTextStyleNo();
    const int holding = EditData().GetTextStyleHolding(current, text);
    if (holding != current)
        SetCurTextStyleNo(holding);
}

// --- messages, focus, scrolling and actions --------------------------------------------------------

int TCustomZozaRizaEdit::GetDlgCode() const
{
    // Arrows and characters are wanted in all cases. Enter comes with DLGC_WANTALLKEYS unless
    // rvoDoNotWantReturns leaves it to the dialog, and Tab is asked for only with rvoWantTabs.
    int code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (!(EditorOptions & rvoDoNotWantReturns))
        code |= DLGC_WANTALLKEYS;
    if (EditorOptions & rvoWantTabs)
        code |= DLGC_WANTTAB;
    return code;
}

void TCustomZozaRizaEdit::FocusIn()
{
    if (IsDestroying())
        return;
    TRVEditRVData& data = EditData();
    // The caret needs an item to stand in, so an empty document gets one first.
    data.EnsureItemExists();
    if (!GetStyle() || CustomCaretInterval > 0)
        return;
    // The document is just being emptied, and the caret would be placed among items that are about
    // to go.
    if (data.GetAbsoluteRootData()->StateFlags & rvstClearing)
        return;
    // Formatting places the caret itself when it ends.
    if (data.FCaretDrawItemNo >= 0 && !data.CaretStop())
        return;
    data.UpdateCaret(false, false, true);
    Invalidate();
}

void TCustomZozaRizaEdit::FocusOut()
{
    if (IsDestroying())
        return;
    TRVEditRVData& data = EditData();
    // The focus goes to a cell editor this document opens: its caret and hyperlinks stay.
    if (data.GetAbsoluteRootData()->StateFlags & rvstActivatingCellEditor)
        return;
    data.DeactivateJumps();
    if (!GetReadOnly()) {
        // A cell editor leaves the hyperlinks of the editor around it switched off.
        auto* root = dynamic_cast<TRVEditRVData*>(data.GetAbsoluteRootData());
        if (root && root != &data && (root->GetFlags() & rvflUseJumps)) {
            root->ResetHover();
            root->Jumps.Clear();
            root->SetFlags(root->GetFlags() & ~rvflUseJumps);
            root->StateFlags &= ~rvstHoverShown;
        }
    }
    GenerateMouseMove();
    // The shared caret is given up, so that the next control can make its own. A custom caret is
    // not tied to the focus this way and stays.
    if (GetStyle() && CustomCaretInterval <= 0) {
        qv::Caret::Hide(this);
        qv::Caret::Destroy(this);
    }
}

void TCustomZozaRizaEdit::BeforeScroll()
{
    TCustomZozaRiza::BeforeScroll();
    // Erased while the pixels under it are still in place; otherwise its image would be moved
    // along with the view.
    EditData().EraseCustomCaret();
}

void TCustomZozaRizaEdit::VScrolled()
{
    TRVScroller::VScrolled();
    // No caret piece yet, or a piece with a valid stop, lets the caret be updated. A piece without
    // a stop is one that formatting has not caught up with.
    TRVEditRVData& data = EditData();
    // The caret follows the view; a format in progress places it when it ends.
    if (!(data.StateFlags & rvstFormattingInProgress) && (data.FCaretDrawItemNo < 0 || data.CaretStop()))
        data.UpdateCaret(false, false, true);
    GenerateMouseMove();
    RefreshAfterScroll(false);
}

void TCustomZozaRizaEdit::HScrolled()
{
    TRVScroller::HScrolled();
    TRVEditRVData& data = EditData();
    // The same condition as for vertical scrolling.
    if (!(data.StateFlags & rvstFormattingInProgress) && (data.FCaretDrawItemNo < 0 || data.CaretStop()))
        data.UpdateCaret(false, false, true);
    GenerateMouseMove();
    RefreshAfterScroll(false);
}

bool TCustomZozaRizaEdit::ExecuteAction(TRVEditAction action)
{
    switch (action) {
    case TRVEditAction::Cut: CutDefault(); return true;
    case TRVEditAction::Paste: Paste(); return true;
    // What does not change the document is left to the viewer's own handling.
    default: return TCustomZozaRiza::ExecuteAction(action);
    }
}

bool TCustomZozaRizaEdit::UpdateAction(TRVEditAction action, bool& enabled)
{
    // False means the action is not this control's concern, and enabled is left untouched.
    if (!HasFocus())
        return false;
    switch (action) {
    case TRVEditAction::Cut: enabled = !GetReadOnly() && SelectionExists(); return true;
    case TRVEditAction::Paste: enabled = !GetReadOnly() && CanPaste(); return true;
    default: return TCustomZozaRiza::UpdateAction(action, enabled);
    }
}

qv::TPoint TCustomZozaRizaEdit::KeyboardMenuPoint()
{
    TCustomZozaRizaEdit* inner = GetInnermostEditor();
    const qv::TRect caret = inner->CaretClientRect();
    // Without a caret the menu opens at the corner of the control.
    if (caret.Right <= caret.Left)
        return {0, 0};
    // The caret may be in a cell editor with a viewport of its own, so the point goes through
    // screen coordinates to reach this control's.
    const QPoint below = inner->viewport()->mapToGlobal(QPoint(caret.Left, caret.Bottom));
    return qv::FromQPoint(viewport()->mapFromGlobal(below));
}

void TCustomZozaRizaEdit::AdjustPopupMenuPos(qv::TPoint& point)
{
    TCustomZozaRizaEdit* editor = GetInnermostEditor();
    TRVEditRVData& data = editor->EditData();
    std::string word;
    int styleNo = 0;
    // Without a misspelt word at the caret the point stays as it came.
    if (!editor->GetCurrentMisspelling(false, word, styleNo))
        return;
    // The piece that holds the start of the misspelt word at the caret.
    int itemNo = data.GetCaretItemNo();
    int offs = data.GetCaretItemOffset();
    if (itemNo < 0)
        return;
    // A caret at an item that is not text may touch a word that follows on the same line. The
    // search then goes on from the beginning of that text item.
    if (!data.GetItem(itemNo)->IsText() && itemNo + 1 < data.GetItemCount() && !data.IsFromNewLine(itemNo + 1)
        && data.GetItem(itemNo + 1)->IsText()) {
        ++itemNo;
        offs = data.GetOffsBeforeItem(itemNo);
    }
    int start = 0, length = 0;
    if (!data.GetItem(itemNo)->GetMisspellingAt(offs, start, length))
        return;
    int piece = -1, pieceOffs = 0;
    // A word can lie on a later line of its item, so the piece is looked up by the word's start
    // and not by the item alone.
    data.ItemToDrawItem(itemNo, start, piece, pieceOffs);
    if (piece < 0)
        return;
    const TRVDrawLineInfo& drawItem = *data.DrawItems.GetItem(piece);
    int x = 0, y = 0;
    data.GetOriginEx(x, y);
    // Only the height is changed, to just under the word's line. With origin 0, a piece at 300 of
    // height 18 and a scroll offset of 250, Y becomes 68.
    point.Y = y + drawItem.Top + drawItem.Height - data.GetVOffs();
}

// --- Qt focus handlers --------------------------------------------------------------------------------

void TCustomZozaRizaEdit::focusInEvent(QFocusEvent* event)
{
    TCustomZozaRiza::focusInEvent(event);
    Guarded([this] { FocusIn(); });
}

void TCustomZozaRizaEdit::focusOutEvent(QFocusEvent* event)
{
    TCustomZozaRiza::focusOutEvent(event);
    Guarded([this] { FocusOut(); });
}

// Qt asks this before it delivers Tab as a key press; the answer false leaves the key to the
// editor.
bool TCustomZozaRizaEdit::focusNextPrevChild(bool next)
{
    // With rvoWantTabs the editor asks for Tab: it types a tab (a cell editor moves to the next
    // cell) instead of moving the focus. It asks also while its window is not the active one
    // (a dialog has just closed): the window's keys reach its focus widget all the same.
    if ((EditorOptions & rvoWantTabs) && (hasFocus() || window()->focusWidget() == this))
        return false;
    return TCustomZozaRiza::focusNextPrevChild(next);
}

TZozaRizaEdit::TZozaRizaEdit(QWidget* parent)
    : TCustomZozaRizaEdit(parent)
{
    setObjectName("TZozaRizaEdit");
}

TZozaRizaEdit::TZozaRizaEdit(QWidget* parent, const TEditDocumentFactory& makeDocument)
    : TCustomZozaRizaEdit(parent, makeDocument)
{
    setObjectName("TZozaRizaEdit");
}

// --- the caret as a linear position -----------------------------------------------------------------

int GetLinearCaretPos(TCustomZozaRizaEdit& editor)
{
    TCustomZozaRizaEdit* inner = editor.GetInnermostEditor();
    if (!inner)
        inner = &editor;
    TRVEditRVData& data = inner->EditData();
    const int itemNo = data.GetCaretItemNo();
    // No caret item, as before the first formatting, reads as position 0.
    if (itemNo < 0)
        return 0;
    // The caret's item belongs to the innermost document, but the position is counted from the
    // beginning of the document of the editor passed in.
    return GetLinearRootPos(editor.RVData(), itemNo, data.GetCaretItemOffset(), data);
}

void SetLinearCaretPos(TCustomZozaRizaEdit& editor, int position)
{
    TCustomRVData* found = nullptr;
    int itemNo = -1, itemOffs = 0;
    // A position that matches no place in the document leaves the caret where it is.
    if (!LinearToItemPos(editor.RVData(), position, found, itemNo, itemOffs))
        return;
    // The place may be in a cell, so its data is first opened for editing and the caret is set in
    // what that returns. Equal bounds make an empty selection, which is just a caret.
    if (auto* editing = dynamic_cast<TCustomRVFormattedData*>(found->Edit()))
        editing->SetSelectionBounds(itemNo, itemOffs, itemNo, itemOffs);
    editor.Invalidate();
}
