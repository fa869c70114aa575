// Selecting with the mouse: the moving end of the selection follows the pointer by characters,
// by words (the press word whole, snapping to word edges), by paragraphs, or by whole lines after
// a press in the left margin.
#include "richtext/core/RVStyle.h"
#include "richtext/layout/CRVFData.h"

#include <algorithm>

namespace {
// The document flag of an editor control's own document.
} // namespace

// --- the press record ---------------------------------------------------------------------------

void TRVSelectingInfo::Init(std::uint8_t state)
{
    // The caller must have stored the press point in StartNo and StartOffs, and the word edges
    // where they are known, because the moving end is made a copy of them here. State 3 marks
    // paragraph mode on both ends. Other states go to the press word alone, and the end word
    // begins at 0.
    EndOffs = StartOffs;
    EndNo = StartNo;
    EndWordStart = StartWordStart;
    EndWordEnd = StartWordEnd;
    if (state == 3) {
        StartWordState = 3;
        EndWordState = 3;
    } else {
        StartWordState = state;
        EndWordState = 0;
    }
}

bool TRVSelectingInfo::IsInStartWord(int no, int offs) const
{
    // Both edges belong to the word. Together with the two tests below, a position falls in
    // exactly one of inside, before or after. With an empty press word, where start equals end,
    // just the press point itself is inside.
    return no == StartNo && StartWordStart <= offs && offs <= StartWordEnd;
}

bool TRVSelectingInfo::IsBeforeStartWord(int no, int offs) const
{
    return no < StartNo || (no == StartNo && offs < StartWordStart);
}

bool TRVSelectingInfo::IsAfterStartWord(int no, int offs) const
{
    return no > StartNo || (no == StartNo && offs > StartWordEnd);
}

bool TRVSelectingInfo::IsSameEndWord(int, int wordStart, int wordEnd) const
{
    return wordStart == EndWordStart && wordEnd == EndWordEnd;
}

bool TRVSelectingInfo::IsReturningInEndWord(int no, int offs) const
{
    // Turning back means moving toward the press word inside the end word. With the press word at
    // 10..14 and the last recorded EndOffs 4, a pointer at 6 of the same piece is returning and
    // one at 3 is still moving away. An unchanged offset is not a return.
    return (IsBeforeStartWord(no, offs) && EndOffs < offs) || (IsAfterStartWord(no, offs) && offs < EndOffs);
}

// --- words ---------------------------------------------------------------------------------------------

bool TCustomRVFormattedData::IsInsideWord(int drawItemNo, int offs)
{
    if (drawItemNo < 0 || drawItemNo >= DrawItems.Count())
        return false;
    const int itemNo = DrawItems.ItemNoOf(drawItemNo);
    TCustomRVItemInfo* item = GetItem(itemNo);
    // An offset is a caret place: offs stands between characters offs - 1 and offs. Places at the
    // edges of the piece are turned away first, so both characters read below lie in the piece's
    // text.
    if (!item->IsText() || offs <= GetOffsBeforeDrawItem(drawItemNo) || offs >= GetOffsAfterDrawItem(drawItemNo))
        return false;
    const std::string text = DrawItems.GetString(drawItemNo, *this);
    // Letters are needed on both sides. In "ab cd" place 2 is inside a word, while place 3,
    // between b and the space, is not.
    return !IsDelimiter(text, offs - 1, item->ItemOptions) && !IsDelimiter(text, offs, item->ItemOptions);
}

void TCustomRVFormattedData::GetWordBounds(int drawItemNo, int offs, int& wordStart, int& wordEnd)
{
    const int itemNo = DrawItems.ItemNoOf(drawItemNo);
    const TRVItemOptions options = GetItem(itemNo)->ItemOptions;
    const std::string text = DrawItems.GetString(drawItemNo, *this);
    const int length = DrawItems.GetItem(drawItemNo)->Length;
    // Call this only where IsInsideWord holds, since character offs - 1 is taken as a letter
    // unchecked. wordStart ends on the first letter and wordEnd one past the last. In "ab cde f"
    // with offs 5, wordStart stays 4 because character 3 is a space, and wordEnd runs to 7.
    wordStart = offs - 1;
    while (wordStart - 1 > 0 && !IsDelimiter(text, wordStart - 1, options))
        --wordStart;
    wordEnd = offs;
    while (wordEnd <= length && !IsDelimiter(text, wordEnd, options))
        ++wordEnd;
}

bool TCustomRVFormattedData::IsSelectionForward()
{
    // An empty selection, with both ends at one place, counts as forward.
    return SelStartNo < SelEndNo || (SelStartNo == SelEndNo && SelEndOffs >= SelStartOffs);
}

// --- extending ---------------------------------------------------------------------------------------------

void TCustomRVFormattedData::ExtendSelectionToLines(bool atPress)
{
    if (SelStartNo < 0 || SelEndNo < 0)
        return;
    // At the press the end is pulled onto the press piece, so exactly the pressed line is taken,
    // and always forward.
    if (atPress)
        SelEndNo = SelStartNo;
    // Both lines are looked up, and the direction is tested, before either end is written. Moving
    // one end first could change the answer for the other.
    int startFirst, startLast, endFirst, endLast;
    GetLineDrawItems(SelStartNo, startFirst, startLast);
    GetLineDrawItems(SelEndNo, endFirst, endLast);
    if (atPress || IsSelectionForward()) {
        SelStartNo = startFirst;
        SelStartOffs = GetOffsBeforeDrawItem(startFirst);
        SelEndNo = endLast;
        SelEndOffs = GetOffsAfterDrawItem(endLast);
    } else {
        // Backward, the fixed end goes to the end of its line and the moving end to the beginning
        // of its own. With the press on a line of pieces 4..6 and the pointer on 0..1, the
        // selection runs from after 6 to before 0, so the press line stays whole.
        SelStartNo = startLast;
        SelStartOffs = GetOffsAfterDrawItem(startLast);
        SelEndNo = endFirst;
        SelEndOffs = GetOffsBeforeDrawItem(endFirst);
    }
}

bool TCustomRVFormattedData::ExtendSelectionToParagraphs(bool onlyWhenCrossing)
{
    if (!SelectionExists(false, false))
        return false;
    // With onlyWhenCrossing, a selection within one paragraph keeps its exact ends and the result
    // is false.
    if (onlyWhenCrossing && !SelectionCrossesParagraphs())
        return false;
    const int count = DrawItems.Count();
    auto paraFirst = [&](int i) {
        while (i > 0 && !IsDrawItemParaStart(i))
            --i;
        return i;
    };
    auto paraLast = [&](int i) {
        while (i + 1 < count && !IsDrawItemParaStart(i + 1))
            ++i;
        return i;
    };
    if (IsSelectionForward()) {
        SelStartNo = paraFirst(SelStartNo);
        SelStartOffs = GetOffsBeforeDrawItem(SelStartNo);
        SelEndNo = paraLast(SelEndNo);
        SelEndOffs = GetOffsAfterDrawItem(SelEndNo);
    } else {
        // The ends swap roles as in ExtendSelectionToLines, which keeps the direction and still
        // covers the paragraph of the press. The offset is taken after the piece number, because
        // it belongs to the new piece.
        SelStartNo = paraLast(SelStartNo);
        SelStartOffs = GetOffsAfterDrawItem(SelStartNo);
        SelEndNo = paraFirst(SelEndNo);
        SelEndOffs = GetOffsBeforeDrawItem(SelEndNo);
    }
    return true;
}

bool TCustomRVFormattedData::ExtendLineSelectionToPoint(int x, int y)
{
    const int oldStartNo = SelStartNo, oldStartOffs = SelStartOffs, oldEndNo = SelEndNo, oldEndOffs = SelEndOffs;
    // The raw place under the pointer is written first and then widened to its line. Comparing the
    // widened ends with the old ones therefore reports no change while the pointer stays on the
    // same line.
    FindDrawItemAtPos(x, y, SelEndNo, SelEndOffs, false);
    ExtendSelectionToLines(false);
    TRVStyle* style = GetRVStyle();
    if (style && style->SelectionMode == rvsmParagraph)
        ExtendSelectionToParagraphs(true);
    return oldStartNo != SelStartNo || oldStartOffs != SelStartOffs || oldEndNo != SelEndNo
        || oldEndOffs != SelEndOffs;
}

bool TCustomRVFormattedData::ExtendSelectionToPoint(int x, int y)
{
    const int oldStartNo = SelStartNo, oldStartOffs = SelStartOffs, oldEndNo = SelEndNo, oldEndOffs = SelEndOffs;
    int no = -1, offs = -1;
    FindDrawItemAtPos(x, y, no, offs, false);
    auto changed = [&] {
        return oldStartNo != SelStartNo || oldStartOffs != SelStartOffs || oldEndNo != SelEndNo
            || oldEndOffs != SelEndOffs;
    };
    TRVSelectingInfo* info = ClickSelection.get();
    if (!info) {
        SelEndNo = no;
        SelEndOffs = offs;
        return changed();
    }
    // The anchor is put back to the press point on each move. The previous move may have widened
    // it to a paragraph edge, and the crossing test has to start from the real press.
    if (info->StartWordState == 3) {
        info->EndNo = no;
        info->EndOffs = offs;
        SelStartNo = info->StartNo;
        SelStartOffs = info->StartOffs;
        SelEndNo = no;
        SelEndOffs = offs;
        ExtendSelectionToParagraphs(true);
        return changed();
    }
    // The anchor: the press word is taken whole once the pointer leaves it, and the press point
    // again when the pointer comes back into it.
    bool snapping = true;
    int atWordEnd = -1;
    if (info->StartWordState == 0) {
        // The anchor jumps to the edge away from the pointer. For a press in a word at 5..9, a
        // pointer at 2 anchors at 9 and a pointer at 12 anchors at 5, so the word is selected
        // whole either way.
        if (info->IsBeforeStartWord(no, offs)) {
            info->StartWordState = 1;
            // The word's last letter with the marks another text style holds.
            SelStartNo = info->StartNo;
            SelStartOffs = info->StartWordEnd;
            TakeClusterTail(SelStartNo, SelStartOffs);
        } else if (info->IsAfterStartWord(no, offs)) {
            info->StartWordState = 1;
            SelStartNo = info->StartNo;
            SelStartOffs = info->StartWordStart;
        } else {
            snapping = false;
        }
    } else if (info->StartWordState == 1 && info->IsInStartWord(no, offs)) {
        // State 2 is final for this drag: neither branch above matches it again, so the anchor
        // stays at the press point even if the pointer leaves the word once more.
        SelStartNo = info->StartNo;
        SelStartOffs = info->StartOffs;
        info->StartWordState = 2;
        snapping = false;
    }
    // The moving end snaps to the far edge of its word unless the pointer turned back in it.
    if (snapping) {
        if (IsInsideWord(no, offs)) {
            int ws = 0, we = 0;
            GetWordBounds(no, offs, ws, we);
            if (info->IsSameEndWord(no, ws, we)) {
                // State 2 of the end word means the pointer turned back in it. The end then
                // follows by characters until the pointer reaches a word with other bounds or a
                // place outside words.
                if (info->EndWordState == 2) {
                    snapping = false;
                } else if (info->IsReturningInEndWord(no, offs)) {
                    info->EndWordState = 2;
                    snapping = false;
                } else {
                    info->EndOffs = offs;
                }
            } else {
                info->EndWordState = 0;
                info->EndWordStart = ws;
                info->EndWordEnd = we;
                info->EndOffs = offs;
            }
            if (snapping) {
                if (info->IsBeforeStartWord(no, offs))
                    offs = ws;
                else if (info->IsAfterStartWord(no, offs))
                    offs = atWordEnd = we;
            }
        } else {
            // Between words the remembered end word is forgotten. Bounds of -1 match no real word,
            // so entering the same word again snaps afresh.
            info->EndWordState = 0;
            info->EndWordStart = -1;
            info->EndWordEnd = -1;
        }
    }
    // Recorded before the cluster tail is taken, so the record names the piece the pointer hit.
    info->EndNo = no;
    if (atWordEnd >= 0)
        TakeClusterTail(no, offs);
    SelEndNo = no;
    SelEndOffs = offs;
    return changed();
}

// --- the drag ----------------------------------------------------------------------------------------------

void TCustomRVFormattedData::StartMouseSelection(int x, int y, bool shift)
{
    // The press must already have placed the selection. Without an end there is nothing to drag.
    if (SelEndNo < 0) {
        StateFlags &= ~rvstSelectingByMouse;
        return;
    }
    StateFlags |= rvstSelectingByMouse;
    ClickSelection.reset();
    TRVStyle* style = GetRVStyle();
    if (style && style->LineSelectCursor != -1 && GetBiDiMode() != rvbdRightToLeft && x < GetLeftMargin() && !shift) {
        StateFlags |= rvstSelectingLines;
        ExtendSelectionToLines(true);
    } else if (style && (style->SelectionMode == rvsmWord || style->SelectionMode == rvsmParagraph)) {
        ClickSelection = std::make_unique<TRVSelectingInfo>();
        TRVSelectingInfo& info = *ClickSelection;
        // The press point has to be stored before Init, which copies it to the moving end.
        info.StartOffs = SelStartOffs;
        info.EndOffs = SelStartOffs;
        info.StartNo = SelStartNo;
        if (style->SelectionMode == rvsmParagraph) {
            info.Init(3);
            if (shift)
                ExtendSelectionToPoint(x, y);
        } else if (IsInsideWord(SelStartNo, SelStartOffs)) {
            GetWordBounds(SelStartNo, SelStartOffs, info.StartWordStart, info.StartWordEnd);
            info.Init(0);
        } else {
            // A press between words is an empty word at the press, so that the word the pointer
            // reaches is measured against the press on either side of it.
            info.StartWordStart = info.StartWordEnd = SelStartOffs;
            // Starting in state 2 leaves the anchor at the press point for the whole drag, as
            // there is no word to take whole.
            info.Init(2);
        }
    }
    SelectionChanged(true);
    InvalidateParentControl();
}

void TCustomRVFormattedData::ContinueMouseSelection(int x, int y)
{
    if (!(GetFlags() & rvflAllowNegativeCoords)) {
        // The clamp works in view coordinates and so comes before the scroll offsets are added.
        // With a width of 300 and a horizontal offset of 50, an x of 340 becomes 300 and then 350.
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires.
        x = std::clamp(x, 0, std::max(0, GetWidth()));
        y = std::clamp(y, 0, std::max(0, GetHeight()));
    }
    x += GetHOffs();
    y += GetVOffs();
    if (StateFlags & rvstSelectingLines) {
        if (ExtendLineSelectionToPoint(x, y)) {
            ExtendSelectionToLines(false);
            SelectionChanged(false);
            RefreshParentControl();
        }
    } else if (ExtendSelectionToPoint(x, y)) {
        SelectionChanged(true);
        RefreshParentControl();
    }
}

void TCustomRVFormattedData::EndMouseSelection(int x, int y)
{
    if (!(GetFlags() & rvflAllowNegativeCoords)) {
        x = std::clamp(x, 0, std::max(0, GetWidth()));
        y = std::clamp(y, 0, std::max(0, GetHeight()));
    }
    x += GetHOffs();
    y += GetVOffs();
    if (StateFlags & rvstSelectingLines) {
        ExtendLineSelectionToPoint(x, y);
        ExtendSelectionToLines(false);
    } else {
        ExtendSelectionToPoint(x, y);
    }
    // The flags and the press record are dropped after the last extension, because that step reads
    // them to choose between lines, words and characters.
    StateFlags &= ~(rvstSelectingByMouse | rvstSelectingLines);
    ClickSelection.reset();
}

void TCustomRVFormattedData::ActivateSubDocumentForSelection()
{
    TCustomRVData* root = GetAbsoluteRootData();
    if ((root && (root->GetFlags() & rvflEditorDocument)) || !GetParentData()
        || GetParentData()->GetActiveSubRVData() == this)
        return;
    int parentItemNo = -1;
    std::unique_ptr<TRVStoreSubRVData> location;
    GetParentInfo(parentItemNo, location);
    // The index is checked before GetItem uses it. The location stays owned here and is destroyed
    // on return; the item gets a plain pointer for the call.
    if (parentItemNo < 0 || parentItemNo >= GetParentData()->GetItemCount())
        return;
    GetParentData()->GetItem(parentItemNo)->ActivateSubRVData(location.get());
}
