#include "platform/CodePage.h"

#include <gtest/gtest.h>

using namespace qv;

TEST(CodePage, Windows1250RoundTripsCzechLetters)
{
    const std::string utf8 = "Přejete si uložit aktuální model?";
    const std::string ansi = Utf8ToCodePage(utf8, 1250);
    EXPECT_EQ(ansi.size(), std::u16string(Utf8ToUtf16(utf8)).size());
    EXPECT_EQ(static_cast<unsigned char>(ansi[1]), 0xF8); // ř in Windows-1250
    EXPECT_EQ(CodePageToUtf8(ansi, 1250), utf8);
}

TEST(CodePage, Windows1251CarriesRussian)
{
    const std::string ansi = Utf8ToCodePage("стр.", 1251);
    ASSERT_EQ(ansi.size(), 4u);
    EXPECT_EQ(static_cast<unsigned char>(ansi[0]), 0xF1);
    EXPECT_EQ(CodePageToUtf8(ansi, 1251), "стр.");
}

TEST(CodePage, MissingCharactersBecomeQuestionMarks)
{
    struct Case {
        const char* utf8;
        CodePageId codePage;
        const char* expected;
    } cases[] = {
        {"a€b", 1250, "a\x80" "b"},
        {"aЖb", 1250, "a?b"},
        {"x😀y", 1250, "x?y"}, // a surrogate pair is one missing character
        {"ň", 1251, "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToCodePage(c.utf8, c.codePage), c.expected);
    }
}

TEST(CodePage, UndefinedBytesDecodeAsQuestionMarks)
{
    // 0x98 is undefined in Windows-1250 and 1251 is complete except 0x98.
    EXPECT_EQ(CodePageToUtf16("a\x98z", 1250), u"a?z");
    // A lone lead byte at the end of double-byte text.
    EXPECT_EQ(CodePageToUtf16("A\x82", 932), u"A?");
}

TEST(CodePage, AnsiDefaultIs1250)
{
    EXPECT_EQ(AnsiCodePage(), 1250u);
    EXPECT_EQ(CodePageToUtf8("\x9A"), "š");
    EXPECT_TRUE(IsDBCSLeadByte(0x82, 932));
    EXPECT_FALSE(IsDBCSLeadByte(0x82, 1250));
}

TEST(CodePage, ExactConversionRefusesWhatItCannotCarry)
{
    struct Case {
        const char* utf8;
        CodePageId codePage;
        std::optional<std::string> expected;
    } cases[] = {
        {"Černá", 1250, "\xC8" "ern\xE1"},
        {"şţ", 1250, "\xBA\xFE"},
        {"șț", 1250, std::nullopt}, // the comma-below letters are not in Windows-1250
        {"ي1", 1256, "\xED" "1"},
        {"ی", 1256, std::nullopt},
        {"۱", 1256, std::nullopt},
        {"四|", 950, "\xA5\x7C|"},
        {"é", 20127, std::nullopt},
        {"a\xFF" "b", 1252, std::nullopt}, // malformed UTF-8
        {"\xC3", 1252, std::nullopt},      // cut short
        {"x😀", 936, std::nullopt},
        {"", 1251, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(Utf8ToCodePageExact(c.utf8, c.codePage), c.expected);
        // The same text in UTF-16 (well-formed UTF-8 only) meets the same refusals.
        const std::u16string wide = Utf8ToUtf16(c.utf8);
        if (Utf16ToUtf8(wide) == c.utf8) {
            EXPECT_EQ(Utf16ToCodePageExact(wide, c.codePage), c.expected);
        }
    }
    EXPECT_EQ(Utf16ToCodePageExact(u"a\xD800" u"b", 1252), std::nullopt) << "a lone surrogate";
}

TEST(CodePage, CodePagesOfTheMessageTablesAreKnown)
{
    for (CodePageId codePage : {1250u, 1251u, 1252u, 1254u, 1256u, 1257u, 936u, 950u, 20127u}) {
        SCOPED_TRACE(codePage);
        EXPECT_TRUE(IsCodePageSupported(codePage));
    }
}

TEST(CodePage, TheLastLetterOfCombiningCodePagesIsKept)
{
    // Hebrew in 1255 and Vietnamese in 1258 may take combining marks after a letter.
    EXPECT_EQ(CodePageToUtf16("\xF9\xEC\xE5\xED", 1255), u"\u05E9\u05DC\u05D5\u05DD");
    EXPECT_EQ(CodePageToUtf16("a", 1258), u"a");
}
