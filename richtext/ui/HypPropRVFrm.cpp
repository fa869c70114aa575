// The Hyperlink Attributes dialog.
#include "richtext/ui/HypPropRVFrm.h"

#include "platform/Dialogs.h"
#include "richtext/ui/RVColorCombo.h"
#include "richtext/ui/ZozaRizaActions.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A colour combo that shows no colour until its caller sets one.
TRVColorCombo* ColorCombo(QWidget* parent, const char* name, qv::TColor autoColor)
{
    auto* combo = new TRVColorCombo(parent);
    combo->setObjectName(name);
    combo->SetAutoColor(autoColor);
    combo->SetIndeterminate(true);
    return combo;
}

// Two labelled combos, one under the other, in a group box.
void PlaceColorRows(QGroupBox* box, QLabel* first, TRVColorCombo* firstCombo, QLabel* second, TRVColorCombo* secondCombo)
{
    // The buddy link lets a mnemonic in the label's text move the focus to its combo.
    first->setBuddy(firstCombo);
    second->setBuddy(secondCombo);
    auto* grid = new QGridLayout(box);
    grid->addWidget(first, 0, 0);
    grid->addWidget(firstCombo, 0, 1);
    grid->addWidget(second, 1, 0);
    grid->addWidget(secondCombo, 1, 1);
    grid->setColumnStretch(1, 1);
}

}

TfrmRVHypProp::TfrmRVHypProp(QWidget* parent)
    : TfrmRVBase(parent)
{
    setObjectName("frmRVHypProp");
    HelpContext = 90450;
    gbNormal = Named(new QGroupBox(this), "gbNormal");
    lblText = Named(new QLabel(gbNormal), "lblText");
    // The automatic colour depends on the role: both text combos use the window text colour, both
    // background combos use clNone, here and in the hover group.
    cmbText = ColorCombo(gbNormal, "cmbText", qv::clWindowText);
    lblTextBack = Named(new QLabel(gbNormal), "lblTextBack");
    cmbTextBack = ColorCombo(gbNormal, "cmbTextBack", qv::clNone);
    PlaceColorRows(gbNormal, lblText, cmbText, lblTextBack, cmbTextBack);

    gbHover = Named(new QGroupBox(this), "gbHover");
    lblHoverText = Named(new QLabel(gbHover), "lblHoverText");
    cmbHoverText = ColorCombo(gbHover, "cmbHoverText", qv::clWindowText);
    lblHoverTextBack = Named(new QLabel(gbHover), "lblHoverTextBack");
    cmbHoverTextBack = ColorCombo(gbHover, "cmbHoverTextBack", qv::clNone);
    cbAsNormal = Named(new QCheckBox(gbHover), "cbAsNormal");
    PlaceColorRows(gbHover, lblHoverText, cmbHoverText, lblHoverTextBack, cmbHoverTextBack);
    // The cast holds because PlaceColorRows has just given the box a QGridLayout; this line must
    // stay after that call. The rows 0 and 1 are taken by the combos, so the checkbox goes into
    // row 2 across both columns.
    static_cast<QGridLayout*>(gbHover->layout())->addWidget(cbAsNormal, 2, 0, 1, 2);

    QHBoxLayout* buttons = MakeOkCancelRow(btnOk, btnCancel, OkIsDefault::No);
    auto* main = new QVBoxLayout(this);
    main->addWidget(gbNormal);
    main->addWidget(gbHover);
    main->addStretch();
    main->addLayout(buttons);
    resize(362, 306);

    connect(cbAsNormal, &QCheckBox::toggled, this, &TfrmRVHypProp::cbAsNormalClick);
    FormCreate();
    // RVA_ColorDialog is read once, at construction, so assigning it later does not change the
    // combos of a form that already exists.
    for (TRVColorCombo* combo : {cmbText, cmbTextBack, cmbHoverText, cmbHoverTextBack})
        combo->ColorDialog = RVA_ColorDialog;
}

void TfrmRVHypProp::Localize()
{
    TfrmRVBase::Localize();
    setWindowTitle(RVText(356));
    gbNormal->setTitle(RVTextPadded(357));
    gbHover->setTitle(RVTextPadded(358));
    lblText->setText(RVText(359));
    lblTextBack->setText(RVText(360));
    lblHoverText->setText(RVText(361));
    lblHoverTextBack->setText(RVText(362));
    cbAsNormal->setText(RVText(363));
    btnOk->setText(RVText(208));
    btnCancel->setText(RVText(209));
}

// Runs on both checking and unchecking. The copy is not a lasting link: a normal colour changed
// while the box is checked does not reach the hover combo. Unchecking only enables the hover
// combos again and does not bring back their former colours. With red text and blue hover text,
// checking makes both red, and unchecking leaves the hover text red.
void TfrmRVHypProp::cbAsNormalClick()
{
    const bool asNormal = cbAsNormal->isChecked();
    if (asNormal) {
        cmbHoverText->SetChosenColor(cmbText->ChosenColor());
        cmbHoverTextBack->SetChosenColor(cmbTextBack->ChosenColor());
    }
    cmbHoverText->setEnabled(!asNormal);
    cmbHoverTextBack->setEnabled(!asNormal);
}
