// Small helpers shared by the rich-text core tests.
#pragma once

#include "richtext/core/RVUni.h"

#include <string>

// Raw Unicode (UTF-16 bytes, low byte first) of a UTF-16 literal.
inline std::string Raw(std::u16string_view text) { return WideStringToRawUnicode(text); }
