// The clipboard, undo, selection and character-case actions. Cut, Copy and Undo also serve the
// focused edit box or editable combo box.
#pragma once

#include "richtext/ui/ZozaRizaActions.h"

namespace qv {
enum class EditControlCommandKind;
}

// Runs an edit-control command; the actions call it only through EditControlCommandHook, which
// starts as qv::EditControlCommand.
using TRVEditControlCommandHook = bool (*)(QWidget* control, qv::EditControlCommandKind command);
extern TRVEditControlCommandHook EditControlCommandHook;
// Whether the target is an edit control (a QLineEdit, QPlainTextEdit or editable QComboBox).
bool IsEditControlTarget(QWidget* target);

// The base of Cut, Copy, Paste and Undo: handles editors and edit controls; a focused edit control wins
// over Control and DefaultControl.
class TrvCustomEditAction : public TrvAction {
    Q_OBJECT
public:
    explicit TrvCustomEditAction(QObject* owner);
    bool HandlesTarget(QWidget* target) override;
    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;

protected:
    virtual bool EditControlEnabled(QWidget* control) = 0;
    virtual void EditControlExecute(QWidget* control) = 0;
    virtual bool EditorEnabled(TCustomZozaRizaEdit& editor) = 0;
    virtual void EditorExecute(TCustomZozaRizaEdit& editor) = 0;
};

// "Cu&t": enabled with a selection; copies it in the default formats and deletes it.
class TrvActionCut : public TrvCustomEditAction {
    Q_OBJECT
public:
    explicit TrvActionCut(QObject* owner);

protected:
    bool EditControlEnabled(QWidget* control) override;
    void EditControlExecute(QWidget* control) override;
    bool EditorEnabled(TCustomZozaRizaEdit& editor) override;
    void EditorExecute(TCustomZozaRizaEdit& editor) override;
};

// "&Copy": enabled with a selection; copies it in the default formats.
class TrvActionCopy : public TrvCustomEditAction {
    Q_OBJECT
public:
    explicit TrvActionCopy(QObject* owner);

protected:
    bool EditControlEnabled(QWidget* control) override;
    void EditControlExecute(QWidget* control) override;
    bool EditorEnabled(TCustomZozaRizaEdit& editor) override;
    void EditorExecute(TCustomZozaRizaEdit& editor) override;
};

// "&Paste": enabled while the clipboard holds something the editor takes and the editor is not
// read-only; inserts it as one undoable action.
class TrvActionPaste : public TrvCustomEditAction {
    Q_OBJECT
public:
    explicit TrvActionPaste(QObject* owner);

protected:
    bool EditControlEnabled(QWidget* control) override;
    void EditControlExecute(QWidget* control) override;
    bool EditorEnabled(TCustomZozaRizaEdit& editor) override;
    void EditorExecute(TCustomZozaRizaEdit& editor) override;
};

class TfrmRVList;
class TrvActionPasteSpecial;
// A format the application added to the Paste Special list was chosen; format is its
// clipboard format number.
using TRVACustomPasteEvent = std::function<void(TrvActionPasteSpecial& sender, TCustomZozaRizaEdit& editor,
    std::uint16_t format)>;

// "Paste &Special...": lists the formats the clipboard holds and pastes the one the user picks.
// OnShowing may add formats of its own to Form's list, each with minus its clipboard format
// number as the code; picking one raises OnCustomPaste.
class TrvActionPasteSpecial : public TrvActionPaste {
    Q_OBJECT
public:
    explicit TrvActionPasteSpecial(QObject* owner);
    std::function<void(TrvActionPasteSpecial&)> OnShowing;
    TRVACustomPasteEvent OnCustomPaste;
    // The format list while it is shown; nullptr otherwise.
    TfrmRVList* Form = nullptr;
    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;
    // Pastes the clipboard's data in the format of a list code into the editor.
    void PasteFormat(TCustomZozaRizaEdit& editor, int code);
};

// "&Undo": enabled while there is something to undo.
class TrvActionUndo : public TrvCustomEditAction {
    Q_OBJECT
public:
    explicit TrvActionUndo(QObject* owner);

protected:
    bool EditControlEnabled(QWidget* control) override;
    void EditControlExecute(QWidget* control) override;
    bool EditorEnabled(TCustomZozaRizaEdit& editor) override;
    void EditorExecute(TCustomZozaRizaEdit& editor) override;
};

// "&Redo": enabled while the editor has something to redo.
class TrvActionRedo : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionRedo(QObject* owner);
    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;
};

// "Select &All": selects the whole document and takes the focus.
class TrvActionSelectAll : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionSelectAll(QObject* owner);
    void ExecuteTarget(QWidget* target) override;
};

// "Character Case": with a selection, cycles its case: mixed becomes lower, lower upper, upper
// title; a selection without cased letters stays as it is.
class TrvActionCharCase : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionCharCase(QObject* owner);
    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;
};
