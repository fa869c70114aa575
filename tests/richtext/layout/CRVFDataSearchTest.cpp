// Text search on fixed metrics: the start in the visible part, consecutive matches both ways,
// whole words, UTF-16 and 8-bit texts converted both ways with positions mapped back, characters
// the code page lacks, tab items and empty input.
#include "RVLayoutTestSupport.h"

#include "richtext/core/RVStyle.h"

#include <gtest/gtest.h>

namespace {

struct Layout {
    Layout()
        : style(MakeLayoutStyleSheet())
        , metrics(10)
        , canvas(metrics, 800, 600)
        , doc(style.get(), &canvas)
    {
    }
    std::unique_ptr<TRVStyle> style;
    qv::FixedFontMetrics metrics;
    qv::RecordingCanvas canvas;
    TestFormattedDoc doc;

    // Item selection as {anchor item, offset, moving-end item, offset}.
    std::vector<int> Selection()
    {
        int s = 0, so = 0, e = 0, eo = 0;
        doc.GetSelectionBounds(s, so, e, eo, false);
        return {s, so, e, eo};
    }
    bool Find(const std::string& text, bool down = true, bool matchCase = false, bool wholeWord = false,
        bool unicode = false)
    {
        return doc.SearchText(down, matchCase, wholeWord, false, unicode, text);
    }
};

std::string RawW(std::u16string_view text)
{
    std::string raw;
    for (char16_t ch : text) {
        raw.push_back(static_cast<char>(ch & 0xFF));
        raw.push_back(static_cast<char>(ch >> 8));
    }
    return raw;
}

} // namespace

TEST(CRVFDataSearchTest, StartsInTheVisiblePartAndFindsConsecutiveMatchesBothWays)
{
    Layout layout;
    for (int i = 0; i < 40; ++i)
        layout.doc.AddTextA("line word", 0, 0);
    layout.doc.ClientHeight = 100;
    layout.doc.FormatAll();
    // Lines are 13 pixels from y 5: item 20 is at the top when scrolled to 265.
    layout.doc.VOffs = 265;
    ASSERT_TRUE(layout.Find("WORD"));
    EXPECT_EQ(layout.Selection(), (std::vector<int>{20, 6, 20, 10}));
    ASSERT_TRUE(layout.Find("word"));
    EXPECT_EQ(layout.Selection(), (std::vector<int>{21, 6, 21, 10}));
    // Turning round finds the match before, selected backwards.
    ASSERT_TRUE(layout.Find("word", false));
    EXPECT_EQ(layout.Selection(), (std::vector<int>{20, 10, 20, 6}));
    ASSERT_TRUE(layout.Find("word", false));
    EXPECT_EQ(layout.Selection(), (std::vector<int>{19, 10, 19, 6}));
    // From the start; case matters when asked.
    EXPECT_TRUE(layout.doc.SearchText(true, false, false, true, false, "LINE"));
    EXPECT_EQ(layout.Selection(), (std::vector<int>{0, 1, 0, 5}));
    EXPECT_FALSE(layout.Find("LINE", true, true));
    EXPECT_EQ(layout.Selection(), (std::vector<int>{0, 1, 0, 5}));
    // Nothing past the last match downwards.
    EXPECT_TRUE(layout.doc.SearchText(false, false, false, true, false, "word"));
    EXPECT_EQ(layout.Selection(), (std::vector<int>{39, 10, 39, 6}));
    EXPECT_FALSE(layout.Find("word"));
}

TEST(CRVFDataSearchTest, WholeWordsTabsAndEmptyInput)
{
    Layout layout;
    layout.doc.AddTextA("banana an", 0, 0);
    layout.doc.AddItem("", std::make_unique<TRVTabItemInfo>(&layout.doc));
    layout.doc.AddTextA("an", 0, -1);
    layout.doc.FormatAll();
    struct Case {
        const char* text;
        bool wholeWord;
        std::vector<int> selection;
    } cases[] = {
        {"an", false, {0, 2, 0, 4}},
        {"an", true, {0, 8, 0, 10}},
        {"\t", false, {1, 0, 1, 1}},
        {"nan", true, {-1, 0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        layout.doc.Deselect(nullptr, false);
        const bool found = layout.doc.SearchText(true, false, c.wholeWord, true, false, c.text);
        EXPECT_EQ(found, c.selection[0] >= 0);
        EXPECT_EQ(layout.Selection(), c.selection);
    }
    // Upwards the last whole-word match.
    EXPECT_TRUE(layout.doc.SearchText(false, false, true, true, false, "an"));
    EXPECT_EQ(layout.Selection(), (std::vector<int>{2, 3, 2, 1}));

    layout.doc.SetSelectionBounds(0, 1, 0, 3);
    EXPECT_FALSE(layout.Find(""));
    EXPECT_EQ(layout.Selection(), (std::vector<int>{0, 1, 0, 3}));
    Layout empty;
    empty.doc.FormatAll();
    EXPECT_FALSE(empty.Find("an"));
}

TEST(CRVFDataSearchTest, EightBitAndUtf16TextsAreConvertedWithPositionsMappedBack)
{
    Layout layout;
    layout.style->TextStyles()[1].Unicode = true;
    layout.style->DefCodePage = 1250;
    // "Příliš žluťoučký kůň" in Windows-1250.
    layout.doc.AddTextA("P\xF8\xED\x6Ci\x9A \x9Elu\x9Dou\xE8\x6B\xFD k\xF9\xF2", 0, 0);
    // A surrogate pair, a character Windows-1250 lacks and a real question mark before the word.
    layout.doc.AddTextW(RawW(u"\U0001D11E \u65E5? Kůň"), 1, 0);
    layout.doc.FormatAll();

    // A case-folded UTF-16 search finds the 8-bit word.
    ASSERT_TRUE(layout.doc.SearchText(true, false, false, true, true, RawW(u"ŽLUŤOUČKÝ")));
    EXPECT_EQ(layout.Selection(), (std::vector<int>{0, 8, 0, 17}));
    // An 8-bit search finds the word in both items, in the UTF-16 one at its UTF-16 offsets (the
    // pair counts two units).
    ASSERT_TRUE(layout.Find("K\xD9\xD2"));
    EXPECT_EQ(layout.Selection(), (std::vector<int>{0, 18, 0, 21}));
    ASSERT_TRUE(layout.Find("K\xD9\xD2"));
    EXPECT_EQ(layout.Selection(), (std::vector<int>{1, 7, 1, 10}));
    // The character the code page lacks is no "?": only the real one matches.
    EXPECT_TRUE(layout.doc.SearchText(true, true, false, true, false, "?"));
    EXPECT_EQ(layout.Selection(), (std::vector<int>{1, 5, 1, 6}));
    EXPECT_FALSE(layout.doc.SearchText(true, true, false, true, false, " ??"));
    EXPECT_FALSE(layout.doc.SearchText(true, true, false, true, false, "?? "));
}
