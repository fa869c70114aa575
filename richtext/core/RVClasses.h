// Owning lists, integer and colour lists, the byte stream interface and the growing memory stream.
#pragma once

#include "platform/Exception.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The failure the rich-text core raises, with fixed English texts.
class EZozaRizaError : public qv::Exception {
public:
    using qv::Exception::Exception;
};

// The class library's list-index error: "List index out of bounds (%d)".
class EListError : public qv::Exception {
public:
    using qv::Exception::Exception;
    [[noreturn]] static void IndexError(std::int64_t index);
};

// The class library's stream error.
class EStreamError : public qv::Exception {
public:
    using qv::Exception::Exception;
};

// A byte stream: the stream interface the document readers and writers use.
class TStream {
public:
    virtual ~TStream() = default;
    // Copies up to `count` bytes from the position; returns the number copied (0 at the end).
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    // Writes `count` bytes at the position; returns the number written.
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    // Origin 0 from the start, 1 from the position, 2 from the end; returns the new position.
    virtual std::int64_t Seek(std::int64_t offset, int origin) = 0;
    virtual std::int64_t GetSize() const = 0;
    virtual void SetSize(std::int64_t newSize) = 0;

    std::int64_t GetPosition() { return Seek(0, 1); }
    void SetPosition(std::int64_t position) { Seek(position, 0); }
    void WriteString(std::string_view bytes) { Write(bytes.data(), static_cast<std::int64_t>(bytes.size())); }
    // Reads exactly `count` bytes or raises EStreamError "Stream read error".
    void ReadBuffer(void* buffer, std::int64_t count);
    void WriteInt32(std::int32_t value);
    // The bytes from the position to the end (the position moves to the end).
    std::string ReadRest();
};

// Gives a variable a value for a scope and restores its old value on every path.
template <class T>
class TRVScopedValue {
public:
    TRVScopedValue(T& variable, T value)
        : m_variable(variable)
        , m_old(variable)
    {
        m_variable = std::move(value);
    }
    ~TRVScopedValue() { m_variable = m_old; }
    TRVScopedValue(const TRVScopedValue&) = delete;
    TRVScopedValue& operator=(const TRVScopedValue&) = delete;

private:
    T& m_variable;
    T m_old;
};

// The largest document file (RVF, RTF, text) read whole.
constexpr std::int64_t RVMaxDocumentFileSize = std::int64_t(1) << 30;
// The whole content of a regular file of at most RVMaxDocumentFileSize bytes; raises EStreamError
// "Cannot open file "%s"" when it cannot be read, and for a name of a device, a pipe or a folder,
// which could block the read or never end it (qv::ReadRegularFile).
std::string RVReadFileBytes(const std::string& fileName);
// Writes a file whole as qv::WriteFileReplacing does; raises EStreamError with its message when
// the file is not written.
void RVWriteFileReplacing(const std::string& fileName, std::string_view bytes);

// A memory stream that grows in 256 KB steps, and at least by half its capacity, so that a document
// written piece by piece reallocates rarely. Owns its block.
class TRVMemoryStream : public TStream {
public:
    static constexpr std::int64_t GrowStep = 262144;

    TRVMemoryStream() = default;
    ~TRVMemoryStream() override;
    TRVMemoryStream(const TRVMemoryStream&) = delete;
    TRVMemoryStream& operator=(const TRVMemoryStream&) = delete;

    // Frees the block; size, position and capacity become 0.
    void Clear();
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    // The position is not limited to the size.
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t GetSize() const override { return m_size; }
    // Capacity and size become newSize; a position beyond it moves to the new end.
    void SetSize(std::int64_t newSize) override;

    std::int64_t Capacity() const { return m_capacity; }
    const std::uint8_t* Memory() const { return m_memory; }
    std::uint8_t* Memory() { return m_memory; }
    std::string_view Bytes() const { return {reinterpret_cast<const char*>(m_memory), static_cast<size_t>(m_size)}; }

protected:
    // Returns the new block for the requested capacity (which it may round up); 0 frees the block.
    // Raises EStreamError "Out of memory while expanding memory stream" and keeps the old block.
    virtual std::uint8_t* Realloc(std::int64_t& newCapacity);

private:
    void SetCapacity(std::int64_t newCapacity);

    std::uint8_t* m_memory = nullptr;
    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
    std::int64_t m_capacity = 0;
};

// A stream over bytes it holds in a string, which grows as strings do: a file read whole, which
// the readers read where it is with no copy into a memory stream's block, or the RVF of a part of
// a document (a table cell's or a note's text), of which a document may hold thousands, each of
// which a memory stream's 256 KB steps would give a large block of its own.
class TRVBytesStream final : public TStream {
public:
    TRVBytesStream() = default;
    explicit TRVBytesStream(std::string bytes)
        : m_bytes(std::move(bytes))
    {
    }
    std::int64_t Read(void* buffer, std::int64_t count) override;
    // A write beyond the end fills the gap with zero bytes; one that would make the stream larger
    // than 2 GB raises EStreamError "Out of memory while expanding memory stream".
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    // The position is not limited to the size.
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t GetSize() const override { return static_cast<std::int64_t>(m_bytes.size()); }
    // A position beyond the new size moves to the new end.
    void SetSize(std::int64_t newSize) override;

    std::string_view Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
    std::int64_t m_position = 0;
};

// A list of objects that it owns; entries may be none. Most lists of the library derive from it.
template <class T>
class TRVList {
public:
    TRVList() = default;
    virtual ~TRVList() { Clear(); }
    TRVList(const TRVList&) = delete;
    TRVList& operator=(const TRVList&) = delete;

    int Count() const { return static_cast<int>(m_items.size()); }
    T* Get(int index) const
    {
        Check(index);
        return m_items[index].get();
    }
    T* operator[](int index) const { return Get(index); }
    int Add(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        return Count() - 1;
    }
    void Insert(int index, std::unique_ptr<T> item)
    {
        if (index < 0 || index > Count())
            EListError::IndexError(index);
        m_items.insert(m_items.begin() + index, std::move(item));
    }
    // Replaces the entry, freeing the old object.
    void Put(int index, std::unique_ptr<T> item)
    {
        Check(index);
        m_items[index] = std::move(item);
    }
    int IndexOf(const T* item) const
    {
        for (int i = 0; i < Count(); ++i)
            if (m_items[i].get() == item)
                return i;
        return -1;
    }
    // Frees every object, from the first to the last, then empties the list.
    virtual void Clear()
    {
        for (auto& item : m_items)
            item.reset();
        m_items.clear();
    }
    // Frees the object at index, then removes the entry.
    void Delete(int index)
    {
        Check(index);
        m_items[index].reset();
        m_items.erase(m_items.begin() + index);
    }
    // Removes the entry and hands its object to the caller.
    std::unique_ptr<T> DeleteWithoutFree(int index)
    {
        Check(index);
        std::unique_ptr<T> item = std::move(m_items[index]);
        m_items.erase(m_items.begin() + index);
        return item;
    }
    // Binary search of a list sorted by `compare` (negative: the entry lies before the key);
    // the index of a matching entry, -1 when none matches.
    template <class Key>
    int FindSorted(const Key& key, const std::function<int(const T*, const Key&)>& compare) const
    {
        int low = 0, high = Count() - 1;
        while (high >= low) {
            const int middle = (low + high) / 2;
            const int c = compare(m_items[middle].get(), key);
            if (c < 0)
                low = middle + 1;
            else if (c > 0)
                high = middle - 1;
            else
                return middle;
        }
        return -1;
    }

private:
    void Check(int index) const
    {
        if (index < 0 || index >= Count())
            EListError::IndexError(index);
    }
    std::vector<std::unique_ptr<T>> m_items;
};

// A list of 32-bit signed integers; owns nothing.
class TRVIntegerList {
public:
    TRVIntegerList() = default;
    // Count copies of value.
    static TRVIntegerList CreateFilled(int count, std::int32_t value);
    static TRVIntegerList CreateCopy(const TRVIntegerList& source) { return source; }

    int Count() const { return static_cast<int>(m_items.size()); }
    int Add(std::int32_t value);
    void Insert(int index, std::int32_t value);
    std::int32_t Get(int index) const;
    void Put(int index, std::int32_t value);
    std::int32_t operator[](int index) const { return Get(index); }
    void Delete(int index);
    // count copies of value at index / count entries from index, the entries after moved once.
    // Raise the list index error outside the list; nothing for count 0.
    void InsertCopies(int index, int count, std::int32_t value);
    void DeleteRange(int index, int count);
    void Clear() { m_items.clear(); }
    void SetCapacity(int capacity) { m_items.reserve(capacity > 0 ? capacity : 0); }
    int IndexOf(std::int32_t value) const;
    // The index of the first equal entry; when none, value is appended and its index returned.
    int AddUnique(std::int32_t value);
    void AssignList(const TRVIntegerList& source);
    void Fill(std::int32_t value, int count);
    // Ascending order of the values.
    void Sort();
    const std::vector<std::int32_t>& Values() const { return m_items; }
    bool operator==(const TRVIntegerList&) const = default;

private:
    std::vector<std::int32_t> m_items;
};

// The clients an object tells when it is destroyed, so that they forget their references to it;
// the object calls Notify first thing in its destructor. One entry per client (adding it again
// replaces its call); a client that goes first removes its entry (removing an unknown client does
// nothing). A copy of the object is another object: copying leaves the clients with the original.
class TRVFreeNotifier {
public:
    TRVFreeNotifier() = default;
    TRVFreeNotifier(const TRVFreeNotifier&) { }
    TRVFreeNotifier& operator=(const TRVFreeNotifier&) { return *this; }

    void Add(const void* client, std::function<void()> freed);
    void Remove(const void* client);
    // Calls every client once and forgets them all; a call may add or remove clients.
    void Notify();

private:
    std::vector<std::pair<const void*, std::function<void()>>> m_clients;
};

class TCustomImageList;

// A reference to an image list that the list clears when it is destroyed, so that nothing draws
// from a list that is gone. Does not own the list. A copy refers to the same list and is told of
// its end on its own; the call given at construction (run after the reference was cleared) stays
// with this object.
class TRVImageListRef {
public:
    TRVImageListRef() = default;
    explicit TRVImageListRef(std::function<void()> forgotten)
        : m_forgotten(std::move(forgotten))
    {
    }
    TRVImageListRef(TCustomImageList* list) { Set(list); }
    TRVImageListRef(const TRVImageListRef& other) { Set(other.m_list); }
    TRVImageListRef& operator=(const TRVImageListRef& other)
    {
        Set(other.m_list);
        return *this;
    }
    TRVImageListRef& operator=(TCustomImageList* list)
    {
        Set(list);
        return *this;
    }
    ~TRVImageListRef() { Set(nullptr); }

    TCustomImageList* Get() const { return m_list; }
    operator TCustomImageList*() const { return m_list; }
    TCustomImageList* operator->() const { return m_list; }

private:
    void Set(TCustomImageList* list);
    TCustomImageList* m_list = nullptr;
    std::function<void()> m_forgotten;
};

// A list of colours (TColor values).
class TRVColorList : public TRVIntegerList {
public:
    // As the integer list's AddUnique, except that clNone is never added.
    void AddUnique(std::int32_t color);
};
