// The print preview control: one page as a sheet of paper on a coloured background, with its
// shadow, border, printable area and text-area margins, zoomed to the whole page, the page width
// or a percentage, page navigation, and a click that switches between two zoom levels. The page
// itself comes from hooks (RVPP binds them to a print component).
#pragma once

#include "richtext/layout/RVDocParams.h"
#include "richtext/layout/RVScroll.h"

#include <functional>

// The outline of the text area: no line, silver, until set.
class TRVMarginsPen : public qv::TPen {
public:
    TRVMarginsPen()
    {
        Style = qv::psClear;
        Color = 12632256;
    }
};

// The outline of the printable area: no line, red, until set.
class TRVPAPen : public qv::TPen {
public:
    TRVPAPen()
    {
        Style = qv::psClear;
        Color = 255;
    }
};

enum TRVClickMode : std::uint8_t { rvcmNone, rvcmSwitchZoom };

// The screen cursors of the zoom: a magnifying glass with "+" (102) and "-" (103).
constexpr TCursor crRVZoomIn = 102;
constexpr TCursor crRVZoomOut = 103;

class TCustomRVPrintPreview : public TRVScroller {
public:
    explicit TCustomRVPrintPreview(QWidget* parent = nullptr);
    ~TCustomRVPrintPreview() override;

    // The zoom a click switches to from 100 (50 at first; the zoom left when it is set to 100).
    int SwitchZoom = 50;
    // The printable area, the paper and the unprintable margins at the current zoom.
    int PageWidthZ = 0;
    int PageHeightZ = 0;
    int PaperWidthZ = 0;
    int PaperHeightZ = 0;
    qv::TRect MinMargins;
    TRVClickMode ClickMode = rvcmSwitchZoom;
    // clNone draws no border.
    qv::TColor PageBorderColor = qv::clHighlight;
    qv::TColor ShadowColor = qv::cl3DDkShadow;
    int ShadowWidth = 4;
    int PageBorderWidth = 2;
    // The space around the paper.
    int BackgroundMargin = 20;
    // The background around the paper.
    qv::TColor Color = qv::clBtnShadow;
    // Raised when the zoom percent changes.
    std::function<void(TCustomRVPrintPreview&)> OnZoomChanged;

    int GetPageNo() const { return m_pageNo; }
    // Shows the page (no range check) and repaints.
    virtual void SetPageNo(int pageNo);
    int GetZoomPercent() const { return m_zoomPercent; }
    // Stores the zoom; with content, the sizes at the zoom, the scrolled area of the zoom mode,
    // the cursor, a repaint and OnZoomChanged when the percent changed. No range check.
    void SetZoomPercent(int percent);
    TRVZoomMode GetZoomMode() const { return m_zoomMode; }
    void SetZoomMode(TRVZoomMode mode);
    // Fits the zoom to the mode: the whole page or the page width (at least 1 per cent), or the
    // current percent again. Nothing without content.
    void UpdateZoom();
    TCursor GetZoomInCursor() const { return m_zoomInCursor; }
    void SetZoomInCursor(TCursor cursor);
    TCursor GetZoomOutCursor() const { return m_zoomOutCursor; }
    void SetZoomOutCursor(TCursor cursor);
    const qv::TPen& MarginsPen() const { return m_marginsPen; }
    void SetMarginsPen(const qv::TPen& pen) { static_cast<qv::TPen&>(m_marginsPen) = pen; }
    const qv::TPen& PrintableAreaPen() const { return m_printableAreaPen; }
    void SetPrintableAreaPen(const qv::TPen& pen) { static_cast<qv::TPen&>(m_printableAreaPen) = pen; }
    // The cursor the control shows now.
    TCursor CurrentCursor() const { return m_cursor; }
    // Where the last painting put the paper and the printable area (client coordinates).
    const qv::TRect& PaperRect() const { return m_paperRect; }
    const qv::TRect& PrintableAreaRect() const { return m_areaRect; }

    // Page 1; the last page; the next page when below the page count; the previous page when
    // above 1. The last two need content.
    void First();
    void Last();
    void Next();
    void Prev();
    // The same operations under the names the editor's windows use.
    void SetCustomZoom(int percent)
    {
        SetZoomMode(rvzmCustom);
        SetZoomPercent(percent);
    }
    void RefreshZoom() { UpdateZoom(); }
    void GoToFirstPage() { First(); }
    void GoToPriorPage() { Prev(); }
    void GoToNextPage() { Next(); }
    void GoToLastPage() { Last(); }

    // A click: with rvcmSwitchZoom the mode becomes custom and the zoom switches between 100 and
    // SwitchZoom.
    void Click();

    // --- hooks ---
    virtual void DrawMargins(qv::Canvas& canvas, const qv::TRect& rect, int pageNo);
    virtual void DrawPrintableArea(qv::Canvas& canvas, const qv::TRect& rect, int pageNo);
    virtual bool CanDrawContent() { return true; }
    virtual void DrawContent(qv::Canvas&, const qv::TRect&) { }
    // The printable page in screen pixels; -1 here.
    virtual int GetPreviewWidth() { return -1; }
    virtual int GetPreviewHeight() { return -1; }
    // The unprintable margins in screen pixels; 0 here.
    virtual void GetMinMargins(qv::TRect& rect) { rect = qv::TRect{}; }
    virtual int GetPageCount() { return 1; }

    void Paint(qv::Canvas& canvas) override;
    int GetDefSmallStep() override { return 1; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void UpdateCursor();

private:
    int m_pageNo = 1;
    int m_zoomPercent = 100;
    TRVZoomMode m_zoomMode = rvzmFullPage;
    TCursor m_zoomInCursor = crRVZoomIn;
    TCursor m_zoomOutCursor = crRVZoomOut;
    TCursor m_cursor = 0;
    TRVMarginsPen m_marginsPen;
    TRVPAPen m_printableAreaPen;
    qv::TRect m_paperRect;
    qv::TRect m_areaRect;
};
