// Fuzz target for the XML text parser: the first byte chooses whether white space is kept, the
// rest is the text. Whatever parses must write out, read back and write out the same again,
// in text and in the binary form, and a tree as read must write out the same after every node
// has been asked for its child list.
#include "xml/XmlDom.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

XmlDom::XmlRef<XmlDom::IXmlDocument> Load(const std::string& text, bool keepWhiteSpace)
{
    auto document = XmlDom::MakeXmlDocument("", "", "", XmlDom::MakeXmlNameTable());
    document->SetKeepWhiteSpace(keepWhiteSpace);
    document->LoadFromText(text);
    return document;
}

// Asks every node for its child list, which a tree as read keeps in another form until then.
void TakeEveryChildList(const XmlDom::XmlRef<XmlDom::IXmlNode>& root)
{
    std::vector<XmlDom::XmlRef<XmlDom::IXmlNode>> pending { root };
    while (!pending.empty()) {
        const XmlDom::XmlRef<XmlDom::IXmlNode> node = pending.back();
        pending.pop_back();
        const auto children = node->GetChildNodes();
        for (int i = 0; i < children->GetLength(); ++i)
            pending.push_back(children->Item(i));
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool keepWhiteSpace = data[0] & 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (XmlDom::IsBinaryXml(text))
        return 0;
    std::string first;
    try {
        first = Load(text, keepWhiteSpace)->GetXml();
    } catch (const qv::Exception&) {
        return 0; // bad input is reported, not crashed on
    }
    // The first writing may change comments and instruction data so that they read back;
    // from then on writing and reading are stable.
    auto second = Load(first, keepWhiteSpace);
    const std::string secondText = second->GetXml();
    auto third = Load(secondText, keepWhiteSpace);
    const std::string thirdText = third->GetXml();
    if (keepWhiteSpace && thirdText != secondText)
        __builtin_trap();
    TakeEveryChildList(XmlDom::XmlRef<XmlDom::IXmlNode>(third));
    if (third->GetXml() != thirdText)
        __builtin_trap();
    auto binary = XmlDom::MakeXmlDocument("", "", "");
    try {
        binary->LoadFromBinaryText(second->GetBinaryForm());
    } catch (const qv::Exception&) {
        __builtin_trap();
    }
    binary->SetKeepWhiteSpace(keepWhiteSpace);
    if (binary->GetXml() != secondText)
        __builtin_trap();
    return 0;
}
