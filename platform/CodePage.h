// Conversion between 8-bit code pages and UTF-16/UTF-8, and the character classes of a code page.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qv {

using CodePageId = unsigned;

// The ANSI code page of the Czech system the program was made for.
constexpr CodePageId CP_ACP_DEFAULT = 1250;
constexpr CodePageId CP_UTF8_ID = 65001;

// The active ANSI code page; 1250 unless a test changes it.
CodePageId AnsiCodePage();
void SetAnsiCodePage(CodePageId codePage);

// 8-bit text in `codePage` to UTF-16. Bytes the code page does not define become U+003F "?".
// Code page 0 stands for the active ANSI code page.
std::u16string CodePageToUtf16(std::string_view text, CodePageId codePage = 0);

// UTF-16 to 8-bit text in `codePage`. Characters the code page lacks become "?".
std::string Utf16ToCodePage(std::u16string_view text, CodePageId codePage = 0);

// Shorthands for UTF-8 <-> code page, used where a UTF-8 system text enters 8-bit data.
std::string Utf8ToCodePage(std::string_view utf8, CodePageId codePage = 0);
std::string CodePageToUtf8(std::string_view text, CodePageId codePage = 0);

// UTF-8 to 8-bit text in `codePage` with nothing replaced: std::nullopt when the UTF-8 is
// malformed or the code page lacks one of its characters. For data that must arrive intact.
std::optional<std::string> Utf8ToCodePageExact(std::string_view utf8, CodePageId codePage = 0);
// The same from UTF-16: std::nullopt when the code page lacks a character (or for a lone
// surrogate).
std::optional<std::string> Utf16ToCodePageExact(std::u16string_view text, CodePageId codePage = 0);

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view text);

// True when iconv knows the code page (the double-byte Asian pages among them).
bool IsCodePageSupported(CodePageId codePage);

// True for a lead byte of a double-byte character set code page (932, 936, 949, 950, 1361).
bool IsDBCSLeadByte(unsigned char byte, CodePageId codePage = 0);

// True for a code page with double-byte characters (932, 936, 949, 950, 1361).
bool IsDBCSCodePage(CodePageId codePage = 0);

}
