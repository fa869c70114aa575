// Partial reformatting: after an edit only the changed lines are laid out again, in the slots of
// their old pieces; the pieces after them move by the change in height in one step.
#include "richtext/layout/CRVFData.h"

#include <algorithm>

void TCustomRVFormattedData::ReformatChangedParas(int firstDrawItemNo, int lastDrawItemNo, bool updateNow,
    int itemDelta)
{
    const int count = DrawItems.Count();
    if (count == 0) {
        FormatParas(0, -1, updateNow, false, itemDelta);
        return;
    }
    if (firstDrawItemNo < 0 || firstDrawItemNo >= count || lastDrawItemNo < firstDrawItemNo
        || lastDrawItemNo >= count)
        throw EZozaRizaError("Invalid range of drawing items to reformat");
    const int itemCount = GetItemCount();
    // Back to the first piece of an item that starts a line.
    int first = firstDrawItemNo;
    while (first > 0
        && (GetItem(DrawItems.ItemNoOf(first))->GetSameAsPrev()
            || DrawItems.ItemNoOf(first - 1) == DrawItems.ItemNoOf(first)))
        --first;
    // On to the end of the paragraph of the range's last line (item numbers after the edit are
    // shifted): the lines after a line break belong to that paragraph and take their indents from
    // its start, which the edit may have changed (a list item split by a line).
    int last = lastDrawItemNo;
    const int lastItem = DrawItems.ItemNoOf(last);
    if (lastItem + itemDelta >= itemCount - 1) {
        last = count - 1;
    } else {
        int next = last;
        while (next < count && DrawItems.ItemNoOf(next) == lastItem)
            ++next;
        if (next >= count || DrawItems.ItemNoOf(next) + itemDelta >= itemCount - 1) {
            last = count - 1;
        } else {
            while (next < count) {
                const int shifted = DrawItems.ItemNoOf(next) + itemDelta;
                if (shifted < 0 || shifted >= itemCount || IsParaStart(shifted))
                    break;
                ++next;
            }
            last = next >= count - 1 ? count - 1 : next - 1;
        }
    }
    FormatParas(first, last, updateNow, false, itemDelta);
}

void TCustomRVFormattedData::FormatParas(int firstDrawItemNo, int lastDrawItemNo, bool updateNow, bool itemFlag1,
    int itemDelta)
{
    TCustomRVFormattedData* root = AbsoluteRoot();
    TRVStateFlags& rootState = (root ? root : this)->StateFlags;
    rootState |= rvstPartialFormatting;
    qv::TRect changed;
    int firstItem = 0, lastItem = -1;
    try {
        ReformatRange(firstDrawItemNo, lastDrawItemNo, itemFlag1, itemDelta, changed, firstItem, lastItem);
    } catch (...) {
        rootState &= ~rvstPartialFormatting;
        throw;
    }
    rootState &= ~rvstPartialFormatting;
    InvalidateParentControlRect(changed);
    if (updateNow)
        UpdateParentControl();
    ItemsFormatted(firstItem, lastItem, true);
}

void TCustomRVFormattedData::ReformatRange(int firstDrawItemNo, int lastDrawItemNo, bool itemFlag1, int itemDelta,
    qv::TRect& changed, int& firstItem, int& lastItem)
{
    qv::Canvas* canvas = GetFormatCanvas();
    TRVStyle* style = GetRVStyle();
    if (!canvas || !style)
        return;
    const int itemCount = GetItemCount();
    const int oldPieceCount = DrawItems.Count();
    const int first = std::clamp(firstDrawItemNo, 0, oldPieceCount);
    const int last = std::min(lastDrawItemNo, oldPieceCount - 1);
    if (oldPieceCount == 0) {
        firstItem = 0;
        lastItem = itemCount - 1;
    } else {
        firstItem = DrawItems.ItemNoOf(first);
        lastItem = DrawItems.ItemNoOf(last) + itemDelta;
        LimitItemNo(firstItem);
        LimitItemNo(lastItem);
        lastItem = std::max(lastItem, firstItem);
        if (itemCount == 0)
            lastItem = -1;
    }
    const int vOffs = GetVOffs();
    const int top = first > 0 ? LineEnd(first - 1) : GetTopMargin();
    // Where the line after the range started before the edit; -1 when the range is the end.
    std::int64_t oldNextTop = -1;
    if (last + 1 < oldPieceCount) {
        oldNextTop = static_cast<std::int64_t>(DrawItems.TopOf(last + 1)) - DrawItems.PeekItem(last + 1)->LineTopOffset;
    }
    changed = qv::TRect{0, RVClampCoord(static_cast<std::int64_t>(top) - vOffs - 10), GetWidth(), 0};

    TRVScreenAndDevice sad;
    GetScaleInfo(*canvas, sad);
    sad.LeftMargin = ScreenToDeviceX(GetLeftMargin(), &sad);
    TRVLineFillState state;
    InitLineFillState(state, itemFlag1, false);
    state.Y = top;
    state.PieceIndex = first;
    // The hyperlink areas follow their pieces: those of the old pieces go, those of the pieces
    // after the range are set aside while the range is filled and come back renumbered.
    std::vector<std::unique_ptr<TRVJumpInfo>> later;
    for (int i = Jumps.Count() - 1; i >= 0; --i) {
        TRVJumpInfo* jump = Jumps[i];
        if (jump->RVData != this || jump->DrawItemNo < first)
            continue;
        if (jump->DrawItemNo <= last)
            Jumps.Delete(i);
        else
            later.push_back(Jumps.DeleteWithoutFree(i));
    }
    const int firstJump = Jumps.Count();
    DrawItems.MarkRangeDeleted(first, last);
    if (lastItem >= firstItem)
        state.Y += FillItems(firstItem, lastItem, state, sad, *canvas, true);
    DrawItems.CompactDeleted();

    // The spacing between the range's last line and what follows, as line filling adds it there:
    // before a paragraph, and before an item that takes a whole line (even one marked as a line
    // break, which such an item cannot be).
    const bool atEnd = lastItem >= itemCount - 1;
    const bool nextStartsPara = !atEnd && (StartsPara(lastItem + 1) || GetItem(lastItem + 1)->GetBoolValue(0));
    if (itemCount > 0 && (atEnd || nextStartsPara))
        state.Descent += ScreenToDeviceY(ParaStyleOf(lastItem).SpaceAfter, &sad);
    if (nextStartsPara) {
        state.Descent += ScreenToDeviceY(ParaStyleOf(lastItem + 1).SpaceBefore, &sad);
        if (GetItem(lastItem + 1)->StyleNo == rvsBreak)
            state.Descent += ScreenToDeviceY(style->ParaStyles()[0].SpaceBefore, &sad);
    }
    const std::int64_t bottom = state.Y + state.Descent;
    changed.Bottom = RVClampCoord(bottom - vOffs + 10);

    const int newPieceCount = DrawItems.Count();
    const int pieceDelta = newPieceCount - oldPieceCount;
    if (itemDelta != 0 || pieceDelta != 0 || bottom != oldNextTop) {
        if (oldNextTop >= 0)
            DrawItems.ShiftFrom(state.PieceIndex, RVClampCoord(bottom - oldNextTop), itemDelta);
        // The end of the document: where its last line ends, and the space after its paragraph.
        std::int64_t maxBottom = bottom;
        if (state.PieceIndex < newPieceCount) {
            maxBottom = LineEnd(newPieceCount - 1);
            if (itemCount > 0)
                maxBottom += ScreenToDeviceY(ParaStyleOf(itemCount - 1).SpaceAfter, &sad);
        }
        const int oldHeight = DocumentHeight;
        std::int64_t repaintBottom = maxBottom - vOffs + 10;
        repaintBottom = std::max<std::int64_t>(repaintBottom,
            static_cast<std::int64_t>(oldHeight) - GetBottomMargin() - vOffs + 10);
        repaintBottom = std::min<std::int64_t>(repaintBottom, GetHeight());
        changed.Bottom = RVClampCoord(repaintBottom);
        const int newHeight = RVClampCoord(static_cast<std::int64_t>(GetBottomMargin()) + maxBottom);
        if (newHeight != DocumentHeight) {
            DocumentHeight = newHeight;
            AdjustVScrollUnits();
            SettingAreaSize = true;
            try {
                SetDocumentAreaSize(GetAreaWidth(), DocumentHeight, false);
            } catch (...) {
                SettingAreaSize = false;
                throw;
            }
            SettingAreaSize = false;
            if (GetVOffs() != vOffs)
                changed = qv::TRect{0, 0, GetWidth(), GetHeight()};
        }
    }
    SetJumpCoords(firstJump);
    for (auto it = later.rbegin(); it != later.rend(); ++it) {
        (*it)->DrawItemNo += pieceDelta;
        if (oldNextTop >= 0)
            (*it)->Top = RVClampCoord((*it)->Top + bottom - oldNextTop);
        Jumps.Add(std::move(*it));
    }
    PlaceControls();
    LastFormattedItem = itemCount - 1;
}
