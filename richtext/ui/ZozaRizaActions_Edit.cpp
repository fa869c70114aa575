// The clipboard, undo, selection and character-case actions.
#include "richtext/ui/ZozaRizaActions_Edit.h"

#include "platform/Actions.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/ui/ListRVFrm.h"
#include "richtext/ui/RVCharCase.h"
#include "richtext/ui/ZozaRizaActions_Files.h"

#include <QApplication>
#include <QListWidget>

using qv::EditControlCommandKind;

// The hook is a plain function pointer that can be replaced while the program runs. Setting it to
// null makes IsEditControlTarget false for every widget, so the edit-control branches of the
// actions are no longer entered.
TRVEditControlCommandHook EditControlCommandHook = &qv::EditControlCommand;

bool IsEditControlTarget(QWidget* target)
{
    // The null tests come first, so the hook runs just with a real widget. The EditControl methods
    // below call the hook without testing it, because their callers have already passed through
    // here.
    return target && EditControlCommandHook && EditControlCommandHook(target, EditControlCommandKind::IsEditControl);
}

// ---- TrvCustomEditAction -----------------------------------------------------------------------

TrvCustomEditAction::TrvCustomEditAction(QObject* owner)
    : TrvAction(owner)
{
}

// An edit control is claimed here even when TrvAction itself would refuse it; everything else is
// left to the base class.
bool TrvCustomEditAction::HandlesTarget(QWidget* target)
{
    return IsEditControlTarget(target) || TrvAction::HandlesTarget(target);
}

// Takes the same two branches as ExecuteTarget, edit control first and editor second, so the
// enabled state belongs to the widget the command would act on.
void TrvCustomEditAction::UpdateTarget(QWidget* target)
{
    // The global switch and the action's own Disabled flag win over everything, so neither the
    // hook nor an editor is asked while they hold the action off.
    if (!RVA_ActionsEnabled || Disabled) {
        SetEnabled(false);
        return;
    }
    if (IsEditControlTarget(target)) {
        SetEnabled(EditControlEnabled(target));
        return;
    }
    // An exception from resolving or querying the editor turns the action off instead of leaving
    // the update. ExecuteTarget has no such guard, so there the exception reaches the caller.
    try {
        TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
        SetEnabled(editor && EditorEnabled(*editor));
    } catch (const std::exception&) {
        SetEnabled(false);
    }
}

// The enabled state is not tested again here. With neither an edit control nor an editor found,
// the call does nothing.
void TrvCustomEditAction::ExecuteTarget(QWidget* target)
{
    if (IsEditControlTarget(target)) {
        EditControlExecute(target);
        return;
    }
    if (TCustomZozaRizaEdit* editor = ResolveTargetEditor(target))
        EditorExecute(*editor);
}

// ---- Cut, Copy, Undo ---------------------------------------------------------------------------

TrvActionCut::TrvActionCut(QObject* owner)
    : TrvCustomEditAction(owner)
{
    MessageID = 36;
}
bool TrvActionCut::EditControlEnabled(QWidget* control)
{
    return EditControlCommandHook(control, EditControlCommandKind::HasSelection);
}
void TrvActionCut::EditControlExecute(QWidget* control) { EditControlCommandHook(control, EditControlCommandKind::Cut); }
bool TrvActionCut::EditorEnabled(TCustomZozaRizaEdit& editor) { return editor.SelectionExists(); }
void TrvActionCut::EditorExecute(TCustomZozaRizaEdit& editor) { editor.CutDefault(); }

TrvActionCopy::TrvActionCopy(QObject* owner)
    : TrvCustomEditAction(owner)
{
    MessageID = 38;
}
bool TrvActionCopy::EditControlEnabled(QWidget* control)
{
    return EditControlCommandHook(control, EditControlCommandKind::HasSelection);
}
void TrvActionCopy::EditControlExecute(QWidget* control)
{
    EditControlCommandHook(control, EditControlCommandKind::Copy);
}
bool TrvActionCopy::EditorEnabled(TCustomZozaRizaEdit& editor) { return editor.SelectionExists(); }
void TrvActionCopy::EditorExecute(TCustomZozaRizaEdit& editor) { editor.CopyDefault(); }

TrvActionPaste::TrvActionPaste(QObject* owner)
    : TrvCustomEditAction(owner)
{
    MessageID = 40;
}
bool TrvActionPaste::EditControlEnabled(QWidget* control)
{
    return EditControlCommandHook(control, EditControlCommandKind::CanPaste);
}
void TrvActionPaste::EditControlExecute(QWidget* control)
{
    EditControlCommandHook(control, EditControlCommandKind::Paste);
}
// CanPasteMessage(0) also refuses a read-only editor.
bool TrvActionPaste::EditorEnabled(TCustomZozaRizaEdit& editor) { return editor.CanPasteMessage(0); }
// Pictures that pasted RTF refers to by file name are loaded by LoadImportedPicture.
void TrvActionPaste::EditorExecute(TCustomZozaRizaEdit& editor)
{
    // The scope object lives until the end of the function, so its picture handler is in place for
    // the whole Paste and is taken off again even if Paste throws.
    TRVImportPictureScope pictures(editor);
    editor.Paste();
}

// ---- Paste Special -----------------------------------------------------------------------------

TrvActionPasteSpecial::TrvActionPasteSpecial(QObject* owner)
    : TrvActionPaste(owner)
{
    MessageID = 42;
}

// Enabled whenever actions are: the list itself tells what the clipboard holds.
void TrvActionPasteSpecial::UpdateTarget(QWidget* /*target*/) { SetEnabled(RVA_ActionsEnabled && !Disabled); }

// Replaces the base's two branches: edit controls get no treatment of their own, and the paste
// goes to whatever editor ResolveTargetEditor gives.
void TrvActionPasteSpecial::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    TfrmRVList dialog(QApplication::activeWindow());
    // Form is set before OnShowing runs, because the handler reaches the list through it.
    Form = &dialog;
    // Declared after the dialog, so it is destroyed first: Form is already null when the dialog
    // goes, on an early return or an exception too.
    struct ClearForm {
        TfrmRVList*& form;
        ~ClearForm() { form = nullptr; }
    } clearForm{Form};
    dialog.PreparePasteFormats(RVA_RVFLocalizable ? MessageTextQ(225) : QString::fromStdString(RVA_RVFormatTitle));
    if (OnShowing)
        OnShowing(*this);
    // The count is taken after OnShowing, so formats added by the application are enough to show
    // the dialog. An empty list ends the action without showing anything.
    if (dialog.lst->count() == 0 || dialog.ShowModal() != qv::mrOk)
        return;
    PasteFormat(*editor, dialog.SelectedCode());
}

void TrvActionPasteSpecial::PasteFormat(TCustomZozaRizaEdit& editor, int code)
{
    switch (code) {
    case rvpfRVF:
        editor.PasteRVF();
        break;
    // The braces give the scope object a life of its own within this case; without them the later
    // labels would jump past its initialization, which C++ forbids.
    case rvpfRTF: {
        TRVImportPictureScope pictures(editor);
        editor.PasteRTF();
        break;
    }
    case rvpfText:
        editor.PasteText();
        break;
    case rvpfUnicodeText:
        editor.PasteTextW();
        break;
    case rvpfBitmap:
        editor.PasteBitmap(false);
        break;
    case rvpfMetafile:
        editor.PasteMetafile(false);
        break;
    // A code of -49161 reaches OnCustomPaste as format 49161. The cast keeps 16 bits, so added
    // codes have to lie between -65535 and -1.
    default:
        // Codes the application added are minus their clipboard format; 0 is no selection.
        if (code < 0 && OnCustomPaste)
            OnCustomPaste(*this, editor, std::uint16_t(-code));
        break;
    }
}

TrvActionUndo::TrvActionUndo(QObject* owner)
    : TrvCustomEditAction(owner)
{
    MessageID = 46;
}
bool TrvActionUndo::EditControlEnabled(QWidget* control)
{
    return EditControlCommandHook(control, EditControlCommandKind::CanUndo);
}
void TrvActionUndo::EditControlExecute(QWidget* control)
{
    EditControlCommandHook(control, EditControlCommandKind::Undo);
}
// CanUndo returns the kind of the next undo action rather than a bool; rvukNone means there is
// none.
bool TrvActionUndo::EditorEnabled(TCustomZozaRizaEdit& editor) { return editor.CanUndo() != rvukNone; }
void TrvActionUndo::EditorExecute(TCustomZozaRizaEdit& editor) { editor.Undo(); }

// ---- Redo, Select All --------------------------------------------------------------------------

TrvActionRedo::TrvActionRedo(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 48;
}

// Repeats the guards of TrvCustomEditAction without its edit-control branch, since Redo derives
// from TrvAction directly and serves editors alone.
void TrvActionRedo::UpdateTarget(QWidget* target)
{
    if (!RVA_ActionsEnabled || Disabled) {
        SetEnabled(false);
        return;
    }
    try {
        TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
        SetEnabled(editor && editor->CanRedo() != rvukNone);
    } catch (const std::exception&) {
        SetEnabled(false);
    }
}

void TrvActionRedo::ExecuteTarget(QWidget* target)
{
    if (TCustomZozaRizaEdit* editor = ResolveTargetEditor(target))
        editor->Redo();
}

TrvActionSelectAll::TrvActionSelectAll(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 44;
}

void TrvActionSelectAll::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    editor->SelectAll();
    editor->setFocus();
    editor->Invalidate();
}

// ---- Character Case ----------------------------------------------------------------------------

TrvActionCharCase::TrvActionCharCase(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 200;
}

void TrvActionCharCase::UpdateTarget(QWidget* target)
{
    if (!RVA_ActionsEnabled || Disabled) {
        SetEnabled(false);
        return;
    }
    try {
        TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
        SetEnabled(editor && editor->SelectionExists());
    } catch (const std::exception&) {
        SetEnabled(false);
    }
}

void TrvActionCharCase::ExecuteTarget(QWidget* target)
{
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    // True means that no letter of that case was found, so both flags still true after the
    // detection mean there is nothing to change.
    bool noLower = true, noUpper = true;
    DetectSelectionCase(*editor, noLower, noUpper);
    if (noLower && noUpper)
        return;
    // "HELLO" has no lower-case letter and becomes title case, "hello" has no upper-case one and
    // becomes upper case, and "Hello" has both and becomes lower case. No state is kept between
    // calls: the text itself tells the next step.
    if (noLower)
        ChangeSelectionCase(*editor, rvccTitleCase);
    else if (noUpper)
        ChangeSelectionCase(*editor, rvccUpperCase);
    else
        ChangeSelectionCase(*editor, rvccLowerCase);
}
