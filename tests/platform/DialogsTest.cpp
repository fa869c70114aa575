/*
 * Exercises the dialog layer in two ways: against a scripted provider that answers from queued
 * values and records what it was asked, and against real Qt dialogs. Scripted tests queue the
 * answers first, install the provider for a scope, then call the free functions or dialog objects
 * and read the records. Tests of real dialogs post a zero-delay timer before the blocking call;
 * its callback runs inside the dialog's own event loop, finds the active modal widget and closes
 * it. Filter text conversion is checked from tables with no dialog at all.
 */
#include "platform/Dialogs.h"
#include "platform/DialogsTestDouble.h"
#include "platform/Exception.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QFontDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

TEST(DialogsTest, FilterTextBecomesQtNameFilters)
{
    struct Case {
        const char* filter;
        const char* expected;
    };
    // Filter text is a run of description|patterns pairs: semicolons between patterns become
    // spaces inside Qt's parentheses, and entries are joined by ";;". "Dangling" has no patterns
    // after it, so it gives no entry. Parentheses that differ from the patterns stay part of the
    // description, which is why "Jiné (*.rtf)" with *.doc ends with two groups.
    const Case cases[] = {
        {"Model|*.qvm|Model (mxml)|*.mxml", "Model (*.qvm);;Model (mxml) (*.mxml)"},
        {"Obrázky|*.bmp;*.jpg", "Obrázky (*.bmp *.jpg)"},
        {"Model|*.qvm|Dangling", "Model (*.qvm)"},
        // A description that names its patterns shows them once, as Qt splits them.
        {"ZozaRiza soubory (*.rvf)|*.rvf", "ZozaRiza soubory (*.rvf)"},
        {"Obrázky (*.bmp;*.jpg)|*.bmp;*.jpg|Text (ANSI)|*.txt", "Obrázky (*.bmp *.jpg);;Text (ANSI) (*.txt)"},
        {"Jiné (*.rtf)|*.doc", "Jiné (*.rtf) (*.doc)"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(qv::QtNameFilters(c.filter), c.expected);
    }
}

TEST(DialogsTest, ToolkitButtonsSpeakCzechOnceItsTranslationIsInstalled)
{
    QTranslator* czech = qv::InstallToolkitTranslation("cs");
    ASSERT_NE(czech, nullptr) << "qtbase_cs is missing (scripts/setup.sh installs qt6-translations-l10n)";
    QMessageBox box;
    // Qt marks the access key with an ampersand, so these texts check the Czech mnemonics as well
    // as the words.
    EXPECT_EQ(box.addButton(QMessageBox::Yes)->text(), "&Ano");
    EXPECT_EQ(box.addButton(QMessageBox::No)->text(), "&Ne");
    EXPECT_EQ(box.addButton(QMessageBox::Cancel)->text(), QString::fromUtf8("Zrušit"));
    // The translator acts on the whole application and the caller disposes of it. Left installed,
    // it would keep button texts Czech for tests that run later in the same process.
    QCoreApplication::removeTranslator(czech);
    delete czech;
    EXPECT_EQ(qv::InstallToolkitTranslation("xx"), nullptr) << "a language the system lacks";
}

TEST(DialogsTest, ScriptedAnswersComeInOrderAndEveryBoxIsRecorded)
{
    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider use(dialogs);
    // Answers are taken in the order they were queued: No goes to "first?", Yes to "second?".
    dialogs.AnswerNext(qv::mrNo);
    dialogs.AnswerNext(qv::mrYes);
    // An empty optional means that the user cancels the dialog. That differs from queuing nothing,
    // which makes the request throw.
    dialogs.ChooseNextFile(std::nullopt);
    dialogs.ChooseNextFile(std::string("/tmp/a.qvm"));

    // A plain message uses up no answer: it is recorded as a box, and the queued No is still there
    // for the question that follows.
    qv::ShowMessage("plain");
    EXPECT_EQ(qv::MessageDlg("first?", qv::MsgDlgType::Confirmation, qv::mbYes | qv::mbNo), qv::mrNo);
    EXPECT_EQ(qv::MessageDlg("second?", qv::MsgDlgType::Confirmation, qv::mbYes | qv::mbNo), qv::mrYes);
    qv::FileDialogOptions options;
    options.filter = "Model|*.qvm";
    EXPECT_EQ(qv::PromptForFileName(qv::FileDialogKind::Save, options), std::nullopt);
    EXPECT_EQ(qv::PromptForFileName(qv::FileDialogKind::Open, {}), std::optional<std::string>("/tmp/a.qvm"));

    // One message and two questions make three boxes. File dialogs are recorded in a list of their
    // own and do not count here.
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
        // The guard is declared after the provider, so it is destroyed first: the previous
        // provider is back in place before the scripted one ceases to exist.
        qv::ScriptedDialogs dialogs;
        qv::ScopedDialogProvider use(dialogs);
        EXPECT_EQ(&qv::Dialogs(), &dialogs);
        EXPECT_THROW(qv::MessageDlg("?", qv::MsgDlgType::Confirmation, qv::mbYes | qv::mbNo), qv::Exception);
        EXPECT_THROW(qv::PromptForFileName(qv::FileDialogKind::Open, {}), qv::Exception);
        // An error message offers no choice, so it needs no scripted answer even though the
        // questions above threw.
        qv::ShowErrorMessage("error");
        EXPECT_EQ(dialogs.Boxes().back().type, qv::MsgDlgType::Error);
    }
    EXPECT_EQ(&qv::Dialogs(), before);
}

TEST(DialogsTest, ColourFontAndPictureDialogsAnswerFromTheScript)
{
    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider use(dialogs);
    dialogs.ChooseNextColor(qv::RGB(12, 34, 56));
    dialogs.ChooseNextColor(std::nullopt);
    qv::TFont chosen;
    chosen.Name = "Arial";
    chosen.SetSize(14);
    dialogs.ChooseNextFont(chosen);
    dialogs.ChooseNextFile(std::string("/tmp/pic.png"));

    qv::TColorDialog colorDialog;
    colorDialog.Color = qv::clYellow;
    EXPECT_TRUE(colorDialog.Execute());
    EXPECT_EQ(colorDialog.Color, qv::RGB(12, 34, 56));
    EXPECT_FALSE(colorDialog.Execute());
    EXPECT_EQ(colorDialog.Color, qv::RGB(12, 34, 56)) << "a cancelled dialog keeps the colour";
    // The cancelled run is recorded too. The first request holds yellow, the colour set before
    // Execute, not the answer that later replaced it.
    ASSERT_EQ(dialogs.ColorRequests().size(), 2u);
    EXPECT_EQ(dialogs.ColorRequests()[0], qv::clYellow);

    qv::TFontDialog fontDialog;
    EXPECT_TRUE(fontDialog.Execute());
    EXPECT_EQ(fontDialog.Font, chosen);
    EXPECT_EQ(dialogs.FontRequests().size(), 1u);

    qv::TOpenPictureDialog open;
    EXPECT_NE(open.Options.filter.find("*.bmp"), std::string::npos) << "the picture types are the default filter";
    EXPECT_TRUE(open.Execute());
    EXPECT_EQ(open.FileName(), "/tmp/pic.png");
    EXPECT_EQ(dialogs.FileRequests().back().kind, qv::FileDialogKind::OpenPicture);
    EXPECT_TRUE(dialogs.AllAnswersUsed());

    // The queued answers are used up by now, as the check above confirms, so both dialogs below
    // find nothing to take.
    qv::TSavePictureDialog save;
    EXPECT_THROW(save.Execute(), qv::Exception) << "an unscripted dialog fails the test visibly";
    EXPECT_THROW(qv::TFontDialog().Execute(), qv::Exception);
}

// Presses a button of the Qt box as soon as it is shown: a button by its standard kind, or
// Escape when `button` is NoButton.
void PressWhenShown(QMessageBox::StandardButton button)
{
    // The timer fires only when an event loop runs, here the one the modal box starts, so this
    // function must be called before the box opens. It has returned by then, hence the capture by
    // value.
    QTimer::singleShot(0, [button] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // A failed ASSERT leaves only the lambda, which is enough to keep the null pointer from
        // being used below.
        ASSERT_NE(box, nullptr);
        if (button == QMessageBox::NoButton)
            box->reject();
        else
            box->button(button)->click();
    });
}

TEST(DialogsTest, QtFontDialogNamesAFamilyOfSeveralFoundriesByItsOwnName)
{
    // Qt lists such a family once per foundry ("C059 [urw]"); fonts-urw-base35 has several.
    QString listed;
    // Takes the first family named in the "name [foundry]" form; the isEmpty test keeps later
    // matches from replacing it.
    for (const QString& family : QFontDatabase::families())
        if (listed.isEmpty() && family.endsWith(']') && family.contains(" ["))
            listed = family;
    ASSERT_FALSE(listed.isEmpty()) << "no family of several foundries is installed";
    QTimer::singleShot(0, [listed] {
        auto* dialog = qobject_cast<QFontDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->setCurrentFont(QFont(listed, 14));
        dialog->accept();
    });
    // No scripted provider is installed here, so this opens the Qt dialog and blocks until the
    // timer's callback accepts it.
    const std::optional<qv::TFont> chosen = qv::Dialogs().FontDialog(qv::TFont{});
    ASSERT_TRUE(chosen.has_value());
    // In "C059 [urw]" the last " [" is at index 4, so the expected name is the first four
    // characters, "C059".
    EXPECT_EQ(chosen->Name, listed.left(listed.lastIndexOf(" [")).toStdString());
    EXPECT_EQ(chosen->GetSize(), 14);
}

TEST(DialogsTest, QtBoxReturnsTheButtonPressedOrTheEscapeAnswer)
{
    struct Case {
        qv::MsgDlgButtons buttons;
        QMessageBox::StandardButton press;
        int expected;
    };
    // Rows that press NoButton check the Escape answer: No for a Yes/No box, Cancel where that
    // button exists, and OK where it is the only one.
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

namespace {

// The export dialog's entries: two HTML dialects and two text encodings share their patterns.
const char* const kExportFilter = "ZozaRiza soubory (*.rvf)|*.rvf|Textové soubory (*.txt)|*.txt"
                                  "|Textové soubory - Unicode (*.txt)|*.txt|HTML (*.htm;*.html)|*.htm;*.html"
                                  "|HTML - zjednodušený (*.htm;*.html)|*.htm;*.html";

} // namespace

TEST(DialogsTest, EntriesSharingTheirPatternsAreFound)
{
    struct Case {
        const char* filter;
        bool repeat;
    };
    // The order of patterns within an entry does not matter, so "*.htm;*.html" and "*.html;*.htm"
    // count as a repeat. Sharing only some patterns, as *.htm does with "*.htm;*.html", does not.
    const Case cases[] = {
        {kExportFilter, true},
        {"ZozaRiza soubory (*.rvf)|*.rvf|RTF soubory (*.rtf)|*.rtf", false},
        {"A|*.htm;*.html|B|*.html;*.htm", true},
        {"A|*.htm|B|*.htm;*.html", false},
        {"Obrázky|*.bmp;*.jpg", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter);
        EXPECT_EQ(qv::FilterPatternsRepeat(c.filter), c.repeat);
    }
}

// The file dialog of the toolkit, driven as a user does: the entry chosen comes back as chosen,
// also among entries that share their patterns, which a desktop's own dialog may report as the
// first of them.
TEST(DialogsTest, TheChosenFilterEntryComesBackAmongEntriesOfTheSamePatterns)
{
    struct Case {
        const char* filter;
        int entry; // 1-based
        bool toolkitDialog;
    };
    // In the export filter entry 5 has the patterns of entry 4, and entry 3 those of entry 2, so a
    // lookup by patterns alone would report 4 or 2. Only these rows expect the toolkit's own
    // dialog to be forced.
    const Case cases[] = {
        {kExportFilter, 5, true},
        {kExportFilter, 3, true},
        {"ZozaRiza soubory (*.rvf)|*.rvf|RTF soubory (*.rtf)|*.rtf", 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // The folder is new and empty, so saving as "page" meets no existing file and raises no
        // question about overwriting.
        QTemporaryDir folder;
        qv::FileDialogOptions options;
        options.filter = c.filter;
        options.filterIndex = 1;
        options.initialDir = folder.path().toStdString();
        // Entries count from 1, so a result that is never written stays 0 and fails the check. No
        // row expects the initial entry 1 either.
        int chosen = 0;
        options.chosenFilterIndex = &chosen;
        bool toolkitDialog = false;
        // Capturing by reference works because the callback runs while PromptForFileName below
        // still blocks this loop pass, with its locals alive.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            toolkitDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
            auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (!types || !name) {
                // The dialog must be closed before FAIL leaves the lambda, or its modal loop would
                // go on waiting and the test would hang.
                dialog->reject();
                FAIL() << "no file type box or name box";
            }
            // Combo box indexes start at 0, so entry 5 is index 4. Setting the index does not emit
            // activated, which Qt reserves for a user's choice, so the signal is sent by hand.
            types->setCurrentIndex(c.entry - 1);
            emit types->activated(c.entry - 1);
            name->setText("page");
            // QFileDialog declares accept as protected, so it is called by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        const std::optional<std::string> path = qv::PromptForFileName(qv::FileDialogKind::Save, options);
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(chosen, c.entry);
        EXPECT_EQ(toolkitDialog, c.toolkitDialog);
    }
}

// A handler's failure ends in the application's error box, whatever it throws. A failure while
// that box is shown (in a handler that the box's own event loop runs) is not stacked on it: it
// is shown once the box has closed, and only once however often it comes again meanwhile.
TEST(DialogsTest, GuardedHandlersShowTheirFailuresInTheErrorBox)
{
    struct FailingAgainWhileShown : qv::ScriptedDialogs {
        int MessageDlg(const std::string& text, qv::MsgDlgType type, qv::MsgDlgButtons buttons) override
        {
            // This fails anew during each box, before the box is recorded. The nested Guarded
            // still reports failure at once, although showing its message has to wait.
            EXPECT_FALSE(qv::Guarded([] { throw qv::Exception("again"); }));
            return ScriptedDialogs::MessageDlg(text, type, buttons);
        }
    } dialogs;
    qv::ScopedDialogProvider use(dialogs);
    EXPECT_TRUE(qv::Guarded([] {}));
    EXPECT_FALSE(qv::Guarded([] { throw qv::Exception("Soubor nelze přečíst"); }));
    EXPECT_FALSE(qv::Guarded([] { throw 42; }));
    // The boxes are the first failure, "again" once, and the thrown int.
    ASSERT_EQ(dialogs.Boxes().size(), 3u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "Soubor nelze přečíst");
    EXPECT_EQ(dialogs.Boxes()[0].type, qv::MsgDlgType::Error);
    EXPECT_EQ(dialogs.Boxes()[1].text, "again");
    // An int carries no message, so the test asks only for some text, not for its wording.
    EXPECT_FALSE(dialogs.Boxes()[2].text.empty());
    EXPECT_EQ(dialogs.Boxes()[2].type, qv::MsgDlgType::Error);
}

// A box that fails to show, whatever it throws, leaves the error on the error stream and the
// next error its own box: the count of open boxes does not stay up.
TEST(DialogsTest, AnErrorBoxThatFailsToShowLeavesTheNextOneShown)
{
    struct FailingFirstBox : qv::ScriptedDialogs {
        int MessageDlg(const std::string& text, qv::MsgDlgType type, qv::MsgDlgButtons buttons) override
        {
            const int result = ScriptedDialogs::MessageDlg(text, type, buttons);
            // The base call has already recorded the box, so the size is 1 during the first box
            // only and the second one closes normally. An int is thrown so that a handler for
            // exception classes alone would not catch it.
            if (Boxes().size() == 1)
                throw 1;
            return result;
        }
    } dialogs;
    qv::ScopedDialogProvider use(dialogs);
    EXPECT_FALSE(qv::Guarded([] { throw qv::Exception("První chyba"); }));
    EXPECT_FALSE(qv::Guarded([] { throw qv::Exception("Druhá chyba"); }));
    // The first box counts although it threw. Were it still taken as open, the second error would
    // be held back and the size would stay 1.
    ASSERT_EQ(dialogs.Boxes().size(), 2u);
    EXPECT_EQ(dialogs.Boxes()[1].text, "Druhá chyba");
}
