// The binary form of a document: header, name table and node bodies in packed little-endian
// records, with buffered writers and bounds-checked readers over strings and streams.
#include "xml/XmlDomImpl.h"

#include "platform/CodePage.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>

namespace XmlDom {

namespace {

// Turns a document into a compact byte sequence and rebuilds the document from it. WriteBinaryXml
// sends the signature, the options, the name table and then the tree, parent before children,
// through one TBinXmlWriter. The loader takes the same sequence from a TBinXmlReader, which hides
// whether the bytes come from a string or a stream. Nodes refer to names by id, so the table has
// to come before the first body on both sides. The format has no field tags or lengths to skip by,
// so a change to a write method needs the same change in its read counterpart.
constexpr std::size_t BUFFER_SIZE = 64 * 1024;

// ---- Writing ----

// Writes into a string or a stream through a buffer of BUFFER_SIZE bytes; a write larger than
// the room left goes out straight after the buffered bytes.
class TBinXmlWriter {
public:
    // The header goes out on construction. The readers start after the signature, so the four
    // option bytes are the first thing they take.
    TBinXmlWriter(std::string* toString, std::ostream* toStream, int options)
        : m_string(toString)
        , m_stream(toStream)
        , m_options(options)
        , m_buffer(new char[BUFFER_SIZE])
    {
        Write(BINARY_XML_SIGNATURE.data(), BINARY_XML_SIGNATURE.size());
        WriteInt32(options);
    }

    // Writes out the buffered bytes.
    void Finish()
    {
        // No destructor does this: a writer that goes away without Finish loses what is still in
        // the buffer. With nothing buffered, Out returns at once.
        Out(m_buffer.get(), m_used);
        m_used = 0;
    }

    void Write(const void* data, std::size_t count)
    {
        // m_used never exceeds BUFFER_SIZE, so the subtraction cannot wrap around.
        if (count <= BUFFER_SIZE - m_used) {
            std::memcpy(m_buffer.get() + m_used, data, count);
            m_used += count;
            return;
        }
        // The buffered bytes must go first to keep the output in order. Afterwards the buffer is
        // empty, and the large block bypasses it without being split.
        Finish();
        Out(static_cast<const char*>(data), count);
    }

    void WriteByte(std::uint8_t value)
    {
        // The shortcut spares single bytes the general path. On a full buffer Write flushes and
        // then sends this byte straight out.
        if (m_used < BUFFER_SIZE) {
            m_buffer[m_used++] = static_cast<char>(value);
            return;
        }
        Write(&value, 1);
    }

    // Writes the lowest byte first: the 32-bit value 258 becomes 02 01 00 00. The value's bits are
    // copied, not converted, so floating-point and negative values keep their exact pattern.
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

    // Stores small numbers in one byte, numbers up to 32511 in two and the rest, negative ones
    // included, in five. For 300 the bytes are 129 (128 + 1) and 44, which ReadPacked turns back
    // into 1 * 256 + 44. The limit 32511 is 126 * 256 + 255: it keeps the first byte at 254 or
    // below, because 255 announces a full 32-bit value.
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

    void WriteString8(std::string_view text)
    {
        WritePacked(static_cast<std::int32_t>(text.size()));
        Write(text.data(), text.size());
    }

    // The length counts 16-bit units, not bytes, so "abc" takes one length byte and six bytes of
    // text.
    void WriteString16(const std::u16string& text)
    {
        WritePacked(static_cast<std::int32_t>(text.size()));
        for (const char16_t c : text)
            WriteLittle(static_cast<std::uint16_t>(c));
    }

    // Bit 0 of the options chooses 16-bit text. This covers names, CDATA, comments and instruction
    // data; string values of elements, attributes and text nodes go through WriteValue and do not
    // depend on the option.
    void WriteStringPerOptions(std::string_view text)
    {
        if (m_options & 1)
            WriteString16(qv::CodePageToUtf16(text, 0));
        else
            WriteString8(text);
    }

    // A value is its type code followed by a payload whose form the code decides. An empty value
    // is the code alone.
    void WriteValue(const TXmlValue& value)
    {
        if (value.IsBoxed()) {
            WriteVariant(value.BoxedValue());
        } else if (value.IsEmpty()) {
            WritePacked(qv::varEmpty);
        } else {
            WritePacked(qv::varString);
            WriteString8(value.String8());
        }
    }

    // Each type has a fixed payload width, or a length in front of the data. ReadVariant must use
    // the same code and width, or the bytes that follow are read out of step.
    void WriteVariant(const Variant& value)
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
        // True is stored as FFFF in two bytes; on reading, any value other than 0 counts as true.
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
        // Goes through 64 bits because values above 2147483647 do not fit a signed 32-bit integer.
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
        // Raised before the type code is written, but earlier parts of the document may already
        // have reached the target.
        default:
            XmlRaise(XmlMsg::BinaryWriteValueType);
        }
    }

    // Names go out in id order, so a name's position is its id and no id is stored beside it.
    // After them come the bucket count and, for the used buckets, the bucket number and its ids as
    // plain 32-bit integers.
    void WriteNameTable(const TXmlNameTable& table)
    {
        WritePacked(table.NameCount());
        for (int id = 0; id < table.NameCount(); ++id)
            WriteStringPerOptions(table.NameOf(id));
        const auto buckets = table.UsedBuckets();
        WritePacked(table.BucketCount());
        WritePacked(static_cast<std::int32_t>(buckets.size()));
        for (const auto& [bucket, ids] : buckets) {
            WritePacked(bucket);
            WritePacked(static_cast<std::int32_t>(ids.size()));
            for (const int id : ids)
                WriteInt32(id);
        }
    }

    // Attributes come first, then children, each group behind its count. WriteChild calls back
    // here for elements and processing instructions, so the tree is written depth first.
    void WriteBody(TXmlNode& node)
    {
        WritePacked(node.GetAttributeCount());
        for (const TXmlAttr& attribute : node.Attributes()) {
            WritePacked(attribute.NameId());
            WriteValue(attribute);
        }
        const TXmlChildRange children = node.Children();
        WritePacked(children.Count());
        for (TXmlNode* child : children)
            WriteChild(*child);
    }

    void WriteChild(TXmlNode& node)
    {
        const int type = node.Type();
        switch (type) {
        case ELEMENT_NODE: {
            auto& element = static_cast<TXmlElement&>(node);
            WriteByte(ELEMENT_NODE);
            WritePacked(element.NameId());
            // An element holds a value or children. With children present the value slot still has
            // to be filled, since the reader expects one, so it gets the empty type code.
            if (element.HasChildren())
                WritePacked(qv::varEmpty);
            else
                WriteValue(element.Value());
            WriteBody(element);
            return;
        }
        // Text, CDATA and comment nodes end after their content: they have no body, and the reader
        // expects no counts for them.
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
    // The string takes the data when both targets are given; without a string the stream must not
    // be null. A failed stream write throws, so it cannot pass for a complete document.
    void Out(const char* data, std::size_t count)
    {
        if (count == 0)
            return;
        if (m_string) {
            m_string->append(data, count);
            return;
        }
        if (!m_stream->write(data, static_cast<std::streamsize>(count)))
            throw qv::Exception("Stream write error");
    }

    std::string* m_string;
    std::ostream* m_stream;
    // Goes into the header whole, though only bit 0 affects the writing here.
    int m_options;
    std::unique_ptr<char[]> m_buffer;
    // Bytes of m_buffer waiting to go out, from 0 to BUFFER_SIZE.
    std::size_t m_used = 0;
};

// ---- Reading ----

// Reads what remains of the binary form: bytes in a window are taken at once, the rest is
// loaded by the kind. Every read fails when fewer bytes remain than it needs.
class TBinXmlReader {
public:
    virtual ~TBinXmlReader() = default;

    // Requests that fit the window are copied from it. Larger ones are first checked against the
    // whole remaining size, so ReadBeyondWindow can rely on the bytes being due.
    void Read(void* buffer, std::uint64_t count)
    {
        const auto inWindow = static_cast<std::size_t>(m_end - m_ptr);
        if (count <= inWindow) {
            // memcpy needs valid pointers even for zero bytes, and the window of an empty string
            // may have none.
            if (count)
                std::memcpy(buffer, m_ptr, static_cast<std::size_t>(count));
            m_ptr += count;
            return;
        }
        if (count > Remaining())
            XmlRaise(XmlMsg::BinaryReadData);
        ReadBeyondWindow(static_cast<char*>(buffer), static_cast<std::size_t>(count));
    }

    // The bytes in the window and those after it.
    std::uint64_t Remaining() const { return static_cast<std::uint64_t>(m_end - m_ptr) + m_beyondWindow; }
    int Options() const { return m_options; }

    [[gnu::always_inline]] std::uint8_t ReadByte()
    {
        if (m_ptr != m_end)
            return static_cast<std::uint8_t>(*m_ptr++);
        std::uint8_t value;
        Read(&value, 1);
        return value;
    }

    // Joins the bytes as unsigned bits, lowest first, and copies the pattern into T. The bytes FE
    // FF read as a signed 16-bit integer therefore give -2.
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

    // Reverses WritePacked. The result may be negative when the first byte is 255, so callers
    // using it as a count, id or index have to check its range.
    [[gnu::always_inline]] std::int32_t ReadPacked()
    {
        const std::uint8_t first = ReadByte();
        if (first <= 127)
            return first;
        if (first == 255)
            return ReadLittle<std::int32_t>();
        return (first - 128) * 256 + ReadByte();
    }

    // A count of records of at least `minimumSize` bytes each, checked against the data left.
    [[gnu::always_inline]] std::int32_t ReadCount(std::uint64_t minimumSize)
    {
        // Checking before the caller allocates keeps a damaged count from reserving huge memory:
        // 1000000 records of 4 bytes with 100 bytes left fail here. A non-negative 32-bit count
        // times the small record sizes used here cannot overflow 64 bits.
        const std::int32_t count = ReadPacked();
        if (count < 0 || static_cast<std::uint64_t>(count) * minimumSize > Remaining())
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

    // An 8-bit string copied into `arena`.
    [[gnu::always_inline]] TXmlValue ReadString8(TXmlArena& arena)
    {
        const std::int32_t length = ReadCount(1);
        // An empty string borrows a literal and takes no arena memory.
        if (length == 0)
            return TXmlValue::Borrowed("", 0);
        char* text = static_cast<char*>(arena.AllocateBytes(static_cast<std::size_t>(length), 1));
        Read(text, static_cast<std::size_t>(length));
        return TXmlValue::Borrowed(text, static_cast<std::size_t>(length));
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

    // The converted text is a local string, so it is copied into the arena before the value
    // borrows it.
    TXmlValue ReadStringPerOptions(TXmlArena& arena)
    {
        if (!(m_options & 1))
            return ReadString8(arena);
        const std::string text = qv::Utf16ToCodePage(ReadString16(), 0);
        return TXmlValue::Borrowed(arena.CopyText(text), text.size());
    }

    // A typed value; 8-bit strings go into `arena`.
    [[gnu::always_inline]] TXmlValue ReadValue(TXmlArena& arena)
    {
        const std::int32_t type = ReadPacked();
        if (type == qv::varString)
            return ReadString8(arena);
        if (type == qv::varEmpty)
            return TXmlValue();
        // A variant owns memory outside the arena: the tree must go node by node.
        arena.Touch();
        return TXmlValue(ReadVariant(type));
    }

    // Mirrors WriteVariant. An unknown type code cannot be skipped, because the size of its
    // payload is unknown, so reading stops with an error.
    [[gnu::noinline]] Variant ReadVariant(std::int32_t type)
    {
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
    TBinXmlReader() = default;
    // Called by the derived constructors once their window is set up. The base constructor could
    // not do it: a virtual call made there would not reach the derived ReadBeyondWindow.
    void ReadOptions() { m_options = ReadLittle<std::int32_t>(); }
    // Reads `count` bytes (which remain) when the window holds fewer.
    virtual void ReadBeyondWindow(char* buffer, std::size_t count) = 0;

    // The window never reaches beyond the data, so that what remains is what it holds and
    // what comes after it.
    const char* m_ptr = nullptr;
    const char* m_end = nullptr;
    // Bytes of the data not yet loaded into the window; stays 0 for a string.
    std::uint64_t m_beyondWindow = 0;

private:
    int m_options = 0;
};

// Reads in place from a string it does not own, which must outlive the reader. With the window
// covering everything, Read rejects a request that is too long before ReadBeyondWindow comes into
// play.
class TStrXmlReader final : public TBinXmlReader {
public:
    explicit TStrXmlReader(std::string_view data)
    {
        m_ptr = data.data();
        m_end = data.data() + data.size();
        ReadOptions();
    }

protected:
    void ReadBeyondWindow(char*, std::size_t) override
    {
        // The window is the whole string, whose size is what remains.
        XmlRaise(XmlMsg::BinaryReadData);
    }
};

class TStmXmlReader final : public TBinXmlReader {
public:
    // The stream must stand just after the signature, and `remaining` counts the bytes from there.
    // The buffer is no larger than the data needs: 100 bytes left give a buffer of 100, and 0
    // still gives 1.
    TStmXmlReader(std::istream& stream, std::uint64_t remaining)
        : m_stream(stream)
        , m_buffer(static_cast<std::size_t>(std::min<std::uint64_t>(BUFFER_SIZE, std::max<std::uint64_t>(remaining, 1))))
    {
        m_ptr = m_end = m_buffer.data();
        m_beyondWindow = remaining;
        ReadOptions();
    }

protected:
    // Takes what the buffer holds, reads the rest straight from the stream and fills the buffer
    // again with as much as remains.
    void ReadBeyondWindow(char* buffer, std::size_t count) override
    {
        const auto buffered = static_cast<std::size_t>(m_end - m_ptr);
        if (buffered)
            std::memcpy(buffer, m_ptr, buffered);
        // The window is emptied before the stream is touched, so that a failing read does not
        // leave bytes in it that were already handed out. With 10 bytes buffered and 100 wanted,
        // 10 come from the buffer and 90 straight from the stream.
        m_ptr = m_end = m_buffer.data();
        FromStream(buffer + buffered, count - buffered);
        // Limited to what remains, because FromStream treats a short read as an error.
        const auto filled = static_cast<std::size_t>(std::min<std::uint64_t>(m_buffer.size(), m_beyondWindow));
        FromStream(m_buffer.data(), filled);
        m_end = m_buffer.data() + filled;
    }

private:
    // The count must not exceed m_beyondWindow, which goes down only after a complete read.
    void FromStream(char* buffer, std::size_t count)
    {
        if (count == 0)
            return;
        m_stream.read(buffer, static_cast<std::streamsize>(count));
        if (static_cast<std::size_t>(m_stream.gcount()) != count)
            throw qv::Exception("Stream read error");
        m_beyondWindow -= count;
    }

    std::istream& m_stream;
    std::vector<char> m_buffer;
};

// Builds the document's tree from a reader placed after the options. Nodes, attribute blocks and
// 8-bit texts go into the document's arena.
class TBinXmlLoader {
public:
    TBinXmlLoader(TBinXmlReader& reader, TXmlDocument& document)
        : m_reader(reader)
        , m_document(document)
        , m_arena(document.Arena())
        , m_tree(m_arena)
    {
    }

    void Load()
    {
        ReadNameTable();
        m_table = m_document.NameTable();
        try {
            ReadBody(m_document, 0);
        } catch (...) {
            // An exception skips the Close calls of the bodies still open, so the builder is
            // finished here before the error goes on.
            m_tree.Finish();
            throw;
        }
    }

private:
    // Reads the names and checks the stored buckets, then hands just the names and the bucket
    // count to the table.
    void ReadNameTable()
    {
        const std::int32_t count = m_reader.ReadCount(1);
        std::vector<std::string> names;
        names.reserve(static_cast<std::size_t>(count));
        for (std::int32_t i = 0; i < count; ++i)
            names.push_back(m_reader.ReadStringPerOptions());
        // The predefined names must stand where every table keeps them.
        TXmlNameTable* table = m_document.NameTable();
        // Must come before the loop, which indexes the first five names.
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
        // The bucket entries have to be read to reach the first body. Their numbers and ids are
        // checked for range and then dropped.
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

    // Accepts ids that the loaded table holds, so later name lookups stay in range. An id of -1,
    // meaning no name, passes for elements and processing instructions but not for attributes.
    int ReadNameId(bool allowNone)
    {
        const std::int32_t id = m_reader.ReadPacked();
        if ((id == -1 && allowNone) || (id >= 0 && id < m_table->NameCount()))
            return id;
        XmlRaise(XmlMsg::BinaryBadNameTable);
    }

    void ReadBody(TXmlNode& node, int depth)
    {
        if (!node.Attributes().empty())
            node.RemoveAllAttributes();
        // An attribute takes at least two bytes: one for the name id and one for the type code of
        // its value.
        const std::int32_t attributeCount = m_reader.ReadCount(2);
        if (attributeCount > 0) {
            // The attributes go into one block of the arena, as they are; after a failure the
            // block holds those read before it.
            TXmlAttrArray::Block* block = TXmlAttrArray::MakeInArena(m_arena, static_cast<std::size_t>(attributeCount));
            node.Attributes().Adopt(block);
            for (std::int32_t i = 0; i < attributeCount; ++i) {
                const int nameId = ReadNameId(false);
                new (block->Items() + block->Count) TXmlAttr(nameId, m_reader.ReadValue(m_arena));
                // Raised only after the attribute is constructed. If ReadValue throws, Count still
                // covers just the finished ones.
                ++block->Count;
            }
        }
        // The smallest child is two bytes as well, such as a comment's type byte and a length of
        // 0.
        const std::int32_t childCount = m_reader.ReadCount(2);
        if (childCount == 0)
            return;
        // Fetching the list would turn an element's value (other than null) into a text child,
        // which would go with the rest: the value goes, and a node read before is emptied.
        if (node.Type() == ELEMENT_NODE && !static_cast<TXmlElement&>(node).Value().IsNull())
            static_cast<TXmlElement&>(node).SetValueRaw(TXmlValue());
        node.ClearChildren();
        // Nodes that ReadChild adds go under the node opened here, until the matching Close.
        m_tree.Open(&node);
        for (std::int32_t i = 0; i < childCount; ++i)
            ReadChild(depth);
        m_tree.Close();
    }

    // Reads one node in the field order of WriteChild. Elements and instructions join the tree
    // before their bodies are read, so their own children have a place to go.
    void ReadChild(int depth)
    {
        const std::uint8_t type = m_reader.ReadByte();
        switch (type) {
        case ELEMENT_NODE: {
            const int nameId = ReadNameId(true);
            // Read before the element is created, so a bad value leaves no element behind.
            TXmlValue value = m_reader.ReadValue(m_arena);
            auto* element = new (m_arena) TXmlElement(m_table, nameId);
            element->SetValueRaw(std::move(value));
            m_tree.Add(element);
            EnterLevel(depth);
            ReadBody(*element, depth + 1);
            return;
        }
        case TEXT_NODE: {
            auto* text = new (m_arena) TXmlText(m_table, TXmlValue());
            // Here the node joins the tree before its value is read; if that read fails, it stays
            // there with an empty value.
            m_tree.Add(text);
            text->SetValueRaw(m_reader.ReadValue(m_arena));
            return;
        }
        case CDATA_SECTION_NODE: {
            TXmlValue text = m_reader.ReadStringPerOptions(m_arena);
            m_tree.Add(new (m_arena) TXmlCDATASection(m_table, std::move(text)));
            return;
        }
        case PROCESSING_INSTRUCTION_NODE: {
            const int targetId = ReadNameId(true);
            TXmlValue data = m_reader.ReadStringPerOptions(m_arena);
            auto* instruction = new (m_arena) TXmlProcessingInstruction(m_table, targetId, std::move(data));
            m_tree.Add(instruction);
            EnterLevel(depth);
            ReadBody(*instruction, depth + 1);
            return;
        }
        case COMMENT_NODE: {
            TXmlValue text = m_reader.ReadStringPerOptions(m_arena);
            m_tree.Add(new (m_arena) TXmlComment(m_table, std::move(text)));
            return;
        }
        default:
            XmlRaise(XmlMsg::BinaryReadNodeType);
        }
    }

    // Limits the recursion between ReadBody and ReadChild, and with it the use of the stack. The
    // document's body has depth 0 and a top-level element's body depth 1; text, CDATA and comments
    // add no level.
    void EnterLevel(int depth)
    {
        if (depth + 1 > XML_MAX_DEPTH)
            XmlRaise(XmlMsg::BinaryTooDeep);
    }

    TBinXmlReader& m_reader;
    TXmlDocument& m_document;
    // Declared before m_tree, which is constructed from it.
    TXmlArena& m_arena;
    TXmlTreeBuilder m_tree;
    // Null until Load has read the name table; ReadNameId and the node constructors need it set.
    TXmlNameTable* m_table = nullptr;
};

}

// Give either a string or a stream as the target. The table must precede the body, and Finish must
// come last to push out the buffered rest.
void WriteBinaryXml(TXmlDocument& document, std::string* toString, std::ostream* toStream, int options)
{
    TBinXmlWriter writer(toString, toStream, options);
    writer.WriteNameTable(*document.NameTable());
    writer.WriteBody(document);
    writer.Finish();
}

// `data` starts after the signature and is needed only during the call, since texts are copied.
// The document should come with a name table of its own, as LoadFromBinaryText arranges, because
// loading replaces the table's names.
void ReadBinaryXmlString(std::string_view data, TXmlDocument& document)
{
    TStrXmlReader reader(data);
    TBinXmlLoader(reader, document).Load();
}

// `remaining` excludes the signature, which the caller has already consumed. The same need for a
// separate name table applies as for strings.
void ReadBinaryXmlStream(std::istream& stream, std::uint64_t remaining, TXmlDocument& document)
{
    TStmXmlReader reader(stream, remaining);
    TBinXmlLoader(reader, document).Load();
}

}
