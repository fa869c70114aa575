// Picture list markers and the pictures and image lists of list levels: geometry, painting,
// text, RTF and HTML of rvlstPicture markers; level pictures in copies, comparisons and
// settings; image lists named by tag through the document.
#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVMarker.h"
#include "RVDocTestSupport.h"

#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// Reads the picture file as raw bytes and lets the PNG graphic decode them. The binary open mode
// matters, since a text mode that translates line ends would alter the bytes. The tests below
// count on a picture 16 pixels wide and 8 high that has both red and clear pixels.
std::unique_ptr<TRVGraphic> AlphaPng()
{
    std::ifstream in(std::string(QV_TEST_DATA) + "/platform/im-alpha.png", std::ios::binary);
    auto png = std::make_unique<TRVPngGraphic>();
    png->LoadFromBytes(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    return png;
}

// Builds a sheet whose list style 0 has one picture level. The indents are zero except
// FirstIndent, whose 4 pixels are the gap that shows up as the marker's width when there is no
// picture. A null picture is accepted and leaves the level without one.
std::unique_ptr<TRVStyle> PictureListSheet(const TRVGraphic* picture)
{
    auto style = MakeStyleSheet();
    TRVListLevel& level = style->ListStyles().Add().Levels.Add();
    level.ListType = rvlstPicture;
    level.LeftIndent = level.MarkerIndent = 0;
    level.FirstIndent = 4;
    level.SetPicture(picture);
    return style;
}

} // namespace

TEST(RVMarkerPicture, MeasuresPaintsAndWritesTheLevelsPicture)
{
    const auto png = AlphaPng();
    auto style = PictureListSheet(png.get());
    TestDoc doc(style.get());
    TRVMarkerItemInfo marker(&doc, 0, 0, 1, false);
    EXPECT_EQ(marker.GetImageWidth(style.get()), 16);
    EXPECT_EQ(marker.GetImageHeight(style.get()), 8);
    EXPECT_TRUE(marker.GetBoolValueEx(1, style.get())) << "a picture marker prints through a bitmap";

    qv::RecordingCanvas measuring;
    const auto m = marker.MeasureMarker(measuring, &doc, nullptr);
    // The picture's 16 pixels exceed the 4-pixel gap of FirstIndent, so the gap adds nothing to
    // the width.
    EXPECT_EQ(m.Width, 16);
    EXPECT_EQ(m.Height, 8);
    EXPECT_EQ(m.Descent, 0);
    // The device has twice the resolution of the screen, 192 against 96, so the 8-pixel height is
    // measured as 16.
    const TRVScreenAndDevice sad{96, 96, 192, 192};
    EXPECT_EQ(marker.MeasureMarker(measuring, &doc, &sad).Height, 16);

    qv::Bitmap target(24, 12);
    target.Fill(qv::clLime);
    TRVDrawLineInfo piece;
    marker.Paint(2, 2, target.GetCanvas(), 0, *style, piece);
    // The marker is painted at (2, 2), so target pixel (4, 4) is picture pixel (2, 2), which is
    // red. Target (16, 4) is picture pixel (14, 2), which is clear and must leave the lime
    // background standing.
    EXPECT_EQ(target.GetPixel(4, 4), qv::clRed);
    EXPECT_EQ(target.GetPixel(2 + 14, 4), qv::clLime) << "the picture's clear part is not painted";
    EXPECT_EQ(marker.AsText(0, &doc, "", false, false), "* ");

    TRVRTFSaveContext context;
    TRVMemoryStream rtf;
    marker.SaveRTF(rtf, doc, 0, context);
    // The list text shows the picture; the paragraph is the list's.
    EXPECT_EQ(StreamText(rtf), "{\\listtext\\pard\\plain{\\pict\\pngblip\\picw16\\pich8 "
            + RVFStringToHex(png->SaveToBytes()) + "} \\tab}\\ls0\\ilvl0 ");

    // The context holds a pointer to this counter, so each picture written raises it and gets the
    // next file name. The three writes below share it and therefore yield img1, img2 and img3.
    int counter = 0;
    TRVHTMLSaveContext html;
    html.ImagesPrefix = "img";
    html.ImageCounter = &counter;
    EXPECT_EQ(marker.GetHTMLListItemStyle(doc, 0, html), " style=\"list-style-image: url('img1.bmp')\"");
    // With markers written as text, SaveToHTML puts out the picture itself instead of leaving it
    // to the list item's style, and the second option adds its width and height.
    html.SaveOptions = rvsoMarkersAsText | rvsoImageSizes;
    TRVMemoryStream text;
    marker.SaveToHTML(text, doc, 0, "", html);
    EXPECT_EQ(StreamText(text), "<img width=16 height=8 src=\"img2.bmp\">\r\n");
    // The marker's own flag wins over rvsoImageSizes, which is still set in the context.
    marker.NoHTMLImageSize = true;
    TRVMemoryStream noSize;
    marker.SaveToHTML(noSize, doc, 0, "", html);
    EXPECT_EQ(StreamText(noSize), "<img src=\"img3.bmp\">\r\n");
}

TEST(RVMarkerPicture, WithoutAPictureOrWithAMetafile)
{
    auto style = PictureListSheet(nullptr);
    TestDoc doc(style.get());
    TRVMarkerItemInfo marker(&doc, 0, 0, 1, false);
    EXPECT_FALSE(marker.GetBoolValueEx(1, style.get()));
    qv::RecordingCanvas canvas;
    const auto m = marker.MeasureMarker(canvas, &doc, nullptr);
    EXPECT_EQ(m.Height, 0);
    EXPECT_EQ(m.Width, 4) << "only the gap remains";
    TRVDrawLineInfo piece;
    marker.Paint(0, 0, canvas, 0, *style, piece);
    EXPECT_TRUE(canvas.Log().empty());
    TRVRTFSaveContext context;
    TRVMemoryStream rtf;
    marker.SaveRTF(rtf, doc, 0, context);
    EXPECT_EQ(StreamText(rtf), "{\\listtext\\pard\\plain \\tab}\\ls0\\ilvl0 ") << "still a list paragraph";
    TRVHTMLSaveContext html;
    html.SaveOptions = rvsoMarkersAsText;
    TRVMemoryStream text;
    marker.SaveToHTML(text, doc, 0, "", html);
    EXPECT_EQ(StreamText(text), "");

    // Just enough of an enhanced metafile to be recognised: the header record's type 1 in the
    // first byte and the " EMF" signature at offset 40. The remaining bytes stay zero.
    TRVMetafileGraphic metafile;
    std::string emf(88, '\0');
    emf[0] = 1;
    emf[40] = ' ', emf[41] = 'E', emf[42] = 'M', emf[43] = 'F';
    metafile.LoadFromBytes(emf);
    style->ListStyles()[0].Levels[0].SetPicture(&metafile);
    EXPECT_TRUE(style->ListStyles()[0].Levels[0].HasPicture());
    // Having a picture is not enough for printing through a bitmap: the PNG marker above answers
    // true to the same question, the metafile false.
    EXPECT_FALSE(marker.GetBoolValueEx(1, style.get())) << "a metafile marker prints directly";
}

TEST(RVListLevelPicture, CopiesComparisonsAndSettings)
{
    TRVListLevel level;
    EXPECT_FALSE(level.HasPicture());
    TRVBitmapGraphic bitmap(qv::Bitmap(4, 3));
    level.SetPicture(&bitmap);
    ASSERT_TRUE(level.HasPicture());
    // The level keeps a picture of its own, so the caller's graphic need not outlive the call.
    EXPECT_NE(level.Picture(), &bitmap);
    EXPECT_TRUE(dynamic_cast<const TRVBitmapGraphic*>(level.Picture())->Picture.Transparent)
        << "a level's picture is made transparent";
    // The argument is the very object the level owns, so it must not be freed before it has been
    // used.
    level.SetPicture(level.Picture());
    EXPECT_TRUE(level.HasPicture()) << "setting its own picture changes nothing";
    // A graphic without content counts as no picture: setting it removes the one the level was
    // copied with.
    TRVBitmapGraphic empty;
    TRVListLevel emptied(level);
    emptied.SetPicture(&empty);
    EXPECT_FALSE(emptied.HasPicture());

    TRVListLevel copy(level);
    ASSERT_TRUE(copy.HasPicture());
    EXPECT_TRUE(copy.IsEqualTo(level));
    EXPECT_FALSE(emptied.IsEqualTo(level));
    const auto png = AlphaPng();
    TRVListLevel other(level);
    other.SetPicture(png.get());
    EXPECT_FALSE(other.IsEqualTo(level)) << "pictures of another class differ";
    TRVBitmapGraphic redder(qv::Bitmap(4, 3));
    redder.Picture.SetPixel(1, 1, qv::clRed);
    other.SetPicture(&redder);
    EXPECT_FALSE(other.IsEqualTo(level)) << "pictures with other pixels differ";
    // Both levels were copied from the same one and differ from each other in the picture alone,
    // so the difference of 100 is what an equal picture adds to the similarity.
    EXPECT_EQ(copy.SimilarityValue(level) - other.SimilarityValue(level), 100);

    TRVMemorySettings settings;
    TRVListLevel pictured;
    pictured.ListType = rvlstPicture;
    pictured.SetPicture(png.get());
    // The last argument is a pattern for key names: %s gives way to the property's name, so
    // GraphicClass is stored as LvlGraphicClass. The picture's bytes are stored as hexadecimal
    // text.
    pictured.SaveToSettings(settings, "L", "Lvl%s");
    EXPECT_EQ(settings.Section("L")["LvlGraphicClass"], "TPngImage");
    EXPECT_EQ(settings.Section("L")["LvlPicture_0"], RVFStringToHex(png->SaveToBytes()));
    TRVListLevel read;
    read.LoadFromSettings(settings, "L", "Lvl%s");
    ASSERT_TRUE(read.HasPicture());
    EXPECT_EQ(read.Picture()->SaveToBytes(), png->SaveToBytes());
    EXPECT_TRUE(read.IsEqualTo(pictured));

    // Two separate kinds of damage: a class name that cannot be created, and picture data that
    // stops after the first three bytes of the PNG signature.
    for (const auto& [key, value] : {std::pair{"LvlGraphicClass", "TGIFImage"}, std::pair{"LvlPicture_0", "89504E"}}) {
        SCOPED_TRACE(key);
        TRVMemorySettings damaged = settings;
        damaged.WriteString("L", key, value);
        damaged.WriteString("L", "LvlPicture_1", "");
        TRVListLevel dropped;
        // The level starts with a picture, so the check below proves that a failed load clears it
        // and does not merely fail to set one.
        dropped.SetPicture(png.get());
        dropped.LoadFromSettings(damaged, "L", "Lvl%s");
        EXPECT_FALSE(dropped.HasPicture()) << "a picture that cannot be loaded is dropped";
    }
}

TEST(RVListLevelImageList, TagsAreResolvedThroughTheReadingDocument)
{
    auto style = MakeStyleSheet();
    TestDoc doc(style.get());
    TCustomImageList images(8, 8), others(8, 8);
    images.Tag = 7;
    // The document finds image lists by this key. The second list is left out of the map on
    // purpose, so no tag leads to it.
    doc.ImageLists[7] = &images;
    TRVListLevel& level = style->ListStyles().Add().Levels.Add();
    level.ListType = rvlstImageList;
    level.ImageList = &images;
    EXPECT_EQ(level.GetRVData(), nullptr);
    EXPECT_EQ(level.ILTag(), std::nullopt) << "no document: the image list is not named by tag";

    // Levels reach the document through the collection that holds them. Until this is set, a tag
    // can be neither given nor resolved.
    style->ListStyles().RVData = &doc;
    EXPECT_EQ(level.GetRVData(), &doc);
    EXPECT_EQ(level.ILTag(), 7);
    level.ReadILTag(9);
    EXPECT_EQ(level.ImageList, nullptr) << "a tag the document does not know gives no image list";
    level.ReadILTag(7);
    EXPECT_EQ(level.ImageList, &images);

    // A list style copied into the collection reaches the document too.
    TRVListInfo free;
    TRVListLevel& freeLevel = free.Levels.Add();
    freeLevel.ListType = rvlstImageListCounter;
    freeLevel.ImageList = &others;
    EXPECT_EQ(freeLevel.ILTag(), std::nullopt);
    // The free style's level has another type than the one already in the sheet, so nothing
    // matches and the style is added. The index returned is that of the collection's own entry,
    // which is the one tied to the document.
    const int index = style->ListStyles().FindSuchStyle(free, true);
    TRVListLevel& added = style->ListStyles()[index].Levels[0];
    EXPECT_EQ(added.GetRVData(), &doc);
    added.ReadILTag(7);
    EXPECT_EQ(added.ImageList, &images);

    // Once the collection is detached, tag 7, which worked a moment ago, resolves to nothing and
    // clears the level's image list.
    style->ListStyles().RVData = nullptr;
    added.ReadILTag(7);
    EXPECT_EQ(added.ImageList, nullptr);
}

TEST(RVListLevelPicture, StreamFormOfThePicture)
{
    const auto png = AlphaPng();
    TRVListLevel level;
    EXPECT_EQ(level.PictureData(), std::nullopt);
    level.SetPicture(png.get());
    const std::optional<std::string> data = level.PictureData();
    ASSERT_TRUE(data);
    const std::string bytes = png->SaveToBytes();
    // The stream form is a length byte (9), the nine characters of the class name, a four-byte
    // count with the low byte first, and the picture's bytes. The picture thus starts at offset
    // 14, and the count 0xB8 means 184 bytes.
    EXPECT_EQ(data->substr(0, 10), std::string("\x09TPngImage", 10));
    EXPECT_EQ(data->substr(10, 4), std::string("\xB8\0\0\0", 4));
    EXPECT_EQ(data->substr(14), bytes);

    TRVListLevel read;
    ASSERT_TRUE(read.ReadPictureData(*data));
    EXPECT_TRUE(read.IsEqualTo(level));

    std::string unknown = *data;
    // The new name also has nine characters, so the length byte stays right and the class name is
    // the sole error.
    unknown.replace(1, 9, "TGIFImage");
    // Each cut falls in a different part: 5 bytes end inside the name, 12 inside the count, and
    // one byte less than the whole inside the picture. The last case keeps a correct header and
    // count, so the failure comes from decoding the picture.
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"name cut short", data->substr(0, 5)},
        {"count cut short", data->substr(0, 12)},
        {"bytes cut short", data->substr(0, data->size() - 1)},
        {"bytes beyond the count", *data + "x"},
        {"unregistered class", unknown},
        {"damaged picture", data->substr(0, 14) + std::string(bytes.size(), 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Copied with its picture, so that a refused read is seen to remove the old picture as
        // well.
        TRVListLevel damaged(level);
        EXPECT_FALSE(damaged.ReadPictureData(c.data));
        EXPECT_FALSE(damaged.HasPicture());
    }
}
