// A dialog provider for tests: scripted answers for message boxes and the common dialogs.
#pragma once

#include "platform/Dialogs.h"

#include <deque>
#include <vector>

namespace qv {

// Answers message boxes and the file, colour and font dialogs from queues that a test fills,
// and records every box and dialog shown. A box whose only button is OK needs no scripted
// answer (it gets mrOk); any other box or a dialog without a scripted answer throws
// qv::Exception, so a test that did not expect the question fails visibly.
class ScriptedDialogs : public DialogProvider {
public:
    struct Box {
        std::string text;
        MsgDlgType type;
        MsgDlgButtons buttons;
        std::string caption; // empty for a box under its type's caption
    };
    struct FileRequest {
        FileDialogKind kind;
        FileDialogOptions options;
    };

    // Queues the answer of the next box that has buttons besides OK.
    void AnswerNext(int modalResult) { m_answers.push_back(modalResult); }
    // Queues the outcome of the next file dialog; nothing stands for Cancel.
    void ChooseNextFile(std::optional<std::string> path)
    {
        m_files.push_back(std::move(path));
        m_fileFilters.push_back(0);
    }
    // The same, with the filter pair (1-based) the user picked; without one the dialog's own
    // filterIndex is reported.
    void ChooseNextFile(std::string path, int filterIndex)
    {
        m_files.push_back(std::move(path));
        m_fileFilters.push_back(filterIndex);
    }
    // Queues the outcome of the next colour dialog; nothing stands for Cancel.
    void ChooseNextColor(std::optional<TColor> color) { m_colors.push_back(color); }
    // Queues the outcome of the next font dialog; nothing stands for Cancel.
    void ChooseNextFont(std::optional<TFont> font) { m_fonts.push_back(std::move(font)); }
    // Queues the outcome of the next print dialog; nothing stands for Cancel.
    void ChooseNextPrint(std::optional<PrintDialogOptions> choice) { m_prints.push_back(std::move(choice)); }

    const std::vector<Box>& Boxes() const { return m_boxes; }
    const std::vector<FileRequest>& FileRequests() const { return m_fileRequests; }
    // The colour each colour dialog started on.
    const std::vector<TColor>& ColorRequests() const { return m_colorRequests; }
    // The font each font dialog started on.
    const std::vector<TFont>& FontRequests() const { return m_fontRequests; }
    // The options each print dialog started on.
    const std::vector<PrintDialogOptions>& PrintRequests() const { return m_printRequests; }
    // True when every queued answer has been used.
    bool AllAnswersUsed() const { return m_answers.empty() && m_files.empty() && m_colors.empty() && m_fonts.empty()
            && m_prints.empty(); }

    int MessageDlg(const std::string& text, MsgDlgType type, MsgDlgButtons buttons) override;
    int MessageBox(const std::string& text, const std::string& caption, MsgDlgType type, MsgDlgButtons buttons) override;
    std::optional<std::string> FileDialog(FileDialogKind kind, const FileDialogOptions& options) override;
    std::optional<TColor> ColorDialog(TColor color, std::array<TColor, 16>& customColors) override;
    std::optional<TFont> FontDialog(const TFont& font) override;
    // A scripted choice replaces the options whole.
    bool PrintDialog(PrintDialogOptions& options) override;

private:
    std::deque<int> m_answers;
    std::deque<std::optional<std::string>> m_files;
    // The filter index of each queued file answer; 0 for the dialog's own.
    std::deque<int> m_fileFilters;
    std::deque<std::optional<TColor>> m_colors;
    std::deque<std::optional<TFont>> m_fonts;
    std::vector<Box> m_boxes;
    std::vector<FileRequest> m_fileRequests;
    std::vector<TColor> m_colorRequests;
    std::vector<TFont> m_fontRequests;
    std::deque<std::optional<PrintDialogOptions>> m_prints;
    std::vector<PrintDialogOptions> m_printRequests;
};

}
