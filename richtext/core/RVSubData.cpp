// Sub-documents owned by an item.
#include "richtext/core/RVSubData.h"

#include "richtext/core/RVMarker.h"
#include "richtext/core/RVSeqItem.h"

// Ties a document to the item that owns it and to the main document. Parent and root queries go
// straight to the main document's absolute root; without one, the root is this object and the
// parent is null. Numbering lists are the sub-document's own and must outlive its items, so
// destruction clears the items first. Moves to and from the undo list are passed to each item, and
// contents travel as RVF streams.
TRVSubData::TRVSubData(TCustomRVItemInfo* ownerItem, TCustomRVData* mainDocument)
    : OwnerItem(ownerItem)
    , MainDocument(mainDocument)
{
}

TRVSubData::~TRVSubData()
{
    // Cleared here so that the items leave this document's own numbering lists.
    Clear();
    FreeOwnSeqList();
    FreeOwnMarkers();
}

TCustomRVData* TRVSubData::GetParentData() { return MainDocument ? MainDocument->GetAbsoluteRootData() : nullptr; }
TCustomRVData* TRVSubData::GetRootData() { return MainDocument ? MainDocument->GetAbsoluteRootData() : this; }
TCustomRVData* TRVSubData::GetAbsoluteParentData()
{
    return MainDocument ? MainDocument->GetAbsoluteRootData() : nullptr;
}
TCustomRVData* TRVSubData::GetAbsoluteRootData() { return MainDocument ? MainDocument->GetAbsoluteRootData() : this; }

TRVMarkerList* TRVSubData::GetMarkers(bool allowCreate) { return OwnMarkers(allowCreate); }
void TRVSubData::DestroyMarkers() { FreeOwnMarkers(); }
TRVSeqList* TRVSubData::GetSeqList(bool allowCreate) { return OwnSeqList(allowCreate); }
void TRVSubData::DestroySeqList() { FreeOwnSeqList(); }

void TRVSubData::ItemsMovingToUndoList(void* undoInfo)
{
    for (int i = 0; i < GetItemCount(); ++i)
        GetItem(i)->MovingToUndoList(i, this, undoInfo);
}

void TRVSubData::ItemsMovingFromUndoList()
{
    for (int i = 0; i < GetItemCount(); ++i)
        GetItem(i)->MovingFromUndoList(i, this);
}

bool TRVSubData::SaveToRVFStream(TStream& stream) { return SaveRVFToStream(stream, false, qv::clNone); }

bool TRVSubData::LoadFromRVFStream(TStream& stream)
{
    // The old contents go before reading starts, so a failed read does not bring them back.
    Clear();
    int index = 0;
    return InsertRVFFromStream(stream, index);
}
