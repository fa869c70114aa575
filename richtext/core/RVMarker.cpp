// List markers: level lookup, geometry, drawing, plain text, RVF, RTF and HTML forms, list
// numbering and the marker list's binary form.
#include "richtext/core/RVMarker.h"

#include "platform/Canvas.h"
#include "platform/CodePage.h"
#include "platform/Graphics.h"
#include "platform/Rtl.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVFuncs.h"
#include "richtext/core/RVUni.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

namespace {

// Measures, draws, numbers and exports the markers that open list paragraphs. A marker holds a
// list number, a level and its restart values, while its look is fetched from the style sheet
// through GetListLevel whenever it is needed. TRVMarkerList holds plain pointers to markers in
// order; after it changes, RenumberMarkers derives each Counter and DisplayString from the markers
// before. Layout, drawing and the text, RTF and HTML forms read those results, so numbering has to
// come first. The binary form at the end stores the numbering state and hands the markers it
// creates to a vector of the caller.
constexpr int MaxFormatArguments = 256;

bool IsAlphaOrRoman(TRVListType type)
{
    return type == rvlstLowerAlpha || type == rvlstUpperAlpha || type == rvlstLowerRoman || type == rvlstUpperRoman;
}

// Relies on the order of TRVListType: the number types have to stay together between rvlstDecimal
// and rvlstUpperRoman.
bool IsNumbered(TRVListType type) { return type >= rvlstDecimal && type <= rvlstUpperRoman; }

} // namespace

// A level deeper than the list style defines uses its last level: with three levels, level 7 gives
// index 2. The result is null without a style sheet, for a negative or too large list number, for
// a negative level and for a style without levels, so callers have to test it.
TRVListLevel* GetListLevel(const TRVStyle* rvStyle, int listNo, int level)
{
    if (!rvStyle || listNo < 0 || level < 0 || listNo >= rvStyle->ListStyles().Count())
        return nullptr;
    const TRVListLevelCollection& levels = rvStyle->ListStyles()[listNo].Levels;
    if (levels.Count() == 0)
        return nullptr;
    return &levels[std::min(level, levels.Count() - 1)];
}

// The lower-case forms are made from the upper-case ones. Types that show no number give an empty
// string.
std::string MarkerNumberToText(int counter, TRVListType listType)
{
    switch (listType) {
    case rvlstDecimal:
    case rvlstImageListCounter: return std::to_string(counter);
    case rvlstUpperAlpha: return AlphaNumber(counter);
    case rvlstLowerAlpha: return AnsiLowerCase(AlphaNumber(counter));
    case rvlstUpperRoman: return RomanNumber(counter);
    case rvlstLowerRoman: return AnsiLowerCase(RomanNumber(counter));
    default: return {};
    }
}

// --- the item ----------------------------------------------------------------------------------

TRVMarkerItemInfo::TRVMarkerItemInfo(TCustomRVData* rvData)
    : TRVRectItemInfo(rvData)
{
    StyleNo = rvsListMarker;
    // A marker opens its paragraph, so the option that would join it to the item before is
    // cleared.
    ItemOptions &= ~rvioSameAsPrev;
}

TRVMarkerItemInfo::TRVMarkerItemInfo(TCustomRVData* rvData, int listNo, int level, int startFrom, bool reset)
    : TRVMarkerItemInfo(rvData)
{
    ListNo = listNo;
    Level = level;
    StartFrom = startFrom;
    Reset = reset;
}

std::unique_ptr<TCustomRVItemInfo> TRVMarkerItemInfo::NewInstance(TCustomRVData* rvData) const
{
    return std::make_unique<TRVMarkerItemInfo>(rvData);
}

TRVListLevel* TRVMarkerItemInfo::GetLevelInfo(const TRVStyle* rvStyle) const
{
    return GetListLevel(rvStyle, ListNo, Level);
}

int TRVMarkerItemInfo::GetIndexInList(const TRVMarkerList* list)
{
    if (!list)
        return -1;
    // The stored index is trusted only if this very marker stands there. That avoids a search in
    // the usual case and also notices an index that belongs to another list.
    if (IndexInList >= 0 && IndexInList < list->Count() && list->Items[IndexInList] == this)
        return IndexInList;
    // Not found here, the item may still stand in another document's list (a sequence in a cell
    // of a note's table is numbered with the main text, the note's own items with the note): its
    // index there stays, or removing it from that list would think it in none.
    const auto it = std::find(list->Items.begin(), list->Items.end(), this);
    if (it == list->Items.end())
        return -1;
    IndexInList = static_cast<int>(it - list->Items.begin());
    return IndexInList;
}

bool TRVMarkerItemInfo::GetBoolValue(int prop) const
{
    return prop == 3 || prop == 4 ? true : TRVRectItemInfo::GetBoolValue(prop);
}

bool TRVMarkerItemInfo::GetBoolValueEx(int prop, const TRVStyle* rvStyle) const
{
    // Property 1 is true for markers made of pixels: both image list types, and a picture that is
    // present and is not a metafile.
    if (prop == 1) {
        const TRVListLevel* level = GetLevelInfo(rvStyle);
        return level
            && (level->ListType == rvlstImageList || level->ListType == rvlstImageListCounter
                || (level->ListType == rvlstPicture && level->Picture() && !level->Picture()->IsMetafile()));
    }
    if (prop == 6)
        return true;
    return TRVRectItemInfo::GetBoolValueEx(prop, rvStyle);
}

// Only picture and image list levels have an image size; a text marker, a missing picture or a
// missing image list gives 0. GetImageHeight follows the same rules.
int TRVMarkerItemInfo::GetImageWidth(const TRVStyle* rvStyle)
{
    const TRVListLevel* level = GetLevelInfo(rvStyle);
    if (level && level->ListType == rvlstPicture)
        return level->Picture() ? level->Picture()->Width() : 0;
    if (level && (level->ListType == rvlstImageList || level->ListType == rvlstImageListCounter) && level->ImageList)
        return level->ImageList->Width;
    return 0;
}

int TRVMarkerItemInfo::GetImageHeight(const TRVStyle* rvStyle)
{
    const TRVListLevel* level = GetLevelInfo(rvStyle);
    if (level && level->ListType == rvlstPicture)
        return level->Picture() ? level->Picture()->Height() : 0;
    if (level && (level->ListType == rvlstImageList || level->ListType == rvlstImageListCounter) && level->ImageList)
        return level->ImageList->Height;
    return 0;
}

void TRVMarkerItemInfo::SelectMarkerFont(qv::Canvas& canvas, const TRVListLevel& level, const TRVStyle& rvStyle) const
{
    // The level's font takes the canvas's resolution, so that the text drawn after the marker
    // keeps the device's.
    const qv::TFont& font = const_cast<TRVListLevel&>(level).Font();
    canvas.SetFont(font);
    const int ppi = rvStyle.TextStyles().PixelsPerInch;
    // A negative height asks for the size of the characters without internal leading: 12 points at
    // 96 pixels per inch give -16.
    if (ppi > 0 && font.GetSize() > 0)
        canvas.Font().Height = -(font.GetSize() * ppi / 72);
    // Text drawn earlier may have left its own spacing and alignment on the canvas, which would
    // shift the marker.
    canvas.SetTextCharacterExtra(0);
    canvas.SetTextAlign(0);
}

// Finds the marker's own size by type, splits its width around the marker position by alignment,
// and widens the part behind that position up to where the text starts. Both GetMinWidth and
// AdjustToDocWidth take their numbers from here.
TRVMarkerItemInfo::Measure TRVMarkerItemInfo::MeasureMarker(qv::Canvas& canvas, TCustomRVData* rvData,
    const TRVScreenAndDevice* sad)
{
    Measure m;
    TRVStyle* rvStyle = rvData ? rvData->GetRVStyle() : nullptr;
    // A marker outside any list, or one whose level cannot be found, takes no room: the default
    // Measure is returned.
    const TRVListLevel* level = ListNo < 0 || Level < 0 ? nullptr : GetLevelInfo(rvStyle);
    if (!level)
        return m;
    int width = 0;
    switch (level->ListType) {
    case rvlstPicture:
        if (const TRVGraphic* picture = level->Picture()) {
            width = picture->Width();
            m.Height = picture->Height();
            // Image sizes are in screen pixels and are scaled for a device. Text needs no scaling,
            // since it is measured on the target canvas itself.
            if (sad) {
                width = ScreenToDeviceX(width, sad);
                m.Height = ScreenToDeviceY(m.Height, sad);
            }
        }
        break;
    case rvlstImageList:
    case rvlstImageListCounter:
        if (level->ImageList) {
            width = level->ImageList->Width;
            m.Height = level->ImageList->Height;
            if (sad) {
                width = ScreenToDeviceX(width, sad);
                m.Height = ScreenToDeviceY(m.Height, sad);
            }
        }
        break;
    default: {
        SelectMarkerFont(canvas, *level, *rvStyle);
        const qv::TSize size = level->ListType == rvlstUnicodeBullet ? canvas.TextExtentW(level->FormatStringW)
                                                                     : canvas.TextExtent(DisplayString);
        width = size.cx;
        const qv::TTextMetric tm = canvas.GetTextMetrics();
        // The font's height is a lower limit, so a marker with an empty DisplayString still has
        // the height of a line.
        m.Height = std::max(size.cy, tm.tmHeight);
        m.Descent = tm.tmDescent;
    }
    }
    // before and after are the parts of the marker on either side of its position. A centred
    // marker 15 wide has 7 after and 8 before, so the odd pixel goes before and the sum stays
    // exact.
    int before = 0, after = 0;
    switch (level->MarkerAlignment) {
    case rvmaLeft: after = width; break;
    case rvmaRight: before = width; break;
    case rvmaCenter:
        after = width / 2;
        before = width - after;
        break;
    }
    // The distance from the marker position to the text of the first line. With a left indent of
    // 48, a first indent of 0 and a marker indent of 24 the gap is 24: a marker 10 wide is widened
    // to 24, and one 30 wide keeps 30 and pushes the text on.
    int gap = level->LeftIndent + level->FirstIndent - level->MarkerIndent;
    if (sad)
        gap = ScreenToDeviceX(gap, sad);
    // MinWidth leaves out the before part, which lies on the other side of the marker position.
    m.MinWidth = std::max(after, gap);
    after = std::max(after, gap);
    const bool rtl = rvData && rvData->GetParaBiDiMode(ParaNo) == rvbdRightToLeft;
    // The mirrored case draws the marker at the far end of its room: with before 0, after 24 and
    // width 10, LeftAdjust is 14. In a left-to-right paragraph the item is moved back by the
    // before part instead, and the marker starts at its left edge.
    if (rtl) {
        m.Offset = before;
        m.LeftAdjust = before + after - width;
    } else {
        m.Offset = -before;
        m.LeftAdjust = 0;
    }
    m.Width = before + after;
    return m;
}

int TRVMarkerItemInfo::GetMinWidth(const TRVScreenAndDevice* sad, qv::Canvas* canvas, TCustomRVData* rvData)
{
    // Text cannot be measured without a canvas, so no minimum is reported.
    if (!canvas)
        return 0;
    return MeasureMarker(*canvas, rvData, sad).MinWidth;
}

int TRVMarkerItemInfo::AdjustToDocWidth(int, TRVDrawLineInfo& drawItem, const TRVScreenAndDevice* sad,
    qv::Canvas& canvas, TCustomRVData& rvData, bool printing, int& extra, bool, bool)
{
    const Measure m = MeasureMarker(canvas, &rvData, sad);
    drawItem.Width = m.Width;
    drawItem.Height = m.Height;
    drawItem.LeftAdjust = m.LeftAdjust;
    // The caller receives the shift of the marker through extra; the result of the method is the
    // descent, which is 0 for images.
    extra = m.Offset;
    // The cached values describe the screen layout, so a printing pass must not overwrite them
    // with device sizes.
    if (!printing) {
        CachedWidth = m.Width;
        CachedHeight = m.Height;
        CachedDescent = m.Descent;
        CachedOffset = m.Offset;
    }
    return m.Descent;
}

void TRVMarkerItemInfo::DrawMarker(qv::Canvas& canvas, int x, int y, TRVColorMode colorMode,
    const TRVDrawLineInfo* drawItem, const TRVStyle& rvStyle, bool rightToLeft)
{
    const TRVListLevel* level = ListNo < 0 || Level < 0 ? nullptr : GetLevelInfo(&rvStyle);
    if (!level)
        return;
    // LeftAdjust comes from AdjustToDocWidth. PrintToBitmap passes no draw item and gets the
    // marker without that shift.
    if (drawItem)
        x += drawItem->LeftAdjust;
    switch (level->ListType) {
    case rvlstPicture:
        if (const TRVGraphic* picture = level->Picture()) {
            try {
                picture->Draw(canvas, qv::TRect{x, y, x + picture->Width(), y + picture->Height()});
            } catch (const std::exception&) {
                // A marker picture that fails to draw leaves its place empty.
            }
        }
        break;
    case rvlstImageList:
    case rvlstImageListCounter:
        if (level->ImageList) {
            // The counter selects the image, starting at ImageIndex: index 2 with Counter 3 shows
            // image 4. An index outside the image list draws nothing.
            const int index
                = level->ImageIndex + (level->ListType == rvlstImageListCounter ? Counter - 1 : 0);
            if (index >= 0 && index < level->ImageList->Count())
                level->ImageList->Draw(canvas, x, y, index);
        }
        break;
    default: {
        SelectMarkerFont(canvas, *level, rvStyle);
        // This has to follow SelectMarkerFont, which puts the level's unconverted colour on the
        // canvas.
        canvas.Font().Color = ConvertColorForMode(canvas.Font().Color, colorMode);
        canvas.Brush().Style = qv::bsClear;
        // The marker of a right-to-left paragraph is drawn as it reads, left to right; the
        // canvas is told of its paragraph for the printed page's text.
        const unsigned align = canvas.GetTextAlign();
        if (rightToLeft)
            canvas.SetTextAlign(align | qv::TA_RTLPARAGRAPH);
        if (level->ListType == rvlstUnicodeBullet)
            canvas.TextOutW(x, y, level->FormatStringW);
        else
            canvas.TextOut(x, y, DisplayString);
        // Takes the right-to-left flag off again, so it does not affect what is drawn next on the
        // same canvas.
        canvas.SetTextAlign(align);
    }
    }
}

void TRVMarkerItemInfo::Paint(int x, int y, qv::Canvas& canvas, TRVItemDrawStates, const TRVStyle& rvStyle,
    TRVDrawLineInfo& drawItem)
{
    DrawMarker(canvas, x, y, rvcmColor, &drawItem, rvStyle);
}

void TRVMarkerItemInfo::Print(qv::Canvas& canvas, int x, int y, int, bool, bool, const TRVScreenAndDevice&,
    TCustomRVData& rvData, TRVDrawLineInfo& drawItem, int, TRVColorMode colorMode)
{
    // Printing passes on the paragraph's direction, while Paint and PrintToBitmap leave
    // DrawMarker's direction parameter at its default.
    if (TRVStyle* rvStyle = rvData.GetRVStyle())
        DrawMarker(canvas, x, y, colorMode, &drawItem, *rvStyle, rvData.GetParaBiDiMode(ParaNo) == rvbdRightToLeft);
}

bool TRVMarkerItemInfo::PrintToBitmap(qv::Bitmap& bitmap, bool, TCustomRVData& rvData, TRVDrawLineInfo&, int,
    TRVColorMode colorMode)
{
    if (TRVStyle* rvStyle = rvData.GetRVStyle())
        DrawMarker(bitmap.GetCanvas(), 0, 0, colorMode, nullptr, *rvStyle);
    return true;
}

namespace {

std::string SymbolToText(const std::string& text)
{
    // One byte may become up to three characters, as 0xDB does with "<=>", so the text is built
    // anew and not changed in place. Bytes without a replacement are copied.
    std::string result;
    for (unsigned char c : text) {
        if ((c >= 0xA7 && c <= 0xAA) || c == 0xB7 || c == 0xD7 || c == 0xE0)
            result += '*';
        else if (c == 0xDB)
            result += "<=>";
        else if (c == 0xDC)
            result += "<=";
        else if (c == 0xDE)
            result += "=>";
        else if (c == 0xAB)
            result += "<->";
        else if (c == 0xAC)
            result += "<-";
        else if (c == 0xAE)
            result += "->";
        else
            result += static_cast<char>(c);
    }
    return result;
}

} // namespace

std::string TRVMarkerItemInfo::AsText(int, TCustomRVData* rvData, const std::string&, bool unicode, bool)
{
    // Without a level there is no marker text at all, not even the separating space that the other
    // branches append.
    const TRVListLevel* level = GetLevelInfo(rvData ? rvData->GetRVStyle() : nullptr);
    if (!level)
        return {};
    const TRVCodePage systemCodePage = qv::AnsiCodePage();
    switch (level->ListType) {
    case rvlstUnicodeBullet: {
        const std::u16string text = level->FormatStringW + u" ";
        if (unicode)
            return WideStringToRawUnicode(text);
        std::string ansi = RawUnicodeToAnsi(systemCodePage, WideStringToRawUnicode(text));
        // The conversion puts a question mark where the code page lacks a character. Comparing
        // with the source tells such a mark from a real one, and only the former becomes an
        // asterisk. The comparison goes by position, so it expects one byte per character, and it
        // stops at the shorter of the two strings.
        for (size_t i = 0; i < ansi.size() && i < text.size(); ++i)
            if (ansi[i] == '?' && text[i] != u'?')
                ansi[i] = '*';
        return ansi;
    }
    case rvlstPicture:
    case rvlstImageList:
    case rvlstImageListCounter: return unicode ? WideStringToRawUnicode(u"* ") : std::string("* ");
    case rvlstBullet:
    default:
        // What reaches this point is a bullet or a number; other types have no plain text form
        // here.
        if (level->ListType != rvlstBullet && !IsNumbered(level->ListType))
            return {};
        {
            // FontOrNull does not promise a font. A level without one is treated as Arial, so its
            // text is not translated as Symbol.
            const qv::TFont* font = level->FontOrNull();
            std::string text = DisplayString;
            if (AnsiSameText(font ? font->Name : std::string("Arial"), "Symbol"))
                text = SymbolToText(text);
            text += ' ';
            return unicode ? AnsiToRawUnicode(systemCodePage, text) : text;
        }
    }
}

void TRVMarkerItemInfo::MarkStylesInUse(TRVDeleteUnusedStylesData& data)
{
    TRVRectItemInfo::MarkStylesInUse(data);
    // A negative number means that the marker belongs to no list style, and there is nothing to
    // mark. UpdateStyles makes the same test before it looks up the new number in these marks.
    if (ListNo >= 0)
        TRVDeleteUnusedStylesData::Mark(data.ListStyleMarks, ListNo);
}

void TRVMarkerItemInfo::UpdateStyles(TRVDeleteUnusedStylesData& data)
{
    TRVRectItemInfo::UpdateStyles(data);
    if (data.CleanListStyles && ListNo >= 0)
        ListNo = TRVDeleteUnusedStylesData::Renumbered(data.ListStyleMarks, ListNo);
}

// The tail is four numbers in a fixed order, which ReadRVFHeaderTail expects: "2 0 1 1" is list 2,
// level 0, start value 1, with a restart.
std::string TRVMarkerItemInfo::GetRVFHeaderTail(TCustomRVData*) const
{
    return std::to_string(ListNo) + " " + std::to_string(Level) + " " + std::to_string(StartFrom) + " "
        + (Reset ? "1" : "0");
}

bool TRVMarkerItemInfo::ReadRVFHeaderTail(std::string_view& cursor, TCustomRVData*)
{
    // The numbers are read into locals first, so a malformed tail leaves the marker as it was.
    int listNo = 0, level = 0, startFrom = 0, reset = 0;
    if (!RVFReadInteger(cursor, listNo) || !RVFReadInteger(cursor, level) || !RVFReadInteger(cursor, startFrom)
        || !RVFReadInteger(cursor, reset))
        return false;
    ListNo = listNo;
    Level = level;
    StartFrom = startFrom;
    Reset = reset != 0;
    return true;
}

int TRVMarkerItemInfo::GetRVFExtraPropertyCount() const
{
    // This count goes into the RVF header, so it has to agree with what SaveRVFExtraProperties
    // writes. The property is written only when set, and its absence stands for false.
    return TRVRectItemInfo::GetRVFExtraPropertyCount() + (NoHTMLImageSize ? 1 : 0);
}

void TRVMarkerItemInfo::SaveRVFExtraProperties(TStream& stream) const
{
    TRVRectItemInfo::SaveRVFExtraProperties(stream);
    if (NoHTMLImageSize)
        RVFWriteExtraIntProperty(stream, rvepNoHTMLImageSize, 1);
}

bool TRVMarkerItemInfo::SetExtraIntProperty(int prop, int value)
{
    if (prop == rvepNoHTMLImageSize) {
        NoHTMLImageSize = value != 0;
        return true;
    }
    return TRVRectItemInfo::SetExtraIntProperty(prop, value);
}

bool TRVMarkerItemInfo::GetExtraIntProperty(int prop, int& value) const
{
    if (prop == rvepNoHTMLImageSize) {
        value = NoHTMLImageSize;
        return true;
    }
    return TRVRectItemInfo::GetExtraIntProperty(prop, value);
}

void TRVMarkerItemInfo::SaveRVF(TStream& stream, TCustomRVData& rvData, int, int, const std::string&, bool)
{
    // A marker has no content lines of its own, so the header counts only the extra properties.
    // The paragraph comes from ParaNo, not from the argument, and the marker is never written as
    // continuing the item before.
    WriteRVFHeader(stream, rvData, GetRVFExtraPropertyCount(), ParaNo, false, rvfrmHex);
    SaveRVFExtraProperties(stream);
}

void TRVMarkerItemInfo::MovingToUndoList(int itemNo, TCustomRVData* rvData, void* undoInfo)
{
    TRVRectItemInfo::MovingToUndoList(itemNo, rvData, undoInfo);
    // The numbering list holds a plain pointer to the marker, so the marker has to leave it when
    // it leaves the document. MovingFromUndoList enters it again.
    if (rvData)
        rvData->DeleteMarkerFromList(this, false);
}

void TRVMarkerItemInfo::MovingFromUndoList(int itemNo, TCustomRVData* rvData)
{
    TRVRectItemInfo::MovingFromUndoList(itemNo, rvData);
    if (rvData)
        rvData->AddMarkerInList(itemNo);
}

void TRVMarkerItemInfo::AssignProperties(const TCustomRVItemInfo& source)
{
    // Counter, DisplayString and IndexInList are not copied, because they depend on where the
    // marker stands and are set by numbering.
    if (auto* marker = dynamic_cast<const TRVMarkerItemInfo*>(&source)) {
        ListNo = marker->ListNo;
        Level = marker->Level;
        StartFrom = marker->StartFrom;
        Reset = marker->Reset;
        NoHTMLImageSize = marker->NoHTMLImageSize;
    }
    TRVRectItemInfo::AssignProperties(source);
}

void TRVMarkerItemInfo::FillRTFTables(TRVColorList&, TRVIntegerList& listOverrides, TCustomRVData& rvData)
{
    // Counts, for each list, the markers that restart the numbering. SaveRTF takes a further
    // override number for each restart, so both have to agree on which markers count.
    if (!Reset || ListNo < 0 || Level < 0)
        return;
    const TRVListLevel* level = GetLevelInfo(rvData.GetRVStyle());
    // Image list counters are left out because SaveRTF writes them as plain pictures, without an
    // override.
    if (!level || !level->HasNumbering() || level->ListType == rvlstImageListCounter)
        return;
    if (ListNo < listOverrides.Count())
        listOverrides.Put(ListNo, listOverrides[ListNo] + 1);
}

void TRVMarkerItemInfo::SaveRTF(TStream& stream, TCustomRVData& rvData, int, const TRVRTFSaveContext& context)
{
    TRVStyle* rvStyle = rvData.GetRVStyle();
    TRVListLevel* level = GetLevelInfo(rvStyle);
    if (!level)
        return;
    switch (level->ListType) {
    case rvlstImageList:
        RVSaveImageListImageToRTF(stream, level->ImageList, level->ImageIndex, rvData.GetRTFOptions());
        return;
    case rvlstImageListCounter:
        // The same image choice as in DrawMarker: the image at ImageIndex stands for Counter 1.
        RVSaveImageListImageToRTF(stream, level->ImageList, level->ImageIndex + Counter - 1, rvData.GetRTFOptions());
        return;
    default: break;
    }
    RVFWrite(stream, "{\\listtext\\pard\\plain");
    // A picture bullet is the list table's picture of its level; the list text shows it to
    // readers without lists.
    if (level->ListType == rvlstPicture)
        RVSaveImageToRTF(stream, context.TwipsPerPixel, level->Picture(), 0, 0, rvData.GetRTFOptions());
    else if (context.FontTable && rvStyle) {
        // A lasting empty list is needed because the call takes a reference and the context may
        // have no colour list.
        static const TRVColorList noColors;
        WriteRTFMarkerFont(stream, level->Font(), *context.FontTable, *rvStyle,
            context.ColorList ? *context.ColorList : noColors);
    }
    RVFWrite(stream, " ");
    if (level->ListType == rvlstUnicodeBullet)
        RTFWriteUnicodeText(stream, WideStringToRawUnicode(level->FormatStringW),
            rvStyle ? rvStyle->DefCodePage : 0, rvData.GetRTFOptions() & rvrtfDuplicateUnicode, false);
    else
        RVFWrite(stream,
            EscapeRTFText(DisplayString, false, true, rvStyle ? RTFMarkerCodePage(*level, *rvStyle) : 0));
    int overrideNo = 0;
    if (ListNo >= 0) {
        // A restart moves the second offset on and uses the new value: 5 becomes 6 and the marker
        // is written with \ls6. Other markers use the first offset as it is. Markers are therefore
        // expected in document order, each saved once. Without matching tables the override number
        // stays 0.
        if (Reset && level->HasNumbering() && context.ListOverrideOffsets2
            && ListNo < context.ListOverrideOffsets2->Count()) {
            context.ListOverrideOffsets2->Put(ListNo, (*context.ListOverrideOffsets2)[ListNo] + 1);
            overrideNo = (*context.ListOverrideOffsets2)[ListNo];
        } else if (context.ListOverrideOffsets1 && ListNo < context.ListOverrideOffsets1->Count())
            overrideNo = (*context.ListOverrideOffsets1)[ListNo];
    }
    RVFWrite(stream, "\\tab}\\ls" + std::to_string(overrideNo) + "\\ilvl" + std::to_string(Level) + " ");
}

// --- HTML ----------------------------------------------------------------------------------------

void TRVMarkerItemInfo::SaveHTMLListLevelTags(TStream& stream, int fromLevel, int toLevel, bool useCSS,
    const TRVStyle& rvStyle)
{
    if (ListNo < 0 || ListNo >= rvStyle.ListStyles().Count())
        return;
    const TRVListLevelCollection& levels = rvStyle.ListStyles()[ListNo].Levels;
    if (levels.Count() == 0)
        return;
    // Levels deeper than the style defines use the tags of its last level, on opening as well as
    // on closing, so the tags stay paired.
    auto clamp = [&](int level) { return std::clamp(level, 0, levels.Count() - 1); };
    // At most one of the two loops runs. From level 2 to 0 the levels 2 and 1 are closed, deepest
    // first; from 0 to 2 the levels 1 and 2 are opened. Level -1 stands for being outside the
    // list.
    for (int level = fromLevel; level > toLevel; --level)
        levels[clamp(level)].HTMLCloseTag(stream);
    for (int level = fromLevel + 1; level <= toLevel; ++level)
        levels.HTMLOpenTag(clamp(level), stream, useCSS);
    if (fromLevel != toLevel)
        RVFWrite(stream, "\r\n");
}

void TRVMarkerItemInfo::SaveHTMLListTransition(TStream& stream, TRVMarkerItemInfo* previous, bool useCSS,
    const TRVStyle& rvStyle)
{
    // Within one list only the difference between the levels is written, and equal levels write
    // nothing.
    if (previous && previous->ListNo == ListNo) {
        SaveHTMLListLevelTags(stream, previous->Level, Level, useCSS, rvStyle);
        return;
    }
    // The earlier list is closed through its own marker, since the closing tags come from that
    // marker's list style and not from this one.
    if (previous)
        previous->SaveHTMLListLevelTags(stream, previous->Level, -1, useCSS, rvStyle);
    SaveHTMLListLevelTags(stream, -1, Level, useCSS, rvStyle);
}

std::string TRVMarkerItemInfo::PictureLocation(TCustomRVData& rvData, int itemNo, const TRVListLevel& level,
    const TRVHTMLSaveContext& context)
{
    std::string location;
    // The document is asked first and may supply a location of its own; the built-in image saving
    // is used only when it declines.
    if (rvData.HTMLSaveImage(&rvData, itemNo, context.Path, context.CurrentFileColor, location))
        return location;
    if (level.ListType == rvlstPicture)
        return level.Picture() ? SaveHTMLBulletImage(rvData, nullptr, 0, level.Picture(), context) : std::string();
    const int index = level.ImageIndex + (level.ListType == rvlstImageListCounter ? Counter - 1 : 0);
    // An index without an image gives an empty location, which the callers take as a reason to
    // leave the image out.
    if (!level.ImageList || index < 0 || index >= level.ImageList->Count())
        return {};
    return SaveHTMLBulletImage(rvData, level.ImageList, index, nullptr, context);
}

// Returns a complete style attribute with a leading space, ready to be placed inside a tag, or an
// empty string when no property is needed.
std::string TRVMarkerItemInfo::GetHTMLListItemStyle(TCustomRVData& rvData, int itemNo,
    const TRVHTMLSaveContext& context)
{
    TRVStyle* rvStyle = rvData.GetRVStyle();
    const TRVListLevel* level = GetLevelInfo(rvStyle);
    if (!level)
        return {};
    std::string style;
    if (level->ListType == rvlstPicture || level->ListType == rvlstImageList
        || level->ListType == rvlstImageListCounter) {
        const std::string location = PictureLocation(rvData, itemNo, *level, context);
        if (!location.empty())
            style = "list-style-image: url('" + location + "')";
    }
    if (ParaNo >= 0 && ParaNo < rvStyle->ParaStyles().Count()) {
        const TParaInfo& para = rvStyle->ParaStyles()[ParaNo];
        // The list tags already indent the item, so the paragraph's own left indent would be added
        // on top and is set back to zero.
        if (para.LeftIndent != 0)
            AppendWithSeparator(style, "margin-left: 0", "; ");
        // With a marker indent of 24 and a left indent of 48 the first indent is used. With 48 and
        // 24 the marker stands 24 further in than the left indent, and that distance is used. It
        // is written only if it differs from what the paragraph style says.
        const int indent = level->MarkerIndent < level->LeftIndent ? level->FirstIndent
                                                                   : level->MarkerIndent - level->LeftIndent;
        if (indent != para.FirstIndent)
            AppendWithSeparator(style, "text-indent: " + std::to_string(indent) + "px", "; ");
    }
    return style.empty() ? std::string() : " style=\"" + style + "\"";
}

namespace {

// The Unicode character written to HTML for a Wingdings bullet byte: the platform's table of
// list bullets; control bytes and the blank, which that table keeps as they are, count as bullets.
int WingdingsToUnicode(unsigned char code)
{
    return code <= 32 ? 8226 : qv::SymbolFaceCharToUnicode(qv::SymbolFace::Wingdings, code);
}

} // namespace

void TRVMarkerItemInfo::SaveToHTML(TStream& stream, TCustomRVData& rvData, int itemNo, const std::string&,
    const TRVHTMLSaveContext& context)
{
    // Markers are written as content only under this option; without it the method adds nothing to
    // the stream.
    if (!(context.SaveOptions & rvsoMarkersAsText))
        return;
    TRVStyle* rvStyle = rvData.GetRVStyle();
    TRVListLevel* level = GetLevelInfo(rvStyle);
    if (!level)
        return;
    const TRVSaveOptions options = context.SaveOptions;
    // The same marker-to-text distance that MeasureMarker calls the gap. It is written as a width
    // only when the marker indent is at least the left indent.
    const int width = level->LeftIndent + level->FirstIndent - level->MarkerIndent;
    if (level->ListType == rvlstPicture) {
        const std::string location = PictureLocation(rvData, itemNo, *level, context);
        if (location.empty())
            return;
        // The picture may be missing even though a location exists, because the document can
        // supply one by itself. The size is then left out of the tag.
        const TRVGraphic* picture = level->Picture();
        RVFWrite(stream, "<img"
                + GetHTMLImageBorderAndSize(picture ? picture->Width() : 0, picture ? picture->Height() : 0, options,
                    NoHTMLImageSize || !picture)
                + "src=\"" + location + "\"" + GetXHTMLTagEnd(options) + ">\r\n");
        return;
    }
    if (level->ListType == rvlstImageList || level->ListType == rvlstImageListCounter) {
        const std::string location = PictureLocation(rvData, itemNo, *level, context);
        if (location.empty())
            return;
        const int w = level->ImageList ? level->ImageList->Width : 0;
        const int h = level->ImageList ? level->ImageList->Height : 0;
        std::string img = "<img" + GetHTMLImageBorderAndSize(w, h, options, NoHTMLImageSize || !level->ImageList)
            + "src=\"" + location + "\"" + GetXHTMLTagEnd(options) + ">";
        if (context.UseCSS && level->MarkerIndent >= level->LeftIndent)
            img = "<span style=\"width:" + std::to_string(width) + "px\">" + img + "</span>";
        RVFWrite(stream, img + "\r\n");
        return;
    }
    const qv::TFont& font = level->Font();
    std::string open, close;
    if (context.UseCSS) {
        open = "<span style=\""
            + context.PageText(rvStyle->DefCodePage, MarkerFontToCSS(font, true, rvStyle->DefCodePage));
        if (level->MarkerIndent >= level->LeftIndent)
            open += " width: " + std::to_string(width) + "px;";
        open += "\">";
        close = "</span>";
    } else {
        // The marker stands in a paragraph of the body's font (text style 0 without its styles).
        TCustomRVFontInfo bodyFont;
        AssignHTMLBodyFont(bodyFont, rvStyle->TextStyles()[0]);
        // The opening and closing tags are both derived from the difference to the body font, so
        // they need the same two fonts in order to match.
        open = context.PageText(rvStyle->DefCodePage, GetHTMLMarkerFontOpenTags(font, bodyFont, true, options));
        close = GetHTMLMarkerFontCloseTags(font, bodyFont, true);
    }
    std::string text;
    if (level->ListType == rvlstUnicodeBullet)
        text = RawUnicodeToHTML(WideStringToRawUnicode(level->FormatStringW), false);
    else if (AnsiSameText(font.Name, "Wingdings"))
        for (unsigned char c : DisplayString)
            text += "&#" + std::to_string(WingdingsToUnicode(c)) + ";";
    else if (AnsiSameText(font.Name, "Symbol"))
        text = SymbolCharsToHTML(DisplayString);
    else {
        // The marker's text is drawn in the level's font, whose character set tells its code page.
        const TRVCodePage codePage =
            font.Charset == qv::DEFAULT_CHARSET ? rvStyle->DefCodePage : CharsetToCodePage(font.Charset);
        text = context.PageText(codePage, EscapeHTMLText(DisplayString, false));
    }
    RVFWrite(stream, open + text + close + "\r\n");
}

// --- numbering ---------------------------------------------------------------------------------

void InsertMarkerAfter(TRVMarkerList& list, TRVMarkerItemInfo* marker, TRVMarkerItemInfo* previous)
{
    // Without a previous marker the new one goes to the front. A previous marker that is not in
    // this list sends it to the end.
    int index = 0;
    if (previous) {
        const int at = previous->GetIndexInList(&list);
        index = at < 0 ? list.Count() : at + 1;
    }
    list.Items.insert(list.Items.begin() + index, marker);
    // The markers behind the new one have moved by one place, so their stored indexes are
    // repaired. Counters and texts are not touched; the caller still has to renumber. Each entry
    // is used here, so holes must have been closed before.
    for (int i = index; i < list.Count(); ++i)
        list.Items[i]->IndexInList = i;
}

// Finds the nearest earlier marker of the same list style with a lower level. For levels 0, 1, 2,
// 1 the parent of the last one is at index 0, because an equal level does not count.
bool FindParentMarker(TRVMarkerList& list, int index, TRVMarkerList*& foundList, int& foundIndex)
{
    foundList = nullptr;
    foundIndex = -1;
    if (index < 0 || index >= list.Count())
        return false;
    const TRVMarkerItemInfo* marker = list[index];
    TRVMarkerList* current = &list;
    int from = index - 1;
    // When this list has no parent, the search goes on from the end of the list before it. The hop
    // limit ends the walk even if the chain of lists is too long or closed on itself.
    for (int hops = 0; current && hops <= RVMaxNestingDepth; ++hops) {
        for (int i = from; i >= 0; --i) {
            const TRVMarkerItemInfo* other = (*current)[i];
            if (other->ListNo == marker->ListNo && other->Level < marker->Level) {
                foundList = current;
                foundIndex = i;
                return true;
            }
        }
        current = current->PrecedingMarkers;
        from = current ? current->Count() - 1 : -1;
    }
    return false;
}

namespace {

// Arguments of the multi-level format: K is the marker's level; parents are its ancestors,
// nearest first (strictly decreasing levels).
std::string FormatMarkerText(const TRVMarkerItemInfo& marker, const TRVListLevel& ownLevel,
    const std::vector<const TRVMarkerItemInfo*>& parents, const TRVStyle* rvStyle)
{
    // The argument array is kept between calls; only the entries set here are reset afterwards.
    thread_local std::vector<qv::Variant> args(MaxFormatArguments, qv::Variant(std::string()));
    thread_local std::vector<int> touched;
    // The destructor also runs when formatting throws, so no call can see the arguments of an
    // earlier one. Only touched entries are cleared, which is cheaper than resetting all 256.
    struct Restore {
        ~Restore()
        {
            for (int index : touched)
                args[index] = qv::Variant(std::string());
            touched.clear();
        }
    } restore;
    // In legal style a parent's letter or Roman number is shown as a decimal one, so a parent II
    // appears as 2. The marker's own number keeps its type.
    const bool legal = ownLevel.Options & rvloLegalStyleNumbering;
    auto typeOf = [&](int level) {
        const TRVListLevel* info = GetListLevel(rvStyle, marker.ListNo, level);
        return info ? info->ListType : rvlstDecimal;
    };
    auto textOf = [&](int counter, int level, bool isParent) {
        TRVListType type = typeOf(level);
        if (legal && isParent && IsAlphaOrRoman(type))
            type = rvlstDecimal;
        return MarkerNumberToText(counter, type);
    };
    // A level without a marker of its own still needs a number in the format, and the start value
    // of that level stands in for it.
    auto startOf = [&](int level) {
        const TRVListLevel* info = GetListLevel(rvStyle, marker.ListNo, level);
        return info ? info->StartFrom : 1;
    };
    // Indexes outside the array are ignored, and each one written is noted for Restore.
    auto put = [&](int index, std::string text) {
        if (index >= 0 && index < MaxFormatArguments) {
            args[index] = qv::Variant(std::move(text));
            touched.push_back(index);
        }
    };
    const int own = std::clamp(marker.Level, 0, MaxFormatArguments - 1);
    put(own, MarkerNumberToText(marker.Counter, typeOf(own)));
    int current = own;
    // Walks outwards from the marker's level and fills the levels that were skipped. For a marker
    // at level 3 with Counter 2 and one parent at level 1 with Counter 4, decimal levels starting
    // at 1 give the arguments "1", "4", "1", "2".
    for (const TRVMarkerItemInfo* parent : parents) {
        const int j = std::clamp(parent->Level, 0, MaxFormatArguments - 1);
        // Clamping can put two parents on the same level; the nearer one has been entered already
        // and wins.
        if (j >= current)
            continue;
        for (int l = j + 1; l < current; ++l)
            put(l, textOf(startOf(l), l, true));
        put(j, textOf(parent->Counter, j, true));
        current = j;
    }
    for (int l = 0; l < current; ++l)
        put(l, textOf(startOf(l), l, true));
    try {
        return qv::Format(ownLevel.FormatString, std::span<const qv::Variant>(args));
    } catch (const std::exception&) {
        // A format that does not fit string arguments shows the plain number.
        return MarkerNumberToText(marker.Counter, ownLevel.ListType);
    }
}

std::string DisplayStringFor(const TRVMarkerItemInfo& marker, const TRVStyle* rvStyle,
    const std::vector<const TRVMarkerItemInfo*>& parents)
{
    const TRVListLevel* level = marker.GetLevelInfo(rvStyle);
    if (!level)
        return {};
    if (level->ListType == rvlstBullet) {
        try {
            // A bullet has no number to show. The empty arguments let placeholders in its format
            // string vanish, and a string that is not a valid format is shown as it is.
            std::vector<qv::Variant> args(20, qv::Variant(std::string()));
            return qv::Format(level->FormatString, std::span<const qv::Variant>(args));
        } catch (const std::exception&) {
            return level->FormatString;
        }
    }
    if (!IsNumbered(level->ListType))
        return {};
    return FormatMarkerText(marker, *level, parents, rvStyle);
}

void AppendPrecedingParents(TRVMarkerList& list, const TRVMarkerItemInfo& marker,
    std::vector<const TRVMarkerItemInfo*>& parents)
{
    // Continues where the parents found so far end: after one at level 1 only a marker at level 0
    // or below is accepted. The levels in parents thus keep falling strictly, as FormatMarkerText
    // expects.
    int level = parents.empty() ? marker.Level : parents.back()->Level;
    TRVMarkerList* current = list.PrecedingMarkers;
    for (int hops = 0; current && hops <= RVMaxNestingDepth; ++hops, current = current->PrecedingMarkers)
        for (int i = current->Count() - 1; i >= 0; --i) {
            const TRVMarkerItemInfo* other = (*current)[i];
            if (other->ListNo == marker.ListNo && other->Level < level) {
                parents.push_back(other);
                level = other->Level;
            }
        }
}

} // namespace

void TRVMarkerItemInfo::SetDisplayString(TRVMarkerList& list, std::string text)
{
    // A text that stays the same is not entered in Renumbered, so that set holds only markers
    // whose text was changed.
    if (text == DisplayString)
        return;
    list.Renumbered.insert(this);
    // Only the first change within an edit saves the old text. If a marker goes from "2." to "3."
    // and then to "4." in one edit, TextBefore stays "2.".
    if (EditOfTextBefore != list.Edit) {
        TextBefore = std::move(DisplayString);
        EditOfTextBefore = list.Edit;
    }
    DisplayString = std::move(text);
}

const std::string* TRVMarkerItemInfo::TextBeforeEdit(const TRVMarkerList& list) const
{
    // Null means that nothing changed for this edit: either the text was not touched in it or it
    // came back to what it was.
    return EditOfTextBefore == list.Edit && TextBefore != DisplayString ? &TextBefore : nullptr;
}

void TRVMarkerItemInfo::UpdateDisplayString(const TRVStyle* rvStyle, TRVMarkerList& list, int index)
{
    std::vector<const TRVMarkerItemInfo*> parents;
    TRVMarkerList* current = &list;
    int at = index;
    // Each step goes to a marker with a lower level, so the chain ends by itself; the guard puts a
    // fixed limit on its length.
    for (int guard = 0; guard < MaxFormatArguments * 4; ++guard) {
        TRVMarkerList* foundList = nullptr;
        int foundIndex = -1;
        if (!FindParentMarker(*current, at, foundList, foundIndex))
            break;
        parents.push_back((*foundList)[foundIndex]);
        current = foundList;
        at = foundIndex;
    }
    SetDisplayString(list, DisplayStringFor(*this, rvStyle, parents));
}

namespace {

// The last marker of the list alone: what the forward pass of RenumberMarkers knows at its
// position comes from a walk back over the earlier markers of its list, which stops as soon as
// the counter and the parents that show in the text are found. Documents built marker after
// marker so cost no pass over the whole list per marker.
void RenumberLastMarker(TRVMarkerList& list, const TRVStyle* rvStyle)
{
    // The list must not be empty; RenumberMarkers calls this only after checking its index.
    const int index = list.Count() - 1;
    TRVMarkerItemInfo* marker = list[index];
    const int listNo = marker->ListNo;
    const int k = marker->Level;
    const TRVListLevel* level = marker->GetLevelInfo(rvStyle);
    // There are three ways to count: a restart takes StartFrom, a level with the reset option
    // counts on from the nearest earlier marker that is not deeper, and other levels count on from
    // the last marker at the same level, whatever lies between.
    const bool resetByLevel = !marker->Reset && level && (level->Options & rvloLevelReset);
    const bool byLastAtLevel = !marker->Reset && level && !resetByLevel;
    const TRVMarkerItemInfo* top = nullptr;       // the nearest earlier marker of the list
    const TRVMarkerItemInfo* atOrBelow = nullptr; // the nearest earlier one with a level at most k
    const TRVMarkerItemInfo* sameLevel = nullptr; // the nearest earlier one at level k
    int maxLevel = INT_MIN;
    // Parents: the nearest earlier marker with a lower level, then the one before it with a lower
    // level still; those below level 0 do not show in the text.
    std::vector<const TRVMarkerItemInfo*> parents;
    int parentLevel = k;
    for (int i = index - 1; i >= 0; --i) {
        const TRVMarkerItemInfo* other = list[i];
        if (other->ListNo != listNo)
            continue;
        if (!top)
            top = other;
        maxLevel = std::max(maxLevel, other->Level);
        if (!atOrBelow && other->Level <= k)
            atOrBelow = other;
        if (!sameLevel && other->Level == k)
            sameLevel = other;
        if (other->Level < parentLevel) {
            parents.push_back(other);
            parentLevel = other->Level;
        }
        // The walk may stop only when the marker to count on from and the parents down to level 0
        // are known. If that marker is never found, the whole list has been walked, so maxLevel
        // then covers every earlier marker of the list.
        const bool counterKnown = resetByLevel ? atOrBelow != nullptr : byLastAtLevel ? sameLevel != nullptr : true;
        if (counterKnown && parentLevel <= 0)
            break;
    }
    int counter = 0;
    // With the reset option, a marker at level 1 after one at level 0 begins at StartFrom, and
    // after one at level 1 with Counter 2 it gets 3. If only deeper markers came before, their
    // texts have already shown this level's start value, so the count goes on from there: with a
    // start of 1 it gives 2.
    if (marker->Reset)
        counter = marker->StartFrom;
    else if (resetByLevel)
        counter = atOrBelow && atOrBelow->Level == k ? atOrBelow->Counter + 1
                                                     : level->StartFrom + (top && top->Level > k ? 1 : 0);
    else if (byLastAtLevel)
        counter = sameLevel ? sameLevel->Counter + 1 : level->StartFrom + (maxLevel > k ? 1 : 0);
    // Must be set before the display text is built, which reads Counter from the marker.
    marker->Counter = counter;
    if (list.PrecedingMarkers)
        AppendPrecedingParents(list, *marker, parents);
    marker->SetDisplayString(list, DisplayStringFor(*marker, rvStyle, parents));
    marker->IndexInList = index;
}

} // namespace

void RenumberMarkers(TRVMarkerList& list, int index, const TRVStyle* rvStyle)
{
    if (index < 0 || index >= list.Count())
        return;
    const int listNo = list[index]->ListNo;
    if (listNo < 0)
        return;
    // The last marker has no followers to correct, so the short backward walk is enough. It has to
    // give the same result as the full pass below, so the counting rules in both must be changed
    // together.
    if (index == list.Count() - 1) {
        RenumberLastMarker(list, rvStyle);
        return;
    }
    // One pass over the list: a stack of the nearest earlier markers with strictly rising levels
    // answers "nearest earlier marker with a level at most / below K" and the parent chain, and
    // the last marker seen at each level answers the search that passes over smaller levels.
    struct Entry {
        int Level;
        TRVMarkerItemInfo* Marker;
    };
    std::vector<Entry> stack;
    std::unordered_map<int, TRVMarkerItemInfo*> lastAtLevel;
    int maxLevel = INT_MIN;
    std::vector<const TRVMarkerItemInfo*> parents;
    for (int i = 0; i < list.Count(); ++i) {
        TRVMarkerItemInfo* marker = list[i];
        if (marker->ListNo != listNo)
            continue;
        const int k = marker->Level;
        // Markers before index only build up the stack and the per-level table; their counters are
        // taken as correct and are not computed again.
        if (i >= index) {
            int counter = 0;
            const TRVListLevel* level = marker->GetLevelInfo(rvStyle);
            if (marker->Reset)
                counter = marker->StartFrom;
            else if (level) {
                // With the reset option the stack is searched from the deepest level down. For
                // levels 0, 1, 2 and k = 1 the entry at level 2 is passed over and the one at
                // level 1 gives the next number. Without the option, lastAtLevel also finds a
                // marker that the stack has already dropped.
                if (level->Options & rvloLevelReset) {
                    int j = static_cast<int>(stack.size()) - 1;
                    while (j >= 0 && stack[j].Level > k)
                        --j;
                    if (j >= 0 && stack[j].Level == k)
                        counter = stack[j].Marker->Counter + 1;
                    else
                        counter = level->StartFrom + (!stack.empty() && stack.back().Level > k ? 1 : 0);
                } else {
                    const auto it = lastAtLevel.find(k);
                    if (it != lastAtLevel.end())
                        counter = it->second->Counter + 1;
                    else
                        counter = level->StartFrom + (maxLevel > k ? 1 : 0);
                }
            }
            marker->Counter = counter;
            parents.clear();
            int j = static_cast<int>(stack.size()) - 1;
            // Skips entries that are not above this marker; the rest are its ancestors and are
            // added from the nearest outwards, in the order FormatMarkerText needs.
            while (j >= 0 && stack[j].Level >= k)
                --j;
            for (; j >= 0; --j)
                parents.push_back(stack[j].Marker);
            if (list.PrecedingMarkers)
                AppendPrecedingParents(list, *marker, parents);
            marker->SetDisplayString(list, DisplayStringFor(*marker, rvStyle, parents));
            marker->IndexInList = i;
        }
        // Entries at this level or deeper can no longer be the nearest for later markers. With
        // levels 0, 1, 2 on the stack and k = 1, two are removed and the new one is added, which
        // leaves 0, 1.
        while (!stack.empty() && stack.back().Level >= k)
            stack.pop_back();
        stack.push_back(Entry{k, marker});
        lastAtLevel[k] = marker;
        maxLevel = std::max(maxLevel, k);
    }
}

void CloseMarkerHoles(TRVMarkerList& list, const TRVStyle* rvStyle)
{
    // A negative FirstHole means that there are none. Otherwise it is the index of the first null
    // entry, and entries before it need no work.
    if (list.FirstHole < 0)
        return;
    const int from = std::min(list.FirstHole, list.Count());
    auto& items = list.Items;
    // The null entries are taken out in one go, and this has to happen before renumbering, which
    // uses each entry without a null test.
    items.erase(std::remove(items.begin() + from, items.end(), nullptr), items.end());
    for (int i = from; i < list.Count(); ++i)
        items[i]->IndexInList = i;
    list.FirstHole = -1;
    // The list numbers are taken over and the hole state is cleared before any renumbering starts,
    // so the list is consistent by then.
    const std::vector<int> listNos = std::move(list.HoleListNos);
    list.HoleListNos.clear();
    // Renumbered from the first marker of each list after the first hole.
    for (int listNo : listNos)
        for (int i = from; i < list.Count(); ++i)
            if (items[i]->ListNo == listNo) {
                // One call renumbers everything from this marker to the end for its list number,
                // so the search stops at the first match.
                RenumberMarkers(list, i, rvStyle);
                break;
            }
}

// --- the binary form ---------------------------------------------------------------------------------

namespace {

void PutInt32(std::string& out, std::int32_t value)
{
    // Lowest byte first, whatever the machine's byte order: 258 becomes 02 01 00 00.
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
}

// Does not check the length; callers make sure that four bytes are present at this offset.
std::int32_t GetInt32(const std::string& bytes, size_t at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<std::int32_t>(value);
}

std::string MarkerListBytes(const TRVMarkerList& list, int count, bool writeSize)
{
    // A count larger than the list writes the whole list, and a negative one writes none.
    count = std::clamp(count, 0, list.Count());
    std::string out;
    // A marker takes 17 bytes: four integers and one byte for Reset. The 8 covers the two fields
    // written next, so three markers give 59; the size field does not count itself.
    if (writeSize)
        PutInt32(out, count * 17 + 8);
    PutInt32(out, 0);
    PutInt32(out, count);
    for (int i = 0; i < count; ++i) {
        const TRVMarkerItemInfo* m = list[i];
        PutInt32(out, m->ListNo);
        PutInt32(out, m->Level);
        out += static_cast<char>(m->Reset ? 1 : 0);
        PutInt32(out, m->StartFrom);
        PutInt32(out, m->Counter);
    }
    return out;
}

bool LoadFromBytes(TRVMarkerList& list, std::vector<std::unique_ptr<TRVMarkerItemInfo>>& owned,
    const std::string& bytes, size_t& at, TCustomRVData* rvData, bool withSize)
{
    list.Items.clear();
    if (withSize) {
        // The subtraction is unsigned and relies on the offset not being past the end. The checks
        // before each advance keep it that way.
        if (bytes.size() - at < 4)
            return false;
        at += 4;
    }
    if (bytes.size() - at < 8)
        return false;
    // The first of the two fields is skipped without being checked; the count is the second.
    const std::int32_t count = GetInt32(bytes, at + 4);
    at += 8;
    // Tested before memory is reserved, and multiplied in 64 bits so that a huge count cannot wrap
    // around and pass.
    if (count < 0 || static_cast<std::uint64_t>(count) * 17 > bytes.size() - at)
        return false;
    // The markers are collected here first and handed over only when complete, so a failure adds
    // none to owned. The target list has been emptied by then in any case.
    std::vector<std::unique_ptr<TRVMarkerItemInfo>> made;
    made.reserve(count);
    for (int i = 0; i < count; ++i, at += 17) {
        // The offsets within a record are 0 for the list, 4 for the level, 8 for the restart flag,
        // 9 for the start value and 13 for the counter. The display text is not stored.
        auto marker = std::make_unique<TRVMarkerItemInfo>(rvData, GetInt32(bytes, at), GetInt32(bytes, at + 4),
            GetInt32(bytes, at + 9), bytes[at + 8] != 0);
        marker->Counter = GetInt32(bytes, at + 13);
        made.push_back(std::move(marker));
    }
    for (auto& marker : made) {
        marker->IndexInList = list.Count();
        // The list receives only a plain pointer while owned keeps the marker alive, so owned must
        // outlive the use of the list.
        list.Items.push_back(marker.get());
        owned.push_back(std::move(marker));
    }
    return true;
}

} // namespace

void SaveMarkerListToStream(const TRVMarkerList& list, TStream& stream, int count, bool writeSize)
{
    stream.WriteString(MarkerListBytes(list, count, writeSize));
}

bool LoadMarkerListFromStream(TRVMarkerList& list, std::vector<std::unique_ptr<TRVMarkerItemInfo>>& owned,
    TStream& stream, TCustomRVData* rvData, bool withSize)
{
    const std::int64_t start = stream.GetPosition();
    // Everything up to the end is read because the length is not known in advance. The position is
    // then set just behind the bytes that were used, or back to the start on failure, so the
    // caller can go on reading.
    const std::string bytes = stream.ReadRest();
    size_t at = 0;
    const bool ok = LoadFromBytes(list, owned, bytes, at, rvData, withSize);
    stream.SetPosition(start + static_cast<std::int64_t>(ok ? at : 0));
    return ok;
}

bool LoadMarkerListFromBinary(TRVMarkerList& list, std::vector<std::unique_ptr<TRVMarkerItemInfo>>& owned,
    const std::string& bytes, TCustomRVData* rvData)
{
    size_t at = 0;
    return LoadFromBytes(list, owned, bytes, at, rvData, false);
}

bool LoadMarkerListFromHex(TRVMarkerList& list, std::vector<std::unique_ptr<TRVMarkerItemInfo>>& owned,
    const std::string& hex, TCustomRVData* rvData)
{
    // Two digits make one byte, so an odd length cannot be valid.
    if (hex.size() % 2)
        return false;
    const std::string bytes = RVFHexToString(hex);
    // A result shorter than the digits call for means that not all of them were converted, and the
    // text is rejected as a whole.
    if (bytes.size() * 2 != hex.size())
        return false;
    return LoadMarkerListFromBinary(list, owned, bytes, rvData);
}

void SaveMarkerListAsHexLine(const TRVMarkerList& list, TStream& stream, int count)
{
    // Written without the total size, which is the form LoadMarkerListFromHex expects.
    RVFWriteLine(stream, RVFStringToHex(MarkerListBytes(list, count, false)));
}
