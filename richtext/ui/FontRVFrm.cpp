// The Font dialog.
#include "richtext/ui/FontRVFrm.h"

#include "platform/Dialogs.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"
#include "richtext/core/RVUni.h"
#include "richtext/layout/ZozaRiza.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVColorCombo.h"
#include "richtext/ui/RVDialogPictures.h"
#include "richtext/ui/RVFontCombos.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVOwnerDraw.h"
#include "richtext/ui/RVSpinEdit.h"

#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <type_traits>

namespace {

// Edits a set of font properties in which each may be unknown, and previews the result. FillFrom
// loads the controls from a font and a mask of known properties, and ReadTo writes back only what
// the controls now define, returning the matching mask. Unknown is shown as a grayed box, an empty
// text, index -1, an indeterminate editor or no checked radio button. Handlers end in
// UpdateSample, which rewrites text style 0 of rvs and reformats the viewer. It does nothing until
// the form is visible, so showEvent runs FormActivate to bring everything into line.
constexpr int kUnderlineItems = 14;

// Starts as unknown. The spacing and shift editors hold only a size without a sign, and the radio
// buttons beside them supply the direction.
TRVSpinEdit* MagnitudeEdit(QWidget* parent, const char* name, double low, double high)
{
    auto* edit = new TRVSpinEdit(parent);
    edit->setObjectName(name);
    edit->SetMinValue(low);
    edit->SetMaxValue(high);
    edit->SetIncrement(1);
    edit->setMaxLength(4);
    edit->SetIndeterminate(true);
    return edit;
}

// The image is an index into the picture list that all the layout buttons share.
TRVOfficeRadioButton* LayoutButton(QWidget* parent, const char* name, int image)
{
    auto* button = new TRVOfficeRadioButton(parent);
    button->setObjectName(name);
    button->SetSquare(true);
    button->SetImages(&FontLayoutImages());
    button->SetImageIndex(image);
    button->setMinimumSize(78, 76);
    return button;
}

// The number a size text stands for: the text as an integer, 10 when it is not one.
int SizeOf(const QString& text)
{
    // Only whole numbers count: " 12 " gives 12, while "10.5" or "abc" gives 10.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 10;
}

// Unchecks a radio button even when it is the checked one of its exclusive group.
void Uncheck(QRadioButton* button)
{
    if (!button->isChecked())
        return;
    // Qt will not uncheck the checked button of an auto-exclusive group, so exclusivity is lifted
    // for the moment of the change and then restored.
    button->setAutoExclusive(false);
    button->setChecked(false);
    button->setAutoExclusive(true);
}

}

TfrmRVFont::TfrmRVFont(QWidget* parent)
    : TfrmRVBase(parent)
    , rvs(std::make_unique<TRVStyle>())
{
    setObjectName("frmRVFont");
    HelpContext = 90200;
    // The order of the styles added next matters: index 0 is the sample, which UpdateSample
    // rewrites, and index 1 is the arrows around it, which stay fixed.
    rvs->TextStyles().Clear();
    rvs->ParaStyles().Clear();
    TFontInfo& main = rvs->TextStyles().Add();
    main.SetStyleName("Main Text");
    main.FontName = "Small Fonts";
    main.Size = 6;
    main.BackColor = qv::clInfoBk;
    main.Unicode = true;
    TFontInfo& peripheral = rvs->TextStyles().Add();
    peripheral.SetStyleName("Peripheral Text");
    peripheral.FontName = "Arial";
    peripheral.Color = qv::clBtnShadow;
    TParaInfo& para = rvs->ParaStyles().Add();
    para.SetStyleName("Main");
    para.Alignment = rvaCenter;
    para.Options = rvpaoNoWrap;
    // Drawing on index 0 alone gives one baseline for the sample, a fixed line against which a
    // vertical shift can be seen.
    rvs->OnDrawStyleText = [this](TRVStyle& sender, const std::string&, qv::Canvas& canvas, int, int, int, int top, int,
                               int, TRVTextDrawStates, bool&) {
        if (sender.DrawItemIndex == 0)
            DrawBaseline(canvas, top);
    };

    pc = Named(new QTabWidget(this), "pc");
    ts1 = Named(new QWidget, "ts1");
    ts2 = Named(new QWidget, "ts2");
    pc->addTab(ts1, QString());
    pc->addTab(ts2, QString());

    // ---- Font page
    lblFont = Named(new QLabel(ts1), "lblFont");
    cmbFont = Named(new TRVFontComboBox(ts1), "cmbFont");
    cmbFont->setEditable(true);
    // A typed font name stays in the edit field and does not become a list entry, so the list
    // holds only what the combo itself put there.
    cmbFont->setInsertPolicy(QComboBox::NoInsert);
    lblSize = Named(new QLabel(ts1), "lblSize");
    cmbSize = Named(new TRVFontSizeComboBox(ts1), "cmbSize");
    cmbSize->setEditable(true);
    cmbSize->setInsertPolicy(QComboBox::NoInsert);
    lblScript = Named(new QLabel(ts1), "lblScript");
    cmbCharset = Named(new TRVFontCharsetComboBox(ts1), "cmbCharset");
    cmbCharset->setMaxVisibleItems(20);
    cmbCharset->SetAddDefaultCharset(true);
    lblColor = Named(new QLabel(ts1), "lblColor");
    cmbColor = Named(new TRVColorCombo(ts1), "cmbColor");
    cmbColor->SetAutoColor(qv::clWindowText);
    cmbColor->SetIndeterminate(true);
    lblFont->setBuddy(cmbFont);
    lblSize->setBuddy(cmbSize);
    lblScript->setBuddy(cmbCharset);
    lblColor->setBuddy(cmbColor);

    gbStyle = Named(new QGroupBox(ts1), "gbStyle");
    cbB = Named(new QCheckBox(gbStyle), "cbB");
    cbI = Named(new QCheckBox(gbStyle), "cbI");
    auto* styleBox = new QVBoxLayout(gbStyle);
    styleBox->addWidget(cbB);
    styleBox->addWidget(cbI);
    styleBox->addStretch();
    gbEffects = Named(new QGroupBox(ts1), "gbEffects");
    cbO = Named(new QCheckBox(gbEffects), "cbO");
    cbS = Named(new QCheckBox(gbEffects), "cbS");
    cbAC = Named(new QCheckBox(gbEffects), "cbAC");
    auto* effectsBox = new QVBoxLayout(gbEffects);
    effectsBox->addWidget(cbO);
    effectsBox->addWidget(cbS);
    effectsBox->addWidget(cbAC);
    // The third state stands for a property that is unknown, such as bold over text that is only
    // partly bold.
    for (QCheckBox* box : {cbB, cbI, cbO, cbS, cbAC})
        box->setTristate(true);

    gbUnderline = Named(new QGroupBox(ts1), "gbUnderline");
    cmbUnderline = Named(new TRVOwnerDrawComboBox(gbUnderline), "cmbUnderline");
    cmbUnderline->SetItemHeight(20);
    cmbUnderline->setMaxVisibleItems(20);
    // The entries need no text because DrawUnderlineItem paints them. Entry 0 means no underline,
    // and entries 1 to 13 stand for underline types 0 to 12.
    for (int i = 0; i < kUnderlineItems; ++i)
        cmbUnderline->addItem(QString());
    // Adding the first entry selects it, which would mean "no underline", so the selection is
    // taken back to unknown.
    cmbUnderline->setCurrentIndex(-1);
    cmbUnderline->OnDrawItem = [this](qv::Canvas& canvas, int index, const qv::TRect& rect, bool selected) {
        DrawUnderlineItem(canvas, index, rect, selected);
    };
    cmbUnderlineColor = Named(new TRVColorCombo(gbUnderline), "cmbUnderlineColor");
    cmbUnderlineColor->SetAutoColor(qv::clNone);
    cmbUnderlineColor->SetIndeterminate(true);
    auto* underlineBox = new QVBoxLayout(gbUnderline);
    underlineBox->addWidget(cmbUnderline);
    underlineBox->addWidget(cmbUnderlineColor);
    underlineBox->addStretch();

    auto* fontGrid = new QGridLayout;
    fontGrid->addWidget(lblFont, 0, 0);
    fontGrid->addWidget(cmbFont, 1, 0);
    fontGrid->addWidget(lblSize, 0, 1);
    fontGrid->addWidget(cmbSize, 1, 1);
    fontGrid->addWidget(gbStyle, 0, 2, 4, 1);
    fontGrid->addWidget(lblScript, 2, 0);
    fontGrid->addWidget(cmbCharset, 3, 0);
    fontGrid->addWidget(lblColor, 2, 1);
    fontGrid->addWidget(cmbColor, 3, 1);
    fontGrid->addWidget(gbEffects, 4, 0, 1, 2);
    fontGrid->addWidget(gbUnderline, 4, 2);
    fontGrid->setColumnStretch(0, 2);
    fontGrid->setColumnStretch(1, 1);
    fontGrid->setColumnMinimumWidth(2, 150);
    auto* page1 = new QVBoxLayout(ts1);
    page1->addLayout(fontGrid);
    // Both page layouts are kept because pcChange moves the sample box between them.
    m_sampleLayouts[0] = page1;

    // ---- Layout page
    gbSpacing = Named(new QGroupBox(ts2), "gbSpacing");
    lblSpacing = Named(new QLabel(gbSpacing), "lblSpacing");
    // The limit of 100 fits expanded text; rbExpClick lowers it for condensed text.
    seSpacing = MagnitudeEdit(gbSpacing, "seSpacing", 0, 100);
    rbExp = LayoutButton(gbSpacing, "rbExp", rvfliExpanded);
    rbCond = LayoutButton(gbSpacing, "rbCond", rvfliCondensed);
    lblSpacing->setBuddy(seSpacing);
    auto* spacingGrid = new QGridLayout(gbSpacing);
    spacingGrid->addWidget(lblSpacing, 0, 0);
    spacingGrid->addWidget(seSpacing, 1, 0, Qt::AlignTop);
    spacingGrid->addWidget(rbExp, 0, 1, 2, 1);
    spacingGrid->addWidget(rbCond, 0, 2, 2, 1);

    gbVShift = Named(new QGroupBox(ts2), "gbVShift");
    lblVShift = Named(new QLabel(gbVShift), "lblVShift");
    seShift = MagnitudeEdit(gbVShift, "seShift", 0, 500);
    lblShiftPercent = Named(new QLabel("%", gbVShift), "lblShiftPercent");
    rbDown = LayoutButton(gbVShift, "rbDown", rvfliDown);
    rbUp = LayoutButton(gbVShift, "rbUp", rvfliUp);
    lblVShift->setBuddy(seShift);
    auto* shiftGrid = new QGridLayout(gbVShift);
    shiftGrid->addWidget(lblVShift, 0, 0, 1, 2);
    shiftGrid->addWidget(seShift, 1, 0, Qt::AlignTop);
    shiftGrid->addWidget(lblShiftPercent, 1, 1, Qt::AlignTop);
    shiftGrid->addWidget(rbDown, 0, 2, 2, 1);
    shiftGrid->addWidget(rbUp, 0, 3, 2, 1);

    gbCharScale = Named(new QGroupBox(ts2), "gbCharScale");
    lblCharScale = Named(new QLabel(gbCharScale), "lblCharScale");
    seCharScale = MagnitudeEdit(gbCharScale, "seCharScale", 20, 500);
    lblScalePercent = Named(new QLabel("%", gbCharScale), "lblScalePercent");
    lblCharScale->setBuddy(seCharScale);
    auto* scaleGrid = new QGridLayout(gbCharScale);
    scaleGrid->addWidget(lblCharScale, 0, 0, 1, 2);
    scaleGrid->addWidget(seCharScale, 1, 0);
    scaleGrid->addWidget(lblScalePercent, 1, 1);
    scaleGrid->setRowStretch(2, 1);

    gbScript = Named(new QGroupBox(ts2), "gbScript");
    rbNormal = LayoutButton(gbScript, "rbNormal", rvfliNormal);
    rbSub = LayoutButton(gbScript, "rbSub", rvfliSubscript);
    rbSuper = LayoutButton(gbScript, "rbSuper", rvfliSuperscript);
    auto* scriptBox = new QHBoxLayout(gbScript);
    scriptBox->addWidget(rbNormal);
    scriptBox->addWidget(rbSub);
    scriptBox->addWidget(rbSuper);

    auto* layoutGrid = new QGridLayout;
    layoutGrid->addWidget(gbSpacing, 0, 0);
    layoutGrid->addWidget(gbVShift, 0, 1);
    layoutGrid->addWidget(gbCharScale, 1, 0);
    layoutGrid->addWidget(gbScript, 1, 1);
    auto* page2 = new QVBoxLayout(ts2);
    page2->addLayout(layoutGrid);
    m_sampleLayouts[1] = page2;

    // ---- The sample, shown on the active page
    gbSample = Named(new QGroupBox(ts1), "gbSample");
    rv = Named(new TZozaRiza(gbSample), "rv");
    // The viewer uses the style sheet held by rvs, which must outlive it; the destructor sees to
    // that.
    rv->SetStyle(rvs.get());
    rv->SetVScrollVisible(false);
    rv->SetHScrollVisible(false);
    rv->LeftMargin = rv->RightMargin = rv->TopMargin = rv->BottomMargin = 0;
    // The sample is only for viewing, so it takes no place in the tab order.
    rv->setFocusPolicy(Qt::NoFocus);
    rv->setFixedHeight(52);
    auto* sampleBox = new QVBoxLayout(gbSample);
    sampleBox->addWidget(rv);
    page1->addWidget(gbSample);

    QHBoxLayout* buttons = MakeOkCancelRow(btnOk, btnCancel);
    auto* mainBox = new QVBoxLayout(this);
    mainBox->addWidget(pc);
    mainBox->addLayout(buttons);
    resize(520, 440);

    // ---- Handlers
    connect(cmbFont, &QComboBox::activated, this, [this] { RunGuarded([this] { cmbFontClick(); }); });
    cmbSize->OnClick = [this] { RunGuarded([this] { UpdateSample(); }); };
    cmbCharset->OnClick = [this] { RunGuarded([this] { UpdateSample(); }); };
    connect(cmbCharset, &QComboBox::activated, this, [this] { RunGuarded([this] { UpdateSample(); }); });
    connect(cmbSize, &QComboBox::activated, this, [this] { RunGuarded([this] { UpdateSample(); }); });
    // A typed size raises no activated signal when the user just leaves the field, so eventFilter
    // watches for the loss of focus.
    cmbSize->lineEdit()->installEventFilter(this);
    // This signal is also raised when FillFrom sets the boxes. Before the form is shown,
    // UpdateSample returns at once.
    for (QCheckBox* box : {cbB, cbI, cbO, cbS, cbAC})
        connect(box, &QCheckBox::stateChanged, this, [this] { RunGuarded([this] { UpdateSample(); }); });
    connect(cmbUnderline, &QComboBox::activated, this, [this] { RunGuarded([this] { cmbUnderlineClick(); }); });
    cmbUnderlineColor->OnColorChange = [this](TRVColorCombo&) { RunGuarded([this] { UpdateSample(); }); };
    cmbColor->OnColorChange = [this](TRVColorCombo&) { RunGuarded([this] { UpdateSample(); }); };
    connect(seCharScale, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { UpdateSample(); }); });
    connect(seSpacing, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { seSpacingChange(); }); });
    connect(seShift, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { seShiftChange(); }); });
    // Switching from one button to the other toggles both. Acting only on the checked one runs the
    // handler once, and lets Uncheck clear a button without running it.
    for (TRVOfficeRadioButton* button : {rbExp, rbCond})
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                RunGuarded([this] { rbExpClick(); });
        });
    // The script buttons share the shift handler because they too need the sample redrawn; they do
    // not change the shift editor.
    for (TRVOfficeRadioButton* button : {rbDown, rbUp, rbNormal, rbSub, rbSuper})
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            if (checked)
                RunGuarded([this] { rbUpClick(); });
        });
    connect(pc, &QTabWidget::currentChanged, this, [this] { RunGuarded([this] { pcChange(); }); });

    FormCreate();

    // The sample: the text between two arrows in the middle of a one-cell table.
    auto table = std::make_unique<TRVTableItemInfo>(1, 1, &rv->RVData());
    TRVTableCellData* cell = table->GetCell(0, 0);
    cell->VAlign = rvcMiddle;
    cell->Clear();
    // The three texts become items 0, 1 and 2 on one line, as paragraph number -1 continues the
    // paragraph that 0 began. UpdateSample relies on the sample being item 1.
    cell->AddText(">>>   ", 1, 0);
    cell->AddTextW(WideStringToRawUnicode(MessageTextToUnicode(MessageText(327))), 0, -1);
    cell->AddText("   <<<", 1, -1);
    // The cell nearly fills the viewer, 52 less 2 giving 50, so that its middle alignment centres
    // the text vertically.
    cell->BestHeight = rv->height() - 2;
    table->SetCellPadding(0);
    table->SetBorderHSpacing(0);
    table->SetBorderVSpacing(0);
    table->SetCellHSpacing(0);
    table->SetCellVSpacing(0);
    // The plain pointer must be taken before the move below, which hands the table to the viewer
    // and leaves the unique pointer empty.
    m_sampleTable = table.get();
    rv->AddItem("", std::move(table));
    rv->Format();
    cmbFont->setFocus();
}

// Members are destroyed before the base class deletes its child widgets, so without this rvs would
// be gone while the viewer still existed. Deleting a child also takes it out of its parent's list,
// so it is not deleted twice.
TfrmRVFont::~TfrmRVFont()
{
    // The viewer's document refers to the style sheet: it goes first.
    delete rv;
}

// The text of the first underline entry is not set here, because DrawUnderlineItem fetches it each
// time it paints.
void TfrmRVFont::Localize()
{
    TfrmRVBase::Localize();
    setWindowTitle(RVText(311));
    btnOk->setText(RVText(208));
    btnCancel->setText(RVText(209));
    pc->setTabText(0, RVTextPadded(312));
    pc->setTabText(1, RVTextPadded(313));
    lblFont->setText(RVText(314));
    lblSize->setText(RVText(315));
    gbStyle->setTitle(RVTextPadded(316));
    cbB->setText(RVText(317));
    cbI->setText(RVText(318));
    lblScript->setText(RVText(319));
    lblColor->setText(RVText(320));
    cmbCharset->DefaultCharsetCaption = RVText(321);
    gbEffects->setTitle(RVTextPadded(322));
    gbUnderline->setTitle(RVTextPadded(323));
    cbO->setText(RVText(324));
    cbS->setText(RVText(325));
    cbAC->setText(RVText(326));
    cmbUnderlineColor->SetDefaultCaption(RVText(246));
    gbSample->setTitle(RVTextPadded(327));
    gbSpacing->setTitle(RVTextPadded(329));
    lblSpacing->setText(RVText(330));
    rbExp->setText(RVText(331));
    rbCond->setText(RVText(332));
    gbVShift->setTitle(RVTextPadded(333));
    lblVShift->setText(RVText(334));
    rbDown->setText(RVText(335));
    rbUp->setText(RVText(336));
    gbCharScale->setTitle(RVTextPadded(337));
    lblCharScale->setText(RVText(338));
    gbScript->setTitle(RVTextPadded(339));
    rbNormal->setText(RVText(340));
    rbSub->setText(RVText(341));
    rbSuper->setText(RVText(342));
}

// ---- Filling and reading ------------------------------------------------------------------------

void TfrmRVFont::FillFrom(const TCustomRVFontInfo& font, TRVFontInfoProperties valid)
{
    const struct {
        TRVFontInfoProperties bit;
        QCheckBox* box;
        bool value;
    } boxes[] = {
        {rvfiBold, cbB, (font.Style & qv::fsBold) != 0},
        {rvfiItalic, cbI, (font.Style & qv::fsItalic) != 0},
        {rvfiStrikeout, cbS, (font.Style & qv::fsStrikeOut) != 0},
        {rvfiOverline, cbO, (font.StyleEx & rvfsOverline) != 0},
        {rvfiAllCaps, cbAC, (font.StyleEx & rvfsAllCaps) != 0},
    };
    for (const auto& entry : boxes)
        SetCheckBoxState(entry.box, !(valid & entry.bit) ? cbGrayed : entry.value ? cbChecked : cbUnchecked);

    const bool underlined = (font.Style & qv::fsUnderline) != 0;
    // There are three cases: known to be plain selects entry 0, a known type selects its number
    // plus one (type 2 is entry 3), and anything else, such as underlined text of differing types,
    // selects nothing.
    if ((valid & rvfiUnderline) && !underlined) {
        cmbUnderline->setCurrentIndex(0);
        cmbUnderlineColor->setEnabled(false);
    } else if ((valid & rvfiUnderline) && (valid & rvfiUnderlineType)) {
        cmbUnderline->setCurrentIndex(int(font.UnderlineType) + 1);
    } else {
        cmbUnderline->setCurrentIndex(-1);
    }
    if (valid & rvfiUnderlineColor) {
        // Relies on the block above, which disables this combo for plain text. A colour would then
        // have no line to apply to.
        if (cmbUnderlineColor->isEnabled())
            cmbUnderlineColor->SetChosenColor(font.UnderlineColor);
        else
            cmbUnderlineColor->SetIndeterminate(true);
    }

    const QString face = (valid & rvfiFontName) ? qv::AnsiToQString(font.FontName) : QString();
    // The search ignores case. A face that is not in the list gives -1, and its name is still
    // shown by the next line, which must come second because changing the index rewrites the edit
    // text.
    cmbFont->setCurrentIndex(face.isEmpty() ? -1 : cmbFont->findText(face, Qt::MatchFixedString));
    cmbFont->setEditText(face);
    // Gives the size and charset combos the new face before their own values are set below.
    cmbFontClick();

    if (valid & rvfiColor)
        cmbColor->SetChosenColor(font.Color);
    cmbSize->setCurrentIndex(-1);
    // Only the text is set here; FormActivate later looks for the matching list entry.
    cmbSize->setEditText((valid & rvfiSize) ? QString::number(font.Size) : QString());
    cmbCharset->setCurrentIndex((valid & rvfiCharset) ? cmbCharset->IndexOfCharset(std::uint8_t(font.Charset)) : -1);

    if (valid & rvfiCharSpacing) {
        // The number is shown without its sign: -3 becomes 3 with rbCond checked, while 0 and
        // above check rbExp.
        seSpacing->SetValue(std::abs(font.CharSpacing));
        SetRadioButtonChecked(font.CharSpacing < 0 ? rbCond : rbExp, true);
    }
    if (valid & rvfiCharScale)
        seCharScale->SetValue(font.CharScale);
    // A shift of -30 shows 30 with rbDown checked. For 0 no button is checked here, and
    // seShiftChange settles the direction once the form is shown.
    if (valid & rvfiVShift) {
        if (font.VShift < 0)
            rbDown->setChecked(true);
        else if (font.VShift > 0)
            rbUp->setChecked(true);
        seShift->SetValue(std::abs(font.VShift));
    }
    if (valid & rvfiSubSuperScriptType) {
        switch (font.SubSuperScriptType) {
        case rvsssNormal:
            rbNormal->setChecked(true);
            break;
        case rvsssSubscript:
            rbSub->setChecked(true);
            break;
        case rvsssSuperScript:
            rbSuper->setChecked(true);
            break;
        }
    }
}

// Fields whose controls are in the unknown state are not touched, so the caller may pass a font
// that already holds values and use the returned mask to see which ones were set.
TRVFontInfoProperties TfrmRVFont::ReadTo(TCustomRVFontInfo& font) const
{
    TRVFontInfoProperties valid = 0;
    // A grayed box changes neither the flag nor the mask. The cast brings the complement, which is
    // widened to int, back to the type of the flags.
    auto readBox = [&](QCheckBox* box, TRVFontInfoProperties bit, auto& flags, auto flag) {
        const TCheckBoxState state = GetCheckBoxState(box);
        if (state == cbGrayed)
            return;
        valid |= bit;
        if (state == cbChecked)
            flags |= flag;
        else
            flags &= static_cast<std::remove_reference_t<decltype(flags)>>(~flag);
    };
    readBox(cbB, rvfiBold, font.Style, qv::fsBold);
    readBox(cbI, rvfiItalic, font.Style, qv::fsItalic);
    readBox(cbS, rvfiStrikeout, font.Style, qv::fsStrikeOut);
    readBox(cbO, rvfiOverline, font.StyleEx, rvfsOverline);
    readBox(cbAC, rvfiAllCaps, font.StyleEx, rvfsAllCaps);

    const int underline = cmbUnderline->currentIndex();
    if (underline >= 0) {
        valid |= rvfiUnderline;
        // Undoes the offset used in FillFrom: entry 4 sets the flag and type 3. Entry 0 clears the
        // flag and reports no type.
        if (underline > 0) {
            font.Style |= qv::fsUnderline;
            font.UnderlineType = TRVUnderlineType(underline - 1);
            valid |= rvfiUnderlineType;
        } else {
            font.Style &= qv::TFontStyles(~qv::fsUnderline);
        }
    }
    // A disabled combo goes with the "no underline" entry, so its colour is not reported.
    if (cmbUnderlineColor->isEnabled() && !cmbUnderlineColor->Indeterminate()) {
        font.UnderlineColor = cmbUnderlineColor->ChosenColor();
        valid |= rvfiUnderlineColor;
    }
    // Takes the text as typed, so a font that is not in the list can still be applied although the
    // sample does not show it.
    if (!cmbFont->currentText().isEmpty()) {
        font.FontName = qv::QStringToAnsi(cmbFont->currentText());
        valid |= rvfiFontName;
    }
    if (!cmbSize->currentText().isEmpty()) {
        // Text that is not a whole number is read as 10.
        font.Size = SizeOf(cmbSize->currentText());
        valid |= rvfiSize;
    }
    if (cmbCharset->currentIndex() >= 0) {
        font.Charset = cmbCharset->Charsets(cmbCharset->currentIndex());
        valid |= rvfiCharset;
    }
    if (!seSpacing->Indeterminate()) {
        const int spacing = int(seSpacing->GetRoundedValue());
        // The sign comes back from the buttons: 4 with rbCond checked gives -4.
        font.CharSpacing = rbCond->isChecked() ? -spacing : spacing;
        valid |= rvfiCharSpacing;
    }
    if (!seCharScale->Indeterminate()) {
        font.CharScale = int(seCharScale->GetRoundedValue());
        valid |= rvfiCharScale;
    }
    if (!seShift->Indeterminate()) {
        const int shift = int(seShift->GetRoundedValue());
        // A value of 25 gives 25 with rbUp checked and -25 with rbDown checked.
        font.VShift = rbUp->isChecked() ? shift : -shift;
        valid |= rvfiVShift;
    }
    if (!cmbColor->Indeterminate()) {
        font.Color = cmbColor->ChosenColor();
        valid |= rvfiColor;
    }
    // With none of the three checked the script type is unknown and is not reported.
    if (rbNormal->isChecked() || rbSub->isChecked() || rbSuper->isChecked()) {
        font.SubSuperScriptType = rbNormal->isChecked() ? rvsssNormal
            : rbSuper->isChecked()                      ? rvsssSuperScript
                                                        : rvsssSubscript;
        valid |= rvfiSubSuperScriptType;
    }
    return valid;
}

QString TfrmRVFont::SelectedFace() const
{
    // The user can type over the text while the index still points to the earlier entry. With
    // "Arial" selected and "Arial B" typed, the comparison fails and the result is empty.
    const int index = cmbFont->currentIndex();
    if (index < 0 || cmbFont->itemText(index).compare(cmbFont->currentText(), Qt::CaseInsensitive) != 0)
        return QString();
    return cmbFont->itemText(index);
}

std::u16string TfrmRVFont::GetSampleText() const
{
    // A text supplied in SampleText comes first, then the name of the listed font, and a standard
    // message when neither is there.
    if (!SampleText.empty())
        return SampleText;
    const QString face = SelectedFace();
    if (!face.isEmpty())
        return qv::FromQString(face);
    return MessageTextToUnicode(MessageText(328));
}

// ---- Handlers ------------------------------------------------------------------------------------

void TfrmRVFont::cmbFontClick()
{
    const QString face = SelectedFace();
    // For an unlisted or half-typed name the size and charset lists stay with the last listed
    // font.
    if (!face.isEmpty()) {
        cmbSize->SetFontName(face);
        cmbCharset->SetFontName(face);
    }
    UpdateSample();
}

void TfrmRVFont::cmbUnderlineClick()
{
    // Index -1 leaves the colour enabled, since text with mixed underlines can still be given one
    // underline colour. Only entry 0 turns it off.
    const bool enabled = cmbUnderline->currentIndex() != 0;
    cmbUnderlineColor->setEnabled(enabled);
    if (!enabled)
        cmbUnderlineColor->SetIndeterminate(true);
    UpdateSample();
}

void TfrmRVFont::UpdateSample()
{
    // Filling the controls sets off many of the handlers. They all stop here until the form is
    // shown, which saves a reformat for each one.
    if (!isVisible())
        return;
    const QString sizeText = cmbSize->currentText();
    // The limits are written back to the box before the size is read below: "0" becomes "1" and
    // "150" becomes "100". An empty box is left empty because it means unknown.
    if (!sizeText.isEmpty()) {
        const int size = SizeOf(sizeText);
        if (size < 1)
            cmbSize->setEditText("1");
        else if (size > 100)
            cmbSize->setEditText("100");
    }
    if (m_sampleTable) {
        TRVTableCellData* cell = m_sampleTable->GetCell(0, 0);
        // Item 1 is the text between the arrows.
        if (cell->GetItemCount() > 1)
            cell->SetItemTextW(1, GetSampleText());
    }

    TFontInfo& style = rvs->TextStyles()[0];
    const QString face = SelectedFace();
    // An unlisted name is previewed in Arial, like an unknown one.
    style.FontName = face.isEmpty() ? std::string("Arial") : qv::QStringToAnsi(face);
    style.Size = cmbSize->currentText().isEmpty() ? 10 : SizeOf(cmbSize->currentText());
    style.Charset
        = cmbCharset->currentIndex() < 0 ? qv::DEFAULT_CHARSET : cmbCharset->Charsets(cmbCharset->currentIndex());
    qv::TFontStyles fontStyle = 0;
    // A grayed box counts as off in the sample, as do those that follow.
    if (cbB->checkState() == Qt::Checked)
        fontStyle |= qv::fsBold;
    if (cbI->checkState() == Qt::Checked)
        fontStyle |= qv::fsItalic;
    if (cbS->checkState() == Qt::Checked)
        fontStyle |= qv::fsStrikeOut;
    const int underline = cmbUnderline->currentIndex();
    if (underline > 0) {
        fontStyle |= qv::fsUnderline;
        style.UnderlineType = TRVUnderlineType(underline - 1);
        if (!cmbUnderlineColor->Indeterminate())
            style.UnderlineColor = cmbUnderlineColor->ChosenColor();
    } else {
        style.UnderlineType = rvutNormal;
    }
    style.Style = fontStyle;
    style.StyleEx = TRVFontStyles(
        (cbO->checkState() == Qt::Checked ? rvfsOverline : 0) | (cbAC->checkState() == Qt::Checked ? rvfsAllCaps : 0));
    // Unknown numbers are previewed as neutral ones: no shift, no extra spacing and, further down,
    // a scale of 100 percent.
    const int shift = seShift->Indeterminate() ? 0 : int(seShift->GetRoundedValue());
    style.VShift = rbDown->isChecked() ? -shift : shift;
    style.Color = cmbColor->Indeterminate() ? qv::clWindowText : cmbColor->ChosenColor();
    const int spacing = seSpacing->Indeterminate() ? 0 : int(seSpacing->GetRoundedValue());
    style.CharSpacing = rbCond->isChecked() ? -spacing : spacing;
    style.CharScale = seCharScale->Indeterminate() ? 100 : int(seCharScale->GetRoundedValue());
    // With no button checked the style keeps the script type it had.
    if (rbNormal->isChecked())
        style.SubSuperScriptType = rvsssNormal;
    else if (rbSuper->isChecked())
        style.SubSuperScriptType = rvsssSuperScript;
    else if (rbSub->isChecked())
        style.SubSuperScriptType = rvsssSubscript;
    // The style was changed in place, so the table is told before the viewer lays it out again.
    if (m_sampleTable)
        m_sampleTable->Changed();
    rv->Format();
}

void TfrmRVFont::rbExpClick()
{
    if (!isVisible())
        return;
    // Choosing a direction for an unknown spacing needs a number to go with it, so it starts at 1.
    if (seSpacing->Indeterminate() && (rbExp->isChecked() || rbCond->isChecked()))
        seSpacing->SetValue(1);
    if (rbExp->isChecked()) {
        seSpacing->SetMaxValue(100);
    } else {
        // Condensed text allows at most 20. A value such as 50, left from expanded text, is
        // checked against the new limit and set again.
        seSpacing->SetMaxValue(20);
        if (!seSpacing->Indeterminate())
            seSpacing->SetValue(seSpacing->CheckValue(seSpacing->Value()));
    }
    UpdateSample();
}

void TfrmRVFont::seSpacingChange()
{
    if (!isVisible())
        return;
    // An emptied editor means unknown, so neither direction may stay checked. ReadTo then leaves
    // the spacing out.
    if (seSpacing->Indeterminate()) {
        Uncheck(rbExp);
        Uncheck(rbCond);
    } else if (!rbExp->isChecked() && !rbCond->isChecked()) {
        // A number typed with no direction counts as expanded, so the wider limit applies.
        rbExp->setChecked(true);
        seSpacing->SetMaxValue(100);
    }
    UpdateSample();
}

void TfrmRVFont::rbUpClick()
{
    if (!isVisible())
        return;
    // As with spacing, picking up or down for an unknown shift starts it at 1. The test on the two
    // buttons keeps a script button from filling in a shift.
    if (seShift->Indeterminate() && (rbUp->isChecked() || rbDown->isChecked()))
        seShift->SetValue(1);
    UpdateSample();
}

void TfrmRVFont::seShiftChange()
{
    if (!isVisible())
        return;
    // The shift and its direction become unknown together, and a number with no direction counts
    // as down.
    if (seShift->Indeterminate()) {
        Uncheck(rbUp);
        Uncheck(rbDown);
    } else if (!rbUp->isChecked() && !rbDown->isChecked()) {
        rbDown->setChecked(true);
    }
    UpdateSample();
}

void TfrmRVFont::FormActivate()
{
    const QString size = cmbSize->currentText();
    cmbSize->setCurrentIndex(cmbSize->findText(size, Qt::MatchFixedString));
    // Changing the index rewrites the edit text, and a size that is not listed, say 13, would be
    // lost without this.
    cmbSize->setEditText(size);
    // The caller sets ColorDialog after construction, so it can be passed on only when the form is
    // shown.
    cmbColor->ColorDialog = ColorDialog;
    cmbUnderlineColor->ColorDialog = ColorDialog;
    // These two make up for the changes ignored while hidden: they match the direction buttons to
    // the numbers and draw the first sample.
    seSpacingChange();
    seShiftChange();
}

void TfrmRVFont::pcChange()
{
    const int page = pc->currentIndex();
    // Keeps both layout indexes below within the two pages; the index is -1 when there is no
    // current page.
    if (page < 0 || page > 1)
        return;
    // With two pages, 1 - page is the other one, which holds the sample box until now.
    m_sampleLayouts[1 - page]->removeWidget(gbSample);
    gbSample->setParent(page == 0 ? ts1 : ts2);
    m_sampleLayouts[page]->addWidget(gbSample);
    // Qt hides a widget when its parent changes, so it has to be shown again.
    gbSample->show();
}

void TfrmRVFont::showEvent(QShowEvent* event)
{
    TfrmRVBase::showEvent(event);
    FormActivate();
}

bool TfrmRVFont::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the size box updates the sample, which brings the size within 1 to 100.
    if (watched == cmbSize->lineEdit() && event->type() == QEvent::FocusOut) {
        // An exception must not travel through Qt's event delivery, so it is reported here. The
        // event itself still goes on to the base class.
        try {
            UpdateSample();
        } catch (const std::exception& error) {
            qv::ShowErrorMessage(error.what());
        }
    }
    return TfrmRVBase::eventFilter(watched, event);
}

void TfrmRVFont::DrawBaseline(qv::Canvas& canvas, int top)
{
    const qv::TTextMetric metric = canvas.GetTextMetrics();
    canvas.Pen() = qv::TPen{canvas.Font().Color, qv::psSolid, 1, qv::pmCopy};
    // The ascent is the distance from the top of the text to its baseline: a top of 10 and an
    // ascent of 12 put the line at 22.
    const int y = top + metric.tmAscent;
    canvas.MoveTo(0, y);
    canvas.LineTo(rv->viewport()->width() + 1, y);
}

void TfrmRVFont::DrawUnderlineItem(qv::Canvas& canvas, int index, const qv::TRect& rect, bool selected) const
{
    canvas.Brush() = qv::TBrush{selected ? qv::clHighlight : qv::clWindow, qv::bsSolid};
    canvas.FillRect(rect);
    const qv::TColor textColor = selected ? qv::clHighlightText : qv::clWindowText;
    if (index == 0) {
        qv::TFont font = qv::FromQFont(cmbUnderline->font());
        font.Color = textColor;
        canvas.SetFont(font);
        // Keeps the text output from painting its own background over the fill.
        canvas.SetBkMode(qv::TRANSPARENT);
        const std::u16string text = MessageTextToUnicode(MessageText(547));
        const int height = canvas.TextHeightW(text);
        // Centred by height: in a row from 0 to 20, a text 14 high starts at 3.
        canvas.TextOutW(rect.Left + 5, (rect.Top + rect.Bottom - height) / 2, text);
    } else if (index > 0) {
        // Each type is shown as a sample line across the middle of the row. A negative index gets
        // the background alone.
        TCustomRVFontInfo::DrawUnderline(
            canvas, TRVUnderlineType(index - 1), textColor, rect.Left, rect.Right, (rect.Top + rect.Bottom) / 2, 1);
    }
}
