// The RVF writer: the document's stream and file entries (TCustomRVData::WriteRVF and the
// operations around it, defined in RVFWriter.cpp), and the record writers the reader's tests and
// other writers share.
#pragma once

#include "richtext/core/Forward.h"

#include <string>

class TCustomRVData;

// The style collection in component streaming form (its first byte is the collection marker 14).
// While list styles are written they know the document, which resolves their image lists.
std::string RVFStyleCollectionBytes(TCustomRVInfos& styles, TCustomRVData* rvData);
