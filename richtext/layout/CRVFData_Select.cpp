// Hit testing (the piece and offset at a point), the tests on pieces that selecting needs, and
// the selection of a formatted document: its queries, its changes and the conversions between
// item and piece positions it is stored through.
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/layout/CRVFData.h"
#include "platform/Canvas.h"
#include "platform/CharType.h"
#include "platform/Exception.h"
#include "richtext/core/RVClasses.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The text of a piece as it is drawn, in the form (8-bit or UTF-16) of its text style, with the
// flags to measure it by.
struct ShownPiece {
    TRVRawByteString Text;
    unsigned Flags = 0;
};

} // namespace

// --- hit testing -----------------------------------------------------------------------------------

void TCustomRVFormattedData::FindDrawItemAtPos(int x, int y, int& drawItemNo, int& drawItemOffs, bool strict)
{
    drawItemNo = -1;
    drawItemOffs = -1;
    const int count = DrawItems.Count();
    if (count == 0)
        return;

    // 1. The line: the last piece whose top is not below the point.
    int found = 0;
    const TRVDrawLineInfo* first = DrawItems.GetItem(0);
    if (y >= static_cast<std::int64_t>(first->Top) + first->Height) {
        int lo = 0, hi = count - 1;
        while (lo < hi) {
            const int middle = lo + (hi - lo + 1) / 2;
            if (DrawItems.TopOf(middle) <= y)
                lo = middle;
            else
                hi = middle - 1;
        }
        found = lo;
    }
    int lineFirst = 0, lineLast = 0;
    GetLineDrawItems(found, lineFirst, lineLast);
    // 2. Pieces of one line have different tops with vertical alignment: the search may land one
    // line early.
    if (lineLast + 1 < count) {
        int nextFirst = 0, nextLast = 0;
        GetLineDrawItems(lineLast + 1, nextFirst, nextLast);
        for (int i = nextFirst; i <= nextLast; ++i)
            if (DrawItems.TopOf(i) <= y) {
                lineFirst = nextFirst;
                lineLast = nextLast;
                break;
            }
    }

    // 3. Visual order for a line put in visual order: a paragraph with a direction, or one whose
    // pieces have levels (right-to-left runs in a paragraph without a direction).
    std::vector<int> order;
    order.reserve(static_cast<size_t>(lineLast - lineFirst + 1));
    bool leveled = false;
    for (int i = lineFirst; i <= lineLast; ++i) {
        order.push_back(i);
        leveled = leveled || DrawItems.GetItem(i)->BiDiLevel != RVNoBiDiLevel;
    }
    const TRVBiDiMode paraBiDi = GetParaBiDiMode(GetItemPara(DrawItems.ItemNoOf(lineFirst)));
    // A piece of no width (a blank swallowed at a wrap) that shares its left end with another
    // comes first, so that the point over the other finds the other.
    if (paraBiDi != rvbdUnspecified || leveled)
        std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
            const TRVDrawLineInfo& first = *DrawItems.GetItem(a);
            const TRVDrawLineInfo& second = *DrawItems.GetItem(b);
            return first.Left != second.Left ? first.Left < second.Left : first.Width < second.Width;
        });

    // 4. The piece; when several qualify, the last examined wins.
    int chosen = -1;
    for (size_t k = 0; k < order.size(); ++k) {
        const TRVDrawLineInfo* piece = DrawItems.GetItem(order[k]);
        bool qualifies;
        if (strict) {
            qualifies = x >= piece->Left && x < static_cast<std::int64_t>(piece->Left) + piece->Width && y >= piece->Top
                && y <= static_cast<std::int64_t>(piece->Top) + piece->Height;
        } else {
            qualifies = (k == 0 && x < piece->Left)
                || (x >= piece->Left && (k + 1 == order.size() || x < DrawItems.GetItem(order[k + 1])->Left));
        }
        if (qualifies)
            chosen = order[k];
    }
    if (chosen < 0)
        return;
    drawItemNo = chosen;
    drawItemOffs = OffsetAtX(chosen, x, PieceReadsRightToLeft(chosen));
    // 5. A place between a letter and its marks held in the next piece (another text style) is
    // taken after the marks.
    TakeClusterTail(drawItemNo, drawItemOffs);

    // 6. Positions never lie on a list marker.
    if (!strict && GetDrawItemStyle(chosen) == rvsListMarker && chosen + 1 < count) {
        drawItemNo = chosen + 1;
        drawItemOffs = GetOffsBeforeDrawItem(drawItemNo);
    }
}

void TCustomRVFormattedData::TakeClusterTail(int& drawItemNo, int& drawItemOffs)
{
    // The end of the piece goes to the start of the next, and a start inside a cluster to the end
    // of the cluster's part in the piece.
    const int count = DrawItems.Count();
    for (int guard = 0; guard < count && drawItemNo >= 0 && drawItemNo < count
         && GetItem(DrawItems.ItemNoOf(drawItemNo))->IsText();
         ++guard) {
        const TRVDrawLineInfo& piece = *DrawItems.GetItem(drawItemNo);
        if (drawItemOffs == piece.Length + 1 && drawItemNo + 1 < count && PieceStartsInsideCluster(drawItemNo + 1)) {
            ++drawItemNo;
            drawItemOffs = 1;
        } else if (drawItemOffs == 1 && piece.Length > 0 && PieceStartsInsideCluster(drawItemNo)) {
            const int next = NextCharOffs(GetItemTextRaw(piece.ItemNo), piece.ItemNo, piece.Offs);
            drawItemOffs = std::clamp(next - piece.Offs + 1, 2, piece.Length + 1);
        } else {
            break;
        }
    }
}

bool TCustomRVFormattedData::PieceStartsInsideCluster(int drawItemNo)
{
    if (drawItemNo <= 0 || drawItemNo >= DrawItems.Count())
        return false;
    const TRVDrawLineInfo& piece = *DrawItems.GetItem(drawItemNo);
    const TRVDrawLineInfo& before = *DrawItems.GetItem(drawItemNo - 1);
    if (!GetItem(piece.ItemNo)->IsText() || !GetItem(before.ItemNo)->IsText() || piece.Length == 0 || before.Length == 0)
        return false;
    if (before.ItemNo == piece.ItemNo) {
        const std::string& text = GetItemTextRaw(piece.ItemNo);
        return piece.Offs > 1 && NextCharOffs(text, piece.ItemNo, piece.Offs - 1) != piece.Offs;
    }
    return before.ItemNo + 1 == piece.ItemNo && piece.Offs <= 1 && ItemContinuesCluster(piece.ItemNo);
}

int TCustomRVFormattedData::OffsetAtX(int drawItemNo, int x, bool rtl)
{
    const TRVDrawLineInfo& piece = *DrawItems.GetItem(drawItemNo);
    const int itemNo = piece.ItemNo;
    TCustomRVItemInfo* item = GetItem(itemNo);
    if (!item->IsText()) {
        const bool before = x <= static_cast<std::int64_t>(piece.Left) + piece.Width / 2;
        return before != rtl ? 0 : 1;
    }
    TRVStyle* style = GetRVStyle();
    qv::Canvas* canvas = GetFormatCanvas();
    if (!style || !canvas)
        return 1;
    const TRVRawByteString shown = ShownPieceText(drawItemNo, *canvas);
    const int textFlags = style->TextStyles()[GetActualStyle(*item)].Unicode ? rvItemUnicodeFlag : 0;
    const int n = static_cast<int>(textFlags ? shown.size() / 2 : shown.size());
    if (n == 0)
        return 1;

    // A cluster (a surrogate pair, a letter with its marks, an emoji sequence) is one letter: the
    // point goes to its nearer edge, not to a place inside it.
    std::vector<bool> atCluster(static_cast<size_t>(n) + 1, n != piece.Length);
    if (n == piece.Length) {
        const std::string& text = GetItemTextRaw(itemNo);
        atCluster[0] = true;
        for (int pos = piece.Offs; pos < piece.Offs + n;) {
            pos = std::max(NextCharOffs(text, itemNo, pos), pos + 1);
            atCluster[static_cast<size_t>(std::min(pos - piece.Offs, n))] = true;
        }
    }
    int boundary = 0;
    bool measured = false;
    {
        std::vector<int> positions(static_cast<size_t>(n) + 1);
        if (GetPieceCaretPositions(drawItemNo, *canvas, shown, textFlags, positions.data())) {
            const std::int64_t at = static_cast<std::int64_t>(x) - piece.Left - piece.JustifySpace;
            std::int64_t best = -1;
            for (int k = 0; k <= n; ++k) {
                if (!atCluster[static_cast<size_t>(k)])
                    continue;
                const std::int64_t d = std::llabs(at - positions[static_cast<size_t>(k)]);
                if (best < 0 || d < best) {
                    best = d;
                    boundary = k;
                }
            }
            measured = true;
        }
    }
    if (!measured) {
        std::vector<int> extents(static_cast<size_t>(n));
        int fit = 0;
        GetTextExtentEx(*canvas, shown, -1, textFlags, extents.data(), fit);
        std::int64_t best = std::llabs(static_cast<std::int64_t>(x) - piece.Left);
        std::int64_t previousEdge = piece.Left;
        int previous = 0;
        for (int k = 1; k <= n; ++k) {
            if (!atCluster[static_cast<size_t>(k)])
                continue;
            const std::int64_t edge = static_cast<std::int64_t>(extents[static_cast<size_t>(k - 1)]) + piece.Left
                + piece.JustifySpace;
            const std::int64_t d = std::llabs(x - edge);
            // Halfway between two boundaries, the later one wins in reading order.
            const bool tieWins = rtl ? 2 * static_cast<std::int64_t>(x) < previousEdge + edge
                                     : 2 * static_cast<std::int64_t>(x) >= previousEdge + edge;
            if (d < best || (d == best && tieWins && boundary == previous)) {
                best = d;
                boundary = k;
            }
            previousEdge = edge;
            previous = k;
        }
    }
    // A surrogate pair or a character with its combining marks is never split.
    if (boundary > 0 && boundary < piece.Length) {
        const std::string& text = GetItemTextRaw(itemNo);
        for (int pos = piece.Offs; pos < piece.Offs + boundary;) {
            const int next = NextCharOffs(text, itemNo, pos);
            if (next > piece.Offs + boundary) {
                boundary = next - piece.Offs;
                break;
            }
            pos = next;
        }
    }
    return std::clamp(boundary + 1, 1, piece.Length + 1);
}

TRVRawByteString TCustomRVFormattedData::ShownPieceText(int drawItemNo, qv::Canvas& canvas)
{
    TRVStyle& style = *GetRVStyle();
    const TRVDrawLineInfo& piece = *DrawItems.GetItem(drawItemNo);
    const int itemNo = piece.ItemNo;
    TCustomRVItemInfo* item = GetItem(itemNo);
    const int styleNo = GetActualStyle(*item);
    style.ApplyStyle(canvas, styleNo, GetParaBiDiMode(item->ParaNo), GetFlags() & rvflCanUseCustomPPI, nullptr, false);
    ApplyPieceReading(canvas, drawItemNo);
    const TFontInfo& fontInfo = style.TextStyles()[styleNo];
    const TRVRawByteString stored = DrawItems.GetString(drawItemNo, *this);
    const bool softWrapAfter = IsDrawItemSoftLineEnd(drawItemNo);
    const bool showSpecial = GetOptions() & rvoShowSpecialCharacters;
    const TRVCodePage codePage = GetStyleCodePage(styleNo);
    if (fontInfo.Unicode == item->IsUnicode())
        return PrepareTextForDisplay(stored, fontInfo, softWrapAfter, false, showSpecial, codePage);
    TFontInfo asStored;
    asStored.StyleEx = fontInfo.StyleEx;
    asStored.Unicode = item->IsUnicode();
    const TRVRawByteString shown
        = PrepareTextForDisplay(stored, asStored, softWrapAfter, false, showSpecial, codePage);
    return item->IsUnicode() ? RawUnicodeToAnsi(codePage, shown) : AnsiToRawUnicode(codePage, shown);
}

bool TCustomRVFormattedData::PieceReadsRightToLeft(int drawItemNo)
{
    const TRVDrawLineInfo& piece = *DrawItems.GetItem(drawItemNo);
    if (piece.BiDiLevel == RVNoBiDiLevel)
        return GetItemBiDiMode(piece.ItemNo) == rvbdRightToLeft;
    return piece.BiDiLevel % 2 != 0;
}

void TCustomRVFormattedData::ApplyPieceReading(qv::Canvas& canvas, int drawItemNo)
{
    unsigned align = canvas.GetTextAlign() & ~(qv::TA_RTLREADING | qv::TA_ONEDIRECTION | qv::TA_RTLPARAGRAPH);
    if (PieceReadsRightToLeft(drawItemNo))
        align |= qv::TA_RTLREADING;
    // The marks of direction that keep the printed page's text in its order are for the pieces
    // of right-to-left paragraphs, whose lines a reader of the page reads from the right.
    if (GetParaBiDiMode(GetItem(DrawItems.GetItem(drawItemNo)->ItemNo)->ParaNo) == rvbdRightToLeft)
        align |= qv::TA_RTLPARAGRAPH;
    // A piece of a paragraph put in visual order is a run of one level: it reads in its level's
    // direction throughout, also where the control that set that direction (an override) lies
    // in another piece, before a change of style or a line's end.
    if (DrawItems.GetItem(drawItemNo)->BiDiLevel != RVNoBiDiLevel)
        align |= qv::TA_ONEDIRECTION;
    canvas.SetTextAlign(align);
}

bool TCustomRVFormattedData::PieceHasVisualOrder(int drawItemNo, const TRVRawByteString& shown, unsigned flags)
{
    const TRVDrawLineInfo& piece = *DrawItems.GetItem(drawItemNo);
    if (GetItemBiDiMode(piece.ItemNo) != rvbdUnspecified)
        return true;
    // In a paragraph put in visual order, the pieces of right-to-left runs and the numbers and
    // words inside them.
    if (piece.BiDiLevel != RVNoBiDiLevel)
        return piece.BiDiLevel != 0;
    if (flags & rvItemUnicodeFlag)
        return qv::HasRightToLeftW(RawUnicodeToWideString(shown));
    const TRVCodePage codePage = GetStyleCodePage(GetActualStyle(*GetItem(piece.ItemNo)));
    return qv::CodePageHasRightToLeft(codePage) && qv::HasRightToLeftW(qv::CodePageToUtf16(shown, codePage));
}

bool TCustomRVFormattedData::GetPieceCaretPositions(int drawItemNo, qv::Canvas& canvas,
    const TRVRawByteString& shown, unsigned flags, int* positions)
{
    const TRVDrawLineInfo& piece = *DrawItems.GetItem(drawItemNo);
    return PieceHasVisualOrder(drawItemNo, shown, flags)
        && GetBiDiCaretPositions(canvas, shown, positions, piece.Width - piece.JustifySpace, flags);
}

// --- pieces and items ----------------------------------------------------------------------------------

void TCustomRVFormattedData::ItemToLastDrawItem(int itemNo, int& drawItemNo)
{
    if (itemNo < 0) {
        drawItemNo = -1;
        return;
    }
    int offs = 0;
    ItemToDrawItem(itemNo, GetOffsAfterItem(itemNo), drawItemNo, offs);
}

bool TCustomRVFormattedData::GetItemCoords(int itemNo, int& left, int& top)
{
    const int piece = itemNo < 0 || itemNo >= GetItemCount() ? -1 : ItemToFirstDrawItem(itemNo);
    if (piece < 0)
        return false;
    left = DrawItems.GetItem(piece)->Left;
    top = DrawItems.GetItem(piece)->Top;
    return true;
}

bool TCustomRVFormattedData::GetItemClientCoords(int itemNo, int& left, int& top)
{
    if (!GetItemCoords(itemNo, left, top))
        return false;
    left -= GetHOffs();
    top -= GetVOffs();
    return true;
}

bool TCustomRVFormattedData::IsDrawItemItemStart(int drawItemNo)
{
    return drawItemNo == 0 || DrawItems.ItemNoOf(drawItemNo - 1) != DrawItems.ItemNoOf(drawItemNo);
}

bool TCustomRVFormattedData::IsDrawItemParaStart(int drawItemNo)
{
    return drawItemNo == 0 || (IsDrawItemItemStart(drawItemNo) && IsParaStart(DrawItems.ItemNoOf(drawItemNo)));
}

bool TCustomRVFormattedData::IsDrawItemFromNewLine(int drawItemNo)
{
    return drawItemNo == 0 || (IsDrawItemItemStart(drawItemNo) && IsFromNewLine(DrawItems.ItemNoOf(drawItemNo)));
}

bool TCustomRVFormattedData::IsDrawItemParaEnd(int drawItemNo)
{
    return drawItemNo + 1 >= DrawItems.Count() || IsDrawItemParaStart(drawItemNo + 1);
}

bool TCustomRVFormattedData::IsDrawItemLineStart(int drawItemNo)
{
    if (DrawItems.GetItem(drawItemNo)->StartsLine())
        return true;
    return IsDrawItemItemStart(drawItemNo) && drawItemNo > 0 && GetDrawItemStyle(drawItemNo - 1) == rvsListMarker;
}

bool TCustomRVFormattedData::IsDrawItemSoftLineEnd(int drawItemNo)
{
    return drawItemNo + 1 < DrawItems.Count() && DrawItems.GetItem(drawItemNo + 1)->StartsLine()
        && !IsDrawItemFromNewLine(drawItemNo + 1);
}

int TCustomRVFormattedData::GetDrawItemStyle(int drawItemNo) { return GetItemStyle(DrawItems.ItemNoOf(drawItemNo)); }

bool TCustomRVFormattedData::IsDrawItemTextTruncatedAtWrap(int drawItemNo)
{
    const TRVDrawLineInfo* piece = DrawItems.GetItem(drawItemNo);
    if (!GetItem(piece->ItemNo)->IsText())
        return false;
    const int end = piece->Offs + piece->Length;
    if (end > GetItemLength(piece->ItemNo))
        return false;
    if (drawItemNo + 1 >= DrawItems.Count())
        return true;
    const TRVDrawLineInfo* next = DrawItems.GetItem(drawItemNo + 1);
    return next->ItemNo != piece->ItemNo || next->Offs != end;
}

bool TCustomRVFormattedData::SelectionCrossesParagraphs()
{
    if (!SelectionExists(false, false))
        return false;
    int startNo, endNo, startOffs, endOffs;
    GetDrawItemSelectionBounds(startNo, endNo, startOffs, endOffs, true);
    for (int i = startNo + 1; i <= endNo; ++i)
        if (IsDrawItemParaStart(i))
            return true;
    return false;
}

// --- selection queries -----------------------------------------------------------------------------

bool TCustomRVFormattedData::SelectionExists(bool allowReset, bool usePartial)
{
    if (auto* sub = dynamic_cast<TCustomRVFormattedData*>(GetActiveSubRVData()))
        return sub->SelectionExists(allowReset, usePartial);
    if (usePartial && PartialSelectedItem && PartialSelectedItem->HasPartialSelection())
        return true;
    int startNo, endNo, startOffs, endOffs;
    GetDrawItemSelectionBounds(startNo, endNo, startOffs, endOffs, true);
    if (startNo == endNo && startOffs == endOffs) {
        if (allowReset && startNo >= 0 && !(StateFlags & rvstSelectingByMouse))
            Deselect(PartialSelectedItem, false);
        return false;
    }
    return startNo >= 0 && endNo >= 0;
}

void TCustomRVFormattedData::GetSelectionStart(int& drawItemNo, int& drawItemOffs)
{
    SelectionExists(true, false);
    drawItemNo = SelStartNo;
    drawItemOffs = SelStartOffs;
}

void TCustomRVFormattedData::GetSelectionBounds(int& startItemNo, int& startItemOffs, int& endItemNo,
    int& endItemOffs, bool normalize)
{
    GetItemSelectionBounds(startItemNo, endItemNo, startItemOffs, endItemOffs, normalize);
}

void TCustomRVFormattedData::GetSelectionOrCaretBounds(int& startItemNo, int& startItemOffs, int& endItemNo,
    int& endItemOffs, bool normalize)
{
    GetSelectionBounds(startItemNo, startItemOffs, endItemNo, endItemOffs, normalize);
}

void TCustomRVFormattedData::GetSelectionBounds(int scope, int& startItemNo, int& startOffs, int& endItemNo,
    int& endOffs, TCustomRVItemInfo*& selectedItem, TRVMultiDrawItemPart*& firstPart, TRVMultiDrawItemPart*& lastPart)
{
    if (scope != 1) {
        TCustomRVData::GetSelectionBounds(scope, startItemNo, startOffs, endItemNo, endOffs, selectedItem, firstPart,
            lastPart);
        return;
    }
    selectedItem = nullptr;
    firstPart = nullptr;
    lastPart = nullptr;
    if (PartialSelectedItem) {
        selectedItem = PartialSelectedItem;
        return;
    }
    GetItemSelectionBounds(startItemNo, endItemNo, startOffs, endOffs, true);
}

bool TCustomRVFormattedData::IsDrawItemPosInsideSelection(int drawItemNo, int drawItemOffs, bool inclusive)
{
    if (!SelectionExists(false, false))
        return false;
    int f, l, fo, lo;
    GetDrawItemSelectionBounds(f, l, fo, lo, true);
    if (f < 0)
        return false;
    const bool afterStart = f < drawItemNo || (f == drawItemNo && (inclusive ? fo <= drawItemOffs : fo < drawItemOffs));
    const bool beforeEnd = drawItemNo < l || (drawItemNo == l && (inclusive ? drawItemOffs <= lo : drawItemOffs < lo));
    return afterStart && beforeEnd;
}

bool TCustomRVFormattedData::IsInsideSelection(int itemNo, int itemOffs, bool inclusive)
{
    if (auto* parent = dynamic_cast<TCustomRVFormattedData*>(GetParentData())) {
        int parentItemNo = -1;
        std::unique_ptr<TRVStoreSubRVData> location;
        GetParentInfo(parentItemNo, location);
        // The holding item selected whole in the parent (a table inside the parent's selection)
        // selects all of this document; a cell inside a selected cell range is marked so.
        if (StateFlags & rvstCompletelySelected)
            return true;
        if (parentItemNo >= 0 && parent->IsInsideSelection(parentItemNo, 0, true)
            && parent->IsInsideSelection(parentItemNo, 1, true))
            return true;
    }
    if (!SelectionExists(false, false))
        return false;
    int s, e, so, eo;
    GetItemSelectionBounds(s, e, so, eo, true);
    if (s < 0 || (s == e && so == eo))
        return false;
    const bool afterStart = s < itemNo || (s == itemNo && (inclusive ? so <= itemOffs : so < itemOffs));
    const bool beforeEnd = itemNo < e || (itemNo == e && (inclusive ? itemOffs <= eo : itemOffs < eo));
    return afterStart && beforeEnd;
}

const TRVGraphic* TCustomRVFormattedData::GetSelectedImage()
{
    if (auto* sub = dynamic_cast<TCustomRVFormattedData*>(GetActiveSubRVData()))
        return sub->GetSelectedImage();
    if (!SelectionExists(false, false))
        return nullptr;
    int s, e, so, eo;
    GetItemSelectionBounds(s, e, so, eo, true);
    if (s < 0 || e < 0)
        return nullptr;
    TCustomRVItemInfo* found = nullptr;
    if (s == e) {
        if (so == 0 && eo == 1 && !GetItem(s)->IsText())
            found = GetItem(s);
    } else if (e == s + 1) {
        if (so <= GetOffsBeforeItem(s) && eo <= GetOffsBeforeItem(e))
            found = GetItem(s);
        else if (so >= GetOffsAfterItem(s) && eo >= GetOffsAfterItem(e))
            found = GetItem(e);
    } else if (e == s + 2) {
        if (so >= GetOffsAfterItem(s) && eo <= GetOffsBeforeItem(e))
            found = GetItem(s + 1);
    }
    return found ? found->AsImage() : nullptr;
}

std::string TCustomRVFormattedData::GetSelectionText(bool unicode)
{
    if (auto* sub = dynamic_cast<TCustomRVFormattedData*>(GetActiveSubRVData()))
        return sub->GetSelectionText(unicode);
    if (!SelectionExists(false, true))
        return {};
    TRVMemoryStream stream;
    try {
        if (!SaveTextToStream("", stream, 80, true, false, unicode, false))
            return {};
    } catch (const qv::Exception&) {
        return {};
    }
    return std::string(stream.Bytes());
}

// --- changing the selection ----------------------------------------------------------------------------

void TCustomRVFormattedData::ClampSelectionOffsets()
{
    const int count = DrawItems.Count();
    if (SelStartNo < 0 || SelEndNo < 0 || SelStartNo >= count || SelEndNo >= count)
        return;
    // An end of a selection may stand before the blanks that a wrap swallowed at the start of
    // its item's first piece (the piece position before the piece's start that such a place
    // maps to): moved past them, a selection of those blanks would select nothing, and text
    // typed or a replacement put over it would leave them. A caret (the ends at one place)
    // stands past them.
    int startItemNo = -1, startOffs = 0, endItemNo = -1, endOffs = 0;
    DrawItemToItem(SelStartNo, SelStartOffs, startItemNo, startOffs);
    DrawItemToItem(SelEndNo, SelEndOffs, endItemNo, endOffs);
    const bool empty = startItemNo == endItemNo && startOffs == endOffs;
    auto lowest = [&](int drawItemNo) {
        const TRVDrawLineInfo* piece = DrawItems.GetItem(drawItemNo);
        if (empty || !GetItem(piece->ItemNo)->IsText() || ItemToFirstDrawItem(piece->ItemNo) != drawItemNo)
            return GetOffsBeforeDrawItem(drawItemNo);
        return std::min(GetOffsBeforeDrawItem(drawItemNo), GetOffsBeforeItem(piece->ItemNo) - piece->Offs + 1);
    };
    SelStartOffs = std::clamp(SelStartOffs, lowest(SelStartNo), GetOffsAfterDrawItem(SelStartNo));
    SelEndOffs = std::clamp(SelEndOffs, lowest(SelEndNo), GetOffsAfterDrawItem(SelEndNo));
}

void TCustomRVFormattedData::ApplySelectionBounds(int startItemNo, int startItemOffs, int endItemNo, int endItemOffs)
{
    DeselectPartialSelectedItem(nullptr);
    DestroyInplaceEditor();
    const int count = GetItemCount();
    if (startItemNo >= 0 && startItemNo < count && endItemNo >= 0 && endItemNo < count) {
        // An end on a list marker moves to the start of the marker's paragraph text.
        if (GetItemStyle(startItemNo) == rvsListMarker && startItemNo + 1 < count) {
            ++startItemNo;
            startItemOffs = GetOffsBeforeItem(startItemNo);
        }
        if (GetItemStyle(endItemNo) == rvsListMarker && endItemNo + 1 < count) {
            ++endItemNo;
            endItemOffs = GetOffsBeforeItem(endItemNo);
        }
    }
    StoreSelectionBounds(startItemNo, endItemNo, startItemOffs, endItemOffs);
    ClampSelectionOffsets();
    SelectionChanged(true);
    DoSelect();
}

void TCustomRVFormattedData::SetSelectionBounds(int startItemNo, int startItemOffs, int endItemNo, int endItemOffs)
{
    BeforeCaretMove();
    ApplySelectionBounds(startItemNo, startItemOffs, endItemNo, endItemOffs);
}

void TCustomRVFormattedData::SelectAndShowRange(int itemNo, int itemOffs, int length, bool backward)
{
    BeforeCaretMove();
    DeselectPartialSelectedItem(nullptr);
    if (backward)
        StoreSelectionBounds(itemNo, itemNo, itemOffs + length, itemOffs);
    else
        StoreSelectionBounds(itemNo, itemNo, itemOffs, itemOffs + length);
    if (SelStartNo >= 0 && SelStartNo < DrawItems.Count()) {
        const TRVDrawLineInfo* piece = DrawItems.GetItem(SelStartNo);
        ShowRectangle(piece->Left, piece->Top, piece->Width, piece->Height);
    }
    InvalidateParentControl();
    SelectionChanged(true);
    DoSelect();
}

void TCustomRVFormattedData::SetPartialSelectedItem(TCustomRVItemInfo* item)
{
    if (PartialSelectedItem == item)
        return;
    Deselect(item, true);
    PartialSelectedItem = item;
    DoSelect();
}

void TCustomRVFormattedData::BeforeCaretMove()
{
    TCustomRVFormattedData* root = AbsoluteRoot();
    if (root && root != this)
        root->BeforeCaretMove();
}

void TCustomRVFormattedData::SelectionChanged(bool)
{
    if (TCustomRVFormattedData* root = AbsoluteRoot())
        root->ResetAnimators();
}

void TCustomRVFormattedData::DeleteItems(int firstItemNo, int count)
{
    Deselect(nullptr, true);
    TCustomRVData::DeleteItems(firstItemNo, count);
}
