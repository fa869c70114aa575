// The system's printers, as far as the program asks about them: the default printer's sheet,
// behind one interface that tests replace.
#pragma once

#include <optional>

namespace qv {

// A printer's sheet as its device context reports it: the physical paper size in device
// pixels (PHYSICALWIDTH, PHYSICALHEIGHT) and the resolution (LOGPIXELSX, LOGPIXELSY).
struct PrinterPaper {
    int PhysicalWidth = 0;
    int PhysicalHeight = 0;
    int PixelsPerInchX = 0;
    int PixelsPerInchY = 0;
};

class PrinterSystem {
public:
    virtual ~PrinterSystem() = default;
    // The default printer's sheet with its default paper; nullopt when no printer is installed
    // or none is the default. May throw when the printer cannot be asked.
    virtual std::optional<PrinterPaper> DefaultPrinterPaper() = 0;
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
