// Applying text and paragraph styles: the paragraphs of the selection take a style or go through
// the editor's conversion; the selected characters are cut out of their text items so that only
// they change, their stored text follows a switch between 8-bit and UTF-16 styles, and neighbours
// that became alike are joined again.
#include "richtext/edit/RVERVData.h"

#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVEditScopes.h"

#include <algorithm>
#include <vector>

namespace {

// An item position that follows the items as they are split and joined.
struct ItemPos {
    int Item = -1;
    int Offs = 0;
};

// The item range of whole paragraphs and the drawing pieces that show it.
struct ParaPieces {
    int FirstPiece = -1;
    int LastPiece = -1;
};

ParaPieces PiecesOfItems(TRVEditRVData& data, int firstItemNo, int lastItemNo)
{
    ParaPieces result;
    result.FirstPiece = data.ItemToFirstDrawItem(firstItemNo);
    data.ItemToLastDrawItem(lastItemNo, result.LastPiece);
    return result;
}

} // namespace

// --- paragraph styles ----------------------------------------------------------------------------

void TRVEditRVData::ApplyParaStyleToSelection(int paraNo, bool converting)
{
    const int kind = converting ? 2 : 0;
    if (PartialSelectedItem) {
        PartialSelectedItem->ApplyStyleConversionToSubRVDatas(paraNo, true, kind);
        return;
    }
    EnsureItemExists();
    if (DrawItems.Count() == 0 || !CaretStop())
        return;

    // The positions to restore: the selection as it runs, and the caret.
    const bool hadSelection = SelectionExists(false, false);
    int anchorItem = -1, anchorOffs = 0, movingItem = -1, movingOffs = 0;
    if (hadSelection)
        GetSelectionBounds(anchorItem, anchorOffs, movingItem, movingOffs, false);
    int caretItem = -1, caretOffs = 0;
    DrawItemToItem(CaretStop()->PieceIndex, CaretStop()->PieceOffset, caretItem, caretOffs);

    // The selected items (normalised), widened to whole paragraphs.
    int firstItem = caretItem, firstOffs = caretOffs, lastItem = caretItem, lastOffs = caretOffs;
    if (hadSelection)
        GetSelectionBounds(firstItem, firstOffs, lastItem, lastOffs, true);
    int paraFirst = 0, paraLast = 0;
    ExpandToParas(firstItem, lastItem, paraFirst, paraLast);
    const ParaPieces pieces = PiecesOfItems(*this, paraFirst, paraLast);

    bool full = false;
    bool changed = false;
    if (converting) {
        // A restore record keeps one old style for its whole range, so each run of items that
        // share their old style is restored by a record of its own.
        const auto& handler = Editor().ConversionHandler;
        for (int runStart = paraFirst; runStart <= paraLast;) {
            const int old = GetItem(runStart)->ParaNo;
            int runEnd = runStart;
            while (runEnd < paraLast && GetItem(runEnd + 1)->ParaNo == old)
                ++runEnd;
            const int converted = handler ? handler(old, old, paraNo, true) : old;
            if (converted != old) {
                bool runFull = false;
                const std::vector<int> paraNos(static_cast<size_t>(runEnd - runStart + 1), converted);
                changed = UndoableRestoreParaNos(runStart, paraNos, runFull) || changed;
                full = full || runFull;
            }
            runStart = runEnd + 1;
        }
    } else {
        changed = UndoableSetParaNo(paraFirst, paraLast, full, paraNo);
    }

    // Items wholly inside the selection change the paragraphs of all their sub-documents.
    if (hadSelection) {
        for (int i = firstItem; i <= lastItem; ++i) {
            if (i == firstItem && firstOffs >= GetOffsAfterItem(i))
                continue;
            if (i == lastItem && lastOffs <= GetOffsBeforeItem(i))
                continue;
            TCustomRVItemInfo* item = GetItem(i);
            std::unique_ptr<TRVStoreSubRVData> position;
            if (!item->GetSubRVData(position, rvdFirst))
                continue;
            // The indents of the paragraphs inside (a table's cells) widen or narrow the item,
            // which the paragraphs' own change did not measure: the document's width follows.
            const int widthBefore = GetMinWidthOfItemRange(i, i);
            item->ApplyStyleConversionToSubRVDatas(paraNo, false, kind);
            const int widthAfter = GetMinWidthOfItemRange(i, i);
            full = full
                || (widthAfter != widthBefore && (widthBefore >= DocumentWidth || DocumentWidth < widthAfter));
            changed = true;
        }
    }

    if (changed) {
        TRVStateFlagScope reformatting(*this, rvstStyleReformat);
        ReformatAfterEdit(full, pieces.FirstPiece, 0, pieces.LastPiece);
        if (hadSelection)
            StoreSelectionBounds(anchorItem, movingItem, anchorOffs, movingOffs);
        int drawItemOffs = 0;
        ItemToDrawItem(caretItem, caretOffs, FCaretDrawItemNo, drawItemOffs);
        BuildCaretStops(drawItemOffs - 2);
    }
    UpdateCaret(true, true, false);
    Change();
}

// --- text styles ---------------------------------------------------------------------------------

namespace {

// One run of ApplyTextStyleConversion: converts items and pieces of items, keeping the item
// positions it was given in step with the splits, and counts the items it added.
class TextStyleWalk {
public:
    TextStyleWalk(TRVEditRVData& data, int userValue)
        : m_data(data)
        , m_userValue(userValue)
        , m_clearTag(data.Editor().EditorOptions & rvoClearTagOnStyleApp)
    {
    }

    // Positions moved with the changes (the selection ends, or the caret).
    std::vector<ItemPos*> Tracked;
    int ItemsAdded = 0;

    // The new style of a text item's characters.
    int Convert(int itemNo)
    {
        const int old = ResolvedStyle(itemNo);
        const auto& handler = m_data.Editor().ConversionHandler;
        return handler ? handler(old, m_data.GetItem(itemNo)->ParaNo, m_userValue, true) : old;
    }

    // A non-text item converts what it holds: an associated text style or its sub-documents.
    void ConvertNonText(int itemNo) { m_data.GetItem(itemNo)->ApplyStyleConversion(&m_data, itemNo, m_userValue); }

    // W: the whole item takes the style.
    void Whole(int itemNo) { Whole(itemNo, Convert(itemNo)); }

    void Whole(int itemNo, int styleNo)
    {
        if (styleNo == ResolvedStyle(itemNo))
            return;
        if (m_clearTag)
            m_data.UndoableSetTag(itemNo, TRVTag{}, false);
        const std::string& text = m_data.GetItemTextRaw(itemNo);
        const std::string converted = InStyle(itemNo, text, styleNo);
        if (converted != text)
            m_data.UndoableChangeText(itemNo, converted);
        m_data.UndoableSetStyleNo(itemNo, styleNo);
    }

    // H: the characters before endOffs become an item of their own in the new style, before the
    // rest; it takes the item's place in its line (options, checkpoint, page break).
    void Head(int itemNo, int endOffs)
    {
        const int styleNo = Convert(itemNo);
        if (styleNo == ResolvedStyle(itemNo) || endOffs <= 1)
            return;
        TCustomRVItemInfo* item = m_data.GetItem(itemNo);
        const std::string head = InStyle(itemNo, Part(itemNo, 1, endOffs - 1), styleNo);
        const TRVTag tag = m_clearTag ? TRVTag{} : CopyTag(item->Tag, m_data.TagsArePChars());
        m_data.UndoableDeleteSubstring(itemNo, 1, endOffs - 1);
        InsertBefore(itemNo, [&](bool lineBreak, bool sameAsPrev) {
            m_data.InsertNewTextItem(itemNo, head, lineBreak, sameAsPrev, styleNo, item->ParaNo, tag);
        });
        for (ItemPos* p : Tracked) {
            if (p->Item > itemNo)
                ++p->Item;
            else if (p->Item == itemNo && p->Offs > endOffs) {
                p->Item = itemNo + 1;
                p->Offs -= endOffs - 1;
            }
        }
    }

    // T: the characters from startOffs on become an item of their own in the new style after the
    // item, continuing its paragraph.
    void Tail(int itemNo, int startOffs)
    {
        const int styleNo = Convert(itemNo);
        if (styleNo == ResolvedStyle(itemNo) || startOffs > m_data.GetItemLength(itemNo))
            return;
        TCustomRVItemInfo* item = m_data.GetItem(itemNo);
        const std::string tail = InStyle(itemNo, Part(itemNo, startOffs, -1), styleNo);
        const TRVTag tag = m_clearTag ? TRVTag{} : CopyTag(item->Tag, m_data.TagsArePChars());
        m_data.UndoableDeleteSubstring(itemNo, startOffs, -1);
        m_data.InsertNewTextItem(itemNo + 1, tail, false, true, styleNo, item->ParaNo, tag);
        ++ItemsAdded;
        for (ItemPos* p : Tracked) {
            if (p->Item > itemNo)
                ++p->Item;
            else if (p->Item == itemNo && p->Offs >= startOffs) {
                p->Item = itemNo + 1;
                p->Offs -= startOffs - 1;
            }
        }
    }

    // M: the characters startOffs .. endOffs - 1 keep the item object and take the style; the
    // characters before and after become items of their own in the old style.
    void Middle(int itemNo, int startOffs, int endOffs)
    {
        const int styleNo = Convert(itemNo);
        if (styleNo == ResolvedStyle(itemNo))
            return;
        TCustomRVItemInfo* item = m_data.GetItem(itemNo);
        const TRVTag tag = CopyTag(item->Tag, m_data.TagsArePChars());
        const std::string tail = Part(itemNo, endOffs, -1);
        const std::string head = Part(itemNo, 1, startOffs - 1);
        m_data.UndoableDeleteSubstring(itemNo, endOffs, -1);
        m_data.InsertNewTextItemLike(itemNo + 1, tail, false, true, *item, tag);
        ++ItemsAdded;
        m_data.UndoableDeleteSubstring(itemNo, 1, startOffs - 1);
        InsertBefore(itemNo, [&](bool lineBreak, bool sameAsPrev) {
            m_data.InsertNewTextItemLike(itemNo, head, lineBreak, sameAsPrev, *item, tag);
        });
        Whole(itemNo + 1, styleNo);
        for (ItemPos* p : Tracked) {
            if (p->Item > itemNo)
                p->Item += 2;
            else if (p->Item == itemNo && p->Offs > endOffs) {
                p->Item = itemNo + 2;
                p->Offs -= endOffs - 1;
            } else if (p->Item == itemNo && p->Offs >= startOffs) {
                p->Item = itemNo + 1;
                p->Offs -= startOffs - 1;
            }
        }
    }

    // Joins item itemNo + 1 into itemNo, moving the positions on it.
    void Join(int itemNo)
    {
        const int length = m_data.GetItemLength(itemNo);
        m_data.JoinWithNextItem(itemNo);
        --ItemsAdded;
        for (ItemPos* p : Tracked) {
            if (p->Item == itemNo + 1) {
                p->Item = itemNo;
                p->Offs += length;
            } else if (p->Item > itemNo + 1) {
                --p->Item;
            }
        }
    }

private:
    int ResolvedStyle(int itemNo) { return m_data.GetActualStyle(*m_data.GetItem(itemNo)); }

    bool IsUnicodeStyle(int styleNo)
    {
        TRVStyle* style = m_data.GetRVStyle();
        return style && styleNo >= 0 && styleNo < style->TextStyles().Count() && style->TextStyles()[styleNo].Unicode;
    }

    // Characters of the item's stored text (count -1: to the end).
    std::string Part(int itemNo, int from, int count)
    {
        const std::string& text = m_data.GetItemTextRaw(itemNo);
        const unsigned flags = m_data.GetItem(itemNo)->IsUnicode() ? rvItemUnicodeFlag : 0;
        if (count < 0)
            count = GetItemTextLength(text, flags) - from + 1;
        return CopyItemText(text, from, count, flags);
    }

    // Text of the item in the stored form of another style: UTF-16 from the old style's code
    // page, or 8-bit in the new style's code page ("?" for what it lacks).
    std::string InStyle(int itemNo, const std::string& text, int styleNo)
    {
        TCustomRVItemInfo* item = m_data.GetItem(itemNo);
        const int newStyle = m_data.ResolveStyleNo(styleNo, item->ParaNo);
        const bool toUnicode = IsUnicodeStyle(newStyle);
        if (item->IsUnicode() && !toUnicode)
            return RawUnicodeToAnsi(m_data.GetStyleCodePage(newStyle), text);
        if (!item->IsUnicode() && toUnicode)
            return AnsiToRawUnicode(m_data.GetStyleCodePage(ResolvedStyle(itemNo)), text);
        return text;
    }

    // Inserts a head item before itemNo with the item's place in its line and makes the item
    // continue after it: line break, continue-paragraph option, checkpoint and page break go to
    // the head.
    template <class InsertFn>
    void InsertBefore(int itemNo, InsertFn insert)
    {
        TCustomRVItemInfo* item = m_data.GetItem(itemNo);
        const bool lineBreak = item->GetBR();
        const bool sameAsPrev = item->GetSameAsPrev();
        const bool pageBreak = item->GetPageBreakBefore();
        insert(lineBreak, sameAsPrev);
        ++ItemsAdded;
        // The page break is taken off while the item still starts its paragraph, so that undoing
        // it puts it back before the item starts the paragraph again.
        if (pageBreak)
            m_data.UndoableSetPageBreak(itemNo + 1, false);
        bool full = false;
        m_data.UndoableNewLine(itemNo + 1, true, full, -1);
        if (m_data.GetItemCheckpoint(itemNo + 1))
            m_data.UndoableMoveCheckpoint(itemNo + 1, itemNo);
        if (pageBreak)
            m_data.UndoableSetPageBreak(itemNo, true);
    }

    TRVEditRVData& m_data;
    int m_userValue;
    bool m_clearTag;
};

} // namespace

void TRVEditRVData::ApplyTextStyleConversion(int userValue, bool wholeParagraphs)
{
    if (PartialSelectedItem) {
        PartialSelectedItem->ApplyStyleConversionToSubRVDatas(userValue, true, 3);
        return;
    }
    EnsureItemExists();
    TRVStyle* style = GetRVStyle();
    if (!style || DrawItems.Count() == 0 || !CaretStop())
        return;
    const auto& handler = Editor().ConversionHandler;

    // The current text style goes through the conversion as a style not yet applied to text.
    const int current = GetActualCurTextStyleNo();
    if (current < 0 || current >= style->TextStyles().Count()
        || !(style->TextStyles()[current].Protection & rvprDoNotAutoSwitch))
        FAutoSwitchTextStyleNo = FCurTextStyleNo;
    const int newCurrent = handler ? handler(current, FCurParaStyleNo, userValue, false) : current;

    const bool hasSelection = SelectionExists(false, false);
    // The range: the selection (or the caret) with its direction, as item positions.
    ItemPos anchor, moving;
    bool backward = false;
    int F = -1, SO = 0, L = -1, EO = 0;
    if (hasSelection || wholeParagraphs) {
        GetSelectionOrCaretBounds(anchor.Item, anchor.Offs, moving.Item, moving.Offs, false);
        backward = anchor.Item > moving.Item || (anchor.Item == moving.Item && anchor.Offs > moving.Offs);
        const ItemPos& first = backward ? moving : anchor;
        const ItemPos& last = backward ? anchor : moving;
        F = first.Item;
        SO = first.Offs;
        L = last.Item;
        EO = last.Offs;
    }
    if (wholeParagraphs) {
        int paraFirst = 0, paraLast = 0;
        ExpandToParas(F, L, paraFirst, paraLast);
        F = paraFirst;
        SO = GetOffsBeforeItem(F);
        L = paraLast;
        EO = GetOffsAfterItem(L);
    } else if (hasSelection) {
        // An end that only touches the next item (or a start that only touches the previous one)
        // selects nothing of it: the item is left out.
        if (L > F && EO <= GetOffsBeforeItem(L)) {
            --L;
            EO = GetOffsAfterItem(L);
        }
        if (F < L && SO >= GetOffsAfterItem(F)) {
            ++F;
            SO = GetOffsBeforeItem(F);
        }
    }
    // A selection whose ends meet at one place of an item (the end of a line and the start of
    // the next one where a word wraps, or the end of a table and the start of the paragraph
    // after it) holds nothing: it is styled as the caret is, without splitting the item or
    // converting an object there. An empty text item it reaches over is selected whole.
    const bool holdsNothing = hasSelection && F == L && SO == EO
        && !(GetItem(F)->IsText() && GetItemTextRaw(F).empty());
    if (!wholeParagraphs && (!hasSelection || holdsNothing)) {
        // Only an empty text item at the caret takes the style with the current one.
        const int itemNo = GetCaretItemNo();
        if (itemNo >= 0 && GetItem(itemNo)->IsText() && GetItemTextRaw(itemNo).empty()) {
            TextStyleWalk walk(*this, userValue);
            const int styleNo = walk.Convert(itemNo);
            if (styleNo != GetActualStyle(*GetItem(itemNo))) {
                const int caretOffs = GetCaretItemOffset();
                const int oldWidth = BeginItemModify(itemNo);
                BeginUndoAction(rvukTextStyle, true);
                walk.Whole(itemNo, styleNo);
                {
                    TRVStateFlagScope reformatting(*this, rvstStyleReformat);
                    int paraFirst = 0, paraLast = 0;
                    ExpandToParas(itemNo, itemNo, paraFirst, paraLast);
                    const ParaPieces pieces = PiecesOfItems(*this, paraFirst, paraLast);
                    ReformatAfterEdit(WidthChangeNeedsFullReformat(*this, itemNo, oldWidth), pieces.FirstPiece, 0,
                        pieces.LastPiece);
                    int drawItemOffs = 0;
                    ItemToDrawItem(itemNo, caretOffs, FCaretDrawItemNo, drawItemOffs);
                    BuildCaretStops(drawItemOffs - 2);
                }
                UpdateCaret(true, false, true);
                SetCurTextStyleNo(newCurrent);
                // The item did change: the change is told like any other edit.
                Change();
                return;
            }
        }
        SetCurTextStyleNo(newCurrent);
        return;
    }

    BeginUndoAction(rvukTextStyle, true);
    ItemPos start = backward ? moving : anchor;
    ItemPos end = backward ? anchor : moving;
    int paraFirst = 0, paraLast = 0;
    ExpandToParas(F, L, paraFirst, paraLast);
    const ParaPieces pieces = PiecesOfItems(*this, paraFirst, paraLast);
    const int widthBefore = GetMinWidthOfItemRange(paraFirst, paraLast);

    TextStyleWalk walk(*this, userValue);
    walk.Tracked = {&start, &end};
    auto splitProtected = [this](int itemNo) { return IsItemProtected(itemNo, rvprStyleSplitProtect); };
    if (F == L) {
        const bool startsInside = SO > GetOffsBeforeItem(F);
        const bool endsInside = EO < GetOffsAfterItem(F);
        if (!GetItem(F)->IsText())
            walk.ConvertNonText(F);
        else if (splitProtected(F) || (!startsInside && !endsInside))
            walk.Whole(F);
        else if (startsInside && endsInside)
            walk.Middle(F, SO, EO);
        else if (startsInside)
            walk.Tail(F, SO);
        else
            walk.Head(F, EO);
    } else {
        if (!GetItem(L)->IsText())
            walk.ConvertNonText(L);
        else if (splitProtected(L) || EO >= GetOffsAfterItem(L))
            walk.Whole(L);
        else
            walk.Head(L, EO);
        for (int i = L - 1; i > F; --i) {
            if (GetItem(i)->IsText())
                walk.Whole(i);
            else
                walk.ConvertNonText(i);
        }
        if (!GetItem(F)->IsText()) {
            if (SO <= GetOffsBeforeItem(F))
                walk.ConvertNonText(F);
        } else if (splitProtected(F) || SO <= GetOffsBeforeItem(F)) {
            walk.Whole(F);
        } else {
            walk.Tail(F, SO);
        }
    }

    // Neighbours that became alike are joined, from the end of the range to its start.
    const int lastConverted = L + walk.ItemsAdded;
    const int joinFirst = std::max(F - 1, 0);
    for (int j = std::min(lastConverted + 1, GetItemCount() - 1) - 1; j >= joinFirst; --j)
        if (CanMergeTextItems(j, GetItem(j), GetItem(j + 1), false))
            walk.Join(j);
    const int newParaLast = paraLast + walk.ItemsAdded;
    for (int i = paraFirst; i <= newParaLast; ++i)
        GetItem(i)->ClearMisspellings();
    LaterSpellCheck(paraFirst, 0, false);

    {
        TRVStateFlagScope reformatting(*this, rvstStyleReformat);
        const int widthAfter = GetMinWidthOfItemRange(paraFirst, newParaLast);
        const bool full = widthAfter != widthBefore && (widthBefore >= DocumentWidth || widthAfter >= DocumentWidth);
        ReformatAfterEdit(full, pieces.FirstPiece, walk.ItemsAdded, pieces.LastPiece);
        // The selection comes back in the direction it ran; the caret at its moving end.
        if (hasSelection) {
            if (backward)
                StoreSelectionBounds(end.Item, start.Item, end.Offs, start.Offs);
            else
                StoreSelectionBounds(start.Item, end.Item, start.Offs, end.Offs);
        }
        const ItemPos& caret = backward ? start : end;
        int drawItemOffs = 0;
        ItemToDrawItem(caret.Item, caret.Offs, FCaretDrawItemNo, drawItemOffs);
        BuildCaretStops(drawItemOffs - 2);
    }
    SetCurTextStyleNo(newCurrent);
    // The whole control is invalidated below and painted once by the next paint: painting the
    // changed lines first, as placing the caret with the resizer would, only paints them twice.
    RefreshResizer();
    UpdateCaret(true, false, true);
    InvalidateParentControl();
    Change();
}
