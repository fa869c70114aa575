// A printer system for tests: a default printer with a sheet the test gives, none, or one
// that fails when asked.
#pragma once

#include "platform/Exception.h"
#include "platform/Printer.h"

namespace qv {

// Answers with `Paper` (nullopt: no printer) or throws when `Fails`; counts the questions.
class FakePrinters : public PrinterSystem {
public:
    std::optional<PrinterPaper> Paper;
    bool Fails = false;
    int Queries = 0;

    std::optional<PrinterPaper> DefaultPrinterPaper() override
    {
        ++Queries;
        if (Fails)
            throw Exception("The printer cannot be reached");
        return Paper;
    }
};

}
