// Printing the publication as a user does: lists typed with the tool bar's numbering, bullets and
// indent buttons or pasted after one another, pictures, a graph and its data table, printed to
// the PDF test printer and read back from the PDF; the print preview and the page setup opened
// from it.
#include "UserWindow.h"

#include "app/unitFrameGraph.h"
#include "app/unitGraphSize.h"
#include "app/zorGraph.h"
#include "richtext/layout/RVPP.h"
#include "richtext/ui/BaseRVFrm.h"
#include "richtext/ui/InsTableRVFrm.h"
#include "richtext/ui/PageSetupRVFrm.h"
#include "richtext/ui/PreviewRVFrm.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVSpinEdit.h"
#include "richtext/ui/ZozaRizaActions_Insert.h"
#include "richtext/ui/ZozaRizaActions_Lists.h"
#include "richtext/ui/ZozaRizaActions_Print.h"
#include "richtext/ui/ZozaRizaActions_Styles.h"
#include "richtext/ui/ZozaRizaActions_Tables.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>

#include <regex>

namespace {

// The A4 page in points and its 20 mm margins.
constexpr double kPageWidth = 595.0;
constexpr double kMargin = 56.7;

std::vector<std::string> Texts(const std::vector<PdfLine>& lines)
{
    std::vector<std::string> texts;
    for (const PdfLine& line : lines)
        texts.push_back(line.Text);
    return texts;
}

// The box of the dark pixels of `area` (text, not the grey dots of the margins).
QRect InkBox(const QImage& image, const QRect& area)
{
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 96)
                box |= QRect(x, y, 1, 1);
    return box;
}

// The number of each keyword `name` of an RTF text, in order.
std::vector<int> RtfNumbers(const std::string& rtf, const std::string& name)
{
    std::vector<int> values;
    const std::regex pattern("\\\\" + name + "(-?[0-9]+)");
    for (auto it = std::sregex_iterator(rtf.begin(), rtf.end(), pattern); it != std::sregex_iterator(); ++it)
        values.push_back(std::stoi((*it)[1]));
    return values;
}

// Inserts a table of four columns and automatic size with the insert-table dialog; its first
// cell's editor has the keyboard.
void InsertTableOfFourColumns(UserWindow& user)
{
    user.WhenModal([](QWidget& dialog) {
        auto& insert = dynamic_cast<TfrmInsTable&>(dialog);
        UserWindow::Click(insert.seColumns);
        UserWindow::Press(Qt::Key_A, Qt::ControlModifier);
        UserWindow::Type("4");
        UserWindow::Click(insert.btnOk);
    });
    user.ClickToolButtonOf(user.window.framePublic->rvActionInsertTable1);
}

// The sheet of paper the preview shows: the box of its white pixels.
QRect PaperBox(const QImage& preview)
{
    QRect box;
    for (int y = 0; y < preview.height(); ++y)
        for (int x = 0; x < preview.width(); ++x)
            if ((preview.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF)
                box |= QRect(x, y, 1, 1);
    return box;
}

}

TEST_F(UserWindow, ATypedListPrintsEachLineAtItsOwnHeight)
{
    OpenPublication();
    TframePublic& frame = *window.framePublic;
    Type(QString::fromUtf8("Úvod modelu populace."));
    Press(Qt::Key_Return);
    ClickToolButtonOf(frame.rvActionParaNumbering1);
    Type(QString::fromUtf8("Alfa první bod"));
    Press(Qt::Key_Return);
    ClickToolButtonOf(frame.rvActionIndentInc1);
    Type(QString::fromUtf8("Beta vnořený bod"));
    Press(Qt::Key_Return);
    ClickToolButtonOf(frame.rvActionIndentDec1);
    Type(QString::fromUtf8("Gama druhý bod"));
    Press(Qt::Key_Return);
    ClickToolButtonOf(frame.rvActionParaBullets1);
    Type(QString::fromUtf8("Delta odrážka"));
    Press(Qt::Key_Return);
    Type(QString::fromUtf8("Epsilon odrážka"));
    Press(Qt::Key_Return);
    // The bullets button on the empty item ends the list.
    ClickToolButtonOf(frame.rvActionParaBullets1);
    Type(QString::fromUtf8("Závěr textu."));

    ClickToolButtonOf(frame.rvActionQuickPrint1);
    const std::vector<PdfLine> lines = PrintedLines();
    EXPECT_EQ(Texts(lines),
        (std::vector<std::string> {"- 1 -", "Úvod modelu populace.", "1. Alfa první bod", "1. Beta vnořený bod",
            "2. Gama druhý bod", "• Delta odrážka", "• Epsilon odrážka", "Závěr textu."}));
    for (const std::string& fault : PdfLineFaults(lines, 8, kMargin, kPageWidth - kMargin))
        ADD_FAILURE() << fault;
}

TEST_F(UserWindow, APublicationWithPicturesAGraphATableAndListsPrintsAsItsPreviewCounts)
{
    TformGraphSize pictureSize;
    TzorGraph* graph = window.GraphFrame->Panels().front()->Graph();
    graph->AddSerie("p");
    for (int i = 0; i < 30; ++i)
        graph->AddPoint(0, i, i * i % 17);
    // A photograph of 640 x 480 pixels.
    QImage photo(640, 480, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 255 / 640, y * 255 / 480, ((x ^ y) * 7) & 255));
    const QString photoPath = PathOf("photo.jpg");
    ASSERT_TRUE(photo.save(photoPath, "JPEG", 85));

    OpenPublication();
    TframePublic& frame = *window.framePublic;
    Type(QString::fromUtf8("Model populace"));
    Press(Qt::Key_Return);
    ClickToolButtonOf(frame.rvActionParaNumbering1);
    Type(QString::fromUtf8("Počáteční stav"));
    Press(Qt::Key_Return);
    ClickToolButtonOf(frame.rvActionIndentInc1);
    Type(QString::fromUtf8("Vnořený krok"));
    Press(Qt::Key_Return);
    ClickToolButtonOf(frame.rvActionParaNumbering1);
    ClickToolButtonOf(frame.rvActionParaBullets1);
    Type(QString::fromUtf8("Odrážka pod číslem"));
    Press(Qt::Key_Return);
    ClickToolButtonOf(frame.rvActionParaBullets1);
    dialogs.ChooseNextFile(photoPath.toStdString());
    ClickToolButtonOf(frame.rvActionInsertPicture1);
    Press(Qt::Key_Return);
    // The picture size window takes the proposed size with Enter.
    WhenModal([](QWidget& sizeWindow) { Click(sizeWindow.findChild<QPushButton*>("btnOK")); });
    Click(frame.btnInsertGraph);
    Press(Qt::Key_Return);
    Click(frame.btnInsertTable);
    Type(QString::fromUtf8("Závěr."));

    QString previewCount;
    WhenModal([&previewCount](QWidget& modal) {
        auto& preview = dynamic_cast<TfrmRVPreview&>(modal);
        previewCount = preview.Label2->text();
        Click(preview.Button1);
    });
    ClickToolButtonOf(frame.rvActionPrintPreview1);
    ClickToolButtonOf(frame.rvActionQuickPrint1);

    const std::vector<PdfLine> lines = PrintedLines();
    ASSERT_FALSE(lines.empty());
    const int pages = lines.back().Page;
    EXPECT_GE(pages, 2);
    EXPECT_EQ(previewCount, TfrmRVBase::RVText(559).replace("%d", QString::number(pages)));
    // The typed lines in their order, among the header's page numbers and the table's rows.
    const std::vector<std::string> typed {"Model populace", "1. Počáteční stav", "1. Vnořený krok",
        "• Odrážka pod číslem", "[p] [p]", "Závěr."};
    size_t found = 0;
    for (const PdfLine& line : lines)
        if (found < typed.size() && line.Text == typed[found])
            ++found;
    EXPECT_EQ(found, typed.size()) << "missing or out of order: " << typed[std::min(found, typed.size() - 1)];
    for (const std::string& fault : PdfLineFaults(lines, 8, kMargin, kPageWidth - kMargin))
        ADD_FAILURE() << fault;
    // The pictures are embedded once each, compressed: the file stays within a few times their
    // own size (the photograph's file and the graph's 400 x 300 pixels of 24 bits).
    const qint64 pictures = QFileInfo(photoPath).size() + 400 * 300 * 3;
    EXPECT_LT(QFileInfo(QString::fromStdString(printer.PdfPath)).size(), 3 * pictures);
}

TEST_F(UserWindow, PageSetupFromThePreviewShowsAtOnceWithHeaderAndFooterAsPrinted)
{
    OpenPublication();
    TframePublic& frame = *window.framePublic;
    Type(QString::fromUtf8("Text první strany."));
    QString pageBox;
    QImage shown;
    WhenModal([&](QWidget& modal) {
        auto& preview = dynamic_cast<TfrmRVPreview&>(modal);
        pageBox = preview.txtPageNo->text();
        // A larger window shows the whole page larger.
        preview.resize(1100, 900);
        WhenModal([](QWidget& dialog) {
            auto& setup = dynamic_cast<TfrmRVPageSetup&>(dialog);
            Click(setup.rgOrientation->Buttons().at(1));
            QTabBar* tabs = setup.pc->tabBar();
            Click(tabs, tabs->tabRect(1).center());
            Click(setup.txtFText);
            Type(QString::fromUtf8("Zápatí &p"));
            Click(setup.btnOk);
        });
        Click(preview.sbPageSetup);
        shown = preview.rvpp->grab().toImage();
        Click(preview.Button1);
    });
    ClickToolButtonOf(frame.rvActionPrintPreview1);
    EXPECT_EQ(pageBox, "1");
    const QRect paper = PaperBox(shown);
    ASSERT_TRUE(paper.isValid());
    EXPECT_GT(paper.width(), paper.height()) << "the preview shows the landscape page at once";

    ClickToolButtonOf(frame.rvActionQuickPrint1);
    const std::vector<PdfLine> lines = PrintedLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines.back().Text, "Zápatí 1");
    // The printed page at the size of the sheet in the preview: header and footer stand where
    // the preview shows them, as large.
    const QImage printed = PrintedPage(paper.size());
    ASSERT_EQ(printed.size(), paper.size());
    const int margin = paper.height() * 20 / 210;
    struct Band {
        const char* Name;
        int Top;
    };
    for (const Band& band : {Band {"header", 0}, Band {"footer", paper.height() - margin}}) {
        SCOPED_TRACE(band.Name);
        const QRect inPrint = InkBox(printed, QRect(0, band.Top, paper.width(), margin));
        const QRect inPreview
            = InkBox(shown, QRect(paper.left(), paper.top() + band.Top, paper.width(), margin)).translated(-paper.topLeft());
        ASSERT_TRUE(inPrint.isValid());
        ASSERT_TRUE(inPreview.isValid());
        EXPECT_NEAR(inPreview.top(), inPrint.top(), 2);
        EXPECT_NEAR(inPreview.bottom(), inPrint.bottom(), 2);
        EXPECT_NEAR(inPreview.left(), inPrint.left(), 3);
        EXPECT_NEAR(inPreview.right(), inPrint.right(), 3);
    }
}

TEST_F(UserWindow, PrintingFromThePreviewDrawsTheHeaderAndFooterOncePerPage)
{
    OpenPublication();
    TframePublic& frame = *window.framePublic;
    // Enough lines for a second page.
    for (int i = 1; i <= 70; ++i) {
        Type(QString::fromUtf8("Řádek %1").arg(i));
        Press(Qt::Key_Return);
    }
    dialogs.ChooseNextPrint(qv::PrintDialogOptions {});
    WhenModal([this](QWidget& modal) {
        auto& preview = dynamic_cast<TfrmRVPreview&>(modal);
        SetHeaderFromPreview(preview, QString::fromUtf8("Záhlaví &p"), QString::fromUtf8("Zápatí &P"));
        Click(preview.sbPrint);
    });
    ClickToolButtonOf(frame.rvActionPrintPreview1);
    EXPECT_TRUE(dialogs.AllAnswersUsed()) << "the preview's print button printed nothing";

    const std::vector<PdfLine> lines = PrintedLines();
    ASSERT_FALSE(lines.empty());
    ASSERT_EQ(lines.back().Page, 2);
    // Each page's text in the order it was drawn (-raw keeps text drawn twice at one place, which
    // the reading order merges into one).
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const QString number = QString::number(page);
        std::vector<std::string> drawn;
        for (const QString& line : QString::fromStdString(PrintedText({"-raw", "-f", number, "-l", number})).split('\n'))
            if (line.startsWith('Z'))
                drawn.push_back(line.toStdString());
        EXPECT_EQ(drawn, (std::vector<std::string> {"Záhlaví " + number.toStdString(), "Zápatí 2"}));
    }
}

TEST_F(UserWindow, ATableInsertedWithAutomaticSizeFitsThePrintedPageTheRtfAndThePreview)
{
    OpenPublication();
    TframePublic& frame = *window.framePublic;
    Type(QString::fromUtf8("Tabulka"));
    // The page set up from the preview (A4, 20 mm margins): the document carries it.
    WhenModal([this](QWidget& modal) {
        auto& preview = dynamic_cast<TfrmRVPreview&>(modal);
        WhenModal([](QWidget& dialog) { Click(dynamic_cast<TfrmRVPageSetup&>(dialog).btnOk); });
        Click(preview.sbPageSetup);
        Click(preview.Button1);
    });
    ClickToolButtonOf(frame.rvActionPrintPreview1);
    Press(Qt::Key_Return);
    InsertTableOfFourColumns(*this);
    const QStringList cells = {QString::fromUtf8("Čas"), "Rychlost", "Teplota", QString::fromUtf8("Čtvrtý sloupec"), "1",
        "2", "3", QString::fromUtf8("Poslední buňka vpravo")};
    for (int i = 0; i < cells.size(); ++i) {
        if (i > 0)
            Press(Qt::Key_Tab);
        Type(cells[i]);
    }

    // Every word of every column is printed inside the margins.
    ClickToolButtonOf(frame.rvActionQuickPrint1);
    const std::vector<PdfWord> words = ReadPdfWords(QString::fromStdString(printer.PdfPath));
    for (const QString& cell : cells)
        for (const QString& text : cell.split(' ')) {
            SCOPED_TRACE(text.toStdString());
            const auto word = std::find_if(words.begin(), words.end(),
                [&](const PdfWord& w) { return w.Text == text.toStdString(); });
            ASSERT_NE(word, words.end()) << "not printed: " << PrintedText();
            EXPECT_GE(word->XMin, kMargin - 1);
            EXPECT_LE(word->XMax, kPageWidth - kMargin + 1);
        }

    // The preview shows the table where the page has it: its ink (the table's borders and text)
    // ends where the printed one does, inside the right margin.
    QImage shown;
    WhenModal([&shown](QWidget& modal) {
        auto& preview = dynamic_cast<TfrmRVPreview&>(modal);
        // A larger window shows the whole page larger.
        preview.resize(1100, 900);
        QCoreApplication::processEvents();
        shown = preview.rvpp->grab().toImage();
        Click(preview.Button1);
    });
    ClickToolButtonOf(frame.rvActionPrintPreview1);
    const QRect paper = PaperBox(shown);
    ASSERT_TRUE(paper.isValid());
    const QImage printed = PrintedPage(paper.size());
    ASSERT_EQ(printed.size(), paper.size());
    const int margin = paper.width() * 20 / 210;
    const QRect textArea(margin, margin, paper.width() - 2 * margin, paper.height() - 2 * margin);
    const QRect inPrint = InkBox(printed, textArea);
    const QRect inPreview = InkBox(shown, textArea.translated(paper.topLeft())).translated(-paper.topLeft());
    ASSERT_TRUE(inPrint.isValid());
    ASSERT_TRUE(inPreview.isValid());
    EXPECT_NEAR(inPreview.right(), inPrint.right(), 3);
    EXPECT_NEAR(inPreview.bottom(), inPrint.bottom(), 3);
    // The table's right border is on the page: ink reaches most of the text area's width.
    EXPECT_GT(inPrint.right(), textArea.left() + textArea.width() * 9 / 10);

    // The RTF keeps the table within the text width of the page it describes.
    const QString rtf = PathOf("tabulka.rtf");
    dialogs.ChooseNextFile(rtf.toStdString(), EntryOf(frame.rvActionSaveAs1->Filter, ffeRTF));
    dialogs.AnswerNext(qv::mrYes); // RTF may lose formatting: save all the same
    ClickToolButtonOf(frame.rvActionSaveAs1);
    const std::string written = FileText(rtf);
    const std::vector<int> paperWidth = RtfNumbers(written, "paperw"), left = RtfNumbers(written, "margl"),
                           right = RtfNumbers(written, "margr"), cellEnds = RtfNumbers(written, "cellx");
    ASSERT_EQ(paperWidth.size(), 1u) << written;
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(right.size(), 1u);
    ASSERT_EQ(cellEnds.size(), 8u) << written;
    EXPECT_LE(*std::max_element(cellEnds.begin(), cellEnds.end()), paperWidth[0] - left[0] - right[0]);
}

TEST_F(UserWindow, TheRtfOfAPublicationWithoutItsOwnPageNamesThePrintedPageWhichHoldsItsNewTable)
{
    // A new publication has no page set-up: it is printed on the printer's A4 with the print
    // component's 20 mm margins, and a table of automatic size takes that text width.
    OpenPublication();
    TframePublic& frame = *window.framePublic;
    Type(QString::fromUtf8("Tabulka"));
    Press(Qt::Key_Return);
    InsertTableOfFourColumns(*this);
    Type(QString::fromUtf8("Poslední buňka"));
    TZozaRizaEdit& editor = *frame.rvePublic;
    const bool hadPage = editor.HasDocParameters();
    const QString rtf = PathOf("bez-stranky.rtf");
    dialogs.ChooseNextFile(rtf.toStdString(), EntryOf(frame.rvActionSaveAs1->Filter, ffeRTF));
    dialogs.AnswerNext(qv::mrYes); // RTF may lose formatting: save all the same
    ClickToolButtonOf(frame.rvActionSaveAs1);
    // scripts/print-oracles.sh has LibreOffice lay the file out.
    if (const QString oracleDir = qEnvironmentVariable("QV_RTF_ORACLE_DIR"); !oracleDir.isEmpty())
        QFile::copy(rtf, oracleDir + "/bez-stranky.rtf");

    // The file names that page, and every cell of the table ends within its text width.
    const std::string written = FileText(rtf);
    const std::vector<int> paperWidth = RtfNumbers(written, "paperw"), left = RtfNumbers(written, "margl"),
                           right = RtfNumbers(written, "margr"), cellEnds = RtfNumbers(written, "cellx");
    EXPECT_EQ(paperWidth, std::vector<int> {11906}) << written;
    EXPECT_EQ(RtfNumbers(written, "paperh"), std::vector<int> {16838});
    for (const char* margin : {"margl", "margr", "margt", "margb"})
        EXPECT_EQ(RtfNumbers(written, margin), std::vector<int> {1134}) << margin;
    ASSERT_EQ(cellEnds.size(), 8u) << written; // two rows of four
    ASSERT_EQ(left.size(), 1u);
    ASSERT_EQ(right.size(), 1u);
    EXPECT_LE(*std::max_element(cellEnds.begin(), cellEnds.end()), paperWidth[0] - left[0] - right[0]);
    // The table takes most of that width.
    EXPECT_GT(cellEnds.back(), (paperWidth[0] - left[0] - right[0]) * 9 / 10);

    // The document keeps no page of its own, and the editor's RTF written by itself (with no
    // action to name a printed page) keeps the A4 page with margins of 1.25 and 1 inch.
    EXPECT_EQ(editor.HasDocParameters(), hadPage);
    EXPECT_EQ(editor.RTFPage(), nullptr);
    const QString plain = PathOf("sam.rtf");
    ASSERT_TRUE(editor.SaveRTF(plain.toStdString(), false));
    const std::string plainText = FileText(plain);
    EXPECT_EQ(RtfNumbers(plainText, "margl"), std::vector<int> {1800});
    EXPECT_EQ(RtfNumbers(plainText, "paperw"), std::vector<int> {11906});
}

TEST_F(UserWindow, APictureWiderThanThePageTextPrintsScaledDownIntoIt)
{
    // A picture of 760 x 190 pixels (as wide as the editor's text, wider than the page's):
    // blue with a red band along its right edge.
    QImage wide(760, 190, QImage::Format_RGB32);
    wide.fill(qRgb(0, 0, 255));
    for (int y = 0; y < wide.height(); ++y)
        for (int x = wide.width() - 40; x < wide.width(); ++x)
            wide.setPixel(x, y, qRgb(255, 0, 0));
    const QString path = PathOf("wide.png");
    ASSERT_TRUE(wide.save(path, "PNG"));

    OpenPublication();
    TframePublic& frame = *window.framePublic;
    Type(QString::fromUtf8("Obrázek"));
    Press(Qt::Key_Return);
    dialogs.ChooseNextFile(path.toStdString());
    ClickToolButtonOf(frame.rvActionInsertPicture1);
    ClickToolButtonOf(frame.rvActionQuickPrint1);

    // The page at a pixel a point: the picture spans the text area, red band included, in
    // the picture's proportions.
    const QImage page = PrintedPage();
    ASSERT_FALSE(page.isNull());
    QRect red, picture;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            const bool isRed = c.red() > 200 && c.green() < 60 && c.blue() < 60;
            const bool isBlue = c.blue() > 200 && c.red() < 60 && c.green() < 60;
            if (isRed)
                red |= QRect(x, y, 1, 1);
            if (isRed || isBlue)
                picture |= QRect(x, y, 1, 1);
        }
    ASSERT_TRUE(red.isValid()) << "the right edge of the picture is not printed";
    EXPECT_GE(picture.left(), kMargin - 1);
    EXPECT_LE(picture.right(), kPageWidth - kMargin + 1);
    EXPECT_GT(picture.width(), (kPageWidth - 2 * kMargin) * 0.95);
    EXPECT_NEAR(double(picture.height()) / picture.width(), 190.0 / 760.0, 0.01);
    EXPECT_NEAR(double(red.width()) / picture.width(), 40.0 / 760.0, 0.01);
}

// Text in several scripts typed into the publication and printed: the PDF reads back as the
// typed characters, whatever faces draw them. (A PDF writer that names each glyph by the lowest
// character its face maps to it gives Kangxi radicals for CJK ideographs, presentation forms for
// Arabic letters and nothing for a character beyond the basic plane.)
TEST_F(UserWindow, PrintedTextReadsBackAsTheTypedCharactersInEveryScript)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    const QString emoji = QString::fromUcs4(U"\U0001F4A9", 1);
    const QStringList lines {
        QString::fromUtf8("Příliš žluťoučký kůň úpěl"),
        QString::fromUtf8("Привет, мир"),
        QString::fromUtf8("入力 一 用 自己 日本語"),
        QString::fromUtf8("中文 汉字 输入"),
        QString::fromUtf8("مرحبا بالعالم"),
        QString::fromUtf8("שלום עולם"),
        "Emoji " + emoji + " end",
    };
    OpenPublication();
    for (const QString& line : lines) {
        Type(line);
        Press(Qt::Key_Return);
    }
    ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);

    // The lines of the page below its top margin (which holds the page number) as pdftotext
    // reads them, without the marks of direction it adds, blanks made single.
    QStringList printed;
    const QStringList belowTopMargin {"-x", "0", "-y", QString::number(int(kMargin)), "-W", QString::number(int(kPageWidth)),
        "-H", "800"};
    for (QString line : QString::fromStdString(PrintedText(belowTopMargin)).split('\n')) {
        line.remove(QRegularExpression("[\u200E\u200F\u202A-\u202E\u2066-\u2069]"));
        line = line.simplified().normalized(QString::NormalizationForm_C);
        if (!line.isEmpty())
            printed << line;
    }
    QStringList expected;
    for (const QString& line : lines)
        expected << line.normalized(QString::NormalizationForm_C);
    ASSERT_EQ(printed.size(), expected.size()) << printed.join('|').toStdString();
    for (qsizetype i = 0; i + 1 < expected.size(); ++i)
        EXPECT_EQ(printed[i].toStdString(), expected[i].toStdString());
    // The emoji reads as itself when a face on this machine draws it; without one it is drawn as
    // a missing glyph, which stands for no character, and never for another one.
    const bool emojiFace = !Run("fc-list", {":charset=1f4a9", "family"}).empty();
    EXPECT_EQ(printed.back().toStdString(), emojiFace ? expected.back().toStdString() : "Emoji end");
}

// Two numbered lists of the same look, an empty line under the first; the second list's items
// are copied and pasted on that line, from the clipboard as it is or with its RTF alone.
class UserListPaste : public UserWindow {
protected:
    std::vector<std::string> PasteSecondListUnderFirst(bool rtfOnly)
    {
        OpenPublication();
        TframePublic& frame = *window.framePublic;
        ClickToolButtonOf(frame.rvActionParaNumbering1);
        Type("Alfa");
        Press(Qt::Key_Return);
        Type("Beta");
        Press(Qt::Key_Return);
        // The numbering button on the empty item ends the list; an empty line stays below it.
        ClickToolButtonOf(frame.rvActionParaNumbering1);
        Press(Qt::Key_Return);
        Type("Mezi");
        Press(Qt::Key_Return);
        // A second list of the same look, counting from 1 on its own.
        ClickToolButtonOf(frame.rvActionParaNumbering1);
        Type("Gama");
        Press(Qt::Key_Return);
        Type("Delta");
        Press(Qt::Key_Up, Qt::ShiftModifier);
        Press(Qt::Key_Home, Qt::ShiftModifier);
        Press(Qt::Key_C, Qt::ControlModifier);
        if (rtfOnly) {
            auto* rtf = new QMimeData;
            rtf->setData("text/rtf", QGuiApplication::clipboard()->mimeData()->data("text/rtf"));
            EXPECT_FALSE(rtf->data("text/rtf").isEmpty());
            QGuiApplication::clipboard()->setMimeData(rtf);
        }
        Press(Qt::Key_Home, Qt::ControlModifier);
        Press(Qt::Key_Down);
        Press(Qt::Key_Down);
        Press(Qt::Key_V, Qt::ControlModifier);
        ClickToolButtonOf(frame.rvActionQuickPrint1);
        return Texts(PrintedLines());
    }

    // The pasted items go on counting the list above them; the second list still starts at 1.
    const std::vector<std::string> m_expected {
        "- 1 -", "1. Alfa", "2. Beta", "3. Gama", "4. Delta", "Mezi", "1. Gama", "2. Delta"};
};

TEST_F(UserListPaste, ANumberedListPastedAfterASimilarOneCountsOnThroughAllItsItems)
{
    EXPECT_EQ(PasteSecondListUnderFirst(false), m_expected);
}

TEST_F(UserListPaste, ANumberedListPastedAsRtfAfterASimilarOneCountsOnThroughAllItsItems)
{
    EXPECT_EQ(PasteSecondListUnderFirst(true), m_expected);
}
