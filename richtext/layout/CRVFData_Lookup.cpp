// Lookups between items and drawing pieces, pieces by position, repainting one piece, item
// origins, the piece range of a paragraph edit and checkpoint visibility.
#include "richtext/layout/CRVFData.h"

#include <algorithm>

// --- items and pieces ---------------------------------------------------------------------------------

int TCustomRVFormattedData::FindFirstDrawItemOfItem(int itemNo)
{
    // Pieces are in item order: the first piece whose item is not before itemNo.
    int lo = 0, hi = DrawItems.Count();
    // The bounds close in on the first piece with an item number of at least itemNo. With pieces
    // of items 0, 0, 1, 3, item 1 gives piece 2; item 2 stops at piece 3, which belongs to item 3,
    // so the answer is -1.
    while (lo < hi) {
        const int middle = lo + (hi - lo) / 2;
        if (DrawItems.ItemNoOf(middle) < itemNo)
            lo = middle + 1;
        else
            hi = middle;
    }
    // lo equals the count when every piece belongs to an earlier item, so the bound is tested
    // before the piece is read.
    return lo < DrawItems.Count() && DrawItems.ItemNoOf(lo) == itemNo ? lo : -1;
}

int TCustomRVFormattedData::ItemToFirstDrawItem(int itemNo)
{
    if (itemNo < 0 || itemNo >= GetItemCount())
        return -1;
    TCustomRVItemInfo* item = GetItem(itemNo);
    // Shared items can be laid out by more than one document, so the number stored in the item is
    // neither read nor written for them.
    const int hint = ShareItems() ? -1 : item->FirstDrawItemNo;
    // The stored number is only a hint and may be out of date after pieces were inserted or
    // removed. It is accepted when the piece belongs to this item and the piece before it does
    // not; otherwise the binary search finds the right one and renews the hint.
    if (hint >= 0 && hint < DrawItems.Count() && DrawItems.ItemNoOf(hint) == itemNo
        && (hint == 0 || DrawItems.ItemNoOf(hint - 1) != itemNo))
        return hint;
    const int found = FindFirstDrawItemOfItem(itemNo);
    if (!ShareItems())
        item->FirstDrawItemNo = found;
    return found;
}

// Turns an item position into a piece position. Text offsets are 1-based in both: a piece with
// Offs 6 holds item offset 8 at its own offset 3. When the item is negative or has no piece,
// drawItemNo is -1 and the offset is passed through.
void TCustomRVFormattedData::ItemToDrawItem(int itemNo, int itemOffs, int& drawItemNo, int& drawItemOffs)
{
    drawItemNo = -1;
    drawItemOffs = itemOffs;
    if (itemNo < 0)
        return;
    const int first = ItemToFirstDrawItem(itemNo);
    if (first < 0)
        return;
    // Offsets of other items do not count characters, so they are kept unchanged on the item's
    // first piece.
    if (!GetItem(itemNo)->IsText()) {
        drawItemNo = first;
        return;
    }
    // The item's last piece.
    int lo = first, hi = DrawItems.Count() - 1;
    while (lo < hi) {
        // The middle is rounded up because lo can be set to it; rounded down, a range of two would
        // never shrink.
        const int middle = lo + (hi - lo + 1) / 2;
        if (DrawItems.ItemNoOf(middle) == itemNo)
            lo = middle;
        else
            hi = middle - 1;
    }
    const int last = lo;
    // The first piece after the item's first whose start is at or after the offset.
    int a = first + 1, b = last + 1;
    while (a < b) {
        const int middle = a + (b - a) / 2;
        if (DrawItems.GetItem(middle)->Offs >= itemOffs)
            b = middle;
        else
            a = middle + 1;
    }
    auto reaches = [&](int piece) {
        const TRVDrawLineInfo* p = DrawItems.GetItem(piece);
        return static_cast<std::int64_t>(p->Offs) + p->Length >= itemOffs;
    };
    auto answer = [&](int piece, int offs) {
        drawItemNo = piece;
        drawItemOffs = offs;
    };
    if (a <= last) {
        // A position on the border of two pieces is the end of the earlier one; a blank that a
        // wrap swallowed maps to the end of the piece before it.
        const int piece = reaches(a - 1) ? a - 1 : a;
        answer(piece, itemOffs - DrawItems.GetItem(piece)->Offs + 1);
        return;
    }
    const TRVDrawLineInfo* lastPiece = DrawItems.GetItem(last);
    if (reaches(last)) {
        answer(last, itemOffs - lastPiece->Offs + 1);
        return;
    }
    // The item's trailing blank was not placed at a wrap.
    if (last + 1 < DrawItems.Count()) {
        const TRVDrawLineInfo* next = DrawItems.GetItem(last + 1);
        // The next piece takes the position only if it stands at the beginning of its own item.
        if (next->Offs <= GetOffsBeforeItem(next->ItemNo)) {
            answer(last + 1, GetOffsBeforeDrawItem(last + 1));
            return;
        }
    }
    // With no such piece to go to, the position is held at the end of the last one.
    answer(last, lastPiece->Length + 1);
}

// The reverse of ItemToDrawItem, though a round trip can change the piece. If pieces start at Offs
// 1 and 6 without a gap, offset 1 of the second becomes item offset 6, which maps back to the end
// of the first. A piece number out of range gives item -1.
void TCustomRVFormattedData::DrawItemToItem(int drawItemNo, int drawItemOffs, int& itemNo, int& itemOffs)
{
    itemOffs = drawItemOffs;
    if (drawItemNo < 0 || drawItemNo >= DrawItems.Count()) {
        itemNo = -1;
        return;
    }
    const TRVDrawLineInfo* piece = DrawItems.GetItem(drawItemNo);
    itemNo = piece->ItemNo;
    if (GetItem(itemNo)->IsText())
        itemOffs = drawItemOffs + piece->Offs - 1;
}

void TCustomRVFormattedData::GetLineDrawItems(int drawItemNo, int& first, int& last)
{
    first = drawItemNo;
    // Piece 0 ends the walk whether or not it is marked as a line start.
    while (first > 0 && !DrawItems.GetItem(first)->StartsLine())
        --first;
    last = drawItemNo;
    while (last + 1 < DrawItems.Count() && !DrawItems.GetItem(last + 1)->StartsLine())
        ++last;
}

// Expects the last piece of a line: pieces after the given one are not looked at, so a taller one
// among them would be missed. The lowest bottom on the line counts, not that of the last piece.
int TCustomRVFormattedData::LineEnd(int lastDrawItemNo)
{
    // Read without applying a pending shift to the pieces' block: the end of the document is
    // asked for after every edit.
    std::int64_t bottom = GetTopMargin();
    for (int i = lastDrawItemNo; i >= 0; --i) {
        const TRVDrawLineInfo* piece = DrawItems.PeekItem(i);
        // The top comes from TopOf, because the Top inside a piece read with PeekItem may still
        // lack the pending shift.
        bottom = std::max(bottom, static_cast<std::int64_t>(DrawItems.TopOf(i)) + piece->Height + piece->SpacingBelow);
        if (piece->StartsLine())
            break;
    }
    return RVClampCoord(bottom + DrawItems.PeekItem(lastDrawItemNo)->LineBottomOffset);
}

// --- pieces by position ----------------------------------------------------------------------------------

int TCustomRVFormattedData::FindDrawItemByY(int y, int mode)
{
    const int count = DrawItems.Count();
    // Also covers the empty document, so 0 is not proof that a piece exists.
    if (count == 0 || DrawItems.TopOf(0) >= y)
        return 0;
    if (mode == rvfdiLastLine && DrawItems.TopOf(count - 1) < y)
        return count - 1;
    int lo = 1, hi = count - 1;
    // Relies on tops that do not decrease from piece to piece. If none is at or below y, the
    // search ends on the last piece.
    while (lo < hi) {
        const int middle = lo + (hi - lo) / 2;
        if (DrawItems.TopOf(middle) >= y)
            hi = middle;
        else
            lo = middle + 1;
    }
    // With a single piece lo starts at 1, beyond the end, and is brought back to 0.
    const int found = std::min(lo, count - 1);
    if (mode == rvfdiLineBack) {
        int start = found;
        while (start > 0 && !DrawItems.GetItem(start)->StartsLine())
            --start;
        // Two lines up: a safe first piece for painting the view.
        for (int lines = 0; lines < 2; ++lines) {
            if (start == 0)
                return 0;
            --start;
            while (start > 0 && !DrawItems.GetItem(start)->StartsLine())
                --start;
        }
        int last = start;
        while (last + 1 < count && !DrawItems.GetItem(last + 1)->StartsLine())
            ++last;
        return last;
    }
    if (mode == rvfdiLastLine) {
        int piece = found;
        while (piece < count - 1 && DrawItems.TopOf(piece) < y)
            ++piece;
        return piece;
    }
    return found;
}

// Returns the piece whose rectangle contains the document point, or -1 when the point lies in a
// gap, such as beside a short line.
int TCustomRVFormattedData::GetDrawItemAtPoint(int x, int y)
{
    const int count = DrawItems.Count();
    if (count == 0)
        return -1;
    auto contains = [&](int i) {
        const TRVDrawLineInfo* piece = DrawItems.GetItem(i);
        return PointInBounds(x, y, piece->Left, piece->Top, piece->Width, piece->Height);
    };
    if (contains(0))
        return 0;
    // The last piece whose top is not below the point.
    int lo = 0, hi = count - 1;
    while (lo < hi) {
        const int middle = lo + (hi - lo + 1) / 2;
        if (DrawItems.TopOf(middle) <= y)
            lo = middle;
        else
            hi = middle - 1;
    }
    int start = lo;
    // Back over pieces of lines that overlap this one.
    while (start > 0) {
        const TRVDrawLineInfo* before = DrawItems.GetItem(start - 1);
        if (static_cast<std::int64_t>(before->Top) + before->Height <= DrawItems.TopOf(start))
            break;
        --start;
    }
    // A band reaches from the top of its first piece to that piece's bottom: top 100 and height 20
    // cover tops below 120. The second band catches pieces just past that limit.
    for (int band = 0; band < 2 && start < count; ++band) {
        const TRVDrawLineInfo* first = DrawItems.GetItem(start);
        const std::int64_t limit = static_cast<std::int64_t>(first->Top) + first->Height;
        int i = start;
        for (; i < count && DrawItems.TopOf(i) < limit; ++i)
            if (contains(i))
                return i;
        // A first piece without height gives an empty band, so one piece is skipped to keep the
        // loop moving.
        start = i == start ? i + 1 : i;
    }
    return -1;
}

// The piece number is not checked, so it must be valid. The rectangle grows by inflate on all
// sides and is then moved from document to view coordinates: Left 50, inflate 2 and scroll offset
// 30 give 18.
void TCustomRVFormattedData::InvalidateDrawItem(int drawItemNo, int inflate)
{
    PositionChanged();
    const TRVDrawLineInfo* piece = DrawItems.GetItem(drawItemNo);
    qv::TRect rect{piece->Left - inflate, piece->Top - inflate, piece->Left + piece->Width + inflate,
        piece->Top + piece->Height + inflate};
    const int h = GetHOffs(), v = GetVOffs();
    rect.Left -= h;
    rect.Right -= h;
    rect.Top -= v;
    rect.Bottom -= v;
    InvalidateParentControlRect(rect);
}

int TCustomRVFormattedData::FirstPieceOf(const TCustomRVItemInfo* item)
{
    const int hint = ShareItems() ? -1 : item->FirstDrawItemNo;
    // The hinted piece leads to an item number without asking GetItemNo. The item found there must
    // be this very one, as the hint may have gone stale.
    if (hint >= 0 && hint < DrawItems.Count()) {
        const int itemNo = DrawItems.ItemNoOf(hint);
        if (itemNo >= 0 && itemNo < GetItemCount() && GetItem(itemNo) == item)
            return ItemToFirstDrawItem(itemNo);
    }
    const int itemNo = GetItemNo(item);
    return itemNo >= 0 ? ItemToFirstDrawItem(itemNo) : -1;
}

bool TCustomRVFormattedData::GetItemOrigin(TCustomRVItemInfo* item, int& left, int& top)
{
    // DrawItemUnderMouse serves as a memory between calls. It is kept while it still belongs to
    // the item asked for and is otherwise replaced, with -1 when the item has no piece; left and
    // top are then not written.
    const bool cached = DrawItemUnderMouse >= 0 && DrawItemUnderMouse < DrawItems.Count()
        && GetItem(DrawItems.ItemNoOf(DrawItemUnderMouse)) == item;
    if (!cached)
        DrawItemUnderMouse = FirstPieceOf(item);
    if (DrawItemUnderMouse < 0)
        return false;
    const TRVDrawLineInfo* piece = DrawItems.GetItem(DrawItemUnderMouse);
    left = piece->Left;
    top = piece->Top;
    CachedItem = item;
    return true;
}

// Compares pointers only. CachedItem does not own its item, so it has to be cleared before that
// item goes away.
void TCustomRVFormattedData::ForgetCachedItem(const TCustomRVItemInfo* item)
{
    if (CachedItem == item)
        CachedItem = nullptr;
}

// --- the pieces of a paragraph edit ------------------------------------------------------------------------

bool TCustomRVFormattedData::IsDrawItemParaStartForRange(int drawItemNo)
{
    const int itemNo = DrawItems.ItemNoOf(drawItemNo);
    // Only the first piece of an item that starts a paragraph qualifies; the pieces after a wrap
    // inside that item do not.
    return StartsPara(itemNo) && (drawItemNo == 0 || DrawItems.ItemNoOf(drawItemNo - 1) != itemNo);
}

// Widens the pieces of an edit by one paragraph on both sides. With 15 pieces and paragraphs
// starting at 0, 4, 9 and 12, an edit in piece 10 gives from 4 and to 14, both inclusive.
void TCustomRVFormattedData::GetParaDrawItemRange(int firstDrawItemNo, int lastDrawItemNo, int& from, int& to)
{
    const int count = DrawItems.Count();
    if (count == 0) {
        // This pair makes a loop from the first to the last piece run zero times.
        from = 0;
        to = -1;
        return;
    }
    // The start of the paragraph that holds the first piece, then of the one before it.
    from = std::clamp(firstDrawItemNo, 0, count - 1);
    while (from > 0 && !IsDrawItemParaStartForRange(from))
        --from;
    if (from > 0) {
        // Stepping back once lands on the last piece of the previous paragraph, from which its
        // start is looked for.
        --from;
        while (from > 0 && !IsDrawItemParaStartForRange(from))
            --from;
    }
    // The start of the paragraph after the one that holds the last piece, then of the next one.
    to = std::clamp(lastDrawItemNo, 0, count - 1) + 1;
    while (to < count && !IsDrawItemParaStartForRange(to))
        ++to;
    if (to < count) {
        ++to;
        while (to < count && !IsDrawItemParaStartForRange(to))
            ++to;
    }
    // Up to here the value was one past the range.
    --to;
}

// --- checkpoints ----------------------------------------------------------------------------------------------

int TCustomRVFormattedData::CheckpointY(TRVCPInfo* checkpoint, bool& hasPiece)
{
    const int piece = checkpoint->OwnerItem ? FirstPieceOf(checkpoint->OwnerItem) : -1;
    // Zero is a possible position too, so the flag tells a checkpoint without a piece from one at
    // the top.
    hasPiece = piece >= 0;
    return hasPiece ? DrawItems.TopOf(piece) : 0;
}

void TCustomRVFormattedData::ReportCheckpoint(TRVCPInfo* checkpoint)
{
    // Recorded before the event is raised, so a handler that leads to another check finds the new
    // state and is not called again for the same checkpoint. Null stands for no checkpoint in
    // view.
    LastRaisedCP = checkpoint;
    DoCheckpointVisible(checkpoint);
}

void TCustomRVFormattedData::CheckCheckpointVisibility()
{
    if (!HasOnCheckpointVisible())
        return;
    const TCPEventKind kind = GetCPEventKind();
    if (kind == cpeNone)
        return;
    const int top = GetVOffs();
    const int bottom = top + GetHeight();
    TRVCPInfo* pending = PendingCheckpoint.get();
    // The pending checkpoint belongs to the end of the document, so it is placed by the document
    // height instead of by a piece.
    const bool endInView = pending && pending->RaiseEvent && DocumentHeight < bottom;
    if (kind == cpeWhenVisible) {
        // Checkpoints are expected from top to bottom, so the first one not above the view
        // decides. In a view from 100 to 300, positions 50, 180 and 250 report 180; positions 50
        // and 400 report null, once.
        for (TRVCPInfo* cp = FirstCheckpoint; cp; cp = cp->NextCheckpoint) {
            if (!cp->RaiseEvent)
                continue;
            bool hasPiece = false;
            const int y = CheckpointY(cp, hasPiece);
            // Without a position nothing can be decided, so the last reported state stays.
            if (!hasPiece)
                return;
            if (y < top)
                continue;
            if (y > bottom) {
                if (LastRaisedCP)
                    ReportCheckpoint(nullptr);
            } else if (LastRaisedCP != cp) {
                ReportCheckpoint(cp);
            }
            return;
        }
        if (endInView) {
            if (LastRaisedCP != pending)
                ReportCheckpoint(pending);
        } else if (LastRaisedCP) {
            ReportCheckpoint(nullptr);
        }
        return;
    }
    // This mode follows the section being read: if no checkpoint is in view, the nearest one above
    // is used. Positions 50 and 400 with a view from 100 to 300 report the one at 50, and null is
    // not reported here.
    TRVCPInfo* before = nullptr;
    for (TRVCPInfo* cp = FirstCheckpoint; cp; cp = cp->NextCheckpoint) {
        if (!cp->RaiseEvent)
            continue;
        bool hasPiece = false;
        const int y = CheckpointY(cp, hasPiece);
        if (!hasPiece)
            return;
        if (y < top) {
            before = cp;
            continue;
        }
        // The section that starts in view, or the one the view is inside.
        TRVCPInfo* section = y > bottom ? before : cp;
        if (section && section != LastRaisedCP)
            ReportCheckpoint(section);
        return;
    }
    if (endInView) {
        if (LastRaisedCP != pending)
            ReportCheckpoint(pending);
    } else if (before && before != LastRaisedCP) {
        ReportCheckpoint(before);
    }
}

// --- hyperlink areas --------------------------------------------------------------------------------------------

void TCustomRVFormattedData::SetJumpCoords(int fromJump)
{
    // The vertical shift is taken from this document and applied to the areas of nested ones as
    // well, whose own origin is added separately.
    const int vShift = GetVShift();
    for (int i = fromJump; i < Jumps.Count(); ++i) {
        TRVJumpInfo* jump = Jumps[i];
        TCustomRVFormattedData* rvData = jump->RVData ? jump->RVData : this;
        // An area whose piece number is out of range keeps its former coordinates.
        if (jump->DrawItemNo < 0 || jump->DrawItemNo >= rvData->DrawItems.Count())
            continue;
        const TRVDrawLineInfo* piece = rvData->DrawItems.GetItem(jump->DrawItemNo);
        int x = 0, y = 0;
        rvData->GetOrigin(x, y);
        jump->Left = piece->Left + x;
        jump->Top = piece->Top + y - vShift;
    }
}
