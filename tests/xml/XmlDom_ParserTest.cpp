// Text parser: node shapes, references, errors with their places, depth limit, streams, files
// and real files from Debian packages compared with what libxml2 reads.
#include "XmlTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace XmlDom;
using namespace XmlDomTest;

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream content;
    content << file.rdbuf();
    return content.str();
}

std::string DataPath(const std::string& name)
{
    return std::string(QV_TEST_DATA) + "/xml/" + name;
}

// Canonical XML (W3C c14n 1.0 with comments) of a parsed tree, to compare with xmllint --c14n.
std::string CanonicalText(const std::string& text, bool attribute)
{
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += attribute ? ">" : "&gt;"; break;
        case '"': out += attribute ? "&quot;" : "\""; break;
        case '\r': out += "&#xD;"; break;
        case '\t': out += attribute ? "&#x9;" : "\t"; break;
        case '\n': out += attribute ? "&#xA;" : "\n"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Canonical(const XmlRef<IXmlNode>& node)
{
    switch (node->GetNodeType()) {
    case ELEMENT_NODE: {
        std::vector<std::string> names;
        for (int i = 0; i < node->GetAttributeCount(); ++i)
            names.push_back(node->GetAttributeNameAt(i));
        // Namespace declarations first, then the other attributes by name.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            const bool nsA = a == "xmlns" || a.rfind("xmlns:", 0) == 0;
            const bool nsB = b == "xmlns" || b.rfind("xmlns:", 0) == 0;
            return nsA != nsB ? nsA : a < b;
        });
        std::string out = "<" + node->GetNodeName();
        for (const auto& name : names)
            out += " " + name + "=\"" + CanonicalText(node->GetAttribute(name, ""), true) + "\"";
        out += ">";
        const auto children = node->GetChildNodes();
        for (int i = 0; i < children->GetLength(); ++i)
            out += Canonical(children->Item(i));
        return out + "</" + node->GetNodeName() + ">";
    }
    case TEXT_NODE:
    case CDATA_SECTION_NODE:
        return CanonicalText(node->GetText(), false);
    case COMMENT_NODE:
        return "<!--" + node->GetText() + "-->";
    case PROCESSING_INSTRUCTION_NODE: {
        std::string data = node->GetText();
        data.erase(0, std::min(data.find_first_not_of(" \t\r\n"), data.size()));
        return "<?" + node->GetNodeName() + (data.empty() ? "" : " " + data) + "?>";
    }
    default:
        return std::string();
    }
}

// The document's canonical form: nodes outside the root element (without the declaration)
// separated from it by line feeds.
std::string CanonicalDocument(const XmlRef<IXmlDocument>& document)
{
    std::string out;
    bool afterRoot = false;
    const auto children = document->GetChildNodes();
    for (int i = 0; i < children->GetLength(); ++i) {
        const auto child = children->Item(i);
        const int type = child->GetNodeType();
        if (type == TEXT_NODE || (type == PROCESSING_INSTRUCTION_NODE && child->GetNodeName() == "xml"))
            continue;
        if (afterRoot)
            out += "\n";
        out += Canonical(child);
        if (type == ELEMENT_NODE)
            afterRoot = true;
        else if (!afterRoot)
            out += "\n";
    }
    return out;
}

}

TEST(XmlParser, NodeShapes)
{
    auto empty = Parse("<a/>");
    EXPECT_EQ(empty->GetChildNodes()->GetLength(), 1);
    EXPECT_EQ(empty->GetDocumentElement()->GetChildNodes()->GetLength(), 0);

    EXPECT_EQ(Parse("<a></a>")->GetDocumentElement()->GetChildNodes()->GetLength(), 0);
    auto kept = Parse("<a></a>", true)->GetDocumentElement()->GetChildNodes();
    ASSERT_EQ(kept->GetLength(), 1);
    EXPECT_EQ(kept->Item(0)->GetNodeType(), TEXT_NODE);
    EXPECT_EQ(kept->Item(0)->GetText(), "");

    auto refs = Parse("<a>&#65;&#x42;&lt;&amp;&apos;&quot;&gt;&#233;</a>");
    EXPECT_EQ(refs->GetDocumentElement()->GetText(), "AB<&'\">\xE9");

    auto attributes = Parse("<a x='1' y=\"2\" z = 'a\"b' x='3'/>")->GetDocumentElement();
    ASSERT_EQ(attributes->GetAttributeCount(), 3);
    EXPECT_EQ(attributes->GetAttributeNameAt(0), "x");
    EXPECT_EQ(attributes->GetAttribute("x", ""), "3");
    EXPECT_EQ(attributes->GetAttribute("z", ""), "a\"b");
    EXPECT_EQ(attributes->GetAttributeType("y"), XML_STRING_TYPE);

    auto blanks = Parse("<a> x </a>")->GetDocumentElement();
    EXPECT_EQ(blanks->GetText(), " x ");
    EXPECT_EQ(Parse("<a>\r\n  <b/>\r\n</a>")->GetDocumentElement()->GetChildNodes()->GetLength(), 1);
}

TEST(XmlParser, DeclarationsInstructionsCommentsAndSections)
{
    auto document = Parse("<?xml version=\"1.0\" encoding='windows-1250'?><!DOCTYPE a SYSTEM \"a>b.dtd\">"
                          "<?php  echo 1 ?><a><!-- x -- y --><![CDATA[ <b> ]]]><!----></a>");
    auto children = document->GetChildNodes();
    ASSERT_EQ(children->GetLength(), 3);
    auto declaration = children->Item(0);
    EXPECT_EQ(declaration->GetNodeName(), "xml");
    EXPECT_EQ(declaration->GetAttributeCount(), 2);
    EXPECT_EQ(declaration->GetText(), "");
    EXPECT_EQ(declaration->GetXml(), "<?xml version=\"1.0\" encoding=\"windows-1250\"?>");
    EXPECT_EQ(declaration->CloneNode(false)->GetXml(), "<?xml?>");
    auto php = children->Item(1);
    EXPECT_EQ(php->GetNodeName(), "php");
    EXPECT_EQ(php->GetText(), "  echo 1 ");
    EXPECT_EQ(php->GetXml(), "<?php  echo 1 ?>") << "written as read: the data's own blanks separate it";
    document->SetKeepWhiteSpace(true);
    auto inner = document->GetDocumentElement()->GetChildNodes();
    ASSERT_EQ(inner->GetLength(), 3);
    EXPECT_EQ(inner->Item(0)->GetText(), " x -- y ");
    EXPECT_EQ(inner->Item(1)->GetText(), " <b> ]");
    EXPECT_EQ(inner->Item(2)->GetText(), "");
    EXPECT_EQ(inner->Item(0)->GetSourceLine(), 1);
    EXPECT_EQ(Parse("<!---x--->")->GetChildNodes()->Item(0)->GetText(), "-x-");
}

TEST(XmlParser, InstructionsDoNotChangeBetweenSaves)
{
    // Each text is saved, loaded and saved again twice: the data keeps the white space after
    // its target, and the text stays as it was read.
    for (const char* text : { "<?pi f?>", "<?pi  f ?>", "<?pi\r\n\tf?>", "<r><?php  echo 1 ?></r>" }) {
        SCOPED_TRACE(text);
        std::string saved = text;
        std::string data;
        for (int round = 0; round < 2; ++round) {
            auto document = Parse(saved, true);
            auto node = document->GetChildNodes()->Item(0);
            if (node->GetNodeType() == ELEMENT_NODE)
                node = node->GetChildNodes()->Item(0);
            if (round > 0) {
                EXPECT_EQ(node->GetText(), data);
            }
            data = node->GetText();
            EXPECT_EQ(document->GetXml(), saved);
            saved = document->GetXml();
        }
    }
    // Data made by a caller without leading white space gets one blank.
    auto document = FreshDocument("r");
    document->GetDocumentElement()->AppendNewProcessingInstruction("pi", "f");
    EXPECT_EQ(document->GetDocumentElement()->GetChildNodes()->Item(0)->GetXml(), "<?pi f?>");
}

TEST(XmlParser, InternalDocumentTypeSubsetIsSkipped)
{
    auto document = Parse("<!DOCTYPE r [\n<!ELEMENT r (#PCDATA)>\n<!-- ] > -->\n<!ATTLIST r a CDATA \"x>y\">\n]>\n<r a='1'>t</r>");
    ASSERT_TRUE(document->GetDocumentElement());
    EXPECT_EQ(document->GetDocumentElement()->GetText(), "t");
    EXPECT_EQ(document->GetChildNodes()->GetLength(), 1);
}

TEST(XmlParser, InternalSubsetProcessingInstructionsMayHoldQuotesAndGreaterThan)
{
    auto document = FreshDocument();
    document->LoadFromFile(DataPath("doctype-pi.xml"));
    EXPECT_EQ(CanonicalDocument(document), ReadFile(DataPath("doctype-pi.c14n")));
}

TEST(XmlParser, ReferencesAboveByteRangeFollowTheEncoding)
{
    // U+041F: no such letter in the ANSI page (Windows-1250); 0xCF in Windows-1251; two bytes
    // in UTF-8. U+0160 is 0x8A in Windows-1250.
    EXPECT_EQ(Parse("<a>&#1055;&#352;</a>")->GetDocumentElement()->GetText(), "?\x8A");
    EXPECT_EQ(Parse("<?xml version='1.0' encoding='windows-1251'?><a>&#1055;</a>")->GetDocumentElement()->GetText(), "\xCF");
    EXPECT_EQ(Parse("<?xml version='1.0' encoding='UTF-8'?><a>&#x41F;&#x1F600;</a>")->GetDocumentElement()->GetText(),
        "\xD0\x9F\xF0\x9F\x98\x80");
    EXPECT_EQ(Parse("<a>&#99999999999999999999;&#xD800;</a>")->GetDocumentElement()->GetText(), "??");
    // A declaration without an encoding adds no name to the table: "version" 5, "a" 6.
    EXPECT_EQ(Parse("<?xml version='1.0'?><a/>")->GetDocumentElement()->GetNodeNameId(), 6);
}

TEST(XmlParser, ErrorsWithTheirPlaces)
{
    const struct {
        const char* input;
        const char* message;
    } rows[] = {
        { "<a b=1/>", "Ожидается строковая константа (стр. 1, поз. 5)" },
        { "<a>\r\n  <b c=1/></a>", "Ожидается строковая константа (стр. 2, поз. 8)" },
        { "<a>\n\n  <b c=1/></a>", "Ожидается строковая константа (стр. 3, поз. 8)" },
        { "<a>\r\r\n<b c=1/></a>", "Ожидается строковая константа (стр. 3, поз. 6)" },
        { "<a></b>", "Ожидается \"a\" (стр. 1, поз. 5)" },
        { "<ab></a>", "Ожидается \"b\" (стр. 1, поз. 7)" },
        { "<a></a b>", "Ожидается \">\" (стр. 1, поз. 7)" },
        { "<a", "Не завершено определение элемента" },
        { "<a&b/>", "Некорретный символ в имени элемента" },
        { "<a>&#X41;</a>", "Ожидается число (стр. 1, поз. 5)" },
        { "<a>&#x;</a>", "Ожидается шестнадцатеричное число (стр. 1, поз. 6)" },
        { "<a>&nbsp;</a>", "Некорректное имя управляющего символа (стр. 1, поз. 9)" },
        { "<a>&#65</a>", "Ожидается \";\" (стр. 1, поз. 7)" },
        { "<a>&", "Ожидается \"#\" или имя упрамляющего символа (стр. 1, поз. 3)" },
        { "<a>&#", "Ожидается число (стр. 1, поз. 4)" },
        { "<a>& </a>", "Имя должно начинаться с буквы или \"_\" (стр. 1, поз. 4)" },
        { "<a b='x<'/>", "Символ \"<\" не может использоваться в значениях атрибутов (стр. 1, поз. 7)" },
        { "<a b='x", "Ожидается \"'\" (стр. 1, поз. 6)" },
        { "<a b=", "Ожидается значение атрибута (стр. 1, поз. 4)" },
        { "<a b/>", "Ожидается \"=\" (стр. 1, поз. 4)" },
        { "<a b='1'", "Ожидается \">\" (стр. 1, поз. 7)" },
        { "<a/", "Ожидается \">\" (стр. 1, поз. 2)" },
        { "<1/>", "Имя должно начинаться с буквы или \"_\" (стр. 1, поз. 1)" },
        { "<a>x", "Ожидается \"/\" (стр. 1, поз. 3)" },
        { "<!-- x", "Ожидается \"-->\" (стр. 1, поз. 5)" },
        { "<!-x-->", "Ожидается \"-\" (стр. 1, поз. 3)" },
        { "<![CDAT x", "Ожидается \"A[\" (стр. 1, поз. 7)" },
        { "<![CDATA[x]]", "Ожидается \"]]>\" (стр. 1, поз. 11)" },
        { "<!DOCTYPE a", "Ожидается \">\" (стр. 1, поз. 10)" },
        { "<!DOCTYPE a [ <!ELEMENT a ANY> ", "Ожидается \">\" (стр. 1, поз. 30)" },
        { "<!ELEMENT a>", "Ожидается \"DOCTYPE\" (стр. 1, поз. 2)" },
        { "<?php x", "Ожидается \"?>\" (стр. 1, поз. 6)" },
        { "<?xml version='1.0'>", "Ожидается \"?>\" (стр. 1, поз. 19)" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        auto document = FreshDocument();
        EXPECT_EQ(MessageOf([&] { document->LoadFromText(row.input); }), Ru(row.message));
    }
}

TEST(XmlParser, EndTagAtDocumentLevelEndsTheParse)
{
    // The end tag and everything after it, well-formed or not, are ignored without error.
    const struct {
        const char* input;
        const char* nodes; // the document's children
    } rows[] = {
        { "<a/></a>", "a" },
        { "<a/></a><b/>", "a" },
        { "<a/>\r\n</>trailing <junk & =", "a" },
        { "<a/>text</ a>", "a #text" },
        { "</a><b/>", "" },
        { "<?xml version=\"1.0\"?><a x='1'/></a", "xml a" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.input);
        auto document = FreshDocument();
        ASSERT_NO_THROW(document->LoadFromText(row.input));
        std::string nodes;
        const auto children = document->GetChildNodes();
        for (int i = 0; i < children->GetLength(); ++i)
            nodes += (i ? " " : "") + children->Item(i)->GetNodeName();
        EXPECT_EQ(nodes, row.nodes);
    }
    // The same from a stream, whose end tag falls in a later chunk than the element.
    std::istringstream stream("<a/>" + std::string(70000, ' ') + "</a><b/>");
    auto document = FreshDocument();
    ASSERT_NO_THROW(document->LoadFromStream(stream));
    EXPECT_EQ(document->GetDocumentElement()->GetNodeName(), "a");
    EXPECT_EQ(document->GetChildNodes()->GetLength(), 1);
}

TEST(XmlParser, FailedParseKeepsWhatWasRead)
{
    auto document = FreshDocument();
    EXPECT_THROW(document->LoadFromText("<a><b x='1'/><c y=2/></a>"), qv::Exception);
    auto root = document->GetDocumentElement();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetChildNodes()->GetLength(), 2);
    EXPECT_EQ(root->GetChildNodes()->Item(1)->GetNodeName(), "c");
}

TEST(XmlParser, SourcePlacesOfNodes)
{
    auto document = Parse("<a>\n  <b/>\r\n\t<c/>x</a>");
    auto children = document->GetDocumentElement()->GetChildNodes();
    ASSERT_EQ(children->GetLength(), 3);
    EXPECT_EQ(children->Item(0)->GetSourceLine(), 2);
    EXPECT_EQ(children->Item(0)->GetSourcePosition(), 3);
    EXPECT_EQ(children->Item(1)->GetSourceLine(), 3);
    EXPECT_EQ(children->Item(1)->GetSourcePosition(), 2);
    EXPECT_EQ(children->Item(2)->GetSourcePosition(), 6);
    EXPECT_EQ(document->GetDocumentElement()->GetSourceLine(), 1);
    EXPECT_EQ(document->GetDocumentElement()->GetSourcePosition(), 0);
}

TEST(XmlParser, NestingDepthIsLimited)
{
    auto nested = [](int depth) {
        std::string text;
        for (int i = 0; i < depth; ++i)
            text += "<e>";
        for (int i = 0; i < depth; ++i)
            text += "</e>";
        return text;
    };
    auto document = FreshDocument();
    document->LoadFromText(nested(XML_MAX_DEPTH));
    auto copy = FreshDocument();
    copy->LoadFromBinaryText(document->GetBinaryForm());
    EXPECT_EQ(copy->GetXml(), document->GetXml());
    const int position = 3 * (XML_MAX_DEPTH + 1);
    EXPECT_EQ(MessageOf([&] { document->LoadFromText(nested(XML_MAX_DEPTH + 1)); }),
        Ru("Слишком глубокая вложенность элементов (стр. 1, поз. " + std::to_string(position) + ")"));
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<e>";
    EXPECT_THROW(document->LoadFromText(deep), qv::Exception);
}

// A tree of several megabytes lies in large blocks of many pages: a node in any page finds its
// document's memory when it is taken out and when it makes new nodes.
TEST(XmlParser, LargeTreesChangeInEveryPage)
{
    const int count = 60000;
    std::string text = "<r>";
    for (int i = 0; i < count; ++i)
        text += "<e a=\"" + std::to_string(i) + "\"/>";
    text += "</r>";
    auto document = FreshDocument();
    document->LoadFromText(text);
    auto children = document->GetDocumentElement()->GetChildNodes();
    ASSERT_EQ(children->GetLength(), count);
    for (int i = count - 1; i >= 0; i -= 2)
        children->Delete(i);
    std::string expected = "<r>";
    for (int i = 0; i < count / 2; ++i) {
        children->Item(i)->AppendNewElement("n")->SetText(std::to_string(i));
        expected += "<e a=\"" + std::to_string(2 * i) + "\"><n>" + std::to_string(i) + "</n></e>";
    }
    expected += "</r>";
    document->SetKeepWhiteSpace(true);
    EXPECT_EQ(document->GetDocumentElement()->GetXml(), expected);
}

TEST(XmlParser, StreamsAndLoading)
{
    std::istringstream stream("skip<a>text</a>");
    stream.seekg(4);
    auto document = FreshDocument();
    document->LoadFromStream(stream);
    EXPECT_EQ(document->GetDocumentElement()->GetText(), "text");

    // A stream longer than the 64 KB buffer.
    std::string big = "<r>";
    for (int i = 0; i < 20000; ++i)
        big += "<i n='" + std::to_string(i) + "'/>";
    big += "</r>";
    std::istringstream bigStream(big);
    document->LoadFromStream(bigStream);
    EXPECT_EQ(document->GetDocumentElement()->GetChildNodes()->GetLength(), 20000);
    EXPECT_EQ(document->GetDocumentElement()->GetChildNodes()->Item(19999)->GetAttributeAsInteger("n", 0), 19999);

    // Long texts, values, comments and sections that cross the buffer's chunks read as from a
    // string, and places after them are counted alike.
    std::string line;
    for (int i = 0; i < 1200; ++i)
        line += "line " + std::to_string(i) + (i % 3 ? "\n" : "\r\n");
    const std::string across = "<r v='" + line + "'>" + line + "<!--" + line + "--><![CDATA[" + line + "]]><?pi " + line + "?>"
        + line + "</r>";
    std::istringstream acrossStream(across);
    document->LoadFromStream(acrossStream);
    auto fromText = FreshDocument();
    fromText->LoadFromText(across);
    ASSERT_GT(across.size(), 64u * 1024u);
    EXPECT_EQ(document->GetXml(), fromText->GetXml());
    EXPECT_EQ(document->GetDocumentElement()->GetAttribute("v", ""), line);
    std::istringstream brokenStream(across + "<b c=1/>");
    const std::string fromTextError = MessageOf([&] { fromText->LoadFromText(across + "<b c=1/>"); });
    EXPECT_EQ(MessageOf([&] { document->LoadFromStream(brokenStream); }), fromTextError);
    EXPECT_EQ(fromTextError, Ru("Ожидается строковая константа (стр. 7201, поз. 10)"));

    document->LoadFromText("<second/>");
    EXPECT_EQ(document->GetChildNodes()->GetLength(), 1);
    EXPECT_EQ(document->GetDocumentElement()->GetNodeName(), "second");
}

TEST(XmlParser, FilesLoadSaveAndReportTheirName)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qv_xml_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string missing = (folder / "missing.xml").string();
    auto document = FreshDocument();
    const std::string openError = MessageOf([&] { document->LoadFromFile(missing); });
    EXPECT_EQ(openError.rfind("Cannot open file \"" + missing + "\".", 0), 0u);
    EXPECT_EQ(openError.find(" (" + missing + ")"), std::string::npos);

    const std::string broken = (folder / "broken.xml").string();
    std::ofstream(broken, std::ios::binary) << "<model><a";
    EXPECT_EQ(MessageOf([&] { document->LoadFromFile(broken); }), Ru("Не завершено определение элемента") + " (" + broken + ")");

    auto saved = FreshDocument("model");
    saved->GetDocumentElement()->SetAttribute("lang", "2");
    saved->GetDocumentElement()->AppendNewCDataSection("x := 1;");
    const std::string path = (folder / "saved.xml").string();
    saved->SaveToFile(path);
    document->LoadFromFile(path);
    EXPECT_EQ(document->GetXml(), saved->GetXml());
    EXPECT_EQ(ReadFile(path), saved->GetXml());
    saved->SaveBinaryToFile(path, 1);
    document->LoadFromFile(path);
    EXPECT_EQ(document->GetXml(), saved->GetXml());
    EXPECT_EQ(document->GetDocumentElement()->GetAttributeAsInteger("lang", 0), 2);
    std::filesystem::remove_all(folder);
}

TEST(XmlParser, RealFilesMatchLibxml2AndRoundTrip)
{
    for (const char* name : { "iso_639-5", "polkit-catalog" }) {
        SCOPED_TRACE(name);
        auto document = FreshDocument();
        document->SetKeepWhiteSpace(true);
        document->LoadFromFile(DataPath(std::string(name) + ".xml"));
        EXPECT_EQ(CanonicalDocument(document), ReadFile(DataPath(std::string(name) + ".c14n")));

        // Written back and read again, the tree is the same.
        auto again = FreshDocument();
        again->SetKeepWhiteSpace(true);
        again->LoadFromText(document->GetXml());
        EXPECT_EQ(again->GetXml(), document->GetXml());
        EXPECT_EQ(CanonicalDocument(again), CanonicalDocument(document));
        auto binary = FreshDocument();
        binary->LoadFromText(document->GetBinaryForm());
        binary->SetKeepWhiteSpace(true);
        EXPECT_EQ(binary->GetXml(), document->GetXml());
    }
    auto plain = FreshDocument();
    plain->LoadFromFile(DataPath("iso_639-5.xml"));
    auto entries = plain->GetDocumentElement()->GetChildElementsByName("iso_639_5_entry");
    ASSERT_GT(entries->GetLength(), 100);
    EXPECT_EQ(entries->Item(0)->GetAttribute("id", ""), "aav");
    EXPECT_EQ(plain->GetDocumentElement()->GetChildNodes()->GetLength(), entries->GetLength());
}

TEST(XmlParser, ProgramResources)
{
    // The test program embeds polkit-catalog.xml and an empty file as the resources
    // ":/XML/polkit-catalog" and ":/XML/empty" (tests/xml/XmlDomTest.qrc).
    auto fromFile = FreshDocument();
    fromFile->LoadFromFile(DataPath("polkit-catalog.xml"));
    auto document = FreshDocument();
    document->LoadFromResource("XML", "polkit-catalog");
    EXPECT_EQ(document->GetXml(), fromFile->GetXml());
    ASSERT_TRUE(document->GetDocumentElement());

    // An empty resource changes nothing; a missing one is an error that changes nothing.
    document->LoadFromResource("XML", "empty");
    EXPECT_EQ(document->GetXml(), fromFile->GetXml());
    for (const auto& [type, name] : { std::pair<std::string, std::string> { "XML", "nope" }, { "xml", "polkit-catalog" }, { "", "polkit-catalog" } }) {
        SCOPED_TRACE(type + "/" + name);
        EXPECT_EQ(MessageOf([&, &type = type, &name = name] { document->LoadFromResource(type, name); }), "Resource " + name + " not found");
        EXPECT_EQ(document->GetXml(), fromFile->GetXml());
    }
}

TEST(XmlParser, ReferencesReadAlikeWhereverTheBufferEnds)
{
    // Texts and attribute values with references, read from a string and from a stream whose
    // 64 KB buffer ends at each byte of them in turn: the text and its errors come out alike.
    const char* pieces[] = {
        "a&amp;b&lt;&gt;&quot;&apos;c",
        "&#65;&#x42;&#0;&#255;&#x00ff;&#0000066;",
        "&#256;&#x41F;&#1114112;",
        "&#X41;",
        "&amp",
        "&nbsp;",
        "&#;",
        "x&",
        "&#xg;",
    };
    const std::size_t chunk = 64 * 1024;
    for (const char* piece : pieces) {
        for (const bool inAttribute : { false, true }) {
            const std::string body = inAttribute ? std::string("<e v='") + piece + "'/>" : std::string("<e>") + piece + "</e>";
            for (std::size_t cut = 0; cut <= body.size(); ++cut) {
                SCOPED_TRACE(body + " cut at " + std::to_string(cut));
                const std::string text = "<r>" + std::string(chunk - 3 - cut, ' ') + body + "</r>";
                auto fromString = FreshDocument();
                std::string stringError;
                try {
                    fromString->LoadFromText(text);
                } catch (const qv::Exception& error) {
                    stringError = error.what();
                }
                auto fromStream = FreshDocument();
                std::string streamError;
                std::istringstream stream(text);
                try {
                    fromStream->LoadFromStream(stream);
                } catch (const qv::Exception& error) {
                    streamError = error.what();
                }
                EXPECT_EQ(streamError, stringError);
                EXPECT_EQ(fromStream->GetXml(), fromString->GetXml());
            }
        }
    }
    EXPECT_EQ(Parse("<e v='&#65;&amp;&#x3C;'>&#x41;&quot;&#66;</e>")->GetDocumentElement()->GetXml(), "\r\n<e v=\"A&amp;&lt;\">A&quot;B</e>");
}

namespace {

// Every node below `node` with its kind, name and source place, in document order.
std::string NodePlaces(const XmlRef<IXmlNode>& node)
{
    std::string out;
    const auto children = node->GetChildNodes();
    for (int i = 0; i < children->GetLength(); ++i) {
        const auto child = children->Item(i);
        out += std::to_string(child->GetNodeType()) + ":" + child->GetNodeName() + "@" + std::to_string(child->GetSourceLine()) + ","
            + std::to_string(child->GetSourcePosition()) + " ";
        out += NodePlaces(child);
    }
    return out;
}

}

TEST(XmlParser, EveryNodeKindReadsAlikeWhereverTheBufferEnds)
{
    // Names, end tags, attribute values, line breaks (CR LF among them), the ends of comments,
    // sections and instructions, and errors, read from a string and from a stream whose 64 KB
    // buffer ends at each byte of them in turn: the same tree, source places and messages.
    const char* bodies[] = {
        "<element_name attribute_name='value'>text</element_name>",
        "<a\r\n b=\"1\"\r\n/>\r\n<c>x\ry\nz\r\n</c>",
        "<!--one - two --><![CDATA[x ] y ]] z]]><?target some data?>",
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?><e>&#x41F;</e>",
        "<open>text</other>",
        "<e a=1/>",
        "<e a='x<y'/>",
        "<!-- unfinished -",
        "<![CDATA[unfinished]]",
        "<e>text",
    };
    const std::size_t chunk = 64 * 1024;
    for (const char* body : bodies) {
        for (const bool keepWhiteSpace : { false, true }) {
            for (std::size_t cut = 0; cut <= std::strlen(body); ++cut) {
                SCOPED_TRACE(std::string(body) + (keepWhiteSpace ? " keeping white space," : "") + " cut at " + std::to_string(cut));
                const std::string text = "<r>" + std::string(chunk - 3 - cut, ' ') + body + "</r>";
                auto read = [&](bool fromStream, std::string& error) {
                    auto document = FreshDocument();
                    document->SetKeepWhiteSpace(keepWhiteSpace);
                    std::istringstream stream(text);
                    try {
                        fromStream ? document->LoadFromStream(stream) : document->LoadFromText(text);
                    } catch (const qv::Exception& exception) {
                        error = exception.what();
                    }
                    return document;
                };
                std::string stringError, streamError;
                const auto fromString = read(false, stringError);
                const auto fromStream = read(true, streamError);
                EXPECT_EQ(streamError, stringError);
                EXPECT_EQ(fromStream->GetXml(), fromString->GetXml());
                EXPECT_EQ(NodePlaces(fromStream), NodePlaces(fromString));
            }
        }
    }
}

namespace {

// Picks from a generator that every standard library makes alike, so that every run reads the
// same documents. Each draw is a statement of its own, since compilers evaluate the operands
// of one expression in orders of their own; the parts of a piece of text are drawn last first.
class RandomText {
public:
    explicit RandomText(std::uint32_t seed)
        : m_engine(seed)
    {
    }
    int Below(int limit) { return static_cast<int>(m_engine() % static_cast<std::uint32_t>(limit)); }
    template <std::size_t N>
    const char* Pick(const char* const (&items)[N]) { return items[Below(static_cast<int>(N))]; }

private:
    std::minstd_rand m_engine;
};

const char* const kRandomNames[] = { "a", "b", "item", "x.y-z", "ns:tag", "_u", "\xE9l\xE9ment", "Very_Long_Element_Name_Beyond_Sixteen",
    "r", "data", "v" };
const char* const kRandomTexts[] = { "text", " ", "\r\n  ", "a&amp;b", "&lt;&gt;", "&#65;&#x42;", "&#300;", "&quot;&apos;", "\xE9\xE8",
    "x\ry\nz", "]]", "long text that goes on for a while with words", "&#0;", "\t" };

std::string RandomName(RandomText& random)
{
    if (random.Below(4) == 0)
        return "n" + std::to_string(random.Below(300));
    return random.Pick(kRandomNames);
}

// With many attributes, some tags have more than a table interns at once while reading.
struct RandomShape {
    bool ManyAttributes = false;
};

void AppendRandomContent(std::string& text, RandomText& random, int depth, const RandomShape& shape)
{
    const int parts = random.Below(depth == 0 ? 3 : 6);
    for (int part = 0; part < parts; ++part) {
        switch (random.Below(9)) {
        case 0:
            text += "<!--" + std::string(random.Pick(kRandomTexts)) + "-->";
            break;
        case 1:
            text += "<![CDATA[" + std::string(random.Pick(kRandomTexts)) + "]]>";
            break;
        case 2: {
            const char* const data = random.Pick(kRandomTexts);
            const char* const gap = random.Below(2) ? " " : "";
            const std::string target = RandomName(random);
            text += "<?" + target + gap + data + "?>";
            break;
        }
        case 3:
        case 4:
            text += random.Pick(kRandomTexts);
            break;
        default: {
            const std::string name = RandomName(random);
            text += "<" + name;
            int attributes = random.Below(10) == 0 ? 40 : random.Below(4);
            if (shape.ManyAttributes && random.Below(3) == 0)
                attributes = 60 + random.Below(150);
            for (int i = 0; i < attributes; ++i) {
                const char quote = random.Below(2) ? '"' : '\'';
                const char* const value = random.Pick(kRandomTexts);
                const char* const equals = random.Below(6) == 0 ? " = " : "=";
                const std::string attribute = RandomName(random);
                const char* const space = random.Below(5) == 0 ? "\r\n " : " ";
                text += space + attribute + equals + quote + value + quote;
            }
            if (depth > 6 || random.Below(3) == 0) {
                text += random.Below(2) ? "/>" : " />";
                break;
            }
            text += ">";
            AppendRandomContent(text, random, depth + 1, shape);
            text += "</" + name + (random.Below(5) == 0 ? " >" : ">");
        }
        }
    }
}

// A random document; some are spoilt by a cut or a changed byte, so that errors and what was
// read before them are compared too.
std::string RandomDocument(RandomText& random, const RandomShape& shape = {})
{
    std::string text;
    if (random.Below(3) == 0)
        text += random.Below(2) ? "<?xml version=\"1.0\" encoding=\"windows-1250\"?>" : "<?xml version='1.0'?>\r\n";
    const std::string root = RandomName(random);
    text += "<" + root + ">";
    AppendRandomContent(text, random, 1, shape);
    text += "</" + root + ">";
    switch (random.Below(6)) {
    case 0:
        text.resize(static_cast<std::size_t>(random.Below(static_cast<int>(text.size()) + 1)));
        break;
    case 1: {
        const char replacement = "<>&/='\"!?- x\r"[random.Below(13)];
        text[static_cast<std::size_t>(random.Below(static_cast<int>(text.size())))] = replacement;
        break;
    }
    default:
        break;
    }
    return text;
}

// Everything that can be seen of a parse: the message, the tree in both written forms with
// its nodes' places, the binary form, and the names in the order the table took them.
std::string ParseOutcome(const std::string& text, bool keepWhiteSpace)
{
    auto document = FreshDocument();
    document->SetKeepWhiteSpace(keepWhiteSpace);
    std::string out;
    try {
        document->LoadFromText(text);
    } catch (const qv::Exception& error) {
        out += std::string("error: ") + error.what() + "\n";
    }
    out += document->GetXml() + "\n";
    document->SetKeepWhiteSpace(!keepWhiteSpace);
    out += document->GetXml() + "\n" + NodePlaces(document) + "\n" + document->GetBinaryForm() + "\n";
    const auto names = document->GetNameTable();
    for (int id = 0;; ++id) {
        const std::string name = names->GetNameOfId(id);
        if (name.empty())
            break;
        out += name + " ";
    }
    return out;
}

std::uint64_t Fnv1a(std::string_view bytes)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes)
        hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return hash;
}

// Compares the digests of `count` random documents with those recorded in `file`.
void CheckRandomDocumentDigests(std::uint32_t seed, int count, const RandomShape& shape, const char* file)
{
    RandomText random(seed);
    std::string digests;
    for (int index = 0; index < count; ++index) {
        const std::string text = RandomDocument(random, shape);
        char line[64];
        std::snprintf(line, sizeof line, "%d %016llx %016llx\n", index, static_cast<unsigned long long>(Fnv1a(ParseOutcome(text, false))),
            static_cast<unsigned long long>(Fnv1a(ParseOutcome(text, true))));
        digests += line;
    }
    if (const char* path = std::getenv("QV_WRITE_DIGESTS")) {
        std::ofstream(path, std::ios::binary) << digests;
        return;
    }
    const std::string expected = ReadFile(DataPath(file));
    ASSERT_FALSE(expected.empty());
    std::istringstream want(expected), got(digests);
    std::string wantLine, gotLine;
    while (std::getline(want, wantLine)) {
        ASSERT_TRUE(std::getline(got, gotLine));
        EXPECT_EQ(gotLine, wantLine);
    }
    EXPECT_FALSE(std::getline(got, gotLine));
}

}

TEST(XmlParser, RandomDocumentsReadAsTheyAlwaysHave)
{
    // Digests of what the parser made of random documents, well formed and spoilt, as recorded
    // in random-documents.digests: a change in the reader that alters a tree, a place, a message
    // or a byte written shows here with the number of the document. The document of a number
    // is the one the generator makes after all those before it (see RandomDocument).
    // Set QV_WRITE_DIGESTS to a file name to write the digests anew.
    CheckRandomDocumentDigests(20261213, 600, {}, "random-documents.digests");
}

TEST(XmlParser, RandomDocumentsWithManyAttributesReadAsTheyAlwaysHave)
{
    // The same for tags of up to two hundred attributes, repeated names among them, whose
    // names the table interns only when it is asked (random-many-attributes.digests).
    CheckRandomDocumentDigests(20261214, 300, { true }, "random-many-attributes.digests");
}

namespace {

// The names of a table from `first` on, in the order of their IDs.
std::vector<std::string> NamesFrom(const XmlRef<IXmlNameTable>& table, int first)
{
    std::vector<std::string> names;
    for (int id = first;; ++id) {
        std::string name = table->GetNameOfId(id);
        if (name.empty())
            return names;
        names.push_back(std::move(name));
    }
}

// A tag `name` with attributes p0 … p<count-1>, then `tail` (which ends it).
std::string TagWithManyAttributes(const std::string& name, int count, const std::string& tail)
{
    std::string text = "<" + name;
    for (int i = 0; i < count; ++i)
        text += " p" + std::to_string(i) + "='" + std::to_string(i) + "'";
    return text + tail;
}

}

TEST(XmlParser, NamesOfManyAttributesTakeTheirIdsInTheOrderRead)
{
    // A value that fails, and a name without "=" and a quote, after a hundred attributes: every
    // name read is in the table, the failed one last, as when each name is interned at once.
    for (const std::string& bad : { std::string(" bad='<'/>"), std::string(" bad=x/>") }) {
        const auto table = MakeXmlNameTable();
        const int first = table->GetNameId("r");
        auto document = MakeXmlDocument("", "1.0", "", table);
        const std::string text = "<doc>" + TagWithManyAttributes("r", 100, bad) + "</doc>";
        EXPECT_FALSE(MessageOf([&] { document->LoadFromText(text); }).empty());
        std::vector<std::string> expected { "r", "doc" };
        for (int i = 0; i < 100; ++i)
            expected.push_back("p" + std::to_string(i));
        expected.push_back("bad");
        EXPECT_EQ(NamesFrom(table, first), expected) << bad;
        // What was read before the error stays.
        EXPECT_EQ(document->GetDocumentElement()->GetChildNodes()->Item(0)->QueryElement()->GetAttributeCount(), 100);
    }

    // Documents that share a table: the names a tree left go in before those read later, also
    // when the element that holds them has left its tree and gone, or its document has gone.
    const auto table = MakeXmlNameTable();
    const int first = table->GetNameId("first");
    auto one = MakeXmlDocument("", "1.0", "", table);
    one->LoadFromText("<one>" + TagWithManyAttributes("e", 80, "/>") + TagWithManyAttributes("f", 70, " last='1'/>") + "</one>");
    auto two = MakeXmlDocument("", "1.0", "", table);
    two->LoadFromText("<two/>");
    const auto root = one->GetDocumentElement();
    root->RemoveChild(root->GetChildNodes()->Item(0));
    auto three = MakeXmlDocument("", "1.0", "", table);
    three->LoadFromText(TagWithManyAttributes("three", 90, " again='1'/>"));
    three = nullptr;
    one = nullptr;
    std::vector<std::string> expected { "first", "one", "e" };
    for (int i = 0; i < 80; ++i)
        expected.push_back("p" + std::to_string(i));
    expected.insert(expected.end(), { "f", "last", "two", "three", "p80", "p81", "p82", "p83", "p84", "p85", "p86", "p87", "p88", "p89", "again" });
    EXPECT_EQ(NamesFrom(table, first), expected);
}

TEST(XmlParser, ManyAttributesWithRepeatedNamesReadAlikeFromTextAndStream)
{
    // Five thousand attributes (more than a stream's window holds), names repeated far apart
    // and close together: the last value stays in the place of the first.
    std::string text = "<r";
    for (int i = 0; i < 5000; ++i)
        text += " n" + std::to_string(i * 7 % 1500) + (i % 3 == 0 ? " = " : "=") + "\"v" + std::to_string(i) + "\"";
    text += "/>";
    const auto fromText = Parse(text);
    auto fromStream = FreshDocument();
    fromStream->SetKeepWhiteSpace(false);
    std::istringstream stream(text);
    fromStream->LoadFromStream(stream);
    const auto element = fromText->GetDocumentElement();
    ASSERT_EQ(element->GetAttributeCount(), 1500);
    EXPECT_EQ(element->GetAttributeNameAt(0), "n0");
    EXPECT_EQ(element->GetAttributeNameAt(1), "n7");
    EXPECT_EQ(element->GetAttribute("n0", ""), "v4500");
    EXPECT_EQ(element->GetAttribute("n7", ""), "v4501");
    EXPECT_EQ(fromStream->GetXml(), fromText->GetXml());
    EXPECT_EQ(NamesFrom(fromStream->GetNameTable(), 0), NamesFrom(fromText->GetNameTable(), 0));
    EXPECT_EQ(fromStream->GetBinaryForm(), fromText->GetBinaryForm());
    // Trees that go unread with their table, whole or after a node was held.
    Parse(text);
    XmlRef<IXmlElement> held = Parse("<d>" + text + "</d>")->GetDocumentElement();
    EXPECT_EQ(held->GetChildNodes()->Item(0)->QueryElement()->GetAttributeCount(), 1500);
}
