// The system's printers through Qt's printer information.
#include "platform/Printer.h"

#include <QPageSize>
#include <QPrinter>
#include <QPrinterInfo>

namespace qv {

namespace {

class SystemPrinters : public PrinterSystem {
public:
    std::optional<PrinterPaper> DefaultPrinterPaper() override
    {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            return std::nullopt;
        const QPageSize size = info.defaultPageSize();
        if (!size.isValid())
            return std::nullopt;
        // The resolution the printer is driven at when the program prints on it.
        const QPrinter printer(info, QPrinter::HighResolution);
        const int dpi = printer.resolution();
        if (dpi <= 0)
            return std::nullopt;
        const QSize pixels = size.sizePixels(dpi);
        if (pixels.width() <= 0 || pixels.height() <= 0)
            return std::nullopt;
        return PrinterPaper{pixels.width(), pixels.height(), dpi, dpi};
    }
};

PrinterSystem* g_printers = nullptr;

}

PrinterSystem& Printers()
{
    static SystemPrinters system;
    return g_printers ? *g_printers : system;
}

ScopedPrinters::ScopedPrinters(PrinterSystem& printers)
    : m_previous(g_printers)
{
    g_printers = &printers;
}

ScopedPrinters::~ScopedPrinters()
{
    g_printers = m_previous;
}

}
