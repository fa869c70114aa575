// The item resizer: handle geometry, hit testing, drawing and the drag rectangle.
#include "richtext/edit/RVResize.h"

#include "platform/Canvas.h"
#include "platform/InputState.h"
#include "richtext/core/DLines.h"
#include "richtext/core/RVFuncs.h"
#include "richtext/core/RVItem.h"

#include <cstdlib>

namespace {

// Computes where the eight handles of an item sit, paints them, finds the one under the pointer
// and turns pointer moves into new bounds. Painting and hit testing share one displaced point per
// handle, while dragging works from the undisplaced point on the item's edge. BeginDrag records
// the handle and press offset, DragTo rebuilds DragRect from them on each move, and EndDrag turns
// that rectangle into a size or CancelDrag drops it. Client coordinates become piece coordinates
// by adding the scroll offset and subtracting the piece's origin.
constexpr int HandleReach = 3;

// Which sides each handle moves: left, top, right, bottom.
struct HandleSides {
    bool Left, Top, Right, Bottom;
};
// Indexed by handle number, in the order HandlePoint uses: corners 0 to 3 clockwise from the top
// left, then sides 4 to 7 clockwise from the top.
constexpr HandleSides Sides[8] = {
    {true, true, false, false},
    {false, true, true, false},
    {false, false, true, true},
    {true, false, false, true},
    {false, true, false, false},
    {false, false, true, false},
    {false, false, false, true},
    {true, false, false, false},
};

} // namespace

// Width and Height are copies; the geometry below reads the piece itself, so the piece must
// outlive the resizer.
TRVItemResizer::TRVItemResizer(TRVDrawLineInfo& piece, int pieceIndex, TCustomRVItemInfo& item, int itemNo)
    : Width(piece.Width)
    , Height(piece.Height)
    , Piece(&piece)
    , PieceIndex(pieceIndex)
    , ItemNo(itemNo)
    , Item(&item)
{
}

qv::TPoint TRVItemResizer::HandlePoint(int handle) const
{
    const int w = Piece->Width, h = Piece->Height;
    switch (handle) {
    case 0: return {0, 0};
    case 1: return {w, 0};
    case 2: return {w, h};
    case 3: return {0, h};
    case 4: return {w / 2, 0};
    case 5: return {w, h / 2};
    case 6: return {w / 2, h};
    default: return {0, h / 2};
    }
}

qv::TPoint TRVItemResizer::DisplacedHandlePoint(int handle) const
{
    int d = 0;
    // A negative d pushes handles outwards. Pieces under 12 pixels either way get this whatever
    // the placement, which keeps opposite handles apart. At width 100, handle 1 has X 97 inside
    // and 103 outside.
    if (HandlePlacement == 1 || Piece->Width < 12 || Piece->Height < 12)
        d = -HandleReach;
    else if (HandlePlacement == 0)
        d = HandleReach;
    qv::TPoint p = HandlePoint(handle);
    switch (handle) {
    case 0: case 3: case 7: p.X += d; break;
    case 1: case 2: case 5: p.X -= d; break;
    default: break;
    }
    switch (handle) {
    case 0: case 1: case 4: p.Y += d; break;
    case 2: case 3: case 6: p.Y -= d; break;
    default: break;
    }
    return p;
}

void TRVItemResizer::DrawHandles(qv::Canvas& canvas, int hOffs, int vOffs) const
{
    canvas.SetPen(qv::TPen{qv::clBlack, qv::psSolid, 1, qv::pmCopy});
    canvas.Brush().Style = qv::bsClear;
    for (int handle = 0; handle < 8; ++handle) {
        const qv::TPoint p = DisplacedHandlePoint(handle);
        const int x = Piece->Left + p.X - hOffs;
        const int y = Piece->Top + p.Y - vOffs;
        canvas.Pen().Mode = qv::pmCopy;
        canvas.Rectangle(x - 3, y - 3, x + 3, y + 3);
        // Inverting the inner outlines contrasts them with what lies beneath, inside the plain
        // black border.
        canvas.Pen().Mode = qv::pmNot;
        canvas.Rectangle(x - 2, y - 2, x + 2, y + 2);
        canvas.Rectangle(x - 1, y - 1, x + 1, y + 1);
    }
    canvas.Pen().Mode = qv::pmCopy;
}

// Takes vOffs before hOffs, the reverse of the drawing methods. Where handles overlap on a small
// piece, the lower number wins, so corners beat sides.
bool TRVItemResizer::HandleAt(int x, int y, int vOffs, int hOffs, int& handle) const
{
    for (int h = 0; h < 8; ++h) {
        const qv::TPoint p = DisplacedHandlePoint(h);
        const int px = Piece->Left + p.X - hOffs;
        const int py = Piece->Top + p.Y - vOffs;
        if (std::abs(px - x) <= HandleReach && std::abs(py - y) <= HandleReach) {
            handle = h;
            return true;
        }
    }
    return false;
}

qv::TCursor TRVItemResizer::GetHandleCursor(int handle)
{
    switch (handle) {
    case 0: case 2: return qv::crSizeNWSE;
    case 1: case 3: return qv::crSizeNESW;
    case 4: case 6: return qv::crSizeNS;
    default: return qv::crSizeWE;
    }
}

bool TRVItemResizer::BeginDrag(int x, int y, int vOffs, int hOffs)
{
    int handle = 0;
    if (!HandleAt(x, y, vOffs, hOffs, handle))
        return false;
    Dragging = true;
    Handle = static_cast<std::uint8_t>(handle);
    const qv::TPoint p = HandlePoint(handle);
    // Measured from the edge point, so the handle's displacement is absorbed and the edge doesn't
    // jump to the pointer. With Left 10, width 100 and no scrolling, pressing handle 5 at x 108
    // stores -2; moving to 128 then gives a right edge of 120.
    PressOffsetX = x + hOffs - Piece->Left - p.X;
    PressOffsetY = y + vOffs - Piece->Top - p.Y;
    DragRect = qv::TRect{0, 0, Piece->Width, Piece->Height};
    Cancelled = false;
    return true;
}

void TRVItemResizer::DragTo(int shift, int x, int y, int vOffs, int hOffs)
{
    const int w = Piece->Width, h = Piece->Height;
    // Starting again from the piece's bounds keeps successive moves from accumulating.
    DragRect = qv::TRect{0, 0, w, h};
    const int px = x + hOffs - PressOffsetX - Piece->Left;
    const int py = y + vOffs - PressOffsetY - Piece->Top;
    const HandleSides moved = Sides[Handle & 7];
    if (moved.Left)
        DragRect.Left = px;
    if (moved.Right)
        DragRect.Right = px;
    if (moved.Top)
        DragRect.Top = py;
    if (moved.Bottom)
        DragRect.Bottom = py;
    // The minimum size.
    if (DragRect.Left >= DragRect.Right - 1) {
        if (moved.Left)
            DragRect.Left = DragRect.Right - 2;
        if (moved.Right)
            DragRect.Right = DragRect.Left + 2;
    }
    if (DragRect.Top >= DragRect.Bottom - 1) {
        if (moved.Top)
            DragRect.Top = DragRect.Bottom - 2;
        if (moved.Bottom)
            DragRect.Bottom = DragRect.Top + 2;
    }
    const bool ctrl = shift & qv::ssCtrl;
    // Symmetric around the centre.
    if (ctrl) {
        // Mirrors the dragged edge: at width 100, a right edge at 120 puts the left at -20.
        if (moved.Left)
            DragRect.Right = w - DragRect.Left;
        if (moved.Top)
            DragRect.Bottom = h - DragRect.Top;
        if (moved.Right)
            DragRect.Left = w - DragRect.Right;
        if (moved.Bottom)
            DragRect.Top = h - DragRect.Bottom;
    }
    // Proportional at the corners, and at the sides with Shift.
    if (!(shift & qv::ssShift) && Handle > 3)
        return;
    int c = w, r = h;
    if (auto* rect = dynamic_cast<const TRVRectItemInfo*>(Item)) {
        c -= 2 * rect->Spacing;
        r -= 2 * rect->Spacing;
    }
    // Avoids dividing by zero or a negative size when spacing uses up the item; DragRect keeps its
    // unproportioned bounds.
    if (c < 1 || r < 1)
        return;
    const double sx = static_cast<double>(DragRect.Right - DragRect.Left) / c;
    const double sy = static_cast<double>(DragRect.Bottom - DragRect.Top) / r;
    // The larger scale wins and the other dimension follows. A 100 by 50 item without spacing,
    // pulled to 150 by 60, has scales 1.5 and 1.2, so its height becomes 75.
    if (sx > sy) {
        const int n = RVRound(sx * r);
        int t = n + DragRect.Top - DragRect.Bottom;
        if (ctrl) {
            // Half the growth goes to each edge; integer division drops an odd pixel, so 15 adds
            // 14.
            t /= 2;
            DragRect.Top -= t;
            DragRect.Bottom += t;
        } else if (moved.Top) {
            DragRect.Top -= t;
        } else {
            DragRect.Bottom = DragRect.Top + n;
        }
    } else {
        const int n = RVRound(c * sy);
        int t = n + DragRect.Left - DragRect.Right;
        if (ctrl) {
            t /= 2;
            DragRect.Left -= t;
            DragRect.Right += t;
        } else if (moved.Left) {
            DragRect.Left -= t;
        } else {
            DragRect.Right = DragRect.Left + n;
        }
    }
}

void TRVItemResizer::DrawDragRect(qv::Canvas& canvas, int hOffs, int vOffs) const
{
    // With an inverting pen, a second call with the same rectangle and offsets erases the outline,
    // so erase before DragTo changes DragRect.
    canvas.SetPen(qv::TPen{qv::clBlack, qv::psDot, 1, qv::pmNot});
    canvas.Brush().Style = qv::bsClear;
    const int left = Piece->Left - hOffs;
    const int top = Piece->Top - vOffs;
    canvas.Rectangle(left + DragRect.Left, top + DragRect.Top, left + DragRect.Right, top + DragRect.Bottom);
    canvas.Pen().Mode = qv::pmCopy;
}

// Stores only the size; the piece isn't changed. Needs an earlier BeginDrag, since the initial
// empty DragRect would set both sizes to 0.
void TRVItemResizer::EndDrag()
{
    if (!Cancelled) {
        Width = DragRect.Right - DragRect.Left;
        Height = DragRect.Bottom - DragRect.Top;
    }
    Dragging = false;
    Cancelled = false;
}

void TRVItemResizer::CancelDrag()
{
    Dragging = false;
    // Stays set until the next EndDrag, which then keeps the old size, or the next BeginDrag.
    Cancelled = true;
}
