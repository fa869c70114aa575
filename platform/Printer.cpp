// The system's printers through Qt's printer information, the Qt printer object (system printers
// and PDF files written whole or not at all) and the test printer.
#include "platform/Printer.h"
#include "platform/PrinterTestDouble.h"

#include "platform/Exception.h"
#include "platform/Files.h"
#include "platform/FontMetrics.h"
#include "platform/PdfText.h"
#include "platform/QtCanvas.h"
#include "platform/RecordingCanvas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrintEngine>
#include <QPrinterInfo>
#include <QTemporaryFile>

#include <cups/cups.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace qv {

namespace {

// A recording canvas that reports a sheet of paper around its drawable area.
class PaperRecordingCanvas : public RecordingCanvas {
public:
    PaperRecordingCanvas(FontMetrics& metrics, TSize page, int pixelsPerInch, const TRect& paper)
        : RecordingCanvas(metrics, page.cx, page.cy, pixelsPerInch)
        , m_paper(paper)
    {
    }
    TRect PaperRect() const override { return m_paper; }

private:
    // Measured from the corner of the drawable area, so the left and top edges are negative where
    // the paper has margins.
    TRect m_paper;
};

// Auto leaves the switch instead of returning, so that a value without a case also ends in Qt's
// automatic choice.
QPrinter::PaperSource ToQtSource(PaperSource source)
{
    switch (source) {
    case PaperSource::Upper: return QPrinter::Upper;
    case PaperSource::Lower: return QPrinter::Lower;
    case PaperSource::Middle: return QPrinter::Middle;
    case PaperSource::Manual: return QPrinter::Manual;
    case PaperSource::Envelope: return QPrinter::Envelope;
    case PaperSource::LargeCapacity: return QPrinter::LargeCapacity;
    case PaperSource::Auto: break;
    }
    return QPrinter::Auto;
}

// A Qt source without a case here reads as Auto, while each value that ToQtSource makes comes back
// as it was.
PaperSource FromQtSource(QPrinter::PaperSource source)
{
    switch (source) {
    case QPrinter::Upper: return PaperSource::Upper;
    case QPrinter::Lower: return PaperSource::Lower;
    case QPrinter::Middle: return PaperSource::Middle;
    case QPrinter::Manual: return PaperSource::Manual;
    case QPrinter::Envelope: return PaperSource::Envelope;
    case QPrinter::LargeCapacity: return PaperSource::LargeCapacity;
    default: return PaperSource::Auto;
    }
}

// The print engine's property that carries a CUPS printer's job options, alternating names and
// values; Qt's CUPS engine hands them to the job.
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

// One paper source of a CUPS printer: the keyword CUPS is given and the name it shows.
struct CupsSource {
    // What a job is given; it stays the same whatever language the name is shown in.
    std::string Keyword;
    std::string Name;
};

// The "media-source-supported" values of a CUPS printer with their localised names; none when
// CUPS does not know the printer or reports no sources.
std::vector<CupsSource> CupsMediaSources(const QString& printerName)
{
    std::vector<CupsSource> sources;
    const QByteArray name = printerName.toUtf8();
    // The destination is a copy that belongs to the caller, so each way out from here on has to
    // pass cupsFreeDests.
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
    if (!dest)
        return sources;
    if (cups_dinfo_t* info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest)) {
        // Null when the printer does not report its sources; the count is then 0 and the list
        // stays empty.
        ipp_attribute_t* supported = cupsFindDestSupported(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_SOURCE);
        const int count = supported ? ippGetCount(supported) : 0;
        for (int i = 0; i < count; ++i) {
            const char* keyword = ippGetString(supported, i, nullptr);
            if (!keyword || !*keyword)
                continue;
            const char* shown
                = cupsLocalizeDestValue(CUPS_HTTP_DEFAULT, dest, info, CUPS_MEDIA_SOURCE, keyword);
            // The strings are copied here, as CUPS owns the memory they point to and the calls
            // below release it. A source without a localised name shows its keyword.
            sources.push_back({keyword, shown && *shown ? shown : keyword});
        }
        cupsFreeDestInfo(info);
    }
    cupsFreeDests(1, dest);
    return sources;
}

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
        // Whole pixels at the printer's resolution: Letter paper, 8.5 by 11 inches, is 5100 by
        // 6600 at 600 dpi. One resolution serves both directions.
        const QSize pixels = size.sizePixels(dpi);
        if (pixels.width() <= 0 || pixels.height() <= 0)
            return std::nullopt;
        return PrinterPaper{pixels.width(), pixels.height(), dpi, dpi};
    }

    // The default printer; without one, the PDF file printer, so that a machine without a
    // printer previews, sets up pages and prints to a file.
    PrinterDevice* CurrentPrinter() override
    {
        // The printer is looked up at the first call and then kept, so settings made on it last
        // from call to call. A later change of the system's default printer is not noticed.
        if (!m_current && !m_asked) {
            m_asked = true;
            m_current = QtPrinter::ForSystemPrinter();
            if (!m_current)
                m_current = QtPrinter::ForPdfFilePrinter();
        }
        return m_current.get();
    }

    std::vector<std::string> PrinterNames() override
    {
        std::vector<std::string> names;
        for (const QString& name : QPrinterInfo::availablePrinterNames())
            names.push_back(name.toStdString());
        // Added after the system's printers, so the list has an entry even on a machine without
        // any.
        names.push_back(PdfFilePrinterName);
        return names;
    }

    bool SelectPrinter(const std::string& name) override
    {
        // The new printer is made before the current one is touched, so a name that is not found
        // leaves the choice as it was. The PDF printer's name is compared first and wins over a
        // system printer called the same.
        std::unique_ptr<QtPrinter> printer
            = name == PdfFilePrinterName ? QtPrinter::ForPdfFilePrinter() : QtPrinter::ForSystemPrinter(name);
        // Replacing the current printer destroys it, and its destructor would abort a running job;
        // so the choice is refused until the job has ended.
        if (!printer || (m_current && m_current->Printing()))
            return false;
        // Pointers that CurrentPrinter returned before this are no longer valid.
        m_current = std::move(printer);
        m_asked = true;
        return true;
    }

private:
    std::unique_ptr<QtPrinter> m_current;
    bool m_asked = false;
};

// The printers that a ScopedPrinters has put in place of the system's; null while there is none.
PrinterSystem* g_printers = nullptr;

}

// PrinterNames lists this text, SelectPrinter compares with it and QtPrinter::Name returns it, so
// a name read from the printer selects it again.
const char* const PdfFilePrinterName = "Print to File (PDF)";

std::vector<PrinterChoice> PairPrinterChoices(const std::vector<std::string>& names, const std::vector<int>& ids)
{
    std::vector<PrinterChoice> choices;
    // Entries are paired by position, and what the longer list has beyond the shorter is dropped:
    // three names and two ids make two choices.
    const std::size_t count = std::min(names.size(), ids.size());
    choices.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        choices.push_back({names[i], ids[i]});
    return choices;
}

std::vector<PrinterChoice> StandardPaperSizes()
{
    // DMPAPER_USER: the number of every size that has no number of its own.
    constexpr int kUserPaper = 256;
    std::vector<PrinterChoice> sizes;
    for (int id = 0; id <= int(QPageSize::LastPageSize); ++id) {
        const QPageSize size(static_cast<QPageSize::PageSizeId>(id));
        // The Windows number becomes the id that SetPaperSizeId looks for, so a size that shares
        // the number 256, or has none, could not be told apart by it and is left out.
        if (!size.isValid() || size.windowsId() == kUserPaper || size.windowsId() <= 0)
            continue;
        sizes.push_back({size.name().toStdString(), size.windowsId()});
    }
    return sizes;
}

// --- the Qt printer ------------------------------------------------------------------------------------

struct QtPrinter::Impl {
    QPrinter Printer{QPrinter::HighResolution};
    // Set by ForPdfFile and then fixed. Name and the methods for copies ask Qt for the output
    // format instead, which can change through Device().
    bool Pdf = false;
    // The PDF file printer the system's printers offer by its name.
    bool PdfFilePrinter = false;
    // What SupportsCopies answers for PDF output. The count below is kept here to be read back and
    // is not passed to Qt.
    bool PdfCopies = false;
    int PdfCopyCount = 1;
    // In pixels at the printer's resolution; ApplyMargins turns them into inches for Qt.
    TRect Margins;
    // The canvas draws through this painter, so it is declared after it and has to go before it.
    std::unique_ptr<QPainter> Painter;
    std::unique_ptr<QtCanvas> Canvas;
    // While a job writes a PDF file: what its glyphs stand for, for the file's text maps.
    std::unique_ptr<PdfGlyphRecord> Glyphs;
    // Refers to the record in Glyphs and the printer, so it is declared after both and released
    // before the record.
    std::unique_ptr<ScopedPdfGlyphRecord> RecordingGlyphs;
    bool Printing = false;
    // While a job writes a file: the name the file gets when the job ends well, and the
    // temporary file it is written to.
    QString FinalPath;
    // Empty unless a job is writing a file; Finish takes it as the sign that there is a file to
    // remove and a name to restore.
    QString TempPath;
    // The paper source chosen by its number, and its CUPS keyword.
    std::optional<int> SourceId;
    // Kept beside the number because the number is only a position in the list CUPS gave at the
    // time.
    std::string SourceKeyword;

    void ApplyMargins()
    {
        // The lower bound keeps the divisions below from dividing by zero. A margin of 120 pixels
        // at 600 dpi becomes 0.2 inches.
        const double dpi = std::max(1, Printer.resolution());
        // Puts the origin of drawing at the corner of the area inside the margins, not at the
        // corner of the paper.
        Printer.setFullPage(false);
        Printer.setPageMargins(
            QMarginsF(Margins.Left / dpi, Margins.Top / dpi, Margins.Right / dpi, Margins.Bottom / dpi),
            QPageLayout::Inch);
    }

    // Ends the painter, removes the temporary file and forgets the job, restoring the final name.
    void Finish()
    {
        // The order matters: the canvas uses the painter, and ending the painter completes the
        // output, so the glyph record and the temporary file may go only after it.
        Canvas.reset();
        if (Painter && Painter->isActive())
            Painter->end();
        Painter.reset();
        RecordingGlyphs.reset();
        Glyphs.reset();
        if (!TempPath.isEmpty()) {
            QFile::remove(TempPath);
            // BeginDoc pointed the printer at the temporary file. Without this the next job would
            // take that name for the final one.
            Printer.setOutputFileName(FinalPath);
        }
        TempPath.clear();
        Printing = false;
    }
};

QtPrinter::QtPrinter()
    : m_impl(std::make_unique<Impl>())
{
}

QtPrinter::~QtPrinter()
{
    // Does nothing unless a job is running. A job cut off this way leaves no temporary file, and
    // the file it was to replace stays as it was.
    Abort();
}

std::unique_ptr<QtPrinter> QtPrinter::ForSystemPrinter(const std::string& name)
{
    // An empty name asks for the default printer; null is returned when the system has no such
    // printer.
    const QPrinterInfo info
        = name.empty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(QString::fromStdString(name));
    if (info.isNull())
        return nullptr;
    std::unique_ptr<QtPrinter> printer(new QtPrinter());
    printer->m_impl->Printer.setPrinterName(info.printerName());
    return printer;
}

// Only settings are made here; no file is created before BeginDoc. The resolution has to be set
// before ApplyMargins, which divides by it.
std::unique_ptr<QtPrinter> QtPrinter::ForPdfFile(const std::string& path, int pixelsPerInch)
{
    std::unique_ptr<QtPrinter> printer(new QtPrinter());
    Impl& impl = *printer->m_impl;
    impl.Pdf = true;
    impl.Printer.setOutputFormat(QPrinter::PdfFormat);
    impl.Printer.setResolution(std::max(1, pixelsPerInch));
    impl.Printer.setPageSize(QPageSize(QPageSize::A4));
    impl.Printer.setOutputFileName(QString::fromStdString(path));
    impl.ApplyMargins();
    return printer;
}

std::unique_ptr<QtPrinter> QtPrinter::ForPdfFilePrinter()
{
    // This is the output name the printer starts with; another can be set through Device().
    std::unique_ptr<QtPrinter> printer = ForPdfFile(QDir::home().filePath("print.pdf").toStdString());
    printer->m_impl->PdfFilePrinter = true;
    return printer;
}

QPrinter& QtPrinter::Device() { return m_impl->Printer; }

void QtPrinter::SetUnprintableMargins(const TRect& margins)
{
    m_impl->Margins = margins;
    m_impl->ApplyMargins();
}

void QtPrinter::SetSupportsCopies(bool value) { m_impl->PdfCopies = value; }

std::string QtPrinter::Name() const
{
    if (m_impl->Printer.outputFormat() == QPrinter::PdfFormat)
        return m_impl->PdfFilePrinter ? PdfFilePrinterName : "PDF";
    return m_impl->Printer.printerName().toStdString();
}

int QtPrinter::Copies() const
{
    return m_impl->Printer.outputFormat() == QPrinter::PdfFormat ? m_impl->PdfCopyCount : m_impl->Printer.copyCount();
}

void QtPrinter::SetCopies(int copies)
{
    // Zero and negative counts become 1.
    copies = std::max(copies, 1);
    if (m_impl->Printer.outputFormat() == QPrinter::PdfFormat)
        m_impl->PdfCopyCount = copies;
    else
        m_impl->Printer.setCopyCount(copies);
}

bool QtPrinter::SupportsCopies() const
{
    if (m_impl->Printer.outputFormat() == QPrinter::PdfFormat)
        return m_impl->PdfCopies;
    return m_impl->Printer.supportsMultipleCopies();
}

PrinterOrientation QtPrinter::Orientation() const
{
    return m_impl->Printer.pageLayout().orientation() == QPageLayout::Landscape ? PrinterOrientation::Landscape
                                                                                 : PrinterOrientation::Portrait;
}

void QtPrinter::SetOrientation(PrinterOrientation orientation)
{
    m_impl->Printer.setPageOrientation(
        orientation == PrinterOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// The page size is that of the upright sheet whatever the orientation: A4 gives 2100 by 2970 in
// landscape too.
TSize QtPrinter::PaperSize() const
{
    const QSizeF size = m_impl->Printer.pageLayout().pageSize().size(QPageSize::Millimeter);
    return TSize{int(std::lround(size.width() * 10)), int(std::lround(size.height() * 10))};
}

void QtPrinter::SetPaperSize(TSize tenthsOfMillimetre)
{
    // A size without width or height is ignored and the paper stays as it is.
    if (tenthsOfMillimetre.cx <= 0 || tenthsOfMillimetre.cy <= 0)
        return;
    // Qt takes a size close to a standard one for that standard size, so 2100 by 2970 becomes A4
    // and PaperSizeId then gives the number of A4.
    m_impl->Printer.setPageSize(
        QPageSize(QSizeF(tenthsOfMillimetre.cx / 10.0, tenthsOfMillimetre.cy / 10.0), QPageSize::Millimeter));
    if (m_impl->Pdf)
        m_impl->ApplyMargins();
}

PaperSource QtPrinter::GetPaperSource() const { return FromQtSource(m_impl->Printer.paperSource()); }

void QtPrinter::SetPaperSource(PaperSource source) { m_impl->Printer.setPaperSource(ToQtSource(source)); }

std::vector<PrinterChoice> QtPrinter::PaperSizes() const
{
    // A system printer offers the sizes it reports. If it reports none, or cannot be found, the
    // standard sizes stand in, as they do for a PDF file.
    if (!m_impl->Pdf) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(m_impl->Printer.printerName());
        std::vector<PrinterChoice> sizes;
        if (!info.isNull()) {
            for (const QPageSize& size : info.supportedPageSizes())
                sizes.push_back({size.name().toStdString(), size.windowsId()});
        }
        if (!sizes.empty())
            return sizes;
    }
    return StandardPaperSizes();
}

std::optional<int> QtPrinter::PaperSizeId() const
{
    const QPageSize size = m_impl->Printer.pageLayout().pageSize();
    if (!size.isValid())
        return std::nullopt;
    return size.windowsId();
}

// Takes an id from PaperSizes. On false the page size has not changed.
bool QtPrinter::SetPaperSizeId(int id)
{
    const std::vector<PrinterChoice> sizes = PaperSizes();
    std::optional<QPageSize> chosen;
    // The size the printer itself reports for the number is preferred to Qt's standard size, which
    // serves only when the printer has none.
    if (!m_impl->Pdf) {
        const QPrinterInfo info = QPrinterInfo::printerInfo(m_impl->Printer.printerName());
        for (const QPageSize& size : info.supportedPageSizes()) {
            if (size.windowsId() == id)
                chosen = size;
        }
    }
    if (!chosen) {
        const QPageSize size(QPageSize::id(id));
        // Qt answers a number it does not know with an invalid size. A number it knows must still
        // be among those PaperSizes offers, so a size the printer does not list is refused.
        if (!size.isValid() || size.windowsId() != id
            || std::none_of(sizes.begin(), sizes.end(), [id](const PrinterChoice& c) { return c.Id == id; }))
            return false;
        chosen = size;
    }
    m_impl->Printer.setPageSize(*chosen);
    if (m_impl->Pdf)
        m_impl->ApplyMargins();
    return true;
}

std::vector<PrinterChoice> QtPrinter::PaperSources() const
{
    std::vector<PrinterChoice> choices;
    if (m_impl->Pdf)
        return choices;
    const std::vector<CupsSource> sources = CupsMediaSources(m_impl->Printer.printerName());
    // The id is the position in the list, so it holds only as long as CUPS reports the same
    // sources in the same order.
    for (std::size_t i = 0; i < sources.size(); ++i)
        choices.push_back({sources[i].Name, int(i)});
    return choices;
}

std::optional<int> QtPrinter::PaperSourceId() const { return m_impl->SourceId; }

bool QtPrinter::SetPaperSourceId(int id)
{
    if (m_impl->Pdf)
        return false;
    const std::vector<CupsSource> sources = CupsMediaSources(m_impl->Printer.printerName());
    // The sign is checked before the cast, which would turn a negative number into a huge one.
    if (id < 0 || std::size_t(id) >= sources.size())
        return false;
    m_impl->SourceId = id;
    // Nothing goes to the printer yet: BeginDoc puts the keyword into the options of each job that
    // follows.
    m_impl->SourceKeyword = sources[std::size_t(id)].Keyword;
    return true;
}

// The canvas records what is drawn on it and prints nothing; it has the measures of the printer's
// page. Null means that the printer gives no usable resolution or page.
std::unique_ptr<Canvas> QtPrinter::CreateInfoCanvas()
{
    QPrinter& printer = m_impl->Printer;
    const int dpi = printer.resolution();
    const QRect page = printer.pageRect(QPrinter::DevicePixel).toRect();
    const QRect paper = printer.paperRect(QPrinter::DevicePixel).toRect();
    if (dpi <= 0 || page.width() <= 0 || page.height() <= 0)
        return nullptr;
    // The sheet is shifted so that the page's corner is the origin, and 1 is added because QRect's
    // right and bottom are the last pixels inside. Paper 5100 wide with the page starting at 150
    // runs from -150 to 5099 + 1 - 150 = 4950.
    const TRect sheet{paper.left() - page.left(), paper.top() - page.top(), paper.right() + 1 - page.left(),
        paper.bottom() + 1 - page.top()};
    return std::make_unique<PaperRecordingCanvas>(QtFontMetrics::Shared(), TSize{page.width(), page.height()}, dpi,
        sheet);
}

void QtPrinter::BeginDoc()
{
    Impl& impl = *m_impl;
    // A second start would read the temporary name as the final one and lose the first job's file.
    if (impl.Printing)
        throw Exception("A print job is already running");
    QPrinter& printer = impl.Printer;
    printer.setDocName(QString::fromStdString(Title));
    if (!impl.Pdf && !impl.SourceKeyword.empty() && printer.printEngine()) {
        // The chosen tray replaces any the job's options name.
        QStringList options = printer.printEngine()->property(kCupsOptions).toStringList();
        const QString key = QStringLiteral(CUPS_MEDIA_SOURCE);
        const QString value = QString::fromStdString(impl.SourceKeyword);
        // Names stand at even positions and values at odd ones, so a match counts only at an even
        // position with a value after it. In sides, one-sided, media-source, tray-1 the key is at
        // 2 and the value at 3 is replaced; otherwise a new pair is added at the end.
        const qsizetype at = options.indexOf(key);
        if (at >= 0 && at % 2 == 0 && at + 1 < options.size())
            options[at + 1] = value;
        else
            options << key << value;
        printer.printEngine()->setProperty(kCupsOptions, options);
    }
    // Empty when the job goes to a printer instead of a file; no temporary file is made then.
    impl.FinalPath = printer.outputFileName();
    if (!impl.FinalPath.isEmpty()) {
        // The pages go to a temporary file beside the final one, renamed when the job ends well.
        QFileInfo info(impl.FinalPath);
        QTemporaryFile temp(info.absoluteDir().filePath(info.fileName() + ".XXXXXX"));
        // The object ends with this block but the file has to stay for the whole job; Finish
        // removes it.
        temp.setAutoRemove(false);
        if (!temp.open())
            throw Exception("The file " + impl.FinalPath.toStdString() + " cannot be written");
        // The name is known only once the file is open, when Qt has replaced the X's by characters
        // that make it unique.
        impl.TempPath = temp.fileName();
        temp.close();
        printer.setOutputFileName(impl.TempPath);
    }
    if (printer.outputFormat() == QPrinter::PdfFormat && !impl.TempPath.isEmpty()) {
        // The record has to be in place before the painter begins, so that it holds the glyphs
        // from the first one drawn.
        impl.Glyphs = std::make_unique<PdfGlyphRecord>();
        impl.RecordingGlyphs = std::make_unique<ScopedPdfGlyphRecord>(printer, *impl.Glyphs);
    }
    impl.Painter = std::make_unique<QPainter>();
    if (!impl.Painter->begin(&printer)) {
        // The temporary file and the glyph record exist by now, and Abort would do nothing because
        // Printing is not set yet.
        impl.Finish();
        throw Exception("The printer cannot start the job");
    }
    impl.Canvas = std::make_unique<QtCanvas>(*impl.Painter);
    // Set last, so that NewPage, EndDoc and Abort act only on a job that has fully started.
    impl.Printing = true;
}

void QtPrinter::NewPage()
{
    if (!m_impl->Printing)
        throw Exception("No print job is running");
    // A failure here does not end the job: it stays open until EndDoc, Abort or the destructor.
    if (!m_impl->Printer.newPage())
        throw Exception("The printer cannot start a new page");
}

void QtPrinter::EndDoc()
{
    Impl& impl = *m_impl;
    if (!impl.Printing)
        throw Exception("No print job is running");
    impl.Canvas.reset();
    // Ending the painter writes the rest of the file, so the temporary file may be read only after
    // this.
    const bool ended = impl.Painter->end();
    if (!ended || impl.Printer.printerState() == QPrinter::Error) {
        // The final file has not been touched yet, so an earlier one under that name keeps its
        // contents.
        impl.Finish();
        throw Exception("The printer could not finish the job");
    }
    if (!impl.TempPath.isEmpty()) {
        // The finished pages replace the file as every saved file does: the file keeps the
        // permissions of the one it replaces, or gets those the user's file mask leaves a new
        // file, rather than the private ones of the temporary file.
        try {
            std::string bytes;
            if (!ReadRegularFile(impl.TempPath.toStdString(), std::numeric_limits<std::int64_t>::max(), bytes))
                throw Exception("The file " + impl.FinalPath.toStdString() + " cannot be written");
            // The text of the pages reads as the document's characters, not as the writer's
            // guesses from the glyphs.
            impl.RecordingGlyphs.reset();
            // There is a record only for PDF output; the bytes of another format are written as
            // they are.
            if (impl.Glyphs)
                bytes = WithGlyphTexts(bytes, *impl.Glyphs);
            WriteFileReplacing(impl.FinalPath.toStdString(), bytes);
        } catch (...) {
            // Whether reading, rewriting or saving failed, the temporary file goes and the printer
            // is ready for another job before the caller sees the exception.
            impl.Finish();
            throw;
        }
    }
    // Needed after success as well: the pages were copied to the final file, so the temporary one
    // is still there.
    impl.Finish();
}

void QtPrinter::Abort()
{
    if (!m_impl->Printing)
        return;
    // The printer is told before Finish ends the painter, so that it drops the job instead of
    // completing it. The final file is not written.
    m_impl->Printer.abort();
    m_impl->Finish();
}

bool QtPrinter::Printing() const { return m_impl->Printing; }

Canvas& QtPrinter::GetCanvas()
{
    // The reference returned below is valid only until the job ends, as EndDoc and Abort destroy
    // the canvas.
    if (!m_impl->Printing || !m_impl->Canvas)
        throw Exception("No print job is running");
    return *m_impl->Canvas;
}

// --- the test printer ------------------------------------------------------------------------------------

TestPrinter::TestPrinter(FontMetrics* metrics)
    : m_metrics(metrics)
{
}

TestPrinter::~TestPrinter() = default;

FontMetrics& TestPrinter::Metrics() const { return m_metrics ? *m_metrics : QtFontMetrics::Shared(); }

TSize TestPrinter::SheetSize() const
{
    // Paper holds the upright sheet; only here are its sides exchanged for landscape.
    return m_orientation == PrinterOrientation::Landscape ? TSize{Paper.cy, Paper.cx} : Paper;
}

TSize TestPrinter::PaperSize() const
{
    const int dpi = std::max(1, PixelsPerInch);
    // An inch is 254 tenths of a millimetre: 5100 pixels at 600 dpi give 5100 * 254 / 600 = 2159.
    // SetPaperSize does the reverse and gets 5100 again.
    return TSize{int(std::lround(Paper.cx * 254.0 / dpi)), int(std::lround(Paper.cy * 254.0 / dpi))};
}

void TestPrinter::SetPaperSize(TSize tenthsOfMillimetre)
{
    if (tenthsOfMillimetre.cx <= 0 || tenthsOfMillimetre.cy <= 0)
        return;
    Paper = TSize{int(std::lround(tenthsOfMillimetre.cx * PixelsPerInch / 254.0)),
        int(std::lround(tenthsOfMillimetre.cy * PixelsPerInch / 254.0))};
}

std::unique_ptr<Canvas> TestPrinter::CreateInfoCanvas()
{
    // Counted before the check, so calls while the printer is unreachable count too, as does the
    // one BeginDoc makes for a recorded job.
    ++InfoCanvases;
    if (!Reachable)
        return nullptr;
    const TSize sheet = SheetSize();
    const TSize page{sheet.cx - Unprintable.Left - Unprintable.Right, sheet.cy - Unprintable.Top - Unprintable.Bottom};
    if (page.cx <= 0 || page.cy <= 0)
        return nullptr;
    // With a sheet of 5100 by 6600 and margins of 150 on each side, the page is 4800 by 6300 and
    // the paper runs from -150, -150 to 4950, 6450.
    return std::make_unique<PaperRecordingCanvas>(Metrics(), page, PixelsPerInch,
        TRect{-Unprintable.Left, -Unprintable.Top, sheet.cx - Unprintable.Left, sheet.cy - Unprintable.Top});
}

bool TestPrinter::SetPaperSizeId(int id)
{
    if (std::none_of(Sizes.begin(), Sizes.end(), [id](const PrinterChoice& c) { return c.Id == id; }))
        return false;
    SizeId = id;
    const QPageSize size(QPageSize::id(id));
    // An offered id that Qt knows as a Windows number changes the paper as well; with any other id
    // the paper keeps its measures.
    if (size.isValid() && size.windowsId() == id) {
        const QSizeF mm = size.size(QPageSize::Millimeter);
        SetPaperSize(TSize{int(std::lround(mm.width() * 10)), int(std::lround(mm.height() * 10))});
    }
    return true;
}

bool TestPrinter::SetPaperSourceId(int id)
{
    if (std::none_of(Sources.begin(), Sources.end(), [id](const PrinterChoice& c) { return c.Id == id; }))
        return false;
    SourceId = id;
    return true;
}

void TestPrinter::Fail(const char* operation)
{
    // Only calls of the chosen operation are counted, as the counter is not reached for others.
    // With FailAtCall at 2 the first call passes, and the second and those after it throw.
    if (FailOn == operation && ++m_failCounter >= FailAtCall)
        throw Exception(std::string("The test printer failed in ") + operation);
}

void TestPrinter::BeginDoc()
{
    if (Printing())
        throw Exception("A print job is already running");
    // The calls are counted anew for each job.
    m_failCounter = 0;
    Fail("BeginDoc");
    // The entry is built apart and added to Jobs only when the start has succeeded, so a failed
    // start leaves none behind.
    Job job;
    job.Title = Title;
    job.Copies = m_copies;
    if (!PdfPath.empty()) {
        m_pdf = QtPrinter::ForPdfFile(PdfPath, PixelsPerInch);
        // The size is already turned for landscape, so the PDF printer is given no orientation.
        // Dividing by the resolution gives inches, and the same resolution makes its pixels agree
        // with this printer's.
        const TSize sheet = SheetSize();
        m_pdf->Device().setPageSize(QPageSize(
            QSizeF(double(sheet.cx) / PixelsPerInch, double(sheet.cy) / PixelsPerInch), QPageSize::Inch));
        m_pdf->SetUnprintableMargins(Unprintable);
        m_pdf->Title = Title;
        try {
            m_pdf->BeginDoc();
        } catch (...) {
            // Printing() goes by this pointer, so leaving it set would make a failed start look
            // like a running job.
            m_pdf.reset();
            throw;
        }
    } else {
        auto canvas = CreateInfoCanvas();
        if (!canvas)
            throw Exception("The test printer cannot be reached");
        // The cast relies on CreateInfoCanvas making a PaperRecordingCanvas, which is a
        // RecordingCanvas; a change there to another type would break it.
        m_recording.reset(static_cast<RecordingCanvas*>(canvas.release()));
    }
    Jobs.push_back(std::move(job));
    // A job has its first page from the start, so KeepPage finds a last page to fill.
    Jobs.back().Pages.emplace_back();
}

void TestPrinter::KeepPage()
{
    // Moves what was drawn into the job's last page and empties the log, so that the next page
    // starts blank. For a PDF job there is no recording, and its pages stay empty entries that
    // only count.
    if (m_recording && !Jobs.empty()) {
        Jobs.back().Pages.back() = m_recording->Log();
        m_recording->Clear();
    }
}

void TestPrinter::NewPage()
{
    if (!Printing())
        throw Exception("No print job is running");
    // Comes before the page is kept, so a call made to fail changes neither the log nor the pages.
    Fail("NewPage");
    KeepPage();
    if (m_pdf)
        m_pdf->NewPage();
    Jobs.back().Pages.emplace_back();
}

void TestPrinter::EndDoc()
{
    if (!Printing())
        throw Exception("No print job is running");
    // When this throws, the job is still running and has to be aborted or ended again, while a
    // failure of the PDF printer below ends the job without marking it as ended.
    Fail("EndDoc");
    KeepPage();
    if (m_pdf) {
        try {
            m_pdf->EndDoc();
        } catch (...) {
            m_pdf.reset();
            throw;
        }
        m_pdf.reset();
    }
    m_recording.reset();
    Jobs.back().Ended = true;
}

void TestPrinter::Abort()
{
    if (!Printing())
        return;
    // What was drawn before the abort stays in the job's last page.
    KeepPage();
    if (m_pdf)
        m_pdf->Abort();
    m_pdf.reset();
    m_recording.reset();
    Jobs.back().Aborted = true;
}

// There is no flag of its own: a job runs exactly while one of the two pointers is set, so each
// way of ending a job has to reset both.
bool TestPrinter::Printing() const { return m_pdf || m_recording; }

Canvas& TestPrinter::GetCanvas()
{
    if (m_pdf)
        return m_pdf->GetCanvas();
    if (m_recording)
        return *m_recording;
    throw Exception("No print job is running");
}

// Counts each page begun, in all jobs, including those that were aborted or are still running.
int TestPrinter::PagesSent() const
{
    int pages = 0;
    for (const Job& job : Jobs)
        pages += int(job.Pages.size());
    return pages;
}

// --- the printers in use -----------------------------------------------------------------------------------

PrinterSystem& Printers()
{
    // Made at the first call and kept to the program's end. Making it asks nothing of the system;
    // that waits for its methods.
    static SystemPrinters system;
    return g_printers ? *g_printers : system;
}

// Remembers the printers in place before, so scopes may be nested, provided that they end in the
// reverse order. The object given must outlive the scope, as only its address is kept.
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
