// The base of the border dialogs.
#include "richtext/ui/BorderSidesRVFrm.h"

#include "richtext/core/RVStyle.h"
#include "richtext/layout/ZozaRiza.h"
#include "richtext/ui/RVColorCombo.h"
#include "richtext/ui/RVDialogPictures.h"
#include "richtext/ui/RVOwnerDraw.h"
#include "richtext/ui/ZozaRizaActions.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/Bitmap.h"
#include "platform/Dialogs.h"
#include "richtext/core/RVItem.h"

namespace {

// Builds and runs the controls the border dialogs share: a sample viewer with four side buttons, a
// border colour and a list of line widths. The constructor creates them without captions, and
// Localize fills in only those of OK and Cancel. A mouse click and a Ctrl shortcut both end in the
// virtual btnClick, which ends a side's mixed state; shortcuts arrive through an event filter on
// the child widgets or through the dialog's own key handler. The width list paints its lines in
// the current border colour, so a colour change repaints it.
QToolButton* SideButton(QWidget* parent, const char* name, int image)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setFixedSize(24, 24);
    const TCustomImageList& glyphs = BorderSideImages();
    qv::Bitmap glyph = glyphs.Images[size_t(image)];
    button->setIcon(QPixmap::fromImage(glyph.Image()));
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}

TfrmRVBorderSides::TfrmRVBorderSides(QWidget* parent)
    : TfrmRVBase(parent)
    , rvs(std::make_unique<TRVStyle>())
{
    rvs->TextStyles().Clear();
    rvs->ParaStyles().Clear();
    TFontInfo& text = rvs->TextStyles().Add();
    text.SetStyleName("Main Text");
    text.FontName = "Small Fonts";
    text.Size = 6;
    text.Color = qv::clInfoText;
    TParaInfo& inTable = rvs->ParaStyles().Add();
    inTable.SetStyleName("In Table");
    inTable.FirstIndent = inTable.LeftIndent = inTable.RightIndent = 10;
    inTable.SpaceBefore = inTable.SpaceAfter = 10;
    TParaInfo& outside = rvs->ParaStyles().Add();
    outside.SetStyleName("Outside");

    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    // The pages are made without a parent; addTab hands them to the tab widget, which owns them
    // from then on.
    ts1 = Named(new QWidget, "ts1");
    ts2 = Named(new QWidget, "ts2");
    PageControl1->addTab(ts1, QString());
    PageControl1->addTab(ts2, QString());

    gbSample = Named(new QGroupBox(ts1), "gbSample");
    rv = Named(new TZozaRiza(gbSample), "rv");
    rv->SetStyle(rvs.get());
    rv->SetBorderStyle(TBorderStyle::bsNone);
    rv->SetVScrollVisible(false);
    rv->SetHScrollVisible(false);
    rv->TopMargin = rv->BottomMargin = 0;
    rv->setFixedSize(180, 130);
    btnTop = SideButton(gbSample, "btnTop", rvbsiTop);
    btnBottom = SideButton(gbSample, "btnBottom", rvbsiBottom);
    btnLeft = SideButton(gbSample, "btnLeft", rvbsiLeft);
    btnRight = SideButton(gbSample, "btnRight", rvbsiRight);
    auto* sampleGrid = new QGridLayout(gbSample);
    sampleGrid->addWidget(btnTop, 0, 0, Qt::AlignTop);
    sampleGrid->addWidget(btnBottom, 1, 0, Qt::AlignBottom);
    // The viewer fills rows 0 and 1 of columns 1 and 2. Top and Bottom stand to its left at its
    // upper and lower ends, Left and Right below it at its two corners.
    sampleGrid->addWidget(rv, 0, 1, 2, 2);
    sampleGrid->addWidget(btnLeft, 2, 1, Qt::AlignLeft);
    sampleGrid->addWidget(btnRight, 2, 2, Qt::AlignRight);

    gbSettings = Named(new QGroupBox(ts1), "gbSettings");
    lblColor = Named(new QLabel(gbSettings), "lblColor");
    cmbColor = Named(new TRVColorCombo(gbSettings), "cmbColor");
    cmbColor->SetAutoColor(qv::clWindowText);
    cmbColor->SetIndeterminate(true);
    lblWidth = Named(new QLabel(gbSettings), "lblWidth");
    cmbWidth = Named(new TRVOwnerDrawComboBox(gbSettings), "cmbWidth");
    cmbWidth->SetItemHeight(16);
    for (int i = 1; i <= 6; ++i)
        cmbWidth->addItem(QString::number(i));
    // Adding the first item to an empty combo box selects it, so the selection is taken back to
    // none here.
    cmbWidth->setCurrentIndex(-1);
    // Index 0 is the item "1". An indeterminate colour combo has no single colour to offer, so the
    // lines then use its automatic one.
    cmbWidth->OnDrawItem = [this](qv::Canvas& canvas, int index, const qv::TRect& rect, bool selected) {
        DrawLineSample(
            canvas, rect, index, cmbColor->Indeterminate() ? cmbColor->AutoColor() : cmbColor->ChosenColor(), selected);
    };
    lblColor->setBuddy(cmbColor);
    lblWidth->setBuddy(cmbWidth);
    m_settingsGrid = new QGridLayout(gbSettings);
    m_settingsGrid->addWidget(lblColor, 0, 0);
    m_settingsGrid->addWidget(cmbColor, 0, 1);
    m_settingsGrid->addWidget(lblWidth, 1, 0);
    m_settingsGrid->addWidget(cmbWidth, 1, 1);
    m_settingsGrid->setColumnStretch(1, 1);

    m_ts1Grid = new QGridLayout(ts1);
    m_ts1Grid->addWidget(gbSample, 0, 0);
    m_ts1Grid->addWidget(gbSettings, 0, 1);

    QHBoxLayout* buttons = MakeOkCancelRow(btnOk, btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(PageControl1);
    main->addLayout(buttons);

    // The signal is clicked, not toggled: setting a button's checked state from code does not run
    // the handler, and in the handler the state is already the new one.
    for (QToolButton* button : {btnTop, btnBottom, btnLeft, btnRight})
        connect(
            button, &QToolButton::clicked, this, [this, button] { RunGuarded([this, button] { btnClick(button); }); });
    cmbColor->OnColorChange = [this](TRVColorCombo&) { RunGuarded([this] { cmbColorColorChange(); }); };
}

// Members die after this body but before the QWidget base deletes the child widgets. Without the
// explicit delete, rvs would be gone while the viewer still pointed to it.
TfrmRVBorderSides::~TfrmRVBorderSides()
{
    // The viewer's document refers to the style sheet: it goes first.
    delete rv;
}

bool TfrmRVBorderSides::IsFlat(const QToolButton* button)
{
    return button->autoRaise();
}

void TfrmRVBorderSides::SetFlat(QToolButton* button, bool flat)
{
    button->setAutoRaise(flat);
}

void TfrmRVBorderSides::Localize()
{
    TfrmRVBase::Localize();
    btnOk->setText(RVText(208));
    btnCancel->setText(RVText(209));
}

void TfrmRVBorderSides::btnClick(QToolButton* button)
{
    SetFlat(button, false);
}

void TfrmRVBorderSides::cmbColorColorChange()
{
    cmbWidth->update();
    if (QWidget* popup = cmbWidth->view())
        popup->update();
}

// setChecked emits no clicked signal, so the handler is called by hand. A flat, unchecked button
// ends up checked and no longer flat.
void TfrmRVBorderSides::ToggleSide(QToolButton* button)
{
    button->setChecked(!button->isChecked());
    btnClick(button);
}

// Filters are installed at show time so that controls added by derived constructors are covered
// too. Showing again does no harm: Qt moves an installed filter instead of adding it twice.
void TfrmRVBorderSides::showEvent(QShowEvent* event)
{
    TfrmRVBase::showEvent(event);
    for (QWidget* child : findChildren<QWidget*>())
        child->installEventFilter(this);
}

void TfrmRVBorderSides::keyPressEvent(QKeyEvent* event)
{
    if (!FormKeyDown(*event))
        TfrmRVBase::keyPressEvent(event);
}

bool TfrmRVBorderSides::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && FormKeyDown(static_cast<const QKeyEvent&>(*event)))
        return true;
    return TfrmRVBase::eventFilter(watched, event);
}

bool TfrmRVBorderSides::FormKeyDown(const QKeyEvent& event)
{
    // Ctrl must be the only one of the three modifiers, while Shift is ignored: Ctrl+Shift+B
    // toggles the bottom side, Ctrl+Alt+B does not.
    if ((event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != Qt::ControlModifier)
        return false;
    QToolButton* button = nullptr;
    switch (event.key()) {
    case Qt::Key_B:
        button = btnBottom;
        break;
    case Qt::Key_L:
        button = btnLeft;
        break;
    case Qt::Key_R:
        button = btnRight;
        break;
    case Qt::Key_T:
        button = btnTop;
        break;
    default:
        return false;
    }
    try {
        ToggleSide(button);
    } catch (const std::exception& error) {
        qv::ShowErrorMessage(error.what());
    }
    // The key counts as handled even after a reported error, so the focused control does not act
    // on it as well.
    return true;
}
