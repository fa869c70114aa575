// Text helpers: the append buffer, escaping, XML text forms of values, date-times and Base64.
#include "XmlTestSupport.h"

#include "platform/Locale.h"

#include <cmath>

using namespace XmlDom;
using namespace XmlDomTest;

// Pins down exact outputs of the text helpers that the XML writers and parser rest on, so a change
// in stored text shows up as a failed comparison. Helpers are called directly, without building a
// document. Encoders are compared with literal text, and several values are also sent through
// encoder and decoder to show that they come back unchanged. Bad input goes through MessageOf,
// which turns the raised library exception into its message and fails the test when nothing is
// raised.
TEST(XmlTextHelpers, BuilderGrowsInSteps)
{
    TStringBuilder builder;
    std::vector<std::pair<std::size_t, std::size_t>> growth;
    std::size_t capacity = builder.Capacity();
    for (int i = 0; i < 80; ++i) {
        builder.Append('x');
        if (builder.Capacity() != capacity) {
            capacity = builder.Capacity();
            growth.emplace_back(builder.Length(), capacity);
        }
    }
    // Each pair is the length that forced growth and the new capacity, which is that length plus
    // the step: 6 + 4 = 10, 11 + 16 = 27, and 79 + 79 / 4 = 98.
    const std::vector<std::pair<std::size_t, std::size_t>> expected = { { 1, 5 }, { 6, 10 }, { 11, 27 }, { 28, 44 }, { 45, 61 }, { 62, 78 }, { 79, 98 } };
    EXPECT_EQ(growth, expected);
    // An empty view may carry a null pointer, so this append must copy nothing and leave the 80
    // bytes as they are.
    builder.Append(std::string_view());
    EXPECT_EQ(builder.ReadOut(), std::string(80, 'x'));
    EXPECT_EQ(builder.Length(), 0u);
}

TEST(XmlTextHelpers, Escaping)
{
    EXPECT_EQ(XmlEscape("a<b & \"c\" >"), "a&lt;b &amp; &quot;c&quot; &gt;");
    EXPECT_EQ(XmlEscape("it's\r\n\t"), "it's\r\n\t");
    // Unlike in element text, a conforming XML parser turns a literal tab or line break in an
    // attribute into a blank, hence the character references.
    EXPECT_EQ(XmlEscapeAttribute("a\tb\r\nc\x01\"&"), "a&#9;b&#13;&#10;c&#1;&quot;&amp;");
}

TEST(XmlTextHelpers, FloatTextIsLocaleIndependent)
{
    const struct {
        double value;
        const char* text;
    } rows[] = {
        { 2.5, "2.5" }, { -0.125, "-0.125" }, { 0, "0" }, { 1500, "1500" }, { 0.0001, "0.0001" }, { 0.00001, "1E-5" },
        { 1e20, "1E20" }, { 123456789012345.0, "123456789012345" }, { 1e15, "1E15" }, { 1.0 / 3, "0.333333333333333" },
        { 2.5e-7, "2.5E-7" },
    };
    // Czech settings use a decimal comma, so a conversion that followed the current locale would
    // fail in the first pass.
    for (const qv::FormatSettings& settings : { qv::CzechFormatSettings(), qv::EnglishUSFormatSettings() }) {
        qv::ScopedFormatSettings scoped(settings);
        for (const auto& row : rows) {
            SCOPED_TRACE(row.text);
            EXPECT_EQ(FloatToXmlText(row.value), row.text);
        }
        EXPECT_EQ(XmlTextToFloat("2.5"), 2.5);
        EXPECT_EQ(XmlTextToFloat("2,5"), 2.5);
        EXPECT_EQ(XmlTextToFloat("1.5E3"), 1500);
        EXPECT_EQ(XmlTextToFloat(" -1e-2 "), -0.01);
        // A comma is a decimal separator, never a thousands separator, so "1,000.5" has two
        // separators and is refused like "1.2.3".
        for (const char* bad : { "1,000.5", "", "abc", "1.2.3", "1e", "--1" }) {
            SCOPED_TRACE(bad);
            EXPECT_EQ(MessageOf([&] { XmlTextToFloat(bad); }), std::string("'") + bad + "' is not a valid floating point value");
        }
    }
}

TEST(XmlTextHelpers, DateTimeText)
{
    // 2024-03-05 07:08:09.750
    const TDateTime value = 45356 + (7 * 3600 + 8 * 60 + 9.75) / 86400.0;
    // The .75 second is cut off, not rounded up to 10.
    EXPECT_EQ(DateTimeToXmlText(value), "2024-03-05T07-08-09");
    EXPECT_EQ(DateTimeToXmlText(0), "1899-12-30T00-00-00");
    EXPECT_NEAR(XmlTextToDateTime("2024-03-05T07-08-09"), 45356 + (7 * 3600 + 8 * 60 + 9) / 86400.0, 1e-9);
    EXPECT_EQ(XmlTextToDateTime("2024-03-05"), 45356);
    // With colons in the time only the hour counts: 07:08:09 gives 7 / 24 of a day, without an
    // error.
    EXPECT_NEAR(XmlTextToDateTime("2024-03-05T07:08:09"), 45356 + 7 / 24.0, 1e-9);
    // Exact comparison works because half a day has an exact binary form.
    EXPECT_EQ(XmlTextToDateTime(DateTimeToXmlText(-1.5)), -1.5);
    for (const char* bad : { "2024/03/05", "2023-02-29", "2024-13-01", "2024-01-01T24-00-00", "" }) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(MessageOf([&] { XmlTextToDateTime(bad); }), "Invalid argument to date encode");
    }
}

TEST(XmlTextHelpers, VariantTextForms)
{
    // Null and empty stay distinguishable, "x<y" comes back unescaped, and the byte row passes its
    // length because its literal contains a zero byte.
    const struct {
        Variant value;
        const char* text;
    } rows[] = {
        { Variant(true), "1" },
        { Variant(false), "0" },
        { Variant::Null(), "{{null}}" },
        { Variant(), "" },
        { Variant::FromSmallint(-7), "-7" },
        { Variant::FromLongWord(4000000000u), "4000000000" },
        { Variant::FromInt64(-9000000000LL), "-9000000000" },
        { Variant::FromDouble(2.5), "2.5" },
        { Variant::FromCurrencyScaled(12345), "1.2345" },
        { Variant::FromDate(45356.5), "2024-03-05T12-00-00" },
        { Variant(std::u16string(u"ab")), "ab" },
        { Variant(std::string("x<y")), "x<y" },
        { Variant::FromBytes(std::string("\x00\xFF\x10", 3)), "AP8Q" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(VarToXmlText(row.value), row.text);
    }
}

TEST(XmlTextHelpers, Base64)
{
    const std::string six = "abcdef";
    EXPECT_EQ(Base64Encode(six.data(), 6, 4), "YWJj\r\nZGVm");
    EXPECT_EQ(Base64Encode(six.data(), 6, 0), "YWJjZGVm");
    // The text is exactly one line long, so no line break follows it.
    EXPECT_EQ(Base64Encode(six.data(), 6, 8), "YWJjZGVm");
    EXPECT_EQ(Base64Encode(six.data(), 4, 0), "YWJjZA==");
    EXPECT_EQ(Base64Encode(six.data(), 5, 0), "YWJjZGU=");
    EXPECT_EQ(Base64Encode(six.data(), 0, 0), "");
    EXPECT_EQ(Base64Decode(" YW\r\nJj ZG\tVm "), "abcdef");
    EXPECT_EQ(Base64Decode("YWJjZA=="), "abcd");
    EXPECT_EQ(Base64Decode("YWJjZGU="), "abcde");
    EXPECT_EQ(Base64Decode("YWJ"), "");
    // A pad in the middle ends its group early and leaves placeholders.
    EXPECT_EQ(Base64Decode("YQ==YWJj"), std::string("a**abc"));
    // An incomplete last group reads nothing past the text.
    EXPECT_EQ(Base64Decode("YWJjZ").size(), 6u);
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    // 256 bytes leave one over after 85 groups of three, so this covers padding and line breaks as
    // well as all byte values.
    EXPECT_EQ(Base64Decode(Base64Encode(all.data(), 256, 76)), all);
}

TEST(XmlTextHelpers, BinarySignature)
{
    EXPECT_TRUE(IsBinaryXml("< binary-xml >rest"));
    // The closing " >" belongs to the signature, and the next check shows that the blank after "<"
    // does too.
    EXPECT_FALSE(IsBinaryXml("< binary-xml"));
    EXPECT_FALSE(IsBinaryXml("<binary-xml >"));
}
