// The ruler's mouse handling: hit testing, snapping, dragging marks, tabs, margins and table
// markers, tab creation and removal, double clicks, list-level buttons, hints and the tab menu.
#include "richtext/ui/Ruler.h"

#include "platform/FormControls.h"
#include "platform/Rtl.h"

#include <algorithm>

namespace {

// Returns the ruler to idle with the default cursor when a drag ends, also when finishing it
// fails.
class DragEnd {
public:
    // Takes the clean-up as a callback, so the same closure can also be called by hand before the
    // scope ends. FinishDrag does that, and its own flag turns the second call into a no-op.
    explicit DragEnd(std::function<void()> end)
        : m_end(std::move(end))
    {
    }
    // May run while an exception unwinds. Destructors are noexcept by default, so an exception
    // leaving m_end here would terminate the program; keep the callback small.
    ~DragEnd() { m_end(); }
    // A copy would run the callback a second time from another scope.
    DragEnd(const DragEnd&) = delete;
    DragEnd& operator=(const DragEnd&) = delete;

private:
    std::function<void()> m_end;
};

// The grid step is given in the display unit itself: a sixteenth of an inch, 0.25 cm, or the equal
// 2.5 mm. SnapToRuler converts it to the program unit before use.
double SnapStep(TRulerUnits units)
{
    switch (units) {
    case ruInches: return 0.0625;
    case ruCentimeters: return 0.25;
    case ruMillimeters: return 2.5;
    case ruPicas: return 0.5;
    case ruPixels: return 5;
    case ruPoints: return 6;
    }
    // Reached when the value matches no case above; it gives such a value a non-zero step, which
    // matters because SnapToRuler divides by it.
    return 0.25;
}

}

// ---------------------------------------------------------------------------------------------
// Geometry of the items

qv::TRect TCustomRuler::GetIndentRect(TIndentType indent) const
{
    // A mark is 9 pixels wide, so its middle column is Left + 4. That is where the +4 and -4 of
    // the drag code come from: Left is stored, the middle is what gets snapped, clamped and
    // reported.
    const TRulerIndentRecord& mark = m_indents[indent];
    return qv::TRect{mark.Left, mark.Top, mark.Left + 9, mark.Top + (indent == itBoth ? 7 : 8)};
}

// Searches from the last tab to the first, so where tabs overlap the higher index wins. The right
// and bottom edges are excluded: a left tab at Left 50 covers x from 50 to 55. Returns -1 when
// nothing is hit.
int TCustomRuler::GetTabAt(int x, int y) const
{
    for (int i = m_tabs->Count() - 1; i >= 0; --i) {
        const TTab& tab = (*m_tabs)[i];
        const int width = tab.Align() == taLeftAlign || tab.Align() == taRightAlign ? 6 : 8;
        if (tab.Left <= x && x < tab.Left + width && tab.Top <= y && y < tab.Top + 6)
            return i;
    }
    return -1;
}

// Top and bottom areas are built directly in client coordinates. The side areas are built as start
// and end in unmirrored coordinates and then converted, so a mirrored ruler needs no second set of
// formulas.
qv::TRect TCustomRuler::GetMarginRect(TMarginType margin) const
{
    if (margin == mtTop)
        return qv::TRect{4, m_inset + 1, m_width - 4, m_inset + Px(TopMargin())};
    if (margin == mtBottom)
        return qv::TRect{4, m_inset + Px(m_pageHeight - BottomMargin()), m_width - 4, m_inset + Px(m_pageHeight)};
    const bool rtl = Mirrored();
    const qv::TRect start{m_inset + (rtl ? 0 : 1), 4, m_inset + Px(StartMargin()), m_height - 10};
    const qv::TRect end{m_inset + Px(m_pageWidth - EndMargin()), 4, m_inset + Px(m_pageWidth) - (rtl ? 1 : 0), m_height - 10};
    // The start margin lies at the left of the control unless the ruler is mirrored.
    const bool isStart = (margin == mtLeft) != rtl;
    // On a mirrored ruler mtLeft gives true != true, which is false, so the left area is the end
    // margin; mtRight becomes the start margin.
    return RulerRectToClient(isStart ? start : end);
}

// A strip 4 pixels thick, centred on the inner edge of the margin area, the edge that faces the
// text. It therefore reaches 2 pixels into the text side, and GetHitInfo has to test it before the
// area itself.
qv::TRect TCustomRuler::GetMarginGripRect(TMarginType margin) const
{
    const qv::TRect r = GetMarginRect(margin);
    switch (margin) {
    case mtLeft: return qv::TRect{r.Right - 2, r.Top, r.Right + 2, r.Bottom};
    case mtRight: return qv::TRect{r.Left - 2, r.Top, r.Left + 2, r.Bottom};
    case mtTop: return qv::TRect{r.Left, r.Bottom - 2, r.Right, r.Bottom + 2};
    case mtBottom: return qv::TRect{r.Left, r.Top - 2, r.Right, r.Top + 2};
    }
    return r;
}

// Tests run from the most specific item to the least, and the first group that matches returns.
// Within a group several bits can be set, as when two indent marks overlap. Index has a meaning
// for tabs, table columns and table rows; for other items use HitToIndex.
TRulerHitInfo TCustomRuler::GetHitInfo(int x, int y) const
{
    TRulerHitInfo hit;
    const TRulerTableEditor& table = *m_tableEditor;
    const bool tableAdjustable = table.Active() && (table.Options() & teoAdjustable);
    const bool marginsAdjustable = (m_marginSettings.Options() & moAdjustable) != 0;
    // The marks array is indexed by TIndentType, so its order has to follow that enum.
    if (m_rulerType == rtHorizontal) {
        const TRulerHitItems marks[] = {hiIndentBoth, hiIndentFirst, hiIndentLeft, hiIndentRight};
        for (int i = itBoth; i <= itRight; ++i)
            if (GetIndentRect(TIndentType(i)).Contains(x, y))
                hit.Items |= marks[i];
        // The level buttons are the box mark's rectangle moved 8 pixels to either side. The mark
        // is 9 wide, so they overlap its edge, and a hit there carries both bits; MouseDown then
        // prefers the indent. Mirroring swaps which side decreases the level.
        if (m_listEditor->Active() && (m_listEditor->Options() & leoLevelAdjustable)) {
            const qv::TRect box = GetIndentRect(itBoth);
            const bool rtl = Mirrored();
            if (qv::TRect{box.Left - 8, box.Top, box.Right - 8, box.Bottom}.Contains(x, y))
                hit.Items |= rtl ? hiLevelInc : hiLevelDec;
            if (qv::TRect{box.Left + 8, box.Top, box.Right + 8, box.Bottom}.Contains(x, y))
                hit.Items |= rtl ? hiLevelDec : hiLevelInc;
        }
        if (hit.Items)
            return hit;
        const int tab = GetTabAt(x, y);
        if (tab >= 0) {
            hit.Items = hiTab;
            hit.Index = tab;
            return hit;
        }
        // Columns come before the right border, so where the two overlap the column is dragged.
        if (tableAdjustable) {
            const int column = table.GetCellAtX(x, y);
            if (column >= 0) {
                hit.Items = hiTableColumn;
                hit.Index = column;
                return hit;
            }
            if (table.GetBorderRect(btRight).Contains(x, y)) {
                hit.Items = hiBorderRight;
                return hit;
            }
        }
        if (marginsAdjustable) {
            if (GetMarginGripRect(mtLeft).Contains(x, y))
                hit.Items |= hiGripLeft;
            if (GetMarginGripRect(mtRight).Contains(x, y))
                hit.Items |= hiGripRight;
            if (hit.Items)
                return hit;
        }
        if (GetMarginRect(mtLeft).Contains(x, y))
            hit.Items |= hiMarginLeft;
        if (GetMarginRect(mtRight).Contains(x, y))
            hit.Items |= hiMarginRight;
        return hit;
    }
    if (tableAdjustable) {
        const int row = table.GetRowAtY(x, y);
        if (row >= 0) {
            hit.Items = hiTableRow;
            hit.Index = row;
            return hit;
        }
        if (table.GetBorderRect(btBottom).Contains(x, y)) {
            hit.Items = hiBorderBottom;
            return hit;
        }
    }
    if (marginsAdjustable) {
        if (GetMarginGripRect(mtTop).Contains(x, y))
            hit.Items |= hiGripTop;
        if (GetMarginGripRect(mtBottom).Contains(x, y))
            hit.Items |= hiGripBottom;
        if (hit.Items)
            return hit;
    }
    if (GetMarginRect(mtTop).Contains(x, y))
        hit.Items |= hiMarginTop;
    if (GetMarginRect(mtBottom).Contains(x, y))
        hit.Items |= hiMarginBottom;
    return hit;
}

// Turns a bit set into the ordinal of the matching enum. The first group with a match wins, and
// within it the first entry: hiIndentFirst | hiIndentLeft gives 1, which is itFirst. Bits outside
// the groups, such as those of the level buttons, are ignored, and -1 means no group matched.
int TCustomRuler::HitToIndex(TRulerHitItems items)
{
    // ORDER: indent marks, table borders, margin areas, margin grips, each in its type's order.
    static const TRulerHitItems groups[][4] = {
        {hiIndentBoth, hiIndentFirst, hiIndentLeft, hiIndentRight},
        {hiBorderTop, hiBorderBottom, hiBorderLeft, hiBorderRight},
        {hiMarginTop, hiMarginBottom, hiMarginLeft, hiMarginRight},
        {hiGripTop, hiGripBottom, hiGripLeft, hiGripRight},
    };
    for (const auto& group : groups)
        for (int i = 0; i < 4; ++i)
            if (items & group[i])
                return i;
    return -1;
}

// Takes and returns a client coordinate. With relative set, the grid starts at the margin,
// otherwise at the page edge. With a step of 0.0625 and a margin of 1.1, a value of 1.24 snaps to
// 1.1 + 2 * 0.0625 = 1.225 relative to the margin, but to 20 * 0.0625 = 1.25 from the page edge.
int TCustomRuler::SnapToRuler(int position, bool relative) const
{
    // Converts the step from display to program units. Inches on display and points in the program
    // give 0.0625 * 72 / 1 = 4.5 points.
    const double step = SnapStep(m_unitsDisplay) * UnitsPerInch(m_unitsProgram) / UnitsPerInch(m_unitsDisplay);
    const double value = ZoomedPixelsToUnits(RulerToClient(position, m_inset));
    double snapped;
    if (relative) {
        // A vertical ruler counts from its top margin, as its scale does.
        const double origin = m_rulerType == rtVertical ? TopMargin() : StartMargin();
        snapped = origin + step * RoundPixels((value - origin) / step);
    } else {
        snapped = step * RoundPixels(value / step);
    }
    // RulerToClient serves both directions here: above it turned a client position into a ruler
    // position, and now it turns the snapped one back.
    return RulerToClient(Px(snapped) + m_inset, 0);
}

// Expects the reference point of an item, not its left edge, which is why callers add their anchor
// offset first and subtract it afterwards. The limits are applied in unmirrored coordinates, so
// the same two bounds serve both reading directions.
int TCustomRuler::ClampToRuler(int reference) const
{
    const int page = Px(m_rulerType == rtHorizontal ? m_pageWidth : m_pageHeight);
    const int logical = RulerToClient(reference, 0);
    return RulerToClient(std::max(std::min(logical, m_inset + page), m_inset), 0);
}

// ---------------------------------------------------------------------------------------------
// Hints and cursors

void TCustomRuler::SetScreenCursor(qv::TCursor cursor)
{
    // Stored even without a window, because MouseDown reads m_screenCursor right after setting it
    // to choose the grab offset.
    m_screenCursor = cursor;
    if (m_window)
        m_window->SetScreenCursor(cursor);
}

void TCustomRuler::ShowItemHint(const std::u16string& text)
{
    // The ruler's own hint is saved on entering the first item. When the pointer goes straight
    // from one item to another, m_hint already holds an item's text, and saving it again would
    // lose the original.
    if (!m_itemHintShown)
        m_savedHint = m_hint;
    // A new item's hint is shown at once; the same hint is left as it stands.
    const bool show = !m_itemHintShown || text != m_hint;
    m_hint = text;
    m_itemHintShown = true;
    if (show && m_window)
        m_window->ActivateHint(text);
}

void TCustomRuler::RestoreHint()
{
    // Without this check, each hover over an empty spot would overwrite m_hint with an old saved
    // value and activate the hint again.
    if (!m_itemHintShown)
        return;
    m_itemHintShown = false;
    m_hint = m_savedHint;
    if (m_window)
        m_window->ActivateHint(m_hint);
}

// Runs on mouse moves while no drag is active. The cursor and the hint are chosen separately:
// indent marks and tabs have a hint but keep the normal cursor, since they are not in the sizing
// set.
void TCustomRuler::UpdateHoverState(int x, int y)
{
    const TRulerHitInfo hit = GetHitInfo(x, y);
    const TRulerHitItems sizing = hiGrips | hiTableColumn | hiTableRow | hiBorderBottom | hiBorderRight;
    if (m_window)
        m_window->ShowCursor((hit.Items & sizing) ? m_marginSettings.DragCursor() : m_cursor);

    using T = TRulerTexts;
    // Count stands for "no hint". It is still set after the lookup when the pointer is over a
    // plain margin area or nothing at all, and then the ruler's own hint comes back.
    T::Index text = T::Count;
    if (hit.Items & hiTab) {
        switch ((*m_tabs)[hit.Index].Align()) {
        case taCenterAlign: text = T::HintTabCenter; break;
        case taRightAlign: text = T::HintTabRight; break;
        case taDecimalAlign: text = T::HintTabDecimal; break;
        case taWordBarAlign: text = T::HintTabWordBar; break;
        default: text = T::HintTabLeft; break;
        }
    } else {
        // The first matching row wins, so the order decides the hint where items overlap. Over
        // both the box and a level button, the indent hint is shown.
        static const std::pair<TRulerHitItems, T::Index> hints[] = {
            {hiIndentBoth, T::HintIndentLeft},
            {hiIndentFirst, T::HintIndentFirst},
            {hiIndentLeft, T::HintIndentHanging},
            {hiIndentRight, T::HintIndentRight},
            {hiLevelDec, T::HintLevelDec},
            {hiLevelInc, T::HintLevelInc},
            {hiGripBottom, T::HintMarginBottom},
            {hiGripLeft, T::HintMarginLeft},
            {hiGripRight, T::HintMarginRight},
            {hiGripTop, T::HintMarginTop},
            {hiTableColumn | hiBorderLeft | hiBorderRight, T::HintColumnMove},
            {hiBorderTop | hiBorderBottom | hiTableRow, T::HintRowMove},
        };
        for (const auto& [items, index] : hints)
            if (hit.Items & items) {
                text = index;
                break;
            }
    }
    if (text == T::Count)
        RestoreHint();
    else
        ShowItemHint(m_rulerTexts.Text(text));
}

void TCustomRuler::PopupTabMenu(int tab, int x, int y)
{
    if (!m_window)
        return;
    // The captions are taken once, when the menu is first needed.
    if (!m_tabMenuItems)
        m_tabMenuItems = std::vector<std::u16string>{m_rulerTexts.Text(TRulerTexts::MenuTabLeft),
            m_rulerTexts.Text(TRulerTexts::MenuTabCenter), m_rulerTexts.Text(TRulerTexts::MenuTabRight),
            m_rulerTexts.Text(TRulerTexts::MenuTabDecimal), m_rulerTexts.Text(TRulerTexts::MenuTabWordBar)};
    // The callback reads this member instead of a captured index, so it acts on the tab of the
    // latest popup.
    m_tabMenuTag = tab;
    // Item i sets the alignment whose value is i.
    m_window->PopupMenu(*m_tabMenuItems, x, y, [this](int item) {
        // The tabs may have changed while the menu was open, so the index is checked again along
        // with the item. The callback holds this, so the ruler must outlive any use of it.
        if (item >= taLeftAlign && item <= taWordBarAlign && m_tabMenuTag >= 0 && m_tabMenuTag < m_tabs->Count())
            (*m_tabs)[m_tabMenuTag].SetAlign(TTabAlign(item));
    });
}

// ---------------------------------------------------------------------------------------------
// Mouse down

void TCustomRuler::StartDrag(TRulerDragKind kind, int index)
{
    // Needs a matching EndDragParentBackground. A second StartDrag before that would record the
    // already cleared flag, and the background setting would not come back.
    m_dragKind = kind;
    m_dragIndex = index;
    // The parent's background is not erased while dragging; painting still shows it.
    m_dragParentBackground = m_parentBackground;
    m_parentBackground = false;
}

void TCustomRuler::EndDragParentBackground()
{
    // Restores the flag only if StartDrag found it set. Calling this without a preceding
    // StartDrag, as happens after a press on a margin area, changes nothing.
    if (m_dragParentBackground)
        m_parentBackground = true;
    m_dragParentBackground = false;
}

void TCustomRuler::MouseDown(int button, int shift, int x, int y)
{
    // Hints are switched off while the button is down; MouseUp restores the setting and uses
    // m_showHintSaved to know that there is one to restore.
    m_savedShowHint = m_showHint;
    m_showHintSaved = true;
    m_showHint = false;
    const TRulerHitInfo hit = GetHitInfo(x, y);
    TRulerTableEditor& table = *m_tableEditor;

    if (button == RulerLeftButton && !(shift & qv::ssDouble)) {
        // Branches that start no drag, such as the level buttons, leave this value, so MouseUp
        // skips FinishDrag for them.
        m_dragKind = dkNone;
        const TAddTabOnLeftClick add = m_tabSettings.AddTabOnLeftClick();
        // With taEnabled a click in a margin area may also create a tab; with taOnlyBetweenMargins
        // the spot must be free of any item. On a horizontal ruler, taEnabled therefore takes over
        // margin-area clicks, and the dkMarginArea branch below is not reached.
        const bool mayCreateTab = m_rulerType == rtHorizontal
            && ((add == taEnabled && (hit.Items & ~hiMargins) == 0) || (add == taOnlyBetweenMargins && hit.Items == 0));
        if (mayCreateTab) {
            // At the limit the click does nothing: the other branches are not tried, and
            // m_dragKind stays dkNone.
            if (m_tabs->Count() < m_maxTabs) {
                m_tabs->BeginUpdate();
                TTab& tab = m_tabs->Add();
                const int at = (m_tabSettings.Options() & toSnapToRuler) ? SnapToRuler(x, true) : x;
                tab.SetPosition(TabPositionAt(at));
                m_tabs->EndCreation();
                // The new tab goes straight into a drag, so the user can place it before releasing
                // the button. The index is asked from the tab rather than assumed to be the last
                // one.
                StartDrag(dkTab, tab.Index());
                // The pointer holds a new tab at its anchor, the point that marks the position, so
                // the later moves place that anchor under the pointer.
                m_grabOffset = TabAnchorOffset(EffectiveTabAlign(tab.Align()));
                tab.Left = at - m_grabOffset;
                tab.Top = m_height - 15;
                DoRulerItemSelect(dkTab, at);
            }
        } else if (hit.Items & hiIndents) {
            // Must come before the grab offset is computed, which depends on m_screenCursor.
            SetScreenCursor(m_indentSettings.DragCursor());
            const auto indent = TIndentType(HitToIndex(hit.Items));
            if (m_options & roItemsShowLastPos)
                m_ghosts = m_indents;
            // The signed distance from the left mark to the first-line mark, kept while the box is
            // dragged. First at 40 and left at 24 give 16. It is 0 for the single marks, so the
            // box arithmetic in MouseMoveIndent has no effect on them.
            m_boxDistance = indent == itBoth ? m_indents[itFirst].Left - m_indents[itLeft].Left : 0;
            // With the split cursor the mark is held by its middle, and the pointer is moved there
            // below; otherwise the offset keeps the mark from jumping at the first move.
            m_grabOffset = m_screenCursor == qv::crHSplit ? 4 : x - m_indents[indent].Left;
            const int at = m_indents[indent].Left + 4;
            if (m_indentSettings.DragCursor() == qv::crHSplit && m_window)
                m_window->MovePointer(at, y);
            StartDrag(dkIndent, indent);
            DoRulerItemSelect(dkIndent, at);
        } else if (hit.Items & (hiLevelDec | hiLevelInc)) {
            // The press is reported here and the release in MouseUp, with no drag in between.
            if (hit.Items & hiLevelDec)
                DoLevelButtonDown(-1);
            if (hit.Items & hiLevelInc)
                DoLevelButtonDown(+1);
        } else if (hit.Items & hiTab) {
            SetScreenCursor(m_tabSettings.DragCursor());
            TTab& tab = (*m_tabs)[hit.Index];
            m_grabOffset = x - tab.Left;
            const TTabAlign align = EffectiveTabAlign(tab.Align());
            if (m_options & roItemsShowLastPos) {
                // The ghost keeps the old place visible during the drag. It stores the effective
                // alignment, so it needs no further lookup when shown.
                m_ghostTab = std::make_unique<TTab>();
                m_ghostTab->Assign(tab);
                m_ghostTab->SetAlign(align);
            }
            StartDrag(dkTab, hit.Index);
            DoRulerItemSelect(dkTab, tab.Left + TabAnchorOffset(align));
        } else if (hit.Items & hiTableColumn) {
            // Shift decides this flag for columns. Rows set it in every case and borders clear it,
            // so it must be assigned at each start or the value of an earlier drag would remain.
            table.m_shiftDrag = (shift & qv::ssShift) != 0;
            table.m_dragStart = x;
            table.m_dragCurrent = x;
            SetScreenCursor(table.DragCursor());
            const int marker = table.Cells()[hit.Index].Position;
            m_grabOffset = m_screenCursor == qv::crHSplit ? 4 : x - marker;
            StartDrag(dkTableColumn, hit.Index);
            DoRulerItemSelect(dkTableColumn, marker + 4);
        } else if (hit.Items & hiTableRow) {
            table.m_shiftDrag = true;
            table.m_dragStart = y;
            table.m_dragCurrent = y;
            SetScreenCursor(table.DragCursor());
            const int marker = table.Rows()[hit.Index].Position;
            m_grabOffset = m_screenCursor == qv::crVSplit ? 4 : y - marker;
            StartDrag(dkTableRow, hit.Index);
            DoRulerItemSelect(dkTableRow, marker + 4);
        } else if (hit.Items & hiBorders) {
            table.m_shiftDrag = false;
            SetScreenCursor(table.DragCursor());
            const int border = HitToIndex(hit.Items);
            const int marker = table.BorderPosition(TBorderType(border));
            const bool horizontal = m_rulerType == rtHorizontal;
            // The split cursor that matters depends on the direction of the ruler: crHSplit for a
            // horizontal one, crVSplit for a vertical one. With it the marker is held by its
            // middle, 4 pixels from its start.
            m_grabOffset = m_screenCursor == (horizontal ? qv::crHSplit : qv::crVSplit) ? 4 : (horizontal ? x : y) - marker;
            StartDrag(dkTableBorder, border);
            DoRulerItemSelect(dkTableBorder, marker + 4);
        } else if (hit.Items & hiGrips) {
            SetScreenCursor(m_marginSettings.DragCursor());
            const int margin = HitToIndex(hit.Items & hiGrips);
            // A margin's Position is the edge itself, not the left side of a 9-pixel mark, so no 4
            // is added here or in MouseMoveMargin.
            const int position = m_margins[size_t(margin)].Position;
            m_grabOffset = (m_rulerType == rtHorizontal ? x : y) - position;
            StartDrag(dkMargin, margin);
            DoRulerItemSelect(dkMargin, position);
        } else if (hit.Items & hiMargins) {
            // Set directly instead of through StartDrag, because nothing moves: the state exists
            // to recognise a click on release, and the parent background can stay on.
            m_dragKind = dkMarginArea;
            m_dragIndex = HitToIndex(hit.Items);
        }
        // Kept for a possible double click. FinishDrag clears m_dragKind but leaves m_dragIndex,
        // and the second press relies on that pair.
        m_lastKind = m_dragKind;
    } else if (button == RulerLeftButton) {
        // The second press of a double click: the item of the first press gets it.
        switch (m_lastKind) {
        case dkTableBorder: DoTableBorderDblClick(TBorderType(m_dragIndex)); break;
        case dkTableColumn: DoTableColumnDblClick(m_dragIndex); break;
        case dkIndent: DoIndentDblClick(TIndentType(m_dragIndex)); break;
        case dkMarginArea:
        case dkMargin: DoMarginDblClick(TMarginType(m_dragIndex)); break;
        case dkTableRow: DoTableRowDblClick(m_dragIndex); break;
        case dkTab: DoTabDblClick(m_dragIndex); break;
        case dkNone: break;
        }
        // Cleared so that one press is answered by at most one double click.
        m_lastKind = dkNone;
    }
    // Called last, so the handler sees the drag already set up.
    if (OnMouseDown)
        OnMouseDown(*this, button, shift, x, y);
}

// In a table the position counts from the left of the current cell, otherwise from the start
// margin: a point 3 units into the page with a start margin of 1.25 gives 1.75.
double TCustomRuler::TabPositionAt(int x) const
{
    if (m_tableEditor->Active()) {
        const int cellLeft = m_tableEditor->GetCellRect(m_tableEditor->CellIndex()).Left;
        return ZoomedPixelsToUnits(m_tableEditor->CellToClient(x, 0) - cellLeft);
    }
    return ZoomedPixelsToUnits(RulerToClient(x, m_inset)) - StartMargin();
}

// ---------------------------------------------------------------------------------------------
// Mouse move

void TCustomRuler::MouseMove(int shift, int x, int y)
{
    TRulerTableEditor& table = *m_tableEditor;
    switch (m_dragKind) {
    case dkNone: UpdateHoverState(x, y); break;
    case dkIndent: MouseMoveIndent(x); break;
    case dkTab: {
        // The tab list can change during a drag through the callbacks, so the index is checked at
        // every move.
        if (m_dragIndex < 0 || m_dragIndex >= m_tabs->Count())
            break;
        TTab& tab = (*m_tabs)[m_dragIndex];
        // Pulling a tab off the ruler vertically marks it for deletion. The flag is computed anew
        // at each move, so coming back onto the ruler cancels it; FinishDrag does the actual
        // delete.
        tab.Deleting = y < 0 || y > m_height;
        const int anchor = TabAnchorOffset(EffectiveTabAlign(tab.Align()));
        // Snapping applies to the tab's anchor, not to its left edge, and ignores the grab offset.
        // The clamp below also works on the anchor, so a tab can stand exactly on a page edge with
        // part of its picture outside.
        int left = (m_tabSettings.Options() & toSnapToRuler) ? SnapToRuler(x, true) - anchor : x - m_grabOffset;
        left = ClampToRuler(left + anchor) - anchor;
        tab.Left = left;
        SetScreenCursor(tab.Deleting ? m_tabSettings.DeleteCursor() : m_tabSettings.DragCursor());
        DoRulerItemMove(dkTab, left + anchor, tab.Deleting);
        Invalidate();
        break;
    }
    case dkTableColumn: {
        if (m_dragIndex < 0 || m_dragIndex >= table.Cells().Count())
            break;
        int marker = (table.Options() & teoSnapToRuler) ? SnapToRuler(x, true) - 4 : x - m_grabOffset;
        marker = ClampToRuler(marker + 4) - 4;
        // The table's limit comes after the page clamp and so has the last word.
        marker = table.ClampColumn(m_dragIndex, marker);
        table.Cells()[m_dragIndex].Position = marker;
        table.m_dragCurrent = marker + 4;
        DoRulerItemMove(dkTableColumn, marker + 4, false);
        Invalidate();
        break;
    }
    case dkTableRow: {
        if (m_dragIndex < 0 || m_dragIndex >= table.Rows().Count())
            break;
        int marker = (table.Options() & teoSnapToRuler) ? SnapToRuler(y, true) - 4 : y - m_grabOffset;
        marker = ClampToRuler(marker + 4) - 4;
        marker = table.ClampRow(m_dragIndex, marker);
        table.Rows()[m_dragIndex].Position = marker;
        table.m_dragCurrent = marker + 4;
        DoRulerItemMove(dkTableRow, marker + 4, false);
        Invalidate();
        break;
    }
    case dkTableBorder: {
        const bool horizontal = m_rulerType == rtHorizontal;
        const int at = horizontal ? x : y;
        int marker = (table.Options() & teoSnapToRuler) ? SnapToRuler(at, true) - 4 : at - m_grabOffset;
        marker = ClampToRuler(marker + 4) - 4;
        // An outer border is limited like the last column or row. With no cells or rows the index
        // passed is -1.
        marker = horizontal ? table.ClampColumn(table.Cells().Count() - 1, marker) : table.ClampRow(table.Rows().Count() - 1, marker);
        table.m_borders[size_t(m_dragIndex)].Position = marker;
        DoRulerItemMove(dkTableBorder, marker + 4, false);
        Invalidate();
        break;
    }
    case dkMargin: MouseMoveMargin(x, y); break;
    case dkMarginArea: break;
    }
    if (OnMouseMove)
        OnMouseMove(*this, shift, x, y);
}

void TCustomRuler::MouseMoveIndent(int x)
{
    const auto indent = TIndentType(m_dragIndex);
    const TRulerTableEditor& table = *m_tableEditor;
    const bool inTable = table.Active();
    const bool keep = (m_indentSettings.Options() & ioKeepWithinMargins) != 0;
    // X is the left edge of the dragged mark, and the limits below are edges too. Snapping is done
    // on the middle, hence the -4. The limits are applied in order, so a later one overrides an
    // earlier one: gap, then margin, then table cell.
    int X = (m_indentSettings.Options() & ioSnapToRuler) ? SnapToRuler(x, true) - 4 : x - m_grabOffset;
    const int g = m_minIndentGap;
    const int D = m_boxDistance;
    const int F = m_indents[itFirst].Left;
    const int H = m_indents[itLeft].Left;
    const int R = m_indents[itRight].Left;
    const int startLimit = StartMarginPos() - 4;
    const int endLimit = EndMarginPos() - 4;

    if (!Mirrored()) {
        // Both marks of the box stay on the ruler.
        const int shiftBy = D < 0 ? D : 0;
        X = ClampToRuler(X + shiftBy + 4) - 4 - shiftBy;
        // The offsets from the box to the rightmost and the leftmost of its two marks; at least
        // one of them is 0. Adding one before a limit and subtracting it afterwards applies the
        // limit to that outer mark.
        const int up = std::max(D, 0);
        const int down = std::min(D, 0);
        switch (indent) {
        case itFirst:
        case itLeft:
            X = std::min(X, R - g);
            if (keep)
                X = std::max(X, startLimit);
            if (inTable)
                X = table.ClampIndentToCell(indent, X);
            break;
        case itBoth:
            // With D = 16, R = 300 and a gap of 20, X + 16 stops at 280, so X stops at 264 and the
            // first-line mark keeps the gap.
            X = std::min(X + up, R - g) - up;
            // Here the leftmost mark counts: with D = -16 and a start limit of 50, X stops at 66
            // and the first-line mark at 50.
            if (keep)
                X = std::max(X + down, startLimit) - down;
            if (inTable)
                X = table.ClampIndentToCell(itBoth, X + down) - down;
            break;
        case itRight:
            // The right mark must keep the gap to both other marks, so the larger of the two
            // bounds applies.
            X = std::max({X, F + g, H + g});
            if (keep)
                X = std::min(X, endLimit);
            if (inTable)
                X = table.ClampIndentToCell(itRight, X);
            break;
        }
    } else {
        // Mirrored, the start margin is on the right, so the minimum and maximum limits change
        // places, and a positive D now means that the first-line mark is the one nearer the start.
        const int shiftBy = D > 0 ? D : 0;
        X = ClampToRuler(X + shiftBy + 4) - 4 - shiftBy;
        const int up = std::max(D, 0);
        const int down = std::min(D, 0);
        switch (indent) {
        case itFirst:
        case itLeft:
            X = std::max(X, R + g);
            if (keep)
                X = std::min(X, startLimit);
            if (inTable)
                X = table.ClampIndentToCell(indent, X);
            break;
        case itBoth:
            X = std::max(X + down, R + g) - down;
            if (keep)
                X = std::min(X + up, startLimit) - up;
            if (inTable)
                X = table.ClampIndentToCell(itBoth, X + up) - up;
            break;
        case itRight:
            X = std::min({X, F - g, H - g});
            if (keep)
                X = std::max(X, endLimit);
            if (inTable)
                X = table.ClampIndentToCell(itRight, X);
            break;
        }
    }
    // Only pixel positions change during the drag; the indents in units are set in FinishDrag.
    m_indents[indent].Left = X;
    // The box sits under the left mark and follows it. Dragging the box moves all three, while the
    // first-line and right marks move alone.
    if (indent == itLeft) {
        m_indents[itBoth].Left = X;
    } else if (indent == itBoth) {
        m_indents[itFirst].Left = X + D;
        m_indents[itLeft].Left = X;
    }
    DoRulerItemMove(dkIndent, X + 4, false);
    Invalidate();
}

void TCustomRuler::MouseMoveMargin(int x, int y)
{
    const int g = m_minIndentGap;
    const auto margin = TMarginType(m_dragIndex);
    int position;
    if (m_rulerType == rtHorizontal) {
        // Snaps from the page edge, because the margin being dragged is itself the origin of the
        // relative grid.
        position = (m_marginSettings.Options() & moSnapToRuler) ? SnapToRuler(x, false) : x - m_grabOffset;
        position = ClampToRuler(position);
        // The indent marks move with their margin and keep the gap to the marks that stay.
        const int R = m_indents[itRight].Left + 4;
        const int F = m_indents[itFirst].Left + 4;
        const int H = m_indents[itLeft].Left + 4;
        const int B = Px(RightIndent());
        if (margin == mtLeft) {
            position = std::min(position, m_margins[mtRight].Position - g);
            // Unmirrored, the first-line and left marks travel with this margin, so the one
            // further right must stay clear of the right mark. With R = 500, a first indent of 20,
            // F = 120, H = 140 and a gap of 10, the limit is 500 - (20 + 20) - 10 = 450. Mirrored,
            // the right indent travels instead and must stay clear of both other marks.
            if (!Mirrored())
                position = std::min(position, R - (Px(FirstIndent()) + std::max(0, H - F)) - g);
            else
                position = std::min({position, F - B - g, H - B - g});
        } else {
            position = std::max(position, m_margins[mtLeft].Position + g);
            // The same rule from the other side. Unmirrored, the right mark stands B pixels inside
            // this margin and must clear both F and H; mirrored, the first-line and left marks
            // travel, and the leftmost of them must clear R.
            if (!Mirrored())
                position = std::max({position, F + B + g, H + B + g});
            else
                position = std::max(position, R + Px(FirstIndent()) + std::max(0, F - H) + g);
        }
    } else {
        position = (m_marginSettings.Options() & moSnapToRuler) ? SnapToRuler(y, false) : y - m_grabOffset;
        position = ClampToRuler(position);
        if (margin == mtTop)
            position = std::min(position, m_margins[mtBottom].Position - g);
        else
            position = std::max(position, m_margins[mtTop].Position + g);
    }
    // The margin value in units is set on release, in FinishDrag.
    m_margins[margin].Position = position;
    DoRulerItemMove(dkMargin, position, false);
    Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Mouse up

void TCustomRuler::MouseUp(int button, int shift, int x, int y)
{
    if (m_dragKind != dkNone)
        FinishDrag(x, y);

    // Tested after the drag is finished, so it sees the items at their final places.
    const TRulerHitInfo hit = GetHitInfo(x, y);
    if (hit.Items & hiLevelDec)
        DoLevelButtonUp(-1);
    if (hit.Items & hiLevelInc)
        DoLevelButtonUp(+1);
    if ((m_tabSettings.Options() & toAdvancedTabs) && button == RulerRightButton && (hit.Items & hiTab))
        PopupTabMenu(hit.Index, x, y);
    if (m_showHintSaved) {
        m_showHint = m_savedShowHint;
        m_showHintSaved = false;
    }
    if (OnMouseUp)
        OnMouseUp(*this, button, shift, x, y);
}

void TCustomRuler::FinishDrag(int x, int y)
{
    const TRulerDragKind kind = m_dragKind;
    const int index = m_dragIndex;
    TRulerTableEditor& table = *m_tableEditor;
    // Whatever happens below, the ruler is idle afterwards.
    bool ended = false;
    // Called by hand before the click handlers, so they find the ruler idle, and again by the
    // guard for early exits and exceptions. The flag makes the second call harmless; without it a
    // drag begun by a click handler would be cancelled.
    auto end = [this, &ended] {
        if (ended)
            return;
        ended = true;
        EndDragParentBackground();
        m_dragKind = dkNone;
        SetScreenCursor(qv::crDefault);
    };
    // Declared after ended and end, so it is destroyed before them and the captured reference is
    // still valid.
    DragEnd guard(end);

    switch (kind) {
    case dkIndent: {
        for (auto& ghost : m_ghosts)
            ghost.Graphic = 0;
        const auto indent = TIndentType(index);
        const int at = m_indents[indent].Left + 4;
        // In a table the indent belongs to the cell, so the table editor stores it from a cell
        // coordinate.
        if (table.Active()) {
            table.DropIndent(indent, table.CellToClient(at, 0));
        } else {
            const double u = ZoomedPixelsToUnits(RulerToClient(at, m_inset));
            switch (indent) {
            case itFirst:
                // The left indent counts from the first-line indent, so it is adjusted to keep the
                // left mark in place. With a margin of 1, first 0.5 and left 0.25 the mark is at
                // 1.75; dropping the first-line mark at 2 gives left -0.25 and first 1, again
                // 1.75. This must precede SetFirstIndent, as it needs the old first indent.
                m_indents[itLeft].Value = StartMargin() + FirstIndent() + LeftIndent() - u;
                SetFirstIndent(u - StartMargin());
                break;
            case itLeft: SetLeftIndent(u - FirstIndent() - StartMargin()); break;
            case itRight: SetRightIndent(m_pageWidth - EndMargin() - u); break;
            // The box stands at the left mark, so u is that mark's place. Changing the first
            // indent and leaving the left indent alone moves both marks together.
            case itBoth: SetFirstIndent(u - LeftIndent() - StartMargin()); break;
            }
        }
        DoRulerItemRelease(dkIndent);
        end();
        // A release still on the mark counts as a click, even after a move, since the mark follows
        // the pointer.
        if (GetIndentRect(indent).Contains(x, y))
            DoIndentClick(indent);
        break;
    }
    case dkTab: {
        m_ghostTab.reset();
        // If the tab has gone meanwhile, the release is still reported, and the guard ends the
        // drag.
        if (index < 0 || index >= m_tabs->Count()) {
            DoRulerItemRelease(dkTab);
            break;
        }
        TTab& tab = (*m_tabs)[index];
        // Read before Delete, after which the reference must not be used.
        const bool deleted = tab.Deleting;
        int now = -1;
        if (deleted) {
            m_tabs->Delete(index);
        } else {
            tab.SetPosition(TabPositionAt(tab.Left + TabAnchorOffset(EffectiveTabAlign(tab.Align()))));
            // A new position may change the tab's place in the list, so its index is read again
            // for the click test.
            now = tab.Index();
        }
        DoRulerItemRelease(dkTab);
        end();
        if (!deleted && GetTabAt(x, y) == now)
            DoTabClick(now);
        break;
    }
    case dkTableColumn: {
        // Looked up before DropColumn, which may change the layout, so the click test refers to
        // the marker as it was at the moment of release.
        const int under = table.GetCellAtX(x, y);
        table.m_dragCurrent = table.m_dragStart;
        table.DropColumn(index);
        DoRulerItemRelease(dkTableColumn);
        end();
        if (under == index)
            DoTableColumnClick(index);
        break;
    }
    case dkTableRow: {
        const int under = table.GetRowAtY(x, y);
        table.m_dragCurrent = table.m_dragStart;
        table.DropRow(index);
        DoRulerItemRelease(dkTableRow);
        end();
        if (under == index)
            DoTableRowClick(index);
        break;
    }
    case dkTableBorder: {
        const auto border = TBorderType(index);
        table.DropBorder(border);
        DoRulerItemRelease(dkTableBorder);
        end();
        if (table.GetBorderRect(border).Contains(x, y))
            DoTableBorderClick(border);
        break;
    }
    case dkMargin: {
        const auto margin = TMarginType(index);
        const int position = m_margins[margin].Position;
        if (m_rulerType == rtHorizontal) {
            // u is the distance from the start side of the page. On a mirrored ruler that is the
            // right edge: with a page width of 8.5 and u = 7.5, the left margin is 1.
            const double u = ZoomedPixelsToUnits(RulerToClient(position, m_inset));
            if (margin == mtLeft)
                SetLeftMargin(Mirrored() ? m_pageWidth - u : u);
            else
                SetRightMargin(Mirrored() ? u : m_pageWidth - u);
        } else {
            // A vertical ruler is not mirrored, so taking off the inset is enough. The bottom
            // margin is then counted from the end of the page.
            const double u = ZoomedPixelsToUnits(position - m_inset);
            if (margin == mtTop)
                SetTopMargin(u);
            else
                SetBottomMargin(m_pageHeight - u);
        }
        DoRulerItemRelease(dkMargin);
        end();
        if (GetMarginGripRect(margin).Contains(x, y))
            DoMarginClick(margin);
        break;
    }
    case dkMarginArea: {
        // Nothing was moved, so there is no value to store and no release to report; the click
        // counts if the button came up in the same area.
        end();
        const auto margin = TMarginType(index);
        if (GetMarginRect(margin).Contains(x, y))
            DoMarginClick(margin);
        break;
    }
    case dkNone: break;
    }
}
