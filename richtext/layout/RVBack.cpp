// The background picture: placement styles, drawing on screen and on a printer, palette copies.
#include "richtext/layout/RVBack.h"

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "richtext/core/RVFuncs.h"

#include <algorithm>
#include <optional>

namespace {

// The largest n with n * d <= v, for any sign of v (d > 0).
std::int64_t FloorDiv(std::int64_t v, std::int64_t d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

// The pixels of a picture: a bitmap as it is (with its transparent colour), a PNG picture or an
// icon with its alpha channel, anything else drawn on white.
qv::Bitmap PixelsOf(const TRVGraphic& graphic)
{
    if (auto* bitmap = dynamic_cast<const TRVBitmapGraphic*>(&graphic))
        return bitmap->Picture;
    if (auto* png = dynamic_cast<const TRVPngGraphic*>(&graphic))
        return png->Picture.Pixels();
    if (auto* icon = dynamic_cast<const TRVIconGraphic*>(&graphic))
        return icon->Picture.Pixels();
    return graphic.ToBitmap();
}

// Relies on the placed styles standing together in the enumeration, from bsCentered to
// bsBottomRight; a style inserted between them would count as placed.
bool IsPlaced(TBackgroundStyle style) { return style >= bsCentered && style <= bsBottomRight; }

TBackgroundStyle Known(TBackgroundStyle style) { return style > bsBottomRight ? bsNoBitmap : style; }

// Where a placed picture of w x h goes in an area of aw x ah.
void PlacedAt(TBackgroundStyle style, std::int64_t aw, std::int64_t ah, std::int64_t w, std::int64_t h,
    std::int64_t& x, std::int64_t& y)
{
    switch (style) {
    case bsCentered:
        // Negative when the picture is larger than the area, so that it is cut on both sides: 140
        // wide in 100 starts at -20.
        x = (aw - w) / 2;
        y = (ah - h) / 2;
        break;
    case bsTopRight:
        x = aw - w;
        y = 0;
        break;
    case bsBottomLeft:
        x = 0;
        y = ah - h;
        break;
    case bsBottomRight:
        x = aw - w;
        y = ah - h;
        break;
    default:
        x = 0;
        y = 0;
        break;
    }
}

// Limits to half the int range, so that the sum of two clamped values, such as a position and a
// size, still fits in an int.
int Clamp32(std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN / 2, INT32_MAX / 2)); }

void FillColor(qv::Canvas& canvas, qv::TColor color, const qv::TRect& rect)
{
    canvas.Brush().Color = color;
    canvas.Brush().Style = qv::bsSolid;
    canvas.FillRect(rect);
}

// Every pixel becomes the nearest colour of the palette.
void MapToPalette(TRVGraphic& graphic, const TRVLogPalette& palette)
{
    auto* bitmap = dynamic_cast<TRVBitmapGraphic*>(&graphic);
    if (!bitmap)
        return;
    qv::Bitmap& pixels = bitmap->Picture;
    for (int y = 0; y < pixels.Height(); ++y)
        for (int x = 0; x < pixels.Width(); ++x) {
            const qv::TColor c = pixels.GetPixel(x, y);
            qv::TColor best = c;
            // -1 marks that no entry was tried yet. Distance is the sum of squared channel
            // differences, and the first of equal entries wins: (100, 100, 100) is 30000 from
            // black and 72075 from white, so black is chosen.
            long bestDistance = -1;
            for (qv::TColor entry : palette.Entries) {
                const long dr = qv::GetRValue(c) - qv::GetRValue(entry);
                const long dg = qv::GetGValue(c) - qv::GetGValue(entry);
                const long db = qv::GetBValue(c) - qv::GetBValue(entry);
                const long distance = dr * dr + dg * dg + db * db;
                if (bestDistance < 0 || distance < bestDistance) {
                    bestDistance = distance;
                    best = entry;
                }
            }
            pixels.SetPixel(x, y, best);
        }
}

} // namespace

bool GraphicMayBeTransparent(const TRVGraphic& graphic)
{
    if (auto* bitmap = dynamic_cast<const TRVBitmapGraphic*>(&graphic))
        return bitmap->Picture.Transparent || bitmap->Picture.HasAlpha();
    return dynamic_cast<const TRVJpegGraphic*>(&graphic) == nullptr;
}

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
    ForgetTile();
    // The caller keeps its picture and this is a separate copy. The palette copy was dropped
    // above, so UpdatePaletteInfo has to run again if one is wanted.
    Image = picture ? picture->Clone() : nullptr;
}

void TRVBackground::AssignImage(std::unique_ptr<TRVGraphic> picture)
{
    if (picture.get() == Image.get()) {
        // Both pointers would own the same object; releasing the parameter keeps its destructor
        // from deleting the image still in use.
        static_cast<void>(picture.release());
        return;
    }
    PaletteImage.reset();
    ForgetTile();
    Image = std::move(picture);
}

void TRVBackground::FreeImage()
{
    Image.reset();
    PaletteImage.reset();
    ForgetTile();
}

void TRVBackground::UpdatePaletteInfo(TRVPaletteAction action, const TRVLogPalette* palette)
{
    // Dropped before the checks, so a call with a null or empty palette goes back to showing
    // Image. The tile goes too, because its key would not notice changed pixels.
    PaletteImage.reset();
    ForgetTile();
    if (!Image || !palette || palette->Entries.empty() || Image->Empty())
        return;
    switch (action) {
    // This changes Image itself and its former colours are lost, while the copying actions leave
    // Image alone.
    case rvpaAssignPalette: MapToPalette(*Image, *palette); break;
    case rvpaCreateCopies:
    case rvpaCreateCopiesEx:
        // MapToPalette changes only bitmaps, so a JPEG is converted here. With rvpaCreateCopies it
        // is cloned as it is and keeps its colours.
        if (action == rvpaCreateCopiesEx && dynamic_cast<const TRVJpegGraphic*>(Image.get()))
            PaletteImage = std::make_unique<TRVBitmapGraphic>(Image->ToBitmap());
        else
            PaletteImage = Image->Clone();
        MapToPalette(*PaletteImage, *palette);
        break;
    default: break;
    }
}

// Not the opposite of IsVisible: a style chosen without a picture is neither empty nor visible.
bool TRVBackground::IsEmpty() const { return Style == bsNoBitmap && (!Image || Image->Empty()); }

bool TRVBackground::IsVisible() const { return Known(Style) != bsNoBitmap && Image && !Image->Empty(); }

bool TRVBackground::ScrollNeedsFullRedraw() const
{
    // Only bsTiledAndScrolled moves with the text. The other styles stay fixed, so pixels shifted
    // by a scroll would carry the picture to the wrong place.
    return Image && !Image->Empty() && Known(Style) != bsNoBitmap && Style != bsTiledAndScrolled;
}

bool TRVBackground::NeedsColorFill() const
{
    const TRVGraphic* picture = Shown();
    // A placed picture may leave part of the area uncovered, and a transparent one lets the ground
    // show through. Without a picture the answer is false.
    return picture && !picture->Empty() && (GraphicMayBeTransparent(*picture) || IsPlaced(Style));
}

TRVItemBackgroundStyle TRVBackground::GetItemBackStyle() const
{
    switch (Known(Style)) {
    case bsNoBitmap: return rvbsColor;
    case bsStretched: return rvbsStretched;
    case bsTiled:
    case bsTiledAndScrolled: return rvbsTiled;
    // The corner styles also become centred, so reading the style and writing it back loses them;
    // bsTiledAndScrolled likewise comes back as bsTiled.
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

const TRVGraphic* TRVBackground::Shown() const { return PaletteImage ? PaletteImage.get() : Image.get(); }

void TRVBackground::ForgetTile() const
{
    m_tile.reset();
    m_tileSource = nullptr;
}

const qv::Bitmap& TRVBackground::Tile(const TRVGraphic& picture) const
{
    // The key is the picture's address and size, not its pixels, so code that changes or replaces
    // the picture calls ForgetTile. The reference returned holds until the tile is forgotten or
    // built for another picture.
    if (m_tile && m_tileSource == &picture && m_tileWidth == picture.Width() && m_tileHeight == picture.Height())
        return *m_tile;
    const qv::Bitmap source = PixelsOf(picture);
    const int w = source.Width(), h = source.Height();
    // Whole copies of the picture up to at least 64 pixels each way, so that a tiny picture does
    // not cost one drawing call per few pixels.
    const int kx = std::max(1, (64 + w - 1) / std::max(1, w));
    // 64 divided by the size, rounded up: a height of 10 gives 73 / 10 = 7 copies, 70 pixels, and
    // 64 or more gives one. The inner max avoids dividing by zero.
    const int ky = std::max(1, (64 + h - 1) / std::max(1, h));
    auto tile = std::make_unique<qv::Bitmap>();
    if (kx == 1 && ky == 1) {
        *tile = source;
    } else {
        tile->SetSize(w * kx, h * ky);
        if (source.HasAlpha())
            tile->SetAlphaChannel(true);
        qv::Canvas& canvas = tile->GetCanvas();
        for (int j = 0; j < ky; ++j)
            for (int i = 0; i < kx; ++i)
                canvas.CopyRect(qv::Bounds(i * w, j * h, w, h), source, qv::TRect{0, 0, w, h});
        tile->Transparent = source.Transparent;
        tile->TransparentColor = source.EffectiveTransparentColor();
    }
    m_tile = std::move(tile);
    m_tileSource = &picture;
    m_tileWidth = picture.Width();
    m_tileHeight = picture.Height();
    return *m_tile;
}

void TRVBackground::Draw(qv::Canvas& canvas, const qv::TRect& rect, std::int64_t scrollX, std::int64_t scrollY,
    int offsetX, int offsetY, int areaWidth, int areaHeight, qv::TColor color, bool clipToRect, bool printing) const
{
    std::optional<qv::CanvasStateSaver> saver;
    if (clipToRect) {
        saver.emplace(canvas);
        // The clip comes before the shift because rect is in the old coordinates. From here on (0,
        // 0) is rect's top-left; without clipToRect the caller's origin must already be there.
        canvas.IntersectClipRect(rect);
        const qv::TPoint origin = canvas.GetViewportOrg();
        canvas.SetViewportOrgEx(origin.X + rect.Left, origin.Y + rect.Top);
    }
    const TRVGraphic* picture = Shown();
    // The position of rect within the background area, in 64 bits. With rect.Left 300 and offsetX
    // 20, left is 280, so a picture at 350 in the area is drawn at 70.
    const std::int64_t left = static_cast<std::int64_t>(rect.Left) - offsetX;
    const std::int64_t top = static_cast<std::int64_t>(rect.Top) - offsetY;
    const std::int64_t right = left + rect.Width();
    const std::int64_t bottom = top + rect.Height();
    const TBackgroundStyle style = Known(Style);
    const bool hasPicture = picture && !picture->Empty();
    // With a colour given, the fill is skipped only for an opaque picture that is stretched or
    // tiled, since that covers the ground by itself.
    if (color != qv::clNone
        && (!hasPicture || GraphicMayBeTransparent(*picture) || style == bsNoBitmap || IsPlaced(style)))
        FillColor(canvas, color, qv::TRect{0, 0, rect.Width(), rect.Height()});
    if (!hasPicture || style == bsNoBitmap)
        return;

    const std::int64_t w = picture->Width(), h = picture->Height();
    auto drawPicture = [&](std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
        const int cx = Clamp32(x - left), cy = Clamp32(y - top);
        if (printing) {
            const qv::Bitmap bitmap = PixelsOf(*picture);
            DrawGraphicScaled(canvas, cx, cy, Clamp32(width), Clamp32(height), nullptr, bitmap, style == bsStretched);
        } else if (auto* bitmap = dynamic_cast<const TRVBitmapGraphic*>(picture); bitmap && style != bsStretched) {
            canvas.Draw(cx, cy, bitmap->Picture);
        } else {
            picture->Draw(canvas, qv::Bounds(cx, cy, Clamp32(width), Clamp32(height)));
        }
    };
    switch (style) {
    // Stretched over the whole area rather than over rect, so parts drawn separately show pieces
    // of one picture.
    case bsStretched: drawPicture(0, 0, areaWidth, areaHeight); break;
    case bsTiled:
    case bsTiledAndScrolled: {
        const qv::Bitmap& tile = Tile(*picture);
        const std::int64_t tw = tile.Width(), th = tile.Height();
        const std::int64_t sx = style == bsTiledAndScrolled ? scrollX : 0;
        const std::int64_t sy = style == bsTiledAndScrolled ? scrollY : 0;
        // Rounding down matters for negative positions: with tiles 70 high and top + sy = -10, the
        // first row is -1, drawn at -60. Plain division would start with row 0 at 10 and leave a
        // gap above it.
        for (std::int64_t j = FloorDiv(top + sy, th); j <= FloorDiv(bottom + sy, th); ++j)
            for (std::int64_t i = FloorDiv(left + sx, tw); i <= FloorDiv(right + sx, tw); ++i) {
                const int cx = Clamp32(i * tw - sx - left), cy = Clamp32(j * th - sy - top);
                if (printing)
                    DrawGraphicScaled(canvas, cx, cy, -1, -1, nullptr, tile, false);
                else
                    canvas.Draw(cx, cy, tile);
            }
        break;
    }
    default: {
        std::int64_t x = 0, y = 0;
        PlacedAt(style, areaWidth, areaHeight, w, h, x, y);
        drawPicture(x, y, w, h);
        break;
    }
    }
}

void TRVBackground::Print(qv::Canvas& canvas, const qv::TRect& rect, const qv::TRect& fullRect,
    const TRVScreenAndDevice& sad, qv::TColor color, bool stretchDraw,
    const std::function<void(qv::Bitmap& bitmap, const qv::TRect& pageRect)>& drawBeneath) const
{
    qv::CanvasStateSaver saver(canvas);
    const qv::TPoint origin = canvas.GetViewportOrg();
    canvas.SetViewportOrgEx(origin.X + rect.Left, origin.Y + rect.Top);
    const TRVGraphic* picture = Shown();
    const TBackgroundStyle style = Known(Style);
    const bool hasPicture = picture && !picture->Empty();
    // Unlike in Draw, a transparent picture that is stretched or tiled needs no fill here, as its
    // tile is filled with the colour below.
    if (color != qv::clNone && (!hasPicture || style == bsNoBitmap || IsPlaced(style)))
        FillColor(canvas, color, qv::TRect{0, 0, rect.Width(), rect.Height()});
    if (!hasPicture || style == bsNoBitmap)
        return;

    // The picture on a tile of its own size, over the colour unless it shows what lies beneath.
    const bool transparentOverNothing = GraphicMayBeTransparent(*picture) && color == qv::clNone;
    qv::Bitmap tile(picture->Width(), picture->Height());
    if (color != qv::clNone)
        tile.Fill(color);
    // With no colour to draw on, a transparent picture is left off the tile, and put composes it
    // instead.
    if (!transparentOverNothing)
        picture->Draw(tile.GetCanvas(), qv::TRect{0, 0, picture->Width(), picture->Height()});
    // At least one device pixel, since dw and dh are the steps of the tiling loops and a step of 0
    // would keep them from ending.
    const std::int64_t dw = std::max(1, ScreenToDeviceX(picture->Width(), &sad));
    const std::int64_t dh = std::max(1, ScreenToDeviceY(picture->Height(), &sad));

    // Everything is cut to the full area; the part's own coordinates start at rect's top-left.
    const std::int64_t fullLeft = static_cast<std::int64_t>(fullRect.Left) - rect.Left;
    // The full area in coordinates that start at rect: a part at 400 in an area starting at 100
    // gives -300.
    const std::int64_t fullTop = static_cast<std::int64_t>(fullRect.Top) - rect.Top;
    const qv::TRect full{Clamp32(fullLeft), Clamp32(fullTop), Clamp32(fullLeft + fullRect.Width()),
        Clamp32(fullTop + fullRect.Height())};
    canvas.IntersectClipRect(full);
    auto put = [&](std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height) {
        const qv::TRect placed{Clamp32(x), Clamp32(y), Clamp32(x + width), Clamp32(y + height)};
        if (qv::IntersectRect(placed, full).IsEmpty())
            return;
        if (transparentOverNothing) {
            // Composed on what lies beneath it on the page, at the device size.
            qv::Bitmap composed(Clamp32(width), Clamp32(height));
            // x and y count from rect, so rect's corner is added back to give the callback a place
            // on the page.
            if (drawBeneath)
                drawBeneath(composed, qv::Bounds(Clamp32(x + rect.Left), Clamp32(y + rect.Top), Clamp32(width),
                                          Clamp32(height)));
            picture->Draw(composed.GetCanvas(), qv::TRect{0, 0, composed.Width(), composed.Height()});
            DrawGraphicScaled(canvas, placed.Left, placed.Top, composed.Width(), composed.Height(), nullptr, composed,
                stretchDraw);
            return;
        }
        // The tile in screen pixels drawn at its device size.
        DrawGraphicScaled(canvas, placed.Left, placed.Top, Clamp32(width), Clamp32(height), nullptr, tile, stretchDraw);
    };
    switch (style) {
    case bsStretched: put(fullLeft, fullTop, fullRect.Width(), fullRect.Height()); break;
    case bsTiled:
    case bsTiledAndScrolled:
        // Tiles start at rect's corner, not at that of the full area, so the pattern begins anew
        // in each part. A height of 1000 with dh 300 takes rows at 0, 300, 600 and 900.
        for (std::int64_t y = 0; y < rect.Height(); y += dh)
            for (std::int64_t x = 0; x < rect.Width(); x += dw)
                put(x, y, dw, dh);
        break;
    default: {
        std::int64_t x = 0, y = 0;
        PlacedAt(style, fullRect.Width(), fullRect.Height(), dw, dh, x, y);
        // Placed within the full area, then shifted to rect's coordinates: bsTopRight with a full
        // width of 2000 and dw 500 gives x = 1500, and with fullLeft -200 it is drawn at 1300.
        put(fullLeft + x, fullTop + y, dw, dh);
        break;
    }
    }
}
