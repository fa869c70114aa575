/*
 * Drives the real main window and its smaller companion windows through their actions, events and
 * public methods, then checks the visible state. Message boxes and file dialogs are answered from
 * a script queued before the command runs, and the requests they received are inspected
 * afterwards. Ending the process is replaced by recording the exit code, so one window can be
 * closed repeatedly within a test. Much of the checking follows the ModelModified flag: edits set
 * it, a successful save or a new model clears it, and New and closing consult it before asking to
 * save. The tests at the end work with simulated clicks and key presses, including inside modal
 * windows.
 */
#include "app/ModelEditor.h"
#include "app/UserWindow.h"
#include "app/unitFrameGraph.h"
#include "app/unitCalculator.h"
#include "app/unitGraphSize.h"
#include "app/unitModel.h"
#include "app/unitParameters.h"
#include "app/unitTrace.h"
#include "app/zorGraph.h"
#include "app/zorVersion.h"

#include "platform/DialogsTestDouble.h"
#include "platform/Exception.h"
#include "script/fs_iinterpreter.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QUrl>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Gives each test a fresh window, a temporary folder and its own dialog script. Member order
// matters: the dialog provider is installed before the window is built and, as members are
// destroyed in reverse, is removed only after the window is gone.
class ModelWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // Closing the window would otherwise end the test program itself. Recording the code also
        // lets a test tell a refused close, which leaves the list empty, from an exit with code 0.
        window.ProcessExit = [this](int code) { exitCodes.push_back(code); };
    }

    QString PathOf(const char* name) const { return folder.filePath(name); }

    // Types a character into the editor as the user would.
    void Type(const QString& text)
    {
        // The editor receives the character through the text argument; the key code stays
        // Qt::Key_A whatever is typed. sendEvent delivers at once, so the result can be checked on
        // the next line.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, text);
        QApplication::sendEvent(window.codeEditor, &press);
    }

    // Closes the window as its close box does; true when the close went ahead.
    bool Close()
    {
        // A new event starts out accepted, so the result is false only if the window ignores it.
        // Sending it directly skips the hiding that QWidget::close() does, so the window can be
        // used again afterwards.
        QCloseEvent event;
        QApplication::sendEvent(&window, &event);
        return event.isAccepted();
    }

    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider useDialogs {dialogs};
    QTemporaryDir folder;
    TformModel window;
    std::vector<int> exitCodes;
};

TEST_F(ModelWindowTest, WindowAndComponents)
{
    EXPECT_EQ(TformModel::Instance(), &window);
    EXPECT_EQ(window.windowTitle(), "Quorvix");
    EXPECT_EQ(window.size(), QSize(800, 601));
    // The lookup goes by object name and accepts any QObject, since the list mixes widgets with
    // objects such as the action list.
    for (const char* name : {"PageControl1", "ToolBar1", "cbLang", "Splitter1", "codeEditor", "ToolBar3", "Gauge1",
             "tbErrorStatus", "panelVystup", "ToolBar2", "ScrollBarWait", "btnRun", "btnPause", "StatusBar1",
             "mainMenuModel", "alModel"}) {
        SCOPED_TRACE(name);
        EXPECT_NE(window.findChild<QObject*>(name), nullptr);
    }

    ASSERT_EQ(window.PageControl1->count(), 3);
    // The trailing blanks are part of the captions and are compared exactly.
    EXPECT_EQ(window.PageControl1->tabText(0), "Model  ");
    EXPECT_EQ(window.PageControl1->tabText(1), QString::fromUtf8("Grafický výstup  "));
    EXPECT_EQ(window.PageControl1->tabText(2), QString::fromUtf8("Textový editor  "));
    for (int page = 0; page < 3; ++page)
        EXPECT_FALSE(window.PageControl1->tabIcon(page).isNull());
    EXPECT_EQ(window.PageControl1->currentIndex(), 0);

    ASSERT_EQ(window.cbLang->count(), 4);
    EXPECT_EQ(window.cbLang->itemText(0), "Pascal");
    EXPECT_EQ(window.cbLang->itemText(3), "Visual Basic");
    EXPECT_EQ(window.cbLang->currentIndex(), 0);
    EXPECT_GE(window.cbLang->width(), 89) << "wider only where its texts need it";
    EXPECT_EQ(window.Gauge1->size(), QSize(100, 22));
    EXPECT_FALSE(window.Gauge1->isTextVisible());
    EXPECT_EQ(window.Gauge1->value(), 0);
    EXPECT_EQ(window.ScrollBarWait->maximum(), 100);
    EXPECT_EQ(window.ScrollBarWait->width(), 128);
    EXPECT_EQ(window.ScrollBarWait->toolTip(), QString::fromUtf8("Rychlost výpočtu"));
    // The run and pause buttons have no behaviour of their own: each shows its default action, so
    // enabling or changing the action changes the button too.
    EXPECT_EQ(window.btnRun->defaultAction(), window.aModelStart);
    EXPECT_EQ(window.btnPause->defaultAction(), window.aModelStop);
    EXPECT_TRUE(window.tbErrorStatus->isReadOnly());
    EXPECT_EQ(window.codeEditor->parentWidget(), static_cast<QWidget*>(window.Splitter1));
}

TEST_F(ModelWindowTest, ScriptObjectSearchesUnitsBesideTheProgram)
{
    ASSERT_NE(window.fsScript1, nullptr);
    EXPECT_EQ(window.fsScript1->SyntaxType, "PascalScript");
    // applicationDirPath() returns no trailing slash, so one is added here. The order of the paths
    // is checked as well as their content.
    std::string folder = QCoreApplication::applicationDirPath().toStdString() + "/";
    const qv::TStringList& paths = window.fsScript1->UnitSearchPaths;
    ASSERT_EQ(paths.Count(), 3);
    EXPECT_EQ(paths[0], "");
    EXPECT_EQ(paths[1], folder);
    EXPECT_EQ(paths[2], folder + "unit");
}

TEST_F(ModelWindowTest, StatusBarPanels)
{
    const int widths[] = {160, 220, 250};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(window.StatusPanels[i]->width(), widths[i]);
    }
    // The first three panels have fixed widths that hold before the window is shown. The fourth
    // takes what the layout leaves, so it is measured only after show().
    window.show();
    EXPECT_GE(window.StatusPanels[3]->width(), 80);
    EXPECT_TRUE(window.StatusPanels[3]->alignment() & Qt::AlignRight);
    EXPECT_EQ(window.StatusPanelText(1), " Model: undefined");
    EXPECT_EQ(window.StatusPanelText(2), " Status: edit model");
    // The program's own file version, or the initial text when it has none.
    TFileVersionInfo info;
    ReadFileVersionInfo(QCoreApplication::applicationFilePath().toStdString(), info);
    // The test program may or may not carry version information, so the expected text is worked
    // out the same way for both cases. The trailing blanks belong to it.
    QString expected = info.FileVersion.empty() ? TformModel::InitialVersionText()
                                                : "Verze: " + QString::fromStdString(info.FileVersion) + "         ";
    EXPECT_EQ(window.StatusPanelText(3).toStdString(), expected.toStdString());
    EXPECT_EQ(TformModel::InitialVersionText(), "Verze 1.0       ");
}

TEST_F(ModelWindowTest, ActionsOfTheActionList)
{
    // One row per action. The image number is compared through the imageIndex property, because a
    // QIcon cannot tell which picture it came from; an empty shortcut means that the action must
    // have none.
    struct Row {
        QAction* action;
        const char* name;
        const char* category;
        const char* caption;
        const char* hint;
        int image;
        QKeySequence shortcut;
    };
    const Row rows[] = {
        {window.aNew, "aNew", "Soubor", "Nový model", "Nový model", 0, {}},
        {window.aOpen, "aOpen", "Soubor", "Otevřít model ...", "Otevřít model ...", 1, {}},
        {window.aSave1, "aSave1", "Soubor", "Uložit model", "Uložit model", 2, {}},
        {window.aSave2, "aSave2", "Soubor", "Uložit model jako ...", "Uložit model jako ...", 3, {}},
        {window.aKalkulacka, "aKalkulacka", "Model", "Kalkulačka", "Kalkulačka", 4, {}},
        {window.aKompilace, "aKompilace", "Model", "Kompilace", "Kompilace modelu", 5, {}},
        {window.aModelStart, "aModelStart", "Model", "Start model", "Nový start modelu", 6, {}},
        {window.aModelStop, "aModelStop", "Model", "Model stop", "Pokračovat", 7, {}},
        {window.aEditParameters, "aEditParameters", "Model", "Editace parametrů", "Parametry modelu", 12, {}},
        {window.aPaste, "aPaste", "Edit", "&Paste", "Paste", 9, QKeySequence("Ctrl+V")},
        {window.aCut, "aCut", "Edit", "Cu&t", "Cut", 10, QKeySequence("Ctrl+X")},
        {window.aCopy, "aCopy", "Edit", "&Copy", "Copy", 11, QKeySequence("Ctrl+C")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // ASSERT leaves the test here, since the checks below would go through a null pointer.
        ASSERT_NE(row.action, nullptr);
        EXPECT_EQ(row.action->objectName(), row.name);
        EXPECT_EQ(row.action->parent(), window.alModel);
        EXPECT_EQ(row.action->property("category").toString(), QString::fromUtf8(row.category));
        EXPECT_EQ(row.action->text(), QString::fromUtf8(row.caption));
        EXPECT_EQ(row.action->toolTip(), QString::fromUtf8(row.hint));
        EXPECT_EQ(row.action->property("imageIndex").toInt(), row.image);
        EXPECT_FALSE(row.action->icon().isNull());
        EXPECT_EQ(row.action->shortcut(), row.shortcut);
    }
    EXPECT_EQ(window.aPaste->statusTip(), "Inserts Clipboard contents");
    EXPECT_EQ(window.aCopy->statusTip(), "Copies the selection and puts it on the Clipboard");
}

TEST_F(ModelWindowTest, MainMenu)
{
    QList<QAction*> menus = window.mainMenuModel->actions();
    ASSERT_EQ(menus.size(), 3);
    EXPECT_EQ(menus[0]->text(), "Soubor");
    EXPECT_EQ(menus[1]->text(), "Zobrazit");
    EXPECT_EQ(menus[2]->text(), QString::fromUtf8("Nápověda"));

    QList<QAction*> file = window.miSoubor->actions();
    ASSERT_EQ(file.size(), 5);
    EXPECT_EQ(file[0], window.aNew);
    EXPECT_EQ(file[3], window.aSave2);
    EXPECT_EQ(file[4]->text(), "Konec programu");
    EXPECT_FALSE(file[4]->icon().isNull());

    QList<QAction*> view = window.miZobrazit->actions();
    ASSERT_EQ(view.size(), 3);
    EXPECT_EQ(view[0]->text(), "Model");
    EXPECT_EQ(view[1]->text(), QString::fromUtf8("Grafický výstup  "));
    EXPECT_EQ(view[2]->text(), QString::fromUtf8("Textový editor"));
    // The pages are visited from last to first because page 0 is already showing: triggering its
    // entry first would pass even if it did nothing.
    view[2]->trigger();
    EXPECT_EQ(window.PageControl1->currentIndex(), 2);
    view[1]->trigger();
    EXPECT_EQ(window.PageControl1->currentIndex(), 1);
    view[0]->trigger();
    EXPECT_EQ(window.PageControl1->currentIndex(), 0);

    ASSERT_EQ(window.miNapoveda->actions().size(), 1);
    EXPECT_EQ(window.miNapoveda->actions()[0]->text(), QString::fromUtf8("On-line nápověda"));
}

TEST_F(ModelWindowTest, GraphWorkspaceLivesInTheOutputPage)
{
    ASSERT_NE(window.GraphFrame, nullptr);
    EXPECT_EQ(window.GraphFrame->parentWidget(), window.panelVystup);
    ASSERT_EQ(window.GraphFrame->Panels().size(), 1u);
    EXPECT_EQ(window.GraphFrame->Panels()[0]->PanelPosition, 1);
    EXPECT_EQ(window.GraphFrame->CurrentGraph()->nazevGrafu(), "Graf 1");

    // A layout command of the workspace marks the model; New starts again from one graph.
    window.GraphFrame->VariableNames = {"--no variable--", "x"};
    window.GraphFrame->aAddRightGraph->trigger();
    EXPECT_TRUE(window.ModelModified);
    EXPECT_EQ(window.GraphFrame->Panels().size(), 2u);
    window.MarkModelEdited();
    EXPECT_TRUE(window.GraphFrame->VariableNames.empty());
    // NewModel resets without a question even though the model is marked here. The question
    // belongs to the aNew action, and an unscripted box is not expected in this test.
    window.NewModel();
    EXPECT_EQ(window.GraphFrame->Panels().size(), 1u);
    EXPECT_FALSE(window.ModelModified);
}

TEST_F(ModelWindowTest, NewModelState)
{
    EXPECT_EQ(window.codeEditor->ModelLines(), ModelText::NewModelSkeleton());
    EXPECT_TRUE(window.ModelFileName.isEmpty());
    EXPECT_FALSE(window.ModelModified);
    EXPECT_FALSE(window.aModelStart->isEnabled());
    EXPECT_FALSE(window.aModelStop->isEnabled());
    EXPECT_EQ(window.aModelStop->toolTip(), QString::fromUtf8("Pokračovat"));

    // A typed character marks the model; New empties it again without asking when unmodified.
    window.codeEditor->SetCaret(1, 1);
    Type("x");
    EXPECT_TRUE(window.ModelModified);
    // The answer must be queued before the trigger, since the question is asked while the action
    // runs. With No the typed character is dropped and the skeleton comes back.
    dialogs.AnswerNext(qv::mrNo);
    window.aNew->trigger();
    EXPECT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "Přejete si uložit aktuální model?");
    EXPECT_EQ(dialogs.Boxes()[0].buttons, qv::mbYes | qv::mbNo);
    EXPECT_FALSE(window.ModelModified);
    EXPECT_EQ(window.codeEditor->ModelLines(), ModelText::NewModelSkeleton());
    EXPECT_EQ(window.StatusPanelText(1), " Model: undefined");
}

TEST_F(ModelWindowTest, LanguageSwitchMarksTheModelEvenWithTheTextUnchanged)
{
    // These four lines put the window in the state of a compiled model, so that each reset checked
    // below is a real change and not just the initial value.
    window.Gauge1->setValue(100);
    window.aModelStart->setEnabled(true);
    window.SetStopContinueFace(false);
    window.SetStatusPanelText(2, " Status: Compile");

    // Qt emits activated only when a user picks an entry; setCurrentIndex would not send it. The
    // signal is raised by hand to take the user's path, and the text stays the same while the
    // model is marked.
    emit window.cbLang->activated(3);
    EXPECT_TRUE(window.ModelModified);
    EXPECT_FALSE(window.aModelStart->isEnabled());
    EXPECT_FALSE(window.aModelStop->isEnabled());
    EXPECT_EQ(window.aModelStop->property("imageIndex").toInt(), 7);
    EXPECT_EQ(window.Gauge1->value(), 0);
    EXPECT_EQ(window.StatusPanelText(2), " Status: edit model");
    EXPECT_EQ(window.codeEditor->Language(), 3);
    EXPECT_EQ(window.codeEditor->ModelLines(), ModelText::NewModelSkeleton());
}

TEST_F(ModelWindowTest, AskSaveModelAnswers)
{
    struct Case {
        const char* what;
        bool modified;
        bool hasFileName;
        int answer;              // mrNone: no question expected
        bool dialogShown;
        bool dialogChoosesFile;
        bool saved;
    };
    // Each row gives the starting state, the scripted answers and the outcome. Closing the box
    // counts as No, and a file is written only for Yes with a name that is either known already or
    // chosen in the dialog.
    const Case cases[] = {
        {"unmodified asks nothing", false, false, qv::mrNone, false, false, false},
        {"No saves nothing", true, true, qv::mrNo, false, false, false},
        {"closing the box saves nothing", true, true, qv::mrCancel, false, false, false},
        {"Yes saves to the file name", true, true, qv::mrYes, false, false, true},
        {"Yes without a name asks for one", true, false, qv::mrYes, true, true, true},
        {"Yes with a cancelled dialog saves nothing", true, false, qv::mrYes, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A script per row replaces the fixture's, so box and request counts start from zero. It
        // is declared before the provider that refers to it and therefore outlives it.
        qv::ScriptedDialogs script;
        qv::ScopedDialogProvider use(script);
        QString target = PathOf("ask.qvm");
        // The rows share one target, so a file left by an earlier row would make a row that saves
        // nothing fail the exists check.
        QFile::remove(target);
        // NewModel also clears the file name left by the row before; without that, the rows meant
        // to open the file dialog would save straight to the old name. The two states are set
        // after it because it resets both.
        window.NewModel();
        if (c.hasFileName)
            window.ModelFileName = target;
        window.ModelModified = c.modified;
        // An answer is queued only when a question is expected, because AllAnswersUsed below fails
        // if one is left over.
        if (c.answer != qv::mrNone)
            script.AnswerNext(c.answer);
        if (c.dialogShown)
            script.ChooseNextFile(c.dialogChoosesFile ? std::optional<std::string>(target.toStdString()) : std::nullopt);

        window.AskSaveModel();
        EXPECT_EQ(script.Boxes().size(), c.answer == qv::mrNone ? 0u : 1u);
        EXPECT_EQ(script.FileRequests().size(), c.dialogShown ? 1u : 0u);
        EXPECT_EQ(QFile::exists(target), c.saved);
        // The flag falls only when a save really happened: an unmodified model stays unmodified,
        // and a refused or cancelled save leaves a modified one marked.
        EXPECT_EQ(window.ModelModified, c.modified && !c.saved);
        EXPECT_TRUE(script.AllAnswersUsed());
    }
}

TEST_F(ModelWindowTest, SaveWithCancelledDialogKeepsTheModelModified)
{
    window.MarkModelEdited();
    // An empty optional stands for a cancelled file dialog; a path stands for a chosen file.
    dialogs.ChooseNextFile(std::nullopt);
    window.aSave1->trigger();
    ASSERT_EQ(dialogs.FileRequests().size(), 1u);
    const qv::FileDialogOptions& options = dialogs.FileRequests()[0].options;
    EXPECT_EQ(options.filter, "Model|*.qvm");
    EXPECT_EQ(options.defaultExt, "*.qvm");
    // The folder offered depends on the current directory at run time, so the expected value is
    // derived from it instead of being written out.
    EXPECT_EQ(QString::fromStdString(options.initialDir), QDir::current().filePath("model"));
    EXPECT_TRUE(window.ModelModified);

    // So closing still asks.
    dialogs.AnswerNext(qv::mrNo);
    EXPECT_TRUE(Close());
    EXPECT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(exitCodes, std::vector<int> {0});
}

TEST_F(ModelWindowTest, SaveAndSaveAs)
{
    window.MarkModelEdited();
    dialogs.ChooseNextFile(PathOf("a.qvm").toStdString());
    window.aSave1->trigger();
    EXPECT_TRUE(QFile::exists(PathOf("a.qvm")));
    EXPECT_FALSE(window.ModelModified);
    // The status panel shows the bare file name, while ModelFileName keeps the whole path.
    EXPECT_EQ(window.StatusPanelText(1), " Model: a.qvm");

    // With a file name, Save asks nothing.
    window.MarkModelEdited();
    window.aSave1->trigger();
    // The count is still the one request from the first save, which shows that no second dialog
    // was opened.
    EXPECT_EQ(dialogs.FileRequests().size(), 1u);
    EXPECT_FALSE(window.ModelModified);

    // Save as presets the dialog with the file name; cancelling changes nothing.
    window.MarkModelEdited();
    dialogs.ChooseNextFile(std::nullopt);
    window.aSave2->trigger();
    ASSERT_EQ(dialogs.FileRequests().size(), 2u);
    // Request 0 came from the first save, so Save as is request 1. It carries the full path of the
    // current file.
    EXPECT_EQ(QString::fromStdString(dialogs.FileRequests()[1].options.fileName), PathOf("a.qvm"));
    EXPECT_TRUE(window.ModelModified);
    dialogs.ChooseNextFile(PathOf("b.qvm").toStdString());
    window.aSave2->trigger();
    EXPECT_EQ(window.ModelFileName, PathOf("b.qvm"));
    EXPECT_FALSE(window.ModelModified);
}

TEST_F(ModelWindowTest, CommandErrorsGoToTheErrorBox)
{
    // With a file name set, Save skips the dialog and goes straight to writing. The folder does
    // not exist, so creating the file fails, and the error arrives in a message box instead of
    // leaving the action as an exception.
    window.ModelFileName = PathOf("no-such-folder/m.qvm");
    window.MarkModelEdited();
    window.aSave1->trigger();
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].type, qv::MsgDlgType::Error);
    EXPECT_NE(dialogs.Boxes()[0].text.find("Cannot create file"), std::string::npos);
    EXPECT_TRUE(window.ModelModified);
}

TEST_F(ModelWindowTest, CloseAsksThenEndsTheProcess)
{
    struct Case {
        const char* what;
        int answer;
        bool dialogShown;
        bool ends;
    };
    const Case cases[] = {
        {"No ends without saving", qv::mrNo, false, true},
        {"closing the question ends without saving", qv::mrCancel, false, true},
        {"Yes and a cancelled dialog keeps the program and the model", qv::mrYes, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same window is closed once per row, so codes recorded by the row before have to be
        // cleared first.
        exitCodes.clear();
        window.NewModel();
        window.MarkModelEdited();
        qv::ScriptedDialogs script;
        qv::ScopedDialogProvider use(script);
        script.AnswerNext(c.answer);
        if (c.dialogShown)
            script.ChooseNextFile(std::nullopt);
        EXPECT_EQ(Close(), c.ends);
        // A close that goes ahead records exactly one exit code, 0. A refused one must record
        // nothing, as the process would otherwise end with the model unsaved.
        EXPECT_EQ(exitCodes, c.ends ? std::vector<int> {0} : std::vector<int> {});
        if (!c.ends) {
            EXPECT_TRUE(window.ModelModified);
        }
        EXPECT_TRUE(script.AllAnswersUsed());
    }
    // An unmodified model closes without a question.
    exitCodes.clear();
    window.NewModel();
    EXPECT_TRUE(Close());
    EXPECT_EQ(exitCodes, std::vector<int> {0});
}

TEST_F(ModelWindowTest, FailedSaveWhileClosingKeepsTheProgramOpen)
{
    window.ModelFileName = PathOf("no-such-folder/m.qvm");
    window.MarkModelEdited();
    dialogs.AnswerNext(qv::mrYes);
    EXPECT_FALSE(Close());
    EXPECT_TRUE(exitCodes.empty());
    // Box 0 is the question whether to save and box 1 the error from the failed write. The model
    // stays marked, so the next close asks again and needs its own answer.
    ASSERT_EQ(dialogs.Boxes().size(), 2u);
    EXPECT_EQ(dialogs.Boxes()[1].type, qv::MsgDlgType::Error);
    EXPECT_TRUE(window.ModelModified);

    // Once the model can be saved, the close goes ahead.
    window.ModelFileName = PathOf("m.qvm");
    dialogs.AnswerNext(qv::mrYes);
    EXPECT_TRUE(Close());
    EXPECT_TRUE(QFile::exists(PathOf("m.qvm")));
    EXPECT_EQ(exitCodes, std::vector<int> {0});
}

TEST_F(ModelWindowTest, CheckErrorGoesToTheStripAndTheCaret)
{
    // First section line on editor line 2 (index 1) in the skeleton.
    window.ShowCheckError("", "Identifier expected", 5, 3);
    EXPECT_EQ(window.tbErrorStatus->StatusText(), "Identifier expected");
    EXPECT_EQ(window.codeEditor->CaretLine(), 4);
    EXPECT_EQ(window.codeEditor->CaretColumn(), 5);

    window.codeEditor->SetModelLines({"", ModelText::SectionLine(0), "var a: Integer", "b := ;"});
    // Another page is brought to the front first, so the page check below shows that reporting an
    // error returns to the model page.
    window.SetActivePage(1);
    window.ShowCheckError("unit1", "Expression expected", 6, 3);
    EXPECT_EQ(window.tbErrorStatus->StatusText(), "unit1: Expression expected");
    EXPECT_EQ(window.codeEditor->CaretLine(), 4);
    EXPECT_EQ(window.codeEditor->CaretColumn(), 6);
    EXPECT_EQ(window.PageControl1->currentIndex(), 0);

    // The script object's error fields: position text "line:column", empty for none.
    window.ShowCheckError(std::string(), std::string("Undeclared identifier: 'b'"), std::string("3:2"));
    EXPECT_EQ(window.tbErrorStatus->StatusText(), "Undeclared identifier: 'b'");
    EXPECT_EQ(window.codeEditor->CaretLine(), 4);
    EXPECT_EQ(window.codeEditor->CaretColumn(), 2);
    window.ShowCheckError(std::string("u.pas"), std::string("Error"), std::string());
    EXPECT_EQ(window.tbErrorStatus->StatusText(), "u.pas: Error");
    EXPECT_EQ(window.codeEditor->CaretLine(), 1);
    EXPECT_EQ(window.codeEditor->CaretColumn(), 1);
    // A position that is no number raises, with the message already shown.
    EXPECT_THROW(window.ShowCheckError(std::string(), std::string("Bad"), std::string("x")), qv::Exception);
    EXPECT_EQ(window.tbErrorStatus->StatusText(), "Bad");

    // The check text in the selected language.
    EXPECT_EQ(window.BuildCheckText(), "//\r\nvar a: Integer\r\nb := ;\r\nend.\r\n");
}

}

namespace {

TEST_F(ModelWindowTest, ClipboardActionsWorkOnTheFocusedEditor)
{
    window.show();
    // Qt reports a focus widget only for the active window, and the clipboard actions look for
    // their target through the focus.
    QApplication::setActiveWindow(&window);
    window.codeEditor->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(window.codeEditor));
    window.codeEditor->SetModelLines({"abc", "x"});
    // setSelection counts lines and columns from 0, while SetCaret counts from 1. The caret at (2,
    // 2) is thus right behind the "x", and pasting "abc" there makes "xabc".
    window.codeEditor->setSelection(0, 0, 0, 3);
    window.aCopy->trigger();
    window.codeEditor->SetCaret(2, 2);
    window.aPaste->trigger();
    EXPECT_EQ(window.codeEditor->ModelLines(), (ModelText::Lines {"abc", "xabc"}));
    EXPECT_TRUE(window.ModelModified);
    // Selects only the leading "x" of the second line. The cut leaves "abc" in the editor and puts
    // "x" on the clipboard, which is what the line edit receives below.
    window.codeEditor->setSelection(1, 0, 1, 1);
    window.aCut->trigger();
    EXPECT_EQ(window.codeEditor->ModelLines(), (ModelText::Lines {"abc", "abc"}));

    // Any focused edit control: a line edit takes the same clipboard text.
    auto* line = new QLineEdit(window.TabSheet1);
    line->show();
    line->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(line));
    window.aPaste->trigger();
    EXPECT_EQ(line->text(), "x");
    delete line;
}

TEST_F(ModelWindowTest, WindowShortcutsWinOverTheEditorsKeys)
{
    // Qt sends ShortcutOverride before it fires a shortcut. A widget that accepts it keeps the key
    // for itself, so the three keys of the clipboard actions must be left unaccepted by the
    // editor, while keys such as Ctrl+Z stay with it.
    auto editorTakes = [&](QKeyCombination key) {
        QKeyEvent event(QEvent::ShortcutOverride, key.key(), key.keyboardModifiers());
        // Events start out accepted, so without this an editor that did nothing would seem to take
        // every key.
        event.ignore();
        QApplication::sendEvent(window.codeEditor, &event);
        return event.isAccepted();
    };
    EXPECT_FALSE(editorTakes(Qt::CTRL | Qt::Key_C));
    EXPECT_FALSE(editorTakes(Qt::CTRL | Qt::Key_X));
    EXPECT_FALSE(editorTakes(Qt::CTRL | Qt::Key_V));
    EXPECT_TRUE(editorTakes(Qt::CTRL | Qt::Key_Z));
    EXPECT_TRUE(editorTakes(Qt::NoModifier | Qt::Key_A));
}

TEST_F(ModelWindowTest, UserPageSwitchRefreshesTheGraphsButProgramSwitchesDoNot)
{
    // A hidden panel is freed by the refresh that the user's switch to the graph page runs.
    window.GraphFrame->AddGraph(2);
    window.GraphFrame->Panels().back()->setVisible(false);
    // SetActivePage is the program's own switch: the hidden panel is still counted afterwards, so
    // no refresh ran.
    window.SetActivePage(1);
    EXPECT_EQ(window.GraphFrame->Panels().size(), 2u);
    // Going back to page 0 is needed because selecting the page already showing is no change and
    // would trigger nothing. The tab bar then stands in for the user's click.
    window.SetActivePage(0);
    window.PageControl1->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(window.GraphFrame->Panels().size(), 1u);
}

// Receives the address that would otherwise open a browser. QDesktopServices calls the slot by its
// name, which needs Q_OBJECT here and the generated moc file included at the end.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls.append(url); }
};

TEST_F(ModelWindowTest, OnlineHelpOpensTheProductPage)
{
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler("https", &catcher, "Open");
    window.miHelp->trigger();
    // The catcher lives on the stack, so the handler is removed before it goes out of scope; later
    // https addresses would otherwise reach a dead object.
    QDesktopServices::unsetUrlHandler("https");
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0].toString().toStdString(), TformModel::ProductWebPage());
    EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST(SmallWindowsTest, CalculatorParametersAndTraceWindows)
{
    TformCalculator calculator;
    TformParameters parameters;
    TformTrace trace;
    // Each window makes itself available through Instance() when it is constructed, so the address
    // must be that of the local object.
    EXPECT_EQ(TformCalculator::Instance(), &calculator);
    EXPECT_EQ(TformParameters::Instance(), &parameters);
    EXPECT_EQ(TformTrace::Instance(), &trace);
    EXPECT_EQ(calculator.windowTitle(), QString::fromUtf8(" Kalkulátor"));
    EXPECT_EQ(parameters.windowTitle(), " Parametry modelu");
    EXPECT_EQ(trace.windowTitle(), " Trace");
    EXPECT_EQ(calculator.size(), QSize(351, 138));
    EXPECT_EQ(parameters.size(), QSize(307, 331));
    EXPECT_EQ(trace.size(), QSize(385, 294));
    EXPECT_TRUE(calculator.isModal());
    EXPECT_TRUE(parameters.isModal());
    EXPECT_FALSE(trace.isModal());
    EXPECT_TRUE(trace.windowFlags() & Qt::WindowStaysOnTopHint);
    // The window type shares its bits with the hint flags, so the mask is needed before comparing
    // it with Qt::Tool.
    EXPECT_EQ(calculator.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
}

}

// ---- The workbench's windows as a user meets them ----------------------------------------------

namespace {

// GoogleTest names a suite after its fixture class, so this empty type gives the tests below a
// suite of their own while using everything in UserWindow.
struct WorkbenchUser : UserWindow {};

}

TEST_F(WorkbenchUser, TheLanguageBoxShowsEachLanguageWhole)
{
    QComboBox* box = window.cbLang;
    QStyleOptionComboBox option;
    // initFrom fills in only the general widget state such as size, font and direction. The two
    // settings specific to a combo box are set by hand so that the style reserves the same room as
    // for the real box.
    option.initFrom(box);
    option.editable = false;
    option.frame = true;
    // The box's own width includes the frame and the arrow, so the texts are measured against the
    // edit field that the style leaves between them.
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
    for (int i = 0; i < box->count(); ++i)
        EXPECT_LE(box->fontMetrics().horizontalAdvance(box->itemText(i)), field.width()) << box->itemText(i).toStdString();
}

TEST_F(WorkbenchUser, EnterInTheParametersAndPictureSizeWindowsPressesNoButton)
{
    TformParameters parameters;
    // The checks run inside a callback, where a failed ASSERT leaves only the callback. The flag
    // set at its end catches that case, as well as a modal window that never opened.
    bool acted = false;
    // The callback has to be registered before the click, because a modal window keeps the click
    // from returning until it is closed.
    WhenModal([&](QWidget& modal) {
        ASSERT_EQ(&modal, &parameters);
        Click(parameters.paramListEditor->viewport());
        Press(Qt::Key_Return);
        EXPECT_TRUE(parameters.isVisible()) << "Enter closed the parameters window";
        acted = true;
    });
    ClickToolButtonOf(window.aEditParameters);
    EXPECT_TRUE(acted);

    // The picture size window of "Graf": the size typed stays until OK is pressed.
    TformGraphSize size;
    // The main window is made active again after the first modal window, so the clicks that follow
    // reach it.
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    OpenPublication();
    acted = false;
    WhenModal([&](QWidget& modal) {
        ASSERT_EQ(&modal, &size);
        Click(size.tbGraphWidth);
        // Selects the old width so that the typed digits replace it; otherwise "640" would be
        // added to the number already there.
        Press(Qt::Key_A, Qt::ControlModifier);
        Type("640");
        Press(Qt::Key_Return);
        EXPECT_TRUE(size.isVisible()) << "Enter closed the size window";
        Click(size.btnOK);
        acted = true;
    });
    Click(window.framePublic->btnInsertGraph);
    EXPECT_TRUE(acted);
    EXPECT_EQ(size.tbGraphWidth->text(), "640");
}

#include "ModelWindowTest.moc"
