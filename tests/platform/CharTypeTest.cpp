// Character direction classes of UTF-16 and 8-bit text.
#include "platform/CharType.h"

#include <QString>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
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
        qv::TBiDiBase base;
        std::string levels;
    };
    using enum qv::TBiDiBase;
    const Case cases[] = {
        {u"ab cd", LeftToRight, "00000"},
        // Right-to-left words and the blank between them form one run; blanks next to
        // left-to-right text take the paragraph's direction.
        {u"ab \u05E9\u05DC \u05E2\u05D5 cd", LeftToRight, "00011111000"},
        // Numbers inside a right-to-left run read left to right one level up; after Arabic
        // letters they are Arabic numbers, with the same level.
        {u"\u05E9 12 \u05E2", LeftToRight, "112211"},
        {u"\u0628 1.5", LeftToRight, "11222"},
        // A mark takes its letter's level; a letter beyond the basic plane is one character.
        {u"a\u05D0\u05B8\U00010900b", LeftToRight, "011110"},
        // In a right-to-left paragraph: left-to-right words with the blank between them, a
        // number after them, and the paragraph's level for trailing blanks and a tab.
        {u"\u05D0 ab cd 12 \u05D1", RightToLeft, "112222222211"},
        {u"ab. ", RightToLeft, "2211"},
        {u"\u05D0\t\u05D1 ", RightToLeft, "1111"},
        {u"ab\tcd ", LeftToRight, "000000"},
        // Brackets of a pair face the same way: after a right-to-left word, around one, they
        // take its direction (N0).
        {u"ab \u05E9 (\u05E2) cd", LeftToRight, "00011111000"},
        {u"\u05E9 (ab) \u05E2", RightToLeft, "11122111"},
        // A right-to-left embedding around a number and a sign: they stay one number (RLE
        // takes the level of the text it opens, PDF that of the text it closes).
        {u"a \u202B3.14 50%\u202C b", LeftToRight, "00222221222200"},
        // An isolate is a neutral outside and a paragraph of its own inside.
        {u"\u05E9 \u2066ab \u05E2\u2069 cd", RightToLeft, "11122231122"},
        // An override reads its letters its way, and goes with them after other text.
        {u"\u202Eabc\u202C d", LeftToRight, "1111100"},
        {u"x\u202Eabc\u202C", LeftToRight, "011111"},
        {u"\u05D0\u202D\u05E9\u05DC\u202C", LeftToRight, "12222"},
        // A first-strong isolate that a Latin letter makes left to right, then an isolate left
        // open: the sign after the Hebrew letter goes with the isolate's direction.
        {u"\u2068f\u05DD>\u2066", LeftToRight, "02320"},
        // The direction of the first strong letter.
        {u"12 \u05E9", Auto, "2211"},
        {u"", RightToLeft, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.line).toStdString());
        std::string levels;
        for (std::uint8_t level : qv::BiDiLevels(c.line, c.base))
            levels += char('0' + level);
        EXPECT_EQ(levels, c.levels);
    }
    EXPECT_TRUE(qv::HasRightToLeftW(u"abc \u05D0"));
    EXPECT_TRUE(qv::HasRightToLeftW(u"\U00010900"));
    EXPECT_FALSE(qv::HasRightToLeftW(u"abc \u0660 \u0301"));
    EXPECT_TRUE(qv::CodePageHasRightToLeft(1255));
    EXPECT_FALSE(qv::CodePageHasRightToLeft(1250));
}

// Every line of the Unicode Character Database's conformance file for the bidirectional
// algorithm (Debian's unicode-data package): the paragraph level and the level of each character
// that the algorithm keeps, for the given and for the automatic paragraph direction.
TEST(CharTypeTest, BidirectionalLevelsPassTheConformanceFile)
{
    const char* path = "/usr/share/unicode/BidiCharacterTest.txt";
    std::ifstream file(path);
    if (!file)
        GTEST_SKIP() << path << " is missing: install the unicode-data package (scripts/setup.sh does)";
    int lines = 0, failures = 0;
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        if (line.empty() || line[0] == '#')
            continue;
        std::vector<std::string> fields;
        std::stringstream parts(line);
        for (std::string field; std::getline(parts, field, ';');)
            fields.push_back(field);
        ASSERT_GE(fields.size(), 4u) << "line " << number;
        std::u16string text;
        std::vector<size_t> starts; // the unit each code point starts at
        std::stringstream points(fields[0]);
        for (std::string hex; points >> hex;) {
            const char32_t c = char32_t(std::stoul(hex, nullptr, 16));
            starts.push_back(text.size());
            if (c > 0xFFFF) {
                text += char16_t(0xD800 + ((c - 0x10000) >> 10));
                text += char16_t(0xDC00 + ((c - 0x10000) & 0x3FF));
            } else {
                text += char16_t(c);
            }
        }
        const qv::TBiDiBase base = fields[1] == "0" ? qv::TBiDiBase::LeftToRight
            : fields[1] == "1"                      ? qv::TBiDiBase::RightToLeft
                                                    : qv::TBiDiBase::Auto;
        std::uint8_t paragraphLevel = 9;
        const std::vector<std::uint8_t> levels = qv::BiDiLevels(text, base, &paragraphLevel);
        std::stringstream expected(fields[3]);
        bool same = levels.size() == text.size() && std::to_string(paragraphLevel) == fields[2];
        size_t k = 0;
        for (std::string level; expected >> level && same; ++k)
            same = k < starts.size() && (level == "x" || std::to_string(levels[starts[k]]) == level);
        same = same && k == starts.size();
        ++lines;
        if (!same && ++failures <= 10) {
            std::string got;
            for (size_t start : starts)
                got += std::to_string(levels.size() > start ? levels[start] : -1) + ' ';
            ADD_FAILURE() << "line " << number << ": " << line << "\n  paragraph level " << int(paragraphLevel)
                          << ", levels " << got;
        }
    }
    EXPECT_EQ(lines, 91707);
    EXPECT_EQ(failures, 0) << "of " << lines << " lines";
}

// Lines that the conformance file does not hold, where the library the levels come from first
// resolved otherwise than the algorithm: bracket pairs after a change of embedding level (their
// isolating run sequence starts from its own sos), after and before marks, and the neutrals at
// the start of an isolate.
TEST(CharTypeTest, BidirectionalLevelsOfLinesBeyondTheConformanceFile)
{
    struct Case {
        std::u16string line;
        qv::TBiDiBase base;
        std::string levels;
    };
    using enum qv::TBiDiBase;
    const Case cases[] = {
        // Hebrew with its second letter in a left-to-right embedding (Text Left to Right), then
        // a bracketed Hebrew letter: no strong type before the brackets in their sequence, so
        // they take the paragraph's direction.
        {u"\u05D5\u202A\u05DC\u202C(\u05E9)", LeftToRight, "1333010"},
        {u"\u05DD\u202A[-\u0661\u0301]f-\u05D0", LeftToRight, "1222442223"},
        {u"\u05DD\u202A[-\u0661\u0301]f-\u05D0", RightToLeft, "1222442223"},
        // A bracket after a mark that followed a neutral is still paired.
        {u"<\u0301[\u0661]\u05DD", LeftToRight, "000201"},
        // A mark after a bracket takes the bracket's direction, the sign after the mark does not.
        {u"1\u05DD(\u0661)\u0301>a", LeftToRight, "01121100"},
        {u"!\u200E[21]\u0301]", RightToLeft, "12222221"},
        // Neutrals at the start of an isolate left open start from the isolate's level.
        {u"\u2066>\u0661\u2069<\u2066!,\u05D0", LeftToRight, "024000223"},
        {u"\u2067\u0661%\u2069", RightToLeft, "1431"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromStdU16String(c.line).toStdString());
        std::string levels;
        for (std::uint8_t level : qv::BiDiLevels(c.line, c.base))
            levels += char('0' + level);
        EXPECT_EQ(levels, c.levels);
    }
}

TEST(CharTypeTest, BidirectionalLevelsOfATextEditedAUnitAtATimeAreThoseOfTheWholeText)
{
    // A text typed into and deleted from a unit at a time, half of the letters beside a letter
    // of their own direction, the others of every class: the levels after each edit are those of
    // the text resolved afresh.
    const std::u16string pool = u"ab\u05D0\u05D1\u0627\u0644 1,.-%\u0661()[]\u0301\u202B\u202C\u2067\u2069\u200D\t";
    auto levelsOf = [](std::u16string_view text, qv::TBiDiBase base) {
        std::uint8_t paragraph = 9;
        std::vector<std::uint8_t> levels = qv::BiDiLevels(text, base, &paragraph);
        levels.push_back(paragraph);
        return levels;
    };
    // The second pool makes short lines of letters of both directions in bracket pairs, where
    // a letter typed inside a pair changes how the pair reads.
    const std::u16string pairs = u"a\u05D0\u0627  ()[]1\u0661.,%-\u0301";
    // A letter typed inside a pair that held only letters against the paragraph's direction.
    for (std::u16string_view typed : {u"\u05D0(\u05D1 c \u05D1)", u"\u05D0(\u05D1c \u05D1)"}) {
        std::u16string untyped(typed);
        untyped.erase(untyped.find(u'c'), 1);
        SCOPED_TRACE(QString::fromStdU16String(std::u16string(typed)).toStdString());
        levelsOf(untyped, qv::TBiDiBase::LeftToRight);
        const std::vector<std::uint8_t> edited = levelsOf(typed, qv::TBiDiBase::LeftToRight);
        levelsOf(u"-", qv::TBiDiBase::LeftToRight);
        EXPECT_EQ(edited, levelsOf(typed, qv::TBiDiBase::LeftToRight));
    }
    std::srand(11);
    for (const std::u16string& chosen : {pool, pairs})
    for (qv::TBiDiBase base : {qv::TBiDiBase::LeftToRight, qv::TBiDiBase::RightToLeft, qv::TBiDiBase::Auto}) {
        std::u16string text = u"ab \u05D0\u05D1 (1.5) \u0627\u0644";
        const size_t longest = &chosen == &pool ? 60 : 16;
        for (int edit = 0; edit < 20000; ++edit) {
            levelsOf(text, base);
            const size_t at = size_t(std::rand()) % (text.size() + 1);
            if (std::rand() % 3 == 0 && !text.empty()) {
                text.erase(std::min(at, text.size() - 1), 1);
            } else if (std::rand() % 2 == 0 && at > 0) {
                text.insert(at, 1, text[at - 1]);
            } else {
                text.insert(at, 1, chosen[size_t(std::rand()) % chosen.size()]);
            }
            const std::vector<std::uint8_t> edited = levelsOf(text, base);
            levelsOf(u"-", qv::TBiDiBase::LeftToRight);
            ASSERT_EQ(edited, levelsOf(text, base)) << QString::fromStdU16String(text).toStdString();
            if (text.size() > longest)
                text.erase(0, longest / 2);
        }
    }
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
        // Qt's finder breaks an emoji sequence after every unit when the text starts with a
        // script it shapes.
        {"Emoji sequence after Devanagari",
            u"\u0928\u092E\u0938\u094D\u0924\u0947\U0001F468\U0001F3FE\u200D\U0001F44B\U0001F3FF x",
            {1, 2, 6, 15, 16, 17}},
        {"Emoji family after Thai", u"\u0E2A\u0E27\U0001F469\u200D\U0001F469\u200D\U0001F467", {1, 2, 10}},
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
    EXPECT_EQ(qv::NextClusterBoundary(u"ab", std::u16string_view::npos), 2u);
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
