// The version resource of an executable file, read into one record for the program to show.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {
class VersionBlock;
}

// What a file's version resource says. Strings are 8-bit ANSI text (Windows-1250), as the
// version strings of the block arrive converted from UTF-16; characters the code page lacks
// become "?". Flags are set only where the fixed information both sets and masks them.
struct TFileVersionInfo {
    std::string FileType; // the shell's type name of the file, at most 80 characters
    std::string CompanyName;
    std::string FileDescription;
    std::string FileVersion;
    std::string InternalName;
    std::string LegalCopyright;
    std::string LegalTrademarks;
    std::string OriginalFilename;
    std::string ProductName;
    std::string ProductVersion;
    std::string Comments;
    std::string SpecialBuild;
    std::string PrivateBuild;
    std::string FileTypeText; // the file type and subtype of the fixed information as text
    std::string ProtocolVersion;
    bool IsDebug = false;
    bool IsPreRelease = false;
    bool IsSpecialBuild = false;
    bool IsPrivateBuild = false;
    bool IsPatched = false;
    bool IsInfoInferred = false;

    bool operator==(const TFileVersionInfo&) const = default;
};

// Reads the version information of the file at `path` (UTF-8) into `info`: first empties every
// field, then fills FileType when the shell knows the file's type, and the strings, flags and
// FileTypeText when the file is a program with a version block (a PE file's version resource,
// or the version section the build embeds into our own executable). Never throws: a missing,
// unreadable or malformed file leaves every field empty except possibly FileType.
void ReadFileVersionInfo(const std::string& path, TFileVersionInfo& info);

// Fills the strings, flags and FileTypeText of `info` from a parsed block, leaving FileType as it
// is. Each string is looked up under the first translation of "\VarFileInfo\Translation"; without
// one, the strings stay empty. Without fixed information, the flags and FileTypeText stay empty.
void ReadVersionBlockInfo(const qv::VersionBlock& block, TFileVersionInfo& info);

// The query path of string `key` for `translation` (language in the low 16 bits, code page in the
// high 16): "\StringFileInfo\" + both as four lower-case hexadecimal digits + "\" + key.
std::string VersionStringPath(uint32_t translation, std::string_view key);

// The text for a file type and subtype of the fixed information; empty for unknown ones.
std::string FileTypeToText(uint32_t fileType, uint32_t fileSubtype);
