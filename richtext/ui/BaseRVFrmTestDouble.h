// A stand-in for the user of the editor's modal dialogs: scripted answers that read and set a
// dialog's controls and close it.
#pragma once

#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "richtext/ui/BaseRVFrm.h"

#include <QPushButton>

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Answers dialogs in the order they are shown and records the class of each. A dialog without
// a queued answer throws qv::Exception, so a test that did not expect it fails visibly.
class ScriptedRVDialogs : public TRVDialogAnswerer {
public:
    using AnswerFunction = std::function<int(TfrmRVBase&)>;

    void AnswerNext(AnswerFunction answer) { m_answers.push_back(std::move(answer)); }
    const std::vector<std::string>& Shown() const { return m_shown; }
    bool AllAnswersUsed() const { return m_answers.empty(); }

    int Answer(TfrmRVBase& dialog) override
    {
        m_shown.push_back(dialog.metaObject()->className());
        if (m_answers.empty())
            throw qv::Exception(std::string("Unexpected dialog: ") + dialog.metaObject()->className());
        AnswerFunction answer = std::move(m_answers.front());
        m_answers.pop_front();
        return answer(dialog);
    }

private:
    std::deque<AnswerFunction> m_answers;
    std::vector<std::string> m_shown;
};

// Clicks the button with that modal result as the user would; the dialog closes through it.
inline int PressButton(TfrmRVBase& dialog, int modalResult)
{
    QPushButton* button = dialog.FindButtonByModalResult(modalResult);
    if (!button)
        throw qv::Exception("The dialog has no button with that result");
    button->click();
    return qv::mrNone;
}
inline int PressOK(TfrmRVBase& dialog) { return PressButton(dialog, qv::mrOk); }
inline int PressCancel(TfrmRVBase& dialog) { return PressButton(dialog, qv::mrCancel); }
