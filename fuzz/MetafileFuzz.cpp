// Fuzz target for metafiles: the input is the file. A metafile that loads keeps its bytes
// unchanged, declares a size that is not negative, and is drawn (converted to SVG and rendered)
// without fault; the copy of an EMF that goes to its drawing library is as long as the EMF, and
// the SVG refers to nothing outside itself; a lone bitmap taken out of it loads or fails cleanly.
#include "FuzzApplication.h"
#include "platform/Bitmap.h"
#include "platform/Exception.h"
#include "platform/Metafile.h"
#include "platform/RecordingCanvas.h"


#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    StartGuiApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qv::Metafile metafile;
    try {
        metafile.LoadFromBytes(bytes);
        if (metafile.Bytes() != bytes)
            __builtin_trap();
    } catch (const qv::Exception&) {
        if (!metafile.Empty())
            __builtin_trap(); // a failed load keeps the old (here: no) data
        // The same bytes as bare WMF records, as RTF hands them, in a mapping mode (0 to 8) and
        // with extents taken from the input's length, so that every mode is played.
        try {
            const int mode = static_cast<int>(size % 9);
            const int extent = size % 2 ? 0 : static_cast<int>(size % 40000);
            metafile.LoadFromWindowsBits(bytes, 40, 30, mode, extent, extent / 2);
        } catch (const qv::Exception&) {
            return 0;
        }
    }
    if (metafile.Width < 0 || metafile.Height < 0)
        __builtin_trap();
    if (metafile.Enhanced()) {
        const std::optional<std::string> copy = qv::EmfForDrawing(bytes);
        if (copy.has_value() != qv::EmfRecordsValid(bytes) || (copy && copy->size() != bytes.size()))
            __builtin_trap();
    }
    // Every link of the SVG is to data it holds or to one of its own elements: a name or text of
    // the picture never becomes markup that reaches out to files.
    const std::string& svg = metafile.Svg();
    for (std::size_t at = svg.find("href="); at != std::string::npos; at = svg.find("href=", at + 1)) {
        const std::string_view link = std::string_view(svg).substr(at + 6);
        if (link.substr(0, 5) != "data:" && link.substr(0, 1) != "#")
            __builtin_trap();
    }
    qv::RecordingCanvas canvas(64, 64);
    metafile.Draw(canvas, qv::TRect{0, 0, 32, 24});
    if (auto bmp = metafile.SingleBitmap()) {
        qv::Bitmap bitmap;
        try {
            bitmap.LoadFromBytes(*bmp);
        } catch (const qv::Exception&) {
        }
    }
    return 0;
}
