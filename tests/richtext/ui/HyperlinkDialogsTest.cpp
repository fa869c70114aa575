/*
 * Exercises the hyperlink dialog and the colour attributes dialog that it opens. Answers are
 * queued before ShowModal and used in order, one for each dialog shown, including a dialog opened
 * from inside another's script. The first test covers the rule that enables OK, the second the
 * passing of four colours between the two dialogs, and the third the check box that ties the
 * active colours to the normal ones. The colours live in fields of the hyperlink dialog, which a
 * confirmed attributes dialog updates.
 */
#include "richtext/ui/HypPropRVFrm.h"
#include "richtext/ui/HypRVFrm.h"

#include "RVALTestSupport.h"
#include "RVWidgetTestSupport.h"
#include "platform/Dialogs.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/RVColorCombo.h"
#include "richtext/ui/ZozaRizaActions.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

class HyperlinkDialogs : public MessageLanguagesTest {
protected:
    // The captions below are compared with literal Czech strings, so the language must be active
    // before a dialog is built.
    void SetUp() override { ActivateMessageLanguage("Czech"); }
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer use{answers};
};

TEST_F(HyperlinkDialogs, OkNeedsTextAndTargetUnlessTheLinkGoesOntoASelection)
{
    struct Case {
        bool onSelection;
        const char* text;
        const char* target;
        bool ok;
    };
    // The two boxes are judged differently. A target made only of blanks and control characters
    // counts as empty, while a text of three blanks is enough. In the last two rows the link goes
    // onto a selection and neither box is required.
    const Case cases[] = {
        {false, "", "x", false},
        {false, "a", "", false},
        {false, "a", "   ", false},
        {false, "a", " \t\x01\r\n ", false},
        {false, "a", "b", true},
        {false, "   ", "b", true},
        {false, "Quorvix", "  http://example.org  ", true},
        {true, "", "", true},
        {true, "<<výběr>>", "  ", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.onSelection << " '" << c.text << "' '" << c.target << "'");
        // Filled as the hyperlink action fills it: text and target, the text box disabled for a
        // link on a selection.
        TfrmRVHyp dialog;
        dialog.SetEditText(dialog.txtText, QString::fromUtf8(c.text));
        dialog.SetEditText(dialog.txtTarget, QString::fromUtf8(c.target));
        // The enabled state of the text box is what tells the dialog about the selection, so it is
        // set before the dialog is shown and OK is examined.
        dialog.txtText->setEnabled(!c.onSelection);
        answers.AnswerNext([&](TfrmRVBase&) {
            EXPECT_EQ(dialog.btnOk->isEnabled(), c.ok) << "when shown";
            return PressCancel(dialog);
        });
        dialog.ShowModal();
    }

    // Typing updates the button as each edit changes.
    TfrmRVHyp dialog;
    answers.AnswerNext([&](TfrmRVBase&) {
        EXPECT_FALSE(dialog.btnOk->isEnabled());
        dialog.txtTarget->setFocus();
        // A single blank in the target, with the text still empty, must not enable OK. The text
        // alone does not either, and only the q that follows completes the pair.
        TypeText(dialog.txtTarget, " ");
        EXPECT_FALSE(dialog.btnOk->isEnabled());
        TypeText(dialog.txtText, "Q");
        EXPECT_FALSE(dialog.btnOk->isEnabled());
        TypeText(dialog.txtTarget, "q");
        EXPECT_TRUE(dialog.btnOk->isEnabled());
        // The backspace removes the Q and empties the text box, which disables OK again. The R
        // typed next is needed for PressOK to find the button enabled.
        TypeText(dialog.txtText, "\b");
        EXPECT_FALSE(dialog.btnOk->isEnabled());
        TypeText(dialog.txtText, "R");
        return PressOK(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
    EXPECT_EQ(dialog.GetEditText(dialog.txtText), "R");
    // The blank typed first is still there: blanks are ignored when OK is judged but are not cut
    // from the edit.
    EXPECT_EQ(dialog.GetEditText(dialog.txtTarget), " q");
}

TEST_F(HyperlinkDialogs, AttributesShowTheColoursAndHandThemBackOnlyOnOk)
{
    qv::TColorDialog shared;
    // Set before the dialogs are built, and the script checks that all four colour boxes received
    // this object. It is a local, so the global pointer is set back to null before the test ends.
    RVA_ColorDialog = &shared;
    TfrmRVHyp dialog;
    dialog.LinkColor = qv::clRed;
    dialog.LinkBackColor = qv::clNone;
    dialog.HoverColor = qv::clBlue;
    dialog.HoverBackColor = qv::clYellow;
    EXPECT_EQ(dialog.windowTitle(), "Vložit hypertextový odkaz");
    EXPECT_EQ(dialog.gb->title(), " Hypertextový odkaz ");
    EXPECT_EQ(dialog.lblTarget->text(), "&Cíl");
    EXPECT_EQ(dialog.btnHypProp->text(), "&Přizpůsobit...");

    // The user opens the attributes, sees the four colours, changes two and confirms; then opens
    // them again, changes one and cancels.
    answers.AnswerNext([&](TfrmRVBase&) {
        dialog.btnHypProp->click();
        dialog.btnHypProp->click();
        return PressCancel(dialog);
    });
    answers.AnswerNext([&](TfrmRVBase& shown) {
        // The attributes dialog is created inside the click, so the test reaches it only through
        // the argument. The cast to a reference throws if another dialog is shown.
        auto& attributes = dynamic_cast<TfrmRVHypProp&>(shown);
        EXPECT_EQ(attributes.windowTitle(), "Vlastnosti hypertextového odkazu");
        EXPECT_EQ(attributes.gbHover->title(), " Aktivní barvy ");
        EXPECT_EQ(attributes.cbAsNormal->text(), "Jako &normální");
        EXPECT_EQ(attributes.cmbTextBack->DisplayCaption(), "není");
        for (TRVColorCombo* combo : {attributes.cmbText, attributes.cmbTextBack, attributes.cmbHoverText,
                 attributes.cmbHoverTextBack}) {
            // Holds for the clNone background too: no colour is a definite choice, shown as a
            // caption, and differs from a box that has not been set.
            EXPECT_FALSE(combo->Indeterminate());
            EXPECT_EQ(combo->ColorDialog, &shared);
        }
        EXPECT_EQ(attributes.cmbText->ChosenColor(), qv::clRed);
        EXPECT_EQ(attributes.cmbTextBack->ChosenColor(), qv::clNone);
        EXPECT_EQ(attributes.cmbHoverText->ChosenColor(), qv::clBlue);
        EXPECT_EQ(attributes.cmbHoverTextBack->ChosenColor(), qv::clYellow);
        attributes.cmbText->SetChosenColor(qv::clGreen);
        attributes.cmbHoverTextBack->SetChosenColor(qv::clWhite);
        return PressOK(attributes);
    });
    answers.AnswerNext([&](TfrmRVBase& shown) {
        auto& attributes = dynamic_cast<TfrmRVHypProp&>(shown);
        // Green instead of the initial red shows that the second opening is filled from the
        // colours confirmed in the first.
        EXPECT_EQ(attributes.cmbText->ChosenColor(), qv::clGreen);
        attributes.cmbText->SetChosenColor(qv::clMaroon);
        return PressCancel(attributes);
    });
    dialog.ShowModal();
    RVA_ColorDialog = nullptr;
    EXPECT_TRUE(answers.AllAnswersUsed());
    // Green and white come from the confirmed opening, and maroon was dropped with the cancelled
    // one. The outer dialog was cancelled as well, yet its fields keep what the attributes dialog
    // handed over.
    EXPECT_EQ(dialog.LinkColor, qv::clGreen);
    EXPECT_EQ(dialog.LinkBackColor, qv::clNone);
    EXPECT_EQ(dialog.HoverColor, qv::clBlue);
    EXPECT_EQ(dialog.HoverBackColor, qv::clWhite);
}

TEST_F(HyperlinkDialogs, AsNormalCopiesTheNormalColoursOnceAndLocksTheActiveOnes)
{
    TfrmRVHypProp dialog;
    for (TRVColorCombo* combo : {dialog.cmbText, dialog.cmbTextBack, dialog.cmbHoverText, dialog.cmbHoverTextBack})
        EXPECT_TRUE(combo->Indeterminate()) << "until the caller sets a colour";
    EXPECT_EQ(dialog.cmbText->AutoColor(), qv::clWindowText);
    EXPECT_EQ(dialog.cmbHoverTextBack->AutoColor(), qv::clNone);
    // The four colours all differ, so a value copied from the wrong box would show.
    dialog.cmbText->SetChosenColor(qv::clRed);
    dialog.cmbTextBack->SetChosenColor(qv::clSilver);
    dialog.cmbHoverText->SetChosenColor(qv::clBlue);
    dialog.cmbHoverTextBack->SetChosenColor(qv::clNone);
    answers.AnswerNext([&](TfrmRVBase&) {
        EXPECT_FALSE(dialog.cbAsNormal->isChecked()) << "not derived from the colours";
        dialog.cbAsNormal->click();
        EXPECT_EQ(dialog.cmbHoverText->ChosenColor(), qv::clRed);
        EXPECT_EQ(dialog.cmbHoverTextBack->ChosenColor(), qv::clSilver);
        EXPECT_FALSE(dialog.cmbHoverText->isEnabled());
        EXPECT_FALSE(dialog.cmbHoverTextBack->isEnabled());
        // Changing the normal colour while the box is checked tells a single copy from a lasting
        // link: the active text colour stays red.
        dialog.cmbText->SetChosenColor(qv::clBlue);
        EXPECT_EQ(dialog.cmbHoverText->ChosenColor(), qv::clRed) << "copied once, not kept in step";
        dialog.cbAsNormal->click();
        EXPECT_TRUE(dialog.cmbHoverText->isEnabled());
        EXPECT_TRUE(dialog.cmbHoverTextBack->isEnabled());
        // Unchecking only unlocks the boxes. The blue that stood here before the copy does not
        // return.
        EXPECT_EQ(dialog.cmbHoverText->ChosenColor(), qv::clRed);
        return PressOK(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
    EXPECT_EQ(dialog.cmbText->ChosenColor(), qv::clBlue);
    EXPECT_EQ(dialog.cmbHoverText->ChosenColor(), qv::clRed);
}

}
