// Colours, fonts, pens, brushes and the geometry records that every drawing call takes by value.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// ---------------------------------------------------------------------------------------------
// Geometry

struct TPoint {
    int X = 0;
    int Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TSize {
    int cx = 0;
    int cy = 0;
    friend bool operator==(const TSize&, const TSize&) = default;
};

// A rectangle whose right and bottom edges lie outside it, as GDI counts them.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    int Width() const { return Right - Left; }
    int Height() const { return Bottom - Top; }
    // True when the rectangle holds no pixel (width or height 0 or below).
    bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    bool Contains(int x, int y) const { return x >= Left && x < Right && y >= Top && y < Bottom; }
    friend bool operator==(const TRect&, const TRect&) = default;
};

inline TRect Rect(int left, int top, int right, int bottom) { return TRect{left, top, right, bottom}; }
inline TRect Bounds(int left, int top, int width, int height) { return TRect{left, top, left + width, top + height}; }
// The common part of two rectangles; an empty rectangle (all zero) when they do not meet.
TRect IntersectRect(const TRect& a, const TRect& b);
// The smallest rectangle holding both; an empty one does not count.
TRect UnionRect(const TRect& a, const TRect& b);

// ---------------------------------------------------------------------------------------------
// Colours

// 0x00BBGGRR for an RGB colour; 0xFF0000nn for system colour nn; clNone and clDefault are
// special values. Signed, as stored files keep it.
using TColor = std::int32_t;

constexpr TColor RGB(int r, int g, int b)
{
    return TColor((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;
// What GetPixel answers for a pixel that cannot be read (CLR_INVALID).
constexpr TColor clInvalid = TColor(0xFFFFFFFFu);

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clLtGray = 0xC0C0C0;
constexpr TColor clDkGray = 0x808080;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clMoneyGreen = 0xC0DCC0;
constexpr TColor clSkyBlue = 0xF0CAA6;
constexpr TColor clCream = 0xF0FBFF;
constexpr TColor clMedGray = 0xA4A0A0;

constexpr TColor SystemColor(int index) { return TColor(0xFF000000u | unsigned(index)); }
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);
constexpr TColor clHotLight = SystemColor(26);
constexpr TColor clGradientActiveCaption = SystemColor(27);
constexpr TColor clGradientInactiveCaption = SystemColor(28);
constexpr TColor clMenuHighlight = SystemColor(29);
constexpr TColor clMenuBar = SystemColor(30);

constexpr bool IsSystemColor(TColor c) { return (std::uint32_t(c) & 0xFF000000u) == 0xFF000000u; }

// The RGB value of a colour: system colours come from a fixed table (the classic Windows
// scheme, so pictures do not depend on the desktop); clNone gives white, clDefault black;
// an unknown system colour index gives black. Other colours lose their high byte.
TColor ColorToRGB(TColor color);

// Colour names as the class library writes them ("clRed", "clBtnFace"), else "$00BBGGRR"
// in hexadecimal with eight digits.
std::string ColorToString(TColor color);
// Every colour name with its colour, in the order of that table.
std::vector<std::pair<std::string, TColor>> ColorIdentifiers();

// ---------------------------------------------------------------------------------------------
// Fonts

// Character sets of a font (LOGFONT lfCharSet).
constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;
constexpr int SYMBOL_CHARSET = 2;
constexpr int MAC_CHARSET = 77;
constexpr int SHIFTJIS_CHARSET = 128;
constexpr int HANGEUL_CHARSET = 129;
constexpr int JOHAB_CHARSET = 130;
constexpr int GB2312_CHARSET = 134;
constexpr int CHINESEBIG5_CHARSET = 136;
constexpr int GREEK_CHARSET = 161;
constexpr int TURKISH_CHARSET = 162;
constexpr int VIETNAMESE_CHARSET = 163;
constexpr int HEBREW_CHARSET = 177;
constexpr int ARABIC_CHARSET = 178;
constexpr int BALTIC_CHARSET = 186;
constexpr int RUSSIAN_CHARSET = 204;
constexpr int THAI_CHARSET = 222;
constexpr int EASTEUROPE_CHARSET = 238;
constexpr int OEM_CHARSET = 255;

// The code page in which 8-bit text drawn in a font of this charset is read: DEFAULT_CHARSET
// and unknown charsets give the active ANSI code page, SYMBOL_CHARSET 1252, OEM_CHARSET 852.
unsigned FontCharsetCodePage(int charset);

using TFontStyles = std::uint8_t;
constexpr TFontStyles fsBold = 1;
constexpr TFontStyles fsItalic = 2;
constexpr TFontStyles fsUnderline = 4;
constexpr TFontStyles fsStrikeOut = 8;

enum TFontPitch { fpDefault, fpVariable, fpFixed };

// Screen logical resolution: every screen measure assumes 96 pixels per inch.
constexpr int ScreenPixelsPerInch = 96;

// A font description, as LOGFONT and the class library's font object hold it. Height in
// pixels of the device it is used on: negative for the character height (the point size
// converted), positive for the cell height (character height plus internal leading).
struct TFont {
    std::string Name = "MS Sans Serif"; // Windows face name in the ANSI code page
    int Height = -11;                   // 8 points at 96 pixels per inch
    int Width = 0;                      // average character width; 0 = the font's own
    TColor Color = clWindowText;
    TFontStyles Style = 0;
    int Charset = DEFAULT_CHARSET;
    int Escapement = 0;  // angle of the base line in tenths of a degree, counterclockwise
    int Orientation = 0; // kept for LOGFONT fidelity; drawing follows Escapement
    TFontPitch Pitch = fpDefault;
    int PixelsPerInch = ScreenPixelsPerInch; // for Size <-> Height

    // Size in points: -MulDiv(Height, 72, PixelsPerInch) (negative for a cell height).
    int GetSize() const;
    // Height := -MulDiv(points, PixelsPerInch, 72).
    void SetSize(int points);
    bool IsBold() const { return Style & fsBold; }
    bool IsItalic() const { return Style & fsItalic; }
    // LOGFONT weight: 700 bold, 400 otherwise.
    int Weight() const { return IsBold() ? 700 : 400; }
    friend bool operator==(const TFont&, const TFont&) = default;
};

// The Linux family that stands for a Windows face: Arial -> Liberation Sans, Times New
// Roman -> Liberation Serif, Courier New -> Liberation Mono, MS Sans Serif and Tahoma ->
// DejaVu Sans (case-insensitive); Symbol and Wingdings, whose characters are drawn as Unicode
// (SymbolFaceCharToUnicode), -> DejaVu Sans; any other name is returned unchanged.
std::string MapFaceName(std::string_view face);
// The Windows faces of that table, in the table's order.
std::vector<std::string> MappedFaceNames();

// The two symbol faces whose characters are drawn through Unicode: "Symbol" and "Wingdings"
// (case-insensitive names).
enum class SymbolFace { None, Symbol, Wingdings };
SymbolFace SymbolFaceOf(std::string_view face);
// The Unicode character shown for a byte of a symbol face: Symbol by its standard Greek and
// mathematical meanings, Wingdings by the table of list bullets (8226, a bullet, for codes
// without an entry). Bytes up to 32 (the blank) and, in Symbol, 127 to 160 keep their
// Windows-1252 meaning.
char16_t SymbolFaceCharToUnicode(SymbolFace face, unsigned char code);
// The character drawn for a byte of a symbol face: SymbolFaceCharToUnicode, except that the
// Wingdings check mark (0xFC) and cross (0xFB), which that table writes as bullets, are drawn
// as the check mark and ballot cross they are, as the list bullet choices offer them.
char16_t SymbolFaceGlyph(SymbolFace face, unsigned char code);

// ---------------------------------------------------------------------------------------------
// Pens and brushes

enum TPenStyle : int { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };

// Raster operation of a pen (the class library's order; R2_xxx = mode + 1).
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};

struct TPen {
    TColor Color = clBlack;
    TPenStyle Style = psSolid;
    int Width = 1;
    TPenMode Mode = pmCopy;
    friend bool operator==(const TPen&, const TPen&) = default;
};

enum TBrushStyle : int { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = bsSolid;
    friend bool operator==(const TBrush&, const TBrush&) = default;
};

// Readable names for logs and messages: "psDash", "pmXor", "bsClear".
const char* PenStyleName(TPenStyle style);
const char* PenModeName(TPenMode mode);
const char* BrushStyleName(TBrushStyle style);

// ---------------------------------------------------------------------------------------------
// Cursors: the class library's standard cursor numbers (program cursors are positive).

using TCursor = std::int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crNone = -1;
constexpr TCursor crArrow = -2;
constexpr TCursor crCross = -3;
constexpr TCursor crIBeam = -4;
constexpr TCursor crSizeNESW = -6;
constexpr TCursor crSizeNS = -7;
constexpr TCursor crSizeNWSE = -8;
constexpr TCursor crSizeWE = -9;
constexpr TCursor crUpArrow = -10;
constexpr TCursor crHourGlass = -11;
constexpr TCursor crDrag = -12;
constexpr TCursor crNoDrop = -13;
constexpr TCursor crHSplit = -14;
constexpr TCursor crVSplit = -15;
constexpr TCursor crMultiDrag = -16;
constexpr TCursor crSQLWait = -17;
constexpr TCursor crNo = -18;
constexpr TCursor crAppStart = -19;
constexpr TCursor crHelp = -20;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

// ---------------------------------------------------------------------------------------------
// Text metric records (GDI's TEXTMETRIC and OUTLINETEXTMETRIC, in the pixels of the device)

struct TTextMetric {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 400;
    int tmOverhang = 0;
    int tmDigitizedAspectX = ScreenPixelsPerInch;
    int tmDigitizedAspectY = ScreenPixelsPerInch;
    char16_t tmFirstChar = 0x20;
    char16_t tmLastChar = 0xFFFC;
    char16_t tmDefaultChar = 0x1F;
    char16_t tmBreakChar = 0x20;
    std::uint8_t tmItalic = 0;
    std::uint8_t tmUnderlined = 0;
    std::uint8_t tmStruckOut = 0;
    std::uint8_t tmPitchAndFamily = 0;
    std::uint8_t tmCharSet = 0;
};

struct TOutlineTextMetric {
    TTextMetric otmTextMetrics;
    int otmEMSquare = 0;
    int otmItalicAngle = 0; // tenths of a degree, counterclockwise from vertical
    int otmAscent = 0;      // typographic ascender (OS/2), pixels
    int otmDescent = 0;     // typographic descender, negative below the base line
    int otmLineGap = 0;
    int otmsCapEmHeight = 0;
    int otmsXHeight = 0;
    TRect otmrcFontBox;
    int otmMacAscent = 0;
    int otmMacDescent = 0;
    int otmMacLineGap = 0;
    TPoint otmptSubscriptSize;
    TPoint otmptSubscriptOffset; // Y positive = below the base line
    TPoint otmptSuperscriptSize;
    TPoint otmptSuperscriptOffset; // Y positive = above the base line
    int otmsStrikeoutSize = 0;
    int otmsStrikeoutPosition = 0;  // above the base line
    int otmsUnderscoreSize = 0;
    int otmsUnderscorePosition = 0; // above the base line (negative: below)
};

}
