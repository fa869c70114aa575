/*
 * Tests the table background dialog through its controls, without running it modally: a test fills
 * it with SetBackground or a picture file, clicks its buttons and reads the outcome from its
 * fields, GetBackground or the disk. The fixture's scripted provider stands in for file dialogs
 * and message boxes and records them, so a file name has to be queued with ChooseNextFile before
 * the click that asks for one. The last test leaves the dialog out and calls LoadPictureFile and
 * GraphicFilterOf directly.
 */
#include "richtext/ui/TableBackRVFrm.h"

#include "RVALTestSupport.h"
#include "platform/Bitmap.h"
#include "platform/DialogsTestDouble.h"
#include "platform/QtConvert.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVItem.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/RVDialogPictures.h"
#include "richtext/ui/RVOfficeRadioBtn.h"

#include <QPushButton>
#include <QTemporaryDir>

#include <fstream>

#include <gtest/gtest.h>

namespace {

// The scoped members hold on to the doubles declared just before them, so each pair keeps this
// order: members are destroyed in reverse, and the double outlives its use.
class TableBackDialog : public MessageLanguagesTest {
protected:
    void SetUp() override { ActivateMessageLanguage("Czech"); }

    // A bitmap file of that size in the test folder.
    std::string BitmapFile(const char* name, int width, int height)
    {
        qv::Bitmap bitmap(width, height);
        bitmap.Fill(qv::clTeal);
        const std::string path = qv::QStringToUtf8(folder.filePath(name));
        bitmap.SaveToFile(path);
        return path;
    }

    QTemporaryDir folder;
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer use{answers};
    qv::ScriptedDialogs boxes;
    qv::ScopedDialogProvider useBoxes{boxes};
};

// Item indexes of the dialog's radio group, from None = 0 to Stretched = 3; the order has to match
// the group's items. Unscoped, so that the values compare with ItemIndex() without a cast.
enum Position { None, Tiles, Center, Stretched };

TEST_F(TableBackDialog, OpeningAPictureTilesItAndClearingGoesBackToNone)
{
    TfrmRVTableBack dialog;
    dialog.SetBackground(qv::clYellow, rvbsColor, nullptr);
    EXPECT_EQ(dialog.img->Color, qv::clYellow);
    EXPECT_FALSE(dialog.btnSave->isEnabled());
    EXPECT_FALSE(dialog.btnClear->isEnabled());
    EXPECT_TRUE(dialog.btnOk->isEnabled());
    const std::string file = BitmapFile("tile.bmp", 8, 8);
    boxes.ChooseNextFile(file);
    dialog.btnOpen->click();
    EXPECT_EQ(dialog.rg->ItemIndex(), Tiles);
    EXPECT_EQ(dialog.ImageFileName, file);
    EXPECT_TRUE(dialog.btnSave->isEnabled() && dialog.btnClear->isEnabled());
    ASSERT_EQ(boxes.FileRequests().size(), 1u);
    EXPECT_EQ(boxes.FileRequests()[0].kind, qv::FileDialogKind::OpenPicture);
    EXPECT_EQ(boxes.FileRequests()[0].options.defaultExt, "bmp");

    dialog.btnClear->click();
    EXPECT_EQ(dialog.rg->ItemIndex(), None);
    EXPECT_TRUE(dialog.ImageFileName.empty());
    EXPECT_FALSE(dialog.btnSave->isEnabled() || dialog.btnClear->isEnabled());
    EXPECT_TRUE(dialog.btnOk->isEnabled());
    dialog.rg->SetItemIndex(Stretched);
    EXPECT_FALSE(dialog.btnOk->isEnabled()) << "a placement without a picture cannot be confirmed";
}

TEST_F(TableBackDialog, AnUnreadableFileKeepsThePictureAndSaysWhy)
{
    TfrmRVTableBack dialog;
    const std::string file = BitmapFile("tile.bmp", 8, 8);
    boxes.ChooseNextFile(file);
    dialog.btnOpen->click();
    const std::string broken = qv::QStringToUtf8(folder.filePath("broken.bmp"));
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // dialog reads them. They begin with a bitmap's signature, but no valid header follows.
    std::ofstream(broken, std::ios::binary) << "BM not a bitmap";
    for (const std::string& bad : {broken, qv::QStringToUtf8(folder.filePath("missing.png")), file + ".txt"}) {
        SCOPED_TRACE(bad);
        boxes.ChooseNextFile(bad);
        dialog.btnOpen->click();
        ASSERT_FALSE(boxes.Boxes().empty());
        EXPECT_EQ(boxes.Boxes().back().caption, qv::QStringToUtf8(TfrmRVBase::RVText(226)));
        EXPECT_EQ(boxes.Boxes().back().type, qv::MsgDlgType::Error);
        EXPECT_NE(boxes.Boxes().back().text.find("\n"), std::string::npos) << "the text's lines are broken";
        ASSERT_NE(dialog.img->Picture(), nullptr);
        // 8 is the width of tile.bmp: the picture loaded first is still there, and its name with
        // it.
        EXPECT_EQ(dialog.img->Picture()->Width(), 8);
        EXPECT_EQ(dialog.ImageFileName, file);
    }
}

TEST_F(TableBackDialog, ThePreviewShrinksLargePicturesAndCentresSmallOnes)
{
    TfrmRVTableBack dialog;
    TRVBitmapGraphic large(qv::Bitmap(400, 100));
    dialog.SetBackground(qv::clNone, rvbsStretched, &large);
    // 400 x 100 is halved to fit the width of 200, giving 200 x 50; (200 - 50) / 2 = 75 is left
    // above and below.
    EXPECT_EQ(dialog.img->PictureRect(200, 200), (qv::TRect{0, 75, 200, 125}));
    TRVBitmapGraphic small(qv::Bitmap(40, 20));
    dialog.SetBackground(qv::clNone, rvbsCentered, &small);
    // This one already fits, so it keeps its 40 x 20: left is (200 - 40) / 2 = 80, top is (200 -
    // 20) / 2 = 90.
    EXPECT_EQ(dialog.img->PictureRect(200, 200), (qv::TRect{80, 90, 120, 110}));
}

TEST_F(TableBackDialog, PositionsAndPicturesComeBackAsNewObjects)
{
    const struct {
        TRVItemBackgroundStyle style;
        int position;
    } cases[] = {{rvbsColor, None}, {rvbsTiled, Tiles}, {rvbsCentered, Center}, {rvbsStretched, Stretched}};
    TRVBitmapGraphic picture(qv::Bitmap(5, 6));
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.style));
        TfrmRVTableBack dialog;
        // rvbsColor gets the picture too, and GetBackground below must still hand it back.
        dialog.SetBackground(qv::clNone, c.style, &picture);
        EXPECT_EQ(dialog.rg->ItemIndex(), c.position);
        TRVItemBackgroundStyle style = rvbsColor;
        // Filled with other values beforehand: if GetBackground left them alone, the width would
        // be 1 and the name "old".
        std::unique_ptr<TRVGraphic> first = std::make_unique<TRVBitmapGraphic>(qv::Bitmap(1, 1));
        std::string name = "old";
        dialog.GetBackground(style, first, name);
        EXPECT_EQ(style, c.style);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->Width(), 5);
        EXPECT_TRUE(name.empty());
        std::unique_ptr<TRVGraphic> second;
        dialog.GetBackground(style, second, name);
        // The first picture is still alive, so different addresses mean that each call made a
        // picture for its caller to own.
        EXPECT_NE(first.get(), second.get());
    }
}

TEST_F(TableBackDialog, SavingWantsAPictureAndOffersItsOwnKind)
{
    TfrmRVTableBack dialog;
    // Called directly, because click() does nothing on a disabled Qt button and the handler's own
    // check is wanted here.
    dialog.btnSaveClick();
    EXPECT_TRUE(boxes.FileRequests().empty()) << "no picture: a beep only";

    qv::Bitmap pixels(16, 8);
    pixels.Fill(qv::clRed);
    TRVJpegGraphic jpeg;
    jpeg.Picture.Assign(pixels);
    dialog.SetBackground(qv::clNone, rvbsTiled, &jpeg);
    const std::string target = qv::QStringToUtf8(folder.filePath("saved.jpg"));
    boxes.ChooseNextFile(target);
    dialog.btnSave->click();
    ASSERT_EQ(boxes.FileRequests().size(), 1u);
    EXPECT_EQ(boxes.FileRequests()[0].kind, qv::FileDialogKind::SavePicture);
    EXPECT_EQ(boxes.FileRequests()[0].options.filter, GraphicFilterOf("TJPEGImage"));
    EXPECT_EQ(RVReadFileBytes(target), jpeg.SaveToBytes());
    std::unique_ptr<TRVGraphic> again = LoadPictureFile(target);
    EXPECT_STREQ(again->ClassName(), "TJPEGImage");
    EXPECT_EQ(again->Width(), 16);

    // A name typed without an extension takes the chosen filter's, not the dialog's "bmp".
    boxes.ChooseNextFile(qv::QStringToUtf8(folder.filePath("kopie")), 3);
    dialog.btnSave->click();
    EXPECT_EQ(RVReadFileBytes(qv::QStringToUtf8(folder.filePath("kopie.jpeg"))), jpeg.SaveToBytes());
}

TEST(PictureFiles, ExtensionsChooseTheClassAndBadFilesRaise)
{
    QTemporaryDir folder;
    qv::Bitmap bitmap(3, 2);
    const std::string upper = qv::QStringToUtf8(folder.filePath("PIC.BMP"));
    bitmap.SaveToFile(upper);
    EXPECT_STREQ(LoadPictureFile(upper)->ClassName(), "TBitmap");
    EXPECT_THROW(LoadPictureFile(qv::QStringToUtf8(folder.filePath("a.gif"))), qv::Exception);
    EXPECT_THROW(LoadPictureFile(qv::QStringToUtf8(folder.filePath("missing.bmp"))), qv::Exception);
    const std::string empty = qv::QStringToUtf8(folder.filePath("empty.png"));
    // Opening the stream creates the file and nothing is written, so this is a file of zero bytes,
    // a different case from a missing one.
    std::ofstream(empty, std::ios::binary).flush();
    EXPECT_THROW(LoadPictureFile(empty), qv::Exception);
    EXPECT_EQ(GraphicFilterOf("TBitmap"), "Bitmaps (*.bmp)|*.bmp");
    // An unknown class name gets the general picture filter instead of raising.
    EXPECT_EQ(GraphicFilterOf("TSomethingElse"), qv::GraphicFileFilter());
}

}
