// The item base class: options, kind properties, extra properties and their RVF lines, copying,
// checkpoints, misspelling marks, page splitting of tall pictures, and the item-kind registry.
#include "richtext/core/RVItem.h"

#include "platform/Reflection.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVUni.h"

#include <algorithm>
#include <climits>
#include <map>
#include <mutex>

// --- checkpoints ---------------------------------------------------------------------------------

void CopyCheckpointData(TRVCPInfo& dest, const TRVCPInfo& source, bool tagsArePChars)
{
    // The tag goes through CopyTag because it may hold a text or an integer, depending on the
    // document's tag mode.
    dest.Name = source.Name;
    dest.RaiseEvent = source.RaiseEvent;
    dest.Tag = CopyTag(source.Tag, tagsArePChars);
    dest.IsPersistent = source.IsPersistent;
}

std::unique_ptr<TRVCPInfo> CloneCheckpoint(const TRVCPInfo& source, bool tagsArePChars)
{
    auto result = std::make_unique<TRVCPInfo>();
    CopyCheckpointData(*result, source, tagsArePChars);
    return result;
}

// --- extra properties -------------------------------------------------------------------------------

namespace {

// A key's index is its property number, so the order must match the property constants: "vshift"
// is 1, "unremovable" 11. The keys are what RVF lines contain, so renaming one stops existing
// documents from setting that property.
const char* const IntPropertyKeys[] = {"", "vshift", "vshiftabs", "width", "height", "transparent", "tmode",
    "tcolor", "minheightonpage", "spacing", "resizable", "unremovable", "nohtmlsize", "ainterval", "visible"};
const char* const StrPropertyKeys[] = {"", "hint", "alt", "filename"};

} // namespace

// The search is case-sensitive and starts at 1, so an empty key is not matched to the placeholder.
// The 0 for an unknown key lets ReadRVFExtraProperty use the result as a condition.
int ExtraIntPropertyFromName(std::string_view key)
{
    for (int i = 1; i < static_cast<int>(std::size(IntPropertyKeys)); ++i)
        if (key == IntPropertyKeys[i])
            return i;
    return 0;
}

int ExtraStrPropertyFromName(std::string_view key)
{
    for (int i = 1; i < static_cast<int>(std::size(StrPropertyKeys)); ++i)
        if (key == StrPropertyKeys[i])
            return i;
    return 0;
}

const char* ExtraIntPropertyName(int prop)
{
    return prop > 0 && prop < static_cast<int>(std::size(IntPropertyKeys)) ? IntPropertyKeys[prop] : "";
}

const char* ExtraStrPropertyName(int prop)
{
    return prop > 0 && prop < static_cast<int>(std::size(StrPropertyKeys)) ? StrPropertyKeys[prop] : "";
}

void RVFWriteExtraIntProperty(TStream& stream, int prop, int value)
{
    RVFWriteLine(stream, std::string(ExtraIntPropertyName(prop)) + "=" + std::to_string(value));
}

// The value may contain "=" itself, because the reader splits the line at the first one.
void RVFWriteExtraStrProperty(TStream& stream, int prop, std::string_view value)
{
    RVFWriteStringLine(stream, std::string(ExtraStrPropertyName(prop)) + "=" + std::string(value));
}

// One pass over the bytes, so inserted entities are not escaped again, while an entity already in
// the text is: "&lt;" becomes "&amp;lt;". Apostrophes stay as they are, so the attribute must
// stand in double quotes.
std::string EscapeHTMLAttribute(std::string_view text)
{
    std::string result;
    result.reserve(text.size());
    for (char c : text)
        switch (c) {
        case '&': result += "&amp;"; break;
        case '<': result += "&lt;"; break;
        case '>': result += "&gt;"; break;
        case '"': result += "&quot;"; break;
        default: result += c;
        }
    return result;
}

// The result starts with a blank, ready to be appended inside a tag. Baseline, like a value the
// switch does not list, gives no attribute at all.
std::string GetHTMLImageAlign(TRVVAlign align, TRVSaveOptions saveOptions)
{
    const char* value = "";
    switch (align) {
    case rvvaMiddle: value = "middle"; break;
    case rvvaAbsTop: value = "abstop"; break;
    case rvvaAbsBottom: value = "absbottom"; break;
    case rvvaAbsMiddle: value = "absmiddle"; break;
    case rvvaBaseline: break;
    }
    if (!*value)
        return {};
    return " align=" + GetHTMLStrValue(value, saveOptions);
}

// --- the base class ---------------------------------------------------------------------------------

TCustomRVItemInfo::TCustomRVItemInfo(TCustomRVData*) { }

TCustomRVItemInfo::~TCustomRVItemInfo() = default;

int TCustomRVItemInfo::GetMinWidth(const TRVScreenAndDevice* sad, qv::Canvas*, TCustomRVData*)
{
    return sad ? ScreenToDeviceX(20, sad) : 20;
}

// Defaults of the item kinds: 1, 2, 12 and everything above 12 are true, the rest and negative
// numbers false. Property 0 decides in SetBR whether an item may follow a line break; full-line
// items override it to true.
bool TCustomRVItemInfo::GetBoolValue(int prop) const
{
    switch (prop) {
    case 1:
    case 2:
    case 12: return true;
    case 0:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11: return false;
    default: return prop > 12;
    }
}

// CanSplitFirst asks for property 1 here, so a kind that answers false to it is not split across
// pages.
bool TCustomRVItemInfo::GetBoolValueEx(int prop, const TRVStyle*) const { return prop == 1; }

void TCustomRVItemInfo::PaintFullWidth(int, int, int, qv::Canvas&, TRVItemDrawStates, const TRVStyle&,
    const qv::TRect&, int, int)
{
}

void TCustomRVItemInfo::Paint(int, int, qv::Canvas&, TRVItemDrawStates, const TRVStyle&, TRVDrawLineInfo&) { }

bool TCustomRVItemInfo::PrintToBitmap(qv::Bitmap&, bool, TCustomRVData&, TRVDrawLineInfo&, int, TRVColorMode)
{
    return false;
}

void TCustomRVItemInfo::Print(qv::Canvas&, int, int, int, bool, bool, const TRVScreenAndDevice&, TCustomRVData&,
    TRVDrawLineInfo&, int, TRVColorMode)
{
}

int TCustomRVItemInfo::GetImageWidth(const TRVStyle*) { return 0; }
int TCustomRVItemInfo::GetImageHeight(const TRVStyle*) { return 0; }

std::unique_ptr<TRVDrawLineInfo> TCustomRVItemInfo::CreatePrintingDrawItem(TCustomRVData*, const TRVScreenAndDevice&)
{
    return std::make_unique<TRVDrawLineInfo>();
}

void TCustomRVItemInfo::Inserting(TCustomRVData* rvData, std::string& text, bool)
{
    if (rvData)
        rvData->DoItemAction(rviaInserting, this, text, rvData);
}

void TCustomRVItemInfo::Inserted(TCustomRVData* rvData, int)
{
    if (!rvData)
        return;
    UpdateAnimator(rvData);
    std::string empty;
    rvData->DoItemAction(rviaInserted, this, empty, rvData);
}

int TCustomRVItemInfo::AdjustToDocWidth(int, TRVDrawLineInfo&, const TRVScreenAndDevice*, qv::Canvas&,
    TCustomRVData&, bool, int& extra, bool, bool)
{
    extra = 0;
    return 1;
}

// Must agree with the number of lines SaveRVFExtraProperties writes; a derived class that adds a
// property has to extend both, as TRVNonTextItemInfo does.
int TCustomRVItemInfo::GetRVFExtraPropertyCount() const { return Hint.empty() ? 0 : 1; }

void TCustomRVItemInfo::SaveRVFExtraProperties(TStream& stream) const
{
    if (!Hint.empty())
        RVFWriteExtraStrProperty(stream, rvespHint, Hint);
}

// Copies neither the tag, the checkpoint nor the misspelling marks; CloneItem adds the first two
// itself.
void TCustomRVItemInfo::AssignProperties(const TCustomRVItemInfo& source)
{
    ParaNo = source.ParaNo;
    ItemOptions = source.ItemOptions;
    Hint = source.Hint;
    // StyleNo also identifies the item kind, so it is taken over only between objects of the same
    // class. Otherwise an item would carry the number of another kind.
    if (typeid(*this) == typeid(source))
        StyleNo = source.StyleNo;
}

void TCustomRVItemInfo::SaveToHTML(TStream&, TCustomRVData&, int, const std::string&, const TRVHTMLSaveContext&) { }

// The target is UTF-8 when the save options ask for it, else the page's code page; codePage
// describes the incoming html.
std::string TRVHTMLSaveContext::PageText(unsigned codePage, std::string_view html, bool css) const
{
    return AnsiHTMLToPage(codePage, html, (SaveOptions & rvsoUTF8) ? rvHTMLPageUTF8 : PageCodePage, css);
}

std::string TCustomRVItemInfo::AsText(int, TCustomRVData*, const std::string&, bool, bool) { return {}; }

bool TCustomRVItemInfo::ReadRVFHeaderTail(std::string_view&, TCustomRVData*) { return true; }

bool TCustomRVItemInfo::ReadRVFLine(const std::string& line, TCustomRVData*, int, int, int, std::string&,
    TRVFReadLineState&)
{
    // Each line is tried as a "name=value" property; one without "=" is ignored and still counts
    // as read.
    ReadRVFExtraProperty(line);
    return true;
}

void TCustomRVItemInfo::SaveRVF(TStream&, TCustomRVData&, int, int, const std::string&, bool) { }

void TCustomRVItemInfo::SaveRTF(TStream&, TCustomRVData&, int, const TRVRTFSaveContext&) { }

qv::ObjectRef TCustomRVItemInfo::ReflectionObject() { return {}; }

void TCustomRVItemInfo::MovingToUndoList(int itemNo, TCustomRVData* rvData, void*)
{
    if (rvData) {
        std::string text = rvData->GetItemTextRaw(itemNo);
        rvData->DoItemAction(rviaMovingToUndoList, this, text, rvData);
    }
    // Offset 0 drops every mark and the spell-checked state, with or without rvData, so the item
    // enters the undo list without them.
    ClearWordPainters(0);
}

bool TCustomRVItemInfo::MouseMove(int, int, int, int itemNo, TCustomRVData* rvData)
{
    if (rvData && (rvData->GetOptions() & rvoShowItemHints)) {
        // GetItemHint works on a copy, so a hint supplied for this one display does not replace
        // the stored one.
        std::string hint = Hint;
        rvData->GetAbsoluteRootData()->GetItemHint(rvData, itemNo, hint);
        rvData->ShowItemHint(hint);
    }
    return false;
}

void TCustomRVItemInfo::ApplyStyleConversion(TCustomRVData*, int, int userData)
{
    ApplyStyleConversionToSubRVDatas(userData, false, 3);
}

TCursor TCustomRVItemInfo::GetHypertextCursor(const TRVStyle* rvStyle) const
{
    return rvStyle ? rvStyle->JumpCursor : crJump;
}

// First half of removing unused styles: each item marks its paragraph style, and UpdateStyles
// later translates the number through the same marks. All items have to be marked before any is
// renumbered.
void TCustomRVItemInfo::MarkStylesInUse(TRVDeleteUnusedStylesData& data)
{
    TRVDeleteUnusedStylesData::Mark(data.ParaStyleMarks, ParaNo);
}

void TCustomRVItemInfo::UpdateStyles(TRVDeleteUnusedStylesData& data)
{
    if (data.CleanParaStyles)
        ParaNo = TRVDeleteUnusedStylesData::Renumbered(data.ParaStyleMarks, ParaNo);
}

TCustomRVData* TCustomRVItemInfo::GetSubRVData(std::unique_ptr<TRVStoreSubRVData>& storeState, TRVSubRVDataPos)
{
    // Clears any state the caller still holds, so that a null result does not come with the state
    // of an earlier item.
    storeState.reset();
    return nullptr;
}

bool TCustomRVItemInfo::SetExtraIntProperty(int, int) { return false; }
bool TCustomRVItemInfo::GetExtraIntProperty(int, int&) const { return false; }

// False tells the caller that this class does not know the property. Derived classes handle their
// own numbers first and pass the rest down.
bool TCustomRVItemInfo::SetExtraStrProperty(int prop, const std::string& value)
{
    if (prop != rvespHint)
        return false;
    Hint = value;
    return true;
}

bool TCustomRVItemInfo::GetExtraStrProperty(int prop, std::string& value) const
{
    if (prop != rvespHint)
        return false;
    value = Hint;
    return true;
}

// An item that continues the previous one's paragraph line can have neither a page break nor a
// line break before it, so setting this option clears both. Clearing it restores neither.
void TCustomRVItemInfo::SetSameAsPrev(bool value)
{
    if (value)
        ItemOptions = (ItemOptions | rvioSameAsPrev) & ~(rvioPageBreakBefore | rvioBR);
    else
        ItemOptions &= ~rvioSameAsPrev;
}

void TCustomRVItemInfo::SetBR(bool value)
{
    // For a kind whose property 0 is true, asking for a line break clears the option instead of
    // setting it.
    if (!value || GetBoolValue(0))
        ItemOptions &= ~rvioBR;
    else
        ItemOptions = (ItemOptions & ~rvioSameAsPrev) | rvioBR;
}

void TCustomRVItemInfo::SetPageBreakBefore(bool value)
{
    // Starting a page excludes both continuing the previous item and a plain line break.
    if (value)
        ItemOptions = (ItemOptions | rvioPageBreakBefore) & ~(rvioSameAsPrev | rvioBR);
    else
        ItemOptions &= ~rvioPageBreakBefore;
}

int TCustomRVItemInfo::GetActualStyleNo(const TRVStyle* rvStyle) const
{
    // INT_MAX stands for "the paragraph's default text style". It resolves through the paragraph
    // style's DefStyleNo, so 5 there gives 5. A negative DefStyleNo, a missing style sheet or a
    // ParaNo out of range gives 0.
    if (StyleNo != INT_MAX)
        return StyleNo;
    if (!rvStyle || ParaNo < 0 || ParaNo >= rvStyle->ParaStyles().Count())
        return 0;
    const int def = rvStyle->ParaStyles()[ParaNo].DefStyleNo;
    return def < 0 ? 0 : def;
}

// Splits the line at its first "=" and looks the key up among the integer names, then the string
// names; what is left goes to SetExtraCustomProperty. The setters' results are ignored, so a
// property this kind lacks is dropped without stopping the load.
void TCustomRVItemInfo::ReadRVFExtraProperty(std::string_view line)
{
    const size_t eq = line.find('=');
    if (eq == std::string_view::npos)
        return;
    const std::string key(line.substr(0, eq));
    const std::string value = RVFDecodeLineBreaks(line.substr(eq + 1));
    if (const int prop = ExtraIntPropertyFromName(key)) {
        int number = 0;
        std::string_view cursor(value);
        // The whole value must be one integer: "12" gives 12, but "12px" leaves text after the
        // number and gives 0. The property is set in both cases.
        if (!RVFReadInteger(cursor, number) || !cursor.empty())
            number = 0;
        SetExtraIntProperty(prop, number);
    } else if (const int prop = ExtraStrPropertyFromName(key))
        SetExtraStrProperty(prop, value);
    else
        SetExtraCustomProperty(key, value);
}

TRVItemOptions TCustomRVItemInfo::RVFItemOptions(bool forceSameAsPrev) const
{
    // Only the low four bits go into the file; the higher option bits stay in memory. The forced
    // form applies the rule of SetSameAsPrev to a copy, leaving the item unchanged.
    TRVItemOptions options = ItemOptions & 0x0F;
    if (forceSameAsPrev)
        options = (options | rvioSameAsPrev) & ~(rvioPageBreakBefore | rvioBR);
    return options;
}

// Writes the fields on one line in this order: style number, line count, paragraph, options, read
// mode, tag, and the tail that each kind supplies. The order is part of the file format, so a
// reader depends on it.
void TCustomRVItemInfo::WriteRVFHeader(TStream& stream, TCustomRVData& rvData, int lineCount, int paraNo,
    bool forceSameAsPrev, int readMode) const
{
    const bool useNames = rvData.GetRVFOptions() & rvfoUseStyleNames;
    // A paragraph of -1 marks an item that continues the previous one. It goes together with the
    // same-as-previous bit that RVFItemOptions forces below.
    const std::string para = forceSameAsPrev ? std::string("-1")
                                             : RVFParaStyleNoToStr(rvData.GetRVStyle(), useNames, paraNo);
    RVFWriteLine(stream, std::to_string(StyleNo) + " " + std::to_string(lineCount) + " " + para + " "
            + std::to_string(RVFItemOptions(forceSameAsPrev)) + " " + std::to_string(readMode) + " "
            + RVFTagToStr(rvData.TagsArePChars(), Tag) + " " + GetRVFHeaderTail(&rvData));
}

// --- misspelling marks ---------------------------------------------------------------------------------

void TCustomRVItemInfo::DropEmptyPainters()
{
    // Keeps the rule that an item without marks has no list: each method that deletes marks ends
    // by calling this, and the others treat a null list as no marks.
    if (WordPainters && WordPainters->Count() == 0)
        WordPainters.reset();
}

// start is a 1-based character position and length counts characters, not bytes, even in a Unicode
// item. The list is created with the first mark; overlaps are not checked.
void TCustomRVItemInfo::AddMisspelling(int start, int length)
{
    if (!WordPainters)
        WordPainters = std::make_unique<TRVWordPainterList>();
    WordPainters->Add(std::make_unique<TRVWordMisspellPainter>(start, length));
}

void TCustomRVItemInfo::ClearMisspellings()
{
    // Reset before the early return, so an item without marks also counts as unchecked afterwards.
    ItemState &= ~rvisSpellChecked;
    if (!WordPainters)
        return;
    // Runs backwards because Delete shifts the entries behind i. Painters of other classes stay in
    // the list.
    for (int i = WordPainters->Count() - 1; i >= 0; --i)
        if (dynamic_cast<TRVWordMisspellPainter*>(WordPainters->Get(i)))
            WordPainters->Delete(i);
    DropEmptyPainters();
}

// Drops the marks that reach past offset and keeps those that end before it. A mark at 3 with
// length 4 covers 3 to 6: offset 6 removes it, offset 7 leaves it. An offset of 1 or less empties
// the list at once.
void TCustomRVItemInfo::ClearWordPainters(int offset)
{
    ItemState &= ~rvisSpellChecked;
    if (!WordPainters)
        return;
    if (offset <= 1)
        WordPainters->Clear();
    else
        for (int i = WordPainters->Count() - 1; i >= 0; --i) {
            const TRVWordPainter* p = WordPainters->Get(i);
            if (offset < p->StartOffset + p->Length)
                WordPainters->Delete(i);
        }
    DropEmptyPainters();
}

// Adjusts the marks for ch inserted at the 1-based offset. A letter touching a marked word changes
// the word, so its mark goes; a delimiter removes a mark only when it falls inside. Marks further
// on move right by one, earlier ones stay. Without rvData every character counts as a letter.
bool TCustomRVItemInfo::UpdateMisspellingsOnInsert(int offset, const std::string& text, char16_t ch,
    TCustomRVData* rvData)
{
    const bool delim = rvData ? rvData->IsDelimiterW(ch) : false;
    // For a mark at 5 with length 3, a letter at 5 or 8 touches the word and removes the mark. A
    // delimiter at 5 moves the mark to 6, and one at 8 leaves it alone.
    const int ext = delim ? 0 : 1;
    int reach = ext;
    if (!delim) {
        // The character before the insertion point, in the item's own units.
        const int before = std::max(offset - 1, 1);
        char16_t prev = 0;
        if (IsUnicode()) {
            // Raw Unicode keeps two bytes per character, low byte first, so character n lies in
            // bytes 2n - 2 and 2n - 1. The size test leaves prev at 0 when the text is too short.
            if (static_cast<size_t>(before) * 2 <= text.size())
                prev = static_cast<unsigned char>(text[2 * before - 2])
                    | (static_cast<unsigned char>(text[2 * before - 1]) << 8);
        } else if (static_cast<size_t>(before) <= text.size())
            prev = static_cast<unsigned char>(text[before - 1]);
        // After an apostrophe the new letter may continue the word before it. With "don" marked at
        // 1 and an apostrophe at 4, a letter at 5 passes the test 5 < 1 + 3 + 2, and the mark is
        // removed; a reach of 1 would miss it.
        if (prev == 0x27 || prev == 0x92)
            reach = 2;
    }
    bool removed = false;
    if (WordPainters)
        for (int i = WordPainters->Count() - 1; i >= 0; --i) {
            TRVWordPainter* p = WordPainters->Get(i);
            if (offset < p->StartOffset + p->Length + reach) {
                if (p->StartOffset < offset + ext) {
                    WordPainters->Delete(i);
                    removed = true;
                } else
                    ++p->StartOffset;
            }
        }
    DropEmptyPainters();
    // A delimiter reports true even when no mark was removed, since it can split a word that had
    // no mark.
    return delim || removed;
}

bool TCustomRVItemInfo::UpdateMisspellingsOnDelete(int offset, int count)
{
    bool removed = false;
    if (WordPainters)
        for (int i = WordPainters->Count() - 1; i >= 0; --i) {
            TRVWordPainter* p = WordPainters->Get(i);
            if (p->StartOffset + p->Length + 1 > offset + count - 1) {
                // A mark starting more than one character past offset moves left: deleting 2
                // characters at 3 takes it from 10 to 8. Deleting the character at 9, next to that
                // mark, removes it instead, because the word may have grown together with its
                // neighbour.
                if (p->StartOffset > offset + 1)
                    p->StartOffset -= count;
                else {
                    WordPainters->Delete(i);
                    removed = true;
                }
            }
        }
    DropEmptyPainters();
    return removed;
}

// Both ends count, unlike in IsMisspelledAt: a mark at 5 with length 3 is found for offsets 5 to
// 8, so a caret right behind the word still hits it. start and length keep their old values when
// the result is false.
bool TCustomRVItemInfo::GetMisspellingAt(int offset, int& start, int& length) const
{
    if (WordPainters)
        for (int i = WordPainters->Count() - 1; i >= 0; --i) {
            const TRVWordPainter* p = WordPainters->Get(i);
            if (dynamic_cast<const TRVWordMisspellPainter*>(p) && p->StartOffset <= offset
                && offset <= p->StartOffset + p->Length) {
                start = p->StartOffset;
                length = p->Length;
                return true;
            }
        }
    return false;
}

bool TCustomRVItemInfo::IsMisspelledAt(int offset) const
{
    if (WordPainters)
        for (int i = 0; i < WordPainters->Count(); ++i) {
            const TRVWordPainter* p = WordPainters->Get(i);
            // Tests a character rather than a caret position: for a mark at 5 with length 3 the
            // offsets 5 to 7 match.
            if (dynamic_cast<const TRVWordMisspellPainter*>(p) && p->StartOffset <= offset
                && offset < p->StartOffset + p->Length)
                return true;
        }
    return false;
}

// word must have the same encoding as text, since bytes are compared: raw Unicode for a Unicode
// item, 8-bit otherwise. The comparison is exact, so another capitalisation keeps its mark.
bool TCustomRVItemInfo::RemoveMisspellingsOfWord(const std::string& text, const std::string& word)
{
    bool removed = false;
    if (WordPainters)
        for (int i = WordPainters->Count() - 1; i >= 0; --i) {
            const TRVWordPainter* p = WordPainters->Get(i);
            if (!dynamic_cast<const TRVWordMisspellPainter*>(p))
                continue;
            const int unit = IsUnicode() ? 2 : 1;
            // Turns the 1-based character range into bytes: a mark at 4 with length 3 in a Unicode
            // item starts at byte 6 and is 6 bytes long.
            const size_t from = static_cast<size_t>(std::max(p->StartOffset - 1, 0)) * unit;
            const size_t length = static_cast<size_t>(std::max(p->Length, 0)) * unit;
            // The first test has to come first, because compare throws for a start beyond the end.
            // compare also shortens a range that runs past the end, so the last test rejects a
            // mark the text no longer fully covers.
            if (from <= text.size() && text.compare(from, length, word) == 0 && length == word.size()
                && from + length <= text.size()) {
                WordPainters->Delete(i);
                removed = true;
            }
        }
    DropEmptyPainters();
    return removed;
}

// --- non-text and full-line items ------------------------------------------------------------------------

int TRVNonTextItemInfo::GetRVFExtraPropertyCount() const
{
    return TCustomRVItemInfo::GetRVFExtraPropertyCount() + (Unremovable ? 1 : 0);
}

void TRVNonTextItemInfo::SaveRVFExtraProperties(TStream& stream) const
{
    // The inherited lines come first, and the property is written only when set, matching
    // GetRVFExtraPropertyCount.
    TCustomRVItemInfo::SaveRVFExtraProperties(stream);
    if (Unremovable)
        RVFWriteExtraIntProperty(stream, rvepDeleteProtect, 1);
}

void TRVNonTextItemInfo::AssignProperties(const TCustomRVItemInfo& source)
{
    // The source may be a text item, which has no such flag; this item then keeps its own value.
    if (auto* nonText = dynamic_cast<const TRVNonTextItemInfo*>(&source))
        Unremovable = nonText->Unremovable;
    TCustomRVItemInfo::AssignProperties(source);
}

bool TRVNonTextItemInfo::SetExtraIntProperty(int prop, int value)
{
    if (prop == rvepDeleteProtect) {
        Unremovable = value != 0;
        return true;
    }
    return TCustomRVItemInfo::SetExtraIntProperty(prop, value);
}

bool TRVNonTextItemInfo::GetExtraIntProperty(int prop, int& value) const
{
    if (prop == rvepDeleteProtect) {
        value = Unremovable ? 1 : 0;
        return true;
    }
    return TCustomRVItemInfo::GetExtraIntProperty(prop, value);
}

bool TRVFullLineItemInfo::GetBoolValue(int prop) const
{
    // Property 0 being true is what makes SetBR refuse a line break for these items.
    return prop == 0 ? true : TRVNonTextItemInfo::GetBoolValue(prop);
}

// --- page splitting ------------------------------------------------------------------------------------

bool TRVMultiImagePrintInfo::InitSplit(const TRVScreenAndDevice& sad)
{
    // Starts the part list with one part that holds the whole picture; SplitAt then divides the
    // last part again and again. A MinHeightOnPage of 0 means that the picture must stay in one
    // piece.
    if (!Item || Item->MinHeightOnPage == 0)
        return false;
    auto part = std::make_unique<TRVImagePrintPart>();
    part->SliceTop = 0;
    part->SliceHeight = Item->GetImageHeight(nullptr);
    // Slices are measured in the picture's own screen pixels, Height in device pixels with the
    // border above and below. A slice of 300 with a border of 5 gives 310, or 620 at twice the
    // screen's resolution.
    part->Height = ScreenToDeviceY(2 * Item->GetBorderHeight() + part->SliceHeight, &sad);
    PartsList.Add(std::move(part));
    return true;
}

// Tells whether y device pixels are enough room to start the picture on this page. The room must
// hold both borders and the minimum slice.
bool TRVMultiImagePrintInfo::CanSplitFirst(int y, const TRVScreenAndDevice& sad, bool, bool, bool)
{
    if (!Item)
        return false;
    const int screenY = DeviceToScreenY(y, &sad);
    const int border = Item->GetBorderHeight();
    const int minHeight = Item->MinHeightOnPage;
    if (screenY <= 0 || !Item->GetBoolValueEx(1, nullptr) || minHeight <= 0 || screenY < 2 * border + minHeight)
        return false;
    const int imageHeight = Item->GetImageHeight(nullptr);
    // With height 300, border 5 and minimum 50, a room of 200 leaves 100 for the next page and is
    // accepted. A room of 280 would leave 20 and is refused, while 320 holds the whole picture of
    // 310 and is accepted by the last test.
    if (imageHeight - screenY >= minHeight)
        return true;
    return !(imageHeight + 2 * border >= screenY);
}

// Cuts the last part so that it fills y device pixels and appends the remainder as a new part.
// Each part has its own border, so both borders are taken off the room. When it returns false the
// list is unchanged.
bool TRVMultiImagePrintInfo::SplitAt(int y, const TRVScreenAndDevice& sad, bool, int&,
    std::unique_ptr<TRVFootnoteRefList>&, bool)
{
    if (!Item || Item->MinHeightOnPage <= 0)
        return false;
    // InitSplit must have succeeded first, since it supplies the part to cut.
    if (PartsList.Count() == 0)
        throw EZozaRizaError("Internal printing error");
    auto* last = static_cast<TRVImagePrintPart*>(PartsList.Get(PartsList.Count() - 1));
    const int minHeight = Item->MinHeightOnPage;
    if (minHeight >= last->SliceHeight)
        return false;
    const int border = Item->GetBorderHeight();
    const int screenY = DeviceToScreenY(y, &sad) - 2 * border;
    // Both halves must reach the minimum. With slice 300, border 5, minimum 50 and room 200 in
    // screen pixels, 190 stay here and the next part starts at 190 with height 110.
    if (last->SliceHeight - screenY < minHeight || screenY < minHeight)
        return false;
    auto next = std::make_unique<TRVImagePrintPart>();
    // The remainder is computed before the last part is shortened, because it needs the old
    // SliceHeight.
    next->SliceTop = last->SliceTop + screenY;
    next->SliceHeight = last->SliceHeight - screenY;
    next->Height = ScreenToDeviceY(2 * border + next->SliceHeight, &sad);
    last->SliceHeight = screenY;
    last->Height = ScreenToDeviceY(2 * border + screenY, &sad);
    PartsList.Add(std::move(next));
    return true;
}

// --- the registry ----------------------------------------------------------------------------------------

namespace {

struct RegistryEntry {
    int StyleNo;
    TRVItemKindFactory Factory;
};

std::vector<RegistryEntry>& Registry()
{
    // A local static is built on first use, so a kind can be registered from another file's static
    // initialiser, whatever the order of initialisation. The same holds for the mutex.
    static std::vector<RegistryEntry> registry;
    return registry;
}

std::mutex& RegistryMutex()
{
    static std::mutex mutex;
    return mutex;
}

} // namespace

// Can be replaced to create another class for every text item. It must return an object, because
// CreateItemOfKind uses the result without a null test.
TRVTextItemFactory TextItemClass = [](TCustomRVData* rvData) -> std::unique_ptr<TCustomRVItemInfo> {
    return std::make_unique<TRVTextItemInfo>(rvData);
};

void RegisterItemKind(int styleNo, TRVItemKindFactory factory)
{
    std::lock_guard lock(RegistryMutex());
    // Numbers from -9 up are reserved: 0 and above are text styles, and the built-in kinds are
    // created without the registry.
    if (styleNo >= -9)
        throw EZozaRizaError("Can't register ZozaRiza item type - this StyleNo is already registered");
    for (const RegistryEntry& entry : Registry())
        if (entry.StyleNo == styleNo) {
            // Registering the same factory again is harmless; a second factory for a taken number
            // is an error, since the lookup would find just the first.
            if (entry.Factory == factory)
                return;
            throw EZozaRizaError("Can't register ZozaRiza item type - this StyleNo is already registered");
        }
    Registry().push_back(RegistryEntry{styleNo, factory});
}

// Returns null for a number without a factory, so callers reading a document must test the result.
std::unique_ptr<TCustomRVItemInfo> CreateItemOfKind(int styleNo, TCustomRVData* rvData)
{
    std::unique_ptr<TCustomRVItemInfo> item;
    if (styleNo >= 0)
        item = TextItemClass(rvData);
    else
        switch (styleNo) {
        case rvsBreak: item = std::make_unique<TRVBreakItemInfo>(rvData); break;
        case rvsPicture: item = std::make_unique<TRVGraphicItemInfo>(rvData); break;
        case rvsHotspot: item = std::make_unique<TRVHotspotItemInfo>(rvData); break;
        case rvsComponent: item = std::make_unique<TRVControlItemInfo>(rvData); break;
        case rvsBullet: item = std::make_unique<TRVBulletItemInfo>(rvData); break;
        case rvsHotPicture: item = std::make_unique<TRVHotGraphicItemInfo>(rvData); break;
        case rvsListMarker: item = std::make_unique<TRVMarkerItemInfo>(rvData); break;
        case rvsTab: item = std::make_unique<TRVTabItemInfo>(rvData); break;
        default: {
            static std::once_flag coreKinds;
            // The core kinds are registered once, at the first request for a number outside the
            // cases above. This has to precede the lock below, because RegisterItemKind takes the
            // same non-recursive mutex.
            std::call_once(coreKinds, RegisterCoreItemKinds);
            TRVItemKindFactory factory = nullptr;
            {
                // The lock covers the lookup alone. The factory runs after its release, so it may
                // create or register kinds itself without a deadlock.
                std::lock_guard lock(RegistryMutex());
                for (const RegistryEntry& entry : Registry())
                    if (entry.StyleNo == styleNo) {
                        factory = entry.Factory;
                        break;
                    }
            }
            if (!factory)
                return nullptr;
            item = factory(rvData);
        }
        }
    // Set after construction, so an item's constructor cannot rely on its StyleNo.
    item->StyleNo = styleNo;
    return item;
}

std::unique_ptr<TCustomRVItemInfo> CloneItem(const TCustomRVItemInfo& source, TCustomRVData* rvData,
    bool copyCheckpoint)
{
    std::unique_ptr<TCustomRVItemInfo> item = source.NewInstance(rvData);
    // Set explicitly because AssignProperties copies the number only between equal classes.
    item->StyleNo = source.StyleNo;
    item->AssignProperties(source);
    // Without rvData the tag mode is unknown and tags are copied as integer tags.
    const bool pchars = rvData && rvData->TagsArePChars();
    if (copyCheckpoint && source.Checkpoint)
        item->Checkpoint = CloneCheckpoint(*source.Checkpoint, pchars);
    item->Tag = CopyTag(source.Tag, pchars);
    return item;
}
