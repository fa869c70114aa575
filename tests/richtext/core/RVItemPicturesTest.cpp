// Picture kinds beyond bitmaps: PNG images and icons through RVF, RTF and painting; the graphic
// class registry; the style sheet's invalid picture standing in for damaged pictures.
#include "richtext/core/CRVData.h"
#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVItem.h"
#include "RVDocTestSupport.h"

#include "platform/Canvas.h"
#include "platform/Exception.h"
#include "platform/MetafileCanvas.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Reads a test file whole, in binary mode so that no line-end translation alters picture bytes. A
// file that cannot be opened gives an empty string, and the failure then shows up in the test that
// uses it.
std::string ReadData(const char* name)
{
    std::ifstream in(std::string(QV_TEST_DATA) + "/platform/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Creates the graphic through the registry, as the RVF reader has to, and returns null for a class
// name that is not registered.
std::unique_ptr<TRVGraphic> LoadGraphic(const char* className, const std::string& bytes)
{
    auto graphic = RVCreateGraphic(className);
    if (graphic)
        graphic->LoadFromBytes(bytes);
    return graphic;
}

// Runs a writer on a fresh memory stream and returns what it wrote, so that RTF output can be
// compared as a string.
std::string Save(const std::function<void(TStream&)>& write)
{
    TRVMemoryStream stream;
    write(stream);
    return StreamText(stream);
}

// A picture whose stream form cannot be produced.
class BrokenGraphic : public TRVBitmapGraphic {
public:
    // The bitmap itself is valid, so the item can be measured as usual and the failure is confined
    // to saving.
    BrokenGraphic()
        : TRVBitmapGraphic(qv::Bitmap(4, 4))
    {
    }
    std::string SaveToBytes() const override { throw qv::Exception("cannot write"); }
    // A copy fails in the same way, so the test does not depend on whether the picture is cloned
    // on its way to the stream.
    std::unique_ptr<TRVGraphic> Clone() const override { return std::make_unique<BrokenGraphic>(); }
};

// The document keeps a bare pointer to the style sheet. Members are destroyed in reverse order, so
// with the sheet declared first the document clears itself while the sheet still exists.
struct PictureFixture : ::testing::Test {
    std::unique_ptr<TRVStyle> style = MakeStyleSheet();
    TestDoc doc{style.get()};
};

} // namespace

TEST(RVGraphicClasses, RegistryCreatesEveryKindByClassName)
{
    for (const char* name : {"TBitmap", "TIcon", "TMetafile", "TJPEGImage", "TPngImage"}) {
        SCOPED_TRACE(name);
        auto graphic = RVCreateGraphic(name);
        ASSERT_NE(graphic, nullptr);
        EXPECT_STREQ(graphic->ClassName(), name);
        EXPECT_TRUE(graphic->Empty());
    }
    EXPECT_EQ(RVCreateGraphic("TGIFImage"), nullptr);
    EXPECT_EQ(RVCreateGraphic("tbitmap"), nullptr) << "class names are compared exactly";
    EXPECT_EQ(RVPngGraphicClass(), "TPngImage");

    // The registry does not compare the registered name with the class of the created object, so a
    // PNG graphic can stand in here. The registry outlives the test; registering nullptr removes
    // the entry again.
    RegisterGraphicClass("TGIFImage", [] { return std::unique_ptr<TRVGraphic>(std::make_unique<TRVPngGraphic>()); });
    EXPECT_NE(RVCreateGraphic("TGIFImage"), nullptr);
    RegisterGraphicClass("TGIFImage", nullptr);
    EXPECT_EQ(RVCreateGraphic("TGIFImage"), nullptr);
}

TEST_F(PictureFixture, PngAndIconPicturesRoundTripThroughRVF)
{
    const struct {
        const char* className;
        const char* file;
        int width;
        int height;
    } cases[] = {{"TPngImage", "im-alpha.png", 16, 8}, {"TIcon", "im-two-sizes.ico", 32, 32}};
    for (const auto& c : cases) {
        // Each picture goes through both body forms, hexadecimal text and binary.
        for (TRVFOptions options : {rvfoSavePicturesBody, rvfoSavePicturesBody | rvfoSaveBinary}) {
            SCOPED_TRACE(std::string(c.className) + (options & rvfoSaveBinary ? " binary" : " hex"));
            const std::string bytes = ReadData(c.file);
            TestDoc source(style.get());
            source.RVFOptions = options;
            auto item = std::make_unique<TRVGraphicItemInfo>(&source, LoadGraphic(c.className, bytes), rvvaBaseline);
            // The two extra pixels are a border of one pixel on each side of the picture.
            EXPECT_EQ(item->GetWidth(style.get()), c.width + 2);
            EXPECT_EQ(item->GetHeight(style.get()), c.height + 2);
            source.AddItem("pic", std::move(item));
            TRVMemoryStream stream;
            ASSERT_TRUE(source.SaveRVFToStream(stream, false, qv::clNone));
            const std::string text = StreamText(stream);
            // The 3 after the item type counts the lines that follow the header: name, class name
            // and picture data. The fifth number tells the body form, 2 for binary and 0 for
            // hexadecimal.
            const std::string head = std::string("-8 1 3\r\n-3 3 0 0 ") + (options & rvfoSaveBinary ? "2" : "0")
                + " 0 0\r\npic\r\n" + c.className + "\r\n";
            EXPECT_EQ(text.substr(0, head.size()), head);

            TestDoc copy(style.get());
            // Writing leaves the position at the end of the stream, so without the rewind there
            // would be nothing to read.
            stream.SetPosition(0);
            int at = 0;
            ASSERT_TRUE(copy.InsertRVFFromStream(stream, at));
            ASSERT_EQ(copy.GetItemCount(), 1);
            auto* read = dynamic_cast<TRVGraphicItemInfo*>(copy.GetItem(0));
            ASSERT_NE(read, nullptr);
            ASSERT_NE(read->Image, nullptr);
            EXPECT_STREQ(read->Image->ClassName(), c.className);
            EXPECT_EQ(read->Image->SaveToBytes(), bytes) << "the file's bytes come back unchanged";
            EXPECT_EQ(read->GetImageWidth(nullptr), c.width);
            EXPECT_EQ(copy.Warnings, 0);
        }
    }
}

TEST_F(PictureFixture, IconsCannotBeResizedAndPngsKeepTheirAlphaWhenPainted)
{
    TRVGraphicItemInfo icon(&doc, LoadGraphic("TIcon", ReadData("im-two-sizes.ico")), rvvaBaseline);
    EXPECT_TRUE(icon.GetBoolValue(1));
    // The two picture kinds differ in value 7: it is false for an icon and true for a PNG.
    EXPECT_FALSE(icon.GetBoolValue(7));
    TRVGraphicItemInfo png(&doc, LoadGraphic("TPngImage", ReadData("im-alpha.png")), rvvaBaseline);
    EXPECT_TRUE(png.GetBoolValue(7));
    EXPECT_TRUE(png.GetBoolValueEx(1, nullptr));

    // Lime is used because it can be told from both the picture's red and the white that stands
    // for clear parts in a conversion.
    qv::Bitmap target(20, 12);
    target.Fill(qv::clLime);
    TRVDrawLineInfo drawItem;
    png.Paint(0, 0, target.GetCanvas(), 0, *style, drawItem);
    // The 1 added to each coordinate is the border around the picture, so this is pixel (2, 2) of
    // the PNG itself.
    EXPECT_EQ(target.GetPixel(1 + 2, 1 + 2), qv::clRed);
    EXPECT_EQ(target.GetPixel(1 + 14, 1 + 5), qv::clLime) << "the clear part shows what lies under it";

    // Converted to a bitmap (as for HTML pictures and RTF), the clear part is white.
    EXPECT_EQ(png.Image->ToBitmap().GetPixel(14, 5), qv::clWhite);
    // The conversion merges the alpha into the colours, and the bitmap does not carry it any
    // further.
    EXPECT_FALSE(png.Image->ToBitmap().HasAlpha());
}

TEST(RVItemRTF, PngPicturesAreWrittenAsPngBlips)
{
    const std::string bytes = ReadData("im-alpha.png");
    auto png = LoadGraphic("TPngImage", bytes);
    // Zero for width and height means the picture's own size, so no scale words are written.
    EXPECT_EQ(Save([&](TStream& s) { RVSaveImageToRTF(s, 15, png.get(), 0, 0, 0); }),
        "{\\pict\\pngblip\\picw16\\pich8 " + RVFStringToHex(bytes) + "}");
    // A width of 32 for a 16 pixel picture gives a scale of 200 percent, and the zero height adds
    // no vertical scale. Binary data needs its byte count after \bin, since the bytes may
    // themselves include braces.
    EXPECT_EQ(Save([&](TStream& s) { RVSaveImageToRTF(s, 15, png.get(), 32, 0, rvrtfSavePicturesBinary); }),
        "{\\pict\\picscalex200\\pngblip\\picw16\\pich8 {\\bin" + std::to_string(bytes.size()) + " " + bytes + "}}");
    // A PNG stays a PNG even when other pictures are asked to be bitmaps.
    EXPECT_EQ(Save([&](TStream& s) { RVSaveImageToRTF(s, 15, png.get(), 0, 0, rvrtfSaveBitmapDefault); })
                  .rfind("{\\pict\\pngblip", 0),
        0u);

    TRVBitmapGraphic bitmap(qv::Bitmap(5, 3));
    const std::string asPng
        = Save([&](TStream& s) { RVSaveImageToRTF(s, 15, &bitmap, 0, 0, rvrtfPNGInsteadOfBitmap); });
    // 89504E47 is the start of the PNG signature, which proves that the data was really converted
    // and not just labelled. Searching with rfind from position 0 tests the beginning of the
    // string alone.
    ASSERT_EQ(asPng.rfind("{\\pict\\pngblip\\picw5\\pich3 89504E47", 0), 0u) << asPng;
    TRVPngGraphic back;
    // The first blank ends the picture's control words. The digits run from there to the closing
    // brace, which the final - 1 cuts off.
    const size_t body = asPng.find(' ') + 1;
    back.LoadFromBytes(RVFHexToString(asPng.substr(body, asPng.size() - body - 1)));
    EXPECT_EQ(back.Width(), 5);

}

TEST(RVItemRTF, OtherPicturesAndMetafilesFollowTheOptions)
{
    // An icon: a metafile with the icon drawn in it, old-style in pixels or enhanced, or a bitmap.
    auto icon = LoadGraphic("TIcon", ReadData("im-two-sizes.ico"));
    // The numbers follow from the 32 pixel icon. At 15 twips a pixel the goal size is 480; in
    // hundredths of a millimetre at 96 dots per inch it is 32 * 2540 / 96 = 847; a bitmap row of 3
    // bytes a pixel takes 96.
    const struct {
        TRVRTFOptions options;
        const char* start;
    } icons[] = {
        {0, "{\\pict\\wmetafile1\\picw32\\pich32\\picwgoal480\\pichgoal480 "},
        {rvrtfSaveEMFDefault, "{\\pict\\emfblip\\picw847\\pich847 "},
        {rvrtfSaveBitmapDefault, "{\\pict\\dibitmap0\\wbmwidthbytes96\\picw32\\pich32"},
    };
    for (const auto& c : icons) {
        SCOPED_TRACE(c.options);
        EXPECT_EQ(Save([&](TStream& s) { RVSaveImageToRTF(s, 15, icon.get(), 0, 0, c.options); }).rfind(c.start, 0), 0u);
    }

    // An enhanced metafile goes as it is, or, with rvrtfSaveEMFAsWMF, as an old-style one of
    // the same drawing, which reads back.
    TRVMetafileGraphic emf;
    // In hundredths of a millimetre the size is 40 * 2540 / 96 = 1058 by 20 * 2540 / 96 = 529,
    // which the headers below repeat.
    emf.Picture.Width = 40;
    emf.Picture.Height = 20;
    {
        // The block ends the canvas's life before the metafile's bytes are used, so that the
        // recording is complete by then.
        qv::MetafileCanvas canvas(emf.Picture);
        canvas.Pen().Style = qv::psClear;
        canvas.Brush().Color = qv::clRed;
        // Just the left half is filled, so the pixel checks at the end can detect a wrong scale as
        // well as a lost drawing.
        canvas.Rectangle(0, 0, 20, 20);
    }
    EXPECT_EQ(Save([&](TStream& s) { RVSaveImageToRTF(s, 15, &emf, 0, 0, 0); }),
        "{\\pict\\emfblip\\picw1058\\pich529 " + RVFStringToHex(emf.Picture.Bytes()) + "}");
    const std::string rtf = Save([&](TStream& s) { RVSaveImageToRTF(s, 15, &emf, 0, 0, rvrtfSaveEMFAsWMF); });
    const std::string start = "{\\pict\\wmetafile8\\picw1058\\pich529 ";
    ASSERT_EQ(rtf.rfind(start, 0), 0u) << rtf;
    qv::Metafile back;
    // The size is passed separately, because old-style metafile bits do not carry the picture's
    // dimensions.
    back.LoadFromWindowsBits(RVFHexToString(rtf.substr(start.size(), rtf.size() - start.size() - 1)), 40, 20);
    qv::Bitmap pixels(40, 20);
    pixels.Fill(qv::clWhite);
    ASSERT_TRUE(back.Draw(pixels.GetCanvas(), qv::TRect{0, 0, 40, 20}));
    EXPECT_EQ(pixels.GetPixel(10, 10), qv::clRed);
    EXPECT_EQ(pixels.GetPixel(30, 10), qv::clWhite);
}

TEST_F(PictureFixture, DamagedPicturesBecomeTheStyleSheetsInvalidPicture)
{
    // The default invalid picture: a 32 x 32 bitmap made once.
    const TRVGraphic& standard = style->GetInvalidPicture();
    EXPECT_STREQ(standard.ClassName(), "TBitmap");
    EXPECT_EQ(standard.Width(), 32);
    EXPECT_EQ(&style->GetInvalidPicture(), &standard);

    // The PNG is cut after 60 bytes, so it begins properly and then breaks off. The bitmap below
    // is just the two bytes 41 42 and is not valid from the start.
    const std::string damagedPng = std::string("-8 1 3\r\n-3 3 0 0 0 0 0\r\nname\r\nTPngImage\r\n")
        + RVFStringToHex(ReadData("im-alpha.png").substr(0, 60)) + "\r\n";
    const std::string damagedBitmap = "-8 1 3\r\n-3 3 0 0 0 0 0\r\nname\r\nTBitmap\r\n4142\r\n";
    // Loads RVF text that holds one damaged picture. The load must still succeed and keep the
    // item, with a warning set. The checks are EXPECTs because a fatal ASSERT returns without a
    // value, which a lambda returning a document cannot do; callers therefore check the item count
    // again before they touch the item.
    auto read = [&](const std::string& rvf) -> std::unique_ptr<TestDoc> {
        auto reader = std::make_unique<TestDoc>(style.get());
        TRVMemoryStream stream;
        stream.WriteString(rvf);
        stream.SetPosition(0);
        int index = 0;
        EXPECT_TRUE(reader->InsertRVFFromStream(stream, index));
        EXPECT_EQ(reader->GetItemCount(), 1);
        EXPECT_TRUE(reader->Warnings & rvfwInvalidPicture);
        return reader;
    };
    for (const std::string& rvf : {damagedPng, damagedBitmap}) {
        auto reader = read(rvf);
        if (reader->GetItemCount() != 1)
            continue;
        const TRVGraphic* image = dynamic_cast<TRVGraphicItemInfo*>(reader->GetItem(0))->Image.get();
        ASSERT_NE(image, nullptr);
        // Equal bytes and a different address together show that the item got a copy, so freeing
        // the item leaves the style sheet's picture alone.
        EXPECT_EQ(image->SaveToBytes(), standard.SaveToBytes());
        EXPECT_NE(image, &standard) << "the item owns a copy";
    }

    // A picture of the application's choice takes its place; nullptr brings back the standard one.
    TRVPngGraphic custom;
    custom.LoadFromBytes(ReadData("im-alpha.png"));
    style->SetInvalidPicture(&custom);
    // The sheet is handed the very picture it currently uses. Replacing it must not destroy the
    // argument first; the PNG found in the next document shows that it survived.
    style->SetInvalidPicture(&style->GetInvalidPicture());
    auto reader = read(damagedBitmap);
    ASSERT_EQ(reader->GetItemCount(), 1);
    EXPECT_STREQ(dynamic_cast<TRVGraphicItemInfo*>(reader->GetItem(0))->Image->ClassName(), "TPngImage");
    style->SetInvalidPicture(nullptr);
    EXPECT_STREQ(style->GetInvalidPicture().ClassName(), "TBitmap");
}

// An exception while one picture is saved must not lose the document: the save succeeds and the
// item keeps its name and properties.
TEST_F(PictureFixture, APictureThatCannotBeWrittenIsSavedAsTheInvalidPicture)
{
    TRVPngGraphic custom;
    custom.LoadFromBytes(ReadData("im-alpha.png"));
    style->SetInvalidPicture(&custom);
    doc.RVFOptions = rvfoSavePicturesBody;
    auto item = std::make_unique<TRVGraphicItemInfo>(&doc, std::make_unique<BrokenGraphic>(), rvvaBaseline);
    item->Alt = "x";
    doc.AddItem("broken", std::move(item));
    TRVMemoryStream stream;
    ASSERT_TRUE(doc.SaveRVFToStream(stream, false, qv::clNone));
    // The class name line has to match the replacement's data, so it says TPngImage although the
    // item held a bitmap; a reader would otherwise create the wrong class. The line count is 4
    // here because the alt property adds a line to name, class and data.
    EXPECT_EQ(StreamText(stream),
        "-8 1 3\r\n-3 4 0 0 0 0 0\r\nbroken\r\nTPngImage\r\nalt=x\r\n" + RVFStringToHex(custom.SaveToBytes())
            + "\r\n");
}
