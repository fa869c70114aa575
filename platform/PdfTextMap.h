// The text maps (ToUnicode CMaps) of the fonts of printed PDF files: read, written, and the
// characters a face maps to its glyphs.
#pragma once

#include <QRawFont>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace qv {

// A text map (CMap) of two-byte codes: each code's characters, UTF-16.
using PdfTextMap = std::map<std::uint16_t, std::u16string>;

// The entries of a text map's bfchar and bfrange sections; raises PdfUnreadable for a section
// it cannot read.
PdfTextMap ReadTextMap(std::string_view cmap);

// The text map as a CMap stream's data (codes without characters left out).
std::string WriteTextMap(const PdfTextMap& map);

// Whether the text is whole UTF-16 (no surrogate without its partner) and not empty.
bool IsWholeText(const std::u16string& text);

// The glyph of a code point in a face; 0 when it has none.
std::uint32_t PdfGlyphOf(const QRawFont& font, char32_t c);

// For glyphs drawn by index: the character the face maps to each glyph, taking one without a
// decomposition of its own (a unified ideograph, not its Kangxi radical or compatibility form;
// a letter, not its presentation form) and the lowest code among equals.
std::map<std::uint32_t, std::u16string> CharactersOfGlyphs(const QRawFont& font, const std::set<std::uint32_t>& glyphs);

}
