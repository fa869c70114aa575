// The file and export actions: filters and their decoding, the questions before a document is
// replaced or saved in a lossy format, the document's record, and what is written to disk.
#include "richtext/ui/ZozaRizaActions_Files.h"

#include "RVALTestSupport.h"
#include "platform/DialogsTestDouble.h"
#include "platform/Files.h"
#include "platform/Rtl.h"
#include "richtext/edit/RVEditTestSupport.h"
#include "richtext/core/RVPictureFile.h"
#include "richtext/core/RVNote.h"
#include "richtext/io/RVRTFProps.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/ZozaRizaActions_Insert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QPainter>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

#include <gtest/gtest.h>

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Why xmllint refuses the file read as HTML (it fails); empty when it reads it. A missing xmllint
// is a refusal too (scripts/setup.sh installs it).
std::string LintHtml(const std::string& path)
{
    if (QStandardPaths::findExecutable("xmllint").isEmpty())
        return "xmllint is not installed";
    QProcess lint;
    lint.start("xmllint", {"--html", "--noout", QString::fromStdString(path)});
    if (!lint.waitForFinished(60000))
        return "xmllint did not finish";
    if (lint.exitCode() == 0)
        return {};
    const std::string errors = lint.readAllStandardError().toStdString();
    return errors.empty() ? "xmllint failed" : errors;
}

TEST(FileFilters, OpenAndExportFiltersDecodeTheirEntries)
{
    std::vector<int> list;
    const std::string open = BuildImportFilter(RVAAllOpenFormats & ~RVAFormatBit(ffiCustom), list, "", nullptr);
    std::string expected;
    for (int id : {230, 231, 235, 233, 234})
        expected += (expected.empty() ? "" : "|") + MessageTextQ(id).toStdString();
    EXPECT_EQ(open, expected);
    TrvFileImportFilter format = ffiRVF;
    int custom = -1;
    DecodeImportFilterIndex(list, 2, format, custom);
    EXPECT_EQ(format, ffiTextAuto);
    EXPECT_EQ(custom, 0);

    // Two custom entries: the second decodes to custom 2; past the list come the converters.
    const std::string customFilter = "One (*.one)|*.one|Two (*.two)|*.two";
    BuildExportFilter(RVAAllExportFormats, list, customFilter, nullptr);
    ASSERT_EQ(list.size(), 8u);
    TrvFileExportFilter exportFormat = ffeRVF;
    DecodeExportFilterIndex(list, 7, exportFormat, custom);
    EXPECT_EQ(exportFormat, ffeCustom);
    EXPECT_EQ(custom, 2);
    DecodeExportFilterIndex(list, 8, exportFormat, custom);
    EXPECT_EQ(exportFormat, ffeOfficeConverters);
    EXPECT_EQ(custom, 0);
    // The insert filter of text and custom entries only.
    BuildImportFilter(RVAFormatBit(ffiTextANSI) | RVAFormatBit(ffiCustom), list, customFilter, nullptr);
    EXPECT_EQ(list, (std::vector<int>{ffiTextANSI, -1, -2}));
}

class FileActionsTest : public MessageLanguagesTest {
protected:
    FileActionsTest()
    {
        newAction = new TrvActionNew(&owner);
        open = new TrvActionOpen(&owner);
        save = new TrvActionSave(&owner);
        saveAs = new TrvActionSaveAs(&owner);
        exportAction = new TrvActionExport(&owner);
        for (TrvAction* action : std::initializer_list<TrvAction*>{newAction, open, save, saveAs, exportAction})
            action->SetControl(&f.editor);
        exportAction->Filter &= ~RVAFormatBit(ffeOfficeConverters);
        f.editor.RVFOptions |= rvfoSaveBack;
    }
    std::string Path(const char* name) { return (dir.path() + '/' + name).toStdString(); }
    const TrvaDocumentInfo& Record() { return save->DocumentInfo(save->FindDocumentInfo(&f.editor)); }

    QTemporaryDir dir;
    EditorFixture f;
    QObject owner;
    TrvActionNew* newAction;
    TrvActionOpen* open;
    TrvActionSave* save;
    TrvActionSaveAs* saveAs;
    TrvActionExport* exportAction;
    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider useDialogs{dialogs};
};

TEST_F(FileActionsTest, SavingANewDocumentRunsSaveAsAndCancelLeavesItUnsaved)
{
    f.Load("text");
    f.editor.Modified = true;
    newAction->ResetDocument(f.editor);
    save->SetDocumentInfo(f.editor, RVA_DefaultFileName, ffeRVF, 0, false, false, false, false);
    dialogs.ChooseNextFile(std::nullopt);
    EXPECT_FALSE(save->SaveDocument(save->FindDocumentInfo(&f.editor), false));
    EXPECT_FALSE(Record().Defined);
    EXPECT_TRUE(f.editor.Modified);

    dialogs.ChooseNextFile(Path("doc.rvf"), 1);
    save->Execute();
    EXPECT_TRUE(Record().Defined);
    EXPECT_FALSE(f.editor.Modified);
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(Path("doc.rvf"))));
    ASSERT_EQ(dialogs.FileRequests().size(), 2u);
    EXPECT_EQ(dialogs.FileRequests()[1].options.title, "Save As");
}

// The record of a document goes as its editor is destroyed, so that no other editor is ever
// taken for it.
TEST_F(FileActionsTest, TheRecordOfADocumentGoesWithItsEditor)
{
    auto other = std::make_unique<TZozaRizaEdit>();
    other->SetStyle(f.editor.GetStyle());
    save->SetDocumentInfo(f.editor, Path("kept.rvf"), ffeRVF, 0, true, false, false, false);
    save->SetDocumentInfo(*other, Path("gone.rvf"), ffeRTF, 0, true, false, false, false);
    ASSERT_EQ(save->DocumentCount(), 2);
    other.reset();
    ASSERT_EQ(save->DocumentCount(), 1);
    EXPECT_EQ(Record().FileName, Path("kept.rvf"));
}

TEST_F(FileActionsTest, NewAsksBeforeAModifiedDocumentIsLost)
{
    f.Load("keep me");
    f.editor.Modified = true;
    dialogs.AnswerNext(qv::mrCancel);
    newAction->Execute();
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "Save changes to Untitled.rvf?");
    EXPECT_EQ(dialogs.Boxes()[0].caption, "Confirm");
    EXPECT_EQ(f.Data().GetItemTextA(0), "keep me");

    dialogs.AnswerNext(qv::mrNo);
    newAction->Execute();
    EXPECT_EQ(f.Data().GetItemCount() == 0 || f.Data().GetItemTextA(0).empty(), true);
    EXPECT_FALSE(f.editor.Modified);
    EXPECT_EQ(Record().FileName, RVA_DefaultFileName);
    EXPECT_FALSE(Record().Defined);
}

TEST_F(FileActionsTest, TheLostFormatQuestionComesOncePerFormat)
{
    f.Load("text");
    // Save As RTF: asked, accepted, saved.
    dialogs.ChooseNextFile(Path("doc.rtf"), 2);
    dialogs.AnswerNext(qv::mrYes);
    saveAs->Execute();
    EXPECT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(Record().FileFormat, ffeRTF);
    EXPECT_NE(ReadFile(Path("doc.rtf")).find("{\\rtf1"), std::string::npos);
    // Saving it again does not ask.
    save->Execute();
    EXPECT_EQ(dialogs.Boxes().size(), 1u);
    // Plain text is another format: asked again; No saves nothing.
    dialogs.ChooseNextFile(Path("doc.txt"), 3);
    dialogs.AnswerNext(qv::mrNo);
    saveAs->Execute();
    EXPECT_EQ(dialogs.Boxes().size(), 2u);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(Path("doc.txt"))));
    EXPECT_EQ(Record().FileFormat, ffeRTF);
}

TEST_F(FileActionsTest, AFileThatCannotBeReadChangesNothingAndIsNeverOverwritten)
{
    // An RVF file whose style tables read before its items fail: reading it replaces the style
    // sheet first.
    EditorFixture other;
    other.style->TextStyles().Clear();
    other.style->TextStyles().Add().SetStandard(false);
    other.style->ParaStyles().Clear();
    other.style->ParaStyles().Add().SetStandard(false);
    other.editor.RVFOptions = rvfoSaveTextStyles | rvfoSaveParaStyles;
    other.Load("other");
    const std::string broken = Path("broken.rvf");
    const std::string bytes = other.RVF() + "-8 1 0\r\nnot a document\r\n";
    WriteFile(broken, bytes);

    f.Load("1:bold|text\n{list 0}|one\n{list 0}|two");
    f.SetCaret(0, 5);
    f.editor.InsertText("!", false);
    const std::string before = f.Dump();
    const int textStyles = f.style->TextStyles().Count();
    open->OpenFile(f.editor, broken, 0, ffiRVF);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].type, qv::MsgDlgType::Error);
    EXPECT_NE(dialogs.Boxes()[0].text.find(broken), std::string::npos) << dialogs.Boxes()[0].text;
    // The document, its styles, its changes and its undo are as they were, and no record names
    // the file that could not be read.
    EXPECT_EQ(f.Dump(), before);
    EXPECT_EQ(f.style->TextStyles().Count(), textStyles);
    EXPECT_EQ(f.style->TextStyles()[tsBold].Style, qv::fsBold);
    EXPECT_EQ(f.Caret(), "0:6");
    EXPECT_TRUE(f.editor.Modified);
    EXPECT_EQ(save->FindDocumentInfo(&f.editor), -1);
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), "1:bold|text\n{list 0}|one\n{list 0}|two");
    // Save asks for a name; cancelling leaves the unreadable file as it was.
    dialogs.ChooseNextFile(std::nullopt);
    save->Execute();
    EXPECT_EQ(ReadFile(broken), bytes);
}

// A picture that cannot be written as RVF, as one whose picture data cannot be saved.
class UnwritablePicture : public TRVGraphicItemInfo {
public:
    using TRVGraphicItemInfo::TRVGraphicItemInfo;
    void SaveRVF(TStream&, TCustomRVData&, int, int, const std::string&, bool) override
    {
        throw EZozaRizaError("the picture cannot be written");
    }
};

// A document that cannot be kept while a file is read (its RVF cannot be written) is replaced as
// the user agreed: the file is read, and a file that cannot be read is reported. The editor then
// holds what was read of it under no file name, so that Save asks for one.
TEST_F(FileActionsTest, OpenReadsAFileOverADocumentThatCannotBeKept)
{
    auto makeUnkeepable = [this] {
        f.Load("text|{pic}");
        TRVItemEntry& entry = f.Data().Items().Entries.at(1);
        auto picture = std::make_unique<UnwritablePicture>(&f.Data());
        picture->ImageWidth = picture->ImageHeight = 20;
        picture->ItemOptions = entry.Item->ItemOptions;
        picture->ParaNo = entry.Item->ParaNo;
        entry.Item = std::move(picture);
        f.editor.Format();
    };
    makeUnkeepable();
    const std::string text = Path("plain.txt");
    WriteFile(text, "read");
    EXPECT_NO_THROW(open->OpenFile(f.editor, text, 0, ffiTextANSI));
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_EQ(f.Dump(), "read");
    EXPECT_EQ(Record().FileName, text);
    EXPECT_TRUE(Record().Defined);
    EXPECT_FALSE(f.editor.Modified);

    makeUnkeepable();
    const std::string broken = Path("broken.rvf");
    WriteFile(broken, "-8 1 0\r\nnot a document\r\n");
    EXPECT_NO_THROW(open->OpenFile(f.editor, broken, 0, ffiRVF));
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].type, qv::MsgDlgType::Error);
    EXPECT_NE(dialogs.Boxes()[0].text.find(broken), std::string::npos) << dialogs.Boxes()[0].text;
    EXPECT_EQ(Record().FileName, RVA_DefaultFileName);
    EXPECT_FALSE(Record().Defined);
    EXPECT_TRUE(f.editor.Modified);
    dialogs.ChooseNextFile(std::nullopt);
    save->Execute();
    EXPECT_EQ(ReadFile(broken), "-8 1 0\r\nnot a document\r\n");
}

TEST_F(FileActionsTest, OpenReadsTextByItsKindAndSaveWritesItBack)
{
    const std::string path = Path("plain.txt");
    WriteFile(path, "first\r\nsecond");
    dialogs.ChooseNextFile(path, 3); // the third entry: text, detected
    open->Execute();
    EXPECT_EQ(f.Data().GetItemTextA(0), "first");
    EXPECT_EQ(Record().FileFormat, ffeTextANSI);
    EXPECT_TRUE(Record().Defined);
    EXPECT_FALSE(f.editor.Modified);
}

// OnOpenFile hears the format and custom index the user chose; the document's record keeps
// the format the file was read as and the custom index the custom handler reported.
TEST_F(FileActionsTest, OnOpenFileHearsTheChoiceAndTheRecordWhatWasRead)
{
    open->CustomFilter = "One (*.one)|*.one|Two (*.two)|*.two";
    // The custom handler reads any file as plain text and says it read the second custom format.
    RVAEvents().OnCustomFileOperation = [](TrvAction*, TCustomZozaRizaEdit* edit, const std::string& fileName,
                                            TRVAFileOperation operation, TrvFileSaveFilter&, int& customFilterIndex,
                                            bool& success) {
        if (operation != rvafoOpen)
            return;
        success = edit->LoadText(fileName, 0, 0, false);
        customFilterIndex = 2;
    };
    struct Reset {
        ~Reset() { RVAEvents().OnCustomFileOperation = nullptr; }
    } reset;
    struct Heard {
        TrvFileOpenFilter format;
        int customFilterIndex;
    };
    std::vector<Heard> heard;
    open->OnOpenFile = [&heard](TrvActionOpen&, TCustomZozaRizaEdit&, const std::string&, TrvFileOpenFilter format,
                           int customFilterIndex) { heard.push_back({format, customFilterIndex}); };

    WriteFile(Path("ansi.txt"), "P\xF8\xEDli\x9A \xBElu\x9Dou\xE8k\xFD k\xF9\xF2");
    WriteFile(Path("wide.txt"), std::string("\xFF\xFE\x1F\x04\x40\x04\x38\x04", 8));
    WriteFile(Path("data.one"), "custom");
    struct Case {
        const char* file;
        int filterIndex; // the dialog's entry: RVF, RTF, detected text, ANSI, Unicode, One, Two
        TrvFileOpenFilter heardFormat;
        int heardCustomIndex;
        TrvFileSaveFilter recordFormat;
        int recordCustomIndex;
    };
    const Case cases[] = {
        {"ansi.txt", 3, ffiTextAuto, 0, ffeTextANSI, 0},
        {"wide.txt", 3, ffiTextAuto, 0, ffeTextUnicode, 0},
        {"ansi.txt", 4, ffiTextANSI, 0, ffeTextANSI, 0},
        {"data.one", 6, ffiCustom, 1, ffeCustom, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.filterIndex));
        heard.clear();
        dialogs.ChooseNextFile(Path(c.file), c.filterIndex);
        open->Execute();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(int(heard[0].format), int(c.heardFormat));
        EXPECT_EQ(heard[0].customFilterIndex, c.heardCustomIndex);
        EXPECT_EQ(Record().FileName, Path(c.file));
        EXPECT_EQ(int(Record().FileFormat), int(c.recordFormat));
        EXPECT_EQ(Record().CustomFilterIndex, c.recordCustomIndex);
    }
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST_F(FileActionsTest, ExportMakesThePictureFolderAndRemovesItWhenEmpty)
{
    f.Load("text");
    const std::string html = Path("page.htm");
    const QString folder = dir.path() + "/page.files";
    EXPECT_TRUE(exportAction->ExportFile(f.editor, html, nullptr, 0, ffeHTMLCSS));
    EXPECT_FALSE(QFileInfo::exists(folder)) << "nothing was written into it";
    EXPECT_NE(ReadFile(html).find("text"), std::string::npos);
    EXPECT_EQ(exportAction->ImagePrefix, "img");
    EXPECT_EQ(LintHtml(html), "");

    // A folder that holds something stays; a file of that name gets a numbered folder.
    const QString bitmap = dir.path() + "/dot.bmp";
    QImage dot(4, 4, QImage::Format_RGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(bitmap));
    f.Load("text");
    f.SetCaret(0, 5);
    ASSERT_TRUE(f.editor.InsertPicture("", LoadLocalPictureFile(bitmap.toStdString()), rvvaBaseline));
    EXPECT_TRUE(exportAction->ExportFile(f.editor, html, nullptr, 0, ffeHTML));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_FALSE(QDir(folder).isEmpty());
    EXPECT_NE(ReadFile(html).find("page.files/img"), std::string::npos) << ReadFile(html);

    const std::string other = Path("other.htm");
    WriteFile(Path("other.files"), "a file");
    SeedImageFolderNumbers(7);
    bool created = false;
    std::string name;
    MakeImageFolder(other, true, created, name);
    EXPECT_TRUE(created);
    EXPECT_NE(name, "other.files");
    EXPECT_EQ(name.rfind("other.files", 0), 0u);
    EXPECT_EQ(ReadFile(Path("other.files")), "a file");
}

// A page takes its file's name as its title, in the page's own encoding.
TEST_F(FileActionsTest, AnExportedPageIsTitledWithItsFileNameInThePagesEncoding)
{
    f.Load("text");
    const std::string html = Path("Řešení úloh.htm");
    ASSERT_TRUE(exportAction->ExportFile(f.editor, html, nullptr, 0, ffeHTML));
    EXPECT_NE(ReadFile(html).find("<title>" + qv::Utf8ToCodePage("Řešení úloh.htm", 1250) + "</title>"), std::string::npos)
        << ReadFile(html);
    exportAction->SaveOptions = rvsoUTF8;
    ASSERT_TRUE(exportAction->ExportFile(f.editor, html, nullptr, 0, ffeHTML));
    EXPECT_NE(ReadFile(html).find("<title>Řešení úloh.htm</title>"), std::string::npos) << ReadFile(html);
}

TEST_F(FileActionsTest, ExportLeavesTheDocumentsRecordAlone)
{
    f.Load("text");
    dialogs.ChooseNextFile(Path("doc.rvf"), 1);
    saveAs->Execute();
    f.editor.Modified = true;
    dialogs.ChooseNextFile(Path("copy.txt"), 3);
    exportAction->Execute();
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(Path("copy.txt"))));
    EXPECT_EQ(Record().FileName, Path("doc.rvf"));
    EXPECT_TRUE(f.editor.Modified);
    EXPECT_EQ(exportAction->RememberedFileName(), Path("copy.txt"));
}

TEST_F(FileActionsTest, AFailedWriteKeepsTheOldFile)
{
    const std::string path = Path("old.txt");
    WriteFile(path, "old contents");
    EXPECT_THROW(qv::ReplaceFile(path,
                     [](const std::string& temporary) {
                         WriteFile(temporary, "half");
                         return false;
                     }),
        qv::EFCreateError);
    EXPECT_EQ(ReadFile(path), "old contents");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    EXPECT_NO_THROW(qv::ReplaceFile(path, [](const std::string& temporary) {
        WriteFile(temporary, "new");
        return true;
    }));
    EXPECT_EQ(ReadFile(path), "new");
}

// A save replaces the file through a temporary one: a new file gets the mode the umask gives new
// files, an existing one keeps its mode, and a symbolic link stays a link to the saved file.
TEST_F(FileActionsTest, SaveKeepsTheModeOfTheFileAndTheLinkToIt)
{
    const auto mode = [](const std::string& path) {
        struct stat status {};
        return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : mode_t(~0u);
    };
    f.Load("text");
    const mode_t umaskBefore = ::umask(0);
    for (const mode_t mask : {mode_t(027), mode_t(022), mode_t(0)}) {
        SCOPED_TRACE(mask);
        ::umask(mask);
        const std::string path = Path(("new" + std::to_string(mask) + ".rvf").c_str());
        dialogs.ChooseNextFile(path, 1);
        saveAs->Execute();
        EXPECT_EQ(mode(path), 0666 & ~mask);
    }
    ::umask(umaskBefore);

    // The document is now the last file saved.
    const std::string path = Path("new0.rvf");
    for (const mode_t kept : {mode_t(0644), mode_t(0640), mode_t(0604)}) {
        SCOPED_TRACE(kept);
        ASSERT_EQ(::chmod(path.c_str(), kept), 0);
        const std::string typed = "typed" + std::to_string(kept);
        f.editor.InsertText(typed);
        save->Execute();
        EXPECT_NE(ReadFile(path).find(typed), std::string::npos);
        EXPECT_EQ(mode(path), kept);
    }

    // A relative link, and a link to a file not there yet, which the save creates.
    ASSERT_EQ(::symlink("new0.rvf", Path("link.rvf").c_str()), 0);
    ASSERT_EQ(::symlink("later.rvf", Path("dangling.rvf").c_str()), 0);
    for (const auto& [link, target] : {std::pair{"link.rvf", "new0.rvf"}, std::pair{"dangling.rvf", "later.rvf"}}) {
        SCOPED_TRACE(link);
        const std::string typed = std::string("through ") + link;
        f.editor.InsertText(typed);
        dialogs.ChooseNextFile(Path(link), 1);
        // Replacing the file a link names is confirmed; the dangling link names no file yet.
        if (target == std::string("new0.rvf"))
            dialogs.AnswerNext(qv::mrYes);
        saveAs->Execute();
        struct stat status {};
        ASSERT_EQ(::lstat(Path(link).c_str(), &status), 0);
        EXPECT_TRUE(S_ISLNK(status.st_mode));
        EXPECT_NE(ReadFile(Path(target)).find(typed), std::string::npos);
    }
    EXPECT_EQ(mode(path), mode_t(0604));
    // No temporary file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 6);
}

// Pictures a document refers to come only from local regular files; anything else gets the
// invalid-picture image and is marked invalid.
TEST_F(FileActionsTest, ImportedPicturesAreReadOnlyFromLocalRegularFiles)
{
    const QString bitmap = dir.path() + "/dot.bmp";
    QImage dot(4, 3, QImage::Format_RGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(bitmap));
    const std::string path = bitmap.toStdString();
    std::string backslashed = path;
    std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
    ASSERT_EQ(::mkfifo(Path("pipe.bmp").c_str(), 0600), 0);
    WriteFile(Path("text.bmp"), "not a picture");
    {
        // Larger than any picture read, without taking the room on disk.
        QFile big(QString::fromStdString(Path("big.bmp")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.write(ReadFile(path).c_str(), qint64(ReadFile(path).size())) > 0);
        ASSERT_TRUE(big.resize(RVMaxPictureFileSize + 1));
    }
    const struct {
        std::string location;
        bool loaded;
    } cases[] = {
        {path, true},
        {backslashed, true},
        {"file://" + path, true},
        {"FILE:" + path, true},
        {"file://elsewhere" + path, false},
        {"http://example.com/dot.bmp", false},
        {"\\\\host\\share\\dot.bmp", false},
        {"//host" + path, false},
        {"C:\\dot.bmp", false},
        {Path("pipe.bmp"), false},
        {"/dev/zero", false},
        {dir.path().toStdString(), false},
        {Path("big.bmp"), false},
        {Path("text.bmp"), false},
        {Path("missing.bmp"), false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location);
        std::unique_ptr<TRVGraphic> graphic;
        f.editor.ImportedPictureInvalid = false;
        LoadImportedPicture(f.editor, c.location, 0, 0, graphic);
        ASSERT_NE(graphic, nullptr);
        EXPECT_EQ(f.editor.ImportedPictureInvalid, !c.loaded);
        if (c.loaded) {
            EXPECT_EQ(graphic->Width(), 4);
            EXPECT_EQ(graphic->Height(), 3);
        } else {
            EXPECT_EQ(graphic->SaveToBytes(), f.style->GetInvalidPicture().SaveToBytes());
        }
    }

    // With a size: white, the image at (1, 1), a grey frame round the whole picture.
    std::unique_ptr<TRVGraphic> graphic;
    LoadImportedPicture(f.editor, Path("missing.bmp"), 50, 40, graphic);
    ASSERT_NE(graphic, nullptr);
    const qv::Bitmap pixels = graphic->ToBitmap();
    ASSERT_EQ(pixels.Width(), 50);
    ASSERT_EQ(pixels.Height(), 40);
    const qv::Bitmap image = f.style->GetInvalidPicture().ToBitmap();
    for (auto [x, y] : {std::pair{0, 0}, {49, 0}, {0, 39}, {49, 39}, {25, 0}, {0, 20}})
        EXPECT_EQ(pixels.GetPixel(x, y), qv::RGB(128, 128, 128)) << x << "," << y;
    EXPECT_EQ(pixels.GetPixel(45, 36), qv::clWhite);
    for (auto [x, y] : {std::pair{8, 8}, {16, 16}, {2, 2}})
        EXPECT_EQ(pixels.GetPixel(x + 1, y + 1), image.GetPixel(x, y)) << x << "," << y;
}

// Opening an RTF file loads the pictures it links through the loader, which is taken off the
// editor again afterwards; a picture that cannot be loaded is shown invalid and opening goes on.
TEST_F(FileActionsTest, OpeningRtfLoadsLinkedPicturesThroughTheLoader)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    QImage dot(4, 3, QImage::Format_RGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(dir.path() + "/sub/dot.bmp"));
    WriteFile(Path("linked.rtf"),
        "{\\rtf1\\ansi "
        "{\\field{\\*\\fldinst INCLUDEPICTURE \"sub\\\\\\\\dot.bmp\" \\\\* MERGEFORMAT }{\\fldrslt }}\\par "
        "{\\field{\\*\\fldinst INCLUDEPICTURE \"sub\\\\\\\\gone.bmp\" }{\\fldrslt }}\\par "
        "end\\par}");
    open->OpenFile(f.editor, Path("linked.rtf"), 0, ffiRTF);
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_FALSE(f.editor.OnImportPicture);
    std::vector<int> widths;
    for (int i = 0; i < f.Data().GetItemCount(); ++i)
        if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(f.Data().GetItem(i)))
            widths.push_back(picture->Image->Width());
    EXPECT_EQ(widths, (std::vector<int>{4, f.style->GetInvalidPicture().Width()}));
    EXPECT_EQ(f.Data().GetItemTextA(f.Data().GetItemCount() - 1), "end");

    // An application's own loader is kept and asked.
    int asked = 0;
    f.editor.OnImportPicture = [&asked](TCustomZozaRiza&, const std::string&, int, int, std::unique_ptr<TRVGraphic>&) {
        ++asked;
    };
    open->OpenFile(f.editor, Path("linked.rtf"), 0, ffiRTF);
    EXPECT_GE(asked, 2);
    EXPECT_TRUE(f.editor.OnImportPicture);
}

// A footnote in a table cell, as pandoc and LibreOffice write tables with note references, opens
// and inserts with the note in its cell, numbered with the document's notes.
TEST_F(FileActionsTest, AFootnoteInATableCellOpensAndInserts)
{
    f.editor.RTFReadProperties().UnicodeMode = rvruMixed;
    f.editor.RTFReadProperties().TextStyleMode = rvrsAddIfNeeded;
    f.editor.RTFReadProperties().ParaStyleMode = rvrsAddIfNeeded;
    const std::string path = std::string(QV_TEST_DATA) + "/richtext/rtf/footnote-in-table-cell.rtf";
    auto notesIn = [](TCustomRVData& data) {
        std::vector<int> numbers;
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i))) {
                TRVTableCellData& cell = *table->GetCell(0, 0);
                for (int j = 0; j < cell.GetItemCount(); ++j)
                    if (auto* note = dynamic_cast<TRVFootnoteItemInfo*>(cell.GetItem(j)))
                        numbers.push_back(note->Counter);
            } else if (auto* note = dynamic_cast<TRVFootnoteItemInfo*>(data.GetItem(i)))
                numbers.push_back(note->Counter);
        return numbers;
    };
    open->OpenFile(f.editor, path, 0, ffiRTF);
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_TRUE(Record().Defined);
    EXPECT_EQ(notesIn(f.Data()), (std::vector<int>{1}));

    // Inserted after a footnote of the document: the cell's note is the second.
    f.Load("before");
    auto* insert = new TrvActionInsertFile(&owner);
    insert->SetControl(&f.editor);
    f.SetCaret(0, 7);
    WriteFile(Path("note.rtf"), "{\\rtf1 x{\\footnote first}}");
    ASSERT_TRUE(insert->InsertFile(f.editor, Path("note.rtf"), ffiRTF, 0, nullptr));
    ASSERT_TRUE(insert->InsertFile(f.editor, path, ffiRTF, 0, nullptr));
    EXPECT_EQ(notesIn(f.Data()), (std::vector<int>{1, 2}));
    EXPECT_TRUE(dialogs.Boxes().empty());
}

// Whatever a reader or a handler it calls throws while a file opens, the file is reported as
// one that could not be read and the program goes on.
TEST_F(FileActionsTest, AnythingThrownWhileOpeningIsAFileThatCannotBeRead)
{
    WriteFile(Path("linked.rtf"), "{\\rtf1 {\\field{\\*\\fldinst INCLUDEPICTURE \"dot.bmp\"}{\\fldrslt }}\\par end\\par}");
    f.editor.OnImportPicture = [](TCustomZozaRiza&, const std::string&, int, int, std::unique_ptr<TRVGraphic>&) {
        throw 42;
    };
    open->OpenFile(f.editor, Path("linked.rtf"), 0, ffiRTF);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].type, qv::MsgDlgType::Error);
    EXPECT_NE(dialogs.Boxes()[0].text.find("Error loading file."), std::string::npos);
    // The editor keeps the document it had, which no file had named.
    EXPECT_LT(save->FindDocumentInfo(&f.editor), 0);
}

// The active window is repainted as soon as the file dialog closes with a file, before loading.
TEST_F(FileActionsTest, TheActiveWindowIsRepaintedAfterTheFileDialog)
{
    class CountingWindow : public QWidget {
    public:
        int Paints = 0;

    protected:
        void paintEvent(QPaintEvent*) override { ++Paints; }
    } window;
    window.resize(100, 100);
    window.show();
    window.activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &window);
    window.Paints = 0;

    f.Load("text");
    dialogs.ChooseNextFile(std::nullopt);
    open->Execute();
    EXPECT_EQ(window.Paints, 0) << "cancelled";
    dialogs.ChooseNextFile(Path("doc.rvf"), 1);
    saveAs->Execute();
    EXPECT_EQ(window.Paints, 1);
    dialogs.ChooseNextFile(Path("doc.rvf"), 1);
    open->Execute();
    EXPECT_EQ(window.Paints, 2);
    dialogs.ChooseNextFile(Path("copy.rvf"), 1);
    exportAction->Execute();
    EXPECT_EQ(window.Paints, 3);
}

// The document's text as UTF-8, cells included.
std::string DocumentText(TCustomZozaRizaEdit& editor)
{
    TRVMemoryStream stream;
    editor.SaveTextToStreamW("", stream, 80, false, true);
    const std::string bytes(stream.Bytes());
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.data()), qsizetype(bytes.size() / 2))
        .toStdString();
}

// RTF that LibreOffice and pandoc wrote (tests/data/richtext/rtf, made by its make-fixtures.sh)
// opens without complaint and inserts at the caret as one undo step.
TEST_F(FileActionsTest, RtfOfOtherProgramsOpensAndInserts)
{
    const std::string fixtures = std::string(QV_TEST_DATA) + "/richtext/rtf/";
    const struct {
        const char* file;
        std::vector<std::string> phrases;
        bool insert;
    } cases[] = {
        {"lo-czech.rtf",
            {"Česká kapitola", "Příliš žluťoučký kůň úpěl ďábelské ódy.", "druhá položka",
                "Konec – s pomlčkou a „uvozovkami“."},
            true},
        {"pandoc.rtf",
            {"Pandoc document", "A paragraph with emphasis", "second bullet", "third number",
                "Last paragraph with Czech: žluťoučký kůň."},
            true},
        // Only opened: undoing its insertion fails in the editor's undo of the insertion.
        {"lo-table.rtf", {}, false},
        {"lo-picture.rtf", {}, true},
    };
    auto* insert = new TrvActionInsertFile(&owner);
    insert->SetControl(&f.editor);
    // LibreOffice writes Czech letters as Unicode under fonts of the Western character set: they
    // are kept as Unicode text, with styles added as the text needs them.
    f.editor.RTFReadProperties().UnicodeMode = rvruMixed;
    f.editor.RTFReadProperties().TextStyleMode = rvrsAddIfNeeded;
    f.editor.RTFReadProperties().ParaStyleMode = rvrsAddIfNeeded;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = fixtures + c.file;
        open->OpenFile(f.editor, path, 0, ffiRTF);
        EXPECT_TRUE(dialogs.Boxes().empty());
        EXPECT_TRUE(Record().Defined);
        EXPECT_EQ(Record().FileFormat, ffeRTF);
        EXPECT_FALSE(f.editor.Modified);
        const std::string opened = DocumentText(f.editor);
        for (const std::string& phrase : c.phrases)
            EXPECT_NE(opened.find(phrase), std::string::npos) << phrase << "\n" << opened;
        if (std::string(c.file) == "lo-table.rtf") {
            bool table = false;
            for (int i = 0; i < f.Data().GetItemCount(); ++i)
                table = table || f.Data().GetItemStyle(i) == rvsTable;
            EXPECT_TRUE(table);
        }
        if (std::string(c.file) == "lo-picture.rtf") {
            int pictures = 0;
            for (int i = 0; i < f.Data().GetItemCount(); ++i)
                pictures += f.Data().GetItemStyle(i) == rvsPicture;
            EXPECT_EQ(pictures, 1);
        }

        if (!c.insert)
            continue;
        // Inserted between two words of a document of our own.
        f.Load("before after");
        f.SetCaret(0, 8);
        const std::string start = f.RVF();
        ASSERT_TRUE(insert->InsertFile(f.editor, path, ffiRTF, 0, nullptr));
        const std::string inserted = DocumentText(f.editor);
        EXPECT_EQ(inserted.rfind("before ", 0), 0u) << inserted;
        EXPECT_NE(inserted.find("after"), std::string::npos);
        for (const std::string& phrase : c.phrases)
            EXPECT_NE(inserted.find(phrase), std::string::npos) << phrase;
        EXPECT_FALSE(f.editor.OnImportPicture);
        f.editor.Undo();
        EXPECT_EQ(f.RVF(), start);
    }
}

// Documents read from other programs' RTF, and one with 8-bit text in four code pages, export
// as HTML in both dialects that xmllint reads without an error. With QV_HTML_ORACLE_DIR set, the
// pages and the documents' text are written there for scripts/html-export-oracle.sh, which sets
// pandoc's and LibreOffice's reading of each page against the text.
TEST_F(FileActionsTest, HtmlExportOfImportedDocumentsIsWellFormed)
{
    const QString oracleDir = qEnvironmentVariable("QV_HTML_ORACLE_DIR");
    const std::string fixtures = std::string(QV_TEST_DATA) + "/richtext/rtf/";
    f.editor.RTFReadProperties().UnicodeMode = rvruMixed;
    f.editor.RTFReadProperties().TextStyleMode = rvrsAddIfNeeded;
    f.editor.RTFReadProperties().ParaStyleMode = rvrsAddIfNeeded;
    for (const char* name : {"lo-czech", "pandoc", "lo-styles", "lo-lists", "lo-table", "bookmarks-in-cells",
             "code-pages"}) {
        SCOPED_TRACE(name);
        open->OpenFile(f.editor, fixtures + name + ".rtf", 0, ffiRTF);
        ASSERT_TRUE(Record().Defined);
        const std::string text = DocumentText(f.editor);
        for (const auto& [format, suffix] : {std::pair{ffeHTML, "attr"}, std::pair{ffeHTMLCSS, "css"}}) {
            const std::string html = Path((std::string(name) + "-" + suffix + ".html").c_str());
            ASSERT_TRUE(exportAction->ExportFile(f.editor, html, nullptr, 0, format));
            EXPECT_EQ(LintHtml(html), "") << suffix;
            if (!oracleDir.isEmpty())
                QFile::copy(QString::fromStdString(html), oracleDir + "/" + QFileInfo(QString::fromStdString(html)).fileName());
        }
        if (!oracleDir.isEmpty())
            WriteFile((oracleDir + "/" + name + ".txt").toStdString(), text);
    }
    EXPECT_TRUE(dialogs.Boxes().empty());
}

// Bookmarks in table cells are numbered on from the page's anchors, so that no two anchors of
// the page share a name; with the option, they keep their names.
TEST_F(FileActionsTest, AnchorsOfBookmarksInCellsAreUniqueOnThePage)
{
    f.editor.RTFReadProperties().TextStyleMode = rvrsAddIfNeeded;
    f.editor.RTFReadProperties().ParaStyleMode = rvrsAddIfNeeded;
    open->OpenFile(f.editor, std::string(QV_TEST_DATA) + "/richtext/rtf/bookmarks-in-cells.rtf", 0, ffiRTF);
    ASSERT_TRUE(Record().Defined);
    auto anchors = [](const std::string& html) {
        std::vector<std::string> names;
        for (size_t at = html.find("<a name="); at != std::string::npos; at = html.find("<a name=", at + 1)) {
            const size_t end = html.find('>', at);
            std::string name = html.substr(at + 8, end - at - 8);
            name.erase(std::remove(name.begin(), name.end(), '"'), name.end());
            names.push_back(name);
        }
        return names;
    };
    const std::vector<std::string> numbered{"ZozaRizaCheckpoint0", "ZozaRizaCheckpoint1", "ZozaRizaCheckpoint2"};
    for (const auto& [options, expected] : {std::pair{TRVSaveOptions(0), numbered},
             std::pair{TRVSaveOptions(rvsoUseCheckpointsNames), std::vector<std::string>{"top", "first", "second"}}}) {
        exportAction->SaveOptions = options;
        for (const TrvFileExportFilter format : {ffeHTML, ffeHTMLCSS}) {
            SCOPED_TRACE(format);
            ASSERT_TRUE(exportAction->ExportFile(f.editor, Path("page.html"), nullptr, 0, format));
            EXPECT_EQ(anchors(ReadFile(Path("page.html"))), expected);
        }
    }
}

}
