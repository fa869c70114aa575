// The print preview control: zoom, navigation, the click that switches the zoom, the cursors and
// the painting of the sheet.
#include "richtext/layout/CRVPP.h"

#include "platform/Canvas.h"
#include "richtext/core/RVFuncs.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPixmap>
#include <QStyle>

#include <algorithm>

// The cursors are embedded in the static rich-text library; its resources must be registered by
// a call (outside any namespace) before the first read.
static void RegisterCursorResources()
{
    Q_INIT_RESOURCE(richtext_cursors);
}

namespace {

// The screen's cursor of a number: the zoom cursors from the library's pictures (hot spot at the
// centre of the glass), the arrow for any other.
QCursor ScreenCursor(TCursor cursor)
{
    // The static is initialised once, on the first call, so the registration runs ahead of the
    // first QPixmap read below; the comma expression only gives the static a value.
    static const bool registered = (RegisterCursorResources(), true);
    (void)registered;
    switch (cursor) {
    case crRVZoomIn: return QCursor(QPixmap(":/richtext/cursors/zoom-in.png"), 12, 12);
    case crRVZoomOut: return QCursor(QPixmap(":/richtext/cursors/zoom-out.png"), 12, 12);
    default: return QCursor(Qt::ArrowCursor);
    }
}

}

TCustomRVPrintPreview::TCustomRVPrintPreview(QWidget* parent)
    : TRVScroller(parent)
{
    resize(100, 100);
    SetBorderStyle(TBorderStyle::bsSingle);
    LineStep = 10;
    SetPageNo(1);
    UpdateCursor();
}

TCustomRVPrintPreview::~TCustomRVPrintPreview() = default;

void TCustomRVPrintPreview::SetPageNo(int pageNo)
{
    m_pageNo = pageNo;
    Invalidate();
}

void TCustomRVPrintPreview::SetZoomPercent(int percent)
{
    const int old = m_zoomPercent;
    // The zoom left for 100 becomes the one a click returns to: going from 75 to 100 stores 75.
    // Setting 100 again while at 100 keeps the stored value.
    if (percent == 100 && old != 100)
        SwitchZoom = old;
    m_zoomPercent = percent;
    if (!CanDrawContent())
        return;
    // The hook gives the margins unscaled on each call. The paper sizes below need them that way,
    // so they are scaled last; earlier scaling would apply the percent twice. With a width of 600,
    // side margins of 20 and 50 per cent, the page is 300, the paper 320 and each side margin 10.
    GetMinMargins(MinMargins);
    const int width = GetPreviewWidth();
    const int height = GetPreviewHeight();
    PageWidthZ = RVMulDiv(width, percent, 100);
    PageHeightZ = RVMulDiv(height, percent, 100);
    PaperWidthZ = RVMulDiv(width + MinMargins.Left + MinMargins.Right, percent, 100);
    PaperHeightZ = RVMulDiv(height + MinMargins.Top + MinMargins.Bottom, percent, 100);
    MinMargins = qv::TRect{RVMulDiv(MinMargins.Left, percent, 100), RVMulDiv(MinMargins.Top, percent, 100),
        RVMulDiv(MinMargins.Right, percent, 100), RVMulDiv(MinMargins.Bottom, percent, 100)};
    Invalidate();
    switch (m_zoomMode) {
    case rvzmFullPage: UpdateScrollBars(10, 10, true, false); break;
    case rvzmPageWidth: UpdateScrollBars(10, 2 * BackgroundMargin + PaperHeightZ, true, false); break;
    default:
        UpdateScrollBars(2 * BackgroundMargin + PaperWidthZ, 2 * BackgroundMargin + PaperHeightZ, true, false);
        break;
    }
    UpdateCursor();
    // Raised last, so a handler already reads the new sizes and cursor. Refitting to the same
    // percent, as a custom zoom does in UpdateZoom, raises nothing.
    if (percent != old && OnZoomChanged)
        OnZoomChanged(*this);
}

void TCustomRVPrintPreview::SetZoomMode(TRVZoomMode mode)
{
    m_zoomMode = mode;
    UpdateZoom();
}

void TCustomRVPrintPreview::UpdateZoom()
{
    if (!CanDrawContent())
        return;
    const int previewWidth = GetPreviewWidth();
    const int previewHeight = GetPreviewHeight();
    // The room a scroll bar takes across (the vertical bar's width, the horizontal bar's height).
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    int zoom = m_zoomPercent;
    switch (m_zoomMode) {
    case rvzmFullPage: {
        // The room of both scroll bars is taken off the outer size whether or not they show, so
        // showing or hiding a bar cannot change the result. With a bar of 17 and margins of 20, a
        // control 657 wide leaves 600; a page 800 wide gives 75, and the smaller of the two
        // directions is used.
        const int x = RVMulDiv(width() - bar - 2 * BackgroundMargin, 100, previewWidth);
        const int y = RVMulDiv(height() - bar - 2 * BackgroundMargin, 100, previewHeight);
        zoom = std::min(x, y);
        break;
    }
    case rvzmPageWidth: zoom = RVMulDiv(ClientWidth() - 2 * BackgroundMargin, 100, previewWidth); break;
    default: break;
    }
    // A control smaller than its margins or a page of no size still shows the page at 1 per cent.
    SetZoomPercent(std::max(zoom, 1));
}

void TCustomRVPrintPreview::SetZoomInCursor(TCursor cursor)
{
    m_zoomInCursor = cursor;
    UpdateCursor();
}

void TCustomRVPrintPreview::SetZoomOutCursor(TCursor cursor)
{
    m_zoomOutCursor = cursor;
    UpdateCursor();
}

void TCustomRVPrintPreview::UpdateCursor()
{
    if (ClickMode == rvcmNone) {
        m_cursor = 0;
    } else {
        // The same target as in Click, so the cursor tells which way the click goes. When
        // SwitchZoom is itself 100 and the zoom is 100, the zoom-out cursor shows.
        const int target = m_zoomPercent == 100 ? SwitchZoom : 100;
        m_cursor = m_zoomPercent < target ? m_zoomInCursor : m_zoomOutCursor;
    }
    viewport()->setCursor(ScreenCursor(m_cursor));
}

void TCustomRVPrintPreview::First() { SetPageNo(1); }

void TCustomRVPrintPreview::Last()
{
    if (CanDrawContent())
        SetPageNo(GetPageCount());
}

void TCustomRVPrintPreview::Next()
{
    if (CanDrawContent() && m_pageNo < GetPageCount())
        SetPageNo(m_pageNo + 1);
}

void TCustomRVPrintPreview::Prev()
{
    if (m_pageNo > 1)
        SetPageNo(m_pageNo - 1);
}

void TCustomRVPrintPreview::Click()
{
    if (ClickMode != rvcmSwitchZoom)
        return;
    const int zoom = m_zoomPercent == 100 ? SwitchZoom : 100;
    // The mode is set directly and before SetZoomPercent, which picks the scrolled area by it.
    // From a full page at 30 per cent a click goes to 100 and stores 30 in SwitchZoom; the next
    // click goes back to 30, still in custom mode.
    m_zoomMode = rvzmCustom;
    SetZoomPercent(zoom);
}

void TCustomRVPrintPreview::DrawMargins(qv::Canvas& canvas, const qv::TRect&, int)
{
    canvas.SetPen(m_marginsPen);
    canvas.Brush().Style = qv::bsClear;
}

void TCustomRVPrintPreview::DrawPrintableArea(qv::Canvas& canvas, const qv::TRect& rect, int)
{
    canvas.SetPen(m_printableAreaPen);
    canvas.Brush().Style = qv::bsClear;
    canvas.Rectangle(rect);
}

void TCustomRVPrintPreview::Paint(qv::Canvas& canvas)
{
    const qv::TRect client{0, 0, ClientWidth(), ClientHeight()};
    canvas.Brush().Color = Color;
    canvas.Brush().Style = qv::bsSolid;
    canvas.FillRect(client);
    if (!CanDrawContent())
        return;
    // The paper is centred in the larger of the client and the scrolled area, then moved by the
    // scroll position. With a client of 500 and a paper of 320 the left edge is 90; in custom
    // mode, a paper of 800 with margins of 20 makes the area 840 and the left edge 20 less HPos.
    // Vertical positions are counted in small steps, hence the multiplication.
    const int e = std::max(ClientWidth(), AreaWidth());
    const int g = std::max(ClientHeight(), AreaHeight() * GetVSmallStep()) - PaperHeightZ;
    const qv::TRect paper = qv::Bounds((e - PaperWidthZ) / 2 - HPos(), g / 2 - VPos() * GetVSmallStep(),
        PaperWidthZ, PaperHeightZ);
    const qv::TRect area = qv::Bounds(paper.Left + MinMargins.Left, paper.Top + MinMargins.Top, PageWidthZ,
        PageHeightZ);
    m_paperRect = paper;
    m_areaRect = area;
    // Painted before the paper, which covers all but a strip at the right and bottom.
    if (ShadowWidth > 0) {
        canvas.Brush().Color = ShadowColor;
        canvas.FillRect(qv::TRect{paper.Left + ShadowWidth, paper.Top + ShadowWidth, paper.Right + ShadowWidth,
            paper.Bottom + ShadowWidth});
    }
    canvas.Brush().Color = qv::clWhite;
    canvas.FillRect(paper);
    {
        qv::CanvasStateSaver saver(canvas);
        canvas.IntersectClipRect(area);
        DrawContent(canvas, area);
    }
    if (PageBorderColor != qv::clNone) {
        canvas.Pen().Style = qv::psSolid;
        canvas.Pen().Mode = qv::pmCopy;
        canvas.Pen().Width = PageBorderWidth;
        canvas.Pen().Color = PageBorderColor;
        canvas.Brush().Style = qv::bsClear;
        canvas.Rectangle(paper);
    }
    if (m_printableAreaPen.Style != qv::psClear)
        DrawPrintableArea(canvas, area, m_pageNo);
    if (m_marginsPen.Style != qv::psClear)
        DrawMargins(canvas, area, m_pageNo);
}

void TCustomRVPrintPreview::resizeEvent(QResizeEvent* event)
{
    TRVScroller::resizeEvent(event);
    Guarded([&] { UpdateZoom(); });
}

void TCustomRVPrintPreview::mousePressEvent(QMouseEvent* event)
{
    TRVScroller::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
}

void TCustomRVPrintPreview::mouseReleaseEvent(QMouseEvent* event)
{
    TRVScroller::mouseReleaseEvent(event);
    // A release outside the viewport switches nothing, so a press can be called off by dragging
    // away.
    if (event->button() == Qt::LeftButton && viewport()->rect().contains(event->position().toPoint()))
        Guarded([&] { Click(); });
}
