// Text styles: properties, copying, comparison, similarity, CSS and RTF output, the collection.
#include "richtext/core/RVStyle.h"

#include "richtext/core/RVMapWht.h"
#include "richtext/core/RVUni.h"

#include <cstdio>

namespace {

// Subscripts and superscripts are shown at two thirds of the size.
int CSSFontSize(const TCustomRVFontInfo& style)
{
    // Text that is neither subscript nor superscript keeps its point size, so base and style are
    // compared in SaveCSS by the size that is really shown.
    if (style.SubSuperScriptType == rvsssNormal)
        return style.Size;
    // Integer arithmetic that rounds two thirds to the nearest whole number: 12 gives 12 / 3 * 2 =
    // 8, 10 gives 3 * 2 + 1 = 7 (from 6.67) and 11 also gives 7 (from 7.33).
    return style.Size % 3 == 0 ? style.Size / 3 * 2 : style.Size / 3 * 2 + 1;
}

// A mode other than the two explicit ones becomes "inherit"; SaveCSS uses this to drop the
// direction of a base style when the style itself leaves it unspecified.
const char* BiDiName(TRVBiDiMode mode)
{
    switch (mode) {
    case rvbdLeftToRight: return "ltr";
    case rvbdRightToLeft: return "rtl";
    default: return "inherit";
    }
}

// Looks the face up without regard to case and returns its family list, in which the face itself
// comes first and the fallbacks follow, so a browser without the font still picks a similar one. A
// face outside the table goes to CSSQuotedFontName and gets no fallback from here.
std::string CSSFontFamily(const std::string& face, int charset, unsigned defaultCodePage, bool utf8)
{
    static const std::pair<const char*, const char*> families[] = {
        {"Arial", "'Arial', 'Helvetica', sans-serif"},
        {"Trebuchet MS", "'Trebuchet MS', 'Helvetica', sans-serif"},
        {"Times New Roman", "'Times New Roman', 'Times', serif"},
        {"Verdana", "'Verdana', 'Geneva', sans-serif"},
        {"Tahoma", "'Tahoma', 'Geneva', sans-serif"},
        {"MS Sans Serif", "'MS Sans Serif', 'Geneva', sans-serif"},
        {"Arial Black", "'Arial Black', 'Gadget', sans-serif"},
        {"MS Serif", "'MS Serif', 'New York', serif"},
        {"Book Antiqua", "'Book Antiqua', 'Palatino', serif"},
        {"Palatino Linotype", "'Palatino Linotype', 'Palatino', serif"},
        {"Georgia", "'Georgia', serif"},
        {"Lucida Console", "'Lucida Console', 'Monaco', monospace"},
        {"Courier New", "'Courier New', 'Courier', monospace"},
        {"Comic Sans MS", "'Comic Sans MS', cursive"},
        {"Impact", "'Impact', 'Charcoal', fantasy"},
        {"Arial Unicode MS", "'Arial Unicode MS', 'Arial', 'Helvetica', sans-serif"},
    };
    for (const auto& [name, family] : families)
        if (AnsiSameText(face, name))
            return family;
    return CSSQuotedFontName(face, charset, defaultCodePage, utf8);
}

// The subscript or superscript type wins over VShift. Otherwise the sign of VShift decides and its
// amount is dropped, so shifts of 5 and of 50 both give "super". An empty result stands for text
// on the baseline.
std::string VerticalAlign(const TCustomRVFontInfo& style)
{
    switch (style.SubSuperScriptType) {
    case rvsssSubscript: return "sub";
    case rvsssSuperScript: return "super";
    default: break;
    }
    if (style.VShift > 0)
        return "super";
    if (style.VShift < 0)
        return "sub";
    return {};
}

// Gives the style and width of the bottom border that stands in for an underline. Thick kinds
// double the width, so a thick line of width 1 is "solid 2px", and the dash and dot mixtures,
// which CSS borders lack, all become "dashed".
std::string UnderlineBorderStyle(TRVUnderlineType type, int width)
{
    char buffer[32];
    switch (type) {
    case rvutNormal: std::snprintf(buffer, sizeof buffer, "solid %dpx", width); break;
    case rvutThick: std::snprintf(buffer, sizeof buffer, "solid %dpx", 2 * width); break;
    // The double line carries no width of its own, so the width argument has no effect on it and
    // the browser's default border width applies.
    case rvutDouble: return "double";
    case rvutDotted: std::snprintf(buffer, sizeof buffer, "dotted %dpx", width); break;
    case rvutThickDotted: std::snprintf(buffer, sizeof buffer, "dotted %dpx", 2 * width); break;
    case rvutDashed:
    case rvutLongDashed:
    case rvutDashDotted:
    case rvutDashDotDotted: std::snprintf(buffer, sizeof buffer, "dashed %dpx", width); break;
    // The thick dashed kinds end here together with a value outside the enumeration, so the buffer
    // is filled on each path that reaches the return.
    default: std::snprintf(buffer, sizeof buffer, "dashed %dpx", 2 * width); break;
    }
    return buffer;
}

// A colour that is not in the list gives 0 instead of -1, so the RTF control words built from the
// result do not get a negative index.
int ColorIndex(const TRVColorList& colors, qv::TColor color)
{
    const int index = colors.IndexOf(color);
    return index < 0 ? 0 : index;
}

// An ignored property counts as equal whatever its values are.
bool Differs(bool ignore, bool differs) { return !ignore && differs; }

}

// The default name matters for comparison too: with RVCompareStyleNames on, styles that look the
// same but have different names are not equal.
TCustomRVFontInfo::TCustomRVFontInfo() { m_styleName = "Font Style"; }

// Copies the appearance fields and leaves the style's name and its base data alone; Assign adds
// those through AssignBase. A new appearance field has to be added here, and also in
// AssignSelectedProperties and the comparison methods, or copies and searches will miss it.
void TCustomRVFontInfo::AssignFontProperties(const TCustomRVFontInfo& source)
{
    Charset = source.Charset;
    FontName = source.FontName;
    Size = source.Size;
    Style = source.Style;
    VShift = source.VShift;
    Color = source.Color;
    BackColor = source.BackColor;
    HoverBackColor = source.HoverBackColor;
    HoverColor = source.HoverColor;
    HoverEffects = source.HoverEffects;
    StyleEx = source.StyleEx;
    Jump = source.Jump;
    JumpCursor = source.JumpCursor;
    CharScale = source.CharScale;
    CharSpacing = source.CharSpacing;
    BiDiMode = source.BiDiMode;
    SubSuperScriptType = source.SubSuperScriptType;
    Protection = source.Protection;
    Options = source.Options;
    UnderlineType = source.UnderlineType;
    UnderlineColor = source.UnderlineColor;
    HoverUnderlineColor = source.HoverUnderlineColor;
}

void TCustomRVFontInfo::Assign(const TCustomRVInfo& source)
{
    const auto* font = dynamic_cast<const TCustomRVFontInfo*>(&source);
    // AssignError has to leave by an exception, because the line after it dereferences font, which
    // is null for a source of another kind.
    if (!font)
        AssignError(source);
    AssignFontProperties(*font);
    AssignBase(source);
}

// True adds two protection bits to those already set; false changes nothing, so this cannot be
// used to lift the protection.
void TCustomRVFontInfo::ReadSingleSymbols(bool value)
{
    if (value)
        Protection |= rvprStyleProtect | rvprDoNotAutoSwitch;
}

// Takes over the five properties a platform font has. Background, hover colours, spacing and the
// other fields keep their values, so the style is not reset first.
void TCustomRVFontInfo::AssignFont(const qv::TFont& font)
{
    FontName = font.Name;
    Size = font.GetSize();
    Color = font.Color;
    Style = font.Style;
    Charset = font.Charset;
}

// The mirror of AssignFont: properties a platform font cannot express, such as VShift or
// CharScale, are not passed on, so a round trip through a font keeps just these five.
void TCustomRVFontInfo::AssignToFont(qv::TFont& font) const
{
    font.Name = FontName;
    font.SetSize(Size);
    font.Color = Color;
    font.Style = Style;
    font.Charset = Charset;
}

// Copies the properties whose bits are set in props and leaves the rest of this style untouched.
// Flags packed into one field are copied bit by bit, so asking for bold does not bring the
// source's italic along. The bits for the base style, the next style and the Unicode flag are not
// acted on here.
void TCustomRVFontInfo::AssignSelectedProperties(const TCustomRVFontInfo& source, TRVFontInfoProperties props)
{
    // Clears the bit in the target and takes its state from the source. With an italic target, a
    // bold source and the bold bit, the result is bold and italic. The cast returns the value to
    // the field's own type after the bit arithmetic.
    auto copyBit = [](auto& target, auto value, auto bit) {
        target = static_cast<std::remove_reference_t<decltype(target)>>((target & ~bit) | (value & bit));
    };
    if (props & rvfiFontName)
        FontName = source.FontName;
    if (props & rvfiSize)
        Size = source.Size;
    if (props & rvfiCharset)
        Charset = source.Charset;
    if (props & rvfiBold)
        copyBit(Style, source.Style, qv::fsBold);
    if (props & rvfiItalic)
        copyBit(Style, source.Style, qv::fsItalic);
    if (props & rvfiUnderline)
        copyBit(Style, source.Style, qv::fsUnderline);
    if (props & rvfiStrikeout)
        copyBit(Style, source.Style, qv::fsStrikeOut);
    if (props & rvfiOverline)
        copyBit(StyleEx, source.StyleEx, rvfsOverline);
    if (props & rvfiAllCaps)
        copyBit(StyleEx, source.StyleEx, rvfsAllCaps);
    if (props & rvfiSubSuperScriptType)
        SubSuperScriptType = source.SubSuperScriptType;
    if (props & rvfiVShift)
        VShift = source.VShift;
    if (props & rvfiColor)
        Color = source.Color;
    if (props & rvfiBackColor)
        BackColor = source.BackColor;
    if (props & rvfiJump)
        Jump = source.Jump;
    if (props & rvfiHoverBackColor)
        HoverBackColor = source.HoverBackColor;
    if (props & rvfiHoverColor)
        HoverColor = source.HoverColor;
    // Just the underline bit is taken over; other hover effects of the target stay as they are.
    if (props & rvfiHoverUnderline)
        copyBit(HoverEffects, source.HoverEffects, rvheUnderline);
    if (props & rvfiJumpCursor)
        JumpCursor = source.JumpCursor;
    if (props & rvfiProtection)
        Protection = source.Protection;
    if (props & rvfiCharScale)
        CharScale = source.CharScale;
    if (props & rvfiBiDiMode)
        BiDiMode = source.BiDiMode;
    if (props & rvfiCharSpacing)
        CharSpacing = source.CharSpacing;
    // The HTML and RTF code flags share the Options field with other options, which must survive
    // the copy.
    if (props & rvfiHTMLCode)
        copyBit(Options, source.Options, rvteoHTMLCode);
    if (props & rvfiRTFCode)
        copyBit(Options, source.Options, rvteoRTFCode);
    if (props & rvfiUnderlineType)
        UnderlineType = source.UnderlineType;
    if (props & rvfiUnderlineColor)
        UnderlineColor = source.UnderlineColor;
    if (props & rvfiHoverUnderlineColor)
        HoverUnderlineColor = source.HoverUnderlineColor;
}

// A value that is not a text style is unequal, not an error. The two flags have no meaning at this
// level and are left unnamed; TFontInfo makes use of the one for references.
bool TCustomRVFontInfo::IsEqualTo(const TCustomRVInfo& value, bool, bool) const
{
    const auto* v = dynamic_cast<const TCustomRVFontInfo*>(&value);
    if (!v)
        return false;
    bool equal = Size == v->Size && Charset == v->Charset && Style == v->Style && StyleEx == v->StyleEx
        && AnsiSameText(FontName, v->FontName) && VShift == v->VShift && Color == v->Color
        && BackColor == v->BackColor && Jump == v->Jump;
    // Hover properties show on links alone, so they are compared when both styles are links (Jump
    // is already known to be the same here). Two plain styles that differ just in HoverColor count
    // as equal.
    if (equal && Jump)
        equal = HoverColor == v->HoverColor && HoverEffects == v->HoverEffects && HoverBackColor == v->HoverBackColor
            && HoverUnderlineColor == v->HoverUnderlineColor && JumpCursor == v->JumpCursor;
    equal = equal && Protection == v->Protection && Options == v->Options && CharScale == v->CharScale
        && CharSpacing == v->CharSpacing && BiDiMode == v->BiDiMode && SubSuperScriptType == v->SubSuperScriptType
        && UnderlineType == v->UnderlineType && UnderlineColor == v->UnderlineColor;
    // Names take part when the global switch is on; otherwise styles that look the same match
    // under different names.
    if (equal && RVCompareStyleNames)
        equal = StyleName() == v->StyleName();
    return equal;
}

// Compares property by property and skips those whose bits are set in ignore. The flags inside
// Style, StyleEx and Options are tested one at a time, because each has its own bit in the mask:
// ignoring bold must not hide a difference in italic.
bool TCustomRVFontInfo::IsEqualExcept(const TCustomRVFontInfo& v, TRVFontInfoProperties ignore) const
{
    // Ties a mask bit to the comparison it can switch off, so each property below needs one call.
    auto differs = [ignore](TRVFontInfoProperties bit, bool d) { return Differs((ignore & bit) != 0, d); };
    if (differs(rvfiSize, Size != v.Size) || differs(rvfiCharset, Charset != v.Charset)
        || differs(rvfiBold, (Style & qv::fsBold) != (v.Style & qv::fsBold))
        || differs(rvfiItalic, (Style & qv::fsItalic) != (v.Style & qv::fsItalic))
        || differs(rvfiUnderline, (Style & qv::fsUnderline) != (v.Style & qv::fsUnderline))
        || differs(rvfiStrikeout, (Style & qv::fsStrikeOut) != (v.Style & qv::fsStrikeOut))
        || differs(rvfiOverline, (StyleEx & rvfsOverline) != (v.StyleEx & rvfsOverline))
        || differs(rvfiAllCaps, (StyleEx & rvfsAllCaps) != (v.StyleEx & rvfsAllCaps))
        || differs(rvfiFontName, !AnsiSameText(FontName, v.FontName)) || differs(rvfiVShift, VShift != v.VShift)
        || differs(rvfiColor, Color != v.Color) || differs(rvfiBackColor, BackColor != v.BackColor)
        || differs(rvfiJump, Jump != v.Jump))
        return false;
    // The test looks at this style's Jump. The other style may still be no link when rvfiJump is
    // ignored, and its hover values are compared all the same.
    if (Jump
        && (differs(rvfiHoverColor, HoverColor != v.HoverColor)
            || differs(rvfiHoverBackColor, HoverBackColor != v.HoverBackColor)
            || differs(rvfiHoverUnderline, (HoverEffects & rvheUnderline) != (v.HoverEffects & rvheUnderline))
            || differs(rvfiJumpCursor, JumpCursor != v.JumpCursor)))
        return false;
    // Of Options, just the RTF and HTML code flags are examined; a difference in another option
    // does not make the styles unequal here, while IsEqualTo compares the whole field.
    if (differs(rvfiProtection, Protection != v.Protection)
        || differs(rvfiRTFCode, (Options & rvteoRTFCode) != (v.Options & rvteoRTFCode))
        || differs(rvfiHTMLCode, (Options & rvteoHTMLCode) != (v.Options & rvteoHTMLCode))
        || differs(rvfiCharScale, CharScale != v.CharScale) || differs(rvfiCharSpacing, CharSpacing != v.CharSpacing)
        || differs(rvfiBiDiMode, BiDiMode != v.BiDiMode)
        || differs(rvfiSubSuperScriptType, SubSuperScriptType != v.SubSuperScriptType)
        || differs(rvfiUnderlineType, UnderlineType != v.UnderlineType)
        || differs(rvfiUnderlineColor, UnderlineColor != v.UnderlineColor)
        || differs(rvfiHoverUnderlineColor, HoverUnderlineColor != v.HoverUnderlineColor)
        || differs(rvfiBaseStyleNo, BaseStyleNo() != v.BaseStyleNo()))
        return false;
    return !RVCompareStyleNames || StyleName() == v.StyleName();
}

// Scores how close two text styles are, so that a caller can pick the best replacement when no
// equal style exists; a higher score is closer. A style of another kind scores 0. The score has no
// fixed scale and can drop below what single matches add, so it serves for comparison with other
// scores of the same style.
int TCustomRVFontInfo::SimilarityValue(const TCustomRVInfo& value) const
{
    const auto* v = dynamic_cast<const TCustomRVFontInfo*>(&value);
    if (!v)
        return 0;
    int result = SimilarityWeight(v->Size, Size, 10000) + SimilarityWeight(v->VShift, VShift, 1000)
        + SimilarityWeight(v->CharScale, CharScale, 300) + SimilarityWeight(v->CharSpacing, CharSpacing, 1000)
        + ColorDifference(v->Color, Color, 3333, 3000) + ColorDifference(v->BackColor, BackColor, 10000, 50000);
    if (BiDiMode == v->BiDiMode)
        result += 10000;
    if (SubSuperScriptType == v->SubSuperScriptType)
        result += 50000;
    if (AnsiSameText(FontName, v->FontName))
        result += 10000;
    // Each flag on which the styles agree earns the same amount, whether both have it or both lack
    // it.
    for (qv::TFontStyles bit : {qv::fsBold, qv::fsItalic, qv::fsUnderline, qv::fsStrikeOut})
        if ((Style & bit) == (v->Style & bit))
            result += 50000;
    for (TRVFontStyles bit : {rvfsOverline, rvfsAllCaps})
        if ((StyleEx & bit) == (v->StyleEx & bit))
            result += 50000;
    // An extra reward when both styles are plain or both are decorated. Bold against bold collects
    // 350000 from the flags and this line; bold against italic gets 200000 + 50000, the same
    // 250000 as bold against plain, which agrees on one flag more but misses this bonus.
    if ((Style == 0 && StyleEx == 0) == (v->Style == 0 && v->StyleEx == 0))
        result += 50000;
    // Hover properties count when both styles are links. Their colour scores are halved so that
    // they weigh less than the colours of the text at rest.
    if (Jump && v->Jump) {
        if ((HoverEffects & rvheUnderline) == (v->HoverEffects & rvheUnderline))
            result += 10000;
        if (JumpCursor == v->JumpCursor)
            result += 5000;
        result += ColorDifference(v->HoverColor, HoverColor, 3333, 3000) / 2;
        result += ColorDifference(v->HoverBackColor, HoverBackColor, 10000, 50000) / 2;
    }
    // Different protection is charged as a penalty, twice the usual reward for a matching flag,
    // since protection changes how text can be edited and not just how it looks.
    if (Protection != v->Protection)
        result -= 100000;
    if ((Options & rvteoHTMLCode) == (v->Options & rvteoHTMLCode))
        result += 50000;
    if ((Options & rvteoRTFCode) == (v->Options & rvteoRTFCode))
        result += 50000;
    // The same charset earns the full amount. If one of the two is DEFAULT_CHARSET, which is not
    // tied to a script, a quarter is given, and two different specific charsets earn nothing.
    if (Charset == v->Charset)
        result += 50000;
    else if (Charset == qv::DEFAULT_CHARSET || v->Charset == qv::DEFAULT_CHARSET)
        result += 12500;
    return result;
}

// Lists the lines drawn through CSS text-decoration. An underline appears here just when it is of
// the normal kind without colours of its own; in the other cases CSSUnderlineBorder draws it, and
// the two conditions are exact opposites, so no underline is drawn twice or lost.
std::string TCustomRVFontInfo::CSSTextDecoration(bool hover) const
{
    const bool underlined = (Style & qv::fsUnderline) || (hover && (HoverEffects & rvheUnderline));
    std::string words;
    if (underlined && UnderlineType == rvutNormal && UnderlineColor == qv::clNone && HoverUnderlineColor == qv::clNone)
        AppendWithBlank(words, "underline");
    if (Style & qv::fsStrikeOut)
        AppendWithBlank(words, "line-through");
    if (StyleEx & rvfsOverline)
        AppendWithBlank(words, "overline");
    // "none" is written out in words because an empty value would not switch off the underline
    // that browsers give to links.
    return words.empty() ? "none" : words;
}

// Returns the declaration without its semicolon, or an empty string when the text is not
// underlined or CSSTextDecoration already covers the line.
std::string TCustomRVFontInfo::CSSUnderlineBorder(bool hover) const
{
    const bool underlined = (Style & qv::fsUnderline) || (hover && (HoverEffects & rvheUnderline));
    if (!underlined)
        return {};
    // Under the pointer the hover colour replaces the normal one; without a hover colour the
    // underline keeps its own.
    qv::TColor color = UnderlineColor;
    if (hover && HoverUnderlineColor != qv::clNone)
        color = HoverUnderlineColor;
    std::string value;
    // HoverUnderlineColor is tested even at rest, so that a link whose underline changes colour
    // under the pointer uses a border in both states and not a text decoration in one of them.
    if (UnderlineType != rvutNormal || color != qv::clNone || HoverUnderlineColor != qv::clNone)
        value = UnderlineBorderStyle(UnderlineType, UnderlineThicknessForSize(Size));
    // With no colour the border takes the text's colour, as CSS borders do by default. A value
    // that gets here with a colour has its style and width already, since a colour also satisfies
    // the condition above.
    if (color != qv::clNone)
        value += " " + ColorToHTMLColor(color, false);
    return value.empty() ? value : "border-bottom: " + value;
}

// Without a base the style's declarations are written in full; with one, mainly those that differ
// from it, on the assumption that the base's rule applies to the same text. A property that
// returns to its default must then be spelled out, as with "text-transform: none", or the base's
// value would show through.
void TCustomRVFontInfo::SaveCSS(TStream& stream, const TCustomRVFontInfo* base, bool multiline, bool utf8) const
{
    auto write = [&](const std::string& declaration) { CSSWriteMaybeLine(stream, " " + declaration, multiline); };
    // Sizes are compared after the reduction for subscripts and superscripts: a superscript of 12
    // and a normal base of 8 both show at 8pt, so no font-size is written.
    const int size = CSSFontSize(*this);
    if (!base || size != CSSFontSize(*base))
        write("font-size: " + std::to_string(size) + "pt;");
    // An unspecified direction is left out when there is no base, but is written as "inherit" when
    // the base has a direction.
    if ((!base && BiDiMode != rvbdUnspecified) || (base && base->BiDiMode != BiDiMode))
        write(std::string("direction: ") + BiDiName(BiDiMode) + ";");
    if (!base || !AnsiSameText(FontName, base->FontName)) {
        std::string family;
        // Symbol is not named in the style sheet; a list of fonts with wide Unicode coverage takes
        // its place.
        if (AnsiSameText(FontName, "Symbol"))
            family = "'Arial Unicode MS', 'Lucida Sans Unicode', 'Arial', 'Helvetica', sans-serif";
        else
            family = CSSFontFamily(FontName, Charset, StyleSheetCodePage(*this), utf8);
        write("font-family: " + family + ";");
    }
    if (!base || (Style & qv::fsItalic) != (base->Style & qv::fsItalic))
        write(std::string("font-style: ") + ((Style & qv::fsItalic) ? "italic" : "normal") + ";");
    if (!base || (Style & qv::fsBold) != (base->Style & qv::fsBold))
        write(std::string("font-weight: ") + ((Style & qv::fsBold) ? "bold" : "normal") + ";");
    if (!base || Color != base->Color)
        write("color: " + ColorToHTMLColor(Color, false) + ";");
    if ((!base && CharSpacing != 0) || (base && CharSpacing != base->CharSpacing))
        write("letter-spacing: " + std::to_string(CharSpacing) + "px;");
    // There are three outcomes: capitals the base lacks are switched on, capitals of the base that
    // this style lacks are switched off, and in the other cases nothing is written.
    if (StyleEx & rvfsAllCaps) {
        if (!base || !(base->StyleEx & rvfsAllCaps))
            write("text-transform: uppercase;");
    } else if (base && (base->StyleEx & rvfsAllCaps)) {
        write("text-transform: none;");
    }
    // Without a base, a style that has no background writes the property in single-line output and
    // leaves it out of multiline output.
    if ((!base && (BackColor != qv::clNone || !multiline)) || (base && BackColor != base->BackColor))
        write("background-color: " + ColorToCSSColor(BackColor) + ";");
    const std::string align = VerticalAlign(*this);
    if ((!base && !align.empty()) || (base && align != VerticalAlign(*base)))
        write("vertical-align: " + align + ";");
    const std::string decoration = CSSTextDecoration(false);
    // A link without decoration writes "none" even when its base has the same value, since the
    // browser's own rule for links would underline it.
    if (!base || decoration != base->CSSTextDecoration(false) || (Jump && decoration == "none"))
        write("text-decoration: " + decoration + ";");
    const std::string border = CSSUnderlineBorder(false);
    // The whole string is compared, so a border is written again when its thickness alone changes,
    // as it can with a different font size.
    if (!border.empty() && (!base || border != base->CSSUnderlineBorder(false)))
        write(border + ";");
}

// Builds the character formatting of one style as a single string of control words and writes it
// at the end. styleNo is the index into fontTable, which maps styles to entries of the RTF font
// table, and colorList gives the indexes for the colour control words, so both must be the lists
// the document header was written from.
void TCustomRVFontInfo::SaveRTF(TStream& stream, int styleNo, double twipsPerPixel, const TRVIntegerList& fontTable,
    const TRVColorList& colorList) const
{
    static const char* const underlineKeywords[] = {"ul", "ulth", "uldb", "uld", "ulthd", "uldash", "ulthdash",
        "ulldash", "ulthldash", "uldashd", "ulthdashd", "uldashdd", "ulthdashdd"};
    // A style number outside the table falls back to font 0 instead of reading past the list.
    std::string rtf = "\\f" + std::to_string(styleNo >= 0 && styleNo < fontTable.Count() ? fontTable[styleNo] : 0);
    // Readers format complex-script text (Arabic, Hebrew, the Indic scripts) with the associated
    // bold, italic and size that follow \rtlch, and other text with those after \ltrch: the
    // style gives both the same.
    const std::string size = std::to_string(2 * Size);
    rtf += "\\rtlch";
    if (Style & qv::fsBold)
        rtf += "\\ab";
    if (Style & qv::fsItalic)
        rtf += "\\ai";
    rtf += "\\afs" + size + "\\ltrch";
    if (Style & qv::fsBold)
        rtf += "\\b";
    if (Style & qv::fsItalic)
        rtf += "\\i";
    if (Style & qv::fsUnderline) {
        const int type = UnderlineType;
        rtf += std::string("\\") + (type >= 0 && type <= 12 ? underlineKeywords[type] : "ul");
        // The colour goes out together with an underline and not by itself; without a colour the
        // reader uses that of the text.
        if (UnderlineColor != qv::clNone)
            rtf += "\\ulc" + std::to_string(ColorIndex(colorList, UnderlineColor));
    }
    if (Style & qv::fsStrikeOut)
        rtf += "\\strike";
    if (SubSuperScriptType == rvsssSubscript)
        rtf += "\\sub";
    else if (SubSuperScriptType == rvsssSuperScript)
        rtf += "\\super";
    if (VShift > 0)
        rtf += "\\up" + std::to_string(RVRound(VShift * Size / 50.0));
    else if (VShift < 0)
        rtf += "\\dn" + std::to_string(RVRound(-VShift * Size / 50.0));
    if (CharScale != 100)
        rtf += "\\charscalex" + std::to_string(CharScale);
    // RTF wants the spacing in twips: 2 pixels at 15 twips per pixel give \expndtw30. Negative
    // spacing keeps its sign and condenses the text.
    if (CharSpacing != 0)
        rtf += "\\expndtw" + std::to_string(RVRound(CharSpacing * twipsPerPixel));
    if (StyleEx & rvfsAllCaps)
        rtf += "\\caps";
    // A right-to-left run ends in \rtlch, after the size of its other text (\ltrch stands
    // already for the other runs).
    const bool rightToLeft = BiDiMode == rvbdRightToLeft;
    if (rightToLeft)
        rtf += "\\fs" + size + "\\rtlch";
    // The language is derived from the charset and written when it differs from the charset of the
    // collection's first style, or when the style is not in a TFontInfos collection at all.
    // DEFAULT_CHARSET names no script and so gives no language.
    if (Charset != qv::DEFAULT_CHARSET) {
        const auto* fonts = dynamic_cast<const TFontInfos*>(Collection());
        if (!fonts || (fonts->Count() > 0 && static_cast<const TCustomRVFontInfo&>(fonts->Entry(0)).Charset != Charset)) {
            const int language = CharsetToLanguage(Charset);
            // Zero means the charset does not point to one language, so no \lang is written.
            if (language != 0)
                rtf += "\\lang" + std::to_string(language);
        }
    }
    if (!rightToLeft)
        rtf += "\\fs" + size;
    if (BackColor != qv::clNone)
        rtf += "\\chcbpat" + std::to_string(ColorIndex(colorList, BackColor));
    // The window text colour is the automatic one: leaving \cf out lets the reader apply its own
    // default.
    if (Color != qv::clWindowText)
        rtf += "\\cf" + std::to_string(ColorIndex(colorList, Color));
    stream.WriteString(rtf);
}

// ---------------------------------------------------------------------------------------------

void TFontInfo::Assign(const TCustomRVInfo& source)
{
    // Runs first, so a source that is no text style fails here before a field of this class has
    // changed.
    TCustomRVFontInfo::Assign(source);
    // A source that is a text style but not a TFontInfo has no such fields, so the values held
    // here stay as they were.
    if (const auto* font = dynamic_cast<const TFontInfo*>(&source)) {
        NextStyleNo = font->NextStyleNo;
        Unicode = font->Unicode;
        ModifiedProperties = font->ModifiedProperties;
    }
}

// Adds the fields of this class to the inherited comparison. With ignoreReferences the next
// style's number is skipped, since numbers from two collections cannot be compared directly. A
// value that is no TFontInfo is judged by the inherited part alone.
bool TFontInfo::IsEqualTo(const TCustomRVInfo& value, bool ignoreReferences, bool ignoreID) const
{
    if (!TCustomRVFontInfo::IsEqualTo(value, ignoreReferences, ignoreID))
        return false;
    if (const auto* v = dynamic_cast<const TFontInfo*>(&value))
        return Unicode == v->Unicode && ModifiedProperties == v->ModifiedProperties
            && StyleTemplateId() == v->StyleTemplateId() && (ignoreReferences || NextStyleNo == v->NextStyleNo);
    return true;
}

// Compares styles of two collections when one is merged into the other: first everything except
// the reference, then NextStyleNo by way of the mapping from old to new style numbers.
bool TFontInfo::IsEqualMapped(const TCustomRVInfo& value, const TRVIntegerList& mapping) const
{
    if (!IsEqualTo(value, true, false))
        return false;
    const auto* existing = dynamic_cast<const TFontInfo*>(&value);
    return !existing || MappedReferenceEqual(NextStyleNo, existing->NextStyleNo, mapping);
}

// The style template and ModifiedProperties have no bit in the mask that is consulted here, so a
// difference in them makes the styles unequal whatever ignoreList says.
bool TFontInfo::IsEqualExcept(const TCustomRVFontInfo& value, TRVFontInfoProperties ignoreList) const
{
    if (!TCustomRVFontInfo::IsEqualExcept(value, ignoreList))
        return false;
    if (const auto* v = dynamic_cast<const TFontInfo*>(&value))
        return Differs((ignoreList & rvfiUnicode) != 0, Unicode != v->Unicode) == false
            && Differs((ignoreList & rvfiNextStyleNo) != 0, NextStyleNo != v->NextStyleNo) == false
            && StyleTemplateId() == v->StyleTemplateId() && ModifiedProperties == v->ModifiedProperties;
    return true;
}

// ---------------------------------------------------------------------------------------------

TFontInfos::TFontInfos(ItemFactory factory, TRVStyle* owner)
    : TCustomRVInfos(std::move(factory), owner)
{
}

TFontInfos::~TFontInfos() = default;

// An index outside the list gives a shared placeholder instead of an exception, so drawing a
// document with a bad style number goes on. Callers that modify the result must check the index
// first, or they change the placeholder for later bad indexes too.
TFontInfo& TFontInfos::Items(int index)
{
    if (index >= 0 && index < Count())
        return static_cast<TFontInfo&>(*m_items[index]);
    // Made at the first bad index and kept; it copies style 0 as it is at that moment and does not
    // follow later changes to it.
    if (!m_invalidItem) {
        std::unique_ptr<TCustomRVInfo> item = MakeItem();
        m_invalidItem.reset(static_cast<TFontInfo*>(item.release()));
        if (Count() > 0)
            m_invalidItem->Assign(*m_items[0]);
        // Set after Assign, which would overwrite both colours; white on red makes text with a
        // missing style stand out.
        m_invalidItem->BackColor = qv::clRed;
        m_invalidItem->Color = qv::clWhite;
    }
    return *m_invalidItem;
}

// The cast relies on the factory passed to the constructor making TFontInfo objects.
TFontInfo& TFontInfos::Add() { return static_cast<TFontInfo&>(AddEntry()); }

// The mask names the properties that must match, the reverse of what IsEqualExcept expects, so it
// is inverted within the set of known properties. With a mask of bold alone, for example, size and
// colour may differ.
int TFontInfos::FindSuchStyle(int baseStyle, const TFontInfo& style, TRVFontInfoProperties mask)
{
    const TRVFontInfoProperties ignore = RVAllFontInfoProperties & ~mask;
    // The base style is tried before the others, so text keeps its current style when that already
    // fits; after it the lowest matching index wins.
    if (style.IsEqualExcept(Items(baseStyle), ignore))
        return baseStyle;
    for (int i = 0; i < Count(); ++i)
        if (i != baseStyle && style.IsEqualExcept(Items(i), ignore))
            return i;
    return -1;
}

// Finds an 8-bit style for the charset that otherwise looks like the base style. Unicode styles
// are passed over even with the right charset, since their text is stored as UTF-16. The result is
// -1 when the caller has to add a style.
int TFontInfos::FindStyleWithCharset(int baseStyle, int charset)
{
    const TFontInfo& base = Items(baseStyle);
    if (base.Charset == charset && !base.Unicode)
        return baseStyle;
    for (int i = 0; i < Count(); ++i) {
        const TFontInfo& candidate = Items(i);
        // Charset and Unicode are left out of the comparison because the conditions before it have
        // settled them; everything else must agree with the base.
        if (i != baseStyle && candidate.Charset == charset && !candidate.Unicode
            && base.IsEqualExcept(candidate, rvfiCharset | rvfiUnicode))
            return i;
    }
    return -1;
}
