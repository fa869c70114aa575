// The Insert Hyperlink dialog.
#include "richtext/ui/HypRVFrm.h"

#include "platform/Dialogs.h"
#include "richtext/ui/HypPropRVFrm.h"
#include "richtext/ui/RVColorCombo.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// True when the text holds a character other than blanks and control characters.
bool HasVisibleCharacter(const QString& text)
{
    for (QChar ch : text) {
        // A space is code 32, so tabs, line breaks and spaces do not count, while a no-break space
        // (160) does. A text of only tabs and spaces gives false, as does an empty one.
        if (ch.unicode() > u' ')
            return true;
    }
    return false;
}

}

TfrmRVHyp::TfrmRVHyp(QWidget* parent)
    : TfrmRVBase(parent)
{
    setObjectName("frmRVHyp");
    HelpContext = 90400;
    gb = Named(new QGroupBox(this), "gb");
    lblText = Named(new QLabel(gb), "lblText");
    txtText = Named(new QLineEdit(gb), "txtText");
    lblTarget = Named(new QLabel(gb), "lblTarget");
    txtTarget = Named(new QLineEdit(gb), "txtTarget");
    lblText->setBuddy(txtText);
    lblTarget->setBuddy(txtTarget);
    auto* fields = new QGridLayout(gb);
    fields->addWidget(lblText, 0, 0);
    fields->addWidget(txtText, 0, 1);
    fields->addWidget(lblTarget, 1, 0);
    fields->addWidget(txtTarget, 1, 1);
    fields->setColumnStretch(1, 1);

    btnHypProp = Named(new QPushButton(this), "btnHypProp");
    QHBoxLayout* buttons = MakeOkCancelRow(btnOk, btnCancel);
    // Position 0 puts the attributes button at the start of the row, before everything
    // MakeOkCancelRow placed there.
    buttons->insertWidget(0, btnHypProp);

    auto* main = new QVBoxLayout(this);
    main->addWidget(gb);
    main->addStretch();
    main->addLayout(buttons);
    resize(356, 175);

    connect(txtText, &QLineEdit::textChanged, this, &TfrmRVHyp::UpdateOkButton);
    connect(txtTarget, &QLineEdit::textChanged, this, &TfrmRVHyp::UpdateOkButton);
    connect(btnHypProp, &QPushButton::clicked, this, &TfrmRVHyp::btnHypPropClick);
    FormCreate();
}

void TfrmRVHyp::Localize()
{
    TfrmRVBase::Localize();
    setWindowTitle(RVText(349));
    btnOk->setText(RVText(208));
    btnCancel->setText(RVText(209));
    gb->setTitle(RVTextPadded(350));
    lblText->setText(RVText(351));
    lblTarget->setText(RVText(352));
    btnHypProp->setText(RVText(355));
}

void TfrmRVHyp::UpdateOkButton()
{
    // The two boxes are tested differently: a single space is enough as the text, but not as the
    // target. A disabled text box skips both tests, so OK is then enabled even with an empty
    // target.
    btnOk->setEnabled(!txtText->isEnabled()
        || (HasVisibleCharacter(txtTarget->text()) && !txtText->text().isEmpty()));
}

void TfrmRVHyp::btnHypPropClick()
{
    TfrmRVHypProp attributes(this);
    // The combos start without a colour, so all four are set before the dialog is shown. The
    // dialog is a local object, and its choices must be copied out before this method returns.
    attributes.cmbText->SetChosenColor(LinkColor);
    attributes.cmbTextBack->SetChosenColor(LinkBackColor);
    attributes.cmbHoverText->SetChosenColor(HoverColor);
    attributes.cmbHoverTextBack->SetChosenColor(HoverBackColor);
    if (attributes.ShowModal() != qv::mrOk)
        return;
    LinkColor = attributes.cmbText->ChosenColor();
    LinkBackColor = attributes.cmbTextBack->ChosenColor();
    HoverColor = attributes.cmbHoverText->ChosenColor();
    HoverBackColor = attributes.cmbHoverTextBack->ChosenColor();
}

void TfrmRVHyp::showEvent(QShowEvent* event)
{
    TfrmRVBase::showEvent(event);
    // Disabling the text box emits no textChanged, so a caller that does this after construction
    // relies on this call to get the right OK state.
    UpdateOkButton();
}

void TfrmRVHyp::changeEvent(QEvent* event)
{
    TfrmRVBase::changeEvent(event);
    // ActivationChange arrives when the window loses activation as well as when it gains it; the
    // second test keeps only the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        UpdateOkButton();
}
