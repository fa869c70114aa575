// Writes version blocks in the layout of Windows version resources, at compile time for the block
// the build embeds into our own executable and at run time for tests.
#pragma once

#include "platform/Exception.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

// The ELF section that carries the version block of our own executable; VersionInfo looks for
// it by name in the file's section table.
#define QV_VERSION_SECTION ".qv_version"

namespace qv {

// One entry of the string table: key and value as UTF-16 text.
struct VersionString {
    std::u16string_view Key;
    std::u16string_view Value;
};

// What a version block says. Strings go into one string table whose key is the language and
// code page as eight upper-case hexadecimal digits unless `TableKey` names another key.
struct VersionBlockSpec {
    std::array<uint16_t, 4> FileVersion {}; // major, minor, release, build
    std::array<uint16_t, 4> ProductVersion {};
    uint32_t FileFlagsMask = 0x3F;
    uint32_t FileFlags = 0;
    uint32_t FileOS = 0;
    uint32_t FileType = 1; // application
    uint32_t FileSubtype = 0;
    uint16_t Language = 0x0405;
    uint16_t CodePage = 0x04E2;
    std::span<const VersionString> Strings {};
    std::u16string_view TableKey {};
    bool WithFixedInfo = true;
    bool WithTranslation = true;
};

namespace detail {

class CountingSink {
public:
    constexpr void Put(uint8_t) { ++m_position; }
    constexpr size_t Position() const { return m_position; }
    constexpr void Patch16(size_t, uint16_t) { }

private:
    size_t m_position = 0;
};

template<size_t N>
class ArraySink {
public:
    constexpr void Put(uint8_t byte)
    {
        if (m_position < N)
            m_bytes[m_position] = byte;
        ++m_position;
    }
    constexpr size_t Position() const { return m_position; }
    constexpr void Patch16(size_t at, uint16_t value)
    {
        m_bytes[at] = static_cast<uint8_t>(value & 0xFF);
        m_bytes[at + 1] = static_cast<uint8_t>(value >> 8);
    }
    constexpr const std::array<uint8_t, N>& Bytes() const { return m_bytes; }

private:
    std::array<uint8_t, N> m_bytes {};
    size_t m_position = 0;
};

class VectorSink {
public:
    void Put(uint8_t byte) { m_bytes.push_back(byte); }
    size_t Position() const { return m_bytes.size(); }
    void Patch16(size_t at, uint16_t value)
    {
        m_bytes[at] = static_cast<uint8_t>(value & 0xFF);
        m_bytes[at + 1] = static_cast<uint8_t>(value >> 8);
    }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

template<class Sink>
constexpr void Put16(Sink& sink, uint16_t value)
{
    sink.Put(static_cast<uint8_t>(value & 0xFF));
    sink.Put(static_cast<uint8_t>(value >> 8));
}

template<class Sink>
constexpr void Put32(Sink& sink, uint32_t value)
{
    Put16(sink, static_cast<uint16_t>(value & 0xFFFF));
    Put16(sink, static_cast<uint16_t>(value >> 16));
}

// Text with its terminating zero.
template<class Sink>
constexpr void PutText(Sink& sink, std::u16string_view text)
{
    for (char16_t c : text)
        Put16(sink, static_cast<uint16_t>(c));
    Put16(sink, 0);
}

// Structures of a version block start on 32-bit boundaries of the block.
template<class Sink>
constexpr void Align(Sink& sink)
{
    while (sink.Position() % 4 != 0)
        sink.Put(0);
}

constexpr uint16_t kTextValue = 1;
constexpr uint16_t kBinaryValue = 0;

// Writes a node's header and key; its length is patched by EndNode once its contents are known.
template<class Sink>
constexpr size_t BeginNode(Sink& sink, uint16_t valueLength, uint16_t type, std::u16string_view key)
{
    Align(sink);
    const size_t start = sink.Position();
    Put16(sink, 0);
    Put16(sink, valueLength);
    Put16(sink, type);
    PutText(sink, key);
    Align(sink);
    return start;
}

template<class Sink>
constexpr void EndNode(Sink& sink, size_t start)
{
    const size_t length = sink.Position() - start;
    if (length > 0xFFFF)
        throw Exception("A version block is longer than 65535 bytes.");
    sink.Patch16(start, static_cast<uint16_t>(length));
}

constexpr uint32_t HighLow(uint16_t high, uint16_t low) { return (uint32_t(high) << 16) | low; }

template<class Sink>
constexpr void WriteVersionBlock(Sink& sink, const VersionBlockSpec& spec)
{
    const size_t root = BeginNode(sink, spec.WithFixedInfo ? 52 : 0, kBinaryValue, u"VS_VERSION_INFO");
    if (spec.WithFixedInfo) {
        Put32(sink, 0xFEEF04BD); // signature
        Put32(sink, 0x00010000); // structure version 1.0
        Put32(sink, HighLow(spec.FileVersion[0], spec.FileVersion[1]));
        Put32(sink, HighLow(spec.FileVersion[2], spec.FileVersion[3]));
        Put32(sink, HighLow(spec.ProductVersion[0], spec.ProductVersion[1]));
        Put32(sink, HighLow(spec.ProductVersion[2], spec.ProductVersion[3]));
        Put32(sink, spec.FileFlagsMask);
        Put32(sink, spec.FileFlags);
        Put32(sink, spec.FileOS);
        Put32(sink, spec.FileType);
        Put32(sink, spec.FileSubtype);
        Put32(sink, 0); // file date, high and low
        Put32(sink, 0);
    }

    const size_t stringInfo = BeginNode(sink, 0, kTextValue, u"StringFileInfo");
    char16_t languageKey[8] {};
    for (int i = 0; i < 8; ++i) {
        const uint32_t both = HighLow(spec.Language, spec.CodePage);
        languageKey[i] = u"0123456789ABCDEF"[(both >> (28 - 4 * i)) & 0xF];
    }
    const size_t table = BeginNode(sink, 0, kTextValue,
        spec.TableKey.empty() ? std::u16string_view(languageKey, 8) : spec.TableKey);
    for (const VersionString& entry : spec.Strings) {
        if (entry.Value.size() >= 0xFFFF)
            throw Exception("A version string is too long.");
        const size_t node = BeginNode(sink, static_cast<uint16_t>(entry.Value.size() + 1), kTextValue, entry.Key);
        PutText(sink, entry.Value);
        EndNode(sink, node);
    }
    EndNode(sink, table);
    EndNode(sink, stringInfo);

    if (spec.WithTranslation) {
        const size_t varInfo = BeginNode(sink, 0, kTextValue, u"VarFileInfo");
        const size_t var = BeginNode(sink, 4, kBinaryValue, u"Translation");
        Put16(sink, spec.Language);
        Put16(sink, spec.CodePage);
        EndNode(sink, var);
        EndNode(sink, varInfo);
    }
    EndNode(sink, root);
}

}

// Size in bytes of the block `spec` describes.
constexpr size_t VersionBlockSize(const VersionBlockSpec& spec)
{
    detail::CountingSink sink;
    detail::WriteVersionBlock(sink, spec);
    return sink.Position();
}

// The block as an array, for constant data; N must be VersionBlockSize(spec).
template<size_t N>
constexpr std::array<uint8_t, N> MakeVersionBlock(const VersionBlockSpec& spec)
{
    detail::ArraySink<N> sink;
    detail::WriteVersionBlock(sink, spec);
    if (sink.Position() != N)
        throw Exception("The version block size does not match its description.");
    return sink.Bytes();
}

// The block as bytes at run time. Throws Exception when it would exceed 65535 bytes.
inline std::vector<uint8_t> BuildVersionBlock(const VersionBlockSpec& spec)
{
    detail::VectorSink sink;
    detail::WriteVersionBlock(sink, spec);
    return sink.Take();
}

}

// Places the block `spec` describes (a constant VersionBlockSpec) in the version section of the
// executable being linked, where ReadVersionBlock finds it. Use it once per program.
#define QV_EMBED_VERSION_BLOCK(spec)                                                              \
    [[gnu::used, gnu::retain, gnu::section(QV_VERSION_SECTION)]] constexpr auto qvEmbeddedVersionBlock \
        = ::qv::MakeVersionBlock<::qv::VersionBlockSize(spec)>(spec)
