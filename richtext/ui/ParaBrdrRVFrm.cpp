// The Paragraph Border and Background dialog.
#include "richtext/ui/ParaBrdrRVFrm.h"

#include "platform/QtConvert.h"
#include "richtext/layout/ZozaRiza.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/FillColorRVFrm.h"
#include "richtext/ui/FourSidesRVFrm.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVColorCombo.h"
#include "richtext/ui/RVColorGrid.h"
#include "richtext/ui/RVDialogPictures.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVOwnerDraw.h"
#include "richtext/ui/RVSpinEdit.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>

#include <algorithm>

// Edits the border and background of paragraphs, where each property may also be undefined, as
// when several paragraphs differ. FillFrom loads the properties marked valid, and ReadTo returns
// the defined ones with a mask of their bits. An undefined property shows as an empty choice, an
// indeterminate field, a flat side button or a cleared flag. The handlers change this state and
// end in UpdateSample, which copies it into paragraph style 0 of the sample and lays the sample
// out again. UpdateSample does nothing while the dialog is hidden, so showEvent draws the first
// sample.
TfrmRVParaBrdr::TfrmRVParaBrdr(QWidget* parent)
    : TfrmRVBorderSides(parent)
{
    setObjectName("frmRVParaBrdr");
    HelpContext = 91500;
    // The view only displays the sample, so it takes neither input nor focus.
    rv->setEnabled(false);
    rv->setFocusPolicy(Qt::NoFocus);

    lblIW = Named(new QLabel(gbSettings), "lblIW");
    seIW = Named(new TRVSpinEdit(gbSettings), "seIW");
    seIW->SetMinValue(1);
    seIW->SetMaxValue(10);
    seIW->SetIncrement(1);
    // The field starts undefined, so ReadTo leaves the internal width alone until FillFrom or the
    // user gives a value.
    seIW->SetIndeterminate(true);
    lblIW->setBuddy(seIW);
    btnOffsets = Named(new QPushButton(gbSettings), "btnOffsets");
    m_settingsGrid->addWidget(lblIW, 2, 0);
    m_settingsGrid->addWidget(seIW, 2, 1);
    m_settingsGrid->addWidget(btnOffsets, 3, 0, 1, 2);
    m_settingsGrid->setRowStretch(4, 1);

    rgBorderType = Named(new TRVOfficeRadioGroup(ts1), "rgBorderType");
    rgBorderType->SetColumns(6);
    rgBorderType->SetSquare(true);
    rgBorderType->SetImages(&BorderTypeImages());
    // The index of an item doubles as the TRVBorderStyle value in FillFrom, ReadTo and
    // UpdateSample, so the order of the items must follow that enumeration.
    for (int i = 0; i < 6; ++i)
        rgBorderType->Items().Add().SetImageIndex(i);
    rgBorderType->setMinimumSize(500, 110);
    m_ts1Grid->addWidget(rgBorderType, 1, 0, 1, 2);

    gbFillColor = Named(new QGroupBox(ts2), "gbFillColor");
    rvcg = Named(new TRVColorGridControl(gbFillColor), "rvcg");
    // The first entry of the grid stands for no fill at all, clNone.
    Grid().SetFirstColor(qv::clNone);
    Grid().SetIndeterminate(true);
    lblBackColor = Named(new QLabel(gbFillColor), "lblBackColor");
    btnColor = Named(new QPushButton(gbFillColor), "btnColor");
    btnPadding = Named(new QPushButton(gbFillColor), "btnPadding");
    auto* fillGrid = new QGridLayout(gbFillColor);
    fillGrid->addWidget(rvcg, 0, 0, Qt::AlignHCenter);
    fillGrid->addWidget(lblBackColor, 1, 0);
    fillGrid->addWidget(btnColor, 2, 0);
    fillGrid->addWidget(btnPadding, 3, 0);
    fillGrid->setRowStretch(4, 1);
    m_ts2Grid = new QGridLayout(ts2);
    m_ts2Grid->addWidget(gbFillColor, 0, 1);

    rgBorderType->OnClick = [this] { RunGuarded([this] { rgBorderTypeClick(); }); };
    connect(cmbWidth, &QComboBox::activated, this, [this] { RunGuarded([this] { cmbWidthClick(); }); });
    connect(seIW, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { UpdateSample(); }); });
    connect(btnOffsets, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOffsetsClick(); }); });
    connect(btnPadding, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnPaddingClick(); }); });
    connect(btnColor, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnColorClick(); }); });
    connect(PageControl1, &QTabWidget::currentChanged, this, [this] { RunGuarded([this] { PageControl1Change(); }); });
    Grid().OnColorChange = [this](TRVColorGrid&) { RunGuarded([this] { rvcgColorChange(); }); };
    resize(530, 420);

    FormCreate();
    lblBackColor->clear();
    // An undefined background is a state of its own, apart from clNone, which is a real choice
    // meaning no fill. ReadTo reports a colour only once this flag is false.
    ColorUndefined = true;
    BackColor = qv::clNone;

    // The sample: three sentences continuing one paragraph on new lines, in a cell of a
    // borderless table whose own paragraph is "Outside".
    auto table = std::make_unique<TRVTableItemInfo>(1, 1, &rv->RVData());
    TRVTableCellData* cell = table->GetCell(0, 0);
    cell->VAlign = rvcMiddle;
    cell->Clear();
    const std::string text = MessageText(509);
    cell->AddTextA(text, 0, 0);
    // While new paragraphs are not allowed, the next two texts join the paragraph of the first, so
    // the border encloses all three. The setting is put back afterwards.
    cell->SetAllowNewParagraphs(false);
    cell->AddTextA(text, 0, 0);
    cell->AddTextA(text, 0, 0);
    cell->SetAllowNewParagraphs(true);
    // The cell is made as high as the view, which lets the middle alignment centre the text in it.
    cell->BestHeight = rv->height();
    table->SetCellPadding(0);
    table->SetBorderHSpacing(0);
    table->SetBorderVSpacing(0);
    table->SetCellHSpacing(0);
    table->SetCellVSpacing(0);
    // The table stands in paragraph style 1, because UpdateSample rewrites style 0 for the text
    // inside it.
    table->ParaNo = 1;
    // The plain pointer has to be taken before the move below, which empties the unique pointer.
    // It doesn't own the table.
    m_sampleTable = table.get();
    rv->AddItem("", std::move(table));
    rv->Format();
}

TRVColorGrid& TfrmRVParaBrdr::Grid() const
{
    return rvcg->Grid();
}

void TfrmRVParaBrdr::Localize()
{
    TfrmRVBorderSides::Localize();
    setWindowTitle(RVText(490));
    PageControl1->setTabText(0, RVTextPadded(491));
    PageControl1->setTabText(1, RVTextPadded(492));
    gbSettings->setTitle(RVTextPadded(493));
    lblColor->setText(RVText(494));
    lblWidth->setText(RVText(495));
    lblIW->setText(RVText(496));
    btnOffsets->setText(RVText(497));
    rgBorderType->setTitle(RVTextPadded(499));
    // The captions are consecutive messages: item 0 takes 500 and item 5 takes 505.
    for (int i = 0; i < rgBorderType->Items().Count(); ++i)
        rgBorderType->Items().GetItem(i).SetCaption(MessageTextToUnicode(MessageText(std::uint16_t(500 + i))));
    btnTop->setToolTip(RVText(219) + " (Ctrl+T)");
    btnLeft->setToolTip(RVText(218) + " (Ctrl+L)");
    btnBottom->setToolTip(RVText(221) + " (Ctrl+B)");
    btnRight->setToolTip(RVText(220) + " (Ctrl+R)");
    gbFillColor->setTitle(RVTextPadded(506));
    btnColor->setText(RVText(507));
    btnPadding->setText(RVText(508));
    Grid().SetFirstCaption(MessageTextToUnicode(MessageText(245)));
    // The sample text is in the interface language, so its text style needs the character set of
    // that language.
    rvs->TextStyles()[0].Charset = ActiveLanguageTextCharset();
    gbSample->setTitle(RVTextPadded(498));
}

void TfrmRVParaBrdr::showEvent(QShowEvent* event)
{
    // The dialog already counts as visible when this event arrives, so the UpdateSample below does
    // its work, showing what FillFrom set while the dialog was hidden.
    TfrmRVBorderSides::showEvent(event);
    cmbColor->ColorDialog = &GetColorDialog();
    UpdateSample();
}

// Values and flags belong together: a side whose flag is false has no agreed value, and its number
// in the rectangle is ignored by ReadTo and counted as 0 in the sample.
void TfrmRVParaBrdr::SetBorderOffsets(const TRVRect& rect, const TRVBooleanRect& defined)
{
    BorderOffsetRect.Assign(rect);
    BorderOffsetDefined.Assign(defined);
}

void TfrmRVParaBrdr::GetBorderOffsets(TRVRect& rect, TRVBooleanRect& defined) const
{
    rect.Assign(BorderOffsetRect);
    defined.Assign(BorderOffsetDefined);
}

// Follows the same rule of values and flags as the border offsets.
void TfrmRVParaBrdr::SetPadding(const TRVRect& rect, const TRVBooleanRect& defined)
{
    PaddingRect.Assign(rect);
    PaddingDefined.Assign(defined);
}

void TfrmRVParaBrdr::GetPadding(TRVRect& rect, TRVBooleanRect& defined) const
{
    rect.Assign(PaddingRect);
    defined.Assign(PaddingDefined);
}

// Callers must set ColorUndefined first, since it is read here and not changed. While it is true,
// BackColor keeps its earlier value.
void TfrmRVParaBrdr::SetColor(qv::TColor color)
{
    const qv::TColor shown = ShowGridColor(Grid(), *lblBackColor, color, ColorUndefined, m_settingGridColor);
    if (!ColorUndefined)
        BackColor = shown;
    UpdateSample();
}

// Properties whose bit is missing are skipped and not reset, so they stay undefined only if the
// dialog was still in its initial state.
void TfrmRVParaBrdr::FillFrom(const TRVBorder& border, const TRVBackgroundRect& background, TRVParaInfoProperties valid)
{
    // Row 0 means width 1, so width 3 selects row 2. A width outside the list selects nothing, and
    // ReadTo then doesn't report a width.
    if (valid & rvpiBorder_Width)
        cmbWidth->setCurrentIndex(border.Width >= 1 && border.Width <= cmbWidth->count() ? border.Width - 1 : -1);
    if (valid & rvpiBorder_Color)
        cmbColor->SetChosenColor(border.Color);
    if (valid & rvpiBackground_Color) {
        // This must come before SetColor, which stores the colour only when it is defined.
        ColorUndefined = false;
        SetColor(background.Color);
    }
    if (valid & rvpiBorder_Style)
        rgBorderType->SetItemIndex(int(border.Style));
    if (valid & rvpiBorder_InternalWidth)
        seIW->SetValue(border.InternalWidth);
    // SetValues takes the sides in the order left, top, right, bottom. The whole rectangle is
    // handed over, and the flags decide which of its sides count.
    TRVBooleanRect offsetsDefined(false);
    offsetsDefined.SetValues((valid & rvpiBorder_BO_Left) != 0, (valid & rvpiBorder_BO_Top) != 0,
        (valid & rvpiBorder_BO_Right) != 0, (valid & rvpiBorder_BO_Bottom) != 0);
    SetBorderOffsets(border.BorderOffsets, offsetsDefined);
    TRVBooleanRect paddingDefined(false);
    paddingDefined.SetValues((valid & rvpiBackground_BO_Left) != 0, (valid & rvpiBackground_BO_Top) != 0,
        (valid & rvpiBackground_BO_Right) != 0, (valid & rvpiBackground_BO_Bottom) != 0);
    SetPadding(background.BorderOffsets, paddingDefined);
    const struct {
        TRVParaInfoProperties bit;
        QToolButton* button;
        bool visible;
    } sides[] = {{rvpiBorder_Vis_Left, btnLeft, border.VisibleBorders.Left},
        {rvpiBorder_Vis_Top, btnTop, border.VisibleBorders.Top},
        {rvpiBorder_Vis_Right, btnRight, border.VisibleBorders.Right},
        {rvpiBorder_Vis_Bottom, btnBottom, border.VisibleBorders.Bottom}};
    for (const auto& side : sides) {
        if (!(valid & side.bit))
            continue;
        // A flat button means an undefined side. The button is raised here because the side is now
        // known, whether visible or not.
        SetFlat(side.button, false);
        side.button->setChecked(side.visible);
    }
}

// The reverse of FillFrom. Fields of the arguments whose bit is missing from the result are left
// untouched, so the caller can apply just the defined properties.
TRVParaInfoProperties TfrmRVParaBrdr::ReadTo(TRVBorder& border, TRVBackgroundRect& background) const
{
    TRVParaInfoProperties valid = 0;
    if (cmbWidth->currentIndex() >= 0) {
        // Rows count from 0 and widths from 1, so row 2 gives width 3.
        border.Width = cmbWidth->currentIndex() + 1;
        valid |= rvpiBorder_Width;
    }
    if (!cmbColor->Indeterminate()) {
        border.Color = cmbColor->ChosenColor();
        valid |= rvpiBorder_Color;
    }
    if (!ColorUndefined) {
        background.Color = BackColor;
        valid |= rvpiBackground_Color;
    }
    if (rgBorderType->ItemIndex() >= 0) {
        border.Style = TRVBorderStyle(rgBorderType->ItemIndex());
        valid |= rvpiBorder_Style;
    }
    if (!seIW->Indeterminate()) {
        border.InternalWidth = int(seIW->GetRoundedValue());
        valid |= rvpiBorder_InternalWidth;
    }
    // Each entry holds a reference to a field of the caller's border or background, so one loop
    // can write all eight sides even though the entries themselves are constant.
    const struct {
        TRVParaInfoProperties bit;
        bool defined;
        int value;
        int& target;
    } offsets[] = {
        {rvpiBorder_BO_Left, BorderOffsetDefined.Left, BorderOffsetRect.Left, border.BorderOffsets.Left},
        {rvpiBorder_BO_Top, BorderOffsetDefined.Top, BorderOffsetRect.Top, border.BorderOffsets.Top},
        {rvpiBorder_BO_Right, BorderOffsetDefined.Right, BorderOffsetRect.Right, border.BorderOffsets.Right},
        {rvpiBorder_BO_Bottom, BorderOffsetDefined.Bottom, BorderOffsetRect.Bottom, border.BorderOffsets.Bottom},
        {rvpiBackground_BO_Left, PaddingDefined.Left, PaddingRect.Left, background.BorderOffsets.Left},
        {rvpiBackground_BO_Top, PaddingDefined.Top, PaddingRect.Top, background.BorderOffsets.Top},
        {rvpiBackground_BO_Right, PaddingDefined.Right, PaddingRect.Right, background.BorderOffsets.Right},
        {rvpiBackground_BO_Bottom, PaddingDefined.Bottom, PaddingRect.Bottom, background.BorderOffsets.Bottom},
    };
    for (const auto& offset : offsets) {
        if (!offset.defined)
            continue;
        offset.target = offset.value;
        valid |= offset.bit;
    }
    const struct {
        TRVParaInfoProperties bit;
        const QToolButton* button;
        bool& target;
    } sides[] = {{rvpiBorder_Vis_Left, btnLeft, border.VisibleBorders.Left},
        {rvpiBorder_Vis_Top, btnTop, border.VisibleBorders.Top},
        {rvpiBorder_Vis_Right, btnRight, border.VisibleBorders.Right},
        {rvpiBorder_Vis_Bottom, btnBottom, border.VisibleBorders.Bottom}};
    for (const auto& side : sides) {
        // A flat button is an undefined side, and its checked state means nothing.
        if (IsFlat(side.button))
            continue;
        side.target = side.button->isChecked();
        valid |= side.bit;
    }
    return valid;
}

void TfrmRVParaBrdr::UpdateSample()
{
    // Handlers also fire while the dialog is being built and filled; skipping the work until it is
    // shown avoids a layout for each property.
    if (!isVisible())
        return;
    TParaInfo& para = rvs->ParaStyles()[0];
    TRVBorder& border = para.Border;
    const int type = rgBorderType->ItemIndex();
    // The sample must show something for undefined properties: no border for the type, the
    // automatic colour, and 1 for both widths. The controls themselves stay undefined.
    border.Style = type < 0 ? rvbNone : TRVBorderStyle(type);
    border.Color = cmbColor->Indeterminate() ? cmbColor->AutoColor() : cmbColor->ChosenColor();
    border.Width = cmbWidth->currentIndex() < 0 ? 1 : cmbWidth->currentIndex() + 1;
    border.InternalWidth = seIW->Indeterminate() ? 1 : int(seIW->GetRoundedValue());
    border.VisibleBorders.SetValues(
        btnLeft->isChecked(), btnTop->isChecked(), btnRight->isChecked(), btnBottom->isChecked());
    // Undefined sides count as 0 in the sample only; the stored rectangles are not changed.
    auto defined = [](const TRVRect& rect, const TRVBooleanRect& flags) {
        TRVRect result;
        result.Left = flags.Left ? rect.Left : 0;
        result.Top = flags.Top ? rect.Top : 0;
        result.Right = flags.Right ? rect.Right : 0;
        result.Bottom = flags.Bottom ? rect.Bottom : 0;
        return result;
    };
    border.BorderOffsets = defined(BorderOffsetRect, BorderOffsetDefined);
    para.Background.BorderOffsets = defined(PaddingRect, PaddingDefined);
    para.Background.Color = BackColor;
    const int total = border.GetTotalWidth();
    const TRVRect& offsets = border.BorderOffsets;
    const TRVRect& padding = para.Background.BorderOffsets;
    // Each side gets enough room for the wider of the border with its offset and the background
    // padding. With a total width of 3 and an offset of 5, padding of 10 gives 10, while padding
    // of 2 gives 8.
    para.LeftIndent = std::max(total + offsets.Left, padding.Left);
    para.RightIndent = std::max(total + offsets.Right, padding.Right);
    para.SpaceBefore = std::max(total + offsets.Top, padding.Top);
    para.SpaceAfter = std::max(total + offsets.Bottom, padding.Bottom);
    // Style 0 was edited in place, so the table is told of the change before the view is laid out
    // again.
    if (m_sampleTable)
        m_sampleTable->Changed();
    rv->Format();
    // The internal width can be edited only for types past index 1. Disabling the field doesn't
    // clear it, so ReadTo still reports its value.
    seIW->setEnabled(type > 1);
}

// Called when the user sets something that only a border can show. An undefined type, index -1, is
// left alone, since the paragraphs may have borders of different types.
void TfrmRVParaBrdr::NoneBecomesSingle()
{
    if (rgBorderType->ItemIndex() == int(rvbNone))
        rgBorderType->SetItemIndex(int(rvbSingle));
}

void TfrmRVParaBrdr::rgBorderTypeClick()
{
    if (!isVisible())
        return;
    // Choosing a real border type turns on all four sides and makes them defined, so the choice is
    // visible at once. Choosing none leaves the side buttons as they are.
    if (rgBorderType->ItemIndex() > int(rvbNone)) {
        for (QToolButton* button : {btnTop, btnBottom, btnLeft, btnRight}) {
            button->setChecked(true);
            SetFlat(button, false);
        }
    }
    UpdateSample();
}

void TfrmRVParaBrdr::cmbColorColorChange()
{
    TfrmRVBorderSides::cmbColorColorChange();
    if (!isVisible())
        return;
    // Only a definite colour calls for a border.
    if (!cmbColor->Indeterminate())
        NoneBecomesSingle();
    UpdateSample();
}

void TfrmRVParaBrdr::btnClick(QToolButton* button)
{
    TfrmRVBorderSides::btnClick(button);
    // Switching a side on needs a border to show it; switching one off doesn't change the type.
    if (button->isChecked())
        NoneBecomesSingle();
    UpdateSample();
}

void TfrmRVParaBrdr::cmbWidthClick()
{
    if (!isVisible())
        return;
    // An empty width choice doesn't bring up a border.
    if (cmbWidth->currentIndex() >= 0)
        NoneBecomesSingle();
    UpdateSample();
}

void TfrmRVParaBrdr::btnOffsetsClick()
{
    TfrmRVFourSides sides(this);
    sides.SetFormCaption(RVText(510));
    sides.gb->setTitle(RVTextPadded(511));
    sides.HelpContext = 90301;
    // The references point to the stored values, so GetValues below updates the dialog's state
    // directly, and only after OK.
    TRVRect& r = BorderOffsetRect;
    TRVBooleanRect& d = BorderOffsetDefined;
    sides.SetValues(r.Left, r.Top, r.Right, r.Bottom, d.Left, d.Top, d.Right, d.Bottom);
    if (sides.ShowModal() != qv::mrOk)
        return;
    sides.GetValues(r.Left, r.Top, r.Right, r.Bottom, d.Left, d.Top, d.Right, d.Bottom);
    // OK turns a type of none into single even if no offset was changed.
    NoneBecomesSingle();
    UpdateSample();
}

// Works like btnOffsetsClick but leaves the border type alone, because padding belongs to the
// background and shows without a border.
void TfrmRVParaBrdr::btnPaddingClick()
{
    TfrmRVFourSides sides(this);
    TRVRect& r = PaddingRect;
    TRVBooleanRect& d = PaddingDefined;
    sides.SetValues(r.Left, r.Top, r.Right, r.Bottom, d.Left, d.Top, d.Right, d.Bottom);
    if (sides.ShowModal() != qv::mrOk)
        return;
    sides.GetValues(r.Left, r.Top, r.Right, r.Bottom, d.Left, d.Top, d.Right, d.Bottom);
    UpdateSample();
}

void TfrmRVParaBrdr::rvcgColorChange()
{
    // The flag is shared with ShowGridColor through SetColor; changes reported while it is set
    // don't come from the user and would lead back into SetColor.
    if (!isVisible() || m_settingGridColor)
        return;
    // The flag has to be taken from the grid first, because SetColor relies on it.
    ColorUndefined = Grid().Indeterminate();
    SetColor(Grid().ChosenColor());
}

void TfrmRVParaBrdr::btnColorClick()
{
    qv::TColorDialog& dialog = GetColorDialog();
    // No fill can't be shown as a colour in the dialog, so yellow is offered as a start. Other
    // colours are turned into RGB first.
    dialog.Color = BackColor == qv::clNone ? qv::clYellow : qv::ColorToRGB(BackColor);
    if (!dialog.Execute())
        return;
    // A colour picked here is always definite, and without this line SetColor would not store it.
    ColorUndefined = false;
    SetColor(dialog.Color);
}

void TfrmRVParaBrdr::PageControl1Change()
{
    // Both tabs share one sample box, which moves to the tab now in front: out of the old grid,
    // over to the new page, and into cell 0, 0 of its grid.
    const bool first = PageControl1->currentIndex() == 0;
    (first ? m_ts2Grid : m_ts1Grid)->removeWidget(gbSample);
    gbSample->setParent(first ? ts1 : ts2);
    (first ? m_ts1Grid : m_ts2Grid)->addWidget(gbSample, 0, 0);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    gbSample->show();
    // The side buttons concern only the border, so they are hidden on the background tab.
    for (QToolButton* button : {btnTop, btnBottom, btnLeft, btnRight})
        button->setVisible(first);
}
