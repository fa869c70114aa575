// Colours, fonts, pens and brushes: the fixed system colour table, names and face mapping.
#include "platform/Graphics.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

namespace qv {

// Supplies the value helpers behind drawing: rectangle arithmetic, colour resolving and naming,
// font size and face conversion, and readable names for pens and brushes. Nearly all of it is
// lookup in constant tables, and nothing here keeps state of its own between calls. A font's
// Windows face name takes two separate paths: one picks the Linux family, the other tells whether
// its bytes need translating to Unicode first. Code page questions are passed on to the CodePage
// functions. Unknown input mostly gets a fallback value instead of an error.
TRect IntersectRect(const TRect& a, const TRect& b)
{
    TRect r{std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right), std::min(a.Bottom, b.Bottom)};
    // Right and bottom edges are exclusive, so rectangles that merely touch give no overlap:
    // {0,0,10,10} and {10,0,20,10} yield Left 10 and Right 10. Such results, which may even have
    // negative sizes, are replaced by the all-zero rectangle, so that every miss compares equal.
    if (r.IsEmpty())
        return TRect{};
    return r;
}

TRect UnionRect(const TRect& a, const TRect& b)
{
    // An empty rectangle must be left out before the min/max step; an all-zero one would otherwise
    // stretch the result to the origin. Two empty ones give the all-zero rectangle, whatever their
    // coordinates were.
    if (a.IsEmpty())
        return b.IsEmpty() ? TRect{} : b;
    if (b.IsEmpty())
        return a;
    return TRect{std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right), std::max(a.Bottom, b.Bottom)};
}

namespace {

// The classic Windows scheme, indexed by system colour number.
constexpr TColor SystemColorTable[] = {
    RGB(212, 208, 200), // 0 scroll bar
    RGB(58, 110, 165),  // 1 desktop
    RGB(10, 36, 106),   // 2 active caption
    RGB(128, 128, 128), // 3 inactive caption
    RGB(212, 208, 200), // 4 menu
    RGB(255, 255, 255), // 5 window
    RGB(0, 0, 0),       // 6 window frame
    RGB(0, 0, 0),       // 7 menu text
    RGB(0, 0, 0),       // 8 window text
    RGB(255, 255, 255), // 9 caption text
    RGB(212, 208, 200), // 10 active border
    RGB(212, 208, 200), // 11 inactive border
    RGB(128, 128, 128), // 12 application workspace
    RGB(10, 36, 106),   // 13 highlight
    RGB(255, 255, 255), // 14 highlight text
    RGB(212, 208, 200), // 15 button face
    RGB(128, 128, 128), // 16 button shadow
    RGB(128, 128, 128), // 17 grey text
    RGB(0, 0, 0),       // 18 button text
    RGB(212, 208, 200), // 19 inactive caption text
    RGB(255, 255, 255), // 20 button highlight
    RGB(64, 64, 64),    // 21 3D dark shadow
    RGB(212, 208, 200), // 22 3D light
    RGB(0, 0, 0),       // 23 info text
    RGB(255, 255, 225), // 24 info background
    RGB(0, 0, 0),       // 25 (unused)
    RGB(0, 0, 128),     // 26 hot light
    RGB(166, 202, 240), // 27 gradient active caption
    RGB(192, 192, 192), // 28 gradient inactive caption
    RGB(49, 106, 197),  // 29 menu highlight
    RGB(212, 208, 200), // 30 menu bar
};

// One row of the name table, read in both directions by ColorToString and ColorIdentifiers. Color
// is the unresolved value, so a system colour keeps its 0xFF high byte here.
struct ColorName {
    TColor Color;
    const char* Name;
};

// The names the class library writes, standard colours first.
constexpr ColorName ColorNames[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clScrollBar, "clScrollBar"},
    {clBackground, "clBackground"},
    {clActiveCaption, "clActiveCaption"},
    {clInactiveCaption, "clInactiveCaption"},
    {clMenu, "clMenu"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clMenuText, "clMenuText"},
    {clWindowText, "clWindowText"},
    {clCaptionText, "clCaptionText"},
    {clActiveBorder, "clActiveBorder"},
    {clInactiveBorder, "clInactiveBorder"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clBtnFace, "clBtnFace"},
    {clBtnShadow, "clBtnShadow"},
    {clGrayText, "clGrayText"},
    {clBtnText, "clBtnText"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clBtnHighlight, "clBtnHighlight"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clInfoText, "clInfoText"},
    {clInfoBk, "clInfoBk"},
    {clHotLight, "clHotLight"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuBar, "clMenuBar"},
    {clNone, "clNone"},
    {clDefault, "clDefault"},
};

// Folds ASCII letters only, by hand, so the result does not depend on the C locale; bytes from
// 0x80 up must match exactly.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Unsigned bytes keep characters above 0x7F from turning negative in the range tests.
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z')
            ca = ca - 'A' + 'a';
        if (cb >= 'A' && cb <= 'Z')
            cb = cb - 'A' + 'a';
        if (ca != cb)
            return false;
    }
    return true;
}

// Computes a * b / c, rounded to the nearest integer with halves away from zero. A zero divisor
// gives -1.
int MulDivRound(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The product is formed in 64 bits, as two ints can overflow 32.
    long long p = static_cast<long long>(a) * b;
    // Works on magnitudes and puts the sign back afterwards, so that negative values round like
    // positive ones: -11 * 72 / 96 becomes (792 + 48) / 96 = 8, then -8.
    long long q = (std::llabs(p) + std::llabs(static_cast<long long>(c)) / 2) / std::llabs(static_cast<long long>(c));
    return static_cast<int>(((p < 0) != (c < 0)) ? -q : q);
}

}

TColor ColorToRGB(TColor color)
{
    if (color == clNone)
        return clWhite;
    if (color == clDefault)
        return clBlack;
    if (IsSystemColor(color)) {
        // Only the low byte selects the entry: clBtnFace is 0xFF00000F, hence index 15. clInvalid
        // also passes the system colour test; its index 255 lies beyond the table and ends as
        // black.
        unsigned index = std::uint32_t(color) & 0xFFu;
        if (index < std::size(SystemColorTable))
            return SystemColorTable[index];
        return clBlack;
    }
    return color & 0x00FFFFFF;
}

std::string ColorToString(TColor color)
{
    // Compares the whole value, without resolving it: clWindow is named "clWindow", not "clWhite",
    // though both show the same RGB. The first match wins, so a second name for a listed value
    // would never be written.
    for (const ColorName& entry : ColorNames)
        if (entry.Color == color)
            return entry.Name;
    // The longest text is "$" plus eight digits and the terminator, 10 bytes. RGB(1, 2, 3) gives
    // "$00030201", blue before green before red.
    char text[16];
    std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(color));
    return text;
}

std::vector<std::pair<std::string, TColor>> ColorIdentifiers()
{
    std::vector<std::pair<std::string, TColor>> result;
    // clLtGray and clDkGray do not appear, as the table lists their values only as clSilver and
    // clGray.
    for (const ColorName& entry : ColorNames)
        result.emplace_back(entry.Name, entry.Color);
    return result;
}

unsigned FontCharsetCodePage(int charset)
{
    switch (charset) {
    case ANSI_CHARSET: return 1252;
    case SYMBOL_CHARSET: return 1252;
    case MAC_CHARSET: return 10000;
    case SHIFTJIS_CHARSET: return 932;
    case HANGEUL_CHARSET: return 949;
    case JOHAB_CHARSET: return 1361;
    case GB2312_CHARSET: return 936;
    case CHINESEBIG5_CHARSET: return 950;
    case GREEK_CHARSET: return 1253;
    case TURKISH_CHARSET: return 1254;
    case VIETNAMESE_CHARSET: return 1258;
    case HEBREW_CHARSET: return 1255;
    case ARABIC_CHARSET: return 1256;
    case BALTIC_CHARSET: return 1257;
    case RUSSIAN_CHARSET: return 1251;
    case THAI_CHARSET: return 874;
    case EASTEUROPE_CHARSET: return 1250;
    case OEM_CHARSET: return 852;
    default: return AnsiCodePage();
    }
}

int TFont::GetSize() const
{
    // A resolution of 0 or below falls back to the screen's, which also keeps the divisor from
    // being 0. The default height of -11 at 96 pixels per inch gives 8 points.
    return -MulDivRound(Height, 72, PixelsPerInch > 0 ? PixelsPerInch : ScreenPixelsPerInch);
}

void TFont::SetSize(int points)
{
    // Height is a whole number, so a size may not survive the round trip at low resolutions: 10
    // points at 96 pixels per inch give -13 and read back as 10, but at 48 they give -7 and read
    // back as 11.
    Height = -MulDivRound(points, PixelsPerInch > 0 ? PixelsPerInch : ScreenPixelsPerInch, 72);
}

namespace {

struct FaceMapping {
    const char* Windows;
    const char* Linux;
};

// The order of the rows is visible to callers through MappedFaceNames.
constexpr FaceMapping kFaceMap[] = {
    {"Arial", "Liberation Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"MS Sans Serif", "DejaVu Sans"},
    {"Tahoma", "DejaVu Sans"},
    {"Symbol", "DejaVu Sans"},
    {"Wingdings", "DejaVu Sans"},
};

}

std::string MapFaceName(std::string_view face)
{
    // The whole name has to match, so "Arial Narrow" is not taken for "Arial" and passes through
    // with its spelling kept.
    for (const auto& entry : kFaceMap)
        if (EqualNoCase(face, entry.Windows))
            return entry.Linux;
    return std::string(face);
}

std::vector<std::string> MappedFaceNames()
{
    std::vector<std::string> names;
    for (const auto& entry : kFaceMap)
        names.push_back(entry.Windows);
    return names;
}

// Expects the Windows face name. After MapFaceName both symbol faces have become "DejaVu Sans",
// which gives None here, so ask before mapping or keep the original name.
SymbolFace SymbolFaceOf(std::string_view face)
{
    if (EqualNoCase(face, "Symbol"))
        return SymbolFace::Symbol;
    if (EqualNoCase(face, "Wingdings"))
        return SymbolFace::Wingdings;
    return SymbolFace::None;
}

namespace {

// Symbol codes 32 to 126 and 161 to 254; 0 keeps the Windows-1252 character.
constexpr char16_t SymbolLow[95] = {
    // 32-63
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C, 0x2212,
    0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F,
    // 64-95
    0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C,
    0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B,
    0x2234, 0x005D, 0x22A5, 0x005F,
    // 96-126
    0x203E, 0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC,
    0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6, 0x007B,
    0x007C, 0x007D, 0x223C,
};

// Entry i belongs to code 161 + i, so the rows must stay in order and complete; a dropped entry
// would shift all later ones and leave a zero at the end.
constexpr char16_t SymbolHigh[94] = {
    // 161-191
    0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192,
    0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026,
    0x23D0, 0x23AF, 0x21B5,
    // 192-223
    0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284, 0x2282, 0x2286,
    0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4,
    0x21D0, 0x21D1, 0x21D2, 0x21D3,
    // 224-254
    0x25CA, 0x2329, 0x00AE, 0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8,
    0x23A9, 0x23AA, 0x20AC, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6,
    0x23AB, 0x23AC, 0x23AD,
};

// Many codes share one character (109 and 161 both give 9675), so the mapping cannot be reversed.
// No code satisfies two of the tests, so their order does not matter.
char16_t WingdingsChar(unsigned code)
{
    auto in = [code](std::initializer_list<unsigned> codes) {
        for (unsigned c : codes)
            if (c == code)
                return true;
        return false;
    };
    if (code == 40) return 9742;
    if (code == 69) return 9756;
    if (code == 70) return 9758;
    if (code == 74) return 9786;
    if (code == 82) return 9788;
    if (code == 92) return 2384;
    if (code == 107) return 38;
    if (code == 108) return 9679;
    if (in({109, 161, 162, 163, 166})) return 9675;
    if (code == 110) return 9632;
    if ((code >= 111 && code <= 114) || (code >= 120 && code <= 122) || code == 127 || code == 168 || code >= 253)
        return 9633;
    if (in({115, 116, 119})) return 9830;
    if (in({117, 118})) return 9670;
    if (code >= 128 && code <= 138) return char16_t(code - 80);
    if (code >= 139 && code <= 149) return char16_t(code - 91);
    if (code == 158) return 183;
    if (in({160, 167})) return 9642;
    if (in({164, 165}) || (code >= 183 && code <= 194)) return 9678;
    if (code >= 169 && code <= 182) return 9733;
    if (in({213, 215, 219, 223, 231, 239})) return 9668;
    if (in({214, 216, 220, 224, 232, 240})) return 9658;
    if (in({217, 221, 225, 233, 241})) return 9650;
    if (in({218, 222, 226, 234, 242})) return 9660;
    if (in({249, 250})) return 9643;
    // Codes 251 and 252 end here too, which is why SymbolFaceGlyph handles them before it asks
    // this table.
    return 8226;
}

}

char16_t SymbolFaceGlyph(SymbolFace face, unsigned char code)
{
    // The face is part of the test because in Symbol the same byte is an ordinary table entry.
    if (face == SymbolFace::Wingdings && code == 0xFC)
        return u'\u2714';
    if (face == SymbolFace::Wingdings && code == 0xFB)
        return u'\u2718';
    return SymbolFaceCharToUnicode(face, code);
}

char16_t SymbolFaceCharToUnicode(SymbolFace face, unsigned char code)
{
    // Must come before the Wingdings branch, whose table would turn a blank into a bullet. The
    // byte is passed as a view of length one, and the first converted character is the answer.
    if (code <= 32 || face == SymbolFace::None)
        return CodePageToUtf16(std::string_view(reinterpret_cast<const char*>(&code), 1), 1252)[0];
    if (face == SymbolFace::Wingdings)
        return WingdingsChar(code);
    // Code 97 reads entry 65, 0x03B1, the Greek alpha. The bounds here and below match the array
    // sizes exactly.
    if (code <= 126)
        return SymbolLow[code - 32];
    if (code >= 161 && code <= 254)
        return SymbolHigh[code - 161];
    // Symbol codes in the gap from 127 to 160 arrive here, and so does 255, just past the end of
    // the upper table.
    return CodePageToUtf16(std::string_view(reinterpret_cast<const char*>(&code), 1), 1252)[0];
}

const char* PenStyleName(TPenStyle style)
{
    static const char* const names[] = {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"};
    // The unsigned cast turns a negative value into a huge one, so a single comparison rejects
    // both ends of the range. The names must follow the order of the enum, and the returned
    // pointer is to static text that callers must not free.
    return unsigned(style) < std::size(names) ? names[style] : "ps?";
}

const char* PenModeName(TPenMode mode)
{
    static const char* const names[] = {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy",
        "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge", "pmMask",
        "pmNotMask", "pmXor", "pmNotXor"};
    // Position is the mode number: pmXor is 14 and picks the fifteenth name. A new mode needs its
    // name at the same place.
    return unsigned(mode) < std::size(names) ? names[mode] : "pm?";
}

const char* BrushStyleName(TBrushStyle style)
{
    static const char* const names[] = {
        "bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal", "bsBDiagonal", "bsCross", "bsDiagCross"};
    // Values outside the enum, such as one read from a damaged file, give "bs?" instead of reading
    // past the array.
    return unsigned(style) < std::size(names) ? names[style] : "bs?";
}

}
