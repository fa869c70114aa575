// The text of link targets.
#include "richtext/ui/HyperlinkText.h"

#include "platform/CodePage.h"
#include "richtext/core/RVFuncs.h"

#include <optional>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The value of an upper-case hexadecimal digit, -1 for anything else.
int UpperHexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The byte of the escape "%XX" (upper-case digits) at `at`, or -1.
int EscapedByte(std::string_view text, size_t at)
{
    if (at + 2 >= text.size() || text[at] != '%')
        return -1;
    const int high = UpperHexValue(text[at + 1]), low = UpperHexValue(text[at + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The character that the escapes from `at` spell in UTF-8 when it is one the ANSI code page
// lacks (shortest form, no surrogate), with the number of bytes they take.
std::optional<std::u16string> EscapedCharacter(std::string_view text, size_t at, size_t& length)
{
    const int lead = EscapedByte(text, at);
    int count = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
        count = 2, code = char32_t(lead & 0x1F);
    else if (lead >= 0xE0 && lead <= 0xEF)
        count = 3, code = char32_t(lead & 0x0F);
    else if (lead >= 0xF0 && lead <= 0xF4)
        count = 4, code = char32_t(lead & 0x07);
    else
        return std::nullopt;
    for (int i = 1; i < count; ++i) {
        const int next = EscapedByte(text, at + size_t(3 * i));
        if (next < 0x80 || next > 0xBF)
            return std::nullopt;
        code = (code << 6) | char32_t(next & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[count] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
        return std::nullopt;
    std::u16string character;
    if (code >= 0x10000) {
        character += char16_t(0xD800 + ((code - 0x10000) >> 10));
        character += char16_t(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
        character += char16_t(code);
    }
    if (qv::Utf16ToCodePageExact(character))
        return std::nullopt;
    length = size_t(3 * count);
    return character;
}

bool IsOpening(char16_t c)
{
    return c == u'"' || c == u'\'' || c == u'(' || c == u'<' || c == u'[' || c == u'{' || (c >= 0x2018 && c <= 0x201D);
}

bool IsClosing(char16_t c)
{
    return c == u'"' || c == u'\'' || c == u')' || c == u',' || c == u':' || c == u';' || c == u'>' || c == u']'
        || c == u'}' || (c >= 0x2018 && c <= 0x201D);
}

}

std::string LinkTargetFromText(std::u16string_view text)
{
    if (std::optional<std::string> ansi = qv::Utf16ToCodePageExact(text))
        return *ansi;
    std::string result;
    for (size_t i = 0; i < text.size();) {
        size_t length = 1;
        if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000)
            length = 2;
        const std::u16string_view character = text.substr(i, length);
        i += length;
        if (std::optional<std::string> ansi = qv::Utf16ToCodePageExact(character)) {
            result += *ansi;
            continue;
        }
        // A lone surrogate is no character: it has no UTF-8 form.
        if (length == 1 && character[0] >= 0xD800 && character[0] < 0xE000) {
            result += '?';
            continue;
        }
        for (unsigned char byte : qv::Utf16ToUtf8(character)) {
            result += '%';
            result += kHexDigits[byte >> 4];
            result += kHexDigits[byte & 15];
        }
    }
    return result;
}

std::u16string LinkTargetToText(std::string_view target)
{
    std::u16string result;
    // The 8-bit text between the escapes goes through the code page in runs, so that the two
    // bytes of a double-byte character stay together ("%" is never the second one).
    size_t runStart = 0;
    for (size_t i = 0; i < target.size();) {
        size_t length = 0;
        std::optional<std::u16string> character;
        if (target[i] == '%')
            character = EscapedCharacter(target, i, length);
        if (!character) {
            ++i;
            continue;
        }
        result += qv::CodePageToUtf16(target.substr(runStart, i - runStart));
        result += *character;
        i += length;
        runStart = i;
    }
    result += qv::CodePageToUtf16(target.substr(runStart));
    return result;
}

std::string CleanHyperlinkTarget(const std::string& text, const std::string& spaceFiller)
{
    std::string result;
    result.reserve(text.size());
    const bool fill = spaceFiller.find(' ') == std::string::npos;
    for (char c : text) {
        if (c == '\r' || c == '\n')
            continue;
        if (c == ' ' && fill)
            result += spaceFiller;
        else
            result += c;
    }
    return result;
}

bool FindAutoLinkWord(std::u16string_view text, int caret, int& start, int& end, bool& trailingDropped,
    std::string& target)
{
    trailingDropped = false;
    int c = caret;
    if (c <= 1 || c - 1 > int(text.size()))
        return false;
    int s = c - 1;
    while (s > 1 && text[size_t(s - 2)] != u' ')
        --s;
    // The word is text[s-1 .. c-2] (1-based s .. c-1).
    if (s < c && IsOpening(text[size_t(s - 1)]))
        ++s;
    if (s < c && IsClosing(text[size_t(c - 2)])) {
        --c;
        trailingDropped = true;
    }
    if (s >= c)
        return false;
    const std::string word = LinkTargetFromText(text.substr(size_t(s - 1), size_t(c - s)));
    const bool url = IsURL(word);
    if (!url && !IsEmailAddress(word))
        return false;
    start = s;
    end = c;
    target = url ? word : "mailto:" + word;
    return true;
}
