// The publication page at work: opens the main window, runs a small model that draws a graph,
// switches to the text editor page, inserts the graph as a picture and its data as a table, and
// saves a picture of the window as PublicPage.png in the folder given as the argument. Then the
// publication is printed to a PDF file on the test printer (A4, 600 pixels per inch, real fonts):
// pdftotext must show the table's numbers and pdftoppm a picture that is not blank. Run on a real
// X server (xvfb-run); exits with 1 when a check fails.
#include "app/ModelEditor.h"
#include "app/ModelText.h"
#include "app/unitCalculator.h"
#include "app/unitFrameGraph.h"
#include "app/unitGraphSize.h"
#include "app/unitModel.h"
#include "app/unitParameters.h"
#include "app/unitPublic.h"
#include "app/unitTrace.h"
#include "app/zorGraph.h"
#include "platform/Messages.h"
#include "platform/PrinterTestDouble.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/ui/RVALocalize.h"
#include "script/fs_iinterpreter.h"
#include "ShotMain.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabWidget>

#include <cstdio>
#include <exception>
#include <string>

namespace {

// The size window without its modal loop: the picture takes the sizes in its edits.
class SizeWindow : public TformGraphSize {
public:
    int ShowModal() override { return 1; }
};

bool Fail(const char* what)
{
    std::fprintf(stderr, "%s\n", what);
    return false;
}

std::string Run(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().toStdString();
}

// Whether some pixel of the rectangle differs from white.
bool HasInk(const QImage& image, const QRect& area)
{
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                return true;
    return false;
}

bool Shoot(const QDir& folder)
{
    TformModel window;
    TformCalculator calculator;
    TformParameters parameters;
    TformTrace trace;
    SizeWindow size;
    window.ProcessExit = [](int) { };
    window.ScrollBarWait->setValue(0);
    window.resize(1000, 760);
    window.show();

    // A model of ten iterations: t counts them, a grows; the graph draws a over t.
    TzorGraph* graph = window.GraphFrame->CurrentGraph();
    graph->SetnazevGrafu(qv::QStringToAnsi(QString::fromUtf8("Růst")));
    TSerie& serie = graph->AddSerie("a");
    serie.VarX = "t";
    serie.VarY = "a";
    serie.SerieColor = qv::clBlue;
    serie.PointStyle = 3;
    graph->SetXRange(0, 10);
    graph->SetYRange(0, 100);
    ModelText::Lines lines {ModelText::SectionLine(0), "var t, a: Double;", ModelText::SectionLine(1),
        "t := 0; a := 1;", ModelText::SectionLine(2), "t := t + 1; a := a * 1.5;", "Display();",
        "if t >= 10 then Stop();"};
    window.codeEditor->SetModelLines(lines);
    window.MarkModelEdited();
    window.SetActivePage(1);
    QApplication::processEvents();
    qv::PostCall(&window, [&window] {
        window.aModelStartExecute();
        qv::PostCall(&window, [&window] { window.fsScript1->StopScript(); });
    });
    window.CompileModel();
    if (serie.Points.size() != 10)
        return Fail("the model did not draw ten points");

    // The user's switch to the publication page fills the graph box.
    window.PageControl1->setCurrentIndex(2);
    TframePublic& page = *window.framePublic;
    if (page.cbGraph->currentText() != QString::fromUtf8("Růst"))
        return Fail("the graph box does not offer the graph");
    page.rvePublic->setFocus();
    page.rvePublic->InsertText(qv::QStringToAnsi(QString::fromUtf8("Model růstu po deseti krocích:")));
    size.tbGraphWidth->setText("360");
    size.tbGraphHeight->setText("220");
    page.btnInsertGraphClick();
    page.btnInsertTableClick();
    page.rvePublic->Format();
    for (int i = 0; i < 10; ++i)
        QApplication::processEvents();
    const QPixmap shot = window.grab();
    if (!shot.save(folder.filePath("PublicPage.png")))
        return Fail("cannot save the picture");

    // Printed to PDF.
    const QString pdf = folder.filePath("Publication.pdf");
    qv::TestPrinter printer;
    printer.PdfPath = pdf.toStdString();
    qv::FakePrinters printers;
    printers.Device = &printer;
    printers.Paper = qv::PrinterPaper{4961, 7016, 600, 600};
    qv::ScopedPrinters usePrinters(printers);
    page.RVPrint1->AssignSource(page.rvePublic);
    if (page.RVPrint1->FormatPages() < 1)
        return Fail("no page to print");
    page.RVPrint1->Print("Publikace", 1, false);

    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        return Fail("pdftotext is missing (poppler-utils)");
    const std::string text = Run("pdftotext", {"-layout", pdf, "-"});
    for (const TPointXY& point : serie.Points)
        for (double value : {point.x, point.y})
            if (text.find(qv::FloatToStr(value)) == std::string::npos) {
                std::fprintf(stderr, "missing %s in:\n%s\n", qv::FloatToStr(value).c_str(), text.c_str());
                return Fail("a number of the table is not printed");
            }
    const QString prefix = folder.filePath("Publication-page");
    Run("pdftoppm", {"-r", "60", "-f", "1", "-l", "1", "-png", "-singlefile", pdf, prefix});
    const QImage printed(prefix + ".png");
    if (printed.isNull())
        return Fail("pdftoppm gave no page");
    // The picture stands below the first line, inside the 20 mm margins: at 60 pixels per inch
    // the graph of 360 x 220 screen pixels covers about 225 x 137 page pixels there.
    const int margin = 20 * 60 * 10 / 254;
    if (!HasInk(printed, QRect(margin, margin + 15, 225, 137)))
        return Fail("the printed picture is blank");
    return true;
}

}

int main(int argc, char** argv)
{
    return RunShots(argc, argv, [&](const QDir& folder) {
        unitModel::RegisterRunTimeModules();
        InitializeMessageLanguages();
        return Shoot(folder);
    });
}
