// Text helpers of the rich-text library: stored item text (8-bit or raw UTF-16), code-page
// conversions, line-break classes, display preparation, HTML text and text-file detection.
#pragma once

#include "platform/Graphics.h"
#include "richtext/core/Forward.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Stored item text: 8-bit text in a code page, or "raw Unicode": UTF-16 code units held as bytes,
// low byte first (so the byte length is even).
namespace qv {
class Canvas;
}

using TRVRawByteString = std::string;
using TRVCodePage = unsigned;
using TRVUnicodeChar = char16_t;

// Bit of the item option set (passed as Flags) that marks UTF-16 text.
constexpr unsigned rvItemUnicodeFlag = 8;

// The platform offers the wide-character text functions (always, on this platform).
extern bool WideApiAvailable;
// The system is of the NT family: formatting and caret stepping treat UTF-16 text in whole
// character clusters, and the fast font cache may be chosen. True on this platform; tests clear
// it to reach the other branches.
extern bool IsNTPlatform;

// Raises EZozaRizaError "Can't perform Unicode operation" for an odd byte length of UTF-16 text.
void CheckUnicodeByteLength(size_t byteLength);

// Item text; positions and counts in characters, positions from 1. Out-of-range parts are clipped.
int GetItemTextLength(const TRVRawByteString& text, unsigned flags);
TRVRawByteString CopyItemText(const TRVRawByteString& text, int from, int count, unsigned flags);
// The bytes CopyItemText copies, in place.
std::string_view ItemTextPart(const TRVRawByteString& text, int from, int count, unsigned flags);
void DeleteItemText(TRVRawByteString& text, int from, int count, unsigned flags);
// Inserts before the character at position (position past the end appends).
void InsertItemText(const TRVRawByteString& inserted, TRVRawByteString& text, int position, unsigned flags);
// True when the character at position is U+0020; false outside the text.
bool IsSpaceAt(const TRVRawByteString& text, int position, unsigned flags);

// Conversions. A code page the system cannot use falls back to the ANSI code page, then to "?".
TRVRawByteString AnsiToRawUnicode(TRVCodePage codePage, std::string_view text);
std::string RawUnicodeToAnsi(TRVCodePage codePage, const TRVRawByteString& text);
std::string AnsiToUTF8(TRVCodePage codePage, std::string_view text);
TRVRawByteString KeyboardAnsiToRawUnicode(std::string_view text);
std::u16string RawUnicodeToWideString(const TRVRawByteString& text);
// The units start .. start + count - 1 of stored UTF-16, cut at the text's end.
std::u16string RawUnicodeRangeToWideString(const TRVRawByteString& text, size_t start, size_t count);
// The same appended to `wide`, in its storage.
void AppendRawUnicodeRange(std::u16string& wide, const TRVRawByteString& text, size_t start, size_t count);
TRVRawByteString WideStringToRawUnicode(std::u16string_view text);
// Always false, so that callers keep such text in UTF-16.
bool CanConvertToCodePage(TRVCodePage codePage, const TRVRawByteString& text);
// True when UTF-16 text converts to 8-bit text of the code page and back unchanged (with the
// conversions' fallbacks): an 8-bit item in that code page keeps every character of it. True for
// empty text.
bool CodePageHolds(TRVCodePage codePage, const TRVRawByteString& rawUnicode);
// Steps over a leading byte-order mark; a reversed mark (U+FFFE) also swaps the bytes of the
// remaining count - 1 characters. Nothing with count 0.
void HandleUnicodeBOM(TRVUnicodeChar*& text, int count);
TRVCodePage CharsetToCodePage(int charset);
// The charset whose 8-bit text is in this code page (ANSI_CHARSET for 1252); -1 when no charset
// has it (0, 1 and 2 stand for the ANSI, OEM and Macintosh code pages, which no charset names).
int CodePageToCharset(TRVCodePage codePage);
int CharsetToLanguage(int charset);
// The locale identifier of a primary language with the default sublanguage and sort order.
unsigned MakeDefaultLcid(unsigned primaryLanguage);
TRVCodePage GetKeyboardCodePage();
unsigned GetKeyboardLanguageId();
// 0: odd length, 1: UTF-16, 2: 8-bit text, 3: empty file, 4: cannot be opened or read.
int DetectTextFileKind(const std::string& fileName);
// Text in UTF-8 as UTF-16: bytes that are valid UTF-8 (no overlong form, no surrogate, nothing
// above U+10FFFF, no sequence cut off) and hold a byte above 127, a leading byte-order mark
// stepped over and every zero byte made "?". nullopt for anything else, plain ASCII included
// (8-bit text reads it the same), as Windows-1250 text is almost never valid UTF-8.
std::optional<std::u16string> DecodeUtf8Text(std::string_view bytes);
// The same for a file's bytes; nullopt also when it cannot be read.
std::optional<std::u16string> ReadUtf8TextFile(const std::string& fileName);

// Measuring on a canvas; the zero-width characters U+200B, U+200D and U+2060 take no room.
// Width in pixels of stored text.
int GetItemTextWidth(const TRVRawByteString& text, const qv::Canvas& canvas, unsigned flags);
// Size of UTF-16 text with zero-width characters counted as zero.
qv::TSize GetTextExtentW(const qv::Canvas& canvas, std::u16string_view text);
// How many characters of stored text fit in maxExtent (fit) and the extent after each
// (extents, when given, room for every character); size is the canvas's measure of the text.
void GetTextExtentExPtr(const qv::Canvas& canvas, const TRVRawByteString& text, qv::TSize& size, unsigned flags,
    int* extents, int& fit, int maxExtent);
// The same for UTF-16 text held as such.
void GetTextExtentExPtrW(const qv::Canvas& canvas, std::u16string_view wide, qv::TSize& size, int* extents, int& fit,
    int maxExtent);
void GetTextExtentEx(const qv::Canvas& canvas, const TRVRawByteString& text, int maxExtent, unsigned flags,
    int* extents, int& fit);

// Right-to-left layout through the platform's character placement. Each fails (false, outputs
// not to be used) when the placed width differs from expectedWidth by more than 1 pixel or the
// placement reports no height; callers then measure left to right.
// positions: count + 1 entries, the x of every caret position.
bool GetBiDiCaretPositions(const qv::Canvas& canvas, const TRVRawByteString& text, int* positions, int expectedWidth,
    unsigned flags);
// left and right x of the characters from .. from + count - 1 (from 1).
bool GetBiDiSelectionBounds(const qv::Canvas& canvas, const TRVRawByteString& text, int from, int& right, int& left,
    int expectedWidth, unsigned flags, int count);
// Glyph indexes in visual order and their advances.
bool GetBiDiGlyphs(const qv::Canvas& canvas, const TRVRawByteString& text, std::vector<int>& advances,
    int& glyphCount, int expectedWidth, unsigned flags, std::vector<std::uint32_t>& glyphs);
// Draws the characters from .. to (from 1) of the placed text at (x, y), each exactly once, in
// runs clipped to and filled behind their rectangles; true when they were drawn.
bool DrawBiDiTextPart(int x, int y, int expectedWidth, bool enabled, unsigned flags, int from, int to,
    const qv::Canvas& measureCanvas, qv::Canvas& drawCanvas, const TRVRawByteString& text, int height);

// Searching: pointer to the first occurrence among count characters, or nullptr.
const TRVUnicodeChar* FindWideChar(const TRVUnicodeChar* text, TRVUnicodeChar ch, int count);
// Zero-terminated strings; nullptr when either is null or empty or the substring is longer.
const TRVUnicodeChar* StrPosW(const TRVUnicodeChar* text, const TRVUnicodeChar* sub);

// Line breaking: classes 0 (OP) to 19 (CM), in the order of the pair table.
enum TRVLineBreakClass : std::uint8_t {
    rvlbOP, rvlbCL, rvlbQU, rvlbGL, rvlbNS, rvlbEX, rvlbSY, rvlbIS, rvlbPR, rvlbPO,
    rvlbNU, rvlbAL, rvlbID, rvlbIN, rvlbHY, rvlbBA, rvlbBB, rvlbB2, rvlbZW, rvlbCM
};
// 0 a break is allowed, 1 only with blanks between, 2 no break. Row: class before; column: after.
extern const std::uint8_t LineBreakPairTable[20][20];
int GetLineBreakClass(TRVUnicodeChar ch);
// `index` is an offset into text (within it). Returns the offset of the last character before the
// nearest break opportunity before index, or -1 for none.
int FindLineBreakBefore(const TRVUnicodeChar* text, int index, bool skipBlank);

// Switch of shown special characters: bit 0 blanks, bit 1 no-break spaces, bit 3 soft hyphens.
extern std::uint8_t RVVisibleSpecialCharacters;

// The text of an item in its text style as it is drawn (upper-cased for all-caps, soft hyphens
// turned into U+200B or U+00AC, zero-width characters removed on request). 8-bit text is in
// codePage (0: the ANSI code page), the code page of the item's style, and upper-cased in it.
TRVRawByteString PrepareTextForDisplay(const TRVRawByteString& text, const TFontInfo& style,
    bool keepLast, bool removeZeroWidth, bool showSpecial, TRVCodePage codePage);

// HTML text of raw Unicode: 8-bit with character references, or UTF-8.
std::string RawUnicodeToHTML(const TRVRawByteString& text, bool isHTMLCode);
std::string RawUnicodeToUTF8HTML(const TRVRawByteString& text, bool isHTMLCode);

// The code page of an HTML page written in UTF-8, and of one that names no charset (whose text
// keeps to ASCII).
constexpr TRVCodePage rvHTMLPageUTF8 = 65001;
constexpr TRVCodePage rvHTMLPageASCII = 20127;
// 8-bit HTML in a code page (0: the ANSI code page) as a page in pageCodePage holds it: in UTF-8
// on a UTF-8 page, as it is on a page of the same code page, and otherwise with every character
// beyond ASCII as a numeric character reference, one for each character, also beyond the basic
// plane. With css, where a style element does not read references, a CSS escape instead.
std::string AnsiHTMLToPage(TRVCodePage codePage, std::string_view html, TRVCodePage pageCodePage, bool css = false);

// Upper-casing of 8-bit text in the ANSI code page and of UTF-16 text.
std::string AnsiUpperCase(std::string_view text);
// Upper-casing of 8-bit text in the code page (0: the ANSI code page), character by character, so
// that the result has the text's length and each character its bytes: a character whose capital
// the code page lacks or holds in another number of bytes, and bytes that are no character of
// the page (a lead byte without its trail byte), stay as they are.
std::string CodePageUpperCase(std::string_view text, TRVCodePage codePage);
std::u16string WideUpperCase(std::u16string_view text);
std::string AnsiLowerCase(std::string_view text);
// Letter or digit by the character tables of the system locale.
bool IsCharAlphaNumericW(char16_t c);
// Case-insensitive equality by ANSI rules.
bool AnsiSameText(std::string_view a, std::string_view b);
