/*
 * These tests pin down the text helpers of the rich-text core: line-break lookup, code page
 * conversion, guessing a file's encoding, editing and searching wide text, HTML output and
 * preparing text for display. Wide text travels as a std::string with two bytes per UTF-16 unit,
 * which Raw builds from a literal, so it must not be mistaken for 8-bit text. Most tests loop over
 * a table of inputs and expected results, with a trace naming the row that failed. Several
 * expectations hold only while code page 0, the ANSI one, resolves to Windows-1250.
 */
#include "richtext/core/RVUni.h"

#include "platform/CodePage.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVStyle.h"
#include "RVTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

TEST(RVUni, LineBreakClassesOfTheTable)
{
    // The rows include the edges of ranges: 0x9FA5 is still an ideograph while 0x9FA6 already
    // falls to rvlbAL, as do the surrogate 0xD800 and the last unit 0xFFFF.
    const struct {
        char16_t ch;
        int cls;
    } cases[] = {{u'A', rvlbAL}, {u'(', rvlbOP}, {u')', rvlbCL}, {u'$', rvlbGL}, {u'-', rvlbHY}, {0x200B, rvlbZW},
        {0x4E00, rvlbID}, {0x3002, rvlbCL}, {0x0301, rvlbCM}, {u' ', rvlbAL}, {u'\n', rvlbAL}, {0xD800, rvlbAL},
        {0x0009, rvlbBA}, {0x2014, rvlbB2}, {0x9FA5, rvlbID}, {0x9FA6, rvlbAL}, {0xFFFB, rvlbCM}, {0xFFFF, rvlbAL},
        {0x0000, rvlbCM}, {u'5', rvlbNU}, {u'%', rvlbPO}, {u'+', rvlbPR}, {u'/', rvlbSY}, {u',', rvlbIS},
        {u'!', rvlbEX}, {u'"', rvlbQU}, {0x3005, rvlbNS}, {0x2024, rvlbIN}, {0x00B4, rvlbBB}};
    for (const auto& c : cases) {
        // The cast makes the trace show the character's code as a number.
        SCOPED_TRACE(static_cast<int>(c.ch));
        EXPECT_EQ(GetLineBreakClass(c.ch), c.cls);
    }
}

// The first index is the class of the character before the possible break, the second that of the
// character after it, so swapping them asks about another pair.
TEST(RVUni, PairTableRows)
{
    // One full row and the entries that differ between similar rows.
    const std::uint8_t zw[20] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1};
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(LineBreakPairTable[rvlbZW][i], zw[i]) << i;
    EXPECT_EQ(LineBreakPairTable[rvlbOP][rvlbCM], 1);
    EXPECT_EQ(LineBreakPairTable[rvlbOP][rvlbAL], 2);
    EXPECT_EQ(LineBreakPairTable[rvlbB2][rvlbB2], 2);
    EXPECT_EQ(LineBreakPairTable[rvlbPR][rvlbID], 1);
    EXPECT_EQ(LineBreakPairTable[rvlbNU][rvlbPO], 1);
    EXPECT_EQ(LineBreakPairTable[rvlbID][rvlbPO], 1);
    EXPECT_EQ(LineBreakPairTable[rvlbAL][rvlbID], 0);
    EXPECT_EQ(LineBreakPairTable[rvlbCL][rvlbNS], 2);
    EXPECT_EQ(LineBreakPairTable[rvlbBB][rvlbAL], 1);
}

TEST(RVUni, FindLineBreakBefore)
{
    // The result is the zero-based index of the last character that stays before the break, or -1
    // when there is none. In "ab  cd" the blanks are at 2 and 3, so the search from 5 answers 3
    // and both blanks stay with "ab".
    const struct {
        std::u16string text;
        int index;
        bool skipBlank;
        int expected;
    } cases[] = {
        {u"hello world", 8, false, 5},   // the blank after "hello"
        {u"(a", 1, false, -1},           // OP before AL: no break
        {u"a\u4E00", 1, false, 0},       // AL before ID: between them
        {u"ab  cd", 5, false, 3},        // blanks join the part before the break
        {u"ab cd", 2, true, -1},         // skipped blank, then no break inside "ab"
        {u"a b", 2, false, 1},
        {u"x-y", 2, false, 1},           // after the hyphen
        {u"abc", 2, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qv::Utf16ToUtf8(c.text));
        EXPECT_EQ(FindLineBreakBefore(c.text.c_str(), c.index, c.skipBlank), c.expected);
    }
}

TEST(RVUni, CharsetTables)
{
    // Charset and language are separate mappings: 178, 186 and 238 have a code page of their own
    // but language 0, so one cannot be derived from the other.
    const struct {
        int charset;
        unsigned codePage;
        int language;
    } cases[] = {{0, 1252, 0}, {1, 0, 0}, {2, 0, 1024}, {77, 2, 1024}, {128, 932, 1041}, {130, 1361, 2066},
        {134, 936, 2052}, {136, 950, 1028}, {161, 1253, 1032}, {163, 1258, 1066}, {177, 1255, 1037},
        {178, 1256, 0}, {186, 1257, 0}, {204, 1251, 1049}, {222, 874, 1054}, {238, 1250, 0}, {254, 1252, 1024},
        {255, 1, 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.charset);
        EXPECT_EQ(CharsetToCodePage(c.charset), c.codePage);
        EXPECT_EQ(CharsetToLanguage(c.charset), c.language);
    }
    EXPECT_EQ(MakeDefaultLcid(0x05), 0x405u);
    // Only the low 16 bits survive, joined with 0x400: 0x12345 is cut to 0x2345 and becomes
    // 0x2745.
    EXPECT_EQ(MakeDefaultLcid(0x12345), 0x2745u);
}

TEST(RVUni, ConversionsBetweenCodePages)
{
    // Each row is used in both directions, so the bytes and the wide text must be exact
    // counterparts. The 932 row has two bytes for one character, which catches code that converts
    // byte by byte.
    const struct {
        unsigned codePage;
        std::string ansi;
        std::u16string wide;
    } cases[] = {
        {1250, "\xEC\x9A\xE8\xF8\x9E", u"\u011B\u0161\u010D\u0159\u017E"},
        {1251, "\xC6\xE8\xE2", u"\u0416\u0438\u0432"},
        {1252, "caf\xE9", u"caf\u00E9"},
        {932, "\x82\xA0", u"\u3042"},
        {0, "\x8A", u"\u0160"}, // the ANSI code page is 1250
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.codePage);
        EXPECT_EQ(AnsiToRawUnicode(c.codePage, c.ansi), Raw(c.wide));
        EXPECT_EQ(RawUnicodeToAnsi(c.codePage, Raw(c.wide)), c.ansi);
        EXPECT_EQ(AnsiToUTF8(c.codePage, c.ansi), qv::Utf16ToUtf8(c.wide));
    }
    // An unusable code page falls back to the ANSI code page.
    EXPECT_EQ(AnsiToRawUnicode(54321, "abc\x8A"), AnsiToRawUnicode(0, "abc\x8A"));
    // A character the code page lacks becomes "?".
    EXPECT_EQ(RawUnicodeToAnsi(1250, Raw(u"a\u4E00b")), "a?b");
    EXPECT_EQ(AnsiToRawUnicode(1250, ""), "");
    EXPECT_FALSE(CanConvertToCodePage(1250, Raw(u"abc")));
    // Three bytes cannot be split into two-byte units, so an odd length is an error and not a text
    // with its last byte dropped.
    EXPECT_THROW(RawUnicodeToWideString("abc"), EZozaRizaError);
}

TEST(RVUni, HandleUnicodeBOM)
{
    // A reversed mark and "A" in big-endian order.
    char16_t text[] = {0xFFFE, 0x4100};
    // The function moves the pointer it is given, and an array name cannot be moved, hence the
    // separate variable. The bytes are swapped in place, so the buffer must be writable: 0x4100
    // becomes 0x0041.
    char16_t* p = text;
    HandleUnicodeBOM(p, 2);
    EXPECT_EQ(p, text + 1);
    EXPECT_EQ(p[0], u'A');

    char16_t plain[] = {0xFEFF, u'B'};
    p = plain;
    HandleUnicodeBOM(p, 2);
    EXPECT_EQ(*p, u'B');
    p = plain;
    // With a length of 0 the pointer stays put although a mark is there, since the length, counted
    // in characters, says nothing may be read.
    HandleUnicodeBOM(p, 0);
    EXPECT_EQ(p, plain);
}

TEST(RVUni, DetectTextFileKind)
{
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "rvuni_detect";
    std::filesystem::create_directories(dir);
    // Kind 3 is an empty file, 0 one of odd size, 1 one with a byte order mark or an early zero
    // byte, 2 one where no zero was met, and 4 one that cannot be read. The zeros after 600
    // letters go unnoticed, so only a leading part is examined. Strings holding a zero byte need
    // an explicit length, or they would end there.
    const struct {
        const char* name;
        std::string bytes;
        int kind;
    } cases[] = {{"empty", "", 3}, {"odd", "abc", 0}, {"bom", std::string("\xFF\xFE" "a\0", 4), 1},
        {"zero", std::string("ab\0c", 4), 1}, {"ascii", "abcd", 2},
        {"late-zero", std::string(600, 'a') + std::string(2, '\0'), 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = dir / c.name;
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // the file is examined. Binary mode keeps them unchanged.
        std::ofstream(path, std::ios::binary) << c.bytes;
        EXPECT_EQ(DetectTextFileKind(path.string()), c.kind);
    }
    EXPECT_EQ(DetectTextFileKind((dir / "missing").string()), 4);
    EXPECT_EQ(DetectTextFileKind(dir.string()), 4);
}

TEST(RVUni, DecodeUtf8TextTakesOnlyValidUtf8BeyondAscii)
{
    // No value means the bytes are not shown to be UTF-8, which covers malformed input and also
    // plain ASCII and empty text. A leading mark settles the matter, so "ab" after it is decoded
    // although it is ASCII. A zero byte comes out as "?" and does not end the text.
    const struct {
        const char* name;
        std::string bytes;
        std::optional<std::u16string> text;
    } cases[] = {
        {"two, three and four bytes", "\xC5\xBE\xE0\xA4\xA8\xF0\x9F\x98\x80", u"\u017E\u0928\U0001F600"},
        {"mark stepped over", "\xEF\xBB\xBF" "ab", u"ab"},
        {"zero byte", std::string("\xC3\xA1\0b", 4), u"\u00E1?b"},
        {"ascii only", "plain text", std::nullopt},
        {"empty", "", std::nullopt},
        {"Windows-1250", "\x9Elu\x9Dou\xE8k\xFD", std::nullopt},
        {"overlong", "\xC0\xAF", std::nullopt},
        {"overlong three", "\xE0\x80\xAF", std::nullopt},
        {"surrogate", "\xED\xA0\x80", std::nullopt},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
        {"cut off", "ab\xE0\xA4", std::nullopt},
        {"continuation alone", "a\x80", std::nullopt},
        {"lead then ASCII", "\xC5" "a", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeUtf8Text(c.bytes), c.text);
    }
}

TEST(RVUni, ItemTextByCharacters)
{
    // Positions start at 1 and, with rvItemUnicodeFlag, count characters and not bytes: these 10
    // bytes have length 5, and position 2 is the Cyrillic letter.
    const std::string wide = Raw(u"a\u0416c d");
    EXPECT_EQ(GetItemTextLength(wide, rvItemUnicodeFlag), 5);
    EXPECT_EQ(CopyItemText(wide, 2, 2, rvItemUnicodeFlag), Raw(u"\u0416c"));
    // A count reaching past the end is clipped: from position 5 only two of the ten characters
    // exist.
    EXPECT_EQ(CopyItemText("abcdef", 5, 10, 0), "ef");
    EXPECT_TRUE(IsSpaceAt(wide, 4, rvItemUnicodeFlag));
    EXPECT_FALSE(IsSpaceAt(Raw(u"\u0120"), 1, rvItemUnicodeFlag)); // low byte 0x20, high byte not 0
    EXPECT_FALSE(IsSpaceAt("a b", 4, 0));

    std::string text = wide;
    DeleteItemText(text, 2, 2, rvItemUnicodeFlag);
    EXPECT_EQ(text, Raw(u"a d"));
    InsertItemText(Raw(u"XY"), text, 2, rvItemUnicodeFlag);
    EXPECT_EQ(text, Raw(u"aXY d"));
    std::string ansi = "abc";
    // A position beyond the end appends, so 10 in a text of three characters acts like 4.
    InsertItemText("Z", ansi, 10, 0);
    EXPECT_EQ(ansi, "abcZ");
}

TEST(RVUni, SearchingWideText)
{
    // The length 65536 does not fit in 16 bits, where it would wrap to 0 and nothing would be
    // found. The only match is the very last character, so the whole range has to be searched.
    std::u16string big(65536, u'x');
    big[65535] = u'y';
    EXPECT_EQ(FindWideChar(big.data(), u'y', 65536), big.data() + 65535);
    EXPECT_EQ(FindWideChar(big.data(), u'y', 0), nullptr);
}

TEST(RVUni, StrPosW)
{
    const char16_t* text = u"hello";
    EXPECT_EQ(StrPosW(text, u"ll"), text + 2);
    EXPECT_EQ(StrPosW(text, u"hello!"), nullptr);
    // An empty pattern finds nothing, unlike strstr, which would return the start of the text.
    EXPECT_EQ(StrPosW(text, u""), nullptr);
    EXPECT_EQ(StrPosW(nullptr, u"a"), nullptr);
}

TEST(RVUni, RawUnicodeToHTML)
{
    // HTML collapses runs of blanks, so a blank becomes &nbsp; at either end of the text or after
    // a plain blank. Three blanks thus give &nbsp;, a plain one and &nbsp; again, while a blank
    // after a real no-break space stays plain unless it is the last character. A lone surrogate
    // has no UTF-8 form and turns into "?" there.
    const struct {
        std::u16string text;
        std::string html;
        std::string utf8Html;
    } cases[] = {
        {u"   ", "&nbsp; &nbsp;", "&nbsp; &nbsp;"},
        {u"a  b", "a &nbsp;b", "a &nbsp;b"},
        {u"a<b", "a&lt;b", "a&lt;b"},
        {u"\u00E9", "&#233;", "\xC3\xA9"},
        {u"a\u00A0 b", "a&nbsp; b", "a&nbsp; b"},
        {u" \u00A0 ", "&nbsp;&nbsp;&nbsp;", "&nbsp;&nbsp;&nbsp;"},
        {u"x&y>", "x&amp;y&gt;", "x&amp;y&gt;"},
        // One reference for a character beyond the basic plane; a lone half keeps its own.
        {u"\U0001D11E!", "&#119070;!", "\xF0\x9D\x84\x9E!"},
        {std::u16string(1, char16_t(0xD834)) + u"a", "&#55348;a", "?a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qv::Utf16ToUtf8(c.text));
        EXPECT_EQ(RawUnicodeToHTML(Raw(c.text), false), c.html);
        EXPECT_EQ(RawUnicodeToUTF8HTML(Raw(c.text), false), c.utf8Html);
    }
    // With the flag set the markup characters pass unescaped, but a character outside ASCII is
    // still written in the form the page needs.
    EXPECT_EQ(RawUnicodeToHTML(Raw(u"<b>\u00E9"), true), "<b>&#233;");
    EXPECT_EQ(RawUnicodeToUTF8HTML(Raw(u"<b>\u00E9"), true), "<b>\xC3\xA9");
}

TEST(RVUni, AnsiHTMLToPage)
{
    // The input is already HTML, so "&amp;" must not be escaped a second time. In CSS the escape
    // is hexadecimal and a blank ends it; without that blank a following letter or digit could be
    // read as part of the number.
    const struct {
        TRVCodePage codePage;
        const char* utf8;
        TRVCodePage page;
        bool css;
        const char* expected;
    } cases[] = {
        // Text of the page's code page stays as it is (code page 0 is the ANSI one, 1250).
        {1251, "Ёж &amp;", 1251, false, "\xA8\xE6 &amp;"},
        {0, "kůň", 1250, false, "k\xF9\xF2"},
        {1250, "kůň", 0, false, "k\xF9\xF2"},
        // Other text: references, one for each character (here with a trail byte "\").
        {1251, "Ёж &amp;", 1250, false, "&#1025;&#1078; &amp;"},
        {932, "表ソ", 1250, false, "&#34920;&#12477;"},
        {1250, "kůň", rvHTMLPageASCII, false, "k&#367;&#328;"},
        {1253, "Ωμέγα", 1250, true, "\\3A9 \\3BC \\3AD \\3B3 \\3B1 "},
        // A UTF-8 page holds it all in UTF-8.
        {932, "表ソ", rvHTMLPageUTF8, false, "表ソ"},
        {1250, "kůň", rvHTMLPageUTF8, true, "kůň"},
        {1251, "plain", 1253, false, "plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.utf8) + " " + std::to_string(c.codePage) + " on " + std::to_string(c.page));
        EXPECT_EQ(AnsiHTMLToPage(c.codePage, qv::Utf8ToCodePage(c.utf8, c.codePage), c.page, c.css), c.expected);
    }
}

TEST(RVUni, PrepareTextForDisplay)
{
    // This style is changed step by step below and each change stays in force: capitals set for
    // the wide text still apply to the 8-bit cases.
    TFontInfo style;
    style.Unicode = true;
    const std::string text = Raw(u"ab\u00ADc\u200D");
    // With no flag set a soft hyphen becomes a zero-width space, so the length is unchanged. The
    // second flag drops it along with the joiner, and the third shows it as U+00AC.
    EXPECT_EQ(PrepareTextForDisplay(text, style, false, false, false, 0), Raw(u"ab\u200Bc\u200D"));
    EXPECT_EQ(PrepareTextForDisplay(text, style, false, true, false, 0), Raw(u"abc"));
    EXPECT_EQ(PrepareTextForDisplay(text, style, false, false, true, 0), Raw(u"ab\u00ACc\u200D"));
    // KeepLast leaves a final soft hyphen as it is.
    EXPECT_EQ(PrepareTextForDisplay(Raw(u"ab\u00AD"), style, true, false, false, 0), Raw(u"ab\u00AD"));

    style.StyleEx = rvfsAllCaps;
    EXPECT_EQ(PrepareTextForDisplay(Raw(u"\u017E\u00ADa"), style, false, true, false, 0), Raw(u"\u017DA"));
    style.Unicode = false;
    // In 8-bit text the byte 0xAD stays even with the flag that removes soft hyphens from wide
    // text.
    EXPECT_EQ(PrepareTextForDisplay("\x9E\xAD" "a", style, false, true, false, 0), "\x8E\xAD" "A");
    // 8-bit text in the code page of its style: each character's capital in that page, of the
    // same number of bytes; a character without case, and a lead byte without its trail byte
    // ("ř" in Windows-1250, whose capital would be a katakana in Shift-JIS), stay.
    const struct {
        const char* Text;
        const char* Upper;
        unsigned CodePage;
    } pages[] = {
        {"ελλάδα", "ΕΛΛΆΔΑ", 1253},
        {"жук ёлка", "ЖУК ЁЛКА", 1251},
        {"ภาษาไทย", "ภาษาไทย", 874},
        {"مرحبا", "مرحبا", 1256},
        {"かなｗｏｒｄ x", "かなＷＯＲＤ X", 932},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.Text);
        EXPECT_EQ(PrepareTextForDisplay(qv::Utf8ToCodePage(page.Text, page.CodePage), style, false, false, false,
                      page.CodePage),
            qv::Utf8ToCodePage(page.Upper, page.CodePage));
    }
    EXPECT_EQ(PrepareTextForDisplay("a\xF8", style, false, false, false, 932), "A\xF8");
}

TEST(RVUni, AnsiCaseMappingOfPlainAndAccentedText)
{
    // ASCII only, ASCII with accented letters of the ANSI page, and a letter whose capital the
    // page lacks (the micro sign stays).
    EXPECT_EQ(AnsiUpperCase("cat 42, Dog!"), "CAT 42, DOG!");
    EXPECT_EQ(AnsiLowerCase("CAT 42, Dog!"), "cat 42, dog!");
    // The source literals are UTF-8 while the functions work on bytes of the ANSI code page, so
    // both sides are converted first.
    EXPECT_EQ(AnsiUpperCase(qv::Utf8ToCodePage("kůň a pes", 1250)), qv::Utf8ToCodePage("KŮŇ A PES", 1250));
    EXPECT_EQ(AnsiLowerCase(qv::Utf8ToCodePage("ŽLUŤOUČKÝ", 1250)), qv::Utf8ToCodePage("žluťoučký", 1250));
    EXPECT_EQ(AnsiUpperCase(""), "");
    EXPECT_TRUE(AnsiSameText("Replace ALL", "replace all"));
    // Only case is ignored; letters that differ by an accent remain different.
    EXPECT_FALSE(AnsiSameText("kun", qv::Utf8ToCodePage("kůň", 1250)));
}
