// The colour grid: the palette cells, the first row, the chosen colour and its painting.
#include "richtext/ui/RVColorGrid.h"

#include "platform/DrawControls.h"
#include "richtext/core/RVXPTheme.h"
#include "richtext/ui/RVALocalize.h"

namespace {

// Cell and palette index are converted with this in ChosenColor, ChosenColorName, SetChosenColor
// and DrawCell, which have to agree.
constexpr int kPaletteColumns = 8;

qv::TRect Shrunk(qv::TRect rect, int by)
{
    return qv::TRect{rect.Left + by, rect.Top + by, rect.Right - by, rect.Bottom - by};
}

}

// During construction a virtual call reaches this class's InitDefaults and not an override in a
// derived class, which would have to call its own.
TRVColorGrid::TRVColorGrid()
{
    InitDefaults();
}

void TRVColorGrid::InitDefaults()
{
    // Set without a window, so no resize runs in between.
    SetDefaultColWidth(18);
    SetDefaultRowHeight(18);
    SetGridLineWidth(0);
    SetColCount(kPaletteColumns);
    // Row 0 plus five rows of eight colours. All six are visible, so the palette needs no
    // scrolling.
    SetRowCount(6);
    SetRowsVisible(6);
    SetBorderStyle(bsNone);
}

void TRVColorGrid::SetFirstCaption(std::u16string value)
{
    m_firstCaption = std::move(value);
    Invalidate();
}

void TRVColorGrid::SetFirstColor(qv::TColor value)
{
    m_firstColor = value;
    Invalidate();
}

bool TRVColorGrid::Flat() const
{
    return m_flat && RVThemeLibraryPresent();
}

void TRVColorGrid::SetFlat(bool value)
{
    m_flat = value;
    Invalidate();
}

void TRVColorGrid::SetIndeterminate(bool value)
{
    m_indeterminate = value;
    Invalidate();
}

// Indeterminate wins over the current cell, which stays set meanwhile. Column 3 of row 2 gives
// index (2 - 1) × 8 + 3 = 11.
qv::TColor TRVColorGrid::ChosenColor() const
{
    if (m_indeterminate || Row() == 0)
        return m_firstColor;
    return ColorPaletteNames()[size_t((Row() - 1) * kPaletteColumns + Col())].Color;
}

std::u16string TRVColorGrid::ChosenColorName() const
{
    if (m_indeterminate || Row() == 0)
        return m_firstCaption;
    return MessageTextToUnicode(ColorPaletteNames()[size_t((Row() - 1) * kPaletteColumns + Col())].Name);
}

// FirstColor is compared first, so a palette colour equal to it selects row 0. Index 11 becomes
// column 3, row 2, the reverse of ChosenColor. Choosing a cell goes through SelectCell and can
// raise OnColorChange; the indeterminate ending does not.
void TRVColorGrid::SetChosenColor(qv::TColor value)
{
    if (value == m_firstColor) {
        SelectCell(0, 0);
        return;
    }
    const auto& palette = ColorPaletteNames();
    for (size_t i = 0; i < palette.size(); ++i) {
        if (palette[i].Color == value) {
            SelectCell(int(i) % kPaletteColumns, int(i) / kPaletteColumns + 1);
            return;
        }
    }
    SetIndeterminate(true);
}

// The base class counts row 0 as an ordinary 18-pixel row. It is 24 high, so each later row moves
// down by 6.
int TRVColorGrid::RowTop(int row) const
{
    const int top = TRVCustomGrid::RowTop(row);
    return row >= 1 ? top + FirstRowHeight - DefaultRowHeight() : top;
}

bool TRVColorGrid::SelectCell(int col, int row)
{
    // The old position is read before the base class changes it, to tell whether a repaint is
    // needed.
    const int oldCol = Col();
    const int oldRow = Row();
    const bool wasIndeterminate = m_indeterminate;
    // Cleared before the selection and the event, so a handler that asks for ChosenColor gets the
    // new cell's colour.
    m_indeterminate = false;
    TRVCustomGrid::SelectCell(col, row);
    // The selection frame moves: the grid draws itself anew, also after a mouse click.
    if (oldCol != Col() || oldRow != Row() || wasIndeterminate)
        Invalidate();
    if (HasWindow() && OnColorChange)
        OnColorChange(*this);
    return false;
}

// With no grid lines the width is 18 × 8 = 144, and the height is 18 × 6 + 24 - 18 = 114, where
// one ordinary row is exchanged for the taller first one.
qv::TSize TRVColorGrid::CellBoundsClientSize() const
{
    const int lw = GridLineWidth();
    return qv::TSize{(DefaultColWidth() + lw) * ColCount() - lw,
        (DefaultRowHeight() + lw) * RowsVisible() + FirstRowHeight - lw - DefaultRowHeight()};
}

// The selected frame is 3 pixels thick, two of highlight and one of window colour, and covers the
// outermost pixel of the swatch; DrawCell therefore calls it after filling. While Indeterminate no
// cell is marked, although one is still current.
void TRVColorGrid::DrawFrame(qv::Canvas& canvas, const qv::TRect& rect, bool selected) const
{
    if (selected && !m_indeterminate) {
        canvas.Brush() = qv::TBrush{qv::clHighlight, qv::bsSolid};
        canvas.FrameRect(rect);
        canvas.FrameRect(Shrunk(rect, 1));
        canvas.Brush() = qv::TBrush{qv::clWindow, qv::bsSolid};
        canvas.FrameRect(Shrunk(rect, 2));
    } else if (m_flat) {
        canvas.Brush() = qv::TBrush{qv::clWindow, qv::bsSolid};
        canvas.FrameRect(rect);
        canvas.FrameRect(Shrunk(rect, 1));
    } else {
        qv::TRect edge = rect;
        qv::DrawEdge(canvas, edge, qv::EDGE_SUNKEN, qv::BF_RECT);
    }
}

void TRVColorGrid::DrawCell(qv::Canvas& canvas, int col, int row, bool selected, const qv::TRect& rect)
{
    if (row == 0) {
        // One cell across the whole width, drawn by column 0.
        if (col != 0)
            return;
        // The given rect spans only column 0, so the right edge is taken from the end of the last
        // column, less its grid line.
        const qv::TRect cell{0, rect.Top, ColLeft(ColCount()) - GridLineWidth(), rect.Bottom};
        canvas.Brush() = qv::TBrush{Color, qv::bsSolid};
        canvas.FillRect(cell);
        qv::TRect text = cell;
        // In a cell 24 high the swatch is 18 square with a margin of 3, ending at 21, and the
        // caption is centred in what remains from 22 on. With clNone the caption has the full
        // width.
        if (m_firstColor != qv::clNone) {
            const int side = cell.Height() - 6;
            canvas.Brush() = qv::TBrush{m_firstColor, qv::bsSolid};
            canvas.FillRect(qv::Bounds(cell.Left + 3, cell.Top + 3, side, side));
            text.Left = cell.Left + 3 + 19;
        }
        canvas.Brush().Style = qv::bsClear;
        canvas.Font().Color = Font.Color;
        qv::DrawText(canvas, m_firstCaption, text, qv::DT_CENTER | qv::DT_VCENTER | qv::DT_SINGLELINE);
        DrawFrame(canvas, cell, selected);
        return;
    }
    // The same mapping as in ChosenColor. A cell past the end of the palette is left undrawn.
    const size_t index = size_t((row - 1) * kPaletteColumns + col);
    if (index >= ColorPaletteNames().size())
        return;
    canvas.Brush() = qv::TBrush{ColorPaletteNames()[index].Color, qv::bsSolid};
    canvas.FillRect(Shrunk(rect, 2));
    DrawFrame(canvas, rect, selected);
}

// The grid created here has to be a TRVColorGrid, since Grid() casts to that type without a check.
TRVColorGridControl::TRVColorGridControl(QWidget* parent)
    : TRVGridControl(std::make_unique<TRVColorGrid>(), parent)
{
}
