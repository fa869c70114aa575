// The pieces of the RTF writer shared by its table and body units.
#pragma once

#include "richtext/core/RVItem.h"
#include "richtext/io/RVRTFWriter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TRVMarkerItemInfo;

// The list overrides of one document written with its own numbers (the main document, the
// header, the footer): the restarting markers per list style in the order they are written, the
// number of each list's first entry, and the running numbers the markers advance.
struct TRVRTFOverrideSet {
    std::vector<std::vector<const TRVMarkerItemInfo*>> Restarts;
    TRVIntegerList First;
    TRVIntegerList Running;
};

namespace RTFWriter {

std::int32_t NextIdentifier();
// Round(pixels × twipsPerPixel) as text.
std::string Twips(double twipsPerPixel, int pixels);
// A font name with \ { } ; control bytes and bytes above 127 escaped.
std::string EscapeFontName(std::string_view name);

// The fonts of the text styles (their indices in styleToFont) and of the list levels.
void FillFontTable(TRVStyle& rvStyle, TRVRTFFontTable& fonts, TRVIntegerList& styleToFont);
// A marker whose list restarts at it, with an override entry of its own.
bool CountsAsRestart(const TRVMarkerItemInfo& marker, const TRVStyle& rvStyle);
// The restarting markers of items first..last and of the documents nested in them, in the
// order the writer writes them; set.Restarts must have one entry per list style.
void CollectRestarts(TCustomRVData& rvData, int first, int last, const TRVStyle& rvStyle, TRVRTFOverrideSet& set,
    int depth);

void WriteFontTable(TStream& stream, const TRVRTFFontTable& fonts);
void WriteColorTable(TStream& stream, const TRVColorList& colors);
void WriteStyleSheet(TStream& stream, TCustomRVData& rvData, TRVStyle& rvStyle, const TRVRTFSaveContext& tables);
// The list table (a line end only without list styles), with the pictures of the bullets that are
// pictures, written with the options; the list identifiers drawn go to listIds.
void WriteListTable(TStream& stream, TRVStyle& rvStyle, const TRVRTFSaveContext& tables, TRVRTFOptions options,
    std::vector<std::int32_t>& listIds);
// 1 for a list of one level, else 9.
int WrittenLevelCount(const TRVListInfo& list);
// The override entries of one document numbered from firstNumber; fills set.First and
// set.Running and returns the number after the last entry.
int WriteOverrideEntries(TStream& stream, const TRVStyle& rvStyle, const std::vector<std::int32_t>& listIds,
    TRVRTFOverrideSet& set, int firstNumber);

// The character keywords of a text style (a number outside the style sheet counts as 0),
// with the control's extra code and a closing blank.
void WriteCharProps(TStream& stream, TCustomRVData& rvData, TRVStyle& rvStyle, int styleNo, bool inStyleSheet,
    const TRVRTFSaveContext& tables);
// The paragraph keywords of a paragraph style, with the list indents of the marker's level when
// the paragraph starts with one; ends with the control's extra code and a blank. Returns the list
// level written (nullptr for none).
const TRVListLevel* WriteParaProps(TStream& stream, TCustomRVData& rvData, TRVStyle& rvStyle, int paraNo,
    const TRVMarkerItemInfo* marker, bool inStyleSheet, const TRVRTFSaveContext& tables);

} // namespace RTFWriter
