/*
 * Checks the text rules of a model that three fixed section lines divide into parts. Lines are
 * split and joined, section lines are located, and the check text is built by swapping the first
 * copy of each section line for a marker of the chosen language. Error positions in the check text
 * are then mapped back to the editor. The last tests cover which keys, characters and selections
 * count as touching a section line.
 */
#include "app/ModelText.h"

#include "platform/CodePage.h"

#include <gtest/gtest.h>

namespace {

using ModelText::EditorKey;
using ModelText::Lines;

// Literals here are UTF-8 while section lines are in code page 1250, so test text is converted
// before it is compared with them.
std::string Ansi(const char* utf8)
{
    return qv::Utf8ToCodePage(utf8, 1250);
}

TEST(ModelTextTest, SectionLinesAre57CharactersOfTheirLabels)
{
    const char* expected[] = {
        "--Proměnné, konstanty, funkce----------------------------",
        "--Počáteční podmínky-------------------------------------",
        "--Model--------------------------------------------------",
    };
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        // Code page 1250 uses one byte per character, so size() counts characters. The UTF-8 form
        // is longer wherever a letter has an accent, which is why the next check converts first.
        EXPECT_EQ(ModelText::SectionLine(which).size(), 57u);
        EXPECT_EQ(qv::CodePageToUtf8(ModelText::SectionLine(which), 1250), expected[which]);
    }
    EXPECT_EQ(ModelText::SectionLine(3), "");
}

TEST(ModelTextTest, SectionLineIsTheFirstExactWholeLine)
{
    const std::string& s1 = ModelText::SectionLine(0);
    // The first entry differs only by a trailing blank and must not match. Of the exact copies at
    // indexes 2 and 3 the lower one wins.
    Lines lines = {s1 + " ", "x", s1, s1, ModelText::SectionLine(2)};
    EXPECT_EQ(ModelText::FindSectionLine(lines, 0), 2);
    EXPECT_EQ(ModelText::FindSectionLine(lines, 1), -1);
    EXPECT_EQ(ModelText::FindSectionLine(lines, 2), 4);
    // FindSections counts from 1 and uses 0 for absent, where FindSectionLine counts from 0 and
    // uses -1: index 2 becomes 3, -1 becomes 0 and index 4 becomes 5.
    ModelText::SectionNumbers numbers = ModelText::FindSections(lines);
    EXPECT_EQ(numbers.s1, 3);
    EXPECT_EQ(numbers.s2, 0);
    EXPECT_EQ(numbers.s3, 5);
}

TEST(ModelTextTest, SplitAndJoinFollowStringListText)
{
    struct Case {
        const char* text;
        Lines lines;
    };
    // A break ends a line instead of separating two, so a final break adds no empty line: one CRLF
    // after "a" still gives one line, and two LFs give two empty lines.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
        {"\n\n", {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ModelText::SplitLines(c.text), c.lines);
    }
    // The last line gets a CRLF too, so splitting the joined text gives the same lines back even
    // when the last one is empty.
    EXPECT_EQ(ModelText::JoinLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
    EXPECT_EQ(ModelText::JoinLines({}), "");
}

TEST(ModelTextTest, NewModelCheckTextPerLanguage)
{
    struct Case {
        int language;
        const char* checkText;
    };
    // Languages 0 and 1 also get a closing line that answers the opening put in place of the
    // second section line. Languages 2 and 3 use comment marks alone and need none.
    const Case cases[] = {
        {0, "//\r\n\r\nbegin\r\n\r\n//\r\n\r\nend.\r\n"},
        {1, "//\r\n\r\n{\r\n\r\n//\r\n\r\n}\r\n"},
        {2, "//\r\n\r\n//\r\n\r\n//\r\n\r\n"},
        {3, "'\r\n\r\n'\r\n\r\n'\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        EXPECT_EQ(ModelText::BuildCheckText(ModelText::NewModelSkeleton(), c.language), c.checkText);
    }
}

TEST(ModelTextTest, CheckTextStartsAtTheFirstSectionLineAndTurnsOnlyFirstCopies)
{
    const std::string& s1 = ModelText::SectionLine(0);
    const std::string& s2 = ModelText::SectionLine(1);
    const std::string& s3 = ModelText::SectionLine(2);
    Lines model = {"ignored", s1, "var a: Integer;", s2, "a := 1;", s3, "a := a + 1;", s3};
    EXPECT_EQ(ModelText::BuildCheckText(model, 0),
        "//\r\nvar a: Integer;\r\nbegin\r\na := 1;\r\n//\r\na := a + 1;\r\n" + s3 + "\r\nend.\r\n");

    // Without a first section line: an empty line, then the whole text.
    Lines damaged = {"x = 1", s2, "y = 2", s3};
    EXPECT_EQ(ModelText::BuildCheckText(damaged, 3), "\r\nx = 1\r\n'\r\ny = 2\r\n'\r\n");

    // A language index outside 0-3 only joins the lines.
    EXPECT_EQ(ModelText::BuildCheckText({s1, "a"}, -1), s1 + "\r\na\r\n");
}

TEST(ModelTextTest, CheckTextLinesStayOnTheirEditorLinesSoErrorsMapBack)
{
    const std::string& s1 = ModelText::SectionLine(0);
    Lines model = {"", s1, "var a;", ModelText::SectionLine(1), "a = ;", ModelText::SectionLine(2), "b = 2;"};
    Lines check = ModelText::SplitLines(ModelText::BuildCheckText(model, 2));
    int first = ModelText::FindSectionLine(model, 0);
    // An error on check line 4 ("a = ;"), column 5.
    ModelText::CaretPosition caret = ModelText::ErrorCaret(first, 5, 4);
    EXPECT_EQ(caret.line, 5);
    EXPECT_EQ(caret.column, 5);
    EXPECT_EQ(model[caret.line - 1], check[3]);

    ModelText::CaretPosition example = ModelText::ErrorCaret(1, 5, 3);
    EXPECT_EQ(example.line, 4);
    EXPECT_EQ(example.column, 5);
}

TEST(ModelTextTest, KeyDownProtectionTable)
{
    // Section lines on lines 2, 4 and 6.
    ModelText::SectionNumbers s {2, 4, 6};
    struct Case {
        const char* what;
        int line;
        int column;
        EditorKey key;
        bool aboveEmpty;
        bool selection;
        bool blocked;
    };
    // Enter at column 1 pushes a section line down whole, while Delete there would eat its first
    // character. Backspace at column 1 joins a line to the one above: a section line may only join
    // an empty line, and the line right below a section line may not join it at all.
    const Case cases[] = {
        {"backspace inside section line", 2, 5, EditorKey::Backspace, true, false, true},
        {"delete inside section line", 4, 3, EditorKey::Delete, true, false, true},
        {"enter inside section line", 6, 2, EditorKey::Enter, true, false, true},
        {"other key inside section line", 6, 2, EditorKey::Other, true, false, false},
        {"delete at column 1 of section line", 2, 1, EditorKey::Delete, true, false, true},
        {"enter at column 1 of section line", 2, 1, EditorKey::Enter, false, false, false},
        {"backspace at column 1, line above empty", 4, 1, EditorKey::Backspace, true, false, false},
        {"backspace at column 1, line above not empty", 4, 1, EditorKey::Backspace, false, false, true},
        {"backspace at column 1 below section line", 3, 1, EditorKey::Backspace, true, false, true},
        {"backspace at column 1 below last section line", 7, 1, EditorKey::Backspace, false, false, true},
        {"backspace at column 2 below section line", 3, 2, EditorKey::Backspace, false, false, false},
        {"backspace at column 1 elsewhere", 8, 1, EditorKey::Backspace, false, false, false},
        {"any key with a section line selected", 8, 3, EditorKey::Other, false, true, true},
        {"other key inside section line with a section line selected", 6, 2, EditorKey::Other, true, true, true},
        {"delete with a section line selected", 1, 1, EditorKey::Delete, true, true, true},
        {"plain key", 8, 3, EditorKey::Other, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ModelText::KeyDownBlocked(s, c.line, c.column, c.key, c.aboveEmpty, c.selection), c.blocked);
    }
}

TEST(ModelTextTest, TypedCharactersOnSectionLinesAreDiscarded)
{
    ModelText::SectionNumbers s {2, 4, 6};
    EXPECT_TRUE(ModelText::KeyPressBlocked(s, 4, 'a'));
    EXPECT_TRUE(ModelText::KeyPressBlocked(s, 2, ' '));
    EXPECT_FALSE(ModelText::KeyPressBlocked(s, 2, '\t'));
    EXPECT_FALSE(ModelText::KeyPressBlocked(s, 2, 127)) << "the Delete key's text is no character typed";
    EXPECT_FALSE(ModelText::KeyPressBlocked(s, 3, 'a'));
}

TEST(ModelTextTest, SelectionHoldsSectionLineOnlyWithTheWholeText)
{
    const std::string& s2 = ModelText::SectionLine(1);
    EXPECT_TRUE(ModelText::SelectionHoldsSectionLine("x\r\n" + s2 + "\r\ny"));
    // With 56 of the 57 characters the selection no longer counts as holding the section line.
    EXPECT_FALSE(ModelText::SelectionHoldsSectionLine(s2.substr(0, 56)));
    EXPECT_FALSE(ModelText::SelectionHoldsSectionLine(Ansi("--Model")));
}

}
