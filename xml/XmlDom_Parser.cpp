// The XML text parser: a recursive-descent reader over a byte source that counts lines and
// positions, filling a document and reporting the first error with its place. Runs of bytes
// without markup are found a block at a time and copied at once into the document's arena;
// lines and positions are counted only where a node begins or an error is found.
#include "xml/XmlDomImpl.h"

#include "platform/CodePage.h"
#include "platform/Rtl.h"

#include <algorithm>
#include <array>
#include <istream>
#include <limits>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace XmlDom {

namespace {

// ---- Searching ----

// The first byte in [p, end) that is `a` or `b`; `end` when there is none.
const char* FindEither(const char* p, const char* end, char a, char b)
{
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, va), _mm_cmpeq_epi8(chunk, vb)));
        if (mask)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    for (; p < end; ++p)
        if (*p == a || *p == b)
            return p;
    return end;
}

// The first byte in [p, end) that is `a`, `b` or `c`; `end` when there is none.
const char* FindAny(const char* p, const char* end, char a, char b, char c)
{
#if defined(__SSE2__)
    const __m128i va = _mm_set1_epi8(a);
    const __m128i vb = _mm_set1_epi8(b);
    const __m128i vc = _mm_set1_epi8(c);
    while (end - p >= 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, va), _mm_cmpeq_epi8(chunk, vb)), _mm_cmpeq_epi8(chunk, vc));
        const int mask = _mm_movemask_epi8(hits);
        if (mask)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    for (; p < end; ++p)
        if (*p == a || *p == b || *p == c)
            return p;
    return end;
}

// ---- Character classes ----

enum : std::uint8_t {
    NAME_START = 1, // "_" or a letter of the ANSI code page
    NAME_CHAR = 2,  // a letter or digit, "-", ".", ":" or "_"
};

// The classes of the 256 byte values under the ANSI code page, made once per code page.
const std::uint8_t* NameClasses()
{
    struct Table {
        qv::CodePageId codePage = 0;
        bool made = false;
        std::array<std::uint8_t, 256> classes {};
    };
    thread_local Table table;
    const qv::CodePageId page = qv::AnsiCodePage();
    if (!table.made || table.codePage != page) {
        for (int b = 0; b < 256; ++b) {
            const auto c = static_cast<unsigned char>(b);
            std::uint8_t classes = 0;
            if (c == '_' || IsXmlAlpha(c))
                classes |= NAME_START;
            if (IsXmlAlphaNumeric(c) || c == '-' || c == '.' || c == ':' || c == '_')
                classes |= NAME_CHAR;
            table.classes[static_cast<std::size_t>(b)] = classes;
        }
        table.codePage = page;
        table.made = true;
    }
    return table.classes.data();
}

}

// ---- Sources ----

// The bytes being read, a window at a time: the current byte and the place of the reader
// (lines counted from 1; the first byte of the text has position 0, and a line break has
// position 0 on the line it opens, so the first byte after it has position 1). Lines and
// positions are counted when asked for, up to and including the current byte.
class TXmlSource {
public:
    virtual ~TXmlSource() = default;

    // The current byte; 0 at the end.
    unsigned char Current() const { return static_cast<unsigned char>(*m_ptr); }
    bool AtEnd() const { return m_atEnd; }
    // The current byte and those after it in the window; empty at the end.
    const char* Ptr() const { return m_ptr; }
    const char* WindowEnd() const { return m_end; }

    // Moves to the next byte; false (current 0) when there is none.
    bool Advance()
    {
        if (m_atEnd)
            return false;
        if (++m_ptr == m_end)
            return NextWindow();
        return true;
    }
    // Moves to `p`, a place after the current byte in the window or the window's end.
    void MoveTo(const char* p)
    {
        m_ptr = p;
        if (p == m_end)
            NextWindow();
    }

    int Line()
    {
        CountTo(m_atEnd ? m_end : m_ptr + 1);
        return m_line;
    }
    int Position()
    {
        CountTo(m_atEnd ? m_end : m_ptr + 1);
        return m_position;
    }
    // Line and position at once.
    void Place(int& line, int& position)
    {
        CountTo(m_atEnd ? m_end : m_ptr + 1);
        line = m_line;
        position = m_position;
    }

    // Appends the bytes from the current one up to the first of `a`, `b` or `c` (which becomes
    // the current byte) or to the end.
    void TakeRun(std::string& out, char a, char b, char c)
    {
        while (!m_atEnd) {
            const char* stop = FindAny(m_ptr, m_end, a, b, c);
            out.append(m_ptr, stop);
            if (stop != m_end) {
                m_ptr = stop;
                return;
            }
            MoveTo(m_end);
        }
    }

protected:
    // Loads the next bytes into [m_ptr, m_end); false when none remain.
    virtual bool Refill() = 0;

    void Start()
    {
        if (m_ptr == m_end && !Refill()) {
            Finish();
            return;
        }
        StartCounting();
        m_position = -1;
    }

    const char* m_ptr = ZERO;
    const char* m_end = ZERO;

private:
    static constexpr char ZERO[1] = { 0 };

    bool NextWindow()
    {
        CountTo(m_end);
        if (Refill()) {
            StartCounting();
            return true;
        }
        Finish();
        return false;
    }

    void Finish()
    {
        m_ptr = m_end = m_counted = m_nextBreak = ZERO;
        m_atEnd = true;
    }

    void StartCounting()
    {
        m_counted = m_ptr;
        m_nextBreak = FindEither(m_ptr, m_end, '\r', '\n');
    }

    // Counts the bytes in [m_counted, limit): CR, LF and CR LF each end one line. The next line
    // break is known ahead, so that counting within a line costs nothing.
    void CountTo(const char* limit)
    {
        while (m_nextBreak < limit) {
            if (m_nextBreak != m_counted) {
                m_position += static_cast<int>(m_nextBreak - m_counted);
                m_afterCr = false;
            }
            const char c = *m_nextBreak;
            if (c == '\r' || !m_afterCr) {
                ++m_line;
                m_position = 0;
            }
            m_afterCr = c == '\r';
            m_counted = m_nextBreak + 1;
            m_nextBreak = FindEither(m_counted, m_end, '\r', '\n');
        }
        if (limit > m_counted) {
            m_position += static_cast<int>(limit - m_counted);
            m_afterCr = false;
            m_counted = limit;
        }
    }

    const char* m_counted = ZERO;
    // The first CR or LF at or after m_counted in the window, or the window's end.
    const char* m_nextBreak = ZERO;
    bool m_atEnd = false;
    bool m_afterCr = false;
    int m_line = 1;
    int m_position = 0;
};

namespace {

class TXmlStrSource final : public TXmlSource {
public:
    explicit TXmlStrSource(std::string_view text)
        : m_text(text)
    {
        Start();
    }

protected:
    bool Refill() override
    {
        if (m_text.empty())
            return false;
        m_ptr = m_text.data();
        m_end = m_text.data() + m_text.size();
        m_text = std::string_view();
        return true;
    }

private:
    std::string_view m_text;
};

class TXmlStmSource final : public TXmlSource {
public:
    TXmlStmSource(std::istream& stream, std::uint64_t size, std::size_t bufferSize)
        : m_stream(stream)
        , m_remaining(size)
        , m_buffer(static_cast<std::size_t>(std::min<std::uint64_t>(bufferSize, std::max<std::uint64_t>(size, 1))))
    {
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

// Decodes [p, end), which holds no "<", into `out` (room for end - p bytes), replacing the
// references documents mostly hold: the five names, and decimal and hexadecimal references of
// one byte. False at any other reference, which the careful reader then reads with its messages.
bool DecodeSimpleReferences(const char* p, const char* end, char* out, std::size_t& length)
{
    char* o = out;
    while (p < end) {
        const auto* amp = static_cast<const char*>(std::memchr(p, '&', static_cast<std::size_t>(end - p)));
        if (!amp) {
            std::memcpy(o, p, static_cast<std::size_t>(end - p));
            o += end - p;
            break;
        }
        std::memcpy(o, p, static_cast<std::size_t>(amp - p));
        o += amp - p;
        p = amp + 1;
        const auto left = static_cast<std::size_t>(end - p);
        if (left > 0 && *p == '#') {
            ++p;
            const bool hex = p < end && *p == 'x';
            if (hex)
                ++p;
            unsigned value = 0;
            const char* digits = p;
            for (; p < end; ++p) {
                const char c = *p;
                unsigned digit;
                if (c >= '0' && c <= '9')
                    digit = static_cast<unsigned>(c - '0');
                else if (hex && c >= 'a' && c <= 'f')
                    digit = static_cast<unsigned>(c - 'a' + 10);
                else if (hex && c >= 'A' && c <= 'F')
                    digit = static_cast<unsigned>(c - 'A' + 10);
                else
                    break;
                value = value * (hex ? 16 : 10) + digit;
                if (value > 0xFF)
                    return false;
            }
            if (p == digits || p == end || *p != ';')
                return false;
            ++p;
            *o++ = static_cast<char>(value);
        } else if (left >= 4 && std::memcmp(p, "amp;", 4) == 0) {
            *o++ = '&';
            p += 4;
        } else if (left >= 3 && std::memcmp(p, "lt;", 3) == 0) {
            *o++ = '<';
            p += 3;
        } else if (left >= 3 && std::memcmp(p, "gt;", 3) == 0) {
            *o++ = '>';
            p += 3;
        } else if (left >= 5 && std::memcmp(p, "quot;", 5) == 0) {
            *o++ = '"';
            p += 5;
        } else if (left >= 5 && std::memcmp(p, "apos;", 5) == 0) {
            *o++ = '\'';
            p += 5;
        } else {
            return false;
        }
    }
    length = static_cast<std::size_t>(o - out);
    return true;
}

bool HoldsNonBlank(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) > ' ')
            return true;
    return false;
}

// The attributes of the start tag being read, in chunks that stay for the next tags, so that
// a tag with very many attributes needs no block as large as all of them before they go into
// the arena.
class TXmlAttrStack {
public:
    TXmlAttrStack() = default;
    TXmlAttrStack(const TXmlAttrStack&) = delete;
    TXmlAttrStack& operator=(const TXmlAttrStack&) = delete;
    ~TXmlAttrStack() { clear(); }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    TXmlAttr& operator[](std::size_t index) { return *Place(index); }
    [[gnu::always_inline]] void emplace_back(int nameId, TXmlValue value)
    {
        if (m_size / CHUNK == m_chunks.size())
            m_chunks.emplace_back(new Room[CHUNK]);
        new (Place(m_size)) TXmlAttr(nameId, std::move(value));
        ++m_size;
    }
    void clear() noexcept
    {
        for (std::size_t i = 0; i < m_size; ++i)
            Place(i)->~TXmlAttr();
        m_size = 0;
    }
    // Moves every attribute, in order, into the places at `to`, leaving the stack empty. An
    // attribute is a pointer and numbers that nothing points back to: its bytes move as they
    // are, and its old place is forgotten, not destroyed (what it owned belongs to the copy).
    void MoveOutTo(TXmlAttr* to) noexcept
    {
        if (m_size <= SHORT_MOVE) {
            // The few attributes of most tags, without a call.
            TXmlAttr* from = Place(0);
            for (std::size_t i = 0; i < m_size; ++i)
                new (to + i) TXmlAttr(std::move(from[i]));
            m_size = 0;
            return;
        }
        for (std::size_t first = 0; first < m_size; first += CHUNK) {
            const std::size_t count = std::min(CHUNK, m_size - first);
            std::memcpy(static_cast<void*>(to), static_cast<const void*>(Place(first)), count * sizeof(TXmlAttr));
            to += count;
        }
        m_size = 0;
    }

private:
    static constexpr std::size_t CHUNK = 1024;
    static constexpr std::size_t SHORT_MOVE = 8;
    struct Room {
        alignas(TXmlAttr) unsigned char Bytes[sizeof(TXmlAttr)];
    };
    TXmlAttr* Place(std::size_t index) { return std::launder(reinterpret_cast<TXmlAttr*>(m_chunks[index / CHUNK][index % CHUNK].Bytes)); }

    std::vector<std::unique_ptr<Room[]>> m_chunks;
    std::size_t m_size = 0;
};

class TXmlParser {
public:
    TXmlParser(TXmlSource& source, TXmlDocument& document)
        : m_source(source)
        , m_names(document.NameTable())
        , m_arena(document.Arena())
        , m_keepWhiteSpace(document.GetKeepWhiteSpace())
        , m_classes(NameClasses())
        , m_tree(m_arena)
        , m_document(document)
    {
    }

    void Parse()
    {
        // An end tag at the document level ends the parse: it and everything after it are
        // ignored, as files written for the library have always been read.
        m_tree.Open(&m_document);
        try {
            ParseContent();
        } catch (...) {
            m_tree.Finish();
            throw;
        }
        m_tree.Finish();
    }

private:
    [[noreturn, gnu::noinline, gnu::cold]] void Raise(XmlMsg id, std::initializer_list<std::string> args = {})
    {
        std::vector<std::string> all(args);
        all.push_back(std::to_string(m_source.Line()));
        all.push_back(std::to_string(m_source.Position()));
        throw qv::Exception(XmlFormat(XmlMessage(id), all));
    }

    void AddNode(TXmlNode* node, int line, int position)
    {
        node->SetSourcePlace(line, position);
        m_tree.Add(node);
    }

    bool IsNameStart(unsigned char c) const { return m_classes[c] & NAME_START; }
    bool IsNameChar(unsigned char c) const { return m_classes[c] & NAME_CHAR; }

    // Reads the document's nodes, and those of each element between its start and end tags:
    // an element with content stays open until its end tag, on a stack of open elements (the
    // tree builder's), so that nesting costs no recursion. An end tag at the document level, or
    // the end of the input there, ends the parse.
    void ParseContent()
    {
        while (true) {
            if (m_source.AtEnd()) {
                if (m_open.empty())
                    return;
                // The open element's end tag is missing.
                m_tree.Close();
                ExpectChar('/');
            }
            // Mostly a tag follows a tag at once, which makes no text node unless white space is
            // kept (then an empty one).
            if (m_keepWhiteSpace || m_source.Current() != '<') {
                ReadTextNode();
                if (m_source.AtEnd())
                    continue;
            }
            // The place of a node is counted only for nodes that are made: an end tag makes none.
            const char* next = m_source.Ptr() + 1;
            if (next < m_source.WindowEnd() && *next == '/') {
                m_source.MoveTo(next);
                if (m_open.empty())
                    return;
                ReadEndTag();
                continue;
            }
            int line;
            int position;
            m_source.Place(line, position);
            if (!m_source.Advance())
                continue;
            switch (m_source.Current()) {
            case '/':
                if (m_open.empty())
                    return;
                ReadEndTag();
                break;
            case '?':
                ReadProcessingInstruction(line, position);
                break;
            case '!':
                m_source.Advance();
                if (m_source.Current() == '-')
                    ReadComment(line, position);
                else if (m_source.Current() == '[')
                    ReadCData(line, position);
                else
                    SkipDocumentType();
                break;
            default:
                ReadElement(line, position);
                break;
            }
        }
    }

    // The text up to the next "<" or the end: a text node when white space is kept or the text
    // holds more than white space. Its place is counted only when it makes a node.
    void ReadTextNode()
    {
        const char* start = m_source.Ptr();
        const char* end = m_source.WindowEnd();
        if (!m_keepWhiteSpace) {
            // Mostly the white space between two tags, which makes no node.
            const char* p = start;
            while (p < end && static_cast<unsigned char>(*p) <= ' ')
                ++p;
            if (p != end && *p == '<') {
                m_source.MoveTo(p);
                return;
            }
        }
        const char* stop = FindEither(start, end, '<', '&');
        if (stop != end && *stop == '<') {
            const std::string_view text(start, static_cast<std::size_t>(stop - start));
            if (m_keepWhiteSpace || HoldsNonBlank(text))
                AddText(m_arena.CopyText(text), text.size());
            m_source.MoveTo(stop);
            return;
        }
        if (stop != end) {
            // References: decoded at once into the arena when they are simple ones.
            if (const auto* lt = static_cast<const char*>(std::memchr(stop, '<', static_cast<std::size_t>(end - stop)))) {
                const auto size = static_cast<std::size_t>(lt - start);
                char* decoded = static_cast<char*>(m_arena.AllocateBytes(size, 1));
                std::size_t length = 0;
                if (DecodeSimpleReferences(start, lt, decoded, length)) {
                    m_arena.Shrink(decoded, size, length);
                    if (m_keepWhiteSpace || HoldsNonBlank(std::string_view(decoded, length)))
                        AddText(decoded, length);
                    m_source.MoveTo(lt);
                    return;
                }
                m_arena.Shrink(decoded, size, 0);
            }
        }
        // References, or text that reaches the end of the window.
        int line;
        int position;
        m_source.Place(line, position);
        m_text.clear();
        while (!m_source.AtEnd() && m_source.Current() != '<') {
            if (m_source.Current() == '&')
                ReadReference(m_text);
            else
                m_source.TakeRun(m_text, '<', '&', '&');
        }
        if (m_keepWhiteSpace || HoldsNonBlank(m_text))
            AddNode(new (m_arena) TXmlText(m_names, TXmlValue::Borrowed(m_arena.CopyText(m_text), m_text.size())), line, position);
    }

    // A text node of `length` bytes at `text` in the arena, which starts at the current byte.
    void AddText(const char* text, std::size_t length)
    {
        int line;
        int position;
        m_source.Place(line, position);
        auto* node = new (m_arena) TXmlText(m_names, TXmlValue::Borrowed(text, length));
        AddNode(node, line, position);
    }

    // A start tag; an element with content is opened.
    [[gnu::always_inline]] void ReadElement(int line, int position)
    {
        // The name is interned once it is known to end well.
        std::uint32_t hash;
        const std::string_view name = ReadName(hash);
        if (m_source.AtEnd())
            XmlRaise(XmlMsg::ElementUnfinished);
        const unsigned char c = m_source.Current();
        if (!(c <= ' ' || c == '/' || c == '>'))
            XmlRaise(XmlMsg::ElementNameChar);
        // Mostly an element has the name of the element before it.
        const int nameId = NameIdVia(m_lastElement, name, hash);
        const std::string_view stored = m_lastElement.Name;
        auto* element = new (m_arena) TXmlElement(m_names, nameId);
        AddNode(element, line, position);
        if (c <= ' ')
            ReadAttributes(*element);
        if (m_source.Current() == '/') {
            const char* p = m_source.Ptr();
            if (m_source.WindowEnd() - p >= 2 && p[1] == '>')
                m_source.MoveTo(p + 2);
            else
                ExpectText("/>");
            return;
        }
        ExpectChar('>');
        if (m_open.size() + 1 > static_cast<std::size_t>(XML_MAX_DEPTH))
            Raise(XmlMsg::TooDeep);
        m_tree.Open(element);
        m_open.push_back(stored);
    }

    // The end tag of the open element; the source stands on the "/" after "<". Its children go
    // into its list before the tag is checked.
    void ReadEndTag()
    {
        const std::string_view name = m_open.back();
        m_open.pop_back();
        m_tree.Close();
        // Mostly "/name>" follows at once.
        const char* p = m_source.Ptr();
        if (static_cast<std::size_t>(m_source.WindowEnd() - p) > name.size() + 1 && *p == '/' && p[name.size() + 1] == '>'
            && SameBytes(p + 1, name.data(), name.size())) {
            m_source.MoveTo(p + name.size() + 2);
            return;
        }
        ExpectChar('/');
        ExpectEndName(name);
        SkipWhiteSpace();
        ExpectChar('>');
    }

    // Reads attributes into `node`, which has none yet.
    void ReadAttributes(TXmlNode& node)
    {
        // Repeated names replace the earlier value in place. The few attributes of most tags are
        // searched; past SMALL_TAG a stamp per name ID finds them without searching, so that
        // many attributes cost no more than a few. Past LAZY_TAG the names that the table does
        // not hold yet are left for it to intern when it is next asked anything (which then also
        // merges repeated ones), so that a tree with very many names that goes unread never
        // interns them.
        // (No names are pending when a tag begins: the pending count goes back to 0 with them.)
        ++m_attributeSerial;
        m_attributes.clear();
        try {
            SkipWhiteSpace();
            while (!m_source.AtEnd() && IsNameStart(m_source.Current())) {
                int nameId;
                if (!ReadNameUpToQuote(nameId)) {
                    nameId = ReadNameId();
                    ReadEqualsAndQuote();
                }
                TXmlValue value = ReadQuoted();
                const std::size_t count = m_attributes.size();
                int found = -1;
                if (count <= SMALL_TAG) {
                    for (std::size_t i = 0; i < count; ++i) {
                        if (m_attributes[i].NameId() == nameId) {
                            found = static_cast<int>(i);
                            break;
                        }
                    }
                } else {
                    const auto slot = static_cast<std::size_t>(nameId);
                    if (slot < m_stamps.size() && m_stamps[slot].Serial == m_attributeSerial)
                        found = m_stamps[slot].Index;
                }
                if (found >= 0) {
                    m_attributes[static_cast<std::size_t>(found)].SetValue(std::move(value));
                } else {
                    m_attributes.emplace_back(nameId, std::move(value));
                    if (count == SMALL_TAG)
                        for (std::size_t i = 0; i < count; ++i)
                            Stamp(m_attributes[i].NameId(), static_cast<int>(i));
                    if (count >= SMALL_TAG) {
                        Stamp(nameId, static_cast<int>(count));
                        if (count + 1 >= LAZY_TAG) [[unlikely]] {
                            SkipWhiteSpace();
                            ReadAttributesLeftToTable();
                            break;
                        }
                    }
                }
                SkipWhiteSpace();
            }
        } catch (...) {
            // The pending name whose value failed, if one did, follows those counted.
            const std::size_t failed = m_pendingCount;
            GiveAttributes(node);
            if (failed > 0 || m_pendingNameRead)
                InternAfterFailure(failed);
            throw;
        }
        GiveAttributes(node);
    }

    // The attributes of a tag past LAZY_TAG: names that the table holds take their IDs, the
    // others are kept to be interned later.
    [[gnu::noinline]] void ReadAttributesLeftToTable()
    {
        m_pendingChunks.clear();
        while (!m_source.AtEnd() && IsNameStart(m_source.Current())) {
            std::string_view name;
            std::uint32_t hash;
            const bool simple = ScanNameUpToQuote(name, hash);
            if (!simple)
                name = ReadName(hash);
            // A name the table holds takes its ID at once, and a repeated one is found by its
            // stamp; the table has none to give for a name that it has not interned yet.
            const int nameId = m_names->Find(name, hash);
            if (nameId >= 0) {
                if (!simple)
                    ReadEqualsAndQuote();
                TXmlValue value = ReadQuoted(true);
                const auto slot = static_cast<std::size_t>(nameId);
                if (slot < m_stamps.size() && m_stamps[slot].Serial == m_attributeSerial) {
                    m_attributes[static_cast<std::size_t>(m_stamps[slot].Index)].SetValue(std::move(value));
                } else {
                    Stamp(nameId, static_cast<int>(m_attributes.size()));
                    m_attributes.emplace_back(nameId, std::move(value));
                }
                SkipWhiteSpace();
                continue;
            }
            // Kept before the value is read: a name read is interned even when its value fails.
            // (It counts among the pending names once its value is read.)
            const std::size_t index = m_pendingCount;
            AddPendingName(name, hash);
            m_pendingNameRead = true;
            if (!simple)
                ReadEqualsAndQuote();
            m_attributes.emplace_back(TXmlAttrArray::PendingId(index), ReadQuoted(true));
            m_pendingNameRead = false;
            ++m_pendingCount;
            SkipWhiteSpace();
        }
    }

    // Keeps a name to intern later, in the arena, as the pending name m_pendingCount.
    void AddPendingName(std::string_view name, std::uint32_t hash)
    {
        const std::size_t place = m_pendingCount & (TXmlAttrArray::PENDING_CHUNK - 1);
        if (place == 0)
            m_pendingChunks.push_back(m_arena.AllocateArray<TXmlAttrArray::PendingName>(TXmlAttrArray::PENDING_CHUNK));
        m_pendingChunks.back()[place] = TXmlAttrArray::PendingName { m_arena.CopyText(name), static_cast<std::uint32_t>(name.size()), hash };
    }

    // After a failure in a tag with names left to intern: the names read go into the table
    // now, in order, with the name whose value failed last.
    [[gnu::noinline]] void InternAfterFailure(std::size_t failed)
    {
        m_pendingCount = 0;
        m_names->ResolvePending();
        if (m_pendingNameRead) {
            m_pendingNameRead = false;
            const TXmlAttrArray::PendingName& name = m_pendingChunks[failed >> TXmlAttrArray::PENDING_CHUNK_BITS][failed & (TXmlAttrArray::PENDING_CHUNK - 1)];
            m_names->NameId(std::string_view(name.Data, name.Length), name.Hash);
        }
    }

    // Blanks, "=", blanks, and the opening quote of an attribute's value, on which the source
    // stays.
    void ReadEqualsAndQuote()
    {
        SkipWhiteSpace();
        ExpectChar('=');
        SkipWhiteSpace();
        if (m_source.AtEnd())
            Raise(XmlMsg::AttrValueExpected);
        if (m_source.Current() != '\'' && m_source.Current() != '"')
            Raise(XmlMsg::StringExpected);
    }

    // An attribute's name, "=" and the opening quote, with the blanks between them, when the
    // window holds them all: the name is interned and the source stands on the quote. False,
    // with nothing read, for anything else, which the careful reader then reads with its
    // messages.
    bool ReadNameUpToQuote(int& nameId)
    {
        std::string_view name;
        std::uint32_t hash;
        if (!ScanNameUpToQuote(name, hash))
            return false;
        // Mostly the attributes of a tag have the names of those of the tag before it.
        const std::size_t position = m_attributes.size();
        nameId = position < KNOWN_ATTRIBUTES ? NameIdVia(m_lastAttributes[position], name, hash) : m_names->NameId(name, hash);
        return true;
    }

    // ReadNameUpToQuote without interning: gives the name (in the window) and its hash.
    bool ScanNameUpToQuote(std::string_view& name, std::uint32_t& hash)
    {
        const char* p = m_source.Ptr();
        const char* end = m_source.WindowEnd();
        const std::uint8_t* classes = m_classes;
        const char* start = p;
        std::uint32_t h = static_cast<unsigned char>(*p);
        for (++p; p < end && (classes[static_cast<unsigned char>(*p)] & NAME_CHAR); ++p)
            h = h * 33 + static_cast<unsigned char>(*p);
        const char* nameEnd = p;
        while (p < end && static_cast<unsigned char>(*p) <= ' ')
            ++p;
        if (p == end || *p != '=')
            return false;
        for (++p; p < end && static_cast<unsigned char>(*p) <= ' ';)
            ++p;
        if (p == end || (*p != '"' && *p != '\''))
            return false;
        name = std::string_view(start, static_cast<std::size_t>(nameEnd - start));
        hash = h;
        m_source.MoveTo(p);
        return true;
    }

    // Moves the attributes read into one array of the node's arena.
    [[gnu::always_inline]] void GiveAttributes(TXmlNode& node)
    {
        if (m_attributes.empty())
            return;
        if (m_pendingCount > 0) [[unlikely]] {
            GiveAttributesLeftToTable(node);
            return;
        }
        TXmlAttrArray::Block* block = TXmlAttrArray::MakeInArena(m_arena, m_attributes.size());
        block->Count = static_cast<std::uint32_t>(m_attributes.size());
        m_attributes.MoveOutTo(block->Items());
        node.AdoptReadAttributes(block);
    }

    // GiveAttributes when some have names to intern (not only one whose value failed): the
    // chunks of the names follow the attributes, and the node goes to the name table's list.
    [[gnu::noinline]] void GiveAttributesLeftToTable(TXmlNode& node)
    {
        const std::size_t count = m_attributes.size();
        const std::size_t extra = m_pendingChunks.size() * sizeof(TXmlAttrArray::PendingName*);
        TXmlAttrArray::Block* block = TXmlAttrArray::MakeInArena(m_arena, count, extra);
        block->Count = static_cast<std::uint32_t>(count);
        m_attributes.MoveOutTo(block->Items());
        std::memcpy(static_cast<void*>(block->PendingChunks()), m_pendingChunks.data(), extra);
        block->Capacity |= TXmlAttrArray::PENDING;
        m_names->AddPending(&node);
        node.AdoptReadAttributes(block);
        m_pendingCount = 0;
    }

    void Stamp(int nameId, int index)
    {
        if (nameId < 0)
            return;
        const auto slot = static_cast<std::size_t>(nameId);
        if (slot >= m_stamps.size()) [[unlikely]]
            GrowStamps(slot);
        m_stamps[slot] = { m_attributeSerial, index };
    }

    [[gnu::noinline]] void GrowStamps(std::size_t slot) { m_stamps.resize(std::max<std::size_t>(slot + 1, m_stamps.size() * 2)); }

    // A quoted value; the source stands on the quote. `shortValues`: most values of the tag are
    // a few bytes long (the many attributes of one tag).
    [[gnu::always_inline]] TXmlValue ReadQuoted(bool shortValues = false)
    {
        const char quote = static_cast<char>(m_source.Current());
        m_source.Advance();
        const char* start = m_source.Ptr();
        const char* end = m_source.WindowEnd();
        const char* stop = start;
        if (shortValues) {
            // Mostly a short value, whose first bytes are looked at without a call.
            const char* const shortEnd = end - start > SHORT_VALUE ? start + SHORT_VALUE : end;
            while (stop < shortEnd && *stop != quote && *stop != '&' && *stop != '<')
                ++stop;
            if (stop == shortEnd)
                stop = FindAny(stop, end, quote, '&', '<');
        } else {
            stop = FindAny(start, end, quote, '&', '<');
        }
        if (stop != end && *stop == quote) {
            const std::size_t length = static_cast<std::size_t>(stop - start);
            const char* copy = m_arena.CopyText(std::string_view(start, length));
            m_source.MoveTo(stop + 1);
            return TXmlValue::Borrowed(copy, length);
        }
        if (stop != end && *stop == '&') {
            // References: decoded at once into the arena when they are simple ones.
            const char* close = FindEither(stop, end, quote, '<');
            if (close != end && *close == quote) {
                const auto size = static_cast<std::size_t>(close - start);
                char* decoded = static_cast<char*>(m_arena.AllocateBytes(size, 1));
                std::size_t length = 0;
                if (DecodeSimpleReferences(start, close, decoded, length)) {
                    m_arena.Shrink(decoded, size, length);
                    m_source.MoveTo(close + 1);
                    return TXmlValue::Borrowed(decoded, length);
                }
                m_arena.Shrink(decoded, size, 0);
            }
        }
        // References, "<", or a value that reaches the end of the window.
        m_value.clear();
        while (true) {
            if (m_source.AtEnd())
                Raise(XmlMsg::Expected, { std::string(1, quote) });
            const char c = static_cast<char>(m_source.Current());
            if (c == quote) {
                m_source.Advance();
                break;
            }
            if (c == '&')
                ReadReference(m_value);
            else if (c == '<')
                Raise(XmlMsg::LtInAttribute);
            else
                m_source.TakeRun(m_value, quote, '&', '<');
        }
        return TXmlValue::Borrowed(m_arena.CopyText(m_value), m_value.size());
    }

    void ReadProcessingInstruction(int line, int position)
    {
        m_source.Advance();
        const int targetId = ReadNameId();
        auto* instruction = new (m_arena) TXmlProcessingInstruction(m_names, targetId, TXmlValue::Borrowed("", 0));
        AddNode(instruction, line, position);
        if (targetId == m_names->XmlId) {
            ReadAttributes(*instruction);
            ExpectText("?>");
            // Character references above 255 follow the declared encoding. The name is looked
            // for among the attributes, so that a declaration without it adds no name.
            for (const TXmlAttr& attribute : instruction->Attributes())
                if (m_names->NameOf(attribute.NameId()) == "encoding")
                    m_codePage = CodePageOfEncoding(attribute.PlainText());
            return;
        }
        const std::string_view data = ReadUpTo("?>");
        instruction->SetDataRaw(TXmlValue::Borrowed(m_arena.CopyText(data), data.size()));
    }

    void ReadComment(int line, int position)
    {
        ExpectText("--");
        const std::string_view text = ReadUpTo("-->");
        auto* comment = new (m_arena) TXmlComment(m_names, TXmlValue::Borrowed(m_arena.CopyText(text), text.size()));
        AddNode(comment, line, position);
    }

    void ReadCData(int line, int position)
    {
        ExpectText("[CDATA[");
        const std::string_view text = ReadUpTo("]]>");
        auto* section = new (m_arena) TXmlCDATASection(m_names, TXmlValue::Borrowed(m_arena.CopyText(text), text.size()));
        AddNode(section, line, position);
    }

    // Skips a document type declaration with its internal subset: brackets, quoted literals,
    // comments and processing instructions inside it may hold ">", and the last two quotes.
    void SkipDocumentType()
    {
        ExpectText("DOCTYPE");
        int brackets = 0;
        unsigned char quote = 0;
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
            } else if (c == '<' && brackets > 0 && m_source.Current() == '?') {
                m_source.Advance();
                ReadUpTo("?>");
            } else if (c == '<' && brackets > 0 && m_source.Current() == '!') {
                m_source.Advance();
                if (m_source.Current() == '-') {
                    m_source.Advance();
                    if (m_source.Current() == '-') {
                        m_source.Advance();
                        ReadUpTo("-->");
                    }
                }
            }
        }
    }

    // A name and its hash, valid until the next read; the source then stands on the first
    // byte after it.
    std::string_view ReadName(std::uint32_t& hash)
    {
        if (m_source.AtEnd() || !IsNameStart(m_source.Current()))
            Raise(XmlMsg::NameStart);
        const char* start = m_source.Ptr();
        const char* end = m_source.WindowEnd();
        const std::uint8_t* classes = m_classes;
        std::uint32_t h = static_cast<unsigned char>(*start);
        const char* p = start + 1;
        for (; p < end; ++p) {
            const auto c = static_cast<unsigned char>(*p);
            if (!(classes[c] & NAME_CHAR))
                break;
            h = h * 33 + c;
        }
        hash = h;
        if (p == end) [[unlikely]]
            return ReadNameAcrossWindows(start, p, hash);
        m_source.MoveTo(p);
        return std::string_view(start, static_cast<std::size_t>(p - start));
    }

    // The rest of a name that reaches the end of the window at `p`.
    [[gnu::noinline]] std::string_view ReadNameAcrossWindows(const char* start, const char* p, std::uint32_t& hash)
    {
        m_name.assign(start, p);
        m_source.MoveTo(p);
        while (!m_source.AtEnd() && IsNameChar(m_source.Current())) {
            m_name += static_cast<char>(m_source.Current());
            m_source.Advance();
        }
        hash = TXmlNameTable::Hash(m_name);
        return m_name;
    }

    int ReadNameId()
    {
        std::uint32_t hash;
        const std::string_view name = ReadName(hash);
        return m_names->NameId(name, hash);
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
        if (m_source.AtEnd() || !IsNameStart(m_source.Current()))
            Raise(XmlMsg::NameStart);
        m_referenceName.clear();
        do {
            m_referenceName += static_cast<char>(m_source.Current());
        } while (m_source.Advance() && IsNameChar(m_source.Current()));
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
        while (!m_source.AtEnd()) {
            const char* p = m_source.Ptr();
            const char* end = m_source.WindowEnd();
            while (p < end && static_cast<unsigned char>(*p) <= ' ')
                ++p;
            // At the window's end the next window is loaded, and its blanks skipped in turn.
            m_source.MoveTo(p);
            if (p != end)
                return;
        }
    }

    void ExpectChar(char expected)
    {
        if (m_source.AtEnd() || m_source.Current() != static_cast<unsigned char>(expected))
            RaiseExpected(std::string_view(&expected, 1));
        m_source.Advance();
    }

    [[noreturn, gnu::noinline, gnu::cold]] void RaiseExpected(std::string_view expected)
    {
        Raise(XmlMsg::Expected, { std::string(expected) });
    }

    void ExpectText(std::string_view expected)
    {
        for (std::size_t i = 0; i < expected.size(); ++i) {
            if (m_source.AtEnd() || m_source.Current() != static_cast<unsigned char>(expected[i]))
                RaiseExpected(expected.substr(i));
            m_source.Advance();
        }
    }

    // The element's name after "</": at once when the window holds it.
    void ExpectEndName(std::string_view name)
    {
        const char* p = m_source.Ptr();
        if (static_cast<std::size_t>(m_source.WindowEnd() - p) > name.size() && SameBytes(p, name.data(), name.size())) {
            m_source.MoveTo(p + name.size());
            return;
        }
        ExpectText(name);
    }

    // Everything before the first occurrence of `terminator`, which is consumed. Every
    // terminator ends in ">" and holds no other ">", so an occurrence ends at a ">". The result
    // is valid until the next read.
    std::string_view ReadUpTo(std::string_view terminator)
    {
        const std::size_t length = terminator.size();
        const char* start = m_source.Ptr();
        const char* end = m_source.WindowEnd();
        for (const char* p = start; p < end;) {
            const auto* close = static_cast<const char*>(std::memchr(p, '>', static_cast<std::size_t>(end - p)));
            if (!close)
                break;
            if (static_cast<std::size_t>(close - start) + 1 >= length && std::memcmp(close + 1 - length, terminator.data(), length) == 0) {
                m_source.MoveTo(close + 1);
                return std::string_view(start, static_cast<std::size_t>(close + 1 - length - start));
            }
            p = close + 1;
        }
        // The terminator lies beyond the window, or nowhere.
        m_text.clear();
        while (true) {
            if (m_source.AtEnd())
                Raise(XmlMsg::Expected, { std::string(terminator) });
            m_source.TakeRun(m_text, '>', '>', '>');
            if (m_source.AtEnd())
                continue;
            m_text += '>';
            m_source.Advance();
            if (m_text.size() >= length && std::string_view(m_text).substr(m_text.size() - length) == terminator) {
                m_text.resize(m_text.size() - length);
                return m_text;
            }
        }
    }

    // A name as the name table holds it, with its hash and ID (names never move or change their
    // IDs while the table lives).
    struct TKnownName {
        std::string_view Name;
        std::uint32_t Hash = 0;
        int Id = -1;
    };
    static constexpr std::size_t KNOWN_ATTRIBUTES = 8;

    // The ID of a name: at once when it is the `known` one, else from the name table, and then
    // it is the known one.
    int NameIdVia(TKnownName& known, std::string_view name, std::uint32_t hash)
    {
        if (hash != known.Hash || name.size() != known.Name.size() || !SameBytes(name.data(), known.Name.data(), name.size())) {
            known.Id = m_names->NameId(name, hash, known.Name);
            known.Hash = hash;
        }
        return known.Id;
    }

    // The bytes of a value looked at one by one before the rest is searched in blocks.
    static constexpr std::ptrdiff_t SHORT_VALUE = 8;
    // The number of attributes of a tag past which their names are left to the name table.
    static constexpr std::size_t LAZY_TAG = 64;
    // The number of attributes of a tag that are searched for a repeated name.
    static constexpr std::size_t SMALL_TAG = 8;

    struct AttributeStamp {
        unsigned Serial = 0;
        int Index = 0;
    };

    TXmlSource& m_source;
    TXmlNameTable* m_names;
    TXmlArena& m_arena;
    bool m_keepWhiteSpace;
    const std::uint8_t* m_classes;
    TXmlTreeBuilder m_tree;
    TXmlDocument& m_document;
    qv::CodePageId m_codePage = 0;
    std::string m_text;
    std::string m_name;
    std::string m_value;
    std::string m_referenceName;
    TXmlAttrStack m_attributes;
    // The names of the attributes of the current tag past LAZY_TAG, in chunks of the arena;
    // whether the last one's value is still being read.
    std::vector<TXmlAttrArray::PendingName*> m_pendingChunks;
    std::size_t m_pendingCount = 0;
    bool m_pendingNameRead = false;
    std::vector<AttributeStamp> m_stamps;
    unsigned m_attributeSerial = 0;
    // The name of the last element read, and those of the first attributes of the last tags
    // by their place in the tag, as the name table holds them.
    TKnownName m_lastElement;
    std::array<TKnownName, KNOWN_ATTRIBUTES> m_lastAttributes;
    // The names of the open elements as the name table holds them, outermost first.
    std::vector<std::string_view> m_open;
};

}

namespace {

// Texts too long to borrow from the arena are boxed on the heap (never from a shorter input).
void MarkLongInput(std::uint64_t size, TXmlDocument& document)
{
    if (size >= std::numeric_limits<std::uint32_t>::max() - 1)
        document.Arena().Touch();
}

}

void ParseXmlText(std::string_view text, TXmlDocument& document)
{
    MarkLongInput(text.size(), document);
    TXmlStrSource source(text);
    TXmlParser(source, document).Parse();
}

void ParseXmlStream(std::istream& stream, std::uint64_t size, TXmlDocument& document)
{
    MarkLongInput(size, document);
    TXmlStmSource source(stream, size, 64 * 1024);
    TXmlParser(source, document).Parse();
}

}
