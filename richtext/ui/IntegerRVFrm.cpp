// The Integer dialog.
#include "richtext/ui/IntegerRVFrm.h"

#include "richtext/ui/RVSpinEdit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Builds a small dialog with one number field that runs from 1 to 100 and starts at 1. The caller
// puts in a starting number with SetNumber, shows the dialog and reads the field back with
// GetNumber; the OK and Cancel buttons end it with the results 1 and 2.
TfrmInteger::TfrmInteger(QWidget* parent)
    : TfrmRVBase(parent)
{
    setObjectName("frmInteger");
    HelpContext = 90700;
    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName("GroupBox1");
    lbl = new QLabel(GroupBox1);
    lbl->setObjectName("lbl");
    se = new TRVSpinEdit(GroupBox1);
    se->setObjectName("se");
    se->SetMinValue(1);
    se->SetMaxValue(100);
    se->SetIncrement(1);
    se->SetValue(1);
    lbl->setBuddy(se);
    auto* row = new QHBoxLayout(GroupBox1);
    row->addWidget(lbl, 1);
    row->addWidget(se);

    btnOk = new QPushButton(this);
    btnOk->setObjectName("btnOk");
    btnCancel = new QPushButton(this);
    btnCancel->setObjectName("btnCancel");
    SetModalResult(btnOk, 1);
    SetModalResult(btnCancel, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* main = new QVBoxLayout(this);
    main->addWidget(GroupBox1);
    main->addStretch();
    main->addLayout(buttons);
    resize(325, 102);
    FormCreate();
}

void TfrmInteger::Localize()
{
    TfrmRVBase::Localize();
    // Just the buttons get texts here; the title and the label are left alone, so a change of
    // language does not overwrite what the caller wrote.
    btnOk->setText(RVText(208));
    btnCancel->setText(RVText(209));
}

void TfrmInteger::SetNumber(int value)
{
    se->SetValue(value);
}

int TfrmInteger::GetNumber() const
{
    return int(se->GetRoundedValue());
}
