// The background picture and its placement style.
#include "richtext/layout/RVBack.h"

#include "richtext/core/RVItem.h"

TRVBackground::TRVBackground(bool withImage)
{
    if (withImage)
        Image = std::make_unique<TRVBitmapGraphic>();
}

TRVBackground::~TRVBackground() = default;

void TRVBackground::AssignImage(const TRVGraphic* picture)
{
    if (picture == Image.get())
        return;
    PaletteImage.reset();
    Image = picture ? picture->Clone() : nullptr;
}

void TRVBackground::AssignImage(std::unique_ptr<TRVGraphic> picture)
{
    if (picture.get() == Image.get()) {
        static_cast<void>(picture.release());
        return;
    }
    PaletteImage.reset();
    Image = std::move(picture);
}

void TRVBackground::FreeImage()
{
    Image.reset();
    PaletteImage.reset();
}

bool TRVBackground::IsEmpty() const { return Style == bsNoBitmap && (!Image || Image->Empty()); }

bool TRVBackground::IsVisible() const { return Style != bsNoBitmap && Image && !Image->Empty(); }

bool TRVBackground::ScrollNeedsFullRedraw() const
{
    return Image && !Image->Empty() && Style != bsNoBitmap && Style != bsTiledAndScrolled;
}

TRVItemBackgroundStyle TRVBackground::GetItemBackStyle() const
{
    switch (Style) {
    case bsNoBitmap: return rvbsColor;
    case bsStretched: return rvbsStretched;
    case bsTiled:
    case bsTiledAndScrolled: return rvbsTiled;
    default: return rvbsCentered;
    }
}

void TRVBackground::SetItemBackStyle(TRVItemBackgroundStyle value)
{
    switch (value) {
    case rvbsColor: Style = bsNoBitmap; break;
    case rvbsStretched: Style = bsStretched; break;
    case rvbsCentered: Style = bsCentered; break;
    default: Style = bsTiled; break;
    }
}
