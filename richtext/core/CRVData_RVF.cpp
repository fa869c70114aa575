// The document's RVF style maps and page parameters as the core answers them, and the RTF file
// import through the import layer's reader.
#include "richtext/core/CRVData.h"

#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVUni.h"

#include <cstring>

// The style maps of RVF reads live in the root document.
TRVFStyleMaps* TCustomRVData::GetRVFStyleMaps()
{
    if (GetRootData() != this)
        return GetRootData()->GetRVFStyleMaps();
    if (!m_rvfStyleMaps)
        m_rvfStyleMaps = std::make_unique<TRVFStyleMaps>();
    return m_rvfStyleMaps.get();
}

void TCustomRVData::FreeRVFStyleMaps(bool nested)
{
    if (nested)
        return;
    if (GetRootData() != this) {
        GetRootData()->FreeRVFStyleMaps(false);
        return;
    }
    m_rvfStyleMaps.reset();
}

TRVDocParameters* TCustomRVData::GetDocParameters(bool allowCreate)
{
    return GetRootData() != this ? GetRootData()->GetDocParameters(allowCreate) : nullptr;
}

std::function<int(TCustomRVData&, const std::string&)> TCustomRVData::RTFFileReader;

int TCustomRVData::LoadRTFFile(const std::string& fileName)
{
    if (!RTFFileReader)
        return 6;
    const int last = GetItemCount() - 1;
    int result = 9;
    try {
        result = RTFFileReader(*this, fileName);
    } catch (const std::exception&) {
        result = 9;
    }
    MergeAdjacentTextItems(std::max(last, 0), GetItemCount() - 1);
    return result;
}

