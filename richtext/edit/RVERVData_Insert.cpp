// Inserting: one item at the caret (splitting a text item when the caret is inside one), Enter
// and Shift+Enter, typed characters coalesced into one typing record, and text split into
// paragraphs, line breaks, page breaks and tab items.
#include "richtext/edit/RVERVData.h"

#include "platform/Exception.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVSeqItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVEditScopes.h"

#include <algorithm>

namespace {

bool TakesWholeLine(const TCustomRVItemInfo* item)
{
    return item->GetBoolValue(0);
}

bool HasPersistent(const TCustomRVItemInfo* item)
{
    return item->Checkpoint && item->Checkpoint->IsPersistent;
}

unsigned TextFlags(const TCustomRVItemInfo* item)
{
    return item->IsUnicode() ? rvItemUnicodeFlag : 0;
}

} // namespace

std::unique_ptr<TRVTextItemInfo> CreateTextItemLike(const TCustomRVItemInfo& item, TCustomRVData* rvData)
{
    std::unique_ptr<TCustomRVItemInfo> made = TextItemClass(rvData);
    std::unique_ptr<TRVTextItemInfo> text(static_cast<TRVTextItemInfo*>(made.release()));
    text->AssignProperties(item);
    text->ItemOptions = item.ItemOptions & (rvioSameAsPrev | rvioUnicode);
    text->Tag = CopyTag(item.Tag, rvData->TagsArePChars());
    return text;
}

std::unique_ptr<TRVTextItemInfo> TRVEditRVData::CreateTextItem(const TRVTag& tag, int paraNo, bool lineBreak,
    bool sameAsPrev, int styleNo)
{
    std::unique_ptr<TCustomRVItemInfo> made = TextItemClass(this);
    std::unique_ptr<TRVTextItemInfo> item(static_cast<TRVTextItemInfo*>(made.release()));
    item->StyleNo = styleNo;
    item->ParaNo = paraNo;
    item->Tag = tag;
    if (sameAsPrev)
        item->ItemOptions |= rvioSameAsPrev;
    else if (lineBreak)
        item->ItemOptions |= rvioBR;
    TRVStyle* style = GetRVStyle();
    const int resolved = ResolveStyleNo(styleNo, paraNo);
    if (style && resolved >= 0 && resolved < style->TextStyles().Count() && style->TextStyles()[resolved].Unicode)
        item->ItemOptions |= rvioUnicode;
    return item;
}

bool TRVEditRVData::InsertNewTextItem(int index, std::string text, bool lineBreak, bool sameAsPrev, int styleNo,
    int paraNo, const TRVTag& tag)
{
    bool full = false;
    UndoableInsertItem(index, text, CreateTextItem(tag, paraNo, lineBreak, sameAsPrev, styleNo), false, full);
    return full;
}

bool TRVEditRVData::InsertNewTextItemLike(int index, std::string text, bool lineBreak, bool sameAsPrev,
    const TCustomRVItemInfo& model, const TRVTag& tag)
{
    std::unique_ptr<TRVTextItemInfo> item = CreateTextItemLike(model, this);
    item->ItemOptions &= ~(rvioSameAsPrev | rvioBR);
    if (sameAsPrev)
        item->ItemOptions |= rvioSameAsPrev;
    else if (lineBreak)
        item->ItemOptions |= rvioBR;
    item->Tag = tag;
    TRVStyle* style = GetRVStyle();
    const int resolved = ResolveStyleNo(item->StyleNo, item->ParaNo);
    item->ItemOptions &= ~rvioUnicode;
    if (style && resolved >= 0 && resolved < style->TextStyles().Count() && style->TextStyles()[resolved].Unicode)
        item->ItemOptions |= rvioUnicode;
    bool full = false;
    UndoableInsertItem(index, text, std::move(item), false, full);
    return full;
}

bool TRVEditRVData::InsertEmptyTextItem(int index, const TRVTag& tag, bool lineBreak, bool sameAsPrev, int styleNo,
    int paraNo)
{
    return InsertNewTextItem(index, std::string(), lineBreak, sameAsPrev, styleNo, paraNo, tag);
}

// --- one item at the caret ----------------------------------------------------------------------

bool TRVEditRVData::InsertItemAtCaretPos(std::unique_ptr<TCustomRVItemInfo>& item, std::string& text,
    bool& fullReformat, int& itemsAdded, int& insertedItemNo, bool reportTextEdits, bool takeTags,
    std::string& outText)
{
    outText.clear();
    insertedItemNo = -1;
    fullReformat = false;
    itemsAdded = 1;
    TRVStyle* style = GetRVStyle();
    if (!style) {
        item.reset();
        return false;
    }
    auto validPara = [&](int paraNo) { return paraNo >= 0 && paraNo < style->ParaStyles().Count(); };
    const int ownPara = !item->GetSameAsPrev() && validPara(item->ParaNo) ? item->ParaNo : -1;
    const bool fullLine = TakesWholeLine(item.get());
    const bool persistent = HasPersistent(item.get());
    const bool isMarker = item->StyleNo == rvsListMarker;
    const int caretItemNo = GetCaretItemNo();
    const int caretOffs = GetCaretItemOffset();
    auto startParagraph = [&](int paraNo) {
        item->ItemOptions &= ~(rvioSameAsPrev | rvioBR);
        item->ParaNo = paraNo;
    };
    if (DrawItems.Count() > 0 && caretItemNo >= 0) {
        if (fullLine || persistent || isMarker) {
            startParagraph(FCurParaStyleNo);
        } else {
            // It continues the caret's paragraph, whose line and page it shares: a page break it
            // brought (pasted RTF that begins with one) goes with its own paragraph's style.
            item->SetSameAsPrev(true);
            item->ParaNo = GetItem(caretItemNo)->ParaNo;
        }
    } else {
        startParagraph(FCurParaStyleNo);
    }
    if (!validPara(item->ParaNo) || (style->ParaStyles()[item->ParaNo].Options & rvpaoReadOnly)) {
        item.reset();
        return false;
    }
    if (takeTags && item->IsText() && item->Tag == TRVTag{} && item->StyleNo == FCurTextStyleNo)
        item->Tag = CopyTag(FTypingTag, TagsArePChars());
    if (caretItemNo < 0) {
        bool f = false;
        UndoableInsertItem(GetItemCount(), text, std::move(item), false, f);
        insertedItemNo = GetItemCount() - 1;
        fullReformat = f;
        return true;
    }

    auto refuse = [&] {
        item.reset();
        return false;
    };
    TCustomRVItemInfo* caret = GetItem(caretItemNo);
    int index = caretItemNo;
    // The item takes over the start of the line of the item now at index + 1 after insertion.
    bool takeLineStart = false;
    bool tookParaStart = false;
    std::string tailText;
    bool splitTail = false;
    bool full = false;
    // An item that cannot follow a list marker on its line, put at the start of the item after
    // the marker, leaves the marker an empty text of its own: a marker never ends its paragraph.
    auto keepMarkerText = [&] {
        if (caretItemNo > 0 && GetItemStyle(caretItemNo - 1) == rvsListMarker
            && (fullLine || (persistent && HasPersistent(GetItem(caretItemNo - 1))))) {
            full = InsertEmptyTextItem(caretItemNo, TRVTag{}, false, true, FCurTextStyleNo,
                       GetItem(caretItemNo - 1)->ParaNo)
                || full;
            index = caretItemNo + 1;
            ++itemsAdded;
        }
    };

    if (!caret->IsText()) {
        if (isMarker) {
            item.reset();
            return true;
        }
        if (caretOffs >= 1) {
            index = caretItemNo + 1;
            if (TakesWholeLine(caret))
                startParagraph(FCurParaStyleNo);
        } else {
            index = caretItemNo;
            if (caret->GetSameAsPrev())
                keepMarkerText();
            else
                takeLineStart = true;
        }
    } else if (GetItemTextRaw(caretItemNo).empty()) {
        if (IsSticking(caretItemNo - 1, true) || IsSticking(caretItemNo, true))
            return refuse();
        const bool afterMarker = caretItemNo > 0 && GetItemStyle(caretItemNo - 1) == rvsListMarker;
        if (afterMarker && (fullLine || (persistent && ParaHasPersistentCheckpoint(caretItemNo)))) {
            index = caretItemNo + 1;
        } else {
            // The empty item is replaced.
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item.get())) {
                const int firstOfPrevious = caretItemNo > 0 ? GetFirstParaItem(caretItemNo - 1) : -1;
                auto* previousMarker = firstOfPrevious >= 0 && firstOfPrevious < caretItemNo
                    ? dynamic_cast<TRVMarkerItemInfo*>(GetItem(firstOfPrevious))
                    : nullptr;
                const int lists = style->ListStyles().Count();
                if (previousMarker && marker->ListNo >= 0 && marker->ListNo < lists && previousMarker->ListNo >= 0
                    && previousMarker->ListNo < lists && style->ListStyles()[marker->ListNo].HasNumbering()
                    && style->ListStyles()[marker->ListNo].IsEqualTo(style->ListStyles()[previousMarker->ListNo], false, true))
                    marker->ListNo = previousMarker->ListNo;
            }
            item->ItemOptions &= ~(rvioSameAsPrev | rvioBR | rvioPageBreakBefore);
            item->ItemOptions |= caret->ItemOptions & rvioPageBreakBefore;
            // A line or a table shares its line with nothing: in place of an empty line that
            // continues a paragraph, it starts a paragraph of its own.
            if (!fullLine)
                item->ItemOptions |= caret->ItemOptions & rvioSameAsPrev;
            if (!isMarker && !fullLine)
                item->ItemOptions |= caret->ItemOptions & rvioBR;
            tookParaStart = caret->IsParaStart();
            bool f = false;
            UndoableDeleteItem(caretItemNo, f);
            full = full || f;
            item->ParaNo = FCurParaStyleNo;
            index = caretItemNo;
            itemsAdded = 0;
            if (isMarker && caretItemNo > 0 && GetItemStyle(caretItemNo - 1) == rvsListMarker) {
                // The new marker takes the old one's place: its paragraph start and page break.
                const TCustomRVItemInfo* previous = GetItem(caretItemNo - 1);
                item->ItemOptions &= ~(rvioSameAsPrev | rvioBR | rvioPageBreakBefore);
                item->ItemOptions |= previous->ItemOptions & (rvioSameAsPrev | rvioBR | rvioPageBreakBefore);
                tookParaStart = previous->IsParaStart();
                UndoableDeleteItem(caretItemNo - 1, f);
                full = full || f;
                index = caretItemNo - 1;
                itemsAdded = -1;
            }
        }
    } else {
        if (isMarker) {
            item.reset();
            return true;
        }
        if (caretOffs >= GetOffsAfterItem(caretItemNo)) {
            if (IsSticking(caretItemNo, true))
                return refuse();
            index = caretItemNo + 1;
            if (takeTags && item->IsText() && item->StyleNo == caret->StyleNo)
                item->Tag = CopyTag(caret->Tag, TagsArePChars());
        } else if (caretOffs > GetOffsBeforeItem(caretItemNo)) {
            if (IsItemProtected(caretItemNo, rvprModifyProtect))
                return refuse();
            const std::string old = GetItemTextRaw(caretItemNo);
            tailText = CopyItemText(old, caretOffs, GetItemLength(caretItemNo) - caretOffs + 1, TextFlags(caret));
            UndoableDeleteSubstring(caretItemNo, caretOffs, -1);
            if (reportTextEdits)
                DoItemTextEdit(old, caretItemNo);
            splitTail = true;
            index = caretItemNo + 1;
        } else {
            if (IsSticking(caretItemNo - 1, true))
                return refuse();
            index = caretItemNo;
            if (caret->GetSameAsPrev())
                keepMarkerText();
            else
                takeLineStart = true;
        }
    }

    // The cut tail goes in first, right after the split item: continuing it, or, after a
    // whole-line item, starting a paragraph of its own.
    if (splitTail) {
        full = InsertNewTextItemLike(index, tailText, false, !fullLine, *GetItem(caretItemNo),
                   CopyTag(GetItem(caretItemNo)->Tag, TagsArePChars()))
            || full;
        ++itemsAdded;
        if (reportTextEdits)
            DoItemTextEdit(std::string(), index);
    }
    // The follower is the item now at index; it will follow the new item.
    if (takeLineStart && index < GetItemCount()) {
        TCustomRVItemInfo* follower = GetItem(index);
        tookParaStart = follower->IsParaStart();
        item->ItemOptions &= ~(rvioSameAsPrev | rvioBR | rvioPageBreakBefore);
        // A line or a table takes over the start of a line as a paragraph of its own.
        item->ItemOptions |= follower->ItemOptions & (fullLine ? rvioPageBreakBefore : rvioBR | rvioPageBreakBefore);
        if (!fullLine && !persistent && !isMarker)
            item->ParaNo = follower->ParaNo;
    }
    // A whole-line item splits its paragraph before it goes in: what follows it starts a
    // paragraph of its own and keeps its style.
    if (fullLine && index < GetItemCount()) {
        bool f = false;
        if (takeLineStart)
            UndoableSetPageBreak(index, false);
        if (!GetItem(index)->IsParaStart()) {
            UndoableSetBR(index, false, f);
            full = full || f;
            UndoableNewLine(index, false, f, -1);
            full = full || f;
        }
    }
    if (index > 0 && index <= GetItemCount() && GetItemStyle(index - 1) == rvsListMarker && !fullLine) {
        item->SetSameAsPrev(true);
        item->ParaNo = GetItem(index - 1)->ParaNo;
    }
    if (item->StyleNo == rvsBreak)
        item->ParaNo = 0;

    const bool insertedHasCheckpoint = item->Checkpoint != nullptr;
    {
        bool f = false;
        UndoableInsertItem(index, text, std::move(item), false, f);
        full = full || f;
    }
    insertedItemNo = index;
    const int followerNo = index + 1;
    // The old line start continues after the new item.
    if (takeLineStart && !fullLine && followerNo < GetItemCount()) {
        bool f = false;
        UndoableNewLine(followerNo, true, f, -1);
        full = full || f;
    }
    if (followerNo < GetItemCount() && GetItem(followerNo)->GetSameAsPrev() && HasPersistentCheckpoint(followerNo)) {
        if (!insertedHasCheckpoint && !GetItem(index)->Checkpoint) {
            UndoableMoveCheckpoint(followerNo, index);
        } else {
            bool f = false;
            UndoableNewLine(followerNo, false, f, -1);
            full = full || f;
        }
    }
    // An item that took a paragraph start gives the paragraph its own style; one that went after
    // a list marker continues the marker's paragraph instead and keeps the marker's style.
    if (tookParaStart && IsParaStart(index) && ownPara >= 0 && ownPara != GetItem(index)->ParaNo
        && GetItemStyle(index) != rvsBreak) {
        bool f = false;
        UndoableSetParaNo(index, GetParaEndItemNo(index), f, ownPara);
        full = full || f;
    }
    LaterSpellCheck(index, 0, true);
    fullReformat = full;
    return true;
}

bool TRVEditRVData::InsertItemAtCaret(std::unique_ptr<TCustomRVItemInfo> item, std::string text, bool caretBefore,
    std::string& outText)
{
    return InsertItemAtCaretEx(std::move(item), std::move(text), caretBefore, false, outText);
}

bool TRVEditRVData::InsertItemAtCaretEx(std::unique_ptr<TCustomRVItemInfo> item, std::string text,
    bool caretBefore, bool takeTags, std::string& outText)
{
    if (item->StyleNo != rvsBreak && !HasPersistent(item.get()))
        item->ParaNo = FCurParaStyleNo;
    if (PartialSelectedItem) {
        Beep();
        return false;
    }
    // A line or a table splits the caret's paragraph: its lines after the caret's line (after a
    // Shift+Enter) become a paragraph of their own, losing the indents they took from the
    // paragraph's start (a list marker's among them).
    const bool splits = TakesWholeLine(item.get());
    int firstPiece = 0, lastPiece = 0;
    if (const TRVCharPos* stop = CaretStop()) {
        // So the whole paragraph is laid out again.
        if (splits)
            GetParaDrawItemRange(stop->PieceIndex, stop->PieceIndex, firstPiece, lastPiece);
        else
            GetLineDrawItems(stop->PieceIndex, firstPiece, lastPiece);
    }
    // The minimal width of the lines the insertion changes, before and after it: the caret's line
    // (an item put between a list marker and the item that stayed with it makes the line
    // narrower), or all the lines of the paragraph that a line or a table splits. When those
    // lines held the document's width, the document narrows with them.
    auto weighParagraphs = [this](int first, int last) {
        int paraFirst = 0, paraLast = 0, paraStart = -1;
        ExpandToParas(first, last, paraFirst, paraLast);
        return GetMinWidthOfItemRange(paraFirst, paraLast, GetFormatCanvas(), nullptr, paraStart);
    };
    const int caretItemNo = GetCaretItemNo();
    int lineBefore = -1;
    if (DocumentWidth >= 0 && caretItemNo >= 0 && caretItemNo < GetItemCount())
        lineBefore = splits ? weighParagraphs(caretItemNo, caretItemNo) : CalculateParaMinWidthOnFormatCanvas(caretItemNo);
    bool full = false;
    int added = 0, insertedNo = -1;
    if (!InsertItemAtCaretPos(item, text, full, added, insertedNo, true, takeTags, outText)) {
        Beep();
        return false;
    }
    if (!item && insertedNo < 0)
        return true;
    int lineAfter = 0;
    if (DocumentWidth >= 0)
        lineAfter = splits ? weighParagraphs(std::clamp(caretItemNo, 0, insertedNo), std::min(insertedNo + 1, GetItemCount() - 1))
                           : CalculateParaMinWidthOnFormatCanvas(insertedNo);
    const bool wide = DocumentWidth >= 0 && lineAfter > DocumentWidth;
    const bool narrower = DocumentWidth >= 0 && lineBefore >= DocumentWidth && lineAfter < lineBefore;
    if ((!full && !wide && !narrower) || CalculateMinDocWidth(0, nullptr, nullptr) == DocumentWidth) {
        ReformatChangedParas(firstPiece, lastPiece, false, added);
        if (dynamic_cast<TRVSeqItemInfo*>(GetItem(insertedNo)))
            RefreshNumberingOfRange(insertedNo, insertedNo);
    } else {
        Format(true, true, false, 0, GetFormatCanvas(), false, false, false);
        InvalidateParentControl();
    }
    SetCaretToItem(insertedNo, caretBefore ? GetOffsBeforeItem(insertedNo) : GetOffsAfterItem(insertedNo), true);
    return true;
}

// --- Enter and Shift+Enter ------------------------------------------------------------------

bool TRVEditRVData::InsertNewLine(bool lineBreak, bool noEmptyListRule)
{
    const TRVCharPos* stop = CaretStop();
    TRVStyle* style = GetRVStyle();
    if (!stop || !style)
        return false;
    // With cells of a table selected the line breaks after the table, while a caret key with
    // Shift may have taken the caret's stop to another line (or before the table) meanwhile: the
    // caret goes back after the table first, so that the break and the lines laid out again are
    // the table's.
    if (PartialSelectedItem) {
        const int tableNo = GetItemNo(PartialSelectedItem);
        int tablePiece = -1, tableOffs = 0;
        if (tableNo >= 0)
            ItemToDrawItem(tableNo, GetOffsAfterItem(tableNo), tablePiece, tableOffs);
        if (tablePiece >= 0) {
            FCaretDrawItemNo = tablePiece;
            BuildCaretStops(tableOffs - 2);
            stop = CaretStop();
            if (!stop)
                return false;
        }
    }
    const int piece = stop->PieceIndex;
    FCaretDrawItemNo = piece;
    const int itemNo = GetCaretItemNo();
    const int caretOffs = GetCaretItemOffset();
    TCustomRVItemInfo* item = GetItem(itemNo);
    const bool readOnly = IsItemParaReadOnly(itemNo);
    if (IsParaOptionSet(item->ParaNo, rvpaoDoNotWantReturns) || (lineBreak && readOnly)) {
        Beep();
        return false;
    }
    // An empty item is both at its line's end and start: the break goes after it.
    const bool atEnd = CaretAtParaEnd(false);
    const bool atStart = !atEnd && CaretAtParaStart(false);

    // Enter in an empty list item leaves the list: the marker goes as by Backspace, then the
    // plain paragraph is broken, all as one action.
    if ((atStart || atEnd) && !lineBreak && !noEmptyListRule && item->IsText() && GetItemTextRaw(itemNo).empty()
        && itemNo > 0 && GetItemStyle(itemNo - 1) == rvsListMarker) {
        BeginUndoAction(rvukOtherTyping, true);
        bool removed = false;
        {
            TRVUndoGroupScope group(*this);
            removed = DeleteBackward(false, false, false);
            if (removed)
                InsertNewLine(false, true);
        }
        // A marker that may not go (read-only paragraph, protected marker, a persistent
        // checkpoint with nowhere to go) leaves no action behind: the group is closed first, or
        // the empty action would stay.
        if (!removed)
            DeleteEmptyUndoAction();
        return removed;
    }

    int firstPiece = 0, lastPiece = 0;
    GetParaDrawItemRange(piece, piece, firstPiece, lastPiece);
    const int lineBefore = DocumentWidth >= 0 ? CalculateParaMinWidthOnFormatCanvas(itemNo) : -1;
    const int countBefore = GetItemCount();
    bool full = false;
    int caretItemNo = itemNo;
    int copiedMarkerAt = -1;
    auto merge = [&](bool f) { full = full || f; };

    if (atStart || atEnd) {
        const bool strictStart = atStart && CaretAtParaStart(true);
        const bool strictEnd = atEnd && CaretAtParaEnd(true);
        if ((readOnly && !strictStart && !strictEnd) || (atStart && IsItemProtected(itemNo, rvprParaStartProtect))) {
            Beep();
            return false;
        }
        const bool firstStop = FCaretStop == 0;
        const bool oneStop = FCaretStops.size() == 1;
        BeginUndoAction(rvukOtherTyping, true);
        int textStyle = FCurTextStyleNo;
        const int curResolved = GetActualCurTextStyleNo();
        if (atEnd && item->StyleNo == FCurTextStyleNo && curResolved >= 0
            && curResolved < style->TextStyles().Count() && style->TextStyles()[curResolved].NextStyleNo != -1) {
            textStyle = style->TextStyles()[curResolved].NextStyleNo;
            SetCurTextStyleNo(textStyle);
        }
        const bool nextIsBreakContinuation = itemNo + 1 < GetItemCount() && GetItem(itemNo + 1)->GetBR();
        // A style sheet without paragraph styles (a damaged document's) has no next one to take.
        const int paraCount = style->ParaStyles().Count();
        if (!lineBreak && !nextIsBreakContinuation && paraCount > 0) {
            const TParaInfo& para = style->ParaStyles()[std::clamp(item->ParaNo, 0, paraCount - 1)];
            if (readOnly)
                SetCurParaStyleNo(para.NextParaNo < 0 ? 0 : para.NextParaNo);
            else if (atEnd && para.NextParaNo != -1)
                SetCurParaStyleNo(para.NextParaNo);
        }
        const int resolved = ResolveStyleNo(textStyle, FCurParaStyleNo);
        if (resolved >= 0 && resolved < style->TextStyles().Count()
            && (style->TextStyles()[resolved].Protection & rvprModifyProtect))
            textStyle = 0;
        std::unique_ptr<TRVTextItemInfo> newItem = CreateTextItem(TRVTag{}, FCurParaStyleNo, false, false, textStyle);
        // Shift+Enter: a line of the same paragraph. A line or a table shares its paragraph with
        // nothing: beside one the new line starts a paragraph of its own, as made, and the item
        // keeps the start of its own.
        bool caretItemGetsBR = false;
        if (lineBreak)
            newItem->ParaNo = item->ParaNo;
        if (lineBreak && !TakesWholeLine(item)) {
            if (!firstStop || oneStop) {
                newItem->ItemOptions |= rvioBR;
            } else {
                newItem->ItemOptions |= item->ItemOptions & (rvioBR | rvioSameAsPrev);
                caretItemGetsBR = true;
            }
        }
        if (item->StyleNo == textStyle) {
            newItem->Tag = CopyTag(item->Tag, TagsArePChars());
            newItem->Hint = item->Hint;
        }
        std::string empty;
        bool f = false;
        if (atEnd) {
            int index = itemNo + 1;
            const int paraFirst = GetFirstParaItem(itemNo);
            if (!lineBreak && GetItemStyle(paraFirst) == rvsListMarker && FCurParaStyleNo == item->ParaNo
                && CopyParaListMarker(paraFirst, index, true, f)) {
                merge(f);
                copiedMarkerAt = index;
                newItem->ItemOptions = (newItem->ItemOptions & ~rvioBR) | rvioSameAsPrev;
                ++index;
            }
            UndoableInsertItem(index, empty, std::move(newItem), false, f);
            merge(f);
            caretItemNo = index;
        } else {
            const bool afterMarker = itemNo > 0 && GetItemStyle(itemNo - 1) == rvsListMarker;
            const bool takesParaStart = !afterMarker && !(newItem->ItemOptions & (rvioBR | rvioSameAsPrev));
            if (afterMarker) {
                newItem->ItemOptions = (newItem->ItemOptions & ~rvioBR) | rvioSameAsPrev;
                newItem->ParaNo = GetItem(itemNo - 1)->ParaNo;
            }
            if (takesParaStart && item->IsParaStart() && item->GetPageBreakBefore()) {
                newItem->ItemOptions |= rvioPageBreakBefore;
                UndoableSetPageBreak(itemNo, false);
            }
            UndoableInsertItem(itemNo, empty, std::move(newItem), false, f);
            merge(f);
            caretItemNo = itemNo + 1;
            if (afterMarker) {
                if (lineBreak) {
                    UndoableNewLine(caretItemNo, false, f, -1);
                    merge(f);
                    UndoableSetBR(caretItemNo, true, f);
                    merge(f);
                } else if (CopyParaListMarker(itemNo - 1, caretItemNo, true, f)) {
                    // The caret item continues after the copy: the next list item.
                    merge(f);
                    copiedMarkerAt = caretItemNo;
                    ++caretItemNo;
                } else {
                    UndoableNewLine(caretItemNo, false, f, -1);
                    merge(f);
                }
            } else if (caretItemGetsBR) {
                UndoableSetBR(caretItemNo, true, f);
                merge(f);
            }
            // A checkpoint stays on the first line.
            if (GetItem(caretItemNo)->Checkpoint && !GetItem(itemNo)->Checkpoint)
                UndoableMoveCheckpoint(caretItemNo, itemNo);
        }
    } else {
        if (readOnly) {
            Beep();
            return false;
        }
        BeginUndoAction(rvukOtherTyping, true);
        // The item `no` begins the new paragraph (Enter) or line (Shift+Enter).
        auto splitAt = [&](int no) -> bool {
            if (no >= GetItemCount() || IsItemProtected(no, rvprParaStartProtect))
                return false;
            bool f = false;
            caretItemNo = no;
            if (lineBreak) {
                UndoableNewLine(no, false, f, -1);
                merge(f);
                UndoableSetBR(no, true, f);
                merge(f);
                return true;
            }
            const int paraFirst = GetFirstParaItem(no);
            if (GetItemStyle(paraFirst) == rvsListMarker && CopyParaListMarker(paraFirst, no, true, f)) {
                merge(f);
                copiedMarkerAt = no;
                caretItemNo = no + 1;
            } else {
                UndoableNewLine(no, false, f, -1);
                merge(f);
            }
            return true;
        };
        bool ok = true;
        if (caretOffs <= GetOffsBeforeItem(itemNo)) {
            ok = splitAt(itemNo);
        } else if (caretOffs >= GetOffsAfterItem(itemNo)) {
            ok = splitAt(itemNo + 1);
        } else if (IsItemProtected(itemNo, rvprModifyProtect) || IsItemProtected(itemNo, rvprParaStartProtect)) {
            // The tail would start the new paragraph or line in the item's protected style.
            ok = false;
        } else {
            // Inside a text item: its tail becomes the new paragraph's (line's) first item.
            const std::string old = GetItemTextRaw(itemNo);
            const std::string tail
                = CopyItemText(old, caretOffs, GetItemLength(itemNo) - caretOffs + 1, TextFlags(item));
            UndoableDeleteSubstring(itemNo, caretOffs, -1);
            DoItemTextEdit(old, itemNo);
            int at = itemNo + 1;
            bool f = false;
            const int paraFirst = GetFirstParaItem(itemNo);
            const TRVTag tag = CopyTag(GetItem(itemNo)->Tag, TagsArePChars());
            if (!lineBreak && GetItemStyle(paraFirst) == rvsListMarker && CopyParaListMarker(paraFirst, at, true, f)) {
                merge(f);
                copiedMarkerAt = at;
                ++at;
                merge(InsertNewTextItemLike(at, tail, false, true, *GetItem(itemNo), tag));
            } else {
                merge(InsertNewTextItemLike(at, tail, lineBreak, false, *GetItem(itemNo), tag));
            }
            DoItemTextEdit(std::string(), at);
            caretItemNo = at;
        }
        if (!ok) {
            DeleteEmptyUndoAction();
            Beep();
            return false;
        }
        if (!full && (IsParaOptionSet(item->ParaNo, rvpaoNoWrap) || !GetWordWrap()) && DocumentWidth >= 0
            && CalculateParaMinWidthOnFormatCanvas(std::min(caretItemNo, GetItemCount() - 1)) >= DocumentWidth)
            full = true;
    }

    // The two lines made of the caret's one weigh in the document's width as in a full format: a
    // new list item is as wide as its marker and first item, which may pass the document's width,
    // and the line broken gets narrower, which narrows the document when it held its width.
    if (!full && DocumentWidth >= 0) {
        const int last = GetItemCount() - 1;
        const int lineAfter = std::max(CalculateParaMinWidthOnFormatCanvas(std::min(itemNo, last)),
            CalculateParaMinWidthOnFormatCanvas(std::min(caretItemNo, last)));
        full = lineAfter > DocumentWidth || (lineBefore >= DocumentWidth && lineAfter < lineBefore);
    }
    ReformatAfterEdit(full, firstPiece, GetItemCount() - countBefore, lastPiece);
    // Enter over selected cells breaks the line beside their table: the caret leaves the table
    // for the new line, and the cells' selection, which would keep it there, goes.
    if (PartialSelectedItem)
        Deselect(nullptr, true);
    SetCaretToItem(caretItemNo, GetOffsBeforeItem(caretItemNo), true);
    if (copiedMarkerAt >= 0 && !full)
        RefreshNumberingOfRange(copiedMarkerAt, copiedMarkerAt);
    return true;
}

// --- typing ----------------------------------------------------------------------------------

void TRVEditRVData::KeyPress(char ch)
{
    TRVStyle* style = GetRVStyle();
    if (!style || PartialSelectedItem || !CanDeleteSelection()) {
        Beep();
        return;
    }
    const int current = GetActualCurTextStyleNo();
    if (current >= 0 && current < style->TextStyles().Count() && style->TextStyles()[current].Unicode) {
        const TRVRawByteString raw = KeyboardAnsiToRawUnicode(std::string(1, ch));
        if (raw.size() >= 2)
            InsertTypedText(raw, static_cast<char16_t>(static_cast<unsigned char>(raw[0])
                                     | (static_cast<unsigned char>(raw[1]) << 8)));
        return;
    }
    InsertTypedText(std::string(1, ch), static_cast<char16_t>(static_cast<unsigned char>(ch)));
}

void TRVEditRVData::InsertTypedText(const std::string& text, char16_t character)
{
    TRVStyle* style = GetRVStyle();
    if (!style || PartialSelectedItem || !CanDeleteSelection() || text.empty()) {
        Beep();
        return;
    }
    int itemNo = GetCaretItemNo();
    int caretOffs = GetCaretItemOffset();
    if (itemNo < 0 || IsItemParaReadOnly(itemNo)) {
        Beep();
        return;
    }
    const TCustomRVItemInfo* caretItem = GetItem(itemNo);
    const int current = GetActualCurTextStyleNo();
    const bool unicode = current >= 0 && current < style->TextStyles().Count() && style->TextStyles()[current].Unicode;
    const int n = static_cast<int>(unicode ? text.size() / 2 : text.size());
    bool newItem = false;
    if (caretItem->StyleNo != FCurTextStyleNo) {
        const bool atEnd = caretOffs >= GetOffsAfterItem(itemNo);
        if (!atEnd) {
            newItem = true;
        } else if (itemNo + 1 >= GetItemCount()) {
            newItem = true;
        } else if (GetItem(itemNo + 1)->GetSameAsPrev() && GetItem(itemNo + 1)->StyleNo == FCurTextStyleNo) {
            ++itemNo;
            caretOffs = GetOffsBeforeItem(itemNo);
        } else {
            newItem = true;
        }
    }
    if (!newItem) {
        const TRVProtectOptions protection = style->TextStyles()[GetActualStyle(*GetItem(itemNo))].Protection;
        if (protection & rvprConcateProtect) {
            newItem = true;
        } else if (protection & rvprModifyProtect) {
            if (caretOffs <= GetOffsBeforeItem(itemNo) || caretOffs >= GetOffsAfterItem(itemNo)) {
                newItem = true;
            } else {
                Beep();
                return;
            }
        }
    }
    if (newItem) {
        if (!Editor().BeforeChange(false))
            return;
        BeginUndoAction(rvukInsert, true);
        std::string outText;
        InsertTypedItem(text, outText, false, true, FCurTextStyleNo);
        RefreshParentControl();
        Change();
        return;
    }

    int firstPiece = 0, lastPiece = 0;
    GetLineDrawItems(FCaretDrawItemNo, firstPiece, lastPiece);
    TCustomRVItemInfo* target = GetItem(itemNo);
    // A letter typed into an empty paragraph gives it the current paragraph style, as a step Undo
    // takes back. An empty item after a list marker or a line break continues its paragraph and
    // keeps that paragraph's style, as an item inserted there does. A narrower style makes the
    // paragraph narrower, and so may a letter that joins the one before it (a shaped script
    // draws the joined letters narrower than the lone one): when the paragraph held the
    // document's width the document narrows with it, so its width before the letter is kept for
    // that.
    const bool restyled
        = GetItemTextRaw(itemNo).empty() && target->IsParaStart() && target->ParaNo != FCurParaStyleNo;
    const int lineBefore = DocumentWidth >= 0 ? CalculateParaMinWidthOnFormatCanvas(itemNo) : -1;
    bool full = false;
    if (n < 2 && !restyled) {
        std::string& stored = Items().Entries[static_cast<size_t>(itemNo)].Text;
        TCustomZozaRizaEdit* root = Editor().GetRootEditor();
        bool recorded = false;
        if (root->OnItemTextEdit) {
            const std::string old = stored;
            InsertItemText(text, stored, caretOffs, TextFlags(target));
            ItemsChanged();
            const bool changedByHandler = DoTypingItemTextEdit(old, itemNo, rvukTyping);
            if (changedByHandler) {
                stored = old;
                ItemsChanged();
                UndoableInsertSubstring(itemNo, caretOffs, text);
                recorded = true;
            } else {
                stored = old;
            }
        }
        if (!recorded) {
            FUndoList->AddTyping(itemNo, caretOffs, target->IsUnicode());
            root->AdjustMisspellingsOnInsert(this, itemNo, caretOffs, stored, character);
            InsertItemText(text, stored, caretOffs, TextFlags(target));
            ItemsChanged();
            DoItemAction(rviaTextModifying, target, stored, this);
        }
    } else {
        BeginUndoAction(rvukOtherTyping, true);
        if (restyled)
            UndoableSetParaNo(itemNo, itemNo, full, FCurParaStyleNo);
        UndoableInsertSubstring(itemNo, caretOffs, text);
        LaterSpellCheck(itemNo, caretOffs, true);
    }
    const int lineAfter = DocumentWidth >= 0 ? CalculateParaMinWidthOnFormatCanvas(itemNo) : -1;
    if (full || (DocumentWidth >= 0
        && (lineAfter > DocumentWidth || (lineBefore >= DocumentWidth && lineAfter < lineBefore)))) {
        Format(true, true, false, 0, GetFormatCanvas(), false, false, false);
        InvalidateParentControl();
    } else {
        ReformatChangedParas(firstPiece, lastPiece, false, 0);
    }
    SetCaretToItem(itemNo, caretOffs + n, true);
    UpdateParentControl();
    Change();
}

bool TRVEditRVData::InsertTypedItem(const std::string& text, std::string& outText, bool caretBefore, bool takeTags,
    int styleNo)
{
    std::unique_ptr<TRVTextItemInfo> item = CreateTextItem(TRVTag{}, FCurParaStyleNo, false, false, styleNo);
    return InsertItemAtCaretEx(std::move(item), text, caretBefore, takeTags, outText);
}

// --- text split into items ----------------------------------------------------------------

namespace {

// One run of text between separators and how the run after it starts.
enum class RunBreak { None, Paragraph, Line, Tab };

struct SplitRun {
    std::string Text; // stored form of the current text style
    RunBreak Before = RunBreak::None;
    bool PageBreak = false;
};

} // namespace

void TRVEditRVData::InsertText(const std::string& text, bool takeTags, bool caretAtStart)
{
    if (text.empty()) {
        RefreshParentControl();
        return;
    }
    InsertSplitText(text, false, takeTags, caretAtStart);
}

void TRVEditRVData::InsertTextW(const std::string& rawUnicode, bool takeTags, bool caretAtStart)
{
    if (rawUnicode.size() % 2 != 0)
        throw EZozaRizaError("Can't perform Unicode operation");
    if (rawUnicode.empty()) {
        RefreshParentControl();
        return;
    }
    std::u16string wide = RawUnicodeToWideString(rawUnicode);
    if (!wide.empty() && wide[0] == 0xFEFF)
        wide.erase(0, 1);
    else if (!wide.empty() && wide[0] == 0xFFFE) {
        wide.erase(0, 1);
        for (char16_t& c : wide)
            c = static_cast<char16_t>((c >> 8) | (c << 8));
    }
    if (wide.empty()) {
        RefreshParentControl();
        return;
    }
    InsertSplitText(WideStringToRawUnicode(wide), true, takeTags, caretAtStart);
}

void TRVEditRVData::InsertSplitText(const std::string& text, bool unicode, bool takeTags, bool caretAtStart)
{
    TRVStyle* style = GetRVStyle();
    if (!style)
        return;
    const int textStyle = GetActualCurTextStyleNo();
    const bool styleUnicode
        = textStyle >= 0 && textStyle < style->TextStyles().Count() && style->TextStyles()[textStyle].Unicode;
    const TRVCodePage codePage = GetStyleCodePage(textStyle);
    const bool tabItems = style->SpacesInTab < 1;

    // The runs and the breaks between them.
    std::vector<SplitRun> runs(1);
    RunBreak lastKind = RunBreak::Paragraph;
    bool havePending = false;
    const size_t step = unicode ? 2 : 1;
    const size_t count = text.size() / step;
    auto unit = [&](size_t i) -> char16_t {
        if (!unicode)
            return static_cast<unsigned char>(text[i]);
        return static_cast<char16_t>(static_cast<unsigned char>(text[2 * i]) | (static_cast<unsigned char>(text[2 * i + 1]) << 8));
    };
    std::string current;
    auto flush = [&](RunBreak next, bool pageBreak) {
        runs.back().Text = current;
        current.clear();
        SplitRun run;
        run.Before = next;
        run.PageBreak = pageBreak;
        runs.push_back(run);
    };
    (void)havePending;
    for (size_t i = 0; i < count; ++i) {
        const char16_t c = unit(i);
        if (c == 10 || c == 13) {
            const char16_t other = c == 10 ? 13 : 10;
            if (i + 1 < count && unit(i + 1) == other)
                ++i;
            flush(RunBreak::Paragraph, false);
            lastKind = RunBreak::Paragraph;
        } else if (c == 12) {
            const bool pageBreak = SupportsPageBreaks();
            flush(unicode ? lastKind : RunBreak::Paragraph, pageBreak);
        } else if (unicode && c == 11) {
            flush(RunBreak::Line, false);
            lastKind = RunBreak::Line;
        } else if (unicode && c == 0x2028) {
            flush(RunBreak::Line, false);
            lastKind = RunBreak::Line;
        } else if (unicode && c == 0x2029) {
            flush(RunBreak::Paragraph, false);
            lastKind = RunBreak::Paragraph;
        } else if (c == 9 && tabItems) {
            flush(RunBreak::Tab, false);
        } else {
            current.append(text, i * step, step);
        }
    }
    runs.back().Text = current;

    // Each run in the stored form of the current text style.
    for (SplitRun& run : runs) {
        if (!tabItems)
            run.Text = unicode ? ReplaceTabsWithSpacesW(run.Text, style->SpacesInTab)
                               : ::ReplaceTabsWithSpaces(run.Text, style->SpacesInTab);
        if (unicode && !styleUnicode)
            run.Text = RawUnicodeToAnsi(codePage, run.Text);
        else if (!unicode && styleUnicode)
            run.Text = AnsiToRawUnicode(codePage, run.Text);
    }

    const TRVCharPos* stop = CaretStop();
    if (!stop)
        return;
    int firstPiece = 0, lastPiece = 0;
    GetParaDrawItemRange(stop->PieceIndex, stop->PieceIndex, firstPiece, lastPiece);
    const int countBefore = GetItemCount();
    bool full = false;
    // The caret's line as wide as it is before the text goes in: text put between a list marker
    // and the item that stayed with it makes the line narrower.
    const int caretItemNoBefore = GetCaretItemNo();
    const int lineBefore = DocumentWidth >= 0 && caretItemNoBefore >= 0 && caretItemNoBefore < countBefore
        ? CalculateParaMinWidthOnFormatCanvas(caretItemNoBefore)
        : -1;

    // The first run goes to the caret; the rest follow it in one move.
    std::unique_ptr<TCustomRVItemInfo> first
        = CreateTextItem(TRVTag{}, FCurParaStyleNo, false, false, FCurTextStyleNo);
    std::string firstText = runs[0].Text;
    int added = 0, firstNo = -1;
    std::string outText;
    if (!InsertItemAtCaretPos(first, firstText, full, added, firstNo, false, takeTags, outText) || firstNo < 0) {
        Beep();
        return;
    }
    const int paraFirst = GetFirstParaItem(firstNo);
    const bool listParagraph = GetItemStyle(paraFirst) == rvsListMarker;
    std::vector<TRVItemEntry> entries;
    int paraNo = GetItem(firstNo)->ParaNo;
    for (size_t r = 1; r < runs.size(); ++r) {
        const SplitRun& run = runs[r];
        if (run.Before == RunBreak::Paragraph && listParagraph) {
            TRVMarkerItemInfo* marker = static_cast<TRVMarkerItemInfo*>(GetItem(paraFirst));
            std::unique_ptr<TCustomRVItemInfo> copy = marker->NewInstance(this);
            copy->AssignProperties(*marker);
            auto* copied = static_cast<TRVMarkerItemInfo*>(copy.get());
            copied->ListNo = marker->ListNo;
            copied->Level = marker->Level;
            copied->StartFrom = marker->StartFrom;
            copied->Reset = false;
            copied->Unremovable = false;
            copy->ItemOptions &= ~(rvioSameAsPrev | rvioBR | rvioPageBreakBefore);
            if (run.PageBreak)
                copy->ItemOptions |= rvioPageBreakBefore;
            copy->Tag = TRVTag{};
            entries.push_back(TRVItemEntry{GetItemTextRaw(paraFirst), std::move(copy)});
        }
        if (run.Before == RunBreak::Tab) {
            auto tab = std::make_unique<TRVTabItemInfo>(this);
            tab->TextStyleNo = FCurTextStyleNo;
            tab->ParaNo = paraNo;
            tab->ItemOptions |= rvioSameAsPrev;
            entries.push_back(TRVItemEntry{std::string(), std::move(tab)});
        }
        std::unique_ptr<TRVTextItemInfo> item = CreateTextItem(TRVTag{}, paraNo, false, false, FCurTextStyleNo);
        const bool afterMarker = run.Before == RunBreak::Paragraph && listParagraph;
        if (run.Before == RunBreak::Tab || run.Before == RunBreak::None || afterMarker)
            item->ItemOptions |= rvioSameAsPrev;
        else if (run.Before == RunBreak::Line)
            item->ItemOptions |= rvioBR;
        if (run.PageBreak && !afterMarker)
            item->ItemOptions |= rvioPageBreakBefore;
        if (takeTags)
            item->Tag = CopyTag(FTypingTag, TagsArePChars());
        entries.push_back(TRVItemEntry{run.Text, std::move(item)});
    }
    const int laterCount = static_cast<int>(entries.size());
    int lastNo = firstNo;
    if (laterCount > 0) {
        TRVUndoInsertItemsInfo* record = RecordInsertItems(firstNo + 1, laterCount);
        for (TRVItemEntry& entry : entries)
            entry.Item->Inserting(this, entry.Text, false);
        std::vector<TCustomRVItemInfo*> raw;
        raw.reserve(entries.size());
        for (const TRVItemEntry& entry : entries)
            raw.push_back(entry.Item.get());
        InsertEntries(firstNo + 1, std::move(entries));
        for (size_t k = 0; k < raw.size(); ++k)
            raw[k]->Inserted(this, firstNo + 1 + static_cast<int>(k));
        bool f = false;
        FinishInsertItems(firstNo + 1, laterCount, f, record);
        full = full || f;
        lastNo = firstNo + laterCount;
    }
    // Joins at both ends.
    int caretItemNo = lastNo;
    int caretOffs = GetOffsAfterItem(lastNo);
    if (lastNo + 1 < GetItemCount() && CanMergeTextItems(lastNo, GetItem(lastNo), GetItem(lastNo + 1), false)) {
        const std::string old = GetItemTextRaw(lastNo);
        JoinWithNextItem(lastNo);
        DoItemTextEdit(old, lastNo);
    }
    int startItemNo = firstNo, startOffs = GetOffsBeforeItem(firstNo);
    if (firstNo > 0 && CanMergeTextItems(firstNo - 1, GetItem(firstNo - 1), GetItem(firstNo), false)) {
        const int junction = GetOffsAfterItem(firstNo - 1);
        const std::string old = GetItemTextRaw(firstNo - 1);
        JoinWithNextItem(firstNo - 1);
        DoItemTextEdit(old, firstNo - 1);
        if (caretItemNo == firstNo)
            caretOffs += junction - 1;
        --caretItemNo;
        startItemNo = firstNo - 1;
        startOffs = junction;
    }
    if (caretAtStart) {
        caretItemNo = startItemNo;
        caretOffs = startOffs;
    }
    const int delta = GetItemCount() - countBefore;
    if (!full && DocumentWidth >= 0) {
        const int after
            = GetMinWidthOfItemRange(std::max(0, startItemNo), std::min(caretItemNo + 1, GetItemCount() - 1));
        full = after > DocumentWidth || (lineBefore >= DocumentWidth && after < lineBefore);
    }
    ReformatAfterEdit(full, firstPiece, delta, lastPiece);
    SetCaretToItem(caretItemNo, caretOffs, true);
    if (listParagraph && !full)
        RefreshNumberingOfRange(startItemNo, std::max(startItemNo, caretItemNo));
    LaterSpellCheck(startItemNo, startOffs, true);
    UpdateParentControl();
}

void TRVEditRVData::InsertTextFileBytes(std::string text)
{
    ReplaceZeroChars(text);
    InsertText(text, true, false);
}

void TRVEditRVData::InsertTextFileBytesW(const std::string& rawUnicode) { InsertTextW(rawUnicode, true, false); }

namespace {

std::string RestOfStream(TStream& stream)
{
    std::string text(static_cast<size_t>(std::max<std::int64_t>(0, stream.GetSize() - stream.GetPosition())), '\0');
    text.resize(static_cast<size_t>(stream.Read(text.data(), static_cast<std::int64_t>(text.size()))));
    return text;
}

}

void TRVEditRVData::InsertTextFileStream(TStream& stream) { InsertTextFileBytes(RestOfStream(stream)); }

void TRVEditRVData::InsertTextFileStreamW(TStream& stream) { InsertTextFileBytesW(RestOfStream(stream)); }

bool TRVEditRVData::ReadTextFile(const std::string& fileName, bool unicode, std::string& bytes)
{
    std::string read;
    try {
        read = RVReadFileBytes(fileName);
    } catch (const std::exception&) {
        return false;
    }
    if (unicode && read.size() % 2 != 0)
        return false;
    bytes = std::move(read);
    return true;
}

bool TRVEditRVData::InsertReadTextFile(std::string bytes, bool unicode)
{
    try {
        if (unicode)
            InsertTextFileBytesW(bytes);
        else
            InsertTextFileBytes(std::move(bytes));
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool TRVEditRVData::InsertTextFromFile(const std::string& fileName)
{
    std::string text;
    return ReadTextFile(fileName, false, text) && InsertReadTextFile(std::move(text), false);
}

bool TRVEditRVData::InsertTextFromFileW(const std::string& fileName)
{
    std::string raw;
    return ReadTextFile(fileName, true, raw) && InsertReadTextFile(std::move(raw), true);
}
