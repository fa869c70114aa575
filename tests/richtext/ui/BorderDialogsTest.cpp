/*
 * Tests the dialogs for paragraph borders and table borders, and the drawing of the samples in
 * their width lists. The paragraph dialog keeps track of which properties are known and which are
 * mixed: FillFrom takes that set, the controls add to it, and ReadTo returns it with the values.
 * The table dialog has no such set; GetBorder overwrites the caller's values only where it has
 * something to say. Most steps run inside a queued answer, that is, while ShowModal has the dialog
 * on screen.
 */
#include "richtext/ui/ParaBrdrRVFrm.h"
#include "richtext/ui/TableBrdrRVFrm.h"

#include "RVALTestSupport.h"
#include "RVWidgetTestSupport.h"
#include "platform/DialogsTestDouble.h"
#include "platform/QtCanvas.h"
#include "richtext/layout/ZozaRiza.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/FourSidesRVFrm.h"
#include "richtext/ui/RVColorCombo.h"
#include "richtext/ui/RVColorGrid.h"
#include "richtext/ui/RVGrids.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVOwnerDraw.h"
#include "richtext/ui/RVSpinEdit.h"
#include "richtext/ui/ZozaRizaActions.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The scoped objects come after the scripts they refer to and so are destroyed before them.
class BorderDialogs : public MessageLanguagesTest {
protected:
    void SetUp() override { ActivateMessageLanguage("Czech"); }
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer use{answers};
    qv::ScriptedDialogs boxes;
    qv::ScopedDialogProvider useBoxes{boxes};
};

// The dialog keeps its sample up to date in its first paragraph style, so the border can be read
// while the dialog is still open. The reference points into the dialog and must not outlive it.
const TRVBorder& SampleBorder(const TfrmRVParaBrdr& dialog)
{
    return dialog.rvs->ParaStyles()[0].Border;
}

// The dialog is opened without FillFrom, so everything starts out mixed and no type is selected.
// Choosing a single line then puts all four side buttons down.
TEST_F(BorderDialogs, ParagraphBorderTypeAndSidesDriveTheSample)
{
    TfrmRVParaBrdr dialog;
    answers.AnswerNext([&](TfrmRVBase&) {
        EXPECT_EQ(dialog.rgBorderType->ItemIndex(), -1);
        dialog.rgBorderType->SetItemIndex(rvbSingle);
        for (QToolButton* side : {dialog.btnTop, dialog.btnBottom, dialog.btnLeft, dialog.btnRight}) {
            EXPECT_TRUE(side->isChecked());
            EXPECT_FALSE(TfrmRVBorderSides::IsFlat(side));
        }
        // Only the left side may go off in the sample; the top side and the type must stay as they
        // were.
        dialog.btnLeft->click();
        EXPECT_FALSE(dialog.btnLeft->isChecked());
        EXPECT_FALSE(SampleBorder(dialog).VisibleBorders.Left);
        EXPECT_TRUE(SampleBorder(dialog).VisibleBorders.Top);
        EXPECT_EQ(SampleBorder(dialog).Style, rvbSingle);
        // Internal width only for the kinds of more than one line.
        for (int type = rvbNone; type <= rvbThickOutside; ++type) {
            dialog.rgBorderType->SetItemIndex(type);
            EXPECT_EQ(dialog.seIW->isEnabled(), type > rvbSingle) << type;
        }
        // The loop went through type none and back, which put the left side down again. This click
        // lifts it once more, so ReadTo gives false for the left side.
        dialog.btnLeft->click();
        return PressOK(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
    TRVBorder border;
    TRVBackgroundRect background;
    const TRVParaInfoProperties valid = dialog.ReadTo(border, background);
    EXPECT_EQ(border.Style, rvbThickOutside);
    EXPECT_FALSE(border.VisibleBorders.Left);
    // A property in the returned set is known, not necessarily on: the left side is known to be
    // off. Colour, width and background were not touched and so stay out of the set.
    EXPECT_TRUE(valid & rvpiBorder_Vis_Left);
    EXPECT_FALSE(valid & (rvpiBorder_Color | rvpiBorder_Width | rvpiBackground_Color)) << "still mixed";
}

TEST_F(BorderDialogs, TheSampleViewerTakesTheVisualStylesSetting)
{
    RVA_UseXPThemes = false;
    TfrmRVParaBrdr plain;
    EXPECT_FALSE(plain.rv->UseXPThemes);
    // Setting the flag back to true also restores the shared value for later tests, as this
    // fixture does not do so.
    RVA_UseXPThemes = true;
    TfrmRVParaBrdr themed;
    EXPECT_TRUE(themed.rv->UseXPThemes);
}

TEST_F(BorderDialogs, TypeNoneBecomesSingleWhenASideColourWidthOrOffsetIsChosen)
{
    // Each choice starts from a new dialog whose type is known to be none while everything else is
    // mixed. Any one of the four must be enough to bring the type to single.
    enum Choice { Side, Color, Width, Offsets };
    for (Choice choice : {Side, Color, Width, Offsets}) {
        SCOPED_TRACE(int(choice));
        TfrmRVParaBrdr dialog;
        TRVBorder none;
        TRVBackgroundRect background;
        dialog.FillFrom(none, background, rvpiBorder_Style);
        answers.AnswerNext([&](TfrmRVBase&) {
            EXPECT_EQ(dialog.rgBorderType->ItemIndex(), rvbNone);
            switch (choice) {
            case Side:
                dialog.btnBottom->click();
                break;
            case Color:
                dialog.cmbColor->SetChosenColor(qv::clRed);
                dialog.cmbColorColorChange();
                break;
            case Width:
                dialog.cmbWidth->setCurrentIndex(2);
                // Qt sends the activated signal only for a user's choice, not for setCurrentIndex,
                // so the test calls the handler itself.
                dialog.cmbWidthClick();
                break;
            case Offsets:
                dialog.btnOffsets->click();
                break;
            }
            EXPECT_EQ(dialog.rgBorderType->ItemIndex(), rvbSingle);
            return PressCancel(dialog);
        });
        // The offsets dialog opens while the first answer is still running and takes the next one
        // in the queue. It is queued only for this choice, as the other three open no second
        // dialog.
        if (choice == Offsets)
            answers.AnswerNext([](TfrmRVBase& sides) {
                EXPECT_EQ(sides.windowTitle(), TfrmRVBase::RVText(510));
                EXPECT_EQ(sides.HelpContext, 90301);
                return PressOK(sides);
            });
        dialog.ShowModal();
    }
}

// Opens the dialog and accepts it without a change. What was known must come back with its value,
// and what was mixed must leave the caller's border alone.
TEST_F(BorderDialogs, ParagraphBorderRoundTripKeepsMixedPropertiesOut)
{
    TRVBorder border;
    border.Style = rvbDouble;
    border.Width = 3;
    border.InternalWidth = 2;
    border.Color = qv::clNavy;
    border.VisibleBorders.SetValues(true, false, true, false);
    border.BorderOffsets.Left = 4;
    border.BorderOffsets.Bottom = 200;
    TRVBackgroundRect background;
    background.Color = qv::clYellow;
    background.BorderOffsets.Top = 6;
    struct Case {
        const char* name;
        TRVParaInfoProperties valid;
    };
    // The later rows leave out properties of different controls: first colours, one side and one
    // offset, then the type with both widths.
    const Case cases[] = {
        {"all", RVParaBorderProperties},
        {"colours and top side mixed",
            RVParaBorderProperties
                & ~(rvpiBorder_Color | rvpiBackground_Color | rvpiBorder_Vis_Top | rvpiBorder_BO_Right)},
        {"width and type mixed",
            RVParaBorderProperties & ~(rvpiBorder_Width | rvpiBorder_Style | rvpiBorder_InternalWidth)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmRVParaBrdr dialog;
        dialog.FillFrom(border, background, c.valid);
        answers.AnswerNext(PressOK);
        ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
        TRVBorder readBorder;
        // Lime is not used in the filled border. When the colour is mixed it must survive ReadTo;
        // otherwise navy must replace it.
        readBorder.Color = qv::clLime;
        TRVBackgroundRect readBackground;
        EXPECT_EQ(dialog.ReadTo(readBorder, readBackground), c.valid);
        TRVBorder expected;
        expected.Color = qv::clLime;
        // The expected border is built by copying just the valid properties onto the same lime
        // start, so one comparison covers both the values read and those left alone.
        expected.AssignValidProperties(border, c.valid);
        TRVBackgroundRect expectedBackground;
        expectedBackground.AssignValidProperties(background, c.valid);
        EXPECT_TRUE(readBorder.IsEqualTo(expected));
        EXPECT_TRUE(readBackground.IsEqualTo(expectedBackground));
        EXPECT_EQ(readBorder.BorderOffsets.Bottom, (c.valid & rvpiBorder_BO_Bottom) ? 200 : 0)
            << "filled, never clamped";
    }
}

TEST_F(BorderDialogs, BackgroundColourFromTheColourDialogShowsAsRgb)
{
    TfrmRVParaBrdr dialog;
    // Queued before the dialog opens, because the click on btnColor asks for the colour at once.
    boxes.ChooseNextColor(qv::RGB(12, 34, 56));
    answers.AnswerNext([&](TfrmRVBase&) {
        dialog.PageControl1->setCurrentIndex(1);
        EXPECT_EQ(dialog.gbSample->parentWidget(), dialog.ts2) << "the sample moves to the page shown";
        // The side buttons belong to the first page, so they are hidden once the second is shown.
        EXPECT_FALSE(dialog.btnTop->isVisible());
        dialog.btnColor->click();
        EXPECT_EQ(dialog.lblBackColor->text(), "RGB(12,34,56)");
        EXPECT_EQ(dialog.rvs->ParaStyles()[0].Background.Color, qv::RGB(12, 34, 56));
        return PressOK(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
    // Comparing the whole list also proves that the colour dialog was opened just once.
    EXPECT_EQ(boxes.ColorRequests(), std::vector<qv::TColor>{qv::clYellow}) << "transparent starts on yellow";
    EXPECT_FALSE(dialog.ColorUndefined);
    EXPECT_EQ(dialog.BackColor, qv::RGB(12, 34, 56));
}

// The keys are sent to the width controls instead of the side buttons, so the dialog has to catch
// them on their way. From the mixed state the first press puts a side down, and a second press on
// the same key lifts it.
TEST_F(BorderDialogs, CtrlKeysToggleTheSidesWhereverTheFocusIs)
{
    TfrmRVParaBrdr dialog;
    answers.AnswerNext([&](TfrmRVBase&) {
        const struct {
            Qt::Key key;
            QToolButton* button;
        } keys[] = {{Qt::Key_T, dialog.btnTop}, {Qt::Key_B, dialog.btnBottom}, {Qt::Key_L, dialog.btnLeft},
            {Qt::Key_R, dialog.btnRight}};
        for (const auto& entry : keys) {
            EXPECT_FALSE(entry.button->isChecked());
            PressKey(dialog.cmbWidth, entry.key, Qt::ControlModifier);
            EXPECT_TRUE(entry.button->isChecked());
            EXPECT_FALSE(TfrmRVBorderSides::IsFlat(entry.button));
        }
        PressKey(dialog.seIW, Qt::Key_T, Qt::ControlModifier);
        EXPECT_FALSE(dialog.btnTop->isChecked()) << "pressed again it goes up";
        // Toggling sides replaces a known type none by single, but a type that is mixed must not
        // be decided this way.
        EXPECT_EQ(dialog.rgBorderType->ItemIndex(), -1) << "a mixed type stays mixed";
        return PressCancel(dialog);
    });
    dialog.ShowModal();
}

// ---- Table borders

struct TableBorder {
    TRVTableBorderStyle style;
    // The light colour comes before the main one, in the order SetBorder and GetBorder use. Both
    // have the same type, so swapping them would still compile.
    qv::TColor light;
    qv::TColor color;
    int width;
};

// Start is taken by value and handed to GetBorder by reference. Whatever the dialog does not write
// comes back as it was, which lets the tests pick start values that show what was left alone.
TableBorder ReadBorder(const TfrmRVTableBrdr& dialog, TableBorder start)
{
    dialog.GetBorder(start.style, start.light, start.color, start.width);
    return start;
}

TEST_F(BorderDialogs, TableBorderShowsStyleWidthAndColours)
{
    TfrmRVTableBrdr dialog;
    // The style lowered has no colours of its own, so red and blue are not shown and both combos
    // stand on automatic. Width 2 is entry 1, as the list starts with width 1.
    dialog.SetBorder(rvtbLowered, qv::clRed, qv::clBlue, 2);
    EXPECT_EQ(dialog.rgBorderType->ItemIndex(), 1);
    EXPECT_EQ(dialog.cmbBorderWidth->currentIndex(), 1);
    EXPECT_EQ(dialog.cmbBorderColor->DisplayCaption(), TfrmRVBase::RVText(246));
    EXPECT_EQ(dialog.cmbBorderColor->ChosenColor(), dialog.cmbBorderColor->AutoColor());
    EXPECT_EQ(dialog.cmbBorderLightColor->ChosenColor(), dialog.cmbBorderLightColor->AutoColor());
    answers.AnswerNext([&](TfrmRVBase&) {
        EXPECT_EQ(dialog.lblTableBorderColor->text(), TfrmRVBase::RVText(576));
        // Entry 3 is the flat border, which has one colour only. The light colour and its label
        // must disappear, and the label of the main colour changes its text.
        dialog.rgBorderType->SetItemIndex(3);
        EXPECT_EQ(dialog.lblTableBorderColor->text(), TfrmRVBase::RVText(574));
        EXPECT_FALSE(dialog.cmbBorderLightColor->isVisible());
        EXPECT_FALSE(dialog.lblTableBorderLightColor->isVisible());
        return PressOK(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
    const TableBorder read = ReadBorder(dialog, {rvtbLowered, qv::clRed, qv::clBlue, 2});
    EXPECT_EQ(read.style, rvtbColor);
    EXPECT_EQ(read.color, qv::clWindowText) << "the border colour, here the automatic one";
    EXPECT_EQ(read.light, qv::clRed) << "flat leaves the light colour alone";
    EXPECT_EQ(read.width, 2);
}

// Fills the dialog with each style in turn and accepts it unchanged. The start values for reading
// differ from the filled widths and colours, so a value that was not written is easy to tell.
TEST_F(BorderDialogs, TableBorderRoundTrips)
{
    const TableBorder cases[] = {
        {rvtbRaised, qv::clRed, qv::clBlue, 1},
        {rvtbLowered, qv::clRed, qv::clBlue, 10},
        {rvtbColor, qv::clRed, qv::clBlue, 3},
        {rvtbRaisedColor, qv::clRed, qv::clBlue, 4},
        {rvtbLoweredColor, qv::clGreen, qv::clMaroon, 5},
    };
    for (const TableBorder& c : cases) {
        SCOPED_TRACE(int(c.style));
        TfrmRVTableBrdr dialog;
        dialog.SetBorder(c.style, c.light, c.color, c.width);
        answers.AnswerNext(PressOK);
        ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
        const TableBorder read = ReadBorder(dialog, {rvtbRaised, qv::clLime, qv::clLime, 7});
        EXPECT_EQ(read.style, c.style);
        EXPECT_EQ(read.width, c.width);
        // The plain raised and lowered styles give back lime for both colours. The flat style
        // returns only its main colour, and the raised and lowered colour styles return both.
        const bool coloured = c.style == rvtbColor || c.style == rvtbRaisedColor || c.style == rvtbLoweredColor;
        EXPECT_EQ(read.color, coloured ? c.color : qv::clLime);
        EXPECT_EQ(read.light, coloured && c.style != rvtbColor ? c.light : qv::clLime);
    }
}

TEST_F(BorderDialogs, TableBorderWidthZeroIsNoneAndSunkenWithoutWidthReadsOne)
{
    TfrmRVTableBrdr dialog;
    dialog.SetBorder(rvtbLowered, qv::clNone, qv::clNone, 0);
    EXPECT_EQ(dialog.rgBorderType->ItemIndex(), 0);
    EXPECT_EQ(dialog.cmbBorderWidth->currentIndex(), -1);
    // Type none writes the width as well: the start of 4 becomes 0.
    EXPECT_EQ(ReadBorder(dialog, {rvtbLowered, 0, 0, 4}).width, 0);
    // Choosing a type: no width selected reads 1, whatever the width was.
    TfrmRVTableBrdr sunken;
    sunken.SetBorder(rvtbLowered, qv::clNone, qv::clNone, 0);
    sunken.rgBorderType->SetItemIndex(1);
    // With a type chosen but no width selected, a start of 0 is raised to 1, while a start of 6 is
    // left as it is.
    EXPECT_EQ(ReadBorder(sunken, {rvtbRaised, 0, 0, 0}).width, 1);
    EXPECT_EQ(ReadBorder(sunken, {rvtbRaised, 0, 0, 6}).width, 6);
    answers.AnswerNext([&](TfrmRVBase&) {
        // The user's choices: a colour makes none sunken, which selects width 1.
        dialog.cmbBorderColor->SetChosenColor(qv::clRed);
        dialog.cmbBorderColorColorChange();
        EXPECT_EQ(dialog.rgBorderType->ItemIndex(), 1);
        EXPECT_EQ(dialog.cmbBorderWidth->currentIndex(), 0);
        // Going back to none clears the width selection but not the red colour, which shows up
        // again in the final result.
        dialog.rgBorderType->SetItemIndex(0);
        EXPECT_EQ(dialog.cmbBorderWidth->currentIndex(), -1);
        // Entry 4 stands for width 5. Choosing it makes the type sunken again, and together with
        // the red kept from before the dialog returns rvtbLoweredColor.
        dialog.cmbBorderWidth->setCurrentIndex(4);
        dialog.cmbBorderWidthChange();
        EXPECT_EQ(dialog.rgBorderType->ItemIndex(), 1);
        return PressOK(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
    const TableBorder read = ReadBorder(dialog, {rvtbRaised, qv::clLime, qv::clLime, 0});
    EXPECT_EQ(read.style, rvtbLoweredColor);
    EXPECT_EQ(read.color, qv::clRed);
    EXPECT_EQ(read.width, 5);
}

// Draws both kinds of list item into an image and reads single pixels back. Each canvas lives in
// its own block, so painting has ended before the pixels are read.
TEST(WidthSamples, LineAndBorderSamplesDrawTheirWidthAndColours)
{
    QImage image(60, 20, QImage::Format_RGB32);
    image.fill(Qt::black);
    {
        qv::QtCanvas canvas(image);
        // Entry 2 gives three pixels. In an item 20 high these are rows 9 to 11, while rows 7 and
        // 13 must show the window colour.
        DrawLineSample(canvas, qv::TRect{0, 0, 60, 20}, 2, qv::clRed, false);
    }
    // Three pixels wide through the middle, across the whole item.
    EXPECT_EQ(PixelAt(image, 0, 10), Rgb(qv::clRed));
    EXPECT_EQ(PixelAt(image, 59, 9), Rgb(qv::clRed));
    EXPECT_EQ(PixelAt(image, 30, 11), Rgb(qv::clRed));
    EXPECT_EQ(PixelAt(image, 30, 7), Rgb(qv::clWindow));
    EXPECT_EQ(PixelAt(image, 30, 13), Rgb(qv::clWindow));
    {
        qv::QtCanvas canvas(image);
        // Entry 1 gives width 2, and the last argument draws the item as selected, with a
        // highlight frame two pixels wide along the edge.
        DrawBorderSample(canvas, qv::TRect{0, 0, 60, 20}, 1, qv::clGray, qv::clSilver, true);
    }
    EXPECT_EQ(PixelAt(image, 0, 0), Rgb(qv::clHighlight));
    EXPECT_EQ(PixelAt(image, 1, 10), Rgb(qv::clHighlight));
    EXPECT_EQ(PixelAt(image, 2, 10), Rgb(qv::clWindow));
    // Two nested rectangles from 4 pixels in: grey top and left, silver bottom and right.
    EXPECT_EQ(PixelAt(image, 4, 10), Rgb(qv::clGray));
    EXPECT_EQ(PixelAt(image, 5, 10), Rgb(qv::clGray));
    // The red line of the first sample ran through this point, so the window colour here also
    // shows that the item repaints its background.
    EXPECT_EQ(PixelAt(image, 6, 10), Rgb(qv::clWindow));
    EXPECT_EQ(PixelAt(image, 30, 4), Rgb(qv::clGray));
    // The item is 60 wide and 20 high, so 4 pixels in from the far edges means column 55 and row
    // 15. The inner rectangle lies one pixel further in, at row 14.
    EXPECT_EQ(PixelAt(image, 55, 10), Rgb(qv::clSilver));
    EXPECT_EQ(PixelAt(image, 30, 15), Rgb(qv::clSilver));
    EXPECT_EQ(PixelAt(image, 30, 14), Rgb(qv::clSilver));
    EXPECT_EQ(PixelAt(image, 30, 13), Rgb(qv::clWindow));
}

}
