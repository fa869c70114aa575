// The XML text parser: a recursive-descent reader over a byte source that counts lines and
// positions, filling a node list and reporting the first error with its place.
#include "xml/XmlDomImpl.h"

#include "platform/CodePage.h"
#include "platform/Rtl.h"

#include <algorithm>
#include <istream>
#include <memory>

namespace XmlDom {

// The bytes being read, the current one and the place of the reader (lines counted from 1;
// the first byte of the text has position 0, and a line break has position 0 on the line it
// opens, so the first byte after it has position 1).
class TXmlSource {
public:
    virtual ~TXmlSource() = default;

    unsigned char Current() const { return m_current; }
    bool AtEnd() const { return m_atEnd; }
    int Line() const { return m_line; }
    int Position() const { return m_position; }

    // Moves to the next byte; false (current 0) when there is none.
    bool Advance()
    {
        if (m_atEnd)
            return false;
        ++m_ptr;
        if (m_ptr == m_end && !Refill()) {
            m_atEnd = true;
            m_current = 0;
            return false;
        }
        Take(static_cast<unsigned char>(*m_ptr));
        return true;
    }

    // Appends the bytes from the current one up to the first of `a`, `b` or `c` (which becomes
    // the current byte) or to the end; runs inside the buffer are copied and counted at once.
    void TakeRun(std::string& out, unsigned char a, unsigned char b, unsigned char c)
    {
        while (!m_atEnd && m_current != a && m_current != b && m_current != c) {
            const char* p = m_ptr + 1;
            while (p < m_end) {
                const auto byte = static_cast<unsigned char>(*p);
                if (byte == a || byte == b || byte == c)
                    break;
                Count(byte);
                ++p;
            }
            out.append(m_ptr, p);
            m_ptr = p - 1;
            Advance();
        }
    }

protected:
    // Loads the next bytes into [m_ptr, m_end); false when none remain.
    virtual bool Refill() = 0;

    void Start()
    {
        if (m_ptr == m_end && !Refill()) {
            m_atEnd = true;
            return;
        }
        m_position = -1;
        Take(static_cast<unsigned char>(*m_ptr));
    }

    const char* m_ptr = nullptr;
    const char* m_end = nullptr;

private:
    void Take(unsigned char c)
    {
        Count(c);
        m_current = c;
    }

    void Count(unsigned char c)
    {
        // CR, LF and CR LF each end one line.
        if (c == '\r' || (c == '\n' && m_previous != '\r')) {
            ++m_line;
            m_position = 0;
        } else if (c != '\n') {
            ++m_position;
        }
        m_previous = c;
    }

    unsigned char m_current = 0;
    unsigned char m_previous = 0;
    bool m_atEnd = false;
    int m_line = 1;
    int m_position = 0;
};

namespace {

class TXmlStrSource final : public TXmlSource {
public:
    explicit TXmlStrSource(std::string_view text)
    {
        m_ptr = text.data();
        m_end = text.data() + text.size();
        Start();
    }

protected:
    bool Refill() override { return false; }
};

class TXmlStmSource final : public TXmlSource {
public:
    TXmlStmSource(std::istream& stream, std::uint64_t size, std::size_t bufferSize)
        : m_stream(stream)
        , m_remaining(size)
        , m_buffer(static_cast<std::size_t>(std::min<std::uint64_t>(bufferSize, std::max<std::uint64_t>(size, 1))))
    {
        m_ptr = m_end = m_buffer.data();
        Start();
    }

protected:
    bool Refill() override
    {
        if (m_remaining == 0)
            return false;
        const auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(m_remaining, m_buffer.size()));
        m_stream.read(m_buffer.data(), static_cast<std::streamsize>(chunk));
        if (static_cast<std::size_t>(m_stream.gcount()) != chunk)
            throw qv::Exception("Stream read error");
        m_remaining -= chunk;
        m_ptr = m_buffer.data();
        m_end = m_buffer.data() + chunk;
        return true;
    }

private:
    std::istream& m_stream;
    std::uint64_t m_remaining;
    std::vector<char> m_buffer;
};

bool IsNameStart(unsigned char c)
{
    return c == '_' || IsXmlAlpha(c);
}

bool IsNameChar(unsigned char c)
{
    return IsXmlAlphaNumeric(c) || c == '-' || c == '.' || c == ':' || c == '_';
}

// The code page of an encoding name in the declaration; 0 (the ANSI page) when unknown.
qv::CodePageId CodePageOfEncoding(std::string name)
{
    name = qv::LowerCase(name);
    auto number = [](std::string_view digits) -> qv::CodePageId {
        if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string_view::npos)
            return 0;
        return static_cast<qv::CodePageId>(std::stoul(std::string(digits)));
    };
    qv::CodePageId page = 0;
    if (name == "utf-8" || name == "utf8")
        page = qv::CP_UTF8_ID;
    else if (name.rfind("windows-", 0) == 0)
        page = number(std::string_view(name).substr(8));
    else if (name.rfind("cp", 0) == 0)
        page = number(std::string_view(name).substr(name.size() > 2 && name[2] == '-' ? 3 : 2));
    else if (name.rfind("iso-8859-", 0) == 0) {
        const qv::CodePageId part = number(std::string_view(name).substr(9));
        page = part >= 1 && part <= 15 ? 28590 + part : 0;
    } else if (name == "koi8-r")
        page = 20866;
    else if (name == "us-ascii" || name == "ascii")
        page = 20127;
    return page != 0 && qv::IsCodePageSupported(page) ? page : 0;
}

// The list that receives parsed nodes. An element's child list is created when its first
// child arrives, so that the many elements without children cost no list.
struct ChildSink {
    TXmlNode* Owner;
    TXmlNodeList* List;
};

class TXmlParser {
public:
    TXmlParser(TXmlSource& source, TXmlNameTable* nameTable, bool keepWhiteSpace)
        : m_source(source)
        , m_names(nameTable)
        , m_keepWhiteSpace(keepWhiteSpace)
    {
    }

    void ParseDocument(TXmlNodeList* list)
    {
        // An end tag at the document level ends the parse: it and everything after it are
        // ignored, as files written for the library have always been read.
        ChildSink sink { nullptr, list };
        ParseNodes(sink, 0);
    }

private:
    [[noreturn]] void Raise(XmlMsg id, std::initializer_list<std::string> args = {})
    {
        Raise(id, args, m_source.Line(), m_source.Position());
    }

    [[noreturn]] void Raise(XmlMsg id, std::initializer_list<std::string> args, int line, int position)
    {
        std::vector<std::string> all(args);
        all.push_back(std::to_string(line));
        all.push_back(std::to_string(position));
        throw qv::Exception(XmlFormat(XmlMessage(id), all));
    }

    void AddNode(ChildSink& list, TXmlNode* node, int line, int position)
    {
        node->SetSourcePlace(line, position);
        if (!list.List)
            list.List = list.Owner->GetChildList();
        list.List->InsertNode(node, -1);
    }

    // Reads nodes until the input ends (false) or an end tag begins (true; the source stands
    // on the "/" after "<").
    bool ParseNodes(ChildSink& list, int depth)
    {
        while (!m_source.AtEnd()) {
            int line = m_source.Line();
            int position = m_source.Position();
            m_text.clear();
            ReadText(m_text);
            if (m_keepWhiteSpace || std::any_of(m_text.begin(), m_text.end(), [](char c) { return static_cast<unsigned char>(c) > ' '; })) {
                XmlRef<TXmlText> text(new TXmlText(m_names, Variant(m_text)));
                AddNode(list, text.Get(), line, position);
            }
            line = m_source.Line();
            position = m_source.Position();
            if (m_source.AtEnd() || !m_source.Advance())
                continue;
            switch (m_source.Current()) {
            case '/':
                return true;
            case '?':
                ReadProcessingInstruction(list, line, position);
                break;
            case '!':
                m_source.Advance();
                if (m_source.Current() == '-')
                    ReadComment(list, line, position);
                else if (m_source.Current() == '[')
                    ReadCData(list, line, position);
                else
                    SkipDocumentType();
                break;
            default:
                ReadElement(list, depth, line, position);
                break;
            }
        }
        return false;
    }

    void ReadText(std::string& out)
    {
        while (!m_source.AtEnd() && m_source.Current() != '<') {
            if (m_source.Current() == '&')
                ReadReference(out);
            else
                m_source.TakeRun(out, '<', '&', '&');
        }
    }

    void ReadElement(ChildSink& list, int depth, int line, int position)
    {
        ReadName(m_name);
        if (m_source.AtEnd())
            XmlRaise(XmlMsg::ElementUnfinished);
        const unsigned char c = m_source.Current();
        if (!(c <= ' ' || c == '/' || c == '>'))
            XmlRaise(XmlMsg::ElementNameChar);
        const int nameId = m_names->NameId(m_name);
        XmlRef<TXmlElement> element(new TXmlElement(m_names, nameId));
        AddNode(list, element.Get(), line, position);
        ReadAttributes(*element);
        if (m_source.Current() == '/') {
            ExpectText("/>");
            return;
        }
        ExpectChar('>');
        if (depth + 1 > XML_MAX_DEPTH)
            Raise(XmlMsg::TooDeep);
        ChildSink children { element.Get(), nullptr };
        ParseNodes(children, depth + 1);
        ExpectChar('/');
        ExpectText(m_names->NameOf(nameId));
        SkipWhiteSpace();
        ExpectChar('>');
    }

    void ReadAttributes(TXmlNode& node)
    {
        // Repeated names replace the earlier value in place; a stamp per name ID finds them
        // without searching, so that many attributes cost no more than a few.
        ++m_attributeSerial;
        std::vector<TXmlAttrData>& attributes = node.Attributes();
        for (std::size_t i = 0; i < attributes.size(); ++i)
            Stamp(attributes[i].NameId, static_cast<int>(i));
        SkipWhiteSpace();
        while (!m_source.AtEnd() && IsNameStart(m_source.Current())) {
            ReadName(m_name);
            const int nameId = m_names->NameId(m_name);
            SkipWhiteSpace();
            ExpectChar('=');
            SkipWhiteSpace();
            if (m_source.AtEnd())
                Raise(XmlMsg::AttrValueExpected);
            if (m_source.Current() != '\'' && m_source.Current() != '"')
                Raise(XmlMsg::StringExpected);
            m_value.clear();
            ReadQuoted(m_value);
            const auto slot = static_cast<std::size_t>(nameId);
            if (slot < m_stamps.size() && m_stamps[slot].Serial == m_attributeSerial) {
                attributes[static_cast<std::size_t>(m_stamps[slot].Index)].Value = Variant(m_value);
            } else {
                Stamp(nameId, static_cast<int>(attributes.size()));
                attributes.push_back(TXmlAttrData { nameId, Variant(m_value) });
            }
            SkipWhiteSpace();
        }
    }

    void Stamp(int nameId, int index)
    {
        if (nameId < 0)
            return;
        const auto slot = static_cast<std::size_t>(nameId);
        if (slot >= m_stamps.size())
            m_stamps.resize(std::max<std::size_t>(slot + 1, m_stamps.size() * 2));
        m_stamps[slot] = { m_attributeSerial, index };
    }

    void ReadQuoted(std::string& out)
    {
        const unsigned char quote = m_source.Current();
        m_source.Advance();
        while (true) {
            if (m_source.AtEnd())
                Raise(XmlMsg::Expected, { std::string(1, static_cast<char>(quote)) });
            const unsigned char c = m_source.Current();
            if (c == quote) {
                m_source.Advance();
                return;
            }
            if (c == '&') {
                ReadReference(out);
            } else if (c == '<') {
                Raise(XmlMsg::LtInAttribute);
            } else {
                m_source.TakeRun(out, quote, '&', '<');
            }
        }
    }

    void ReadProcessingInstruction(ChildSink& list, int line, int position)
    {
        m_source.Advance();
        ReadName(m_name);
        const int targetId = m_names->NameId(m_name);
        XmlRef<TXmlProcessingInstruction> instruction(new TXmlProcessingInstruction(m_names, targetId, std::string()));
        AddNode(list, instruction.Get(), line, position);
        if (targetId == m_names->XmlId) {
            ReadAttributes(*instruction);
            ExpectText("?>");
            // Character references above 255 follow the declared encoding. The name is looked
            // for among the attributes, so that a declaration without it adds no name.
            for (const TXmlAttrData& attribute : instruction->Attributes())
                if (m_names->NameOf(attribute.NameId) == "encoding")
                    m_codePage = CodePageOfEncoding(qv::VarToStr(attribute.Value));
            return;
        }
        std::string data;
        ReadUpTo("?>", data);
        instruction->SetText(data);
    }

    void ReadComment(ChildSink& list, int line, int position)
    {
        ExpectText("--");
        std::string text;
        ReadUpTo("-->", text);
        XmlRef<TXmlComment> comment(new TXmlComment(m_names, std::move(text)));
        AddNode(list, comment.Get(), line, position);
    }

    void ReadCData(ChildSink& list, int line, int position)
    {
        ExpectText("[CDATA[");
        std::string text;
        ReadUpTo("]]>", text);
        XmlRef<TXmlCDATASection> section(new TXmlCDATASection(m_names, std::move(text)));
        AddNode(list, section.Get(), line, position);
    }

    // Skips a document type declaration with its internal subset: brackets, quoted literals
    // and comments inside it may hold ">".
    void SkipDocumentType()
    {
        ExpectText("DOCTYPE");
        int brackets = 0;
        unsigned char quote = 0;
        std::string ignored;
        while (true) {
            if (m_source.AtEnd())
                Raise(XmlMsg::Expected, { ">" });
            const unsigned char c = m_source.Current();
            m_source.Advance();
            if (quote) {
                if (c == quote)
                    quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '[') {
                ++brackets;
            } else if (c == ']') {
                if (brackets > 0)
                    --brackets;
            } else if (c == '>') {
                if (brackets == 0)
                    return;
            } else if (c == '<' && brackets > 0 && m_source.Current() == '!') {
                m_source.Advance();
                if (m_source.Current() == '-') {
                    m_source.Advance();
                    if (m_source.Current() == '-') {
                        m_source.Advance();
                        ignored.clear();
                        ReadUpTo("-->", ignored);
                    }
                }
            }
        }
    }

    void ReadName(std::string& out)
    {
        if (m_source.AtEnd() || !IsNameStart(m_source.Current()))
            Raise(XmlMsg::NameStart);
        out.clear();
        do {
            out += static_cast<char>(m_source.Current());
        } while (m_source.Advance() && IsNameChar(m_source.Current()));
    }

    void ReadReference(std::string& out)
    {
        if (!m_source.Advance())
            Raise(XmlMsg::RefExpected);
        if (m_source.Current() == '#') {
            if (!m_source.Advance())
                Raise(XmlMsg::NumberExpected);
            std::uint32_t number;
            if (m_source.Current() == 'x') {
                m_source.Advance();
                number = ReadNumber(16);
            } else {
                number = ReadNumber(10);
            }
            ExpectChar(';');
            AppendCharacter(out, number);
            return;
        }
        ReadName(m_referenceName);
        ExpectChar(';');
        if (m_referenceName == "amp")
            out += '&';
        else if (m_referenceName == "quot")
            out += '"';
        else if (m_referenceName == "lt")
            out += '<';
        else if (m_referenceName == "gt")
            out += '>';
        else if (m_referenceName == "apos")
            out += '\'';
        else
            Raise(XmlMsg::BadRefName);
    }

    // Digits of the base; the value stops growing past the Unicode range.
    std::uint32_t ReadNumber(int base)
    {
        std::uint32_t value = 0;
        int digits = 0;
        while (!m_source.AtEnd()) {
            const unsigned char c = m_source.Current();
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (base == 16 && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            else if (base == 16 && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            if (digit < 0)
                break;
            if (value <= 0x10FFFF)
                value = value * static_cast<std::uint32_t>(base) + static_cast<std::uint32_t>(digit);
            ++digits;
            m_source.Advance();
        }
        if (digits == 0)
            Raise(base == 16 ? XmlMsg::HexExpected : XmlMsg::NumberExpected);
        return value;
    }

    // A character reference: values up to 255 are the byte itself; larger ones are converted
    // to the document's code page ("?" where it lacks the character).
    void AppendCharacter(std::string& out, std::uint32_t number)
    {
        if (number <= 0xFF) {
            out += static_cast<char>(number);
            return;
        }
        if (number > 0x10FFFF || (number >= 0xD800 && number <= 0xDFFF)) {
            out += '?';
            return;
        }
        std::u16string wide;
        if (number >= 0x10000) {
            number -= 0x10000;
            wide += static_cast<char16_t>(0xD800 + (number >> 10));
            wide += static_cast<char16_t>(0xDC00 + (number & 0x3FF));
        } else {
            wide += static_cast<char16_t>(number);
        }
        out += qv::Utf16ToCodePage(wide, m_codePage);
    }

    void SkipWhiteSpace()
    {
        while (!m_source.AtEnd() && m_source.Current() <= ' ')
            m_source.Advance();
    }

    void ExpectChar(char expected)
    {
        if (m_source.AtEnd() || m_source.Current() != static_cast<unsigned char>(expected))
            Raise(XmlMsg::Expected, { std::string(1, expected) });
        m_source.Advance();
    }

    void ExpectText(std::string_view expected)
    {
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (m_source.AtEnd() || m_source.Current() != static_cast<unsigned char>(expected[i]))
                Raise(XmlMsg::Expected, { std::string(expected.substr(i)) });
            m_source.Advance();
        }
    }

    // Everything before the first occurrence of `terminator`, which is consumed.
    void ReadUpTo(std::string_view terminator, std::string& out)
    {
        out.clear();
        while (true) {
            if (m_source.AtEnd())
                Raise(XmlMsg::Expected, { std::string(terminator) });
            // Every terminator is made of its first byte and ">", so no occurrence can end inside
            // a run that holds neither.
            m_source.TakeRun(out, static_cast<unsigned char>(terminator[0]), '>', '>');
            if (m_source.AtEnd())
                continue;
            out += static_cast<char>(m_source.Current());
            m_source.Advance();
            if (out.size() >= terminator.size() && std::string_view(out).substr(out.size() - terminator.size()) == terminator) {
                out.resize(out.size() - terminator.size());
                return;
            }
        }
    }

    struct AttributeStamp {
        unsigned Serial = 0;
        int Index = 0;
    };

    TXmlSource& m_source;
    TXmlNameTable* m_names;
    bool m_keepWhiteSpace;
    qv::CodePageId m_codePage = 0;
    std::string m_text;
    std::string m_name;
    std::string m_value;
    std::string m_referenceName;
    std::vector<AttributeStamp> m_stamps;
    unsigned m_attributeSerial = 0;
};

}

void ParseXmlText(std::string_view text, TXmlNodeList* list, TXmlNameTable* nameTable, bool keepWhiteSpace)
{
    TXmlStrSource source(text);
    TXmlParser(source, nameTable, keepWhiteSpace).ParseDocument(list);
}

void ParseXmlStream(std::istream& stream, std::uint64_t size, TXmlNodeList* list, TXmlNameTable* nameTable, bool keepWhiteSpace)
{
    TXmlStmSource source(stream, size, 64 * 1024);
    TXmlParser(source, nameTable, keepWhiteSpace).ParseDocument(list);
}

}
