// The text of link targets the user writes: cleaning a typed target, and finding the e-mail
// address or URL the user has just typed (the 8-bit form of a target is in core/LinkTarget.h).
#pragma once

#include "richtext/core/LinkTarget.h"

#include <string>
#include <string_view>

// The target without carriage returns and line feeds, each space replaced by spaceFiller when
// spaceFiller holds no space.
std::string CleanHyperlinkTarget(const std::string& text, const std::string& spaceFiller);
// The e-mail address or URL that ends just before the caret in an item's text (the caret before
// 1-based position caret): true with the word's positions start .. end - 1 (1-based, end after
// the word), whether a closing quote, bracket or punctuation mark was left out after it, and the
// link target in its 8-bit form ("mailto:" before an address). An opening quote or bracket is left out before it.
bool FindAutoLinkWord(std::u16string_view text, int caret, int& start, int& end, bool& trailingDropped,
    std::string& target);
