// Plain-text import and export of documents: TCustomRVData's text loading and saving entries
// (LoadTextFromStream, AddTextLines, AddUnicodeTextLines, SaveTextToStream and their file forms)
// are defined in RVPlainText.cpp.
#pragma once

#include "richtext/core/CRVData.h"
