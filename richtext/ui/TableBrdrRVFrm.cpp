// The table Borders dialog.
#include "richtext/ui/TableBrdrRVFrm.h"

#include "richtext/table/RVTable.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVColorCombo.h"
#include "richtext/ui/RVDialogPictures.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVOwnerDraw.h"
#include "richtext/ui/ZozaRizaActions.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Lets the user pick a table border's type, colours and width, and carries these values to and
// from the caller. The enum values are the item indexes of rgBorderType, so its images and
// captions must keep the same order. SetBorder puts a border into the controls and GetBorder turns
// them back into style, colours and width. In between, the handlers keep type, width and sample
// drawings in step; they do nothing while the dialog is hidden, so showEvent brings the controls
// into line.
enum BorderType { btNone, btSunken, btRaised, btFlat };

// The combo starts indeterminate, so a colour that is neither set nor picked leaves the caller's
// variable alone in GetBorder.
TRVColorCombo* BorderCombo(QWidget* parent, const char* name, qv::TColor autoColor)
{
    auto* combo = new TRVColorCombo(parent);
    combo->setObjectName(name);
    combo->SetAutoColor(autoColor);
    combo->SetIndeterminate(true);
    return combo;
}

// The colour a combo draws with: its automatic colour while it shows none.
qv::TColor Shown(const TRVColorCombo& combo)
{
    return combo.Indeterminate() ? combo.AutoColor() : combo.ChosenColor();
}

// Picking the automatic colour by hand counts the same as picking nothing; GetBorder relies on
// this to choose between plain and coloured styles.
bool HoldsAutoColor(const TRVColorCombo& combo)
{
    return combo.Indeterminate() || combo.ChosenColor() == combo.AutoColor();
}

// The combo's colour into `target`, unless the combo shows none.
void ReadColor(const TRVColorCombo& combo, qv::TColor& target)
{
    if (!combo.Indeterminate())
        target = combo.ChosenColor();
}

}

TfrmRVTableBrdr::TfrmRVTableBrdr(QWidget* parent)
    : TfrmRVBase(parent)
{
    setObjectName("frmRVTableBrdr");
    HelpContext = 92200;
    gbTableBorder = Named(new QGroupBox(this), "gbTableBorder");
    lblTableBorderColor = Named(new QLabel(gbTableBorder), "lblTableBorderColor");
    cmbBorderColor = BorderCombo(gbTableBorder, "cmbBorderColor", qv::clWindowText);
    lblTableBorderLightColor = Named(new QLabel(gbTableBorder), "lblTableBorderLightColor");
    cmbBorderLightColor = BorderCombo(gbTableBorder, "cmbBorderLightColor", qv::clBtnFace);
    lblTableBorderWidth = Named(new QLabel(gbTableBorder), "lblTableBorderWidth");
    cmbBorderWidth = Named(new TRVOwnerDrawComboBox(gbTableBorder), "cmbBorderWidth");
    // Leaves room for the widest sample: 30 pixels less 4 at the top and bottom is 22, and the ten
    // nested rectangles of width 10 take 20 of them.
    cmbBorderWidth->SetItemHeight(30);
    cmbBorderWidth->setMaxVisibleItems(10);
    for (int i = 1; i <= 10; ++i)
        cmbBorderWidth->addItem(QString::number(i));
    // Adding the first item to an empty QComboBox selects it; this goes back to no width, which
    // GetBorder tells apart from width 1.
    cmbBorderWidth->setCurrentIndex(-1);
    // The item index goes in as the sample's count, and DrawBorderSample draws one rectangle more
    // than that: index 2, the item "3", shows three. The handler reads rgBorderType, which is
    // created further down, so the list must not be painted before then.
    cmbBorderWidth->OnDrawItem = [this](qv::Canvas& canvas, int index, const qv::TRect& rect, bool selected) {
        const qv::TColor color = Shown(*cmbBorderColor);
        const qv::TColor light = Shown(*cmbBorderLightColor);
        switch (rgBorderType->ItemIndex()) {
        case btSunken:
            DrawBorderSample(canvas, rect, index, color, light, selected);
            break;
        // Raised is sunken with the two colours swapped between the top left and bottom right
        // edges.
        case btRaised:
            DrawBorderSample(canvas, rect, index, light, color, selected);
            break;
        default:
            DrawBorderSample(canvas, rect, index, color, color, selected);
            break;
        }
    };
    lblTableBorderColor->setBuddy(cmbBorderColor);
    lblTableBorderLightColor->setBuddy(cmbBorderLightColor);
    lblTableBorderWidth->setBuddy(cmbBorderWidth);
    auto* grid = new QGridLayout(gbTableBorder);
    grid->addWidget(lblTableBorderColor, 0, 0);
    grid->addWidget(cmbBorderColor, 0, 1);
    grid->addWidget(lblTableBorderLightColor, 1, 0);
    grid->addWidget(cmbBorderLightColor, 1, 1);
    grid->addWidget(lblTableBorderWidth, 2, 0);
    grid->addWidget(cmbBorderWidth, 2, 1);
    grid->setColumnStretch(1, 1);

    rgBorderType = Named(new TRVOfficeRadioGroup(this), "rgBorderType");
    rgBorderType->SetColumns(4);
    rgBorderType->SetSquare(true);
    rgBorderType->SetImages(&TableBorderTypeImages());
    for (int i = 0; i < 4; ++i)
        rgBorderType->Items().Add().SetImageIndex(i);
    rgBorderType->setMinimumSize(330, 110);

    QHBoxLayout* buttons = MakeOkCancelRow(btnOk, btnCancel, OkIsDefault::No);
    auto* main = new QVBoxLayout(this);
    main->addWidget(gbTableBorder);
    main->addWidget(rgBorderType);
    main->addLayout(buttons);
    resize(360, 300);

    // The handlers are attached after the controls have been filled, so filling them does not run
    // these handlers.
    rgBorderType->OnClick = [this] { RunGuarded([this] { rgBorderTypeClick(); }); };
    cmbBorderColor->OnColorChange = [this](TRVColorCombo&) { RunGuarded([this] { cmbBorderColorColorChange(); }); };
    cmbBorderLightColor->OnColorChange
        = [this](TRVColorCombo&) { RunGuarded([this] { cmbBorderColorColorChange(); }); };
    // QComboBox emits activated only for a choice by the user, so the setCurrentIndex calls in
    // SetBorder and rgBorderTypeClick do not come back through this handler.
    connect(cmbBorderWidth, &QComboBox::activated, this, [this] { RunGuarded([this] { cmbBorderWidthChange(); }); });
    FormCreate();
}

void TfrmRVTableBrdr::Localize()
{
    TfrmRVBase::Localize();
    btnOk->setText(RVText(208));
    btnCancel->setText(RVText(209));
    setWindowTitle(RVText(572));
    gbTableBorder->setTitle(RVTextPadded(573));
    lblTableBorderColor->setText(RVText(574));
    lblTableBorderLightColor->setText(RVText(575));
    lblTableBorderWidth->setText(RVText(577));
    rgBorderType->setTitle(RVText(578));
    // Captions are consecutive messages in BorderType order: 579 for none, 580 sunken, 581 raised
    // and 582 flat.
    for (int i = 0; i < rgBorderType->Items().Count(); ++i)
        rgBorderType->Items().GetItem(i).SetCaption(MessageTextToUnicode(MessageText(std::uint16_t(579 + i))));
}

void TfrmRVTableBrdr::showEvent(QShowEvent* event)
{
    TfrmRVBase::showEvent(event);
    cmbBorderColor->ColorDialog = ColorDialog;
    cmbBorderLightColor->ColorDialog = ColorDialog;
    // rgBorderTypeClick returns at once while the dialog is hidden, so the label, the light
    // colour's visibility and a missing width are settled here. Qt already reports the widget as
    // visible during its show event.
    rgBorderTypeClick();
}

void TfrmRVTableBrdr::SetBorder(TRVTableBorderStyle style, qv::TColor lightColor, qv::TColor color, int width)
{
    // The colours go in before the type because cmbBorderColorColorChange does not test
    // m_settingBorderType: a type it might select is then replaced by the one set below.
    if (style == rvtbColor || style == rvtbRaisedColor || style == rvtbLoweredColor) {
        cmbBorderColor->SetChosenColor(color);
        cmbBorderLightColor->SetChosenColor(lightColor);
    } else {
        cmbBorderColor->SetChosenColor(cmbBorderColor->AutoColor());
        cmbBorderLightColor->SetChosenColor(cmbBorderLightColor->AutoColor());
    }
    // Keeps rgBorderTypeClick from acting on the type set here; for type none it would clear the
    // width list.
    m_settingBorderType = true;
    if (width <= 0) {
        rgBorderType->SetItemIndex(btNone);
    } else {
        // Width 1 is index 0 and width 10 is index 9, the last; a larger width leaves the
        // selection as it was.
        if (width - 1 < cmbBorderWidth->count())
            cmbBorderWidth->setCurrentIndex(width - 1);
        switch (style) {
        case rvtbRaised:
        case rvtbRaisedColor:
            rgBorderType->SetItemIndex(btRaised);
            break;
        case rvtbLowered:
        case rvtbLoweredColor:
            rgBorderType->SetItemIndex(btSunken);
            break;
        case rvtbColor:
            rgBorderType->SetItemIndex(btFlat);
            break;
        }
    }
    m_settingBorderType = false;
}

// The parameters are read as well as written: whatever the dialog does not determine keeps the
// value the caller passed in, so they must be initialised.
void TfrmRVTableBrdr::GetBorder(TRVTableBorderStyle& style, qv::TColor& lightColor, qv::TColor& color, int& width) const
{
    const int type = rgBorderType->ItemIndex();
    if (type == btNone) {
        width = 0;
        return;
    }
    if (cmbBorderWidth->currentIndex() >= 0)
        width = cmbBorderWidth->currentIndex() + 1;
    else if (width == 0)
        width = 1;
    switch (type) {
    case btSunken:
    case btRaised: {
        const bool raised = type == btRaised;
        // The plain style needs both combos at their automatic colours. With only the main colour
        // set to red, a raised border becomes rvtbRaisedColor with color red, and an indeterminate
        // light combo leaves lightColor alone. A coloured style whose two colours are the
        // automatic ones comes back as the plain style.
        if (HoldsAutoColor(*cmbBorderColor) && HoldsAutoColor(*cmbBorderLightColor)) {
            style = raised ? rvtbRaised : rvtbLowered;
        } else {
            style = raised ? rvtbRaisedColor : rvtbLoweredColor;
            ReadColor(*cmbBorderLightColor, lightColor);
            ReadColor(*cmbBorderColor, color);
        }
        break;
    }
    // Flat has no plain variant, so the style is rvtbColor even with the automatic colour.
    // lightColor is not written, as its combo is hidden for this type.
    case btFlat:
        style = rvtbColor;
        ReadColor(*cmbBorderColor, color);
        break;
    default:
        break;
    }
}

void TfrmRVTableBrdr::rgBorderTypeClick()
{
    if (!isVisible() || m_settingBorderType)
        return;
    const int type = rgBorderType->ItemIndex();
    // Keeps type and width in agreement: none clears the width, and a real type without a width
    // gets index 0, width 1. A width already selected survives a change between the other types.
    if (type == btNone)
        cmbBorderWidth->setCurrentIndex(-1);
    else if (type > btNone && cmbBorderWidth->currentIndex() < 0)
        cmbBorderWidth->setCurrentIndex(0);
    const bool flat = type == btFlat;
    lblTableBorderColor->setText(RVText(flat ? 574 : 576));
    lblTableBorderLightColor->setVisible(!flat);
    cmbBorderLightColor->setVisible(!flat);
    // The samples depend on the type, so the list has to be repainted even when its selection did
    // not change.
    cmbBorderWidth->update();
}

// Serves both colour combos. Picking a colour implies a border, so type none, or no type at all,
// becomes sunken.
void TfrmRVTableBrdr::cmbBorderColorColorChange()
{
    if (!isVisible())
        return;
    cmbBorderWidth->update();
    if (rgBorderType->ItemIndex() <= btNone)
        rgBorderType->SetItemIndex(btSunken);
}

void TfrmRVTableBrdr::cmbBorderWidthChange()
{
    if (!isVisible() || m_settingBorderType)
        return;
    // Only type none turns into sunken here. An index below it stays, and GetBorder then returns
    // the new width without touching style or colours.
    if (rgBorderType->ItemIndex() == btNone)
        rgBorderType->SetItemIndex(btSunken);
}
