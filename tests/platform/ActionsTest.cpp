// Actions: hints, the target an action is offered, updates at idle moments, the checked state
// commands read, the firing component, and failures in commands and updates.
#include "platform/Actions.h"
#include "platform/DialogsTestDouble.h"
#include "platform/Exception.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// An action that handles the targets a test chooses and records what it was asked.
class RecordingAction : public qv::TAction {
public:
    explicit RecordingAction(QObject* owner = nullptr)
        : qv::TAction(owner)
    {
    }
    // Refuses no target by default; a test replaces it to steer which target gets the action.
    std::function<bool(QWidget*)> Handles = [](QWidget*) { return true; };
    std::function<void(RecordingAction&, QWidget*)> OnUpdateTarget;
    std::function<void(RecordingAction&, QWidget*)> OnExecuteTarget;
    // Counts calls of UpdateTarget, so an update that finds no target for the action does not show
    // here.
    int Updates = 0;
    std::vector<QWidget*> Executed;

    bool HandlesTarget(QWidget* target) override { return Handles(target); }
    void UpdateTarget(QWidget* target) override
    {
        ++Updates;
        // Enabling comes before the handler, so a disabled state from an earlier update does not
        // linger and the handler still has the last word.
        SetEnabled(true);
        if (OnUpdateTarget)
            OnUpdateTarget(*this, target);
    }
    void ExecuteTarget(QWidget* target) override
    {
        // Recorded before the handler runs, so a command that throws is in the list too.
        Executed.push_back(target);
        if (OnExecuteTarget)
            OnExecuteTarget(*this, target);
    }
};

// A shown, active window with a line edit, an editable combo box, a plain text edit and a
// button.
struct Window {
    Window()
    {
        // The layout makes `window` the parent of each widget, so the plain pointers below own
        // nothing and the widgets are deleted with `window`.
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(line = new QLineEdit);
        layout->addWidget(combo = new QComboBox);
        combo->setEditable(true);
        layout->addWidget(memo = new QPlainTextEdit);
        layout->addWidget(button = new QPushButton("OK"));
        window.show();
        window.activateWindow();
        // Lets showing and activation finish before a test starts to count updates or sets the
        // focus.
        QApplication::processEvents();
    }
    void Focus(QWidget* widget)
    {
        widget->setFocus();
        // A focus change asks for an update that waits for the idle moment; turning the loop here
        // runs it before the caller checks.
        QApplication::processEvents();
    }
    QWidget window;
    QLineEdit* line;
    QComboBox* combo;
    QPlainTextEdit* memo;
    QPushButton* button;
};

TEST(Actions, TheHintSplitsIntoToolTipAndStatusTip)
{
    // The first bar divides the hint, so "a|b|c" gives the tool tip "a" and the status tip "b|c".
    // A hint without a bar serves as both.
    struct Case {
        const char* hint;
        const char* tip;
        const char* status;
    };
    const Case cases[] = {
        {"Bold|Changes the style of selected text to bold", "Bold", "Changes the style of selected text to bold"},
        {"Plain", "Plain", "Plain"},
        {"Tučné|Změní styl na tučné", "Tučné", "Změní styl na tučné"},
        {"a|b|c", "a", "b|c"},
        {"|long only", "", "long only"},
    };
    qv::TAction action(nullptr);
    action.SetCaption("&Bold");
    EXPECT_EQ(action.text(), "&Bold");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hint);
        action.SetHint(QString::fromUtf8(c.hint));
        EXPECT_EQ(action.Hint(), QString::fromUtf8(c.hint));
        EXPECT_EQ(action.statusTip(), QString::fromUtf8(c.status));
        // QAction::toolTip() falls back to the action's text when the tool tip is empty, so "|long
        // only" has no empty tool tip to compare with.
        if (*c.tip) {
            EXPECT_EQ(action.toolTip(), QString::fromUtf8(c.tip));
        }
    }
}

TEST(Actions, TheFocusedWidgetClimbsToItsControl)
{
    Window w;
    auto* rich = new QTextEdit(&w.window);
    // Makes QTextEdit count as a control, so that the climb from its viewport stops there.
    qv::RegisterActionTargetClass(QTextEdit::staticMetaObject);
    const struct {
        const char* name;
        QWidget* focused;
        QWidget* control;
    } cases[] = {
        {"line edit", w.line, w.line},
        {"the edit inside an editable combo box", w.combo->lineEdit(), w.combo},
        {"the viewport of a plain text edit", w.memo->viewport(), w.memo},
        {"the viewport of a registered control", rich->viewport(), rich},
        {"a button", w.button, w.button},
        {"nothing", nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(qv::ActionTargetControl(c.focused), c.control);
    }
    // A combo box that cannot be edited is no text control: its list's parent is not climbed to.
    QComboBox fixed(&w.window);
    EXPECT_EQ(qv::ActionTargetControl(&fixed), &fixed);

    w.Focus(w.combo->lineEdit());
    // Targets run from the inside out: the control first, then its window. The edit inside the
    // combo box is replaced by the combo box and is not listed itself.
    EXPECT_EQ(qv::ActionTargets(), (std::vector<QWidget*>{w.combo, &w.window}));
    RecordingAction action;
    // The combo box is turned down, so the action moves on to the window, and the target that
    // accepted is the one recorded.
    action.Handles = [&](QWidget* target) { return target == &w.window; };
    action.trigger();
    EXPECT_EQ(action.Executed, (std::vector<QWidget*>{&w.window}));
}

TEST(Actions, UpdatesRunOnceAtTheIdleMomentAfterInputFocusOrARequest)
{
    Window w;
    RecordingAction action;
    QApplication::processEvents();
    // A new action is updated at the first idle moment after its creation. The counts below are
    // relative to this one.
    const int afterCreation = action.Updates;
    EXPECT_EQ(afterCreation, 1);
    // Nothing happened: idle moments update nothing more, and an update does not ask for another.
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(action.Updates, afterCreation);
    EXPECT_FALSE(qv::ActionUpdatePending());

    // The key is sent straight to the widget without turning the loop, so the test can see the
    // update pending but not yet run.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QApplication::sendEvent(w.line, &key);
    EXPECT_TRUE(qv::ActionUpdatePending());
    EXPECT_EQ(action.Updates, afterCreation);
    QApplication::processEvents();
    EXPECT_EQ(action.Updates, afterCreation + 1);

    w.Focus(w.memo);
    EXPECT_EQ(action.Updates, afterCreation + 2);

    // Five requests before one idle moment merge into one update, from afterCreation + 2 to
    // afterCreation + 3.
    for (int i = 0; i < 5; ++i)
        qv::RequestActionUpdate();
    QApplication::processEvents();
    EXPECT_EQ(action.Updates, afterCreation + 3);

    // An action owned by a hidden window is left alone.
    QWidget hidden;
    RecordingAction owned(&hidden);
    owned.Updates = 0;
    // Updates at once, without waiting for an idle moment: the visible action's count rises by one
    // while the owned one stays at 0.
    qv::UpdateActions();
    EXPECT_EQ(owned.Updates, 0);
    EXPECT_EQ(action.Updates, afterCreation + 4);
}

TEST(Actions, CommandsReadTheCheckedStateOfTheLastUpdateNotQtsToggle)
{
    Window w;
    RecordingAction action;
    bool checkedInCommand = false;
    // Keeps what the command itself saw, since the state after trigger() could have been put right
    // only later.
    action.OnExecuteTarget = [&](RecordingAction& a, QWidget*) { checkedInCommand = a.Checked(); };
    action.SetChecked(true);
    ASSERT_TRUE(action.isCheckable());
    // Qt unchecks the QAction when it is triggered; the command and the menu keep the state.
    action.trigger();
    EXPECT_TRUE(checkedInCommand);
    EXPECT_TRUE(action.Checked());
    EXPECT_TRUE(action.isChecked());

    // The trigger updates the action before it runs the command, so the command already sees the
    // state this handler clears.
    action.OnUpdateTarget = [](RecordingAction& a, QWidget*) { a.SetChecked(false); };
    action.trigger();
    EXPECT_FALSE(checkedInCommand);
    EXPECT_FALSE(action.isChecked());
}

TEST(Actions, TheFiringToolButtonIsTheActionComponentWhileTheCommandRuns)
{
    Window w;
    RecordingAction action;
    auto* tool = new QToolButton(&w.window);
    tool->setDefaultAction(&action);
    tool->show();
    QObject* component = nullptr;
    // The component is copied while the command runs, because ActionComponent() is null again
    // after it.
    action.OnExecuteTarget = [&](RecordingAction& a, QWidget*) { component = a.ActionComponent(); };
    QApplication::processEvents();

    // Press and release must both fall inside the button to make a click. The release names the
    // left button as its cause but NoButton as still held.
    const QPointF centre(tool->width() / 2.0, tool->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, centre, tool->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
        Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, tool->mapToGlobal(centre), Qt::LeftButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tool, &press);
    QApplication::sendEvent(tool, &release);
    ASSERT_EQ(action.Executed.size(), 1u);
    EXPECT_EQ(component, tool);
    EXPECT_EQ(action.ActionComponent(), nullptr);

    // Fired by the program (or a shortcut) after that input was handled: no component.
    QApplication::processEvents();
    action.trigger();
    ASSERT_EQ(action.Executed.size(), 2u);
    EXPECT_EQ(component, nullptr);
}

TEST(Actions, AFailingCommandIsShownAndAFailingUpdateDisablesTheAction)
{
    Window w;
    qv::ScriptedDialogs dialogs;
    // Sends message boxes to `dialogs`, which records them. It is declared after `dialogs` so that
    // it goes first, while the object it refers to still exists.
    qv::ScopedDialogProvider use(dialogs);
    RecordingAction action;
    action.OnExecuteTarget = [](RecordingAction&, QWidget*) { throw qv::Exception("Cannot do that"); };
    action.trigger();
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "Cannot do that");
    EXPECT_EQ(dialogs.Boxes()[0].type, qv::MsgDlgType::Error);
    // Called by the program, the failure goes to the caller.
    EXPECT_THROW(action.Execute(), qv::Exception);

    action.OnUpdateTarget = [](RecordingAction&, QWidget*) { throw qv::Exception("No state"); };
    qv::UpdateActions();
    EXPECT_FALSE(action.Enabled());
    // Still the one box from the command: a failing update disables the action without showing
    // anything.
    EXPECT_EQ(dialogs.Boxes().size(), 1u);
    // A disabled action does not run.
    action.OnUpdateTarget = [](RecordingAction& a, QWidget*) { a.SetEnabled(false); };
    action.trigger();
    EXPECT_FALSE(action.Execute());
    // The two entries are the trigger() and the Execute() that threw. Once the action is disabled,
    // trigger() adds none and Execute() returns false rather than raising.
    EXPECT_EQ(action.Executed.size(), 2u);
}

TEST(Actions, AnActionNoTargetHandlesIsDisabledUnlessItHasAHandler)
{
    Window w;
    RecordingAction action;
    action.Handles = [](QWidget*) { return false; };
    action.Update();
    EXPECT_FALSE(action.Enabled());

    RecordingAction handled;
    handled.Handles = [](QWidget*) { return false; };
    int executed = 0;
    // A handler stands in for a target: it makes Update() enable the action, and the trigger calls
    // it instead of ExecuteTarget, so `Executed` stays empty.
    handled.OnExecute = [&](qv::TAction&) { ++executed; };
    handled.Update();
    EXPECT_TRUE(handled.Enabled());
    handled.trigger();
    EXPECT_EQ(executed, 1);
    EXPECT_TRUE(handled.Executed.empty());
}

}
