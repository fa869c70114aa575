// Printing to PDF files through the test printer at 600 pixels per inch with the real fonts,
// read back by poppler-utils: the page count (pdfinfo), each page's text (pdftotext) and pixels
// of the pages (pdftoppm).
#include "RVPrintTestSupport.h"
#include "support/PdfWords.h"

#include "platform/Canvas.h"
#include "richtext/io/RVRTFProps.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The output of a poppler tool, or nothing when it cannot be run.
std::optional<std::string> Run(const QString& tool, const QStringList& arguments)
{
    if (QStandardPaths::findExecutable(tool).isEmpty())
        return std::nullopt;
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput().toStdString();
}

bool PopplerPresent() { return !QStandardPaths::findExecutable("pdftotext").isEmpty(); }

struct PdfFixture : PrintFixture {
    QTemporaryDir Dir;
    std::string Path;

    PdfFixture()
        : PrintFixture(4961, 7016)
    {
        Printer.SetMetrics(nullptr);
        Path = Dir.filePath("out.pdf").toStdString();
        Printer.PdfPath = Path;
        Print->SetLeftMarginMM(20);
        Print->SetRightMarginMM(20);
        Print->SetTopMarginMM(20);
        Print->SetBottomMarginMM(20);
    }

    int PageCount()
    {
        const auto info = Run("pdfinfo", {QString::fromStdString(Path)});
        if (!info)
            return -1;
        const size_t at = info->find("Pages:");
        return at == std::string::npos ? -1 : std::stoi(info->substr(at + 6));
    }
    std::string PageText(int page)
    {
        return Run("pdftotext", {"-f", QString::number(page), "-l", QString::number(page), "-layout",
                                    QString::fromStdString(Path), "-"})
            .value_or("");
    }
    // The page at 60 pixels per inch (a tenth of the printer's resolution).
    QImage PageImage(int page)
    {
        const QString prefix = Dir.filePath("page");
        if (!Run("pdftoppm", {"-r", "60", "-f", QString::number(page), "-l", QString::number(page), "-png",
                 "-singlefile", QString::fromStdString(Path), prefix}))
            return {};
        return QImage(prefix + ".png");
    }
};

} // namespace

TEST(PrintPdf, PagesWithNumbersHeaderFooterAndNotes)
{
    if (!PopplerPresent())
        GTEST_SKIP() << "poppler-utils are not installed";
    PdfFixture f;
    TZozaRiza header, footer;
    header.SetStyle(f.Style.get());
    footer.SetStyle(f.Style.get());
    header.AddText("Running head", 0, 0);
    footer.AddText("Running foot", 0, 0);
    f.Print->SetHeader(&header.RVData());
    f.Print->SetFooter(&footer.RVData());
    f.Print->OnPagePrepaint = [](TRVPrint&, int pageNo, qv::Canvas& canvas, bool, const qv::TRect& page,
                                  const qv::TRect&) {
        canvas.Font().Name = "Arial";
        canvas.Font().Height = -80;
        canvas.Brush().Style = qv::bsClear;
        canvas.TextOut(page.Right / 2, page.Bottom - 200, "Page " + std::to_string(pageNo));
    };
    f.Doc().AddText("Alpha paragraph with a note", 0, 0);
    f.AddNote<TRVFootnoteItemInfo>(1, "Footnote alpha ");
    for (int i = 0; i < 60; ++i)
        f.Doc().AddText("Filler line " + std::to_string(i), 0, 0);
    f.Doc().AddText("Beta paragraph with a note", 0, 0);
    f.AddNote<TRVFootnoteItemInfo>(1, "Footnote beta ");
    f.Doc().AddText("The end of the text", 0, 0);
    f.AddNote<TRVEndnoteItemInfo>(1, "Endnote gamma ");
    const int pages = f.Print->FormatPages();
    ASSERT_GE(pages, 2);
    f.Print->Print("pdf test", 1, false);
    ASSERT_TRUE(QFile::exists(QString::fromStdString(f.Path)));
    EXPECT_EQ(f.PageCount(), pages);
    const std::string first = f.PageText(1);
    const std::string last = f.PageText(pages);
    EXPECT_NE(first.find("Page 1"), std::string::npos) << first;
    EXPECT_NE(last.find("Page " + std::to_string(pages)), std::string::npos) << last;
    for (int page = 1; page <= pages; ++page) {
        const std::string text = f.PageText(page);
        EXPECT_NE(text.find("Running head"), std::string::npos) << page;
        EXPECT_NE(text.find("Running foot"), std::string::npos) << page;
    }
    // Each footnote on its reference's page, the endnote after the end of the text.
    EXPECT_NE(first.find("Alpha paragraph"), std::string::npos);
    EXPECT_NE(first.find("Footnote alpha"), std::string::npos);
    EXPECT_EQ(first.find("Footnote beta"), std::string::npos);
    EXPECT_NE(last.find("Beta paragraph"), std::string::npos);
    EXPECT_NE(last.find("Footnote beta"), std::string::npos);
    EXPECT_GT(last.find("Endnote gamma"), last.find("The end of the text"));
}

TEST(PrintPdf, ColourModesOfThePageBackground)
{
    if (!PopplerPresent())
        GTEST_SKIP() << "poppler-utils are not installed";
    struct Case {
        TRVColorMode Mode;
        qv::TColor Colour;
        QRgb Expected;
    };
    // A red page and a button-coloured one (the printer's colour of clBtnFace is silver).
    const Case cases[] = {{rvcmColor, qv::clRed, qRgb(255, 0, 0)}, {rvcmPrinterColor, qv::clRed, qRgb(255, 0, 0)},
        {rvcmPrinterColor, qv::clBtnFace, qRgb(192, 192, 192)}, {rvcmGrayScale, qv::clRed, 0},
        {rvcmBlackAndWhite, qv::clRed, qRgb(255, 255, 255)},
        {rvcmBlackOnWhite, qv::clRed, qRgb(255, 255, 255)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Mode));
        PdfFixture f;
        f.Source->SetColor(c.Colour);
        f.Print->AssignSource(f.Source.get());
        f.Print->SetColorMode(c.Mode);
        f.AddLines(1);
        f.Print->FormatPages();
        f.Print->Print("colours", 1, false);
        const QImage image = f.PageImage(1);
        ASSERT_FALSE(image.isNull());
        // Inside the text area (20 mm in), away from the text.
        const QRgb pixel = image.pixel(image.width() / 2, image.height() / 2);
        if (c.Mode == rvcmGrayScale) {
            EXPECT_NEAR(qRed(pixel), qGreen(pixel), 4);
            EXPECT_NEAR(qRed(pixel), qBlue(pixel), 4);
            EXPECT_GT(qRed(pixel), 40);
            EXPECT_LT(qRed(pixel), 215);
            continue;
        }
        EXPECT_NEAR(qRed(pixel), qRed(c.Expected), 8);
        EXPECT_NEAR(qGreen(pixel), qGreen(c.Expected), 8);
        EXPECT_NEAR(qBlue(pixel), qBlue(c.Expected), 8);
        // The margins stay white.
        EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
    }
}

TEST(PrintPdf, ParagraphBackgroundSplitsOverTwoPages)
{
    if (!PopplerPresent())
        GTEST_SKIP() << "poppler-utils are not installed";
    PdfFixture f;
    f.Style->ParaStyles()[1].Options = 0;
    f.Style->ParaStyles()[1].Background.Color = qv::clBlue;
    f.AddLines(45);
    // One paragraph of thirty lines (line breaks inside it), from about ten lines above the page end.
    for (int i = 0; i < 30; ++i) {
        f.Doc().AddText("Blue line " + std::to_string(i), 0, i == 0 ? 1 : -1);
        if (i > 0)
            f.Doc().GetItem(f.Doc().GetItemCount() - 1)->ItemOptions = rvioBR;
    }
    ASSERT_EQ(f.Print->FormatPages(), 2);
    f.Print->Print("split background", 1, false);
    const QImage first = f.PageImage(1);
    const QImage second = f.PageImage(2);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(second.isNull());
    // Whether the right end of the text area is blue anywhere between two heights (fractions of
    // the page).
    auto blueBetween = [](const QImage& image, double from, double to) {
        for (int y = int(image.height() * from); y < int(image.height() * to); ++y) {
            const QRgb pixel = image.pixel(image.width() - 80, y);
            if (qBlue(pixel) > 200 && qRed(pixel) < 60)
                return true;
        }
        return false;
    };
    // The paragraph ends page 1 and begins page 2: blue at the bottom of one, the top of the other.
    EXPECT_TRUE(blueBetween(first, 0.75, 0.95));
    EXPECT_FALSE(blueBetween(first, 0.05, 0.6));
    EXPECT_TRUE(blueBetween(second, 0.05, 0.2));
    EXPECT_FALSE(blueBetween(second, 0.5, 0.95));
}

TEST(PrintPdf, FailedJobLeavesNoFileAndKeepsAnOlderOne)
{
    PdfFixture f;
    f.AddLines(200);
    f.Print->FormatPages();
    f.Printer.FailOn = "NewPage";
    f.Printer.FailAtCall = 2;
    EXPECT_THROW(f.Print->Print("fails", 1, false), qv::Exception);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(f.Path)));
    EXPECT_EQ(QDir(f.Dir.path()).entryList(QDir::Files).size(), 0) << "no temporary file is left";
    // An older file of that name stays as it was.
    {
        QFile old(QString::fromStdString(f.Path));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    EXPECT_THROW(f.Print->Print("fails again", 1, false), qv::Exception);
    QFile kept(QString::fromStdString(f.Path));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("old"));
    EXPECT_EQ(QDir(f.Dir.path()).entryList(QDir::Files).size(), 1);
}

TEST(PrintPdf, RtfFixturePrintsItsTextAndItsMetafile)
{
    if (!PopplerPresent())
        GTEST_SKIP() << "poppler-utils are not installed";
    // A drawing that LibreOffice wrote as a Windows metafile between two paragraphs.
    const std::string fixtures = std::string(QV_TEST_DATA) + "/richtext/rtf/";
    PdfFixture f;
    TRVRTFReaderProperties props;
    props.TextStyleMode = rvrsAddIfNeeded;
    props.ParaStyleMode = rvrsAddIfNeeded;
    props.UnicodeMode = rvruOnlyUnicode;
    ASSERT_EQ(props.ReadRTFFile(fixtures + "lo-metafile.rtf", &f.Doc()), 0);
    int metafiles = 0;
    for (int i = 0; i < f.Doc().GetItemCount(); ++i)
        if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(f.Doc().GetItem(i)))
            metafiles += std::string(picture->Image->ClassName()) == "TMetafile";
    EXPECT_EQ(metafiles, 1);
    ASSERT_EQ(f.Print->FormatPages(), 1);
    f.Print->Print("lo-metafile", 1, false);

    // The words of the page, in the order they are drawn, are pandoc's reading of the file (whose
    // "-" is the bullet it gives LibreOffice's outline-numbered heading).
    auto words = [](const std::string& text) {
        std::vector<std::string> result;
        std::istringstream in(text);
        for (std::string word; in >> word;)
            if (word != "-")
                result.push_back(word);
        return result;
    };
    QFile oracle(QString::fromStdString(fixtures + "oracle/lo-metafile.pandoc.txt"));
    ASSERT_TRUE(oracle.open(QIODevice::ReadOnly));
    const std::string printed = ::Run("pdftotext", {"-raw", QString::fromStdString(f.Path), "-"}).value_or("");
    EXPECT_EQ(words(printed), words(oracle.readAll().toStdString()));

    // The drawing shows: its red half beside its blue half.
    const QImage page = f.PageImage(1);
    ASSERT_FALSE(page.isNull());
    int red = 0, blue = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QRgb pixel = page.pixel(x, y);
            red += qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
            blue += qBlue(pixel) > 200 && qRed(pixel) < 60 && qGreen(pixel) < 60;
        }
    // 3.78 by 1.78 cm at 60 pixels per inch: about 89 by 42 pixels, half of it each colour.
    EXPECT_GT(red, 1000);
    EXPECT_GT(blue, 700);
}

TEST(PrintPdf, ListsPrintEachLineAtItsOwnHeight)
{
    if (!PopplerPresent())
        GTEST_SKIP() << "poppler-utils are not installed";
    // A list marker's font once brought the screen's resolution to every text drawn after it:
    // the lines came out a sixth of their height, on top of each other. The lines printed are
    // LibreOffice's reading of the files (its text export of lo-lists.rtf, one line a paragraph).
    const std::string data = std::string(QV_TEST_DATA) + "/richtext/";
    QFile oracle(QString::fromStdString(data + "rtf/oracle/lo-lists.lo.txt"));
    ASSERT_TRUE(oracle.open(QIODevice::ReadOnly));
    std::vector<std::string> loLists;
    for (const QString& line : QString::fromUtf8(oracle.readAll()).remove(QChar(0xFEFF)).split('\n', Qt::SkipEmptyParts))
        loLists.push_back(line.trimmed().toStdString());
    struct Case {
        const char* File;
        std::vector<std::string> Lines;
    };
    for (const Case& c : {Case{"print/numbered-paragraph.rtf", {"Alpha beta gamma delta epsilon zeta eta theta.", "1. First item of the list"}},
             Case{"rtf/lo-lists.rtf", loLists}}) {
        SCOPED_TRACE(c.File);
        PdfFixture f;
        TRVRTFReaderProperties props;
        props.TextStyleMode = rvrsAddIfNeeded;
        props.ParaStyleMode = rvrsAddIfNeeded;
        props.UnicodeMode = rvruOnlyUnicode;
        ASSERT_EQ(props.ReadRTFFile(data + c.File, &f.Doc()), 0);
        ASSERT_EQ(f.Print->FormatPages(), 1);
        f.Print->Print("lists", 1, false);
        const std::vector<PdfLine> lines = PdfLines(ReadPdfWords(QString::fromStdString(f.Path)));
        std::vector<std::string> texts;
        for (const PdfLine& line : lines)
            texts.push_back(line.Text);
        EXPECT_EQ(texts, c.Lines);
        // 12-point lines inside the 20 mm margins of an A4 page.
        for (const std::string& fault : PdfLineFaults(lines, 12, 56.6, 538.6))
            ADD_FAILURE() << fault;
    }
}
