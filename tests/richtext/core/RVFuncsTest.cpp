/*
 * Covers the free functions that the document model and its exporters build on: unit scaling,
 * colour modes, list numbering, tag and string helpers, HTML, CSS and RTF escaping, and link
 * recognition. Most checks are plain input and output pairs, chosen at the points where a rule
 * changes. The escaping tests depend on code pages, because the same byte can be a letter, half of
 * a letter or a markup character. Opening and closing font tags are checked as pairs: both calls
 * must get the same fonts and flag for the tags to balance.
 */
#include "richtext/core/RVFuncs.h"

#include "richtext/core/RVClasses.h"
#include "richtext/core/RVStyle.h"
#include "RVTestSupport.h"

#include <gtest/gtest.h>

TEST(RVFuncs, ScalingBetweenDevices)
{
    // The screen has 96 dots per inch both ways, the device 600 across and 300 down. So 10 pixels
    // become 10 * 600 / 96 = 62.5 across and 10 * 300 / 96 = 31.25 down.
    const TRVScreenAndDevice sad{96, 96, 600, 300, 0};
    EXPECT_EQ(ScreenToDeviceX(10, &sad), 63); // 62.5 rounded away from zero
    EXPECT_EQ(DeviceToScreenX(63, &sad), 10);
    EXPECT_EQ(ScreenToDeviceY(10, &sad), 31);
    EXPECT_EQ(ScreenToDeviceX(-10, &sad), -63);
    // Without a device description the value passes through unscaled.
    EXPECT_EQ(ScreenToDeviceX(7, nullptr), 7);
    qv::TRect r{63, 31, 126, 62};
    DeviceToScreenRect(r, &sad);
    EXPECT_EQ(r, (qv::TRect{10, 10, 20, 20}));
    // A zero divisor and a result beyond 32 bits both give -1, which therefore cannot be told from
    // a true quotient of -1.
    EXPECT_EQ(RVMulDiv(1, 2, 0), -1);
    EXPECT_EQ(RVMulDiv(INT32_MAX, 4, 2), -1);
    // The left and top edges belong to the rectangle, the right and bottom ones do not, so a point
    // on the border of two neighbours falls in one of them.
    EXPECT_TRUE(PointInBounds(0, 0, 0, 0, 5, 5));
    EXPECT_FALSE(PointInBounds(5, 0, 0, 0, 5, 5));
    EXPECT_FALSE(PointInBounds(0, 5, 0, 0, 5, 5));
}

TEST(RVFuncs, ColourModes)
{
    EXPECT_EQ(ConvertColorForMode(qv::clBtnFace, rvcmGrayScale), qv::RGB(192, 192, 192));
    EXPECT_EQ(ConvertColorForMode(qv::clYellow, rvcmBlackOnWhite), qv::clBlack);
    EXPECT_EQ(ConvertColorForMode(qv::clWhite, rvcmBlackAndWhite), qv::clWhite);
    EXPECT_EQ(ConvertColorForMode(qv::clWindowText, rvcmPrinterColor), qv::clBlack);
    // clNone means no colour and has to come through a conversion unchanged; otherwise a
    // transparent background would turn into a painted one.
    EXPECT_EQ(ConvertColorForMode(qv::clNone, rvcmBlackAndWhite), qv::clNone);
    // In full colour mode a system colour is not resolved to its RGB value.
    EXPECT_EQ(ConvertColorForMode(qv::clBtnShadow, rvcmColor), qv::clBtnShadow);
    EXPECT_EQ(ConvertBackColorForMode(qv::clYellow, rvcmBlackAndWhite), qv::clWhite);
    EXPECT_EQ(ColorToGray(qv::clNone), qv::clNone);
    // Grey is weighted by brightness: blue counts for about 0.11, and 255 * 0.11 gives 28, where a
    // plain average would give 85.
    EXPECT_EQ(ColorToGray(qv::RGB(0, 0, 255)), qv::RGB(28, 28, 28));
    EXPECT_EQ(SystemColorToPrintColor(qv::clBtnShadow), qv::RGB(128, 128, 128));
}

TEST(RVFuncs, NumberingAndSizes)
{
    // Values below 1 have no Roman form and give "?". Above 3999 the M is simply repeated.
    const std::pair<int, const char*> roman[] = {{1994, "MCMXCIV"}, {0, "?"}, {-3, "?"}, {4000, "MMMM"}, {49, "XLIX"}};
    for (const auto& [value, text] : roman)
        EXPECT_EQ(RomanNumber(value), text) << value;
    // Letters count without a zero digit: Z is 26 and AA is 27. ZZ is 26 * 26 + 26 = 702, so 703
    // needs a third letter.
    const std::pair<int, const char*> alpha[] = {{1, "A"}, {26, "Z"}, {27, "AA"}, {52, "AZ"}, {53, "BA"}, {0, ""}, {702, "ZZ"}, {703, "AAA"}};
    for (const auto& [value, text] : alpha)
        EXPECT_EQ(AlphaNumber(value), text) << value;
    // The expected sizes agree with two thirds of the font size rounded to the nearest: 10 gives
    // 6.67, so 7, and 11 gives 7.33, also 7.
    const std::pair<int, int> script[] = {{10, 7}, {12, 8}, {11, 7}, {9, 6}};
    for (const auto& [size, expected] : script)
        EXPECT_EQ(SubSuperScriptSize(size), expected) << size;
    // The pairs sit on both sides of each step. They agree with a fifteenth of the size, rounded:
    // 22 / 15 is 1.47 and gives 1, 23 / 15 is 1.53 and gives 2.
    const std::pair<int, int> underline[] = {{22, 1}, {23, 2}, {38, 3}, {37, 2}};
    for (const auto& [size, expected] : underline)
        EXPECT_EQ(UnderlineThicknessForSize(size), expected) << size;
    // Each size from 8 to 24 is the last of its HTML step; anything larger gets 7, the highest
    // HTML font size.
    const std::pair<int, int> html[] = {{8, 1}, {10, 2}, {12, 3}, {14, 4}, {18, 5}, {24, 6}, {25, 7}, {1, 1}};
    for (const auto& [points, expected] : html)
        EXPECT_EQ(HTMLFontSize(points), expected) << points;
}

TEST(RVFuncs, TagsAndText)
{
    // Two tags built separately from the same text must compare equal, so the text counts and not
    // the object.
    const TRVTag a = TRVTag::FromText("abc"), b = TRVTag::FromText("abc"), none;
    EXPECT_TRUE(TagsAreEqual(a, b, true));
    EXPECT_FALSE(TagsAreEqual(a, none, true));
    EXPECT_TRUE(TagsAreEqual(none, TRVTag{}, true));
    EXPECT_FALSE(TagsAreEqual(TRVTag::FromInt(1), TRVTag::FromInt(2), false));
    EXPECT_EQ(CopyTag(a, true), a);

    std::string text = "aXa";
    ReplaceAllSubstrings(text, "a", "aa"); // the new text holds the old one and the call ends
    EXPECT_EQ(text, "aaXaa");
    text = "aaaa";
    // Replaced text is not searched again: "aaaa" holds two pairs, each becomes "a", and the
    // result stays "aa" although it matches once more.
    ReplaceAllSubstringsOnce(text, "aa", "a");
    EXPECT_EQ(text, "aa");
    EXPECT_EQ(ReplaceTabsWithSpaces("a\tb", 2), "a  b");
    EXPECT_EQ(ReplaceTabsWithSpacesW(Raw(u"a\tb"), 3), Raw(u"a   b"));
    EXPECT_EQ(ReplaceTabsWithSpaces("a\tb", 0), "ab");
    // The limit is the number of characters searched and the result counts from 1, with 0 for not
    // found. The "c" is third, so a limit of 2 misses it.
    EXPECT_EQ(FindCharInFirst("abcd", 'c', 2), 0);
    EXPECT_EQ(FindCharInFirst("abcd", 'c', 3), 3);
    EXPECT_EQ(FindCharInFirst(nullptr, 'c', 3), 0);
    std::string joined;
    AppendWithSeparator(joined, "a", ", ");
    // An empty part adds neither text nor separator, so no separator is left dangling.
    AppendWithSeparator(joined, "", ", ");
    AppendWithBlank(joined, "b");
    EXPECT_EQ(joined, "a b");
    EXPECT_EQ(IntSign(-7), -1);
}

TEST(RVFuncs, HTMLText)
{
    EXPECT_EQ(ColorToHTMLColor(qv::clRed, false), "#ff0000");
    EXPECT_EQ(ColorToHTMLColor(qv::clRed, true), "\"#ff0000\"");
    // No colour gives an empty string even when quotes are asked for, which lets a caller leave
    // the attribute out. CSS has a word for it instead.
    EXPECT_EQ(ColorToHTMLColor(qv::clNone, true), "");
    EXPECT_EQ(ColorToHTMLColor(qv::clWindowText, false), "#000000");
    EXPECT_EQ(ColorToCSSColor(qv::clNone), "transparent");
    EXPECT_EQ(EscapeHTMLText("a<b&c", false), "a&lt;b&amp;c");
    // Browsers collapse runs of blanks, so all but the last become &nbsp;. The last stays a plain
    // blank, where the line may still wrap.
    EXPECT_EQ(EscapeHTMLText("a   b", false), "a&nbsp;&nbsp; b");
    EXPECT_EQ(EscapeHTMLText("<i>", true), "<i>");
    // The bytes are codes of the Symbol font, where "a" is alpha and 22 is the for-all sign. Code
    // 7F has no character there and is dropped.
    EXPECT_EQ(SymbolCharsToHTML("a\x22\x7F\xB9|"), "&alpha;&forall;&ne;|");
    // Symbol characters may come from the private use area, so U+F061 is read by its low byte 61,
    // the same alpha.
    EXPECT_EQ(SymbolCharsToHTMLW(Raw(u"\uF061\u00E0")), "&alpha;&loz;");
    // The characters markup takes stay text.
    EXPECT_EQ(SymbolCharsToHTML("<&>"), "&lt;&amp;&gt;");
    // The degree sign is a reference, which every page reads alike.
    EXPECT_EQ(SymbolCharsToHTML("90\xB0"), "90&#176;");
    // Three bytes cannot be whole UTF-16 units, which is an error rather than a cut-off character.
    EXPECT_THROW(SymbolCharsToHTMLW("abc"), EZozaRizaError);
    // The first argument selects the form: 1 is an HTML title, 2 an RTF field switch, 3 the bare
    // text. Characters that would end the attribute or upset the RTF groups are replaced.
    EXPECT_EQ(MakeHintAttribute(1, "say \"hi\""), "title=\"say 'hi'\"");
    EXPECT_EQ(MakeHintAttribute(2, "a{b}"), "\\o \"a_b_\"");
    EXPECT_EQ(MakeHintAttribute(3, "x"), "x");
    EXPECT_EQ(MakeHintAttribute(1, ""), "");
    EXPECT_EQ(MakeHintAttribute(1, "a<b & c>"), "title=\"a&lt;b &amp; c&gt;\"");
    // Byte E8 is a c with caron in code page 1250, which UTF-8 writes as C4 8D. Backslashes become
    // the slashes a URL needs.
    EXPECT_EQ(MakeHTMLPath("a\\b\\\xE8.png", rvsoUTF8, 1250), "a/b/\xC4\x8D.png");
    EXPECT_EQ(GetHTMLBooleanAttr("checked", rvsoXHTML), "checked=\"checked\"");
    EXPECT_EQ(GetHTMLIntValue(3, rvsoXHTML), "\"3\"");
    // A value that already has its quotes does not get a second pair.
    EXPECT_EQ(GetHTMLStrValue("\"x\"", rvsoXHTML), "\"x\"");
    EXPECT_EQ(GetHTMLStrValue("x", 0), "x");
    EXPECT_EQ(GetXHTMLTagEnd(rvsoXHTML), " /");
    EXPECT_EQ(GetHTMLCharsetName(238), "Windows-1250");
    EXPECT_EQ(GetHTMLCharsetName(1), "");
    // A line feed is decoded only when line breaks are allowed, and otherwise keeps its escape. An
    // incomplete or invalid escape stays as text, as the lone percent sign after "%41" does.
    const struct {
        const char* url;
        bool allowLineBreaks;
        const char* decoded;
    } urls[] = {{"a%20b", false, "a b"}, {"a%0Ab", false, "a%0Ab"}, {"a%0ab", true, "a\nb"}, {"a%2", false, "a%2"},
        {"a%zz", false, "a%zz"}, {"%41%", false, "A%"}};
    for (const auto& u : urls)
        EXPECT_EQ(DecodeURLEscapes(u.url, u.allowLineBreaks), u.decoded) << u.url;
}

TEST(RVFuncs, HTMLFontTags)
{
    TFontInfo base, style;
    base.Style = qv::fsBold;
    base.Color = qv::clBlack;
    style.Style = qv::fsBold;
    style.Color = qv::clRed;
    // Tags express just the difference from the base font. Bold is in both, so the colour alone is
    // written.
    EXPECT_EQ(GetHTMLFontOpenTags(style, base, true, 0), "<font color=\"#ff0000\">");
    EXPECT_EQ(GetHTMLFontCloseTags(style, base, true), "</font>");

    style.Style = qv::fsItalic | qv::fsUnderline;
    style.SubSuperScriptType = rvsssSuperScript;
    style.Size = 14;
    style.FontName = "Courier New";
    // The base's bold is closed around the font element, so that each tag closes the last opened.
    EXPECT_EQ(GetHTMLFontOpenTags(style, base, true, rvsoXHTML),
        "</b><font size=\"4\" color=\"#ff0000\" face=\"Courier New\"><i><u><sup>");
    EXPECT_EQ(GetHTMLFontCloseTags(style, base, true), "</sup></u></i></font><b>");
    EXPECT_EQ(GetHTMLFontOpenTags(style, base, false, 0),
        "<font size=4 color=\"#ff0000\" face=\"Courier New\"><i><u><sup>");
    // With the flag false the base's bold is not touched, so both calls leave out the pair that
    // would close and reopen it.
    EXPECT_EQ(GetHTMLFontCloseTags(style, base, false), "</sup></u></i></font>");

    qv::TFont marker;
    marker.Name = "Arial";
    marker.SetSize(10);
    marker.Color = qv::clBlack;
    marker.Style = qv::fsBold | qv::fsStrikeOut;
    // The marker's name, size and colour match the base, so no font element is needed and
    // strike-out is the single difference.
    EXPECT_EQ(GetHTMLMarkerFontOpenTags(marker, base, true, 0), "<s>");
    EXPECT_EQ(GetHTMLMarkerFontCloseTags(marker, base, true), "</s>");
    marker.Style = qv::fsItalic;
    marker.Color = qv::clRed;
    EXPECT_EQ(GetHTMLMarkerFontOpenTags(marker, base, true, 0), "</b><font color=\"#ff0000\"><i>");
    EXPECT_EQ(GetHTMLMarkerFontCloseTags(marker, base, true), "</i></font><b>");
    marker.Style = qv::fsBold | qv::fsStrikeOut;
    marker.Color = qv::clBlack;
    EXPECT_EQ(MarkerFontToCSS(marker, true, 1250),
        "font-weight: bold; font-size: 10pt; font-family: 'Arial'; text-decoration: line-through; color: #000000;");
    marker.Name = "wingdings";
    marker.Style = 0;
    // A symbol font would show wrong letters for Unicode text, so it is replaced by fonts with
    // wide coverage. The lower-case name shows that letter case does not matter.
    EXPECT_EQ(MarkerFontToCSS(marker, true, 1250),
        "font-size: 10pt; font-family: 'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial'; color: #000000;");
}

TEST(RVFuncs, FontNamesAreReadInTheCodePageOfTheirCharset)
{
    // A name in Shift-JIS whose second letter's trail byte is a backslash, and one of the default
    // code page: each letter the default code page lacks becomes a reference or a CSS escape, the
    // others keep their bytes; the markup's own characters are escaped as ever.
    const std::string japanese = "\x82\x6C\x95\x5C &'";
    EXPECT_EQ(HTMLFontFace(japanese, 128, 1250), "&#65325;&#34920; &amp;'");
    // A blank ends each CSS escape, so the name's own space shows up as the second of the two
    // after 8868.
    EXPECT_EQ(CSSQuotedFontName(japanese, 128, 1250), "'\\FF2D \\8868  \\26 \\27 '");
    // With the last argument set the letters are written in UTF-8, but the ampersand and the
    // apostrophe are still escaped.
    EXPECT_EQ(CSSQuotedFontName(japanese, 128, 1250, true), "'\uFF2D\u8868 \\26 \\27 '");
    EXPECT_EQ(HTMLFontFace("P\xEDsmo", qv::DEFAULT_CHARSET, 1250), "P\xEDsmo");
    EXPECT_EQ(CSSQuotedFontName("P\xEDsmo", 238, 1250), "'P\xEDsmo'");
    qv::TFont marker;
    marker.Name = japanese;
    marker.Charset = 128;
    marker.SetSize(10);
    EXPECT_NE(MarkerFontToCSS(marker, true, 1250).find("font-family: '\\FF2D \\8868  \\26 \\27 ';"), std::string::npos);
}

TEST(RVFuncs, RTFText)
{
    EXPECT_EQ(EscapeRTFText("{a}\\\xE9", false, false), "\\{a\\}\\\\\\'e9");
    EXPECT_EQ(EscapeRTFText("\x95\xA0\x7F", false, true), "\\bullet \\~\x7F");
    // The first flag marks text that is already RTF code: its braces stay, while bytes above 7F
    // are still escaped.
    EXPECT_EQ(EscapeRTFText("{\x95", true, false), "{\\'95");
    // A brace stays a brace in RTF: the field reads "\\{" from it, never a group.
    EXPECT_EQ(EscapeRTFFieldText("a\\b{}\xE9"), "a\\\\\\\\b\\\\\\{\\\\\\}\\'e9");
    EXPECT_EQ(ReplaceRTFSpecialChars("a\\{}\xE9"), "a___\\'e9");
    EXPECT_EQ(RTFBookmarkName("a b-\xE8" "1"), "a_b_\xE8" "1");

    // Both bytes of a double-byte character are \'xx, whatever a trail byte would be alone: "\",
    // "{", a bullet or a no-break space; a lone lead byte at the end is one \'xx.
    const struct {
        const char* text;
        unsigned codePage;
        bool rtfCode;
        const char* rtf;
    } doubleByte[] = {
        {"\x92\x86\x9a\xa0 \x8b\x7b \x95\x5c \x83\x5c", 932, false,
            "\\'92\\'86\\'9a\\'a0 \\'8b\\'7b \\'95\\'5c \\'83\\'5c"},
        {"{\xa0\xb1}", 932, false, "\\{\\'a0\\'b1\\}"},
        {"\xd6\xd0\x95\x7b", 936, false, "\\'d6\\'d0\\'95\\'7b"},
        {"\xb0\xa1\xa0", 949, false, "\\'b0\\'a1\\'a0"},
        {"\xa5\x5c\xb3\x7d", 950, false, "\\'a5\\'5c\\'b3\\'7d"},
        {"\\b \x95\x5c{", 932, true, "\\b \\'95\\'5c{"},
        {"a\x81", 932, false, "a\\'81"},
        {"\x95\xa0\x5c", 1250, false, "\\bullet \\~\\\\"},
    };
    // Byte 95 shows why the code page matters: in 932 it leads a double-byte character, in 1250 it
    // is a bullet by itself.
    for (const auto& c : doubleByte) {
        SCOPED_TRACE(c.rtf);
        EXPECT_EQ(EscapeRTFText(c.text, c.rtfCode, true, c.codePage), c.rtf);
    }

    const struct {
        std::u16string text;
        unsigned codePage;
        bool fallback;
        bool rtfCode;
        std::string rtf;
    } cases[] = {
        {u"\u0416", 1251, true, false, "\\u1046 \\'c6"},
        {u"\u0416", 1252, true, false, "\\u1046 ?"},
        {u"\u3042", 932, true, false, "\\uc2\\u12354 \\'82\\'a0\\uc1 "},
        {u"\u30BD\u4E2D", 932, true, false, "\\uc2\\u12477 \\'83\\'5c\\uc1 \\uc2\\u20013 \\'92\\'86\\uc1 "},
        {u"\u0416", 1251, false, false, "\\u1046 "},
        {u"\uFF01", 1252, false, false, "\\u-255 "},
        {u"a{\u2014", 1252, true, false, "a\\{\\emdash "},
        {u"{\u2014", 1252, false, true, "{\\u8212 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        TRVMemoryStream stream;
        RTFWriteUnicodeText(stream, Raw(c.text), c.codePage, c.fallback, c.rtfCode);
        EXPECT_EQ(stream.Bytes(), c.rtf);
    }
}

TEST(RVFuncs, RecognisingLinks)
{
    // A prefix counts at the very start, in any letter case, and needs at least one character
    // after it.
    const std::pair<const char*, bool> urls[] = {{"www.", false}, {"www.a", true}, {"HTTP://x", true},
        {"mailto:", false}, {"news:x", true}, {"ftp.x", true}, {"xwww.a", false}};
    for (const auto& [text, expected] : urls)
        EXPECT_EQ(IsURL(text), expected) << text;
    RVIsCustomURL = [](std::string_view t) { return t == "custom"; };
    EXPECT_TRUE(IsURL("custom"));
    // The hook is global, so it is cleared again to keep it out of the tests that follow.
    RVIsCustomURL = nullptr;
    EXPECT_TRUE(IsEmailAddress("a@b.cz"));
    // A dot is required after the at sign; one before it does not count.
    EXPECT_FALSE(IsEmailAddress("a.b@cz"));
    EXPECT_FALSE(IsEmailAddress("ab.cz"));
}
