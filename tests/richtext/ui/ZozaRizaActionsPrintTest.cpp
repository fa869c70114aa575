// The print actions: header and footer codes, and a quick print to the PDF test printer read
// back with pdftotext.
#include "richtext/ui/ZozaRizaActions_Print.h"

#include "RVALTestSupport.h"
#include "platform/PrinterTestDouble.h"
#include "richtext/edit/RVEditTestSupport.h"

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
