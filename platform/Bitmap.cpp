// Bitmaps on QImage, BMP files, JPEG through libjpeg, PNG images and icons through Qt's image
// readers, and metafiles kept as bytes.
#include "platform/Bitmap.h"

#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/QtCanvas.h"
#include "platform/QtConvert.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include <jpeglib.h>

namespace qv {

namespace {

// The two limits work together: a picture may be 32767 wide, but then at most 1024 high, because
// 32767 x 1024 is 33,553,408 pixels and one more row would pass MaxPixels.
constexpr int MaxSide = 32767;
constexpr long long MaxPixels = 32LL * 1024 * 1024; // 128 MB at 32 bits a pixel
constexpr std::int64_t MaxPictureFileSize = std::int64_t(1) << 30;

// Reads four bytes, lowest first, as a signed value: FF FF FF FF gives -1, which is how a negative
// BMP height arrives. Each byte passes through unsigned char so that values from 0x80 up are not
// sign-extended into the higher bytes. The index is not checked here, so the caller must know that
// offset + 4 lies within the view.
std::int32_t Le32(std::string_view b, size_t offset)
{
    return static_cast<std::int32_t>(std::uint32_t(static_cast<unsigned char>(b[offset]))
        | (std::uint32_t(static_cast<unsigned char>(b[offset + 1])) << 8)
        | (std::uint32_t(static_cast<unsigned char>(b[offset + 2])) << 16)
        | (std::uint32_t(static_cast<unsigned char>(b[offset + 3])) << 24));
}

// Throws when a side or the pixel count is over the limit. 8192 x 4096 is exactly MaxPixels and
// passes; 8192 x 4097 does not. Zero and negative sizes pass, so callers clamp or refuse those
// themselves.
void CheckSize(int width, int height)
{
    if (width > MaxSide || height > MaxSide || static_cast<long long>(width) * height > MaxPixels)
        throw Exception("Rozměr obrázku je příliš velký: " + std::to_string(width) + " x " + std::to_string(height) + ".");
}

// A picture file: a regular file of at most MaxPictureFileSize bytes, so that a pipe or a device named like a
// picture (a file dialog's preview reads whatever is highlighted) cannot block or read forever.
std::string ReadFile(const std::string& path)
{
    std::string bytes;
    if (!ReadRegularFile(path, MaxPictureFileSize, bytes))
        throw Exception("Cannot open file \"" + path + "\"");
    return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Opening with trunc empties an existing file at once, so its former content is gone even when
    // a later write fails.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw Exception("Cannot create file \"" + path + "\"");
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // Buffered bytes may reach the disk only on closing, so the stream is closed first and tested
    // afterwards; a full disk then shows up as an error here.
    out.close();
    if (!out)
        throw Exception("Cannot write file \"" + path + "\"");
}

void Put16(std::string& out, unsigned v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}

// Low half first, each half low byte first, whatever the machine's own byte order: 0x12345678 is
// written as 78 56 34 12.
void Put32(std::string& out, std::uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Negative sides become 0, which gives a null image. The fill is needed because a new QImage holds
// uninitialised pixels. The resolution is a whole number per metre: 96 / 0.0254 is 3779.5, rounded
// to 3780.
QImage NewImage(int width, int height)
{
    QImage image(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(3780); // 96 pixels per inch
    image.setDotsPerMeterY(3780);
    return image;
}

}

// ---------------------------------------------------------------------------------------------
// Bitmap

Bitmap::Bitmap()
    : m_image(std::make_unique<QImage>())
{
}

// Starts from an empty image and lets SetSize do the work, so a size over the limits throws here
// as well. The format is only recorded: the pixels in memory take 32 bits either way, and
// SaveToBytes uses it to choose the file's depth.
Bitmap::Bitmap(int width, int height, TPixelFormat format)
    : m_image(std::make_unique<QImage>())
    , m_format(format)
{
    SetSize(width, height);
}

// Copies the pixels and settings but not the canvas; the copy makes its own on the first
// GetCanvas. Reading through Image() ends any painting on the source first, so what was drawn
// there is in the copy.
Bitmap::Bitmap(const Bitmap& other)
    : Transparent(other.Transparent)
    , TransparentColor(other.TransparentColor)
    , m_image(std::make_unique<QImage>(other.Image()))
    , m_format(other.m_format)
{
}

// The image is assigned into the existing QImage object instead of replacing the pointer, because
// this bitmap's canvas was made on that object and is kept.
Bitmap& Bitmap::operator=(const Bitmap& other)
{
    if (this != &other) {
        EndPainting();
        *m_image = other.Image();
        m_format = other.m_format;
        Transparent = other.Transparent;
        TransparentColor = other.TransparentColor;
    }
    return *this;
}

// The canvas can move along with the image because the QImage lives on the heap: its address stays
// the same while the pointer changes owner.
Bitmap::Bitmap(Bitmap&& other)
    : Transparent(other.Transparent)
    , TransparentColor(other.TransparentColor)
    , m_image(std::move(other.m_image))
    , m_canvas(std::move(other.m_canvas))
    , m_format(other.m_format)
{
    // Methods dereference m_image without testing it, so the moved-from bitmap gets a new empty
    // image and stays usable as a bitmap of size 0 x 0.
    other.m_image = std::make_unique<QImage>();
}

Bitmap& Bitmap::operator=(Bitmap&& other)
{
    if (this != &other) {
        // This bitmap's own canvas must go while its image still exists; assigning m_image first
        // would destroy the image under a painter that may be active.
        m_canvas.reset();
        m_image = std::move(other.m_image);
        m_canvas = std::move(other.m_canvas);
        m_format = other.m_format;
        Transparent = other.Transparent;
        TransparentColor = other.TransparentColor;
        other.m_image = std::make_unique<QImage>();
    }
    return *this;
}

Bitmap::~Bitmap()
{
    // The canvas ends its painter before the image goes.
    m_canvas.reset();
}

// Ends the painting but keeps the canvas object. It runs before the image is copied, replaced or
// handed out, as Qt does not allow an image to be swapped while a painter is active on it. It is
// const so that reading and copying a const bitmap can call it too.
void Bitmap::EndPainting() const
{
    if (m_canvas)
        m_canvas->EndPaint();
}

int Bitmap::Width() const { return m_image->width(); }
int Bitmap::Height() const { return m_image->height(); }

// Keeps the pixels of the top left part common to both sizes and makes the rest white. Going from
// 10 x 10 to 20 x 5 keeps the first 5 rows of 10 pixels. Negative sides count as 0, and a size
// over the limits throws before anything has changed.
void Bitmap::SetSize(int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    CheckSize(width, height);
    // With an unchanged size the pixels stay as they are, not cleared to white, and a painting in
    // progress goes on.
    if (width == Width() && height == Height())
        return;
    EndPainting();
    QImage resized = NewImage(width, height);
    // The new image must have the old one's format before rows are copied byte for byte.
    // Converting white RGB32 to ARGB32 makes the added area opaque white.
    if (HasAlpha())
        resized = resized.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < std::min(height, Height()); ++y)
        std::memcpy(resized.scanLine(y), m_image->constScanLine(y), size_t(std::min(width, Width())) * 4);
    *m_image = std::move(resized);
}

// Coordinates outside the bitmap give clInvalid instead of an error, which also covers the empty
// bitmap. The painting is not ended here, so reading single pixels between drawing calls does not
// stop the painter.
TColor Bitmap::GetPixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return clInvalid;
    return FromQRgb(reinterpret_cast<const QRgb*>(m_image->constScanLine(y))[x]);
}

void Bitmap::SetPixel(int x, int y, TColor color)
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return;
    // Writing into the pixels under an active painter is safe for the raster engine, which
    // draws straight into this buffer.
    reinterpret_cast<QRgb*>(m_image->scanLine(y))[x] = ToQRgb(color);
}

// Paints over everything, whatever was drawn before. The colour goes through QColor::fromRgb,
// which ignores the alpha byte, so the result is opaque even with an alpha channel.
void Bitmap::Fill(TColor color)
{
    EndPainting();
    m_image->fill(QColor::fromRgb(ToQRgb(color)));
}

// The canvas is made at the first call and kept, so later calls return the same object. It belongs
// to the bitmap: the reference ends with the bitmap or when another is moved into it.
Canvas& Bitmap::GetCanvas()
{
    if (!m_canvas)
        m_canvas = std::make_unique<QtCanvas>(*m_image);
    return *m_canvas;
}

// An explicitly set colour wins; with clDefault the bottom left pixel decides, so drawing over
// that pixel changes which colour counts as transparent. An empty bitmap has no such pixel and
// gives white.
TColor Bitmap::EffectiveTransparentColor() const
{
    if (TransparentColor != clDefault)
        return TransparentColor;
    if (Empty())
        return clWhite;
    return GetPixel(0, Height() - 1);
}

// Gives direct access to the image, with the painting ended first so that the caller may read,
// paint on or replace it. A replacement must keep 32 bits a pixel, since GetPixel, SetPixel and
// the file writers read rows as QRgb.
QImage& Bitmap::Image()
{
    EndPainting();
    return *m_image;
}

const QImage& Bitmap::Image() const
{
    EndPainting();
    return *m_image;
}

bool Bitmap::HasAlpha() const { return m_image->format() == QImage::Format_ARGB32; }

// Turning the channel off discards the alpha values for good: turning it on again gives an opaque
// picture, not the earlier transparency.
void Bitmap::SetAlphaChannel(bool value)
{
    if (value == HasAlpha())
        return;
    EndPainting();
    // Both formats keep a pixel in 32 bits; the colours are copied as stored and the alpha byte
    // set opaque, so no blending happens either way.
    QImage converted(m_image->width(), m_image->height(), value ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    converted.setDotsPerMeterX(3780);
    converted.setDotsPerMeterY(3780);
    for (int y = 0; y < m_image->height(); ++y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(m_image->constScanLine(y));
        QRgb* out = reinterpret_cast<QRgb*>(converted.scanLine(y));
        for (int x = 0; x < m_image->width(); ++x)
            out[x] = in[x] | 0xFF000000u;
    }
    *m_image = std::move(converted);
}

// Outside the bitmap counts as fully transparent (0), and a bitmap without an alpha channel as
// opaque (255).
int Bitmap::GetAlpha(int x, int y) const
{
    if (x < 0 || y < 0 || x >= Width() || y >= Height())
        return 0;
    if (!HasAlpha())
        return 255;
    return qAlpha(reinterpret_cast<const QRgb*>(Image().constScanLine(y))[x]);
}

// Returns a new bitmap without an alpha channel: the background colour with this picture blended
// over it. A pixel with alpha 0 shows the plain background, one with 255 hides it.
Bitmap Bitmap::Flattened(TColor background) const
{
    Bitmap result(Width(), Height());
    result.Fill(background);
    if (result.Empty())
        return result;
    QPainter painter(&result.Image());
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, Image());
    // The painter is ended by hand because its destructor would run only after the return value
    // has been made, while it was still active on the result's image.
    painter.end();
    return result;
}

// Checks the header first, then decodes, and changes the bitmap only after everything has
// succeeded, so a refused file leaves the old picture and format in place. The minimum of 26 bytes
// is the 14-byte file header and the 12-byte core header, which keeps the fixed offsets up to 25
// readable.
void Bitmap::LoadFromBytes(std::string_view input)
{
    if (input.size() < 26 || input[0] != 'B' || input[1] != 'M')
        throw Exception("Bitmap image is not valid");
    // A file header with a bits offset of 0 (as made for a packed DIB) means the pixels follow
    // the header and its colour table; the offset is filled in before the file is read.
    std::string patched;
    std::string_view bytes = input;
    // A shorter file with offset 0 is not patched; the offset check further down then refuses it,
    // as 0 lies inside the headers.
    if (Le32(input, 10) == 0 && input.size() >= 34) {
        const auto infoSize = static_cast<std::uint32_t>(Le32(input, 14));
        std::uint32_t tableBytes = 0;
        if (infoSize == 12) {
            const unsigned bits = static_cast<unsigned char>(input[24]);
            // The core header's colour table has three bytes an entry, and always the full number
            // of entries: 8 bits a pixel take 3 << 8 = 768 bytes.
            tableBytes = bits <= 8 ? 3u << bits : 0;
        } else if (infoSize >= 40 && input.size() >= 54) {
            const unsigned bits = static_cast<unsigned char>(input[28]);
            const std::uint32_t compression = static_cast<std::uint32_t>(Le32(input, 30));
            const std::uint32_t used = static_cast<std::uint32_t>(Le32(input, 46));
            // Info headers have four bytes an entry and may declare fewer colours than the depth
            // allows; 0 or a count too large for the depth means the full table. At 8 bits with 0
            // used colours this is 1024 bytes, so the pixels start at 14 + 40 + 1024 = 1078.
            if (bits <= 8)
                tableBytes = 4 * (used > 0 && used <= (1u << bits) ? used : 1u << bits);
            else if (compression == 3 && infoSize == 40)
                tableBytes = 12;
        }
        // A header larger than the file is refused below; its offset is not worked out.
        const std::uint32_t offset = infoSize < input.size() ? 14 + infoSize + tableBytes : 0;
        // The input is a view of the caller's memory, so the offset is written into a copy, low
        // byte first; bytes then refers to that copy, which lives until the end of the method.
        patched.assign(input.data(), input.size());
        for (int i = 0; i < 4; ++i)
            patched[10 + i] = static_cast<char>((offset >> (8 * i)) & 0xFF);
        bytes = patched;
    }
    // The header size is a 32-bit field. Only the core header (12 bytes) and the info headers
    // (40 bytes and more) are read; any other size, a huge one included, makes the header's
    // fields mean something else to the decoder than to the checks below.
    const auto headerSize = static_cast<std::uint32_t>(Le32(bytes, 14));
    if (headerSize != 12 && headerSize < 40)
        throw Exception("Bitmap image is not valid");
    // The declared size is checked before any pixel is read, so a damaged header cannot ask
    // for a huge image.
    if (headerSize >= 40) {
        // The height may be negative, which marks a file stored from the top row down, so its
        // absolute value is tested. The 64-bit type matters: the absolute value of the lowest
        // 32-bit number does not fit in 32 bits.
        long long declaredWidth = Le32(bytes, 18);
        long long declaredHeight = Le32(bytes, 22);
        if (declaredWidth <= 0 || declaredHeight == 0 || declaredWidth > MaxSide || std::llabs(declaredHeight) > MaxSide
            || declaredWidth * std::llabs(declaredHeight) > MaxPixels)
            throw Exception("Bitmap image is not valid");
    }
    // The pixels must start after both headers and before the end of the file. An offset of 2^31
    // or more reads as negative here and fails the first comparison.
    const long long pixelOffset = Le32(bytes, 10);
    if (pixelOffset < 14 + static_cast<long long>(headerSize) || pixelOffset >= static_cast<long long>(bytes.size()))
        throw Exception("Bitmap image is not valid");
    // An uncompressed file must hold every row its header declares; the reader would otherwise
    // make up the missing rows from whatever memory held.
    {
        long long width = 0, height = 0, bitCount = 0;
        bool uncompressed = false;
        if (headerSize == 12) {
            // The core header keeps width and height as unsigned 16-bit numbers, so no sign has to
            // be removed here.
            width = static_cast<unsigned char>(bytes[18]) | (static_cast<unsigned char>(bytes[19]) << 8);
            height = static_cast<unsigned char>(bytes[20]) | (static_cast<unsigned char>(bytes[21]) << 8);
            bitCount = static_cast<unsigned char>(bytes[24]) | (static_cast<unsigned char>(bytes[25]) << 8);
            uncompressed = true;
        } else if (headerSize >= 40 && bytes.size() >= 34) {
            const std::uint32_t compression = static_cast<std::uint32_t>(Le32(bytes, 30));
            width = Le32(bytes, 18);
            height = std::llabs(static_cast<long long>(Le32(bytes, 22)));
            bitCount = static_cast<unsigned char>(bytes[28]) | (static_cast<unsigned char>(bytes[29]) << 8);
            // Compression 0 is plain pixels and 3 is plain pixels with colour masks; both have a
            // row length that follows from the header. The length of run-length coded data does
            // not, so those files skip the size check.
            uncompressed = compression == 0 || compression == 3;
        }
        // Rows are padded to whole groups of 32 bits: 5 pixels of 24 bits are 120 bits, (120 + 31)
        // / 32 = 4 groups, so 16 bytes. The 64-bit type keeps the product with the height from
        // overflowing.
        const long long rowBytes = (width * bitCount + 31) / 32 * 4;
        if (uncompressed && pixelOffset + rowBytes * height > static_cast<long long>(bytes.size()))
            throw Exception("Bitmap image is not valid");
    }
    QImage image;
    if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()), "BMP") || image.isNull())
        throw Exception("Bitmap image is not valid");
    // The size in a core header was not compared with the limits above, so the decoded image is
    // checked here, still before the bitmap changes.
    CheckSize(image.width(), image.height());
    EndPainting();
    // The pixel format follows the file's bits per pixel (BITMAPINFOHEADER or BITMAPCOREHEADER).
    const size_t bitCountOffset = headerSize == 12 ? 24 : 28;
    const unsigned bitCount = bytes.size() > bitCountOffset + 1 ? static_cast<unsigned char>(bytes[bitCountOffset]) : 0;
    // Every depth other than 32 becomes pf24bit, palette files included, so saving a loaded 8-bit
    // file writes it with 24 bits a pixel.
    TPixelFormat format = bitCount == 32 ? pf32bit : pf24bit;
    // Pixels are kept opaque: the alpha of 32-bit files is not used by drawing.
    *m_image = image.convertToFormat(QImage::Format_RGB32);
    m_image->setDotsPerMeterX(3780);
    m_image->setDotsPerMeterY(3780);
    m_format = format;
}

void Bitmap::LoadFromFile(const std::string& path)
{
    LoadFromBytes(ReadFile(path));
}

// Builds the file in memory from 14 + 40 bytes of headers and the pixel rows. Alpha is not
// written. An empty bitmap gives the 54 header bytes alone, which LoadFromBytes refuses because of
// the zero size.
std::string Bitmap::SaveToBytes() const
{
    // A bottom-up DIB with a BITMAPINFOHEADER, rows padded to four bytes.
    const QImage& image = Image();
    const int width = image.width();
    const int height = image.height();
    const int bytesPerPixel = m_format == pf32bit ? 4 : 3;
    // Rounds up to a multiple of four: 5 pixels of 3 bytes are 15, and (15 + 3) & ~3 is 16.
    const std::uint32_t rowSize = (std::uint32_t(width) * bytesPerPixel + 3) & ~3u;
    const std::uint32_t imageSize = rowSize * std::uint32_t(height);
    std::string out;
    out.reserve(54 + imageSize);
    out += "BM";
    Put32(out, 54 + imageSize);
    Put32(out, 0);
    Put32(out, 54);
    Put32(out, 40);
    Put32(out, std::uint32_t(width));
    // A positive height says that the bottom row comes first, which is why the row loop below runs
    // from the last line up.
    Put32(out, std::uint32_t(height));
    Put16(out, 1);
    Put16(out, unsigned(bytesPerPixel * 8));
    Put32(out, 0); // BI_RGB
    Put32(out, imageSize);
    Put32(out, 3780);
    Put32(out, 3780);
    Put32(out, 0);
    Put32(out, 0);
    // The rows are written in place; the padding and the fourth byte of a 32-bit pixel stay 0.
    out.resize(54 + imageSize, '\0');
    char* row = out.data() + 54;
    for (int y = height - 1; y >= 0; --y, row += rowSize) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        char* pixel = row;
        for (int x = 0; x < width; ++x, pixel += bytesPerPixel) {
            // BMP stores blue first. The components are written one by one, so the result does not
            // depend on the byte order of QRgb in memory.
            pixel[0] = char(qBlue(line[x]));
            pixel[1] = char(qGreen(line[x]));
            pixel[2] = char(qRed(line[x]));
        }
    }
    return out;
}

void Bitmap::SaveToFile(const std::string& path) const
{
    WriteFile(path, SaveToBytes());
}

// ---------------------------------------------------------------------------------------------
// JPEG

namespace {

// Manager must stay the first member: libjpeg knows only the address of its manager, and
// JpegErrorExit casts that address back to the whole structure.
struct JpegError {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

// libjpeg expects its error handler not to return. The text is formatted before the jump, while
// the library's state is still intact, and control goes on in the setjmp branch of CompressJpeg or
// DecompressJpeg.
void JpegErrorExit(j_common_ptr info)
{
    JpegError* error = reinterpret_cast<JpegError*>(info->err);
    info->err->format_message(info, error->Message);
    std::longjmp(error->Jump, 1);
}

// Replaces the handler for warnings and trace messages, which would print to stderr. Damage that
// libjpeg merely warns about therefore does not stop decoding, and the picture comes out as far as
// the library could restore it.
void JpegSilence(j_common_ptr, int) { }

// Compresses `rgb` (3 bytes a pixel, rows packed). Returns false with the message on failure.
// No C++ object with a destructor lives between setjmp and the library calls.
bool CompressJpeg(const unsigned char* rgb, int width, int height, int quality, bool grayscale, bool progressive,
    unsigned char** output, unsigned long* outputSize, char* message)
{
    jpeg_compress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = JpegErrorExit;
    error.Manager.emit_message = JpegSilence;
    if (setjmp(error.Jump)) {
        std::strcpy(message, error.Message);
        jpeg_destroy_compress(&info);
        return false;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, output, outputSize);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so they come after it, and they reset the other
    // parameters, so colour space, quality and progression are set later. Progression comes last
    // because its list of scans depends on the number of colour components.
    jpeg_set_defaults(&info);
    if (grayscale)
        jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    jpeg_set_quality(&info, quality, TRUE);
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    // The library advances next_scanline with each row written, so the loop needs no counter, and
    // the pointer to the row follows from it.
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + size_t(info.next_scanline) * size_t(width) * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

struct JpegSize {
    int Width = 0;
    int Height = 0;
};

// Reads the header (and, with `rgb`, the pixels as packed RGB rows into a buffer of
// width * height * 3 bytes that the caller sized from a first call without pixels).
bool DecompressJpeg(const unsigned char* data, size_t size, JpegSize& dimensions, unsigned char* rgb, char* message)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.Manager);
    error.Manager.error_exit = JpegErrorExit;
    error.Manager.emit_message = JpegSilence;
    if (setjmp(error.Jump)) {
        std::strcpy(message, error.Message);
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        std::strcpy(message, "no JPEG header");
        jpeg_destroy_decompress(&info);
        return false;
    }
    dimensions.Width = int(info.image_width);
    dimensions.Height = int(info.image_height);
    if (rgb) {
        // Reading the header sets a default output colour space, so this must come after it and
        // before the decompression starts. Grayscale files then also give three bytes a pixel, as
        // the buffer expects.
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        // The caller's buffer was sized from the header; a different output width, height or
        // component count would make the rows below overrun it.
        if (int(info.output_width) != dimensions.Width || int(info.output_height) != dimensions.Height
            || info.output_components != 3) {
            std::strcpy(message, "unexpected output size");
            jpeg_destroy_decompress(&info);
            return false;
        }
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = rgb + size_t(info.output_scanline) * size_t(dimensions.Width) * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    }
    jpeg_destroy_decompress(&info);
    return true;
}

}

JpegImage::JpegImage() = default;
JpegImage::~JpegImage() = default;

// Compresses at once with the settings in force now; changing quality, grayscale or progressive
// later has no effect on the stored data. Alpha is dropped. On an error the former JPEG stays,
// since the members are set last.
void JpegImage::Assign(const Bitmap& bitmap)
{
    if (bitmap.Empty())
        throw Exception("Cannot compress an empty bitmap to JPEG");
    const QImage& image = bitmap.Image();
    const int width = image.width();
    const int height = image.height();
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    for (int y = 0; y < height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        unsigned char* out = rgb.data() + size_t(y) * size_t(width) * 3;
        for (int x = 0; x < width; ++x) {
            out[3 * x] = static_cast<unsigned char>(qRed(line[x]));
            out[3 * x + 1] = static_cast<unsigned char>(qGreen(line[x]));
            out[3 * x + 2] = static_cast<unsigned char>(qBlue(line[x]));
        }
    }
    // A null pointer with size 0 makes the memory destination allocate the buffer itself and
    // enlarge it as needed; it uses malloc, which is why free and not delete releases it.
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    char message[JMSG_LENGTH_MAX] = {};
    // Values outside libjpeg's quality scale are pulled to its ends instead of refused: 0 becomes
    // 1 and 150 becomes 100.
    int quality = std::clamp(CompressionQuality, 1, 100);
    bool ok = CompressJpeg(rgb.data(), width, height, quality, Grayscale, ProgressiveEncoding, &output, &outputSize, message);
    std::string data;
    if (ok && output)
        data.assign(reinterpret_cast<const char*>(output), outputSize);
    std::free(output);
    if (!ok)
        throw Exception(std::string("JPEG error: ") + message);
    m_data = std::move(data);
    m_width = width;
    m_height = height;
}

// Reads the header only and keeps the bytes as they came, so saving again loses no quality. Damage
// in the pixel data is not noticed here but shows up as an exception from ToBitmap.
void JpegImage::LoadFromBytes(std::string_view bytes)
{
    if (bytes.size() < 4 || static_cast<unsigned char>(bytes[0]) != 0xFF || static_cast<unsigned char>(bytes[1]) != 0xD8)
        throw Exception("JPEG error: not a JPEG file");
    JpegSize size;
    char message[JMSG_LENGTH_MAX] = {};
    if (!DecompressJpeg(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), size, nullptr, message))
        throw Exception(std::string("JPEG error: ") + message);
    if (size.Width <= 0 || size.Height <= 0)
        throw Exception("JPEG error: empty image");
    // ToBitmap allocates width x height x 3 bytes from these numbers; the limit holds that to 96
    // MB.
    CheckSize(size.Width, size.Height);
    m_data.assign(bytes.data(), bytes.size());
    m_width = size.Width;
    m_height = size.Height;
}

void JpegImage::LoadFromFile(const std::string& path)
{
    LoadFromBytes(ReadFile(path));
}

void JpegImage::SaveToFile(const std::string& path) const
{
    if (m_data.empty())
        throw Exception("Cannot save an empty JPEG image");
    WriteFile(path, m_data);
}

// Decodes anew on each call, as no pixels are kept. Without data it returns an empty bitmap
// instead of throwing.
Bitmap JpegImage::ToBitmap() const
{
    Bitmap bitmap;
    if (m_data.empty())
        return bitmap;
    // m_width and m_height were stored together with m_data, so they match the size in the header
    // that DecompressJpeg reads again, and the rows fit the buffer.
    std::vector<unsigned char> rgb(size_t(m_width) * size_t(m_height) * 3);
    JpegSize size;
    char message[JMSG_LENGTH_MAX] = {};
    if (!DecompressJpeg(reinterpret_cast<const unsigned char*>(m_data.data()), m_data.size(), size, rgb.data(), message))
        throw Exception(std::string("JPEG error: ") + message);
    bitmap.SetSize(m_width, m_height);
    QImage& image = bitmap.Image();
    for (int y = 0; y < m_height; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const unsigned char* in = rgb.data() + size_t(y) * size_t(m_width) * 3;
        for (int x = 0; x < m_width; ++x)
            line[x] = qRgb(in[3 * x], in[3 * x + 1], in[3 * x + 2]);
    }
    return bitmap;
}

// ---------------------------------------------------------------------------------------------
// PNG and icons

namespace {

std::uint32_t Be32(std::string_view b, size_t offset)
{
    return (std::uint32_t(static_cast<unsigned char>(b[offset])) << 24)
        | (std::uint32_t(static_cast<unsigned char>(b[offset + 1])) << 16)
        | (std::uint32_t(static_cast<unsigned char>(b[offset + 2])) << 8)
        | std::uint32_t(static_cast<unsigned char>(b[offset + 3]));
}

unsigned Le16(std::string_view b, size_t offset)
{
    return static_cast<unsigned char>(b[offset]) | (unsigned(static_cast<unsigned char>(b[offset + 1])) << 8);
}

constexpr std::string_view PngSignature("\x89PNG\r\n\x1a\n", 8);

bool IsPng(std::string_view bytes) { return bytes.size() >= 8 && bytes.substr(0, 8) == PngSignature; }

// The size the IHDR chunk declares, checked against the limits; false when there is no valid
// header.
bool PngHeaderSize(std::string_view bytes, int& width, int& height)
{
    // The first 24 bytes are the 8-byte signature, the chunk's length and type of 4 bytes each,
    // and the width and height. The length test comes before the reads at 16 and 20.
    if (!IsPng(bytes) || bytes.size() < 24 || bytes.substr(12, 4) != "IHDR")
        return false;
    const std::uint32_t w = Be32(bytes, 16);
    const std::uint32_t h = Be32(bytes, 20);
    if (w == 0 || h == 0 || w > std::uint32_t(MaxSide) || h > std::uint32_t(MaxSide))
        return false;
    width = int(w);
    height = int(h);
    return static_cast<long long>(width) * height <= MaxPixels;
}

// Decodes `bytes` with Qt's reader for `format` (image `index` of a multi-image file) into a
// 32-bit image with alpha at 96 pixels per inch; a null image when it cannot be read.
QImage DecodeWithQt(std::string_view bytes, const char* format, int index)
{
    // fromRawData does not copy, so the caller's bytes must stay in place until the reader is
    // done; the returned image has its own pixels.
    QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setDecideFormatFromContent(false);
    if (index > 0 && !reader.jumpToImage(index))
        return QImage();
    QImage image = reader.read();
    if (image.isNull())
        return image;
    // The reader may deliver a palette or another layout; Bitmap needs 32 bits a pixel, and
    // HasAlpha recognises exactly this format.
    image = image.convertToFormat(QImage::Format_ARGB32);
    image.setDotsPerMeterX(3780);
    image.setDotsPerMeterY(3780);
    return image;
}

std::unique_ptr<Bitmap> BitmapOf(QImage image)
{
    auto bitmap = std::make_unique<Bitmap>();
    // Moving the image in through the reference sets size and alpha channel together and goes
    // around SetSize and its limits, so callers check the dimensions beforehand.
    bitmap->Image() = std::move(image);
    bitmap->SetPixelFormat(pf32bit);
    return bitmap;
}

}

PngImage::PngImage()
    : m_pixels(std::make_unique<Bitmap>())
{
}

PngImage::PngImage(const PngImage& other)
    : m_data(other.m_data)
    , m_pixels(std::make_unique<Bitmap>(*other.m_pixels))
{
}

PngImage& PngImage::operator=(const PngImage& other)
{
    if (this != &other) {
        // Copies into the existing Bitmap instead of making a new one. m_pixels always points to a
        // bitmap, an empty one when nothing is loaded, so it is dereferenced without a test.
        m_data = other.m_data;
        *m_pixels = *other.m_pixels;
    }
    return *this;
}

PngImage::~PngImage() = default;

int PngImage::Width() const { return m_pixels->Width(); }
int PngImage::Height() const { return m_pixels->Height(); }

// Keeps both the encoded bytes for saving and the decoded pixels for drawing. A bitmap with an
// alpha channel keeps that alpha; the transparent colour applies only to one without.
void PngImage::Assign(const Bitmap& bitmap)
{
    if (bitmap.Empty())
        throw Exception("Cannot encode an empty bitmap as PNG");
    QImage image = bitmap.Image();
    if (bitmap.Transparent && !bitmap.HasAlpha()) {
        image = image.convertToFormat(QImage::Format_ARGB32);
        // The comparison leaves out the alpha byte, which is FF in these opaque pixels. With white
        // as the transparent colour the key is FFFFFF, the pixel FFFFFFFF matches and becomes 0,
        // fully transparent black.
        const QRgb key = ToQRgb(bitmap.EffectiveTransparentColor()) & 0xFFFFFFu;
        for (int y = 0; y < image.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                if ((line[x] & 0xFFFFFFu) == key)
                    line[x] = 0;
        }
    }
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        throw Exception("PNG error: the picture cannot be encoded");
    // PNG loses nothing, so the pixels are taken from the image that was encoded rather than
    // decoded again from the new bytes.
    QImage decoded = image.convertToFormat(QImage::Format_ARGB32);
    decoded.setDotsPerMeterX(3780);
    decoded.setDotsPerMeterY(3780);
    m_data.assign(encoded.constData(), size_t(encoded.size()));
    m_pixels = BitmapOf(std::move(decoded));
}

void PngImage::LoadFromBytes(std::string_view bytes)
{
    int width = 0, height = 0;
    if (!IsPng(bytes))
        throw Exception("PNG error: not a PNG file");
    // The declared size is checked before decoding, because the decoder allocates the image from
    // it.
    if (!PngHeaderSize(bytes, width, height))
        throw Exception("PNG error: bad or too large image header");
    QImage image = DecodeWithQt(bytes, "PNG", 0);
    if (image.isNull() || image.width() != width || image.height() != height)
        throw Exception("PNG error: the image data is damaged");
    m_data.assign(bytes.data(), bytes.size());
    m_pixels = BitmapOf(std::move(image));
}

void PngImage::LoadFromFile(const std::string& path) { LoadFromBytes(ReadFile(path)); }

void PngImage::SaveToFile(const std::string& path) const
{
    if (m_data.empty())
        throw Exception("Cannot save an empty PNG image");
    WriteFile(path, m_data);
}

Icon::Icon()
    : m_pixels(std::make_unique<Bitmap>())
{
}

Icon::Icon(const Icon& other)
    : m_data(other.m_data)
    , m_pixels(std::make_unique<Bitmap>(*other.m_pixels))
    , m_imageCount(other.m_imageCount)
{
}

Icon& Icon::operator=(const Icon& other)
{
    if (this != &other) {
        m_data = other.m_data;
        *m_pixels = *other.m_pixels;
        m_imageCount = other.m_imageCount;
    }
    return *this;
}

Icon::~Icon() = default;

int Icon::Width() const { return m_pixels->Width(); }
int Icon::Height() const { return m_pixels->Height(); }

// Checks the directory, picks one image, checks that image's header and decodes it alone. All the
// file's bytes are kept, so saving writes every size back. The members change only after decoding
// has succeeded.
void Icon::LoadFromBytes(std::string_view bytes)
{
    // ICONDIR: reserved 0, type 1 (icon), count; then 16-byte entries: width and height (0 for
    // 256), colours, reserved, planes, bits per pixel, byte count, offset.
    if (bytes.size() < 6 || Le16(bytes, 0) != 0 || Le16(bytes, 2) != 1 || Le16(bytes, 4) == 0)
        throw Exception("Icon image is not valid");
    const unsigned count = Le16(bytes, 4);
    // The count is a 16-bit number, so the directory ends at 1,048,566 at most and the sum cannot
    // overflow.
    const size_t directoryEnd = 6 + size_t(count) * 16;
    if (directoryEnd > bytes.size())
        throw Exception("Icon image is not valid");
    int chosen = -1;
    int bestDistance = 0;
    for (unsigned i = 0; i < count; ++i) {
        const size_t entry = 6 + size_t(i) * 16;
        const std::uint32_t size = std::uint32_t(Le32(bytes, entry + 8));
        const std::uint32_t offset = std::uint32_t(Le32(bytes, entry + 12));
        // One bad entry refuses the whole file, even if another image would be chosen. The offset
        // is compared with the file size before the subtraction, which would otherwise wrap round
        // to a huge number.
        if (offset < directoryEnd || size < 8 || offset > bytes.size() || size > bytes.size() - offset)
            throw Exception("Icon image is not valid");
        const int width = static_cast<unsigned char>(bytes[entry]) ? static_cast<unsigned char>(bytes[entry]) : 256;
        const int height
            = static_cast<unsigned char>(bytes[entry + 1]) ? static_cast<unsigned char>(bytes[entry + 1]) : 256;
        // The image nearest to 32 x 32 wins, measured as the sum of both differences. 16 x 16 and
        // 48 x 48 both give 32, and on such a tie the earlier entry stays; 256 x 256 gives 448.
        const int distance = std::abs(width - 32) + std::abs(height - 32);
        if (chosen < 0 || distance < bestDistance) {
            chosen = int(i);
            bestDistance = distance;
        }
    }
    // The chosen image's own header decides how much the decoder allocates: check it first.
    const size_t entry = 6 + size_t(chosen) * 16;
    const std::string_view image = bytes.substr(std::uint32_t(Le32(bytes, entry + 12)),
        std::uint32_t(Le32(bytes, entry + 8)));
    int width = 0, height = 0;
    if (IsPng(image)) {
        if (!PngHeaderSize(image, width, height))
            throw Exception("Icon image is not valid");
    } else {
        // An image that is not a PNG starts directly with its info header, without a BMP file
        // header, so the header size is at offset 0, the width at 4 and the height at 8.
        if (image.size() < 40 || Le32(image, 0) < 40)
            throw Exception("Icon image is not valid");
        const long long w = Le32(image, 4);
        // A 32 x 32 icon declares a height of 64, hence the halving in the checks below and the
        // minimum of 2.
        const long long h = std::llabs(static_cast<long long>(Le32(image, 8)));
        // The height counts the colour and the mask rows together.
        if (w <= 0 || h < 2 || w > MaxSide || h / 2 > MaxSide || w * (h / 2) > MaxPixels)
            throw Exception("Icon image is not valid");
    }
    // The decoder gets the whole file and the index, not the cut-out image, because the ICO reader
    // finds its images through the directory.
    QImage decoded = DecodeWithQt(bytes, "ICO", chosen);
    if (decoded.isNull())
        throw Exception("Icon image is not valid");
    CheckSize(decoded.width(), decoded.height());
    m_data.assign(bytes.data(), bytes.size());
    m_pixels = BitmapOf(std::move(decoded));
    // This is the number of images in the file, although m_pixels holds just the chosen one.
    m_imageCount = int(count);
}

void Icon::LoadFromFile(const std::string& path) { LoadFromBytes(ReadFile(path)); }

void Icon::SaveToFile(const std::string& path) const
{
    if (m_data.empty())
        throw Exception("Cannot save an empty icon");
    WriteFile(path, m_data);
}


}
