// Inserting RVF and RTF streams at the caret as one undoable insertion, joining the inserted range
// with its neighbours; and the editor document's side of drag and drop: the move a drag of the
// selection may make, the deletion after it and the drop caret record.
#include "richtext/core/RVItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVEditScopes.h"

#include <algorithm>

namespace {

// Restores a flag of the document when the insertion ends, also on an exception.
class StreamInsertionScope {
public:
    explicit StreamInsertionScope(bool& flag)
        : m_flag(flag)
    {
        m_flag = true;
    }
    ~StreamInsertionScope() { m_flag = false; }
    StreamInsertionScope(const StreamInsertionScope&) = delete;
    StreamInsertionScope& operator=(const StreamInsertionScope&) = delete;

private:
    bool& m_flag;
};

} // namespace

bool TRVEditRVData::InsertRVFItem(int& index, std::string& text, std::unique_ptr<TCustomRVItemInfo>& item)
{
    if (!m_streamInsertion)
        return TCustomRVData::InsertRVFItem(index, text, item);
    if (FRVFInsertedAtCaret) {
        // The items after the first follow it, wherever the caret put it.
        if (m_streamNextIndex >= 0)
            index = m_streamNextIndex;
        const bool result = TCustomRVData::InsertRVFItem(index, text, item);
        m_streamNextIndex = index + 1;
        return result;
    }
    FRVFInsertedAtCaret = true;
    const TCustomRVItemInfo* given = item.get();
    // A list marker goes in only at an empty line (an empty list item's text is one): it starts
    // its paragraph. Elsewhere, also at an empty item after other items of its line, an empty
    // text item holds its place at the caret (the joins remove it), so that what follows it
    // lands at the caret too.
    const int caretNo = GetCaretItemNo();
    const bool emptyLine = caretNo >= 0 && GetItem(caretNo)->IsText() && GetItemTextRaw(caretNo).empty()
        && (!GetItem(caretNo)->GetSameAsPrev() || GetItemStyle(caretNo - 1) == rvsListMarker);
    if (item->StyleNo == rvsListMarker && !emptyLine) {
        item = CreateTextItem(TRVTag{}, FCurParaStyleNo, false, false, FCurTextStyleNo);
        text.clear();
    }
    bool full = false;
    int added = 0, insertedNo = -1;
    std::string outText;
    if (!InsertItemAtCaretPos(item, text, full, added, insertedNo, true, false, outText))
        return false;
    m_streamFirstNo = insertedNo;
    m_streamFirstAdded = added;
    m_streamFull = m_streamFull || full;
    if (insertedNo >= 0) {
        m_streamNextIndex = insertedNo + 1;
        // The readers go on after the item: from its place when it is the item they gave, else
        // from the place after what stands for it.
        index = insertedNo < GetItemCount() && GetItem(insertedNo) == given ? insertedNo : insertedNo + 1;
    }
    return true;
}

bool TRVEditRVData::InsertRVFFromStream(TStream& stream) { return InsertStreamAtCaret(stream, false); }

bool TRVEditRVData::InsertRTFFromStream(TStream& stream)
{
    if (stream.GetPosition() >= stream.GetSize())
        return true;
    if (!GetRTFReadProperties())
        return false;
    return InsertStreamAtCaret(stream, true);
}

bool TRVEditRVData::InsertStreamAtCaret(TStream& stream, bool rtf)
{
    const TRVCharPos* stop = CaretStop();
    if (!stop || !GetRVStyle()) {
        Beep();
        return false;
    }
    int firstPiece = 0, lastPiece = 0;
    GetParaDrawItemRange(stop->PieceIndex, stop->PieceIndex, firstPiece, lastPiece);
    // The width of the lines from the caret's to its paragraph's end before the insertion splits
    // them: a line that does not wrap and made the document wide may keep only its start, and
    // the lines after the caret's join the last paragraph inserted and take its style (a style
    // that wraps, or one that does not, or other indents).
    const int lineBefore = DocumentWidth >= 0
        ? GetMinWidthOfItemRange(GetCaretItemNo(), GetParaEndItemNo(GetCaretItemNo()))
        : 0;
    int index = GetCaretItemNo();
    if (GetCaretItemOffset() >= GetOffsAfterItem(index))
        ++index;

    BeginUndoAction(rvukInsert, true);
    const int countBefore = GetItemCount();
    FRVFInsertedAtCaret = false;
    m_streamNextIndex = -1;
    m_streamFirstNo = -1;
    m_streamFirstAdded = 0;
    m_streamFull = false;
    bool ok = false;
    int readerIndex = index;
    {
        StreamInsertionScope scope(m_streamInsertion);
        if (rtf) {
            int at = index;
            ok = InsertRTFAt(stream, at) == 0;
            readerIndex = at + 1;
        } else {
            TCustomZozaRizaEdit& editor = Editor();
            qv::TColor color = editor.GetColor();
            int at = index, added = 0;
            bool raised = false;
            ok = ReadRVF(stream, at, -1, false, false, true, color, &editor.Background(), nullptr, added, raised);
            readerIndex = at;
            if (ok && FRVFInsertedAtCaret)
                editor.SetColor(color);
        }
    }
    // Everything after the first item came in unrecorded: one record takes all of it back, also
    // after a failure, so that undo finds the items its later records name. Items a reader added
    // while none went to the caret stand before the index it reached.
    const int firstNo = FRVFInsertedAtCaret ? m_streamFirstNo : -1;
    const int laterCount = firstNo >= 0 ? GetItemCount() - countBefore - m_streamFirstAdded : 0;
    bool full = m_streamFull;
    if (laterCount > 0) {
        TRVUndoInsertItemsInfo* record = RecordInsertItems(firstNo + 1, laterCount);
        bool f = false;
        FinishInsertItems(firstNo + 1, laterCount, f, record);
        full = full || f;
        // The first item took the style of the paragraph it went into, and a reader may start a
        // paragraph of its own where the stream had none; the lines that continue such a
        // paragraph carry the style they had in the stream. They take the style of their
        // paragraph, or one paragraph would hold two styles (and undoing a later split of it
        // could not give them back). This comes after the insertion is finished, so that redoing
        // the insertion finds the styles it found the first time.
        const int lastInserted = firstNo + laterCount;
        for (int start = firstNo; start <= lastInserted && start < GetItemCount();) {
            const int end = GetParaEndItemNo(start);
            if (end > start) {
                UndoableSetParaNo(start + 1, end, f, GetItemPara(start));
                full = full || f;
            }
            start = end + 1;
        }
    } else if (firstNo < 0 && GetItemCount() > countBefore) {
        const int added = GetItemCount() - countBefore;
        const int from = std::clamp(readerIndex - added, 0, countBefore);
        TRVUndoInsertItemsInfo* record = RecordInsertItems(from, added);
        bool f = false;
        FinishInsertItems(from, added, f, record);
        UndoableLeaveWholeLine(from + added, f);
        ReformatAfterEdit(true, firstPiece, added, lastPiece);
        SetCaretToItem(std::min(from + added, GetItemCount() - 1), 0, true);
    }
    if (!ok) {
        // What a read that failed gave stays as it was read, undoable; but the item after it
        // leaves the line of a table or a line that the read ended with, as the joins below make
        // it leave after a whole read: such an item shares its line with nothing.
        if (firstNo >= 0) {
            bool f = false;
            UndoableLeaveWholeLine(firstNo + std::max(laterCount, 0) + 1, f);
        }
        Format(true, true, false, 0, GetFormatCanvas(), false, false, false);
        InvalidateParentControl();
        Beep();
        return false;
    }
    if (firstNo < 0 || firstNo >= GetItemCount())
        return true;
    int lastNo = std::min(firstNo + std::max(laterCount, 0), GetItemCount() - 1);
    int caretOffs = GetOffsAfterItem(lastNo);
    if (!full && DocumentWidth >= 0) {
        const int after = GetMinWidthOfItemRange(firstNo, GetParaEndItemNo(lastNo));
        full = after > DocumentWidth || (lineBefore >= DocumentWidth && after < lineBefore);
    }
    int startNo = firstNo;
    int joins = 0;
    JoinInsertedRange(startNo, lastNo, caretOffs, joins);
    ReformatAfterEdit(full, firstPiece, GetItemCount() - countBefore, lastPiece);
    SetCaretToItem(lastNo, caretOffs, true);
    if (!full)
        RefreshNumberingOfRange(startNo, lastNo);
    LaterSpellCheck(startNo, 0, true);
    UpdateParentControl();
    return true;
}

void TRVEditRVData::JoinInsertedRange(int& firstItemNo, int& lastItemNo, int& caretOffs, int& itemCountChange)
{
    // After the range.
    if (lastItemNo + 1 < GetItemCount()) {
        if (CanMergeTextItems(lastItemNo, GetItem(lastItemNo), GetItem(lastItemNo + 1), false)) {
            JoinWithNextItem(lastItemNo);
            --itemCountChange;
            LaterSpellCheck(lastItemNo, 0, true);
        } else {
            // What follows a table or a line that ends the range, on its line or after a line
            // break, starts a paragraph of its own: nothing shares such an item's paragraph.
            bool f = false;
            UndoableLeaveWholeLine(lastItemNo + 1, f);
        }
    }
    // Inside the range, from its end; the caret's offset grows while the joins reach its item.
    bool contiguous = true;
    for (int i = lastItemNo; i > firstItemNo; --i) {
        NormalizeSubDocuments(i);
        if (CanMergeTextItems(i - 1, GetItem(i - 1), GetItem(i), false)) {
            if (contiguous && i == lastItemNo)
                caretOffs += GetOffsAfterItem(i - 1) - 1;
            JoinWithNextItem(i - 1);
            --lastItemNo;
            --itemCountChange;
        } else {
            contiguous = false;
        }
    }
    NormalizeSubDocuments(firstItemNo);
    if (firstItemNo == 0)
        return;
    if (CanMergeTextItems(firstItemNo - 1, GetItem(firstItemNo - 1), GetItem(firstItemNo), false)) {
        const int junction = GetOffsAfterItem(firstItemNo - 1);
        if (contiguous && firstItemNo == lastItemNo)
            caretOffs += junction - 1;
        JoinWithNextItem(firstItemNo - 1);
        --firstItemNo;
        --lastItemNo;
        --itemCountChange;
        LaterSpellCheck(firstItemNo, junction, true);
        return;
    }
    TCustomRVItemInfo* first = GetItem(firstItemNo);
    if (first->IsText() && GetItemTextRaw(firstItemNo).empty() && first->GetSameAsPrev()
        && GetItemStyle(firstItemNo - 1) != rvsListMarker) {
        bool f = false;
        UndoableDeleteItem(firstItemNo, f);
        --itemCountChange;
        if (lastItemNo == firstItemNo) {
            --lastItemNo;
            caretOffs = GetOffsAfterItem(lastItemNo);
        } else {
            --lastItemNo;
        }
        if (firstItemNo >= GetItemCount())
            --firstItemNo;
    }
    LaterSpellCheck(firstItemNo, 0, true);
}

// --- drag and drop ----------------------------------------------------------------------------------------

int TRVEditRVData::DragEffectsAllowed()
{
    int effects = qv::DROPEFFECT_COPY;
    if (GetAbsoluteRootData() == this && HasEditor()
        && (!Editor().GetReadOnly() || (GetFlags() & rvflDropIntoReadOnly)) && CanDeleteSelection())
        effects |= qv::DROPEFFECT_MOVE;
    return effects;
}

void TRVEditRVData::DoneDragging(bool moved)
{
    TZozaRizaRVData::DoneDragging(moved);
    if (moved && HasEditor())
        Editor().DeleteSelection();
}

void TRVEditRVData::BeginDropCaret()
{
    if (GetAbsoluteRootData() != this)
        return;
    if (!FDropCaretInfo)
        FDropCaretInfo = std::make_unique<TRVDragDropCaretInfo>();
    ++m_dropCaretCount;
}

void TRVEditRVData::EndDropCaret()
{
    if (GetAbsoluteRootData() != this || !FDropCaretInfo)
        return;
    if (--m_dropCaretCount <= 0) {
        m_dropCaretCount = 0;
        FDropCaretInfo.reset();
    }
}
