// Printing speed. A document of about 500 A4 pages (12-point Times, 20 mm margins) is paginated and
// printed to a PDF file at 600 pixels per inch through the test printer, against QTextDocument
// printing the same paragraphs in the same font to a PDF file at 600 dpi (its own
// pagination and drawing); and the time per page of our pagination and printing for documents of
// 10 to 500 pages, which must stay flat.
#include "platform/PrinterTestDouble.h"
#include "richtext/core/RVStyle.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/layout/ZozaRiza.h"

#include "Ratio.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>

#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Steady clock readings, so a change of the system time during a run cannot distort the
// difference.
double Seconds(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double>(to - from).count();
}

// Paragraphs of English-like words, the same for every run; about 23 paragraphs a page.
std::vector<std::string> Paragraphs(int count)
{
    static const char* words[] = {"the", "layout", "of", "a", "document", "wraps", "lines", "at", "its", "width",
        "and", "measures", "every", "word", "once", "model", "graph", "iteration", "variable", "publication",
        "rich", "text", "editor", "paragraph", "printed", "page", "picture", "footnote", "margin", "series"};
    // The seed is set again on each call, and mt19937 yields a sequence fixed by the C++ standard,
    // so a shorter set is the beginning of a longer one: Paragraphs(200) equals the first 200
    // entries of Paragraphs(11500).
    std::mt19937 random(7);
    std::vector<std::string> result;
    for (int p = 0; p < count; ++p) {
        std::string text;
        for (int w = 0; w < 30; ++w) {
            if (w)
                text += ' ';
            // The modulus is the length of the table, 30, so the index stays within 0 to 29 and
            // follows the table if words are added.
            text += words[random() % (sizeof(words) / sizeof(*words))];
        }
        result.push_back(text);
    }
    return result;
}

// Both times are in seconds and cover adjoining stretches of one run, so their sum is the run's
// total.
struct OursResult {
    int Pages = 0;
    double Paginate = 0;
    double Print = 0;
};

// Builds the style, document and printer anew on each call, so no run starts from objects of the
// one before. Only pagination and printing are timed; filling the document is not.
OursResult PrintOurs(const std::vector<std::string>& paragraphs, const QString& path)
{
    TRVStyle style;
    style.TextStyles()[0].FontName = "Times New Roman";
    style.TextStyles()[0].Size = 12;
    TZozaRiza source;
    source.SetStyle(&style);
    // The peer's document margin is zero too, so neither document adds space of its own inside the
    // page margins.
    source.LeftMargin = source.RightMargin = source.TopMargin = source.BottomMargin = 0;
    for (const std::string& text : paragraphs)
        source.AddText(text, 0, 0);
    qv::TestPrinter printer;
    printer.PdfPath = path.toStdString();
    qv::FakePrinters printers;
    // The order of these locals matters: they are destroyed in reverse, so the print object goes
    // first, then the installed printers, then the device they point to.
    printers.Device = &printer;
    qv::ScopedPrinters installed(printers);
    TRVPrint print;
    print.AssignSource(&source);
    OursResult result;
    const auto start = Clock::now();
    result.Pages = print.FormatPages();
    const auto paginated = Clock::now();
    print.Print("bench", 1, false);
    result.Paginate = Seconds(start, paginated);
    result.Print = Seconds(paginated, Clock::now());
    return result;
}

// The page count of a PDF file from pdfinfo (poppler-utils); -1 without it.
int PdfPages(const QString& path)
{
    QProcess process;
    process.start("pdfinfo", {path});
    // False also when the program could not be started, which gives the -1.
    if (!process.waitForFinished(60000))
        return -1;
    const QString info = QString::fromUtf8(process.readAllStandardOutput());
    const int at = info.indexOf("Pages:");
    // Skips the six characters of the label and reads the rest of its line: "Pages:   500" gives
    // 500.
    return at < 0 ? -1 : info.mid(at + 6).section('\n', 0, 0).trimmed().toInt();
}

// Returns the seconds of printing alone; the page count goes out through the reference, read from
// the finished file after the clock has stopped.
double PrintQt(const std::vector<std::string>& paragraphs, const QString& path, int& pages)
{
    QTextDocument document;
    QFont font("Times New Roman");
    font.setPointSize(12);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    QString html;
    // The words hold only letters, so they need no HTML escaping. The zero margin removes the
    // default space between paragraphs, which would add pages.
    for (const std::string& text : paragraphs)
        html += "<p style=\"margin:0\">" + QString::fromStdString(text) + "</p>";
    document.setHtml(html);
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    const auto start = Clock::now();
    // The document was given no page size, so breaking it into pages happens inside this call and
    // is timed, as ours is.
    document.print(&writer);
    const double seconds = Seconds(start, Clock::now());
    pages = PdfPages(path);
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    // Must exist before any fonts or text documents are used.
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString ours = dir.filePath("ours.pdf");
    const QString peer = dir.filePath("qt.pdf");

    // 500 pages of 23 paragraphs.
    const std::vector<std::string> big = Paragraphs(11500);
    // One warm-up of each, then the best of three.
    PrintOurs(Paragraphs(200), ours);
    int qtPages = 0;
    PrintQt(Paragraphs(200), peer, qtPages);
    OursResult best;
    double bestOurs = 1e9, bestQt = 1e9;
    for (int run = 0; run < 3; ++run) {
        const OursResult result = PrintOurs(big, ours);
        // Keeps the whole result of the fastest run, so the two parts printed below add up to the
        // total beside them.
        if (result.Paginate + result.Print < bestOurs) {
            bestOurs = result.Paginate + result.Print;
            best = result;
        }
        bestQt = std::min(bestQt, PrintQt(big, peer, qtPages));
    }
    std::printf("%zu paragraphs to PDF at 600 dpi\n", big.size());
    std::printf("  ours:          %4d pages  %7.3f s  (pagination %.3f s, printing %.3f s)  %6.0f KB\n", best.Pages,
        bestOurs, best.Paginate, best.Print, QFile(ours).size() / 1024.0);
    std::printf("  QTextDocument: %4d pages  %7.3f s  %6.0f KB\n", qtPages, bestQt, QFile(peer).size() / 1024.0);
    // The page counts are raised to at least 1, as a divisor of 0 or -1 would make the ratio
    // meaningless.
    std::printf("  ours/peer %s; per page %s\n\n", Ratio(bestOurs, bestQt).c_str(),
        Ratio(bestOurs / std::max(best.Pages, 1), bestQt / std::max(qtPages, 1)).c_str());

    std::printf("time per page as documents grow (ours, best of three)\n");
    for (int pages : {10, 50, 100, 500}) {
        // The size is only nominal, 230 paragraphs for 10 pages; the row shows the pages really
        // made and divides by them.
        const std::vector<std::string> paragraphs = Paragraphs(pages * 23);
        double bestTime = 1e9;
        int made = 0;
        for (int run = 0; run < 3; ++run) {
            const OursResult result = PrintOurs(paragraphs, ours);
            if (result.Paginate + result.Print < bestTime) {
                bestTime = result.Paginate + result.Print;
                made = result.Pages;
            }
        }
        // Seconds to milliseconds per page: 0.5 s for 500 pages shows as 1.00.
        std::printf("  %4d pages  %7.3f s  %6.2f ms per page\n", made, bestTime, 1000 * bestTime / std::max(made, 1));
    }
    return 0;
}
