// Items for the editing tests that stand for items with sub-documents: a picture that holds an
// empty document, tells which side the caret entered it from and which style conversions reached
// it, and can fail while it is laid out.
#pragma once

#include "richtext/core/CRVData.h"
#include "richtext/core/RVItem.h"

#include <stdexcept>
#include <string>
#include <vector>

// The empty document the fake item holds.
class FakeSubDocument : public TCustomRVData {
public:
    TRVFlags GetFlags() override { return 0; }
    void SetFlags(TRVFlags) override { }
};

// A 20 x 20 picture with one sub-document; not owned by the test, the document owns it.
class FakeHolderItem : public TRVGraphicItemInfo {
public:
    explicit FakeHolderItem(TCustomRVData* rvData)
        : TRVGraphicItemInfo(rvData)
    {
        ImageWidth = 20;
        ImageHeight = 20;
        Spacing = 0;
    }

    // What EnterItem answers.
    bool TakesCaret = false;
    // Set: laying the item out fails.
    bool FailLayout = false;
    // "enter side x" for every EnterItem, "self user" for ApplyStyleConversion and "sub user
    // selected kind" for ApplyStyleConversionToSubRVDatas.
    std::vector<std::string> Calls;
    FakeSubDocument Sub;

    bool EnterItem(int side, int x) override
    {
        Calls.push_back("enter " + std::to_string(side) + " " + std::to_string(x));
        return TakesCaret;
    }
    void ApplyStyleConversion(TCustomRVData*, int, int userData) override
    {
        Calls.push_back("self " + std::to_string(userData));
    }
    void ApplyStyleConversionToSubRVDatas(int userData, bool selectedOnly, int kind) override
    {
        Calls.push_back("sub " + std::to_string(userData) + " " + std::to_string(selectedOnly) + " "
            + std::to_string(kind));
    }
    TCustomRVData* GetSubRVData(std::unique_ptr<TRVStoreSubRVData>& storeState, TRVSubRVDataPos position) override
    {
        storeState.reset();
        return position == rvdFirst || position == rvdLast ? &Sub : nullptr;
    }
    int AdjustToDocWidth(int docWidth, TRVDrawLineInfo& drawItem, const TRVScreenAndDevice* sad, qv::Canvas& canvas,
        TCustomRVData& rvData, bool printing, int& extra, bool itemFlag1, bool itemFlag2) override
    {
        if (FailLayout)
            throw std::runtime_error("layout failed");
        return TRVGraphicItemInfo::AdjustToDocWidth(docWidth, drawItem, sad, canvas, rvData, printing, extra,
            itemFlag1, itemFlag2);
    }
};

// Replaces the item at itemNo of a loaded document (a 20 x 20 picture of the notation) by a fake
// holder, keeping its options and paragraph style; the document is formatted again.
template <class Fixture>
FakeHolderItem& PutFakeHolder(Fixture& f, int itemNo)
{
    TCustomRVData& data = f.Data();
    TRVItemEntry& entry = data.Items().Entries.at(static_cast<size_t>(itemNo));
    auto fake = std::make_unique<FakeHolderItem>(&data);
    fake->ItemOptions = entry.Item->ItemOptions;
    fake->ParaNo = entry.Item->ParaNo;
    FakeHolderItem& ref = *fake;
    entry.Item = std::move(fake);
    data.ItemsChanged();
    f.editor.Format();
    return ref;
}
