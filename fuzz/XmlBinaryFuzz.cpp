// Fuzz target for the binary XML reader: the input follows the signature. Whatever reads must
// write out and read back to the same text.
#include "xml/XmlDom.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string binary = std::string(XmlDom::BINARY_XML_SIGNATURE) + std::string(reinterpret_cast<const char*>(data), size);
    auto document = XmlDom::MakeXmlDocument("", "", "");
    try {
        document->LoadFromText(binary);
    } catch (const qv::Exception&) {
        return 0; // damaged data is reported, not crashed on
    }
    std::string text;
    std::string again;
    try {
        text = document->GetXml();
        again = document->GetBinaryForm();
    } catch (const qv::Exception&) {
        return 0; // values without a text or binary form (a document child, say)
    }
    auto copy = XmlDom::MakeXmlDocument("", "", "");
    std::istringstream stream(again);
    copy->LoadFromStream(stream);
    if (copy->GetXml() != text)
        __builtin_trap();
    return 0;
}
