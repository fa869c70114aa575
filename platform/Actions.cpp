// Actions on QAction: the update scheduler, the target search and the dispatch.
#include "platform/Actions.h"

#include "platform/Dialogs.h"
#include "platform/Messages.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QWidget>

#include <algorithm>
#include <exception>

namespace qv {

namespace {

// A function-local static is built on first use, so a class can be registered even while other
// globals are still being initialised.
std::vector<const QMetaObject*>& TargetClasses()
{
    static std::vector<const QMetaObject*> classes;
    return classes;
}

// Judges by the window the widget sits in, so a field inside a drop-down counts as popup too;
// nullptr gives false.
bool IsPopup(const QWidget* widget)
{
    return widget && widget->window()->windowType() == Qt::Popup;
}

// The nearest widget among the action's owners; nullptr when none is a widget.
QWidget* OwnerWidget(const QObject* action)
{
    // The climb starts at the parent and passes through owners that are not widgets: an action
    // owned by a plain QObject whose parent is a form yields the form.
    for (QObject* owner = action->parent(); owner; owner = owner->parent())
        if (owner->isWidgetType())
            return static_cast<QWidget*>(owner);
    return nullptr;
}

}

// Keeps the live actions, watches the application's input and focus, and runs one update of
// all actions at the next idle moment after something asked for it.
class ActionUpdater : public QObject {
public:
    // The one updater, made with the application's first action; nullptr without an application.
    static ActionUpdater* Instance()
    {
        // The updater is a child of the application and dies with it; the QPointer in Slot() then
        // reads null, so a later application gets a new updater.
        if (!Slot() && QCoreApplication::instance())
            Slot() = new ActionUpdater(QCoreApplication::instance());
        return Slot();
    }
    // The updater when it exists; never makes one (an action that dies with the application
    // finds none).
    static ActionUpdater* Existing() { return Slot(); }

    void Add(TAction* action) { m_actions.push_back(action); }
    void Remove(TAction* action)
    {
        m_actions.erase(std::remove(m_actions.begin(), m_actions.end(), action), m_actions.end());
    }

    void Schedule()
    {
        // A key press, a focus change and a key release handled before the next idle moment call
        // this three times but post one run.
        if (m_pending)
            return;
        m_pending = true;
        PostCall(this, [this] {
            // Cleared before Run, so a request made by an update handler posts another run instead
            // of being swallowed by the flag.
            m_pending = false;
            // The input that could have fired an action has been handled.
            m_lastInput = nullptr;
            Run();
        });
    }
    bool Pending() const { return m_pending; }

    int Run()
    {
        // The targets are worked out once, so all actions of this run are judged against the same
        // focus.
        const std::vector<QWidget*> targets = Targets();
        // An update may create or destroy actions; the copy holds the ones that were there.
        std::vector<QPointer<TAction>> actions(m_actions.begin(), m_actions.end());
        int count = 0;
        for (const QPointer<TAction>& action : actions) {
            // Null when an update earlier in this loop destroyed the action.
            if (!action)
                continue;
            // An action on a hidden form keeps its last state and is not counted. Execute has no
            // such test; it updates the action itself before running.
            if (QWidget* owner = OwnerWidget(action); owner && !owner->isVisible())
                continue;
            action->UpdateOn(targets);
            ++count;
        }
        return count;
    }

    std::vector<QWidget*> Targets()
    {
        QWidget* focused = QApplication::focusWidget();
        // While a popup has the focus, or nothing has, the last control focused outside a popup
        // stands in for it, provided it is still alive and visible. Otherwise the active window is
        // used below.
        if (!focused || IsPopup(focused))
            focused = m_lastFocus && m_lastFocus->isVisible() ? m_lastFocus.data() : nullptr;
        std::vector<QWidget*> targets;
        if (QWidget* control = ActionTargetControl(focused)) {
            targets.push_back(control);
            // A window that has the focus itself is listed once. Focus in the line edit of an
            // editable combo box on a form gives the combo box, then the form.
            if (control->window() != control)
                targets.push_back(control->window());
        } else if (QWidget* window = QApplication::activeWindow()) {
            targets.push_back(window);
        } else {
            // The single nullptr still gives each action one HandlesTarget call, so overrides must
            // accept a null target.
            targets.push_back(nullptr);
        }
        return targets;
    }

    // The menu or tool button of the input being handled, when it shows the action.
    QObject* InputComponentFor(const TAction& action) const
    {
        if (!m_lastInput)
            return nullptr;
        const QList<QObject*> shown = action.associatedObjects();
        // A shortcut typed into an editor leaves the editor as the last input; unless the action
        // was added to that editor, the list lacks it and the result is nullptr.
        return shown.contains(m_lastInput.data()) ? m_lastInput.data() : nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonRelease:
            // Native window objects receive input events too and are not widgets; skipping them
            // keeps the last input on a real control. The filter runs before delivery, so the
            // value is set by the time a button fires its action.
            if (watched->isWidgetType())
                m_lastInput = watched;
            Schedule();
            break;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Drop:
        case QEvent::InputMethod:
        case QEvent::WindowActivate:
        case QEvent::WindowDeactivate:
            Schedule();
            break;
        default:
            break;
        }
        // Events are only observed; returning true would keep them from their receivers.
        return false;
    }

private:
    static QPointer<ActionUpdater>& Slot()
    {
        static QPointer<ActionUpdater> instance;
        return instance;
    }

    explicit ActionUpdater(QObject* parent)
        : QObject(parent)
    {
        QCoreApplication::instance()->installEventFilter(this);
        if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
            connect(application, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
                // Focus entering a popup or leaving the program does not overwrite the remembered
                // control, which lets a menu command still reach the editor it was opened over.
                if (now && !IsPopup(now))
                    m_lastFocus = now;
                Schedule();
            });
    }

    std::vector<TAction*> m_actions;
    bool m_pending = false;
    QPointer<QWidget> m_lastFocus;
    QPointer<QObject> m_lastInput;
};

// ---- TAction -----------------------------------------------------------------------------------

TAction::TAction(QObject* owner)
    : QAction(owner)
{
    connect(this, &QAction::triggered, this, [this] { Triggered(); });
    if (ActionUpdater* updater = ActionUpdater::Instance()) {
        updater->Add(this);
        // The update is posted, not run here: virtual calls would not reach a derived class during
        // construction, and the creator has yet to assign OnUpdate and OnExecute.
        updater->Schedule();
    }
}

TAction::~TAction()
{
    // Existing, not Instance, so that destroying an action cannot create an updater.
    if (ActionUpdater* updater = ActionUpdater::Existing())
        updater->Remove(this);
}

QString TAction::ShortHint(const QString& hint)
{
    // Only the first bar splits: "Open|Open a file|now" gives "Open" and "Open a file|now".
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.left(bar);
}

QString TAction::LongHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    return bar < 0 ? hint : hint.mid(bar + 1);
}

void TAction::SetHint(const QString& hint)
{
    m_hint = hint;
    setToolTip(ShortHint(hint));
    setStatusTip(LongHint(hint));
}

void TAction::SetChecked(bool value)
{
    // Stored before the QAction changes, so a slot on its toggled signal already reads the new
    // state from Checked.
    m_checked = value;
    if (!isCheckable())
        setCheckable(true);
    if (isChecked() != value)
        setChecked(value);
}

bool TAction::HandlesTarget(QWidget*) { return false; }

void TAction::UpdateTarget(QWidget*) { }

void TAction::ExecuteTarget(QWidget*) { }

bool TAction::UpdateOn(const std::vector<QWidget*>& targets)
{
    try {
        // OnUpdate replaces the whole target search, including the disabling at its end, so the
        // handler alone decides whether the action is enabled.
        if (OnUpdate) {
            OnUpdate(*this);
            return true;
        }
        for (QWidget* target : targets) {
            if (HandlesTarget(target)) {
                UpdateTarget(target);
                return true;
            }
        }
        // This step can only disable. With OnExecute assigned an enabled action stays enabled,
        // while one the program disabled is not switched on again.
        if (DisableIfNoHandler && isEnabled())
            setEnabled(static_cast<bool>(OnExecute));
        return false;
    } catch (...) {
        // A failing update leaves the command unavailable rather than reporting on every idle moment.
        setEnabled(false);
        return false;
    }
}

bool TAction::Update()
{
    ActionUpdater* updater = ActionUpdater::Instance();
    return UpdateOn(updater ? updater->Targets() : std::vector<QWidget*>{nullptr});
}

bool TAction::Execute()
{
    // The destructor requests the update on every way out: a disabled action, a finished command
    // or an exception.
    struct LaterUpdate {
        ~LaterUpdate() { RequestActionUpdate(); }
    } laterUpdate;
    ActionUpdater* updater = ActionUpdater::Instance();
    // Update and execution share this list, so the command is offered the same controls in the
    // same order as the update that enabled it.
    const std::vector<QWidget*> targets = updater ? updater->Targets() : std::vector<QWidget*>{nullptr};
    UpdateOn(targets);
    if (!isEnabled())
        return false;
    if (OnExecute) {
        OnExecute(*this);
        return true;
    }
    for (QWidget* target : targets) {
        // Asked again because the update reports only success, not which target it took, and with
        // OnUpdate assigned no target was searched at all.
        if (HandlesTarget(target)) {
            ExecuteTarget(target);
            return true;
        }
    }
    return false;
}

void TAction::Triggered()
{
    // Qt toggled a checkable action before this signal; the command sees the state of the last update.
    if (isCheckable() && isChecked() != m_checked)
        setChecked(m_checked);
    // The command may destroy this action, for instance by closing the form that owns it; the
    // guard keeps the reset below from touching a dead object.
    QPointer<TAction> self(this);
    if (ActionUpdater* updater = ActionUpdater::Existing())
        m_actionComponent = updater->InputComponentFor(*this);
    // Execute is virtual, so an override also runs for menus, tool buttons and shortcuts.
    Guarded([this] { Execute(); });
    if (self)
        m_actionComponent = nullptr;
}

// ---- the targets and the scheduler -------------------------------------------------------------

std::vector<QWidget*> ActionTargets()
{
    if (ActionUpdater* updater = ActionUpdater::Instance())
        return updater->Targets();
    return {nullptr};
}

QWidget* ActionTargetControl(QWidget* focused)
{
    for (QWidget* widget = focused; widget; widget = widget->parentWidget()) {
        if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            auto* combo = qobject_cast<QComboBox*>(line->parentWidget());
            // The line edit inside an editable combo box answers as the combo box; any other line
            // edit answers as itself, even inside a registered control, because the nearest match
            // wins.
            return combo && combo->isEditable() && combo->lineEdit() == line ? static_cast<QWidget*>(combo) : line;
        }
        if (auto* combo = qobject_cast<QComboBox*>(widget); combo && combo->isEditable())
            return combo;
        if (qobject_cast<QPlainTextEdit*>(widget))
            return widget;
        const QMetaObject* meta = widget->metaObject();
        for (const QMetaObject* controlClass : TargetClasses())
            if (meta->inherits(controlClass))
                return widget;
        // Tested after the class checks, so a window can itself be the match, but the climb never
        // goes on from a dialog to the form that owns it.
        if (widget->isWindow())
            break;
    }
    // Without a match the result is the widget the climb began with, not the one where it stopped.
    return focused;
}

void RegisterActionTargetClass(const QMetaObject& controlClass)
{
    std::vector<const QMetaObject*>& classes = TargetClasses();
    if (std::find(classes.begin(), classes.end(), &controlClass) == classes.end())
        classes.push_back(&controlClass);
}

void RequestActionUpdate()
{
    // Without an action there is nothing to update, and no updater is made for it.
    if (ActionUpdater* updater = ActionUpdater::Existing())
        updater->Schedule();
}

bool ActionUpdatePending()
{
    ActionUpdater* updater = ActionUpdater::Existing();
    return updater && updater->Pending();
}

int UpdateActions()
{
    ActionUpdater* updater = ActionUpdater::Instance();
    // Runs at once and leaves a waiting request in place, so an update already posted still
    // follows.
    return updater ? updater->Run() : 0;
}

}

namespace qv {

namespace {

// The edit window of a control: a line edit (also inside an editable combo box) or a plain-text
// edit; nullptr for anything else.
QWidget* EditWindow(QWidget* control)
{
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit;
    if (auto* text = qobject_cast<QPlainTextEdit*>(control))
        return text;
    // Action targets name the combo box rather than its line edit, so this goes back down to the
    // part that holds text, selection and undo.
    if (auto* combo = qobject_cast<QComboBox*>(control))
        return combo->isEditable() ? combo->lineEdit() : nullptr;
    return nullptr;
}

}

bool EditControlCommand(QWidget* control, EditControlCommandKind command)
{
    if (!control)
        return false;
    QWidget* window = EditWindow(control);
    // At most one of the two casts succeeds, and both are null for a control without an edit
    // window, which makes the commands below do nothing.
    auto* line = qobject_cast<QLineEdit*>(window);
    auto* text = qobject_cast<QPlainTextEdit*>(window);
    switch (command) {
    case EditControlCommandKind::IsEditControl:
        return window != nullptr;
    case EditControlCommandKind::HasSelection:
        if (line)
            return line->hasSelectedText();
        if (text)
            return text->textCursor().hasSelection();
        return true;
    case EditControlCommandKind::CanPaste:
        // A clipboard that holds only a picture has empty text and gives false.
        return window && QGuiApplication::clipboard() && !QGuiApplication::clipboard()->text().isEmpty();
    case EditControlCommandKind::CanUndo:
        if (line)
            return line->isUndoAvailable();
        if (text)
            return text->document()->isUndoAvailable();
        return false;
    case EditControlCommandKind::Copy:
        if (line)
            line->copy();
        else if (text)
            text->copy();
        return true;
    case EditControlCommandKind::Cut:
        if (line)
            line->cut();
        else if (text)
            text->cut();
        return true;
    case EditControlCommandKind::Paste:
        if (line)
            line->paste();
        else if (text)
            text->paste();
        return true;
    case EditControlCommandKind::Undo:
        if (line)
            line->undo();
        else if (text)
            text->undo();
        return true;
    }
    return false;
}

}
