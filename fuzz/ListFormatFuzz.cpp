// Fuzz target for the display form of list level formats, which come from any document. The
// first byte picks the level (0 to 15); the rest is taken both as a stored format and as a text
// typed in the dialog. Showing a format never raises; a typed text is stored as a format that
// the marker formatting accepts, that prints the text with "<Lk>" for the counters, and that is
// shown again exactly as typed.
#include "platform/Rtl.h"
#include "platform/Variant.h"
#include "richtext/ui/ListFormat.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const int level = data[0] & 15;
    const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);

    const std::string display = ListFormatToDisplay(bytes, level);
    for (const std::string_view text : {bytes, std::string_view(display)}) {
        const std::string format = ListDisplayToFormat(text, level);
        if (ListFormatToDisplay(format, level) != text)
            __builtin_trap();
        std::vector<qv::Variant> counters;
        for (int k = 1; k <= level + 1; ++k)
            counters.emplace_back("<L" + std::to_string(k) + ">");
        try {
            if (qv::Format(format, std::span<const qv::Variant>(counters)) != text)
                __builtin_trap();
        } catch (const std::exception&) {
            __builtin_trap();
        }
    }
    return 0;
}
