// The background of a viewer or a table cell: an optional picture with a placement style over a
// colour, drawn on screen for the visible part at the scroll position or scaled for a printer.
#pragma once

#include "platform/Graphics.h"
#include "richtext/core/RVItem.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>


enum TBackgroundStyle : std::uint8_t {
    bsNoBitmap, bsStretched, bsTiled, bsTiledAndScrolled, bsCentered, bsTopLeft, bsTopRight, bsBottomLeft,
    bsBottomRight
};

// The three-value background style of table cells and the writers.
enum TRVItemBackgroundStyle { rvbsColor, rvbsStretched, rvbsTiled, rvbsCentered };

// A logical colour palette: a version and its entries (flags 0).
struct TRVLogPalette {
    std::uint16_t Version = 0x300;
    std::vector<qv::TColor> Entries;
};

// Whether a picture may leave parts of what lies beneath it visible: icons, metafiles, pictures
// with an alpha channel and bitmaps with a transparent colour; JPEG pictures never do.
bool GraphicMayBeTransparent(const TRVGraphic& graphic);

// A background picture and its placement. Owns its picture, the palette-adjusted copy and the
// tile it draws tiled styles with.
class TRVBackground {
public:
    // With withImage, an empty bitmap becomes the picture.
    explicit TRVBackground(bool withImage = false);
    ~TRVBackground();
    TRVBackground(const TRVBackground&) = delete;
    TRVBackground& operator=(const TRVBackground&) = delete;

    std::unique_ptr<TRVGraphic> Image;
    std::unique_ptr<TRVGraphic> PaletteImage;
    // A value read from a file may lie beyond bsBottomRight; it draws as bsNoBitmap.
    TBackgroundStyle Style = bsNoBitmap;

    TRVGraphic* GetImage() const { return Image.get(); }
    // Takes a copy of the picture, or the picture itself; nothing when it already is the
    // picture; nullptr frees the picture. The palette copy is dropped.
    void AssignImage(const TRVGraphic* picture);
    void AssignImage(std::unique_ptr<TRVGraphic> picture);
    void FreeImage();
    // Drops the palette copy; with a palette and a non-empty picture, rvpaAssignPalette maps the
    // picture itself to the palette's colours, rvpaCreateCopies and rvpaCreateCopiesEx a copy
    // (a bitmap for a JPEG picture with rvpaCreateCopiesEx).
    void UpdatePaletteInfo(TRVPaletteAction action, const TRVLogPalette* palette);
    // No placement and no non-empty picture.
    bool IsEmpty() const;
    // A placement and a non-empty picture.
    bool IsVisible() const;
    // The picture stays in place while the text scrolls.
    bool ScrollNeedsFullRedraw() const;
    // The colour shows somewhere: the picture may be transparent or does not cover the area.
    bool NeedsColorFill() const;
    TRVItemBackgroundStyle GetItemBackStyle() const;
    void SetItemBackStyle(TRVItemBackgroundStyle value);

    // Paints the part rect of an area areaWidth x areaHeight: rect is where the canvas shows the
    // part, offsetX/Y move it into area coordinates, scrollX/Y are the document's scroll position
    // (tiles of bsTiledAndScrolled move with it). With clipToRect the drawing is clipped to rect
    // and the canvas origin moved to its top-left; otherwise the canvas origin must be rect's
    // top-left already. The colour (clNone: none) fills what the picture leaves uncovered.
    void Draw(qv::Canvas& canvas, const qv::TRect& rect, std::int64_t scrollX, std::int64_t scrollY, int offsetX,
        int offsetY, int areaWidth, int areaHeight, qv::TColor color, bool clipToRect, bool printing) const;
    // Paints the part rect of the area fullRect on a printer canvas, the picture's size converted
    // to device pixels through sad; stretchDraw is handed to DrawGraphicScaled. drawBeneath, when
    // given, fills a bitmap with what lies beneath a page rectangle, so that a picture that may be
    // transparent over no colour is composed on it.
    void Print(qv::Canvas& canvas, const qv::TRect& rect, const qv::TRect& fullRect, const TRVScreenAndDevice& sad,
        qv::TColor color, bool stretchDraw,
        const std::function<void(qv::Bitmap& bitmap, const qv::TRect& pageRect)>& drawBeneath = {}) const;

private:
    const TRVGraphic* Shown() const;
    // A bitmap of whole copies of the picture at least 64 x 64 pixels, made once per picture.
    const qv::Bitmap& Tile(const TRVGraphic& picture) const;
    void ForgetTile() const;

    mutable std::unique_ptr<qv::Bitmap> m_tile;
    mutable const TRVGraphic* m_tileSource = nullptr;
    mutable int m_tileWidth = 0;
    mutable int m_tileHeight = 0;
};
