// The printer object: the test printer's sheet, jobs and failures; Qt printers writing PDF files
// whole or not at all; the print dialog's scripted answers.
#include "platform/Canvas.h"
#include "platform/DialogsTestDouble.h"
#include "platform/PrinterTestDouble.h"
#include "platform/QtCanvas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qv;

namespace {

// A file that cannot be opened reads as an empty string, the same as an empty one. Checks that
// must tell a missing file apart look for the "%PDF" start, which an empty string never has.
std::string ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

}

TEST(TestPrinter, SheetAndPrintableArea)
{
    FixedFontMetrics metrics;
    TestPrinter printer(&metrics);
    printer.Paper = TSize{2000, 3000};
    // Left, top, right and bottom margins in pixels of the sheet. The printable area is what they
    // leave: 2000 - 50 - 70 = 1880 wide and 3000 - 60 - 80 = 2860 high, while the physical offsets
    // are the left and top margins themselves.
    printer.Unprintable = TRect{50, 60, 70, 80};
    auto canvas = printer.CreateInfoCanvas();
    ASSERT_NE(canvas, nullptr);
    struct Cap {
        int Index;
        int Value;
    };
    for (const Cap& cap : {Cap{LOGPIXELSX, 600}, Cap{LOGPIXELSY, 600}, Cap{HORZRES, 1880}, Cap{VERTRES, 2860},
             Cap{PHYSICALWIDTH, 2000}, Cap{PHYSICALHEIGHT, 3000}, Cap{PHYSICALOFFSETX, 50}, Cap{PHYSICALOFFSETY, 60}}) {
        SCOPED_TRACE(cap.Index);
        EXPECT_EQ(canvas->GetDeviceCaps(cap.Index), cap.Value);
    }
    EXPECT_EQ(canvas->Font().PixelsPerInch, 600);
    // Landscape turns the sheet; the paper size is reported in tenths of a millimetre.
    printer.SetOrientation(PrinterOrientation::Landscape);
    EXPECT_EQ(printer.CreateInfoCanvas()->GetDeviceCaps(PHYSICALWIDTH), 3000);
    // 2000 pixels at 600 per inch are 2000 * 254 / 600 = 846.7, rounded to 847, and 3000 are 1270.
    // The size stays that of the upright paper although the canvas already reports the turned
    // sheet.
    EXPECT_EQ(printer.PaperSize(), (TSize{847, 1270}));
    printer.SetPaperSize(TSize{2100, 2970});
    // The way back rounds too: 2100 * 600 / 254 = 4960.6 gives 4961, and 2970 gives 7016.
    EXPECT_EQ(printer.Paper, (TSize{4961, 7016}));
    // An unreachable printer answers in two ways: asking for an info canvas gives null, which
    // callers have to check, while starting a job throws and records none.
    printer.Reachable = false;
    EXPECT_EQ(printer.CreateInfoCanvas(), nullptr);
    EXPECT_THROW(printer.BeginDoc(), Exception);
    EXPECT_TRUE(printer.Jobs.empty());
}

TEST(TestPrinter, RecordsPagesOfJobs)
{
    FixedFontMetrics metrics;
    TestPrinter printer(&metrics);
    printer.Title = "job";
    // A count below one is raised to one.
    printer.SetCopies(0);
    EXPECT_EQ(printer.Copies(), 1);
    // The job's canvas can be had only between BeginDoc and the end of the job.
    EXPECT_THROW(printer.GetCanvas(), Exception);
    printer.BeginDoc();
    EXPECT_THROW(printer.BeginDoc(), Exception) << "one job at a time";
    printer.GetCanvas().MoveTo(1, 2);
    printer.GetCanvas().LineTo(3, 4);
    printer.NewPage();
    printer.GetCanvas().LineTo(5, 6);
    printer.EndDoc();
    ASSERT_EQ(printer.Jobs.size(), 1u);
    EXPECT_EQ(printer.Jobs[0].Title, "job");
    EXPECT_TRUE(printer.Jobs[0].Ended);
    ASSERT_EQ(printer.Jobs[0].Pages.size(), 2u);
    EXPECT_EQ(printer.Jobs[0].Pages[1].back(), "LineTo 5,6");
    EXPECT_FALSE(printer.Printing());
    // A failing call leaves the job running until it is aborted.
    printer.FailOn = "EndDoc";
    printer.BeginDoc();
    EXPECT_THROW(printer.EndDoc(), Exception);
    EXPECT_TRUE(printer.Printing());
    printer.Abort();
    EXPECT_FALSE(printer.Printing());
    EXPECT_TRUE(printer.Jobs.back().Aborted);
    // With no job running, Abort does nothing, so cleanup code may call it twice.
    printer.Abort();
    // Two pages of the finished job and the one page of the aborted job: pages count as sent even
    // when their job is given up.
    EXPECT_EQ(printer.PagesSent(), 3);
}

TEST(QtPrinterTest, PdfFileAppearsOnlyWhenTheJobEndsWell)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.pdf");
    auto printer = QtPrinter::ForPdfFile(path.toStdString(), 300);
    EXPECT_FALSE(printer->SupportsCopies());
    printer->SetSupportsCopies(true);
    EXPECT_TRUE(printer->SupportsCopies());
    printer->SetCopies(3);
    EXPECT_EQ(printer->Copies(), 3);
    printer->SetPaperSize(TSize{1480, 2100});
    EXPECT_EQ(printer->PaperSize(), (TSize{1480, 2100}));
    // These margins are in device pixels, unlike the paper size, which is in tenths of a
    // millimetre; the offset read back below may differ by a pixel of rounding.
    printer->SetUnprintableMargins(TRect{30, 30, 30, 30});
    auto info = printer->CreateInfoCanvas();
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetDeviceCaps(LOGPIXELSY), 300);
    EXPECT_NEAR(info->GetDeviceCaps(PHYSICALOFFSETX), 30, 1);
    // 148 / 25.4 * 300 = 1748.03 pixels.
    EXPECT_NEAR(info->GetDeviceCaps(PHYSICALWIDTH), 1748, 2); // 148 mm
    printer->Title = "A5";
    printer->BeginDoc();
    printer->GetCanvas().Rectangle(10, 10, 100, 100);
    printer->NewPage();
    EXPECT_FALSE(QFile::exists(path)) << "written to a temporary file first";
    // The one file is the temporary one, made in the folder of the target.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    printer->EndDoc();
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the file begins with the PDF signature.
    EXPECT_EQ(ReadFile(path).rfind("%PDF", 0), 0u);
    // Still one file, but now it is the target: the temporary one is gone.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    // An aborted job leaves the file of the last one as it was, and no temporary file.
    const std::string before = ReadFile(path);
    printer->BeginDoc();
    printer->GetCanvas().Rectangle(0, 0, 50, 50);
    printer->Abort();
    EXPECT_EQ(ReadFile(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);
    // Abort ended the job, so there is no page to follow.
    EXPECT_THROW(printer->NewPage(), Exception);
}

TEST(QtPrinterTest, LinesReachAPdfFileAsLinesNotAsPixels)
{
    // A table's rules across an A4 page at 600 pixels per inch: a mark for every device pixel
    // would make megabytes of them.
    QTemporaryDir dir;
    const QString path = dir.filePath("rules.pdf");
    auto printer = QtPrinter::ForPdfFile(path.toStdString(), 600);
    printer->BeginDoc();
    Canvas& canvas = printer->GetCanvas();
    for (int i = 0; i < 50; ++i) {
        // Every tenth rule is dotted, five in each direction, so both pen styles are held to the
        // size limit.
        canvas.Pen().Style = i % 10 == 9 ? psDot : psSolid;
        canvas.MoveTo(100, 100 + 100 * i);
        canvas.LineTo(4800, 100 + 100 * i);
        canvas.MoveTo(100 + 90 * i, 100);
        canvas.LineTo(100 + 90 * i, 5100);
    }
    printer->EndDoc();
    // The rules cover about 485,000 pixels (50 of 4700 and 50 of 5000), so even one byte for each
    // pixel would go far past this limit.
    EXPECT_LT(QFileInfo(path).size(), 60000);
}

TEST(SystemPrinters, AlwaysOfferThePdfFilePrinter)
{
    // Whatever the machine has installed, a PDF file can be printed.
    PrinterSystem& system = Printers();
    ASSERT_NE(system.CurrentPrinter(), nullptr);
    // The printer system is shared by the whole process, so the selection is remembered by name
    // and put back at the end.
    const std::string previous = system.CurrentPrinter()->Name();
    const std::vector<std::string> names = system.PrinterNames();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names.back(), PdfFilePrinterName);
    ASSERT_TRUE(system.SelectPrinter(PdfFilePrinterName));
    // The device and its output file name belong to the Qt printer, not to the general interface.
    auto* printer = dynamic_cast<QtPrinter*>(system.CurrentPrinter());
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->Name(), PdfFilePrinterName);
    EXPECT_EQ(printer->Device().outputFileName(), QDir::home().filePath("print.pdf"));
    QTemporaryDir dir;
    const QString path = dir.filePath("chosen.pdf");
    // The file the user names in the print dialog.
    printer->Device().setOutputFileName(path);
    printer->BeginDoc();
    printer->GetCanvas().Rectangle(10, 10, 100, 100);
    printer->EndDoc();
    // The job went to the file set on the device, in place of the default print.pdf in the home
    // folder.
    EXPECT_EQ(ReadFile(path).rfind("%PDF", 0), 0u);
    system.SelectPrinter(previous);
}

TEST(PrintDialog, ScriptedChoicesAndCancel)
{
    ScriptedDialogs dialogs;
    // Stands in for the real dialogs until the end of the test; it refers to the scripted dialogs,
    // which are declared first and so outlive it.
    ScopedDialogProvider installed(dialogs);
    PrintDialogOptions chosen;
    chosen.Range = PrintRange::Pages;
    chosen.FromPage = 2;
    chosen.ToPage = 3;
    chosen.Copies = 4;
    chosen.Collate = true;
    dialogs.ChooseNextPrint(chosen);
    // Answers are used up in the order they were queued; an empty one stands for the user
    // cancelling.
    dialogs.ChooseNextPrint(std::nullopt);
    TPrintDialog dialog;
    dialog.Options.MaxPage = 5;
    dialog.Options.AllowSelection = true;
    ASSERT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Options.Range, PrintRange::Pages);
    EXPECT_EQ(dialog.Options.FromPage, 2);
    EXPECT_EQ(dialog.Options.Copies, 4);
    EXPECT_TRUE(dialog.Options.Collate);
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(dialog.Options.Copies, 4) << "cancel keeps the options";
    // A cancelled dialog is recorded as a request too, and each request holds the options the
    // caller had set before Execute.
    ASSERT_EQ(dialogs.PrintRequests().size(), 2u);
    EXPECT_EQ(dialogs.PrintRequests()[0].MaxPage, 5);
    EXPECT_TRUE(dialogs.PrintRequests()[0].AllowSelection);
    EXPECT_TRUE(dialogs.AllAnswersUsed());
    // Both answers are spent, and a dialog without a scripted answer throws instead of inventing
    // one.
    EXPECT_THROW(dialog.Execute(), Exception);
}

TEST(PrinterChoices, NamesPairWithNumbersUpToTheShorterList)
{
    // Entries pair by position, and whatever the longer list has left over is dropped, be it
    // names, as "Legal" here, or numbers, as below.
    EXPECT_EQ(PairPrinterChoices({"A4", "Letter", "Legal"}, {9, 1}),
        (std::vector<PrinterChoice>{{"A4", 9}, {"Letter", 1}}));
    EXPECT_EQ(PairPrinterChoices({"Tray"}, {7, 1, 4}), (std::vector<PrinterChoice>{{"Tray", 7}}));
    EXPECT_TRUE(PairPrinterChoices({}, {1}).empty());
}

TEST(PrinterChoices, PdfFileOffersTheStandardSizesAndNoSources)
{
    QTemporaryDir dir;
    auto printer = QtPrinter::ForPdfFile(dir.filePath("out.pdf").toStdString());
    const std::vector<PrinterChoice> sizes = printer->PaperSizes();
    EXPECT_EQ(sizes, StandardPaperSizes());
    const auto has = [&sizes](const std::string& name, int id) {
        return std::find(sizes.begin(), sizes.end(), PrinterChoice{name, id}) != sizes.end();
    };
    EXPECT_TRUE(has("A4", 9));
    // Either name will do for Letter, as long as it carries the number 1.
    EXPECT_TRUE(has("Letter / ANSI A", 1) || has("Letter", 1));
    EXPECT_EQ(printer->PaperSizeId(), 9);
    ASSERT_TRUE(printer->SetPaperSizeId(1));
    EXPECT_EQ(printer->PaperSizeId(), 1);
    // Letter is 8.5 by 11 inches, that is 215.9 by 279.4 mm, given in tenths of a millimetre.
    EXPECT_EQ(printer->PaperSize().cx, 2159);
    EXPECT_EQ(printer->PaperSize().cy, 2794);
    EXPECT_FALSE(printer->SetPaperSizeId(256)) << "the number of sizes without one chooses nothing";
    // A refused number leaves the earlier choice in place.
    EXPECT_EQ(printer->PaperSizeId(), 1);
    EXPECT_TRUE(printer->PaperSources().empty());
    EXPECT_FALSE(printer->SetPaperSourceId(0));
    EXPECT_EQ(printer->PaperSourceId(), std::nullopt);
}

TEST(PrinterChoices, TestPrinterTakesOfferedNumbersOnly)
{
    TestPrinter printer;
    // No size number is reported until one has been chosen.
    EXPECT_EQ(printer.PaperSizeId(), std::nullopt);
    ASSERT_TRUE(printer.SetPaperSizeId(5));
    // 8.5 by 14 inches in tenths of a millimetre.
    EXPECT_EQ(printer.PaperSize(), (TSize{2159, 3556})) << "Legal";
    EXPECT_FALSE(printer.SetPaperSizeId(11));
    EXPECT_EQ(printer.PaperSizeId(), 5);
    EXPECT_TRUE(printer.SetPaperSourceId(4));
    // Sources follow the same rule as sizes: a number not on offer is refused and the 4 chosen
    // before stays.
    EXPECT_FALSE(printer.SetPaperSourceId(3));
    EXPECT_EQ(printer.PaperSourceId(), 4);
}
