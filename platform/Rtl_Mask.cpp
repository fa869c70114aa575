// FormatMaskText: a text shown through an edit mask, as an input mask field displays it.
#include "platform/Rtl.h"

#include <vector>

namespace qv {

namespace {

enum class Case { None, Upper, Lower };

// One position of the mask: a literal to show, or a slot that takes a character of the value.
struct MaskPosition {
    bool slot = false;
    char literal = 0;
    Case letterCase = Case::None;
};

bool IsSlotChar(char c)
{
    switch (c) {
    case 'L': case 'l': case 'A': case 'a': case 'C': case 'c': case '0': case '9': case '#':
        return true;
    default:
        return false;
    }
}

}

std::string FormatMaskText(std::string_view editMask, std::string_view value)
{
    const FormatSettings& fs = CurrentFormatSettings();
    // The mask ends at the first unescaped ';'; the field after it is "0" when the value holds
    // no literals.
    std::vector<MaskPosition> positions;
    bool reverse = false;
    bool saveLiterals = true;
    Case letterCase = Case::None;
    std::size_t i = 0;
    for (; i < editMask.size(); ++i) {
        const char c = editMask[i];
        if (c == ';')
            break;
        MaskPosition position;
        switch (c) {
        case '!':
            reverse = true;
            continue;
        case '>':
            letterCase = Case::Upper;
            continue;
        case '<':
            if (i + 1 < editMask.size() && editMask[i + 1] == '>') {
                letterCase = Case::None;
                ++i;
            } else {
                letterCase = Case::Lower;
            }
            continue;
        case '\\':
            if (i + 1 < editMask.size())
                position.literal = editMask[++i];
            else
                continue;
            break;
        case ':':
            position.literal = fs.TimeSeparator;
            break;
        case '/':
            position.literal = fs.DateSeparator;
            break;
        case '_':
            position.literal = ' ';
            break;
        default:
            if (IsSlotChar(c))
                position.slot = true;
            else
                position.literal = c;
            break;
        }
        position.letterCase = letterCase;
        positions.push_back(position);
    }
    if (i < editMask.size()) {
        const std::size_t end = editMask.find(';', i + 1);
        const std::string_view save = editMask.substr(i + 1, end == std::string_view::npos ? std::string_view::npos : end - i - 1);
        saveLiterals = !(save.size() == 1 && save[0] == '0');
    }
    if (positions.empty())
        return std::string(value);

    auto place = [](char c, Case letterCase) {
        if (letterCase == Case::Upper)
            return AnsiUpperCase(std::string_view(&c, 1));
        if (letterCase == Case::Lower)
            return AnsiLowerCase(std::string_view(&c, 1));
        return std::string(1, c);
    };
    std::string result;
    if (saveLiterals) {
        // The value holds the literals too: position k of the mask shows character k of the value.
        for (std::size_t k = 0; k < positions.size(); ++k) {
            const MaskPosition& p = positions[k];
            if (!p.slot)
                result += p.literal;
            else
                result += k < value.size() ? place(value[k], p.letterCase) : std::string(" ");
        }
        return result;
    }
    // The value holds only the typed characters; with "!" a short value fills the last slots.
    std::size_t slotCount = 0;
    for (const MaskPosition& p : positions)
        slotCount += p.slot ? 1 : 0;
    std::size_t skip = reverse && value.size() < slotCount ? slotCount - value.size() : 0;
    std::size_t next = 0;
    for (const MaskPosition& p : positions) {
        if (!p.slot) {
            result += p.literal;
        } else if (skip > 0) {
            --skip;
            result += ' ';
        } else {
            result += next < value.size() ? place(value[next], p.letterCase) : std::string(" ");
            ++next;
        }
    }
    return result;
}

}
