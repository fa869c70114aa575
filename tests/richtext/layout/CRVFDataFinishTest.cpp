// Line finishing: alignment, justification, line spacing, absolute vertical alignment and the
// visual order of right-to-left text. Fixed metrics: text 13 pixels high, 10 pixels a character.
#include "RVLayoutTestSupport.h"
#include "platform/CharType.h"
#include "richtext/core/RVTestSupport.h"

#include <gtest/gtest.h>

#include <unicode/ubidi.h>

namespace {

using Lines = std::vector<std::string>;

struct Layout {
    Layout()
        : style(MakeLayoutStyleSheet())
        , metrics(10)
        , canvas(metrics, 800, 600)
        , doc(style.get(), &canvas)
    {
        doc.LeftMargin = doc.RightMargin = 0;
    }
    std::unique_ptr<TRVStyle> style;
    qv::FixedFontMetrics metrics;
    qv::RecordingCanvas canvas;
    TestFormattedDoc doc;

    Lines Format(int textWidth)
    {
        doc.ClientWidth = textWidth;
        doc.FormatAll();
        return Pieces(doc);
    }
    TRVDrawLineInfo& Piece(int i) { return *doc.DrawItems.GetItem(i); }
};

} // namespace

TEST(CRVFDataFinishTest, RightAndCentredLines)
{
    Layout right;
    right.style->ParaStyles()[1].Alignment = rvaRight;
    right.doc.AddTextA("abc", 0, 1);
    EXPECT_EQ(right.Format(500), (Lines{"|0 1+3 470,5 30x13"}));

    Layout centre;
    centre.style->ParaStyles()[1].Alignment = rvaCenter;
    centre.doc.AddItem("", MakePicture(&centre.doc, 101, 10, 1));
    centre.Format(200);
    EXPECT_EQ(centre.Piece(0).Left, 49);
}

TEST(CRVFDataFinishTest, JustificationSpreadsInnerLinesOverTheWordsAfterTheFirst)
{
    Layout layout;
    layout.style->ParaStyles()[1].Alignment = rvaJustify;
    layout.doc.AddTextA("aa bb cc dd eeeeeeeee", 0, 1);
    const Lines pieces = layout.Format(120);
    ASSERT_GE(pieces.size(), 5u);
    EXPECT_EQ(Lines(pieces.begin(), pieces.begin() + 4),
        (Lines{"|0 1+2 0,5 20x13", "0 3+3 20,5 33x13 js=3", "0 6+3 53,5 33x13 js=3", "0 9+3 86,5 34x13 js=4"}));
    // The last line of the paragraph stays left.
    EXPECT_EQ(layout.Piece(4).Left, 0);
    EXPECT_EQ(layout.Piece(4).JustifySpace, 0);

    // With a BiDi mode the paragraph is aligned left.
    Layout bidi;
    bidi.style->ParaStyles()[1].Alignment = rvaJustify;
    bidi.style->ParaStyles()[1].BiDiMode = rvbdLeftToRight;
    bidi.doc.AddTextA("aa bb cc dd eeeeeeeee", 0, 1);
    bidi.Format(120);
    EXPECT_EQ(bidi.Piece(3).Left, 80);
    EXPECT_EQ(bidi.Piece(3).JustifySpace, 0);
}

TEST(CRVFDataFinishTest, AJustifiedLineIsSpreadOnlyAfterItsLastTab)
{
    Layout layout;
    layout.style->ParaStyles()[1].Alignment = rvaJustify;
    layout.style->DefTabWidth = 50;
    layout.doc.AddTextA("a b", 0, 1);
    auto tab = std::make_unique<TRVTabItemInfo>(&layout.doc);
    tab->ParaNo = -1;
    layout.doc.AddItem("", std::move(tab));
    layout.doc.AddTextA("cc dd eeeeeeeeeee", 0, -1);
    layout.Format(120);
    // "a", " b", the tab from 30 to 50, "cc", " dd": 20 pixels are given to " dd" alone.
    EXPECT_EQ(layout.Piece(0).Left, 0);
    EXPECT_EQ(layout.Piece(1).Left, 10);
    EXPECT_EQ(layout.Piece(1).JustifySpace, 0);
    EXPECT_EQ(layout.Piece(2).Width, 20);
    EXPECT_EQ(layout.Piece(4).JustifySpace, 20);
    EXPECT_EQ(layout.Piece(4).Left + layout.Piece(4).Width, 120);
}

TEST(CRVFDataFinishTest, LineSpacing)
{
    struct SpacingCase {
        TRVLineSpacingType type;
        int value;
        bool picture;
        int spacingBelow;
    };
    const SpacingCase cases[] = {
        {rvlsPercent, 150, false, 6},
        {rvlsPercent, 200, false, 13},
        {rvlsPercent, 40, false, 0},
        {rvlsPercent, 200, true, 0},
        {rvlsSpaceBetween, 7, false, 7},
        {rvlsSpaceBetween, -7, false, 0},
        // A percentage from a file that overflows 32 bits in the product.
        {rvlsPercent, 200000000, false, 25999987},
    };
    for (const SpacingCase& c : cases) {
        SCOPED_TRACE(c.value);
        Layout layout;
        TParaInfo& para = layout.style->ParaStyles()[1];
        para.LineSpacingType = c.type;
        para.LineSpacing = c.value;
        if (c.picture)
            layout.doc.AddItem("", MakePicture(&layout.doc, 10, 10, 1));
        else
            layout.doc.AddTextA("ab", 0, 1);
        layout.doc.AddTextA("next", 0, 0);
        layout.Format(200);
        EXPECT_EQ(layout.Piece(0).SpacingBelow, c.spacingBelow);
        const int bottom = layout.Piece(0).Top + layout.Piece(0).Height;
        EXPECT_EQ(layout.Piece(1).Top, bottom + c.spacingBelow);
    }
}

TEST(CRVFDataFinishTest, AnAbsoluteBottomPictureMovesItsLineDown)
{
    Layout layout;
    layout.doc.AddTextA("ab", 0, 0);
    layout.doc.AddItem("", MakePicture(&layout.doc, 30, 60, -1, rvvaAbsBottom));
    layout.doc.AddTextA("next", 0, 0);
    EXPECT_EQ(layout.Format(200), (Lines{"|0 1+2 0,52 20x13", "1 0+0 20,5 30x60", "|2 1+4 0,65 40x13"}));
}

TEST(CRVFDataFinishTest, RightToLeftRunsComeOutInVisualOrder)
{
    struct BiDiCase {
        TRVBiDiMode paragraph;
        std::vector<std::u16string> words;
        std::vector<int> lefts;
        std::string levels; // of the pieces, in order; empty when the line is not put in visual order
    };
    const BiDiCase cases[] = {
        {rvbdLeftToRight, {u"ab", u"\u05D0\u05D1", u"\u05D2\u05D3", u"cd"}, {0, 40, 20, 60}, "0110"},
        {rvbdRightToLeft, {u"\u05D0\u05D1", u"\u05D2\u05D3", u"\u05D4\u05D5", u"\u05D6\u05D7"}, {60, 40, 20, 0},
            "1111"},
        // Without a reading order the paragraph reads left to right; Latin text keeps its order.
        {rvbdUnspecified, {u"ab", u"\u05D0\u05D1", u"\u05D2\u05D3", u"cd"}, {0, 40, 20, 60}, "0110"},
        {rvbdUnspecified, {u"ab", u" ", u"cd"}, {0, 20, 30}, ""},
        // A blank between right-to-left words belongs to their run.
        {rvbdUnspecified, {u"\u05D0\u05D1", u" ", u"\u05D2\u05D3"}, {30, 20, 0}, "111"},
        // Latin words and the blank between them keep their order inside a right-to-left line.
        {rvbdRightToLeft, {u"\u05D0\u05D1", u"ab", u" ", u"cd", u"\u05D2\u05D3"}, {70, 20, 40, 50, 0}, "12221"},
        // A number between right-to-left words stays in their run, reading left to right: text is
        // split where its level changes.
        {rvbdLeftToRight, {u"\u05D0\u05D1", u" 12 ", u"\u05D2\u05D3"}, {60, 50, 30, 20, 0}, "11211"},
        {rvbdUnspecified, {u"\u05D0 12 \u05D1"}, {40, 20, 0}, "121"},
    };
    for (const BiDiCase& c : cases) {
        SCOPED_TRACE(c.paragraph);
        SCOPED_TRACE(c.words.size());
        Layout layout;
        layout.style->TextStyles()[1].Unicode = true;
        layout.style->ParaStyles()[1].BiDiMode = c.paragraph;
        for (size_t i = 0; i < c.words.size(); ++i)
            layout.doc.AddTextW(Raw(c.words[i]), 1, i == 0 ? 1 : -1);
        layout.Format(200);
        EXPECT_EQ(LineLefts(layout.doc, 0), c.lefts);
        std::string levels;
        for (int i = 0; i < layout.doc.DrawItems.Count(); ++i)
            if (layout.Piece(i).BiDiLevel != RVNoBiDiLevel)
                levels += char('0' + layout.Piece(i).BiDiLevel);
        EXPECT_EQ(levels, c.levels);
    }
}

TEST(CRVFDataFinishTest, ARunOfAStyleReadRightToLeftKeepsItsBlanksAndNumbersWhole)
{
    // Text of a style with a right-to-left reading order of its own, in a paragraph read left to
    // right, is an embedding: its Latin words, the blank between them and its numbers with their
    // separators resolve inside it as one run (level 2); the text after it is at level 0.
    struct RunCase {
        std::u16string run;
        std::string levels;
    };
    const RunCase cases[] = {
        {u"ab cd", "20"},
        {u"3.14", "20"},
        {u"1,000", "20"},
        {u"50%", "20"},
        // Hebrew letters read right to left at the embedding's level, the number between them at 2.
        {u"\u05D0 12 \u05D1", "1210"},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(&c - cases);
        Layout layout;
        layout.style->TextStyles()[1].Unicode = true;
        layout.style->TextStyles()[2].Unicode = true;
        layout.style->TextStyles()[2].BiDiMode = rvbdRightToLeft;
        layout.style->ParaStyles()[1].BiDiMode = rvbdLeftToRight;
        layout.doc.AddTextW(Raw(c.run), 2, 1);
        layout.doc.AddTextW(Raw(u" ef"), 1, -1);
        layout.Format(400);
        std::string levels;
        for (int i = 0; i < layout.doc.DrawItems.Count(); ++i)
            if (layout.Piece(i).BiDiLevel != RVNoBiDiLevel)
                levels += char('0' + layout.Piece(i).BiDiLevel);
        EXPECT_EQ(levels, c.levels);
    }
}

TEST(CRVFDataFinishTest, ChangingAPieceWidthKeepsItsLineAligned)
{
    struct WidthCase {
        TRVAlignment alignment;
        std::vector<int> lefts;
    };
    const WidthCase cases[] = {
        {rvaLeft, {0, 20, 45}},
        {rvaCenter, {70, 90, 115}},
        {rvaRight, {135, 155, 180}},
    };
    for (const WidthCase& c : cases) {
        SCOPED_TRACE(c.alignment);
        Layout layout;
        layout.style->ParaStyles()[1].Alignment = c.alignment;
        layout.doc.AddTextA("ab", 0, 1);
        layout.doc.AddTextA("cd", 1, -1);
        layout.doc.AddTextA("ef", 0, -1);
        layout.Format(200);
        layout.doc.ChangeDrawItemWidth(1, 25);
        EXPECT_EQ(LineLefts(layout.doc, 0), c.lefts);
        EXPECT_EQ(layout.Piece(1).Width, 25);
    }
}

TEST(CRVFDataFinishTest, TextOfOneDirectionGetsTheLevelsTheAlgorithmGives)
{
    // Paragraphs whose text holds nothing against their direction need not go through the
    // bidirectional algorithm; those that hold a number in right-to-left text, an Arabic number,
    // a letter of the other direction or a control of the reading direction do. Each piece has
    // the level the algorithm resolves for its characters.
    struct LevelCase {
        const char* name;
        TRVBiDiMode paragraph;
        std::u16string text;
    };
    const LevelCase cases[] = {
        {"Latin with numbers and punctuation", rvbdLeftToRight,
            u"The model (v. 3.14) runs 1,000 steps \u2014 \u201Cfast\u201D."},
        {"Latin with a blank at the end", rvbdLeftToRight, u"a b 50% c "},
        {"Latin with an Arabic number", rvbdLeftToRight, u"ab \u0661\u0662 cd"},
        {"Latin with a right-to-left mark", rvbdLeftToRight, u"ab\u200F cd"},
        {"Latin with an embedding", rvbdLeftToRight, u"ab \u202Bcd ef\u202C gh"},
        {"Latin with an isolate", rvbdLeftToRight, u"ab \u2067cd\u2069 ef"},
        {"Latin with Hebrew", rvbdLeftToRight, u"ab \u05D0\u05D1 cd"},
        {"Hebrew with punctuation", rvbdRightToLeft, u"\u05E9\u05DC\u05D5\u05DD, (\u05E2\u05D5\u05DC\u05DD)! %"},
        {"Hebrew with points", rvbdRightToLeft, u"\u05B0\u05E9\u05C1\u05DC\u05D5\u05DD \u05E2\u05D5"},
        {"Arabic with its comma and question mark", rvbdRightToLeft,
            u"\u0645\u0631\u062D\u0628\u0627\u060C \u0643\u064A\u0641\u061F"},
        {"Hebrew with a number", rvbdRightToLeft, u"\u05D0\u05D1 12 \u05D2\u05D3"},
        {"Hebrew with Latin", rvbdRightToLeft, u"\u05D0\u05D1 ab \u05D2\u05D3"},
        {"Hebrew with a left-to-right mark", rvbdRightToLeft, u"\u200E\u05D0\u05D1 \u05D2\u05D3"},
        {"Arabic with Arabic numbers", rvbdRightToLeft, u"\u0645\u0631 \u0661\u0662 \u0643\u064A"},
        {"Hebrew with an override", rvbdRightToLeft, u"\u05D0\u05D1 \u202D\u05D2\u05D3\u202C"},
        {"Phoenician beyond the basic plane", rvbdRightToLeft, u"\U00010900\U00010901 \U00010902"},
        {"Latin in a right-to-left paragraph", rvbdRightToLeft, u"abc def"},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        Layout layout;
        layout.style->TextStyles()[1].Unicode = true;
        layout.style->ParaStyles()[1].BiDiMode = c.paragraph;
        layout.doc.AddTextW(Raw(c.text), 1, 1);
        layout.Format(2000);
        const std::vector<std::uint8_t> expected = qv::BiDiLevels(
            c.text, c.paragraph == rvbdRightToLeft ? qv::TBiDiBase::RightToLeft : qv::TBiDiBase::LeftToRight);
        std::vector<int> levels(c.text.size(), -1);
        for (int i = 0; i < layout.doc.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo& piece = layout.Piece(i);
            for (int k = 0; k < piece.Length; ++k)
                levels[static_cast<size_t>(piece.Offs - 1 + k)] = piece.BiDiLevel;
        }
        EXPECT_EQ(levels, std::vector<int>(expected.begin(), expected.end()));
    }
}

namespace {

// The levels ICU resolves for a text read in the direction (a paragraph separator in it starts a
// paragraph of its own), one per unit.
std::vector<int> IcuLevels(const std::u16string& text, bool rightToLeft)
{
    std::vector<int> levels(text.size(), rightToLeft ? 1 : 0);
    UErrorCode status = U_ZERO_ERROR;
    UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(text.size()), 0, &status);
    if (U_SUCCESS(status) && !text.empty()) {
        ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
            rightToLeft ? 1 : 0, nullptr, &status);
        for (size_t k = 0; U_SUCCESS(status) && k < text.size(); ++k)
            levels[k] = ubidi_getLevelAt(bidi, static_cast<int32_t>(k));
    }
    if (bidi)
        ubidi_close(bidi);
    EXPECT_TRUE(U_SUCCESS(status));
    return levels;
}

} // namespace

TEST(CRVFDataFinishTest, AParagraphSeparatorInTheTextEndsAParagraphOfTheAlgorithmAfterEveryEdit)
{
    // A separator pasted or read into a paragraph's text (U+0085, U+2029) ends a paragraph for
    // the bidirectional algorithm: what follows starts from the paragraph's level, with no strong
    // letter before it and no override open. Each piece has the level that ICU resolves, in a
    // text laid out afresh and in one that differs by a unit from the text laid out before it
    // (the separator, or a unit beside it, typed or deleted).
    const std::u16string texts[] = {
        u"\u05D0 \u2029 1 a",
        u"\u05D0\u0085a 1",
        u"\u05D0 1\u2029 2",
        u"ab \u2029 \u05D0\u05D1",
        u"a \u2029 \u05D0(\u05D1)",
        u"\u05D0\u05D1\u2029\u05D2 !",
        u"x\u202Eab\u2029cd",
        u"ab\u0085 c",
    };
    auto levelsOf = [](const std::u16string& text, bool rightToLeft) {
        Layout layout;
        layout.style->TextStyles()[1].Unicode = true;
        layout.style->ParaStyles()[1].BiDiMode = rightToLeft ? rvbdRightToLeft : rvbdLeftToRight;
        layout.doc.AddTextW(Raw(text), 1, 1);
        layout.Format(2000);
        std::vector<int> levels(text.size(), -1);
        for (int i = 0; i < layout.doc.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo& piece = layout.Piece(i);
            for (int k = 0; k < piece.Length; ++k)
                levels[static_cast<size_t>(piece.Offs - 1 + k)] = piece.BiDiLevel;
        }
        return levels;
    };
    // The levels of the units the algorithm keeps (an override's controls are placed with the
    // text they bound, not at ICU's levels).
    auto check = [](const std::u16string& text, bool rightToLeft, std::vector<int> levels) {
        std::vector<int> expected = IcuLevels(text, rightToLeft);
        for (size_t k = 0; k < text.size(); ++k)
            if (text[k] >= 0x202A && text[k] <= 0x202E)
                levels[k] = expected[k] = -1;
        EXPECT_EQ(levels, expected) << [&] {
            std::string units;
            for (char16_t c : text)
                units += (c < 0x80 ? std::string(1, char(c)) : "<" + std::to_string(int(c)) + ">");
            return units;
        }();
    };
    for (const bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft ? "right to left" : "left to right");
        for (const std::u16string& text : texts) {
            check(text, rightToLeft, levelsOf(text, rightToLeft));
            for (size_t k = 0; k < text.size(); ++k) {
                std::u16string shorter = text;
                shorter.erase(k, 1);
                SCOPED_TRACE("unit " + std::to_string(k) + " deleted and typed again");
                levelsOf(text, rightToLeft);
                check(shorter, rightToLeft, levelsOf(shorter, rightToLeft));
                check(text, rightToLeft, levelsOf(text, rightToLeft));
            }
        }
    }
}
