// Line finishing: absolute vertical alignment, line spacing, horizontal alignment, justification
// and the visual order of right-to-left text.
#include "richtext/layout/CRVFData.h"

#include "platform/CharType.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVUni.h"

#include <algorithm>

namespace {

// A null item or one that is not a TRVRectItemInfo makes the cast yield null and the answer false,
// so callers may pass the result of a failed cast.
bool IsAbsolutelyAligned(const TCustomRVItemInfo* item)
{
    auto* rect = dynamic_cast<const TRVRectItemInfo*>(item);
    return rect && (rect->VAlign == rvvaAbsTop || rect->VAlign == rvvaAbsBottom || rect->VAlign == rvvaAbsMiddle);
}

// A positive delta raises Left and so moves the piece to the right; a negative one moves it to the
// left. The sum is taken in 64 bits and clamped, so that a far-off coordinate cannot overflow an
// int.
void MoveLeft(TRVDrawLineInfo& piece, std::int64_t delta)
{
    piece.Left = RVClampCoord(static_cast<std::int64_t>(piece.Left) + delta);
}

// Plain division rounds towards zero, which would round negative values up. Here 3 gives 1 and -3
// gives -2, so the rounding goes the same way on both sides of zero.
std::int64_t FloorHalf(std::int64_t value) { return value >= 0 ? value / 2 : -((-value + 1) / 2); }

void MoveDown(TRVDrawLineInfo& piece, std::int64_t delta)
{
    piece.Top = RVClampCoord(static_cast<std::int64_t>(piece.Top) + delta);
}

}

// Works on the line that ends with piece pieceCount - 1 and returns the height to add to it: the
// line spacing plus what absolutely aligned items stick out by. The result can be negative, since
// a percentage below 100 draws lines together.
int TCustomRVFormattedData::FinishLine(const TRVScreenAndDevice& sad, int rightLimit, bool& firstLine,
    bool hasAbsItems, bool paraEnd, int pieceCount)
{
    // The first call has no finished line behind it yet, so it only clears the flag.
    if (firstLine) {
        firstLine = false;
        return 0;
    }
    if (pieceCount <= 0)
        return 0;
    const int lastNo = pieceCount - 1;
    TRVDrawLineInfo* last = DrawItems.GetItem(lastNo);
    TCustomRVItemInfo* item = GetItem(last->ItemNo);
    if (item->GetBoolValue(0))
        return 0;
    // Walks back from the last piece to the one that starts the line, stopping at piece 0 in any
    // case.
    int firstNo = lastNo;
    while (firstNo > 0 && !DrawItems.GetItem(firstNo)->StartsLine())
        --firstNo;
    const TParaInfo& para = ParaStyleOf(last->ItemNo);
    const TRVBiDiMode biDi = GetParaBiDiMode(item->ParaNo);
    TRVAlignment alignment = para.Alignment;
    // Justification is kept only for paragraphs without a reading direction; the others are laid
    // out from the left.
    if (alignment == rvaJustify && biDi != rvbdUnspecified)
        alignment = rvaLeft;
    // The last line of a justified paragraph is not stretched; its shift stays 0 and it keeps its
    // place at the left.
    const bool justifiedInner = alignment == rvaJustify && !paraEnd;

    // A line that does not wrap lays out in the document's width, which grows with the widest
    // such line; a printed page does not: there the line aligns within the page's text width,
    // and one wider than that runs off the page at its end (the left edge for a right-to-left
    // paragraph), so that its start and its list marker are printed.
    const bool printedNoWrap = (GetFlags() & rvflPrinting) && ((para.Options & rvpaoNoWrap) || !GetWordWrap());
    std::int64_t limit = rightLimit;
    // Takes off what the document is wider than the page's text. With a document width of 1200, a
    // text width of 1000 and a right limit of 1190, the line aligns to 990.
    if (printedNoWrap && DocumentWidth > TextWidth)
        limit -= static_cast<std::int64_t>(DocumentWidth) - TextWidth;
    // Free space between the end of the last piece and the limit; negative when the line is too
    // long.
    const std::int64_t toLimit = limit - last->Left - last->Width;
    std::int64_t shift = 0;
    if (alignment == rvaRight || alignment == rvaCenter || justifiedInner) {
        shift = toLimit;
        // A centred line that is too long is not pulled to the left, so its start stays where it
        // was.
        if (alignment == rvaCenter)
            shift = std::max<std::int64_t>(shift / 2, 0);
    }
    // For a printed line that is 50 too long, a right-to-left paragraph shifts by -50 whatever its
    // alignment, keeping its right end on the page. In other paragraphs a negative shift becomes
    // 0, which keeps the left end.
    if (printedNoWrap && toLimit < 0)
        shift = biDi == rvbdRightToLeft ? toLimit : std::max<std::int64_t>(shift, 0);
    const int extra = hasAbsItems ? PlaceAbsoluteItems(firstNo, lastNo) : 0;

    std::int64_t spacing = 0;
    if (para.LineSpacingType == rvlsSpaceBetween) {
        // A negative distance counts as none.
        spacing = para.LineSpacing >= 0 ? ScreenToDeviceY(para.LineSpacing, &sad) : 0;
    } else if (para.LineSpacing != 100 && para.LineSpacing >= 50) {
        // The percentage applies to the span of the text pieces alone, so a tall picture does not
        // widen the spacing. Text from 10 to 30 at 150 percent gives 20 * 50 / 100 = 10 extra; at
        // 80 percent it gives -4. Values under 50 are ignored, and a line without text gets
        // nothing.
        std::int64_t top = 0, bottom = 0;
        bool anyText = false;
        for (int i = firstNo; i <= lastNo; ++i) {
            const TRVDrawLineInfo* piece = DrawItems.GetItem(i);
            if (!GetItem(piece->ItemNo)->IsText())
                continue;
            const std::int64_t pieceBottom = static_cast<std::int64_t>(piece->Top) + piece->Height;
            top = anyText ? std::min<std::int64_t>(top, piece->Top) : piece->Top;
            bottom = anyText ? std::max(bottom, pieceBottom) : pieceBottom;
            anyText = true;
        }
        // 64 bits: a percentage read from a file may be large.
        if (anyText)
            spacing = (bottom - top) * (static_cast<std::int64_t>(para.LineSpacing) - 100) / 100;
    }
    const int s = RVClampCoord(spacing);
    if (s != 0)
        for (int i = firstNo; i <= lastNo; ++i)
            DrawItems.GetItem(i)->SpacingBelow = s;

    if (!justifiedInner) {
        // The shift must come before the reordering, which takes the first piece's Left as the
        // left edge of the whole line.
        if (shift != 0)
            for (int i = firstNo; i <= lastNo; ++i)
                MoveLeft(*DrawItems.GetItem(i), shift);
        ReorderBiDi(firstNo, lastNo, biDi, para, sad);
    } else if (lastNo != firstNo) {
        // Justify places each piece after its logical predecessor, so it has to run while the
        // pieces are still in logical order. A line of one piece has nothing to stretch and skips
        // both steps.
        Justify(firstNo, lastNo, RVClampCoord(shift));
        ReorderBiDi(firstNo, lastNo, biDi, para, sad);
    }
    return RVClampCoord(static_cast<std::int64_t>(s) + extra);
}

// Spreads amount over the pieces that begin with a blank, widening each and recording its share in
// JustifySpace. The line's first piece is never widened, and text up to the last tab stays put, so
// that tab positions hold.
void TCustomRVFormattedData::Justify(int firstNo, int lastNo, int amount)
{
    // The pieces after the line's first piece, or after the last tab on the line.
    int from = lastNo + 1;
    while (from - 1 > firstNo && GetItem(DrawItems.ItemNoOf(from - 1))->StyleNo != rvsTab)
        --from;
    auto startsWithBlank = [&](const TRVDrawLineInfo& piece) {
        const TCustomRVItemInfo* item = GetItem(piece.ItemNo);
        return item->IsText() && piece.Length > 0
            && IsSpaceAt(GetItemTextRaw(piece.ItemNo), piece.Offs, item->ItemOptions);
    };
    int count = 0;
    for (int i = from; i <= lastNo; ++i)
        if (startsWithBlank(*DrawItems.GetItem(i)))
            ++count;
    std::int64_t rest = amount;
    for (int i = from; i <= lastNo; ++i) {
        TRVDrawLineInfo* piece = DrawItems.GetItem(i);
        if (count > 0 && startsWithBlank(*piece)) {
            // Dividing what is left by the pieces still to come loses nothing to rounding: 10 over
            // three pieces gives 3, 3 and 4.
            const std::int64_t part = rest / count;
            piece->JustifySpace = static_cast<int>(part);
            piece->Width = RVClampCoord(static_cast<std::int64_t>(piece->Width) + part);
            --count;
            rest -= part;
        }
        // Each piece is set against the end of the one before, which carries all earlier widening
        // along, also to pieces that got no share themselves.
        if (!piece->StartsLine()) {
            const TRVDrawLineInfo* before = DrawItems.GetItem(i - 1);
            piece->Left = RVClampCoord(static_cast<std::int64_t>(before->Left) + before->Width);
        }
    }
}

// Measures the line by its other pieces, places the absolutely aligned ones against that extent,
// and returns by how much the line becomes taller. The first piece's Top always counts, which
// gives a starting value even when every piece is absolutely aligned.
int TCustomRVFormattedData::PlaceAbsoluteItems(int firstNo, int lastNo)
{
    const TRVDrawLineInfo* first = DrawItems.GetItem(firstNo);
    std::int64_t top = first->Top, bottom = first->Top;
    for (int i = firstNo; i <= lastNo; ++i) {
        const TRVDrawLineInfo* piece = DrawItems.GetItem(i);
        if (IsAbsolutelyAligned(GetItem(piece->ItemNo)))
            continue;
        top = std::min<std::int64_t>(top, piece->Top);
        bottom = std::max<std::int64_t>(bottom, static_cast<std::int64_t>(piece->Top) + piece->Height);
    }
    std::int64_t newTop = top, newBottom = bottom;
    for (int i = firstNo; i <= lastNo; ++i) {
        TRVDrawLineInfo* piece = DrawItems.GetItem(i);
        auto* rect = dynamic_cast<TRVRectItemInfo*>(GetItem(piece->ItemNo));
        if (!IsAbsolutelyAligned(rect))
            continue;
        std::int64_t y;
        switch (rect->VAlign) {
        case rvvaAbsTop: y = top; break;
        case rvvaAbsBottom: y = bottom - piece->Height; break;
        // Halved downwards from the line's top, so that a line placed lower keeps its shape.
        default: y = top + FloorHalf(bottom - top - piece->Height); break;
        }
        piece->Top = RVClampCoord(y);
        newTop = std::min<std::int64_t>(newTop, piece->Top);
        newBottom = std::max<std::int64_t>(newBottom, static_cast<std::int64_t>(piece->Top) + piece->Height);
    }
    // Nothing may rise above the line's top, so the whole line moves down instead. In a line from
    // 100 to 120, a bottom-aligned item of height 30 lands at 90; all pieces move down by 10, the
    // bottom becomes 130, and 10 is returned.
    if (newTop < top) {
        for (int i = firstNo; i <= lastNo; ++i)
            MoveDown(*DrawItems.GetItem(i), top - newTop);
        newBottom += top - newTop;
    }
    return newBottom > bottom ? RVClampCoord(newBottom - bottom) : 0;
}

void TCustomRVFormattedData::ShiftRtlFirstLine(int firstNo, int lastNo, const TParaInfo& para,
    const TRVScreenAndDevice& sad)
{
    const TRVDrawLineInfo* first = DrawItems.GetItem(firstNo);
    TCustomRVItemInfo* item = GetItem(first->ItemNo);
    // Only the line holding the very start of the paragraph is shifted; a continued paragraph or a
    // piece beginning further into its item is left alone.
    if (ContinuesPara(first->ItemNo) || first->Offs > GetOffsBeforeItem(first->ItemNo))
        return;
    int shift;
    // A leading list marker sets the shift by its own descent, in place of the paragraph's first
    // indent.
    if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item))
        shift = ScreenToDeviceX(-marker->GetDescent(), &sad);
    else
        shift = ScreenToDeviceX(para.FirstIndent, &sad);
    if (shift == 0)
        return;
    // The indent of a right-to-left paragraph is measured from the right, so a positive one moves
    // the line to the left.
    for (int i = firstNo; i <= lastNo; ++i)
        MoveLeft(*DrawItems.GetItem(i), -static_cast<std::int64_t>(shift));
}

// Rewrites only the Left of each piece; the pieces stay in logical order in DrawItems. Widths and
// positions must be final before the call.
void TCustomRVFormattedData::ReorderBiDi(int firstNo, int lastNo, TRVBiDiMode mode, const TParaInfo& para,
    const TRVScreenAndDevice& sad)
{
    // A paragraph without a reading order reads left to right; it is put in visual order only
    // when it holds right-to-left text (its pieces then have levels).
    const int count = lastNo - firstNo + 1;
    const int base = mode == rvbdRightToLeft ? 1 : 0;
    // The line's pieces, handed out once, and the levels, order and gaps worked out for them,
    // in storage the thread keeps: every line of a paragraph in visual order comes here.
    thread_local std::vector<TRVDrawLineInfo*> pieces;
    thread_local std::vector<int> levels, order;
    thread_local std::vector<std::int64_t> gaps;
    pieces.resize(static_cast<size_t>(count));
    // Pieces without a level of their own take the paragraph's: 1 for right-to-left, otherwise 0.
    levels.assign(static_cast<size_t>(count), base);
    bool ordered = false;
    for (int k = 0; k < count; ++k) {
        pieces[static_cast<size_t>(k)] = DrawItems.GetItem(firstNo + k);
        const std::uint8_t level = pieces[static_cast<size_t>(k)]->BiDiLevel;
        if (level != RVNoBiDiLevel) {
            levels[static_cast<size_t>(k)] = level;
            ordered = ordered || level != 0;
        }
    }
    if (mode == rvbdUnspecified && !ordered)
        return;
    // Comes before the test for a single piece, because such a line needs its indent too, and
    // before the positions are read below.
    if (mode == rvbdRightToLeft)
        ShiftRtlFirstLine(firstNo, lastNo, para, sad);
    if (firstNo == lastNo)
        return;
    // Blanks at the end of the line stand at its end in the paragraph's direction (L1).
    for (int k = count - 1; k >= 0; --k) {
        const TRVDrawLineInfo* piece = pieces[static_cast<size_t>(k)];
        if (!GetItem(piece->ItemNo)->IsText())
            break;
        const std::u16string text = PieceTextW(*piece);
        // An empty piece passes this test as well, so it does not end the search for trailing
        // blanks.
        if (!std::all_of(text.begin(), text.end(), [](char16_t c) { return qv::BiDiClassOf(c) == qv::TBiDiClass::WS; }))
            break;
        levels[static_cast<size_t>(k)] = base;
    }
    // Visual order (L2): from the highest level down to the lowest odd one, every run of pieces
    // at that level or above is reversed. So runs against the paragraph's direction come out
    // reversed, numbers and left-to-right words inside them in their own order.
    order.resize(static_cast<size_t>(count));
    for (int k = 0; k < count; ++k)
        order[static_cast<size_t>(k)] = k;
    const int highest = *std::max_element(levels.begin(), levels.end());
    // With no odd level this stays above the highest, and the loop below does not run.
    int lowestOdd = highest + 1;
    for (int level : levels)
        if (level % 2 != 0)
            lowestOdd = std::min(lowestOdd, level);
    // Levels 1, 2, 2, 1 show the effect: level 2 turns the order 0 1 2 3 into 0 2 1 3, then level
    // 1 reverses it all to 3 1 2 0, where pieces 1 and 2 read left to right again.
    for (int level = highest; level >= lowestOdd; --level) {
        for (int k = 0; k < count;) {
            if (levels[static_cast<size_t>(order[static_cast<size_t>(k)])] < level) {
                ++k;
                continue;
            }
            int end = k;
            while (end < count && levels[static_cast<size_t>(order[static_cast<size_t>(end)])] >= level)
                ++end;
            std::reverse(order.begin() + k, order.begin() + end);
            k = end;
        }
    }

    // Keeps the distance between each piece and its logical predecessor, so that the line is as
    // wide after reordering as before.
    gaps.assign(static_cast<size_t>(count), 0);
    for (int k = 1; k < count; ++k) {
        const TRVDrawLineInfo* piece = pieces[static_cast<size_t>(k)];
        const TRVDrawLineInfo* before = pieces[static_cast<size_t>(k) - 1];
        gaps[static_cast<size_t>(k)] = static_cast<std::int64_t>(piece->Left) - before->Left - before->Width;
    }
    std::int64_t x = pieces[0]->Left;
    for (int k : order) {
        TRVDrawLineInfo* piece = pieces[static_cast<size_t>(k)];
        piece->Left = RVClampCoord(x);
        // The gap follows its piece, on the side where a right-to-left predecessor stands. Widths
        // 30 and 50 with a gap of 5, reversed, put the second piece at 0 and the first at 55,
        // ending at 85 as before.
        x += static_cast<std::int64_t>(piece->Width) + gaps[static_cast<size_t>(k)];
    }
}

std::u16string TCustomRVFormattedData::PieceTextW(const TRVDrawLineInfo& piece)
{
    TCustomRVItemInfo* item = GetItem(piece.ItemNo);
    const TRVRawByteString text = CopyItemText(GetItemTextRaw(piece.ItemNo), piece.Offs, piece.Length,
        item->ItemOptions);
    // Item text is held as raw bytes, either Unicode or in the code page of the item's style, so
    // the item decides how they are read.
    if (item->IsUnicode())
        return RawUnicodeToWideString(text);
    return qv::CodePageToUtf16(text, GetStyleCodePage(GetActualStyle(*item)));
}

// Adjusts a line already laid out when one of its pieces changes width, without breaking the line
// anew.
void TCustomRVFormattedData::ChangeDrawItemWidth(int drawItemNo, int newWidth)
{
    TRVDrawLineInfo* target = DrawItems.GetItem(drawItemNo);
    DrawItems.Touch();
    const std::int64_t delta = static_cast<std::int64_t>(newWidth) - target->Width;
    target->Width = newWidth;
    if (delta == 0)
        return;
    int firstNo = 0, lastNo = 0;
    GetLineDrawItems(drawItemNo, firstNo, lastNo);
    const TParaInfo& para = ParaStyleOf(target->ItemNo);
    switch (para.Alignment) {
    // The right edge must hold, so the piece and those before it move left by the growth, while
    // those after it stay.
    case rvaRight:
        for (int i = firstNo; i <= drawItemNo; ++i)
            MoveLeft(*DrawItems.GetItem(i), -delta);
        return;
    case rvaJustify: {
        auto startsWithBlank = [&](const TRVDrawLineInfo& piece) {
            const TCustomRVItemInfo* item = GetItem(piece.ItemNo);
            return item->IsText() && piece.Length > 0
                && IsSpaceAt(GetItemTextRaw(piece.ItemNo), piece.Offs, item->ItemOptions);
        };
        int count = 0;
        for (int i = firstNo; i <= lastNo; ++i)
            if (startsWithBlank(*DrawItems.GetItem(i)))
                ++count;
        if (count > 0) {
            // The justification space gives back what the piece grew by.
            std::int64_t moved = 0, rest = delta;
            for (int i = firstNo; i <= lastNo; ++i) {
                TRVDrawLineInfo* piece = DrawItems.GetItem(i);
                MoveLeft(*piece, moved);
                if (rest != 0 && startsWithBlank(*piece)) {
                    // No piece gives more than its own justification space; what it cannot give
                    // passes to later ones. With a growth of 6 and spaces of 1, 4 and 4, they give
                    // 1, 2 and 3. If all the space is too little, the line becomes longer by the
                    // rest.
                    const std::int64_t q = std::min<std::int64_t>(rest / count, piece->JustifySpace);
                    piece->JustifySpace = static_cast<int>(piece->JustifySpace - q);
                    piece->Width = RVClampCoord(piece->Width - q);
                    moved -= q;
                    rest -= q;
                    --count;
                }
            }
        }
        break;
    }
    default: break;
    }
    // Later pieces make room for the full change; in a justified line this adds to the moves to
    // the left made above.
    for (int i = drawItemNo + 1; i <= lastNo; ++i)
        MoveLeft(*DrawItems.GetItem(i), delta);
}
