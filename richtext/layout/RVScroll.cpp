// The scroller: scroll bars and positions, pixel and child scrolling, keys and the wheel, the
// border, the palette and the backing image.
#include "richtext/layout/RVScroll.h"

#include "platform/Dialogs.h"
#include "platform/InputState.h"
#include "platform/QtCanvas.h"
#include "platform/QtConvert.h"
#include "platform/QtInput.h"
#include "richtext/core/CRVData.h"
#include "richtext/core/RVXPTheme.h"
#include "richtext/layout/CRVFData.h"

#include <QApplication>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

// Narrows a child's 64-bit top to a coordinate a widget can be moved to. Only the widget's
// position is limited this way: the tag keeps its full value, so a child scrolled far out comes
// back to its exact place.
int ClampedTag(std::int64_t tag)
{
    return static_cast<int>(std::clamp<std::int64_t>(tag, -RVChildTopLimit, RVChildTopLimit));
}

namespace {

// Dynamic property on a child widget that holds its unclamped top; read by ChildTag and written by
// SetChildTag.
constexpr const char* kTagProperty = "rvTag";

// A function-local static is built at first use, so an observer can be set before this file's
// other statics would have been initialised.
TRVCaughtExceptionObserver& CaughtExceptionObserver()
{
    static TRVCaughtExceptionObserver observer;
    return observer;
}

void NotifyCaughtException(const std::string& what)
{
    if (const TRVCaughtExceptionObserver& observer = CaughtExceptionObserver())
        observer(what);
}

constexpr const char* kUnknownFailure = "unknown exception in a rich-text control";

int Clamp32(std::int64_t value) { return static_cast<int>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX)); }

}

// Hands back the previous observer so that a caller can put it back later. An empty one turns
// notification off, since NotifyCaughtException tests it before calling.
TRVCaughtExceptionObserver SetCaughtExceptionObserver(TRVCaughtExceptionObserver observer)
{
    return std::exchange(CaughtExceptionObserver(), std::move(observer));
}

void ReportCaughtException(const std::string& what)
{
    std::fprintf(stderr, "%s\n", what.c_str());
    NotifyCaughtException(what);
}

// The bars are only a display and a source of user actions: positions live in m_hPos and m_vPos,
// and both bar signals are turned into scroll messages.
TRVScroller::TRVScroller(QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_timers(this)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Each paint copies the backing image over the exposed area, so Qt need not erase the viewport
    // first, which would flicker.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    viewport()->setLayoutDirection(Qt::LeftToRight);
    ApplyFrame();
    for (Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
        QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
        connect(bar, &QScrollBar::actionTriggered, this,
            [this, orientation](int action) { Guarded([&] { OnScrollBarAction(orientation, action); }); });
        // Releasing the thumb sends SB_THUMBPOSITION, which is obeyed even when Tracking is off.
        // With Tracking off this is the step that moves the view after a drag.
        connect(bar, &QScrollBar::sliderReleased, this, [this, orientation, bar] {
            Guarded([&] {
                if (orientation == Qt::Vertical)
                    VScrollMessage(SB_THUMBPOSITION, bar->sliderPosition());
                else
                    HScrollMessage(SB_THUMBPOSITION, bar->sliderPosition());
            });
        });
    }
}

TRVScroller::~TRVScroller()
{
    // Set before anything is torn down: from here HandleNeeded makes no new window state and
    // UnassignActiveSubRVData no longer deselects in a document that may be going away.
    m_destroying = true;
    // The canvas draws on m_backing, so it goes while the image still exists.
    m_canvas.reset();
}

// Runs work as a command. A failure is told to the observer first and then rethrown, so
// qv::Guarded still deals with it as with any other.
void TRVScroller::Guarded(const std::function<void()>& work)
{
    qv::Guarded([&] {
        try {
            RunCommand(work);
        } catch (const std::exception& e) {
            NotifyCaughtException(e.what());
            throw;
        } catch (...) {
            NotifyCaughtException(kUnknownFailure);
            throw;
        }
    });
}

// For painting: the failure is written out and told to the observer but ends here, because an
// exception must not travel through Qt's event delivery. Unlike Guarded, this does not go through
// RunCommand.
void TRVScroller::GuardedQuietly(const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        ReportCaughtException(e.what());
    } catch (...) {
        ReportCaughtException(kUnknownFailure);
    }
}

// --- the window -------------------------------------------------------------------------------------

void TRVScroller::ApplyFrame()
{
    // bsSingle is a sunken client edge; no theme library draws it here.
    if (m_borderStyle == TBorderStyle::bsSingle)
        setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    else
        setFrameStyle(QFrame::NoFrame);
    // A right-to-left control has its vertical bar on the left. The viewport stays left-to-right,
    // so that mirroring touches the frame and bars but not the content.
    setLayoutDirection(m_bidiMode == rvbdRightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    viewport()->setLayoutDirection(Qt::LeftToRight);
}

void TRVScroller::HandleNeeded()
{
    if (!m_handle && !m_destroying)
        CreateWnd();
}

// The order matters. m_handle comes first because UpdateScrollBars does nothing without it, and
// the small step is set before InitScrollBars, which divides the client height by it.
void TRVScroller::CreateWnd()
{
    m_handle = true;
    m_keepVScroll = false;
    ApplyFrame();
    SizeBacking();
    m_vSmallStep = GetDefSmallStep();
    ResetScrollPositions();
    CreateThemeHandle();
    InitScrollBars();
}

// Drops the theme handle and the created state only. The canvas and its image stay, so pointers to
// the canvas held elsewhere remain good across RecreateWnd.
void TRVScroller::DestroyWnd()
{
    FreeThemeHandle();
    m_handle = false;
}

// Before creation there is nothing to rebuild: CreateWnd will read the current settings when it
// runs.
void TRVScroller::RecreateWnd()
{
    if (!m_handle)
        return;
    DestroyWnd();
    CreateWnd();
}

void TRVScroller::CreateThemeHandle()
{
    m_themeHandle = nullptr;
    if (UseXPThemes && RVThemeLibraryPresent())
        m_themeHandle = RVThemeEntryPoints.OpenThemeData;
}

void TRVScroller::FreeThemeHandle() { m_themeHandle = nullptr; }

void TRVScroller::SetBorderStyle(TBorderStyle value)
{
    if (value == m_borderStyle)
        return;
    m_borderStyle = value;
    ApplyFrame();
    // CreateWnd sets both scroll positions to zero, so changing the border returns the view to the
    // top left.
    RecreateWnd();
}

void TRVScroller::SetUseXPThemes(bool value)
{
    UseXPThemes = value;
    // The theme handle is replaced in place rather than through RecreateWnd, so the scroll
    // position survives.
    if (m_handle) {
        FreeThemeHandle();
        CreateThemeHandle();
        ApplyFrame();
    }
}

void TRVScroller::SetBiDiMode(TRVBiDiMode value)
{
    if (value == m_bidiMode)
        return;
    m_bidiMode = value;
    ApplyFrame();
    RecreateWnd();
}

void TRVScroller::SetDoInPaletteMode(TRVPaletteAction value)
{
    if (value == m_doInPaletteMode)
        return;
    m_doInPaletteMode = value;
    UpdatePaletteInfo();
}

TRVLogPalette TRVScroller::CreateLogPalette()
{
    TRVLogPalette palette;
    palette.Version = 0x300;
    palette.Entries.reserve(216);
    // The index is read as three base-6 digits, red changing fastest, each digit times 51 giving 0
    // to 255. Entry 47 has digits 5, 1, 1 and so becomes RGB(255, 51, 51).
    for (int i = 0; i < 216; ++i)
        palette.Entries.push_back(qv::RGB((i % 6) * 51, ((i / 6) % 6) * 51, (i / 36) * 51));
    return palette;
}

void TRVScroller::UpdatePaletteInfo()
{
    // The screen never works with a palette on this platform.
    m_logPalette.reset();
}

int TRVScroller::ClientWidth() const { return viewport()->width(); }
int TRVScroller::ClientHeight() const { return viewport()->height(); }

// Also true when a widget inside the control, such as an in-place editor, has the focus.
bool TRVScroller::HasFocus() const { return hasFocus() || isAncestorOf(QApplication::focusWidget()); }

// --- scroll bars ----------------------------------------------------------------------------------------

void TRVScroller::ResetScrollPositions()
{
    m_hPos = 0;
    m_vPos = 0;
}

// Starts with a document exactly as large as the client area, which leaves both scroll ranges
// empty until the real size is known.
void TRVScroller::InitScrollBars()
{
    UpdateScrollBars(ClientWidth(), ClientHeight() / std::max(1, m_vSmallStep), true, true);
}

// The width is in pixels but the height counts steps of m_vSmallStep. Of several requests made
// during an update only the latest is kept, since each carries the whole size.
void TRVScroller::UpdateScrollBars(int width, int height, bool updateH, bool keepVertAllowed)
{
    if (!m_handle)
        return;
    if (m_updating) {
        // A bar shown or hidden here changes the client size, and the document formatted for the
        // new size asks for its bars at once: that request is kept and made when this one ends.
        m_heldUpdate = HeldUpdate {width, height, updateH, keepVertAllowed};
        return;
    }
    SetScrollBars(width, height, updateH, keepVertAllowed);
    // Each round may show or hide a bar once more; the bars settle within a few.
    for (int round = 0; m_heldUpdate && round < 4; ++round) {
        // Copied and cleared before the call, because SetScrollBars may leave a newer request in
        // the same place.
        const HeldUpdate held = *m_heldUpdate;
        m_heldUpdate.reset();
        SetScrollBars(held.Width, held.Height, held.UpdateH, held.KeepVertAllowed);
    }
    // A request still waiting after the last round is dropped, so it cannot be replayed with an
    // outdated size by a later update.
    m_heldUpdate.reset();
}

// Stores the document size, pulls both positions back into range and sets up the bars. The
// positions change here without BeforeScroll, moved children or scroll notices.
void TRVScroller::SetScrollBars(int width, int height, bool updateH, bool keepVertAllowed)
{
    TRVScopedValue<bool> guard(m_updating, true);
    QScrollBar* hBar = horizontalScrollBar();
    QScrollBar* vBar = verticalScrollBar();
    if (updateH) {
        m_docWidth = width;
        m_hPage = ClientWidth();
        // The last valid coordinate, not the size, hence the + 1 wherever the range is computed. A
        // width of 1000 with a page of 400 gives m_hMax 999 and a range of 0 to 600.
        m_hMax = width - 1;
        if (m_hScrollVisible) {
            if (m_hPos > width - ClientWidth())
                m_hPos = width - ClientWidth();
            // Must follow the upper limit: a document narrower than the client makes that limit
            // negative, and the position then has to end at 0.
            m_hPos = std::max(m_hPos, 0);
            setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
            const QSignalBlocker block(hBar);
            hBar->setRange(0, std::max(0, m_hMax - m_hPage + 1));
            hBar->setPageStep(std::max(1, m_hPage));
            // Horizontal positions are pixels, so a line is LineStep times the small step here,
            // while the vertical bar counts steps and takes LineStep alone.
            hBar->setSingleStep(std::max(1, LineStep * m_vSmallStep));
            hBar->setValue(m_hPos);
        } else {
            setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        }
    }
    m_docHeight = height;
    m_vPage = ClientHeight() / std::max(1, m_vSmallStep);
    m_vMax = height - 1;
    if (m_vPos > height - m_vPage)
        m_vPos = height - m_vPage;
    m_vPos = std::max(m_vPos, 0);
    if (m_vScrollVisible) {
        // The editor keeps its vertical bar, disabled, when nothing can be scrolled.
        const bool keep = keepVertAllowed && m_keepVScroll;
        setVerticalScrollBarPolicy(keep ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
        const QSignalBlocker block(vBar);
        vBar->setRange(0, std::max(0, m_vMax - m_vPage + 1));
        vBar->setPageStep(std::max(1, m_vPage));
        vBar->setSingleStep(std::max(1, LineStep));
        vBar->setValue(m_vPos);
        // A bar that is kept although nothing scrolls is greyed; one shown as needed stays
        // enabled.
        vBar->setEnabled(!keep || m_vMax - m_vPage + 1 > 0);
    } else {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    // Still inside the m_updating guard, so if the handler causes another UpdateScrollBars, it is
    // held and made afterwards instead of nesting.
    if (OnResize)
        OnResize(*this);
}

void TRVScroller::SetHScrollVisible(bool value)
{
    m_hScrollVisible = value;
    UpdateScrollBars(m_docWidth, m_docHeight, true, true);
}

void TRVScroller::SetVScrollVisible(bool value)
{
    const bool wasVisible = m_vScrollVisible;
    m_vScrollVisible = value;
    if (!m_handle)
        return;
    UpdateScrollBars(m_docWidth, m_docHeight, true, false);
    // The first pass did not allow the bar to be kept. When it has just been switched on and
    // should be kept, a second pass sets it to be shown permanently.
    if (value && !wasVisible && m_keepVScroll)
        UpdateScrollBars(m_docWidth, m_docHeight, true, true);
}

// The highest vertical position, in steps: a document of 500 steps with a page of 40 gives 499 -
// 40 + 1 = 460. Zero when everything fits.
int TRVScroller::GetVScrollMax() const { return std::max(0, m_vMax - m_vPage + 1); }

// The upper limit is applied first and the lower one second, so a document shorter than the page
// yields 0 and not a negative position. The arithmetic is 64-bit, so extreme arguments cannot
// wrap.
int TRVScroller::ClampV(std::int64_t position) const
{
    position = std::min<std::int64_t>(position, static_cast<std::int64_t>(m_vMax) - m_vPage + 1);
    return static_cast<int>(std::clamp<std::int64_t>(position, 0, INT32_MAX));
}

int TRVScroller::ClampH(std::int64_t position) const
{
    position = std::min<std::int64_t>(position, static_cast<std::int64_t>(m_hMax) - m_hPage + 1);
    return static_cast<int>(std::clamp<std::int64_t>(position, 0, INT32_MAX));
}

// Moves the view to a position in steps, clamped to the document. BeforeScroll runs after m_vPos
// has its new value but before any pixel or child moves; VScrolled comes last, when everything is
// in place.
void TRVScroller::SetVPos(int position, bool redraw)
{
    if (!m_handle)
        return;
    const int old = m_vPos;
    m_vPos = ClampV(position);
    // While notices are held, each move still shifts the children, so they keep in step with
    // m_vPos. The bar, the immediate painting and OnVScrolled wait for ReleaseScrollNotices.
    if (m_noticesHeld > 0) {
        if (m_vPos != old) {
            BeforeScroll();
            ScrollChildren(0, Clamp32((static_cast<std::int64_t>(old) - m_vPos) * m_vSmallStep));
            if (redraw)
                Invalidate();
            m_vScrolledHeld = true;
        }
        return;
    }
    // Done even when the position did not change, because the bar may show another value. Its
    // signals are blocked so that this does not come back as a scroll.
    if (m_vScrollVisible) {
        const QSignalBlocker block(verticalScrollBar());
        verticalScrollBar()->setValue(m_vPos);
    }
    if (m_vPos == old)
        return;
    BeforeScroll();
    // The content moves opposite to the position. Going from 10 to 14 with a step of 10 pixels
    // gives (10 - 14) * 10 = -40, that is, 40 pixels up.
    const int dy = Clamp32((static_cast<std::int64_t>(old) - m_vPos) * m_vSmallStep);
    // Without redraw the children and the position move but the image keeps its old pixels; the
    // caller has to invalidate it.
    if (!redraw) {
        ScrollChildren(0, dy);
    } else if (FullRedraw) {
        ScrollChildren(0, dy);
        Repaint();
    } else {
        // Shifts the finished pixels so that Update has only the uncovered strip, and what was
        // already pending, to paint.
        ScrollPixels(0, dy);
        ScrollChildren(0, dy);
        Update();
    }
    VScrolled();
}

// The horizontal counterpart of SetVPos. Positions are pixels here, so the difference is used
// directly without the small step.
void TRVScroller::SetHPos(int position)
{
    if (!m_handle)
        return;
    const int old = m_hPos;
    m_hPos = ClampH(position);
    if (m_noticesHeld > 0) {
        if (m_hPos != old) {
            BeforeScroll();
            ScrollChildren(Clamp32(static_cast<std::int64_t>(old) - m_hPos), 0);
            Invalidate();
            m_hScrolledHeld = true;
        }
        return;
    }
    if (m_hScrollVisible) {
        const QSignalBlocker block(horizontalScrollBar());
        horizontalScrollBar()->setValue(m_hPos);
    }
    if (m_hPos == old)
        return;
    BeforeScroll();
    const int dx = Clamp32(static_cast<std::int64_t>(old) - m_hPos);
    if (FullRedraw) {
        ScrollChildren(dx, 0);
        Repaint();
    } else {
        ScrollPixels(dx, 0);
        ScrollChildren(dx, 0);
        Update();
    }
    HScrolled();
}

// Holds nest, and only the release that brings the count to zero acts; a surplus call is ignored.
// Each direction is then told at most once, however many moves were made meanwhile.
void TRVScroller::ReleaseScrollNotices()
{
    if (m_noticesHeld <= 0 || --m_noticesHeld > 0)
        return;
    // The bars show the positions reached; a scroll that happened is told once.
    if (m_handle && m_vScrollVisible) {
        const QSignalBlocker block(verticalScrollBar());
        verticalScrollBar()->setValue(m_vPos);
    }
    if (m_handle && m_hScrollVisible) {
        const QSignalBlocker block(horizontalScrollBar());
        horizontalScrollBar()->setValue(m_hPos);
    }
    // The flags are cleared before the handlers run, so a handler that holds and scrolls again
    // starts a fresh record.
    const bool vertical = std::exchange(m_vScrolledHeld, false);
    const bool horizontal = std::exchange(m_hScrolledHeld, false);
    if (!vertical && !horizontal)
        return;
    Update();
    if (horizontal)
        HScrolled();
    if (vertical)
        VScrolled();
}

TRVScrollNoticesHeld::TRVScrollNoticesHeld(TRVScroller& scroller)
    : m_scroller(&scroller)
{
    scroller.HoldScrollNotices();
}

TRVScrollNoticesHeld::~TRVScrollNoticesHeld()
{
    // Releasing can run scroll handlers, and an exception leaving a destructor would end the
    // program. Callers that want to see it call Release themselves.
    try {
        Release();
    } catch (...) {
    }
}

void TRVScrollNoticesHeld::Release()
{
    // Marked as released before the call, so the destructor does not lower the count a second
    // time, even if a handler throws.
    if (std::exchange(m_released, true) || !m_scroller)
        return;
    m_scroller->ReleaseScrollNotices();
}

void TRVScroller::VScrolled()
{
    if (OnVScrolled)
        OnVScrolled(*this);
}

void TRVScroller::HScrolled()
{
    if (OnHScrolled)
        OnHScrolled(*this);
}

// A step of zero or less is ignored, as the step is used as a divisor. Bars and positions are not
// recomputed here; that takes an UpdateScrollBars.
void TRVScroller::SetVSmallStep(int step)
{
    if (step > 0)
        m_vSmallStep = step;
}

// Takes pixels and rounds to a whole step towards zero: with a step of 10, y = 57 goes to position
// 5, which shows the document from pixel 50.
void TRVScroller::ScrollTo(int y) { SetVPos(y / std::max(1, m_vSmallStep), true); }

void TRVScroller::ScrollToNoRedraw(int y) { SetVPos(y / std::max(1, m_vSmallStep), false); }

// Sets the true top and then places the widget as near to it as the limit allows. Moving a tagged
// child directly would be undone by the next vertical scroll, which starts from the tag.
void TRVScroller::SetChildTag(QWidget& child, std::int64_t tag)
{
    child.setProperty(kTagProperty, QVariant::fromValue<qlonglong>(tag));
    MoveToTaggedTop(child);
}

// A child never tagged counts as standing where it should, so its current y serves as its tag.
std::int64_t TRVScroller::ChildTag(const QWidget& child)
{
    const QVariant tag = child.property(kTagProperty);
    return tag.isValid() ? tag.toLongLong() : child.y();
}

void TRVScroller::MoveToTaggedTop(QWidget& child) { child.move(child.x(), ClampedTag(ChildTag(child))); }

// Moves the widgets placed in the viewport along with the content; top-level windows parented
// there are left alone.
void TRVScroller::ScrollChildren(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    for (QObject* object : viewport()->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow())
            continue;
        // The offset is added to the tag, not to the widget's y. A child with its tag 500 beyond
        // the limit that is scrolled back by 600 thus lands 100 inside it, with no drift from the
        // clamping.
        if (dy != 0)
            SetChildTag(*child, ChildTag(*child) + dy);
        if (dx != 0)
            child->move(Clamp32(static_cast<std::int64_t>(child->x()) + dx), child->y());
    }
}

// --- the in-place editor's document ----------------------------------------------------------------------

void TRVScroller::AssignActiveSubRVData(TCustomRVData* rvData, TCustomRVItemInfo* item)
{
    if (rvData != m_activeSubData) {
        // An editor is closed first. That also clears m_activeSubData, in which case the following
        // call returns at once; without an editor it is the call that deactivates the old
        // document.
        DestroyInplaceEditor();
        UnassignActiveSubRVData(m_activeSubData);
        m_activeSubData = rvData;
        m_activeSubItem = item;
    }
    // An editor placed already keeps its top: its widget may stand clamped far from it.
    if (TRVScroller* editor = GetInplaceEditor())
        SetChildTag(*editor, ChildTag(*editor));
}

// Only records the document, without deselecting or deactivating the previous one. The stored item
// is forgotten only together with the document.
void TRVScroller::StoreActiveSubRVData(TCustomRVData* rvData)
{
    m_activeSubData = rvData;
    if (!rvData)
        m_activeSubItem = nullptr;
}

// Accepts either the stored document or the one its GetRVData returns, which differ while an
// in-place editor is open. Any other document is ignored, so a late call cannot deactivate its
// successor.
void TRVScroller::UnassignActiveSubRVData(TCustomRVData* rvData)
{
    if (!m_activeSubData || (rvData != m_activeSubData && rvData != m_activeSubData->GetRVData()))
        return;
    if (!m_destroying)
        if (auto* formatted = dynamic_cast<TCustomRVFormattedData*>(m_activeSubData->GetRVData()))
            formatted->Deselect(nullptr, false);
    // Both pointers are cleared before the item is told, so a call back into this method from
    // DeactivateSubRVData finds nothing left to do.
    m_activeSubData = nullptr;
    if (TCustomRVItemInfo* item = m_activeSubItem) {
        m_activeSubItem = nullptr;
        item->DeactivateSubRVData();
    }
}

TCustomRVData* TRVScroller::GetActiveSubRVData() const
{
    return m_activeSubData ? m_activeSubData->GetRVData() : nullptr;
}

// The stored document's GetRVData gives a different document only when an editor holds the
// content; that document's parent control is then the editor. This control itself is never
// returned, so walking the chain cannot stick here.
TRVScroller* TRVScroller::GetInplaceEditor()
{
    if (!m_activeSubData)
        return nullptr;
    TCustomRVData* own = m_activeSubData->GetRVData();
    if (!own || own == m_activeSubData)
        return nullptr;
    auto* editor = qobject_cast<TRVScroller*>(static_cast<QWidget*>(own->GetParentControl()));
    return editor != this ? editor : nullptr;
}

// A sub-document that is active without an editor is left active.
void TRVScroller::DestroyInplaceEditor()
{
    if (GetInplaceEditor())
        UnassignActiveSubRVData(m_activeSubData);
}

// --- messages, keys and the wheel ----------------------------------------------------------------------------

void TRVScroller::VScrollMessage(int code, int position)
{
    // Kept in 64 bits so that adding a step or page near the integer limits cannot wrap; the
    // result is narrowed by the clamp at the end.
    std::int64_t target = m_vPos;
    switch (code) {
    case SB_LINEUP: target -= LineStep; break;
    case SB_LINEDOWN: target += LineStep; break;
    case SB_PAGEUP: target -= ClientHeight() / std::max(1, m_vSmallStep); break;
    case SB_PAGEDOWN: target += ClientHeight() / std::max(1, m_vSmallStep); break;
    case SB_THUMBPOSITION: target = position; break;
    // With Tracking off the view waits during a drag and follows at the release, through
    // SB_THUMBPOSITION.
    case SB_THUMBTRACK:
        if (!Tracking)
            return;
        target = position;
        break;
    case SB_TOP: target = 0; break;
    case SB_BOTTOM: target = m_docHeight; break;
    default: return;
    }
    ScrollToVPos(static_cast<int>(std::clamp<std::int64_t>(target, INT32_MIN, INT32_MAX)));
}

void TRVScroller::HScrollMessage(int code, int position)
{
    std::int64_t target = m_hPos;
    switch (code) {
    case SB_LINEUP: target -= static_cast<std::int64_t>(LineStep) * m_vSmallStep; break;
    case SB_LINEDOWN: target += static_cast<std::int64_t>(LineStep) * m_vSmallStep; break;
    case SB_PAGEUP: target -= ClientWidth(); break;
    case SB_PAGEDOWN: target += ClientWidth(); break;
    case SB_THUMBPOSITION: target = position; break;
    case SB_THUMBTRACK:
        if (!Tracking)
            return;
        target = position;
        break;
    case SB_TOP: target = 0; break;
    // Lies past the last position on purpose: ClampH brings it back to m_docWidth - m_hPage, or to
    // 0 when the document fits.
    case SB_BOTTOM: target = m_docWidth; break;
    default: return;
    }
    SetHPos(static_cast<int>(std::clamp<std::int64_t>(target, INT32_MIN, INT32_MAX)));
}

// Tells whether the key was taken, not whether the view moved: Page Down at the end of the
// document still returns true.
bool TRVScroller::KeyDown(std::uint16_t key, int)
{
    if (!KeyboardScroll)
        return false;
    switch (key) {
    case qv::VK_PRIOR: VScrollMessage(SB_PAGEUP, 0); return true;
    case qv::VK_NEXT: VScrollMessage(SB_PAGEDOWN, 0); return true;
    case qv::VK_END: VScrollMessage(SB_BOTTOM, 0); return true;
    case qv::VK_HOME: VScrollMessage(SB_TOP, 0); return true;
    case qv::VK_UP: VScrollMessage(SB_LINEUP, 0); return true;
    case qv::VK_DOWN: VScrollMessage(SB_LINEDOWN, 0); return true;
    case qv::VK_LEFT: HScrollMessage(SB_LINEUP, 0); return true;
    case qv::VK_RIGHT: HScrollMessage(SB_LINEDOWN, 0); return true;
    default: return false;
    }
}

int TRVScroller::WheelScrollLines() { return QApplication::wheelScrollLines(); }

bool TRVScroller::MouseWheel(bool down, int shift)
{
    bool handled = false;
    if (down && OnMouseWheelDown)
        OnMouseWheelDown(*this, shift, handled);
    else if (!down && OnMouseWheelUp)
        OnMouseWheelUp(*this, shift, handled);
    // The handlers have been called by now; a zero WheelStep only switches off the control's own
    // scrolling and reports the wheel as unused.
    if (WheelStep == 0)
        return false;
    // A negative count stands for a page per notch. Otherwise WheelStep is scaled by lines / 3: a
    // WheelStep of 10 moves 10 steps at 3 lines and 3 steps at 1 line.
    const int lines = WheelScrollLines();
    std::int64_t amount;
    if (lines < 0) {
        amount = ClientHeight() / std::max(1, m_vSmallStep);
    } else {
        // WheelStep x lines / 3, halves to the even neighbour.
        amount = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(WheelStep) * lines / 3.0));
    }
    const std::int64_t target = static_cast<std::int64_t>(m_vPos) + (down ? amount : -amount);
    ScrollToVPos(static_cast<int>(std::clamp<std::int64_t>(target, INT32_MIN, INT32_MAX)));
    return true;
}

// Qt emits actionTriggered after moving sliderPosition but before taking it as the value. The
// position written back at the end is therefore the one the bar adopts, which keeps it equal to
// the clamped view position.
void TRVScroller::OnScrollBarAction(Qt::Orientation orientation, int action)
{
    QScrollBar* bar = orientation == Qt::Vertical ? verticalScrollBar() : horizontalScrollBar();
    int code = -1;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: code = SB_LINEUP; break;
    case QAbstractSlider::SliderSingleStepAdd: code = SB_LINEDOWN; break;
    case QAbstractSlider::SliderPageStepSub: code = SB_PAGEUP; break;
    case QAbstractSlider::SliderPageStepAdd: code = SB_PAGEDOWN; break;
    case QAbstractSlider::SliderToMinimum: code = SB_TOP; break;
    case QAbstractSlider::SliderToMaximum: code = SB_BOTTOM; break;
    case QAbstractSlider::SliderMove: code = SB_THUMBTRACK; break;
    default: return;
    }
    const int position = bar->sliderPosition();
    if (orientation == Qt::Vertical)
        VScrollMessage(code, position);
    else
        HScrollMessage(code, position);
    // The thumb stays where the user drags it while the view does not follow.
    if (code != SB_THUMBTRACK || Tracking)
        bar->setSliderPosition(orientation == Qt::Vertical ? m_vPos : m_hPos);
}

// --- painting ------------------------------------------------------------------------------------------------

void TRVScroller::SizeBacking()
{
    // At least one pixel each way, because nothing can be painted on an empty image.
    const QSize size = viewport()->size().expandedTo(QSize(1, 1));
    if (m_backing.size() == size && m_canvas)
        return;
    // The canvas stays the same object (formatting and font caches hold it); it draws on the
    // image member, which gets new pixels.
    if (m_canvas)
        m_canvas->EndPaint();
    m_backing = QImage(size, QImage::Format_RGB32);
    m_backing.fill(Qt::white);
    if (!m_canvas)
        m_canvas = std::make_unique<qv::QtCanvas>(m_backing);
    m_dirty = QRegion(m_backing.rect());
}

// Gives formatting code a canvas to measure on before the first paint. An existing canvas is
// returned as it is, without fitting the image to a new size.
qv::Canvas& TRVScroller::GetCanvas()
{
    if (!m_canvas)
        SizeBacking();
    return *m_canvas;
}

void TRVScroller::Paint(qv::Canvas&) { }

void TRVScroller::PaintPending(const QRect& rect)
{
    SizeBacking();
    const QRegion pending = m_dirty.intersected(rect);
    if (pending.isEmpty())
        return;
    // Removed before painting, so an area invalidated by Paint itself stays marked for the next
    // round.
    m_dirty -= pending;
    qv::Canvas& canvas = GetCanvas();
    // The clip is the box around all pending parts, so Paint may redraw clean pixels too: strips
    // along the top and bottom edges make it redraw everything between them.
    const QRect bounds = pending.boundingRect();
    qv::CanvasStateSaver saver(canvas);
    canvas.SelectClipRect(qv::FromQRect(bounds));
    Paint(canvas);
}

void TRVScroller::paintEvent(QPaintEvent* event)
{
    GuardedQuietly([&] {
        PaintPending(event->rect());
        // Painting on the image has to be finished before the image is drawn from.
        if (m_canvas)
            m_canvas->EndPaint();
        QPainter painter(viewport());
        painter.drawImage(event->rect(), m_backing, event->rect());
        // Goes on the viewport alone, so overlays are neither moved by ScrollPixels nor seen in
        // Picture.
        PaintOverlay(painter, event->rect());
    });
}

// Brings the whole image up to date without showing it. The reference is to the live image, which
// later scrolling and painting change.
const QImage& TRVScroller::Picture()
{
    SizeBacking();
    PaintPending(m_backing.rect());
    if (m_canvas)
        m_canvas->EndPaint();
    return m_backing;
}

// The area the image will have once SizeBacking runs. After a resize m_backing still has the old
// size, so dirty regions are measured against this instead.
QRect TRVScroller::BackingRect() const { return QRect(QPoint(0, 0), viewport()->size().expandedTo(QSize(1, 1))); }

void TRVScroller::Invalidate()
{
    m_dirty = QRegion(BackingRect());
    viewport()->update();
}

void TRVScroller::InvalidateRect(const qv::TRect& rect)
{
    const QRect r = qv::ToQRect(rect).intersected(BackingRect());
    if (r.isEmpty())
        return;
    m_dirty += r;
    viewport()->update(r);
}

void TRVScroller::Repaint()
{
    Invalidate();
    Update();
}

// Paints the pending area immediately instead of waiting for the event loop. A hidden viewport
// keeps its dirty region for when it is shown.
void TRVScroller::Update()
{
    if (m_dirty.isEmpty())
        return;
    if (viewport()->isVisible())
        viewport()->repaint(m_dirty);
}

// For pixels already drawn on the image: they are copied to the screen without being marked dirty,
// so Paint does not run for them again.
void TRVScroller::ShowDrawnRect(const qv::TRect& rect)
{
    const QRect r = qv::ToQRect(rect).intersected(viewport()->rect());
    if (!r.isEmpty())
        viewport()->update(r);
}

void TRVScroller::ScrollPixels(int dx, int dy)
{
    const int w = m_backing.width(), h = m_backing.height();
    // While the view is not painted (a long command pauses it) the whole of it is painted
    // afterwards: moving pixels that will be painted over anyway is wasted. So it is when the
    // view has another size than its image (resized since it was last painted).
    if (m_backing.size() != BackingRect().size() || std::abs(dx) >= w || std::abs(dy) >= h
        || !viewport()->updatesEnabled()) {
        Invalidate();
        return;
    }
    if (m_canvas)
        m_canvas->EndPaint();
    // The backing image moves as the screen does; what is uncovered is to be painted.
    QImage moved(m_backing.size(), m_backing.format());
    // A second image is used because source and target overlap when an image is shifted onto
    // itself.
    moved.fill(Qt::white);
    {
        QPainter painter(&moved);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(dx, dy), m_backing);
    }
    m_backing = std::move(moved);
    // Areas still waiting to be painted travel with their pixels. For a height of 100 and dy = -40
    // they move up 40 rows, parts leaving the top are cut off, and rows 60 to 99 are added as
    // uncovered.
    m_dirty.translate(dx, dy);
    QRegion uncovered(m_backing.rect());
    uncovered -= QRegion(m_backing.rect().translated(dx, dy));
    m_dirty = (m_dirty & QRegion(m_backing.rect())) | uncovered;
    // Given a rectangle, Qt scrolls the pixels but not the child widgets, which is why the callers
    // also run ScrollChildren.
    viewport()->scroll(dx, dy, viewport()->rect());
}

// --- Qt handlers ---------------------------------------------------------------------------------------------

void TRVScroller::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // The image takes the new size when it is painted next: a control resized many times before
    // (a cell editor, by every table around it laid out again) makes one image, not one each time.
    m_dirty = QRegion(BackingRect());
}

void TRVScroller::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    Guarded([&] { HandleNeeded(); });
}

void TRVScroller::keyPressEvent(QKeyEvent* event)
{
    bool handled = false;
    Guarded([&] { handled = KeyDownFromWidget(qv::VirtualKeyOf(*event), qv::ShiftStateOf(event->modifiers())); });
    // An unused key stays unaccepted, so Qt offers it to the parent widget.
    event->setAccepted(handled);
}

void TRVScroller::wheelEvent(QWheelEvent* event)
{
    bool handled = false;
    Guarded([&] {
        // One wheel message per notch of 120.
        m_wheelAccumulator += event->angleDelta().y();
        const int shift = qv::ShiftStateOf(event->modifiers(), event->buttons());
        // Fine-grained wheels send parts of a notch, and the rest is carried over: three events of
        // 50 add up to 150, giving one message and leaving 30. A negative sum means down.
        while (std::abs(m_wheelAccumulator) >= 120) {
            const bool down = m_wheelAccumulator < 0;
            m_wheelAccumulator += down ? 120 : -120;
            // MouseWheel stands first so that it runs for each notch, even after an earlier one
            // was handled.
            handled = MouseWheel(down, shift) || handled;
        }
    });
    event->setAccepted(handled);
}

void TRVScroller::scrollContentsBy(int, int)
{
    // The control moves its view itself (SetVPos, SetHPos).
}

// --- free functions --------------------------------------------------------------------------------------------

TRVScroller* GetInplaceEditor(TRVScroller* control) { return control ? control->GetInplaceEditor() : nullptr; }

// Follows the in-place editors inwards from control, testing each for the focus itself. The depth
// limit ends the walk even if the editors were to form a loop.
bool AnyInChainFocused(TRVScroller* control)
{
    for (int depth = 0; control && depth < RVMaxNestingDepth; ++depth) {
        if (control->hasFocus())
            return true;
        control = control->GetInplaceEditor();
    }
    return false;
}

// Controls that are disabled, hidden or refuse the focus are passed over, and so is null.
void MakeActiveControl(QWidget* control)
{
    if (control && control->isEnabled() && control->isVisible() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus(Qt::OtherFocusReason);
}

bool IsControlDestroying(QWidget* control)
{
    for (QWidget* w = control; w; w = w->parentWidget()) {
        auto* scroller = qobject_cast<TRVScroller*>(w);
        if (!scroller)
            break;
        if (scroller->IsDestroying())
            return true;
    }
    return false;
}
