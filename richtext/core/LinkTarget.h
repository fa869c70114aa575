// Link targets in the 8-bit form of an item's tag, and the escapes of the addresses documents carry.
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
// A UTF-8 address with its %XX escapes (either case) decoded where they spell characters: an
// escaped ASCII character other than a line break, and a run of escapes that spells a UTF-8
// character. An escape of a byte that spells no character (a Latin-1 "%E9") stays as written,
// as do the escapes of line breaks. The result is UTF-8 when the address is.
std::string DecodeLinkEscapes(std::string_view address);
