// The dialogs' picture buttons as the user sees them: each shows in its dialog what it paints on
// its own, its caption included, wherever it stands in the dialog.
#include "RVALTestSupport.h"
#include "RVWidgetTestSupport.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/ui/ColorRVFrm.h"
#include "richtext/ui/PageSetupRVFrm.h"
#include "richtext/ui/ParaRVFrm.h"
#include "richtext/ui/RVOfficeRadioBtn.h"

#include <QTabWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Dark pixels of the picture: letters, an underline, the lines of a glyph.
int Ink(const QImage& picture)
{
    int ink = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            ink += qGray(picture.pixel(x, y)) < 100;
    return ink;
}

// The button as the dialog shows it is the button as it paints itself, and its caption is more
// than the underline of its accelerator.
void ExpectShownWhole(QWidget& dialog, QWidget& button, int captionTop)
{
    SCOPED_TRACE(button.objectName().toStdString() + " \"" + button.property("text").toString().toStdString() + "\"");
    ASSERT_TRUE(button.isVisible());
    const QImage alone = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect place(button.mapTo(&dialog, QPoint(0, 0)), button.size());
    const QImage shown = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32).copy(place);
    const QImage caption = shown.copy(0, captionTop, shown.width(), shown.height() - captionTop);
    EXPECT_GT(Ink(caption), 30) << "the caption shows no letters";
    EXPECT_TRUE(shown == alone) << "the dialog shows the button otherwise than it paints itself";
}

class PictureButtons : public MessageLanguagesTest {
protected:
    void SetUp() override { ActivateMessageLanguage("Czech"); }
};

TEST_F(PictureButtons, PageSetupOrientationAndHeaderFooterAlignment)
{
    TRVPrint print;
    TRVHFSettings header;
    TRVHFSettings footer;
    int firstPage = 1;
    TfrmRVPageSetup dialog(TRVPageSetupTarget{&print, &header, &footer, &firstPage});
    dialog.show();
    for (TOfficeGroupButton* button : dialog.rgOrientation->Buttons())
        ExpectShownWhole(dialog, *button, button->height() - 30);
    dialog.pc->setCurrentIndex(1);
    for (const char* name : {"rbHLeft", "rbHCenter", "rbHRight", "rbFLeft", "rbFCenter", "rbFRight"}) {
        auto* button = dialog.findChild<TRVOfficeRadioButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        ExpectShownWhole(dialog, *button, button->height() - 30);
    }
}

TEST_F(PictureButtons, ParagraphAlignmentAndFirstLineKind)
{
    TfrmRVPara dialog;
    dialog.show();
    std::vector<TRVOfficeRadioButton*> buttons(dialog.gbAlignment->Buttons().begin(), dialog.gbAlignment->Buttons().end());
    buttons.push_back(dialog.rbPositive);
    buttons.push_back(dialog.rbNegative);
    for (TRVOfficeRadioButton* button : buttons)
        ExpectShownWhole(dialog, *button, button->height() - 30);
}

TEST_F(PictureButtons, ColourPaletteMoreColours)
{
    auto* palette = new TfrmColor;
    palette->Init(qv::clNone, nullptr, qv::clRed, false, qv::clNone);
    palette->show();
    ASSERT_NE(palette->MoreColorsButton(), nullptr);
    ExpectShownWhole(*palette, *palette->MoreColorsButton(), 0);
    delete palette;
}

}
