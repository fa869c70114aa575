// Soft page breaks: where the pages of a paginated copy of the document begin, shown as lines.
#include "richtext/layout/CRVFData.h"

#include <algorithm>

int TRVSoftPageBreakList::FindFirstAtOrAfter(int itemNo) const
{
    // Entries are appended in page order, so their items never decrease.
    int lo = 0, hi = Count();
    while (lo < hi) {
        const int middle = lo + (hi - lo) / 2;
        if (Get(middle)->ItemNo < itemNo)
            lo = middle + 1;
        else
            hi = middle;
    }
    return lo;
}

void TCustomRVFormattedData::AddSoftPageBreak(TRVPageStarts& printable, int pageNo)
{
    if (!SoftPageBreaks)
        SoftPageBreaks = std::make_unique<TRVSoftPageBreakList>();
    if (printable.PageStartsInPart(pageNo)) {
        printable.RecordPageStartInPart(pageNo, *this);
        return;
    }
    auto info = std::make_unique<TRVSoftPageBreakInfo>();
    printable.GetPageStartPosition(pageNo, info->ItemNo, info->Offset, info->ExtraData);
    SoftPageBreaks->Add(std::move(info));
}

bool TCustomRVFormattedData::RemoveSoftPageBreaks()
{
    if ((StateFlags & rvstItemsMovedOut) || !SoftPageBreaks)
        return false;
    SoftPageBreaks.reset();
    for (int i = 0; i < GetItemCount(); ++i)
        GetItem(i)->ClearSoftPageBreaks();
    return true;
}
