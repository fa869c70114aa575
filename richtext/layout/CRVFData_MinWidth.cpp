// Minimal widths of a document, of item ranges and of lines, and the placing of embedded controls.
#include "richtext/layout/CRVFData.h"

#include "platform/Canvas.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVUni.h"

#include <algorithm>

// Works out how narrow the document can get, line by line, and keeps the largest result. A line
// that can wrap needs its indents plus its widest item; one that cannot needs the indents plus all
// its items. The public calls differ in how they choose items and canvas and meet in
// LineRangeMinWidth. paraStart travels between them by reference as the known first item of the
// current paragraph, with -1 for unknown. PlaceControls stands apart and moves embedded controls
// to where their pieces were laid out.
int TCustomRVFormattedData::CalculateMinDocWidth(int firstItemNo, const TRVScreenAndDevice* sad, qv::Canvas* canvas)
{
    if (sad && sad->ppixScreen == sad->ppixDevice && sad->ppiyScreen == sad->ppiyDevice)
        sad = nullptr;
    int paraStart = -1;
    return GetMinWidthOfItemRange(firstItemNo, GetItemCount() - 1, canvas, sad, paraStart);
}

int TCustomRVFormattedData::GetMinWidthOfItemRange(int firstItemNo, int lastItemNo, qv::Canvas* canvas,
    const TRVScreenAndDevice* sad, int& paraStart)
{
    if (GetItemCount() == 0 || lastItemNo < firstItemNo)
        return 0;
    LimitItemNo(firstItemNo);
    LimitItemNo(lastItemNo);
    int first = 0, last = 0;
    ExpandToLines(firstItemNo, lastItemNo, first, last);
    // One walk over the items: a line is measured when the next one starts (or the range ends),
    // so that its end is not searched for again. Paragraphs start only where lines start.
    int result = 0;
    int lineStart = -1;
    for (int i = first; i <= last; ++i) {
        if (!IsFromNewLine(i))
            continue;
        // The finished line is measured before paraStart is moved on, because it may belong to the
        // previous paragraph and take its indents from there.
        if (lineStart >= 0)
            result = std::max(result, LineRangeMinWidth(lineStart, lineStart, i - 1, paraStart, canvas, sad));
        lineStart = i;
        if (IsParaStart(i))
            paraStart = i;
    }
    // No later line start triggers the measurement of the last line, so it is done here.
    if (lineStart >= 0)
        result = std::max(result, LineRangeMinWidth(lineStart, lineStart, last, paraStart, canvas, sad));
    return result;
}

int TCustomRVFormattedData::GetMinWidthOfItemRange(int firstItemNo, int lastItemNo)
{
    int paraStart = -1;
    return GetMinWidthOfItemRange(firstItemNo, lastItemNo, nullptr, nullptr, paraStart);
}

int TCustomRVFormattedData::CalculateParaMinWidth(int itemNo)
{
    int paraStart = -1;
    return GetLineMinWidth(itemNo, paraStart, nullptr, nullptr);
}

int TCustomRVFormattedData::CalculateParaMinWidthOnFormatCanvas(int itemNo)
{
    int paraStart = -1;
    return GetLineMinWidth(itemNo, paraStart, GetFormatCanvas(), nullptr);
}

int TCustomRVFormattedData::GetLineIndentMin(int lineStartItemNo, int& paraStart)
{
    TRVStyle* style = GetRVStyle();
    const TParaInfo& para = ParaStyleOf(lineStartItemNo);
    // The search for the paragraph's first item is made once; the result goes back to the caller
    // for the paragraph's other lines.
    if (paraStart < 0)
        paraStart = GetFirstParaItem(lineStartItemNo);
    TRVListLevel* level = nullptr;
    if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(GetItem(paraStart)))
        level = marker->GetLevelInfo(style);
    int listNo, levelNo;
    // A first paragraph continued from elsewhere has no marker item of its own here, so its list
    // level is looked up separately.
    if (!level && (StateFlags & rvstFirstParaContinued) && paraStart == 0 && GetFirstParaListInfo(listNo, levelNo))
        level = GetListLevel(style, listNo, levelNo);
    std::int64_t indent;
    if (level) {
        const bool rtl = GetParaBiDiMode(GetItemPara(lineStartItemNo)) == rvbdRightToLeft;
        // The list level replaces the paragraph's indent on the marker's side, which is the right
        // side in right-to-left text. A negative first indent counts as zero: LeftIndent 48,
        // FirstIndent -24 and a paragraph RightIndent of 10 give 58.
        indent = static_cast<std::int64_t>(level->LeftIndent) + std::max(level->FirstIndent, 0)
            + (rtl ? para.LeftIndent : para.RightIndent);
    } else {
        indent = static_cast<std::int64_t>(para.LeftIndent) + para.RightIndent;
        // A negative first indent does not narrow the result, since the paragraph's other lines
        // still need the full indents.
        if (para.FirstIndent >= 1 && !GetItem(lineStartItemNo)->GetBoolValue(0))
            indent += para.FirstIndent;
    }
    return RVClampCoord(indent);
}

// Measures the whole text unbroken, for lines that may not wrap, and leaves the item's style
// selected on the canvas.
int TCustomRVFormattedData::TextWidthOfItem(int itemNo, qv::Canvas& canvas)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    GetRVStyle()->ApplyStyle(canvas, GetActualStyle(*item), GetParaBiDiMode(item->ParaNo),
        GetFlags() & rvflCanUseCustomPPI, nullptr, false);
    return GetItemTextWidth(GetItemTextRaw(itemNo), canvas, item->IsUnicode() ? rvItemUnicodeFlag : 0);
}

int TCustomRVFormattedData::ItemMinWidth(int itemNo, qv::Canvas* canvas, const TRVScreenAndDevice* sad)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    std::int64_t width = item->GetMinWidth(sad, canvas, this);
    // A marker and the first item of its paragraph stay together.
    if (itemNo > 0 && item->GetSameAsPrev()) {
        TCustomRVItemInfo* before = GetItem(itemNo - 1);
        // A marker of 20 before an item of 90 makes 110, as no break can come between them.
        if (before->StyleNo == rvsListMarker)
            width += before->GetMinWidth(sad, canvas, this);
    }
    return RVClampCoord(width);
}

int TCustomRVFormattedData::GetLineMinWidth(int itemNo, int& paraStart, qv::Canvas* canvas,
    const TRVScreenAndDevice* sad)
{
    int first = 0, last = 0;
    ExpandToLines(itemNo, itemNo, first, last);
    return LineRangeMinWidth(first, first, last, paraStart, canvas, sad);
}

// from and to limit the measurement only when the line can wrap. The result covers the indents
// too: with indent 30 and items of 50, 80 and 40, a wrapping line needs 110 and a line without
// wrapping 200.
int TCustomRVFormattedData::LineRangeMinWidth(int lineStart, int from, int to, int& paraStart, qv::Canvas* canvas,
    const TRVScreenAndDevice* sad)
{
    // Without a canvas of the caller's, items measure on the one the document is laid out on, as
    // text does: a list marker measures nothing without one, and a list then looked narrower to
    // an edit than to the layout.
    if (!canvas)
        canvas = GetFormatCanvas();
    int indent = GetLineIndentMin(lineStart, paraStart);
    // Only the indent is converted here; the items receive sad and are asked for their widths with
    // it.
    if (sad)
        indent = ScreenToDeviceX(indent, sad);
    const bool noWrap = (ParaStyleOf(lineStart).Options & rvpaoNoWrap) || !GetWordWrap();
    if (noWrap) {
        // The line cannot break: all of it, from its start to its end.
        int lineEnd = lineStart;
        while (lineEnd + 1 < GetItemCount() && !IsFromNewLine(lineEnd + 1))
            ++lineEnd;
        std::int64_t width = indent;
        for (int i = lineStart; i <= lineEnd; ++i) {
            TCustomRVItemInfo* item = GetItem(i);
            if (!item->IsText())
                width += item->GetMinWidth(sad, canvas, this);
            else if (canvas)
                width += TextWidthOfItem(i, *canvas);
        }
        return RVClampCoord(width);
    }
    std::int64_t width = 0;
    for (int i = from; i <= to; ++i)
        width = std::max<std::int64_t>(width, static_cast<std::int64_t>(indent) + ItemMinWidth(i, canvas, sad));
    return RVClampCoord(width);
}

// Unlike GetMinWidthOfItemRange, the first and last lines are not widened to whole lines. With
// lines of items 0-3, 4-6 and 7-9, the range 2 to 8 measures 2-3, all of 4-6, then 7-8.
int TCustomRVFormattedData::GetMinWidthOfPartialRange(int a, int b)
{
    if (b < a || GetItemCount() == 0)
        return 0;
    LimitItemNo(a);
    LimitItemNo(b);
    int paraStart = -1;
    const int lineA = GetLineStartItem(a);
    const int lineB = GetLineStartItem(b);
    if (lineA == lineB)
        return LineRangeMinWidth(lineA, a, b, paraStart, nullptr, nullptr);
    int endA = a;
    while (endA + 1 < GetItemCount() && !IsFromNewLine(endA + 1))
        ++endA;
    int result = LineRangeMinWidth(lineA, a, endA, paraStart, nullptr, nullptr);
    if (endA + 1 <= lineB - 1)
        result = std::max(result, GetMinWidthOfItemRange(endA + 1, lineB - 1, nullptr, nullptr, paraStart));
    // The last line may belong to another paragraph than the lines before it, so its start has to
    // be looked up again.
    paraStart = -1;
    return std::max(result, LineRangeMinWidth(lineB, lineB, b, paraStart, nullptr, nullptr));
}

void TCustomRVFormattedData::PlaceControls()
{
    if ((GetFlags() & rvflNoControlPlacement) || (StateFlags & rvstControlsNotPlaced) || !GetParentControl())
        return;
    // Only the pieces of items that hold controls are visited; without any, the control's
    // alignment is left alone (enabling it again repaints the whole control).
    const int firstControl = DrawItems.NextControlPiece(0);
    if (firstControl >= 0) {
        DisableControlAlign();
        try {
            const int hOffs = GetHOffs();
            const int vOffs = GetVOffs();
            // NextControlPiece gives a negative number after the last such piece, which ends the
            // loop.
            for (int i = firstControl; i >= 0; i = DrawItems.NextControlPiece(i + 1)) {
                const TRVDrawLineInfo* piece = DrawItems.GetItem(i);
                if (auto* item = dynamic_cast<TRVNonTextItemInfo*>(GetItem(piece->ItemNo)))
                    item->MoveToPosition(piece->Left - hOffs, piece->Top - vOffs, true);
            }
        } catch (...) {
            // Alignment must be enabled again on this path as well, or a failed move would leave
            // it switched off.
            EnableControlAlign();
            throw;
        }
        EnableControlAlign();
    }
    // The root is told even if there was no control to move.
    if (TCustomRVFormattedData* root = AbsoluteRoot())
        root->ControlsPlaced(this);
}
