// The values of PDF files and content streams, read and written.
#include "platform/PdfLexer.h"

#include <QByteArray>

#include <cctype>
#include <cstdio>
#include <cstdlib>

namespace qv {

namespace {

// Turns bytes into PdfValue objects by looking at the first character of each value, with arrays
// and dictionaries reading their members by recursion. The reading position m_at is the lexer's
// one moving state: the helpers start at it and leave it just after what they took. Closing
// brackets met where a value was due come back as keywords, which lets the container being read
// notice that something is missing. WriteValue goes the other way for the few kinds it can write.
bool IsPdfSpace(char c)
{
    return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// These end a token without a blank, so "/Type/Page" reads as two names.
bool IsPdfDelimiter(char c)
{
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' || c == '/'
        || c == '%';
}

bool IsHexDigit(char c)
{
    // A negative char passed to isxdigit is undefined, hence the cast.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// The bytes of hex digits, two a byte (a last digit alone as the high half of its byte).
std::string BytesOfHex(std::string digits)
{
    // "ABC" becomes "ABC0", the bytes AB and C0.
    if (digits.size() % 2)
        digits += '0';
    return QByteArray::fromHex(QByteArray::fromStdString(digits)).toStdString();
}

}

// Searches in file order, so the first of two equal keys wins. The pointer goes into Entries and
// holds only while this value lives and its entries stay unchanged. Values other than dictionaries
// have no entries and give nullptr.
const PdfValue* PdfValue::Find(std::string_view key) const
{
    for (const auto& [name, value] : Entries)
        if (name == key)
            return &value;
    return nullptr;
}

void PdfLexer::SkipSpace()
{
    while (m_at < m_data.size()) {
        if (IsPdfSpace(m_data[m_at])) {
            ++m_at;
        } else if (m_data[m_at] == '%') {
            // Stops at the line ending, which the next round takes as a blank.
            while (m_at < m_data.size() && m_data[m_at] != '\n' && m_data[m_at] != '\r')
                ++m_at;
        } else {
            break;
        }
    }
}


PdfValue PdfLexer::Read(int depth)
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
        // A slash with a blank or delimiter right after it gives an empty name.
        while (m_at < m_data.size() && !IsPdfSpace(m_data[m_at]) && !IsPdfDelimiter(m_data[m_at])) {
            // "A#20B" reads as "A B". A # without two hex digits after it is kept as it stands.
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
        // Tested ahead of the hex string, which also begins with "<".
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
            // Catches a key without a value: in "<< /A >>" the closing ">>" is read as the entry
            // and comes back as a keyword.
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
            // Blanks may stand between hex digits, even between the two of one byte.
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
            // "[1 2 >>" lacks its bracket. Without this test the ">>" would become an item and the
            // array would run on into what follows.
            if (item.Type == PdfValue::Kind::Keyword && (item.Text == ">>" || item.Text == "]"))
                throw PdfUnreadable {};
            value.Items.push_back(std::move(item));
        }
    } else if (c == ']' || c == '>' || c == ')' || c == '{' || c == '}') {
        // Out of place: a keyword that no caller expects.
        value.Type = PdfValue::Kind::Keyword;
        // The position moves past the character or pair, so a caller that reads on makes progress.
        value.Text = (c == '>' && m_data.substr(m_at, 2) == ">>") ? ">>" : std::string(1, c);
        m_at += value.Text.size();
    } else if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
        const std::string token = ReadToken();
        char* end = nullptr;
        value.Type = PdfValue::Kind::Number;
        value.Number = std::strtod(token.c_str(), &end);
        // A sign or point without digits, such as "-" alone, converts nothing and is refused.
        if (end == token.c_str())
            throw PdfUnreadable {};
        // "n g R" is a reference.
        if (token.find_first_not_of("0123456789") == std::string::npos) {
            // Remembers the place after the first number, since what follows may turn out not to
            // belong to it.
            const size_t back = m_at;
            SkipSpace();
            if (m_at < m_data.size() && m_data[m_at] >= '0' && m_data[m_at] <= '9') {
                const std::string generation = ReadToken();
                SkipSpace();
                // The R must stand alone: "12 0 R" is a reference to object 12, while "1 0 RG" is
                // two numbers and an operator.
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
            // For "12 0 obj" this goes back to just after 12, so the 0 is read again as a value of
            // its own.
            m_at = back;
        }
    } else {
        value.Text = ReadToken();
        if (value.Text.empty())
            throw PdfUnreadable {};
        if (value.Text == "true" || value.Text == "false") {
            value.Type = PdfValue::Kind::Boolean;
            // A boolean is held in Number as 1 or 0.
            value.Number = value.Text == "true";
        } else if (value.Text == "null") {
            value.Type = PdfValue::Kind::Null;
        } else {
            // Any other word is left to the caller, including the operators ' and ".
            value.Type = PdfValue::Kind::Keyword;
        }
    }
    return value;
}

// Image data is raw bytes that could look like brackets or strings, so it is searched for its end
// instead of being read as values.
void PdfLexer::SkipInlineImage()
{
    if (m_at < m_data.size())
        ++m_at; // the one blank after ID
    for (; m_at + 2 <= m_data.size(); ++m_at) {
        // EI counts only with a blank before it and a blank or the end of the data after it, so
        // the letters inside "xEIy" are passed over.
        if (m_data[m_at] == 'E' && m_data[m_at + 1] == 'I' && m_at > 0 && IsPdfSpace(m_data[m_at - 1])
            && (m_at + 2 == m_data.size() || IsPdfSpace(m_data[m_at + 2]))) {
            m_at += 2;
            return;
        }
    }
    throw PdfUnreadable {};
}

// Takes everything up to the next blank or delimiter, which is left unread. The result is empty
// when the position is already at one.
std::string PdfLexer::ReadToken()
{
    const size_t start = m_at;
    while (m_at < m_data.size() && !IsPdfSpace(m_data[m_at]) && !IsPdfDelimiter(m_data[m_at]))
        ++m_at;
    return std::string(m_data.substr(start, m_at - start));
}

// Expects the position at the opening parenthesis and leaves it after the matching one. Text that
// ends before that raises.
std::string PdfLexer::ReadLiteralString()
{
    ++m_at; // (
    std::string text;
    // Balanced parentheses belong to the string: "(a(b)c)" counts 1, 2, 1, 0 and gives "a(b)c".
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
            // A backslash before a line ending joins the two lines, so nothing is added; CR LF is
            // taken as one ending.
            case '\r':
                if (m_at < m_data.size() && m_data[m_at] == '\n')
                    ++m_at;
                break;
            case '\n': break;
            default:
                // Up to three octal digits make one byte: \101 is 1 * 64 + 0 * 8 + 1 = 65, the
                // letter A. Fewer digits do when another character follows.
                if (e >= '0' && e <= '7') {
                    int code = e - '0';
                    for (int k = 0; k < 2 && m_at < m_data.size() && m_data[m_at] >= '0' && m_data[m_at] <= '7'; ++k)
                        code = code * 8 + (m_data[m_at++] - '0');
                    // Three digits can exceed a byte: \777 is 511, of which 255 is kept.
                    text += char(code & 0xFF);
                } else {
                    // The backslash is dropped and the character kept. Escaped parentheses come
                    // here too, and so leave the nesting count alone.
                    text += e;
                }
            }
            // The escape has added its own text, so the backslash itself must not be added below.
            continue;
        }
        text += c;
    }
    throw PdfUnreadable {};
}

std::string WriteValue(const PdfValue& value)
{
    switch (value.Type) {
    case PdfValue::Kind::Reference:
        return std::to_string(value.RefNumber) + " " + std::to_string(value.RefGeneration) + " R";
    case PdfValue::Kind::Number: {
        char buffer[32];
        // Ten significant digits write whole numbers up to 9999999999 without an exponent.
        std::snprintf(buffer, sizeof buffer, "%.10g", value.Number);
        return buffer;
    }
    // Hex needs no escapes, whatever bytes the text holds.
    case PdfValue::Kind::String: {
        std::string out = "<";
        for (const char c : value.Text) {
            char buffer[4];
            // Without the cast to an unsigned byte, a negative char such as E9 would print as
            // FFFFFFE9 and be cut short by the buffer.
            std::snprintf(buffer, sizeof buffer, "%02X", unsigned(std::uint8_t(c)));
            out += buffer;
        }
        return out + ">";
    }
    case PdfValue::Kind::Array: {
        std::string out = "[";
        // The blank keeps neighbouring numbers apart; the one left before the closing bracket does
        // no harm in PDF.
        for (const PdfValue& item : value.Items)
            out += WriteValue(item) + " ";
        return out + "]";
    }
    // Dictionaries and names also end here. A trailer whose Info is written in place as a
    // dictionary therefore raises, and WithGlyphTexts then returns the file unchanged.
    default:
        throw PdfUnreadable {};
    }
}

}
