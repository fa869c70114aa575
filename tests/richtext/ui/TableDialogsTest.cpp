/*
 * Runs the insert table, number and split dialogs modally with no user: AnswerNext queues a
 * callback that runs inside the next ShowModal, works the controls and ends with PressOK or
 * PressCancel, after which ShowModal returns 1 for OK and 2 for Cancel. So the callback has to be
 * queued before ShowModal. Values go in through the dialog's setters beforehand and are read back
 * through its getters afterwards.
 */
#include "richtext/ui/InsTableRVFrm.h"
#include "richtext/ui/IntegerRVFrm.h"
#include "richtext/ui/SplitRVFrm.h"

#include "RVALTestSupport.h"
#include "RVWidgetTestSupport.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/RVSpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

class TableDialogs : public MessageLanguagesTest {
protected:
    // Runs before a test builds its dialogs, so their captions come out in Czech.
    void SetUp() override { ActivateMessageLanguage("Czech"); }
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer use{answers};
};

TEST_F(TableDialogs, InsertTableHandsBackTheWidthCodesItWasFilledWith)
{
    struct Case {
        int code;
        // A pointer to member, because each case gets a dialog of its own and the table is written
        // before any exists.
        QRadioButton* TfrmInsTable::*checked;
        bool fieldsEnabled;
        const char* shown;
        int unit;
    };
    // The code carries the unit in its sign: 250 is pixels (unit 1), -50 is 50 percent (unit 0),
    // -100 the full window and 0 the contents. The last two switch the width fields off, so their
    // nullptr and -1 only mark text and unit as unchecked.
    const Case cases[] = {
        {250, &TfrmInsTable::rbFitManual, true, "250", 1},
        {-50, &TfrmInsTable::rbFitManual, true, "50", 0},
        {-100, &TfrmInsTable::rbFitWindow, false, nullptr, -1},
        {0, &TfrmInsTable::rbFitContents, false, nullptr, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        TfrmInsTable dialog;
        dialog.SetRows(7);
        dialog.SetColumns(3);
        dialog.SetTableWidth(c.code);
        dialog.SetCheckBoxChecked(dialog.cbRemember, true);
        answers.AnswerNext([&](TfrmRVBase&) {
            EXPECT_TRUE((dialog.*c.checked)->isChecked());
            EXPECT_EQ(dialog.seWidth->isEnabled(), c.fieldsEnabled);
            EXPECT_EQ(dialog.cmbWidthType->isEnabled(), c.fieldsEnabled);
            if (c.shown) {
                EXPECT_EQ(dialog.seWidth->text(), c.shown);
                EXPECT_EQ(dialog.cmbWidthType->currentIndex(), c.unit);
            }
            return PressOK(dialog);
        });
        ASSERT_EQ(dialog.ShowModal(), 1);
        EXPECT_EQ(dialog.GetTableWidth(), c.code);
        EXPECT_EQ(dialog.GetRows(), 7);
        EXPECT_EQ(dialog.GetColumns(), 3);
        EXPECT_TRUE(dialog.GetCheckBoxChecked(dialog.cbRemember));
    }
}

TEST_F(TableDialogs, InsertTableShowsCzechAndClampsWhatTheUserTypes)
{
    TfrmInsTable dialog;
    EXPECT_EQ(dialog.windowTitle(), "Vložit tabulku");
    EXPECT_EQ(dialog.gbSize->title(), " Velikost tabulky ");
    EXPECT_EQ(dialog.cmbWidthType->itemText(1), "pixely");
    EXPECT_EQ(dialog.btnCancel->text(), "Storno");
    EXPECT_TRUE(dialog.rbFitContents->isChecked());
    EXPECT_EQ(dialog.GetRows(), 2);
    EXPECT_EQ(dialog.GetColumns(), 2);

    // The user types 2000 and clicks OK: OK takes the field's limit, 1000.
    answers.AnswerNext([&](TfrmRVBase&) {
        // Qt gives keyboard focus only within the active window, and a disabled field takes none,
        // so activation and the click on rbFitManual come before setFocus.
        QApplication::setActiveWindow(&dialog);
        dialog.rbFitManual->click();
        dialog.cmbWidthType->setCurrentIndex(1);
        dialog.seWidth->setFocus();
        dialog.seWidth->selectAll();
        TypeText(dialog.seWidth, "2000");
        EXPECT_EQ(dialog.seWidth->Value(), 2000);
        return PressOK(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), 1);
    EXPECT_EQ(dialog.seWidth->text(), "1000");
    EXPECT_EQ(dialog.GetTableWidth(), 1000);

    // Set without showing the dialog again: the setter keeps 300 in the field, but the getter
    // stops at -100, the code of the full window, so such a value does not come back as given.
    dialog.SetTableWidth(-300);
    EXPECT_EQ(dialog.seWidth->text(), "300") << "a filled-in value is shown as it is";
    EXPECT_EQ(dialog.GetTableWidth(), -100) << "above 100 percent is the full width";
}

TEST_F(TableDialogs, IntegerDialogTakesCaptionLabelAndNumberFromItsCaller)
{
    TfrmInteger dialog;
    dialog.SetFormCaption("Vložit řádky");
    dialog.SetEditText(dialog.lbl, "Počet řádků:");
    dialog.SetNumber(5);
    answers.AnswerNext([&](TfrmRVBase&) {
        EXPECT_EQ(dialog.lbl->text(), "Počet řádků:");
        // Up steps the number by one, from 5 to 6.
        PressKey(dialog.se, Qt::Key_Up);
        return PressOK(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), 1);
    EXPECT_EQ(dialog.GetNumber(), 6);
    EXPECT_EQ(dialog.windowTitle(), "Vložit řádky");

    answers.AnswerNext([](TfrmRVBase& d) { return PressCancel(d); });
    EXPECT_EQ(dialog.ShowModal(), 2);
}

TEST_F(TableDialogs, SplitDialogSwapsTheVisibleGroup)
{
    TfrmRVSplit dialog;
    EXPECT_EQ(dialog.windowTitle(), "Rozdělit");
    answers.AnswerNext([&](TfrmRVBase&) {
        EXPECT_TRUE(dialog.rbSplit->isChecked());
        EXPECT_EQ(dialog.seColumns->text(), "2");
        EXPECT_EQ(dialog.seRows->text(), "2");
        EXPECT_FALSE(dialog.cbMerge->isChecked());
        // isVisible() is true only while the parents are shown too, so visibility is checked
        // inside the callback, with the dialog open.
        EXPECT_TRUE(dialog.panSplit->isVisible());
        EXPECT_FALSE(dialog.panUnmerge->isVisible());
        dialog.rbUnmerge->click();
        EXPECT_FALSE(dialog.panSplit->isVisible());
        EXPECT_TRUE(dialog.panUnmerge->isVisible());
        QCoreApplication::sendPostedEvents(); // the layouts place what is shown now
        EXPECT_EQ(dialog.panUnmerge->pos(), dialog.panSplit->pos()) << "both groups stand in one place";
        return PressOK(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), 1);
    EXPECT_TRUE(dialog.GetRadioButtonChecked(dialog.rbUnmerge));
    // Neither box was touched in the callback: both are on from the start.
    EXPECT_TRUE(dialog.GetCheckBoxChecked(dialog.cbUnmergeCols));
    EXPECT_TRUE(dialog.GetCheckBoxChecked(dialog.cbUnmergeRows));
}

}
