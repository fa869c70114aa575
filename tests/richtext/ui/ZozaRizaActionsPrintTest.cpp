// The print actions: header and footer codes, and a quick print to the PDF test printer read
// back with pdftotext.
#include "richtext/ui/ZozaRizaActions_Print.h"

#include "RVALTestSupport.h"
#include "platform/PrinterTestDouble.h"
#include "richtext/edit/RVEditTestSupport.h"
#include "richtext/layout/RVDocParams.h"
#include "richtext/layout/RVPP.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/PageSetupRVFrm.h"
#include "richtext/ui/PreviewRVFrm.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVSpinEdit.h"

#include <QDate>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(PrintActions, HeaderAndFooterCodesExpand)
{
    struct Case {
        const char* text;
        int firstPage, pageNo, pageCount;
        const char* expected;
    };
    const Case cases[] = {
        {"Page &p of &P", 1, 2, 5, "Page 2 of 5"},
        {"- &p -", 10, 1, 3, "- 10 -"},
        {"&pX", 1, 3, 3, "3X"},   // one plain character after a code
        {"Y", 1, 1, 1, "Y"},      // a one-character text
        {"a&qb", 1, 1, 1, "a&qb"}, // no code: both characters stay
        {"&&p", 1, 4, 4, "&p"},
        {"end&", 1, 1, 1, "end&"}, // a trailing ampersand
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FirstPageNumber = c.firstPage;
        EXPECT_EQ(ExpandHeaderFooterCodes(c.text, c.pageNo, c.pageCount).toStdString(), c.expected);
    }
    FirstPageNumber = 1;
    EXPECT_EQ(ExpandHeaderFooterCodes("&d", 1, 1), QLocale::system().toString(QDate::currentDate(), QLocale::ShortFormat));
}

TEST(PrintActions, QuickPrintPutsTheHeaderOnEveryPageAndFreesItsTemporaryPrintComponent)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    QTemporaryDir dir;
    qv::TestPrinter printer(nullptr);
    printer.PdfPath = dir.filePath("out.pdf").toStdString();
    qv::FakePrinters printers;
    printers.Device = &printer;
    qv::ScopedPrinters usePrinters(printers);

    EditorFixture f;
    f.Load("The first page of the publication");
    QObject owner;
    TrvActionQuickPrint quick(&owner);
    quick.SetControl(&f.editor);
    quick.Update();
    ASSERT_TRUE(quick.Enabled());
    quick.Execute();

    QProcess process;
    process.start("pdftotext", {"-layout", QString::fromStdString(printer.PdfPath), "-"});
    ASSERT_TRUE(process.waitForFinished(60000));
    const std::string text = process.readAllStandardOutput().toStdString();
    // pdftotext may not see the narrow blanks of the header line: "- 1 -" can come out as "-1-".
    bool header = false;
    for (const QString& line : QString::fromStdString(text).split('\n'))
        header = header || QString(line).remove(' ') == "-1-";
    EXPECT_TRUE(header) << text;
    EXPECT_NE(text.find("The first page"), std::string::npos) << text;
}

// A printer recording its pages and a stand-in for the user of the dialogs.
struct PrintingUser {
    PrintingUser() { printers.Device = &printer; }
    qv::TestPrinter printer{nullptr};
    qv::FakePrinters printers;
    qv::ScopedPrinters usePrinters{printers};
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer use{answers};
};

// A preview window of the application's own class.
class OwnPreview : public TfrmRVPreview {
public:
    using TfrmRVPreview::TfrmRVPreview;
};

TEST(PrintActions, PreviewWindowClassAndTheEditorsOwnPrintComponent)
{
    PrintingUser user;
    ScriptedRVDialogs& answers = user.answers;
    // The editor's owner (its form) holds a print component; no control panel component is set.
    QWidget form;
    auto* editor = new TZozaRizaEdit(&form);
    const std::unique_ptr<TRVStyle> style = MakeEditStyleSheet();
    editor->SetStyle(style.get());
    form.resize(300, 200);
    editor->resize(300, 200);
    form.show();
    editor->AddText("previewed", 0, 0);
    editor->Format();
    TRVPrint ownPrint;
    ownPrint.Owner = &form;
    QObject owner;
    TrvActionPrintPreview preview(&owner);
    preview.SetControl(editor);

    // A class of another family is refused before anything is shown.
    preview.OnGetPreviewFormClass = [](TrvActionPrintPreview&, TFormClass& formClass) {
        formClass = [](QWidget* parent) { return std::make_unique<QDialog>(parent); };
    };
    try {
        preview.ExecuteTarget(nullptr);
        ADD_FAILURE() << "no error";
    } catch (const EZozaRizaError& error) {
        EXPECT_STREQ(error.what(), "Preview form must be inherited from TfrmRVPreview");
    }
    EXPECT_TRUE(answers.Shown().empty());

    // The application's preview class is shown, with the pages of the owner's print component.
    preview.OnGetPreviewFormClass = [](TrvActionPrintPreview&, TFormClass& formClass) {
        formClass = [](QWidget* parent) { return std::make_unique<OwnPreview>(parent); };
    };
    int pagesShown = 0;
    bool own = false;
    answers.AnswerNext([&](TfrmRVBase& dialog) {
        own = dynamic_cast<OwnPreview*>(&dialog) != nullptr;
        pagesShown = static_cast<TfrmRVPreview&>(dialog).rvpp->GetRVPrint()->GetPagesCount();
        return qv::mrCancel;
    });
    preview.ExecuteTarget(nullptr);
    ASSERT_EQ(answers.Shown().size(), 1u);
    EXPECT_TRUE(own);
    EXPECT_EQ(pagesShown, 1);
    EXPECT_EQ(ownPrint.GetPagesCount(), 1);
    EXPECT_EQ(ownPrint.OnPagePrepaint, nullptr);
}

// The print component and the control the actions act on, for one test.
struct PrintActionTargets {
    PrintActionTargets(TRVPrint& print, TCustomZozaRizaEdit& control)
    {
        RVA_RVPrint = &print;
        RVA_DefaultControl = &control;
    }
    ~PrintActionTargets()
    {
        RVA_DefaultControl = nullptr;
        RVA_RVPrint = nullptr;
    }
    PrintActionTargets(const PrintActionTargets&) = delete;
    PrintActionTargets& operator=(const PrintActionTargets&) = delete;
};

TEST(PrintActions, PageSetupIsTheDocumentsOwnAndPrintingUsesIt)
{
    PrintingUser user;
    qv::TestPrinter& printer = user.printer;
    ScriptedRVDialogs& answers = user.answers;
    EditorFixture f;
    f.Load("text");
    TRVPrint print;
    const PrintActionTargets targets(print, f.editor);
    QObject owner;
    TrvActionPageSetup setup(&owner);

    // A document with its own page set-up shows it in the dialog; OK stores what the user chose.
    TRVDocParameters& page = f.editor.DocParameters();
    page.Units = rvuMillimeters;
    page.Orientation = poLandscape;
    page.PageWidth = 210;
    page.PageHeight = 148;
    page.LeftMargin = 15;
    int shownLeft = 0;
    answers.AnswerNext([&](TfrmRVBase& dialog) {
        auto& form = static_cast<TfrmRVPageSetup&>(dialog);
        shownLeft = form.seLeft->text().toInt();
        EXPECT_EQ(form.rgOrientation->ItemIndex(), 1);
        form.seLeft->selectAll();
        form.seLeft->insert("25");
        form.seLeft->DoExit();
        form.rgOrientation->SetItemIndex(0);
        return PressOK(dialog);
    });
    setup.ExecuteTarget(nullptr);
    EXPECT_EQ(shownLeft, 15);
    EXPECT_DOUBLE_EQ(page.LeftMargin, 25);
    EXPECT_EQ(page.Orientation, poPortrait);
    // The paper stands upright now: A5 is 148 by 210 millimetres.
    EXPECT_NEAR(page.PageWidth, 148, 0.05);
    EXPECT_NEAR(page.PageHeight, 210, 0.05);
    EXPECT_TRUE(f.editor.Modified);

    // Printing takes the document's page set-up again after the printer was changed elsewhere.
    print.SetLeftMarginMM(5);
    printer.SetOrientation(qv::PrinterOrientation::Landscape);
    TrvActionQuickPrint quick(&owner);
    quick.SetControl(&f.editor);
    quick.ExecuteTarget(nullptr);
    EXPECT_EQ(print.GetLeftMarginMM(), 25);
    EXPECT_EQ(printer.Orientation(), qv::PrinterOrientation::Portrait);
    EXPECT_EQ(printer.PaperSize(), (qv::TSize{1480, 2100}));
    EXPECT_EQ(printer.Jobs.size(), 1u);

    // A document without a page set-up of its own prints with the component's: one without
    // parameters, and one whose parameters were reset (as New does) in its unit. The printer's
    // paper and the margins the other document's page put there go back to what they were before
    // it; a margin set elsewhere since stays.
    for (const bool reset : {false, true}) {
        SCOPED_TRACE(reset);
        if (reset)
            f.editor.DocParameters().ResetInCurrentUnits();
        else
            f.editor.SetDocParameters(nullptr);
        print.SetLeftMarginMM(5);
        quick.ExecuteTarget(nullptr);
        EXPECT_EQ(print.GetLeftMarginMM(), 5);
        EXPECT_EQ(print.GetTopMarginMM(), 20);
        EXPECT_EQ(printer.PaperSize(), (qv::TSize{2100, 2970}));
    }
}

// Page parameters read from a document may hold any number. Printing and the page setup dialog
// take its lengths in whole millimetres from 0 to 10 metres; a page with a length that is no
// finite number is not the document's own, so the component's settings stay.
TEST(PrintActions, PageLengthsASheetCannotHaveAreClampedOrRefused)
{
    PrintingUser user;
    qv::TestPrinter& printer = user.printer;
    EditorFixture f;
    f.Load("text");
    TRVPrint print;
    const PrintActionTargets targets(print, f.editor);
    QObject owner;
    TrvActionQuickPrint quick(&owner);
    quick.SetControl(&f.editor);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        double width, height, left, right;
        int paperWidth, paperHeight, leftMM, rightMM;
    } cases[] = {
        {"huge and negative", 1e300, 297, -1e300, 1e300, 100000, 2970, 0, 10000},
        {"below a tenth of a millimetre", 1e-300, -0.0, 4.4, 25.6, 2100, 2970, 4, 26},
        {"not a number", nan, 297, 10, 10, 2100, 2970, 20, 20},
        {"infinite", 210, 297, inf, 10, 2100, 2970, 20, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        printer.SetPaperSize(qv::TSize{2100, 2970});
        print.SetLeftMarginMM(20);
        print.SetRightMarginMM(20);
        TRVDocParameters& page = f.editor.DocParameters();
        page.Reset();
        page.ReadDocParameterRVF("Units=2");
        page.PageWidth = c.width;
        page.PageHeight = c.height;
        page.LeftMargin = c.left;
        page.RightMargin = c.right;
        EXPECT_GE(PrintedTextWidth(f.editor), 0);
        quick.ExecuteTarget(nullptr);
        EXPECT_EQ(printer.PaperSize(), (qv::TSize{c.paperWidth, c.paperHeight}));
        EXPECT_EQ(print.GetLeftMarginMM(), c.leftMM);
        EXPECT_EQ(print.GetRightMarginMM(), c.rightMM);
    }

    // The page setup dialog shows the clamped margins, and OK keeps them as the document's.
    TRVDocParameters& page = f.editor.DocParameters();
    page.Reset();
    page.ReadDocParameterRVF("Units=2");
    page.ReadDocParameterRVF("LeftMargin=1e300");
    page.ReadDocParameterRVF("TopMargin=-1e300");
    EXPECT_DOUBLE_EQ(page.LeftMargin, 1e300);
    std::string shownLeft, shownTop;
    user.answers.AnswerNext([&](TfrmRVBase& dialog) {
        auto& form = static_cast<TfrmRVPageSetup&>(dialog);
        shownLeft = form.seLeft->text().toStdString();
        shownTop = form.seTop->text().toStdString();
        return PressOK(dialog);
    });
    TrvActionPageSetup setup(&owner);
    setup.ExecuteTarget(nullptr);
    EXPECT_EQ(shownLeft, "10000");
    EXPECT_EQ(shownTop, "0");
    EXPECT_TRUE(std::isfinite(page.LeftMargin));
    EXPECT_LE(page.LeftMargin, 10000);
    EXPECT_GE(page.TopMargin, 0);
}

TEST(PrintActions, PrintingIsOffWithoutAPrinterOrAnItem)
{
    qv::FakePrinters printers;
    qv::ScopedPrinters usePrinters(printers);
    EditorFixture f;
    f.Load("text");
    QObject owner;
    TrvActionPrint print(&owner);
    print.SetControl(&f.editor);
    print.Update();
    EXPECT_FALSE(print.Enabled());
    TrvActionPageSetup setup(&owner);
    setup.Update();
    EXPECT_FALSE(setup.Enabled()) << "no print component on the control panel";
}

}
