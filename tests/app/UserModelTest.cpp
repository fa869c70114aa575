// The model page as a user meets it: closing the program with a model not saved, through key
// and mouse events into the shown main window and the saved file read back.
#include "UserWindow.h"

#include "app/ModelEditor.h"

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
