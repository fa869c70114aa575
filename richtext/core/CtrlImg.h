// Images of embedded controls, drawn without the screen, for printing.
#pragma once

#include "platform/Bitmap.h"

#include <memory>

class TRVControl;
namespace qv {
class Canvas;
}

// A new bitmap of the control's size with the control drawn at (0, 0); the caller owns it.
// A control without a window of its own leaves the bitmap blank (white).
std::unique_ptr<qv::Bitmap> GetControlImage(const TRVControl& control);
// Draws the control's image at (x, y); nothing for a control that is not windowed.
void DrawControlImage(const TRVControl& control, qv::Canvas& canvas, int x, int y);
