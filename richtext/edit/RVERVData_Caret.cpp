// Caret movement by keys: stop by stop inside a screen line, piece by piece between lines, by
// words and paragraphs with Ctrl, by pages, into items that hold sub-documents, and over list
// markers, which never hold the caret.
#include "richtext/edit/RVERVData.h"

#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"

#include <algorithm>

namespace {

// A word boundary while stepping left: the character before is a delimiter and the current one
// is not, or the character before is not one and the current one is a delimiter other than a
// blank.
bool IsWordStartLeft(bool delimBefore, bool delimCurrent, bool spaceCurrent)
{
    return (delimBefore && !delimCurrent) || (!delimBefore && delimCurrent && !spaceCurrent);
}

// A word boundary while stepping right: after a blank, after a delimiter, or before a delimiter
// that is not a blank.
bool IsWordStartRight(bool delimBefore, bool spaceBefore, bool delimCurrent, bool spaceCurrent)
{
    return (spaceBefore && !spaceCurrent) || (delimBefore && !delimCurrent)
        || (!delimBefore && delimCurrent && !spaceCurrent);
}

} // namespace

// --- shared steps ---------------------------------------------------------------------------------

namespace {

// The caret placed on a piece at an offset: a list marker is stepped over (forward, or back to the
// end of the piece before it), the stops are rebuilt. `forward` only matters on a marker.
void PlaceCaret(TRVEditRVData& data, int drawItemNo, int drawItemOffs, bool forward)
{
    data.FCaretDrawItemNo = std::clamp(drawItemNo, 0, data.DrawItems.Count() - 1);
    int offset = drawItemOffs;
    data.MoveCaretOffMarker(forward, offset);
    data.BuildCaretStops(offset - 2);
}

int LastStop(const TRVEditRVData& data)
{
    return static_cast<int>(data.FCaretStops.size()) - 1;
}

bool ParagraphSelectionMode(TRVEditRVData& data)
{
    TRVStyle* style = data.GetRVStyle();
    return style && style->SelectionMode == rvsmParagraph && data.SelectionCrossesParagraphs();
}

// The characters of a text item as the word steps test them (positions from 1).
struct WordProbe {
    TRVEditRVData& Data;
    int ItemNo;
    const std::string& Text;
    TRVItemOptions Options;
    unsigned Flags;

    WordProbe(TRVEditRVData& data, int itemNo)
        : Data(data)
        , ItemNo(itemNo)
        , Text(data.GetItemTextRaw(itemNo))
        , Options(data.GetItemOptions(itemNo))
        , Flags(Options & rvioUnicode ? rvItemUnicodeFlag : 0)
    {
    }
    bool Delimiter(int position) { return Data.IsDelimiter(Text, position, Options); }
    bool Space(int position) const { return IsSpaceAt(Text, position, Flags); }
    int Length() const { return GetItemTextLength(Text, Flags); }
    // The position of the next (previous) whole character.
    int Next(int position) { return std::max(Data.NextCharOffs(Text, ItemNo, position), position + 1); }
    int Prev(int position) { return std::min(Data.PrevCharOffs(Text, ItemNo, position), position - 1); }
};

} // namespace

// --- horizontal moves -------------------------------------------------------------------------------

bool TRVEditRVData::MoveCaretLeft(bool shift, bool ctrl)
{
    const TRVCharPos* stop = CaretStop();
    if (!stop)
        return true;
    if (shift && ParagraphSelectionMode(*this)) {
        MoveCaretToPrevParaStart();
        return false;
    }
    const int itemNo = DrawItems.ItemNoOf(stop->PieceIndex);
    const int itemOffs = GetCaretItemOffset();
    if (ctrl && GetItem(itemNo)->IsText() && itemOffs > GetOffsBeforeItem(itemNo)) {
        // Back over the character before the caret, then on to the start of its word.
        WordProbe probe(*this, itemNo);
        int position = probe.Prev(itemOffs);
        int count = 1;
        while (position > 1
            && !IsWordStartLeft(probe.Delimiter(position - 1), probe.Delimiter(position), probe.Space(position))) {
            position = probe.Prev(position);
            ++count;
        }
        position = std::max(position, 1);
        if (FCaretStop - count >= 0) {
            FCaretStop -= count;
        } else {
            int drawItemNo = -1, drawItemOffs = 0;
            ItemToDrawItem(itemNo, position, drawItemNo, drawItemOffs);
            // Before the piece's start: in a blank that the wrap hid at the start of the line,
            // which is the end of the line above (not the start of this one, where the caret is).
            if (drawItemNo > 0 && drawItemOffs < GetOffsBeforeDrawItem(drawItemNo)) {
                --drawItemNo;
                drawItemOffs = GetOffsAfterDrawItem(drawItemNo);
            }
            PlaceCaret(*this, drawItemNo, drawItemOffs, false);
        }
        UpdateCaret(true, false, false);
        return false;
    }
    if (FCaretStop == 0) {
        // The end of the line before; a marker at the document's start sends the caret back.
        const int firstPiece = FCaretStops.front().PieceIndex;
        if (firstPiece == 0)
            return true;
        const int target = firstPiece - 1;
        const bool markerAtStart = target == 0 && GetDrawItemStyle(0) == rvsListMarker;
        PlaceCaret(*this, target, GetOffsAfterDrawItem(target), false);
        UpdateCaret(true, false, false);
        return markerAtStart;
    }
    if (!shift && !ctrl) {
        // The item left of the caret may take it inside (from its right side).
        TCustomRVItemInfo* left = GetItem(DrawItems.ItemNoOf(stop->PieceIndex));
        if (left->EnterItem(1, 0)) {
            UpdateCaret(true, false, false);
            return false;
        }
    }
    --FCaretStop;
    UpdateCaret(true, false, false);
    return false;
}

bool TRVEditRVData::MoveCaretRight(bool shift, bool ctrl)
{
    const TRVCharPos* stop = CaretStop();
    if (!stop)
        return true;
    if (shift && ParagraphSelectionMode(*this)) {
        MoveCaretToNextParaEnd();
        return false;
    }
    const int lastPiece = DrawItems.Count() - 1;
    // The line's last piece: an empty one after the last stop's (see BuildCaretStops) holds no
    // stop of its own, and the next line starts after it.
    int lineFirst = 0, lineLast = 0;
    GetLineDrawItems(FCaretStops.back().PieceIndex, lineFirst, lineLast);
    auto toNextPiece = [this, lineLast] {
        const int next = lineLast + 1;
        PlaceCaret(*this, next, GetOffsBeforeDrawItem(next), true);
    };
    if (ctrl) {
        if (FCaretStop == LastStop(*this)) {
            if (lineLast >= lastPiece)
                return true;
            toNextPiece();
        } else {
            ++FCaretStop;
            // The stop may stand on the next piece: the word is looked for in its item.
            FCaretDrawItemNo = FCaretStops[static_cast<size_t>(FCaretStop)].PieceIndex;
        }
        // On over the rest of the word and the blanks after it.
        const int itemNo = GetCaretItemNo();
        const int itemOffs = GetCaretItemOffset();
        if (itemNo >= 0 && GetItem(itemNo)->IsText() && itemOffs > GetOffsBeforeItem(itemNo)) {
            WordProbe probe(*this, itemNo);
            const int end = probe.Length() + 1;
            int position = itemOffs;
            int count = 0;
            while (position < end) {
                const int before = probe.Prev(position);
                if (IsWordStartRight(probe.Delimiter(before), probe.Space(before), probe.Delimiter(position),
                        probe.Space(position)))
                    break;
                position = std::min(probe.Next(position), end);
                ++count;
            }
            if (count > 0) {
                if (FCaretStop + count <= LastStop(*this)) {
                    FCaretStop += count;
                } else {
                    int drawItemNo = -1, drawItemOffs = 0;
                    ItemToDrawItem(itemNo, position, drawItemNo, drawItemOffs);
                    PlaceCaret(*this, drawItemNo, drawItemOffs, true);
                }
            }
        }
        UpdateCaret(true, false, false);
        return false;
    }
    if (FCaretStop == LastStop(*this)) {
        if (lineLast >= lastPiece)
            return true;
        toNextPiece();
        UpdateCaret(true, false, false);
        return false;
    }
    if (!shift) {
        // The item right of the caret may take it inside (from its left side).
        TCustomRVItemInfo* right = GetItem(DrawItems.ItemNoOf(FCaretStops[static_cast<size_t>(FCaretStop) + 1].PieceIndex));
        if (right->EnterItem(0, 0)) {
            UpdateCaret(true, false, false);
            return false;
        }
    }
    ++FCaretStop;
    UpdateCaret(true, false, false);
    return false;
}

// --- vertical moves ----------------------------------------------------------------------------------

bool TRVEditRVData::MoveCaretUp(bool shift, bool ctrl)
{
    const TRVCharPos* stop = CaretStop();
    if (!stop)
        return true;
    int lineFirst = 0, lineLast = 0;
    GetLineDrawItems(FCaretDrawItemNo, lineFirst, lineLast);
    if (lineFirst == 0) {
        if (shift && FCaretStop != 0) {
            FCaretStop = 0;
            UpdateCaret(true, false, false);
        } else if (ctrl) {
            MoveCaretParaUp();
        } else {
            ScrollTo(0, true);
        }
        return true;
    }
    if (shift && ParagraphSelectionMode(*this)) {
        MoveCaretToPrevParaStart();
        return false;
    }
    if (ctrl) {
        MoveCaretParaUp();
        return false;
    }
    const int x = stop->CaretX;
    int target = lineFirst - 1;
    if (GetDrawItemStyle(target) == rvsListMarker) {
        if (target == 0) {
            if (shift) {
                FCaretStop = 0;
                UpdateCaret(true, false, false);
            } else {
                ScrollTo(0, true);
            }
            return true;
        }
        --target;
    }
    int drawItemNo = -1, drawItemOffs = 0;
    FindDrawItemAtPos(x, DrawItems.GetItem(target)->Top + 1, drawItemNo, drawItemOffs, false);
    if (drawItemNo < 0)
        return true;
    const TRVDrawLineInfo& piece = *DrawItems.GetItem(drawItemNo);
    if (!shift && x >= piece.Left && x < piece.Left + piece.Width
        && GetItem(piece.ItemNo)->EnterItem(3, x - piece.Left)) {
        UpdateCaret(true, false, false);
        return false;
    }
    PlaceCaret(*this, drawItemNo, drawItemOffs, true);
    UpdateCaret(true, false, false);
    return false;
}

bool TRVEditRVData::MoveCaretDown(bool shift, bool ctrl)
{
    const TRVCharPos* stop = CaretStop();
    if (!stop)
        return true;
    int lineFirst = 0, lineLast = 0;
    GetLineDrawItems(FCaretDrawItemNo, lineFirst, lineLast);
    if (lineLast >= DrawItems.Count() - 1) {
        if (shift && FCaretStop != LastStop(*this)) {
            FCaretStop = LastStop(*this);
            UpdateCaret(true, false, false);
        } else if (ctrl) {
            MoveCaretParaDown();
        } else {
            ScrollTo(DocumentHeight, true);
        }
        return true;
    }
    if (shift && ParagraphSelectionMode(*this)) {
        MoveCaretToNextParaEnd();
        return false;
    }
    if (ctrl) {
        MoveCaretParaDown();
        return false;
    }
    const int x = stop->CaretX;
    int drawItemNo = -1, drawItemOffs = 0;
    FindDrawItemAtPos(x, DrawItems.GetItem(lineLast + 1)->Top + 1, drawItemNo, drawItemOffs, false);
    if (drawItemNo < 0)
        return true;
    const TRVDrawLineInfo& piece = *DrawItems.GetItem(drawItemNo);
    if (!shift && x >= piece.Left && x < piece.Left + piece.Width
        && GetItem(piece.ItemNo)->EnterItem(2, x - piece.Left)) {
        UpdateCaret(true, false, false);
        return false;
    }
    PlaceCaret(*this, drawItemNo, drawItemOffs, true);
    UpdateCaret(true, false, false);
    return false;
}

// --- line and document ends ---------------------------------------------------------------------------

bool TRVEditRVData::MoveCaretHome(bool ctrl)
{
    if (!CaretStop())
        return ctrl;
    if (ctrl)
        PlaceCaret(*this, 0, GetOffsBeforeDrawItem(0), true);
    else
        FCaretStop = 0;
    UpdateCaret(true, false, false);
    return ctrl;
}

bool TRVEditRVData::MoveCaretEnd(bool ctrl)
{
    if (!CaretStop())
        return ctrl;
    if (ctrl) {
        const int last = DrawItems.Count() - 1;
        PlaceCaret(*this, last, GetOffsAfterDrawItem(last), true);
    }
    FCaretStop = LastStop(*this);
    UpdateCaret(true, false, false);
    return ctrl;
}

// --- pages -------------------------------------------------------------------------------------------

void TRVEditRVData::MoveCaretPageUp()
{
    const TRVCharPos* stop = CaretStop();
    if (!stop)
        return;
    const int x = stop->CaretX;
    const int clientHeight = GetHeight();
    // A client of a pixel or none still has to reach the document's start.
    const int step = std::max(clientHeight / 2, 1);
    for (std::int64_t y = static_cast<std::int64_t>(GetVOffs()) - clientHeight * 3 / 4; y > 0; y -= step) {
        int drawItemNo = -1, drawItemOffs = 0;
        FindDrawItemAtPos(x, static_cast<int>(y), drawItemNo, drawItemOffs, false);
        if (drawItemNo >= 0 && drawItemNo < FCaretDrawItemNo) {
            PlaceCaret(*this, drawItemNo, drawItemOffs, true);
            UpdateCaret(true, false, false);
            return;
        }
    }
    MoveCaretHome(true);
}

void TRVEditRVData::MoveCaretPageDown()
{
    const TRVCharPos* stop = CaretStop();
    if (!stop)
        return;
    const int x = stop->CaretX;
    const int clientHeight = GetHeight();
    const int step = std::max(clientHeight / 2, 1);
    for (std::int64_t y = static_cast<std::int64_t>(GetVOffs()) + clientHeight * 3 / 4; y < DocumentHeight;
         y += step) {
        int drawItemNo = -1, drawItemOffs = 0;
        FindDrawItemAtPos(x, static_cast<int>(y), drawItemNo, drawItemOffs, false);
        if (drawItemNo > FCaretDrawItemNo) {
            PlaceCaret(*this, drawItemNo, drawItemOffs, true);
            UpdateCaret(false, false, false);
            ScrollTo(DrawItems.GetItem(FCaretDrawItemNo)->Top, true);
            return;
        }
    }
    MoveCaretEnd(true);
}

// --- paragraphs --------------------------------------------------------------------------------------

void TRVEditRVData::MoveCaretParaUp()
{
    if (!CaretStop())
        return;
    int piece = FCaretDrawItemNo;
    if (FCaretStop == 0) {
        // Already at a line start: from the piece before it (and before its marker).
        piece = FCaretStops.front().PieceIndex - 1;
        if (piece >= 0 && GetDrawItemStyle(piece) == rvsListMarker)
            --piece;
        piece = std::max(piece, 0);
    }
    while (piece > 0 && !IsDrawItemParaStart(piece))
        --piece;
    PlaceCaret(*this, piece, GetOffsBeforeDrawItem(piece), true);
    UpdateCaret(true, false, false);
}

void TRVEditRVData::MoveCaretParaDown()
{
    if (!CaretStop())
        return;
    const int count = DrawItems.Count();
    int piece = FCaretDrawItemNo + 1;
    while (piece < count && !IsDrawItemParaStart(piece))
        ++piece;
    if (piece < count)
        PlaceCaret(*this, piece, GetOffsBeforeDrawItem(piece), true);
    else
        PlaceCaret(*this, count - 1, GetOffsAfterDrawItem(count - 1), true);
    UpdateCaret(true, false, false);
}

void TRVEditRVData::MoveCaretToPrevParaStart()
{
    if (!CaretStop())
        return;
    int piece = FCaretDrawItemNo;
    while (piece > 0 && !IsDrawItemParaStart(piece))
        --piece;
    piece = std::max(piece - 1, 0);
    while (piece > 0 && !IsDrawItemParaStart(piece))
        --piece;
    PlaceCaret(*this, piece, GetOffsBeforeDrawItem(piece), true);
    UpdateCaret(true, false, false);
}

void TRVEditRVData::MoveCaretToNextParaEnd()
{
    if (!CaretStop())
        return;
    const int last = DrawItems.Count() - 1;
    int piece = FCaretDrawItemNo;
    while (piece < last && !IsDrawItemParaEnd(piece))
        ++piece;
    piece = std::min(piece + 1, last);
    while (piece < last && !IsDrawItemParaEnd(piece))
        ++piece;
    PlaceCaret(*this, piece, GetOffsAfterDrawItem(piece), false);
    UpdateCaret(true, false, false);
}
