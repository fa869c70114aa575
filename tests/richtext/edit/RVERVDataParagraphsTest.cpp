// Paragraphs kept whole by edits given as a user gives them, by keys with their real text: a page
// break that a join takes comes back with Undo, whichever way the selection goes; what followed a
// list marker leaves a horizontal line's paragraph; a line goes in at the start of a line as a
// paragraph of its own; list content pasted after the text of a line brings no marker into it;
// Shift+Enter beside a line or a table starts a paragraph.
// Each document reads back from its RVF as it was saved, and Undo and Redo of all the steps give
// the documents before and after them.
#include "RVEditInput.h"

#include "richtext/core/RVItem.h"

#include <QClipboard>

#include <functional>

#include <gtest/gtest.h>

using namespace edit_input;

namespace {

const QString kDelete(QChar(0x7F)), kBackspace(QChar(0x08)), kEnter("\r");

// An editor with the keyboard focus whose paragraph style 1 is centred.
struct ParagraphsFixture : EditorFixture {
    ParagraphsFixture()
    {
        style->ParaStyles()[psOne].Alignment = rvaCenter;
        Focus(*this);
    }
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = QString())
    {
        Key(editor, key, modifiers, text);
    }
    // Ctrl with a letter, carrying its control character.
    void Ctrl(char letter, Qt::KeyboardModifiers more = Qt::NoModifier)
    {
        Press(Qt::Key_A + (letter - 'A'), Qt::ControlModifier | more, QString(QChar(letter - 'A' + 1)));
    }
};

// The document after the steps reads back from its RVF as it stands; Ctrl+Z until nothing is
// left to undo gives the document loaded from `notation` back, Ctrl+Shift+Z until nothing is
// left to redo the document after the steps again.
void ExpectWholeThroughUndoAndRedo(ParagraphsFixture& f, const std::string& notation, const std::string& before)
{
    const std::string after = f.RVF(), afterDump = f.Dump();
    EXPECT_EQ(f.RVFReadBack(), after);
    for (int i = 0; i < 10 && f.editor.CanUndo() != rvukNone; ++i)
        f.Ctrl('Z');
    EXPECT_EQ(f.Dump(), notation);
    EXPECT_EQ(f.RVF(), before);
    for (int i = 0; i < 10 && f.editor.CanRedo() != rvukNone; ++i)
        f.Ctrl('Z', Qt::ShiftModifier);
    EXPECT_EQ(f.Dump(), afterDump);
    EXPECT_EQ(f.RVF(), after);
}

} // namespace

// A bulleted item, then a paragraph on a new page: the selection from the item's text into the
// next paragraph goes, and that paragraph joins the item, losing its page break; Undo gives the
// page break back to the paragraph, not to the item's marker.
TEST(RVERVDataParagraphs, UndoGivesBackAPageBreakThatAJoinTookEachWayTheSelectionGoes)
{
    const struct {
        const char* way;
        std::function<void(ParagraphsFixture&)> remove;
        const char* expected;
    } cases[] = {
        {"Delete", [](ParagraphsFixture& f) { f.Press(Qt::Key_Delete, Qt::NoModifier, kDelete); }, "{list 1}|aragraph"},
        {"Backspace", [](ParagraphsFixture& f) { f.Press(Qt::Key_Backspace, Qt::NoModifier, kBackspace); },
            "{list 1}|aragraph"},
        {"typing over", [](ParagraphsFixture& f) { Type(f.editor, "x"); }, "{list 1}|xaragraph"},
        {"Cut", [](ParagraphsFixture& f) { f.Ctrl('X'); }, "{list 1}|aragraph"},
        {"paste over", [](ParagraphsFixture& f) {
             QApplication::clipboard()->setText("x");
             f.Ctrl('V');
         },
            "{list 1}|xaragraph"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.way);
        ParagraphsFixture f;
        const char* notation = "{list 1}|Word\n=paragraph";
        f.Load(notation);
        const std::string before = f.RVF();
        f.Press(Qt::Key_Home, Qt::ControlModifier);
        f.Press(Qt::Key_Down, Qt::ShiftModifier);
        c.remove(f);
        EXPECT_EQ(f.Dump(), c.expected);
        ExpectWholeThroughUndoAndRedo(f, notation, before);
    }
}

// "one", a centred line, a bulleted "two": from right after the line, the paragraph's end, the
// marker and "t" go; "wo" starts a paragraph of its own in its own style, as the file read back
// has it, instead of continuing the line's paragraph in the line's centred style.
TEST(RVERVDataParagraphs, TextAfterADeletedMarkerLeavesTheParagraphOfALine)
{
    ParagraphsFixture f;
    const char* notation = "one\n#1>{hr}\n{list 1}|two";
    f.Load(notation);
    const std::string before = f.RVF();
    f.Press(Qt::Key_Home, Qt::ControlModifier);
    f.Press(Qt::Key_Down);
    f.Press(Qt::Key_End);
    ASSERT_EQ(f.Caret(), "1:1");
    f.Press(Qt::Key_Right, Qt::ShiftModifier);
    f.Press(Qt::Key_Right, Qt::ShiftModifier);
    f.Press(Qt::Key_Delete, Qt::NoModifier, kDelete);
    EXPECT_EQ(f.Dump(), "one\n#1>{hr}\nwo");
    EXPECT_EQ(f.Caret(), "1:1");
    ExpectWholeThroughUndoAndRedo(f, notation, before);
}

// A line inserted at the start of "def", a line that Shift+Enter began in a centred paragraph:
// the line is a paragraph of its own in style 0 between two centred ones, and Backspace after
// it leaves an empty paragraph, not an empty line of style 0 inside the centred paragraph.
TEST(RVERVDataParagraphs, ALineInsertedAtTheStartOfALineIsAParagraphOfItsOwn)
{
    ParagraphsFixture f;
    const char* notation = "#1>abc";
    f.Load(notation);
    const std::string before = f.RVF();
    f.Press(Qt::Key_End);
    f.Press(Qt::Key_Return, Qt::ShiftModifier, kEnter);
    Type(f.editor, "def");
    f.Press(Qt::Key_Home);
    ASSERT_EQ(f.Dump(), "#1>abc|^def");
    ASSERT_TRUE(f.editor.InsertBreak(1, rvbrsLine, qv::clNone));
    EXPECT_EQ(f.Dump(), "#1>abc\n{hr}\n#1>def");
    EXPECT_EQ(f.RVFReadBack(), f.RVF());
    f.Press(Qt::Key_Backspace, Qt::NoModifier, kBackspace);
    EXPECT_EQ(f.Dump(), "#1>abc\n\n#1>def");
    ExpectWholeThroughUndoAndRedo(f, notation, before);
}

// List content copied from the start of an item whose text begins with a tab, pasted at the end
// of a line whose text ends in a tab (and an empty item after it, as pasted text leaves it): the
// marker stays out, as at the end of any text, and the item's text continues the line.
TEST(RVERVDataParagraphs, AListMarkerPastedAfterTheTextOfALineStaysOut)
{
    ParagraphsFixture source;
    source.Load("{list 0}|{tab}|item\n{list 0}|two");
    source.Press(Qt::Key_Home, Qt::ControlModifier);
    source.Press(Qt::Key_End, Qt::ShiftModifier);
    ParagraphsFixture f;
    const char* notation = "";
    f.Load(notation);
    const std::string before = f.RVF();
    QApplication::clipboard()->setText("abc\t\nxyz");
    f.Ctrl('V');
    f.Press(Qt::Key_Up);
    f.Press(Qt::Key_End);
    ASSERT_EQ(f.Dump(), "abc|{tab}|\nxyz");
    source.Ctrl('C');
    f.Ctrl('V');
    EXPECT_EQ(f.Dump(), "abc|{tab}|{tab}|item\nxyz");
    EXPECT_EQ(f.Caret(), "3:5");
    ExpectWholeThroughUndoAndRedo(f, notation, before);
}

// Shift+Enter, like Enter, right after a horizontal line or a table, or at the start of its line:
// nothing shares a paragraph with such an item, so the new empty line is a paragraph of its own
// and the item keeps starting its own. Text typed next goes where the caret went: into the new
// paragraph after the item, or, at the item's start, into a paragraph of its own before it.
TEST(RVERVDataParagraphs, ANewLineBesideALineOrATableIsAParagraphOfItsOwn)
{
    const struct {
        const char* name;
        bool table;
        bool atLineStart;
        Qt::KeyboardModifiers modifiers;
        const char* expected;
    } cases[] = {
        {"Shift+Enter after a line", false, false, Qt::ShiftModifier, "#1>one\n{hr}\nx\n#1>two"},
        {"Shift+Enter before a line", false, true, Qt::ShiftModifier, "#1>one\n\nx\n{hr}\n#1>two"},
        {"Shift+Enter after a table", true, false, Qt::ShiftModifier, "#1>one\n#1>{TRVTableItemInfo}\n#1>x\n#1>two"},
        {"Shift+Enter before a table", true, true, Qt::ShiftModifier,
            "#1>one\n#1>\n#1>x\n#1>{TRVTableItemInfo}\n#1>two"},
        {"Enter after a line", false, false, Qt::NoModifier, "#1>one\n{hr}\nx\n#1>two"},
        {"Enter before a table", true, true, Qt::NoModifier, "#1>one\n#1>\n#1>x\n#1>{TRVTableItemInfo}\n#1>two"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ParagraphsFixture f;
        const char* notation = "#1>onetwo";
        f.Load(notation);
        const std::string before = f.RVF();
        f.Press(Qt::Key_Right);
        f.Press(Qt::Key_Right);
        f.Press(Qt::Key_Right);
        if (c.table)
            ASSERT_TRUE(f.editor.InsertItem("", TRVTableItemInfo::CreateWithSize(1, 1, &f.Data())));
        else
            ASSERT_TRUE(f.editor.InsertBreak(1, rvbrsLine, qv::clNone));
        ASSERT_EQ(f.Caret(), "1:1");
        if (c.atLineStart)
            f.Press(Qt::Key_Home);
        f.Press(Qt::Key_Return, c.modifiers, kEnter);
        Type(f.editor, "x");
        EXPECT_EQ(f.Dump(), c.expected);
        ExpectWholeThroughUndoAndRedo(f, notation, before);
    }
}
