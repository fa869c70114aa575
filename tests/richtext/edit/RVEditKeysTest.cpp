// The editor's keyboard and character input through synthetic Qt events on the offscreen
// platform: Enter and its options, the undo shortcuts, typing over a selection, right-to-left
// arrows, Czech and Cyrillic typing, the input method, refused changes, the dialog keys, view
// scrolling, the caret's blinking, Ctrl and hyperlinks, and the input language.
#include "RVEditInput.h"

#include "platform/Caret.h"
#include "platform/CodePage.h"
#include "platform/InputState.h"
#include "platform/QtConvert.h"
#include "richtext/core/RVItem.h"

#include <QFontInfo>
#include <QImage>

#include <functional>

#include <gtest/gtest.h>

using namespace edit_input;

namespace {

// The editor of a fixture with the focus and Unicode typing going to style 2.
struct KeyFixture : EditorFixture {
    explicit KeyFixture(int width = 400, int height = 300)
        : EditorFixture(width, height)
    {
        style->DefUnicodeStyle = tsUnicode;
        Focus(*this);
    }
};

} // namespace

TEST(RVEditKeys, EnterAndItsOptions)
{
    struct Row {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        TRVEditorOptions options;
        const char* expected;
        bool used;
    };
    const Row rows[] = {
        {"Enter", Qt::NoModifier, 0, "ab\ncd", true},
        {"Shift+Enter", Qt::ShiftModifier, 0, "ab|^cd", true},
        {"Ctrl+Enter", Qt::ControlModifier, 0, "ab\ncd", true},
        {"Ctrl+Shift+Enter", Qt::ControlModifier | Qt::ShiftModifier, 0, "ab|^cd", true},
        {"Shift+Enter refused", Qt::ShiftModifier, rvoDoNotWantShiftReturns, "abcd", true},
        {"Enter beside refused Shift+Enter", Qt::NoModifier, rvoDoNotWantShiftReturns, "ab\ncd", true},
        // The dialog takes Enter.
        {"Enter left to the dialog", Qt::NoModifier, rvoDoNotWantReturns, "abcd", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KeyFixture f;
        f.Load("abcd");
        f.editor.EditorOptions = row.options;
        f.SetCaret(0, 3);
        EXPECT_EQ(Key(f.editor, Qt::Key_Return, row.modifiers, "\r"), row.used);
        EXPECT_EQ(f.Dump(), row.expected);
    }
    // An Enter character that reaches the editor anyway is dropped.
    KeyFixture f;
    f.editor.EditorOptions = rvoDoNotWantReturns;
    char key = '\r';
    f.editor.KeyPress(key);
    EXPECT_EQ(key, 0);
}

TEST(RVEditKeys, UndoAndRedoShortcuts)
{
    KeyFixture f;
    f.Load("ab");
    f.SetCaret(0, 3);
    Type(f.editor, "c");
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* text;
        const char* expected;
    };
    const Step steps[] = {
        {Qt::Key_Z, Qt::ControlModifier, "\x1a", "ab"},
        {Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, "\x1a", "abc"},
        {Qt::Key_Backspace, Qt::AltModifier, "\b", "ab"},
        {Qt::Key_Backspace, Qt::AltModifier | Qt::ShiftModifier, "\b", "abc"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.expected);
        // Alt+Backspace is used up, so its system character does not beep.
        EXPECT_TRUE(Key(f.editor, step.key, step.modifiers, step.text));
        EXPECT_EQ(f.Dump(), step.expected);
    }
    EXPECT_TRUE(f.editor.SysCharMessage('\b'));
    f.editor.SetUndoLimit(0);
    EXPECT_FALSE(f.editor.SysCharMessage('\b'));
}

TEST(RVEditKeys, ALetterOverASelectionIsTwoActions)
{
    KeyFixture f;
    f.Load("hello world");
    f.Select(0, 1, 0, 6);
    Type(f.editor, "J");
    EXPECT_EQ(f.Dump(), "J world");
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), " world");
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), "hello world");
}

TEST(RVEditKeys, ShiftArrowsSelectAndPlainArrowsDeselect)
{
    KeyFixture f;
    f.Load("abcd");
    f.SetCaret(0, 2);
    Key(f.editor, Qt::Key_Right, Qt::ShiftModifier);
    Key(f.editor, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(f.Data().GetSelectionText(false), "bc");
    Key(f.editor, Qt::Key_Left);
    EXPECT_FALSE(f.Data().SelectionExists(false, false));
    EXPECT_EQ(f.Caret(), "0:3");
}

TEST(RVEditKeys, ArrowsOfARightToLeftEditorMoveTheOtherWay)
{
    KeyFixture f;
    f.Load("abc");
    std::vector<TRVGetOutDirection> outs;
    f.editor.OnCaretGetOut = [&](TCustomZozaRizaEdit&, TRVGetOutDirection d) { outs.push_back(d); };
    // Where Right takes the caret in a left-to-right editor.
    f.SetCaret(0, 2);
    f.Data().MoveCaretRight(false, false);
    const std::string right = f.Caret();
    f.editor.SetBiDiMode(rvbdRightToLeft);
    f.editor.Format();
    f.SetCaret(0, 2);
    Key(f.editor, Qt::Key_Left);
    EXPECT_EQ(f.Caret(), right);
    EXPECT_TRUE(outs.empty());
    f.SetCaret(0, 4);
    Key(f.editor, Qt::Key_Left);
    ASSERT_EQ(outs.size(), 1u);
    EXPECT_EQ(outs[0], rvdRight);
}

TEST(RVEditKeys, CzechTypesIntoTheEightBitStyleAndCyrillicSwitchesToUnicode)
{
    ASSERT_EQ(qv::AnsiCodePage(), 1250u);
    const std::string pangram = "Příliš žluťoučký kůň úpěl ďábelské ódy";
    KeyFixture f;
    f.Load("");
    Type(f.editor, pangram);
    ASSERT_EQ(f.Data().GetItemCount(), 1);
    EXPECT_EQ(f.Data().GetItemTextRaw(0), qv::Utf8ToCodePage(pangram, 1250));
    EXPECT_FALSE(f.Data().GetItem(0)->IsUnicode());
    // A letter the keyboard's code page lacks types in the default Unicode style.
    Type(f.editor, "ж");
    EXPECT_EQ(f.Dump(), pangram + "|2:ж");
    EXPECT_EQ(f.editor.GetCurTextStyleNo(), tsUnicode);
    // A character beyond 16 bits stays whole.
    Type(f.editor, "\xF0\x9D\x84\x9E");
    EXPECT_EQ(f.Dump(), pangram + "|2:ж\xF0\x9D\x84\x9E");

    // Without a default Unicode style the letter goes into a Unicode style equal to the current
    // one, added to the style sheet when there is none: no letter becomes a question mark.
    KeyFixture g;
    g.style->DefUnicodeStyle = -1;
    g.Load("");
    Type(g.editor, "aж");
    EXPECT_EQ(g.Dump(), "a|2:ж");
    g.Load("5:a");
    g.SetCaret(0, 2);
    Type(g.editor, "жa");
    ASSERT_EQ(g.style->TextStyles().Count(), tsCount + 1);
    const TFontInfo& added = g.style->TextStyles()[tsCount];
    EXPECT_TRUE(added.Unicode);
    EXPECT_TRUE(added.Jump) << "the added style looks as the link it continues";
    EXPECT_EQ(g.Dump(), "5:a|" + std::to_string(tsCount) + ":жa");
    // Czech letters typed into the 8-bit style stay 8-bit; a character of a style's own code
    // page is typed in that code page.
    g.Load("");
    Type(g.editor, "čš");
    EXPECT_EQ(g.Data().GetItemTextRaw(0), "\xE8\x9A");
    g.style->TextStyles()[tsBold].Charset = 204; // Cyrillic: code page 1251
    g.Load("1:");
    Type(g.editor, "жa");
    ASSERT_EQ(g.Data().GetItemCount(), 1);
    EXPECT_EQ(g.Data().GetItemTextRaw(0), "\xE6" "a");
    Type(g.editor, "č");
    ASSERT_EQ(g.Data().GetItemCount(), 2);
    EXPECT_EQ(g.Data().GetItemStyle(1), tsCount + 1);
    EXPECT_EQ(RawUnicodeToWideString(g.Data().GetItemTextRaw(1)), u"č");
}

TEST(RVEditKeys, DoubleByteCharactersOfTheKeyboardCodePage)
{
    struct CodePageScope {
        CodePageScope() { qv::SetAnsiCodePage(936); }
        ~CodePageScope() { qv::SetAnsiCodePage(1250); }
    } codePage;
    KeyFixture f;
    f.Load("2:x");
    f.SetCaret(0, 2);
    f.editor.SetReadOnly(true);
    Type(f.editor, "啊");
    EXPECT_EQ(f.Dump(), "2:x") << "a read-only editor takes no double-byte character either";
    f.editor.SetReadOnly(false);
    Type(f.editor, "啊a");
    EXPECT_EQ(f.Dump(), "2:x啊a");
    // The question whether Unicode characters are accepted.
    EXPECT_EQ(f.editor.UnicodeCharMessage(0xFFFF), 1);
}

TEST(RVEditKeys, InputModeOneAndUnicodeLayoutsTypeUnicode)
{
    KeyFixture f;
    f.Load("");
    RVEditInputMode = 1;
    Type(f.editor, "ab");
    RVEditInputMode = 0;
    EXPECT_EQ(f.Dump(), "2:ab");

    struct Layout {
        unsigned codePage, language;
        bool unicode;
    };
    const Layout layouts[] = {
        {0, 0x0409, true}, {1251, 1087, true}, {1251, 3098, true}, {1251, 0x0419, false}, {1254, 1068, true},
        {1254, 0x041F, false}, {1250, 0x0405, false},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(std::to_string(layout.codePage) + "/" + std::to_string(layout.language));
        EXPECT_EQ(KeyboardLayoutTypesUnicode(layout.codePage, layout.language), layout.unicode);
    }
}

TEST(RVEditKeys, AltLettersAreTheMenusAndOtherControlCharactersOnlyReachOnKeyPress)
{
    KeyFixture f;
    f.Load("ab");
    f.SetCaret(0, 3);
    EXPECT_FALSE(Key(f.editor, Qt::Key_F, Qt::AltModifier, "f"));
    std::string seen;
    f.editor.OnKeyPress = [&](TCustomZozaRizaEdit&, char& key) {
        seen += key;
        if (key == 'x')
            key = 0;
    };
    Key(f.editor, Qt::Key_A, Qt::ControlModifier, "\x01");
    Type(f.editor, "yxz");
    EXPECT_EQ(f.Dump(), "abyz");
    EXPECT_EQ(seen, "\x01yxz");
}

TEST(RVEditKeys, CommittedCompositionIsOneActionAndPreeditIsOnlyShown)
{
    KeyFixture f;
    f.Load("");
    const QImage before = f.editor.grab().toImage();
    Preedit(f.editor, "češ");
    EXPECT_EQ(f.Dump(), "");
    EXPECT_EQ(f.editor.PreeditText(), u"češ");
    QApplication::processEvents();
    EXPECT_NE(f.editor.grab().toImage(), before) << "the text being composed is drawn";
    // The input method learns where the caret is and in which font text is typed.
    const QRect caret = f.editor.inputMethodQuery(Qt::ImCursorRectangle).toRect();
    EXPECT_EQ(caret, qv::ToQRect(f.editor.CaretClientRect()).translated(f.editor.viewport()->pos()));
    EXPECT_GT(caret.height(), 0);
    const QFont font = f.editor.inputMethodQuery(Qt::ImFont).value<QFont>();
    EXPECT_EQ(font.family(), qv::ToQFont(f.editor.CurrentTextFont()).family());
    // Composing switches to the default Unicode style; the result is one insertion.
    EXPECT_EQ(f.editor.GetCurTextStyleNo(), tsUnicode);
    Commit(f.editor, "čeština");
    EXPECT_EQ(f.Dump(), "2:čeština");
    EXPECT_EQ(f.editor.PreeditText(), u"");
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), "");
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
}

TEST(RVEditKeys, RefusedChangesLeaveTheDocumentUnmodified)
{
    KeyFixture f;
    f.Load("abc\ndef");
    f.editor.OnChanging = [](TCustomZozaRizaEdit&, bool& canEdit) { canEdit = false; };
    f.SetCaret(0, 2);
    Type(f.editor, "xž");
    Key(f.editor, Qt::Key_Backspace, Qt::NoModifier, "\b");
    Key(f.editor, Qt::Key_Delete);
    Key(f.editor, Qt::Key_Return, Qt::NoModifier, "\r");
    Key(f.editor, Qt::Key_Tab, Qt::NoModifier, "\t");
    Commit(f.editor, "čeština");
    f.Select(0, 1, 1, 2);
    Key(f.editor, Qt::Key_Delete);
    Type(f.editor, "q");
    EXPECT_EQ(f.Dump(), "abc\ndef");
    EXPECT_FALSE(f.editor.Modified);
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
}

TEST(RVEditKeys, AnEnterThatCannotEndAListLeavesNoUndoStep)
{
    // Enter in an empty list item removes its marker; here the marker may not go.
    const struct {
        const char* name;
        const char* document;
        std::function<void(TRVEditRVData&)> prepare;
    } cases[] = {
        {"read-only paragraph", "a\n#3>{list 0}|", nullptr},
        {"protected marker", "a\n{list 0}|",
            [](TRVEditRVData& d) { d.GetItem(1)->SetExtraIntProperty(rvepDeleteProtect, 1); }},
        {"persistent checkpoints", "a\n{list 0}|",
            [](TRVEditRVData& d) {
                // The marker's checkpoint has no neighbour to move to.
                d.BeginUndoAction(rvukModifyItem, false);
                for (int itemNo : {1, 2}) {
                    auto checkpoint = std::make_unique<TRVCPInfo>();
                    checkpoint->IsPersistent = true;
                    d.UndoableAddCheckpoint(itemNo, std::move(checkpoint));
                }
                d.FUndoList->Clear();
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyFixture f;
        f.Load(c.document);
        if (c.prepare)
            c.prepare(f.Data());
        f.SetCaret(2, 1);
        const std::string before = f.RVF();
        Key(f.editor, Qt::Key_Return, Qt::NoModifier, "\r");
        EXPECT_EQ(f.RVF(), before);
        EXPECT_FALSE(f.editor.Modified);
        EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    }
}

TEST(RVEditKeys, EnterDoesNotSplitAWordThatMayNotStartAParagraph)
{
    // The word "abcd" of a style protected against starting a paragraph, after a plain word.
    const struct {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        int offset;
    } cases[] = {
        {"Enter inside", Qt::NoModifier, 3},
        {"Shift+Enter inside", Qt::ShiftModifier, 3},
        {"Enter at its start", Qt::NoModifier, 1},
        {"Shift+Enter at its start", Qt::ShiftModifier, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeyFixture f;
        f.style->TextStyles()[tsBold].Protection = rvprParaStartProtect;
        f.Load("xy |1:abcd");
        f.SetCaret(1, c.offset);
        Key(f.editor, Qt::Key_Return, c.modifiers, "\r");
        EXPECT_EQ(f.Dump(), "xy |1:abcd");
        EXPECT_FALSE(f.editor.Modified);
        EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    }
}

TEST(RVEditKeys, BackspaceAndDeleteThatRemoveNothingKeepModifiedAndRedo)
{
    KeyFixture f;
    f.Load("ab");
    f.SetCaret(0, 3);
    Type(f.editor, "c");
    f.editor.Undo();
    f.editor.Modified = false;
    ASSERT_NE(f.editor.CanRedo(), rvukNone);
    f.SetCaret(0, 1);
    Key(f.editor, Qt::Key_Backspace, Qt::NoModifier, "\b");
    f.SetCaret(0, 3);
    Key(f.editor, Qt::Key_Delete);
    EXPECT_EQ(f.Dump(), "ab");
    EXPECT_FALSE(f.editor.Modified);
    EXPECT_NE(f.editor.CanRedo(), rvukNone);
    // A Backspace that removes something is a change.
    Key(f.editor, Qt::Key_Backspace, Qt::NoModifier, "\b");
    EXPECT_EQ(f.Dump(), "a");
    EXPECT_TRUE(f.editor.Modified);
    EXPECT_EQ(f.editor.CanRedo(), rvukNone);
}

TEST(RVEditKeys, UndoAndRedoThatAFreshCellEditorCannotDoCloseItAndReachTheDocument)
{
    EditorWithCellEditor n;
    n.Load("outer", "cell");
    n.Close();
    n.outer.SetCaret(0, 6);
    n.outer.editor.InsertText("!");
    ASSERT_EQ(n.outer.Dump(), "outer!\n{TRVTableItemInfo}");
    n.Open();
    // The cell editor's own actions go first.
    n.outer.editor.InsertText("x");
    EXPECT_EQ(n.CellDump(), "xcell");
    n.outer.editor.Undo();
    EditorWithCellEditor::Pump();
    EXPECT_EQ(n.CellDump(), "cell");
    ASSERT_TRUE(n.Cell());
    // Then the cell editor closes and the document's action is undone.
    n.outer.editor.Undo();
    EditorWithCellEditor::Pump();
    EXPECT_FALSE(n.Cell());
    EXPECT_EQ(n.outer.Dump(), "outer\n{TRVTableItemInfo}");
    // Redo likewise from a fresh cell editor, which has nothing to redo; the cell's typing
    // handed over at its closing is redone after the document's action.
    n.Open();
    n.outer.editor.Redo();
    EditorWithCellEditor::Pump();
    EXPECT_FALSE(n.Cell());
    EXPECT_EQ(n.outer.Dump(), "outer!\n{TRVTableItemInfo}");
    n.outer.editor.Redo();
    EditorWithCellEditor::Pump();
    EXPECT_EQ(n.CellDump(), "xcell");
}

TEST(RVEditKeys, DialogCodesAndTab)
{
    struct Row {
        TRVEditorOptions options;
        int code;
    };
    const Row rows[] = {
        {rvoCtrlJumps | rvoWantTabs, 0x87},
        {0, 0x85},
        {rvoDoNotWantReturns, 0x81},
        {rvoDoNotWantReturns | rvoWantTabs, 0x83},
    };
    for (const Row& row : rows) {
        EditorFixture f;
        f.editor.EditorOptions = row.options;
        EXPECT_EQ(f.editor.GetDlgCode(), row.code) << row.options;
    }
    // With rvoWantTabs Tab types a tab item; Ctrl+Tab types one too; without it Tab is the dialog's.
    KeyFixture f;
    f.Load("ab");
    f.SetCaret(0, 2);
    EXPECT_TRUE(Key(f.editor, Qt::Key_Tab, Qt::NoModifier, "\t"));
    EXPECT_EQ(f.Dump(), "a|{tab}|b");
    Key(f.editor, Qt::Key_Tab, Qt::ControlModifier, "\t");
    QApplication::processEvents();
    EXPECT_EQ(f.Dump(), "a|{tab}|{tab}|b");
    f.editor.EditorOptions &= ~rvoWantTabs;
    EXPECT_FALSE(f.editor.KeyInput(qv::VK_TAB, 0, u"\t"));
    EXPECT_EQ(f.Dump(), "a|{tab}|{tab}|b");
    // Blanks instead of a tab item when the style sheet asks for them.
    f.editor.EditorOptions |= rvoWantTabs;
    f.style->SpacesInTab = 3;
    Key(f.editor, Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(f.Dump(), "a|{tab}|{tab}|   b");
}

TEST(RVEditKeys, CtrlUpAndDownScrollTheViewAndLeaveTheCaret)
{
    KeyFixture f(400, 100);
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += (i ? "\n" : "") + std::string("line");
    f.Load(text);
    f.SetCaret(1, 2);
    ASSERT_EQ(f.editor.VPos(), 0);
    Key(f.editor, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(f.editor.VPos(), 1);
    EXPECT_EQ(f.Caret(), "1:2");
    // The caret on the screen follows the view.
    EXPECT_EQ(qv::Caret::Current().Rect.Top, f.editor.CaretClientRect().Top);
    Key(f.editor, Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(f.editor.VPos(), 0);
    EXPECT_EQ(f.Caret(), "1:2");
}

// The selection as "item:offset-item:offset", normalised.
std::string Selection(KeyFixture& f)
{
    int startItem = 0, startOffs = 0, endItem = 0, endOffs = 0;
    f.Data().GetSelectionBounds(startItem, startOffs, endItem, endOffs, true);
    return std::to_string(startItem) + ":" + std::to_string(startOffs) + "-" + std::to_string(endItem) + ":"
        + std::to_string(endOffs);
}

TEST(RVEditKeys, CtrlShiftUpSelectsToTheStartOfTheParagraphAndThenOfTheOneBefore)
{
    // Ctrl+Up alone scrolls; with Shift the caret goes by paragraphs, extending the selection.
    KeyFixture f;
    f.Load("one\ntwo\nthree");
    f.SetCaret(2, 3);
    const char* const expected[][2] = {{"2:1", "2:1-2:3"}, {"1:1", "1:1-2:3"}, {"0:1", "0:1-2:3"}};
    for (const auto& step : expected) {
        Key(f.editor, Qt::Key_Up, Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(f.Caret(), step[0]);
        EXPECT_EQ(Selection(f), step[1]);
    }
}

TEST(RVEditKeys, TheCaretBlinksAtTheFlashTimeAndShowsAfterEveryMove)
{
    KeyFixture f;
    f.Load("abc");
    f.SetCaret(0, 2);
    ASSERT_EQ(qv::Caret::Current().Owner, &f.editor);
    ASSERT_GT(QApplication::cursorFlashTime(), 0);
    EXPECT_EQ(static_cast<int>(f.editor.Timers().Interval(RVCaretBlinkTimer)), QApplication::cursorFlashTime() / 2);
    EXPECT_TRUE(f.editor.CaretBlinkShown());
    f.editor.Timers().Fire(RVCaretBlinkTimer);
    EXPECT_FALSE(f.editor.CaretBlinkShown());
    f.editor.Timers().Fire(RVCaretBlinkTimer);
    EXPECT_TRUE(f.editor.CaretBlinkShown());
    f.editor.Timers().Fire(RVCaretBlinkTimer);
    Key(f.editor, Qt::Key_Right);
    EXPECT_TRUE(f.editor.CaretBlinkShown());
    // Losing the focus destroys the caret and stops the blinking.
    f.editor.clearFocus();
    QApplication::processEvents();
    EXPECT_NE(qv::Caret::Current().Owner, &f.editor);
    EXPECT_FALSE(f.editor.Timers().IsActive(RVCaretBlinkTimer));
    // Getting it back makes it again.
    Focus(f);
    EXPECT_EQ(qv::Caret::Current().Owner, &f.editor);
    EXPECT_TRUE(qv::Caret::Current().Visible());
}

TEST(RVEditKeys, CtrlActivatesHyperlinksUntilReleased)
{
    KeyFixture f;
    f.Load("5:link|text");
    ASSERT_FALSE(f.Data().GetFlags() & rvflUseJumps);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
    QApplication::sendEvent(&f.editor, &press);
    EXPECT_TRUE(f.Data().GetFlags() & rvflUseJumps);
    EXPECT_GT(f.Data().Jumps.Count(), 0);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
    QApplication::sendEvent(&f.editor, &release);
    EXPECT_FALSE(f.Data().GetFlags() & rvflUseJumps);
    // Without rvoCtrlJumps Ctrl does nothing.
    f.editor.EditorOptions &= ~rvoCtrlJumps;
    QApplication::sendEvent(&f.editor, &press);
    EXPECT_FALSE(f.Data().GetFlags() & rvflUseJumps);
}

TEST(RVEditKeys, LeavingTheEditorEndsHyperlinksUnlessACellEditorTakesTheFocus)
{
    KeyFixture f;
    f.Load("5:link|text");
    f.Data().ActivateJumps(false);
    f.Data().StateFlags |= rvstActivatingCellEditor;
    f.editor.clearFocus();
    QApplication::processEvents();
    EXPECT_TRUE(f.Data().GetFlags() & rvflUseJumps);
    f.Data().StateFlags &= ~rvstActivatingCellEditor;
    Focus(f);
    f.editor.clearFocus();
    QApplication::processEvents();
    EXPECT_FALSE(f.Data().GetFlags() & rvflUseJumps);
    EXPECT_NE(qv::Caret::Current().Owner, &f.editor);
}

TEST(RVEditKeys, TheInputLanguageSwitchesTheCharacterSet)
{
    KeyFixture f;
    f.Load("ab");
    const int count = f.style->TextStyles().Count();
    EXPECT_FALSE(f.editor.InputLangChange(204)) << "only with rvoAutoSwitchLang";
    f.editor.EditorOptions |= rvoAutoSwitchLang;
    EXPECT_TRUE(f.editor.InputLangChange(204));
    ASSERT_EQ(f.style->TextStyles().Count(), count + 1);
    const TFontInfo& made = f.style->TextStyles()[count];
    EXPECT_EQ(made.Charset, 204);
    EXPECT_FALSE(made.Standard());
    EXPECT_EQ(f.editor.GetCurTextStyleNo(), count);
    // Going back finds the style, and a second switch finds the one made.
    f.editor.SetCurTextStyleNo(tsNormal);
    EXPECT_TRUE(f.editor.InputLangChange(204));
    EXPECT_EQ(f.editor.GetCurTextStyleNo(), count);
    EXPECT_EQ(f.style->TextStyles().Count(), count + 1);
    // A Unicode style needs no character set.
    f.editor.SetCurTextStyleNo(tsUnicode);
    EXPECT_FALSE(f.editor.InputLangChange(161));
    EXPECT_EQ(f.editor.GetCurTextStyleNo(), tsUnicode);

    struct Row {
        const char* locale;
        int charset;
    };
    const Row rows[] = {
        {"cs_CZ-Latn", 238}, {"ru_RU-Cyrl", 204}, {"sr_RS-Cyrl", 204}, {"sr_RS-Latn", 238}, {"el_GR-Grek", 161},
        {"tr_TR-Latn", 162}, {"zh_CN-Hans", 134}, {"zh_TW-Hant", 136}, {"ja_JP-Jpan", 128}, {"en_US-Latn", 0},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CharsetOfInputLanguage(row.locale), row.charset) << row.locale;
}

TEST(RVEditKeys, TheKeyDownEventSeesKeysFirstAndMayTakeThem)
{
    KeyFixture f;
    f.Load("abcd");
    f.SetCaret(0, 3);
    std::vector<std::uint16_t> seen;
    f.editor.OnKeyDown = [&seen](TCustomZozaRiza&, std::uint16_t& key, int) {
        seen.push_back(key);
        if (key == qv::VK_DELETE)
            key = 0;
    };
    // Delete is taken by the handler: nothing is deleted.
    Key(f.editor, Qt::Key_Delete, Qt::NoModifier, "");
    EXPECT_EQ(f.Dump(), "abcd");
    // Enter goes on to the editor after the handler saw it.
    Key(f.editor, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(f.Dump(), "ab\ncd");
    EXPECT_EQ(seen, (std::vector<std::uint16_t> {qv::VK_DELETE, qv::VK_RETURN}));
}

TEST(RVEditKeys, BackspaceUnderAnEmptyParagraphAfterALoneMarkerRemovesThatParagraph)
{
    // The empty paragraph follows a marker alone in its paragraph: it is no list item's text, so
    // Backspace removes it as any empty paragraph (it joined the line to the marker's paragraph,
    // laid out there only by a whole format).
    EditorFixture f;
    f.Load("#1>{list 2.1}\n#1>2:\n |2:fil\nend");
    const std::string before = f.RVF();
    f.SetCaret(2, 1);
    edit_input::Key(f.editor, Qt::Key_Backspace);
    EXPECT_EQ(f.Dump(), "#1>{list 2.1}\n |2:fil\nend");
    const std::string layout = f.Layout();
    f.Data().Format(true, true, true, 0, f.Data().GetFormatCanvas(), false, false, false);
    EXPECT_EQ(f.Layout(), layout);
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), before);
}
