// The class library's actions on QAction: caption and hint, enabling and checking by updates
// when the program is idle after input, focus changes or a request, and execution on the
// control that has the focus.
#pragma once

#include <QAction>
#include <QPointer>

#include <functional>
#include <vector>

class QMetaObject;
class QWidget;

namespace qv {

// An action as the class library has it. Menus and tool bars show it through QAction; the
// program reads and sets its state through the members below.
//
// Updating asks, for each target in turn (the focused control, then its window; see
// ActionTargets), HandlesTarget and lets the first target that it handles run UpdateTarget. When
// no target is handled the action is disabled, unless it has an OnExecute handler. Executing
// updates first and, when the action is then enabled, runs OnExecute or ExecuteTarget on the
// first handled target.
//
// Checked is the action's own state: when a checkable action is triggered from a menu or a tool
// button, Qt's toggle of the QAction is undone before the command runs, so the command reads
// the state its last update left.
class TAction : public QAction {
    Q_OBJECT
public:
    explicit TAction(QObject* owner);
    ~TAction() override;

    // The menu text; "&" marks the accelerator, "&&" is an ampersand.
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    // "short|long": the short part becomes the tool tip, the long part the status tip; a hint
    // without "|" is both.
    QString Hint() const { return m_hint; }
    void SetHint(const QString& hint);
    // The two parts of a hint as the class library splits it.
    static QString ShortHint(const QString& hint);
    static QString LongHint(const QString& hint);

    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool value) { setEnabled(value); }
    // The state commands read. Setting it makes the QAction checkable, so menus and tool
    // buttons show it.
    bool Checked() const { return m_checked; }
    void SetChecked(bool value);

    // Disable the action at an update when no target handles it and it has no OnExecute.
    bool DisableIfNoHandler = true;
    // Handlers in place of the target dispatch.
    std::function<void(TAction&)> OnExecute;
    std::function<void(TAction&)> OnUpdate;

    // The tool button or menu that fired the running execution; nullptr outside an execution
    // and for one started by a shortcut or by the program.
    QObject* ActionComponent() const { return m_actionComponent; }

    // The target dispatch; none is handled here.
    virtual bool HandlesTarget(QWidget* target);
    virtual void UpdateTarget(QWidget* target);
    virtual void ExecuteTarget(QWidget* target);

    // One update: OnUpdate when assigned, else the target dispatch. True when a handler or a
    // target took it. An exception disables the action and is not passed on.
    virtual bool Update();
    // Updates, then, when the action is enabled, runs OnExecute or ExecuteTarget on the first
    // target it handles. True when something ran. An exception from the command is passed on
    // (a menu or tool button that fired the action shows it with ShowErrorMessage). Other
    // actions' states are updated at the next idle moment.
    virtual bool Execute();

private:
    // The slot of QAction::triggered: restores Checked, runs Execute and reports a failure.
    void Triggered();
    bool UpdateOn(const std::vector<QWidget*>& targets);

    QString m_hint;
    bool m_checked = false;
    QPointer<QObject> m_actionComponent;
    friend class ActionUpdater;
};

// The controls an action is offered, in order: the control that has the focus (see
// ActionTargetControl; while a menu or other popup has it, the control that had it before),
// then that control's window; without a focused control the active window; without one a
// single nullptr.
std::vector<QWidget*> ActionTargets();

// The control a focused widget belongs to: the widget or the nearest of its parents that is a
// QLineEdit, a QPlainTextEdit, an editable QComboBox (also for the line edit inside it) or of a
// registered control class; the widget itself when none is. nullptr for nullptr.
QWidget* ActionTargetControl(QWidget* focused);
// Adds a control class (and its subclasses) whose inner widgets climb to it; registering a class
// twice does nothing.
void RegisterActionTargetClass(const QMetaObject& controlClass);

// The edit-control commands of the clipboard and undo actions.
enum class EditControlCommandKind {
    IsEditControl, // a QLineEdit, a QPlainTextEdit or an editable QComboBox
    HasSelection,  // its selection is not empty; true for any other control
    CanPaste,      // the clipboard holds plain text
    CanUndo,       // the control can undo
    Copy,
    Cut,
    Paste,
    Undo,
};
// Runs a command on an edit control: the answer of a question, or true after a command
// (whose effect is the control's own; a read-only control ignores Cut and Paste). Questions
// about anything that is not an edit control answer as for a control without an edit window:
// false, except HasSelection; the commands return true and do nothing. nullptr: false.
bool EditControlCommand(QWidget* control, EditControlCommandKind command);

// Asks for an update of every action at the next idle moment. Input events, focus changes and
// executions ask for it themselves, and so do the rich-text viewers and editors whenever their
// document or selection changes; other code that changes what actions depend on calls it. Many
// requests before the update give one update.
void RequestActionUpdate();
// Whether an update is waiting.
bool ActionUpdatePending();
// Updates every live action whose owner is not a widget or is a visible widget, now; what the
// idle moment runs. Returns the number of actions updated.
int UpdateActions();

}
