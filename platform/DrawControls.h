// Edges, frame-control buttons and formatted text drawn on a canvas the way the system draws
// its classic controls.
#pragma once

#include "platform/Canvas.h"

#include <string_view>

namespace qv {

// Edge kinds (DrawEdge): an outer and an inner ring, raised or sunken.
constexpr unsigned BDR_RAISEDOUTER = 0x1;
constexpr unsigned BDR_SUNKENOUTER = 0x2;
constexpr unsigned BDR_RAISEDINNER = 0x4;
constexpr unsigned BDR_SUNKENINNER = 0x8;
constexpr unsigned EDGE_RAISED = BDR_RAISEDOUTER | BDR_RAISEDINNER;
constexpr unsigned EDGE_SUNKEN = BDR_SUNKENOUTER | BDR_SUNKENINNER;
// Sides drawn and whether the rectangle shrinks by the edge.
constexpr unsigned BF_LEFT = 0x1;
constexpr unsigned BF_TOP = 0x2;
constexpr unsigned BF_RIGHT = 0x4;
constexpr unsigned BF_BOTTOM = 0x8;
constexpr unsigned BF_RECT = BF_LEFT | BF_TOP | BF_RIGHT | BF_BOTTOM;
constexpr unsigned BF_ADJUST = 0x2000;

// Draws the rings of `edge` on the sides of `flags` inside the rectangle, in the classic 3D
// colours (outer ring: shadow over highlight when sunken, light over dark shadow when raised;
// inner ring: dark shadow over light when sunken, highlight over shadow when raised). With
// BF_ADJUST the rectangle shrinks by the rings drawn. The canvas state is kept.
void DrawEdge(Canvas& canvas, TRect& rect, unsigned edge, unsigned flags);

// Text formats (DrawText).
constexpr unsigned DT_LEFT = 0x0;
constexpr unsigned DT_TOP = 0x0;
constexpr unsigned DT_CENTER = 0x1;
constexpr unsigned DT_RIGHT = 0x2;
constexpr unsigned DT_VCENTER = 0x4;
constexpr unsigned DT_BOTTOM = 0x8;
constexpr unsigned DT_WORDBREAK = 0x10;
constexpr unsigned DT_SINGLELINE = 0x20;
constexpr unsigned DT_CALCRECT = 0x400;
constexpr unsigned DT_NOPREFIX = 0x800;
constexpr unsigned DT_RTLREADING = 0x20000;

// Draws UTF-16 text in the canvas font inside `rect` and returns the height of the text. Lines
// break at line feeds (not with DT_SINGLELINE) and, with DT_WORDBREAK, at blanks before a word
// that would pass the right edge; a word wider than the rectangle keeps its own line. Each
// line is aligned left, centred or right; with DT_SINGLELINE the line is also placed at the
// top, centre or bottom. Unless DT_NOPREFIX, "&" underlines the next character and "&&" is one
// "&". With DT_CALCRECT nothing is drawn: the rectangle's bottom (and, for a single line, its
// right) is set to what the text needs. The text background follows the canvas (a clear brush
// draws none); the canvas state is kept.
int DrawText(Canvas& canvas, std::u16string_view text, TRect& rect, unsigned format);

// The classic buttons that controls draw in their frame.
enum class FrameButton { ComboDown, ScrollUp, ScrollDown };

// A button face with a raised edge (a flat shadow frame when pushed, the glyph then one pixel
// further right and down) and its arrow in the button-text colour, or embossed in the shadow and
// highlight colours when inactive.
void DrawFrameButton(Canvas& canvas, const TRect& rect, FrameButton kind, bool pushed, bool inactive);

}
