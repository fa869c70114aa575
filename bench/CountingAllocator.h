// Heap counting for benchmarks: the replaced operator new and delete count each block at its
// usable size, so a benchmark reads the bytes held now, the most held since it reset the peak,
// and the number of allocations. Included by exactly one source file of a benchmark program.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>


namespace {

// Bytes held now and the most held since the last reset, and the number of allocations.
// The benchmark is single-threaded.
struct AllocationCounter {
    std::int64_t current = 0;
    std::int64_t peak = 0;
    std::uint64_t calls = 0;
};

AllocationCounter g_counter;

void CountIn(void* block)
{
    if (!block)
        return;
    g_counter.current += static_cast<std::int64_t>(malloc_usable_size(block));
    g_counter.peak = std::max(g_counter.peak, g_counter.current);
    ++g_counter.calls;
}

void CountOut(void* block)
{
    if (block)
        g_counter.current -= static_cast<std::int64_t>(malloc_usable_size(block));
}

void* CountedMalloc(std::size_t size)
{
    void* block = std::malloc(size);
    CountIn(block);
    return block;
}

void CountedFree(void* block)
{
    CountOut(block);
    std::free(block);
}

[[maybe_unused]] void* CountedRealloc(void* block, std::size_t size)
{
    const auto old = block ? static_cast<std::int64_t>(malloc_usable_size(block)) : 0;
    void* moved = std::realloc(block, size);
    if (moved) {
        g_counter.current -= old;
        CountIn(moved);
    } else if (size == 0) {
        g_counter.current -= old;
    }
    return moved;
}

[[maybe_unused]] char* CountedStrdup(const char* text)
{
    const std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(CountedMalloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

void* CountedAligned(std::size_t size, std::size_t alignment)
{
    void* block = nullptr;
    if (posix_memalign(&block, std::max(alignment, sizeof(void*)), size ? size : 1) != 0)
        return nullptr;
    CountIn(block);
    return block;
}

// What one measured step allocated: the most it held above the level it started at, what it
// still held at its end and how many blocks it asked for.
struct MemoryUse {
    double peakBytes = 0;
    double retainedBytes = 0;
    std::uint64_t allocations = 0;
};

class MemoryWindow {
public:
    MemoryWindow()
        : m_base(g_counter.current)
        , m_calls(g_counter.calls)
    {
        g_counter.peak = g_counter.current;
    }
    MemoryUse Use() const
    {
        return { static_cast<double>(g_counter.peak - m_base), static_cast<double>(g_counter.current - m_base),
            g_counter.calls - m_calls };
    }

private:
    std::int64_t m_base;
    std::uint64_t m_calls;
};

}

void* operator new(std::size_t size)
{
    if (void* block = CountedMalloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedMalloc(size ? size : 1); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedMalloc(size ? size : 1); }
void* operator new(std::size_t size, std::align_val_t alignment)
{
    if (void* block = CountedAligned(size, static_cast<std::size_t>(alignment)))
        return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) { return operator new(size, alignment); }
void operator delete(void* block) noexcept { CountedFree(block); }
void operator delete[](void* block) noexcept { CountedFree(block); }
void operator delete(void* block, std::size_t) noexcept { CountedFree(block); }
void operator delete[](void* block, std::size_t) noexcept { CountedFree(block); }
void operator delete(void* block, std::align_val_t) noexcept { CountedFree(block); }
void operator delete[](void* block, std::align_val_t) noexcept { CountedFree(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { CountedFree(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { CountedFree(block); }
