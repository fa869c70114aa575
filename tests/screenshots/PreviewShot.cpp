// Saves a picture of the print preview showing the first page of a document with a footnote, the
// whole page with the text-area margins outlined, as TRVPrintPreview.png in the folder given
// as the argument. The page is formatted on the test printer (A4 at 600 pixels per inch, real
// fonts). Run on a real X server (scripts/viewer-shot.sh starts one with xvfb-run); fails when the
// paper shows no text.
#include "platform/PrinterTestDouble.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVStyle.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/layout/RVPP.h"
#include "ShotMain.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    return RunShots(argc, argv, [&](const QDir& folder) {
        TRVStyle style;
        style.TextStyles()[0].Size = 12;
        TFontInfo& heading = style.TextStyles().Add();
        heading.Size = 16;
        heading.Style = qv::fsBold;
        TFontInfo& number = style.TextStyles().Add();
        number.Size = 12;
        number.SubSuperScriptType = rvsssSuperScript;
        const int headingStyle = style.TextStyles().Count() - 2;
        const int numberStyle = style.TextStyles().Count() - 1;
        TZozaRiza source;
        source.SetStyle(&style);
        source.AddText("Printed publication", headingStyle, 0);
        for (int i = 0; i < 6; ++i)
            source.AddText("A paragraph of the publication that the preview shows on its first page, long "
                           "enough to wrap over more than one line of the sheet.",
                0, 0);
        source.AddText("The model converges after forty iterations", 0, 0);
        auto note = std::make_unique<TRVFootnoteItemInfo>(&source.RVData(), numberStyle, 1, false);
        note->Document->AddText("The footnote stands at the bottom of the page, under a short rule.", 0, 0);
        note->ParaNo = -1;
        source.AddItem("", std::move(note));
        source.RVData().AddSeqInList(source.GetItemCount() - 1);
        source.AddText("and the text goes on after the reference.", 0, 0);

        qv::TestPrinter printer;
        printer.Unprintable = qv::TRect{100, 100, 100, 100};
        qv::FakePrinters printers;
        printers.Device = &printer;
        qv::ScopedPrinters installed(printers);
        TRVPrint print;
        print.AssignSource(&source);
        if (print.FormatPages() < 1) {
            std::fprintf(stderr, "nothing to preview\n");
            return false;
        }
        TRVPrintPreview preview;
        preview.resize(560, 760);
        preview.SetMarginsPen(qv::TPen{12632256, qv::psDot, 1, qv::pmCopy});
        preview.show();
        QApplication::processEvents();
        preview.SetRVPrint(&print);
        preview.SetZoomMode(rvzmFullPage);
        QApplication::processEvents();
        const QImage shot = preview.grab().toImage();
        // The paper must show text: dark pixels inside the printable area.
        const qv::TRect area = preview.PrintableAreaRect();
        int dark = 0;
        for (int y = std::max(area.Top, 0); y < std::min(area.Bottom, shot.height()); ++y)
            for (int x = std::max(area.Left, 0); x < std::min(area.Right, shot.width()); ++x)
                dark += qGray(shot.pixel(x, y)) < 100;
        const QString path = folder.filePath("TRVPrintPreview.png");
        if (!shot.save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return false;
        }
        if (dark < 100) {
            std::fprintf(stderr, "the preview shows no text\n");
            return false;
        }
        std::printf("%s\n", qPrintable(path));
        return true;
    });
}
