// The document of a viewer control: answers from the control, the root's font cache and
// animators, the scroll-unit rule.
#include "richtext/layout/RVRVData.h"

#include "platform/Actions.h"
#include "platform/Cursors.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"

#include "richtext/core/RVStyle.h"
#include "richtext/layout/RVAnimate.h"
#include "richtext/layout/RVPopup.h"
#include "richtext/layout/RVWidgetControl.h"
#include "richtext/layout/ZozaRiza.h"

#include "platform/QtConvert.h"

#include <QApplication>
#include <QCursor>
#include <QToolTip>

#include <algorithm>

// Keeps a plain pointer to the control, which answers most questions asked of this document. The
// control has to stay usable until the destructor is through, since that still calls it.
TZozaRizaRVData::TZozaRizaRVData(TCustomZozaRiza& control, bool shareItems)
    : TRVControlData(shareItems)
    , ZozaRiza(&control)
{
    RegisterBitmapAnimator();
    RegisterRVWidgetControls();
}

// The order matters: the button refers to an item, and the animation runs over the animators, so
// both stop before the items are cleared. Clear() called here is this class's own, so it also ends
// live spelling through the control.
TZozaRizaRVData::~TZozaRizaRVData()
{
    DestroySmartPopupButton();
    ZozaRiza->StopAnimation();
    if (Animators)
        Animators->Clear();
    // The items (and their animators) go before the list and the cache they refer to.
    Clear();
    Animators.reset();
    FontCache.reset();
}

// The root flag is read from the control's DocFlags, because GetFlags answers from there. Methods
// that branch on it leave a non-root document to TRVControlData.
bool TZozaRizaRVData::IsRoot() { return GetFlags() & rvflRoot; }

// --- answered from the control ---------------------------------------------------------------------

bool TZozaRizaRVData::GetWordWrap() { return IsRoot() ? ZozaRiza->WordWrap : TRVControlData::GetWordWrap(); }
// The options, warnings, read modes and flags below have no copy here. A setter changes the
// control's own field, so the control and its document cannot disagree.
TRVOptions TZozaRizaRVData::GetOptions() { return ZozaRiza->Options; }
void TZozaRizaRVData::SetOptions(TRVOptions value) { ZozaRiza->Options = value; }
TRVFOptions TZozaRizaRVData::GetRVFOptions() { return ZozaRiza->RVFOptions; }
void TZozaRizaRVData::SetRVFOptions(TRVFOptions value) { ZozaRiza->RVFOptions = value; }
TRVRTFOptions TZozaRizaRVData::GetRTFOptions() { return ZozaRiza->RTFOptions; }
void TZozaRizaRVData::SetRTFOptions(TRVRTFOptions value) { ZozaRiza->RTFOptions = value; }
TRVFWarnings TZozaRizaRVData::GetRVFLoadWarnings() { return ZozaRiza->RVFWarnings; }
void TZozaRizaRVData::SetRVFLoadWarnings(TRVFWarnings value) { ZozaRiza->RVFWarnings = value; }
TRVFReaderStyleMode TZozaRizaRVData::GetRVFTextStylesReadMode() { return ZozaRiza->RVFTextStylesReadMode; }
TRVFReaderStyleMode TZozaRizaRVData::GetRVFParaStylesReadMode() { return ZozaRiza->RVFParaStylesReadMode; }
TRVFlags TZozaRizaRVData::GetFlags() { return ZozaRiza->DocFlags; }
void TZozaRizaRVData::SetFlags(TRVFlags value) { ZozaRiza->DocFlags = value; }
int TZozaRizaRVData::GetMaxLength() { return IsRoot() ? ZozaRiza->MaxLength : TRVControlData::GetMaxLength(); }
TRVStyle* TZozaRizaRVData::GetRVStyle() { return ZozaRiza->GetStyle(); }
TRVPaletteAction TZozaRizaRVData::GetDoInPaletteMode() { return ZozaRiza->GetDoInPaletteMode(); }
TRVBiDiMode TZozaRizaRVData::GetBiDiMode() { return ZozaRiza->GetBiDiMode(); }

// The control's own color wins; clNone there means "take the style's". Without a style the result
// is clNone, so callers must expect it.
qv::TColor TZozaRizaRVData::GetColor()
{
    if (ZozaRiza->GetColor() != qv::clNone)
        return ZozaRiza->GetColor();
    TRVStyle* style = GetRVStyle();
    return style ? style->Color : qv::clNone;
}

qv::Canvas* TZozaRizaRVData::GetFormatCanvasEx(qv::Canvas* canvas) { return ZozaRiza->GetFormatCanvas(canvas); }

// How far a document shorter than the window is moved down for the vertical alignment. With a
// client height of 500 and a document height of 300, centering gives 100 and bottom alignment 200.
// A document 800 high would give a negative shift, which becomes 0, so long documents start at the
// top.
int TZozaRizaRVData::GetVShift()
{
    std::int64_t shift = 0;
    switch (ZozaRiza->VAlign) {
    case tlCenter: shift = (static_cast<std::int64_t>(ZozaRiza->ClientHeight()) - DocumentHeight) / 2; break;
    case tlBottom: shift = static_cast<std::int64_t>(ZozaRiza->ClientHeight()) - DocumentHeight; break;
    case tlTop: break;
    }
    return static_cast<int>(std::max<std::int64_t>(shift, 0));
}

void TZozaRizaRVData::GetOrigin(int& x, int& y)
{
    x = 0;
    y = GetVShift();
}

void TZozaRizaRVData::GetOriginEx(int& x, int& y) { GetOrigin(x, y); }

int TZozaRizaRVData::GetAreaWidth() { return ZozaRiza->AreaWidth(); }
int TZozaRizaRVData::GetAreaHeight() { return ZozaRiza->AreaHeight(); }
int TZozaRizaRVData::GetLeftMargin() { return ZozaRiza->LeftMargin; }
int TZozaRizaRVData::GetRightMargin() { return ZozaRiza->RightMargin; }
int TZozaRizaRVData::GetTopMargin() { return ZozaRiza->TopMargin; }
int TZozaRizaRVData::GetBottomMargin() { return ZozaRiza->BottomMargin; }
int TZozaRizaRVData::GetMinTextWidth() { return ZozaRiza->MinTextWidth; }
int TZozaRizaRVData::GetMaxTextWidth() { return ZozaRiza->MaxTextWidth; }
int TZozaRizaRVData::GetWidth() { return ZozaRiza->ClientWidth(); }
int TZozaRizaRVData::GetHeight() { return ZozaRiza->ClientHeight(); }

// The vertical range is handed over in scroll units, rounded up so that the last partial unit can
// still be reached: height 95 with step 10 gives (95 + 9) / 10 = 10 units. The step is taken as at
// least 1 to keep the division valid.
void TZozaRizaRVData::SetDocumentAreaSize(int width, int height, bool updateH)
{
    const std::int64_t step = std::max(1, ZozaRiza->GetVSmallStep());
    const std::int64_t units = (std::max(height, 0) + step - 1) / step;
    ZozaRiza->UpdateScrollBars(width, static_cast<int>(units), updateH, true);
}

// Keeps the number of scroll units within RVMaxScrollUnits by making each unit larger for very
// long documents, and goes back to a step of 10 once the document fits with it.
void TZozaRizaRVData::AdjustVScrollUnits()
{
    const std::int64_t height = std::max(DocumentHeight, 0);
    const int step = ZozaRiza->GetVSmallStep();
    if (ZozaRiza->GetVScrollVisible() && height / std::max(step, 1) > RVMaxScrollUnits) {
        // At this point height exceeds RVMaxScrollUnits, so wanted is at least 1 and can divide.
        // The division rounds down, which may leave too many units, hence the correction. If the
        // limit were 30000, a height of 1000000 would give 33, still 30303 units, so the step
        // becomes 34 with 29411 units.
        std::int64_t wanted = height / RVMaxScrollUnits;
        if (height / wanted > RVMaxScrollUnits)
            ++wanted;
        // The step is an int, so the 64-bit result is capped before the cast.
        ZozaRiza->SetVSmallStep(static_cast<int>(std::min<std::int64_t>(wanted, INT32_MAX)));
    } else if (step > 10 && height / 10 <= RVMaxScrollUnits) {
        ZozaRiza->SetVSmallStep(10);
    }
}

int TZozaRizaRVData::GetHOffs() { return ZozaRiza->HPos(); }

// The scroll position counts units, so it is multiplied by the step, in 64 bits because the
// product may not fit an int. The alignment shift is taken off: an unscrolled document moved down
// by 100 has the offset -100.
int TZozaRizaRVData::GetVOffs()
{
    const std::int64_t offs = static_cast<std::int64_t>(ZozaRiza->VPos()) * ZozaRiza->GetVSmallStep() - GetVShift();
    return RVClampCoord(offs);
}

// y is in pixels and is rounded down to a whole unit: y = 57 with step 10 sets position 5, that is
// pixel 50, so the wanted line may end up a little below the top edge. Nothing happens while
// scrolling is suppressed.
void TZozaRizaRVData::ScrollTo(int y, bool redraw)
{
    if (StateFlags & rvstScrollingSuppressed)
        return;
    ZozaRiza->SetVPos(y / std::max(1, ZozaRiza->GetVSmallStep()), redraw);
}

void TZozaRizaRVData::HScrollTo(int x)
{
    if (StateFlags & rvstScrollingSuppressed)
        return;
    ZozaRiza->SetHPos(x);
}

int TZozaRizaRVData::GetVSmallStep() { return ZozaRiza->GetVSmallStep(); }
TRVBackground* TZozaRizaRVData::GetBackground() { return &ZozaRiza->Background(); }
qv::Canvas* TZozaRizaRVData::GetCanvas() { return &ZozaRiza->GetCanvas(); }
// Embedded controls take this widget (its viewport) as their parent.
void* TZozaRizaRVData::GetParentControl() { return static_cast<QWidget*>(ZozaRiza); }
std::string TZozaRizaRVData::GetDelimiters() { return ZozaRiza->Delimiters; }
std::string TZozaRizaRVData::GetNoteText() { return IsRoot() ? ZozaRiza->NoteText : TRVControlData::GetNoteText(); }
TRVRTFReaderProperties* TZozaRizaRVData::GetRTFReadProperties() { return &ZozaRiza->RTFReadProperties(); }

// Without allowCreate the existence is asked first, so a mere query returns nullptr and does not
// reach DocParameters(). Callers that pass false have to check the result.
TRVDocParameters* TZozaRizaRVData::GetDocParameters(bool allowCreate)
{
    if (!allowCreate && !ZozaRiza->HasDocParameters())
        return nullptr;
    return &ZozaRiza->DocParameters();
}

// A page set in the control for RTF goes before the document's own parameters. These are only
// looked up, not created, so the result may be nullptr.
const TRVDocParameters* TZozaRizaRVData::GetRTFPage()
{
    if (const TRVDocParameters* page = ZozaRiza->RTFPage())
        return page;
    return GetDocParameters(false);
}

qv::TStringList* TZozaRizaRVData::GetDocProperties() { return IsRoot() ? &ZozaRiza->DocProperties() : nullptr; }
std::unique_ptr<TRVGraphic> TZozaRizaRVData::ImportPicture(const std::string& location, int width, int height,
    bool& invalid)
{
    // The base class does the import unless this is the root and the control has a handler.
    if (!IsRoot() || !ZozaRiza->OnImportPicture)
        return TRVControlData::ImportPicture(location, width, height, invalid);
    std::unique_ptr<TRVGraphic> graphic;
    // The handler has no parameter for refusing a picture, so it reports through this field of the
    // control. The field is reset before the call, or a refusal from an earlier picture would
    // count for this one too.
    ZozaRiza->ImportedPictureInvalid = false;
    ZozaRiza->OnImportPicture(*ZozaRiza, location, width, height, graphic);
    invalid = ZozaRiza->ImportedPictureInvalid;
    return graphic;
}
TCustomRVData* TZozaRizaRVData::GetActiveSubRVData() { return ZozaRiza->GetActiveSubRVData(); }
TCustomRVItemInfo* TZozaRizaRVData::GetActiveSubRVDataItem() { return ZozaRiza->GetActiveSubRVDataItem(); }

void TZozaRizaRVData::AssignActiveSubRVData(TCustomRVData* rvData, TCustomRVItemInfo* item)
{
    ZozaRiza->AssignActiveSubRVData(rvData, item);
}

void TZozaRizaRVData::StoreActiveSubRVData(TCustomRVData* rvData) { ZozaRiza->StoreActiveSubRVData(rvData); }

// Both sides are told: the base class for this document's part, then the control, which holds the
// active sub-document.
void TZozaRizaRVData::UnassignActiveSubRVData(TCustomRVData* rvData)
{
    TRVControlData::UnassignActiveSubRVData(rvData);
    ZozaRiza->UnassignActiveSubRVData(rvData);
}

// An in-place editor that is itself a viewer has its own document, whose style numbers must follow
// the deletion too. The call goes to that document's same method, so an editor nested inside it is
// reached as well. The cast gives null for no editor or another kind of widget.
void TZozaRizaRVData::AfterDeleteStyles(TRVDeleteUnusedStylesData& data)
{
    TRVControlData::AfterDeleteStyles(data);
    if (auto* editor = dynamic_cast<TCustomZozaRiza*>(ZozaRiza->GetInplaceEditor()))
        editor->RVData().AfterDeleteStyles(data);
}

void TZozaRizaRVData::DestroyInplaceEditor() { ZozaRiza->DestroyInplaceEditor(); }

// Converted to QWidget* before it becomes void*, because a void* may only be cast back to the type
// it came from. Whoever reads it has to cast to QWidget*.
void* TZozaRizaRVData::GetInplaceEditor() { return static_cast<QWidget*>(ZozaRiza->GetInplaceEditor()); }

void TZozaRizaRVData::Clear()
{
    // The live-spelling worker reads the items: it ends before they go.
    ZozaRiza->StopLiveSpelling();
    // Only the on-format mode stops here; in the other modes this method leaves the animation as
    // it is.
    if (ZozaRiza->GetAnimationMode() == rvaniOnFormat)
        ZozaRiza->StopAnimation();
    // The button remembers an item and its number, and both lose their meaning with the items.
    DestroySmartPopupButton();
    TRVControlData::Clear();
}

// --- the smart pop-up button ----------------------------------------------------------------------------

void TZozaRizaRVData::DestroySmartPopupButton() { delete SmartPopupButton.data(); }

// Places the button at the chosen corner of the last drawn piece of its item, within the
// scrollable area. A button whose document, item or drawn piece cannot be found is destroyed, so
// callers must not hold on to its pointer across this call.
void TZozaRizaRVData::PlaceSmartPopupButton()
{
    TRVSmartPopupButton* button = SmartPopupButton;
    if (!button)
        return;
    TCustomRVFormattedData* document = button->RVData;
    int drawItemNo = -1;
    if (document && button->ItemNo >= 0 && button->ItemNo < document->GetItemCount())
        document->ItemToLastDrawItem(button->ItemNo, drawItemNo);
    // drawItemNo stays -1 when there is no document or the item number is out of range, so the
    // first test also guards the use of document in the second.
    if (drawItemNo < 0 || drawItemNo >= document->DrawItems.Count()) {
        DestroySmartPopupButton();
        return;
    }
    const TRVDrawLineInfo* piece = document->DrawItems.GetItem(drawItemNo);
    int originX = 0, originY = 0;
    // The piece's position is relative to its own document, so the document's origin is added. The
    // sums are 64-bit, as are the corner and limit calculations that follow.
    document->GetOriginEx(originX, originY);
    std::int64_t x = static_cast<std::int64_t>(piece->Left) + originX;
    std::int64_t y = static_cast<std::int64_t>(piece->Top) + originY;
    const int buttonWidth = button->width();
    const int buttonHeight = button->height();
    // The button touches the item by a corner and does not cover it. For a piece at 100, 200 sized
    // 50 x 20 and a button of 16 x 16, top left gives 84, 184 and bottom right gives 150, 220.
    switch (ZozaRiza->SmartPopupProperties().Position) {
    case rvsppTopLeft:
        y -= buttonHeight;
        x -= buttonWidth;
        break;
    case rvsppTopRight:
        y -= buttonHeight;
        x += piece->Width;
        break;
    case rvsppBottomRight:
        y += piece->Height;
        x += piece->Width;
        break;
    case rvsppBottomLeft:
        y += piece->Height;
        x -= buttonWidth;
        break;
    }
    const std::int64_t step = ZozaRiza->GetVSmallStep();
    const std::int64_t areaWidth = std::max(ZozaRiza->AreaWidth(), ZozaRiza->ClientWidth());
    // AreaHeight counts scroll units and is turned into pixels here, while AreaWidth is used as it
    // is. The window's size is the least area, so a short document still lets the button stand
    // anywhere in the window.
    const std::int64_t areaHeight = std::max<std::int64_t>(ZozaRiza->AreaHeight() * step, ZozaRiza->ClientHeight());
    if (x + buttonWidth > areaWidth)
        x = areaWidth - buttonWidth;
    if (y + buttonHeight > areaHeight)
        y = areaHeight - buttonHeight;
    // Only x is moved directly. The vertical place, less the scroll offset, goes into the child's
    // tag as a 64-bit value, and the widget keeps its present y in this call.
    button->move(RVClampCoord(x - ZozaRiza->HPos()), button->y());
    TRVScroller::SetChildTag(*button, y - static_cast<std::int64_t>(ZozaRiza->VPos()) * step);
}

// Called with the document whose controls were placed; other documents than the button's are
// ignored.
void TZozaRizaRVData::ControlsPlaced(TCustomRVFormattedData* rvData)
{
    TRVSmartPopupButton* button = SmartPopupButton;
    if (!button || !rvData || rvData != button->RVData)
        return;
    // The item may have moved in its document.
    if (button->ItemNo < 0 || button->ItemNo >= rvData->GetItemCount() || rvData->GetItem(button->ItemNo) != button->Item)
        button->ItemNo = button->Item ? rvData->GetItemNo(button->Item) : -1;
    PlaceSmartPopupButton();
}

// --- font cache --------------------------------------------------------------------------------------------

void TZozaRizaRVData::CreateFontCache(qv::Canvas& canvas)
{
    // The old cache goes even when there is no style to build a new one from; GetFontCache then
    // falls back to the base class.
    FontCache.reset();
    TRVStyle* style = GetRVStyle();
    if (!style)
        return;
    const bool custom = GetFlags() & rvflCanUseCustomPPI;
    // The fast cache needs both the option and an NT platform; in every other case the
    // low-resource one is made.
    if ((GetOptions() & rvoFastFormatting) && IsNTPlatform)
        FontCache = std::make_unique<TRVFontInfoCacheFast>(this, custom, GetCanvas(), canvas, *style);
    else
        FontCache = std::make_unique<TRVFontInfoCacheLowResource>(this, custom, GetCanvas(), canvas, *style);
}

// While the shared cache exists it serves all callers, and the canvas passed in plays no part. The
// pointer returned is still owned by this document.
TRVFontInfoCache* TZozaRizaRVData::GetFontCache(qv::Canvas& canvas, TCustomRVFormattedData* rvData)
{
    if (FontCache)
        return FontCache.get();
    return TRVControlData::GetFontCache(canvas, rvData);
}

// The comparison tells the shared cache from one the base class handed out. The shared one is
// freed through its owner, and the caller's pointer is cleared so that it cannot be used or
// released again.
void TZozaRizaRVData::ReleaseFontCache(TRVFontInfoCache*& cache)
{
    if (cache && cache == FontCache.get()) {
        FontCache.reset();
        cache = nullptr;
        return;
    }
    TRVControlData::ReleaseFontCache(cache);
}

// --- animations ------------------------------------------------------------------------------------------------

bool TZozaRizaRVData::AnimationAllowed()
{
    if (!IsRoot())
        return TRVControlData::AnimationAllowed();
    return ZozaRiza->GetAnimationMode() != rvaniDisabled;
}

bool TZozaRizaRVData::AddAnimator(TRVAnimator& animator)
{
    if (!IsRoot())
        return TRVControlData::AddAnimator(animator);
    // The list is made with the first animator, so Animators may be null and the other methods
    // test it.
    if (!Animators)
        Animators = std::make_unique<TRVAnimatorList>();
    if (!Animators->Add(animator))
        return false;
    // An animator that joins while animations already run makes the control start the animation
    // again; before that, adding one starts nothing.
    if (AnimationsRunning)
        ZozaRiza->StartAnimation();
    return true;
}

void TZozaRizaRVData::ResetAnimators()
{
    if (!IsRoot()) {
        TRVControlData::ResetAnimators();
        return;
    }
    if (!Animators)
        return;
    // All animators are reset before the intervals are read, because a reset may change an
    // interval.
    for (TRVAnimator* a = Animators->First(); a; a = TRVAnimatorList::Next(*a))
        a->Reset();
    // The shortest interval becomes the list's: 100, 40 and 250 give 40. An empty list gets
    // INT_MAX.
    int smallest = INT_MAX;
    for (TRVAnimator* a = Animators->First(); a; a = TRVAnimatorList::Next(*a))
        smallest = std::min(smallest, a->Interval);
    Animators->MinInterval = smallest;
}

// --- repaint requests and events ---------------------------------------------------------------------------------

void TZozaRizaRVData::InvalidateParentControl() { ZozaRiza->Invalidate(); }

void TZozaRizaRVData::RefreshParentControl()
{
    ZozaRiza->Invalidate();
    ZozaRiza->Update();
}

// The handler is told after the control, and gets the address of the caller's rectangle, which is
// only good during the call.
void TZozaRizaRVData::InvalidateParentControlRect(const qv::TRect& rect)
{
    ZozaRiza->InvalidateRect(rect);
    if (NotifyHandler)
        NotifyHandler(*ZozaRiza, 0, &rect);
}

void TZozaRizaRVData::UpdateParentControl() { ZozaRiza->Update(); }
void TZozaRizaRVData::CanvasDrawn(const qv::TRect& rect) { ZozaRiza->ShowDrawnRect(rect); }
bool TZozaRizaRVData::IsControlDestroying() { return ZozaRiza->IsDestroying(); }
bool TZozaRizaRVData::IsControlFocused() { return AnyInChainFocused(ZozaRiza); }
// This switches the viewport's repainting off, so each call needs its EnableControlAlign. Qt keeps
// a flag here and not a count: with nested pairs the first enabling call already turns repainting
// on.
void TZozaRizaRVData::DisableControlAlign() { ZozaRiza->viewport()->setUpdatesEnabled(false); }
void TZozaRizaRVData::EnableControlAlign() { ZozaRiza->viewport()->setUpdatesEnabled(true); }

void TZozaRizaRVData::DoSelect()
{
    // Commands enabled by the selection follow it also when the program moved it.
    qv::RequestActionUpdate();
    // The event is left out while the control is being destroyed or has no window handle yet, when
    // a handler could not use it properly. The action update above is requested in either case.
    if (ZozaRiza->OnSelect && !ZozaRiza->IsDestroying() && ZozaRiza->HandleAllocated())
        ZozaRiza->OnSelect(*ZozaRiza);
}

void TZozaRizaRVData::DoRVMouseMove(int id)
{
    if (ZozaRiza->OnRVMouseMove)
        ZozaRiza->OnRVMouseMove(*ZozaRiza, id);
}

void TZozaRizaRVData::FireJump(int id)
{
    if (ZozaRiza->OnJump)
        ZozaRiza->OnJump(*ZozaRiza, id);
}

bool TZozaRizaRVData::CanPostDragStart() { return IsRoot(); }

// True only means that the start has been queued; whether a drag begins is decided when the queued
// call runs.
bool TZozaRizaRVData::PostDragStart(int x, int y)
{
    if (!IsRoot())
        return false;
    // The drag starts from the message loop, after the mouse event has been handled; a release
    // that came first (the drag-starting state is gone then) made the press a click.
    qv::PostCall(ZozaRiza, [this, x, y] {
        if (!(StateFlags & rvstDragStarting))
            return;
        // The queued call runs from Qt's event loop, which exceptions must not pass through, so an
        // error is shown here.
        try {
            StartDragging(ZozaRiza, x, y);
        } catch (const std::exception& error) {
            qv::ShowErrorMessage(error.what());
        }
    });
    return true;
}

bool TZozaRizaRVData::HasOnCopy() { return static_cast<bool>(ZozaRiza->OnCopy); }

void TZozaRizaRVData::DoCopy()
{
    if (ZozaRiza->OnCopy)
        ZozaRiza->OnCopy(*ZozaRiza);
}

int TZozaRizaRVData::GetFirstJumpNo() { return FirstJumpNo; }
bool TZozaRizaRVData::HasOnJump() { return static_cast<bool>(ZozaRiza->OnJump); }
bool TZozaRizaRVData::HasOnRVDblClick() { return static_cast<bool>(ZozaRiza->OnRVDblClick); }
bool TZozaRizaRVData::HasOnRVMouseDown() { return static_cast<bool>(ZozaRiza->OnRVMouseDown); }
bool TZozaRizaRVData::HasOnRVMouseUp() { return static_cast<bool>(ZozaRiza->OnRVMouseUp); }

void TZozaRizaRVData::DoRVDblClick(const std::string& word, int styleNo)
{
    if (ZozaRiza->OnRVDblClick)
        ZozaRiza->OnRVDblClick(*ZozaRiza, word, styleNo);
}

bool TZozaRizaRVData::HasOnRVRightClick() { return static_cast<bool>(ZozaRiza->OnRVRightClick); }

void TZozaRizaRVData::DoRVRightClick(const std::string& word, int styleNo, int screenX, int screenY)
{
    if (ZozaRiza->OnRVRightClick)
        ZozaRiza->OnRVRightClick(*ZozaRiza, word, styleNo, screenX, screenY);
}

// Client coordinates are those of the viewport, not of the control, whose frame would shift the
// result.
qv::TPoint TZozaRizaRVData::ClientToScreen(qv::TPoint point)
{
    return qv::FromQPoint(ZozaRiza->viewport()->mapToGlobal(qv::ToQPoint(point)));
}

void TZozaRizaRVData::DoRVMouseDown(int button, int shift, int itemNo, int x, int y)
{
    if (ZozaRiza->OnRVMouseDown)
        ZozaRiza->OnRVMouseDown(*ZozaRiza, button, shift, itemNo, x, y);
}

void TZozaRizaRVData::DoRVMouseUp(int button, int shift, int itemNo, int x, int y)
{
    if (ZozaRiza->OnRVMouseUp)
        ZozaRiza->OnRVMouseUp(*ZozaRiza, button, shift, itemNo, x, y);
}

TCursor TZozaRizaRVData::GetNormalCursor() { return ZozaRiza->Cursor; }

void TZozaRizaRVData::SetDocumentCursor(TCursor cursor)
{
    DocumentCursor = cursor;
    // Hyperlink cursors show a hand; program cursors (a table's row and column arrows) come from
    // the screen's cursor table; standard cursors have their Qt shapes.
    ZozaRiza->viewport()->setCursor(cursor == crJump ? QCursor(Qt::PointingHandCursor) : qv::ScreenCursor(cursor));
}

bool TZozaRizaRVData::HasOnCheckpointVisible() { return static_cast<bool>(ZozaRiza->OnCheckpointVisible); }
TCPEventKind TZozaRizaRVData::GetCPEventKind() { return ZozaRiza->CPEventKind; }

void TZozaRizaRVData::DoCheckpointVisible(TRVCPInfo* checkpoint)
{
    if (ZozaRiza->OnCheckpointVisible)
        ZozaRiza->OnCheckpointVisible(*ZozaRiza, checkpoint);
}

void TZozaRizaRVData::DoProgress(int operation, int stage, int percent)
{
    if (ZozaRiza->OnProgress)
        ZozaRiza->OnProgress(*ZozaRiza, operation, stage, percent);
}

bool TZozaRizaRVData::IsProgressAssigned() { return static_cast<bool>(ZozaRiza->OnProgress); }

// The hint is stored in the control first, so it is up to date whichever way it is shown. A
// HintHandler replaces the tool tip altogether.
void TZozaRizaRVData::ShowItemHint(const std::string& hint)
{
    if (!IsRoot()) {
        TRVControlData::ShowItemHint(hint);
        return;
    }
    // Kept for the comparison below: the same text again does not call showText, which would move
    // the tip to the mouse each time.
    const std::string old = ZozaRiza->Hint;
    ZozaRiza->Hint = hint;
    if (HintHandler) {
        HintHandler(hint);
        return;
    }
    if (hint.empty())
        QToolTip::hideText();
    else if (hint != old)
        QToolTip::showText(QCursor::pos(), qv::AnsiToQString(hint), ZozaRiza);
}

QWidget* TZozaRizaRVData::OwnControl() { return ZozaRiza; }

namespace {

// The control item of a document or of its sub-documents (table cells) whose widget is (or
// holds) the window; nullptr when none.
const TRVControl* FindEmbeddedControl(TCustomRVData& document, QWidget* window, int depth)
{
    for (int i = 0; i < document.GetItemCount(); ++i) {
        TCustomRVItemInfo* item = document.GetItem(i);
        if (auto* holder = dynamic_cast<TRVControlItemInfo*>(item)) {
            // An item may hold a control that is not a widget one; it then has no widget and the
            // search goes on.
            auto* control = dynamic_cast<TRVWidgetControl*>(holder->Control.get());
            QWidget* widget = control ? control->Widget() : nullptr;
            // The window may be an inner part of the control, such as the line edit of a combo
            // box. isAncestorOf is false for the widget itself, so equality is tested separately.
            if (widget && (widget == window || widget->isAncestorOf(window)))
                return control;
            continue;
        }
        // Text has no sub-documents, and the depth limit bounds the recursion. The top document
        // has depth 0; a document at depth RVMaxNestingDepth still has its own controls checked,
        // but its tables are not entered.
        if (item->IsText() || depth >= RVMaxNestingDepth)
            continue;
        // The same store is passed to the first and the following calls for one item, so the walk
        // through its sub-documents can go on; each item gets a new one.
        std::unique_ptr<TRVStoreSubRVData> store;
        for (TCustomRVData* sub = item->GetSubRVData(store, rvdFirst); sub; sub = item->GetSubRVData(store, rvdNext))
            if (const TRVControl* found = FindEmbeddedControl(*sub, window, depth + 1))
                return found;
    }
    return nullptr;
}

}

const TRVControl* TZozaRizaRVData::EmbeddedControlOf(QWidget* window)
{
    return window ? FindEmbeddedControl(*this, window, 0) : nullptr;
}

// Moves the focus out of the control, to the next or previous widget that Tab could reach in the
// same window. False means there was none and the focus has not moved.
bool TZozaRizaRVData::FocusNextWindow(bool backward)
{
    QWidget* own = ZozaRiza;
    QWidget* next = own;
    // The focus chain is cyclic; one round at most.
    for (int guard = 0; guard < 100000; ++guard) {
        next = backward ? next->previousInFocusChain() : next->nextInFocusChain();
        if (!next || next == own)
            return false;
        // Widgets inside this control are passed over, since the focus is meant to leave it. In
        // the order viewer, embedded button, edit box, going forward skips the button and focuses
        // the edit box. Disabled or hidden widgets, those without Tab focus and those of other
        // windows are skipped as well.
        if (own->isAncestorOf(next) || !(next->focusPolicy() & Qt::TabFocus) || !next->isEnabled()
            || !next->isVisibleTo(own->window()) || next->window() != own->window())
            continue;
        // The reason tells the receiver the direction, by which Qt widgets can choose what to
        // select or focus inside them.
        next->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
    return false;
}

void TZozaRizaRVData::ReadHyperlink(const std::string& target, const std::string& extra, const std::string& itemText,
    TRVTag& tag, int& styleNo, TRVLoadFormat format)
{
    // A linked bullet or picture becomes its hot counterpart first, so the handler sees the final
    // kind and may still change it through the reference.
    if (styleNo == rvsBullet)
        styleNo = rvsHotspot;
    else if (styleNo == rvsPicture)
        styleNo = rvsHotPicture;
    if (ZozaRiza->OnReadHyperlink) {
        // itemText is const, so the handler works on a local copy of it.
        std::string itemName = itemText;
        ZozaRiza->OnReadHyperlink(*ZozaRiza, target, extra, format, styleNo, tag, itemName);
    }
}

void TZozaRizaRVData::WriteHyperlink(int id, TCustomRVData* rvData, int itemNo, TRVSaveFormat format,
    std::string& target, std::string& extras)
{
    // The hint as the extra code and the document's own target; a cell editor's document hands
    // the question to the document at the top.
    TRVControlData::WriteHyperlink(id, rvData, itemNo, format, target, extras);
    // Only the topmost document asks the events, so one link is not asked about twice.
    if (GetAbsoluteRootData() != this)
        return;
    // OnWriteHyperlink goes before OnURLNeeded, and only one of them is called. The target is
    // cleared first, so a handler that leaves it alone writes an empty target, not the default
    // one. The extras keep the base class's value unless OnWriteHyperlink changes them.
    if (ZozaRiza->OnWriteHyperlink) {
        target.clear();
        ZozaRiza->OnWriteHyperlink(*ZozaRiza, id, rvData, itemNo, format, target, extras);
    } else if (ZozaRiza->OnURLNeeded) {
        target.clear();
        ZozaRiza->OnURLNeeded(*ZozaRiza, id, target);
    }
}

// --- the control's export and reading events --------------------------------------------------------------

bool TZozaRizaRVData::SaveItemToFile(const std::string& path, TCustomRVData* rvData, int itemNo,
    TRVSaveFormat format, bool unicode, std::string& text)
{
    // True means that the handler did the saving: it has to clear doDefault for that. A handler
    // that leaves the flag set gets the default saving, as does a control without a handler.
    if (!ZozaRiza->OnSaveItemToFile)
        return false;
    bool doDefault = true;
    ZozaRiza->OnSaveItemToFile(*ZozaRiza, path, rvData, itemNo, format, unicode, text, doDefault);
    return !doDefault;
}

bool TZozaRizaRVData::SaveComponentToFile(const std::string& path, TRVControl* control, TRVSaveFormat format,
    std::string& text)
{
    // The result depends on the text being filled, so text left from an earlier item must go first
    // or it would count as an answer.
    text.clear();
    if (ZozaRiza->OnSaveComponentToFile)
        ZozaRiza->OnSaveComponentToFile(*ZozaRiza, path, control, format, text);
    return !text.empty();
}

void TZozaRizaRVData::DoItemAction(TRVItemAction action, TCustomRVItemInfo* item, std::string& text,
    TCustomRVData* rvData)
{
    if (ZozaRiza->OnItemAction)
        ZozaRiza->OnItemAction(*ZozaRiza, action, item, text, rvData);
}

// Only the root document reports control actions.
void TZozaRizaRVData::ControlAction(TRVControlAction action, int itemNo, TCustomRVItemInfo* item)
{
    if (IsRoot() && ZozaRiza->OnControlAction)
        ZozaRiza->OnControlAction(*ZozaRiza, action, itemNo, item);
}

void TZozaRizaRVData::GetItemHint(TCustomRVData* rvData, int itemNo, std::string& hint)
{
    // The incoming hint is the last resort. The item's own hint comes first, the handler may
    // replace it, and only an empty outcome brings the incoming text back: with "Page 2" passed
    // in, an item without a hint and no handler, the result is "Page 2".
    const std::string defaultText = hint;
    // An item number out of range gives an empty hint instead of an invalid access; the handler is
    // still asked.
    hint = rvData && itemNo >= 0 && itemNo < rvData->GetItemCount() ? rvData->GetItem(itemNo)->Hint : std::string();
    if (ZozaRiza->OnItemHint)
        ZozaRiza->OnItemHint(*ZozaRiza, rvData, itemNo, hint);
    if (hint.empty())
        hint = defaultText;
}

// The handler fills the pointer and the caller becomes the owner. Without a handler, or when it
// supplies nothing, the result is null; RVFControlNeeded works the same way.
std::unique_ptr<TRVGraphic> TZozaRizaRVData::RVFPictureNeeded(const std::string& name, const TRVTag& tag)
{
    std::unique_ptr<TRVGraphic> graphic;
    if (ZozaRiza->OnRVFPictureNeeded)
        ZozaRiza->OnRVFPictureNeeded(*ZozaRiza, name, tag, graphic);
    return graphic;
}

std::unique_ptr<TRVControl> TZozaRizaRVData::RVFControlNeeded(const std::string& name, const TRVTag& tag)
{
    std::unique_ptr<TRVControl> control;
    if (ZozaRiza->OnRVFControlNeeded)
        ZozaRiza->OnRVFControlNeeded(*ZozaRiza, name, tag, control);
    return control;
}

// Unlike the two methods above this returns a plain pointer, so no ownership is handed over by its
// type. It is nullptr when nobody supplies a list.
TCustomImageList* TZozaRizaRVData::RVFImageListNeeded(int imageListTag)
{
    TCustomImageList* imageList = nullptr;
    if (ZozaRiza->OnRVFImageListNeeded)
        ZozaRiza->OnRVFImageListNeeded(*ZozaRiza, imageListTag, imageList);
    return imageList;
}

bool TZozaRizaRVData::HTMLSaveImage(TCustomRVData* rvData, int itemNo, const std::string& path,
    qv::TColor backColor, std::string& location)
{
    if (!ZozaRiza->OnHTMLSaveImage)
        return false;
    // As in SaveItemToFile, the handler claims the image by clearing the flag, and location then
    // carries its answer.
    bool doDefault = true;
    ZozaRiza->OnHTMLSaveImage(*ZozaRiza, rvData, itemNo, path, backColor, location, doDefault);
    return !doDefault;
}

void TZozaRizaRVData::SaveImage2(const TRVGraphic& graphic, TRVSaveFormat format, const std::string& path,
    const std::string& imagesPrefix, int& imgSaveNo, std::string& location, bool& doDefault)
{
    // Set here whatever the caller passed in, so without a handler the default saving takes place.
    doDefault = true;
    if (ZozaRiza->OnSaveImage2)
        ZozaRiza->OnSaveImage2(*ZozaRiza, graphic, format, path, imagesPrefix, imgSaveNo, location, doDefault);
}

void TZozaRizaRVData::SaveRTFExtra(TRVRTFSaveArea area, const TCustomRVInfo* style, const TCustomRVItemInfo* item,
    int index1, int index2, bool inStyleSheet, std::string& rtfCode)
{
    // Emptied first, so that without a handler, or with one that adds nothing, no code from an
    // earlier call is written again. The two HTML methods below follow the same rule.
    rtfCode.clear();
    if (ZozaRiza->OnSaveRTFExtra)
        ZozaRiza->OnSaveRTFExtra(*ZozaRiza, area, style, item, index1, index2, inStyleSheet, rtfCode);
}

void TZozaRizaRVData::SaveHTMLExtra(TRVHTMLSaveArea area, bool css, std::string& htmlCode)
{
    htmlCode.clear();
    if (ZozaRiza->OnSaveHTMLExtra)
        ZozaRiza->OnSaveHTMLExtra(*ZozaRiza, area, css, htmlCode);
}

void TZozaRizaRVData::DoSaveParaToHTML(TCustomRVData* rvData, int itemNo, bool css, bool opening,
    std::string& htmlCode)
{
    htmlCode.clear();
    if (ZozaRiza->OnSaveParaToHTML)
        ZozaRiza->OnSaveParaToHTML(*ZozaRiza, rvData, itemNo, css, opening, htmlCode);
}

// Only the root passes new styles on to the handler, which receives the style by reference and may
// adjust it.
void TZozaRizaRVData::DoAddStyle(TCustomRVInfo& styleInfo)
{
    if (IsRoot() && ZozaRiza->OnAddStyle)
        ZozaRiza->OnAddStyle(*ZozaRiza, styleInfo);
}
