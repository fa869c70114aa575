// Shared helpers of the XML library's tests.
#pragma once

#include "platform/CodePage.h"
#include "xml/XmlDom.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace XmlDomTest {

// A library message as stored (Windows-1251) from its UTF-8 form.
inline std::string Ru(const std::string& utf8)
{
    return qv::Utf8ToCodePage(utf8, 1251);
}

// The message of the exception `action` raises; fails the test when it raises none.
inline std::string MessageOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const qv::Exception& error) {
        return error.what();
    }
    ADD_FAILURE() << "no exception";
    return std::string();
}

// A document in a fresh name table, so that name IDs and binary output are predictable.
inline XmlDom::XmlRef<XmlDom::IXmlDocument> FreshDocument(const std::string& rootName = std::string())
{
    return XmlDom::MakeXmlDocument(rootName, "1.0", "", XmlDom::MakeXmlNameTable());
}

inline XmlDom::XmlRef<XmlDom::IXmlDocument> Parse(const std::string& text, bool keepWhiteSpace = false)
{
    auto document = FreshDocument();
    document->SetKeepWhiteSpace(keepWhiteSpace);
    document->LoadFromText(text);
    return document;
}

}
