// What the user writes in the publication's dialogs. Replace All leaves the caret behind its last
// replacement with nothing selected, for the clipboard keys and typing that follow.
#include "UserWindow.h"

#include "platform/FindDialogs.h"
#include "richtext/edit/RVLinear.h"
#include "richtext/ui/ZozaRizaActions_Search.h"

#include <QClipboard>
#include <QLineEdit>

namespace {

struct UserDialogText : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }
    // What the publication holds, its lines separated by "\r" (UTF-8).
    std::string Text() { return QString::fromStdU16String(GetLinearTextW(Editor(), 0, -1)).toStdString(); }
    // The modeless find or replace dialog its tool button opened, active with the keyboard in
    // its text to find.
    template <class Action>
    auto& OpenSearchDialog(Action* action)
    {
        ClickToolButtonOf(action);
        auto* dialog = action->Dialog();
        EXPECT_TRUE(dialog && dialog->isVisible());
        dialog->activateWindow();
        QApplication::setActiveWindow(dialog);
        dialog->FindEdit()->setFocus();
        dialog->FindEdit()->selectAll();
        return *dialog;
    }
    // Closes the modeless dialog with Esc; the main window has the keyboard again.
    void CloseWithEscape(QWidget& dialog)
    {
        Press(Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &window; }));
    }
};

TEST_F(UserDialogText, ReplaceAllLeavesTheCaretAfterTheLastReplacementWithNothingSelected)
{
    OpenPublication();
    Type(QString::fromUtf8("Položka jedna"));
    Press(Qt::Key_Return);
    Type(QString::fromUtf8("Položka dva"));
    Press(Qt::Key_Return);
    Type(QString::fromUtf8("Položka tře"));
    Press(Qt::Key_Home, Qt::ControlModifier);
    QApplication::clipboard()->setText("schránka");

    qv::TReplaceDialog& dialog = OpenSearchDialog(window.framePublic->rvActionReplace1);
    Type(QString::fromUtf8("Položka"));
    Press(Qt::Key_Tab);
    Type("Bod");
    // Three replaced; not going on from the start.
    dialogs.AnswerNext(qv::mrNo);
    Click(dialog.ReplaceAllButton());
    ASSERT_FALSE(dialogs.Boxes().empty());
    EXPECT_TRUE(dialogs.Boxes().back().text.rfind("3 ", 0) == 0) << dialogs.Boxes().back().text;
    CloseWithEscape(dialog);
    EXPECT_EQ(Text(), "Bod jedna\rBod dva\rBod tře");
    EXPECT_FALSE(Editor().SelectionExists());

    // Nothing to copy; typing goes in after the last replacement.
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "schránka");
    Type("X");
    EXPECT_EQ(Text(), "Bod jedna\rBod dva\rBodX tře");
}

}
