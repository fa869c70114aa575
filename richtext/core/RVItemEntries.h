// The entries of a document's item list: one array with a gap at the place of the last insertion
// or removal.
#pragma once

#include "richtext/core/RVItem.h"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// One item and its stored text.
struct TRVItemEntry {
    std::string Text;
    std::unique_ptr<TCustomRVItemInfo> Item;
};

// The entries in document order, with the interface of a vector. An insertion or removal first
// moves the gap to its place, moving only the entries between the two places: a paragraph
// started and joined again near the top of a long document moves none of the entries after it,
// where a vector would move them all at every change. Owns the entries. Any insertion or
// removal invalidates references and iterators to every entry, as a vector's insertion may.
class TRVItemEntries {
public:
    template <bool IsConst>
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = TRVItemEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = std::conditional_t<IsConst, const TRVItemEntry*, TRVItemEntry*>;
        using reference = std::conditional_t<IsConst, const TRVItemEntry&, TRVItemEntry&>;
        using Owner = std::conditional_t<IsConst, const TRVItemEntries, TRVItemEntries>;

        Iterator() = default;
        Iterator(Owner* owner, std::size_t index) : m_owner(owner), m_index(index) {}
        // A mutable iterator converts to a constant one.
        operator Iterator<true>() const { return Iterator<true>(m_owner, m_index); }

        reference operator*() const { return (*m_owner)[m_index]; }
        pointer operator->() const { return &(*m_owner)[m_index]; }
        reference operator[](difference_type n) const { return (*m_owner)[m_index + std::size_t(n)]; }
        Iterator& operator++() { ++m_index; return *this; }
        Iterator operator++(int) { Iterator was = *this; ++m_index; return was; }
        Iterator& operator--() { --m_index; return *this; }
        Iterator operator--(int) { Iterator was = *this; --m_index; return was; }
        Iterator& operator+=(difference_type n) { m_index += std::size_t(n); return *this; }
        Iterator& operator-=(difference_type n) { m_index -= std::size_t(n); return *this; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b)
        {
            return difference_type(a.m_index) - difference_type(b.m_index);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.m_index == b.m_index; }
        friend bool operator!=(const Iterator& a, const Iterator& b) { return a.m_index != b.m_index; }
        friend bool operator<(const Iterator& a, const Iterator& b) { return a.m_index < b.m_index; }
        friend bool operator>(const Iterator& a, const Iterator& b) { return a.m_index > b.m_index; }
        friend bool operator<=(const Iterator& a, const Iterator& b) { return a.m_index <= b.m_index; }
        friend bool operator>=(const Iterator& a, const Iterator& b) { return a.m_index >= b.m_index; }

        std::size_t Index() const { return m_index; }

    private:
        Owner* m_owner = nullptr;
        std::size_t m_index = 0;
    };
    using iterator = Iterator<false>;
    using const_iterator = Iterator<true>;
    using value_type = TRVItemEntry;
    using size_type = std::size_t;

    TRVItemEntries() = default;
    // A list moved from is empty, as a moved-from vector is: the gap goes with the array.
    TRVItemEntries(TRVItemEntries&& other) noexcept
        : m_slots(std::move(other.m_slots))
        , m_gapStart(std::exchange(other.m_gapStart, 0))
        , m_gapLength(std::exchange(other.m_gapLength, 0))
    {
        other.m_slots.clear();
    }
    TRVItemEntries& operator=(TRVItemEntries&& other) noexcept
    {
        if (this != &other) {
            m_slots = std::move(other.m_slots);
            other.m_slots.clear();
            m_gapStart = std::exchange(other.m_gapStart, 0);
            m_gapLength = std::exchange(other.m_gapLength, 0);
        }
        return *this;
    }

    std::size_t size() const { return m_slots.size() - m_gapLength; }
    bool empty() const { return size() == 0; }

    TRVItemEntry& operator[](std::size_t i) { return m_slots[Slot(i)]; }
    const TRVItemEntry& operator[](std::size_t i) const { return m_slots[Slot(i)]; }
    // Raises std::out_of_range past the end.
    TRVItemEntry& at(std::size_t i) { return m_slots.at(CheckedSlot(i)); }
    const TRVItemEntry& at(std::size_t i) const { return m_slots.at(CheckedSlot(i)); }
    TRVItemEntry& front() { return (*this)[0]; }
    TRVItemEntry& back() { return (*this)[size() - 1]; }
    const TRVItemEntry& front() const { return (*this)[0]; }
    const TRVItemEntry& back() const { return (*this)[size() - 1]; }

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, size()); }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

    void push_back(TRVItemEntry entry) { insert(end(), std::move(entry)); }

    // Inserts entry before pos; the result points at it.
    iterator insert(const_iterator pos, TRVItemEntry entry)
    {
        const std::size_t index = pos.Index();
        OpenGap(index, 1);
        m_slots[index] = std::move(entry);
        ++m_gapStart;
        --m_gapLength;
        return iterator(this, index);
    }

    // Inserts the entries of first .. last before pos, moving or copying as the iterators do. The
    // range is counted before it is read, so it must be one that can be passed over twice (a
    // forward range by its category; move iterators over one are too).
    template <typename ForwardIt>
        requires std::derived_from<typename std::iterator_traits<ForwardIt>::iterator_category, std::forward_iterator_tag>
    iterator insert(const_iterator pos, ForwardIt first, ForwardIt last)
    {
        const std::size_t index = pos.Index();
        OpenGap(index, std::size_t(std::distance(first, last)));
        for (; first != last; ++first) {
            m_slots[m_gapStart++] = *first;
            --m_gapLength;
        }
        return iterator(this, index);
    }

    // Frees the entries of first .. last; the result points at the entry after them.
    iterator erase(const_iterator first, const_iterator last)
    {
        const std::size_t from = first.Index();
        const std::size_t count = last.Index() - from;
        if (count == 0)
            return iterator(this, from);
        MoveGap(from);
        for (std::size_t i = 0; i < count; ++i)
            m_slots[m_gapStart + m_gapLength + i] = TRVItemEntry();
        m_gapLength += count;
        return iterator(this, from);
    }
    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }

    void clear()
    {
        m_slots.clear();
        m_gapStart = m_gapLength = 0;
    }

    // Makes room for count entries in all, the gap staying where it is when it is long enough.
    void reserve(std::size_t count)
    {
        if (count > size() && count - size() > m_gapLength)
            OpenGap(m_gapStart, count - size());
    }

private:
    std::size_t Slot(std::size_t i) const { return i < m_gapStart ? i : i + m_gapLength; }
    std::size_t CheckedSlot(std::size_t i) const { return i < size() ? Slot(i) : m_slots.size(); }

    // Moves the gap to start before the entry now at index.
    void MoveGap(std::size_t index)
    {
        // Without a gap nothing moves: an entry moved onto itself would lose its text.
        if (m_gapLength != 0 && index < m_gapStart)
            std::move_backward(m_slots.begin() + std::ptrdiff_t(index), m_slots.begin() + std::ptrdiff_t(m_gapStart),
                m_slots.begin() + std::ptrdiff_t(m_gapStart + m_gapLength));
        else if (m_gapLength != 0 && index > m_gapStart)
            std::move(m_slots.begin() + std::ptrdiff_t(m_gapStart + m_gapLength),
                m_slots.begin() + std::ptrdiff_t(index + m_gapLength), m_slots.begin() + std::ptrdiff_t(m_gapStart));
        m_gapStart = index;
    }

    // Moves the gap to index and makes it at least count entries long; a longer array keeps half
    // its length again free, so that a run of insertions costs a constant per entry.
    void OpenGap(std::size_t index, std::size_t count)
    {
        if (m_gapLength >= count) {
            MoveGap(index);
            return;
        }
        const std::size_t length = size();
        const std::size_t gap = std::max({count, length / 2, std::size_t(8)});
        std::vector<TRVItemEntry> grown(length + gap);
        for (std::size_t i = 0; i < index; ++i)
            grown[i] = std::move((*this)[i]);
        for (std::size_t i = index; i < length; ++i)
            grown[i + gap] = std::move((*this)[i]);
        m_slots.swap(grown);
        m_gapStart = index;
        m_gapLength = gap;
    }

    std::vector<TRVItemEntry> m_slots;
    std::size_t m_gapStart = 0;
    std::size_t m_gapLength = 0;
};
