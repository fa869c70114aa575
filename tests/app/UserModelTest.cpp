// The model page as a user meets it: closing the program with a model not saved, and characters
// typed and pasted into the model editor that the model file cannot hold, through key and mouse
// events into the shown main window and the saved file read back.
#include "UserWindow.h"

#include "app/ModelEditor.h"
#include "platform/Messages.h"

#include <QClipboard>
#include <QInputMethodEvent>
#include <QStatusBar>

namespace {

struct UserModel : UserWindow {
    // Clicks into the model editor on the model page and puts the caret on its first line.
    void OpenModelEditor()
    {
        ClickPage(0);
        Click(window.codeEditor->viewport(), QPoint(40, 10));
        Press(Qt::Key_Home, Qt::ControlModifier);
    }
};

} // namespace

TEST_F(UserModel, ASaveDialogCancelledOnClosingKeepsTheProgramOpenAndAsksAgain)
{
    OpenModelEditor();
    Type("x := 1;");
    ASSERT_TRUE(window.ModelModified);

    // "Ano" to saving, then the save dialog cancelled: the program stays, the model unsaved.
    dialogs.AnswerNext(qv::mrYes);
    dialogs.ChooseNextFile(std::nullopt);
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(exitCodes.empty());
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.ModelModified);
    EXPECT_TRUE(window.codeEditor->text().startsWith("x := 1;"));

    // Closing asks again; a file chosen this time keeps the model, and the program ends.
    const QString path = PathOf("kept.qvm");
    dialogs.AnswerNext(qv::mrYes);
    dialogs.ChooseNextFile(path.toStdString());
    EXPECT_TRUE(window.close());
    EXPECT_EQ(exitCodes, std::vector<int> {0});
    EXPECT_NE(FileText(path).find("x := 1;"), std::string::npos);
    EXPECT_EQ(dialogs.Boxes().size(), 2u);
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST_F(UserModel, CharactersTheModelFileCannotHoldAreRefusedWhereTypedOrPasted)
{
    int beeps = 0;
    qv::ScopedBeep beep([&beeps] { ++beeps; });
    OpenModelEditor();
    const QString cyrillic = QString::fromUtf8("\u0436");
    // Typed over a selection, the character changes nothing, the selection included.
    Type("ahoj svete");
    Press(Qt::Key_Left, Qt::ShiftModifier);
    Type(cyrillic);
    EXPECT_EQ(beeps, 1);
    EXPECT_TRUE(window.StatusBar1->currentMessage().contains(cyrillic))
        << window.StatusBar1->currentMessage().toStdString();
    EXPECT_TRUE(window.codeEditor->hasSelectedText());
    Press(Qt::Key_End);
    Press(Qt::Key_Return);
    // Pasted, the characters the file holds stay (the euro sign is one of Windows-1250) and the
    // others are left out.
    QApplication::clipboard()->setText(QString::fromUtf8("x = 1\u0436\U0001F600;\u20AC"));
    Press(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(beeps, 2);
    Press(Qt::Key_Return);
    // Committed by an input method, likewise.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("y\u0436\u017E"));
    QApplication::sendEvent(Focus(), &commit);
    Settle();
    EXPECT_EQ(beeps, 3);
    const QStringList lines = window.codeEditor->text().split("\r\n");
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0].toStdString(), "ahoj svete");
    EXPECT_EQ(lines[1].toStdString(), QString::fromUtf8("x = 1;\u20AC").toStdString());
    EXPECT_EQ(lines[2].toStdString(), QString::fromUtf8("y\u017E").toStdString());

    // What the editor shows is what the file holds: no character became "?".
    const QString path = PathOf("model.qvm");
    dialogs.ChooseNextFile(path.toStdString());
    ClickToolButtonOf(window.aSave1);
    const std::string saved = FileText(path);
    EXPECT_NE(saved.find("ahoj svete\r\nx = 1;\x80\r\ny\x9E"), std::string::npos) << saved;
    EXPECT_EQ(saved.find('?'), std::string::npos) << saved;
}
