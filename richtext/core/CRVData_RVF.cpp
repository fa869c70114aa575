// The document's RVF style maps and page parameters as the core answers them, and the RTF
// writer of nested parts.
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

std::function<void(TCustomRVData&, TStream&, const TRVRTFSaveContext&)> TCustomRVData::RTFSaveHook;

void TCustomRVData::SaveRTFToStream(TStream& stream, const TRVRTFSaveContext& context)
{
    if (RTFSaveHook) {
        RTFSaveHook(*this, stream, context);
        return;
    }
    TRVStyle* rvStyle = GetRVStyle();
    for (int i = 0; i < GetItemCount(); ++i) {
        TCustomRVItemInfo* item = GetItem(i);
        if (i > 0 && item->IsParaStart())
            RVFWrite(stream, "\\par ");
        else if (i > 0 && item->GetBR())
            RVFWrite(stream, "\\line ");
        if (item->IsText()) {
            if (item->IsUnicode())
                RTFWriteUnicodeText(stream, GetItemTextRaw(i), rvStyle ? rvStyle->DefCodePage : 0,
                    GetRTFOptions() & rvrtfDuplicateUnicode, false);
            else
                RVFWrite(stream, EscapeRTFText(GetItemTextRaw(i), false, true));
        } else
            item->SaveRTF(stream, *this, i, context);
    }
}

void TCustomRVData::MakeRTFTables(TRVColorList& colors, TRVIntegerList& listOverrides)
{
    for (int i = 0; i < GetItemCount(); ++i)
        GetItem(i)->FillRTFTables(colors, listOverrides, *this);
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

