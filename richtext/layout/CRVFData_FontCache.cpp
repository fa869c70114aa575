// Font metric caches of a formatting run: per text style its metrics, raise and hyphen extent.
#include "richtext/layout/CRVFData.h"

#include "platform/RecordingCanvas.h"
#include "richtext/core/RVFuncs.h"

#include <cmath>

// Measures each text style the first time GetItem asks for it and answers later requests from the
// stored entry. Both variants follow one order: select the style at full size, work out the
// sub/superscript size and raise, select the reduced size, then read the metrics. The fast variant
// gives each entry a canvas of its own, while the low resource one shares the formatting canvas
// and has to select fonts on it again. CurBiDiMode must be set before GetItem, because it is
// applied and recorded there.
TRVFontInfoCache::TRVFontInfoCache(TCustomRVData* owner, bool customResolution, qv::Canvas* refCanvas,
    qv::Canvas& formatCanvas, TRVStyle& style)
    : FormatCanvas(&formatCanvas)
    , RefCanvas(refCanvas)
    , Style(&style)
    , CustomResolution(customResolution)
    , Owner(owner)
{
    // One empty slot per style lets the style number serve as the index; a null slot means not
    // measured yet.
    for (int i = 0; i < style.TextStyles().Count(); ++i)
        Add(nullptr);
}

TRVFontInfoCache::~TRVFontInfoCache() = default;

TRVFontInfoCacheItem* TRVFontInfoCache::Find(int styleNo) const
{
    // All numbers outside the style list share the single entry m_invalidItem.
    return styleNo >= 0 && styleNo < Count() ? Get(styleNo) : m_invalidItem.get();
}

TRVFontInfoCacheItem& TRVFontInfoCache::Store(int styleNo, std::unique_ptr<TRVFontInfoCacheItem> item)
{
    // The reference is taken before the move empties the pointer; the object itself stays where it
    // is on the heap.
    TRVFontInfoCacheItem& stored = *item;
    if (styleNo >= 0 && styleNo < Count())
        Put(styleNo, std::move(item));
    else
        m_invalidItem = std::move(item);
    return stored;
}

void TRVFontInfoCache::ApplyStyle(qv::Canvas& canvas, int styleNo, const int* scriptHeight, bool fullSize)
{
    Style->ApplyStyle(canvas, styleNo, CurBiDiMode, CustomResolution, scriptHeight, fullSize);
}

// Needs the style already selected at full size, since it reads the canvas's current font. True
// tells the caller to select the font again at SubSuperSize. Raise is positive upwards and
// negative for a subscript.
bool TRVFontInfoCache::SetupSubSuperScript(TRVFontInfoCacheItem& item, qv::Canvas& canvas)
{
    const TFontInfo& font = *item.FontInfo;
    if (font.SubSuperScriptType == rvsssNormal) {
        item.Raise = 0;
        return false;
    }
    qv::TOutlineTextMetric otm;
    if (canvas.GetOutlineTextMetrics(otm)) {
        if (font.SubSuperScriptType == rvsssSubscript) {
            item.SubSuperSize = otm.otmptSubscriptSize.Y;
            item.Raise = -otm.otmptSubscriptOffset.Y;
        } else {
            item.SubSuperSize = otm.otmptSuperscriptSize.Y;
            item.Raise = otm.otmTextMetrics.tmAscent - otm.otmptSuperscriptOffset.Y;
        }
        return true;
    }
    // Fonts without outline metrics get fixed proportions. Height may be negative, hence the
    // absolute values: -60 gives size 40, a subscript raise of -15 and a superscript raise of 27.
    const double height = canvas.Font().Height;
    item.SubSuperSize = std::abs(RVRound(2.0 * height / 3.0));
    if (font.SubSuperScriptType == rvsssSubscript)
        item.Raise = -std::abs(RVRound(height * 0.25));
    else
        item.Raise = std::abs(RVRound(height * 0.45));
    return true;
}

void TRVFontInfoCache::ReadMetrics(TRVFontInfoCacheItem& item)
{
    qv::Canvas& canvas = *item.Canvas;
    item.TextMetric = canvas.GetTextMetrics();
    // The shift is a percentage of the text height added to the sub/superscript raise: height 20
    // and VShift 25 add 5. A second call on the same entry would add it again.
    item.Raise += RVMulDiv(item.TextMetric.tmHeight, item.FontInfo->VShift, 100);
    const qv::TSize hyphen = canvas.TextExtent("-");
    item.HyphenWidth = hyphen.cx;
    item.HyphenHeight = hyphen.cy;
}

TRVFontInfoCacheItem& TRVFontInfoCacheFast::GetItem(int styleNo)
{
    if (TRVFontInfoCacheItem* found = Find(styleNo)) {
        if (found->BiDiMode != CurBiDiMode) {
            // Only the reading direction is applied again; the stored metrics are kept.
            found->FontInfo->ApplyBiDiMode(*found->Canvas, CurBiDiMode);
            found->BiDiMode = CurBiDiMode;
        }
        return *found;
    }
    auto item = std::make_unique<TRVFontInfoCacheItem>();
    item->FontInfo = &Style->TextStyles()[styleNo];
    // A canvas of its own that measures like the formatting canvas (resolution and mapping).
    item->OwnCanvas = qv::CreateCompatibleCanvas(*FormatCanvas);
    item->Canvas = item->OwnCanvas.get();
    ApplyStyle(*item->Canvas, styleNo, nullptr, true);
    item->BiDiMode = CurBiDiMode;
    // The reduced font must be on the canvas before ReadMetrics, or the entry would describe the
    // full size.
    if (SetupSubSuperScript(*item, *item->Canvas))
        ApplyStyle(*item->Canvas, styleNo, &item->SubSuperSize, false);
    ReadMetrics(*item);
    return Store(styleNo, std::move(item));
}

// The returned entry's canvas is the shared one, so its font fits only until another style is
// requested.
TRVFontInfoCacheItem& TRVFontInfoCacheLowResource::GetItem(int styleNo)
{
    TRVFontInfoCacheItem* found = Find(styleNo);
    const bool created = !found;
    if (created) {
        auto item = std::make_unique<TRVFontInfoCacheItem>();
        item->FontInfo = &Style->TextStyles()[styleNo];
        item->Canvas = FormatCanvas;
        found = &Store(styleNo, std::move(item));
    }
    TRVFontInfoCacheItem& item = *found;
    if (created || styleNo != LastStyle || item.BiDiMode != CurBiDiMode) {
        // A sub/superscript is selected at the size measured when the item was made.
        ApplyStyle(*FormatCanvas, styleNo, item.SubSuperSize > 0 ? &item.SubSuperSize : nullptr, false);
        item.BiDiMode = CurBiDiMode;
    }
    if (created) {
        if (item.FontInfo->SubSuperScriptType != rvsssNormal) {
            // The sub/superscript values have to come from the full size font, so it is selected
            // for that measurement and then replaced by the reduced one.
            ApplyStyle(*FormatCanvas, styleNo, nullptr, true);
            SetupSubSuperScript(item, *FormatCanvas);
            ApplyStyle(*FormatCanvas, styleNo, &item.SubSuperSize, false);
        }
        ReadMetrics(item);
    }
    return item;
}
