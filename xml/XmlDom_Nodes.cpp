// The name table, the node list and the operations that every node shares.
#include "xml/XmlDomImpl.h"

#include <limits>

#include <algorithm>
#include <cstdio>

namespace XmlDom {

// ---- Library state ----

TXmlNameTable* DefaultNameTable()
{
    // Built on the first call and held by a static reference, so the table lives until the
    // program's statics are destroyed. Callers get a borrowed pointer and need not release it.
    static const XmlRef<TXmlNameTable> table(new TXmlNameTable(4096));
    return table.Get();
}

bool DefaultKeepWhiteSpace()
{
    return false;
}

XmlRef<IXmlNameTable> MakeXmlNameTable(int bucketCount)
{
    return XmlRef<IXmlNameTable>(new TXmlNameTable(bucketCount));
}

XmlRef<IXmlNameTable> DefaultXmlNameTable()
{
    return XmlRef<IXmlNameTable>(DefaultNameTable());
}

TXmlNode* ToNode(const XmlRef<IXmlNode>& node)
{
    if (!node)
        return nullptr;
    // The interface may be implemented by a class that is not a TXmlNode; the cast then yields
    // null and the call throws. A null reference has already returned nullptr, so callers can tell
    // "no node given" from "a node of the wrong kind".
    auto* object = dynamic_cast<TXmlNode*>(node->ImplementingObject());
    if (!object)
        throw qv::Exception("Invalid class typecast");
    return object;
}

namespace {

// A node argument that must be given.
TXmlNode* RequireNode(const XmlRef<IXmlNode>& node)
{
    // Here a null reference raises the same error as a foreign object, so the result can be
    // dereferenced without a check.
    TXmlNode* object = ToNode(node);
    if (!object)
        throw qv::Exception("Invalid class typecast");
    return object;
}

}

// ---- TXmlNameTable ----

TXmlNameTable::TSlots::TSlots(int bits)
    : m_mask((std::size_t(1) << bits) - 1)
{
    // An index smaller than a segment gets one segment of exactly its own size; a larger one is
    // divided into segments of SEGMENT_MASK + 1 slots.
    const std::size_t segment = std::min(m_mask + 1, SEGMENT_MASK + 1);
    const std::size_t count = (m_mask + 1) / segment;
    // With the room reserved, emplace_back cannot reallocate and throw between the allocation of a
    // segment and the moment the vector owns it.
    m_segments.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        m_segments.emplace_back(new Slot[segment]);
        // An ID of -1 marks a free slot. Rebuild stops probing at the first negative ID, so no
        // slot may be left unset.
        std::fill_n(m_segments.back().get(), segment, Slot { -1 });
    }
}

// The index starts with 6 bits, which is 64 slots. The bucket count does not affect it: it only
// shapes what UsedBuckets reports, and it is clamped to at least 1 because it serves as a divisor
// there.
TXmlNameTable::TXmlNameTable(int bucketCount)
    : m_index(6)
    , m_indexBits(6)
    , m_bucketCount(std::clamp(bucketCount, 1, 65536))
{
    // Interned before a caller can add names, so that code holding this table can compare IDs for
    // these names instead of strings.
    TextId = NameId("#text");
    CDataId = NameId("#cdata-section");
    CommentId = NameId("#comment");
    DocumentId = NameId("#document");
    XmlId = NameId("xml");
}

// Stores a copy of the name, so the caller's text may go away afterwards. Chunks and text blocks
// stay where they are while the table grows, which keeps earlier views valid until clear. The size
// is raised last: if an allocation throws, the table still has its former names, and a chunk
// already added serves the next call.
void TXmlNameTable::TNames::emplace_back(std::string_view name, std::uint32_t hash)
{
    // The length is kept in 32 bits, so a name that would not fit is refused before anything
    // changes.
    if (name.size() >= std::numeric_limits<std::uint32_t>::max())
        throw std::bad_alloc();
    // The shifted size is the number of the chunk that the new name belongs to. It equals the
    // number of chunks exactly when all of them are full.
    if (m_size >> SHIFT == m_chunks.size())
        m_chunks.emplace_back(new TName[CHUNK]);
    const char* data = "";
    if (!name.empty()) {
        char* copy;
        if (name.size() > MAX_TEXT_BLOCK / 4) {
            // A long name gets a block of its own, so that the rest of the current one stays in use.
            m_texts.emplace_back(new char[name.size()]);
            copy = m_texts.back().get();
        } else {
            // At the start and after clear both pointers are null, so no room is left and the
            // first short name that is not empty opens a block.
            if (name.size() > static_cast<std::size_t>(m_textEnd - m_cursor)) {
                // Blocks grow with the table, so that a small one takes little, and hold at
                // least the name (at most a quarter of the largest block).
                m_nextTextBlock = std::min(MAX_TEXT_BLOCK, m_nextTextBlock * 2);
                // A name on this path has at most MAX_TEXT_BLOCK / 4 bytes. When this loop
                // doubles, the size before the last doubling was below the name's length, so the
                // result stays under half of the largest block.
                while (m_nextTextBlock < name.size())
                    m_nextTextBlock *= 2;
                m_texts.emplace_back(new char[m_nextTextBlock]);
                m_cursor = m_texts.back().get();
                m_textEnd = m_cursor + m_nextTextBlock;
            }
            copy = m_cursor;
            m_cursor += name.size();
        }
        CopyBytes(copy, name.data(), name.size());
        data = copy;
    }
    // The high bits of the position choose the chunk and the low SHIFT bits the place in it, which
    // relies on CHUNK being the matching power of two.
    m_chunks[m_size >> SHIFT][m_size & (CHUNK - 1)] = TName { data, static_cast<std::uint32_t>(name.size()), hash };
    ++m_size;
}

// Frees the text itself, so every view of a stored name is invalid after this call.
void TXmlNameTable::TNames::clear()
{
    m_chunks.clear();
    m_texts.clear();
    m_cursor = m_textEnd = nullptr;
    // Half the first size, because emplace_back doubles the value before it allocates.
    m_nextTextBlock = FIRST_TEXT_BLOCK / 2;
    m_size = 0;
}

// Adds a name that the caller has already looked for without success; duplicates are not checked
// here. The slot must be the free one at which that search ended. An empty name takes no entry and
// gets -1, the ID that stands for "no name".
int TXmlNameTable::Insert(std::string_view name, std::uint32_t hash, std::size_t slot, std::string_view& stored)
{
    if (name.empty()) {
        stored = std::string_view();
        return -1;
    }
    const int id = static_cast<int>(m_names.size());
    m_names.emplace_back(name, hash);
    // The view handed back refers to the table's own copy, not to the caller's text.
    stored = NameOf(id);
    // When the index has to grow, Rebuild places all names including the one just added. The slot
    // was found in the old index and means nothing in the new one, so it is written only if the
    // index stays.
    if (!HasRoomFor(m_names.size(), m_indexBits))
        GrowIndex();
    else
        m_index[slot] = Slot { id };
    return id;
}

void TXmlNameTable::ResolvePendingNodes()
{
    std::vector<TXmlNode*> nodes;
    // The waiting nodes are moved to a local list first, because they intern through this same
    // table while the loop runs. They are handled in the order in which they were registered,
    // which also decides the order of new IDs.
    nodes.swap(m_pendingNodes);
    std::size_t done = 0;
    try {
        for (; done < nodes.size(); ++done)
            nodes[done]->InternPendingNames(*this);
    } catch (...) {
        // The node that failed keeps its placeholders and interns the rest another time.
        m_pendingNodes.insert(m_pendingNodes.begin(), nodes.begin() + static_cast<std::ptrdiff_t>(done), nodes.end());
        throw;
    }
}

// Compacts the array in place: a repeated name keeps the place of its first attribute and the
// value of its last. For a=1, b=2, a=3 the result is a=3, b=2 and the return value 2. Items from
// the returned count onwards have been destroyed, so the caller must lower its count and not
// destroy them again.
std::size_t TXmlNameTable::MergeRepeatedNames(TXmlAttr* items, std::size_t count)
{
    // The places kept so far by name ID, in a set of twice as many slots as attributes.
    std::size_t size = 16;
    // The size stays a power of two, as the masks below need, and at least half of the slots stay
    // free, so each probe ends. Twenty attributes need 40 slots and get 64.
    while (size < count * 2)
        size *= 2;
    struct Seen {
        int NameId;
        std::uint32_t Place;
    };
    std::vector<Seen> seen(size, Seen { -1, 0 });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const int nameId = items[i].NameId();
        // Attributes without a name ID are never merged with each other; each of them keeps a
        // place.
        if (nameId >= 0) {
            std::size_t slot = (static_cast<std::size_t>(static_cast<std::uint32_t>(nameId)) * 0x9E3779B97F4A7C15ull) & (size - 1);
            while (seen[slot].NameId >= 0 && seen[slot].NameId != nameId)
                slot = (slot + 1) & (size - 1);
            if (seen[slot].NameId == nameId) {
                // The earlier attribute takes over the value. The emptied one is then destroyed by
                // hand, since the compaction treats the array as raw storage.
                items[seen[slot].Place].SetValue(std::move(items[i]));
                items[i].~TXmlAttr();
                continue;
            }
            seen[slot] = Seen { nameId, static_cast<std::uint32_t>(kept) };
        }
        // Once a duplicate was dropped, the places from kept up to i hold no live object, so the
        // attribute is constructed there rather than assigned. While nothing was dropped, both
        // indexes agree and the item must stay untouched.
        if (kept != i) {
            new (&items[kept]) TXmlAttr(std::move(items[i]));
            items[i].~TXmlAttr();
        }
        ++kept;
    }
    return kept;
}

// From 15 bits the index goes to 16 (65,536 slots), from 16 bits straight to 18 (262,144 slots).
void TXmlNameTable::GrowIndex()
{
    // A large index grows four times at once, so that the names are placed anew fewer times.
    Rebuild(m_indexBits + (m_indexBits >= 16 ? 2 : 1));
}

// Fills a separate index from the stored hashes and swaps it in at the end, so a failed allocation
// leaves the current index usable. Names are not compared: each entry gets its own slot, and of
// two on the same probe path the lower ID comes first. The bits must leave free slots, or the
// probing would not end.
void TXmlNameTable::Rebuild(int bits)
{
    TSlots index(bits);
    const std::size_t mask = index.Mask();
    // A large index lies beyond the caches: the first slot of a name a few places ahead is
    // fetched while this one goes in.
    constexpr std::size_t AHEAD = 16;
    const std::size_t count = m_names.size();
    for (std::size_t id = 0; id < count; ++id) {
        if (id + AHEAD < count)
            __builtin_prefetch(&index[m_names[id + AHEAD].Hash & mask], 1);
        const std::uint32_t hash = m_names[id].Hash;
        // The step depends on the hash and on the number of bits, so names that start at the same
        // slot can part ways. A search has to use the same start, step and mask to reach the name.
        const std::size_t step = Step(hash, bits);
        std::size_t slot = hash & mask;
        while (index[slot].Id >= 0)
            slot = (slot + step) & mask;
        index[slot] = Slot { static_cast<int>(id) };
    }
    m_index = std::move(index);
    m_indexBits = bits;
}

// Reports the names as if they were spread over m_bucketCount buckets; the lookup index is not
// consulted. Names still waiting in loaded nodes are interned first so that they are counted. With
// 4096 buckets a hash of 4099 falls into bucket 3.
std::vector<std::pair<int, std::vector<int>>> TXmlNameTable::UsedBuckets() const
{
    ResolvePending();
    std::vector<std::pair<int, int>> entries; // bucket, ID
    entries.reserve(m_names.size());
    for (std::size_t id = 0; id < m_names.size(); ++id)
        entries.emplace_back(static_cast<int>(m_names[id].Hash % static_cast<std::uint32_t>(m_bucketCount)), static_cast<int>(id));
    // Sorting the pairs brings equal buckets together and orders the IDs within them, so the loop
    // below only has to compare with the last bucket made.
    std::sort(entries.begin(), entries.end());
    std::vector<std::pair<int, std::vector<int>>> buckets;
    for (const auto& [bucket, id] : entries) {
        if (buckets.empty() || buckets.back().first != bucket)
            buckets.emplace_back(bucket, std::vector<int>());
        buckets.back().second.push_back(id);
    }
    return buckets;
}

// The ID of each name becomes its position in the given list, and IDs already held by nodes are
// read against that list from now on. Waiting nodes are resolved first, while the old names still
// stand.
void TXmlNameTable::Replace(std::vector<std::string> names, int bucketCount)
{
    ResolvePending();
    m_names.clear();
    m_bucketCount = std::clamp(bucketCount, 1, 65536);
    // Empty and repeated names get an entry too, unlike in Insert: leaving one out would shift the
    // IDs of all names after it.
    for (const std::string& name : names)
        m_names.emplace_back(name, Hash(name));
    // The smallest index with room for all names is chosen beforehand, so the names are placed
    // only once.
    int bits = 6;
    while (!HasRoomFor(m_names.size(), bits))
        ++bits;
    Rebuild(bits);
}

// ---- TXmlNodeList ----

namespace {

// A child list in its owner's arena.
class TXmlArenaNodeList final : public TXmlNodeList {
public:
    explicit TXmlArenaNodeList(TXmlNode* owner)
        : TXmlNodeList(owner)
    {
    }
};

// A document's child list or a list without owner, on the heap.
class TXmlHeapNodeList final : public TXmlNodeList {
public:
    explicit TXmlHeapNodeList(TXmlNode* owner)
        : TXmlNodeList(owner)
    {
    }
    // These hide the operators of the base class, so that a list of this kind comes from the
    // global heap and goes back to it.
    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* object, std::size_t) { ::operator delete(object); }
};

}

// The list is returned without a reference. The caller takes the first one, either with AddRef, as
// GetChildList does, or by wrapping it in an XmlRef.
TXmlNodeList* TXmlNodeList::Make(TXmlNode* owner)
{
    if (owner && owner->Type() != DOCUMENT_NODE)
        return new (owner->ArenaForNew()) TXmlArenaNodeList(owner);
    return new TXmlHeapNodeList(owner);
}

TXmlNodeList::~TXmlNodeList()
{
    for (std::uint32_t i = 0; i < m_count; ++i) {
        TXmlNode* item = m_items[i];
        // A list without an owner only refers to nodes that may stand in a tree, so their parents
        // are left alone. The parent is cleared before the release, which may destroy the node.
        if (m_owner && item->Parent() == m_owner)
            item->SetParent(nullptr);
        item->Release();
    }
    ReleaseArray();
}

// An array marked IN_ARENA is not freed here, because its memory belongs to the arena. The count
// is deliberately left as it is: Reserve calls this in the middle of a move and still needs it.
void TXmlNodeList::ReleaseArray() noexcept
{
    if (m_items && !(m_capacity & IN_ARENA))
        ::operator delete(m_items);
    m_items = nullptr;
    m_capacity = 0;
}

// Makes room for the given total, not for that many more. An array in the arena always counts as
// full, so the first growth moves it to the heap.
void TXmlNodeList::Reserve(std::size_t count)
{
    if (!(m_capacity & IN_ARENA) && count <= m_capacity)
        return;
    std::size_t capacity = m_capacity & IN_ARENA ? m_count : m_capacity;
    while (capacity < count)
        capacity = GrownCapacity(capacity);
    // IN_ARENA shares the field with the capacity, so a real capacity has to stay below that bit.
    if (capacity >= IN_ARENA)
        throw std::bad_alloc();
    auto** items = static_cast<TXmlNode**>(::operator new(capacity * sizeof(TXmlNode*)));
    // The references move with the pointers, so no count changes. The old array may go only after
    // this copy.
    if (m_count)
        std::memcpy(items, m_items, m_count * sizeof(TXmlNode*));
    ReleaseArray();
    m_items = items;
    m_capacity = static_cast<std::uint32_t>(capacity);
}

// Used when the owner goes while a caller still holds the list. The nodes stay referenced but lose
// their parent, and from then on the list acts like one without owner: insertions no longer set
// parents or change name tables.
void TXmlNodeList::DetachOwner()
{
    for (std::uint32_t i = 0; i < m_count; ++i)
        if (m_items[i]->Parent() == m_owner)
            m_items[i]->SetParent(nullptr);
    m_owner = nullptr;
}

XmlRef<IXmlNode> TXmlNodeList::Item(int index)
{
    if (index < 0 || index >= Count())
        XmlRaise(XmlMsg::ListIndex);
    return XmlRef<IXmlNode>(At(index));
}

std::string TXmlNodeList::GetXml()
{
    TStringBuilder builder;
    // Each item is asked for its own white space setting, because a list without owner can hold
    // nodes of different documents.
    for (TXmlNode* item : *this)
        item->WriteXml(builder, item->KeepsWhiteSpace());
    return builder.ReadOut();
}

// A negative result of the comparison puts the first argument earlier. The order of items that
// compare equal is not preserved.
void TXmlNodeList::Sort(CompareFunction compare)
{
    if (Count() < 2)
        return;
    auto cmp = [&](int a, const XmlRef<IXmlNode>& pivot) { return compare(XmlRef<IXmlNode>(At(a)), pivot); };
    // Quicksort with the middle item as pivot; the smaller part is sorted by recursion so
    // that the depth stays logarithmic, the larger one by iteration.
    struct Sorter {
        TXmlNodeList& list;
        decltype(cmp)& compareAt;
        void Run(int left, int right)
        {
            while (left < right) {
                int i = left;
                int j = right;
                // Adding as unsigned keeps the sum of two large indexes from overflowing. The
                // reference also keeps the pivot node fixed while its place in the array changes.
                const XmlRef<IXmlNode> pivot(list.At(static_cast<int>((static_cast<unsigned>(left) + static_cast<unsigned>(right)) >> 1)));
                do {
                    // The bounds on both scans keep the indexes inside the range even if the
                    // comparison contradicts itself and the pivot fails to stop them.
                    while (i < right && compareAt(i, pivot) < 0)
                        ++i;
                    while (j > left && compareAt(j, pivot) > 0)
                        --j;
                    if (i <= j) {
                        // Only pointers change places; the array holds the same references before
                        // and after.
                        std::swap(list.m_items[i], list.m_items[j]);
                        ++i;
                        --j;
                    }
                } while (i <= j);
                // What is left are the parts left..j and i..right. With 0..9 split at j = 6 and i
                // = 7, the right part is smaller: it is sorted by recursion, and the loop goes on
                // with 0..6.
                if (j - left < right - i) {
                    if (left < j)
                        Run(left, j);
                    left = i;
                } else {
                    if (i < right)
                        Run(i, right);
                    right = j;
                }
            }
        }
    };
    // The comparison may change the list; the items stay alive until the sort ends.
    std::vector<XmlRef<TXmlNode>> keep(begin(), end());
    Sorter { *this, cmp }.Run(0, Count() - 1);
}

// Compares identity, not content, and takes time proportional to the length. If a list without
// owner holds a node twice, the first place is returned.
int TXmlNodeList::IndexOfNode(const TXmlNode* node) const
{
    for (std::uint32_t i = 0; i < m_count; ++i)
        if (m_items[i] == node)
            return static_cast<int>(i);
    return -1;
}

// A null reference gives -1, while an object of a foreign class throws in ToNode.
int TXmlNodeList::IndexOf(const XmlRef<IXmlNode>& node)
{
    TXmlNode* object = ToNode(node);
    return object ? IndexOfNode(object) : -1;
}

void TXmlNodeList::Insert(const XmlRef<IXmlNode>& node, int index)
{
    InsertNode(RequireNode(node), index);
}

// Only the owner itself or a node with children can stand above the owner, so the walk
// to the root is skipped for childless nodes.
static bool MayBeAncestorOrSelf(const TXmlNode* node, const TXmlNode* owner)
{
    return node == owner || node->HasChildren();
}

// An index of -1 appends; otherwise 0 up to and including Count() is allowed. The range is checked
// against the list as it is before the node leaves its old place.
void TXmlNodeList::InsertNode(TXmlNode* node, int index)
{
    if (index == -1)
        index = Count();
    if (index < 0 || index > Count())
        XmlRaise(XmlMsg::ListChangeIndex);
    // Taking the node from its old list releases that list's reference, which can be the last one.
    // This one keeps the node alive until the new place holds it.
    const XmlRef<TXmlNode> keep(node);
    // Has to come before the room is made and the items are shifted, since it can shorten this
    // very list and lower the index. In A, B, C inserting A at 3 first removes it and lowers the
    // index to 2, which gives B, C, A.
    TakeFromOldPlace(node, index);
    Reserve(m_count + std::size_t(1));
    std::memmove(m_items + index + 1, m_items + index, (m_count - static_cast<std::uint32_t>(index)) * sizeof(TXmlNode*));
    m_items[index] = node;
    ++m_count;
    node->AddRef();
    Adopt(node);
}

// Adds a reference but neither sets the parent nor takes the node from its present list. The
// search methods fill their ownerless result lists this way, so the nodes found stay in the tree.
void TXmlNodeList::AppendRaw(TXmlNode* node)
{
    Reserve(m_count + std::size_t(1));
    m_items[m_count++] = node;
    node->AddRef();
}

// Takes over the references that the array already carries, so no AddRef follows, and parents are
// not set either. The array must lie in an arena that outlives its use here, since an empty list
// keeps it instead of copying it.
void TXmlNodeList::AdoptNodes(TXmlNode** items, std::size_t count)
{
    if (count == 0)
        return;
    if (m_count == 0 && m_items == nullptr && count < IN_ARENA) {
        m_items = items;
        m_count = static_cast<std::uint32_t>(count);
        // The flag alone, without a size: the array has no spare room, and Reserve copies it
        // before something is added.
        m_capacity = IN_ARENA;
        return;
    }
    Reserve(m_count + count);
    std::memcpy(m_items + m_count, items, count * sizeof(TXmlNode*));
    m_count += static_cast<std::uint32_t>(count);
}

void TXmlNodeList::ReplaceAt(int index, TXmlNode* node)
{
    if (index < 0 || index >= Count())
        XmlRaise(XmlMsg::ListChangeIndex);
    // Without this check the node would be taken out of the very place it is meant to fill.
    if (At(index) == node)
        return;
    const XmlRef<TXmlNode> keep(node);
    // The old node is fetched before the index can shift. Replacing C in A, B, C by A removes A
    // first and lowers the index from 2 to 1, where C now stands; the result is B, A.
    const XmlRef<TXmlNode> old(At(index));
    TakeFromOldPlace(node, index);
    Unparent(old.Get());
    // The list's own reference to the old node goes; `old` keeps it until the end.
    m_items[index] = node;
    node->AddRef();
    old->Release();
    Adopt(node);
}

// Clears the way for a node that gets this list's owner as parent. The caller must hold a
// reference, because the old list drops its own. A list without owner leaves the node where it is.
void TXmlNodeList::TakeFromOldPlace(TXmlNode* node, int& index)
{
    if (!m_owner)
        return;
    // A node placed below itself would make a cycle. The test precedes the removal, so a refused
    // node stays in its old place.
    if (MayBeAncestorOrSelf(node, m_owner) && m_owner->IsSelfOrAncestor(node))
        XmlRaise(XmlMsg::InsertIntoItself);
    // A node has one parent: take it out of the list it stands in now.
    if (TXmlNode* oldParent = node->Parent()) {
        if (TXmlNodeList* oldList = oldParent->ExistingChildList()) {
            const int oldIndex = oldList->IndexOfNode(node);
            if (oldIndex >= 0) {
                // Only a removal ahead of the target in this same list moves the target down by
                // one.
                if (oldList == this && oldIndex < index)
                    --index;
                oldList->DeleteAt(oldIndex);
            }
        }
    }
}

// Name IDs mean something only together with their table, so a node from another table has its IDs
// translated, along with those of its whole subtree.
void TXmlNodeList::Adopt(TXmlNode* node)
{
    if (!m_owner)
        return;
    node->SetParent(m_owner);
    if (node->NameTable() != m_owner->NameTable())
        node->MoveToNameTable(m_owner->NameTable());
}

void TXmlNodeList::Unparent(TXmlNode* node)
{
    if (m_owner && node->Parent() == m_owner)
        node->SetParent(nullptr);
}

void TXmlNodeList::DeleteAt(int index)
{
    if (index < 0 || index >= Count())
        XmlRaise(XmlMsg::ListChangeIndex);
    TXmlNode* node = m_items[index];
    // The gap is closed and the count lowered before the release, so the list is already
    // consistent if that destroys the node and runs its destructor.
    std::memmove(m_items + index, m_items + index + 1, (m_count - static_cast<std::uint32_t>(index) - 1) * sizeof(TXmlNode*));
    --m_count;
    Unparent(node);
    node->Release();
}

// Returns the place the node had, or -1 if it was not in the list, in which case nothing changes.
int TXmlNodeList::Remove(const XmlRef<IXmlNode>& node)
{
    const int index = IndexOf(node);
    if (index >= 0)
        DeleteAt(index);
    return index;
}

void TXmlNodeList::Delete(int index)
{
    DeleteAt(index);
}

void TXmlNodeList::Clear()
{
    // The list is emptied before a node is let go of, so code that runs during a release sees an
    // empty list rather than half of the old one.
    TXmlNode** items = m_items;
    const std::uint32_t count = m_count;
    const bool onHeap = items && !(m_capacity & IN_ARENA);
    m_items = nullptr;
    m_count = 0;
    m_capacity = 0;
    // All parents are cleared in a pass of their own, before the first release can destroy a node.
    for (std::uint32_t i = 0; i < count; ++i)
        Unparent(items[i]);
    for (std::uint32_t i = 0; i < count; ++i)
        items[i]->Release();
    // Freed last, since both loops read the array.
    if (onHeap)
        ::operator delete(items);
}

// ---- TXmlTreeBuilder ----

TXmlTreeBuilder::~TXmlTreeBuilder()
{
    // Only when Finish failed: the nodes still waiting are let go.
    for (std::size_t i = 0; i < m_count; ++i) {
        TXmlNode* node = m_chunks[i / CHUNK][i % CHUNK];
        node->SetParent(nullptr);
        node->Release();
    }
}

// Must be called when m_count is a multiple of CHUNK, because the slot is set to the start of the
// chunk. Chunks stay allocated when CloseChildren lowers the count, so one is often already there
// to be used again.
void TXmlTreeBuilder::NextChunk()
{
    const std::size_t chunk = m_count / CHUNK;
    if (chunk == m_chunks.size())
        m_chunks.emplace_back(new TXmlNode*[CHUNK]);
    m_slot = m_chunks[chunk].get();
    m_slotEnd = m_slot + CHUNK;
}

void TXmlTreeBuilder::SeekSlot(std::size_t index)
{
    if (index % CHUNK == 0) {
        // The next Add starts the chunk.
        m_slot = m_slotEnd = nullptr;
        return;
    }
    m_slot = m_chunks[index / CHUNK].get() + index % CHUNK;
    m_slotEnd = m_chunks[index / CHUNK].get() + CHUNK;
}

// The waiting nodes form a stack: those from the frame's start to m_count are the children of the
// innermost open node, as the nodes of frames closed earlier have already been removed. They are
// handed to their owner together with their references.
void TXmlTreeBuilder::CloseChildren()
{
    const Frame frame = m_frames.back();
    const std::size_t count = m_count - frame.Start;
    if (count > 0) {
        // Mostly the nodes lie in one chunk; otherwise they are gathered first, straight into
        // the block of a node without children.
        const std::size_t first = frame.Start;
        TXmlNode* const* nodes = m_chunks[first / CHUNK].get() + first % CHUNK;
        if (first % CHUNK + count > CHUNK) {
            // Copies run by run, each ending at a chunk border. Five nodes that begin two places
            // before the end of a chunk are copied as a run of two and a run of three.
            auto gather = [&](TXmlNode** to) {
                for (std::size_t copied = 0; copied < count;) {
                    const std::size_t index = first + copied;
                    const std::size_t run = std::min(count - copied, CHUNK - index % CHUNK);
                    std::copy_n(m_chunks[index / CHUNK].get() + index % CHUNK, run, to + copied);
                    copied += run;
                }
            };
            // Null means that the owner already has children. The nodes are then gathered in a
            // buffer that is kept for later calls and appended from there.
            if (TXmlNode** items = frame.Owner->StartChildBlock(m_arena, count)) {
                gather(items);
                nodes = nullptr;
            } else {
                m_gathered.resize(count);
                gather(m_gathered.data());
                nodes = m_gathered.data();
            }
        }
        if (nodes)
            frame.Owner->AddChildrenFromBuilder(m_arena, nodes, count);
        // Lowered only after the owner has taken the nodes. If an allocation above throws, they
        // still count as waiting and the destructor releases them.
        m_count = frame.Start;
        SeekSlot(m_count);
    }
    m_frames.pop_back();
}

void TXmlTreeBuilder::Finish()
{
    while (!m_frames.empty())
        Close();
}

// ---- TXmlNode ----

TXmlNode::~TXmlNode()
{
    // Names that a load left go into the table in their turn before the attributes go.
    if (m_attributeArray.HasPending())
        m_nameTable->ResolvePending();
    ReleaseChildren();
}

// Replaces each placeholder ID by the real one from the table. If interning throws, the attributes
// already done keep their real IDs and the block keeps its PENDING mark, so a later call passes
// over them and goes on with the rest.
void TXmlNode::InternPendingNames(TXmlNameTable& table)
{
    TXmlAttrArray::Block* block = m_attributeArray.RawBlock();
    TXmlAttr* items = block->Items();
    const std::size_t count = block->Count;
    for (std::size_t i = 0; i < count; ++i) {
        const int nameId = items[i].NameId();
        if (TXmlAttrArray::IsPendingId(nameId)) {
            const TXmlAttrArray::PendingName& name = block->PendingNameAt(TXmlAttrArray::PendingIndex(nameId));
            // The hash stored with the pending name is passed along, so it is not computed again.
            items[i].SetNameId(table.NameId(std::string_view(name.Data, name.Length), name.Hash));
        }
    }
    // Repeated names show only once all IDs are real, so merging has to wait until this point.
    block->Count = static_cast<std::uint32_t>(table.MergeRepeatedNames(items, count));
    block->Capacity &= ~TXmlAttrArray::PENDING;
}

// The nodes of a subtree that goes, taken apart without recursion: a child that only its
// parent holds and whose children are stored as read is destroyed here, its children waiting
// on a stack; any other child is let go of as usual. The places of the destroyed nodes go back
// to their arenas, which are let go of once for all of their nodes.
class TXmlNode::TTearDown {
public:
    TTearDown() = default;
    TTearDown(const TTearDown&) = delete;
    TTearDown& operator=(const TTearDown&) = delete;
    ~TTearDown()
    {
        // Reports the nodes of the last arena, which no later change of arena has reported.
        if (m_arena)
            m_arena->DropObjects(m_freed);
    }

    // Lets go of the children [first, last) of `parent`, which no longer holds them.
    void ReleaseChildren(const TXmlNode* parent, TXmlNode* const* first, TXmlNode* const* last) noexcept
    {
        for (; first != last; ++first) {
            TXmlNode* child = *first;
            // A child that someone else still holds survives this, so it must not keep pointing at
            // the parent.
            if (child->Parent() == parent)
                child->SetParent(nullptr);
            // A count above 1 means that others hold the child, and a list object may have holders
            // of its own. A document is left to Release because ObjectSize and DestroyUnheld have
            // no case for it.
            if (child->RefCount() != 1 || (child->Bits() & TAGS) == LIST_TAG || child->Type() == DOCUMENT_NODE) {
                child->Release();
            } else if (!child->m_children) {
                child->DestroyUnheld(*this);
            } else {
                try {
                    // If the stack cannot grow, the child is released in the ordinary way, which
                    // takes its subtree apart by recursion but lets this function stay noexcept.
                    m_pending.push_back(child);
                } catch (...) {
                    child->Release();
                }
            }
        }
    }
    // Destroys the nodes waiting, and those that their children add.
    void Run() noexcept
    {
        while (!m_pending.empty()) {
            TXmlNode* node = m_pending.back();
            m_pending.pop_back();
            TXmlNode* single = node->SingleChild();
            const TXmlChildRange children = single ? TXmlChildRange { &single, &single + 1 } : node->Children();
            // With the children detached, the node's destructor finds none and returns from
            // ReleaseChildren at once; otherwise it would recurse and release them a second time.
            node->m_children = nullptr;
            // The range may lie in a block in the arena, which is still readable here because this
            // node's place has not been given back yet.
            ReleaseChildren(node, children.First, children.Last);
            node->DestroyUnheld(*this);
        }
    }
    void Free(TXmlNode* node, std::size_t size) noexcept
    {
        TXmlArena* arena = TXmlArena::Of(node);
        // Destroyed nodes are counted per arena and reported in one call when the arena changes.
        // For places from arenas A, A, B, arena A is told 2 when B comes up, and B is told 1 by
        // the destructor.
        if (arena != m_arena) {
            if (m_arena)
                m_arena->DropObjects(m_freed);
            m_arena = arena;
            m_freed = 0;
        }
        arena->KeepPlace(node, size);
        ++m_freed;
    }

private:
    std::vector<TXmlNode*> m_pending;
    TXmlArena* m_arena = nullptr;
    std::size_t m_freed = 0;
};

// The default stands for processing instructions, so this must not be called for a document.
std::size_t TXmlNode::ObjectSize() const noexcept
{
    switch (m_type) {
    case ELEMENT_NODE:
        return sizeof(TXmlElement);
    case TEXT_NODE:
        return sizeof(TXmlText);
    case CDATA_SECTION_NODE:
        return sizeof(TXmlCDATASection);
    case COMMENT_NODE:
        return sizeof(TXmlComment);
    default:
        return sizeof(TXmlProcessingInstruction);
    }
}

// Requires that the children are already detached or absent and that no one else holds the node.
void TXmlNode::DestroyUnheld(TTearDown& tearDown) noexcept
{
    // Read first, because it depends on m_type, which is gone once the destructor has run.
    const std::size_t size = ObjectSize();
    switch (m_type) {
    case ELEMENT_NODE:
        // The type is known from m_type, so the qualified call names the destructor directly and
        // no virtual dispatch takes place. The memory is not freed here; Free hands the place to
        // the arena.
        static_cast<TXmlElement*>(this)->TXmlElement::~TXmlElement();
        break;
    case TEXT_NODE:
        static_cast<TXmlText*>(this)->TXmlText::~TXmlText();
        break;
    case CDATA_SECTION_NODE:
        static_cast<TXmlCDATASection*>(this)->TXmlCDATASection::~TXmlCDATASection();
        break;
    case COMMENT_NODE:
        static_cast<TXmlComment*>(this)->TXmlComment::~TXmlComment();
        break;
    default:
        static_cast<TXmlProcessingInstruction*>(this)->TXmlProcessingInstruction::~TXmlProcessingInstruction();
        break;
    }
    tearDown.Free(this, size);
}

// The children are stored in one of four forms: none, a single child held directly in m_children,
// a block in the arena, or a list object. A list is released as an object; the other forms are
// taken apart by TTearDown, so that deep trees do not exhaust the call stack.
void TXmlNode::ReleaseChildren() noexcept
{
    if (!m_children)
        return;
    if (TXmlNodeList* list = ListObject()) {
        m_children = nullptr;
        // A caller may still hold the child list: it must not point back at this node. A list
        // that goes with the node clears the parents of its nodes itself.
        if (list->RefCount() > 1)
            list->DetachOwner();
        list->Release();
        return;
    }
    // The range of one child is m_children itself: it is read before it is cleared.
    TXmlNode* single = SingleChild();
    const TXmlChildRange children = single ? TXmlChildRange { &single, &single + 1 } : Children();
    m_children = nullptr;
    TTearDown tearDown;
    tearDown.ReleaseChildren(this, children.First, children.Last);
    tearDown.Run();
}

// Creates the list on first use and keeps one reference to it; the pointer returned is borrowed.
// Once it exists, the node's children stay in this form until the node lets go of it, so methods
// that only read can use Children() and spare the list.
TXmlNodeList* TXmlNode::GetChildList()
{
    if (!m_children) {
        TXmlNodeList* list = TXmlNodeList::Make(this);
        list->AddRef();
        m_children = Tagged(list, LIST_TAG);
        return list;
    }
    return ExistingChildList();
}

// Turns the compact forms into a list object. The references pass from the node to the list, so no
// child's count changes.
TXmlNodeList* TXmlNode::ListFromStored()
{
    TXmlNodeList* list = TXmlNodeList::Make(this);
    list->AddRef();
    if (ChildBlock* block = Block()) {
        // The pointers of the block serve as the list's array where they lie, without a copy.
        list->AdoptNodes(block->Items(), block->Count);
    } else {
        try {
            TXmlNode** items = ArenaForNew().AllocateArray<TXmlNode*>(1);
            items[0] = m_children;
            list->AdoptNodes(items, 1);
        } catch (...) {
            // Releasing the new list destroys it while it is still empty. The node has not been
            // changed yet and keeps its child in the old form.
            list->Release();
            throw;
        }
    }
    m_children = Tagged(list, LIST_TAG);
    return list;
}

// Reserves one piece of arena memory for the header and the pointers. The count is already set
// while the places are still unfilled, so the caller must fill all of them before the children are
// read. Null means that there are children already and nothing was done.
TXmlNode** TXmlNode::StartChildBlock(TXmlArena& arena, std::size_t count)
{
    if (m_children)
        return nullptr;
    auto* block = static_cast<ChildBlock*>(arena.AllocateBytes(sizeof(ChildBlock) + count * sizeof(TXmlNode*), alignof(ChildBlock)));
    block->Count = count;
    m_children = Tagged(block, BLOCK_TAG);
    return block->Items();
}

// Takes over the builder's references without adding any. The parents of the nodes are not set
// here.
void TXmlNode::AddChildrenFromBuilder(TXmlArena& arena, TXmlNode* const* nodes, std::size_t count)
{
    // Mostly one node or a few: a plain loop, since the compiler makes a string move of a
    // memcpy here, which costs more than the whole rest of closing a node.
    auto copy = [&](TXmlNode** items) {
        for (std::size_t i = 0; i < count; ++i)
            items[i] = nodes[i];
        return items;
    };
    if (!m_children) {
        if (count == 1) {
            // A single child needs no block: its untagged pointer is the whole storage.
            m_children = nodes[0];
            return;
        }
        copy(StartChildBlock(arena, count));
        return;
    }
    TXmlNodeList* list = ExistingChildList();
    list->AdoptNodes(copy(arena.AllocateArray<TXmlNode*>(count)), count);
}

void TXmlNode::ClearChildren()
{
    if (!m_children)
        return;
    if (TXmlNodeList* list = ListObject()) {
        // The list object stays in use, so a caller who holds it sees it become empty.
        list->Clear();
        return;
    }
    TXmlNode* single = SingleChild();
    const TXmlChildRange children = single ? TXmlChildRange { &single, &single + 1 } : Children();
    m_children = nullptr;
    // Parents are cleared in a first pass, so that no child still points here when the releases
    // begin.
    for (TXmlNode* child : children)
        if (child->Parent() == this)
            child->SetParent(nullptr);
    for (TXmlNode* child : children)
        child->Release();
}

XmlRef<IXmlNameTable> TXmlNode::GetNameTable()
{
    return XmlRef<IXmlNameTable>(m_nameTable.Get());
}

std::string TXmlNode::GetNodeName()
{
    return std::string(m_nameTable->NameOf(GetNodeNameId()));
}

Variant TXmlNode::GetValue()
{
    return Variant(GetText());
}

void TXmlNode::SetValue(const Variant& value)
{
    SetText(qv::VarToStr(value));
}

std::string TXmlNode::GetXml()
{
    TStringBuilder builder;
    WriteXml(builder, KeepsWhiteSpace());
    return builder.ReadOut();
}

XmlRef<IXmlNode> TXmlNode::CloneNode(bool deep)
{
    return XmlRef<IXmlNode>(CloneNodeImpl(deep).Get());
}

XmlRef<IXmlNode> TXmlNode::GetParentNode()
{
    return XmlRef<IXmlNode>(m_parent);
}

// Returns null for a node that has no document above it, such as one just removed. The cost grows
// with the depth of the node.
TXmlDocument* TXmlNode::OwnerDocument()
{
    for (TXmlNode* node = this; node; node = node->m_parent)
        if (node->m_type == DOCUMENT_NODE)
            return static_cast<TXmlDocument*>(node);
    return nullptr;
}

// For other nodes the arena is found from the node itself and not through the document, so new
// children can also be made under a node that is detached.
TXmlArena& TXmlNode::ArenaForNew()
{
    if (m_type == DOCUMENT_NODE)
        return static_cast<TXmlDocument*>(this)->Arena();
    return *TXmlArena::Of(this);
}

XmlRef<IXmlDocument> TXmlNode::GetOwnerDocument()
{
    return XmlRef<IXmlDocument>(OwnerDocument());
}

bool TXmlNode::KeepsWhiteSpace()
{
    TXmlDocument* document = OwnerDocument();
    return document ? document->GetKeepWhiteSpace() : DefaultKeepWhiteSpace();
}

XmlRef<IXmlNode> TXmlNode::GetNextSibling()
{
    if (!m_parent)
        return nullptr;
    const TXmlChildRange siblings = m_parent->Children();
    // The remembered index is only a guess, since insertions and removals do not update it. It
    // counts if this node really stands there; otherwise the place is searched from the start.
    int index = m_indexHint;
    if (index < 0 || index >= siblings.Count() || siblings[index] != this) {
        const auto* place = std::find(siblings.begin(), siblings.end(), this);
        index = place == siblings.end() ? -1 : static_cast<int>(place - siblings.begin());
    }
    m_indexHint = index;
    if (index < 0 || index + 1 >= siblings.Count())
        return nullptr;
    TXmlNode* next = siblings[index + 1];
    // Passing the index on lets a walk from sibling to sibling take constant time per step instead
    // of a search each time.
    next->m_indexHint = index + 1;
    return XmlRef<IXmlNode>(next);
}

XmlRef<IXmlNodeList> TXmlNode::GetChildNodes()
{
    return XmlRef<IXmlNodeList>(GetChildList());
}

void TXmlNode::AppendChild(const XmlRef<IXmlNode>& child)
{
    TXmlNode* node = RequireNode(child);
    GetChildList()->InsertNode(node, -1);
}

// If the reference node is null or not a child of this one, the index is -1 and the new node is
// appended.
void TXmlNode::InsertBefore(const XmlRef<IXmlNode>& child, const XmlRef<IXmlNode>& refChild)
{
    TXmlNode* node = RequireNode(child);
    TXmlNode* before = ToNode(refChild);
    TXmlNodeList* list = GetChildList();
    const int index = before ? list->IndexOfNode(before) : -1;
    list->InsertNode(node, index);
}

// Does nothing if the old node is null or not a child. The new node then stays where it was.
void TXmlNode::ReplaceChild(const XmlRef<IXmlNode>& newChild, const XmlRef<IXmlNode>& oldChild)
{
    TXmlNode* node = RequireNode(newChild);
    TXmlNode* old = ToNode(oldChild);
    TXmlNodeList* list = GetChildList();
    const int index = old ? list->IndexOfNode(old) : -1;
    if (index >= 0)
        list->ReplaceAt(index, node);
}

int TXmlNode::RemoveChild(const XmlRef<IXmlNode>& child)
{
    TXmlNode* node = ToNode(child);
    TXmlNodeList* list = GetChildList();
    const int index = node ? list->IndexOfNode(node) : -1;
    if (index >= 0)
        list->DeleteAt(index);
    return index;
}

// The ID must come from this node's name table. The element is made with the same table, so
// inserting it needs no translation. The local reference releases it again if the insertion
// throws.
XmlRef<IXmlElement> TXmlNode::AppendNewElementById(int nameId)
{
    XmlRef<TXmlElement> element(new (ArenaForNew()) TXmlElement(m_nameTable.Get(), nameId));
    GetChildList()->InsertNode(element.Get(), -1);
    return XmlRef<IXmlElement>(element.Get());
}

XmlRef<IXmlElement> TXmlNode::AppendNewElement(const std::string& name)
{
    return AppendNewElementById(Intern(name));
}

XmlRef<IXmlText> TXmlNode::AppendNewText(const std::string& text)
{
    XmlRef<TXmlText> node(new (ArenaForNew()) TXmlText(m_nameTable.Get(), TXmlValue(Variant(text))));
    GetChildList()->InsertNode(node.Get(), -1);
    return XmlRef<IXmlText>(node.Get());
}

XmlRef<IXmlCDataSection> TXmlNode::AppendNewCDataSection(const std::string& text)
{
    XmlRef<TXmlCDATASection> node(new (ArenaForNew()) TXmlCDATASection(m_nameTable.Get(), TXmlValue(Variant(text))));
    GetChildList()->InsertNode(node.Get(), -1);
    return XmlRef<IXmlCDataSection>(node.Get());
}

XmlRef<IXmlComment> TXmlNode::AppendNewComment(const std::string& text)
{
    XmlRef<TXmlComment> node(new (ArenaForNew()) TXmlComment(m_nameTable.Get(), TXmlValue(Variant(text))));
    GetChildList()->InsertNode(node.Get(), -1);
    return XmlRef<IXmlComment>(node.Get());
}

XmlRef<IXmlProcessingInstruction> TXmlNode::AppendNewProcessingInstructionById(int targetId, const std::string& data)
{
    XmlRef<TXmlProcessingInstruction> node(new (ArenaForNew()) TXmlProcessingInstruction(m_nameTable.Get(), targetId, TXmlValue(Variant(data))));
    GetChildList()->InsertNode(node.Get(), -1);
    return XmlRef<IXmlProcessingInstruction>(node.Get());
}

XmlRef<IXmlProcessingInstruction> TXmlNode::AppendNewProcessingInstruction(const std::string& target, const std::string& data)
{
    return AppendNewProcessingInstructionById(Intern(target), data);
}

// Returns the first match of whatever node type, so the ID of "#text" finds a text node.
// FindChildElementById considers elements only.
TXmlNode* TXmlNode::FindChildById(int nameId) const
{
    for (TXmlNode* child : Children())
        if (child->GetNodeNameId() == nameId)
            return child;
    return nullptr;
}

TXmlNode* TXmlNode::FindChildElementById(int nameId)
{
    TXmlNodeList* list = GetChildList();
    for (TXmlNode* child : *list)
        if (child->Type() == ELEMENT_NODE && child->GetNodeNameId() == nameId)
            return child;
    return nullptr;
}

std::string TXmlNode::GetChildElementText(const std::string& name, const std::string& defaultText)
{
    return GetChildElementTextById(Intern(name), defaultText);
}

// The default is used only when there is no such child; one that exists gives its own text, even
// if that is empty.
std::string TXmlNode::GetChildElementTextById(int nameId, const std::string& defaultText)
{
    TXmlNode* child = FindChildById(nameId);
    return child ? child->GetText() : defaultText;
}

void TXmlNode::SetChildElementText(const std::string& name, const std::string& text)
{
    SetChildElementTextById(Intern(name), text);
}

void TXmlNode::SetChildElementTextById(int nameId, const std::string& text)
{
    if (TXmlNode* child = FindChildById(nameId)) {
        // Held while it changes, which also tells its arena that it was reached.
        const XmlRef<TXmlNode> keep(child);
        child->SetText(text);
        return;
    }
    AppendNewElementById(nameId)->SetText(text);
}

// Raises an error for a missing child, where ObtainChildElementById appends a new element instead.
XmlRef<IXmlNode> TXmlNode::RequireChildElementById(int nameId)
{
    TXmlNode* child = FindChildById(nameId);
    if (!child)
        XmlRaise(XmlMsg::ChildNotFound, { std::string(m_nameTable->NameOf(nameId)) });
    return XmlRef<IXmlNode>(child);
}

XmlRef<IXmlNode> TXmlNode::RequireChildElement(const std::string& name)
{
    return RequireChildElementById(Intern(name));
}

XmlRef<IXmlNode> TXmlNode::ObtainChildElementById(int nameId)
{
    if (TXmlNode* child = FindChildById(nameId))
        return XmlRef<IXmlNode>(child);
    return XmlRef<IXmlNode>(AppendNewElementById(nameId));
}

XmlRef<IXmlNode> TXmlNode::ObtainChildElement(const std::string& name)
{
    return ObtainChildElementById(Intern(name));
}

void TXmlNode::RemoveAllChildren()
{
    ClearChildren();
}

XmlRef<IXmlNodeList> TXmlNode::GetChildElementsByName(const std::string& name)
{
    const int nameId = Intern(name);
    if (!IsSimpleName(name))
        XmlRaise(XmlMsg::NotSupported);
    // The result has no owner: it refers to the matches as they are now, keeps them alive and
    // leaves them in the tree. Later changes to the children do not show in it.
    XmlRef<TXmlNodeList> result(TXmlNodeList::Make(nullptr));
    TXmlNodeList* list = GetChildList();
    for (int i = 0; i < list->Count(); ++i) {
        TXmlNode* child = list->At(i);
        if (child->Type() == ELEMENT_NODE && child->GetNodeNameId() == nameId)
            result->AppendRaw(child);
    }
    return XmlRef<IXmlNodeList>(result.Get());
}

// Matches nodes of any type, unlike GetChildElementsByName.
XmlRef<IXmlNodeList> TXmlNode::GetChildNodesByNameId(int nameId)
{
    XmlRef<TXmlNodeList> result(TXmlNodeList::Make(nullptr));
    TXmlNodeList* list = GetChildList();
    for (int i = 0; i < list->Count(); ++i)
        if (list->At(i)->GetNodeNameId() == nameId)
            result->AppendRaw(list->At(i));
    return XmlRef<IXmlNodeList>(result.Get());
}

XmlRef<IXmlNode> TXmlNode::FindChildElement(const std::string& name)
{
    const int nameId = Intern(name);
    if (!IsSimpleName(name))
        XmlRaise(XmlMsg::NotSupported);
    return XmlRef<IXmlNode>(FindChildElementById(nameId));
}

namespace {

// True when `node` is an element of that name whose attribute equals `value`; a comparison
// that fails counts as unequal.
bool HasMatchingAttribute(TXmlNode* node, int nameId, int attributeId, const Variant& value)
{
    if (node->Type() != ELEMENT_NODE || node->GetNodeNameId() != nameId)
        return false;
    const TXmlAttr* attribute = node->FindAttribute(attributeId);
    if (!attribute)
        return false;
    try {
        return attribute->ToVariant() == value;
    } catch (const qv::Exception&) {
        return false;
    }
}

}

XmlRef<IXmlElement> TXmlNode::FindChildElementWithAttribute(const std::string& name, const std::string& attributeName, const Variant& value)
{
    const int nameId = Intern(name);
    const int attributeId = Intern(attributeName);
    // The cast to an element is valid because HasMatchingAttribute accepts element nodes only.
    for (TXmlNode* child : Children())
        if (HasMatchingAttribute(child, nameId, attributeId, value))
            return XmlRef<IXmlElement>(static_cast<TXmlElement*>(child));
    return nullptr;
}

XmlRef<IXmlNodeList> TXmlNode::FindChildElementsWithAttribute(const std::string& name, const std::string& attributeName, const Variant& value)
{
    const int nameId = Intern(name);
    const int attributeId = Intern(attributeName);
    XmlRef<TXmlNodeList> result(TXmlNodeList::Make(nullptr));
    for (TXmlNode* child : Children())
        if (HasMatchingAttribute(child, nameId, attributeId, value))
            result->AppendRaw(child);
    return XmlRef<IXmlNodeList>(result.Get());
}

// ---- Text content ----

void TXmlNode::RemoveTextChildren()
{
    // The list is fetched first, so that an element's value is turned into a text child and
    // removed with the other text.
    TXmlNodeList* list = GetChildList();
    // Goes backwards, since each deletion moves the later items down and a forward loop would skip
    // one.
    for (int i = list->Count() - 1; i >= 0; --i) {
        const int type = list->At(i)->Type();
        if (type == TEXT_NODE || type == CDATA_SECTION_NODE)
            list->DeleteAt(i);
    }
}

void TXmlNode::ReplaceTextWithCDataSections(const std::string& text)
{
    RemoveTextChildren();
    // Each "]]>" is split after its first "]", so that no section holds the end marker.
    std::size_t start = 0;
    while (true) {
        // For "a]]>b" the marker is at 1: the first section gets "a]", and the search goes on at 2
        // with "]>b". If the text is empty, one empty section is still added.
        const std::size_t marker = text.find("]]>", start);
        if (marker == std::string::npos) {
            AppendNewCDataSection(text.substr(start));
            return;
        }
        AppendNewCDataSection(text.substr(start, marker + 1 - start));
        start = marker + 1;
    }
}

void TXmlNode::ReplaceTextWithBase64(const void* buffer, int count, int lineLength)
{
    RemoveTextChildren();
    AppendNewText(Base64Encode(buffer, count, lineLength));
}

std::string TXmlNode::DecodeBase64Text()
{
    return Base64Decode(GetText());
}

// Joins text and CDATA children without a separator and leaves out elements, whereas JoinChildText
// includes them and puts spaces between the parts.
std::string TXmlNode::GetDirectText()
{
    std::string result;
    TXmlNodeList* list = GetChildList();
    for (int i = 0; i < list->Count(); ++i) {
        const int type = list->At(i)->Type();
        if (type == TEXT_NODE || type == CDATA_SECTION_NODE)
            result += list->At(i)->GetText();
    }
    return result;
}

std::string TXmlNode::JoinChildText()
{
    std::string result;
    for (TXmlNode* child : Children()) {
        const int type = child->Type();
        if (type != ELEMENT_NODE && type != TEXT_NODE && type != CDATA_SECTION_NODE)
            continue;
        const std::string text = child->GetText();
        if (text.empty())
            continue;
        // The space comes only between two parts that have text: "a", an empty element and an
        // element holding "c" give "a c".
        if (!result.empty())
            result += ' ';
        result += text;
    }
    return result;
}

// An empty path means the node's own value, "@id" the attribute named id, and anything else the
// name of a direct child. A missing child gives an empty string, not an error.
Variant TXmlNode::GetPathValue(const std::string& path)
{
    if (path.empty())
        return GetValue();
    if (path[0] == '@')
        return GetAttributeAsVariant(path.substr(1), Variant(std::string()));
    const XmlRef<IXmlNode> child = FindChildElement(path);
    return child ? child->GetValue() : Variant(std::string());
}

void TXmlNode::SetPathValue(const std::string& path, const Variant& value)
{
    if (path.empty()) {
        SetValue(value);
        return;
    }
    if (path[0] == '@') {
        SetAttributeAsVariant(path.substr(1), value);
        return;
    }
    // Unlike reading, writing creates the child if it is missing. Names that are not simple are
    // refused by FindChildElement before anything is appended.
    XmlRef<IXmlNode> child = FindChildElement(path);
    if (!child)
        child = XmlRef<IXmlNode>(AppendNewElement(path));
    child->SetValue(value);
}

// ---- Name tables ----

void TXmlNode::MoveToNameTable(TXmlNameTable* table)
{
    if (table == m_nameTable.Get())
        return;
    // The table of new IDs is built once for all names and then serves the whole subtree. If a
    // name has ID 7 here and 12 in the target, entry 7 holds 12. The target gains every name of
    // the old table, used or not.
    std::vector<int> translation;
    const int count = m_nameTable->NameCount();
    translation.reserve(static_cast<std::size_t>(count));
    for (int id = 0; id < count; ++id)
        translation.push_back(table->NameId(m_nameTable->NameOf(id)));
    MoveWithTranslation(table, translation);
}

void TXmlNode::MoveWithTranslation(TXmlNameTable* table, const std::vector<int>& translation)
{
    auto translate = [&](int id) {
        // An ID without an entry, such as -1 for "no name", becomes -1 in the new table.
        return id >= 0 && static_cast<std::size_t>(id) < translation.size() ? translation[static_cast<std::size_t>(id)] : -1;
    };
    SetNodeNameId(translate(GetNodeNameId()));
    for (auto& attribute : Attributes())
        attribute.SetNameId(translate(attribute.NameId()));
    m_nameTable = XmlRef<TXmlNameTable>(table);
    // The same translation fits the children because Adopt gives every inserted node the table of
    // its new owner.
    for (TXmlNode* child : Children())
        child->MoveWithTranslation(table, translation);
}

void TXmlNode::WriteAttributes(TStringBuilder& builder)
{
    for (const auto& attribute : Attributes()) {
        builder.Append(' ');
        builder.Append(m_nameTable->NameOf(attribute.NameId()));
        builder.Append("=\"");
        AppendEscapedValue(builder, attribute, true);
        builder.Append('"');
    }
}

// The IDs are copied as they are, so both nodes must share a name table. The source must be
// another node, since the attributes here are cleared first.
void TXmlNode::CopyAttributes(const TXmlNode& from)
{
    Attributes().Clear();
    for (const TXmlAttr& attribute : from.Attributes())
        Attributes().PushBack(TXmlAttr(attribute.NameId(), attribute.Copy()));
}

// Walks upwards from this node and is true if the given node is met on the way, this one included.
// InsertNode and ReplaceAt rely on it to keep the tree free of cycles.
bool TXmlNode::IsSelfOrAncestor(const TXmlNode* node) const
{
    for (const TXmlNode* p = this; p; p = p->m_parent)
        if (p == node)
            return true;
    return false;
}

}
