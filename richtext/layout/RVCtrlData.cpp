// The control-bound document base: keyboard focus among items and windows, the focus rectangle,
// and buffered painting.
#include "richtext/layout/RVCtrlData.h"

#include "platform/Canvas.h"
#include "richtext/layout/RVScroll.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

// Keeps one keyboard focus for a document that may contain sub-documents, and paints the document
// through a reused bitmap. The focus is the item of this document (FocusedItem) plus the innermost
// document and item that show the rectangle (FocusedRVData, FocusedItemNo); tab navigation moves
// all three together. The rectangle is drawn by inverting, so code that changes these fields or
// repaints beneath it first draws it once more to erase it, then changes state, then draws it
// again.
TRVControlData::TRVControlData(bool shareItems)
    : TCustomRVFormattedData(shareItems)
{
}

void TRVControlData::ResetFormatting()
{
    // Cleared before the base class runs, so that whatever the base call triggers finds no focused
    // item and DrawFocusRect draws nothing.
    FocusedItemNo = -1;
    FocusedRVData = nullptr;
    TCustomRVFormattedData::ResetFormatting();
}

void TRVControlData::SetFocusedItem(int itemNo, TCustomRVFormattedData* rvData, int itemNoInData)
{
    // The old item loses its focus before the new one is recorded. The range check covers a number
    // left behind after items were removed from that document.
    if (FocusedRVData && FocusedItemNo >= 0 && FocusedItemNo < FocusedRVData->GetItemCount())
        FocusedRVData->GetItem(FocusedItemNo)->ClearFocus();
    TCustomRVFormattedData::SetFocusedItem(itemNo, rvData, itemNoInData);
    // The pair is itemNoInData within rvData, while itemNo goes only to the base class. For item 2
    // of a cell inside item 5 of this document, the call gets 5 and 2, and FocusedItemNo becomes
    // 2.
    FocusedItemNo = itemNoInData;
    FocusedRVData = rvData;
}

void TRVControlData::MouseUp(int button, int shift, int x, int y)
{
    // Erased before the base class handles the click, because that may change the focus; the
    // second call then draws from whatever the fields hold afterwards.
    ToggleFocusRect();
    TCustomRVFormattedData::MouseUp(button, shift, x, y);
    ToggleFocusRect();
}

void TRVControlData::Deselect(TCustomRVItemInfo* except, bool raiseEvent)
{
    // ClearItemFocus may lead back here; the flag makes such a nested call return at once. It is
    // set only for the inner block, so it no longer holds when the base Deselect runs.
    if (StateFlags & rvstDeselecting)
        return;
    {
        TRVScopedValue<TRVStateFlags> deselecting(StateFlags, StateFlags | rvstDeselecting);
        ClearItemFocus();
        if (FocusedItemNo >= 0)
            InvalidateParentControl();
        FocusedItemNo = -1;
        FocusedRVData = nullptr;
    }
    TCustomRVFormattedData::Deselect(except, raiseEvent);
}

qv::TRect TRVControlData::DrawFocusRect(qv::Canvas& canvas)
{
    qv::TRect drawn;
    TCustomRVFormattedData* holder = FocusedRVData;
    if (!holder || FocusedItemNo < 0 || FocusedItemNo >= holder->GetItemCount())
        return drawn;
    TCustomRVItemInfo* item = holder->GetItem(FocusedItemNo);
    if (!item->GetBoolValueEx(5, GetRVStyle()))
        return drawn;
    // A negative result means the item has no piece in the layout, so there is nothing to frame.
    const int first = holder->ItemToFirstDrawItem(FocusedItemNo);
    if (first < 0)
        return drawn;
    canvas.Font().Color = qv::clBlack;
    canvas.Brush().Style = qv::bsSolid;
    int hx = 0, hy = 0, ox = 0, oy = 0;
    holder->GetOriginEx(hx, hy);
    GetOriginEx(ox, oy);
    // Moves a piece from its holder's coordinates to the client area: add the holder's origin
    // relative to this document, subtract the scroll offset. With hx 30, ox 0 and a horizontal
    // offset of 100, dx is -70, and a piece at Left 90 of Width 40 gets a rectangle from 19 to 61.
    // The sums are 64-bit and clamped only at the end, so large coordinates don't wrap.
    const std::int64_t dx = static_cast<std::int64_t>(hx) - ox - GetHOffs();
    const std::int64_t dy = static_cast<std::int64_t>(hy) - oy - GetVOffs();
    // Pieces of one item are taken as adjacent in DrawItems, so the loop ends at the first piece
    // of another item.
    for (int i = first; i < holder->DrawItems.Count() && holder->DrawItems.ItemNoOf(i) == FocusedItemNo; ++i) {
        const TRVDrawLineInfo* piece = holder->DrawItems.GetItem(i);
        const qv::TRect rect{RVClampCoord(piece->Left + dx - 1), RVClampCoord(piece->Top + dy - 1),
            RVClampCoord(static_cast<std::int64_t>(piece->Left) + piece->Width + dx + 1),
            RVClampCoord(static_cast<std::int64_t>(piece->Top) + piece->Height + dy + 1)};
        canvas.DrawFocusRect(rect);
        drawn = qv::UnionRect(drawn, rect);
    }
    return drawn;
}

void TRVControlData::ToggleFocusRect()
{
    qv::Canvas* canvas = GetCanvas();
    if (!canvas)
        return;
    const qv::TRect drawn = DrawFocusRect(*canvas);
    if (!drawn.IsEmpty())
        CanvasDrawn(drawn);
}

void TRVControlData::ExecuteFocused()
{
    if (FocusedRVData && FocusedItemNo >= 0 && FocusedItemNo < FocusedRVData->GetItemCount())
        FocusedRVData->GetItem(FocusedItemNo)->Execute(this);
}

void TRVControlData::EraseAndClearFocus()
{
    // Erasing comes first, while the fields still tell where the rectangle is. They are not reset
    // here, because DoTabNavigation goes on to read them as the start of its search.
    ToggleFocusRect();
    if (FocusedRVData)
        FocusedRVData->ClearItemFocus();
}

void TRVControlData::DoTabNavigation(bool backward, QWidget* from)
{
    // The flag serves once: it suppresses the navigation for a focus that came with a mouse click,
    // and the next call navigates normally.
    if (StateFlags & rvstFocusByMouse) {
        StateFlags &= ~rvstFocusByMouse;
        return;
    }
    QWidget* own = OwnControl();
    // Focus coming from a different top-level window leaves the focused item as it was.
    if (from && own && from->window() != own->window())
        return;
    if (FocusedItem >= 0 && !from)
        return;
    if (from) {
        int owner = -1;
        const TRVControl* embedded = EmbeddedControlOf(from);
        if (embedded) {
            // The focused item is asked first, which saves the search through the items when it
            // owns the control.
            if (FocusedItem >= 0 && FocusedItem < GetItemCount() && GetItem(FocusedItem)->OwnsControl(embedded))
                owner = FocusedItem;
            else
                owner = FindControlItemNo(embedded);
        }
        if (owner >= 0) {
            EraseAndClearFocus();
            FocusedItem = owner;
            // The item adjusts the focused document and item it is given (a table to its cell);
            // handing it this document would make the next step clear the table's own focus.
            TCustomRVData* data = FocusedRVData;
            int itemNo = FocusedItemNo;
            if (GetItem(owner)->AdjustFocusToControl(embedded, data, itemNo)) {
                FocusedRVData = dynamic_cast<TCustomRVFormattedData*>(data);
                FocusedItemNo = FocusedRVData ? itemNo : -1;
            }
            if (GetItem(owner)->GetBoolValueEx(6, GetRVStyle())) {
                FocusedRVData = this;
                FocusedItemNo = owner;
            }
            // Drawn for the adopted owner because EraseAndClearFocus below toggles again; without
            // this call that second toggle would leave a stray rectangle on the screen.
            ToggleFocusRect();
        }
    }
    // Taken after an embedded control's owner was adopted, so leaving such a control counts as
    // having had focus.
    const bool hadFocus = FocusedItem >= 0;
    EraseAndClearFocus();
    TCustomRVData* data = FocusedRVData;
    int itemNo = FocusedItemNo;
    const int next = FindNextFocusableItem(FocusedItem, !backward, data, itemNo);
    if (next < 0) {
        data = nullptr;
        itemNo = -1;
    }
    // Arriving from another window with nothing to focus here, the control itself becomes active
    // instead of passing the focus on.
    if (from && from != own && next < 0 && !hadFocus) {
        MakeActiveControl(own);
        return;
    }
    FocusedItem = next;
    FocusedRVData = dynamic_cast<TCustomRVFormattedData*>(data);
    FocusedItemNo = FocusedRVData ? itemNo : -1;
    if (FocusedItemNo != -1) {
        FocusedRVData->GetItem(FocusedItemNo)->Focusing();
        ToggleFocusRect();
        const int piece = FocusedRVData->ItemToFirstDrawItem(FocusedItemNo);
        if (piece >= 0) {
            const TRVDrawLineInfo* p = FocusedRVData->DrawItems.GetItem(piece);
            int ox = 0, oy = 0;
            FocusedRVData->GetOriginEx(ox, oy);
            ShowRectangle(RVClampCoord(static_cast<std::int64_t>(p->Left) + ox),
                RVClampCoord(static_cast<std::int64_t>(p->Top) + oy), p->Width, p->Height);
        }
        return;
    }
    FocusedItem = -1;
    // When no other window takes the focus, the search starts again with FocusedItem at -1, which
    // wraps it round within the document. The hadFocus condition stops the repeated call from
    // recursing further when nothing can take focus.
    if (!FocusNextWindow(backward) && hadFocus)
        DoTabNavigation(backward, own);
}

void TRVControlData::PaintBuffered()
{
    TCustomRVFormattedData* root = dynamic_cast<TCustomRVFormattedData*>(GetAbsoluteRootData());
    if ((StateFlags & rvstFormattingInProgress) || (root && (root->StateFlags & rvstPartialFormatting)))
        return;
    qv::Canvas* canvas = GetCanvas();
    if (!canvas)
        return;
    const qv::TRect r = canvas->GetClipBox();
    // Erased on the old picture, so that any part not covered by the copy is inverted twice and
    // ends unchanged, while the copied part gets it once, on fresh pixels.
    DrawFocusRect(*canvas);
    DrawDragDropCaretOn(*canvas, false);
    if (r.IsEmpty()) {
        DrawDragDropCaretOn(*canvas, false);
        DrawFocusRect(*canvas);
        return;
    }
    // The buffer only grows: every paint of a part of the view comes in a size of its own, and
    // a new image each time would be allocated, filled and freed whole. The part painted starts
    // white, as a new image does.
    if (m_paintBuffer.Width() < r.Width() || m_paintBuffer.Height() < r.Height())
        m_paintBuffer.SetSize(std::max(m_paintBuffer.Width(), r.Width()), std::max(m_paintBuffer.Height(), r.Height()));
    qv::Canvas& memory = m_paintBuffer.GetCanvas();
    std::string failure;
    bool failed = false;
    {
        // Restores the clip before the buffer is used again; otherwise a later, larger paint would
        // stay cut to this one's size.
        qv::CanvasStateSaver saver(memory);
        const qv::TRect painted {0, 0, r.Width(), r.Height()};
        memory.SelectClipRect(painted);
        memory.Brush().Color = qv::clWhite;
        memory.Brush().Style = qv::bsSolid;
        memory.FillRect(painted);
        PaintBackground(memory, r);
        AfterBackgroundPainted(memory);
        BeforeItemsPainted(memory);
        // Whatever fails while the items are painted, the control shows what was painted and why.
        try {
            PaintTo(memory, r, false, false, false, false, 0, 0);
        } catch (const std::exception& e) {
            failed = true;
            failure = e.what();
        } catch (...) {
            failed = true;
            failure = "unknown exception";
        }
        AfterItemsPainted(memory);
    }
    // The buffer's top-left corner holds the corner of r: for r from (100, 50) to (300, 150), the
    // part (0, 0) to (200, 100) is copied.
    canvas->CopyRect(r, m_paintBuffer, qv::TRect{0, 0, r.Width(), r.Height()});
    if (failed) {
        ReportCaughtException("painting: " + failure);
        qv::CanvasStateSaver saver(*canvas);
        // The clip is lifted so that the message at (0, 0) shows even when the part being painted
        // lies elsewhere.
        canvas->SelectClipRgn(nullptr);
        canvas->Font().Name = "Arial";
        canvas->Font().SetSize(10);
        canvas->Font().Color = qv::clRed;
        canvas->Font().Style = {};
        canvas->Font().Charset = qv::DEFAULT_CHARSET;
        canvas->Brush().Color = qv::clWhite;
        canvas->Brush().Style = qv::bsSolid;
        canvas->TextOut(0, 0, "Error:" + failure);
    }
    DrawDragDropCaretOn(*canvas, false);
    DrawFocusRect(*canvas);
}
