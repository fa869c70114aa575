// The text drawing of the pages of printed PDF files: the glyph codes each text object shows,
// in drawing order, with the font each is drawn in.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// The codes of one piece of text drawing (BT ... ET), each with the font object it is drawn in.
struct PdfTextPiece {
    std::vector<std::pair<int, std::uint16_t>> Codes;
};

// Appends the pieces of a page's text drawing, in drawing order. Codes are read two bytes each,
// as the fonts of the file (Type0, Identity-H) have them; `fonts` gives the object of each font
// name of the page's resources. Raises PdfUnreadable for a stream it cannot read.
void ReadTextPieces(std::string_view content, const std::map<std::string, int>& fonts,
    std::vector<PdfTextPiece>& pieces);

}
