// The RVF reader: TCustomRVData::ReadRVF and the load and insert entries around it, with the
// nested-document stream (defined in RVFReader.cpp), and the style-table reader it shares.
#pragma once

#include "richtext/core/Forward.h"

#include <string_view>

class TCustomRVData;

// Reads a style collection in component streaming form (its first byte must be the collection
// marker 14) into an empty collection. Errors of single properties are reported through
// onError and read past; bad bytes raise qv::EReadError. List styles know the document while
// they are read.
void RVFReadStyleCollection(std::string_view bytes, TCustomRVInfos& styles, TCustomRVData* rvData,
    void (*onError)(TCustomRVData* rvData));
