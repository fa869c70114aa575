// Reading a file's version resource into TFileVersionInfo: the shell's type name, the strings of
// the first translation's table, and the flags and type of the fixed information.
#include "app/zorVersion.h"

#include "platform/CodePage.h"
#include "platform/QtConvert.h"
#include "platform/Shell.h"
#include "platform/VersionInfo.h"

#include <QFileInfo>
#include <QString>

#include <cstdio>
#include <iterator>

namespace {

// The string keys in the order they are read, with the fields they fill.
struct StringKey {
    const char* Key;
    std::string TFileVersionInfo::*Field;
};

constexpr StringKey kStringKeys[] = {
    {"CompanyName", &TFileVersionInfo::CompanyName},
    {"FileDescription", &TFileVersionInfo::FileDescription},
    {"FileVersion", &TFileVersionInfo::FileVersion},
    {"InternalName", &TFileVersionInfo::InternalName},
    {"LegalCopyRight", &TFileVersionInfo::LegalCopyright},
    {"LegalTradeMarks", &TFileVersionInfo::LegalTrademarks},
    {"OriginalFileName", &TFileVersionInfo::OriginalFilename},
    {"ProductName", &TFileVersionInfo::ProductName},
    {"ProductVersion", &TFileVersionInfo::ProductVersion},
    {"Comments", &TFileVersionInfo::Comments},
    {"SpecialBuild", &TFileVersionInfo::SpecialBuild},
    {"PrivateBuild", &TFileVersionInfo::PrivateBuild},
    {"protocolVersion", &TFileVersionInfo::ProtocolVersion},
};

constexpr size_t kMaxFileTypeLength = 80;

// Flags of the fixed information.
constexpr uint32_t kDebug = 0x01;
constexpr uint32_t kPreRelease = 0x02;
constexpr uint32_t kPatched = 0x04;
constexpr uint32_t kPrivateBuild = 0x08;
constexpr uint32_t kInfoInferred = 0x10;
constexpr uint32_t kSpecialBuild = 0x20;

}

std::string VersionStringPath(uint32_t translation, std::string_view key)
{
    char languageAndCodePage[9];
    std::snprintf(languageAndCodePage, sizeof languageAndCodePage, "%.4x%.4x", unsigned(translation & 0xFFFF), unsigned(translation >> 16));
    return "\\StringFileInfo\\" + std::string(languageAndCodePage) + "\\" + std::string(key);
}

std::string FileTypeToText(uint32_t fileType, uint32_t fileSubtype)
{
    static const char* const kDrivers[] = {"Unknown Driver", "Printer Driver", "Keyboard Driver", "Language Driver",
        "Display Driver", "Mouse Driver", "Network Driver", "System Driver", "InstallableDriver", "Sound Driver",
        "Communications Driver"};
    static const char* const kFonts[] = {"Unknown Font", "Raster Font", "Vector Font", "Truetype Font"};
    switch (fileType) {
    case 0: return "Unknown";
    case 1: return "Application";
    case 2: return "DLL";
    case 3: return fileSubtype < std::size(kDrivers) ? kDrivers[fileSubtype] : "";
    case 4: return fileSubtype < std::size(kFonts) ? kFonts[fileSubtype] : "";
    case 5: {
        char hex[9];
        std::snprintf(hex, sizeof hex, "%.8X", unsigned(fileSubtype));
        return "Virtual Defice Identifier = " + std::string(hex);
    }
    case 7: return "Static-link Library";
    default: return "";
    }
}

void ReadVersionBlockInfo(const qv::VersionBlock& block, TFileVersionInfo& info)
{
    const std::vector<uint32_t> translations = block.Translations();
    if (!translations.empty()) {
        for (const StringKey& key : kStringKeys) {
            if (std::optional<std::u16string> text = block.QueryString(VersionStringPath(translations.front(), key.Key)))
                info.*key.Field = qv::Utf16ToCodePage(*text);
        }
    }

    const std::optional<qv::FixedFileInfo> fixed = block.FixedInfo();
    if (!fixed)
        return;
    const uint32_t flags = fixed->FileFlags & fixed->FileFlagsMask;
    info.IsDebug = flags & kDebug;
    info.IsPreRelease = flags & kPreRelease;
    info.IsSpecialBuild = flags & kSpecialBuild;
    info.IsPrivateBuild = flags & kPrivateBuild;
    info.IsPatched = flags & kPatched;
    info.IsInfoInferred = flags & kInfoInferred;
    info.FileTypeText = FileTypeToText(fixed->FileType, fixed->FileSubtype);
}

void ReadFileVersionInfo(const std::string& path, TFileVersionInfo& info)
{
    info = TFileVersionInfo {};

    // The shell names the type of a file it can see; a missing file gets no answer.
    if (QFileInfo::exists(QString::fromStdString(path))) {
        const QString typeName = QString::fromStdString(qv::FileTypeName(path)).left(kMaxFileTypeLength);
        if (!typeName.isEmpty())
            info.FileType = qv::Utf16ToCodePage(qv::FromQString(typeName));
    }

    if (qv::ExecutableKindOfFile(path) == qv::ExecutableKind::None)
        return;
    try {
        const std::optional<std::vector<uint8_t>> bytes = qv::ReadVersionBlock(path);
        if (!bytes)
            return;
        // Filled on the side, so that a failure leaves no half-read record behind.
        TFileVersionInfo read = info;
        ReadVersionBlockInfo(qv::VersionBlock::Parse(*bytes), read);
        info = std::move(read);
    } catch (const qv::Exception&) {
        // A file that cannot be read or has a malformed block has no version information.
    }
}
