// What the RTF property keywords do to the group state, the current table row and the document
// tables, and the finishing of paragraph and row records before a builder reads them.
#include "richtext/io/RVRTF.h"

#include "richtext/core/RVClasses.h"
#include "richtext/core/RVFuncs.h"
#include "richtext/core/RVUni.h"
#include "richtext/io/RVRTF_Codes.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Bounds of what an RTF file may ask for; beyond them the keyword's effect is clipped.
constexpr int MaxTableNesting = 32;
// The count includes the open cell that ipropCellX adds for the next definition and FinishRow
// removes, so a row that reaches the limit is left with 255 finished cells.
constexpr int MaxCellsPerRow = 256;
// As with cells, the count takes in the open entry at the end of the tab list, the one that
// collects the kind and leader of a tab whose position has not been read yet.
constexpr int MaxTabs = 256;
// Levels count from 0, so the paragraph's level is clamped to 0..8; a request for level 12 gives
// 8.
constexpr int MaxListLevels = 9;
// In points, applied after the half-points of the file are halved.
constexpr int MaxFontSize = 1638;
// The widest space between the lines of a border, in pixels.
constexpr int MaxBorderInnerWidth = 1000;

// \highlightN with fixed colours (0x00BBGGRR).
qv::TColor HighlightColor(int n)
{
    // The table is indexed by n - 1 and its bytes run blue, green, red: n = 2 gives 0xFF0000,
    // which is blue, and n = 6 gives 0x0000FF, red. A number outside 1..16, 0 included, gives
    // clNone, which takes the highlight away.
    static const qv::TColor colors[] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0x00FFFF,
        0xFFFFFF, 0x800000, 0x808000, 0x008000, 0x800080, 0x000080, 0x008080, 0x808080, 0xC0C0C0};
    return n >= 1 && n <= 16 ? colors[n - 1] : qv::clNone;
}

// Changes the given bit alone, so one style can be switched off while the others stay: clearing
// fsBold in bold italic text leaves fsItalic set.
void SetStyleBit(qv::TFontStyles& styles, qv::TFontStyles bit, bool on)
{
    if (on)
        styles |= bit;
    else
        styles &= ~bit;
}

// Font sizes come in half-points: 24 becomes 12. The clamp turns a negative size into 0, and 4000,
// which would be 2000 points, into 1638.
int HalfPointsToPoints(int halfPoints) { return std::clamp(RVRound(halfPoints / 2.0), 0, MaxFontSize); }

// A shaded colour: background and pattern mixed by the shading in hundredths of a percent.
qv::TColor BlendShading(qv::TColor back, qv::TColor pattern, int shading)
{
    // clNone is a marker and not a colour that could be mixed, so a missing background or pattern
    // counts as white. ColorToRGB comes first because the channels can be taken apart only from a
    // real RGB value.
    const qv::TColor b = qv::ColorToRGB(back == qv::clNone ? qv::clWhite : back);
    const qv::TColor f = qv::ColorToRGB(pattern == qv::clNone ? qv::clWhite : pattern);
    // The sum below needs s within 0..10000, or a channel could leave 0..255. Being long long, s
    // also makes the products 64-bit.
    const long long s = std::clamp(shading, 0, 10000);
    // At 0 the background comes out unchanged, at 10000 the pattern colour. White under black at
    // 2500 gives (255 * 7500 + 0 * 2500) / 10000 = 191 in each channel, the fraction being cut
    // off.
    auto mix = [&](int bc, int fc) { return static_cast<int>((bc * (10000 - s) + fc * s) / 10000); };
    return qv::RGB(mix(qv::GetRValue(b), qv::GetRValue(f)), mix(qv::GetGValue(b), qv::GetGValue(f)),
        mix(qv::GetBValue(b), qv::GetBValue(f)));
}

// Translates the number format of a list level into the marker's own numbering type. A format
// without a case of its own, 0 among them, becomes type 1, so the result stays within 1..7.
int ListNumberType(int levelNfc)
{
    switch (levelNfc) {
    case 1:
        return 5;
    case 2:
        return 4;
    case 3:
        return 3;
    case 4:
        return 2;
    case 23:
        return 6;
    case 255:
        return 7;
    default:
        return 1;
    }
}

}

// --- lookups ------------------------------------------------------------------------------------

int TRVRTFReader::IndexOfFontNumber(int number) const
{
    // Font numbers are whatever the file chose and need not match positions, hence the search. If
    // a number occurs twice, the first entry wins.
    for (size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i].Number == number)
            return static_cast<int>(i);
    return -1;
}

int TRVRTFReader::FontIndexOf(int number) const
{
    // A number the table lacks stands for the default font. Without that one too the text has no
    // font of the table: the first entry is just another font, a Symbol font as likely as any.
    const int index = IndexOfFontNumber(number);
    return index >= 0 ? index : m_defFontIndex;
}

// A negative index means that no font was chosen. The default put in its place may itself be -1,
// when the table lacks the default font too, so the result still needs a range check, as
// CurrentFont makes.
int TRVRTFReader::ResolvedFontIndex(int index) const
{
    return index >= 0 ? index : m_defFontIndex;
}

// The pointer leads into m_fonts: don't keep it across a keyword that adds a font, since growth
// may move the entries. Null means that neither the chosen font nor the default one is in the
// table.
const TRVRTFFont* TRVRTFReader::CurrentFont() const
{
    const int index = ResolvedFontIndex(m_state.CharProps.FontIndex);
    if (index < 0 || index >= static_cast<int>(m_fonts.size()))
        return nullptr;
    return &m_fonts[index];
}

int TRVRTFReader::CurrentCharset() const
{
    const TRVRTFFont* font = CurrentFont();
    // Without a font the answer is 1, the Windows default charset, which is also what a new font
    // table entry starts with until its charset keyword is read.
    return font ? font->Charset : 1;
}

unsigned TRVRTFReader::TextCodePage() const
{
    // Picks the code page for the 8-bit text of the current font. The two charsets tested first
    // are read as 1252 whatever the document says, and 77 is also what ipropFontCharset stores for
    // a value outside 0..255.
    const int charset = CurrentCharset();
    if (charset == 254 || charset == 77)
        return 1252;
    // Symbol fonts get 0 and not the document's code page: their bytes select glyphs and are not
    // letters of a language.
    if (charset == qv::SYMBOL_CHARSET)
        return 0;
    // A charset that has no code page of its own yields 0 here and falls back to the one the
    // document declared.
    const TRVCodePage codePage = CharsetToCodePage(charset);
    return codePage ? codePage : m_codePage;
}

// Callers that pass the present colour as `fallback` leave a property as it was when the index is
// outside the table. `found` is for those that must do more on success, such as setting a flag; it
// may be null.
qv::TColor TRVRTFReader::ColorAt(int index, qv::TColor fallback, bool* found) const
{
    const bool ok = index >= 0 && index < static_cast<int>(m_colors.size());
    if (found)
        *found = ok;
    return ok ? m_colors[index] : fallback;
}

TRVRTFBorderSide* TRVRTFReader::CurrentBorderSide()
{
    // The side keywords set BorderTarget, and the style, width and colour keywords that follow
    // come here to find what they describe. The pointer leads into the paragraph, row or cell
    // record, so use it before another keyword changes that record.
    switch (m_state.BorderTarget) {
    case 1: {
        auto& para = m_state.ParaProps;
        if (!para.Border)
            para.Border.emplace();
        return &para.Border->GetSide(para.CurBorderSide);
    }
    case 2: {
        auto& row = m_state.MutableRow();
        return &row.Border.GetSide(row.CurBorderSide);
    }
    case 3: {
        auto& cell = m_state.MutableRow().LastCell();
        return &cell.Border.GetSide(cell.CurBorderSide);
    }
    // Target 0 is set by ipropCharBorder. With null returned, the border keywords after it change
    // nothing, and the paragraph's or cell's border is not overwritten by that of the characters.
    default:
        return nullptr;
    }
}

TRVRTFTab& TRVRTFReader::LastTab(TRVRTFParaProperties& props)
{
    // The last entry is the open tab, still waiting for its position. The list starts with one
    // such entry, so a kind or leader that comes before the first position has somewhere to go.
    if (!props.Tabs || props.Tabs->empty())
        props.Tabs.emplace(1);
    return props.Tabs->back();
}

TRVRTFMarkerProperties* TRVRTFReader::CurrentMarkerTarget()
{
    // Numbering keywords have two possible targets: the marker of the paragraph being read, or, in
    // rdsPNSecLvl, the section's default for one level.
    if (m_state.Destination == rdsPN || m_state.Destination == rdsPNTextAfter
        || m_state.Destination == rdsPNTextBefore)
        return m_marker ? &*m_marker : nullptr;
    if (m_state.Destination == rdsPNSecLvl) {
        // The 11 defaults are made on first use. Levels count from 1, so level 11 is entry 10. The
        // level was stored unchecked by ipropPNSecLvl, which makes the range test here the one
        // that guards the index.
        auto& defaults = m_state.SectProps.DefMarkerPropsList;
        if (!defaults)
            defaults.emplace(11);
        if (m_pnSecLevel < 1 || m_pnSecLevel > 11)
            return nullptr;
        return &(*defaults)[m_pnSecLevel - 1];
    }
    return nullptr;
}

// --- finishing records --------------------------------------------------------------------------

void TRVRTFReader::FinishParagraph(TRVRTFParaProperties& props)
{
    // Colour, pattern and shading may come in any order, so they are mixed here, once the
    // paragraph's keywords are in. Setting Shading to 0 keeps a second call from mixing the result
    // again.
    if (props.Shading != 0) {
        props.Color = BlendShading(props.Color, props.ForeColor, props.Shading);
        props.Shading = 0;
    }
    // The last entry is the open tab that never got a position, so it is dropped. TabsFinished
    // matters because the same properties can be finished more than once, for instance at a note
    // mark in the middle of a paragraph; without it a second call would remove a real tab.
    if (props.Tabs && !props.TabsFinished) {
        auto& tabs = *props.Tabs;
        if (!tabs.empty())
            tabs.pop_back();
        // Going backwards keeps the indexes still to be visited valid after an erase.
        for (int i = static_cast<int>(tabs.size()) - 1; i >= 0; --i)
            if (tabs[i].IsListTab) {
                // A list tab belongs to the marker and leaves the ordinary tabs. With several of
                // them, the one nearest the start is written last and stays: list tabs at 360 and
                // 720 leave 360.
                props.ListTabPosition = tabs[i].Position;
                tabs.erase(tabs.begin() + i);
            }
    }
    props.TabsFinished = true;
}

void TRVRTFReader::FinishRow(TRVRTFRowProperties& row)
{
    // Each \cellx opens an entry for the next cell, so after the last one an entry is left over
    // that describes no cell. Three \cellx make four entries, and three remain here.
    if (row.LastCellPending && !row.Cells.empty())
        row.Cells.pop_back();
    if (row.ShadingPending)
        for (auto& cell : row.Cells)
            if (cell.Shading != 0) {
                cell.Color = BlendShading(cell.Color, cell.ForeColor, cell.Shading);
                cell.Shading = 0;
            }
    // With the flag cleared, another \row that reuses this definition without a new \trowd does
    // not lose its last real cell.
    row.LastCellPending = false;
    row.ShadingPending = false;
}

// --- properties ---------------------------------------------------------------------------------

const TRVRTFParaProperties* TRVRTFReader::TableParagraph(int level) const
{
    // Null stands both for a level beyond the list and for one that was skipped when the list
    // grew. The pointer leads into the list, so it must not be kept across KeepTableParagraph,
    // which may resize it.
    if (level < 0 || level >= static_cast<int>(m_tableParagraphs.size()) || !m_tableParagraphs[level])
        return nullptr;
    return &*m_tableParagraphs[level];
}

void TRVRTFReader::KeepTableParagraph()
{
    // Paragraph properties met in other destinations, such as a style's definition, say nothing
    // about the paragraphs of the text and must not replace a kept one.
    if (m_state.Destination != rdsNorm)
        return;
    const TRVRTFParaProperties& para = m_state.ParaProps;
    // Level 0 holds the paragraph outside tables, whatever NestingLevel says. If the first one
    // kept is at level 2, the list grows to three entries, with 0 and 1 left empty.
    const size_t level = static_cast<size_t>(para.InTable ? para.NestingLevel : 0);
    if (level >= m_tableParagraphs.size())
        m_tableParagraphs.resize(level + 1);
    m_tableParagraphs[level] = para;
}

int TRVRTFReader::ResetProperties(int code)
{
    switch (code) {
    case ipropPard:
        // Has to come before the reset, which wipes the table flag and the nesting level that tell
        // where the paragraph is kept.
        KeepTableParagraph();
        m_state.ParaProps.Reset();
        return rtf_ec_OK;
    case ipropPlain:
        // The character properties restart with the document's default language, so \deflang has
        // to be read before a \plain for it to count there.
        m_state.CharProps.Reset(m_state.DefLanguage);
        return rtf_ec_OK;
    case ipropSectd:
        m_state.SectProps.Reset();
        // The header and footer distances are members of the reader and not of SectProps, so its
        // Reset does not reach them. 720 twips are half an inch.
        m_headerYTw = 720;
        m_footerYTw = 720;
        return rtf_ec_OK;
    case ipropTrowd:
        KeepTableParagraph();
        // A new record is made and the old one is not cleared, because the pointer is shared:
        // whoever still holds the former row keeps its definition intact.
        m_state.RowProps = std::make_shared<TRVRTFRowProperties>();
        m_state.BorderTarget = 1;
        return rtf_ec_OK;
    default:
        return rtf_ec_BadTable;
    }
}

// Properties inside the destinations that give them their own meaning; `handled` tells whether
// the destination took the keyword.
int TRVRTFReader::ApplyDestinationProperty(int code, int param, bool& handled)
{
    // Starts as true, and the default case alone takes it back. A destination with a case here
    // therefore swallows the keywords it does not know, and they cannot leak into the paragraph or
    // character properties of the text around it.
    handled = true;
    switch (m_state.Destination) {
    case rdsSkip:
    case rdsListTable:
    case rdsListPicture:
    case rdsListOverrideTable:
        return rtf_ec_OK;
    case rdsColorTable: {
        if (m_colors.empty())
            return rtf_ec_OK;
        qv::TColor& last = m_colors.back();
        int shift;
        switch (code) {
        case ipropRed:
            shift = 0;
            break;
        case ipropGreen:
            shift = 8;
            break;
        case ipropBlue:
            shift = 16;
            break;
        default:
            return rtf_ec_OK;
        }
        // clWindowText marks an entry for which no component has been read. It must become 0
        // before the first component is added, or its own bits would mix into the colour. An entry
        // that gets no component keeps the marker and means the automatic colour.
        if (last == qv::clWindowText)
            last = 0;
        // Components are joined by OR, each in its own byte: red 255 gives 0x0000FF, then green
        // 128 gives 0x0080FF. The mask keeps a value above 255 out of the neighbouring byte; 256
        // counts as 0.
        last |= (param & 0xFF) << shift;
        return rtf_ec_OK;
    }
    case rdsStyleSheetEntry: {
        if (m_styleSheet.empty())
            return rtf_ec_OK;
        auto& entry = m_styleSheet.back();
        // Finds entries read so far, including the one being defined. A style that refers to a
        // later one gets -1.
        auto findEntry = [&](int number) {
            for (size_t i = 0; i < m_styleSheet.size(); ++i)
                if (m_styleSheet[i].Number == number)
                    return static_cast<int>(i);
            return -1;
        };
        switch (code) {
        case ipropStyleNo:
            entry.Number = param;
            entry.StyleType = 1;
            break;
        case ipropCharStyleNo:
            entry.Number = param;
            entry.StyleType = 0;
            break;
        case ipropSectStyleNo:
            entry.Number = param;
            entry.StyleType = 2;
            break;
        case ipropBasedOn:
            entry.BasedOn = findEntry(param);
            break;
        case ipropNext: {
            // Unlike BasedOn, which becomes -1 when the number is unknown, Next keeps the value it
            // had.
            const int next = findEntry(param);
            if (next >= 0)
                entry.Next = next;
            break;
        }
        case ipropAdditive:
            entry.Additive = true;
            break;
        case ipropStyleHidden:
            entry.Hidden = true;
            break;
        default:
            break;
        }
        return rtf_ec_OK;
    }
    case rdsPict: {
        TRVRTFPicture* pic = m_picture.get();
        switch (code) {
        case ipropPicW:
            if (pic)
                pic->PicW = param;
            break;
        case ipropPicH:
            if (pic)
                pic->PicH = param;
            break;
        case ipropPicWGoal:
            if (pic)
                pic->PicWGoalTw = param;
            break;
        case ipropPicHGoal:
            if (pic)
                pic->PicHGoalTw = param;
            break;
        case ipropPicScaleX:
            if (pic)
                pic->PicScaleX = param;
            break;
        case ipropPicScaleY:
            if (pic)
                pic->PicScaleY = param;
            break;
        case ipropWBMWidthBytes:
            if (pic)
                pic->WBMWidthBytes = param;
            break;
        case ipropWBMBitsPixel:
            if (pic)
                pic->WBMBitsPixel = param;
            break;
        case ipropWBMPlanes:
            if (pic)
                pic->WBMPlanes = param;
            break;
        case ipropPicType:
            if (pic) {
                pic->PicType = param;
                // The size test keeps a repeated type keyword from writing zeros over picture data
                // that has already arrived.
                if (param == 6 && pic->Data->GetSize() < 14) {
                    // Room for the file header written when the picture is made.
                    static const char zeros[14] = {};
                    pic->Data->SetPosition(0);
                    pic->Data->Write(zeros, 14);
                }
            }
            break;
        case ipropWMetafile:
            if (pic) {
                pic->PicType = 5;
                // Windows mapping modes run from 1 to 8; a value outside that range becomes 1,
                // MM_TEXT.
                pic->MappingMode = param >= 2 && param <= 8 ? param : 1;
            }
            break;
        case ipropPicBmp:
            if (pic)
                pic->PicBmp = param != 0;
            break;
        default:
            break;
        }
        return rtf_ec_OK;
    }
    case rdsObject:
    case rdsObjData: {
        TRVRTFObject* obj = m_object.get();
        if (!obj)
            return rtf_ec_OK;
        if (code == ipropObjType)
            obj->ObjType = param;
        else if (code == ipropObjWidth)
            obj->Width = param;
        else if (code == ipropObjHeight)
            obj->Height = param;
        return rtf_ec_OK;
    }
    case rdsPN:
    case rdsPNSecLvl:
    case rdsPNTextAfter:
    case rdsPNTextBefore: {
        TRVRTFMarkerProperties* marker = CurrentMarkerTarget();
        if (!marker)
            return rtf_ec_OK;
        switch (code) {
        case ipropPNLevel: {
            // A level outside 1..11 is ignored.
            if (param < 1 || param > 11)
                break;
            const auto& defaults = m_state.SectProps.DefMarkerPropsList;
            // In rdsPNSecLvl the marker is itself an entry of the defaults, so just the marker of
            // a paragraph is filled from them. The test of param above keeps the index within
            // 0..10.
            if (defaults && m_state.Destination != rdsPNSecLvl) {
                const std::uint8_t fixed = marker->FixedProperties;
                *marker = (*defaults)[param - 1];
                marker->FixedProperties = fixed;
            }
            marker->Level = param;
            break;
        }
        case ipropPNHang:
            marker->Hanging = param != 0;
            break;
        case ipropPNNumType:
            marker->NumberType = param;
            break;
        case ipropPNBold:
            SetStyleBit(marker->FontStyles, qv::fsBold, param != 0);
            break;
        case ipropPNItalic:
            SetStyleBit(marker->FontStyles, qv::fsItalic, param != 0);
            break;
        case ipropPNUnderline:
            SetStyleBit(marker->FontStyles, qv::fsUnderline, param != 0);
            break;
        case ipropPNStrike:
            SetStyleBit(marker->FontStyles, qv::fsStrikeOut, param != 0);
            break;
        case ipropPNColor: {
            bool found = false;
            const qv::TColor color = ColorAt(param, marker->Color, &found);
            // The property counts as set only when the colour table has the index; otherwise
            // neither the colour nor its flag changes.
            if (found) {
                marker->Color = color;
                marker->FixedProperties |= rtfmp_Color;
            }
            break;
        }
        case ipropPNFont:
            marker->FontIndex = FontIndexOf(param);
            marker->FixedProperties |= rtfmp_FontIndex;
            break;
        case ipropPNFontSize:
            marker->FontSize = HalfPointsToPoints(param);
            marker->FixedProperties |= rtfmp_Size;
            break;
        case ipropPNIndent:
            marker->Indent = param;
            break;
        case ipropPNSpacing:
            marker->Spacing = param;
            break;
        case ipropPNAlign:
            marker->Alignment = param;
            break;
        case ipropPNStart:
            marker->Start = param;
            break;
        default:
            break;
        }
        return rtf_ec_OK;
    }
    case rdsList:
    case rdsListName:
        if (!m_listTable.empty()) {
            if (code == ipropListId)
                m_listTable.back().Id = param;
            else if (code == ipropListSimple)
                m_listTable.back().Simple = param != 0;
        }
        return rtf_ec_OK;
    case rdsListLevel:
    case rdsLevelText:
    case rdsLevelNumbers: {
        // Level keywords describe the level opened last in the list opened last. Without one they
        // are dropped, yet still count as handled.
        if (m_listTable.empty() || m_listTable.back().Levels.empty())
            return rtf_ec_OK;
        TRVRTFListLevel97& level = m_listTable.back().Levels.back();
        switch (code) {
        case ipropLevelStartAt:
            level.Start = param;
            break;
        case ipropLevelNumberType:
            level.NumberType = ListNumberType(param);
            break;
        case ipropLevelJustify:
            // The file's 1 and 2 trade places in the marker's alignment, and other values give 0.
            level.Alignment = param == 1 ? 2 : param == 2 ? 1 : 0;
            break;
        case ipropLevelOld:
            level.OldStyle = param != 0;
            break;
        case ipropLevelIndent:
            level.Indent = param;
            break;
        case ipropLevelSpace:
            level.Spacing = param;
            break;
        case ipropLevelFollow:
            level.Follow = param;
            break;
        case ipropLevelLegal:
            level.Legal = param != 0;
            break;
        case ipropLevelNoRestart:
            level.NoRestart = param != 0;
            break;
        case ipropLevelPicture:
            level.PictureIndex = param;
            break;
        case ipropFontSize:
            level.FontSize = HalfPointsToPoints(param);
            // Records that the level has a size of its own, whatever the number is.
            level.FontSizeDefined = true;
            break;
        case ipropTextColor: {
            bool found = false;
            const qv::TColor color = ColorAt(param, level.Color, &found);
            if (found)
                level.Color = color;
            break;
        }
        case ipropFont:
            level.FontIndex = FontIndexOf(param);
            break;
        case ipropAssocFont:
            // The associated font fills in when no font has been found for the level. Since
            // ipropFont assigns without a test, the main font wins in either order of the two
            // keywords.
            if (level.FontIndex < 0)
                level.FontIndex = FontIndexOf(param);
            break;
        case ipropLeftIndent:
            level.LeftIndent = param;
            break;
        case ipropFirstIndent:
            level.FirstIndent = param;
            break;
        case ipropTabPos:
            level.TabPosition = param;
            break;
        case ipropBold:
            SetStyleBit(level.FontStyles, qv::fsBold, param != 0);
            break;
        case ipropItalic:
            SetStyleBit(level.FontStyles, qv::fsItalic, param != 0);
            break;
        case ipropStrike:
            SetStyleBit(level.FontStyles, qv::fsStrikeOut, param != 0);
            break;
        case ipropUnderline:
            SetStyleBit(level.FontStyles, qv::fsUnderline, param != 0);
            break;
        default:
            break;
        }
        return rtf_ec_OK;
    }
    case rdsListOverride:
        if (!m_listOverrideTable.empty()) {
            auto& lo = m_listOverrideTable.back();
            if (code == ipropListId) {
                // The list is referred to by its Id, which is turned into a position in
                // m_listTable. The list table must therefore have been read first; an Id it lacks
                // leaves -1.
                lo.ListIndex = -1;
                for (size_t i = 0; i < m_listTable.size(); ++i)
                    if (m_listTable[i].Id == param) {
                        lo.ListIndex = static_cast<int>(i);
                        break;
                    }
            } else if (code == ipropListOverride)
                lo.Number = param;
            else if (code == ipropLOCount)
                lo.OverrideCount = param;
        }
        return rtf_ec_OK;
    case rdsLOLevel:
        if (!m_listOverrideTable.empty() && !m_listOverrideTable.back().Levels.empty()) {
            auto& level = m_listOverrideTable.back().Levels.back();
            if (code == ipropLevelStartAt)
                level.Start = param;
            else if (code == ipropLOStart)
                level.UseStart = param != 0;
        }
        return rtf_ec_OK;
    default:
        handled = false;
        return rtf_ec_OK;
    }
}

// A keyword passes three stages: the Unicode ones, then the open destination, then the switch for
// ordinary text. Results other than rtf_ec_OK come from flushing, table events and handlers, and
// must be passed on; a keyword without a case is ignored and gives rtf_ec_OK.
int TRVRTFReader::ApplyProperty(int code, int param)
{
    // Unicode escapes and their skip width act in every destination that is read.
    if (m_state.Destination != rdsSkip) {
        // Tested before the destinations, because those would swallow it as an unknown keyword and
        // a list's marker text or a style's name would lose its characters.
        if (code == ipropUnicode)
            return DoUnicode(param);
        if (code == ipropUnicodeSkip) {
            m_ucSkip = std::max(param, 0);
            return rtf_ec_OK;
        }
    }
    bool handled = false;
    const int destResult = ApplyDestinationProperty(code, param, handled);
    if (handled)
        return destResult;

    const bool inFontTable = m_state.Destination == rdsFontTable;
    TRVRTFCharProperties& chr = m_state.CharProps;
    TRVRTFParaProperties& para = m_state.ParaProps;
    switch (code) {
    case ipropBold:
        SetStyleBit(chr.FontStyles, qv::fsBold, param != 0);
        break;
    case ipropItalic:
        SetStyleBit(chr.FontStyles, qv::fsItalic, param != 0);
        break;
    case ipropStrike:
        SetStyleBit(chr.FontStyles, qv::fsStrikeOut, param != 0);
        break;
    case ipropUnderline:
        SetStyleBit(chr.FontStyles, qv::fsUnderline, param != 0);
        // Plain underline also drops a special line type set earlier, which would otherwise show
        // through.
        chr.UnderlineType = 0;
        break;
    case ipropUnderlineType:
        SetStyleBit(chr.FontStyles, qv::fsUnderline, param != 0);
        // Type 0 switches the underline off, and a type above 12 switches it on; both leave the
        // stored line type as it was.
        if (param > 0 && param <= 12)
            chr.UnderlineType = static_cast<std::uint8_t>(param);
        break;
    case ipropUnderlineColor:
        chr.UnderlineColor = ColorAt(param, chr.UnderlineColor);
        break;
    case ipropCaps:
        chr.StyleEx = param != 0 ? (chr.StyleEx | 1) : (chr.StyleEx & ~1);
        break;
    case ipropFontSize:
        chr.Size = HalfPointsToPoints(param);
        break;
    case ipropAssocBold:
    case ipropAssocItalic: {
        const qv::TFontStyles bit = code == ipropAssocBold ? qv::fsBold : qv::fsItalic;
        SetStyleBit(chr.AssocFontStyles, bit, param != 0);
        // Notes that the keyword was present, even when it switches the style off, so that "off"
        // can be told from "not given".
        chr.AssocGiven |= bit;
        break;
    }
    case ipropAssocFontSize:
        chr.AssocSize = HalfPointsToPoints(param);
        chr.AssocSizeGiven = true;
        break;
    case ipropCharDirection:
        chr.RightToLeft = param == 1;
        break;
    case ipropLanguage:
        chr.Language = param;
        break;
    case ipropDefLanguage:
        m_state.DefLanguage = param;
        break;
    case ipropTextColor:
        chr.Color = ColorAt(param, chr.Color);
        break;
    case ipropCharBackColor: {
        bool found = false;
        const qv::TColor color = ColorAt(param, chr.BackColor, &found);
        // An automatic colour as background means no background at all, not a fill in the colour
        // of window text. An index outside the table changes nothing.
        if (found)
            chr.BackColor = color == qv::clWindowText ? qv::clNone : color;
        break;
    }
    case ipropHighlight:
        // ConvertHighlight decides how the number is read: as one of the 16 fixed colours or as an
        // index of the colour table. With another setting the keyword has no effect.
        if (ConvertHighlight == rtf_hl_FixedColors)
            chr.BackColor = HighlightColor(param);
        else if (ConvertHighlight == rtf_hl_ColorTable) {
            bool found = false;
            const qv::TColor color = ColorAt(param, chr.BackColor, &found);
            if (found)
                chr.BackColor = color == qv::clWindowText ? qv::clNone : color;
        }
        break;
    case ipropParaBackColor:
        para.Color = ColorAt(param, para.Color);
        break;
    case ipropParaForeColor:
        para.ForeColor = ColorAt(param, para.ForeColor);
        break;
    case ipropParaShading:
        para.Shading = std::clamp(param, 0, 10000);
        break;
    case ipropLeftIndent:
        para.LeftIndent = param;
        break;
    case ipropRightIndent:
        para.RightIndent = param;
        break;
    case ipropFirstIndent:
        para.FirstIndent = param;
        break;
    case ipropSpaceBefore:
        para.SpaceBefore = param;
        break;
    case ipropSpaceAfter:
        para.SpaceAfter = param;
        break;
    case ipropLineSpacing:
        para.LineSpacing = param;
        break;
    case ipropLineSpacingMulti:
        para.LineSpacingMulti = param;
        break;
    case ipropAlignment:
        para.Alignment = param;
        break;
    case ipropKeep:
        para.KeepLinesTogether = param != 0;
        break;
    case ipropKeepN:
        para.KeepWithNext = param != 0;
        break;
    case ipropParaDirection:
        // Two flags hold three cases: 1 and 2 name a direction, and another value clears both,
        // leaving the direction unspecified.
        para.RightToLeft = param == 1;
        para.LeftToRight = param == 2;
        break;
    case ipropPixBorderInnerWidth:
        para.PixBorderInnerWidth = std::clamp(param, 0, MaxBorderInnerWidth);
        break;
    case ipropNoOverlap:
        para.NoOverlap = param != 0;
        break;
    case ipropPlain:
    case ipropPard:
    case ipropSectd:
    case ipropTrowd:
        return ResetProperties(code);
    case ipropCols:
        m_state.SectProps.ColumnCount = param;
        break;
    case ipropSectBreak:
        m_state.SectProps.SectionBreakType = param;
        break;
    case ipropPgnX:
        m_state.SectProps.PageNumberXTw = param;
        break;
    case ipropPgnY:
        m_state.SectProps.PageNumberYTw = param;
        break;
    case ipropPgnFormat:
        m_state.SectProps.PageNumberFormat = param;
        break;
    case ipropHeaderY:
        m_headerYTw = param;
        break;
    case ipropFooterY:
        m_footerYTw = param;
        break;
    case ipropPaperWidth:
        m_state.DocProps.PaperWidthTw = param;
        m_state.DocProps.PaperWidthGiven = true;
        break;
    case ipropPaperHeight:
        m_state.DocProps.PaperHeightTw = param;
        m_state.DocProps.PaperHeightGiven = true;
        break;
    case ipropMarginLeft:
        m_state.DocProps.LeftMarginTw = param;
        break;
    case ipropMarginRight:
        m_state.DocProps.RightMarginTw = param;
        break;
    case ipropMarginTop:
        m_state.DocProps.TopMarginTw = param;
        break;
    case ipropMarginBottom:
        m_state.DocProps.BottomMarginTw = param;
        break;
    case ipropPageNumberStart:
        m_state.DocProps.PageNumberStart = param;
        break;
    case ipropFacingPages:
        m_state.DocProps.FacingPages = param != 0;
        break;
    case ipropMirrorMargins:
        m_state.DocProps.MirrorMargins = param != 0;
        break;
    case ipropLandscape:
        m_state.DocProps.Landscape = param != 0;
        break;
    case ipropViewScale:
        m_state.DocProps.ViewScale = param;
        break;
    case ipropViewZoomKind:
        m_state.DocProps.ZoomKind = param;
        break;
    case ipropAnsiCodePage:
        // This is the code page TextCodePage falls back to. A negative number would turn into a
        // huge unsigned one, so it is ignored.
        if (param >= 0)
            m_codePage = static_cast<unsigned>(param);
        break;
    case ipropPage:
        if (OnRequiredPageBreak) {
            // A break outside the paragraphs of the tables still open ends them, as text there
            // does: it goes before what follows them (the next table, too), not into a cell.
            const int result = FlushAndSync(true);
            if (result != rtf_ec_OK)
                return result;
            // Nothing before it where its paragraph or line begins: it waits for what follows.
            m_pageBreakWaiting = true;
            // In the middle of a paragraph the break is due at once. Otherwise the flag stays set
            // until RaiseWaitingPageBreak is called ahead of the next content, as ipropChFtn does.
            if (m_position == rtf_ts_ContinuePara)
                return RaiseWaitingPageBreak();
        }
        break;
    case ipropPageBreakBefore:
        // The paragraph that it begins starts a new page, also when it is empty; it is read
        // where a paragraph begins in the text, not in the definition of a style.
        if (param != 0 && OnRequiredPageBreak && m_state.Destination == rdsNorm && m_position == rtf_ts_NewPara
            && m_pendingText.empty() && m_pendingTextW.empty()) {
            const int result = FlushAndSync(false);
            if (result != rtf_ec_OK)
                return result;
            m_pageBreakWaiting = true;
            return RaiseWaitingPageBreak();
        }
        break;
    case ipropHidden: {
        const bool hidden = param != 0;
        // Text collected so far was read under the old setting, so it goes out while chr.Hidden
        // still has its old value. Repeating the present setting does not split the text.
        if (hidden != chr.Hidden) {
            int result;
            // With nothing collected, hiding starts with a forced, empty output, made with Hidden
            // already set. The force flag is taken back at once so that later output is not
            // affected.
            if (hidden && m_pendingText.empty() && m_pendingTextW.empty()) {
                chr.Hidden = true;
                m_forceFlush = true;
                result = OutputText(rtf_ts_ContinuePara);
                m_forceFlush = false;
            } else
                result = OutputText(rtf_ts_ContinuePara);
            if (result != rtf_ec_OK)
                return result;
        }
        chr.Hidden = hidden;
        break;
    }
    case ipropPNSecLvl:
        if (m_state.Destination != rdsSkip) {
            // Stored as it comes, since CurrentMarkerTarget checks the range. Changing the
            // destination sends the numbering keywords that follow to the section's default for
            // this level.
            m_pnSecLevel = param;
            m_state.Destination = rdsPNSecLvl;
        }
        break;
    case ipropFtnAlt:
        if (m_state.InNote && OnNote) {
            try {
                OnNote(*this, rtf_ne_EndNote, m_position);
            } catch (const std::exception&) {
                return rtf_ec_Aborted;
            }
        }
        break;
    case ipropChFtn:
        if (OnNote && m_state.Destination == rdsNorm) {
            // A note's mark is content as text is: table levels that ended before its paragraph
            // close first.
            int result = FlushAndSync(true);
            if (result != rtf_ec_OK)
                return result;
            // The handler may look at the paragraph's properties, so tabs and shading have to be
            // final before it is called. A waiting page break goes out after that and before the
            // mark, which is the content it was waiting for.
            FinishParagraph(para);
            if (result = RaiseWaitingPageBreak(); result != rtf_ec_OK)
                return result;
            try {
                OnNote(*this, rtf_ne_Character, m_position);
            } catch (const std::exception&) {
                return rtf_ec_Aborted;
            }
            // The mark counts as content, so what follows continues its paragraph and does not
            // begin a new one.
            m_position = rtf_ts_ContinuePara;
        }
        break;
    case ipropCharScaleX:
        chr.HScale = std::clamp(param, 1, 1000);
        break;
    case ipropCharSpacing:
        chr.CharSpacingTw = param;
        break;
    case ipropSubSuper:
        chr.SScriptType = param;
        break;
    case ipropVShiftUp:
        chr.VShiftPt = param;
        break;
    case ipropVShiftDown:
        chr.VShiftPt = -param;
        break;
    case ipropFont:
        // The same keyword has two meanings: in the font table it opens a new entry, which the
        // family and charset keywords then fill in, while in text it selects a font by number.
        // Destinations not named here ignore it.
        if (inFontTable) {
            if (m_fonts.size() < static_cast<size_t>(RTFMaxTableEntries))
                m_fonts.push_back(TRVRTFFont{param, std::string(), 0, 1});
        } else if (m_state.Destination == rdsNorm || m_state.Destination == rdsFldInst
            || m_state.Destination == rdsBmkStart || m_state.Destination == rdsField)
            chr.FontIndex = FontIndexOf(param);
        break;
    case ipropAssocFont:
        break;
    case ipropFontFamily:
        if (inFontTable && !m_fonts.empty())
            m_fonts.back().Family = param;
        break;
    case ipropFontCharset:
        if (inFontTable && !m_fonts.empty())
            m_fonts.back().Charset = param > 255 || param < 0 ? 77 : param;
        break;
    case ipropDefFont:
        if (m_state.Destination == rdsNorm) {
            // The number is kept beside the index, because the index is -1 as long as the table
            // does not hold that font.
            m_defFontNumber = param;
            m_defFontIndex = IndexOfFontNumber(param);
        }
        break;
    case ipropInTable:
        para.InTable = true;
        break;
    case ipropItap:
        para.NestingLevel = std::clamp(param, 0, MaxTableNesting);
        // A level of 0 also takes the paragraph out of the table, while ipropInTable sets the flag
        // and leaves the level alone.
        para.InTable = param > 0;
        break;
    case ipropCell: {
        // The order matters: first the open table levels are brought in line with the paragraph,
        // then the cell's remaining text goes out, and only then is the end of the cell raised.
        // Otherwise the text would land in the wrong cell.
        int result = SyncTableLevels(true);
        if (result == rtf_ec_OK) {
            // \cell ends the cell's last paragraph: after a \par or a \line that is an empty
            // paragraph or line of its own ("a\par \cell" holds two paragraphs), and where our
            // own mark says so (an empty paragraph after a nested table).
            m_forceFlush = (m_breakMade || m_cellEndsParagraph) && m_position != rtf_ts_ContinuePara;
            result = OutputText(rtf_ts_ContinuePara);
            m_forceFlush = false;
        }
        // Cleared before the result is looked at, so the mark does not carry over to the next cell
        // even when the output fails.
        m_cellEndsParagraph = false;
        if (result != rtf_ec_OK)
            return result;
        m_position = rtf_ts_NewPara;
        bool processed = true;
        return RaiseTable(rvf_tbl_CellEnd, processed);
    }
    case ipropRow: {
        // Finished before the levels are synchronised and the event is raised, so that no open
        // cell entry is left in the row when it is read.
        FinishRow(m_state.MutableRow());
        int result = SyncTableLevels(true);
        if (result != rtf_ec_OK)
            return result;
        bool processed = true;
        return RaiseTable(rvf_tbl_RowEnd, processed);
    }
    case ipropLastRow:
        m_state.MutableRow().LastRow = true;
        break;
    case ipropRowDirection:
        // 2 and 1, right to left and left to right as the paragraph styles name them.
        m_state.MutableRow().Direction = param == 1 ? 2 : 1;
        break;
    case ipropRowAlign:
        m_state.MutableRow().Align = param;
        break;
    case ipropRowHeader:
        m_state.MutableRow().Heading = param != 0;
        break;
    case ipropRowGapH:
        m_state.MutableRow().GapH = param;
        break;
    case ipropRowLeft:
        m_state.MutableRow().Left = param;
        break;
    case ipropRowHeight:
        // The sign is dropped, so -300 and 300 give the same height. INT32_MIN has no positive
        // counterpart, and std::abs on it would be undefined, hence the 0.
        m_state.MutableRow().Height = param == INT32_MIN ? 0 : std::abs(param);
        break;
    case ipropRowPadL:
    case ipropRowPadT:
    case ipropRowPadR:
    case ipropRowPadB:
        // The index is the distance from the left side's code, so the four codes must stay
        // consecutive in the order left, top, right, bottom. The unit and spacing keywords below
        // rely on the same.
        m_state.MutableRow().Padding[code - ipropRowPadL] = param;
        break;
    case ipropRowPadUnitL:
    case ipropRowPadUnitT:
    case ipropRowPadUnitR:
    case ipropRowPadUnitB:
        m_state.MutableRow().PaddingInTwips[code - ipropRowPadUnitL] = param == 3;
        break;
    case ipropRowSpcL:
    case ipropRowSpcT:
    case ipropRowSpcR:
    case ipropRowSpcB:
        m_state.MutableRow().Spacing[code - ipropRowSpcL] = param;
        break;
    case ipropRowSpcUnitL:
    case ipropRowSpcUnitT:
    case ipropRowSpcUnitR:
    case ipropRowSpcUnitB:
        m_state.MutableRow().SpacingInTwips[code - ipropRowSpcUnitL] = param == 3;
        break;
    case ipropRowWidth: {
        auto& row = m_state.MutableRow();
        // A percentage is stored as a negative width. Width and unit may come in either order:
        // 5000 and then unit 2 is negated by the unit keyword, while unit 2 and then 5000 is
        // negated here, and both give -5000.
        row.BestWidth = row.BestWidthIsPercent ? -param : param;
        break;
    }
    case ipropRowWidthUnit: {
        auto& row = m_state.MutableRow();
        if (param == 2) {
            // Guards against a repeated unit keyword, which would turn the width positive again.
            if (!row.BestWidthIsPercent)
                row.BestWidth = -row.BestWidth;
            row.BestWidthIsPercent = true;
        } else if (param != 3)
            row.BestWidth = 0;
        break;
    }
    case ipropCellVMerge: {
        auto& cell = m_state.MutableRow().LastCell();
        // Once the value is 1 it stays, so a later merge keyword for the same cell cannot replace
        // it. The horizontal merge works alike.
        if (cell.VMerge != 1)
            cell.VMerge = param;
        break;
    }
    case ipropCellHMerge: {
        auto& cell = m_state.MutableRow().LastCell();
        if (cell.HMerge != 1)
            cell.HMerge = param;
        break;
    }
    case ipropCellWidth: {
        auto& cell = m_state.MutableRow().LastCell();
        // Uses the same sign rule as the row's width: negative for a percentage, whichever of
        // width and unit is read first.
        cell.BestWidth = cell.BestWidthIsPercent ? -param : param;
        break;
    }
    case ipropCellWidthUnit: {
        auto& cell = m_state.MutableRow().LastCell();
        if (param == 2) {
            if (!cell.BestWidthIsPercent)
                cell.BestWidth = -cell.BestWidth;
            cell.BestWidthIsPercent = true;
        } else if (param != 3)
            cell.BestWidth = 0;
        break;
    }
    case ipropCellColor: {
        bool found = false;
        auto& cell = m_state.MutableRow().LastCell();
        const qv::TColor color = ColorAt(param, cell.Color, &found);
        // As with the background of characters, the automatic colour stands for no fill.
        if (found)
            cell.Color = color == qv::clWindowText ? qv::clNone : color;
        break;
    }
    case ipropCellForeColor: {
        auto& cell = m_state.MutableRow().LastCell();
        cell.ForeColor = ColorAt(param, cell.ForeColor);
        break;
    }
    case ipropCellShading:
        m_state.MutableRow().LastCell().Shading = std::clamp(param, 0, 10000);
        break;
    case ipropCellVAlign:
        m_state.MutableRow().LastCell().VAlign = param;
        break;
    case ipropCellX: {
        auto& row = m_state.MutableRow();
        // \cellx closes a cell's definition: the keywords before it described the last entry,
        // which now gets its right edge. The entry added next collects the keywords of the
        // following cell, and LastCellPending tells FinishRow to remove it if nothing closes it.
        row.LastCell().RightBoundary = param;
        if (static_cast<int>(row.Cells.size()) < MaxCellsPerRow)
            row.Cells.emplace_back();
        row.LastCellPending = true;
        break;
    }
    case ipropPixCellWidth: {
        auto& row = m_state.MutableRow();
        row.LastCell().BestWidth = param;
        row.UseSizesInPixels = true;
        break;
    }
    case ipropPixCellHeight: {
        auto& row = m_state.MutableRow();
        row.LastCell().BestHeight = param;
        row.UseSizesInPixels = true;
        break;
    }
    case ipropCellEndsParagraph:
        m_cellEndsParagraph = true;
        break;
    case ipropPixTableWidth: {
        auto& row = m_state.MutableRow();
        row.BestWidth = param;
        row.UseSizesInPixels = true;
        break;
    }
    case ipropPixBorderHSpacing:
        m_state.MutableRow().BorderHSpacing = param;
        break;
    case ipropParaBorderSide:
        m_state.BorderTarget = 1;
        // The mask keeps the side within 0..3, whatever the file says. The side is remembered
        // because the style, width and colour come as separate keywords.
        para.CurBorderSide = param & 3;
        if (!para.Border)
            para.Border.emplace();
        para.Border->GetSide(para.CurBorderSide);
        break;
    case ipropRowBorderSide: {
        m_state.BorderTarget = 2;
        auto& row = m_state.MutableRow();
        row.CurBorderSide = param & 3;
        row.Border.GetSide(row.CurBorderSide);
        break;
    }
    case ipropCellBorderSide: {
        m_state.BorderTarget = 3;
        auto& cell = m_state.MutableRow().LastCell();
        cell.CurBorderSide = param & 3;
        cell.Border.GetSide(cell.CurBorderSide);
        break;
    }
    case ipropCharBorder:
        m_state.BorderTarget = 0;
        break;
    case ipropBorderStyle:
        // The first style given for a side wins; further style keywords leave it alone. A visible
        // style without a width gets 10, which a later width keyword replaces, while a width read
        // earlier is kept.
        if (TRVRTFBorderSide* side = CurrentBorderSide(); side && side->BorderType == 0) {
            side->BorderType = static_cast<std::uint8_t>(param);
            if (param != 0 && side->Width == 0)
                side->Width = 10;
        }
        break;
    case ipropBorderWidth:
        if (TRVRTFBorderSide* side = CurrentBorderSide())
            side->Width = param;
        break;
    case ipropBorderColor:
        if (TRVRTFBorderSide* side = CurrentBorderSide())
            side->Color = ColorAt(param, side->Color);
        break;
    case ipropBorderSpace:
        if (!para.Border)
            para.Border.emplace();
        // Spacing goes to the paragraph's current side whatever BorderTarget is, unlike the style,
        // width and colour.
        para.Border->GetSide(para.CurBorderSide).Space = param;
        break;
    case ipropListOverride: {
        // Begins at -1, so a number that the override table lacks takes the paragraph out of the
        // list it was in. The first entry with the number is used.
        para.ListOverrideIndex = -1;
        for (size_t i = 0; i < m_listOverrideTable.size(); ++i)
            if (m_listOverrideTable[i].Number == param) {
                para.ListOverrideIndex = static_cast<int>(i);
                break;
            }
        break;
    }
    case ipropListLevel:
        para.ListLevel = std::clamp(param, 0, MaxListLevels - 1);
        break;
    case ipropTabPos: {
        if (!para.Tabs || para.Tabs->empty())
            para.Tabs.emplace(1);
        // The position completes the open tab, whose kind and leader came before it, and a new one
        // is opened. A kind followed by positions 1000 and 2000 makes a tab of that kind at 1000,
        // a plain one at 2000 and an open entry, which FinishParagraph drops.
        para.Tabs->back().Position = param;
        if (static_cast<int>(para.Tabs->size()) < MaxTabs)
            para.Tabs->emplace_back();
        break;
    }
    case ipropTabKind:
        LastTab(para).Kind = static_cast<std::uint8_t>(param);
        break;
    case ipropTabLeader:
        LastTab(para).Leader = static_cast<std::uint8_t>(param);
        break;
    case ipropListTab:
        // Marks the open tab, whose position is still to come; FinishParagraph later moves that
        // position to ListTabPosition.
        LastTab(para).IsListTab = true;
        break;
    default:
        // Keywords of destinations not open here (picture, list, numbering) do nothing.
        break;
    }
    return rtf_ec_OK;
}
