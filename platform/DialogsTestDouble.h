// A dialog provider for tests: scripted answers for message boxes and file dialogs.
#pragma once

#include "platform/Dialogs.h"

#include <deque>
#include <vector>

namespace qv {

// Answers message boxes and file dialogs from queues that a test fills, and records every box
// and dialog shown. A box whose only button is OK needs no scripted answer (it gets mrOk); any
// other box or a file dialog without a scripted answer throws qv::Exception, so a test that did
// not expect the question fails visibly.
class ScriptedDialogs : public DialogProvider {
public:
    struct Box {
        std::string text;
        MsgDlgType type;
        MsgDlgButtons buttons;
    };
    struct FileRequest {
        FileDialogKind kind;
        FileDialogOptions options;
    };

    // Queues the answer of the next box that has buttons besides OK.
    void AnswerNext(int modalResult) { m_answers.push_back(modalResult); }
    // Queues the outcome of the next file dialog; nothing stands for Cancel.
    void ChooseNextFile(std::optional<std::string> path) { m_files.push_back(std::move(path)); }

    const std::vector<Box>& Boxes() const { return m_boxes; }
    const std::vector<FileRequest>& FileRequests() const { return m_fileRequests; }
    // True when every queued answer has been used.
    bool AllAnswersUsed() const { return m_answers.empty() && m_files.empty(); }

    int MessageDlg(const std::string& text, MsgDlgType type, MsgDlgButtons buttons) override;
    std::optional<std::string> FileDialog(FileDialogKind kind, const FileDialogOptions& options) override;

private:
    std::deque<int> m_answers;
    std::deque<std::optional<std::string>> m_files;
    std::vector<Box> m_boxes;
    std::vector<FileRequest> m_fileRequests;
};

}
