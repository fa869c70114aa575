// The background of a viewer or a table cell: an optional picture with a placement style over a
// colour (the data part; drawing comes with the viewer).
#pragma once

#include "richtext/core/Forward.h"

#include <cstdint>
#include <memory>

class TRVGraphic;

enum TBackgroundStyle : std::uint8_t {
    bsNoBitmap, bsStretched, bsTiled, bsTiledAndScrolled, bsCentered, bsTopLeft, bsTopRight, bsBottomLeft,
    bsBottomRight
};

// The three-value background style of table cells and the writers.
enum TRVItemBackgroundStyle { rvbsColor, rvbsStretched, rvbsTiled, rvbsCentered };

// A background picture and its placement. Owns its picture and the palette-adjusted copy.
class TRVBackground {
public:
    // With withImage, an empty bitmap becomes the picture.
    explicit TRVBackground(bool withImage = false);
    ~TRVBackground();
    TRVBackground(const TRVBackground&) = delete;
    TRVBackground& operator=(const TRVBackground&) = delete;

    std::unique_ptr<TRVGraphic> Image;
    std::unique_ptr<TRVGraphic> PaletteImage;
    TBackgroundStyle Style = bsNoBitmap;

    TRVGraphic* GetImage() const { return Image.get(); }
    // Takes a copy of the picture, or the picture itself; nothing when it already is the
    // picture; nullptr frees the picture. The palette copy is dropped.
    void AssignImage(const TRVGraphic* picture);
    void AssignImage(std::unique_ptr<TRVGraphic> picture);
    void FreeImage();
    // No placement and no non-empty picture.
    bool IsEmpty() const;
    // A placement and a non-empty picture.
    bool IsVisible() const;
    // The picture stays in place while the text scrolls.
    bool ScrollNeedsFullRedraw() const;
    TRVItemBackgroundStyle GetItemBackStyle() const;
    void SetItemBackStyle(TRVItemBackgroundStyle value);
};
