// The part of a control's document that deals with the control as a window among others: the
// keyboard focus moving with Tab through hyperlinks and embedded controls and on to the next
// window, the dotted focus rectangle, Enter on the focused item, and painting through an
// off-screen bitmap.
#pragma once

#include "platform/Bitmap.h"
#include "richtext/layout/CRVFData.h"
#include "richtext/layout/RVScroll.h"

#include <string>

// A document bound to a window. The window questions of tab navigation are answered by a
// subclass from its control; here there is no window.
class TRVControlData : public TCustomRVFormattedData {
public:
    explicit TRVControlData(bool shareItems = false);

    // The item that shows the focus rectangle, in FocusedRVData; -1 none.
    int FocusedItemNo = -1;
    // The document (this one or a sub-document) that holds FocusedItemNo; nullptr none.
    TCustomRVFormattedData* FocusedRVData = nullptr;
    TRVTabNavigationType TabNavigation = rvtnTab;

    void ResetFormatting() override;
    void SetFocusedItem(int itemNo, TCustomRVFormattedData* rvData, int itemNoInData) override;
    void MouseUp(int button, int shift, int x, int y) override;
    void Deselect(TCustomRVItemInfo* except, bool raiseEvent) override;

    // The XOR dotted rectangle one pixel around every piece of the focused item (drawing it twice
    // erases it); nothing without a focused item or for kinds without one. Returns the client
    // rectangle it drew into (empty when nothing was drawn).
    qv::TRect DrawFocusRect(qv::Canvas& canvas);
    // Enter: the focused item runs (a hyperlink jumps).
    void ExecuteFocused();
    // Tab (forward) or Shift+Tab (backward) in the control, or the focus arriving from window
    // `from` (nullptr: from no window, or the control itself for a key).
    void DoTabNavigation(bool backward, QWidget* from);
    // Paints the clip box of the canvas through an off-screen bitmap: background, hooks, the
    // pieces; an exception while painting leaves what was painted and the message in red on
    // white at the top-left corner, after "Error:". The focus rectangle and the drop caret,
    // drawn by inverting, are erased before and drawn again after.
    virtual void PaintBuffered();

protected:
    virtual void AfterBackgroundPainted(qv::Canvas&) { }
    virtual void BeforeItemsPainted(qv::Canvas&) { }
    virtual void AfterItemsPainted(qv::Canvas&) { }

    // The window questions, answered by the control-bound document.
    virtual QWidget* OwnControl() { return nullptr; }
    // The embedded control a window stands for; nullptr when it is none of this document's.
    virtual const TRVControl* EmbeddedControlOf(QWidget*) { return nullptr; }
    // The focus goes to the next (previous) window in the form's tab order that is not inside
    // the own control; false when there is none.
    virtual bool FocusNextWindow(bool) { return false; }

private:
    void EraseAndClearFocus();
    // The focus rectangle drawn on the control's canvas at once.
    void ToggleFocusRect();
    qv::Bitmap m_paintBuffer;
};
