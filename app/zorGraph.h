// The plot control: series of (x, y) points drawn as polylines with markers between two axes,
// with title, captions, grid, zero lines, legend and crosshair; paints itself on any canvas.
#pragma once

#include "platform/Graphics.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QMenu;

namespace qv {
class Canvas;
class QtCanvas;
}

// One point of a series.
struct TPointXY {
    double x = 0;
    double y = 0;
    friend bool operator==(const TPointXY&, const TPointXY&) = default;
};

// One curve of a graph. Texts are 8-bit ANSI. Owned by its TzorGraph.
class TSerie {
public:
    std::vector<TPointXY> Points;
    std::string SerieName;
    qv::TColor SerieColor = qv::clBlack;
    int PointStyle = 0;          // 0 none, 1 dot, 2 square, 3 circle, 4 cross
    std::uint8_t LineStyle = 0;  // pen styles 0-4, 5 no line
    std::string VarX;
    std::string VarY;
    bool Locked = false;
    bool Failed = false;
};

// The plot control. Owns its series, fonts, pen and brush. Every graph paints into a backing
// image of its own size; the widget shows that image, and a new point is drawn into it with
// only the touched rectangle updated.
class TzorGraph : public QWidget {
    Q_OBJECT
public:
    explicit TzorGraph(QWidget* parent = nullptr);
    ~TzorGraph() override;

    // --- Properties (setters assign and repaint only when the value changes) ----------------
    bool Filled() const { return m_filled; }
    void SetFilled(bool value);
    const qv::TPen& Pen() const { return m_pen; }
    void SetPen(const qv::TPen& pen);
    const qv::TBrush& Brush() const { return m_brush; }
    void SetBrush(const qv::TBrush& brush);

    double xMin() const { return m_xMin; }
    double xMax() const { return m_xMax; }
    double yMin() const { return m_yMin; }
    double yMax() const { return m_yMax; }
    // Guarded: a minimum is taken only when it differs and lies below the maximum, a maximum
    // only when it differs and lies above the minimum; a refused value is dropped silently.
    void SetxMin(double value);
    void SetxMax(double value);
    void SetyMin(double value);
    void SetyMax(double value);
    // Sets both limits of an axis through the guarded setters in an order that cannot drop
    // one because of the other's old value: 0-100 set to 150-300 gives 150-300. A pair that
    // is not min < max keeps what the guards allow (5-5 on 0-100 gives 5-100).
    void SetXRange(double min, double max);
    void SetYRange(double min, double max);

    bool xGrid() const { return m_xGrid; }
    void SetxGrid(bool value);
    bool yGrid() const { return m_yGrid; }
    void SetyGrid(bool value);
    qv::TColor xColorAxis() const { return m_xColorAxis; }
    void SetxColorAxis(qv::TColor value);
    qv::TColor yColorAxis() const { return m_yColorAxis; }
    void SetyColorAxis(qv::TColor value);
    qv::TColor colorGrid() const { return m_colorGrid; }
    void SetcolorGrid(qv::TColor value);
    qv::TColor colorNull() const { return m_colorNull; }
    void SetcolorNull(qv::TColor value);
    bool xExponent() const { return m_xExponent; }
    void SetxExponent(bool value);
    bool yExponent() const { return m_yExponent; }
    void SetyExponent(bool value);
    const std::string& nazevGrafu() const { return m_nazevGrafu; }
    void SetnazevGrafu(const std::string& value);
    const std::string& popisX() const { return m_popisX; }
    void SetpopisX(const std::string& value);
    const std::string& popisY() const { return m_popisY; }
    void SetpopisY(const std::string& value);
    const qv::TFont& fontNazevGrafu() const { return m_fontNazevGrafu; }
    void SetfontNazevGrafu(const qv::TFont& font);
    const qv::TFont& fontPopisX() const { return m_fontPopisX; }
    void SetfontPopisX(const qv::TFont& font);
    const qv::TFont& fontPopisY() const { return m_fontPopisY; }
    void SetfontPopisY(const qv::TFont& font);
    bool xNull() const { return m_xNull; }
    void SetxNull(bool value);
    bool yNull() const { return m_yNull; }
    void SetyNull(bool value);
    bool isLegend() const { return m_isLegend; }
    void SetisLegend(bool value);
    bool randomValue() const { return m_randomValue; }
    void SetrandomValue(bool value);
    bool isAntialiased() const { return m_isAntialiased; }
    void SetisAntialiased(bool value);
    bool isCrosshair() const { return m_isCrosshair; }
    void SetisCrosshair(bool value);

    // The pop-up menu shown on a right click (after OnMouseDown); not owned.
    QMenu* PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(QMenu* menu) { m_popupMenu = menu; }
    // Raised for a press of any mouse button, before the pop-up menu.
    std::function<void(TzorGraph* sender, Qt::MouseButton button, int x, int y)> OnMouseDown;
    std::function<void(TzorGraph* sender, int x, int y)> OnMouseMove;

    // --- Series --------------------------------------------------------------------------
    int SerieCount() const { return int(m_series.size()); }
    // The series at `index` (0-based); the caller passes a valid index.
    TSerie& Serie(int index) { return *m_series[size_t(index)]; }
    const TSerie& Serie(int index) const { return *m_series[size_t(index)]; }
    // Index of the first series of that name, -1 when none.
    int FindSerie(const std::string& name) const;

    // Appends a series with that name (black, no marker, solid line, no variables) and returns
    // it; with randomValue set it first gets 101 random preview points.
    TSerie& AddSerie(const std::string& name);
    // Frees the series at `index` and repaints the whole graph on the last canvas.
    void DeleteSerie(int index);
    // Appends (x, y) to the series and draws the new segment and marker on the last canvas;
    // a locked series takes nothing. Limits are not changed.
    void AddPoint(int index, double x, double y);
    // Empties the series unless it is locked; no repaint.
    void ClearSerie(int index);
    // Sets the limits to the smallest and largest x and y over all points and repaints. Each
    // axis is set as a whole, so a range lying beyond the old one is taken completely; an axis
    // whose points all share one value keeps what the guards allow.
    void FitAxis();

    // --- Painting ------------------------------------------------------------------------
    // Paints the whole graph on `canvas` at the given size and remembers canvas, size,
    // margins and mapping; the operations that draw at once draw there afterwards. The canvas
    // must stay alive until the control paints itself again (Repaint).
    void PaintTo(qv::Canvas& canvas, int width, int height);
    // Paints the graph on `canvas` at the given size and at once repaints the control on its
    // own image, so later points are drawn on screen again (pictures for export and insertion);
    // a failure part-way passes on, and the graph no longer draws on `canvas` then either.
    void PaintPicture(qv::Canvas& canvas, int width, int height);
    // Repaints the whole graph on the control's own image now and shows it.
    void Repaint();
    // The control's own image as last painted (its size follows the control).
    const QImage& BackingImage() const { return m_backing; }

    // Mapping and layout of the last PaintTo.
    int MarginLeft() const { return m_marginLeft; }
    int MarginRight() const { return m_marginRight; }
    int MarginTop() const { return m_marginTop; }
    int MarginBottom() const { return m_marginBottom; }
    double ScaleX() const { return m_scaleX; }
    double OffsetX() const { return m_offsetX; }
    double ScaleY() const { return m_scaleY; }
    double OffsetY() const { return m_offsetY; }
    int PaintWidth() const { return m_paintWidth; }
    int PaintHeight() const { return m_paintHeight; }
    qv::Canvas* PaintCanvas() const { return m_paintCanvas; }
    int PixelX(double value) const;
    int PixelY(double value) const;

    // Draws the crosshair and its readout for the mouse at (x, y) as a mouse move does:
    // repaint at once, then lines and text when (x, y) lies in the plot area.
    void ShowCrosshair(int x, int y);

    // Numbers as the graph prints them: the power-of-ten factor of an axis range (exponent
    // 0 and factor 1 when `scaled` is off) and the number of label decimals for a label step.
    static void AxisFactor(double range, bool scaled, double& factor, int& exponent);
    static int LabelDecimals(double step);
    // The crosshair readout for the values under the mouse: "[x=12.50, y=-3.25]".
    static std::string CrosshairText(double vx, double vy);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Invalidate();
    void EnsureOwnCanvas();
    void RepaintLast();
    void PaintYAxis(qv::Canvas& canvas, int width, int height);
    void PaintXAxis(qv::Canvas& canvas, int width, int height);
    void PaintSolidLine(qv::Canvas& canvas, const TSerie& serie);
    // Draws a solid anti-aliased line through the points straight into the canvas's image;
    // false, drawing nothing, when the canvas sets its pixels only through its own calls.
    bool PaintAntialiasedLine(qv::Canvas& canvas, const TSerie& serie);
    void MoveToXY(double x, double y);
    void LineToXY(double x, double y);
    void DrawMarker(int style, int px, int py);
    bool InBand(int py) const { return py >= m_marginTop && py <= m_paintHeight - m_marginBottom; }
    bool DrawsOnOwnImage() const;
    void UpdatePixels(int x1, int y1, int x2, int y2, int border);
    void SetLabelFont(qv::Canvas& canvas, qv::TColor color);

    std::vector<std::unique_ptr<TSerie>> m_series;

    bool m_filled = false;
    qv::TPen m_pen;
    qv::TBrush m_brush;
    double m_xMin = 0, m_xMax = 100, m_yMin = 0, m_yMax = 100;
    bool m_xGrid = true, m_yGrid = true;
    qv::TColor m_xColorAxis = qv::clBlack, m_yColorAxis = qv::clBlack;
    qv::TColor m_colorGrid = qv::clSilver, m_colorNull = qv::clRed;
    bool m_xExponent = true, m_yExponent = true;
    std::string m_nazevGrafu = "Graph";
    std::string m_popisX = "t";
    std::string m_popisY = "y";
    qv::TFont m_fontNazevGrafu, m_fontPopisX, m_fontPopisY;
    bool m_xNull = false, m_yNull = false;
    bool m_isLegend = false, m_randomValue = false, m_isAntialiased = false, m_isCrosshair = false;
    QMenu* m_popupMenu = nullptr;

    qv::Canvas* m_paintCanvas = nullptr;
    int m_paintWidth = 0, m_paintHeight = 0;
    int m_marginLeft = 60, m_marginRight = 40, m_marginTop = 40, m_marginBottom = 50;
    double m_scaleX = 1, m_offsetX = 0, m_scaleY = 1, m_offsetY = 0;

    QImage m_backing;
    std::unique_ptr<qv::QtCanvas> m_ownCanvas;
    bool m_backingValid = false;
    // What new points have changed in the image since the control last showed it.
    QRect m_pendingUpdate;

    // The anti-aliasing ramp of the last line colour.
    struct AntialiasRamp;
    std::unique_ptr<AntialiasRamp> m_ramp;
    // The ramp between `color` and white.
    const AntialiasRamp& RampFor(qv::TColor color);
};
