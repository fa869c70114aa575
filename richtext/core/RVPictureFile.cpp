// Picture files read through the platform's reader of regular files and the graphic factory.
#include "richtext/core/RVPictureFile.h"

#include "platform/Files.h"
#include "richtext/core/RVItem.h"

// Turns the bytes of a local file into a graphic by trying the picture classes in a fixed order,
// first success wins; a location is first resolved to a file name.
std::unique_ptr<TRVGraphic> LoadLocalPictureFile(const std::string& fileName)
{
    std::string bytes;
    if (!qv::ReadRegularFile(fileName, RVMaxPictureFileSize, bytes) || bytes.empty())
        return nullptr;
    static const char* const classes[] = {"TBitmap", "TJPEGImage", "TPngImage", "TMetafile", "TIcon"};
    for (const char* name : classes) {
        std::unique_ptr<TRVGraphic> graphic = RVCreateGraphic(name);
        if (!graphic)
            continue;
        // A class that cannot read the bytes may throw or stay empty; either way the next class
        // starts with a fresh graphic.
        try {
            graphic->LoadFromBytes(bytes);
            if (!graphic->Empty())
                return graphic;
        } catch (const std::exception&) {
        }
    }
    return nullptr;
}

std::unique_ptr<TRVGraphic> LoadPictureLocation(const std::string& location)
{
    const std::string fileName = qv::LocalFileOfLocation(location);
    return fileName.empty() ? nullptr : LoadLocalPictureFile(fileName);
}
