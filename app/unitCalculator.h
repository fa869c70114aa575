// The calculator: evaluates an expression against the compiled model.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
namespace fs {
class TfsScript;
}

// A modal tool window centred on the screen; the program keeps one instance from start-up on.
class TformCalculator : public QDialog {
    Q_OBJECT
public:
    explicit TformCalculator(QWidget* parent = nullptr);
    ~TformCalculator() override;

    // The single instance the program created (the most recent one alive), or nullptr.
    static TformCalculator* Instance();

    // Evaluates the expression text against the script, puts the value as text into the result
    // memo (Null gives an empty text; a compile error its message) and selects the whole
    // expression. A run-time error of the evaluation propagates; the result keeps its text.
    void Evaluate();
    // Shows the window modally (the result emptied, the expression selected); the answer of
    // ShowModal, 0 when it returns before the window closes.
    int Execute();

    // The script the expressions are evaluated against: the main window's script object
    // unless replaced.
    std::function<fs::TfsScript*()> ScriptSource;
    // Shows the window modal to the input elsewhere and returns at once, so that a running
    // model runs on while it is open; tests replace it.
    std::function<int(QDialog&)> ShowModal;

    QLabel* Label1;
    QLineEdit* ExpressionE;
    QPushButton* btnVypocet;
    QLabel* Label2;
    QPlainTextEdit* ResultM;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void PrepareShow();
    // The evaluate command from the user: failures go to the error box.
    void EvaluateCommand();
};
