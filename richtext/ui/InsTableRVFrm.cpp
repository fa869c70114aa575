// The Insert Table dialog.
#include "richtext/ui/InsTableRVFrm.h"

#include "richtext/ui/RVSpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

// The limits are set before the value, so the value is given to a field that already has its final
// range.
void SetSpinRange(TRVSpinEdit* edit, double low, double high, double value)
{
    edit->SetMinValue(low);
    edit->SetMaxValue(high);
    edit->SetIncrement(1);
    edit->SetValue(value);
}

}

TfrmInsTable::TfrmInsTable(QWidget* parent)
    : TfrmRVBase(parent)
{
    setObjectName("frmInsTable");
    HelpContext = 90600;
    gbSize = Named(new QGroupBox(this), "gbSize");
    lblnCols = Named(new QLabel(gbSize), "lblnCols");
    seColumns = Named(new TRVSpinEdit(gbSize), "seColumns");
    SetSpinRange(seColumns, 1, 100, 2);
    lblnRows = Named(new QLabel(gbSize), "lblnRows");
    seRows = Named(new TRVSpinEdit(gbSize), "seRows");
    SetSpinRange(seRows, 1, 500, 2);
    lblnCols->setBuddy(seColumns);
    lblnRows->setBuddy(seRows);
    auto* sizeGrid = new QGridLayout(gbSize);
    sizeGrid->addWidget(lblnCols, 0, 0);
    sizeGrid->addWidget(seColumns, 0, 1);
    sizeGrid->addWidget(lblnRows, 1, 0);
    sizeGrid->addWidget(seRows, 1, 1);
    sizeGrid->setColumnStretch(0, 1);

    gbLayout = Named(new QGroupBox(this), "gbLayout");
    rbFitContents = Named(new QRadioButton(gbLayout), "rbFitContents");
    rbFitWindow = Named(new QRadioButton(gbLayout), "rbFitWindow");
    rbFitManual = Named(new QRadioButton(gbLayout), "rbFitManual");
    seWidth = Named(new TRVSpinEdit(gbLayout), "seWidth");
    // One range serves both units. A percentage may therefore be typed up to 1000, and
    // GetTableWidth cuts it to 100.
    SetSpinRange(seWidth, 1, 1000, 100);
    cmbWidthType = Named(new QComboBox(gbLayout), "cmbWidthType");
    rbFitContents->setChecked(true);
    auto* layoutBox = new QVBoxLayout(gbLayout);
    layoutBox->addWidget(rbFitContents);
    layoutBox->addWidget(rbFitWindow);
    auto* manualRow = new QHBoxLayout;
    manualRow->addWidget(rbFitManual);
    manualRow->addWidget(seWidth);
    manualRow->addWidget(cmbWidthType);
    layoutBox->addLayout(manualRow);

    cbRemember = Named(new QCheckBox(this), "cbRemember");
    btnOk = Named(new QPushButton(this), "btnOk");
    btnCancel = Named(new QPushButton(this), "btnCancel");
    SetModalResult(btnOk, 1);
    SetModalResult(btnCancel, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* main = new QVBoxLayout(this);
    main->addWidget(gbSize);
    main->addWidget(gbLayout);
    main->addWidget(cbRemember);
    main->addStretch();
    main->addLayout(buttons);
    resize(345, 247);

    // Moving the choice raises toggled on two buttons, the one going off and the one going on.
    // Reacting to the latter alone updates the fields once, when the new choice stands.
    for (QRadioButton* button : {rbFitContents, rbFitWindow, rbFitManual})
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                UpdateWidthControls();
        });

    FormCreate();
    // The unit list gets its items in Localize, which restores the index it found, and an empty
    // list has none. The percent entry is therefore chosen after FormCreate and not where the box
    // is made.
    cmbWidthType->setCurrentIndex(0);
    // The first button was checked before the signals were connected, so the width fields have to
    // be disabled by this call.
    UpdateWidthControls();
}

void TfrmInsTable::Localize()
{
    TfrmRVBase::Localize();
    btnOk->setText(RVText(208));
    btnCancel->setText(RVText(209));
    setWindowTitle(RVText(372));
    gbSize->setTitle(RVTextPadded(373));
    lblnCols->setText(RVText(374));
    lblnRows->setText(RVText(375));
    gbLayout->setTitle(RVTextPadded(376));
    rbFitContents->setText(RVText(377));
    rbFitWindow->setText(RVText(378));
    rbFitManual->setText(RVText(379));
    cbRemember->setText(RVText(380));
    // Clearing the list loses the selection, so the index is kept across the refill and a change
    // of language leaves the chosen unit alone.
    const int index = cmbWidthType->currentIndex();
    cmbWidthType->clear();
    cmbWidthType->addItems({RVText(216), RVText(217)});
    cmbWidthType->setCurrentIndex(index);
}

void TfrmInsTable::SetRows(int rows)
{
    seRows->SetValue(rows);
}

void TfrmInsTable::SetColumns(int columns)
{
    seColumns->SetValue(columns);
}

int TfrmInsTable::GetRows() const
{
    return int(seRows->GetRoundedValue());
}

int TfrmInsTable::GetColumns() const
{
    return int(seColumns->GetRoundedValue());
}

void TfrmInsTable::SetTableWidth(int code)
{
    // The code 0 selects autosize, and -100 is tested before the other negative codes, so a full
    // percentage appears as the window's width and not as a custom 100 percent.
    if (code == 0) {
        rbFitContents->setChecked(true);
    } else if (code == -100) {
        rbFitWindow->setChecked(true);
    } else {
        rbFitManual->setChecked(true);
        // The sign picks the unit and the field shows the size without it: -50 becomes 50 percent,
        // 300 becomes 300 pixels.
        seWidth->SetValue(std::abs(code));
        cmbWidthType->setCurrentIndex(code > 0 ? 1 : 0);
    }
    // Needed besides the toggled signal, which does not come when the button was checked already.
    UpdateWidthControls();
}

int TfrmInsTable::GetTableWidth() const
{
    if (rbFitContents->isChecked())
        return 0;
    if (rbFitWindow->isChecked())
        return -100;
    const int width = int(seWidth->GetRoundedValue());
    // Percentages are returned as negative numbers: 60 gives -60, and 150 is cut to 100 and gives
    // -100, which SetTableWidth later shows as the window's width. Pixels are returned as they
    // are.
    if (cmbWidthType->currentIndex() == 0)
        return -std::min(width, 100);
    return width;
}

void TfrmInsTable::UpdateWidthControls()
{
    const bool manual = rbFitManual->isChecked();
    seWidth->setEnabled(manual);
    cmbWidthType->setEnabled(manual);
}
