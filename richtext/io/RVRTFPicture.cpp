// Making graphics from RTF picture data.
#include "richtext/io/RVRTFPicture.h"

#include "platform/Exception.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVFuncs.h"
#include "richtext/core/RVItem.h"
#include "richtext/io/RVRTF.h"

#include <cmath>

namespace {

// Turns the raw bytes of an RTF picture into a graphic object and works out its size in pixels.
// The picture type selects a branch: some formats go to their loader unchanged, a DIB first gets a
// file header, and a device-dependent bitmap is decoded pixel by pixel. Branches that break out of
// the switch, even without a graphic, go on to the goal size step, while those returning false
// skip it.
constexpr long long MaxPictureSide = 32767;
constexpr long long MaxPicturePixels = 32LL * 1024 * 1024;

// The bounds are long, like the result of lround, so that std::clamp sees one type; clamping comes
// before the cast to int.
int RoundPixels(double value) { return static_cast<int>(std::clamp(std::lround(value), 0L, 32767L)); }

void Put16(std::string& s, unsigned v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
// Low half first, so the bytes come out little-endian: 0x0001E240 is written as 40 E2 01 00.
void Put32(std::string& s, std::uint32_t v)
{
    Put16(s, v & 0xFFFF);
    Put16(s, v >> 16);
}

// A device-dependent bitmap: rows of widthBytes bytes, top row first, 1, 24 or 32 bits per pixel
// in one plane. The data must hold every row.
std::unique_ptr<TRVGraphic> MakeDeviceBitmap(const TRVRTFPicture& picture, std::string_view data)
{
    const long long width = picture.PicW;
    const long long height = picture.PicH;
    const int bits = picture.WBMBitsPixel * std::max(picture.WBMPlanes, 1);
    // Both sides are bounded before the pixel count is tested, which keeps the products below well
    // within long long.
    if (width <= 0 || height <= 0 || width > MaxPictureSide || height > MaxPictureSide
        || width * height > MaxPicturePixels || (bits != 1 && bits != 24 && bits != 32))
        throw qv::Exception("Invalid bitmap");
    const long long minRow = (width * bits + 7) / 8;
    // Without a given row length, rows are padded to 16-bit words: 17 pixels at 1 bit need 3 bytes
    // but occupy 4.
    long long widthBytes = picture.WBMWidthBytes > 0 ? picture.WBMWidthBytes : (width * bits + 15) / 16 * 2;
    // The pixel loop reads without further checks and relies on this test.
    if (widthBytes < minRow || widthBytes * height > static_cast<long long>(data.size()))
        throw qv::Exception("Invalid bitmap");
    qv::Bitmap bitmap(static_cast<int>(width), static_cast<int>(height), bits == 32 ? qv::pf32bit : qv::pf24bit);
    for (long long y = 0; y < height; ++y) {
        const unsigned char* row = reinterpret_cast<const unsigned char*>(data.data()) + y * widthBytes;
        for (long long x = 0; x < width; ++x) {
            qv::TColor color;
            if (bits == 1)
                color = (row[x / 8] >> (7 - x % 8)) & 1 ? qv::clWhite : qv::clBlack;
            else {
                const unsigned char* p = row + x * (bits / 8);
                // Bytes are stored blue, green, red; the fourth byte of a 32-bit pixel is not
                // used.
                color = qv::RGB(p[2], p[1], p[0]);
            }
            bitmap.SetPixel(static_cast<int>(x), static_cast<int>(y), color);
        }
    }
    return std::make_unique<TRVBitmapGraphic>(std::move(bitmap));
}

}

bool RTFMakePictureGraphic(TRVRTFPicture& picture, std::unique_ptr<TRVGraphic>& graphic, int pixelsPerInch,
    bool extractMetafileBitmaps)
{
    graphic.reset();
    // A copy, because the DIB branch overwrites the start of the data.
    std::string data(picture.Data->Bytes());
    const int ppi = pixelsPerInch > 0 ? pixelsPerInch : 96;
    switch (picture.PicType) {
    case 0: { // EMF
        if (data.empty())
            break;
        auto metafile = std::make_unique<TRVMetafileGraphic>();
        metafile->Picture.LoadFromBytes(data);
        graphic = std::move(metafile);
        break;
    }
    case 1: { // PNG
        const std::string className = RVPngGraphicClass();
        // The class is checked before the data, so PNG without one gives false even when the data
        // is empty.
        if (className.empty())
            return false;
        graphic = RVCreateGraphic(className);
        if (!graphic)
            return false;
        if (data.empty())
            graphic.reset();
        else
            graphic->LoadFromBytes(data);
        break;
    }
    case 2: { // JPEG
        if (data.empty())
            break;
        auto jpeg = std::make_unique<TRVJpegGraphic>();
        jpeg->Picture.LoadFromBytes(data);
        graphic = std::move(jpeg);
        break;
    }
    case 5: { // WMF records with the mapping mode and extents of a metafile picture
        if (data.empty())
            break;
        if (picture.PicW > 0 && picture.PicH > 0) {
            // The extents count 2540 to the inch: 5080 at 96 pixels per inch gives 192.
            picture.SuggestedWidth = RoundPixels(picture.PicW / 2540.0 * ppi);
            picture.SuggestedHeight = RoundPixels(picture.PicH / 2540.0 * ppi);
        }
        int width = picture.SuggestedWidth, height = picture.SuggestedHeight;
        // The goal size stands in only when a side is still not positive.
        if (picture.PicWGoalTw > 0 && picture.PicHGoalTw > 0 && (width <= 0 || height <= 0)) {
            width = RoundPixels(picture.PicWGoalTw * static_cast<double>(ppi) / 1440);
            height = RoundPixels(picture.PicHGoalTw * static_cast<double>(ppi) / 1440);
        }
        auto metafile = std::make_unique<TRVMetafileGraphic>();
        metafile->Picture.LoadFromWindowsBits(data, width, height, picture.MappingMode, picture.PicW, picture.PicH);
        if (extractMetafileBitmaps) {
            if (auto bmp = metafile->Picture.SingleBitmap()) {
                qv::Bitmap bitmap;
                bitmap.LoadFromBytes(*bmp);
                graphic = std::make_unique<TRVBitmapGraphic>(std::move(bitmap));
                // Leaves the switch with the bitmap in place of the metafile, so the goal size
                // still applies.
                break;
            }
        }
        graphic = std::move(metafile);
        break;
    }
    case 6: { // DIB behind a file header
        if (data.size() < 14)
            data.resize(14, '\0');
        std::string header = "BM";
        // The size field counts the 14 header bytes too, which replace the first 14 bytes of the
        // data rather than being put before them.
        Put32(header, static_cast<std::uint32_t>(data.size()));
        Put32(header, 0);
        Put32(header, 0);
        data.replace(0, 14, header);
        auto bitmap = std::make_unique<TRVBitmapGraphic>();
        // With nothing behind the header, the bitmap graphic is returned without loading.
        if (data.size() > 14)
            bitmap->Picture.LoadFromBytes(data);
        graphic = std::move(bitmap);
        break;
    }
    case 7: // device-dependent bitmap
        if (data.empty())
            break;
        graphic = MakeDeviceBitmap(picture, data);
        break;
    default: // Macintosh PICT, OS/2 metafile
        return false;
    }
    // A goal size, in twips of 1440 to the inch, overrides a size set from the metafile extents:
    // 2880 at 96 pixels per inch gives 192. Both sides must be nonzero, and a negative one is
    // clamped to 0.
    if (picture.PicWGoalTw != 0 && picture.PicHGoalTw != 0) {
        picture.SuggestedWidth = RoundPixels(picture.PicWGoalTw * static_cast<double>(ppi) / 1440);
        picture.SuggestedHeight = RoundPixels(picture.PicHGoalTw * static_cast<double>(ppi) / 1440);
    }
    return true;
}
