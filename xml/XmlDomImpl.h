// Private classes of the XML document library: the objects behind its interfaces, the message
// table and the entry points of the parser and the binary form. Not for callers of the library.
#pragma once

#include "xml/XmlDom.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace XmlDom {

class TXmlNode;
class TXmlDocument;
class TXmlElement;

// ---- Messages (Russian, Windows-1251) ----

enum class XmlMsg {
    ListIndex,
    ListChangeIndex,
    ChildNotFound,
    NotSupported,
    AttrNoName,
    AttrNotSet,
    AttrNotFound,
    BadChoice,
    InsertIntoItself,
    NameStart,
    ElementUnfinished,
    ElementNameChar,
    Expected,
    AttrValueExpected,
    StringExpected,
    LtInAttribute,
    RefExpected,
    BadRefName,
    NumberExpected,
    HexExpected,
    TooDeep,
    BinaryReadData,
    BinaryWriteNodeType,
    BinaryReadNodeType,
    BinaryWriteValueType,
    BinaryReadValueType,
    BinaryBadNameTable,
    BinaryTooDeep,
};

// The message text in Windows-1251.
const std::string& XmlMessage(XmlMsg id);
// The message with "%s" and "%d" filled in order by the arguments (no other directives).
std::string XmlFormat(const std::string& pattern, const std::vector<std::string>& args);
[[noreturn]] void XmlRaise(XmlMsg id, std::initializer_list<std::string> args = {});

// ---- 8-bit character classes of the ANSI code page ----

bool IsXmlAlpha(unsigned char c);
bool IsXmlAlphaNumeric(unsigned char c);
// "_" or a letter, then letters, digits, "-", ".", ":" or "_".
bool IsSimpleName(std::string_view name);

// ---- Short byte runs ----

// Byte equality of two short runs, without a call.
inline bool SameBytes(const char* a, const char* b, std::size_t size)
{
    for (; size >= 8; a += 8, b += 8, size -= 8) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a, 8);
        std::memcpy(&y, b, 8);
        if (x != y)
            return false;
    }
    for (; size > 0; --size)
        if (*a++ != *b++)
            return false;
    return true;
}

// Copies `size` bytes, at least one word and at most two, as the first and the last word
// (which overlap when the size is less than two words).
template <class Word>
inline void CopyHeadAndTail(char* to, const char* from, std::size_t size)
{
    Word head;
    Word tail;
    std::memcpy(&head, from, sizeof(Word));
    std::memcpy(&tail, from + size - sizeof(Word), sizeof(Word));
    std::memcpy(to, &head, sizeof(Word));
    std::memcpy(to + size - sizeof(Word), &tail, sizeof(Word));
}

// Copies `size` bytes; runs of at most 16 bytes (most names and values) without a call.
inline void CopyBytes(char* to, const char* from, std::size_t size)
{
    if (size > 16) {
        std::memcpy(to, from, size);
    } else if (size >= 8) {
        CopyHeadAndTail<std::uint64_t>(to, from, size);
    } else if (size >= 4) {
        CopyHeadAndTail<std::uint32_t>(to, from, size);
    } else if (size > 0) {
        to[0] = from[0];
        to[size / 2] = from[size / 2];
        to[size - 1] = from[size - 1];
    }
}

// ---- Memory ----

// The memory of the nodes, child lists, texts and arrays that one load of a document reads, and
// of the nodes made later in it: objects and bytes are cut from pages, which go back to the heap
// all at once when the last object of the arena has gone and nothing holds the arena any more.
// The place of a freed object is kept for the next object of its size. Pages are the pieces of
// PAGE_ALIGNMENT bytes of blocks aligned to it (blocks grow from 4 KB to SMALL_BLOCK_LIMIT, and
// in a large arena by a sixteenth of what it holds up to MAX_BLOCK_SIZE); each page starts with the
// arena's address, so that an object finds its arena from its own address.
//
// Texts and arrays in an arena are read by the objects of the same arena only, which keep it.
class TXmlArena {
public:
    static constexpr std::size_t PAGE_ALIGNMENT = 32 * 1024;
    static constexpr std::size_t SMALL_BLOCK_LIMIT = 64 * 1024;
    static constexpr std::size_t MAX_BLOCK_SIZE = 1024 * 1024;
    static constexpr std::size_t MAX_OBJECT_SIZE = 256;
    static constexpr std::size_t PREFETCH_DISTANCE = 1024;

    TXmlArena(const TXmlArena&) = delete;
    TXmlArena& operator=(const TXmlArena&) = delete;

    // A new arena, held once by the caller.
    static TXmlArena* Create();
    // The arena of an object made by AllocateObject.
    static TXmlArena* Of(const void* object)
    {
        return reinterpret_cast<const PageHeader*>(reinterpret_cast<std::uintptr_t>(object) & ~(PAGE_ALIGNMENT - 1))->Arena;
    }

    void Hold() noexcept { ++m_refs; }
    // Frees the arena when neither an object nor a holder is left.
    void Drop() noexcept
    {
        if (--m_refs == 0)
            Destroy();
    }

    // Room for one object of at most MAX_OBJECT_SIZE bytes; the object keeps the arena.
    void* AllocateObject(std::size_t size)
    {
        size = (size + 7) & ~std::size_t(7);
        void*& free = m_free[size / 8];
        void* object = free;
        if (object) {
            free = *static_cast<void**>(object);
        } else {
            char* start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(m_cursor) + 7) & ~std::uintptr_t(7));
            if (start <= m_limit && size <= static_cast<std::size_t>(m_limit - start)) {
                m_cursor = start + size;
                object = start;
                // The memory that the next objects fill is fetched for writing while this one
                // is made; the first writes to a fresh line otherwise wait for it (a prefetch
                // beyond the block is harmless).
                __builtin_prefetch(start + PREFETCH_DISTANCE, 1);
            } else {
                object = AllocateInPage(size, 8);
            }
        }
        ++m_refs;
        return object;
    }
    void FreeObject(void* object, std::size_t size) noexcept
    {
        KeepPlace(object, size);
        Drop();
    }
    // Keeps the place of a destroyed object for the next one of its size, still counting it
    // until DropObjects lets go of it with others.
    void KeepPlace(void* object, std::size_t size) noexcept
    {
        size = (size + 7) & ~std::size_t(7);
        *static_cast<void**>(object) = m_free[size / 8];
        m_free[size / 8] = object;
    }
    // Lets go of `count` objects whose places KeepPlace kept; may free the arena.
    void DropObjects(std::size_t count) noexcept
    {
        if (count == 0)
            return;
        m_refs -= count - 1;
        Drop();
    }
    // A node that a load put into its parent's children, held by the parent only.
    void CountTreeNode() noexcept { ++m_treeNodes; }
    // A node of the arena was held by something other than its parent, or a load made a value
    // that owns memory elsewhere: the tree must be taken apart node by node.
    void Touch() noexcept { m_touched = true; }
    // True when every object of the arena is a node that a load put into the tree and that
    // nothing but its parent has held since: the document, which holds the arena, is all that
    // reaches them, so that the tree can go with the arena without a visit to each node.
    bool HoldsOnlyUntouchedTree() const noexcept { return !m_touched && m_refs == m_treeNodes + 1; }
    std::size_t TreeNodeCount() const noexcept { return m_treeNodes; }

    // Bytes that live as long as the arena (texts, arrays).
    void* AllocateBytes(std::size_t size, std::size_t alignment)
    {
        char* start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(m_cursor) + alignment - 1) & ~(alignment - 1));
        if (start <= m_limit && size <= static_cast<std::size_t>(m_limit - start)) {
            m_cursor = start + size;
            return start;
        }
        return AllocateSlow(size, alignment);
    }
    // Gives back the end of the last bytes allocated: `bytes` of `size` keep `kept` bytes. Bytes
    // that are not the last allocated stay as they are.
    void Shrink(void* bytes, std::size_t size, std::size_t kept)
    {
        if (static_cast<char*>(bytes) + size == m_cursor)
            m_cursor = static_cast<char*>(bytes) + kept;
    }
    // A copy of `text` in the arena (not terminated).
    const char* CopyText(std::string_view text)
    {
        if (text.empty())
            return "";
        auto* copy = static_cast<char*>(AllocateBytes(text.size(), 1));
        CopyBytes(copy, text.data(), text.size());
        return copy;
    }
    template <class T>
    T* AllocateArray(std::size_t count)
    {
        return static_cast<T*>(AllocateBytes(count * sizeof(T), alignof(T)));
    }

private:
    struct PageHeader {
        TXmlArena* Arena;
    };
    // The start of a block, after its first page's header.
    struct BlockHeader {
        BlockHeader* Next;
        std::size_t Size;
    };
    // Bytes too many for a page get a block of their own.
    struct LargeHeader {
        LargeHeader* Next;
        std::size_t Padding;
    };

    TXmlArena() = default;
    void* AllocateInPage(std::size_t size, std::size_t alignment);
    void* AllocateSlow(std::size_t size, std::size_t alignment);
    // Moves to the next page of the block, or to a new block.
    void NextPage();
    void Destroy() noexcept;

    std::size_t m_refs = 1;
    char* m_cursor = nullptr;
    // The end of the current page, and of its block.
    char* m_limit = nullptr;
    char* m_blockEnd = nullptr;
    BlockHeader* m_blocks = nullptr;
    LargeHeader* m_large = nullptr;
    std::size_t m_nextBlockSize = 0;
    // The bytes of all blocks.
    std::size_t m_blockBytes = 0;
    std::size_t m_treeNodes = 0;
    bool m_touched = false;
    void* m_free[MAX_OBJECT_SIZE / 8 + 1] = {};
};

// ---- Values ----

// The value of an attribute, an element or a text node, and the text of character data and
// instructions, in 16 bytes: nothing (the empty variant), an 8-bit string that the value does
// not own (it lies in the arena of the node that holds the value, or is static), or any variant,
// boxed on the heap. A copy of a borrowed string shares it, so copies go only to nodes of the
// same arena.
class TXmlValue {
public:
    TXmlValue() noexcept = default;
    explicit TXmlValue(const Variant& value) { Set(value); }
    // An 8-bit string in the arena of the node that will hold the value (or static).
    static TXmlValue Borrowed(const char* data, std::size_t length)
    {
        TXmlValue value;
        if (length >= BOXED) [[unlikely]] {
            value.SetLong(data, length);
        } else {
            value.m_data = data;
            value.m_length = static_cast<std::uint32_t>(length);
        }
        return value;
    }
    // Moves take the spare room (an attribute's name ID) along.
    TXmlValue(TXmlValue&& other) noexcept
        : m_data(other.m_data)
        , m_length(other.m_length)
        , m_spare(other.m_spare)
    {
        other.m_data = nullptr;
        other.m_length = EMPTY;
    }
    TXmlValue& operator=(TXmlValue&& other) noexcept
    {
        if (this != &other) {
            Free();
            m_data = other.m_data;
            m_length = other.m_length;
            m_spare = other.m_spare;
            other.m_data = nullptr;
            other.m_length = EMPTY;
        }
        return *this;
    }
    TXmlValue(const TXmlValue&) = delete;
    TXmlValue& operator=(const TXmlValue&) = delete;
    ~TXmlValue() { Free(); }

    // A copy for a node of the same arena.
    TXmlValue Copy() const;
    void Set(const Variant& value);
    void SetString(std::string_view text) { Set(Variant(text)); }
    void Clear() noexcept
    {
        Free();
        m_data = nullptr;
        m_length = EMPTY;
    }

    int VarType() const { return m_length == BOXED ? Boxed()->VarType() : (m_length == EMPTY ? qv::varEmpty : qv::varString); }
    bool IsEmpty() const { return m_length == EMPTY || (m_length == BOXED && Boxed()->IsEmpty()); }
    bool IsNull() const { return m_length == BOXED && Boxed()->IsNull(); }
    bool IsBoxed() const { return m_length == BOXED; }
    // True for an 8-bit string, borrowed or boxed.
    bool IsString8() const { return m_length < BOXED || (m_length == BOXED && Boxed()->VarType() == qv::varString); }
    // The bytes of an 8-bit string; "" for any other value.
    std::string_view String8() const
    {
        if (m_length < BOXED)
            return std::string_view(static_cast<const char*>(m_data), m_length);
        const std::string* text = m_length == BOXED ? Boxed()->StringPtr() : nullptr;
        return text ? std::string_view(*text) : std::string_view();
    }
    // The boxed variant; only when IsBoxed().
    const Variant& BoxedValue() const { return *Boxed(); }
    Variant ToVariant() const;
    // The XML text form (VarToXmlText) and the plain text form (VarToStr).
    std::string XmlText() const;
    std::string PlainText() const;

private:
    static constexpr std::uint32_t EMPTY = 0xFFFFFFFF;
    static constexpr std::uint32_t BOXED = 0xFFFFFFFE;

    const Variant* Boxed() const { return static_cast<const Variant*>(m_data); }
    // A string too long for a borrowed one, boxed.
    [[gnu::noinline]] void SetLong(const char* data, std::size_t length);
    void Free() noexcept
    {
        if (m_length == BOXED)
            delete Boxed();
    }

    const void* m_data = nullptr;
    std::uint32_t m_length = EMPTY;

protected:
    // Room that TXmlAttr uses for its name ID.
    std::int32_t m_spare = -1;
};

static_assert(sizeof(TXmlValue) == 16, "a value takes 16 bytes");

// An attribute: a name ID and a value.
class TXmlAttr : public TXmlValue {
public:
    TXmlAttr(int nameId, TXmlValue value)
        : TXmlValue(std::move(value))
    {
        m_spare = nameId;
    }
    int NameId() const { return m_spare; }
    void SetNameId(int nameId) { m_spare = nameId; }
    // Replaces the value, keeping the name.
    void SetValue(TXmlValue value)
    {
        const int nameId = m_spare;
        TXmlValue::operator=(std::move(value));
        m_spare = nameId;
    }
};

static_assert(sizeof(TXmlAttr) == 16, "an attribute takes 16 bytes");

// The attributes of a node, in order, behind one pointer: none, a block in the node's arena (as
// read), or a block on the heap once changed, which grows in steps of 4, 16 and a quarter.
class TXmlAttrArray {
public:
    // A name that a load has not interned yet: its bytes in the arena and its hash.
    struct PendingName {
        const char* Data;
        std::uint32_t Length;
        std::uint32_t Hash;
    };
    // Pending names stand in chunks of the arena, of PENDING_CHUNK each.
    static constexpr int PENDING_CHUNK_BITS = 10;
    static constexpr std::size_t PENDING_CHUNK = std::size_t(1) << PENDING_CHUNK_BITS;
    // A block's count and places, followed by the attributes (and, with PENDING, by the chunks
    // of the names of the attributes whose ID is a placeholder).
    struct Block {
        std::uint32_t Count;
        // Places of a heap block, or IN_ARENA (with PENDING).
        std::uint32_t Capacity;
        TXmlAttr* Items() { return reinterpret_cast<TXmlAttr*>(this + 1); }
        PendingName** PendingChunks() { return reinterpret_cast<PendingName**>(Items() + Count); }
        const PendingName& PendingNameAt(std::size_t index) { return PendingChunks()[index >> PENDING_CHUNK_BITS][index & (PENDING_CHUNK - 1)]; }
    };
    static constexpr std::uint32_t IN_ARENA = 0x80000000u;
    // An arena block whose last attributes have placeholder IDs (PendingId) for names that the
    // name table has not interned yet: the node's attribute accessor interns them first.
    static constexpr std::uint32_t PENDING = 0x40000000u;
    // The placeholder ID of the attribute whose name is the block's pending name `index`.
    static int PendingId(std::size_t index) { return -2 - static_cast<int>(index); }
    static bool IsPendingId(int nameId) { return nameId <= -2; }
    static std::size_t PendingIndex(int nameId) { return static_cast<std::size_t>(-2 - nameId); }

    TXmlAttrArray() = default;
    TXmlAttrArray(const TXmlAttrArray&) = delete;
    TXmlAttrArray& operator=(const TXmlAttrArray&) = delete;
    ~TXmlAttrArray()
    {
        if (m_block)
            Clear();
    }

    std::size_t size() const { return m_block ? m_block->Count : 0; }
    bool empty() const { return size() == 0; }
    TXmlAttr& operator[](std::size_t index) { return m_block->Items()[index]; }
    const TXmlAttr& operator[](std::size_t index) const { return m_block->Items()[index]; }
    TXmlAttr* begin() { return m_block ? m_block->Items() : nullptr; }
    TXmlAttr* end() { return m_block ? m_block->Items() + m_block->Count : nullptr; }
    const TXmlAttr* begin() const { return m_block ? m_block->Items() : nullptr; }
    const TXmlAttr* end() const { return m_block ? m_block->Items() + m_block->Count : nullptr; }

    void PushBack(TXmlAttr attribute);
    void Erase(std::size_t index);
    void Clear() noexcept;
    bool HasPending() const { return m_block && (m_block->Capacity & PENDING); }
    Block* RawBlock() const { return m_block; }
    // An empty block of `count` places in `arena` and `extra` bytes after them; the caller
    // constructs the attributes and counts them in the block, then gives it to Adopt.
    static Block* MakeInArena(TXmlArena& arena, std::size_t count, std::size_t extra = 0)
    {
        if (count >= PENDING)
            throw std::bad_alloc();
        auto* block = static_cast<Block*>(arena.AllocateBytes(sizeof(Block) + count * sizeof(TXmlAttr) + extra, alignof(TXmlAttr)));
        block->Count = 0;
        block->Capacity = IN_ARENA;
        return block;
    }
    void Adopt(Block* block)
    {
        if (m_block)
            Clear();
        m_block = block;
    }

private:
    Block* m_block = nullptr;
};

static_assert(sizeof(TXmlAttrArray::Block) == 8, "attributes follow the block's header at their alignment");

// The size an array of `count` places grows to when full (4 below 9, 16 up to 64, a quarter).
std::size_t GrownCapacity(std::size_t count);

// ---- Objects ----

// The counted base of every object of the library.
class TXmlBase : public virtual IXmlBase {
public:
    void AddRef() noexcept override { ++m_refCount; }
    void Release() noexcept override
    {
        if (--m_refCount == 0)
            delete this;
    }
    TXmlBase* ImplementingObject() noexcept override { return this; }
    int RefCount() const { return m_refCount; }
    // The reference of a parent that a load gives the node it reads, without a virtual call.
    void AddTreeRef() noexcept { ++m_refCount; }
    // Lets go of `count` references of which at least one more stays.
    void ReleaseHeld(std::size_t count) noexcept { m_refCount -= static_cast<int>(count); }

protected:
    TXmlBase() = default;
    ~TXmlBase() override = default;

private:
    int m_refCount = 0;
};

// Names as dense IDs in the order they were first seen. Each ID belongs to the bucket of its
// name's hash (modulo the bucket count), where IDs stand in increasing order; the binary form
// stores these buckets. Names are found through an index that grows with the table, so that
// interning stays one hash and a few comparisons however many names there are.
class TXmlNameTable final : public TXmlBase, public virtual IXmlNameTable {
public:
    explicit TXmlNameTable(int bucketCount);

    int GetNameId(const std::string& name) override { return NameId(name); }
    std::string GetNameOfId(int nameId) override { return std::string(NameOf(nameId)); }

    int NameId(std::string_view name) { return NameId(name, Hash(name)); }
    // With the hash of the name already computed.
    int NameId(std::string_view name, std::uint32_t hash)
    {
        std::string_view stored;
        return NameId(name, hash, stored);
    }
    // Also gives the name as the table holds it, which stays in place as the table grows.
    int NameId(std::string_view name, std::uint32_t hash, std::string_view& stored)
    {
        ResolvePending();
        if (name.empty()) [[unlikely]]
            return Insert(name, hash, 0, stored);
        const std::size_t mask = m_index.Mask();
        const std::size_t step = Step(hash, m_indexBits);
        for (std::size_t slot = hash & mask;; slot = (slot + step) & mask) {
            const int id = m_index[slot].Id;
            if (id < 0)
                return Insert(name, hash, slot, stored);
            const TName& known = m_names[static_cast<std::size_t>(id)];
            if (known.Hash == hash && known.Length == name.size() && SameBytes(known.Data, name.data(), name.size())) {
                stored = std::string_view(known.Data, known.Length);
                return id;
            }
        }
    }
    // The ID of a non-empty name that the table holds, -1 for one it does not (names that
    // loads left to intern are not looked at).
    int Find(std::string_view name, std::uint32_t hash) const
    {
        const std::size_t mask = m_index.Mask();
        const std::size_t step = Step(hash, m_indexBits);
        for (std::size_t slot = hash & mask;; slot = (slot + step) & mask) {
            const int id = m_index[slot].Id;
            if (id < 0)
                return -1;
            const TName& known = m_names[static_cast<std::size_t>(id)];
            if (known.Hash == hash && known.Length == name.size() && SameBytes(known.Data, name.data(), name.size()))
                return id;
        }
    }
    // "" for an ID the table does not hold; the bytes stay in place while the table lives.
    std::string_view NameOf(int nameId) const
    {
        if (nameId < 0 || nameId >= NameCount())
            return std::string_view();
        const TName& name = m_names[static_cast<std::size_t>(nameId)];
        return std::string_view(name.Data, name.Length);
    }
    int NameCount() const
    {
        ResolvePending();
        return static_cast<int>(m_names.size());
    }
    int BucketCount() const { return m_bucketCount; }
    // The buckets that hold IDs, in increasing order, each with its IDs in increasing order.
    std::vector<std::pair<int, std::vector<int>>> UsedBuckets() const;
    // Replaces the names and the bucket count (binary reading).
    void Replace(std::vector<std::string> names, int bucketCount);

    // A load leaves the names of the attributes of a tag with very many of them to be interned
    // later, in the order read, before the table is asked anything and before the node's
    // attributes are looked at: a tree that goes with its table unread never interns them.
    void AddPending(TXmlNode* node) { m_pendingNodes.push_back(node); }
    // Interns the names that loads left, node by node in the order they were read.
    void ResolvePending() const
    {
        if (!m_pendingNodes.empty()) [[unlikely]]
            const_cast<TXmlNameTable*>(this)->ResolvePendingNodes();
    }
    // Forgets the names left to intern: only when the table goes with the nodes that hold them,
    // so that nothing can ask for them any more.
    void DiscardPending() noexcept { m_pendingNodes.clear(); }
    // Gives every repeated name among `count` attributes, all with name IDs, its last value in
    // the place of its first, and gives the count left.
    std::size_t MergeRepeatedNames(TXmlAttr* items, std::size_t count);

    static std::uint32_t Hash(std::string_view name)
    {
        std::uint32_t h = 0;
        for (const char c : name)
            h = h * 33 + static_cast<unsigned char>(c);
        return h;
    }

    int TextId = -1;
    int CDataId = -1;
    int CommentId = -1;
    int DocumentId = -1;
    int XmlId = -1;

private:
    // A name the index does not hold, whose search ended at the free `slot`; -1 for "".
    [[gnu::noinline]] void ResolvePendingNodes();
    [[gnu::noinline]] int Insert(std::string_view name, std::uint32_t hash, std::size_t slot, std::string_view& stored);
    void GrowIndex();
    // Makes an index of 2^bits slots for every name.
    void Rebuild(int bits);

    // A place of the index: the ID of a name, whose hash the name keeps. Four bytes, so that a
    // large index takes half the memory and half the time to fill and to fetch from that a
    // hash beside the ID would; a search compares the hash of the name it finds, mostly one
    // just read or made, whose entry is still in the cache.
    struct Slot {
        int Id;
    };

    // The distance between the slots that a search for `hash` tries in an index of 2^bits
    // slots (double hashing): a search starts at the hash's low bits and moves on by its high
    // bits, made odd so that every slot is reached. Names that differ only in their last
    // characters have hashes close together, which a step of 1 would pile up into runs of
    // neighbouring slots that grow with the table; a step of their own jumps out of the run,
    // while the first slots of such names stay close together in memory.
    static std::size_t Step(std::uint32_t hash, int bits) { return static_cast<std::size_t>((std::uint64_t(hash) >> bits) << 1 | 1); }
    // Whether an index of 2^bits slots holds `count` names and stays at most half full: fuller,
    // a search for a new name tries more slots, each far from the last in a large index.
    static bool HasRoomFor(std::size_t count, int bits) { return count * 2 <= (std::size_t(1) << bits); }

    // A name: its bytes, which lie in the table's text blocks, and its hash.
    struct TName {
        const char* Data;
        std::uint32_t Length;
        std::uint32_t Hash;
    };
    // Names by ID in chunks, their bytes one after another in blocks, so that the table grows
    // without moving the names it holds (NameOf gives views that stay valid), without one block
    // as large as all of them, and without an allocation for each name.
    class TNames {
    public:
        std::size_t size() const { return m_size; }
        const TName& operator[](std::size_t id) const { return m_chunks[id >> SHIFT][id & (CHUNK - 1)]; }
        void emplace_back(std::string_view name, std::uint32_t hash);
        void clear();

    private:
        static constexpr int SHIFT = 8;
        static constexpr std::size_t CHUNK = std::size_t(1) << SHIFT;
        static constexpr std::size_t FIRST_TEXT_BLOCK = 1024;
        static constexpr std::size_t MAX_TEXT_BLOCK = 64 * 1024;
        std::vector<std::unique_ptr<TName[]>> m_chunks;
        std::vector<std::unique_ptr<char[]>> m_texts;
        char* m_cursor = nullptr;
        char* m_textEnd = nullptr;
        std::size_t m_nextTextBlock = FIRST_TEXT_BLOCK / 2;
        std::size_t m_size = 0;
    };
    // The slots of the index in segments of at most 2^16 (256 KB). A table of a million names
    // needs an index of several megabytes; as one block the allocator maps it afresh for every
    // document and each of its pages costs a fault when first written, which makes such a
    // parse several times slower than one of a smaller table. Segments come from the heap and
    // are used again; finding one is a load from a short array that stays in the cache.
    class TSlots {
    public:
        // 2^bits free slots.
        explicit TSlots(int bits);
        std::size_t Mask() const { return m_mask; }
        Slot& operator[](std::size_t slot) { return m_segments[slot >> SEGMENT_BITS][slot & SEGMENT_MASK]; }
        const Slot& operator[](std::size_t slot) const { return m_segments[slot >> SEGMENT_BITS][slot & SEGMENT_MASK]; }

    private:
        static constexpr int SEGMENT_BITS = 16;
        static constexpr std::size_t SEGMENT_MASK = (std::size_t(1) << SEGMENT_BITS) - 1;
        std::vector<std::unique_ptr<Slot[]>> m_segments;
        std::size_t m_mask;
    };

    TNames m_names;
    // The nodes whose attributes have names to intern, in the order read.
    std::vector<TXmlNode*> m_pendingNodes;
    // Open addressing by hash, double hashing; ID -1 marks a free slot; at most half full.
    TSlots m_index;
    int m_indexBits;
    int m_bucketCount;
};

// The children of a node as a range of pointers.
struct TXmlChildRange {
    TXmlNode* const* First = nullptr;
    TXmlNode* const* Last = nullptr;
    TXmlNode* const* begin() const { return First; }
    TXmlNode* const* end() const { return Last; }
    int Count() const { return static_cast<int>(Last - First); }
    TXmlNode* operator[](int index) const { return First[index]; }
};

// A list of nodes, each held by a counted reference: the child list of a node (its owner, of
// whose nodes it is the parent) or a list without owner (search results). Child lists of nodes
// other than documents live in their owner's arena, the others on the heap; the array of nodes
// lies in the same arena when it was read in one piece, on the heap once it has grown.
class TXmlNodeList : public TXmlBase, public virtual IXmlNodeList {
public:
    // A list of `owner` in the owner's arena (documents: on the heap); without owner on the heap.
    static TXmlNodeList* Make(TXmlNode* owner);

    int GetLength() override { return Count(); }
    XmlRef<IXmlNode> Item(int index) override;
    std::string GetXml() override;
    void Sort(CompareFunction compare) override;
    int IndexOf(const XmlRef<IXmlNode>& node) override;
    void Add(const XmlRef<IXmlNode>& node) override { Insert(node, -1); }
    void Insert(const XmlRef<IXmlNode>& node, int index) override;
    int Remove(const XmlRef<IXmlNode>& node) override;
    void Delete(int index) override;
    void Clear() override;

    int Count() const { return static_cast<int>(m_count); }
    TXmlNode* At(int index) const { return m_items[index]; }
    TXmlNode* const* begin() const { return m_items; }
    TXmlNode* const* end() const { return m_items + m_count; }
    int IndexOfNode(const TXmlNode* node) const;
    void InsertNode(TXmlNode* node, int index);
    void ReplaceAt(int index, TXmlNode* node);
    void DeleteAt(int index);
    // Appends without parent or name-table work (search results).
    void AppendRaw(TXmlNode* node);
    // Takes over `count` nodes, with their references, whose parent is already the owner:
    // `items` lies in the owner's arena and becomes the list's array when the list is empty.
    void AdoptNodes(TXmlNode** items, std::size_t count);
    // The owner is going: its nodes lose their parent, the list its owner.
    void DetachOwner();

    // Arena lists are made by Make only; their memory goes back to the arena.
    static void* operator new(std::size_t size, TXmlArena& arena) { return arena.AllocateObject(size); }
    static void operator delete(void* object, std::size_t size) { TXmlArena::Of(object)->FreeObject(object, size); }
    static void operator delete(void* object, TXmlArena& arena) { arena.FreeObject(object, sizeof(TXmlNodeList)); }

protected:
    explicit TXmlNodeList(TXmlNode* owner)
        : m_owner(owner)
    {
    }
    ~TXmlNodeList() override;

private:
    // Before `node` goes into this owned list: refuses a node that would hold its own ancestor,
    // and takes it out of the list it stands in now (moving `index` down when that is this list
    // and the node stood before it).
    void TakeFromOldPlace(TXmlNode* node, int& index);
    // After `node` went into this owned list: its parent is the owner and its names live in the
    // owner's name table.
    void Adopt(TXmlNode* node);
    void Unparent(TXmlNode* node);
    // Room for one more node.
    void Reserve(std::size_t count);
    void ReleaseArray() noexcept;

    static constexpr std::uint32_t IN_ARENA = 0x80000000u;

    TXmlNode* m_owner;
    TXmlNode** m_items = nullptr;
    std::uint32_t m_count = 0;
    // Places of a heap array, or IN_ARENA.
    std::uint32_t m_capacity = 0;
};

// Abstract base of the six node kinds. Nodes other than documents live in arenas: they are made
// with `new (arena)` and their memory goes back to their arena.
class TXmlNode : public TXmlBase, public virtual IXmlNode {
public:
    TXmlNode(TXmlNameTable* nameTable, int type)
        : m_nameTable(nameTable)
        , m_type(static_cast<std::uint8_t>(type))
    {
    }
    ~TXmlNode() override;

    static void* operator new(std::size_t size, TXmlArena& arena) { return arena.AllocateObject(size); }
    static void operator delete(void* object, std::size_t size) { TXmlArena::Of(object)->FreeObject(object, size); }
    // Only when a constructor fails, which none does.
    static void operator delete(void*, TXmlArena& arena) { arena.Drop(); }

    // A node held by more than its parent marks its arena (a document has none), so that its
    // tree is taken apart node by node.
    void AddRef() noexcept override
    {
        if (m_type != DOCUMENT_NODE)
            TXmlArena::Of(this)->Touch();
        TXmlBase::AddRef();
    }

    // Virtual operations that the kinds override.
    virtual TXmlNodeList* GetChildList();
    virtual void SetNodeNameId(int) { }
    // Appends the node's XML text; `keepWhiteSpace` chooses the compact or the indented form.
    virtual void WriteXml(TStringBuilder& builder, bool keepWhiteSpace) = 0;
    virtual XmlRef<TXmlNode> CloneNodeImpl(bool deep) = 0;

    // IXmlNode.
    int GetSourceLine() override { return m_sourceLine; }
    int GetSourcePosition() override { return m_sourcePosition; }
    XmlRef<IXmlNameTable> GetNameTable() override;
    std::string GetNodeName() override;
    int GetValueType() override { return XML_STRING_TYPE; }
    Variant GetValue() override;
    void SetValue(const Variant& value) override;
    std::string GetXml() override;
    XmlRef<IXmlNode> CloneNode(bool deep) override;
    XmlRef<IXmlNode> GetParentNode() override;
    XmlRef<IXmlDocument> GetOwnerDocument() override;
    XmlRef<IXmlNode> GetNextSibling() override;
    XmlRef<IXmlNodeList> GetChildNodes() override;
    void AppendChild(const XmlRef<IXmlNode>& child) override;
    void InsertBefore(const XmlRef<IXmlNode>& child, const XmlRef<IXmlNode>& refChild) override;
    void ReplaceChild(const XmlRef<IXmlNode>& newChild, const XmlRef<IXmlNode>& oldChild) override;
    int RemoveChild(const XmlRef<IXmlNode>& child) override;
    XmlRef<IXmlElement> AppendNewElementById(int nameId) override;
    XmlRef<IXmlElement> AppendNewElement(const std::string& name) override;
    XmlRef<IXmlText> AppendNewText(const std::string& text) override;
    XmlRef<IXmlCDataSection> AppendNewCDataSection(const std::string& text) override;
    XmlRef<IXmlComment> AppendNewComment(const std::string& text) override;
    XmlRef<IXmlProcessingInstruction> AppendNewProcessingInstructionById(int targetId, const std::string& data) override;
    XmlRef<IXmlProcessingInstruction> AppendNewProcessingInstruction(const std::string& target, const std::string& data) override;
    std::string GetChildElementText(const std::string& name, const std::string& defaultText) override;
    std::string GetChildElementTextById(int nameId, const std::string& defaultText) override;
    void SetChildElementText(const std::string& name, const std::string& text) override;
    void SetChildElementTextById(int nameId, const std::string& text) override;
    XmlRef<IXmlNode> RequireChildElementById(int nameId) override;
    XmlRef<IXmlNode> RequireChildElement(const std::string& name) override;
    XmlRef<IXmlNode> ObtainChildElementById(int nameId) override;
    XmlRef<IXmlNode> ObtainChildElement(const std::string& name) override;
    void RemoveAllChildren() override;
    XmlRef<IXmlNodeList> GetChildElementsByName(const std::string& name) override;
    XmlRef<IXmlNodeList> GetChildNodesByNameId(int nameId) override;
    XmlRef<IXmlNode> FindChildElement(const std::string& name) override;
    XmlRef<IXmlElement> FindChildElementWithAttribute(const std::string& name, const std::string& attributeName, const Variant& value) override;
    XmlRef<IXmlNodeList> FindChildElementsWithAttribute(const std::string& name, const std::string& attributeName, const Variant& value) override;
    int GetAttributeCount() override { return static_cast<int>(Attributes().size()); }
    int GetAttributeNameIdAt(int index) override;
    std::string GetAttributeNameAt(int index) override;
    void RemoveAttribute(const std::string& name) override;
    void RemoveAttributeById(int nameId) override;
    void RemoveAllAttributes() override { Attributes().Clear(); }
    bool HasAttributeById(int nameId) override { return FindAttribute(nameId) != nullptr; }
    bool HasAttribute(const std::string& name) override { return HasAttributeById(Intern(name)); }
    int GetAttributeTypeById(int nameId) override;
    int GetAttributeType(const std::string& name) override { return GetAttributeTypeById(Intern(name)); }
    Variant GetAttributeAsVariantById(int nameId, const Variant& defaultValue) override;
    Variant GetAttributeAsVariant(const std::string& name, const Variant& defaultValue) override;
    void SetAttributeAsVariantById(int nameId, const Variant& value) override;
    void SetAttributeAsVariant(const std::string& name, const Variant& value) override;
    Variant RequireAttributeAsVariantById(int nameId) override;
    Variant RequireAttributeAsVariant(const std::string& name) override;
    std::string RequireAttributeById(int nameId) override;
    std::string RequireAttribute(const std::string& name) override;
    std::string GetAttributeById(int nameId, const std::string& defaultText) override;
    std::string GetAttribute(const std::string& name, const std::string& defaultText) override;
    void SetAttributeById(int nameId, const std::string& value) override;
    void SetAttribute(const std::string& name, const std::string& value) override;
    bool GetAttributeAsBooleanById(int nameId, bool defaultValue) override;
    bool GetAttributeAsBoolean(const std::string& name, bool defaultValue) override;
    void SetAttributeAsBooleanById(int nameId, bool value) override;
    void SetAttributeAsBoolean(const std::string& name, bool value) override;
    int GetAttributeAsIntegerById(int nameId, int defaultValue) override;
    int GetAttributeAsInteger(const std::string& name, int defaultValue) override;
    void SetAttributeAsIntegerById(int nameId, int value) override;
    void SetAttributeAsInteger(const std::string& name, int value) override;
    TDateTime GetAttributeAsDateTimeById(int nameId, TDateTime defaultValue) override;
    TDateTime GetAttributeAsDateTime(const std::string& name, TDateTime defaultValue) override;
    void SetAttributeAsDateTimeById(int nameId, TDateTime value) override;
    void SetAttributeAsDateTime(const std::string& name, TDateTime value) override;
    double GetAttributeAsFloatById(int nameId, double defaultValue) override;
    double GetAttributeAsFloat(const std::string& name, double defaultValue) override;
    double RequireAttributeAsFloatById(int nameId) override;
    double RequireAttributeAsFloat(const std::string& name) override;
    void SetAttributeAsFloatById(int nameId, double value) override;
    void SetAttributeAsFloat(const std::string& name, double value) override;
    int GetAttributeAsHex(const std::string& name, int defaultValue) override;
    int GetAttributeAsHexById(int nameId, int defaultValue) override;
    void SetAttributeAsHex(const std::string& name, int value, int digits) override;
    void SetAttributeAsHexById(int nameId, int value, int digits) override;
    int GetAttributeChoice(const std::string& name, const std::vector<std::string>& values, int defaultValue) override;
    int GetAttributeChoiceById(int nameId, const std::vector<std::string>& values, int defaultValue) override;
    int RequireAttributeChoice(const std::string& name, const std::vector<std::string>& values) override;
    int RequireAttributeChoiceById(int nameId, const std::vector<std::string>& values) override;
    void ReplaceTextWithCDataSections(const std::string& text) override;
    void ReplaceTextWithBase64(const void* buffer, int count, int lineLength) override;
    std::string DecodeBase64Text() override;
    std::string GetDirectText() override;
    Variant GetPathValue(const std::string& path) override;
    void SetPathValue(const std::string& path, const Variant& value) override;
    XmlRef<IXmlElement> QueryElement() override { return nullptr; }
    XmlRef<IXmlText> QueryText() override { return nullptr; }
    XmlRef<IXmlCDataSection> QueryCDataSection() override { return nullptr; }
    XmlRef<IXmlComment> QueryComment() override { return nullptr; }
    XmlRef<IXmlProcessingInstruction> QueryProcessingInstruction() override { return nullptr; }

    // Shared by the kinds, the parser and the binary form.
    // The node type code, without a virtual call.
    int Type() const { return m_type; }
    TXmlNameTable* NameTable() const { return m_nameTable.Get(); }
    TXmlNode* Parent() const { return m_parent; }
    void SetParent(TXmlNode* parent) { m_parent = parent; }
    // The children, to read (valid until they change).
    TXmlChildRange Children() const
    {
        switch (Bits() & TAGS) {
        case 0:
            return { &m_children, m_children ? &m_children + 1 : &m_children };
        case BLOCK_TAG: {
            const ChildBlock* block = Block();
            return { block->Items(), block->Items() + block->Count };
        }
        default: {
            const TXmlNodeList* list = ListObject();
            return { list->begin(), list->end() };
        }
        }
    }
    int ChildCount() const { return Children().Count(); }
    bool HasChildren() const { return ChildCount() > 0; }
    // The child list object, to change the children (made from the children as read); null
    // when the node has no children and no list.
    TXmlNodeList* ExistingChildList()
    {
        if (TXmlNodeList* list = ListObject())
            return list;
        return m_children ? ListFromStored() : nullptr;
    }
    // The places of `count` children in a block of `arena`, which the caller fills at once with
    // nodes as AddChildrenFromBuilder takes them; null when the node has children or a list.
    TXmlNode** StartChildBlock(TXmlArena& arena, std::size_t count);
    // Takes `node`, with its reference and with this node as its parent, as its only child;
    // false when it has children or a list.
    bool TakeOnlyChild(TXmlNode* node)
    {
        if (m_children)
            return false;
        m_children = node;
        return true;
    }
    // Takes `count` nodes, with their references and with this node as their parent, as its
    // children: when it has none, in a block of `arena`, the arena of its own children as read,
    // which holds no list object; otherwise appended to its list.
    void AddChildrenFromBuilder(TXmlArena& arena, TXmlNode* const* nodes, std::size_t count);
    // Removes every child: its parent is cleared and its reference let go; a list object stays.
    void ClearChildren();
    // The arena for nodes that this node makes: its own, or a document's current one.
    TXmlArena& ArenaForNew();
    TXmlDocument* OwnerDocument();
    // Whether white space is kept: the owner document's flag, else the library default.
    bool KeepsWhiteSpace();
    void SetSourcePlace(int line, int position)
    {
        m_sourceLine = line;
        m_sourcePosition = position;
    }
    int Intern(std::string_view name) { return m_nameTable->NameId(name); }
    TXmlAttr* FindAttribute(int nameId);
    // The attributes, their names all interned.
    TXmlAttrArray& Attributes()
    {
        if (m_attributeArray.HasPending()) [[unlikely]]
            m_nameTable->ResolvePending();
        return m_attributeArray;
    }
    const TXmlAttrArray& Attributes() const
    {
        if (m_attributeArray.HasPending()) [[unlikely]]
            m_nameTable->ResolvePending();
        return m_attributeArray;
    }
    // The attributes a load read for this node, which has none.
    void AdoptReadAttributes(TXmlAttrArray::Block* block) { m_attributeArray.Adopt(block); }
    // Interns the names that a load left to the name table (which calls it) and merges repeated
    // names.
    void InternPendingNames(TXmlNameTable& table);
    // Moves this subtree into `table`, translating every name ID.
    void MoveToNameTable(TXmlNameTable* table);
    // True when `node` is this node or one of its ancestors.
    bool IsSelfOrAncestor(const TXmlNode* node) const;
    // The first child with that name ID in an existing child list.
    TXmlNode* FindChildById(int nameId) const;
    // The first child element with that name ID (creates the child list).
    TXmlNode* FindChildElementById(int nameId);
    // Writes the attributes as an element's start tag does.
    void WriteAttributes(TStringBuilder& builder);
    // Copies the attributes of `from`, a node of the same arena.
    void CopyAttributes(const TXmlNode& from);
    // Joins the text of element, text and CDATA children with one blank (element and document).
    std::string JoinChildText();

private:
    // Where this node last stood in its parent's list, so that sibling walks stay linear.
    // (First, so that it fills the room the counted base leaves.)
    int m_indexHint = -1;

protected:
    // Lets go of the children when the node goes: a child list object that a caller still holds
    // keeps the nodes but loses its owner.
    void ReleaseChildren() noexcept;
    // Forgets the children as read without a visit: only when their arena goes with them.
    bool ChildrenAsRead() const { return (Bits() & TAGS) != LIST_TAG; }
    void ForgetChildren() noexcept { m_children = nullptr; }

private:
    class TTearDown;
    // Destroys this node, which only its parent held and whose children are gone, without a
    // virtual call; its place goes back to its arena.
    void DestroyUnheld(TTearDown& tearDown) noexcept;
    // The size of the object of this node's kind.
    std::size_t ObjectSize() const noexcept;

protected:

    XmlRef<TXmlNameTable> m_nameTable;

private:
    // The children as a load reads them, each holding a reference: one child stands in
    // m_children itself; more stand in a block of their count and the nodes, in the node's
    // arena (a document's: its current arena). A node gets a list object only when it is asked
    // for one or its children change, so that a tree as read holds none.
    struct ChildBlock {
        std::size_t Count;
        TXmlNode** Items() { return reinterpret_cast<TXmlNode**>(this + 1); }
        TXmlNode* const* Items() const { return reinterpret_cast<TXmlNode* const*>(this + 1); }
    };
    // The low bits of m_children: none for one child, or what the pointer points to.
    static constexpr std::uintptr_t BLOCK_TAG = 1;
    static constexpr std::uintptr_t LIST_TAG = 2;
    static constexpr std::uintptr_t TAGS = 3;

    std::uintptr_t Bits() const { return reinterpret_cast<std::uintptr_t>(m_children); }
    ChildBlock* Block() const { return (Bits() & TAGS) == BLOCK_TAG ? reinterpret_cast<ChildBlock*>(Bits() & ~TAGS) : nullptr; }
    TXmlNodeList* ListObject() const { return (Bits() & TAGS) == LIST_TAG ? reinterpret_cast<TXmlNodeList*>(Bits() & ~TAGS) : nullptr; }
    TXmlNode* SingleChild() const { return (Bits() & TAGS) == 0 ? m_children : nullptr; }
    static TXmlNode* Tagged(const void* pointer, std::uintptr_t tag) { return reinterpret_cast<TXmlNode*>(reinterpret_cast<std::uintptr_t>(pointer) | tag); }
    // Gives the children as read to a new list object, which the node keeps.
    TXmlNodeList* ListFromStored();

private:
    // Only through Attributes(), which interns names that a load left.
    TXmlAttrArray m_attributeArray;

private:
    void MoveWithTranslation(TXmlNameTable* table, const std::vector<int>& translation);
    void RemoveTextChildren();

    // None, the one child, a ChildBlock (tagged with BLOCK_TAG), or the list object (tagged with
    // LIST_TAG), which the node holds by a reference.
    TXmlNode* m_children = nullptr;

    TXmlNode* m_parent = nullptr;
    int m_sourceLine = 0;
    int m_sourcePosition = 0;

protected:
    // The name of an element, the target of an instruction.
    int m_nameId = -1;

private:
    std::uint8_t m_type;
};

class TXmlElement final : public TXmlNode, public virtual IXmlElement {
public:
    TXmlElement(TXmlNameTable* nameTable, int nameId)
        : TXmlNode(nameTable, ELEMENT_NODE)
    {
        m_nameId = nameId;
    }
    TXmlNodeList* GetChildList() override;
    void SetNodeNameId(int nameId) override { m_nameId = nameId; }
    XmlRef<TXmlNode> CloneNodeImpl(bool deep) override;
    int GetNodeNameId() override { return m_nameId; }
    int GetNodeType() override { return ELEMENT_NODE; }
    std::string GetText() override;
    void SetText(const std::string& text) override;
    int GetValueType() override;
    Variant GetValue() override;
    void SetValue(const Variant& value) override;
    void WriteXml(TStringBuilder& builder, bool keepWhiteSpace) override;
    XmlRef<IXmlElement> QueryElement() override { return this; }

    int NameId() const { return m_nameId; }
    const TXmlValue& Value() const { return m_value; }
    void SetValueRaw(TXmlValue value) { m_value = std::move(value); }

private:
    TXmlValue m_value;
};

class TXmlText final : public TXmlNode, public virtual IXmlText {
public:
    TXmlText(TXmlNameTable* nameTable, TXmlValue value)
        : TXmlNode(nameTable, TEXT_NODE)
        , m_value(std::move(value))
    {
    }
    XmlRef<TXmlNode> CloneNodeImpl(bool deep) override;
    int GetNodeNameId() override { return m_nameTable->TextId; }
    int GetNodeType() override { return TEXT_NODE; }
    std::string GetText() override { return m_value.XmlText(); }
    void SetText(const std::string& text) override { m_value.SetString(text); }
    int GetValueType() override { return m_value.VarType(); }
    Variant GetValue() override { return m_value.ToVariant(); }
    void SetValue(const Variant& value) override { m_value.Set(value); }
    void WriteXml(TStringBuilder& builder, bool keepWhiteSpace) override;
    XmlRef<IXmlText> QueryText() override { return this; }

    const TXmlValue& Value() const { return m_value; }
    void SetValueRaw(TXmlValue value) { m_value = std::move(value); }

private:
    TXmlValue m_value;
};

class TXmlCharacterData : public TXmlNode, public virtual IXmlCharacterData {
public:
    TXmlCharacterData(TXmlNameTable* nameTable, int type, TXmlValue text)
        : TXmlNode(nameTable, type)
        , m_text(std::move(text))
    {
    }
    std::string GetText() override;
    void SetText(const std::string& text) override { m_text.SetString(text); }
    std::string_view Text() const { return m_text.String8(); }

protected:
    TXmlValue m_text;
};

class TXmlCDATASection final : public TXmlCharacterData, public virtual IXmlCDataSection {
public:
    TXmlCDATASection(TXmlNameTable* nameTable, TXmlValue text)
        : TXmlCharacterData(nameTable, CDATA_SECTION_NODE, std::move(text))
    {
    }
    XmlRef<TXmlNode> CloneNodeImpl(bool deep) override;
    int GetNodeNameId() override { return m_nameTable->CDataId; }
    int GetNodeType() override { return CDATA_SECTION_NODE; }
    void WriteXml(TStringBuilder& builder, bool keepWhiteSpace) override;
    XmlRef<IXmlCDataSection> QueryCDataSection() override { return this; }
};

class TXmlComment final : public TXmlCharacterData, public virtual IXmlComment {
public:
    TXmlComment(TXmlNameTable* nameTable, TXmlValue text)
        : TXmlCharacterData(nameTable, COMMENT_NODE, std::move(text))
    {
    }
    XmlRef<TXmlNode> CloneNodeImpl(bool deep) override;
    int GetNodeNameId() override { return m_nameTable->CommentId; }
    int GetNodeType() override { return COMMENT_NODE; }
    void WriteXml(TStringBuilder& builder, bool keepWhiteSpace) override;
    XmlRef<IXmlComment> QueryComment() override { return this; }
};

class TXmlProcessingInstruction final : public TXmlNode, public virtual IXmlProcessingInstruction {
public:
    TXmlProcessingInstruction(TXmlNameTable* nameTable, int targetId, TXmlValue data)
        : TXmlNode(nameTable, PROCESSING_INSTRUCTION_NODE)
        , m_data(std::move(data))
    {
        m_nameId = targetId;
    }
    void SetNodeNameId(int nameId) override { m_nameId = nameId; }
    XmlRef<TXmlNode> CloneNodeImpl(bool deep) override;
    int GetNodeNameId() override { return m_nameId; }
    int GetNodeType() override { return PROCESSING_INSTRUCTION_NODE; }
    std::string GetText() override { return std::string(m_data.String8()); }
    void SetText(const std::string& text) override { m_data.SetString(text); }
    void WriteXml(TStringBuilder& builder, bool keepWhiteSpace) override;
    XmlRef<IXmlProcessingInstruction> QueryProcessingInstruction() override { return this; }

    std::string_view Data() const { return m_data.String8(); }
    void SetDataRaw(TXmlValue data) { m_data = std::move(data); }

private:
    TXmlValue m_data;
};

// A document lives on the heap and holds the arena of its current content: each load starts a
// new one, so that the memory of an old content goes once nothing of it is held any more.
class TXmlDocument final : public TXmlNode, public virtual IXmlDocument {
public:
    TXmlDocument(TXmlNameTable* nameTable, bool keepWhiteSpace)
        : TXmlNode(nameTable, DOCUMENT_NODE)
        , m_keepWhiteSpace(keepWhiteSpace)
    {
    }
    ~TXmlDocument() override;

    static void* operator new(std::size_t size) { return ::operator new(size); }
    static void operator delete(void* object, std::size_t) { ::operator delete(object); }

    XmlRef<TXmlNode> CloneNodeImpl(bool deep) override;
    int GetNodeNameId() override { return m_nameTable->DocumentId; }
    int GetNodeType() override { return DOCUMENT_NODE; }
    std::string GetText() override { return JoinChildText(); }
    void SetText(const std::string& text) override;
    void WriteXml(TStringBuilder& builder, bool keepWhiteSpace) override;

    XmlRef<IXmlElement> GetDocumentElement() override;
    std::string GetBinaryForm() override;
    bool GetKeepWhiteSpace() override { return m_keepWhiteSpace; }
    void SetKeepWhiteSpace(bool value) override { m_keepWhiteSpace = value; }
    XmlRef<IXmlElement> StartNewDocumentById(const std::string& version, const std::string& encoding, int rootNameId) override;
    XmlRef<IXmlElement> StartNewDocument(const std::string& version, const std::string& encoding, const std::string& rootName) override;
    XmlRef<IXmlElement> CreateElementById(int nameId) override;
    XmlRef<IXmlElement> CreateElement(const std::string& name) override;
    XmlRef<IXmlText> CreateTextNode(const std::string& text) override;
    XmlRef<IXmlCDataSection> CreateCDataSection(const std::string& text) override;
    XmlRef<IXmlComment> CreateComment(const std::string& text) override;
    XmlRef<IXmlProcessingInstruction> CreateProcessingInstruction(const std::string& target, const std::string& data) override;
    XmlRef<IXmlProcessingInstruction> CreateProcessingInstructionById(int targetId, const std::string& data) override;
    void LoadFromText(const std::string& text) override;
    void LoadFromBinaryText(const std::string& text) override;
    void LoadFromStream(std::istream& stream) override;
    void LoadFromFile(const std::string& fileName) override;
    void LoadFromResource(const std::string& resourceType, const std::string& resourceName) override;
    void SaveToStream(std::ostream& stream) override;
    void SaveToFile(const std::string& fileName) override;
    void SaveBinaryToStream(std::ostream& stream, int options) override;
    void SaveBinaryToFile(const std::string& fileName, int options) override;

    // Empties the document and gives it a fresh name table of its own (binary reading).
    void ResetWithNewNameTable();
    // The arena of the current content (made when missing).
    TXmlArena& Arena();

private:
    // Removes children and attributes and starts a new arena for what is loaded next.
    void RemoveContent();
    // Lets go of a tree that its arena alone holds all at once, with the arena's objects and
    // the nodes' references to the name table; nothing when the tree must go node by node.
    void ForgetUntouchedTree() noexcept;

    bool m_keepWhiteSpace;
    TXmlArena* m_arena = nullptr;
};

// Gives the nodes that a load reads their places in the tree: the nodes read for each open node
// wait in one shared stack and go to the open node as its children (AddChildrenFromBuilder)
// when the node is complete. After a failure Finish gives every open node what was read of it,
// so that the document keeps the nodes read before the error. The stack grows by chunks, so
// that a node with very many children costs no copies while it is read.
class TXmlTreeBuilder {
public:
    explicit TXmlTreeBuilder(TXmlArena& arena)
        : m_arena(arena)
    {
    }
    TXmlTreeBuilder(const TXmlTreeBuilder&) = delete;
    TXmlTreeBuilder& operator=(const TXmlTreeBuilder&) = delete;
    ~TXmlTreeBuilder();

    // Starts collecting the children of `owner`.
    void Open(TXmlNode* owner) { m_frames.push_back(Frame { owner, m_count }); }
    // Adds a new node (not yet referenced) as the next child of the open node.
    void Add(TXmlNode* node)
    {
        if (m_slot == m_slotEnd)
            NextChunk();
        *m_slot++ = node;
        ++m_count;
        node->AddTreeRef();
        m_arena.CountTreeNode();
        node->SetParent(m_frames.back().Owner);
    }
    // Ends the open node: its children go into its child list.
    void Close()
    {
        const Frame& frame = m_frames.back();
        // Mostly no child, or one in the current chunk that becomes the only child.
        if (m_count == frame.Start) {
            m_frames.pop_back();
            return;
        }
        if (m_count == frame.Start + 1 && m_slot && m_slot != m_slotEnd - CHUNK && frame.Owner->TakeOnlyChild(m_slot[-1])) {
            --m_slot;
            --m_count;
            m_frames.pop_back();
            return;
        }
        CloseChildren();
    }
    // Closes every open node.
    void Finish();

private:
    static constexpr std::size_t CHUNK = 1024;

    struct Frame {
        TXmlNode* Owner;
        std::size_t Start;
    };
    void NextChunk();
    // Close for the other cases.
    void CloseChildren();
    // Moves the slot to the place of the pending node `index`.
    void SeekSlot(std::size_t index);

    TXmlArena& m_arena;
    std::vector<std::unique_ptr<TXmlNode*[]>> m_chunks;
    // The nodes of a node whose children span chunks, gathered.
    std::vector<TXmlNode*> m_gathered;
    std::size_t m_count = 0;
    TXmlNode** m_slot = nullptr;
    TXmlNode** m_slotEnd = nullptr;
    std::vector<Frame> m_frames;
};

// The object behind a node interface; none stays none, a foreign object raises the cast error.
TXmlNode* ToNode(const XmlRef<IXmlNode>& node);
// The library default of the keep-white-space flag.
bool DefaultKeepWhiteSpace();
TXmlNameTable* DefaultNameTable();

// Parses XML text into the document's child list, with its name table, keep-white-space flag
// and arena.
void ParseXmlText(std::string_view text, TXmlDocument& document);
void ParseXmlStream(std::istream& stream, std::uint64_t size, TXmlDocument& document);

// Binary form.
void WriteBinaryXml(TXmlDocument& document, std::string* toString, std::ostream* toStream, int options);
// `data` starts after the signature.
void ReadBinaryXmlString(std::string_view data, TXmlDocument& document);
void ReadBinaryXmlStream(std::istream& stream, std::uint64_t remaining, TXmlDocument& document);

// Appends `text` with the double quote, "&", "<" and ">" as entity references; for attributes
// also every byte below the blank as a character reference.
void AppendEscaped(TStringBuilder& builder, std::string_view text, bool attribute);
// Appends the value's XML text form, escaped.
void AppendEscapedValue(TStringBuilder& builder, const TXmlValue& value, bool attribute);

}
