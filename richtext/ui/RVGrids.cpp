// The cell grid: geometry, selection, keyboard, scrolling and painting, and its widget.
#include "richtext/ui/RVGrids.h"

#include "platform/DrawControls.h"
#include "platform/FormControls.h"
#include "platform/QtCanvas.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace {

// The width of a vertical scroll bar (SM_CXVSCROLL).
constexpr int kScrollBarWidth = 17;
// The sunken client edge of the single border.
constexpr int kClientEdge = 2;

}

// A constructor does not reach overrides in derived classes, and the qualified name makes that
// plain. A derived grid has to apply its own defaults itself.
TRVCustomGrid::TRVCustomGrid()
{
    TRVCustomGrid::InitDefaults();
}

void TRVCustomGrid::InitDefaults()
{
}

// The grid holds the logic and reaches its widget only through this pointer, while TRVGridControl
// owns the grid, attaches itself here and detaches in its destructor. Without a window the setters
// still store their values, and Paint works from the size computed from the cells. Nothing is laid
// out here; that waits for the next Resize.
void TRVCustomGrid::SetWindow(TRVGridWindow* window)
{
    m_window = window;
}

void TRVCustomGrid::SetColCount(int value)
{
    // Checked before anything is stored, so a refused value leaves the grid unchanged. Resize
    // divides by this count.
    if (value < 1)
        throw qv::EAssertionFailed(qv::Format("Incorrect ColCount value %d", {qv::Variant(value)}));
    m_colCount = value;
    Resize();
}

void TRVCustomGrid::SetRowCount(int value)
{
    if (value < 1)
        throw qv::EAssertionFailed(qv::Format("Incorrect RowCount value %d", {qv::Variant(value)}));
    m_rowCount = value;
    // The old top row might lie beyond the new last row, so the view starts again at the top.
    m_topRow = 0;
    Resize();
}

void TRVCustomGrid::SetRowsVisible(int value)
{
    if (value < 1)
        throw qv::EAssertionFailed(qv::Format("Incorrect RowsVisible value %d", {qv::Variant(value)}));
    // Read before the new value is stored, since the number of visible rows helps to decide
    // whether a scroll bar is needed. When the answer changes, the window has to make or give up
    // room for the bar, and RecreateWindow lays out the cells as part of that.
    const bool neededBefore = NeedsScrollBar();
    m_rowsVisible = value;
    m_topRow = 0;
    if (neededBefore != NeedsScrollBar() && HasWindow()) {
        m_window->RecreateWindow();
        UpdateScrollBar();
    } else {
        Resize();
    }
}

void TRVCustomGrid::SetDefaultColWidth(int value)
{
    m_defaultColWidth = value;
    Resize();
}

void TRVCustomGrid::SetDefaultRowHeight(int value)
{
    m_defaultRowHeight = value;
    Resize();
}

void TRVCustomGrid::SetGridLineWidth(int value)
{
    m_gridLineWidth = value;
    Resize();
}

void TRVCustomGrid::SetGridLineColor(qv::TColor value)
{
    m_gridLineColor = value;
    Invalidate();
}

void TRVCustomGrid::SetBoundsType(TRVGridBoundsType value)
{
    m_boundsType = value;
    // The window's size now follows the cells, or the cells its size.
    if (m_window)
        m_window->RecreateWindow();
    else
        Resize();
}

void TRVCustomGrid::SetBorderStyle(TRVGridBorderStyle value)
{
    m_borderStyle = value;
    if (m_window)
        m_window->RecreateWindow();
}

void TRVCustomGrid::Invalidate()
{
    if (m_window)
        m_window->Invalidate();
}

// ---- Geometry --------------------------------------------------------------------------------

int TRVCustomGrid::ColLeft(int col) const
{
    if (m_boundsType == bbtByCellBounds)
        return col * (m_defaultColWidth + m_gridLineWidth);
    return int(std::int64_t(col) * (m_gridLineWidth * 1000 + m_cellWidth1000) / 1000);
}

int TRVCustomGrid::RowTop(int row) const
{
    // Counted from the top row, so rows scrolled out above have negative positions.
    const int r = row - m_topRow;
    if (m_boundsType == bbtByCellBounds)
        return r * (m_defaultRowHeight + m_gridLineWidth);
    return int(std::int64_t(r) * RowHeightStep() / 1000);
}

int TRVCustomGrid::RowHeightStep() const
{
    return m_gridLineWidth * 1000 + m_cellHeight1000;
}

qv::TRect TRVCustomGrid::CellRect(int col, int row) const
{
    // The far edges come from the start of the next cell less the line, not from a fixed size, so
    // cells and lines meet without gaps when the stretched sizes round differently.
    return qv::TRect{ColLeft(col), RowTop(row), ColLeft(col + 1) - m_gridLineWidth, RowTop(row + 1) - m_gridLineWidth};
}

int TRVCustomGrid::ColAt(int x) const
{
    if (x <= 0)
        return -1;
    // Starts one past the last column, so a point to the right of the cells gives ColCount, which
    // SelectCell refuses, and not the last column.
    for (int col = m_colCount; col >= 0; --col) {
        if (ColLeft(col) < x)
            return col;
    }
    return -1;
}

int TRVCustomGrid::RowAt(int y) const
{
    // Covers one row below and one above the visible ones. Dragging just past an edge thus gives
    // the neighbouring row, and SelectCell scrolls it into view: with rows 2 to 6 visible, a point
    // below gives row 7 and the top row becomes 3.
    for (int row = m_topRow + m_rowsVisible; row >= m_topRow - 1; --row) {
        if (RowTop(row) < y)
            return row;
    }
    return -1;
}

qv::TSize TRVCustomGrid::CellBoundsClientSize() const
{
    // Lines stand only between cells, so one line is taken off: three columns of 20 with lines of
    // 1 need 21 × 3 - 1 = 62.
    return qv::TSize{(m_defaultColWidth + m_gridLineWidth) * m_colCount - m_gridLineWidth,
        (m_defaultRowHeight + m_gridLineWidth) * m_rowsVisible - m_gridLineWidth};
}

void TRVCustomGrid::Resize()
{
    if (!m_window)
        return;
    // The two bounds types work in opposite directions. Here the cells are computed from the
    // window's client area, after the lines between them are taken off; in the other branch the
    // window is sized from the cells, once it has been created.
    if (m_boundsType == bbtByGridBounds) {
        const qv::TSize client = m_window->ClientSize();
        m_cellWidth1000 = qv::MulDiv(client.cx - (m_colCount - 1) * m_gridLineWidth, 1000, m_colCount);
        m_cellHeight1000 = qv::MulDiv(client.cy - (m_rowsVisible - 1) * m_gridLineWidth, 1000, m_rowsVisible);
    } else if (HasWindow()) {
        const qv::TSize size = CellBoundsClientSize();
        m_window->SetClientSize(size.cx, size.cy);
    }
    UpdateScrollBar();
    Invalidate();
}

// ---- Painting --------------------------------------------------------------------------------

void TRVCustomGrid::Paint(qv::Canvas& canvas)
{
    canvas.SetFont(Font);
    canvas.Brush() = qv::TBrush{Color, qv::bsSolid};
    const qv::TSize client = m_window ? m_window->ClientSize() : CellBoundsClientSize();
    canvas.FillRect(qv::TRect{0, 0, client.cx, client.cy});
    if (m_gridLineWidth > 0)
        DrawGridLines(canvas);
    // The loop runs over the visible rows whether or not they exist. With three rows and five
    // visible, OnDrawCell is also called for rows 3 and 4, so a handler must check the row against
    // its data.
    for (int col = 0; col < m_colCount; ++col) {
        for (int row = m_topRow; row < m_topRow + m_rowsVisible; ++row)
            DrawCell(canvas, col, row, col == m_col && row == m_row, CellRect(col, row));
    }
}

void TRVCustomGrid::DrawGridLines(qv::Canvas& canvas)
{
    const qv::TSize client = m_window ? m_window->ClientSize() : CellBoundsClientSize();
    canvas.Pen() = qv::TPen{m_gridLineColor, qv::psSolid, m_gridLineWidth, qv::pmCopy};
    const int shift = (m_gridLineWidth + 1) / 2;
    for (int col = 1; col < m_colCount; ++col) {
        const int x = ColLeft(col) - shift;
        canvas.MoveTo(x, 0);
        canvas.LineTo(x, client.cy);
    }
    for (int row = m_topRow + 1; row < m_topRow + m_rowsVisible; ++row) {
        const int y = RowTop(row) - shift;
        canvas.MoveTo(0, y);
        canvas.LineTo(client.cx, y);
    }
}

void TRVCustomGrid::DrawCell(qv::Canvas& canvas, int col, int row, bool selected, const qv::TRect& rect)
{
    canvas.Brush() = qv::TBrush{selected ? qv::clHighlight : Color, qv::bsSolid};
    // Set for each cell, because a selected cell drawn before leaves the highlight colour in the
    // canvas. OnDrawCell finds brush and font colour ready and the background filled.
    canvas.Font().Color = selected ? qv::clHighlightText : Font.Color;
    canvas.FillRect(rect);
    if (OnDrawCell)
        OnDrawCell(*this, col, row, rect, selected, canvas);
}

// ---- Selection -------------------------------------------------------------------------------

bool TRVCustomGrid::SelectCell(int col, int row)
{
    // Column and row are judged separately: a valid one is taken even when the other is refused
    // and the result is false. KeyDown relies on this and passes -1 or the count at the edges.
    bool result = true;
    if (col >= 0 && col < m_colCount)
        m_col = col;
    else
        result = false;
    if (row >= 0 && row < m_rowCount)
        m_row = row;
    else
        result = false;
    if (m_row < m_topRow || m_row >= m_topRow + m_rowsVisible) {
        // Scrolls no further than needed. With five rows visible, going down to row 7 gives 7 - 5
        // + 1 = 3, so rows 3 to 7 show; going up makes the row the top one.
        m_topRow = m_row < m_topRow ? m_row : std::max(m_row - m_rowsVisible + 1, 0);
        UpdateScrollPos();
    }
    // Runs even when the cell was refused or is the same as before, so a handler cannot take the
    // call as a sign of change.
    DoSelectCell();
    return result;
}

void TRVCustomGrid::DoSelectCell()
{
    if (OnSelectCell)
        OnSelectCell(*this);
}

void TRVCustomGrid::TopLeftChanged()
{
    // Scrolling takes the selection along: it moves to the nearest visible row. That row is
    // already in view, so SelectCell does not scroll again.
    if (m_row < m_topRow)
        SelectCell(m_col, m_topRow);
    else if (m_row >= m_topRow + m_rowsVisible)
        SelectCell(m_col, m_topRow + m_rowsVisible - 1);
    if (OnTopLeftChanged)
        OnTopLeftChanged(*this);
}

// ---- Input -----------------------------------------------------------------------------------

void TRVCustomGrid::MouseDown(int button, int, int x, int y)
{
    // Comes before the button test, so a press of any button takes the focus, while only the left
    // one selects.
    if (m_window && m_window->CanFocus())
        m_window->SetFocus();
    if (button != 0)
        return;
    // The old cell's place must be taken before SelectCell changes the selection. The old and the
    // new cell are then repainted at once, without waiting for the next paint event.
    const qv::TRect before = CellRect(m_col, m_row);
    if (SelectCell(ColAt(x), RowAt(y)) && m_window) {
        m_window->RepaintNow(before);
        m_window->RepaintNow(CellRect(m_col, m_row));
    }
}

void TRVCustomGrid::MouseMove(int shift, int x, int y)
{
    // Dragging with the left button held acts as a new press at each point.
    if (shift & qv::ssLeft)
        MouseDown(0, shift, x, y);
}

void TRVCustomGrid::KeyDown(std::uint16_t key, int shift)
{
    int col = m_col;
    int row = m_row;
    // An exact comparison: Ctrl together with Shift or Alt does not count, and Home and End then
    // move within the row.
    const bool ctrlAlone = shift == qv::ssCtrl;
    switch (key) {
    // Page Up and Page Down go to the first and the last row, not by one page.
    case VK_PRIOR:
        row = 0;
        break;
    case VK_NEXT:
        row = m_rowCount - 1;
        break;
    case VK_HOME:
        col = 0;
        if (ctrlAlone)
            row = 0;
        break;
    case VK_END:
        col = m_colCount - 1;
        if (ctrlAlone)
            row = m_rowCount - 1;
        break;
    case VK_LEFT:
        --col;
        break;
    case VK_RIGHT:
        ++col;
        break;
    case VK_UP:
        --row;
        break;
    case VK_DOWN:
        ++row;
        break;
    default:
        // The widget passes 0 for keys the grid does not handle. They leave the selection alone
        // and only cause a repaint.
        Invalidate();
        return;
    }
    SelectCell(col, row);
    Invalidate();
}

// Takes the row without a range check; Scroll and MouseWheel limit it beforehand. The view moves
// first, because TopLeftChanged fits the selection to the new top row.
void TRVCustomGrid::SetTopRow(int row)
{
    m_topRow = row;
    UpdateScrollPos();
    TopLeftChanged();
}

void TRVCustomGrid::Scroll(TRVScrollCode code, int position)
{
    if (m_window && m_window->CanFocus())
        m_window->SetFocus();
    // The largest top row that still fills the view: 6 for ten rows with four visible, and 0 when
    // all rows fit.
    const int last = std::max(0, m_rowCount - m_rowsVisible);
    int top = m_topRow;
    switch (code) {
    case SB_LINEUP:
        if (top > 0)
            --top;
        break;
    case SB_LINEDOWN:
        if (top < last)
            ++top;
        break;
    case SB_PAGEUP:
        top = std::max(0, top - m_rowsVisible);
        break;
    case SB_PAGEDOWN:
        top = std::min(last, top + m_rowsVisible);
        break;
    case SB_TOP:
        top = 0;
        break;
    case SB_BOTTOM:
        top = last;
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        top = std::clamp(position, 0, last);
        break;
    }
    SetTopRow(top);
}

void TRVCustomGrid::MouseWheel(int delta)
{
    // A fine wheel or a touch pad sends parts of a notch; they add up to whole rows, and a fast
    // turn reported at once moves as many rows as it has notches.
    constexpr int kWheelNotch = 120;
    // A turn in the other direction drops the part of a notch saved so far, so the grid answers at
    // once instead of first working off the old rest.
    if ((delta > 0) != (m_wheelRest > 0))
        m_wheelRest = 0;
    m_wheelRest += delta;
    // Three reports of 50 make 150, which is one row with 30 left over. The division cuts towards
    // zero, so a downward turn of -300 gives -2 rows and keeps -60. A positive delta moves towards
    // the first row.
    const int rows = m_wheelRest / kWheelNotch;
    m_wheelRest -= rows * kWheelNotch;
    const int last = std::max(0, m_rowCount - m_rowsVisible);
    const int top = std::clamp(m_topRow - rows, 0, last);
    if (top != m_topRow)
        SetTopRow(top);
}

void TRVCustomGrid::UpdateScrollBar()
{
    if (!HasWindow())
        return;
    // The range is given as the last row's index together with the page size; the widget turns the
    // two into the largest top row.
    if (NeedsScrollBar())
        m_window->UpdateScrollBar(true, m_rowCount - 1, m_rowsVisible, m_topRow);
    else
        m_window->UpdateScrollBar(false, 0, 0, 0);
    UpdateScrollPos();
}

void TRVCustomGrid::UpdateScrollPos()
{
    if (HasWindow() && NeedsScrollBar())
        m_window->UpdateScrollBar(true, m_rowCount - 1, m_rowsVisible, m_topRow);
    Invalidate();
}

// ---- The widget ------------------------------------------------------------------------------

TRVGridControl::TRVGridControl(QWidget* parent)
    : TRVGridControl(std::make_unique<TRVGrid>(), parent)
{
}

TRVGridControl::TRVGridControl(std::unique_ptr<TRVCustomGrid> grid, QWidget* parent)
    : QWidget(parent)
    , m_grid(std::move(grid))
    , m_scrollBar(new QScrollBar(Qt::Vertical, this))
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not erase the background before painting, so paintEvent has to cover the widget: the
    // edge, then the client area that Paint fills first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_scrollBar->setFocusPolicy(Qt::NoFocus);
    m_scrollBar->hide();
    // This signal comes when the slider position has been adjusted but its value not yet passed
    // on, so the position can still be corrected to the grid's own top row at the end.
    connect(m_scrollBar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (m_settingScroll)
            return;
        TRVScrollCode code;
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            code = SB_LINEDOWN;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            code = SB_LINEUP;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = SB_PAGEDOWN;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = SB_PAGEUP;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = SB_TOP;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = SB_BOTTOM;
            break;
        case QAbstractSlider::SliderMove:
            code = SB_THUMBTRACK;
            break;
        default:
            return;
        }
        m_grid->Scroll(code, m_scrollBar->sliderPosition());
        // The grid decides where it stands; the scroll bar shows that.
        m_scrollBar->setSliderPosition(m_grid->TopRow());
    });
    m_grid->Font = qv::FromQFont(font());
    m_grid->SetWindow(this);
    // The size is set here directly because Resize sizes the window from the cells only once it
    // has been created.
    if (m_grid->BoundsType() == bbtByCellBounds) {
        const qv::TSize client = m_grid->CellBoundsClientSize();
        SetClientSize(client.cx, client.cy);
    } else {
        resize(100, 100);
    }
}

TRVGridControl::~TRVGridControl()
{
    // The grid is a member and outlives this body, so it is detached first and cannot call into a
    // widget that is being destroyed.
    m_grid->SetWindow(nullptr);
}

int TRVGridControl::FrameWidth() const
{
    return m_grid->BorderStyle() == bsSingle ? kClientEdge : 0;
}

QRect TRVGridControl::ClientRect() const
{
    const int frame = FrameWidth();
    // Asks whether the bar would show along with this widget, so the width is right even before
    // the widget itself is shown.
    const int scroll = m_scrollBar->isVisibleTo(this) ? kScrollBarWidth : 0;
    return QRect(frame, frame, std::max(0, width() - 2 * frame - scroll), std::max(0, height() - 2 * frame));
}

void TRVGridControl::PlaceScrollBar()
{
    const int frame = FrameWidth();
    m_scrollBar->setGeometry(width() - frame - kScrollBarWidth, frame, kScrollBarWidth, std::max(0, height() - 2 * frame));
}

QSize TRVGridControl::sizeHint() const
{
    if (m_grid->BoundsType() != bbtByCellBounds)
        return size();
    const qv::TSize client = m_grid->CellBoundsClientSize();
    const int scroll = m_grid->NeedsScrollBar() ? kScrollBarWidth : 0;
    return QSize(client.cx + 2 * FrameWidth() + scroll, client.cy + 2 * FrameWidth());
}

bool TRVGridControl::HasWindow() const
{
    // Qt creates the window late, as a rule at the first show. Until then the grid pushes neither
    // its cell size nor its scroll state; showEvent makes up for that.
    return testAttribute(Qt::WA_WState_Created);
}

qv::TSize TRVGridControl::ClientSize() const
{
    return qv::FromQSize(ClientRect().size());
}

void TRVGridControl::SetClientSize(int width, int height)
{
    const int scroll = m_grid->NeedsScrollBar() ? kScrollBarWidth : 0;
    // Fixes both the minimum and the maximum size, so RecreateWindow has to lift them before the
    // widget can be stretched again.
    setFixedSize(width + 2 * FrameWidth() + scroll, height + 2 * FrameWidth());
}

void TRVGridControl::Invalidate()
{
    update();
}

void TRVGridControl::RepaintNow(const qv::TRect& rect)
{
    // Cell rectangles count from the client area's corner, so they are moved past the edge and cut
    // off at the client area.
    repaint(qv::ToQRect(rect).translated(ClientRect().topLeft()).intersected(ClientRect()));
}

void TRVGridControl::UpdateScrollBar(bool visible, int max, int page, int position)
{
    m_settingScroll = true;
    // For ten rows with four visible, max is 9 and page 4, which gives 9 - 4 + 1 = 6, the same
    // limit that Scroll uses.
    m_scrollBar->setRange(0, std::max(0, max - page + 1));
    m_scrollBar->setPageStep(std::max(1, page));
    m_scrollBar->setSingleStep(1);
    m_scrollBar->setValue(position);
    m_settingScroll = false;
    // Resize below calls back into this method. By then the visibility matches, so the second pass
    // ends here and the two do not call each other without end.
    if (m_scrollBar->isVisibleTo(this) != visible) {
        m_scrollBar->setVisible(visible);
        PlaceScrollBar();
        // The client area changed width: stretched cells follow it, fixed cells move the edge.
        m_grid->Resize();
    }
}

// The widget itself stays; only its size limits, scroll bar and layout are renewed. The bar is
// shown or hidden before Resize, because ClientSize leaves out the bar's width.
void TRVGridControl::RecreateWindow()
{
    if (m_grid->BoundsType() == bbtByGridBounds) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    m_scrollBar->setVisible(m_grid->NeedsScrollBar());
    PlaceScrollBar();
    m_grid->Resize();
    update();
}

bool TRVGridControl::CanFocus() const
{
    return isVisible() && isEnabled() && (focusPolicy() & Qt::TabFocus);
}

void TRVGridControl::SetFocus()
{
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
}

void TRVGridControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    qv::QtCanvas canvas(painter);
    if (FrameWidth() > 0) {
        qv::TRect frame{0, 0, width(), height()};
        qv::DrawEdge(canvas, frame, qv::EDGE_SUNKEN, qv::BF_RECT);
    }
    const QRect client = ClientRect();
    // From here on 0, 0 is the client area's corner, as the grid expects; the mouse handlers
    // subtract the same corner. The clip set next uses these coordinates and keeps cells off the
    // edge and the scroll bar.
    canvas.SetViewportOrgEx(client.left(), client.top());
    canvas.IntersectClipRect(qv::TRect{0, 0, client.width(), client.height()});
    m_grid->Paint(canvas);
}

void TRVGridControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    PlaceScrollBar();
    m_grid->Resize();
}

void TRVGridControl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window exists by now, so a cell size or scroll state held back earlier is applied here.
    m_grid->Resize();
}

void TRVGridControl::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint() - ClientRect().topLeft();
    const int button = event->button() == Qt::LeftButton ? 0 : event->button() == Qt::RightButton ? 1 : 2;
    m_grid->MouseDown(button, GridShiftState(event->modifiers()), p.x(), p.y());
}

void TRVGridControl::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint() - ClientRect().topLeft();
    // A move event names no button of its own, so the held left button is read from buttons() and
    // passed as a flag, which MouseMove tests.
    const int shift = GridShiftState(event->modifiers()) | ((event->buttons() & Qt::LeftButton) ? qv::ssLeft : 0);
    m_grid->MouseMove(shift, p.x(), p.y());
}

void TRVGridControl::keyPressEvent(QKeyEvent* event)
{
    // Of the keys a dialog uses, the grid takes only the arrows; Enter and Escape go on to the
    // hosting dialog's default and cancel buttons, and every other key on to its parents.
    const std::uint16_t key = GridKeyCode(event->key());
    if (key == VK_RETURN || key == VK_ESCAPE) {
        event->ignore();
        return;
    }
    // These keys change the selection and stop here. Any other goes to the grid as 0 and then to
    // QWidget, which lets it pass to the parent.
    const bool moves = key == VK_PRIOR || key == VK_NEXT || key == VK_HOME || key == VK_END || key == VK_LEFT
        || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
    m_grid->KeyDown(moves ? key : 0, GridShiftState(event->modifiers()));
    if (moves)
        event->accept();
    else
        QWidget::keyPressEvent(event);
}

void TRVGridControl::wheelEvent(QWheelEvent* event)
{
    if (event->angleDelta().y() != 0)
        m_grid->MouseWheel(event->angleDelta().y());
    // Accepted even for a purely sideways turn or at the ends of the list, so a scrolling parent
    // does not move along.
    event->accept();
}

void TRVGridControl::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Only the font for drawing follows; the row height stays as it was set.
    if (event->type() == QEvent::FontChange)
        m_grid->Font = qv::FromQFont(font());
}

std::uint16_t GridKeyCode(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_PageUp:
        return VK_PRIOR;
    case Qt::Key_PageDown:
        return VK_NEXT;
    case Qt::Key_Home:
        return VK_HOME;
    case Qt::Key_End:
        return VK_END;
    case Qt::Key_Left:
        return VK_LEFT;
    case Qt::Key_Right:
        return VK_RIGHT;
    case Qt::Key_Up:
        return VK_UP;
    case Qt::Key_Down:
        return VK_DOWN;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return VK_RETURN;
    case Qt::Key_Escape:
        return VK_ESCAPE;
    case Qt::Key_F4:
        return VK_F4;
    default:
        return 0;
    }
}

// Other modifiers are dropped, such as the keypad flag, which would otherwise spoil the exact Ctrl
// test in KeyDown.
int GridShiftState(Qt::KeyboardModifiers modifiers)
{
    return ((modifiers & Qt::ShiftModifier) ? qv::ssShift : 0) | ((modifiers & Qt::AltModifier) ? qv::ssAlt : 0)
        | ((modifiers & Qt::ControlModifier) ? qv::ssCtrl : 0);
}
