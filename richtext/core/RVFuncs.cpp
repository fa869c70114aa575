// Shared helpers of the rich-text library: scaling, colour modes, tags, text utilities,
// numbering texts, HTML and RTF text, the RTF font table and list-level fonts, link recognition.
#include "richtext/core/RVFuncs.h"

#include "platform/CodePage.h"
#include "platform/Rtl.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <limits>

// Turns lengths, colours, fonts and strings of a document into the numbers and text that a screen,
// a printer, HTML, CSS or RTF needs. The functions are free-standing; what they share is the two
// globals here, which this code only reads: GetScreenPixelsPerInch uses the first and IsURL the
// second. HTML font tags are built by pairs of functions, and the closing one must get the same
// fonts and flags as the opening one, or the tags no longer match. In RTF a marker font is only
// looked up in the font and colour tables, so these have to be filled before WriteRTFMarkerFont
// runs.
int RVScreenPixelsPerInchOverride = 0;
std::function<bool(std::string_view)> RVIsCustomURL;

// Computes a * b / c in 64 bits, so the product of two ints cannot overflow. A zero divisor and a
// result outside the int range both give -1, which is also a possible true result, so a caller
// cannot tell them apart by the value.
int RVMulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long product = static_cast<long long>(a) * b;
    long long quotient = product / c;
    // The remainder has the sign of the product, hence the absolute values in the test below. For
    // 7 * 1 / 2 the quotient is 3 and the remainder 1; twice 1 reaches 2, so the result is 4. With
    // -7 it is -4.
    const long long remainder = product % c;
    // Halves and more go away from zero.
    if (2 * std::llabs(remainder) >= std::llabs(static_cast<long long>(c)))
        quotient += ((product < 0) != (c < 0)) ? -1 : 1;
    if (quotient > std::numeric_limits<int>::max() || quotient < std::numeric_limits<int>::min())
        return -1;
    return static_cast<int>(quotient);
}

// Under the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
// RVMulDiv rounds halves away from zero instead, so the two are not interchangeable.
int RVRound(double value) { return static_cast<int>(std::nearbyint(value)); }

// A null sad means no scaling, here and in the three functions below. With 96 pixels per inch on
// the screen and 600 on the device, 10 becomes 62.5 and so 63; DeviceToScreenX takes 63 back to
// 10.08 and so 10.
int ScreenToDeviceX(int length, const TRVScreenAndDevice* sad)
{
    return sad ? RVMulDiv(length, sad->ppixDevice, sad->ppixScreen) : length;
}

int ScreenToDeviceY(int length, const TRVScreenAndDevice* sad)
{
    return sad ? RVMulDiv(length, sad->ppiyDevice, sad->ppiyScreen) : length;
}

int DeviceToScreenX(int length, const TRVScreenAndDevice* sad)
{
    return sad ? RVMulDiv(length, sad->ppixScreen, sad->ppixDevice) : length;
}

int DeviceToScreenY(int length, const TRVScreenAndDevice* sad)
{
    return sad ? RVMulDiv(length, sad->ppiyScreen, sad->ppiyDevice) : length;
}

// Scales the edges and not the width and height, so rectangles that share an edge still share it
// afterwards. The width can then differ from a width scaled by itself: from 600 to 96 pixels per
// inch, edges 3 and 6 become 0 and 1, while a width of 3 becomes 0.
void DeviceToScreenRect(qv::TRect& rect, const TRVScreenAndDevice* sad)
{
    rect.Left = DeviceToScreenX(rect.Left, sad);
    rect.Right = DeviceToScreenX(rect.Right, sad);
    rect.Top = DeviceToScreenY(rect.Top, sad);
    rect.Bottom = DeviceToScreenY(rect.Bottom, sad);
}

int GetScreenPixelsPerInch()
{
    // Zero or a negative override means that none is set, and the platform's own value is used.
    return RVScreenPixelsPerInchOverride > 0 ? RVScreenPixelsPerInchOverride : qv::ScreenPixelsPerInch;
}

bool PointInBounds(int x, int y, int left, int top, int width, int height)
{
    // The left and top edges belong to the area, the right and bottom ones do not. Adjacent areas
    // therefore never both claim a point, and an area of zero width or height contains none.
    return x >= left && x < left + width && y >= top && y < top + height;
}

// One pixel up to size 22, then one more for every 15 sizes, starting at two: 23 to 37 give 2, and
// 38 gives (38 - 23) / 15 + 2 = 3.
int UnderlineThicknessForSize(int fontSize) { return fontSize <= 22 ? 1 : (fontSize - 23) / 15 + 2; }

int ColorLuminance(qv::TColor color)
{
    const qv::TColor rgb = qv::ColorToRGB(color);
    // The weights add up to 1, so the result stays within 0 to 255. Pure green gives 0.59 * 255 =
    // 150.45, rounded to 150.
    return RVRound(0.3 * qv::GetRValue(rgb) + 0.59 * qv::GetGValue(rgb) + 0.11 * qv::GetBValue(rgb));
}

qv::TColor ColorToGray(qv::TColor color)
{
    // clNone stands for the absence of a colour. It has to be kept before the luminance is taken,
    // or a transparent area would turn into a painted gray one.
    if (color == qv::clNone)
        return qv::clNone;
    const int gray = std::min(ColorLuminance(color), 255);
    return qv::RGB(gray, gray, gray);
}

// Replaces the listed system colours by fixed ones, so that the printed result does not follow the
// colour scheme of the screen. Any other colour is returned as it came.
qv::TColor SystemColorToPrintColor(qv::TColor color)
{
    if (color == qv::clScrollBar || color == qv::clBtnFace)
        return qv::clSilver;
    if (color == qv::clWindow || color == qv::clBtnHighlight)
        return qv::clWhite;
    if (color == qv::clWindowText)
        return qv::clBlack;
    if (color == qv::clBtnShadow)
        return qv::clGray;
    return color;
}

namespace {

qv::TColor ConvertForMode(qv::TColor color, TRVColorMode colorMode, bool background)
{
    if (color == qv::clNone)
        return qv::clNone;
    switch (colorMode) {
    case rvcmColor: return color;
    case rvcmPrinterColor: return SystemColorToPrintColor(color);
    // The system colours are replaced before the gray is taken, so the gray follows the print
    // colour and not the screen: clBtnFace becomes clSilver, whose three equal parts of 192 give
    // gray 192.
    case rvcmGrayScale: return ColorToGray(SystemColorToPrintColor(color));
    // Both modes are treated alike here. A background becomes white whatever it was; any other
    // colour becomes black unless it resolves to exactly white, so even a pale yellow text is
    // printed black. The background flag is the only difference between the two public functions
    // below.
    case rvcmBlackAndWhite:
    case rvcmBlackOnWhite:
        if (background)
            return qv::clWhite;
        return qv::ColorToRGB(color) == qv::clWhite ? qv::clWhite : qv::clBlack;
    }
    return color;
}

}

qv::TColor ConvertColorForMode(qv::TColor color, TRVColorMode colorMode)
{
    return ConvertForMode(color, colorMode, false);
}

qv::TColor ConvertBackColorForMode(qv::TColor color, TRVColorMode colorMode)
{
    return ConvertForMode(color, colorMode, true);
}

// The second parameter has no name and no effect; the copy constructor of TRVTag does all the
// work.
TRVTag CopyTag(const TRVTag& tag, bool) { return tag; }

// The flag selects which half of the tag counts: without it only Value is compared, with it only
// the characters of Text.
bool TagsAreEqual(const TRVTag& tag1, const TRVTag& tag2, bool tagsArePChars)
{
    if (!tagsArePChars)
        return tag1.Value == tag2.Value;
    // A missing text equals only another missing text; it differs from a text that is present but
    // empty. The test also guards the dereferences below.
    if (!tag1.Text || !tag2.Text)
        return !tag1.Text && !tag2.Text;
    return *tag1.Text == *tag2.Text;
}

std::string ReplaceTabsWithSpaces(const std::string& text, int count)
{
    // A negative count is taken as 0, which removes the tabs. Without the limit the cast to size_t
    // would ask for a huge string.
    const std::string blanks(static_cast<size_t>(std::max(count, 0)), ' ');
    std::string result;
    result.reserve(text.size());
    for (char c : text) {
        if (c == '\t')
            result += blanks;
        else
            result += c;
    }
    return result;
}

std::string ReplaceTabsWithSpacesW(const std::string& rawUnicode, int count)
{
    std::string blanks;
    // The length 2 must be given: built from the literal alone, the string would end at the zero
    // byte and lose the high half of the blank.
    for (int i = 0; i < count; ++i)
        blanks += std::string(" \0", 2);
    std::string result;
    result.reserve(rawUnicode.size());
    // Works on two-byte units, low byte first. Both bytes are compared, because a unit such as
    // 0x0109 also has 9 as its low byte but is no tab. The condition is written as i + 1 < size so
    // that an empty string does not wrap below zero.
    for (size_t i = 0; i + 1 < rawUnicode.size(); i += 2) {
        if (rawUnicode[i] == '\t' && rawUnicode[i + 1] == 0)
            result += blanks;
        else
            result.append(rawUnicode, i, 2);
    }
    // An odd byte at the end is half a unit; it is kept as it is and not dropped.
    if (rawUnicode.size() % 2 != 0)
        result += rawUnicode.back();
    return result;
}

void ReplaceAllSubstringsOnce(std::string& text, std::string_view oldText, std::string_view newText)
{
    // An empty search text is found at every position without moving start forward, so the loop
    // below would never end.
    if (oldText.empty())
        return;
    std::string result;
    size_t start = 0;
    // Matches are taken from left to right and do not overlap, and the search goes on behind the
    // match in the old text. Inserted text is therefore never searched: replacing "a" by "aa" in
    // "aba" gives "aabaa".
    for (size_t at = text.find(oldText); at != std::string::npos; at = text.find(oldText, start)) {
        result.append(text, start, at - start);
        result += newText;
        start = at + oldText.size();
    }
    result.append(text, start, std::string::npos);
    // The text is changed only here, after the last use of oldText and newText, so both may be
    // views into the text itself.
    text = std::move(result);
}

void ReplaceAllSubstrings(std::string& text, std::string_view oldText, std::string_view newText)
{
    // One pass: restarting from the start would never end when newText contains oldText.
    ReplaceAllSubstringsOnce(text, oldText, newText);
}

// The position returned counts from 1, and 0 means not found or no text. The search ends at the
// terminating zero even when count is larger, so a zero character itself is never found.
int FindCharInFirst(const char* text, char ch, int count)
{
    if (!text)
        return 0;
    for (int i = 0; i < count && text[i] != '\0'; ++i)
        if (text[i] == ch)
            return i + 1;
    return 0;
}

// The separator is written only between two non-empty parts. A caller can thus append optional
// pieces in a row without testing them: "a", "" and "b" with a blank between give "a b".
void AppendWithSeparator(std::string& text, std::string_view part, std::string_view separator)
{
    if (text.empty()) {
        text = part;
    } else if (!part.empty()) {
        text += separator;
        text += part;
    }
}

void AppendWithBlank(std::string& text, std::string_view part) { AppendWithSeparator(text, part, " "); }

int IntSign(int value) { return value > 0 ? 1 : (value < 0 ? -1 : 0); }

// Two thirds of the size, rounded: 12 gives 8, and 10 gives 6.67 and so 7.
int SubSuperScriptSize(int size) { return RVRound(size * 2.0 / 3.0); }

std::string RomanNumber(int value)
{
    if (value <= 0)
        return "?";
    // The order from large to small matters, with the subtractive pairs among the single letters,
    // since the loop takes the largest entry that still fits. 1994 is taken apart as 1000, 900, 90
    // and 4, which gives MCMXCIV.
    static const std::pair<int, const char*> table[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"},
        {100, "C"}, {90, "XC"}, {50, "L"}, {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
    std::string result;
    for (const auto& [number, numeral] : table)
        while (value >= number) {
            result += numeral;
            value -= number;
        }
    return result;
}

// Counts A to Z, then AA, AB and so on. There is no digit for zero, so zero and negative values
// give an empty string, unlike RomanNumber with its question mark.
std::string AlphaNumber(int value)
{
    std::string result;
    while (value > 0) {
        // The decrement moves the digits from 1..26 to 0..25. For 28 the value becomes 27: 27 % 26
        // = 1 gives B, and 27 / 26 = 1 is left. That becomes 0 and gives A, put in front: AB.
        // Without this step 26 would not give Z.
        --value;
        result.insert(result.begin(), char('A' + value % 26));
        value /= 26;
    }
    return result;
}

// Maps points to the seven sizes of the HTML font element. Each limit is the largest size of its
// step, so 11 gives 3, and everything above 24 gives 7.
int HTMLFontSize(int points)
{
    if (points <= 8)
        return 1;
    if (points <= 10)
        return 2;
    if (points <= 12)
        return 3;
    if (points <= 14)
        return 4;
    if (points <= 18)
        return 5;
    if (points <= 24)
        return 6;
    return 7;
}

std::string ColorToHTMLColor(qv::TColor color, bool quoted)
{
    // No colour gives an empty string, even when quotes are asked for; ColorToCSSColor tests for
    // clNone itself to write "transparent".
    if (color == qv::clNone)
        return {};
    // The window text colour is written as black whatever the system's scheme says, so the page
    // looks the same wherever it is saved. Other system colours are resolved to their current
    // value.
    const qv::TColor rgb = color == qv::clWindowText ? qv::clBlack : qv::ColorToRGB(color);
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", qv::GetRValue(rgb), qv::GetGValue(rgb), qv::GetBValue(rgb));
    return quoted ? "\"" + std::string(buffer) + "\"" : std::string(buffer);
}

std::string ColorToCSSColor(qv::TColor color)
{
    return color == qv::clNone ? "transparent" : ColorToHTMLColor(color, false);
}

namespace {

// The font style tags in opening order.
constexpr std::array<std::pair<qv::TFontStyles, const char*>, 4> StyleTags = {
    {{qv::fsBold, "b"}, {qv::fsItalic, "i"}, {qv::fsUnderline, "u"}, {qv::fsStrikeOut, "s"}}};

void OpenStyles(std::string& tags, qv::TFontStyles styles)
{
    for (const auto& [bit, tag] : StyleTags)
        if (styles & bit)
            tags += "<" + std::string(tag) + ">";
}

void CloseStyles(std::string& tags, qv::TFontStyles styles)
{
    // Runs through the table backwards, so that tags opened by OpenStyles for the same styles
    // close in reverse order and stay nested.
    for (auto it = StyleTags.rbegin(); it != StyleTags.rend(); ++it)
        if (styles & it->first)
            tags += "</" + std::string(it->second) + ">";
}

// An explicit subscript or superscript type takes precedence; the vertical shift decides only when
// the type is neither, with a negative shift meaning sub. Null means that no tag is needed, and
// the opening and closing functions both rely on this.
const char* ScriptTag(const TCustomRVFontInfo& style)
{
    switch (style.SubSuperScriptType) {
    case rvsssSubscript: return "sub";
    case rvsssSuperScript: return "sup";
    default: break;
    }
    if (style.VShift < 0)
        return "sub";
    if (style.VShift > 0)
        return "sup";
    return nullptr;
}

// face: the value of the face attribute, escaped.
std::string FontAttributes(int size, qv::TColor color, const std::string& face, bool sizeDiffers, bool colorDiffers,
    bool faceDiffers, TRVSaveOptions saveOptions)
{
    std::string attributes;
    if (sizeDiffers)
        attributes += " size=" + GetHTMLIntValue(HTMLFontSize(size), saveOptions);
    if (colorDiffers)
        attributes += " color=" + ColorToHTMLColor(color, true);
    if (faceDiffers)
        attributes += " face=\"" + face + "\"";
    // With nothing to set there is no font element at all. The closing functions repeat the same
    // comparisons to know whether one was opened, so a new attribute has to be added to their
    // tests too.
    return attributes.empty() ? attributes : "<font" + attributes + ">";
}

// The tags of a font over a base, nested: the base's styles this font lacks are closed before
// the font element opens and opened again after it closes, so that every tag closes the last one
// opened. font: the font element's tag, empty when no attribute differs.
std::string OpenTagsOver(const std::string& font, qv::TFontStyles own, qv::TFontStyles base)
{
    std::string tags;
    // For an italic font over a bold base this closes b, opens font and then opens i.
    // CloseTagsOver mirrors it: it closes i, closes font and opens b again, which leaves the base
    // as it was.
    CloseStyles(tags, base & ~own);
    tags += font;
    OpenStyles(tags, own & ~base);
    return tags;
}

std::string CloseTagsOver(bool font, qv::TFontStyles own, qv::TFontStyles base)
{
    std::string tags;
    CloseStyles(tags, own & ~base);
    if (font)
        tags += "</font>";
    OpenStyles(tags, base & ~own);
    return tags;
}

}

// Without onlyDifferences all three font attributes are written and the base style counts as 0, so
// every style of the font is opened and none of the base is closed. The script tag comes last and
// is thus the innermost; whether the base has one is not considered.
std::string GetHTMLFontOpenTags(const TCustomRVFontInfo& textStyle, const TCustomRVFontInfo& baseStyle,
    bool onlyDifferences, TRVSaveOptions saveOptions)
{
    const std::string face = HTMLFontFace(textStyle.FontName, textStyle.Charset, StyleSheetCodePage(textStyle));
    const std::string font = FontAttributes(textStyle.Size, textStyle.Color, face,
        !onlyDifferences || textStyle.Size != baseStyle.Size, !onlyDifferences || textStyle.Color != baseStyle.Color,
        !onlyDifferences || !AnsiSameText(textStyle.FontName, baseStyle.FontName), saveOptions);
    std::string tags = OpenTagsOver(font, textStyle.Style, onlyDifferences ? baseStyle.Style : 0);
    if (const char* script = ScriptTag(textStyle))
        tags += "<" + std::string(script) + ">";
    return tags;
}

std::string GetHTMLFontCloseTags(const TCustomRVFontInfo& textStyle, const TCustomRVFontInfo& baseStyle,
    bool onlyDifferences)
{
    std::string tags;
    if (const char* script = ScriptTag(textStyle))
        tags += "</" + std::string(script) + ">";
    // Must be true exactly when GetHTMLFontOpenTags wrote a font element, which is why size,
    // colour and name are compared in the same way, the name with AnsiSameText.
    const bool font = !onlyDifferences || textStyle.Size != baseStyle.Size || textStyle.Color != baseStyle.Color
        || !AnsiSameText(textStyle.FontName, baseStyle.FontName);
    return tags + CloseTagsOver(font, textStyle.Style, onlyDifferences ? baseStyle.Style : 0);
}

// Does for a list marker what GetHTMLFontOpenTags does for text, but always writes differences
// only and no script tag. The code page for the face is taken from the base style's collection.
// useFace set to false leaves the font name out, and the closing function needs the same value.
std::string GetHTMLMarkerFontOpenTags(const qv::TFont& font, const TCustomRVFontInfo& baseStyle, bool useFace,
    TRVSaveOptions saveOptions)
{
    const std::string face = HTMLFontFace(font.Name, font.Charset, StyleSheetCodePage(baseStyle));
    const std::string fontTag = FontAttributes(font.GetSize(), font.Color, face, font.GetSize() != baseStyle.Size,
        font.Color != baseStyle.Color, useFace && !AnsiSameText(font.Name, baseStyle.FontName), saveOptions);
    return OpenTagsOver(fontTag, font.Style, baseStyle.Style);
}

std::string GetHTMLMarkerFontCloseTags(const qv::TFont& font, const TCustomRVFontInfo& baseStyle, bool useFace)
{
    const bool fontTag = font.GetSize() != baseStyle.Size || font.Color != baseStyle.Color
        || (useFace && !AnsiSameText(font.Name, baseStyle.FontName));
    return CloseTagsOver(fontTag, font.Style, baseStyle.Style);
}

// Takes over the font of style 0 but clears what is written as separate tags. With the result as
// the base, a bold style 0 differs from the body and so still gets its own b tag.
void AssignHTMLBodyFont(TCustomRVFontInfo& bodyFont, const TCustomRVFontInfo& style0)
{
    bodyFont.Assign(style0);
    bodyFont.Style = 0;
    bodyFont.SubSuperScriptType = rvsssNormal;
    bodyFont.VShift = 0;
}

std::string MarkerFontToCSS(const qv::TFont& font, bool withFamily, unsigned defaultCodePage)
{
    std::string css;
    if (font.Style & qv::fsBold)
        AppendWithBlank(css, "font-weight: bold;");
    if (font.Style & qv::fsItalic)
        AppendWithBlank(css, "font-style: italic;");
    const int size = font.GetSize();
    // Without a positive point size the height is written in pixels instead.
    if (size < 1)
        AppendWithBlank(css, "font-size: " + std::to_string(font.Height) + "px;");
    else
        AppendWithBlank(css, "font-size: " + std::to_string(size) + "pt;");
    if (withFamily) {
        // The names of these symbol fonts are not written; a list of ordinary families takes their
        // place.
        if (AnsiSameText(font.Name, "Symbol") || AnsiSameText(font.Name, "Wingdings"))
            AppendWithBlank(css, "font-family: 'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial';");
        else
            AppendWithBlank(css, "font-family: " + CSSQuotedFontName(font.Name, font.Charset, defaultCodePage) + ";");
    }
    // Both lines go into one declaration, because a second text-decoration would override the
    // first and one of the lines would be lost.
    std::string decoration;
    if (font.Style & qv::fsUnderline)
        AppendWithBlank(decoration, "underline");
    if (font.Style & qv::fsStrikeOut)
        AppendWithBlank(decoration, "line-through");
    if (!decoration.empty())
        AppendWithBlank(css, "text-decoration: " + decoration + ";");
    AppendWithBlank(css, "color: " + ColorToHTMLColor(font.Color, false) + ";");
    return css;
}

namespace {

// A CSS escape ends at the blank after its digits, which it takes in.
void AppendCSSEscape(std::string& text, unsigned c)
{
    // Room for the backslash, up to eight hex digits, the blank and the terminating zero, 11
    // characters in all. An apostrophe, code 39, is written as "\27 "; without the blank, a letter
    // "a" after it would be read as one more digit.
    char escape[12];
    std::snprintf(escape, sizeof escape, "\\%X ", c);
    text += escape;
}

bool CSSStringNeedsEscape(unsigned c, char quote)
{
    // The backslash and the surrounding quote would change where the string ends, and so can a
    // line break, one of the codes below 32. The three markup characters are escaped so that the
    // CSS can stand inside HTML. The other kind of quote needs no escape.
    return c == '\\' || c == static_cast<unsigned char>(quote) || c == '<' || c == '>' || c == '&' || c < 32;
}

// A font's name in the default code page: `ascii` appends the characters below 0x80, the code
// page's bytes (UTF-8 with utf8) stand for the others it holds, `other` appends the rest.
template <class Ascii, class Other>
std::string FontNameInCodePage(std::string_view name, int charset, unsigned defaultCodePage, bool utf8, Ascii ascii,
    Other other)
{
    // The name is read in the code page of its own charset but written in the default one, so it
    // passes through UTF-16.
    const TRVCodePage codePage = charset == qv::DEFAULT_CHARSET ? defaultCodePage : CharsetToCodePage(charset);
    const std::u16string wide = RawUnicodeToWideString(AnsiToRawUnicode(codePage, name));
    std::string result;
    for (size_t i = 0; i < wide.size(); ++i) {
        const size_t start = i;
        unsigned c = wide[i];
        // A surrogate pair is joined into one code point, so that an escape names one character
        // and not two halves. D840 DC00 gives 0x10000 + (0x40 << 10) + 0 = 0x20000. The increment
        // of i takes in the second half, and the view below is then two units long.
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800u) << 10) + (wide[++i] - 0xDC00u);
        if (c < 0x80) {
            ascii(result, c);
            continue;
        }
        const std::u16string_view letter(wide.data() + start, i + 1 - start);
        const TRVRawByteString raw = WideStringToRawUnicode(letter);
        // The UTF-8 test comes first, as UTF-8 holds every letter. Otherwise a letter is written
        // as bytes only if the default code page holds it, and the rest goes to the caller's
        // escape, so no letter is lost in the conversion.
        if (utf8)
            result += qv::Utf16ToUtf8(letter);
        else if (CodePageHolds(defaultCodePage, raw))
            result += RawUnicodeToAnsi(defaultCodePage, raw);
        else
            other(result, c);
    }
    return result;
}

} // namespace

// Works byte by byte: bytes from 0x80 up pass unchanged, so the result is in the same encoding as
// the text.
std::string CSSQuotedString(std::string_view text, char quote)
{
    std::string result(1, quote);
    for (unsigned char c : text) {
        if (CSSStringNeedsEscape(c, quote))
            AppendCSSEscape(result, c);
        else
            result += char(c);
    }
    return result + quote;
}

// The code page belongs to the owner of the style's collection. A style outside a collection, or
// in one without an owner, gives 0.
unsigned StyleSheetCodePage(const TCustomRVInfo& style)
{
    const TCustomRVInfos* collection = style.Collection();
    return collection && collection->Owner() ? collection->Owner()->DefCodePage : 0;
}

// The result is already escaped for an attribute value and must not be escaped again. Letters the
// code page lacks become decimal character references, which do not depend on the page's encoding.
std::string HTMLFontFace(std::string_view name, int charset, unsigned defaultCodePage)
{
    return FontNameInCodePage(
        name, charset, defaultCodePage, false,
        [](std::string& text, unsigned c) { text += EscapeHTMLAttribute(std::string(1, char(c))); },
        [](std::string& text, unsigned c) { text += "&#" + std::to_string(c) + ";"; });
}

std::string CSSQuotedFontName(std::string_view name, int charset, unsigned defaultCodePage, bool utf8)
{
    // A const char set from a constant can be read in the lambda below without a capture. A quote
    // known only at run time would have to be captured.
    const char quote = '\'';
    return quote
        + FontNameInCodePage(
            name, charset, defaultCodePage, utf8,
            [](std::string& text, unsigned c) {
                if (CSSStringNeedsEscape(c, quote))
                    AppendCSSEscape(text, c);
                else
                    text += char(c);
            },
            AppendCSSEscape)
        + quote;
}

std::string CSSCommentText(std::string_view text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A star followed by a slash would end the CSS comment early, so a blank is put after the
        // star; the slash itself is added in the next round.
        if (c == '*' && i + 1 < text.size() && text[i + 1] == '/')
            result += "* ";
        else if (c == '&')
            result += "&amp;";
        else if (c == '<')
            result += "&lt;";
        else if (c == '>')
            result += "&gt;";
        else
            result += c;
    }
    return result;
}

std::string GetHTMLCharsetName(int charset)
{
    switch (charset) {
    case 0: return "Windows-1252";
    case 128: return "shift_jis";
    case 129: return "EUC-KR";
    case 130: return "CP1361";
    case 134: return "gb2312";
    case 136: return "big5";
    case 161: return "Windows-1253";
    case 162: return "Windows-1254";
    case 163: return "Windows-1258";
    case 177: return "Windows-1255";
    case 178: return "Windows-1256";
    case 186: return "Windows-1257";
    case 204: return "Windows-1251";
    case 222: return "Windows-874";
    case 238: return "Windows-1250";
    case 255: return "ascii";
    // A charset not listed has no name here; a caller has to be ready for the empty string.
    default: return {};
    }
}

// Quotes are left alone, so the result suits the text between tags and not a quoted attribute
// value. Text that is already HTML code is returned unchanged.
std::string EscapeHTMLText(const std::string& text, bool isHTMLCode)
{
    if (isHTMLCode)
        return text;
    std::string result;
    result.reserve(text.size());
    // The loop header does not advance i, because a run of blanks is taken in one step. Browsers
    // collapse a run of plain blanks into one, hence the non-breaking ones; the plain blank at the
    // end still lets the line break there.
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == ' ') {
            // A run of n blanks: n - 1 non-breaking spaces and one blank.
            size_t end = i;
            while (end < text.size() && text[end] == ' ')
                ++end;
            for (size_t k = i + 1; k < end; ++k)
                result += "&nbsp;";
            result += ' ';
            i = end;
            continue;
        }
        switch (c) {
        case '&': result += "&amp;"; break;
        case '>': result += "&gt;"; break;
        case '<': result += "&lt;"; break;
        default: result += c; break;
        }
        ++i;
    }
    return result;
}

namespace {

// Entities of the Symbol font for codes 32 to 254; empty entries are dropped.
const std::array<std::string, 256>& SymbolTable()
{
    // Built once, at the first call, and shared by all later ones.
    static const std::array<std::string, 256> table = [] {
        std::array<std::string, 256> t;
        // Printable ASCII stands for itself first, and the entries below then overwrite the codes
        // where the font differs. Codes 127 to 160 are in neither step and stay empty.
        for (int c = 32; c <= 126; ++c)
            t[c] = std::string(1, char(c));
        const std::pair<int, const char*> entries[] = {{34, "forall"}, {36, "exist"}, {39, "?"}, {64, "cong"},
            {65, "Alpha"}, {66, "Beta"}, {67, "Chi"}, {68, "Delta"}, {69, "Epsilon"}, {70, "Phi"}, {71, "Gamma"},
            {72, "Eta"}, {73, "Iota"}, {74, "#977"}, {75, "Kappa"}, {76, "Lambda"}, {77, "Mu"}, {78, "Nu"},
            {79, "Omicron"}, {80, "Pi"}, {81, "Theta"}, {82, "Rho"}, {83, "Sigma"}, {84, "Tau"}, {85, "Upsilon"},
            {86, "sigmaf"}, {87, "Omega"}, {88, "Xi"}, {89, "Psi"}, {90, "Zeta"}, {92, "there4"}, {94, "perp"},
            {96, "-"}, {97, "alpha"}, {98, "beta"}, {99, "chi"}, {100, "delta"}, {101, "epsilon"}, {102, "#981"},
            {103, "gamma"}, {104, "eta"}, {105, "iota"}, {106, "phi"}, {107, "kappa"}, {108, "lambda"},
            {109, "mu"}, {110, "nu"}, {111, "omicron"}, {112, "pi"}, {113, "theta"}, {114, "rho"}, {115, "sigma"},
            {116, "tau"}, {117, "upsilon"}, {118, "#982"}, {119, "omega"}, {120, "xi"}, {121, "psi"},
            {122, "zeta"}, {161, "#978"}, {162, "prime"}, {163, "le"}, {164, "frasl"}, {165, "infin"},
            {166, "fnof"}, {167, "clubs"}, {168, "diams"}, {169, "hearts"}, {170, "spades"}, {171, "harr"},
            {172, "larr"}, {173, "uarr"}, {174, "rarr"}, {175, "darr"}, {176, "#176"}, {177, "plusmn"}, {178, "Prime"},
            {179, "ge"}, {180, "times"}, {181, "prop"}, {182, "part"}, {183, "#8226"}, {184, "divide"},
            {185, "ne"}, {186, "equiv"}, {187, "asymp"}, {188, "hellip"}, {189, "|"}, {190, "-"}, {191, "crarr"},
            {192, "alefsym"}, {193, "image"}, {194, "real"}, {195, "weierp"}, {196, "otimes"}, {197, "oplus"},
            {198, "empty"}, {199, "cap"}, {200, "cup"}, {201, "sup"}, {202, "supe"}, {203, "nsub"}, {204, "sub"},
            {205, "sube"}, {206, "isin"}, {207, "notin"}, {208, "ang"}, {209, "nabla"}, {210, "reg"},
            {211, "copy"}, {212, "trade"}, {213, "prod"}, {214, "radic"}, {215, "sdot"}, {216, "not"},
            {217, "and"}, {218, "or"}, {219, "hArr"}, {220, "lArr"}, {221, "uArr"}, {222, "rArr"}, {223, "dArr"},
            {224, "loz"}, {225, "lang"}, {226, "reg"}, {227, "copy"}, {228, "trade"}, {229, "sum"}, {230, "/"},
            {231, "|"}, {232, "\\"}, {233, "/"}, {234, "|"}, {235, "\\"}, {236, "/"}, {237, "{"}, {238, "\\"},
            {239, "|"}, {240, "euro"}, {241, "rang"}, {242, "int"}, {243, "#8992"}, {244, "|"}, {245, "#8993"},
            {246, "\\"}, {247, "|"}, {248, "/"}, {249, "\\"}, {250, "|"}, {251, "/"}, {252, "\\"}, {253, "}"},
            {254, "/"}};
        for (const auto& [code, entity] : entries)
            t[code] = entity;
        return t;
    }();
    return table;
}

void AppendSymbol(std::string& result, unsigned code)
{
    // Keeps the index inside the table and drops control codes, as well as the large values that
    // SymbolCharsToHTMLW can pass.
    if (code < 32 || code > 254)
        return;
    const std::string& entry = SymbolTable()[code];
    // The length tells the two kinds of entry apart: a longer one is the name or number of an
    // entity, a single character is meant literally. Code 97 holds "alpha" and gets the ampersand
    // and semicolon, code 50 gives a plain 2, and code 60 has to be escaped.
    if (entry.size() > 1)
        result += "&" + entry + ";";
    else if (entry == "<")
        result += "&lt;";
    else if (entry == ">")
        result += "&gt;";
    else if (entry == "&")
        result += "&amp;";
    else
        result += entry;
}

}

std::string SymbolCharsToHTML(std::string_view text)
{
    std::string result;
    for (unsigned char c : text)
        AppendSymbol(result, c);
    return result;
}

std::string SymbolCharsToHTMLW(const std::string& rawUnicode)
{
    std::string result;
    // Symbol characters may come shifted up into the private range from 0xF000. 0xF061 is brought
    // back to 0x61, which is 97, and gives the same entity as the plain byte.
    for (char16_t c : RawUnicodeToWideString(rawUnicode))
        AppendSymbol(result, c >= 0xF000 ? unsigned(c) - 0xF000 : unsigned(c));
    return result;
}

// Kind 1 gives an HTML title attribute, kind 2 the \o switch of an RTF field, and any other kind
// the bare text. An empty hint gives an empty string for all of them, so no empty attribute is
// written.
std::string MakeHintAttribute(int kind, std::string_view hint)
{
    if (hint.empty())
        return {};
    std::string text(hint);
    // Both kinds put the hint in double quotes, and a quote inside it would end the value early;
    // apostrophes take their place.
    if (kind == 1 || kind == 2)
        std::replace(text.begin(), text.end(), '"', '\'');
    if (kind == 1) {
        // An attribute value: the markup characters become entities as well.
        std::string escaped;
        for (char c : text)
            switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            default: escaped += c; break;
            }
        return "title=\"" + escaped + "\"";
    }
    if (kind == 2)
        return "\\o \"" + ReplaceRTFSpecialChars(text) + "\"";
    return text;
}

std::string MakeHTMLPath(std::string_view path, TRVSaveOptions saveOptions, unsigned codePage)
{
    std::string result(path);
    std::replace(result.begin(), result.end(), '\\', '/');
    // The code page matters only here: without rvsoUTF8 the path keeps the encoding it came in.
    if (saveOptions & rvsoUTF8)
        result = AnsiToUTF8(codePage, result);
    return result;
}

std::string GetXHTMLTagEnd(TRVSaveOptions saveOptions) { return (saveOptions & rvsoXHTML) ? " /" : ""; }

// XHTML allows no attribute without a value, so the name is repeated as the value.
std::string GetHTMLBooleanAttr(std::string_view name, TRVSaveOptions saveOptions)
{
    if (saveOptions & rvsoXHTML)
        return std::string(name) + "=\"" + std::string(name) + "\"";
    return std::string(name);
}

std::string GetHTMLIntValue(int value, TRVSaveOptions saveOptions)
{
    if (saveOptions & rvsoXHTML)
        return "\"" + std::to_string(value) + "\"";
    return std::to_string(value);
}

// Without XHTML the value is written as given, so a caller whose value needs quotes must pass them
// along.
std::string GetHTMLStrValue(std::string_view value, TRVSaveOptions saveOptions)
{
    if (!(saveOptions & rvsoXHTML))
        return std::string(value);
    // A value that already has its quotes does not get a second pair. The length test keeps a
    // single quote character from counting as both the first and the last.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
        return std::string(value);
    return "\"" + std::string(value) + "\"";
}

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}

std::string DecodeURLEscapes(std::string_view url, bool allowLineBreaks)
{
    std::string result;
    result.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i) {
        // Two more characters must follow the percent sign. An escape that is cut short or has a
        // wrong digit is not an error: the percent sign is copied, and the characters after it
        // follow as ordinary text.
        if (url[i] == '%' && i + 2 < url.size()) {
            const int high = HexDigit(url[i + 1]), low = HexDigit(url[i + 2]);
            if (high >= 0 && low >= 0) {
                const int byte = high * 16 + low;
                // Unless the caller allows them, escaped line breaks stay in their escaped form,
                // so decoding cannot split the text into lines.
                if (allowLineBreaks || (byte != 10 && byte != 13)) {
                    result += char(byte);
                    // Steps over the two digits, and the loop itself over the percent sign.
                    // Decoded characters are not looked at again: "%2541" gives "%41" and not "A".
                    i += 2;
                    continue;
                }
            }
        }
        result += url[i];
    }
    return result;
}

std::string EscapeRTFText(std::string_view text, bool isRTFCode, bool specials, unsigned codePage)
{
    static const char hex[] = "0123456789abcdef";
    std::string result;
    result.reserve(text.size());
    // A trail byte may be "\\", "{" or "}", and a lead or trail byte may be 0x95 or 0xA0: in a
    // double-byte code page none of them is RTF or a special character.
    const bool doubleByte = qv::IsDBCSCodePage(codePage);
    specials = specials && !doubleByte;
    for (size_t i = 0; i < text.size(); ++i) {
        // The cast is needed for the comparisons and for the hex digits below: with a signed char,
        // bytes from 0x80 up would be negative and give a negative index.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (doubleByte && qv::IsDBCSLeadByte(c, codePage)) {
            // A lead byte takes its trail byte with it, and both are written in hex, so a trail
            // byte that looks like a brace is never taken for one. The limit covers a text that
            // ends after a lead byte.
            const size_t end = std::min(i + 2, text.size());
            for (; i < end; ++i) {
                const unsigned char b = static_cast<unsigned char>(text[i]);
                result += "\\'";
                result += hex[b >> 4];
                result += hex[b & 15];
            }
            // The inner loop has stopped behind the character and the outer loop adds one more;
            // without this step the next byte would be skipped.
            --i;
            continue;
        }
        if (!isRTFCode && (c == '\\' || c == '{' || c == '}')) {
            result += '\\';
            result += char(c);
        } else if (c < 32 || c > 127) {
            // The blank after the bullet keyword ends it, so a letter that follows is not read as
            // part of the keyword. \~ is a control symbol and needs none. Other bytes are written
            // in hex: 0xE9 gives \'e9.
            if (specials && c == 0x95)
                result += "\\bullet ";
            else if (specials && c == 0xA0)
                result += "\\~";
            else {
                result += "\\'";
                result += hex[c >> 4];
                result += hex[c & 15];
            }
        } else {
            result += char(c);
        }
    }
    return result;
}

std::string EscapeRTFFieldText(std::string_view text)
{
    // The field instruction reads a backslash as "\\" and a brace as "\{"; written as RTF text
    // that is four backslashes, and three and the brace (a brace standing for itself in RTF).
    std::string result;
    // Backslashes and braces are dealt with here, so the remaining characters go to EscapeRTFText
    // as RTF code, which only turns those outside 32 to 127 into hex.
    for (char c : text) {
        if (c == '\\')
            result += "\\\\\\\\";
        else if (c == '{' || c == '}') {
            result += "\\\\\\";
            result += c;
        } else
            result += EscapeRTFText(std::string_view(&c, 1), true, false);
    }
    return result;
}

// Loses information on purpose of plain output: backslash and braces become underscores instead of
// being escaped, so "a{b}" gives "a_b_". The result can neither open a group nor start a control
// word.
std::string ReplaceRTFSpecialChars(std::string_view text)
{
    std::string replaced(text);
    for (char& c : replaced)
        if (c == '\\' || c == '{' || c == '}')
            c = '_';
    return EscapeRTFText(replaced, true, false);
}

// Tests each byte by itself, so the name keeps its length in bytes. Different texts can end in the
// same name: "a b" and "a-b" both give "a_b".
std::string RTFBookmarkName(std::string_view text)
{
    std::string name(text);
    for (char& c : name) {
        const std::u16string wide = qv::CodePageToUtf16(std::string_view(&c, 1), 0);
        if (wide.size() != 1 || !IsCharAlphaNumericW(wide[0]))
            c = '_';
    }
    return name;
}

void RTFWriteUnicodeText(TStream& stream, const std::string& rawUnicode, unsigned codePage, bool withFallback,
    bool isRTFCode)
{
    static const std::pair<char16_t, const char*> keywords[] = {{0x2022, "\\bullet "}, {0x00A0, "\\~"},
        {0x00AD, "\\-"}, {0x2002, "\\enspace "}, {0x2003, "\\emspace "}, {0x2005, "\\qmspace "},
        {0x2013, "\\endash "}, {0x2014, "\\emdash "}, {0x2018, "\\lquote "}, {0x2019, "\\rquote "},
        {0x201C, "\\ldblquote "}, {0x201D, "\\rdblquote "}};
    std::string out;
    for (char16_t unit : RawUnicodeToWideString(rawUnicode)) {
        if (unit >= 1 && unit <= 127) {
            const char c = char(unit);
            out += EscapeRTFText(std::string_view(&c, 1), isRTFCode, true);
            continue;
        }
        if (!isRTFCode) {
            auto it = std::find_if(std::begin(keywords), std::end(keywords),
                [unit](const auto& k) { return k.first == unit; });
            if (it != std::end(keywords)) {
                out += it->second;
                continue;
            }
        }
        std::string fallback;
        if (withFallback) {
            fallback = RawUnicodeToAnsi(codePage, WideStringToRawUnicode(std::u16string(1, unit)));
            if (fallback.size() != 1)
                out += "\\uc" + std::to_string(fallback.size());
        }
        out += "\\u" + std::to_string(static_cast<std::int16_t>(unit)) + " ";
        if (withFallback) {
            if (!fallback.empty())
                out += EscapeRTFText(fallback, false, fallback.size() == 1, codePage);
            if (fallback.size() != 1)
                out += "\\uc1 ";
        }
    }
    stream.WriteString(out);
}

// RTF tables shared by the writer and the list markers.

int TRVRTFFontTable::Find(const std::string& fontName, int charset) const
{
    for (int i = 0; i < Count(); ++i) {
        const TRVRTFFontTableItem* item = Get(i);
        // The charset is part of the key: the same font name with two charsets makes two entries.
        // The index found is the number written after \f, so the order of the entries must not
        // change once text refers to them.
        if (item->Charset == charset && qv::AnsiSameText(item->FontName, fontName))
            return i;
    }
    return -1;
}

// Returns the index of the entry, whether found or new. Since names are compared without regard to
// case, the spelling added first is the one that stays.
int TRVRTFFontTable::AddUnique(const std::string& fontName, int charset)
{
    const int index = Find(fontName, charset);
    if (index >= 0)
        return index;
    auto item = std::make_unique<TRVRTFFontTableItem>();
    item->FontName = fontName;
    item->Charset = charset;
    return Add(std::move(item));
}

namespace RTFWriter {

int ColorNumber(const TRVColorList& colors, qv::TColor color)
{
    const int index = colors.IndexOf(color);
    // A colour not in the list gives 0, the same as the first entry. WriteRTFMarkerFont asks the
    // list directly, because it leaves the colour out in that case.
    return index < 0 ? 0 : index;
}

} // namespace RTFWriter

// Tries the marker font's own charset first, then the default code page of the style, then that of
// the system. A level without a font counts as having the default charset.
unsigned RTFMarkerCodePage(const TRVListLevel& level, const TRVStyle& rvStyle)
{
    const int charset = level.FontOrNull() ? level.FontOrNull()->Charset : qv::DEFAULT_CHARSET;
    if (charset == qv::SYMBOL_CHARSET)
        return 1252;
    // A code page of 0 means that the charset does not decide, and the test then falls through to
    // the defaults below.
    if (const TRVCodePage codePage = charset == qv::DEFAULT_CHARSET ? 0 : CharsetToCodePage(charset))
        return codePage;
    return rvStyle.DefCodePage ? rvStyle.DefCodePage : qv::AnsiCodePage();
}

// Writes control words only, without a group around them or a blank at the end. The caller has to
// end the last one before any text follows, or letters and digits would be read as part of it.
void WriteRTFMarkerFont(TStream& stream, const qv::TFont& font, const TRVRTFFontTable& fontTable,
    const TRVStyle& rvStyle, const TRVColorList& colors)
{
    std::string out;
    const int fontNo = fontTable.Find(font.Name, font.Charset);
    if (fontNo >= 0)
        out += "\\f" + std::to_string(fontNo);
    if (font.Style & qv::fsBold)
        out += "\\b";
    if (font.Style & qv::fsItalic)
        out += "\\i";
    if (font.Style & qv::fsUnderline)
        out += "\\ul";
    if (font.Style & qv::fsStrikeOut)
        out += "\\strike";
    // RTF gives font sizes in half points, so size 10 is written as \fs20.
    out += "\\fs" + std::to_string(font.GetSize() * 2);
    // The language is written only where the marker's charset differs from that of text style 0,
    // and not for the default charset, which names no language. The count is tested first, as
    // there may be no style 0.
    if (font.Charset != qv::DEFAULT_CHARSET && rvStyle.TextStyles().Count() > 0
        && font.Charset != rvStyle.TextStyles()[0].Charset) {
        const int language = CharsetToLanguage(font.Charset);
        if (language != 0)
            out += "\\lang" + std::to_string(language);
    }
    if (font.Color != qv::clWindowText) {
        const int colorNo = colors.IndexOf(font.Color);
        if (colorNo >= 0)
            out += "\\cf" + std::to_string(colorNo);
    }
    stream.WriteString(out);
}

// The custom function can only add to what counts as a URL: when it returns false, the built-in
// prefixes are still tried. An unset function is skipped.
bool IsURL(std::string_view text)
{
    if (RVIsCustomURL && RVIsCustomURL(text))
        return true;
    std::string lower(text);
    // Lowers only A to Z, so the result does not depend on the locale.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    static const char* prefixes[] = {"http://", "ftp://", "file://", "gopher://", "mailto:", "https://", "news:",
        "telnet:", "wais:", "www.", "ftp."};
    for (const char* prefix : prefixes) {
        const std::string_view p(prefix);
        if (lower.size() > p.size() && lower.compare(0, p.size(), p) == 0)
            return true;
    }
    return false;
}

bool IsEmailAddress(std::string_view text)
{
    const size_t at = text.find('@');
    if (at == std::string_view::npos)
        return false;
    const size_t dot = text.rfind('.');
    return dot != std::string_view::npos && dot > at;
}
