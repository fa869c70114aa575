/*
 * Checks the paragraph dialog: indents, spacing, line spacing, alignment, tab stops and the sample
 * that previews them. FillFrom and SetTabs load values, the user's part runs in a callback queued
 * before ShowModal, and ReadTo returns the values with a set of flags saying which of them count.
 * Those flags matter in both directions: a property left out on filling is shown as undetermined,
 * and it is not written on reading unless the user gave it a value. The sample shows indents and
 * spacing at half size, so expected numbers there are halved.
 */
#include "richtext/ui/ParaRVFrm.h"

#include "RVALTestSupport.h"
#include "RVWidgetTestSupport.h"
#include "platform/Exception.h"
#include "richtext/layout/ZozaRiza.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVOwnerDraw.h"
#include "richtext/ui/RVSpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

class ParagraphDialog : public MessageLanguagesTest {
protected:
    void SetUp() override { ActivateMessageLanguage("Czech"); }
    // Style 1 belongs to the sample's main paragraph, the one that follows the edited values.
    static const TParaInfo& Sample(const TfrmRVPara& dialog) { return dialog.rvs->ParaStyles()[1]; }
    static void Type(TRVSpinEdit* edit, const char* text)
    {
        // Selecting the old text makes the typed text replace it.
        edit->selectAll();
        TypeText(edit, QString::fromLatin1(text));
    }
    // Lists the stops in collection order, so comparing the result also checks that they are
    // sorted.
    static std::vector<int> Positions(const TRVTabInfos& tabs)
    {
        std::vector<int> positions;
        for (int i = 0; i < tabs.Count(); ++i)
            positions.push_back(tabs[i].Position());
        return positions;
    }
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer use{answers};
};

TEST_F(ParagraphDialog, AHangingFirstLineKeepsTheLeftIndentAboveTheMinimum)
{
    struct Case {
        int margin;
        const char* left;
        int leftAfterHanging40;
    };
    // With a minimum of 0 the left indent 10 grows to 40; an editor margin of 30 lowers the
    // minimum to -30, which allows it.
    for (const Case& c : {Case{0, "10", 40}, Case{30, "10", 10}}) {
        SCOPED_TRACE(c.margin);
        TfrmRVPara dialog;
        // The editor's margins set how far text may reach to the left: the lowest permitted indent
        // is minus the margin.
        dialog.SetEditorMargins(c.margin, c.margin);
        answers.AnswerNext([&](TfrmRVBase&) {
            Type(dialog.seLeftIndent, c.left);
            // The field holds only the size of the first line indent and the radio buttons hold
            // its sign, so the direction is chosen before 40 is typed.
            dialog.rbNegative->click();
            Type(dialog.seFirstLineIndent, "40");
            EXPECT_TRUE(dialog.rbNegative->isChecked());
            EXPECT_EQ(dialog.seLeftIndent->text().toInt(), c.leftAfterHanging40);
            if (c.margin == 0) {
                // Lowering the left indent (at once, as pasting does) lowers the hanging line.
                dialog.seLeftIndent->setText("20");
                EXPECT_EQ(dialog.seFirstLineIndent->text(), "20");
            }
            // The sample gets the signed value at half size: 20 gives -10 in the first case, 40
            // gives -20 in the second.
            EXPECT_EQ(Sample(dialog).FirstIndent, -dialog.seFirstLineIndent->text().toInt() / 2);
            return PressOK(dialog);
        });
        ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
        TParaInfo read;
        const TRVParaInfoProperties valid = dialog.ReadTo(read);
        EXPECT_EQ(valid & (rvpiFirstIndent | rvpiLeftIndent), rvpiFirstIndent | rvpiLeftIndent);
        EXPECT_LE(read.FirstIndent, 0);
        // Both cases end exactly on the limit: 20 - 20 = 0 without a margin, and 10 - 40 = -30
        // with a margin of 30.
        EXPECT_GE(read.LeftIndent + read.FirstIndent, -c.margin);
    }
}

TEST_F(ParagraphDialog, FirstLineDirectionFollowsTheValue)
{
    TfrmRVPara dialog;
    answers.AnswerNext([&](TfrmRVBase&) {
        Type(dialog.seFirstLineIndent, "15");
        // A value typed with no direction chosen counts as a positive indent.
        EXPECT_TRUE(dialog.rbPositive->isChecked());
        Type(dialog.seFirstLineIndent, "0");
        // Zero has no direction, so both buttons are cleared.
        EXPECT_FALSE(dialog.rbPositive->isChecked() || dialog.rbNegative->isChecked());
        dialog.seFirstLineIndent->clear();
        dialog.rbNegative->click();
        EXPECT_EQ(dialog.seFirstLineIndent->text(), "0") << "a direction fills a blank first line";
        return PressCancel(dialog);
    });
    dialog.ShowModal();
}

TEST_F(ParagraphDialog, LineSpacingMultipleAndItsField)
{
    TfrmRVPara dialog;
    answers.AnswerNext([&](TfrmRVBase&) {
        // Typing a multiple moves the combo box to its last item, and the spacing is kept as a
        // percentage: 2.5 becomes 250.
        dialog.seLineSpacingValue->setText("2.5");
        EXPECT_EQ(dialog.cmbLineSpacing->currentIndex(), 3);
        EXPECT_EQ(Sample(dialog).LineSpacing, 250);
        dialog.cmbLineSpacing->setCurrentIndex(2);
        // Called directly because setting the index from code does not emit Qt's activated signal.
        dialog.cmbLineSpacingClick();
        // A fixed choice such as double spacing empties the multiple field, which applies to the
        // last item alone.
        EXPECT_TRUE(dialog.seLineSpacingValue->Indeterminate());
        EXPECT_EQ(Sample(dialog).LineSpacing, 200);
        dialog.cmbLineSpacing->setCurrentIndex(3);
        dialog.cmbLineSpacingClick();
        // Choosing the multiple with an empty field supplies 3 as the starting value, hence 300
        // percent.
        EXPECT_EQ(dialog.seLineSpacingValue->Value(), 3);
        EXPECT_EQ(Sample(dialog).LineSpacing, 300);
        return PressOK(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
    TParaInfo read;
    EXPECT_TRUE(dialog.ReadTo(read) & rvpiLineSpacing);
    EXPECT_EQ(read.LineSpacing, 300);
}

TEST_F(ParagraphDialog, FilledValuesComeBackAsTheyWereAndMixedOnesStayOut)
{
    struct Case {
        const char* name;
        int lineSpacing;
        TRVLineSpacingType type;
        TRVParaInfoProperties valid;
        int item;
        const char* value;
    };
    // Item 3 with an empty value stands for a spacing the dialog cannot show, either because it is
    // mixed or because it uses another spacing type. A space of 0 between lines is the exception
    // and is shown as single spacing.
    const Case cases[] = {
        {"single", 100, rvlsPercent, RVParagraphDialogProperties, 0, ""},
        {"one and a half", 150, rvlsPercent, RVParagraphDialogProperties, 1, ""},
        {"multiple", 125, rvlsPercent, RVParagraphDialogProperties, 3, "1.25"},
        {"spacing between 0 reads single", 0, rvlsSpaceBetween, RVParagraphDialogProperties, 0, ""},
        {"spacing between 4 is mixed", 4, rvlsSpaceBetween, RVParagraphDialogProperties, 3, ""},
        {"mixed", 200, rvlsPercent,
            RVParagraphDialogProperties
                & ~(rvpiLineSpacing | rvpiAlignment | rvpiSpaceAfter | rvpiKeepWithNext | rvpiTabs),
            3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParaInfo filled;
        filled.Alignment = rvaCenter;
        filled.LeftIndent = 1200;
        filled.RightIndent = 5;
        filled.FirstIndent = -30;
        filled.SpaceBefore = 120;
        filled.SpaceAfter = 7;
        filled.LineSpacing = c.lineSpacing;
        filled.LineSpacingType = c.type;
        filled.Options = rvpaoKeepWithNext;
        filled.Tabs.Add().SetPosition(40);
        TfrmRVPara dialog;
        dialog.FillFrom(filled, c.valid);
        EXPECT_EQ(dialog.cmbLineSpacing->currentIndex(), c.item);
        EXPECT_EQ(dialog.seLineSpacingValue->text(), c.value);
        // The tab page is hidden when the tabs are mixed, as there is no single list to edit.
        EXPECT_EQ(dialog.GetTabSheetVisible(dialog.ts2), (c.valid & rvpiTabs) != 0);
        // The first indent of -30 appears as a direction; its sign is not shown in the field.
        EXPECT_TRUE(dialog.rbNegative->isChecked());
        answers.AnswerNext(PressOK);
        ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
        TParaInfo read;
        // Values that differ from the filled ones, so the checks below reveal whether ReadTo
        // leaves a mixed property alone: alignment stays justified and the space after stays 99.
        read.Alignment = rvaJustify;
        read.SpaceAfter = 99;
        const TRVParaInfoProperties valid = dialog.ReadTo(read);
        // Spacing can be read back if it was valid on filling and shown as a percentage. With a
        // space of 4 between lines it was valid but could not be shown, so its flag is dropped.
        const bool spacingKnown = (c.valid & rvpiLineSpacing) && !(c.type == rvlsSpaceBetween && c.lineSpacing != 0);
        EXPECT_EQ(valid, (c.valid & ~(rvpiTabs | rvpiLineSpacing)) | (spacingKnown ? rvpiLineSpacing : 0))
            << "the tabs count only when changed";
        EXPECT_EQ(read.LeftIndent, 1200) << "a filled value above the range is not clamped";
        EXPECT_EQ(read.SpaceBefore, 120);
        EXPECT_EQ(read.FirstIndent, -30);
        EXPECT_EQ(read.Alignment, (c.valid & rvpiAlignment) ? rvaCenter : rvaJustify);
        EXPECT_EQ(read.SpaceAfter, (c.valid & rvpiSpaceAfter) ? 7 : 99);
        if (spacingKnown) {
            // A space of 0 between lines was shown as single and therefore comes back as 100
            // percent.
            EXPECT_EQ(read.LineSpacing, c.lineSpacing == 0 ? 100 : c.lineSpacing);
        }
        // A mixed option shows as a grayed box, which differs from unchecked: grayed means
        // unknown, unchecked means off in the filled paragraph.
        EXPECT_EQ(dialog.GetCheckBoxState(dialog.cbKeepWithNext), (c.valid & rvpiKeepWithNext) ? cbChecked : cbGrayed);
        EXPECT_EQ(dialog.GetCheckBoxState(dialog.cbKeepLinesTogether), cbUnchecked);
    }
}

TEST_F(ParagraphDialog, SettingTabsAddsOrChangesOneStopPerPosition)
{
    TfrmRVPara dialog;
    dialog.SetTabs(TRVTabInfos());
    answers.AnswerNext([&](TfrmRVBase&) {
        dialog.pc->setCurrentIndex(1);
        EXPECT_FALSE(dialog.btnSet->isEnabled());
        EXPECT_TRUE(dialog.btnDeleteAll->isEnabled());
        Type(dialog.seTabPos, "100");
        EXPECT_TRUE(dialog.btnSet->isEnabled());
        dialog.rgTabAlign->SetItemIndex(rvtaRight);
        dialog.btnSet->click();
        // The same position again, so Set must change the existing stop and not add a second one
        // at 100.
        Type(dialog.seTabPos, "100");
        dialog.rgTabAlign->SetItemIndex(rvtaCenter);
        dialog.rgLeader->SetItemIndex(2);
        dialog.btnSet->click();
        Type(dialog.seTabPos, "50");
        dialog.btnSet->click();
        // Stops are kept sorted by position: 50 was set last but comes first, and it becomes the
        // selected row.
        EXPECT_EQ(Positions(dialog.Tabs), (std::vector<int>{50, 100}));
        EXPECT_EQ(dialog.lstTabs->currentRow(), 0);
        EXPECT_EQ(dialog.lstTabs->item(1)->text(), "100");
        // Selecting the tab at 100 shows its alignment and its "-" leader; a new position
        // resets the leader, not the alignment.
        dialog.lstTabs->setCurrentRow(1);
        EXPECT_EQ(dialog.seTabPos->text(), "100");
        EXPECT_EQ(dialog.rgTabAlign->ItemIndex(), rvtaCenter);
        EXPECT_EQ(dialog.rgLeader->ItemIndex(), 2);
        Type(dialog.seTabPos, "70");
        EXPECT_EQ(dialog.rgLeader->ItemIndex(), 0);
        EXPECT_EQ(dialog.rgTabAlign->ItemIndex(), rvtaCenter);
        dialog.seTabPos->clear();
        // Calling the handler directly tests its own treatment of a blank position, whatever state
        // the button is in.
        dialog.btnSetClick();
        return PressOK(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
    ASSERT_EQ(dialog.Tabs.Count(), 2) << "a blank position sets nothing";
    // The second Set at 100 replaced the right alignment of the first, and leader item 2 is stored
    // as its character, a hyphen.
    EXPECT_EQ(dialog.Tabs[1].Align, rvtaCenter);
    EXPECT_EQ(dialog.Tabs[1].Leader, "-");
    EXPECT_TRUE(dialog.TabsModified);
    TParaInfo read;
    // The flag for tabs is returned because they were changed; unchanged tabs would not be
    // reported.
    EXPECT_TRUE(dialog.ReadTo(read) & rvpiTabs);
    EXPECT_TRUE(read.Tabs.IsEqualTo(dialog.Tabs));
}

TEST_F(ParagraphDialog, DeletingTabsListsThePositionsToDeleteOrAll)
{
    TfrmRVPara dialog;
    TRVTabInfos tabs;
    for (int position : {10, 25, 100})
        tabs.Add().SetPosition(position);
    dialog.SetTabs(tabs);
    EXPECT_EQ(dialog.lblDelTabList->text(), TfrmRVBase::RVText(549));
    EXPECT_EQ(dialog.seTabPos->text(), "10") << "the first tab stop is selected";
    answers.AnswerNext([&](TfrmRVBase&) {
        // 70 is not among the stops but is still recorded for deletion, since the paragraphs being
        // edited may hold stops that are not listed. Typing it twice lists it once, and the result
        // is sorted however the positions were entered.
        for (const char* position : {"100", "70", "25", "10", "70"}) {
            Type(dialog.seTabPos, position);
            dialog.btnDelete->click();
        }
        EXPECT_EQ(dialog.lblDelTabList->text(), "10; 25; 70; 100.");
        EXPECT_EQ(dialog.Tabs.Count(), 0);
        EXPECT_TRUE(dialog.btnDeleteAll->isEnabled()) << "delete all once, even with an empty list";
        dialog.btnDeleteAll->click();
        EXPECT_EQ(dialog.lblDelTabList->text(), TfrmRVBase::RVText(550));
        // Once everything is marked for deletion the button has nothing more to do; setting a new
        // stop enables it again.
        EXPECT_FALSE(dialog.btnDeleteAll->isEnabled());
        Type(dialog.seTabPos, "30");
        dialog.btnSet->click();
        EXPECT_TRUE(dialog.btnDeleteAll->isEnabled());
        return PressOK(dialog);
    });
    ASSERT_EQ(dialog.ShowModal(), qv::mrOk);
    EXPECT_TRUE(dialog.DeleteAllTabs);
    // Deleting all does not empty the list of single deletions made before it, so a caller finds
    // both.
    EXPECT_EQ(dialog.DeletedTabs.Values(), (std::vector<std::int32_t>{10, 25, 70, 100}));
    EXPECT_EQ(Positions(dialog.Tabs), std::vector<int>{30}) << "set after delete all, added afterwards";
}

TEST_F(ParagraphDialog, TheLeaderGroupAnswersTheListAccessors)
{
    TfrmRVPara dialog;
    EXPECT_EQ(dialog.GetListItemCount(dialog.rgLeader), 5);
    EXPECT_EQ(dialog.GetListItemIndex(dialog.rgLeader), 0);
    EXPECT_EQ(dialog.CopyListItems(dialog.rgLeader)[0].Text, TfrmRVBase::RVText(547));
    // An index of -1 clears the selection, so no leader is chosen.
    dialog.SetListItemIndex(dialog.rgLeader, -1);
    EXPECT_EQ(dialog.GetListItemIndex(dialog.rgLeader), -1);
    int marker = 0;
    // The new item gets the next index, 5 after items 0 to 4. Only the address of marker is used,
    // to show that the same object comes back.
    EXPECT_EQ(dialog.AddListItem(dialog.rgLeader, "~~~~~", &marker), 5);
    EXPECT_EQ(dialog.GetListItemObject(dialog.rgLeader, 5), &marker);
    dialog.SetListItemIndex(dialog.rgLeader, 5);
    EXPECT_TRUE(dialog.rgLeader->Button(5)->isChecked());
    // Item 5 is the last one, so 6 is out of range and must throw instead of returning null.
    EXPECT_THROW(dialog.GetListItemObject(dialog.rgLeader, 6), qv::Exception);
    dialog.ClearListItems(dialog.rgLeader);
    EXPECT_EQ(dialog.GetListItemCount(dialog.rgLeader), 0);
}

TEST_F(ParagraphDialog, DoubleClickingAnAlignmentConfirmsAndTheSampleFollowsHalfSize)
{
    TfrmRVPara dialog;
    answers.AnswerNext([&](TfrmRVBase&) {
        Type(dialog.seSpaceBefore, "21");
        Type(dialog.seRightIndent, "9");
        dialog.gbAlignment->SetItemIndex(rvaCenter);
        // Odd values lose the half: 21 gives 10 and 9 gives 4.
        EXPECT_EQ(Sample(dialog).SpaceBefore, 10);
        EXPECT_EQ(Sample(dialog).Background.BorderOffsets.Top, 10);
        EXPECT_EQ(Sample(dialog).RightIndent, 4);
        EXPECT_EQ(Sample(dialog).Alignment, rvaCenter);
        QWidget* centre = dialog.gbAlignment->Buttons()[rvaCenter];
        // The event goes straight to the button inside the group, as a real double click on it
        // would.
        QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), centre->mapToGlobal(QPointF(5, 5)),
            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(centre, &click);
        // The callback itself does not confirm, so the OK result can come only from the double
        // click.
        return qv::mrNone;
    });
    EXPECT_EQ(dialog.ShowModal(), qv::mrOk);
}

TEST_F(ParagraphDialog, TheSamplePaintsTheMainParagraphOnItsBackground)
{
    TfrmRVPara dialog;
    answers.AnswerNext([&](TfrmRVBase&) {
        Type(dialog.seLeftIndent, "60");
        const QImage image = Picture(dialog.rv);
        // The middle paragraph's background starts 30 pixels (half of 60) after the margin.
        const int left = dialog.rv->LeftMargin;
        int firstBack = -1;
        // Scans downwards just inside the right margin, where the main paragraph's background
        // reaches but its left indent plays no part. The first row in the background colour is
        // that paragraph's top.
        for (int y = 0; y < image.height() && firstBack < 0; ++y)
            if (PixelAt(image, image.width() - dialog.rv->RightMargin - 2, y) == Rgb(qv::clInfoBk))
                firstBack = y;
        EXPECT_GT(firstBack, 0) << "the main paragraph follows the first one";
        // The pixels at 29 and 31 lie on either side of the expected edge at 60 / 2 = 30, so an
        // indent drawn at full size would fail the second check.
        EXPECT_EQ(PixelAt(image, left + 29, firstBack), Rgb(qv::clWindow));
        EXPECT_EQ(PixelAt(image, left + 31, firstBack), Rgb(qv::clInfoBk));
        return PressCancel(dialog);
    });
    dialog.ShowModal();
}

}
