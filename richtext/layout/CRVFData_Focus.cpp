// Item focus, the active sub-document, scrolling a rectangle into view, selecting everything and
// the animators offered to the root: the document services the viewer's keyboard and timers use.
#include "richtext/layout/CRVFData.h"

#include <algorithm>

// Keeps the focused item as a plain index and finds the next one by walking the items in either
// direction, handing over to MoveFocus where an item can hold focus inside itself. Scrolling works
// on document coordinates against the current offsets. The selection is a pair of piece number and
// offset, so it means something only for the present DrawItems and is range checked before use.
void TCustomRVFormattedData::SetFocusedItem(int itemNo, TCustomRVFormattedData*, int) { FocusedItem = itemNo; }

int TCustomRVFormattedData::FindNextFocusableItem(int itemNo, bool forward, TCustomRVData*& rvData, int& foundItemNo)
{
    TRVStyle* style = GetRVStyle();
    const int count = GetItemCount();
    auto focusable = [&](int i) { return GetItem(i)->GetBoolValueEx(3, style); };
    // An item that holds the focus inside itself (a table) is asked again.
    auto visit = [&](int i) {
        TCustomRVItemInfo* item = GetItem(i);
        if (focusable(i)) {
            rvData = this;
            foundItemNo = i;
            return true;
        }
        return item->MoveFocus(forward, rvData, foundItemNo);
    };
    if (forward) {
        // A container that is not focusable itself is visited again, so focus can move on inside
        // it; otherwise the search starts one further. From -1 it starts at 0.
        int i = itemNo < 0 || itemNo >= count || focusable(itemNo) ? itemNo + 1 : itemNo;
        for (i = std::max(i, 0); i < count; ++i)
            if (visit(i))
                return i;
    } else {
        if (itemNo < 0 || itemNo > count)
            itemNo = count;
        int i = itemNo == count || focusable(itemNo) ? itemNo - 1 : itemNo;
        for (; i >= 0; --i)
            if (visit(i))
                return i;
    }
    return -1;
}

void TCustomRVFormattedData::ClearItemFocus()
{
    // An index left over from a longer document is dropped here instead of being passed to
    // GetItem.
    if (FocusedItem < 0 || FocusedItem >= GetItemCount()) {
        FocusedItem = -1;
        return;
    }
    GetItem(FocusedItem)->ClearFocus();
}

void TCustomRVFormattedData::ShowRectangle(int x, int y, int width, int height)
{
    const int visibleWidth = GetWidth();
    const int visibleHeight = GetHeight();
    const std::int64_t hOffs = GetHOffs();
    const std::int64_t vOffs = GetVOffs();
    const std::int64_t step = GetVSmallStep();
    // A rectangle outside the view lands a quarter of the width from the left edge: x 1000 in a
    // view 400 wide scrolls to 900.
    if (x < hOffs || static_cast<std::int64_t>(x) + width > hOffs + visibleWidth)
        HScrollTo(RVClampCoord(static_cast<std::int64_t>(x) - visibleWidth / 4));
    const std::int64_t bottom = static_cast<std::int64_t>(y) + height;
    // The rectangle already covers about the whole view, so scrolling to one end would only hide
    // the other.
    if (bottom > vOffs + visibleHeight - 2 * step && y < vOffs + step)
        return;
    // The bottom ends one step above the view's edge: bottom 500, height 200 and step 10 scroll to
    // 310.
    if (bottom > vOffs + visibleHeight)
        ScrollTo(RVClampCoord(bottom - visibleHeight + step), true);
    else if (y < vOffs)
        ScrollTo(y, true);
}

void TCustomRVFormattedData::AssignActiveSubRVData(TCustomRVData*, TCustomRVItemInfo*) { }

void TCustomRVFormattedData::StoreActiveSubRVData(TCustomRVData*) { }

void TCustomRVFormattedData::UnassignActiveSubRVData(TCustomRVData*) { StateFlags |= rvstSubRVDataReleased; }

void TCustomRVFormattedData::GetOriginEx(int& x, int& y)
{
    x = 0;
    y = 0;
}

void TCustomRVFormattedData::SelectAll()
{
    const int count = DrawItems.Count();
    if (count == 0)
        return;
    BeforeCaretMove();
    DestroyInplaceEditor();
    DeselectPartialSelectedItem(nullptr);
    SelStartNo = 0;
    SelStartOffs = GetOffsBeforeDrawItem(0);
    SelEndNo = count - 1;
    SelEndOffs = GetOffsAfterDrawItem(count - 1);
    SelectionChanged(false);
    DoSelect();
}

bool TCustomRVFormattedData::SelectionExists()
{
    // Only inequality is tested below, so a selection made backwards counts too.
    if (SelStartNo < 0 || SelEndNo < 0 || SelStartNo >= DrawItems.Count() || SelEndNo >= DrawItems.Count())
        return false;
    return SelStartNo != SelEndNo || SelStartOffs != SelEndOffs;
}

bool TCustomRVFormattedData::AddAnimator(TRVAnimator& animator)
{
    TCustomRVFormattedData* root = AbsoluteRoot();
    // Without the comparison with this, a root using this method would call itself endlessly.
    return root && root != this ? root->AddAnimator(animator) : false;
}
