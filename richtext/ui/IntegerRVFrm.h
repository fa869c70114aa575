// The Integer dialog: asks for one whole number; its caller sets the caption and the label.
#pragma once

#include "richtext/ui/BaseRVFrm.h"

class QGroupBox;
class QLabel;
class QPushButton;
class TRVSpinEdit;

class TfrmInteger : public TfrmRVBase {
    Q_OBJECT
public:
    explicit TfrmInteger(QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    QLabel* lbl;
    TRVSpinEdit* se;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void SetNumber(int value);
    // The number rounded, halves to even.
    int GetNumber() const;

    void Localize() override;
};
