// Character direction classes of UTF-16 and 8-bit text.
#include "platform/CharType.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using qv::TCharDirection;

TEST(CharTypeTest, DirectionsOfCharacters)
{
    struct Case {
        char32_t ch;
        TCharDirection direction;
    };
    const Case cases[] = {
        {U'a', TCharDirection::LeftToRight},
        {U'\u010D', TCharDirection::LeftToRight},
        {U'\u05D0', TCharDirection::RightToLeft},
        {U'\u0627', TCharDirection::RightToLeft},
        {U'1', TCharDirection::Other},
        {U' ', TCharDirection::Other},
        {U'.', TCharDirection::Other},
        {U'\U0001D400', TCharDirection::LeftToRight},
        {char32_t(0xD800), TCharDirection::Other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.ch));
        EXPECT_EQ(qv::CharDirection(c.ch), c.direction);
    }
}

TEST(CharTypeTest, FirstAndLastCharactersOfText)
{
    EXPECT_EQ(qv::FirstCharDirectionW(u"\u05D0bc"), TCharDirection::RightToLeft);
    EXPECT_EQ(qv::LastCharDirectionW(u"\u05D0bc"), TCharDirection::LeftToRight);
    EXPECT_EQ(qv::LastCharDirectionW(u"a\U0001D400"), TCharDirection::LeftToRight);
    EXPECT_EQ(qv::FirstCharDirectionW(u""), TCharDirection::Other);
    // 8-bit text in its code page: Hebrew alef in 1255, a Czech letter in 1250.
    EXPECT_EQ(qv::FirstCharDirectionA("\xE0" "1", 1255), TCharDirection::RightToLeft);
    EXPECT_EQ(qv::LastCharDirectionA("\xE0" "1", 1255), TCharDirection::Other);
    EXPECT_EQ(qv::FirstCharDirectionA("\xE8", 1250), TCharDirection::LeftToRight);
    EXPECT_EQ(qv::LastCharDirectionA("", 1250), TCharDirection::Other);
    // A double-byte character counts as one.
    EXPECT_EQ(qv::LastCharDirectionA("a\x82\xA0", 932), TCharDirection::LeftToRight);
}

TEST(CharTypeTest, BidirectionalLevelsOfALine)
{
    // One digit a unit: the level the line reads each unit at.
    struct Case {
        std::u16string line;
        bool rightToLeft;
        std::string levels;
    };
    const Case cases[] = {
        {u"ab cd", false, "00000"},
        // Right-to-left words and the blank between them form one run; blanks next to
        // left-to-right text take the paragraph's direction.
        {u"ab \u05E9\u05DC \u05E2\u05D5 cd", false, "00011111000"},
        // Numbers inside a right-to-left run read left to right one level up; after Arabic
        // letters they are Arabic numbers, with the same level.
        {u"\u05E9 12 \u05E2", false, "112211"},
        {u"\u0628 1.5", false, "11222"},
        // A mark takes its letter's level; a letter beyond the basic plane is one character.
        {u"a\u05D0\u05B8\U00010900b", false, "011110"},
        // In a right-to-left paragraph: left-to-right words with the blank between them, a
        // number after them, and the paragraph's level for trailing blanks and a tab.
        {u"\u05D0 ab cd 12 \u05D1", true, "112222222211"},
        {u"ab. ", true, "2211"},
        {u"\u05D0\t\u05D1 ", true, "1111"},
        {u"ab\tcd ", false, "000000"},
        {u"", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.line).toStdString());
        std::string levels;
        for (std::uint8_t level : qv::BiDiLevels(c.line, c.rightToLeft))
            levels += char('0' + level);
        EXPECT_EQ(levels, c.levels);
    }
    EXPECT_TRUE(qv::HasRightToLeftW(u"abc \u05D0"));
    EXPECT_TRUE(qv::HasRightToLeftW(u"\U00010900"));
    EXPECT_FALSE(qv::HasRightToLeftW(u"abc \u0660 \u0301"));
    EXPECT_TRUE(qv::CodePageHasRightToLeft(1255));
    EXPECT_FALSE(qv::CodePageHasRightToLeft(1250));
}

namespace {

// The cluster boundaries of the text found by stepping forward from 0.
std::vector<size_t> ClustersForward(std::u16string_view text)
{
    std::vector<size_t> ends;
    for (size_t at = 0; at < text.size();)
        ends.push_back(at = qv::NextClusterBoundary(text, at));
    return ends;
}

std::string AsBytes(std::u16string_view text)
{
    std::string bytes;
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

} // namespace

TEST(CharTypeTest, ClustersKeepLettersWithTheirMarksInEveryScript)
{
    struct Case {
        const char* script;
        std::u16string text;
        std::vector<size_t> ends; // the end of each cluster
    };
    const Case cases[] = {
        {"Latin, combining accents", u"e\u0301x\u0303\u0302a", {2, 5, 6}},
        {"Greek with a tonos mark", u"\u03B1\u0301\u03B2", {2, 3}},
        {"Hebrew with points", u"\u05E9\u05B8\u05C1\u05DC", {3, 4}},
        {"Arabic with a fatha", u"\u0645\u064E\u0646", {2, 3}},
        {"Devanagari conjunct and vowel sign", u"\u0939\u093F\u0928\u094D\u0926\u0940", {2, 6}},
        {"Tamil", u"\u0BA4\u0BAE\u0BBF\u0BB4\u0BCD", {1, 3, 5}},
        {"Thai with two marks", u"\u0E17\u0E35\u0E48\u0E01", {3, 4}},
        // Qt's finder splits Myanmar after every character; its marks stay with their letter.
        {"Myanmar", u"\u1019\u103C\u1014\u103A\u1019\u102C", {2, 4, 6}},
        {"Khmer", u"\u179F\u17D2\u179A\u17B8", {4}},
        {"Tibetan stack", u"\u0F40\u0FB2\u0F74\u0F41", {3, 4}},
        {"Sinhala with a joiner", u"\u0DC1\u0DCA\u200D\u0DBB\u0DD3", {5}},
        {"Hangul jamo and syllables", u"\u1100\u1161\u11A8\uD55C\uAD6D", {3, 4, 5}},
        {"Chinese beyond the basic plane", u"\u4E2D\U00020000\u6587", {1, 3, 4}},
        {"Ideograph with a variation selector", u"\u845B\U000E0100\u845B", {3, 4}},
        {"Emoji family with joiners", u"\U0001F468\u200D\U0001F469\u200D\U0001F467x", {8, 9}},
        {"Emoji with a skin tone", u"\U0001F44D\U0001F3FDy", {4, 5}},
        {"Flags", u"\U0001F1E8\U0001F1FF\U0001F1E9\U0001F1EA", {4, 8}},
        {"A flag after an emoji", u"\U0001F467\U0001F1E8\U0001F1FF\U0001F1E9", {2, 6, 8}},
        {"Keycap", u"1\uFE0F\u20E3", {3}},
        {"CR LF", u"a\r\nb", {1, 3, 4}},
        // A mark after a control begins a cluster of its own.
        {"Mark after a control", u"\t\u0301a", {1, 2, 3}},
        {"Zero-width space", u"a\u200B\u0301b", {1, 2, 3, 4}},
        {"Lone surrogates", u"\xD800" "a\xDC00", {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(ClustersForward(c.text), c.ends);
        // Backwards from every position: the start of the cluster that holds the unit before it.
        const std::string bytes = AsBytes(c.text);
        for (size_t pos = 1; pos <= c.text.size(); ++pos) {
            size_t start = 0;
            for (size_t end : c.ends)
                if (end < pos)
                    start = end;
            EXPECT_EQ(qv::PrevClusterBoundary(c.text, pos), start) << "from " << pos;
            EXPECT_EQ(qv::PrevClusterBoundaryLE(bytes, pos), start) << "from " << pos;
            // Forwards from inside a cluster: its end.
            size_t end = c.text.size();
            for (size_t e : c.ends)
                if (e > pos - 1) {
                    end = e;
                    break;
                }
            EXPECT_EQ(qv::NextClusterBoundaryLE(bytes, pos - 1), end) << "from " << pos - 1;
        }
    }
    EXPECT_EQ(qv::NextClusterBoundary(u"ab", 5), 2u);
    EXPECT_EQ(qv::PrevClusterBoundary(u"ab", 0), 0u);
    EXPECT_EQ(qv::PrevClusterBoundary(u"ab", 5), 1u);
}

TEST(CharTypeTest, ALetterWithManyMarksIsOneClusterUpToABound)
{
    // Five hundred marks stay on their letter.
    std::u16string text = u"a";
    text.append(500, u'\u0301');
    text += u"b";
    EXPECT_EQ(qv::NextClusterBoundary(text, 0), 501u);
    EXPECT_EQ(qv::NextClusterBoundary(text, 250), 501u);
    EXPECT_EQ(qv::PrevClusterBoundary(text, 501), 0u);
    EXPECT_EQ(qv::PrevClusterBoundary(text, 502), 501u);

    // Tens of thousands are taken in pieces, each step short, so that stepping over them costs
    // no more than over ordinary text; the letter after them is still a step of its own.
    std::u16string zalgo = u"a";
    zalgo.append(50000, u'\u0301');
    zalgo += u"b";
    size_t steps = 0;
    for (size_t at = 0, next = 0; at < 50001; at = next, ++steps) {
        next = qv::NextClusterBoundary(zalgo, at);
        ASSERT_GT(next, at);
        ASSERT_LE(next - at, 2100u);
    }
    EXPECT_GT(steps, 10u);
    EXPECT_EQ(qv::NextClusterBoundary(zalgo, 50001), 50002u);
    EXPECT_EQ(qv::PrevClusterBoundary(zalgo, 50002), 50001u);
    const size_t back = qv::PrevClusterBoundary(zalgo, 50001);
    EXPECT_LT(back, 50001u);
    EXPECT_GT(back, 50001u - 2100);
}
