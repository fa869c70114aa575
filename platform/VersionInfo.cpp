// Version blocks of PE and ELF files: locating the block through the file's own tables and
// parsing it, every offset and length checked against what the file and the block hold.
#include "platform/VersionInfo.h"

#include "platform/CodePage.h"
#include "platform/VersionBlockWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qv {

namespace {

// A version block's lengths are 16-bit, so no block is longer than this.
constexpr size_t kMaxBlockSize = 0xFFFF;
// Real blocks nest four deep (root, string information, table, string).
constexpr int kMaxDepth = 16;
// More sections than this only occur in broken or hostile files.
constexpr uint64_t kMaxElfSections = 1u << 20;

// Marked as never returning, so functions with a result, such as FileOffset and VersionBlockOf,
// can end in a call to it without a return statement.
[[noreturn]] void Fail(const std::string& message) { throw VersionInfoError(message); }

// Builds the number from its least significant byte up, so the result does not depend on the byte
// order of the machine. The bytes 34 12 give 0x1234 as little endian and 0x3412 as big endian.
// `count` must not exceed 8, or the shift would pass the width of the value, and the caller
// guarantees that many readable bytes.
uint64_t Decode(const uint8_t* bytes, size_t count, bool littleEndian)
{
    uint64_t value = 0;
    for (size_t i = 0; i < count; ++i) {
        const uint64_t byte = bytes[littleEndian ? i : count - 1 - i];
        value |= byte << (8 * i);
    }
    return value;
}

// Random access to the bytes of a file or of memory.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    virtual uint64_t Size() const = 0;
    // Reads exactly `count` bytes; false when they do not all lie inside the source.
    virtual bool ReadAt(uint64_t offset, void* target, size_t count) const = 0;

    // The throwing form of ReadAt. Code that can carry on after a short read calls ReadAt itself;
    // the rest comes here, and `what` names the missing part in the message.
    void Read(uint64_t offset, void* target, size_t count, const char* what) const
    {
        if (!ReadAt(offset, target, count))
            Fail(std::string("The file is truncated: ") + what + " lies outside it.");
    }

    std::vector<uint8_t> Bytes(uint64_t offset, size_t count, const char* what) const
    {
        // Checked before the vector is allocated, so a wild size in a header cannot cause a huge
        // allocation. Subtracting after the first test avoids overflow: with 100 bytes in the
        // source, offset 90 and count 20, 20 is compared with the 10 that remain.
        if (offset > Size() || count > Size() - offset)
            Fail(std::string("The file is truncated: ") + what + " lies outside it.");
        std::vector<uint8_t> bytes(count);
        Read(offset, bytes.data(), count, what);
        return bytes;
    }

    uint64_t Number(uint64_t offset, size_t count, bool littleEndian, const char* what) const
    {
        // The buffer sets the limit for `count`: at most eight bytes.
        uint8_t bytes[8];
        Read(offset, bytes, count, what);
        return Decode(bytes, count, littleEndian);
    }
    uint16_t U16(uint64_t offset, const char* what, bool littleEndian = true) const
    {
        return static_cast<uint16_t>(Number(offset, 2, littleEndian, what));
    }
    uint32_t U32(uint64_t offset, const char* what, bool littleEndian = true) const
    {
        return static_cast<uint32_t>(Number(offset, 4, littleEndian, what));
    }
    uint64_t U64(uint64_t offset, const char* what, bool littleEndian = true) const
    {
        return Number(offset, 8, littleEndian, what);
    }
};

// Only views the memory. The caller's bytes must stay alive and unchanged in size for as long as
// the source is used.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::span<const uint8_t> bytes)
        : m_bytes(bytes)
    {
    }
    uint64_t Size() const override { return m_bytes.size(); }
    bool ReadAt(uint64_t offset, void* target, size_t count) const override
    {
        // The offset is tested first because the subtraction is unsigned and would wrap if the
        // offset lay beyond the end.
        if (offset > m_bytes.size() || count > m_bytes.size() - offset)
            return false;
        // An empty span may have a null data pointer, which memcpy must not be given even for zero
        // bytes.
        if (count > 0)
            std::memcpy(target, m_bytes.data() + offset, count);
        return true;
    }

private:
    std::span<const uint8_t> m_bytes;
};

// Reads a regular file piece by piece, so a large program is never loaded whole.
class FileSource : public ByteSource {
public:
    explicit FileSource(const std::string& path)
    {
        // Non-blocking, so that opening a FIFO cannot hang; it is refused below.
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (m_fd < 0)
            Fail("Cannot open the file \"" + path + "\": " + std::strerror(errno) + ".");
        struct stat info {};
        // The size and positioned reads are dependable only for regular files, so anything else is
        // refused. The descriptor is closed by hand because the destructor does not run when a
        // constructor throws.
        if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(m_fd);
            Fail("\"" + path + "\" is not a regular file.");
        }
        // Taken once. Later range checks use this value, and a file that shrinks afterwards is
        // caught by the short read in ReadAt.
        m_size = static_cast<uint64_t>(info.st_size);
    }
    ~FileSource() override { ::close(m_fd); }
    // A copy would hold the same descriptor, and both destructors would close it.
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    uint64_t Size() const override { return m_size; }
    bool ReadAt(uint64_t offset, void* target, size_t count) const override
    {
        if (offset > m_size || count > m_size - offset)
            return false;
        auto* out = static_cast<uint8_t*>(target);
        while (count > 0) {
            // pread takes the position as an argument and leaves the descriptor's own offset
            // alone, so reads can come in any order. It may deliver fewer bytes than asked for,
            // hence the loop.
            const ssize_t got = ::pread(m_fd, out, count, static_cast<off_t>(offset));
            // A signal interrupted the call before anything was read, so the same request is
            // simply repeated.
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false; // read error, or the file shrank while we read it
            out += got;
            offset += static_cast<uint64_t>(got);
            count -= static_cast<size_t>(got);
        }
        return true;
    }

private:
    int m_fd = -1;
    uint64_t m_size = 0;
};

// Uses only ReadAt, so a source too short for a header yields a kind instead of an exception.
ExecutableKind DetectKind(const ByteSource& source)
{
    uint8_t head[4] {};
    // Two bytes are enough to recognise "MZ", so a source shorter than four bytes can still be
    // classed as Dos.
    if (!source.ReadAt(0, head, 2))
        return ExecutableKind::None;
    if (head[0] == 'M' && head[1] == 'Z') {
        uint8_t offset[4];
        uint8_t signature[4];
        // The four bytes at 0x3C give the offset of the PE signature. If they are absent, point
        // outside the source or lead to something else, the program counts as a plain DOS one.
        if (source.ReadAt(0x3C, offset, 4)
            && source.ReadAt(Decode(offset, 4, true), signature, 4)
            && std::memcmp(signature, "PE\0\0", 4) == 0)
            return ExecutableKind::Pe;
        return ExecutableKind::Dos;
    }
    if (source.ReadAt(0, head, 4) && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
        return ExecutableKind::Elf;
    return ExecutableKind::None;
}

// ---- PE files: the version resource (type 16) in the resource directory -------------------

struct PeSection {
    uint32_t VirtualAddress = 0;
    uint32_t VirtualSize = 0;
    uint32_t RawSize = 0;
    uint32_t RawOffset = 0;
};

// VersionBlock first fills the section list and the place of the resource directory; Directory,
// ReadResource and FileOffset depend on these and must not run earlier. The source is held by
// reference and has to outlive the image.
class PeImage {
public:
    explicit PeImage(const ByteSource& source)
        : m_source(source)
    {
    }

    // Walks the three directory levels, type, name and language, to the data entry that describes
    // the block. A level or table that is absent means there is no version resource and gives
    // nullopt, whereas contradictory offsets throw.
    std::optional<std::vector<uint8_t>> VersionBlock()
    {
        const uint32_t peOffset = m_source.U32(0x3C, "the DOS header");
        uint8_t signature[4];
        if (!m_source.ReadAt(peOffset, signature, 4) || std::memcmp(signature, "PE\0\0", 4) != 0)
            return std::nullopt; // a DOS program, or a format without a resource directory we read

        // Widened to 64 bits, so that a header offset near the 32-bit limit cannot wrap to the
        // start of the file. With the signature at 0x80, the file header is at 0x84 and the
        // optional header, 20 bytes on, at 0x98.
        const uint64_t coff = uint64_t(peOffset) + 4;
        const uint16_t sectionCount = m_source.U16(coff + 2, "the file header");
        const uint16_t optionalSize = m_source.U16(coff + 16, "the file header");
        const uint64_t optional = coff + 20;
        const uint16_t magic = m_source.U16(optional, "the optional header");
        uint32_t countField = 0;
        uint32_t directories = 0;
        // The two layouts differ in the width of some fields, which moves the data directories. In
        // both, their count is the four bytes just before the first one.
        if (magic == 0x10B) { // PE32
            countField = 92;
            directories = 96;
        } else if (magic == 0x20B) { // PE32+
            countField = 108;
            directories = 112;
        } else {
            Fail("The PE file has an optional header of unknown kind.");
        }
        constexpr uint32_t kResourceDirectory = 2;
        // The header must reach past the third directory entry of eight bytes: 96 + 24 = 120 bytes
        // for PE32, 112 + 24 = 136 for PE32+. A shorter one has no resource entry to read.
        if (optionalSize < directories + 8 * (kResourceDirectory + 1))
            return std::nullopt;
        // The count must exceed the index, so at least three directories have to be declared.
        if (m_source.U32(optional + countField, "the optional header") <= kResourceDirectory)
            return std::nullopt;
        m_resourceRva = m_source.U32(optional + directories + 8 * kResourceDirectory, "the data directories");
        m_resourceSize = m_source.U32(optional + directories + 8 * kResourceDirectory + 4, "the data directories");
        if (m_resourceRva == 0 || m_resourceSize == 0)
            return std::nullopt;

        // The section table starts after the declared size of the optional header, not after the
        // part read above, since that size can vary. Each section header takes 40 bytes.
        const std::vector<uint8_t> table = m_source.Bytes(optional + optionalSize, size_t(sectionCount) * 40, "the section table");
        for (size_t i = 0; i < sectionCount; ++i) {
            const uint8_t* entry = table.data() + 40 * i;
            // The values follow the member order of PeSection, which puts the address before the
            // virtual size, while the file stores them the other way round. Hence offset 12 comes
            // before offset 8.
            m_sections.push_back({static_cast<uint32_t>(Decode(entry + 12, 4, true)), static_cast<uint32_t>(Decode(entry + 8, 4, true)),
                static_cast<uint32_t>(Decode(entry + 16, 4, true)), static_cast<uint32_t>(Decode(entry + 20, 4, true))});
        }

        constexpr uint32_t kVersionType = 16;
        constexpr uint32_t kVersionName = 1;
        const std::vector<Entry> types = Directory(0);
        // An entry that goes by a string has the high bit set in Name, so it cannot be mistaken
        // for type 16.
        const auto type = std::find_if(types.begin(), types.end(), [](const Entry& e) { return e.Name == kVersionType; });
        if (type == types.end())
            return std::nullopt;
        const std::vector<Entry> names = Directory(SubdirectoryOf(*type));
        if (names.empty())
            return std::nullopt;
        // The platform asks for the resource named 1; a file without it still has its first one.
        auto name = std::find_if(names.begin(), names.end(), [](const Entry& e) { return e.Name == kVersionName; });
        if (name == names.end())
            name = names.begin();
        const std::vector<Entry> languages = Directory(SubdirectoryOf(*name));
        if (languages.empty())
            return std::nullopt;
        // The first language is taken whatever it is. Its target must be a data entry here; the
        // flag would mean a fourth level.
        if (languages.front().Target & kSubdirectoryFlag)
            Fail("The version resource has more directory levels than a resource can have.");

        uint8_t dataEntry[16];
        ReadResource(languages.front().Target, dataEntry, sizeof dataEntry);
        // Unlike the offsets inside the directory, this address counts from the image base, so it
        // goes to FileOffset directly and the block need not lie inside the resource directory's
        // range.
        const uint32_t dataRva = static_cast<uint32_t>(Decode(dataEntry, 4, true));
        const uint32_t dataSize = static_cast<uint32_t>(Decode(dataEntry + 4, 4, true));
        // Six bytes are the header of a version structure: length, value length and type.
        if (dataSize < 6)
            Fail("The version resource is truncated.");
        // The claimed size is cut before the allocation and the range check: a data entry claiming
        // 70000 bytes yields 65535.
        const size_t count = std::min<size_t>(dataSize, kMaxBlockSize);
        std::vector<uint8_t> block(count);
        m_source.Read(FileOffset(dataRva, count), block.data(), count, "the version resource");
        return block;
    }

private:
    static constexpr uint32_t kSubdirectoryFlag = 0x80000000u;

    struct Entry {
        uint32_t Name = 0; // an identifier, or a string offset with the high bit set
        uint32_t Target = 0; // a subdirectory (high bit set) or a data entry, from the directory start
    };

    // Strips the flag so that the rest can serve as an offset for Directory.
    uint32_t SubdirectoryOf(const Entry& entry) const
    {
        if (!(entry.Target & kSubdirectoryFlag))
            Fail("The resource directory is malformed: a data entry stands where a directory belongs.");
        return entry.Target & ~kSubdirectoryFlag;
    }

    // The file offset of `count` bytes at `rva`, which must lie in the raw data of one section.
    uint64_t FileOffset(uint32_t rva, size_t count) const
    {
        for (const PeSection& section : m_sections) {
            // Either size can be the larger one: raw data is padded to the file alignment, and
            // memory can extend past what is stored. With a virtual size of 0x1000 and a raw size
            // of 0x200, an address 0x300 into the section belongs to it, but fails below because
            // no bytes are stored there.
            const uint32_t extent = std::max(section.VirtualSize, section.RawSize);
            if (rva < section.VirtualAddress || rva - section.VirtualAddress >= extent)
                continue;
            // Held in 64 bits so that adding the count cannot wrap.
            const uint64_t inside = rva - section.VirtualAddress;
            if (inside + count > section.RawSize)
                Fail("Resource data lies outside the stored part of its section.");
            return uint64_t(section.RawOffset) + inside;
        }
        Fail("Resource data lies outside every section of the file.");
    }

    // Bytes of the resource directory, `offset` counted from its start.
    void ReadResource(uint32_t offset, void* target, size_t count) const
    {
        // Keeps directory reads within the size the data directory declares, even where the
        // section holds more.
        if (offset > m_resourceSize || count > m_resourceSize - offset)
            Fail("The resource directory points outside itself.");
        // FileOffset takes a 32-bit address, so the sum is tested in 64 bits before it is
        // narrowed.
        if (uint64_t(m_resourceRva) + offset > 0xFFFFFFFFu)
            Fail("The resource directory lies outside the address space of the program.");
        m_source.Read(FileOffset(m_resourceRva + offset, count), target, count, "the resource directory");
    }

    std::vector<Entry> Directory(uint32_t offset) const
    {
        uint8_t header[16];
        ReadResource(offset, header, sizeof header);
        // Entries with string names are counted at 12 and those with numbers at 14, and both kinds
        // follow the header as one array. One named and two numbered entries make 3, or 24 bytes.
        const size_t count = size_t(Decode(header + 12, 2, true)) + size_t(Decode(header + 14, 2, true));
        std::vector<uint8_t> raw(count * 8);
        // Adding 16 cannot wrap, since reading the header has shown that offset + 16 lies within
        // the directory.
        if (count > 0)
            ReadResource(offset + 16, raw.data(), raw.size());
        std::vector<Entry> entries(count);
        for (size_t i = 0; i < count; ++i)
            entries[i] = {static_cast<uint32_t>(Decode(&raw[8 * i], 4, true)), static_cast<uint32_t>(Decode(&raw[8 * i + 4], 4, true))};
        return entries;
    }

    const ByteSource& m_source;
    std::vector<PeSection> m_sections;
    uint32_t m_resourceRva = 0;
    uint32_t m_resourceSize = 0;
};

// ---- ELF files: the section our build puts the block in -------------------------------------

struct ElfSection {
    uint32_t Name = 0;
    uint32_t Type = 0;
    uint64_t Offset = 0;
    uint64_t Size = 0;
    uint32_t Link = 0;
};

// Searches the section table for the name QV_VERSION_SECTION. The first section of that name
// decides the result, and the table's position and extent are checked before the search begins.
std::optional<std::vector<uint8_t>> ElfVersionBlock(const ByteSource& source)
{
    uint8_t ident[16];
    source.Read(0, ident, sizeof ident, "the ELF header");
    if (ident[4] != 1 && ident[4] != 2)
        Fail("The ELF file has an unknown class.");
    if (ident[5] != 1 && ident[5] != 2)
        Fail("The ELF file has an unknown byte order.");
    // These two flags steer the rest of the function: `wide` picks the field offsets and widths of
    // the 64-bit layout, `little` the byte order of every number read.
    const bool wide = ident[4] == 2;
    const bool little = ident[5] == 1;

    const uint64_t tableOffset = wide ? source.U64(0x28, "the ELF header", little) : source.U32(0x20, "the ELF header", little);
    const uint16_t entrySize = source.U16(wide ? 0x3A : 0x2E, "the ELF header", little);
    // Wider than the 16-bit field because the count may be replaced by the 64-bit size from
    // section 0.
    uint64_t count = source.U16(wide ? 0x3C : 0x30, "the ELF header", little);
    uint32_t namesIndex = source.U16(wide ? 0x3E : 0x32, "the ELF header", little);
    if (tableOffset == 0)
        return std::nullopt; // no section table, so no version section
    // Longer entries are accepted, since the table is stepped through by entrySize while fields
    // are read at fixed offsets. The test also rules out zero, by which the count check below
    // would divide.
    if (entrySize < (wide ? 64 : 40))
        Fail("The ELF section headers are too short.");

    // Reads one section header. It does not compare the index with the section count, so callers
    // keep it in range; a read outside the file still throws.
    const auto section = [&](uint64_t index) {
        const uint64_t at = tableOffset + index * entrySize;
        ElfSection s;
        s.Name = source.U32(at, "the section table", little);
        s.Type = source.U32(at + 4, "the section table", little);
        if (wide) {
            s.Offset = source.U64(at + 0x18, "the section table", little);
            s.Size = source.U64(at + 0x20, "the section table", little);
            s.Link = source.U32(at + 0x28, "the section table", little);
        } else {
            s.Offset = source.U32(at + 0x10, "the section table", little);
            s.Size = source.U32(at + 0x14, "the section table", little);
            s.Link = source.U32(at + 0x18, "the section table", little);
        }
        return s;
    };

    // Must come before the count check, whose subtraction would otherwise wrap.
    if (tableOffset > source.Size())
        Fail("The ELF section table lies outside the file.");
    // Files with very many sections keep the count and the name table's index in section 0.
    if (count == 0 || namesIndex == 0xFFFF) {
        const ElfSection first = section(0);
        // Only the field holding its marker value is replaced. A stored count of 0 with a section
        // 0 size of 70000 means 70000 sections, while an ordinary name index stays as it is.
        if (count == 0)
            count = first.Size;
        if (namesIndex == 0xFFFF)
            namesIndex = first.Link;
    }
    // Dividing the remaining space avoids a product that could overflow. In a file of 10000 bytes
    // with the table at 9000 and entries of 64 bytes, 15 entries fit and a count of 16 is refused.
    if (count > kMaxElfSections || count > (source.Size() - tableOffset) / entrySize)
        Fail("The ELF section table lies outside the file.");
    if (namesIndex >= count)
        Fail("The ELF section name table is missing.");

    const ElfSection names = section(namesIndex);
    if (names.Offset > source.Size() || names.Size > source.Size() - names.Offset)
        Fail("The ELF section name table lies outside the file.");
    static constexpr char kName[] = QV_VERSION_SECTION; // compared with its terminating zero
    for (uint64_t i = 0; i < count; ++i) {
        const ElfSection candidate = section(i);
        // The name and its zero must fit in the rest of the name table. Testing the offset first
        // keeps the subtraction from wrapping; a section whose name cannot fit is passed over, not
        // treated as an error.
        if (candidate.Name >= names.Size || names.Size - candidate.Name < sizeof kName)
            continue;
        char name[sizeof kName];
        if (!source.ReadAt(names.Offset + candidate.Name, name, sizeof name))
            Fail("The ELF section name table lies outside the file.");
        // Including the zero makes the match exact: a longer name with the same beginning differs
        // at that byte.
        if (std::memcmp(name, kName, sizeof kName) != 0)
            continue;
        constexpr uint32_t kNoBits = 8;
        // A section of this type takes no space in the file, so its offset and size describe
        // nothing that could be read.
        if (candidate.Type == kNoBits || candidate.Size == 0)
            return std::nullopt;
        return source.Bytes(candidate.Offset, static_cast<size_t>(std::min<uint64_t>(candidate.Size, kMaxBlockSize)), "the version section");
    }
    return std::nullopt;
}

// Shared by the file and memory entry points. A recognised program without a block gives nullopt,
// but data that is no program at all is an error.
std::optional<std::vector<uint8_t>> VersionBlockOf(const ByteSource& source)
{
    switch (DetectKind(source)) {
    case ExecutableKind::Pe:
        return PeImage(source).VersionBlock();
    case ExecutableKind::Dos:
        return std::nullopt; // a DOS program has no resource directory
    case ExecutableKind::Elf:
        return ElfVersionBlock(source);
    case ExecutableKind::None:
        break;
    }
    Fail("The file is neither a PE nor an ELF program.");
}

// ---- The block ------------------------------------------------------------------------------

size_t Align4(size_t offset) { return (offset + 3) & ~size_t(3); }

// Parses by recursion: Node reads a header, key and value, then calls itself for each structure in
// the remaining bytes. Nodes receive copies of their values, so the result does not depend on the
// viewed bytes once parsing is over.
class BlockParser {
public:
    explicit BlockParser(std::span<const uint8_t> bytes)
        : m_bytes(bytes)
    {
    }

    // The structure at `start`, which must end by `limit`. Offsets count from the block's start,
    // which is where the 32-bit alignment of its structures is measured from.
    VersionNode Node(size_t start, size_t limit, int depth) const
    {
        // Bounds the recursion, so nested data cannot exhaust the stack. The root has depth 0 and
        // depth 16 is still accepted.
        if (depth > kMaxDepth)
            Fail("The version block is nested too deeply.");
        // `start` must not exceed `limit`, as the difference is unsigned. Parse begins at 0, and
        // the child loop tests this before it recurses.
        if (limit - start < 6)
            Fail("The version block is truncated.");
        // The length covers the whole structure with its header, key, value and children; the
        // value length covers the value alone.
        const size_t length = U16(start);
        const size_t valueLength = U16(start + 2);
        const uint16_t type = U16(start + 4);
        if (length < 6)
            Fail("A structure of the version block is shorter than its header.");
        if (length > limit - start)
            Fail("A structure of the version block extends beyond its container.");
        if (type > 1)
            Fail("A structure of the version block has a value of unknown type.");
        const size_t end = start + length;

        VersionNode node;
        node.IsText = type == 1;
        size_t position = start + 6;
        // Reads UTF-16 units up to the terminating zero, never past this structure's end.
        // `position` starts no later than `end` because the length is at least 6, and each step
        // first checks that two bytes remain.
        for (;;) {
            if (end - position < 2)
                Fail("A key of the version block has no terminating zero.");
            const char16_t c = static_cast<char16_t>(U16(position));
            position += 2;
            if (c == 0)
                break;
            node.Key.push_back(c);
        }

        // The value is aligned to four bytes, but a structure without one may stop right after its
        // key. For a one-letter key at offset 0, the key ends at 10 and the value would start at
        // 12; if the length is 10, the minimum keeps it at 10.
        const size_t valueStart = std::min(Align4(position), end);
        // A text's length is counted in UTF-16 units, so 5 means 10 bytes; a binary value's length
        // is already in bytes.
        size_t valueSize = node.IsText ? 2 * valueLength : valueLength;
        if (valueSize > end - valueStart) {
            // Some writers count a text's length in bytes; the text still ends at its zero.
            if (!node.IsText)
                Fail("A value of the version block extends beyond its structure.");
            // The value now takes all that is left, so the child position below reaches the end
            // and this node gets no children.
            valueSize = end - valueStart;
        }
        node.Value.assign(m_bytes.begin() + valueStart, m_bytes.begin() + valueStart + valueSize);

        size_t child = Align4(valueStart + valueSize);
        // Alignment can carry `child` past `end`, so that is tested before the unsigned
        // subtraction. Fewer than six bytes cannot hold another header and are ignored.
        while (child < end && end - child >= 6) {
            const size_t childLength = U16(child);
            if (childLength == 0)
                break; // zero padding after the last structure
            node.Children.push_back(Node(child, end, depth + 1));
            // A structure's length leaves out the padding behind it: a child at 40 with length 30
            // ends at 70, and the next starts at 72. Node has already refused lengths below 6 or
            // beyond `end`, so the loop always moves forward.
            child = Align4(child + childLength);
        }
        return node;
    }

private:
    uint16_t U16(size_t offset) const { return static_cast<uint16_t>(Decode(m_bytes.data() + offset, 2, true)); }

    std::span<const uint8_t> m_bytes;
};

char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

// The sizes are compared first because std::equal reads as many units from `b` as `a` has. Letters
// outside ASCII have to match exactly.
bool SameKey(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return FoldAscii(x) == FoldAscii(y); });
}

}

VersionBlock VersionBlock::Parse(std::span<const uint8_t> bytes)
{
    if (bytes.size() < 6)
        Fail("The version block is truncated.");
    VersionBlock block;
    block.m_root = BlockParser(bytes).Node(0, bytes.size(), 0);
    // Compared exactly, unlike the keys in Find. This is what tells a version block from other
    // data that happens to have a plausible structure.
    if (block.m_root.Key != u"VS_VERSION_INFO")
        Fail("The data is not a version block.");
    return block;
}

// Goes down one level for each piece between backslashes. Empty pieces are skipped, so an empty
// path also gives the root, and leading or doubled separators do no harm. The pointer refers into
// this block and is valid only while the block exists unchanged.
const VersionNode* VersionBlock::Find(std::string_view path) const
{
    const VersionNode* node = &m_root;
    size_t position = 0;
    while (position < path.size()) {
        size_t next = path.find('\\', position);
        if (next == std::string_view::npos)
            next = path.size();
        const std::u16string key = Utf8ToUtf16(path.substr(position, next - position));
        // After the last piece this is one past the path's size, which ends the loop.
        position = next + 1;
        if (key.empty())
            continue;
        const auto child = std::find_if(node->Children.begin(), node->Children.end(), [&](const VersionNode& n) { return SameKey(n.Key, key); });
        if (child == node->Children.end())
            return nullptr;
        node = &*child;
    }
    return node;
}

// Reads the value bytes as text without looking at IsText. A node that exists with an empty value
// gives an empty string, which callers can tell from a missing path.
std::optional<std::u16string> VersionBlock::QueryString(std::string_view path) const
{
    const VersionNode* node = Find(path);
    if (!node)
        return std::nullopt;
    std::u16string text;
    // Takes whole units only, so an odd last byte is dropped: five bytes give at most two
    // characters.
    for (size_t i = 0; i + 1 < node->Value.size(); i += 2) {
        const char16_t c = static_cast<char16_t>(node->Value[i] | (node->Value[i + 1] << 8));
        if (c == 0)
            break;
        text.push_back(c);
    }
    return text;
}

std::optional<FixedFileInfo> VersionBlock::FixedInfo() const
{
    const std::vector<uint8_t>& value = m_root.Value;
    // Thirteen fields of four bytes make 52. Extra bytes in a longer value are ignored.
    if (value.size() < 52)
        return std::nullopt;
    uint32_t fields[13];
    for (size_t i = 0; i < 13; ++i)
        fields[i] = static_cast<uint32_t>(Decode(value.data() + 4 * i, 4, true));
    if (fields[0] != 0xFEEF04BD)
        return std::nullopt;
    // Positional, so the order of the members in FixedFileInfo has to stay the order of the stored
    // fields.
    return FixedFileInfo {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6],
        fields[7], fields[8], fields[9], fields[10], fields[11], fields[12]};
}

std::vector<uint32_t> VersionBlock::Translations() const
{
    std::vector<uint32_t> result;
    if (const VersionNode* node = Find("\\VarFileInfo\\Translation")) {
        // Each entry takes four bytes and an incomplete one at the end is left out, so ten bytes
        // give two entries. The bytes 09 04 E4 04 become 0x04E40409, language 0x0409 and code page
        // 0x04E4.
        for (size_t i = 0; i + 4 <= node->Value.size(); i += 4)
            result.push_back(static_cast<uint32_t>(Decode(node->Value.data() + i, 4, true)));
    }
    return result;
}

ExecutableKind DetectExecutableKind(std::span<const uint8_t> image)
{
    return DetectKind(MemorySource(image));
}

ExecutableKind ExecutableKindOfFile(const std::string& path)
{
    // The FileSource constructor throws for a path that cannot be opened or is not a regular file.
    // Here that only means no recognised program; exceptions of other types still reach the
    // caller.
    try {
        return DetectKind(FileSource(path));
    } catch (const VersionInfoError&) {
        return ExecutableKind::None;
    }
}

std::optional<std::vector<uint8_t>> ReadVersionBlock(const std::string& path)
{
    // The temporary source lives until the call has finished, so the file is open for the whole
    // search and closed on return. The returned bytes are a copy of their own.
    return VersionBlockOf(FileSource(path));
}

std::optional<std::vector<uint8_t>> FindVersionBlock(std::span<const uint8_t> image)
{
    return VersionBlockOf(MemorySource(image));
}

}
