// The code editor: keys, edits, undo, bookmarks, colouring, painting, search and the find window.
#include "script/fs_synmemo.h"

#include "platform/QtConvert.h"
#include "platform/RecordingCanvas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <algorithm>

using namespace fs;

namespace {

// Text as the tests write it: "\n" between lines.
std::string Lf(std::string text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a carriage return directly before a line feed is dropped, so "a\r\nb" becomes
        // "a\nb". A lone one stays in the text and makes the comparison fail.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

// One input step of a table row: a key with its shift state, or typed characters.
struct Step {
    // Zero means that the step has no key, only typed characters.
    int Key = 0;
    TMemoShift Shift = 0;
    // Sent one character at a time after the key, if a step has both.
    std::string Typed;
};
// Short names keep the rows of the tables below readable: K makes a key step and T a typing step.
Step K(int key, TMemoShift shift = 0) { return Step{key, shift, {}}; }
Step T(std::string typed) { return Step{0, 0, std::move(typed)}; }

// Drives the editor directly, without a window or an application: keys and mouse calls go in as
// method calls and the results are read back from its state. The test framework makes a new object
// for each test, but the rows of a table inside a test share one editor, so they start with
// SetText.
class SynMemoTest : public ::testing::Test {
protected:
    SynMemoTest()
    {
        // Cells of 8 by 13 pixels; 400 by 150 leaves 10 text lines above the footer.
        editor.SetShowGutter(true);
        // The gutter and footer are part of the pixel positions used below: with the gutter shown,
        // text starts at x = 22, and the footer takes the space under the tenth line.
        editor.SetShowFooter(true);
        editor.SetClientSize(400, 150);
        // Counts change notifications, so that a test can tell one per command from none or
        // several.
        editor.OnChange = [this] { ++changes; };
    }

    // Steps run in order on the state the previous one left, which lets a row first select and
    // then type over the selection.
    void Run(const std::vector<Step>& steps)
    {
        for (const Step& step : steps) {
            // A typing step carries key 0 and must not arrive as a key press.
            if (step.Key)
                editor.KeyDown(step.Key, step.Shift);
            // The cast keeps characters above 127 from turning negative where char is signed.
            for (char c : step.Typed)
                editor.KeyPress(static_cast<unsigned char>(c));
        }
    }

    // Declared before the editor because members are built in this order and the editor is made
    // from it.
    qv::FixedFontMetrics metrics{8};
    TfsSyntaxMemoEditor editor{metrics};
    int changes = 0;
};

// ---- Keys ------------------------------------------------------------------------------------

TEST_F(SynMemoTest, NavigationKeysMoveTheCaretWithinTheirLimits)
{
    std::string thirty;
    // Text with more lines than the view shows, so that the page keys have somewhere to go.
    for (int i = 1; i <= 30; ++i)
        thirty += "line\n";
    struct Case {
        std::string text;
        TMemoPos from;
        Step step;
        TMemoPos expected;
    };
    const Case cases[] = {
        {"abc def", {1, 1}, K(vk::Right, ssCtrl), {5, 1}},
        {"abc def", {8, 1}, K(vk::Left, ssCtrl), {5, 1}},
        {"abc def", {5, 1}, K(vk::Left, ssCtrl), {1, 1}},
        {"ab\ncd", {3, 1}, K(vk::Right, ssCtrl), {1, 2}},
        {"ab\ncd", {1, 2}, K(vk::Left, ssCtrl), {3, 1}},
        {"abc", {1, 1}, K(vk::Left), {1, 1}},
        {"abc", {1024, 1}, K(vk::Right), {1024, 1}},
        {"abcdef\nab", {6, 1}, K(vk::Down), {6, 2}},
        {"ab\nabcdef", {6, 2}, K(vk::Up), {6, 1}},
        {"ab\ncd", {1, 2}, K(vk::Down), {1, 2}},
        {"  abc", {2, 1}, K(vk::End), {6, 1}},
        {"  abc", {4, 1}, K(vk::Home), {1, 1}},
        {"a\nbcd", {1, 1}, K(vk::End, ssCtrl), {4, 2}},
        {"a\nbcd", {3, 2}, K(vk::Home, ssCtrl), {1, 1}},
        {thirty, {2, 1}, K(vk::Next), {2, 10}},
        {thirty, {2, 25}, K(vk::Prior), {2, 16}},
        {thirty, {2, 28}, K(vk::Next), {2, 30}},
    };
    for (const Case& c : cases) {
        // Cuts the text short because the thirty-line rows would fill the trace.
        SCOPED_TRACE(c.text.substr(0, 12) + " key " + std::to_string(c.step.Key));
        // The text is set before the caret, so that the position is applied to this row's text and
        // not to the previous one.
        editor.SetText(c.text);
        editor.SetCaret(c.from.Col, c.from.Line);
        Run({c.step});
        EXPECT_EQ(editor.Caret(), c.expected);
        // No row holds Shift, so no movement may leave a selection behind.
        EXPECT_FALSE(editor.HasSelection());
    }
}

TEST_F(SynMemoTest, ShiftExtendsTheSelectionFromThePreviousCaretAndPlainKeysDropIt)
{
    editor.SetText("abcdef\nghij");
    editor.SetCaret(2, 1);
    // The selection stays anchored at column 2 while the caret moves to 5, which covers columns 2
    // to 4.
    Run({K(vk::Right, ssShift), K(vk::Right, ssShift), K(vk::Right, ssShift)});
    EXPECT_EQ(editor.SelectedText(), "bcd");
    // The caret lands in column 5 of a four-character line, just behind "j", so the selection
    // takes the whole second line.
    Run({K(vk::Down, ssShift)});
    EXPECT_EQ(Lf(editor.SelectedText()), "bcdef\nghij");
    Run({K(vk::Up, ssShift), K(vk::Left, ssShift | ssCtrl)});
    EXPECT_EQ(editor.SelectedText(), "a");
    // The start is the earlier end of the selection, even when the caret moved backwards to reach
    // it.
    EXPECT_EQ(editor.SelStart(), (TMemoPos{1, 1}));
    Run({K(vk::Right)});
    EXPECT_FALSE(editor.HasSelection());

    Run({K('A', ssCtrl)});
    EXPECT_EQ(Lf(editor.SelectedText()), "abcdef\nghij");
    // Selecting everything also moves the caret, here behind the last character of the last line.
    EXPECT_EQ(editor.Caret(), (TMemoPos{5, 2}));
}

TEST_F(SynMemoTest, EditingKeysFollowTheIndentJoinAndTabRules)
{
    struct Case {
        const char* name;
        std::string text;
        TMemoPos from;
        std::vector<Step> steps;
        std::string expected;
        TMemoPos caret;
    };
    // Smart tab takes its stops from a line above: over "foo   bar" column 1 leads to 7, where the
    // next word starts, and 7 leads to 10, the end of the line. A line that does not reach the
    // caret's column is passed over for one further up. Ctrl+U takes the same width from the
    // selected lines: indentations of 3, 2 and 1 lose 1, and the blank line between them does not
    // count. One unindented line in the selection makes that width 0.
    const Case cases[] = {
        {"typing in column 40 pads the line", "", {40, 1}, {T("x")}, std::string(39, ' ') + "x", {41, 1}},
        {"typing in the last column keeps the caret there", "", {1024, 1}, {T("x")}, std::string(1023, ' ') + "x",
            {1024, 1}},
        {"typing replaces the selection", "abcdef", {2, 1}, {K(vk::Right, ssShift), K(vk::Right, ssShift), T("X")},
            "aXdef", {3, 1}},
        {"enter indents like the split line", "  abc", {4, 1}, {K(vk::Return)}, "  a\n  bc", {3, 2}},
        {"enter on a blank line indents to the caret", "", {5, 1}, {K(vk::Return)}, "    \n    ", {5, 2}},
        {"shift+enter does nothing", "ab", {2, 1}, {K(vk::Return, ssShift)}, "ab", {2, 1}},
        {"backspace in column 1 joins without trailing blanks", "ab  \ncd", {1, 2}, {K(vk::Back)}, "abcd", {3, 1}},
        {"backspace at the indentation unindents", "a\n  b\n      c", {7, 3}, {K(vk::Back)}, "a\n  b\n  c", {3, 3}},
        {"backspace on a blank line unindents", "  a\n      ", {7, 2}, {K(vk::Back)}, "  a\n  ", {3, 2}},
        {"backspace deletes the character before", "abc", {3, 1}, {K(vk::Back)}, "ac", {2, 1}},
        {"backspace in column 1 of line 1 does nothing", "abc", {1, 1}, {K(vk::Back)}, "abc", {1, 1}},
        {"delete behind the end joins with blanks", "ab\ncd", {5, 1}, {K(vk::Delete)}, "ab  cd", {5, 1}},
        {"delete removes the character at the caret", "abc", {2, 1}, {K(vk::Delete)}, "ac", {2, 1}},
        {"delete on the last line's end does nothing", "ab", {3, 1}, {K(vk::Delete)}, "ab", {3, 1}},
        {"smart tab to the next word", "foo   bar\n\n", {1, 2}, {K(vk::Tab)}, "foo   bar\n      ", {7, 2}},
        {"smart tab past a word to the line's end", "foo   bar\n\n", {7, 2}, {K(vk::Tab)}, "foo   bar\n         ", {10, 2}},
        {"smart tab from a blank to the next non-blank", "a    b\nx", {2, 2}, {K(vk::Tab)}, "a    b\nx    ", {6, 2}},
        {"smart tab skips lines too short", "    word\nab\n\n", {3, 3}, {K(vk::Tab)}, "    word\nab\n    ", {5, 3}},
        {"smart tab without a line above does nothing", "abc", {2, 1}, {K(vk::Tab)}, "abc", {2, 1}},
        {"ctrl+y deletes the caret's line", "a\nb\nc", {1, 2}, {K('Y', ssCtrl)}, "a\nc", {1, 2}},
        {"ctrl+y empties the last line", "a\nbcd", {3, 2}, {K('Y', ssCtrl)}, "a\n", {1, 2}},
        {"tab indents the selected lines, not the one ending in column 1", "a\nb\nc", {1, 1},
            {K(vk::Down, ssShift), K(vk::Down, ssShift), K(vk::Tab)}, "  a\n  b\nc", {1, 3}},
        {"ctrl+u removes the least indentation, at most 2", "   a\n  b\n\n c", {1, 1}, {K('A', ssCtrl), K('U', ssCtrl)},
            "  a\n b\n\nc", {2, 4}},
        {"ctrl+u on unindented lines changes nothing", "a\n  b", {1, 1}, {K('A', ssCtrl), K('U', ssCtrl)}, "a\n  b",
            {4, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor.SetText(c.text);
        editor.SetCaret(c.from.Col, c.from.Line);
        // The steps of a row are applied as one sequence and only the final state is checked.
        Run(c.steps);
        // Multi-line text comes back with carriage returns, which the table does not write.
        EXPECT_EQ(Lf(editor.Text()), c.expected);
        EXPECT_EQ(editor.Caret(), c.caret);
    }
}

TEST_F(SynMemoTest, ClipboardCommandsCopyCutAndPasteText)
{
    // Stands in for the system clipboard, so the test neither reads nor changes the real one.
    std::string clipboard;
    editor.OnSetClipboard = [&](const std::string& text) { clipboard = text; };
    editor.OnGetClipboard = [&] { return clipboard; };
    editor.SetText("one\ntwo");
    editor.Select(TMemoPos{2, 1}, TMemoPos{2, 2});
    Run({K('C', ssCtrl)});
    EXPECT_EQ(Lf(clipboard), "ne\nt");
    Run({K('X', ssCtrl)});
    // What is left of both lines, "o" and "wo", is joined into one.
    EXPECT_EQ(editor.Text(), "owo");
    // Behind the last character, so the pasted text is appended and its line break starts a new
    // second line.
    editor.SetCaret(4, 1);
    Run({K(vk::Insert, ssShift)});
    EXPECT_EQ(Lf(editor.Text()), "owone\nt");
    EXPECT_EQ(editor.Caret(), (TMemoPos{2, 2}));

    clipboard = "x\ny"; // a bare line feed from outside still splits lines
    Run({K('V', ssCtrl)});
    EXPECT_EQ(Lf(editor.Text()), "owone\ntx\ny");
    EXPECT_EQ(editor.LineCount(), 3);
}

TEST_F(SynMemoTest, ReadOnlyBlocksEveryChangeButNotNavigationOrCopy)
{
    std::string clipboard;
    editor.OnSetClipboard = [&](const std::string& text) { clipboard = text; };
    // A fixed text, so that a paste getting through would show in the editor.
    editor.OnGetClipboard = [] { return std::string("pasted"); };
    editor.SetText("abc\ndef");
    // Typed before the editor becomes read-only, so that one undo step exists. Without it the
    // refused Ctrl+Z below would prove nothing.
    editor.KeyPress('x');
    editor.SetReadOnly(true);
    Run({T("y"), K(vk::Back), K(vk::Return), K('Y', ssCtrl), K('V', ssCtrl), K('Z', ssCtrl), K(vk::Tab)});
    EXPECT_EQ(Lf(editor.Text()), "xabc\ndef");
    // The caret is behind the typed "x", so Shift+Right selects "a". Copying still works, while
    // the cut leaves the text as it is.
    Run({K(vk::Right, ssShift), K('C', ssCtrl), K('X', ssCtrl)});
    EXPECT_EQ(clipboard, "a");
    EXPECT_EQ(Lf(editor.Text()), "xabc\ndef");
    // The step is still held: undo is refused because of the read-only state, not because nothing
    // is left to undo.
    EXPECT_EQ(editor.UndoCount(), 1);
    EXPECT_FALSE(editor.Undo());
}

// ---- Undo ------------------------------------------------------------------------------------

TEST_F(SynMemoTest, UndoKeepsTheLast32StepsWithTheirCarets)
{
    editor.SetText("");
    std::string typed;
    // One character more than the undo list holds; the letters start again at "a" after "z".
    for (int i = 0; i < 33; ++i)
        typed += static_cast<char>('a' + i % 26);
    Run({T(typed)});
    EXPECT_EQ(editor.UndoCount(), 32);
    // Each typed character reports a change, even when its snapshot pushes out the oldest one.
    EXPECT_EQ(changes, 33);
    Run({K('Z', ssCtrl)});
    // One undo takes back just the 33rd character and puts the caret behind the 32nd, in column
    // 33.
    EXPECT_EQ(editor.Text(), typed.substr(0, 32));
    EXPECT_EQ(editor.Caret(), (TMemoPos{33, 1}));
    // The body is empty because Undo does the work itself and returns false once no step is left.
    while (editor.Undo()) {
    }
    EXPECT_EQ(editor.Text(), "a"); // the snapshot before the first character was dropped
    EXPECT_EQ(editor.Caret(), (TMemoPos{2, 1}));

    // One step per command, also for a command that changes several lines.
    editor.SetText("a\nb");
    // Setting the text drops the undo steps of the old one.
    EXPECT_EQ(editor.UndoCount(), 0);
    editor.SetCaret(1, 2);
    Run({K('A', ssCtrl), K(vk::Tab), K(vk::Return)});
    // Three keys but two steps: selecting all changes no text, and indenting both lines counts as
    // one command.
    EXPECT_EQ(editor.UndoCount(), 2);
    editor.Undo();
    editor.Undo();
    EXPECT_EQ(Lf(editor.Text()), "a\nb");
    EXPECT_EQ(editor.Caret(), (TMemoPos{2, 2})); // where Ctrl+A had put it
}

// ---- Bookmarks -------------------------------------------------------------------------------

TEST_F(SynMemoTest, BookmarksToggleJumpAndFollowTheirLines)
{
    editor.SetText("a\nb\nc\nd");
    editor.SetCaret(1, 3);
    Run({K('5', ssCtrl | ssShift)});
    EXPECT_EQ(editor.Bookmark(5), 2);
    Run({K('3', ssCtrl | ssShift)}); // the line holds bookmark 5: nothing changes
    EXPECT_EQ(editor.Bookmark(3), -1);
    EXPECT_EQ(editor.Bookmark(5), 2);
    editor.SetCaret(1, 1);
    // Ctrl+Shift with a digit sets the bookmark or, pressed again on its line, removes it; Ctrl
    // with the digit jumps to it.
    Run({K('3', ssCtrl | ssShift)});
    EXPECT_EQ(editor.Bookmark(3), 0);
    Run({K('3', ssCtrl | ssShift)});
    EXPECT_EQ(editor.Bookmark(3), -1);

    Run({K('5', ssCtrl)});
    EXPECT_EQ(editor.Caret(), (TMemoPos{1, 3}));
    // A bookmark that was never set is reported by the result.
    EXPECT_FALSE(editor.GotoBookmark(7));

    // Behind "a", so that Enter adds an empty line below it and "c" moves from index 2 to 3.
    editor.SetCaret(2, 1);
    Run({K(vk::Return)}); // lines inserted above move it down
    EXPECT_EQ(editor.Bookmark(5), 3);
    Run({T("xyz")}); // editing within a line does not
    EXPECT_EQ(editor.Bookmark(5), 3);
    editor.SetCaret(1, 1);
    Run({K('Y', ssCtrl), K('Y', ssCtrl)}); // lines removed above move it up
    EXPECT_EQ(editor.Bookmark(5), 1);
    EXPECT_EQ(editor.Line(1), "c");
}

// ---- Colouring -------------------------------------------------------------------------------

TEST_F(SynMemoTest, ColouringGivesEachSyntaxKindItsTokens)
{
    struct Case {
        TSyntaxType type;
        std::string text;
        std::vector<std::string> codes; // per line: 1 plain, 3 comment, 4 keyword, 5 string
    };
    // Adjacent string pieces join into one line's codes; a comma starts the next line. In the
    // first row "x := " is five plain characters, 'a' three of string, "; " two plain and {c}
    // three of comment. Digits belong to a word they follow, so end1 is no keyword, but "do" is
    // still found after a leading 1. An open comment carries on into the next line, and an
    // unfinished string is coloured to the end of its line.
    const Case cases[] = {
        {stPascal, "x := 'a'; {c}", {"1111155511333"}},
        {stPascal, "BEGIN end1 do1 1do", {"44444" "1" "1111" "1" "111" "1" "1" "44"}},
        {stPascal, "(* a\nb *) c // d", {"3333", "3333" "111" "3333"}},
        {stPascal, "{ open\n\"s\"", {"333333", "333"}},
        {stPascal, "\"s\" 'ab", {"111" "1" "555"}},
        {stCpp, "While x /* c */ \"s\"", {"44444" "111" "3333333" "1" "555"}},
        {stCpp, "(*x*) 'a' {y} // z", {"11111" "1" "111" "1" "111" "1" "3333"}},
        {stJs, "function f() { }", {"44444444" "11111111"}},
        {stVB, "Dim s = \"a\" // c", {"444" "11111" "555" "1" "3333"}},
        {stSQL, "SELECT a -- c", {"444444" "111" "3333"}},
        {stSQL, "/*k*/ 'x' \"y\" // z", {"33333" "1" "111" "1" "555" "1" "1111"}},
        {stText, "begin 'x' // y", {"11111111111111"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + ": " + c.text);
        editor.SetText(c.text);
        // Called after the text is set, so a change of syntax has to colour the existing text
        // again.
        editor.SetSyntaxType(c.type);
        // Ends the test on a mismatch, because the loop uses the editor's line number as an index
        // into codes.
        ASSERT_EQ(editor.LineCount(), static_cast<int>(c.codes.size()));
        for (int i = 0; i < editor.LineCount(); ++i)
            EXPECT_EQ(editor.AttributeCodes(i), c.codes[static_cast<std::size_t>(i)]) << "line " << i;
    }
}

TEST_F(SynMemoTest, KeywordListsHaveTheirSizes)
{
    // The keywords come as one comma-separated text, which the string list splits for counting.
    auto count = [](TSyntaxType type) {
        qv::TStringList words;
        words.SetCommaText(SyntaxKeywords(type));
        return words.Count();
    };
    // Only the number of words is compared, so adding or removing one means changing the figure
    // here, while a replaced word goes unnoticed.
    EXPECT_EQ(count(stSQL), 127);
    EXPECT_EQ(count(stPascal), 37);
    EXPECT_EQ(count(stText), 0);
}

TEST_F(SynMemoTest, ColouringFollowsEveryEdit)
{
    editor.SetText("beg");
    editor.SetCaret(4, 1);
    // The word becomes a keyword only with its last letter, so letters typed earlier have to
    // change colour as well.
    Run({T("in")});
    EXPECT_EQ(editor.AttributeCodes(0), "44444");
    editor.SetCaret(1, 1);
    // An opening brace at the start turns everything behind it into a comment, including the
    // keyword.
    Run({T("{")});
    EXPECT_EQ(editor.AttributeCodes(0), "333333");
}

// ---- Painting --------------------------------------------------------------------------------

TEST_F(SynMemoTest, PaintWritesRunsInTheirAttributeFontsAndTheBands)
{
    editor.SetText("begin x\n's'\nz");
    editor.SetCaret(1, 2);
    editor.ToggleBookmark(3);
    editor.SetMarkedLine(2);
    qv::RecordingCanvas canvas(metrics, 400, 150);
    // The second argument decides whether the caret is drawn: with true an inverted bar appears,
    // with false there is none.
    editor.Paint(canvas, true);
    const std::string log = canvas.Text();
    // Finds a recorded call and returns its position, so that two calls can be compared for order.
    // A missing call is reported together with the whole log.
    auto after = [&](const std::string& line) {
        std::size_t at = log.find(line);
        EXPECT_NE(at, std::string::npos) << line << "\n" << log;
        return at;
    };
    // Runs start at their cells: gutter 20, text 2 pixels further, cells 8 by 13.
    std::size_t keywordFont = after("Font \"Courier New\" -13 clWindowText B");
    std::size_t keyword = after("TextOut 22,0 \"begin\"");
    // The line feed at the end keeps this from matching the bold keyword font, whose entry goes on
    // with " B".
    std::size_t plainFont = after("Font \"Courier New\" -13 clWindowText\n");
    // The run starts behind the five letters of "begin": 22 + 5 * 8 = 62.
    std::size_t plain = after("TextOut 62,0 \" x\"");
    std::size_t stringFont = after("Font \"Courier New\" -13 clNavy\n");
    std::size_t string = after("TextOut 22,13 \"'s'\"");
    // A font has to be selected before its text is written, or the run would appear in the font of
    // the one before.
    EXPECT_LT(keywordFont, keyword);
    EXPECT_LT(plainFont, plain);
    EXPECT_LT(stringFont, string);
    after("InvertRect 22,13,24,26");                 // the caret
    after("Brush clGreen bsSolid\nFillRect 3,13,15,25"); // bookmark 3 on line 2
    after("Font \"Tahoma\" -9 clWhite B\nTextOut 6,13 \"3\"");
    after("Brush clRed bsSolid\nEllipse 6,28,14,36"); // the marked line 3
    // The footer shows the caret as line, then column.
    after("Font \"Tahoma\" -11 clWindowText\nTextOut 22,134 \"2 : 1\"");

    // The selection is painted in the block colours, to the right edge while it goes on.
    editor.Select(TMemoPos{3, 1}, TMemoPos{1, 3});
    editor.SetFont(qv::TFont{}); // cells from the control's font; runs still in Courier New
    // Removes the calls of the first painting, which would otherwise be counted again below.
    canvas.Clear();
    editor.Paint(canvas, false);
    const std::string selected = canvas.Text();
    EXPECT_NE(selected.find("Font \"Courier New\" -13 clHighlightText B\nBrush clHighlight bsSolid\n"), std::string::npos)
        << selected;
    EXPECT_EQ(canvas.Lines("InvertRect").size(), 0u);
    // Text, the selection behind line 2 (selected from column 1), gutter, bookmark, footer.
    EXPECT_EQ(canvas.Lines("FillRect").size(), 5u) << selected;
    // Three characters of 8 pixels end at 22 + 24 = 46, and the highlight goes on from there to
    // the right edge at 400.
    EXPECT_NE(selected.find("TextOut 22,11 \"'s'\"\nFillRect 46,11,400,22"), std::string::npos) << selected;
}

TEST_F(SynMemoTest, AFontOtherThanCourierNewWritesEachCharacterInItsCell)
{
    // Starts from the font in use and changes only its name, so size and colour stay the same.
    qv::TFont arial = editor.TextAttr();
    arial.Name = "Arial";
    editor.SetTextAttr(arial);
    editor.SetText("ab");
    qv::RecordingCanvas canvas(metrics, 400, 150);
    editor.Paint(canvas, false);
    std::vector<std::string> texts = canvas.Lines("TextOut");
    // Guards the two index reads below. More than two is allowed because the footer writes text as
    // well.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[0], "TextOut 22,0 \"a\"");
    // One cell of 8 pixels further, whatever width the font's own characters have.
    EXPECT_EQ(texts[1], "TextOut 30,0 \"b\"");
}

TEST_F(SynMemoTest, TheViewScrollsToKeepTheCaretVisible)
{
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "x\n";
    editor.SetText(text);
    EXPECT_TRUE(editor.ScrollBar().Visible);
    EXPECT_EQ(editor.ScrollBar().Max, 40);
    EXPECT_EQ(editor.ScrollBar().Page, 10);
    Run({K(vk::End, ssCtrl)});
    // The top line counts from 0: with 40 lines and 10 visible, 30 is the highest that still fills
    // the view.
    EXPECT_EQ(editor.TopLine(), 30);
    editor.SetCaret(200, 1);
    EXPECT_EQ(editor.TopLine(), 0);
    // Scrolls sideways just far enough to make column 200 the last visible one.
    EXPECT_EQ(editor.LeftCol(), 200 - editor.VisibleCols());
    // Scrolling above the first line stops there and does not go negative.
    editor.Scroll(-3);
    EXPECT_EQ(editor.TopLine(), 0);
    editor.Scroll(5);
    EXPECT_EQ(editor.TopLine(), 5);
    editor.SetText("short");
    // A text that fits needs no scroll bar, and the sideways shift left by column 200 is undone.
    EXPECT_FALSE(editor.ScrollBar().Visible);
    EXPECT_EQ(editor.LeftCol(), 0);
}

// ---- Mouse and drops -------------------------------------------------------------------------

TEST_F(SynMemoTest, MouseSelectsCellsWordsAndTakesDrops)
{
    editor.SetText("alpha beta_2 gamma\nsecond");
    // The cell of column 7 covers x = 70 to 77, so the three extra pixels still hit it.
    editor.MouseDown(22 + 6 * 8 + 3, 5); // column 7 of line 1
    EXPECT_EQ(editor.Caret(), (TMemoPos{7, 1}));
    // With the button held the selection grows to the cell under the pointer: x = 38 is column 3,
    // and y = 17 lies in the second line, which starts at 13.
    editor.MouseMove(22 + 2 * 8, 13 + 4, true);
    EXPECT_EQ(Lf(editor.SelectedText()), "beta_2 gamma\nse");
    editor.MouseUp();
    // Without the button a movement changes nothing, so the caret stays where the drag ended.
    editor.MouseMove(22, 0, false);
    EXPECT_EQ(editor.Caret(), (TMemoPos{3, 2}));

    editor.MouseDown(22 + 7 * 8, 5);
    // Selects the word around the caret. The underscore and the digit belong to it, the blanks end
    // it.
    editor.DoubleClick();
    EXPECT_EQ(editor.SelectedText(), "beta_2");

    editor.DropText(22 + 6 * 8, 13, "X.");
    EXPECT_EQ(editor.Line(1), "secondX.");
    // Points outside the text are brought to the nearest cell: left of the gutter gives column 1,
    // far below gives the last line.
    EXPECT_EQ(editor.CellAt(-5, 1000), (TMemoPos{1, 2}));
}

// ---- Search ----------------------------------------------------------------------------------

TEST_F(SynMemoTest, FindNextSearchesTheLinesAfterTheCaretOnly)
{
    struct Case {
        std::string text;
        TMemoPos from;
        std::string wanted;
        bool found;
        TMemoPos caret;
    };
    const Case cases[] = {
        {"hello world", {1, 1}, "WORLD", false, {1, 1}},       // a one-line text is not searched
        {"Hello", {3, 1}, "hello", false, {3, 1}},
        {"find me\nx\nFind me", {1, 1}, "FIND", true, {1, 3}}, // the caret's own line is not
        {"a\nbb\nab", {2, 1}, "b", true, {1, 2}},
        {"a\nb\nneedle", {1, 3}, "needle", false, {1, 3}},    // from the last line: nothing
        {"abc", {1, 1}, "x", false, {1, 1}},
        {"abc\nabc", {1, 1}, "", false, {1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.wanted);
        editor.SetText(c.text);
        editor.SetCaret(c.from.Col, c.from.Line);
        editor.SetSearchText(c.wanted);
        EXPECT_EQ(editor.FindNext(), c.found);
        // A failed search has to leave the caret where it was, so those rows repeat their starting
        // position.
        EXPECT_EQ(editor.Caret(), c.caret);
        EXPECT_EQ(editor.Message(), c.found ? "" : "Text \"" + c.wanted + "\" not found.");
    }
    // The last row leaves its "not found" message standing; the next key takes it away.
    Run({K(vk::Right)});
    EXPECT_EQ(editor.Message(), "");
}

TEST_F(SynMemoTest, CtrlFAsksForTheTextRemembersItAndF3FindsItAgain)
{
    // The second value tells whether the question was confirmed; false stands for a cancelled one.
    TfsSyntaxMemoEditor::SearchAnswer answer{"two", false};
    int asked = 0;
    // Returns the variable as it is at the time of the call, so the later assignment changes what
    // the second Ctrl+F gets.
    editor.OnAskSearchText = [&] {
        ++asked;
        return answer;
    };
    editor.SetText("one\ntwo\nthree two");
    Run({K('F', ssCtrl)}); // cancelled: remembered, not searched
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(editor.SearchText(), "two");
    EXPECT_EQ(editor.Caret(), (TMemoPos{1, 1}));
    // Uses the text remembered from the cancelled question, without asking again.
    Run({K(vk::F3)});
    EXPECT_EQ(editor.Caret(), (TMemoPos{1, 2}));
    Run({K(vk::F3)});
    // The caret goes to the start of the match: "two" begins in column 7 of "three two".
    EXPECT_EQ(editor.Caret(), (TMemoPos{7, 3}));

    // Confirmed this time, so the search starts at once. The text has one line and nothing below
    // the caret, hence the message.
    answer = {"ONE", true};
    editor.SetText("one");
    Run({K('F', ssCtrl)});
    EXPECT_EQ(editor.Caret(), (TMemoPos{1, 1}));
    EXPECT_EQ(editor.Message(), "Text \"ONE\" not found.");
}

// ---- Lines -----------------------------------------------------------------------------------

TEST_F(SynMemoTest, LinesStripTrailingBlanksAndSettingThemResets)
{
    editor.SetText("ab");
    editor.SetCaret(6, 1);
    // Typing in column 6 fills columns 3 to 5 with blanks. These stand before a character and
    // survive in "ab   c".
    Run({T("c")});
    editor.SetCaret(20, 1);
    // Splits far behind the text, which may leave blanks at the end of either line; Lines gives
    // neither back with them.
    Run({K(vk::Return)});
    qv::TStringList lines = editor.Lines();
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines[0], "ab   c");
    EXPECT_EQ(lines[1], "");
    EXPECT_TRUE(editor.Modified());

    editor.SetCaret(1, 2);
    // On the second line, which the empty list below takes away.
    editor.ToggleBookmark(1);
    editor.Select(TMemoPos{1, 1}, TMemoPos{2, 1});
    editor.SetLines(qv::TStringList());
    // An empty list still leaves one empty line, so the caret has a place to stand.
    EXPECT_EQ(editor.LineCount(), 1);
    EXPECT_EQ(editor.Caret(), (TMemoPos{1, 1}));
    EXPECT_FALSE(editor.HasSelection());
    EXPECT_EQ(editor.UndoCount(), 0);
    EXPECT_EQ(editor.Bookmark(1), -1); // its line is gone
    EXPECT_FALSE(editor.Undo());

    qv::TStringList broken;
    // A line break inside an entry splits it, so two entries become three lines and the list read
    // back has three as well.
    broken.Add("a\r\nb");
    broken.Add("a");
    editor.SetLines(broken);
    EXPECT_EQ(editor.LineCount(), 3);
    EXPECT_EQ(editor.Lines().Count(), 3);
}

// ---- The control and its find window ---------------------------------------------------------

void SendKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    // Delivers the event before returning, so the local event object outlives its use and the
    // result can be checked at once.
    QApplication::sendEvent(&widget, &event);
}

TEST(SynMemoWidgetTest, TheControlForwardsKeysToItsEditor)
{
    QWidget parent;
    // Owned by the parent, which deletes it at the end of the test.
    auto* memo = new TfsSyntaxMemo(&parent);
    EXPECT_TRUE(memo->ShowGutter());
    EXPECT_TRUE(memo->ShowFooter());
    EXPECT_EQ(memo->SyntaxType(), stPascal);
    EXPECT_EQ(memo->size(), QSize(200, 200));
    int changes = 0;
    memo->OnChange = [&] { ++changes; };

    SendKey(*memo, Qt::Key_B, Qt::NoModifier, "b");
    SendKey(*memo, Qt::Key_E, Qt::NoModifier, "e");
    SendKey(*memo, Qt::Key_Tab, Qt::NoModifier, "\t"); // no line above: nothing inserted
    SendKey(*memo, Qt::Key_Return, Qt::NoModifier, "\r");
    SendKey(*memo, Qt::Key_Z, Qt::ControlModifier, "\x1a");
    EXPECT_EQ(memo->Editor().Text(), "be");
    EXPECT_EQ(changes, 4); // two characters, the line break and its undo
    // Undoing the line break leaves "be", which is not a keyword, so both letters are plain.
    EXPECT_EQ(memo->Editor().AttributeCodes(0), "11");

    // Answers in place of the find window, so that Ctrl+F does not wait for a user.
    memo->AskSearchText = [] { return TfsSyntaxMemoEditor::SearchAnswer{"E", true}; };
    SendKey(*memo, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(memo->Editor().SearchText(), "E");
    EXPECT_EQ(memo->Editor().Message(), "Text \"E\" not found."); // one line: not searched

    // The same digit arrives once as the shifted sign and once as the number. Only one of the two
    // may toggle, since a second toggle would remove the bookmark again.
    SendKey(*memo, Qt::Key_NumberSign, Qt::ControlModifier | Qt::ShiftModifier, "#");
    SendKey(*memo, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(memo->Editor().Bookmark(3), 0);

    auto* scrollBar = memo->findChild<QScrollBar*>("ScrollBar");
    ASSERT_NE(scrollBar, nullptr);
    // Asks for the hidden flag because the window is never shown: isVisible would be false whether
    // or not the bar was hidden.
    EXPECT_TRUE(scrollBar->isHidden());
    qv::TStringList many;
    for (int i = 0; i < 100; ++i)
        many.Add("line " + std::to_string(i));
    memo->SetLines(many);
    EXPECT_FALSE(scrollBar->isHidden());
    SendKey(*memo, Qt::Key_End, Qt::ControlModifier);
    // The bar has to follow when a key scrolls the editor; further down the same link is tested in
    // the other direction.
    EXPECT_EQ(scrollBar->value(), memo->Editor().TopLine());
    EXPECT_GT(scrollBar->value(), 80);
    scrollBar->setValue(10); // the bar scrolls the view
    EXPECT_EQ(memo->Editor().TopLine(), 10);
    memo->SetLines(qv::TStringList());
    memo->Editor().InsertText("be");
    EXPECT_EQ(memo->Editor().Bookmark(3), 0); // still on the first line

    QImage image(memo->size(), QImage::Format_RGB32);
    // A known background, so that a pixel the control leaves unpainted does not pass for one of
    // its colours.
    image.fill(Qt::black);
    memo->render(&image);
    // The bookmark kept above lies on the first line; the other points, at y = 100, are below the
    // text and show the bare bands.
    EXPECT_EQ(qv::FromQRgb(image.pixel(5, 5)), qv::clGreen);                     // bookmark 3
    EXPECT_EQ(qv::FromQRgb(image.pixel(2, 100)), qv::ColorToRGB(qv::clBtnFace)); // the gutter
    EXPECT_EQ(qv::FromQRgb(image.pixel(18, 100)), qv::ColorToRGB(qv::clHighlight)); // its edge
    EXPECT_EQ(qv::FromQRgb(image.pixel(20, 100)), qv::ColorToRGB(qv::clWindow));
}

TEST(SynMemoWidgetTest, TheSearchWindowAnswersSearchOnEnterAndCancelOnItsButton)
{
    TfsSynMemoSearch search;
    EXPECT_EQ(search.windowTitle(), "Search");
    EXPECT_EQ(search.Label1->text(), "Text to find");
    EXPECT_EQ(search.Search->text(), "Search");
    EXPECT_EQ(search.Button1->text(), "Cancel");
    EXPECT_EQ(search.findChild<QLineEdit*>("Edit1"), search.Edit1);

    // Returns at once, unlike exec, so the test can send keys while the window is open.
    search.open();
    search.Edit1->setText("abc");
    SendKey(*search.Edit1, Qt::Key_Return); // the window sees Enter before its controls
    EXPECT_EQ(search.result(), TfsSynMemoSearch::mrSearch);

    search.open();
    // The Enter key of the number pad has its own key code and has to answer like Return, also
    // when sent to the button.
    SendKey(*search.Search, Qt::Key_Enter);
    EXPECT_EQ(search.result(), TfsSynMemoSearch::mrSearch);

    search.open();
    // Cancelling gives a result of its own, so the caller can tell it from a search.
    search.Button1->click();
    EXPECT_EQ(search.result(), TfsSynMemoSearch::mrCancelSearch);
}

}
