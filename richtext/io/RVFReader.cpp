// The RVF reader: records parsed from header lines and data lines in six line modes, items made
// and mapped onto the document's style sheet, document-level records (style tables, layout,
// background, properties, page parameters, list-marker state, checkpoints), text conversion and
// load warnings; and the nested-document stream.
#include "richtext/io/RVFReader.h"

#include "platform/ComponentStream.h"
#include "platform/Rtl.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVLayoutInfo.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVUni.h"
#include "richtext/layout/RVBack.h"
#include "richtext/layout/RVDocParams.h"
#include "richtext/table/RVTable.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace {

constexpr TRVFWarnings rvfwConvToUnicode = 0x10;
constexpr TRVFWarnings rvfwConvFromUnicode = 0x20;
constexpr TRVFWarnings rvfwStyleTableError = 0x80;

// Nested documents (notes, cells) are read by recursion; deeper nesting is refused.
thread_local int t_readDepth = 0;

[[noreturn]] void Invalid() { throw EZozaRizaError("Invalid RVF format"); }

// Odd lengths are refused first: "0A1" fails at once, while "0A1B" must give two bytes. The check
// after decoding catches a decoder that stopped early at a character it could not use, so a
// damaged record fails instead of arriving shortened.
std::string DecodeHex(std::string_view hex)
{
    if (hex.size() % 2)
        Invalid();
    std::string bytes = RVFHexToString(hex);
    if (bytes.size() * 2 != hex.size())
        Invalid();
    return bytes;
}

// One record being read.
struct TRVFHeader {
    // Values of zero or more are text style numbers; negative ones are the special record and item
    // kinds, such as rvsTable or rvsBack.
    int StyleNo = 0;
    // A negative number means the item continues the paragraph of the item before it; AddRVFItem
    // resolves that against the document.
    int ParaNo = 0;
    int ReadMode = 0;
    int SubType = 0;
    int LineCount = 0;
    // For text records this is a template that DataLine copies for every line; for other kinds it
    // is the item itself, handed over in EndRecord. It stays null when no item could be made for
    // the kind, and the record's lines are then skipped.
    std::unique_ptr<TCustomRVItemInfo> Item;
    // Version and SubVersion outlive the record that set them. Later headers are parsed by them,
    // so ParseRVFHeader resets Item and SubType but leaves these two alone.
    int Version = 1;
    int SubVersion = 0;
    bool RaiseEvent = false;
    bool Persistent = false;
    TRVTag Tag;
};

// Reads one stream into one document. Read splits the data with ReadLine and StepLineEnd and
// passes each line to ParseRVFHeader or DataLine, or counts it as skipped; EndRecord closes a
// record, and AddRVFItem puts items in place. Position, modes and counters start from their
// initializers and are not reset by Read, so an object serves for a single call.
class RVFReader {
public:
    RVFReader(TCustomRVData& doc, bool allowReplaceStyles, bool editMode)
        : m_doc(doc)
        , m_style(doc.GetRVStyle())
        , m_options(doc.GetRVFOptions())
        , m_allowReplace(allowReplaceStyles)
        , m_editMode(editMode)
        , m_tagsArePChars(doc.TagsArePChars())
    {
    }

    bool Read(TStream& stream, int& index, int firstParaNo, bool forceFirstPara, qv::TColor& color,
        TRVBackground* background, TRVLayoutInfo* layout, int& nonFirstItemsAdded, bool& exceptionRaised);

private:
    // --- lines ---
    std::string ReadLine();
    void StepLineEnd();
    // --- records ---
    bool ParseRVFHeader(const std::string& line, qv::TColor& color, TRVBackground* background);
    void DataLine(const std::string& line, TRVBackground* background, TRVLayoutInfo* layout);
    void DocDataLine(const std::string& line, TRVLayoutInfo* layout);
    void BackgroundLine(const std::string& line, TRVBackground* background);
    void ReadStyleTable(const std::string& line);
    void EndRecord(const std::string& name);
    void AddRVFItem(std::unique_ptr<TCustomRVItemInfo> item, std::string text, bool isTextLine);
    // --- mapping ---
    void Warn(TRVFWarnings warning) { m_doc.SetRVFLoadWarnings(m_doc.GetRVFLoadWarnings() | warning); }
    // Takes a stream style number through the merge map, if there is one, and then checks it
    // against the style sheet. With a map holding 0, 3 the number 1 becomes 3, while 5 gives a
    // warning and becomes 0, or false without rvfoConvUnknownStylesToZero. False makes a header
    // invalid, but in AddRVFItem it only leaves the item out. INT_MAX passes unchanged.
    bool MapTextStyle(int& styleNo);
    int MapListNo(int listNo);
    // The stream's list streamListNo, mapped to mappedListNo, went to insertedListNo when the
    // document inserted the first item: the map follows where there is one.
    void FollowListNo(int streamListNo, int mappedListNo, int insertedListNo);
    void ConvertText(TCustomRVItemInfo& item, std::string& text);
    void AttachPending(TCustomRVItemInfo& item);
    void DropPending();

    TCustomRVData& m_doc;
    TRVStyle* m_style;
    TRVFOptions m_options;
    bool m_allowReplace;
    bool m_editMode;
    bool m_tagsArePChars;
    // Belongs to the document and is shared with nested reads that get the same maps; the last
    // reader to finish has it freed.
    TRVFStyleMaps* m_maps = nullptr;

    std::string m_data;
    size_t m_pos = 0;
    // How the next line is cut: 0 is text up to CR or LF, 2 is a four-byte length followed by that
    // many bytes, 4 is UTF-16 up to its terminator. Modes 1 and 3 demand CR LF after the current
    // line and then switch to 2 and 4; mode 5 ends the last UTF-16 line and returns to 0.
    int m_lineMode = 0;
    // 0 expects a header, 1 passes lines to DataLine, 2 counts lines off without using them.
    int m_state = 0;
    int m_lineIndex = 0;
    TRVFHeader m_header;
    TRVFReadLineState m_itemState;
    // Handed to ReadRVFLine for a non-text item's lines, and given to AddRVFItem as that item's
    // text when the record ends.
    std::string m_name;
    std::string m_backgroundClass;

    // Where the next item goes; AddRVFItem moves it past each item that is found in its place.
    int m_index = 0;
    // Leaves out the first item, which goes in through the overridable InsertRVFItem; the caller
    // receives this as nonFirstItemsAdded.
    int m_inserted = 0;
    bool m_first = true;
    int m_firstParaNo = -1;
    bool m_forceFirstPara = false;
    // The checkpoint attached to the next item: one read from the stream (owned here) or the
    // document's trailing checkpoint.
    std::unique_ptr<TRVCPInfo> m_pending;
    // While this is set, the checkpoint still sits in the document's PendingCheckpoint and
    // m_pending stays empty, because DataLine ignores checkpoint records until it has been
    // attached or dropped.
    bool m_pendingIsDocs = false;
};

// ---------------------------------------------------------------------------------------------
// Lines

std::string RVFReader::ReadLine()
{
    const size_t left = m_data.size() - m_pos;
    if (m_lineMode == 2) {
        // This test comes first because left - 4 below is unsigned and would wrap to a huge
        // number.
        if (left < 4)
            Invalid();
        // The length is stored low byte first, so the loop runs from the last byte down: 05 01 00
        // 00 gives 261.
        std::uint32_t length = 0;
        for (int i = 3; i >= 0; --i)
            length = (length << 8) | static_cast<unsigned char>(m_data[m_pos + i]);
        if (length > left - 4)
            Invalid();
        std::string line = m_data.substr(m_pos + 4, length);
        m_pos += 4 + length;
        return line;
    }
    if (m_lineMode == 4) {
        size_t end = m_pos;
        // Steps by two bytes so that a terminator is matched only on whole UTF-16 units. The bytes
        // 29 20 are U+2029, the paragraph separator, in little-endian order; a zero unit ends a
        // line too.
        while (end + 1 < m_data.size()) {
            const unsigned char low = static_cast<unsigned char>(m_data[end]);
            const unsigned char high = static_cast<unsigned char>(m_data[end + 1]);
            if ((low == 0x29 && high == 0x20) || (low == 0 && high == 0))
                break;
            end += 2;
        }
        // Without a terminator the line takes everything left, including a last odd byte the loop
        // could not pair.
        if (end + 1 >= m_data.size())
            end = m_data.size();
        std::string line = m_data.substr(m_pos, end - m_pos);
        m_pos = end;
        return line;
    }
    const size_t end = m_data.find_first_of(std::string_view("\0\r\n", 3), m_pos);
    const size_t stop = end == std::string::npos ? m_data.size() : end;
    // Lines hold no zero bytes: one would stop the reader where it stands.
    if (stop < m_data.size() && m_data[stop] == '\0')
        Invalid();
    std::string line = m_data.substr(m_pos, stop - m_pos);
    m_pos = stop;
    return line;
}

// Runs after the line has been handled, since handling a header or data line may change m_lineMode
// and so decide what must follow. A header of raw UTF-16 text sets 3, which here consumes CR LF
// and becomes 4; the last such line sets 5, which consumes the terminator and becomes 0.
void RVFReader::StepLineEnd()
{
    auto at = [&](char c) { return m_pos < m_data.size() && m_data[m_pos] == c; };
    auto skipUnicodeEnd = [&] {
        if (m_pos + 1 < m_data.size()) {
            const unsigned char low = static_cast<unsigned char>(m_data[m_pos]);
            const unsigned char high = static_cast<unsigned char>(m_data[m_pos + 1]);
            if ((low == 0x29 && high == 0x20) || (low == 0 && high == 0))
                m_pos += 2;
        }
    };
    switch (m_lineMode) {
    case 0:
        if (at('\r'))
            ++m_pos;
        if (at('\n'))
            ++m_pos;
        break;
    case 1:
    case 3:
        // Both bytes are required here, unlike in mode 0: the data that follows is binary, and a
        // line end guessed wrongly would shift its length field or its two-byte units.
        if (!at('\r'))
            Invalid();
        ++m_pos;
        if (!at('\n'))
            Invalid();
        ++m_pos;
        m_lineMode = m_lineMode == 1 ? 2 : 4;
        break;
    case 4: skipUnicodeEnd(); break;
    case 5:
        skipUnicodeEnd();
        m_lineMode = 0;
        break;
    // Nothing is skipped after counted data, so the next line starts at the very next byte.
    case 2: m_lineMode = 0; break;
    }
}

// ---------------------------------------------------------------------------------------------
// Headers

bool RVFReader::MapTextStyle(int& styleNo)
{
    const bool toZero = m_options & rvfoConvUnknownStylesToZero;
    if (styleNo == INT_MAX)
        return true;
    if (m_maps->TextMap) {
        if (styleNo < 0 || styleNo >= m_maps->TextMap->Count()) {
            Warn(rvfwConvUnknownStyles);
            if (!toZero)
                return false;
            styleNo = 0;
        } else
            styleNo = m_maps->TextMap->Get(styleNo);
    }
    if (m_style && (styleNo < 0 || styleNo >= m_style->TextStyles().Count())) {
        Warn(rvfwConvUnknownStyles);
        if (!toZero)
            return false;
        styleNo = 0;
    }
    return true;
}

// Changes the map entry so that later markers of the same stream list join the first one. If
// stream list 2 was mapped to 5 but the document put the marker into list 1, entry 2 becomes 1.
void RVFReader::FollowListNo(int streamListNo, int mappedListNo, int insertedListNo)
{
    if (insertedListNo == mappedListNo || insertedListNo < 0 || streamListNo < 0 || !m_maps->ListMap
        || streamListNo >= m_maps->ListMap->Count())
        return;
    m_maps->ListMap->Put(streamListNo, insertedListNo);
}

// Unlike MapTextStyle this cannot fail: an unknown number becomes list 0 with a warning, or -1
// when the style sheet has no lists. Negative numbers mean no list and are returned as they are.
int RVFReader::MapListNo(int listNo)
{
    if (listNo < 0)
        return listNo;
    if (m_maps->ListMap) {
        if (listNo >= m_maps->ListMap->Count()) {
            Warn(rvfwConvUnknownStyles);
            listNo = 0;
        } else
            listNo = m_maps->ListMap->Get(listNo);
    }
    if (m_style && (listNo < 0 || listNo >= m_style->ListStyles().Count())) {
        Warn(rvfwConvUnknownStyles);
        listNo = m_style->ListStyles().Count() > 0 ? 0 : -1;
    }
    return listNo;
}

// Consumes the header's fields strictly in order, so each one must be read even when its value
// goes unused. A false result makes Read fail. Style numbers are mapped here, which means a style
// table affects only the records after it.
bool RVFReader::ParseRVFHeader(const std::string& line, qv::TColor& color, TRVBackground* background)
{
    std::string_view cursor(line);
    TRVFHeader& h = m_header;
    h.Item.reset();
    h.SubType = 0;
    if (!RVFReadTextStyleNo(m_style, cursor, h.StyleNo))
        return false;
    // The version record has no further fields and no lines. What it sets decides which fields
    // later headers contain.
    if (h.StyleNo == rvsVersionInfo) {
        h.LineCount = 0;
        return RVFReadInteger(cursor, h.Version) && RVFReadInteger(cursor, h.SubVersion);
    }
    // The line count is checked against the bytes left in the stream, so a header cannot announce
    // more lines than there are bytes to fill them.
    if (!RVFReadInteger(cursor, h.LineCount) || h.LineCount < 0
        || static_cast<size_t>(h.LineCount) > m_data.size() - m_pos || !RVFReadParaStyleNo(m_style, cursor, h.ParaNo))
        return false;
    if (h.StyleNo != rvsCheckpoint && h.StyleNo != rvsBack && h.StyleNo != rvsDocProperty) {
        // The table kind comes from the registry, which the table unit fills; asking for it here
        // keeps it there in every program that reads RVF, whatever else the program links.
        if (h.StyleNo == rvsTable)
            RegisterTableItemKind();
        h.Item = CreateItemOfKind(h.StyleNo, &m_doc);
        if (h.Item)
            h.Item->BeforeLoading(rvlfRVF);
    }
    // The options field is expected only from SubVersion 2 on; reading it from a header without it
    // would take the read mode for options and shift all that follows. Only the low four bits are
    // kept.
    if (h.Version > 0 && h.SubVersion > 1) {
        int options = 0;
        if (!RVFReadInteger(cursor, options))
            return false;
        if (h.Item)
            h.Item->ItemOptions = static_cast<TRVItemOptions>(options & 0x0F);
    }
    TRVTag tag;
    if (!RVFReadInteger(cursor, h.ReadMode) || !RVFReadTag(cursor, m_tagsArePChars, h.Version > 1 || h.SubVersion > 2, tag))
        return false;
    // A checkpoint record has no item to carry the tag, so it waits in the header until DataLine
    // creates the checkpoint.
    if (h.StyleNo == rvsCheckpoint)
        h.Tag = std::move(tag);
    else if (h.Item)
        h.Item->Tag = std::move(tag);
    const bool applyDocData = m_allowReplace && (m_options & rvfoLoadDocProperties);
    if (h.StyleNo == rvsDocProperty) {
        if (!RVFReadInteger(cursor, h.SubType))
            return false;
        // Page parameters start from their defaults only when the record's lines will be applied;
        // inserting RVF leaves the target's page set-up as it is.
        if (h.SubType == 7 && applyDocData)
            if (TRVDocParameters* parameters = m_doc.GetDocParameters(false))
                parameters->Reset();
    }
    if (h.StyleNo >= 0 && h.Item) {
        if (!MapTextStyle(h.StyleNo))
            return false;
        h.Item->StyleNo = h.StyleNo;
    }
    if (h.Item && h.ParaNo >= 0) {
        if (m_maps->ParaMap) {
            if (h.ParaNo >= m_maps->ParaMap->Count()) {
                Warn(rvfwConvUnknownStyles);
                return false;
            }
            h.ParaNo = m_maps->ParaMap->Get(h.ParaNo);
        }
        // Checked even after mapping, since the final number must exist in the document's own
        // style sheet.
        if (m_style && (h.ParaNo < 0 || h.ParaNo >= m_style->ParaStyles().Count())) {
            Warn(rvfwConvUnknownStyles);
            if (!(m_options & rvfoConvUnknownStylesToZero))
                return false;
            h.ParaNo = 0;
        }
    }
    if (h.Item)
        h.Item->ParaNo = h.ParaNo;
    if (h.StyleNo == rvsBack) {
        int style = 0, backColor = 0;
        // Both numbers are read before the options are looked at, so a malformed record fails
        // whether or not backgrounds are being loaded.
        if (!RVFReadInteger(cursor, style) || !RVFReadInteger(cursor, backColor))
            return false;
        if ((m_options & rvfoLoadBack) && m_allowReplace) {
            color = backColor;
            if (background) {
                background->Style = static_cast<TBackgroundStyle>(style);
                background->FreeImage();
            }
        }
        return true;
    }
    if (h.StyleNo == rvsCheckpoint) {
        int raise = 0, persistent = 0;
        // Both flags are optional: when the header ends early, the missing ones stay false.
        if (!cursor.empty() && RVFReadInteger(cursor, raise) && !cursor.empty())
            RVFReadInteger(cursor, persistent);
        h.RaiseEvent = raise != 0;
        h.Persistent = persistent != 0;
        return true;
    }
    if (h.Item && !h.Item->ReadRVFHeaderTail(cursor, &m_doc))
        return false;
    return true;
}

// ---------------------------------------------------------------------------------------------
// Document data

void RVFReader::ReadStyleTable(const std::string& line)
{
    const int kind = m_header.SubType;
    // List tables have no read mode of their own and follow the one for paragraph styles.
    const TRVFReaderStyleMode mode = kind == 1 ? m_doc.GetRVFTextStylesReadMode() : m_doc.GetRVFParaStylesReadMode();
    if (mode == rvf_sIgnore || !m_style)
        return;
    const std::string bytes = m_header.ReadMode == rvfrmBinary ? line : DecodeHex(line);
    if (bytes.empty())
        return;
    // The data must open with the collection marker; anything else fails the whole read, whereas
    // errors further inside the collection only add a warning.
    if (static_cast<unsigned char>(bytes[0]) != static_cast<unsigned char>(qv::StreamValue::Collection))
        Invalid();
    TRVStyle* style = m_style;
    std::unique_ptr<TCustomRVInfos> read;
    TCustomRVInfos* existing;
    std::unique_ptr<TRVIntegerList>* map;
    if (kind == 1) {
        read = std::make_unique<TFontInfos>([style] { return std::unique_ptr<TCustomRVInfo>(style->GetTextStyleClass()); }, style);
        existing = &style->TextStyles();
        map = &m_maps->TextMap;
    } else if (kind == 2) {
        read = std::make_unique<TParaInfos>([style] { return std::unique_ptr<TCustomRVInfo>(style->GetParaStyleClass()); }, style);
        existing = &style->ParaStyles();
        map = &m_maps->ParaMap;
    } else {
        read = std::make_unique<TRVListInfos>([style] { return std::unique_ptr<TCustomRVInfo>(style->GetListStyleClass()); }, style);
        existing = &style->ListStyles();
        map = &m_maps->ListMap;
    }
    RVFReadStyleCollection(bytes, *read, &m_doc,
        [](TCustomRVData* rvData) { rvData->SetRVFLoadWarnings(rvData->GetRVFLoadWarnings() | rvfwStyleTableError); });
    // An existing map means a table of this kind has been merged already. Merging another would
    // replace the map that items read so far were numbered by, so a second table is ignored.
    if (read->Count() == 0 || *map)
        return;
    // A table replaces the style sheet only while no item refers to it yet; one that comes after
    // items is merged, so that the items read already keep their styles.
    if (m_allowReplace && m_doc.GetItemCount() == 0) {
        // List ids are normally not assignable; the switch is on for this copy only, and the
        // scoped value restores it even if Assign throws.
        if (auto* lists = dynamic_cast<TRVListInfos*>(existing)) {
            TRVScopedValue<bool> keepIds(lists->AllowAssignListID, true);
            existing->Assign(*read);
        } else
            existing->Assign(*read);
        return;
    }
    *map = std::make_unique<TRVIntegerList>();
    TCustomRVData& doc = m_doc;
    // MergeWith fills the map from stream numbers to document numbers. Paragraph styles also
    // receive the text map, which exists only if a text table was merged earlier in the stream, so
    // the order of the tables matters.
    existing->MergeWith(*read, mode == rvf_sInsertMap ? rvs_merge_Map : rvs_merge_SmartMerge, **map,
        kind == 2 ? m_maps->TextMap.get() : nullptr, [&doc](TCustomRVInfo& added) { doc.DoAddStyle(added); });
}

// Properties and page parameters take every line of their record. The other subtypes use the line
// at index 1 alone: the line at index 0 is passed over and serves to switch to counted data, and
// lines after index 1 are ignored.
void RVFReader::DocDataLine(const std::string& line, TRVLayoutInfo* layout)
{
    const int sub = m_header.SubType;
    if (sub == 5 || sub == 7) {
        if (!m_allowReplace || !(m_options & rvfoLoadDocProperties))
            return;
        if (sub == 5) {
            if (qv::TStringList* properties = m_doc.GetDocProperties())
                properties->Add(RVFDecodeLineBreaks(line));
        } else if (TRVDocParameters* parameters = m_doc.GetDocParameters(true))
            parameters->ReadDocParameterRVF(line);
        return;
    }
    if (m_lineIndex == 0) {
        // The switch is made only if a line follows in this record; otherwise the next header
        // would be read as a length and bytes.
        if (m_header.ReadMode == rvfrmBinary && m_header.LineCount > 1)
            m_lineMode = 1;
        return;
    }
    if (m_lineIndex != 1)
        return;
    switch (sub) {
    case 1:
    case 2:
    case 4: ReadStyleTable(line); break;
    case 3:
        if (layout && m_allowReplace && (m_options & rvfoLoadLayout)) {
            if (m_header.ReadMode == rvfrmBinary)
                layout->LoadFromBinary(line);
            else
                layout->LoadFromHex(line);
            // The layout names its list by stream number, so it needs the same mapping as the
            // markers. That works only if the list table was merged before this record.
            if (layout->Loaded && layout->FirstMarkerListNo >= 0 && m_maps->ListMap)
                layout->FirstMarkerListNo = MapListNo(layout->FirstMarkerListNo);
        }
        break;
    case 6:
        if (TRVMarkerList* list = m_doc.GetPrevMarkers(); list && m_allowReplace && (m_options & rvfoLoadLayout)) {
            const bool ok = m_header.ReadMode == rvfrmBinary
                ? LoadMarkerListFromBinary(*list, m_doc.LoadedPrevMarkers, line, &m_doc)
                : LoadMarkerListFromHex(*list, m_doc.LoadedPrevMarkers, line, &m_doc);
            // A marker list that cannot be loaded fails the read; it is not reduced to a warning
            // as a bad background picture is.
            if (!ok)
                Invalid();
            if (m_maps->ListMap)
                for (TRVMarkerItemInfo* marker : list->Items)
                    marker->ListNo = MapListNo(marker->ListNo);
        }
        break;
    default: break;
    }
}

void RVFReader::BackgroundLine(const std::string& line, TRVBackground* background)
{
    if (m_lineIndex == 0) {
        m_backgroundClass = line;
        if (m_header.ReadMode == rvfrmBinary && m_header.LineCount > 1)
            m_lineMode = 1;
        return;
    }
    if (m_lineIndex == 1 && (m_options & rvfoLoadBack) && m_allowReplace) {
        const std::string bytes = m_header.ReadMode == rvfrmBinary ? line : DecodeHex(line);
        std::unique_ptr<TRVGraphic> picture = RVCreateGraphic(m_backgroundClass);
        if (!picture)
            Warn(rvfwUnknownPicFmt);
        else {
            try {
                picture->LoadFromBytes(bytes);
                if (background)
                    background->AssignImage(std::move(picture));
            } catch (const qv::Exception&) {
                Warn(rvfwInvalidPicture);
            }
        }
    }
    // Lines after the picture are only counted off. If this was the last line, Read sets the state
    // back to 0 right after.
    if (m_lineIndex >= 1)
        m_state = 2;
}

void RVFReader::DataLine(const std::string& line, TRVBackground* background, TRVLayoutInfo* layout)
{
    TRVFHeader& h = m_header;
    if (h.StyleNo == rvsDocProperty)
        DocDataLine(line, layout);
    else if (h.StyleNo == rvsBack)
        BackgroundLine(line, background);
    else if (h.StyleNo == rvsCheckpoint) {
        // The first checkpoint waiting for an item wins; later ones are ignored until it has been
        // attached or dropped. This includes the document's own trailing checkpoint when items are
        // appended.
        if (!m_pending && !m_pendingIsDocs) {
            m_pending = std::make_unique<TRVCPInfo>();
            m_pending->Name = RVFDecodeLineBreaks(line);
            m_pending->Tag = CopyTag(h.Tag, m_tagsArePChars);
            m_pending->RaiseEvent = h.RaiseEvent;
            m_pending->IsPersistent = h.Persistent;
        }
    } else if (h.StyleNo < 0) {
        if (!h.Item)
            Invalid();
        // The state starts afresh for each line; what carries over between lines is the item
        // itself and m_name.
        m_itemState = TRVFReadLineState{};
        m_itemState.ReadState = 1;
        if (!h.Item->ReadRVFLine(line, &m_doc, h.ReadMode, m_lineIndex, h.LineCount, m_name, m_itemState))
            Invalid();
        // The item asks for this when its next line is counted binary data. The change takes
        // effect after this line's CR LF.
        if (m_itemState.NextLineMode == 1)
            m_lineMode = 1;
        // The item needs no more lines, so the rest of its record is counted off.
        if (m_itemState.ReadState == 2)
            m_state = 2;
    } else {
        // Each line of a text record becomes an item of its own with the template's properties. A
        // record with three lines and paragraph style 0 thus gives three paragraphs, since
        // AddRVFItem clears the "same as previous" option each time. The tag is copied because the
        // template keeps its own.
        std::unique_ptr<TCustomRVItemInfo> item = TextItemClass(&m_doc);
        item->BeforeLoading(rvlfRVF);
        item->AssignProperties(*h.Item);
        item->StyleNo = h.Item->StyleNo;
        item->Tag = CopyTag(h.Item->Tag, m_tagsArePChars);
        AddRVFItem(std::move(item), line, true);
    }
}

// ---------------------------------------------------------------------------------------------
// Items

void RVFReader::DropPending()
{
    m_pending.reset();
    m_pendingIsDocs = false;
}

void RVFReader::AttachPending(TCustomRVItemInfo& item)
{
    std::unique_ptr<TRVCPInfo> checkpoint;
    if (m_pendingIsDocs) {
        checkpoint = std::move(m_doc.PendingCheckpoint);
        // The checkpoint was counted while it trailed the document, and AddRVFItem counts it again
        // once the item is in place; without this step it would be counted twice.
        --m_doc.CheckpointCount;
        m_pendingIsDocs = false;
    } else
        checkpoint = std::move(m_pending);
    if (!checkpoint)
        return;
    checkpoint->OwnerItem = &item;
    item.Checkpoint = std::move(checkpoint);
}

// Brings the text to the encoding its style expects, and changes rvioUnicode together with the
// bytes so that the two agree. Hex is decoded first, because the length check and the conversions
// work on raw UTF-16.
void RVFReader::ConvertText(TCustomRVItemInfo& item, std::string& text)
{
    if (item.IsUnicode() && m_header.ReadMode == rvfrmUnicodeHex)
        text = DecodeHex(text);
    if (item.IsUnicode()) {
        CheckUnicodeByteLength(text.size());
        // A zero unit reads as "?", as zero bytes of 8-bit text do.
        for (size_t i = 0; i + 1 < text.size(); i += 2)
            if (text[i] == 0 && text[i + 1] == 0)
                text[i] = '?';
    }
    if (!m_style)
        return;
    // The style number may stand for another style, depending on the paragraph, so it is resolved
    // before the style is looked up.
    const int actual = m_doc.ResolveStyleNo(item.StyleNo, item.ParaNo);
    if (actual < 0 || actual >= m_style->TextStyles().Count())
        return;
    const bool styleUnicode = m_style->TextStyles()[actual].Unicode;
    if (item.IsUnicode() && !styleUnicode) {
        text = RawUnicodeToAnsi(m_doc.GetStyleCodePage(actual), text);
        item.ItemOptions &= ~rvioUnicode;
        Warn(rvfwConvFromUnicode);
    } else if (!item.IsUnicode() && styleUnicode) {
        text = AnsiToRawUnicode(m_doc.GetStyleCodePage(actual), text);
        item.ItemOptions |= rvioUnicode;
        Warn(rvfwConvToUnicode);
    }
}

// Decides whether an item is kept, then its paragraph, text and list, and finally its place. The
// early returns come before AttachPending, so a checkpoint waiting for a rejected item goes to the
// next one that is kept.
void RVFReader::AddRVFItem(std::unique_ptr<TCustomRVItemInfo> item, std::string text, bool isTextLine)
{
    if (!item->IsText()) {
        int assoc = item->GetAssociatedTextStyleNo();
        if (assoc >= 0 && assoc != INT_MAX) {
            if (!MapTextStyle(assoc))
                return;
            item->SetAssociatedTextStyleNo(assoc);
        }
        if (!item->GetBoolValue(1))
            return;
    } else if (isTextLine && m_editMode && m_style) {
        const int actual = m_doc.ResolveStyleNo(item->StyleNo, item->ParaNo);
        if (actual >= 0 && actual < m_style->TextStyles().Count()
            && (m_style->TextStyles()[actual].Protection & rvprRVFInsertProtect))
            return;
    }
    // An item without a paragraph number joins the item before it. If there is none, or if that
    // item's GetBoolValue(0) is true, it starts a paragraph of style 0.
    if (m_header.ParaNo < 0 && !(m_first && m_forceFirstPara)) {
        if (m_index > 0 && !m_doc.GetItem(m_index - 1)->GetBoolValue(0)) {
            item->SetSameAsPrev(true);
            item->ParaNo = m_doc.GetItem(m_index - 1)->ParaNo;
        } else {
            item->ItemOptions &= ~rvioSameAsPrev;
            item->ParaNo = 0;
        }
    } else if (m_header.ParaNo >= 0)
        item->ItemOptions &= ~rvioSameAsPrev;
    // Comes last so that it overrides the stream's own paragraph for the first item. With
    // firstParaNo 3 it starts a paragraph of style 3; with -1 it continues the preceding item
    // where possible and otherwise uses style 0.
    if (m_first && m_forceFirstPara) {
        if (m_firstParaNo < 0 && m_index > 0 && !m_doc.GetItem(m_index - 1)->GetBoolValue(0)) {
            item->SetSameAsPrev(true);
            item->ParaNo = m_doc.GetItem(m_index - 1)->ParaNo;
        } else {
            item->ItemOptions &= ~rvioSameAsPrev;
            item->ParaNo = std::max(m_firstParaNo, 0);
        }
    }
    item->UpdatePaletteInfo(m_doc.GetDoInPaletteMode(), false, m_doc.GetRVPalette(), m_doc.GetRVLogPalette());
    if (item->IsText())
        ConvertText(*item, text);
    auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item.get());
    // Kept before mapping, because FollowListNo needs the stream's number to find the map entry
    // and the mapped one to see whether the document chose another list.
    const int streamListNo = marker ? marker->ListNo : -1;
    if (marker)
        marker->ListNo = MapListNo(marker->ListNo);
    const int mappedListNo = marker ? marker->ListNo : -1;
    AttachPending(*item);
    // The document takes the item over on insertion, so these plain pointers are the only way to
    // reach it afterwards. They may be used only once the item is seen to be in its place.
    TCustomRVItemInfo* raw = item.get();
    TRVCPInfo* checkpoint = raw->Checkpoint.get();
    int at = m_index;
    if (m_first) {
        // Only the first item goes through the overridable method, which may refuse it or choose
        // its place. The following items call the base version directly and line up behind it.
        if (!m_doc.InsertRVFItem(m_index, text, item))
            Invalid();
        m_first = false;
        // The document tells where the first item went (an editor puts it at its caret).
        at = m_index;
        // An editor may put a pasted marker into the list it continues: the markers of the same
        // list that follow it in the stream go there too.
        if (marker && at < m_doc.GetItemCount() && m_doc.GetItem(at) == raw)
            FollowListNo(streamListNo, mappedListNo, marker->ListNo);
    } else {
        m_doc.TCustomRVData::InsertRVFItem(m_index, text, item);
        ++m_inserted;
    }
    // An editor may take the item elsewhere; only an item now in its place is handled further.
    if (at >= m_doc.GetItemCount() || m_doc.GetItem(at) != raw)
        return;
    m_index = at + 1;
    // In edit mode the checkpoint stays on the item but is neither counted nor put in the chain
    // here.
    if (checkpoint && !m_editMode) {
        checkpoint->ItemNo = at;
        ++m_doc.CheckpointCount;
        m_doc.InsertCheckpointInChain(checkpoint, at);
    }
    m_doc.ItemControlAction(rvcaAfterRVFLoad, raw, at);
    // Skipped while a nested document is being loaded by LoadSubDocRVFFromStream, which sets this
    // flag.
    if (!m_doc.LoadingSubDocRVF)
        raw->AfterLoading(rvlfRVF);
}

// Text records have already added their items line by line, except one without lines, which adds
// its template with empty text. Other kinds add their single item here, after its last line.
void RVFReader::EndRecord(const std::string& name)
{
    TRVFHeader& h = m_header;
    if (h.StyleNo == rvsBack || h.StyleNo == rvsVersionInfo || h.StyleNo == rvsCheckpoint)
        return;
    if (h.StyleNo >= 0) {
        if (h.LineCount == 0 && h.Item) {
            std::unique_ptr<TCustomRVItemInfo> item = std::move(h.Item);
            AddRVFItem(std::move(item), std::string(), true);
        }
        h.Item.reset();
        return;
    }
    if (!h.Item) {
        // A checkpoint belongs to the item right after it, so when that item could not be created
        // the checkpoint goes too instead of moving to the next. A document property record with
        // lines may stand in between without harm.
        if (h.StyleNo != rvsDocProperty || h.LineCount == 0)
            DropPending();
        return;
    }
    AddRVFItem(std::move(h.Item), name, false);
}

// Handles one line per turn of the loop according to m_state. On return index is the position
// after the last item placed, on failure as well, and items read before a failure stay in the
// document. Exceptions raised while reading are not passed on but reported through
// exceptionRaised.
bool RVFReader::Read(TStream& stream, int& index, int firstParaNo, bool forceFirstPara, qv::TColor& color,
    TRVBackground* background, TRVLayoutInfo* layout, int& nonFirstItemsAdded, bool& exceptionRaised)
{
    m_index = std::clamp(index, 0, m_doc.GetItemCount());
    const int startIndex = m_index;
    m_firstParaNo = firstParaNo;
    m_forceFirstPara = forceFirstPara;
    // The document's trailing checkpoint is taken over only when items are appended at its end and
    // not during editing.
    m_pendingIsDocs = m_index == m_doc.GetItemCount() && !m_editMode && m_doc.PendingCheckpoint;
    m_doc.SetRVFLoadWarnings(0);
    if (m_allowReplace)
        if (qv::TStringList* properties = m_doc.GetDocProperties())
            properties->Clear();
    m_maps = m_doc.GetRVFStyleMaps();
    const bool nested = m_maps->Readers > 0;
    // The outermost read decides whether styles may be replaced; InsertRVFFromStream without a
    // background reads this value for nested documents.
    if (!nested)
        m_maps->AllowReplaceStyles = m_allowReplace;
    ++m_maps->Readers;
    bool ok = false;
    exceptionRaised = false;
    try {
        // Tested before the counter goes up and before its guard exists, so a refused read leaves
        // the depth unchanged. The throw is caught below and makes this read fail.
        if (t_readDepth >= RVMaxNestingDepth)
            Invalid();
        ++t_readDepth;
        struct DepthExit {
            ~DepthExit() { --t_readDepth; }
        } depthExit;
        m_data = stream.ReadRest();
        while (m_pos < m_data.size()) {
            std::string line = ReadLine();
            if (m_state == 0) {
                if (!ParseRVFHeader(line, color, background))
                    Invalid();
                m_lineIndex = 0;
                m_name.clear();
                if (m_header.LineCount == 0)
                    EndRecord(std::string());
                else {
                    const int kind = m_header.StyleNo;
                    const bool readsLines = kind == rvsCheckpoint || kind == rvsBack || kind == rvsDocProperty
                        || (kind >= 0 && m_header.Item) || (m_header.Item && m_header.Item->GetBoolValue(2));
                    m_state = readsLines ? 1 : 2;
                    // Raw UTF-16 may contain bytes that look like CR, LF or zero, so its lines
                    // cannot be cut as text. Hex-coded Unicode is plain text and stays in mode 0.
                    if (kind >= 0 && m_header.Item && m_header.Item->IsUnicode() && m_header.ReadMode != rvfrmUnicodeHex)
                        m_lineMode = 3;
                    // Skipped records must still be cut correctly. Their binary data is taken to
                    // be the last line: with one line the switch comes here, with three it comes
                    // in the skipping branch after the second, when 3 - 2 is 1.
                    if (m_state == 2 && m_header.LineCount == 1 && m_header.ReadMode == rvfrmBinary)
                        m_lineMode = 1;
                }
            } else if (m_state == 1) {
                DataLine(line, background, layout);
                ++m_lineIndex;
                if (m_lineIndex >= m_header.LineCount) {
                    EndRecord(m_name);
                    m_state = 0;
                    if (m_lineMode == 4)
                        m_lineMode = 5;
                }
            } else {
                ++m_lineIndex;
                if (m_lineIndex >= m_header.LineCount) {
                    EndRecord(m_name);
                    m_state = 0;
                    if (m_lineMode == 4)
                        m_lineMode = 5;
                } else if (m_header.LineCount - m_lineIndex == 1 && m_header.ReadMode == rvfrmBinary)
                    m_lineMode = 1;
            }
            StepLineEnd();
        }
        // Data that ends inside a record gives false without an exception.
        ok = m_state == 0;
        // A list marker read never stays alone: an empty text item continues its paragraph.
        if (ok && !m_first && m_index > 0 && m_doc.GetItemStyle(m_index - 1) == rvsListMarker
            && (m_index == m_doc.GetItemCount() || m_doc.IsFromNewLine(m_index))) {
            std::unique_ptr<TCustomRVItemInfo> empty = TextItemClass(&m_doc);
            empty->StyleNo = 0;
            empty->ParaNo = m_doc.GetItem(m_index - 1)->ParaNo;
            empty->SetSameAsPrev(true);
            std::string text;
            // The flag must match text style 0, which the item uses, because this insertion does
            // not pass through ConvertText.
            if (m_style && m_style->TextStyles().Count() > 0 && m_style->TextStyles()[0].Unicode)
                empty->ItemOptions |= rvioUnicode;
            m_doc.TCustomRVData::InsertRVFItem(m_index, text, empty);
            ++m_index;
            ++m_inserted;
        }
        if (!m_editMode && startIndex < m_doc.GetItemCount())
            m_doc.UnifyParagraphStyle(startIndex);
    } catch (const std::exception&) {
        ok = false;
        exceptionRaised = true;
    }
    m_header.Item.reset();
    // Outside the try block so that it runs after failures too; otherwise the count would never
    // return to 0 and the maps would live on into the next read.
    --m_maps->Readers;
    if (m_maps->Readers == 0)
        m_doc.FreeRVFStyleMaps(false);
    // A checkpoint with no item after it becomes the document's trailing one, provided reading
    // ended at the document's end and none is there yet.
    if (ok && m_index == m_doc.GetItemCount() && !m_doc.PendingCheckpoint && m_pending) {
        m_doc.PendingCheckpoint = std::move(m_pending);
        ++m_doc.CheckpointCount;
    }
    m_pending.reset();
    index = m_index;
    nonFirstItemsAdded = m_inserted;
    return ok;
}

} // namespace

void RVFReadStyleCollection(std::string_view bytes, TCustomRVInfos& styles, TCustomRVData* rvData,
    void (*onError)(TCustomRVData* rvData))
{
    // List styles are tied to the document for the duration of the read; the scoped value restores
    // the earlier link on every way out.
    std::optional<TRVScopedValue<TCustomRVData*>> link;
    if (auto* lists = dynamic_cast<TRVListInfos*>(&styles))
        link.emplace(lists->RVData, rvData);
    qv::ComponentReader reader(bytes);
    reader.OnError = [rvData, onError](const std::string&, bool& handled) {
        if (onError)
            onError(rvData);
        // Marking the error as handled lets the reader go on, so one bad property does not cost
        // the whole table; the callback has recorded it by then.
        handled = true;
    };
    reader.ReadCollection(qv::ObjectRef{&styles, RVStyleCollectionClass(styles)});
}

bool TCustomRVData::ReadRVF(TStream& stream, int& index, int firstParaNo, bool allowReplaceStyles, bool forceFirstPara,
    bool editMode, qv::TColor& color, TRVBackground* background, TRVLayoutInfo* layout, int& nonFirstItemsAdded,
    bool& exceptionRaised)
{
    return RVFReader(*this, allowReplaceStyles, editMode)
        .Read(stream, index, firstParaNo, forceFirstPara, color, background, layout, nonFirstItemsAdded,
            exceptionRaised);
}

bool TCustomRVData::InsertRVFFromStream(TStream& stream, int& index, qv::TColor& color, TRVBackground* background,
    TRVLayoutInfo* layout, bool allowReplaceStyles)
{
    int added = 0;
    bool raised = false;
    return ReadRVF(stream, index, -1, allowReplaceStyles, false, false, color, background, layout, added, raised);
}

bool TCustomRVData::InsertRVFFromStream(TStream& stream, int& index)
{
    const TRVFStyleMaps* maps = GetRVFStyleMaps();
    // A nested document follows the permission of the read around it. Outside any read, styles are
    // not replaced.
    const bool allowReplace = maps->Readers > 0 && maps->AllowReplaceStyles;
    qv::TColor color = qv::clNone;
    return InsertRVFFromStream(stream, index, color, nullptr, nullptr, allowReplace);
}

bool TCustomRVData::LoadRVFFromStream(TStream& stream, qv::TColor& color, TRVBackground* background,
    TRVLayoutInfo* layout)
{
    try {
        // The document is emptied first, so a failed load leaves it with whatever had been read,
        // not with its former content.
        Clear();
        int index = 0;
        return InsertRVFFromStream(stream, index, color, background, layout, true);
    } catch (const std::exception&) {
        return false;
    }
}

bool TCustomRVData::LoadRVFFromFile(const std::string& fileName, qv::TColor& color, TRVBackground* background,
    TRVLayoutInfo* layout)
{
    try {
        // The file is read completely before the document is cleared, so an unreadable file leaves
        // the document as it was.
        TRVBytesStream stream(RVReadFileBytes(fileName));
        return LoadRVFFromStream(stream, color, background, layout);
    } catch (const std::exception&) {
        return false;
    }
}

// Reads a four-byte length and that many bytes as a complete document. A bad length throws,
// whereas errors inside the nested data are returned as false.
bool TCustomRVData::LoadSubDocRVFFromStream(TStream& stream)
{
    TRVScopedValue<bool> loading(LoadingSubDocRVF, true);
    std::int32_t length = 0;
    stream.ReadBuffer(&length, 4);
    // Checked before the buffer is allocated, so a damaged length can neither turn negative into a
    // huge size nor ask for more than the stream holds.
    if (length < 0 || length > stream.GetSize() - stream.GetPosition())
        throw EStreamError("Stream read error");
    std::string bytes(static_cast<size_t>(length), '\0');
    stream.ReadBuffer(bytes.data(), length);
    // The nested reader consumes its stream to the end, so it gets a stream holding just its own
    // bytes; the outer one is left right behind them.
    TRVBytesStream body(std::move(bytes));
    TRVLayoutInfo layout;
    qv::TColor color = qv::clNone;
    const bool ok = LoadRVFFromStream(body, color, nullptr, &layout);
    if (layout.Loaded)
        ApplyLayoutInfo(layout);
    return ok;
}

// Sets or clears both flags each time and resets the continued list to -1 when the first paragraph
// is whole, so nothing remains from an earlier layout.
void TCustomRVData::ApplyLayoutInfo(const TRVLayoutInfo& layout)
{
    if (layout.FirstParaAborted) {
        StateFlags |= rvstFirstParaContinued;
        ContinuedListNo = layout.FirstMarkerListNo;
        ContinuedListLevel = layout.FirstMarkerLevel;
    } else {
        StateFlags &= ~rvstFirstParaContinued;
        ContinuedListNo = ContinuedListLevel = -1;
    }
    if (layout.LastParaAborted)
        StateFlags |= rvstLastParaContinues;
    else
        StateFlags &= ~rvstLastParaContinues;
}
