/*
 * Drives the four-sides dialog and the spacing dialog through filling, typing, leaving a field and
 * pressing OK, and checks what comes back. Each modal test queues a script first, because
 * ShowModal blocks and the script is what acts while the dialog is open. The script captures the
 * dialog by reference, so the dialog has to outlive ShowModal. Values go in through SetValues and
 * are read back through GetValues, where every side carries a number and a flag saying whether it
 * is defined.
 */
#include "richtext/ui/FourSidesRVFrm.h"
#include "richtext/ui/SpacingRVFrm.h"

#include "RVALTestSupport.h"
#include "RVWidgetTestSupport.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/RVSpinEdit.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <array>

#include <gtest/gtest.h>

namespace {

class FourSidesDialogs : public MessageLanguagesTest {
protected:
    void SetUp() override { ActivateMessageLanguage("Czech"); }
    ScriptedRVDialogs answers;
    // Declared after answers because members are built in declaration order and destroyed in
    // reverse, so the script object exists for as long as the answerer that was given it.
    ScopedDialogAnswerer use{answers};
};

struct Sides {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool leftDefined = false, topDefined = false, rightDefined = false, bottomDefined = false;
};

Sides Read(const TfrmRVFourSides& dialog)
{
    Sides s;
    dialog.GetValues(s.left, s.top, s.right, s.bottom, s.leftDefined, s.topDefined, s.rightDefined, s.bottomDefined);
    return s;
}

void Leave(QWidget* edit)
{
    // Sending the event directly runs the field's exit handling without depending on which widget
    // or window really has the focus.
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(edit, &out);
}

TEST_F(FourSidesDialogs, EqualValuesIsCheckedOnlyForFourEqualSidesOfEqualDefinition)
{
    struct Case {
        std::array<int, 4> values;
        std::array<bool, 4> defined;
        bool equal;
    };
    // The third row has four equal numbers but an undefined right side, which is enough to leave
    // the box unchecked. The last row shows that four undefined sides count as equal.
    const Case cases[] = {
        {{5, 5, 5, 5}, {true, true, true, true}, true},
        {{5, 5, 5, 6}, {true, true, true, true}, false},
        {{5, 5, 5, 5}, {true, true, false, true}, false},
        {{0, 0, 0, 0}, {false, false, false, false}, true},
    };
    for (const Case& c : cases) {
        // The bottom value and the right flag together tell the four rows apart: 5 1, 6 1, 5 0 and
        // 0 0.
        SCOPED_TRACE(testing::Message() << c.values[3] << " " << c.defined[2]);
        TfrmRVFourSides dialog;
        dialog.SetValues(
            c.values[0], c.values[1], c.values[2], c.values[3], c.defined[0], c.defined[1], c.defined[2], c.defined[3]);
        EXPECT_EQ(dialog.cbEqual->isChecked(), c.equal);
        EXPECT_EQ(dialog.seRight->Indeterminate(), !c.defined[2]);
    }
}

TEST_F(FourSidesDialogs, CheckingEqualValuesGivesTheMeanAndThenKeepsTheSidesTogether)
{
    struct Case {
        std::array<int, 4> values;
        int mean;
    };
    // The mean is cut towards zero: 1+2+3+5 is 11, and 11/4 gives 2, not 3. The negative row
    // separates this from rounding down: -3/4 gives 0, where rounding down would give -1.
    for (const Case& c : {Case{{1, 2, 3, 5}, 2}, Case{{-1, -1, -1, 0}, 0}}) {
        SCOPED_TRACE(c.mean);
        TfrmRVFourSides dialog;
        dialog.SetValues(c.values[0], c.values[1], c.values[2], c.values[3], true, true, true, true);
        answers.AnswerNext([&](TfrmRVBase&) {
            // A click toggles the box and emits clicked as a user's click does; setChecked would
            // emit only the toggle signals.
            dialog.cbEqual->click();
            const Sides s = Read(dialog);
            const std::array<int, 4> read{s.left, s.top, s.right, s.bottom};
            const std::array<int, 4> expected{c.mean, c.mean, c.mean, c.mean};
            EXPECT_EQ(read, expected);
            // While checked, typing in one side fills the others, and blanking one blanks all.
            dialog.seTop->selectAll();
            TypeText(dialog.seTop, "7");
            EXPECT_EQ(dialog.seLeft->text(), "7");
            EXPECT_EQ(dialog.seBottom->text(), "7");
            dialog.seRight->clear();
            EXPECT_TRUE(dialog.seLeft->Indeterminate());
            EXPECT_TRUE(dialog.seTop->Indeterminate());
            EXPECT_TRUE(dialog.seBottom->Indeterminate());
            return PressOK(dialog);
        });
        // The last thing the script did was blank all four sides, so OK is accepted with nothing
        // defined.
        ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
        const Sides s = Read(dialog);
        EXPECT_FALSE(s.leftDefined || s.topDefined || s.rightDefined || s.bottomDefined);
        EXPECT_EQ(s.left + s.top + s.right + s.bottom, 0) << "a blank side reads 0";
    }
}

TEST_F(FourSidesDialogs, FilledValuesComeBackAsTheyWereAndTypedOnesAreClamped)
{
    // A padding of 200 from the document is beyond the range (-50..100) but comes back as 200
    // unless the user types; typed values are clamped when the field is left.
    TfrmRVFourSides dialog;
    // Left lies above the range and right below it, so both ends are covered. Only the top field
    // is typed in, and the bottom goes in undefined and must come back so.
    dialog.SetValues(200, 10, -80, 0, true, true, true, false);
    answers.AnswerNext([&](TfrmRVBase&) {
        dialog.seTop->selectAll();
        TypeText(dialog.seTop, "150");
        Leave(dialog.seTop);
        EXPECT_EQ(dialog.seTop->text(), "100");
        return PressOK(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
    const Sides s = Read(dialog);
    EXPECT_EQ(s.left, 200);
    EXPECT_EQ(s.top, 100);
    EXPECT_EQ(s.right, -80);
    EXPECT_FALSE(s.bottomDefined);
    EXPECT_TRUE(s.leftDefined && s.topDefined && s.rightDefined);
}

TEST_F(FourSidesDialogs, SpacingDialogNamesItsSidesAndKeepsThemWithinMinusOneToThirty)
{
    TfrmRVSpacing dialog;
    EXPECT_EQ(dialog.windowTitle(), TfrmRVBase::RVText(564));
    EXPECT_EQ(dialog.gb->title(), TfrmRVBase::RVTextPadded(565));
    EXPECT_EQ(dialog.lblTop->text(), TfrmRVBase::RVText(569));
    EXPECT_EQ(dialog.lblRight->text(), TfrmRVBase::RVText(570));
    EXPECT_EQ(dialog.cbEqual->text(), TfrmRVBase::RVText(348)) << "the inherited captions stay";
    // The bottom differs on purpose. With four equal sides the equal-values box would be checked,
    // and the 40 typed at the bottom would also replace the left side.
    dialog.SetValues(2, 2, 2, 3, true, true, true, true);
    answers.AnswerNext([&](TfrmRVBase&) {
        dialog.seLeft->selectAll();
        TypeText(dialog.seLeft, "-5");
        Leave(dialog.seLeft);
        dialog.seBottom->setFocus();
        dialog.seBottom->selectAll();
        // No Leave follows here, unlike for the left side: the field still holds 40 when OK is
        // pressed, and the clamping to 30 has to come from the press itself.
        TypeText(dialog.seBottom, "40");
        return PressOK(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
    const Sides s = Read(dialog);
    EXPECT_EQ(s.left, -1);
    EXPECT_EQ(s.bottom, 30) << "the focused field's exit runs before OK";
}

TEST_F(FourSidesDialogs, ArabicTablesMirrorTheSidesAndKeepTheHeadingsCentred)
{
    // Replaces the Czech of SetUp before the dialog is constructed, so that it is built under the
    // right-to-left language.
    ActivateMessageLanguage("Farsi");
    TfrmRVSpacing dialog;
    EXPECT_EQ(dialog.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(dialog.Label5->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    // In a right-to-left layout Qt swaps AlignRight to the left unless AlignAbsolute is set, so
    // the test expects both flags.
    EXPECT_EQ(dialog.lblTop->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight | Qt::AlignAbsolute);
    dialog.resize(400, 200);
    dialog.show();
    // Both positions are mapped to the dialog, since x() alone is relative to each field's own
    // parent.
    EXPECT_GT(dialog.seTop->mapTo(&dialog, QPoint()).x(), dialog.seLeft->mapTo(&dialog, QPoint()).x())
        << "the between-cells column stands on the right";
}

}
