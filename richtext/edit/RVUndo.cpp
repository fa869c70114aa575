// Undo records and the actions and lists that hold them: how each record reverses its change,
// how an action is performed and the document reformatted once, how typed characters coalesce
// into one record and come back one at a time.
#include "richtext/edit/RVUndo.h"

#include "richtext/core/RVClasses.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVERVData.h"

#include <algorithm>
#include <exception>
#include <utility>

namespace {

// Stored text counts characters in bytes, or in UTF-16 units of two bytes.
int UnitSize(bool unicode) { return unicode ? 2 : 1; }

int Units(const std::string& text, bool unicode) { return static_cast<int>(text.size()) / UnitSize(unicode); }

char16_t UnitAt(const std::string& text, size_t unit)
{
    return static_cast<char16_t>(static_cast<unsigned char>(text[2 * unit])
        | (static_cast<unsigned char>(text[2 * unit + 1]) << 8));
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The number of units of the character that ends at unit `end` (exclusive) of stored text, not
// reaching below unit `floor`: 2 for a surrogate pair, else 1.
int LastCharacterUnits(const std::string& text, bool unicode, int floor, int end)
{
    if (!unicode || end - floor < 2)
        return 1;
    return IsLowSurrogate(UnitAt(text, end - 1)) && IsHighSurrogate(UnitAt(text, end - 2)) ? 2 : 1;
}

int ParaWidth(TRVEditRVData& rvData, int itemNo) { return rvData.CalculateParaMinWidthOnFormatCanvas(itemNo); }

int ItemMinWidth(TRVEditRVData& rvData, TCustomRVItemInfo& item)
{
    return item.GetMinWidth(nullptr, rvData.GetFormatCanvas(), &rvData);
}

// Formats the whole document, keeping the view where it is.
void FormatWhole(TRVEditRVData& rvData) { rvData.Format(true, true, false, 0, nullptr, false, false, false); }

// While the records of an action are performed, the list markers they take out of the document
// and put back wait to leave and join their numbering lists, which happens in one pass at
// Finish: one by one, each marker renumbered every marker after it (an action of Bullets over a
// long selection took and gave back a marker in every paragraph).
class MarkerChangesJoined {
public:
    explicit MarkerChangesJoined(TRVEditRVData& rvData)
        : m_data(rvData)
        , m_joinLater(std::exchange(rvData.MarkersJoinLater, true))
        , m_leaveHoles(std::exchange(rvData.MarkersLeaveHoles, true))
        , m_waited(rvData.MarkersWaited)
    {
    }
    ~MarkerChangesJoined()
    {
        try {
            Finish();
        } catch (...) {
        }
    }
    MarkerChangesJoined(const MarkerChangesJoined&) = delete;
    MarkerChangesJoined& operator=(const MarkerChangesJoined&) = delete;

    void Finish()
    {
        if (m_finished)
            return;
        m_finished = true;
        m_data.MarkersJoinLater = m_joinLater;
        m_data.MarkersLeaveHoles = m_leaveHoles;
        // Asking for the list closes the holes.
        m_data.GetMarkers(false);
        if (!m_joinLater && m_data.MarkersWaited != m_waited)
            m_data.JoinWaitingMarkers();
    }

private:
    TRVEditRVData& m_data;
    bool m_joinLater;
    bool m_leaveHoles;
    int m_waited;
    bool m_finished = false;
};

} // namespace

// --- records -------------------------------------------------------------------------------------

TCustomRVData* TRVUndoInfo::GetRVData() const { return List ? List->RVData : nullptr; }

bool WidthsNeedFullReformat(const TRVEditRVData& rvData, int oldWidth, int newWidth)
{
    return newWidth != oldWidth && (oldWidth >= rvData.DocumentWidth || rvData.DocumentWidth < newWidth);
}

bool WidthChangeNeedsFullReformat(TRVEditRVData& rvData, int itemNo, int oldWidth)
{
    return WidthsNeedFullReformat(rvData, oldWidth, ParaWidth(rvData, itemNo));
}

void TRVUndoItemNoInfo::GetAffectedRange(int& firstItemNo, int& lastItemNo, TRVEditRVData&)
{
    if (ItemNo < 0)
        return;
    firstItemNo = ItemNo;
    lastItemNo = LastAffectedItemNo == -1 ? ItemNo : LastAffectedItemNo;
}

TRVUndoReformateRange::TRVUndoReformateRange(int firstItemNo, int lastItemNo, bool formatRoot)
    : TRVUndoItemNoInfo(rvurkReformatRange, firstItemNo)
    , FormatRoot(formatRoot)
{
    LastAffectedItemNo = lastItemNo;
}

void TRVUndoReformateRange::Undo(TRVEditRVData& rvData)
{
    rvData.RecordReformatRange(ItemNo, LastAffectedItemNo, FormatRoot);
}

TRVUndoResizeInfo::TRVUndoResizeInfo(int itemNo, int width, int height)
    : TRVUndoItemNoInfo(rvurkModifyItem, itemNo)
    , ControlWidth(width)
    , ControlHeight(height)
{
}

bool TRVUndoResizeInfo::RequiresFullReformatAfter(TRVEditRVData& rvData)
{
    return WidthChangeNeedsFullReformat(rvData, ItemNo, OldWidth);
}

void TRVUndoResizeInfo::Undo(TRVEditRVData& rvData)
{
    OldWidth = ParaWidth(rvData, ItemNo);
    rvData.UndoableResizeControl(ItemNo, ControlWidth, ControlHeight, false);
}

TRVUndoChangeTextInfo::TRVUndoChangeTextInfo(int itemNo, std::string oldText)
    : TRVUndoStringInfo(rvurkChangeText, itemNo, std::move(oldText))
{
}

bool TRVUndoChangeTextInfo::RequiresFullReformatAfter(TRVEditRVData& rvData)
{
    return WidthChangeNeedsFullReformat(rvData, ItemNo, OldWidth);
}

void TRVUndoChangeTextInfo::Undo(TRVEditRVData& rvData)
{
    OldWidth = ParaWidth(rvData, ItemNo);
    rvData.UndoableChangeText(ItemNo, Text);
}

TRVUndoDeleteSubstringInfo::TRVUndoDeleteSubstringInfo(int itemNo, int position, std::string removed)
    : TRVUndoSubStringInfo(rvurkDeleteSubstring, itemNo, position, std::move(removed))
{
}

bool TRVUndoDeleteSubstringInfo::RequiresFullReformatAfter(TRVEditRVData& rvData)
{
    return WidthChangeNeedsFullReformat(rvData, ItemNo, OldWidth);
}

void TRVUndoDeleteSubstringInfo::Undo(TRVEditRVData& rvData)
{
    OldWidth = ParaWidth(rvData, ItemNo);
    rvData.UndoableInsertSubstring(ItemNo, Position, Text);
}

TRVRedoTypingInfo::TRVRedoTypingInfo(int itemNo, int position, std::string character, bool unicode)
    : TRVUndoSubStringInfo(rvurkTyping, itemNo, position, std::move(character))
    , Unicode(unicode)
{
}

bool TRVRedoTypingInfo::RequiresFullReformatAfter(TRVEditRVData& rvData)
{
    return WidthChangeNeedsFullReformat(rvData, ItemNo, OldWidth);
}

// Types the last character taken back again. The characters were taken back last typed first
// and appended here, so the last one here is the first of them in the text: it goes in at
// Position minus the units still held, which puts the characters back in typing order.
void TRVRedoTypingInfo::Undo(TRVEditRVData& rvData)
{
    if (Text.empty())
        return;
    if (ItemNo < 0 || ItemNo >= rvData.GetItemCount())
        throw EZozaRizaError("Undo error");
    OldWidth = ParaWidth(rvData, ItemNo);
    const int unitSize = UnitSize(Unicode);
    const int held = Units(Text, Unicode);
    const int units = LastCharacterUnits(Text, Unicode, 0, held);
    const int position = Position - held;
    std::string& stored = rvData.Items().Entries[ItemNo].Text;
    const size_t at = static_cast<size_t>(position - 1) * unitSize;
    if (position < 1 || at > stored.size())
        throw EZozaRizaError("Undo error");
    if (TRVUndoList* list = rvData.GetUndoList())
        for (int u = 0; u < units; ++u)
            list->AddTyping(ItemNo, position + u, Unicode);
    const size_t bytes = static_cast<size_t>(units) * unitSize;
    stored.insert(at, Text, Text.size() - bytes, bytes);
    Text.resize(Text.size() - bytes);
    rvData.ItemsChanged();
}

TRVUndoItemInfo::TRVUndoItemInfo(TRVUndoRecordKind kind, int itemNo, std::string text,
    std::unique_ptr<TCustomRVItemInfo> item)
    : TRVUndoStringInfo(kind, itemNo, std::move(text))
    , Item(std::move(item))
{
}

TRVUndoItemInfo::~TRVUndoItemInfo()
{
    // The handlers told about the item may raise; a record being freed cannot pass that on.
    try {
        FreeUndoItem(std::move(Item), GetRVData());
    } catch (...) {
    }
}

TRVUndoReplaceItemInfo::TRVUndoReplaceItemInfo(int itemNo, std::unique_ptr<TCustomRVItemInfo> oldItem)
    : TRVUndoItemInfo(rvurkModifyItem, itemNo, std::string(), std::move(oldItem))
{
}

void TRVUndoReplaceItemInfo::Undo(TRVEditRVData& rvData)
{
    if (Item)
        rvData.UndoableReplaceItem(ItemNo, std::move(Item));
}

TRVUndoDeleteItemInfo::TRVUndoDeleteItemInfo(int itemNo, std::string text, std::unique_ptr<TCustomRVItemInfo> item)
    : TRVUndoItemInfo(rvurkDeleteItem, itemNo, std::move(text), std::move(item))
{
}

bool TRVUndoDeleteItemInfo::RequiresFullReformatAfter(TRVEditRVData& rvData)
{
    return FullReformat || WidthChangeNeedsFullReformat(rvData, ItemNo, OldWidth);
}

void TRVUndoDeleteItemInfo::Undo(TRVEditRVData& rvData)
{
    if (!Item)
        return;
    // The line the item goes back into, as wide as it is without it: put between a list marker
    // and the item that stayed with the marker, the item makes that line narrower.
    const int neighbour = ItemNo > 0 ? ItemNo - 1 : ItemNo;
    OldWidth = neighbour < rvData.GetItemCount() ? ParaWidth(rvData, neighbour) : 0;
    rvData.UndoableInsertItem(ItemNo, Text, std::move(Item), true, FullReformat);
}

TRVUndoModifyItemInfo::TRVUndoModifyItemInfo(int itemNo, std::string oldText,
    std::unique_ptr<TCustomRVItemInfo> oldItem)
    : TRVUndoItemInfo(rvurkModifyItem, itemNo, std::move(oldText), std::move(oldItem))
{
}

bool TRVUndoModifyItemInfo::RequiresFullReformatBefore(TRVEditRVData& rvData)
{
    if (!Item || ItemNo < 0 || ItemNo >= rvData.GetItemCount())
        return false;
    const int presentItem = ItemMinWidth(rvData, *rvData.GetItem(ItemNo));
    const int keptItem = ItemMinWidth(rvData, *Item);
    if (keptItem == presentItem)
        return false;
    const int para = ParaWidth(rvData, ItemNo);
    return para - presentItem + keptItem > rvData.DocumentWidth || para >= rvData.DocumentWidth;
}

void TRVUndoModifyItemInfo::Undo(TRVEditRVData& rvData)
{
    if (Item)
        rvData.UndoableModifyItem(ItemNo, std::move(Text), std::move(Item));
}

TRVUndoStringItemListInfo::~TRVUndoStringItemListInfo()
{
    TCustomRVData* rvData = GetRVData();
    for (Entry& entry : Items)
        try {
            FreeUndoItem(std::move(entry.Item), rvData);
        } catch (...) {
        }
}

void TRVUndoItemRangeInfo::GetAffectedRange(int& firstItemNo, int& lastItemNo, TRVEditRVData&)
{
    firstItemNo = FirstItemNo;
    lastItemNo = LastItemNo == -1 ? FirstItemNo + static_cast<int>(Items.size()) : LastItemNo;
}

TRVUndoDeleteItemsInfo::TRVUndoDeleteItemsInfo(int firstItemNo)
    : TRVUndoItemRangeInfo(rvurkDeleteItems, firstItemNo)
{
}

bool TRVUndoDeleteItemsInfo::RequiresFullReformatAfter(TRVEditRVData& rvData)
{
    if (FullReformat)
        return true;
    if (EndItemNo < FirstItemNo)
        return false;
    return rvData.GetMinWidthOfItemRange(FirstItemNo, std::min(EndItemNo, rvData.GetItemCount() - 1))
        > rvData.DocumentWidth;
}

void TRVUndoDeleteItemsInfo::Undo(TRVEditRVData& rvData)
{
    const int count = static_cast<int>(Items.size());
    rvData.UndoableInsertItems(FirstItemNo, Items, true, FullReformat);
    EndItemNo = FirstItemNo + count - 1;
    // The items belong to the document again.
    Items.clear();
}

TRVUndoParaListInfo::TRVUndoParaListInfo(int firstItemNo)
    : TRVUndoListInfo(rvurkPara)
    , FirstItemNo(firstItemNo)
{
}

void TRVUndoParaListInfo::GetAffectedRange(int& firstItemNo, int& lastItemNo, TRVEditRVData&)
{
    firstItemNo = FirstItemNo;
    lastItemNo = FirstItemNo + static_cast<int>(List.size());
}

void TRVUndoParaListInfo::Undo(TRVEditRVData& rvData) { rvData.UndoableRestoreParaNos(FirstItemNo, List, FullReformat); }

TRVUndoParaInfo::TRVUndoParaInfo(int itemNo, int count, int paraNo)
    : TRVUndoItemNoInfo(rvurkPara, itemNo)
    , ParaNo(paraNo)
    , Count(count)
{
}

void TRVUndoParaInfo::GetAffectedRange(int& firstItemNo, int& lastItemNo, TRVEditRVData&)
{
    firstItemNo = ItemNo;
    lastItemNo = ItemNo + Count;
}

void TRVUndoParaInfo::Undo(TRVEditRVData& rvData)
{
    rvData.UndoableSetParaNo(ItemNo, ItemNo + Count - 1, FullReformat, ParaNo);
}

TRVUndoStyleNoInfo::TRVUndoStyleNoInfo(int itemNo, int oldStyleNo)
    : TRVUndoItemNoInfo(rvurkStyleNo, itemNo)
    , OldStyleNo(oldStyleNo)
{
}

bool TRVUndoStyleNoInfo::RequiresFullReformatAfter(TRVEditRVData& rvData)
{
    return WidthChangeNeedsFullReformat(rvData, ItemNo, OldWidth);
}

void TRVUndoStyleNoInfo::Undo(TRVEditRVData& rvData)
{
    OldWidth = ParaWidth(rvData, ItemNo);
    rvData.UndoableSetStyleNo(ItemNo, OldStyleNo);
}

void TRVUndoStyleNosInfo::GetAffectedRange(int& firstItemNo, int& lastItemNo, TRVEditRVData&)
{
    if (Entries.empty())
        return;
    firstItemNo = lastItemNo = Entries.front().ItemNo;
    for (const Entry& entry : Entries) {
        firstItemNo = std::min(firstItemNo, entry.ItemNo);
        lastItemNo = std::max(lastItemNo, entry.ItemNo);
    }
}

void TRVUndoStyleNosInfo::Undo(TRVEditRVData& rvData)
{
    FullReformat = false;
    // Each entry leaves the record once it is set back: when one fails, the record keeps it and
    // those before it for the next attempt.
    while (!Entries.empty()) {
        const Entry entry = Entries.back();
        const int oldWidth = ParaWidth(rvData, entry.ItemNo);
        rvData.UndoableSetStyleNo(entry.ItemNo, entry.OldStyleNo);
        Entries.pop_back();
        FullReformat = WidthChangeNeedsFullReformat(rvData, entry.ItemNo, oldWidth) || FullReformat;
    }
}

void TRVUndoAssociatedTextStyleNoInfo::Undo(TRVEditRVData& rvData)
{
    OldWidth = ParaWidth(rvData, ItemNo);
    rvData.UndoableSetAssociatedTextStyleNo(ItemNo, OldStyleNo);
}

TRVUndoNewLineInfo::TRVUndoNewLineInfo(int itemNo, bool oldSameAsPrev, int oldParaNo)
    : TRVUndoItemNoInfo(rvurkNewLine, itemNo)
    , OldSameAsPrev(oldSameAsPrev)
    , OldParaNo(oldParaNo)
{
}

void TRVUndoNewLineInfo::Undo(TRVEditRVData& rvData)
{
    rvData.UndoableNewLine(ItemNo, OldSameAsPrev, FullReformat, OldParaNo);
}

TRVUndoBRInfo::TRVUndoBRInfo(int itemNo, bool oldBR)
    : TRVUndoItemNoInfo(rvurkLineBreak, itemNo)
    , OldBR(oldBR)
{
}

void TRVUndoBRInfo::Undo(TRVEditRVData& rvData)
{
    bool fullReformat = false;
    rvData.UndoableSetBR(ItemNo, OldBR, fullReformat);
}

TRVUndoPageBreakInfo::TRVUndoPageBreakInfo(int itemNo, bool oldPageBreak)
    : TRVUndoItemNoInfo(rvurkPageBreak, itemNo)
    , OldPageBreak(oldPageBreak)
{
}

// The record names the item that had the option, a marker or not.
void TRVUndoPageBreakInfo::Undo(TRVEditRVData& rvData) { rvData.UndoableSetItemPageBreak(ItemNo, OldPageBreak); }

TRVUndoExtraIntProperty::TRVUndoExtraIntProperty(int itemNo, int property, int oldValue)
    : TRVUndoItemNoInfo(rvurkModifyItem, itemNo)
    , OldValue(oldValue)
    , Property(property)
{
}

bool TRVUndoExtraIntProperty::RequiresFullReformatAfter(TRVEditRVData& rvData)
{
    return WidthChangeNeedsFullReformat(rvData, ItemNo, OldWidth);
}

void TRVUndoExtraIntProperty::Undo(TRVEditRVData& rvData)
{
    OldWidth = ParaWidth(rvData, ItemNo);
    rvData.UndoableSetExtraIntProperty(ItemNo, Property, OldValue);
}

TRVUndoExtraStrProperty::TRVUndoExtraStrProperty(int itemNo, int property, std::string oldValue)
    : TRVUndoItemNoInfo(rvurkModifyItem, itemNo)
    , OldValue(std::move(oldValue))
    , Property(property)
{
}

void TRVUndoExtraStrProperty::Undo(TRVEditRVData& rvData)
{
    rvData.UndoableSetExtraStrProperty(ItemNo, Property, OldValue);
}

TRVUndoInsertSubstringInfo::TRVUndoInsertSubstringInfo(int itemNo, int position, int count)
    : TRVUndoItemNoInfo(rvurkInsertSubstring, itemNo)
    , Position(position)
    , Count(count)
{
}

bool TRVUndoInsertSubstringInfo::RequiresFullReformatAfter(TRVEditRVData& rvData)
{
    return WidthChangeNeedsFullReformat(rvData, ItemNo, OldWidth);
}

void TRVUndoInsertSubstringInfo::Undo(TRVEditRVData& rvData)
{
    OldWidth = ParaWidth(rvData, ItemNo);
    rvData.UndoableDeleteSubstring(ItemNo, Position, Count);
}

TRVUndoTypingInfo::TRVUndoTypingInfo(int itemNo, int position, bool unicode)
    : TRVUndoInsertSubstringInfo(itemNo, position, 1)
    , Unicode(unicode)
{
    Kind = rvurkTyping;
}

bool TRVUndoTypingInfo::RequiresFullReformatAfter(TRVEditRVData& rvData)
{
    return WidthChangeNeedsFullReformat(rvData, ItemNo, TypingOldWidth);
}

// Takes back the last character of the run only (both units of a surrogate pair), in the stored
// string itself; the run's action stays on the list until the run is empty.
void TRVUndoTypingInfo::Undo(TRVEditRVData& rvData)
{
    if (Count <= 0)
        return;
    if (ItemNo < 0 || ItemNo >= rvData.GetItemCount())
        throw EZozaRizaError("Undo error");
    TypingOldWidth = ParaWidth(rvData, ItemNo);
    const int unitSize = UnitSize(Unicode);
    std::string& stored = rvData.Items().Entries[ItemNo].Text;
    const int end = Position + Count - 1;
    if (Position < 1 || static_cast<size_t>(end) * unitSize > stored.size())
        throw EZozaRizaError("Undo error");
    const int units = LastCharacterUnits(stored, Unicode, Position - 1, end);
    const size_t at = static_cast<size_t>(end - units) * unitSize;
    const size_t bytes = static_cast<size_t>(units) * unitSize;
    if (TRVUndoList* list = rvData.GetUndoList())
        list->AddRedoTyping(stored.substr(at, bytes), ItemNo, Position + Count);
    stored.erase(at, bytes);
    Count -= units;
    rvData.ItemsChanged();
}

TRVUndoInsertItemsInfo::TRVUndoInsertItemsInfo(int itemNo, int count)
    : TRVUndoItemNoInfo(rvurkInsertItems, itemNo)
    , Count(count)
{
}

bool TRVUndoInsertItemsInfo::RequiresFullReformatBefore(TRVEditRVData& rvData)
{
    const int last = std::min(ItemNo + Count - 1, rvData.GetItemCount() - 1);
    if (ItemNo < 0 || last < ItemNo)
        return false;
    return rvData.GetMinWidthOfItemRange(ItemNo, last) >= rvData.DocumentWidth;
}

void TRVUndoInsertItemsInfo::Undo(TRVEditRVData& rvData)
{
    rvData.UndoableDeleteItems(ItemNo, ItemNo + Count - 1, FullReformat);
}

TRVUndoInsertItemInfo::TRVUndoInsertItemInfo(int itemNo)
    : TRVUndoItemNoInfo(rvurkInsertItem, itemNo)
{
}

bool TRVUndoInsertItemInfo::RequiresFullReformatBefore(TRVEditRVData& rvData)
{
    if (ItemNo < 0 || ItemNo >= rvData.GetItemCount())
        return false;
    return ParaWidth(rvData, ItemNo) >= rvData.DocumentWidth;
}

void TRVUndoInsertItemInfo::Undo(TRVEditRVData& rvData) { rvData.UndoableDeleteItem(ItemNo, FullReformat); }

TRVUndoTagInfo::TRVUndoTagInfo(int itemNo, TRVTag oldTag, bool tagsArePChars)
    : TRVUndoItemNoInfo(rvurkTag, itemNo)
    , OldTag(std::move(oldTag))
    , TagsArePChars(tagsArePChars)
{
}

void TRVUndoTagInfo::Undo(TRVEditRVData& rvData) { rvData.UndoableSetTag(ItemNo, OldTag, false); }

TRVUndoAddCPInfo::TRVUndoAddCPInfo(int itemNo)
    : TRVUndoItemNoInfo(rvurkCheckpoint, itemNo)
{
}

void TRVUndoAddCPInfo::Undo(TRVEditRVData& rvData) { rvData.UndoableDeleteCheckpoint(ItemNo); }

TRVUndoDeleteCPInfo::TRVUndoDeleteCPInfo(int itemNo, std::unique_ptr<TRVCPInfo> checkpoint, bool tagsArePChars)
    : TRVUndoItemNoInfo(rvurkCheckpoint, itemNo)
    , Checkpoint(std::move(checkpoint))
    , TagsArePChars(tagsArePChars)
{
}

// The checkpoint (with its tag) goes with the record.
TRVUndoDeleteCPInfo::~TRVUndoDeleteCPInfo() = default;

void TRVUndoDeleteCPInfo::Undo(TRVEditRVData& rvData)
{
    if (Checkpoint)
        rvData.UndoableAddCheckpoint(ItemNo, std::move(Checkpoint));
}

TRVUndoModifyItemProps::TRVUndoModifyItemProps(int itemNo, qv::ObjectRef subObject)
    : TRVUndoItemNoInfo(rvurkModifyItem, itemNo)
    , SubObject(subObject)
{
}

bool TRVUndoModifyItemProps::RequiresFullReformatBefore(TRVEditRVData& rvData)
{
    if (!AffectsWidth || !AffectsSize)
        return false;
    OldWidth = ParaWidth(rvData, ItemNo);
    return OldWidth >= rvData.DocumentWidth;
}

bool TRVUndoModifyItemProps::RequiresFullReformatAfter(TRVEditRVData& rvData)
{
    if (!AffectsWidth || !AffectsSize)
        return false;
    const int width = ParaWidth(rvData, ItemNo);
    return width != OldWidth && width > rvData.DocumentWidth;
}

TRVUndoModifyItemTerminator::TRVUndoModifyItemTerminator(int itemNo, bool opening)
    : TRVUndoModifyItemProps(itemNo, {})
    , Opening(opening)
{
    AffectsWidth = true;
    AffectsSize = true;
}

std::unique_ptr<TRVUndoModifyItemProps> TRVUndoModifyItemTerminator::NewReverseRecord(int itemNo,
    qv::ObjectRef) const
{
    return std::make_unique<TRVUndoModifyItemTerminator>(itemNo, !Opening);
}

void TRVUndoModifyItemTerminator::Undo(TRVEditRVData& rvData) { rvData.AddModifyItemTerminator(ItemNo, !Opening); }

std::unique_ptr<TRVUndoModifyItemProps> TRVUndoModifyItemIntProperty::NewReverseRecord(int itemNo,
    qv::ObjectRef subObject) const
{
    return std::make_unique<TRVUndoModifyItemIntProperty>(itemNo, subObject);
}

void TRVUndoModifyItemIntProperty::Undo(TRVEditRVData& rvData)
{
    if (TRVUndoModifyItemProps* reverse = rvData.ModifyItemIntProperty(ItemNo, SubObject, this, PropertyName,
            OldValue, AffectsWidth, AffectsSize))
        CompleteReverseRecord(*reverse);
}

std::unique_ptr<TRVUndoModifyItemProps> TRVUndoModifyItemStrProperty::NewReverseRecord(int itemNo,
    qv::ObjectRef subObject) const
{
    return std::make_unique<TRVUndoModifyItemStrProperty>(itemNo, subObject);
}

void TRVUndoModifyItemStrProperty::Undo(TRVEditRVData& rvData)
{
    if (TRVUndoModifyItemProps* reverse = rvData.ModifyItemStrProperty(ItemNo, SubObject, this, PropertyName, OldValue))
        CompleteReverseRecord(*reverse);
}

std::unique_ptr<TRVUndoModifyItemProps> TRVUndoModifyItemIntProperties::NewReverseRecord(int itemNo,
    qv::ObjectRef subObject) const
{
    return std::make_unique<TRVUndoModifyItemIntProperties>(itemNo, subObject);
}

void TRVUndoModifyItemIntProperties::Undo(TRVEditRVData& rvData)
{
    if (TRVUndoModifyItemProps* reverse = rvData.ModifyItemIntProperties(ItemNo, SubObject, this, AffectsWidth,
            AffectsSize, Properties))
        CompleteReverseRecord(*reverse);
}

TRVCompositeUndo::TRVCompositeUndo(int itemNo, bool isRedo, std::unique_ptr<TRVUndoList> list)
    : TRVUndoInfo(rvurkModifyItem)
    , ItemNo(itemNo)
    , IsRedo(isRedo)
    , UndoList(std::move(list))
{
}

TRVCompositeUndo::~TRVCompositeUndo() = default;

void TRVCompositeUndo::GetAffectedRange(int& firstItemNo, int& lastItemNo, TRVEditRVData&)
{
    firstItemNo = ItemNo;
    lastItemNo = ItemNo;
}

// The nested list's last action is performed on the nested list's own document when that is an
// editor's document (the table records perform it on their cell editor instead).
void TRVCompositeUndo::Undo(TRVEditRVData& rvData)
{
    if (!UndoList || UndoList->Count() == 0)
        return;
    auto* target = dynamic_cast<TRVEditRVData*>(UndoList->RVData);
    if (!target)
        target = &rvData;
    if (IsRedo)
        UndoList->Redo(*target);
    else
        UndoList->Undo(*target);
}

// --- actions -------------------------------------------------------------------------------------

void TRVUndoInfos::SetOwnerList(TRVUndoList* list)
{
    for (auto& record : Records)
        record->List = list;
}

bool TRVUndoInfos::IsTyping() const { return Records.size() == 1 && Records[0]->Kind == rvurkTyping; }

bool TRVUndoInfos::IsFinished() const
{
    if (Records.empty())
        return true;
    TRVUndoInfo* first = Records[0].get();
    if (auto* typing = dynamic_cast<TRVUndoTypingInfo*>(first))
        return typing->Count <= 0;
    if (auto* redoTyping = dynamic_cast<TRVRedoTypingInfo*>(first))
        return redoTyping->Text.empty();
    if (auto* composite = dynamic_cast<TRVCompositeUndo*>(first))
        return !composite->UndoList || composite->UndoList->Count() == 0;
    // An ordinary action is performed whole at once.
    return true;
}

void TRVUndoInfos::Perform(TRVEditRVData& rvData, bool reformat)
{
    if (Records.empty())
        return;
    rvData.Deselect(nullptr, true);
    const int count = Count();
    const int itemCount = rvData.GetItemCount();

    // First pass: what the records need and the item range they touch.
    bool anyReformat = false;
    bool rootFormat = false;
    int reportedFirst = itemCount - 1, reportedLast = 0;
    int firstItemNo = itemCount - 1, lastItemNo = 0;
    int countChange = 0;
    for (int i = count - 1; i >= 0; --i) {
        TRVUndoInfo& record = *Records[i];
        anyReformat = anyReformat || record.RequiresReformat();
        rootFormat = rootFormat || record.RequiresRootReformat();
        record.GetAffectedRange(reportedFirst, reportedLast, rvData);
        const int change = record.GetItemCountChange();
        // The range is where the record works, after the records performed before it; the
        // pieces are taken before any of them, where items the earlier records take away (or
        // add) still shift it: it grows by their count either way, so that it still reaches its
        // end.
        int last = reportedLast;
        if (countChange != 0)
            last += countChange > 0 ? countChange : -countChange;
        if (change > 0)
            last += change;
        countChange += change;
        firstItemNo = std::min(firstItemNo, reportedFirst);
        lastItemNo = std::max(lastItemNo, last);
    }
    if (lastItemNo < firstItemNo)
        std::swap(firstItemNo, lastItemNo);
    firstItemNo = std::max(firstItemNo, 0);
    lastItemNo = std::max(lastItemNo, firstItemNo);
    if (lastItemNo + countChange < firstItemNo)
        lastItemNo = firstItemNo - countChange;
    lastItemNo = std::min(lastItemNo, itemCount - 1);
    int firstDrawItemNo = -1, lastDrawItemNo = -1, offs = 0;
    const int drawItemCount = rvData.DrawItems.Count();
    if (drawItemCount > 0 && itemCount > 0) {
        rvData.ItemToDrawItem(firstItemNo, 1, firstDrawItemNo, offs);
        rvData.ItemToDrawItem(std::max(lastItemNo, firstItemNo), 1, lastDrawItemNo, offs);
        if (firstDrawItemNo < 0)
            firstDrawItemNo = 0;
        if (lastDrawItemNo < 0)
            lastDrawItemNo = drawItemCount - 1;
        rvData.GetParaDrawItemRange(firstDrawItemNo, lastDrawItemNo, firstDrawItemNo, lastDrawItemNo);
    }

    // The touched lines as wide as they are before the records: each record weighs only its own
    // line around its step, and another record of the action may already have changed that line
    // (a list marker loses the item that stays on its line before the marker itself goes), so the
    // touched range is weighed as a whole too, before the first record and after the last. The
    // range weighed is all that is laid out again, the paragraphs beside the touched ones too:
    // the records renumber notes and list markers there before the layout, which then shows
    // their new numbers and leaves no piece laid out otherwise than its number measures.
    int weighedFirst = firstItemNo, weighedLast = lastItemNo;
    if (firstDrawItemNo >= 0 && lastDrawItemNo >= firstDrawItemNo && lastDrawItemNo < drawItemCount) {
        weighedFirst = std::min(weighedFirst, rvData.DrawItems.ItemNoOf(firstDrawItemNo));
        weighedLast = std::clamp(rvData.DrawItems.ItemNoOf(lastDrawItemNo), weighedLast, itemCount - 1);
    }
    const int rangeWidthBefore
        = anyReformat && itemCount > 0 ? rvData.GetMinWidthOfItemRange(weighedFirst, weighedLast) : -1;

    // Second pass: the records are undone, the full-reformat question asked around each.
    bool fullReformat = false;
    bool formatWhole = drawItemCount == 0 && itemCount > 0;
    int depth = 0;
    int passedWidth = 0;
    // The pieces of the range above are those of the layout made by this format count.
    unsigned wholeFormats = rvData.WholeFormats;
    int i = count - 1;
    MarkerChangesJoined markers(rvData);
    try {
        for (; i >= 0; --i) {
            TRVUndoInfo& record = *Records[i];
            if (depth == 0 && anyReformat)
                fullReformat = record.RequiresFullReformatBefore(rvData) || fullReformat;
            if (auto* terminator = dynamic_cast<TRVUndoModifyItemTerminator*>(&record)) {
                if (!terminator->Opening) {
                    if (depth == 0)
                        passedWidth = terminator->OldWidth;
                    ++depth;
                } else if (depth > 0 && --depth == 0)
                    terminator->OldWidth = passedWidth;
            }
            if (record.RequiresFormatFromScratch()) {
                rvData.FormatFromScratch(false);
                anyReformat = false;
                wholeFormats = rvData.WholeFormats;
            }
            record.Undo(rvData);
            if (depth == 0 && anyReformat)
                fullReformat = record.RequiresFullReformatAfter(rvData) || fullReformat;
        }
        markers.Finish();
    } catch (...) {
        // The records undone so far leave the action (their reverse records are in the other
        // list), so that the next attempt starts with the one that failed; the piece range no
        // longer fits the items, so the whole document is formatted.
        Records.erase(Records.begin() + (i + 1), Records.end());
        try {
            markers.Finish();
            FormatWhole(rvData);
        } catch (...) {
        }
        throw;
    }

    if (anyReformat && !fullReformat && rangeWidthBefore >= 0 && rvData.GetItemCount() > 0) {
        const int lastNow = rvData.GetItemCount() - 1;
        const int first = std::min(weighedFirst, lastNow);
        const int last = std::clamp(weighedLast + countChange, first, lastNow);
        fullReformat = WidthsNeedFullReformat(rvData, rangeWidthBefore, rvData.GetMinWidthOfItemRange(first, last));
    }

    // Live spelling looks at the touched lines again.
    if (rvData.GetItemCount() > 0) {
        int first = firstItemNo, last = lastItemNo;
        rvData.LimitItemNo(first);
        rvData.LimitItemNo(last);
        rvData.ExpandToLines(first, last, first, last);
        for (int itemNo = first; itemNo <= last; ++itemNo)
            rvData.GetItem(itemNo)->ClearMisspellings();
        rvData.LaterSpellCheck(first, 0, false);
    }

    if (reformat && (anyReformat || formatWhole)) {
        // A record may have had the document formatted whole meanwhile (a cell's records,
        // performed in a hidden editor, renumber a list shown outside the cell and lay out the
        // root again): the piece range then names pieces of another layout, and items the later
        // records changed are not laid out. The document is formatted whole.
        if (formatWhole || firstDrawItemNo < 0 || rvData.WholeFormats != wholeFormats)
            FormatWhole(rvData);
        else if (fullReformat) {
            if (rvData.CalculateMinDocWidth(0, nullptr, nullptr) == rvData.DocumentWidth)
                rvData.ReformatChangedParas(firstDrawItemNo, lastDrawItemNo, false, countChange);
            else
                FormatWhole(rvData);
        } else
            rvData.ReformatChangedParas(firstDrawItemNo, lastDrawItemNo, false, countChange);
    }

    // A typing step leaves the caret after the run that remains (before the characters still to
    // type again); taken from the record, this also holds for a surrogate pair.
    int caretOffs = CaretOffs;
    if (Records.size() == 1) {
        if (auto* typing = dynamic_cast<TRVUndoTypingInfo*>(Records[0].get()))
            caretOffs = typing->Position + typing->Count;
        else if (auto* redoTyping = dynamic_cast<TRVRedoTypingInfo*>(Records[0].get()))
            caretOffs = redoTyping->Position - Units(redoTyping->Text, redoTyping->Unicode);
    }
    if ((!rvData.HasEditor() || !rvData.Editor().InplaceEditEditor()) && CaretItemNo >= 0 && CaretItemNo < rvData.GetItemCount())
        rvData.ApplySelectionBounds(CaretItemNo, caretOffs, CaretItemNo, caretOffs);
    rvData.InvalidateParentControl();

    if (rootFormat) {
        auto* root = dynamic_cast<TCustomRVFormattedData*>(rvData.GetAbsoluteRootData());
        if (auto* control = dynamic_cast<TZozaRizaRVData*>(root); control && control->ZozaRiza)
            control->ZozaRiza->Reformat();
        else if (root)
            root->Format(true, true, false, 0, nullptr, false, false, false);
    }
}

// --- lists ---------------------------------------------------------------------------------------

TRVUndoList::TRVUndoList(TCustomRVData* rvData)
    : RVData(rvData)
{
}

TRVUndoList::~TRVUndoList() { Clear(); }

bool TRVUndoList::BeginAction(TRVUndoKind kind, const std::string& caption, int caretItemNo, int caretOffs)
{
    if (Limit == 0)
        return false;
    if (GroupModeCount > 0 && !m_actions.empty() && !m_actions.back()->IsTyping())
        return true;
    auto action = std::make_unique<TRVUndoInfos>();
    action->UndoKind = kind;
    action->Caption = caption;
    action->CaretItemNo = caretItemNo;
    action->CaretOffs = caretOffs;
    // An action that recorded nothing gives way to the new one, which keeps its place.
    if (!m_actions.empty() && m_actions.back()->Records.empty()) {
        action->Caption = m_actions.back()->Caption;
        action->CaretItemNo = m_actions.back()->CaretItemNo;
        action->CaretOffs = m_actions.back()->CaretOffs;
        m_actions.pop_back();
    }
    // The oldest actions go while the list is at or above the limit, so that a lowered limit is
    // reached again.
    if (Limit > 0)
        while (Count() >= Limit) {
            m_actions.pop_front();
            ++m_droppedAtLimit;
        }
    m_actions.push_back(std::move(action));
    return true;
}

void TRVUndoList::AddInfo(std::unique_ptr<TRVUndoInfo> info)
{
    if (m_actions.empty())
        throw EZozaRizaError("Can't modify empty undo list");
    if (m_actions.back()->IsTyping())
        throw EZozaRizaError("Incorrect adding into undo list");
    info->List = this;
    m_actions.back()->Records.push_back(std::move(info));
}

void TRVUndoList::AddInfos(std::unique_ptr<TRVUndoInfos> action)
{
    if (!action)
        return;
    action->SetOwnerList(this);
    m_actions.push_back(std::move(action));
}

std::unique_ptr<TRVUndoInfos> TRVUndoList::PopLast()
{
    if (m_actions.empty())
        return nullptr;
    std::unique_ptr<TRVUndoInfos> action = std::move(m_actions.back());
    m_actions.pop_back();
    return action;
}

void TRVUndoList::AddTyping(int itemNo, int position, bool unicode)
{
    if (Limit == 0)
        return;
    if (!m_actions.empty() && m_actions.back()->Records.empty())
        m_actions.pop_back();
    if (TRVUndoInfos* last = Last()) {
        auto* typing = dynamic_cast<TRVUndoTypingInfo*>(last->Records[0].get());
        if (typing && typing->ItemNo == itemNo && position == typing->Position + typing->Count) {
            ++typing->Count;
            ++last->CaretOffs;
            return;
        }
        // In group mode a new action would join this one, and a typing record among others
        // could not be undone (its reverse goes into an action of its own); the character is
        // kept as an ordinary inserted substring instead.
        if (GroupModeCount > 0 && !last->IsTyping()) {
            AddInfo(std::make_unique<TRVUndoInsertSubstringInfo>(itemNo, position, 1));
            return;
        }
    }
    BeginAction(rvukTyping, std::string(), itemNo, position);
    AddInfo(std::make_unique<TRVUndoTypingInfo>(itemNo, position, unicode));
}

void TRVUndoList::AddRedoTyping(const std::string& character, int itemNo, int position)
{
    if (Limit == 0 || character.empty())
        return;
    if (!m_actions.empty() && m_actions.back()->Records.empty())
        m_actions.pop_back();
    if (TRVUndoInfos* last = Last()) {
        auto* typing = dynamic_cast<TRVRedoTypingInfo*>(last->Records[0].get());
        if (typing && typing->ItemNo == itemNo && typing->Position - Units(typing->Text, typing->Unicode) == position) {
            typing->Text += character;
            --last->CaretOffs;
            return;
        }
    }
    BeginAction(rvukTyping, std::string(), itemNo, position);
    AddInfo(std::make_unique<TRVRedoTypingInfo>(itemNo, position, character, character.size() > 1));
}

bool TRVUndoList::DeleteEmptyLastAction()
{
    if (m_actions.empty() || !m_actions.back()->Records.empty() || GroupModeCount > 0)
        return false;
    m_actions.pop_back();
    return true;
}

TRVUndoKind TRVUndoList::CurrentUndoKind() const { return m_actions.empty() ? rvukNone : m_actions.back()->UndoKind; }

void TRVUndoList::SetGroupMode(bool on) { GroupModeCount += on ? 1 : -1; }

void TRVUndoList::Undo(TRVEditRVData& rvData)
{
    TRVUndoInfos* action = Last();
    if (!action)
        throw EZozaRizaError("Undo buffer is empty");
    rvData.BeginRedoAction(action->UndoKind, action->Caption);
    Perform(rvData, false);
}

void TRVUndoList::Redo(TRVEditRVData& rvData)
{
    TRVUndoInfos* action = Last();
    if (!action)
        throw EZozaRizaError("Undo buffer is empty");
    const TRVUndoKind kind = action->UndoKind;
    const std::string caption = action->Caption;
    rvData.BeginUndoActionWithCaption(kind, caption, true);
    Perform(rvData, true);
}

void TRVUndoList::Perform(TRVEditRVData& rvData, bool)
{
    // Handing over a pending item edit may have changed this list; the action is looked up again.
    TRVUndoInfos* action = Last();
    if (!action)
        return;
    try {
        action->Perform(rvData, true);
    } catch (...) {
        // A reverse action that received nothing would answer CanUndo (CanRedo) for nothing.
        if (TRVUndoList* target = rvData.GetUndoList(); target && target != this)
            target->DeleteEmptyLastAction();
        throw;
    }
    FinishStep();
}

void TRVUndoList::FinishStep()
{
    TRVUndoInfos* action = Last();
    if (!action)
        return;
    if (action->IsFinished()) {
        m_actions.pop_back();
        return;
    }
    // A typing run goes on with the caret one character further back (further on for the
    // characters to type again).
    if (dynamic_cast<TRVUndoTypingInfo*>(action->Records[0].get()))
        --action->CaretOffs;
    else
        ++action->CaretOffs;
}

void TRVUndoList::Clear()
{
    // Newest first: a later action may hold items an earlier one refers to by index only.
    while (!m_actions.empty())
        m_actions.pop_back();
}

void FreeUndoItem(std::unique_ptr<TCustomRVItemInfo> item, TCustomRVData* rvData)
{
    if (!item)
        return;
    if (rvData) {
        std::string text;
        rvData->DoItemAction(rviaDestroying, item.get(), text, rvData);
        rvData->ItemControlAction(rvcaDestroyInUndoList, item.get(), -1);
    }
    item->Tag = TRVTag();
    item->Checkpoint.reset();
    item.reset();
}
