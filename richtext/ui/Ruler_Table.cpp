// The ruler's table editor: columns and rows, insets, neighbour searches, marker positions,
// drag limits and drops.
#include "richtext/ui/Ruler.h"

#include "platform/Canvas.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Columns and rows

void TRulerTableEntry::SetSize(double value)
{
    if (value == m_size)
        return;
    m_size = value;
    m_ruler->Invalidate();
}

void TRulerCell::Assign(const TRulerCell& source)
{
    SetCellWidth(source.CellWidth());
    // Copied after the setter has run, so the source's column width is what remains.
    m_columnWidth = source.m_columnWidth;
    Position = source.Position;
}

void TRulerRow::Assign(const TRulerRow& source)
{
    SetRowHeight(source.RowHeight());
    Position = source.Position;
}

// The ruler is told about the new entry before the caller has filled it in; put several additions
// between BeginUpdate and EndUpdate to report them once. The reference stays good while more
// entries are added, because each entry is allocated separately, and ends with Clear or Assign.
template <class Entry>
Entry& TRulerTableEntries<Entry>::Add()
{
    m_items.push_back(std::make_unique<Entry>(m_ruler));
    Entry& result = *m_items.back();
    Changed();
    return result;
}

template <class Entry>
void TRulerTableEntries<Entry>::Clear()
{
    if (m_items.empty())
        return;
    BeginUpdate();
    m_items.clear();
    EndUpdate();
}

// Calls may be nested: Changed does nothing until the count is back at 0. A surplus call does not
// take the count below 0 but still reports a change.
template <class Entry>
void TRulerTableEntries<Entry>::EndUpdate()
{
    if (m_updateCount > 0)
        --m_updateCount;
    Changed();
}

template <class Entry>
void TRulerTableEntries<Entry>::Assign(const TRulerTableEntries& source)
{
    // Without this test, clearing the list would destroy the entries about to be copied.
    if (&source == this)
        return;
    BeginUpdate();
    m_items.clear();
    for (const auto& item : source.m_items) {
        // New entries are tied to this list's ruler, not to the source's; Assign copies just their
        // values.
        m_items.push_back(std::make_unique<Entry>(m_ruler));
        m_items.back()->Assign(*item);
    }
    EndUpdate();
}

template <class Entry>
void TRulerTableEntries<Entry>::Changed()
{
    if (m_updateCount > 0)
        return;
    // The entry type decides at compile time which of the ruler's two notifications is sent.
    if constexpr (std::is_same_v<Entry, TRulerCell>)
        m_ruler.CellsChanged();
    else
        m_ruler.RowsChanged();
}

// The member templates are defined in this source file, so these two instantiations are what other
// files link against. Another entry type would need its own line here.
template class TRulerTableEntries<TRulerCell>;
template class TRulerTableEntries<TRulerRow>;

namespace {

// These overloads let the three searches below serve cells and rows alike. A negative size means
// the entry is not visible, as with a cell merged into the one before it.
double SizeOf(const TRulerCell& cell)
{
    return cell.CellWidth();
}

double SizeOf(const TRulerRow& row)
{
    return row.RowHeight();
}

// The last entry is returned without a look at its size when nothing before it is visible. With
// widths 5, -1, -1, 7 the search from 0 gives 3. From the last entry it gives Count, so callers
// must check the result before using it as an index.
template <class Entries>
int NextVisible(const Entries& entries, int index)
{
    for (int i = index + 1; i <= entries.Count() - 2; ++i)
        if (SizeOf(entries[i]) >= 0)
            return i;
    return std::max(index + 1, entries.Count() - 1);
}

// Entry 0 is the fallback and is not tested for its size. From index 0 the result is -1, meaning
// there is nothing before it. An index past the end is allowed and starts the search at the last
// entry.
template <class Entries>
int PrevVisible(const Entries& entries, int index)
{
    for (int i = std::min(index - 1, entries.Count() - 1); i >= 1; --i)
        if (SizeOf(entries[i]) >= 0)
            return i;
    return index - 1 < 1 ? index - 1 : 0;
}

template <class Entries>
int LastVisible(const Entries& entries)
{
    for (int i = entries.Count() - 1; i >= 1; --i)
        if (SizeOf(entries[i]) >= 0)
            return i;
    // An empty list gives -1; if no later entry is visible, entry 0 is taken.
    return entries.Count() == 0 ? -1 : 0;
}

}

// ---------------------------------------------------------------------------------------------
// Properties

TRulerTableEditor::TRulerTableEditor(TCustomRuler& ruler)
    : m_ruler(ruler)
    , m_cells(ruler)
    , m_rows(ruler)
{
}

// Neither the active state nor the cell's indents are copied, though a source that is never
// visible switches this editor off.
void TRulerTableEditor::Assign(const TRulerTableEditor& source)
{
    if (&source == this)
        return;
    SetVisible(source.m_visible);
    SetOptions(source.m_options);
    SetDragCursor(source.m_dragCursor);
    SetBackGroundColor(source.m_backGroundColor);
    SetForeGroundColor(source.m_foreGroundColor);
    SetBorderWidth(source.m_borderWidth);
    SetBorderHSpacing(source.m_borderHSpacing);
    SetBorderVSpacing(source.m_borderVSpacing);
    SetCellBorderWidth(source.m_cellBorderWidth);
    SetCellHSpacing(source.m_cellHSpacing);
    SetCellVSpacing(source.m_cellVSpacing);
    SetCellHPadding(source.m_cellHPadding);
    SetCellVPadding(source.m_cellVPadding);
    SetCellIndex(source.m_cellIndex);
    SetRowIndex(source.m_rowIndex);
    m_cells.Assign(source.m_cells);
    m_rows.Assign(source.m_rows);
    SetTablePosition(source.m_tablePosition);
    SetTableOffset(source.m_tableOffset);
    // Only the borders' values in units are taken; their pixel positions belong to this ruler and
    // are recomputed by UpdatePositions. These writes bypass the setters, hence the Changed call
    // at the end.
    m_borders[btLeft].Value = source.m_borders[btLeft].Value;
    m_borders[btRight].Value = source.m_borders[btRight].Value;
    m_borders[btTop].Value = source.m_borders[btTop].Value;
    m_borders[btBottom].Value = source.m_borders[btBottom].Value;
    Changed();
}

void TRulerTableEditor::Changed()
{
    // An inactive editor paints nothing, so its changes need no repaint.
    if (m_active)
        m_ruler.Invalidate();
}

// The field is passed by reference so that all settings in units share one compare, store and
// repaint path.
void TRulerTableEditor::SetValue(double& field, double value)
{
    if (value == field)
        return;
    field = value;
    Changed();
}

void TRulerTableEditor::SetActive(bool value)
{
    if (value && m_visible == tevNever)
        return;
    // This also protects the saved marks: a second activation would overwrite the paragraph's
    // marks with those of the cell.
    if (value == m_active)
        return;
    // The paragraph's marks from before the table return when the caret leaves it.
    if (value)
        m_savedIndents = m_ruler.m_indents;
    else
        m_ruler.m_indents = m_savedIndents;
    m_active = value;
    m_ruler.Invalidate();
}

void TRulerTableEditor::SetVisible(TTableEditorVisible value)
{
    // Other values do not switch the editor on; they merely allow SetActive to do so.
    if (value == tevNever)
        SetActive(false);
    m_visible = value;
}

void TRulerTableEditor::SetOptions(TTableEditorOptions value)
{
    if (value == m_options)
        return;
    m_options = value;
    Changed();
}

void TRulerTableEditor::SetDragCursor(qv::TCursor value)
{
    if (value == m_dragCursor)
        return;
    m_dragCursor = value;
    Changed();
}

void TRulerTableEditor::SetBackGroundColor(qv::TColor value)
{
    if (value == m_backGroundColor)
        return;
    m_backGroundColor = value;
    Changed();
}

void TRulerTableEditor::SetForeGroundColor(qv::TColor value)
{
    if (value == m_foreGroundColor)
        return;
    m_foreGroundColor = value;
    Changed();
}

void TRulerTableEditor::SetBorderWidth(double value)
{
    SetValue(m_borderWidth, value);
}

void TRulerTableEditor::SetBorderHSpacing(double value)
{
    SetValue(m_borderHSpacing, value);
}

void TRulerTableEditor::SetBorderVSpacing(double value)
{
    SetValue(m_borderVSpacing, value);
}

void TRulerTableEditor::SetCellBorderWidth(double value)
{
    SetValue(m_cellBorderWidth, value);
}

void TRulerTableEditor::SetCellHSpacing(double value)
{
    SetValue(m_cellHSpacing, value);
}

void TRulerTableEditor::SetCellVSpacing(double value)
{
    SetValue(m_cellVSpacing, value);
}

void TRulerTableEditor::SetCellHPadding(double value)
{
    SetValue(m_cellHPadding, value);
}

void TRulerTableEditor::SetCellVPadding(double value)
{
    SetValue(m_cellVPadding, value);
}

void TRulerTableEditor::SetCellIndex(int value)
{
    if (value == m_cellIndex)
        return;
    // The index is stored without a range check. GetCellRect answers an index outside the list
    // with an empty rectangle.
    m_cellIndex = value;
    Changed();
}

void TRulerTableEditor::SetRowIndex(int value)
{
    if (value == m_rowIndex)
        return;
    m_rowIndex = value;
    Changed();
}

void TRulerTableEditor::SetFirstIndent(double value)
{
    // The ruler gets the value too, while the copy kept here is what IndentPosition and
    // ClampColumn measure with.
    m_ruler.SetFirstIndent(value);
    SetValue(m_firstIndent, value);
}

void TRulerTableEditor::SetLeftIndent(double value)
{
    m_ruler.SetLeftIndent(value);
    SetValue(m_leftIndent, value);
}

void TRulerTableEditor::SetRightIndent(double value)
{
    m_ruler.SetRightIndent(value);
    SetValue(m_rightIndent, value);
}

void TRulerTableEditor::SetTableLeft(double value)
{
    // The width has to be read before the left border changes, since it is the distance between
    // the borders. Moving left from 1 to 2 with right at 5 puts right at 6, so the table moves
    // without changing its size.
    const double width = TableWidth();
    if (value == m_borders[btLeft].Value)
        return;
    m_borders[btLeft].Value = value;
    m_borders[btRight].Value = value + width;
    Changed();
}

void TRulerTableEditor::SetTableWidth(double value)
{
    // The left border stays fixed and the right one moves. The cells are not touched; DropBorder
    // adjusts them separately.
    SetValue(m_borders[btRight].Value, m_borders[btLeft].Value + value);
}

void TRulerTableEditor::SetTableTop(double value)
{
    const double height = TableHeight();
    if (value == m_borders[btTop].Value)
        return;
    m_borders[btTop].Value = value;
    m_borders[btBottom].Value = value + height;
    Changed();
}

void TRulerTableEditor::SetTableHeight(double value)
{
    SetValue(m_borders[btBottom].Value, m_borders[btTop].Value + value);
}

void TRulerTableEditor::SetTablePosition(TTablePosition value)
{
    if (value == m_tablePosition)
        return;
    m_tablePosition = value;
    Changed();
}

void TRulerTableEditor::SetTableOffset(int value)
{
    if (value == m_tableOffset)
        return;
    // Unlike the other measures this is in pixels: PaintOrigin adds it without applying the zoom.
    m_tableOffset = value;
    Changed();
}

// ---------------------------------------------------------------------------------------------
// Geometry

double TRulerTableEditor::Px(double value) const
{
    // The result is not rounded, because the callers choose between rounding and truncating.
    return m_ruler.UnitsToZoomedPixels(value);
}

int TRulerTableEditor::OuterInset() const
{
    // The distance from the table's border to the content of an outermost cell. The two parts are
    // rounded separately, so combining them into one sum could shift the edge by a pixel.
    return TCustomRuler::RoundPixels(Px(m_borderHSpacing)) + TCustomRuler::RoundPixels(Px(m_cellBorderWidth + m_cellHPadding));
}

int TRulerTableEditor::InnerInsetAfter() const
{
    // The cell spacing is divided around the marker's center: this share goes to the cell after
    // it, and InnerInsetBefore gives the share of the cell before it. A spacing of 5 pixels gives
    // 3 after and 2 before, so an odd spacing is not lost to rounding.
    return TCustomRuler::TruncPixels(Px(m_cellHSpacing * 0.5) + 0.5)
        + TCustomRuler::RoundPixels(Px(m_cellBorderWidth + m_cellHPadding));
}

int TRulerTableEditor::InnerInsetBefore() const
{
    return TCustomRuler::TruncPixels(Px(m_cellHSpacing * 0.5) - 0.5)
        + TCustomRuler::RoundPixels(Px(m_cellBorderWidth + m_cellHPadding));
}

int TRulerTableEditor::OuterInsetV() const
{
    // This and the next two repeat the three insets for rows, with the vertical spacing and
    // padding.
    return TCustomRuler::RoundPixels(Px(m_borderVSpacing)) + TCustomRuler::RoundPixels(Px(m_cellBorderWidth + m_cellVPadding));
}

int TRulerTableEditor::InnerInsetAfterV() const
{
    return TCustomRuler::TruncPixels(Px(m_cellVSpacing * 0.5) + 0.5)
        + TCustomRuler::RoundPixels(Px(m_cellBorderWidth + m_cellVPadding));
}

int TRulerTableEditor::InnerInsetBeforeV() const
{
    return TCustomRuler::TruncPixels(Px(m_cellVSpacing * 0.5) - 0.5)
        + TCustomRuler::RoundPixels(Px(m_cellBorderWidth + m_cellVPadding));
}

int TRulerTableEditor::NextVisibleCell(int index) const
{
    return NextVisible(m_cells, index);
}

int TRulerTableEditor::PrevVisibleCell(int index) const
{
    return PrevVisible(m_cells, index);
}

int TRulerTableEditor::LastVisibleCell() const
{
    return LastVisible(m_cells);
}

int TRulerTableEditor::NextVisibleRow(int index) const
{
    return NextVisible(m_rows, index);
}

int TRulerTableEditor::PrevVisibleRow(int index) const
{
    return PrevVisible(m_rows, index);
}

int TRulerTableEditor::LastVisibleRow() const
{
    return LastVisible(m_rows);
}

// Gives the middle of the spacing that follows the cell, in units from the table's left border.
// With border spacing 2, cell border 1, cell spacing 2 and widths 10 and 10, cell 0 gives 2 + 14 -
// 1 = 15 and cell 1 gives 29. Cells with a negative width add nothing.
double TRulerTableEditor::GetCellPosition(int index) const
{
    double sum = m_borderHSpacing;
    for (int j = 0; j <= index && j < m_cells.Count(); ++j)
        if (m_cells[j].CellWidth() >= 0)
            sum += 2 * m_cellBorderWidth + m_cells[j].CellWidth() + m_cellHSpacing;
    return sum - m_cellHSpacing / 2;
}

double TRulerTableEditor::GetRowPosition(int index) const
{
    double sum = m_borderVSpacing;
    for (int j = 0; j <= index && j < m_rows.Count(); ++j)
        if (m_rows[j].RowHeight() >= 0)
            sum += 2 * m_cellBorderWidth + m_rows[j].RowHeight() + m_cellVSpacing;
    return sum - m_cellVSpacing / 2;
}

// Sums the column widths instead of the cell widths, so it also finds borders hidden by merged
// cells. The result is in pixels and contains the left border's Position, so it can be compared
// directly with a cell's Position.
int TRulerTableEditor::GetColumnBorderPosition(int index) const
{
    double sum = m_borderHSpacing;
    for (int j = 0; j <= index && j < m_cells.Count(); ++j)
        if (m_cells[j].ColumnWidth() >= 0)
            sum += 2 * m_cellBorderWidth + m_cells[j].ColumnWidth() + m_cellHSpacing;
    return TCustomRuler::TruncPixels(Px(sum - m_cellHSpacing / 2)) + m_borders[btLeft].Position;
}

int TRulerTableEditor::Origin() const
{
    return PaintOrigin(m_ruler.RulerType() == rtVertical);
}

int TRulerTableEditor::PaintOrigin(bool vertical) const
{
    int origin = m_ruler.Inset();
    if (vertical) {
        // On a vertical ruler the two indent-based positions have no meaning and fall back to the
        // inset.
        if (m_tablePosition == tpFromMargin)
            origin = m_ruler.MarginPosition(mtTop);
    } else {
        switch (m_tablePosition) {
        case tpAbsolute: break;
        case tpFromMargin: origin = m_ruler.MarginPosition(mtLeft); break;
        // The saved marks are used because the live ones show the cell's own indents while the
        // table is active; with those, the table would move whenever an indent in it changed. The
        // 4 leads from the glyph's left side to its tip.
        case tpFromFirstIndent: origin = m_savedIndents[itFirst].Left + 4; break;
        case tpFromLeftIndent: origin = m_savedIndents[itLeft].Left + 4; break;
        }
    }
    return origin + m_tableOffset;
}

// Gives the content area of a cell from the stored marker positions, so UpdatePositions must have
// run. A Position is the left side of a marker 9 pixels wide, and adding 4 gives its center, the
// real border. With the left border at 96 and an outer inset of 3, cell 0 begins at 103.
qv::TRect TRulerTableEditor::GetCellRect(int index) const
{
    if (index < 0 || index >= m_cells.Count())
        return qv::TRect{};
    qv::TRect r{0, 0, 0, m_ruler.Height() - 6};
    if (index == 0)
        r.Left = m_borders[btLeft].Position + 4 + OuterInset();
    else
        r.Left = m_cells[std::max(PrevVisibleCell(index), 0)].Position + 4 + InnerInsetAfter();
    // The last visible cell has no marker of its own, so its right edge is taken from the table's
    // right border.
    if (index == LastVisibleCell())
        r.Right = m_borders[btRight].Position + 4 - OuterInset();
    else
        r.Right = m_cells[index].Position + 4 - InnerInsetBefore();
    return r;
}

int TRulerTableEditor::CellToClient(int x, int offset) const
{
    if (!m_ruler.Mirrored())
        return x - offset;
    // Mirroring takes place inside the caret cell, not across the whole ruler: in a cell from 100
    // to 300, x = 120 becomes 280. The offset is subtracted either way, since glyphs are drawn
    // from their left side.
    const qv::TRect cell = GetCellRect(m_cellIndex);
    return cell.Left + cell.Right - x - offset;
}

// The result is a place before mirroring; PaintIndents passes it through CellToClient.
int TRulerTableEditor::IndentPosition(TIndentType indent) const
{
    const qv::TRect cell = GetCellRect(m_cellIndex);
    switch (indent) {
    case itBoth:
    case itLeft: return cell.Left + m_ruler.Px(m_firstIndent + m_leftIndent);
    case itFirst: return cell.Left + m_ruler.Px(m_firstIndent);
    case itRight: return cell.Right - m_ruler.Px(m_rightIndent);
    }
    return cell.Left;
}

int TRulerTableEditor::GetCellAtX(int x, int y) const
{
    if (!m_active || !(0 < y && y < m_ruler.Height() - 7))
        return -1;
    // Searching from the end lets the later cell win where markers overlap. A Position of 0 stands
    // for no marker, which is why it has to be above 0 to count.
    for (int i = m_cells.Count() - 1; i >= 0; --i) {
        const TRulerCell& cell = m_cells[i];
        if (cell.CellWidth() >= 0 && cell.Position > 0 && cell.Position <= x && x < cell.Position + 9)
            return i;
    }
    return -1;
}

int TRulerTableEditor::GetRowAtY(int x, int y) const
{
    if (!m_active || !(0 < x && x < m_ruler.Width() - 1))
        return -1;
    for (int i = m_rows.Count() - 1; i >= 0; --i) {
        const TRulerRow& row = m_rows[i];
        if (row.RowHeight() >= 0 && row.Position > 0 && row.Position <= y && y < row.Position + 9)
            return i;
    }
    return -1;
}

qv::TRect TRulerTableEditor::GetBorderRect(TBorderType border) const
{
    const int p = m_borders[border].Position;
    if (border == btTop || border == btBottom)
        return qv::TRect{0, p, m_ruler.Width() - 1, p + 9};
    // The rectangle matches the 9 pixels that PaintMarker draws.
    return qv::TRect{p, 0, p + 9, m_ruler.Height() - 6};
}

// ---------------------------------------------------------------------------------------------
// Dragging and dropping

int TRulerTableEditor::ClampColumn(int index, int x) const
{
    // Both x and the result are marker positions, 4 less than the border they stand for. The gap g
    // is the least width left to a cell's content. An index of count - 1 means that the table's
    // right border is being dragged.
    const int g = m_ruler.MinIndentGap();
    const int count = m_cells.Count();
    const int left = m_borders[btLeft].Position;
    const int right = m_borders[btRight].Position;
    const int outer = OuterInset();
    const int after = InnerInsetAfter();
    const int before = InnerInsetBefore();
    // At this limit the first cell is exactly g wide: its content starts at left + 4 + outer and
    // ends at x + 4 - before. The right limit does the same for the last cell.
    const int leftLimit = left + outer + g + before;
    const int rightLimit = right - after - g - outer;
    const bool isRightBorder = index == count - 1;

    // 1. The neighbours.
    if (!m_mergedCells) {
        // For the right border the limit is the marker before the last visible cell, as that is
        // the cell which shrinks.
        const int prev = PrevVisibleCell(isRightBorder ? LastVisibleCell() : index);
        x = std::max(x, prev >= 0 ? m_cells[prev].Position + after + g + before : leftLimit);
        if (!isRightBorder) {
            const int next = NextVisibleCell(index);
            // The last visible cell has Position 0, so the limit must come from the table's right
            // border instead.
            if (next == LastVisibleCell() || next >= count)
                x = std::min(x, rightLimit);
            else
                x = std::min(x, m_cells[next].Position - after - g - before);
        }
    } else {
        // With merged cells a neighbor's marker may be missing, so column borders serve as limits.
        // First d moves to the last column that the dragged cell covers: with widths 40, -1, 60,
        // 50 and index 0, d is 1 and the limits are column borders 0 and 2.
        int d = index;
        while (d + 1 < count && m_cells[d + 1].CellWidth() < 0)
            ++d;
        x = std::max(x, d - 1 < 0 ? leftLimit : GetColumnBorderPosition(d - 1) + after + g + before);
        if (!isRightBorder)
            x = std::min(x, d + 1 >= count - 1 ? rightLimit : GetColumnBorderPosition(d + 1) - after - g - before);
    }

    // 2. The caret cell's indents move with its borders and keep the gap between them.
    const bool rtl = m_ruler.Mirrored();
    const auto& marks = m_ruler.m_indents;
    const int first = marks[itFirst].Left;
    const int hanging = marks[itLeft].Left;
    const int rightMark = marks[itRight].Left;
    // The dragged border is the caret cell's left side. Here p is the distance from the marker to
    // the innermost mark that moves with this side, and x must leave g between that mark and the
    // opposite one. With p = 17, g = 5 and the right mark's tip at 300, x may go up to 278.
    if (NextVisibleCell(index) == m_cellIndex) {
        int p = 4 + (m_cellIndex == 0 ? outer : after);
        if (!rtl) {
            p += m_ruler.Px(m_firstIndent);
            if (first < hanging)
                p += hanging - first;
            x = std::min(x, rightMark + 4 - p - g);
        } else {
            p += m_ruler.Px(m_rightIndent);
            // In a mirrored cell the right indent is on the left side, so it is the one that moves
            // and both left-hand marks limit it.
            x = std::min({x, first + 4 - p - g, hanging + 4 - p - g});
        }
    } else if (PrevVisibleCell(index + 1) == m_cellIndex) {
        // The dragged border is the caret cell's right side. The content ends at x - p, so p turns
        // a limit on the content into one on the marker; the last cell uses the outer inset.
        int p = (m_cellIndex == LastVisibleCell() ? outer : before) - 4;
        if (!rtl) {
            p += m_ruler.Px(m_rightIndent);
            x = std::max({x, first + 4 + p + g, hanging + 4 + p + g});
        } else {
            p += m_ruler.Px(m_firstIndent);
            if (hanging < first)
                p += first - hanging;
            x = std::max(x, rightMark + 4 + p + g);
        }
    }
    return x;
}

int TRulerTableEditor::ClampRow(int index, int y) const
{
    if (index < 0)
        return y;
    const int g = m_ruler.MinIndentGap();
    const int prev = PrevVisibleRow(index);
    const int lower = prev >= 0 ? m_rows[prev].Position + InnerInsetAfterV() + g + InnerInsetBeforeV()
                                : m_borders[btTop].Position + OuterInsetV() + g + InnerInsetBeforeV();
    // There is no upper limit: making a row taller pushes the later rows down instead of taking
    // height from them.
    return std::max(y, lower);
}

int TRulerTableEditor::ClampIndentToCell(TIndentType indent, int x) const
{
    const qv::TRect cell = GetCellRect(m_cellIndex);
    // Each mark is stopped at the edge from which it is measured, and mirroring swaps the edges.
    // The right indent of an unmirrored cell is held at the right edge, all others at the left.
    // The 4 is there because x is the glyph's left side.
    if (m_ruler.Mirrored() == (indent == itRight))
        return std::max(x, cell.Left - 4);
    return std::min(x, cell.Right - 4);
}

void TRulerTableEditor::DropIndent(TIndentType indent, int x)
{
    const qv::TRect cell = GetCellRect(m_cellIndex);
    const int edge = indent == itRight ? cell.Right : cell.Left;
    const double d = m_ruler.ZoomedPixelsToUnits(x - edge);
    TCustomRuler& r = m_ruler;
    switch (indent) {
    case itFirst:
        // Moving the first line must leave the hanging mark in place, so the left indent takes up
        // the difference. It has to be computed before SetFirstIndent changes the old value. First
        // 10 and left 20 with a drop at 15 give 15 and 15, and the sum stays 30.
        r.m_indents[itLeft].Value = r.FirstIndent() + r.LeftIndent() - d;
        r.SetFirstIndent(d);
        break;
    case itLeft: r.SetLeftIndent(d - r.FirstIndent()); break;
    case itRight: r.SetRightIndent(m_ruler.ZoomedPixelsToUnits(edge - x)); break;
    // The left indent is kept and the first-line indent takes the change, so both marks move
    // together.
    case itBoth: r.SetFirstIndent(d - r.LeftIndent()); break;
    }
    // The marks in the cell are painted from these: they stay where they were dropped.
    m_firstIndent = r.FirstIndent();
    m_leftIndent = r.LeftIndent();
    m_rightIndent = r.RightIndent();
    // Needed because the fields above were written without the setters that repaint.
    r.Invalidate();
}

void TRulerTableEditor::SetCellPosition(int index, double position)
{
    if (index < 0 || index >= m_cells.Count())
        return;
    // The position is in units from the table's left border, as GetCellPosition returns it. What
    // this cell gains the next one loses, so the table keeps its width: moving 15 to 18 turns
    // widths 10 and 10 into 13 and 7.
    const double delta = position - GetCellPosition(index);
    m_lastPositionChange = delta;
    m_cells.BeginUpdate();
    m_cells[index].SetCellWidth(m_cells[index].CellWidth() + delta);
    const int next = NextVisibleCell(index);
    // After the last cell there is no neighbor, and just the cell itself changes.
    if (next <= m_cells.Count() - 1)
        m_cells[next].SetCellWidth(m_cells[next].CellWidth() - delta);
    int last = index;
    // Merged cells that follow belong to this one, so the changed column is the last of them.
    while (last + 1 < m_cells.Count() && m_cells[last + 1].CellWidth() < 0)
        ++last;
    m_lastChangedColumn = last;
    m_cells.EndUpdate();
}

void TRulerTableEditor::SetRowPosition(int index, double position)
{
    if (index < 0 || index >= m_rows.Count())
        return;
    const double delta = position - GetRowPosition(index);
    m_lastPositionChange = delta;
    m_rows.BeginUpdate();
    // No other row is adjusted, so the rows below move by the same amount.
    m_rows[index].SetRowHeight(m_rows[index].RowHeight() + delta);
    m_lastChangedRow = index;
    m_rows.EndUpdate();
}

void TRulerTableEditor::DropColumn(int index)
{
    if (index < 0 || index >= m_cells.Count())
        return;
    // The difference of two marker positions needs no added 4, because both are off by the same
    // amount.
    if (m_shiftDrag) // the right border was moved along
        SetTableWidth(m_ruler.ZoomedPixelsToUnits(m_borders[btRight].Position - m_borders[btLeft].Position));
    // The origin is in pixels and is subtracted before the conversion, the table's left in units
    // after it.
    SetCellPosition(index, m_ruler.ZoomedPixelsToUnits(m_cells[index].Position + 4 - Origin()) - TableLeft());
}

void TRulerTableEditor::DropRow(int index)
{
    if (index < 0 || index >= m_rows.Count())
        return;
    if (m_shiftDrag)
        SetTableHeight(m_ruler.ZoomedPixelsToUnits(m_borders[btBottom].Position - m_borders[btTop].Position));
    SetRowPosition(index, m_ruler.ZoomedPixelsToUnits(m_rows[index].Position + 4 - Origin()) - TableTop());
}

void TRulerTableEditor::DropBorder(TBorderType border)
{
    if (border == btRight) {
        const double width = m_ruler.ZoomedPixelsToUnits(m_borders[btRight].Position + 4 - Origin()) - TableLeft();
        // Taken before SetTableWidth, which would make the difference 0. The last visible cell
        // then absorbs it, so the cells still fill the table. The left and top borders have no
        // action here.
        const double delta = width - TableWidth();
        SetTableWidth(width);
        const int last = LastVisibleCell();
        if (last >= 0)
            SetCellPosition(last, GetCellPosition(last) + delta);
    } else if (border == btBottom) {
        const double height = m_ruler.ZoomedPixelsToUnits(m_borders[btBottom].Position + 4 - Origin()) - TableTop();
        const double delta = height - TableHeight();
        SetTableHeight(height);
        const int last = LastVisibleRow();
        if (last >= 0)
            SetRowPosition(last, GetRowPosition(last) + delta);
    }
}

// ---------------------------------------------------------------------------------------------
// Markers

void TRulerTableEditor::UpdatePositions()
{
    if (!m_active)
        return;
    const TRulerDragKind kind = m_ruler.DragKind();
    const int dragged = m_ruler.DragIndex();
    const bool vertical = m_ruler.RulerType() == rtVertical;
    const int origin = PaintOrigin(vertical);
    const TBorderType startBorder = vertical ? btTop : btLeft;
    const TBorderType endBorder = vertical ? btBottom : btRight;
    const double start = vertical ? TableTop() : TableLeft();
    const double end = vertical ? TableTop() + TableHeight() : TableLeft() + TableWidth();
    const TRulerDragKind entryKind = vertical ? dkTableRow : dkTableColumn;
    // With a shift drag, the entries after the dragged one and the end border move along by the
    // mouse distance.
    const bool shifted = kind == entryKind && m_shiftDrag;
    const int shift = shifted ? m_dragCurrent - m_dragStart : 0;

    // The dragged border keeps the position set by the drag; any other is derived from its value.
    // The 4 centers the marker: a start of 80 pixels from an origin of 20 gives 96, with its
    // center on 100.
    if (!(kind == dkTableBorder && dragged == startBorder))
        m_borders[startBorder].Position = TCustomRuler::RoundPixels(Px(start)) + origin - 4;
    if (!(kind == dkTableBorder && dragged == endBorder))
        m_borders[endBorder].Position = TCustomRuler::RoundPixels(Px(end)) + origin - 4 + shift;

    // Read after the start border is settled, so the columns or rows follow that border while it
    // is dragged.
    const int base = m_borders[startBorder].Position;
    auto place = [&](auto& entries, int last, auto position) {
        for (int i = 0; i < entries.Count(); ++i) {
            if (kind == entryKind && dragged == i)
                continue;
            // Entries that are not visible have no border, and the last visible one ends at the
            // table's own border, which has its marker already.
            if (SizeOf(entries[i]) < 0 || i == last) {
                entries[i].Position = 0; // no marker
                continue;
            }
            // The base already contains the shift of 4 to the marker's left side.
            entries[i].Position = TCustomRuler::TruncPixels(Px(position(i))) + base + (shifted && i > dragged ? shift : 0);
        }
    };
    if (vertical)
        place(m_rows, LastVisibleRow(), [this](int i) { return GetRowPosition(i); });
    else
        place(m_cells, LastVisibleCell(), [this](int i) { return GetCellPosition(i); });
}

void TRulerTableEditor::Paint(qv::Canvas& canvas)
{
    if (!m_active)
        return;
    const bool vertical = m_ruler.RulerType() == rtVertical;
    // Without entries nothing is drawn, and the stored positions stay as they were.
    if (vertical ? m_rows.Count() == 0 : m_cells.Count() == 0)
        return;
    UpdatePositions();
    // Only markers wholly inside the band are drawn.
    const int extent = vertical ? m_ruler.Height() : m_ruler.Width();
    const int pageEnd = m_ruler.Inset() + m_ruler.Px(vertical ? m_ruler.PageHeight() : m_ruler.PageWidth()) + 1;
    // Left and Right are used along the ruler in both directions. The extra 4 pixels admit a
    // marker centered exactly on the page's edge: at the end it reaches from 4 before the last
    // page pixel to pageEnd + 4.
    qv::TRect band{m_ruler.Inset() - 4, 0, ((m_ruler.Options() & roClipTableAtPageSize) ? pageEnd : extent) + 4, 0};
    if (!vertical)
        band = m_ruler.RulerRectToClient(band);
    auto draw = [&](int position, bool border) {
        if (position >= band.Left && position + 9 <= band.Right)
            PaintMarker(canvas, position, border);
    };
    draw(m_borders[vertical ? btTop : btLeft].Position, true);
    draw(m_borders[vertical ? btBottom : btRight].Position, true);
    // Skips the entries to which UpdatePositions gave Position 0, or they could show up as markers
    // at the start of the ruler.
    if (vertical) {
        for (int i = 0; i < m_rows.Count(); ++i)
            if (m_rows[i].RowHeight() >= 0 && i != LastVisibleRow())
                draw(m_rows[i].Position, false);
    } else {
        for (int i = 0; i < m_cells.Count(); ++i)
            if (m_cells[i].CellWidth() >= 0 && i != LastVisibleCell())
                draw(m_cells[i].Position, false);
    }
}

void TRulerTableEditor::PaintMarker(qv::Canvas& canvas, int position, bool border) const
{
    const bool flat = m_ruler.Flat();
    auto line = [&canvas](std::initializer_list<qv::TPoint> points) {
        auto p = points.begin();
        canvas.MoveTo(p->X, p->Y);
        for (++p; p != points.end(); ++p)
            canvas.LineTo(p->X, p->Y);
    };
    // A line leaves out its end pixel, so a line of length one paints a single dot.
    auto dot = [&canvas](int x, int y) {
        canvas.MoveTo(x, y);
        canvas.LineTo(x + 1, y);
    };
    const qv::TPen foreground{m_foreGroundColor, qv::psSolid, 1, qv::pmCopy};
    if (m_ruler.RulerType() == rtHorizontal) {
        const int L = position, T = 0, R = position + 9, B = m_ruler.Height() - 7 + 1;
        if (flat) {
            canvas.SetPen(qv::TPen{m_backGroundColor});
            canvas.SetBrush(qv::TBrush{m_backGroundColor});
            // A flat marker has no black outline and stops 2 pixels short of either side of the
            // ruler.
            canvas.Rectangle(L, T + 2, R, B - 2);
        } else {
            canvas.SetPen(qv::TPen{qv::clBlack});
            canvas.SetBrush(qv::TBrush{m_backGroundColor});
            canvas.Rectangle(L, T, R, B);
            canvas.SetPen(qv::TPen{qv::clWhite});
            line({{L + 7, T + 1}, {L + 1, T + 1}, {L + 1, B - 2}});
        }
        canvas.SetPen(foreground);
        if (border) {
            // The table's own borders are told apart by a dotted pattern, on columns 2, 4 and 6
            // and every second row.
            for (int y = T + 3; y < B - 3; y += 2) {
                dot(L + 2, y);
                dot(L + 4, y);
                dot(L + 6, y);
            }
        } else {
            // Two bracket shapes stand back to back and leave column 4 open, the column that marks
            // the actual border.
            line({{L + 2, T + 5}, {L + 3, T + 5}, {L + 3, B - 6}, {L + 1, B - 6}});
            line({{L + 6, T + 5}, {L + 5, T + 5}, {L + 5, B - 6}, {L + 7, B - 6}});
        }
    } else {
        // The vertical form is the same drawing with the axes exchanged, so a change to one branch
        // usually has to be repeated in the other.
        const int L = 0, T = position, R = m_ruler.Width(), B = position + 9;
        if (flat) {
            canvas.SetPen(qv::TPen{m_backGroundColor});
            canvas.SetBrush(qv::TBrush{m_backGroundColor});
            canvas.Rectangle(L + 2, T, R - 2, B);
        } else {
            canvas.SetPen(qv::TPen{qv::clBlack});
            canvas.SetBrush(qv::TBrush{m_backGroundColor});
            canvas.Rectangle(L, T, R, B);
            canvas.SetPen(qv::TPen{qv::clWhite});
            line({{R - 2, T + 1}, {L + 1, T + 1}, {L + 1, T + 8}});
        }
        canvas.SetPen(foreground);
        if (border) {
            for (int x = L + 3; x < R - 3; x += 2) {
                dot(x, T + 2);
                dot(x, T + 4);
                dot(x, T + 6);
            }
        } else {
            line({{L + 5, T + 2}, {L + 5, T + 3}, {R - 6, T + 3}, {R - 6, T + 1}});
            line({{L + 5, T + 6}, {L + 5, T + 5}, {R - 6, T + 5}, {R - 6, T + 7}});
        }
    }
}
