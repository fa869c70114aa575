/*
 * Exercises the registry of message languages and the parser that fills its tables. Texts are
 * stored in each table's code page, so the tests compare bytes made with Utf8ToCodePage or decode
 * them with MessageTextToUnicode. The registry is global state: tests that change it use the
 * MessageLanguagesTest fixture, whose TearDown starts it afresh, while the plain TEST cases only
 * read it or work on tables of their own. The parser tests feed whole tables of RVA_MESSAGE_COUNT
 * lines and compare complete error messages.
 */
#include "richtext/ui/RVALocalize.h"

#include "platform/Exception.h"
#include "RVALTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using qv::Utf8ToCodePage;

namespace {

// A count of zero or less gives an empty string. The piece is repeated as bytes, so a multi-byte
// character must be passed whole.
std::string Repeat(std::string_view piece, int count)
{
    std::string result;
    for (int i = 0; i < count; ++i)
        result += piece;
    return result;
}

}

// This runs without the fixture and needs English (US) to be active, so a test that activates or
// registers a language has to restore the registry itself.
TEST(RVALocalize, EnglishIsActiveAfterStartUpWithTheStandardColours)
{
    EXPECT_EQ(ActiveLanguageName(), "English (US)");
    EXPECT_EQ(ActiveLanguageCharset(), 0);
    EXPECT_EQ(ActiveLanguageHelpFile(), "");
    EXPECT_EQ(MessageText(18), "&New");
    EXPECT_EQ(MessageText(0), "");
    // The padded form puts one blank on each side of the text.
    EXPECT_EQ(MessageTextPadded(226), " Error ");

    struct Colour {
        const char* name;
        int r, g, b;
    } colours[40] = {
        {"Black", 0, 0, 0}, {"Brown", 153, 51, 0}, {"Olive Green", 51, 51, 0}, {"Dark Green", 0, 51, 0},
        {"Dark Teal", 0, 51, 102}, {"Dark Blue", 0, 0, 128}, {"Indigo", 51, 51, 153}, {"Gray-80%", 51, 51, 51},
        {"Dark Red", 128, 0, 0}, {"Orange", 255, 102, 0}, {"Dark Yellow", 128, 128, 0}, {"Green", 0, 128, 0},
        {"Teal", 0, 128, 128}, {"Blue", 0, 0, 255}, {"Blue-Gray", 102, 102, 153}, {"Gray-50%", 128, 128, 128},
        {"Red", 255, 0, 0}, {"Light Orange", 255, 153, 0}, {"Lime", 153, 204, 0}, {"Sea Green", 51, 153, 102},
        {"Aqua", 51, 204, 204}, {"Light Blue", 51, 102, 255}, {"Violet", 128, 0, 128}, {"Grey-40%", 150, 150, 150},
        {"Pink", 255, 0, 255}, {"Gold", 255, 204, 0}, {"Yellow", 255, 255, 0}, {"Bright Green", 0, 255, 0},
        {"Turquoise", 0, 255, 255}, {"Sky Blue", 0, 204, 255}, {"Plum", 153, 51, 102}, {"Gray-25%", 192, 192, 192},
        {"Rose", 255, 153, 204}, {"Tan", 255, 204, 153}, {"Light Yellow", 255, 255, 153}, {"Light Green", 204, 255, 204},
        {"Light Turquoise", 204, 255, 255}, {"Pale Blue", 153, 204, 255}, {"Lavender", 204, 153, 255}, {"White", 255, 255, 255},
    };
    // Position matters as well as content: the palette is compared index by index, and the colour
    // grid finds its cells by the same index.
    for (int i = 0; i < 40; ++i) {
        SCOPED_TRACE(colours[i].name);
        EXPECT_STREQ(ColorPaletteNames()[i].Name, colours[i].name);
        EXPECT_EQ(ColorPaletteNames()[i].Color, qv::RGB(colours[i].r, colours[i].g, colours[i].b));
    }
}

// A failed activation must leave both the language and the colour names untouched, which is
// checked after each bad name and before the one good activation.
TEST_F(MessageLanguagesTest, ActivationSwitchesTextsAndColourNamesOrChangesNothing)
{
    // Kept as a pointer on purpose. Comparing it with EXPECT_EQ below compares addresses, which
    // would also notice names that were rebuilt with the same content.
    const char* englishBlack = ColorPaletteNames()[0].Name;
    // Names match exactly: other case, a trailing blank, an empty name and another spelling are
    // each refused.
    for (const char* unknown : {"czech", "CZECH", "Czech ", "", "Cesky"}) {
        SCOPED_TRACE(unknown);
        try {
            ActivateMessageLanguage(unknown);
            ADD_FAILURE() << "no exception";
        } catch (const qv::Exception& e) {
            EXPECT_EQ(e.Message(), std::string("Invalid language: ") + unknown);
        }
        EXPECT_EQ(ActiveLanguageName(), "English (US)");
        EXPECT_EQ(ColorPaletteNames()[0].Name, englishBlack);
    }

    ActivateMessageLanguage("Czech");
    EXPECT_EQ(ActiveLanguageName(), "Czech");
    EXPECT_EQ(ActiveLanguageCharset(), 238);
    EXPECT_EQ(MessageText(18), Utf8ToCodePage("Nový", 1250));
    EXPECT_EQ(ColorPaletteNames()[0].Name, Utf8ToCodePage("Černá", 1250));
    EXPECT_EQ(ColorPaletteNames()[39].Name, Utf8ToCodePage("Bílá", 1250));
    // The ampersand that marks the access key survives the conversion, here in the middle of the
    // word.
    EXPECT_EQ(MessageTextToUnicode(MessageTextPtr(17)), u"Ohranič&ení buňky");
    // Pointers handed out before stay valid and unchanged.
    EXPECT_STREQ(englishBlack, "Black");
}

TEST_F(MessageLanguagesTest, TableTextsTakeTheCharacterSetOfTheTablesCodePage)
{
    // Registered set and the set of the table's texts; they differ only for Hungarian.
    const struct {
        const char* language;
        int registered;
        int texts;
    } cases[] = {{"Hungarian", 0, 238}, {"Czech", 238, 238}, {"Russian", 204, 204}, {"English (US)", 0, 0},
        {"Chinese (Big5)", 136, 136}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        ActivateMessageLanguage(c.language);
        // The first value is the one given at registration, the second follows the table's code
        // page. Hungarian shows both: registered with 0, texts in 238.
        EXPECT_EQ(ActiveLanguageCharset(), c.registered);
        EXPECT_EQ(ActiveLanguageTextCharset(), c.texts);
    }
}

TEST_F(MessageLanguagesTest, StartingAgainOnlyCountsAndStoppingEveryStartBeginsAfresh)
{
    // A language other than the default is activated first, so that a second start which
    // registered everything again would show, either in the active name or in a count above 22.
    ActivateMessageLanguage("Czech");
    InitializeMessageLanguages();
    EXPECT_EQ(MessageLanguageRegistry().size(), 22u);
    EXPECT_EQ(ActiveLanguageName(), "Czech");

    // One stop empties the registry although two starts came before it. The second stop then meets
    // an empty registry and must do no harm, and the start after it registers all 22 languages
    // again with English (US) active.
    FinalizeMessageLanguages();
    EXPECT_TRUE(MessageLanguageRegistry().empty());
    FinalizeMessageLanguages();
    InitializeMessageLanguages();
    EXPECT_EQ(MessageLanguageRegistry().size(), 22u);
    EXPECT_EQ(ActiveLanguageName(), "English (US)");
}

TEST_F(MessageLanguagesTest, OutOfRangeIdsAndAnEmptyRegistryGiveTheEmptyText)
{
    // The ids run from 0 to 645, so 646 is the first one outside the range.
    for (TRVAMessageID id : {TRVAMessageID(646), TRVAMessageID(1000), TRVAMessageID(0xFFFF)}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(MessageText(id), "");
        // Null and empty are told apart here: callers get a pointer they can read even for an id
        // that does not exist.
        ASSERT_NE(MessageTextPtr(id), nullptr);
        EXPECT_STREQ(MessageTextPtr(id), "");
        // Padding is added even when there is no text, which leaves just the two blanks.
        EXPECT_EQ(MessageTextPadded(id), "  ");
    }
    EXPECT_EQ(MessageText(645), "&Add to Dictionary");

    FinalizeMessageLanguages();
    EXPECT_TRUE(MessageLanguageRegistry().empty());
    ASSERT_NE(MessageTextPtr(18), nullptr);
    EXPECT_STREQ(MessageTextPtr(18), "");
    EXPECT_EQ(MessageText(18), "");
    EXPECT_EQ(MessageTextPadded(226), "  ");
    // Without an active language the character set reads 1, not the 0 that English (US) has.
    EXPECT_EQ(ActiveLanguageCharset(), 1);
    EXPECT_EQ(ActiveLanguageName(), "");
    EXPECT_EQ(ActiveLanguageHelpFile(), "");
    EXPECT_EQ(MessageTextToUnicode("OK"), u"OK");

    // With none active, the next language registered becomes the active one.
    TRVAMessageTable table;
    // The table is registered by address, so it is declared first and stays alive until the last
    // text has been read.
    table.CodePage = 1250;
    table.Texts[18] = "Test";
    RegisterMessageLanguage("Test", 238, &table, "test.hlp");
    EXPECT_EQ(ActiveLanguageName(), "Test");
    EXPECT_EQ(ActiveLanguageHelpFile(), "test.hlp");
    EXPECT_EQ(MessageText(18), "Test");
}

TEST_F(MessageLanguagesTest, ALanguageRegisteredTwiceActivatesTheFirst)
{
    TRVAMessageTable table;
    table.CodePage = 1250;
    table.Texts[18] = "Duplicate";
    // Registering a name that is already present raises nothing. Text 18 tells the two entries
    // apart: "Duplicate" here, the Czech word for "New" in the first one.
    RegisterMessageLanguage("Czech", 238, &table, "");
    EXPECT_EQ(ActiveLanguageName(), "English (US)"); // registering does not activate
    ActivateMessageLanguage("Czech");
    EXPECT_EQ(MessageText(18), Utf8ToCodePage("Nový", 1250));
}

// At most 255 bytes of text are kept, and the two blanks come on top of that. 128 two-byte
// characters take 256 bytes, so 127 of them (254 bytes) remain; 300 single-byte ones are cut to
// 255; 100 two-byte ones take 200 bytes and stay whole.
TEST_F(MessageLanguagesTest, PaddedTextIsCutAtACharacterBoundary)
{
    // "四" is A5 7C in Big5 and "中" D6 D0 in GBK: 128 of them fill 256 bytes, so a cut at 255
    // bytes would keep a lone lead byte.
    struct Case {
        qv::CodePageId codePage;
        const char* utf8;
        int count;
        int kept;
    } cases[] = {
        {950, "四", 128, 127},
        {936, "中", 128, 127},
        {950, "a", 300, 255},
        {1250, "ř", 300, 255},
        {950, "四", 100, 100},
    };
    // Every table stays registered until the test ends. Holding them by unique_ptr keeps their
    // addresses fixed while the vector grows.
    std::vector<std::unique_ptr<TRVAMessageTable>> tables;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " " + c.utf8);
        auto& table = tables.emplace_back(std::make_unique<TRVAMessageTable>());
        table->CodePage = c.codePage;
        const std::string character = Utf8ToCodePage(c.utf8, c.codePage);
        table->Texts[226] = Repeat(character, c.count);
        // Each case needs a name of its own, because of two equal names the first one registered
        // is activated and the later table would never be read.
        const std::string name = "Test " + std::to_string(tables.size());
        RegisterMessageLanguage(name, 0, table.get(), "");
        ActivateMessageLanguage(name);
        EXPECT_EQ(MessageTextPadded(226), " " + Repeat(character, c.kept) + " ");
        // Decoding the cut text checks the same limit from the other side: half a character left
        // at the end would not give back the expected string.
        EXPECT_EQ(MessageTextToUnicode(MessageTextPadded(226)),
            u" " + qv::Utf8ToUtf16(Repeat(c.utf8, c.kept)) + u" ");
    }
}

TEST_F(MessageLanguagesTest, TextsAreSplitOnlyAfterDecoding)
{
    // Both bytes 0x7C of this Big5 hint are not bars: one is the trail byte of "四".
    TRVAMessageTable table;
    table.CodePage = 950;
    table.Texts[19] = Utf8ToCodePage("四|說明", 950);
    ASSERT_EQ(std::count(table.Texts[19].begin(), table.Texts[19].end(), '|'), 2);
    RegisterMessageLanguage("Test", 136, &table, "");
    ActivateMessageLanguage("Test");
    // The hint starts with the bytes A5 7C 7C. A search for the bar in the bytes would stop at the
    // second one and leave a lone A5; after decoding, the first bar found is the real separator.
    const std::u16string hint = MessageTextToUnicode(MessageTextPtr(19));
    EXPECT_EQ(hint.substr(0, hint.find(u'|')), u"四");
    EXPECT_EQ(hint.substr(hint.find(u'|') + 1), u"說明");
}

TEST(RVALocalize, ParseMessageTableRefusesBrokenData)
{
    // Builds a table in which the line of one id is replaced. A line of -1 replaces none, and a
    // smaller count ends the table early.
    auto tableWith = [](int line, const std::string& replacement, int count = RVA_MESSAGE_COUNT) {
        std::string data;
        for (int id = 0; id < count; ++id)
            data += id == line ? replacement + "\n" : std::to_string(id) + "\ttext\n";
        return data;
    };
    struct Case {
        std::string data;
        qv::CodePageId codePage;
        const char* message;
    } cases[] = {
        {tableWith(5, "6\ttext"), 1250, "Message table T, line 6: expected id 5, found \"6\""},
        {tableWith(6, "5\ttext"), 1250, "Message table T, line 7: expected id 6, found \"5\""},
        {tableWith(6, "x6\ttext"), 1250, "Message table T, line 7: expected id 6, found \"x6\""},
        {tableWith(6, "6 text"), 1250, "Message table T, line 7: no tab after the id"},
        {tableWith(6, ""), 1250, "Message table T, line 7: no tab after the id"},
        {tableWith(-1, "", 645), 1250, "Message table T, line 646: id 645 is missing"},
        {tableWith(-1, "", 646) + "646\ttext\n", 1250, "Message table T, line 647: more than 646 texts"},
        {tableWith(7, "7\ttext\r"), 1250, "Message table T, line 8: a carriage return must be written \\r"},
        {tableWith(7, "7\ta\\nb"), 1250, "Message table T, line 8: a backslash must be followed by r or another backslash"},
        {tableWith(7, "7\tend\\"), 1250, "Message table T, line 8: a backslash must be followed by r or another backslash"},
        {tableWith(8, "8\tș"), 1250, "Message table T, line 9: id 8 is malformed UTF-8 or has a character that code page 1250 cannot carry"},
        {tableWith(8, "8\tی"), 1256, "Message table T, line 9: id 8 is malformed UTF-8 or has a character that code page 1256 cannot carry"},
        {tableWith(8, "8\t\xC3("), 1252, "Message table T, line 9: id 8 is malformed UTF-8 or has a character that code page 1252 cannot carry"},
        {tableWith(8, "8\tâ"), 20127, "Message table T, line 9: id 8 is malformed UTF-8 or has a character that code page 20127 cannot carry"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            // Only qv::Exception is caught, and the whole message is compared, so the table name,
            // the line and the id are all part of what callers can rely on.
            ParseMessageTable(c.data, c.codePage, "T");
            ADD_FAILURE() << "no exception";
        } catch (const qv::Exception& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(RVALocalize, ParseMessageTableConvertsEscapesAndTheCodePage)
{
    std::string data;
    // Escapes are read from left to right: \r becomes a carriage return and a doubled backslash
    // becomes one, so a doubled backslash before an r yields a backslash and a plain r. Trailing
    // blanks are kept, and only the first tab separates id and text; the one in text 2 belongs to
    // the text.
    for (int id = 0; id < RVA_MESSAGE_COUNT; ++id)
        data += std::to_string(id) + "\t" + (id == 1 ? "a\\rb\\\\c\\\\r  " : id == 2 ? "şţ|\tx" : "") + "\n";
    // The newline after the last entry is optional. Without it the data ends right after the tab
    // of id 645, whose empty text is still accepted.
    for (bool finalNewline : {true, false}) {
        SCOPED_TRACE(finalNewline);
        auto table = ParseMessageTable(finalNewline ? data : data.substr(0, data.size() - 1), 1250, "T");
        EXPECT_EQ(table->CodePage, 1250u);
        EXPECT_EQ(table->Texts[0], "");
        EXPECT_EQ(table->Texts[1], "a\rb\\c\\r  ");
        EXPECT_EQ(table->Texts[2], "\xBA\xFE|\tx");
    }
}
