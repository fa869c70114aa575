// The modeless find and replace dialogs: the text to find (and its replacement), match case,
// whole word and the direction; Find Next, Replace and Replace All are off while the text to
// find is empty. The dialogs report requests through handlers and stay open while the user
// edits the document.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qv {

// The find dialog (the replace dialog adds a replacement and two buttons).
class TFindDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFindDialog(QWidget* parent = nullptr);

    // The text to find (UTF-8).
    std::string FindText() const;
    void SetFindText(const std::string& text);
    bool MatchCase() const;
    void SetMatchCase(bool value);
    bool WholeWord() const;
    void SetWholeWord(bool value);
    // Searching towards the end (the default).
    bool Down() const;
    void SetDown(bool value);

    // Shows the dialog without blocking; a shown dialog comes to the front.
    void Execute();
    // Requests: Find Next; and the dialog closed by the user or the program.
    std::function<void(TFindDialog&)> OnFind;
    std::function<void(TFindDialog&)> OnClose;

    QLineEdit* FindEdit() const { return m_find; }
    QPushButton* FindNextButton() const { return m_findNext; }

protected:
    void done(int result) override;
    // Enables the buttons by the text to find.
    virtual void UpdateButtons();

    QLineEdit* m_find;
    QCheckBox* m_matchCase;
    QCheckBox* m_wholeWord;
    QRadioButton* m_up;
    QRadioButton* m_down;
    QPushButton* m_findNext;
    QPushButton* m_cancel;
};

class TReplaceDialog : public TFindDialog {
    Q_OBJECT
public:
    explicit TReplaceDialog(QWidget* parent = nullptr);

    std::string ReplaceText() const;
    void SetReplaceText(const std::string& text);

    std::function<void(TReplaceDialog&)> OnReplace;
    std::function<void(TReplaceDialog&)> OnReplaceAll;

    QPushButton* ReplaceButton() const { return m_replace; }
    QPushButton* ReplaceAllButton() const { return m_replaceAll; }

protected:
    void UpdateButtons() override;

private:
    QLineEdit* m_replaceWith = nullptr;
    QPushButton* m_replace = nullptr;
    QPushButton* m_replaceAll = nullptr;
};

}
