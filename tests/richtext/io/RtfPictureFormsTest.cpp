// Pictures in RTF in the form the writer's options ask for, read back by the RTF reader: an
// animation as its first frame, the pictures of bullets and hotspots as old-style metafiles or,
// when asked, as bitmaps.
#include "RtfExportDocuments.h"

#include "richtext/io/RVRTFProps.h"
#include "richtext/layout/ZozaRiza.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A document that reads RTF with the import settings the test gives it.
class PictureReadDoc : public ExportDoc {
public:
    using ExportDoc::ExportDoc;
    TRVRTFReaderProperties Props;
    TRVRTFReaderProperties* GetRTFReadProperties() override { return &Props; }
};

// The pictures of the RTF as the reader makes them, in document order.
std::vector<const TRVGraphic*> ReadPictures(TRVMemoryStream& rtf, PictureReadDoc& read)
{
    rtf.SetPosition(0);
    int at = 0;
    EXPECT_EQ(read.Props.InsertRTFFromStream(rtf, &read, at), 0);
    std::vector<const TRVGraphic*> pictures;
    for (int i = 0; i < read.GetItemCount(); ++i)
        if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(read.GetItem(i)); picture && picture->Image)
            pictures.push_back(picture->Image.get());
    return pictures;
}

// The pixels of the picture, drawn on white, that are not near those of the expected bitmap (a
// metafile's playback may soften the edges of the bitmap it holds); -1 when the sizes differ.
int PixelsOff(const TRVGraphic& picture, const qv::Bitmap& expected)
{
    const qv::Bitmap drawn = picture.ToBitmap();
    if (drawn.Width() != expected.Width() || drawn.Height() != expected.Height())
        return -1;
    const auto near = [](qv::TColor a, qv::TColor b) {
        return std::abs(qv::GetRValue(a) - qv::GetRValue(b)) < 64 && std::abs(qv::GetGValue(a) - qv::GetGValue(b)) < 64
            && std::abs(qv::GetBValue(a) - qv::GetBValue(b)) < 64;
    };
    int off = 0;
    for (int y = 0; y < drawn.Height(); ++y)
        for (int x = 0; x < drawn.Width(); ++x)
            off += !near(drawn.GetPixel(x, y), expected.GetPixel(x, y));
    return off;
}

// Frame k of the animation (4 x 2 frames of 10 x 10 pixels, row by row) is filled with this colour.
qv::TColor AnimationFrameColour(int k) { return qv::RGB(30 * k, 250 - 30 * k, 90); }

} // namespace

TEST(RtfPictureForms, AnAnimationIsWrittenAsItsFirstFrame)
{
    auto style = MakeStyleSheet(1, 1);
    TZozaRiza viewer;
    viewer.SetStyle(style.get());
    qv::Bitmap frames(40, 20);
    for (int k = 0; k < 8; ++k)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                frames.SetPixel(10 * (k % 4) + x, 10 * (k / 4) + y, AnimationFrameColour(k));
    auto picture = std::make_unique<TRVGraphicItemInfo>(&viewer.RVData(),
        std::make_unique<TRVBitmapGraphic>(std::move(frames)), rvvaBaseline);
    picture->ImageWidth = 10;
    picture->ImageHeight = 10;
    picture->Interval = 10;
    picture->ParaNo = 0;
    viewer.AddItem("", std::move(picture));
    auto& item = static_cast<TRVGraphicItemInfo&>(*viewer.GetItem(0));
    ASSERT_TRUE(item.Animator) << "the viewer animates the picture";
    // The frame shown on the screen is not the one exported.
    item.Animator->ChangeFrame();
    item.Animator->ChangeFrame();

    for (TRVRTFOptions options : {TRVRTFOptions(0), rvrtfSavePicturesBinary}) {
        SCOPED_TRACE(options);
        viewer.RTFOptions = options;
        TRVMemoryStream rtf;
        ASSERT_TRUE(viewer.SaveRTFToStream(rtf, false));
        const std::string text = StreamText(rtf);
        // The frame is written at its own size: no scaling of the whole grid.
        EXPECT_EQ(text.find("\\picscale"), std::string::npos) << text;
        EXPECT_NE(text.find("\\picw10\\pich10"), std::string::npos);

        auto readStyle = MakeStyleSheet(1, 1);
        PictureReadDoc read(readStyle.get());
        const std::vector<const TRVGraphic*> pictures = ReadPictures(rtf, read);
        ASSERT_EQ(pictures.size(), 1u);
        qv::Bitmap first(10, 10);
        first.Fill(AnimationFrameColour(0));
        EXPECT_EQ(PixelsOff(*pictures[0], first), 0);
    }
    EXPECT_EQ(item.Animator->FrameIndex, 2) << "the frame on the screen stays";
}

TEST(RtfPictureForms, BulletsAndHotspotsAreMetafilesUnlessABitmapIsAsked)
{
    TCustomImageList images(8, 6);
    images.Images.push_back(ExportBitmap(8, 6, qv::clLime));
    images.Images.push_back(ExportBitmap(8, 6, qv::clFuchsia));
    const std::string metafile = "{\\pict\\wmetafile1\\picw8\\pich6\\picwgoal120\\pichgoal90 ";
    const std::string bitmap = "{\\pict\\dibitmap0\\wbmwidthbytes24\\picw8\\pich6\\picwgoal120\\pichgoal90 ";
    // Only the bitmap option changes the form; the others are for the pictures of picture items.
    const struct {
        TRVRTFOptions options;
        const std::string& start;
    } cases[] = {
        {0, metafile},
        {rvrtfSaveEMFDefault, metafile},
        {rvrtfSaveEMFAsWMF | rvrtfSaveJpegAsJpeg, metafile},
        {rvrtfSavePicturesBinary, metafile},
        {rvrtfPNGInsteadOfBitmap, metafile},
        {rvrtfSaveBitmapDefault, bitmap},
        {rvrtfSaveBitmapDefault | rvrtfPNGInsteadOfBitmap | rvrtfSavePicturesBinary, bitmap},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        auto style = MakeStyleSheet(1, 1);
        ExportDoc doc(style.get());
        doc.RTFOptions = c.options;
        auto bullet = std::make_unique<TRVBulletItemInfo>(&doc);
        bullet->ImageList = &images;
        bullet->ParaNo = 0;
        doc.AddItem("", std::move(bullet));
        auto hotspot = std::make_unique<TRVHotspotItemInfo>(&doc);
        hotspot->ImageList = &images;
        hotspot->ImageIndex = 1;
        hotspot->HotImageIndex = 0;
        hotspot->ParaNo = -1;
        doc.AddItem("", std::move(hotspot));
        TRVMemoryStream rtf;
        ASSERT_TRUE(doc.SaveRTFToStream(rtf, "", false, 0, qv::clWindow, nullptr, nullptr, nullptr, nullptr));
        const std::string text = StreamText(rtf);
        const size_t first = text.find("{\\pict");
        ASSERT_NE(first, std::string::npos) << text;
        EXPECT_EQ(text.compare(first, c.start.size(), c.start), 0) << text.substr(first, 80);
        const size_t second = text.find("{\\pict", first + 1);
        ASSERT_NE(second, std::string::npos) << text;
        EXPECT_EQ(text.compare(second, c.start.size(), c.start), 0) << text.substr(second, 80);
        EXPECT_EQ(text.find("{\\bin"), std::string::npos);

        // Read back, each shows its list picture (the hotspot its normal one).
        auto readStyle = MakeStyleSheet(1, 1);
        PictureReadDoc read(readStyle.get());
        const std::vector<const TRVGraphic*> pictures = ReadPictures(rtf, read);
        ASSERT_EQ(pictures.size(), 2u);
        EXPECT_EQ(PixelsOff(*pictures[0], images.Images[0]), 0);
        EXPECT_EQ(PixelsOff(*pictures[1], images.Images[1]), 0);
    }
}
