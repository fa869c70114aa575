// The search actions: the find dialog's text, wrapping by the search scope, replacing one and
// all occurrences with their summary.
#include "richtext/ui/ZozaRizaActions_Search.h"

#include "RVALTestSupport.h"
#include "platform/CodePage.h"
#include "platform/DialogsTestDouble.h"
#include "platform/FindDialogs.h"
#include "richtext/edit/RVEditInput.h"
#include "richtext/table/RVTableEditorFixture.h"

#include <QLineEdit>
#include <QPushButton>

#include <cstring>

#include <gtest/gtest.h>

namespace {

class SearchTest : public MessageLanguagesTest {
protected:
    SearchTest()
    {
        find = new TrvActionFind(&owner);
        replace = new TrvActionReplace(&owner);
        find->SetControl(&f.editor);
        replace->SetControl(&f.editor);
    }
    void TearDown() override
    {
        RVA_SearchScope = rvssAskUser;
        MessageLanguagesTest::TearDown();
    }
    std::string Text() { return f.Data().GetItemTextA(0); }
    qv::TReplaceDialog& OpenReplace(const std::string& what, const std::string& with)
    {
        replace->Execute();
        qv::TReplaceDialog& dialog = *replace->Dialog();
        dialog.SetFindText(what);
        dialog.SetReplaceText(with);
        return dialog;
    }

    // The editor; a table goes into its document for Replace All through cells.
    TableEditor f;
    QObject owner;
    TrvActionFind* find;
    TrvActionReplace* replace;
    qv::ScriptedDialogs boxes;
    qv::ScopedDialogProvider useBoxes{boxes};
};

TEST_F(SearchTest, ASelectionOfOneLineFillsTheFindDialog)
{
    f.Load("one word\nnext");
    f.Select(0, 5, 0, 9);
    find->Execute();
    ASSERT_NE(find->Dialog(), nullptr);
    EXPECT_EQ(find->Dialog()->FindText(), "word");
    EXPECT_TRUE(find->Dialog()->FindNextButton()->isEnabled());
    find->Dialog()->close();
    f.Select(0, 5, 1, 3);
    find->Execute();
    EXPECT_EQ(find->Dialog()->FindText(), "word") << "two paragraphs leave the text as it was";
    find->Dialog()->FindEdit()->clear();
    EXPECT_FALSE(find->Dialog()->FindNextButton()->isEnabled());
}

TEST_F(SearchTest, WrappingFollowsTheSearchScope)
{
    f.Load("alpha beta");
    struct Case {
        TRVASearchScope scope;
        int answer; // 0: no question expected
        bool found;
    };
    const Case cases[] = {{rvssAskUser, qv::mrYes, true}, {rvssAskUser, qv::mrNo, false}, {rvssGlobal, 0, true},
        {rvssFromCursor, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.scope));
        RVA_SearchScope = c.scope;
        f.editor.Deselect();
        f.SetCaret(0, 8);
        find->Execute();
        find->Dialog()->SetFindText("alpha");
        if (c.answer)
            boxes.AnswerNext(c.answer);
        const size_t before = boxes.Boxes().size();
        find->FindNext();
        int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
        f.Data().GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
        EXPECT_EQ(startOffs == 1 && endOffs == 6, c.found);
        const size_t shown = boxes.Boxes().size() - before;
        EXPECT_EQ(shown, size_t((c.answer ? 1 : 0) + (c.found ? 0 : 1)));
        if (!c.found) {
            EXPECT_EQ(boxes.Boxes().back().text, "Search string 'alpha' not found.");
        }
        EXPECT_TRUE(boxes.AllAnswersUsed());
    }
}

TEST_F(SearchTest, AtTheVeryStartNothingFoundAsksNoQuestion)
{
    f.Load("alpha");
    f.SetCaret(0, 1);
    find->Execute();
    find->Dialog()->SetFindText("omega");
    find->FindNext();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].type, qv::MsgDlgType::Information);
}

TEST_F(SearchTest, ReplaceAllAsksToWrapAndNeverWorksOnItsOwnReplacements)
{
    // Two matches before the caret and three after; "cat" becomes "cats".
    f.Load("cat cat cat cat cat");
    f.SetCaret(0, 8);
    OpenReplace("cat", "cats");
    boxes.AnswerNext(qv::mrYes);
    EXPECT_EQ(replace->ReplaceAll(), 5);
    EXPECT_EQ(Text(), "cats cats cats cats cats");
    ASSERT_EQ(boxes.Boxes().size(), 2u);
    EXPECT_EQ(boxes.Boxes()[0].text,
        "3 strings replaced.\rThe end of the document is reached, continue from the beginning?");
    EXPECT_EQ(boxes.Boxes()[1].text, "5 strings replaced.");
    EXPECT_EQ(boxes.Boxes()[1].caption, "Search Complete");
}

TEST_F(SearchTest, ReplaceAllWithTheGlobalScopeRunsOncePass)
{
    RVA_SearchScope = rvssGlobal;
    f.Load("a b a b a");
    f.SetCaret(0, 4);
    OpenReplace("a", "x");
    EXPECT_EQ(replace->ReplaceAll(), 3);
    EXPECT_EQ(Text(), "x b x b x");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, "3 strings replaced.");
}

TEST_F(SearchTest, ReplaceTakesASelectionThatDiffersOnlyInCase)
{
    f.Load("Word word");
    f.Select(0, 1, 0, 5);
    OpenReplace("word", "term");
    replace->Replace();
    EXPECT_EQ(Text().substr(0, 5), "term ");
    // The next occurrence is selected.
    int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
    f.Data().GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
    EXPECT_EQ(startOffs, 6);
}

// A text the ANSI code page lacks is searched in its own characters: its letters are no question
// marks that match other letters, a selection of them fills the dialog, and a replacement the
// code page lacks goes into an 8-bit item's place in a Unicode style.
TEST_F(SearchTest, TextsOutsideTheCodePageKeepTheirCharacters)
{
    RVA_SearchScope = rvssFromCursor;
    f.Load("2:Мирный мир|Položka");
    // "Привет" has as many letters as "Мирный".
    f.SetCaret(0, 1);
    qv::TReplaceDialog& dialog = OpenReplace("Привет", "x");
    dialog.FindNextButton()->click();
    EXPECT_FALSE(f.editor.SelectionExists());
    ASSERT_FALSE(boxes.Boxes().empty());
    EXPECT_EQ(boxes.Boxes().back().text, "Search string 'Привет' not found.");
    f.Select(0, 1, 0, 7);
    dialog.ReplaceButton()->click();
    EXPECT_EQ(f.Dump(), "2:Мирный мир|Položka") << "a selection of other letters is replaced";
    dialog.close();

    f.Select(0, 1, 0, 7);
    find->Execute();
    EXPECT_EQ(find->Dialog()->FindText(), "Мирный");
    find->Dialog()->close();

    f.Select(1, 1, 1, 8);
    dialog.SetFindText("položka");
    dialog.SetReplaceText("项目");
    dialog.ReplaceButton()->click();
    EXPECT_EQ(f.Dump(), "2:Мирный мир项目") << "in the Unicode style of the text before it";
    EXPECT_EQ(f.editor.GetCurTextStyleNo(), tsNormal) << "typing goes on in the style it had";
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), "2:Мирный мир|Položka");
}

// Replace All changes every match as one undo step, in 8-bit and Unicode items of several
// paragraphs, searching down or up; the caret ends after (down) or before (up) the last
// replacement with nothing selected, protected text is left alone, and the document is laid out
// as if typed so. Texts outside the code page keep their characters: an 8-bit item takes such a
// replacement in a Unicode copy of its style (here the sheet's own Unicode style 2).
TEST_F(SearchTest, ReplaceAllIsOneUndoStepInEveryKindOfItem)
{
    RVA_SearchScope = rvssGlobal;
    const struct {
        const char* name;
        const char* document;
        bool down;
        const char* find;
        const char* with;
        const char* replaced;
        const char* caret;
    } cases[] = {
        {"down, longer", "cat and cat|1:cat\ncatcat", true, "cat", "lion", "lion and lion|1:lion\nlionlion", "2:9"},
        {"up, shorter", "cat and cat|1:cat\ncatcat", false, "cat", "ox", "ox and ox|1:ox\noxox", "0:1"},
        {"Unicode items", "2:žluťoučký kůň|2:kůň\nkůň", true, "kůň", "pes", "2:žluťoučký pes|2:pes\npes", "2:4"},
        {"case ignored", "Cat CAT cat", true, "cat", "dog", "dog dog dog", "0:12"},
        {"protected text stays", "cat|4:a cat b|cat", true, "cat", "dog", "dog|4:a cat b|dog", "2:4"},
        {"a replacement with a tab", "a cat here", true, "cat", "x\ty", "a x|{tab}|y here", "2:1"},
        {"Cyrillic into 8-bit items", "Položka jedna\nPoložka dva", true, "Položka", "Пункт",
            "2:Пункт| jedna\n2:Пункт| dva", "2:6"},
        {"Chinese into Unicode items", "2:kůň a kůň", true, "kůň", "马", "2:马 a 马", "0:6"},
        {"Cyrillic found ignoring case", "2:Пункт один|2:ПУНКТ", true, "пункт", "Bod", "2:Bod один|2:Bod", "1:4"},
        {"up, into 8-bit and Unicode items of a line", "Položka a|2: Položka b", false, "Položka", "Пункт",
            "2:Пункт| a|2: Пункт b", "0:1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.Load(c.document);
        const std::string before = f.RVF();
        qv::TReplaceDialog& dialog = OpenReplace(c.find, c.with);
        dialog.SetDown(c.down);
        replace->ReplaceAll();
        EXPECT_EQ(f.Dump(), c.replaced);
        if (std::string(c.name) != "a replacement with a tab") {
            EXPECT_EQ(f.Caret(), c.caret);
        }
        EXPECT_FALSE(f.editor.SelectionExists()) << "the last match's old length stays selected";
        EXPECT_TRUE(f.editor.Modified);
        const std::string layout = f.Layout();
        const std::string after = f.RVF();
        ASSERT_NE(f.editor.CanUndo(), rvukNone);
        f.editor.Undo();
        EXPECT_EQ(f.RVF(), before);
        EXPECT_EQ(f.editor.CanUndo(), rvukNone);
        f.editor.Redo();
        EXPECT_EQ(f.RVF(), after);
        EXPECT_EQ(f.Layout(), layout);
        if (std::string(c.name) != "a replacement with a tab") {
            // Laid out as the same document loaded afresh.
            f.Load(c.replaced);
            EXPECT_EQ(f.Layout(), layout);
        }
    }
}

// Replace All over a table whose cells match, and the text around it: one Ctrl+Z takes back every
// replacement, in each cell too (two in one cell, and the last cell's, whose editor is still open
// at the end), and one Ctrl+Shift+Z brings every one back.
TEST_F(SearchTest, ReplaceAllInTheCellsOfATableIsOneUndoStep)
{
    RVA_SearchScope = rvssGlobal;
    const struct {
        const char* around;
        const char* cellText;
        int count;
        const char* replaced;
    } cases[] = {
        {"a\na", "a", 4, "b\n{TRVTableItemInfo}\nb | b | b"},
        {"a\nx", "a a", 5, "b\n{TRVTableItemInfo}\nx | b b | b b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.around);
        f.Start(1, 2,
            [&](TRVTableItemInfo& table) {
                for (int col = 0; col < 2; ++col) {
                    table.GetCell(0, col)->Clear();
                    table.GetCell(0, col)->AddTextA(c.cellText, 0, 0);
                }
            },
            c.around);
        const std::string before = f.RVF();
        OpenReplace("a", "b");
        EXPECT_EQ(replace->ReplaceAll(), c.count);
        QApplication::processEvents();
        const std::string after = f.RVF();
        EXPECT_EQ(f.Dump() + " | " + f.DumpDocument(*f.Table().GetCell(0, 0)->GetRVData()) + " | "
                + f.DumpDocument(*f.Table().GetCell(0, 1)->GetRVData()),
            c.replaced);
        EXPECT_EQ(f.RVFReadBack(), after);
        auto pressZ = [&](Qt::KeyboardModifiers modifiers) {
            edit_input::Key(f.editor, Qt::Key_Z, modifiers, "\x1a");
            QApplication::processEvents();
        };
        pressZ(Qt::ControlModifier);
        EXPECT_EQ(f.RVF(), before);
        EXPECT_EQ(f.editor.CanUndo(), rvukNone);
        pressZ(Qt::ControlModifier | Qt::ShiftModifier);
        EXPECT_EQ(f.RVF(), after);
        EXPECT_EQ(f.editor.CanRedo(), rvukNone);
    }
}

TEST_F(SearchTest, ReplaceAllOfNothingLeavesNothingToUndo)
{
    RVA_SearchScope = rvssGlobal;
    f.Load("alpha beta");
    OpenReplace("gamma", "delta");
    EXPECT_EQ(replace->ReplaceAll(), 0);
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    EXPECT_FALSE(f.editor.Modified);
    EXPECT_EQ(boxes.Boxes().back().text, "0 strings replaced.");
}

}

// A line wraps after "abcworld" and swallows two of the three blanks after it (the third starts
// the next line), and the blank before "12.5" at the next wrap: Find Next from the start (from the
// end, searching up) finds each of the four blanks in turn, the blank alone selected, and Replace
// All replaces all four; in 8-bit and in Hebrew text alike.
TEST_F(SearchTest, FindAndReplaceFindTheBlanksALineWrapSwallows)
{
    RVA_SearchScope = rvssFromCursor;
    const struct {
        const char* name;
        const char* document;
        const char* replaced;
    } cases[] = {
        {"8-bit", "abcworld   xyz 12.5", "abcworldXXXxyzX12.5"},
        {"Hebrew", "2:שלוםעולם   אבג 12.5", "2:שלוםעולםXXXאבגX12.5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.Load(c.document);
        f.editor.resize(110, 300);
        f.editor.Format();
        // Blanks that no piece holds.
        std::string swallowed;
        for (const int blank : {9, 10, 11, 15}) {
            bool shown = false;
            for (int i = 0; i < f.Data().DrawItems.Count(); ++i) {
                const TRVDrawLineInfo& piece = *f.Data().DrawItems.GetItem(i);
                shown = shown || (piece.Offs <= blank && blank < piece.Offs + piece.Length);
            }
            if (!shown)
                swallowed += std::to_string(blank) + " ";
        }
        ASSERT_FALSE(swallowed.empty()) << f.Layout();
        edit_input::Focus(f);
        qv::TReplaceDialog& dialog = OpenReplace(" ", "X");
        for (const bool down : {true, false}) {
            SCOPED_TRACE(down ? "down" : "up");
            edit_input::Key(f.editor, down ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier);
            dialog.SetDown(down);
            for (const int blank : down ? std::vector<int> {9, 10, 11, 15} : std::vector<int> {15, 11, 10, 9}) {
                SCOPED_TRACE(blank);
                dialog.FindNextButton()->click();
                int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
                f.Data().GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
                EXPECT_EQ(startOffs, blank);
                EXPECT_EQ(endOffs, blank + 1);
                EXPECT_TRUE(f.editor.GetSelTextW() == u" ");
            }
        }
        dialog.SetDown(true);
        edit_input::Key(f.editor, Qt::Key_Home, Qt::ControlModifier);
        dialog.ReplaceAllButton()->click();
        EXPECT_EQ(f.Dump(), c.replaced);
        dialog.close();
    }
}

// Replace All by a letter the code page of 8-bit text lacks splits each such item once for all
// its matches; the document, the caret, the layout and Undo and Redo are as after pressing
// Replace at every match in turn (each of which inserts its replacement on its own): matches in
// the middle, at the start and end of items and whole items, matches that follow each other and
// items after items, in 8-bit and Unicode items of several paragraphs, with whole words and
// matching case, searching down and up.
TEST_F(SearchTest, ReplaceAllSplitsAnItemAsReplacingEachMatchDoes)
{
    const struct {
        const char* document;
        const char* find;
        const char* with;
        bool wholeWord;
        bool matchCase;
    } cases[] = {
        {"a cat a here\nbanana|1: and a bat", "a", "α", false, false},
        {"xaay aaa\na\nAbA", "a", "α", false, false},
        {"ba|2:xa|ab\n1:da|2:αb\nca|2:αa", "a", "α", false, false},
        {"a cat, a Cat and A cat|5:link a cat", "cat", "кот", true, false},
        {"A a Aa aA A", "A", "Ω", false, true},
        {"one a two|1:b a b|a\ntwo a", "a", "Ω", true, false},
        {"xx ab|ba cd ab", "ba", "βα", false, false},
        {"abab|ab", "bab", "β", false, false},
        {"xab ab|abx ab|ab\nab", "ab", "α", false, false},
    };
    for (const auto& c : cases) {
        for (const bool down : {true, false}) {
            SCOPED_TRACE(std::string(c.document) + " / " + c.find + (down ? " down" : " up"));
            // Replace at every match, from the start (the end) on.
            RVA_SearchScope = rvssFromCursor;
            f.Load(c.document);
            qv::TReplaceDialog& dialog = OpenReplace(c.find, c.with);
            dialog.SetDown(down);
            dialog.SetWholeWord(c.wholeWord);
            dialog.SetMatchCase(c.matchCase);
            if (down)
                f.SetCaret(0, f.Data().GetOffsBeforeItem(0));
            else
                f.SetCaret(f.Data().GetItemCount() - 1, f.Data().GetOffsAfterItem(f.Data().GetItemCount() - 1));
            const size_t boxesBefore = boxes.Boxes().size();
            for (int click = 0; click < 100 && boxes.Boxes().size() == boxesBefore; ++click)
                dialog.ReplaceButton()->click();
            const std::string oneByOne = f.RVF(), dump = f.Dump(), caret = f.Caret(), layout = f.Layout();

            RVA_SearchScope = rvssGlobal;
            f.Load(c.document);
            const std::string before = f.RVF();
            EXPECT_GT(replace->ReplaceAll(), 0);
            EXPECT_EQ(f.Dump(), dump);
            EXPECT_EQ(f.RVF(), oneByOne);
            EXPECT_EQ(f.Caret(), caret);
            EXPECT_EQ(f.Layout(), layout);
            EXPECT_FALSE(f.editor.SelectionExists());
            f.editor.Undo();
            EXPECT_EQ(f.RVF(), before);
            EXPECT_EQ(f.editor.CanUndo(), rvukNone);
            f.editor.Redo();
            EXPECT_EQ(f.RVF(), oneByOne);
            EXPECT_EQ(f.Layout(), layout);
            dialog.close();
        }
    }
}

// 8-bit text in the code page of its font's charset is found by its own characters, ignoring
// case in that code page: a text of the ANSI code page finds no other letters whose bytes are
// the same, and a letter or the trail byte of a double-byte character is no ASCII letter. Find,
// Replace and Replace All agree.
TEST_F(SearchTest, EightBitTextIsFoundInTheCodePageOfItsCharset)
{
    RVA_SearchScope = rvssFromCursor;
    const struct {
        const char* name;
        int charset;
        unsigned codePage;
        const char* text;
        const char* find;
        bool matchCase;
        const char* found; // "" when nothing is to be found
    } cases[] = {
        {"Czech ignoring case", 238, 1250, "ŽLUŤOUČKÝ kůň", "žluťoučký", false, "ŽLUŤOUČKÝ"},
        {"Czech by case", 238, 1250, "ŽLUŤOUČKÝ kůň", "žluťoučký", true, ""},
        {"Cyrillic ignoring case", 204, 1251, "ЁЛКА", "ё", false, "Ё"},
        {"Cyrillic by case", 204, 1251, "ЁЛКА ёж", "ё", true, "ё"},
        {"Cyrillic letter with a Czech byte", 204, 1251, "дом", "ä", false, ""},
        {"Cyrillic letter with a Czech byte, by case", 204, 1251, "дом", "ä", true, ""},
        {"Greek ignoring case", 161, 1253, "ΆΛΦΑ βήτα", "άλφα", false, "ΆΛΦΑ"},
        {"Greek letter with a Czech byte", 161, 1253, "αβγ", "á", false, ""},
        {"Thai letter with a Czech byte", 222, 874, "เมือง", "ŕ", false, ""},
        {"Thai", 222, 874, "ภาษาไทย ใหม่", "ใหม่", false, "ใหม่"},
        {"Arabic letter with a Czech byte", 178, 1256, "لغة", "á", true, ""},
        {"Arabic", 178, 1256, "مرحبا بالعالم", "بالعالم", false, "بالعالم"},
        {"Shift-JIS trail byte ignoring case", 128, 932, "チーズ", "A", false, ""},
        {"Shift-JIS trail byte by case", 128, 932, "アイ", "A", true, ""},
        {"Shift-JIS word", 128, 932, "かな ｶﾅ", "ｶﾅ", false, "ｶﾅ"},
    };
    const int styleNo = f.style->TextStyles().Count();
    f.style->TextStyles().Add().SetStandard(false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        f.style->TextStyles()[styleNo].Charset = c.charset;
        const std::string bytes
            = qv::Utf16ToCodePage(QString::fromUtf8(c.text).toStdU16String(), c.codePage);
        const auto load = [&] {
            f.editor.Clear();
            f.Data().AddTextA(bytes, styleNo, 0);
            f.editor.Format();
            f.editor.ClearUndo();
            f.SetCaret(0, 1);
        };
        const auto selected = [&] {
            return f.editor.SelectionExists()
                ? QString::fromStdU16String(RawUnicodeToWideString(f.Data().GetSelectionText(true))).toStdString()
                : std::string();
        };
        load();
        find->Execute();
        find->Dialog()->SetFindText(c.find);
        find->Dialog()->SetMatchCase(c.matchCase);
        find->FindNext();
        find->Dialog()->close();
        EXPECT_EQ(selected(), c.found) << "Find";

        load();
        qv::TReplaceDialog& dialog = OpenReplace(c.find, "#");
        dialog.SetMatchCase(c.matchCase);
        dialog.FindNextButton()->click();
        EXPECT_EQ(selected(), c.found) << "Find in the Replace dialog";
        dialog.ReplaceButton()->click();
        const std::string text = QString::fromStdU16String(RawUnicodeToWideString(
            AnsiToRawUnicode(c.codePage, f.Data().GetItemTextA(0)))).toStdString();
        std::string expected = c.text;
        if (*c.found)
            expected.replace(expected.find(c.found), std::strlen(c.found), "#");
        EXPECT_EQ(f.Data().GetItemCount() == 1 ? text : f.Dump(), expected) << "Replace";

        load();
        replace->ReplaceAll();
        EXPECT_EQ(f.Data().GetItemCount() == 1 ? QString::fromStdU16String(RawUnicodeToWideString(
            AnsiToRawUnicode(c.codePage, f.Data().GetItemTextA(0)))).toStdString() : f.Dump(), expected)
            << "Replace All";
        dialog.close();
    }
}
