// The user that the editing-session fuzz target plays at the editor's dialogs: it answers the
// modal dialogs of the editor (through the dialog answerer their ShowModal consults), the message
// boxes and the common file, colour and font dialogs (through the dialog provider), the colour
// palettes that drop down under a button, and it ends the drags of text it starts. What it sets
// and which button it presses come from the input's bytes; before the session runs, answers may
// be queued instead (the starting document is made with the same dialogs).
#pragma once

#include "fuzz/session/Events.h"
#include "platform/Dialogs.h"
#include "richtext/ui/BaseRVFrm.h"

#include <array>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace session {

// Files a file dialog can choose: pictures and documents, and the folder where the session saves
// files (and finds them again).
struct ChoosableFiles {
    std::vector<std::string> Pictures;
    // A document and the 1-based filter entry of its format in the open and insert dialogs.
    std::vector<std::pair<std::string, int>> Documents;
    std::string Folder;
    // RTF files that hold one note each, a footnote and an endnote: the user inserts a note by
    // inserting one of them (Insert File). No dialog offers them otherwise.
    std::array<std::string, 2> Notes;
};

class User : public TRVDialogAnswerer, public qv::DialogProvider {
public:
    User(Input& in, const ChoosableFiles& files, std::function<void(const std::string&)> note);

    // An answer for the next modal dialog of the editor, used before the input decides.
    void AnswerNext(std::function<int(TfrmRVBase&)> answer) { m_scripted.push_back(std::move(answer)); }
    // The file the next open or insert dialog chooses, with the 1-based entry of its filter,
    // before the input decides.
    void ChooseNext(const std::string& path, int filter) { m_chosen.emplace_back(path, filter); }
    // The errors that reached the application's error box: a command's exception that was
    // caught and shown. The boxes of dialogs and commands that report what the user asked for
    // (a colour to choose, a file that cannot be read) are answered as other boxes are.
    const std::vector<std::string>& ShownErrors() const { return m_errors; }
    void ClearShownErrors() { m_errors.clear(); }

    // ---- the editor's modal dialogs ----
    int Answer(TfrmRVBase& dialog) override;

    // ---- message boxes and common dialogs ----
    int MessageDlg(const std::string& text, qv::MsgDlgType type, qv::MsgDlgButtons buttons) override;
    void ErrorBox(const std::string& text) override;
    std::optional<std::string> FileDialog(qv::FileDialogKind kind, const qv::FileDialogOptions& options) override;
    std::optional<qv::TColor> ColorDialog(qv::TColor color, std::array<qv::TColor, 16>& customColors) override;
    std::optional<qv::TFont> FontDialog(const qv::TFont& font) override;
    bool PrintDialog(qv::PrintDialogOptions& options) override;

    // Prints the controls of each dialog with their numbers (QV_SESSION_VERBOSE).
    bool Verbose = false;
    // The pages the print dialog last printed; cleared by the session before each command.
    std::optional<qv::PrintRange> Printed;

    // A colour palette dropped down and still open, answered: a colour button chosen, or closed
    // with Escape. False when none is open.
    bool AnswerPalette();

    // Operates one control of a dialog as the user does: clicks a button, types into a field,
    // picks an entry of a list, switches a page, clicks into a grid.
    void Operate(QWidget& dialog);

private:
    std::vector<QWidget*> Controls(QWidget& dialog);

    Input& m_in;
    const ChoosableFiles& m_files;
    std::function<void(const std::string&)> m_note;
    std::deque<std::function<int(TfrmRVBase&)>> m_scripted;
    std::deque<std::pair<std::string, int>> m_chosen;
    std::vector<std::string> m_errors;
    int m_depth = 0;
};

} // namespace session
