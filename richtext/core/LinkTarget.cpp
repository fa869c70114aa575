// Link targets in the 8-bit form of an item's tag, and the escapes of addresses.
#include "richtext/core/LinkTarget.h"

#include "platform/CodePage.h"

#include <optional>

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The value of a hexadecimal digit (upper-case only unless anyCase), -1 for anything else.
int HexDigitValue(char c, bool anyCase)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (anyCase && c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// The byte of the escape "%XX" at `at` (digits of either case when anyCase), or -1.
int EscapedByte(std::string_view text, size_t at, bool anyCase)
{
    if (at + 2 >= text.size() || text[at] != '%')
        return -1;
    const int high = HexDigitValue(text[at + 1], anyCase), low = HexDigitValue(text[at + 2], anyCase);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The bytes of the run of escapes from `at` (at most `limit` of them).
std::string EscapedBytes(std::string_view text, size_t at, bool anyCase, size_t limit)
{
    std::string bytes;
    for (int byte; bytes.size() < limit && (byte = EscapedByte(text, at, anyCase)) >= 0; at += 3)
        bytes += static_cast<char>(byte);
    return bytes;
}

// The number of bytes of the UTF-8 character that starts `bytes` (shortest form, no surrogate,
// at most U+10FFFF); 0 when they spell none.
size_t Utf8CharacterLength(std::string_view bytes)
{
    if (bytes.empty())
        return 0;
    const unsigned char lead = static_cast<unsigned char>(bytes[0]);
    size_t count = 0;
    char32_t code = 0;
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        count = 2, code = char32_t(lead & 0x1F);
    else if (lead >= 0xE0 && lead <= 0xEF)
        count = 3, code = char32_t(lead & 0x0F);
    else if (lead >= 0xF0 && lead <= 0xF4)
        count = 4, code = char32_t(lead & 0x07);
    else
        return 0;
    if (bytes.size() < count)
        return 0;
    for (size_t i = 1; i < count; ++i) {
        const unsigned char next = static_cast<unsigned char>(bytes[i]);
        if (next < 0x80 || next > 0xBF)
            return 0;
        code = (code << 6) | char32_t(next & 0x3F);
    }
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[count] || code > 0x10FFFF || (code >= 0xD800 && code < 0xE000))
        return 0;
    return count;
}

// The character that the upper-case escapes from `at` spell in UTF-8 when it is one the ANSI
// code page lacks, with the number of bytes they take.
std::optional<std::u16string> EscapedCharacter(std::string_view text, size_t at, size_t& length)
{
    const std::string bytes = EscapedBytes(text, at, false, 4);
    const size_t count = Utf8CharacterLength(bytes);
    if (count < 2)
        return std::nullopt;
    std::u16string character = qv::Utf8ToUtf16(std::string_view(bytes).substr(0, count));
    if (qv::Utf16ToCodePageExact(character))
        return std::nullopt;
    length = 3 * count;
    return character;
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

std::string DecodeLinkEscapes(std::string_view address)
{
    std::string result;
    result.reserve(address.size());
    for (size_t i = 0; i < address.size();) {
        const std::string bytes = EscapedBytes(address, i, true, address.size());
        if (bytes.empty()) {
            result += address[i++];
            continue;
        }
        // Each byte of the run that starts a character takes the character's bytes; another
        // keeps its escape.
        for (size_t b = 0; b < bytes.size();) {
            const unsigned char byte = static_cast<unsigned char>(bytes[b]);
            const size_t length = byte == 10 || byte == 13 ? 0 : Utf8CharacterLength(std::string_view(bytes).substr(b));
            if (length == 0) {
                result += address.substr(i + 3 * b, 3);
                ++b;
            } else {
                result += bytes.substr(b, length);
                b += length;
            }
        }
        i += 3 * bytes.size();
    }
    return result;
}
