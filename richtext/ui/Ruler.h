// The ruler above the rich-text editor: page margins, paragraph indents, tab stops, list-level
// buttons and the columns or rows of the table at the caret. The ruler itself is free of Qt: it
// paints through a canvas and takes mouse events as values; TRulerControl (RulerControl.h) is
// the widget that shows it.
#pragma once

#include "platform/Graphics.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {
class Canvas;
}

class TCustomRuler;

// ---------------------------------------------------------------------------------------------
// Kinds and option sets

enum TRulerUnits { ruInches, ruCentimeters, ruMillimeters, ruPicas, ruPixels, ruPoints };
enum TRulerType { rtHorizontal, rtVertical };
enum TBiDiModeRuler { bmUseBiDiMode, bmLeftToRight, bmRightToLeft };
// The reading order of a control.
enum TBiDiMode { bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly };
enum TMarginType { mtTop, mtBottom, mtLeft, mtRight };
// itBoth is the left-indent box, itFirst the first-line mark, itLeft the hanging mark.
enum TIndentType { itBoth, itFirst, itLeft, itRight };
enum TBorderType { btTop, btBottom, btLeft, btRight };
enum TTabAlign { taLeftAlign, taCenterAlign, taRightAlign, taDecimalAlign, taWordBarAlign };
enum TAddTabOnLeftClick { taDisabled, taEnabled, taOnlyBetweenMargins };
enum TLevelGraphic { lgType1, lgType2 };
enum TTableEditorVisible { tevNever, tevOnlyWhenActive };
enum TTablePosition { tpAbsolute, tpFromFirstIndent, tpFromLeftIndent, tpFromMargin };

using TIndentOptions = std::uint8_t;
constexpr TIndentOptions ioExtraShadow = 1 << 0;
constexpr TIndentOptions ioKeepWithinMargins = 1 << 1;
constexpr TIndentOptions ioShowFirstIndent = 1 << 2;
constexpr TIndentOptions ioShowHangingIndent = 1 << 3;
constexpr TIndentOptions ioShowLeftIndent = 1 << 4;
constexpr TIndentOptions ioShowRightIndent = 1 << 5;
constexpr TIndentOptions ioSnapToRuler = 1 << 6;
constexpr TIndentOptions DefaultIndentOptions =
    ioKeepWithinMargins | ioShowFirstIndent | ioShowHangingIndent | ioShowLeftIndent | ioShowRightIndent;

using TMarginOptions = std::uint8_t;
constexpr TMarginOptions moAdjustable = 1 << 0;
constexpr TMarginOptions moSnapToRuler = 1 << 1;

using TTabOptions = std::uint8_t;
constexpr TTabOptions toAdvancedTabs = 1 << 0;
constexpr TTabOptions toShowDefaultTabs = 1 << 1;
constexpr TTabOptions toSnapToRuler = 1 << 2;
constexpr TTabOptions toDontShowDefaultTabsBeforeLeftIndent = 1 << 3;
constexpr TTabOptions DefaultTabOptions = toShowDefaultTabs | toDontShowDefaultTabsBeforeLeftIndent;

using TListEditorOptions = std::uint8_t;
constexpr TListEditorOptions leoAdjustable = 1 << 0;
constexpr TListEditorOptions leoLevelAdjustable = 1 << 1;

using TTableEditorOptions = std::uint8_t;
constexpr TTableEditorOptions teoAdjustable = 1 << 0;
constexpr TTableEditorOptions teoSnapToRuler = 1 << 1;

using TRulerOptions = std::uint8_t;
constexpr TRulerOptions roAutoUpdatePrinterWidth = 1 << 0;
constexpr TRulerOptions roItemsShowLastPos = 1 << 1;
constexpr TRulerOptions roUseDefaultPrinterWidth = 1 << 2;
constexpr TRulerOptions roScaleRelativeToMargin = 1 << 3;
constexpr TRulerOptions roClipScaleAtPageSize = 1 << 4;
constexpr TRulerOptions roClipTableAtPageSize = 1 << 5;
constexpr TRulerOptions roSuppressScaleAtMarginGrips = 1 << 6;

// What is being dragged or was pressed; the numbers are those the item notifications receive.
enum TRulerDragKind {
    dkNone = 0,
    dkTableBorder = 1,
    dkTableColumn = 2,
    dkIndent = 3,
    dkMarginArea = 4,
    dkMargin = 5,
    dkTableRow = 6,
    dkTab = 7,
};

// The items under a point (GetHitInfo).
using TRulerHitItems = std::uint32_t;
constexpr TRulerHitItems hiIndentBoth = 1u << 0;
constexpr TRulerHitItems hiIndentFirst = 1u << 1;
constexpr TRulerHitItems hiIndentLeft = 1u << 2;
constexpr TRulerHitItems hiIndentRight = 1u << 3;
constexpr TRulerHitItems hiLevelDec = 1u << 4;
constexpr TRulerHitItems hiLevelInc = 1u << 5;
constexpr TRulerHitItems hiTab = 1u << 6;
constexpr TRulerHitItems hiTableColumn = 1u << 7;
constexpr TRulerHitItems hiTableRow = 1u << 8;
constexpr TRulerHitItems hiBorderTop = 1u << 9; // table borders in TBorderType order
constexpr TRulerHitItems hiBorderBottom = 1u << 10;
constexpr TRulerHitItems hiBorderLeft = 1u << 11;
constexpr TRulerHitItems hiBorderRight = 1u << 12;
constexpr TRulerHitItems hiGripTop = 1u << 13; // margin grips in TMarginType order
constexpr TRulerHitItems hiGripBottom = 1u << 14;
constexpr TRulerHitItems hiGripLeft = 1u << 15;
constexpr TRulerHitItems hiGripRight = 1u << 16;
constexpr TRulerHitItems hiMarginTop = 1u << 17; // margin areas in TMarginType order
constexpr TRulerHitItems hiMarginBottom = 1u << 18;
constexpr TRulerHitItems hiMarginLeft = 1u << 19;
constexpr TRulerHitItems hiMarginRight = 1u << 20;
constexpr TRulerHitItems hiIndents = hiIndentBoth | hiIndentFirst | hiIndentLeft | hiIndentRight;
constexpr TRulerHitItems hiBorders = hiBorderTop | hiBorderBottom | hiBorderLeft | hiBorderRight;
constexpr TRulerHitItems hiGrips = hiGripTop | hiGripBottom | hiGripLeft | hiGripRight;
constexpr TRulerHitItems hiMargins = hiMarginTop | hiMarginBottom | hiMarginLeft | hiMarginRight;

struct TRulerHitInfo {
    TRulerHitItems Items = 0;
    // The tab, column or row found (the other items are numbered by HitToIndex).
    int Index = -1;
};

// Mouse buttons as the ruler receives them.
constexpr int RulerLeftButton = 0;
constexpr int RulerRightButton = 1;
constexpr int RulerMiddleButton = 2;

// ---------------------------------------------------------------------------------------------
// Tab stops

class TTabs;

// One tab stop. Owned by the ruler's tab collection, or free-standing (the ghost of a dragged
// tab). Position is in program units from the start margin (from the content edge of the
// current table cell while the table editor is active); Left and Top are its glyph's pixels as
// last painted or dragged.
class TTab {
public:
    TTab() = default;
    TTab(const TTab&) = delete;
    TTab& operator=(const TTab&) = delete;

    TTabAlign Align() const { return m_align; }
    // Stores the alignment and signals a change of the collection.
    void SetAlign(TTabAlign value);
    qv::TColor Color() const { return m_color; }
    // Stores the glyph's pen colour and repaints the ruler.
    void SetColor(qv::TColor value);
    double Position() const { return m_position; }
    // Stores the position and sorts the collection again (one change of the collection).
    void SetPosition(double value);
    // The index in the collection; -1 for a free-standing tab.
    int Index() const;
    // Copies Align, Left and Top only.
    void Assign(const TTab& source);

    bool Deleting = false; // dragged off the ruler
    int Left = 0;
    int Top = 0;

private:
    friend class TTabs;
    TTabs* m_owner = nullptr;
    TTabAlign m_align = taLeftAlign;
    qv::TColor m_color = qv::clBlack;
    double m_position = 0;
};

// The ruler's tabs, kept sorted by Position. Every change (adding, deleting, an alignment, the
// end of an update bracket) notifies the ruler, which fires DoTabChanged unless it is loading
// or the change closes the creation of a tab by a click, and repaints.
class TTabs {
public:
    explicit TTabs(TCustomRuler& ruler);
    TTabs(const TTabs&) = delete;
    TTabs& operator=(const TTabs&) = delete;

    int Count() const { return int(m_items.size()); }
    TTab& operator[](int index) { return *m_items.at(size_t(index)); }
    const TTab& operator[](int index) const { return *m_items.at(size_t(index)); }
    // Appends a tab with the ruler's default tab alignment, a black pen and position 0.
    TTab& Add();
    // Frees the tab at the index; an index outside the tabs does nothing.
    void Delete(int index);
    void Clear();
    void BeginUpdate() { ++m_updateCount; }
    // Closes a bracket; the outermost one signals one change.
    void EndUpdate();
    // Closes the bracket opened when a click created a tab: the change repaints the ruler but
    // fires no DoTabChanged.
    void EndCreation();
    // Copies every tab with its alignment, colour and position.
    void Assign(const TTabs& source);
    // Sorts the tabs by position, ascending (equal positions keep their order); one change.
    void SortTabs();
    TCustomRuler& Ruler() const { return m_ruler; }

private:
    friend class TTab;
    void Changed();

    TCustomRuler& m_ruler;
    std::vector<std::unique_ptr<TTab>> m_items;
    int m_updateCount = 0;
    bool m_creating = false;
};

// ---------------------------------------------------------------------------------------------
// Settings objects; each setter that changes a value repaints the ruler.

class TIndentSettings {
public:
    explicit TIndentSettings(TCustomRuler& ruler)
        : m_ruler(ruler)
    {
    }
    void Assign(const TIndentSettings& source);
    qv::TCursor DragCursor() const { return m_dragCursor; }
    void SetDragCursor(qv::TCursor value);
    TIndentOptions Options() const { return m_options; }
    // A set with ioShowLeftIndent also gets ioShowHangingIndent: the box is never shown alone.
    void SetOptions(TIndentOptions value);

private:
    TCustomRuler& m_ruler;
    qv::TCursor m_dragCursor = qv::crDrag;
    TIndentOptions m_options = DefaultIndentOptions;
};

class TMarginSettings {
public:
    explicit TMarginSettings(TCustomRuler& ruler)
        : m_ruler(ruler)
    {
    }
    void Assign(const TMarginSettings& source);
    qv::TCursor DragCursor() const { return m_dragCursor; }
    void SetDragCursor(qv::TCursor value);
    qv::TColor GripColor() const { return m_gripColor; }
    void SetGripColor(qv::TColor value);
    int GripSize() const { return m_gripSize; }
    void SetGripSize(int value);
    TMarginOptions Options() const { return m_options; }
    void SetOptions(TMarginOptions value);

private:
    TCustomRuler& m_ruler;
    qv::TCursor m_dragCursor = qv::crSizeWE;
    qv::TColor m_gripColor = qv::clBtnShadow;
    int m_gripSize = 5;
    TMarginOptions m_options = moAdjustable;
};

class TTabSettings {
public:
    explicit TTabSettings(TCustomRuler& ruler)
        : m_ruler(ruler)
    {
    }
    void Assign(const TTabSettings& source);
    TAddTabOnLeftClick AddTabOnLeftClick() const { return m_addTabOnLeftClick; }
    void SetAddTabOnLeftClick(TAddTabOnLeftClick value);
    TTabAlign DefaultTabAlign() const { return m_defaultTabAlign; }
    void SetDefaultTabAlign(TTabAlign value);
    qv::TCursor DeleteCursor() const { return m_deleteCursor; }
    void SetDeleteCursor(qv::TCursor value);
    qv::TCursor DragCursor() const { return m_dragCursor; }
    void SetDragCursor(qv::TCursor value);
    TTabOptions Options() const { return m_options; }
    // A set without toAdvancedTabs makes every tab a left tab.
    void SetOptions(TTabOptions value);

private:
    TCustomRuler& m_ruler;
    TAddTabOnLeftClick m_addTabOnLeftClick = taOnlyBetweenMargins;
    TTabAlign m_defaultTabAlign = taLeftAlign;
    qv::TCursor m_deleteCursor = qv::crDrag;
    qv::TCursor m_dragCursor = qv::crDrag;
    TTabOptions m_options = DefaultTabOptions;
};

// The hints and tab-menu captions, addressed by index.
class TRulerTexts {
public:
    enum Index {
        HintColumnMove,
        HintIndentFirst,
        HintIndentLeft,
        HintIndentHanging,
        HintIndentRight,
        HintLevelDec,
        HintLevelInc,
        HintMarginBottom,
        HintMarginLeft,
        HintMarginRight,
        HintMarginTop,
        HintRowMove,
        HintTabCenter,
        HintTabDecimal,
        HintTabLeft,
        HintTabRight,
        HintTabWordBar,
        MenuTabCenter,
        MenuTabDecimal,
        MenuTabLeft,
        MenuTabRight,
        MenuTabWordBar,
        Count
    };

    TRulerTexts();
    void Assign(const TRulerTexts& source);
    const std::u16string& Text(Index index) const { return m_texts.at(size_t(index)); }
    // Stores the text and fires OnChange.
    void SetText(Index index, std::u16string value);

    std::function<void(TRulerTexts&)> OnChange;

private:
    std::array<std::u16string, Count> m_texts;
};

// The scale's font: a font with an orientation in tenths of a degree. Every change signals
// OnChange (the ruler repaints).
class TScaleFont {
public:
    const qv::TFont& Font() const { return m_font; }
    void SetFont(const qv::TFont& value);
    int Orientation() const { return m_orientation; }
    void SetOrientation(int value);
    void Assign(const TScaleFont& source);

    std::function<void()> OnChange;

private:
    qv::TFont m_font;
    int m_orientation = 0;
};

// The list-level buttons of a list paragraph.
class TRulerListEditor {
public:
    explicit TRulerListEditor(TCustomRuler& ruler)
        : m_ruler(ruler)
    {
    }
    void Assign(const TRulerListEditor& source);
    // Set by the editor binding while the caret paragraph is a list item; repaints on change.
    bool Active() const { return m_active; }
    void SetActive(bool value);
    // The list level of that paragraph.
    int Level() const { return m_level; }
    void SetLevel(int value) { m_level = value; }
    TLevelGraphic LevelGraphic() const { return m_levelGraphic; }
    void SetLevelGraphic(TLevelGraphic value);
    TListEditorOptions Options() const { return m_options; }
    void SetOptions(TListEditorOptions value);

private:
    TCustomRuler& m_ruler;
    bool m_active = false;
    int m_level = 0;
    TLevelGraphic m_levelGraphic = lgType1;
    TListEditorOptions m_options = leoAdjustable | leoLevelAdjustable;
};

// An indent mark: its glyph code (0: none), its glyph's left and top pixels as last painted or
// dragged, and its value in program units.
struct TRulerIndentRecord {
    int Graphic = 0;
    int Left = 0;
    int Top = 0;
    double Value = 0;
};

// ---------------------------------------------------------------------------------------------
// Table geometry

// One column of the caret's row, or one table row: its size in program units (negative for a
// grid column covered by a cell spanning from an earlier column, or a skipped row: no marker,
// no space) and the pixel position of the marker of the border after it.
class TRulerTableEntry {
public:
    explicit TRulerTableEntry(TCustomRuler& ruler)
        : m_ruler(&ruler)
    {
    }
    int Position = 0;

protected:
    double Size() const { return m_size; }
    // Stores a changed size and repaints the ruler.
    void SetSize(double value);

private:
    TCustomRuler* m_ruler;
    double m_size = 0;
};

class TRulerCell : public TRulerTableEntry {
public:
    using TRulerTableEntry::TRulerTableEntry;
    double CellWidth() const { return Size(); }
    void SetCellWidth(double value) { SetSize(value); }
    // The width of the grid column, -1 until known.
    double ColumnWidth() const { return m_columnWidth; }
    void SetColumnWidth(double value) { m_columnWidth = value; }
    // Copies the widths and the marker position.
    void Assign(const TRulerCell& source);

private:
    double m_columnWidth = -1;
};

class TRulerRow : public TRulerTableEntry {
public:
    using TRulerTableEntry::TRulerTableEntry;
    double RowHeight() const { return Size(); }
    void SetRowHeight(double value) { SetSize(value); }
    void Assign(const TRulerRow& source);
};

// The columns or rows of the table editor. Each change (adding, clearing, the end of an
// update bracket) fires the ruler's DoTableColumnChanged (cells) or DoTableRowChanged (rows)
// unless the ruler is loading, and repaints.
template <class Entry>
class TRulerTableEntries {
public:
    explicit TRulerTableEntries(TCustomRuler& ruler)
        : m_ruler(ruler)
    {
    }
    TRulerTableEntries(const TRulerTableEntries&) = delete;
    TRulerTableEntries& operator=(const TRulerTableEntries&) = delete;

    int Count() const { return int(m_items.size()); }
    Entry& operator[](int index) { return *m_items.at(size_t(index)); }
    const Entry& operator[](int index) const { return *m_items.at(size_t(index)); }
    Entry& Add();
    void Clear();
    void BeginUpdate() { ++m_updateCount; }
    void EndUpdate();
    void Assign(const TRulerTableEntries& source);

private:
    void Changed();

    TCustomRuler& m_ruler;
    std::vector<std::unique_ptr<Entry>> m_items;
    int m_updateCount = 0;
};

using TRulerCells = TRulerTableEntries<TRulerCell>;
using TRulerRows = TRulerTableEntries<TRulerRow>;

// The table at the caret as the ruler shows it: outer borders, the columns of the caret's row
// (horizontal ruler) or the rows (vertical ruler), the spacing values and the caret
// paragraph's indents relative to its cell. Knows nothing of rich-text tables: the editor
// binding fills it and applies its changes back. Lengths are in program units, positions in
// client pixels (not mirrored in right-to-left mode).
class TRulerTableEditor {
public:
    explicit TRulerTableEditor(TCustomRuler& ruler);
    TRulerTableEditor(const TRulerTableEditor&) = delete;
    TRulerTableEditor& operator=(const TRulerTableEditor&) = delete;
    void Assign(const TRulerTableEditor& source);

    TCustomRuler& Ruler() const { return m_ruler; }

    // Switching on saves the ruler's indent marks, switching off puts them back; ignored (on)
    // while Visible is tevNever.
    bool Active() const { return m_active; }
    void SetActive(bool value);
    TTableEditorVisible Visible() const { return m_visible; }
    // tevNever switches the editor off first.
    void SetVisible(TTableEditorVisible value);
    TTableEditorOptions Options() const { return m_options; }
    void SetOptions(TTableEditorOptions value);
    qv::TCursor DragCursor() const { return m_dragCursor; }
    void SetDragCursor(qv::TCursor value);
    qv::TColor BackGroundColor() const { return m_backGroundColor; }
    void SetBackGroundColor(qv::TColor value);
    qv::TColor ForeGroundColor() const { return m_foreGroundColor; }
    void SetForeGroundColor(qv::TColor value);

    double BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(double value);
    double BorderHSpacing() const { return m_borderHSpacing; }
    void SetBorderHSpacing(double value);
    double BorderVSpacing() const { return m_borderVSpacing; }
    void SetBorderVSpacing(double value);
    double CellBorderWidth() const { return m_cellBorderWidth; }
    void SetCellBorderWidth(double value);
    double CellHSpacing() const { return m_cellHSpacing; }
    void SetCellHSpacing(double value);
    double CellVSpacing() const { return m_cellVSpacing; }
    void SetCellVSpacing(double value);
    double CellHPadding() const { return m_cellHPadding; }
    void SetCellHPadding(double value);
    double CellVPadding() const { return m_cellVPadding; }
    void SetCellVPadding(double value);
    int CellIndex() const { return m_cellIndex; }
    void SetCellIndex(int value);
    int RowIndex() const { return m_rowIndex; }
    void SetRowIndex(int value);

    TRulerCells& Cells() { return m_cells; }
    const TRulerCells& Cells() const { return m_cells; }
    TRulerRows& Rows() { return m_rows; }
    const TRulerRows& Rows() const { return m_rows; }

    // The caret paragraph's indents in its cell; each passes through the ruler's clamping
    // setter of the same name first.
    double FirstIndent() const { return m_firstIndent; }
    void SetFirstIndent(double value);
    double LeftIndent() const { return m_leftIndent; }
    void SetLeftIndent(double value);
    double RightIndent() const { return m_rightIndent; }
    void SetRightIndent(double value);

    // The outer edges; setting the left or top edge keeps the width or height.
    double TableLeft() const { return m_borders[btLeft].Value; }
    void SetTableLeft(double value);
    double TableWidth() const { return m_borders[btRight].Value - m_borders[btLeft].Value; }
    void SetTableWidth(double value);
    double TableTop() const { return m_borders[btTop].Value; }
    void SetTableTop(double value);
    double TableHeight() const { return m_borders[btBottom].Value - m_borders[btTop].Value; }
    void SetTableHeight(double value);
    TTablePosition TablePosition() const { return m_tablePosition; }
    void SetTablePosition(TTablePosition value);
    int TableOffset() const { return m_tableOffset; }
    void SetTableOffset(int value);

    // Set by the editor binding when the cells carry the grid's column widths.
    bool MergedCells() const { return m_mergedCells; }
    void SetMergedCells(bool value) { m_mergedCells = value; }
    // The drag in progress: whether the table grows along (Shift), its start and current pixel.
    bool ShiftDrag() const { return m_shiftDrag; }
    int DragStart() const { return m_dragStart; }
    int DragCurrent() const { return m_dragCurrent; }
    // The last drop: its change of position (program units) and the column or row it changed.
    double LastPositionChange() const { return m_lastPositionChange; }
    int LastChangedColumn() const { return m_lastChangedColumn; }
    int LastChangedRow() const { return m_lastChangedRow; }
    // The pixel position of an outer border's marker (glyph left x, or top y).
    int BorderPosition(TBorderType border) const { return m_borders[border].Position; }

    // ---- Geometry (pixels) ----
    // From an outer border's centre to the nearest cell content edge; from a column border's
    // centre to the content of the cell after it and back to the content before it.
    int OuterInset() const;
    int InnerInsetAfter() const;
    int InnerInsetBefore() const;
    int OuterInsetV() const;
    int InnerInsetAfterV() const;
    int InnerInsetBeforeV() const;

    // The next visible cell after i (before the last), else max(i + 1, Count - 1); the last
    // visible one before i (from 1), else 0 (i - 1 when that is below 1); the last visible one
    // (from 1), else 0, -1 without cells. The same over the rows.
    int NextVisibleCell(int index) const;
    int PrevVisibleCell(int index) const;
    int LastVisibleCell() const;
    int NextVisibleRow(int index) const;
    int PrevVisibleRow(int index) const;
    int LastVisibleRow() const;

    // The centre of the border after cell i (row i), program units from the table's left (top)
    // edge.
    double GetCellPosition(int index) const;
    double GetRowPosition(int index) const;
    // The pixel x of the border after grid column i from the column widths.
    int GetColumnBorderPosition(int index) const;
    // The origin in pixels of the table's edges.
    int Origin() const;
    // The content rectangle of cell i; empty for an index outside the cells.
    qv::TRect GetCellRect(int index) const;
    // A position in the caret's cell mirrored within the cell in right-to-left mode.
    int CellToClient(int x, int offset) const;
    // The reference points (before CellToClient) of the indent marks in the caret's cell.
    int IndentPosition(TIndentType indent) const;

    // The column border (row border) under a point, -1 for none.
    int GetCellAtX(int x, int y) const;
    int GetRowAtY(int x, int y) const;
    // The marker rectangle of an outer border.
    qv::TRect GetBorderRect(TBorderType border) const;

    // ---- Dragging and dropping ----
    // Limits a dragged column marker's glyph left (the right border for the last cell).
    int ClampColumn(int index, int x) const;
    // Limits a dragged row marker's glyph top (the top border for index -1).
    int ClampRow(int index, int y) const;
    // Keeps an indent mark's glyph left inside the caret's cell.
    int ClampIndentToCell(TIndentType indent, int x) const;
    // Sets the ruler's indents from a mark dropped at x (its reference point, cell coordinates).
    void DropIndent(TIndentType indent, int x);
    // Moves the border after cell i (row i) to p program units from the table's edge.
    void SetCellPosition(int index, double position);
    void SetRowPosition(int index, double position);
    void DropColumn(int index);
    void DropRow(int index);
    void DropBorder(TBorderType border);

    // Computes the marker positions of a painting (the dragged marker keeps its own).
    void UpdatePositions();
    void Paint(qv::Canvas& canvas);

private:
    friend class TCustomRuler;

    struct Border {
        double Value = 0;
        int Position = 0;
    };
    void Changed();
    void SetValue(double& field, double value);
    double Px(double value) const;
    int PaintOrigin(bool vertical) const;
    void PaintMarker(qv::Canvas& canvas, int position, bool border) const;

    TCustomRuler& m_ruler;
    bool m_active = false;
    TTableEditorVisible m_visible = tevOnlyWhenActive;
    TTableEditorOptions m_options = teoAdjustable;
    qv::TCursor m_dragCursor = qv::crHSplit;
    qv::TColor m_backGroundColor = qv::clBtnFace;
    qv::TColor m_foreGroundColor = qv::clBtnShadow;
    double m_borderWidth = 0;
    double m_borderHSpacing = 0;
    double m_borderVSpacing = 0;
    double m_cellBorderWidth = 0;
    double m_cellHSpacing = 0;
    double m_cellVSpacing = 0;
    double m_cellHPadding = 0;
    double m_cellVPadding = 0;
    int m_cellIndex = 0;
    int m_rowIndex = 0;
    TRulerCells m_cells;
    TRulerRows m_rows;
    double m_firstIndent = 0;
    double m_leftIndent = 0;
    double m_rightIndent = 0;
    std::array<Border, 4> m_borders{};
    TTablePosition m_tablePosition = tpFromMargin;
    int m_tableOffset = 0;
    bool m_mergedCells = false;
    bool m_shiftDrag = false;
    int m_dragStart = 0;
    int m_dragCurrent = 0;
    double m_lastPositionChange = 0;
    int m_lastChangedColumn = 0;
    int m_lastChangedRow = 0;
    // The ruler's indent marks from before the editor was switched on.
    std::array<TRulerIndentRecord, 4> m_savedIndents{};
};

// ---------------------------------------------------------------------------------------------
// What the ruler asks of the world around it

// The window that shows a ruler. Does not own the ruler.
class TRulerWindow {
public:
    virtual ~TRulerWindow() = default;
    // Schedules a repaint of the whole ruler.
    virtual void Invalidate() = 0;
    // The ruler changed its own size (the type switched between horizontal and vertical).
    virtual void SetSize(int width, int height) = 0;
    // The shape shown while the pointer rests over the ruler.
    virtual void ShowCursor(qv::TCursor cursor) = 0;
    // The application-wide cursor; crDefault ends it.
    virtual void SetScreenCursor(qv::TCursor cursor) = 0;
    // Moves the mouse pointer to a client point.
    virtual void MovePointer(int x, int y) = 0;
    // Shows the hint now at the pointer (the ruler's Hint has just been set; empty hides).
    virtual void ActivateHint(const std::u16string& text) = 0;
    // Pops up a menu at a client point; `chosen` receives the index of the item clicked.
    virtual void PopupMenu(const std::vector<std::u16string>& items, int x, int y, std::function<void(int)> chosen) = 0;
    // Paints the parent's background under the ruler.
    virtual void PaintParentBackground(qv::Canvas& canvas) = 0;
    // Starts or stops the page-size timer, which calls TimerTick every `intervalMs`.
    virtual void SetTimer(bool enabled, unsigned intervalMs) = 0;
};

// The control that the guide line of a dragged ruler item crosses (the editor below or beside
// the ruler). The line is drawn by inverting pixels of the control's backing image, so drawing
// it twice at the same place erases it. Does not belong to the ruler.
class TRulerGuideTarget {
public:
    virtual ~TRulerGuideTarget() = default;
    // Pixels from the ruler's client origin to the control's document origin along the ruler,
    // its scroll position included.
    virtual int GuideOffset() const = 0;
    // The control's scroll position along the ruler, in pixels.
    virtual int GuideScroll() const = 0;
    virtual qv::TSize GuideClientSize() const = 0;
    // Brings the control's picture up to date before a line is drawn over it.
    virtual void GuideRepaintNow() = 0;
    // A canvas on the control's backing image, used until EndGuide; nullptr when there is none.
    virtual qv::Canvas* BeginGuide() = 0;
    // Shows the pixels of the backing image that changed in this client rectangle.
    virtual void GuideChanged(const qv::TRect& rect) = 0;
    // The canvas is no longer used; the control shows itself afresh.
    virtual void EndGuide() = 0;
};

// ---------------------------------------------------------------------------------------------
// The ruler

// A horizontal or vertical ruler. Owns its settings objects, tabs, list and table editors.
// Values are in program units (UnitsProgram), pixel positions are client pixels.
class TCustomRuler {
public:
    // A ruler made by a form that sets its margins from stored values starts with margins 0;
    // any other starts with 2.54 (in centimetres) on each side.
    enum class Owner { None, Form };
    explicit TCustomRuler(Owner owner = Owner::None);
    virtual ~TCustomRuler();
    TCustomRuler(const TCustomRuler&) = delete;
    TCustomRuler& operator=(const TCustomRuler&) = delete;

    // ---- Window and surroundings ----
    // The window showing the ruler; nullptr detaches it. Not owned.
    void SetWindow(TRulerWindow* window);
    TRulerWindow* Window() const { return m_window; }
    // The control the guide line crosses; nullptr for none (a line still shown is erased from
    // the old one first). Not owned.
    void SetGuideTarget(TRulerGuideTarget* target);
    // The guide target is being destroyed: it and its canvas are forgotten without drawing.
    void ForgetGuideTarget();
    TRulerGuideTarget* GuideTarget() const { return m_guideTarget; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // The window was resized (no notification back to it).
    void Resize(int width, int height);

    // Form data: while loading, margins and indents are stored unclamped and collection changes
    // notify nothing. Loaded ends it and reads the page size.
    void BeginLoading() { m_loading = true; }
    virtual void Loaded();
    bool Loading() const { return m_loading; }

    // ---- Units ----
    double UnitsPerInch(TRulerUnits units) const;
    double PixelsPerUnit() const { return m_pixelsPerUnit; }
    int ScreenDpi() const { return m_dpi; }
    double UnitsToPixels(double value) const { return value * m_pixelsPerUnit; }
    double PixelsToUnits(double pixels) const { return pixels / m_pixelsPerUnit; }
    double UnitsToZoomedPixels(double value) const { return value * m_pixelsPerUnit * m_zoom / 100; }
    double ZoomedPixelsToUnits(double pixels) const { return pixels / m_pixelsPerUnit * 100 / m_zoom; }
    int ZoomPixels(double pixels) const;
    // Round and Trunc of a pixel value, saturated to +-2^28 so that sums of positions stay in
    // the integer range; not-a-number gives 0.
    static int RoundPixels(double pixels);
    static int TruncPixels(double pixels);
    // Round(UnitsToZoomedPixels(value)), saturated to the pixel range.
    int Px(double value) const;
    // The smallest distance between two indent marks: 0.3175 cm in pixels.
    int MinIndentGap() const { return m_minIndentGap; }
    TRulerUnits UnitsProgram() const { return m_unitsProgram; }
    // Scales every value to the new units (see the .cpp).
    void SetUnitsProgram(TRulerUnits value);
    TRulerUnits UnitsDisplay() const { return m_unitsDisplay; }
    void SetUnitsDisplay(TRulerUnits value);
    int Zoom() const { return m_zoom; }
    // Percent, 1 to 10000; values outside are taken to the nearest end.
    void SetZoom(int value);

    // ---- Direction ----
    TBiDiModeRuler BiDiModeRuler() const { return m_biDiModeRuler; }
    void SetBiDiModeRuler(TBiDiModeRuler value);
    TBiDiMode BiDiMode() const { return m_biDiMode; }
    void SetBiDiMode(TBiDiMode value);
    virtual bool UseRightToLeftScale() const;
    // Client x of a logical x (and back): x - o, or Width - x - o - 1 when mirrored.
    int RulerToClient(int x, int offset) const;
    qv::TRect RulerRectToClient(const qv::TRect& rect) const;

    // ---- Page and margins ----
    double PageWidth() const { return m_pageWidth; }
    void SetPageWidth(double value);
    double PageHeight() const { return m_pageHeight; }
    void SetPageHeight(double value);
    double Margin(TMarginType margin) const { return m_margins[margin].Value; }
    double TopMargin() const { return m_margins[mtTop].Value; }
    double BottomMargin() const { return m_margins[mtBottom].Value; }
    double LeftMargin() const { return m_margins[mtLeft].Value; }
    double RightMargin() const { return m_margins[mtRight].Value; }
    void SetTopMargin(double value);
    void SetBottomMargin(double value);
    void SetLeftMargin(double value);
    void SetRightMargin(double value);
    double StartMargin() const;
    double EndMargin() const;
    // Client pixel positions of the margins' inner edges as last painted or dragged.
    int MarginPosition(TMarginType margin) const { return m_margins[margin].Position; }
    int StartMarginPos() const;
    int EndMarginPos() const;
    virtual void UpdatePageSize();

    // ---- Indents and tabs ----
    double FirstIndent() const { return m_indents[itFirst].Value; }
    void SetFirstIndent(double value);
    double LeftIndent() const { return m_indents[itLeft].Value; }
    void SetLeftIndent(double value);
    double RightIndent() const { return m_indents[itRight].Value; }
    void SetRightIndent(double value);
    // The glyph code and the glyph's left and top pixels of a mark as last painted or dragged.
    int IndentGraphic(TIndentType indent) const { return m_indents[indent].Graphic; }
    int IndentLeft(TIndentType indent) const { return m_indents[indent].Left; }
    int IndentTop(TIndentType indent) const { return m_indents[indent].Top; }
    // The ghost marks of the current drag (glyph code 0: none) and the ghost tab (nullptr: none).
    int GhostGraphic(TIndentType indent) const { return m_ghosts[indent].Graphic; }
    const TTab* GhostTab() const { return m_ghostTab.get(); }
    TTabs& Tabs() { return *m_tabs; }
    const TTabs& Tabs() const { return *m_tabs; }
    void SetTabs(const TTabs& value) { m_tabs->Assign(value); }
    int MaxTabs() const { return m_maxTabs; }
    // Frees the last tabs until at most `value` are left.
    void SetMaxTabs(int value);
    // A stored value of 0 or less reads as half an inch (and is stored so).
    double DefaultTabWidth() const;
    // Only positive values are stored.
    void SetDefaultTabWidth(double value);
    // The anchor offset of a tab glyph of this alignment; the alignment a tab is drawn with.
    static int TabAnchorOffset(TTabAlign align);
    TTabAlign EffectiveTabAlign(TTabAlign align) const;

    // ---- Appearance ----
    TRulerType RulerType() const { return m_rulerType; }
    // Exchanges width and height unless loading.
    void SetRulerType(TRulerType value);
    TRulerOptions Options() const { return m_options; }
    // The page-size timer runs exactly with roAutoUpdatePrinterWidth.
    void SetOptions(TRulerOptions value);
    bool Flat() const { return m_flat; }
    void SetFlat(bool value);
    int Inset() const { return m_inset; }
    void SetInset(int value);
    qv::TColor Color() const { return m_color; }
    void SetColor(qv::TColor value);
    qv::TColor MarginColor() const { return m_marginColor; }
    void SetMarginColor(qv::TColor value);
    qv::TColor RulerColor() const { return m_rulerColor; }
    void SetRulerColor(qv::TColor value);
    qv::TColor RulerColorPageEnd() const { return m_rulerColorPageEnd; }
    void SetRulerColorPageEnd(qv::TColor value);
    bool ParentBackground() const { return m_parentBackground; }
    void SetParentBackground(bool value);
    TScaleFont& Font() { return m_font; }
    const TScaleFont& Font() const { return m_font; }
    void SetFont(const TScaleFont& value) { m_font.Assign(value); }
    // The pen style of the guide line drawn across the guide target.
    qv::TPenStyle LineStyle() const { return m_lineStyle; }
    void SetLineStyle(qv::TPenStyle value) { m_lineStyle = value; }

    TIndentSettings& IndentSettings() { return m_indentSettings; }
    TMarginSettings& MarginSettings() { return m_marginSettings; }
    TTabSettings& TabSettings() { return m_tabSettings; }
    TRulerTexts& RulerTexts() { return m_rulerTexts; }
    TRulerListEditor& ListEditor() { return *m_listEditor; }
    TRulerTableEditor& TableEditor() { return *m_tableEditor; }
    const TIndentSettings& IndentSettings() const { return m_indentSettings; }
    const TMarginSettings& MarginSettings() const { return m_marginSettings; }
    const TTabSettings& TabSettings() const { return m_tabSettings; }
    const TRulerTexts& RulerTexts() const { return m_rulerTexts; }
    const TRulerListEditor& ListEditor() const { return *m_listEditor; }
    const TRulerTableEditor& TableEditor() const { return *m_tableEditor; }

    // The control's own hint and whether hints are shown.
    const std::u16string& Hint() const { return m_hint; }
    void SetHint(std::u16string value) { m_hint = std::move(value); }
    bool ShowHint() const { return m_showHint; }
    void SetShowHint(bool value) { m_showHint = value; }
    // The control's own cursor, shown over no item.
    qv::TCursor Cursor() const { return m_cursor; }
    void SetCursor(qv::TCursor value) { m_cursor = value; }

    // ---- Painting ----
    void Paint(qv::Canvas& canvas);
    void Invalidate();

    // ---- Mouse ----
    TRulerHitInfo GetHitInfo(int x, int y) const;
    // The index of the first item of a hit set: indent marks, table borders, margin areas,
    // margin grips, each in their type order; -1 for none of these.
    static int HitToIndex(TRulerHitItems items);
    // The tab whose glyph holds the point (the highest index), -1 for none.
    int GetTabAt(int x, int y) const;
    qv::TRect GetMarginRect(TMarginType margin) const;
    qv::TRect GetMarginGripRect(TMarginType margin) const;
    qv::TRect GetIndentRect(TIndentType indent) const;
    // A client position snapped to the display units' step, relative to the start margin or
    // absolute.
    int SnapToRuler(int position, bool relative) const;

    // Button: RulerLeftButton, RulerRightButton or RulerMiddleButton; shift: the ss bits.
    void MouseDown(int button, int shift, int x, int y);
    void MouseMove(int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);
    // The page-size timer's tick.
    void TimerTick();

    // The drag in progress.
    TRulerDragKind DragKind() const { return m_dragKind; }
    int DragIndex() const { return m_dragIndex; }
    // The application-wide cursor the ruler set last.
    qv::TCursor ScreenCursor() const { return m_screenCursor; }
    // The guide line's position in the target's document (-1: none shown).
    int GuidePosition() const { return m_guidePosition; }

    // ---- Events ----
    std::function<void(TCustomRuler&, qv::Canvas&, const qv::TRect&, bool&)> OnBeforeDrawBackground;
    std::function<void(TCustomRuler&)> OnBiDiModeChanged;
    std::function<void(TCustomRuler&)> OnIndentChanged;
    std::function<void(TCustomRuler&)> OnMarginChanged;
    std::function<void(TCustomRuler&)> OnPageWidthChanged;
    std::function<void(TCustomRuler&)> OnPageHeightChanged;
    std::function<void(TCustomRuler&)> OnTabChanged;
    std::function<void(TCustomRuler&)> OnTableColumnChanged;
    std::function<void(TCustomRuler&)> OnTableRowChanged;
    std::function<void(TCustomRuler&)> OnRulerItemRelease;
    std::function<void(TCustomRuler&, TIndentType)> OnIndentClick;
    std::function<void(TCustomRuler&, TIndentType)> OnIndentDblClick;
    std::function<void(TCustomRuler&, TMarginType)> OnMarginClick;
    std::function<void(TCustomRuler&, TMarginType)> OnMarginDblClick;
    std::function<void(TCustomRuler&, int)> OnTabClick;
    std::function<void(TCustomRuler&, int)> OnTabDblClick;
    std::function<void(TCustomRuler&, TBorderType)> OnTableBorderClick;
    std::function<void(TCustomRuler&, TBorderType)> OnTableBorderDblClick;
    std::function<void(TCustomRuler&, int)> OnTableColumnClick;
    std::function<void(TCustomRuler&, int)> OnTableColumnDblClick;
    std::function<void(TCustomRuler&, int)> OnTableRowClick;
    std::function<void(TCustomRuler&, int)> OnTableRowDblClick;
    std::function<void(TCustomRuler&, int x)> OnRulerItemSelect;
    std::function<void(TCustomRuler&, int x, bool removing)> OnRulerItemMove;
    // The control's own mouse events, fired after the ruler's handling.
    std::function<void(TCustomRuler&, int button, int shift, int x, int y)> OnMouseDown;
    std::function<void(TCustomRuler&, int shift, int x, int y)> OnMouseMove;
    std::function<void(TCustomRuler&, int button, int shift, int x, int y)> OnMouseUp;

    // ---- Notifications: each fires its event ----
    virtual bool DoBeforeDrawBackground(qv::Canvas& canvas, const qv::TRect& rect);
    virtual void DoBiDiModeChanged();
    virtual void DoIndentChanged();
    virtual void DoIndentClick(TIndentType indent);
    virtual void DoIndentDblClick(TIndentType indent);
    // -1 for the decrease button, +1 for the increase button; nothing here.
    virtual void DoLevelButtonDown(int direction);
    virtual void DoLevelButtonUp(int direction);
    virtual void DoMarginChanged();
    virtual void DoMarginClick(TMarginType margin);
    virtual void DoMarginDblClick(TMarginType margin);
    virtual void DoPageHeightChanged();
    virtual void DoPageWidthChanged();
    // These three also draw, move and remove the guide line across the guide target.
    virtual void DoRulerItemMove(TRulerDragKind kind, int x, bool removing);
    virtual void DoRulerItemRelease(TRulerDragKind kind);
    virtual void DoRulerItemSelect(TRulerDragKind kind, int x);
    virtual void DoTabClick(int tab);
    virtual void DoTabDblClick(int tab);
    virtual void DoTabChanged();
    virtual void DoTableBorderClick(TBorderType border);
    virtual void DoTableBorderDblClick(TBorderType border);
    virtual void DoTableColumnChanged();
    virtual void DoTableColumnClick(int column);
    virtual void DoTableColumnDblClick(int column);
    virtual void DoTableRowChanged();
    virtual void DoTableRowClick(int row);
    virtual void DoTableRowDblClick(int row);

    // ---- Used by the owned objects ----
    // The tab collection changed (creating: closing the creation of a tab by a click).
    void TabsChanged(bool creating);
    void CellsChanged();
    void RowsChanged();

private:
    friend class TRulerTableEditor;

    struct MarginRecord {
        double Value = 0;
        int Position = 0;
    };

    bool Mirrored() const;
    void SetMargin(TMarginType margin, double value);
    double IndentLowerLimit() const;
    int ClampToRuler(int reference) const;
    void SetScreenCursor(qv::TCursor cursor);
    void EndDragParentBackground();
    void ShowItemHint(const std::u16string& text);
    void RestoreHint();
    void PopupTabMenu(int tab, int x, int y);
    void DrawGuide();

    // Mouse steps.
    void StartDrag(TRulerDragKind kind, int index);
    void MouseMoveIndent(int x);
    void MouseMoveMargin(int x, int y);
    void FinishDrag(int x, int y);
    void UpdateHoverState(int x, int y);
    // The tab position of a tab stop at client x: from the start margin, or from the content
    // edge of the current table cell.
    double TabPositionAt(int x) const;

    // Painting steps.
    void PaintHorizontal(qv::Canvas& canvas);
    void PaintVertical(qv::Canvas& canvas);
    void PaintMargins(qv::Canvas& canvas, bool vertical);
    void PaintScale(qv::Canvas& canvas, bool vertical, int extent);
    void PaintDefaultTabs(qv::Canvas& canvas, int bottom);
    void PaintTabs(qv::Canvas& canvas, int bottom);
    void PaintIndents(qv::Canvas& canvas, int bottom);
    void DrawGlyph(qv::Canvas& canvas, int code, int x, int y, bool ghost) const;
    void DrawTabGlyph(qv::Canvas& canvas, TTabAlign align, int x, int y) const;

    TRulerWindow* m_window = nullptr;
    TRulerGuideTarget* m_guideTarget = nullptr;
    int m_width = 600;
    int m_height = 25;
    bool m_loading = false;

    int m_dpi;
    double m_pixelsPerUnit;
    int m_minIndentGap = 0;
    TRulerUnits m_unitsProgram = ruCentimeters;
    TRulerUnits m_unitsDisplay = ruCentimeters;
    int m_zoom = 100;
    TBiDiModeRuler m_biDiModeRuler = bmUseBiDiMode;
    TBiDiMode m_biDiMode = bdLeftToRight;

    double m_pageWidth = 0;
    double m_pageHeight = 0;
    std::array<MarginRecord, 4> m_margins{};
    std::array<TRulerIndentRecord, 4> m_indents{};
    std::array<TRulerIndentRecord, 4> m_ghosts{};
    std::unique_ptr<TTab> m_ghostTab;
    std::unique_ptr<TTabs> m_tabs;
    int m_maxTabs = 32;
    mutable double m_defaultTabWidth = 0;
    int m_inset = 10;

    TIndentSettings m_indentSettings;
    TMarginSettings m_marginSettings;
    TTabSettings m_tabSettings;
    TRulerTexts m_rulerTexts;
    TScaleFont m_font;
    std::unique_ptr<TRulerListEditor> m_listEditor;
    std::unique_ptr<TRulerTableEditor> m_tableEditor;

    TRulerType m_rulerType = rtHorizontal;
    TRulerOptions m_options = roUseDefaultPrinterWidth;
    bool m_flat = false;
    qv::TColor m_color = qv::clWindow;
    qv::TColor m_marginColor = qv::clInfoBk;
    qv::TColor m_rulerColor = qv::clWindow;
    qv::TColor m_rulerColorPageEnd = qv::clBtnFace;
    bool m_parentBackground = true;
    qv::TPenStyle m_lineStyle = qv::psDot;
    std::u16string m_hint;
    bool m_showHint = false;
    qv::TCursor m_cursor = qv::crDefault;

    // Drag state.
    TRulerDragKind m_dragKind = dkNone;
    int m_dragIndex = -1;
    int m_grabOffset = 0;
    int m_boxDistance = 0;
    TRulerDragKind m_lastKind = dkNone;
    bool m_savedShowHint = false;
    bool m_showHintSaved = false;
    bool m_dragParentBackground = false;
    // Hint state.
    bool m_itemHintShown = false;
    std::u16string m_savedHint;
    qv::TCursor m_screenCursor = qv::crDefault;
    // Page size.
    bool m_timerEnabled = false;
    double m_printerWidthInches = 0;
    double m_printerHeightInches = 0;
    // Tab menu: captions taken when it is first needed, and the tab it was shown for.
    std::optional<std::vector<std::u16string>> m_tabMenuItems;
    int m_tabMenuTag = -1;
    // Guide line.
    qv::Canvas* m_guideCanvas = nullptr;
    int m_guidePosition = -1;
};

// The ruler as forms place it. Adds no behaviour.
class TRuler : public TCustomRuler {
public:
    using TCustomRuler::TCustomRuler;
};

// The page-size timer's interval.
constexpr unsigned RulerPageSizeInterval = 500;
