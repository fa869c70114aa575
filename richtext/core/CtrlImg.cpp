// Images of embedded controls for printing: each control paints its own image through the
// widget layer's implementation of TRVControl.
#include "richtext/core/CtrlImg.h"

#include "richtext/core/RVItem.h"

#include <algorithm>

std::unique_ptr<qv::Bitmap> GetControlImage(const TRVControl& control)
{
    auto bitmap = std::make_unique<qv::Bitmap>(std::max(control.Width(), 0), std::max(control.Height(), 0));
    bitmap->Fill(qv::clWhite);
    if (!bitmap->Empty())
        DrawControlImage(control, bitmap->GetCanvas(), 0, 0);
    return bitmap;
}

void DrawControlImage(const TRVControl& control, qv::Canvas& canvas, int x, int y)
{
    if (!control.IsWindowed())
        return;
    control.PaintTo(canvas, x, y);
}
