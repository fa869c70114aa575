/*
 * Exercises the low-level pieces that RVF text is made of: lines and item text written to a
 * stream, hexadecimal in both directions, and header fields read one by one. The field readers
 * share a string_view cursor that a successful read moves past the field and the blank after it,
 * so the order of calls is the order of fields. Tags, styles and quoted strings are checked in
 * both directions, since what the writers produce has to survive the readers.
 */
#include "richtext/core/RVFMisc.h"

#include "richtext/core/RVClasses.h"
#include "richtext/core/RVStyle.h"
#include "RVTestSupport.h"

#include <gtest/gtest.h>

TEST(RVFMisc, WritingLinesAndItemText)
{
    TRVMemoryStream stream;
    RVFWriteLine(stream, "");
    RVFWriteItemText(stream, "ab", false, false);
    RVFWriteItemText(stream, Raw(u"\u0416"), true, false);
    RVFWriteItemText(stream, Raw(u"\u0416"), true, true);
    // The Unicode text appears twice: first as raw bytes 16 04 closed by the paragraph separator
    // U+2029 (29 20), then, with the last flag set, as the digits 1604 closed by an ordinary CR
    // LF.
    EXPECT_EQ(stream.Bytes(), std::string("\r\nab\r\n\x16\x04\x29\x20" "1604\r\n", 16));

    TRVMemoryStream source, dest;
    source.WriteString("xyz");
    RVFWriteStreamWithSize(source.Bytes(), dest);
    // The size is a four-byte little-endian count. Its zero bytes are why the expected string
    // needs an explicit length.
    EXPECT_EQ(dest.Bytes(), std::string("\x03\0\0\0xyz", 7));
}

TEST(RVFMisc, Hexadecimal)
{
    TRVMemoryStream stream;
    EXPECT_TRUE(RVFHexToStream("0a1B", stream));
    EXPECT_EQ(stream.Bytes(), "\x0A\x1B");
    EXPECT_EQ(RVFStreamToHex(stream), "0A1B");

    TRVMemoryStream bad;
    // A bad digit does not stop the stream form: both pairs of "0G12" still give a byte, hence the
    // size of 2. An odd number of digits is refused before anything is written.
    EXPECT_FALSE(RVFHexToStream("0G12", bad));
    EXPECT_FALSE(RVFHexToStream("ABC", bad));
    EXPECT_EQ(bad.GetSize(), 2);
    TRVMemoryStream untouched;
    EXPECT_FALSE(RVFHexToStream("ABC", untouched));
    EXPECT_EQ(untouched.GetSize(), 0);
    EXPECT_TRUE(RVFHexToStream("", untouched));

    EXPECT_EQ(RVFStringToHex(std::string("\0\xFF", 2)), "00FF");
    // The string form stops at the first bad pair and keeps what came before it.
    EXPECT_EQ(RVFHexToString("41zz42"), "A");
    EXPECT_EQ(RVFHexToString("414"), "");
    // Wide text is written high byte first, four digits to a unit, so U+0416 is 0416 here but 1604
    // in item text.
    EXPECT_EQ(RVFWideToHex(u"\u0416a"), "04160061");
    EXPECT_EQ(RVFHexToWide("04160061"), u"\u0416a");
    EXPECT_EQ(RVFHexToWide("0416g061"), u"\u0416");
    EXPECT_EQ(RVFHexToWide("041"), u"");
}

TEST(RVFMisc, HeaderFields)
{
    std::string_view cursor = "-12 34";
    int value = 0;
    EXPECT_TRUE(RVFReadInteger(cursor, value));
    EXPECT_EQ(value, -12);
    EXPECT_EQ(cursor, "34");
    // A number must be followed by a blank or the end of the line.
    cursor = "12x";
    EXPECT_FALSE(RVFReadInteger(cursor, value));
    cursor = "- 5";
    EXPECT_TRUE(RVFReadInteger(cursor, value));
    EXPECT_EQ(value, 0);
    cursor = "x";
    EXPECT_FALSE(RVFReadInteger(cursor, value));

    std::string word;
    cursor = "ab cd";
    EXPECT_TRUE(RVFReadWord(cursor, word));
    EXPECT_EQ(word, "ab");
    EXPECT_TRUE(RVFReadWord(cursor, word));
    EXPECT_FALSE(RVFReadWord(cursor, word));

    cursor = "\"say \"\"hi\"\"\" 5";
    EXPECT_TRUE(RVFReadQuotedString(cursor, word));
    EXPECT_EQ(word, "say \"hi\"");
    EXPECT_EQ(cursor, "5");
    cursor = "\"open";
    EXPECT_FALSE(RVFReadQuotedString(cursor, word));
}

TEST(RVFMisc, Tags)
{
    // An unquoted 0 means no tag, while a quoted one is the text "0". With pchars off the field
    // must be a number that fits an int.
    const struct {
        const char* field;
        bool pchars;
        bool ok;
        TRVTag tag;
    } cases[] = {{"0", true, true, TRVTag{}}, {"\"0\"", true, true, TRVTag::FromText("0")},
        {"abc", true, true, TRVTag::FromText("abc")}, {"abc", false, false, TRVTag{}},
        {"-5", false, true, TRVTag::FromInt(-5)}, {"99999999999", false, false, TRVTag{}}, {"", true, false, TRVTag{}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        std::string_view cursor = c.field;
        TRVTag tag;
        EXPECT_EQ(RVFReadTag(cursor, c.pchars, true, tag), c.ok);
        if (c.ok) {
            EXPECT_EQ(tag, c.tag);
        }
    }
    EXPECT_EQ(RVFTagToStr(true, TRVTag::FromText("abc")), "\"abc\"");
    EXPECT_EQ(RVFTagToStr(true, TRVTag{}), "0");
    // An empty text tag is written like no tag at all, so the difference is lost on reading.
    EXPECT_EQ(RVFTagToStr(true, TRVTag::FromText("")), "0");
    EXPECT_EQ(RVFTagToStr(false, TRVTag::FromInt(-5)), "-5");
}

TEST(RVFMisc, StyleFields)
{
    TRVStyle style;
    // A known name gives its index, an unknown one falls back to style 0, and a bare number is
    // taken as it is.
    std::string_view cursor = "\"Heading\" \"Nothing\" 7";
    int no = -1;
    EXPECT_TRUE(RVFReadTextStyleNo(&style, cursor, no));
    EXPECT_EQ(no, 1);
    EXPECT_TRUE(RVFReadTextStyleNo(&style, cursor, no));
    EXPECT_EQ(no, 0);
    EXPECT_TRUE(RVFReadTextStyleNo(&style, cursor, no));
    EXPECT_EQ(no, 7);
    cursor = "\"Centered\"";
    EXPECT_TRUE(RVFReadParaStyleNo(&style, cursor, no));
    EXPECT_EQ(no, 1);
    EXPECT_EQ(RVFTextStyleNoToStr(&style, true, 3), "\"Keywords\"");
    EXPECT_EQ(RVFTextStyleNoToStr(&style, true, -1), "-1");
    EXPECT_EQ(RVFParaStyleNoToStr(&style, false, 1), "1");

    const std::string text = "a\r\nb";
    // CR becomes byte 1 and LF byte 2. The literal is split because "\x02b" would be read as one
    // hexadecimal escape.
    EXPECT_EQ(RVFEncodeLineBreaks(text), "a\x01\x02" "b");
    EXPECT_EQ(RVFDecodeLineBreaks(RVFEncodeLineBreaks(text)), text);
    // A zero byte, which ends a line, is written as a blank.
    EXPECT_EQ(RVFEncodeLineBreaks(std::string("a\0b", 3)), "a b");
    // A quoted field keeps its line breaks within the line; one written without the encoding
    // reads as it stands.
    const std::string quoted = RVFQuote("x\r\n\"y\"");
    EXPECT_EQ(quoted, "\"x\x01\x02\"\"y\"\"\"");
    std::string read;
    cursor = quoted;
    EXPECT_TRUE(RVFReadQuotedString(cursor, read));
    EXPECT_EQ(read, "x\r\n\"y\"");
    cursor = "\"x  \"\"y\"\"\"";
    EXPECT_TRUE(RVFReadQuotedString(cursor, read));
    EXPECT_EQ(read, "x  \"y\"");
}
