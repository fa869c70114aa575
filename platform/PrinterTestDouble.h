// Printers for tests: a printer system with a default printer's sheet the test gives (or none,
// or one that fails when asked), and a test printer with settable paper, resolution, unprintable
// margins and copy support that records its pages or writes them to a PDF file.
#pragma once

#include "platform/Exception.h"
#include "platform/Printer.h"
#include "platform/RecordingCanvas.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// Answers with `Paper` (nullopt: no printer) or throws when `Fails`; counts the questions. The
// current printer is `Device` (not owned; nullptr: none).
class FakePrinters : public PrinterSystem {
public:
    std::optional<PrinterPaper> Paper;
    bool Fails = false;
    int Queries = 0;
    PrinterDevice* Device = nullptr;

    std::optional<PrinterPaper> DefaultPrinterPaper() override
    {
        ++Queries;
        if (Fails)
            throw Exception("The printer cannot be reached");
        return Paper;
    }
    PrinterDevice* CurrentPrinter() override { return Device; }
};

// A printer whose sheet is Paper (portrait, device pixels at PixelsPerInch) with the unprintable
// widths of Unprintable at each edge. Without PdfPath every page is recorded on a recording canvas
// (the lines of RecordingCanvas, one list per page of each job); with it the pages are written to
// that PDF file through QtPrinter (temporary file, renamed when the job ends). Text is measured
// with the FontMetrics given (nullptr: the real fonts).
class TestPrinter : public PrinterDevice {
public:
    explicit TestPrinter(FontMetrics* metrics = nullptr);
    ~TestPrinter() override;

    // The name the printer goes by (PdfFilePrinterName: it stands for the PDF file printer).
    std::string PrinterName = "Test printer";
    int PixelsPerInch = 600;
    // A4 at 600 pixels per inch.
    TSize Paper{4961, 7016};
    // Widths of the unprintable border: left, top, right, bottom.
    TRect Unprintable{0, 0, 0, 0};
    bool DeviceCopies = false;
    // False: the printer cannot be reached (no information canvas, no job).
    bool Reachable = true;
    std::string PdfPath;
    // The job operation named here ("BeginDoc", "NewPage", "EndDoc") raises qv::Exception on its
    // FailAtCall-th call of a job.
    std::string FailOn;
    int FailAtCall = 1;

    struct Job {
        std::string Title;
        // The device's copy count when the job started.
        int Copies = 1;
        std::vector<std::vector<std::string>> Pages;
        bool Ended = false;
        bool Aborted = false;
    };
    std::vector<Job> Jobs;
    // The fixed lists the test printer offers: four sizes, A4 and "A4 Borderless" sharing the
    // number 9, and three sources. Tests may change them.
    std::vector<PrinterChoice> Sizes{{"A4", 9}, {"Letter", 1}, {"Legal", 5}, {"A4 Borderless", 9}};
    std::vector<PrinterChoice> Sources{{"Automatically Select", 7}, {"Tray 1", 1}, {"Manual Feed", 4}};
    // The numbers in use; nullopt: none marked as set.
    std::optional<int> SizeId;
    std::optional<int> SourceId;
    int InfoCanvases = 0;
    // Pages of every job.
    int PagesSent() const;

    // The backend text is measured with (nullptr: the real fonts).
    void SetMetrics(FontMetrics* metrics) { m_metrics = metrics; }

    std::string Name() const override { return PrinterName; }
    int Copies() const override { return m_copies; }
    void SetCopies(int copies) override { m_copies = copies < 1 ? 1 : copies; }
    bool SupportsCopies() const override { return DeviceCopies; }
    PrinterOrientation Orientation() const override { return m_orientation; }
    void SetOrientation(PrinterOrientation orientation) override { m_orientation = orientation; }
    TSize PaperSize() const override;
    void SetPaperSize(TSize tenthsOfMillimetre) override;
    PaperSource GetPaperSource() const override { return m_source; }
    void SetPaperSource(PaperSource source) override { m_source = source; }
    std::vector<PrinterChoice> PaperSizes() const override { return Sizes; }
    std::optional<int> PaperSizeId() const override { return SizeId; }
    // Also gives the sheet the size's dimensions when Qt knows the number.
    bool SetPaperSizeId(int id) override;
    std::vector<PrinterChoice> PaperSources() const override { return Sources; }
    std::optional<int> PaperSourceId() const override { return SourceId; }
    bool SetPaperSourceId(int id) override;
    std::unique_ptr<Canvas> CreateInfoCanvas() override;
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;
    bool Printing() const override;
    Canvas& GetCanvas() override;

private:
    FontMetrics& Metrics() const;
    TSize SheetSize() const;
    void Fail(const char* operation);
    void KeepPage();

    FontMetrics* m_metrics;
    int m_copies = 1;
    PrinterOrientation m_orientation = PrinterOrientation::Portrait;
    PaperSource m_source = PaperSource::Auto;
    int m_failCounter = 0;
    std::unique_ptr<RecordingCanvas> m_recording;
    std::unique_ptr<QtPrinter> m_pdf;
};

}
