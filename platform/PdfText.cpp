// The text maps of printed PDF files: the record of what each drawn glyph stands for, a small
// reader of the objects, pages and text drawing of a file as Qt's PDF writer writes it, and the
// update that gives the file's fonts text maps made from the record.
#include "platform/PdfText.h"

#include <QByteArray>
#include <QChar>
#include <QPaintDevice>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include <zlib.h>

namespace qv {

// ---- The record ------------------------------------------------------------------------------

namespace {

std::mutex PdfRecordsMutex;
// The devices whose glyphs are recorded (a print job or two at a time).
std::vector<std::pair<const QPaintDevice*, PdfGlyphRecord*>> PdfRecords;
std::atomic<int> PdfRecordCount {0};

}

PdfGlyphRecord* PdfGlyphRecord::Of(const QPaintDevice* device)
{
    // Drawing on the screen asks this for every piece of text: without a job it costs a load.
    if (!device || PdfRecordCount.load(std::memory_order_acquire) == 0)
        return nullptr;
    std::lock_guard lock(PdfRecordsMutex);
    for (const auto& [recorded, record] : PdfRecords)
        if (recorded == device)
            return record;
    return nullptr;
}

void PdfGlyphRecord::Add(const QRawFont& font, const QList<quint32>& glyphs, std::vector<std::u16string> texts,
    bool charactersKnown)
{
    Run run;
    run.Font = font;
    run.Glyphs.assign(glyphs.begin(), glyphs.end());
    texts.resize(run.Glyphs.size());
    run.Texts = std::move(texts);
    run.CharactersKnown = charactersKnown;
    m_runs.push_back(std::move(run));
}

ScopedPdfGlyphRecord::ScopedPdfGlyphRecord(const QPaintDevice& device, PdfGlyphRecord& record)
    : m_device(&device)
{
    std::lock_guard lock(PdfRecordsMutex);
    PdfRecords.emplace_back(m_device, &record);
    PdfRecordCount.fetch_add(1, std::memory_order_release);
}

ScopedPdfGlyphRecord::~ScopedPdfGlyphRecord()
{
    std::lock_guard lock(PdfRecordsMutex);
    const auto at = std::find_if(PdfRecords.begin(), PdfRecords.end(),
        [this](const auto& entry) { return entry.first == m_device; });
    if (at != PdfRecords.end()) {
        PdfRecords.erase(at);
        PdfRecordCount.fetch_sub(1, std::memory_order_release);
    }
}

// ---- Reading the file ------------------------------------------------------------------------

namespace {

// Raised for whatever the reader cannot follow; the file is then left as it is.
struct PdfUnreadable {};

struct PdfEntry;

struct PdfValue {
    enum class Kind : std::uint8_t { Null, Boolean, Number, Name, String, Array, Dictionary, Reference, Keyword };
    Kind Type = Kind::Null;
    double Number = 0;
    // A name without its slash, the bytes of a string, a keyword.
    std::string Text;
    int RefNumber = 0;
    int RefGeneration = 0;
    std::vector<PdfValue> Items;
    // A dictionary's entries (a pair of a type not yet complete is refused by some libraries).
    std::vector<PdfEntry> Entries;

    const PdfValue* Find(std::string_view key) const;
    bool IsKeyword(std::string_view word) const { return Type == Kind::Keyword && Text == word; }
    bool IsName(std::string_view name) const { return Type == Kind::Name && Text == name; }
};

struct PdfEntry {
    PdfEntry(std::string name, PdfValue value)
        : first(std::move(name))
        , second(std::move(value))
    {
    }
    std::string first;
    PdfValue second;
};

const PdfValue* PdfValue::Find(std::string_view key) const
{
    for (const auto& [name, value] : Entries)
        if (name == key)
            return &value;
    return nullptr;
}

bool IsPdfSpace(char c)
{
    return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

bool IsPdfDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/'
        || c == '%';
}

bool IsHexDigit(char c)
{
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// The bytes of hex digits, two a byte (a last digit alone as the high half of its byte).
std::string BytesOfHex(std::string digits)
{
    if (digits.size() % 2)
        digits += '0';
    return QByteArray::fromHex(QByteArray::fromStdString(digits)).toStdString();
}

// Reads the values of a file or of a content stream from a place in it.
class PdfLexer {
public:
    explicit PdfLexer(std::string_view data, size_t at = 0)
        : m_data(data)
        , m_at(at)
    {
    }

    size_t At() const { return m_at; }
    void SetAt(size_t at) { m_at = std::min(at, m_data.size()); }

    bool AtEnd()
    {
        SkipSpace();
        return m_at >= m_data.size();
    }

    void SkipSpace()
    {
        while (m_at < m_data.size()) {
            if (IsPdfSpace(m_data[m_at])) {
                ++m_at;
            } else if (m_data[m_at] == '%') {
                while (m_at < m_data.size() && m_data[m_at] != '\n' && m_data[m_at] != '\r')
                    ++m_at;
            } else {
                break;
            }
        }
    }

    // The next value; keywords (operators, "obj", "stream", and the closing "]" and ">>" met
    // out of place) come as Kind::Keyword.
    PdfValue Read(int depth = 0)
    {
        // Values nest only a few levels in any real file.
        if (depth > 64)
            throw PdfUnreadable {};
        SkipSpace();
        if (m_at >= m_data.size())
            throw PdfUnreadable {};
        const char c = m_data[m_at];
        PdfValue value;
        if (c == '/') {
            ++m_at;
            value.Type = PdfValue::Kind::Name;
            while (m_at < m_data.size() && !IsPdfSpace(m_data[m_at]) && !IsPdfDelimiter(m_data[m_at])) {
                if (m_data[m_at] == '#' && m_at + 2 < m_data.size() && IsHexDigit(m_data[m_at + 1])
                    && IsHexDigit(m_data[m_at + 2])) {
                    value.Text += BytesOfHex(std::string(m_data.substr(m_at + 1, 2)));
                    m_at += 3;
                } else {
                    value.Text += m_data[m_at++];
                }
            }
        } else if (c == '(') {
            value.Type = PdfValue::Kind::String;
            value.Text = ReadLiteralString();
        } else if (c == '<' && m_at + 1 < m_data.size() && m_data[m_at + 1] == '<') {
            m_at += 2;
            value.Type = PdfValue::Kind::Dictionary;
            for (;;) {
                SkipSpace();
                if (m_data.substr(m_at, 2) == ">>") {
                    m_at += 2;
                    break;
                }
                PdfValue key = Read(depth + 1);
                if (key.Type != PdfValue::Kind::Name)
                    throw PdfUnreadable {};
                PdfValue entry = Read(depth + 1);
                if (entry.Type == PdfValue::Kind::Keyword)
                    throw PdfUnreadable {};
                value.Entries.push_back({std::move(key.Text), std::move(entry)});
            }
        } else if (c == '<') {
            ++m_at;
            value.Type = PdfValue::Kind::String;
            std::string digits;
            for (;;) {
                if (m_at >= m_data.size())
                    throw PdfUnreadable {};
                const char h = m_data[m_at++];
                if (h == '>')
                    break;
                if (IsPdfSpace(h))
                    continue;
                if (!IsHexDigit(h))
                    throw PdfUnreadable {};
                digits += h;
            }
            value.Text = BytesOfHex(std::move(digits));
        } else if (c == '[') {
            ++m_at;
            value.Type = PdfValue::Kind::Array;
            for (;;) {
                SkipSpace();
                if (m_at < m_data.size() && m_data[m_at] == ']') {
                    ++m_at;
                    break;
                }
                PdfValue item = Read(depth + 1);
                if (item.Type == PdfValue::Kind::Keyword && (item.Text == ">>" || item.Text == "]"))
                    throw PdfUnreadable {};
                value.Items.push_back(std::move(item));
            }
        } else if (c == ']' || c == '>' || c == ')' || c == '{' || c == '}') {
            // Out of place: a keyword that no caller expects.
            value.Type = PdfValue::Kind::Keyword;
            value.Text = (c == '>' && m_data.substr(m_at, 2) == ">>") ? ">>" : std::string(1, c);
            m_at += value.Text.size();
        } else if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
            const std::string token = ReadToken();
            char* end = nullptr;
            value.Type = PdfValue::Kind::Number;
            value.Number = std::strtod(token.c_str(), &end);
            if (end == token.c_str())
                throw PdfUnreadable {};
            // "n g R" is a reference.
            if (token.find_first_not_of("0123456789") == std::string::npos) {
                const size_t back = m_at;
                SkipSpace();
                if (m_at < m_data.size() && m_data[m_at] >= '0' && m_data[m_at] <= '9') {
                    const std::string generation = ReadToken();
                    SkipSpace();
                    if (generation.find_first_not_of("0123456789") == std::string::npos && m_at < m_data.size()
                        && m_data[m_at] == 'R'
                        && (m_at + 1 >= m_data.size() || IsPdfSpace(m_data[m_at + 1])
                            || IsPdfDelimiter(m_data[m_at + 1]))) {
                        ++m_at;
                        value.Type = PdfValue::Kind::Reference;
                        value.RefNumber = std::atoi(token.c_str());
                        value.RefGeneration = std::atoi(generation.c_str());
                        return value;
                    }
                }
                m_at = back;
            }
        } else {
            value.Text = ReadToken();
            if (value.Text.empty())
                throw PdfUnreadable {};
            if (value.Text == "true" || value.Text == "false") {
                value.Type = PdfValue::Kind::Boolean;
                value.Number = value.Text == "true";
            } else if (value.Text == "null") {
                value.Type = PdfValue::Kind::Null;
            } else {
                value.Type = PdfValue::Kind::Keyword;
            }
        }
        return value;
    }

    // Skips the data of an inline image, from after its "ID" to after its "EI".
    void SkipInlineImage()
    {
        if (m_at < m_data.size())
            ++m_at; // the one blank after ID
        for (; m_at + 2 <= m_data.size(); ++m_at) {
            if (m_data[m_at] == 'E' && m_data[m_at + 1] == 'I' && m_at > 0 && IsPdfSpace(m_data[m_at - 1])
                && (m_at + 2 == m_data.size() || IsPdfSpace(m_data[m_at + 2]))) {
                m_at += 2;
                return;
            }
        }
        throw PdfUnreadable {};
    }

private:
    std::string ReadToken()
    {
        const size_t start = m_at;
        while (m_at < m_data.size() && !IsPdfSpace(m_data[m_at]) && !IsPdfDelimiter(m_data[m_at]))
            ++m_at;
        return std::string(m_data.substr(start, m_at - start));
    }

    std::string ReadLiteralString()
    {
        ++m_at; // (
        std::string text;
        int open = 1;
        while (m_at < m_data.size()) {
            const char c = m_data[m_at++];
            if (c == '(') {
                ++open;
            } else if (c == ')') {
                if (--open == 0)
                    return text;
            } else if (c == '\\' && m_at < m_data.size()) {
                const char e = m_data[m_at++];
                switch (e) {
                case 'n': text += '\n'; break;
                case 'r': text += '\r'; break;
                case 't': text += '\t'; break;
                case 'b': text += '\b'; break;
                case 'f': text += '\f'; break;
                case '\r':
                    if (m_at < m_data.size() && m_data[m_at] == '\n')
                        ++m_at;
                    break;
                case '\n': break;
                default:
                    if (e >= '0' && e <= '7') {
                        int code = e - '0';
                        for (int k = 0; k < 2 && m_at < m_data.size() && m_data[m_at] >= '0' && m_data[m_at] <= '7'; ++k)
                            code = code * 8 + (m_data[m_at++] - '0');
                        text += char(code & 0xFF);
                    } else {
                        text += e;
                    }
                }
                continue;
            }
            text += c;
        }
        throw PdfUnreadable {};
    }

    std::string_view m_data;
    size_t m_at;
};

// The objects of a file through its cross-reference tables.
class PdfFile {
public:
    explicit PdfFile(std::string_view data)
        : m_data(data)
    {
        const size_t tail = data.size() > 1024 ? data.size() - 1024 : 0;
        const size_t start = data.rfind("startxref");
        if (start == std::string_view::npos || start < tail)
            throw PdfUnreadable {};
        PdfLexer lexer(data, start + 9);
        const PdfValue offset = lexer.Read();
        if (offset.Type != PdfValue::Kind::Number || offset.Number < 0 || offset.Number >= double(data.size()))
            throw PdfUnreadable {};
        m_startXref = size_t(offset.Number);
        size_t section = m_startXref;
        // Older sections, in a file updated before, give the objects the newer ones do not.
        for (int sections = 0; sections < 64; ++sections) {
            PdfValue trailer = ReadXrefSection(section);
            if (sections == 0)
                m_trailer = trailer;
            const PdfValue* previous = trailer.Find("Prev");
            if (!previous)
                return;
            if (previous->Type != PdfValue::Kind::Number || previous->Number < 0
                || previous->Number >= double(data.size()))
                throw PdfUnreadable {};
            section = size_t(previous->Number);
        }
        throw PdfUnreadable {};
    }

    const PdfValue& Trailer() const { return m_trailer; }
    size_t StartXref() const { return m_startXref; }

    // The value that `value` refers to (itself when it is no reference); Null for an object the
    // file does not have.
    PdfValue Resolve(const PdfValue& value)
    {
        PdfValue resolved = value;
        for (int steps = 0; resolved.Type == PdfValue::Kind::Reference; ++steps) {
            if (steps > 16)
                throw PdfUnreadable {};
            resolved = Object(resolved.RefNumber).Value;
        }
        return resolved;
    }

    struct Read {
        PdfValue Value;
        std::optional<std::string_view> Stream; // the stream's data as stored
    };

    Read Object(int number)
    {
        const auto at = m_offsets.find(number);
        if (at == m_offsets.end())
            return {};
        PdfLexer lexer(m_data, at->second);
        const PdfValue objectNumber = lexer.Read();
        const PdfValue generation = lexer.Read();
        const PdfValue keyword = lexer.Read();
        if (objectNumber.Type != PdfValue::Kind::Number || int(objectNumber.Number) != number
            || generation.Type != PdfValue::Kind::Number || !keyword.IsKeyword("obj"))
            throw PdfUnreadable {};
        Read read;
        read.Value = lexer.Read();
        lexer.SkipSpace();
        if (m_data.substr(lexer.At(), 6) != "stream")
            return read;
        size_t start = lexer.At() + 6;
        if (m_data.substr(start, 2) == "\r\n")
            start += 2;
        else if (start < m_data.size() && (m_data[start] == '\n' || m_data[start] == '\r'))
            ++start;
        const PdfValue* length = read.Value.Find("Length");
        if (!length || ++m_depth > 4) {
            throw PdfUnreadable {};
        }
        const PdfValue size = Resolve(*length);
        --m_depth;
        if (size.Type != PdfValue::Kind::Number || size.Number < 0 || size.Number > double(m_data.size() - start))
            throw PdfUnreadable {};
        read.Stream = m_data.substr(start, size_t(size.Number));
        return read;
    }

    // The data of a stream object, decoded.
    std::string StreamData(const PdfValue& reference)
    {
        if (reference.Type != PdfValue::Kind::Reference)
            throw PdfUnreadable {};
        const Read read = Object(reference.RefNumber);
        if (!read.Stream)
            throw PdfUnreadable {};
        const PdfValue* filter = read.Value.Find("Filter");
        if (!filter)
            return std::string(*read.Stream);
        const bool flate = filter->IsName("FlateDecode")
            || (filter->Type == PdfValue::Kind::Array && filter->Items.size() == 1
                && filter->Items[0].IsName("FlateDecode"));
        if (!flate || read.Value.Find("DecodeParms"))
            throw PdfUnreadable {};
        return Inflate(*read.Stream);
    }

private:
    PdfValue ReadXrefSection(size_t at)
    {
        PdfLexer lexer(m_data, at);
        if (!lexer.Read().IsKeyword("xref"))
            throw PdfUnreadable {};
        for (;;) {
            const PdfValue first = lexer.Read();
            if (first.IsKeyword("trailer"))
                break;
            const PdfValue count = lexer.Read();
            if (first.Type != PdfValue::Kind::Number || count.Type != PdfValue::Kind::Number || first.Number < 0
                || count.Number < 0 || count.Number > double(m_data.size()))
                throw PdfUnreadable {};
            for (int i = 0; i < int(count.Number); ++i) {
                const PdfValue offset = lexer.Read();
                const PdfValue generation = lexer.Read();
                const PdfValue kind = lexer.Read();
                if (offset.Type != PdfValue::Kind::Number || generation.Type != PdfValue::Kind::Number
                    || kind.Type != PdfValue::Kind::Keyword)
                    throw PdfUnreadable {};
                const int number = int(first.Number) + i;
                if (kind.Text == "n" && offset.Number >= 0 && offset.Number < double(m_data.size()))
                    m_offsets.emplace(number, size_t(offset.Number)); // a newer section came first
            }
        }
        PdfValue trailer = lexer.Read();
        if (trailer.Type != PdfValue::Kind::Dictionary || trailer.Find("Encrypt"))
            throw PdfUnreadable {};
        return trailer;
    }

    // The data of a Flate stream; a stream that does not decode whole, or decodes to more than
    // any page of text holds, cannot be read.
    static std::string Inflate(std::string_view data)
    {
        constexpr size_t limit = size_t(256) << 20;
        z_stream stream {};
        if (inflateInit(&stream) != Z_OK)
            throw PdfUnreadable {};
        std::string out;
        char buffer[16384];
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
        stream.avail_in = uInt(std::min<size_t>(data.size(), std::numeric_limits<uInt>::max()));
        int status = Z_OK;
        while (status == Z_OK) {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            status = inflate(&stream, Z_NO_FLUSH);
            out.append(buffer, sizeof buffer - stream.avail_out);
            if (out.size() > limit || (status == Z_BUF_ERROR && stream.avail_in == 0))
                break;
        }
        inflateEnd(&stream);
        if (status != Z_STREAM_END)
            throw PdfUnreadable {};
        return out;
    }

    std::string_view m_data;
    std::map<int, size_t> m_offsets;
    PdfValue m_trailer;
    size_t m_startXref = 0;
    int m_depth = 0;
};

// The codes of one piece of text drawing (BT ... ET), each with the font object it is drawn in.
struct PdfTextPiece {
    std::vector<std::pair<int, std::uint16_t>> Codes;
};

// Appends the pieces of a page's text drawing, in drawing order. Codes are read two bytes each,
// as the fonts of the file (Type0, Identity-H) have them.
void ReadTextPieces(std::string_view content, const std::map<std::string, int>& fonts,
    std::vector<PdfTextPiece>& pieces)
{
    PdfLexer lexer(content);
    std::vector<PdfValue> operands;
    int font = -1;
    bool inText = false;
    auto codes = [&](const PdfValue& operand) {
        if (operand.Type != PdfValue::Kind::String)
            return;
        if (!inText)
            throw PdfUnreadable {};
        for (size_t i = 0; i + 1 < operand.Text.size(); i += 2)
            pieces.back().Codes.emplace_back(
                font, std::uint16_t((std::uint8_t(operand.Text[i]) << 8) | std::uint8_t(operand.Text[i + 1])));
    };
    while (!lexer.AtEnd()) {
        PdfValue value = lexer.Read();
        if (value.Type != PdfValue::Kind::Keyword) {
            operands.push_back(std::move(value));
            continue;
        }
        const std::string& op = value.Text;
        if (op == "BT") {
            inText = true;
            pieces.emplace_back();
        } else if (op == "ET") {
            inText = false;
        } else if (op == "Tf") {
            if (operands.size() >= 2 && operands[operands.size() - 2].Type == PdfValue::Kind::Name) {
                const auto found = fonts.find(operands[operands.size() - 2].Text);
                font = found == fonts.end() ? -1 : found->second;
            }
        } else if (op == "Tj" || op == "'") {
            if (!operands.empty())
                codes(operands.back());
        } else if (op == "\"") {
            if (!operands.empty())
                codes(operands.back());
        } else if (op == "TJ") {
            if (!operands.empty() && operands.back().Type == PdfValue::Kind::Array)
                for (const PdfValue& item : operands.back().Items)
                    codes(item);
        } else if (op == "BI") {
            // The image's entries up to ID, then its data.
            while (!lexer.AtEnd() && !lexer.Read().IsKeyword("ID")) {
            }
            lexer.SkipInlineImage();
        }
        operands.clear();
    }
}

// The pages under a node of the page tree, with the resources each inherits.
void CollectPages(PdfFile& file, const PdfValue& node, const PdfValue& inherited, int depth,
    std::vector<std::pair<PdfValue, PdfValue>>& pages)
{
    if (depth > 32 || pages.size() > 100000)
        throw PdfUnreadable {};
    const PdfValue dictionary = file.Resolve(node);
    if (dictionary.Type != PdfValue::Kind::Dictionary)
        throw PdfUnreadable {};
    PdfValue resources = inherited;
    if (const PdfValue* own = dictionary.Find("Resources"))
        resources = file.Resolve(*own);
    if (const PdfValue* kids = dictionary.Find("Kids")) {
        const PdfValue list = file.Resolve(*kids);
        for (const PdfValue& kid : list.Items)
            CollectPages(file, kid, resources, depth + 1, pages);
        return;
    }
    pages.emplace_back(dictionary, resources);
}

// ---- Text maps -------------------------------------------------------------------------------

// A text map (CMap) of two-byte codes: each code's characters, UTF-16.
using PdfTextMap = std::map<std::uint16_t, std::u16string>;

std::u16string Utf16Of(const std::string& bytes)
{
    std::u16string text;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += char16_t((std::uint8_t(bytes[i]) << 8) | std::uint8_t(bytes[i + 1]));
    return text;
}

std::uint16_t CodeOf(const std::string& bytes)
{
    std::uint32_t code = 0;
    for (const char b : bytes)
        code = (code << 8) | std::uint8_t(b);
    return std::uint16_t(code);
}

// The entries of a text map's bfchar and bfrange sections.
PdfTextMap ReadTextMap(std::string_view cmap)
{
    PdfTextMap map;
    PdfLexer lexer(cmap);
    std::vector<PdfValue> operands;
    while (!lexer.AtEnd()) {
        PdfValue value = lexer.Read();
        if (value.Type != PdfValue::Kind::Keyword) {
            operands.push_back(std::move(value));
            continue;
        }
        if (value.Text == "beginbfchar") {
            for (;;) {
                PdfValue source = lexer.Read();
                if (source.IsKeyword("endbfchar"))
                    break;
                PdfValue target = lexer.Read();
                if (source.Type != PdfValue::Kind::String || target.Type != PdfValue::Kind::String)
                    throw PdfUnreadable {};
                map[CodeOf(source.Text)] = Utf16Of(target.Text);
            }
        } else if (value.Text == "beginbfrange") {
            for (;;) {
                PdfValue low = lexer.Read();
                if (low.IsKeyword("endbfrange"))
                    break;
                PdfValue high = lexer.Read();
                PdfValue target = lexer.Read();
                if (low.Type != PdfValue::Kind::String || high.Type != PdfValue::Kind::String)
                    throw PdfUnreadable {};
                const std::uint32_t from = CodeOf(low.Text), to = CodeOf(high.Text);
                if (to < from || to - from > 0xFFFF)
                    throw PdfUnreadable {};
                if (target.Type == PdfValue::Kind::Array) {
                    for (std::uint32_t code = from; code <= to && code - from < target.Items.size(); ++code)
                        map[std::uint16_t(code)] = Utf16Of(target.Items[code - from].Text);
                } else if (target.Type == PdfValue::Kind::String) {
                    std::u16string text = Utf16Of(target.Text);
                    for (std::uint32_t code = from; code <= to; ++code) {
                        map[std::uint16_t(code)] = text;
                        if (!text.empty())
                            ++text.back();
                    }
                } else {
                    throw PdfUnreadable {};
                }
            }
        }
        operands.clear();
    }
    return map;
}

void AppendHex(std::string& out, std::uint16_t unit)
{
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%04X", unsigned(unit));
    out += buffer;
}

std::string WriteTextMap(const PdfTextMap& map)
{
    std::string out = "/CIDInit /ProcSet findresource begin\n"
                      "12 dict begin\n"
                      "begincmap\n"
                      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
                      "/CMapName /Adobe-Identity-UCS def\n"
                      "/CMapType 2 def\n"
                      "1 begincodespacerange\n"
                      "<0000> <FFFF>\n"
                      "endcodespacerange\n";
    std::vector<std::pair<std::uint16_t, const std::u16string*>> entries;
    for (const auto& [code, text] : map)
        if (!text.empty())
            entries.emplace_back(code, &text);
    // A section holds at most 100 entries.
    for (size_t start = 0; start < entries.size(); start += 100) {
        const size_t end = std::min(entries.size(), start + 100);
        out += std::to_string(end - start) + " beginbfchar\n";
        for (size_t i = start; i < end; ++i) {
            out += '<';
            AppendHex(out, entries[i].first);
            out += "> <";
            for (const char16_t unit : *entries[i].second)
                AppendHex(out, unit);
            out += ">\n";
        }
        out += "endbfchar\n";
    }
    out += "endcmap\n"
           "CMapName currentdict /CMap defineresource pop\n"
           "end\n"
           "end\n";
    return out;
}

// Whether the text is whole UTF-16 (no surrogate without its partner) and not empty.
bool IsWholeText(const std::u16string& text)
{
    if (text.empty())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (QChar::isHighSurrogate(text[i])) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text[i + 1]))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(text[i])) {
            return false;
        }
    }
    return true;
}

// The glyph of a code point in a face; 0 when it has none.
std::uint32_t PdfGlyphOf(const QRawFont& font, char32_t c)
{
    const QString text = QString::fromUcs4(&c, 1);
    quint32 glyphs[2] = {0, 0};
    int count = 2;
    if (!font.glyphIndexesForChars(text.constData(), int(text.size()), glyphs, &count) || count < 1)
        return 0;
    return glyphs[0];
}

// For glyphs drawn by index: the character the face maps to each glyph, taking one without a
// decomposition of its own (a unified ideograph, not its Kangxi radical or compatibility form;
// a letter, not its presentation form) and the lowest code among equals.
std::map<std::uint32_t, std::u16string> CharactersOfGlyphs(const QRawFont& font, const std::set<std::uint32_t>& glyphs)
{
    std::map<std::uint32_t, std::pair<int, char32_t>> best; // glyph -> rank, code point
    constexpr int batch = 4096;
    QString chars;
    std::vector<char32_t> codes;
    std::vector<quint32> found;
    auto lookUp = [&] {
        found.assign(size_t(chars.size()), 0);
        int count = int(found.size());
        if (!chars.isEmpty() && font.glyphIndexesForChars(chars.constData(), int(chars.size()), found.data(), &count)) {
            // One glyph a code point: a pair gives its glyph at the first unit.
            size_t unit = 0;
            for (const char32_t c : codes) {
                const std::uint32_t glyph = unit < found.size() ? found[unit] : 0;
                unit += c > 0xFFFF ? 2 : 1;
                if (glyph == 0 || !glyphs.count(glyph))
                    continue;
                const QChar::Category category = QChar::category(c);
                if (category == QChar::Other_Control || category == QChar::Other_Format
                    || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
                    continue;
                const QChar::Decomposition decomposition = QChar::decompositionTag(c);
                const int rank = decomposition == QChar::NoDecomposition ? 0 : decomposition == QChar::Canonical ? 1 : 2;
                const auto at = best.find(glyph);
                if (at == best.end() || rank < at->second.first)
                    best[glyph] = {rank, c};
            }
        }
        chars.clear();
        codes.clear();
    };
    for (char32_t c = 0x20; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        chars += QString::fromUcs4(&c, 1);
        codes.push_back(c);
        if (codes.size() >= size_t(batch))
            lookUp();
    }
    lookUp();
    std::map<std::uint32_t, std::u16string> texts;
    for (const auto& [glyph, choice] : best) {
        const QString text = QString::fromUcs4(&choice.second, 1);
        texts[glyph] = text.toStdU16String();
    }
    return texts;
}

std::string WriteValue(const PdfValue& value)
{
    switch (value.Type) {
    case PdfValue::Kind::Reference:
        return std::to_string(value.RefNumber) + " " + std::to_string(value.RefGeneration) + " R";
    case PdfValue::Kind::Number: {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, "%.10g", value.Number);
        return buffer;
    }
    case PdfValue::Kind::String: {
        std::string out = "<";
        for (const char c : value.Text) {
            char buffer[4];
            std::snprintf(buffer, sizeof buffer, "%02X", unsigned(std::uint8_t(c)));
            out += buffer;
        }
        return out + ">";
    }
    case PdfValue::Kind::Array: {
        std::string out = "[";
        for (const PdfValue& item : value.Items)
            out += WriteValue(item) + " ";
        return out + "]";
    }
    default:
        throw PdfUnreadable {};
    }
}

// What is known of one code of a font from the glyph runs drawn with it.
struct PdfCodeOrigin {
    std::uint32_t Glyph = 0;
    std::u16string Text;
    bool CharactersKnown = false;
};

struct PdfFontOrigin {
    QRawFont Font;
    std::map<std::uint16_t, PdfCodeOrigin> Codes;
    std::map<std::uint32_t, std::uint16_t> CodeOfGlyph;
};

// Whether the piece can be the drawing of the run, given what earlier pairs settled: the same
// number of codes, and each code the glyph it stood for before (and each glyph its code).
bool PieceMatchesRun(const PdfTextPiece& piece, const PdfGlyphRecord::Run& run, const std::map<int, PdfFontOrigin>& fonts)
{
    if (piece.Codes.size() != run.Glyphs.size() || piece.Codes.empty())
        return false;
    std::map<std::pair<int, std::uint16_t>, std::uint32_t> glyphOfCode;
    std::map<std::pair<int, std::uint32_t>, std::uint16_t> codeOfGlyph;
    for (size_t i = 0; i < piece.Codes.size(); ++i) {
        const auto [font, code] = piece.Codes[i];
        if (font < 0)
            return false;
        const std::uint32_t glyph = run.Glyphs[i];
        if (const auto known = fonts.find(font); known != fonts.end()) {
            if (const auto c = known->second.Codes.find(code); c != known->second.Codes.end() && c->second.Glyph != glyph)
                return false;
            if (const auto g = known->second.CodeOfGlyph.find(glyph); g != known->second.CodeOfGlyph.end() && g->second != code)
                return false;
        }
        if (const auto [at, added] = glyphOfCode.emplace(std::pair(font, code), glyph); !added && at->second != glyph)
            return false;
        if (const auto [at, added] = codeOfGlyph.emplace(std::pair(font, glyph), code); !added && at->second != code)
            return false;
    }
    return true;
}

void TakePair(const PdfTextPiece& piece, const PdfGlyphRecord::Run& run, std::map<int, PdfFontOrigin>& fonts)
{
    for (size_t i = 0; i < piece.Codes.size(); ++i) {
        const auto [font, code] = piece.Codes[i];
        PdfFontOrigin& origin = fonts[font];
        if (!origin.Font.isValid())
            origin.Font = run.Font;
        PdfCodeOrigin& entry = origin.Codes[code];
        entry.Glyph = run.Glyphs[i];
        origin.CodeOfGlyph[entry.Glyph] = code;
        // The first characters a glyph was drawn for; glyphs drawn by index wait for a guess.
        if (run.CharactersKnown && !entry.CharactersKnown) {
            entry.CharactersKnown = true;
            entry.Text = run.Texts[i];
        } else if (run.CharactersKnown && entry.Text.empty()) {
            entry.Text = run.Texts[i];
        }
    }
}

std::string WithGlyphTextsOrThrow(std::string_view pdf, const PdfGlyphRecord& record)
{
    const std::vector<PdfGlyphRecord::Run>& runs = record.Runs();
    if (runs.empty())
        return std::string(pdf);
    PdfFile file(pdf);
    const PdfValue* root = file.Trailer().Find("Root");
    if (!root)
        throw PdfUnreadable {};
    const PdfValue catalog = file.Resolve(*root);
    const PdfValue* pageTree = catalog.Find("Pages");
    if (!pageTree)
        throw PdfUnreadable {};
    std::vector<std::pair<PdfValue, PdfValue>> pages;
    CollectPages(file, *pageTree, PdfValue {}, 0, pages);

    // The text drawing of every page, in order.
    std::vector<PdfTextPiece> pieces;
    for (const auto& [page, resources] : pages) {
        std::map<std::string, int> fonts;
        if (const PdfValue* fontList = resources.Find("Font")) {
            const PdfValue list = file.Resolve(*fontList);
            for (const auto& [name, font] : list.Entries)
                if (font.Type == PdfValue::Kind::Reference)
                    fonts[name] = font.RefNumber;
        }
        const PdfValue* contents = page.Find("Contents");
        if (!contents)
            continue;
        std::string content;
        if (contents->Type == PdfValue::Kind::Array) {
            for (const PdfValue& part : contents->Items)
                content += file.StreamData(part) + "\n";
        } else {
            content = file.StreamData(*contents);
        }
        ReadTextPieces(content, fonts, pieces);
    }

    // Pieces and runs follow each other in the same order. A piece of no run (text drawn by other
    // means) is passed over, and so is a run of no piece (text wholly clipped away); a run is
    // taken for a piece only when the codes and glyphs of both agree with every pair before.
    std::map<int, PdfFontOrigin> fonts;
    size_t run = 0;
    constexpr size_t lookAhead = 8;
    for (size_t piece = 0; piece < pieces.size() && run < runs.size();) {
        if (PieceMatchesRun(pieces[piece], runs[run], fonts)) {
            TakePair(pieces[piece], runs[run], fonts);
            ++piece;
            ++run;
            continue;
        }
        size_t skip = 1;
        while (skip <= lookAhead && run + skip < runs.size() && !PieceMatchesRun(pieces[piece], runs[run + skip], fonts))
            ++skip;
        if (skip <= lookAhead && run + skip < runs.size())
            run += skip;
        else
            ++piece;
    }
    if (fonts.empty())
        return std::string(pdf);

    // Glyphs drawn by index only: the characters their faces map to them.
    for (auto& [number, origin] : fonts) {
        std::set<std::uint32_t> unknown;
        for (const auto& [code, entry] : origin.Codes)
            if (!entry.CharactersKnown && entry.Glyph != 0)
                unknown.insert(entry.Glyph);
        if (unknown.empty())
            continue;
        const std::map<std::uint32_t, std::u16string> guessed = CharactersOfGlyphs(origin.Font, unknown);
        for (auto& [code, entry] : origin.Codes)
            if (!entry.CharactersKnown)
                if (const auto at = guessed.find(entry.Glyph); at != guessed.end())
                    entry.Text = at->second;
    }

    // The new text map of each font: the writer's own entries, checked against the glyphs, with
    // the characters drawn in place of its guesses.
    std::vector<std::pair<PdfValue, std::string>> replaced;
    for (const auto& [number, origin] : fonts) {
        PdfValue reference;
        reference.Type = PdfValue::Kind::Reference;
        reference.RefNumber = number;
        const PdfValue font = file.Resolve(reference);
        const PdfValue* toUnicode = font.Find("ToUnicode");
        const PdfValue* encoding = font.Find("Encoding");
        if (!font.Find("Subtype") || !font.Find("Subtype")->IsName("Type0") || !encoding
            || !encoding->IsName("Identity-H") || !toUnicode || toUnicode->Type != PdfValue::Kind::Reference)
            throw PdfUnreadable {};
        PdfTextMap map = ReadTextMap(file.StreamData(*toUnicode));
        const PdfTextMap written = map;
        for (const auto& [code, entry] : origin.Codes) {
            // The notdef glyph stands for whatever no face had: no character of its own.
            if (entry.Glyph == 0)
                continue;
            // The writer's character for the code is one that the face maps to the glyph; when
            // it is not, the pieces and runs were paired wrongly, and the file stays as it is.
            if (const auto theirs = map.find(code); theirs != map.end() && !theirs->second.empty()) {
                const QString text = QString::fromStdU16String(theirs->second);
                const QList<uint> points = text.toUcs4();
                if (points.size() == 1 && points[0] >= 0x20 && PdfGlyphOf(origin.Font, points[0]) != entry.Glyph)
                    throw PdfUnreadable {};
            }
            if (IsWholeText(entry.Text))
                map[code] = entry.Text;
            else if (entry.CharactersKnown)
                map.erase(code); // a glyph of a cluster whose characters its other glyphs stand for
        }
        if (map != written)
            replaced.emplace_back(*toUnicode, WriteTextMap(map));
    }
    if (replaced.empty())
        return std::string(pdf);

    // The update: the new maps under the numbers of the old ones, their cross-reference section
    // and a trailer that goes back to the file's own.
    std::string out(pdf);
    if (out.back() != '\n')
        out += '\n';
    std::vector<std::pair<const PdfValue*, size_t>> offsets;
    for (const auto& [reference, map] : replaced) {
        offsets.emplace_back(&reference, out.size());
        out += std::to_string(reference.RefNumber) + " " + std::to_string(reference.RefGeneration) + " obj\n";
        out += "<< /Length " + std::to_string(map.size()) + " >>\nstream\n" + map + "\nendstream\nendobj\n";
    }
    std::sort(offsets.begin(), offsets.end(),
        [](const auto& a, const auto& b) { return a.first->RefNumber < b.first->RefNumber; });
    const size_t xref = out.size();
    out += "xref\n";
    int size = 0;
    for (const auto& [reference, offset] : offsets) {
        char entry[64];
        std::snprintf(entry, sizeof entry, "%d 1\n%010zu %05d n\r\n", reference->RefNumber, offset,
            reference->RefGeneration);
        out += entry;
        size = std::max(size, reference->RefNumber + 1);
    }
    const PdfValue& trailer = file.Trailer();
    if (const PdfValue* own = trailer.Find("Size"); own && own->Type == PdfValue::Kind::Number)
        size = std::max(size, int(own->Number));
    out += "trailer\n<< /Size " + std::to_string(size) + " /Root " + WriteValue(*root);
    if (const PdfValue* info = trailer.Find("Info"))
        out += " /Info " + WriteValue(*info);
    if (const PdfValue* id = trailer.Find("ID"))
        out += " /ID " + WriteValue(*id);
    out += " /Prev " + std::to_string(file.StartXref()) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return out;
}

}

std::string WithGlyphTexts(std::string_view pdf, const PdfGlyphRecord& record)
{
    try {
        return WithGlyphTextsOrThrow(pdf, record);
    } catch (const PdfUnreadable&) {
        return std::string(pdf);
    }
}

}
