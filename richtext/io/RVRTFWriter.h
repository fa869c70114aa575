// The RTF writer's tables (fonts, colours, style sheet, lists and their overrides), the
// paragraph and character keyword groups they serve, and the writer of documents as RTF.
#pragma once

#include "richtext/core/Forward.h"
#include "richtext/core/RVClasses.h"

#include <cstdint>
#include <string>

namespace qv {
struct TFont;
}

// One font of the font table.
class TRVRTFFontTableItem {
public:
    std::string FontName;
    int Charset = 0;
};

// The font table of one RTF write: every font name and character set once, in the order added.
class TRVRTFFontTable : public TRVList<TRVRTFFontTableItem> {
public:
    // The first entry with the name (compared ignoring case) and the character set; -1 when none.
    int Find(const std::string& fontName, int charset) const;
    // Find, else append; the entry's index.
    int AddUnique(const std::string& fontName, int charset);
};

// The character keywords of a list level's font: "\f" (when the font is in the table), "\b",
// "\i", "\ul", "\strike", "\fs" in half points, "\lang" for a character set other than text
// style 0's, and "\cf" unless the colour is clWindowText (when the colour is in the list).
void WriteRTFMarkerFont(TStream& stream, const qv::TFont& font, const TRVRTFFontTable& fontTable,
    const TRVStyle& rvStyle, const TRVColorList& colors);
// The code page in which RTF readers take the 8-bit texts of a list level (its level text, its
// markers' text), which are written in its font: the charset's, the document's (\ansicpg) for
// DEFAULT_CHARSET, an unknown charset or no font, 1252 (single bytes) for a symbol font.
unsigned RTFMarkerCodePage(const TRVListLevel& level, const TRVStyle& rvStyle);

// The list and template identifiers of the list table are random; seeding the generator makes
// two writes of a document equal (tests, reproducible files).
void RVRTFSeedListIdentifiers(std::uint32_t seed);

// Pixels to twips at the library's resolution (the pixels-per-inch override when set).
double RVRTFTwipsPerPixel();
