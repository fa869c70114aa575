/*
 * Exercises the picture classes Bitmap, JpegImage, PngImage, Icon and Metafile. Many tests draw a
 * known red and blue picture or load a sample file, pass it through bytes or a temporary file, and
 * compare single pixels, exactly or within a tolerance where compression or blending shifts
 * colours. Others feed in damaged data, which has to raise Exception and leave the object as it
 * was. Two tests repeat that with generated damage from fixed seeds, so a failing round comes back
 * on the next run.
 */
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Exception.h"
#include "platform/Metafile.h"

#include <QImage>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace qv;

namespace {

// The path is the same on each run, so tests that create files need names that differ from one
// another.
std::string TempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string("qv_bitmap_") + name)).string();
}

std::string DataPath(const char* name) { return std::string(QV_TEST_DATA) + "/platform/" + name; }

// Compares channel by channel. The tolerance is inclusive: with 12, a channel of 243 still matches
// 255.
bool Near(TColor a, TColor b, int tolerance)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance
        && std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// A picture with a few coloured areas, drawn through the bitmap's canvas.
Bitmap Picture(int width, int height, TPixelFormat format)
{
    // Red fills the upper left quarter and blue the lower right one; the other two keep the white
    // of a new bitmap. Odd sizes round down: 33 x 17 divides at 16 and 8, so (15, 7) is red and
    // (16, 8) blue.
    Bitmap bitmap(width, height, format);
    Canvas& canvas = bitmap.GetCanvas();
    canvas.Brush().Color = clRed;
    canvas.FillRect(TRect{0, 0, width / 2, height / 2});
    canvas.Brush().Color = clBlue;
    canvas.FillRect(TRect{width / 2, height / 2, width, height});
    return bitmap;
}

// The file with its 32-bit header size field replaced.
std::string WithHeaderSize(std::string bytes, std::uint32_t size)
{
    // The field follows the 14-byte file header, lowest byte first: a size of 20 puts 0x14, 0, 0,
    // 0 into bytes 14 to 17. The string is passed by value, so the caller's file stays whole.
    for (int i = 0; i < 4; ++i)
        bytes[14 + i] = static_cast<char>(size >> (8 * i));
    return bytes;
}

}

// A copy (a picture kept for undo) costs no pixels until one of the two changes: each change,
// whether a pixel write, a fill, drawing or a resize, leaves the other bitmap as it was.
TEST(Bitmap, CopiesSharePixelsUntilEitherChanges)
{
    const Bitmap original = Picture(8, 8, pf24bit);
    using Change = void (*)(Bitmap&);
    // Lambdas without captures convert to plain function pointers, so one table holds the
    // different kinds of change.
    const Change changes[] = {
        [](Bitmap& b) { b.SetPixel(1, 1, clLime); },
        [](Bitmap& b) { b.Fill(clLime); },
        [](Bitmap& b) {
            b.GetCanvas().Brush().Color = clLime;
            b.GetCanvas().FillRect(TRect{0, 0, 8, 8});
        },
        [](Bitmap& b) { b.SetSize(4, 4); },
        [](Bitmap& b) { b.SetAlphaChannel(true); },
    };
    for (Change change : changes) {
        Bitmap copy = original;
        // Equal addresses prove the sharing. constBits() has to be used, since QImage::bits()
        // would first detach and so copy the pixels.
        EXPECT_EQ(copy.Image().constBits(), original.Image().constBits());
        Bitmap assigned;
        assigned = original;
        EXPECT_EQ(assigned.Image().constBits(), original.Image().constBits());
        change(copy);
        change(assigned);
        // Pixel, width and alpha are all checked because the changes in the table touch different
        // ones: a fill would show in the pixel, SetSize in the width.
        EXPECT_EQ(original.GetPixel(1, 1), clRed);
        EXPECT_EQ(original.Width(), 8);
        EXPECT_FALSE(original.HasAlpha());
        // The original changed afterwards leaves a copy that still shares with it.
        Bitmap source = Picture(8, 8, pf24bit);
        const Bitmap kept = source;
        change(source);
        EXPECT_EQ(kept.GetPixel(1, 1), clRed);
        EXPECT_EQ(kept.Width(), 8);
    }
}

TEST(Bitmap, BmpFilesRoundTripAt24And32Bits)
{
    for (TPixelFormat format : {pf24bit, pf32bit}) {
        SCOPED_TRACE(format == pf24bit ? "24" : "32");
        Bitmap bitmap = Picture(33, 17, format); // odd width: rows are padded
        const std::string path = TempPath("roundtrip.bmp");
        bitmap.SaveToFile(path);
        // The headers take 14 + 40 = 54 bytes and each row is rounded up to a multiple of 4. At 24
        // bits 33 * 3 = 99 becomes 100, giving 54 + 17 * 100 = 1754 bytes; at 32 bits a row of 132
        // needs no padding, giving 2298.
        EXPECT_EQ(std::filesystem::file_size(path), 54u + 17u * ((33u * (format == pf24bit ? 3 : 4) + 3) & ~3u));

        Bitmap loaded;
        loaded.LoadFromFile(path);
        EXPECT_EQ(loaded.Width(), 33);
        EXPECT_EQ(loaded.Height(), 17);
        EXPECT_EQ(loaded.PixelFormat(), format);
        // The corners differ in colour, so a picture read upside down would show, as BMP rows
        // usually run from the bottom up. (15, 7) and (16, 8) lie on either side of the colour
        // border and would reveal a shift by one pixel.
        for (TPoint p : {TPoint{0, 0}, TPoint{15, 7}, TPoint{16, 8}, TPoint{32, 16}, TPoint{32, 0}})
            EXPECT_EQ(loaded.GetPixel(p.X, p.Y), bitmap.GetPixel(p.X, p.Y)) << p.X << "," << p.Y;
        std::remove(path.c_str());
    }
}

TEST(Bitmap, ReadsAnIndexedBmpWrittenByAnotherProgram)
{
    Bitmap bitmap;
    bitmap.LoadFromFile(DataPath("qt-gradient-8bit.bmp"));
    EXPECT_EQ(bitmap.Width(), 40);
    EXPECT_EQ(bitmap.Height(), 30);
    // An indexed picture holds only the nearest colours of its palette, hence the wide tolerance.
    EXPECT_TRUE(Near(bitmap.GetPixel(10, 10), clRed, 40));
    EXPECT_TRUE(Near(bitmap.GetPixel(30, 25), RGB(180, 200, 128), 40));
}

TEST(Bitmap, DamagedFilesAreRefusedAndChangeNothing)
{
    Bitmap bitmap = Picture(8, 8, pf24bit);
    std::string good = bitmap.SaveToBytes();
    // A row of the 8 x 8 picture takes 24 bytes, so the good file has 54 + 192 = 246. Cut at 30 it
    // ends inside the 40-byte info header; cut at 55 it keeps one byte of pixels. The last case
    // passes its length of 26 because the literal contains zero bytes.
    const std::string cases[] = {
        "",
        "BM",
        "not a bitmap at all, longer than a header",
        good.substr(0, 30),                               // header cut short
        std::string("BM") + std::string(60, '\xFF'),     // nonsense sizes
        good.substr(0, good.size() - 1),                  // last row cut short
        good.substr(0, 55),                               // one byte of pixels
        WithHeaderSize(good, 20),                         // neither the core nor an info header
        WithHeaderSize(good, 0xF7000000u),                // huge: the decoder took it for a core header
        // A 74-byte file with such a header size, whose 16-bit core fields make a picture of
        // 246 x 1 that its 32-bit fields (65782 x 65537) do not hold.
        std::string("BM\x24\0\0\0\0\0\0\0\x20\0\0\0\0\0\0\xF7\xF6\0\x01\0\x01\0\x01\0", 26)
            + std::string(48, '\x40'),
    };
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        EXPECT_THROW(bitmap.LoadFromBytes(bytes), Exception);
        // The same bitmap serves all cases, so a load that cleared it before failing would show
        // here.
        EXPECT_EQ(bitmap.Width(), 8);
        EXPECT_EQ(bitmap.GetPixel(0, 0), clRed);
    }
    EXPECT_THROW(bitmap.LoadFromFile(TempPath("missing.bmp")), Exception);
    // A pipe or a device named like a picture is refused at once (a file dialog's preview reads
    // whatever the user highlights); reading it would block or never end.
    const std::string pipe = TempPath("pipe.bmp");
    // mkfifo fails when the path exists, so a pipe left over from an aborted run has to go first.
    std::remove(pipe.c_str());
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_THROW(bitmap.LoadFromFile(pipe), Exception);
    Metafile metafile;
    EXPECT_THROW(metafile.LoadFromFile(pipe), Exception);
    std::remove(pipe.c_str());
    EXPECT_THROW(bitmap.LoadFromFile("/dev/zero"), Exception);
    // The first size has only 400,000 pixels but a side above 32767. The second keeps both sides
    // below that and asks for 100 million pixels.
    EXPECT_THROW(bitmap.SetSize(40000, 10), Exception);
    EXPECT_THROW(bitmap.SetSize(10000, 10000), Exception);
    EXPECT_EQ(bitmap.Width(), 8);

    // A moved bitmap takes the pixels and its canvas along; the old one is empty.
    Canvas& canvas = bitmap.GetCanvas();
    Bitmap moved(std::move(bitmap));
    EXPECT_TRUE(bitmap.Empty());
    // The canvas is the same object after the move, so a reference taken earlier stays valid and
    // draws into the new owner.
    EXPECT_EQ(&moved.GetCanvas(), &canvas);
    canvas.Brush().Color = clLime;
    canvas.FillRect(TRect{0, 0, 1, 1});
    EXPECT_EQ(moved.GetPixel(0, 0), clLime);
}

TEST(Bitmap, JpegIsWrittenAsBaselineColourAtTheGivenQuality)
{
    Bitmap bitmap = Picture(64, 48, pf24bit);
    JpegImage jpeg;
    EXPECT_EQ(jpeg.CompressionQuality, 90);
    jpeg.Assign(bitmap);
    const std::string path = TempPath("picture.jpg");
    jpeg.SaveToFile(path);

    JpegImage loaded;
    loaded.LoadFromFile(path);
    EXPECT_EQ(loaded.Width(), 64);
    EXPECT_EQ(loaded.Height(), 48);
    const std::string& bytes = loaded.Bytes();
    // A baseline frame (SOF0) with three components, no progressive frame (SOF2).
    size_t sof = bytes.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    // After the two marker bytes come length (2), precision (1), height (2) and width (2), which
    // puts the number of components at offset 9.
    EXPECT_EQ(bytes[sof + 9], 3);
    // In the compressed data a 0xFF byte is followed by a zero or a restart marker, so picture
    // data cannot pass for this marker.
    EXPECT_EQ(bytes.find("\xFF\xC2"), std::string::npos);
    Bitmap decoded = loaded.ToBitmap();
    EXPECT_EQ(decoded.Width(), 64);
    // The samples lie well away from the borders at x = 32 and y = 24, where JPEG's blocks mix
    // neighbouring colours.
    EXPECT_TRUE(Near(decoded.GetPixel(5, 5), clRed, 12));
    EXPECT_TRUE(Near(decoded.GetPixel(60, 40), clBlue, 12));
    EXPECT_TRUE(Near(decoded.GetPixel(60, 5), clWhite, 12));
    std::remove(path.c_str());

    // Lower quality makes a smaller file; greyscale has one component.
    JpegImage small;
    small.CompressionQuality = 10;
    small.Assign(bitmap);
    EXPECT_LT(small.Bytes().size(), jpeg.Bytes().size());
    JpegImage grey;
    grey.Grayscale = true;
    grey.Assign(bitmap);
    sof = grey.Bytes().find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    EXPECT_EQ(grey.Bytes()[sof + 9], 1);
}

TEST(Bitmap, JpegReadsOtherWritersAndRefusesDamage)
{
    JpegImage jpeg;
    jpeg.LoadFromFile(DataPath("qt-gradient.jpg"));
    EXPECT_EQ(jpeg.Width(), 40);
    EXPECT_EQ(jpeg.Height(), 30);
    Bitmap bitmap = jpeg.ToBitmap();
    EXPECT_TRUE(Near(bitmap.GetPixel(10, 10), clRed, 40));

    const std::string good = jpeg.Bytes();
    // `jpeg` still holds the gradient, so a width of 40 after each refusal shows that a failed
    // load keeps the earlier picture.
    for (const std::string& bytes : {std::string(), std::string("\xFF\xD8"), good.substr(0, 20), std::string("GIF89a....")}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_THROW(jpeg.LoadFromBytes(bytes), Exception);
        EXPECT_EQ(jpeg.Width(), 40);
    }
    // A file whose picture data stops early still has a valid header; decoding it either fills
    // the rest or reports the damage, but never reads past the data.
    const size_t scan = good.find("\xFF\xDA");
    ASSERT_NE(scan, std::string::npos);
    JpegImage cut;
    // The headers before the scan stay whole, which is enough to load the file and know its width.
    // With three components the scan header takes 14 of the 30 bytes kept, leaving 16 of picture
    // data.
    cut.LoadFromBytes(good.substr(0, scan + 30));
    EXPECT_EQ(cut.Width(), 40);
    EXPECT_NO_FATAL_FAILURE({
        try {
            cut.ToBitmap();
        } catch (const Exception&) {
        }
    });
    JpegImage empty;
    EXPECT_THROW(empty.SaveToFile(TempPath("empty.jpg")), Exception);
    // An empty image cannot be saved, yet turning it into a bitmap is allowed and gives an empty
    // one.
    EXPECT_TRUE(empty.ToBitmap().Empty());
}

TEST(Bitmap, MetafilesKeepTheirBytesAndDeclaredSize)
{
    // A placeable WMF header: box 0,0-1440,720 at 1440 units per inch, then a WMF header.
    std::string wmf = std::string("\xD7\xCD\xC6\x9A", 4) + std::string("\0\0", 2) + std::string("\0\0\0\0", 4)
        + std::string("\xA0\x05\xD0\x02", 4) + std::string("\xA0\x05", 2) + std::string(6, '\0');
    // The lengths are given because a literal with zero bytes would otherwise end at the first
    // one.
    wmf += std::string("\x01\x00\x09\x00\x00\x03", 6) + std::string(12, '\0');
    Metafile metafile;
    metafile.LoadFromBytes(wmf);
    EXPECT_FALSE(metafile.Enhanced());
    // 1440 units at 1440 per inch make one inch, which is 96 pixels at 96 per inch; the height of
    // 720 units gives 48.
    EXPECT_EQ(metafile.Width, 96);
    EXPECT_EQ(metafile.Height, 48);
    EXPECT_EQ(metafile.Bytes(), wmf);
    EXPECT_THROW(metafile.LoadFromBytes("garbage"), Exception);
    EXPECT_EQ(metafile.Bytes(), wmf);

    // No units per inch: read at 1440, the bytes kept as they are.
    std::string noUnits = wmf;
    // The units per inch follow the key (4 bytes), the handle (2) and the box (8), so they are
    // bytes 14 and 15.
    noUnits[14] = noUnits[15] = '\0';
    metafile.LoadFromBytes(noUnits);
    EXPECT_EQ(metafile.Width, 96);
    EXPECT_EQ(metafile.Bytes(), noUnits);
}

TEST(Bitmap, DamagedPicturesNeverCrashTheReaders)
{
    // Deterministic byte damage of valid files: every reader either loads or raises Exception.
    Bitmap source = Picture(12, 9, pf24bit);
    JpegImage jpeg;
    jpeg.Assign(source);
    const std::string originals[] = {source.SaveToBytes(), jpeg.Bytes()};
    // The generator is written out so that the same bytes are damaged on each run and platform.
    // Unsigned arithmetic wraps at 32 bits, and the shift drops the low bits, which repeat after
    // short periods.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    int loaded = 0;
    for (int round = 0; round < 300; ++round) {
        for (const std::string& original : originals) {
            std::string bytes = original;
            // The count is drawn once, in the initializer, so each file gets 1 to 6 hits. Two of
            // them may fall on the same byte.
            for (int k = 0, n = 1 + int(next() % 6); k < n; ++k) {
                // Drawn in a statement of its own, so the order of the two calls of next(), and
                // with it the damage, is fixed.
                const char damage = char(next());
                // The first two bytes are spared: they carry the signature, and bytes[0] decides
                // below which reader gets the file.
                bytes[2 + next() % (bytes.size() - 2)] = damage;
            }
            // About one file in four is also shortened, to anything from 2 bytes up to one less
            // than its full size.
            if (next() % 4 == 0)
                bytes.resize(2 + next() % (bytes.size() - 2));
            try {
                if (bytes[0] == 'B') {
                    Bitmap bitmap;
                    bitmap.LoadFromBytes(bytes);
                    EXPECT_LE(bitmap.Width(), 32767);
                } else {
                    JpegImage image;
                    image.LoadFromBytes(bytes);
                    Bitmap pixels = image.ToBitmap();
                    EXPECT_EQ(pixels.Width(), image.Width());
                }
                ++loaded;
            } catch (const Exception&) {
            }
        }
    }
    // Without this check, a reader that refused every file would pass the test.
    EXPECT_GT(loaded, 0);
}

TEST(PngImage, ReadsAnImageMagickPngWithItsAlpha)
{
    PngImage png;
    png.LoadFromFile(DataPath("im-alpha.png"));
    ASSERT_EQ(png.Width(), 16);
    ASSERT_EQ(png.Height(), 8);
    const Bitmap& pixels = png.Pixels();
    EXPECT_TRUE(pixels.HasAlpha());
    EXPECT_EQ(pixels.GetPixel(2, 2), clRed);
    EXPECT_EQ(pixels.GetAlpha(2, 2), 255);
    EXPECT_NEAR(pixels.GetAlpha(9, 3), 128, 2);
    EXPECT_EQ(pixels.GetAlpha(14, 5), 0);

    // Drawn on green: opaque red stays, half blue blends, the clear part shows the green.
    Bitmap target(16, 8);
    target.Fill(clLime);
    target.GetCanvas().Draw(0, 0, pixels);
    EXPECT_EQ(target.GetPixel(2, 2), clRed);
    // Blue with alpha 128 over lime leaves green at 255 * 127 / 255 = 127 and brings blue to 128.
    // The tolerance of 3 covers rounding.
    EXPECT_TRUE(Near(target.GetPixel(9, 3), RGB(0, 127, 127), 3)) << std::hex << target.GetPixel(9, 3);
    EXPECT_EQ(target.GetPixel(14, 5), clLime);
    EXPECT_EQ(pixels.Flattened(clWhite).GetPixel(14, 5), clWhite);

    // Saved back byte for byte.
    std::ifstream in(DataPath("im-alpha.png"), std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(png.Bytes(), file);
}

TEST(PngImage, EncodesBitmapsKeepingTransparency)
{
    Bitmap bitmap = Picture(10, 6, pf24bit);
    bitmap.Transparent = true;
    // The lower right quarter, from (5, 3) on, is blue, so (9, 5) has to become clear while the
    // red (0, 0) stays opaque.
    bitmap.TransparentColor = clBlue;
    PngImage png;
    png.Assign(bitmap);
    PngImage read;
    read.LoadFromBytes(png.Bytes());
    EXPECT_EQ(read.Width(), 10);
    EXPECT_EQ(read.Pixels().GetPixel(0, 0), clRed);
    EXPECT_EQ(read.Pixels().GetAlpha(0, 0), 255);
    EXPECT_EQ(read.Pixels().GetAlpha(9, 5), 0) << "the transparent colour became clear";
    EXPECT_THROW(png.Assign(Bitmap()), Exception);
}

TEST(PngImage, DamagedOrHugeFilesAreRefusedBeforeDecoding)
{
    PngImage good;
    good.Assign(Picture(6, 4, pf24bit));
    const std::string bytes = good.Bytes();
    std::string huge = bytes;
    // The signature (8 bytes), the chunk length (4) and the chunk type (4) come first, so the
    // width is in bytes 16 to 19 and the height in 20 to 23, highest byte first. Neither side is
    // above 32767, but together they ask for 1,073,676,289 pixels.
    huge[16] = 0; huge[17] = 0; huge[18] = 0x7F; huge[19] = 0xFF; // width 32767
    huge[20] = 0; huge[21] = 0; huge[22] = 0x7F; huge[23] = 0xFF; // height 32767
    std::string zeroWidth = bytes;
    zeroWidth[16] = zeroWidth[17] = zeroWidth[18] = zeroWidth[19] = 0;
    const std::string cases[] = {"", bytes.substr(0, 8), bytes.substr(0, 30), huge, zeroWidth, "GIF89a........"};
    PngImage png;
    png.Assign(Picture(3, 3, pf24bit));
    const std::string before = png.Bytes();
    for (const std::string& c : cases) {
        SCOPED_TRACE(c.size());
        EXPECT_THROW(png.LoadFromBytes(c), Exception);
        EXPECT_EQ(png.Bytes(), before);
        EXPECT_EQ(png.Width(), 3);
    }
}

TEST(Icon, ReadsTheLargeImageOfAnImageMagickIconAndKeepsItsBytes)
{
    Icon icon;
    icon.LoadFromFile(DataPath("im-two-sizes.ico"));
    EXPECT_EQ(icon.ImageCount(), 2);
    ASSERT_EQ(icon.Width(), 32);
    ASSERT_EQ(icon.Height(), 32);
    EXPECT_EQ(icon.Pixels().GetPixel(3, 20), clLime);
    EXPECT_EQ(icon.Pixels().GetAlpha(3, 20), 255);
    EXPECT_EQ(icon.Pixels().GetAlpha(28, 20), 0);

    const std::string path = TempPath("copy.ico");
    icon.SaveToFile(path);
    Icon copy;
    copy.LoadFromFile(path);
    EXPECT_EQ(copy.Bytes(), icon.Bytes());
    std::remove(path.c_str());
    EXPECT_THROW(Icon().SaveToFile(path), Exception);
}

TEST(Icon, DamagedDirectoriesAreRefused)
{
    std::ifstream in(DataPath("im-two-sizes.ico"), std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Works on a copy of `good`, so the cases do not add up; `offset` moves on by one for each
    // byte written.
    auto patched = [&](size_t offset, std::initializer_list<unsigned char> values) {
        std::string bytes = good;
        for (unsigned char v : values)
            bytes[offset++] = char(v);
        return bytes;
    };
    // Bytes 2 and 3 hold the type (1 icon, 2 cursor) and bytes 4 and 5 the number of images.
    // Entries of 16 bytes follow from byte 6, each with its image's file offset at +12, so 6 + 16
    // + 12 is that field in the second entry.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cursor type", patched(2, {2, 0})},
        {"no images", patched(4, {0, 0})},
        {"directory beyond the file", patched(4, {0xFF, 0xFF})},
        {"image beyond the file", patched(6 + 16 + 12, {0xF0, 0xFF, 0, 0})},
        {"huge declared bitmap", patched(1166 + 4, {0xFF, 0xFF, 0, 0})},
        {"cut short", good.substr(0, 1000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Icon icon;
        EXPECT_THROW(icon.LoadFromBytes(c.bytes), Exception);
        EXPECT_TRUE(icon.Empty());
        EXPECT_EQ(icon.Width(), 0);
    }
}

TEST(Bitmap, AlphaChannelSwitchesKeepColours)
{
    Bitmap bitmap = Picture(4, 4, pf24bit);
    EXPECT_FALSE(bitmap.HasAlpha());
    // Without an alpha channel each pixel inside the picture counts as opaque.
    EXPECT_EQ(bitmap.GetAlpha(0, 0), 255);
    bitmap.SetAlphaChannel(true);
    EXPECT_TRUE(bitmap.HasAlpha());
    EXPECT_EQ(bitmap.GetPixel(0, 0), clRed);
    EXPECT_EQ(bitmap.GetAlpha(3, 3), 255);
    // The alpha channel survives the resize, and the area that is added comes out white.
    bitmap.SetSize(6, 6);
    EXPECT_TRUE(bitmap.HasAlpha());
    EXPECT_EQ(bitmap.GetPixel(5, 5), clWhite);
    bitmap.SetAlphaChannel(false);
    EXPECT_EQ(bitmap.GetPixel(3, 3), clBlue);
    // A position outside the picture does not raise; its alpha is 0, unlike the 255 of a pixel
    // inside.
    EXPECT_EQ(bitmap.GetAlpha(-1, 0), 0);
}

TEST(Icon, DamagedPngAndIconBytesNeverCrashTheReaders)
{
    // Deterministic byte damage of the ImageMagick files: each read either loads a picture within
    // the limits or raises Exception.
    auto read = [](const char* name) {
        std::ifstream in(DataPath(name), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string png = read("im-alpha.png");
    const std::string ico = read("im-two-sizes.ico");
    std::uint32_t seed = 4711;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    int loaded = 0;
    for (int round = 0; round < 200; ++round) {
        for (const std::string* original : {&png, &ico}) {
            std::string bytes = *original;
            for (int k = 0, n = 1 + int(next() % 4); k < n; ++k) {
                const char damage = char(next());
                // Here the signature may be hit as well, because the reader is chosen by which
                // original the bytes came from and not by their content.
                bytes[next() % bytes.size()] = damage;
            }
            // The new length may be 0, so the readers also have to cope with an empty string.
            if (next() % 4 == 0)
                bytes.resize(next() % bytes.size());
            try {
                if (original == &png) {
                    PngImage image;
                    image.LoadFromBytes(bytes);
                    EXPECT_EQ(image.Pixels().Width(), image.Width());
                } else {
                    Icon image;
                    image.LoadFromBytes(bytes);
                    EXPECT_LE(image.Width(), 32767);
                }
                ++loaded;
            } catch (const Exception&) {
            }
        }
    }
    EXPECT_GT(loaded, 0);
}
