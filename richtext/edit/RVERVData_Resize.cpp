// The item resizer under the mouse: a press on a handle of the one selected picture or control
// starts a drag, the dotted frame follows the pointer as the document's XOR drawing, the release
// resizes the item as one undoable action and Escape cancels; and the resizing operations.
#include "richtext/edit/RVERVData.h"

#include "platform/Canvas.h"
#include "platform/InputState.h"
#include "richtext/core/DLines.h"
#include "richtext/core/RVItem.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVEditScopes.h"
#include "richtext/edit/RVResize.h"

#include <algorithm>

// --- the mouse ----------------------------------------------------------------------------------------

void TRVEditRVData::MouseDown(int button, int shift, int x, int y)
{
    TRVItemResizer* resizer = LiveResizer();
    // XorDrawing picks the resizer's frame only while Dragging is set, so the drag has to begin
    // before the first frame is drawn. If BeginDrag declines, the press goes on to the base class
    // as an ordinary click.
    if (resizer && button == qv::mbLeft && resizer->BeginDrag(x, y, GetVOffs(), GetHOffs())) {
        XorDrawing();
        SetDocumentCursor(qv::crCross);
        return;
    }
    TZozaRizaRVData::MouseDown(button, shift, x, y);
}

void TRVEditRVData::MouseMove(int shift, int x, int y)
{
    TRVItemResizer* resizer = LiveResizer();
    if (resizer && resizer->Dragging) {
        // The old frame has to come off while DragRect still holds the place it was drawn at.
        // After DragTo the same XOR would land elsewhere and leave the old outline on screen.
        ClearXorDrawing();
        resizer->DragTo(shift, x, y, GetVOffs(), GetHOffs());
        MoveXorDrawing(x, y);
        return;
    }
    int handle = 0;
    if (ResizerHandleAt(x, y, handle)) {
        SetDocumentCursor(TRVItemResizer::GetHandleCursor(handle));
        return;
    }
    TZozaRizaRVData::MouseMove(shift, x, y);
}

void TRVEditRVData::MouseUp(int button, int shift, int x, int y)
{
    if (LiveResizer() && FResizer->Dragging) {
        // Erasing comes before EndDrag because XorDrawing hands over to the base class once
        // Dragging is off.
        ClearXorDrawing();
        FResizer->EndDrag();
        SetDocumentCursor(GetNormalCursor());
        // The resize renews the resizer: take what it holds first.
        const int itemNo = FResizer->ItemNo;
        const int width = FResizer->Width;
        const int height = FResizer->Height;
        ResizeItem(itemNo, width, height);
        return;
    }
    if (FResizer && FResizer->Cancelled) {
        // The release after Escape belongs to the cancelled drag.
        FResizer->EndDrag();
        return;
    }
    TZozaRizaRVData::MouseUp(button, shift, x, y);
}

// One call draws the frame and the next, with the same DragRect, erases it; XorDrawingShown flips
// each time to tell which state the screen is in. Without a canvas nothing is drawn, so the flag
// stays as it was.
void TRVEditRVData::XorDrawing()
{
    if (!LiveResizer() || !FResizer->Dragging) {
        TZozaRizaRVData::XorDrawing();
        return;
    }
    qv::Canvas* canvas = GetCanvas();
    if (!canvas)
        return;
    const int hOffs = GetHOffs(), vOffs = GetVOffs();
    FResizer->DrawDragRect(*canvas, hOffs, vOffs);
    XorDrawingShown = !XorDrawingShown;
    const qv::TRect& r = FResizer->DragRect;
    const int left = FResizer->Piece->Left - hOffs, top = FResizer->Piece->Top - vOffs;
    // DragRect may have its sides swapped, so min and max put them in order, with one pixel added
    // around. With the piece at 100, a scroll offset of 10, Left 50 and Right 20, the reported
    // span runs from 109 to 141.
    CanvasDrawn(qv::TRect{left + std::min(r.Left, r.Right) - 1, top + std::min(r.Top, r.Bottom) - 1,
        left + std::max(r.Left, r.Right) + 1, top + std::max(r.Top, r.Bottom) + 1});
}

void TRVEditRVData::AfterMouseSelection()
{
    // A click on a picture or control (pressed and released on its piece) selects it whole, so
    // that it gets its handles.
    const int piece = DrawItemUnderMouse;
    // A release on another piece than the pressed one, or an existing selection, leaves the
    // selection alone.
    if (piece < 0 || piece != PressedDrawItem || piece >= DrawItems.Count() || SelectionExists(false, false))
        return;
    const TCustomRVItemInfo* item = GetItem(DrawItems.ItemNoOf(piece));
    if (!item->GetBoolValue(7) && !item->GetBoolValue(10))
        return;
    SelStartNo = SelEndNo = piece;
    SelStartOffs = 0;
    SelEndOffs = 1;
}

bool TRVEditRVData::ResizerHandleAt(int x, int y, int& handle)
{
    TRVItemResizer* resizer = LiveResizer();
    return resizer && resizer->HandleAt(x, y, GetVOffs(), GetHOffs(), handle);
}

// Returns true only if a drag was under way, so the caller can tell whether the key was used up.
// The button is still down then; MouseUp ends the cancelled drag without resizing.
bool TRVEditRVData::CancelResize()
{
    if (!LiveResizer() || !FResizer->Dragging)
        return false;
    ClearXorDrawing();
    FResizer->CancelDrag();
    SetDocumentCursor(GetNormalCursor());
    return true;
}

// --- resizing ---------------------------------------------------------------------------------------

void TRVEditRVData::ResizeItem(int itemNo, int width, int height)
{
    TCustomRVItemInfo* item = GetItem(itemNo);
    if (auto* rect = dynamic_cast<TRVRectItemInfo*>(item)) {
        // The dragged frame includes the spacing on both sides, while the stored size does not:
        // 120 with a Spacing of 5 becomes 110. A frame of 8 would give -2, which the clamp below
        // raises to 1.
        width -= 2 * rect->Spacing;
        height -= 2 * rect->Spacing;
    }
    width = std::max(width, 1);
    TCustomZozaRizaEdit& editor = Editor();
    // A refused change leaves before any undo action is opened.
    if (!editor.BeforeChange(false))
        return;
    BeginUndoAction(rvukModifyItem, true);
    height = std::max(height, 1);
    {
        // Height and width are recorded as separate property changes; the group lets one undo take
        // back both.
        TRVUndoGroupScope group(*this);
        if (dynamic_cast<TRVControlItemInfo*>(item)) {
            UndoableResizeControl(itemNo, width, height, true);
        } else {
            const int oldWidth = BeginItemModify(itemNo);
            if (dynamic_cast<TRVRectItemInfo*>(item)) {
                editor.SetItemExtraIntPropertyUndoable(itemNo, rvepImageHeight, height, false);
                editor.SetItemExtraIntPropertyUndoable(itemNo, rvepImageWidth, width, false);
            }
            EndItemModify(itemNo, oldWidth);
        }
    }
    Change();
    // The event is raised on the root editor, but itemNo counts within this document, so the
    // document is passed along with it.
    TCustomZozaRizaEdit* root = editor.GetRootEditor();
    if (root->OnItemResize)
        root->OnItemResize(*root, this, itemNo, -1, -1);
}

// Applies the size directly and makes no undo record of its own; ResizeItem goes through
// UndoableResizeControl for that.
void TRVEditRVData::ResizeControl(int itemNo, int width, int height, bool reformat)
{
    CheckItemClass<TRVControlItemInfo>(itemNo);
    TRVControl* control = static_cast<TRVControlItemInfo*>(GetItem(itemNo))->Control.get();
    if (!control)
        RaiseItemClassError();
    const int oldWidth = control->Width();
    if (oldWidth == width && control->Height() == height)
        return;
    // The control's own resize notices are the document's doing, not the user's.
    FResizingControl = control;
    try {
        control->SetWidth(width);
        control->SetHeight(height);
    } catch (...) {
        FResizingControl = nullptr;
        throw;
    }
    FResizingControl = nullptr;
    ItemsChanged();
    if (reformat)
        ReformatAfterControlResize(itemNo, oldWidth, width);
}

void TRVEditRVData::ReformatAfterControlResize(int itemNo, int oldWidth, int newWidth)
{
    const int now = CalculateParaMinWidthOnFormatCanvas(itemNo);
    // The minimum width before the resize is worked out from the present one by swapping the
    // control's widths: 170 now, after growing from 100 to 150, gives 120.
    const bool full = WidthChangeNeedsFullReformat(*this, itemNo, now - newWidth + oldWidth);
    ReformatAfterItemChange(full, true, false, itemNo, true);
    InvalidateParentControl();
}
