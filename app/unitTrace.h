// The trace window: the lines a model writes with Trace; stays on top.
#pragma once

#include <QDialog>

// A tool window centred on the screen; the program keeps one instance from start-up on.
// FIXME: its controls and behaviour come with the run control and the script engine.
class TformTrace : public QDialog {
    Q_OBJECT
public:
    explicit TformTrace(QWidget* parent = nullptr);
    ~TformTrace() override;

    // The single instance the program created (the most recent one alive), or nullptr.
    static TformTrace* Instance();
};
