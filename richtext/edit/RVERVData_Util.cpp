// The small operations every edit shares: the change notification, the reformat after one item
// changed, page breaks, where the caret stands in its line and paragraph, persistent
// checkpoints, the typing tag, text-edit reports, live spelling and the answers to deleted
// styles and caret moves.
#include "richtext/edit/RVERVData.h"

#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVEditScopes.h"

#include <algorithm>

// --- change and reformat ------------------------------------------------------------------------

void TRVEditRVData::Change(bool clearRedo)
{
    Editor().Modified = true;
    // Text inserted in one go keeps its tag: while rvstTextInsertion is set the typing tag
    // survives the change. Without the flag it is dropped here.
    if (!(StateFlags & rvstTextInsertion))
        ClearTypingTag();
    Editor().DoChange(clearRedo);
}

void TRVEditRVData::ReformatAfterItemChange(bool full, bool reformatAll, bool noScroll, int itemNo, bool refresh)
{
    // Formatting rebuilds the pieces, so a piece number may not outlive it. The caret is therefore
    // kept as an item and an offset, and turned back into a piece afterwards.
    int caretItemNo = -1, caretItemOffs = 0;
    if (const TRVCharPos* stop = CaretStop())
        DrawItemToItem(FCaretDrawItemNo, stop->PieceOffset, caretItemNo, caretItemOffs);
    if (full) {
        Format(true, reformatAll, noScroll, 0, GetFormatCanvas(), false, false, false);
        InvalidateParentControl();
    } else {
        int piece = -1, pieceOffs = 0;
        // An item can be laid out as several pieces. For the caret's own item the piece at the
        // caret is taken, for another item the one that holds its offset 0.
        if (caretItemNo == itemNo)
            piece = FCaretDrawItemNo;
        else
            ItemToDrawItem(itemNo, 0, piece, pieceOffs);
        if (piece >= 0)
            ReformatChangedParas(piece, piece, false, 0);
    }
    // Without a caret stop at the start caretItemNo is still -1, and no caret is placed here.
    // Otherwise the piece is looked up first, because the stops are built for the line of
    // FCaretDrawItemNo.
    if (caretItemNo >= 0 && caretItemNo < GetItemCount()) {
        int pieceOffs = 0;
        ItemToDrawItem(caretItemNo, caretItemOffs, FCaretDrawItemNo, pieceOffs);
        BuildCaretStops(pieceOffs - 2);
        UpdateCaret(refresh, refresh, false);
    }
    if (refresh)
        UpdateParentControl();
}

// Call this before the item changes and hand the result to EndItemModify. There the old width
// decides whether the whole document is formatted again or just the paragraph.
int TRVEditRVData::BeginItemModify(int itemNo)
{
    return CalculateParaMinWidthOnFormatCanvas(itemNo);
}

void TRVEditRVData::EndItemModify(int itemNo, int oldWidth)
{
    ReformatAfterItemChange(WidthChangeNeedsFullReformat(*this, itemNo, oldWidth), true, false, itemNo, true);
}

// --- current styles --------------------------------------------------------------------------

void TRVEditRVData::SetCurTextStyleNo(int styleNo)
{
    Editor().SetCurTextStyleNo(styleNo);
}

void TRVEditRVData::SetCurParaStyleNo(int paraNo)
{
    Editor().SetCurParaStyleNo(paraNo);
}

int TRVEditRVData::GetActualCurTextStyleNo()
{
    // The stored number is resolved against the current paragraph style, so the result can change
    // although FCurTextStyleNo stays the same.
    return ResolveStyleNo(FCurTextStyleNo, FCurParaStyleNo);
}

// --- page breaks -------------------------------------------------------------------------------

void TRVEditRVData::InsertPageBreak()
{
    Deselect(nullptr, true);
    BeginUndoAction(rvukInsertPageBreak, true);
    int itemNo = -1;
    bool hadBR = false;
    bool full = false;
    {
        // The new line and both property changes are recorded as one undo step. The scope must
        // close before Change is called, because DoChange counts a change and wakes live spelling
        // only outside an undo group.
        TRVUndoGroupScope group(*this);
        int caretItemNo = GetCaretItemNo();
        const int caretOffs = GetCaretItemOffset();
        if (caretItemNo >= 0) {
            const bool inside = caretOffs > GetOffsBeforeItem(caretItemNo);
            // The page break is a property of the item that begins a line, so a caret in the
            // middle of a line splits it first. With GetOffsBeforeItem at 1 and the caret at 3,
            // the caret is inside. An item right after a list marker already counts as the
            // beginning.
            const bool atContinuingStart = !inside && !IsFromNewLine(caretItemNo) && caretItemNo > 0
                && GetItemStyle(caretItemNo - 1) != rvsListMarker;
            if (inside || atContinuingStart)
                InsertNewLine(false);
            // Splitting the line can put the caret into another item, so the number is read again.
            itemNo = GetCaretItemNo();
            if (itemNo >= 0) {
                // The old value is kept for the test after the group: it is what tells whether a
                // line inside a paragraph has become a paragraph of its own.
                hadBR = GetItem(itemNo)->GetBR();
                UndoableSetBR(itemNo, false, full);
                UndoableSetPageBreak(itemNo, true);
            }
        }
    }
    // A line that becomes a paragraph may change the document's width: then all is formatted.
    if (itemNo >= 0 && hadBR)
        ReformatAfterItemChange(full, true, false, itemNo, true);
    RefreshParentControl();
    Change();
}

// --- where the caret stands ---------------------------------------------------------------------

bool TRVEditRVData::CaretAtParaStart(bool strict)
{
    const TRVCharPos* stop = CaretStop();
    if (!stop)
        return false;
    // The piece number is brought into line with the stop before the item and offset of the caret
    // are read.
    FCaretDrawItemNo = stop->PieceIndex;
    if (FCaretStop != 0)
        return false;
    const int itemNo = GetCaretItemNo();
    if (GetCaretItemOffset() > GetOffsBeforeItem(itemNo))
        return false;
    const TCustomRVItemInfo* item = GetItem(itemNo);
    // An item that continues the line can begin the paragraph only when a list marker stands
    // directly before it.
    if (item->GetSameAsPrev())
        return itemNo > 0 && GetItemStyle(itemNo - 1) == rvsListMarker;
    // A line made by a break inside a paragraph passes as a start unless strict is set.
    if (strict && item->GetBR())
        return false;
    return true;
}

bool TRVEditRVData::CaretAtParaEnd(bool strict)
{
    const TRVCharPos* stop = CaretStop();
    if (!stop)
        return false;
    FCaretDrawItemNo = stop->PieceIndex;
    if (FCaretStop != static_cast<int>(FCaretStops.size()) - 1)
        return false;
    const int itemNo = GetCaretItemNo();
    const TCustomRVItemInfo* item = GetItem(itemNo);
    // The offset is compared for text alone; for other items the last stop of the line is enough.
    if (item->IsText() && GetCaretItemOffset() < GetOffsAfterItem(itemNo))
        return false;
    if (itemNo + 1 >= GetItemCount())
        return true;
    const TCustomRVItemInfo* next = GetItem(itemNo + 1);
    if (next->GetSameAsPrev())
        return false;
    // With strict set, a following line that belongs to the same paragraph after a break means
    // this is not the end.
    return !(strict && next->GetBR());
}

bool TRVEditRVData::CaretOnLastLine()
{
    if (FCaretStops.empty())
        return false;
    // The stops cover the caret's line, so its last stop lies on the last piece exactly when no
    // line follows.
    return FCaretStops.back().PieceIndex == DrawItems.Count() - 1;
}

bool TRVEditRVData::CaretAtLineStart()
{
    return FCaretStop == 0;
}

bool TRVEditRVData::CaretAtLineEnd()
{
    // The cast keeps the comparison signed: an empty list gives -1 and not a huge unsigned number.
    return FCaretStop == static_cast<int>(FCaretStops.size()) - 1;
}

qv::TPoint TRVEditRVData::GetCaretClientPoint()
{
    const TRVCharPos* stop = CaretStop();
    if (!stop)
        return {};
    const TRVDrawLineInfo& piece = *DrawItems.GetItem(FCaretDrawItemNo);
    // Document coordinates become client ones by taking off the scroll offsets and one more pixel
    // each way. With CaretX 120, XAdjust 0 and a horizontal offset of 20, X is 99.
    return qv::TPoint{stop->CaretX + stop->XAdjust - GetHOffs() - 1, piece.Top - GetVOffs() - 1};
}

// --- persistent checkpoints --------------------------------------------------------------------

bool TRVEditRVData::HasPersistentCheckpoint(int itemNo)
{
    const TRVCPInfo* checkpoint = GetItemCheckpoint(itemNo);
    return checkpoint && checkpoint->IsPersistent;
}

bool TRVEditRVData::ParaHasPersistentCheckpoint(int itemNo)
{
    // The checkpoint test comes before the paragraph test, so the paragraph's first item is looked
    // at too before the walk back ends.
    for (int i = itemNo; i >= 0; --i) {
        if (HasPersistentCheckpoint(i))
            return true;
        if (IsParaStart(i))
            break;
    }
    for (int i = itemNo + 1; i < GetItemCount() && !IsParaStart(i); ++i)
        if (HasPersistentCheckpoint(i))
            return true;
    return false;
}

// True means that itemNo holds no persistent checkpoint any more, also when it had none. False
// means no neighbour in the same paragraph could take it, and nothing was changed.
bool TRVEditRVData::MovePersistentCheckpoint(int itemNo, bool backwardOnly)
{
    if (!HasPersistentCheckpoint(itemNo))
        return true;
    int target = -1;
    // The following item is preferred. If items 4 to 6 form a paragraph and 6 holds the
    // checkpoint, item 7 starts a new paragraph, so the checkpoint goes to 5.
    if (!backwardOnly && itemNo + 1 < GetItemCount() && !IsParaStart(itemNo + 1)
        && !HasPersistentCheckpoint(itemNo + 1))
        target = itemNo + 1;
    else if (!IsParaStart(itemNo) && itemNo > 0 && !HasPersistentCheckpoint(itemNo - 1))
        target = itemNo - 1;
    if (target < 0)
        return false;
    UndoableMoveCheckpoint(itemNo, target);
    return true;
}

// --- the typing tag ---------------------------------------------------------------------------

void TRVEditRVData::ClearTypingTag()
{
    FTypingTag = TRVTag{};
}

void TRVEditRVData::TakeTypingTag()
{
    // Cleared first, so that an item in another style leaves no old tag behind.
    ClearTypingTag();
    const int itemNo = GetCaretItemNo();
    if (itemNo >= 0 && GetItem(itemNo)->StyleNo == FCurTextStyleNo)
        FTypingTag = CopyTag(GetItem(itemNo)->Tag, TagsArePChars());
}

// --- text-edit reports ---------------------------------------------------------------------------

bool TRVEditRVData::DoItemTextEdit(const std::string& oldText, int itemNo)
{
    TCustomZozaRizaEdit* root = Editor().GetRootEditor();
    if (!root || !root->OnItemTextEdit)
        return false;
    TCustomRVItemInfo* item = GetItem(itemNo);
    // The handler works on copies; what it alters reaches the item through the undoable calls
    // below.
    TRVTag newTag = item->Tag;
    int newStyleNo = GetActualStyle(*item);
    root->OnItemTextEdit(*root, oldText, this, itemNo, newTag, newStyleNo);
    // Compared before the undoable calls, which store the new values in the item and would make
    // both sides equal. These calls join the undo action the caller has begun.
    const bool changed = newTag != item->Tag || newStyleNo != item->StyleNo;
    UndoableSetTag(itemNo, newTag, true);
    UndoableSetStyleNo(itemNo, newStyleNo);
    return changed;
}

bool TRVEditRVData::DoTypingItemTextEdit(const std::string& oldText, int itemNo, TRVUndoKind kind)
{
    TCustomZozaRizaEdit* root = Editor().GetRootEditor();
    if (!root || !root->OnItemTextEdit)
        return false;
    TCustomRVItemInfo* item = GetItem(itemNo);
    TRVTag newTag = item->Tag;
    int newStyleNo = GetActualStyle(*item);
    root->OnItemTextEdit(*root, oldText, this, itemNo, newTag, newStyleNo);
    const bool changed = newTag != item->Tag || newStyleNo != item->StyleNo;
    // Here the undo action is begun on the spot, and only for a real change, so ordinary typing
    // gets no extra step.
    if (changed) {
        BeginUndoAction(kind, true);
        UndoableSetTag(itemNo, newTag, true);
        UndoableSetStyleNo(itemNo, newStyleNo);
    }
    return changed;
}

// --- live spelling --------------------------------------------------------------------------

void TRVEditRVData::LaterSpellCheck(int itemNo, int offset, bool clearMarks)
{
    if (itemNo < 0 || itemNo >= GetItemCount())
        return;
    // Marks are cleared from one character before the offset: offset 5 clears from 4, while offset
    // 2 or less clears from 0.
    if (clearMarks)
        GetItem(itemNo)->ClearWordPainters(offset - 1 <= 1 ? 0 : offset - 1);
    if (TCustomZozaRizaEdit* root = Editor().GetRootEditor())
        root->LaterSpellCheckFrom(GetSourceRVData(), itemNo, offset);
}

// --- answers to the formatted document's notifications ------------------------------------------

void TRVEditRVData::BeforeCaretMove()
{
    TCustomZozaRizaEdit* innermost = Editor().GetInnermostEditor();
    if (!innermost)
        return;
    // The caret has not moved yet, so its item is still the one being left. The worker belongs to
    // the root editor, the caret to the innermost one.
    TRVEditRVData& data = innermost->EditData();
    if (TCustomZozaRizaEdit* root = Editor().GetRootEditor())
        root->RecheckModifiedWord(data.GetSourceRVData(), data.GetCaretItemNo());
}

void TRVEditRVData::AfterDeleteStyles(TRVDeleteUnusedStylesData& data)
{
    // Recorded actions can refer to styles by their old numbers, which no longer fit after the
    // renumbering.
    Editor().ClearUndo();
    if (FCurTextStyleNo != -1) {
        const int old = FCurTextStyleNo;
        FCurTextStyleNo = TRVDeleteUnusedStylesData::Renumbered(data.TextStyleMarks, old);
    }
    if (FAutoSwitchTextStyleNo >= 0 && FAutoSwitchTextStyleNo < data.TextStyleMarks.Count()) {
        if (data.TextStyleMarks[FAutoSwitchTextStyleNo] < 1)
            FAutoSwitchTextStyleNo = 0;
        else
            FAutoSwitchTextStyleNo = TRVDeleteUnusedStylesData::Renumbered(data.TextStyleMarks, FAutoSwitchTextStyleNo);
    }
    if (FCurParaStyleNo != -1)
        FCurParaStyleNo = TRVDeleteUnusedStylesData::Renumbered(data.ParaStyleMarks, FCurParaStyleNo);
    // With a cell editor open the setters would pass these numbers on to it. The fields already
    // hold the new values, so without the flag the setters would see no difference and stay
    // silent.
    if (!Editor().GetInplaceEditor()) {
        StateFlags |= rvstRepeatStyleNotification;
        SetCurTextStyleNo(FCurTextStyleNo);
        // Raised again because the text style setter has just cleared it.
        StateFlags |= rvstRepeatStyleNotification;
        SetCurParaStyleNo(FCurParaStyleNo);
    }
    TZozaRizaRVData::AfterDeleteStyles(data);
}
