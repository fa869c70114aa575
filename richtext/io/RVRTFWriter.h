// The RTF writer's tables (fonts, colours, style sheet, lists and their overrides), the
// paragraph and character keyword groups they serve, and the writer of documents as RTF. The font
// table and the keywords of a list level's font, which list markers write too, are the core's
// (richtext/core/RVFuncs.h).
#pragma once

#include "richtext/core/RVFuncs.h"

#include <cstdint>

// The list and template identifiers of the list table are random; seeding the generator makes
// two writes of a document equal (tests, reproducible files).
void RVRTFSeedListIdentifiers(std::uint32_t seed);

// Pixels to twips at the library's resolution (the pixels-per-inch override when set).
double RVRTFTwipsPerPixel();
