// The Four Sides dialog.
#include "richtext/ui/FourSidesRVFrm.h"

#include "richtext/ui/RVSpinEdit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Edits four side values as one set, with a checkbox that keeps them equal. SetValues fills the
// fields and the checkbox, the two handlers keep the sides in step while the dialog is visible,
// and GetValues reads the result. Both handlers do nothing while the dialog is hidden, and
// m_syncingSides stops the changes they make themselves from being spread again.
TRVSpinEdit* SideEdit(QWidget* parent, const char* name)
{
    auto* edit = new TRVSpinEdit(parent);
    edit->setObjectName(name);
    edit->SetMinValue(-50);
    edit->SetMaxValue(100);
    edit->SetIncrement(1);
    edit->SetValue(0);
    return edit;
}

}

TfrmRVFourSides::TfrmRVFourSides(QWidget* parent)
    : TfrmRVFourSides(parent, TRVFormCreation::Now)
{
}

TfrmRVFourSides::TfrmRVFourSides(QWidget* parent, TRVFormCreation creation)
    : TfrmRVBase(parent)
{
    setObjectName("frmRVFourSides");
    HelpContext = 90300;
    gb = Named(new QGroupBox(this), "gb");
    lblTop = Named(new QLabel(gb), "lblTop");
    seTop = SideEdit(gb, "seTop");
    lblBottom = Named(new QLabel(gb), "lblBottom");
    seBottom = SideEdit(gb, "seBottom");
    lblLeft = Named(new QLabel(gb), "lblLeft");
    seLeft = SideEdit(gb, "seLeft");
    lblRight = Named(new QLabel(gb), "lblRight");
    seRight = SideEdit(gb, "seRight");
    lblTop->setBuddy(seTop);
    lblBottom->setBuddy(seBottom);
    lblLeft->setBuddy(seLeft);
    lblRight->setBuddy(seRight);
    m_sidesGrid = new QGridLayout(gb);
    m_sidesGrid->addWidget(lblTop, 1, 0);
    m_sidesGrid->addWidget(seTop, 1, 1);
    m_sidesGrid->addWidget(lblBottom, 2, 0);
    m_sidesGrid->addWidget(seBottom, 2, 1);
    m_sidesGrid->setColumnMinimumWidth(2, 16);
    m_sidesGrid->addWidget(lblLeft, 1, 3);
    m_sidesGrid->addWidget(seLeft, 1, 4);
    m_sidesGrid->addWidget(lblRight, 2, 3);
    m_sidesGrid->addWidget(seRight, 2, 4);
    cbEqual = Named(new QCheckBox(this), "cbEqual");

    QHBoxLayout* buttons = MakeOkCancelRow(btnOk, btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(gb);
    main->addWidget(cbEqual);
    main->addStretch();
    main->addLayout(buttons);
    resize(313, 165);

    connect(cbEqual, &QCheckBox::toggled, this, [this](bool) { RunGuarded([this] { cbEqualClick(); }); });
    // textChanged fires for changes made by code as well as for typing, so a SetValue that alters
    // the text also runs seTopChange. The captured pointer tells it which side changed.
    for (TRVSpinEdit* edit : {seLeft, seTop, seRight, seBottom})
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { RunGuarded([this, edit] { seTopChange(edit); }); });
    // Comes last, when every control exists. A derived class passes ByDerived so that it can first
    // add its own controls to the finished grid and then call FormCreate itself.
    if (creation == TRVFormCreation::Now)
        FormCreate();
}

void TfrmRVFourSides::Localize()
{
    TfrmRVBase::Localize();
    btnOk->setText(RVText(208));
    btnCancel->setText(RVText(209));
    setWindowTitle(RVText(343));
    gb->setTitle(RVTextPadded(343));
    lblLeft->setText(RVText(345));
    lblRight->setText(RVText(347));
    lblTop->setText(RVText(344));
    lblBottom->setText(RVText(346));
    cbEqual->setText(RVText(348));
}

void TfrmRVFourSides::SetValues(
    int left, int top, int right, int bottom, bool leftDefined, bool topDefined, bool rightDefined, bool bottomDefined)
{
    const struct {
        TRVSpinEdit* edit;
        int value;
        bool defined;
    } sides[] = {{seLeft, left, leftDefined}, {seTop, top, topDefined}, {seRight, right, rightDefined},
        {seBottom, bottom, bottomDefined}};
    for (const auto& side : sides) {
        if (side.defined)
            side.edit->SetValue(side.value);
        else
            side.edit->SetIndeterminate(true);
    }
    // setChecked emits toggled when the state changes, but cbEqualClick returns at once in a
    // hidden dialog, so the values just set stay. Four defined 10s check the box; 10 on each side
    // with only the left one undefined leaves it unchecked.
    cbEqual->setChecked(top == left && top == right && right == bottom && leftDefined == topDefined
        && topDefined == rightDefined && rightDefined == bottomDefined);
}

void TfrmRVFourSides::GetValues(int& left, int& top, int& right, int& bottom, bool& leftDefined, bool& topDefined,
    bool& rightDefined, bool& bottomDefined) const
{
    auto read = [](const TRVSpinEdit* edit, int& value, bool& defined) {
        defined = !edit->Indeterminate();
        // A blank field and a field holding 0 both give 0, so only the flag tells them apart.
        value = defined ? int(edit->GetRoundedValue()) : 0;
    };
    read(seLeft, left, leftDefined);
    read(seTop, top, topDefined);
    read(seRight, right, rightDefined);
    read(seBottom, bottom, bottomDefined);
}

void TfrmRVFourSides::cbEqualClick()
{
    if (!isVisible() || !cbEqual->isChecked())
        return;
    // A blank side counts as 0 and still takes part in the division: 10, 20, 11 and a blank give
    // 41 / 4 = 10.
    auto value = [](const TRVSpinEdit* edit) { return edit->Indeterminate() ? 0 : edit->GetRoundedValue(); };
    // The mean of the four, its fraction dropped toward zero.
    const std::int64_t mean = (value(seLeft) + value(seRight) + value(seTop) + value(seBottom)) / 4;
    // Each SetValue below can reach seTopChange through textChanged; without the flag, the first
    // field set would spread its value from there while this loop is still running.
    m_syncingSides = true;
    for (TRVSpinEdit* edit : {seLeft, seTop, seRight, seBottom})
        edit->SetValue(double(mean));
    m_syncingSides = false;
}

void TfrmRVFourSides::seTopChange(TRVSpinEdit* changed)
{
    if (!isVisible() || !cbEqual->isChecked() || m_syncingSides)
        return;
    m_syncingSides = true;
    for (TRVSpinEdit* edit : {seLeft, seTop, seRight, seBottom}) {
        if (edit == changed)
            continue;
        // A blank is passed on as a blank and a value without rounding, unlike the whole number
        // that cbEqualClick spreads.
        if (changed->Indeterminate())
            edit->SetIndeterminate(true);
        else
            edit->SetValue(changed->Value());
    }
    m_syncingSides = false;
}
