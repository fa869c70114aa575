// Message boxes and the common file dialogs, behind one interface that tests replace.
#pragma once

#include "platform/Graphics.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QDialog;
class QTranslator;

namespace qv {

// The kind of a message box: its icon and caption.
enum class MsgDlgType { Warning, Error, Information, Confirmation, Custom };

// Buttons of a message box; combine with |.
enum MsgDlgButton : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
    mbAll = 1u << 7,
    mbNoToAll = 1u << 8,
    mbYesToAll = 1u << 9,
};
using MsgDlgButtons = unsigned;

// The answer of a message box. Closing a box without pressing a button gives the answer of its
// escape button: Cancel when it has one, else No, else OK, else mrCancel.
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
    mrAll = 8,
    mrNoToAll = 9,
    mrYesToAll = 10,
};

// The picture kinds are file dialogs that show a preview of the selected picture.
enum class FileDialogKind { Open, Save, OpenPicture, SavePicture };

// Settings of an open or save dialog. Texts and paths are UTF-8.
struct FileDialogOptions {
    std::string title;      // empty: the toolkit's own title
    std::string filter;     // pairs "Description|pattern" joined by "|", patterns split by ";"
    int filterIndex = 1;    // 1-based index of the pair shown first
    // The extension a save dialog gives a name typed without one when the chosen filter names
    // none of its own ("*.*"); a leading "*." or "." is ignored.
    std::string defaultExt;
    std::string initialDir; // the folder the dialog starts in
    std::string fileName;   // the preset file name (may include a folder)
    // When set, receives the 1-based index of the filter pair the user left chosen (filterIndex
    // when the dialog cannot tell).
    int* chosenFilterIndex = nullptr;
};

// The print dialog's choices: which pages (all, the selection or a range), the range, the copies
// and whether they are collated. MinPage and MaxPage bound the range the user may type.
enum class PrintRange { All, Selection, Pages };
struct PrintDialogOptions {
    PrintRange Range = PrintRange::All;
    int FromPage = 1;
    int ToPage = 1;
    int MinPage = 1;
    int MaxPage = 1;
    int Copies = 1;
    bool Collate = false;
    // The choices the dialog offers besides all pages.
    bool AllowSelection = false;
    bool AllowPages = true;
};

// What every message box and file dialog of the program goes through.
class DialogProvider {
public:
    virtual ~DialogProvider() = default;

    // Shows `text` (UTF-8) and returns the answer (a ModalResult).
    virtual int MessageDlg(const std::string& text, MsgDlgType type, MsgDlgButtons buttons) = 0;
    // The same box under its own caption (UTF-8) in place of the type's; a provider without
    // captions shows it as MessageDlg does.
    virtual int MessageBox(const std::string& text, const std::string& caption, MsgDlgType type, MsgDlgButtons buttons)
    {
        (void)caption;
        return MessageDlg(text, type, buttons);
    }
    // The application's error box of a failure that reached a command (ShowErrorMessage): an
    // error box with an OK button, as MessageDlg shows it. A provider that tells this box from a
    // dialog's own error boxes overrides it.
    virtual void ErrorBox(const std::string& text) { MessageDlg(text, MsgDlgType::Error, mbOK); }

    // The chosen file's path, or nothing when the user cancelled.
    virtual std::optional<std::string> FileDialog(FileDialogKind kind, const FileDialogOptions& options) = 0;

    // The colour dialog, starting on `color`: the chosen RGB colour, or nothing when the user
    // cancelled. `customColors` are the dialog's 16 custom colours; on OK they hold the user's.
    virtual std::optional<TColor> ColorDialog(TColor color, std::array<TColor, 16>& customColors) = 0;

    // The font dialog, starting on `font`: the chosen face, size, style and charset with the
    // rest of `font` kept, or nothing when the user cancelled.
    virtual std::optional<TFont> FontDialog(const TFont& font) = 0;

    // The print dialog for the current printer (Printers().CurrentPrinter(), whose settings it
    // may change), starting on `options`: true with the user's choices in `options`, false when
    // the user cancelled (options unchanged).
    virtual bool PrintDialog(PrintDialogOptions& options) = 0;
};

// The provider in use: the Qt dialogs unless a test installed its own.
DialogProvider& Dialogs();

// Installs `provider` for the lifetime of the guard and restores the previous one afterwards.
class ScopedDialogProvider {
public:
    explicit ScopedDialogProvider(DialogProvider& provider);
    ~ScopedDialogProvider();
    ScopedDialogProvider(const ScopedDialogProvider&) = delete;
    ScopedDialogProvider& operator=(const ScopedDialogProvider&) = delete;

private:
    DialogProvider* m_previous;
};

// Shorthands over Dialogs().
int MessageDlg(const std::string& text, MsgDlgType type, MsgDlgButtons buttons);
int MessageBox(const std::string& text, const std::string& caption, MsgDlgType type, MsgDlgButtons buttons);
void ShowMessage(const std::string& text);
// The application's error box for a failure that reached a command: the message and an OK button.
void ShowErrorMessage(const std::string& text);
// Runs a handler that the event loop reached (a command, a dialog's button): an exception it
// raises ends here and is shown in the application's error box (one of no known kind as a
// general error), as the program shows its other errors. The box cannot come back without end:
// - an error raised while a box is shown (by a handler the box's own event loop runs) goes to
//   the standard error stream at once and is shown once that box has closed;
// - an error raised during an event's delivery (ErrorOrigin) is shown once for its receiver and
//   event type until the user acts again (UserActed): a handler failing on every delivery (a
//   timer, a repaint) shows one box and then only the error stream hears of it;
// - an error outside any delivery (a direct call) is always shown.
// Returns false when the handler raised an exception.
bool Guarded(const std::function<void()>& handler);

// Marks, while it lives, the delivery of an event to a receiver as the origin of what Guarded
// catches (the innermost such scope counts). Deliveries nest as scopes do.
class ErrorOrigin {
public:
    ErrorOrigin(const void* receiver, int eventType);
    ~ErrorOrigin();
    ErrorOrigin(const ErrorOrigin&) = delete;
    ErrorOrigin& operator=(const ErrorOrigin&) = delete;
};

// The user gave the program new input (a key, a click, a text an input method commits): an error of an origin already shown may
// be shown again. Input that reaches an open error box (its own OK) does not count.
void UserActed();
// The path the user chose in an open or save dialog, or nothing when the user cancelled. A save
// dialog works as a Windows one does: a name typed without an extension takes the extension of
// the chosen filter (its first pattern's, "*.txt" giving ".txt"), or defaultExt when that filter
// names none; when the file of that name exists, a question naming it asks whether to replace
// it, and No shows the dialog again.
std::optional<std::string> PromptForFileName(FileDialogKind kind, const FileDialogOptions& options);

// The path a save dialog writes for `path` as the user typed it, with the 1-based filter pair
// `filterIndex` of `filter` chosen: `path` as it is when its name has an extension (a dot after
// its first character), else with the filter's extension or `defaultExt` appended; as it is
// when neither gives one.
std::string WithSaveExtension(const std::string& path, const std::string& filter, int filterIndex,
    const std::string& defaultExt);

// The filter of the picture dialogs before a caller sets its own: every picture type the
// platform reads (BMP, JPEG, PNG, icons and metafiles), all of them first.
std::string GraphicFileFilter();

// The colour dialog component: the colour it starts on and hands back, and its custom colours.
// A QObject, so that settings holding one (QPointer) forget it when it is destroyed; a copy
// takes the colour and the custom colours only.
class TColorDialog : public QObject {
public:
    TColor Color = clBlack;
    std::array<TColor, 16> CustomColors;

    TColorDialog() { CustomColors.fill(clWhite); }
    TColorDialog(const TColorDialog& other)
        : QObject()
        , Color(other.Color)
        , CustomColors(other.CustomColors)
    {
    }
    TColorDialog& operator=(const TColorDialog& other)
    {
        Color = other.Color;
        CustomColors = other.CustomColors;
        return *this;
    }
    // Shows the dialog; true, with Color the chosen colour, when the user confirmed it.
    bool Execute();
};

// The font dialog component.
class TFontDialog {
public:
    TFont Font;
    // Shows the dialog; true, with Font the chosen font, when the user confirmed it.
    bool Execute();
};

// The print dialog component.
class TPrintDialog {
public:
    PrintDialogOptions Options;
    // Shows the dialog; true, with Options the user's choices, when the user confirmed it.
    bool Execute();
};

// The open and save picture dialogs: file dialogs with a preview whose filter starts as
// GraphicFileFilter(). Execute shows the dialog (through PromptForFileName) and, when the user
// chose a file, puts its path into Options.fileName and returns true.
class TPictureDialog {
public:
    FileDialogOptions Options;
    bool Execute();
    const std::string& FileName() const { return Options.fileName; }

protected:
    explicit TPictureDialog(FileDialogKind kind);

private:
    FileDialogKind m_kind;
};

class TOpenPictureDialog : public TPictureDialog {
public:
    TOpenPictureDialog()
        : TPictureDialog(FileDialogKind::OpenPicture)
    {
    }
};

class TSavePictureDialog : public TPictureDialog {
public:
    TSavePictureDialog()
        : TPictureDialog(FileDialogKind::SavePicture)
    {
    }
};

// The Qt name filter list ("Model (*.qvm);;…") of a filter in the "Description|pattern" form.
// A pattern list "*.a;*.b" becomes "*.a *.b"; a trailing description without pattern is dropped.
// A description that already ends with its patterns in parentheses ("Text (*.txt)|*.txt") shows
// them once, written as Qt reads them.
std::string QtNameFilters(const std::string& filter);
// Whether two entries of a filter in the "Description|pattern" form have the same patterns (in
// any order), so that only their place in the list tells them apart.
bool FilterPatternsRepeat(const std::string& filter);

// Installs the toolkit's own texts in `language` (for instance "cs"): the buttons of message
// boxes and the texts of the file and print dialogs, from the system's translations of Qt. The
// translator belongs to the application; nullptr when the system has none for that language.
QTranslator* InstallToolkitTranslation(const std::string& language);

// Enter in a field of a dialog presses the dialog's default push button, and no button at all in
// a dialog that has none: Qt would otherwise make the first push button of such a dialog its
// default (auto-default) when it shows, so that Enter pressed a button nobody chose. A dialog
// with a default button keeps Qt's habit that a focused button answers Enter. Call it once the
// dialog's push buttons exist.
void KeepDefaultButtonOnly(QDialog& dialog);

}
