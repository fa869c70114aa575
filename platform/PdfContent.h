// The text drawing of the pages of printed PDF files: the glyph codes each text object shows,
// in drawing order, with the font each is drawn in and where it is shown in the page's content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// Where a code is shown in a content stream: the stream (an index the caller gives), the offset
// of the string that holds it and the offset after the operator that shows it. `Alone` when the
// string holds that code only, shown by Tj: marked content can then enclose it and nothing else.
struct PdfCodePlace {
    size_t Stream = 0;
    size_t Start = 0, End = 0;
    bool Alone = false;
};

// The codes of one piece of text drawing (BT ... ET), each with the font object it is drawn in,
// and their places. Codes shown inside marked content that gives its own text (/ActualText, as
// the second drawing of a face in synthetic bold) are no codes of the piece: a reader takes
// that text in their place.
struct PdfTextPiece {
    std::vector<std::pair<int, std::uint16_t>> Codes;
    std::vector<PdfCodePlace> Places;
};

// Appends the pieces of content stream `stream` of a page, in drawing order. Codes are read two
// bytes each, as the fonts of the file (Type0, Identity-H) have them; `fonts` gives the object
// of each font name of the page's resources. Raises PdfUnreadable for a stream it cannot read.
void ReadTextPieces(std::string_view content, size_t stream, const std::map<std::string, int>& fonts,
    std::vector<PdfTextPiece>& pieces);

}
