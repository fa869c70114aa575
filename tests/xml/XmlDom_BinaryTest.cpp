// Binary form: the layout byte for byte, round trips, and refusal of damaged data.
#include "XmlTestSupport.h"

#include <algorithm>
#include <sstream>
#include <vector>

using namespace XmlDom;
using namespace XmlDomTest;

namespace {

// Takes ints so that byte values above 127, such as 0xFF, can be listed without a narrowing error;
// each is cut to one char. Zero bytes are kept, since the string grows by single characters.
std::string Bytes(std::initializer_list<int> values)
{
    std::string result;
    for (const int v : values)
        result += static_cast<char>(v);
    return result;
}

// The length goes into a single byte, which equals the packed form only up to 127. A longer text
// would need the two-byte form, as the packed lambda in ManyNamesKeepTheirIdsAndBuckets builds it.
std::string Str8(const std::string& text)
{
    return static_cast<char>(text.size()) + text;
}

// Four bytes, lowest first, whatever the size of the number: 32512 (0x7F00) gives 00 7F 00 00, and
// -1 gives four FF bytes.
std::string Int32(int v)
{
    return Bytes({ v & 0xFF, (v >> 8) & 0xFF, (v >> 16) & 0xFF, (v >> 24) & 0xFF });
}

// The header and the name table of a fresh table, written with options 0.
std::string FreshHeaderAndNames()
{
    // After the names come the bucket count (90 00 is 4096), the number of buckets in use (5),
    // then for each used bucket its index, its ID count and its IDs. Buckets go by rising index,
    // not by ID: "xml" hashes to 134385, and 134385 % 4096 is 3313 (0xCF1), packed as 8C F1, so
    // its ID 4 stands before ID 3.
    return std::string("< binary-xml >") + Int32(0) + Bytes({ 5 }) + Str8("#text") + Str8("#cdata-section") + Str8("#comment")
        + Str8("#document") + Str8("xml") + Bytes({ 0x90, 0x00, 0x05 }) + Bytes({ 0x83, 0x28, 1 }) + Int32(0) + Bytes({ 0x87, 0xB6, 1 })
        + Int32(2) + Bytes({ 0x8A, 0xC2, 1 }) + Int32(1) + Bytes({ 0x8C, 0xF1, 1 }) + Int32(4) + Bytes({ 0x8D, 0x82, 1 }) + Int32(3);
}

// A tree's shape and content as text, for comparing two documents.
std::string Dump(const XmlRef<IXmlNode>& node)
{
    std::string out = std::to_string(node->GetNodeType()) + ":" + node->GetNodeName() + "[";
    for (int i = 0; i < node->GetAttributeCount(); ++i) {
        const std::string name = node->GetAttributeNameAt(i);
        // The type code is written beside the text, so a smallint that came back as an integer
        // with the same digits would still make the dumps differ.
        out += name + "=" + std::to_string(node->GetAttributeType(name)) + "/" + VarToXmlText(node->GetAttributeAsVariant(name, Variant())) + ";";
    }
    out += "]";
    if (node->GetNodeType() != ELEMENT_NODE && node->GetNodeType() != DOCUMENT_NODE)
        return out + "'" + VarToXmlText(node->GetValue()) + "'";
    // An element holding a value has no children (asking for them would turn it into text).
    if (node->GetValueType() != XML_STRING_TYPE)
        return out + "=" + std::to_string(node->GetValueType()) + "/" + VarToXmlText(node->GetValue());
    // Children are dumped in order and in brackets, so a change of order or of nesting level
    // changes the result.
    const XmlRef<IXmlNodeList> children = node->GetChildNodes();
    for (int i = 0; i < children->GetLength(); ++i)
        out += "(" + Dump(children->Item(i)) + ")";
    return out;
}

}

TEST(XmlBinary, PackedIntegers)
{
    // Byte arrays of the given lengths carry their length as a packed integer after the type
    // code 8209 (packed A0 11); an element with no name carries -1.
    const struct {
        // Serves both as the length of the byte array and as the integer whose packed form is
        // expected.
        int value;
        // Up to 127 one byte is enough. Up to 32511 the first byte is 128 plus the high part:
        // 32511 is 0x7EFF, so FE FF. 32512 would need FF as its first byte, but FF marks the long
        // form, so it becomes FF followed by the plain four-byte integer.
        std::string packed;
    } rows[] = {
        { 0, Bytes({ 0x00 }) },
        { 127, Bytes({ 0x7F }) },
        { 128, Bytes({ 0x80, 0x80 }) },
        { 32511, Bytes({ 0xFE, 0xFF }) },
        { 32512, Bytes({ 0xFF, 0x00, 0x7F, 0x00, 0x00 }) },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.value);
        auto document = FreshDocument();
        document->SetAttributeAsVariant("a", Variant::FromBytes(std::string(static_cast<std::size_t>(row.value), 'z')));
        const std::string binary = document->GetBinaryForm();
        // Type code, length and content are searched for as one run, so the length must stand
        // directly between the other two.
        const std::size_t at = binary.find(Bytes({ 0xA0, 0x11 }) + row.packed + std::string(static_cast<std::size_t>(row.value), 'z'));
        EXPECT_NE(at, std::string::npos);
        auto copy = FreshDocument();
        copy->LoadFromBinaryText(binary);
        EXPECT_EQ(copy->GetAttributeAsVariant("a", Variant()).ArrayBytes().size(), static_cast<std::size_t>(row.value));
    }
    auto document = FreshDocument();
    document->AppendNewElementById(-1);
    // The tail reads: document with 0 attributes and 1 child; node type 1, name -1 in the long
    // form, value type 0, 0 attributes, 0 children. The name table is still the fresh one, because
    // an element without a name adds nothing to it.
    EXPECT_EQ(document->GetBinaryForm(), FreshHeaderAndNames() + Bytes({ 0, 1, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0 }));
}

TEST(XmlBinary, EmptyDocumentLayout)
{
    auto document = FreshDocument();
    // The last two bytes are the document's own attribute count and child count.
    EXPECT_EQ(document->GetBinaryForm(), FreshHeaderAndNames() + Bytes({ 0, 0 }));
}

TEST(XmlBinary, ElementValueLayout)
{
    auto document = FreshDocument();
    // The predefined names take IDs 0 to 4, so the first new name gets 5.
    auto element = document->AppendNewElement("e"); // name ID 5
    element->SetValue(Variant::FromInteger(5));
    // No attributes, one child: 01, name 5, the integer 5 (03 05 00 00 00), 00, 00.
    const std::string plain = document->GetBinaryForm();
    // Only the tail is compared, because the table in front now also holds "e" and no longer
    // matches the fresh one. The 11 bytes are 2 for the document, 2 for node type and name, 5 for
    // the value and 2 for the counts. The integer value always takes four bytes, unlike the packed
    // name ID.
    EXPECT_EQ(plain.substr(plain.size() - 11), Bytes({ 0, 1, 1, 5, 3, 5, 0, 0, 0, 0, 0 }));


    // With children the value is written as type 0: 01, name 5, 00, no attributes, one child:
    // 01, name 6, 00, no attributes, no children.
    auto parent = FreshDocument();
    parent->AppendNewElement("e")->AppendNewElement("f");
    const std::string binary = parent->GetBinaryForm();
    EXPECT_EQ(binary.substr(binary.size() - 12), Bytes({ 0, 1, 1, 5, 0, 0, 1, 1, 6, 0, 0, 0 }));
}

TEST(XmlBinary, RoundTripKeepsTreeAndTypes)
{
    auto document = FreshDocument("root");
    auto root = document->GetDocumentElement();
    root->SetAttributeAsInteger("i", -5);
    root->SetAttributeAsBoolean("b", true);
    root->SetAttributeAsFloat("f", 2.5);
    root->SetAttributeAsDateTime("d", 45356.25);
    // The numbers from here on are picked to need their own type: 200 does not fit a signed byte,
    // 60000 a signed 16-bit integer, 4000000000 a signed 32-bit one, and -9000000000 no 32-bit
    // type at all.
    root->SetAttributeAsVariant("s16", Variant::FromSmallint(-300));
    root->SetAttributeAsVariant("u8", Variant::FromByte(200));
    root->SetAttributeAsVariant("s8", Variant::FromShortInt(-100));
    root->SetAttributeAsVariant("u16", Variant::FromWord(60000));
    root->SetAttributeAsVariant("u32", Variant::FromLongWord(4000000000u));
    root->SetAttributeAsVariant("i64", Variant::FromInt64(-9000000000LL));
    root->SetAttributeAsVariant("cur", Variant::FromCurrencyScaled(-123456));
    root->SetAttributeAsVariant("single", Variant::FromSingle(0.5f));
    root->SetAttributeAsVariant("wide", Variant(std::u16string(u"\u0416x")));
    root->SetAttributeAsVariant("null", Variant::Null());
    root->SetAttributeAsVariant("bytes", Variant::FromBytes("\x01\x02"));
    root->AppendNewText("text");
    // "]]>" would end a CDATA section in XML text; the binary form has to carry it as ordinary
    // content.
    root->AppendNewCDataSection("cdata ]]> end");
    root->AppendNewComment("note");
    root->AppendNewProcessingInstruction("php", "echo");
    root->AppendNewElement("child")->SetValue(Variant::FromDouble(1.25));
    for (const int options : { 0, 1, 6 }) {
        SCOPED_TRACE(options);
        std::ostringstream stream;
        document->SaveBinaryToStream(stream, options);
        auto copy = MakeXmlDocument("", "", "");
        // LoadFromText gets binary data here and must recognise it by itself.
        copy->LoadFromText(stream.str());
        EXPECT_EQ(Dump(copy), Dump(document));
        // Compares pointers: the data brings its own name table, so the loaded document must not
        // be left with the default one.
        EXPECT_NE(copy->GetNameTable().Get(), DefaultXmlNameTable().Get());
        std::istringstream input(stream.str());
        auto fromStream = FreshDocument();
        fromStream->LoadFromStream(input);
        EXPECT_EQ(Dump(fromStream), Dump(document));
    }
    // The search string below needs its explicit length of 11, or it would end at the first zero
    // byte: one length byte plus 5 characters of 2 bytes. The length byte counts characters, not
    // bytes.
    std::ostringstream utf16;
    document->SaveBinaryToStream(utf16, 1);
    // Names are stored as UTF-16 with options bit 0: "#text" takes 2 bytes per character.
    EXPECT_NE(utf16.str().find(std::string("\x05#\0t\0e\0x\0t\0", 11)), std::string::npos);
}

TEST(XmlBinary, StreamOfSignatureOnlyIsText)
{
    std::istringstream stream("< binary-xml >");
    auto document = FreshDocument();
    // With nothing after the 14 signature bytes, the stream goes to the text parser, which objects
    // to the space after "<".
    EXPECT_EQ(MessageOf([&] { document->LoadFromStream(stream); }), Ru("Имя должно начинаться с буквы или \"_\" (стр. 1, поз. 1)"));
}

TEST(XmlBinary, CutDataFailsEverywhere)
{
    auto document = FreshDocument("root");
    document->GetDocumentElement()->SetAttribute("a", "value");
    document->GetDocumentElement()->AppendNewElement("b")->SetValue(Variant::FromDouble(1));
    document->GetDocumentElement()->AppendNewComment("c");
    const std::string binary = document->GetBinaryForm();
    const std::string readError = Ru("Ошибка чтения данных.");
    // Stops one short of the full size, since the whole data would load. Length 0 and cuts inside
    // the signature are included.
    for (std::size_t length = 0; length < binary.size(); ++length) {
        SCOPED_TRACE(length);
        auto copy = FreshDocument();
        const std::string cut = binary.substr(0, length);
        EXPECT_EQ(MessageOf([&] { copy->LoadFromBinaryText(cut); }), readError);
        // A stream holding just the 14 signature bytes is read as text and gives another message,
        // so streams are compared from 15 bytes on.
        if (length > 14) {
            std::istringstream stream(cut);
            EXPECT_EQ(MessageOf([&] { copy->LoadFromStream(stream); }), readError);
        }
    }
}

TEST(XmlBinary, DamagedDataIsRefused)
{
    const std::string names = FreshHeaderAndNames();
    const std::string badTable = Ru("Ошибка чтения двоичного XML: некорректная таблица имён");
    const struct {
        const char* what;
        std::string data;
        std::string message;
    } rows[] = {
        { "unknown node type", names + Bytes({ 0, 1, 2, 0 }), Ru("Ошибка чтения двоичного XML: некорректный тип узла") },
        { "unknown value type", names + Bytes({ 0, 1, 3, 9 }), Ru("Ошибка чтения значения: некорректный тип.") },
        { "element name beyond the table", names + Bytes({ 0, 1, 1, 5, 0, 0, 0 }), badTable },
        { "attribute without name", names + Bytes({ 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0 }), badTable },
        { "huge child count", names + Bytes({ 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F }), Ru("Ошибка чтения данных.") },
        { "negative string length", names + Bytes({ 0, 1, 4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF }), Ru("Ошибка чтения данных.") },
        { "no buckets", names.substr(0, 63) + Bytes({ 0, 0, 0, 0 }), badTable },
        { "bucket index beyond the count", names.substr(0, 63) + Bytes({ 1, 1, 5, 1 }) + Int32(0) + Bytes({ 0, 0 }), badTable },
        { "bucket holding an unknown ID", names.substr(0, 63) + Bytes({ 1, 1, 0, 1 }) + Int32(9) + Bytes({ 0, 0 }), badTable },
        { "predefined names missing", std::string("< binary-xml >") + Int32(0) + Bytes({ 1 }) + Str8("a") + Bytes({ 1, 0, 0, 0 }), badTable },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        auto document = FreshDocument();
        EXPECT_EQ(MessageOf([&] { document->LoadFromBinaryText(row.data); }), row.message);
    }
}

TEST(XmlBinary, DeepNestingIsRefused)
{
    // Each level is five bytes: element, name ID 0, no value, no attributes, one child. The last
    // level promises a child that never comes, so the depth limit has to be noticed before the end
    // of the data, or the message would be the read error.
    std::string data = FreshHeaderAndNames() + Bytes({ 0, 1 });
    for (int i = 0; i < XML_MAX_DEPTH + 5; ++i)
        data += Bytes({ 1, 0, 0, 0, 1 });
    auto document = FreshDocument();
    EXPECT_EQ(MessageOf([&] { document->LoadFromBinaryText(data); }), Ru("Ошибка чтения двоичного XML: слишком глубокая вложенность"));
}

TEST(XmlBinary, WritingRefusesDocumentChildAndUnknownValue)
{
    auto document = FreshDocument("root");
    // Appending a document under an element is accepted; the refusal comes only when the tree is
    // written.
    document->GetDocumentElement()->AppendChild(FreshDocument());
    EXPECT_EQ(MessageOf([&] { document->GetBinaryForm(); }), Ru("Ошибка записи двоичного XML: некорректный тип узла"));
    auto other = FreshDocument();
    other->SetAttributeAsVariant("e", Variant::FromError(5));
    EXPECT_EQ(MessageOf([&] { other->GetBinaryForm(); }), Ru("Ошибка записи значения: некорректный тип."));
}

TEST(XmlBinary, ManyNamesKeepTheirIdsAndBuckets)
{
    // Enough names to share buckets many times over: IDs follow first use, and the stored
    // table is the one a table that kept its buckets by appending each new ID would write.
    auto document = FreshDocument("root");
    auto table = document->GetNameTable();
    std::vector<std::string> names = { "#text", "#cdata-section", "#comment", "#document", "xml", "root" };
    for (int i = 0; i < 20000; ++i) {
        // 7919 shares no factor with 20000, so the remainders run through 0 to 19999 once each in
        // mixed order: n0, n7919, n15838, n3757. Each name is therefore new, and its ID must be
        // the last index in the list.
        names.push_back("n" + std::to_string(i * 7919 % 20000));
        ASSERT_EQ(table->GetNameId(names.back()), static_cast<int>(names.size()) - 1);
    }
    EXPECT_EQ(table->GetNameId("n12345"), std::find(names.begin(), names.end(), "n12345") - names.begin());

    // Mirrors the packed form for expected data: 20006 names give 206 and 38, as 20006 is 78 * 256
    // + 38.
    auto packed = [](int v) {
        if (v >= 0 && v <= 127)
            return Bytes({ v });
        if (v >= 128 && v <= 32511)
            return Bytes({ 128 + (v >> 8), v & 0xFF });
        return Bytes({ 255 }) + Int32(v);
    };
    std::vector<std::vector<int>> buckets(4096);
    std::string expected = std::string("< binary-xml >") + Int32(0) + packed(static_cast<int>(names.size()));
    for (std::size_t id = 0; id < names.size(); ++id) {
        expected += packed(static_cast<int>(names[id].size())) + names[id];
        // Unsigned, so overflow wraps in a defined way. The wrap cannot change the bucket, because
        // 4096 divides 2^32.
        std::uint32_t hash = 0;
        for (const char c : names[id])
            hash = hash * 33 + static_cast<unsigned char>(c);
        buckets[hash % 4096].push_back(static_cast<int>(id));
    }
    expected += packed(4096) + packed(static_cast<int>(std::count_if(buckets.begin(), buckets.end(), [](const auto& b) { return !b.empty(); })));
    // Rising bucket index with empty buckets skipped, as the count written just before promises.
    // Inside a bucket the IDs rise too, since they were added in ID order.
    for (int bucket = 0; bucket < 4096; ++bucket) {
        if (buckets[static_cast<std::size_t>(bucket)].empty())
            continue;
        expected += packed(bucket) + packed(static_cast<int>(buckets[static_cast<std::size_t>(bucket)].size()));
        for (const int id : buckets[static_cast<std::size_t>(bucket)])
            expected += Int32(id);
    }
    const std::string binary = document->GetBinaryForm();
    ASSERT_GT(binary.size(), expected.size());
    EXPECT_EQ(binary.substr(0, expected.size()), expected);

    auto copy = FreshDocument();
    copy->LoadFromBinaryText(binary);
    // Loading and writing again must give the same table, so the order of IDs within the buckets
    // has to survive the load.
    EXPECT_EQ(copy->GetBinaryForm().substr(0, expected.size()), expected);
    EXPECT_EQ(copy->GetNameTable()->GetNameId("n12345"), table->GetNameId("n12345"));
    // A new name continues after the loaded ones, at 20006. This also shows that the lookup above
    // added nothing.
    EXPECT_EQ(copy->GetNameTable()->GetNameId("new"), static_cast<int>(names.size()));
}

TEST(XmlBinary, LargeStreamsAndValuesBeforeChildren)
{
    // A binary form much larger than the 64 KB buffer reads from a stream as from a string.
    auto document = FreshDocument("root");
    for (int i = 0; i < 6000; ++i) {
        auto item = document->GetDocumentElement()->AppendNewElement("item");
        item->SetAttributeAsInteger("n", i);
        // Lengths run from 0 to 49, so empty texts are covered and items differ in size, shifting
        // where they fall in the buffer.
        item->AppendNewText(std::string(static_cast<std::size_t>(i % 50), 'x'));
    }
    // This one string is longer than three 64 KB buffers (196608 bytes), so a single read has to
    // span several refills.
    document->GetDocumentElement()->AppendNewCDataSection(std::string(200000, 'c'));
    const std::string binary = document->GetBinaryForm();
    ASSERT_GT(binary.size(), 3u * 64u * 1024u);
    std::istringstream stream(binary);
    auto fromStream = FreshDocument();
    fromStream->LoadFromStream(stream);
    EXPECT_EQ(Dump(fromStream), Dump(document));

    // An element stored with a value and with children: the children replace the value, unless
    // it is null, which stays beside them.
    const std::string names = FreshHeaderAndNames();
    const std::string child = Bytes({ 3, 0 }); // a text node holding nothing
    auto withText = FreshDocument();
    // The element uses name ID 0 because the fresh table has only the predefined names. Its value
    // is the integer 5, followed by 0 attributes and 1 child.
    withText->LoadFromBinaryText(names + Bytes({ 0, 1, 1, 0, 3, 5, 0, 0, 0, 0, 1 }) + child);
    EXPECT_EQ(withText->GetDocumentElement()->GetChildNodes()->GetLength(), 1);
    EXPECT_EQ(withText->GetDocumentElement()->GetValueType(), XML_STRING_TYPE);
    auto withNull = FreshDocument();
    // The same element with value type 1, which is null and has no content bytes.
    withNull->LoadFromBinaryText(names + Bytes({ 0, 1, 1, 0, 1, 0, 1 }) + child);
    auto element = withNull->GetDocumentElement();
    ASSERT_EQ(element->GetChildNodes()->GetLength(), 1);
    // The null shows only once the children are gone, so they are removed before the text is read.
    element->RemoveAllChildren();
    EXPECT_EQ(element->GetText(), "{{null}}");
}
