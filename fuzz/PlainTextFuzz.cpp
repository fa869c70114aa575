// Fuzz target for plain-text import and export. The first byte holds the switches: bit 0 the
// text is UTF-16, bit 1 one paragraph, bit 2 real tabs (tab items), bit 3 the first text style
// is Unicode. The text is loaded, then written in 8-bit and UTF-16 form, and the 8-bit form of
// an 8-bit load must load again to the same text.
#include "fuzz/FuzzDocument.h"

#include "richtext/core/RVClasses.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned switches = data[0];
    FuzzDocument doc;
    doc.Style->SpacesInTab = (switches & 4) ? 0 : 4;
    doc.Style->TextStyles()[0].Unicode = switches & 8;
    TRVMemoryStream stream;
    stream.WriteString(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    stream.SetPosition(0);
    const bool single = switches & 2;
    if (switches & 1)
        doc.LoadUnicodeTextFromStream(stream, 0, 0, single);
    else
        doc.LoadTextFromStream(stream, 0, 0, single);
    for (bool unicode : {false, true}) {
        TRVMemoryStream out;
        if (!doc.SaveTextToStream("", out, 80, false, false, unicode, unicode))
            __builtin_trap();
        if (!unicode && !(switches & 9) && !(switches & 4)) {
            FuzzDocument again;
            again.Style->SpacesInTab = 4;
            out.SetPosition(0);
            again.LoadTextFromStream(out, 0, 0, single);
            TRVMemoryStream twice;
            again.SaveTextToStream("", twice, 80, false, false, false, false);
            if (twice.Bytes() != out.Bytes())
                __builtin_trap();
        }
    }
    return 0;
}
