// Pictures: 24/32-bit bitmaps with pixel access and a canvas, BMP files, JPEG images through
// libjpeg, and metafiles kept as their bytes.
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
    // Copies get their own pixels; a moved-from bitmap is empty.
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

// A Windows metafile kept as its bytes (EMF, or WMF with or without the placeable header) with
// the size it declares, so documents carry it unchanged. Drawing it is not supported on this
// platform.
class Metafile {
public:
    // Reads the header for the size; unknown data raises qv::Exception and keeps the old data.
    void LoadFromBytes(std::string_view bytes);
    void LoadFromFile(const std::string& path);
    void SaveToFile(const std::string& path) const;
    const std::string& Bytes() const { return m_data; }
    bool Enhanced() const { return m_enhanced; }
    bool Empty() const { return m_data.empty(); }
    // Size in screen pixels (96 per inch) from the header's frame or bounds.
    int Width = 0;
    int Height = 0;

private:
    std::string m_data;
    bool m_enhanced = false;
};

}
