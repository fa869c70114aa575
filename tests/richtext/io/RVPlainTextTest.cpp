/*
 * Loads 8-bit and UTF-16 text into document items and saves documents back as text. The loading
 * tests flatten the items with Shape into a short string that shows where paragraphs, line breaks,
 * page breaks and tabs ended up, while the saving tests compare the bytes in the stream. Styles
 * have to be made Unicode before a load, because the style decides how the characters are stored.
 */
#include "richtext/io/RVIOTestSupport.h"

#include "platform/CodePage.h"
#include "richtext/core/RVMarker.h"
#include "richtext/io/RVPlainText.h"
#include "richtext/table/RVTable.h"

#include <cstdio>

namespace {

struct TextFixture : ::testing::Test {
    std::unique_ptr<TRVStyle> style = MakeStyleSheet(3, 3);
    IODoc doc{style.get()};

    // Every item as "text" with "|" before a paragraph start, "/" before a line break, "^" before
    // a page break and "[tab]" for tab items.
    std::string Shape()
    {
        std::string out;
        for (int i = 0; i < doc.GetItemCount(); ++i) {
            // The page break sign comes before the paragraph sign, so a form feed between two
            // letters reads "a^|b". The first item gets no "|" or "/", since nothing precedes it.
            if (doc.GetPageBreakBefore(i))
                out += "^";
            if (i > 0 && doc.IsParaStart(i))
                out += "|";
            else if (i > 0 && doc.GetItem(i)->GetBR())
                out += "/";
            if (doc.GetItemStyle(i) == rvsTab)
                out += "[tab]";
            else if (doc.GetItem(i)->IsUnicode())
                out += qv::Utf16ToUtf8(RawUnicodeToWideString(doc.GetItemTextRaw(i)));
            else
                out += doc.GetItemTextRaw(i);
            // A "+" joins two items on the same line, which shows item boundaries that the text
            // alone would hide.
            if (i + 1 < doc.GetItemCount() && !doc.IsParaStart(i + 1) && !doc.GetItem(i + 1)->GetBR())
                out += "+";
        }
        return out;
    }
};

TEST_F(TextFixture, EightBitLines)
{
    // CR LF and LF CR each count as one line end, while two CRs count as two and leave an empty
    // paragraph. With single set, line ends become line breaks inside one paragraph. SpacesInTab 0
    // makes tab items, and 4 turns the tab into four spaces. A leading tab has an empty text item
    // before it, hence the "+" at the start. A zero byte is loaded as "?".
    struct Case {
        std::string text;
        int spacesInTab;
        bool single;
        const char* shape;
    } cases[] = {
        {"a\r\nb", 8, false, "a|b"},
        {"a\n\rb", 8, false, "a|b"},
        {"a\r\rb", 8, false, "a||b"},
        {"a\rb\nc", 8, true, "a/b/c"},
        {"a\fb", 8, false, "a^|b"},
        {"x\ty", 0, false, "x+[tab]+y"},
        {"x\ty", 4, false, "x    y"},
        {"\tz", 0, false, "+[tab]+z"},
        {std::string("a\0b", 3), 8, false, "a?b"},
        {"", 8, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        doc.Clear();
        style->SpacesInTab = c.spacesInTab;
        TRVMemoryStream stream;
        ASSERT_TRUE(doc.LoadTextFromStream(Fill(stream, c.text), 0, 1, c.single));
        EXPECT_EQ(Shape(), c.shape);
        EXPECT_TRUE(doc.NewParagraphsAllowed) << "the setting comes back";
        if (doc.GetItemCount() > 0) {
            EXPECT_EQ(doc.GetItemPara(doc.GetItemCount() - 1), 1);
        }
    }
}

TEST_F(TextFixture, Utf16Lines)
{
    // U+2028 and the vertical tab give a line break even without single, and U+2029 starts a
    // paragraph even with it; single changes what LF does. The case starting with U+FFFE is
    // big-endian "ab" seen through little-endian units: U+6100 is stored as the bytes 00 61, which
    // the reader has to swap.
    struct Case {
        std::u16string text;
        bool single;
        const char* shape;
    } cases[] = {
        {u"a\r\nb\n\rc", false, "a|b|c"},
        {u"a\u2028b\vc", false, "a/b/c"},
        {u"a\nb\u2029c", true, "a/b|c"},
        {u"\uFEFFa\fb", false, "a^|b"},
        {u"\uFFFE\u6100\u6200", false, "ab"},
        {u"\u010Ce\u0161tina", false, "Čeština"},
    };
    style->TextStyles()[2].Unicode = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(qv::Utf16ToUtf8(c.text));
        doc.Clear();
        TRVMemoryStream stream;
        ASSERT_TRUE(doc.LoadUnicodeTextFromStream(Fill(stream, Raw(c.text)), 2, 0, c.single));
        EXPECT_EQ(Shape(), c.shape);
    }
    // Empty input adds one empty paragraph; an odd byte count fails without adding anything.
    doc.Clear();
    TRVMemoryStream stream;
    ASSERT_TRUE(doc.LoadUnicodeTextFromStream(Fill(stream, ""), 2, 0, false));
    EXPECT_EQ(doc.GetItemCount(), 1);
    doc.Clear();
    EXPECT_FALSE(doc.LoadUnicodeTextFromStream(Fill(stream, "abc"), 2, 0, false));
    EXPECT_EQ(doc.GetItemCount(), 0);
    // The direct call throws for an odd byte count, while the stream loader above reports the same
    // bytes by returning false.
    EXPECT_THROW(doc.AddUnicodeTextLines("abc", 2, false, 0, 0), EZozaRizaError);
}

TEST_F(TextFixture, Utf16TextAnEightBitStyleCannotHoldGoesIntoAUnicodeStyle)
{
    // Text that the 8-bit style's code page holds stays in it; other text goes into the style
    // sheet's default Unicode style, or else into a Unicode copy of the style, found again by a
    // second load; every character is kept.
    const auto load = [&](const std::u16string& text) {
        // Each text passed in needs at least two lines, because the result ends with the styles of
        // items 0 and 1. The shape is converted from code page 1250 when the first item is 8-bit.
        doc.Clear();
        TRVMemoryStream stream;
        EXPECT_TRUE(doc.LoadUnicodeTextFromStream(Fill(stream, Raw(text)), 1, 0, false));
        const std::string shape = doc.GetItem(0)->IsUnicode() ? Shape() : qv::CodePageToUtf8(Shape(), 1250);
        return shape + " " + std::to_string(doc.GetItem(0)->StyleNo) + "/" + std::to_string(doc.GetItem(1)->StyleNo);
    };
    style->TextStyles()[1].FontName = "Tahoma";
    EXPECT_EQ(load(u"\u010Ce\u0161tina\r\nx"), "\u010Ce\u0161tina|x 1/1");
    EXPECT_EQ(style->TextStyles().Count(), 3);
    // The first line alone would fit code page 1250, yet both lines go into style 3: the style is
    // chosen for the whole text, not line by line.
    EXPECT_EQ(load(u"\u010Cesky\r\n\u041F\u0440\u0438\u0432\u0435\u0442 \U0001F44D"),
        "\u010Cesky|\u041F\u0440\u0438\u0432\u0435\u0442 \U0001F44D 3/3");
    ASSERT_EQ(style->TextStyles().Count(), 4);
    EXPECT_TRUE(style->TextStyles()[3].Unicode);
    // The font name set on style 1 shows that the new style was copied from it.
    EXPECT_EQ(style->TextStyles()[3].FontName, "Tahoma");
    EXPECT_EQ(load(u"\u03A3\r\n\u05E9"), "\u03A3|\u05E9 3/3");
    EXPECT_EQ(style->TextStyles().Count(), 4);
    style->TextStyles()[2].Unicode = true;
    // The default Unicode style now takes precedence over the copy at index 3, which still exists.
    style->DefUnicodeStyle = 2;
    EXPECT_EQ(load(u"\u03A3\r\n\u05E9"), "\u03A3|\u05E9 2/2");
}

TEST_F(TextFixture, CzechFilesInCodePagesAndUtf16)
{
    const std::string dir = std::string(QV_TEST_DATA) + "/richtext/text/";
    // The 8-bit reader adds the empty line after the last line end; the UTF-16 reader does not.
    const std::string expected = "Příliš žluťoučký kůň|úpěl ďábelské ódy";
    style->TextStyles()[2].Unicode = true;
    ASSERT_TRUE(doc.LoadTextFromFile(dir + "czech-cp1250.txt", 0, 0, false));
    EXPECT_EQ(qv::CodePageToUtf8(Shape(), 1250), expected + "|");
    doc.Clear();
    // Style 2 is Unicode, so the loader itself converts the bytes and Shape already answers UTF-8.
    ASSERT_TRUE(doc.LoadTextFromFile(dir + "czech-cp1250.txt", 2, 0, false));
    EXPECT_EQ(Shape(), expected + "|") << "8-bit text converted for a Unicode style";
    for (const char* name : {"czech-utf16le-bom.txt", "czech-utf16be-bom.txt"}) {
        SCOPED_TRACE(name);
        doc.Clear();
        ASSERT_TRUE(doc.LoadUnicodeTextFromFile(dir + name, 2, 0, false));
        EXPECT_EQ(Shape(), expected);
    }
    EXPECT_FALSE(doc.LoadTextFromFile(dir + "missing.txt", 0, 0, false));
}

TEST_F(TextFixture, SavingTextAndSelections)
{
    style->TextStyles()[2].Unicode = true;
    TRVListInfo& list = style->ListStyles().Add();
    TRVListLevel& level = list.Levels.Add();
    level.ListType = rvlstDecimal;
    level.FormatString = "%0:s.";
    doc.AddItem("", std::make_unique<TRVMarkerItemInfo>(&doc, 0, 0, 1, false));
    doc.GetItem(0)->ParaNo = 1;
    doc.AddMarkerInList(0);
    doc.AddText("first", 0, -1);
    doc.AddTextW(Raw(u"\u010Cau"), 2, 0);
    doc.AddText("break", 0, 0);
    doc.GetItem(3)->SetBR(true);
    doc.AddText("page", 1, 0);
    doc.SetPageBreakBefore(4, true);
    struct Case {
        const char* name;
        bool selection, unicode, bom;
        // Line breaks and page breaks are both saved as a plain CR LF. The 8-bit literal is split
        // after \xC8 because the "a" that follows is a hexadecimal digit and would be read as part
        // of the escape.
        std::string expected;
    } cases[] = {
        {"8-bit", false, false, false, "1. first\r\n\xC8" "au\r\nbreak\r\npage"},
        {"UTF-16 with its mark", false, true, true, "\xFF\xFE" + Raw(u"1. first\r\n\u010Cau\r\nbreak\r\npage")},
        {"UTF-16 without mark", false, true, false, Raw(u"1. first\r\n\u010Cau\r\nbreak\r\npage")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TRVMemoryStream stream;
        ASSERT_TRUE(doc.SaveTextToStream("", stream, 80, c.selection, false, c.unicode, c.bom));
        EXPECT_EQ(StreamText(stream), c.expected);
    }
    // A selection that starts in a list item's line begins with the marker's text, once.
    const struct {
        int startNo, startOffs;
        const char* expected;
    } selections[] = {{0, 0, "1. firs"}, {1, 1, "1. firs"}, {1, 2, "1. irs"}};
    // The end offset 5 is exclusive and leaves out the "t" of "first". Starting at 1,2 also drops
    // the "f", but the marker's text is still written in full.
    for (const auto& s : selections) {
        SCOPED_TRACE(s.expected);
        doc.Select(s.startNo, s.startOffs, 1, 5);
        TRVMemoryStream stream;
        ASSERT_TRUE(doc.SaveTextToStream("", stream, 80, true, false, false, false));
        EXPECT_EQ(StreamText(stream), s.expected);
    }
    const std::string file = ::testing::TempDir() + "/qv_text_save.txt";
    ASSERT_TRUE(doc.SaveTextToFile(file, 80, true));
    EXPECT_EQ(RVReadFileBytes(file).substr(0, 2), "\xFF\xFE");
    std::remove(file.c_str());
    EXPECT_FALSE(doc.SaveTextToFile("/nonexistent-folder/x.txt", 80, false));
}

TEST_F(TextFixture, ItemsAnswerUnicodeTextInUnicode)
{
    // A table whose cells hold letters no code page has together, a Unicode bullet and a line.
    style->TextStyles()[2].Unicode = true;
    TRVListLevel& level = style->ListStyles().Add().Levels.Add();
    level.ListType = rvlstUnicodeBullet;
    level.FormatStringW = std::u16string(1, u'\u25BA');
    doc.AddItem("", std::make_unique<TRVMarkerItemInfo>(&doc, 0, 0, 1, false));
    doc.AddMarkerInList(0);
    doc.AddText("item", 0, -1);
    auto table = TRVTableItemInfo::CreateWithSize(1, 2, &doc);
    for (int c = 0; c < 2; ++c) {
        TRVTableCellData& cell = *table->GetCell(0, c);
        // The cell is emptied first so that the added text is its whole content.
        cell.Clear();
        cell.AddTextW(Raw(c == 0 ? u"\u0416" : u"\u2264 \u010D"), 2, 0);
    }
    table->ParaNo = 0;
    doc.AddItem("", std::move(table));
    auto line = std::make_unique<TRVBreakItemInfo>(&doc, 1, rvbrsLine, qv::clNone);
    line->ParaNo = 0;
    doc.AddItem("", std::move(line));
    TRVMemoryStream stream;
    ASSERT_TRUE(doc.SaveTextToStream("", stream, 3, false, false, true, false));
    // The table's text ends each cell with a line end, and the paragraph after the table adds
    // another, which gives the empty line. The width 3 passed to the save becomes the three dashes
    // of the break item.
    EXPECT_EQ(StreamText(stream), Raw(u"\u25BA item\r\n\u0416\r\n\u2264 \u010D\r\n\r\n---"));
}

TEST_F(TextFixture, TextLoadsRoundTripThroughSaving)
{
    const std::string text = "one\r\ntwo\r\n\r\nfour";
    TRVMemoryStream stream;
    ASSERT_TRUE(doc.LoadTextFromStream(Fill(stream, text), 0, 0, false));
    TRVMemoryStream out;
    ASSERT_TRUE(doc.SaveTextToStream("", out, 80, false, false, false, false));
    // Four paragraphs, one of them empty, give three line ends: they are written between
    // paragraphs and not after the last.
    EXPECT_EQ(StreamText(out), text);
}

} // namespace
