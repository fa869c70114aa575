// Fuzz target for plain-text import and export. The first byte holds the switches: bit 0 the
// text is UTF-16, bit 1 one paragraph, bit 2 real tabs (tab items), bit 3 the first text style
// is Unicode, bit 4 the text is read as automatic detection reads an 8-bit file (UTF-8 when it
// decodes as such, and then it must encode back to the same bytes). The text is loaded, then
// written in 8-bit and UTF-16 form, and the 8-bit form of an 8-bit load must load again to the
// same text.
#include "fuzz/FuzzDocument.h"

#include "platform/CodePage.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVUni.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const unsigned switches = data[0];
    FuzzDocument doc;
    doc.Style->SpacesInTab = (switches & 4) ? 0 : 4;
    doc.Style->TextStyles()[0].Unicode = switches & 8;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    TRVMemoryStream stream;
    stream.WriteString(text);
    stream.SetPosition(0);
    const bool single = switches & 2;
    const std::optional<std::u16string> utf8 = (switches & 16) ? DecodeUtf8Text(text) : std::nullopt;
    if (utf8) {
        // What was decoded is the file's text: encoded again it gives the same bytes, but for the
        // byte-order mark stepped over and the zero bytes made "?".
        std::string expected(text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text);
        std::replace(expected.begin(), expected.end(), '\0', '?');
        if (qv::Utf16ToUtf8(*utf8) != expected)
            __builtin_trap();
        TRVBytesStream unicode(WideStringToRawUnicode(*utf8));
        if (!doc.LoadUnicodeTextFromStream(unicode, 0, 0, single))
            __builtin_trap();
    } else if (switches & 1) {
        doc.LoadUnicodeTextFromStream(stream, 0, 0, single);
    } else {
        doc.LoadTextFromStream(stream, 0, 0, single);
    }
    for (bool unicode : {false, true}) {
        TRVMemoryStream out;
        if (!doc.SaveTextToStream("", out, 80, false, false, unicode, unicode))
            __builtin_trap();
        if (!unicode && !(switches & 9) && !(switches & 4) && !utf8) {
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
