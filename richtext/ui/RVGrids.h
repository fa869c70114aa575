// A light owner-drawn grid of equal cells with one current cell, keyboard and mouse selection
// and vertical scrolling by whole rows: the grid's logic without Qt, and the widget showing it.
#pragma once

#include "platform/Canvas.h"
#include "platform/Graphics.h"

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QScrollBar;

enum TRVGridBoundsType {
    bbtByCellBounds, // the client size follows the cells
    bbtByGridBounds, // the cells stretch to fill the client size
};

enum TRVGridBorderStyle { bsNone, bsSingle };

// Scroll bar requests (SB_xxx).
enum TRVScrollCode { SB_LINEUP, SB_LINEDOWN, SB_PAGEUP, SB_PAGEDOWN, SB_THUMBPOSITION, SB_THUMBTRACK, SB_TOP, SB_BOTTOM };

// Virtual key codes the grids handle.
constexpr std::uint16_t VK_PRIOR = 0x21;
constexpr std::uint16_t VK_NEXT = 0x22;
constexpr std::uint16_t VK_END = 0x23;
constexpr std::uint16_t VK_HOME = 0x24;
constexpr std::uint16_t VK_LEFT = 0x25;
constexpr std::uint16_t VK_UP = 0x26;
constexpr std::uint16_t VK_RIGHT = 0x27;
constexpr std::uint16_t VK_DOWN = 0x28;
constexpr std::uint16_t VK_RETURN = 0x0D;
constexpr std::uint16_t VK_ESCAPE = 0x1B;
constexpr std::uint16_t VK_F4 = 0x73;

// What a grid asks of the window it is shown in. Does not own the grid.
class TRVGridWindow {
public:
    virtual ~TRVGridWindow() = default;
    // True once the window exists (the control was shown at least once).
    virtual bool HasWindow() const = 0;
    virtual qv::TSize ClientSize() const = 0;
    virtual void SetClientSize(int width, int height) = 0;
    // Schedules a repaint of everything, or draws a part at once.
    virtual void Invalidate() = 0;
    virtual void RepaintNow(const qv::TRect& rect) = 0;
    // The vertical scroll bar: shown or not, its range 0..max, its page and position.
    virtual void UpdateScrollBar(bool visible, int max, int page, int position) = 0;
    // The frame changed (border style, scroll bar switched on or off).
    virtual void RecreateWindow() = 0;
    virtual bool CanFocus() const = 0;
    virtual void SetFocus() = 0;
};

// The grid. Geometry in client pixels; in bbtByGridBounds the cell size is kept in thousandths
// of a pixel. Painting covers only the visible rows, so its cost does not grow with RowCount.
class TRVCustomGrid {
public:
    TRVCustomGrid();
    virtual ~TRVCustomGrid() = default;
    TRVCustomGrid(const TRVCustomGrid&) = delete;
    TRVCustomGrid& operator=(const TRVCustomGrid&) = delete;

    // The window that shows the grid; nullptr detaches it. Not owned.
    void SetWindow(TRVGridWindow* window);
    TRVGridWindow* Window() const { return m_window; }

    int ColCount() const { return m_colCount; }
    int RowCount() const { return m_rowCount; }
    int RowsVisible() const { return m_rowsVisible; }
    // Below 1 raises EAssertionFailed "Incorrect ColCount value %d" (RowCount, RowsVisible
    // alike) and keeps the old value.
    void SetColCount(int value);
    void SetRowCount(int value);
    void SetRowsVisible(int value);
    int DefaultColWidth() const { return m_defaultColWidth; }
    void SetDefaultColWidth(int value);
    int DefaultRowHeight() const { return m_defaultRowHeight; }
    void SetDefaultRowHeight(int value);
    int GridLineWidth() const { return m_gridLineWidth; }
    void SetGridLineWidth(int value);
    qv::TColor GridLineColor() const { return m_gridLineColor; }
    void SetGridLineColor(qv::TColor value);
    TRVGridBoundsType BoundsType() const { return m_boundsType; }
    void SetBoundsType(TRVGridBoundsType value);
    TRVGridBorderStyle BorderStyle() const { return m_borderStyle; }
    void SetBorderStyle(TRVGridBorderStyle value);
    int Col() const { return m_col; }
    int Row() const { return m_row; }
    int TopRow() const { return m_topRow; }
    // Cell size in thousandths of a pixel (bbtByGridBounds).
    int CellWidth1000() const { return m_cellWidth1000; }
    int CellHeight1000() const { return m_cellHeight1000; }
    // True when the grid needs its scroll bar (RowsVisible < RowCount).
    bool NeedsScrollBar() const { return m_rowsVisible < m_rowCount; }

    qv::TColor Color = qv::clWindow;
    qv::TFont Font;

    // Draws one cell: sender, column, row, rectangle, selected, and the canvas to draw on.
    std::function<void(TRVCustomGrid&, int, int, const qv::TRect&, bool, qv::Canvas&)> OnDrawCell;
    std::function<void(TRVCustomGrid&)> OnSelectCell;
    std::function<void(TRVCustomGrid&)> OnTopLeftChanged;

    // ---- Geometry ----
    int ColLeft(int col) const;
    virtual int RowTop(int row) const;
    qv::TRect CellRect(int col, int row) const;
    // The column or row at a point; -1 outside. A point on a boundary belongs to the cell
    // before it.
    int ColAt(int x) const;
    int RowAt(int y) const;

    // ---- Behaviour ----
    // Makes (col, row) the current cell; a coordinate out of range is left as it was and makes
    // the result false. Scrolls the row into view and raises OnSelectCell.
    virtual bool SelectCell(int col, int row);
    // The window's size changed: cell size or client size follows the bounds type.
    virtual void Resize();
    // Draws the whole client area.
    void Paint(qv::Canvas& canvas);
    // Mouse and keys as the window receives them (button 0 left, shift the ss bits).
    void MouseDown(int button, int shift, int x, int y);
    void MouseMove(int shift, int x, int y);
    void KeyDown(std::uint16_t key, int shift);
    void Scroll(TRVScrollCode code, int position = 0);
    // A turn of the wheel by `delta` (120 a notch, positive up): TopRow moves one row per whole
    // notch within its bounds; parts of a notch add up over calls in the same direction.
    void MouseWheel(int delta);
    // Sends the scroll bar state to the window.
    void UpdateScrollBar();
    // The client size the cells need in bbtByCellBounds.
    virtual qv::TSize CellBoundsClientSize() const;

protected:
    virtual void InitDefaults();
    virtual void DrawGridLines(qv::Canvas& canvas);
    virtual void DrawCell(qv::Canvas& canvas, int col, int row, bool selected, const qv::TRect& rect);
    virtual void DoSelectCell();
    virtual void TopLeftChanged();
    void Invalidate();
    bool HasWindow() const { return m_window && m_window->HasWindow(); }

private:
    int RowHeightStep() const;
    void UpdateScrollPos();
    void SetTopRow(int row);

    TRVGridWindow* m_window = nullptr;
    int m_colCount = 10;
    int m_rowCount = 10;
    int m_rowsVisible = 10;
    int m_defaultColWidth = 16;
    int m_defaultRowHeight = 16;
    int m_gridLineWidth = 1;
    qv::TColor m_gridLineColor = qv::clScrollBar;
    TRVGridBoundsType m_boundsType = bbtByCellBounds;
    TRVGridBorderStyle m_borderStyle = bsSingle;
    int m_col = 0;
    int m_row = 0;
    int m_topRow = 0;
    int m_wheelRest = 0;
    int m_cellWidth1000 = 16000;
    int m_cellHeight1000 = 16000;
};

// The grid as dialogs place it.
class TRVGrid : public TRVCustomGrid {
};

// The widget that shows a grid: its frame (a sunken client edge for the single border), the
// scroll bar when the grid needs one, painting through the canvas, and mouse, keys and wheel
// handed to the grid. Owns the grid.
class TRVGridControl : public QWidget, private TRVGridWindow {
    Q_OBJECT
public:
    explicit TRVGridControl(QWidget* parent = nullptr);
    TRVGridControl(std::unique_ptr<TRVCustomGrid> grid, QWidget* parent);
    ~TRVGridControl() override;

    TRVCustomGrid& Grid() { return *m_grid; }
    QScrollBar* ScrollBar() const { return m_scrollBar; }
    // Where the grid's client area (cell coordinates 0, 0) lies in the widget, inside the frame.
    QPoint ClientOrigin() const { return ClientRect().topLeft(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool HasWindow() const override;
    qv::TSize ClientSize() const override;
    void SetClientSize(int width, int height) override;
    void Invalidate() override;
    void RepaintNow(const qv::TRect& rect) override;
    void UpdateScrollBar(bool visible, int max, int page, int position) override;
    void RecreateWindow() override;
    bool CanFocus() const override;
    void SetFocus() override;

    int FrameWidth() const;
    QRect ClientRect() const;
    void PlaceScrollBar();

    std::unique_ptr<TRVCustomGrid> m_grid;
    QScrollBar* m_scrollBar;
    bool m_settingScroll = false;
};

// The key code of a Qt key for the grids' handling, 0 for keys they do not know.
std::uint16_t GridKeyCode(int qtKey);
// The ss bits of Qt's keyboard modifiers.
int GridShiftState(Qt::KeyboardModifiers modifiers);
