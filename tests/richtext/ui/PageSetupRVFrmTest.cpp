/*
 * Drives the page setup dialog against a printer double and checks what is filled in from the
 * print component, printer and header/footer settings, and what is written back. The fixture's
 * target points at its own members, so a test can compare them before and after a dialog. Some
 * tests call Init and Apply themselves, while others go through ExecutePageSetup with a queued
 * callback that plays the user and returns the modal result. Such callbacks, and fonts for the
 * font dialog, must be queued before the call that uses them.
 */
#include "richtext/ui/PageSetupRVFrm.h"

#include "RVALTestSupport.h"
#include "platform/DialogsTestDouble.h"
#include "platform/PrinterTestDouble.h"
#include "platform/QtConvert.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVSpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

class PageSetupDialog : public MessageLanguagesTest {
protected:
    void SetUp() override
    {
        ActivateMessageLanguage("Czech");
        // The double is held by address, which lets a test take the printer away later by setting
        // Device to null.
        printers.Device = &printer;
        header.Text = "- &p -";
        target = TRVPageSetupTarget{&print, &header, &footer, &firstPage};
    }

    // Types a value into a spin edit as the user would and leaves it.
    static void Type(TRVSpinEdit& edit, const QString& text)
    {
        // With everything selected, insert replaces the shown text instead of adding to it, and an
        // empty string blanks the field.
        edit.selectAll();
        edit.insert(text);
        edit.DoExit();
    }

    qv::TestPrinter printer;
    qv::FakePrinters printers;
    // Declared after the object it refers to, as are the other scoped helpers below, so it is
    // destroyed before that object.
    qv::ScopedPrinters usePrinters{printers};
    TRVPrint print;
    TRVHFSettings header;
    TRVHFSettings footer;
    int firstPage = 1;
    TRVPageSetupTarget target;
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer use{answers};
    qv::ScriptedDialogs boxes;
    qv::ScopedDialogProvider useBoxes{boxes};
};

TEST_F(PageSetupDialog, MarginsInMillimetresAndInches)
{
    struct Row {
        bool inches;
        int storedMM;
        const char* shown;
        const char* typed; // nullptr: left as shown
        int expectedMM;
    };
    // One inch is 25.4 mm: 20 mm shows as 20 / 25.4 = 0.787, and a typed 1 is stored as 25. The
    // stored range ends at 100 mm, so 40 inches and 250 mm both come back as 100. An exact half
    // goes to the even number, 12.5 to 12, while 12.6 goes to 13. A blank field keeps the old
    // margin.
    const Row rows[] = {
        {true, 20, "0.787", nullptr, 20},
        {true, 20, "0.787", "1", 25},
        {true, 100, "3.937", "40", 100},
        {false, 20, "20", "12.6", 13},
        {false, 20, "20", "12.5", 12},
        {false, 7, "7", "", 7},
        {false, 20, "20", "250", 100},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.inches ? "in " : "mm ") + row.shown + " typed " + (row.typed ? row.typed : "-"));
        print.SetTopMarginMM(row.storedMM);
        TfrmRVPageSetup dialog(target);
        if (row.inches)
            dialog.UseInches();
        ASSERT_TRUE(dialog.Init());
        // The decimal separator may be a comma, so it is normalised before the comparison.
        EXPECT_EQ(dialog.seTop->text().replace(',', '.'), QString::fromLatin1(row.shown));
        if (row.typed)
            Type(*dialog.seTop, QString::fromLatin1(row.typed));
        dialog.Apply();
        EXPECT_EQ(print.GetTopMarginMM(), row.expectedMM);
    }
    EXPECT_EQ(MillimetresToInches(20), 20 * 5.0 / 127);
    EXPECT_EQ(InchesToMillimetres(0.984252), 25) << "24.99... rounds to 25";
}

TEST_F(PageSetupDialog, PaperListsComeWholeFromThePrinterAndTheLaterOfTwoEqualNumbersIsSelected)
{
    // The name is 80 + 16 = 96 characters long, and its entry is added last, which makes it item 4
    // of the five.
    printer.Sizes.push_back({std::string(80, 'W') + " Extra Long Name", 42});
    printer.SizeId = 9;
    printer.SourceId = 4;
    TfrmRVPageSetup dialog(target);
    ASSERT_TRUE(dialog.Init());
    ASSERT_EQ(dialog.cmbSize->count(), 5);
    // Size number 9 occurs twice in the printer's list, and the later entry must win.
    EXPECT_EQ(dialog.cmbSize->currentText(), "A4 Borderless");
    EXPECT_EQ(dialog.cmbSize->itemText(4).size(), 96) << "names are not cut to a fixed field";
    EXPECT_EQ(dialog.cmbSource->count(), 3);
    EXPECT_EQ(dialog.cmbSource->currentText(), "Manual Feed");

    dialog.cmbSize->setCurrentIndex(2);
    dialog.cmbSource->setCurrentIndex(1);
    dialog.rgOrientation->SetItemIndex(1);
    dialog.Apply();
    // Apply has to turn list positions back into the printer's own numbers: item 2 is size 5, not
    // 2.
    EXPECT_EQ(printer.SizeId, 5);
    EXPECT_EQ(printer.PaperSize(), (qv::TSize{2159, 3556}));
    EXPECT_EQ(printer.SourceId, 1);
    EXPECT_EQ(printer.Orientation(), qv::PrinterOrientation::Landscape);
}

TEST_F(PageSetupDialog, PrinterWithoutListsOrNoPrinter)
{
    printer.Sizes.clear();
    printer.Sources.clear();
    {
        TfrmRVPageSetup dialog(target);
        ASSERT_TRUE(dialog.Init());
        EXPECT_EQ(dialog.cmbSize->count(), 0);
        EXPECT_EQ(dialog.cmbSource->currentIndex(), -1);
        dialog.Apply();
        // With no item selected there is no size to write, so Apply must leave the printer's size
        // unset.
        EXPECT_EQ(printer.SizeId, std::nullopt);
    }
    printers.Device = nullptr;
    print.SetLeftMarginMM(33);
    TfrmRVPageSetup dialog(target);
    // Init reports a missing printer by returning false before it fills any margin, so callers
    // must check the result before showing the dialog.
    EXPECT_FALSE(dialog.Init());
    EXPECT_NE(dialog.seLeft->text(), "33") << "nothing is filled";
    EXPECT_FALSE(ExecutePageSetup(target, false)) << "and nothing is shown";
    EXPECT_TRUE(answers.Shown().empty());
}

TEST_F(PageSetupDialog, HeaderFooterAndFirstPageAfterOK)
{
    footer.Alignment = TRVHFAlignment::Right;
    footer.PrintOnFirstPage = false;
    firstPage = 10;
    // A copy, so the header keeps its 10 point font until the dialog is accepted.
    qv::TFont big = header.Font;
    big.Name = "Times New Roman";
    big.SetSize(24);
    boxes.ChooseNextFont(big);
    answers.AnswerNext([&](TfrmRVBase& base) {
        auto& dialog = static_cast<TfrmRVPageSetup&>(base);
        EXPECT_EQ(dialog.txtHText->text(), "- &p -");
        EXPECT_TRUE(dialog.rbHCenter->isChecked());
        EXPECT_TRUE(dialog.rbFRight->isChecked());
        EXPECT_FALSE(dialog.cbFOnFirstPage->isChecked());
        EXPECT_EQ(dialog.seStartFrom->text(), "10");
        dialog.btnHFont->click();
        // The edit box previews the font at a fixed size: 8 * 96 / 72 = 10.67, rounded to 11
        // pixels. The chosen 24 points are kept apart from the preview and reach the header on OK.
        EXPECT_EQ(dialog.txtHText->font().pixelSize(), 11) << "8 points at 96 dpi";
        // Both names pass through the Qt conversion, so a change it makes to the name affects both
        // sides alike.
        EXPECT_EQ(qv::FromQFont(dialog.txtHText->font()).Name, qv::FromQFont(qv::ToQFont(big)).Name);
        dialog.txtFText->setText("Strana &p z &P");
        dialog.rbFLeft->setChecked(true);
        dialog.rbHLeft->setChecked(true);
        dialog.seStartFrom->setText("3");
        return PressOK(dialog);
    });
    ASSERT_TRUE(ExecutePageSetup(target, false));
    EXPECT_EQ(header.Font.GetSize(), 24);
    EXPECT_EQ(header.Font.Name, "Times New Roman");
    EXPECT_EQ(header.Alignment, TRVHFAlignment::Left);
    EXPECT_EQ(footer.Text, "Strana &p z &P");
    EXPECT_EQ(footer.Alignment, TRVHFAlignment::Left);
    // The footer's font stays at 10 points, which shows that the header's font button does not
    // touch it.
    EXPECT_EQ(footer.Font.GetSize(), 10);
    EXPECT_EQ(firstPage, 3);
    ASSERT_EQ(boxes.FontRequests().size(), 1u);
    EXPECT_EQ(boxes.FontRequests()[0].GetSize(), 10) << "the font dialog starts from the header's font";
}

TEST_F(PageSetupDialog, CancelChangesNothingFontsIncluded)
{
    print.SetBottomMarginMM(15);
    printer.SizeId = 1;
    const qv::TFont before = header.Font;
    qv::TFont big = header.Font;
    big.SetSize(24);
    // The font dialog itself is accepted here; only the page setup dialog is cancelled, so the
    // accepted font must be dropped with the other edits.
    boxes.ChooseNextFont(big);
    answers.AnswerNext([](TfrmRVBase& base) {
        auto& dialog = static_cast<TfrmRVPageSetup&>(base);
        dialog.btnHFont->click();
        dialog.seBottom->setText("40");
        dialog.cmbSize->setCurrentIndex(2);
        dialog.rgOrientation->SetItemIndex(1);
        dialog.txtHText->setText("changed");
        dialog.cbMirrorMargins->setChecked(true);
        return PressCancel(dialog);
    });
    EXPECT_FALSE(ExecutePageSetup(target, true));
    EXPECT_EQ(print.GetBottomMarginMM(), 15);
    EXPECT_FALSE(print.GetMirrorMargins());
    EXPECT_EQ(printer.SizeId, 1);
    EXPECT_EQ(printer.Orientation(), qv::PrinterOrientation::Portrait);
    EXPECT_EQ(header.Text, "- &p -");
    EXPECT_EQ(header.Font.GetSize(), before.GetSize());
}

TEST_F(PageSetupDialog, CzechCaptionsAndCodes)
{
    TfrmRVPageSetup dialog(target);
    EXPECT_EQ(dialog.objectName(), "frmRVPageSetup");
    EXPECT_EQ(dialog.windowTitle(), TfrmRVBase::RVText(594));
    // The label must show the codes as they are typed into a header, with a single ampersand.
    EXPECT_FALSE(dialog.lblCodes->text().contains("&&"));
    EXPECT_TRUE(dialog.lblCodes->text().contains("&p"));
    // Taken before UseInches, because that call changes the caption of the dialog already built.
    const QString mm = dialog.gbMargins->title();
    dialog.UseInches();
    EXPECT_NE(dialog.gbMargins->title(), mm);
    EXPECT_TRUE(dialog.gbMargins->title().startsWith(' '));
}

}
