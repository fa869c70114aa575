// RVF text helpers: writing lines and item text, hexadecimal bodies and header fields.
#include "richtext/core/RVFMisc.h"

#include "richtext/core/RVClasses.h"
#include "richtext/core/RVStyle.h"

#include <climits>
#include <cstring>

namespace {

const char HexDigits[] = "0123456789ABCDEF";

// Gives -1 for a character that is no digit, so callers test the sign before they combine nibbles.
// Lower case is accepted too, although the writers here emit upper case only: both 'B' and 'b'
// give 11.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Consumes one blank after a field.
void SkipBlank(std::string_view& cursor)
{
    // One blank only: with two blanks in a row, the second stays at the front of the cursor, where
    // RVFReadWord and RVFReadInteger both fail on it.
    if (!cursor.empty() && cursor.front() == ' ')
        cursor.remove_prefix(1);
}

}

void RVFWrite(TStream& stream, std::string_view text) { stream.WriteString(text); }

// The text goes out as it is, so a line break inside it would split the line; RVFWriteStringLine
// encodes such text first.
void RVFWriteLine(TStream& stream, std::string_view text)
{
    stream.WriteString(text);
    stream.WriteString("\r\n");
}

void RVFWriteStringLine(TStream& stream, std::string_view text) { RVFWriteLine(stream, RVFEncodeLineBreaks(text)); }

void RVFWriteItemText(TStream& stream, const std::string& text, bool unicode, bool hex)
{
    // hex counts only together with unicode; 8-bit text is written raw whatever hex says.
    if (unicode && hex) {
        RVFWriteLine(stream, RVFStringToHex(text));
        return;
    }
    stream.WriteString(text);
    // The bytes 29 20 are U+2029 with the low byte first, so the text before them has to be
    // little-endian UTF-16 as well.
    if (unicode)
        stream.WriteString(std::string_view("\x29\x20", 2));
    else
        stream.WriteString("\r\n");
}

void RVFWriteStreamWithSize(std::string_view source, TStream& dest)
{
    dest.WriteInt32(static_cast<std::int32_t>(source.size()));
    dest.WriteString(source);
}

std::string RVFStringToHex(std::string_view bytes)
{
    // Written in place: a picture's body runs to megabytes of digits.
    std::string hex(bytes.size() * 2, '\0');
    char* out = hex.data();
    // The bytes must be taken as unsigned: a negative char would shift to a negative index into
    // HexDigits. The byte 0x4F gives index 4, then 15, hence "4F".
    for (unsigned char b : bytes) {
        *out++ = HexDigits[b >> 4];
        *out++ = HexDigits[b & 15];
    }
    return hex;
}

std::string RVFStreamToHex(const TRVMemoryStream& stream) { return RVFStringToHex(stream.Bytes()); }

bool RVFHexToStream(std::string_view hex, TRVMemoryStream& stream)
{
    // Returns before SetSize, so the stream keeps the content it had.
    if (hex.empty())
        return true;
    if (hex.size() % 2 != 0)
        return false;
    stream.SetSize(static_cast<std::int64_t>(hex.size() / 2));
    // Fetched after SetSize, which may move the block. The digits are decoded straight into the
    // block, so the stream position does not advance with them.
    std::uint8_t* memory = stream.Memory();
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexValue(hex[i]), low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        memory[i / 2] = std::uint8_t(high * 16 + low);
    }
    return true;
}

std::string RVFHexToString(std::string_view hex)
{
    // The caller cannot tell this result from that of an empty text, as no failure is reported;
    // RVFHexToStream does report one.
    if (hex.size() % 2 != 0)
        return {};
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexValue(hex[i]), low = HexValue(hex[i + 1]);
        // The pairs decoded so far are kept: "41G0" gives the one byte 0x41.
        if (high < 0 || low < 0)
            break;
        bytes += char(high * 16 + low);
    }
    return bytes;
}

std::string RVFWideToHex(std::u16string_view text)
{
    std::string hex;
    hex.reserve(text.size() * 4);
    // The highest nibble goes first, whatever the byte order in memory: U+20AC gives "20AC", while
    // RVFStringToHex over its little-endian bytes gives "AC20".
    for (char16_t c : text)
        for (int shift = 12; shift >= 0; shift -= 4)
            hex += HexDigits[(c >> shift) & 15];
    return hex;
}

std::u16string RVFHexToWide(std::string_view hex)
{
    std::u16string text;
    if (hex.size() % 4 != 0)
        return text;
    for (size_t i = 0; i < hex.size(); i += 4) {
        unsigned value = 0;
        for (size_t k = 0; k < 4; ++k) {
            const int digit = HexValue(hex[i + k]);
            // A bad digit drops its whole group: "0041004G" gives only U+0041.
            if (digit < 0)
                return text;
            value = value * 16 + unsigned(digit);
        }
        text += char16_t(value);
    }
    return text;
}

bool RVFReadWord(std::string_view& cursor, std::string& word)
{
    const size_t end = cursor.find(' ');
    word = std::string(cursor.substr(0, end));
    // Without a blank the word is the whole rest. That case needs its own branch, since npos + 1
    // wraps to 0 and would consume nothing. A leading blank gives an empty word and false, yet the
    // blank is consumed.
    cursor.remove_prefix(end == std::string_view::npos ? cursor.size() : end + 1);
    return !word.empty();
}

bool RVFReadInteger(std::string_view& cursor, int& value)
{
    if (cursor.empty() || (cursor.front() != '-' && (cursor.front() < '0' || cursor.front() > '9')))
        return false;
    bool negative = false;
    if (cursor.front() == '-') {
        negative = true;
        cursor.remove_prefix(1);
    }
    // No overflow check: the value wraps as 32-bit arithmetic does.
    std::uint32_t result = 0;
    while (!cursor.empty() && cursor.front() >= '0' && cursor.front() <= '9') {
        result = result * 10 + std::uint32_t(cursor.front() - '0');
        cursor.remove_prefix(1);
    }
    if (!cursor.empty() && cursor.front() != ' ')
        return false;
    SkipBlank(cursor);
    // Negating as unsigned keeps the wrap defined: "-2147483648" collects 2147483648, which
    // negates to itself and converts to INT_MIN.
    value = static_cast<int>(negative ? 0u - result : result);
    return true;
}

// Works on an index and a local result, so on failure both cursor and text stay unchanged. For
// "a""b" followed by a blank and 5, text becomes a"b and the cursor is left at 5.
bool RVFReadQuotedString(std::string_view& cursor, std::string& text)
{
    if (cursor.empty() || cursor.front() != '"')
        return false;
    std::string result;
    size_t i = 1;
    for (;;) {
        if (i >= cursor.size())
            return false;
        if (cursor[i] == '"') {
            // Two quotes together stand for one inside the text; a single one closes the field.
            if (i + 1 < cursor.size() && cursor[i + 1] == '"') {
                result += '"';
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        result += cursor[i++];
    }
    cursor.remove_prefix(i);
    SkipBlank(cursor);
    text = RVFDecodeLineBreaks(result);
    return true;
}

namespace {

// Stricter than RVFReadInteger: the whole word must be a number within int range, though a plus
// sign is allowed. value is set only on success.
bool StrictInt(const std::string& word, int& value)
{
    size_t i = 0;
    bool negative = false;
    if (i < word.size() && (word[i] == '-' || word[i] == '+'))
        negative = word[i++] == '-';
    if (i == word.size())
        return false;
    long long result = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9')
            return false;
        result = result * 10 + (word[i] - '0');
        // The limit is one above INT_MAX so that the digits of -2147483648 pass; stopping here
        // also keeps a long run of digits from overflowing result. A positive 2147483648 is
        // refused by the range test below.
        if (result > static_cast<long long>(INT_MAX) + 1)
            return false;
    }
    if (negative)
        result = -result;
    if (result > INT_MAX || result < INT_MIN)
        return false;
    value = static_cast<int>(result);
    return true;
}

}

bool RVFReadTag(std::string_view& cursor, bool tagsArePChars, bool quotedAllowed, TRVTag& tag)
{
    std::string word;
    bool quoted = false;
    if (quotedAllowed && !cursor.empty() && cursor.front() == '"') {
        if (!RVFReadQuotedString(cursor, word))
            return false;
        quoted = true;
    } else if (!RVFReadWord(cursor, word)) {
        return false;
    }
    if (tagsArePChars) {
        tag = TRVTag{};
        // A bare 0 is how RVFTagToStr writes a tag without text, so it leaves the tag empty; a
        // quoted "0" is real text and is kept.
        if (quoted || word != "0")
            tag.Text = word;
        return true;
    }
    int value = 0;
    // On failure tag is unchanged, but the cursor has already moved past the word.
    if (!StrictInt(word, value))
        return false;
    tag = TRVTag::FromInt(value);
    return true;
}

namespace {

template <class Collection>
bool ReadStyleNo(Collection* styles, std::string_view& cursor, int& styleNo)
{
    if (!cursor.empty() && cursor.front() == '"') {
        std::string name;
        if (!RVFReadQuotedString(cursor, name))
            return false;
        // An unknown name, or no collection at all, is no failure: the field is consumed and style
        // 0 is used.
        styleNo = 0;
        if (styles)
            for (int i = 0; i < styles->Count(); ++i)
                if (styles->Entry(i).StyleName() == name) {
                    styleNo = i;
                    break;
                }
        return true;
    }
    return RVFReadInteger(cursor, styleNo);
}

}

bool RVFReadTextStyleNo(const TRVStyle* rvStyle, std::string_view& cursor, int& styleNo)
{
    // Without a style object numbers still read normally. A number is not compared with the count
    // of styles here.
    return ReadStyleNo(rvStyle ? &rvStyle->TextStyles() : nullptr, cursor, styleNo);
}

bool RVFReadParaStyleNo(const TRVStyle* rvStyle, std::string_view& cursor, int& paraNo)
{
    return ReadStyleNo(rvStyle ? &rvStyle->ParaStyles() : nullptr, cursor, paraNo);
}

std::string RVFQuote(std::string_view text)
{
    std::string result = "\"";
    // Encoding first keeps the field on one line. Blanks need no escape, because
    // RVFReadQuotedString looks for the closing quote and not for a blank.
    for (char c : RVFEncodeLineBreaks(text)) {
        if (c == '"')
            result += '"';
        result += c;
    }
    return result + "\"";
}

std::string RVFTagToStr(bool tagsArePChars, const TRVTag& tag)
{
    if (!tagsArePChars)
        return std::to_string(tag.Value);
    // Missing and empty text are both written as a bare 0, so an empty text reads back as no text.
    if (!tag.Text || tag.Text->empty())
        return "0";
    return RVFQuote(*tag.Text);
}

std::string RVFTextStyleNoToStr(const TRVStyle* rvStyle, bool useStyleNames, int styleNo)
{
    // Negative numbers name no entry and are written as digits even when names are wanted. Names
    // are read back by first match, so styles sharing a name all resolve to the lowest index.
    if (useStyleNames && rvStyle && styleNo >= 0)
        return RVFQuote(rvStyle->TextStyles()[styleNo].StyleName());
    return std::to_string(styleNo);
}

std::string RVFParaStyleNoToStr(const TRVStyle* rvStyle, bool useStyleNames, int paraNo)
{
    if (useStyleNames && rvStyle && paraNo >= 0)
        return RVFQuote(rvStyle->ParaStyles()[paraNo].StyleName());
    return std::to_string(paraNo);
}

std::string RVFEncodeLineBreaks(std::string_view text)
{
    // Each replacement is one byte for one, so the length stays the same: A, CR, LF, B becomes 41
    // 01 02 42. A zero byte turned into a blank is not restored by decoding.
    std::string result(text);
    for (char& c : result) {
        if (c == '\r')
            c = '\x01';
        else if (c == '\n')
            c = '\x02';
        else if (c == '\0')
            c = ' ';
    }
    return result;
}

std::string RVFDecodeLineBreaks(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c == '\x01')
            c = '\r';
        else if (c == '\x02')
            c = '\n';
    }
    return result;
}
