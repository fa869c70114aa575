// The editor's document on fixed metrics: caret stops and the caret, deleting the selection,
// Backspace and Delete, inserting items, Enter, typing and inserted text, page breaks, the
// current styles and the editor's edit protocol.
#include "RVEditKeys.h"

#include "platform/Caret.h"
#include "richtext/core/RVItem.h"

#include <gtest/gtest.h>

using namespace edit_keys;

namespace {

// The stops of the caret's line as "offset@x".
std::string Stops(TRVEditRVData& data)
{
    std::string out;
    for (const TRVCharPos& stop : data.FCaretStops)
        out += (out.empty() ? "" : " ") + std::to_string(stop.PieceOffset) + "@" + std::to_string(stop.CaretX)
            + "+" + std::to_string(stop.XAdjust);
    return out;
}

// Runs an edit, then checks that one Undo gives the document before it back byte for byte and
// one Redo the document after it.
template <class Edit>
void ExpectOneUndoableAction(EditorFixture& f, Edit edit)
{
    const std::string before = f.RVF();
    edit();
    const std::string after = f.RVF();
    ASSERT_NE(f.editor.CanUndo(), rvukNone);
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), before);
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    f.editor.Redo();
    EXPECT_EQ(f.RVF(), after);
}

} // namespace

// --- caret stops ------------------------------------------------------------------------------

TEST(RVERVDataCaret, StopsOfOneLineAndTheCaretStop)
{
    EditorFixture f;
    f.Load("ab");
    TRVEditRVData& d = f.Data();
    d.FCaretDrawItemNo = 0;
    d.BuildCaretStops(0);
    EXPECT_EQ(Stops(d), "1@5+1 2@15+1 3@25+1");
    EXPECT_EQ(d.FCaretStop, 1);

    // Two pieces: their boundary is one stop, the end stop of the first.
    f.Load("ab|1:cd");
    d.FCaretDrawItemNo = 1;
    d.BuildCaretStops(-1);
    EXPECT_EQ(Stops(d), "1@5+1 2@15+1 3@25+1 2@35+1 3@45+1");
    EXPECT_EQ(d.FCaretStop, 2);
    EXPECT_EQ(f.Caret(), "0:3");
}

TEST(RVERVDataCaret, SurrogatePairsHoldOneStop)
{
    EditorFixture f;
    f.Load("2:\xF0\x9D\x84\x9Ex"); // U+1D11E, then x
    TRVEditRVData& d = f.Data();
    d.FCaretDrawItemNo = 0;
    d.BuildCaretStops(0); // offset 2: inside the pair
    std::vector<int> offsets;
    for (const TRVCharPos& stop : d.FCaretStops)
        offsets.push_back(stop.PieceOffset);
    EXPECT_EQ(offsets, (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(d.FCaretStops[static_cast<size_t>(d.FCaretStop)].PieceOffset, 3);
}

TEST(RVERVDataCaret, MarkersHoldNoStopAndPicturesInRightToLeftParagraphs)
{
    EditorFixture f;
    f.Load("{list 0}|ab");
    TRVEditRVData& d = f.Data();
    d.FCaretDrawItemNo = 0;
    d.BuildCaretStops(-1);
    EXPECT_EQ(d.FCaretDrawItemNo, 1);
    for (const TRVCharPos& stop : d.FCaretStops)
        EXPECT_EQ(stop.PieceIndex, 1);
    EXPECT_EQ(f.Caret(), "1:1");

    f.style->ParaStyles()[psOne].BiDiMode = rvbdRightToLeft;
    f.Load("#1>{pic}");
    d.FCaretDrawItemNo = 0;
    d.BuildCaretStops(-2);
    ASSERT_EQ(d.FCaretStops.size(), 2u);
    const TRVDrawLineInfo& picture = *d.DrawItems.GetItem(0);
    EXPECT_EQ(d.FCaretStops[0].CaretX, picture.Left + picture.Width);
    EXPECT_EQ(d.FCaretStops[0].XAdjust, 2);
    EXPECT_EQ(d.FCaretStops[1].CaretX, picture.Left);
    EXPECT_EQ(d.FCaretStops[1].XAdjust, 1);
}

TEST(RVERVDataCaret, CaretHeightFollowsThePieceUpToAThousand)
{
    EditorFixture f;
    f.Load("{pic 20x30}");
    f.SetCaret(0, 1);
    EXPECT_EQ(f.Data().FCaretHeight, 32);
    f.Load("{pic 20x2000}");
    f.SetCaret(0, 1);
    EXPECT_EQ(f.Data().FCaretHeight, 1000);
}

TEST(RVERVDataCaret, EmptyEditorGetsAnItemAndCurrentStylesFollowTheCaret)
{
    EditorFixture f;
    f.editor.Clear();
    EXPECT_EQ(f.Data().GetCaretItemNo(), 0);
    EXPECT_EQ(f.Data().GetItemCount(), 1);

    // A style marked not to switch keeps the last ordinary style current.
    f.Load("1:bold|6:fixed|plain");
    f.SetCaret(0, 3);
    EXPECT_EQ(f.editor.GetCurTextStyleNo(), tsBold);
    f.SetCaret(1, 3);
    EXPECT_EQ(f.editor.GetCurTextStyleNo(), tsBold);
    f.SetCaret(2, 3);
    EXPECT_EQ(f.editor.GetCurTextStyleNo(), tsNormal);
    // At an item's first offset the caret belongs to the item before it.
    f.SetCaret(1, 1);
    EXPECT_EQ(f.editor.GetCurTextStyleNo(), tsBold);
}

// --- deleting the selection -----------------------------------------------------------------

TEST(RVERVDataDelete, SelectionsAcrossParagraphsAndLists)
{
    struct Case {
        const char* name;
        const char* document;
        int s, so, e, eo;
        const char* expected;
        const char* caret;
    };
    const Case cases[] = {
        {"whole paragraph", "#2>abc\ndef", 0, 1, 0, 4, "#2>\ndef", "0:1"},
        {"middle to middle joins", "#1>abc\n#2>def", 0, 2, 1, 3, "#1>af", "0:2"},
        {"whole text after a marker", "{list 0}|abc", 1, 1, 1, 4, "{list 0}|", "1:1"},
        {"start at a continuation's first offset", "ab|1:cd\nef", 1, 1, 2, 2, "abf", "0:3"},
        {"across a list", "ab\n{list 0}|cd\n{list 0}|ef\ngh", 0, 2, 4, 2, "af\ngh", "0:2"},
        {"from after a line into the next paragraph", "ab\n{hr}\ncd", 1, 1, 2, 2, "ab\n{hr}\nd", "1:1"},
        {"from a paragraph into a line", "ab\ncd\n{hr}", 0, 2, 2, 0, "a\n{hr}", "0:2"},
        {"from a paragraph's end to a line's end", "ab\n{hr}\ncd", 0, 3, 1, 1, "ab\ncd", "0:3"},
        {"from a paragraph's middle to after a line", "ab\nxy\n{hr}\ncd", 1, 2, 3, 2, "ab\nxd", "1:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        f.Load(c.document);
        f.Select(c.s, c.so, c.e, c.eo);
        const std::string before = f.RVF();
        EXPECT_TRUE(f.Data().DeleteSelection());
        EXPECT_EQ(f.Dump(), c.expected);
        EXPECT_EQ(f.Caret(), c.caret);
        f.editor.Undo();
        EXPECT_EQ(f.RVF(), before);
    }
}

// The drop position of a drag from the editor, after the dragged selection, stays at its place in
// the text while the selection goes: in the item the selection ends in, behind what is left of
// that item, and in the item a kept tail joins.
TEST(RVERVDataDelete, ADropPositionAfterTheSelectionKeepsItsPlace)
{
    struct Case {
        const char* name;
        const char* document;
        int s, so, e, eo;
        int dropNo, dropOffs;
        const char* expected;
        const char* drop;
    };
    const Case cases[] = {
        {"later in the item", "abcdefgh", 0, 3, 0, 5, 0, 7, "abefgh", "0:5"},
        {"later in the item, selected from its start", "abcdefgh", 0, 1, 0, 3, 0, 7, "cdefgh", "0:5"},
        {"in a later item", "abc|1:def", 0, 2, 0, 3, 1, 2, "ac|1:def", "1:2"},
        {"in the kept tail of the end item", "abc|1:def", 0, 2, 1, 2, 1, 3, "a|1:ef", "1:2"},
        {"in a tail joined to the start", "abc\ndefg", 0, 2, 1, 2, 1, 3, "aefg", "0:3"},
        {"after a picture the selection ends before", "ab|{pic}", 0, 2, 1, 0, 1, 1, "a|{pic}", "1:1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        f.Load(c.document);
        f.Select(c.s, c.so, c.e, c.eo);
        TRVEditRVData& data = f.Data();
        data.BeginDropCaret();
        TRVDragDropCaretInfo* drop = data.GetDragDropCaretInfo();
        ASSERT_NE(drop, nullptr);
        drop->RVData = &data;
        drop->ItemNo = c.dropNo;
        drop->ItemOffs = c.dropOffs;
        EXPECT_TRUE(data.DeleteSelection());
        EXPECT_EQ(f.Dump(), c.expected);
        EXPECT_EQ(std::to_string(drop->ItemNo) + ":" + std::to_string(drop->ItemOffs), c.drop);
        data.EndDropCaret();
    }
}

TEST(RVERVDataDelete, ProtectionAndReadOnlyParagraphsRefuse)
{
    EditorFixture f;
    f.Load("ab|4:protected|cd");
    f.Select(0, 2, 1, 3);
    EXPECT_FALSE(f.Data().CanDeleteSelection());
    EXPECT_FALSE(f.Data().DeleteSelection());
    EXPECT_EQ(f.Dump(), "ab|4:protected|cd");
    // Covering the protected item whole is allowed: it is not delete-protected.
    f.Select(0, 2, 2, 2);
    EXPECT_TRUE(f.Data().DeleteSelection());
    EXPECT_EQ(f.Dump(), "ad");

    f.Load("#3>locked\nfree");
    f.Select(0, 3, 1, 2);
    EXPECT_FALSE(f.Data().DeleteSelection());
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
}

TEST(RVERVDataDelete, EmptyUnicodeItemJoinsAnEightBitOne)
{
    EditorFixture f;
    f.Load("x|2:|text");
    f.Select(0, 1, 0, 2);
    EXPECT_TRUE(f.Data().DeleteSelection());
    EXPECT_EQ(f.Dump(), "text");
    EXPECT_FALSE(f.Data().GetItem(0)->IsUnicode());
}

// --- Backspace and Delete ---------------------------------------------------------------------

TEST(RVERVDataKeys, BackspaceAndDeleteAtEveryPlace)
{
    struct Case {
        const char* name;
        const char* document;
        int item, offs;
        bool backspace, ctrl;
        const char* expected;
        const char* caret;
    };
    const Case cases[] = {
        {"page break before the first paragraph", "=ab", 0, 1, true, false, "ab", "0:1"},
        {"page break keeps paragraphs apart", "ab\n=cd", 1, 1, true, false, "ab\ncd", "1:1"},
        {"joins paragraphs", "ab\ncd", 1, 1, true, false, "abcd", "0:3"},
        {"after a list marker", "{list 0}|ab", 1, 1, true, false, "ab", "0:1"},
        {"only character of a line", "ab\nc\nd", 1, 2, true, false, "ab\n\nd", "1:1"},
        {"word and punctuation", "one two, ", 0, 10, true, true, "one two", "0:8"},
        {"second word", "one two", 0, 8, true, true, "one ", "0:5"},
        {"before a line moves the caret", "ab\n{hr}", 0, 3, false, false, "ab\n{hr}", "1:0"},
        {"after a line moves the caret", "{hr}\nab", 1, 1, true, false, "{hr}\nab", "0:1"},
        {"end of the last paragraph", "ab\ncd", 1, 3, false, false, "ab\ncd", "1:3"},
        {"empty last paragraph", "ab\n", 1, 1, false, false, "ab", "0:3"},
        {"delete joins", "ab\ncd", 0, 3, false, false, "abcd", "0:3"},
        {"delete a character", "abc", 0, 2, false, false, "ac", "0:2"},
        {"delete before a list item", "ab\n{list 0}|cd", 0, 3, false, false, "abcd", "0:3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        f.Load(c.document);
        f.SetCaret(c.item, c.offs);
        const std::string before = f.RVF();
        if (c.backspace)
            Backspace(f, c.ctrl);
        else
            Delete(f, c.ctrl);
        EXPECT_EQ(f.Dump(), c.expected);
        EXPECT_EQ(f.Caret(), c.caret);
        if (f.editor.CanUndo() != rvukNone) {
            f.editor.Undo();
            EXPECT_EQ(f.RVF(), before);
        } else {
            EXPECT_EQ(f.RVF(), before);
        }
    }
}

TEST(RVERVDataKeys, SurrogatePairsGoWhole)
{
    EditorFixture f;
    f.Load("2:a\xF0\x9D\x84\x9E" "b");
    f.SetCaret(0, 4); // after the pair
    Backspace(f);
    EXPECT_EQ(f.Dump(), "2:ab");
    f.Load("2:a\xF0\x9D\x84\x9E" "b");
    f.SetCaret(0, 2); // before the pair
    Delete(f);
    EXPECT_EQ(f.Dump(), "2:ab");
}

TEST(RVERVDataKeys, RefusedKeysLeaveNoEmptyAction)
{
    EditorFixture f;
    f.Load("ab|4:xyz");
    f.SetCaret(1, 3);
    EXPECT_FALSE(Backspace(f));
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    EXPECT_FALSE(f.editor.Modified);
    f.SetCaret(0, 1);
    EXPECT_FALSE(Backspace(f));
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
}

// --- inserting items and Enter ----------------------------------------------------------------

TEST(RVERVDataInsert, ItemsAtTheCaret)
{
    EditorFixture f;
    f.Load("abcde");
    f.SetCaret(0, 3);
    EXPECT_TRUE(f.editor.InsertItem("", std::make_unique<TRVGraphicItemInfo>(&f.Data())));
    // A 20 x 20 picture needs its size set; the default graphic item has none.
    EXPECT_EQ(f.Data().GetItemCount(), 3);
    EXPECT_EQ(f.Data().GetItemTextRaw(0), "ab");
    EXPECT_EQ(f.Data().GetItemTextRaw(2), "cde");
    EXPECT_TRUE(f.Data().GetItem(1)->GetSameAsPrev());
    EXPECT_EQ(f.Caret(), "1:1");

    f.Load("abcd");
    f.SetCaret(0, 3);
    EXPECT_TRUE(f.editor.InsertItem("", std::make_unique<TRVBreakItemInfo>(&f.Data())));
    EXPECT_EQ(f.Dump(), "ab\n{hr}\ncd");
    EXPECT_EQ(f.Caret(), "1:1");
    // On an empty line after a line break the line starts a paragraph of its own (it continued
    // the paragraph's line, which a saved file read back as a new paragraph).
    f.Load("#1>ab|^");
    f.SetCaret(1, 1);
    EXPECT_TRUE(f.editor.InsertItem("", std::make_unique<TRVBreakItemInfo>(&f.Data())));
    EXPECT_EQ(f.Dump(), "#1>ab\n{hr}");
    // At the start of a list item's text the marker keeps an empty text of its own (it was left
    // alone in its paragraph, which later edits joined to other lines).
    f.Load("{list 0}|item");
    f.SetCaret(1, 1);
    EXPECT_TRUE(f.editor.InsertItem("", std::make_unique<TRVBreakItemInfo>(&f.Data())));
    EXPECT_EQ(f.Dump(), "{list 0}|\n{hr}\nitem");

    // A list marker in text is dropped and the call succeeds.
    f.Load("abcd");
    f.SetCaret(0, 3);
    EXPECT_TRUE(f.editor.InsertItem("", std::make_unique<TRVMarkerItemInfo>(&f.Data(), 0, 0, 1, false)));
    EXPECT_EQ(f.Dump(), "abcd");
}

TEST(RVERVDataInsert, EnterAndShiftEnter)
{
    struct Case {
        const char* name;
        const char* document;
        int item, offs;
        bool shift;
        bool changed;
        const char* expected;
        const char* caret;
    };
    const Case cases[] = {
        {"middle of a paragraph", "abcd", 0, 3, false, true, "ab\ncd", "1:1"},
        {"end with NextParaNo", "#4>ab", 0, 3, false, true, "#4>ab\n#2>", "1:1"},
        {"start of a paragraph", "ab", 0, 1, false, true, "\nab", "1:1"},
        {"middle of a list item", "{list 0}|abcd\n{list 0}|x", 1, 3, false, true,
            "{list 0}|ab\n{list 0}|cd\n{list 0}|x", "3:1"},
        {"empty list item leaves the list", "{list 0}|ab\n{list 0}|", 3, 1, false, true, "{list 0}|ab\n\n", "3:1"},
        {"shift in the middle", "abcd", 0, 3, true, true, "ab|^cd", "1:1"},
        {"shift in a read-only paragraph", "#3>abcd", 0, 3, true, false, "#3>abcd", "0:3"},
        {"end of a read-only paragraph", "#3>ab", 0, 3, false, true, "#3>ab\n", "1:1"},
        {"paragraph refusing returns", "#5>ab", 0, 2, false, false, "#5>ab", "0:2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        f.Load(c.document);
        f.SetCaret(c.item, c.offs);
        const std::string before = f.RVF();
        EXPECT_EQ(Enter(f, c.shift), c.changed);
        EXPECT_EQ(f.Dump(), c.expected);
        EXPECT_EQ(f.Caret(), c.caret);
        if (c.changed) {
            f.editor.Undo();
            EXPECT_EQ(f.RVF(), before);
            EXPECT_EQ(f.editor.CanUndo(), rvukNone);
        } else {
            EXPECT_EQ(f.editor.CanUndo(), rvukNone);
        }
    }
}

// A style sheet without paragraph styles (a damaged document's): Enter breaks the paragraph,
// and there is no next paragraph style to take.
TEST(RVERVDataInsert, EnterWithoutParagraphStyles)
{
    EditorFixture f;
    f.Load("abcd");
    f.style->ParaStyles().Clear();
    f.editor.Format();
    for (int offs : {5, 3}) {
        SCOPED_TRACE(offs);
        f.SetCaret(0, offs);
        EXPECT_TRUE(Enter(f));
        EXPECT_EQ(f.editor.GetCurParaStyleNo(), 0);
    }
    EXPECT_EQ(f.Dump(), "ab\ncd\n");
}

TEST(RVERVDataInsert, NumbersFollowANewListItem)
{
    EditorFixture f;
    f.Load("{list 0}|one\n{list 0}|two\n{list 0}|three");
    f.SetCaret(3, 2);
    Enter(f);
    auto* last = static_cast<TRVMarkerItemInfo*>(f.Data().GetItem(6));
    EXPECT_EQ(last->Counter, 4);
    f.editor.Undo();
    EXPECT_EQ(static_cast<TRVMarkerItemInfo*>(f.Data().GetItem(4))->Counter, 3);
}

// --- typing and inserted text -----------------------------------------------------------------

TEST(RVERVDataTyping, TypedCharactersCoalesceAndUndoOneAtATime)
{
    EditorFixture f;
    f.Load("1:bold");
    f.SetCaret(0, 5);
    f.editor.SetCurTextStyleNo(tsNormal);
    Type(f, "abc");
    EXPECT_EQ(f.Dump(), "1:bold|abc");
    EXPECT_EQ(f.editor.CanUndo(), rvukTyping);
    Type(f, "de");
    EXPECT_EQ(f.Dump(), "1:bold|abcde");
    for (const char* expected : {"1:bold|abcd", "1:bold|abc", "1:bold|ab", "1:bold|a"}) {
        f.editor.Undo();
        EXPECT_EQ(f.Dump(), expected);
        EXPECT_EQ(f.Caret(), "1:" + std::to_string(std::string(expected).size() - 6));
    }
    EXPECT_EQ(f.editor.CanUndo(), rvukInsert);
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), "1:bold");
    // Redo brings the characters back in typing order.
    for (const char* expected : {"1:bold|a", "1:bold|ab", "1:bold|abc", "1:bold|abcd", "1:bold|abcde"}) {
        f.editor.Redo();
        EXPECT_EQ(f.Dump(), expected);
    }

    // Typing at an item's end goes into the next item when that one has the current style.
    f.Load("1:bold|plain");
    f.SetCaret(0, 5);
    f.editor.SetCurTextStyleNo(tsNormal);
    Type(f, "x");
    EXPECT_EQ(f.Dump(), "1:bold|xplain");

    // Inside a modify-protected item typing beeps; at its end it makes a new item.
    f.Load("4:lock");
    f.SetCaret(0, 3);
    Type(f, "x");
    EXPECT_EQ(f.Dump(), "4:lock");
    f.SetCaret(0, 5);
    f.editor.SetCurTextStyleNo(tsModifyProtected);
    Type(f, "x");
    EXPECT_EQ(f.Dump(), "4:lock|4:x");
}

TEST(RVERVDataTyping, CzechTextInEightBitAndUnicodeStyles)
{
    EditorFixture f;
    f.Load("");
    Type(f, "Příliš žluťoučký kůň");
    EXPECT_EQ(f.Dump(), "Příliš žluťoučký kůň");
    EXPECT_EQ(f.Data().GetItemTextRaw(0), qv::Utf8ToCodePage("Příliš žluťoučký kůň", 1250));
    f.editor.SetCurTextStyleNo(tsUnicode);
    Type(f, "Ж");
    EXPECT_EQ(f.Dump(), "Příliš žluťoučký kůň|2:Ж");
}

TEST(RVERVDataTyping, InsertedTextSplitsIntoParagraphsLinesAndTabs)
{
    struct Case {
        const char* name;
        std::string text;
        bool unicode;
        int spacesInTab;
        const char* expected;
    };
    const Case cases[] = {
        {"CR LF and LF CR", "a\r\n\r\nb", false, 0, "a\n\nb"},
        {"LF CR", "a\n\rb", false, 0, "a\nb"},
        {"form feed", "a\fb", false, 0, "a\n=b"},
        {"vertical tab stays in 8-bit", "a\vb", false, 0, "a\vb"},
        {"tab items", "a\tb", false, 0, "a|{tab}|b"},
        {"tab as blanks", "a\tb", false, 4, "a    b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorFixture f;
        f.style->SpacesInTab = c.spacesInTab;
        f.Load("");
        f.editor.InsertText(c.text);
        EXPECT_EQ(f.Dump(), c.expected);
    }
    // UTF-16: a line separator makes a line, a form feed after it a line with a page break.
    EditorFixture f;
    f.style->DefUnicodeStyle = tsUnicode;
    f.Load("");
    f.editor.InsertTextW(u"a\u2028b\fc");
    EXPECT_EQ(f.Dump(), "2:a|^2:b|^=2:c");
    f.Load("");
    f.editor.InsertTextW(u"a\rb\fc");
    EXPECT_EQ(f.Dump(), "2:a\n2:b\n=2:c");
    f.Load("");
    f.editor.InsertTextW(u"a\vb");
    EXPECT_EQ(f.Dump(), "2:a|^2:b");
}

TEST(RVERVDataTyping, TextEndingWithABreakSplitsTheParagraphAndListsGrow)
{
    EditorFixture f;
    f.Load("abcd");
    f.SetCaret(0, 3);
    ExpectOneUndoableAction(f, [&] { f.editor.InsertText("x\r\n"); });
    EXPECT_EQ(f.Dump(), "abx\ncd");

    f.Load("{list 0}|ab");
    f.SetCaret(1, 3);
    f.editor.InsertText("c\r\nd\r\ne");
    EXPECT_EQ(f.Dump(), "{list 0}|abc\n{list 0}|d\n{list 0}|e");
}

// Text typed into an empty paragraph after a list marker that stands alone joins the marker's
// paragraph, and takes the marker's style with it.
TEST(RVERVDataTyping, TextJoiningALoneListMarkerTakesItsParagraphStyle)
{
    struct Row {
        const char* Document;
        const char* Text;
        const char* Expected;
    };
    const Row rows[] = {
        {"#2>{list 0}\n#1>", "x", "#2>{list 0}|x"},
        {"#2>{list 0}\n#1>", "x\fy", "#2>{list 0}|x\n#2>={list 0}|y"},
        {"#2>{list 0}\n", "x\r\ny", "#2>{list 0}|x\n#2>{list 0}|y"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.Document) + " + " + row.Text);
        EditorFixture f;
        f.Load(row.Document);
        f.SetCaret(1, 1);
        f.editor.SetCurParaStyleNo(psOne);
        ExpectOneUndoableAction(f, [&] { f.editor.InsertText(row.Text); });
        EXPECT_EQ(f.Dump(), row.Expected);
        TRVEditRVData& d = f.Data();
        for (int i = 1; i < d.GetItemCount(); ++i)
            EXPECT_TRUE(d.GetItem(i)->IsParaStart() || d.GetItemPara(i) == d.GetItemPara(i - 1)) << "item " << i;
    }
}

// --- page breaks and utilities ----------------------------------------------------------------

TEST(RVERVDataUtil, PageBreaksSplitAndGoOnMarkers)
{
    EditorFixture f;
    f.Load("abcd");
    f.SetCaret(0, 3);
    ExpectOneUndoableAction(f, [&] { f.editor.InsertPageBreak(); });
    EXPECT_EQ(f.Dump(), "ab\n=cd");

    f.Load("ab|^cd");
    f.SetCaret(1, 1);
    f.editor.InsertPageBreak();
    EXPECT_EQ(f.Dump(), "ab\n=cd");

    f.Load("{list 0}|ab");
    f.SetCaret(1, 1);
    f.editor.InsertPageBreak();
    EXPECT_TRUE(f.Data().GetItem(0)->GetPageBreakBefore());
    EXPECT_FALSE(f.Data().GetItem(1)->GetPageBreakBefore());
}

TEST(RVERVDataUtil, APageBreakOnALineOfAListItemNarrowsTheDocumentItWidened)
{
    // The list's indent widens the document for the picture on the second line of the item; as a
    // paragraph of its own, that line no longer needs the width.
    EditorFixture f;
    f.style->ListStyles()[lsNumbered].Levels[0].LeftIndent = 400;
    f.Load("{list 0}|a|^{pic 600x20}");
    const int wide = f.Data().DocumentWidth;
    ASSERT_GE(wide, 1000);
    f.SetCaret(2, 0);
    f.editor.InsertPageBreak();
    EXPECT_EQ(f.Dump(), "{list 0}|a\n={pic 600x20}");
    const int width = f.Data().DocumentWidth;
    EXPECT_LT(width, wide);
    f.editor.Format();
    EXPECT_EQ(f.Data().DocumentWidth, width);
}

TEST(RVERVDataUtil, CaretPositionTestsAndPersistentCheckpoints)
{
    EditorFixture f;
    f.Load("ab|^cd");
    f.SetCaret(1, 1);
    EXPECT_TRUE(f.Data().CaretAtParaStart(false));
    EXPECT_FALSE(f.Data().CaretAtParaStart(true));

    f.Load("ab|cd\nef");
    TRVEditRVData& d = f.Data();
    auto addPersistent = [&](int itemNo) {
        auto checkpoint = std::make_unique<TRVCPInfo>();
        checkpoint->IsPersistent = true;
        d.UndoableAddCheckpoint(itemNo, std::move(checkpoint));
    };
    d.BeginUndoAction(rvukModifyItem, false);
    addPersistent(0);
    EXPECT_TRUE(d.MovePersistentCheckpoint(0, false));
    EXPECT_TRUE(d.HasPersistentCheckpoint(1));
    EXPECT_TRUE(d.MovePersistentCheckpoint(1, true));
    EXPECT_TRUE(d.HasPersistentCheckpoint(0));
    addPersistent(2);
    EXPECT_FALSE(d.MovePersistentCheckpoint(2, false));
    EXPECT_TRUE(d.HasPersistentCheckpoint(2));
}

TEST(RVERVDataUtil, ATagChangingHandlerStartsANewTypingAction)
{
    EditorFixture f;
    f.Load("ab");
    f.SetCaret(0, 3);
    int calls = 0;
    f.editor.OnItemTextEdit = [&](TCustomZozaRizaEdit&, const std::string&, TCustomRVData*, int, TRVTag& tag, int&) {
        if (++calls == 2)
            tag = TRVTag::FromInt(7);
    };
    Type(f, "cde");
    EXPECT_EQ(f.Dump(), "abcde");
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), "abcd");
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), "abc");
}

TEST(RVERVDataUtil, DeletingUnusedStylesRenumbersTheCurrentOne)
{
    EditorFixture f;
    f.Load("5:link");
    f.SetCaret(0, 2);
    EXPECT_EQ(f.editor.GetCurTextStyleNo(), tsLink);
    Type(f, "x");
    ASSERT_NE(f.editor.CanUndo(), rvukNone);
    // Every other style is unused: the current style follows the item's renumbered one.
    f.Data().DeleteUnusedStyles(true, false, false);
    EXPECT_EQ(f.editor.GetCurTextStyleNo(), f.Data().GetItem(0)->StyleNo);
    EXPECT_TRUE(f.style->TextStyles()[f.editor.GetCurTextStyleNo()].Jump);
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
}

// --- the editor's edit protocol -----------------------------------------------------------------

TEST(RVEditProtocol, RefusedChangesAndGroupMode)
{
    EditorFixture f;
    f.Load("ab");
    f.editor.OnChanging = [](TCustomZozaRizaEdit&, bool& canEdit) { canEdit = false; };
    f.SetCaret(0, 3);
    Type(f, "x");
    f.editor.InsertText("y");
    Backspace(f);
    EXPECT_EQ(f.Dump(), "ab");
    EXPECT_FALSE(f.editor.Modified);
    f.editor.OnChanging = nullptr;

    // Inserts in group mode undo as one action.
    f.editor.SetUndoGroupMode(true);
    f.editor.InsertText("1");
    f.editor.InsertText("2");
    f.editor.SetUndoGroupMode(false);
    EXPECT_EQ(f.Dump(), "ab12");
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), "ab");

    // Read-only: hyperlinks stay active, Undo beeps and changes nothing.
    f.editor.SetReadOnly(true);
    EXPECT_TRUE(f.Data().GetFlags() & rvflUseJumps);
    f.editor.Redo();
    EXPECT_EQ(f.Dump(), "ab");
    f.editor.SetReadOnly(false);
    EXPECT_FALSE(f.Data().GetFlags() & rvflUseJumps);
}

TEST(RVEditProtocol, TextStylesAppliedAndBackJoinItems)
{
    EditorFixture f;
    f.Load("abcdefg");
    f.Select(0, 3, 0, 6);
    f.editor.ApplyTextStyle(tsBold);
    EXPECT_EQ(f.Dump(), "ab|1:cde|fg");
    f.Select(1, 1, 1, 4);
    f.editor.ApplyTextStyle(tsNormal);
    EXPECT_EQ(f.Dump(), "abcdefg");
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), "ab|1:cde|fg");

    // 8-bit text becomes UTF-16 in a Unicode style and back by Undo.
    f.Load("čaj");
    const std::string before = f.RVF();
    f.Select(0, 1, 0, 4);
    f.editor.ApplyTextStyle(tsUnicode);
    EXPECT_EQ(f.Dump(), "2:čaj");
    EXPECT_TRUE(f.Data().GetItem(0)->IsUnicode());
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), before);
}

TEST(RVERVDataCaret, ThePlatformCaretStandsWhereTheStopsSay)
{
    EditorFixture f;
    f.Load("ab\ncd");
    f.editor.activateWindow();
    f.editor.setFocus();
    QApplication::processEvents();
    f.SetCaret(1, 2);
    const qv::Caret::State& caret = qv::Caret::Current();
    ASSERT_EQ(caret.Owner, &f.editor);
    EXPECT_TRUE(caret.Visible());
    const TRVCharPos& stop = *f.Data().CaretStop();
    const TRVDrawLineInfo& piece = *f.Data().DrawItems.GetItem(stop.PieceIndex);
    EXPECT_EQ(caret.Rect.Left, stop.CaretX + stop.XAdjust - 1 - f.Data().GetHOffs());
    EXPECT_EQ(caret.Rect.Bottom, piece.Top + piece.Height - f.Data().GetVOffs());
    EXPECT_EQ(caret.Rect.Height(), piece.Height + 2);
    // A read-only editor set to hide its caret shows none.
    f.editor.EditorOptions |= rvoHideReadOnlyCaret;
    f.editor.SetReadOnly(true);
    EXPECT_FALSE(qv::Caret::Current().Owner == &f.editor && qv::Caret::Current().Visible());
}

TEST(RVEditProtocol, TextAndSelectionMessagesSeeOneString)
{
    EditorFixture f;
    f.Load("ab\ncd|{pic}");
    f.editor.DocFlags &= ~rvflTextMessages;
    EXPECT_EQ(f.editor.GetTextLength(), 0);
    EXPECT_FALSE(f.editor.SetSel(0, -1));
    f.editor.DocFlags |= rvflTextMessages;
    EXPECT_EQ(f.editor.GetTextLength(), 6);
    EXPECT_EQ(f.editor.GetText(100), "ab\rcd ");
    EXPECT_EQ(f.editor.GetText(4), "ab\rc");
    EXPECT_EQ(f.editor.GetText(0), "");
    EXPECT_EQ(f.editor.GetTextRange(1, 4), "b\rc");
    EXPECT_EQ(f.editor.GetTextRange(3, -1), "cd ");
    // Positions beyond 16 bits come back whole.
    f.editor.SetSel(4, 1);
    int start = -1, end = -1;
    EXPECT_TRUE(f.editor.GetSel(start, end));
    EXPECT_EQ(std::make_pair(start, end), std::make_pair(1, 4));
    EXPECT_EQ(f.Data().GetSelectionText(false), "b\r\nc");
    f.editor.SetSel(-1, 0);
    EXPECT_FALSE(f.Data().SelectionExists(false, false));
}

TEST(RVERVDataDelete, PersistentCheckpointsSurviveDeletions)
{
    EditorFixture f;
    f.Load("ab|cd\nef");
    TRVEditRVData& d = f.Data();
    auto persistent = [&](int itemNo) {
        auto checkpoint = std::make_unique<TRVCPInfo>();
        checkpoint->IsPersistent = true;
        d.BeginUndoAction(rvukModifyItem, false);
        d.UndoableAddCheckpoint(itemNo, std::move(checkpoint));
    };
    // A checkpoint in the deleted part moves to the item that survives at the start.
    persistent(1);
    f.Select(0, 2, 1, 3);
    EXPECT_TRUE(d.DeleteSelection());
    EXPECT_EQ(f.Dump(), "a\nef");
    EXPECT_TRUE(d.HasPersistentCheckpoint(0));
    f.editor.Undo();
    EXPECT_TRUE(d.HasPersistentCheckpoint(1));
    EXPECT_FALSE(d.HasPersistentCheckpoint(0));
    // A join of paragraphs never takes one away: the deletion is refused.
    persistent(2);
    f.Select(1, 2, 2, 2);
    EXPECT_FALSE(d.DeleteSelection());
    EXPECT_EQ(f.Dump(), "ab|cd\nef");
}
