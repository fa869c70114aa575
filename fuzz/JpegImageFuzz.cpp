// Fuzz target for the JPEG reader: the input is the file. A picture that loads is decompressed
// into a bitmap of the size its header declares, or refused with an exception.
#include "platform/Bitmap.h"
#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qv::JpegImage jpeg;
    try {
        jpeg.LoadFromBytes(bytes);
    } catch (const qv::Exception&) {
        if (!jpeg.Empty())
            __builtin_trap(); // a failed load leaves the image unchanged
        return 0;
    }
    if (jpeg.Empty() || jpeg.Width() <= 0 || jpeg.Height() <= 0)
        __builtin_trap();
    try {
        const qv::Bitmap bitmap = jpeg.ToBitmap();
        if (bitmap.Width() != jpeg.Width() || bitmap.Height() != jpeg.Height())
            __builtin_trap();
    } catch (const qv::Exception&) {
        // Damage past the header shows only when the pixels are read.
    }
    return 0;
}
