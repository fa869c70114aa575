// Texts the user writes in the publication's dialogs, in Czech, Russian and Chinese: the texts to
// find and to replace them with reach the document and the saved file with their characters. And
// Replace All leaves the caret behind its last replacement with nothing selected, for the
// clipboard keys and typing that follow.
#include "UserWindow.h"

#include "platform/FindDialogs.h"
#include "richtext/edit/RVLinear.h"
#include "richtext/ui/ZozaRizaActions_Files.h"
#include "richtext/ui/ZozaRizaActions_Search.h"

#include <QClipboard>
#include <QFile>
#include <QLineEdit>

namespace {

// The export dialog's entries: RVF, RTF, text, Unicode text, HTML, simplified HTML.
enum { ExportUnicodeText = 4 };

struct UserDialogText : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }
    // What the publication holds, its lines separated by "\r" (UTF-8).
    std::string Text() { return QString::fromStdU16String(GetLinearTextW(Editor(), 0, -1)).toStdString(); }
    // The publication exported through the export dialog in the format of that entry.
    QByteArray Exported(const char* name, int entry)
    {
        dialogs.ChooseNextFile(PathOf(name).toStdString(), entry);
        ClickToolButtonOf(window.framePublic->rvActionExport1);
        QFile file(PathOf(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // A UTF-16 text file's text (UTF-8), without its byte order mark and the blanks around it.
    static std::string FromUtf16(const QByteArray& bytes)
    {
        QString text(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2);
        return (text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text).trimmed().toStdString();
    }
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

TEST_F(UserDialogText, TextsToFindAndToReplaceKeepTheirCharacters)
{
    OpenPublication();
    Type(QString::fromUtf8("Řešení a řešení"));
    Press(Qt::Key_Home);

    qv::TReplaceDialog& dialog = OpenSearchDialog(window.framePublic->rvActionReplace1);
    Type(QString::fromUtf8("řešení"));
    Press(Qt::Key_Tab);
    Type(QString::fromUtf8("Решение 解决"));
    dialogs.AnswerNext(qv::mrNo);
    Click(dialog.ReplaceAllButton());
    CloseWithEscape(dialog);
    EXPECT_EQ(Text(), "Решение 解决 a Решение 解决");
    EXPECT_EQ(FromUtf16(Exported("replaced.txt", ExportUnicodeText)), "Решение 解决 a Решение 解决");

    // The Russian word found by its lower case, selected and copied.
    Press(Qt::Key_Home);
    qv::TFindDialog& find = OpenSearchDialog(window.framePublic->rvActionFind1);
    Type(QString::fromUtf8("решение"));
    Click(find.FindNextButton());
    CloseWithEscape(find);
    Press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "Решение");
}

}
