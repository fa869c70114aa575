// The RTF reader's destinations: where content characters go, what happens when a destination
// begins and ends, the text runs with their positions, table levels, fields (linked pictures,
// symbols, sequences), pictures and objects, and code-page conversions.
#include "richtext/io/RVRTF.h"

#include "platform/CodePage.h"
#include "platform/Rtl.h"
#include "richtext/core/LinkTarget.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVFuncs.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVPictureFile.h"
#include "richtext/core/RVUni.h"
#include "richtext/io/RVRTF_Codes.h"
#include "richtext/io/RVRTFPicture.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <utility>

namespace {

// The longest field instruction and bookmark name kept; the rest is dropped.
constexpr size_t MaxFieldCode = 65536;
// Counted in bytes of the narrow text, not in characters, so a name in a double-byte code page
// keeps fewer characters.
constexpr size_t MaxBookmarkName = 1024;
// The first byte of a level text is its length, at most 255, so 256 bytes hold the longest text of
// single-byte characters.
constexpr size_t MaxLevelText = 256;

// Bytes 0x80-0xFF of charset 254 (PC-437) and charset 77 (Macintosh) as Windows-1252.
const unsigned char Charset254ToAnsi[128] = {
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xE0, 0xE5, 0xE7, 0xEA, 0xEB, 0xE8, 0xEF, 0xEE, 0xEC, 0xC4, 0xC5,
    0xC9, 0xE6, 0xC6, 0xF4, 0xF6, 0xF2, 0xFB, 0xF9, 0xFF, 0xD6, 0xDC, 0xA2, 0xA3, 0xA5, 0x3F, 0x83,
    0xE1, 0xED, 0xF3, 0xFA, 0xF1, 0xD1, 0xAA, 0xBA, 0xBF, 0x3F, 0xAC, 0xBD, 0xBC, 0xA1, 0xAB, 0xBB,
    0x3F, 0x3F, 0x3F, 0x7C, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x7C, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B,
    0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2D, 0x2B, 0x2B,
    0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x2B, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
    0x3F, 0xDF, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F,
    0x3F, 0xB1, 0x3F, 0x3F, 0x3F, 0x3F, 0xF7, 0x3F, 0xB0, 0xB7, 0xB7, 0x3F, 0x6E, 0xB2, 0x3F, 0xA0};
// Indexed by the byte minus 0x80, as in OutputText, so the table needs exactly 128 entries in byte
// order.
const unsigned char Charset77ToAnsi[128] = {
    0xC4, 0xC5, 0xC7, 0xC9, 0xD1, 0xD6, 0xDC, 0xE1, 0xE0, 0xE2, 0xE4, 0xE3, 0xE5, 0xE7, 0xE9, 0xE8,
    0xEA, 0xEB, 0xED, 0xEC, 0xEE, 0xEF, 0xF1, 0xF3, 0xF2, 0xF4, 0xF6, 0xF5, 0xFA, 0xF9, 0xFB, 0xFC,
    0x86, 0xB0, 0xA2, 0xA3, 0xA7, 0x95, 0xB6, 0xDF, 0xAE, 0xA9, 0x99, 0xB4, 0xA8, 0x3F, 0xC6, 0xD8,
    0x3F, 0xB1, 0x3F, 0x3F, 0xA5, 0xB5, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0xAA, 0xBA, 0x3F, 0xE6, 0xF8,
    0xBF, 0xA1, 0xAC, 0x3F, 0x83, 0x3F, 0x3F, 0xAB, 0xBB, 0x85, 0xA0, 0xC0, 0xC3, 0xD5, 0x8C, 0x9C,
    0x96, 0x97, 0x93, 0x94, 0x91, 0x92, 0xF7, 0x3F, 0xFF, 0x9F, 0x2F, 0x80, 0x8B, 0x9B, 0x3F, 0x3F,
    0x87, 0xB7, 0x82, 0x84, 0x89, 0xC2, 0xCA, 0xC1, 0xCB, 0xC8, 0xCD, 0xCE, 0xCF, 0xCC, 0xD3, 0xD4,
    0x3F, 0xD2, 0xDA, 0xDB, 0xD9, 0x49, 0x88, 0x98, 0xAF, 0x3F, 0xB7, 0x3F, 0x3F, 0x3F, 0x3F, 0x3F};

// Returns -1 for a character that is no digit, which keeps it apart from the digit 0. Callers
// differ in what they do then: ParseChar ignores it in a picture and fails on it in object data,
// while ReadPictureData ends the run there.
int HexValue(int ch)
{
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// Drops control characters as well as spaces at both ends. The cast matters: with a signed char,
// bytes from 0x80 would be negative, compare below the space and be cut off too.
std::string Trim(const std::string& s)
{
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ')
        --e;
    return s.substr(b, e - b);
}

// std::toupper is undefined for negative values other than EOF, so bytes from 0x80 must pass
// through unsigned char.
std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool EndsWithNoCase(const std::string& s, const std::string& suffix)
{
    if (s.size() < suffix.size())
        return false;
    return Upper(s.substr(s.size() - suffix.size())) == Upper(suffix);
}

}

// --- shared field helpers ---------------------------------------------------------------------

std::string RTFFieldInstruction(const std::string& code)
{
    // A field code may be written with a backslash before its keyword. One is removed so that the
    // keyword tests in FieldInstructionEnd can compare from position 0.
    std::string s = Trim(code);
    if (!s.empty() && s[0] == '\\')
        s.erase(0, 1);
    return s;
}

// Finds the first argument after the keyword of a field instruction and sets end to the position
// behind it, from where the caller looks for switches. For INCLUDEPICTURE \d "a b.png" it passes
// the keyword, then \d, and returns a b.png. Without an argument it returns an empty string, with
// end at the end of the text or at the first switch.
std::string RTFFieldArgument(const std::string& text, size_t& end, bool beforeSwitches)
{
    size_t i = 0;
    while (true) {
        i = text.find(' ', i);
        if (i == std::string::npos) {
            end = text.size();
            return {};
        }
        // A run of spaces counts as one separator. Afterwards i stands on the first character of
        // the next word.
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i >= text.size()) {
            end = text.size();
            return {};
        }
        if (text[i] != '\\')
            break;
        // The caller may want an argument only when it stands before the switches. Otherwise the
        // loop goes on from the backslash to the next space, which passes over the switch.
        if (beforeSwitches) {
            end = i;
            return {};
        }
    }
    std::string arg;
    if (text[i] == '"') {
        size_t j = i + 1;
        while (j < text.size()) {
            // A quote closes the argument only before a space or at the end of the text, so "a"b"
            // gives a"b. If no quote closes it, the argument runs to the end, and the min below
            // keeps end within the text.
            if (text[j] == '"' && (j + 1 == text.size() || text[j + 1] == ' '))
                break;
            ++j;
        }
        arg = text.substr(i + 1, j - i - 1);
        end = std::min(j + 1, text.size());
    } else {
        size_t j = text.find(' ', i);
        if (j == std::string::npos)
            j = text.size();
        arg = text.substr(i, j - i);
        end = j;
    }
    // Backslashes are doubled in field codes, so a pair becomes one: C:\\dir\\a.png turns into
    // C:\dir\a.png. A single backslash stays as it is.
    std::string single;
    for (size_t k = 0; k < arg.size(); ++k) {
        single.push_back(arg[k]);
        if (arg[k] == '\\' && k + 1 < arg.size() && arg[k + 1] == '\\')
            ++k;
    }
    return single;
}

// Makes a relative file name relative to the base path. An empty name or base path leaves the name
// unchanged.
std::string RTFJoinBasePath(const std::string& basePath, std::string name)
{
    if (name.empty() || basePath.empty())
        return name;
    // Absolute: a drive or scheme (":"), a UNC or network path, or a path from the root.
    if (name.find(':') != std::string::npos || name[0] == '/' || name[0] == '\\')
        return name;
    // A separator is added only where the base path has none: docs and a.png give docs/a.png, and
    // so do docs/ and a.png.
    const char last = basePath.back();
    if (last == '/' || last == '\\')
        return basePath + name;
    return basePath + "/" + name;
}

// --- destinations -------------------------------------------------------------------------------

int TRVRTFReader::ChangeDestination(int code, int param)
{
    (void)param;
    // A keyword inside a skipped destination must not turn output on again, so the skip is tested
    // before the code is looked at. Tables and flags are left alone as well.
    if (m_state.Destination == rdsSkip)
        return rtf_ec_OK;
    TRVRTFReaderState& st = m_state;
    switch (code) {
    case idestFontTable:
        // The index of the default font refers to the old entries, so it is reset with them.
        // EndDestination finds it again by number once the new table is complete.
        m_fonts.clear();
        m_defFontIndex = -1;
        st.Destination = rdsFontTable;
        break;
    case idestStyleSheet:
        m_styleSheet.clear();
        st.Destination = rdsStyleSheet;
        break;
    case idestColorTable:
        // The last entry is the one being built, and each semicolon starts another. For a table of
        // an empty entry and two colors, the three semicolons make four entries, and
        // EndDestination removes the last, which leaves indexes 0 to 2.
        m_colors.clear();
        m_colors.push_back(qv::clWindowText);
        st.Destination = rdsColorTable;
        break;
    case idestPict:
        // A picture that is still held here means that a second one began inside it, for which
        // there is no place to collect the data.
        if (m_picture)
            return rtf_ec_InvalidPicture;
        // Without a host handler nothing is allocated, and ParseChar drops the data when it finds
        // a null m_picture. A list picture is collected in either case, because it goes to
        // m_listPictures and not to the handler.
        if (OnNewPicture || st.InListPicture) {
            m_picture = std::make_unique<TRVRTFPicture>();
            // Must be read before the destination is overwritten below. EndDestination uses it to
            // decide whether this picture makes the alternative unnecessary.
            m_picture->ShpPict = st.Destination == rdsShpPict;
        }
        st.Destination = rdsPict;
        // The first digit of new data is the high half of a byte, whatever an earlier picture or
        // object left over.
        m_hexHigh = true;
        break;
    case idestShpPict:
        // Cleared for each pair, so that an earlier picture does not suppress the alternative of
        // this one.
        m_pictureInserted = false;
        st.Destination = rdsShpPict;
        break;
    case idestNonShpPict:
        // A list picture's alternative is not text.
        st.Destination = m_pictureInserted || st.InListPicture ? rdsSkip : rdsNorm;
        break;
    case idestObject:
        // Without a handler the object group is read as ordinary content. Its data is still
        // skipped, because idestObjData then does not find rdsObject as its parent.
        if (OnNewObject) {
            m_object = std::make_unique<TRVRTFObject>();
            st.Destination = rdsObject;
        } else
            st.Destination = rdsNorm;
        break;
    case idestObjData:
        if (st.Destination == rdsObject && m_object) {
            st.Destination = rdsObjData;
            // Stays false until the handler reports that it inserted the object, so idestResult is
            // shown when the object was not taken.
            m_objectInserted = false;
            m_hexHigh = true;
        } else
            st.Destination = rdsSkip;
        break;
    case idestResult:
        st.Destination = m_objectInserted ? rdsSkip : rdsNorm;
        break;
    case idestBmkStart: {
        // Text before the bookmark has to reach the host before OnBookmarkStart does, or the
        // bookmark would stand in front of it.
        const int result = FlushAndSync(true);
        if (result != rtf_ec_OK)
            return result;
        m_bookmarkName = TRVRTFMixedText();
        m_state.Destination = rdsBmkStart;
        break;
    }
    case idestField: {
        // The text before the field goes out now, with its own formatting and position. A picture,
        // symbol or sequence made from the instruction then follows it.
        const int result = FlushAndSync(true);
        if (result != rtf_ec_OK)
            return result;
        m_state.Destination = rdsField;
        break;
    }
    case idestFldInst:
        if (st.Destination == rdsField) {
            // Everything that belongs to one field starts afresh, so a picture kept from an
            // earlier field cannot turn up in this one.
            st.FieldCode = TRVRTFMixedText();
            st.SkipFieldResult = false;
            m_fieldPictureInserted = false;
            m_fieldPicture.reset();
            m_fieldPictureName.clear();
            st.Destination = rdsFldInst;
        } else
            st.Destination = rdsSkip;
        break;
    case idestFldRslt:
        // Set when OnNewSeq has received the sequence: the stored result would show the number a
        // second time. The flag is used up here, so it affects one result.
        if (st.SkipFieldResult) {
            st.SkipFieldResult = false;
            st.Destination = rdsSkip;
        } else
            st.Destination = rdsNorm;
        break;
    case idestNestTableProps:
        st.Destination = rdsNorm;
        break;
    case idestHeader:
    case idestFooter: {
        // Set also when the host refuses the header or footer. A non-zero value keeps
        // idestFootnote from starting a note there.
        st.HFType = code == idestHeader ? 1 : 2;
        // The host must opt in: without a handler, or if it leaves this false, the content is
        // skipped.
        bool supported = false;
        if (OnHeaderFooter) {
            try {
                OnHeaderFooter(*this, code == idestHeader ? rtf_hf_Header : rtf_hf_Footer, true, supported);
            } catch (const std::exception&) {
                return rtf_ec_Aborted;
            }
        }
        if (!supported)
            st.Destination = rdsSkip;
        break;
    }
    case idestFootnote: {
        // The text before the note is the paragraph's, not the note's, also where no \chftn
        // ends it.
        if (OnNote && !st.InNote && st.HFType == 0)
            if (const int result = FlushAndSync(true); result != rtf_ec_OK)
                return result;
        // Notes do not nest and do not occur in headers or footers; such a note is skipped whole.
        if (!OnNote || st.InNote || st.HFType != 0) {
            st.Destination = rdsSkip;
            break;
        }
        // The paragraph's list marker takes its formatting from the paragraph now: the
        // paragraphs of the note, which end before the paragraph does, are not its own.
        UpdateMarker();
        // A page break that waits belongs before the paragraph that holds the note reference, so
        // it must not be raised by the first text of the note.
        if (const int result = RaiseWaitingPageBreak(); result != rtf_ec_OK)
            return result;
        try {
            OnNote(*this, rtf_ne_Start, m_position);
        } catch (const std::exception&) {
            return rtf_ec_Aborted;
        }
        st.Destination = rdsNorm;
        // The note's text starts outside of tables, even if its reference stands in a cell. With
        // the cell's values left here, SyncTableLevels would open tables inside the note.
        st.ParaProps.InTable = false;
        st.ParaProps.NestingLevel = 0;
        st.InNote = true;
        // Goes with the nesting level set to 0 above: if the outer depth stayed, the first
        // character of the note would close the tables around its reference.
        m_tableLevel = 0;
        // The note collects its table paragraphs in an empty container, while those of the
        // surrounding text wait in m_tableParagraphsOutsideNote.
        m_tableParagraphsOutsideNote = std::exchange(m_tableParagraphs, {});
        break;
    }
    case idestPN:
        // Replaces a marker left from an earlier group, so its texts and formatting do not carry
        // over.
        m_marker.emplace();
        st.Destination = rdsPN;
        break;
    case idestPNTextAfter:
    case idestPNTextBefore:
        if (st.Destination == rdsPN)
            st.Destination = code == idestPNTextAfter ? rdsPNTextAfter : rdsPNTextBefore;
        else
            st.Destination = rdsSkip;
        break;
    case idestListTable:
        // Both are cleared together, since the pictures belong to the lists of this table.
        m_listTable.clear();
        m_listPictures.clear();
        st.Destination = rdsListTable;
        break;
    case idestListPicture:
        if (st.Destination == rdsListTable) {
            st.Destination = rdsListPicture;
            // This flag makes idestPict collect the picture even without OnNewPicture, and makes
            // EndDestination store it through EndListPicture instead of delivering it as content.
            st.InListPicture = true;
        } else
            st.Destination = rdsSkip;
        break;
    case idestList:
        // The limit bounds the memory that a document can claim. Lists beyond it are skipped
        // whole, so their levels cannot land in the last list kept.
        if (st.Destination == rdsListTable && m_listTable.size() < static_cast<size_t>(RTFMaxTableEntries)) {
            m_listTable.emplace_back();
            st.Destination = rdsList;
        } else
            st.Destination = rdsSkip;
        break;
    case idestListName:
        // Outside a list the destination stays what it was, unlike the other list keywords, which
        // skip.
        if (st.Destination == rdsList)
            st.Destination = rdsListName;
        break;
    case idestListLevel:
        if (st.Destination == rdsList && !m_listTable.empty()) {
            // Levels holds at most nine entries. Later code works on the last one through back(),
            // so the entry has to exist before the level's properties are read.
            if (m_listTable.back().Levels.size() < 9)
                m_listTable.back().Levels.emplace_back();
            st.Destination = rdsListLevel;
        } else
            st.Destination = rdsSkip;
        break;
    case idestLevelText:
    case idestLevelNumbers:
        if (st.Destination == rdsListLevel) {
            st.Destination = code == idestLevelText ? rdsLevelText : rdsLevelNumbers;
            // The text is only collected here. FinishLevelText cuts it at the end of the level,
            // when the level's font, and with it the code page, is known.
            if (code == idestLevelText)
                m_levelText = TRVRTFMixedText();
        } else
            st.Destination = rdsSkip;
        break;
    case idestListOverrideTable:
        m_listOverrideTable.clear();
        st.Destination = rdsListOverrideTable;
        break;
    case idestListOverride:
        if (st.Destination == rdsListOverrideTable
            && m_listOverrideTable.size() < static_cast<size_t>(RTFMaxTableEntries)) {
            m_listOverrideTable.emplace_back();
            st.Destination = rdsListOverride;
        } else
            st.Destination = rdsSkip;
        break;
    case idestLOLevel:
        if (st.Destination == rdsListOverride && !m_listOverrideTable.empty()) {
            if (m_listOverrideTable.back().Levels.size() < 9)
                m_listOverrideTable.back().Levels.emplace_back();
            st.Destination = rdsLOLevel;
        } else
            st.Destination = rdsSkip;
        break;
    default:
        // A destination without a case here is dropped with its content, so that its data does not
        // appear as text.
        st.Destination = rdsSkip;
        break;
    }
    return rtf_ec_OK;
}

int TRVRTFReader::EndDestination(TRVRTFDestination dest, TRVRTFReaderState& outer)
{
    (void)outer;
    switch (dest) {
    case rdsFontTable: {
        // The charset already tells the script, so the suffix is removed from the name: Arial Cyr
        // with charset 204 becomes Arial (9 characters less 4). The charset must match too, so the
        // same name with another charset is kept.
        static const struct {
            int Charset;
            const char* Suffix;
        } suffixes[] = {{161, " greek"}, {162, " tur"}, {186, " baltic"}, {204, " cyr"}, {238, " ce"}};
        for (auto& font : m_fonts)
            for (const auto& s : suffixes)
                if (font.Charset == s.Charset && EndsWithNoCase(font.Name, s.Suffix))
                    font.Name.resize(font.Name.size() - std::char_traits<char>::length(s.Suffix));
        // The default font is given by number and may be named before the table is read, so its
        // index can be found only now.
        m_defFontIndex = IndexOfFontNumber(m_defFontNumber);
        return rtf_ec_OK;
    }
    case rdsColorTable:
        // The entry after the last ";" is unfinished.
        if (!m_colors.empty())
            m_colors.pop_back();
        return rtf_ec_OK;
    case rdsPict: {
        // A list picture is not content of a paragraph, so it must neither flush text nor close
        // tables.
        if (m_state.InListPicture)
            return EndListPicture();
        // A picture starts content as text does: table levels that ended before its paragraph
        // (a group closed after the last row, or a \pard without \intbl) close first.
        int result = FlushAndSync(true);
        if (result != rtf_ec_OK)
            return result;
        // Taken out of the member before the returns below, because idestPict refuses a new
        // picture while m_picture is set.
        std::unique_ptr<TRVRTFPicture> picture = std::move(m_picture);
        // The picture linked by the field's instruction is already in the document. The one in the
        // field's result stands for the same place and is dropped.
        if (m_fieldPictureInserted)
            return rtf_ec_OK;
        if (!picture)
            return OnNewPicture ? rtf_ec_InvalidPicture : rtf_ec_OK;
        std::unique_ptr<TRVGraphic> graphic;
        // Stays true when the call throws, since the assignment is then not reached. That is what
        // delivers unreadable data without a graphic.
        bool deliver = true;
        try {
            deliver = RTFMakePictureGraphic(*picture, graphic, PixelsPerInch, ExtractMetafileBitmaps);
        } catch (const std::exception&) {
            // Data that makes no picture: delivered without a graphic, so that the builder
            // uses the alternative or the placeholder.
            graphic.reset();
        }
        bool inserted = false;
        if (deliver) {
            // The reader holds the picture while the handler runs. It is taken back before the
            // result is checked, so m_picture is null again on both paths.
            m_picture = std::move(picture);
            result = DeliverPicture(m_picture.get(), graphic, std::string(), inserted);
            picture = std::move(m_picture);
            if (result != rtf_ec_OK)
                return result;
            // Only a picture from rdsShpPict decides about an alternative, so another picture
            // leaves the flag as it was.
            if (picture->ShpPict)
                m_pictureInserted = inserted;
        }
        // The linked file gave only a graphic marked invalid, which FieldInstructionEnd put aside.
        // It is used now that the embedded picture was not inserted either.
        if (!inserted && m_fieldPicture) {
            std::unique_ptr<TRVGraphic> linked = std::move(m_fieldPicture);
            result = DeliverPicture(nullptr, linked, m_fieldPictureName, inserted);
            if (result != rtf_ec_OK)
                return result;
        }
        return rtf_ec_OK;
    }
    case rdsObject:
        m_object.reset();
        return rtf_ec_OK;
    case rdsObjData: {
        // An object starts content as a picture does.
        int result = FlushAndSync(true);
        if (result != rtf_ec_OK)
            return result;
        if (OnNewObject && m_object) {
            // The paragraph's properties must be settled and a waiting page break raised before
            // the host receives the object at m_position.
            FinishParagraph(m_state.ParaProps);
            if (result = RaiseWaitingPageBreak(); result != rtf_ec_OK)
                return result;
            // Collecting the data left the stream at its end; the handler reads it from the start.
            m_object->Data->SetPosition(0);
            bool inserted = false;
            try {
                OnNewObject(*this, *m_object, m_position, inserted);
            } catch (const std::exception&) {
                return rtf_ec_Aborted;
            }
            m_objectInserted = inserted;
            m_position = rtf_ts_ContinuePara;
        }
        return rtf_ec_OK;
    }
    case rdsBmkStart:
        if (OnBookmarkStart) {
            try {
                // The name is converted as a whole here, because its bytes and its Unicode
                // characters were collected together in one mixed text.
                OnBookmarkStart(*this, LinkTargetFromText(WideTextOf(m_bookmarkName, TextCodePage())));
            } catch (const std::exception&) {
                return rtf_ec_Aborted;
            }
        }
        m_bookmarkName = TRVRTFMixedText();
        return rtf_ec_OK;
    case rdsField: {
        int result = rtf_ec_OK;
        // The field ends and its result held no picture that took this one's place, so the linked
        // graphic goes in now.
        if (OnNewPicture && m_fieldPicture && !m_fieldPictureInserted) {
            std::unique_ptr<TRVGraphic> linked = std::move(m_fieldPicture);
            const TRVRTFMixedText saved = m_state.FieldCode;
            // While the handler runs, FieldCodeW should give the code of the field around this
            // one, for example a hyperlink that holds the picture, and not the picture's own
            // instruction.
            m_state.FieldCode = outer.FieldCode;
            bool inserted = false;
            result = DeliverPicture(nullptr, linked, m_fieldPictureName, inserted);
            m_state.FieldCode = saved;
        }
        // Cleared on success and on failure alike, so that pictures outside the field are not
        // mistaken for its result.
        m_fieldPictureInserted = false;
        m_fieldPicture.reset();
        m_fieldPictureName.clear();
        return result;
    }
    case rdsFldInst:
        return FieldInstructionEnd();
    case rdsListLevel:
        // The text is finished here and not at the end of rdsLevelText, because the level's font
        // can still be set after the text.
        FinishLevelText();
        return rtf_ec_OK;
    default:
        return rtf_ec_OK;
    }
}

// --- characters ---------------------------------------------------------------------------------

int TRVRTFReader::AddFontNameChar(unsigned char ch)
{
    // Text before the first \f has no font to name; it is ignored.
    if (ch != ';' && !m_fonts.empty() && m_fonts.back().Name.size() < 256)
        m_fonts.back().Name.push_back(static_cast<char>(ch));
    // The semicolon that ends a name is not stored, and bytes beyond 256 are dropped without an
    // error.
    return rtf_ec_OK;
}

// Sends one content byte to the place the destination asks for. In rdsNorm it is added to
// m_pendingText and goes out later as part of a run; elsewhere it extends a name, a field code or
// binary data. DoUnicode and FieldInstructionEnd also call it with bytes they made themselves.
int TRVRTFReader::ParseChar(unsigned char ch)
{
    switch (m_state.Destination) {
    case rdsNorm: {
        // 13 ends a line and 10 ends a paragraph. The marker is updated first, so that it takes
        // the character formatting in force at the break.
        const bool lineBreak = ch == 10 || ch == 13;
        if (lineBreak)
            UpdateMarker();
        // Comes before the byte is stored: the host has to see the start or end of a table before
        // the text that stands in or after it.
        int result = SyncTableLevels(true);
        if (result != rtf_ec_OK)
            return result;
        // A tab becomes a run of its own: a, tab, b gives three calls of the text handler. The
        // first flush sends the a, the second the tab.
        if (ch == 9 && TabAsSeparateChar) {
            result = OutputText(rtf_ts_ContinuePara);
            if (result == rtf_ec_OK) {
                m_pendingText.push_back('\t');
                result = OutputText(rtf_ts_ContinuePara);
            }
        } else if (ch == 0)
            result = OutputText(rtf_ts_ContinuePara);
        else if (ch == 13)
            result = OutputText(rtf_ts_NewLine);
        else if (ch == 10)
            result = OutputText(rtf_ts_NewPara);
        else {
            // Narrow and wide text are not pending together, so the wide text goes out first. The
            // flag says that the new text continues the same run, and is set after OutputText
            // because OutputText clears it.
            if (!m_pendingTextW.empty()) {
                result = OutputText(rtf_ts_ContinuePara);
                m_textContinuesRun = true;
            }
            m_pendingText.push_back(static_cast<char>(ch));
        }
        if (lineBreak)
            UpdateMarker();
        return result;
    }
    case rdsFontTable:
        return AddFontNameChar(ch);
    case rdsColorTable:
        // Each semicolon completes a color and starts the next with the default color, which the
        // color keywords then change.
        if (ch == ';' && m_colors.size() < static_cast<size_t>(RTFMaxTableEntries))
            m_colors.push_back(qv::clWindowText);
        return rtf_ec_OK;
    case rdsStyleSheetEntry:
        if (ch != ';' && !m_styleSheet.empty() && m_styleSheet.back().Name.size() < 256)
            m_styleSheet.back().Name.push_back(static_cast<char>(ch));
        return rtf_ec_OK;
    case rdsPict:
        // Null when no handler wants pictures; the data is read and dropped.
        if (!m_picture)
            return rtf_ec_OK;
        // Binary data is copied as it stands. The hexadecimal branch below would take its bytes
        // for digits.
        if (m_state.ParserState == rpsBin) {
            m_picture->Data->Write(&ch, 1);
            return rtf_ec_OK;
        }
        // Two digits make a byte: 4 gives 0x40 in m_hexAcc, and F completes it to 0x4F, which is
        // written. Other characters, such as line ends, are passed over without changing the half
        // expected next.
        if (const int v = HexValue(ch); v >= 0) {
            if (m_hexHigh)
                m_hexAcc = static_cast<unsigned char>(v << 4);
            else {
                m_hexAcc |= static_cast<unsigned char>(v);
                m_picture->Data->Write(&m_hexAcc, 1);
            }
            m_hexHigh = !m_hexHigh;
        }
        return rtf_ec_OK;
    case rdsObjData: {
        if (!m_object)
            return rtf_ec_OK;
        if (m_state.ParserState == rpsBin) {
            m_object->Data->Write(&ch, 1);
            return rtf_ec_OK;
        }
        const int v = HexValue(ch);
        // Object data is stricter than picture data: a character that is no digit ends the reading
        // with an error.
        if (v < 0)
            return rtf_ec_InvalidPicture;
        if (m_hexHigh)
            m_hexAcc = static_cast<unsigned char>(v << 4);
        else {
            m_hexAcc |= static_cast<unsigned char>(v);
            m_object->Data->Write(&m_hexAcc, 1);
        }
        m_hexHigh = !m_hexHigh;
        return rtf_ec_OK;
    }
    case rdsBmkStart:
        // Bytes past the limit are dropped and reading goes on, as in the other name and text
        // destinations.
        if (m_bookmarkName.Text.size() < MaxBookmarkName)
            m_bookmarkName.Text.push_back(static_cast<char>(ch));
        return rtf_ec_OK;
    case rdsFldInst:
        if (m_state.FieldCode.Text.size() < MaxFieldCode)
            m_state.FieldCode.Text.push_back(static_cast<char>(ch));
        return rtf_ec_OK;
    case rdsPNTextAfter:
    case rdsPNTextBefore:
        // The marker exists only after idestPN, so its absence is no error.
        if (m_marker) {
            std::string& text = m_state.Destination == rdsPNTextAfter ? m_marker->TextAfter : m_marker->TextBefore;
            if (text.size() < 256)
                text.push_back(static_cast<char>(ch));
        }
        return rtf_ec_OK;
    case rdsListName:
        if (!m_listTable.empty() && m_listTable.back().Name.size() < 256)
            m_listTable.back().Name.push_back(static_cast<char>(ch));
        return rtf_ec_OK;
    case rdsLevelText:
        // The first byte collected is the length of the text, which FinishLevelText needs, so it
        // is stored like the others.
        if (m_levelText.Text.size() < MaxLevelText)
            m_levelText.Text.push_back(static_cast<char>(ch));
        return rtf_ec_OK;
    case rdsLevelNumbers:
        if (!m_listTable.empty() && !m_listTable.back().Levels.empty()
            && m_listTable.back().Levels.back().Numbers.size() < 256)
            m_listTable.back().Levels.back().Numbers.push_back(static_cast<char>(ch));
        return rtf_ec_OK;
    default:
        return rtf_ec_OK;
    }
}

// The wide counterpart of the rdsNorm case in ParseChar: it syncs the table levels, then adds the
// character to m_pendingTextW.
int TRVRTFReader::ParseWideChar(char16_t ch)
{
    int result = SyncTableLevels(true);
    if (result != rtf_ec_OK)
        return result;
    // Narrow text that came earlier must go out first to keep the order, and the flag again marks
    // the split as one without a change of formatting.
    if (!m_pendingText.empty()) {
        result = OutputText(rtf_ts_ContinuePara);
        if (result != rtf_ec_OK)
            return result;
        m_textContinuesRun = true;
    }
    // A zero is replaced so that it cannot end the text early for the host. Without a handler the
    // character is dropped, as nobody could receive it.
    if (OnNewUnicodeText)
        m_pendingTextW.push_back(ch == 0 ? u'?' : ch);
    return rtf_ec_OK;
}

// Handles a Unicode character given by number. RTF writes the number as a signed 16-bit value, so
// -3913 becomes 65536 - 3913 = 61623, which is U+F0B7. The replacement characters that follow it
// are skipped through m_skipCount where the character itself is used.
int TRVRTFReader::DoUnicode(int param)
{
    const char16_t ch = static_cast<char16_t>(static_cast<std::uint16_t>(param));
    const int k = m_ucSkip;
    switch (m_state.Destination) {
    case rdsNorm:
        // Without a Unicode handler m_skipCount is not set, so the replacement characters are read
        // as ordinary text and stand for this one.
        if (!OnNewUnicodeText)
            return rtf_ec_OK;
        m_skipCount = k;
        return ParseWideChar(ch);
    case rdsPNTextAfter:
    case rdsPNTextBefore: {
        if (!m_marker)
            return rtf_ec_OK;
        std::string& text = m_state.Destination == rdsPNTextAfter ? m_marker->TextAfter : m_marker->TextBefore;
        const int fontIndex = m_marker->FontIndex;
        const bool symbol = fontIndex >= 0 && fontIndex < static_cast<int>(m_fonts.size())
            && Upper(m_fonts[fontIndex].Name) == "SYMBOL";
        // Symbol fonts have their glyphs at U+F000 to U+F0FF. The low byte is the character in the
        // font, so U+F0B7 is stored as 0xB7; a code page conversion would lose it.
        if (symbol && ch >= 0xF000 && ch <= 0xF0FF) {
            m_skipCount = k;
            text.push_back(static_cast<char>(ch & 0xFF));
        } else if (k > 0) {
            m_skipCount = k;
            text += WideToAnsi(std::u16string_view(&ch, 1));
        }
        return rtf_ec_OK;
    }
    case rdsLevelText:
        m_skipCount = k;
        // Bytes in a level text are in the code page of the level's font, not in that of the
        // current text.
        if (!m_listTable.empty() && !m_listTable.back().Levels.empty())
            AddWideChar(m_levelText, ch, MaxLevelText, MarkerTextCodePage(m_listTable.back().Levels.back()));
        return rtf_ec_OK;
    case rdsFldInst:
    case rdsBmkStart:
        // An address or a name may hold characters the code page lacks: its UTF-16 text keeps
        // them.
        m_skipCount = k;
        if (m_state.Destination == rdsFldInst)
            AddWideChar(m_state.FieldCode, ch, MaxFieldCode, TextCodePage());
        else
            AddWideChar(m_bookmarkName, ch, MaxBookmarkName, TextCodePage());
        return rtf_ec_OK;
    default:
        // The other destinations store bytes, so the character is converted and passed to
        // ParseChar as if it had stood in the file.
        if (k > 0) {
            m_skipCount = k;
            for (char c : WideToAnsi(std::u16string_view(&ch, 1))) {
                const int result = ParseChar(static_cast<unsigned char>(c));
                if (result != rtf_ec_OK)
                    return result;
            }
        }
        return rtf_ec_OK;
    }
}

// Reads a run of hexadecimal digits into m_picture, which must not be null. first is the byte
// already read. The half-byte state is in members, so a digit without its partner at the end of
// one run is completed by the next run or by ParseChar.
int TRVRTFReader::ReadPictureData(unsigned char first)
{
    // Hexadecimal picture data is packed here, outside the keyword loop, through a staging buffer.
    std::string staging;
    staging.reserve(65536);
    int ch = first;
    // Writes what is collected so far. clear keeps the reserved memory, so the buffer is not
    // allocated anew for each block.
    auto flush = [&] {
        if (!staging.empty()) {
            m_picture->Data->Write(staging.data(), static_cast<std::int64_t>(staging.size()));
            staging.clear();
        }
    };
    while (true) {
        const int v = HexValue(ch);
        if (v >= 0) {
            if (m_hexHigh)
                m_hexAcc = static_cast<unsigned char>(v << 4);
            else {
                m_hexAcc |= static_cast<unsigned char>(v);
                staging.push_back(static_cast<char>(m_hexAcc));
                // Writing at the reserved size keeps the buffer from growing, however large the
                // picture is.
                if (staging.size() >= 65536)
                    flush();
            }
            m_hexHigh = !m_hexHigh;
        } else if (ch != 13 && ch != 10) {
            // The byte ends the data and may be a brace or a backslash, so it goes back for the
            // keyword loop. Line ends inside the data are passed over instead.
            PushBack();
            break;
        }
        // A negative value is the end of the input. There is nothing to push back, and what was
        // collected is still written below.
        ch = ReadByte();
        if (ch < 0)
            break;
    }
    flush();
    return rtf_ec_OK;
}

// --- text output --------------------------------------------------------------------------------

int TRVRTFReader::OutputText(TRVRTFPosition breakPos)
{
    // m_position tells how the next item joins what came before, and breakPos how the one after it
    // will. With nothing pending, a first break is only noted. A second one finds m_position
    // already set and goes on, so an empty text is delivered and makes the empty paragraph.
    // m_forceFlush goes on in both cases.
    if (m_pendingText.empty() && m_pendingTextW.empty() && !m_forceFlush) {
        if (m_position == rtf_ts_ContinuePara) {
            m_position = breakPos;
            m_breakMade = breakPos != rtf_ts_ContinuePara;
            return rtf_ec_OK;
        }
        if (breakPos == rtf_ts_ContinuePara)
            return rtf_ec_OK;
    }
    // Comes before the handler is called, so that the host finds the paragraph's properties
    // complete when it creates the item.
    FinishParagraph(m_state.ParaProps);
    // A page break that waits goes before text; an empty paragraph or line that a \par ends
    // stays in front of it.
    const bool empty = m_pendingText.empty() && m_pendingTextW.empty();
    // Raised between finishing the paragraph and delivering its text, so the break stands in front
    // of that text.
    if (!empty)
        if (const int result = RaiseWaitingPageBreak(); result != rtf_ec_OK)
            return result;
    try {
        if (!m_pendingTextW.empty()) {
            if (OnNewUnicodeText)
                OnNewUnicodeText(*this, m_pendingTextW, m_position);
        } else if (OnNewText) {
            // The bytes of these two charsets are replaced before delivery. Those below 0x80 need
            // no change, and 0x80 itself uses entry 0 of the table.
            const int charset = CurrentCharset();
            if (charset == 254 || charset == 77) {
                const unsigned char* table = charset == 254 ? Charset254ToAnsi : Charset77ToAnsi;
                for (char& c : m_pendingText)
                    if (static_cast<unsigned char>(c) >= 0x80)
                        c = static_cast<char>(table[static_cast<unsigned char>(c) - 0x80]);
            }
            OnNewText(*this, m_pendingText, m_position);
        } else if (OnNewUnicodeText && m_pendingText.empty())
            OnNewUnicodeText(*this, std::u16string(), m_position);
    } catch (const std::exception&) {
        return rtf_ec_Aborted;
    }
    // Reached only after a successful delivery; if the handler throws, the buffers stay as they
    // were. The new position is set last, since the handler needed the old one.
    m_textContinuesRun = false;
    m_pendingText.clear();
    m_pendingTextW.clear();
    m_position = breakPos;
    m_breakMade = breakPos != rtf_ts_ContinuePara;
    // Uses the value taken before the buffers were cleared: an empty paragraph has gone out by
    // now, and the page break that waited follows it.
    return empty ? RaiseWaitingPageBreak() : rtf_ec_OK;
}

// Used before an item that is not text. The table levels are brought into line first, then the
// pending text goes out with rtf_ts_ContinuePara, so no paragraph break is added.
int TRVRTFReader::FlushAndSync(bool allowClosing)
{
    int result = SyncTableLevels(allowClosing);
    if (result == rtf_ec_OK)
        result = OutputText(rtf_ts_ContinuePara);
    return result;
}

int TRVRTFReader::SyncTableLevels(bool allowClosing)
{
    const TRVRTFParaProperties& para = m_state.ParaProps;
    // Outside a table the nesting level has no meaning and the depth is 0. From depth 0, a
    // paragraph at level 2 raises two table starts, and the next one outside tables raises two
    // ends.
    const int target = para.InTable ? para.NestingLevel : 0;
    while (m_tableLevel < target) {
        bool processed = true;
        const int result = RaiseTable(rvf_tbl_TableStart, processed);
        if (result != rtf_ec_OK)
            return result;
        ++m_tableLevel;
    }
    // Tables are opened as needed, but closed only if the caller allows it and the paragraph is
    // not marked NoOverlap. Otherwise they stay open for a later call.
    if (allowClosing && !para.NoOverlap)
        while (m_tableLevel > target) {
            bool processed = true;
            const int result = RaiseTable(rvf_tbl_TableEnd, processed);
            if (result != rtf_ec_OK)
                return result;
            // The host did not close the table. The level stays counted, and leaving the loop is
            // needed, since the same request would otherwise be repeated without end.
            if (!processed)
                break;
            --m_tableLevel;
        }
    return rtf_ec_OK;
}

int TRVRTFReader::RaiseWaitingPageBreak()
{
    if (!m_pageBreakWaiting)
        return rtf_ec_OK;
    // Cleared before the handler runs, so the break is raised once even if the handler causes more
    // output. It is dropped if there is no handler.
    m_pageBreakWaiting = false;
    if (OnRequiredPageBreak) {
        try {
            OnRequiredPageBreak(*this);
        } catch (const std::exception&) {
            return rtf_ec_Aborted;
        }
    }
    return rtf_ec_OK;
}

int TRVRTFReader::RaiseTable(TRVRTFTableEventKind kind, bool& processed)
{
    // The marker takes its formatting before the table event, while the character properties of
    // the current place still hold.
    UpdateMarker();
    if (kind == rvf_tbl_TableStart) {
        // A page break that waits goes before the table.
        if (const int result = RaiseWaitingPageBreak(); result != rtf_ec_OK)
            return result;
    }
    // A table's start and end and a row's or cell's end stand where a paragraph starts; a break
    // before them ends what came before, not a paragraph of the cell.
    m_breakMade = false;
    // Without a handler the event counts as accepted, so SyncTableLevels can go on counting levels
    // down.
    processed = true;
    if (OnTable) {
        try {
            OnTable(*this, kind, processed);
        } catch (const std::exception&) {
            return rtf_ec_Aborted;
        }
    }
    return rtf_ec_OK;
}

// Gives the paragraph's list marker the current character formatting, except what FixedProperties
// says the list sets itself. The host is told afterwards, also for a paragraph without a marker.
void TRVRTFReader::UpdateMarker()
{
    auto& para = m_state.ParaProps;
    if (para.Marker) {
        auto& marker = *para.Marker;
        const auto& chr = m_state.CharProps;
        if (!(marker.FixedProperties & rtfmp_Color))
            marker.Color = chr.Color;
        if (!(marker.FixedProperties & rtfmp_FontIndex))
            marker.FontIndex = ResolvedFontIndex(chr.FontIndex);
        if (!(marker.FixedProperties & rtfmp_Size))
            marker.FontSize = chr.Size;
        // Only these three styles are copied, whatever FixedProperties says. The others, such as
        // underline, keep the marker's own value.
        const qv::TFontStyles bits = qv::fsBold | qv::fsItalic | qv::fsStrikeOut;
        marker.FontStyles = (marker.FontStyles & ~bits) | (chr.FontStyles & bits);
    }
    if (OnUpdateMarker)
        OnUpdateMarker(*this);
}

// --- fields -------------------------------------------------------------------------------------

int TRVRTFReader::FieldInstructionEnd()
{
    // Acts on a complete field instruction: linked pictures, symbols and sequences are made here,
    // and other fields are left to their result. The upper-case copy serves to recognize the
    // keyword; arguments come from the original, because file names and number switches depend on
    // case.
    const std::string instruction = RTFFieldInstruction(m_state.FieldCode.Text);
    const std::string upper = Upper(instruction);
    // Linked pictures.
    if (OnNewPicture && (upper.rfind("INCLUDEPICTURE", 0) == 0 || upper.rfind("IMPORT", 0) == 0)) {
        size_t end = 0;
        std::string name = RTFFieldArgument(instruction, end, false);
        if (!name.empty()) {
            name = RTFJoinBasePath(BasePath, name);
            std::unique_ptr<TRVGraphic> graphic;
            bool invalid = false;
            bool loaded = LoadLinkedPicture(name, graphic, invalid);
            // The name is tried as written first, since a file may really contain such characters.
            // The decoded name is tried if that fails or gives an invalid graphic, and what the
            // first try gave is kept if the second loads nothing.
            if (!loaded || invalid) {
                const std::string decoded = DecodeURLEscapes(name, false);
                if (decoded != name) {
                    std::unique_ptr<TRVGraphic> second;
                    bool invalid2 = false;
                    if (LoadLinkedPicture(decoded, second, invalid2)) {
                        graphic = std::move(second);
                        invalid = invalid2;
                        loaded = true;
                        name = decoded;
                    }
                }
            }
            if (loaded && graphic) {
                // A valid picture is delivered at once. An invalid one waits, so that a picture
                // embedded in the field's result can be used in its place.
                if (!invalid) {
                    FinishParagraph(m_state.ParaProps);
                    const TRVRTFMixedText saved = m_state.FieldCode;
                    // Two saved states back is the text around the field: one group for the field,
                    // one for its instruction. The handler then sees the code of an enclosing
                    // field. With fewer saved states there is none, and the code is empty.
                    m_state.FieldCode = m_saved.size() >= 2 ? m_saved[m_saved.size() - 2].FieldCode : TRVRTFMixedText();
                    bool inserted = false;
                    const int result = DeliverPicture(nullptr, graphic, name, inserted);
                    m_state.FieldCode = saved;
                    if (result != rtf_ec_OK)
                        return result;
                    m_position = rtf_ts_ContinuePara;
                    // From here the rdsPict end drops a picture in the field's result, and the
                    // rdsField end does not deliver again.
                    m_fieldPictureInserted = true;
                } else {
                    m_fieldPicture = std::move(graphic);
                    m_fieldPictureName = name;
                }
            }
        }
    }
    // Symbols.
    if (upper.rfind("SYMBOL", 0) == 0 && instruction.size() > 7) {
        // Skips the keyword and the space behind it. SYMBOL 183 \f "Symbol" \s 10 leaves the code
        // 183, the font Symbol and the size 10.
        const std::string rest = instruction.substr(7);
        const size_t space = rest.find(' ');
        const std::string codeText = rest.substr(0, space);
        std::string fontName;
        const size_t f = rest.find("\\f ");
        if (f != std::string::npos) {
            // The font name is taken only from between two quotes. Otherwise it stays empty, and
            // the condition below rejects the symbol.
            const size_t q1 = rest.find('"', f + 3);
            const size_t q2 = q1 == std::string::npos ? q1 : rest.find('"', q1 + 1);
            if (q1 != std::string::npos && q2 != std::string::npos)
                fontName = rest.substr(q1 + 1, q2 - q1 - 1);
        }
        std::string sizeText;
        const size_t s = rest.find("\\s ");
        if (s != std::string::npos) {
            size_t b = s + 3;
            while (b < rest.size() && rest[b] == ' ')
                ++b;
            sizeText = rest.substr(b, rest.find(' ', b) == std::string::npos ? std::string::npos : rest.find(' ', b) - b);
        }
        // A code or size that is not a number leaves the field to its result.
        char* endCode = nullptr;
        // endCode stays null for an empty code, so it is tested before it is read. It must point
        // at the end of the text, which rejects a code such as 18x.
        const long code = codeText.empty() ? -1 : std::strtol(codeText.c_str(), &endCode, 10);
        double size = 0;
        bool sizeOk = false;
        if (!sizeText.empty()) {
            // "." is the decimal point whatever the locale of the process.
            const char* last = sizeText.data() + sizeText.size();
            const auto [end, error] = std::from_chars(sizeText.data(), last, size);
            sizeOk = error == std::errc() && end == last && size > 0 && size < 1638;
        }
        if (endCode && *endCode == '\0' && code > 0 && code <= 0xFFFF && !fontName.empty() && sizeOk) {
            // The symbol is put out through the normal text path, with font and size changed for
            // this one character. The earlier properties are kept for restoring.
            TRVRTFCharProperties saved = m_state.CharProps;
            const TRVRTFDestination savedDest = m_state.Destination;
            m_state.CharProps.FontNameOverride = fontName;
            m_state.CharProps.Size = RVRound(size);
            m_state.Destination = rdsNorm;
            int result = rtf_ec_OK;
            // A code below 256 is a byte in the symbol's font. A larger one can go only to the
            // Unicode handler, and nothing is put out without it.
            if (code < 256)
                result = ParseChar(static_cast<unsigned char>(code));
            else if (OnNewUnicodeText)
                result = ParseWideChar(static_cast<char16_t>(code));
            // Must come before the properties are restored: the character would otherwise wait and
            // be delivered with the formatting of the surrounding text.
            if (result == rtf_ec_OK)
                result = OutputText(rtf_ts_ContinuePara);
            m_state.Destination = savedDest;
            m_state.CharProps = saved;
            if (result != rtf_ec_OK)
                return result;
        }
    }
    // Sequences.
    if (upper.rfind("SEQ", 0) == 0 && (upper.size() == 3 || upper[3] == ' ')) {
        size_t end = 0;
        const std::string name = RTFFieldArgument(instruction, end, false);
        // What follows the name holds the switches. SEQ Figure \* roman \r 5 gives the name
        // Figure, lower-case roman numbers and a restart at 5.
        const std::string rest = instruction.substr(std::min(end, instruction.size()));
        TRVRTFSeqType type = rtf_seqDecimal;
        static const struct {
            const char* Switch;
            TRVRTFSeqType Type;
        } switches[] = {{"\\* alphabetic", rtf_seqLowerAlpha}, {"\\* ALPHABETIC", rtf_seqUpperAlpha},
            {"\\* roman", rtf_seqLowerRoman}, {"\\* ROMAN", rtf_seqUpperRoman}};
        // The search respects case, because case alone separates lower-case from upper-case
        // numbering. The first entry found wins, and without one the type stays decimal.
        for (const auto& sw : switches)
            if (rest.find(sw.Switch) != std::string::npos) {
                type = sw.Type;
                break;
            }
        bool reset = false;
        int startFrom = 0;
        if (const size_t r = rest.find("\\r "); r != std::string::npos) {
            size_t i = r + 3;
            while (i < rest.size() && rest[i] == ' ')
                ++i;
            long long value = 0;
            while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
                if (value < 1000000000)
                    value = value * 10 + (rest[i] - '0');
                reset = true;
                ++i;
            }
            startFrom = static_cast<int>(value);
        }
        if (OnNewSeq) {
            // The same steps as for a picture: settle the paragraph, raise the waiting page break,
            // then deliver at m_position.
            FinishParagraph(m_state.ParaProps);
            if (const int result = RaiseWaitingPageBreak(); result != rtf_ec_OK)
                return result;
            try {
                OnNewSeq(*this, m_position, name, type, reset, startFrom);
            } catch (const std::exception&) {
                return rtf_ec_Aborted;
            }
            m_position = rtf_ts_ContinuePara;
            // Tells idestFldRslt that the host numbers the sequence itself. Without a handler this
            // is not set, and the stored result appears as text.
            m_state.SkipFieldResult = true;
        }
    }
    return rtf_ec_OK;
}

// Returns true if a graphic was made, which may still be marked invalid by the host. Both outputs
// are reset first, so a failed try leaves no old graphic behind.
bool TRVRTFReader::LoadLinkedPicture(const std::string& name, std::unique_ptr<TRVGraphic>& graphic, bool& invalid)
{
    graphic.reset();
    invalid = false;
    // The host's loader comes first. If it gives no graphic, the local file is tried as well.
    if (OnImportPicture) {
        OnImportPicture(*this, name, graphic, invalid);
        if (graphic)
            return true;
    }
    // Without a loader of the host's, only a local regular file of bounded size is read, so that
    // a name in the document cannot make the read wait on a pipe or read a device without end.
    try {
        graphic = LoadPictureLocation(name);
    } catch (const std::exception&) {
        graphic.reset();
    }
    return graphic != nullptr;
}

// The one way to OnNewPicture, for embedded and linked pictures. picture is null for a linked
// file, and graphic is null when the data could not be read. Without a handler it reports success
// with inserted false.
int TRVRTFReader::DeliverPicture(TRVRTFPicture* picture, std::unique_ptr<TRVGraphic>& graphic,
    const std::string& fileName, bool& inserted)
{
    inserted = false;
    if (!OnNewPicture)
        return rtf_ec_OK;
    FinishParagraph(m_state.ParaProps);
    if (const int result = RaiseWaitingPageBreak(); result != rtf_ec_OK)
        return result;
    // The data has been written and perhaps read by now; the handler gets it from the start.
    if (picture)
        picture->Data->SetPosition(0);
    try {
        if (graphic && AfterImportGraphicHook)
            AfterImportGraphicHook(*graphic);
        OnNewPicture(*this, picture, graphic, m_position, fileName, inserted);
    } catch (const std::exception&) {
        return rtf_ec_Aborted;
    }
    // If the host did not insert the picture, the position stays, so a paragraph break before it
    // passes to the next item.
    if (inserted)
        m_position = rtf_ts_ContinuePara;
    return rtf_ec_OK;
}

// --- code pages ---------------------------------------------------------------------------------

void TRVRTFReader::AddWideChar(TRVRTFMixedText& text, char16_t ch, size_t limit, unsigned codePage) const
{
    // Text holds everything in narrow form, and Unicode holds the same up to byte UnicodeUpTo. For
    // ab followed by one wide character, ab is converted first, then the character is added; if
    // its narrow form is one byte, UnicodeUpTo becomes 3.
    if (text.Text.size() >= limit)
        return;
    text.Unicode += AnsiToWide(std::string_view(text.Text).substr(text.UnicodeUpTo), codePage);
    text.Unicode.push_back(ch);
    text.Text += WideToAnsi(std::u16string_view(&ch, 1));
    text.UnicodeUpTo = text.Text.size();
}

// Only the bytes after UnicodeUpTo need converting; the part before them is already in Unicode
// with the characters the code page lacks.
std::u16string TRVRTFReader::WideTextOf(const TRVRTFMixedText& text, unsigned codePage) const
{
    return text.Unicode + AnsiToWide(std::string_view(text.Text).substr(text.UnicodeUpTo), codePage);
}

std::u16string TRVRTFReader::FieldCodeW() const { return WideTextOf(m_state.FieldCode, TextCodePage()); }

unsigned TRVRTFReader::MarkerTextCodePage(const TRVRTFCustomMarkerProperties& marker) const
{
    // Without a valid font the document's code page is the best guess. The range test also
    // protects the access to m_fonts below.
    if (marker.FontIndex < 0 || marker.FontIndex >= static_cast<int>(m_fonts.size()))
        return m_codePage;
    const int charset = m_fonts[marker.FontIndex].Charset;
    // A symbol font's bytes are single glyphs, whatever the document's code page.
    if (charset == qv::SYMBOL_CHARSET)
        return 1252;
    // A charset that has no code page of its own gives 0, and the document's code page is used.
    const TRVCodePage codePage = CharsetToCodePage(charset);
    return codePage ? codePage : m_codePage;
}

int TRVRTFReader::EndListPicture()
{
    // Taken out first, so m_picture is free for the next picture even if this one is dropped
    // because the list is full.
    std::unique_ptr<TRVRTFPicture> picture = std::move(m_picture);
    if (!picture || m_listPictures.size() >= static_cast<size_t>(RTFMaxTableEntries))
        return rtf_ec_OK;
    std::unique_ptr<TRVGraphic> graphic;
    try {
        RTFMakePictureGraphic(*picture, graphic, PixelsPerInch, ExtractMetafileBitmaps);
    } catch (const std::exception&) {
        // Data that makes no picture: the level that names it shows no picture.
        graphic.reset();
    }
    // An unreadable picture is stored as a null entry, so the pictures after it keep their index.
    m_listPictures.push_back(std::move(graphic));
    return rtf_ec_OK;
}

// Cuts the collected level text to the length its first byte gives and stores it in the last
// level. The member is emptied first, so a level without a text does not get the one before it.
void TRVRTFReader::FinishLevelText()
{
    TRVRTFMixedText text = std::move(m_levelText);
    m_levelText = TRVRTFMixedText();
    if (m_listTable.empty() || m_listTable.back().Levels.empty() || text.Text.empty())
        return;
    auto& level = m_listTable.back().Levels.back();
    const unsigned codePage = MarkerTextCodePage(level);
    // The length byte counts characters: the bytes of a double-byte character are one.
    const size_t count = static_cast<unsigned char>(text.Text[0]);
    // Starts behind the length byte. With a length of 2, a double-byte character and a point move
    // end from 1 to 3 and then to 4; a semicolon after them is left out. A lead byte at the very
    // end counts as one, so end stays within the text.
    size_t end = 1;
    for (size_t n = 0; n < count && end < text.Text.size(); ++n)
        end += end + 1 < text.Text.size() && qv::IsDBCSLeadByte(static_cast<unsigned char>(text.Text[end]), codePage)
            ? 2
            : 1;
    level.Text = text.Text.substr(0, end);
    level.TextW.clear();
    // The wide text is set only if a Unicode character occurred, so an empty TextW means that Text
    // says it all. Its first unit is the length as well: a 2 there keeps 3 units, and the min
    // keeps resize from adding any.
    if (!text.Unicode.empty()) {
        level.TextW = WideTextOf(text, codePage);
        level.TextW.resize(std::min<size_t>(level.TextW.size(), static_cast<size_t>(level.TextW[0]) + 1u));
    }
}

// Converts bytes to UTF-16, with code page 0 in place of one that is not supported.
std::u16string TRVRTFReader::AnsiToWide(std::string_view text, unsigned codePage)
{
    if (text.empty())
        return {};
    unsigned cp = codePage;
    if (cp != 0 && !qv::IsCodePageSupported(cp))
        cp = 0;
    std::u16string result = qv::CodePageToUtf16(text, cp);
    // Nothing returned for a text that is not empty means the conversion failed. A question mark
    // per byte keeps the text from vanishing.
    if (result.empty())
        result.assign(text.size(), u'?');
    return result;
}

// The reverse, using the document's code page. One character may give more than one byte, so
// callers treat the result as a string.
std::string TRVRTFReader::WideToAnsi(std::u16string_view text) const
{
    if (text.empty())
        return {};
    unsigned cp = m_codePage;
    if (cp != 0 && !qv::IsCodePageSupported(cp))
        cp = 0;
    std::string result = qv::Utf16ToCodePage(text, cp);
    if (result.empty())
        result.assign(text.size(), '?');
    return result;
}
