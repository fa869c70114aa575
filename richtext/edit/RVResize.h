// The eight handles on the one picture or control selected in an editor, and the dotted
// rectangle a dragged handle pulls, within a minimum size, proportionally at the corners or with
// Shift, symmetrically around the centre with Ctrl.
#pragma once

#include "platform/Graphics.h"

#include <cstdint>

class TRVDrawLineInfo;
class TCustomRVItemInfo;
namespace qv {
class Canvas;
}

// The resizer of one item's drawing piece. Refers to the piece and the item; owns nothing.
class TRVItemResizer {
public:
    TRVItemResizer(TRVDrawLineInfo& piece, int pieceIndex, TCustomRVItemInfo& item, int itemNo);

    // The item's size: the piece's at creation, the dragged one after a completed drag.
    int Width;
    int Height;
    TRVDrawLineInfo* Piece;
    int PieceIndex;
    int ItemNo;
    bool Dragging = false;
    // The last drag was cancelled: the next button release is swallowed.
    bool Cancelled = false;
    std::uint8_t Handle = 0;
    int PressOffsetX = 0;
    int PressOffsetY = 0;
    // The new bounds relative to the piece.
    qv::TRect DragRect{};
    TCustomRVItemInfo* Item;
    // 0: handles inside the item; 1: outside (embedded controls).
    std::uint8_t HandlePlacement = 0;

    void DrawHandles(qv::Canvas& canvas, int hOffs, int vOffs) const;
    // The first handle whose point lies within 3 pixels of the client point; false when none.
    bool HandleAt(int x, int y, int vOffs, int hOffs, int& handle) const;
    static qv::TCursor GetHandleCursor(int handle);
    // Starts dragging the handle under the client point; false when there is none.
    bool BeginDrag(int x, int y, int vOffs, int hOffs);
    // shift holds qv::ssShift and qv::ssCtrl bits.
    void DragTo(int shift, int x, int y, int vOffs, int hOffs);
    void DrawDragRect(qv::Canvas& canvas, int hOffs, int vOffs) const;
    void EndDrag();
    void CancelDrag();

    // A handle's undisplaced point relative to the piece, and its displaced drawing point.
    qv::TPoint HandlePoint(int handle) const;
    qv::TPoint DisplacedHandlePoint(int handle) const;
};
