// The Fill Color dialog.
#include "richtext/ui/FillColorRVFrm.h"

#include "platform/QtConvert.h"
#include "richtext/ui/FourSidesRVFrm.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVColorGrid.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Runs the choice of a background colour and keeps the palette grid, the colour label and the
// stored Color in step. A pick in the grid and a pick in the colour dialog both end in SetColor,
// which goes through ShowGridColor. Since that call moves the grid itself, m_settingGridColor
// marks the time in which the grid's change callback must be ignored. ColorUndefined has to be
// cleared before SetColor is called, or the colour is not stored, and OK is refused while it is
// set.
qv::TColor ShowGridColor(
    TRVColorGrid& grid, QLabel& label, qv::TColor color, bool colorUndefined, bool& settingGridColor)
{
    if (color != qv::clNone)
        color = qv::ColorToRGB(color);
    if (colorUndefined) {
        label.clear();
        grid.SetIndeterminate(true);
        return color;
    }
    // SetChosenColor may call back into the owner's change handler. The guard is cleared on an
    // exception too, since a guard left set would make the dialog ignore later picks.
    settingGridColor = true;
    try {
        grid.SetChosenColor(color);
    } catch (...) {
        settingGridColor = false;
        throw;
    }
    settingGridColor = false;
    // The grid is indeterminate here when the colour has no cell of its own, so the label gives
    // the numbers, for example RGB(1,2,3).
    if (grid.Indeterminate())
        label.setText(
            QString("RGB(%1,%2,%3)").arg(qv::GetRValue(color)).arg(qv::GetGValue(color)).arg(qv::GetBValue(color)));
    else
        label.setText(qv::ToQString(grid.ChosenColorName()));
    return color;
}

TfrmRVFillColor::TfrmRVFillColor(QWidget* parent)
    : TfrmRVBase(parent)
{
    setObjectName("frmRVFillColor");
    HelpContext = 90100;
    gb = Named(new QGroupBox(this), "gb");
    rvcg = Named(new TRVColorGridControl(gb), "rvcg");
    Grid().SetFirstColor(qv::clNone);
    Grid().SetIndeterminate(true);
    lblColor = Named(new QLabel(gb), "lblColor");
    btnColor = Named(new QPushButton(gb), "btnColor");
    btnPadding = Named(new QPushButton(gb), "btnPadding");
    lbl = Named(new QLabel(gb), "lbl");
    cmb = Named(new QComboBox(gb), "cmb");
    lbl->setBuddy(cmb);
    auto* grid = new QGridLayout(gb);
    grid->addWidget(rvcg, 0, 0, 3, 1, Qt::AlignLeft | Qt::AlignTop);
    grid->addWidget(lblColor, 3, 0);
    grid->addWidget(btnColor, 0, 1);
    grid->addWidget(btnPadding, 1, 1);
    grid->setRowStretch(2, 1);
    grid->addWidget(lbl, 4, 0, 1, 2);
    grid->addWidget(cmb, 5, 0, 1, 2);

    btnOk = Named(new QPushButton(this), "btnOk");
    btnCancel = Named(new QPushButton(this), "btnCancel");
    btnOk->setDefault(true);
    // Only Cancel closes by itself. OK goes through btnOkClick, which can keep the dialog open.
    SetModalResult(btnCancel, qv::mrCancel);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(gb);
    main->addStretch();
    main->addLayout(buttons);
    resize(316, 262);

    Grid().OnColorChange = [this](TRVColorGrid&) { RunGuarded([this] { rvcgColorChange(); }); };
    // This signal also comes when code changes the selection, so the padding button follows that
    // as well.
    connect(cmb, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { cmbClick(); }); });
    connect(btnPadding, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnPaddingClick(); }); });
    connect(btnColor, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnColorClick(); }); });
    connect(btnOk, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOkClick(); }); });
    FormCreate();
    lblColor->clear();
    ColorUndefined = true;
    cmbClick();
}

TRVColorGrid& TfrmRVFillColor::Grid() const
{
    return rvcg->Grid();
}

void TfrmRVFillColor::Localize()
{
    TfrmRVBase::Localize();
    setWindowTitle(RVText(302));
    gb->setTitle(RVTextPadded(302));
    btnOk->setText(RVText(208));
    btnCancel->setText(RVText(209));
    lbl->setText(RVText(303));
    btnColor->setText(RVText(304));
    btnPadding->setText(RVText(305));
    Grid().SetFirstCaption(MessageTextToUnicode(MessageText(245)));
    // Each entry carries its code as item data, so its text can be fetched again in the current
    // language without rebuilding the list.
    for (int i = 0; i < cmb->count(); ++i)
        cmb->setItemText(i, RVText(TargetMessage(cmb->itemData(i).value<quintptr>())));
}

// rvfctCell, for example, gives 310. The default case serves rvfctText and any code outside the
// enumeration.
std::uint16_t TfrmRVFillColor::TargetMessage(quintptr code)
{
    switch (code) {
    case rvfctTable:
        return 309;
    case rvfctCell:
        return 310;
    case rvfctParagraph:
        return 308;
    default:
        return 307;
    }
}

void TfrmRVFillColor::showEvent(QShowEvent* event)
{
    TfrmRVBase::showEvent(event);
    // Targets are added after construction, so the padding button is matched to the selection
    // again.
    cmbClick();
}

void TfrmRVFillColor::SetColor(qv::TColor color)
{
    const qv::TColor shown = ShowGridColor(Grid(), *lblColor, color, ColorUndefined, m_settingGridColor);
    // While undefined, Color keeps its earlier value.
    if (!ColorUndefined)
        Color = shown;
}

void TfrmRVFillColor::GetPadding(TRVRect& rect, TRVBooleanRect& defined) const
{
    rect.Assign(PaddingRect);
    defined.Assign(PaddingDefined);
}

void TfrmRVFillColor::SetPadding(const TRVRect& rect, const TRVBooleanRect& defined)
{
    PaddingRect.Assign(rect);
    PaddingDefined.Assign(defined);
}

int TfrmRVFillColor::AddTarget(TRVFillColorTarget target)
{
    return AddListItem(cmb, RVText(TargetMessage(target)), reinterpret_cast<void*>(quintptr(target)));
}

int TfrmRVFillColor::SelectedTarget() const
{
    const int index = cmb->currentIndex();
    // The codes start at 1, so 0 cannot be mistaken for a target.
    return index < 0 ? 0 : int(reinterpret_cast<quintptr>(GetListItemObject(cmb, index)));
}

void TfrmRVFillColor::cmbClick()
{
    btnPadding->setEnabled(SelectedTarget() == rvfctParagraph);
}

void TfrmRVFillColor::btnPaddingClick()
{
    TfrmRVFourSides sides(this);
    sides.SetValues(PaddingRect.Left, PaddingRect.Top, PaddingRect.Right, PaddingRect.Bottom, PaddingDefined.Left,
        PaddingDefined.Top, PaddingDefined.Right, PaddingDefined.Bottom);
    // The nested dialog works on its own values, so cancelling leaves the padding and its known
    // sides as they were.
    if (sides.ShowModal() != qv::mrOk)
        return;
    sides.GetValues(PaddingRect.Left, PaddingRect.Top, PaddingRect.Right, PaddingRect.Bottom, PaddingDefined.Left,
        PaddingDefined.Top, PaddingDefined.Right, PaddingDefined.Bottom);
}

void TfrmRVFillColor::btnColorClick()
{
    qv::TColorDialog& dialog = GetColorDialog();
    // Transparent has no RGB value to start the dialog from, hence yellow. Symbolic colours are
    // resolved first.
    dialog.Color = Color == qv::clNone ? qv::clYellow : qv::ColorToRGB(Color);
    if (!dialog.Execute())
        return;
    // Must precede SetColor, which would otherwise blank the label and drop the colour.
    ColorUndefined = false;
    SetColor(dialog.Color);
}

void TfrmRVFillColor::rvcgColorChange()
{
    // Changes made while the form is hidden, or by ShowGridColor itself, are not the user's
    // choice.
    if (!isVisible() || m_settingGridColor)
        return;
    ColorUndefined = Grid().Indeterminate();
    SetColor(Grid().ChosenColor());
}

void TfrmRVFillColor::btnOkClick()
{
    if (ColorUndefined) {
        // The dialog stays open after the message, so the caller never gets mrOk without a colour.
        ShowMessageBox(306, 302, qv::MsgDlgType::Error);
        return;
    }
    done(qv::mrOk);
}
