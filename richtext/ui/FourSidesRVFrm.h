// The Four Sides dialog: four pixel values for the left, top, right and bottom sides, each of
// which may be mixed (blank), with an option that keeps them equal.
#pragma once

#include "richtext/ui/BaseRVFrm.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class TRVSpinEdit;

class TfrmRVFourSides : public TfrmRVBase {
    Q_OBJECT
public:
    explicit TfrmRVFourSides(QWidget* parent = nullptr);

    QGroupBox* gb;
    QLabel* lblTop;
    TRVSpinEdit* seTop;
    QLabel* lblBottom;
    TRVSpinEdit* seBottom;
    QLabel* lblLeft;
    TRVSpinEdit* seLeft;
    QLabel* lblRight;
    TRVSpinEdit* seRight;
    QCheckBox* cbEqual;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // Shows each defined side's value as it is (not clamped) and blanks the undefined ones;
    // "Equal values" is checked exactly when the four values are equal and the four flags too.
    void SetValues(int left, int top, int right, int bottom, bool leftDefined, bool topDefined, bool rightDefined,
        bool bottomDefined);
    // Each value rounded (0 for a blank field) with its flag: true unless the field is blank.
    void GetValues(int& left, int& top, int& right, int& bottom, bool& leftDefined, bool& topDefined,
        bool& rightDefined, bool& bottomDefined) const;

    // Handlers: checking "Equal values" gives all four sides the mean (rounded toward zero);
    // while it is checked, a side's change (its blank state and value) goes to the other three.
    void cbEqualClick();
    void seTopChange(TRVSpinEdit* changed);

    void Localize() override;

protected:
    enum class TRVFormCreation { Now, ByDerived };
    // Builds the dialog; with ByDerived the derived class runs FormCreate when it is built.
    TfrmRVFourSides(QWidget* parent, TRVFormCreation creation);
    // The group's grid: row 0 is free for headings, column 2 parts the two columns.
    QGridLayout* m_sidesGrid = nullptr;

private:
    bool m_syncingSides = false;
};
