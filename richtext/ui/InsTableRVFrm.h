// The Insert Table dialog: the size of a new table and how wide it is.
#pragma once

#include "richtext/ui/BaseRVFrm.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class TRVSpinEdit;

class TfrmInsTable : public TfrmRVBase {
    Q_OBJECT
public:
    explicit TfrmInsTable(QWidget* parent = nullptr);

    QGroupBox* gbSize;
    QLabel* lblnCols;
    TRVSpinEdit* seColumns;
    QLabel* lblnRows;
    TRVSpinEdit* seRows;
    QGroupBox* gbLayout;
    QRadioButton* rbFitContents;
    QRadioButton* rbFitWindow;
    QRadioButton* rbFitManual;
    TRVSpinEdit* seWidth;
    QComboBox* cmbWidthType;
    QCheckBox* cbRemember;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    void SetRows(int rows);
    void SetColumns(int columns);
    int GetRows() const;
    int GetColumns() const;
    // 0 autosize, -100 the window's width, any other code a custom width: positive pixels,
    // negative percent.
    void SetTableWidth(int code);
    // The code of the chosen width; a custom percentage above 100 counts as the full width
    // (-100).
    int GetTableWidth() const;
    // The custom width fields are enabled exactly while "Custom size" is checked.
    void UpdateWidthControls();

    void Localize() override;
};
