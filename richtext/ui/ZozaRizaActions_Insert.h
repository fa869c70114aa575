// The insert actions: the contents of a file, a picture file, a horizontal line and a symbol at the caret.
#pragma once

#include "richtext/ui/ZozaRizaActions_Files.h"

#include "richtext/core/RVItem.h"

// The base rule of the insert actions: disabled while cells of a table are selected.
void RVAUpdateInsertAction(TrvAction& action, QWidget* target);

// "&File...": the contents of a file chosen in the open dialog, read in the format of the
// chosen filter.
class TrvActionInsertFile : public TrvActionCustomFileIO {
    Q_OBJECT
public:
    explicit TrvActionInsertFile(QObject* owner);
    TrvFileImportFilterSet Filter = RVAAllImportFormats;
    // Extra "description|mask" pairs joined by "|".
    std::string CustomFilter;
    // Offer the inserted file's name next time.
    bool AutoUpdateFileName = false;
    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;
    // Inserts the file at the caret in the format; false (after message 227, with the document
    // formatted again) when it could not be read. converter may be nullptr unless format is
    // ffiOfficeConverters, where customFilterIndex is the converter's number.
    bool InsertFile(TCustomZozaRizaEdit& editor, const std::string& fileName, TrvFileImportFilter format,
        int customFilterIndex, TRVOfficeConverter* converter);
    // The file name the dialog offers next.
    const std::string& RememberedFileName() const { return m_fileName; }
};

// "&Picture...": a picture file chosen in the picture dialog.
class TrvActionInsertPicture : public TrvActionCustomIO {
    Q_OBJECT
public:
    explicit TrvActionInsertPicture(QObject* owner);
    // The dialog's filter; empty: the picture dialog's own.
    std::string Filter;
    std::string DefaultExt = "bmp";
    TRVVAlign VAlign = rvvaBaseline;
    // Keep the file name as the picture's image file (one undo step with the insertion).
    bool StoreFileName = false;
    // Use the file name as the item's name.
    bool StoreFileNameInItemName = false;
    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;
    // Inserts the picture file at the caret of the editor holding it; false (after message 228)
    // when the file holds no readable picture.
    bool InsertPictureFile(TCustomZozaRizaEdit& editor, const std::string& fileName);
};

// "&Horizontal Line": a line of Width (its low 8 bits) pixels in Color.
class TrvActionInsertHLine : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionInsertHLine(QObject* owner);
    qv::TColor Color = qv::clWindowText;
    int Width = 1;
    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;
};

enum TRVInsertSymbolType : std::uint8_t { rvisBoth, rvisUnicode, rvisSingleByte };

// "&Symbol...": one character chosen in the Insert Symbol dialog, in a style of its font that
// typing does not switch to; typing then goes on in the previous style.
class TrvActionInsertSymbol : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionInsertSymbol(QObject* owner);
    TRVInsertSymbolType SymbolType = rvisBoth;
    bool AlwaysInsertUnicode = false;
    bool DisplayUnicodeBlocks = true;
    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;
    // Inserts the character in that font and character set at the caret.
    void InsertSymbol(TCustomZozaRizaEdit& editor, std::uint16_t code, const std::string& fontName,
        std::uint8_t charset);

private:
    std::string m_fontName = "Symbol";
    std::uint8_t m_charset = 0;
    std::uint16_t m_code = 0;
    bool m_chosen = false;
};
