// Painting the ruler: background, page, margins, scale, table markers, default tab marks, tabs
// and indent marks. Painting also stores the pixel positions that the mouse handling tests.
#include "richtext/ui/Ruler.h"

#include "platform/Canvas.h"
#include "platform/DrawControls.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <string>

namespace {

// A sunken outer and a raised inner edge make a groove. It frames the stretch past the page's end,
// so that it looks different from the page, which gets EDGE_SUNKEN.
constexpr unsigned EDGE_ETCHED = qv::BDR_SUNKENOUTER | qv::BDR_RAISEDINNER;

// Moves to the first point and draws to the others; the end pixel of each line is left out.
void Lines(qv::Canvas& canvas, int x, int y, std::initializer_list<qv::TPoint> points)
{
    // The first point is read without a test, so the list must hold at least one. The x and y
    // arguments shift every point, which lets a shape be written once in its own coordinates.
    auto p = points.begin();
    canvas.MoveTo(x + p->X, y + p->Y);
    for (++p; p != points.end(); ++p)
        canvas.LineTo(x + p->X, y + p->Y);
}

void Lines(qv::Canvas& canvas, int x, int y, const std::vector<qv::TPoint>& points)
{
    canvas.MoveTo(x + points[0].X, y + points[0].Y);
    for (size_t i = 1; i < points.size(); ++i)
        canvas.LineTo(x + points[i].X, y + points[i].Y);
}

// Draws on from the pen position.
void LinesOn(qv::Canvas& canvas, int x, int y, const std::vector<qv::TPoint>& points)
{
    // The first segment starts where the previous Lines call stopped, so nothing may move the pen
    // between the two calls.
    for (const qv::TPoint& p : points)
        canvas.LineTo(x + p.X, y + p.Y);
}

void FillRect(qv::Canvas& canvas, const qv::TRect& rect, qv::TColor color)
{
    canvas.SetBrush(qv::TBrush{color, qv::bsSolid});
    canvas.FillRect(rect);
}

// The scale's steps per display unit: numbers, minor ticks, ticks on each side of the half
// mark, and whether the half mark is a long tick.
struct ScaleSteps {
    double Number;
    double Minor;
    int Ticks;
    bool LongHalf;
};

// Each row keeps Number = 2 * Minor * (Ticks + 1), which spreads the ticks evenly between two
// numbers. For inches, 2 * 0.125 * 4 = 1: the half mark is at 0.5 and the ticks are at 0.125,
// 0.25, 0.375 and 0.625, 0.75, 0.875. A new unit must keep this relation, or PaintScale leaves
// uneven gaps.
ScaleSteps StepsOf(TRulerUnits units)
{
    switch (units) {
    case ruInches: return {1, 0.125, 3, true};
    case ruCentimeters: return {1, 0.25, 1, true};
    case ruMillimeters: return {20, 2.5, 3, true};
    case ruPicas: return {6, 1, 2, false};
    case ruPixels: return {100, 10, 4, true};
    case ruPoints: return {36, 6, 2, false};
    }
    // A value outside the enumeration gets the centimeter steps.
    return {1, 0.25, 1, true};
}

// The two margins along the ruler, start side first.
std::array<TMarginType, 2> MarginsAlong(bool vertical)
{
    return vertical ? std::array<TMarginType, 2>{mtTop, mtBottom} : std::array<TMarginType, 2>{mtLeft, mtRight};
}

bool Intersects(const qv::TRect& a, const qv::TRect& b)
{
    return !qv::IntersectRect(a, b).IsEmpty();
}

}

void TCustomRuler::Paint(qv::Canvas& canvas)
{
    const qv::TRect client{0, 0, m_width, m_height};
    // When the hook returns false, just the background is left out; the ruler's own parts are
    // painted over whatever is there.
    if (DoBeforeDrawBackground(canvas, client)) {
        if (m_parentBackground || m_dragParentBackground) {
            if (m_window)
                m_window->PaintParentBackground(canvas);
        } else {
            FillRect(canvas, client, m_color);
        }
    }
    if (m_rulerType == rtHorizontal)
        PaintHorizontal(canvas);
    else
        PaintVertical(canvas);
}

void TCustomRuler::PaintHorizontal(qv::Canvas& canvas)
{
    const int W = m_width;
    // The lowest 7 rows are kept for the itBoth mark and the level buttons, whose shapes use rows
    // 0 to 6. With a height of 25, bottom is 18 and those shapes fill rows 18 to 24.
    const int bottom = m_height - 7;
    const bool parentShown = m_parentBackground || m_dragParentBackground;

    // 4. The page and what lies beyond its end.
    const int pageRight = m_inset + Px(m_pageWidth) + 1;
    // Reflects a rectangle for a mirrored ruler and then limits it to the ruler's width. With W =
    // 400, columns 10 to 310 become 90 to 390; left and right change places in the formula so that
    // Left stays the smaller one.
    auto mirror = [&](qv::TRect r) {
        if (Mirrored())
            r = qv::TRect{W - r.Right, r.Top, W - r.Left, r.Bottom};
        if (r.Left < 1)
            r.Left = 0;
        if (r.Right > W)
            r.Right = W;
        return r;
    };
    qv::TRect page = mirror(qv::TRect{m_inset, 2, pageRight, bottom - 1});
    if (!page.IsEmpty()) {
        FillRect(canvas, page, m_rulerColor);
        if (!m_flat) {
            // The fill is done before the rectangle grows, so the frame reaches one pixel past the
            // page color at both ends, unless the ruler's border stops it.
            page.Left = std::max(page.Left - 1, 0);
            page.Right = std::min(page.Right + 1, W);
            qv::DrawEdge(canvas, page, qv::EDGE_SUNKEN, qv::BF_RECT);
        }
    }
    // This begins exactly where the page stops. If the page reaches the end of the ruler, the
    // rectangle is empty and neither fill nor frame is drawn.
    qv::TRect pageEnd = mirror(qv::TRect{pageRight, 2, W, bottom - 1});
    if (!pageEnd.IsEmpty()) {
        if (!parentShown)
            FillRect(canvas, pageEnd, m_rulerColorPageEnd);
        // The frame is stretched over the page's edge so that the two frames meet. In a mirrored
        // ruler the page lies to the right of this rectangle, so the right side is the one that
        // moves.
        if (Mirrored())
            pageEnd.Right += 2;
        else
            pageEnd.Left -= 1;
        if (!m_flat)
            qv::DrawEdge(canvas, pageEnd, EDGE_ETCHED, qv::BF_RECT);
    }

    // From here each layer is painted over the one before. Margins come first also because
    // PaintScale reads the margin positions that PaintMargins stores.
    PaintMargins(canvas, false);
    PaintScale(canvas, false, bottom);
    // This must run before the tabs and indents: it refreshes the border and column positions from
    // which GetCellRect works out the caret cell, and the three steps below place their marks in
    // that cell.
    m_tableEditor->Paint(canvas);
    if (m_tabSettings.Options() & toShowDefaultTabs)
        PaintDefaultTabs(canvas, bottom);
    PaintTabs(canvas, bottom);
    PaintIndents(canvas, bottom);
}

// The vertical ruler has no tabs or indent marks and is never mirrored, so coordinates are used as
// they are, and the table editor draws rows instead of columns.
void TCustomRuler::PaintVertical(qv::Canvas& canvas)
{
    const int right = m_width - 1;
    const int H = m_height;
    const bool parentShown = m_parentBackground || m_dragParentBackground;

    const int pageBottom = m_inset + Px(m_pageHeight) + 1;
    qv::TRect page{2, m_inset, right - 1, pageBottom};
    if (page.Top <= 0)
        page.Top = 0;
    FillRect(canvas, page, m_rulerColor);
    page.Top = std::max(page.Top - 1, 0);
    page.Bottom += 1;
    if (!m_flat)
        qv::DrawEdge(canvas, page, qv::EDGE_SUNKEN, qv::BF_RECT);
    qv::TRect pageEnd{2, pageBottom, right - 1, H - 1};
    if (!pageEnd.IsEmpty()) {
        if (!parentShown)
            FillRect(canvas, pageEnd, m_rulerColorPageEnd);
        pageEnd.Top -= 1;
        pageEnd.Bottom += 1;
        if (!m_flat)
            qv::DrawEdge(canvas, pageEnd, EDGE_ETCHED, qv::BF_RECT);
    }

    PaintMargins(canvas, true);
    PaintScale(canvas, true, right);
    m_tableEditor->Paint(canvas);
}

void TCustomRuler::PaintMargins(qv::Canvas& canvas, bool vertical)
{
    const int gripSize = m_marginSettings.GripSize();
    const qv::TColor grip = m_marginSettings.GripColor();
    // A grip in the color of the margin or of the ruler would vanish on one of its two sides, so
    // it is not drawn at all.
    const bool drawGrip = grip != m_marginColor && grip != m_rulerColor;
    for (TMarginType margin : MarginsAlong(vertical)) {
        qv::TRect r = GetMarginRect(margin);
        const bool startSide = margin == mtLeft || margin == mtTop;
        // Along the ruler: lo and hi stand for left and right, or top and bottom.
        int& lo = vertical ? r.Top : r.Left;
        // These are references into r: every change to lo, hi or the across pair below also
        // changes the rectangle that is filled.
        int& hi = vertical ? r.Bottom : r.Right;
        int& acrossLo = vertical ? r.Left : r.Top;
        int& acrossHi = vertical ? r.Right : r.Bottom;
        // Position is the margin's inner edge. During a margin drag the stored value is kept and
        // the rectangle follows it; otherwise the value is refreshed here, even for a margin too
        // narrow to be painted.
        if (m_dragKind != dkMargin)
            m_margins[margin].Position = startSide ? hi : lo;
        // The pixel at Position itself belongs to neither kind of margin. With Position 100, a
        // start margin ends before 100 and an end margin begins at 101.
        if (startSide)
            hi = m_margins[margin].Position;
        else
            lo = m_margins[margin].Position + 1;
        const int extent = vertical ? m_height : m_width;
        lo = std::max(lo, 2);
        hi = std::min(hi, extent - 2);
        // A margin of no width is skipped together with its grip.
        if (lo >= hi || r.IsEmpty())
            continue;
        // A flat ruler has no page frame, so the margin color is spread over the pixels the frame
        // would take.
        if (m_flat) {
            acrossLo -= 2;
            acrossHi += 2;
            if (startSide)
                lo -= 1;
            else
                hi += 1;
        }
        FillRect(canvas, r, m_marginColor);
        if (!drawGrip)
            continue;
        // The grip is GripSize pixels wide and straddles the margin's inner edge.
        if (startSide) {
            // The second line needs the lo just computed, so the order matters. With lo 20, hi 100
            // and a grip of 5, lo becomes 98 and hi becomes min(103, 103) = 103: five pixels
            // centered on 100.
            lo = std::max(lo, hi - gripSize / 2);
            hi = std::min(lo + gripSize, hi + gripSize / 2 + 1);
        } else {
            // The same from the other side, with hi first. For Position 300, lo is 301; a grip of
            // 5 gives hi = 303 and lo = max(298, 298) = 298, again centered on Position.
            hi = std::min(hi, lo + gripSize / 2);
            lo = std::max(hi - gripSize, lo - gripSize / 2 - 1);
        }
        if (!r.IsEmpty())
            FillRect(canvas, r, grip);
    }
}

// Here extent is the size across the ruler, not along it. Places are computed as if the ruler were
// not mirrored and are turned into client pixels just before drawing.
void TCustomRuler::PaintScale(qv::Canvas& canvas, bool vertical, int extent)
{
    // 1. The scale font, turned when it has an orientation.
    qv::TFont font = m_font.Font();
    const int orientation = m_font.Orientation();
    if (orientation != 0) {
        font.Escapement = orientation;
        font.Orientation = orientation;
    }
    canvas.SetFont(font);
    // The orientation is in tenths of a degree, so 900 is a quarter turn.
    const double theta = orientation * M_PI / 1800;
    const double cosT = std::cos(theta);
    const double sinT = std::sin(theta);

    // 2. Tick lengths from the digits' height.
    const int h = canvas.TextHeight("0123456789");
    // Both tick lengths are centered between row 2 and extent. With extent 20 and digits 12 high,
    // long ticks run from 9 to 13 and short ones from 10 to 12, both around 11.
    const int longTop = (extent - h / 3 - 2) / 2 + 2;
    const int longLength = h / 3;
    const int shortTop = (extent - (h / 5 + 2)) / 2 + 2;
    const int shortLength = h / 5;

    // 3. Steps in display units.
    const int z = std::max(1, RoundPixels(100.0 / m_zoom));
    const ScaleSteps steps = StepsOf(m_unitsDisplay);
    const double n = steps.Number * z;
    const double m = steps.Minor * z;
    const double displayPerInch = UnitsPerInch(m_unitsDisplay);

    // 4. The zones around the margin grips where numbers may be left out.
    const int gripHalf = m_marginSettings.GripSize() / 2 + 1;
    std::vector<qv::TRect> gripZones;
    for (TMarginType margin : MarginsAlong(vertical)) {
        const int p = m_margins[margin].Position;
        gripZones.push_back(vertical ? qv::TRect{0, p - gripHalf, m_width, p + gripHalf}
                                     : qv::TRect{p - gripHalf, 0, p + gripHalf, extent});
    }

    // 5. The origin of the numbers.
    int origin = 0;
    // Counting from the page's start begins at 1, so no 0 is printed at the edge; the ticks before
    // 1 are drawn with that first number.
    std::int64_t first = 1;
    if (m_options & roScaleRelativeToMargin) {
        origin = vertical ? m_margins[mtTop].Position - m_inset : RulerToClient(StartMarginPos(), m_inset);
        // Numbers also run back from the margin to the page's start. A margin 2 inches in gives -2
        // as the first count. With steps larger than one unit the loop starts further out, and the
        // clip rectangle hides the excess.
        first = TruncPixels(ZoomedPixelsToUnits(-origin) * displayPerInch / UnitsPerInch(m_unitsProgram));
    }

    // 6. The clip rectangle.
    qv::TRect clip{0, 0, m_width, m_height};
    const bool clipAtPage = (m_options & roClipScaleAtPageSize) != 0;
    int shrinkAlong = 3;
    if (vertical) {
        clip.Top += m_inset;
        if (clipAtPage) {
            clip.Bottom = m_inset + Px(m_pageHeight) + 1;
            shrinkAlong = 1;
        }
        clip = qv::TRect{clip.Left + 3, clip.Top + shrinkAlong, clip.Right - 3, clip.Bottom - shrinkAlong};
    } else {
        clip.Left += m_inset;
        if (clipAtPage) {
            clip.Right = m_inset + Px(m_pageWidth) + 1;
            shrinkAlong = 1;
        }
        clip = RulerRectToClient(clip);
        clip = qv::TRect{clip.Left + shrinkAlong, clip.Top + 3, clip.Right - shrinkAlong, clip.Bottom - 3};
    }
    // Created before the clip is set, because the clip must not outlast this method: the table
    // markers and indent marks painted next reach outside it.
    qv::CanvasStateSaver saver(canvas);
    canvas.SelectClipRect(clip);
    canvas.SetPen(qv::TPen{qv::clBlack});
    canvas.SetBrush(qv::TBrush{qv::clWhite, qv::bsClear});

    auto tick = [&](int at, bool isLong) {
        const int top = isLong ? longTop : shortTop;
        const int length = isLong ? longLength : shortLength;
        if (vertical) {
            canvas.MoveTo(top, at);
            canvas.LineTo(top + length, at);
        } else {
            canvas.MoveTo(at, top);
            canvas.LineTo(at, top + length);
        }
    };
    auto toClient = [&](int logical) { return vertical ? logical : RulerToClient(logical, 0); };

    // 7. Numbers and ticks, until a number's place passes the end of the ruler.
    const int limit = vertical ? m_height : m_width;
    int previous = 0;
    for (std::int64_t i = first;; ++i) {
        // Each place is computed afresh from i rather than by adding steps, so rounding errors do
        // not build up along the ruler.
        const int labelLogical = ZoomPixels(n * m_dpi * double(i) / displayPerInch) + m_inset + origin;
        if (i > first && labelLogical <= previous)
            break; // the pixel range ran out
        previous = labelLogical;
        const int P = toClient(labelLogical);
        // The half mark lies half a step before the number. For inches at 96 dots per inch and 100
        // percent, number 2 is at 192 and its half mark at 144, both before the inset and origin
        // are added.
        const int Q = toClient(ZoomPixels(n * (m_dpi * double(i) - m_dpi / 2) / displayPerInch) + m_inset + origin);
        // Counts before the origin are negative but are printed without a sign.
        const std::string text = std::to_string(std::llabs(std::int64_t(n) * i));
        const int w = canvas.TextWidth(text);
        int x;
        int y;
        if (!vertical) {
            if (orientation == 0) {
                x = P - w / 2;
                y = (extent - h - 2) / 2 + 2;
            } else {
                // Turned text is drawn from a corner, so the corner is moved back by half the
                // width and half the height as they project on each axis. At orientation 900 the
                // cosine is 0 and x becomes P - h / 2.
                x = P - RoundPixels((w * cosT + h * sinT) / 2);
                y = RoundPixels((w * sinT + extent - h * cosT) / 2) + 1;
            }
        } else if (orientation == 900) {
            // At 900 the text runs upward from y, so it starts half its width below P to have its
            // middle there.
            y = P + w / 2;
            x = (m_width - 1 - h - 2) / 2 + 2;
        } else {
            y = P + RoundPixels((w * sinT - h * cosT) / 2);
            x = RoundPixels((m_width - 1 - w * cosT - h * sinT) / 2) + 1;
        }
        const qv::TRect textRect{x, y, x + w, y + h};
        bool suppressed = false;
        // Only the number is dropped near a grip; the ticks below are drawn in any case.
        if (m_options & roSuppressScaleAtMarginGrips)
            for (const qv::TRect& zone : gripZones)
                suppressed = suppressed || Intersects(textRect, zone);
        if (!suppressed)
            canvas.TextRect(clip, x, y, text);
        tick(Q, steps.LongHalf);
        for (int j = 1; j <= steps.Ticks; ++j) {
            const int d = ZoomPixels(j * m * m_dpi / displayPerInch);
            tick(Q + d, false);
            tick(Q - d, false);
        }
        // Tested after drawing, so that the ticks leading up to the first number past the end
        // still appear.
        if (labelLogical > limit)
            break;
    }
}

void TCustomRuler::PaintDefaultTabs(qv::Canvas& canvas, int bottom)
{
    const bool inTable = m_tableEditor->Active();
    int a;
    int b;
    if (inTable) {
        const qv::TRect cell = m_tableEditor->GetCellRect(m_tableEditor->CellIndex());
        a = cell.Left;
        b = cell.Right;
    } else {
        a = RulerToClient(StartMarginPos(), 0);
        b = RulerToClient(EndMarginPos(), 0);
    }
    // Default marks begin after the last custom tab. Taking the final list entry for this relies
    // on the tabs being in order of position.
    int c = m_tabs->Count() > 0 ? a + Px((*m_tabs)[m_tabs->Count() - 1].Position()) : a;
    if (m_tabSettings.Options() & toDontShowDefaultTabsBeforeLeftIndent)
        c = std::max(c, inTable ? m_tableEditor->IndentPosition(itLeft) : a + Px(FirstIndent() + LeftIndent()));

    // A step below one pixel draws nothing, whatever the stored width.
    const double step = UnitsToPixels(DefaultTabWidth());
    // Written as a negated comparison so that a step that is not a number also leaves here.
    if (!(step * m_zoom / 100 >= 1))
        return;
    // Only marks that can show are visited: the first k is taken just before the visible part
    // and the loop stops past it, so a far-away margin costs nothing.
    const qv::TRect cell = inTable ? m_tableEditor->GetCellRect(m_tableEditor->CellIndex()) : qv::TRect{};
    auto client = [&](int e) {
        if (inTable)
            return m_tableEditor->CellToClient(e, 0);
        return RulerToClient(e, 0);
    };
    int visibleLo = -1;
    int visibleHi = m_width;
    if (Mirrored()) {
        // A mark at e is painted at Left + Right - e, so the range of e that can show has to be
        // reflected too. For a cell from 100 to 300 in a ruler 400 wide, e may run from 0 to 401.
        visibleLo = inTable ? cell.Left + cell.Right - m_width : -1;
        visibleHi = inTable ? cell.Left + cell.Right + 1 : m_width;
    }
    const double zoomedStep = step * m_zoom / 100;
    const double from = std::max<double>(c, visibleLo) - a;
    // Starting one step early absorbs rounding, and k is at least 1 because the start edge gets no
    // mark. With a = 50, c = 250 and a step of 48, k starts at 3; the places 194 and 242 are
    // passed over and 290 is the first one drawn.
    std::int64_t k = std::max<std::int64_t>(1, std::int64_t(std::floor(from / zoomedStep)) - 1);
    const int top = m_flat ? bottom : bottom - 2;
    canvas.SetPen(qv::TPen{qv::clBtnShadow});
    int previous = INT_MIN;
    for (;; ++k) {
        const int e = a + ZoomPixels(double(k) * step);
        if (e >= b || e > visibleHi || e <= previous)
            break;
        previous = e;
        if (c < e) {
            const int x = client(e);
            canvas.MoveTo(x, top);
            canvas.LineTo(x, top + 2);
        }
    }
}

void TCustomRuler::PaintTabs(qv::Canvas& canvas, int bottom)
{
    // The ghost is drawn first so that the real tabs cover it.
    if ((m_options & roItemsShowLastPos) && m_ghostTab) {
        canvas.SetPen(qv::TPen{qv::clBtnShadow});
        DrawTabGlyph(canvas, m_ghostTab->Align(), m_ghostTab->Left, m_ghostTab->Top);
    }
    const bool inTable = m_tableEditor->Active();
    const int start = inTable ? m_tableEditor->GetCellRect(m_tableEditor->CellIndex()).Left : RulerToClient(StartMarginPos(), 0);
    for (int i = 0; i < m_tabs->Count(); ++i) {
        TTab& tab = (*m_tabs)[i];
        const TTabAlign align = EffectiveTabAlign(tab.Align());
        canvas.SetPen(qv::TPen{tab.Deleting ? qv::clBtnFace : tab.Color()});
        // The dragged tab keeps its current Left; working it out from the stored position would
        // throw it back to where the drag began.
        if (!(m_dragKind == dkTab && m_dragIndex == i)) {
            const int anchor = TabAnchorOffset(align);
            const int logical = start + Px(tab.Position());
            tab.Left = inTable ? m_tableEditor->CellToClient(logical, anchor) : RulerToClient(logical, anchor);
        }
        tab.Top = bottom - 8;
        DrawTabGlyph(canvas, align, tab.Left, tab.Top);
    }
}

void TCustomRuler::PaintIndents(qv::Canvas& canvas, int bottom)
{
    const bool levelButtons = m_listEditor->Active() && (m_listEditor->Options() & leoLevelAdjustable);
    const bool type1 = m_listEditor->LevelGraphic() == lgType1;
    // The buttons sit 8 pixels to either side of the itBoth mark. The shapes' box is 9 pixels
    // wide, so neighbors share their outline column.
    auto drawButtons = [&](int x, bool ghost) {
        DrawGlyph(canvas, type1 ? 4 : 5, x - 8, bottom, ghost);
        DrawGlyph(canvas, type1 ? 6 : 7, x + 8, bottom, ghost);
    };
    if (m_options & roItemsShowLastPos) {
        for (int i = itRight; i >= itBoth; --i) {
            const TRulerIndentRecord& ghost = m_ghosts[size_t(i)];
            if (ghost.Graphic == 0)
                continue;
            DrawGlyph(canvas, ghost.Graphic, ghost.Left, ghost.Top, true);
            if (i == itBoth && levelButtons)
                drawButtons(ghost.Left, true);
        }
    }
    const bool inTable = m_tableEditor->Active();
    const int s = RulerToClient(StartMarginPos(), 0);
    const int e = RulerToClient(EndMarginPos(), 0);
    const TIndentOptions options = m_indentSettings.Options();
    for (TIndentType indent : {itRight, itLeft, itFirst, itBoth}) {
        TRulerIndentRecord& mark = m_indents[indent];
        mark.Top = indent == itFirst ? 0 : indent == itBoth ? bottom : bottom - 7;
        // While any indent is dragged, none of the marks has its Left recomputed.
        if (m_dragKind != dkIndent) {
            if (inTable) {
                // The 4 puts the glyph's tip, in its column 4, on the indent: a place of 100 gives
                // Left = 96. Code that reads Left back adds the 4 again.
                mark.Left = m_tableEditor->CellToClient(m_tableEditor->IndentPosition(indent), 4);
            } else {
                switch (indent) {
                // The left indent counts from the first-line indent, not from the margin: 10 and
                // 20 put both of these marks at 30.
                case itBoth:
                case itLeft: mark.Left = RulerToClient(s + Px(FirstIndent() + LeftIndent()), 4); break;
                case itFirst: mark.Left = RulerToClient(s + Px(FirstIndent()), 4); break;
                case itRight: mark.Left = RulerToClient(e - Px(RightIndent()), 4); break;
                }
            }
        }
        // The names cross here: itLeft is shown by the hanging option and itBoth by the left
        // option. Positions are updated even for hidden marks, as the table editor reads them.
        const TIndentOptions shown = indent == itRight ? ioShowRightIndent
            : indent == itLeft                         ? ioShowHangingIndent
            : indent == itFirst                        ? ioShowFirstIndent
                                                       : ioShowLeftIndent;
        if (options & shown)
            DrawGlyph(canvas, mark.Graphic, mark.Left, mark.Top, false);
        if (indent == itBoth && levelButtons)
            drawButtons(mark.Left, false);
    }
}

void TCustomRuler::DrawGlyph(qv::Canvas& canvas, int code, int x, int y, bool ghost) const
{
    struct Shape {
        std::vector<qv::TPoint> Polygon;
        std::vector<qv::TPoint> Highlight;
        std::vector<qv::TPoint> Shadow; // continues from the highlight's end
    };
    static const Shape hanging{{{4, 0}, {8, 4}, {8, 7}, {0, 7}, {0, 4}}, {{4, 1}, {1, 4}, {1, 6}}, {{7, 6}, {7, 4}, {3, 0}}};
    static const Shape firstLine{{{0, 0}, {8, 0}, {8, 3}, {4, 7}, {0, 3}}, {{4, 6}, {1, 3}, {1, 1}, {7, 1}}, {{7, 3}, {3, 7}}};
    static const Shape box{{{0, 0}, {8, 0}, {8, 6}, {0, 6}}, {{1, 4}, {1, 1}, {7, 1}}, {{7, 5}, {0, 5}}};
    static const Shape decrease{{{8, 0}, {5, 0}, {2, 3}, {5, 6}, {8, 6}}, {{3, 3}, {5, 1}, {7, 1}}, {{7, 5}, {5, 5}, {2, 2}}};
    static const Shape increase{{{0, 0}, {3, 0}, {6, 3}, {3, 6}, {0, 6}}, {{1, 4}, {1, 1}, {3, 1}}, {{5, 3}, {3, 5}, {0, 5}}};
    const Shape* shape = nullptr;
    switch (code) {
    case 1: shape = &hanging; break;
    case 2: shape = &firstLine; break;
    case 3:
    case 5:
    case 7: shape = &box; break;
    case 4: shape = &decrease; break;
    case 6: shape = &increase; break;
    // Code 0 and unknown codes draw nothing.
    default: return;
    }
    std::vector<qv::TPoint> polygon;
    for (const qv::TPoint& p : shape->Polygon)
        polygon.push_back(qv::TPoint{x + p.X, y + p.Y});
    canvas.SetPen(qv::TPen{ghost ? qv::clBtnShadow : qv::clBlack});
    canvas.SetBrush(qv::TBrush{qv::clBtnFace});
    canvas.Polygon(polygon);
    // A ghost is just a filled gray outline, without highlight, shadow or arrow.
    if (ghost)
        return;
    canvas.SetPen(qv::TPen{qv::clWhite});
    Lines(canvas, x, y, shape->Highlight);
    if (m_indentSettings.Options() & ioExtraShadow) {
        canvas.SetPen(qv::TPen{qv::clBtnShadow});
        LinesOn(canvas, x, y, shape->Shadow);
    }
    if (code == 5 || code == 7) {
        // The arrow: a stroke, the bar of a minus or plus, and the arrow head.
        canvas.SetPen(qv::TPen{qv::clBlack});
        if (code == 5) {
            Lines(canvas, x, y, {{6, 3}, {1, 3}});
            Lines(canvas, x, y, {{4, 1}, {4, 6}});
            Lines(canvas, x, y, {{3, 2}, {3, 5}});
        } else {
            Lines(canvas, x, y, {{2, 3}, {7, 3}});
            Lines(canvas, x, y, {{4, 1}, {4, 6}});
            Lines(canvas, x, y, {{5, 2}, {5, 5}});
        }
    }
}

void TCustomRuler::DrawTabGlyph(qv::Canvas& canvas, TTabAlign align, int x, int y) const
{
    if (Mirrored())
        --x;
    switch (align) {
    case taLeftAlign:
        // Two nested strokes make a line two pixels thick. As the end pixel is left out, going to
        // column 6 paints up to column 5; the right-aligned glyph goes to -1 to reach column 0.
        Lines(canvas, x, y, {{0, 0}, {0, 5}, {6, 5}});
        Lines(canvas, x, y, {{1, 0}, {1, 4}, {6, 4}});
        break;
    case taRightAlign:
        Lines(canvas, x, y, {{5, 0}, {5, 5}, {-1, 5}});
        Lines(canvas, x, y, {{4, 0}, {4, 4}, {-1, 4}});
        break;
    case taCenterAlign:
    case taDecimalAlign:
        Lines(canvas, x, y, {{0, 5}, {8, 5}});
        Lines(canvas, x, y, {{0, 4}, {8, 4}});
        Lines(canvas, x, y, {{3, 0}, {3, 4}});
        Lines(canvas, x, y, {{4, 0}, {4, 4}});
        // A decimal tab is the centered glyph plus a dot of two by two pixels beside the stem.
        if (align == taDecimalAlign) {
            Lines(canvas, x, y, {{6, 1}, {8, 1}});
            Lines(canvas, x, y, {{6, 2}, {8, 2}});
        }
        break;
    case taWordBarAlign:
        Lines(canvas, x, y, {{3, 0}, {3, 6}});
        Lines(canvas, x, y, {{4, 0}, {4, 6}});
        break;
    }
}
