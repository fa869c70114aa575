// The parameters window: the model's variables with their values.
#pragma once

#include <QDialog>

// A tool window centred on the screen; the program keeps one instance from start-up on.
// FIXME: its controls and behaviour come with the run control and the script engine.
class TformParameters : public QDialog {
    Q_OBJECT
public:
    explicit TformParameters(QWidget* parent = nullptr);
    ~TformParameters() override;

    // The single instance the program created (the most recent one alive), or nullptr.
    static TformParameters* Instance();
};
