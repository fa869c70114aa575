// The model page as a user meets it: closing the program with a model not saved, characters
// typed and pasted into the model editor that the model file cannot hold, the editor's
// automatic indentation in each language, and the calculator and the parameters window over a
// running model, through key and mouse events into the shown main window and the saved file
// read back.
#include "UserWindow.h"

#include "app/ModelEditor.h"
#include "app/unitCalculator.h"
#include "app/unitFrameGraph.h"
#include "app/unitGraph.h"
#include "app/unitParameters.h"
#include "app/zorGraph.h"
#include "platform/CodePage.h"
#include "platform/Messages.h"
#include "platform/QtConvert.h"
#include "script/fs_iinterpreter.h"

#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolBar>

namespace {

struct UserModel : UserWindow {
    // Clicks into the model editor on the model page and puts the caret on its first line.
    void OpenModelEditor()
    {
        ClickPage(0);
        Click(window.codeEditor->viewport(), QPoint(40, 10));
        Press(Qt::Key_Home, Qt::ControlModifier);
    }

    // Chooses the model's language in the language box with the keyboard.
    void ChooseLanguage(int index)
    {
        window.cbLang->setFocus();
        Press(Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            Press(Qt::Key_Down);
        ASSERT_EQ(window.cbLang->currentIndex(), index);
    }

    // Types a model into the new-model skeleton: the declarations, the initial conditions and
    // the body, each on the empty line under its section line.
    void TypeModel(const QString& declarations, const QString& initial, const QString& body)
    {
        OpenModelEditor();
        for (const QString& text : {declarations, initial, body}) {
            Press(Qt::Key_Down);
            Press(Qt::Key_Down);
            Press(Qt::Key_Home);
            Type(text);
        }
    }

    // The editor's lines as the user sees them.
    QStringList EditorLines() const { return window.codeEditor->text().split("\r\n"); }

    // Ends every run of the model, the innermost first, from their wait steps.
    void EndRunsLater()
    {
        qv::PostCall(&window, [this] {
            if (window.RunDepth() == 0)
                return;
            window.fsScript1->StopScript();
            if (window.RunDepth() > 1)
                EndRunsLater();
        });
    }

    // The notice of characters left out as it is shown; empty when none is.
    QString Refusal() const { return window.RefusalNotice->isVisible() ? window.RefusalNotice->text() : QString(); }

    // Makes the window the active one, as the window manager does with a window that opens.
    static void Activate(QWidget& widget)
    {
        widget.activateWindow();
        QApplication::setActiveWindow(&widget);
        EXPECT_TRUE(QTest::qWaitFor([&widget] { return QApplication::activeWindow() == &widget; }));
    }
};

// The characters of the model file's code page that a key can type: every one from the blank
// up that is not a control character, the letters with caron and acute and the invisible soft
// hyphen among them.
QString CodePageCharacters()
{
    QString characters;
    for (int byte = 0x20; byte <= 0xFF; ++byte) {
        const QString character = qv::AnsiToQString(std::string(1, char(byte)));
        if (character.size() == 1 && character.at(0).category() != QChar::Other_Control
            && qv::Utf16ToCodePageExact(qv::FromQString(character)))
            characters += character;
    }
    return characters;
}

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
    EXPECT_TRUE(Refusal().contains(cyrillic)) << Refusal().toStdString();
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

TEST_F(UserModel, EveryCharacterTypedIntoAnIndentedLineGoesInAloneAndEnterKeepsTheIndentation)
{
    const QString characters = CodePageCharacters();
    for (const char16_t caron : u"\u010D\u017D\u0159\u0148\u00AD")
        ASSERT_TRUE(caron == 0 || characters.contains(QChar(caron)));
    struct Case {
        int language;
        const char* declaration;
        const char* statement;
    };
    const Case cases[] = {
        {0, "var x, v: Double;", "if x > 1 then k := 2;"},
        {1, "double x, v;", "if (x > 1) k = 2;"},
        {2, "var x, v;", "if (x > 1) k = 2;"},
        {3, "dim x, v", "if x > 1 then k = 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        if (window.ModelModified)
            dialogs.AnswerNext(qv::mrNo);
        ClickToolButtonOf(window.aNew);
        ChooseLanguage(c.language);
        // A plain statement and Enter: the next line starts where the statement starts.
        OpenModelEditor();
        Press(Qt::Key_Down);
        Press(Qt::Key_Down);
        Type(c.declaration);
        Press(Qt::Key_Return);
        Type(c.statement);
        Press(Qt::Key_Return);
        Type("z");
        // Every character typed into an indented line just under a section line goes in where
        // the caret is, and the line keeps its blanks ("\u010D" is U+010D).
        Press(Qt::Key_End, Qt::ControlModifier);
        Type("    x := ");
        Type(characters);
        // Enter after the indented line: the new line takes its indentation.
        Press(Qt::Key_Return);
        Type("y");
        const QStringList lines = EditorLines();
        const QStringList expected {"", qv::AnsiToQString(ModelText::SectionLine(0)), c.declaration, c.statement,
            "z", qv::AnsiToQString(ModelText::SectionLine(1)), "", qv::AnsiToQString(ModelText::SectionLine(2)),
            "    x := " + characters, "    y"};
        ASSERT_EQ(lines.size(), expected.size()) << window.codeEditor->text().toStdString();
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_EQ(lines[i].toStdString(), expected[i].toStdString()) << "line " << i + 1;
    }
}

TEST_F(UserModel, APasteLandsAtTheCaretPastALinesEndAndAKeyTypesTheCharactersTheFileHolds)
{
    int beeps = 0;
    qv::ScopedBeep beep([&beeps] { ++beeps; });
    const QString cyrillic = QString::fromUtf8("\u0436");
    OpenModelEditor();
    Press(Qt::Key_Down);
    Press(Qt::Key_Down);
    // The caret three columns past the end of "ab", in the space the editor lets it stand in.
    for (const QString& clipboard : {QString("abc"), "abc" + cyrillic, "\u0161" + cyrillic + "bc"}) {
        SCOPED_TRACE(clipboard.toStdString());
        Press(Qt::Key_End);
        Press(Qt::Key_Home, Qt::ShiftModifier);
        Type("ab");
        for (int i = 0; i < 3; ++i)
            Press(Qt::Key_Right);
        ASSERT_EQ(window.codeEditor->CaretColumn(), 6);
        QApplication::clipboard()->setText(clipboard);
        Press(Qt::Key_V, Qt::ControlModifier);
        Type("d");
        const QStringList lines = EditorLines();
        ASSERT_EQ(lines.size(), 7);
        QString kept = clipboard;
        kept.remove(cyrillic);
        EXPECT_EQ(lines[2].toStdString(), ("ab   " + kept + "d").toStdString());
        EXPECT_EQ(window.codeEditor->CaretLine(), 3);
    }
    EXPECT_EQ(beeps, 2);
    // One key that types a kept and a refused character (as a keyboard macro or a compose
    // sequence may): the kept one goes in, the other is reported.
    QTest::sendKeyEvent(QTest::Click, Focus(), Qt::Key_unknown, "e" + cyrillic, Qt::NoModifier);
    Settle();
    EXPECT_EQ(beeps, 3);
    EXPECT_TRUE(Refusal().contains(cyrillic)) << Refusal().toStdString();
    EXPECT_TRUE(EditorLines()[2].endsWith("de")) << EditorLines()[2].toStdString();
}

TEST_F(UserModel, AModelRunsOnWhileTheCalculatorOrTheParametersWindowIsOpen)
{
    TformCalculator calculator;
    TformParameters parameters;
    TypeModel("var n: Integer;", "n := 0;", "n := n + 1;");
    const auto result = [&calculator] { return calculator.ResultM->toPlainText().toLongLong(); };
    const auto iterations = [this] { return window.fsScript1->ReadVariable("n").AsInt64(); };

    // Each step runs in the message processing of whatever loop runs at that moment: the wait
    // step of the model between its iterations, or a loop of the window's own. A step that opens
    // something posts its click, so that a loop it may start does not hold the steps up.
    enum class Step { Start, OpenCalculator, Evaluate, EvaluateAgain, OpenParameters, ReadParameters, End };
    Step step = Step::Start;
    long long first = 0;
    int tries = 0;
    bool calculatorSawTheRun = false, parametersSawTheRun = false, inputElsewhereBlocked = false;
    const auto clickLater = [this](QAction* action) { qv::PostCall(&window, [this, action] { ClickToolButtonOf(action); }); };
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        switch (step) {
        case Step::Start:
            // From the run that Compile parked.
            step = Step::OpenCalculator;
            clickLater(window.aModelStart);
            break;
        case Step::OpenCalculator:
            if (window.RunDepth() < 2)
                break;
            step = Step::Evaluate;
            clickLater(window.aKalkulacka);
            break;
        case Step::Evaluate:
            if (!calculator.isVisible())
                break;
            Activate(calculator);
            Type("n");
            Press(Qt::Key_Return);
            first = result();
            tries = 0;
            step = Step::EvaluateAgain;
            break;
        case Step::EvaluateAgain: {
            // The expression stays selected: Enter evaluates it again.
            Press(Qt::Key_Return);
            calculatorSawTheRun = result() > first;
            if (!calculatorSawTheRun && ++tries < 500)
                break;
            // The window is modal: a click on the main window's page tab, where the window
            // system puts it, does nothing.
            QTabBar* tabs = window.PageControl1->tabBar();
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, tabs->mapTo(&window, tabs->tabRect(2).center()));
            Settle();
            inputElsewhereBlocked = window.PageControl1->currentIndex() == 0;
            Press(Qt::Key_Escape);
            EXPECT_FALSE(calculator.isVisible());
            Activate(window);
            step = Step::OpenParameters;
            break;
        }
        case Step::OpenParameters:
            step = Step::ReadParameters;
            tries = 0;
            first = -1;
            clickLater(window.aEditParameters);
            break;
        case Step::ReadParameters:
            if (!parameters.isVisible())
                break;
            if (first < 0) {
                first = iterations();
                EXPECT_LE(parameters.RowValue(0).toLongLong(), first);
                break;
            }
            parametersSawTheRun = iterations() > first;
            if (!parametersSawTheRun && ++tries < 500)
                break;
            Activate(parameters);
            Click(parameters.btnClose);
            EXPECT_FALSE(parameters.isVisible());
            Activate(window);
            step = Step::End;
            break;
        case Step::End:
            steps.stop();
            EndRunsLater();
            break;
        }
    });
    steps.start(0);
    ClickToolButtonOf(window.aKompilace);
    steps.stop();
    EXPECT_EQ(step, Step::End);
    EXPECT_TRUE(calculatorSawTheRun) << "the calculator showed " << first << " both times";
    EXPECT_TRUE(inputElsewhereBlocked);
    EXPECT_TRUE(parametersSawTheRun);
    EXPECT_EQ(window.RunDepth(), 0);
    EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
}

TEST_F(UserModel, TheCalculatorAndTheParametersRefuseCharactersTheModelCannotHold)
{
    int beeps = 0;
    qv::ScopedBeep beep([&beeps] { ++beeps; });
    TformCalculator calculator;
    TformParameters parameters;
    const QString hebrew = QString::fromUtf8("\u05E9");
    TypeModel("var s: String;", "s := 'a';", "");
    bool edited = false;
    qv::PostCall(&window, [&] {
        // The calculator: the expression keeps the characters the model's scripts can hold.
        WhenModal([&](QWidget&) {
            Type("'k\u016F\u0148" + hebrew + "'");
            EXPECT_EQ(calculator.ExpressionE->text().toStdString(), QString::fromUtf8("'k\u016F\u0148'").toStdString());
            Press(Qt::Key_Return);
            EXPECT_EQ(calculator.ResultM->toPlainText().toStdString(), QString::fromUtf8("k\u016F\u0148").toStdString());
            // A paste likewise.
            QApplication::clipboard()->setText(hebrew + "x");
            Press(Qt::Key_A, Qt::ControlModifier);
            Press(Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(calculator.ExpressionE->text().toStdString(), "x");
            Press(Qt::Key_Escape);
        });
        ClickToolButtonOf(window.aKalkulacka);
        EXPECT_EQ(beeps, 2);
        EXPECT_TRUE(Refusal().contains(hebrew)) << Refusal().toStdString();

        // A parameter's value, typed into its cell and written into the model.
        WhenModal([&](QWidget&) {
            ASSERT_EQ(parameters.RowCount(), 1);
            QTableWidget& list = *parameters.paramListEditor;
            Click(list.viewport(), list.visualItemRect(list.item(0, 1)).center());
            Press(Qt::Key_F2);
            Press(Qt::Key_A, Qt::ControlModifier);
            Type(QString::fromUtf8("\u0161") + hebrew + "t");
            Press(Qt::Key_Return);
            EXPECT_EQ(parameters.RowValue(0).toStdString(), QString::fromUtf8("\u0161t").toStdString());
            Click(parameters.btnEdit);
            edited = true;
        });
        ClickToolButtonOf(window.aEditParameters);
        EXPECT_EQ(beeps, 3);
        EndRunsLater();
    });
    ClickToolButtonOf(window.aKompilace);
    EXPECT_TRUE(edited);
    EXPECT_EQ(window.fsScript1->ReadVariable("s").AsString(), "\x9At");
    EXPECT_EQ(window.RunDepth(), 0);
}

TEST_F(UserModel, ChangeInTheParametersWindowWritesOnlyWhatTheUserEdited)
{
    TformParameters parameters;
    TypeModel("var t, k: Double;", "t := 0; k := 1;", "t := t + k;");
    const auto value = [this](const char* name) { return window.fsScript1->ReadVariable(name).AsDouble(); };
    const auto rowOf = [&parameters](const std::string& key) {
        for (int row = 0; row < parameters.RowCount(); ++row)
            if (parameters.RowKey(row) == key)
                return row;
        return -1;
    };

    // The model runs on while the window is open; "Změnit" is clicked once the run has gone
    // past the values the window showed when it opened: first with nothing edited, then with
    // one value typed over.
    enum class Step { Start, Open, Change, End };
    Step step = Step::Start;
    int round = 0, tries = 0;
    double opened = 0, before = 0;
    std::vector<double> afterChange;
    const auto clickLater = [this](QAction* action) { qv::PostCall(&window, [this, action] { ClickToolButtonOf(action); }); };
    QTimer steps;
    QObject::connect(&steps, &QTimer::timeout, [&] {
        switch (step) {
        case Step::Start:
            step = Step::Open;
            clickLater(window.aModelStart);
            break;
        case Step::Open:
            if (window.RunDepth() < 2)
                break;
            step = Step::Change;
            tries = 0;
            opened = -1;
            clickLater(window.aEditParameters);
            break;
        case Step::Change: {
            if (!parameters.isVisible())
                break;
            if (opened < 0) {
                opened = parameters.RowValue(rowOf("t")).toDouble();
                break;
            }
            if (value("t") <= opened + 2 && ++tries < 500)
                break;
            Activate(parameters);
            if (round == 1) {
                QTableWidget& list = *parameters.paramListEditor;
                Click(list.viewport(), list.visualItemRect(list.item(rowOf("k"), 1)).center());
                Press(Qt::Key_F2);
                Press(Qt::Key_A, Qt::ControlModifier);
                Type("5");
                Press(Qt::Key_Return);
            }
            before = value("t");
            Click(parameters.btnEdit);
            afterChange.push_back(value("t") - before);
            EXPECT_FALSE(parameters.isVisible());
            Activate(window);
            step = ++round < 2 ? Step::Open : Step::End;
            break;
        }
        case Step::End:
            steps.stop();
            EndRunsLater();
            break;
        }
    });
    steps.start(0);
    ClickToolButtonOf(window.aKompilace);
    steps.stop();
    EXPECT_EQ(step, Step::End);
    // t went on from where the run had taken it, never back to what the window showed.
    EXPECT_EQ(afterChange, (std::vector<double> {0, 0}));
    EXPECT_GT(before, opened + 2);
    EXPECT_EQ(value("k"), 5);
    EXPECT_EQ(window.RunDepth(), 0);
    EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
}

TEST_F(UserModel, ANewOrOpenedModelIsShownFromItsFirstColumn)
{
    TModelEditor& editor = *window.codeEditor;
    QScrollBar& sideways = *editor.horizontalScrollBar();
    // A short model kept in a file, to open later.
    const QString shortModel = PathOf("short.qvm");
    TypeModel("var x: Double;", "x := 1;", "x := x + 1;");
    dialogs.ChooseNextFile(shortModel.toStdString());
    ClickToolButtonOf(window.aSave1);

    for (QAction* command : {window.aNew, window.aOpen}) {
        SCOPED_TRACE(command->objectName().toStdString());
        // A line of 200 characters typed: the editor shows its end.
        OpenModelEditor();
        Press(Qt::Key_Down);
        Press(Qt::Key_Down);
        Type(QString(200, 'w'));
        ASSERT_TRUE(sideways.isVisible());
        ASSERT_GT(sideways.value(), 0);

        dialogs.AnswerNext(qv::mrNo);
        bool checked = false;
        const auto check = [&] {
            // Every line fits: the editor shows them from their first column, with no scroll
            // bar; a click at the left edge of the line under the first section line puts the
            // caret at its start.
            EXPECT_FALSE(sideways.isVisible());
            EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETXOFFSET), 0);
            const int lineHeight = int(editor.SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0L));
            const int line = editor.Sections().s1 + 1;
            Click(editor.viewport(), QPoint(24, (line - 1) * lineHeight + lineHeight / 2));
            EXPECT_EQ(editor.CaretLine(), line);
            EXPECT_EQ(editor.CaretColumn(), 1);
            checked = true;
        };
        if (command == window.aOpen) {
            dialogs.ChooseNextFile(shortModel.toStdString());
            // The opened model is compiled and waits to be started: the editor is looked at
            // meanwhile, once what opening posted has been handled.
            qv::PostCall(&window, [&] {
                qv::PostCall(&window, [&] {
                    check();
                    EndRunsLater();
                });
            });
        }
        ClickToolButtonOf(command);
        if (command == window.aNew)
            check();
        EXPECT_TRUE(checked);
        Type("z");
        EXPECT_EQ(EditorLines()[editor.Sections().s1].toStdString(), command == window.aNew ? "z" : "zvar x: Double;");
    }
    EXPECT_TRUE(dialogs.AllAnswersUsed());
    EXPECT_EQ(window.RunDepth(), 0);
}

TEST_F(UserModel, TheStatusBarKeepsItsFourPanelsUnderAHintOrARefusal)
{
    int beeps = 0;
    qv::ScopedBeep beep([&beeps] { ++beeps; });
    QString texts[4];
    for (int i = 0; i < 4; ++i)
        texts[i] = window.StatusPanels[i]->text();
    const auto panelsShown = [&] {
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_TRUE(window.StatusPanels[i]->isVisible());
            EXPECT_EQ(window.StatusPanels[i]->text().toStdString(), texts[i].toStdString());
        }
    };

    // The mouse over a tool button: its hint is its tool tip, and the panels stay.
    QToolButton* open = nullptr;
    for (QToolButton* button : window.ToolBar1->findChildren<QToolButton*>())
        if (button->defaultAction() == window.aOpen)
            open = button;
    ASSERT_NE(open, nullptr);
    QTest::mouseMove(open);
    Settle();
    ASSERT_TRUE(open->underMouse());
    panelsShown();

    // A character the model cannot hold, typed: the notice says which, where it was typed, and
    // the panels stay.
    OpenModelEditor();
    const QString cyrillic = QString::fromUtf8("\u0436");
    Type(cyrillic);
    EXPECT_EQ(beeps, 1);
    panelsShown();
    EXPECT_TRUE(Refusal().contains(cyrillic)) << Refusal().toStdString();
}

TEST_F(UserModel, TheGraphsTextsRefuseCharactersTheModelCannotHold)
{
    int beeps = 0;
    qv::ScopedBeep beep([&beeps] { ++beeps; });
    TypeModel("var x, y: Double;", "x := 0; y := 1;", "x := x + 1;");
    TformSetupGraph& setup = *window.GraphFrame->formSetupGraph;
    // Types over a field of the dialog; the field shows what it kept.
    const auto typeOver = [](QLineEdit* field, const QString& typed, const QString& kept) {
        Click(field);
        Press(Qt::Key_A, Qt::ControlModifier);
        Type(typed);
        EXPECT_EQ(field->text().toStdString(), kept.toStdString());
    };
    const auto clickButton = [&setup](const char* name) { Click(setup.findChild<QAbstractButton*>(name)); };
    int steps = 0;
    qv::PostCall(&window, [&] {
        ClickPage(1);
        // The title and the axis captions, typed and confirmed.
        WhenModal([&](QWidget&) {
            typeOver(setup.nadpisGraf, QString::fromUtf8("Graf \"A\" & \u0436\u03BB\u20AC"), QString::fromUtf8("Graf \"A\" & \u20AC"));
            EXPECT_TRUE(Refusal().contains(QString::fromUtf8("\u03BB"))) << Refusal().toStdString();
            typeOver(setup.popisOsaX, QString::fromUtf8("\u010Das \u05E9"), QString::fromUtf8("\u010Das "));
            typeOver(setup.popisOsaY, QString::fromUtf8("y\u0436"), "y");
            clickButton("btnGeneral");
            ++steps;
        });
        ClickToolButtonOf(window.GraphFrame->aSetupGraph);
        // A series added under a name, its y variable ticked.
        WhenModal([&](QWidget&) {
            QListWidget& variables = *setup.cbOsaYAdd;
            const QList<QListWidgetItem*> found = variables.findItems("y", Qt::MatchExactly);
            ASSERT_EQ(found.size(), 1);
            Click(variables.viewport(), variables.visualItemRect(found.front()).center());
            Press(Qt::Key_Space);
            ASSERT_EQ(found.front()->checkState(), Qt::Checked);
            typeOver(setup.tbPopisGrafAdd, QString::fromUtf8("s\u0436x"), "sx");
            clickButton("btnAddGraph");
            ++steps;
        });
        ClickToolButtonOf(window.GraphFrame->aAddLine);
        // Renamed on the edit page.
        WhenModal([&](QWidget&) {
            typeOver(setup.tbPopisGrafEdit, QString::fromUtf8("\u0159ada \U0001F600"), QString::fromUtf8("\u0159ada "));
            clickButton("btnEditGraph");
            ++steps;
        });
        ClickToolButtonOf(window.GraphFrame->aEditLine);
        EndRunsLater();
    });
    ClickToolButtonOf(window.aKompilace);
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(beeps, 6);
    EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;

    // The graph holds what the fields showed, and so does the saved file: no "?" anywhere.
    const TzorGraph& graph = *window.GraphFrame->CurrentGraph();
    EXPECT_EQ(graph.nazevGrafu(), "Graf \"A\" & \x80");
    EXPECT_EQ(graph.popisX(), "\xE8" "as ");
    EXPECT_EQ(graph.popisY(), "y");
    ASSERT_EQ(graph.SerieCount(), 1);
    EXPECT_EQ(graph.Serie(0).SerieName, "\xF8" "ada ");
    const QString path = PathOf("graph.qvm");
    ClickPage(0);
    dialogs.ChooseNextFile(path.toStdString());
    ClickToolButtonOf(window.aSave1);
    const std::string saved = FileText(path);
    EXPECT_NE(saved.find("\x80"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\xF8" "ada "), std::string::npos) << saved;
    EXPECT_EQ(saved.find('?'), std::string::npos) << saved;
}
