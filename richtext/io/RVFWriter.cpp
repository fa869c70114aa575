// The RVF writer: the version, background, style-table, document-property, page-parameter,
// layout, list-marker and checkpoint records, text records grouped over several items, and the
// three save scopes (whole document, selection, one printed page).
#include "richtext/io/RVFWriter.h"

#include "platform/ComponentStream.h"
#include "platform/Rtl.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVLayoutInfo.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVUni.h"
#include "richtext/layout/RVBack.h"
#include "richtext/layout/RVDocParams.h"

#include <algorithm>
#include <climits>
#include <optional>

namespace {

// A raw UTF-16 line ends at U+2029 or a zero unit, so text holding either cannot be written raw.
bool HasLineEndUnit(const std::string& rawUnicode)
{
    // Units are stored low byte first, so the bytes 29 20 are U+2029. Stepping by two keeps a
    // match from straddling two neighbouring units, and an odd last byte is not examined.
    for (size_t i = 0; i + 1 < rawUnicode.size(); i += 2) {
        const unsigned char low = static_cast<unsigned char>(rawUnicode[i]);
        const unsigned char high = static_cast<unsigned char>(rawUnicode[i + 1]);
        if ((low == 0x29 && high == 0x20) || (low == 0 && high == 0))
            return true;
    }
    return false;
}

// An 8-bit line ends at CR, LF or a zero byte, so text holding one cannot be written as it is.
bool HasLineEndByte(const std::string* text)
{
    // The explicit length 3 makes the zero byte part of the search set; a view built from the bare
    // literal would stop before it.
    return text->find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos;
}

// Restores a list marker's reset flag and start value, whatever happens while it is written.
class MarkerStateGuard {
public:
    // For an item that is not a list marker the cast gives null, and then neither the constructor
    // nor the destructor touches anything.
    explicit MarkerStateGuard(TCustomRVItemInfo* item)
        : m_marker(dynamic_cast<TRVMarkerItemInfo*>(item))
    {
        if (m_marker) {
            m_reset = m_marker->Reset;
            m_startFrom = m_marker->StartFrom;
            m_marker->Reset = true;
            // The marker goes out as one that restarts at its own number, so that it does not
            // depend on markers of earlier pages: with Counter 7 it is written with Reset true and
            // StartFrom 7.
            m_marker->StartFrom = m_marker->Counter;
        }
    }
    ~MarkerStateGuard()
    {
        if (m_marker) {
            m_marker->Reset = m_reset;
            m_marker->StartFrom = m_startFrom;
        }
    }
    MarkerStateGuard(const MarkerStateGuard&) = delete;
    MarkerStateGuard& operator=(const MarkerStateGuard&) = delete;

private:
    TRVMarkerItemInfo* m_marker;
    bool m_reset = false;
    int m_startFrom = 0;
};

// Writes one document in one scope.
class RVFWriter {
public:
    // The options are copied here once, so a change to the document's options has to be made
    // before the writer is constructed.
    RVFWriter(TCustomRVData& doc, TStream& stream, int scope)
        : m_doc(doc)
        , m_stream(stream)
        , m_scope(scope)
        , m_options(doc.GetRVFOptions())
        , m_style(doc.GetRVStyle())
        , m_binary(m_options & rvfoSaveBinary)
        , m_useNames(m_options & rvfoUseStyleNames)
        , m_tagsArePChars(doc.TagsArePChars())
    {
    }

    bool Write(qv::TColor color, TRVBackground* background, TRVLayoutInfo* layout);

private:
    // The data-form field of records that carry a block of bytes: 2 goes with raw binary data, 0
    // with hexadecimal digits.
    std::string D() const { return m_binary ? "2" : "0"; }
    std::string TextStyleField(int styleNo) const
    {
        // INT_MAX is not an index into the text styles, so it is written as a plain number and
        // never looked up by name.
        return styleNo == INT_MAX ? std::to_string(styleNo) : RVFTextStyleNoToStr(m_style, m_useNames, styleNo);
    }
    std::string ParaField(int paraNo) const
    {
        // A negative paragraph number stands for "continues the paragraph before it" and is
        // normalised to -1; see WrittenPara.
        return paraNo < 0 ? std::string("-1") : RVFParaStyleNoToStr(m_style, m_useNames, paraNo);
    }
    bool IsOwnRoot() { return m_doc.GetRootData() == &m_doc; }

    void WriteBackground(qv::TColor color, const TRVBackground& background);
    void WriteStyleTable(TCustomRVInfos& styles, int subtype);
    void WriteDocProperties();
    void WritePageRecords(TRVLayoutInfo* layout);
    void WriteLayout(const TRVLayoutInfo& layout);
    void WriteCheckpoint(const TRVCPInfo& checkpoint);
    void WriteTextRecord(const TCustomRVItemInfo& item, int styleNo, int paraNo, int options, const TRVTag& tag,
        const std::string& hint, const std::vector<const std::string*>& texts, bool unicode);
    void WriteGroup(int first, int count);
    void WritePartial(int itemNo, int fromOffs, int toOffs);
    void WriteNonText(int itemNo, const TRVMultiDrawItemPart* part);
    int WrittenPara(int itemNo) const;
    bool CanJoin(int itemNo) const;
    void FlushGroup(int count);
    void WriteItems();

    TCustomRVData& m_doc;
    TStream& m_stream;
    int m_scope;
    TRVFOptions m_options;
    TRVStyle* m_style;
    bool m_binary;
    bool m_useNames;
    bool m_tagsArePChars;
    // The next record must continue the paragraph of a list marker written first.
    bool m_forceContinue = false;
    // The range being written, as item numbers with offsets inside the first and last item. A
    // start of -1 means there is no range, and Write checks for that before it indexes items.
    int m_startNo = -1, m_startOffs = 0, m_endNo = -1, m_endOffs = 0;
    TCustomRVItemInfo* m_selectedItem = nullptr;
    TRVMultiDrawItemPart* m_firstPart = nullptr;
    TRVMultiDrawItemPart* m_lastPart = nullptr;
    int m_groupFirst = -1;
    int m_groupCount = 0;
};

void RVFWriter::WriteBackground(qv::TColor color, const TRVBackground& background)
{
    // Both forms of the record end in the background style and the page colour, so the colour is
    // kept even when there is no picture.
    const std::string tail = " " + std::to_string(static_cast<int>(background.Style)) + " " + std::to_string(color);
    if (!background.Image || background.Image->Empty() || background.Style == bsNoBitmap) {
        RVFWriteLine(m_stream, "-7 0 -1 0 0 0" + tail);
        return;
    }
    const std::string bytes = background.Image->SaveToBytes();
    RVFWriteLine(m_stream, "-7 2 0 0 " + D() + " 0" + tail);
    RVFWriteLine(m_stream, background.Image->ClassName());
    if (m_binary) {
        // Raw bytes can hold line ends, so the reader needs the length in front of them; the
        // hexadecimal form ends with its line and needs none.
        m_stream.WriteInt32(static_cast<std::int32_t>(bytes.size()));
        m_stream.WriteString(bytes);
    } else
        RVFWriteLine(m_stream, RVFStringToHex(bytes));
}

// Writes one style collection as a record of its own. The subtype tells the collections apart:
// Write passes 1 for text styles, 2 for paragraph styles and 4 for list styles.
void RVFWriter::WriteStyleTable(TCustomRVInfos& styles, int subtype)
{
    const std::string bytes = RVFStyleCollectionBytes(styles, &m_doc);
    RVFWriteLine(m_stream, "-9 2 0 0 " + D() + " 0 " + std::to_string(subtype));
    // The style sheet has no component name on this platform.
    RVFWriteLine(m_stream, "");
    if (m_binary) {
        m_stream.WriteInt32(static_cast<std::int32_t>(bytes.size()));
        m_stream.WriteString(bytes);
    } else
        RVFWriteLine(m_stream, RVFStringToHex(bytes));
}

void RVFWriter::WriteDocProperties()
{
    if (qv::TStringList* properties = m_doc.GetDocProperties(); properties && properties->Count() > 0) {
        // The second field is the number of lines that follow: three properties give "-9 3 0 0 0 0
        // 5" and then three string lines.
        RVFWriteLine(m_stream, "-9 " + std::to_string(properties->Count()) + " 0 0 0 0 5");
        for (int i = 0; i < properties->Count(); ++i)
            RVFWriteStringLine(m_stream, (*properties)[i]);
    }
    const TRVDocParameters* parameters = m_doc.GetDocParameters(false);
    // This record is written even without parameters, with a count of 0. The count has to agree
    // with the number of lines SaveDocParametersRVF puts out after it.
    RVFWriteLine(m_stream, "-9 " + std::to_string(parameters ? parameters->GetNonDefaultCount() : 0) + " 0 0 0 0 7");
    if (parameters)
        parameters->SaveDocParametersRVF(m_stream);
}

// Notes in the layout how the page cuts its first and last paragraph, and saves the list markers
// that precede the page. It has to run before WriteLayout, which writes the fields filled in here.
void RVFWriter::WritePageRecords(TRVLayoutInfo* layout)
{
    if (m_startNo < 0 || m_startNo > m_endNo)
        return;
    // The page cuts its first paragraph when it begins inside an item, or exactly at the start of
    // an item that does not start a paragraph.
    const bool firstAborted = m_startOffs > m_doc.GetOffsBeforeItem(m_startNo)
        || (m_startOffs == m_doc.GetOffsBeforeItem(m_startNo) && !m_doc.IsParaStart(m_startNo));
    if (firstAborted) {
        layout->FirstParaAborted = 1;
        const int first = m_doc.GetFirstParaItem(m_startNo);
        // The paragraph's list marker stands on an earlier page, so the layout records its list
        // and level instead.
        if (first != m_startNo && m_doc.GetItemStyle(first) == rvsListMarker) {
            const auto* marker = static_cast<const TRVMarkerItemInfo*>(m_doc.GetItem(first));
            layout->FirstMarkerListNo = marker->ListNo;
            layout->FirstMarkerLevel = marker->Level;
        }
    }
    // The mirror of the test above: the page ends inside an item, or right after an item whose
    // successor still belongs to the same paragraph.
    const bool lastAborted = m_endOffs < m_doc.GetOffsAfterItem(m_endNo)
        || (m_endOffs == m_doc.GetOffsAfterItem(m_endNo) && m_endNo + 1 < m_doc.GetItemCount()
            && !m_doc.IsParaStart(m_endNo + 1));
    if (lastAborted)
        layout->LastParaAborted = 1;
    // Earlier markers matter for the control's own root document, and a page that starts at item 0
    // has nothing before it.
    if (!IsOwnRoot() || m_startNo == 0)
        return;
    TRVMarkerItemInfo* marker = m_doc.FindPreviousMarker(m_startNo - 1);
    TRVMarkerList* markers = m_doc.GetMarkers(false);
    const int index = marker && markers ? marker->GetIndexInList(markers) : -1;
    if (index < 0)
        return;
    // The argument index + 1 turns the position of the last earlier marker into a count that
    // includes it: index 4 gives 5. Markers of this page and later ones stay out.
    RVFWriteLine(m_stream, "-9 2 0 0 " + D() + " 0 6");
    RVFWriteLine(m_stream, "");
    if (m_binary)
        SaveMarkerListToStream(*markers, m_stream, index + 1, true);
    else
        SaveMarkerListAsHexLine(*markers, m_stream, index + 1);
}

void RVFWriter::WriteLayout(const TRVLayoutInfo& layout)
{
    // The subtype 3 marks the layout record. The flag !IsOwnRoot() passed below tells the layout
    // that it describes a document inside another one.
    RVFWriteLine(m_stream, "-9 2 0 0 " + D() + " 0 3");
    RVFWriteLine(m_stream, "");
    if (m_binary)
        layout.SaveToStream(m_stream, true, !IsOwnRoot());
    else
        layout.SaveAsHexLine(m_stream, !IsOwnRoot());
}

void RVFWriter::WriteCheckpoint(const TRVCPInfo& checkpoint)
{
    // The record announces one line, the checkpoint's name, which follows even when it is empty.
    // Callers write the checkpoint just before the item it belongs to.
    RVFWriteLine(m_stream, "-2 1 0 0 0 " + RVFTagToStr(m_tagsArePChars, checkpoint.Tag) + " "
            + (checkpoint.RaiseEvent ? "1" : "0") + " " + (checkpoint.IsPersistent ? "1" : "0"));
    RVFWriteStringLine(m_stream, checkpoint.Name);
}

// Writes one record for any number of texts that share style, options, tag and hint. It picks one
// encoding for all of them, because the header has a single form field.
void RVFWriter::WriteTextRecord(const TCustomRVItemInfo& item, int styleNo, int paraNo, int options,
    const TRVTag& tag, const std::string& hint, const std::vector<const std::string*>& texts, bool unicode)
{
    // 8-bit text with a line break inside goes as UTF-16 (hexadecimal digits, or raw in binary
    // form); the reader turns it back into 8-bit text in the same code page, because its text
    // style is not a Unicode one.
    std::vector<std::string> converted;
    // The pointers in wide refer to strings inside converted, so converted must not reallocate
    // while it is filled; the reserve below guarantees that.
    std::vector<const std::string*> wide;
    if (!unicode && std::any_of(texts.begin(), texts.end(), HasLineEndByte)) {
        // The style number may be INT_MAX, so it is resolved through the paragraph before its code
        // page is asked for.
        const TRVCodePage codePage = m_doc.GetStyleCodePage(m_doc.ResolveStyleNo(styleNo, item.ParaNo));
        converted.reserve(texts.size());
        for (const std::string* text : texts)
            wide.push_back(&converted.emplace_back(AnsiToRawUnicode(codePage, *text)));
        unicode = true;
        options |= rvioUnicode;
    }
    const std::vector<const std::string*>& lines = wide.empty() ? texts : wide;
    bool hex = false;
    if (unicode) {
        // In text form, UTF-16 is always written as hexadecimal digits. In binary form it goes raw
        // unless one of the texts holds a line-end unit, and then the whole record turns to
        // digits.
        hex = !m_binary;
        for (size_t i = 0; i < lines.size() && !hex; ++i)
            hex = HasLineEndUnit(*lines[i]);
    }
    RVFWriteLine(m_stream, TextStyleField(styleNo) + " " + std::to_string(lines.size()) + " " + ParaField(paraNo) + " "
            + std::to_string(options) + " " + (hex ? "3" : "0") + " " + RVFTagToStr(m_tagsArePChars, tag)
            + (hint.empty() ? std::string() : " " + RVFQuote(hint)));
    for (const std::string* text : lines)
        RVFWriteItemText(m_stream, *text, unicode, hex);
    // Any text record uses up the request to continue the marker's paragraph.
    m_forceContinue = false;
}

// Gives the paragraph field of an item: -1 when it continues the paragraph before it. The first
// item of a printed page gets its real number even then, since nothing stands before it in that
// stream.
int RVFWriter::WrittenPara(int itemNo) const
{
    const TCustomRVItemInfo* item = m_doc.GetItem(itemNo);
    if (item->GetSameAsPrev() && !(m_scope == rvfssPage && itemNo == m_startNo))
        return -1;
    return item->ParaNo;
}

// Writes a run of joined text items, one line for each. A count of 0 is normal: FlushGroup passes
// it when no run is open, and first may then be -1.
void RVFWriter::WriteGroup(int first, int count)
{
    if (count <= 0)
        return;
    const TCustomRVItemInfo* item = m_doc.GetItem(first);
    // The first item is the only one in a run that can have a checkpoint, because CanJoin refuses
    // later items that have one.
    if (item->Checkpoint)
        WriteCheckpoint(*item->Checkpoint);
    if (m_forceContinue) {
        // The first text after a separately written list marker goes into a record of its own: it
        // must continue the marker's paragraph and may bring neither a page break nor a line
        // break. The rest of the run follows as usual.
        const int options = ((item->ItemOptions & 0x0F) | rvioSameAsPrev) & ~(rvioPageBreakBefore | rvioBR);
        WriteTextRecord(
            *item, item->StyleNo, -1, options, item->Tag, {}, {&m_doc.GetItemTextRaw(first)}, item->IsUnicode());
        ++first;
        --count;
        if (count == 0)
            return;
        item = m_doc.GetItem(first);
    }
    std::vector<const std::string*> texts;
    for (int i = first; i < first + count; ++i)
        texts.push_back(&m_doc.GetItemTextRaw(i));
    WriteTextRecord(*item, item->StyleNo, WrittenPara(first), item->ItemOptions & 0x0F, item->Tag, item->Hint,
        texts, item->IsUnicode());
}

// Writes part of one item as a text record. For a non-text item that has a text style, the record
// holds an empty text in that style.
void RVFWriter::WritePartial(int itemNo, int fromOffs, int toOffs)
{
    TCustomRVItemInfo* item = m_doc.GetItem(itemNo);
    const bool isText = item->IsText();
    const int styleNo = isText ? item->StyleNo : item->GetAssociatedTextStyleNo();
    // A non-text item without a text style has no text form to write.
    if (styleNo < 0)
        return;
    // The checkpoint stands at the start of the item, so it belongs to the range just when the
    // range includes that start.
    const bool fromStart = fromOffs <= m_doc.GetOffsBeforeItem(itemNo);
    if (fromStart && item->Checkpoint)
        WriteCheckpoint(*item->Checkpoint);
    bool unicode;
    std::string text;
    if (isText) {
        unicode = item->IsUnicode();
        // The offsets are turned into a start and a length: from 3 to 7 copies 4 characters.
        text = CopyItemText(m_doc.GetItemTextRaw(itemNo), fromOffs, toOffs - fromOffs, item->ItemOptions);
    } else {
        const int actual = styleNo == INT_MAX ? m_doc.ResolveStyleNo(styleNo, item->ParaNo) : styleNo;
        unicode = m_style && actual >= 0 && actual < m_style->TextStyles().Count() && m_style->TextStyles()[actual].Unicode;
    }
    // The part starts a paragraph when it includes the start of an item that does so, or when it
    // opens a printed page.
    const bool paraStart = (fromStart && !item->GetSameAsPrev()) || (m_scope == rvfssPage && itemNo == m_startNo);
    int options = (item->ItemOptions & 0x0F) | (unicode ? rvioUnicode : 0);
    if (!unicode)
        options &= ~rvioUnicode;
    if (m_forceContinue)
        options = (options | rvioSameAsPrev) & ~(rvioPageBreakBefore | rvioBR);
    WriteTextRecord(*item, styleNo, paraStart && !m_forceContinue ? item->ParaNo : -1, options, item->Tag,
        isText ? item->Hint : std::string(), {&text}, unicode);
}

// Writes a non-text item, or with part the piece of it that falls on the page. The item produces
// its own record.
void RVFWriter::WriteNonText(int itemNo, const TRVMultiDrawItemPart* part)
{
    TCustomRVItemInfo* item = m_doc.GetItem(itemNo);
    if (item->Checkpoint)
        WriteCheckpoint(*item->Checkpoint);
    // The guard lives in an optional so that the marker is altered for printed pages alone. It
    // must stay alive until SaveRVFPart returns.
    std::optional<MarkerStateGuard> guard;
    if (m_scope == rvfssPage)
        guard.emplace(item);
    const bool force = m_forceContinue;
    m_forceContinue = false;
    item->SaveRVFPart(m_stream, m_doc, itemNo, WrittenPara(itemNo), m_doc.GetItemTextRaw(itemNo), part, force);
}

// A record has a single header for all its lines, and each further line is a paragraph of its own.
// An item joins when it starts a paragraph and agrees with the run's first item in everything the
// header holds. A run whose first item continues a paragraph has the written number -1, so nothing
// joins it.
bool RVFWriter::CanJoin(int itemNo) const
{
    if (m_groupCount == 0)
        return false;
    const TCustomRVItemInfo* item = m_doc.GetItem(itemNo);
    const TCustomRVItemInfo* first = m_doc.GetItem(m_groupFirst);
    return item->IsText() && !item->GetSameAsPrev() && !item->Checkpoint && item->StyleNo == first->StyleNo
        && item->ParaNo == WrittenPara(m_groupFirst) && (item->ItemOptions & 0x0F) == (first->ItemOptions & 0x0F)
        && TagsAreEqual(item->Tag, first->Tag, m_tagsArePChars) && item->Hint == first->Hint;
}

// Writes the first count items of the open run and closes it. The count is smaller than the run
// when its last item is to be written separately.
void RVFWriter::FlushGroup(int count)
{
    WriteGroup(m_groupFirst, count);
    m_groupFirst = -1;
    m_groupCount = 0;
}

void RVFWriter::WriteItems()
{
    int loopStart = m_startNo;
    int loopEnd = m_endNo;
    if (m_scope == rvfssPage && m_firstPart) {
        WriteNonText(m_startNo, m_firstPart);
        ++loopStart;
    } else if (m_scope == rvfssSelection) {
        // A selection that begins further on in a list paragraph gets the paragraph's marker
        // first, and the next record is made to continue it.
        const int first = m_doc.GetFirstParaItem(m_startNo);
        if (first != m_startNo && m_doc.GetItemStyle(first) == rvsListMarker) {
            WriteNonText(first, nullptr);
            m_forceContinue = true;
        }
    }
    if (m_scope == rvfssPage && m_lastPart)
        --loopEnd;
    for (int i = loopStart; i <= loopEnd; ++i) {
        TCustomRVItemInfo* item = m_doc.GetItem(i);
        if (i == m_startNo) {
            const bool lineEnd = i + 1 >= m_doc.GetItemCount() || m_doc.IsFromNewLine(i + 1);
            // A selection can start behind such an item at the end of its line. The item itself is
            // then not selected, and an empty text in its text style stands for the place after
            // it.
            const bool typedAfter = m_scope == rvfssSelection && !item->IsText() && item->GetAssociatedTextStyleNo() >= 0
                && item->GetBoolValue(12) && lineEnd && m_startOffs >= m_doc.GetOffsAfterItem(i);
            if (item->IsText() || typedAfter) {
                if (m_startOffs > m_doc.GetOffsBeforeItem(i) || m_scope == rvfssPage) {
                    WritePartial(i, m_startOffs, m_doc.GetOffsAfterItem(i));
                    continue;
                }
            } else if (m_startOffs > m_doc.GetOffsBeforeItem(i))
                continue;
        }
        // Joining items are merely counted; their record is written when the run ends.
        if (i > m_startNo && CanJoin(i)) {
            ++m_groupCount;
            continue;
        }
        // The open run has to be written before the current item, or the records would come out of
        // document order.
        FlushGroup(m_groupCount);
        if (item->IsText()) {
            m_groupFirst = i;
            m_groupCount = 1;
        } else if (i < m_endNo || m_endOffs >= m_doc.GetOffsAfterItem(i))
            WriteNonText(i, nullptr);
    }
    if (m_scope == rvfssPage && m_lastPart) {
        FlushGroup(m_groupCount);
        WriteNonText(m_endNo, m_lastPart);
        return;
    }
    const TCustomRVItemInfo* last = m_doc.GetItem(m_endNo);
    if (!last->IsText()) {
        FlushGroup(m_groupCount);
        // The selection ends in front of an item that begins a new line. The item is left out, but
        // an empty text keeps the line it begins.
        if (m_scope == rvfssSelection && last->GetAssociatedTextStyleNo() >= 0 && last->GetBoolValue(12)
            && m_doc.IsFromNewLine(m_endNo) && m_endOffs <= m_doc.GetOffsBeforeItem(m_endNo))
            WritePartial(m_endNo, m_endOffs, m_endOffs);
    } else if (m_endOffs < m_doc.GetOffsAfterItem(m_endNo) && m_groupCount > 0
        && m_groupFirst + m_groupCount - 1 == m_endNo) {
        // The last text is covered in part, so it leaves the run and gets its own record: with
        // items 4 to 6 in the run and the end inside 6, items 4 and 5 go together and 6 follows
        // cut.
        FlushGroup(m_groupCount - 1);
        WritePartial(m_endNo, m_doc.GetOffsBeforeItem(m_endNo), m_endOffs);
    } else
        FlushGroup(m_groupCount);
    // The checkpoint attached to no item follows the document's last item whenever the range
    // reaches the end of it, so that it survives saving and loading.
    if (m_endNo == m_doc.GetItemCount() - 1 && m_endOffs >= m_doc.GetOffsAfterItem(m_endNo) && m_doc.PendingCheckpoint)
        WriteCheckpoint(*m_doc.PendingCheckpoint);
}

// Writes the header records and then the items: version, background, styles, properties, page
// records and layout come first. An empty document writes nothing and still counts as success.
bool RVFWriter::Write(qv::TColor color, TRVBackground* background, TRVLayoutInfo* layout)
{
    if (m_doc.GetItemCount() == 0)
        return true;
    RVFWriteLine(m_stream, "-8 1 3");
    if (m_scope != rvfssSelection && (m_options & rvfoSaveBack) && background)
        WriteBackground(color, *background);
    // The flag of a control's own root document (not a cell editor's, a cell's or a printable copy's).
    if ((m_doc.GetFlags() & rvflSaveStyles) || m_scope == rvfssSelection) {
        if (m_style && (m_options & rvfoSaveTextStyles))
            WriteStyleTable(m_style->TextStyles(), 1);
        if (m_style && (m_options & rvfoSaveParaStyles) && IsOwnRoot()) {
            WriteStyleTable(m_style->ParaStyles(), 2);
            WriteStyleTable(m_style->ListStyles(), 4);
        }
        if ((m_options & rvfoSaveDocProperties) && m_scope != rvfssPage)
            WriteDocProperties();
    }
    if (m_scope == rvfssWholeDocument) {
        m_startNo = 0;
        m_startOffs = m_doc.GetOffsBeforeItem(0);
        m_endNo = m_doc.GetItemCount() - 1;
        m_endOffs = m_doc.GetOffsAfterItem(m_endNo);
    } else
        m_doc.GetSelectionBounds(m_scope, m_startNo, m_startOffs, m_endNo, m_endOffs, m_selectedItem, m_firstPart,
            m_lastPart);
    // This fills the layout's fields about cut paragraphs, so it has to come before WriteLayout.
    if (m_scope == rvfssPage && layout)
        WritePageRecords(layout);
    if (m_scope != rvfssSelection && (m_options & rvfoSaveLayout) && layout)
        WriteLayout(*layout);
    // While a nested document is being edited, the selection is the one inside it, and that
    // document writes it with a writer of its own.
    if (m_scope == rvfssSelection)
        if (TCustomRVData* edited = m_doc.GetActiveSubRVData())
            return edited->WriteRVF(m_stream, rvfssSelection, qv::clNone, nullptr, nullptr);
    if (m_selectedItem) {
        const int itemNo = m_doc.GetItemNo(m_selectedItem);
        // An item that is not found in the document's own list gets paragraph 0.
        m_selectedItem->SaveRVFSelection(m_stream, m_doc, -1, itemNo >= 0 ? m_doc.GetItemPara(itemNo) : 0);
        return true;
    }
    if (m_startNo < 0 || m_startNo > m_endNo || m_endNo >= m_doc.GetItemCount())
        return true;
    // A selection that has shrunk to the caret holds nothing, as no selection does: an empty
    // item read back from it would only be an insertion that changes nothing.
    if (m_scope == rvfssSelection && m_startNo == m_endNo && m_startOffs == m_endOffs)
        return true;
    // Here the range lies inside a single item, so one partial record is everything there is to
    // write.
    if (m_startNo == m_endNo
        && (m_startOffs > m_doc.GetOffsBeforeItem(m_startNo) || m_endOffs < m_doc.GetOffsAfterItem(m_endNo))) {
        WritePartial(m_startNo, m_startOffs, m_endOffs);
        return true;
    }
    WriteItems();
    return true;
}

} // namespace

std::string RVFStyleCollectionBytes(TCustomRVInfos& styles, TCustomRVData* rvData)
{
    // Declared outside the if, so that list styles keep their link to the document until the
    // collection has been written.
    std::optional<TRVScopedValue<TCustomRVData*>> link;
    if (auto* lists = dynamic_cast<TRVListInfos*>(&styles))
        link.emplace(lists->RVData, rvData);
    std::string bytes;
    qv::ComponentWriter writer(bytes);
    writer.WriteCollection(qv::ObjectRef{&styles, RVStyleCollectionClass(styles)});
    return bytes;
}

bool TCustomRVData::WriteRVF(TStream& stream, int scope, qv::TColor color, TRVBackground* background,
    TRVLayoutInfo* layout)
{
    // Failures become false here. Bytes already written stay in the stream, so a caller must
    // discard them when the result is false.
    try {
        return RVFWriter(*this, stream, scope).Write(color, background, layout);
    } catch (const std::exception&) {
        return false;
    }
}

bool TCustomRVData::SaveRVFToStream(TStream& stream, bool selectionOnly, qv::TColor color, TRVBackground* background,
    TRVLayoutInfo* layout)
{
    return WriteRVF(stream, selectionOnly ? rvfssSelection : rvfssWholeDocument, color, background, layout);
}

bool TCustomRVData::SaveRVFToFile(const std::string& fileName, bool selectionOnly, qv::TColor color,
    TRVBackground* background, TRVLayoutInfo* layout)
{
    try {
        // The document is first built in memory; the file is not touched until the whole of it has
        // been written successfully.
        TRVMemoryStream stream;
        if (!SaveRVFToStream(stream, selectionOnly, color, background, layout))
            return false;
        RVWriteFileReplacing(fileName, stream.Bytes());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Writes a nested document behind a 32-bit byte count. The count is known after the document is
// written, so the stream must be able to move its position back.
bool TCustomRVData::SaveSubDocRVFToStream(TStream& stream)
{
    const std::int64_t start = stream.GetPosition();
    stream.WriteInt32(0);
    TCustomRVData* root = GetRootData();
    const TRVFOptions options = root->GetRVFOptions();
    // The root's option to save the background is off while the nested document is written, and is
    // put back on both the normal and the exception path.
    if (options & rvfoSaveBack)
        root->SetRVFOptions(options & ~rvfoSaveBack);
    bool ok = false;
    try {
        ok = GetRVData()->SaveRVFToStream(stream, false, qv::clNone, nullptr, nullptr);
    } catch (...) {
        root->SetRVFOptions(options);
        throw;
    }
    root->SetRVFOptions(options);
    const std::int64_t end = stream.GetPosition();
    stream.SetPosition(start);
    // The 4 bytes of the count itself are not included: with start 100 and end 350, the value
    // stored at 100 is 246.
    stream.WriteInt32(static_cast<std::int32_t>(end - start - 4));
    // The position returns to the end, or the next write would overwrite the nested document.
    stream.SetPosition(end);
    return ok;
}
