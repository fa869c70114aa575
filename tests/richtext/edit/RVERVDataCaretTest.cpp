// Caret movement by keys on fixed metrics (10 pixels a character, left margin 5): characters,
// words, line and document ends, wrapped lines, lines above and below without a remembered
// column, paragraphs, pages (also in a client of no height), list markers that never hold the
// caret, items that take the caret inside, and paragraph-wise selection with Shift; words and
// Delete and Backspace where a line wraps at the blank that starts an item.
#include "RVEditFakeItems.h"
#include "RVEditKeys.h"

#include <gtest/gtest.h>

namespace {

enum class Key { Left, Right, Up, Down, Home, End, PageUp, PageDown, ParaUp, ParaDown };

// A key as the editor's key handler passes it on: Shift starts a selection at the caret first and
// moves its moving end to the caret afterwards; without Shift the selection goes.
bool Press(EditorFixture& f, Key key, bool shift = false, bool ctrl = false)
{
    TRVEditRVData& d = f.Data();
    if (shift)
        d.CollapseSelectionToCaret();
    else
        d.Deselect(nullptr, false);
    bool result = false;
    switch (key) {
    case Key::Left: result = d.MoveCaretLeft(shift, ctrl); break;
    case Key::Right: result = d.MoveCaretRight(shift, ctrl); break;
    case Key::Up: result = d.MoveCaretUp(shift, ctrl); break;
    case Key::Down: result = d.MoveCaretDown(shift, ctrl); break;
    case Key::Home: result = d.MoveCaretHome(ctrl); break;
    case Key::End: result = d.MoveCaretEnd(ctrl); break;
    case Key::PageUp: d.MoveCaretPageUp(); break;
    case Key::PageDown: d.MoveCaretPageDown(); break;
    case Key::ParaUp: d.MoveCaretParaUp(); break;
    case Key::ParaDown: d.MoveCaretParaDown(); break;
    }
    if (shift)
        d.ExtendSelectionToCaret();
    return result;
}

const char* KeyName(Key key)
{
    static const char* const names[] = {"Left", "Right", "Up", "Down", "Home", "End", "PageUp", "PageDown",
        "ParaUp", "ParaDown"};
    return names[static_cast<int>(key)];
}

// The caret stands on a stop of its own piece.
void ExpectSoundCaret(EditorFixture& f)
{
    TRVEditRVData& d = f.Data();
    ASSERT_NE(d.CaretStop(), nullptr);
    EXPECT_EQ(d.CaretStop()->PieceIndex, d.FCaretDrawItemNo);
    EXPECT_NE(d.GetDrawItemStyle(d.FCaretDrawItemNo), rvsListMarker);
}

} // namespace

TEST(RVERVDataCaretMove, KeysFromAPosition)
{
    struct Case {
        const char* document;
        int item, offs;
        Key key;
        bool ctrl;
        const char* caret;
        bool cannotMove;
    };
    const Case cases[] = {
        // Characters, and the document's ends, where nothing moves.
        {"ab cd\nxy", 0, 1, Key::Left, false, "0:1", true},
        {"ab cd\nxy", 1, 3, Key::Right, false, "1:3", true},
        {"ab cd\nxy", 0, 3, Key::Right, false, "0:4", false},
        {"ab cd\nxy", 0, 6, Key::Right, false, "1:1", false},
        {"ab cd\nxy", 1, 1, Key::Left, false, "0:6", false},
        {"ab|1:cd", 1, 2, Key::Left, false, "0:3", false},
        // Words.
        {"ab cd\nxy", 0, 1, Key::Right, true, "0:4", false},
        {"ab cd\nxy", 0, 6, Key::Left, true, "0:4", false},
        {"ab cd\nxy", 0, 4, Key::Left, true, "0:1", false},
        {"ab cd\nxy", 0, 4, Key::Right, true, "0:6", false},
        {"ab cd\nxy", 0, 6, Key::Right, true, "1:1", false},
        {"ab cd\nxy", 1, 1, Key::Left, true, "0:6", false},
        {"ab,cd", 0, 6, Key::Left, true, "0:4", false},
        {"ab,cd", 0, 4, Key::Left, true, "0:3", false},
        {"ab,cd", 0, 1, Key::Right, true, "0:3", false},
        {"ab cd\nxy", 1, 3, Key::Right, true, "1:3", true},
        // Line and document ends: the answer is Ctrl.
        {"ab cd\nxy", 0, 3, Key::Home, false, "0:1", false},
        {"ab cd\nxy", 0, 3, Key::End, false, "0:6", false},
        {"ab cd\nxy", 1, 2, Key::Home, true, "0:1", true},
        {"ab cd\nxy", 0, 2, Key::End, true, "1:3", true},
        // Paragraphs: to the start of this one, from a start to the one before.
        {"abc\ndefgh", 1, 3, Key::ParaUp, false, "1:1", false},
        {"abc\ndefgh", 1, 1, Key::ParaUp, false, "0:1", false},
        {"abc\ndefgh", 0, 2, Key::ParaDown, false, "1:1", false},
        {"abc\ndefgh", 1, 2, Key::ParaDown, false, "1:6", false},
        // List markers hold no caret.
        {"{list 0}|ab\n{list 0}|cd", 1, 1, Key::Left, false, "1:1", true},
        {"{list 0}|ab\n{list 0}|cd", 3, 1, Key::Left, false, "1:3", false},
        {"{list 0}|ab\n{list 0}|cd", 1, 3, Key::Right, false, "3:1", false},
        {"{list 0}|ab\n{list 0}|cd", 3, 2, Key::Home, true, "1:1", true},
        {"{list 0}|ab\n{list 0}|cd", 3, 2, Key::ParaUp, false, "3:1", false},
        {"{list 0}|ab\n{list 0}|cd", 3, 1, Key::ParaUp, false, "1:1", false},
        {"{list 0}|ab\n{list 0}|cd", 1, 2, Key::ParaDown, false, "3:1", false},
        {"{list 0}|ab\n{list 0}|cd", 1, 2, Key::Down, false, "3:2", false},
        {"{list 0}|ab\n{list 0}|cd", 3, 3, Key::Up, false, "1:3", false},
        // Pages of a short document end at its ends.
        {"ab\ncd\nef", 0, 2, Key::PageDown, false, "2:3", false},
        {"ab\ncd\nef", 2, 2, Key::PageUp, false, "0:1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.document) + " from " + std::to_string(c.item) + ":" + std::to_string(c.offs) + " "
            + KeyName(c.key) + (c.ctrl ? " with Ctrl" : ""));
        EditorFixture f;
        f.Load(c.document);
        f.SetCaret(c.item, c.offs);
        EXPECT_EQ(Press(f, c.key, false, c.ctrl), c.cannotMove);
        EXPECT_EQ(f.Caret(), c.caret);
        ExpectSoundCaret(f);
    }
}

TEST(RVERVDataCaretMove, WrappedLineEndsAndLinesAboveWithoutARememberedColumn)
{
    EditorFixture f;
    // Two words of 30 characters: the second wraps to the next line.
    const std::string first(30, 'x'), second(30, 'y');
    f.Load(first + " " + second);
    TRVEditRVData& d = f.Data();
    ASSERT_EQ(d.DrawItems.Count(), 2);
    const TRVDrawLineInfo& upper = *d.DrawItems.GetItem(0);
    const TRVDrawLineInfo& lower = *d.DrawItems.GetItem(1);
    f.SetCaret(0, lower.Offs);
    ASSERT_EQ(d.FCaretDrawItemNo, 1);
    ASSERT_EQ(d.FCaretStop, 0);

    // Left from the wrapped line's start: the end stop of the line above.
    EXPECT_FALSE(Press(f, Key::Left));
    EXPECT_EQ(d.FCaretDrawItemNo, 0);
    EXPECT_EQ(d.FCaretStop, static_cast<int>(d.FCaretStops.size()) - 1);
    EXPECT_EQ(d.GetCaretItemOffset(), upper.Offs + upper.Length);
    // Right from there: back to the start of the wrapped line.
    EXPECT_FALSE(Press(f, Key::Right));
    EXPECT_EQ(d.FCaretDrawItemNo, 1);
    EXPECT_EQ(d.FCaretStop, 0);
    EXPECT_EQ(d.GetCaretItemOffset(), lower.Offs);

    // Up into shorter lines takes the nearest place; every press starts from the caret's x.
    f.Load("ab\nabcdef\nabcdefgh");
    f.SetCaret(2, 8);
    const std::pair<Key, const char*> steps[] = {
        {Key::Up, "1:7"}, {Key::Up, "0:3"}, {Key::Down, "1:3"}, {Key::Down, "2:3"}};
    for (const auto& [key, caret] : steps) {
        EXPECT_FALSE(Press(f, key));
        EXPECT_EQ(f.Caret(), caret) << KeyName(key);
    }
    // On the first line Up cannot move; with Shift it first goes to the line's start.
    f.SetCaret(0, 2);
    EXPECT_TRUE(Press(f, Key::Up, true));
    EXPECT_EQ(f.Caret(), "0:1");
    EXPECT_TRUE(d.SelectionExists(false, false));
    f.SetCaret(2, 2);
    EXPECT_TRUE(Press(f, Key::Down, true));
    EXPECT_EQ(f.Caret(), "2:9");
}

TEST(RVERVDataCaretMove, ItemsTakeTheCaretFromEachSide)
{
    EditorFixture f;
    f.Load("ab|{pic}|cd\nxy\n{pic}");
    FakeHolderItem& inLine = PutFakeHolder(f, 1);
    FakeHolderItem& below = PutFakeHolder(f, 4);

    // Right before the item and Left after it offer the caret to the item; refused, the caret
    // passes it.
    f.SetCaret(0, 3);
    EXPECT_FALSE(Press(f, Key::Right));
    EXPECT_EQ(f.Caret(), "1:1");
    EXPECT_FALSE(Press(f, Key::Left));
    EXPECT_EQ(f.Caret(), "0:3");
    EXPECT_EQ(inLine.Calls, (std::vector<std::string>{"enter 0 0", "enter 1 0"}));

    // Taken, the caret stays for the item to place; with Shift or Ctrl nothing is offered.
    inLine.TakesCaret = true;
    inLine.Calls.clear();
    f.SetCaret(0, 3);
    EXPECT_FALSE(Press(f, Key::Right));
    EXPECT_EQ(f.Caret(), "0:3");
    EXPECT_FALSE(Press(f, Key::Right, true));
    EXPECT_EQ(f.Caret(), "1:1");
    EXPECT_EQ(inLine.Calls, (std::vector<std::string>{"enter 0 0"}));

    // Down onto an item under the caret's x offers it from above with x inside the item; Up from
    // below offers it to the item above.
    f.SetCaret(3, 2);
    EXPECT_FALSE(Press(f, Key::Down));
    EXPECT_EQ(f.Caret(), "4:0");
    EXPECT_EQ(below.Calls, (std::vector<std::string>{"enter 2 10"}));
    f.SetCaret(3, 2);
    f.Data().Deselect(nullptr, false);
    below.TakesCaret = true;
    EXPECT_FALSE(Press(f, Key::Down));
    EXPECT_EQ(f.Caret(), "3:2");
    // Down from x = 35: past the item's right edge, so it is not offered.
    below.Calls.clear();
    f.SetCaret(3, 3);
    EXPECT_FALSE(Press(f, Key::Down));
    EXPECT_TRUE(below.Calls.empty());
    EXPECT_EQ(f.Caret(), "4:1");
    inLine.Calls.clear();
    f.SetCaret(3, 3);
    EXPECT_FALSE(Press(f, Key::Up));
    EXPECT_EQ(inLine.Calls, (std::vector<std::string>{"enter 3 0"}));
}

TEST(RVERVDataCaretMove, PagesMoveByThreeQuartersAndEndEvenWithoutAClient)
{
    EditorFixture f(400, 200);
    std::string document;
    for (int i = 0; i < 60; ++i)
        document += (i ? "\n" : "") + std::string("line ") + std::to_string(i);
    f.Load(document);
    TRVEditRVData& d = f.Data();
    f.SetCaret(0, 1);
    Press(f, Key::PageDown);
    const int piece = d.FCaretDrawItemNo;
    EXPECT_GT(piece, 0);
    // The caret's line is at the top of the view.
    const int top = d.DrawItems.GetItem(piece)->Top;
    EXPECT_LE(d.GetVOffs(), top);
    EXPECT_GT(d.GetVOffs() + d.GetHeight(), top);
    Press(f, Key::PageUp);
    EXPECT_LT(d.FCaretDrawItemNo, piece);

    // A client of a pixel or none: the page steps still end (at least a pixel each).
    for (int height : {1, 0}) {
        SCOPED_TRACE("client height " + std::to_string(height));
        f.editor.resize(400, height);
        QApplication::processEvents();
        ASSERT_LE(d.GetHeight(), 1);
        f.SetCaret(30, 3);
        Press(f, Key::PageDown);
        EXPECT_GT(d.FCaretDrawItemNo, 30);
        ExpectSoundCaret(f);
        f.SetCaret(30, 3);
        Press(f, Key::PageUp);
        EXPECT_LT(d.FCaretDrawItemNo, 30);
        ExpectSoundCaret(f);
    }
}

TEST(RVERVDataCaretMove, ShiftSelectsAndGrowsByParagraphsInParagraphMode)
{
    EditorFixture f;
    f.Load("p1\np2\np3\np4");
    TRVEditRVData& d = f.Data();
    auto selection = [&d] {
        int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
        d.GetSelectionBounds(startNo, startOffs, endNo, endOffs, false);
        return std::to_string(startNo) + ":" + std::to_string(startOffs) + "-" + std::to_string(endNo) + ":"
            + std::to_string(endOffs);
    };
    f.SetCaret(0, 2);
    Press(f, Key::Right, true);
    EXPECT_EQ(selection(), "0:2-0:3");

    // Paragraph mode with a selection across a paragraph start: Shift+Down goes to the end of the
    // next paragraph, at the last one to the document's end; Shift+Up and Shift+Left to the start
    // of the paragraph before, so the selection ends a paragraph earlier.
    f.style->SelectionMode = rvsmParagraph;
    f.Select(0, 1, 1, 2);
    const std::pair<Key, const char*> steps[] = {
        {Key::Down, "0:1-2:3"}, {Key::Down, "0:1-3:3"}, {Key::Up, "0:1-2:3"}, {Key::Left, "0:1-1:3"},
        {Key::Right, "0:1-2:3"}};
    for (const auto& [key, expected] : steps) {
        Press(f, key, true);
        EXPECT_EQ(selection(), expected) << KeyName(key);
        EXPECT_EQ(f.Caret(), std::string(expected).substr(4));
    }
}

TEST(RVERVDataCaretMove, ACaretPutInsideALetterWithMarksStandsAfterIt)
{
    // A caret put between a letter and its marks (the end of a selection, a place kept across an
    // edit) stands after the whole letter: on the line's first piece, on a later piece (where no
    // stop lies before the piece's first letter), in logical order, and where the marks are an
    // item of their own after the letter's.
    struct Case {
        const char* Notation;
        int ItemNo, ItemOffs;
        const char* Caret;
    };
    const Case cases[] = {
        {"2:שָׁלוֹם", 0, 2, "0:4"},
        {"0:abc |2:שָׁלוֹם", 1, 2, "1:4"},
        {"0:abc |2:שָׁלוֹם", 1, 6, "1:7"},
        {"2:cafe\u0301 x", 0, 5, "0:6"},
        {"0:cafe|2:\u0301 x", 0, 5, "1:2"},
        {"0:cafe|3:\u0301|2: x", 0, 5, "1:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Notation) + " at " + std::to_string(c.ItemNo) + ":" + std::to_string(c.ItemOffs));
        EditorFixture f;
        f.Load(c.Notation);
        f.SetCaret(c.ItemNo, c.ItemOffs);
        EXPECT_EQ(f.Caret(), c.Caret);
        ExpectSoundCaret(f);
    }
}

// A line that wraps at the blank starting an item ends with an empty piece of that item (at one
// width) or with the item before (at another); the keys at the wrap do the same either way, and
// Delete and Backspace never land on the empty piece, which holds no stop.
TEST(RVERVDataCaretMove, WordsAndDeletionAtAWrapAtTheBlankStartingAnItem)
{
    enum class Do { CtrlLeft, CtrlRight, Delete, CtrlDelete, Backspace, CtrlBackspace };
    struct Case {
        const char* document;
        int width;
        bool emptyPiece; // the first line ends with an empty piece
        int item, offs;
        Do key;
        const char* after; // the document
        const char* caret;
    };
    const char* words = "1:bold| word more";
    const char* blank = "1:bold| |word";
    const Case cases[] = {
        // From the end of the first line Delete takes the first letter of the next.
        {words, 70, false, 0, 5, Do::Delete, "1:bold| ord more", "1:2"},
        {words, 80, true, 0, 5, Do::Delete, "1:bold| ord more", "1:2"},
        {words, 80, true, 0, 5, Do::CtrlDelete, "1:bold| ord more", "1:2"},
        {blank, 80, true, 0, 5, Do::Delete, "1:bold| |ord", "2:1"},
        // Backspace there takes the letter before.
        {words, 80, true, 0, 5, Do::Backspace, "1:bol| word more", "0:4"},
        // From the start of the next line Backspace takes the hidden blank, also a whole item.
        {words, 70, false, 1, 2, Do::Backspace, "1:bold|word more", "1:1"},
        {words, 80, true, 1, 2, Do::Backspace, "1:bold|word more", "0:5"},
        {blank, 70, false, 2, 1, Do::Backspace, "1:bold|word", "0:5"},
        {blank, 80, true, 2, 1, Do::Backspace, "1:bold|word", "0:5"},
        {blank, 80, true, 2, 1, Do::CtrlBackspace, "1:bold|word", "0:5"},
        // Words: back over the hidden blank to the line above, on from it to the next word.
        {words, 70, false, 1, 2, Do::CtrlLeft, words, "0:5"},
        {words, 80, true, 1, 2, Do::CtrlLeft, words, "0:5"},
        {words, 70, false, 0, 5, Do::CtrlRight, words, "1:2"},
        {words, 80, true, 0, 5, Do::CtrlRight, words, "1:2"},
        {blank, 80, true, 0, 5, Do::CtrlRight, blank, "2:1"},
        // On one line the word after the bold one starts after the blank.
        {words, 400, false, 0, 5, Do::CtrlRight, words, "1:2"},
        {words, 400, false, 0, 4, Do::CtrlRight, words, "0:5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.document << " at " << c.width << " from " << c.item << ":" << c.offs
                                        << ", key " << static_cast<int>(c.key));
        EditorFixture f(c.width);
        f.Load(c.document);
        TRVEditRVData& d = f.Data();
        const TRVDrawLineInfo& second = *d.DrawItems.GetItem(1);
        ASSERT_EQ(second.Length == 0 && !second.StartsLine(), c.emptyPiece) << f.Layout();
        f.SetCaret(c.item, c.offs);
        switch (c.key) {
        case Do::CtrlLeft: Press(f, Key::Left, false, true); break;
        case Do::CtrlRight: Press(f, Key::Right, false, true); break;
        case Do::Delete: EXPECT_TRUE(edit_keys::Delete(f)); break;
        case Do::CtrlDelete: EXPECT_TRUE(edit_keys::Delete(f, true)); break;
        case Do::Backspace: EXPECT_TRUE(edit_keys::Backspace(f)); break;
        case Do::CtrlBackspace: EXPECT_TRUE(edit_keys::Backspace(f, true)); break;
        }
        EXPECT_EQ(f.Dump(), c.after);
        EXPECT_EQ(f.Caret(), c.caret);
        ExpectSoundCaret(f);
    }
}
