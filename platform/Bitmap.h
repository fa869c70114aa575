// Pictures: 24/32-bit bitmaps with pixel access and a canvas, BMP files, JPEG images through
// libjpeg, PNG images and icons through Qt's image readers, and metafiles kept as their bytes.
#pragma once

#include "platform/Graphics.h"

#include <memory>
#include <string>
#include <string_view>

class QImage;

namespace qv {

class Canvas;
class QtCanvas;

enum TPixelFormat { pf24bit, pf32bit };

// A device-independent bitmap that owns its pixels and, once asked for, its canvas.
// Pixels are read and written through the canvas or GetPixel/SetPixel; both stay consistent.
class Bitmap {
public:
    Bitmap();
    Bitmap(int width, int height, TPixelFormat format = pf24bit);
    // A copy shares the pixels until either bitmap changes them (pixel writes, drawing on the
    // canvas, resizing); a moved-from bitmap is empty.
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    Bitmap(Bitmap&& other);
    Bitmap& operator=(Bitmap&& other);
    ~Bitmap();

    int Width() const;
    int Height() const;
    bool Empty() const { return Width() == 0 || Height() == 0; }
    // New pixels are white; the old ones are kept where both sizes overlap. Negative sizes are
    // taken as 0; a side above 32767 pixels or more than 32 megapixels raises qv::Exception.
    void SetSize(int width, int height);
    void SetWidth(int width) { SetSize(width, Height()); }
    void SetHeight(int height) { SetSize(Width(), height); }
    TPixelFormat PixelFormat() const { return m_format; }
    void SetPixelFormat(TPixelFormat format) { m_format = format; }

    // clInvalid outside the bitmap.
    TColor GetPixel(int x, int y) const;
    // Ignored outside the bitmap.
    void SetPixel(int x, int y, TColor color);
    // Every pixel set to the colour.
    void Fill(TColor color);

    // The canvas drawing on the pixels (96 pixels per inch); valid until the bitmap is destroyed.
    Canvas& GetCanvas();

    // Drawing leaves pixels of TransparentColor out when Transparent is set; clDefault stands
    // for the colour of the bottom-left pixel.
    bool Transparent = false;
    TColor TransparentColor = clDefault;
    TColor EffectiveTransparentColor() const;

    // BMP files: 1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed or RLE, read; written with
    // 24 or 32 bits per pixel after the pixel format. A damaged or unknown file raises
    // qv::Exception and leaves the bitmap unchanged.
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;
    void LoadFromBytes(std::string_view bytes);
    std::string SaveToBytes() const;

    // The pixels for Qt-side code (QtCanvas, widgets); ends any painting in progress first.
    QImage& Image();
    const QImage& Image() const;

    // A bitmap with an alpha channel (made from a PNG image or an icon) is drawn blended with
    // what lies under it. New bitmaps are opaque; switching the channel off keeps the colours
    // and makes every pixel opaque, switching it on makes an opaque channel.
    bool HasAlpha() const;
    void SetAlphaChannel(bool value);
    // 255 for an opaque pixel, 0 for a clear one; 0 outside the bitmap.
    int GetAlpha(int x, int y) const;
    // The picture blended onto a background colour, without an alpha channel.
    Bitmap Flattened(TColor background) const;

private:
    void EndPainting() const;

    std::unique_ptr<QImage> m_image;
    mutable std::unique_ptr<QtCanvas> m_canvas;
    TPixelFormat m_format = pf24bit;
};

// A JPEG picture: compressed from a bitmap with libjpeg (baseline, colour or greyscale, quality
// settable) or read from JPEG bytes.
class JpegImage {
public:
    JpegImage();
    ~JpegImage();

    int CompressionQuality = 90; // 1..100
    bool Grayscale = false;
    bool ProgressiveEncoding = false; // false writes a baseline file

    // Compresses the bitmap now with the current settings.
    void Assign(const Bitmap& bitmap);
    // The decompressed picture (24-bit); empty when nothing was loaded.
    Bitmap ToBitmap() const;
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    bool Empty() const { return m_data.empty(); }

    // Bad or truncated JPEG data raises qv::Exception and leaves the image unchanged.
    void LoadFromFile(const std::string& path);
    void LoadFromBytes(std::string_view bytes);
    // Raises qv::Exception when the image is empty or the file cannot be written.
    void SaveToFile(const std::string& path) const;
    const std::string& Bytes() const { return m_data; }

private:
    std::string m_data;
    int m_width = 0;
    int m_height = 0;
};

// A PNG picture: read from PNG bytes through Qt's image reader, kept with its alpha channel, or
// encoded from a bitmap. The bytes read are kept, so saving writes them back unchanged.
class PngImage {
public:
    PngImage();
    PngImage(const PngImage& other);
    PngImage& operator=(const PngImage& other);
    ~PngImage();

    // Encodes the bitmap now; its alpha channel, or its transparent colour when it is
    // Transparent, becomes the PNG's alpha. An empty bitmap raises qv::Exception.
    void Assign(const Bitmap& bitmap);
    // The decoded picture with its alpha channel (HasAlpha); empty when nothing was loaded.
    const Bitmap& Pixels() const { return *m_pixels; }
    int Width() const;
    int Height() const;
    bool Empty() const { return m_data.empty(); }

    // The size in the header is checked before decoding: a side above 32767 pixels, more than
    // 32 megapixels, or bad or truncated data raise qv::Exception and leave the image unchanged.
    void LoadFromFile(const std::string& path);
    void LoadFromBytes(std::string_view bytes);
    // Raises qv::Exception when the image is empty or the file cannot be written.
    void SaveToFile(const std::string& path) const;
    const std::string& Bytes() const { return m_data; }

private:
    std::string m_data;
    std::unique_ptr<Bitmap> m_pixels;
};

// A Windows icon (ICO file) read through Qt's icon reader. The file's bytes are kept and saved
// back unchanged; the picture shown is the image of the file closest to the large icon size
// (32 x 32), the first of equals, with its alpha channel.
class Icon {
public:
    Icon();
    Icon(const Icon& other);
    Icon& operator=(const Icon& other);
    ~Icon();

    const Bitmap& Pixels() const { return *m_pixels; }
    int Width() const;
    int Height() const;
    bool Empty() const { return m_data.empty(); }
    // The number of images the file holds; 0 when empty.
    int ImageCount() const { return m_imageCount; }

    // The directory and each image's declared size are checked before decoding; a damaged or
    // too large file raises qv::Exception and leaves the icon unchanged.
    void LoadFromFile(const std::string& path);
    void LoadFromBytes(std::string_view bytes);
    // Raises qv::Exception when the icon is empty or the file cannot be written.
    void SaveToFile(const std::string& path) const;
    const std::string& Bytes() const { return m_data; }

private:
    std::string m_data;
    std::unique_ptr<Bitmap> m_pixels;
    int m_imageCount = 0;
};

}

#include "platform/Metafile.h"
