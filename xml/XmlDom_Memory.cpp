// Memory of the XML library: the arenas that nodes, lists, texts and arrays are cut from, the
// compact values that borrow their text from an arena, and the attribute arrays.
#include "xml/XmlDomImpl.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace XmlDom {

// ---- TXmlArena ----

namespace {

// The first block is small, so that a small document takes little; later ones double up to
// SMALL_BLOCK_LIMIT. A large arena takes blocks of a sixteenth of what it holds (whole pages, up
// to MAX_BLOCK_SIZE), so that a large tree asks the heap for few blocks and reaches the next page
// of its block, whose memory is fetched ahead, while the unused end of its last block stays a
// small part of it. Bytes of more than a quarter of a page get a block of their own.
constexpr std::size_t FIRST_BLOCK_SIZE = 4096;
constexpr std::size_t LARGE_THRESHOLD = TXmlArena::PAGE_ALIGNMENT / 4;

// Blocks come from the aligned operator new, so that they count with every other allocation.
void* AllocateBlock(std::size_t size)
{
    return ::operator new(size, std::align_val_t(TXmlArena::PAGE_ALIGNMENT));
}

void FreeBlock(void* block)
{
    ::operator delete(block, std::align_val_t(TXmlArena::PAGE_ALIGNMENT));
}

}

TXmlArena* TXmlArena::Create()
{
    char* memory = static_cast<char*>(AllocateBlock(FIRST_BLOCK_SIZE));
    // The arena keeps its own state in its first block.
    auto* page = reinterpret_cast<PageHeader*>(memory);
    auto* block = reinterpret_cast<BlockHeader*>(page + 1);
    auto* arena = new (block + 1) TXmlArena();
    page->Arena = arena;
    block->Next = nullptr;
    block->Size = FIRST_BLOCK_SIZE;
    arena->m_blocks = block;
    arena->m_cursor = reinterpret_cast<char*>(arena + 1);
    arena->m_limit = arena->m_blockEnd = memory + FIRST_BLOCK_SIZE;
    arena->m_nextBlockSize = PAGE_ALIGNMENT;
    arena->m_blockBytes = FIRST_BLOCK_SIZE;
    return arena;
}

void TXmlArena::NextPage()
{
    char* page;
    if (m_limit != m_blockEnd) {
        page = m_limit;
    } else {
        const std::size_t size = m_nextBlockSize;
        page = static_cast<char*>(AllocateBlock(size));
        auto* block = reinterpret_cast<BlockHeader*>(page + sizeof(PageHeader));
        block->Size = size;
        // The first block stays first: it holds the arena and is freed last.
        block->Next = m_blocks->Next;
        m_blocks->Next = block;
        m_blockEnd = page + size;
        m_blockBytes += size;
        const std::size_t share = (m_blockBytes / 16) & ~(PAGE_ALIGNMENT - 1);
        m_nextBlockSize = std::min(MAX_BLOCK_SIZE, std::max(std::min(SMALL_BLOCK_LIMIT, size * 2), share));
    }
    reinterpret_cast<PageHeader*>(page)->Arena = this;
    m_cursor = page + sizeof(PageHeader);
    if (page + sizeof(PageHeader) == reinterpret_cast<char*>(m_blocks->Next))
        m_cursor += sizeof(BlockHeader);
    m_limit = std::min(page + PAGE_ALIGNMENT, m_blockEnd);
}

void* TXmlArena::AllocateInPage(std::size_t size, std::size_t alignment)
{
    char* start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(m_cursor) + alignment - 1) & ~(alignment - 1));
    if (start > m_limit || size > static_cast<std::size_t>(m_limit - start)) {
        NextPage();
        start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(m_cursor) + alignment - 1) & ~(alignment - 1));
    }
    m_cursor = start + size;
    return start;
}

void* TXmlArena::AllocateSlow(std::size_t size, std::size_t alignment)
{
    if (size < LARGE_THRESHOLD)
        return AllocateInPage(size, alignment);
    // A block of its own, so that the rest of the page stays in use.
    static_assert(sizeof(LargeHeader) % alignof(std::max_align_t) == 0, "large blocks keep the heap's alignment");
    if (size > std::size_t(-1) - sizeof(LargeHeader) || alignment > alignof(std::max_align_t))
        throw std::bad_alloc();
    auto* large = static_cast<LargeHeader*>(::operator new(sizeof(LargeHeader) + size));
    large->Next = m_large;
    m_large = large;
    return large + 1;
}

void TXmlArena::Destroy() noexcept
{
    for (LargeHeader* large = m_large; large;) {
        LargeHeader* next = large->Next;
        ::operator delete(large);
        large = next;
    }
    BlockHeader* first = m_blocks;
    for (BlockHeader* block = first->Next; block;) {
        BlockHeader* next = block->Next;
        FreeBlock(reinterpret_cast<char*>(block) - sizeof(PageHeader));
        block = next;
    }
    this->~TXmlArena();
    FreeBlock(reinterpret_cast<char*>(first) - sizeof(PageHeader));
}

// ---- TXmlValue ----

TXmlValue TXmlValue::Copy() const
{
    TXmlValue copy;
    if (m_length == BOXED) {
        copy.m_data = new Variant(*Boxed());
        copy.m_length = BOXED;
    } else {
        copy.m_data = m_data;
        copy.m_length = m_length;
    }
    return copy;
}

void TXmlValue::Set(const Variant& value)
{
    if (value.IsEmpty()) {
        Clear();
        return;
    }
    if (m_length == BOXED) {
        *const_cast<Variant*>(Boxed()) = value;
        return;
    }
    m_data = new Variant(value);
    m_length = BOXED;
}

void TXmlValue::SetLong(const char* data, std::size_t length)
{
    Set(Variant(std::string(data, length)));
}

Variant TXmlValue::ToVariant() const
{
    if (m_length == BOXED)
        return *Boxed();
    if (m_length == EMPTY)
        return Variant();
    return Variant(String8());
}

std::string TXmlValue::XmlText() const
{
    if (m_length < BOXED)
        return std::string(String8());
    if (m_length == EMPTY)
        return std::string();
    return VarToXmlText(*Boxed());
}

std::string TXmlValue::PlainText() const
{
    if (m_length < BOXED)
        return std::string(String8());
    if (m_length == EMPTY)
        return std::string();
    return qv::VarToStr(*Boxed());
}

// ---- Arrays ----

std::size_t GrownCapacity(std::size_t count)
{
    if (count < 9)
        return count + 4;
    if (count <= 64)
        return count + 16;
    return count + count / 4;
}

void TXmlAttrArray::PushBack(TXmlAttr attribute)
{
    const std::uint32_t count = m_block ? m_block->Count : 0;
    if (!m_block || (m_block->Capacity & IN_ARENA) || count == m_block->Capacity) {
        const std::size_t capacity = GrownCapacity(count);
        if (capacity >= IN_ARENA)
            throw std::bad_alloc();
        auto* block = static_cast<Block*>(::operator new(sizeof(Block) + capacity * sizeof(TXmlAttr)));
        block->Count = count;
        block->Capacity = static_cast<std::uint32_t>(capacity);
        for (std::uint32_t i = 0; i < count; ++i) {
            new (block->Items() + i) TXmlAttr(std::move(m_block->Items()[i]));
            m_block->Items()[i].~TXmlAttr();
        }
        if (m_block && !(m_block->Capacity & IN_ARENA))
            ::operator delete(m_block);
        m_block = block;
    }
    new (m_block->Items() + count) TXmlAttr(std::move(attribute));
    m_block->Count = count + 1;
}

void TXmlAttrArray::Erase(std::size_t index)
{
    TXmlAttr* items = m_block->Items();
    const std::size_t count = m_block->Count;
    for (std::size_t i = index; i + 1 < count; ++i)
        items[i] = std::move(items[i + 1]);
    items[count - 1].~TXmlAttr();
    --m_block->Count;
}

void TXmlAttrArray::Clear() noexcept
{
    if (!m_block)
        return;
    TXmlAttr* items = m_block->Items();
    for (std::uint32_t i = 0; i < m_block->Count; ++i)
        items[i].~TXmlAttr();
    if (!(m_block->Capacity & IN_ARENA))
        ::operator delete(m_block);
    m_block = nullptr;
}

}
