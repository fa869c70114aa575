// Fuzz target for the BMP reader: the input is the file. A bitmap that loads must write out and
// read back with the same size and, for small pictures, the same pixels.
#include "platform/Bitmap.h"
#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    qv::Bitmap bitmap;
    try {
        bitmap.LoadFromBytes(bytes);
    } catch (const qv::Exception&) {
        if (!bitmap.Empty())
            __builtin_trap(); // a failed load leaves the bitmap unchanged
        return 0;
    }
    if (bitmap.Empty())
        __builtin_trap(); // a loaded bitmap has pixels
    qv::Bitmap again;
    try {
        again.LoadFromBytes(bitmap.SaveToBytes());
    } catch (const qv::Exception&) {
        __builtin_trap(); // what we write we read
    }
    if (again.Width() != bitmap.Width() || again.Height() != bitmap.Height())
        __builtin_trap();
    if (bitmap.Width() * bitmap.Height() <= 4096)
        for (int y = 0; y < bitmap.Height(); ++y)
            for (int x = 0; x < bitmap.Width(); ++x)
                if (again.GetPixel(x, y) != bitmap.GetPixel(x, y))
                    __builtin_trap();
    return 0;
}
