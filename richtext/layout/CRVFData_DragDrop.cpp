// Drag and drop on the document's side: the drop caret (a dotted inverted line at the item
// position under the pointer), the insertion tests of protected text and paragraphs, and the
// drag of the selection that a press inside it starts.
#include "platform/Canvas.h"
#include "platform/DragDrop.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/layout/CRVFData.h"
#include "richtext/layout/RVDragDrop.h"

#include <vector>

// --- the drop caret --------------------------------------------------------------------------------------

TRVDragDropCaretInfo* TCustomRVFormattedData::GetDragDropCaretInfo()
{
    // A nested document asks the outermost one, so the documents inside it share that root's caret
    // record. A root that reaches this body gets null, which ends the recursion; callers must test
    // for it.
    TCustomRVFormattedData* root = AbsoluteRoot();
    return root && root != this ? root->GetDragDropCaretInfo() : nullptr;
}

void TCustomRVFormattedData::SetDragDropCaretAt(int x, int y)
{
    // Drawing inverts pixels, so this call on the old position erases the caret. It has to come
    // before the record changes.
    DrawDragDropCaret();
    TCustomRVFormattedData* where = nullptr;
    int itemNo = -1, itemOffs = 0;
    bool noScroll = false;
    // The sums are made in 64 bits and then clamped, as a client coordinate plus a large scroll
    // offset could overflow int.
    GetPositionAt(RVClampCoord(static_cast<std::int64_t>(x) + GetHOffs()),
        RVClampCoord(static_cast<std::int64_t>(y) + GetVOffs()), where, itemNo, itemOffs, false, noScroll);
    // When no item is found the record keeps its old place, and the draw below puts back the caret
    // just erased.
    if (where && itemNo >= 0)
        where->SetDragDropCaret(itemNo, itemOffs);
    DrawDragDropCaret();
    TRVDragDropCaretInfo* caret = GetDragDropCaretInfo();
    // The rectangle is in the coordinates of the document holding the caret, which may be a nested
    // one, so that document is the one asked to show it.
    if (!noScroll && caret && caret->RVData)
        caret->RVData->ShowRectangle(caret->X, caret->Y, 1, caret->Height);
}

// Only moves the record and draws nothing: the caller erases the old caret before and draws the
// new one after, as SetDragDropCaretAt does.
void TCustomRVFormattedData::SetDragDropCaret(int itemNo, int itemOffs)
{
    TRVDragDropCaretInfo* caret = GetDragDropCaretInfo();
    if (!caret)
        return;
    caret->RVData = this;
    caret->ItemNo = itemNo;
    caret->ItemOffs = itemOffs;
    int no = -1, offs = 0;
    ItemToDrawItem(itemNo, itemOffs, no, offs);
    if (no < 0 || no >= DrawItems.Count()) {
        // A position with no drawing piece leaves no caret at all; a null RVData makes the drawing
        // methods do nothing.
        caret->RVData = nullptr;
        return;
    }
    const TRVDrawLineInfo& piece = *DrawItems.GetItem(no);
    caret->X = piece.Left;
    caret->Y = piece.Top;
    caret->Height = piece.Height;
    TCustomRVItemInfo* item = GetItem(itemNo);
    TRVStyle* style = GetRVStyle();
    qv::Canvas* canvas = GetFormatCanvas();
    if (item->IsText() && piece.Length > 0 && style && canvas) {
        const TRVRawByteString shown = ShownPieceText(no, *canvas);
        const unsigned flags = style->TextStyles()[GetActualStyle(*item)].Unicode ? rvItemUnicodeFlag : 0;
        // UTF-16 text is held as raw bytes, two to a unit: 12 bytes give n = 6.
        const int n = static_cast<int>(flags ? shown.size() / 2 : shown.size());
        bool placed = false;
        {
            // One more stop than characters: one before each of them and one after the last.
            std::vector<int> positions(static_cast<size_t>(n) + 1);
            if (GetPieceCaretPositions(no, *canvas, shown, flags, positions.data())) {
                // Offsets in a piece count from 1. With n = 5, offs 1 takes stop 0, the left edge,
                // and offs 6 takes stop 5, after the last character.
                caret->X = positions[static_cast<size_t>(std::clamp(offs - 1, 0, n))] + piece.Left;
                placed = true;
            }
        }
        // Without caret stops the prefix widths serve: entry k is the width of k + 1 characters,
        // so offs 4 reads entry 2, the width of three. At offs 1 the caret keeps the piece's left
        // edge.
        if (!placed && offs > 1 && n > 0) {
            std::vector<int> extents(static_cast<size_t>(n));
            int fit = 0;
            GetTextExtentEx(*canvas, shown, -1, flags, extents.data(), fit);
            caret->X = extents[static_cast<size_t>(std::clamp(offs - 1, 1, n) - 1)] + piece.Left;
        }
    } else if (!item->IsText() || piece.Length == 0) {
        // An object or an empty piece has just two places, its left edge and, past the offset
        // before it, its right edge.
        caret->X = offs > GetOffsBeforeDrawItem(no) ? piece.Left + piece.Width : piece.Left;
    }
}

// Drawn at once on the picture of the control that shows the caret's document; the screen shows
// the rectangle it touched.
void TCustomRVFormattedData::DrawDragDropCaret()
{
    TRVDragDropCaretInfo* caret = GetDragDropCaretInfo();
    TCustomRVFormattedData* holder = caret ? caret->RVData : nullptr;
    qv::Canvas* canvas = holder ? holder->GetCanvas() : nullptr;
    if (!canvas)
        return;
    const qv::TRect drawn = holder->DrawDragDropCaretOn(*canvas, false);
    if (!drawn.IsEmpty())
        holder->CanvasDrawn(drawn);
}

// Returns the rectangle touched in client coordinates, or an empty one when nothing was drawn. A
// true nested marks a call already forwarded to the caret's document, so it is not forwarded
// again.
qv::TRect TCustomRVFormattedData::DrawDragDropCaretOn(qv::Canvas& canvas, bool nested)
{
    TRVDragDropCaretInfo* caret = GetDragDropCaretInfo();
    if (!caret || !caret->RVData)
        return {};
    if (caret->RVData != this) {
        // Another document draws it where it is shown: a table cell on this canvas; a cell
        // editor is a window of its own, whose painting draws it there.
        if (nested || caret->RVData->GetCanvas() != &canvas)
            return {};
        return caret->RVData->DrawDragDropCaretOn(canvas, true);
    }
    // Client coordinates of the control that shows this document (a cell editor's own).
    int originX = 0, originY = 0;
    GetOrigin(originX, originY);
    originY -= GetVShift();
    auto* root = dynamic_cast<TCustomRVFormattedData*>(GetRootData());
    if (root) {
        // The reverse of the scroll offsets added in SetDragDropCaretAt: with no other shift,
        // document row 300 in a view scrolled by 120 is drawn at client row 180.
        originX -= root->GetHOffs();
        originY -= root->GetVOffs();
    }
    const qv::TPen saved = canvas.Pen();
    qv::TPen pen = saved;
    // Inverting shows on any background, and the same drawing done twice restores the pixels; that
    // is how the caret is erased without a repaint.
    pen.Mode = qv::pmNot;
    pen.Width = 1;
    pen.Style = qv::psDot;
    canvas.SetPen(pen);
    canvas.Brush().Style = qv::bsClear;
    const int x = caret->X + originX;
    // Every second row of the caret's height, two pixels wide.
    for (int y = caret->Y; y <= caret->Y + caret->Height; ++y) {
        const int row = y + originY;
        // Parity is that of the client row, not of the distance from the caret's top. Comparing
        // with 0 also works above the client area, where -3 % 2 is -1.
        if (row % 2 != 0)
            continue;
        canvas.MoveTo(x, row);
        canvas.LineTo(x + 2, row);
    }
    pen.Style = qv::psSolid;
    pen.Mode = qv::pmCopy;
    canvas.SetPen(pen);
    // The loop includes the row at Y + Height, so the bottom lies one past it: Y 10 and height 20
    // touch rows up to 30 and give bottom 31.
    return qv::TRect{x, caret->Y + originY, x + 2, caret->Y + originY + caret->Height + 1};
}

// --- insertion tests -------------------------------------------------------------------------------------

bool TCustomRVFormattedData::IsParaOptionSet(int paraNo, TRVParaOptions option)
{
    TRVStyle* style = GetRVStyle();
    if (!style || paraNo < 0 || paraNo >= style->ParaStyles().Count())
        return false;
    return style->ParaStyles()[paraNo].Options & option;
}

bool TCustomRVFormattedData::IsItemParaReadOnly(int itemNo)
{
    return IsParaOptionSet(GetItemPara(itemNo), rvpaoReadOnly);
}

// The item is read without a range check, so itemNo must exist; IsSticking sorts out its end cases
// before calling.
bool TCustomRVFormattedData::IsItemProtected(int itemNo, TRVProtectOptions option)
{
    TRVStyle* style = GetRVStyle();
    TCustomRVItemInfo* item = GetItem(itemNo);
    if (!style)
        return false;
    int styleNo = item->IsText() ? GetActualStyle(*item) : item->GetAssociatedTextStyleNo();
    // An object can carry delete protection of its own, which counts even if its associated text
    // style sets none.
    if (!item->IsText() && option == rvprDeleteProtect) {
        int value = 0;
        if (item->GetExtraIntProperty(rvepDeleteProtect, value) && value)
            return true;
    }
    if (styleNo < 0 || styleNo >= style->TextStyles().Count())
        return false;
    return style->TextStyles()[styleNo].Protection & option;
}

// Tests the gap after itemNo. With three items, -1 is the gap above the first, 0 and 1 lie between
// items, and 2 is the gap below the last.
bool TCustomRVFormattedData::IsSticking(int itemNo, bool silent)
{
    const int count = GetItemCount();
    bool sticking = false;
    if (count == 0) {
        sticking = false;
    } else if (itemNo == -1) {
        sticking = IsItemProtected(0, rvprStickToTop);
    } else if (itemNo == count - 1) {
        sticking = IsItemProtected(itemNo, rvprStickToBottom);
    } else if (itemNo >= 0 && itemNo < count - 1) {
        // Both neighbours must carry the same option: rvprSticking beside rvprSticking2 does not
        // hold together.
        for (TRVProtectOptions option : {rvprSticking, rvprSticking2, rvprSticking3})
            if (IsItemProtected(itemNo, option) && IsItemProtected(itemNo + 1, option))
                sticking = true;
    }
    if (sticking && !silent)
        Beep();
    return sticking;
}

bool TCustomRVFormattedData::CanInsertAt(int itemNo, int itemOffs)
{
    if (IsItemParaReadOnly(itemNo))
        return false;
    // At an item's edge the gap there decides, not the item's own modify protection. For item 0
    // this passes -1, the test for the top of the document. Being first, it also decides for an
    // item whose two edge offsets are equal.
    if (itemOffs <= GetOffsBeforeItem(itemNo))
        return !IsSticking(itemNo - 1, true);
    if (itemOffs < GetOffsAfterItem(itemNo))
        return !IsItemProtected(itemNo, rvprModifyProtect);
    return !IsSticking(itemNo, true);
}

// --- dragging the selection ------------------------------------------------------------------------------

bool TCustomRVFormattedData::InitDragging(TRVDropSource*& source, int& allowedEffects)
{
    // Set before the refusal below, so a forbidden drag leaves a null source and no effects.
    source = nullptr;
    allowedEffects = qv::DROPEFFECT_NONE;
    if (GetOptions() & rvoDisallowDrag)
        return false;
    bool made = false;
    // True is returned only to the call that makes the source. A call during a running drag gets
    // the existing source and false, so StartDragging does not run a second one.
    if (!m_dropSource) {
        m_dropSource = std::make_unique<TRVDropSource>(*this);
        made = true;
    }
    allowedEffects = DragEffectsAllowed();
    source = m_dropSource.get();
    return made;
}

// Frees the source, so the pointer InitDragging gave out is dead after this call.
void TCustomRVFormattedData::DoneDragging(bool) { m_dropSource.reset(); }

// A drag starts from the outermost document, also for a selection in a table cell's editor: the
// documents inside it are dragging with it.
bool TCustomRVFormattedData::IsDragging() const
{
    const TCustomRVFormattedData* root = const_cast<TCustomRVFormattedData*>(this)->AbsoluteRoot();
    return (root ? root : this)->m_dropSource != nullptr;
}

void TCustomRVFormattedData::ClickAt(int x, int y)
{
    TCustomRVFormattedData* where = nullptr;
    int itemNo = -1, itemOffs = 0;
    bool noScroll = false;
    const int dx = RVClampCoord(static_cast<std::int64_t>(x) + GetHOffs());
    const int dy = RVClampCoord(static_cast<std::int64_t>(y) + GetVOffs());
    GetPositionAt(dx, dy, where, itemNo, itemOffs, false, noScroll);
    if (!where || itemNo < 0)
        return;
    // If Edit returns another document, the click lands there, and the line correction below,
    // meant for this document's own pieces, is skipped.
    if (auto* edited = dynamic_cast<TCustomRVFormattedData*>(where->Edit()))
        where = edited;
    where->SetSelectionBounds(itemNo, itemOffs, itemNo, itemOffs);
    // Where a line wraps inside a word, one position ends a line and starts the next: the caret
    // stands on the line clicked.
    if (where == this) {
        int no = -1, offs = -1, atItemNo = -1, atItemOffs = 0;
        FindDrawItemAtPos(dx, dy, no, offs, false);
        if (no >= 0 && no != SelEndNo) {
            DrawItemToItem(no, offs, atItemNo, atItemOffs);
            // Only the line may change, not the text position. If a wrapped word's first piece
            // holds five characters, item offset 6 is both its end and the next piece's start; the
            // clicked piece is taken only when it maps back to that same offset.
            if (atItemNo == itemNo && atItemOffs == itemOffs) {
                SelStartNo = SelEndNo = no;
                SelStartOffs = SelEndOffs = offs;
                SelectionChanged(false);
            }
        }
    }
    where->InvalidateParentControl();
}

int TCustomRVFormattedData::StartDragging(QWidget* control, int x, int y)
{
    TCustomRVFormattedData* root = AbsoluteRoot();
    if (!root)
        return qv::DROPEFFECT_NONE;
    root->StateFlags &= ~rvstDragStarting;
    // Raised before the drag and read after it: a flag still set then was not cleared while the
    // drag ran.
    root->StateFlags |= rvstDragMovePending | rvstPointerNotMoved;
    int effect = qv::DROPEFFECT_NONE;
    try {
        TRVDropSource* source = nullptr;
        int allowed = 0;
        // When no new source is made, effect stays none and the pointer flag stays up, so the
        // press still ends as a click.
        if (InitDragging(source, allowed)) {
            effect = qv::DragDropRunner().DoDragDrop(control, *source, *source, allowed);
            // Passes true only for a move whose pending flag outlived the drag; a copy or a
            // cancelled drag passes false.
            DoneDragging(effect == qv::DROPEFFECT_MOVE && (root->StateFlags & rvstDragMovePending));
        }
        // Released before moving: a plain click at the press point.
        if (effect == qv::DROPEFFECT_NONE && (root->StateFlags & rvstPointerNotMoved))
            ClickAt(x, y);
    } catch (...) {
        // A source left behind would make InitDragging return false from then on, and no later
        // drag could start.
        m_dropSource.reset();
        root->StateFlags &= ~(rvstDragMovePending | rvstPointerNotMoved);
        throw;
    }
    root->StateFlags &= ~(rvstDragMovePending | rvstPointerNotMoved);
    return effect;
}
