/*
 * Drives a TModelEditor with real key and input-method events and checks the text, caret, markers
 * and signals that result, then checks the TErrorStatus strip on its own. Most tests turn on the
 * section lines, which divide a model's text and must stay whole whatever the user types. Text
 * goes in through SetModelLines and comes back through ModelLines, so a refused key shows as
 * unchanged lines. Two ways of counting meet here: SetCaret, CaretLine, CaretColumn and Sections
 * count from 1, while QScintilla's own calls, such as markersAtLine and setSelection, count from
 * 0.
 */
#include "app/ModelEditor.h"

#include "platform/CodePage.h"

#include <Qsci/qscicommandset.h>
#include <Qsci/qscilexer.h>

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>

#include <gtest/gtest.h>

namespace {

using ModelText::Lines;

// googletest builds a new fixture for each test, so no text, undo history or language carries
// over. The editor is a widget, so a QApplication must exist before a test starts.
class ModelEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor.resize(400, 300);
        // Tests that load no text of their own work on this skeleton and rely on its line numbers.
        editor.SetModelLines(ModelText::NewModelSkeleton());
    }

    // A key press as the keyboard delivers it.
    void Press(int key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        // sendEvent returns only after the editor has handled the event, so the result can be
        // checked right after Press and the event may live on the stack.
        QApplication::sendEvent(&editor, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(&editor, &release);
    }

    TModelEditor editor;
};

TEST_F(ModelEditorTest, ConfigurationOfTheEditor)
{
    EXPECT_EQ(editor.objectName(), "codeEditor");
    EXPECT_EQ(editor.marginWidth(0), 20);
    EXPECT_EQ(editor.marginType(0), QsciScintilla::NumberMargin);
    EXPECT_FALSE(editor.indentationsUseTabs());
    EXPECT_TRUE(editor.autoIndent());
    EXPECT_EQ(editor.edgeMode(), QsciScintilla::EdgeNone);
    // An assertion that ends the test, because the checks after it dereference the lexer.
    ASSERT_NE(editor.lexer(), nullptr);
    EXPECT_EQ(editor.lexer()->defaultPaper(), QColor(255, 255, 174));
    EXPECT_TRUE(editor.lexer()->defaultFont().bold());
    EXPECT_EQ(editor.lexer()->defaultFont().pointSize(), 10);
}

TEST_F(ModelEditorTest, ClipboardKeysAreRemovedFromTheKeystrokeTable)
{
    for (QKeyCombination key : {Qt::CTRL | Qt::Key_Insert, Qt::SHIFT | Qt::Key_Delete, Qt::SHIFT | Qt::Key_Insert,
             Qt::CTRL | Qt::Key_V}) {
        SCOPED_TRACE(key.toCombined());
        // boundTo gives null when no command holds the key.
        EXPECT_EQ(editor.standardCommands()->boundTo(key.toCombined()), nullptr);
        EXPECT_TRUE(TModelEditor::IsRemovedKey(key.toCombined()));
    }
    // Copy and undo must stay bound, which shows that the table was thinned out and not emptied.
    EXPECT_NE(editor.standardCommands()->boundTo((Qt::CTRL | Qt::Key_C).toCombined()), nullptr);
    EXPECT_NE(editor.standardCommands()->boundTo((Qt::CTRL | Qt::Key_Z).toCombined()), nullptr);
}

TEST_F(ModelEditorTest, LanguagesSelectTheirLexers)
{
    struct Case {
        int language;
        long lexer; // Scintilla's lexer number
    };
    const Case cases[] = {
        {0, QsciScintillaBase::SCLEX_PASCAL},
        {1, QsciScintillaBase::SCLEX_CPP},
        {2, QsciScintillaBase::SCLEX_CPP},
        {3, QsciScintillaBase::SCLEX_VB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        editor.SetLanguage(c.language);
        EXPECT_EQ(editor.Language(), c.language);
        EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETLEXER), c.lexer);
        // Checked on each pass because the margin has to keep its width through a change of lexer.
        EXPECT_EQ(editor.marginWidth(0), 20);
    }
    // Basic keywords are highlighted with the keyword style of the "vb" lexer.
    editor.SetModelLines({"Dim x"});
    // Scintilla styles text lazily, so the whole text (0 to -1, its end) is styled now, before a
    // style is read.
    editor.SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0L, -1L);
    EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, 0L), 3);
    // The argument is a style number here, not a position as in the call before.
    EXPECT_TRUE(editor.SendScintilla(QsciScintillaBase::SCI_STYLEGETBOLD, 0L));

    // The loop left language 3 selected; asking for 7, which is not in the table, still leaves 3.
    editor.SetLanguage(7);
    EXPECT_EQ(editor.Language(), 3);
}

TEST_F(ModelEditorTest, SectionLinesGetTheirColoursWhereverTheyMove)
{
    // Markers 0, 1 and 2 paint the backgrounds of the three section lines.
    EXPECT_EQ(editor.markersAtLine(1) & 7, 1u);
    // markersAtLine returns a bit mask in which marker n is bit n: marker 1 gives 2 and marker 2
    // gives 4. The mask 7 drops all markers above 2.
    EXPECT_EQ(editor.markersAtLine(3) & 7, 2u);
    EXPECT_EQ(editor.markersAtLine(5) & 7, 4u);
    EXPECT_EQ(editor.markersAtLine(0) & 7, 0u);
    EXPECT_EQ(TModelEditor::SectionBackground(0), QColor(255, 0, 0));
    EXPECT_EQ(TModelEditor::SectionBackground(1), QColor(255, 128, 0));
    EXPECT_EQ(TModelEditor::SectionBackground(2), QColor(0, 128, 0));
    EXPECT_EQ(TModelEditor::SectionForeground(), QColor(216, 216, 216));

    // The indicator that greys the text covers the section lines only.
    auto greyAt = [&](int line) {
        long pos = editor.SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
        // Reads indicator 8 at the line's first position only; 0 means that it is not set there.
        return editor.SendScintilla(QsciScintillaBase::SCI_INDICATORVALUEAT, 8, pos) != 0;
    };
    EXPECT_TRUE(greyAt(1));
    EXPECT_TRUE(greyAt(5));
    EXPECT_FALSE(greyAt(2));

    editor.SetCaret(1, 1);
    Press(Qt::Key_Return, "\r");
    EXPECT_EQ(editor.markersAtLine(1) & 7, 0u);
    EXPECT_EQ(editor.markersAtLine(2) & 7, 1u);
    EXPECT_EQ(editor.Sections().s1, 3);
    EXPECT_TRUE(greyAt(2));
    EXPECT_FALSE(greyAt(1));
    // A copy of a section line with a blank after it is no section line.
    editor.SetModelLines({ModelText::SectionLine(1) + " ", ModelText::SectionLine(1)});
    EXPECT_EQ(editor.Sections().s2, 2);
    EXPECT_EQ(editor.Sections().s1, 0);
}

TEST_F(ModelEditorTest, ProgramTextRaisesNoChangeButUserEditsDo)
{
    int changes = 0;
    QObject::connect(&editor, &TModelEditor::UserChanged, [&] { ++changes; });
    editor.SetModelLines({"a", "b"});
    EXPECT_EQ(changes, 0);
    // Loading a text leaves nothing to undo, so undo cannot bring back the text before it.
    EXPECT_FALSE(editor.isUndoAvailable());
    EXPECT_EQ(editor.ModelLines(), (Lines {"a", "b"}));

    editor.SetCaret(2, 2);
    Press(Qt::Key_X, "x");
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(editor.ModelLines(), (Lines {"a", "bx"}));
    editor.undo();
    // Undo changes the text at the user's wish, so it is signalled like typing.
    EXPECT_EQ(changes, 2);
}

TEST_F(ModelEditorTest, KeyProtectionKeepsSectionLinesWhole)
{
    // Skeleton: line 1 empty, 2 first section, 3 empty, 4 second, 5 empty, 6 third, 7 empty.
    const Lines skeleton = ModelText::NewModelSkeleton();
    struct Case {
        const char* what;
        int line;
        int column;
        int key;
        const char* text;
        bool changes;
    };
    // A key is refused when it would alter a section line or join another line to it. Enter at
    // column 1 and Backspace below an empty line pass because they move the section line as a
    // whole.
    const Case cases[] = {
        {"backspace at column 1 below a section line", 3, 1, Qt::Key_Backspace, "", false},
        {"backspace inside a section line", 2, 10, Qt::Key_Backspace, "", false},
        {"delete at column 1 of a section line", 4, 1, Qt::Key_Delete, "", false},
        {"enter inside a section line", 6, 3, Qt::Key_Return, "\r", false},
        {"typing on a section line", 4, 1, Qt::Key_A, "a", false},
        {"typing below a section line", 3, 1, Qt::Key_A, "a", true},
        {"backspace on a section line with an empty line above", 2, 1, Qt::Key_Backspace, "", true},
        {"enter at column 1 of a section line", 4, 1, Qt::Key_Return, "\r", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reloaded for each case, since the cases that change the text would shift the lines of
        // the next.
        editor.SetModelLines(skeleton);
        editor.SetCaret(c.line, c.column);
        // If the caret were not where the case puts it, the key would test another rule.
        ASSERT_EQ(editor.CaretLine(), c.line);
        ASSERT_EQ(editor.CaretColumn(), c.column);
        Press(c.key, c.text);
        EXPECT_EQ(editor.ModelLines() != skeleton, c.changes);
    }

    // Backspace on a section line with an empty line above removes that empty line.
    editor.SetModelLines(skeleton);
    editor.SetCaret(2, 1);
    Press(Qt::Key_Backspace);
    EXPECT_EQ(editor.ModelLines(), Lines(skeleton.begin() + 1, skeleton.end()));
}

TEST_F(ModelEditorTest, NoKeyActsWhileTheSelectionCoversASectionLine)
{
    Lines lines = {"a = 1;", ModelText::SectionLine(1), "b = 2;"};
    editor.SetModelLines(lines);
    // Selects from before the "=" of the first line to after the "=" of the last, with the whole
    // section line between; typing or deleting would normally remove it all.
    editor.setSelection(0, 2, 2, 3);
    Press(Qt::Key_Z, "z");
    Press(Qt::Key_Delete);
    EXPECT_EQ(editor.ModelLines(), lines);

    // Tab with the caret inside a section line would indent every selected line.
    const Lines bodyLines = {"a = 1;", ModelText::SectionLine(2), "b = 2;"};
    editor.SetModelLines(bodyLines);
    editor.setSelection(0, 0, 1, 57);
    Press(Qt::Key_Tab, "\t");
    EXPECT_EQ(editor.ModelLines(), bodyLines);
    editor.SetModelLines(lines);

    // A selection within an ordinary line is replaced as usual.
    editor.setSelection(2, 0, 2, 1);
    Press(Qt::Key_C, "c");
    EXPECT_EQ(editor.ModelLines()[2], "c = 2;");
}

TEST_F(ModelEditorTest, ComposedCharactersKeepOffSectionLines)
{
    const Lines skeleton = ModelText::NewModelSkeleton();
    // Composed text arrives as an input-method event without a key press, so it needs protection
    // of its own beside that of the keys.
    auto commit = [this](const QString& text) {
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(&editor, &event);
    };
    editor.SetCaret(4, 3);
    commit(QString::fromUtf8("č"));
    EXPECT_EQ(editor.ModelLines(), skeleton);

    // Both ends of this selection lie on empty lines; only the first section line between them
    // makes the edit forbidden.
    editor.setSelection(0, 0, 2, 0);
    commit(QString::fromUtf8("č"));
    EXPECT_EQ(editor.ModelLines(), skeleton);

    editor.SetCaret(3, 1);
    commit(QString::fromUtf8("č"));
    // Model lines hold code page 1250 bytes, so the expected text is converted from UTF-8 first.
    EXPECT_EQ(editor.ModelLines()[2], qv::Utf8ToCodePage("č", 1250));
}

TEST_F(ModelEditorTest, EndGoesToTheTextEndFirstThenToTheLineEnd)
{
    editor.SetModelLines({"  abc   ", "x"});
    editor.SetCaret(1, 1);
    Press(Qt::Key_End);
    // The text ends after two blanks and "abc", so the caret stands at column 6; the line has 8
    // characters, so its end is column 9.
    EXPECT_EQ(editor.CaretColumn(), 6);
    Press(Qt::Key_End);
    EXPECT_EQ(editor.CaretColumn(), 9);
    Press(Qt::Key_End);
    EXPECT_EQ(editor.CaretColumn(), 6);

    editor.SetCaret(1, 3);
    Press(Qt::Key_End, {}, Qt::ShiftModifier);
    EXPECT_EQ(editor.selectedText(), "abc");
    EXPECT_EQ(editor.CaretLine(), 1);
}

TEST_F(ModelEditorTest, TabGoesToTheNextWordOfTheLineAbove)
{
    // The words of the first line start at columns 1, 4, 6 and 12, and the caret stops at the last
    // three in turn. The empty line between is passed over when the line to align with is sought.
    editor.SetModelLines({"if a then  b := 1;", "", "x"});
    editor.SetCaret(3, 1);
    Press(Qt::Key_Tab, "\t");
    EXPECT_EQ(editor.ModelLines()[2], "   x");
    EXPECT_EQ(editor.CaretColumn(), 4);
    Press(Qt::Key_Tab, "\t");
    EXPECT_EQ(editor.ModelLines()[2], "     x");
    EXPECT_EQ(editor.CaretColumn(), 6);
    Press(Qt::Key_Tab, "\t");
    EXPECT_EQ(editor.ModelLines()[2], "           x");
    EXPECT_EQ(editor.CaretColumn(), 12);
    // Past the last word of the line above, Tab is the editor's ordinary Tab.
    Press(Qt::Key_Tab, "\t");
    EXPECT_GT(editor.CaretColumn(), 12);
}

TEST_F(ModelEditorTest, CaretIsClampedToTheText)
{
    editor.SetModelLines({"abc", qv::Utf8ToCodePage("žšč", 1250)});
    editor.SetCaret(2, 3);
    EXPECT_EQ(editor.CaretLine(), 2);
    EXPECT_EQ(editor.CaretColumn(), 3);
    editor.SetCaret(9, 99);
    EXPECT_EQ(editor.CaretLine(), 2);
    // Three one-byte characters put the end of the line at column 4; counted in UTF-8 bytes it
    // would be 7.
    EXPECT_EQ(editor.CaretColumn(), 4);
    editor.SetCaret(0, 0);
    EXPECT_EQ(editor.CaretLine(), 1);
    EXPECT_EQ(editor.CaretColumn(), 1);
}

TEST(ErrorStatusTest, ReadOnlyStripShowsTheGivenText)
{
    TErrorStatus strip;
    EXPECT_EQ(strip.objectName(), "tbErrorStatus");
    EXPECT_TRUE(strip.isReadOnly());
    EXPECT_EQ(strip.height(), 35);
    EXPECT_EQ(strip.wrapMode(), QsciScintilla::WrapWord);
    EXPECT_EQ(strip.paper(), QColor(248, 202, 171));
    // Read-only keeps the user from typing, yet the program can still replace the text, and the
    // strip must be read-only again afterwards.
    strip.SetStatusText("OK");
    EXPECT_EQ(strip.StatusText(), "OK");
    EXPECT_TRUE(strip.isReadOnly());
}

}
