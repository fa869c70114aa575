// Clipboard formats: registered numbers, MIME types, every format round-tripped through QMimeData,
// data of other programs, the packed-bitmap and file-list readers on damaged input, and the
// writing guard that keeps what was put when a later format fails.
#include "platform/Clipboard.h"

#include "platform/Bitmap.h"
#include "platform/Exception.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Spells a number as four bytes, low byte first whatever the host's byte order, so 0xF800 becomes
// 00 F8 00 00.
std::string U32(std::uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return s;
}

// The braces build the string from two characters, so a zero byte counts and the length stays 2.
std::string U16(std::uint16_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// A packed bitmap header: width, height, bits, compression, colours used, with headerSize bytes.
std::string InfoHeader(std::uint32_t headerSize, int width, int height, int bits, std::uint32_t compression,
    std::uint32_t colorsUsed)
{
    // The fields add up to 40 bytes: three of 4, two of 2 (the first is the plane count, 1) and
    // six more of 4.
    std::string h = U32(headerSize) + U32(static_cast<std::uint32_t>(width)) + U32(static_cast<std::uint32_t>(height))
        + U16(1) + U16(static_cast<std::uint16_t>(bits)) + U32(compression) + U32(0) + U32(0) + U32(0)
        + U32(colorsUsed) + U32(0);
    // Larger headers are filled up with zeros; with 40 nothing changes.
    h.resize(headerSize, '\0');
    // The masks take bytes 40 to 51. After a 40-byte header they are not part of it, and the
    // caller appends them.
    if (headerSize >= 56 && compression == 3) // masks inside a larger header
        h.replace(40, 12, U32(0xF800) + U32(0x07E0) + U32(0x001F));
    return h;
}

} // namespace

TEST(ClipboardTest, NamesGetOneNumberEachAndTravelAsTheirMimeTypes)
{
    const qv::ClipFormat rvf = qv::RegisterClipboardFormat("ZozaRiza Format");
    EXPECT_GE(rvf, 0xC000u);
    // Names are matched without regard to case, so this finds the first registration instead of
    // making a second number.
    EXPECT_EQ(qv::RegisterClipboardFormat("zozariza FORMAT"), rvf);
    EXPECT_NE(qv::RegisterClipboardFormat("Rich Text Format"), rvf);
    EXPECT_EQ(qv::RegisterClipboardFormat(""), 0u);
    // The spelling of the first registration is kept, although the name was registered again in
    // other case.
    EXPECT_EQ(qv::GetClipboardFormatName(rvf), "ZozaRiza Format");
    EXPECT_EQ(qv::GetClipboardFormatName(qv::CF_TEXT), "");
    // Several formats share one MIME type, which the tests below depend on. A registered name
    // without a type of its own is lowered, its space becomes a hyphen, and a prefix is added.
    // 0xBFFF lies just below the registered numbers and has no type.
    const std::pair<qv::ClipFormat, const char*> cases[] = {
        {qv::CF_TEXT, "text/plain"},
        {qv::CF_UNICODETEXT, "text/plain"},
        {qv::RegisterClipboardFormat("Rich Text Format"), "text/rtf"},
        {qv::RegisterClipboardFormat("HTML Format"), "text/html"},
        {qv::CF_HDROP, "text/uri-list"},
        {qv::RegisterClipboardFormat("UniformResourceLocator"), "text/uri-list"},
        {qv::CF_DIB, "application/x-qt-image"},
        {qv::CF_BITMAP, "application/x-qt-image"},
        {qv::CF_ENHMETAFILE, "image/x-emf"},
        {rvf, "application/x-qv-zozariza-format"},
        {0xBFFF, ""},
    };
    for (const auto& [format, mime] : cases) {
        SCOPED_TRACE(format);
        EXPECT_EQ(qv::MimeTypeOfFormat(format), mime);
    }
}

TEST(ClipboardTest, EveryFormatRoundTripsThroughMimeData)
{
    const qv::ClipFormat rvf = qv::RegisterClipboardFormat("ZozaRiza Format");
    const qv::ClipFormat url = qv::RegisterClipboardFormat("UniformResourceLocator");
    const qv::ClipFormat rtf = qv::RegisterClipboardFormat("Rich Text Format");
    QMimeData data;
    // "žluťoučký" in Windows-1250, read back also as UTF-16.
    qv::PutFormat(data, qv::CF_TEXT, std::string("\x9Elu\x9Dou\xE8k\xFD", 9) + '\0');
    // The closing zero belongs to the clipboard format and not to the text: it is dropped on the
    // way in and added again on reading.
    EXPECT_EQ(data.text(), QString::fromUtf8("žluťoučký"));
    EXPECT_EQ(qv::GetFormat(data, qv::CF_TEXT), std::string("\x9Elu\x9Dou\xE8k\xFD", 9) + '\0');
    // Four UTF-16 units, low byte first, and a zero unit: 7E 01 is U+017E, 65 01 is U+0165. The
    // length of 10 is given because the literal contains zeros.
    const std::string wide = std::string("\x7E\x01" "l\0u\0" "\x65\x01" "\0\0", 10);
    qv::PutFormat(data, qv::CF_UNICODETEXT, wide);
    EXPECT_EQ(qv::GetFormat(data, qv::CF_UNICODETEXT), wide);
    // Both text formats live in the single text/plain entry, so the second put replaced the longer
    // word.
    EXPECT_EQ(data.text(), QString::fromUtf8("žluť"));

    // Zeros inside a private format must survive, hence the explicit length of 9.
    const std::string body = std::string("\x05\0\0\0RVF\0x", 9);
    qv::PutFormat(data, rvf, body);
    EXPECT_EQ(qv::GetFormat(data, rvf), body);
    qv::PutFormat(data, rtf, "{\\rtf1 x}");
    EXPECT_EQ(data.data("text/rtf"), QByteArray("{\\rtf1 x}"));

    // Local files and an address share the address list; paths stay UTF-8.
    qv::PutFormat(data, url, std::string("https://example.org/a b") + '\0');
    qv::PutFormat(data, qv::CF_HDROP, qv::MakeDropFiles({"/tmp/kůň.txt", "/tmp/b"}));
    // The address put before is not among the files, and putting the files has not removed it, as
    // the read of url below shows.
    EXPECT_EQ(qv::ReadDropFiles(*qv::GetFormat(data, qv::CF_HDROP)),
        (std::vector<std::string>{"/tmp/kůň.txt", "/tmp/b"}));
    // The address comes back in its encoded form, the space as %20, with a closing zero.
    EXPECT_EQ(qv::GetFormat(data, url), std::string("https://example.org/a%20b") + '\0');

    // Unequal sides and marks in opposite corners reveal swapped axes or rows read in the wrong
    // order.
    qv::Bitmap bitmap(3, 2);
    bitmap.SetPixel(0, 0, qv::TColor(0x0000FF));
    bitmap.SetPixel(2, 1, qv::TColor(0x00FF00));
    qv::PutFormat(data, qv::CF_DIB, qv::DibFromBitmap(bitmap));
    // Put as one image format and read as the other: both are served by the same image entry.
    const qv::Bitmap back = qv::BitmapFromDib(*qv::GetFormat(data, qv::CF_BITMAP));
    EXPECT_EQ(back.Width(), 3);
    EXPECT_EQ(back.GetPixel(0, 0), qv::TColor(0x0000FF));
    EXPECT_EQ(back.GetPixel(2, 1), qv::TColor(0x00FF00));
    qv::PutFormat(data, qv::CF_ENHMETAFILE, "EMF");
    EXPECT_EQ(qv::GetFormat(data, qv::CF_ENHMETAFILE), "EMF");

    // The order follows the first put of each MIME type, and a shared type lists its formats side
    // by side, Unicode text before ANSI text.
    EXPECT_EQ(qv::FormatsOf(data), (std::vector<qv::ClipFormat>{qv::CF_UNICODETEXT, qv::CF_TEXT, rvf, rtf, qv::CF_HDROP,
                                       url, qv::CF_DIB, qv::CF_BITMAP, qv::CF_ENHMETAFILE}));
}

TEST(ClipboardTest, DataOfOtherProgramsOffersItsFormats)
{
    QMimeData data;
    data.setHtml("<b>x</b>");
    data.setText("x");
    data.setUrls({QUrl("https://example.org/")});
    EXPECT_EQ(qv::FormatsOf(data), (std::vector<qv::ClipFormat>{qv::RegisterClipboardFormat("HTML Format"),
                                       qv::CF_UNICODETEXT, qv::CF_TEXT,
                                       qv::RegisterClipboardFormat("UniformResourceLocator")}));
    // An address list alone is not enough for a file list: its only entry is a web address, not a
    // local file.
    EXPECT_FALSE(qv::HasFormat(data, qv::CF_HDROP));
    EXPECT_EQ(qv::GetFormat(data, qv::CF_HDROP), std::nullopt);
    EXPECT_EQ(qv::GetFormat(data, qv::RegisterClipboardFormat("ZozaRiza Format")), std::nullopt);
}

TEST(ClipboardTest, PackedBitmapHeadersAreHonouredAndDamageIsRefused)
{
    // 8 bits with two colours used, a 108-byte header, 16 bits with masks after a 40-byte header.
    const std::string twoColours = InfoHeader(40, 2, 1, 8, 0, 2) + U32(0x000000) + U32(0xFFFFFF) + std::string("\x01\x00\0\0", 4);
    // The pixels follow a table of just two colours. A reader expecting 256 entries would look for
    // them past the end. Index 1 is white, index 0 black, and two bytes pad the row to four.
    qv::Bitmap a = qv::BitmapFromDib(twoColours);
    EXPECT_EQ(a.GetPixel(0, 0), qv::TColor(0xFFFFFF));
    EXPECT_EQ(a.GetPixel(1, 0), qv::TColor(0x000000));
    // Pixels start after all 108 bytes. They are stored blue, green, red, so 00 00 FF is red,
    // which TColor keeps in its low byte.
    const std::string v4 = InfoHeader(108, 1, 1, 24, 0, 0) + std::string("\x00\x00\xFF\0", 4);
    EXPECT_EQ(qv::BitmapFromDib(v4).GetPixel(0, 0), qv::TColor(0x0000FF));
    const std::string masks = InfoHeader(40, 1, 1, 16, 3, 0) + U32(0xF800) + U32(0x07E0) + U32(0x001F) + U16(0xF800) + U16(0);
    // The five red bits are all set: 31 shifted left by 3 is 0xF8, the low bits staying zero
    // rather than being filled up to 0xFF.
    EXPECT_EQ(qv::BitmapFromDib(masks).GetPixel(0, 0), qv::TColor(0x0000F8)); // 5 bits of red

    const std::string damaged[] = {
        "",
        std::string(11, '\0'),
        InfoHeader(40, 1, 1, 8, 0, 0),                          // a colour table of 256 missing
        InfoHeader(40, 1, 1, 8, 0, 0x40000000) + U32(0),        // colours used beyond the data
        InfoHeader(40, 1, 1, 16, 3, 0) + U32(0xF800),           // masks cut off
        U32(0xFFFFFFF0) + std::string(60, '\0'),                // header larger than the data
        U32(20) + std::string(60, '\0'),                        // no such header
    };
    // The sizes are chosen to tempt careless arithmetic: 0x40000000 colours of 4 bytes make 2^32,
    // which wraps to 0 in 32 bits, and 0xFFFFFFF0 is -16 when taken as signed.
    for (const std::string& dib : damaged) {
        SCOPED_TRACE(dib.size());
        EXPECT_THROW(qv::BitmapFromDib(dib), qv::Exception);
    }
}

TEST(ClipboardTest, FileListsAreReadWithinTheirBytes)
{
    // An 8-bit list in the ANSI code page, the last name without its zero.
    const std::string narrow = U32(20) + U32(0) + U32(0) + U32(0) + U32(0) + std::string("k\xF9\xF2\0/b", 6);
    // The first number is the offset of the names, 20, and the fifth, zero, marks one-byte
    // characters. The names are returned in UTF-8.
    EXPECT_EQ(qv::ReadDropFiles(narrow), (std::vector<std::string>{"kůň", "/b"}));
    // One byte short of the 20-byte header, names starting beyond the data, and names starting
    // inside the header.
    const std::string bad[] = {std::string(19, '\0'), U32(400) + std::string(16, '\0'), U32(4) + std::string(16, '\0')};
    for (const std::string& bytes : bad)
        EXPECT_THROW(qv::ReadDropFiles(bytes), qv::Exception);
    EXPECT_TRUE(qv::ReadDropFiles(qv::MakeDropFiles({})).empty());
}

TEST(ClipboardTest, GuardPublishesOnceAndKeepsWhatWasPutWhenAFormatFails)
{
    qv::SetClipboardText("before");
    EXPECT_EQ(qv::ClipboardText(), "before");
    const qv::ClipFormat rvf = qv::RegisterClipboardFormat("ZozaRiza Format");
    try {
        // The guard lives inside the try block, so its destructor has run by the time the handler
        // is entered and the checks below see what it left.
        qv::ClipboardGuard clipboard;
        clipboard.Clear();
        clipboard.Put(rvf, "data");
        clipboard.Put(qv::CF_DIB, "not a bitmap");
        FAIL() << "the damaged bitmap was taken";
    } catch (const qv::Exception&) {
    }
    EXPECT_EQ(qv::ClipboardGetFormat(rvf), "data");
    // The text from before is gone because Clear was called, even though the writing ended in an
    // exception.
    EXPECT_FALSE(qv::ClipboardHasFormat(qv::CF_TEXT));
    // Without Clear the formats put join what is there.
    {
        qv::ClipboardGuard clipboard;
        clipboard.Put(qv::CF_TEXT, "text");
    }
    EXPECT_EQ(qv::ClipboardGetFormat(rvf), "data");
    EXPECT_EQ(qv::ClipboardText(), "text");
    // Nothing put, nothing cleared: the clipboard stays.
    { qv::ClipboardGuard clipboard; }
    EXPECT_EQ(qv::ClipboardText(), "text");
}
