// The undoable primitives of the editor's document: every change of the item list, of a stored
// text, a style, a paragraph option, a tag, a checkpoint or an item property, each appending the
// record that reverses it before it changes anything. None of them reformats.
#include "richtext/edit/RVERVData.h"

#include "platform/Reflection.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVUndo.h"

#include <algorithm>

namespace {

// The width rule on a paragraph (or range) width measured before and after a change.
bool WidthRule(const TRVEditRVData& rvData, int before, int after)
{
    // Two widths count only if they differ and one reaches the document's edge. With a
    // DocumentWidth of 500, a change from 520 to 480 or from 480 to 520 gives true, while 300 to
    // 400 gives false. The old width counts at exactly 500, since that range may be what set the
    // document's width; a new width of exactly 500 still fits.
    return before != after && (before >= rvData.DocumentWidth || rvData.DocumentWidth < after);
}

// The style number is resolved through the paragraph before its Unicode flag is read, since the
// stored number need not be the style that is really used. A missing style object or a number
// outside the style table counts as 8-bit.
bool IsUnicodeTextStyle(TRVEditRVData& rvData, int styleNo, int paraNo)
{
    TRVStyle* style = rvData.GetRVStyle();
    const int resolved = rvData.ResolveStyleNo(styleNo, paraNo);
    return style && resolved >= 0 && resolved < style->TextStyles().Count() && style->TextStyles()[resolved].Unicode;
}

// A paragraph number outside the style table counts as unprotected, so items with such a number
// can still take a new style.
bool IsStyleProtected(TRVEditRVData& rvData, int paraNo)
{
    TRVStyle* style = rvData.GetRVStyle();
    return style && paraNo >= 0 && paraNo < style->ParaStyles().Count()
        && (style->ParaStyles()[paraNo].Options & rvpaoStyleProtect);
}

// A checkpoint linked into the document's chain (or counted as pending) comes out of it.
void DetachCheckpoint(TRVEditRVData& rvData, TRVCPInfo& checkpoint)
{
    // A checkpoint alone in the chain has no neighbour on either side, so it is recognised by
    // being the first one.
    const bool linked = checkpoint.PrevCheckpoint || checkpoint.NextCheckpoint || rvData.FirstCheckpoint == &checkpoint;
    if (linked)
        rvData.UnlinkCheckpoint(&checkpoint, true);
    // The pointers are cleared for an unlinked checkpoint too: it is about to be added again
    // through UndoableAddCheckpoint and must carry nothing over from its former place.
    checkpoint.PrevCheckpoint = checkpoint.NextCheckpoint = nullptr;
    checkpoint.OwnerItem = nullptr;
}

// An item leaving the document is no longer the cached, current or partially selected one.
void ForgetItem(TRVEditRVData& rvData, const TCustomRVItemInfo* item)
{
    // These are plain pointers beside the owning item list. An item handed to an undo record or
    // freed while one of them still named it would later be used as if it were in the document.
    rvData.ForgetCachedItem(item);
    if (rvData.PartialSelectedItem == item)
        rvData.PartialSelectedItem = nullptr;
    if (rvData.CurrentItem == item)
        rvData.CurrentItem = nullptr;
}

// The object a property-by-name change reaches: the one given, else the item itself.
qv::ObjectRef PropertyObject(TCustomRVItemInfo& item, qv::ObjectRef object)
{
    if (!object)
        object = item.ReflectionObject();
    // This raises before the callers add a record or write a value, so a failed call leaves both
    // the undo list and the item as they were.
    if (!object || !object.Class)
        throw EZozaRizaError("Can't get or set this kind of information for this item");
    return object;
}

// These are the kinds that ModifyItemIntProperty and ModifyItemIntProperties read and write as an
// integer; a string property goes through ModifyItemStrProperty.
bool IsOrdinal(qv::PropKind kind)
{
    return kind == qv::PropKind::Integer || kind == qv::PropKind::Int64 || kind == qv::PropKind::Enumeration
        || kind == qv::PropKind::Set || kind == qv::PropKind::Boolean;
}

// The property of that name, readable and writable; raises for an unknown name or a property
// of the wrong kind.
const qv::PropertyInfo& FindProperty(qv::ObjectRef object, const std::string& name, bool ordinal)
{
    const qv::PropertyInfo* property = object.Class->FindProperty(name);
    if (!property)
        throw qv::EReflectionError("Property " + name + " not found in " + object.Class->Name());
    // The ordinal flag chooses which kinds are accepted: integer-like ones when it is set, plain
    // strings when it is not. Both directions of access are needed, because the old value is read
    // for the undo record before the new one is written.
    if (property->IsReadOnly() || property->IsWriteOnly()
        || (ordinal ? !IsOrdinal(property->Kind) : property->Kind != qv::PropKind::String))
        throw qv::EReflectionError("Property " + name + " of " + object.Class->Name() + " cannot be changed here");
    return *property;
}

// Calls AfterPropertyChange when it goes, also when the write raised.
class PropertyChangeBracket {
public:
    explicit PropertyChangeBracket(TCustomRVItemInfo& item)
        : m_item(item)
    {
        // If this call raises, the object was never fully constructed and its destructor does not
        // run, so AfterPropertyChange is not called for a change that never began.
        m_item.BeforePropertyChange();
    }
    ~PropertyChangeBracket()
    {
        // The destructor may run while an exception from the property write is already on its way.
        // Letting a second one out would end the program, so it is swallowed here.
        try {
            m_item.AfterPropertyChange();
        } catch (...) {
        }
    }
    PropertyChangeBracket(const PropertyChangeBracket&) = delete;
    PropertyChangeBracket& operator=(const PropertyChangeBracket&) = delete;

private:
    TCustomRVItemInfo& m_item;
};

// Builds the record that will reverse a property change. When an existing record is given, it
// makes its own counterpart, so that special record kinds keep their kind through undo and redo;
// otherwise a plain Record is created. The caller receives a raw pointer it owns and must wrap at
// once.
template <class Record>
Record* MakeReverseRecord(const TRVUndoModifyItemProps* recordClass, int itemNo, qv::ObjectRef object)
{
    std::unique_ptr<TRVUndoModifyItemProps> made = recordClass ? recordClass->NewReverseRecord(itemNo, object)
                                                               : std::make_unique<Record>(itemNo, object);
    auto* record = dynamic_cast<Record*>(made.get());
    if (!record)
        throw EZozaRizaError("Incorrect adding into undo list");
    // Ownership is given up only after the cast has succeeded; until then the unique_ptr frees a
    // record of the wrong type when the error is raised.
    made.release();
    return record;
}

} // namespace

// --- recording -----------------------------------------------------------------------------------

TRVUndoList* TRVEditRVData::GetUndoList()
{
    // FUndoTarget, set when an action begins, decides where records go. A null result means that
    // nothing is recorded; the primitives below test for it and then make their change without a
    // record. A Limit of 0 switches recording for undo off, while the redo branch does not look at
    // a limit.
    if (FUndoTarget == rvutUndo && FUndoList && FUndoList->Limit != 0)
        return FUndoList.get();
    if (FUndoTarget == rvutRedo && FRedoList)
        return FRedoList.get();
    return nullptr;
}

bool TRVEditRVData::BeginUndoAction(TRVUndoKind kind, bool handOver)
{
    return BeginUndoActionWithCaption(kind, std::string(), handOver);
}

bool TRVEditRVData::BeginUndoActionWithCaption(TRVUndoKind kind, const std::string& caption, bool handOver)
{
    // The hand-over comes before the new action begins, so that what an open item editor has
    // recorded so far does not end up inside the action started below.
    if (handOver)
        TransferPendingItemUndo();
    // The markers' texts before this edit are what the numbering refresh compares with.
    if (TRVMarkerList* markers = GetMarkers(false))
        ++markers->Edit;
    // The action stores the caret's item and offset as they are before the edit. If the list
    // refuses the action, the target becomes rvutNone and the following primitives change the
    // document without recording.
    const bool begun = FUndoList->BeginAction(kind, caption, GetCaretItemNo(), GetCaretItemOffset());
    FUndoTarget = begun ? rvutUndo : rvutNone;
    return begun;
}

// Unlike its undo counterpart, this neither hands over records of an open item editor nor advances
// the markers' edit counter; it only opens the action and points recording at the redo list.
bool TRVEditRVData::BeginRedoAction(TRVUndoKind kind, const std::string& caption)
{
    const bool begun = FRedoList->BeginAction(kind, caption, GetCaretItemNo(), GetCaretItemOffset());
    FUndoTarget = begun ? rvutRedo : rvutNone;
    return begun;
}

// Group modes nest. Only the call that closes the outermost one, with the count still at 1, hands
// over the item editor's records; closing an inner one at a count of 2 just passes the call on to
// the list.
void TRVEditRVData::SetUndoGroupMode(bool on)
{
    // What an item editor still open (a cell's) recorded in the group is part of it: it goes to
    // the group's action before the group ends, not to an undo step of its own afterwards. Group
    // scopes end here from their destructors: a hand-over that fails ends the group all the same,
    // the editor keeping what it did not hand over until it closes.
    if (!on && FUndoList->GroupModeCount == 1) {
        try {
            TransferPendingItemUndo();
        } catch (...) {
        }
    }
    FUndoList->SetGroupMode(on);
}

// Once the empty action is gone, recording stops until another action begins. Otherwise the next
// primitive would append its record to whatever older action is now the last. A redo target is
// left alone.
void TRVEditRVData::DeleteEmptyUndoAction()
{
    if (FUndoList->DeleteEmptyLastAction() && FUndoTarget == rvutUndo)
        FUndoTarget = rvutNone;
}

void TRVEditRVData::TransferPendingItemUndo()
{
    // A call made while a hand-over is already running returns at once, so the same item is not
    // asked again from within its own transfer.
    if (StateFlags & rvstTransferringUndo)
        return;
    StateFlags |= rvstTransferringUndo;
    try {
        // A partially selected item goes first; without one, the item whose sub-document is active
        // is asked. With neither there is nothing to hand over.
        TCustomRVItemInfo* item = PartialSelectedItem;
        if (!item && GetActiveSubRVData())
            item = GetActiveSubRVDataItem();
        if (item)
            item->TransferUndoInfo();
    } catch (...) {
        // The flag has to be cleared on failure as well, or each later hand-over would return at
        // the guard above and the records would stay behind in the item.
        StateFlags &= ~rvstTransferringUndo;
        throw;
    }
    StateFlags &= ~rvstTransferringUndo;
}

// Adds only a record and touches no item: the range is meant for the moment when the action is
// reversed. Without an active list the call does nothing.
void TRVEditRVData::RecordReformatRange(int firstItemNo, int lastItemNo, bool formatRoot)
{
    if (TRVUndoList* list = GetUndoList())
        list->AddInfo(std::make_unique<TRVUndoReformateRange>(firstItemNo, lastItemNo, formatRoot));
}

// Adds a marker record to the action, opening or closing, around the records that modify one item.
// The item itself is not changed.
void TRVEditRVData::AddModifyItemTerminator(int itemNo, bool opening)
{
    if (TRVUndoList* list = GetUndoList())
        list->AddInfo(std::make_unique<TRVUndoModifyItemTerminator>(itemNo, opening));
}

// Walks forward to the last item that continues the paragraph, from wherever in it the search
// starts. If item 4 starts a paragraph, 5 and 6 continue it and 7 starts the next, then 4, 5 and 6
// all give 6. The end of the document ends the paragraph too.
int TRVEditRVData::GetParaEndItemNo(int itemNo)
{
    while (itemNo + 1 < GetItemCount() && !IsParaStart(itemNo + 1))
        ++itemNo;
    return itemNo;
}

// --- items ---------------------------------------------------------------------------------------

void TRVEditRVData::UndoableDeleteItem(int itemNo, bool& fullReformat)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    // Measured while the item is still there. A paragraph exactly as wide as the document may be
    // the one that sets its width, so removing something from it can make the whole document
    // narrower.
    fullReformat = CalculateParaMinWidthOnFormatCanvas(itemNo) == DocumentWidth;
    // The checkpoint goes first and with a record of its own. Records are reversed last to first,
    // so undo puts the item back before the checkpoint that needs it as owner.
    if (item->Checkpoint)
        UndoableDeleteCheckpoint(itemNo);
    TRVUndoDeleteItemInfo* record = nullptr;
    if (TRVUndoList* list = GetUndoList()) {
        // The record enters the list empty and is filled below. The list owns it from then on; the
        // raw pointer stays good because only the owning pointer is moved.
        auto made = std::make_unique<TRVUndoDeleteItemInfo>(itemNo, std::string(), nullptr);
        record = made.get();
        list->AddInfo(std::move(made));
    }
    if (record) {
        // The item is told while it still stands at itemNo, so the number it is given is still its
        // own. Only afterwards is it taken out of the list and moved into the record.
        item->MovingToUndoList(itemNo, this, record);
        ForgetItem(*this, item);
        std::vector<TRVItemEntry> taken = ExtractEntries(itemNo, 1);
        record->Text = std::move(taken[0].Text);
        record->Item = std::move(taken[0].Item);
    } else {
        // Without a record nobody will own the item, so it is freed in place and its entry is then
        // taken out and dropped.
        FreeItemAt(itemNo, false);
        ExtractEntries(itemNo, 1);
    }
}

void TRVEditRVData::UndoableDeleteItems(int firstItemNo, int lastItemNo, bool& fullReformat)
{
    fullReformat = false;
    if (lastItemNo < firstItemNo)
        return;
    GetItem(firstItemNo);
    GetItem(lastItemNo);
    fullReformat = GetMinWidthOfItemRange(firstItemNo, lastItemNo) == DocumentWidth;
    // As for a single item, the checkpoints are removed and recorded before the items. The
    // document's count spares the walk when there are none.
    if (CheckpointCount > 0)
        for (int i = lastItemNo; i >= firstItemNo; --i)
            if (GetItem(i)->Checkpoint)
                UndoableDeleteCheckpoint(i);
    TRVUndoDeleteItemsInfo* record = nullptr;
    if (TRVUndoList* list = GetUndoList()) {
        auto made = std::make_unique<TRVUndoDeleteItemsInfo>(firstItemNo);
        record = made.get();
        list->AddInfo(std::move(made));
    }
    // The numbering lists lose the range's markers in one pass, so that the items leaving one by
    // one do not renumber the lists each time.
    RemoveNumberingOfRange(firstItemNo, lastItemNo);
    // The items are notified or freed in place, so the numbers stay valid through the whole loop.
    // The list shrinks only afterwards, in one move.
    for (int i = lastItemNo; i >= firstItemNo; --i) {
        if (record) {
            TCustomRVItemInfo* item = GetItem(i);
            item->MovingToUndoList(i, this, record);
            ForgetItem(*this, item);
        } else
            FreeItemAt(i, false);
    }
    std::vector<TRVItemEntry> taken = ExtractEntries(firstItemNo, lastItemNo - firstItemNo + 1);
    if (record) {
        // The record keeps them last first, the order their insertion expects.
        record->Items.reserve(taken.size());
        for (auto it = taken.rbegin(); it != taken.rend(); ++it)
            record->Items.push_back({std::move(it->Text), std::move(it->Item)});
    }
}

void TRVEditRVData::UndoableInsertItem(int itemNo, std::string& text, std::unique_ptr<TCustomRVItemInfo> item,
    bool fromUndo, bool& fullReformat)
{
    fullReformat = false;
    if (!item)
        return;
    // A position outside the document is moved to its nearest end: -1 becomes 0, and 99 in a
    // document of 10 items becomes 10, which appends.
    itemNo = std::clamp(itemNo, 0, GetItemCount());
    int lastAffected = -1;
    // An item that starts a paragraph, placed in the middle of another, takes over the rest of it.
    // With item 0 starting a paragraph and 1 and 2 continuing it, an insertion at 1 gives
    // lastAffected 2, counted before the insertion.
    if (item->IsParaStart() && itemNo < GetItemCount() && !IsParaStart(itemNo))
        lastAffected = GetParaEndItemNo(itemNo);
    // The checkpoint is taken off and added again at the end through UndoableAddCheckpoint, which
    // gives it a record of its own. Undo then removes the checkpoint before it removes the item.
    std::unique_ptr<TRVCPInfo> checkpoint = std::move(item->Checkpoint);
    if (checkpoint)
        DetachCheckpoint(*this, *checkpoint);
    if (TRVUndoList* list = GetUndoList()) {
        auto record = std::make_unique<TRVUndoInsertItemInfo>(itemNo);
        record->LastAffectedItemNo = lastAffected;
        list->AddInfo(std::move(record));
    }
    TCustomRVItemInfo* raw = item.get();
    // The order matters: Inserting sees the item and its text before they are in the list,
    // Inserted is told the number once they are. The raw pointer is kept because ownership moves
    // to the list in between.
    raw->Inserting(this, text, false);
    InsertEntry(itemNo, text, std::move(item));
    raw->Inserted(this, itemNo);
    AddSeqInList(itemNo);
    AddMarkerInList(itemNo);
    if (fromUndo)
        raw->MovingFromUndoList(itemNo, this);
    raw->UpdatePaletteInfo(GetDoInPaletteMode(), false, GetRVPalette(), GetRVLogPalette());
    if (lastAffected >= 0) {
        bool full = false;
        // The taken-over items have moved up by one. In the example of items 1 and 2 behind an
        // insertion at 1, they are now 2 and 3 and get the paragraph style of the new item.
        UndoableSetParaNo(itemNo + 1, lastAffected + 1, full, raw->ParaNo);
        fullReformat = fullReformat || full;
    }
    if (checkpoint)
        UndoableAddCheckpoint(itemNo, std::move(checkpoint));
}

// Returns null when there is nothing to insert or nothing records. The list owns the record; the
// caller only keeps the pointer to pass it on to FinishInsertItems, which completes it once the
// items are in place.
TRVUndoInsertItemsInfo* TRVEditRVData::RecordInsertItems(int itemNo, int count)
{
    TRVUndoList* list = count > 0 ? GetUndoList() : nullptr;
    if (!list)
        return nullptr;
    auto made = std::make_unique<TRVUndoInsertItemsInfo>(itemNo, count);
    TRVUndoInsertItemsInfo* record = made.get();
    list->AddInfo(std::move(made));
    return record;
}

// Must be called after the items have entered the list, since the numbers here count them in. It
// lets the rest of a split paragraph follow the last inserted item and records the checkpoints
// that came along.
void TRVEditRVData::FinishInsertItems(int itemNo, int count, bool& fullReformat, TRVUndoInsertItemsInfo* record)
{
    fullReformat = false;
    if (count <= 0)
        return;
    const int lastInserted = itemNo + count - 1;
    // Whatever continues behind the last inserted item now belongs to its paragraph. Two items
    // inserted at 3 make lastInserted 4; if the old items now at 5 and 6 continue, lastAffected is
    // 6 and the range 4 to 6 takes the style of item 4.
    if (lastInserted + 1 < GetItemCount() && !IsParaStart(lastInserted + 1)) {
        const int lastAffected = GetParaEndItemNo(lastInserted);
        if (record)
            record->LastAffectedItemNo = lastAffected;
        bool full = false;
        UndoableSetParaNo(lastInserted, lastAffected, full, GetItemPara(lastInserted));
        fullReformat = fullReformat || full;
    }
    // The checkpoints the items came with are added again, so that adding them is recorded.
    for (int i = itemNo; i <= lastInserted; ++i) {
        TCustomRVItemInfo* item = GetItem(i);
        if (!item->Checkpoint)
            continue;
        // The item's slot has to be emptied first, because UndoableAddCheckpoint raises when it
        // finds a checkpoint there.
        std::unique_ptr<TRVCPInfo> checkpoint = std::move(item->Checkpoint);
        DetachCheckpoint(*this, *checkpoint);
        UndoableAddCheckpoint(i, std::move(checkpoint));
    }
}

void TRVEditRVData::UndoableInsertItems(int itemNo, std::vector<TRVUndoStringItemListInfo::Entry>& items,
    bool fromUndo, bool& fullReformat)
{
    fullReformat = false;
    if (items.empty())
        return;
    itemNo = std::clamp(itemNo, 0, GetItemCount());
    const int count = static_cast<int>(items.size());
    TRVUndoInsertItemsInfo* record = RecordInsertItems(itemNo, count);
    // The list holds the items last first; they enter in document order, in one move.
    std::vector<TRVItemEntry> entries;
    entries.reserve(items.size());
    // Each item is prepared while it is still in the caller's vector, before the document changes.
    for (auto& entry : items)
        entry.Item->Inserting(this, entry.Text, false);
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        entries.push_back({std::move(it->Text), std::move(it->Item)});
    // The entries have been moved from and hold nothing any more, so the caller gets its vector
    // back empty. Entries C, B, A inserted at 2 end up as A at 2, B at 3 and C at 4.
    items.clear();
    InsertEntries(itemNo, std::move(entries));
    // The items are told their numbers only when all of them are in place, so each number is final
    // and an item can already find its new neighbours.
    for (int i = itemNo; i < itemNo + count; ++i)
        GetItem(i)->Inserted(this, i);
    for (int i = itemNo; i < itemNo + count; ++i) {
        TCustomRVItemInfo* item = GetItem(i);
        if (fromUndo)
            item->MovingFromUndoList(i, this);
        item->UpdatePaletteInfo(GetDoInPaletteMode(), false, GetRVPalette(), GetRVLogPalette());
    }
    FinishInsertItems(itemNo, count, fullReformat, record);
}

// Puts another item, with its own text, in the place of an existing one. The newcomer inherits
// what belongs to the place: checkpoint, paragraph, options, state and first drawing piece. The
// tag is not taken over, so the caller has to set it on the new item beforehand.
void TRVEditRVData::UndoableModifyItem(int itemNo, std::string text, std::unique_ptr<TCustomRVItemInfo> item)
{
    TCustomRVItemInfo* old = GetItem(itemNo);
    if (!item)
        return;
    TRVUndoModifyItemInfo* record = nullptr;
    if (TRVUndoList* list = GetUndoList()) {
        auto made = std::make_unique<TRVUndoModifyItemInfo>(itemNo, std::string(), nullptr);
        record = made.get();
        list->AddInfo(std::move(made));
    }
    // A numbered item leaves the numbering lists; its successor takes its place there below.
    RemoveNumberingOfRange(itemNo, itemNo);
    // The checkpoint moves over without a record of its own, as it stays at the same item number.
    // Only its owner has to be redirected to the new item.
    item->Checkpoint = std::move(old->Checkpoint);
    if (item->Checkpoint)
        item->Checkpoint->OwnerItem = item.get();
    item->ParaNo = old->ParaNo;
    item->ItemOptions = old->ItemOptions;
    item->ItemState = old->ItemState;
    item->JumpIndex = old->JumpIndex;
    item->FirstDrawItemNo = old->FirstDrawItemNo;
    item->TransferAnimator(*old, this);
    TCustomRVItemInfo* raw = item.get();
    // Here the pointers are redirected to the successor, not cleared as for an item that leaves
    // the document, so a partial selection or the current item survives the exchange.
    if (PartialSelectedItem == old)
        PartialSelectedItem = raw;
    if (CurrentItem == old)
        CurrentItem = raw;
    ForgetCachedItem(old);
    TRVItemEntry& entry = Items().Entries[itemNo];
    // Old item and text are held in locals while the entry is refilled, and only then go to the
    // record or are freed. The old object thus stays alive while the numbering is brought up to
    // date.
    std::unique_ptr<TCustomRVItemInfo> oldItem = std::move(entry.Item);
    std::string oldText = std::move(entry.Text);
    entry.Item = std::move(item);
    entry.Text = std::move(text);
    ItemsChanged();
    AddNumberingOfRange(itemNo, itemNo);
    if (record) {
        record->Item = std::move(oldItem);
        record->Text = std::move(oldText);
    } else
        FreeItem(std::move(oldItem), false);
}

// Exchanges the item object under the text that is already stored there. Unlike UndoableModifyItem
// it also takes over the old item's properties and tag, and tells both items about the change.
void TRVEditRVData::UndoableReplaceItem(int itemNo, std::unique_ptr<TCustomRVItemInfo> item)
{
    TCustomRVItemInfo* old = GetItem(itemNo);
    if (!item)
        return;
    // The new item's own style number is put back after the properties are copied, since copying
    // may bring the old item's number with it.
    const int styleNo = item->StyleNo;
    item->AssignProperties(*old);
    item->StyleNo = styleNo;
    item->ParaNo = old->ParaNo;
    item->FirstDrawItemNo = old->FirstDrawItemNo;
    item->Tag = std::move(old->Tag);
    // A moved-from tag has no promised content, so the old item, which may live on in the undo
    // record, is given an empty one explicitly.
    old->Tag = TRVTag();
    item->ItemOptions = old->ItemOptions;
    item->ItemState = old->ItemState;
    item->JumpIndex = old->JumpIndex;
    item->Checkpoint = std::move(old->Checkpoint);
    if (item->Checkpoint)
        item->Checkpoint->OwnerItem = item.get();
    TCustomRVItemInfo* raw = item.get();
    ForgetCachedItem(old);
    if (CurrentItem == old)
        CurrentItem = raw;
    if (PartialSelectedItem == old)
        PartialSelectedItem = raw;
    TRVUndoReplaceItemInfo* record = nullptr;
    if (TRVUndoList* list = GetUndoList()) {
        auto made = std::make_unique<TRVUndoReplaceItemInfo>(itemNo, nullptr);
        record = made.get();
        list->AddInfo(std::move(made));
    }
    RemoveNumberingOfRange(itemNo, itemNo);
    // Called while the old item is still in the entry, so that its number still leads to it.
    if (record)
        old->MovingToUndoList(itemNo, this, record);
    TRVItemEntry& entry = Items().Entries[itemNo];
    raw->Inserting(this, entry.Text, false);
    std::unique_ptr<TCustomRVItemInfo> oldItem = std::move(entry.Item);
    entry.Item = std::move(item);
    ItemsChanged();
    raw->Inserted(this, itemNo);
    AddNumberingOfRange(itemNo, itemNo);
    if (record)
        record->Item = std::move(oldItem);
    else
        FreeItem(std::move(oldItem), false);
}

void TRVEditRVData::UndoableResizeControl(int itemNo, int width, int height, bool reformat)
{
    // The class check has to come first: the static_cast below does not test anything itself.
    CheckItemClass<TRVControlItemInfo>(itemNo);
    auto* item = static_cast<TRVControlItemInfo*>(GetItem(itemNo));
    TRVControl* control = item->Control.get();
    if (!control)
        RaiseItemClassError();
    const int oldWidth = control->Width();
    const int oldHeight = control->Height();
    // An unchanged size leaves no record, so no undo step arises that would do nothing visible.
    if (oldWidth == width && oldHeight == height)
        return;
    if (TRVUndoList* list = GetUndoList())
        list->AddInfo(std::make_unique<TRVUndoResizeInfo>(itemNo, oldWidth, oldHeight));
    ResizeControl(itemNo, width, height, reformat);
}

// --- text ----------------------------------------------------------------------------------------

void TRVEditRVData::UndoableDeleteSubstring(int itemNo, int position, int count)
{
    // Positions count characters from 1, in the item's stored form. A negative count means up to
    // the end of the text, while 0 does nothing.
    if (count == 0)
        return;
    TCustomRVItemInfo* item = GetItem(itemNo);
    if (!item->IsText())
        throw qv::Exception("Undo error");
    std::string& text = Items().Entries[itemNo].Text;
    const unsigned flags = item->ItemOptions;
    const int length = GetItemTextLength(text, flags);
    position = std::max(position, 1);
    // With 10 characters, position 4 and count -1 give 7 characters; position 9 and count 5 would
    // end at 13 and are cut to 2. Position 11 with count -1 gives 0, and the call ends below
    // without a record.
    if (count < 0 || position + count - 1 > length)
        count = length - position + 1;
    if (count <= 0)
        return;
    // The removed characters are copied into the record before the deletion, as they exist nowhere
    // else afterwards.
    if (TRVUndoList* list = GetUndoList())
        list->AddInfo(std::make_unique<TRVUndoDeleteSubstringInfo>(itemNo, position,
            CopyItemText(text, position, count, flags)));
    DeleteItemText(text, position, count, flags);
    ItemsChanged();
    DoItemAction(rviaTextModifying, item, text, this);
}

void TRVEditRVData::UndoableInsertSubstring(int itemNo, int position, const std::string& text)
{
    if (text.empty())
        return;
    if (itemNo < 0 || itemNo >= GetItemCount() || !GetItem(itemNo)->IsText())
        throw qv::Exception("Undo error");
    TCustomRVItemInfo* item = GetItem(itemNo);
    std::string& stored = Items().Entries[itemNo].Text;
    const unsigned flags = item->ItemOptions;
    // The text must already be in the item's stored form, which for a UTF-16 item means raw bytes.
    // Their number is checked before anything is recorded or inserted.
    if (flags & rvioUnicode)
        CheckUnicodeByteLength(text.size());
    // One past the last character is allowed and appends: in a text of 5 characters, 6 is the
    // highest position and 9 is brought back to it.
    position = std::clamp(position, 1, GetItemTextLength(stored, flags) + 1);
    // Position and length are enough to reverse an insertion, so the text itself is not kept. The
    // length is counted in characters, not bytes.
    if (TRVUndoList* list = GetUndoList())
        list->AddInfo(std::make_unique<TRVUndoInsertSubstringInfo>(itemNo, position, GetItemTextLength(text, flags)));
    InsertItemText(text, stored, position, flags);
    ItemsChanged();
    DoItemAction(rviaTextModifying, item, stored, this);
}

void TRVEditRVData::UndoableChangeText(int itemNo, const std::string& text)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    std::string& stored = Items().Entries[itemNo].Text;
    if (stored == text)
        return;
    TRVUndoChangeTextInfo* record = nullptr;
    if (TRVUndoList* list = GetUndoList()) {
        auto made = std::make_unique<TRVUndoChangeTextInfo>(itemNo, std::string());
        record = made.get();
        list->AddInfo(std::move(made));
    }
    // The item action gets a working copy, so the stored text is still the old one while it runs,
    // and what is stored is the copy as the action leaves it.
    std::string changed = text;
    DoItemAction(rviaTextModifying, item, changed, this);
    std::string old = std::exchange(stored, std::move(changed));
    ItemsChanged();
    if (record)
        record->Text = std::move(old);
}

// --- styles and paragraphs -----------------------------------------------------------------------

void TRVEditRVData::UndoableSetStyleNo(int itemNo, int styleNo)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    // Negative style numbers belong to items that are not text; they are left alone, as is an item
    // that already has the style.
    if (item->StyleNo < 0 || item->StyleNo == styleNo)
        return;
    if (TRVUndoList* list = GetUndoList()) {
        // A change that follows another style change of the action joins its record.
        TRVUndoInfos* action = list->Last();
        TRVUndoStyleNosInfo* record = nullptr;
        // Only the very last record is looked at. Joining an earlier one would reorder this change
        // against the records in between, and they would be reversed in the wrong order. Three
        // style changes in a row thus share one record with three entries; a tag change between
        // them starts a new one.
        if (action && !action->Records.empty() && !action->IsTyping())
            record = dynamic_cast<TRVUndoStyleNosInfo*>(action->Records.back().get());
        if (!record) {
            auto added = std::make_unique<TRVUndoStyleNosInfo>();
            record = added.get();
            list->AddInfo(std::move(added));
        }
        record->Entries.push_back({itemNo, item->StyleNo});
    }
    // Only the item's flag follows the switch here, not the bytes of its text. The caller converts
    // those with UndoableChangeText, as TextStyleWalk::Whole does just before it calls this. The
    // flag is left as it is when both styles store text the same way.
    const bool wasUnicode = IsUnicodeTextStyle(*this, item->StyleNo, item->ParaNo);
    const bool becomesUnicode = IsUnicodeTextStyle(*this, styleNo, item->ParaNo);
    if (wasUnicode && !becomesUnicode)
        item->ItemOptions &= ~rvioUnicode;
    else if (!wasUnicode && becomesUnicode)
        item->ItemOptions |= rvioUnicode;
    item->StyleNo = styleNo;
    ItemsChanged();
}

void TRVEditRVData::UndoableSetAssociatedTextStyleNo(int itemNo, int styleNo)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    const int old = item->GetAssociatedTextStyleNo();
    // A negative number means that the item has no associated text style, so there is nothing to
    // replace.
    if (item->IsText() || old < 0 || old == styleNo)
        return;
    if (TRVUndoList* list = GetUndoList())
        list->AddInfo(std::make_unique<TRVUndoAssociatedTextStyleNoInfo>(itemNo, old));
    item->SetAssociatedTextStyleNo(styleNo);
    ItemsChanged();
}

bool TRVEditRVData::UndoableSetParaNo(int firstItemNo, int lastItemNo, bool& fullReformat, int paraNo)
{
    fullReformat = false;
    lastItemNo = std::min(lastItemNo, GetItemCount() - 1);
    if (lastItemNo < firstItemNo)
        return false;
    GetItem(firstItemNo);
    bool differs = false;
    // The search stops at the first item whose style differs; one is enough to make the change
    // worth recording.
    for (int i = firstItemNo; i <= lastItemNo && !differs; ++i)
        differs = GetItemPara(i) != paraNo;
    // A range already in that style records nothing.
    if (!differs)
        return false;
    if (TRVUndoList* list = GetUndoList()) {
        auto record = std::make_unique<TRVUndoParaListInfo>(firstItemNo);
        // The old style of each item is kept separately, so a range with styles 1, 1 and 4 that
        // all became 2 can get back exactly these three.
        record->List.reserve(lastItemNo - firstItemNo + 1);
        for (int i = firstItemNo; i <= lastItemNo; ++i)
            record->List.push_back(GetItemPara(i));
        list->AddInfo(std::move(record));
    }
    return SetParaNoOfRange(firstItemNo, lastItemNo, fullReformat, paraNo);
}

// The change itself, without a record; UndoableSetParaNo adds that first. The result tells whether
// an item really changed, which can be false when protected paragraphs make up the range.
bool TRVEditRVData::SetParaNoOfRange(int firstItemNo, int lastItemNo, bool& fullReformat, int paraNo)
{
    fullReformat = false;
    lastItemNo = std::min(lastItemNo, GetItemCount() - 1);
    firstItemNo = std::max(firstItemNo, 0);
    if (lastItemNo < firstItemNo)
        return false;
    const int before = GetMinWidthOfItemRange(firstItemNo, lastItemNo);
    bool changed = false;
    for (int i = firstItemNo; i <= lastItemNo; ++i) {
        TCustomRVItemInfo* item = GetItem(i);
        if (item->ParaNo == paraNo)
            continue;
        // A paragraph of a protected style keeps it; its continuation follows its start.
        if (!IsStyleProtected(*this, item->ParaNo) || (!item->IsParaStart() && i > 0 && GetItemPara(i - 1) == paraNo)) {
            // An item of a protected style gets here only as a continuation whose predecessor
            // already has the new style. Setting 5 on a protected paragraph of two items in style
            // 3 leaves both: the start is refused, and the second finds 3, not 5, before it.
            item->ParaNo = paraNo;
            changed = true;
        }
    }
    if (changed) {
        ItemsChanged();
        fullReformat = WidthRule(*this, before, GetMinWidthOfItemRange(firstItemNo, lastItemNo));
    }
    return changed;
}

// Gives each item a style of its own from the list, paraNos[0] belonging to firstItemNo. Style
// protection is not asked, unlike in SetParaNoOfRange.
bool TRVEditRVData::UndoableRestoreParaNos(int firstItemNo, const std::vector<int>& paraNos, bool& fullReformat)
{
    fullReformat = false;
    if (paraNos.empty())
        return false;
    const int lastItemNo = std::min(firstItemNo + static_cast<int>(paraNos.size()) - 1, GetItemCount() - 1);
    GetItem(firstItemNo);
    if (TRVUndoList* list = GetUndoList()) {
        int paraNo = GetItemPara(firstItemNo);
        // The record holds a single old style: that of the first item answering false here, or of
        // the first item if none does. A caller with mixed styles therefore splits the range, as
        // ApplyParaStyleToSelection does: styles 1, 1, 3, 3, 3 on items 2 to 6 become calls for 2
        // to 3 and 4 to 6.
        for (int i = firstItemNo; i <= lastItemNo; ++i)
            if (!GetItem(i)->GetBoolValue(0)) {
                paraNo = GetItemPara(i);
                break;
            }
        list->AddInfo(std::make_unique<TRVUndoParaInfo>(firstItemNo, static_cast<int>(paraNos.size()), paraNo));
    }
    const int before = GetMinWidthOfPartialRange(firstItemNo, lastItemNo);
    bool changed = false;
    for (int i = firstItemNo; i <= lastItemNo; ++i) {
        TCustomRVItemInfo* item = GetItem(i);
        const int paraNo = paraNos[i - firstItemNo];
        if (item->ParaNo != paraNo) {
            item->ParaNo = paraNo;
            changed = true;
        }
    }
    if (changed) {
        ItemsChanged();
        fullReformat = WidthRule(*this, before, GetMinWidthOfPartialRange(firstItemNo, lastItemNo));
    }
    return changed;
}

// Joins an item to the paragraph before it (sameAsPrev) or makes it start one of its own. The
// items that continue it go along and take the resulting paragraph style. When starting a
// paragraph, a negative paraNo keeps the styles; when joining, paraNo is not used.
void TRVEditRVData::UndoableNewLine(int itemNo, bool sameAsPrev, bool& fullReformat, int paraNo)
{
    fullReformat = false;
    TCustomRVItemInfo* item = GetItem(itemNo);
    if (item->GetBoolValue(0) || (!sameAsPrev && item->IsParaStart()))
        return;
    // The options of a joined item are cleared first, so that undoing the join (performed before
    // these records are) gives them back to an item that starts its line again. The page break
    // is the item's own, also after a list marker: the marker's paragraph is the one it joins.
    bool full = false;
    if (sameAsPrev) {
        UndoableSetBR(itemNo, false, full);
        fullReformat = full;
        UndoableSetItemPageBreak(itemNo, false);
    }
    TRVUndoNewLineInfo* record = nullptr;
    if (TRVUndoList* list = GetUndoList()) {
        auto made = std::make_unique<TRVUndoNewLineInfo>(itemNo, item->GetSameAsPrev(), item->ParaNo);
        record = made.get();
        list->AddInfo(std::move(made));
    }
    // The value is -1 when nothing continues the item. If 4 starts a paragraph and 5 continues it,
    // joining 4 to item 3 gives 5, and both 4 and 5 take the style of 3.
    const int lastAffected = itemNo + 1 < GetItemCount() && !IsParaStart(itemNo + 1) ? GetParaEndItemNo(itemNo + 1) : -1;
    if (record)
        record->LastAffectedItemNo = lastAffected;
    const int last = lastAffected >= 0 ? lastAffected : itemNo;
    // The first item of the document has no predecessor whose style it could take, so its
    // paragraph style stays.
    if (sameAsPrev && itemNo > 0) {
        UndoableSetParaNo(itemNo, last, full, GetItemPara(itemNo - 1));
        fullReformat = fullReformat || full;
    } else if (!sameAsPrev && paraNo >= 0) {
        UndoableSetParaNo(itemNo, last, full, paraNo);
        fullReformat = fullReformat || full;
    }
    item->SetSameAsPrev(sameAsPrev);
    ItemsChanged();
}

void TRVEditRVData::UndoableSetBR(int itemNo, bool lineBreak, bool& fullReformat)
{
    fullReformat = false;
    TCustomRVItemInfo* item = GetItem(itemNo);
    // An item that continues its paragraph counts as having the option already, so asking for a
    // line break on it does nothing.
    if ((item->GetSameAsPrev() || item->GetBR()) == lineBreak)
        return;
    // Clearing the option of an item that continues its paragraph without it changes nothing: it
    // is not recorded, or an undo step could consist of it alone.
    if (!lineBreak && !item->GetBR())
        return;
    if (TRVUndoList* list = GetUndoList())
        list->AddInfo(std::make_unique<TRVUndoBRInfo>(itemNo, item->GetBR()));
    // The paragraph is measured on both sides of the change, because a line break alters which
    // items share a line and with it the smallest width.
    const int before = CalculateParaMinWidthOnFormatCanvas(itemNo);
    item->SetBR(lineBreak);
    ItemsChanged();
    fullReformat = WidthRule(*this, before, CalculateParaMinWidthOnFormatCanvas(itemNo));
}

void TRVEditRVData::UndoableSetPageBreak(int itemNo, bool pageBreak)
{
    GetItem(itemNo);
    // A paragraph's list marker carries its page break.
    if (itemNo > 0 && GetItem(itemNo - 1)->StyleNo == rvsListMarker)
        --itemNo;
    // With a list marker at 7 and its text at 8, a call for 8 changes item 7. UndoableNewLine
    // calls the inner method directly, because it means the item itself.
    UndoableSetItemPageBreak(itemNo, pageBreak);
}

void TRVEditRVData::UndoableSetItemPageBreak(int itemNo, bool pageBreak)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    // An item that continues its paragraph cannot be given a page break: the call returns here.
    // This is why TextStyleWalk::InsertBefore takes the break off before it makes the item
    // continue.
    if ((item->GetSameAsPrev() || item->GetPageBreakBefore()) == pageBreak)
        return;
    if (TRVUndoList* list = GetUndoList())
        list->AddInfo(std::make_unique<TRVUndoPageBreakInfo>(itemNo, item->GetPageBreakBefore()));
    item->SetPageBreakBefore(pageBreak);
    ItemsChanged();
}

// --- properties, tags and checkpoints ------------------------------------------------------------

void TRVEditRVData::UndoableSetExtraIntProperty(int itemNo, int property, int value)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    int old = 0;
    // An item that does not know the property reports false, and nothing is recorded or set.
    if (!item->GetExtraIntProperty(property, old) || old == value)
        return;
    if (TRVUndoList* list = GetUndoList())
        list->AddInfo(std::make_unique<TRVUndoExtraIntProperty>(itemNo, property, old));
    item->SetExtraIntProperty(property, value);
    ItemsChanged();
    // These properties influence how a picture is animated, so the animator is refreshed, and only
    // after the new value is in the item.
    if (property == rvepImageWidth || property == rvepImageHeight || property == rvepAnimationInterval)
        item->UpdateAnimator(this);
}

void TRVEditRVData::UndoableSetExtraStrProperty(int itemNo, int property, const std::string& value)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    std::string old;
    if (!item->GetExtraStrProperty(property, old) || old == value)
        return;
    if (TRVUndoList* list = GetUndoList())
        list->AddInfo(std::make_unique<TRVUndoExtraStrProperty>(itemNo, property, std::move(old)));
    item->SetExtraStrProperty(property, value);
}

// The unnamed flag has no effect; it stays in the signature for the callers that pass it.
void TRVEditRVData::UndoableSetTag(int itemNo, const TRVTag& tag, bool)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    // A text tag without characters is no tag, as the file writes it: an item keeping one
    // would not join its neighbours as the same document read back does.
    TRVTag value = tag;
    if (value.Text && value.Text->empty())
        value.Text.reset();
    // The comparison uses the cleaned value, so replacing a missing text tag by an empty one is no
    // change and leaves no record.
    if (item->Tag == value)
        return;
    if (TRVUndoList* list = GetUndoList())
        list->AddInfo(std::make_unique<TRVUndoTagInfo>(itemNo, item->Tag, TagsArePChars()));
    // Tags are values: the item holds its own copy whether or not it was handed over.
    item->Tag = std::move(value);
}

// Item number -1 stands for the document's pending checkpoint, which has no owner item. Ownership
// passes to the slot, and the checkpoint is then linked into the chain.
void TRVEditRVData::UndoableAddCheckpoint(int itemNo, std::unique_ptr<TRVCPInfo> checkpoint)
{
    if (!checkpoint)
        return;
    std::unique_ptr<TRVCPInfo>& slot = itemNo == -1 ? PendingCheckpoint : GetItem(itemNo)->Checkpoint;
    // One slot holds one checkpoint. The error comes before the record is added, so the undo list
    // does not describe an addition that never took place.
    if (slot)
        throw EZozaRizaError("Checkpoint error");
    if (TRVUndoList* list = GetUndoList())
        list->AddInfo(std::make_unique<TRVUndoAddCPInfo>(itemNo));
    TRVCPInfo* raw = checkpoint.get();
    // Links from an earlier place are dropped before InsertCheckpointInChain sets new ones.
    raw->PrevCheckpoint = raw->NextCheckpoint = nullptr;
    raw->OwnerItem = itemNo == -1 ? nullptr : GetItem(itemNo);
    slot = std::move(checkpoint);
    ++CheckpointCount;
    InsertCheckpointInChain(raw, itemNo);
}

void TRVEditRVData::UndoableDeleteCheckpoint(int itemNo)
{
    std::unique_ptr<TRVCPInfo>& slot = itemNo == -1 ? PendingCheckpoint : GetItem(itemNo)->Checkpoint;
    if (!slot)
        throw EZozaRizaError("Checkpoint error");
    TRVUndoDeleteCPInfo* record = nullptr;
    if (TRVUndoList* list = GetUndoList()) {
        auto made = std::make_unique<TRVUndoDeleteCPInfo>(itemNo, nullptr, TagsArePChars());
        record = made.get();
        list->AddInfo(std::move(made));
    }
    // This pointer does not own the checkpoint, which is about to be freed or to live on only in
    // an undo record.
    if (LastRaisedCP == slot.get())
        LastRaisedCP = nullptr;
    // The checkpoint leaves the chain while its neighbours can still be reached through it; its
    // own links are cleared only afterwards.
    UnlinkCheckpoint(slot.get(), true);
    slot->PrevCheckpoint = slot->NextCheckpoint = nullptr;
    if (record)
        record->Checkpoint = std::move(slot);
    else
        slot.reset();
}

void TRVEditRVData::UndoableMoveCheckpoint(int fromItemNo, int toItemNo)
{
    TRVCPInfo* source = fromItemNo == -1 ? PendingCheckpoint.get() : GetItem(fromItemNo)->Checkpoint.get();
    if (!source)
        return;
    // A checkpoint already at the target is deleted first, with a record, since adding to a filled
    // slot raises.
    if (toItemNo == -1 ? PendingCheckpoint != nullptr : GetItem(toItemNo)->Checkpoint != nullptr)
        UndoableDeleteCheckpoint(toItemNo);
    // A copy is added at the target before the original is deleted, because its data is read
    // through the source pointer. Moving thus consists of an ordinary addition and deletion, and
    // their records reverse it.
    auto copy = std::make_unique<TRVCPInfo>();
    CopyCheckpointData(*copy, *source, TagsArePChars());
    UndoableAddCheckpoint(toItemNo, std::move(copy));
    UndoableDeleteCheckpoint(fromItemNo);
}

// Sets one integer-like property by its name, on the given object or on the item itself. The
// result is the record, for a caller that wants to complete it, or null when the value was already
// set or nothing records. The record belongs to the undo list.
TRVUndoModifyItemProps* TRVEditRVData::ModifyItemIntProperty(int itemNo, qv::ObjectRef object,
    const TRVUndoModifyItemProps* recordClass, const std::string& propertyName, int value, bool affectsWidth,
    bool affectsSize)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    object = PropertyObject(*item, object);
    FindProperty(object, propertyName, true);
    const int old = object.Class->GetProperty(object.Object, propertyName).AsInteger();
    if (old == value)
        return nullptr;
    TRVUndoModifyItemIntProperty* record = nullptr;
    if (TRVUndoList* list = GetUndoList()) {
        record = MakeReverseRecord<TRVUndoModifyItemIntProperty>(recordClass, itemNo, object);
        // The raw pointer gets an owner at once, so the record is freed if filling it raises. The
        // pointer stays usable after the move into the list and is what the method returns.
        std::unique_ptr<TRVUndoInfo> owned(record);
        record->PropertyName = propertyName;
        record->OldValue = old;
        record->AffectsWidth = affectsWidth;
        record->AffectsSize = affectsSize;
        list->AddInfo(std::move(owned));
    }
    // The bracket lasts until the method returns, so AfterPropertyChange runs after the list has
    // been told of the change.
    PropertyChangeBracket bracket(*item);
    object.Class->SetProperty(object.Object, propertyName, qv::Variant(value));
    ItemsChanged();
    return record;
}

// The string counterpart of ModifyItemIntProperty, with the same order of check, record and write.
// It takes no width or size flags and sets none on the record.
TRVUndoModifyItemProps* TRVEditRVData::ModifyItemStrProperty(int itemNo, qv::ObjectRef object,
    const TRVUndoModifyItemProps* recordClass, const std::string& propertyName, const std::string& value)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    object = PropertyObject(*item, object);
    FindProperty(object, propertyName, false);
    std::string old = object.Class->GetProperty(object.Object, propertyName).AsString();
    if (old == value)
        return nullptr;
    TRVUndoModifyItemStrProperty* record = nullptr;
    if (TRVUndoList* list = GetUndoList()) {
        record = MakeReverseRecord<TRVUndoModifyItemStrProperty>(recordClass, itemNo, object);
        std::unique_ptr<TRVUndoInfo> owned(record);
        record->PropertyName = propertyName;
        record->OldValue = std::move(old);
        list->AddInfo(std::move(owned));
    }
    PropertyChangeBracket bracket(*item);
    object.Class->SetProperty(object.Object, propertyName, qv::Variant(value));
    ItemsChanged();
    return record;
}

// Sets several integer-like properties under one record and inside one pair of Before and After
// calls, so the item is told once and not for each value.
TRVUndoModifyItemProps* TRVEditRVData::ModifyItemIntProperties(int itemNo, qv::ObjectRef object,
    const TRVUndoModifyItemProps* recordClass, bool affectsWidth, bool affectsSize,
    const std::vector<std::pair<std::string, int>>& values)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    object = PropertyObject(*item, object);
    // Every name is checked before anything is recorded or written.
    for (const auto& [name, value] : values)
        FindProperty(object, name, true);
    TRVUndoModifyItemIntProperties* record = nullptr;
    TRVUndoList* list = GetUndoList();
    if (list) {
        record = MakeReverseRecord<TRVUndoModifyItemIntProperties>(recordClass, itemNo, object);
        // The record joins the list with no properties yet; each value that really changes is
        // added to it in the loop below, just before it is written.
        std::unique_ptr<TRVUndoInfo> owned(record);
        record->AffectsWidth = affectsWidth;
        record->AffectsSize = affectsSize;
        list->AddInfo(std::move(owned));
    }
    bool changed = false;
    {
        PropertyChangeBracket bracket(*item);
        // The values are applied last to first. If A goes from 1 to 5, B stays 2 and C goes from 3
        // to 7, the record holds C with 3 and then A with 1, and B is skipped.
        for (auto it = values.rbegin(); it != values.rend(); ++it) {
            // Each old value is read directly before its write and not all in advance, so the
            // effect of an earlier write on this property is seen.
            const int old = object.Class->GetProperty(object.Object, it->first).AsInteger();
            if (old == it->second)
                continue;
            if (record)
                record->Properties.emplace_back(it->first, old);
            object.Class->SetProperty(object.Object, it->first, qv::Variant(it->second));
            changed = true;
        }
    }
    if (changed)
        ItemsChanged();
    // A record that holds no change is taken back (it is the last one of the last action).
    if (record && record->Properties.empty()) {
        // The record is removed only if it is still the last one, as a property write may have
        // added records of its own behind it. In either case the caller gets null, because no
        // value changed.
        TRVUndoInfos* action = list->Last();
        if (action && !action->Records.empty() && action->Records.back().get() == record)
            action->Records.pop_back();
        return nullptr;
    }
    return record;
}
