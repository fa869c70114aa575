// The script lexer: blanks and comments, identifiers, symbols, strings, numbers, line ends.
#include "script/fs_iparser.h"

#include "platform/Rtl.h"

#include <algorithm>

namespace fs {

namespace {

// Reads script text token by token from a position counted from 1, with comment markers, quote,
// hexadecimal prefix and identifier characters set by the grammar in use. Most reading methods
// first skip blanks and comments, then either move past a token and return its text or return an
// empty result. SkipBlanks records where the token begins, and the identifier reader cuts its text
// from there. A table of line starts, built when the source is set, converts positions to line and
// column and back.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// The caller must have checked the character with IsHexDigit; others give a meaningless number.
// 'f' gives 102 - 97 + 10 = 15.
int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return c - 'a' + 10;
}

} // namespace

// Splits a marker setting into an opening and a closing text: "{,}" gives "{" and "}". An item
// with commas or blanks in it can be put in double quotes, where a doubled quote stands for one.
// Missing items become empty, and anything after the second is ignored.
void SplitMarkerPair(std::string_view pair, std::string& first, std::string& second)
{
    std::vector<std::string> items;
    std::size_t i = 0;
    while (i < pair.size() && items.size() < 2) {
        // Runs of commas and blanks count as one separator, so an empty item can only be written
        // as a pair of quotes.
        while (i < pair.size() && (pair[i] == ',' || static_cast<unsigned char>(pair[i]) <= ' '))
            ++i;
        if (i >= pair.size())
            break;
        std::string item;
        if (pair[i] == '"') {
            ++i;
            while (i < pair.size()) {
                if (pair[i] == '"') {
                    if (i + 1 < pair.size() && pair[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += pair[i++];
            }
        } else {
            while (i < pair.size() && pair[i] != ',' && static_cast<unsigned char>(pair[i]) > ' ')
                item += pair[i++];
        }
        items.push_back(std::move(item));
    }
    first = items.size() > 0 ? items[0] : std::string();
    second = items.size() > 1 ? items[1] : std::string();
}

TfsParser::TfsParser()
{
    ResetSettings();
    SetSource("");
}

// Also forgets the keywords, so a grammar must add its own after this call. The source text and
// position are left alone.
void TfsParser::ResetSettings()
{
    m_commentLine1 = "//";
    SetCommentBlock1("{,}");
    SetCommentBlock2("(*,*)");
    m_stringQuote = '\'';
    m_hexSequence = "$";
    SetIdentifierChars("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_");
    m_skipChar = '\0';
    m_skipEOL = true;
    ClearKeywords();
}

void TfsParser::SetCommentBlock1(std::string_view pair)
{
    SplitMarkerPair(pair, m_commentBlock1Open, m_commentBlock1Close);
}

void TfsParser::SetCommentBlock2(std::string_view pair)
{
    SplitMarkerPair(pair, m_commentBlock2Open, m_commentBlock2Close);
}

void TfsParser::SetIdentifierChars(std::string_view chars)
{
    m_identChars.reset();
    for (char c : chars)
        m_identChars.set(static_cast<unsigned char>(c));
}

// The word is kept in both forms, so the lookup follows the case setting in force at that moment,
// even if it changes after the keywords were added.
void TfsParser::AddKeyword(std::string_view word)
{
    m_keywordsFolded.insert(qv::LowerCase(word));
    m_keywordsExact.insert(std::string(word));
}

void TfsParser::ClearKeywords()
{
    m_keywordsFolded.clear();
    m_keywordsExact.clear();
}

void TfsParser::SetSource(std::string_view text)
{
    m_text.assign(text);
    // The extra null character makes the position just past the end readable, so the readers can
    // look at it without going outside the string. m_size does not count it.
    m_text += '\0';
    m_size = static_cast<int>(text.size());
    m_position = 1;
    m_lastPosition = 1;
    // Each entry is the 1-based position of a line feed, with 0 standing before the first line.
    // "ab\ncd" gives 0 and 3, so the column of a character is its position less the entry of its
    // line.
    m_lineTable.clear();
    m_lineTable.push_back(0);
    for (int i = 0; i < m_size; ++i)
        if (text[static_cast<std::size_t>(i)] == '\n')
            m_lineTable.push_back(i + 1);
}

void TfsParser::SetPosition(int position)
{
    // The furthest position is m_size + 1, which means the end of the text. Values outside the
    // range are pulled in without an error.
    position = std::clamp(position, 1, m_size + 1);
    m_position = position;
    m_lastPosition = position;
}

char TfsParser::At(int position) const
{
    if (position < 1 || position > m_size + 1)
        return '\0';
    return m_text[static_cast<std::size_t>(position - 1)];
}

bool TfsParser::MatchesAt(int position, std::string_view marker) const
{
    // An empty marker never matches, which is how an unset comment kind is switched off.
    if (marker.empty() || position < 1)
        return false;
    if (position - 1 + static_cast<int>(marker.size()) > m_size)
        return false;
    return std::string_view(m_text).substr(static_cast<std::size_t>(position - 1), marker.size()) == marker;
}

void TfsParser::SkipBlanks()
{
    bool lineEndPending = false;
    for (;;) {
        while (m_position <= m_size) {
            unsigned char c = static_cast<unsigned char>(At(m_position));
            // When line ends matter, only a carriage return stops the skipping; a line feed is
            // still passed over as a blank.
            if (c > 32 || (c == 13 && !m_skipEOL))
                break;
            ++m_position;
        }
        if (m_position <= m_size && m_skipChar != '\0' && At(m_position) == m_skipChar) {
            // The skip character drops itself and the line end after it (read once the blanks
            // and comments between them are skipped); kept as a flag, not a recursive call, so
            // a long run of skip characters cannot exhaust the stack.
            ++m_position;
            lineEndPending = true;
            continue;
        }
        if (m_position < m_size) {
            bool line1 = MatchesAt(m_position, m_commentLine1);
            if (line1 || MatchesAt(m_position, m_commentLine2)) {
                // When line ends matter, a comment after other text stops at the carriage return,
                // so that line's end is still seen. A comment at the start of a line runs on to
                // the line feed, so a line with nothing but a comment yields no line end.
                bool stopAtCR = !m_skipEOL && m_position > 1 && At(m_position - 1) != '\n';
                while (m_position <= m_size) {
                    char c = At(m_position);
                    if (c == '\n' || (stopAtCR && c == '\r'))
                        break;
                    ++m_position;
                }
                continue;
            }
            const std::string* close = nullptr;
            std::size_t openLength = 0;
            if (MatchesAt(m_position, m_commentBlock1Open)) {
                close = &m_commentBlock1Close;
                openLength = m_commentBlock1Open.size();
            } else if (MatchesAt(m_position, m_commentBlock2Open)) {
                close = &m_commentBlock2Close;
                openLength = m_commentBlock2Open.size();
            }
            if (close) {
                m_position += static_cast<int>(openLength);
                // A block comment without its closing marker runs to the end of the text. The same
                // happens if the closing marker is empty, as it never matches.
                while (m_position <= m_size && !MatchesAt(m_position, *close))
                    ++m_position;
                if (m_position <= m_size)
                    m_position += static_cast<int>(close->size());
                m_position = std::min(m_position, m_size + 1);
                continue;
            }
        }
        // Reached once nothing more can be skipped after a skip character. The line end standing
        // here is dropped, and the loop goes round again for the blanks and comments that open the
        // next line.
        if (lineEndPending) {
            lineEndPending = false;
            if (m_position <= m_size && (At(m_position) == '\r' || At(m_position) == '\n')) {
                while (m_position <= m_size && (At(m_position) == '\r' || At(m_position) == '\n'))
                    ++m_position;
            }
            continue;
        }
        break;
    }
    // Marks the start of the next token, which ReadIdentifier needs to cut out its text.
    m_lastPosition = m_position;
}

// A run of carriage returns and line feeds counts as one line end. While m_skipEOL is set the
// result is always false, because SkipBlanks has already passed over them.
bool TfsParser::ReadLineEnd()
{
    SkipBlanks();
    char c = At(m_position);
    if (m_position > m_size || (c != '\r' && c != '\n'))
        return false;
    while (m_position <= m_size && (At(m_position) == '\r' || At(m_position) == '\n'))
        ++m_position;
    return true;
}

std::string TfsParser::ReadIdentifier()
{
    SkipBlanks();
    char c = At(m_position);
    // A leading digit is refused although digits are among the identifier characters; otherwise
    // "12" would be read as a name.
    if (m_position > m_size || !IsIdentChar(c) || IsDigit(c))
        return std::string();
    while (m_position <= m_size && IsIdentChar(At(m_position)))
        ++m_position;
    return m_text.substr(static_cast<std::size_t>(m_lastPosition - 1), static_cast<std::size_t>(m_position - m_lastPosition));
}

// A keyword gives an empty result but the position has already moved past it, so a caller that
// wants to try something else must put the position back.
std::string TfsParser::ReadName()
{
    std::string word = ReadIdentifier();
    if (!word.empty() && InKeywordList(word))
        return std::string();
    return word;
}

bool TfsParser::InKeywordList(std::string_view word) const
{
    if (m_caseSensitive)
        return m_keywordsExact.count(std::string(word)) != 0;
    return m_keywordsFolded.count(qv::LowerCase(word)) != 0;
}

// Takes one ASCII punctuation character and, unlike the other readers, does not skip blanks first.
// On letters, digits, blanks and bytes above 126 it returns an empty string and stays where it is.
std::string TfsParser::ReadSymbol()
{
    if (m_position > m_size)
        return std::string();
    unsigned char c = static_cast<unsigned char>(At(m_position));
    bool symbol = (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
    if (!symbol)
        return std::string();
    ++m_position;
    return std::string(1, static_cast<char>(c));
}

// An integer as ReadNumberLiteral reads one (decimal, or the hexadecimal prefix and digits);
// the code keeps its low 8 bits. False with the position unchanged when none stands here.
bool TfsParser::ReadIntegerPiece(int& code)
{
    int start = m_position;
    code = 0;
    if (!m_hexSequence.empty() && MatchesAt(m_position, m_hexSequence)) {
        m_position += static_cast<int>(m_hexSequence.size());
        if (!IsHexDigit(At(m_position)) || m_position > m_size) {
            m_position = start;
            return false;
        }
        // Masking at each digit keeps the number from overflowing, however many digits follow.
        // With prefix "$", "$141" goes through 1 and 20 to 321, of which 65 is kept.
        while (m_position <= m_size && IsHexDigit(At(m_position)))
            code = (code * 16 + HexValue(At(m_position++))) & 0xFF;
        return true;
    }
    if (m_position > m_size || !IsDigit(At(m_position)))
        return false;
    // Decimal: keep the value modulo 256 without overflow.
    while (m_position <= m_size && IsDigit(At(m_position)))
        code = (code * 10 + (At(m_position++) - '0')) & 0xFF;
    return true;
}

// Reads one quoted part and appends it to out only when the closing quote is found. On failure
// both out and the position are as before the call.
bool TfsParser::ReadQuotedPiece(std::string& out)
{
    int start = m_position;
    // Double quotes bring backslash escapes, and the next plain quote ends the string. With any
    // other quote a backslash is ordinary text and a doubled quote stands for one.
    bool escaping = m_stringQuote == '"';
    std::string piece;
    ++m_position; // the opening quote
    for (;;) {
        if (m_position > m_size) {
            m_position = start;
            return false;
        }
        unsigned char c = static_cast<unsigned char>(At(m_position));
        // Control characters other than tab make the read fail, so a string cannot run over the
        // end of a line.
        if (c < 32 && c != 9) {
            m_position = start;
            return false;
        }
        if (escaping && c == '\\') {
            char next = At(m_position + 1);
            if (m_position + 1 > m_size || (static_cast<unsigned char>(next) < 32 && next != 9)) {
                m_position = start;
                return false;
            }
            // The lower-case copy only picks the escape, so \N works like \n. For any other
            // character the original is added, and \T gives "T".
            char lower = (next >= 'A' && next <= 'Z') ? static_cast<char>(next - 'A' + 'a') : next;
            m_position += 2;
            if (lower == 'n') {
                piece += '\n';
            } else if (lower == 'r') {
                piece += '\r';
            } else if (lower == 'x') {
                if (m_position <= m_size && IsHexDigit(At(m_position))) {
                    int code = 0;
                    // Takes all hexadecimal digits that follow, not just two, and keeps the low 8
                    // bits: \x41 and \x141 both give the character 65. An \x without digits adds
                    // nothing.
                    while (m_position <= m_size && IsHexDigit(At(m_position)))
                        code = (code * 16 + HexValue(At(m_position++))) & 0xFF;
                    piece += static_cast<char>(code);
                }
            } else {
                piece += next;
            }
            continue;
        }
        if (static_cast<char>(c) == m_stringQuote) {
            if (escaping) {
                ++m_position;
                break;
            }
            // Two quotes in a row add one and reading goes on, so 'it''s' gives it's. The position
            // test keeps the look ahead within the text.
            if (At(m_position + 1) == m_stringQuote && m_position + 1 <= m_size) {
                piece += m_stringQuote;
                m_position += 2;
                continue;
            }
            ++m_position;
            break;
        }
        piece += static_cast<char>(c);
        ++m_position;
    }
    out += piece;
    return true;
}

// Joins quoted parts and character codes that follow each other without blanks, so 'ab'#13#10'cd'
// is one string of six characters. The result is wrapped in single quotes whatever the source
// used, and quotes inside it are not doubled again. An empty literal thus gives two quotes, while
// no literal gives an empty string.
std::string TfsParser::ReadStringLiteral()
{
    SkipBlanks();
    if (m_stringQuote == '\0')
        return std::string();
    std::string joined;
    bool any = false;
    for (;;) {
        if (m_position > m_size)
            break;
        char c = At(m_position);
        if (c == m_stringQuote) {
            // A part that cannot be read ends the literal. Parts joined before it are still
            // returned, with the position left at the faulty one.
            if (!ReadQuotedPiece(joined))
                break;
            any = true;
            continue;
        }
        if (c == '#') {
            ++m_position;
            int code;
            if (!ReadIntegerPiece(code)) {
                // A '#' without a number is not part of the string, so the position goes back to
                // it for the next reader.
                --m_position;
                break;
            }
            joined += static_cast<char>(code);
            any = true;
            continue;
        }
        break;
    }
    if (!any)
        return std::string();
    return "'" + joined + "'";
}

std::string TfsParser::ReadNumberLiteral()
{
    SkipBlanks();
    int start = m_position;
    if (!m_hexSequence.empty() && MatchesAt(m_position, m_hexSequence)) {
        m_position += static_cast<int>(m_hexSequence.size());
        if (m_position > m_size || !IsHexDigit(At(m_position))) {
            m_position = start;
            return std::string();
        }
        while (m_position <= m_size && IsHexDigit(At(m_position)))
            ++m_position;
    } else {
        if (m_position > m_size || !IsDigit(At(m_position)))
            return std::string();
        while (m_position <= m_size && IsDigit(At(m_position)))
            ++m_position;
    }
    // The point belongs to the number only if a digit follows, so in "1..5" just "1" is read and
    // the range dots remain.
    if (At(m_position) == '.' && m_position + 1 <= m_size && IsDigit(At(m_position + 1))) {
        m_position += 2;
        while (m_position <= m_size && IsDigit(At(m_position)))
            ++m_position;
    }
    char e = At(m_position);
    if (m_position <= m_size && (e == 'E' || e == 'e')) {
        // Looks ahead with a separate position and moves on only when the exponent has digits.
        // "2e-3" is read whole, but from "2em" only "2" is taken.
        int p = m_position + 1;
        if (p <= m_size && (At(p) == '+' || At(p) == '-'))
            ++p;
        if (p <= m_size && IsDigit(At(p))) {
            while (p <= m_size && IsDigit(At(p)))
                ++p;
            m_position = p;
        }
    }
    std::string result = m_text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(m_position - start));
    // Other hexadecimal prefixes are replaced by "$", so later code meets one form: with prefix
    // "0x", "0x1F" comes back as "$1F". The search resumes after the inserted character.
    if (m_hexSequence != "$" && !m_hexSequence.empty()) {
        std::size_t at = 0;
        while ((at = result.find(m_hexSequence, at)) != std::string::npos) {
            result.replace(at, m_hexSequence.size(), "$");
            at += 1;
        }
    }
    return result;
}

// Expects the opening bracket to have been read already, hence the depth of 1. It stops on the
// matching closing bracket without passing it, or at the end of the text if there is none. Both
// bracket kinds share one count, and brackets inside quotes are ignored.
std::string TfsParser::ReadBracketText()
{
    int start = m_position;
    int depth = 1;
    bool inDouble = false;
    bool inSingle = false;
    while (m_position <= m_size) {
        char c = At(m_position);
        if (c == '"' && !inSingle) {
            inDouble = !inDouble;
        } else if (c == '\'' && !inDouble) {
            inSingle = !inSingle;
        } else if (!inDouble && !inSingle) {
            if (c == '<' || c == '[') {
                ++depth;
            } else if (c == '>' || c == ']') {
                if (--depth == 0)
                    break;
            }
        }
        ++m_position;
    }
    return m_text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(m_position - start));
}

TfsPoint TfsParser::PointAt(int position) const
{
    // The last line feed before `position`: the greatest table entry below it.
    auto it = std::lower_bound(m_lineTable.begin(), m_lineTable.end(), position);
    int index = static_cast<int>(it - m_lineTable.begin()) - 1;
    if (index < 0)
        index = 0;
    return TfsPoint{position - m_lineTable[static_cast<std::size_t>(index)], index + 1};
}

std::string TfsParser::PositionTextAt(int position) const
{
    TfsPoint point = PointAt(position);
    return std::to_string(point.Y) + ":" + std::to_string(point.X);
}

int TfsParser::OffsetOfPoint(TfsPoint point) const
{
    if (point.Y < 1 || point.Y > static_cast<int>(m_lineTable.size()))
        return -1;
    return m_lineTable[static_cast<std::size_t>(point.Y - 1)] + point.X;
}

}
