// Borders, background rectangles, tab stops and paragraph styles.
#include "richtext/core/RVStyle.h"

#include "platform/Canvas.h"
#include "richtext/core/RVMapWht.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// A set bit in ignore hides the difference, which lets the IsEqualEx and IsEqualExcept methods
// test one property per call.
bool Differs(TRVParaInfoProperties ignore, TRVParaInfoProperties bit, bool differs)
{
    return (ignore & bit) == 0 && differs;
}

// TRVRect and TRVBooleanRect keep one value per side and copy or compare the sides alike.
template <class Sides>
void AssignValidSides(Sides& target, const Sides& source, bool validLeft, bool validTop, bool validRight,
    bool validBottom)
{
    if (validLeft)
        target.Left = source.Left;
    if (validTop)
        target.Top = source.Top;
    if (validRight)
        target.Right = source.Right;
    if (validBottom)
        target.Bottom = source.Bottom;
}

template <class Sides>
bool SidesEqualExcept(const Sides& a, const Sides& b, bool ignoreLeft, bool ignoreTop, bool ignoreRight,
    bool ignoreBottom)
{
    return (ignoreLeft || a.Left == b.Left) && (ignoreTop || a.Top == b.Top) && (ignoreRight || a.Right == b.Right)
        && (ignoreBottom || a.Bottom == b.Bottom);
}

// Modes other than colour, printer colour and grey scale fall back to black. Grey is computed
// after the system colour has been resolved for printing.
qv::TColor BorderColorForMode(qv::TColor color, TRVColorMode colorMode)
{
    switch (colorMode) {
    case rvcmColor: return color;
    case rvcmPrinterColor: return SystemColorToPrintColor(color);
    case rvcmGrayScale: return ColorToGray(SystemColorToPrintColor(color));
    default: return qv::clBlack;
    }
}

}

// ---------------------------------------------------------------------------------------------
// TRVRect and TRVBooleanRect

void TRVRect::AssignValidProperties(const TRVRect& source, bool validLeft, bool validTop, bool validRight,
    bool validBottom)
{
    AssignValidSides(*this, source, validLeft, validTop, validRight, validBottom);
}

// Raises each side to at least the value here and never lowers one, so calling it for several
// rectangles collects the maximum per side.
void TRVRect::AssignToRectIfGreater(qv::TRect& r) const
{
    r.Left = std::max(r.Left, Left);
    r.Top = std::max(r.Top, Top);
    r.Right = std::max(r.Right, Right);
    r.Bottom = std::max(r.Bottom, Bottom);
}

// Moves each side outwards by its own offset; a negative offset moves it inwards. A left of 10
// with offset 3 becomes 7, a right of 100 becomes 103.
void TRVRect::InflateRect(qv::TRect& r) const
{
    r.Left -= Left;
    r.Top -= Top;
    r.Right += Right;
    r.Bottom += Bottom;
}

// Horizontal and vertical offsets are converted separately, since a device may have different
// resolutions along the two axes.
void TRVRect::InflateRectScaled(qv::TRect& r, const TRVScreenAndDevice& sad) const
{
    r.Left -= ScreenToDeviceX(Left, &sad);
    r.Top -= ScreenToDeviceY(Top, &sad);
    r.Right += ScreenToDeviceX(Right, &sad);
    r.Bottom += ScreenToDeviceY(Bottom, &sad);
}

bool TRVRect::IsEqualTo(const TRVRect& v) const
{
    return Left == v.Left && Top == v.Top && Right == v.Right && Bottom == v.Bottom;
}

// An ignored side counts as equal, so ignoring all four makes any two rectangles match.
bool TRVRect::IsEqualEx(const TRVRect& v, bool ignoreLeft, bool ignoreTop, bool ignoreRight, bool ignoreBottom) const
{
    return SidesEqualExcept(*this, v, ignoreLeft, ignoreTop, ignoreRight, ignoreBottom);
}

int TRVRect::SimilarityValue(const TRVRect& v, int weight) const
{
    return SimilarityWeight(Left, v.Left, weight) + SimilarityWeight(Top, v.Top, weight)
        + SimilarityWeight(Right, v.Right, weight) + SimilarityWeight(Bottom, v.Bottom, weight);
}

void TRVBooleanRect::SetValues(bool left, bool top, bool right, bool bottom)
{
    Left = left;
    Top = top;
    Right = right;
    Bottom = bottom;
}

void TRVBooleanRect::AssignValidProperties(const TRVBooleanRect& source, bool validLeft, bool validTop,
    bool validRight, bool validBottom)
{
    AssignValidSides(*this, source, validLeft, validTop, validRight, validBottom);
}

bool TRVBooleanRect::IsEqualTo(const TRVBooleanRect& v) const { return IsEqualToValues(v.Left, v.Top, v.Right, v.Bottom); }

bool TRVBooleanRect::IsEqualToValues(bool left, bool top, bool right, bool bottom) const
{
    return Left == left && Top == top && Right == right && Bottom == bottom;
}

// With false it tells that no side is set, with true that all four are.
bool TRVBooleanRect::IsAll(bool value) const { return IsEqualToValues(value, value, value, value); }

bool TRVBooleanRect::IsEqualEx(const TRVBooleanRect& v, bool ignoreLeft, bool ignoreTop, bool ignoreRight,
    bool ignoreBottom) const
{
    return SidesEqualExcept(*this, v, ignoreLeft, ignoreTop, ignoreRight, ignoreBottom);
}

// ---------------------------------------------------------------------------------------------
// TRVBorder

void TRVBorder::DoDraw(qv::TRect r, qv::Canvas& canvas, int lineWidth, int gap, int onePixel,
    TRVColorMode colorMode) const
{
    // Draws one to three nested frames from the inside out. The rectangle is a copy, so it can
    // grow between passes without touching the caller's.
    canvas.Pen().Style = qv::psInsideFrame;
    canvas.Pen().Color = BorderColorForMode(Color, colorMode);
    int passes = 1;
    if (Style == rvbDouble || Style == rvbThickInside || Style == rvbThickOutside)
        passes = 2;
    else if (Style == rvbTriple)
        passes = 3;
    for (int n = passes; n >= 1; --n) {
        // Passes count down, so n = 1 is the outermost frame and n = 2 the inner one of a pair.
        // The thick frame gets a pen of twice the line width.
        const bool thick = (n == 1 && Style == rvbThickOutside) || (n == 2 && Style == rvbThickInside);
        canvas.Pen().Width = thick ? 2 * lineWidth : lineWidth;
        // Each side is drawn there and back so that both end pixels are set.
        auto side = [&canvas](int x1, int y1, int x2, int y2) {
            canvas.MoveTo(x1, y1);
            canvas.LineTo(x2, y2);
            canvas.LineTo(x1, y1);
        };
        if (VisibleBorders.Top)
            side(r.Left, r.Top, r.Right, r.Top);
        if (VisibleBorders.Right)
            side(r.Right, r.Top, r.Right, r.Bottom);
        if (VisibleBorders.Bottom)
            side(r.Right, r.Bottom, r.Left, r.Bottom);
        if (VisibleBorders.Left)
            side(r.Left, r.Bottom, r.Left, r.Top);
        // The next frame lies one gap plus one pixel further out on every side: with a gap of 2
        // and onePixel 1, a left of 10 becomes 7.
        const int grow = gap + onePixel;
        r.Left -= grow;
        r.Top -= grow;
        r.Right += grow;
        r.Bottom += grow;
        // With a line width of 1 the thick pen is 2 wide and cannot be centred on its line, so two
        // sides move one more pixel. For rvbThickOutside with gap 1, a right of 100 becomes 103
        // while a left of 10 becomes 8. The shift after the last pass has no effect.
        if (lineWidth == 1) {
            if (Style == rvbThickOutside) {
                r.Right += onePixel;
                r.Bottom += onePixel;
            } else if (Style == rvbThickInside) {
                r.Top -= onePixel;
                r.Left -= onePixel;
            }
        }
    }
    // Only the width is put back; pen style and colour stay as set above.
    canvas.Pen().Width = 1;
}

void TRVBorder::Draw(qv::TRect rect, qv::Canvas& canvas) const
{
    if (Style == rvbNone)
        return;
    // The offsets are applied before drawing, so the innermost frame runs along the inflated
    // rectangle.
    BorderOffsets.InflateRect(rect);
    DoDraw(rect, canvas, Width, InternalWidth, 1, rvcmColor);
}

void TRVBorder::DrawScaled(qv::TRect rect, qv::Canvas& canvas, const TRVScreenAndDevice& sad,
    TRVColorMode colorMode) const
{
    if (Style == rvbNone)
        return;
    BorderOffsets.InflateRectScaled(rect, sad);
    // Line width and gap use the vertical scale for all sides, so horizontal and vertical lines
    // come out equally thick. One screen pixel is scaled as well and serves as the step between
    // frames.
    DoDraw(rect, canvas, ScreenToDeviceY(Width, &sad), ScreenToDeviceY(InternalWidth, &sad), ScreenToDeviceY(1, &sad),
        colorMode);
}

// Adds up lines and gaps, with a thick line counted twice. For Width 1 and InternalWidth 2 this
// gives 1 for single, 4 for double, 7 for triple and 5 for either thick style. SaveCSS writes it
// as the border width.
int TRVBorder::GetTotalWidth() const
{
    switch (Style) {
    case rvbSingle: return Width;
    case rvbDouble: return 2 * Width + InternalWidth;
    case rvbTriple: return 3 * Width + 2 * InternalWidth;
    case rvbThickInside:
    case rvbThickOutside: return 3 * Width + InternalWidth;
    default: return 0;
    }
}

bool TRVBorder::IsEqualTo(const TRVBorder& v) const
{
    return Style == v.Style && Color == v.Color && Width == v.Width && InternalWidth == v.InternalWidth
        && BorderOffsets.IsEqualTo(v.BorderOffsets) && VisibleBorders.IsEqualTo(v.VisibleBorders);
}

// Here a set bit means that the property is skipped. The side masks turn into booleans, so any
// nonzero result ignores that side.
bool TRVBorder::IsEqualEx(const TRVBorder& v, TRVParaInfoProperties ignore) const
{
    return !Differs(ignore, rvpiBorder_Color, Color != v.Color) && !Differs(ignore, rvpiBorder_Style, Style != v.Style)
        && !Differs(ignore, rvpiBorder_Width, Width != v.Width)
        && !Differs(ignore, rvpiBorder_InternalWidth, InternalWidth != v.InternalWidth)
        && BorderOffsets.IsEqualEx(v.BorderOffsets, ignore & rvpiBorder_BO_Left, ignore & rvpiBorder_BO_Top,
            ignore & rvpiBorder_BO_Right, ignore & rvpiBorder_BO_Bottom)
        && VisibleBorders.IsEqualEx(v.VisibleBorders, ignore & rvpiBorder_Vis_Left, ignore & rvpiBorder_Vis_Top,
            ignore & rvpiBorder_Vis_Right, ignore & rvpiBorder_Vis_Bottom);
}

// Here a set bit means that the property is copied, the reverse of the mask in IsEqualEx.
void TRVBorder::AssignValidProperties(const TRVBorder& source, TRVParaInfoProperties props)
{
    if (props & rvpiBorder_Color)
        Color = source.Color;
    if (props & rvpiBorder_Style)
        Style = source.Style;
    if (props & rvpiBorder_Width)
        Width = source.Width;
    if (props & rvpiBorder_InternalWidth)
        InternalWidth = source.InternalWidth;
    BorderOffsets.AssignValidProperties(source.BorderOffsets, props & rvpiBorder_BO_Left, props & rvpiBorder_BO_Top,
        props & rvpiBorder_BO_Right, props & rvpiBorder_BO_Bottom);
    VisibleBorders.AssignValidProperties(source.VisibleBorders, props & rvpiBorder_Vis_Left,
        props & rvpiBorder_Vis_Top, props & rvpiBorder_Vis_Right, props & rvpiBorder_Vis_Bottom);
}

// Compares the sides that are really shown, so the visibility flags of a border with style rvbNone
// do not count.
int TRVBorder::SimilarityValue(const TRVBorder& v) const
{
    const bool own[4] = {Style != rvbNone && VisibleBorders.Left, Style != rvbNone && VisibleBorders.Top,
        Style != rvbNone && VisibleBorders.Right, Style != rvbNone && VisibleBorders.Bottom};
    const bool other[4] = {v.Style != rvbNone && v.VisibleBorders.Left, v.Style != rvbNone && v.VisibleBorders.Top,
        v.Style != rvbNone && v.VisibleBorders.Right, v.Style != rvbNone && v.VisibleBorders.Bottom};
    const int ownOffsets[4] = {BorderOffsets.Left, BorderOffsets.Top, BorderOffsets.Right, BorderOffsets.Bottom};
    const int otherOffsets[4] = {v.BorderOffsets.Left, v.BorderOffsets.Top, v.BorderOffsets.Right, v.BorderOffsets.Bottom};
    int both = 0;
    for (int i = 0; i < 4; ++i)
        both += own[i] && other[i];
    int result = 0;
    // Colour, widths and style matter only where both borders show a side, and count once for each
    // such side.
    if (both > 0)
        result = (ColorDifference(Color, v.Color, 3333, 3000) + SimilarityWeight(Width, v.Width, 1000)
                     + SimilarityWeight(InternalWidth, v.InternalWidth, 1000) + (Style == v.Style ? 1000 : 0))
            * both;
    // Agreement on the absence of a side earns 20000 and disagreement costs as much. Two invisible
    // borders score 80000; an invisible one against a full frame scores -80000. Offsets add a
    // little where both sides are shown.
    for (int i = 0; i < 4; ++i) {
        if (!own[i] && !other[i])
            result += 20000;
        else if (own[i] != other[i])
            result -= 20000;
        else
            result += SimilarityWeight(ownOffsets[i], otherOffsets[i], 100);
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// TRVBackgroundRect

void TRVBackgroundRect::Draw(const qv::TRect& rect, qv::Canvas& canvas, bool, TRVColorMode colorMode) const
{
    // The two black modes paint nothing. Without this exit BorderColorForMode would return black
    // and the area behind the text would be filled with it.
    if (Color == qv::clNone || colorMode == rvcmBlackAndWhite || colorMode == rvcmBlackOnWhite)
        return;
    canvas.Brush().Style = qv::bsSolid;
    canvas.Brush().Color = BorderColorForMode(Color, colorMode);
    canvas.Pen().Style = qv::psClear;
    // The rectangle is taken as given, without adding BorderOffsets. The clear pen draws no
    // outline, and the right and bottom edges are passed one pixel further out: 0 to 10 goes in as
    // 0 to 11.
    canvas.Rectangle(rect.Left, rect.Top, rect.Right + 1, rect.Bottom + 1);
    // Leaves a solid pen and a clear brush, so that shapes drawn next are outlined and not filled
    // by accident.
    canvas.Pen().Style = qv::psSolid;
    canvas.Brush().Style = qv::bsClear;
}

bool TRVBackgroundRect::IsEqualTo(const TRVBackgroundRect& v) const
{
    return Color == v.Color && BorderOffsets.IsEqualTo(v.BorderOffsets);
}

bool TRVBackgroundRect::IsEqualEx(const TRVBackgroundRect& v, TRVParaInfoProperties ignore) const
{
    return !Differs(ignore, rvpiBackground_Color, Color != v.Color)
        && BorderOffsets.IsEqualEx(v.BorderOffsets, ignore & rvpiBackground_BO_Left, ignore & rvpiBackground_BO_Top,
            ignore & rvpiBackground_BO_Right, ignore & rvpiBackground_BO_Bottom);
}

// Takes the whole paragraph mask and looks only at the background bits, so callers can pass their
// mask unchanged.
void TRVBackgroundRect::AssignValidProperties(const TRVBackgroundRect& source, TRVParaInfoProperties props)
{
    if (props & rvpiBackground_Color)
        Color = source.Color;
    BorderOffsets.AssignValidProperties(source.BorderOffsets, props & rvpiBackground_BO_Left,
        props & rvpiBackground_BO_Top, props & rvpiBackground_BO_Right, props & rvpiBackground_BO_Bottom);
}

int TRVBackgroundRect::SimilarityValue(const TRVBackgroundRect& v) const
{
    return ColorDifference(Color, v.Color, 10000, 50000) + BorderOffsets.SimilarityValue(v.BorderOffsets, 100);
}

// ---------------------------------------------------------------------------------------------
// Tab stops

void TRVTabInfo::SetPosition(int value)
{
    // Sorted even when the position stays: a new tab stop at the end of its collection starts at
    // 0, and setting it to 0 must still move it before the others.
    m_position = value;
    // Sorting can change the index of this tab stop, so an index fetched earlier must not be used
    // afterwards. The object itself stays at its address, because only the owning pointers move.
    if (m_collection)
        m_collection->SortTabs();
}

// Goes through SetPosition, so a tab stop that belongs to a collection is moved to its sorted
// place. The collection it belongs to is not changed.
void TRVTabInfo::Assign(const TRVTabInfo& source)
{
    SetPosition(source.m_position);
    Align = source.Align;
    Leader = source.Leader;
}

std::string TRVTabInfo::GetDisplayName() const
{
    // The order must follow the alignment enumeration. A left tab at 48 with leader "." reads
    // "left at 48 (......)".
    static const char* const names[] = {"left", "right", "center"};
    std::string name = std::string(names[Align]) + " at " + std::to_string(m_position);
    if (!Leader.empty()) {
        name += " (";
        for (int i = 0; i < 6; ++i)
            name += Leader;
        name += ")";
    }
    return name;
}

bool TRVTabInfo::IsEqualTo(const TRVTabInfo& v) const
{
    return m_position == v.m_position && Align == v.Align && Leader == v.Leader;
}

int TRVTabInfo::SimilarityValue(const TRVTabInfo& v) const
{
    return SimilarityWeight(m_position, v.m_position, 200) + (Align == v.Align ? 100 : 0)
        + (Leader == v.Leader ? 50 : 0);
}

// Searches the collection on each call, since sorting and deleting change the index. A tab stop
// outside a collection has index -1.
int TRVTabInfo::Index() const { return m_collection ? m_collection->IndexOf(this) : -1; }

TRVTabInfo& TRVTabInfos::Items(int index) const
{
    if (index < 0 || index >= Count())
        EListError::IndexError(index);
    return *m_items[index];
}

// The new tab stop is appended without sorting. Its position must be set before Find is used,
// because the binary search needs ascending order.
TRVTabInfo& TRVTabInfos::Add()
{
    m_items.push_back(std::make_unique<TRVTabInfo>());
    m_items.back()->m_collection = this;
    return *m_items.back();
}

// Destroys the tab stop, so references to it become invalid. The order of the remaining ones is
// kept.
void TRVTabInfos::Delete(int index)
{
    if (index < 0 || index >= Count())
        EListError::IndexError(index);
    m_items.erase(m_items.begin() + index);
}

int TRVTabInfos::IndexOf(const TRVTabInfo* tab) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[i].get() == tab)
            return i;
    return -1;
}

void TRVTabInfos::Assign(const TRVTabInfos& source)
{
    if (&source == this)
        return;
    m_items.clear();
    for (const auto& tab : source.m_items) {
        auto copy = std::make_unique<TRVTabInfo>(*tab);
        // Each copy must point to this collection, as a later SetPosition sorts the collection
        // that the tab stop points to.
        copy->m_collection = this;
        m_items.push_back(std::move(copy));
    }
}

// The stable sort keeps tab stops with equal positions in their existing order.
void TRVTabInfos::SortTabs()
{
    std::stable_sort(m_items.begin(), m_items.end(),
        [](const auto& a, const auto& b) { return a->Position() < b->Position(); });
}

// Compares index by index, which works as a set comparison because both collections are kept in
// order of position.
bool TRVTabInfos::IsEqualTo(const TRVTabInfos& v) const
{
    if (Count() != v.Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (!m_items[i]->IsEqualTo(*v.m_items[i]))
            return false;
    return true;
}

// Binary search over ascending positions. For 10, 20, 30, 40 and a search for 30, it looks at
// index 1, then at index 2 and returns it. An empty collection gives -1 at once, and among equal
// positions any one may be found.
int TRVTabInfos::Find(int position) const
{
    int low = 0, high = Count() - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int p = m_items[middle]->Position();
        if (p < position)
            low = middle + 1;
        else if (p > position)
            high = middle - 1;
        else
            return middle;
    }
    return -1;
}

// Keeps only tab stops that the other collection has with the same position, alignment and leader;
// sharing the position alone is not enough.
void TRVTabInfos::IntersectWith(const TRVTabInfos& value)
{
    // Running backwards keeps the indexes still to be visited valid after a deletion.
    for (int i = Count() - 1; i >= 0; --i) {
        const int other = value.Find(m_items[i]->Position());
        if (other < 0 || !value.m_items[other]->IsEqualTo(*m_items[i]))
            Delete(i);
    }
}

// Merges the other collection into this one. A tab stop at an occupied position takes over the
// alignment and leader of the incoming one, so no second one is added there.
void TRVTabInfos::AddFrom(const TRVTabInfos& value)
{
    for (const auto& tab : value.m_items) {
        const int index = Find(tab->Position());
        TRVTabInfo& own = index >= 0 ? *m_items[index] : Add();
        // Assign sets the position and so sorts the collection again, which the next call of Find
        // depends on. The reference stays valid while the pointers are reordered.
        own.Assign(*tab);
    }
}

void TRVTabInfos::DeleteList(const TRVIntegerList& positions)
{
    for (int i = 0; i < positions.Count(); ++i) {
        // The index is looked up anew for each position, because earlier deletions shift the later
        // tab stops. Positions without a tab stop are skipped.
        const int index = Find(positions[i]);
        if (index >= 0)
            Delete(index);
    }
}

int TRVTabInfos::SimilarityValue(const TRVTabInfos& v) const
{
    const int common = std::min(Count(), v.Count());
    int result = 0;
    // Tab stops are paired by index, not by position, so one additional stop at the front shifts
    // all pairs.
    for (int i = 0; i < common; ++i)
        result += m_items[i]->SimilarityValue(*v.m_items[i]);
    // Each unpaired tab stop costs 400: two against five share two and lose 1200.
    result -= 400 * (Count() - common + v.Count() - common);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Paragraph styles

TCustomRVParaInfo::TCustomRVParaInfo() { m_styleName = "Paragraph Style"; }

// Copies the formatting alone; Assign adds the part common to all styles through AssignBase.
void TCustomRVParaInfo::AssignParaProperties(const TCustomRVParaInfo& s)
{
    FirstIndent = s.FirstIndent;
    LeftIndent = s.LeftIndent;
    RightIndent = s.RightIndent;
    SpaceBefore = s.SpaceBefore;
    SpaceAfter = s.SpaceAfter;
    Alignment = s.Alignment;
    Border = s.Border;
    Background = s.Background;
    LineSpacing = s.LineSpacing;
    LineSpacingType = s.LineSpacingType;
    Options = s.Options;
    BiDiMode = s.BiDiMode;
    // Tab stops point back at their collection, so they are copied through Assign, which sets
    // those links.
    Tabs.Assign(s.Tabs);
}

void TCustomRVParaInfo::Assign(const TCustomRVInfo& source)
{
    const auto* para = dynamic_cast<const TCustomRVParaInfo*>(&source);
    // AssignError must not return, as the pointer is dereferenced right after it.
    if (!para)
        AssignError(source);
    AssignParaProperties(*para);
    AssignBase(source);
}

// The meaning of LineSpacing depends on its type: as a percentage 100 is the neutral value,
// otherwise 0 is.
bool TCustomRVParaInfo::ExtraLineSpacing() const
{
    return LineSpacingType == rvlsPercent ? LineSpacing != 100 : LineSpacing > 0;
}

// Copies just the properties whose bits are set. Spacing value and spacing type have separate
// bits, so copying one without the other can give the value a new meaning.
void TCustomRVParaInfo::AssignSelectedProperties(const TCustomRVParaInfo& s, TRVParaInfoProperties props)
{
    if (props & rvpiFirstIndent)
        FirstIndent = s.FirstIndent;
    if (props & rvpiLeftIndent)
        LeftIndent = s.LeftIndent;
    if (props & rvpiRightIndent)
        RightIndent = s.RightIndent;
    if (props & rvpiSpaceBefore)
        SpaceBefore = s.SpaceBefore;
    if (props & rvpiSpaceAfter)
        SpaceAfter = s.SpaceAfter;
    if (props & rvpiAlignment)
        Alignment = s.Alignment;
    if (props & rvpiLineSpacing)
        LineSpacing = s.LineSpacing;
    if (props & rvpiLineSpacingType)
        LineSpacingType = s.LineSpacingType;
    Background.AssignValidProperties(s.Background, props);
    Border.AssignValidProperties(s.Border, props);
    // The six option bits in the mask start at rvpiNoWrap and must follow the order of the
    // paragraph options. For bit 2 the mask tests rvpiNoWrap << 2, and then only the option with
    // value 4 is replaced while the others stay.
    for (int bit = 0; bit < 6; ++bit)
        if (props & (rvpiNoWrap << bit))
            Options = TRVParaOptions((Options & ~(1 << bit)) | (s.Options & (1 << bit)));
    if (props & rvpiTabs)
        Tabs.Assign(s.Tabs);
    if (props & rvpiBiDiMode)
        BiDiMode = s.BiDiMode;
}

// The two flags for references and identifiers are not used at this level; TParaInfo applies the
// first to its own fields.
bool TCustomRVParaInfo::IsEqualTo(const TCustomRVInfo& value, bool, bool) const
{
    const auto* v = dynamic_cast<const TCustomRVParaInfo*>(&value);
    if (!v)
        return false;
    return Alignment == v->Alignment && FirstIndent == v->FirstIndent && LeftIndent == v->LeftIndent
        && RightIndent == v->RightIndent && SpaceBefore == v->SpaceBefore && SpaceAfter == v->SpaceAfter
        && LineSpacing == v->LineSpacing && LineSpacingType == v->LineSpacingType && Options == v->Options
        && BiDiMode == v->BiDiMode && Background.IsEqualTo(v->Background) && Tabs.IsEqualTo(v->Tabs)
        && Border.IsEqualTo(v->Border) && (!RVCompareStyleNames || StyleName() == v->StyleName());
}

bool TCustomRVParaInfo::IsEqualExcept(const TCustomRVParaInfo& v, TRVParaInfoProperties ignore) const
{
    if (Differs(ignore, rvpiAlignment, Alignment != v.Alignment)
        || Differs(ignore, rvpiFirstIndent, FirstIndent != v.FirstIndent)
        || Differs(ignore, rvpiLeftIndent, LeftIndent != v.LeftIndent)
        || Differs(ignore, rvpiRightIndent, RightIndent != v.RightIndent)
        || Differs(ignore, rvpiSpaceBefore, SpaceBefore != v.SpaceBefore)
        || Differs(ignore, rvpiSpaceAfter, SpaceAfter != v.SpaceAfter)
        || Differs(ignore, rvpiLineSpacing, LineSpacing != v.LineSpacing)
        || Differs(ignore, rvpiLineSpacingType, LineSpacingType != v.LineSpacingType))
        return false;
    // Uses the same pairing of mask bits and options as AssignSelectedProperties, so both must
    // change together.
    for (int bit = 0; bit < 6; ++bit)
        if (Differs(ignore, rvpiNoWrap << bit, (Options & (1 << bit)) != (v.Options & (1 << bit))))
            return false;
    if (Differs(ignore, rvpiBiDiMode, BiDiMode != v.BiDiMode) || Differs(ignore, rvpiTabs, !Tabs.IsEqualTo(v.Tabs))
        || !Background.IsEqualEx(v.Background, ignore) || !Border.IsEqualEx(v.Border, ignore))
        return false;
    // Style names have no bit in the mask; if RVCompareStyleNames is set, they must match whatever
    // is ignored.
    return !RVCompareStyleNames || StyleName() == v.StyleName();
}

// Adds weights for matching properties and subtracts for strong differences, so the result can be
// negative. A value of another class scores 0.
int TCustomRVParaInfo::SimilarityValue(const TCustomRVInfo& value) const
{
    const auto* v = dynamic_cast<const TCustomRVParaInfo*>(&value);
    if (!v)
        return 0;
    int result = SimilarityWeight(FirstIndent, v->FirstIndent, 1000) + SimilarityWeight(LeftIndent, v->LeftIndent, 1000)
        + SimilarityWeight(RightIndent, v->RightIndent, 1000) + SimilarityWeight(SpaceBefore, v->SpaceBefore, 1000)
        + SimilarityWeight(SpaceAfter, v->SpaceAfter, 1000);
    result += Background.SimilarityValue(v->Background) + Tabs.SimilarityValue(v->Tabs)
        + Border.SimilarityValue(v->Border);
    if (Alignment == v->Alignment)
        result += 50000;
    if (BiDiMode == v->BiDiMode)
        result += 10000;
    const std::pair<TRVParaOptions, int> optionWeights[] = {{rvpaoNoWrap, 1000}, {rvpaoReadOnly, 100000},
        {rvpaoStyleProtect, 1000}, {rvpaoDoNotWantReturns, 10000}, {rvpaoKeepLinesTogether, 500},
        {rvpaoKeepWithNext, 500}};
    // An option counts as matching when both have it or both lack it. The weight for rvpaoReadOnly
    // is by far the largest, so a style that differs in it falls well behind.
    for (const auto& [option, weight] : optionWeights)
        if ((Options & option) == (v->Options & option))
            result += weight;
    // Amounts are compared only within one spacing type. Across types just the presence of extra
    // spacing counts: 100 percent against a gap of 0 costs nothing, 150 percent against the same
    // gap costs 20000.
    if (LineSpacingType == v->LineSpacingType)
        result += SimilarityWeight(LineSpacing, v->LineSpacing, 5000);
    else if (ExtraLineSpacing() != v->ExtraLineSpacing())
        result -= 20000;
    return result;
}

namespace {

// The fields are in the order of the CSS shorthand, top, right, bottom, left, and both the braced
// initialisers and Px depend on it.
struct Sides {
    int Top = 0, Right = 0, Bottom = 0, Left = 0;
    bool operator==(const Sides&) const = default;
};

// A border without a colour counts as absent, so SaveCSS writes neither its lines nor its offsets.
bool BorderVisible(const TRVBorder& border) { return border.Style != rvbNone && border.Color != qv::clNone; }

Sides OffsetsOf(const TRVRect& r) { return Sides{r.Top, r.Right, r.Bottom, r.Left}; }

std::string Px(const Sides& s)
{
    char buffer[80];
    std::snprintf(buffer, sizeof buffer, "%dpx %dpx %dpx %dpx", s.Top, s.Right, s.Bottom, s.Left);
    return buffer;
}

}

// Without a base the full style is written, apart from some default values. With a base most
// properties are written only where they differ, which includes declarations that switch off what
// the base had switched on.
void TCustomRVParaInfo::SaveCSS(TStream& stream, const TCustomRVParaInfo* base, bool multiline, bool omitLeftAlign,
    bool ignoreLeftIndents) const
{
    // Both tables are indexed by enumeration value, so their order must match the alignment and
    // direction types.
    static const char* const alignNames[] = {"left", "right", "center", "justify"};
    static const char* const bidiNames[] = {"inherit", "ltr", "rtl"};
    auto write = [&](const std::string& declaration) { CSSWriteMaybeLine(stream, " " + declaration, multiline); };

    // Without a base, left alignment is left out if the caller asked for that. With a base only a
    // difference counts, so a change back to left is still written.
    if ((!base && (!omitLeftAlign || Alignment != rvaLeft)) || (base && base->Alignment != Alignment))
        write(std::string("text-align: ") + alignNames[Alignment] + ";");
    if ((!base && BiDiMode != rvbdUnspecified) || (base && base->BiDiMode != BiDiMode))
        write(std::string("direction: ") + bidiNames[BiDiMode] + ";");
    if (!ignoreLeftIndents && (!base || base->FirstIndent != FirstIndent))
        write("text-indent: " + std::to_string(FirstIndent) + "px;");
    if ((!base && LineSpacingType == rvlsPercent && LineSpacing != 100)
        || (base && LineSpacingType == rvlsPercent && base->LineSpacingType == rvlsPercent
            && LineSpacing != base->LineSpacing)) {
        // The sign goes in front of the whole number: a negative percentage has a negative
        // remainder too.
        const long long magnitude = std::llabs(static_cast<long long>(LineSpacing));
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "line-height: %s%lld.%02lld;", LineSpacing < 0 ? "-" : "",
            magnitude / 100, magnitude % 100);
        write(buffer);
    } else if (base && base->LineSpacingType == rvlsPercent && base->LineSpacing != 100
        && LineSpacingType == rvlsSpaceBetween) {
        // Cancels the percentage inherited from the base, which would otherwise go on applying to
        // this paragraph.
        write("line-height: normal;");
    }
    // Each text holds the declaration for the option being on and, after the bar, the one for off.
    // The second is needed only if the base has the option and this style does not.
    const std::pair<TRVParaOptions, const char*> optionCSS[] = {
        {rvpaoNoWrap, "white-space: nowrap;|white-space: normal;"},
        {rvpaoKeepLinesTogether, "page-break-inside: avoid;|page-break-inside: auto;"},
        {rvpaoKeepWithNext, "page-break-after: avoid;|page-break-after: auto;"}};
    for (const auto& [option, texts] : optionCSS) {
        const std::string both(texts);
        const size_t bar = both.find('|');
        if (Options & option)
            write(both.substr(0, bar));
        else if (base && (base->Options & option))
            write(both.substr(bar + 1));
    }
    Sides padding, basePadding;
    // A visible border is written in full, even if the base has the same one.
    if (BorderVisible(Border)) {
        write("border-color: " + ColorToHTMLColor(Border.Color, false) + ";");
        write(std::string("border-style: ")
            + (Border.Style == rvbNone ? "none" : (Border.Style == rvbSingle ? "solid" : "double")) + ";");
        // CSS takes one width for lines and gaps together. A double border with Width 1 and
        // InternalWidth 1 becomes 3px.
        write("border-width: " + std::to_string(Border.GetTotalWidth()) + "px;");
        // Hidden sides must come after the declarations for the whole border, since in CSS the
        // later one wins.
        if (!Border.VisibleBorders.Top)
            write("border-top: none;");
        if (!Border.VisibleBorders.Right)
            write("border-right: none;");
        if (!Border.VisibleBorders.Bottom)
            write("border-bottom: none;");
        if (!Border.VisibleBorders.Left)
            write("border-left: none;");
        padding = OffsetsOf(Border.BorderOffsets);
    } else if (base && BorderVisible(base->Border)) {
        write("border: none;");
    }
    if (base && BorderVisible(base->Border))
        basePadding = OffsetsOf(base->Border.BorderOffsets);
    if ((!base && Background.Color != qv::clNone) || (base && base->Background.Color != Background.Color))
        write("background: " + ColorToCSSColor(Background.Color) + ";");
    // Border and background offsets share the single CSS padding, so the larger one is used for
    // each side: a border offset of 2 and a background offset of 5 give 5px.
    if (Background.Color != qv::clNone) {
        const Sides offsets = OffsetsOf(Background.BorderOffsets);
        padding.Top = std::max(padding.Top, offsets.Top);
        padding.Right = std::max(padding.Right, offsets.Right);
        padding.Bottom = std::max(padding.Bottom, offsets.Bottom);
        padding.Left = std::max(padding.Left, offsets.Left);
    }
    if (!base || padding != basePadding)
        write("padding: " + Px(padding) + ";");
    // Indents reach to the text, while a CSS margin ends outside the padding, so the padding is
    // taken off. A left indent of 20 with 5 of padding gives a margin of 15. The result may be
    // negative, as with no space before and a top padding of 5.
    const Sides margin{SpaceBefore - padding.Top, RightIndent - padding.Right, SpaceAfter - padding.Bottom,
        LeftIndent - padding.Left};
    Sides baseMargin;
    if (base)
        baseMargin = Sides{base->SpaceBefore - basePadding.Top, base->RightIndent - basePadding.Right,
            base->SpaceAfter - basePadding.Bottom, base->LeftIndent - basePadding.Left};
    if (!base || margin != baseMargin) {
        // The shorthand would set the left margin too, so the other three sides are written one by
        // one.
        if (ignoreLeftIndents) {
            write("margin-top: " + std::to_string(margin.Top) + "px;");
            write("margin-right: " + std::to_string(margin.Right) + "px;");
            write("margin-bottom: " + std::to_string(margin.Bottom) + "px;");
        } else {
            write("margin: " + Px(margin) + ";");
        }
    }
}

// The source may be a paragraph style of another class. Then the formatting is copied and the
// three fields below keep their values.
void TParaInfo::Assign(const TCustomRVInfo& source)
{
    TCustomRVParaInfo::Assign(source);
    if (const auto* para = dynamic_cast<const TParaInfo*>(&source)) {
        NextParaNo = para->NextParaNo;
        DefStyleNo = para->DefStyleNo;
        ModifiedProperties = para->ModifiedProperties;
    }
}

// References are style numbers and are compared only on request. The template identifier and the
// set of modified properties must match in either case.
bool TParaInfo::IsEqualTo(const TCustomRVInfo& value, bool ignoreReferences, bool ignoreID) const
{
    if (!TCustomRVParaInfo::IsEqualTo(value, ignoreReferences, ignoreID))
        return false;
    if (const auto* v = dynamic_cast<const TParaInfo*>(&value))
        return ModifiedProperties == v->ModifiedProperties && StyleTemplateId() == v->StyleTemplateId()
            && (ignoreReferences || (NextParaNo == v->NextParaNo && DefStyleNo == v->DefStyleNo));
    return true;
}

// Equal numbers in two collections may mean different styles, so references are left out of the
// first comparison and NextParaNo is then checked through the mapping.
bool TParaInfo::IsEqualMapped(const TCustomRVInfo& value, const TRVIntegerList& mapping) const
{
    if (!IsEqualTo(value, true, false))
        return false;
    const auto* existing = dynamic_cast<const TParaInfo*>(&value);
    return !existing || MappedReferenceEqual(NextParaNo, existing->NextParaNo, mapping);
}

// The template identifier and the modified properties have no mask bit, so a difference in them
// cannot be ignored.
bool TParaInfo::IsEqualExcept(const TCustomRVParaInfo& value, TRVParaInfoProperties ignore) const
{
    if (!TCustomRVParaInfo::IsEqualExcept(value, ignore))
        return false;
    if (const auto* v = dynamic_cast<const TParaInfo*>(&value))
        return !Differs(ignore, rvpiNextParaNo, NextParaNo != v->NextParaNo)
            && !Differs(ignore, rvpiDefStyleNo, DefStyleNo != v->DefStyleNo)
            && StyleTemplateId() == v->StyleTemplateId() && ModifiedProperties == v->ModifiedProperties;
    return true;
}

TParaInfos::TParaInfos(ItemFactory factory, TRVStyle* owner)
    : TCustomRVInfos(std::move(factory), owner)
{
}

TParaInfos::~TParaInfos() = default;

// An index out of range does not raise an error but yields a shared placeholder with a red frame,
// which makes the wrong number visible in the document. Being shared, it also shows changes made
// through an earlier reference.
TParaInfo& TParaInfos::Items(int index)
{
    if (index >= 0 && index < Count())
        return static_cast<TParaInfo&>(*m_items[index]);
    if (!m_invalidItem) {
        // Built on first need and then kept. It copies style 0 as it is at that moment and does
        // not follow later changes to it; with no styles it starts from the factory's defaults.
        std::unique_ptr<TCustomRVInfo> item = MakeItem();
        // Ownership passes from the base class pointer to the typed one, which relies on the
        // factory creating TParaInfo objects.
        m_invalidItem.reset(static_cast<TParaInfo*>(item.release()));
        if (Count() > 0)
            m_invalidItem->Assign(*m_items[0]);
        m_invalidItem->SpaceBefore = 1;
        m_invalidItem->SpaceAfter = 1;
        m_invalidItem->LeftIndent = 1;
        m_invalidItem->RightIndent = 1;
        m_invalidItem->Border.Color = qv::clRed;
        m_invalidItem->Border.Style = rvbSingle;
        m_invalidItem->Border.Width = 2;
        m_invalidItem->Border.BorderOffsets.SetAll(1);
    }
    return *m_invalidItem;
}

TParaInfo& TParaInfos::Add() { return static_cast<TParaInfo&>(AddEntry()); }

// Looks for a style that agrees with the given one in the properties of the mask and returns its
// index, or -1 without adding anything.
int TParaInfos::FindSuchStyle(int baseStyle, const TParaInfo& style, TRVParaInfoProperties mask)
{
    // The comparison expects the properties to skip, so the mask is inverted: with only
    // rvpiAlignment in it, every other masked property may differ.
    const TRVParaInfoProperties ignore = RVAllParaInfoProperties & ~mask;
    // The base style is tried first, so a paragraph keeps its number if that style already fits,
    // even when an earlier one would fit too.
    if (style.IsEqualExcept(Items(baseStyle), ignore))
        return baseStyle;
    for (int i = 0; i < Count(); ++i)
        if (i != baseStyle && style.IsEqualExcept(Items(i), ignore))
            return i;
    return -1;
}
