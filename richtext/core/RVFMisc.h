// RVF text helpers: writing lines and item text, hexadecimal bodies, and the blank-separated
// fields of header lines (numbers, tags, style numbers or names, quoted strings).
#pragma once

#include "richtext/core/Forward.h"
#include "richtext/core/RVFuncs.h"

#include <string>
#include <string_view>

void RVFWrite(TStream& stream, std::string_view text);
// Text and CR LF.
void RVFWriteLine(TStream& stream, std::string_view text);
// A string field of a record on a line of its own: RVFEncodeLineBreaks of the text, and CR LF.
// Its reader takes the line back through RVFDecodeLineBreaks.
void RVFWriteStringLine(TStream& stream, std::string_view text);
// The stored text of a text item: hexadecimal for UTF-16 with hex; else the bytes followed by
// CR LF (8-bit) or by U+2029 (raw UTF-16).
void RVFWriteItemText(TStream& stream, const std::string& text, bool unicode, bool hex);
// The size of the bytes (a stream's whole content) as a 32-bit integer, then the bytes.
void RVFWriteStreamWithSize(std::string_view source, TStream& dest);

// Two upper-case digits per byte, high nibble first.
std::string RVFStreamToHex(const TRVMemoryStream& stream);
std::string RVFStringToHex(std::string_view bytes);
// True for an empty text; false for an odd length (stream untouched) or at the first pair that
// is not hexadecimal (the rest of the stream then stays zero).
bool RVFHexToStream(std::string_view hex, TRVMemoryStream& stream);
// Empty for an odd length; converted up to the first pair that is not hexadecimal.
std::string RVFHexToString(std::string_view hex);
// Four digits per UTF-16 code unit.
std::string RVFWideToHex(std::u16string_view text);
// Empty unless the length is a multiple of 4; converted up to the first bad group.
std::u16string RVFHexToWide(std::string_view hex);

// Header fields. The cursor is the rest of the line; each reader consumes its field and one
// following blank.
bool RVFReadWord(std::string_view& cursor, std::string& word);
// An optional minus sign and decimal digits ended by a blank or the end; false when anything
// else is met (the cursor stays where it stopped).
bool RVFReadInteger(std::string_view& cursor, int& value);
// A double-quoted string with doubled inner quotes, its line breaks decoded (RVFQuote); false
// when it is not one.
bool RVFReadQuotedString(std::string_view& cursor, std::string& text);
bool RVFReadTag(std::string_view& cursor, bool tagsArePChars, bool quotedAllowed, TRVTag& tag);
// A number, or a quoted style name (the first style with exactly that name; 0 when none).
bool RVFReadTextStyleNo(const TRVStyle* rvStyle, std::string_view& cursor, int& styleNo);
bool RVFReadParaStyleNo(const TRVStyle* rvStyle, std::string_view& cursor, int& paraNo);
// A tag as a field; a text tag is quoted within one line.
std::string RVFTagToStr(bool tagsArePChars, const TRVTag& tag);
std::string RVFTextStyleNoToStr(const TRVStyle* rvStyle, bool useStyleNames, int styleNo);
std::string RVFParaStyleNoToStr(const TRVStyle* rvStyle, bool useStyleNames, int paraNo);
// A quoted field: the text with its line breaks encoded (RVFEncodeLineBreaks), in double quotes
// with inner quotes doubled.
std::string RVFQuote(std::string_view text);

// A string of a record kept within one line (a bookmark name, a tooltip or a sequence name read
// from RTF may hold line breaks): CR becomes the byte 1 and LF the byte 2, and a zero byte, which
// no line holds, a blank. Decoding turns the bytes 1 and 2 back into CR and LF; a line written
// without the encoding holds neither and reads unchanged.
std::string RVFEncodeLineBreaks(std::string_view text);
std::string RVFDecodeLineBreaks(std::string_view text);
