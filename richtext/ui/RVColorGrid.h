// An always visible palette on the cell grid: a first full-width row for a special choice and
// five rows of the 40 standard colours.
#pragma once

#include "richtext/ui/RVGrids.h"

#include <string>

// The palette grid. Cell (c, r) of rows 1 to 5 holds colour (r - 1) × 8 + c of
// ColorPaletteNames; row 0 is one cell across the whole width showing FirstCaption (and a
// swatch of FirstColor). 144 by 114 pixels.
class TRVColorGrid : public TRVCustomGrid {
public:
    static constexpr int FirstRowHeight = 24;

    TRVColorGrid();

    const std::u16string& FirstCaption() const { return m_firstCaption; }
    void SetFirstCaption(std::u16string value);
    qv::TColor FirstColor() const { return m_firstColor; }
    void SetFirstColor(qv::TColor value);
    // The stored value, and only while visual styles are active (never on this platform);
    // drawing uses the stored value.
    bool Flat() const;
    void SetFlat(bool value);
    bool Indeterminate() const { return m_indeterminate; }
    void SetIndeterminate(bool value);

    // FirstColor while Indeterminate or on row 0; else the current cell's colour.
    qv::TColor ChosenColor() const;
    // FirstColor selects row 0; a palette colour selects its cell; any other colour makes the
    // grid Indeterminate and keeps the current cell. Clears Indeterminate when a cell is chosen.
    void SetChosenColor(qv::TColor value);
    // FirstCaption in the same cases as ChosenColor's FirstColor, else the colour's name.
    std::u16string ChosenColorName() const;

    // Raised whenever the current cell is set, by the user or by code, once the window exists;
    // before the selection returns.
    std::function<void(TRVColorGrid&)> OnColorChange;

    int RowTop(int row) const override;
    // Clears Indeterminate, selects, raises OnColorChange. Reports no success to the grid.
    bool SelectCell(int col, int row) override;
    qv::TSize CellBoundsClientSize() const override;

protected:
    void InitDefaults() override;
    void DrawCell(qv::Canvas& canvas, int col, int row, bool selected, const qv::TRect& rect) override;

private:
    void DrawFrame(qv::Canvas& canvas, const qv::TRect& rect, bool selected) const;

    std::u16string m_firstCaption = u"Default";
    qv::TColor m_firstColor = qv::clNone;
    bool m_flat = false;
    bool m_indeterminate = false;
};

// The widget that shows a colour grid.
class TRVColorGridControl : public TRVGridControl {
    Q_OBJECT
public:
    explicit TRVColorGridControl(QWidget* parent = nullptr);
    TRVColorGrid& Grid() { return static_cast<TRVColorGrid&>(TRVGridControl::Grid()); }
};
