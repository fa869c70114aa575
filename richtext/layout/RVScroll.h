// The scrolling surface under the viewer, the editor and the print preview: scroll bars and
// position in units of a vertical small step, scrolling of pixels and of embedded child windows,
// keys and the mouse wheel, the border, the palette, the in-place editor's document, and the
// backing image that holds what the control shows.
#pragma once

#include "platform/Messages.h"
#include "richtext/core/RVItem.h"
#include "richtext/layout/RVBack.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPointer>
#include <QRegion>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qv {
class QtCanvas;
}
class QPainter;
class TCustomRVFormattedData;

enum class TBorderStyle : std::uint8_t { bsNone, bsSingle };
enum TRVTabNavigationType : std::uint8_t { rvtnNone, rvtnTab, rvtnCtrlTab };

// Every exception that a control caught in one of its Qt handlers or in its painting, and went
// past, is handed to the observer, when one is installed, so that tests and the editing-session
// fuzz target can count it a failure. Returns the observer installed before.
using TRVCaughtExceptionObserver = std::function<void(const std::string& what)>;
TRVCaughtExceptionObserver SetCaughtExceptionObserver(TRVCaughtExceptionObserver observer);
// Reports a failure that nobody asked for (painting, a blinking caret): printed on standard
// error, and handed to the observer.
void ReportCaughtException(const std::string& what);

// Child windows embedded in the document are placed at their wanted top clamped to this range;
// the wanted top is kept in their tag.
constexpr int RVChildTopLimit = 10000;
int ClampedTag(std::int64_t tag);

// A scrolling control. Vertical positions and sizes are counted in units of the vertical small
// step, horizontal ones in pixels. Its logic lives in Qt-free methods; the Qt handlers convert
// events, forward them and catch every exception. Owns its timers and its backing image; does
// not own the documents it is told about.
class TRVScroller : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TRVScroller(QWidget* parent = nullptr);
    ~TRVScroller() override;

    // Scroll message codes (WM_VSCROLL and WM_HSCROLL).
    enum TScrollCode { SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBPOSITION, SB_THUMBTRACK, SB_TOP, SB_BOTTOM };

    // --- settings ---
    bool Tracking = true;
    // Scrolling repaints the whole client area instead of moving pixels.
    bool FullRedraw = false;
    bool UseXPThemes = true;
    // The cursor keys scroll the view (the editor moves its caret instead).
    bool KeyboardScroll = true;
    // Units per line step; a horizontal line is LineStep x small step pixels.
    int LineStep = 1;
    // Wheel scrolling amount; 0 turns wheel scrolling off.
    int WheelStep = 2;
    std::function<void(TRVScroller&)> OnVScrolled;
    std::function<void(TRVScroller&)> OnHScrolled;
    std::function<void(TRVScroller&)> OnResize;
    std::function<void(TRVScroller&, int shift, bool& handled)> OnMouseWheelDown;
    std::function<void(TRVScroller&, int shift, bool& handled)> OnMouseWheelUp;

    TBorderStyle GetBorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TBorderStyle value);
    bool GetVScrollVisible() const { return m_vScrollVisible; }
    void SetVScrollVisible(bool value);
    bool GetHScrollVisible() const { return m_hScrollVisible; }
    void SetHScrollVisible(bool value);
    TRVPaletteAction GetDoInPaletteMode() const { return m_doInPaletteMode; }
    void SetDoInPaletteMode(TRVPaletteAction value);
    void SetUseXPThemes(bool value);
    TRVBiDiMode GetBiDiMode() const { return m_bidiMode; }
    bool GetKeepVScroll() const { return m_keepVScroll; }
    void SetKeepVScroll(bool value) { m_keepVScroll = value; }

    // --- position ---
    int GetVSmallStep() const { return m_vSmallStep; }
    int HPos() const { return m_hPos; }
    int VPos() const { return m_vPos; }
    int GetDocumentWidth() const { return m_docWidth; }
    int GetDocumentHeight() const { return m_docHeight; }
    int VScrollMax() const { return m_vMax; }
    int VScrollPage() const { return m_vPage; }
    int HScrollMax() const { return m_hMax; }
    int HScrollPage() const { return m_hPage; }
    // The largest vertical position.
    int GetVScrollMax() const;
    int ClientWidth() const;
    int ClientHeight() const;
    // The area the document takes: its width in pixels and its height in units.
    int AreaWidth() const { return m_docWidth; }
    int AreaHeight() const { return m_docHeight; }

    // --- the window ---
    // The window exists: the small step, positions, theme and scroll bars are set up. Made on
    // first show or on request; every scrolling operation does nothing before.
    bool HandleAllocated() const { return m_handle; }
    void HandleNeeded();
    // Destroys and makes the window again (a border or direction change).
    void RecreateWnd();
    bool IsDestroying() const { return m_destroying; }

    // --- virtual operations ---
    virtual void CreateThemeHandle();
    virtual void FreeThemeHandle();
    virtual void SetBiDiMode(TRVBiDiMode value);
    // Vertical scrolling to a position in units, clamped to the range; with redraw the pixels
    // move (or everything repaints with FullRedraw) and the uncovered part is painted at once.
    virtual void SetVPos(int position, bool redraw);
    virtual void SetHPos(int position);
    virtual void VScrolled();
    virtual void HScrolled();
    virtual void BeforeScroll() { }
    // Stores the vertical unit (ignored for 0 or less).
    virtual void SetVSmallStep(int step);
    virtual void ResetScrollPositions();
    virtual void InitScrollBars();
    virtual int GetDefSmallStep() { return 10; }
    // A 216-colour palette: entry i = (i mod 6, (i div 6) mod 6, i div 36) x 51.
    virtual TRVLogPalette CreateLogPalette();
    // No palette device exists here, so the palette and its description are dropped.
    virtual void UpdatePaletteInfo();
    const TRVLogPalette* GetLogPalette() const { return m_logPalette.get(); }

    // The one place where the bars and page sizes are set: width in pixels, height in units. A
    // call made while the bars are being set (a bar that appears changes the client size, which
    // formats the document again) is made once the current one ends, so the last size asked for
    // holds.
    void UpdateScrollBars(int width, int height, bool updateH, bool keepVertAllowed);
    void ScrollToVPos(int position) { SetVPos(position, true); }
    // While held (see TRVScrollNoticesHeld), scrolling moves the position and the child windows
    // at once, but the scroll bars, the painting and VScrolled/HScrolled follow once, when the
    // last hold is released: a command that moves the view many times then tells it once.
    void HoldScrollNotices() { ++m_noticesHeld; }
    void ReleaseScrollNotices();
    // y in pixels.
    void ScrollTo(int y);
    void ScrollToNoRedraw(int y);
    // Moves every child window of the client area: dy adds to its tag (its top follows, clamped),
    // dx to its left edge.
    void ScrollChildren(int dx, int dy);
    // A child window goes to its tag clamped; its tag is kept as a property of the widget.
    static void SetChildTag(QWidget& child, std::int64_t tag);
    static std::int64_t ChildTag(const QWidget& child);
    static void MoveToTaggedTop(QWidget& child);

    // --- the in-place editor's document ---
    void AssignActiveSubRVData(TCustomRVData* rvData, TCustomRVItemInfo* item);
    void StoreActiveSubRVData(TCustomRVData* rvData);
    void UnassignActiveSubRVData(TCustomRVData* rvData);
    TCustomRVData* GetActiveSubRVData() const;
    TCustomRVItemInfo* GetActiveSubRVDataItem() const { return m_activeSubItem; }
    // The in-place editor over this control: the control that shows the active sub-document's
    // own document (a table cell's editor); nullptr when there is no active sub-document or it is
    // shown by this control.
    virtual TRVScroller* GetInplaceEditor();
    // Closes the in-place editor by releasing the active sub-document (its item closes the
    // editor); nothing without one.
    virtual void DestroyInplaceEditor();

    // --- messages, keys and the wheel ---
    void VScrollMessage(int code, int position);
    void HScrollMessage(int code, int position);
    // Scrolls by the cursor and page keys (with keyboard scrolling on); true when a key scrolled.
    virtual bool KeyDown(std::uint16_t key, int shift);
    // A key from the widget: KeyDown, after the control's key event where it has one.
    virtual bool KeyDownFromWidget(std::uint16_t key, int shift) { return KeyDown(key, shift); }
    // One wheel step down (or up); true when the message counts as handled (WheelStep not 0).
    virtual bool MouseWheel(bool down, int shift);
    // The system's wheel setting: lines per notch, negative for a page.
    static int WheelScrollLines();

    // --- painting ---
    // Paints the part of the client area the canvas's clip box covers; canvas is the control's.
    virtual void Paint(qv::Canvas& canvas);
    // The control's canvas: draws on the backing image the control shows.
    qv::Canvas& GetCanvas();
    // Repaints later (Invalidate), now (Repaint), or the pending part now (Update).
    virtual void Invalidate();
    void InvalidateRect(const qv::TRect& rect);
    void Repaint();
    virtual void Update();
    // Shows what was drawn on the canvas outside painting at rect, without painting it again.
    void ShowDrawnRect(const qv::TRect& rect);
    // The backing image with every pending part painted.
    const QImage& Picture();

    qv::WindowTimers& Timers() { return m_timers; }
    // The control or a child of it has the keyboard focus.
    bool HasFocus() const;

protected:
    virtual void CreateWnd();
    virtual void DestroyWnd();
    // Draws over the painted picture on the screen only (the editor's caret), never into the
    // backing image; nothing here.
    virtual void PaintOverlay(QPainter&, const QRect&) { }
    void SetBorderStyleDirect(TBorderStyle value) { m_borderStyle = value; }
    // Paints the pending part of rect into the backing image.
    void PaintPending(const QRect& rect);

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    // Resizes the backing image to the client size (everything then is to be painted).
    void SizeBacking();
    // The client area, where the backing image is to be painted: the image's rectangle once it has
    // been sized to the client size.
    QRect BackingRect() const;
    // Runs the work of a user's command (a key, the mouse, a scroll bar, a drop): an exception
    // ends here, goes to the observer and is shown in the application's error box, as the
    // program's other errors are; the control goes on.
    void Guarded(const std::function<void()>& work);
    // Runs the work of a user's command inside Guarded; an editor takes back what a command that
    // fails did.
    virtual void RunCommand(const std::function<void()>& work) { work(); }
    // Runs work the control does on its own (painting, a timer's tick): an exception ends here
    // and is reported (ReportCaughtException), with no box in the user's way.
    void GuardedQuietly(const std::function<void()>& work);

    bool m_destroying = false;

private:
    // The bars and page sizes for the document's size, under the updating guard.
    void SetScrollBars(int width, int height, bool updateH, bool keepVertAllowed);
    void ApplyFrame();
    void ScrollPixels(int dx, int dy);
    void OnScrollBarAction(Qt::Orientation orientation, int action);
    int ClampV(std::int64_t position) const;
    int ClampH(std::int64_t position) const;

    TBorderStyle m_borderStyle = TBorderStyle::bsNone;
    int m_vSmallStep = 1;
    bool m_vScrollVisible = true;
    bool m_hScrollVisible = true;
    bool m_updating = false;
    // An update asked for while the bars were being set (the client size changed meanwhile).
    struct HeldUpdate {
        int Width;
        int Height;
        bool UpdateH;
        bool KeepVertAllowed;
    };
    std::optional<HeldUpdate> m_heldUpdate;
    int m_vMax = 0;
    int m_vPage = 0;
    int m_hMax = 0;
    int m_hPage = 0;
    TRVPaletteAction m_doInPaletteMode = rvpaCreateCopies;
    TRVBiDiMode m_bidiMode = rvbdUnspecified;
    bool m_keepVScroll = false;
    int m_hPos = 0;
    int m_vPos = 0;
    int m_docWidth = 0;
    int m_docHeight = 0;
    TCustomRVItemInfo* m_activeSubItem = nullptr;
    TCustomRVData* m_activeSubData = nullptr;
    void* m_themeHandle = nullptr;
    std::unique_ptr<TRVLogPalette> m_logPalette;
    bool m_handle = false;
    int m_wheelAccumulator = 0;
    int m_noticesHeld = 0;
    bool m_vScrolledHeld = false;
    bool m_hScrolledHeld = false;

    QImage m_backing;
    std::unique_ptr<qv::QtCanvas> m_canvas;
    // The part of the backing image that must be painted again before it is shown.
    QRegion m_dirty;
    qv::WindowTimers m_timers;
};

// Holds back a scroller's scroll notices while it lives (see TRVScroller::HoldScrollNotices).
// Release tells them (what the notices raise reaches the caller); a hold that ends without it
// tells them and drops what they raise, as it may end while an exception leaves.
class TRVScrollNoticesHeld {
public:
    explicit TRVScrollNoticesHeld(TRVScroller& scroller);
    ~TRVScrollNoticesHeld();
    TRVScrollNoticesHeld(const TRVScrollNoticesHeld&) = delete;
    TRVScrollNoticesHeld& operator=(const TRVScrollNoticesHeld&) = delete;
    void Release();

private:
    QPointer<TRVScroller> m_scroller;
    bool m_released = false;
};

// The in-place editor shown over a scroller, or nullptr.
TRVScroller* GetInplaceEditor(TRVScroller* control);
// The control or an in-place editor over it, down the chain, has the focus.
bool AnyInChainFocused(TRVScroller* control);
// Makes the control the active control of its window when it can take the focus.
void MakeActiveControl(QWidget* control);
// The control or a scroller among its parents is being destroyed.
bool IsControlDestroying(QWidget* control);
