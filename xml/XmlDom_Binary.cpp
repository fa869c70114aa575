// The binary form of a document: header, name table and node bodies in packed little-endian
// records, with buffered writers and bounds-checked readers over strings and streams.
#include "xml/XmlDomImpl.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>

namespace XmlDom {

namespace {

constexpr std::size_t BUFFER_SIZE = 64 * 1024;

// ---- Writing ----

class TBinXmlWriter {
public:
    TBinXmlWriter(std::string* toString, std::ostream* toStream, int options)
        : m_string(toString)
        , m_stream(toStream)
        , m_options(options)
    {
        if (m_stream)
            m_buffer.reserve(BUFFER_SIZE);
        Write(BINARY_XML_SIGNATURE.data(), BINARY_XML_SIGNATURE.size());
        WriteInt32(options);
    }

    void Finish()
    {
        if (m_stream && !m_buffer.empty()) {
            if (!m_stream->write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size())))
                throw qv::Exception("Stream write error");
            m_buffer.clear();
        }
    }

    void Write(const void* data, std::size_t count)
    {
        if (m_string) {
            m_string->append(static_cast<const char*>(data), count);
            return;
        }
        if (BUFFER_SIZE - m_buffer.size() >= count) {
            m_buffer.append(static_cast<const char*>(data), count);
            return;
        }
        Finish();
        if (!m_stream->write(static_cast<const char*>(data), static_cast<std::streamsize>(count)))
            throw qv::Exception("Stream write error");
    }

    void WriteByte(std::uint8_t value) { Write(&value, 1); }

    template <class T>
    void WriteLittle(T value)
    {
        unsigned char bytes[sizeof(T)];
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof(T));
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = static_cast<unsigned char>(bits >> (8 * i));
        Write(bytes, sizeof(T));
    }

    void WriteInt32(std::int32_t value) { WriteLittle(value); }

    void WritePacked(std::int32_t value)
    {
        if (value >= 0 && value <= 127) {
            WriteByte(static_cast<std::uint8_t>(value));
        } else if (value >= 128 && value <= 32511) {
            WriteByte(static_cast<std::uint8_t>(128 + (value >> 8)));
            WriteByte(static_cast<std::uint8_t>(value & 0xFF));
        } else {
            WriteByte(255);
            WriteInt32(value);
        }
    }

    void WriteString8(const std::string& text)
    {
        WritePacked(static_cast<std::int32_t>(text.size()));
        Write(text.data(), text.size());
    }

    void WriteString16(const std::u16string& text)
    {
        WritePacked(static_cast<std::int32_t>(text.size()));
        for (const char16_t c : text)
            WriteLittle(static_cast<std::uint16_t>(c));
    }

    void WriteStringPerOptions(const std::string& text)
    {
        if (m_options & 1)
            WriteString16(qv::CodePageToUtf16(text, 0));
        else
            WriteString8(text);
    }

    void WriteValue(const Variant& value)
    {
        const int type = value.VarType();
        switch (type) {
        case qv::varEmpty:
        case qv::varNull:
            WritePacked(type);
            return;
        case qv::varSmallint:
            WritePacked(type);
            WriteLittle(static_cast<std::int16_t>(value.AsInteger()));
            return;
        case qv::varInteger:
            WritePacked(type);
            WriteLittle(static_cast<std::int32_t>(value.AsInteger()));
            return;
        case qv::varSingle:
            WritePacked(type);
            WriteLittle(static_cast<float>(value.AsDouble()));
            return;
        case qv::varDouble:
            WritePacked(type);
            WriteLittle(value.AsDouble());
            return;
        case qv::varCurrency:
            WritePacked(type);
            WriteLittle(value.AsCurrencyScaled());
            return;
        case qv::varDate:
            WritePacked(type);
            WriteLittle(value.AsDate());
            return;
        case qv::varOleStr:
            WritePacked(type);
            WriteString16(*value.OleStrPtr());
            return;
        case qv::varBoolean:
            WritePacked(type);
            WriteLittle(static_cast<std::uint16_t>(value.AsBoolean() ? 0xFFFF : 0));
            return;
        case qv::varShortInt:
            WritePacked(type);
            WriteLittle(static_cast<std::int8_t>(value.AsInteger()));
            return;
        case qv::varByte:
            WritePacked(type);
            WriteLittle(static_cast<std::uint8_t>(value.AsInteger()));
            return;
        case qv::varWord:
            WritePacked(type);
            WriteLittle(static_cast<std::uint16_t>(value.AsInteger()));
            return;
        case qv::varLongWord:
            WritePacked(type);
            WriteLittle(static_cast<std::uint32_t>(value.AsInt64()));
            return;
        case qv::varInt64:
            WritePacked(type);
            WriteLittle(value.AsInt64());
            return;
        case qv::varString:
            WritePacked(type);
            WriteString8(*value.StringPtr());
            return;
        case XML_BYTE_ARRAY_TYPE: {
            WritePacked(type);
            const std::string_view bytes = value.ArrayBytes();
            WritePacked(static_cast<std::int32_t>(bytes.size()));
            Write(bytes.data(), bytes.size());
            return;
        }
        default:
            XmlRaise(XmlMsg::BinaryWriteValueType);
        }
    }

    void WriteNameTable(const TXmlNameTable& table)
    {
        WritePacked(table.NameCount());
        for (const std::string& name : table.Names())
            WriteStringPerOptions(name);
        const auto& buckets = table.Buckets();
        WritePacked(static_cast<std::int32_t>(buckets.size()));
        WritePacked(static_cast<std::int32_t>(std::count_if(buckets.begin(), buckets.end(), [](const auto& b) { return !b.empty(); })));
        for (std::size_t i = 0; i < buckets.size(); ++i) {
            if (buckets[i].empty())
                continue;
            WritePacked(static_cast<std::int32_t>(i));
            WritePacked(static_cast<std::int32_t>(buckets[i].size()));
            for (const int id : buckets[i])
                WriteInt32(id);
        }
    }

    void WriteBody(TXmlNode& node)
    {
        WritePacked(node.GetAttributeCount());
        for (const TXmlAttrData& attribute : node.Attributes()) {
            WritePacked(attribute.NameId);
            WriteValue(attribute.Value);
        }
        TXmlNodeList* list = node.ExistingChildList();
        WritePacked(list ? list->Count() : 0);
        if (list)
            for (int i = 0; i < list->Count(); ++i)
                WriteChild(*list->At(i));
    }

    void WriteChild(TXmlNode& node)
    {
        const int type = node.GetNodeType();
        switch (type) {
        case ELEMENT_NODE: {
            auto& element = static_cast<TXmlElement&>(node);
            WriteByte(ELEMENT_NODE);
            WritePacked(element.GetNodeNameId());
            const TXmlNodeList* list = element.ExistingChildList();
            WriteValue(list && list->Count() > 0 ? Variant() : element.Value());
            WriteBody(element);
            return;
        }
        case TEXT_NODE:
            WriteByte(TEXT_NODE);
            WriteValue(static_cast<TXmlText&>(node).Value());
            return;
        case CDATA_SECTION_NODE:
        case COMMENT_NODE:
            WriteByte(static_cast<std::uint8_t>(type));
            WriteStringPerOptions(static_cast<TXmlCharacterData&>(node).Text());
            return;
        case PROCESSING_INSTRUCTION_NODE:
            WriteByte(PROCESSING_INSTRUCTION_NODE);
            WritePacked(node.GetNodeNameId());
            WriteStringPerOptions(static_cast<TXmlProcessingInstruction&>(node).Data());
            WriteBody(node);
            return;
        default:
            XmlRaise(XmlMsg::BinaryWriteNodeType);
        }
    }

private:
    std::string* m_string;
    std::ostream* m_stream;
    int m_options;
    std::string m_buffer;
};

// ---- Reading ----

class TBinXmlReader {
public:
    virtual ~TBinXmlReader() = default;

    // Fails when fewer than `count` bytes remain.
    void Read(void* buffer, std::uint64_t count)
    {
        if (count > m_remaining)
            XmlRaise(XmlMsg::BinaryReadData);
        ReadAvailable(static_cast<char*>(buffer), static_cast<std::size_t>(count));
        m_remaining -= count;
    }

    std::uint64_t Remaining() const { return m_remaining; }
    int Options() const { return m_options; }

    std::uint8_t ReadByte()
    {
        std::uint8_t value;
        Read(&value, 1);
        return value;
    }

    template <class T>
    T ReadLittle()
    {
        unsigned char bytes[sizeof(T)];
        Read(bytes, sizeof(T));
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bits |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
        T value;
        std::memcpy(&value, &bits, sizeof(T));
        return value;
    }

    std::int32_t ReadPacked()
    {
        const std::uint8_t first = ReadByte();
        if (first <= 127)
            return first;
        if (first == 255)
            return ReadLittle<std::int32_t>();
        return (first - 128) * 256 + ReadByte();
    }

    // A count of records of at least `minimumSize` bytes each, checked against the data left.
    std::int32_t ReadCount(std::uint64_t minimumSize)
    {
        const std::int32_t count = ReadPacked();
        if (count < 0 || static_cast<std::uint64_t>(count) * minimumSize > m_remaining)
            XmlRaise(XmlMsg::BinaryReadData);
        return count;
    }

    std::string ReadString8()
    {
        const std::int32_t length = ReadCount(1);
        std::string text(static_cast<std::size_t>(length), '\0');
        Read(text.data(), text.size());
        return text;
    }

    std::u16string ReadString16()
    {
        const std::int32_t length = ReadCount(2);
        std::u16string text(static_cast<std::size_t>(length), u'\0');
        for (char16_t& c : text)
            c = static_cast<char16_t>(ReadLittle<std::uint16_t>());
        return text;
    }

    std::string ReadStringPerOptions()
    {
        if (m_options & 1)
            return qv::Utf16ToCodePage(ReadString16(), 0);
        return ReadString8();
    }

    Variant ReadValue()
    {
        const std::int32_t type = ReadPacked();
        switch (type) {
        case qv::varEmpty: return Variant();
        case qv::varNull: return Variant::Null();
        case qv::varSmallint: return Variant::FromSmallint(ReadLittle<std::int16_t>());
        case qv::varInteger: return Variant::FromInteger(ReadLittle<std::int32_t>());
        case qv::varSingle: return Variant::FromSingle(ReadLittle<float>());
        case qv::varDouble: return Variant::FromDouble(ReadLittle<double>());
        case qv::varCurrency: return Variant::FromCurrencyScaled(ReadLittle<std::int64_t>());
        case qv::varDate: return Variant::FromDate(ReadLittle<double>());
        case qv::varOleStr: return Variant::FromOleStr(ReadString16());
        case qv::varBoolean: return Variant(ReadLittle<std::uint16_t>() != 0);
        case qv::varShortInt: return Variant::FromShortInt(ReadLittle<std::int8_t>());
        case qv::varByte: return Variant::FromByte(ReadLittle<std::uint8_t>());
        case qv::varWord: return Variant::FromWord(ReadLittle<std::uint16_t>());
        case qv::varLongWord: return Variant::FromLongWord(ReadLittle<std::uint32_t>());
        case qv::varInt64: return Variant::FromInt64(ReadLittle<std::int64_t>());
        case qv::varString: return Variant::FromString(ReadString8());
        case XML_BYTE_ARRAY_TYPE: {
            const std::int32_t count = ReadCount(1);
            std::string bytes(static_cast<std::size_t>(count), '\0');
            Read(bytes.data(), bytes.size());
            return Variant::FromBytes(bytes);
        }
        default:
            XmlRaise(XmlMsg::BinaryReadValueType);
        }
    }

protected:
    explicit TBinXmlReader(std::uint64_t remaining)
        : m_remaining(remaining)
    {
    }
    void ReadOptions() { m_options = ReadLittle<std::int32_t>(); }
    virtual void ReadAvailable(char* buffer, std::size_t count) = 0;

private:
    std::uint64_t m_remaining;
    int m_options = 0;
};

class TStrXmlReader final : public TBinXmlReader {
public:
    explicit TStrXmlReader(std::string_view data)
        : TBinXmlReader(data.size())
        , m_data(data)
    {
        ReadOptions();
    }

protected:
    void ReadAvailable(char* buffer, std::size_t count) override
    {
        std::memcpy(buffer, m_data.data() + m_position, count);
        m_position += count;
    }

private:
    std::string_view m_data;
    std::size_t m_position = 0;
};

class TStmXmlReader final : public TBinXmlReader {
public:
    TStmXmlReader(std::istream& stream, std::uint64_t remaining)
        : TBinXmlReader(remaining)
        , m_stream(stream)
        , m_streamLeft(remaining)
    {
        m_buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(BUFFER_SIZE, std::max<std::uint64_t>(remaining, 1))));
        ReadOptions();
    }

protected:
    void ReadAvailable(char* buffer, std::size_t count) override
    {
        const std::size_t buffered = m_filled - m_position;
        if (buffered >= count) {
            std::memcpy(buffer, m_buffer.data() + m_position, count);
            m_position += count;
            return;
        }
        std::memcpy(buffer, m_buffer.data() + m_position, buffered);
        m_position = m_filled = 0;
        FromStream(buffer + buffered, count - buffered);
        m_filled = static_cast<std::size_t>(std::min<std::uint64_t>(m_buffer.size(), m_streamLeft));
        FromStream(m_buffer.data(), m_filled);
    }

private:
    void FromStream(char* buffer, std::size_t count)
    {
        if (count == 0)
            return;
        m_stream.read(buffer, static_cast<std::streamsize>(count));
        if (static_cast<std::size_t>(m_stream.gcount()) != count)
            throw qv::Exception("Stream read error");
        m_streamLeft -= count;
    }

    std::istream& m_stream;
    std::uint64_t m_streamLeft;
    std::vector<char> m_buffer;
    std::size_t m_position = 0;
    std::size_t m_filled = 0;
};

class TBinXmlLoader {
public:
    TBinXmlLoader(TBinXmlReader& reader, TXmlDocument& document)
        : m_reader(reader)
        , m_document(document)
    {
    }

    void Load()
    {
        ReadNameTable();
        ReadBody(m_document, 0);
    }

private:
    void ReadNameTable()
    {
        const std::int32_t count = m_reader.ReadCount(1);
        std::vector<std::string> names;
        names.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i)
            names.push_back(m_reader.ReadStringPerOptions());
        // The predefined names must stand where every table keeps them.
        TXmlNameTable* table = m_document.NameTable();
        if (names.size() < 5)
            XmlRaise(XmlMsg::BinaryBadNameTable);
        for (int id = 0; id < 5; ++id)
            if (names[static_cast<std::size_t>(id)] != table->NameOf(id))
                XmlRaise(XmlMsg::BinaryBadNameTable);
        const std::int32_t bucketCount = m_reader.ReadPacked();
        if (bucketCount < 1 || bucketCount > 65536)
            XmlRaise(XmlMsg::BinaryBadNameTable);
        const std::int32_t used = m_reader.ReadCount(2);
        if (used > bucketCount)
            XmlRaise(XmlMsg::BinaryBadNameTable);
        for (std::int32_t i = 0; i < used; ++i) {
            const std::int32_t bucket = m_reader.ReadPacked();
            if (bucket < 0 || bucket >= bucketCount)
                XmlRaise(XmlMsg::BinaryBadNameTable);
            const std::int32_t length = m_reader.ReadCount(4);
            for (std::int32_t k = 0; k < length; ++k) {
                const std::int32_t id = m_reader.ReadLittle<std::int32_t>();
                if (id < 0 || id >= count)
                    XmlRaise(XmlMsg::BinaryBadNameTable);
            }
        }
        // The buckets are rebuilt from the names, so that lookups always agree with them.
        table->Replace(std::move(names), bucketCount);
    }

    int ReadNameId(bool allowNone)
    {
        const std::int32_t id = m_reader.ReadPacked();
        if ((id == -1 && allowNone) || (id >= 0 && id < m_document.NameTable()->NameCount()))
            return id;
        XmlRaise(XmlMsg::BinaryBadNameTable);
    }

    void ReadBody(TXmlNode& node, int depth)
    {
        node.RemoveAllAttributes();
        const std::int32_t attributeCount = m_reader.ReadCount(2);
        std::vector<TXmlAttrData>& attributes = node.Attributes();
        for (std::int32_t i = 0; i < attributeCount; ++i) {
            const int nameId = ReadNameId(false);
            attributes.push_back(TXmlAttrData { nameId, m_reader.ReadValue() });
        }
        const std::int32_t childCount = m_reader.ReadCount(2);
        if (childCount == 0)
            return;
        TXmlNodeList* list = node.GetChildList();
        list->Clear();
        for (std::int32_t i = 0; i < childCount; ++i)
            ReadChild(list, depth);
    }

    void ReadChild(TXmlNodeList* list, int depth)
    {
        TXmlNameTable* table = m_document.NameTable();
        const std::uint8_t type = m_reader.ReadByte();
        switch (type) {
        case ELEMENT_NODE: {
            const int nameId = ReadNameId(true);
            XmlRef<TXmlElement> element(new TXmlElement(table, nameId));
            element->SetValueRaw(m_reader.ReadValue());
            list->InsertNode(element.Get(), -1);
            EnterLevel(depth);
            ReadBody(*element, depth + 1);
            return;
        }
        case TEXT_NODE: {
            XmlRef<TXmlText> text(new TXmlText(table, Variant()));
            list->InsertNode(text.Get(), -1);
            text->SetValue(m_reader.ReadValue());
            return;
        }
        case CDATA_SECTION_NODE: {
            XmlRef<TXmlCDATASection> section(new TXmlCDATASection(table, m_reader.ReadStringPerOptions()));
            list->InsertNode(section.Get(), -1);
            return;
        }
        case PROCESSING_INSTRUCTION_NODE: {
            const int targetId = ReadNameId(true);
            XmlRef<TXmlProcessingInstruction> instruction(new TXmlProcessingInstruction(table, targetId, m_reader.ReadStringPerOptions()));
            list->InsertNode(instruction.Get(), -1);
            EnterLevel(depth);
            ReadBody(*instruction, depth + 1);
            return;
        }
        case COMMENT_NODE: {
            XmlRef<TXmlComment> comment(new TXmlComment(table, m_reader.ReadStringPerOptions()));
            list->InsertNode(comment.Get(), -1);
            return;
        }
        default:
            XmlRaise(XmlMsg::BinaryReadNodeType);
        }
    }

    void EnterLevel(int depth)
    {
        if (depth + 1 > XML_MAX_DEPTH)
            XmlRaise(XmlMsg::BinaryTooDeep);
    }

    TBinXmlReader& m_reader;
    TXmlDocument& m_document;
};

}

void WriteBinaryXml(TXmlDocument& document, std::string* toString, std::ostream* toStream, int options)
{
    TBinXmlWriter writer(toString, toStream, options);
    writer.WriteNameTable(*document.NameTable());
    writer.WriteBody(document);
    writer.Finish();
}

void ReadBinaryXmlString(std::string_view data, TXmlDocument& document)
{
    TStrXmlReader reader(data);
    TBinXmlLoader(reader, document).Load();
}

void ReadBinaryXmlStream(std::istream& stream, std::uint64_t remaining, TXmlDocument& document)
{
    TStmXmlReader reader(stream, remaining);
    TBinXmlLoader(reader, document).Load();
}

}
