// Owning lists, integer and colour lists, the byte stream interface and the growing memory stream.
#include "richtext/core/RVClasses.h"

#include "platform/Files.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace {

// In-memory byte streams, integer lists, a registry of callbacks and whole-file helpers, which
// report failure by throwing EListError or EStreamError. Both streams keep a position that Seek
// moves without checking; the next Read or Write decides what a position outside the data means. A
// write past the end grows the storage first and only then moves size and position, so a growth
// that throws leaves the stream as it was. The integer lists check every index given by a caller
// before touching the vector.
constexpr std::int32_t ColorNone = 0x1FFFFFFF;
// The stream keeps 32-bit sizes, as the stored formats do; a larger request is an allocation failure.
constexpr std::int64_t MaxStreamSize = INT32_MAX;

}

// Must not return: the callers index their vector right after this call, with no return of their
// own.
void EListError::IndexError(std::int64_t index)
{
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// All or nothing for the caller, though a short read may already have moved the position and
// filled part of the buffer. A count of 0 never reaches Read, and a negative one throws because
// Read cannot deliver it.
void TStream::ReadBuffer(void* buffer, std::int64_t count)
{
    if (count != 0 && Read(buffer, count) != count)
        throw EStreamError("Stream read error");
}

// Lowest byte first whatever the machine's own order: 0x01020304 goes out as 04 03 02 01, and -2
// as FE FF FF FF.
void TStream::WriteInt32(std::int32_t value)
{
    std::uint8_t bytes[4] = {std::uint8_t(value), std::uint8_t(value >> 8), std::uint8_t(value >> 16),
        std::uint8_t(std::uint32_t(value) >> 24)};
    Write(bytes, 4);
}

std::string TStream::ReadRest()
{
    const std::int64_t position = GetPosition();
    const std::int64_t size = GetSize();
    std::string result;
    if (position < 0 || position >= size)
        return result;
    result.resize(static_cast<size_t>(size - position));
    // Read may deliver fewer bytes than GetSize promised; the second resize cuts the string to
    // what arrived.
    result.resize(static_cast<size_t>(Read(result.data(), size - position)));
    return result;
}

TRVMemoryStream::~TRVMemoryStream() { Clear(); }

void TRVMemoryStream::Clear()
{
    SetCapacity(0);
    m_size = 0;
    m_position = 0;
}

// Returns the block for the wanted capacity and writes the capacity really taken back into
// newCapacity; m_memory and m_capacity are left for SetCapacity to update.
std::uint8_t* TRVMemoryStream::Realloc(std::int64_t& newCapacity)
{
    // A request equal to the present size is taken exactly, so SetSize with the current size trims
    // the spare room; other sizes round up to whole GrowSteps. With a capacity of 4 steps, a
    // request one byte larger rounds to 5 steps, and growth by half then raises it to 6.
    if (newCapacity > 0 && newCapacity != m_size) {
        std::int64_t rounded = (newCapacity + GrowStep - 1) / GrowStep * GrowStep;
        // Growing by at least half keeps the cost of many small writes linear.
        if (rounded > m_capacity && m_capacity > 0)
            rounded = std::max(rounded, (m_capacity + m_capacity / 2 + GrowStep - 1) / GrowStep * GrowStep);
        newCapacity = rounded;
    }
    if (newCapacity == m_capacity)
        return m_memory;
    if (newCapacity == 0) {
        std::free(m_memory);
        return nullptr;
    }
    if (newCapacity > MaxStreamSize)
        throw EStreamError("Out of memory while expanding memory stream");
    // When realloc fails the old block stays valid, and the throw comes before SetCapacity stores
    // anything, so the contents survive.
    auto* block = static_cast<std::uint8_t*>(std::realloc(m_memory, static_cast<size_t>(newCapacity)));
    if (!block)
        throw EStreamError("Out of memory while expanding memory stream");
    return block;
}

void TRVMemoryStream::SetCapacity(std::int64_t newCapacity)
{
    m_memory = Realloc(newCapacity);
    m_capacity = newCapacity;
}

void TRVMemoryStream::SetSize(std::int64_t newSize)
{
    if (newSize < 0)
        newSize = 0;
    const std::int64_t oldPosition = m_position;
    const std::int64_t oldSize = m_size;
    // Runs before m_size changes, because Realloc compares the request with the old size.
    SetCapacity(newSize);
    // Memory from realloc is uninitialised, and spare capacity may hold bytes of an earlier,
    // longer content; both must read as zeros.
    if (newSize > oldSize)
        std::memset(m_memory + oldSize, 0, static_cast<size_t>(newSize - oldSize));
    m_size = newSize;
    if (oldPosition > newSize)
        Seek(0, 2);
}

std::int64_t TRVMemoryStream::Read(void* buffer, std::int64_t count)
{
    if (m_position < 0 || count < 0)
        return 0;
    const std::int64_t available = m_size - m_position;
    if (available <= 0)
        return 0;
    const std::int64_t n = std::min(count, available);
    if (n > 0)
        std::memcpy(buffer, m_memory + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

// Returns 0 without writing when the position is negative, otherwise the full count; failure to
// grow throws instead of giving a short count.
std::int64_t TRVMemoryStream::Write(const void* buffer, std::int64_t count)
{
    if (m_position < 0 || count < 0)
        return 0;
    const std::int64_t end = m_position + count;
    if (end <= 0)
        return 0;
    if (end > m_size) {
        if (end > m_capacity)
            SetCapacity(end);
        // A gap left by seeking past the end reads as zero bytes.
        if (m_position > m_size)
            std::memset(m_memory + m_size, 0, static_cast<size_t>(m_position - m_size));
        m_size = end;
    }
    // A write of nothing may come with no buffer at all.
    if (count > 0)
        std::memcpy(m_memory + m_position, buffer, static_cast<size_t>(count));
    m_position = end;
    return count;
}

// The position is not clamped. Past the end, Read returns 0 and Write fills the gap; before the
// start, both return 0. An unknown origin leaves the position alone.
std::int64_t TRVMemoryStream::Seek(std::int64_t offset, int origin)
{
    switch (origin) {
    case 0: m_position = offset; break;
    case 1: m_position += offset; break;
    case 2: m_position = m_size + offset; break;
    default: break;
    }
    return m_position;
}

std::int64_t TRVBytesStream::Read(void* buffer, std::int64_t count)
{
    const std::int64_t available = GetSize() - m_position;
    if (m_position < 0 || count <= 0 || available <= 0)
        return 0;
    const std::int64_t n = std::min(count, available);
    std::memcpy(buffer, m_bytes.data() + m_position, static_cast<size_t>(n));
    m_position += n;
    return n;
}

std::int64_t TRVBytesStream::Seek(std::int64_t offset, int origin)
{
    switch (origin) {
    case 0: m_position = offset; break;
    case 1: m_position += offset; break;
    case 2: m_position = GetSize() + offset; break;
    default: break;
    }
    return m_position;
}

std::int64_t TRVBytesStream::Write(const void* buffer, std::int64_t count)
{
    if (m_position < 0 || count < 0)
        return 0;
    const std::int64_t end = m_position + count;
    if (end <= 0)
        return 0;
    if (end > MaxStreamSize)
        throw EStreamError("Out of memory while expanding memory stream");
    // resize zeroes the bytes it adds, which also covers a gap left by seeking past the end.
    if (end > GetSize())
        m_bytes.resize(static_cast<size_t>(end));
    // A write of nothing may come with no buffer at all.
    if (count > 0)
        std::memcpy(m_bytes.data() + m_position, buffer, static_cast<size_t>(count));
    m_position = end;
    return count;
}

void TRVBytesStream::SetSize(std::int64_t newSize)
{
    newSize = std::max<std::int64_t>(newSize, 0);
    if (newSize > MaxStreamSize)
        throw EStreamError("Out of memory while expanding memory stream");
    m_bytes.resize(static_cast<size_t>(newSize));
    if (m_position > newSize)
        m_position = newSize;
}

// Keeps one entry per client: adding a client again replaces its callback, so it is told once.
void TRVFreeNotifier::Add(const void* client, std::function<void()> freed)
{
    for (auto& entry : m_clients)
        if (entry.first == client) {
            entry.second = std::move(freed);
            return;
        }
    m_clients.emplace_back(client, std::move(freed));
}

void TRVFreeNotifier::Remove(const void* client)
{
    std::erase_if(m_clients, [client](const auto& entry) { return entry.first == client; });
}

void TRVFreeNotifier::Notify()
{
    // A client told may remove itself or others: the list is taken first.
    const auto clients = std::move(m_clients);
    // Leaves a known empty list, so a client added from within a callback waits for the next
    // Notify.
    m_clients.clear();
    for (const auto& [client, freed] : clients)
        freed();
}

TRVIntegerList TRVIntegerList::CreateFilled(int count, std::int32_t value)
{
    TRVIntegerList list;
    list.Fill(value, count);
    return list;
}

int TRVIntegerList::Add(std::int32_t value)
{
    m_items.push_back(value);
    return Count() - 1;
}

// An index equal to Count appends.
void TRVIntegerList::Insert(int index, std::int32_t value)
{
    if (index < 0 || index > Count())
        EListError::IndexError(index);
    m_items.insert(m_items.begin() + index, value);
}

std::int32_t TRVIntegerList::Get(int index) const
{
    if (index < 0 || index >= Count())
        EListError::IndexError(index);
    return m_items[index];
}

void TRVIntegerList::Put(int index, std::int32_t value)
{
    if (index < 0 || index >= Count())
        EListError::IndexError(index);
    m_items[index] = value;
}

void TRVIntegerList::Delete(int index)
{
    if (index < 0 || index >= Count())
        EListError::IndexError(index);
    m_items.erase(m_items.begin() + index);
}

void TRVIntegerList::InsertCopies(int index, int count, std::int32_t value)
{
    if (index < 0 || index > Count() || count < 0)
        EListError::IndexError(index);
    m_items.insert(m_items.begin() + index, static_cast<std::size_t>(count), value);
}

void TRVIntegerList::DeleteRange(int index, int count)
{
    // Compared by subtraction because index + count could overflow an int. With 5 items, index 3
    // and count 2 pass (3 > 3 is false), while count 3 throws (3 > 2).
    if (index < 0 || count < 0 || index > Count() - count)
        EListError::IndexError(index);
    m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
}

int TRVIntegerList::IndexOf(std::int32_t value) const
{
    auto it = std::find(m_items.begin(), m_items.end(), value);
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

int TRVIntegerList::AddUnique(std::int32_t value)
{
    const int index = IndexOf(value);
    return index >= 0 ? index : Add(value);
}

void TRVIntegerList::AssignList(const TRVIntegerList& source)
{
    // Without this test, clearing the list would also empty the source.
    if (&source == this)
        return;
    m_items.clear();
    m_items.reserve(source.m_items.size());
    m_items.insert(m_items.end(), source.m_items.begin(), source.m_items.end());
}

// A zero or negative count leaves the list empty.
void TRVIntegerList::Fill(std::int32_t value, int count)
{
    m_items.clear();
    if (count > 0)
        m_items.assign(static_cast<size_t>(count), value);
}

void TRVIntegerList::Sort()
{
    // Compared by value: a wrapping difference would misorder values more than 2^31 apart.
    std::sort(m_items.begin(), m_items.end());
}

// Hides the base method, so ColorNone is filtered only in calls made through this class.
void TRVColorList::AddUnique(std::int32_t color)
{
    if (color != ColorNone)
        TRVIntegerList::AddUnique(color);
}

std::string RVReadFileBytes(const std::string& fileName)
{
    std::string bytes;
    // Every failure that ReadRegularFile reports as false ends in the same message.
    if (!qv::ReadRegularFile(fileName, RVMaxDocumentFileSize, bytes))
        throw EStreamError("Cannot open file \"" + fileName + "\"");
    return bytes;
}

void RVWriteFileReplacing(const std::string& fileName, std::string_view bytes)
{
    try {
        qv::WriteFileReplacing(fileName, bytes);
    } catch (const qv::Exception& error) {
        // Rethrown with its text kept, so callers handle EStreamError for writing as they do for
        // reading.
        throw EStreamError(error.what());
    }
}
