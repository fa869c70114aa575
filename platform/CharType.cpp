// Character direction classes from Qt's Unicode tables.
#include "platform/CharType.h"

#include <QChar>

namespace qv {

namespace {

bool IsHigh(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLow(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}

TCharDirection CharDirection(char32_t ch)
{
    if (ch > 0x10FFFF || (ch >= 0xD800 && ch <= 0xDFFF))
        return TCharDirection::Other;
    switch (QChar::direction(ch)) {
    case QChar::DirL:
    case QChar::DirLRE:
    case QChar::DirLRO:
        return TCharDirection::LeftToRight;
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirRLE:
    case QChar::DirRLO:
        return TCharDirection::RightToLeft;
    default:
        return TCharDirection::Other;
    }
}

TCharDirection FirstCharDirectionW(std::u16string_view text)
{
    if (text.empty())
        return TCharDirection::Other;
    if (IsHigh(text[0]) && text.size() > 1 && IsLow(text[1]))
        return CharDirection(QChar::surrogateToUcs4(text[0], text[1]));
    return CharDirection(text[0]);
}

TCharDirection LastCharDirectionW(std::u16string_view text)
{
    if (text.empty())
        return TCharDirection::Other;
    const size_t last = text.size() - 1;
    if (IsLow(text[last]) && last > 0 && IsHigh(text[last - 1]))
        return CharDirection(QChar::surrogateToUcs4(text[last - 1], text[last]));
    return CharDirection(text[last]);
}

TCharDirection FirstCharDirectionA(std::string_view text, CodePageId codePage)
{
    if (text.empty())
        return TCharDirection::Other;
    const size_t length = IsDBCSLeadByte(static_cast<unsigned char>(text[0]), codePage) && text.size() > 1 ? 2 : 1;
    return FirstCharDirectionW(CodePageToUtf16(text.substr(0, length), codePage));
}

TCharDirection LastCharDirectionA(std::string_view text, CodePageId codePage)
{
    if (text.empty())
        return TCharDirection::Other;
    // Two trailing bytes that make one character are a double-byte character.
    if (text.size() > 1 && IsDBCSLeadByte(static_cast<unsigned char>(text[text.size() - 2]), codePage)) {
        const std::u16string pair = CodePageToUtf16(text.substr(text.size() - 2), codePage);
        if (pair.size() == 1)
            return CharDirection(pair[0]);
    }
    return LastCharDirectionW(CodePageToUtf16(text.substr(text.size() - 1), codePage));
}

}
