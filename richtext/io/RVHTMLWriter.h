// The HTML writers' page background and output files; the writers themselves are operations of
// the document (TCustomRVData::SaveHTMLToStream, SaveHTMLCSSToStream, SavePicture).
#pragma once

#include "richtext/core/Forward.h"

#include <string>

class TRVBackground;

namespace HTMLWriter {
class TRVHTMLDocWriter;
}

// The body attributes of a page background in the attribute dialect: " background=" and, unless
// the picture scrolls with the text, " bgproperties=fixed"; empty without a visible background.
std::string HTMLBackgroundAttributes(HTMLWriter::TRVHTMLDocWriter& writer, const TRVBackground* background);
// The lines of the CSS body rule for a page background; empty without a visible background.
std::string HTMLBackgroundCSS(HTMLWriter::TRVHTMLDocWriter& writer, const TRVBackground* background);
// Writes the stream's bytes as the file; false when it cannot be created or written.
bool RVHTMLWriteFile(const std::string& fileName, const TRVMemoryStream& stream);
