/*
 * Checks the fill colour dialog: its colour grid and label, the system colour dialog behind its
 * button, the check made on OK, and the padding that belongs to paragraph targets. A test queues a
 * callback with AnswerNext, and the callback plays the user when a form is shown modally. Checks
 * on live controls therefore sit inside the callback, while results are read after ShowModal
 * returns.
 */
#include "richtext/ui/FillColorRVFrm.h"

#include "RVALTestSupport.h"
#include "platform/DialogsTestDouble.h"
#include "platform/QtConvert.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/FourSidesRVFrm.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVColorGrid.h"
#include "richtext/ui/RVGrids.h"
#include "richtext/ui/RVSpinEdit.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Two kinds of answers are scripted: answers serves the program's own modal forms, boxes serves
// message boxes and the system colour dialog. Each provider holds a reference to the object
// declared just before it, so the member order keeps that object alive longer than its user.
class FillColorDialog : public MessageLanguagesTest {
protected:
    void SetUp() override { ActivateMessageLanguage("Czech"); }
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer use{answers};
    qv::ScriptedDialogs boxes;
    qv::ScopedDialogProvider useBoxes{boxes};
};

TEST_F(FillColorDialog, OkWantsAColourFirst)
{
    TfrmRVFillColor dialog;
    dialog.AddTarget(rvfctText);
    dialog.cmb->setCurrentIndex(0);
    answers.AnswerNext([&](TfrmRVBase&) {
        dialog.btnOk->click();
        EXPECT_TRUE(dialog.isVisible()) << "the dialog stays open";
        EXPECT_EQ(dialog.GetOKButton(), dialog.btnOk);
        dialog.btnCancel->click();
        // The clicked button has already set the modal result, so the callback adds none. The
        // mrCancel below thus comes from the Cancel button and shows that OK did not end the
        // dialog.
        return qv::mrNone;
    });
    EXPECT_EQ(dialog.ShowModal(), qv::mrCancel);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].text, qv::QStringToUtf8(TfrmRVBase::RVText(306)));
    EXPECT_EQ(boxes.Boxes()[0].caption, qv::QStringToUtf8(TfrmRVBase::RVText(302)));
    EXPECT_EQ(boxes.Boxes()[0].type, qv::MsgDlgType::Error);
}

TEST_F(FillColorDialog, TheLabelNamesPaletteColoursAndShowsOthersAsRgb)
{
    // A palette cell by the user, a colour from the system dialog, the transparent cell.
    TfrmRVFillColor dialog;
    boxes.ChooseNextColor(qv::RGB(12, 34, 56));
    answers.AnswerNext([&](TfrmRVBase&) {
        TRVColorGrid& grid = dialog.Grid();
        // Row 0 holds the transparent cell and colours start in row 1, so column 2 of row 1 is
        // palette colour 2.
        grid.SelectCell(2, 1);
        EXPECT_FALSE(dialog.ColorUndefined);
        EXPECT_EQ(dialog.Color, ColorPaletteNames()[2].Color);
        EXPECT_EQ(dialog.lblColor->text(), qv::ToQString(MessageTextToUnicode(ColorPaletteNames()[2].Name)));
        dialog.btnColor->click();
        EXPECT_EQ(dialog.lblColor->text(), "RGB(12,34,56)");
        // The chosen colour is not in the palette, so the grid has no cell to mark.
        EXPECT_TRUE(grid.Indeterminate());
        grid.SelectCell(0, 0);
        EXPECT_EQ(dialog.lblColor->text(), TfrmRVBase::RVText(245));
        EXPECT_EQ(dialog.Color, qv::clNone);
        dialog.btnOk->click();
        return qv::mrNone;
    });
    EXPECT_EQ(dialog.ShowModal(), qv::mrOk);
    EXPECT_EQ(dialog.Color, qv::clNone);
    // The system dialog was opened once and started from the colour picked in the grid, not from
    // the transparent cell chosen later.
    EXPECT_EQ(boxes.ColorRequests(), std::vector<qv::TColor>{ColorPaletteNames()[2].Color});
}

TEST_F(FillColorDialog, MoreColorsStartsOnTheColourOrOnYellowForTransparent)
{
    struct Case {
        qv::TColor shown;
        qv::TColor start;
    };
    for (const Case& c : {Case{qv::clNone, qv::clYellow}, Case{qv::clWindow, qv::ColorToRGB(qv::clWindow)}}) {
        TfrmRVFillColor dialog;
        dialog.ColorUndefined = false;
        dialog.SetColor(c.shown);
        boxes.ChooseNextColor(std::nullopt);
        dialog.btnColorClick();
        ASSERT_FALSE(boxes.ColorRequests().empty());
        // The request list belongs to the fixture and grows with each pass of the loop, so the
        // last entry is the one to compare.
        EXPECT_EQ(boxes.ColorRequests().back(), c.start);
        // Cancelling keeps the colour, but a system colour is held as its RGB value once it has
        // been set. Transparent is left out of that conversion because it has to stay clNone.
        EXPECT_EQ(dialog.Color, c.shown == qv::clNone ? qv::clNone : qv::ColorToRGB(c.shown)) << "cancelled";
    }
}

TEST_F(FillColorDialog, PaddingIsEditedOnlyForParagraphs)
{
    TfrmRVFillColor dialog;
    dialog.AddTarget(rvfctText);
    dialog.AddTarget(rvfctParagraph);
    dialog.AddTarget(rvfctCell);
    EXPECT_EQ(dialog.cmb->itemText(1), TfrmRVBase::RVText(308));
    TRVRect padding;
    padding.Left = 3;
    padding.Top = 200;
    TRVBooleanRect defined(false);
    // The flags go left, top, right, bottom, so just the left and top values are known and the
    // other two sides open blank.
    defined.SetValues(true, true, false, false);
    dialog.SetPadding(padding, defined);
    dialog.cmb->setCurrentIndex(0);
    EXPECT_FALSE(dialog.btnPadding->isEnabled());
    dialog.cmb->setCurrentIndex(1);
    EXPECT_TRUE(dialog.btnPadding->isEnabled());
    EXPECT_EQ(dialog.SelectedTarget(), rvfctParagraph);

    answers.AnswerNext([](TfrmRVBase& shown) {
        // The cast to a reference throws if a different form was shown, so the test cannot go on
        // with the wrong one.
        auto& sides = dynamic_cast<TfrmRVFourSides&>(shown);
        EXPECT_EQ(sides.seTop->text(), "200");
        EXPECT_TRUE(sides.seRight->Indeterminate());
        sides.seRight->SetValue(8);
        return PressOK(sides);
    });
    dialog.btnPaddingClick();
    TRVRect read;
    TRVBooleanRect readDefined(false);
    dialog.GetPadding(read, readDefined);
    EXPECT_EQ(read.Top, 200) << "a filled value the user did not touch";
    EXPECT_EQ(read.Right, 8);
    EXPECT_TRUE(readDefined.Right);
    // Bottom was neither filled nor edited, so it must come back undefined instead of as a zero
    // padding. Right became defined because a value was entered.
    EXPECT_FALSE(readDefined.Bottom);
    dialog.cmb->setCurrentIndex(2);
    EXPECT_FALSE(dialog.btnPadding->isEnabled());
}

}
