// Saving, exporting, opening and printing to files as a user does, through the tool bars of the
// shown main window: every save dialog with each of its filters and a name typed without an
// extension, the question before an existing file is replaced, quick print on the PDF file
// printer, a damaged model file opened over a model with graphs, and saves that fail.
#include "UserWindow.h"

#include "app/ModelEditor.h"
#include "app/unitFrameGraph.h"
#include "app/unitGraphSize.h"
#include "app/zorGraph.h"
#include "richtext/ui/ZozaRizaActions_Files.h"
#include "richtext/ui/ZozaRizaActions_Print.h"
#include "platform/Files.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QPushButton>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <optional>

namespace {

struct UserFiles : UserWindow {
    static QByteArray ReadFile(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The files of the test's folder, by name.
    QStringList Files() const { return QDir(folder.path()).entryList(QDir::Files, QDir::Name); }
    // The path as a user types it into the dialog: the folder and a name without an extension.
    std::string Typed(const char* name) const { return PathOf(name).toStdString(); }
    // The text of the last message box shown; empty when none was.
    std::string LastBox() const { return dialogs.Boxes().empty() ? std::string() : dialogs.Boxes().back().text; }
};

constexpr int kRvf = 1, kRtf = 2, kText = 3, kUnicodeText = 4, kHtmlCss = 5, kHtml = 6;

TEST_F(UserFiles, SaveAsAndExportWriteTheChosenFormatUnderItsOwnExtension)
{
    OpenPublication();
    const QString text = QString::fromUtf8("Dobrý den, Здравствуйте, Γειά σας, مرحبا, שלום, नमस्ते, 你好, 안녕 🙂");
    Type(text);
    TframePublic& frame = *window.framePublic;

    // The document's own format first: the name gets ".rvf".
    dialogs.ChooseNextFile(Typed("publikace"), kRvf);
    ClickToolButtonOf(frame.rvActionSaveAs1);
    ASSERT_EQ(Files(), QStringList {"publikace.rvf"});
    const QByteArray formatted = ReadFile(PathOf("publikace.rvf"));

    // Each other format under its own extension, after the question about lost formatting,
    // which names the file written; the formatted publication stays as it was.
    struct Case {
        int filter;
        const char* written;
        QByteArray start; // how the file begins
    };
    const Case cases[] = {
        {kRtf, "publikace.rtf", "{\\rtf1"},
        {kText, "publikace.txt", QByteArray("Dobr\xFD den", 9)},
        {kUnicodeText, "publikace.txt", QByteArray("\xFF\xFE" "D\0o\0b\0r\0\xFD\0", 12)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        QFile::remove(PathOf(c.written));
        dialogs.ChooseNextFile(Typed("publikace"), c.filter);
        dialogs.AnswerNext(qv::mrYes);
        ClickToolButtonOf(frame.rvActionSaveAs1);
        EXPECT_NE(LastBox().find(c.written), std::string::npos) << LastBox();
        EXPECT_TRUE(ReadFile(PathOf(c.written)).startsWith(c.start)) << ReadFile(PathOf(c.written)).left(24).toHex(' ').toStdString();
        EXPECT_EQ(ReadFile(PathOf("publikace.rvf")), formatted);
    }

    // A name whose file exists: the question names that file; No goes back to the dialog, and
    // cancelling it there writes nothing.
    const QByteArray rtf = ReadFile(PathOf("publikace.rtf"));
    dialogs.ChooseNextFile(Typed("publikace"), kRtf);
    dialogs.AnswerNext(qv::mrNo);
    dialogs.ChooseNextFile(std::nullopt);
    const size_t requests = dialogs.FileRequests().size();
    ClickToolButtonOf(frame.rvActionSaveAs1);
    EXPECT_EQ(LastBox(), "Soubor publikace.rtf již existuje.\nChcete ho nahradit?");
    ASSERT_EQ(dialogs.FileRequests().size(), requests + 2);
    EXPECT_EQ(dialogs.FileRequests().back().options.fileName, Typed("publikace"));
    EXPECT_EQ(dialogs.FileRequests().back().options.filterIndex, kRtf);
    EXPECT_EQ(ReadFile(PathOf("publikace.rtf")), rtf);

    // Export: both HTML filters write ".htm"; the document keeps its own file.
    for (const int filter : {kHtmlCss, kHtml}) {
        SCOPED_TRACE(filter);
        const std::string name = "stranka" + std::to_string(filter);
        dialogs.ChooseNextFile(Typed(name.c_str()), filter);
        ClickToolButtonOf(frame.rvActionExport1);
        const QByteArray html = ReadFile(PathOf((name + ".htm").c_str()));
        EXPECT_TRUE(html.toLower().contains("<html")) << html.left(80).toStdString();
        EXPECT_TRUE(html.contains("Dobr")) << html.toStdString();
    }
    EXPECT_FALSE(QFile::exists(PathOf("stranka5"))) << "written without an extension";
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST_F(UserFiles, TheModelAndItsGraphPictureAreSavedUnderTheirFiltersExtensions)
{
    TformGraphSize pictureSize;
    window.codeEditor->SetModelLines({"x := 1;"});

    // The model's Save As: ".qvm".
    dialogs.ChooseNextFile(Typed("model"));
    ClickToolButtonOf(window.aSave2);
    EXPECT_TRUE(ReadFile(PathOf("model.qvm")).startsWith("<data>"));
    EXPECT_EQ(window.ModelFileName, PathOf("model.qvm"));

    // The graph's picture under each filter: a bitmap for "Bitmaps", a JPEG for the JPEG filter.
    ClickPage(1);
    struct Case {
        int filter;
        const char* written;
        QByteArray start;
    };
    const Case cases[] = {
        {2, "graf.bmp", "BM"},
        {1, "graf.jpg", "\xFF\xD8\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        dialogs.ChooseNextFile(Typed("graf"), c.filter);
        WhenModal([](QWidget& size) { Click(size.findChild<QPushButton*>("btnOK")); });
        ClickToolButtonOf(window.GraphFrame->aExport);
        EXPECT_TRUE(ReadFile(PathOf(c.written)).startsWith(c.start));
    }
    EXPECT_EQ(Files(), (QStringList {"graf.bmp", "graf.jpg", "model.qvm"}));

    // Replacing the picture asks first, naming the file.
    dialogs.ChooseNextFile(Typed("graf"), 2);
    dialogs.AnswerNext(qv::mrYes);
    WhenModal([](QWidget& size) { Click(size.findChild<QPushButton*>("btnOK")); });
    ClickToolButtonOf(window.GraphFrame->aExport);
    EXPECT_EQ(LastBox(), "Soubor graf.bmp již existuje.\nChcete ho nahradit?");
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST_F(UserFiles, AGraphExportedUnderAnExtensionOfNoPictureFormatIsReportedAndNothingIsWritten)
{
    ClickPage(1);
    // A name of another format typed over the JPEG filter's: the box says which formats the
    // graph is saved in, before the size is asked, and no file appears.
    for (const char* name : {"graf.png", "graf.JPG.txt"}) {
        SCOPED_TRACE(name);
        dialogs.ChooseNextFile(Typed(name), 1);
        ClickToolButtonOf(window.GraphFrame->aExport);
        EXPECT_EQ(LastBox(),
            "Graf lze uložit jen jako obrázek BMP (.bmp) nebo JPEG (.jpg, .jpeg): soubor " + std::string(name)
                + " nebyl uložen.");
        EXPECT_EQ(Files(), QStringList {});
    }
    // The extensions of the two formats in any case still write them.
    TformGraphSize pictureSize;
    for (const char* name : {"graf.BMP", "graf.Jpeg"}) {
        SCOPED_TRACE(name);
        dialogs.ChooseNextFile(Typed(name), 1);
        WhenModal([](QWidget& size) { Click(size.findChild<QPushButton*>("btnOK")); });
        ClickToolButtonOf(window.GraphFrame->aExport);
        EXPECT_FALSE(ReadFile(PathOf(name)).isEmpty());
    }
    EXPECT_EQ(dialogs.Boxes().size(), 2u);
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST_F(UserFiles, APrintedPdfGetsThePermissionsOfEverySavedFile)
{
    struct KeepMask {
        mode_t before = ::umask(022);
        ~KeepMask() { ::umask(before); }
    } keepMask;
    const auto modeOf = [](const QString& path) {
        struct stat status {};
        return ::stat(path.toLocal8Bit().constData(), &status) == 0 ? status.st_mode & 0777 : 0u;
    };
    const QString pdf = QString::fromStdString(printer.PdfPath);
    OpenPublication();
    Type("Tisk");
    // A new file: what the user's file mask leaves of read and write for all, the publication's
    // own file alike.
    for (const mode_t mask : {mode_t(022), mode_t(027), mode_t(077)}) {
        SCOPED_TRACE(mask);
        ::umask(mask);
        QFile::remove(pdf);
        QFile::remove(PathOf("publikace.rvf"));
        dialogs.ChooseNextFile(Typed("publikace"), kRvf);
        ClickToolButtonOf(window.framePublic->rvActionSaveAs1);
        ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
        EXPECT_EQ(modeOf(PathOf("publikace.rvf")), 0666 & ~mask);
        EXPECT_EQ(modeOf(pdf), 0666 & ~mask);
    }
    // A file printed over keeps its permissions.
    ASSERT_TRUE(QFile::setPermissions(pdf, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
    EXPECT_EQ(modeOf(pdf), 0604u);
    EXPECT_NE(PrintedText().find("Tisk"), std::string::npos);
}

TEST_F(UserFiles, QuickPrintOnThePdfFilePrinterAsksForTheFileFirst)
{
    printer.PrinterName = qv::PdfFilePrinterName;
    const QString pdf = QString::fromStdString(printer.PdfPath);
    {
        QFile earlier(pdf);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier print");
    }
    OpenPublication();
    Type(QString::fromUtf8("Tisk do souboru: žluťoučký kůň"));

    // Cancelled: nothing is written over the file chosen before.
    dialogs.ChooseNextPrint(std::nullopt);
    ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
    ASSERT_EQ(dialogs.PrintRequests().size(), 1u);
    EXPECT_EQ(dialogs.PrintRequests()[0].Range, qv::PrintRange::All);
    EXPECT_FALSE(dialogs.PrintRequests()[0].AllowPages);
    EXPECT_EQ(ReadFile(pdf), "an earlier print");
    EXPECT_TRUE(printer.Jobs.empty());

    // Confirmed: the whole document, in as many copies as chosen there.
    const auto printedCopies = [this] {
        const std::string text = PrintedText();
        int count = 0;
        for (size_t at = text.find("Tisk do souboru: žluťoučký kůň"); at != std::string::npos;
             at = text.find("Tisk do souboru: žluťoučký kůň", at + 1))
            ++count;
        return count;
    };
    for (const int copies : {1, 3}) {
        SCOPED_TRACE(copies);
        qv::PrintDialogOptions all;
        all.Copies = copies;
        dialogs.ChooseNextPrint(all);
        ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
        EXPECT_EQ(printedCopies(), copies) << PrintedText();
    }
    EXPECT_EQ(dialogs.PrintRequests().size(), 3u);

    // A printer of the print system prints at once.
    printer.PrinterName = "Laser";
    QFile::remove(pdf);
    ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
    EXPECT_EQ(dialogs.PrintRequests().size(), 3u);
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_EQ(printedCopies(), 1) << "asked nothing, it prints once";
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST_F(UserFiles, ADamagedModelFileOpenedOverAModelKeepsTheModelAndItsGraphs)
{
    ClickPage(1);
    ClickToolButtonOf(window.GraphFrame->aAddRightGraph);
    ClickPage(0);
    Click(window.codeEditor->viewport(), QPoint(40, 10));
    Press(Qt::Key_A, Qt::ControlModifier);
    Type(QString::fromUtf8("počet := 1; // žluťoučký kůň"));
    dialogs.ChooseNextFile(Typed("model"));
    ClickToolButtonOf(window.aSave2);
    ASSERT_EQ(window.ModelFileName, PathOf("model.qvm"));
    const int language = window.LanguageIndex();
    const auto lines = window.codeEditor->ModelLines();
    const auto titles = [this] {
        std::vector<std::string> result;
        for (TmyPanel* panel : window.GraphFrame->Panels())
            result.push_back(panel->Graph()->nazevGrafu());
        return result;
    };
    const std::vector<std::string> graphs = titles();
    ASSERT_EQ(graphs.size(), 2u);

    // A file whose model reads well but whose graph lacks its axes.
    const QString damaged = PathOf("poškozený.qvm");
    {
        QFile file(damaged);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<data>\r\n<model lang=\"1\">\r\n<![CDATA[\r\nx = 2;\r\n]]>\r\n</model>\r\n<panels>\r\n"
                   "    <panel type=\"g\" position=\"2\" width=\"10\" height=\"10\">\r\n"
                   "          <graph title=\"Cizí\" legend=\"True\" crossHair=\"False\">\r\n"
                   "          </graph>\r\n     </panel>\r\n</panels>\r\n</data>\r\n");
    }
    dialogs.ChooseNextFile(damaged.toStdString());
    ClickToolButtonOf(window.aOpen);
    ASSERT_FALSE(dialogs.Boxes().empty());
    EXPECT_EQ(dialogs.Boxes().back().type, qv::MsgDlgType::Error);
    EXPECT_NE(LastBox().find(damaged.toStdString()), std::string::npos) << LastBox();
    EXPECT_EQ(titles(), graphs);
    EXPECT_EQ(window.codeEditor->ModelLines(), lines);
    EXPECT_EQ(window.LanguageIndex(), language);
    EXPECT_EQ(window.ModelFileName, PathOf("model.qvm"));

    // Save writes the model that is there, with both its graphs.
    const QByteArray saved = ReadFile(PathOf("model.qvm"));
    ClickToolButtonOf(window.aSave1);
    EXPECT_EQ(ReadFile(PathOf("model.qvm")), saved);
    EXPECT_EQ(saved.count("<panel "), 2);
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST_F(UserFiles, AnRvfFileWithOneDamagedTableCellOpensWithEverythingElse)
{
    // Text, a 2 x 2 table whose second cell was cut short after its first line, more text.
    OpenPublication();
    dialogs.ChooseNextFile(std::string(QV_TEST_DATA) + "/richtext/table/cell-cut-short.rvf", OpenEntryOf(ffiRVF));
    ClickToolButtonOf(window.framePublic->rvActionOpen1);
    EXPECT_TRUE(dialogs.Boxes().empty()) << LastBox();

    // Saved as plain text: the text around the table and every cell, the cut one as far as it
    // was read.
    dialogs.ChooseNextFile(Typed("otevreny"), kText);
    dialogs.AnswerNext(qv::mrYes);
    ClickToolButtonOf(window.framePublic->rvActionSaveAs1);
    const QByteArray text = ReadFile(PathOf("otevreny.txt"));
    for (const char* expected : {"before", "cell 00", "right", "cell 10", "cell 11", "after"})
        EXPECT_TRUE(text.contains(expected)) << expected << " in " << text.toStdString();
    EXPECT_FALSE(text.contains("lost")) << text.toStdString();
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

// The test's folder made read-only while it lives. Root, whom permission bits do not stop, as
// CI runs the tests, meets a folder that refuses new files through the file helper's test seam.
struct ReadOnlyFolder {
    explicit ReadOnlyFolder(const QString& path)
        : Path(path.toStdString())
    {
        EXPECT_EQ(::chmod(Path.c_str(), 0555), 0);
        if (::geteuid() == 0)
            Refused.emplace(qv::ScopedRefusedFolderWrites::Refused::NewFile);
    }
    ~ReadOnlyFolder() { ::chmod(Path.c_str(), 0755); }
    std::string Path;
    std::optional<qv::ScopedRefusedFolderWrites> Refused;
};

TEST_F(UserFiles, AWritableFileInAReadOnlyFolderIsSavedInPlaceAndAFullDiskIsReported)
{
    const auto typeModelLine = [this](const QString& text) {
        ClickPage(0);
        Click(window.codeEditor->viewport(), QPoint(40, 10));
        Press(Qt::Key_End, Qt::ControlModifier);
        Press(Qt::Key_Home, Qt::ShiftModifier);
        Type(text);
    };
    // The model and the publication saved to their files while the folder may be written.
    typeModelLine(QString::fromUtf8("počet := 1; // první uložení, delší než to další"));
    dialogs.ChooseNextFile(Typed("model"));
    ClickToolButtonOf(window.aSave2);
    OpenPublication();
    Type(QString::fromUtf8("Dobrý den"));
    dialogs.ChooseNextFile(Typed("publikace"), kRvf);
    ClickToolButtonOf(window.framePublic->rvActionSaveAs1);
    ASSERT_EQ(Files(), (QStringList {"model.qvm", "publikace.rvf"}));
    const QByteArray model = ReadFile(PathOf("model.qvm"));
    ASSERT_TRUE(model.contains("po\xE8" "et := 1;")) << model.toStdString();

    ReadOnlyFolder readOnly(folder.path());
    // Save writes the publication in place, without a word.
    Type(QString::fromUtf8(", světe"));
    ClickToolButtonOf(window.framePublic->rvActionSave1);
    EXPECT_TRUE(ReadFile(PathOf("publikace.rvf")).contains("Dobr\xFD den, sv\xECte"));
    EXPECT_FALSE(window.framePublic->rvePublic->Modified);
    EXPECT_TRUE(dialogs.Boxes().empty()) << LastBox();

    // A disk that fills while the model is written over its old content: the message names the
    // file and says that it may be incomplete, and the model stays unsaved.
    typeModelLine("x := 2;");
    {
        ScopedFileSizeLimit disk(64);
        ASSERT_TRUE(disk.IsSet());
        ClickToolButtonOf(window.aSave1);
    }
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes().back().type, qv::MsgDlgType::Error);
    EXPECT_NE(LastBox().find(PathOf("model.qvm").toStdString()), std::string::npos) << LastBox();
    EXPECT_NE(LastBox().find("may be incomplete"), std::string::npos) << LastBox();
    EXPECT_TRUE(window.ModelModified);
    // Saved again with room on the disk, the model is written in place, whole.
    ClickToolButtonOf(window.aSave1);
    EXPECT_EQ(dialogs.Boxes().size(), 1u) << LastBox();
    const QByteArray saved = ReadFile(PathOf("model.qvm"));
    EXPECT_TRUE(saved.contains("\r\nx := 2;\r\n]]>")) << saved.toStdString();
    // Nothing of the longer old file is left after the new one's end.
    EXPECT_TRUE(saved.endsWith("</data>\r\n"));
    EXPECT_EQ(saved.count("</data>"), 1) << saved.toStdString();
    EXPECT_FALSE(window.ModelModified);
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), (QStringList {"model.qvm", "publikace.rvf"}));
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST_F(UserFiles, AFailedPublicationSaveSaysWhyAndWhenTheFileMayBeIncomplete)
{
    OpenPublication();
    Type(QString::fromUtf8("Dobrý den, první uložení je delší než to další"));
    dialogs.ChooseNextFile(Typed("publikace"), kRvf);
    ClickToolButtonOf(window.framePublic->rvActionSaveAs1);
    ASSERT_EQ(Files(), QStringList {"publikace.rvf"});
    const std::string saving = "Chyba při ukládání souboru.";
    const std::string file = PathOf("publikace.rvf").toStdString();

    // A disk that fills while the file is written over its old content, in a folder that takes
    // no new file: the message gives the reason and says that the file may be incomplete, and
    // the publication stays unsaved.
    for (int i = 0; i < 12; ++i)
        Press(Qt::Key_Backspace);
    {
        ReadOnlyFolder readOnly(folder.path());
        ScopedFileSizeLimit disk(64);
        ASSERT_TRUE(disk.IsSet());
        ClickToolButtonOf(window.framePublic->rvActionSave1);
    }
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes().back().type, qv::MsgDlgType::Error);
    EXPECT_EQ(LastBox().rfind(saving, 0), 0u) << LastBox();
    EXPECT_NE(LastBox().find("Cannot create file \"" + file + "\". File too large. The file was written in place and "
                             "may be incomplete."),
        std::string::npos)
        << LastBox();
    EXPECT_TRUE(window.framePublic->rvePublic->Modified);

    // Saved into a folder that is not there, or over a folder: the message says so.
    const struct {
        const char* what;
        std::string typed;
        const char* reason;
    } cases[] = {
        {"a folder that is not there", Typed("chybí/publikace"), "No such file or directory"},
        {"a folder in the file's place", Typed("složka"), "Is a directory"},
    };
    ASSERT_TRUE(QDir(folder.path()).mkdir(QString::fromUtf8("složka.rvf")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t boxes = dialogs.Boxes().size();
        dialogs.ChooseNextFile(c.typed, kRvf);
        ClickToolButtonOf(window.framePublic->rvActionSaveAs1);
        ASSERT_GT(dialogs.Boxes().size(), boxes);
        EXPECT_EQ(LastBox().rfind(saving, 0), 0u) << LastBox();
        EXPECT_NE(LastBox().find("\". " + std::string(c.reason)), std::string::npos) << LastBox();
        EXPECT_EQ(LastBox().find("may be incomplete"), std::string::npos) << LastBox();
        EXPECT_TRUE(window.framePublic->rvePublic->Modified);
    }

    // With room on the disk, the publication is saved whole.
    dialogs.ChooseNextFile(Typed("publikace"), kRvf);
    dialogs.AnswerNext(qv::mrYes);
    const size_t boxes = dialogs.Boxes().size();
    ClickToolButtonOf(window.framePublic->rvActionSaveAs1);
    EXPECT_FALSE(window.framePublic->rvePublic->Modified);
    EXPECT_TRUE(ReadFile(PathOf("publikace.rvf")).contains("Dobr\xFD den, prvn\xED ulo\x9E" "en\xED je del\x9A\xED"));
    EXPECT_EQ(dialogs.Boxes().size(), boxes + 1) << "only the question before the file is replaced";
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST_F(UserFiles, OneDocumentsPaperAndMarginsDoNotCarryOverToTheNext)
{
    // The printed paper in points, and whether the line that begins with `text` starts a little
    // inside the left margin of `margin` points (the document's own left margin of a few
    // pixels added).
    struct Page {
        long Width = 0, Height = 0;
        bool AtMargin = false;
    };
    const auto printed = [this](const std::string& text, double margin) {
        const std::string xhtml = PrintedText({"-bbox"});
        const size_t at = xhtml.find("<page width=\"");
        double width = 0, height = 0;
        if (at != std::string::npos)
            std::sscanf(xhtml.c_str() + at, "<page width=\"%lf\" height=\"%lf\"", &width, &height);
        Page page {std::lround(width), std::lround(height)};
        for (const PdfLine& line : PrintedLines())
            if (line.Text.rfind(text, 0) == 0)
                page.AtMargin = line.Left >= margin && line.Left < margin + 6;
        return page;
    };
    constexpr int kOpenRtf = 2;
    constexpr double k10mm = 28.35, k20mm = 56.7;
    OpenPublication();

    // An A5 page with margins of 10 mm.
    const QString a5 = PathOf("a5.rtf");
    {
        QFile file(a5);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1\\ansi\\ansicpg1250\\paperw8391\\paperh11906\\margl567\\margr567\\margt567\\margb567"
                   " Mal\\'e1 str\\'e1nka\\par}");
    }
    dialogs.ChooseNextFile(a5.toStdString(), kOpenRtf);
    ClickToolButtonOf(window.framePublic->rvActionOpen1);
    ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
    Page page = printed("Malá", k10mm);
    EXPECT_EQ(page.Width, 420);
    EXPECT_EQ(page.Height, 595);
    EXPECT_TRUE(page.AtMargin);

    // A new document: A4 and the margins of 20 mm.
    ClickToolButtonOf(window.framePublic->rvActionNew1);
    OpenPublication();
    Type(QString::fromUtf8("Nová stránka"));
    ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
    page = printed("Nová", k20mm);
    EXPECT_EQ(page.Width, 595);
    EXPECT_EQ(page.Height, 842);
    EXPECT_TRUE(page.AtMargin);

    // A file that gives no paper size: the same.
    dialogs.AnswerNext(qv::mrNo);
    dialogs.ChooseNextFile(std::string(QV_TEST_DATA) + "/richtext/rtf/pandoc.rtf", kOpenRtf);
    ClickToolButtonOf(window.framePublic->rvActionOpen1);
    ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
    page = printed("A heading", k20mm);
    EXPECT_EQ(page.Width, 595);
    EXPECT_EQ(page.Height, 842);
    EXPECT_TRUE(page.AtMargin);
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST(SaveDialogExtension, ANameWithoutExtensionTakesTheChosenFiltersOrTheDefault)
{
    const std::string filter = "Text (*.txt)|*.txt|Web|*.htm;*.html|All|*.*|Any|*.j?g";
    struct Case {
        const char* typed;
        int filterIndex;
        const char* defaultExt;
        const char* written;
    };
    const Case cases[] = {
        {"/d/a", 1, "rvf", "/d/a.txt"},
        {"/d/a", 2, "rvf", "/d/a.htm"},
        {"/d/a", 3, "*.rvf", "/d/a.rvf"},
        {"/d/a", 4, ".rvf", "/d/a.rvf"},
        {"/d/a", 3, "", "/d/a"},
        {"/d/a", 9, "rvf", "/d/a.rvf"},
        {"/d/a.rtf", 1, "rvf", "/d/a.rtf"},
        {"/d.x/a", 1, "rvf", "/d.x/a.txt"},
        {"/d/.a", 1, "rvf", "/d/.a.txt"},
        {"/d/zpráva", 2, "", "/d/zpráva.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed + std::string(" ") + std::to_string(c.filterIndex));
        EXPECT_EQ(qv::WithSaveExtension(c.typed, filter, c.filterIndex, c.defaultExt), c.written);
    }
}

} // namespace
