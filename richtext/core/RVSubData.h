// Sub-documents owned by an item (a note's text): the owner chain to the main document, their
// own numbering lists, and copying through RVF.
#pragma once

#include "richtext/core/CRVData.h"

// A document owned by an item. Does not own the item or the main document; owns its numbering
// lists.
class TRVSubData : public TCustomRVData {
public:
    TRVSubData(TCustomRVItemInfo* ownerItem, TCustomRVData* mainDocument);
    ~TRVSubData() override;

    TCustomRVItemInfo* OwnerItem;
    TCustomRVData* MainDocument;
    TRVFlags FormatFlags = 0x412;

    TRVFlags GetFlags() override { return FormatFlags; }
    void SetFlags(TRVFlags value) override { FormatFlags = value; }
    // All four answer the main document's absolute root (this document without one).
    TCustomRVData* GetParentData() override;
    TCustomRVData* GetRootData() override;
    TCustomRVData* GetAbsoluteParentData() override;
    TCustomRVData* GetAbsoluteRootData() override;
    TRVMarkerList* GetMarkers(bool allowCreate) override;
    void DestroyMarkers() override;
    TRVSeqList* GetSeqList(bool allowCreate) override;
    void DestroySeqList() override;

    void ItemsMovingToUndoList(void* undoInfo);
    void ItemsMovingFromUndoList();
    // The whole document as RVF without style tables, layout or background.
    bool SaveToRVFStream(TStream& stream);
    // Clears the document and reads RVF from the stream's position; the reader's success.
    bool LoadFromRVFStream(TStream& stream);
};
