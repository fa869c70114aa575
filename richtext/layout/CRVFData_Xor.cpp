// XOR drawing: the guide a table draws over the document while a border is dragged, erased by
// drawing it again at the same place.
#include "richtext/layout/CRVFData.h"

void TCustomRVFormattedData::XorDrawing()
{
    if (!XorDrawingProc)
        return;
    const qv::TRect drawn = XorDrawingProc(XorDrawingObject, *this, 0, XorDrawingX, XorDrawingY);
    XorDrawingShown = !XorDrawingShown;
    if (!drawn.IsEmpty())
        CanvasDrawn(drawn);
}

void TCustomRVFormattedData::MoveXorDrawing(int x, int y)
{
    XorDrawingX = x;
    XorDrawingY = y;
    XorDrawing();
}

void TCustomRVFormattedData::AssignXorDrawing(TRVXorDrawingProc proc, void* object)
{
    ClearXorDrawing();
    XorDrawingProc = proc;
    XorDrawingObject = object;
}

void TCustomRVFormattedData::UnassignXorDrawing(TRVXorDrawingProc proc, void*)
{
    if (XorDrawingProc != proc)
        return;
    if (XorDrawingShown && !IsControlDestroying())
        XorDrawing();
    XorDrawingShown = false;
    XorDrawingProc = nullptr;
    XorDrawingObject = nullptr;
}

bool TCustomRVFormattedData::UsesXorDrawing(TRVXorDrawingProc proc, void*) const { return XorDrawingProc == proc; }

bool TCustomRVFormattedData::ClearXorDrawing()
{
    if (!XorDrawingShown)
        return false;
    XorDrawing();
    return true;
}
