// Fuzz target for the BMP reader: the input is the file. A bitmap that loads (up to a megapixel)
// must write out and read back with the same size and, for small pictures, the same pixels.
#include "platform/Bitmap.h"
#include "platform/Exception.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

unsigned Le(std::string_view bytes, std::size_t offset, int count)
{
    unsigned value = 0;
    for (int i = count - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

// False when an uncompressed file (no RLE) ends before the pixel rows its header declares.
bool HoldsItsRows(std::string_view bytes)
{
    const unsigned headerSize = Le(bytes, 14, 4);
    long long width, height, bitCount;
    if (headerSize == 12) {
        width = Le(bytes, 18, 2);
        height = Le(bytes, 20, 2);
        bitCount = Le(bytes, 24, 2);
    } else if (headerSize >= 40 && bytes.size() >= 34) {
        const unsigned compression = Le(bytes, 30, 4);
        if (compression != 0 && compression != 3)
            return true;
        width = static_cast<int>(Le(bytes, 18, 4));
        height = std::llabs(static_cast<int>(Le(bytes, 22, 4)));
        bitCount = Le(bytes, 28, 2);
    } else {
        return true;
    }
    const long long rowBytes = (width * bitCount + 31) / 32 * 4;
    return static_cast<long long>(Le(bytes, 10, 4)) + rowBytes * height <= static_cast<long long>(bytes.size());
}

}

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
    if (!HoldsItsRows(bytes))
        __builtin_trap(); // a file cut short is damaged, its missing rows are not made up
    // A few bytes may declare a picture of millions of pixels, which is allowed; writing such a
    // picture out again would only slow the search down.
    if (static_cast<long long>(bitmap.Width()) * bitmap.Height() > (1 << 20))
        return 0;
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
