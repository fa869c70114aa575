// The system's printers: the default printer's sheet, and the printer object the program prints
// through (a system printer or a PDF file) with its settings, job calls and page canvas, behind
// one interface that tests replace.
#pragma once

#include "platform/Graphics.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPrinter;

namespace qv {

class Canvas;
class FontMetrics;

// A printer's sheet as its device context reports it: the physical paper size in device
// pixels (PHYSICALWIDTH, PHYSICALHEIGHT) and the resolution (LOGPIXELSX, LOGPIXELSY).
struct PrinterPaper {
    int PhysicalWidth = 0;
    int PhysicalHeight = 0;
    int PixelsPerInchX = 0;
    int PixelsPerInchY = 0;
};

enum class PrinterOrientation : std::uint8_t { Portrait, Landscape };

// A paper size or paper source a printer offers: its name, whole, as the print system gives it,
// and the number it is chosen by (for sizes the Windows paper number of QPageSize::windowsId(),
// 256 for a size without one; two entries may share a number).
struct PrinterChoice {
    std::string Name;
    int Id = 0;
    bool operator==(const PrinterChoice&) const = default;
};

// Pairs names with identifiers, up to the shorter of the two lists.
std::vector<PrinterChoice> PairPrinterChoices(const std::vector<std::string>& names, const std::vector<int>& ids);

// The standard paper sizes (those with a Windows paper number) named by QPageSize::name(), in
// QPageSize's order: what a device offers that cannot report its own.
std::vector<PrinterChoice> StandardPaperSizes();
// The paper trays a driver may offer.
enum class PaperSource : std::uint8_t { Auto, Upper, Lower, Middle, Manual, Envelope, LargeCapacity };

// One device the program prints on: its settings, the job calls and the canvas of the page being
// printed. Coordinates on the page canvas start at the corner of the printable area; the paper
// around it is the canvas's PaperRect (GetDeviceCaps PHYSICAL*).
class PrinterDevice {
public:
    virtual ~PrinterDevice() = default;

    // The job's name for the spooler and the title of a PDF file; taken when the job starts.
    std::string Title;

    virtual std::string Name() const = 0;
    // The copies the device makes of every page; SetCopies takes values below 1 as 1.
    virtual int Copies() const = 0;
    virtual void SetCopies(int copies) = 0;
    // Whether the device makes the copies itself (otherwise the program sends pages again).
    virtual bool SupportsCopies() const = 0;
    virtual PrinterOrientation Orientation() const = 0;
    virtual void SetOrientation(PrinterOrientation orientation) = 0;
    // Portrait width and height of the paper in tenths of a millimetre.
    virtual TSize PaperSize() const = 0;
    virtual void SetPaperSize(TSize tenthsOfMillimetre) = 0;
    virtual PaperSource GetPaperSource() const = 0;
    virtual void SetPaperSource(PaperSource source) = 0;

    // The paper sizes the device offers, in the print system's order; empty when it reports none.
    virtual std::vector<PrinterChoice> PaperSizes() const { return {}; }
    // The number of the paper size in use; nullopt when the device marks none as set.
    virtual std::optional<int> PaperSizeId() const { return std::nullopt; }
    // Takes the (last) offered paper size of that number; false, nothing changed, when none has it.
    virtual bool SetPaperSizeId(int) { return false; }
    // The paper sources (trays) the device offers; empty when it reports none.
    virtual std::vector<PrinterChoice> PaperSources() const { return {}; }
    // The number of the paper source chosen; nullopt when none is set.
    virtual std::optional<int> PaperSourceId() const { return std::nullopt; }
    // Takes the offered paper source of that number; false, nothing changed, when none has it.
    virtual bool SetPaperSourceId(int) { return false; }

    // A canvas that measures as the device does at its current settings (resolution, printable
    // area as DeviceSize, the paper as PaperRect) and draws nothing, for formatting outside a
    // job; nullptr when the device cannot be reached.
    virtual std::unique_ptr<Canvas> CreateInfoCanvas() = 0;

    // The job. BeginDoc starts it on a first page (qv::Exception when it cannot start, no job
    // then); NewPage ends the page and starts the next; EndDoc ends the job and delivers it (a
    // PDF file appears only now, complete); Abort ends a running job without delivering anything
    // and does nothing when none runs. NewPage and EndDoc raise qv::Exception when the device
    // fails; the job then still runs until Abort.
    virtual void BeginDoc() = 0;
    virtual void NewPage() = 0;
    virtual void EndDoc() = 0;
    virtual void Abort() = 0;
    virtual bool Printing() const = 0;
    // The canvas of the page being printed; raises qv::Exception outside a job.
    virtual Canvas& GetCanvas() = 0;
};

// A printer driven through Qt: a system printer, or a PDF file that is written to a temporary
// file beside it and saved under its name when the job ends well, as WriteFileReplacing saves a
// file (with the permissions of the file it replaces or those the user's file mask gives a new
// one); a failed or aborted job leaves no file and an older file of that name unchanged.
class QtPrinter : public PrinterDevice {
public:
    // The system printer of that name (empty: the default one); nullptr when there is none.
    static std::unique_ptr<QtPrinter> ForSystemPrinter(const std::string& name = {});
    // A PDF file at `path` (UTF-8) with `pixelsPerInch` device pixels per inch, A4 without
    // unprintable margins until the settings change.
    static std::unique_ptr<QtPrinter> ForPdfFile(const std::string& path, int pixelsPerInch = 600);
    // The printer that writes a PDF file, which the system's printers always offer under
    // PdfFilePrinterName: print.pdf in the home folder until the print dialog names another file.
    static std::unique_ptr<QtPrinter> ForPdfFilePrinter();
    ~QtPrinter() override;

    // The Qt device, for the print dialog; its output file is the final name outside a job.
    QPrinter& Device();
    // The unprintable margins (left, top, right, bottom) in device pixels of a PDF device.
    void SetUnprintableMargins(const TRect& margins);
    // Whether the device makes copies itself: a system printer's own answer; for a PDF file
    // what was set here (false at first).
    void SetSupportsCopies(bool value);

    std::string Name() const override;
    int Copies() const override;
    void SetCopies(int copies) override;
    bool SupportsCopies() const override;
    PrinterOrientation Orientation() const override;
    void SetOrientation(PrinterOrientation orientation) override;
    TSize PaperSize() const override;
    void SetPaperSize(TSize tenthsOfMillimetre) override;
    PaperSource GetPaperSource() const override;
    void SetPaperSource(PaperSource source) override;
    // A system printer's sizes as Qt's printer information lists them; a PDF file's (or a printer
    // that lists none) the standard sizes.
    std::vector<PrinterChoice> PaperSizes() const override;
    std::optional<int> PaperSizeId() const override;
    bool SetPaperSizeId(int id) override;
    // A system printer's sources as CUPS reports them (its "media-source-supported" values,
    // named as CUPS localises them), numbered by their position from 0; none for a PDF file or
    // when CUPS reports none. The chosen source goes to CUPS as the job's "media-source".
    std::vector<PrinterChoice> PaperSources() const override;
    std::optional<int> PaperSourceId() const override;
    bool SetPaperSourceId(int id) override;
    std::unique_ptr<Canvas> CreateInfoCanvas() override;
    void BeginDoc() override;
    void NewPage() override;
    void EndDoc() override;
    void Abort() override;
    bool Printing() const override;
    Canvas& GetCanvas() override;

private:
    QtPrinter();
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// The name under which the system's printers offer the PDF file printer. It holds blanks, which
// the name of a printer of the print system never does.
extern const char* const PdfFilePrinterName;

class PrinterSystem {
public:
    virtual ~PrinterSystem() = default;
    // The default printer's sheet with its default paper; nullopt when no printer is installed
    // or none is the default. May throw when the printer cannot be asked.
    virtual std::optional<PrinterPaper> DefaultPrinterPaper() = 0;
    // The printer object: the device chosen for printing (the default printer until another is
    // selected; the system's printers fall back to the PDF file printer); nullptr when there is
    // none.
    virtual PrinterDevice* CurrentPrinter() { return nullptr; }
    // The names of the installed printers (the system's: the print system's printers and then
    // PdfFilePrinterName).
    virtual std::vector<std::string> PrinterNames() { return {}; }
    // Makes the named printer current; false (nothing changed) when there is no such printer.
    virtual bool SelectPrinter(const std::string&) { return false; }
};

// The printers in use: the system's unless a test installed its own.
PrinterSystem& Printers();

// Installs `printers` (not owned) for the lifetime of the guard and restores the previous ones.
class ScopedPrinters {
public:
    explicit ScopedPrinters(PrinterSystem& printers);
    ~ScopedPrinters();
    ScopedPrinters(const ScopedPrinters&) = delete;
    ScopedPrinters& operator=(const ScopedPrinters&) = delete;

private:
    PrinterSystem* m_previous;
};

}
