// The display form of list level formats.
#include "richtext/ui/ListFormat.h"

#include <cstddef>

namespace {

// Translates list level formats between the stored form and the form shown to the user, "%0:s."
// against "<L1>.". Both directions scan once from left to right and copy what is not a
// placeholder. They share ReadNumber, whose result -2 means "no number here" and -1 "a number too
// large for a level". The level passed in limits which counters count as placeholders.
bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Reads the decimal number at `pos` without leading zeros (a lone "0" is one), moving `pos`
// past it. Numbers too large for any level read as -1 once their digits are consumed.
int ReadNumber(std::string_view text, size_t& pos, bool allowLeadingZero)
{
    const size_t start = pos;
    long long value = 0;
    while (pos < text.size() && IsDigit(text[pos])) {
        // The test comes before the multiplication, so the value stops growing at 10000009 at most
        // and cannot overflow, while the loop still consumes the remaining digits.
        if (value <= 1000000)
            value = value * 10 + (text[pos] - '0');
        ++pos;
    }
    if (pos == start || (!allowLeadingZero && text[start] == '0' && pos - start > 1))
        return -2;
    return value > 1000000 ? -1 : int(value);
}

}

std::string ListFormatToDisplay(std::string_view format, int level)
{
    std::string display;
    display.reserve(format.size());
    size_t pos = 0;
    while (pos < format.size()) {
        const char ch = format[pos];
        if (ch != '%') {
            display += ch;
            ++pos;
            continue;
        }
        if (pos + 1 < format.size() && format[pos + 1] == '%') {
            display += '%';
            pos += 2;
            continue;
        }
        // "%N:s": the counter of level N + 1.
        size_t end = pos + 1;
        const int index = ReadNumber(format, end, true);
        if (index != -2 && end + 1 < format.size() && format[end] == ':' && (format[end + 1] | 0x20) == 's') {
            // On level index 1, "%0:s.%2:s" gives "<L1>.": index 2 is too deep and vanishes, as
            // does -1.
            if (index >= 0 && index <= level)
                display += "<L" + std::to_string(index + 1) + ">";
            pos = end + 2;
            continue;
        }
        display += ch;
        ++pos;
    }
    return display;
}

std::string ListDisplayToFormat(std::string_view text, int level)
{
    std::string format;
    format.reserve(text.size() + 8);
    size_t pos = 0;
    while (pos < text.size()) {
        const char ch = text[pos];
        if (ch == '%') {
            format += "%%";
            ++pos;
            continue;
        }
        if (ch == '<' && text.substr(pos, 2) == "<L") {
            size_t end = pos + 2;
            const int number = ReadNumber(text, end, false);
            // On level index 1, "<L3>" fails here, so its "<" is copied as plain text.
            if (number >= 1 && number - 1 <= level && end < text.size() && text[end] == '>') {
                format += "%" + std::to_string(number - 1) + ":s";
                pos = end + 1;
                continue;
            }
        }
        format += ch;
        ++pos;
    }
    return format;
}
