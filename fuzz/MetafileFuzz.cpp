// Fuzz target for the metafile reader: the input is the file. A metafile that loads keeps its
// bytes unchanged and declares a size that is not negative.
#include "platform/Bitmap.h"
#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qv::Metafile metafile;
    try {
        metafile.LoadFromBytes(bytes);
    } catch (const qv::Exception&) {
        if (!metafile.Empty())
            __builtin_trap(); // a failed load keeps the old (here: no) data
        return 0;
    }
    if (metafile.Bytes() != bytes || metafile.Width < 0 || metafile.Height < 0)
        __builtin_trap();
    return 0;
}
