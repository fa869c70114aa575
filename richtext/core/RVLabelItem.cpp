// Label items: measuring, drawing, plain text, HTML, RTF and RVF forms.
#include "richtext/core/RVLabelItem.h"

#include "platform/FontMetrics.h"
#include "platform/RecordingCanvas.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVUni.h"

#include <algorithm>

// Implements a text item that is measured, drawn and saved as one unit in a text style of its own.
// Measure fills a cached width, height and descent from screen metrics; screen layout and painting
// read that cache, so a change that affects the size must be followed by Invalidate. Layout for a
// device of another resolution measures on the device canvas instead. The style sheet is reached
// through RVData, which the insertion, reading and undo list methods keep up to date. In RVF the
// label is a header, its text, four label lines, the item name and the extra properties, and
// ReadRVFLine tells them apart by line number alone.
qv::FontMetrics* TRVLabelItemInfo::ScreenMetrics = nullptr;

bool RVFStrToInt(const std::string& line, int& value)
{
    std::string_view cursor(line);
    // One trailing carriage return is tolerated, because a line cut at the line feed may still
    // carry it.
    if (!cursor.empty() && cursor.back() == '\r')
        cursor.remove_suffix(1);
    int result = 0;
    // The number must use up the whole line: "12 x" leaves characters behind and fails. The
    // caller's value is written only on success.
    if (!RVFReadInteger(cursor, result) || !cursor.empty())
        return false;
    value = result;
    return true;
}

// rvData may be null; the label then has no style sheet and CanUseCustomPPI stays false until
// Inserted supplies a document.
TRVLabelItemInfo::TRVLabelItemInfo(TCustomRVData* rvData)
    : TRVRectItemInfo(rvData)
{
    StyleNo = rvsLabel;
    RVData = rvData;
    CanUseCustomPPI = rvData && (rvData->GetFlags() & rvflCanUseCustomPPI);
}

// Text and style are written directly, without Invalidate, because a new label has no valid
// measurement yet. Baseline alignment is set only here, so a label made by NewInstance keeps the
// alignment of its base class.
TRVLabelItemInfo::TRVLabelItemInfo(TCustomRVData* rvData, int textStyleNo, const std::string& text)
    : TRVLabelItemInfo(rvData)
{
    VAlign = rvvaBaseline;
    TextStyleNo = textStyleNo;
    Text = text;
}

std::unique_ptr<TCustomRVItemInfo> TRVLabelItemInfo::NewInstance(TCustomRVData* rvData) const
{
    return std::make_unique<TRVLabelItemInfo>(rvData);
}

void TRVLabelItemInfo::SetMinWidth(int value)
{
    // An unchanged value keeps the cached measurement, which spares a new measuring pass.
    if (value != m_minWidth) {
        m_minWidth = value;
        Invalidate();
    }
}

void TRVLabelItemInfo::SetText(const std::string& text)
{
    if (text != Text) {
        Text = text;
        Invalidate();
    }
}

TRVStyle* TRVLabelItemInfo::Style() const { return RVData ? RVData->GetRVStyle() : nullptr; }

void TRVLabelItemInfo::Measure()
{
    // Without a document or style sheet the method returns with m_sizeValid still false, so a
    // later call tries again once the label has a document.
    if (m_sizeValid || !RVData)
        return;
    TRVStyle* rvStyle = Style();
    if (!rvStyle)
        return;
    qv::FontMetrics& metrics = ScreenMetrics ? *ScreenMetrics : static_cast<qv::FontMetrics&>(qv::QtFontMetrics::Shared());
    // Nothing is drawn here. The one-pixel canvas only carries the metrics on which the style is
    // applied and the text measured.
    qv::RecordingCanvas canvas(metrics, 1, 1);
    rvStyle->ApplyStyle(canvas, TextStyleNo, rvbdUnspecified, CanUseCustomPPI, nullptr, false);
    const qv::TTextMetric tm = canvas.GetTextMetrics();
    m_descent = tm.tmDescent;
    m_height = tm.tmHeight;
    // The minimum width is a floor: text of 40 pixels with a minimum of 60 gives 60, and text of
    // 80 gives 80.
    m_width = std::max(canvas.TextWidth(Text), m_minWidth);
    m_sizeValid = true;
}

int TRVLabelItemInfo::MeasuredWidth()
{
    Measure();
    return m_width;
}

int TRVLabelItemInfo::MeasuredHeight()
{
    Measure();
    return m_height;
}

int TRVLabelItemInfo::MeasuredDescent()
{
    Measure();
    return m_descent;
}

void TRVLabelItemInfo::SetRVData(TCustomRVData* rvData) { RVData = rvData; }

std::string TRVLabelItemInfo::GetDisplayText(TCustomRVData*, const TRVDrawLineInfo*) { return Text; }

std::string TRVLabelItemInfo::GetTextForPrinting(TCustomRVData*) { return Text; }

// Measures the bare display text on the caller's canvas, without the minimum width and without the
// cache. The canvas keeps the label's style afterwards. A null rvData falls back on the label's
// own document.
int TRVLabelItemInfo::GetTextWidth(qv::Canvas& canvas, TCustomRVData* rvData, const TRVDrawLineInfo* drawItem)
{
    TRVStyle* rvStyle = rvData ? rvData->GetRVStyle() : Style();
    if (!rvStyle)
        return 0;
    rvStyle->ApplyStyle(canvas, TextStyleNo, rvbdUnspecified, CanUseCustomPPI, nullptr, false);
    return canvas.TextWidth(GetDisplayText(rvData, drawItem));
}

int TRVLabelItemInfo::GetWidth(const TRVStyle*) { return MeasuredWidth(); }
int TRVLabelItemInfo::GetHeight(const TRVStyle*) { return MeasuredHeight(); }

int TRVLabelItemInfo::GetMinWidth(const TRVScreenAndDevice* sad, qv::Canvas*, TCustomRVData*)
{
    // A valid measurement already includes the minimum width. Taking the maximum again matters for
    // a label that could not be measured, whose width would otherwise be 0.
    const int width = std::max(MeasuredWidth(), m_minWidth);
    return sad ? ScreenToDeviceX(width, sad) : width;
}

bool TRVLabelItemInfo::GetBoolValue(int prop) const
{
    if (prop == 3 || prop == 5)
        return true;
    // Property 12 is the inverse of the flag that makes ApplyStyleConversion leave the label
    // alone.
    if (prop == 12)
        return !ProtectTextStyleNo;
    return TRVRectItemInfo::GetBoolValue(prop);
}

bool TRVLabelItemInfo::GetBoolValueEx(int prop, const TRVStyle* rvStyle) const
{
    // The style number is checked against the collection before it is used as an index; a number
    // outside it, or a null style sheet, counts as not being a jump.
    const bool jump = rvStyle && TextStyleNo >= 0 && TextStyleNo < rvStyle->TextStyles().Count()
        && rvStyle->TextStyles()[TextStyleNo].Jump;
    switch (prop) {
    case 0: return rvStyle && rvStyle->FieldHighlightType == rvfhCurrent;
    case 1: return false;
    case 2:
    case 3:
    case 5: return jump;
    // The jump test comes first and is true only with a style sheet, so the call behind it does
    // not see a null pointer.
    case 4: return jump && const_cast<TRVStyle*>(rvStyle)->StyleHoverSensitive(TextStyleNo);
    case 6: return true;
    default: return TRVRectItemInfo::GetBoolValueEx(prop, rvStyle);
    }
}

void TRVLabelItemInfo::Execute(TCustomRVData* rvData)
{
    // Only a formatted document fires. The number sent is the document's first jump number plus
    // the label's index, so 100 and 3 give 103.
    if (rvData && rvData->IsFormatted() && GetBoolValueEx(2, rvData->GetRVStyle()))
        rvData->FireJump(rvData->FirstJumpNo + JumpIndex);
}

bool TRVLabelItemInfo::MouseMove(int shift, int x, int y, int itemNo, TCustomRVData* rvData)
{
    TRVRectItemInfo::MouseMove(shift, x, y, itemNo, rvData);
    // A cursor of 0 means that the label has none of its own, and the result false then leaves the
    // choice to the caller.
    if (Cursor != 0 && rvData) {
        rvData->SetDocumentCursor(Cursor);
        return true;
    }
    return false;
}

void TRVLabelItemInfo::MarkStylesInUse(TRVDeleteUnusedStylesData& data)
{
    TRVRectItemInfo::MarkStylesInUse(data);
    TRVDeleteUnusedStylesData::Mark(data.TextStyleMarks, TextStyleNo);
}

void TRVLabelItemInfo::UpdateStyles(TRVDeleteUnusedStylesData& data)
{
    TRVRectItemInfo::UpdateStyles(data);
    // Renumbered reads the same marks that MarkStylesInUse writes to, so the marking pass has to
    // come first.
    if (data.CleanTextStyles)
        TextStyleNo = TRVDeleteUnusedStylesData::Renumbered(data.TextStyleMarks, TextStyleNo);
}

void TRVLabelItemInfo::ApplyStyleConversion(TCustomRVData* rvData, int itemNo, int userData)
{
    if (ProtectTextStyleNo || !rvData)
        return;
    rvData->ConvertAssociatedTextStyle(TextStyleNo, ParaNo, userData, itemNo);
    // The conversion may leave the label with another text style, whose font gives another size.
    Invalidate();
}

void TRVLabelItemInfo::Inserted(TCustomRVData* rvData, int itemNo)
{
    TRVRectItemInfo::Inserted(rvData, itemNo);
    // The resolution flag belongs to the document, so it is read again along with the new owner. A
    // null document leaves both as they were.
    if (rvData) {
        SetRVData(rvData);
        CanUseCustomPPI = rvData->GetFlags() & rvflCanUseCustomPPI;
    }
}

void TRVLabelItemInfo::MovingToUndoList(int itemNo, TCustomRVData* rvData, void* undoInfo)
{
    TRVRectItemInfo::MovingToUndoList(itemNo, rvData, undoInfo);
    // The undo record's document is the editing layer's; the label keeps the outermost document
    // of the one it left, which answers with the same style sheet: a cell editor's document is
    // freed when the editor closes, while the record may bring the label back later (numbering
    // it before it is in a document again).
    SetRVData(rvData ? rvData->GetAbsoluteRootData() : nullptr);
}

void TRVLabelItemInfo::MovingFromUndoList(int itemNo, TCustomRVData* rvData)
{
    TRVRectItemInfo::MovingFromUndoList(itemNo, rvData);
    // Replaces the root document that MovingToUndoList stored with the one the label now returns
    // to.
    SetRVData(rvData);
}

void TRVLabelItemInfo::AfterLoading(TRVLoadFormat format)
{
    TRVRectItemInfo::AfterLoading(format);
    // ReadLabelLine stores the text style without dropping the measurement, so the cache is
    // dropped here once loading is done.
    Invalidate();
}

std::string TRVLabelItemInfo::AsText(int, TCustomRVData* rvData, const std::string&, bool unicode, bool)
{
    // The Unicode form is converted with the document's default code page, or with 0 when there is
    // no document; otherwise the bytes of Text are returned unchanged.
    return unicode ? AnsiToRawUnicode(rvData ? rvData->GetDefaultCodePage() : 0, Text) : Text;
}

void TRVLabelItemInfo::SaveToHTML(TStream& stream, TCustomRVData& rvData, int, const std::string&,
    const TRVHTMLSaveContext& context)
{
    // The text is drawn in the label's text style, whose font tells its code page.
    RVFWrite(stream, context.PageText(rvData.GetStyleCodePage(TextStyleNo), EscapeHTMLText(Text, false)));
}

void TRVLabelItemInfo::SaveRTF(TStream& stream, TCustomRVData& rvData, int, const TRVRTFSaveContext&)
{
    // The writer has set the label's text style, whose font tells readers the code page.
    RVFWrite(stream, EscapeRTFText(Text, false, true, rvData.GetStyleCodePage(TextStyleNo)));
}

void TRVLabelItemInfo::AssignProperties(const TCustomRVItemInfo& source)
{
    // A source of another item type passes on only the base properties. RVData and CanUseCustomPPI
    // are not copied, as they describe the document that holds the item and not its content.
    if (auto* label = dynamic_cast<const TRVLabelItemInfo*>(&source)) {
        TextStyleNo = label->TextStyleNo;
        Text = label->Text;
        ProtectTextStyleNo = label->ProtectTextStyleNo;
        SetMinWidth(label->m_minWidth);
        Alignment = label->Alignment;
        Cursor = label->Cursor;
        Invalidate();
    }
    TRVRectItemInfo::AssignProperties(source);
}

// The order of these lines is the index that ReadLabelLine switches on, so both have to change
// together, along with the line count in SaveRVF.
void TRVLabelItemInfo::WriteLabelLines(TStream& stream, TCustomRVData& rvData) const
{
    const bool useNames = rvData.GetRVFOptions() & rvfoUseStyleNames;
    RVFWriteLine(stream, RVFTextStyleNoToStr(rvData.GetRVStyle(), useNames, TextStyleNo));
    RVFWriteLine(stream, std::to_string(m_minWidth));
    RVFWriteLine(stream, std::to_string(static_cast<int>(Alignment)));
    RVFWriteLine(stream, ProtectTextStyleNo ? "protect" : "no-protect");
}

bool TRVLabelItemInfo::ReadLabelLine(int index, const std::string& line, TCustomRVData* rvData)
{
    int value = 0;
    switch (index) {
    case 0: {
        std::string_view cursor(line);
        if (!RVFReadTextStyleNo(rvData ? rvData->GetRVStyle() : nullptr, cursor, value))
            return false;
        TextStyleNo = value;
        return true;
    }
    case 1:
        if (!RVFStrToInt(line, value))
            return false;
        SetMinWidth(value);
        return true;
    case 2:
        // The range is checked before the cast, so a number that names no alignment fails the line
        // and does not become an invalid enum value.
        if (!RVFStrToInt(line, value) || value < rvlaLeft || value > rvlaCenter)
            return false;
        Alignment = static_cast<TRVLabelAlignment>(value);
        return true;
    // Text other than "protect" reads as not protected and is not an error.
    case 3: ProtectTextStyleNo = line == "protect"; return true;
    default: return true;
    }
}

void TRVLabelItemInfo::SaveRVF(TStream& stream, TCustomRVData& rvData, int, int paraNo, const std::string& name,
    bool forceSameAsPrev)
{
    // The 6 counts the text, the four label lines and the name. With two extra properties the
    // header announces 8 lines.
    WriteRVFHeader(stream, rvData, GetRVFExtraPropertyCount() + 6, paraNo, forceSameAsPrev, rvfrmHex);
    RVFWriteStringLine(stream, Text);
    WriteLabelLines(stream, rvData);
    RVFWriteStringLine(stream, name);
    SaveRVFExtraProperties(stream);
}

bool TRVLabelItemInfo::ReadRVFLine(const std::string& line, TCustomRVData* rvData, int, int lineNo, int,
    std::string& name, TRVFReadLineState&)
{
    if (lineNo == 0) {
        SetText(RVFDecodeLineBreaks(line));
        return true;
    }
    if (lineNo <= 4)
        return ReadLabelLine(lineNo - 1, line, rvData);
    if (lineNo == 5) {
        name = RVFDecodeLineBreaks(line);
        SetRVData(rvData);
        return true;
    }
    // The result is ignored, so an extra property that is not understood does not stop the
    // loading.
    ReadRVFExtraProperty(line);
    return true;
}

int TRVLabelItemInfo::AdjustToDocWidth(int docWidth, TRVDrawLineInfo& drawItem, const TRVScreenAndDevice* sad,
    qv::Canvas& canvas, TCustomRVData& rvData, bool printing, int& extra, bool itemFlag1, bool itemFlag2)
{
    TRVRectItemInfo::AdjustToDocWidth(docWidth, drawItem, sad, canvas, rvData, printing, extra, itemFlag1, itemFlag2);
    // Without a device, or with one of the same resolution as the screen, the cached screen
    // measurement is exact and is used as it is. The result is the descent in both branches.
    if (!sad || (sad->ppixScreen == sad->ppixDevice && sad->ppiyScreen == sad->ppiyDevice)) {
        Measure();
        drawItem.Width = m_width;
        drawItem.Height = m_height;
        return m_descent;
    }
    TRVStyle* rvStyle = rvData.GetRVStyle();
    if (!rvStyle)
        return 0;
    rvStyle->ApplyStyle(canvas, TextStyleNo, rvbdUnspecified, rvData.GetFlags() & rvflCanUseCustomPPI, nullptr, false);
    const qv::TSize size = canvas.TextExtent(GetTextForPrinting(&rvData));
    // The text extent is already in device pixels, while the minimum width is stored in screen
    // pixels and has to be converted before the two are compared.
    drawItem.Width = std::max(size.cx, ScreenToDeviceX(m_minWidth, sad));
    drawItem.Height = size.cy;
    return canvas.GetTextMetrics().tmDescent;
}

void TRVLabelItemInfo::DrawLabel(const qv::TRect& rect, qv::Canvas& canvas, const std::string& text,
    TRVColorMode colorMode, const TRVStyle& constStyle, TRVItemDrawStates state)
{
    TRVStyle& rvStyle = const_cast<TRVStyle&>(constStyle);
    const TRVTextDrawStates textState = TextDrawStatesOfItem(state);
    rvStyle.ApplyStyle(canvas, TextStyleNo, rvbdUnspecified, state & rvidsCanUseCustomPPI, nullptr, false);
    rvStyle.ApplyStyleColor(canvas, TextStyleNo, textState, state & (rvidsPrinting | rvidsPaintPrinting), colorMode);
    // A selected label keeps its selection colours. Otherwise the field highlight replaces the
    // background, either permanently or, in the current-item mode, only while the label is current
    // and the control has the focus.
    if (!(state & rvidsSelected)
        && (rvStyle.FieldHighlightType == rvfhAlways
            || (rvStyle.FieldHighlightType == rvfhCurrent && (state & rvidsCurrent) && (state & rvidsControlFocused)))) {
        canvas.Brush().Style = qv::bsSolid;
        canvas.Brush().Color = rvStyle.FieldHighlightColor;
    }
    // The fill covers the whole rectangle, including the room added by the minimum width. The
    // brush is cleared afterwards so that the text output paints no background of its own.
    if (canvas.Brush().Style != qv::bsClear)
        canvas.FillRect(rect);
    canvas.Brush().Style = qv::bsClear;
    const int width = canvas.TextWidth(text);
    // In a rectangle from 100 to 200, text 40 wide starts at 100, 160 or 130 for left, right and
    // centre. Text wider than the rectangle sticks out: right-aligned text of 120 starts at 80.
    int x = rect.Left;
    if (Alignment == rvlaRight)
        x = rect.Right - width;
    else if (Alignment == rvlaCenter)
        x = rect.Left + (rect.Right - rect.Left - width) / 2;
    canvas.TextOut(x, rect.Top, text);
}

void TRVLabelItemInfo::Paint(int x, int y, qv::Canvas& canvas, TRVItemDrawStates state, const TRVStyle& rvStyle,
    TRVDrawLineInfo&)
{
    Measure();
    DrawLabel(qv::TRect{x, y, x + m_width, y + m_height}, canvas, Text, rvcmColor, rvStyle, state);
}

void TRVLabelItemInfo::Print(qv::Canvas& canvas, int x, int y, int, bool, bool, const TRVScreenAndDevice& sad,
    TCustomRVData& rvData, TRVDrawLineInfo& drawItem, int, TRVColorMode colorMode)
{
    TRVStyle* rvStyle = rvData.GetRVStyle();
    if (!rvStyle)
        return;
    Measure();
    // The printed rectangle is the screen measurement scaled to the device, so the minimum width
    // is scaled with it.
    const qv::TRect rect{x, y, x + ScreenToDeviceX(m_width, &sad), y + ScreenToDeviceY(m_height, &sad)};
    // No selection or focus state is passed on, so on paper only the permanent field highlight can
    // show.
    const TRVItemDrawStates state
        = rvidsPrinting | ((rvData.GetFlags() & rvflCanUseCustomPPI) ? rvidsCanUseCustomPPI : 0);
    DrawLabel(rect, canvas, GetDisplayText(&rvData, &drawItem), colorMode, *rvStyle, state);
}
