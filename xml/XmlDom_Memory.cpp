// Memory of the XML library: the arenas that nodes, lists, texts and arrays are cut from, the
// compact values that borrow their text from an arena, and the attribute arrays.
#include "xml/XmlDomImpl.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace XmlDom {

// ---- TXmlArena ----

namespace {

// Pages grow from 4 KB to the alignment, so that a small document takes little and a large one
// few pages. Bytes of more than a quarter of the largest page get a block of their own.
constexpr std::size_t FIRST_PAGE_SIZE = 4096;
constexpr std::size_t BLOCK_THRESHOLD = TXmlArena::PAGE_ALIGNMENT / 4;

// Pages come from the aligned operator new, so that they count with every other allocation.
void* AllocatePage(std::size_t size)
{
    return ::operator new(size, std::align_val_t(TXmlArena::PAGE_ALIGNMENT));
}

void FreePage(void* page)
{
    ::operator delete(page, std::align_val_t(TXmlArena::PAGE_ALIGNMENT));
}

}

TXmlArena* TXmlArena::Create()
{
    void* memory = AllocatePage(FIRST_PAGE_SIZE);
    auto* page = static_cast<PageHeader*>(memory);
    // The arena keeps its own state at the start of its first page.
    auto* arena = new (static_cast<char*>(memory) + sizeof(PageHeader)) TXmlArena();
    page->Arena = arena;
    page->Next = nullptr;
    arena->m_pages = page;
    arena->m_cursor = reinterpret_cast<char*>(arena + 1);
    arena->m_limit = static_cast<char*>(memory) + FIRST_PAGE_SIZE;
    arena->m_nextPageSize = FIRST_PAGE_SIZE * 2;
    return arena;
}

void TXmlArena::NewPage(std::size_t atLeast)
{
    std::size_t size = m_nextPageSize;
    while (size < atLeast + sizeof(PageHeader) && size < PAGE_ALIGNMENT)
        size *= 2;
    void* memory = AllocatePage(size);
    auto* page = static_cast<PageHeader*>(memory);
    page->Arena = this;
    // The first page stays first: it holds the arena and is freed last.
    page->Next = m_pages->Next;
    m_pages->Next = page;
    m_cursor = static_cast<char*>(memory) + sizeof(PageHeader);
    m_limit = static_cast<char*>(memory) + size;
    if (m_nextPageSize < PAGE_ALIGNMENT)
        m_nextPageSize = std::min(PAGE_ALIGNMENT, size * 2);
}

void* TXmlArena::AllocateInPage(std::size_t size, std::size_t alignment)
{
    char* start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(m_cursor) + alignment - 1) & ~(alignment - 1));
    if (size > static_cast<std::size_t>(m_limit - start)) {
        NewPage(size + alignment);
        start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(m_cursor) + alignment - 1) & ~(alignment - 1));
    }
    m_cursor = start + size;
    return start;
}

void* TXmlArena::AllocateSlow(std::size_t size, std::size_t alignment)
{
    if (size < BLOCK_THRESHOLD)
        return AllocateInPage(size, alignment);
    // A block of its own, so that the rest of the page stays in use.
    static_assert(sizeof(BlockHeader) % alignof(std::max_align_t) == 0, "blocks keep the heap's alignment");
    if (size > std::size_t(-1) - sizeof(BlockHeader) || alignment > alignof(std::max_align_t))
        throw std::bad_alloc();
    void* memory = ::operator new(sizeof(BlockHeader) + size);
    auto* block = static_cast<BlockHeader*>(memory);
    block->Next = m_blocks;
    m_blocks = block;
    return block + 1;
}

void TXmlArena::Destroy() noexcept
{
    for (BlockHeader* block = m_blocks; block;) {
        BlockHeader* next = block->Next;
        ::operator delete(block);
        block = next;
    }
    PageHeader* first = m_pages;
    for (PageHeader* page = first->Next; page;) {
        PageHeader* next = page->Next;
        FreePage(page);
        page = next;
    }
    this->~TXmlArena();
    FreePage(first);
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

TXmlAttrArray::Block* TXmlAttrArray::MakeInArena(TXmlArena& arena, std::size_t count)
{
    if (count >= IN_ARENA)
        throw std::bad_alloc();
    auto* block = static_cast<Block*>(arena.AllocateBytes(sizeof(Block) + count * sizeof(TXmlAttr), alignof(TXmlAttr)));
    block->Count = 0;
    block->Capacity = IN_ARENA;
    return block;
}

void TXmlAttrArray::Adopt(Block* block)
{
    Clear();
    m_block = block;
}

}
