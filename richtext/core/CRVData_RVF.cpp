// The document's RVF style maps, page parameters and import settings as the core answers them.
#include "richtext/core/CRVData.h"

#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVUni.h"

#include <cstring>

// The style maps of RVF reads live in the root document.
TRVFStyleMaps* TCustomRVData::GetRVFStyleMaps()
{
    // Forwarding comes first, so the maps are created in the root and nowhere else; the root keeps
    // ownership of the returned pointer.
    if (GetRootData() != this)
        return GetRootData()->GetRVFStyleMaps();
    if (!m_rvfStyleMaps)
        m_rvfStyleMaps = std::make_unique<TRVFStyleMaps>();
    return m_rvfStyleMaps.get();
}

// A nested call does nothing, so the maps outlast an inner read and go with the outermost one.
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

// At the root the answer is nullptr even when allowCreate is true, since this level holds no
// parameters.
TRVDocParameters* TCustomRVData::GetDocParameters(bool allowCreate)
{
    return GetRootData() != this ? GetRootData()->GetDocParameters(allowCreate) : nullptr;
}

const TRVDocParameters* TCustomRVData::GetRTFPage()
{
    // The root asks with false, so a query for the page does not request new parameters.
    return GetRootData() != this ? GetRootData()->GetRTFPage() : GetDocParameters(false);
}

TRVRTFReaderProperties* TCustomRVData::GetRTFReadProperties()
{
    TCustomRVData* root = GetRootData();
    return root && root != this ? root->GetRTFReadProperties() : nullptr;
}

// At the root tag and styleNo keep the caller's values.
void TCustomRVData::ReadHyperlink(const std::string& target, const std::string& extra, const std::string& itemText,
    TRVTag& tag, int& styleNo, TRVLoadFormat format)
{
    TCustomRVData* root = GetRootData();
    if (root && root != this)
        root->ReadHyperlink(target, extra, itemText, tag, styleNo, format);
}

std::unique_ptr<TRVGraphic> TCustomRVData::ImportPicture(const std::string& location, int width, int height,
    bool& invalid)
{
    // Cleared before forwarding, so a null result at the root is not reported as an invalid
    // picture.
    invalid = false;
    TCustomRVData* root = GetRootData();
    return root && root != this ? root->ImportPicture(location, width, height, invalid) : nullptr;
}
