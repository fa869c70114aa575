// The search actions: Find, Find Next and Replace with the modeless find and replace dialogs,
// the question whether to go on from the other end, and Replace All with its summary.
#pragma once

#include "richtext/ui/ZozaRizaActions.h"

#include <QPointer>

namespace qv {
class TFindDialog;
class TReplaceDialog;
}
class TrvActionReplace;

// "&Find...": opens the find dialog for the editor; a selection of one line fills it.
class TrvActionFind : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionFind(QObject* owner);
    ~TrvActionFind() override;
    QPointer<TrvActionReplace> ActionReplace;
    // Enabled while actions are on, this one is not disabled and the editor has an owner.
    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;
    // Searches for the dialog's text from the caret; at the end asks (by the control panel's
    // SearchScope) whether to go on from the other end; reports a text not found (message 240).
    void FindNext();
    qv::TFindDialog* Dialog() const;
    bool DialogShown() const { return m_shown; }
    void CloseDialog();

private:
    QPointer<qv::TFindDialog> m_dialog;
    QPointer<TCustomZozaRizaEdit> m_editor;
    bool m_shown = false;
};

// "Find &Next": the find action's search again, or its dialog when it has no text.
class TrvActionFindNext : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionFindNext(QObject* owner);
    QPointer<TrvActionFind> ActionFind;
    // Raises qv::Exception "TrvActionFind object is not assigned!" without a find action.
    void ExecuteTarget(QWidget* target) override;
};

// "&Replace...": the replace dialog; Replace replaces a selection equal to the text to find and
// selects the next one; Replace All replaces every occurrence from the caret and, asked, from
// the other end up to where it began, and reports how many.
class TrvActionReplace : public TrvAction {
    Q_OBJECT
public:
    explicit TrvActionReplace(QObject* owner);
    ~TrvActionReplace() override;
    QPointer<TrvActionFind> ActionFind;
    bool ShowReplaceAllSummary = true;
    std::function<void(TrvActionReplace&, TCustomZozaRizaEdit&, const std::string& newText)> OnReplacing;
    TRVAEditEvent OnReplaceAllStart;
    TRVAEditEvent OnReplaceAllEnd;

    void UpdateTarget(QWidget* target) override;
    void ExecuteTarget(QWidget* target) override;
    qv::TReplaceDialog* Dialog() const;
    bool DialogShown() const { return m_shown; }
    void CloseDialog();
    void Replace();
    // Returns the number of replacements.
    int ReplaceAll();

private:
    QPointer<qv::TReplaceDialog> m_dialog;
    QPointer<TCustomZozaRizaEdit> m_editor;
    bool m_shown = false;
};
