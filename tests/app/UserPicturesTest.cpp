// What the publication page shows of its ruler and its print preview's buttons, in the main
// window as the user meets it.
#include "UserWindow.h"
#include "richtext/ui/PreviewRVFrm.h"
#include "richtext/ui/RulerControl.h"
#include "richtext/ui/ZozaRizaActions_Print.h"

#include <QPushButton>

namespace {

// Dark pixels of a picture that are not see-through: letters, ticks, the lines of a glyph.
int Ink(const QImage& picture)
{
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb pixel = picture.pixel(x, y);
            ink += qAlpha(pixel) > 128 && qGray(pixel) < 100;
        }
    return ink;
}

// The part of the window's picture where the widget stands.
QImage ShownIn(QWidget& window, QWidget& widget)
{
    const QRect place(widget.mapTo(&window, QPoint(0, 0)), widget.size());
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(place);
}

}

// The ruler below the tool bars shows its unit numbers between the ticks, as it paints them.
TEST_F(UserWindow, TheRulerAboveThePublicationShowsItsNumbers)
{
    OpenPublication();
    QWidget& ruler = *window.framePublic->RVRuler1;
    ASSERT_TRUE(ruler.isVisible());
    ASSERT_GT(ruler.mapTo(&window, QPoint(0, 0)).y(), 0) << "the ruler stands below the tool bars";
    const QImage shown = ShownIn(window, ruler);
    const QImage alone = ruler.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shown == alone) << "the window shows the ruler otherwise than it paints itself";
    // Ticks alone leave most columns of the scale's band empty; the digits 1 to 20 fill many.
    int inkedColumns = 0;
    for (int x = 0; x < shown.width(); ++x)
        inkedColumns += Ink(shown.copy(x, 0, 1, shown.height())) >= 3;
    EXPECT_GT(inkedColumns, 120) << "no numbers between the ticks";
}

// The print preview's page setup button shows a picture, though the publication's page setup
// action it is bound to shows none of its own.
TEST_F(UserWindow, ThePrintPreviewsPageSetupButtonShowsItsPicture)
{
    OpenPublication();
    bool looked = false;
    WhenModal([&](QWidget& modal) {
        looked = true;
        auto& preview = dynamic_cast<TfrmRVPreview&>(modal);
        EXPECT_EQ(preview.sbPageSetup->defaultAction(), window.framePublic->rvActionPageSetup1);
        const QImage picture = preview.sbPageSetup->icon().pixmap(16, 16).toImage();
        EXPECT_EQ(picture.size(), QSize(16, 16));
        EXPECT_GT(Ink(picture), 20) << "the button's picture is blank";
        EXPECT_GT(Ink(ShownIn(preview, *preview.sbPageSetup)), 20) << "the button shows no picture";
        Click(preview.Button1);
    });
    ClickToolButtonOf(window.framePublic->rvActionPrintPreview1);
    EXPECT_TRUE(looked);
}
