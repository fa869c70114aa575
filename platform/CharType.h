// Character types (GetStringTypeEx with CT_CTYPE2): the reading direction of a character.
#pragma once

#include "platform/CodePage.h"

#include <string_view>

namespace qv {

// The CT_CTYPE2 classes that layout tells apart: C2_LEFTTORIGHT, C2_RIGHTTOLEFT, and every other
// class (numbers, separators, white space, neutrals, not applicable) as Other.
enum class TCharDirection { Other = 0, LeftToRight = 1, RightToLeft = 2 };

// The direction class of a Unicode character (an unpaired surrogate is Other).
TCharDirection CharDirection(char32_t ch);
// Of the first and of the last character of UTF-16 text (a surrogate pair is one character);
// Other for empty text.
TCharDirection FirstCharDirectionW(std::u16string_view text);
TCharDirection LastCharDirectionW(std::u16string_view text);
// Of the first and of the last character of 8-bit text in a code page (0: the ANSI code page);
// a double-byte character counts as one. Other for empty text.
TCharDirection FirstCharDirectionA(std::string_view text, CodePageId codePage = 0);
TCharDirection LastCharDirectionA(std::string_view text, CodePageId codePage = 0);

}
