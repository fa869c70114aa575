// The Hyperlink Attributes dialog: the colours of links, normal and under the mouse.
#pragma once

#include "richtext/ui/BaseRVFrm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TRVColorCombo;

// Edits four colours that its caller writes into the combos' ChosenColor and reads back after
// OK. Every combo starts indeterminate.
class TfrmRVHypProp : public TfrmRVBase {
    Q_OBJECT
public:
    explicit TfrmRVHypProp(QWidget* parent = nullptr);

    QGroupBox* gbNormal;
    QLabel* lblText;
    TRVColorCombo* cmbText;
    QLabel* lblTextBack;
    TRVColorCombo* cmbTextBack;
    QGroupBox* gbHover;
    QLabel* lblHoverText;
    TRVColorCombo* cmbHoverText;
    QLabel* lblHoverTextBack;
    TRVColorCombo* cmbHoverTextBack;
    QCheckBox* cbAsNormal;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // Checking the box copies the two normal colours to the active ones once; the active combos
    // stay disabled while it is checked.
    void cbAsNormalClick();

    void Localize() override;
};
