// Item documents and the owning list they live in.
#include "richtext/table/RVDataList.h"

#include "richtext/core/RVClasses.h"

// --- the list ----------------------------------------------------------------------------------

TRVDataList::~TRVDataList() { Clear(); }

TRVItemFormattedData* TRVDataList::Get(int index) const
{
    CheckIndex(index);
    return m_items[index].get();
}

// Compares addresses, so a null argument finds the first empty entry, if there is one, rather than
// giving -1.
int TRVDataList::IndexOf(const TRVItemFormattedData* data) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i].get() == data)
            return i;
    return -1;
}

void TRVDataList::Clear()
{
    // Documents are freed first to last, as the owning lists of the library free them.
    for (auto& item : m_items)
        item.reset();
    // The slots go after the documents: while the loop runs Count() is unchanged and a freed entry
    // reads as null.
    m_items.clear();
}

std::vector<std::unique_ptr<TRVItemFormattedData>> TRVDataList::RemoveRun(int index, int count)
{
    std::vector<std::unique_ptr<TRVItemFormattedData>> run;
    if (count <= 0)
        return run;
    CheckIndex(index);
    // Both ends are checked before anything moves. With 5 entries, index 3 and count 3 fail on 5
    // and the list stays as it was.
    CheckIndex(index + count - 1);
    run.reserve(count);
    for (int i = 0; i < count; ++i)
        run.push_back(std::move(m_items[index + i]));
    // The moved-from slots hold null by now, so erasing them frees no document; the run owns them.
    m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
    return run;
}

std::unique_ptr<TRVItemFormattedData> TRVDataList::Exchange(int index, std::unique_ptr<TRVItemFormattedData> data)
{
    CheckIndex(index);
    std::swap(m_items[index], data);
    return data;
}

void TRVDataList::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        EListError::IndexError(index);
}

// One past the end is accepted here, unlike in CheckIndex, so that a run can be appended.
void TRVDataList::CheckInsert(int index) const
{
    if (index < 0 || index > Count())
        EListError::IndexError(index);
}

// --- the document --------------------------------------------------------------------------------

TRVItemFormattedData::TRVItemFormattedData(TRVDataList* ownerList)
    : m_ownerList(ownerList)
{
}

TRVItemFormattedData::~TRVItemFormattedData() = default;

TRVFlags TRVItemFormattedData::GetFlags() { return m_ownerList ? m_ownerList->Flags : TRVFlags(0); }

void TRVItemFormattedData::SetFlags(TRVFlags)
{
    throw EZozaRizaError("This method is not supported for TRVItemFormattedData");
}

TCustomRVData* TRVItemFormattedData::GetParentData()
{
    return m_ownerList ? m_ownerList->GetMainDocument() : nullptr;
}

TCustomRVData* TRVItemFormattedData::GetAbsoluteParentData() { return GetParentData(); }

TCustomRVData* TRVItemFormattedData::GetRootData()
{
    TCustomRVData* parent = GetParentData();
    // The climb goes on through each parent's own answer. A document without a parent is its own
    // root, which is why the methods below compare the root with this.
    return parent ? parent->GetRootData() : this;
}

TCustomRVData* TRVItemFormattedData::GetAbsoluteRootData()
{
    TCustomRVData* parent = GetAbsoluteParentData();
    return parent ? parent->GetAbsoluteRootData() : this;
}

std::string TRVItemFormattedData::GetJumpTarget(const TCustomRVItemInfo* item)
{
    TCustomRVData* root = GetRootData();
    // Asking the root when it is this document would call this same method again without end.
    return root && root != this ? root->GetJumpTarget(item) : std::string();
}

void TRVItemFormattedData::SetDocumentCursor(TCursor cursor)
{
    TCustomRVData* root = GetRootData();
    if (root && root != this)
        root->SetDocumentCursor(cursor);
}

void TRVItemFormattedData::ShowRectangle(int x, int y, int width, int height)
{
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetAbsoluteRootData());
    if (!root || root == this)
        return;
    // Both origins are taken so that the rectangle becomes relative to the root: y 10 in a
    // document at 300, under a root at 20, is passed on as 290.
    int ox = 0, oy = 0, rootX = 0, rootY = 0;
    GetOrigin(ox, oy);
    root->GetOrigin(rootX, rootY);
    // The sum is made in 64 bits and then clamped, so large offsets cannot overflow an int on the
    // way.
    root->ShowRectangle(RVClampCoord(static_cast<std::int64_t>(x) + ox - rootX),
        RVClampCoord(static_cast<std::int64_t>(y) + oy - rootY), width, height);
}
