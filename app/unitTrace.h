// The trace window: the lines a model writes with Trace; stays on top.
#pragma once

#include <QDialog>

#include <string>

class QPlainTextEdit;
class QPushButton;

// A tool window centred on the screen, not modal; the program keeps one instance from
// start-up on.
class TformTrace : public QDialog {
    Q_OBJECT
public:
    explicit TformTrace(QWidget* parent = nullptr);
    ~TformTrace() override;

    // The single instance the program created (the most recent one alive), or nullptr.
    static TformTrace* Instance();

    // True when the memo holds no line (its text is empty).
    bool HasNoLines() const;
    // Empties the memo.
    void ClearText();
    // Appends `line` (UTF-8) as a new line.
    void AddLine(const QString& line);
    // The memo's lines.
    QStringList TraceLines() const;

    QPlainTextEdit* tbTrace;
    QPushButton* btnClose;

private:
    // The memo holds exactly one line, and it is empty.
    bool m_oneEmptyLine = false;
};
