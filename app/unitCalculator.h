// The calculator: evaluates an expression against the compiled model.
#pragma once

#include <QDialog>

// A tool window centred on the screen; the program keeps one instance from start-up on.
// FIXME: its controls and behaviour come with the run control and the script engine.
class TformCalculator : public QDialog {
    Q_OBJECT
public:
    explicit TformCalculator(QWidget* parent = nullptr);
    ~TformCalculator() override;

    // The single instance the program created (the most recent one alive), or nullptr.
    static TformCalculator* Instance();
};
