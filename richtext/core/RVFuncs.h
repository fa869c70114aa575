// Shared helpers of the rich-text library: scaling between screen and device pixels, colour
// modes, line patterns, tags, small text utilities, numbering texts, HTML and RTF text, and the
// RTF tables that the writer and the list markers share.
#pragma once

#include "platform/Graphics.h"
#include "richtext/core/Forward.h"
#include "richtext/core/RVClasses.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qv {
class Bitmap;
class Canvas;
}

// Screen and device resolutions (pixels per inch), and the document's left edge on the device.
struct TRVScreenAndDevice {
    int ppixScreen = 96;
    int ppiyScreen = 96;
    int ppixDevice = 96;
    int ppiyDevice = 96;
    int LeftMargin = 0;
};

// Colour handling when printing.
enum TRVColorMode { rvcmColor, rvcmPrinterColor, rvcmGrayScale, rvcmBlackAndWhite, rvcmBlackOnWhite };

// Save options of the exporters; the helpers here read these two bits.
using TRVSaveOptions = unsigned;
constexpr TRVSaveOptions rvsoXHTML = 1u << 13;
constexpr TRVSaveOptions rvsoUTF8 = 1u << 14;

// An item tag: an integer, or, in documents that store string tags, an 8-bit text (absent = nil).
struct TRVTag {
    int Value = 0;
    std::optional<std::string> Text;

    static TRVTag FromInt(int value) { return TRVTag{value, std::nullopt}; }
    static TRVTag FromText(std::string text) { return TRVTag{0, std::move(text)}; }
    friend bool operator==(const TRVTag&, const TRVTag&) = default;
};

// Windows MulDiv: a * b / c rounded half away from zero; -1 on a zero divisor or overflow.
int RVMulDiv(int a, int b, int c);
// Nearest integer, halves to the even neighbour.
int RVRound(double value);

// Resolution.
int ScreenToDeviceX(int length, const TRVScreenAndDevice* sad);
int ScreenToDeviceY(int length, const TRVScreenAndDevice* sad);
int DeviceToScreenX(int length, const TRVScreenAndDevice* sad);
int DeviceToScreenY(int length, const TRVScreenAndDevice* sad);
void DeviceToScreenRect(qv::TRect& rect, const TRVScreenAndDevice* sad);
// The screen's vertical pixels per inch, or the override when it is above 0.
int GetScreenPixelsPerInch();
extern int RVScreenPixelsPerInchOverride;
// Left <= x < left + width and top <= y < top + height.
bool PointInBounds(int x, int y, int left, int top, int width, int height);

// Line width of an underline for a font size: 1 up to 22 points, then (size - 23) div 15 + 2.
int UnderlineThicknessForSize(int fontSize);

// Colours.
int ColorLuminance(qv::TColor color);
qv::TColor ColorToGray(qv::TColor color);
qv::TColor SystemColorToPrintColor(qv::TColor color);
qv::TColor ConvertColorForMode(qv::TColor color, TRVColorMode colorMode);
qv::TColor ConvertBackColorForMode(qv::TColor color, TRVColorMode colorMode);

// Tags and text.
TRVTag CopyTag(const TRVTag& tag, bool tagsArePChars);
bool TagsAreEqual(const TRVTag& tag1, const TRVTag& tag2, bool tagsArePChars);
std::string ReplaceTabsWithSpaces(const std::string& text, int count);
std::string ReplaceTabsWithSpacesW(const std::string& rawUnicode, int count);
// Replaces every occurrence in one pass: the search continues after the inserted text, so
// newText may contain oldText. Nothing for an empty oldText.
void ReplaceAllSubstrings(std::string& text, std::string_view oldText, std::string_view newText);
void ReplaceAllSubstringsOnce(std::string& text, std::string_view oldText, std::string_view newText);
// 1-based position of ch among the first count characters; 0 when absent or text is null.
int FindCharInFirst(const char* text, char ch, int count);
void AppendWithSeparator(std::string& text, std::string_view part, std::string_view separator);
void AppendWithBlank(std::string& text, std::string_view part);
int IntSign(int value);
// Two thirds of a font size, rounded.
int SubSuperScriptSize(int size);
// "?" for 0 or less.
std::string RomanNumber(int value);
// Bijective base 26 in capitals; empty for 0 or less.
std::string AlphaNumber(int value);

// HTML.
int HTMLFontSize(int points);
// Empty for clNone; "#rrggbb" (clWindowText as black), in double quotes when quoted.
std::string ColorToHTMLColor(qv::TColor color, bool quoted);
// "transparent" for clNone.
std::string ColorToCSSColor(qv::TColor color);
// The font, style and script tags of a text style; with onlyDifferences only what differs from
// the base, the base's styles the text style lacks closed around the font element (and opened
// again by the closing tags), so that the tags nest within what the base opened.
std::string GetHTMLFontOpenTags(const TCustomRVFontInfo& textStyle, const TCustomRVFontInfo& baseStyle,
    bool onlyDifferences, TRVSaveOptions saveOptions);
std::string GetHTMLFontCloseTags(const TCustomRVFontInfo& textStyle, const TCustomRVFontInfo& baseStyle,
    bool onlyDifferences);
std::string GetHTMLMarkerFontOpenTags(const qv::TFont& font, const TCustomRVFontInfo& baseStyle, bool useFace,
    TRVSaveOptions saveOptions);
std::string GetHTMLMarkerFontCloseTags(const qv::TFont& font, const TCustomRVFontInfo& baseStyle, bool useFace);
// What the attribute dialect's page (or table cell, or note) sets around its text: text style 0's
// font, its size, colour and face. Its styles and vertical position are written with each text,
// which keeps every tag inside the paragraph, link or span that holds the text.
void AssignHTMLBodyFont(TCustomRVFontInfo& bodyFont, const TCustomRVFontInfo& style0);
// defaultCodePage: the style sheet's, the code page of the page text the CSS is written in.
std::string MarkerFontToCSS(const qv::TFont& font, bool withFamily, unsigned defaultCodePage);
// A CSS string in the quotes given; \, the quote and the characters markup would take (< > &)
// and control characters become CSS escapes, so the string stays one string in any page.
std::string CSSQuotedString(std::string_view text, char quote = '\'');
// The default code page of the style sheet that holds the style (0, the system's ANSI code page,
// for a style in none).
unsigned StyleSheetCodePage(const TCustomRVInfo& style);
// A font's name, 8-bit in the code page of the font's character set (as a document gives it;
// the default code page for the default character set), for the HTML writers, which take the
// text of a page as text of the style sheet's default code page: the letters that code page
// holds as its bytes (or all in UTF-8, with utf8), every other one beyond ASCII as a character
// reference in an attribute's value (escaped as EscapeHTMLAttribute escapes) or a CSS escape in
// a quoted CSS string (as CSSQuotedString quotes).
std::string HTMLFontFace(std::string_view name, int charset, unsigned defaultCodePage);
std::string CSSQuotedFontName(std::string_view name, int charset, unsigned defaultCodePage, bool utf8 = false);
// Text for a CSS comment: "*/" cannot end the comment early, and < > & become entities so that
// an XHTML style element stays well-formed.
std::string CSSCommentText(std::string_view text);
// Empty for an unknown charset.
std::string GetHTMLCharsetName(int charset);
std::string EscapeHTMLText(const std::string& text, bool isHTMLCode);
// Symbol-font text through the entity table; bytes without an entry are dropped.
std::string SymbolCharsToHTML(std::string_view text);
// Raw Unicode; raises EZozaRizaError "Can't perform Unicode operation" for an odd length.
std::string SymbolCharsToHTMLW(const std::string& rawUnicode);
// Kind 1: an HTML title attribute; kind 2: an RTF field switch; other kinds: the hint itself.
std::string MakeHintAttribute(int kind, std::string_view hint);
std::string MakeHTMLPath(std::string_view path, TRVSaveOptions saveOptions, unsigned codePage);
std::string GetXHTMLTagEnd(TRVSaveOptions saveOptions);
std::string GetHTMLBooleanAttr(std::string_view name, TRVSaveOptions saveOptions);
std::string GetHTMLIntValue(int value, TRVSaveOptions saveOptions);
std::string GetHTMLStrValue(std::string_view value, TRVSaveOptions saveOptions);
std::string DecodeURLEscapes(std::string_view url, bool allowLineBreaks);

// RTF.
// 8-bit text in the code page (0: the ANSI code page) as RTF text: \ { } escaped unless the text
// is RTF code, bytes outside printable ASCII as \'xx, with specials the bullet and the no-break
// space of a single-byte code page as their keywords. Both bytes of a double-byte character are
// written as \'xx.
std::string EscapeRTFText(std::string_view text, bool isRTFCode, bool specials, unsigned codePage = 0);
std::string EscapeRTFFieldText(std::string_view text);
std::string ReplaceRTFSpecialChars(std::string_view text);
// A bookmark name (8-bit, ANSI code page) as RTF names bookmarks: each byte that is no letter or
// digit of the code page replaced by "_". Not escaped.
std::string RTFBookmarkName(std::string_view text);
void RTFWriteUnicodeText(TStream& stream, const std::string& rawUnicode, unsigned codePage, bool withFallback,
    bool isRTFCode);
// One font of the font table of an RTF write.
class TRVRTFFontTableItem {
public:
    std::string FontName;
    int Charset = 0;
};

// The font table of one RTF write: every font name and character set once, in the order added.
class TRVRTFFontTable : public TRVList<TRVRTFFontTableItem> {
public:
    // The first entry with the name (compared ignoring case) and the character set; -1 when none.
    int Find(const std::string& fontName, int charset) const;
    // Find, else append; the entry's index.
    int AddUnique(const std::string& fontName, int charset);
};

// The character keywords of a list level's font: "\f" (when the font is in the table), "\b",
// "\i", "\ul", "\strike", "\fs" in half points, "\lang" for a character set other than text
// style 0's, and "\cf" unless the colour is clWindowText (when the colour is in the list).
void WriteRTFMarkerFont(TStream& stream, const qv::TFont& font, const TRVRTFFontTable& fontTable,
    const TRVStyle& rvStyle, const TRVColorList& colors);
// The code page in which RTF readers take the 8-bit texts of a list level (its level text, its
// markers' text), which are written in its font: the charset's, the document's (\ansicpg) for
// DEFAULT_CHARSET, an unknown charset or no font, 1252 (single bytes) for a symbol font.
unsigned RTFMarkerCodePage(const TRVListLevel& level, const TRVStyle& rvStyle);


namespace RTFWriter {
// The colour's index in the colour table of an RTF write; 0 (automatic) when it is not there.
int ColorNumber(const TRVColorList& colors, qv::TColor color);
} // namespace RTFWriter

// Links. The test hook (unset in this program) may accept a text as a URL.
extern std::function<bool(std::string_view)> RVIsCustomURL;
bool IsURL(std::string_view text);
bool IsEmailAddress(std::string_view text);

// Drawing. The line runs from left to right centred on y, thickness pixels thick, in one of six
// patterns (0 solid, 1 dotted, 2 dashed, 3 long dashed, 4 dash-dot, 5 dash-dot-dot); a non-zero
// patternLength is in 96-dpi units, scaled to the canvas font's resolution.
void DrawLineWithStyle(qv::Canvas& canvas, qv::TColor color, int pattern, int thickness, int left, int right, int y,
    int patternLength);
// A picture at (x, y); a negative width or height means the picture's own; with a resolution
// record both are converted from screen to device pixels. With stretch the canvas stretches it
// into the rectangle; without, the pixels are copied opaquely (SRCCOPY), scaled to it.
void DrawGraphicScaled(qv::Canvas& canvas, int x, int y, int width, int height, const TRVScreenAndDevice* sad,
    const qv::Bitmap& bitmap, bool stretch);
// The outline metrics of the canvas's current font; nullopt for a font without them.
std::optional<qv::TOutlineTextMetric> GetOutlineTextMetricsOf(const qv::Canvas& canvas);
// Device values from the canvas's device, screen values from the screen.
void GetScreenAndDeviceResolution(TRVScreenAndDevice& sad, qv::Canvas& canvas);
