/*
 * Tests that a version block is found in PE and ELF images, parsed into a tree and queried by
 * path, and that blocks built from a spec read back unchanged. Most tests take known-good bytes,
 * from a data file, MakeElf or BuildVersionBlock, patch them at computed offsets with Put16 and
 * Put32, and expect a block, no block or VersionInfoError. LayoutOf finds the offsets in PE files;
 * ELF and block offsets are worked out from the layout the test itself builds. The sweeps over
 * truncated and altered bytes check only that nothing but VersionInfoError comes out, not which
 * result is reached. The helpers index without bounds checks, so offsets must be taken from intact
 * bytes before any damage is done.
 */
#include "platform/VersionBlockWriter.h"
#include "platform/VersionInfo.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

using namespace qv;

namespace {

// The closing slash lets a file name be appended directly, and makes the constant itself usable as
// the path of a directory.
const std::string kDataDir = QV_TEST_DATA "/platform/version/";

// A file that can't be opened gives an empty vector instead of an error, so a missing data file
// only shows in what the caller does with the bytes.
std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads little-endian whatever the host, and needs at + 3 to be inside the vector. The top byte is
// cast first because as a promoted int a value of 0x80 or more would be shifted into the sign bit.
uint32_t Get32(const std::vector<uint8_t>& bytes, size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) | (uint32_t(bytes[at + 3]) << 24);
}
// Overwrites two bytes in place, low byte first; the vector never grows, so both must exist
// already.
void Put16(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    bytes[at] = value & 0xFF;
    bytes[at + 1] = value >> 8;
}
// Writes the low half first, so 0x7FFFFFF0 is stored as F0 FF FF 7F.
void Put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    Put16(bytes, at, value & 0xFFFF);
    Put16(bytes, at + 2, value >> 16);
}

// Whatever the bytes hold, reading them either succeeds or fails with VersionInfoError.
void ExpectCleanOutcome(std::span<const uint8_t> image)
{
    // The values are discarded because only the way out matters: any other exception type leaves
    // the function and fails the calling test.
    try {
        // An image in which no block is found counts as a clean outcome too, and skips the
        // parsing.
        if (std::optional<std::vector<uint8_t>> block = FindVersionBlock(image)) {
            const VersionBlock parsed = VersionBlock::Parse(*block);
            parsed.FixedInfo();
            parsed.Translations();
            parsed.QueryString("\\StringFileInfo\\040504e2\\FileVersion");
        }
    } catch (const VersionInfoError&) {
    }
}

// The same check without a container around the block, so the damaged bytes reach the parser
// directly instead of being turned away by the PE or ELF reader.
void ExpectCleanBlockOutcome(std::span<const uint8_t> bytes)
{
    try {
        const VersionBlock parsed = VersionBlock::Parse(bytes);
        parsed.FixedInfo();
        parsed.Translations();
        parsed.QueryString("\\StringFileInfo\\040504e2\\FileVersion");
    } catch (const VersionInfoError&) {
    }
}

// The block our own test program carries, in the section where the build puts the program's.
constexpr VersionString kOwnStrings[] = {
    {u"FileVersion", u"9.8.7.6"},
    {u"ProductName", u"Quorvix tests"},
};
// Names no language or code page, yet the tests find its strings under 040504e2, so they depend on
// the spec's defaults.
constexpr VersionBlockSpec kOwnSpec {
    .FileVersion = {9, 8, 7, 6},
    .ProductVersion = {9, 8, 0, 0},
    .Strings = kOwnStrings,
};
// Puts the block into this test binary; a later test reads the running executable and compares
// what it finds with qvEmbeddedVersionBlock.
QV_EMBED_VERSION_BLOCK(kOwnSpec);

// Letters outside ASCII show whether text survives as UTF-16. The array has static storage, so
// specs returned from CzechSpec can be used after that function ends.
constexpr VersionString kCzechStrings[] = {
    {u"CompanyName", u"Zkušební dílna"},
    {u"FileVersion", u"1.2.3.4"},
    {u"LegalCopyright", u"© 2026"},
};

// Returned by value, so a test can switch parts of its own copy off without affecting the others.
// The flags value is one that a later test looks for after the round trip.
VersionBlockSpec CzechSpec()
{
    VersionBlockSpec spec;
    spec.FileVersion = {1, 2, 3, 4};
    spec.FileFlags = 0x21;
    spec.Strings = kCzechStrings;
    return spec;
}

// Locations in a PE file, found through its own headers.
struct PeLayout {
    size_t Optional = 0; // the optional header
    // An entry is 8 bytes, the directory's address and then its size at +4; the malformed cases
    // patch either one.
    size_t ResourceEntry = 0; // the resource entry of the data directories
    // Stays 0 if no section starts exactly at the resource directory's address.
    size_t Resources = 0; // the file offset of the resource directory
    // The entry holds the address of the version data, then its size at +4. It describes the data
    // and is not the data itself.
    size_t VersionData = 0; // the file offset of the version resource's data entry
};

// Follows the headers without checking them, so it must be given an intact image that has a
// version resource. The offsets then hold for any copy of that image, damaged or not.
PeLayout LayoutOf(const std::vector<uint8_t>& image)
{
    PeLayout layout;
    // The field at 0x3C holds the offset of the PE signature, whose 4 bytes are skipped to reach
    // the COFF header.
    const size_t coff = Get32(image, 0x3C) + 4;
    // The COFF header is 20 bytes, so tests can step back from here: Optional - 18 is the section
    // count and Optional - 4 the optional header's size.
    layout.Optional = coff + 20;
    // The magic number is 0x020B for PE32+ and 0x010B for PE32, stored low byte first.
    const bool wide = image[layout.Optional] == 0x0B && image[layout.Optional + 1] == 0x02;
    // The data directories start 112 bytes into a PE32+ optional header and 96 into a PE32 one.
    // Resources are the third entry, so two entries of 8 bytes are skipped.
    layout.ResourceEntry = layout.Optional + (wide ? 112 : 96) + 16;
    const uint32_t resourceRva = Get32(image, layout.ResourceEntry);
    // The section table follows the optional header, whose length is read from the COFF header
    // because it differs between files.
    const size_t sections = layout.Optional + (image[coff + 16] | (image[coff + 17] << 8));
    // Takes only the low byte of the count, which is enough for files with fewer than 256
    // sections.
    const size_t sectionCount = image[coff + 2];
    // A section header is 40 bytes, with the virtual address at +12 and the file offset at +20.
    // Since the resource directory is expected at the very start of its section, that section's
    // file offset is the directory's.
    for (size_t i = 0; i < sectionCount; ++i) {
        const size_t at = sections + 40 * i;
        if (Get32(image, at + 12) == resourceRva)
            layout.Resources = Get32(image, at + 20);
    }
    // Type directory, its one entry (version), the name directory's entry, the language's.
    const size_t names = layout.Resources + (Get32(image, layout.Resources + 20) & 0x7FFFFFFF);
    // A directory is a 16-byte header followed by 8-byte entries, so the first entry's offset
    // field is at 16 + 4 = 20. Its high bit marks a subdirectory and has to be masked off before
    // the rest is used as an offset.
    const size_t languages = layout.Resources + (Get32(image, names + 20) & 0x7FFFFFFF);
    // At the language level the entry leads to a data entry and not to another directory, so there
    // is no high bit to mask.
    layout.VersionData = layout.Resources + Get32(image, languages + 20);
    return layout;
}

// ---- A minimal ELF file: header, section contents, section table -----------------------------

struct ElfSpec {
    bool Wide = true;
    bool Little = true;
    // Written in this order. MakeElf adds the empty first section and the name table itself, so
    // neither belongs here.
    std::vector<std::pair<std::string, std::vector<uint8_t>>> Sections;
};

// Lays out the header, the section contents back to back and then the section table, and fills in
// the header fields last, when the table's place is known. One section in the spec gives three
// table entries: the empty one, the section and the name table.
std::vector<uint8_t> MakeElf(const ElfSpec& spec)
{
    // The header's room, 64 bytes or 52, is taken at once so that out.size() is the true file
    // offset of whatever is appended next.
    std::vector<uint8_t> out(spec.Wide ? 64 : 52, 0);
    // Stores a value in the file's byte order into bytes that already exist. For 0x0102 in two
    // bytes, big-endian puts 02 at at + 1 and 01 at at; little-endian does the reverse.
    const auto put = [&](size_t at, uint64_t value, size_t size) {
        for (size_t i = 0; i < size; ++i)
            out[at + (spec.Little ? i : size - 1 - i)] = static_cast<uint8_t>(value >> (8 * i));
    };
    out[0] = 0x7F;
    out[1] = 'E';
    out[2] = 'L';
    out[3] = 'F';
    out[4] = spec.Wide ? 2 : 1;
    out[5] = spec.Little ? 1 : 2;
    out[6] = 1;

    // The name table begins with a zero byte, so name offset 0, which the empty first section has,
    // means no name.
    std::string names(1, '\0');
    struct Placed {
        uint32_t Name;
        uint64_t Offset;
        uint64_t Size;
    };
    std::vector<Placed> placed;
    for (const auto& [name, data] : spec.Sections) {
        // Both offsets are the sizes before anything is added, so this has to come before the name
        // and the data are appended.
        placed.push_back({uint32_t(names.size()), out.size(), data.size()});
        names += name + '\0';
        out.insert(out.end(), data.begin(), data.end());
    }
    const uint32_t namesName = uint32_t(names.size());
    names += ".shstrtab";
    names += '\0';
    // The name table lists its own name, so its size is only final now. It is placed last, which
    // the type and the index written below rely on.
    placed.push_back({namesName, out.size(), names.size()});
    out.insert(out.end(), names.begin(), names.end());

    const size_t entrySize = spec.Wide ? 64 : 40;
    const size_t table = out.size();
    // One more entry than there are placed sections: the first stays all zero, as ELF requires,
    // and placed[i] goes to entry i + 1.
    out.resize(table + entrySize * (placed.size() + 1), 0);
    for (size_t i = 0; i < placed.size(); ++i) {
        const size_t at = table + entrySize * (i + 1);
        put(at, placed[i].Name, 4);
        put(at + 4, i + 1 == placed.size() ? 3 : 1, 4); // string table, or program data
        // The fields move because flags and address take 8 bytes each in the 64-bit form and 4 in
        // the 32-bit one.
        if (spec.Wide) {
            put(at + 0x18, placed[i].Offset, 8);
            put(at + 0x20, placed[i].Size, 8);
        } else {
            put(at + 0x10, placed[i].Offset, 4);
            put(at + 0x14, placed[i].Size, 4);
        }
    }
    // Offset of the section table, size of an entry, number of entries, index of the name table.
    // With two sections in the spec, placed holds three, so the count is 4 and the name table is
    // entry 3.
    if (spec.Wide) {
        put(0x28, table, 8);
        put(0x3A, entrySize, 2);
        put(0x3C, placed.size() + 1, 2);
        put(0x3E, placed.size(), 2);
    } else {
        put(0x20, table, 4);
        put(0x2E, entrySize, 2);
        put(0x30, placed.size() + 1, 2);
        put(0x32, placed.size(), 2);
    }
    return out;
}

}

// ---- Windows PE files -----------------------------------------------------------------------

TEST(VersionInfo, ReadsTheVersionResourceOfPe32AndPe32PlusFiles)
{
    for (const char* name : {"version-pe32.exe", "version-pe32plus.exe"}) {
        SCOPED_TRACE(name);
        const std::string path = kDataDir + name;
        EXPECT_EQ(ExecutableKindOfFile(path), ExecutableKind::Pe);
        const std::optional<std::vector<uint8_t>> bytes = ReadVersionBlock(path);
        ASSERT_TRUE(bytes);
        // Reading through the path and searching the loaded bytes must give the same block.
        EXPECT_EQ(FindVersionBlock(ReadFile(path)), bytes);
        const VersionBlock block = VersionBlock::Parse(*bytes);

        const std::optional<FixedFileInfo> fixed = block.FixedInfo();
        ASSERT_TRUE(fixed);
        EXPECT_EQ(fixed->StrucVersion, 0x00010000u);
        // Each 32-bit half packs two version parts, the first in the high word: 0x00020005 and
        // 0x00010007 are 2.5 and 1.7, the same version as the FileVersion string.
        EXPECT_EQ(fixed->FileVersionMS, 0x00020005u);
        EXPECT_EQ(fixed->FileVersionLS, 0x00010007u);
        EXPECT_EQ(fixed->ProductVersionMS, 0x00020005u);
        EXPECT_EQ(fixed->ProductVersionLS, 0u);
        EXPECT_EQ(fixed->FileFlagsMask, 0x3Fu);
        EXPECT_EQ(fixed->FileFlags, 0x23u);
        EXPECT_EQ(fixed->FileOS, 0x40004u);
        EXPECT_EQ(fixed->FileType, 1u);

        // Czech, code page 1250: the table's key is stored in upper case and found in lower case.
        EXPECT_EQ(block.Translations(), std::vector<uint32_t> {0x04E20405});
        EXPECT_EQ(block.QueryString("\\StringFileInfo\\040504e2\\FileVersion"), u"2.5.1.7");
        EXPECT_EQ(block.QueryString("\\StringFileInfo\\040504E2\\CompanyName"), u"Zkušební dílna");
        EXPECT_EQ(block.QueryString("\\StringFileInfo\\040504e2\\LegalCopyRight"), u"© 2026 Zkušební dílna");
        EXPECT_EQ(block.QueryString("\\StringFileInfo\\040504e2\\protocolVersion"), u"3");
        // A missing string and a missing table both give an empty result, not an exception.
        EXPECT_EQ(block.QueryString("\\StringFileInfo\\040504e2\\Comments"), std::nullopt);
        EXPECT_EQ(block.QueryString("\\StringFileInfo\\04090000\\FileVersion"), std::nullopt);
        // A lone backslash names the root. The assertion stops the test before the next line would
        // dereference a null pointer.
        ASSERT_NE(block.Find("\\"), nullptr);
        EXPECT_EQ(block.Find("\\")->Key, u"VS_VERSION_INFO");
    }
}

TEST(VersionInfo, AProgramWithoutVersionResourceHasNoBlock)
{
    const std::string path = kDataDir + "noversion-pe32plus.exe";
    EXPECT_EQ(ExecutableKindOfFile(path), ExecutableKind::Pe);
    EXPECT_EQ(ReadVersionBlock(path), std::nullopt);

    // A version resource of another type id is not the version resource.
    std::vector<uint8_t> image = ReadFile(kDataDir + "version-pe32plus.exe");
    const PeLayout layout = LayoutOf(image);
    // The id of the first type entry sits right after the 16-byte directory header, and 16 is the
    // version type. Changing only this id leaves the data intact, so the type alone decides the
    // result.
    ASSERT_EQ(Get32(image, layout.Resources + 16), 16u);
    Put32(image, layout.Resources + 16, 17);
    EXPECT_EQ(FindVersionBlock(image), std::nullopt);
}

TEST(VersionInfo, FilesThatAreNotProgramsFailClearly)
{
    // Asking for the kind never throws here, while reading a block from the same path does, be it
    // a text file, a missing file or a directory.
    EXPECT_EQ(ExecutableKindOfFile(kDataDir + "version.rc"), ExecutableKind::None);
    EXPECT_THROW(ReadVersionBlock(kDataDir + "version.rc"), VersionInfoError);
    EXPECT_EQ(ExecutableKindOfFile(kDataDir + "missing.exe"), ExecutableKind::None);
    EXPECT_THROW(ReadVersionBlock(kDataDir + "missing.exe"), VersionInfoError);
    EXPECT_EQ(ExecutableKindOfFile(kDataDir), ExecutableKind::None);
    EXPECT_THROW(ReadVersionBlock(kDataDir), VersionInfoError);

    // Too short to hold the PE offset at 0x3C, so it stays a plain DOS program: a recognised kind
    // without a block, unlike the empty input below, which is an error.
    const std::vector<uint8_t> dos = {'M', 'Z', 0, 0};
    EXPECT_EQ(DetectExecutableKind(dos), ExecutableKind::Dos);
    EXPECT_EQ(FindVersionBlock(dos), std::nullopt);
    EXPECT_EQ(DetectExecutableKind({}), ExecutableKind::None);
    EXPECT_THROW(FindVersionBlock({}), VersionInfoError);
}

TEST(VersionInfo, MalformedPeFilesFailCleanly)
{
    const std::vector<uint8_t> original = ReadFile(kDataDir + "version-pe32plus.exe");
    const PeLayout layout = LayoutOf(original);
    const size_t resourceDirectory = layout.Resources;
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        // The line is drawn by what the damage leaves: if the file no longer looks like PE or
        // claims no resources, there is no block; if it claims resources that can't be followed,
        // reading throws.
        bool throws; // otherwise: no block
    } cases[] = {
        {"PE header offset beyond the file", [](auto& b) { Put32(b, 0x3C, 0xFFFFFFF0); }, false},
        {"PE header offset onto the DOS header", [](auto& b) { Put32(b, 0x3C, 0); }, false},
        {"unknown optional header", [&](auto& b) { Put16(b, layout.Optional, 0x0999); }, true},
        {"too many sections", [&](auto& b) { Put16(b, layout.Optional - 18, 0xFFFF); }, true},
        {"optional header size beyond the file", [&](auto& b) { Put16(b, layout.Optional - 4, 0xFFFF); }, true},
        {"no resource directory", [&](auto& b) { Put32(b, layout.ResourceEntry, 0); }, false},
        {"resource directory outside every section", [&](auto& b) { Put32(b, layout.ResourceEntry, 0x7FFFFFF0); }, true},
        {"resource directory size too small", [&](auto& b) { Put32(b, layout.ResourceEntry + 4, 8); }, true},
        {"huge directory entry count", [&](auto& b) { Put16(b, resourceDirectory + 14, 0xFFFF); }, true},
        {"type entry pointing to data", [&](auto& b) { Put32(b, resourceDirectory + 20, Get32(b, resourceDirectory + 20) & 0x7FFFFFFF); }, true},
        {"type entry pointing outside", [&](auto& b) { Put32(b, resourceDirectory + 20, 0xFFFFFFF0); }, true},
        {"version data outside its section", [&](auto& b) { Put32(b, layout.VersionData, 0x7FFFFFF0); }, true},
        {"version data size beyond the section", [&](auto& b) { Put32(b, layout.VersionData + 4, 0xFFFFFFFF); }, true},
        {"version data too short", [&](auto& b) { Put32(b, layout.VersionData + 4, 2); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so damage doesn't add up and the offsets taken from the
        // original stay right.
        std::vector<uint8_t> image = original;
        c.damage(image);
        if (c.throws)
            EXPECT_THROW(FindVersionBlock(image), VersionInfoError);
        else
            EXPECT_EQ(FindVersionBlock(image), std::nullopt);
    }
}

TEST(VersionInfo, TruncatedOrDamagedPeFilesNeverCrash)
{
    const std::vector<uint8_t> image = ReadFile(kDataDir + "version-pe32.exe");
    // Stops before LayoutOf would index into an empty or tiny vector.
    ASSERT_GT(image.size(), 1000u);
    // A file cut inside its version resource fails as truncated.
    const PeLayout layout = LayoutOf(image);
    // Cuts the file halfway through the 16-byte data entry.
    EXPECT_THROW(FindVersionBlock(std::span(image).first(layout.VersionData + 8)), VersionInfoError);
    const std::u16string rootKey = u"VS_VERSION_INFO";
    // Compares the key's bytes as they lie in memory, which matches the file's UTF-16LE text on a
    // little-endian host.
    const auto block = std::search(image.begin(), image.end(), reinterpret_cast<const uint8_t*>(rootKey.data()),
        reinterpret_cast<const uint8_t*>(rootKey.data() + rootKey.size()));
    ASSERT_NE(block, image.end());
    // The key starts 6 bytes into the block and the fixed information ends at byte 92, so a cut
    // 100 bytes after the key's start falls at byte 106, among the children.
    EXPECT_THROW(FindVersionBlock(std::span(image).first(size_t(block - image.begin()) + 100)), VersionInfoError);

    for (size_t length = 0; length < image.size(); ++length)
        ExpectCleanOutcome(std::span(image).first(length));
    std::vector<uint8_t> damaged = image;
    for (size_t i = 0; i < image.size(); ++i) {
        // Zero, the two values around the sign bit and all ones push lengths, offsets and flag
        // bits to their extremes.
        for (uint8_t value : {0x00, 0x7F, 0x80, 0xFF}) {
            damaged[i] = value;
            ExpectCleanOutcome(damaged);
        }
        // Put back before moving on, so each run differs from the intact file in one byte at most.
        damaged[i] = image[i];
    }
}

// ---- ELF files and our own executable -----------------------------------------------------------

TEST(VersionInfo, OurOwnExecutableCarriesItsEmbeddedBlock)
{
    // Needs the application object to exist already, as Qt takes the path from it.
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    EXPECT_EQ(ExecutableKindOfFile(self), ExecutableKind::Elf);
    const std::optional<std::vector<uint8_t>> bytes = ReadVersionBlock(self);
    ASSERT_TRUE(bytes);
    // The section may be longer than the array, so only its beginning is compared; this check
    // keeps std::equal from running past the end.
    ASSERT_GE(bytes->size(), qvEmbeddedVersionBlock.size());
    EXPECT_TRUE(std::equal(qvEmbeddedVersionBlock.begin(), qvEmbeddedVersionBlock.end(), bytes->begin()));

    const VersionBlock block = VersionBlock::Parse(*bytes);
    EXPECT_EQ(block.QueryString("\\StringFileInfo\\040504e2\\FileVersion"), u"9.8.7.6");
    EXPECT_EQ(block.QueryString("\\StringFileInfo\\040504e2\\ProductName"), u"Quorvix tests");
    ASSERT_TRUE(block.FixedInfo());
    EXPECT_EQ(block.FixedInfo()->FileVersionMS, 0x00090008u);
    EXPECT_EQ(block.FixedInfo()->FileVersionLS, 0x00070006u);
}

TEST(VersionInfo, FindsTheVersionSectionInElfFilesOfEveryClassAndByteOrder)
{
    const std::vector<uint8_t> block = BuildVersionBlock(CzechSpec());
    for (bool wide : {false, true}) {
        for (bool little : {false, true}) {
            SCOPED_TRACE(std::string(wide ? "64" : "32") + (little ? " little" : " big"));
            // Another section comes first, so the search has to look past a name that doesn't
            // match.
            const std::vector<uint8_t> elf = MakeElf({wide, little, {{".text", {1, 2, 3}}, {QV_VERSION_SECTION, block}}});
            EXPECT_EQ(DetectExecutableKind(elf), ExecutableKind::Elf);
            EXPECT_EQ(FindVersionBlock(elf), block);
            // A section whose name only begins like ours is another section.
            EXPECT_EQ(FindVersionBlock(MakeElf({wide, little, {{".qv_versions", block}, {".qv_versio", block}}})), std::nullopt);
        }
    }
}

TEST(VersionInfo, MalformedElfFilesFailCleanly)
{
    const std::vector<uint8_t> block = BuildVersionBlock(CzechSpec());
    const std::vector<uint8_t> original = MakeElf({true, true, {{QV_VERSION_SECTION, block}}});
    // Reads the low half of the 64-bit table offset, which is enough for a file this small.
    const size_t table = Get32(original, 0x28);
    // Entries are 64 bytes: the empty one, the version section, then the name table.
    const size_t versionEntry = table + 64;
    const size_t namesEntry = table + 128;
    struct Case {
        const char* what;
        // Put32 changes just the low half of the 8-byte fields, so 0xFFFFFF00 means an offset near
        // 4 GiB. A section count of 0 means that the real count is in the size field of the empty
        // first entry, at table + 0x20. Type 8 marks a section that takes no room in the file,
        // hence no block instead of an error.
        std::function<void(std::vector<uint8_t>&)> damage;
        bool throws;
    } cases[] = {
        {"unknown class", [](auto& b) { b[4] = 3; }, true},
        {"unknown byte order", [](auto& b) { b[5] = 0; }, true},
        {"no section table", [](auto& b) { Put32(b, 0x28, 0); }, false},
        {"section table beyond the file", [](auto& b) { Put32(b, 0x28, 0xFFFFFF00); }, true},
        {"section headers too short", [](auto& b) { Put16(b, 0x3A, 16); }, true},
        {"too many sections", [](auto& b) { Put16(b, 0x3C, 0xFF00); }, true},
        {"name table index out of range", [](auto& b) { Put16(b, 0x3E, 9); }, true},
        {"extended count beyond the file", [&](auto& b) { Put16(b, 0x3C, 0); Put32(b, table + 0x20, 0x7FFFFFFF); }, true},
        {"name table beyond the file", [&](auto& b) { Put32(b, namesEntry + 0x18, 0xFFFFFFF0); }, true},
        {"name offset beyond the name table", [&](auto& b) { Put32(b, versionEntry, 0x7FFFFFFF); }, false},
        {"version section beyond the file", [&](auto& b) { Put32(b, versionEntry + 0x18, 0xFFFFFF00); }, true},
        {"version section longer than the file", [&](auto& b) { Put32(b, versionEntry + 0x20, 0xFFFFFF); }, true},
        {"version section without contents", [&](auto& b) { Put32(b, versionEntry + 4, 8); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> elf = original;
        c.damage(elf);
        if (c.throws)
            EXPECT_THROW(FindVersionBlock(elf), VersionInfoError);
        else
            EXPECT_EQ(FindVersionBlock(elf), std::nullopt);
    }

    for (size_t length = 0; length < original.size(); ++length)
        ExpectCleanOutcome(std::span(original).first(length));
}

// ---- The block ---------------------------------------------------------------------------------

TEST(VersionInfo, WrittenBlocksReadBackAndMatchTheirConstantForm)
{
    // The size has to be a constant because it is the template argument below, so the whole block
    // is built at compile time.
    constexpr size_t size = VersionBlockSize(kOwnSpec);
    constexpr std::array<uint8_t, size> constant = MakeVersionBlock<size>(kOwnSpec);
    const std::vector<uint8_t> runtime = BuildVersionBlock(kOwnSpec);
    // With both ends given, std::equal also fails when the lengths differ.
    EXPECT_TRUE(std::equal(constant.begin(), constant.end(), runtime.begin(), runtime.end()));
    // The block opens with its own total length in bytes as a 16-bit little-endian number.
    EXPECT_EQ(runtime[0] | (runtime[1] << 8), int(runtime.size()));

    const VersionBlock block = VersionBlock::Parse(BuildVersionBlock(CzechSpec()));
    // The language, 0x0405, is in the low word and the code page, 0x04E2 or 1250, in the high one.
    // The string table's key writes them the other way round, as 040504E2.
    EXPECT_EQ(block.Translations(), std::vector<uint32_t> {0x04E20405});
    EXPECT_EQ(block.QueryString("\\StringFileInfo\\040504e2\\CompanyName"), u"Zkušební dílna");
    // A path may lack its leading backslash, double a separator and differ in case from the stored
    // keys.
    EXPECT_EQ(block.QueryString("StringFileInfo\\\\040504E2\\legalcopyright"), u"© 2026");
    ASSERT_EQ(block.Root().Children.size(), 2u);
    EXPECT_EQ(block.Root().Children[0].Children[0].Key, u"040504E2");
    EXPECT_EQ(block.FixedInfo()->FileFlags, 0x21u);

    VersionBlockSpec bare = CzechSpec();
    bare.WithFixedInfo = false;
    bare.WithTranslation = false;
    const VersionBlock without = VersionBlock::Parse(BuildVersionBlock(bare));
    EXPECT_EQ(without.FixedInfo(), std::nullopt);
    EXPECT_TRUE(without.Translations().empty());
    // The strings are still found under the same table key, so lookup doesn't depend on the
    // translation list.
    EXPECT_EQ(without.QueryString("\\StringFileInfo\\040504e2\\FileVersion"), u"1.2.3.4");
}

TEST(VersionInfo, MalformedBlocksFailCleanly)
{
    const std::vector<uint8_t> original = BuildVersionBlock(CzechSpec());
    // The 6-byte header and the key's 16 two-byte units make 38, aligned to 40; the fixed
    // information's 52 bytes end at 92, where the first child starts.
    const size_t stringInfo = 40 + 52; // header and "VS_VERSION_INFO" aligned, fixed information
    struct Case {
        const char* what;
        // A structure starts with three 16-bit fields, its length at 0, value length at 2 and
        // value type at 4, and its key follows at 6. A length of 12 thus leaves room for three
        // letters of the key and no closing zero.
        std::function<void(std::vector<uint8_t>&)> damage;
    } cases[] = {
        {"empty", [](auto& b) { b.clear(); }},
        {"shorter than a header", [](auto& b) { b.resize(5); }},
        {"longer than the bytes", [](auto& b) { Put16(b, 0, uint16_t(b.size() + 1)); }},
        {"cut short", [](auto& b) { b.pop_back(); b.pop_back(); }},
        {"length shorter than a header", [](auto& b) { Put16(b, 0, 4); }},
        {"not a version block", [](auto& b) { b[6] = 'W'; }},
        {"key without its zero", [](auto& b) { Put16(b, 0, 12); }},
        {"unknown value type", [](auto& b) { Put16(b, 4, 7); }},
        {"binary value beyond its structure", [](auto& b) { Put16(b, 2, 0xFFF0); }},
        {"child beyond its parent", [&](auto& b) { Put16(b, stringInfo, 0xFFF0); }},
        {"child shorter than a header", [&](auto& b) { Put16(b, stringInfo, 3); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = original;
        c.damage(bytes);
        EXPECT_THROW(VersionBlock::Parse(bytes), VersionInfoError);
    }

    // Structures nested deeper than any real block, each with an empty key and no value.
    const size_t levels = 40;
    const std::u16string rootKey = u"VS_VERSION_INFO";
    // An empty structure takes 8 bytes, the 6-byte header and the key's zero, so the 40 levels
    // follow the root's 40 bytes in 320 more.
    std::vector<uint8_t> deep(40 + 8 * levels, 0);
    Put16(deep, 0, uint16_t(deep.size()));
    for (size_t i = 0; i < rootKey.size(); ++i)
        Put16(deep, 6 + 2 * i, rootKey[i]);
    // Each length covers the structure and all that come after it, 320, 312 and so on down to 8,
    // which makes each one the child of the one before.
    for (size_t i = 0; i < levels; ++i)
        Put16(deep, 40 + 8 * i, uint16_t(8 * (levels - i)));
    EXPECT_THROW(VersionBlock::Parse(deep), VersionInfoError);
    // Keeps the first 8 levels. The root's length and theirs are then rewritten to fit, 64 down to
    // 8, so that depth is the only difference from the rejected block.
    deep.resize(40 + 8 * 8);
    Put16(deep, 0, uint16_t(deep.size()));
    for (size_t i = 0; i < 8; ++i)
        Put16(deep, 40 + 8 * i, uint16_t(8 * (8 - i)));
    EXPECT_NO_THROW(VersionBlock::Parse(deep));

    std::vector<uint8_t> damaged = original;
    for (size_t i = 0; i < original.size(); ++i) {
        for (uint8_t value : {0x00, 0x01, 0x80, 0xFF}) {
            damaged[i] = value;
            ExpectCleanBlockOutcome(damaged);
        }
        damaged[i] = original[i];
    }
    for (size_t length = 0; length < original.size(); ++length)
        ExpectCleanBlockOutcome(std::span(original).first(length));
}

TEST(VersionInfo, ToleratesTextLengthsInBytesAndZeroPadding)
{
    std::vector<uint8_t> bytes = BuildVersionBlock(CzechSpec());
    // Parsed before the bytes are changed, to compare with below.
    const VersionBlock reference = VersionBlock::Parse(bytes);

    // Some writers count a string's length in bytes; the text still ends at its zero.
    const std::u16string key = u"FileVersion";
    const auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(key.data()),
        reinterpret_cast<const uint8_t*>(key.data() + key.size()));
    ASSERT_NE(at, bytes.end());
    // The key lies 6 bytes into its structure, so stepping back gives the structure's start.
    const size_t node = size_t(at - bytes.begin()) - 6;
    // Doubles the value length, so a count of 8 for seven characters and their zero becomes 16 and
    // reaches beyond the text.
    Put16(bytes, node + 2, uint16_t(2 * (bytes[node + 2] | (bytes[node + 3] << 8))));
    EXPECT_EQ(VersionBlock::Parse(bytes).QueryString("\\StringFileInfo\\040504e2\\FileVersion"), u"1.2.3.4");

    // Zero bytes after the last structure of the root.
    std::vector<uint8_t> padded = BuildVersionBlock(CzechSpec());
    // Twelve zero bytes are enough to look like another header with length 0. The root's length is
    // raised to take them in, so the parser meets them as part of the root.
    padded.resize(padded.size() + 12, 0);
    Put16(padded, 0, uint16_t(padded.size()));
    const VersionBlock block = VersionBlock::Parse(padded);
    EXPECT_EQ(block.Root().Children.size(), reference.Root().Children.size());
    EXPECT_EQ(block.Translations(), reference.Translations());
}

TEST(VersionInfo, APathLeadsToTheFirstOfChildrenSharingAKey)
{
    // The string table again after the first, its key in capitals and its company changed.
    std::vector<uint8_t> bytes = BuildVersionBlock(CzechSpec());
    const size_t stringInfo = 40 + 52;
    const size_t length = bytes[stringInfo] | (bytes[stringInfo + 1] << 8);
    // The stored length leaves out the padding before the next child, so it is rounded up to a
    // multiple of 4: 302 becomes 304.
    const size_t padded = (length + 3) & ~size_t(3);
    std::vector<uint8_t> copy(bytes.begin() + stringInfo, bytes.begin() + stringInfo + length);
    // Padded like the original, so the child after the copy stays aligned.
    copy.resize(padded, 0);
    const std::u16string key = u"STRINGFILEINFO";
    // The capitals have the same number of letters, so no length inside the copy needs changing.
    for (size_t i = 0; i < key.size(); ++i)
        Put16(copy, 6 + 2 * i, key[i]);
    const std::u16string company = u"Zkušební";
    const auto at = std::search(copy.begin(), copy.end(), reinterpret_cast<const uint8_t*>(company.data()),
        reinterpret_cast<const uint8_t*>(company.data() + company.size()));
    ASSERT_NE(at, copy.end());
    Put16(copy, size_t(at - copy.begin()), u'X');
    // Inserted straight after the first table, ahead of the remaining child; the root's length
    // must then grow with it or the last child would lie outside.
    bytes.insert(bytes.begin() + stringInfo + padded, copy.begin(), copy.end());
    Put16(bytes, 0, uint16_t(bytes.size()));

    const VersionBlock block = VersionBlock::Parse(bytes);
    ASSERT_EQ(block.Root().Children.size(), 3u);
    EXPECT_EQ(block.Root().Children[1].Key, key);
    for (const char* path : {"\\StringFileInfo", "\\STRINGFILEINFO", "\\stringfileinfo"}) {
        SCOPED_TRACE(path);
        // Compares addresses, not contents: the two tables' keys match when case is ignored, so
        // only the address tells which was found.
        EXPECT_EQ(block.Find(path), &block.Root().Children[0]);
    }
    EXPECT_EQ(block.QueryString("\\STRINGFILEINFO\\040504e2\\CompanyName"), u"Zkušební dílna");
    // Shows that the second table was really parsed with its changed company, so the lookups above
    // had two candidates to choose from.
    const VersionNode& second = block.Root().Children[1].Children.at(0).Children.at(0);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(second.Value.data()), 1), u"X");
}
