// Metafiles: record checks, the placeable header made for bare WMF records, a lone bitmap taken
// out, and drawing through a canvas (pixel probes on an image).
#include "QtMessages.h"
#include "platform/Bitmap.h"
#include "platform/Exception.h"
#include "platform/Metafile.h"
#include "platform/MetafileCanvas.h"
#include "platform/QtCanvas.h"
#include "platform/RecordingCanvas.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

void Put16(std::string& s, int v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void Record(std::string& s, int function, std::initializer_list<int> params)
{
    const int words = 3 + static_cast<int>(params.size());
    Put16(s, words);
    Put16(s, 0);
    Put16(s, function);
    for (int p : params)
        Put16(s, p);
}

// Bare WMF records: a 100 x 50 window, the left half red and the right half blue.
std::string TwoColourWmf()
{
    std::string body;
    Record(body, 0x0103, {8});             // SetMapMode anisotropic
    Record(body, 0x020B, {0, 0});          // SetWindowOrg
    Record(body, 0x020C, {50, 100});       // SetWindowExt y, x
    Record(body, 0x02FC, {0, 0x00FF, 0x0000, 0}); // CreateBrushIndirect solid red
    Record(body, 0x012D, {0});             // SelectObject
    Record(body, 0x02FA, {5, 0, 0, 0, 0}); // CreatePenIndirect null pen
    Record(body, 0x012D, {1});
    Record(body, 0x041B, {51, 51, 0, 0});  // Rectangle bottom, right, top, left
    Record(body, 0x02FC, {0, 0x0000, 0x00FF, 0}); // blue brush
    Record(body, 0x012D, {2});
    Record(body, 0x041B, {51, 101, 0, 50});
    Record(body, 0x0000, {});
    std::string header;
    Put16(header, 1);
    Put16(header, 9);
    Put16(header, 0x0300);
    const int words = static_cast<int>((18 + body.size()) / 2);
    Put16(header, words & 0xFFFF);
    Put16(header, words >> 16);
    Put16(header, 3);
    Put16(header, 7);
    Put16(header, 0);
    Put16(header, 0);
    return header + body;
}

TEST(Metafile, BareRecordsGetAPlaceableHeaderAndDraw)
{
    qv::Metafile metafile;
    metafile.LoadFromWindowsBits(TwoColourWmf(), 80, 40);
    EXPECT_EQ(metafile.Width, 80);
    EXPECT_EQ(metafile.Height, 40);
    qv::Metafile reloaded;
    reloaded.LoadFromBytes(metafile.Bytes());
    EXPECT_EQ(reloaded.Width, 80);
    EXPECT_EQ(reloaded.Height, 40);

    QImage image(80, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        qv::QtCanvas canvas(image);
        ASSERT_TRUE(metafile.Draw(canvas, qv::TRect{0, 0, 80, 40}));
    }
    EXPECT_EQ(QColor(image.pixel(15, 20)), QColor(Qt::red));
    EXPECT_EQ(QColor(image.pixel(65, 20)), QColor(Qt::blue));
}

// Bare records in a fixed mapping mode, as a metafile picture of that mode holds them: no window
// of their own, a red square at the origin and a blue one beside it, one unit of `side` each way.
std::string FixedModeWmf(int side, bool yUp)
{
    const int y = yUp ? -side : side;
    std::string body;
    Record(body, 0x02FC, {0, 0x00FF, 0x0000, 0});
    Record(body, 0x012D, {0});
    Record(body, 0x02FA, {5, 0, 0, 0, 0});
    Record(body, 0x012D, {1});
    Record(body, 0x041B, {y, side, 0, 0});
    Record(body, 0x02FC, {0, 0x0000, 0x00FF, 0});
    Record(body, 0x012D, {2});
    Record(body, 0x041B, {y, 2 * side, 0, side});
    Record(body, 0x0000, {});
    std::string header;
    for (int v : {1, 9, 0x0300})
        Put16(header, v);
    const int words = static_cast<int>((18 + body.size()) / 2);
    for (int v : {words & 0xFFFF, words >> 16, 3, 7, 0, 0})
        Put16(header, v);
    return header + body;
}

TEST(Metafile, RecordsOfAFixedMappingModeDrawInItsUnits)
{
    const struct {
        int mode, side, extX, extY;
        bool yUp;
        int widthPx, heightPx;
    } cases[] = {
        {6, 720, 1440, 720, true, 96, 48},  // twips, y upwards
        {3, 1270, 2540, 1270, true, 96, 48}, // hundredths of a millimetre
        {1, 48, 96, 48, false, 96, 48},     // pixels, y downwards
        {6, 720, 0, 0, true, 96, 48},       // extents from the pixel size
        {1, 48, 96, 48, false, 0, 0},       // the pixel size from the extents
        {6, 720, 1440, 720, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.widthPx);
        qv::Metafile metafile;
        metafile.LoadFromWindowsBits(FixedModeWmf(c.side, c.yUp), c.widthPx, c.heightPx, c.mode, c.extX, c.extY);
        EXPECT_EQ(metafile.Width, 96);
        EXPECT_EQ(metafile.Height, 48);
        QImage image(96, 48, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            qv::QtCanvas canvas(image);
            ASSERT_TRUE(metafile.Draw(canvas, qv::TRect{0, 0, 96, 48}));
        }
        EXPECT_EQ(QColor(image.pixel(20, 5)), QColor(Qt::red));
        EXPECT_EQ(QColor(image.pixel(20, 42)), QColor(Qt::red));
        EXPECT_EQ(QColor(image.pixel(75, 24)), QColor(Qt::blue));
    }
}

// WMF and EMF drawn by LibreOffice Draw from two-colours.svg (tests/data/platform/metafile): the
// left half red, the right half blue with a green disc in its middle.
TEST(Metafile, LibreOfficeMetafilesDrawAsVectors)
{
    for (const char* name : {"two-colours.wmf", "two-colours.emf"}) {
        SCOPED_TRACE(name);
        qv::Metafile metafile;
        metafile.LoadFromFile(std::string(QV_TEST_DATA) + "/platform/metafile/" + name);
        EXPECT_EQ(metafile.Enhanced(), std::string(name).ends_with(".emf"));
        // The size LibreOffice declares: 3.78 cm by 1.78 cm.
        EXPECT_NEAR(metafile.Width, 143, 1);
        EXPECT_NEAR(metafile.Height, 67, 1);
        QImage image(160, 80, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            qv::QtCanvas canvas(image);
            ASSERT_TRUE(metafile.Draw(canvas, qv::TRect{0, 0, 160, 80}));
        }
        EXPECT_EQ(QColor(image.pixel(20, 40)), QColor(Qt::red));
        EXPECT_EQ(QColor(image.pixel(90, 10)), QColor(Qt::blue));
        EXPECT_EQ(QColor(image.pixel(120, 40)), QColor(Qt::green));
    }
}

TEST(Metafile, DamagedRecordsAreRefused)
{
    std::string wmf = TwoColourWmf();
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"truncated", wmf.substr(0, wmf.size() - 10)},
        {"no end record", wmf.substr(0, wmf.size() - 6)},
        {"record too long", [&] { std::string b = wmf; b[18] = 'x'; return b; }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(qv::WmfRecordsValid(c.bytes));
        qv::Metafile metafile;
        EXPECT_THROW(metafile.LoadFromWindowsBits(c.bytes, 10, 10), qv::Exception);
        EXPECT_TRUE(metafile.Empty());
    }
}

// ---- EMF records, built field by field --------------------------------------------------------

void Put32(std::string& s, std::uint32_t v)
{
    Put16(s, static_cast<int>(v & 0xFFFF));
    Put16(s, static_cast<int>(v >> 16));
}

// A record of that kind: its fields after the kind and size, then `tail`, padded to 4 bytes.
std::string EmfRecord(std::uint32_t type, std::initializer_list<std::uint32_t> fields, std::string tail = {})
{
    std::string r;
    Put32(r, type);
    Put32(r, 0);
    for (std::uint32_t f : fields)
        Put32(r, f);
    r += tail;
    r.append((4 - r.size() % 4) % 4, '\0');
    const std::string size = [&] { std::string b; Put32(b, static_cast<std::uint32_t>(r.size())); return b; }();
    r.replace(4, 4, size);
    return r;
}

std::string Utf16(std::u16string_view text)
{
    std::string bytes;
    for (char16_t c : text)
        Put16(bytes, c);
    return bytes;
}

// The header of a picture 100 x 50 pixels with four object slots; `tail` follows its 88 bytes.
std::string EmfHeader(std::uint32_t descriptionLength = 0, std::uint32_t descriptionAt = 0, std::string tail = {})
{
    return EmfRecord(1, {0, 0, 99, 49, 0, 0, 2646, 1323, 0x464D4520, 0x10000, 0, 0, 4, descriptionLength, descriptionAt,
                            0, 1024, 768, 320, 240},
        std::move(tail));
}

std::string Emf(const std::vector<std::string>& records, const std::string& header = EmfHeader())
{
    std::string emf = header;
    for (const std::string& r : records)
        emf += r;
    return emf + EmfRecord(14, {0, 0, 20});
}

// A red box over the whole picture, without outline.
std::vector<std::string> RedBox()
{
    return {EmfRecord(39, {1, 0, 0x0000FF, 0}), EmfRecord(37, {1}), EmfRecord(37, {0x80000008}),
        EmfRecord(43, {0, 0, 100, 50})};
}

// EXTTEXTOUTW (or A) of `text` at (10, 10) with its rectangle and advances.
std::string TextRecord(std::uint32_t options, std::u16string_view text, bool wide = true, std::uint32_t chars = 0,
    std::uint32_t dxAt = 0)
{
    std::string string = wide ? Utf16(text) : std::string(text.begin(), text.end());
    string.append((4 - string.size() % 4) % 4, '\0');
    const auto n = static_cast<std::uint32_t>(text.size());
    std::string dx;
    for (std::uint32_t i = 0; i < n; ++i)
        Put32(dx, 7);
    return EmfRecord(wide ? 84 : 83,
        {0, 0, 0, 0, 1, 0, 0, 10, 10, chars ? chars : n, 76, options, 0, 0, 0, 0,
            dxAt ? dxAt : 76 + static_cast<std::uint32_t>(string.size())},
        string + dx);
}

// EXTCREATEFONTINDIRECTW of slot 2 with that face, 20 pixels high.
std::string FontRecord(std::u16string_view face)
{
    std::string faceName = Utf16(face);
    faceName.resize(64, '\0');
    return EmfRecord(82, {2, static_cast<std::uint32_t>(-20), 0, 0, 0, 400, 0, 0}, faceName);
}

// STRETCHDIBITS of a DIB (header, colours, bits) over the left half; `bitsSize` 0: the bits given.
std::string DibRecord(std::int32_t width, std::int32_t height, int bitCount, std::uint32_t compression,
    const std::string& colours, const std::string& bits, std::uint32_t bitsSize = 0, std::uint32_t headerAt = 80)
{
    std::string dib;
    for (std::uint32_t v : {40u, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)})
        Put32(dib, v);
    Put16(dib, 1);
    Put16(dib, bitCount);
    const auto colourCount = static_cast<std::uint32_t>(colours.size() / 4);
    for (std::uint32_t v : {compression, static_cast<std::uint32_t>(bits.size()), 0u, 0u, colourCount, 0u})
        Put32(dib, v);
    const auto headerSize = static_cast<std::uint32_t>(40 + colours.size());
    return EmfRecord(81,
        {0, 0, 49, 49, 0, 0, 0, 0, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(std::abs(height)), headerAt,
            headerSize, 80 + headerSize, bitsSize ? bitsSize : static_cast<std::uint32_t>(bits.size()), 0, 0x00CC0020, 50,
            50},
        dib + colours + bits);
}

// The picture drawn into a white image of 100 x 50; false when it is not drawn.
bool DrawEmf(const std::string& emf, QImage* drawn = nullptr)
{
    qv::Metafile metafile;
    metafile.LoadFromBytes(emf);
    QImage image(100, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    qv::QtCanvas canvas(image);
    const bool ok = metafile.Draw(canvas, qv::TRect{0, 0, 100, 50});
    canvas.EndPaint();
    if (drawn)
        *drawn = image;
    return ok;
}

TEST(Metafile, EmfRecordsWhoseFieldsRunPastThemAreRefused)
{
    const std::string rgb24(48, '\x40');
    const std::string pixel8 = std::string("\x01\x01\x00\x00", 4);
    const std::string twoColours = std::string("\0\0\xFF\0\xFF\0\0\0", 8);
    // Its bits before its header, which ends the record.
    const std::string patternBrush = EmfRecord(94, {3, 0, 80, 40, 32, 48}, rgb24 + DibRecord(4, 4, 24, 0, "", rgb24).substr(80, 40));
    std::string header100 = EmfHeader(0, 0, std::string(12, '\0'));
    header100.replace(88, 8, std::string("\x28\0\0\0\x60\0\0\0", 8)); // 40 bytes of pixel format at 96
    const struct {
        const char* name;
        std::string emf;
    } cases[] = {
        {"header description beyond the record", Emf(RedBox(), EmfHeader(136, 0x800))},
        {"header pixel format beyond the record", Emf(RedBox(), header100)},
        {"text beyond its record", Emf({TextRecord(0, u"abcd", true, 50)})},
        {"8-bit text beyond its record", Emf({TextRecord(0, u"abcd", false, 500)})},
        {"advances beyond the record", Emf({TextRecord(0, u"abcd", true, 0, 0x10000)})},
        {"small text beyond its record", Emf({EmfRecord(108, {10, 10, 40, 0x100, 1, 0, 0}, Utf16(u"ab"))})},
        {"points beyond the record", Emf({EmfRecord(86, {0, 0, 0, 0, 1000})})},
        {"a polygon count past the points",
            Emf({EmfRecord(91, {0, 0, 0, 0, 2, 5, 3, 4, 0, 0, 9, 0, 9, 9, 0, 9, 5, 5})})},
        {"polygon counts that wrap 32 bits", Emf({EmfRecord(8, {0, 0, 0, 0, 0x40000000, 1, 1, 3, 3})})},
        {"a Bezier without points", Emf({EmfRecord(85, {0, 0, 0, 0, 0})})},
        {"rows beyond the bits", Emf({DibRecord(4, 4, 24, 0, "", rgb24.substr(0, 16))})},
        {"bitmap header beyond the record", Emf({DibRecord(4, 4, 24, 0, "", rgb24, 0, 0x1000)})},
        {"rows packed, which the library reads past", Emf({DibRecord(4, 1, 8, 1, twoColours, pixel8)})},
        {"pattern brush bits read from its header on", Emf({patternBrush})},
        {"comment data beyond the record", Emf({EmfRecord(70, {100, 0x43494447})})},
        {"region rectangles beyond its data", Emf({EmfRecord(71, {0, 0, 0, 0, 32, 1, 32, 1, 5, 80, 0, 0, 0, 0})})},
        {"a record shorter than its fields", Emf({EmfRecord(35, {0, 0})})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(qv::EmfRecordsValid(c.emf));
        EXPECT_FALSE(DrawEmf(c.emf)) << "drawn as a picture that could not be read";
    }
    // The records of the cases whole: read and drawn.
    const std::string sound[] = {
        Emf(RedBox(), EmfHeader(13, 88, Utf16(std::u16string(u"Quorvix\0Obr\0\0", 13)))),
        Emf(RedBox(), EmfHeader(0, 0, std::string("\x28\0\0\0\x60\0\0\0", 8) + std::string(44, '\0'))),
        Emf({TextRecord(0, u"abcd"), TextRecord(0, u"abcd", false)}),
        Emf({EmfRecord(86, {0, 0, 0, 0, 2, 0, 0, 9, 9}), EmfRecord(85, {0, 0, 0, 0, 1, 3, 3})}),
        Emf({EmfRecord(91, {0, 0, 0, 0, 2, 7, 3, 4, 0, 0, 9, 0, 9, 9, 0, 9, 5, 5, 6, 6, 7, 7})}),
        Emf({DibRecord(4, 4, 24, 0, "", rgb24), DibRecord(2, 2, 8, 0, twoColours, std::string("\0\1\0\0\1\0\0\0", 8))}),
        Emf({EmfRecord(70, {8, 0x43494447, 0}), EmfRecord(71, {0, 0, 0, 0, 48, 1, 32, 1, 1, 16, 0, 0, 9, 9, 0, 0, 9, 9})}),
    };
    for (const std::string& emf : sound) {
        SCOPED_TRACE(&emf - sound);
        EXPECT_TRUE(qv::EmfRecordsValid(emf));
        EXPECT_TRUE(DrawEmf(emf));
    }
}

TEST(Metafile, EmfTextsAndFacesOfEveryKindDrawWithThePicture)
{
    // Text whose characters would end its place in the SVG the drawing library writes, a face
    // whose name would end its attribute, text in glyph numbers with and without characters
    // (which the library would look up in whatever face the system has, resetting the system's
    // font configuration under the program), text without characters and a blit without a
    // bitmap, all over a red box: the picture is drawn.
    std::vector<std::string> records = RedBox();
    for (const std::string& r : {FontRecord(u"Ar\"ial<&>"), EmfRecord(37, {2}), TextRecord(0, u"a]]>b\u000B\uFFFF"),
             TextRecord(0, u"x]]>", false), TextRecord(0x10, u"\uFFFF\u1234"), TextRecord(0x10, u"", false),
             EmfRecord(108, {10, 10, 0, 0x100, 1, 0, 0}),
             EmfRecord(77, {0, 0, 9, 9, 0, 0, 9, 9, 0x00CC0020, 0, 0, 0x3F800000, 0, 0, 0x3F800000, 0, 0, 0, 0, 0, 0, 0, 0, 9, 9})})
        records.push_back(r);
    const std::string emf = Emf(records, EmfHeader(13, 88, Utf16(std::u16string(u"Quorvix\0Obr\0\0", 13))));
    QImage image;
    ASSERT_TRUE(DrawEmf(emf, &image));
    EXPECT_EQ(QColor(image.pixel(90, 40)), QColor(Qt::red));

    // What goes to the library: no description, the glyph text, the empty text and the blit
    // passed over, the texts and the face plain.
    const std::optional<std::string> copy = qv::EmfForDrawing(emf);
    ASSERT_TRUE(copy.has_value());
    ASSERT_EQ(copy->size(), emf.size());
    EXPECT_EQ(copy->substr(60, 8), std::string(8, '\0'));
    std::vector<std::uint32_t> kinds;
    for (std::size_t at = 0; at < copy->size();) {
        kinds.push_back(static_cast<std::uint8_t>((*copy)[at]) | static_cast<std::uint8_t>((*copy)[at + 3]) << 24);
        at += static_cast<std::uint8_t>((*copy)[at + 4]) | static_cast<std::uint8_t>((*copy)[at + 5]) << 8;
    }
    EXPECT_EQ(kinds, (std::vector<std::uint32_t>{1, 39, 37, 37, 43, 82, 37, 84, 83, 0xFF0000FF, 0xFF0000FF,
                         0xFF0000FF, 0xFF0000FF, 14}));
    EXPECT_NE(copy->find(Utf16(u"Ar ial   ")), std::string::npos);
    EXPECT_NE(copy->find(Utf16(u"a]] b  ")), std::string::npos);
    EXPECT_NE(copy->find("x]] "), std::string::npos);
    // The same for 8-bit characters of a small text (which the library draws only when it is
    // followed by many records).
    const std::optional<std::string> small = qv::EmfForDrawing(Emf({EmfRecord(108, {10, 10, 3, 0x300, 1, 0, 0}, "]]>")}));
    ASSERT_TRUE(small.has_value());
    EXPECT_NE(small->find("]] "), std::string::npos);
}

TEST(Metafile, LoneBitmapIsTakenOut)
{
    // StretchDIBits with a 1 x 1 24-bit green DIB.
    std::string dib;
    for (int v : {40, 0, 1, 0, 1, 0}) // header size, width, height (32-bit each)
        Put16(dib, v);
    Put16(dib, 1);
    Put16(dib, 24);
    dib.append(24, '\0');
    dib += std::string("\x00\xFF\x00\x00", 4);
    std::string body;
    Record(body, 0x020C, {1, 1});
    const int words = 3 + 11 + static_cast<int>(dib.size()) / 2;
    Put16(body, words);
    Put16(body, 0);
    Put16(body, 0x0F43);
    for (int p : {0x0020, 0x00CC, 0, 1, 1, 0, 0, 1, 1, 0, 0})
        Put16(body, p);
    body += dib;
    Record(body, 0x0000, {});
    std::string wmf;
    for (int v : {1, 9, 0x0300})
        Put16(wmf, v);
    Put16(wmf, static_cast<int>((18 + body.size()) / 2));
    for (int v : {0, 0, 0, 0, 0})
        Put16(wmf, v);
    wmf += body;
    qv::Metafile metafile;
    metafile.LoadFromWindowsBits(wmf, 1, 1);
    auto bmp = metafile.SingleBitmap();
    ASSERT_TRUE(bmp.has_value());
    qv::Bitmap bitmap;
    bitmap.LoadFromBytes(*bmp);
    EXPECT_EQ(bitmap.GetPixel(0, 0), qv::clLime);
    qv::Metafile twoColours;
    twoColours.LoadFromWindowsBits(TwoColourWmf(), 10, 10);
    EXPECT_FALSE(twoColours.SingleBitmap().has_value());
}

}

namespace {

// The picture drawn stretched into a white image of width x height.
QImage DrawnAt(const qv::Metafile& metafile, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    qv::QtCanvas canvas(image);
    EXPECT_TRUE(metafile.Draw(canvas, qv::TRect{0, 0, width, height}));
    canvas.EndPaint();
    return image;
}

int DarkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    return dark;
}

// A red box (10, 10)-(50, 30) without outline (a box without pen leaves out its right and bottom
// edges), a blue line along y = 35 from x 0 to 40, a 4 x 4
// yellow bitmap at (44, 32) and big black text at (2, 40); only a box (0, 0)-(8, 8) of a green
// fill of everything shows through the clip.
void DrawSample(qv::Canvas& canvas)
{
    canvas.Pen().Style = qv::psClear;
    canvas.Brush().Color = qv::clRed;
    canvas.Rectangle(10, 10, 51, 31);
    canvas.Pen().Style = qv::psSolid;
    canvas.Pen().Color = qv::clBlue;
    canvas.MoveTo(0, 35);
    canvas.LineTo(40, 35);
    qv::Bitmap yellow(4, 4);
    yellow.Fill(qv::clYellow);
    canvas.Draw(44, 32, yellow);
    canvas.Brush().Style = qv::bsClear;
    canvas.Font().Name = "Arial";
    canvas.Font().Height = -20;
    canvas.Font().Color = qv::clBlack;
    canvas.TextOut(2, 40, "Hi");
    canvas.SelectClipRect(qv::TRect{0, 0, 8, 8});
    canvas.Brush().Style = qv::bsSolid;
    canvas.Brush().Color = qv::clLime;
    canvas.FillRect(qv::TRect{0, 0, 200, 200});
}

}

TEST(Metafile, ARecordingCanvasDrawsBackAndWritesAnEmfThatReadsBack)
{
    qv::Metafile metafile;
    {
        qv::MetafileCanvas canvas(metafile);
        DrawSample(canvas);
        EXPECT_FALSE(metafile.Recorded()) << "the metafile takes the drawing when the recording ends";
    }
    ASSERT_TRUE(metafile.Recorded());
    ASSERT_TRUE(metafile.Enhanced());
    // Without a size of its own the picture reaches to the drawing's right and bottom edges.
    EXPECT_EQ(metafile.Width, 50);
    EXPECT_GE(metafile.Height, 50);
    EXPECT_LE(metafile.Height, 70);

    qv::Metafile reloaded;
    reloaded.LoadFromBytes(metafile.Bytes());
    EXPECT_FALSE(reloaded.Recorded());
    EXPECT_EQ(reloaded.Width, metafile.Width);
    EXPECT_EQ(reloaded.Height, metafile.Height);
    ASSERT_TRUE(qv::EmfRecordsValid(metafile.Bytes()));

    // Played back and read back from the EMF, twice the size: the same picture.
    const int w = 2 * metafile.Width, h = 2 * metafile.Height;
    for (const qv::Metafile* picture : {&metafile, &reloaded}) {
        SCOPED_TRACE(picture == &metafile ? "played back" : "read back");
        const QImage image = DrawnAt(*picture, w, h);
        EXPECT_EQ(QColor(image.pixel(60, 40)), QColor(Qt::red));
        EXPECT_EQ(QColor(image.pixel(21, 21)), QColor(Qt::red));
        EXPECT_EQ(QColor(image.pixel(60, 15)), QColor(Qt::white));
        EXPECT_EQ(QColor(image.pixel(40, 70)).blue(), 255);
        EXPECT_EQ(QColor(image.pixel(92, 68)), QColor(Qt::yellow));
        EXPECT_EQ(QColor(image.pixel(4, 4)), QColor(Qt::green));
        EXPECT_EQ(QColor(image.pixel(70, 10)), QColor(Qt::white)) << "the fill outside the clip";
        EXPECT_GT(DarkPixels(image.copy(0, 80, w, h - 80)), 40) << "the text";
    }

    // A canvas other than Qt's gets the recording as pixels.
    qv::RecordingCanvas other(200, 200);
    EXPECT_TRUE(metafile.Draw(other, qv::TRect{5, 5, 25, 25}));
    EXPECT_EQ(other.Lines("StretchDraw"), std::vector<std::string>{"StretchDraw 5,5,25,25 20x20"});
}

TEST(Metafile, ARecordingIsWrittenWithoutWarnings)
{
    QtMessages messages;
    qv::Metafile metafile;
    {
        qv::MetafileCanvas canvas(metafile);
        DrawSample(canvas);
    }
    EXPECT_FALSE(metafile.Bytes().empty());
    EXPECT_FALSE(metafile.WindowsMetafileBytes().empty());
    EXPECT_EQ(messages.All, std::vector<std::string>());
}

TEST(Metafile, AnEnhancedPictureAlsoGoesAsAnOldStyleMetafile)
{
    qv::Metafile metafile;
    {
        qv::MetafileCanvas canvas(metafile);
        DrawSample(canvas);
    }
    qv::Metafile fromFile;
    fromFile.LoadFromBytes(metafile.Bytes());
    // Recorded, and played from its EMF: either way a WMF that reads back as the same picture.
    for (const qv::Metafile* picture : {&metafile, &fromFile}) {
        SCOPED_TRACE(picture == &metafile ? "recorded" : "read from its EMF");
        const std::string wmf = picture->WindowsMetafileBytes();
        ASSERT_TRUE(qv::WmfRecordsValid(wmf));
        qv::Metafile old;
        old.LoadFromBytes(wmf);
        EXPECT_FALSE(old.Enhanced());
        EXPECT_EQ(old.Width, metafile.Width);
        EXPECT_EQ(old.Height, metafile.Height);
        const QImage image = DrawnAt(old, 2 * metafile.Width, 2 * metafile.Height);
        EXPECT_EQ(QColor(image.pixel(60, 40)), QColor(Qt::red));
        EXPECT_EQ(QColor(image.pixel(60, 15)), QColor(Qt::white));
        EXPECT_EQ(QColor(image.pixel(92, 68)), QColor(Qt::yellow));
        EXPECT_EQ(QColor(image.pixel(4, 4)), QColor(Qt::green));
        EXPECT_EQ(QColor(image.pixel(70, 10)), QColor(Qt::white)) << "the fill outside the clip";
    }
    // An old-style metafile is its own bytes.
    qv::Metafile old;
    old.LoadFromWindowsBits(TwoColourWmf(), 80, 40);
    EXPECT_EQ(old.WindowsMetafileBytes(), old.Bytes());
}

TEST(Metafile, ARecordingKeepsTheSizeSetAndReplacesThePicture)
{
    qv::Metafile metafile;
    metafile.LoadFromWindowsBits(TwoColourWmf(), 80, 40);
    {
        qv::MetafileCanvas canvas(metafile);
        canvas.Pen().Style = qv::psClear;
        canvas.Brush().Color = qv::clBlue;
        canvas.Rectangle(60, 20, 200, 200);
    }
    EXPECT_EQ(metafile.Width, 80);
    EXPECT_EQ(metafile.Height, 40);
    const QImage image = DrawnAt(metafile, 80, 40);
    EXPECT_EQ(QColor(image.pixel(10, 10)), QColor(Qt::white)) << "the earlier picture is gone";
    EXPECT_EQ(QColor(image.pixel(70, 30)), QColor(Qt::blue));

    // Reading bytes drops the recording; a canvas whose metafile went first keeps nothing.
    metafile.LoadFromBytes(metafile.Bytes());
    EXPECT_FALSE(metafile.Recorded());
    auto gone = std::make_unique<qv::Metafile>();
    qv::MetafileCanvas canvas(*gone);
    canvas.Rectangle(0, 0, 5, 5);
    canvas.Detach();
    gone.reset();
    canvas.Finish();

    // Nothing drawn: an empty picture, which draws nothing.
    qv::Metafile empty;
    qv::MetafileCanvas(empty).Finish();
    EXPECT_TRUE(empty.Recorded());
    EXPECT_EQ(empty.Width, 0);
    EXPECT_TRUE(qv::EmfRecordsValid(empty.Bytes()));
    EXPECT_EQ(QColor(DrawnAt(empty, 4, 4).pixel(1, 1)), QColor(Qt::white));
}
