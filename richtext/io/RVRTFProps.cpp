// The RTF import builder: wiring of the reader, adding items at the insertion point or into
// sub-documents, text runs in the three Unicode modes, text and paragraph styles chosen, matched
// or added, hyperlinks, bookmarks, page breaks, headers and footers, notes, sequences and pictures.
#include "richtext/io/RVRTFProps.h"

#include "platform/CharType.h"
#include "platform/CodePage.h"
#include "platform/Exception.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/LinkTarget.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVFuncs.h"
#include "richtext/core/RVMapWht.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVSeqItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/layout/RVDocParams.h"
#include "richtext/table/RVTable.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <set>

namespace {

// Frees a stack of documents being read from its top: a table still being built in a cell of
// an outer one refers to that cell until it goes, so the outer table must outlive it.
template <typename Stack>
void FreeFromTop(Stack& stack)
{
    while (!stack.empty())
        stack.pop_back();
}

// A refusal of the first item by the document: ends the read.
struct RefusedInsertion : std::exception {
    const char* what() const noexcept override { return "insertion refused"; }
};

std::string Lower(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Upper(std::string s)
{
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

int Sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// A code page with 0 (the ANSI code page) named.
unsigned ActualCodePage(unsigned codePage) { return codePage ? codePage : qv::AnsiCodePage(); }

// The charset that a list level's font takes to show its 8-bit texts, read in textCodePage, as
// they were read: a charset that names a code page stays; a font without one shows the ANSI code
// page, so it takes the charset of the texts' code page, or, where no charset names that one (the
// IBM PC and Macintosh code pages), keeps its own and the texts go into the ANSI code page.
int MarkerTextCharset(int charset, unsigned textCodePage, std::initializer_list<std::string*> texts)
{
    if (charset == qv::SYMBOL_CHARSET || CharsetToCodePage(charset) != 0)
        return charset;
    const unsigned codePage = ActualCodePage(textCodePage);
    if (codePage == qv::AnsiCodePage())
        return charset;
    if (const int named = CodePageToCharset(codePage); named >= 0)
        return named;
    for (std::string* text : texts)
        *text = qv::Utf16ToCodePage(qv::CodePageToUtf16(*text, codePage), 0);
    return charset;
}

// Whether an 8-bit style of the style sheet can show text of the code page: the sheet's own code
// page and those that a charset names can, the IBM PC and Macintosh code pages cannot.
bool StyleShowsCodePage(unsigned codePage, unsigned sheetCodePage)
{
    const unsigned actual = ActualCodePage(codePage);
    return actual == ActualCodePage(sheetCodePage) || CodePageToCharset(actual) >= 0;
}

// The style, width and inner width of a paragraph border side by its RTF style.
struct BorderLook {
    TRVBorderStyle Style = rvbNone;
    int Width = 0;
    int InnerWidth = 0;
};

BorderLook RTFBorderLook(int rtfStyle, double c, bool outerSide)
{
    BorderLook b;
    auto r = [](double v) { return RVRound(v); };
    switch (rtfStyle) {
    case 0:
        return b;
    case 2:
        b = {rvbSingle, r(2 * c), 0};
        break;
    case 7:
        b = {rvbSingle, 1, 0};
        break;
    case 4:
    case 22:
        b.Style = rvbDouble;
        b.Width = r(c);
        b.InnerWidth = 2 * b.Width - 1;
        break;
    case 11:
        b.Style = rvbTriple;
        b.Width = r(c);
        b.InnerWidth = 2 * b.Width - 1;
        break;
    case 14:
        b.Style = rvbTriple;
        b.Width = r(c / 3);
        b.InnerWidth = 2 * b.Width - 1;
        break;
    case 17:
        b.Style = rvbTriple;
        b.Width = r(c / 2);
        b.InnerWidth = 3 * b.Width - 1;
        break;
    case 20:
        b = {rvbTriple, 1, r(c)};
        break;
    case 12:
    case 15:
    case 18:
        b.Style = outerSide ? rvbThickInside : rvbThickOutside;
        b.Width = rtfStyle == 18 ? 1 : r(c / 2);
        b.InnerWidth = rtfStyle == 12 ? b.Width + (b.Width + 1) / 2
            : rtfStyle == 15         ? 2 * b.Width + (b.Width + 1) / 2
                                     : r(c) + 1;
        break;
    case 13:
    case 16:
    case 19:
        b.Style = outerSide ? rvbThickOutside : rvbThickInside;
        b.Width = rtfStyle == 13 ? r(c * 3 / 8) + 1 : rtfStyle == 16 ? r(c / 2) : 1;
        b.InnerWidth = rtfStyle == 19 ? r(c) + 1 : rtfStyle == 13 ? b.Width + (b.Width + 1) / 2 : 2 * b.Width + (b.Width + 1) / 2;
        break;
    default:
        b = {rvbSingle, r(c), 0};
        break;
    }
    return b;
}

TRVTabAlign TabAlign(int kind) { return kind == 1 || kind == 3 ? rvtaRight : kind == 2 ? rvtaCenter : rvtaLeft; }

std::string TabLeader(int leader)
{
    switch (leader) {
    case 1:
        return ".";
    case 2:
        return std::string(1, char(0xB7));
    case 3:
        return "-";
    case 4:
        return "_";
    case 5:
        return "=";
    default:
        return {};
    }
}

// The paragraph values of the reader's current paragraph, in pixels.
struct ParaValues {
    int Left = 0, Right = 0, First = 0, Before = 0, After = 0;
    int Alignment = 0;
    TRVBiDiMode BiDiMode = rvbdUnspecified;
    qv::TColor Color = qv::clNone;
    bool Keep = false, KeepNext = false;
    bool Multi = false;
    int LinePercent = 100;
    bool HasBorder = false;
    TRVRect Offsets;
    TRVBorder Border;
    std::vector<TRVRTFTab> Tabs;
};

// The values of a paragraph; `listParagraph` when it gets a list marker.
ParaValues MakeParaValues(const TRVRTFParaProperties& p, double x, bool listParagraph)
{
    ParaValues v;
    v.Left = RVRound(p.LeftIndent * x);
    v.Right = RVRound(p.RightIndent * x);
    // A list paragraph has the list's indent at its reading side, which \li names, and its own
    // indent at the other side, which \ri names: in one that reads right to left, the layout
    // takes the list's side from the level and the paragraph's own indent from the left one.
    if (listParagraph && p.RightToLeft)
        std::swap(v.Left, v.Right);
    v.First = RVRound(p.FirstIndent * x);
    v.Before = RVRound(p.SpaceBefore * x);
    v.After = RVRound(p.SpaceAfter * x);
    v.Alignment = std::clamp(p.Alignment, 0, 3);
    // A left-to-right paragraph (\ltrpar, which other programs write on every paragraph) reads as
    // a paragraph without a reading order, which reads left to right too: a reading order of its
    // own would align a justified paragraph left and drop the character spacing of its text. Our
    // own mark of a paragraph set to read left to right keeps that setting.
    v.BiDiMode = p.RightToLeft ? rvbdRightToLeft : p.LeftToRight ? rvbdLeftToRight : rvbdUnspecified;
    v.Color = p.Color;
    v.Keep = p.KeepLinesTogether;
    v.KeepNext = p.KeepWithNext;
    v.Multi = p.LineSpacingMulti != 0;
    const long long sl = std::llabs(static_cast<long long>(p.LineSpacing));
    v.LinePercent = static_cast<int>(std::min(sl * 100 / 240, 100000LL));
    if (p.Tabs)
        v.Tabs = *p.Tabs;
    const TRVRTFParaBorder* border = p.GetBorder();
    if (border && border->HasStyle()) {
        v.HasBorder = true;
        auto space = [&](int side) { return border->Sides[side] ? RVRound(border->Sides[side]->Space * x) : 0; };
        v.Offsets.Left = space(0);
        v.Offsets.Top = space(1);
        v.Offsets.Right = space(2);
        v.Offsets.Bottom = space(3);
        int main = border->StyleOf(1) ? 1 : border->StyleOf(0) ? 0 : border->StyleOf(3) ? 3 : 2;
        const TRVRTFBorderSide& side = *border->Sides[main];
        const BorderLook look = RTFBorderLook(side.BorderType, side.Width * x, main == 2 || main == 3);
        v.Border.Style = look.Style;
        v.Border.Width = look.Width;
        v.Border.InternalWidth = look.InnerWidth;
        // Our own files give the width between the lines as it was.
        if (p.PixBorderInnerWidth >= 0 && look.Style != rvbSingle && look.Style != rvbNone)
            v.Border.InternalWidth = p.PixBorderInnerWidth;
        v.Border.Color = side.Color == qv::clNone ? qv::clWindowText : side.Color;
        v.Border.VisibleBorders.SetValues(border->StyleOf(0) != 0, border->StyleOf(1) != 0, border->StyleOf(2) != 0,
            border->StyleOf(3) != 0);
        v.Border.BorderOffsets = v.Offsets;
        // Indents and spacing make room for the border.
        const int total = v.Border.GetTotalWidth();
        v.Left = std::max(v.Left, v.Offsets.Left + total - 1);
        v.Right = std::max(v.Right, v.Offsets.Right + total - 1);
        v.Before = std::max(v.Before, v.Offsets.Top + total - 1);
        v.After = std::max(v.After, v.Offsets.Bottom + total - 1);
    }
    return v;
}

}

// --- sub-documents and list maps ----------------------------------------------------------------

// A table being built: the table, the one-row scratch table whose cells receive the content of
// the row being read, the column boundaries in twips and the sums the table-wide properties are
// made of when the table ends.
struct TRVRTFReaderProperties::TableBuild {
    std::unique_ptr<TRVTableItemInfo> Table;
    std::unique_ptr<TRVTableItemInfo> Scratch;
    // The scratch cell being filled.
    int Col = 0;
    std::vector<int> Boundaries;
    int VSpacingSum = 0, FirstTopSpacing = 0, LastBottomSpacing = 0;
    int HSpacingSum = 0;
    int HPaddingSum = 0, HPaddingCount = 0, VPaddingSum = 0, VPaddingCount = 0;
    int TableWidth = 0;
    // The first row's left edge (\trleft) in twips.
    int Left = 0;
    // The alignment the table's rows give (\trql 0, \trqr 1, \trqc 2), the last one given; -1
    // when none gives one. Each table keeps its own: a table nested in a row, or the table after
    // one that ends with \lastrow, does not take it.
    int Align = -1;
    // The formatting of the paragraph written before the table's first cell, which our own files
    // give the paragraph that holds the table.
    std::optional<TRVRTFParaProperties> Paragraph;
    int RowBorderSum = 0, RowBorderCount = 0, CellBorderSum = 0, CellBorderCount = 0;
    bool HasHSpacing = false, HasVSpacing = false, WidthsGiven = false, UniformColors = true, Pixels = false;
    bool RowCompleted = false, LastRowSeen = false;
    // Spacings given in twips at all, of any sign; and those given below 0, which our own rows
    // write for cells whose borders run together (a spacing of -1 pixel).
    bool HSpacingGiven = false, VSpacingGiven = false;
    // The spacing between the border and the outer cells the first row gives in pixels; -2 none.
    int BorderHSpacing = -2;
    bool HSpacingNegative = false, InnerVSpacingNegative = false, FirstTopNegative = false,
         LastBottomNegative = false;
    // The reading order the first row gives (\rtlrow, \ltrrow).
    TRVBiDiMode Direction = rvbdUnspecified;

    TRVTableCellData* Cell() const { return Scratch->GetCell(0, Col); }
};

struct TRVRTFReaderProperties::SubData {
    TCustomRVData* Doc = nullptr;
    int NoteIndex = -1; // the note item's index in Doc
    std::unique_ptr<TableBuild> Table;
};

struct TRVRTFReaderProperties::ListMaps {
    std::vector<int> OldStyle = std::vector<int>(11, -1);
    std::vector<int> ListTable;
    bool ListTableMade = false;
    int FirstNewListStyle = 0;
    // The marker waiting for its paragraph's formatting: 0 none, 1 old style, 2 list table.
    int PendingKind = 0;
    TRVMarkerItemInfo* PendingMarker = nullptr;
    TCustomRVData* PendingDoc = nullptr;
    int PendingIndex = -1; // where the marker went in PendingDoc
    int PendingOverride = -1;
    int PendingLevel = 0;
    // The list overrides (index, level) whose start value has been applied.
    std::set<std::pair<int, int>> StartedOverrides;
};

// --- settings -----------------------------------------------------------------------------------

TRVRTFReaderProperties::TRVRTFReaderProperties() = default;
TRVRTFReaderProperties::~TRVRTFReaderProperties() = default;

void TRVRTFReaderProperties::SetTextStyleNo(int value)
{
    if (value < 0)
        throw qv::Exception("Value must not be negative");
    m_textStyleNo = value;
}

void TRVRTFReaderProperties::SetParaStyleNo(int value)
{
    if (value < 0)
        throw qv::Exception("Value must not be negative");
    m_paraStyleNo = value;
}

void TRVRTFReaderProperties::Assign(const TRVRTFReaderProperties& source)
{
    if (&source == this)
        return;
    UnicodeMode = source.UnicodeMode;
    TextStyleMode = source.TextStyleMode;
    ParaStyleMode = source.ParaStyleMode;
    IgnorePictures = source.IgnorePictures;
    IgnoreNotes = source.IgnoreNotes;
    IgnoreSequences = source.IgnoreSequences;
    IgnoreTables = source.IgnoreTables;
    SkipHiddenText = source.SkipHiddenText;
    m_paraStyleNo = source.m_paraStyleNo;
    m_textStyleNo = source.m_textStyleNo;
    UseHypertextStyles = source.UseHypertextStyles;
    LineBreaksAsParagraphs = source.LineBreaksAsParagraphs;
    ExtractMetafileBitmaps = source.ExtractMetafileBitmaps;
    ConvertHighlight = source.ConvertHighlight;
}

void TRVRTFReaderProperties::DoTranslateKeyword(TRVRTFReader&, const std::string&, int, bool, std::string&, bool&) { }

// --- entries ------------------------------------------------------------------------------------

int TRVRTFReaderProperties::ReadRTFFile(const std::string& fileName, TCustomRVData* rvData)
{
    return Read(rvData, false, rvData ? rvData->GetItemCount() : 0,
        [&](TRVRTFReader& reader) { return reader.ReadFromFile(fileName); });
}

int TRVRTFReaderProperties::InsertRTFFromStream(TStream& stream, TCustomRVData* rvData, int& index)
{
    const int result = Read(rvData, true, index, [&](TRVRTFReader& reader) { return reader.ReadFromStream(stream); });
    index = m_lastInserted;
    return result;
}

int TRVRTFReaderProperties::Read(TCustomRVData* rvData, bool insert, int index,
    const std::function<int(TRVRTFReader&)>& run)
{
    m_insertionRefused = false;
    m_lastInserted = -1;
    if (!rvData)
        return rtf_ec_Assertion;
    int result = rtf_ec_Exception;
    try {
        m_target = rvData;
        m_insertMode = insert;
        m_insertIndex = std::clamp(index, 0, rvData->GetItemCount());
        TRVRTFReader reader;
        AttachReader(reader);
        result = run(reader);
        DetachReader();
    } catch (...) {
        // Also what a host's handler throws: the read ends with what it added.
        m_reader = nullptr;
        FreeFromTop(m_subData);
        m_lists.reset();
        result = rtf_ec_Exception;
    }
    if (m_insertionRefused)
        result = rtf_ec_Exception;
    ErrorCode = result;
    return result;
}

void TRVRTFReaderProperties::AttachReader(TRVRTFReader& reader)
{
    m_reader = &reader;
    const int ppi = GetScreenPixelsPerInch();
    m_factor = ppi / 1440.0;
    m_curDoc = m_target;
    m_style = m_target->GetRVStyle();
    if (!m_style)
        throw qv::Exception("The document has no style sheet");
    reader.PixelsPerInch = ppi;
    reader.ConvertHighlight = static_cast<TRVRTFHighlightConvert>(ConvertHighlight);
    reader.BasePath = BasePath;
    reader.ExtractMetafileBitmaps = ExtractMetafileBitmaps;

    reader.OnUpdateMarker = [this](TRVRTFReader&) { UpdateMarker(); };
    if (!IgnoreSequences)
        reader.OnNewSeq = [this](TRVRTFReader&, TRVRTFPosition pos, const std::string& name, TRVRTFSeqType type,
                              bool reset, int start) { NewSeq(pos, name, type, reset, start); };
    if (!IgnoreNotes)
        reader.OnNote = [this](TRVRTFReader&, TRVRTFNoteEventType what, TRVRTFPosition pos) { Note(what, pos); };
    reader.OnNewText = [this](TRVRTFReader&, const std::string& text, TRVRTFPosition pos) { NewText(text, pos); };
    if (UnicodeMode != rvruNoUnicode)
        reader.OnNewUnicodeText = [this](TRVRTFReader&, const std::u16string& text, TRVRTFPosition pos) {
            NewUnicodeText(text, pos);
        };
    if (!IgnorePictures) {
        reader.OnNewPicture = [this](TRVRTFReader&, TRVRTFPicture* picture, std::unique_ptr<TRVGraphic>& graphic,
                                  TRVRTFPosition pos, const std::string& fileName,
                                  bool& inserted) { NewPicture(picture, graphic, pos, fileName, inserted); };
        reader.OnImportPicture = [this](TRVRTFReader&, const std::string& location,
                                     std::unique_ptr<TRVGraphic>& graphic,
                                     bool& invalid) { ImportLinkedPicture(location, graphic, invalid); };
    }
    if (m_target->IsProgressAssigned())
        reader.OnProgress = [this](TRVRTFReader&, TRVRTFProgressStage stage, int percent) {
            m_target->DoProgress(0, static_cast<int>(stage), percent);
        };
    reader.OnTranslateKeyword = [this](TRVRTFReader& r, const std::string& keyword, int param, bool hasParam,
                                    std::string& text, bool& doDefault) {
        DoTranslateKeyword(r, keyword, param, hasParam, text, doDefault);
    };
    reader.OnRequiredPageBreak = [this](TRVRTFReader&) {
        m_pageBreakPending = true;
        m_pageBreakDoc = m_curDoc;
    };
    reader.OnEndParsing = [this](TRVRTFReader&) { EndParsing(); };
    if (!IgnoreTables)
        reader.OnTable = [this](TRVRTFReader&, TRVRTFTableEventKind kind, bool& processed) { Table(kind, processed); };
    HeaderYMM = -1;
    FooterYMM = -1;
    if (HeaderDocument || FooterDocument)
        reader.OnHeaderFooter = [this](TRVRTFReader&, TRVRTFHeaderFooterType type, bool starting,
                                    bool& supported) { HeaderFooter(type, starting, supported); };
    if (!IgnoreBookmarks)
        reader.OnBookmarkStart = [this](TRVRTFReader&, const std::string& name) {
            // The same name twice at one place is one bookmark.
            if (std::find(m_pendingBookmarks.begin(), m_pendingBookmarks.end(), name) == m_pendingBookmarks.end())
                m_pendingBookmarks.push_back(name);
        };
    reader.DefCodePage = m_target->GetDefaultCodePage();
    reader.TabAsSeparateChar = m_style->SpacesInTab == 0;

    m_lastMarkerIndex = -1;
    m_lastMarkerDoc = nullptr;
    m_noteRefIndex = -1;
    m_noteRefDoc = nullptr;
    m_insertedCount = 0;
    m_pageBreakPending = false;
    m_pageBreakDoc = nullptr;
    m_firstInsert = true;
    m_pendingBookmarks.clear();
    m_hiddenPosition = rtf_ts_ContinuePara;
    FreeFromTop(m_subData);
    m_textStyleCache.clear();
    m_lists = std::make_unique<ListMaps>();
    m_lists->FirstNewListStyle = m_style->ListStyles().Count();
    m_tableParaStyle = -1;
    m_markersSuspended = false;
}

void TRVRTFReaderProperties::DetachReader()
{
    CompletePendingMarker();
    PlacePendingBookmarks();
    FreeFromTop(m_subData);
    m_lists.reset();
    m_reader = nullptr;
    m_curDoc = nullptr;
}

// --- adding items -------------------------------------------------------------------------------

bool TRVRTFReaderProperties::DocLastTakesLine(TCustomRVData* doc) const
{
    const int n = doc->GetItemCount();
    return n > 0 && doc->GetItem(n - 1)->GetBoolValue(0);
}

int TRVRTFReaderProperties::PreviousParaNo() const
{
    if (m_curDoc == m_target) {
        if (m_insertIndex <= 0 || m_insertIndex > m_target->GetItemCount())
            return 0;
        return m_target->GetItemPara(m_insertIndex - 1);
    }
    const int n = m_curDoc->GetItemCount();
    return n > 0 ? m_curDoc->GetItemPara(n - 1) : 0;
}

int TRVRTFReaderProperties::ParaStyleForPosition(TRVRTFPosition position)
{
    if (position == rtf_ts_NewPara)
        return FindParaStyle();
    return PreviousParaNo();
}

void TRVRTFReaderProperties::AddItem(std::unique_ptr<TCustomRVItemInfo> item, std::string text,
    TRVRTFPosition position)
{
    const bool isMarker = item->StyleNo == rvsListMarker;
    switch (position) {
    case rtf_ts_ContinuePara:
        item->SetSameAsPrev(true);
        break;
    case rtf_ts_NewLine:
        item->SetBR(true);
        break;
    case rtf_ts_NewPara:
        item->ItemOptions &= ~(rvioSameAsPrev | rvioBR);
        if (!isMarker && item->StyleNo != rvsTable && !m_markersSuspended && AddMarkerIfNeeded()) {
            // The item continues the marker's paragraph.
            item->SetSameAsPrev(true);
            item->ParaNo = PreviousParaNo();
        }
        break;
    }
    // An item holds one bookmark: where several begin at one place, those before the last go on
    // empty text items there, the first of which takes the item's break (and page break), so
    // that every name stays a place a link can go to. A marker, which begins its paragraph, and
    // an item that takes a whole line leave them to the next item.
    if (m_pendingBookmarks.size() > 1 && !item->Checkpoint && !isMarker && item->StyleNo != rvsTable
        && !item->GetBoolValue(0)) {
        TRVRTFPosition before = item->GetBR()           ? rtf_ts_NewLine
                                : item->GetSameAsPrev() ? rtf_ts_ContinuePara
                                                        : rtf_ts_NewPara;
        // The item's paragraph has its marker already, when it has one.
        TRVScopedValue<bool> suspended(m_markersSuspended, true);
        while (m_pendingBookmarks.size() > 1) {
            AddBookmarkItem(before);
            before = rtf_ts_ContinuePara;
        }
        item->SetSameAsPrev(true);
    }
    if (!m_pendingBookmarks.empty() && !item->Checkpoint)
        TakePendingBookmark(*item);
    if (item->Checkpoint)
        item->Checkpoint->ItemNo = m_curDoc == m_target ? m_insertIndex : m_curDoc->GetItemCount();
    bool tookPageBreak = false;
    if (m_pageBreakPending && m_pageBreakDoc == m_curDoc) {
        // A page break inside a paragraph ends it there: the item after it starts a paragraph of
        // the same style, as only the start of a line can begin a page.
        if (item->GetSameAsPrev())
            item->ItemOptions &= ~rvioSameAsPrev;
        item->ItemOptions |= rvioPageBreakBefore;
        m_pageBreakPending = false;
        tookPageBreak = true;
    }
    TCustomRVItemInfo* raw = item.get();
    if (m_curDoc != m_target) {
        TCustomRVData* doc = m_curDoc;
        // A cell that receives an item starts a row of the table.
        if (TableBuild* table = CurrentTable(); table && doc == table->Cell())
            table->RowCompleted = false;
        if (doc->GetItemCount() == 0 || DocLastTakesLine(doc))
            item->ItemOptions &= ~(rvioSameAsPrev | rvioBR);
        doc->AddItemAsIs(std::move(text), std::move(item));
        const int index = doc->GetItemCount() - 1;
        raw->AfterLoading(rvlfRTF);
        doc->AddSeqInList(index);
        doc->AddMarkerInList(index);
        if (raw->StyleNo == rvsNoteReference) {
            m_noteRefIndex = index;
            m_noteRefDoc = doc;
        }
        if (raw->StyleNo == rvsListMarker) {
            m_lastMarkerIndex = index;
            m_lastMarkerDoc = doc;
        }
        return;
    }
    // Into the target at the insertion index.
    if (m_insertIndex == 0 || (m_insertIndex <= m_target->GetItemCount() && m_insertIndex > 0
                                  && m_target->GetItem(m_insertIndex - 1)->GetBoolValue(0)))
        if (!(m_firstInsert && m_insertMode))
            item->ItemOptions &= ~(rvioSameAsPrev | rvioBR);
    // A file read onto the end is joined afterwards (LoadRTFFile); a text run that the join would
    // put onto the item this read added before it goes there at once, so the document never
    // holds the pieces.
    // Only runs that both hold text are joined here: where one is empty the join decides which
    // item stays, and that is the document's own join's to do.
    if (!m_insertMode && m_lastInserted >= 0 && m_lastInserted == m_insertIndex - 1
        && !(item->ItemOptions & rvioPageBreakBefore) && !text.empty()) {
        TRVItemEntry& previous = m_target->Items().Entries[m_lastInserted];
        if (!previous.Text.empty()
            && m_target->CanMergeByContent(previous.Item.get(), item.get(), false, false, false)) {
            previous.Text += text;
            return;
        }
    }
    std::unique_ptr<TRVCPInfo> checkpoint = std::move(item->Checkpoint);
    int index = m_insertIndex;
    std::unique_ptr<TCustomRVItemInfo> owned = std::move(item);
    // An item the document refuses or takes over leaves its bookmark and its page break to the
    // next item, rather than losing them with it.
    auto passOn = [&] {
        if (checkpoint)
            m_pendingBookmarks.insert(m_pendingBookmarks.begin(), checkpoint->Name);
        if (tookPageBreak)
            m_pageBreakPending = true;
    };
    if (!m_target->InsertRVFItem(index, text, owned)) {
        if (m_firstInsert) {
            m_insertionRefused = true;
            throw RefusedInsertion();
        }
        passOn();
        return;
    }
    if (!m_target->GetItemCount() || index >= m_target->GetItemCount() || m_target->GetItem(index) != raw) {
        // The document consumed the item; the next one is again the first.
        m_firstInsert = true;
        passOn();
        return;
    }
    m_firstInsert = false;
    if (checkpoint) {
        checkpoint->OwnerItem = raw;
        checkpoint->ItemNo = index;
        TRVCPInfo* cp = checkpoint.get();
        raw->Checkpoint = std::move(checkpoint);
        ++m_target->CheckpointCount;
        m_target->InsertCheckpointInChain(cp, index);
    }
    raw->AfterLoading(rvlfRTF);
    if (raw->StyleNo == rvsNoteReference) {
        m_noteRefIndex = index;
        m_noteRefDoc = m_target;
    }
    if (raw->StyleNo == rvsListMarker) {
        m_lastMarkerIndex = index;
        m_lastMarkerDoc = m_target;
    }
    m_lastInserted = index;
    m_insertIndex = index + 1;
    ++m_insertedCount;
}

// --- text ---------------------------------------------------------------------------------------

namespace {

// How a character takes the formatting of its run: a letter of a complex script (one written
// right to left, or one whose letters join and reorder: the Indic and South-East Asian scripts)
// the associated formatting, another letter the run's own; digits, blanks, punctuation and marks
// go with the letters before them.
enum class ScriptKind { Neutral, Other, Complex };

ScriptKind ScriptKindOf(char32_t ch)
{
    static constexpr std::pair<char32_t, char32_t> ComplexBlocks[] = {
        {0x0900, 0x0DFF}, // Devanagari to Sinhala
        {0x0E00, 0x0FFF}, // Thai, Lao, Tibetan
        {0x1000, 0x109F}, // Myanmar
        {0x1780, 0x17FF}, // Khmer
        {0x19E0, 0x19FF}, // Khmer symbols
        {0x1CD0, 0x1CFF}, // Vedic extensions
        {0xA8E0, 0xA8FF}, // Devanagari extended
        {0xA9E0, 0xA9FF}, // Myanmar extended B
        {0xAA60, 0xAA7F}, // Myanmar extended A
    };
    for (const auto& [first, last] : ComplexBlocks)
        if (ch >= first && ch <= last)
            return ScriptKind::Complex;
    switch (qv::BiDiClassOf(ch)) {
    case qv::TBiDiClass::R:
    case qv::TBiDiClass::AL:
        return ScriptKind::Complex;
    case qv::TBiDiClass::L:
        return ScriptKind::Other;
    default:
        return ScriptKind::Neutral;
    }
}

struct ScriptPart {
    size_t Start = 0;
    size_t Length = 0;
    bool Complex = false;
};

// The parts of UTF-16 text that take the complex-script formatting and those that do not, in
// order. Characters before the first letter go with the text before (`before`, when the text goes
// on from text of that kind), else with that letter; text without letters is one part, complex
// when the run reads right to left.
std::vector<ScriptPart> ScriptParts(std::u16string_view text, std::optional<bool> before, bool rightToLeft)
{
    std::vector<ScriptPart> parts;
    if (before)
        parts.push_back({0, 0, *before});
    for (size_t i = 0; i < text.size();) {
        char32_t ch = text[i];
        size_t units = 1;
        if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            units = 2;
        }
        if (const ScriptKind kind = ScriptKindOf(ch); kind != ScriptKind::Neutral) {
            const bool complex = kind == ScriptKind::Complex;
            if (parts.empty())
                parts.push_back({0, 0, complex});
            else if (parts.back().Complex != complex)
                parts.push_back({i, 0, complex});
        }
        i += units;
        if (!parts.empty())
            parts.back().Length = i - parts.back().Start;
    }
    std::erase_if(parts, [](const ScriptPart& part) { return part.Length == 0; });
    if (parts.empty())
        parts.push_back({0, text.size(), rightToLeft});
    return parts;
}

} // namespace

void TRVRTFReaderProperties::NewText(const std::string& text, TRVRTFPosition position)
{
    AddScriptRuns(&text, nullptr, position);
}

void TRVRTFReaderProperties::NewUnicodeText(const std::u16string& text, TRVRTFPosition position)
{
    AddScriptRuns(nullptr, &text, position);
}

void TRVRTFReaderProperties::AddScriptRuns(const std::string* ansi, const std::u16string* wide, TRVRTFPosition position)
{
    const TRVRTFCharProperties& chr = m_reader->State().CharProps;
    // The bytes of a symbol font are no letters of a script.
    if (!chr.ComplexDiffers() || TextStyleMode == rvrsUseSpecified
        || (ansi && m_reader->CurrentCharset() == qv::SYMBOL_CHARSET)) {
        m_complexRun = m_lastRunComplex = false;
        AddTextRun(ansi, wide, position);
        return;
    }
    const unsigned codePage = m_reader->TextCodePage();
    const std::u16string decoded = ansi ? qv::CodePageToUtf16(*ansi, codePage) : std::u16string();
    const std::u16string& text = ansi ? decoded : *wide;
    const std::vector<ScriptPart> parts = ScriptParts(text,
        m_reader->TextContinuesRun() ? std::optional<bool>(m_lastRunComplex) : std::nullopt, chr.RightToLeft);
    struct ClearOnExit {
        bool& Flag;
        ~ClearOnExit() { Flag = false; }
    } clear {m_complexRun};
    if (parts.size() == 1) {
        m_complexRun = m_lastRunComplex = parts.front().Complex;
        AddTextRun(ansi, wide, position);
        return;
    }
    for (size_t k = 0; k < parts.size(); ++k) {
        m_complexRun = m_lastRunComplex = parts[k].Complex;
        const std::u16string part = text.substr(parts[k].Start, parts[k].Length);
        const TRVRTFPosition at = k == 0 ? position : rtf_ts_ContinuePara;
        if (ansi) {
            // Each part stays in the form and code page the run came in.
            const std::string bytes = qv::Utf16ToCodePage(part, codePage);
            AddTextRun(&bytes, nullptr, at);
        } else
            AddTextRun(nullptr, &part, at);
    }
}

void TRVRTFReaderProperties::AddTextRun(const std::string* ansi, const std::u16string* wide, TRVRTFPosition position)
{
    const TRVRTFCharProperties& chr = m_reader->State().CharProps;
    if (SkipHiddenText && chr.Hidden) {
        // A dropped run keeps its break for the next run, so paragraphs do not merge.
        if (position != rtf_ts_ContinuePara && m_hiddenPosition != rtf_ts_NewPara)
            m_hiddenPosition = position;
        return;
    }
    if (position == rtf_ts_ContinuePara && m_hiddenPosition != rtf_ts_ContinuePara)
        position = m_hiddenPosition;
    m_hiddenPosition = rtf_ts_ContinuePara;
    if (LineBreaksAsParagraphs && position == rtf_ts_NewLine)
        position = rtf_ts_NewPara;
    // An empty run that continues its paragraph carries nothing.
    if (position == rtf_ts_ContinuePara && (ansi ? ansi->empty() : wide->empty()))
        return;
    // The code page of the run's 8-bit text: its font's, or the document's when the font names
    // none.
    const unsigned textCodePage = m_reader->TextCodePage();
    // The code page of an 8-bit style for the run: that of the text, unless no charset names it
    // (the IBM PC and Macintosh code pages of \pc, \pca and \mac): then the style sheet's.
    const unsigned shownCodePage =
        StyleShowsCodePage(textCodePage, m_style->DefCodePage) ? textCodePage : m_style->DefCodePage;
    // The code page of `ansi`.
    unsigned ansiCodePage = textCodePage;
    std::string converted;
    std::u16string widened;
    bool unicode = UnicodeMode == rvruOnlyUnicode;
    if (ansi && UnicodeMode == rvruMixed && shownCodePage != textCodePage) {
        // Such text goes into an 8-bit style when the style sheet's code page holds all of it,
        // else into a Unicode style, so that nothing is lost.
        widened = qv::CodePageToUtf16(*ansi, textCodePage);
        const std::string raw = WideStringToRawUnicode(widened);
        if (CodePageHolds(shownCodePage, raw)) {
            converted = RawUnicodeToAnsi(shownCodePage, raw);
            ansi = &converted;
            ansiCodePage = shownCodePage;
        } else {
            wide = &widened;
            ansi = nullptr;
        }
    }
    if (wide) {
        unicode = true;
        if (UnicodeMode == rvruMixed) {
            const unsigned cp = shownCodePage;
            const std::string raw = WideStringToRawUnicode(*wide);
            if (CanConvertToCodePage(cp, raw)) {
                converted = RawUnicodeToAnsi(cp, raw);
                ansi = &converted;
                ansiCodePage = cp;
                wide = nullptr;
                unicode = false;
            }
        }
    }
    int styleNo = FindTextStyle(unicode, false);
    const bool isTab = m_style->SpacesInTab == 0
        && ((ansi && *ansi == "\t") || (wide && wide->size() == 1 && (*wide)[0] == u'\t'));
    if (position == rtf_ts_ContinuePara && !isTab)
        styleNo = StyleJoiningPreviousRun(styleNo);
    std::unique_ptr<TCustomRVItemInfo> item;
    std::string itemText;
    if (isTab) {
        auto tab = std::make_unique<TRVTabItemInfo>(m_curDoc);
        tab->TextStyleNo = styleNo;
        item = std::move(tab);
    } else {
        item = TextItemClass(m_curDoc);
        item->BeforeLoading(rvlfRTF);
        const TFontInfo& font = m_style->TextStyles()[styleNo];
        if (font.Unicode) {
            item->ItemOptions |= rvioUnicode;
            if (wide)
                itemText = WideStringToRawUnicode(*wide);
            else
                itemText = AnsiToRawUnicode(ansiCodePage, *ansi);
        } else {
            // 8-bit text goes into the style in the code page the style shows it in. A style
            // chosen for the run has it already; a specified or closest one may not. Symbol
            // fonts' bytes are no characters and stay as they are.
            const unsigned styleCodePage = m_curDoc->GetStyleCodePage(styleNo);
            const bool symbol = font.Charset == qv::SYMBOL_CHARSET || m_reader->CurrentCharset() == qv::SYMBOL_CHARSET;
            if (wide)
                itemText = qv::Utf16ToCodePage(*wide, styleCodePage);
            else if (symbol || ActualCodePage(ansiCodePage) == ActualCodePage(styleCodePage))
                itemText = *ansi;
            else
                itemText = qv::Utf16ToCodePage(qv::CodePageToUtf16(*ansi, ansiCodePage), styleCodePage);
        }
        if (!font.Unicode)
            TCustomRVData::ReplaceZeroChars(itemText);
        itemText = font.Unicode ? ReplaceTabsWithSpacesW(itemText, m_style->SpacesInTab)
                                : ReplaceTabsWithSpaces(itemText, m_style->SpacesInTab);
        item->StyleNo = styleNo;
    }
    if (InHyperlink()) {
        std::string target, hint;
        ReadHyperlinkField(target, hint);
        int newStyle = -1;
        m_curDoc->ReadHyperlink(target, std::string(), itemText, item->Tag, newStyle, rvlfRTF);
        if (newStyle >= 0 && !isTab)
            item->StyleNo = newStyle;
        item->Hint = hint;
    }
    item->ParaNo = ParaStyleForPosition(position);
    AddItem(std::move(item), std::move(itemText), position);
}

int TRVRTFReaderProperties::StyleJoiningPreviousRun(int styleNo)
{
    // A run of text is one item, also where its letters come in two forms: as 8-bit text where
    // the font's code page has them and as \u where it has not (other programs' "Veli\u269?ina",
    // our own "\u345 \u225 dek" of a Unicode item). Unicode holds both in one style, so that a
    // word is not cut where only the form of its letters changes.
    if (UnicodeMode != rvruMixed || InHyperlink() || !m_reader->TextContinuesRun())
        return styleNo;
    TRVItemEntry* previous = nullptr;
    if (m_curDoc == m_target) {
        if (m_lastInserted >= 0 && m_lastInserted == m_insertIndex - 1 && m_lastInserted < m_target->GetItemCount())
            previous = &m_target->Items().Entries[m_lastInserted];
    } else if (m_curDoc->GetItemCount() > 0)
        previous = &m_curDoc->Items().Entries.back();
    if (!previous || previous->Item->StyleNo < 0 || previous->Item->StyleNo == styleNo
        || previous->Item->StyleNo >= m_style->TextStyles().Count())
        return styleNo;
    TCustomRVItemInfo& before = *previous->Item;
    TFontInfos& styles = m_style->TextStyles();
    constexpr TRVFontInfoProperties charsetOnly = rvfiCharset | rvfiUnicode;
    // The bytes of a symbol font are no letters of a code page.
    if (!styles[styleNo].IsEqualExcept(styles[before.StyleNo], charsetOnly)
        || styles[styleNo].Charset == qv::SYMBOL_CHARSET || styles[before.StyleNo].Charset == qv::SYMBOL_CHARSET)
        return styleNo;
    const int joined = styles[before.StyleNo].Unicode ? before.StyleNo
        : styles[styleNo].Unicode                     ? styleNo
                                                      : FindTextStyle(true, false);
    if (!styles[joined].Unicode || !styles[joined].IsEqualExcept(styles[before.StyleNo], charsetOnly))
        return styleNo;
    if (!styles[before.StyleNo].Unicode) {
        previous->Text = AnsiToRawUnicode(m_curDoc->GetStyleCodePage(before.StyleNo), previous->Text);
        before.ItemOptions |= rvioUnicode;
        before.StyleNo = joined;
    }
    return joined;
}

void TRVRTFReaderProperties::AddBookmarkItem(TRVRTFPosition position)
{
    const int styleNo = FindTextStyle(UnicodeMode == rvruOnlyUnicode, false);
    std::unique_ptr<TCustomRVItemInfo> item = TextItemClass(m_curDoc);
    item->BeforeLoading(rvlfRTF);
    item->StyleNo = styleNo;
    if (m_style->TextStyles()[styleNo].Unicode)
        item->ItemOptions |= rvioUnicode;
    item->ParaNo = ParaStyleForPosition(position);
    TakePendingBookmark(*item);
    AddItem(std::move(item), std::string(), position);
}

void TRVRTFReaderProperties::TakePendingBookmark(TCustomRVItemInfo& item)
{
    item.Checkpoint = std::make_unique<TRVCPInfo>();
    item.Checkpoint->Name = m_pendingBookmarks.front();
    m_pendingBookmarks.erase(m_pendingBookmarks.begin());
}

void TRVRTFReaderProperties::PlacePendingBookmarks()
{
    if (m_pendingBookmarks.empty())
        return;
    // A file that ends inside a cell, a note or a header leaves them to the document itself.
    m_curDoc = m_target;
    m_style = m_target->GetRVStyle();
    while (!m_pendingBookmarks.empty()) {
        const std::size_t waiting = m_pendingBookmarks.size();
        AddBookmarkItem(rtf_ts_ContinuePara);
        // A document that refuses or takes over the item keeps the bookmark waiting.
        if (m_pendingBookmarks.size() >= waiting)
            break;
    }
}

// --- styles -------------------------------------------------------------------------------------


bool TRVRTFReaderProperties::StyleAllowed(int index, bool textStyle) const
{
    bool allowed = true;
    if (OnStyleFilter)
        OnStyleFilter(index, textStyle, allowed);
    return allowed;
}

int TRVRTFReaderProperties::FindTextStyle(bool unicode, bool noteReference)
{
    if (TextStyleMode == rvrsUseSpecified)
        return m_textStyleNo;
    const TRVRTFCharProperties& chr = m_reader->State().CharProps;
    const TRVRTFFont* font = m_reader->CurrentFont();
    std::string fontName = !chr.FontNameOverride.empty() ? chr.FontNameOverride : font ? font->Name : std::string();
    int charset = font ? font->Charset : 1;
    if (chr.FontNameOverride == "Symbol" || chr.FontNameOverride == "Wingdings")
        charset = 2;
    if (charset == 254 || charset == 77)
        charset = 0;
    // 8-bit text of a font without a charset is in the document's code page (\ansicpg); when the
    // style sheet reads such a font's text in another one, the style names the document's.
    if (!unicode && charset != qv::SYMBOL_CHARSET && CharsetToCodePage(charset) == 0) {
        const unsigned codePage = ActualCodePage(m_reader->CodePage());
        if (codePage != ActualCodePage(m_style->DefCodePage))
            if (const int named = CodePageToCharset(codePage); named >= 0)
                charset = named;
    }
    // Complex-script text takes the associated bold, italic and size that the file gives it.
    const int size = std::max(m_complexRun ? chr.ComplexSize() : chr.Size, 1);
    const qv::TFontStyles fontStyles = m_complexRun ? chr.ComplexFontStyles() : chr.FontStyles;
    const int spacing = RVRound(chr.CharSpacingTw * m_factor);
    const int vshift = RVRound(chr.VShiftPt * 50.0 / size);
    const bool caps = chr.StyleEx & 1;
    const bool hyperlink = InHyperlink();
    const TRVProtectOptions protection = noteReference ? rvprDoNotAutoSwitch : 0;
    const TRVSubSuperScriptType script = static_cast<TRVSubSuperScriptType>(std::clamp(chr.SScriptType, 0, 2));
    const TRVUnderlineType underlineType = static_cast<TRVUnderlineType>(std::clamp<int>(chr.UnderlineType, 0, 12));
    TFontInfos& styles = m_style->TextStyles();
    // Runs come in a few formats over and over; the answer for the same wish is kept while the
    // style sheet neither changes nor grows.
    TextStyleWish wish{m_style, styles.Count(), fontName, charset, size, chr.Color, chr.BackColor, chr.UnderlineColor,
        fontStyles, caps, chr.HScale, spacing, script, vshift, underlineType, protection, unicode, hyperlink};
    for (const auto& [cached, styleNo] : m_textStyleCache)
        if (cached == wish)
            return styleNo;
    const int styleNo = FindTextStyleFor(wish);
    if (m_textStyleCache.size() >= 16)
        m_textStyleCache.erase(m_textStyleCache.begin());
    wish.StyleCount = styles.Count();
    m_textStyleCache.emplace_back(std::move(wish), styleNo);
    return styleNo;
}

int TRVRTFReaderProperties::FindTextStyleFor(const TextStyleWish& wish)
{
    const std::string& fontName = wish.FontName;
    const int charset = wish.Charset;
    const int size = wish.Size;
    const int spacing = wish.Spacing;
    const int vshift = wish.VShift;
    const bool caps = wish.Caps;
    const bool hyperlink = wish.Hyperlink;
    const bool unicode = wish.Unicode;
    const auto protection = static_cast<TRVProtectOptions>(wish.Protection);
    const auto script = static_cast<TRVSubSuperScriptType>(wish.Script);
    const auto underlineType = static_cast<TRVUnderlineType>(wish.UnderlineType);
    const TRVRTFCharProperties& chr = m_reader->State().CharProps;
    const std::string lowerName = Lower(fontName);
    TFontInfos& styles = m_style->TextStyles();
    auto jumpFits = [&](const TFontInfo& s) { return hyperlink ? s.Jump : (!s.Jump || UseHypertextStyles); };

    if (TextStyleMode == rvrsUseClosest) {
        long long best = 0;
        int bestIndex = -1;
        for (int i = 0; i < styles.Count(); ++i) {
            const TFontInfo& s = styles[i];
            if (s.Unicode != unicode || !jumpFits(s) || !StyleAllowed(i, true))
                continue;
            long long score = 0;
            if (Lower(s.FontName) == lowerName)
                score += 10000;
            if (s.Charset == charset)
                score += 50000;
            else if (s.Charset == 1 || charset == 1)
                score += 12500;
            score += SimilarityWeight(size, s.Size, 10000);
            score += ColorDifference(s.Color, chr.Color, 3333, 3000);
            score += ColorDifference(s.BackColor, chr.BackColor, 10000, 50000);
            score += ColorDifference(s.UnderlineColor, chr.UnderlineColor, 10000, 50000);
            if (((s.StyleEx & rvfsAllCaps) != 0) == caps)
                score += 50000;
            for (qv::TFontStyles bit : {qv::fsBold, qv::fsItalic, qv::fsUnderline, qv::fsStrikeOut})
                if ((s.Style & bit) == (wish.FontStyles & bit))
                    score += 50000;
            if ((s.Style & qv::fsUnderline) && (wish.FontStyles & qv::fsUnderline) && s.UnderlineType != underlineType)
                score -= 25000;
            if ((s.Style == 0) == (wish.FontStyles == 0))
                score += 50000;
            score += RVRound((1 - std::abs(s.CharScale - chr.HScale) / 100.0) * 300);
            score += SimilarityWeight(spacing, s.CharSpacing, 10000);
            if (s.SubSuperScriptType == script)
                score += 50000;
            if (Sign(s.VShift) == Sign(vshift))
                score += SimilarityWeight(s.VShift, vshift, 50000);
            else
                score -= 50000;
            if (s.StyleEx != 0)
                score /= 4;
            if (s.Protection == protection)
                score += 100000;
            if (score > best) {
                best = score;
                bestIndex = i;
            }
        }
        return bestIndex < 0 ? 0 : bestIndex;
    }
    // Equal style, or a new one. A style carrying all capitals matches a run in capitals.
    const TRVFontStyles styleEx = caps ? rvfsAllCaps : 0;
    const qv::TColor color = chr.Color;
    for (int i = 0; i < styles.Count(); ++i) {
        const TFontInfo& s = styles[i];
        if (Lower(s.FontName) == lowerName && s.Size == size && s.Color == color && s.BackColor == chr.BackColor
            && s.Style == wish.FontStyles && s.Charset == charset && s.CharScale == chr.HScale
            && s.CharSpacing == spacing && s.StyleEx == styleEx && s.SubSuperScriptType == script
            && s.VShift == vshift && s.Protection == protection && s.UnderlineType == underlineType
            && s.UnderlineColor == chr.UnderlineColor && s.Unicode == unicode && jumpFits(s))
            return i;
    }
    TFontInfo& s = styles.Add();
    s.SetStandard(false);
    s.Jump = hyperlink;
    s.Unicode = unicode;
    s.FontName = fontName.empty() ? std::string("Arial") : fontName;
    s.Charset = charset;
    s.Size = size;
    s.Color = color;
    s.BackColor = chr.BackColor;
    s.Style = wish.FontStyles;
    s.CharScale = chr.HScale;
    s.CharSpacing = spacing;
    s.StyleEx = styleEx;
    s.SubSuperScriptType = script;
    s.VShift = vshift;
    s.Protection = protection;
    s.UnderlineType = underlineType;
    s.UnderlineColor = chr.UnderlineColor;
    m_curDoc->DoAddStyle(s);
    return styles.Count() - 1;
}

int TRVRTFReaderProperties::FindParaStyle() { return FindParaStyle(m_reader->State().ParaProps); }

int TRVRTFReaderProperties::FindParaStyle(TRVRTFParaProperties& para)
{
    if (ParaStyleMode == rvrsUseSpecified)
        return m_paraStyleNo;
    if (ParaStyleMode == rvrsUseClosest && m_style->ParaStyles().Count() <= 1)
        return 0;
    m_reader->FinishParagraph(para);
    const ParaValues v = MakeParaValues(para, m_factor, GetsListMarker(para));
    const TRVParaOptions wantedOptions = (v.Keep ? rvpaoKeepLinesTogether : 0) | (v.KeepNext ? rvpaoKeepWithNext : 0);
    TParaInfos& styles = m_style->ParaStyles();
    const bool tabsMatter = m_style->SpacesInTab == 0;
    auto tabsEqual = [&](const TParaInfo& s) {
        if (!tabsMatter)
            return true;
        if (s.Tabs.Count() != static_cast<int>(v.Tabs.size()))
            return false;
        for (int t = 0; t < s.Tabs.Count(); ++t) {
            const TRVTabInfo& tab = s.Tabs[t];
            if (tab.Position() != RVRound(v.Tabs[t].Position * m_factor) || tab.Align != TabAlign(v.Tabs[t].Kind)
                || tab.Leader != TabLeader(v.Tabs[t].Leader))
                return false;
        }
        return true;
    };

    if (ParaStyleMode == rvrsUseClosest) {
        long long best = 0;
        int bestIndex = -1;
        for (int i = 0; i < styles.Count(); ++i) {
            const TParaInfo& s = styles[i];
            if (!StyleAllowed(i, false))
                continue;
            const int bw = s.Border.GetTotalWidth();
            long long h = s.Alignment == v.Alignment ? 50000 : 0;
            // The reading order weighs more than the alignment: a wrong one reorders the text.
            if ((s.BiDiMode == rvbdRightToLeft) == (v.BiDiMode == rvbdRightToLeft))
                h += 60000;
            if ((s.Options & ~(rvpaoKeepLinesTogether | rvpaoKeepWithNext)) != 0)
                h -= 100000;
            h += SimilarityWeight(v.Left, s.LeftIndent + bw, 1000) + SimilarityWeight(v.Right, s.RightIndent + bw, 1000)
                + SimilarityWeight(v.Before, s.SpaceBefore + bw, 1000) + SimilarityWeight(v.After, s.SpaceAfter + bw, 1000)
                + SimilarityWeight(v.First, s.FirstIndent, 1000);
            h += ColorDifference(s.Background.Color, v.Color, 10000, 50000);
            if (((s.Options & rvpaoKeepLinesTogether) != 0) == v.Keep)
                h += 500;
            if (((s.Options & rvpaoKeepWithNext) != 0) == v.KeepNext)
                h += 500;
            if (v.Multi) {
                if (s.LineSpacingType == rvlsSpaceBetween)
                    h += s.LineSpacing > 1 ? -20000 : (v.LinePercent <= 100 ? 5000 : 0);
                else
                    h += SimilarityWeight(std::max(v.LinePercent, 100), std::max(s.LineSpacing, 100), 5000);
            }
            if (v.HasBorder) {
                h += SimilarityWeight(v.Offsets.Left, s.Border.BorderOffsets.Left, 1000)
                    + SimilarityWeight(v.Offsets.Top, s.Border.BorderOffsets.Top, 1000)
                    + SimilarityWeight(v.Offsets.Right, s.Border.BorderOffsets.Right, 1000)
                    + SimilarityWeight(v.Offsets.Bottom, s.Border.BorderOffsets.Bottom, 1000);
                const bool visible[4] = {s.Border.VisibleBorders.Left, s.Border.VisibleBorders.Top,
                    s.Border.VisibleBorders.Right, s.Border.VisibleBorders.Bottom};
                const TRVRTFParaBorder& border = *para.GetBorder();
                for (int side = 0; side < 4; ++side) {
                    const int rtfStyle = border.StyleOf(side);
                    if (rtfStyle == 0) {
                        if (s.Border.Style == rvbNone || !visible[side])
                            h += 20000;
                        continue;
                    }
                    if (s.Border.Style == rvbNone || !visible[side])
                        continue;
                    const TRVRTFBorderSide& bs = *border.Sides[side];
                    const BorderLook look = RTFBorderLook(rtfStyle, bs.Width * m_factor, side >= 2);
                    h += SimilarityWeight(look.Width, s.Border.Width, 1000)
                        + SimilarityWeight(look.InnerWidth, s.Border.InternalWidth, 1000)
                        + ColorDifference(s.Border.Color, bs.Color == qv::clNone ? qv::clWindowText : bs.Color, 3333, 3000)
                        + (look.Style == s.Border.Style ? 6000 : 5000);
                }
            } else if (s.Border.Style == rvbNone)
                h += 20000;
            if (tabsMatter) {
                const int n = std::min(s.Tabs.Count(), static_cast<int>(v.Tabs.size()));
                for (int t = 0; t < n; ++t) {
                    h += SimilarityWeight(RVRound(v.Tabs[t].Position * m_factor), s.Tabs[t].Position(), 200);
                    if (s.Tabs[t].Align == TabAlign(v.Tabs[t].Kind))
                        h += 100;
                    if (s.Tabs[t].Leader == TabLeader(v.Tabs[t].Leader))
                        h += 50;
                }
                h += 800LL * n - 400LL * s.Tabs.Count() - 400LL * static_cast<long long>(v.Tabs.size());
            }
            if (h > best) {
                best = h;
                bestIndex = i;
            }
        }
        return bestIndex < 0 ? 0 : bestIndex;
    }
    // Equal style, or a new one. Styles keeping lines together or with the next paragraph match
    // paragraphs with the same keep flags.
    for (int i = 0; i < styles.Count(); ++i) {
        const TParaInfo& s = styles[i];
        if (s.Alignment != v.Alignment || s.BiDiMode != v.BiDiMode || s.LeftIndent != v.Left || s.RightIndent != v.Right
            || s.FirstIndent != v.First || s.SpaceBefore != v.Before || s.SpaceAfter != v.After
            || s.Background.Color != v.Color || s.Options != wantedOptions || !tabsEqual(s))
            continue;
        if (v.Multi) {
            if (s.LineSpacingType == rvlsSpaceBetween) {
                if (!(s.LineSpacing < 2 && v.LinePercent <= 100))
                    continue;
            } else if (!(s.LineSpacing == v.LinePercent || (s.LineSpacing <= 99 && v.LinePercent <= 99)))
                continue;
        }
        if (!v.HasBorder) {
            if (s.Border.Style != rvbNone)
                continue;
        } else {
            const TRVBorder& b = s.Border;
            if (b.Style != v.Border.Style || b.Width != v.Border.Width || b.Color != v.Border.Color
                || (b.Style != rvbSingle && b.InternalWidth != v.Border.InternalWidth)
                || !b.VisibleBorders.IsEqualTo(v.Border.VisibleBorders) || !b.BorderOffsets.IsEqualTo(v.Offsets)
                || !s.Background.BorderOffsets.IsEqualTo(v.Offsets))
                continue;
        }
        return i;
    }
    TParaInfo& s = styles.Add();
    s.SetStandard(false);
    s.Alignment = static_cast<TRVAlignment>(v.Alignment);
    s.BiDiMode = v.BiDiMode;
    s.FirstIndent = v.First;
    s.LeftIndent = v.Left;
    s.RightIndent = v.Right;
    s.SpaceBefore = v.Before;
    s.SpaceAfter = v.After;
    if (v.Multi)
        s.LineSpacing = v.LinePercent;
    s.Background.Color = v.Color;
    s.Options = wantedOptions;
    s.Tabs.Clear();
    if (tabsMatter)
        for (const TRVRTFTab& t : v.Tabs) {
            TRVTabInfo& tab = s.Tabs.Add();
            tab.Align = TabAlign(t.Kind);
            tab.Leader = TabLeader(t.Leader);
            tab.SetPosition(RVRound(t.Position * m_factor));
        }
    if (v.HasBorder) {
        s.Border = v.Border;
        s.Background.BorderOffsets = v.Offsets;
    }
    m_curDoc->DoAddStyle(s);
    return styles.Count() - 1;
}

// --- hyperlinks ---------------------------------------------------------------------------------

bool TRVRTFReaderProperties::InHyperlink() const
{
    return m_reader->FieldCode().find("HYPERLINK") != std::string::npos;
}

void TRVRTFReaderProperties::ReadHyperlinkField(std::string& target, std::string& hint) const
{
    target.clear();
    hint.clear();
    // The instruction is read in UTF-8, so that the characters of an address that the document's
    // code page lacks (\u in RTF) and those its escapes spell reach the tag.
    const std::string instruction = RTFFieldInstruction(qv::Utf16ToUtf8(m_reader->FieldCodeW()));
    if (Upper(instruction).rfind("HYPERLINK", 0) != 0)
        return;
    size_t end = 0;
    target = RTFFieldArgument(instruction, end, true);
    // Switches: \l bookmark, \o tooltip; quoted values may hold blanks.
    std::string bookmark;
    const std::string& text = instruction;
    for (size_t i = std::min(end, text.size()); i + 2 < text.size(); ++i) {
        if (text[i] == '"') {
            const size_t close = text.find('"', i + 1);
            if (close == std::string::npos)
                break;
            i = close;
            continue;
        }
        if (text[i] != '\\' || (text[i + 1] != 'l' && text[i + 1] != 'o') || text[i + 2] != ' ')
            continue;
        const char which = text[i + 1];
        size_t j = i + 3;
        while (j < text.size() && text[j] == ' ')
            ++j;
        std::string value;
        if (j < text.size() && text[j] == '"') {
            const size_t close = text.find('"', j + 1);
            value = text.substr(j + 1, (close == std::string::npos ? text.size() : close) - j - 1);
            i = close == std::string::npos ? text.size() : close;
        } else {
            const size_t space = text.find(' ', j);
            value = text.substr(j, (space == std::string::npos ? text.size() : space) - j);
            i = space == std::string::npos ? text.size() : space;
        }
        if (which == 'l')
            bookmark = value;
        else
            hint = value;
    }
    if (!bookmark.empty())
        target += bookmark[0] == '#' ? bookmark : "#" + bookmark;
    target = DecodeLinkEscapes(target);
    const bool absolute = target.empty() || target[0] == '#' || target.find(':') != std::string::npos
        || target[0] == '/' || target.rfind("\\\\", 0) == 0;
    if (BasePathLinks && !absolute)
        target = RTFJoinBasePath(BasePath, target);
    // The tag's form: the ANSI code page's characters, the others as escaped UTF-8.
    target = LinkTargetFromText(qv::Utf8ToUtf16(target));
    hint = qv::Utf8ToCodePage(hint);
}

// --- pictures -----------------------------------------------------------------------------------

void TRVRTFReaderProperties::ImportLinkedPicture(const std::string& location, std::unique_ptr<TRVGraphic>& graphic,
    bool& invalid)
{
    graphic = m_curDoc->ImportPicture(location, 0, 0, invalid);
}

void TRVRTFReaderProperties::NewPicture(TRVRTFPicture* picture, std::unique_ptr<TRVGraphic>& graphic,
    TRVRTFPosition position, const std::string& fileName, bool& inserted)
{
    inserted = false;
    if (LineBreaksAsParagraphs && position == rtf_ts_NewLine)
        position = rtf_ts_NewPara;
    const bool hyperlink = InHyperlink();
    std::string target, hint;
    if (hyperlink)
        ReadHyperlinkField(target, hint);
    std::unique_ptr<TCustomRVItemInfo> item;
    std::string itemText;
    if (OnPicture) {
        OnPicture(*m_curDoc, graphic, position, picture, hyperlink, itemText, item);
        if (!item)
            return;
        if (hyperlink) {
            int styleNo = item->StyleNo;
            m_curDoc->ReadHyperlink(target, std::string(), itemText, item->Tag, styleNo, rvlfRTF);
            item->StyleNo = styleNo;
        }
    } else {
        if (!graphic) {
            // A shape picture without a graphic leaves the choice to its \nonshppict alternative.
            if (picture && picture->ShpPict)
                return;
            graphic = m_style->GetInvalidPicture().Clone();
        }
        TRVTag tag;
        int styleNo = rvsPicture;
        if (hyperlink)
            m_curDoc->ReadHyperlink(target, std::string(), std::string(), tag, styleNo, rvlfRTF);
        if (styleNo == rvsHotPicture)
            item = std::make_unique<TRVHotGraphicItemInfo>(m_curDoc, std::move(graphic), rvvaBaseline);
        else
            item = std::make_unique<TRVGraphicItemInfo>(m_curDoc, std::move(graphic), rvvaBaseline);
        item->Tag = tag;
    }
    auto* pictureItem = dynamic_cast<TRVGraphicItemInfo*>(item.get());
    if (picture && pictureItem && pictureItem->Image) {
        const TRVGraphic& image = *pictureItem->Image;
        if (image.IsMetafile() || picture->PicScaleX != 100 || picture->PicScaleY != 100) {
            const int w = picture->SuggestedWidth >= 1 ? picture->SuggestedWidth : image.Width();
            const int h = picture->SuggestedHeight >= 1 ? picture->SuggestedHeight : image.Height();
            pictureItem->ImageWidth = static_cast<int>(std::clamp(std::lround(w / 100.0 * picture->PicScaleX), 0L, 32767L));
            pictureItem->ImageHeight = static_cast<int>(std::clamp(std::lround(h / 100.0 * picture->PicScaleY), 0L, 32767L));
        } else if (picture->SuggestedWidth > 0 && picture->SuggestedHeight > 0
            && (picture->SuggestedWidth != image.Width() || picture->SuggestedHeight != image.Height())) {
            pictureItem->ImageWidth = picture->SuggestedWidth;
            pictureItem->ImageHeight = picture->SuggestedHeight;
        }
    }
    item->Hint = hint;
    if (StoreImagesFileNames && !fileName.empty())
        item->SetExtraStrProperty(rvespImageFileName, fileName);
    item->ParaNo = ParaStyleForPosition(position);
    item->BeforeLoading(rvlfRTF);
    AddItem(std::move(item), std::move(itemText), position);
    inserted = true;
}

// --- sequences and notes ------------------------------------------------------------------------

namespace {

// An item that replaces another in its place takes over the other's checkpoint (a bookmark),
// which stays where it is in the document's chain of checkpoints.
void TakeCheckpoint(TCustomRVItemInfo& item, TCustomRVItemInfo& replaced)
{
    if (!replaced.Checkpoint)
        return;
    item.Checkpoint = std::move(replaced.Checkpoint);
    item.Checkpoint->OwnerItem = &item;
}

}

void TRVRTFReaderProperties::NewSeq(TRVRTFPosition position, const std::string& name, TRVRTFSeqType type, bool reset,
    int startFrom)
{
    std::string seqName = name;
    if (Lower(seqName) == "@footnote@" || Lower(seqName) == "@endnote@")
        seqName = "_" + seqName;
    if (LineBreaksAsParagraphs && position == rtf_ts_NewLine)
        position = rtf_ts_NewPara;
    const int styleNo = FindTextStyle(UnicodeMode == rvruOnlyUnicode, false);
    auto item = std::make_unique<TRVSeqItemInfo>(m_curDoc, seqName, static_cast<TRVSeqType>(type), styleNo, startFrom,
        reset);
    item->ParaNo = ParaStyleForPosition(position);
    item->BeforeLoading(rvlfRTF);
    AddItem(std::move(item), std::string(), position);
}

void TRVRTFReaderProperties::Note(TRVRTFNoteEventType what, TRVRTFPosition position)
{
    switch (what) {
    case rtf_ne_Character: {
        const int styleNo = FindTextStyle(UnicodeMode == rvruOnlyUnicode, true);
        auto item = std::make_unique<TRVNoteReferenceItemInfo>(m_curDoc, styleNo);
        item->ParaNo = ParaStyleForPosition(position);
        item->BeforeLoading(rvlfRTF);
        AddItem(std::move(item), std::string(), position);
        break;
    }
    case rtf_ne_Start: {
        // The note takes the place of the reference a \chftn has just added here; without one
        // (or with one left in another document, such as the cell of a note before) it makes
        // its own.
        TCustomRVData* doc = m_curDoc;
        auto referenceHere = [this, doc] {
            return m_noteRefDoc == doc && m_noteRefIndex >= 0 && m_noteRefIndex < doc->GetItemCount()
                && dynamic_cast<TRVNoteReferenceItemInfo*>(doc->GetItem(m_noteRefIndex));
        };
        if (!referenceHere())
            Note(rtf_ne_Character, position);
        if (!referenceHere())
            throw qv::Exception("Note reference is missing");
        const int index = m_noteRefIndex;
        TCustomRVItemInfo* reference = doc->GetItem(index);
        const int textStyle = reference->StyleNo >= 0 ? reference->StyleNo
            : dynamic_cast<TRVLabelItemInfo*>(reference) ? static_cast<TRVLabelItemInfo*>(reference)->TextStyleNo
                                                          : 0;
        auto note = std::make_unique<TRVFootnoteItemInfo>(doc, textStyle, 1, false);
        note->AssignProperties(*reference);
        TakeCheckpoint(*note, *reference);
        TCustomRVNoteItemInfo* raw = note.get();
        doc->Items().Entries[index].Item = std::move(note);
        doc->AddSeqInList(index);
        m_subData.push_back(std::make_unique<SubData>(SubData{doc, index, nullptr}));
        m_noteRefIndex = -1;
        m_curDoc = raw->Document.get();
        break;
    }
    case rtf_ne_EndNote: {
        if (m_subData.empty())
            break;
        SubData& sub = *m_subData.back();
        TCustomRVData* doc = sub.Doc;
        if (sub.NoteIndex < 0 || sub.NoteIndex >= doc->GetItemCount())
            break;
        auto* footnote = dynamic_cast<TRVFootnoteItemInfo*>(doc->GetItem(sub.NoteIndex));
        if (!footnote)
            break;
        auto endnote = std::make_unique<TRVEndnoteItemInfo>(doc, footnote->TextStyleNo, 1, false);
        endnote->AssignProperties(*footnote);
        // That copied the footnote's document as well: the endnote takes its items instead.
        endnote->Document->Clear();
        endnote->SeqName = "@endnote@";
        // What was read of the note so far moves into the endnote's document, and what refers
        // to the footnote's document (the marker waiting for its formatting, the last marker,
        // a pending page break) follows it there: the footnote goes.
        TCustomRVData* from = footnote->Document.get();
        TCustomRVData* to = endnote->Document.get();
        to->MoveItemsFrom(from);
        // Numbered items and markers stand in the numbering lists of their new document.
        for (int i = 0; i < to->GetItemCount(); ++i) {
            to->AddSeqInList(i);
            to->AddMarkerInList(i);
        }
        for (TCustomRVData** refers : {&m_lastMarkerDoc, &m_noteRefDoc, &m_pageBreakDoc, &m_lists->PendingDoc})
            if (*refers == from)
                *refers = to;
        for (const auto& data : m_subData)
            if (data->Doc == from)
                data->Doc = to;
        TakeCheckpoint(*endnote, *footnote);
        TCustomRVNoteItemInfo* raw = endnote.get();
        doc->DeleteSeqFromList(footnote, false);
        doc->Items().Entries[sub.NoteIndex].Item = std::move(endnote);
        doc->AddSeqInList(sub.NoteIndex);
        m_curDoc = raw->Document.get();
        m_noteRefIndex = -1;
        break;
    }
    case rtf_ne_End:
        m_noteRefIndex = -1;
        // Tables the note left open end with it.
        while (CurrentTable())
            EndTable(false);
        if (!m_subData.empty()) {
            m_curDoc = m_subData.back()->Doc;
            m_subData.pop_back();
        }
        break;
    }
}

// --- headers, footers, tables and the end -------------------------------------------------------

void TRVRTFReaderProperties::HeaderFooter(TRVRTFHeaderFooterType type, bool starting, bool& supported)
{
    supported = false;
    if (!starting) {
        m_curDoc = m_target;
        m_style = m_target->GetRVStyle();
        return;
    }
    TCustomRVData* doc = type == rtf_hf_Header ? HeaderDocument : FooterDocument;
    if (!doc || !doc->GetRVStyle())
        return;
    doc->Clear();
    m_curDoc = doc;
    m_style = doc->GetRVStyle();
    supported = true;
    const int twips = type == rtf_hf_Header ? m_reader->HeaderYTw() : m_reader->FooterYTw();
    (type == rtf_hf_Header ? HeaderYMM : FooterYMM) = RVRound(twips * 127.0 / 7200);
}

// --- tables -------------------------------------------------------------------------------------

namespace {

// Imported tables stay within these bounds: columns of a table (and cells of a scratch row), and
// grid positions of one table; a longer table goes on as a new table.
constexpr int MaxImportColumns = 256;
constexpr std::int64_t MaxImportPositions = std::int64_t(1) << 20;

int Round(double value) { return RVRound(value); }

// A row of empty positions at the end of the table.
TRVTableRow* AppendEmptyRow(TRVTableItemInfo& table, int cols)
{
    TRVTableRows& grid = *table.CellGrid;
    auto row = std::make_unique<TRVTableRow>(0, &grid);
    TRVTableRow* raw = row.get();
    grid.InsertRowObject(grid.Count(), std::move(row));
    raw->InsertEmpty(0, cols);
    return raw;
}

// A side's width in twips; a hairline is one pixel wide, as a paragraph's hairline border is.
int BorderSideTwips(const TRVRTFBorderSide& side)
{
    constexpr int Hairline = 7;
    return side.BorderType == Hairline ? RVRound(1440.0 / GetScreenPixelsPerInch()) : side.Width;
}

// The cell covering a position, or nullptr.
TRVTableCellData* Covering(TRVTableItemInfo& table, int row, int col)
{
    int mainRow, mainCol;
    return table.CellGrid->GetMainCell(row, col, mainRow, mainCol);
}

} // namespace

TRVRTFReaderProperties::TableBuild* TRVRTFReaderProperties::CurrentTable() const
{
    return m_subData.empty() ? nullptr : m_subData.back()->Table.get();
}

void TRVRTFReaderProperties::AddEmptyCellParagraph(TRVTableCellData& cell)
{
    cell.AddTextA("", TextStyleMode == rvrsUseSpecified ? m_textStyleNo : 0, TableParaStyle(0));
}

int TRVRTFReaderProperties::TableParaStyle(int alignment, int leftIndent)
{
    alignment = std::clamp(alignment, 0, 2);
    if (ParaStyleMode == rvrsUseSpecified)
        return m_paraStyleNo;
    if (ParaStyleMode == rvrsUseClosest)
        return 0;
    if (alignment == 0 && leftIndent == 0 && m_tableParaStyle >= 0 && m_tableParaStyle < m_style->ParaStyles().Count())
        return m_tableParaStyle;
    TParaInfos& styles = m_style->ParaStyles();
    int found = 0;
    const TParaInfo& first = styles[0];
    if (first.LeftIndent != leftIndent || first.RightIndent != 0 || first.FirstIndent != 0
        || first.Alignment != static_cast<TRVAlignment>(alignment)) {
        TParaInfo wanted;
        wanted.Assign(first);
        wanted.RightIndent = wanted.FirstIndent = 0;
        wanted.LeftIndent = leftIndent;
        wanted.Alignment = static_cast<TRVAlignment>(alignment);
        wanted.SetStandard(false);
        found = styles.FindSuchStyle(0, wanted, RVAllParaInfoProperties);
        if (found < 0) {
            TParaInfo& added = styles.Add();
            added.Assign(wanted);
            added.SetStandard(false);
            m_curDoc->DoAddStyle(added);
            found = styles.Count() - 1;
        }
    }
    if (alignment == 0 && leftIndent == 0)
        m_tableParaStyle = found;
    return found;
}

int TRVRTFReaderProperties::DirectionParaStyle(int paraNo, TRVBiDiMode direction)
{
    TParaInfos& styles = m_style->ParaStyles();
    if (ParaStyleMode != rvrsAddIfNeeded || paraNo < 0 || paraNo >= styles.Count()
        || styles[paraNo].BiDiMode == direction)
        return paraNo;
    TParaInfo wanted;
    wanted.Assign(styles[paraNo]);
    wanted.BiDiMode = direction;
    wanted.SetStandard(false);
    int found = styles.FindSuchStyle(paraNo, wanted, RVAllParaInfoProperties);
    if (found < 0) {
        TParaInfo& added = styles.Add();
        added.Assign(wanted);
        added.SetStandard(false);
        m_curDoc->DoAddStyle(added);
        found = styles.Count() - 1;
    }
    return found;
}

void TRVRTFReaderProperties::Table(TRVRTFTableEventKind kind, bool& processed)
{
    processed = true;
    TableBuild* table = CurrentTable();
    switch (kind) {
    case rvf_tbl_TableStart: StartTable(m_reader->TableLevel()); break;
    case rvf_tbl_CellEnd:
        if (table)
            EndCell();
        break;
    case rvf_tbl_RowEnd:
        if (table)
            EndRow();
        break;
    case rvf_tbl_TableEnd:
        if (!table)
            break;
        // A row that has begun keeps its table open.
        if (!table->RowCompleted) {
            processed = false;
            break;
        }
        EndTable(true);
        break;
    case rvf_tbl_TableForcedEnd:
        if (table)
            EndTable(table->RowCompleted);
        break;
    }
}

void TRVRTFReaderProperties::StartTable(int outerLevel)
{
    auto build = std::make_unique<TableBuild>();
    if (const TRVRTFParaProperties* paragraph = m_reader->TableParagraph(outerLevel))
        build->Paragraph = *paragraph;
    build->Table = TRVTableItemInfo::CreateWithSize(0, 0, m_curDoc);
    TRVTableItemInfo& t = *build->Table;
    t.BeforeLoading(rvlfRTF);
    t.Color = qv::clNone;
    t.BorderStyle = rvtbRaisedColor;
    t.CellBorderStyle = rvtbLoweredColor;
    t.BorderColor = t.BorderLightColor = t.CellBorderColor = t.CellBorderLightColor = qv::clWindowText;
    if (m_pageBreakPending && m_pageBreakDoc == m_curDoc) {
        t.SetPageBreakBefore(true);
        m_pageBreakPending = false;
    }
    build->Scratch = TRVTableItemInfo::CreateWithSize(1, 1, m_curDoc);
    build->Cell()->Clear();
    auto sub = std::make_unique<SubData>();
    sub->Doc = m_curDoc;
    sub->Table = std::move(build);
    m_curDoc = sub->Table->Cell();
    m_subData.push_back(std::move(sub));
}

void TRVRTFReaderProperties::EndCell()
{
    TableBuild* build = CurrentTable();
    if (build->LastRowSeen) {
        // The row before was the table's last: the row read now starts a new table.
        std::unique_ptr<TRVTableItemInfo> scratch = std::move(build->Scratch);
        const int col = build->Col;
        build->Scratch = TRVTableItemInfo::CreateWithSize(1, 1, m_curDoc);
        build->Col = 0;
        build->LastRowSeen = false;
        build->RowCompleted = true;
        EndTable(true);
        StartTable(m_reader->TableLevel() - 1);
        build = CurrentTable();
        build->Scratch = std::move(scratch);
        build->Col = col;
        m_curDoc = build->Cell();
    }
    if (build->Cell()->GetItemCount() == 0) {
        NewText(std::string(), rtf_ts_NewPara);
        CompletePendingMarker();
    }
    TRVTableRow* row = build->Scratch->CellGrid->GetRow(0);
    if (build->Col + 1 < MaxImportColumns) {
        ++build->Col;
        if (build->Col >= row->Count())
            row->AddCell()->Clear();
    }
    m_curDoc = build->Cell();
}

void TRVRTFReaderProperties::EndRow()
{
    TableBuild* build = CurrentTable();
    const std::int64_t cols = std::max<std::int64_t>(build->Table->ColCount(), 1);
    if ((build->Table->RowCount() + 1) * cols > MaxImportPositions) {
        // The table has grown as large as an imported table may: the row starts a new one.
        std::unique_ptr<TRVTableItemInfo> scratch = std::move(build->Scratch);
        build->Scratch = TRVTableItemInfo::CreateWithSize(1, 1, m_curDoc);
        build->Col = 0;
        build->RowCompleted = true;
        EndTable(true);
        StartTable(m_reader->TableLevel() - 1);
        build = CurrentTable();
        build->Scratch = std::move(scratch);
    }
    MoveRowIntoTable(*build);
    build->RowCompleted = true;
    build->Col = 0;
    build->Scratch = TRVTableItemInfo::CreateWithSize(1, 1, m_subData.back()->Doc);
    build->Cell()->Clear();
    const auto& rowProps = m_reader->State().RowProps;
    build->LastRowSeen = rowProps && rowProps->LastRow;
    m_curDoc = build->Cell();
}

void TRVRTFReaderProperties::MoveRowIntoTable(TableBuild& b)
{
    TRVTableItemInfo& table = *b.Table;
    TRVTableRows& grid = *table.CellGrid;
    const TRVRTFRowProperties defaultRow;
    const TRVRTFRowProperties& row = m_reader->State().RowProps ? *m_reader->State().RowProps : defaultRow;
    const double x = m_factor;
    const int rowIndex = grid.Count();

    // Spacing, padding and borders of the row.
    auto spacing = [&](int side) { return row.SpacingInTwips[side] && row.Spacing[side] >= 0 ? row.Spacing[side] : -1; };
    auto styled = [&](int side) { return row.Border.StyleOf(side) != 0; };
    if (row.Align >= 0)
        b.Align = row.Align;
    auto negative = [&](int side) { return row.SpacingInTwips[side] && row.Spacing[side] < 0; };
    for (int side = 0; side < 4; ++side)
        if (row.SpacingInTwips[side])
            (side == 0 || side == 2 ? b.HSpacingGiven : b.VSpacingGiven) = true;
    b.HSpacingNegative = b.HSpacingNegative || negative(0) || negative(2);
    if (rowIndex == 0) {
        b.FirstTopNegative = negative(1);
        b.BorderHSpacing = row.BorderHSpacing;
    }
    else
        b.InnerVSpacingNegative = b.InnerVSpacingNegative || negative(1) || b.LastBottomNegative;
    b.LastBottomNegative = negative(3);
    if (rowIndex == 0) {
        b.Left = row.Left;
        b.Direction = static_cast<TRVBiDiMode>(row.Direction);
        if (spacing(1) >= 0)
            b.FirstTopSpacing = spacing(1);
        table.VisibleBorders.Left = styled(0);
        table.VisibleBorders.Top = styled(1);
        table.VisibleBorders.Right = styled(2);
    } else {
        if (spacing(1) >= 0)
            b.VSpacingSum += spacing(1);
        b.VSpacingSum += b.LastBottomSpacing;
    }
    b.LastBottomSpacing = std::max(spacing(3), 0);
    table.VisibleBorders.Bottom = styled(3);
    if (spacing(0) > 0 || spacing(2) > 0)
        b.HasHSpacing = true;
    if (spacing(1) > 0 || spacing(3) > 0)
        b.HasVSpacing = true;
    for (int side : {0, 2}) {
        if (spacing(side) >= 0)
            b.HSpacingSum += spacing(side);
        else if (row.PaddingInTwips[side])
            b.HSpacingSum += row.GapH - row.Padding[side];
    }
    for (int side = 0; side < 4; ++side) {
        if (styled(side)) {
            b.RowBorderSum += BorderSideTwips(*row.Border.Sides[side]);
            ++b.RowBorderCount;
        }
        const bool horizontal = side == 0 || side == 2;
        if (row.PaddingInTwips[side])
            (horizontal ? b.HPaddingSum : b.VPaddingSum) += row.Padding[side];
        ++(horizontal ? b.HPaddingCount : b.VPaddingCount);
    }
    // The table's width: the widest row's.
    if (row.UseSizesInPixels) {
        b.TableWidth = row.BestWidth;
        b.Pixels = true;
    } else if ((b.TableWidth < 1 && row.BestWidth < b.TableWidth) || (b.TableWidth >= 0 && b.TableWidth < row.BestWidth))
        b.TableWidth = row.BestWidth;
    const qv::TColor light = styled(0) ? row.Border.Sides[0]->Color : styled(1) ? row.Border.Sides[1]->Color : qv::clNone;
    const qv::TColor dark = styled(2) ? row.Border.Sides[2]->Color : styled(3) ? row.Border.Sides[3]->Color : qv::clNone;
    if (light != qv::clNone)
        table.BorderLightColor = light;
    if (dark != qv::clNone)
        table.BorderColor = dark;

    // The row's edges join the column boundaries, each within 1 twip of one already there or as a
    // new boundary that splits a column (its cells in the rows above widen across it) or adds one
    // at either end (the rows above get one empty cell down it).
    std::vector<int>& bounds = b.Boundaries;
    auto filler = [&](TRVTableRow* into, int col, int colSpan, int rowSpan, bool withParagraph = true) {
        auto cell = std::make_unique<TRVTableCellData>(into);
        cell->Clear();
        if (withParagraph)
            AddEmptyCellParagraph(*cell);
        cell->VisibleBorders.SetAll(false);
        cell->ColSpan = colSpan;
        cell->RowSpan = rowSpan;
        into->PutCell(col, std::move(cell));
    };
    auto addColumn = [&](int at, bool split) {
        if (split) {
            // Column at - 1 splits: the cells covering it widen. Each is found in its own row, as
            // the nearest cell stored at or left of the column that reaches it.
            std::vector<TRVTableCellData*> widened;
            for (int r = 0; r < rowIndex; ++r) {
                TRVTableRow* line = grid.GetRow(r);
                int c = at - 1;
                while (c > 0 && !line->GetCell(c))
                    --c;
                if (TRVTableCellData* cell = line->GetCell(c); cell && c + cell->ColSpan > at - 1)
                    widened.push_back(cell);
            }
            for (int r = 0; r < rowIndex; ++r)
                grid.GetRow(r)->InsertEmpty(at, 1);
            for (TRVTableCellData* cell : widened)
                ++cell->ColSpan;
            return;
        }
        for (int r = 0; r < rowIndex; ++r)
            grid.GetRow(r)->InsertEmpty(at, 1);
        if (rowIndex > 0)
            filler(grid.GetRow(0), at, 1, rowIndex);
    };
    auto join = [&](int value) {
        if (bounds.empty()) {
            bounds.push_back(value);
            return;
        }
        const auto at = std::lower_bound(bounds.begin(), bounds.end(), value - 1);
        if (at != bounds.end() && *at <= value + 1)
            return;
        if (static_cast<int>(bounds.size()) > MaxImportColumns)
            return;
        const int index = static_cast<int>(at - bounds.begin());
        bounds.insert(bounds.begin() + index, value);
        if (bounds.size() < 3)
            return; // the first column of a table without rows yet
        if (index == static_cast<int>(bounds.size()) - 1)
            addColumn(index - 1, false);
        else if (index == 0)
            addColumn(0, false);
        else
            addColumn(index, true);
    };
    // The column at an edge: the nearest boundary.
    auto columnAt = [&](int value) {
        const auto at = std::lower_bound(bounds.begin(), bounds.end(), value - 1);
        if (at == bounds.end())
            return static_cast<int>(bounds.size()) - 1;
        if (at != bounds.begin() && *at > value + 1 && value - *(at - 1) < *at - value)
            return static_cast<int>(at - bounds.begin()) - 1;
        return static_cast<int>(at - bounds.begin());
    };
    std::vector<int> edges{row.Left};
    for (const TRVRTFCellProperties& cell : row.Cells)
        edges.push_back(std::max(cell.RightBoundary, edges.back()));
    if (edges.size() == 1)
        edges.push_back(edges.back() + 1440);
    for (int edge : edges)
        join(edge);
    if (bounds.size() < 2)
        bounds.push_back(bounds.back() + 1440);
    const int cols = static_cast<int>(bounds.size()) - 1;
    TRVTableRow* newRow = AppendEmptyRow(table, cols);

    // The cells of the row over their columns.
    TRVTableRow* scratch = b.Scratch->CellGrid->GetRow(0);
    int col = columnAt(edges[0]);
    if (col > 0)
        filler(newRow, 0, col, 1);
    TRVTableCellData* last = nullptr;
    int lastEnd = -1;
    // The last cell that took the content of one of the row's cells.
    TRVTableCellData* lastContent = nullptr;
    auto content = [&](int i) -> TRVTableCellData* { return i < scratch->Count() ? scratch->GetCell(i) : nullptr; };
    auto moveInto = [&](TRVTableCellData& into, TRVTableCellData* from) {
        if (from && from->GetItemCount() > 0 && !(from->GetItemCount() == 1 && from->GetItemTextRaw(0).empty()
                                                   && from->GetItem(0)->IsText() && into.GetItemCount() > 0))
            into.MoveItemsFrom(from);
    };
    // The content of cells of no width at the row's start, before any cell to join them to: it
    // goes into the first cell that takes content, ahead of that cell's own.
    std::vector<int> leading;
    auto takeLeading = [&](TRVTableCellData& into) {
        for (int i : leading)
            moveInto(into, content(i));
        leading.clear();
    };
    const int defs = static_cast<int>(row.Cells.size());
    for (int i = 0; i < defs; ++i) {
        const TRVRTFCellProperties& def = row.Cells[i];
        const int end = std::max(columnAt(edges[i + 1]), col);
        if (end <= col || (def.HMerge == 2 && last && lastEnd == col)) {
            // A cell of no width, or one merged into the cell before it.
            if (last) {
                if (end > col && lastEnd == col) {
                    last->ColSpan += end - col;
                    lastEnd = end;
                    col = end;
                }
                moveInto(*last, content(i));
                lastContent = last;
            } else if (!lastContent)
                leading.push_back(i);
            else
                moveInto(*lastContent, content(i));
            continue;
        }
        if (def.VMerge == 2 && rowIndex > 0) {
            int mainRow, mainCol;
            TRVTableCellData* above = grid.GetMainCell(rowIndex - 1, col, mainRow, mainCol);
            if (above && mainCol == col && mainRow + above->RowSpan == rowIndex) {
                ++above->RowSpan;
                takeLeading(*above);
                moveInto(*above, content(i));
                lastContent = above;
                const int covered = col + above->ColSpan;
                if (end > covered)
                    filler(newRow, covered, end - covered, 1);
                last = nullptr;
                col = std::max(end, covered);
                continue;
            }
        }
        auto made = std::make_unique<TRVTableCellData>(newRow);
        TRVTableCellData& cell = *made;
        newRow->PutCell(col, std::move(made));
        cell.ColSpan = end - col;
        // The cell's attributes.
        cell.SetColor(def.Color);
        if (row.UseSizesInPixels)
            cell.BestHeight = def.BestHeight;
        else if (row.Height > 0)
            cell.BestHeight = Round(row.Height * x);
        for (int side = 0; side < 4; ++side) {
            const bool has = def.Border.StyleOf(side) != 0;
            if (has) {
                b.CellBorderSum += BorderSideTwips(*def.Border.Sides[side]);
                ++b.CellBorderCount;
            }
        }
        cell.VisibleBorders.SetValues(def.Border.StyleOf(0) != 0, def.Border.StyleOf(1) != 0,
            def.Border.StyleOf(2) != 0, def.Border.StyleOf(3) != 0);
        auto sideColor = [&](int side) { return def.Border.StyleOf(side) ? def.Border.Sides[side]->Color : qv::clNone; };
        cell.BorderColor = def.Border.StyleOf(0) ? sideColor(0) : sideColor(1);
        cell.BorderLightColor = def.Border.StyleOf(2) ? sideColor(2) : sideColor(3);
        if (cell.BorderColor != qv::clNone && cell.BorderLightColor != qv::clNone && cell.BorderColor != cell.BorderLightColor)
            b.UniformColors = false;
        if (def.BestWidth != 0)
            b.WidthsGiven = true;
        if (row.UseSizesInPixels)
            cell.BestWidth = def.BestWidth;
        else if (b.WidthsGiven)
            cell.BestWidth = def.BestWidth < 0 ? def.BestWidth / 50 : Round(def.BestWidth * x);
        else
            cell.BestWidth = Round((bounds[end] - bounds[col]) * x);
        cell.VAlign = def.VAlign == 1 ? rvcBottom : def.VAlign == 2 ? rvcMiddle : rvcTop;
        cell.Clear();
        takeLeading(cell);
        moveInto(cell, content(i));
        last = lastContent = &cell;
        lastEnd = end;
        col = end;
    }
    // Positions the row leaves free get an empty cell without borders. What the row has beyond
    // its definitions goes into the last cell that took content; in a row without any cell of
    // its own (a \trowd again just before \row) into the cell that fills it.
    const bool overflow = defs < scratch->Count() || !leading.empty();
    if (col < cols) {
        const bool takesOverflow = overflow && !lastContent;
        filler(newRow, col, cols - col, 1, !takesOverflow);
        if (takesOverflow)
            lastContent = newRow->GetCell(col);
    }
    if (lastContent)
        takeLeading(*lastContent);
    for (int i = defs; i < scratch->Count(); ++i)
        if (lastContent)
            moveInto(*lastContent, content(i));
    if (row.Heading)
        table.HeadingRowCount = grid.Count();
}

void TRVRTFReaderProperties::FinishTableProperties(TableBuild& b)
{
    TRVTableItemInfo& t = *b.Table;
    const double x = m_factor;
    const int rows = t.RowCount();
    auto average = [](int sum, int count) { return count > 0 ? static_cast<double>(sum) / count : 0.0; };
    if (UseSingleCellPadding)
        t.SetCellPadding(Round(average(b.HPaddingSum + b.VPaddingSum, b.HPaddingCount + b.VPaddingCount) * x));
    else {
        t.SetCellHPadding(Round(average(b.HPaddingSum, b.HPaddingCount) * x));
        t.SetCellVPadding(Round(average(b.VPaddingSum, b.VPaddingCount) * x));
    }
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < t.ColCount(); ++c)
            if (TRVTableCellData* cell = t.GetCell(r, c)) {
                if (!b.Pixels && cell->BestWidth > 2 * t.CellHPadding)
                    cell->BestWidth -= 2 * t.CellHPadding;
                if (cell->GetItemCount() == 0)
                    AddEmptyCellParagraph(*cell);
            }
    if (b.Pixels) {
        // Our own rows give every spacing, 0 as well, and write a spacing of -1 pixel (cells whose
        // borders run together) below 0: the table comes back with the spacings it was written
        // with, so that it is laid out and written again as it was.
        b.HasVSpacing = b.HasVSpacing || b.VSpacingGiven;
        b.HasHSpacing = b.HasHSpacing || b.HSpacingGiven;
    }
    if (b.HasVSpacing) {
        if (rows > 1)
            t.SetCellVSpacing(b.Pixels && b.InnerVSpacingNegative ? -1 : Round(b.VSpacingSum * x / (rows - 1)));
        t.SetBorderVSpacing(b.Pixels && (b.FirstTopNegative || b.LastBottomNegative)
                ? -1
                : Round((b.FirstTopSpacing + b.LastBottomSpacing) * x));
    } else {
        t.SetCellVSpacing(-1);
        t.SetBorderVSpacing(-1);
    }
    if (b.Pixels && b.HasHSpacing && b.HSpacingNegative)
        t.SetCellHSpacing(-1);
    else
        t.SetCellHSpacing(b.HasHSpacing && rows > 0 ? Round(b.HSpacingSum * x / rows) : -1);
    t.SetBorderHSpacing(b.Pixels && b.BorderHSpacing >= -1 ? b.BorderHSpacing : t.CellHSpacing);
    const double rowBorder = average(b.RowBorderSum, b.RowBorderCount);
    if (b.Pixels)
        t.SetBestWidth(b.TableWidth);
    else if (b.TableWidth > 0)
        t.SetBestWidth(Round((b.TableWidth - rowBorder) * x));
    else if (b.TableWidth < 0)
        t.SetBestWidth(b.TableWidth / 50);
    auto borderWidth = [&](int sum, int count) {
        const int width = Round(average(sum, count) * x);
        return width == 0 && Round(average(sum, count)) > 4 ? 1 : width;
    };
    t.SetCellBorderWidth(borderWidth(b.CellBorderSum, b.CellBorderCount));
    t.SetBorderWidth(borderWidth(b.RowBorderSum, b.RowBorderCount));
    if (!b.HasHSpacing && !b.HasVSpacing && t.BorderWidth == t.CellBorderWidth) {
        t.SetBorderWidth(0);
        t.SetBorderHSpacing(0);
        t.SetBorderVSpacing(0);
    }
    if (AutoHideTableGridLines)
        t.Options |= rvtoHideGridLines;
    if (b.UniformColors)
        t.CellBorderStyle = rvtbColor;
    if (t.BorderColor == t.BorderLightColor)
        t.BorderStyle = rvtbColor;
}

void TRVRTFReaderProperties::SpillScratchRow(TableBuild& b)
{
    TRVTableRow* row = b.Scratch->CellGrid->GetRow(0);
    TRVScopedValue<bool> suspended(m_markersSuspended, true);
    for (int c = 0; c < row->Count(); ++c) {
        TRVTableCellData* cell = row->GetCell(c);
        auto& entries = cell->Items().Entries;
        for (auto& entry : entries) {
            std::unique_ptr<TCustomRVItemInfo> item = std::move(entry.Item);
            if (item->Checkpoint) {
                cell->UnlinkCheckpoint(item->Checkpoint.get(), true);
                item->Checkpoint->NextCheckpoint = item->Checkpoint->PrevCheckpoint = nullptr;
            }
            const TRVRTFPosition position = item->GetSameAsPrev() ? rtf_ts_ContinuePara
                : item->GetBR()                                   ? rtf_ts_NewLine
                                                                  : rtf_ts_NewPara;
            AddItem(std::move(item), std::move(entry.Text), position);
        }
        entries.clear();
    }
}

void TRVRTFReaderProperties::EndTable(bool completed)
{
    std::unique_ptr<SubData> sub = std::move(m_subData.back());
    m_subData.pop_back();
    TableBuild& b = *sub->Table;
    FinishTableProperties(b);
    // A page break read inside the row waits while the table is added.
    bool heldBreak = false;
    if (m_pageBreakPending && m_pageBreakDoc != sub->Doc) {
        heldBreak = true;
        m_pageBreakPending = false;
    }
    m_curDoc = sub->Doc;
    TRVTableItemInfo& t = *b.Table;
    // Rows left without cells of their own (every position covered from above) go.
    for (int r = t.RowCount() - 1; r > 0; --r) {
        TRVTableRow* row = t.CellGrid->GetRow(r);
        bool own = false;
        for (int c = 0; c < row->Count() && !own; ++c)
            own = row->GetCell(c) != nullptr;
        if (own)
            continue;
        std::vector<TRVTableCellData*> shortened;
        for (int c = 0; c < row->Count(); ++c)
            if (TRVTableCellData* cell = Covering(t, r, c);
                cell && std::find(shortened.begin(), shortened.end(), cell) == shortened.end())
                shortened.push_back(cell);
        for (TRVTableCellData* cell : shortened)
            --cell->RowSpan;
        t.CellGrid->DeleteRows(r, 1);
        if (r < t.HeadingRowCount)
            --t.HeadingRowCount;
    }
    t.HeadingRowCount = std::min(t.HeadingRowCount, t.RowCount());
    // An outermost table whose rows begin right of the margin stands at that left indent; a
    // negative left edge (rows that begin at the margin less the cell gap) gives none.
    const bool outermost = std::none_of(m_subData.begin(), m_subData.end(), [](const auto& s) { return s->Table != nullptr; });
    const int indent = outermost && b.Left > 0 ? RVRound(b.Left * m_factor) : 0;
    const bool ownParagraph = b.Pixels && b.Paragraph && ParaStyleMode == rvrsAddIfNeeded;
    if (ownParagraph) {
        // A table of our own (its rows give its sizes in pixels) has the formatting of its
        // paragraph written before it: a justified or right-to-left paragraph, its border and
        // indents, which the row keywords do not carry. A centred or right-aligned table says so
        // in its rows (\trqc, \trqr) too.
        TRVRTFParaProperties& paragraph = *b.Paragraph;
        if (b.Align == 1 || b.Align == 2)
            paragraph.Alignment = b.Align;
        paragraph.ListOverrideIndex = -1;
        paragraph.Marker.reset();
        t.ParaNo = FindParaStyle(paragraph);
    } else
        t.ParaNo = TableParaStyle(std::max(b.Align, 0), indent);
    // Rows that read right to left stay so for the writer, which gives them that order again:
    // other programs set their first column at the right.
    t.RightToLeftRows = b.Direction == rvbdRightToLeft;
    // A table of another program's has the reading order its rows give as its paragraph's, left
    // to right too, where our own files give the paragraph's own before the table.
    if (b.Direction != rvbdUnspecified && !ownParagraph)
        t.ParaNo = DirectionParaStyle(t.ParaNo, b.Direction);
    if (t.RowCount() > 0 && t.ColCount() > 0)
        AddItem(std::move(b.Table), std::string(), rtf_ts_NewPara);
    if (!completed)
        SpillScratchRow(b);
    if (heldBreak) {
        m_pageBreakPending = true;
        m_pageBreakDoc = m_curDoc;
    }
}

void TRVRTFReaderProperties::EndParsing()
{
    if (m_insertMode || !ReadDocParameters)
        return;
    TRVDocParameters* params = m_target->GetDocParameters(true);
    if (!params)
        return;
    const TRVRTFDocProperties& doc = m_reader->State().DocProps;
    // A file without a paper size (pandoc writes none) gives the document the default paper of
    // the page parameters, not the reader's stand-in of 612 by 774 points.
    TRVDocParameters defaults;
    defaults.Units = params->Units;
    defaults.ResetInCurrentUnits();
    params->PageWidth = doc.PaperWidthGiven ? params->TwipsToUnits(doc.PaperWidthTw) : defaults.PageWidth;
    params->PageHeight = doc.PaperHeightGiven ? params->TwipsToUnits(doc.PaperHeightTw) : defaults.PageHeight;
    params->LeftMargin = params->TwipsToUnits(doc.LeftMarginTw);
    params->RightMargin = params->TwipsToUnits(doc.RightMarginTw);
    params->TopMargin = params->TwipsToUnits(doc.TopMarginTw);
    params->BottomMargin = params->TwipsToUnits(doc.BottomMarginTw);
    params->ZoomPercent = doc.ViewScale;
    switch (doc.ZoomKind) {
    case 0:
        params->ZoomMode = rvzmCustom;
        break;
    case 1:
        params->ZoomMode = rvzmFullPage;
        break;
    case 2:
        params->ZoomMode = rvzmPageWidth;
        break;
    default:
        break;
    }
    params->MirrorMargins = doc.MirrorMargins;
    if (doc.Landscape)
        params->Orientation = poLandscape;
    if (m_reader->FooterYTw() > 0)
        params->FooterY = params->TwipsToUnits(m_reader->FooterYTw());
    if (m_reader->HeaderYTw() > 0)
        params->HeaderY = params->TwipsToUnits(m_reader->HeaderYTw());
}

// --- lists --------------------------------------------------------------------------------------

bool TRVRTFReaderProperties::GetsListMarker(const TRVRTFParaProperties& para) const
{
    if (ParaStyleMode != rvrsAddIfNeeded)
        return false;
    if (para.Marker && para.Marker->Level > 0)
        return true;
    const auto& overrides = m_reader->ListOverrideTable();
    if (para.ListOverrideIndex < 0 || para.ListOverrideIndex >= static_cast<int>(overrides.size()))
        return false;
    const int list = overrides[para.ListOverrideIndex].ListIndex;
    return list >= 0 && list < static_cast<int>(m_reader->ListTable().size());
}

bool TRVRTFReaderProperties::AddMarkerIfNeeded()
{
    if (ParaStyleMode != rvrsAddIfNeeded)
        return false;
    TRVRTFParaProperties& para = m_reader->State().ParaProps;
    const bool oldStyle = para.Marker && para.Marker->Level > 0;
    if (!oldStyle)
        std::fill(m_lists->OldStyle.begin(), m_lists->OldStyle.end(), -1);
    int listNo = -1, level = 0, start = 1, listIndex = -1;
    bool reset = false;
    int kind = 0;
    if (oldStyle) {
        // The numbering restarts unless a list style was already chosen for the level.
        const int pnLevel = para.Marker->Level;
        start = para.Marker->Start;
        level = -1;
        reset = pnLevel > 10 || m_lists->OldStyle[pnLevel] < 0;
        kind = 1;
    } else if (para.ListOverrideIndex >= 0
        && para.ListOverrideIndex < static_cast<int>(m_reader->ListOverrideTable().size())) {
        if (!m_lists->ListTableMade)
            MakeListStyles();
        const TRVRTFListOverride97& lo = m_reader->ListOverrideTable()[para.ListOverrideIndex];
        if (lo.ListIndex < 0 || lo.ListIndex >= static_cast<int>(m_lists->ListTable.size()))
            return false;
        listIndex = lo.ListIndex;
        listNo = m_lists->ListTable[listIndex];
        level = para.ListLevel;
        // An override's start value restarts the numbering where the override's numbering of
        // that level begins, at its first paragraph; the paragraphs after it number on (Word
        // writes a start of 1 into the override of almost every list).
        if (level < static_cast<int>(lo.Levels.size())) {
            start = lo.Levels[level].Start;
            reset = lo.Levels[level].UseStart && !m_lists->StartedOverrides.contains({para.ListOverrideIndex, level});
        }
        kind = 2;
    } else
        return false;
    CompletePendingMarker();
    auto marker = std::make_unique<TRVMarkerItemInfo>(m_curDoc, listNo, level, start, reset);
    TRVMarkerItemInfo* raw = marker.get();
    marker->ParaNo = FindParaStyle();
    m_lastMarkerIndex = -1;
    AddItem(std::move(marker), std::string(), rtf_ts_NewPara);
    // A marker the document refused or took in its own way waits for nothing.
    if (m_lastMarkerIndex < 0)
        return false;
    // An editor may put the first marker it is given into the list it continues: the paragraphs
    // of the same list that follow go there too.
    if (kind == 2 && raw->ListNo != listNo && raw->ListNo >= 0 && raw->ListNo < m_style->ListStyles().Count())
        m_lists->ListTable[listIndex] = raw->ListNo;
    if (kind == 2 && reset)
        m_lists->StartedOverrides.emplace(para.ListOverrideIndex, level);
    m_lists->PendingKind = kind;
    m_lists->PendingMarker = raw;
    m_lists->PendingDoc = m_curDoc;
    m_lists->PendingIndex = m_lastMarkerIndex;
    m_lists->PendingOverride = para.ListOverrideIndex;
    m_lists->PendingLevel = level;
    return true;
}

void TRVRTFReaderProperties::UpdateMarker()
{
    CompletePendingMarker();
}

void TRVRTFReaderProperties::CompletePendingMarker()
{
    if (!m_lists || m_lists->PendingKind == 0 || !m_reader)
        return;
    ListMaps& maps = *m_lists;
    TRVMarkerItemInfo* marker = maps.PendingMarker;
    TCustomRVData* doc = maps.PendingDoc;
    const int kind = maps.PendingKind;
    maps.PendingKind = 0;
    maps.PendingMarker = nullptr;
    // Items added later go after the marker, so it normally stays where it went.
    int index = maps.PendingIndex;
    if (!doc)
        return;
    if (index < 0 || index >= doc->GetItemCount() || doc->GetItem(index) != marker)
        index = doc->GetItemNo(marker);
    if (index < 0)
        return;
    TRVRTFParaProperties& para = m_reader->State().ParaProps;
    if (kind == 1) {
        if (!para.Marker)
            return;
        marker->ListNo = OldStyleListStyle(*para.Marker);
        marker->Level = 0;
        doc->UpdateMarkerNumbering(index, true);
        return;
    }
    if (maps.PendingOverride < 0 || maps.PendingOverride >= static_cast<int>(m_reader->ListOverrideTable().size()))
        return;
    const TRVRTFListOverride97& lo = m_reader->ListOverrideTable()[maps.PendingOverride];
    // A list table read again later in the file (in a group of its own) may hold more lists than
    // the one the list styles were made from.
    if (lo.ListIndex < 0 || lo.ListIndex >= static_cast<int>(m_reader->ListTable().size())
        || lo.ListIndex >= static_cast<int>(maps.ListTable.size()))
        return;
    const int listNo = maps.ListTable[lo.ListIndex];
    if (listNo < maps.FirstNewListStyle || listNo >= m_style->ListStyles().Count())
        return;
    TRVRTFList97& rtfList = m_reader->ListTable()[lo.ListIndex];
    const int level = maps.PendingLevel;
    if (level >= static_cast<int>(rtfList.Levels.size()) || level >= m_style->ListStyles()[listNo].Levels.Count())
        return;
    TRVRTFListLevel97& rtfLevel = rtfList.Levels[level];
    TRVListLevel& lvl = m_style->ListStyles()[listNo].Levels[level];
    if (!rtfLevel.IndentsUpdated) {
        rtfLevel.IndentsUpdated = true;
        m_reader->FinishParagraph(para);
        const int oldMarker = lvl.MarkerIndent, oldLeft = lvl.LeftIndent, oldFirst = lvl.FirstIndent;
        lvl.MarkerIndent = RVRound((para.LeftIndent + para.FirstIndent) * m_factor);
        lvl.LeftIndent = RVRound(para.LeftIndent * m_factor);
        // The text after the marker starts at the paragraph's list tab, or, when the marker hangs
        // out before the left indent (\fi below 0), at that indent when the tab lies farther than
        // the marker hangs out (-\fi). A marker that does not hang out (as LibreOffice writes the
        // lists of right-to-left paragraphs, and this writer the text it read so) has no left
        // indent to stop at: its text starts at the tab. A paragraph without a list tab keeps the
        // distance the level had from its marker to its text.
        if (const int listTab = para.ListTabPosition; listTab != RTFNoTabPosition) {
            const int tab = para.FirstIndent < 0 && -para.FirstIndent < listTab ? para.LeftIndent : listTab;
            lvl.FirstIndent = RVRound(tab * m_factor) - lvl.LeftIndent;
        } else
            lvl.FirstIndent = lvl.MarkerIndent + oldLeft + oldFirst - lvl.LeftIndent - oldMarker;
    }
    if (!rtfLevel.FontUpdated) {
        rtfLevel.FontUpdated = true;
        const TRVRTFCharProperties& chr = m_reader->State().CharProps;
        if (!rtfLevel.FontSizeDefined)
            lvl.Font().SetSize(chr.Size);
        lvl.Font().Style |= chr.FontStyles;
        lvl.Font().Color = chr.Color;
    }
    doc->UpdateMarkerNumbering(index, true);
}

int TRVRTFReaderProperties::OldStyleListStyle(const TRVRTFMarkerProperties& marker)
{
    const int level = marker.Level;
    if (level < 1 || level > 11)
        return -1;
    if (level <= 10 && m_lists->OldStyle[level] >= 0)
        return m_lists->OldStyle[level];
    const TRVRTFParaProperties& para = m_reader->State().ParaProps;
    TRVListInfo wanted;
    TRVListLevel& lvl = wanted.Levels.Add();
    const auto& fonts = m_reader->Fonts();
    const bool fontKnown = marker.FontIndex >= 0 && marker.FontIndex < static_cast<int>(fonts.size());
    std::string before = marker.TextBefore, after = marker.TextAfter;
    const int charset = MarkerTextCharset(fontKnown ? fonts[marker.FontIndex].Charset : qv::DEFAULT_CHARSET,
        m_reader->MarkerTextCodePage(marker), {&before, &after});
    const bool bullet = level == 11 || (level == 10 && marker.NumberType == 0) || marker.NumberType == 6;
    if (bullet) {
        lvl.ListType = rvlstBullet;
        lvl.FormatString = before;
    } else {
        switch (marker.NumberType) {
        case 2:
            lvl.ListType = rvlstLowerAlpha;
            break;
        case 3:
            lvl.ListType = rvlstUpperAlpha;
            break;
        case 4:
            lvl.ListType = rvlstLowerRoman;
            break;
        case 5:
            lvl.ListType = rvlstUpperRoman;
            break;
        default:
            lvl.ListType = rvlstDecimal;
            break;
        }
        lvl.FormatString = before + "%0:s" + after;
    }
    const int L = RVRound(para.LeftIndent * m_factor), F = RVRound(para.FirstIndent * m_factor);
    const int I = RVRound(marker.Indent * m_factor), S = RVRound(marker.Spacing * m_factor);
    lvl.LeftIndent = L;
    lvl.FirstIndent = marker.Hanging ? std::max(S, F + I) : std::max(0, std::max(I, S) + F);
    lvl.MarkerAlignment = bullet ? rvmaLeft : static_cast<TRVMarkerAlignment>(std::clamp(marker.Alignment, 0, 2));
    switch (lvl.MarkerAlignment) {
    case rvmaRight:
        lvl.MarkerIndent = lvl.FirstIndent + lvl.LeftIndent;
        break;
    case rvmaCenter:
        lvl.MarkerIndent = (L + F + lvl.FirstIndent + lvl.LeftIndent) / 2;
        break;
    default:
        lvl.MarkerIndent = L + F;
        break;
    }
    lvl.StartFrom = std::max(marker.Start, 0);
    if (fontKnown)
        lvl.Font().Name = fonts[marker.FontIndex].Name;
    if (fontKnown || charset != qv::DEFAULT_CHARSET)
        lvl.Font().Charset = charset;
    lvl.Font().SetSize(marker.FontSize);
    lvl.Font().Style = marker.FontStyles;
    lvl.Font().Color = marker.Color;
    // A list style spelling the number "%s" is the same list.
    const std::string format = lvl.FormatString;
    const std::string shortForm = bullet ? format : before + "%s" + after;
    int found = -1;
    for (int i = 0; i < m_style->ListStyles().Count() && found < 0; ++i) {
        const TRVListLevelCollection& levels = m_style->ListStyles()[i].Levels;
        if (levels.Count() < 1)
            continue;
        lvl.FormatString = levels[0].FormatString == shortForm ? shortForm : format;
        if (levels[0].IsEqualTo(lvl))
            found = i;
        lvl.FormatString = format;
    }
    if (found < 0) {
        TRVListInfo& added = m_style->ListStyles().Add();
        added.Assign(wanted);
        added.SetStandard(false);
        found = m_style->ListStyles().Count() - 1;
        m_curDoc->DoAddStyle(added);
    }
    if (level <= 10)
        m_lists->OldStyle[level] = found;
    return found;
}

void TRVRTFReaderProperties::MakeListStyles()
{
    ListMaps& maps = *m_lists;
    maps.ListTableMade = true;
    const auto& fonts = m_reader->Fonts();
    std::vector<bool> taken(m_style->ListStyles().Count(), false);
    for (const TRVRTFList97& list : m_reader->ListTable()) {
        TRVListInfo wanted;
        // The level numbers spelt "%s" for the first level, as well as "%0:s": an existing list
        // style with either spelling is the same list.
        std::vector<std::string> shortForms;
        for (const TRVRTFListLevel97& level : list.Levels) {
            TRVListLevel& lvl = wanted.Levels.Add();
            switch (level.NumberType) {
            case 2:
                lvl.ListType = rvlstLowerAlpha;
                break;
            case 3:
                lvl.ListType = rvlstUpperAlpha;
                break;
            case 4:
                lvl.ListType = rvlstLowerRoman;
                break;
            case 5:
                lvl.ListType = rvlstUpperRoman;
                break;
            case 6:
            case 7:
                lvl.ListType = rvlstBullet;
                break;
            default:
                lvl.ListType = rvlstDecimal;
                break;
            }
            std::string text = level.Text.empty() ? std::string() : level.Text.substr(1);
            std::u16string textW = level.TextW.empty() ? std::u16string() : level.TextW.substr(1);
            const bool fontKnown = level.FontIndex >= 0 && level.FontIndex < static_cast<int>(fonts.size());
            const int charset = MarkerTextCharset(fontKnown ? fonts[level.FontIndex].Charset : qv::DEFAULT_CHARSET,
                m_reader->MarkerTextCodePage(level), {&text});
            // A numbered level's text with characters that came as \u goes into the format in the
            // code page that the level's font shows it in.
            if (lvl.ListType != rvlstBullet && !textW.empty())
                text = qv::Utf16ToCodePage(textW, qv::FontCharsetCodePage(charset));
            // A level without a number shows its level text as a bullet level does, without the
            // places of the numbers.
            if (level.NumberType == 7) {
                std::erase_if(text, [](char c) { return static_cast<unsigned char>(c) < 10; });
                std::erase_if(textW, [](char16_t c) { return c < 10; });
            }
            std::string format, shortForm;
            for (char c : text) {
                const unsigned char n = static_cast<unsigned char>(c);
                if (n < 10) {
                    format += "%" + std::to_string(n) + ":s";
                    shortForm += n == 0 ? "%s" : "%" + std::to_string(n) + ":s";
                } else {
                    format.push_back(c);
                    shortForm.push_back(c);
                }
            }
            const std::string fontName = fontKnown ? fonts[level.FontIndex].Name : std::string();
            if (lvl.ListType == rvlstBullet) {
                lvl.FormatString = text;
                if (!textW.empty()) {
                    const char16_t c = textW[0];
                    const std::string upper = Upper(fontName);
                    if (textW.size() == 1 && ((upper == "SYMBOL" && c >= 0xF0A1 && c <= 0xF0FE)
                            || (upper == "WINGDINGS" && c >= 0xF021 && c <= 0xF0FF)))
                        lvl.FormatString = std::string(1, static_cast<char>(c - 0xF000));
                    else {
                        lvl.ListType = rvlstUnicodeBullet;
                        lvl.FormatStringW = textW;
                    }
                }
            } else
                lvl.FormatString = format;
            // A bullet that is a picture of the list table's pictures.
            const auto& pictures = m_reader->ListPictures();
            if (level.PictureIndex >= 0 && level.PictureIndex < static_cast<int>(pictures.size())
                && pictures[level.PictureIndex]) {
                lvl.ListType = rvlstPicture;
                lvl.SetPicture(pictures[level.PictureIndex].get());
            }
            shortForms.push_back(lvl.ListType == rvlstBullet || lvl.ListType == rvlstUnicodeBullet ? lvl.FormatString
                                                                                                 : shortForm);
            lvl.MarkerAlignment = static_cast<TRVMarkerAlignment>(std::clamp(level.Alignment, 0, 2));
            if (!fontName.empty())
                lvl.Font().Name = fontName;
            if (!fontName.empty() || charset != qv::DEFAULT_CHARSET)
                lvl.Font().Charset = charset;
            lvl.Font().Style = level.FontStyles;
            lvl.Font().Color = level.Color;
            lvl.Font().SetSize(level.FontSize);
            lvl.LeftIndent = RVRound(level.LeftIndent * m_factor);
            const int first = level.FirstIndent == RTFNoTabPosition ? 0 : level.FirstIndent;
            lvl.MarkerIndent = RVRound(first * m_factor) + lvl.LeftIndent;
            lvl.FirstIndent = level.TabPosition != RTFNoTabPosition ? RVRound(level.TabPosition * m_factor) - lvl.LeftIndent : 0;
            lvl.StartFrom = level.Start;
            if (level.NoRestart)
                lvl.Options &= ~rvloLevelReset;
            if (level.Legal)
                lvl.Options |= rvloLegalStyleNumbering;
        }
        auto matches = [&](const TRVListLevelCollection& levels) {
            if (levels.Count() != wanted.Levels.Count())
                return false;
            for (int l = 0; l < levels.Count(); ++l) {
                TRVListLevel& want = wanted.Levels[l];
                const std::string format = want.FormatString;
                if (levels[l].FormatString == shortForms[l])
                    want.FormatString = shortForms[l];
                const bool equal = levels[l].IsEqualTo(want);
                want.FormatString = format;
                if (!equal)
                    return false;
            }
            return true;
        };
        int found = -1;
        for (int i = 0; i < static_cast<int>(taken.size()); ++i)
            if (!taken[i] && matches(m_style->ListStyles()[i].Levels)) {
                found = i;
                taken[i] = true;
                break;
            }
        if (found < 0) {
            TRVListInfo& added = m_style->ListStyles().Add();
            added.Levels.Assign(wanted.Levels);
            added.SetStandard(false);
            found = m_style->ListStyles().Count() - 1;
            m_curDoc->DoAddStyle(added);
        }
        maps.ListTable.push_back(found);
    }
}
