// The layout record of RVF: a document's view settings and the cut-paragraph state of a document
// cut out of a larger one, with its binary block in its two line forms.
#pragma once

#include "richtext/core/Forward.h"

#include <cstdint>
#include <string_view>

// The view settings and cut-paragraph state carried by an RVF layout record. A plain object that
// its creator owns.
class TRVLayoutInfo {
public:
    // Set when a block was read into the record.
    bool Loaded = false;
    std::int32_t LeftMargin = 0;
    std::int32_t RightMargin = 0;
    std::int32_t TopMargin = 0;
    std::int32_t BottomMargin = 0;
    std::int32_t MinTextWidth = 0;
    std::int32_t MaxTextWidth = 0;
    // The control's reading direction, the ordinal of its BiDi mode.
    std::uint8_t BiDiMode = 0;
    // Non-zero: the document's last paragraph continues beyond it.
    std::int32_t LastParaAborted = 0;
    // Non-zero: the document's first paragraph began before it.
    std::int32_t FirstParaAborted = 0;
    // The list style and level of the list marker that opened the cut first paragraph (-1: none).
    std::int32_t FirstMarkerListNo = -1;
    std::int32_t FirstMarkerLevel = 0;

    // The block: [total size,] flavour, data size, for a document of its own (flavour 0) the
    // margins, widths and BiDi mode, then the cut-paragraph part when a paragraph is cut.
    void SaveToStream(TStream& stream, bool withTotalSize, bool nestedDocument) const;
    // The block without total size as one line of upper-case hexadecimal digits and CR LF.
    void SaveAsHexLine(TStream& stream, bool nestedDocument) const;
    // Reads a block and sets Loaded. A flavour-0 block shorter than 25 bytes raises
    // EZozaRizaError "Invalid RVF format"; a block longer than the stream raises EStreamError
    // "Stream read error". Fields this reader does not know are skipped.
    void LoadFromStream(TStream& stream, bool withTotalSize);
    // The two line forms, without total size; bad hexadecimal digits raise "Invalid RVF format".
    void LoadFromHex(std::string_view hex);
    void LoadFromBinary(std::string_view bytes);
};
