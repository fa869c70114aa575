#include "platform/Dialogs.h"
#include "platform/DialogsTestDouble.h"
#include "platform/Exception.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

TEST(DialogsTest, FilterTextBecomesQtNameFilters)
{
    struct Case {
        const char* filter;
        const char* expected;
    };
    const Case cases[] = {
        {"Model|*.qvm|Model (mxml)|*.mxml", "Model (*.qvm);;Model (mxml) (*.mxml)"},
        {"Obrázky|*.bmp;*.jpg", "Obrázky (*.bmp *.jpg)"},
        {"Model|*.qvm|Dangling", "Model (*.qvm)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(qv::QtNameFilters(c.filter), c.expected);
    }
}

TEST(DialogsTest, ScriptedAnswersComeInOrderAndEveryBoxIsRecorded)
{
    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider use(dialogs);
    dialogs.AnswerNext(qv::mrNo);
    dialogs.AnswerNext(qv::mrYes);
    dialogs.ChooseNextFile(std::nullopt);
    dialogs.ChooseNextFile(std::string("/tmp/a.qvm"));

    qv::ShowMessage("plain");
    EXPECT_EQ(qv::MessageDlg("first?", qv::MsgDlgType::Confirmation, qv::mbYes | qv::mbNo), qv::mrNo);
    EXPECT_EQ(qv::MessageDlg("second?", qv::MsgDlgType::Confirmation, qv::mbYes | qv::mbNo), qv::mrYes);
    qv::FileDialogOptions options;
    options.filter = "Model|*.qvm";
    EXPECT_EQ(qv::PromptForFileName(qv::FileDialogKind::Save, options), std::nullopt);
    EXPECT_EQ(qv::PromptForFileName(qv::FileDialogKind::Open, {}), std::optional<std::string>("/tmp/a.qvm"));

    ASSERT_EQ(dialogs.Boxes().size(), 3u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "plain");
    EXPECT_EQ(dialogs.Boxes()[2].text, "second?");
    ASSERT_EQ(dialogs.FileRequests().size(), 2u);
    EXPECT_EQ(dialogs.FileRequests()[0].kind, qv::FileDialogKind::Save);
    EXPECT_EQ(dialogs.FileRequests()[0].options.filter, "Model|*.qvm");
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST(DialogsTest, UnscriptedQuestionThrowsAndGuardRestoresProvider)
{
    qv::DialogProvider* before = &qv::Dialogs();
    {
        qv::ScriptedDialogs dialogs;
        qv::ScopedDialogProvider use(dialogs);
        EXPECT_EQ(&qv::Dialogs(), &dialogs);
        EXPECT_THROW(qv::MessageDlg("?", qv::MsgDlgType::Confirmation, qv::mbYes | qv::mbNo), qv::Exception);
        EXPECT_THROW(qv::PromptForFileName(qv::FileDialogKind::Open, {}), qv::Exception);
        qv::ShowErrorMessage("error");
        EXPECT_EQ(dialogs.Boxes().back().type, qv::MsgDlgType::Error);
    }
    EXPECT_EQ(&qv::Dialogs(), before);
}

// Presses a button of the Qt box as soon as it is shown: a button by its standard kind, or
// Escape when `button` is NoButton.
void PressWhenShown(QMessageBox::StandardButton button)
{
    QTimer::singleShot(0, [button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        if (button == QMessageBox::NoButton)
            box->reject();
        else
            box->button(button)->click();
    });
}

TEST(DialogsTest, QtBoxReturnsTheButtonPressedOrTheEscapeAnswer)
{
    struct Case {
        qv::MsgDlgButtons buttons;
        QMessageBox::StandardButton press;
        int expected;
    };
    const Case cases[] = {
        {qv::mbYes | qv::mbNo, QMessageBox::Yes, qv::mrYes},
        {qv::mbYes | qv::mbNo, QMessageBox::No, qv::mrNo},
        {qv::mbYes | qv::mbNo, QMessageBox::NoButton, qv::mrNo},
        {qv::mbYes | qv::mbNo | qv::mbCancel, QMessageBox::NoButton, qv::mrCancel},
        {qv::mbOK, QMessageBox::NoButton, qv::mrOk},
        {qv::mbAbort | qv::mbRetry | qv::mbIgnore, QMessageBox::Retry, qv::mrRetry},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        PressWhenShown(c.press);
        EXPECT_EQ(qv::Dialogs().MessageDlg("Otázka?", qv::MsgDlgType::Confirmation, c.buttons), c.expected);
    }
}

}
