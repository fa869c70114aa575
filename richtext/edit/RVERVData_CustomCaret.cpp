// The custom caret of an editor: drawn by the application's handler on timer 3 over the control's
// picture, whose pixels under it are kept so that the next tick or a repaint puts them back.
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"

// Does nothing while the timer already runs, so repeated calls are harmless, but a new interval
// takes effect only after StopCustomCaretTimer.
void TRVEditRVData::StartCustomCaretTimer()
{
    if (!HasEditor())
        return;
    TCustomZozaRizaEdit& editor = Editor();
    if (FCustomCaretShown || editor.CustomCaretInterval <= 0 || !editor.HandleAllocated())
        return;
    editor.Timers().Set(RVCustomCaretTimer, static_cast<unsigned>(editor.CustomCaretInterval),
        [this] { DrawCustomCaret(); });
    // Records that the timer is set, not that a caret is on screen; FCustomCaretBack tells that.
    FCustomCaretShown = true;
}

// Ends the ticks only: a caret already drawn stays until EraseCustomCaret puts its pixels back.
void TRVEditRVData::StopCustomCaretTimer()
{
    if (!FCustomCaretShown || !HasEditor())
        return;
    Editor().Timers().Kill(RVCustomCaretTimer);
    FCustomCaretShown = false;
}

void TRVEditRVData::FreeCustomCaretBack() { FCustomCaretBack.reset(); }

void TRVEditRVData::EraseCustomCaret()
{
    if (!FCustomCaretBack || !HasEditor())
        return;
    TCustomZozaRizaEdit& editor = Editor();
    // Taken before the bitmap is freed, since its size comes from it: a 2 by 16 bitmap kept at
    // (10, 20) gives 10, 20, 12, 36.
    const qv::TRect rect{FCustomCaretBackPos.X, FCustomCaretBackPos.Y,
        FCustomCaretBackPos.X + FCustomCaretBack->Width(), FCustomCaretBackPos.Y + FCustomCaretBack->Height()};
    editor.GetCanvas().Draw(FCustomCaretBackPos.X, FCustomCaretBackPos.Y, *FCustomCaretBack);
    FreeCustomCaretBack();
    editor.ShowDrawnRect(rect);
}

void TRVEditRVData::DrawCustomCaret()
{
    // Comes before every check, so a tick that may not draw, as after focus is lost, still removes
    // the old caret.
    EraseCustomCaret();
    if (!HasEditor())
        return;
    TCustomZozaRizaEdit& editor = Editor();
    TRVEditRVData* root = dynamic_cast<TRVEditRVData*>(GetAbsoluteRootData());
    if (editor.GetInplaceEditor() || !editor.HasFocus() || FResizer || PartialSelectedItem
        || (root && root->FDropCaretInfo) || !editor.OnDrawCustomCaret || FCaretHeight == 0)
        return;
    TCustomZozaRizaEdit* sender = editor.GetRootEditor();
    if (!sender)
        return;
    try {
        qv::TRect rect = FCustomCaretRect;
        if (editor.OnMeasureCustomCaret)
            editor.OnMeasureCustomCaret(*sender, rect);
        if (rect.Width() <= 0 || rect.Height() <= 0)
            return;
        qv::Canvas& canvas = editor.GetCanvas();
        auto back = std::make_unique<qv::Bitmap>(rect.Width(), rect.Height());
        // Without the kept pixels the caret could not be removed again, so it is not drawn.
        if (!canvas.CopyToBitmap(rect, *back))
            return;
        // Stored before the handler runs: if it throws halfway, the next erase still restores
        // these pixels.
        FCustomCaretBack = std::move(back);
        FCustomCaretBackPos = qv::TPoint{rect.Left, rect.Top};
        editor.OnDrawCustomCaret(*sender, canvas, rect);
        editor.ShowDrawnRect(rect);
    } catch (const std::exception&) {
        // The caret is the application's drawing; its failure leaves the text as it was.
    }
}

void TRVEditRVData::AfterFormat()
{
    TZozaRizaRVData::AfterFormat();
    // Stopping first clears FCustomCaretShown; otherwise the start would return at once and keep
    // the old interval.
    StopCustomCaretTimer();
    StartCustomCaretTimer();
}
