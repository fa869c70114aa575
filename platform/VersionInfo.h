// Reads version blocks (fixed file information, string tables, translations) from the version
// resource of Windows PE files and from the section the build embeds into our own ELF executable.
#pragma once

#include "platform/Exception.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// A file or block that cannot be read or is malformed.
class VersionInfoError : public Exception {
public:
    using Exception::Exception;
};

// The fixed part of a version block, field by field as stored.
struct FixedFileInfo {
    uint32_t Signature = 0;
    uint32_t StrucVersion = 0;
    uint32_t FileVersionMS = 0;
    uint32_t FileVersionLS = 0;
    uint32_t ProductVersionMS = 0;
    uint32_t ProductVersionLS = 0;
    uint32_t FileFlagsMask = 0;
    uint32_t FileFlags = 0;
    uint32_t FileOS = 0;
    uint32_t FileType = 0;
    uint32_t FileSubtype = 0;
    uint32_t FileDateMS = 0;
    uint32_t FileDateLS = 0;
};

// One structure of a version block: its key, its value bytes (text values are UTF-16 little
// endian) and the structures it contains.
struct VersionNode {
    std::u16string Key;
    bool IsText = false;
    std::vector<uint8_t> Value;
    std::vector<VersionNode> Children;
};

// A parsed version block. Owns its nodes.
class VersionBlock {
public:
    // Parses the block at the start of `bytes`. Throws VersionInfoError when the block is
    // truncated or malformed; bytes after the block's own length are ignored.
    static VersionBlock Parse(std::span<const uint8_t> bytes);

    const VersionNode& Root() const { return m_root; }

    // The node at `path` in the form of the platform's version query: "\" is the root,
    // "\VarFileInfo\Translation" and "\StringFileInfo\040504e2\FileVersion" name nested
    // structures. Keys compare without regard to ASCII case; where several children share a
    // key, the first is taken, so the later ones are not reached by a path. nullptr when a
    // key is missing.
    const VersionNode* Find(std::string_view path) const;

    // The text at `path` up to its terminating zero; nullopt when the path is missing.
    std::optional<std::u16string> QueryString(std::string_view path) const;

    // The fixed information of the root; nullopt when the root carries none or its signature
    // is not 0xFEEF04BD.
    std::optional<FixedFileInfo> FixedInfo() const;

    // The entries of "\VarFileInfo\Translation": language in the low 16 bits, code page in the
    // high 16 bits. Empty when the block has none.
    std::vector<uint32_t> Translations() const;

private:
    VersionNode m_root;
};

enum class ExecutableKind { None, Dos, Pe, Elf };

// What kind of program the first bytes of a file show: "MZ" with a PE header, "MZ" alone, or an
// ELF header. None for anything else, a short file or one that cannot be read.
ExecutableKind DetectExecutableKind(std::span<const uint8_t> image);
ExecutableKind ExecutableKindOfFile(const std::string& path);

// The raw version block of a PE file's version resource (PE32 and PE32+) or of the version
// section of an ELF file. nullopt when the file is a program without one. Throws
// VersionInfoError when the file cannot be read, is neither PE nor ELF, or its headers point
// outside it. At most 65535 bytes are returned, the largest block there can be.
std::optional<std::vector<uint8_t>> ReadVersionBlock(const std::string& path);
std::optional<std::vector<uint8_t>> FindVersionBlock(std::span<const uint8_t> image);

}
