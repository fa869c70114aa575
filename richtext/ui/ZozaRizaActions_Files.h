// The file actions: New, Open, Save, Save As and Export, the format filters of their dialogs and
// the record each editor's document keeps of its file. Files are written through a temporary
// file in the target's folder that replaces the target only when it is complete.
#pragma once

#include "richtext/ui/ZozaRizaActions.h"

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TRVGraphic;
class TRVOfficeConverter;

// The formats of opening and inserting; those of opening are ffiRVF .. ffiCustom.
enum TrvFileImportFilter : std::uint8_t {
    ffiRVF, ffiRTF, ffiTextANSI, ffiTextUnicode, ffiTextAuto, ffiCustom, ffiOfficeConverters
};
using TrvFileOpenFilter = TrvFileImportFilter;
// Sets of formats, one bit per value (bit 0 the document format).
using TrvFileImportFilterSet = std::uint8_t;
using TrvFileExportFilterSet = std::uint8_t;
constexpr std::uint8_t RVAFormatBit(int format) { return std::uint8_t(1u << format); }
constexpr TrvFileImportFilterSet RVAAllOpenFormats = 0x3F;
constexpr TrvFileImportFilterSet RVAAllImportFormats = 0x7F;
constexpr TrvFileExportFilterSet RVAAllSaveFormats = 0x1F;
constexpr TrvFileExportFilterSet RVAAllExportFormats = 0xFF;

// A dialog filter of the formats in the set (pairs of description and masks joined by "|",
// UTF-8) and, in indexList, the format of each built-in or custom entry: the format number, or
// -1, -2, ... for the entries of customFilter; the converter's entries follow without one.
std::string BuildImportFilter(TrvFileImportFilterSet formats, std::vector<int>& indexList,
    const std::string& customFilter, TRVOfficeConverter* converter);
std::string BuildExportFilter(TrvFileExportFilterSet formats, std::vector<int>& indexList,
    const std::string& customFilter, TRVOfficeConverter* converter);
// The format of the 0-based entry index: beyond the list a converter (customFilterIndex its
// number), a negative entry a custom format (customFilterIndex its 1-based number), else the
// entry (customFilterIndex 0).
void DecodeImportFilterIndex(const std::vector<int>& indexList, int index, TrvFileImportFilter& format,
    int& customFilterIndex);
void DecodeExportFilterIndex(const std::vector<int>& indexList, int index, TrvFileExportFilter& format,
    int& customFilterIndex);

// What the save action knows of one editor's document.
struct TrvaDocumentInfo {
    QPointer<TCustomZozaRizaEdit> Editor;
    std::string FileName;
    TrvFileSaveFilter FileFormat = ffeRVF;
    int CustomFilterIndex = 0;
    // The file name names a file that was opened or saved.
    bool Defined = false;
    // The user accepted that saving in WarnedFileFormat may lose formatting.
    bool LostFormatWarned = false;
    TrvFileSaveFilter WarnedFileFormat = ffeRVF;
    int WarnedCustomFilterIndex = 0;
};

class TrvActionSave;
class TrvActionSaveAs;

// "&New": asks to save a modified document, then empties the editor and resets its record.
class TrvActionNew : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionNew(QObject* owner);
    // The save action keeping the records; none: the first one of the same owner.
    QPointer<TrvActionSave> ActionSave;
    std::function<void(TrvActionNew&)> OnNew;

    // Background colour, margins, background picture, current styles and (when the editor saves
    // them) document properties back to their defaults; raises OnNew.
    void ResetDocument(TCustomZozaRizaEdit& editor);
    void ExecuteTarget(QWidget* target) override;

protected:
    // The save action to use; raises qv::Exception "TrvActionSave object is not assigned!".
    TrvActionSave& FindSaveAction();
};

// "&Open...": asks to save a modified document and opens a file chosen in the open dialog.
class TrvActionOpen : public TrvActionNew {
    Q_OBJECT
public:
    explicit TrvActionOpen(QObject* owner);
    TrvFileImportFilterSet Filter = RVAAllOpenFormats;
    std::string CustomFilter;
    std::string DialogTitle;
    std::string InitialDir;
    // Raised once a file is open, with the format and custom index that were asked for (text
    // detected by its kind stays ffiTextAuto), whatever format the file was read as.
    std::function<void(TrvActionOpen&, TCustomZozaRizaEdit&, const std::string& fileName, TrvFileOpenFilter format,
        int customFilterIndex)>
        OnOpenFile;

    // Loads the file into the editor in the format. A file that cannot be read is reported
    // (message 227); the editor keeps what was read and counts as modified, and its record
    // names no saved file, so that Save asks for a name and never overwrites the original.
    void OpenFile(TCustomZozaRizaEdit& editor, const std::string& fileName, int customFilterIndex,
        TrvFileOpenFilter format);
    void ExecuteTarget(QWidget* target) override;

private:
    int m_filterIndex = 1;
};

// "&Save": saves the document to its file in its format; a document without a file runs Save As.
class TrvActionSave : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionSave(QObject* owner);
    ~TrvActionSave() override;
    QPointer<TrvActionSaveAs> ActionSaveAs;
    // The formats that may lose formatting: the user is asked once per format.
    TrvFileExportFilterSet LostFormatWarning = RVAFormatBit(ffeRTF) | RVAFormatBit(ffeTextANSI)
        | RVAFormatBit(ffeTextUnicode) | RVAFormatBit(ffeCustom);
    std::function<void(TrvActionSave&, TCustomZozaRizaEdit&, const std::string& fileName, TrvFileSaveFilter format,
        int customFilterIndex)>
        OnSaving;
    std::function<void(TrvActionSave&, TCustomZozaRizaEdit&, const std::string& fileName, TrvFileSaveFilter format,
        bool isNew)>
        OnDocumentFileChange;

    // The editor's record; -1 when it has none.
    int FindDocumentInfo(const TCustomZozaRizaEdit* editor) const;
    TrvaDocumentInfo& DocumentInfo(int index) { return *m_documents[size_t(index)]; }
    int DocumentCount() const { return int(m_documents.size()); }
    // Stores the editor's record (made when missing); then saves now, or raises
    // OnDocumentFileChange.
    void SetDocumentInfo(TCustomZozaRizaEdit& editor, const std::string& fileName, TrvFileSaveFilter format,
        int customFilterIndex, bool defined, bool saveNow, bool skipWarning, bool markWarned);
    // Saves the record's document; false when the user declined, cancelled Save As or saving
    // failed (reported with message 229; the record then names no saved file).
    bool SaveDocument(int index, bool skipWarning);
    // Whether the editor's document may be replaced: unmodified, or the user answered No, or Yes
    // and the save worked.
    bool QueryCloseDocument(TCustomZozaRizaEdit& editor);
    // The save-as action; raises qv::Exception "TrvActionSaveAs object is not assigned!".
    TrvActionSaveAs& FindSaveAsAction();
    // Asks message 224, naming the file to be written (without its folder), about the format
    // unless the user accepted it for the record of that index already (-1: no record); false
    // on No.
    bool AcceptLostFormat(int index, const std::string& fileName, TrvFileSaveFilter format, int customFilterIndex,
        bool& asked);

    void ExecuteTarget(QWidget* target) override;

private:
    void DocumentFileChanged(int index);
    std::vector<std::unique_ptr<TrvaDocumentInfo>> m_documents;
};

// The base of the actions with a file dialog.
class TrvActionCustomIO : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionCustomIO(QObject* owner);
    std::string DialogTitle;
    std::string InitialDir;

protected:
    int m_filterIndex = 1;
    std::string m_fileName;
};

class TrvActionCustomFileIO : public TrvActionCustomIO {
    Q_OBJECT
public:
    explicit TrvActionCustomFileIO(QObject* owner);
};

// "Save &As...": saves under a name and format chosen in the save dialog, which become the
// document's.
class TrvActionSaveAs : public TrvActionCustomFileIO {
    Q_OBJECT
public:
    explicit TrvActionSaveAs(QObject* owner);
    QPointer<TrvActionSave> ActionSave;
    TrvFileExportFilterSet Filter = RVAAllSaveFormats;
    std::string CustomFilter;
    void ExecuteTarget(QWidget* target) override;
};

// "&Export...": writes a copy in a chosen format without touching the document's own file
// name, format or modified state. HTML pictures go into a folder beside the HTML file.
class TrvActionExport : public TrvActionCustomFileIO {
    Q_OBJECT
public:
    explicit TrvActionExport(QObject* owner);
    TrvFileExportFilterSet Filter = RVAAllExportFormats;
    std::string CustomFilter;
    std::string FileTitle;
    std::string ImagePrefix = "img";
    unsigned SaveOptions = 0;
    bool CreateDirectoryForHTMLImages = true;
    bool AutoUpdateFileName = true;

    // Exports the editor's document; false (after message 229) when it failed. converter may be
    // nullptr unless format is ffeOfficeConverters.
    bool ExportFile(TCustomZozaRizaEdit& editor, const std::string& fileName, TRVOfficeConverter* converter,
        int customFilterIndex, TrvFileExportFilter format);
    void ExecuteTarget(QWidget* target) override;
    // The file name the dialog offers next.
    const std::string& RememberedFileName() const { return m_fileName; }
};

// The OnImportPicture handler installed while files are opened and inserted: loads the picture
// of a location a document refers to. Backslashes count as slashes; only local files are read
// (a path, or a "file:" address naming no other host), never other schemes nor "\\host"
// shares. What cannot be loaded gets the style sheet's invalid-picture image, marked invalid
// (ImportedPictureInvalid): with a size asked for, a white picture of that size with a grey frame
// and the image at (1, 1); otherwise a copy of the image.
void LoadImportedPicture(TCustomZozaRiza& sender, const std::string& location, int width, int height,
    std::unique_ptr<TRVGraphic>& graphic);
// Installs LoadImportedPicture as OnImportPicture of the editor and of the cell editors open in
// it that have no handler of their own, and takes it off them again when the scope ends.
class TRVImportPictureScope {
public:
    explicit TRVImportPictureScope(TCustomZozaRizaEdit& editor);
    ~TRVImportPictureScope();
    TRVImportPictureScope(const TRVImportPictureScope&) = delete;
    TRVImportPictureScope& operator=(const TRVImportPictureScope&) = delete;

private:
    std::vector<QPointer<TCustomZozaRizaEdit>> m_installed;
};

// The picture folder of an HTML file: with create, "<name>.files" beside it (a random number is
// appended when a file of that name exists), made when missing; created tells whether this call
// made it; folder is its name relative to the HTML file's folder, empty without create or when
// it could not be made.
void MakeImageFolder(const std::string& fileName, bool create, bool& created, std::string& folder);
// Seeds the numbers MakeImageFolder appends.
void SeedImageFolderNumbers(unsigned seed);
// The format a file's content shows itself to be, whatever its name: ffiRTF for one that
// begins with "{\rtf", ffiRVF for one that begins with the version record every document file
// begins with ("-8 1 " and a sub-version on a line of its own); nullopt for any other file and
// for one that cannot be read.
std::optional<TrvFileImportFilter> DocumentFormatOfFile(const std::string& fileName);
// Whether the path is an existing folder.
bool IsDirectory(const std::string& path);
