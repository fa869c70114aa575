// Footnotes, endnotes and note references, and the registration of the core's registered item kinds.
#include "richtext/core/RVNote.h"

#include "richtext/core/RVFMisc.h"

// Answers with the Text of the note that owns this document. An owner that is not a note, or no
// owner at all, gives an empty string.
std::string TRVNoteData::GetNoteText()
{
    auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(OwnerItem);
    return note ? note->Text : std::string();
}

// --- notes -------------------------------------------------------------------------------------

TCustomRVNoteItemInfo::TCustomRVNoteItemInfo(TCustomRVData* rvData, int styleNo, const std::string& seqName)
    : TRVSeqItemInfo(rvData)
{
    StyleNo = styleNo;
    SeqName = seqName;
    // The note owns its text as a document of its own, tied back to the note through the owner
    // pointer. Without rvData the main document stays null until SetRVData supplies one.
    Document = std::make_unique<TRVNoteData>(this, rvData ? rvData->GetAbsoluteRootData() : nullptr);
}

TCustomRVNoteItemInfo::~TCustomRVNoteItemInfo() = default;

// Null while the note belongs to no document, so the callers below each choose a default instead
// of reading a style.
TRVStyle* TCustomRVNoteItemInfo::NoteStyle() const { return RVData ? RVData->GetRVStyle() : nullptr; }

// Keeps the root that the note's text refers to in step with the document the note now stands in.
// A null rvData leaves the former MainDocument as it was.
void TCustomRVNoteItemInfo::SetRVData(TCustomRVData* rvData)
{
    TRVSeqItemInfo::SetRVData(rvData);
    if (Document && rvData)
        Document->MainDocument = rvData->GetAbsoluteRootData();
}

namespace {

// Numbers the items of the sub-documents of a note's items (the cells of its tables), which stand
// in the lists of the document around the note; the items already numbered are left where they are.
void NumberNoteTables(TCustomRVData& noteText, int depth)
{
    // Depth grows by one for each step into a cell or into the text of a note found in a cell. The
    // check turns runaway nesting into an exception before the recursion can exhaust the stack.
    if (depth > RVMaxNestingDepth)
        throw EZozaRizaError("Documents are nested too deeply");
    for (int i = 0; i < noteText.GetItemCount(); ++i) {
        TCustomRVItemInfo* holder = noteText.GetItem(i);
        // Carries the position of the walk over the item's sub-documents from one GetSubRVData
        // call to the next, so each item needs a fresh one. The walk ends at nullptr, at once for
        // an item without sub-documents.
        std::unique_ptr<TRVStoreSubRVData> state;
        for (TCustomRVData* cell = holder->GetSubRVData(state, rvdFirst); cell;
             cell = holder->GetSubRVData(state, rvdNext)) {
            // Only items of cells are added here, not the items standing directly in noteText. A
            // note found in a cell is added itself, and the call for its Document then handles
            // just the tables in its text. Tables nested in the cell follow after all of the
            // cell's own items.
            for (int j = 0; j < cell->GetItemCount(); ++j) {
                cell->AddSeqInList(j);
                cell->AddMarkerInList(j);
                if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(cell->GetItem(j)))
                    NumberNoteTables(*note->Document, depth + 1);
            }
            NumberNoteTables(*cell, depth + 1);
        }
    }
}

} // namespace

// A note that joins a document with its text read (in a cell of a table that joins it) brings the
// items of its tables' cells into the document's lists.
void TCustomRVNoteItemInfo::Inserted(TCustomRVData* rvData, int itemNo)
{
    TRVSeqItemInfo::Inserted(rvData, itemNo);
    // Without a document there are no lists for the items to join.
    if (rvData)
        NumberNoteTables(*Document, 0);
}

void TCustomRVNoteItemInfo::AfterLoading(TRVLoadFormat format)
{
    TRVSeqItemInfo::AfterLoading(format);
    // May run for a note that Inserted has already handled; NumberNoteTables leaves numbered items
    // in place, so the repeat adds nothing twice.
    NumberNoteTables(*Document, 0);
}

// Styles used only inside the note's text have to be marked too, or they would count as unused and
// be deleted while the text still refers to them.
void TCustomRVNoteItemInfo::MarkStylesInUse(TRVDeleteUnusedStylesData& data)
{
    TRVSeqItemInfo::MarkStylesInUse(data);
    Document->MarkItemStylesInUse(data);
}

// Second half of the style clean-up: the note's text must get the same update as the note itself,
// since its items hold style indexes of their own.
void TCustomRVNoteItemInfo::UpdateStyles(TRVDeleteUnusedStylesData& data)
{
    TRVSeqItemInfo::UpdateStyles(data);
    Document->UpdateItemStyles(data);
}

// The text is copied by writing it as RVF to memory and reading it back, so the two notes share no
// items. A source of another class passes on only what the base class copies.
void TCustomRVNoteItemInfo::AssignProperties(const TCustomRVItemInfo& source)
{
    if (auto* note = dynamic_cast<const TCustomRVNoteItemInfo*>(&source)) {
        TRVBytesStream stream;
        note->Document->SaveToRVFStream(stream);
        // Writing leaves the stream at its end, and reading has to start from the beginning.
        stream.SetPosition(0);
        Document->LoadFromRVFStream(stream);
    }
    TRVSeqItemInfo::AssignProperties(source);
}

// The items of the text leave the document together with the note, so they are told as well.
// MovingFromUndoList is the mirror image, and the two must cover the same items.
void TCustomRVNoteItemInfo::MovingToUndoList(int itemNo, TCustomRVData* rvData, void* undoInfo)
{
    TRVSeqItemInfo::MovingToUndoList(itemNo, rvData, undoInfo);
    Document->ItemsMovingToUndoList(undoInfo);
}

void TCustomRVNoteItemInfo::MovingFromUndoList(int itemNo, TCustomRVData* rvData)
{
    TRVSeqItemInfo::MovingFromUndoList(itemNo, rvData);
    Document->ItemsMovingFromUndoList();
}

// Colours and list overrides used only in the note's text must be in the shared tables before
// SaveRTF writes text that refers to them.
void TCustomRVNoteItemInfo::FillRTFTables(TRVColorList& colors, TRVIntegerList& listOverrides, TCustomRVData& rvData)
{
    TRVSeqItemInfo::FillRTFTables(colors, listOverrides, rvData);
    Document->MakeRTFTables(colors, listOverrides);
}

void TCustomRVNoteItemInfo::SaveRTF(TStream& stream, TCustomRVData& rvData, int, const TRVRTFSaveContext& context)
{
    // Readers start a note with one fallback character after each \u, whatever the text around
    // it counts: the note says how many it has.
    const char* unicodeSkip = (rvData.GetRTFOptions() & rvrtfDuplicateUnicode) ? "\\uc1 " : "\\uc0 ";
    RVFWrite(stream, "\\chftn{\\footnote" + GetRTFNoteKeyword() + unicodeSkip);
    // The note's text is a destination of its own, outside any table the note stands in.
    if (!Document->SaveRTFToStream(stream, context.Path, false, 0, qv::clNone, nullptr, &context, nullptr, nullptr))
        throw EZozaRizaError("The text of a note could not be written");
    RVFWrite(stream, "}");
}

void TCustomRVNoteItemInfo::SaveToHTML(TStream& stream, TCustomRVData& rvData, int itemNo, const std::string& text,
    const TRVHTMLSaveContext& context)
{
    // The link wraps whatever the base class writes for the number, and its target is the anchor
    // named by GetHTMLAnchorName.
    RVFWrite(stream, "<a href=\"#" + GetHTMLAnchorName() + "\">");
    TRVSeqItemInfo::SaveToHTML(stream, rvData, itemNo, text, context);
    RVFWrite(stream, "</a>");
}

void TCustomRVNoteItemInfo::SaveRVF(TStream& stream, TCustomRVData& rvData, int, int paraNo, const std::string& name,
    bool forceSameAsPrev)
{
    const int mode = (rvData.GetRVFOptions() & rvfoSaveBinary) ? rvfrmBinary : rvfrmHex;
    WriteRVFHeader(stream, rvData, GetRVFExtraPropertyCount() + 8, paraNo, forceSameAsPrev, mode);
    WriteLabelLines(stream, rvData);
    RVFWriteLine(stream, Reset ? "1" : "0");
    RVFWriteLine(stream, std::to_string(StartFrom));
    RVFWriteStringLine(stream, name);
    SaveRVFExtraProperties(stream);
    TRVBytesStream body;
    // A note text that cannot be written fails the whole save instead of being cut short.
    if (!Document->SaveToRVFStream(body))
        throw EZozaRizaError("The text of a note could not be written");
    // Raw bytes may contain line breaks, so the binary form is preceded by its size, while the
    // hexadecimal form fits on an ordinary line.
    if (mode == rvfrmBinary)
        RVFWriteStreamWithSize(body.Bytes(), stream);
    else
        RVFWriteLine(stream, RVFStringToHex(body.Bytes()));
}

// Takes the lines in the order SaveRVF wrote them, lineNo counting from 0, and returns false for a
// line that cannot be accepted. Lines between the name and the last one are extra properties,
// whose result is not checked.
bool TCustomRVNoteItemInfo::ReadRVFLine(const std::string& line, TCustomRVData* rvData, int readMode, int lineNo,
    int lineCount, std::string& name, TRVFReadLineState& state)
{
    bool ok = true;
    if (lineNo <= 3)
        ok = ReadLabelLine(lineNo, line, rvData);
    else if (lineNo == 4)
        Reset = line != "0";
    else if (lineNo == 5) {
        int value = 0;
        ok = RVFStrToInt(line, value);
        StartFrom = value;
    } else if (lineNo == 6) {
        name = RVFDecodeLineBreaks(line);
        // Done before the body arrives on the last line, so the note's text already knows its main
        // document when its items are read.
        SetRVData(rvData);
    } else if (lineNo == lineCount - 1) {
        if (readMode != rvfrmBinary && readMode != rvfrmHex)
            return false;
        std::string bytes = readMode == rvfrmBinary ? line : RVFHexToString(line);
        // Hexadecimal digits convert up to the first pair that is none.
        if (readMode == rvfrmHex && bytes.size() * 2 != line.size())
            return false;
        TRVBytesStream body(std::move(bytes));
        // The index is the current item count, so the text read is placed after anything the
        // document already holds.
        int index = Document->GetItemCount();
        return Document->InsertRVFFromStream(body, index);
    } else
        ReadRVFExtraProperty(line);
    if (ok && readMode == rvfrmBinary && lineNo + 1 == lineCount - 1)
        state.NextLineMode = 1;
    return ok;
}

// The sequence name differs from the one endnotes use, which keeps the two kinds of note in
// separate sequences.
TRVFootnoteItemInfo::TRVFootnoteItemInfo(TCustomRVData* rvData)
    : TCustomRVNoteItemInfo(rvData, rvsFootnote, "@footnote@")
{
}

TRVFootnoteItemInfo::TRVFootnoteItemInfo(TCustomRVData* rvData, int textStyleNo, int startFrom, bool reset)
    : TRVFootnoteItemInfo(rvData)
{
    TextStyleNo = textStyleNo;
    StartFrom = startFrom;
    Reset = reset;
}

std::unique_ptr<TCustomRVItemInfo> TRVFootnoteItemInfo::NewInstance(TCustomRVData* rvData) const
{
    return std::make_unique<TRVFootnoteItemInfo>(rvData);
}

// Empty unless other code sets it; CreatePrintingDrawItem tests it before use and otherwise falls
// back on the base class.
std::function<std::unique_ptr<TRVDrawLineInfo>(TRVFootnoteItemInfo&, TCustomRVData*)>
    TRVFootnoteItemInfo::DrawItemFactory;

TRVSeqType TRVFootnoteItemInfo::GetNumberType() const
{
    const TRVStyle* rvStyle = NoteStyle();
    return rvStyle ? rvStyle->FootnoteNumbering : rvseqDecimal;
}

// When numbering restarts on each page, the note's own counter does not tell the number that will
// be printed, so the text for the fixed number 4 is returned for every footnote.
std::string TRVFootnoteItemInfo::GetTextForPrinting(TCustomRVData* rvData)
{
    const TRVStyle* rvStyle = rvData ? rvData->GetRVStyle() : NoteStyle();
    if (rvStyle && rvStyle->FootnotePageReset)
        return NumberText(4);
    return Text;
}

std::string TRVFootnoteItemInfo::GetDisplayText(TCustomRVData*, const TRVDrawLineInfo* drawItem)
{
    // A positive number in the draw item is the footnote's number on its page and wins over the
    // document-wide text. Zero, or no draw item, gives Text.
    if (drawItem && drawItem->GetFootnoteNumberOnPage() > 0)
        return NumberText(drawItem->GetFootnoteNumberOnPage());
    return Text;
}

std::unique_ptr<TRVDrawLineInfo> TRVFootnoteItemInfo::CreatePrintingDrawItem(TCustomRVData* rvData,
    const TRVScreenAndDevice& sad)
{
    const TRVStyle* rvStyle = rvData ? rvData->GetRVStyle() : NoteStyle();
    // Page-wise numbers need a draw item that can hold them, so the factory is used only when the
    // style restarts footnotes on each page.
    if (rvStyle && rvStyle->FootnotePageReset && DrawItemFactory)
        return DrawItemFactory(*this, rvData);
    return TCustomRVNoteItemInfo::CreatePrintingDrawItem(rvData, sad);
}

TRVEndnoteItemInfo::TRVEndnoteItemInfo(TCustomRVData* rvData)
    : TCustomRVNoteItemInfo(rvData, rvsEndnote, "@endnote@")
{
}

TRVEndnoteItemInfo::TRVEndnoteItemInfo(TCustomRVData* rvData, int textStyleNo, int startFrom, bool reset)
    : TRVEndnoteItemInfo(rvData)
{
    TextStyleNo = textStyleNo;
    StartFrom = startFrom;
    Reset = reset;
}

std::unique_ptr<TCustomRVItemInfo> TRVEndnoteItemInfo::NewInstance(TCustomRVData* rvData) const
{
    return std::make_unique<TRVEndnoteItemInfo>(rvData);
}

TRVSeqType TRVEndnoteItemInfo::GetNumberType() const
{
    const TRVStyle* rvStyle = NoteStyle();
    // Without a style endnotes count in lower-case Roman numerals, footnotes in decimals, so the
    // two remain distinguishable.
    return rvStyle ? rvStyle->EndnoteNumbering : rvseqLowerRoman;
}

// --- note references ---------------------------------------------------------------------------------

TRVNoteReferenceItemInfo::TRVNoteReferenceItemInfo(TCustomRVData* rvData)
    : TRVLabelItemInfo(rvData)
{
    StyleNo = rvsNoteReference;
    // The reference has no number of its own: it shows the text of the note whose document it
    // stands in.
    if (rvData)
        Text = rvData->GetNoteText();
}

TRVNoteReferenceItemInfo::TRVNoteReferenceItemInfo(TCustomRVData* rvData, int textStyleNo)
    : TRVNoteReferenceItemInfo(rvData)
{
    TextStyleNo = textStyleNo;
}

std::unique_ptr<TCustomRVItemInfo> TRVNoteReferenceItemInfo::NewInstance(TCustomRVData* rvData) const
{
    return std::make_unique<TRVNoteReferenceItemInfo>(rvData);
}

int TRVNoteReferenceItemInfo::AdjustToDocWidth(int docWidth, TRVDrawLineInfo& drawItem,
    const TRVScreenAndDevice* sad, qv::Canvas& canvas, TCustomRVData& rvData, bool printing, int& extra,
    bool itemFlag1, bool itemFlag2)
{
    // The note may have been renumbered since the last layout. The text has to be brought up to
    // date before the base class measures it, or the width would belong to the old number.
    const std::string noteText = rvData.GetNoteText();
    if (Text != noteText)
        SetText(noteText);
    return TRVLabelItemInfo::AdjustToDocWidth(docWidth, drawItem, sad, canvas, rvData, printing, extra, itemFlag1,
        itemFlag2);
}

std::string TRVNoteReferenceItemInfo::GetDisplayText(TCustomRVData* rvData, const TRVDrawLineInfo*)
{
    if (!rvData)
        return Text;
    TRVSeqItemInfo* note = nullptr;
    int number = 0;
    const TRVStyle* rvStyle = rvData->GetRVStyle();
    // With page-wise numbering the printed footnote supplies both the note and its number on the
    // page. If none is being printed, the note's current text is used rather than the stored Text,
    // which may be older.
    if (rvStyle && rvStyle->FootnotePageReset && rvData->GetPrintedFootnote(note, number) && note)
        return note->NumberText(number);
    return rvData->GetNoteText();
}

bool TRVNoteReferenceItemInfo::ReadRVFLine(const std::string& line, TCustomRVData* rvData, int, int lineNo, int,
    std::string& name, TRVFReadLineState&)
{
    if (lineNo <= 3)
        return ReadLabelLine(lineNo, line, rvData);
    if (lineNo == 4) {
        name = RVFDecodeLineBreaks(line);
        SetRVData(rvData);
        if (rvData)
            SetText(rvData->GetNoteText());
        return true;
    }
    ReadRVFExtraProperty(line);
    return true;
}

void TRVNoteReferenceItemInfo::SaveRVF(TStream& stream, TCustomRVData& rvData, int, int paraNo,
    const std::string& name, bool forceSameAsPrev)
{
    // The 5 stands for the four label lines and the name, matching the positions ReadRVFLine
    // expects.
    WriteRVFHeader(stream, rvData, GetRVFExtraPropertyCount() + 5, paraNo, forceSameAsPrev, rvfrmHex);
    WriteLabelLines(stream, rvData);
    RVFWriteStringLine(stream, name);
    SaveRVFExtraProperties(stream);
}

void TRVNoteReferenceItemInfo::SaveRTF(TStream& stream, TCustomRVData&, int, const TRVRTFSaveContext&)
{
    // Only the automatic number mark is written; the RTF reader works out the number itself.
    RVFWrite(stream, "\\chftn ");
}

void TRVNoteReferenceItemInfo::SaveToHTML(TStream& stream, TCustomRVData& rvData, int itemNo, const std::string& text,
    const TRVHTMLSaveContext& context)
{
    // Refreshed first because the base class may write the stored Text, and the document may have
    // been renumbered without a new layout.
    SetText(rvData.GetNoteText());
    TRVLabelItemInfo::SaveToHTML(stream, rvData, itemNo, text, context);
}

// --- enumeration -------------------------------------------------------------------------------------

TCustomRVNoteItemInfo* GetNextNoteOfClass(TCustomRVData* rvData, TCustomRVNoteItemInfo* note,
    const std::function<bool(const TCustomRVNoteItemInfo&)>& accept)
{
    TRVSeqList* list = rvData ? rvData->GetSeqList(false) : nullptr;
    if (!list)
        return nullptr;
    int start = 0;
    if (note) {
        // A note missing from the list ends the search. Starting again from 0 instead could keep a
        // caller's loop going for ever.
        const int at = note->GetIndexInList(list);
        if (at < 0)
            return nullptr;
        start = at + 1;
    }
    // The list also holds sequence items that are not notes, which the cast skips. In a list of
    // footnote, plain sequence, endnote, footnote, asking for the footnote after index 0 starts at
    // 1 and returns the item at index 3.
    for (int i = start; i < list->Count(); ++i)
        if (auto* candidate = dynamic_cast<TCustomRVNoteItemInfo*>((*list)[i]); candidate && accept(*candidate))
            return candidate;
    return nullptr;
}

namespace {

// The static_cast relies on the lambda, which accepts only items that really are of class T;
// nullptr passes through unchanged.
template <class T>
T* NextOf(TCustomRVData* rvData, T* note)
{
    return static_cast<T*>(GetNextNoteOfClass(
        rvData, note, [](const TCustomRVNoteItemInfo& item) { return dynamic_cast<const T*>(&item) != nullptr; }));
}

} // namespace

// These four are meant for loops: take the first, then pass each result to the matching next
// function until it returns nullptr. The type is spelled out here because it cannot be deduced
// from a null argument.
TRVFootnoteItemInfo* GetFirstFootnoteInData(TCustomRVData* rvData) { return NextOf<TRVFootnoteItemInfo>(rvData, nullptr); }
TRVFootnoteItemInfo* GetNextFootnote(TCustomRVData* rvData, TRVFootnoteItemInfo* note) { return NextOf(rvData, note); }
TRVEndnoteItemInfo* GetFirstEndnoteInData(TCustomRVData* rvData) { return NextOf<TRVEndnoteItemInfo>(rvData, nullptr); }
TRVEndnoteItemInfo* GetNextEndnote(TCustomRVData* rvData, TRVEndnoteItemInfo* note) { return NextOf(rvData, note); }

// --- registration --------------------------------------------------------------------------------------

void RegisterCoreItemKinds()
{
    const std::pair<int, TRVItemKindFactory> kinds[] = {
        {rvsLabel, &MakeItemOfClass<TRVLabelItemInfo>},
        {rvsSequence, &MakeItemOfClass<TRVSeqItemInfo>},
        {rvsEndnote, &MakeItemOfClass<TRVEndnoteItemInfo>},
        {rvsFootnote, &MakeItemOfClass<TRVFootnoteItemInfo>},
        {rvsNoteReference, &MakeItemOfClass<TRVNoteReferenceItemInfo>},
    };
    for (const auto& [styleNo, factory] : kinds) {
        // The try stands inside the loop, so one number already taken does not keep the remaining
        // kinds from being registered.
        try {
            RegisterItemKind(styleNo, factory);
        } catch (const EZozaRizaError&) {
            // Another class already holds the number; the first registration stands.
        }
    }
}
