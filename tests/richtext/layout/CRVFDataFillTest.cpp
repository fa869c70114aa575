// Line filling: where lines break, how text, pictures, markers, tabs, breaks and empty text are
// placed, and the hyperlink areas of the pieces. Fixed metrics: Arial 10 is 13 pixels high
// (ascent 11, descent 2) and every character 10 pixels wide; margins 5.
#include "RVLayoutTestSupport.h"
#include "richtext/core/RVTestSupport.h"
#include "richtext/core/RVUni.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Lines = std::vector<std::string>;

// Starts without items, so that each case adds its own and may change styles and flags before
// Format is called. The members are declared in the order in which they depend on each other.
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

    // Takes the width left for text and adds the two margins of 5, so a width of 50 holds five
    // characters of 10 pixels. The result describes each piece in drawing order.
    Lines Format(int textWidth)
    {
        doc.ClientWidth = textWidth + 10;
        doc.FormatAll();
        return Pieces(doc);
    }
};

// A list style 0 whose level 0 is a bullet "*" with the given indents.
void AddBulletList(TRVStyle& style, int leftIndent, int markerIndent, int firstIndent)
{
    // This becomes list style 0 only if the sheet has no list styles yet.
    TRVListLevel& level = style.ListStyles().Add().Levels.Add();
    level.ListType = rvlstBullet;
    level.FormatString = "*";
    level.LeftIndent = leftIndent;
    level.MarkerIndent = markerIndent;
    level.FirstIndent = firstIndent;
}

// A piece reads as item number, first character + length, left,top and width x height, with "|"
// before a piece that starts a line. "|0 6+4 5,18 40x13" is characters 6 to 9 of item 0, at the
// start of the second line.
struct Case {
    const char* name;
    int textWidth;
    std::function<void(Layout&)> build;
    Lines pieces;
};

} // namespace

TEST(CRVFDataFillTest, BreakingRules)
{
    const Case cases[] = {
        {"a word longer than an empty line is cut", 50,
            [](Layout& l) { l.doc.AddTextA("abcdefghij", 0, 0); },
            {"|0 1+5 5,5 50x13", "|0 6+5 5,18 50x13"}},
        {"a word that does not fit after text moves whole", 50,
            [](Layout& l) {
                // The first item takes 30 of the 50 pixels. The 40 of "cdef" do not fit in the 20
                // left, so it is not cut but moved to the next line, and the first piece keeps its
                // blank.
                l.doc.AddTextA("ab ", 0, 0);
                l.doc.AddTextA("cdef", 1, -1);
            },
            {"|0 1+3 5,5 30x13", "|1 1+4 5,18 40x13"}},
        {"the blank at a wrap is on neither line", 60,
            [](Layout& l) { l.doc.AddTextA("aaaa bbbb", 0, 0); },
            {"|0 1+4 5,5 40x13", "|0 6+4 5,18 40x13"}},
        {"without trimming the blank ends the first line", 60,
            [](Layout& l) {
                // Clearing the flag changes only who owns the blank: the break is in the same
                // place, but the first piece has 5 characters and 50 pixels instead of 4 and 40.
                l.doc.Flags &= ~rvflTrim;
                l.doc.AddTextA("aaaa bbbb", 0, 0);
            },
            {"|0 1+5 5,5 50x13", "|0 6+4 5,18 40x13"}},
        {"a trailing blank of a wrapped line is dropped", 60,
            [](Layout& l) {
                // The first two items take 40 of the 60 pixels and the third needs all 60. The
                // blank it leaves at the end of the line is cut from item 1, whose piece shrinks
                // from 3 characters to 2.
                l.doc.AddTextA("a", 0, 0);
                l.doc.AddTextA("bb ", 1, -1);
                l.doc.AddTextA("cccccc", 0, -1);
            },
            {"|0 1+1 5,5 10x13", "1 1+2 15,5 20x13", "|2 1+6 5,18 60x13"}},
        {"a final blank that alone does not fit does not break", 50,
            [](Layout& l) { l.doc.AddTextA("aaaaa ", 0, 0); },
            {"|0 1+5 5,5 50x13", "|0 6+1 5,18 10x13"}},
        {"a final blank breaks when the next item continues the line", 50,
            [](Layout& l) {
                // The same text as in the case before, where the blank became a piece of the
                // second line. Here "b" follows in the paragraph, so the blank is dropped at the
                // wrap and "b" starts that line.
                l.doc.AddTextA("aaaaa ", 0, 0);
                l.doc.AddTextA("b", 1, -1);
            },
            {"|0 1+5 5,5 50x13", "|1 1+1 5,18 10x13"}},
        {"no wrapping paragraph runs past the width", 50,
            [](Layout& l) {
                // The option belongs to paragraph style 1, so the text has to be added with that
                // paragraph number.
                l.style->ParaStyles()[1].Options = rvpaoNoWrap;
                l.doc.AddTextA("aaaa bbbb", 0, 1);
            },
            {"|0 1+9 5,5 90x13"}},
        {"empty text is a piece of no width as high as a hyphen", 100,
            [](Layout& l) {
                // The empty item still takes a line of 13 pixels, which puts "ab" at 5 + 13 = 18.
                l.doc.AddTextA("", 0, 0);
                l.doc.AddTextA("ab", 0, 0);
            },
            {"|0 1+0 5,5 0x13", "|1 1+2 5,18 20x13"}},
        {"a break is as wide as the text and 11 pixels high", 100,
            [](Layout& l) {
                // The tops add up from the heights: 5 + 13 = 18 for the break and 18 + 11 = 29 for
                // the text after it.
                l.doc.AddTextA("ab", 0, 0);
                l.doc.AddItem("", std::make_unique<TRVBreakItemInfo>(&l.doc));
                l.doc.AddTextA("cd", 0, 0);
            },
            {"|0 1+2 5,5 20x13", "|1 0+0 5,18 100x11", "|2 1+2 5,29 20x13"}},
        {"an item marked to continue the line of a break starts its own", 100,
            [](Layout& l) {
                // The mark asks for the line of the item before, but the break fills its line, so
                // the text starts a new one at 5 + 11 = 16.
                l.doc.AddItem("", std::make_unique<TRVBreakItemInfo>(&l.doc));
                auto text = TextItemClass(&l.doc);
                text->SetSameAsPrev(true);
                l.doc.InsertEntry(1, "ab", std::move(text));
            },
            {"|0 0+0 5,5 100x11", "|1 1+2 5,16 20x13"}},
        {"a picture reaches one pixel below the baseline", 100,
            [](Layout& l) {
                // The picture spans 5 to 45. The text beside it starts at 33, and with an ascent
                // of 11 its baseline is at 44, one pixel above the picture's lower edge. The
                // descent takes the line down to 46, where "cd" begins.
                l.doc.AddTextA("ab", 0, 0);
                l.doc.AddItem("", MakePicture(&l.doc, 30, 40));
                l.doc.AddTextA("cd", 0, 0);
            },
            {"|0 1+2 5,33 20x13", "1 0+0 25,5 30x40", "|2 1+2 5,46 20x13"}},
        {"a picture wider than the line after a marker stays on its line", 100,
            [](Layout& l) {
                // The left and first-line indents of 20 each put the content 40 pixels in, at 45,
                // and the marker's piece covers that space. Moving the picture down because 150
                // exceeds the width would leave the marker alone on its line.
                AddBulletList(*l.style, 20, 0, 20);
                auto marker = std::make_unique<TRVMarkerItemInfo>(&l.doc, 0, 0, 1, false);
                marker->ParaNo = 0;
                l.doc.AddItem("", std::move(marker));
                l.doc.AddItem("", MakePicture(&l.doc, 150, 20));
            },
            {"|0 0+0 5,15 40x11", "1 0+0 45,5 150x20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case, because the builders also change styles and flags.
        Layout layout;
        c.build(layout);
        EXPECT_EQ(layout.Format(c.textWidth), c.pieces);
    }
}

TEST(CRVFDataFillTest, AWordOverSeveralItemsBreaksOnlyWhereItsTextDoes)
{
    // Letters outside the code page are UTF-16 items of their own (style 1) inside 8-bit words.
    auto word = [](Layout& l, std::initializer_list<const char16_t*> parts) {
        // Adds the parts as items of one paragraph: the first opens paragraph 0 and the others
        // continue it with -1.
        l.style->TextStyles()[1].Unicode = true;
        bool first = true;
        for (const char16_t* part : parts) {
            const std::u16string text(part);
            const bool wide = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0x7F; });
            if (wide)
                l.doc.AddTextW(Raw(text), 1, first ? 0 : -1);
            else
                l.doc.AddTextA(std::string(text.begin(), text.end()), 0, first ? 0 : -1);
            first = false;
        }
    };
    // In the first case "aaaa " leaves 30 of 80 pixels. The "lu" of item 0 would fit there, but
    // the word runs on over four more items to 8 characters, so it moves whole and fills the
    // second line. In the last case the 11 characters are cut by fives without regard to items: 5,
    // then 2 + 1 + 2, then 1.
    const Case cases[] = {
        {"the word moves to the next line whole", 80,
            [&](Layout& l) { word(l, {u"aaaa lu", u"\u0165", u"ou", u"\u010D", u"k\u00FD"}); },
            {"|0 1+4 5,5 40x13", "|0 6+2 5,18 20x13", "1 1+1 25,18 10x13", "2 1+2 35,18 20x13",
                "3 1+1 55,18 10x13", "4 1+2 65,18 20x13"}},
        {"the word ends at a blank inside a later item", 80,
            [&](Layout& l) { word(l, {u"xx aaaa", u"\u0165", u"bb cc"}); },
            {"|0 1+2 5,5 20x13", "|0 4+4 5,18 40x13", "1 1+1 45,18 10x13", "2 1+2 55,18 20x13",
                "|2 4+2 5,31 20x13"}},
        {"a hyphen, a change of script and ideographs offer breaks between items", 50,
            [&](Layout& l) { word(l, {u"aaaa-", u"bbbb", u"\u4F60\u597D"}); },
            {"|0 1+5 5,5 50x13", "|1 1+4 5,18 40x13", "2 1+1 45,18 10x13", "|2 2+1 5,31 10x13"}},
        {"a word longer than the line is cut where it stops fitting", 50,
            [&](Layout& l) { word(l, {u"aaaaaaa", u"\u010D", u"ddd"}); },
            {"|0 1+5 5,5 50x13", "|0 6+2 5,18 20x13", "1 1+1 25,18 10x13", "2 1+2 35,18 20x13",
                "|2 3+1 5,31 10x13"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        c.build(layout);
        EXPECT_EQ(layout.Format(c.textWidth), c.pieces);
    }
}

TEST(CRVFDataFillTest, MaxLengthCountsCharactersAndItems)
{
    Layout layout;
    // The width of 300 would hold all 19 characters, so only the limit breaks the text. "aaaa
    // bbbb" is 9 characters, and the blank dropped at the wrap makes the next piece start at 11.
    layout.doc.MaxLength = 10;
    layout.doc.AddTextA("aaaa bbbb cccc dddd", 0, 0);
    EXPECT_EQ(layout.Format(300), (Lines{"|0 1+9 5,5 90x13", "|0 11+9 5,18 90x13"}));

    // Lines of at most three characters, a picture counting one.
    Layout items;
    // "ab" and the picture make 3 and fill the first line. "c " counts 2, so "def" cannot join it
    // and fills a line of its own, which sends the last picture to a fourth.
    items.doc.MaxLength = 3;
    items.doc.AddTextA("ab", 0, 0);
    items.doc.AddItem("", MakePicture(&items.doc, 10, 10));
    items.doc.AddTextA("c ", 0, -1);
    items.doc.AddTextA("def", 0, -1);
    items.doc.AddItem("", MakePicture(&items.doc, 10, 10));
    std::vector<bool> starts;
    for (const std::string& piece : items.Format(300))
        starts.push_back(piece[0] == '|');
    EXPECT_EQ(starts, (std::vector<bool>{true, false, true, true, true}));
}

TEST(CRVFDataFillTest, RightAndCentreTabsAlignTheTextAfterThem)
{
    struct TabCase {
        TRVTabAlign align;
        const char* text;
        Lines pieces;
    };
    // The tab stop at 200 lies at 205 once the margin is added. Right-aligned text of 30 pixels
    // starts at 175 and ends there; centred text starts at 190 and has its middle there.
    const TabCase cases[] = {
        {rvtaRight, "123", {"|0 0+0 5,5 170x13", "1 1+3 175,5 30x13"}},
        {rvtaCenter, "123", {"|0 0+0 5,5 185x13", "1 1+3 190,5 30x13"}},
        // Text that overruns the line leaves the tab no width.
        {rvtaRight, "aaaaaaaaaaaaaaaaaaaaaaa bbbbbbbbb", {"|0 0+0 5,5 0x13", "1 1+23 5,5 230x13", "|1 25+9 5,18 90x13"}},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.text);
        Layout layout;
        TRVTabInfo& tab = layout.style->ParaStyles()[1].Tabs.Add();
        tab.SetPosition(200);
        tab.Align = c.align;
        auto item = std::make_unique<TRVTabItemInfo>(&layout.doc);
        // The tab opens the paragraph, so it has to name style 1, which holds the tab stop; the
        // text then continues that paragraph.
        item->ParaNo = 1;
        layout.doc.AddItem("", std::move(item));
        layout.doc.AddTextA(c.text, 0, -1);
        EXPECT_EQ(layout.Format(250), c.pieces);
    }
}

TEST(CRVFDataFillTest, SoftHyphensOfUnicodeTextShowAHyphenAtTheBreak)
{
    Layout wide;
    wide.style->TextStyles()[1].Unicode = true;
    // The break is at the soft hyphen although a fifth character would fit. The hyphen counts in
    // the first piece's width: 4 characters, 40 pixels.
    wide.doc.AddTextW(Raw(u"abc\u00ADdefgh"), 1, 0);
    EXPECT_EQ(wide.Format(50), (Lines{"|0 1+4 5,5 40x13", "|0 5+5 5,18 50x13"}));

    Layout ansi;
    // The literal is split because "def" are hexadecimal digits and would otherwise be read as
    // part of the \xAD escape. In 8-bit text the character offers no break, so the word is cut
    // after five characters.
    ansi.doc.AddTextA("abc\xAD" "defgh", 0, 0);
    EXPECT_EQ(ansi.Format(50), (Lines{"|0 1+5 5,5 50x13", "|0 6+4 5,18 40x13"}));
}

TEST(CRVFDataFillTest, ClustersStayWholeOnNTFamilySystems)
{
    for (bool nt : {true, false}) {
        SCOPED_TRACE(nt);
        // This global setting is read during layout, so it is set before the document is formatted
        // and put back to true right afterwards for the tests that follow.
        IsNTPlatform = nt;
        Layout layout;
        layout.style->TextStyles()[1].Unicode = true;
        // "abcd" with a combining acute accent after d, then "ef": d and its accent stay together.
        layout.doc.AddTextW(Raw(u"abcd\u0301ef"), 1, 0);
        const Lines pieces = layout.Format(40);
        IsNTPlatform = true;
        // Four characters fit in 40 pixels, which would part "d" from its accent. With clusters
        // kept whole the line ends after "abc", otherwise after "abcd". Seven characters of the
        // description are enough to show the length.
        EXPECT_EQ(pieces.front().substr(0, 7), nt ? "|0 1+3 " : "|0 1+4 ");
    }
}

TEST(CRVFDataFillTest, HyperlinkAreasFollowTheirPieces)
{
    Layout layout;
    layout.style->TextStyles()[1].Jump = true;
    layout.style->ParaStyles()[1].Alignment = rvaJustify;
    // Justified text is placed word by word; the lone blank between "aa" and " bb" is dropped at
    // the wrap, and its area with it.
    layout.doc.AddTextA("aa  bb", 1, 1);
    layout.doc.AddTextA("x", 0, -1);
    layout.doc.AddTextA("cc", 1, -1);
    layout.Format(50);
    // Areas of "aa", " " and "bb" (the dropped blank has none) and of "cc".
    std::vector<int> pieces, ids;
    for (int i = 0; i < layout.doc.Jumps.Count(); ++i) {
        const TRVJumpInfo* jump = layout.doc.Jumps[i];
        // An area refers to its piece by index, so dropping a piece at the wrap must leave the
        // indexes of the areas after it right. Position and number are checked through that index.
        const TRVDrawLineInfo* piece = layout.doc.DrawItems.GetItem(jump->DrawItemNo);
        EXPECT_EQ(jump->Left, piece->Left);
        EXPECT_EQ(jump->Top, piece->Top);
        EXPECT_EQ(jump->Id, layout.doc.GetItem(piece->ItemNo)->JumpIndex);
        pieces.push_back(jump->DrawItemNo);
        ids.push_back(jump->Id);
    }
    // Piece 3 is the plain "x" and has no area. All pieces of one item share its number, hence
    // three zeros, and the counter stands at 2 after two hyperlink items.
    EXPECT_EQ(pieces, (std::vector<int>{0, 1, 2, 4}));
    EXPECT_EQ(ids, (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(layout.doc.NextJumpNo, 2);
    // Without flag 1 the items are numbered but no areas are kept; empty hyperlink text is -3.
    Layout editor;
    // Only the areas depend on the flag. The empty item gets -3 without using up a number, so
    // "link" is still 0.
    editor.doc.Flags &= ~rvflUseJumps;
    editor.style->TextStyles()[1].Jump = true;
    editor.doc.AddTextA("", 1, 0);
    editor.doc.AddTextA("link", 1, 0);
    editor.Format(100);
    EXPECT_EQ(editor.doc.Jumps.Count(), 0);
    EXPECT_EQ(editor.doc.GetItem(0)->JumpIndex, -3);
    EXPECT_EQ(editor.doc.GetItem(1)->JumpIndex, 0);
}

TEST(CRVFDataFillTest, ItemsRememberTheirFirstPieceUnlessShared)
{
    Layout layout;
    layout.doc.AddTextA("aaaa bbbb", 0, 0);
    layout.doc.AddTextA("cc", 0, 0);
    layout.Format(50);
    EXPECT_EQ(layout.doc.GetItem(0)->FirstDrawItemNo, 0);
    // The first item wraps into pieces 0 and 1, so the second begins at piece 2.
    EXPECT_EQ(layout.doc.GetItem(1)->FirstDrawItemNo, 2);
}

TEST(CRVFDataFillTest, ALongParagraphWrapsAtEveryLine)
{
    // 400,000 characters at a width of 2,999 of them: fitting each line searches a range whose
    // product with the room passes 32 bits.
    Layout layout;
    std::string text;
    for (int i = 0; i < 80000; ++i)
        text += "abcd ";
    // The product in question can reach 400,000 x 29,990, about 12 billion, while 32 bits end near
    // 4.3 billion.
    layout.doc.AddTextA(text, 0, 0);
    const Lines pieces = layout.Format(29990);
    ASSERT_EQ(pieces.size(), 134u);
    // Each full line shows 2,999 characters and drops the blank after them, so the next starts
    // 3,000 further on. The 134th line holds only the remaining 1,000, and the loop leaves it out.
    for (int i = 0; i + 1 < layout.doc.DrawItems.Count(); ++i) {
        const TRVDrawLineInfo* piece = layout.doc.DrawItems.GetItem(i);
        EXPECT_EQ(piece->Offs, 1 + 3000 * i);
        EXPECT_EQ(piece->Length, 2999);
    }
}

TEST(CRVFDataFillTest, ALongParagraphOfShapedTextIsMeasuredOnce)
{
    // Hebrew and mixed paragraphs of 2,000 words over some 300 lines: the characters are measured
    // once when their text is placed, not once more for each line that the text is cut into
    // (a line's piece ends at a word's end, where the text measures as it does on its own).
    class CountingMetrics : public qv::FixedFontMetrics {
    public:
        using FixedFontMetrics::FixedFontMetrics;
        // Adds up the lengths of the texts passed for measuring, so a character measured twice
        // counts twice.
        size_t Measured = 0;
        void GetCharAdvances(const qv::TFont& font, std::u16string_view text, int* advances) override
        {
            Measured += text.size();
            FixedFontMetrics::GetCharAdvances(font, text, advances);
        }
    };
    const std::u16string words[] = {u"\u05E9\u05DC\u05D5\u05DD", u"\u05E2\u05D5\u05DC\u05DD", u"model", u"3.14",
        u"(\u05D0\u05D1)"};
    struct ParagraphCase {
        const char* name;
        TRVBiDiMode paragraph;
        size_t kinds; // of the words above
    };
    const ParagraphCase cases[] = {
        {"Hebrew", rvbdRightToLeft, 2},
        {"mixed, right to left", rvbdRightToLeft, 5},
    };
    for (const ParagraphCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto style = MakeLayoutStyleSheet();
        style->TextStyles()[1].Unicode = true;
        style->ParaStyles()[1].BiDiMode = c.paragraph;
        CountingMetrics metrics(10);
        qv::RecordingCanvas canvas(metrics, 800, 600);
        TestFormattedDoc doc(style.get(), &canvas);
        std::u16string text;
        // The w / 3 term shifts the sequence now and then so that the words do not simply
        // alternate: with five kinds the first indexes are 0, 2, 4, 2, 4.
        for (size_t w = 0; w < 2000; ++w)
            text += (w ? u" " : u"") + words[(w * 7 + w / 3) % c.kinds];
        doc.AddTextW(Raw(text), 1, 1);
        // Leaves 300 pixels, or 30 characters, a line, so the text is cut several hundred times.
        // The check on the number of pieces makes sure of that before the measuring is judged.
        doc.ClientWidth = 310;
        doc.FormatAll();
        EXPECT_GT(doc.DrawItems.Count(), 300);
        // The Hebrew paragraph has 9,999 characters, so up to 10,998 may be measured. The tenth
        // allows for a little extra work, but measuring the text again for each line would go well
        // past it.
        EXPECT_LE(metrics.Measured, text.size() + text.size() / 10);
    }
}

TEST(CRVFDataFillTest, ALineIsAsTallAsTheFacesThatDrawIt)
{
    // Fixed metrics whose text of an "X" is drawn by a face reaching 4 pixels above the font's,
    // and of a "Y" by one reaching 3 below it: the lines holding them are as much taller, their
    // pieces keeping the font's height and their base line; the other lines are as before.
    struct TallerFaces : qv::FixedFontMetrics {
        TallerFaces()
            : FixedFontMetrics(10)
        {
        }
        void GetTextHeights(const qv::TFont& font, std::u16string_view text, int& ascent, int& descent) override
        {
            // The base class sets both values first; the taller faces only add to them, and a text
            // with both letters would get both additions.
            FixedFontMetrics::GetTextHeights(font, text, ascent, descent);
            if (text.find(u'X') != text.npos)
                ascent += 4;
            if (text.find(u'Y') != text.npos)
                descent += 3;
        }
    } metrics;
    std::unique_ptr<TRVStyle> style = MakeLayoutStyleSheet();
    qv::RecordingCanvas canvas(metrics, 800, 600);
    TestFormattedDoc doc(style.get(), &canvas);
    doc.AddTextA("aaaa bXbb cccc dYdd eeee", 0, 0);
    doc.ClientWidth = 45 + 10;
    doc.FormatAll();
    // The "X" pushes its baseline down by 4, so that piece is at 5 + 13 + 4 = 22. The "Y" adds its
    // 3 pixels below, which shows only in the next line: 48 + 13 + 3 = 64. All pieces stay 13
    // high.
    EXPECT_EQ(Pieces(doc), (Lines {"|0 1+4 5,5 40x13", "|0 6+4 5,22 40x13", "|0 11+4 5,35 40x13", "|0 16+4 5,48 40x13",
                               "|0 21+4 5,64 40x13"}));
}
