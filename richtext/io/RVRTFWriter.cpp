// The RTF writer of documents: the header of a complete file, the body with paragraph and
// character formatting, breaks, bookmarks, hyperlink fields and text, and the nested parts
// (notes, table cells, header and footer) that share the tables of the write.
#include "richtext/io/RVRTFWriter_Internal.h"

#include "platform/CodePage.h"
#include "platform/Shell.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVUni.h"
#include "richtext/io/RVHTMLWriter.h"
#include "richtext/layout/RVDocParams.h"
#include "richtext/table/RVTable.h"

#include <algorithm>

using namespace RTFWriter;

namespace {

const qv::TColor FixedColors[] = {qv::clWindowText, qv::clBlack, qv::clBlue, qv::clAqua, qv::clLime, qv::clFuchsia,
    qv::clRed, qv::clYellow, qv::clWhite, qv::clNavy, qv::clTeal, qv::clGreen, qv::clPurple, qv::clMaroon,
    qv::clOlive, qv::clGray, qv::clSilver};

bool WrittenToRTF(const TFontInfo& style)
{
    return (style.Options & rvteoRTFCode) || !(style.Options & rvteoHTMLCode);
}

// 8-bit text of the ANSI code page that names something (a link's target or extra code, a
// bookmark) as RTF text: its ASCII characters as `ascii` escapes them, every other one as \uN,
// with its bytes in the code page as fallback when the body has fallbacks ("\uc1"). Readers take
// bytes there in the code page of the font in force, which need not be the ANSI one.
std::string NameText(std::string_view text, std::string (*ascii)(std::string_view), bool withFallback)
{
    std::string out;
    std::u16string others;
    const auto flushOthers = [&] {
        if (others.empty())
            return;
        TRVBytesStream code;
        RTFWriteUnicodeText(code, WideStringToRawUnicode(others), qv::AnsiCodePage(), withFallback, true);
        out += code.Bytes();
        others.clear();
    };
    for (char16_t unit : qv::CodePageToUtf16(text)) {
        if (unit >= 0x80) {
            others += unit;
            continue;
        }
        flushOthers();
        const char c = static_cast<char>(unit);
        out += ascii(std::string_view(&c, 1));
    }
    flushOthers();
    return out;
}

std::string EscapedRTFText(std::string_view text) { return EscapeRTFText(text, false, false); }

// The range of items a write covers, with its partly selected ends.
struct TRVRTFRange {
    int StartNo = 0;
    int StartOffs = 0;
    int EndNo = -1;
    int EndOffs = 0;
    // The list marker that begins the paragraph of a selection starting after it.
    TRVMarkerItemInfo* LeadingMarker = nullptr;
    // The table whose selected cells are the range (the range is that one item).
    TRVTableItemInfo* Cells = nullptr;
    // Where the range ends before its ends are trimmed; the final "\par" depends on it.
    int OuterEndNo = -1;
    int OuterEndOffs = 0;
};

// Writes the body of one document: its state is that of one document (the current paragraph
// and text styles, list level and bookmark counter).
class TRVRTFBodyWriter {
public:
    TRVRTFBodyWriter(TCustomRVData& rvData, TStream& stream, const TRVRTFSaveContext& tables)
        : m_rvData(rvData)
        , m_stream(stream)
        , m_style(*rvData.GetRVStyle())
        , m_tables(tables)
        , m_options(rvData.GetRTFOptions())
    {
    }

    void Write(const TRVRTFRange& range)
    {
        m_rvData.RTFSkipPar = true;
        if (TRVMarkerItemInfo* marker = range.LeadingMarker) {
            const int markerNo = m_rvData.GetItemNo(marker);
            WriteStyleReference(marker->ParaNo);
            m_paraNo = marker->ParaNo;
            m_listLevel = WriteParaProps(m_stream, m_rvData, m_style, marker->ParaNo, marker, false, m_tables);
            m_paraHasMarker = true;
            marker->SaveRTF(m_stream, m_rvData, markerNo, m_tables);
            m_textStyle = -1;
            m_rvData.RTFSkipPar = false;
        }
        bool first = true;
        for (int i = range.StartNo; i <= range.EndNo; ++i) {
            // A selection beginning inside a paragraph still gets that paragraph's formatting.
            const bool startsPara = !m_rvData.GetItem(i)->GetSameAsPrev() || (first && !range.LeadingMarker);
            WriteItem(i, range, startsPara);
            first = false;
        }
        CloseHyperlink();
        if (m_rvData.PendingCheckpoint)
            WriteBookmark(*m_rvData.PendingCheckpoint, false);
        EndScriptRun();
    }

private:
    void WriteStyleReference(int paraNo)
    {
        if ((m_options & rvrtfSaveStyleSheet) && paraNo >= 0 && paraNo < m_style.ParaStyles().Count()
            && m_style.ParaStyles()[paraNo].Standard())
            m_stream.WriteString("\\s" + std::to_string(paraNo));
    }

    void WriteBookmark(const TRVCPInfo& checkpoint, bool advance)
    {
        const std::string name = checkpoint.Name.empty()
            ? "ZozaRizaCheckpoint" + std::to_string(m_bookmarkNo)
            : NameText(RTFBookmarkName(checkpoint.Name), EscapedRTFText, m_options & rvrtfDuplicateUnicode);
        if (advance)
            ++m_bookmarkNo;
        m_stream.WriteString("{\\*\\bkmkstart " + name + "}{\\*\\bkmkend " + name + "}");
    }

    // Ends a sub- or superscript run before the formatting changes or the paragraph ends:
    // some readers hold such text back until they see the run end. The next text then sets
    // its formatting again.
    void EndScriptRun()
    {
        if (m_textStyle >= 0 && m_textStyle < m_style.TextStyles().Count()
            && m_style.TextStyles()[m_textStyle].SubSuperScriptType != rvsssNormal) {
            m_stream.WriteString("\\nosupersub");
            m_textStyle = -1;
        }
    }

    // An empty text item alone in its paragraph's first line, after the paragraph's list marker
    // if it has one; or a list marker with nothing after it in that line.
    bool EmptyFirstLine(int itemNo, const TRVRTFRange& range) const
    {
        const auto lineEndsAfter = [&](int no) {
            return no >= range.EndNo || m_rvData.IsParaStart(no + 1) || m_rvData.GetItem(no + 1)->GetBR();
        };
        if (m_rvData.GetItem(itemNo)->StyleNo == rvsListMarker) {
            if (lineEndsAfter(itemNo))
                return true;
            ++itemNo;
        }
        return m_rvData.GetItem(itemNo)->StyleNo >= 0 && m_rvData.GetItemTextRaw(itemNo).empty() && lineEndsAfter(itemNo);
    }

    void StartParagraph(int itemNo, const TRVRTFRange& range)
    {
        TCustomRVItemInfo& item = *m_rvData.GetItem(itemNo);
        EndScriptRun();
        m_stream.WriteString("\r\n");
        const bool wholeLine = item.GetBoolValue(0);
        // A horizontal line writes its page break in its own paragraph.
        if (wholeLine && item.GetPageBreakBefore() && item.StyleNo != rvsBreak)
            m_stream.WriteString("\\page ");
        if (item.GetBR()) {
            m_stream.WriteString("\\line ");
            return;
        }
        if (!m_rvData.RTFSkipPar)
            m_stream.WriteString("\\par ");
        m_rvData.RTFSkipPar = false;
        if (m_paraHasMarker) {
            m_stream.WriteString("\\plain");
            m_textStyle = -1;
        }
        // A \page alone in an empty paragraph or line reads as a break before what follows it
        // (so we write a break before a table or a line): a paragraph that begins a page with an
        // empty line says so in its properties, and the paragraph after it sets its own again.
        const bool breakOfEmpty = !wholeLine && item.GetPageBreakBefore() && EmptyFirstLine(itemNo, range);
        if (!wholeLine && item.GetPageBreakBefore() && !breakOfEmpty)
            m_stream.WriteString("\\page ");
        auto* marker = item.StyleNo == rvsListMarker ? static_cast<TRVMarkerItemInfo*>(&item) : nullptr;
        const TRVListLevel* level = marker ? marker->GetLevelInfo(&m_style) : nullptr;
        if (breakOfEmpty || item.ParaNo != m_paraNo || level != m_listLevel) {
            m_stream.WriteString("\\pard");
            WriteStyleReference(item.ParaNo);
            m_paraNo = item.ParaNo;
            m_listLevel = WriteParaProps(m_stream, m_rvData, m_style, item.ParaNo, marker, false, m_tables);
        }
        if (breakOfEmpty) {
            m_stream.WriteString("\\pagebb ");
            m_paraNo = -1;
        }
        m_paraHasMarker = marker != nullptr;
    }

    // Opens the field of a hyperlink item, or keeps the field of the item before it open when
    // the item links to the same place: a link whose text runs over several items (characters
    // outside the code page, a change of style) is one field. False when the item has neither a
    // target nor extra code.
    bool OpenHyperlink(int itemNo, const TCustomRVItemInfo& item)
    {
        std::string target, extras;
        m_rvData.WriteHyperlink(item.JumpIndex + m_rvData.FirstJumpNo, &m_rvData, itemNo, rvsfRTF, target, extras);
        if (!target.empty() && target[0] == '#') {
            target = NameText(RTFBookmarkName(target.substr(1)), EscapedRTFText, m_options & rvrtfDuplicateUnicode);
            // The switch goes before the bookmark name.
            extras = extras.find('\0') == std::string::npos ? "\\l" + std::string(1, '\0') + extras : "\\l " + extras;
        } else {
            // A quote would end the field's argument; in an address it is written %22. A web
            // address typed without its scheme would be a file beside the document.
            std::string address;
            for (char c : qv::LinkAddress(target))
                address += c == '"' ? std::string("%22") : std::string(1, c);
            target = NameText(address, EscapeRTFFieldText, m_options & rvrtfDuplicateUnicode);
        }
        if (target.empty() && extras.empty())
            return false;
        std::string before, after;
        const size_t split = extras.find('\0');
        if (split == std::string::npos)
            after = extras;
        else {
            before = extras.substr(0, split);
            after = extras.substr(split + 1);
        }
        if (!before.empty())
            before = NameText(before, EscapedRTFText, m_options & rvrtfDuplicateUnicode) + " ";
        if (!after.empty())
            after = " " + NameText(after, EscapedRTFText, m_options & rvrtfDuplicateUnicode);
        // The instruction stands in a group of its own, as readers that take only grouped
        // instructions expect.
        const std::string instruction = "{HYPERLINK " + before + "\"" + target + "\"" + after + "}";
        if (m_linkOpen && instruction == m_openLink)
            return true;
        CloseHyperlink();
        EndScriptRun();
        m_stream.WriteString("{\\field{\\*\\fldinst " + instruction + "}{\\fldrslt ");
        m_textStyle = -1;
        m_openLink = instruction;
        m_linkOpen = true;
        return true;
    }

    void CloseHyperlink()
    {
        if (!m_linkOpen)
            return;
        m_stream.WriteString("}}");
        m_textStyle = -1;
        m_linkOpen = false;
    }

    bool ExportedByControl(int itemNo, bool unicode)
    {
        std::string text;
        if (!m_rvData.SaveItemToFile(m_tables.Path, &m_rvData, itemNo, rvsfRTF, unicode, text))
            return false;
        m_stream.WriteString(text);
        return true;
    }

    void WriteItem(int itemNo, const TRVRTFRange& range, bool startsPara)
    {
        TCustomRVItemInfo* item = m_rvData.GetItem(itemNo);
        // The field of a link ends with its paragraph or with the first item outside the link.
        if (startsPara || !item->GetBoolValueEx(2, &m_style))
            CloseHyperlink();
        if (startsPara)
            StartParagraph(itemNo, range);
        // A list marker's bookmark follows its list text: readers take a paragraph whose
        // content starts before the list text for one without a number.
        const bool bookmarkAfter = item->StyleNo == rvsListMarker;
        if (item->Checkpoint && !bookmarkAfter)
            WriteBookmark(*item->Checkpoint, true);
        WriteContent(itemNo, *item, range);
        if (item->Checkpoint && bookmarkAfter)
            WriteBookmark(*item->Checkpoint, true);
    }

    void WriteContent(int itemNo, TCustomRVItemInfo& item, const TRVRTFRange& range)
    {
        const bool isText = item.IsText();
        int textStyle = -1;
        if (isText)
            textStyle = m_rvData.GetActualStyle(item);
        else
            textStyle = item.GetAssociatedTextStyleNo();
        if (textStyle >= m_style.TextStyles().Count())
            textStyle = 0;
        // A style marked as HTML code stands only in HTML.
        if (textStyle >= 0 && m_style.TextStyles().Count() > 0 && !WrittenToRTF(m_style.TextStyles()[textStyle]))
            return;
        if (item.GetBoolValueEx(2, &m_style) && !OpenHyperlink(itemNo, item))
            CloseHyperlink();
        if (!isText && textStyle < 0) {
            EndScriptRun();
            if (&item == range.Cells)
                range.Cells->SaveRTFSelection(m_stream, m_rvData, m_tables);
            else if (!ExportedByControl(itemNo, false))
                item.SaveRTF(m_stream, m_rvData, itemNo, m_tables);
            m_textStyle = -1;
            // A table inside a cell leaves the paragraph keywords of its own rows in effect, and a
            // horizontal line those of its own paragraph: the paragraph after either sets its own
            // again.
            if ((m_tables.Level > 0 && dynamic_cast<TRVTableItemInfo*>(&item)) || item.StyleNo == rvsBreak) {
                m_paraNo = -1;
                m_listLevel = nullptr;
            }
        } else {
            if (textStyle != m_textStyle) {
                EndScriptRun();
                m_stream.WriteString("\\plain ");
                if ((m_options & rvrtfSaveStyleSheet) && textStyle >= 0 && m_style.TextStyles()[textStyle].Standard())
                    m_stream.WriteString("\\cs" + std::to_string(textStyle + m_style.ParaStyles().Count()));
                WriteCharProps(m_stream, m_rvData, m_style, textStyle, false, m_tables);
                m_textStyle = textStyle < 0 ? 0 : textStyle;
            }
            if (!isText) {
                if (!ExportedByControl(itemNo, false))
                    item.SaveRTF(m_stream, m_rvData, itemNo, m_tables);
            } else
                WriteText(itemNo, item, textStyle, range);
        }
    }

    void WriteText(int itemNo, const TCustomRVItemInfo& item, int textStyle, const TRVRTFRange& range)
    {
        if (ExportedByControl(itemNo, false))
            return;
        std::string text = m_rvData.GetItemTextRaw(itemNo);
        const unsigned flags = item.ItemOptions;
        const int length = GetItemTextLength(text, flags);
        int from = 0, to = length;
        if (itemNo == range.StartNo)
            from = std::clamp(range.StartOffs - 1, 0, length);
        if (itemNo == range.EndNo)
            to = std::clamp(range.EndOffs - 1, from, length);
        if (from > 0 || to < length)
            text = CopyItemText(text, from + 1, to - from, flags);
        const bool rtfCode = m_style.TextStyles().Count() > 0 && (m_style.TextStyles()[textStyle].Options & rvteoRTFCode);
        if (item.IsUnicode()) {
            if (!rtfCode) {
                RTFWriteUnicodeText(m_stream, text, m_rvData.GetStyleCodePage(textStyle),
                    m_options & rvrtfDuplicateUnicode, false);
                return;
            }
            TRVBytesStream code;
            RTFWriteUnicodeText(code, text, m_rvData.GetStyleCodePage(textStyle), m_options & rvrtfDuplicateUnicode,
                true);
            m_stream.WriteString(BalancedRTFCode(code.Bytes()));
        } else {
            const TRVCodePage codePage = m_rvData.GetStyleCodePage(textStyle);
            m_stream.WriteString(rtfCode ? BalancedRTFCode(EscapeRTFText(text, true, true, codePage))
                                         : EscapeRTFText(text, false, true, codePage));
        }
    }

    // The document's own RTF code as it stands, with its groups kept within the item: a brace
    // that closes a group the code did not open is written as text, and groups it leaves open
    // are closed, so that the rest of the document stays in its group.
    static std::string BalancedRTFCode(std::string_view code)
    {
        std::string result;
        result.reserve(code.size());
        int depth = 0;
        for (size_t i = 0; i < code.size(); ++i) {
            const char c = code[i];
            if (c == '\\') {
                // A backslash at the very end would take the writer's next keyword as its own.
                result += c;
                result += i + 1 < code.size() ? code[++i] : '\\';
                continue;
            }
            if (c == '{')
                ++depth;
            else if (c == '}') {
                if (depth == 0) {
                    result += "\\}";
                    continue;
                }
                --depth;
            }
            result += c;
        }
        result.append(static_cast<size_t>(depth), '}');
        return result;
    }

    TCustomRVData& m_rvData;
    TStream& m_stream;
    TRVStyle& m_style;
    const TRVRTFSaveContext& m_tables;
    TRVRTFOptions m_options;
    int m_paraNo = -1;
    const TRVListLevel* m_listLevel = nullptr;
    int m_textStyle = -1;
    int m_bookmarkNo = 0;
    bool m_paraHasMarker = false;
    // The instruction of the hyperlink field still open.
    std::string m_openLink;
    bool m_linkOpen = false;
};

// The range of the whole document or of the selection, with its skipped ends; false when it
// is empty.
bool GetRange(TCustomRVData& rvData, bool selectionOnly, TRVRTFRange& range)
{
    const int count = rvData.GetItemCount();
    if (count == 0)
        return false;
    if (selectionOnly) {
        TCustomRVItemInfo* selectedItem = nullptr;
        TRVMultiDrawItemPart* firstPart = nullptr;
        TRVMultiDrawItemPart* lastPart = nullptr;
        rvData.GetSelectionBounds(rvfssSelection, range.StartNo, range.StartOffs, range.EndNo, range.EndOffs,
            selectedItem, firstPart, lastPart);
        // Cells selected inside one table: the range is the table, which writes only them.
        if (selectedItem) {
            range.Cells = dynamic_cast<TRVTableItemInfo*>(selectedItem);
            const int itemNo = range.Cells ? rvData.GetItemNo(range.Cells) : -1;
            if (itemNo < 0)
                return false;
            range.StartNo = range.EndNo = range.OuterEndNo = itemNo;
            range.StartOffs = rvData.GetOffsBeforeItem(itemNo);
            range.EndOffs = range.OuterEndOffs = rvData.GetOffsAfterItem(itemNo);
            return true;
        }
        if (range.StartNo < 0 || range.EndNo < 0 || range.StartNo >= count || range.EndNo >= count)
            return false;
        if (range.StartNo > range.EndNo || (range.StartNo == range.EndNo && range.StartOffs > range.EndOffs)) {
            std::swap(range.StartNo, range.EndNo);
            std::swap(range.StartOffs, range.EndOffs);
        }
        if (range.StartNo == range.EndNo && range.StartOffs == range.EndOffs)
            return false;
    } else {
        range.StartNo = 0;
        range.StartOffs = rvData.GetOffsBeforeItem(0);
        range.EndNo = count - 1;
        range.EndOffs = rvData.GetOffsAfterItem(count - 1);
    }
    const int originalStart = range.StartNo;
    range.OuterEndNo = range.EndNo;
    range.OuterEndOffs = range.EndOffs;
    // Ends selected only at their outer edge are left out, unless they are empty text (an
    // empty item keeps its paragraph) or the range is one text item.
    auto skippable = [&](int itemNo) {
        const TCustomRVItemInfo* item = rvData.GetItem(itemNo);
        return !(item->IsText() && rvData.GetItemTextRaw(itemNo).empty());
    };
    if (!(range.StartNo == range.EndNo && rvData.GetItem(range.StartNo)->IsText())) {
        if (range.StartOffs >= rvData.GetOffsAfterItem(range.StartNo) && skippable(range.StartNo)) {
            ++range.StartNo;
            if (range.StartNo <= range.EndNo)
                range.StartOffs = rvData.GetOffsBeforeItem(range.StartNo);
        }
        if (range.EndNo >= range.StartNo && range.EndOffs <= rvData.GetOffsBeforeItem(range.EndNo)
            && skippable(range.EndNo)) {
            --range.EndNo;
            if (range.EndNo >= range.StartNo)
                range.EndOffs = rvData.GetOffsAfterItem(range.EndNo);
        }
    }
    if (range.StartNo > range.EndNo)
        return false;
    if (selectionOnly) {
        const int paraStart = rvData.GetFirstParaItem(originalStart);
        TCustomRVItemInfo* first = rvData.GetItem(paraStart);
        if (first->StyleNo == rvsListMarker && paraStart != range.StartNo && paraStart < range.StartNo
            && rvData.GetFirstParaItem(range.StartNo) == paraStart)
            range.LeadingMarker = static_cast<TRVMarkerItemInfo*>(first);
    }
    return true;
}

// The override numbers a document's markers use: collected over the written range, numbered
// from firstNumber.
TRVRTFOverrideSet CollectOverrides(TCustomRVData& rvData, const TRVRTFRange& range, const TRVStyle& rvStyle)
{
    TRVRTFOverrideSet set;
    set.Restarts.resize(rvStyle.ListStyles().Count());
    if (range.LeadingMarker && CountsAsRestart(*range.LeadingMarker, rvStyle))
        set.Restarts[range.LeadingMarker->ListNo].push_back(range.LeadingMarker);
    CollectRestarts(rvData, range.StartNo, range.EndNo, rvStyle, set, 0);
    return set;
}

void WriteNestedPart(TStream& stream, TCustomRVData& part, const char* group, const std::string& path,
    const TRVRTFSaveContext& tables, const char* unicodeSkip)
{
    // The part stands before the body's "\uc" keyword, so it sets its own.
    stream.WriteString(std::string("{\\") + group + " " + unicodeSkip);
    if (!part.SaveRTFToStream(stream, path, false, 0, qv::clNone, nullptr, &tables, nullptr, nullptr))
        throw EZozaRizaError("The header or footer could not be written");
    stream.WriteString("\\par}");
}

} // namespace

void TCustomRVData::MakeRTFTables(TRVColorList& colors, TRVIntegerList& listOverrides, bool restart)
{
    if (restart) {
        colors.Clear();
        listOverrides.Clear();
        for (qv::TColor color : FixedColors)
            colors.AddUnique(color);
        if (TRVStyle* rvStyle = GetRVStyle()) {
            TFontInfos& texts = rvStyle->TextStyles();
            for (int i = 0; i < texts.Count(); ++i) {
                const TFontInfo& style = texts[i];
                for (qv::TColor color : {style.Color, style.BackColor, style.HoverColor, style.HoverBackColor,
                         style.UnderlineColor, style.HoverUnderlineColor})
                    colors.AddUnique(color);
            }
            TParaInfos& paras = rvStyle->ParaStyles();
            for (int i = 0; i < paras.Count(); ++i) {
                if (paras[i].Border.Style != rvbNone)
                    colors.AddUnique(paras[i].Border.Color);
                colors.AddUnique(paras[i].Background.Color);
            }
            TRVListInfos& lists = rvStyle->ListStyles();
            for (int i = 0; i < lists.Count(); ++i) {
                listOverrides.Add(1);
                for (int j = 0; j < lists[i].Levels.Count(); ++j)
                    if (lists[i].Levels[j].UsesFont())
                        colors.AddUnique(lists[i].Levels[j].Font().Color);
            }
        }
    }
    for (int i = 0; i < GetItemCount(); ++i)
        GetItem(i)->FillRTFTables(colors, listOverrides, *this);
}

bool TCustomRVData::SaveRTFToStream(TStream& stream, const std::string& path, bool selectionOnly, int level,
    qv::TColor color, TRVBackground* background, const TRVRTFSaveContext* tables, TCustomRVData* header,
    TCustomRVData* footer)
{
    if (selectionOnly)
        if (TCustomRVData* edited = GetActiveSubRVData(); edited && edited != this)
            return edited->SaveRTFToStream(stream, path, selectionOnly, level, color, background, tables, header,
                footer);
    TRVStyle* rvStyle = GetRVStyle();
    if (!rvStyle)
        return false;
    try {
        TRVRTFRange range;
        if (!GetRange(*this, selectionOnly, range))
            return true;
        TRVColorList colors;
        TRVIntegerList styleToFont, overrideCounts;
        TRVRTFFontTable fonts;
        if (tables) {
            // A nested part: the caller's tables at this document's nesting level. A caller that
            // has no table of some kind gets one made from this document.
            TRVRTFSaveContext nested = *tables;
            nested.Level = level;
            nested.Path = path;
            if (!nested.FontTable || !nested.StyleToFont) {
                FillFontTable(*rvStyle, fonts, styleToFont);
                nested.FontTable = &fonts;
                nested.StyleToFont = &styleToFont;
            }
            if (!nested.ColorList) {
                MakeRTFTables(colors, overrideCounts, true);
                nested.ColorList = &colors;
            }
            TRVRTFBodyWriter(*this, stream, nested).Write(range);
            return true;
        }
        const TRVRTFOptions options = GetRTFOptions();
        TRVRTFSaveContext own;
        own.TwipsPerPixel = RVRTFTwipsPerPixel();
        own.Level = 0;
        own.ColorList = &colors;
        own.StyleToFont = &styleToFont;
        own.FontTable = &fonts;
        own.Path = path;
        FillFontTable(*rvStyle, fonts, styleToFont);
        MakeRTFTables(colors, overrideCounts, true);
        if (header)
            header->MakeRTFTables(colors, overrideCounts, false);
        if (footer)
            footer->MakeRTFTables(colors, overrideCounts, false);
        if (color != qv::clWindow)
            colors.AddUnique(color);

        // The document header.
        const int language = rvStyle->TextStyles().Count() > 0 ? CharsetToLanguage(rvStyle->TextStyles()[0].Charset)
                                                               : 0;
        const TRVCodePage codePage = rvStyle->DefCodePage ? rvStyle->DefCodePage : qv::AnsiCodePage();
        std::string head = "{\\rtf1\\ansi\\ansicpg" + std::to_string(codePage) + "\\uc1\\deff0\\deflang"
            + std::to_string(language) + "\\deflangfe" + std::to_string(language);
        if (GetBiDiMode() == rvbdLeftToRight)
            head += "\\ltrdoc";
        else if (GetBiDiMode() == rvbdRightToLeft)
            head += "\\rtldoc";
        if (GetFirstEndnoteInData(this))
            head += "\\fet2{\\*\\aftnsep\\pard\\plain\\chftnsep }{\\*\\aftnsepc\\pard\\plain\\chftnsepc}";
        if (GetFirstFootnoteInData(this))
            head += "\\fet2{\\*\\ftnsep\\pard\\plain\\chftnsep }{\\*\\ftnsepc\\pard\\plain\\chftnsepc}";
        stream.WriteString(head);
        // The page the control names (its page parameters, or the page it is printed on), else
        // an A4 page with margins of 1.25 and 1 inch.
        if (options & rvrtfSaveDocParameters) {
            if (const TRVDocParameters* page = GetRTFPage())
                page->SaveDocParametersRTF(stream);
            else
                stream.WriteString("\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440\r\n");
        }
        WriteFontTable(stream, fonts);
        WriteColorTable(stream, colors);
        if (options & rvrtfSaveStyleSheet)
            WriteStyleSheet(stream, *this, *rvStyle, own);
        std::vector<std::int32_t> listIds;
        WriteListTable(stream, *rvStyle, own, options, listIds);
        // Every document written with its own markers gets its own override entries, numbered
        // on from the previous document's, so that no two entries share a number.
        TRVRTFOverrideSet mainSet = CollectOverrides(*this, range, *rvStyle);
        TRVRTFOverrideSet headerSet, footerSet;
        TRVRTFRange headerRange, footerRange;
        const bool withHeader = header && header->GetRVStyle() && GetRange(*header, false, headerRange);
        const bool withFooter = footer && footer->GetRVStyle() && GetRange(*footer, false, footerRange);
        if (withHeader)
            headerSet = CollectOverrides(*header, headerRange, *rvStyle);
        if (withFooter)
            footerSet = CollectOverrides(*footer, footerRange, *rvStyle);
        if (rvStyle->ListStyles().Count() > 0) {
            stream.WriteString("{\\*\\listoverridetable\r\n");
            int number = WriteOverrideEntries(stream, *rvStyle, listIds, mainSet, 1);
            if (withHeader)
                number = WriteOverrideEntries(stream, *rvStyle, listIds, headerSet, number);
            if (withFooter)
                WriteOverrideEntries(stream, *rvStyle, listIds, footerSet, number);
            stream.WriteString("}\r\n");
        }
        auto partTables = [&](TRVRTFOverrideSet& set) {
            TRVRTFSaveContext part = own;
            part.ListOverrideOffsets1 = &set.First;
            part.ListOverrideOffsets2 = &set.Running;
            return part;
        };
        const char* unicodeSkip = (options & rvrtfDuplicateUnicode) ? "\\uc1" : "\\uc0";
        if (withHeader)
            WriteNestedPart(stream, *header, "header", path, partTables(headerSet), unicodeSkip);
        if (withFooter)
            WriteNestedPart(stream, *footer, "footer", path, partTables(footerSet), unicodeSkip);
        std::string extra;
        SaveRTFExtra(rv_rtfs_Doc, nullptr, nullptr, -1, -1, false, extra);
        stream.WriteString(extra + "\r\n");
        stream.WriteString(unicodeSkip);

        const TRVRTFSaveContext body = partTables(mainSet);
        TRVRTFBodyWriter(*this, stream, body).Write(range);

        // A document's last table ends it with its last \row: a \par after it would be read as
        // one more, empty paragraph, and the file read and written again would grow by one.
        const int endNo = range.OuterEndNo;
        const bool endsWithTable = !selectionOnly && range.EndNo >= range.StartNo && range.EndNo >= 0
            && GetItem(range.EndNo)->StyleNo == rvsTable;
        if (!endsWithTable
            && (!selectionOnly
                || (range.OuterEndOffs >= GetOffsAfterItem(endNo)
                    && (endNo == GetItemCount() - 1 || IsParaStart(endNo + 1)))))
            stream.WriteString("\\par");
        stream.WriteString("}");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TCustomRVData::SaveRTFToFile(const std::string& fileName, bool selectionOnly, qv::TColor color,
    TRVBackground* background)
{
    TRVMemoryStream stream;
    const size_t slash = fileName.find_last_of('/');
    const std::string path = slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1);
    const bool ok = SaveRTFToStream(stream, path, selectionOnly, 0, color, background, nullptr, nullptr, nullptr);
    // A failed write leaves the file as it was.
    return ok && RVHTMLWriteFile(fileName, stream);
}
