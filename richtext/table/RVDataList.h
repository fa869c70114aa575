// Documents held by an item (table cells): the owning list they live in, and the formatted
// document class that answers the questions about its surroundings from that list and from the
// document holding the item.
#pragma once

#include "richtext/layout/CRVFData.h"

#include <memory>
#include <vector>

class TRVItemFormattedData;

// An owning list of item documents; entries may be empty (nullptr). Owns its documents.
// Insertion and removal of a run of entries move the list once, whatever the run's length.
class TRVDataList {
public:
    TRVDataList() = default;
    virtual ~TRVDataList();
    TRVDataList(const TRVDataList&) = delete;
    TRVDataList& operator=(const TRVDataList&) = delete;

    // The document flags the list's documents report (0x412 after construction).
    TRVFlags Flags = 0x412;

    // The document that holds the item whose documents are in this list; nullptr here.
    virtual TCustomRVData* GetMainDocument() const { return nullptr; }

    int Count() const { return static_cast<int>(m_items.size()); }
    // The entry (nullptr for an empty one); raises the list index error outside 0..Count-1.
    TRVItemFormattedData* Get(int index) const;
    // The entry's index; -1 when the document is not in the list.
    int IndexOf(const TRVItemFormattedData* data) const;
    // Frees every document and empties the list.
    void Clear();
    void SetCapacity(int capacity) { m_items.reserve(capacity > 0 ? capacity : 0); }

protected:
    // Inserts count entries at index (Count() allowed), each taken from make(i); index errors
    // raise before anything changes.
    template <class Make>
    void InsertRun(int index, int count, Make make)
    {
        CheckInsert(index);
        if (count <= 0)
            return;
        std::vector<std::unique_ptr<TRVItemFormattedData>> run;
        run.reserve(count);
        for (int i = 0; i < count; ++i)
            run.push_back(make(i));
        m_items.insert(m_items.begin() + index, std::make_move_iterator(run.begin()),
            std::make_move_iterator(run.end()));
    }
    // Removes count entries from index and hands their documents over in order.
    std::vector<std::unique_ptr<TRVItemFormattedData>> RemoveRun(int index, int count);
    // Replaces the entry and returns the one it held.
    std::unique_ptr<TRVItemFormattedData> Exchange(int index, std::unique_ptr<TRVItemFormattedData> data);
    void CheckIndex(int index) const;
    void CheckInsert(int index) const;

    std::vector<std::unique_ptr<TRVItemFormattedData>> m_items;
};

// A formatted document held by an item: no window, scroll bars, margins or events of its own.
// Its flags live in its list; its parent is the list's main document. Does not own the list.
class TRVItemFormattedData : public TCustomRVFormattedData {
public:
    explicit TRVItemFormattedData(TRVDataList* ownerList);
    ~TRVItemFormattedData() override;

    TRVDataList* OwnerList() const { return m_ownerList; }

    // The owner list's flags; 0 without a list.
    TRVFlags GetFlags() override;
    // Raises EZozaRizaError "This method is not supported for TRVItemFormattedData".
    void SetFlags(TRVFlags value) override;
    // The list's main document (nullptr without one).
    TCustomRVData* GetParentData() override;
    TCustomRVData* GetAbsoluteParentData() override;
    // The parent's roots; the document itself when it has no parent.
    TCustomRVData* GetRootData() override;
    TCustomRVData* GetAbsoluteRootData() override;

    int GetAreaWidth() override { return 0; }
    int GetAreaHeight() override { return 0; }
    int GetLeftMargin() override { return 0; }
    int GetRightMargin() override { return 0; }
    int GetTopMargin() override { return 0; }
    int GetBottomMargin() override { return 0; }
    int GetMinTextWidth() override { return 0; }
    int GetMaxTextWidth() override { return 0; }
    void SetDocumentAreaSize(int, int, bool) override { }
    void AdjustVScrollUnits() override { }
    void ScrollTo(int, bool) override { }
    void HScrollTo(int) override { }
    int GetVSmallStep() override { return 0; }
    // Events are raised by the control of the root document only: the root reaches into the
    // item's documents itself, so they neither ask for nor raise the mouse, jump and right-click
    // events (which would fire twice).
    void DoRVMouseMove(int) override { }
    bool HasOnRVMouseUp() override { return false; }
    bool HasOnRVMouseDown() override { return false; }
    bool HasOnJump() override { return false; }
    bool HasOnRVRightClick() override { return false; }
    void DoRVMouseUp(int, int, int, int, int) override { }
    void DoRVMouseDown(int, int, int, int, int) override { }
    bool HasOnCheckpointVisible() override { return false; }
    void DoCheckpointVisible(TRVCPInfo*) override { }
    // The whole document counts as visible: 0 and the last item.
    int GetFirstVisibleItem() override { return 0; }
    int GetLastVisibleItem() override { return GetItemCount() - 1; }
    // The rectangle moved by the document's origin goes to the root document (when formatted).
    void ShowRectangle(int x, int y, int width, int height) override;
    // Hyperlink targets and the cursor come from the root document.
    std::string GetJumpTarget(const TCustomRVItemInfo* item) override;
    void SetDocumentCursor(TCursor cursor) override;

protected:
    // Sets the list the document belongs to (nullptr while an undo record holds it).
    void SetOwnerList(TRVDataList* list) { m_ownerList = list; }

private:
    TRVDataList* m_ownerList;
};
