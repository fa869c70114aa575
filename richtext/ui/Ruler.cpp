// The ruler's model: units and conversions, the page, margins, indents and tabs with their
// clamping setters, the settings objects, the page size from the default printer and the
// notifications.
#include "richtext/ui/Ruler.h"

#include "platform/Canvas.h"
#include "platform/Locale.h"
#include "platform/Printer.h"
#include "platform/Rtl.h"

#include <algorithm>
#include <cmath>

namespace {

// The pixel range positions are kept in: wide enough for any real page, narrow enough that
// the few positions the ruler adds together never leave the integer range.
constexpr double PixelLimit = double(1 << 28);

// Bounds a pixel count before it is converted to int, since converting a double outside the
// integer range is undefined. NaN needs its own test because it fails every comparison and would
// pass through the clamp. A count of 1e12 comes out as 268435456.
double SaturatedPixels(double pixels)
{
    if (std::isnan(pixels))
        return 0;
    return std::clamp(pixels, -PixelLimit, PixelLimit);
}

}

// ---------------------------------------------------------------------------------------------
// Tabs

void TTab::SetAlign(TTabAlign value)
{
    // There is no test for an equal value, so each call on an owned tab reports a change; a tab
    // without an owner just stores it.
    m_align = value;
    if (m_owner)
        m_owner->Changed();
}

void TTab::SetColor(qv::TColor value)
{
    // A colour moves nothing, so the ruler is only repainted and no tab change is reported.
    m_color = value;
    if (m_owner)
        m_owner->Ruler().Invalidate();
}

void TTab::SetPosition(double value)
{
    m_position = value;
    // A new position can change the tab's index, so an index taken before this call may mean
    // another tab afterwards. References stay good, because the collection moves pointers and not
    // the tabs.
    if (m_owner)
        m_owner->SortTabs();
}

int TTab::Index() const
{
    // The search goes by address, not by value, so two tabs at the same position are still told
    // apart.
    if (!m_owner)
        return -1;
    for (int i = 0; i < m_owner->Count(); ++i)
        if (&(*m_owner)[i] == this)
            return i;
    return -1;
}

void TTab::Assign(const TTab& source)
{
    // Position and colour stay as they were and nobody is notified. TTabs::Assign does not come
    // through here; it copies the fields itself.
    m_align = source.m_align;
    Left = source.Left;
    Top = source.Top;
}

TTabs::TTabs(TCustomRuler& ruler)
    : m_ruler(ruler)
{
}

TTab& TTabs::Add()
{
    auto tab = std::make_unique<TTab>();
    tab->m_owner = this;
    tab->m_align = m_ruler.TabSettings().DefaultTabAlign();
    TTab& result = *tab;
    // The tab goes to the end whatever its position and finds its sorted place when SetPosition is
    // called. Changed runs before the caller has the reference, so unless an update block is open,
    // a listener sees the tab before its position has been set.
    m_items.push_back(std::move(tab));
    Changed();
    return result;
}

void TTabs::Delete(int index)
{
    // An index out of range is ignored without a notification.
    if (index < 0 || index >= Count())
        return;
    m_items.erase(m_items.begin() + index);
    Changed();
}

void TTabs::Clear()
{
    if (m_items.empty())
        return;
    BeginUpdate();
    m_items.clear();
    EndUpdate();
}

void TTabs::EndUpdate()
{
    // Blocks may nest: Changed stays silent until the count is back at zero, so only the outermost
    // end reports. The report comes even if nothing was altered inside the block.
    if (m_updateCount > 0)
        --m_updateCount;
    Changed();
}

void TTabs::EndCreation()
{
    // The flag is up only while the block closes, and makes TabsChanged repaint without raising
    // the tab event. If an outer block is still open, nothing is sent here and the outer end
    // reports an ordinary change.
    m_creating = true;
    EndUpdate();
    m_creating = false;
}

void TTabs::Assign(const TTabs& source)
{
    // Clearing the items would destroy the source if both were the same collection.
    if (&source == this)
        return;
    BeginUpdate();
    m_items.clear();
    for (const auto& item : source.m_items) {
        // New tabs are built with this collection as owner, so references to the former tabs are
        // no longer valid after the call.
        auto tab = std::make_unique<TTab>();
        tab->m_owner = this;
        tab->m_align = item->m_align;
        tab->m_color = item->m_color;
        tab->m_position = item->m_position;
        tab->Left = item->Left;
        tab->Top = item->Top;
        m_items.push_back(std::move(tab));
    }
    EndUpdate();
}

void TTabs::SortTabs()
{
    // The block turns the sort into one notification. The sort is stable, so tabs at equal
    // positions keep their order and do not swap places when another tab moves.
    BeginUpdate();
    std::stable_sort(m_items.begin(), m_items.end(),
        [](const std::unique_ptr<TTab>& a, const std::unique_ptr<TTab>& b) { return a->m_position < b->m_position; });
    EndUpdate();
}

void TTabs::Changed()
{
    if (m_updateCount == 0)
        m_ruler.TabsChanged(m_creating);
}

// ---------------------------------------------------------------------------------------------
// Settings objects

void TIndentSettings::Assign(const TIndentSettings& source)
{
    SetDragCursor(source.m_dragCursor);
    SetOptions(source.m_options);
}

void TIndentSettings::SetDragCursor(qv::TCursor value)
{
    if (value == m_dragCursor)
        return;
    m_dragCursor = value;
    m_ruler.Invalidate();
}

void TIndentSettings::SetOptions(TIndentOptions value)
{
    // Showing the left indent implies showing the hanging one. The bit is added before the
    // comparison, so repeating the same request is recognised as no change.
    if (value & ioShowLeftIndent)
        value |= ioShowHangingIndent;
    if (value == m_options)
        return;
    m_options = value;
    m_ruler.Invalidate();
}

void TMarginSettings::Assign(const TMarginSettings& source)
{
    SetDragCursor(source.m_dragCursor);
    SetGripColor(source.m_gripColor);
    SetGripSize(source.m_gripSize);
    SetOptions(source.m_options);
}

void TMarginSettings::SetDragCursor(qv::TCursor value)
{
    if (value == m_dragCursor)
        return;
    m_dragCursor = value;
    m_ruler.Invalidate();
}

void TMarginSettings::SetGripColor(qv::TColor value)
{
    if (value == m_gripColor)
        return;
    m_gripColor = value;
    m_ruler.Invalidate();
}

void TMarginSettings::SetGripSize(int value)
{
    if (value == m_gripSize)
        return;
    m_gripSize = value;
    m_ruler.Invalidate();
}

void TMarginSettings::SetOptions(TMarginOptions value)
{
    if (value == m_options)
        return;
    m_options = value;
    m_ruler.Invalidate();
}

void TTabSettings::Assign(const TTabSettings& source)
{
    SetAddTabOnLeftClick(source.m_addTabOnLeftClick);
    SetDefaultTabAlign(source.m_defaultTabAlign);
    SetDeleteCursor(source.m_deleteCursor);
    SetDragCursor(source.m_dragCursor);
    SetOptions(source.m_options);
}

void TTabSettings::SetAddTabOnLeftClick(TAddTabOnLeftClick value)
{
    if (value == m_addTabOnLeftClick)
        return;
    m_addTabOnLeftClick = value;
    m_ruler.Invalidate();
}

void TTabSettings::SetDefaultTabAlign(TTabAlign value)
{
    if (value == m_defaultTabAlign)
        return;
    m_defaultTabAlign = value;
    m_ruler.Invalidate();
}

void TTabSettings::SetDeleteCursor(qv::TCursor value)
{
    if (value == m_deleteCursor)
        return;
    m_deleteCursor = value;
    m_ruler.Invalidate();
}

void TTabSettings::SetDragCursor(qv::TCursor value)
{
    if (value == m_dragCursor)
        return;
    m_dragCursor = value;
    m_ruler.Invalidate();
}

void TTabSettings::SetOptions(TTabOptions value)
{
    // There is no early return for an equal value: each call without toAdvancedTabs turns the
    // existing tabs back to left aligned, even if the options were already so.
    m_options = value;
    TTabs& tabs = m_ruler.Tabs();
    if (!(value & toAdvancedTabs) && tabs.Count() > 0) {
        // One change of the collection for all of them.
        tabs.BeginUpdate();
        // Looping by index works because SetAlign, unlike SetPosition, never reorders the
        // collection.
        for (int i = 0; i < tabs.Count(); ++i)
            tabs[i].SetAlign(taLeftAlign);
        tabs.EndUpdate();
    }
    m_ruler.Invalidate();
}

TRulerTexts::TRulerTexts()
    : m_texts{u"Resize table column", u"First Indent", u"Left Indent", u"Hanging Indent", u"Right Indent",
          u"Decrease level", u"Increase level", u"Bottom margin", u"Left margin", u"Right margin", u"Top margin",
          u"Resize table row", u"Center aligned tab", u"Decimal aligned tab", u"Left aligned tab",
          u"Right aligned tab", u"Word Bar aligned tab", u"Center align", u"Decimal align", u"Left align",
          u"Right align", u"Word Bar align"}
{
}

void TRulerTexts::Assign(const TRulerTexts& source)
{
    // Going through SetText raises OnChange once for each text, so a listener can be called while
    // the set is only partly copied.
    for (int i = 0; i < Count; ++i)
        SetText(Index(i), source.m_texts[size_t(i)]);
}

void TRulerTexts::SetText(Index index, std::u16string value)
{
    // An index outside the array throws from at() before anything is stored or reported.
    m_texts.at(size_t(index)) = std::move(value);
    if (OnChange)
        OnChange(*this);
}

void TScaleFont::SetFont(const qv::TFont& value)
{
    m_font = value;
    if (OnChange)
        OnChange();
}

void TScaleFont::SetOrientation(int value)
{
    if (value == m_orientation)
        return;
    m_orientation = value;
    if (OnChange)
        OnChange();
}

void TScaleFont::Assign(const TScaleFont& source)
{
    // Both fields are written before the single OnChange, so the listener never sees the new font
    // with the old orientation.
    m_font = source.m_font;
    m_orientation = source.m_orientation;
    if (OnChange)
        OnChange();
}

void TRulerListEditor::Assign(const TRulerListEditor& source)
{
    // The active state is not copied; only the look and the options are taken over.
    SetLevelGraphic(source.m_levelGraphic);
    SetOptions(source.m_options);
}

void TRulerListEditor::SetActive(bool value)
{
    if (value == m_active)
        return;
    m_active = value;
    m_ruler.Invalidate();
}

void TRulerListEditor::SetLevelGraphic(TLevelGraphic value)
{
    if (value == m_levelGraphic)
        return;
    m_levelGraphic = value;
    // While the list editor is inactive no repaint is asked for; SetActive requests one when it is
    // switched on.
    if (m_active)
        m_ruler.Invalidate();
}

void TRulerListEditor::SetOptions(TListEditorOptions value)
{
    if (value == m_options)
        return;
    m_options = value;
    if (m_active)
        m_ruler.Invalidate();
}

// ---------------------------------------------------------------------------------------------
// The ruler: construction, units, direction

TCustomRuler::TCustomRuler(Owner owner)
    : m_dpi(qv::ScreenPixelsPerInch)
    , m_pixelsPerUnit(m_dpi / 2.54)
    , m_tabs(std::make_unique<TTabs>(*this))
    , m_indentSettings(*this)
    , m_marginSettings(*this)
    , m_tabSettings(*this)
    , m_listEditor(std::make_unique<TRulerListEditor>(*this))
    , m_tableEditor(std::make_unique<TRulerTableEditor>(*this))
{
    m_font.OnChange = [this] { Invalidate(); };
    // The page size has to come before the margins, because outside loading SetMargin cuts a
    // margin to what the page leaves free.
    SetPageHeight(27.94);
    SetPageWidth(21.59);
    if (owner == Owner::None) {
        SetTopMargin(2.54);
        SetBottomMargin(2.54);
        SetLeftMargin(2.54);
        SetRightMargin(2.54);
    }
    // 0.3175 cm while the program units are centimetres: 12 pixels at 96 dpi.
    m_minIndentGap = RoundPixels(UnitsToPixels(0.3175));
    m_indents[itBoth].Graphic = 3;
    m_indents[itFirst].Graphic = 2;
    m_indents[itLeft].Graphic = 1;
    m_indents[itRight].Graphic = 1;
}

TCustomRuler::~TCustomRuler()
{
    // A guide still open is closed here, so the target must either outlive the ruler or be
    // withdrawn with ForgetGuideTarget first.
    if (m_guideCanvas && m_guideTarget)
        m_guideTarget->EndGuide();
}

void TCustomRuler::SetWindow(TRulerWindow* window)
{
    m_window = window;
    // SetOptions may have asked for the timer before there was a window to run it, so the request
    // is carried out now.
    if (m_window && m_timerEnabled)
        m_window->SetTimer(true, RulerPageSizeInterval);
}

void TCustomRuler::SetGuideTarget(TRulerGuideTarget* target)
{
    if (m_guideCanvas && m_guideTarget) {
        // Drawing the line a second time erases it. This has to happen while m_guideTarget still
        // names the old target, since DrawGuide takes its scroll and size from there.
        DrawGuide();
        m_guideTarget->EndGuide();
    }
    m_guideCanvas = nullptr;
    m_guidePosition = -1;
    m_guideTarget = target;
}

void TCustomRuler::ForgetGuideTarget()
{
    // Unlike SetGuideTarget this makes no call on the target, which suits a target that is already
    // being destroyed.
    m_guideCanvas = nullptr;
    m_guidePosition = -1;
    m_guideTarget = nullptr;
}

void TCustomRuler::Resize(int width, int height)
{
    m_width = width;
    m_height = height;
    Invalidate();
}

void TCustomRuler::Loaded()
{
    // Until this point the margin and indent setters store values as given, so they may arrive in
    // any order; from here on they clamp and notify.
    m_loading = false;
    UpdatePageSize();
}

double TCustomRuler::UnitsPerInch(TRulerUnits units) const
{
    // Conversions go through the inch: the quotient of two of these numbers takes a length from
    // one unit to the other, so 72 points times 2.54 / 72 gives 2.54 centimetres. Pixels depend on
    // the ruler's resolution, not on a constant.
    switch (units) {
    case ruInches: return 1;
    case ruCentimeters: return 2.54;
    case ruMillimeters: return 25.4;
    case ruPicas: return 6;
    case ruPixels: return m_dpi;
    case ruPoints: return 72;
    }
    return 1;
}

int TCustomRuler::RoundPixels(double pixels)
{
    return int(qv::Round(SaturatedPixels(pixels)));
}

int TCustomRuler::TruncPixels(double pixels)
{
    return int(qv::Trunc(SaturatedPixels(pixels)));
}

int TCustomRuler::ZoomPixels(double pixels) const
{
    // Zoom is a percentage: 96 pixels at 150 become 144.
    return RoundPixels(pixels * m_zoom / 100);
}

int TCustomRuler::Px(double value) const
{
    return RoundPixels(UnitsToZoomedPixels(value));
}

void TCustomRuler::SetUnitsProgram(TRulerUnits value)
{
    if (value == m_unitsProgram)
        return;
    // From centimetres to inches the factor is 1 / 2.54, which turns a page width of 21.59 into
    // 8.5.
    const double f = UnitsPerInch(value) / UnitsPerInch(m_unitsProgram);
    m_unitsProgram = value;
    // The conversion follows the units before anything is told of the new values, so that a
    // listener converting a page size or a tab position to pixels gets the same pixels.
    m_pixelsPerUnit = m_dpi / UnitsPerInch(value);
    // The page size is converted even while loading; the return below leaves the other lengths as
    // they stand in that case.
    SetPageHeight(f * m_pageHeight);
    SetPageWidth(f * m_pageWidth);
    if (m_loading)
        return;
    // A width that is still zero stays zero here, and DefaultTabWidth later derives it from the
    // new unit.
    m_defaultTabWidth *= f;
    // Indents and margins are scaled in place, not through their setters. Those would clamp each
    // new value against neighbours still in the old unit and raise an event for every one.
    for (auto& indent : m_indents)
        indent.Value *= f;
    for (auto& margin : m_margins)
        margin.Value *= f;
    if (m_tabs->Count() > 0) {
        m_tabs->BeginUpdate();
        // Pointers are collected first because SetPosition sorts after each change. By index, with
        // factor 10 and tabs at 1 and 2, the first would become 10 and move behind the second;
        // index 1 would then convert it again to 100 and leave the 2 untouched.
        std::vector<TTab*> tabs;
        for (int i = 0; i < m_tabs->Count(); ++i)
            tabs.push_back(&(*m_tabs)[i]);
        for (TTab* tab : tabs)
            tab->SetPosition(f * tab->Position());
        m_tabs->EndUpdate();
    }
    TRulerTableEditor& te = *m_tableEditor;
    for (double* value : {&te.m_borderHSpacing, &te.m_borderVSpacing, &te.m_borderWidth, &te.m_cellBorderWidth,
             &te.m_cellHSpacing, &te.m_cellVSpacing, &te.m_cellHPadding, &te.m_cellVPadding, &te.m_firstIndent,
             &te.m_leftIndent, &te.m_rightIndent})
        *value *= f;
    for (auto& border : te.m_borders)
        border.Value *= f;
    for (int i = 0; i < te.m_cells.Count(); ++i) {
        TRulerCell& cell = te.m_cells[i];
        // Only widths of zero or more are converted; a negative one keeps its exact value, as do
        // negative column widths and row heights below.
        if (cell.CellWidth() >= 0)
            cell.SetCellWidth(f * cell.CellWidth());
        if (cell.ColumnWidth() >= 0)
            cell.SetColumnWidth(f * cell.ColumnWidth());
    }
    for (int i = 0; i < te.m_rows.Count(); ++i) {
        TRulerRow& row = te.m_rows[i];
        if (row.RowHeight() >= 0)
            row.SetRowHeight(f * row.RowHeight());
    }
    Invalidate();
}

void TCustomRuler::SetUnitsDisplay(TRulerUnits value)
{
    if (value == m_unitsDisplay)
        return;
    m_unitsDisplay = value;
    Invalidate();
}

void TCustomRuler::SetZoom(int value)
{
    // Clamped before the comparison, so asking for 0 when the zoom is already 1 does not repaint.
    value = std::clamp(value, 1, 10000);
    if (value == m_zoom)
        return;
    m_zoom = value;
    Invalidate();
}

void TCustomRuler::SetBiDiModeRuler(TBiDiModeRuler value)
{
    if (value == m_biDiModeRuler)
        return;
    m_biDiModeRuler = value;
    DoBiDiModeChanged();
    Invalidate();
}

void TCustomRuler::SetBiDiMode(TBiDiMode value)
{
    if (value == m_biDiMode)
        return;
    m_biDiMode = value;
    Invalidate();
}

bool TCustomRuler::UseRightToLeftScale() const
{
    // An explicit ruler mode decides alone. Only bmUseBiDiMode looks further, and then both a
    // Middle East locale and a mode other than left to right are needed.
    switch (m_biDiModeRuler) {
    case bmRightToLeft: return true;
    case bmLeftToRight: return false;
    case bmUseBiDiMode: break;
    }
    return qv::IsMiddleEastLocale() && m_biDiMode != bdLeftToRight;
}

bool TCustomRuler::Mirrored() const
{
    // A vertical ruler is never mirrored, although UseRightToLeftScale may still swap its start
    // and end margins.
    return m_rulerType == rtHorizontal && UseRightToLeftScale();
}

int TCustomRuler::RulerToClient(int x, int offset) const
{
    // Mirrored positions count from the right edge: at width 200, position 10 with offset 0 lands
    // on client pixel 189. The offset moves the result to the left in both directions.
    return Mirrored() ? m_width - x - offset - 1 : x - offset;
}

qv::TRect TCustomRuler::RulerRectToClient(const qv::TRect& rect) const
{
    if (!Mirrored())
        return rect;
    // The edges trade places so that Left stays the smaller one: at width 200, 10 to 30 becomes
    // 169 to 189.
    return qv::TRect{m_width - rect.Right - 1, rect.Top, m_width - rect.Left - 1, rect.Bottom};
}

// ---------------------------------------------------------------------------------------------
// Page, margins, indents, tabs

void TCustomRuler::SetPageWidth(double value)
{
    if (value == m_pageWidth)
        return;
    m_pageWidth = value;
    DoPageWidthChanged();
    Invalidate();
}

void TCustomRuler::SetPageHeight(double value)
{
    if (value == m_pageHeight)
        return;
    m_pageHeight = value;
    DoPageHeightChanged();
    Invalidate();
}

void TCustomRuler::SetMargin(TMarginType margin, double value)
{
    if (value == m_margins[margin].Value)
        return;
    // While loading, the page size or the opposite margin may not have arrived yet, so the value
    // is stored without being checked against them.
    if (!m_loading) {
        const bool vertical = margin == mtTop || margin == mtBottom;
        const double page = vertical ? m_pageHeight : m_pageWidth;
        const TMarginType opposite = margin == mtTop ? mtBottom : margin == mtBottom ? mtTop : margin == mtLeft ? mtRight : mtLeft;
        if (value < 0)
            value = 0;
        // The opposite margin has priority: on a page 21.59 wide with a right margin of 2.54, a
        // left margin of 20 is cut to 19.05.
        if (value + m_margins[opposite].Value > page)
            value = page - m_margins[opposite].Value;
    }
    m_margins[margin].Value = value;
    if (m_loading)
        return;
    DoMarginChanged();
    Invalidate();
}

void TCustomRuler::SetTopMargin(double value)
{
    SetMargin(mtTop, value);
}

void TCustomRuler::SetBottomMargin(double value)
{
    SetMargin(mtBottom, value);
}

void TCustomRuler::SetLeftMargin(double value)
{
    SetMargin(mtLeft, value);
}

void TCustomRuler::SetRightMargin(double value)
{
    SetMargin(mtRight, value);
}

double TCustomRuler::StartMargin() const
{
    // The start is the side where the scale begins, so right to left it is the right margin.
    return UseRightToLeftScale() ? RightMargin() : LeftMargin();
}

double TCustomRuler::EndMargin() const
{
    return UseRightToLeftScale() ? LeftMargin() : RightMargin();
}

int TCustomRuler::StartMarginPos() const
{
    return m_margins[UseRightToLeftScale() ? mtRight : mtLeft].Position;
}

int TCustomRuler::EndMarginPos() const
{
    return m_margins[UseRightToLeftScale() ? mtLeft : mtRight].Position;
}

double TCustomRuler::IndentLowerLimit() const
{
    // Without ioKeepWithinMargins an indent may reach back through the margin to the page edge,
    // hence the negative start margin.
    return (m_indentSettings.Options() & ioKeepWithinMargins) ? 0 : -StartMargin();
}

void TCustomRuler::SetFirstIndent(double value)
{
    if (value == FirstIndent())
        return;
    if (!m_loading) {
        // The hanging position stays where the caller asked for it.
        const double lower = IndentLowerLimit();
        const double upper = m_pageWidth - RightMargin() - LeftMargin();
        // The left indent is stored relative to the first one, so whatever is clamped off here is
        // added there. With lower limit 0, left indent 1 and a request for -0.5, the first indent
        // becomes 0 and the left one 0.5; their sum is 0.5 either way.
        if (value < lower) {
            m_indents[itLeft].Value += value - lower;
            value = lower;
        } else if (value > upper) {
            m_indents[itLeft].Value += value - upper;
            value = upper;
        }
    }
    m_indents[itFirst].Value = value;
    if (m_loading)
        return;
    DoIndentChanged();
    Invalidate();
}

void TCustomRuler::SetLeftIndent(double value)
{
    if (value == LeftIndent())
        return;
    if (!m_loading) {
        const double lower = IndentLowerLimit();
        const double bound = m_pageWidth - RightMargin() - LeftMargin() - RightIndent();
        // The limits hold for the sum with the first indent, because that is where the hanging
        // text stands. With 16.51 between the margins, no right indent and a first indent of 1, a
        // request for 20 becomes 15.51.
        if (lower > value + FirstIndent())
            value = lower - FirstIndent();
        else if (value + FirstIndent() >= bound)
            value = bound - FirstIndent();
    }
    m_indents[itLeft].Value = value;
    if (m_loading)
        return;
    DoIndentChanged();
    Invalidate();
}

void TCustomRuler::SetRightIndent(double value)
{
    if (value == RightIndent())
        return;
    if (!m_loading) {
        const double lower = (m_indentSettings.Options() & ioKeepWithinMargins) ? 0 : -EndMargin();
        // The upper bound comes from the first-line mark alone, not from the hanging position. On
        // a page 21.59 wide with margins of 2.54 and a first indent of 1, the right indent can
        // grow to 15.51.
        if (value < lower)
            value = lower;
        else if (!(m_pageWidth - EndMargin() - value > StartMargin() + FirstIndent()))
            value = m_pageWidth - EndMargin() - StartMargin() - FirstIndent(); // on the first-line mark
    }
    m_indents[itRight].Value = value;
    if (m_loading)
        return;
    DoIndentChanged();
    Invalidate();
}

void TCustomRuler::SetMaxTabs(int value)
{
    m_maxTabs = value;
    // Tabs are removed from the end, which in a sorted collection drops the rightmost positions
    // first. Each removal notifies on its own, and a negative maximum removes them all.
    while (m_tabs->Count() > std::max(value, 0))
        m_tabs->Delete(m_tabs->Count() - 1);
}

double TCustomRuler::DefaultTabWidth() const
{
    // Filled in on first use with half an inch in the program units, such as 1.27 in centimetres
    // or 36 in points. From then on SetUnitsProgram scales it like the other lengths.
    if (m_defaultTabWidth <= 0)
        m_defaultTabWidth = UnitsPerInch(m_unitsProgram) * 0.5;
    return m_defaultTabWidth;
}

void TCustomRuler::SetDefaultTabWidth(double value)
{
    // Written as a negation so that NaN is refused along with zero and negative widths.
    if (!(value > 0) || value == m_defaultTabWidth)
        return;
    m_defaultTabWidth = value;
    Invalidate();
}

int TCustomRuler::TabAnchorOffset(TTabAlign align)
{
    switch (align) {
    case taLeftAlign: return 0;
    case taRightAlign: return 4;
    case taCenterAlign:
    case taDecimalAlign:
    case taWordBarAlign: return 3;
    }
    return 0;
}

TTabAlign TCustomRuler::EffectiveTabAlign(TTabAlign align) const
{
    if (!Mirrored())
        return align;
    // On a mirrored ruler text runs the other way, so left and right trade places; centre, decimal
    // and word bar look the same from both sides.
    return align == taLeftAlign ? taRightAlign : align == taRightAlign ? taLeftAlign : align;
}

// ---------------------------------------------------------------------------------------------
// Appearance

void TCustomRuler::SetRulerType(TRulerType value)
{
    if (value == m_rulerType)
        return;
    m_rulerType = value;
    Invalidate();
    if (m_loading)
        return;
    // Turning the ruler exchanges its sides, so 600 by 25 becomes 25 by 600. While loading, the
    // size is left as it was set.
    std::swap(m_width, m_height);
    if (m_window)
        m_window->SetSize(m_width, m_height);
}

void TCustomRuler::SetOptions(TRulerOptions value)
{
    m_options = value;
    const bool timer = (value & roAutoUpdatePrinterWidth) != 0;
    // The window is told only when the timer option itself changes, so setting other options does
    // not restart the interval. Without a window the wish is remembered for SetWindow.
    if (timer != m_timerEnabled) {
        m_timerEnabled = timer;
        if (m_window)
            m_window->SetTimer(timer, RulerPageSizeInterval);
    }
    Invalidate();
}

void TCustomRuler::SetFlat(bool value)
{
    if (value == m_flat)
        return;
    m_flat = value;
    Invalidate();
}

void TCustomRuler::SetInset(int value)
{
    if (value == m_inset)
        return;
    m_inset = value;
    Invalidate();
}

void TCustomRuler::SetColor(qv::TColor value)
{
    if (value == m_color)
        return;
    m_color = value;
    Invalidate();
}

void TCustomRuler::SetMarginColor(qv::TColor value)
{
    if (value == m_marginColor)
        return;
    m_marginColor = value;
    Invalidate();
}

void TCustomRuler::SetRulerColor(qv::TColor value)
{
    if (value == m_rulerColor)
        return;
    m_rulerColor = value;
    Invalidate();
}

void TCustomRuler::SetRulerColorPageEnd(qv::TColor value)
{
    if (value == m_rulerColorPageEnd)
        return;
    m_rulerColorPageEnd = value;
    Invalidate();
}

void TCustomRuler::SetParentBackground(bool value)
{
    if (value == m_parentBackground)
        return;
    m_parentBackground = value;
    Invalidate();
}

void TCustomRuler::Invalidate()
{
    // The model works without a window; the setters then just change values and raise their
    // events.
    if (m_window)
        m_window->Invalidate();
}

// ---------------------------------------------------------------------------------------------
// Page size from the default printer

void TCustomRuler::UpdatePageSize()
{
    // US Letter in inches, used when the printer options are off or no usable paper size comes
    // back.
    double width = 8.5;
    double height = 11;
    if (m_options & (roUseDefaultPrinterWidth | roAutoUpdatePrinterWidth)) {
        std::optional<qv::PrinterPaper> paper;
        try {
            paper = qv::Printers().DefaultPrinterPaper();
        } catch (const std::exception&) {
            // A printer that cannot be asked counts as none.
            paper.reset();
        }
        // Zero or negative figures are treated as no answer, which also keeps the divisions below
        // from dividing by zero.
        if (paper && paper->PixelsPerInchX > 0 && paper->PixelsPerInchY > 0 && paper->PhysicalWidth > 0
            && paper->PhysicalHeight > 0) {
            // Physical pixels over pixels per inch give inches: 5100 at 600 per inch is 8.5.
            width = double(paper->PhysicalWidth) / paper->PixelsPerInchX;
            height = double(paper->PhysicalHeight) / paper->PixelsPerInchY;
        }
    }
    // The comparison is with the last size taken from here, not with the current page. A page
    // width set by the program therefore survives the timer ticks until the printer's paper
    // changes.
    if (width != m_printerWidthInches) {
        m_printerWidthInches = width;
        SetPageWidth(width * UnitsPerInch(m_unitsProgram));
    }
    if (height != m_printerHeightInches) {
        m_printerHeightInches = height;
        SetPageHeight(height * UnitsPerInch(m_unitsProgram));
    }
}

void TCustomRuler::TimerTick()
{
    // A tick that arrives after the option was switched off is ignored.
    if (m_timerEnabled)
        UpdatePageSize();
}

// ---------------------------------------------------------------------------------------------
// Notifications

void TCustomRuler::TabsChanged(bool creating)
{
    if (m_loading)
        return;
    // The closing of EndCreation comes in with creating set: the new tabs are painted, but the tab
    // event is held back.
    if (!creating)
        DoTabChanged();
    Invalidate();
}

void TCustomRuler::CellsChanged()
{
    // Loading suppresses only the event here; the repaint is still requested, unlike in
    // TabsChanged.
    if (!m_loading)
        DoTableColumnChanged();
    Invalidate();
}

void TCustomRuler::RowsChanged()
{
    if (!m_loading)
        DoTableRowChanged();
    Invalidate();
}

bool TCustomRuler::DoBeforeDrawBackground(qv::Canvas& canvas, const qv::TRect& rect)
{
    // Starts as true, so without a handler the default background is drawn.
    bool defaultDraw = true;
    if (OnBeforeDrawBackground)
        OnBeforeDrawBackground(*this, canvas, rect, defaultDraw);
    return defaultDraw;
}

void TCustomRuler::DoBiDiModeChanged()
{
    if (OnBiDiModeChanged)
        OnBiDiModeChanged(*this);
}

void TCustomRuler::DoIndentChanged()
{
    // The setters call this after storing the value, so the handler reads the clamped result and
    // not what was asked for.
    if (OnIndentChanged)
        OnIndentChanged(*this);
}

void TCustomRuler::DoIndentClick(TIndentType indent)
{
    if (OnIndentClick)
        OnIndentClick(*this, indent);
}

void TCustomRuler::DoIndentDblClick(TIndentType indent)
{
    if (OnIndentDblClick)
        OnIndentDblClick(*this, indent);
}

void TCustomRuler::DoLevelButtonDown(int)
{
}

void TCustomRuler::DoLevelButtonUp(int)
{
}

void TCustomRuler::DoMarginChanged()
{
    // Raised for a change made by SetMargin but not by SetUnitsProgram, which scales the margins
    // without calling it.
    if (OnMarginChanged)
        OnMarginChanged(*this);
}

void TCustomRuler::DoMarginClick(TMarginType margin)
{
    if (OnMarginClick)
        OnMarginClick(*this, margin);
}

void TCustomRuler::DoMarginDblClick(TMarginType margin)
{
    if (OnMarginDblClick)
        OnMarginDblClick(*this, margin);
}

void TCustomRuler::DoPageHeightChanged()
{
    if (OnPageHeightChanged)
        OnPageHeightChanged(*this);
}

void TCustomRuler::DoPageWidthChanged()
{
    if (OnPageWidthChanged)
        OnPageWidthChanged(*this);
}

void TCustomRuler::DoTabClick(int tab)
{
    if (OnTabClick)
        OnTabClick(*this, tab);
}

void TCustomRuler::DoTabDblClick(int tab)
{
    if (OnTabDblClick)
        OnTabDblClick(*this, tab);
}

void TCustomRuler::DoTabChanged()
{
    if (OnTabChanged)
        OnTabChanged(*this);
}

void TCustomRuler::DoTableBorderClick(TBorderType border)
{
    if (OnTableBorderClick)
        OnTableBorderClick(*this, border);
}

void TCustomRuler::DoTableBorderDblClick(TBorderType border)
{
    if (OnTableBorderDblClick)
        OnTableBorderDblClick(*this, border);
}

void TCustomRuler::DoTableColumnChanged()
{
    if (OnTableColumnChanged)
        OnTableColumnChanged(*this);
}

void TCustomRuler::DoTableColumnClick(int column)
{
    if (OnTableColumnClick)
        OnTableColumnClick(*this, column);
}

void TCustomRuler::DoTableColumnDblClick(int column)
{
    if (OnTableColumnDblClick)
        OnTableColumnDblClick(*this, column);
}

void TCustomRuler::DoTableRowChanged()
{
    if (OnTableRowChanged)
        OnTableRowChanged(*this);
}

void TCustomRuler::DoTableRowClick(int row)
{
    if (OnTableRowClick)
        OnTableRowClick(*this, row);
}

void TCustomRuler::DoTableRowDblClick(int row)
{
    if (OnTableRowDblClick)
        OnTableRowDblClick(*this, row);
}

// ---------------------------------------------------------------------------------------------
// The guide line across the guide target

void TCustomRuler::DoRulerItemSelect(TRulerDragKind, int x)
{
    if (OnRulerItemSelect)
        OnRulerItemSelect(*this, x);
    if (!m_guideTarget)
        return;
    // Pending paints have to be finished before the inverted line goes on. A repaint coming later
    // would wipe the line out, and the next erasing pass would then draw one instead.
    m_guideTarget->GuideRepaintNow();
    if (!m_guideCanvas)
        m_guideCanvas = m_guideTarget->BeginGuide();
    // The position is kept without the target's scroll, which DrawGuide subtracts each time it
    // draws.
    m_guidePosition = x - m_guideTarget->GuideOffset();
    DrawGuide();
}

void TCustomRuler::DoRulerItemMove(TRulerDragKind, int x, bool removing)
{
    if (OnRulerItemMove)
        OnRulerItemMove(*this, x, removing);
    if (!m_guideTarget || !m_guideCanvas)
        return;
    DrawGuide(); // erases the line where it was
    // A position of -1 makes DrawGuide do nothing, so the line disappears while the item is being
    // dragged off. The canvas stays open, and the next move that is not a removal brings the line
    // back.
    m_guidePosition = removing ? -1 : x - m_guideTarget->GuideOffset();
    DrawGuide();
}

void TCustomRuler::DoRulerItemRelease(TRulerDragKind)
{
    if (OnRulerItemRelease)
        OnRulerItemRelease(*this);
    if (!m_guideTarget || !m_guideCanvas)
        return;
    // This last pass erases the line. The canvas pointer is dropped before EndGuide closes the
    // guide, so a call coming back in from there finds no guide to draw on.
    DrawGuide();
    m_guideCanvas = nullptr;
    m_guidePosition = -1;
    m_guideTarget->EndGuide();
}

void TCustomRuler::DrawGuide()
{
    // A negative position means that no line is showing, which lets the callers erase and draw
    // without checking first.
    if (!m_guideCanvas || !m_guideTarget || m_guidePosition < 0)
        return;
    qv::Canvas& canvas = *m_guideCanvas;
    // Black inverted by NOT-XOR: every pixel under the line turns into its inverse, and drawing
    // the line again puts the picture back.
    canvas.SetPen(qv::TPen{qv::clBlack, m_lineStyle, 1, qv::pmNotXor});
    canvas.SetBrush(qv::TBrush{qv::clWhite, qv::bsClear});
    const qv::TSize size = m_guideTarget->GuideClientSize();
    // Position 120 with a scroll of 50 is drawn at 70. Erasing works only if scroll and size are
    // the same as when the line was drawn, as otherwise other pixels are inverted.
    const int at = m_guidePosition - m_guideTarget->GuideScroll();
    if (m_rulerType == rtHorizontal) {
        canvas.MoveTo(at, 0);
        canvas.LineTo(at, size.cy);
        // Reports just the strip one pixel wide that was touched, so the target need not treat its
        // whole area as changed.
        m_guideTarget->GuideChanged(qv::TRect{at, 0, at + 1, size.cy});
    } else {
        canvas.MoveTo(0, at);
        canvas.LineTo(size.cx, at);
        m_guideTarget->GuideChanged(qv::TRect{0, at, size.cx, at + 1});
    }
}
