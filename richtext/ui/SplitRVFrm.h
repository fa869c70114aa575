// The Split dialog: how table cells are split, into a number of rows and columns or back
// into their original cells.
#pragma once

#include "richtext/ui/BaseRVFrm.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TRVSpinEdit;

class TfrmRVSplit : public TfrmRVBase {
    Q_OBJECT
public:
    explicit TfrmRVSplit(QWidget* parent = nullptr);

    QGroupBox* GroupBox1;
    QRadioButton* rbSplit;
    QRadioButton* rbUnmerge;
    QGroupBox* panSplit;
    QLabel* Label1;
    TRVSpinEdit* seColumns;
    QLabel* Label2;
    TRVSpinEdit* seRows;
    QCheckBox* cbMerge;
    QGroupBox* panUnmerge;
    QCheckBox* cbUnmergeCols;
    QCheckBox* cbUnmergeRows;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // Shows the group of the checked radio button.
    void rbClick();

    void Localize() override;
};
