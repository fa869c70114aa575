// The text of link targets: the 8-bit form a target has in an item's tag and the form the user
// reads, cleaning a typed target, and finding the e-mail address or URL the user has just typed.
#pragma once

#include <string>
#include <string_view>

// A target as the user wrote it (in a dialog, or typed into the document) in the 8-bit form of an
// item's tag: the characters the ANSI code page has as they are, every other one as the bytes of
// its UTF-8 form, percent-escaped ("%D0%9F") as addresses carry such characters.
std::string LinkTargetFromText(std::u16string_view text);
// The target of a tag as the user reads it: its ANSI text, with each upper-case escape sequence
// that LinkTargetFromText would have written for a character the code page lacks shown as that
// character. LinkTargetFromText gives the tag back unchanged.
std::u16string LinkTargetToText(std::string_view target);

// The target without carriage returns and line feeds, each space replaced by spaceFiller when
// spaceFiller holds no space.
std::string CleanHyperlinkTarget(const std::string& text, const std::string& spaceFiller);
// The e-mail address or URL that ends just before the caret in an item's text (the caret before
// 1-based position caret): true with the word's positions start .. end - 1 (1-based, end after
// the word), whether a closing quote, bracket or punctuation mark was left out after it, and the
// link target in its 8-bit form ("mailto:" before an address). An opening quote or bracket is left out before it.
bool FindAutoLinkWord(std::u16string_view text, int caret, int& start, int& end, bool& trailingDropped,
    std::string& target);
