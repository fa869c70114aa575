// Deleting: whether a selection may go, the deletion of the selection that keeps paragraphs,
// list markers, checkpoints and a running drop position consistent, the joining of two text
// items, and the Backspace and Delete keys at every place the caret can stand.
#include "richtext/edit/RVERVData.h"

#include "platform/CharType.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVEdit.h"

#include <algorithm>

namespace {

bool TakesWholeLine(const TCustomRVItemInfo* item)
{
    return item->GetBoolValue(0);
}

bool IsEmptyText(TCustomRVData& data, int itemNo)
{
    return data.GetItem(itemNo)->IsText() && data.GetItemTextRaw(itemNo).empty();
}

// The drop caret of a drag over the editor when it stands in this document (the record is the
// outermost editor's, also for a table cell's editor); nullptr otherwise.
TRVDragDropCaretInfo* DropCaretIn(TRVEditRVData& data)
{
    TRVDragDropCaretInfo* drop = data.GetDragDropCaretInfo();
    return drop && drop->RVData == &data ? drop : nullptr;
}

// The minimal width of the lines a deletion key may change: those of the items of the pieces it
// lays out again and of the item on each side, which a join draws into them (an item that comes
// to stand after a list marker stays on the marker's line). The pieces are those before the key;
// itemDelta is the change in the item count the key has made so far.
int WidthAroundDeletion(TRVEditRVData& data, int firstPiece, int lastPiece, int itemDelta)
{
    const int last = data.GetItemCount() - 1;
    if (last < 0)
        return 0;
    const int first = std::clamp(data.DrawItems.ItemNoOf(firstPiece) - 1, 0, last);
    return data.GetMinWidthOfItemRange(first, std::clamp(data.DrawItems.ItemNoOf(lastPiece) + 1 + itemDelta, first, last));
}

} // namespace

// --- whether the selection may be deleted ------------------------------------------------------

bool TRVEditRVData::CanDeleteSelection()
{
    if (!SelectionExists(false, false)) {
        if (PartialSelectedItem)
            return PartialSelectedItem->CanDeletePartiallySelected();
        return true;
    }
    if (TCustomRVData* active = GetActiveSubRVData()) {
        auto* edited = dynamic_cast<TRVEditRVData*>(active);
        return edited && edited != this ? edited->CanDeleteSelection() : false;
    }
    int s = -1, so = 0, e = -1, eo = 0;
    GetItemSelectionBounds(s, e, so, eo, true);
    if (s < 0 || e < 0)
        return true;
    for (int i = s + 1; i < e; ++i)
        if (IsItemProtected(i, rvprDeleteProtect))
            return false;
    // The parts of the first and last item.
    auto partAllowed = [&](int itemNo, int from, int to) {
        const int before = GetOffsBeforeItem(itemNo), after = GetOffsAfterItem(itemNo);
        from = std::max(from, before);
        to = std::min(to, after);
        if (from >= to)
            return true;
        if (!GetItem(itemNo)->IsText())
            return !IsItemProtected(itemNo, rvprDeleteProtect);
        if (from == before && to == after)
            return !IsItemProtected(itemNo, rvprDeleteProtect);
        return !IsItemProtected(itemNo, rvprModifyProtect);
    };
    if (!partAllowed(s, so, s == e ? eo : GetOffsAfterItem(s)))
        return false;
    if (s != e && !partAllowed(e, GetOffsBeforeItem(e), eo))
        return false;
    if (IsItemParaReadOnly(s)) {
        if (!IsParaStart(s) || so != GetOffsBeforeItem(s))
            return false;
        if (s == e && so == eo)
            return false;
    }
    if (IsItemParaReadOnly(e)) {
        if (eo != GetOffsAfterItem(e))
            return false;
        if (e + 1 < GetItemCount() && !IsParaStart(e + 1))
            return false;
    }
    if (TRVStyle* style = GetRVStyle(); style && FCurParaStyleNo >= 0 && FCurParaStyleNo < style->ParaStyles().Count()
        && (style->ParaStyles()[FCurParaStyleNo].Options & rvpaoReadOnly))
        return false;
    // Persistent checkpoints never go with a paragraph join.
    for (int i = s + 1; i <= e; ++i) {
        if (!IsParaStart(i))
            continue;
        for (int j = i; j <= e; ++j)
            if (HasPersistentCheckpoint(j))
                return false;
        for (int j = e + 1; j < GetItemCount() && !IsParaStart(j); ++j)
            if (HasPersistentCheckpoint(j))
                return false;
        break;
    }
    return true;
}

// --- edits that change nothing ----------------------------------------------------------------

TRVUnchangedParagraphs::TRVUnchangedParagraphs(TRVEditRVData& data, int firstItemNo, int lastItemNo)
    : m_data(data)
    , m_count(data.GetItemCount())
{
    if (firstItemNo < 0 || lastItemNo < firstItemNo || lastItemNo >= m_count || !data.FUndoList)
        return;
    for (int i = firstItemNo; i <= lastItemNo; ++i) {
        const int style = data.GetItemStyle(i);
        if (!data.GetItem(i)->IsText() && style != rvsListMarker && style != rvsTab && style != rvsBreak)
            return;
    }
    m_first = firstItemNo;
    m_last = lastItemNo;
    m_before = Record();
    const TRVUndoList& list = *data.FUndoList;
    m_lastAction = list.Last();
    m_actions = list.Count();
    m_lastRecords = m_lastAction ? m_lastAction->Count() : 0;
}

TRVUnchangedParagraphs TRVUnchangedParagraphs::AroundCaret(TRVEditRVData& data)
{
    const int count = data.GetItemCount();
    const int caretNo = data.GetCaretItemNo();
    if (caretNo < 0 || caretNo >= count)
        return TRVUnchangedParagraphs(data, -1, -1);
    const int paraFirst = data.GetFirstParaItem(caretNo);
    const int paraLast = data.GetParaEndItemNo(caretNo);
    return TRVUnchangedParagraphs(data, paraFirst > 0 ? data.GetFirstParaItem(paraFirst - 1) : paraFirst,
        paraLast + 1 < count ? data.GetParaEndItemNo(paraLast + 1) : paraLast);
}

std::string TRVUnchangedParagraphs::Record() const
{
    TRVMemoryStream stream;
    for (int i = m_first; i <= m_last; ++i) {
        TCustomRVItemInfo* item = m_data.GetItem(i);
        item->SaveRVF(stream, m_data, i, item->ParaNo, m_data.GetItemTextRaw(i), false);
    }
    return std::string(stream.Bytes());
}

bool TRVUnchangedParagraphs::DropRecordsIfUnchanged()
{
    if (m_first < 0 || m_data.GetItemCount() != m_count || Record() != m_before)
        return false;
    TRVUndoList& list = *m_data.FUndoList;
    TRVUndoInfos* action = list.Last();
    if (!action)
        return true;
    // The edit's records: those it added to the action that was last (in an undo group), or a
    // whole action it began after that one (the oldest action dropped at the list's limit or
    // not). Anything else changed the list meanwhile: the records stay.
    int from = 0;
    if (action == m_lastAction && list.Count() == m_actions)
        from = m_lastRecords;
    else if (list.Count() >= 2 ? list.Get(list.Count() - 2) != m_lastAction || m_lastAction->Count() != m_lastRecords
                               : m_lastAction != nullptr)
        return false;
    if (from > action->Count())
        return false;
    // A cell editor's action handed over meanwhile is a change made before the edit.
    for (int i = from; i < action->Count(); ++i)
        if (dynamic_cast<TRVCompositeUndo*>(action->Records[static_cast<std::size_t>(i)].get()))
            return false;
    action->Records.erase(action->Records.begin() + from, action->Records.end());
    m_data.DeleteEmptyUndoAction();
    return true;
}

// --- deleting the selection -------------------------------------------------------------------

bool TRVEditRVData::DeleteSelection()
{
    if (!SelectionExists(false, false)) {
        if (PartialSelectedItem) {
            if (PartialSelectedItem->CanDeletePartiallySelected()) {
                PartialSelectedItem->DeletePartiallySelected();
                return true;
            }
            Beep();
            return false;
        }
        return true;
    }
    if (GetActiveSubRVData() || !CanDeleteSelection()) {
        Beep();
        return false;
    }
    int s = -1, so = 0, e = -1, eo = 0;
    GetItemSelectionBounds(s, e, so, eo, true);

    // A drop position of a drag from this editor: inside the selection the drop is refused; after
    // it, it keeps its distance from the document's end, and in the end item its place in what
    // stays of that item: the part after the selection, behind the part before the selection when
    // the selection lies within the item. The record is the outermost editor's, also for a table
    // cell's editor.
    TRVDragDropCaretInfo* drop = DropCaretIn(*this);
    int dropFromEnd = -1, dropOffs = -1;
    if (drop && drop->ItemNo >= 0) {
        const bool afterStart = drop->ItemNo > s || (drop->ItemNo == s && drop->ItemOffs >= so);
        const bool beforeEnd = drop->ItemNo < e || (drop->ItemNo == e && drop->ItemOffs <= eo);
        if (afterStart && beforeEnd) {
            Beep();
            return false;
        }
        if (!beforeEnd) {
            dropFromEnd = GetItemCount() - drop->ItemNo;
            if (drop->ItemNo == e)
                dropOffs = drop->ItemOffs - eo + (s == e ? so : GetOffsBeforeItem(e));
        }
    }

    // A selection of nothing but empty items and list markers may leave the document as it was.
    bool holdsNothing = true;
    for (int i = s; i <= e && holdsNothing; ++i)
        holdsNothing = IsEmptyText(*this, i) || GetItemStyle(i) == rvsListMarker;
    const int count = GetItemCount();
    TRVUnchangedParagraphs unchanged(*this, holdsNothing ? GetFirstParaItem(s) : -1,
        holdsNothing ? GetParaEndItemNo(std::min(e + 1, count - 1)) : -1);

    BeginUndoAction(rvukDelete, true);
    int firstPiece = 0, lastPiece = 0;
    {
        int startNo = -1, endNo = -1, startOffs = 0, endOffs = 0;
        GetDrawItemSelectionBounds(startNo, endNo, startOffs, endOffs, true);
        GetParaDrawItemRange(startNo, endNo, firstPiece, lastPiece);
    }
    const int widthBefore = WidthAroundDeletion(*this, firstPiece, lastPiece, 0);
    TRVTag keptTag;
    {
        int movingNo = -1, movingOffs = 0;
        if (SelEndNo >= 0)
            DrawItemToItem(SelEndNo, SelEndOffs, movingNo, movingOffs);
        if (movingNo >= 0 && GetItem(movingNo)->StyleNo == FCurTextStyleNo)
            keptTag = CopyTag(GetItem(movingNo)->Tag, TagsArePChars());
    }
    SelStartNo = SelEndNo = -1;
    SelStartOffs = SelEndOffs = 0;
    // What is typed in place of the selection takes the text style the selection gave the
    // caret, not the style of whatever the caret comes to stand beside: placing the caret and
    // applying the paragraph's style below take the styles from the caret's item.
    const int textStyle = FCurTextStyleNo;
    const int autoSwitchTextStyle = FAutoSwitchTextStyleNo;

    // Normalised ends, never on a list marker.
    if (GetItem(s)->GetSameAsPrev() && so <= GetOffsBeforeItem(s) && s > 0) {
        --s;
        so = GetOffsAfterItem(s);
    }
    MovePositionOffMarker(s, so, true);
    MovePositionOffMarker(e, eo, true);

    std::vector<std::string> seqNames;
    std::vector<int> listNos;
    int seqIndex = -1, markerIndex = -1, lastNumbered = -1;
    CollectNumbering(s, e, true, seqNames, listNos, seqIndex, markerIndex, lastNumbered);

    const int countBefore = GetItemCount();
    bool full = false;
    // One persistent checkpoint of the deleted part survives at the start.
    {
        int holder = -1;
        if (so < GetOffsAfterItem(s) && HasPersistentCheckpoint(s))
            holder = s;
        for (int i = s + 1; holder < 0 && i <= e && !IsParaStart(i); ++i)
            if (i != e && HasPersistentCheckpoint(i))
                holder = i;
        if (holder < 0 && e != s && eo >= GetOffsAfterItem(e) && !IsParaStart(e) && HasPersistentCheckpoint(e))
            holder = e;
        if (holder >= 0) {
            const int survivor = so > GetOffsBeforeItem(s) || s == 0 || IsParaStart(s) ? s : s - 1;
            if (survivor != holder)
                UndoableMoveCheckpoint(holder, survivor);
        }
    }

    bool keptTail = false;
    if (s != e) {
        if (eo < GetOffsAfterItem(e)) {
            keptTail = true;
            if (GetItem(e)->IsText() && eo > 1) {
                const std::string old = GetItemTextRaw(e);
                UndoableDeleteSubstring(e, 1, eo - 1);
                DoItemTextEdit(old, e);
            }
        } else {
            bool f = false;
            UndoableDeleteItem(e, f);
            full = full || f;
        }
        if (e - 1 >= s + 1) {
            bool f = false;
            UndoableDeleteItems(s + 1, e - 1, f);
            full = full || f;
        }
    }
    const int tail = s + 1; // the kept part of the end item, now right after the start item
    const int cutEnd = s == e ? eo : GetOffsAfterItem(s);
    int caretItemNo = s, caretOffs = so;
    TCustomRVItemInfo* start = GetItem(s);
    if (so <= GetOffsBeforeItem(s) && cutEnd >= GetOffsAfterItem(s)) {
        const bool startsLine = !start->GetSameAsPrev();
        const bool afterMarker = s > 0 && GetItemStyle(s - 1) == rvsListMarker;
        // A selection ending before a table or a line keeps nothing of them on the list item's
        // line (they stay paragraphs of their own): the emptied item keeps an empty text after
        // its marker, which never stands alone.
        const bool tailOwnLine
            = tail < GetItemCount() && !GetItem(tail)->GetSameAsPrev() && TakesWholeLine(GetItem(tail));
        const bool lineRemains = (keptTail && !(afterMarker && tailOwnLine))
            || (tail < GetItemCount() && GetItem(tail)->GetSameAsPrev());
        if (!lineRemains && (startsLine || afterMarker)) {
            // An emptied line or list item stays as an empty paragraph.
            const bool lineBreak = start->GetBR(), sameAsPrev = start->GetSameAsPrev();
            const int paraNo = start->ParaNo;
            std::unique_ptr<TRVCPInfo> checkpoint;
            if (HasPersistentCheckpoint(s))
                checkpoint = CloneCheckpoint(*start->Checkpoint, TagsArePChars());
            bool f = false;
            UndoableDeleteItem(s, f);
            full = full || f;
            full = InsertEmptyTextItem(s, keptTag, lineBreak, sameAsPrev, FCurTextStyleNo, paraNo) || full;
            if (checkpoint)
                UndoableAddCheckpoint(s, std::move(checkpoint));
            caretItemNo = s;
            caretOffs = 1;
        } else if (startsLine && tail < GetItemCount()) {
            const bool lineBreak = start->GetBR();
            MovePersistentCheckpoint(s, false);
            bool f = false;
            UndoableDeleteItem(s, f);
            full = full || f;
            // The first item of a document always starts a paragraph, protected or not.
            if (s == 0 || !IsItemProtected(s, rvprParaStartProtect)) {
                UndoableNewLine(s, false, f, -1);
                full = full || f;
                UndoableSetBR(s, lineBreak && s > 0, f);
                full = full || f;
            }
            caretItemNo = s;
            caretOffs = GetOffsBeforeItem(s);
        } else {
            MovePersistentCheckpoint(s, false);
            bool f = false;
            UndoableDeleteItem(s, f);
            full = full || f;
            caretItemNo = std::max(s - 1, 0);
            caretOffs = s > 0 ? GetOffsAfterItem(s - 1) : GetOffsBeforeItem(0);
            // A line or a table shares its line with nothing: the kept tail stays a paragraph.
            if (keptTail && s < GetItemCount() && s > 0 && !GetItem(s)->GetSameAsPrev()
                && !TakesWholeLine(GetItem(s - 1)) && !TakesWholeLine(GetItem(s))) {
                UndoableNewLine(s, true, f, -1);
                full = full || f;
            }
        }
    } else {
        if (start->IsText() && cutEnd > so) {
            const std::string old = GetItemTextRaw(s);
            UndoableDeleteSubstring(s, so, cutEnd - so);
            DoItemTextEdit(old, s);
        }
        caretItemNo = s;
        caretOffs = so;
        bool f = false;
        if (keptTail && tail < GetItemCount() && !GetItem(tail)->GetSameAsPrev() && !TakesWholeLine(start)
            && !TakesWholeLine(GetItem(tail))) {
            UndoableNewLine(tail, true, f, -1);
            full = full || f;
        }
        // What followed a list marker or the deleted line end stays off a line or table kept
        // before it.
        if (UndoableLeaveWholeLine(tail, f))
            full = full || f;
    }

    if (drop && dropFromEnd >= 0) {
        drop->ItemNo = GetItemCount() - dropFromEnd;
        if (dropOffs >= 0)
            drop->ItemOffs = dropOffs;
    }
    if (caretItemNo + 1 < GetItemCount()
        && CanMergeTextItems(caretItemNo, GetItem(caretItemNo), GetItem(caretItemNo + 1), false)) {
        JoinWithNextItem(caretItemNo);
    }
    LaterSpellCheck(caretItemNo, caretOffs, true);
    const int itemDelta = GetItemCount() - countBefore;
    const int removedWidthParaItem = std::min(caretItemNo, GetItemCount() - 1);
    if (!full && DocumentWidth >= 0 && CalculateParaMinWidthOnFormatCanvas(removedWidthParaItem) >= DocumentWidth)
        full = true;
    // The lines the deletion touched weigh in the document's width as a whole, as a key's
    // deletion does: a line that does not wrap and made the document wide may have become
    // narrower, in the middle of an item, where no step of the deletion measured a width.
    if (!full && DocumentWidth >= 0) {
        const int widthAfter = WidthAroundDeletion(*this, firstPiece, lastPiece, itemDelta);
        full = widthAfter != widthBefore && (widthBefore >= DocumentWidth || DocumentWidth < widthAfter);
    }
    ReformatAfterEdit(full, firstPiece, itemDelta, lastPiece);

    SetCaretToItem(caretItemNo, caretOffs, true);
    int offset = 0;
    MoveCaretOffMarker(true, offset);
    if (const TRVCharPos* stop = CaretStop(); stop && GetDrawItemStyle(stop->PieceIndex) == rvsListMarker)
        BuildCaretStops(offset - 2);
    UpdateCaret(true, false, true);
    ApplyParaStyleToSelection(GetItem(caretItemNo)->ParaNo, false);
    FAutoSwitchTextStyleNo = autoSwitchTextStyle;
    SetCurTextStyleNo(textStyle);
    RefreshNumbering(GetFirstParaItem(std::min(s, GetItemCount() - 1)), markerIndex, seqNames, listNos, seqIndex);
    UpdateParentControl();
    // The selection is gone; a deletion that changed nothing leaves no step to undo and the
    // document unmodified.
    if (!unchanged.DropRecordsIfUnchanged())
        Change();
    DoSelect();
    return true;
}

// --- joining ---------------------------------------------------------------------------------------

void TRVEditRVData::JoinWithNextItem(int itemNo)
{
    TCustomRVItemInfo* first = GetItem(itemNo);
    TCustomRVItemInfo* second = GetItem(itemNo + 1);
    bool full = false;
    if (first->IsUnicode() != second->IsUnicode() && !GetItemTextRaw(itemNo + 1).empty()) {
        // The empty item goes; the one with text keeps its encoding and takes the empty one's place.
        if (first->IsParaStart())
            UndoableNewLine(itemNo + 1, false, full, first->ParaNo);
        UndoableSetBR(itemNo + 1, first->GetBR(), full);
        if (first->Checkpoint && !second->Checkpoint)
            UndoableMoveCheckpoint(itemNo, itemNo + 1);
        UndoableDeleteItem(itemNo, full);
        if (TRVDragDropCaretInfo* drop = DropCaretIn(*this); drop && drop->ItemNo > itemNo)
            --drop->ItemNo;
        return;
    }
    const bool firstEmpty = GetItemTextRaw(itemNo).empty();
    const int secondStyle = second->StyleNo;
    if (firstEmpty)
        UndoableSetTag(itemNo, second->Tag, false);
    const int firstLength = GetItemLength(itemNo);
    const std::string text = GetItemTextRaw(itemNo + 1);
    if (!text.empty())
        UndoableInsertSubstring(itemNo, firstLength + 1, text);
    if (!GetItem(itemNo)->Checkpoint && GetItem(itemNo + 1)->Checkpoint)
        UndoableMoveCheckpoint(itemNo + 1, itemNo);
    UndoableDeleteItem(itemNo + 1, full);
    if (firstEmpty)
        UndoableSetStyleNo(itemNo, secondStyle);
    if (TRVDragDropCaretInfo* drop = DropCaretIn(*this)) {
        if (drop->ItemNo == itemNo + 1) {
            drop->ItemNo = itemNo;
            drop->ItemOffs += firstLength;
        } else if (drop->ItemNo > itemNo + 1) {
            --drop->ItemNo;
        }
    }
}

bool TRVEditRVData::UndoableLeaveWholeLine(int itemNo, bool& fullReformat)
{
    fullReformat = false;
    if (itemNo <= 0 || itemNo >= GetItemCount() || !TakesWholeLine(GetItem(itemNo - 1)))
        return false;
    TCustomRVItemInfo* item = GetItem(itemNo);
    if (item->GetSameAsPrev()) {
        UndoableNewLine(itemNo, false, fullReformat, -1);
        return true;
    }
    // A line break there would begin a second line of the line's or the table's paragraph.
    if (item->GetBR()) {
        UndoableSetBR(itemNo, false, fullReformat);
        return true;
    }
    return false;
}

// --- Backspace and Delete ---------------------------------------------------------------------------

namespace {

// The UTF-16 units Backspace removes before the caret in UTF-16 text: a combining mark that ends
// a letter goes alone, as typing added it (a variation selector or keycap is part of its symbol,
// not a mark a writer adds); otherwise the whole character cluster, so that no surrogate pair,
// emoji sequence, flag or conjunct is left in pieces.
int CharactersBackspaceRemoves(TRVEditRVData& data, const std::string& text, int itemNo, int caretOffs)
{
    const int a = caretOffs - 1; // units before the caret
    if (a < 1)
        return 1;
    auto unit = [&](int i) {
        return static_cast<char16_t>(
            static_cast<unsigned char>(text[2 * i]) | (static_cast<unsigned char>(text[2 * i + 1]) << 8));
    };
    int lastUnits = 1;
    char32_t last = unit(a - 1);
    if (a >= 2 && last >= 0xDC00 && last <= 0xDFFF && unit(a - 2) >= 0xD800 && unit(a - 2) <= 0xDBFF) {
        lastUnits = 2;
        last = 0x10000 + ((static_cast<char32_t>(unit(a - 2)) - 0xD800) << 10) + (last - 0xDC00);
    }
    const int cluster = std::max(caretOffs - data.PrevCharOffs(text, itemNo, caretOffs), lastUnits);
    const bool variationSelector = (last >= 0xFE00 && last <= 0xFE0F) || (last >= 0xE0100 && last <= 0xE01EF)
        || (last >= 0x180B && last <= 0x180F);
    if (cluster > lastUnits && qv::IsCombiningMark(last) && !variationSelector && last != 0x20E3)
        return lastUnits;
    return cluster;
}

// The characters Backspace removes before 1-based position a + 1 of a text item.
int CharsToRemove(TRVEditRVData& data, int itemNo, int caretOffs, bool byWord, bool wholeCharacter)
{
    const std::string& text = data.GetItemTextRaw(itemNo);
    const TCustomRVItemInfo* item = data.GetItem(itemNo);
    const unsigned flags = item->IsUnicode() ? rvItemUnicodeFlag : 0;
    int a = caretOffs - 1; // the character before the caret
    if (wholeCharacter)
        return caretOffs - data.PrevCharOffs(text, itemNo, caretOffs);
    if (!byWord)
        return item->IsUnicode() ? CharactersBackspaceRemoves(data, text, itemNo, caretOffs) : 1;
    auto isDelimiter = [&](int position) { return data.IsDelimiter(text, position, item->ItemOptions); };
    auto isSpace = [&](int position) { return IsSpaceAt(text, position, flags); };
    int count = 1;
    while (a >= 2) {
        const bool beforeIsDelimiter = isDelimiter(a - 1);
        const bool currentIsDelimiter = isDelimiter(a);
        if (beforeIsDelimiter && !currentIsDelimiter)
            break;
        if (!beforeIsDelimiter && currentIsDelimiter && !isSpace(a))
            break;
        ++count;
        --a;
    }
    return count;
}

// The characters Backspace removes inside a text item before item offset caretOffs, leaving the
// item in place; -1 when it would remove the whole item (or the item holds no text).
int CharsRemovedInside(TRVEditRVData& data, int itemNo, int caretOffs, bool byWord, bool wholeCharacter)
{
    if (!data.GetItem(itemNo)->IsText())
        return -1;
    const int n = CharsToRemove(data, itemNo, caretOffs, byWord, wholeCharacter);
    return n < data.GetItemLength(itemNo) ? n : -1;
}

} // namespace

bool TRVEditRVData::BackspaceEditsWord(bool byWord)
{
    const TRVCharPos* stop = CaretStop();
    if (!stop)
        return false;
    int piece = stop->PieceIndex;
    int itemNo = DrawItems.ItemNoOf(piece);
    int caretOffs = GetCaretItemOffset();
    if (FCaretStop == 0 && caretOffs <= GetOffsBeforeItem(itemNo)) {
        // At the start of a line Backspace edits a word only where the line wraps inside a
        // paragraph: it works at the end of the line above.
        const TCustomRVItemInfo* item = GetItem(itemNo);
        if (itemNo == 0 || piece == 0 || !item->GetSameAsPrev() || GetItemStyle(itemNo - 1) == rvsListMarker
            || TakesWholeLine(item) || TakesWholeLine(GetItem(itemNo - 1)))
            return false;
        // That line's last place is the end of its last piece's item, with a blank the wrap hid
        // (the item before the caret's ends there), as Backspace takes it.
        itemNo = DrawItems.ItemNoOf(piece - 1);
        caretOffs = GetOffsAfterItem(itemNo);
    }
    return !IsItemParaReadOnly(itemNo) && CharsRemovedInside(*this, itemNo, caretOffs, byWord, false) > 0;
}

bool TRVEditRVData::DeleteBackward(bool byWord, bool wholeCharacter, bool afterPieceStep)
{
    const TRVCharPos* stop = CaretStop();
    if (!stop)
        return false;
    FCaretDrawItemNo = stop->PieceIndex;
    int piece = FCaretDrawItemNo;
    int itemNo = DrawItems.ItemNoOf(piece);
    int caretOffs = GetCaretItemOffset();
    if (afterPieceStep) {
        // The caret went back to the end of the line above: Backspace works at that line's last
        // place, the end of its last piece's item (with a blank the wrap hid). An empty piece
        // that ends the line holds no stop, the caret stands before it: its item is the last.
        int lineFirst = 0, lineLast = 0;
        GetLineDrawItems(piece, lineFirst, lineLast);
        if (lineLast + 1 >= DrawItems.Count() || DrawItems.ItemNoOf(lineLast + 1) != DrawItems.ItemNoOf(lineLast)) {
            piece = lineLast;
            itemNo = DrawItems.ItemNoOf(piece);
            caretOffs = GetOffsAfterItem(itemNo);
        } else if (piece + 1 >= DrawItems.Count() || DrawItems.ItemNoOf(piece + 1) != itemNo) {
            caretOffs = GetOffsAfterItem(itemNo);
        }
    }
    if (IsItemParaReadOnly(itemNo)) {
        Beep();
        return false;
    }
    TCustomRVItemInfo* item = GetItem(itemNo);
    const bool atLineStart = FCaretStop == 0 && caretOffs <= GetOffsBeforeItem(itemNo);
    if (atLineStart) {
        if (itemNo == 0) {
            if (!GetItem(0)->GetPageBreakBefore())
                return false;
            Editor().RemoveCurrentPageBreak();
            return true;
        }
        if (TakesWholeLine(item) || (TakesWholeLine(GetItem(itemNo - 1)) && !IsEmptyText(*this, itemNo))) {
            MoveCaretLeft(false, false);
            return false;
        }
        // A line that only wraps: Backspace works at the end of the line above.
        if (item->GetSameAsPrev() && GetItemStyle(itemNo - 1) != rvsListMarker) {
            if (piece == 0)
                return false;
            SetCaretToDrawItem(piece - 1, GetOffsAfterDrawItem(piece - 1), false);
            const bool changed = DeleteBackward(byWord, wholeCharacter, true);
            UpdateCaret(true, false, false);
            return changed;
        }
    }

    BeginUndoAction(rvukDelete, true);
    const int countBefore = GetItemCount();
    int firstPiece = 0, lastPiece = 0;
    GetParaDrawItemRange(piece, piece, firstPiece, lastPiece);
    const int widthBefore = WidthAroundDeletion(*this, firstPiece, lastPiece, 0);
    bool full = false;
    bool changed = false;
    bool renumber = false;
    int caretItemNo = itemNo, newCaretOffs = caretOffs;
    bool applyParaStyle = false;
    std::vector<std::string> seqNames;
    std::vector<int> listNos;
    int seqIndex = -1, markerIndex = -1, lastNumbered = -1;

    auto refuse = [&] {
        Beep();
        DeleteEmptyUndoAction();
        return false;
    };
    // Removes one item (a list marker before the caret, or an item the caret is after).
    auto removeItem = [&](int r) -> bool {
        if (IsItemParaReadOnly(r) || IsItemProtected(r, rvprDeleteProtect) || !MovePersistentCheckpoint(r, false))
            return false;
        CollectNumbering(r, r, true, seqNames, listNos, seqIndex, markerIndex, lastNumbered);
        TCustomRVItemInfo* removed = GetItem(r);
        const bool nextContinued = r + 1 < GetItemCount() && GetItem(r + 1)->GetSameAsPrev();
        const bool removedContinued = removed->GetSameAsPrev();
        const bool lineBreak = removed->GetBR();
        const bool pageBreak = removed->GetPageBreakBefore();
        const int paraNo = removed->ParaNo;
        bool f = false;
        UndoableDeleteItem(r, f);
        full = full || f;
        if (nextContinued && removedContinued) {
            caretItemNo = r - 1;
            newCaretOffs = GetOffsAfterItem(r - 1);
            if (CanMergeTextItems(r - 1, GetItem(r - 1), GetItem(r), false))
                JoinWithNextItem(r - 1);
        } else if (nextContinued) {
            UndoableNewLine(r, false, f, paraNo);
            full = full || f;
            UndoableSetBR(r, lineBreak && r > 0, f);
            full = full || f;
            UndoableSetPageBreak(r, pageBreak);
            caretItemNo = r;
            newCaretOffs = GetOffsBeforeItem(r);
        } else if (r > 0) {
            caretItemNo = r - 1;
            newCaretOffs = GetOffsAfterItem(r - 1);
        } else {
            // The document's first item went: what follows starts the document.
            if (GetItemCount() == 0) {
                full = InsertEmptyTextItem(0, TRVTag{}, false, false, FCurTextStyleNo, FCurParaStyleNo) || full;
            } else {
                UndoableNewLine(0, false, f, -1);
                full = full || f;
            }
            caretItemNo = 0;
            newCaretOffs = GetOffsBeforeItem(0);
        }
        renumber = true;
        return true;
    };

    if (CaretAtParaStart(false)) {
        const bool afterMarker = itemNo > 0 && GetItemStyle(itemNo - 1) == rvsListMarker;
        const int paraFirst = afterMarker ? itemNo - 1 : itemNo;
        const bool atParagraphStart = GetItem(paraFirst)->IsParaStart();
        if (atParagraphStart && GetItem(paraFirst)->GetPageBreakBefore()) {
            UndoableSetPageBreak(itemNo, false);
            changed = true;
        } else if (afterMarker) {
            if (!removeItem(itemNo - 1))
                return refuse();
            changed = true;
        } else if (IsEmptyText(*this, itemNo)) {
            if (IsItemProtected(itemNo, rvprDeleteProtect) || HasPersistentCheckpoint(itemNo))
                return refuse();
            bool f = false;
            UndoableDeleteItem(itemNo, f);
            full = full || f;
            // What followed the empty item on its line (a paste can leave one before a tab) goes
            // on in the paragraph before, unless that is a line or a table, which shares its
            // line with nothing: then it stays a paragraph of its own.
            if (UndoableLeaveWholeLine(itemNo, f))
                full = full || f;
            caretItemNo = itemNo - 1;
            newCaretOffs = GetOffsAfterItem(itemNo - 1);
            applyParaStyle = true;
            changed = true;
        } else if (IsEmptyText(*this, itemNo - 1)) {
            const int empty = itemNo - 1;
            // The empty item is a list item's text when it continues a marker's paragraph (a
            // marker alone in the paragraph before is no part of it).
            const bool markerBefore =
                empty > 0 && GetItemStyle(empty - 1) == rvsListMarker && !GetItem(empty)->IsParaStart();
            if (IsItemProtected(empty, rvprDeleteProtect) || IsItemParaReadOnly(empty)
                || (markerBefore && (ParaHasPersistentCheckpoint(empty) || ParaHasPersistentCheckpoint(itemNo))))
                return refuse();
            const bool emptyStartedPara = GetItem(empty)->IsParaStart() || markerBefore;
            bool f = false;
            UndoableDeleteItem(empty, f);
            full = full || f;
            caretItemNo = empty;
            newCaretOffs = GetOffsBeforeItem(empty);
            if (emptyStartedPara && !markerBefore) {
                UndoableSetBR(empty, false, f);
                full = full || f;
            }
            if (markerBefore) {
                UndoableNewLine(empty, true, f, -1);
                full = full || f;
            }
            changed = true;
        } else {
            const int previous = itemNo - 1;
            if (IsItemParaReadOnly(previous) || IsItemProtected(itemNo, rvprParaStartProtect)
                || ParaHasPersistentCheckpoint(itemNo))
                return refuse();
            if (CanMergeTextItems(previous, GetItem(previous), item, true)) {
                const int junction = GetOffsAfterItem(previous);
                JoinWithNextItem(previous);
                caretItemNo = previous;
                newCaretOffs = junction;
            } else {
                bool f = false;
                UndoableNewLine(itemNo, true, f, -1);
                full = full || f;
            }
            applyParaStyle = true;
            changed = true;
        }
    } else {
        if (const int n = CharsRemovedInside(*this, itemNo, caretOffs, byWord, wholeCharacter); n >= 0) {
            if (IsItemProtected(itemNo, rvprModifyProtect))
                return refuse();
            const std::string old = GetItemTextRaw(itemNo);
            UndoableDeleteSubstring(itemNo, caretOffs - n, n);
            DoItemTextEdit(old, itemNo);
            Editor().GetRootEditor()->AdjustMisspellingsOnDelete(this, itemNo, caretOffs - n, n);
            newCaretOffs = caretOffs - n;
        } else {
            // The item before the caret goes whole; alone on its line it leaves an empty item.
            const bool startsLine = !item->GetSameAsPrev()
                || (itemNo > 0 && GetItemStyle(itemNo - 1) == rvsListMarker);
            const bool alone = itemNo + 1 >= GetItemCount() || !GetItem(itemNo + 1)->GetSameAsPrev();
            if (startsLine && alone) {
                if (IsItemProtected(itemNo, rvprDeleteProtect))
                    return refuse();
                TRVTag tag;
                if (item->StyleNo == FCurTextStyleNo)
                    tag = CopyTag(item->Tag, TagsArePChars());
                std::unique_ptr<TRVCPInfo> checkpoint;
                if (item->Checkpoint)
                    checkpoint = CloneCheckpoint(*item->Checkpoint, TagsArePChars());
                const bool lineBreak = item->GetBR(), sameAsPrev = item->GetSameAsPrev();
                const bool pageBreak = item->GetPageBreakBefore();
                // A note or a numbered item that goes renumbers those after it.
                CollectNumbering(itemNo, itemNo, true, seqNames, listNos, seqIndex, markerIndex, lastNumbered);
                renumber = true;
                bool f = false;
                UndoableDeleteItem(itemNo, f);
                full = full || f;
                full = InsertEmptyTextItem(itemNo, tag, lineBreak, sameAsPrev, FCurTextStyleNo, FCurParaStyleNo)
                    || full;
                if (pageBreak)
                    UndoableSetPageBreak(itemNo, true);
                if (checkpoint)
                    UndoableAddCheckpoint(itemNo, std::move(checkpoint));
                caretItemNo = itemNo;
                newCaretOffs = 1;
            } else if (!removeItem(itemNo)) {
                return refuse();
            }
        }
        changed = true;
    }

    FinishDeletionKey(full, widthBefore, firstPiece, GetItemCount() - countBefore, lastPiece, caretItemNo,
        newCaretOffs, applyParaStyle, renumber ? markerIndex : -2, seqNames, listNos, seqIndex);
    return changed;
}

void TRVEditRVData::FinishDeletionKey(bool full, int widthBefore, int firstDrawItemNo, int itemCountChange,
    int lastDrawItemNo, int caretItemNo, int caretOffs, bool applyParaStyle, int markerIndex,
    const std::vector<std::string>& seqNames, const std::vector<int>& listNos, int seqIndex)
{
    // The changed lines weigh in the document's width as a whole: each step of the key weighs
    // only its own item, and an item that comes to stand after a list marker (or a marker that
    // goes) changes the width of a line no step measured.
    if (!full && DocumentWidth >= 0) {
        const int widthAfter = WidthAroundDeletion(*this, firstDrawItemNo, lastDrawItemNo, itemCountChange);
        full = widthAfter != widthBefore && (widthBefore >= DocumentWidth || DocumentWidth < widthAfter);
    }
    LaterSpellCheck(std::min(caretItemNo, GetItemCount() - 1), caretOffs, true);
    ReformatAfterEdit(full, firstDrawItemNo, itemCountChange, lastDrawItemNo);
    SetCaretToItem(caretItemNo, caretOffs, true);
    if (applyParaStyle)
        ApplyParaStyleToSelection(GetItem(caretItemNo)->ParaNo, false);
    if (markerIndex != -2 && !full)
        RefreshNumbering(std::max(0, caretItemNo), markerIndex, seqNames, listNos, seqIndex);
    UpdateParentControl();
}

bool TRVEditRVData::DeleteForward(bool ctrl, bool afterPieceStep)
{
    (void)ctrl;
    (void)afterPieceStep;
    const TRVCharPos* stop = CaretStop();
    if (!stop)
        return false;
    FCaretDrawItemNo = stop->PieceIndex;
    const int piece = FCaretDrawItemNo;
    const int itemNo = DrawItems.ItemNoOf(piece);
    const int caretOffs = GetCaretItemOffset();
    if (IsItemParaReadOnly(itemNo)) {
        Beep();
        return false;
    }
    TCustomRVItemInfo* item = GetItem(itemNo);
    const bool lastStop = FCaretStop == static_cast<int>(FCaretStops.size()) - 1;
    const bool atItemEnd = caretOffs >= GetOffsAfterItem(itemNo);
    const bool atLineEnd = lastStop && atItemEnd;
    // The first piece of the line below.
    int lineFirst = 0, lineLast = 0;
    GetLineDrawItems(piece, lineFirst, lineLast);
    const int nextLine = lineLast + 1;
    if (atLineEnd) {
        if (TakesWholeLine(item)
            || (itemNo + 1 < GetItemCount() && TakesWholeLine(GetItem(itemNo + 1)) && !IsEmptyText(*this, itemNo))) {
            MoveCaretRight(false, false);
            return false;
        }
        if (itemNo + 1 >= GetItemCount()) {
            if (IsEmptyText(*this, itemNo) && itemNo > 0)
                return DeleteBackward(false, false, false);
            return false;
        }
        // A line that only wraps: Delete works at the start of the line below (after an empty
        // piece that ends this line: it holds no stop, a caret put on it comes back here).
        if (GetItem(itemNo + 1)->GetSameAsPrev() && nextLine < DrawItems.Count()) {
            SetCaretToDrawItem(nextLine, GetOffsBeforeDrawItem(nextLine), false);
            const bool changed = DeleteForward(ctrl, true);
            UpdateCaret(true, false, false);
            return changed;
        }
    }

    if (!atLineEnd) {
        // Inside the line: one stop right, then Backspace takes the whole character before it.
        BeginUndoAction(rvukDelete, true);
        if (!lastStop) {
            ++FCaretStop;
            FCaretDrawItemNo = FCaretStops[static_cast<size_t>(FCaretStop)].PieceIndex;
        } else if (nextLine < DrawItems.Count()) {
            FCaretDrawItemNo = nextLine;
            BuildCaretStops(GetOffsBeforeDrawItem(nextLine) - 1);
        }
        const bool changed = DeleteBackward(false, true, false);
        if (!changed)
            DeleteEmptyUndoAction();
        return changed;
    }

    BeginUndoAction(rvukDelete, true);
    const int countBefore = GetItemCount();
    int firstPiece = 0, lastPiece = 0;
    GetParaDrawItemRange(piece, std::min(piece + 1, DrawItems.Count() - 1), firstPiece, lastPiece);
    const int widthBefore = WidthAroundDeletion(*this, firstPiece, lastPiece, 0);
    bool full = false;
    int caretItemNo = itemNo, newCaretOffs = caretOffs;
    bool applyParaStyle = false;
    bool renumber = false;
    std::vector<std::string> seqNames;
    std::vector<int> listNos;
    int seqIndex = -1, markerIndex = -1, lastNumbered = -1;
    auto refuse = [&] {
        Beep();
        DeleteEmptyUndoAction();
        return false;
    };
    const int next = itemNo + 1;
    auto emptyRemovalRefused = [&](int x) {
        const bool markerBefore = x > 0 && GetItemStyle(x - 1) == rvsListMarker;
        return IsItemProtected(x, rvprDeleteProtect) || IsItemParaReadOnly(x) || ParaHasPersistentCheckpoint(x)
            || (markerBefore && IsItemProtected(x - 1, rvprDeleteProtect));
    };
    if (IsEmptyText(*this, itemNo)) {
        if (emptyRemovalRefused(itemNo))
            return refuse();
        const bool markerBefore = itemNo > 0 && GetItemStyle(itemNo - 1) == rvsListMarker;
        const bool startsPara = item->IsParaStart() || markerBefore;
        bool f = false;
        if (startsPara && next < GetItemCount() && GetItem(next)->GetBR()) {
            UndoableSetBR(next, false, f);
            full = full || f;
        }
        int removed = itemNo;
        if (markerBefore) {
            CollectNumbering(itemNo - 1, itemNo - 1, true, seqNames, listNos, seqIndex, markerIndex, lastNumbered);
            UndoableDeleteItems(itemNo - 1, itemNo, f);
            removed = itemNo - 1;
            renumber = true;
        } else {
            UndoableDeleteItem(itemNo, f);
        }
        full = full || f;
        if (removed < GetItemCount()) {
            caretItemNo = removed;
            newCaretOffs = GetOffsBeforeItem(removed);
            MovePositionOffMarker(caretItemNo, newCaretOffs, true);
        } else {
            caretItemNo = removed - 1;
            newCaretOffs = GetOffsAfterItem(removed - 1);
        }
    } else if (IsEmptyText(*this, next)) {
        if (emptyRemovalRefused(next))
            return refuse();
        bool f = false;
        UndoableDeleteItem(next, f);
        full = full || f;
        applyParaStyle = true;
    } else {
        if (IsItemParaReadOnly(next) || IsItemProtected(next, rvprParaStartProtect) || ParaHasPersistentCheckpoint(next))
            return refuse();
        if (CanMergeTextItems(itemNo, item, GetItem(next), true)) {
            JoinWithNextItem(itemNo);
        } else {
            int follower = next;
            if (GetItemStyle(next) == rvsListMarker) {
                if (IsItemProtected(next, rvprDeleteProtect))
                    return refuse();
                CollectNumbering(next, next, true, seqNames, listNos, seqIndex, markerIndex, lastNumbered);
                bool f = false;
                UndoableDeleteItem(next, f);
                full = full || f;
                renumber = true;
            }
            if (follower < GetItemCount()) {
                bool f = false;
                if (!GetItem(follower)->GetSameAsPrev()) {
                    UndoableNewLine(follower, true, f, -1);
                    full = full || f;
                }
                if (CanMergeTextItems(itemNo, item, GetItem(follower), false))
                    JoinWithNextItem(itemNo);
            }
        }
        applyParaStyle = true;
    }

    FinishDeletionKey(full, widthBefore, firstPiece, GetItemCount() - countBefore, lastPiece, caretItemNo,
        newCaretOffs, applyParaStyle, renumber ? markerIndex : -2, seqNames, listNos, seqIndex);
    return true;
}
