// The model editor `codeEditor` and the error strip `tbErrorStatus` of the model page.
#pragma once

#include "app/ModelText.h"

#include <Qsci/qsciscintilla.h>

#include <memory>

class QsciLexer;

// The source editor of the model page: highlighting by script language, the coloured and
// protected section lines, and a change signal for the user's edits only. Owns its lexers.
class TModelEditor : public QsciScintilla {
    Q_OBJECT
public:
    explicit TModelEditor(QWidget* parent = nullptr);
    ~TModelEditor() override;

    // Highlighting for language index 0-3 (Pascal, C++, JavaScript, Basic through Scintilla's
    // own "vb" lexer); any other index leaves the highlighting as it is.
    void SetLanguage(int languageIndex);
    int Language() const { return m_language; }

    // The text as 8-bit lines without line breaks; a text ending in a line break has an empty last line.
    ModelText::Lines ModelLines() const;
    // Replaces the text without raising UserChanged and empties the undo history.
    void SetModelLines(const ModelText::Lines& lines);

    // Caret line and column, both counted from 1; the column counts characters, virtual space included.
    int CaretLine() const;
    int CaretColumn() const;
    // Puts the caret at (line, column), both counted from 1, clamped to the text, and shows it.
    void SetCaret(int line, int column);

    // The section line numbers as the colouring last found them (1-based, 0 when missing).
    const ModelText::SectionNumbers& Sections() const { return m_sections; }

    // The key the editor's keystroke table binds nothing to any more (Ctrl+Insert, Shift+Delete,
    // Shift+Insert, Ctrl+V); the window's clipboard actions take them.
    static bool IsRemovedKey(int key);

    // Background colours of the three section lines and their text colour.
    static QColor SectionBackground(int which);
    static QColor SectionForeground();
    static QColor EditorBackground();

public slots:
    // Pastes the clipboard's text without the characters the model file cannot hold (its code
    // page lacks them), which are reported: the editor shows only what is saved and run.
    void paste() override;

signals:
    // The user changed the text (typing, deleting, pasting, undo); never raised for text that
    // the program sets.
    void UserChanged();
    // Characters typed, pasted, dropped or composed that the model file's code page (the ANSI
    // code page) lacks were left out of the text, with a beep; `refused` holds them.
    void CharactersRefused(const QString& refused);

protected:
    // Leaves a key to the window when one of the window's enabled actions has it as shortcut,
    // so the window's clipboard actions take Ctrl+C and Ctrl+X as they take Ctrl+V.
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Characters composed through the input method (dead keys, compose) are typed characters
    // too: the same protection keeps them off the section lines.
    void inputMethodEvent(QInputMethodEvent* event) override;
    // Text dropped or pasted with a middle click goes in without the characters the model file
    // cannot hold, as pasted text does.
    void dropEvent(QDropEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void ApplyCommonStyle();
    void ConfigureLexer(QsciLexer* lexer);
    void UseBasicLexer();
    void UpdateSectionLines();
    // The section line numbers found by searching the document itself, without copying it.
    ModelText::SectionNumbers FindSectionsInDocument() const;
    int FindSectionLineInDocument(int which) const;
    void OnTextChanged();
    // Automatic indentation: a line begun with Enter takes the indentation of the nearest
    // non-empty line above it; `character` is the typed character's whole code.
    void OnCharAdded(int character);
    // Reports characters left out of what was typed, pasted or dropped: a beep and
    // CharactersRefused.
    void RefuseCharacters(const QString& refused);
    // Puts `text` in place of the selection (at `position` first, when one is given) without the
    // characters the model file cannot hold; false, doing nothing, when it has none of those.
    bool InsertWithoutRefused(const QString& text, long position = -1);
    // Types `text` at the caret as a key's characters go in (over the selection, in overtype
    // mode over the next character), whatever kind of characters they are.
    void TypeAsCommitted(const QString& text);
    // With the caret in virtual space past a line's end, fills the line with blanks up to it, so
    // that what is inserted next lands where the caret is shown.
    void FillVirtualSpaceBeforeSelection();
    // The enhanced End key: to the end of the line's text, and from there to the line's end.
    void EnhancedEnd(bool extendSelection);
    // Smart tabs: blanks up to the start of the next word of the nearest non-empty line above;
    // false when that line has no word further right (the ordinary Tab then applies).
    bool SmartTab();
    QString LineText(int line) const;

    std::unique_ptr<QsciLexer> m_lexers[3];
    int m_language = -1;
    int m_programChange = 0;
    ModelText::SectionNumbers m_sections;
};

// The read-only strip under the model page that shows "OK" or the last compile error.
class TErrorStatus : public QsciScintilla {
    Q_OBJECT
public:
    explicit TErrorStatus(QWidget* parent = nullptr);
    // Replaces the shown text (UTF-8 QString).
    void SetStatusText(const QString& text);
    QString StatusText() const { return text(); }
    static QColor Background();
};
