// Text, horizontal-line, rectangle and tab items.
#include "richtext/core/CRVData.h"
#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVUni.h"

#include "platform/Canvas.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Lets painting code that holds a const style call members that are not const. The cast is only
// defined while the style object itself was not created const.
TRVStyle& Mutable(const TRVStyle& rvStyle) { return const_cast<TRVStyle&>(rvStyle); }

// Guards indexing into TextStyles(): a null style, a negative number and anything from Count() up
// all give false. INT_MAX, which the items use for a style number that is no index, therefore
// fails here too.
bool ValidTextStyle(const TRVStyle* rvStyle, int styleNo)
{
    return rvStyle && styleNo >= 0 && styleNo < rvStyle->TextStyles().Count();
}

// A tail with nothing more to read: the end, or a line end.
bool EmptyTail(std::string_view cursor) { return cursor.empty() || cursor.front() == '\r' || cursor.front() == '\n'; }

} // namespace

// --- text items ------------------------------------------------------------------------------------

std::unique_ptr<TCustomRVItemInfo> TRVTextItemInfo::NewInstance(TCustomRVData* rvData) const
{
    return TextItemClass(rvData);
}

// Works on the resolved style number, not on StyleNo itself. For properties 2 to 5 an invalid
// style answers false and the base class is not asked; every other property goes to the base
// class.
bool TRVTextItemInfo::GetBoolValueEx(int prop, const TRVStyle* rvStyle) const
{
    const int style = GetActualStyleNo(rvStyle);
    switch (prop) {
    case 2:
    case 3:
    case 5: return ValidTextStyle(rvStyle, style) && rvStyle->TextStyles()[style].Jump;
    case 4:
        // The order of the tests matters: the number is checked before it is used as an index, and
        // StyleHoverSensitive is asked only about a style that is a jump.
        return ValidTextStyle(rvStyle, style) && rvStyle->TextStyles()[style].Jump
            && Mutable(*rvStyle).StyleHoverSensitive(style);
    default: return TCustomRVItemInfo::GetBoolValueEx(prop, rvStyle);
    }
}

// Fires only in a formatted document and only for an item whose style is a jump. The number
// reported is the document's first jump number plus the item's own index, so 10 and 3 fire jump
// 13. A null document does nothing.
void TRVTextItemInfo::Execute(TCustomRVData* rvData)
{
    if (rvData && rvData->IsFormatted() && GetBoolValueEx(2, rvData->GetRVStyle()))
        rvData->FireJump(rvData->FirstJumpNo + JumpIndex);
}

void TRVTextItemInfo::MarkStylesInUse(TRVDeleteUnusedStylesData& data)
{
    TCustomRVItemInfo::MarkStylesInUse(data);
    // INT_MAX is not an index into the styles, so it must not reach the marks.
    if (StyleNo != INT_MAX)
        TRVDeleteUnusedStylesData::Mark(data.TextStyleMarks, StyleNo);
}

// Second half of MarkStylesInUse: the marks collected there give the new number. INT_MAX is
// skipped in both, so such an item keeps it through a cleanup.
void TRVTextItemInfo::UpdateStyles(TRVDeleteUnusedStylesData& data)
{
    TCustomRVItemInfo::UpdateStyles(data);
    if (data.CleanTextStyles && StyleNo != INT_MAX)
        StyleNo = TRVDeleteUnusedStylesData::Renumbered(data.TextStyleMarks, StyleNo);
}

// The hint is optional, so the result is true even when there is no tail or the quoted string
// cannot be read. In both cases Hint keeps its earlier value.
bool TRVTextItemInfo::ReadRVFHeaderTail(std::string_view& cursor, TCustomRVData*)
{
    std::string hint;
    if (!EmptyTail(cursor) && RVFReadQuotedString(cursor, hint))
        Hint = hint;
    return true;
}

// Writes the header line and then the text. The header fields are separated by single spaces and
// found by position: style, the number 1, paragraph, options, reading mode, tag and, only when
// there is one, the quoted hint.
void TRVTextItemInfo::SaveRVF(TStream& stream, TCustomRVData& rvData, int, int paraNo, const std::string& name,
    bool forceSameAsPrev)
{
    const bool useNames = rvData.GetRVFOptions() & rvfoUseStyleNames;
    const bool unicode = IsUnicode();
    const bool binary = rvData.GetRVFOptions() & rvfoSaveBinary;
    // Binary saving takes precedence: Unicode text gets the Unicode hex mode only when the binary
    // option is off. The same mode goes into the header and decides how the text is written below,
    // so the two cannot disagree.
    const int readMode = unicode && !binary ? rvfrmUnicodeHex : rvfrmHex;
    // INT_MAX names no entry of the style table, so it is written as a plain number even when
    // style names are in use.
    const std::string style = StyleNo == INT_MAX ? std::to_string(StyleNo)
                                                 : RVFTextStyleNoToStr(rvData.GetRVStyle(), useNames, StyleNo);
    // The value -1 takes the place of a paragraph style for an item that continues the paragraph
    // of the item before it.
    const std::string para = forceSameAsPrev ? std::string("-1")
                                             : RVFParaStyleNoToStr(rvData.GetRVStyle(), useNames, paraNo);
    RVFWriteLine(stream, style + " 1 " + para + " " + std::to_string(RVFItemOptions(forceSameAsPrev)) + " "
            + std::to_string(readMode) + " " + RVFTagToStr(rvData.TagsArePChars(), Tag)
            + (Hint.empty() ? std::string() : " " + RVFQuote(Hint)));
    RVFWriteItemText(stream, name, unicode, readMode == rvfrmUnicodeHex);
}

// --- horizontal lines --------------------------------------------------------------------------------

TRVBreakItemInfo::TRVBreakItemInfo(TCustomRVData* rvData)
    : TRVFullLineItemInfo(rvData)
{
    StyleNo = rvsBreak;
}

// The width is kept in eight bits, so callers pass 0 to 255, the same range that ReadRVFHeaderTail
// accepts.
TRVBreakItemInfo::TRVBreakItemInfo(TCustomRVData* rvData, int lineWidth, TRVBreakStyle style, qv::TColor color)
    : TRVFullLineItemInfo(rvData)
    , LineWidth(static_cast<std::uint8_t>(lineWidth))
    , Style(style)
    , Color(color)
{
    StyleNo = rvsBreak;
}

std::unique_ptr<TCustomRVItemInfo> TRVBreakItemInfo::NewInstance(TCustomRVData* rvData) const
{
    return std::make_unique<TRVBreakItemInfo>(rvData);
}

bool TRVBreakItemInfo::GetBoolValueEx(int prop, const TRVStyle* rvStyle) const
{
    return prop == 1 ? false : TRVFullLineItemInfo::GetBoolValueEx(prop, rvStyle);
}

namespace {

// N nested frames with the left and top edges in one colour and the others in the second; a
// band lower than N pixels gets only its left and top edges.
void Frame3D(qv::Canvas& canvas, qv::TRect rect, qv::TColor topColor, qv::TColor bottomColor, int count)
{
    // At least one frame is drawn, even for a count of zero or less.
    count = std::max(count, 1);
    canvas.Pen().Width = 1;
    canvas.Pen().Style = qv::psSolid;
    // Decided once from the starting height, so all passes draw the same kind of frame. A height
    // of 1 with a count of 2 is not full; a height of 4 with a count of 2 is.
    const bool full = rect.Bottom - rect.Top >= count;
    for (int i = 0; i < count; ++i) {
        canvas.Pen().Color = topColor;
        canvas.MoveTo(rect.Left, rect.Bottom - 1);
        canvas.LineTo(rect.Left, rect.Top);
        canvas.LineTo(rect.Right, rect.Top);
        if (full) {
            canvas.Pen().Color = bottomColor;
            canvas.MoveTo(rect.Right - 1, rect.Top + 1);
            canvas.LineTo(rect.Right - 1, rect.Bottom - 1);
            canvas.LineTo(rect.Left, rect.Bottom - 1);
            // The next frame lies one pixel inside this one on all sides: 0,0,10,4 becomes
            // 1,1,9,3.
            rect = qv::TRect{rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1};
        } else
            rect = qv::TRect{rect.Left, rect.Top + 1, rect.Right, rect.Bottom - 1};
    }
}

} // namespace

// Shared by screen painting and printing. Positions, thickness, frame count and colours arrive
// already converted for the target canvas, so nothing is scaled here.
void TRVBreakItemInfo::DrawLine(qv::Canvas& canvas, int left, int right, int centre, int thickness,
    qv::TColor color, qv::TColor shadow, qv::TColor light, int frames, int onePixel)
{
    canvas.Pen().Color = color;
    canvas.Pen().Style = qv::psInsideFrame;
    canvas.Brush().Style = qv::bsClear;
    // Integer division puts the odd pixel below: centre 20 with thickness 5 gives a band from 18
    // up to 23, with 23 excluded.
    const int top = centre - thickness / 2;
    switch (Style) {
    case rvbrsLine: DrawLineWithStyle(canvas, color, 0, thickness, left, right, centre, 0); break;
    case rvbrsRectangle:
        canvas.Pen().Width = std::max(onePixel, 1);
        canvas.Rectangle(left, top, right, top + thickness);
        break;
    // The rectangle is one pixel smaller each way than the band. At thickness 1 its height is 0,
    // below the least count of 1, so Frame3D draws just the left and top edges.
    case rvbrs3D: Frame3D(canvas, qv::TRect{left, top, right - 1, top + thickness - 1}, shadow, light, frames); break;
    case rvbrsDotted: DrawLineWithStyle(canvas, color, 1, thickness, left, right, centre, 0); break;
    case rvbrsDashed: DrawLineWithStyle(canvas, color, 2, thickness, left, right, centre, 0); break;
    }
    // Pen style, pen width and brush style are set back to plain values, so that the inside-frame
    // pen or a wide pen does not carry over into what is drawn next on this canvas.
    canvas.Pen().Style = qv::psSolid;
    canvas.Pen().Width = 1;
    canvas.Brush().Style = qv::bsClear;
}

void TRVBreakItemInfo::PaintFullWidth(int left, int right, int top, qv::Canvas& canvas, TRVItemDrawStates state,
    const TRVStyle& rvStyle, const qv::TRect&, int extraX, int extraY)
{
    // The line keeps five pixels free at each side, and its centre lies five pixels below the top
    // of the item. Print scales the same margins to the device.
    const int x1 = left + 5 + extraX;
    const int x2 = right - 5 + extraX;
    const int centre = top + 5 + extraY;
    // An item without a colour of its own takes the colour of text style 0, so the style table
    // must not be empty in that case.
    const qv::TColor color = Color == qv::clNone ? rvStyle.TextStyles()[0].Color : Color;
    DrawLine(canvas, x1, x2, centre, std::max<int>(LineWidth, 1), color, qv::clBtnShadow, qv::clBtnFace, 1, 1);
    if (state & rvidsSelected) {
        const qv::TColor sel = (state & rvidsControlFocused) ? rvStyle.SelColor : rvStyle.InactiveSelColor;
        if (sel != qv::clNone) {
            // The selection frame lies one pixel outside the band. With width 5 and centre 20 the
            // band starts at 18, and the frame runs from 17 to 24.
            const int bandTop = centre - LineWidth / 2;
            canvas.Pen().Color = sel;
            canvas.Brush().Style = qv::bsClear;
            canvas.Rectangle(x1 - 1, bandTop - 1, x2 + 1, bandTop + std::max<int>(LineWidth, 1) + 1);
        }
    }
}

void TRVBreakItemInfo::Print(qv::Canvas& canvas, int x, int y, int x2, bool, bool, const TRVScreenAndDevice& sad,
    TCustomRVData& rvData, TRVDrawLineInfo&, int, TRVColorMode colorMode)
{
    TRVStyle* rvStyle = rvData.GetRVStyle();
    // Without a style object the colour stays clNone. The choice is made before the conversion, so
    // a colour taken from text style 0 follows the printing colour mode as well.
    qv::TColor color = Color == qv::clNone && rvStyle ? rvStyle->TextStyles()[0].Color : Color;
    color = ConvertColorForMode(color, colorMode);
    const int marginX = ScreenToDeviceX(5, &sad);
    const int marginY = ScreenToDeviceY(5, &sad);
    // The inner limit turns a stored width of 0 into one pixel; the outer one keeps the line
    // visible when scaling rounds it down to 0.
    const int thickness = std::max(ScreenToDeviceY(std::max<int>(LineWidth, 1), &sad), 1);
    // One nested frame for each device pixel that a screen pixel covers: 600 over 96 is 6.25,
    // which gives 6 frames. The inner limit prevents a division by zero, the outer one keeps at
    // least one frame.
    const int frames = std::max(static_cast<int>(std::lround(double(sad.ppiyDevice) / std::max(sad.ppiyScreen, 1))), 1);
    DrawLine(canvas, x + marginX, x2 - marginX, y + marginY, thickness, color,
        ConvertColorForMode(qv::clBtnShadow, colorMode), ConvertColorForMode(qv::clBtnHighlight, colorMode), frames,
        ScreenToDeviceY(1, &sad));
}

std::string TRVBreakItemInfo::AsText(int lineWidth, TCustomRVData*, const std::string&, bool unicode, bool)
{
    // The length is held between 1 and 65536 characters, so a zero or negative width still gives
    // one character. Lines up to one pixel wide become hyphens, thicker ones equals signs.
    const std::string line(static_cast<size_t>(std::clamp(lineWidth, 1, 1 << 16)), LineWidth <= 1 ? '-' : '=');
    return unicode ? AnsiToRawUnicode(0, line) : line;
}

// Colour, style and width, in the order in which ReadRVFHeaderTail reads them back; the two must
// change together.
std::string TRVBreakItemInfo::GetRVFHeaderTail(TCustomRVData*) const
{
    return std::to_string(Color) + " " + std::to_string(static_cast<int>(Style)) + " " + std::to_string(LineWidth);
}

bool TRVBreakItemInfo::ReadRVFHeaderTail(std::string_view& cursor, TCustomRVData*)
{
    // A header may end before these fields. The item then gets the default look instead of being
    // refused.
    if (EmptyTail(cursor)) {
        Color = qv::clNone;
        Style = rvbrsLine;
        LineWidth = 1;
        return true;
    }
    // The values go into locals first and reach the fields only after all checks, so a bad tail
    // leaves the item as it was.
    int color = 0, style = 0, width = 0;
    if (!RVFReadInteger(cursor, color) || !RVFReadInteger(cursor, style) || !RVFReadInteger(cursor, width))
        return false;
    // Checked before the casts below: the style must name one of the existing kinds, and the width
    // must fit its eight bits.
    if (style < rvbrsLine || style > rvbrsDashed || width < 0 || width > 255)
        return false;
    Color = color;
    Style = static_cast<TRVBreakStyle>(style);
    LineWidth = static_cast<std::uint8_t>(width);
    return true;
}

void TRVBreakItemInfo::SaveRVF(TStream& stream, TCustomRVData& rvData, int, int paraNo, const std::string&,
    bool forceSameAsPrev)
{
    // The header announces how many property lines follow, so the count must match what
    // SaveRVFExtraProperties writes next.
    WriteRVFHeader(stream, rvData, GetRVFExtraPropertyCount(), paraNo, forceSameAsPrev, rvfrmHex);
    SaveRVFExtraProperties(stream);
}

namespace {

// Gives the colour as # and six hex digits, red first: 255, 128, 0 becomes #ff8000. System colours
// are resolved by ColorToRGB before the parts are taken.
std::string HTMLColorValue(qv::TColor color)
{
    const qv::TColor rgb = qv::ColorToRGB(color);
    char buffer[8];
    static const char digits[] = "0123456789abcdef";
    const int parts[3] = {qv::GetRValue(rgb), qv::GetGValue(rgb), qv::GetBValue(rgb)};
    buffer[0] = '#';
    for (int i = 0; i < 3; ++i) {
        buffer[1 + 2 * i] = digits[parts[i] >> 4];
        buffer[2 + 2 * i] = digits[parts[i] & 15];
    }
    // The length is passed explicitly because the buffer has no terminating zero; its eighth byte
    // is never set.
    return std::string(buffer, 7);
}

// The result ends with a space, so the caller can put the next attribute directly behind it, and
// an empty hint leaves no trace in the tag. The text is escaped first and then converted for the
// page.
std::string HintAttribute(const std::string& hint, TCustomRVData& rvData, const TRVHTMLSaveContext& context)
{
    if (hint.empty())
        return {};
    return "title=\"" + context.PageText(rvData.GetDefaultCodePage(), EscapeHTMLAttribute(hint)) + "\" ";
}

} // namespace

void TRVBreakItemInfo::SaveToHTML(TStream& stream, TCustomRVData& rvData, int, const std::string&,
    const TRVHTMLSaveContext& context)
{
    const TRVSaveOptions options = context.SaveOptions;
    const std::string hint = HintAttribute(Hint, rvData, context);
    const bool css = context.UseCSS || (options & rvsoForceNonTextCSS);
    std::string cssText;
    // Dotted and dashed lines can be expressed only through CSS; without it they are saved as
    // ordinary lines. The other styles add no CSS in either case.
    if (css) {
        if (Color != qv::clNone)
            cssText = "color : " + HTMLColorValue(Color);
        if (Style == rvbrsDotted)
            AppendWithSeparator(cssText, "border-style: dotted", "; ");
        else if (Style == rvbrsDashed)
            AppendWithSeparator(cssText, "border-style: dashed", "; ");
    }
    const std::string noshade = GetHTMLBooleanAttr("noshade", options);
    const std::string size = GetHTMLIntValue(LineWidth, options);
    const std::string end = GetXHTMLTagEnd(options);
    std::string out;
    // Three forms. A style attribute needs CSS with something to say; a plain line without a
    // colour gets neither style nor colour, even with CSS on. The last form is reached only
    // without CSS, because with CSS a colour has already filled cssText.
    if (css && !cssText.empty())
        out = "<hr " + noshade + " size=" + size + " " + hint + "style=\"" + cssText + "\"" + end + ">";
    else if (Color == qv::clNone)
        out = "<hr " + noshade + " " + hint + "size=" + size + end + ">";
    else
        out = "<hr " + noshade + " size=" + size + " " + hint + "color=\"" + HTMLColorValue(Color) + "\"" + end + ">";
    RVFWrite(stream, out);
}

// Must run before SaveRTF, which looks this colour up in the finished table and writes its index.
void TRVBreakItemInfo::FillRTFTables(TRVColorList& colors, TRVIntegerList&, TCustomRVData&)
{
    colors.AddUnique(Color);
}

void TRVBreakItemInfo::SaveRTF(TStream& stream, TCustomRVData&, int, const TRVRTFSaveContext& context)
{
    std::string nesting;
    // Level 0 writes no table words and level 1 marks a cell paragraph of an outer table. Deeper
    // levels write just their nesting depth, so level 2 gives \itap2.
    if (context.Level == 1)
        nesting = "\\intbl\\itap1";
    else if (context.Level > 1)
        nesting = "\\itap" + std::to_string(context.Level);
    // Border widths in RTF are in twips: 2 pixels at 15 twips each give 30.
    const int width = static_cast<int>(std::lround(LineWidth * context.TwipsPerPixel));
    int colorIndex = 0;
    // Index 0 stands in when the item has no colour, when there is no colour table, and when the
    // table does not hold the colour.
    if (Color != qv::clNone && context.ColorList)
        colorIndex = std::max(context.ColorList->IndexOf(Color), 0);
    // The line is an empty paragraph with a bottom border; what ends paragraphs ends it too (the
    // next paragraph's \par, a cell's end, the document's end), so that no empty paragraph
    // follows it. The paragraph after it sets its own formatting again. A page break before it is
    // that paragraph's own: a \page alone before an empty paragraph goes to what follows it.
    RVFWrite(stream, "\\pard" + nesting + (GetPageBreakBefore() ? "\\pagebb" : "") + "\\plain\\fs6\\brdrb\\brdrs\\brdrw"
            + std::to_string(width) + "\\brdrcf" + std::to_string(colorIndex));
}

// A source of another class is accepted: the cast then gives null, the line's own fields stay, and
// only what the base classes share is taken over.
void TRVBreakItemInfo::AssignProperties(const TCustomRVItemInfo& source)
{
    if (auto* other = dynamic_cast<const TRVBreakItemInfo*>(&source)) {
        LineWidth = other->LineWidth;
        Color = other->Color;
        Style = other->Style;
    }
    TRVFullLineItemInfo::AssignProperties(source);
}

// --- rectangle items -------------------------------------------------------------------------------

TRVRectItemInfo::TRVRectItemInfo(TCustomRVData* rvData)
    : TRVNonTextItemInfo(rvData)
{
}

std::string TRVRectItemInfo::GetRVFHeaderTail(TCustomRVData*) const { return std::to_string(static_cast<int>(VAlign)); }

bool TRVRectItemInfo::ReadRVFHeaderTail(std::string_view& cursor, TCustomRVData*)
{
    if (EmptyTail(cursor)) {
        VAlign = rvvaBaseline;
        return true;
    }
    int value = 0;
    // The number is checked against the first and last alignment before the cast, and a failure
    // leaves VAlign unchanged.
    if (!RVFReadInteger(cursor, value) || value < rvvaBaseline || value > rvvaAbsMiddle)
        return false;
    VAlign = static_cast<TRVVAlign>(value);
    return true;
}

// True means the property is known, not that its value was taken as given: a negative spacing
// becomes 0. Numbers not handled here are passed to the base class.
bool TRVRectItemInfo::SetExtraIntProperty(int prop, int value)
{
    switch (prop) {
    case rvepVShift: VShift = value; return true;
    case rvepVShiftAbs: VShiftAbs = value != 0; return true;
    case rvepSpacing: Spacing = std::max(value, 0); return true;
    default: return TRVNonTextItemInfo::SetExtraIntProperty(prop, value);
    }
}

bool TRVRectItemInfo::GetExtraIntProperty(int prop, int& value) const
{
    switch (prop) {
    case rvepVShift: value = VShift; return true;
    case rvepVShiftAbs: value = VShiftAbs ? 1 : 0; return true;
    case rvepSpacing: value = Spacing; return true;
    default: return TRVNonTextItemInfo::GetExtraIntProperty(prop, value);
    }
}

// Counts exactly the lines that SaveRVFExtraProperties writes, under the same conditions. Spacing
// 0 with VShift 5 and no absolute flag gives the base count plus 2. A new property must be added
// to both, or the count in the header would be wrong.
int TRVRectItemInfo::GetRVFExtraPropertyCount() const
{
    return TRVNonTextItemInfo::GetRVFExtraPropertyCount() + (Spacing != 1 ? 1 : 0) + (VShiftAbs ? 1 : 0)
        + (VShift != 0 ? 1 : 0);
}

void TRVRectItemInfo::SaveRVFExtraProperties(TStream& stream) const
{
    TRVNonTextItemInfo::SaveRVFExtraProperties(stream);
    // Only values that differ from the defaults are written: no shift, a relative shift, a spacing
    // of 1. A spacing of 0 is therefore saved.
    if (VShift != 0)
        RVFWriteExtraIntProperty(stream, rvepVShift, VShift);
    if (VShiftAbs)
        RVFWriteExtraIntProperty(stream, rvepVShiftAbs, 1);
    if (Spacing != 1)
        RVFWriteExtraIntProperty(stream, rvepSpacing, Spacing);
}

void TRVRectItemInfo::AssignProperties(const TCustomRVItemInfo& source)
{
    if (auto* rect = dynamic_cast<const TRVRectItemInfo*>(&source)) {
        MinHeightOnPage = rect->MinHeightOnPage;
        VAlign = rect->VAlign;
        VShift = rect->VShift;
        VShiftAbs = rect->VShiftAbs;
        Spacing = rect->Spacing;
    }
    TRVNonTextItemInfo::AssignProperties(source);
}

// Only a shifted item on the baseline with a known image height gets a value; otherwise the result
// is empty, even for an absolute shift.
std::string TRVRectItemInfo::GetCSSVerticalAlign(const TRVStyle* rvStyle)
{
    const int height = GetImageHeight(rvStyle);
    if (VShift == 0 || height == 0 || VAlign != rvvaBaseline)
        return {};
    // An absolute shift is used as it stands; otherwise it is a percentage of the image height, so
    // 25 with a height of 40 gives 10. The product is formed in floating point, so large values do
    // not overflow an int.
    const long long shift
        = VShiftAbs ? VShift : std::llround(static_cast<long double>(VShift) * height / 100.0L);
    return "vertical-align : " + std::to_string(shift);
}

// --- tabs ------------------------------------------------------------------------------------------

TRVTabItemInfo::TRVTabItemInfo(TCustomRVData* rvData)
    : TRVRectItemInfo(rvData)
{
    StyleNo = rvsTab;
}

std::unique_ptr<TCustomRVItemInfo> TRVTabItemInfo::NewInstance(TCustomRVData* rvData) const
{
    return std::make_unique<TRVTabItemInfo>(rvData);
}

// A tab with its own style uses it unchecked. With INT_MAX it follows the default style of its
// paragraph, and style 0 stands in when there is no style object, the paragraph number is out of
// range or the default is negative.
int TRVTabItemInfo::GetActualTextStyleNo(const TRVStyle* rvStyle) const
{
    if (TextStyleNo != INT_MAX)
        return TextStyleNo;
    if (!rvStyle || ParaNo < 0 || ParaNo >= rvStyle->ParaStyles().Count())
        return 0;
    return std::max(rvStyle->ParaStyles()[ParaNo].DefStyleNo, 0);
}

bool TRVTabItemInfo::GetBoolValue(int prop) const
{
    return prop == 3 || prop == 5 || prop == 12 ? true : TRVRectItemInfo::GetBoolValue(prop);
}

bool TRVTabItemInfo::GetBoolValueEx(int prop, const TRVStyle* rvStyle) const
{
    if (prop == 1)
        return false;
    if (prop == 6)
        return true;
    return TRVRectItemInfo::GetBoolValueEx(prop, rvStyle);
}

int TRVTabItemInfo::AdjustToDocWidth(int, TRVDrawLineInfo& drawItem, const TRVScreenAndDevice*, qv::Canvas& canvas,
    TCustomRVData& rvData, bool, int& extra, bool, bool)
{
    // Set before the early return, so the caller gets a defined value even without a style;
    // drawItem is left untouched in that case.
    extra = 0;
    TRVStyle* rvStyle = rvData.GetRVStyle();
    if (!rvStyle)
        return 0;
    // The font must be on the canvas before the metrics are read, because the tab has no text and
    // takes its height and descent from the font alone. Its width is set to 0 here.
    rvStyle->ApplyStyle(canvas, GetActualTextStyleNo(rvStyle), rvbdUnspecified,
        rvData.GetFlags() & rvflCanUseCustomPPI, nullptr, false);
    const qv::TTextMetric tm = canvas.GetTextMetrics();
    drawItem.Width = 0;
    drawItem.Height = tm.tmHeight;
    return tm.tmDescent;
}

// Draws in layers, each over the one before: background, underline, overline and strikeout, the
// special-character arrow, and last the leader. Paint and Print both end here and differ in state,
// colour mode and the printing flag.
void TRVTabItemInfo::DrawTab(qv::Canvas& canvas, int x, int y, const TRVDrawLineInfo& drawItem,
    TRVItemDrawStates state, const TRVStyle& constStyle, TRVColorMode colorMode, bool printing)
{
    TRVStyle& rvStyle = Mutable(constStyle);
    const int styleNo = GetActualTextStyleNo(&rvStyle);
    const TRVTextDrawStates textState = TextDrawStatesOfItem(state);
    rvStyle.ApplyStyleColor(canvas, styleNo, textState, printing, colorMode);
    rvStyle.ApplyStyle(canvas, styleNo, rvbdUnspecified, state & rvidsCanUseCustomPPI, nullptr, false);
    const int width = drawItem.Width;
    const int height = drawItem.Height;
    // The brush left by the style calls decides about the background; a clear brush or one without
    // a colour leaves what lies beneath visible.
    if (canvas.Brush().Color != qv::clNone && canvas.Brush().Style != qv::bsClear)
        canvas.FillRect(qv::TRect{x, y, x + width, y + height});
    const TFontInfo& font = rvStyle.TextStyles()[styleNo];
    if ((font.Style & (qv::fsUnderline | qv::fsStrikeOut)) || (font.StyleEx & rvfsOverline)) {
        // Empty when the font offers no outline metrics, so each line below has to deal with both
        // cases.
        const std::optional<qv::TOutlineTextMetric> otm = GetOutlineTextMetricsOf(canvas);
        const int ascent = canvas.GetTextMetrics().tmAscent;
        if (font.Style & qv::fsUnderline) {
            // A selected tab keeps the text colour now on the canvas. Otherwise later choices
            // override earlier ones: the font's colour, then its underline colour, then the hover
            // underline colour while hovered.
            qv::TColor color = canvas.Font().Color;
            if (!(state & rvidsSelected)) {
                color = font.Color;
                if (font.UnderlineColor != qv::clNone)
                    color = font.UnderlineColor;
                if ((state & rvidsHover) && font.HoverUnderlineColor != qv::clNone)
                    color = font.HoverUnderlineColor;
            }
            if (otm) {
                const int thickness = std::max(otm->otmsUnderscoreSize, 1);
                // The position counts upwards from the baseline, so it is subtracted: ascent 12,
                // thickness 2 and position -2 put the line at y + 15. It reaches one pixel beyond
                // the tab at both sides.
                TCustomRVFontInfo::DrawUnderline(canvas, font.UnderlineType, color, x - 1, x + width + 1,
                    y + ascent + thickness / 2 - otm->otmsUnderscorePosition, thickness);
            } else {
                // Without outline metrics the thickness is derived from the font size and the line
                // is placed at the bottom edge of the tab.
                const int thickness = UnderlineThicknessForSize(font.Size);
                TCustomRVFontInfo::DrawUnderline(canvas, font.UnderlineType, color, x - 1, x + width + 1,
                    y + height - thickness / 2, thickness);
            }
        }
        if (font.StyleEx & rvfsOverline) {
            const int thickness = otm ? std::max(otm->otmsUnderscoreSize, 1) : UnderlineThicknessForSize(font.Size);
            DrawLineWithStyle(canvas, canvas.Font().Color, 0, thickness, x, x + width, y - thickness / 2, 0);
        }
        // The height of a strikeout comes only from the outline metrics, so a font without them
        // gets none.
        if ((font.Style & qv::fsStrikeOut) && otm) {
            const int size = std::max(otm->otmsStrikeoutSize, 1);
            DrawLineWithStyle(canvas, canvas.Font().Color, 0, size, x - 1, x + width + 1,
                y + ascent + size / 2 - otm->otmsStrikeoutPosition, 0);
        }
    }
    if (!printing && (state & rvidsShowSpecialCharacters)) {
        canvas.Pen().Color = canvas.Font().Color;
        canvas.Pen().Style = qv::psSolid;
        canvas.Pen().Width = 1;
        // The arrow is 5 to 10 pixels long and centred in the tab. With x 0 and width 20 the
        // length is 10, px is 15 and the shaft runs from 15 to 4. A tab narrower than 5 pixels is
        // overdrawn at the sides.
        const int length = std::clamp(width, 5, 10);
        const int right = x + width, bottom = y + height;
        const int px = (x + right + length) / 2;
        const int py = (y + bottom) / 2;
        canvas.MoveTo(px, py);
        canvas.LineTo(px - length - 1, py);
        // The head is three vertical strokes, the shortest at the tip. They stand at the right end
        // of the shaft, or at the left end for right-to-left text; in the example above that is
        // 14, 13, 12 or 6, 7, 8.
        const int xs[3] = {(state & rvidsRTL) ? px - length + 1 : px - 1, (state & rvidsRTL) ? px - length + 2 : px - 2,
            (state & rvidsRTL) ? px - length + 3 : px - 3};
        const int tops[3] = {py - 1, py - 2, py - 2};
        const int heights[3] = {3, 5, 5};
        for (int i = 0; i < 3; ++i) {
            canvas.MoveTo(xs[i], tops[i]);
            canvas.LineTo(xs[i], tops[i] + heights[i]);
        }
    }
    if (!Leader.empty()) {
        // Width and output of the leader depend on the font, so the tab's style is applied again
        // before measuring.
        rvStyle.ApplyStyle(canvas, styleNo, rvbdUnspecified, state & rvidsCanUseCustomPPI, nullptr, false);
        const int w = canvas.TextWidth(Leader);
        // A leader of no width would never advance the loop below, which would then not end.
        if (w > 0) {
            canvas.Brush().Style = qv::bsClear;
            // One leader width stays free at each end, and only whole copies are drawn. In a tab
            // 50 wide with a leader 8 wide they start at 8, 16, 24 and 32.
            for (int lx = x + w; lx + w <= x + width - w; lx += w)
                canvas.TextOut(lx, y, Leader);
        }
    }
}

void TRVTabItemInfo::Paint(int x, int y, qv::Canvas& canvas, TRVItemDrawStates state, const TRVStyle& rvStyle,
    TRVDrawLineInfo& drawItem)
{
    DrawTab(canvas, x, y, drawItem, state, rvStyle, rvcmColor, false);
}

void TRVTabItemInfo::Print(qv::Canvas& canvas, int x, int y, int, bool, bool, const TRVScreenAndDevice&,
    TCustomRVData& rvData, TRVDrawLineInfo& drawItem, int, TRVColorMode colorMode)
{
    // Only the resolution flag is passed on, so selection and hover never show in print. Without a
    // style object nothing is drawn.
    if (TRVStyle* rvStyle = rvData.GetRVStyle())
        DrawTab(canvas, x, y, drawItem, (rvData.GetFlags() & rvflCanUseCustomPPI) ? rvidsCanUseCustomPPI : 0,
            *rvStyle, colorMode, true);
}

std::string TRVTabItemInfo::AsText(int, TCustomRVData*, const std::string&, bool unicode, bool)
{
    // The length is given explicitly, since the second byte of the UTF-16 tab is zero and would
    // otherwise end the string.
    return unicode ? std::string("\t\0", 2) : std::string("\t");
}

void TRVTabItemInfo::SaveRTF(TStream& stream, TCustomRVData&, int, const TRVRTFSaveContext&)
{
    RVFWrite(stream, "\\tab ");
}

void TRVTabItemInfo::SaveToHTML(TStream& stream, TCustomRVData& rvData, int, const std::string&,
    const TRVHTMLSaveContext& context)
{
    TRVStyle* rvStyle = rvData.GetRVStyle();
    int count = rvStyle ? rvStyle->SpacesInTab : 0;
    if (count <= 0)
        count = 8;
    // HTML joins runs of ordinary spaces into one, so an ordinary and a non-breaking space
    // alternate; one piece counts as two characters.
    std::string piece = " &nbsp;";
    int length = 2;
    if (!Leader.empty()) {
        // The leader is drawn in the tab's text style.
        piece = context.PageText(rvData.GetStyleCodePage(TextStyleNo), EscapeHTMLText(Leader, false));
        length = static_cast<int>(Leader.size());
    }
    // Rounds up, so the tab is never shorter than asked: 8 characters need 4 of the two-character
    // pieces, or 3 copies of a leader of length 3. The length is at least 1, because an empty
    // leader keeps the default piece.
    const int times = (count + length - 1) / length;
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    RVFWrite(stream, out);
}

std::string TRVTabItemInfo::GetRVFHeaderTail(TCustomRVData* rvData) const
{
    const bool useNames = rvData && (rvData->GetRVFOptions() & rvfoUseStyleNames);
    // INT_MAX and negative numbers name no style, so they are written as numbers and not looked
    // up.
    if (TextStyleNo == INT_MAX || TextStyleNo < 0)
        return std::to_string(TextStyleNo);
    return RVFTextStyleNoToStr(rvData ? rvData->GetRVStyle() : nullptr, useNames, TextStyleNo);
}

// An empty tail is valid and keeps the current style number, and so does a failed read, since the
// value passes through a local first.
bool TRVTabItemInfo::ReadRVFHeaderTail(std::string_view& cursor, TCustomRVData* rvData)
{
    if (EmptyTail(cursor))
        return true;
    int style = 0;
    if (!RVFReadTextStyleNo(rvData ? rvData->GetRVStyle() : nullptr, cursor, style))
        return false;
    TextStyleNo = style;
    return true;
}

void TRVTabItemInfo::SaveRVF(TStream& stream, TCustomRVData& rvData, int, int paraNo, const std::string& name,
    bool forceSameAsPrev)
{
    // The tab's hint travels as its one property line, so it survives saving.
    (void)name;
    // The count must be 1 exactly when the hint line below is written, as the header tells how
    // many lines belong to the item.
    WriteRVFHeader(stream, rvData, Hint.empty() ? 0 : 1, paraNo, forceSameAsPrev, rvfrmHex);
    if (!Hint.empty())
        RVFWriteExtraStrProperty(stream, rvespHint, Hint);
}

bool TRVTabItemInfo::ReadRVFLine(const std::string& line, TCustomRVData*, int, int, int, std::string&,
    TRVFReadLineState&)
{
    // The outcome of the property is not passed on: an unknown or malformed line does not make the
    // item fail.
    ReadRVFExtraProperty(line);
    return true;
}

void TRVTabItemInfo::MarkStylesInUse(TRVDeleteUnusedStylesData& data)
{
    TRVRectItemInfo::MarkStylesInUse(data);
    // Only a style of the tab's own is marked here; a tab that follows its paragraph has no number
    // to protect.
    if (TextStyleNo != INT_MAX)
        TRVDeleteUnusedStylesData::Mark(data.TextStyleMarks, TextStyleNo);
}

void TRVTabItemInfo::UpdateStyles(TRVDeleteUnusedStylesData& data)
{
    TRVRectItemInfo::UpdateStyles(data);
    // Uses the marks set in MarkStylesInUse. INT_MAX stays, so the tab goes on following its
    // paragraph after the cleanup.
    if (data.CleanTextStyles && TextStyleNo != INT_MAX)
        TextStyleNo = TRVDeleteUnusedStylesData::Renumbered(data.TextStyleMarks, TextStyleNo);
}

void TRVTabItemInfo::ApplyStyleConversion(TCustomRVData* rvData, int itemNo, int userData)
{
    if (!rvData)
        return;
    // The number is resolved first, so the conversion starts from a real style. A tab that
    // followed its paragraph therefore has a style number of its own from here on.
    TextStyleNo = GetActualTextStyleNo(rvData->GetRVStyle());
    rvData->ConvertAssociatedTextStyle(TextStyleNo, ParaNo, userData, itemNo);
}

// From another tab the style and leader are copied; from any other class only what TRVRectItemInfo
// and its bases can take over.
void TRVTabItemInfo::AssignProperties(const TCustomRVItemInfo& source)
{
    if (auto* tab = dynamic_cast<const TRVTabItemInfo*>(&source)) {
        TextStyleNo = tab->TextStyleNo;
        Leader = tab->Leader;
    }
    TRVRectItemInfo::AssignProperties(source);
}
