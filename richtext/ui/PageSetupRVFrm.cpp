// The Page Setup dialog.
#include "richtext/ui/PageSetupRVFrm.h"

#include "platform/Dialogs.h"
#include "platform/Printer.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVDialogPictures.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVSpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdint>

namespace {

// The least margin in millimetres and the one limit of both units.
constexpr int kMaxMarginMM = 100;

// The field starts out in whole millimetres from 0 to 100. UseInches later changes the four margin
// fields to a fractional range.
TRVSpinEdit* MarginEdit(QWidget* parent, const char* name)
{
    auto* edit = new TRVSpinEdit(parent);
    edit->setObjectName(name);
    edit->SetMinValue(0);
    edit->SetMaxValue(kMaxMarginMM);
    edit->SetIncrement(1);
    edit->SetIntegerValue(true);
    return edit;
}

// The tag given by the callers equals the numeric value of the matching TRVHFAlignment: 0 left, 1
// right, 2 centre.
TRVOfficeRadioButton* AlignButton(QWidget* parent, const char* name, int image, int tag)
{
    auto* button = new TRVOfficeRadioButton(parent);
    button->setObjectName(name);
    button->SetSquare(true);
    button->SetImages(&ParagraphImages());
    button->SetImageIndex(image);
    button->setProperty("tag", tag);
    return button;
}

// The font an edit shows the header or footer in: its face and style at 8 points.
QFont EditFontOf(const qv::TFont& font)
{
    // The size is changed in a copy, so the font that is stored and printed keeps its own size and
    // only the edit box shows 8 points.
    qv::TFont shown = font;
    shown.SetSize(8);
    return qv::ToQFont(shown);
}

// The entry of a list whose number is `id`: the last one when several carry it; -1 for none.
int IndexOfId(const QComboBox& combo, int id)
{
    // The loop has no early exit, which is what makes the last of several equal numbers win.
    int found = -1;
    for (int i = 0; i < combo.count(); ++i) {
        if (combo.itemData(i).toInt() == id)
            found = i;
    }
    return found;
}

// The printer's number is kept as item data, because a row index says nothing to the printer. With
// no current number, or one that is not in the list, the box is left without a selection, and
// Apply then leaves that printer setting alone.
void FillChoices(QComboBox& combo, const std::vector<qv::PrinterChoice>& choices, std::optional<int> current)
{
    combo.clear();
    for (const qv::PrinterChoice& choice : choices)
        combo.addItem(QString::fromStdString(choice.Name), choice.Id);
    combo.setCurrentIndex(current ? IndexOfId(combo, *current) : -1);
}

// The font comes as a separate argument because the dialog edits its own copy. The one in the
// settings is not looked at here.
void ShowHF(const TRVHFSettings& settings, QLineEdit& text, QCheckBox& onFirstPage, TRVOfficeRadioButton& left,
    TRVOfficeRadioButton& center, TRVOfficeRadioButton& right, const qv::TFont& font)
{
    text.setText(settings.Text);
    onFirstPage.setChecked(settings.PrintOnFirstPage);
    switch (settings.Alignment) {
    case TRVHFAlignment::Left: left.setChecked(true); break;
    case TRVHFAlignment::Right: right.setChecked(true); break;
    case TRVHFAlignment::Center: center.setChecked(true); break;
    }
    text.setFont(EditFontOf(font));
}

// The reverse of ShowHF. The font is again the dialog's copy, at its full size, and not the 8
// point font of the edit box.
void ReadHF(TRVHFSettings& settings, const QLineEdit& text, const QCheckBox& onFirstPage,
    const TRVOfficeRadioButton& left, const TRVOfficeRadioButton& center, const TRVOfficeRadioButton& right,
    const qv::TFont& font)
{
    settings.Text = text.text();
    settings.PrintOnFirstPage = onFirstPage.isChecked();
    // When none of the three buttons is checked, the alignment stays as it was.
    if (left.isChecked())
        settings.Alignment = TRVHFAlignment::Left;
    else if (right.isChecked())
        settings.Alignment = TRVHFAlignment::Right;
    else if (center.isChecked())
        settings.Alignment = TRVHFAlignment::Center;
    settings.Font = font;
}

}

qv::TFont TRVHFSettings::DefaultFont()
{
    qv::TFont font;
    font.Name = "Arial";
    font.SetSize(10);
    return font;
}

// An inch is 25.4 mm, or 127 / 5, and the factor 5.0 keeps the division in floating point. 25 mm
// gives about 0.98425.
double MillimetresToInches(int millimetres) { return millimetres * 5.0 / 127.0; }

int InchesToMillimetres(double inches) { return int(qv::Round(inches * 127.0 / 5.0)); }

// Builds all controls without reading the printer; Init does that. The target is copied as a set
// of pointers, so the objects behind them must outlive the dialog.
TfrmRVPageSetup::TfrmRVPageSetup(const TRVPageSetupTarget& target, QWidget* parent)
    : TfrmRVBase(parent)
    , m_target(target)
{
    setObjectName("frmRVPageSetup");
    HelpContext = 91400;
    pc = Named(new QTabWidget(this), "pc");
    tsPage = Named(new QWidget(pc), "tsPage");
    tsHF = Named(new QWidget(pc), "tsHF");
    pc->addTab(tsPage, QString());
    pc->addTab(tsHF, QString());

    // The page tab: orientation and paper beside each other, the margins below.
    rgOrientation = Named(new TRVOfficeRadioGroup(tsPage), "rgOrientation");
    rgOrientation->SetColumns(2);
    rgOrientation->SetSquare(true);
    rgOrientation->SetImages(&PageOrientationImages());
    // The order of the two items matters: Init, Apply and Localize address portrait as item 0 and
    // landscape as item 1.
    rgOrientation->Items().Add().SetImageIndex(rvpoiPortrait);
    rgOrientation->Items().Add().SetImageIndex(rvpoiLandscape);
    rgOrientation->setMinimumSize(180, 110);

    gbPaper = Named(new QGroupBox(tsPage), "gbPaper");
    lblSize = Named(new QLabel(gbPaper), "lblSize");
    cmbSize = Named(new QComboBox(gbPaper), "cmbSize");
    lblSource = Named(new QLabel(gbPaper), "lblSource");
    cmbSource = Named(new QComboBox(gbPaper), "cmbSource");
    // The width of both boxes follows a fixed 16 characters and not their contents, so a printer
    // with long paper names can't stretch the dialog.
    for (QComboBox* combo : {cmbSize, cmbSource}) {
        combo->setMaxVisibleItems(20);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(16);
    }
    lblSize->setBuddy(cmbSize);
    lblSource->setBuddy(cmbSource);
    auto* paper = new QVBoxLayout(gbPaper);
    paper->addWidget(lblSize);
    paper->addWidget(cmbSize);
    paper->addWidget(lblSource);
    paper->addWidget(cmbSource);
    paper->addStretch(1);

    gbMargins = Named(new QGroupBox(tsPage), "gbMargins");
    lblTop = Named(new QLabel(gbMargins), "lblTop");
    seTop = MarginEdit(gbMargins, "seTop");
    lblBottom = Named(new QLabel(gbMargins), "lblBottom");
    seBottom = MarginEdit(gbMargins, "seBottom");
    lblLeft = Named(new QLabel(gbMargins), "lblLeft");
    seLeft = MarginEdit(gbMargins, "seLeft");
    lblRight = Named(new QLabel(gbMargins), "lblRight");
    seRight = MarginEdit(gbMargins, "seRight");
    cbMirrorMargins = Named(new QCheckBox(gbMargins), "cbMirrorMargins");
    lblTop->setBuddy(seTop);
    lblBottom->setBuddy(seBottom);
    lblLeft->setBuddy(seLeft);
    lblRight->setBuddy(seRight);
    auto* margins = new QGridLayout(gbMargins);
    margins->addWidget(lblTop, 0, 0);
    margins->addWidget(seTop, 0, 1);
    margins->addWidget(lblLeft, 0, 2);
    margins->addWidget(seLeft, 0, 3);
    margins->addWidget(lblBottom, 1, 0);
    margins->addWidget(seBottom, 1, 1);
    margins->addWidget(lblRight, 1, 2);
    margins->addWidget(seRight, 1, 3);
    margins->addWidget(cbMirrorMargins, 2, 0, 1, 4);

    auto* top = new QHBoxLayout;
    top->addWidget(rgOrientation, 1);
    top->addWidget(gbPaper, 1);
    auto* page = new QVBoxLayout(tsPage);
    page->addLayout(top);
    page->addWidget(gbMargins);
    page->addStretch(1);

    // The header and footer tab.
    auto makeHF = [](QWidget* parent, QGroupBox*& group, const char* groupName, QLabel*& label,
                      const char* labelName, QLineEdit*& text, const char* textName, QCheckBox*& onFirst,
                      const char* onFirstName, QPushButton*& font, const char* fontName, TRVOfficeRadioButton*& left,
                      TRVOfficeRadioButton*& center, TRVOfficeRadioButton*& right, const char* leftName,
                      const char* centerName, const char* rightName) {
        // The control pointers are passed by reference, so each assignment sets the dialog's own
        // member. The same code thus builds both the header and the footer group.
        group = Named(new QGroupBox(parent), groupName);
        label = Named(new QLabel(group), labelName);
        text = Named(new QLineEdit(group), textName);
        label->setBuddy(text);
        onFirst = Named(new QCheckBox(group), onFirstName);
        onFirst->setChecked(true);
        font = Named(new QPushButton(group), fontName);
        // The buttons are made and placed in the order left, centre, right, while the tags follow
        // the enumeration, where right comes before centre.
        left = AlignButton(group, leftName, rvpiAlignLeft, 0);
        center = AlignButton(group, centerName, rvpiAlignCenter, 2);
        right = AlignButton(group, rightName, rvpiAlignRight, 1);
        auto* grid = new QGridLayout(group);
        grid->addWidget(label, 0, 0, 1, 4);
        grid->addWidget(text, 1, 0, 1, 3);
        grid->addWidget(font, 1, 3);
        grid->addWidget(onFirst, 2, 0, 1, 4);
        grid->addWidget(left, 3, 0);
        grid->addWidget(center, 3, 1);
        grid->addWidget(right, 3, 2);
        grid->setColumnStretch(3, 1);
    };
    makeHF(tsHF, gbHeader, "gbHeader", lblHText, "lblHText", txtHText, "txtHText", cbHOnFirstPage, "cbHOnFirstPage",
        btnHFont, "btnHFont", rbHLeft, rbHCenter, rbHRight, "rbHLeft", "rbHCenter", "rbHRight");
    // This text is only a starting value. Init replaces it when the target has a header; the
    // footer starts empty.
    txtHText->setText(QStringLiteral("- &p -"));
    makeHF(tsHF, gbFooter, "gbFooter", lblFText, "lblFText", txtFText, "txtFText", cbFOnFirstPage, "cbFOnFirstPage",
        btnFFont, "btnFFont", rbFLeft, rbFCenter, rbFRight, "rbFLeft", "rbFCenter", "rbFRight");

    gbNumbers = Named(new QGroupBox(tsHF), "gbNumbers");
    lblStartFrom = Named(new QLabel(gbNumbers), "lblStartFrom");
    seStartFrom = Named(new TRVSpinEdit(gbNumbers), "seStartFrom");
    // Zero is allowed as the number of the first page.
    seStartFrom->SetMinValue(0);
    seStartFrom->SetMaxValue(10000);
    seStartFrom->SetIntegerValue(true);
    lblStartFrom->setBuddy(seStartFrom);
    lblCodes = Named(new QLabel(gbNumbers), "lblCodes");
    lblCodes->setWordWrap(true);
    auto* numbers = new QGridLayout(gbNumbers);
    numbers->addWidget(lblStartFrom, 0, 0);
    numbers->addWidget(seStartFrom, 0, 1);
    numbers->addWidget(lblCodes, 1, 0, 1, 3);
    numbers->setColumnStretch(2, 1);

    auto* hf = new QVBoxLayout(tsHF);
    hf->addWidget(gbHeader);
    hf->addWidget(gbFooter);
    hf->addWidget(gbNumbers);
    hf->addStretch(1);

    QHBoxLayout* buttons = MakeOkCancelRow(btnOk, btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(pc, 1);
    main->addLayout(buttons);
    resize(426, 442);

    connect(btnHFont, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnHFontClick(); }); });
    connect(btnFFont, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnFFontClick(); }); });

    FormCreate();
    // The fonts are copied so that the font buttons can change them freely; the target's fonts are
    // written only by Apply, and cancelling leaves them untouched. Without a header or footer in
    // the target the copy keeps its default value.
    if (m_target.Header)
        m_headerFont = m_target.Header->Font;
    if (m_target.Footer)
        m_footerFont = m_target.Footer->Font;
    // Focus given to the dialog as a whole is passed on to the top margin field.
    setFocusProxy(seTop);
    seTop->setFocus();
}

TfrmRVPageSetup::~TfrmRVPageSetup() = default;

void TfrmRVPageSetup::Localize()
{
    TfrmRVBase::Localize();
    btnOk->setText(RVText(208));
    btnCancel->setText(RVText(209));
    setWindowTitle(RVText(594));
    pc->setTabText(pc->indexOf(tsPage), RVTextPadded(595));
    pc->setTabText(pc->indexOf(tsHF), RVTextPadded(596));
    // The title depends on the unit, so localizing again after UseInches keeps the inches title.
    gbMargins->setTitle(RVTextPadded(m_inches ? 598 : 597));
    lblLeft->setText(RVText(599));
    lblTop->setText(RVText(600));
    lblRight->setText(RVText(601));
    lblBottom->setText(RVText(602));
    cbMirrorMargins->setText(RVText(603));
    rgOrientation->setTitle(RVTextPadded(604));
    // Captions are assigned by position and must match the order in which the constructor added
    // the items.
    rgOrientation->Items().GetItem(0).SetCaption(MessageTextToUnicode(MessageText(605)));
    rgOrientation->Items().GetItem(1).SetCaption(MessageTextToUnicode(MessageText(606)));
    gbPaper->setTitle(RVTextPadded(607));
    lblSize->setText(RVText(608));
    lblSource->setText(RVText(609));
    gbHeader->setTitle(RVTextPadded(610));
    lblHText->setText(RVText(611));
    cbHOnFirstPage->setText(RVText(612));
    btnHFont->setText(RVText(613));
    rbHLeft->setText(RVText(614));
    rbHCenter->setText(RVText(615));
    rbHRight->setText(RVText(616));
    gbFooter->setTitle(RVTextPadded(617));
    lblFText->setText(RVText(618));
    cbFOnFirstPage->setText(RVText(619));
    btnFFont->setText(RVText(620));
    rbFLeft->setText(RVText(621));
    rbFCenter->setText(RVText(622));
    rbFRight->setText(RVText(623));
    gbNumbers->setTitle(RVTextPadded(624));
    lblStartFrom->setText(RVText(625));
    // The label takes no mnemonics: its doubled ampersands show as single ones.
    lblCodes->setText(RVText(626).replace(QStringLiteral("&&"), QStringLiteral("&")));
}

// Changes the limits and the step of the fields but converts no value already in them. Init
// chooses the unit by m_inches when it fills the fields, which is why this has to come first.
void TfrmRVPageSetup::UseInches()
{
    m_inches = true;
    gbMargins->setTitle(RVTextPadded(598));
    for (TRVSpinEdit* edit : {seTop, seBottom, seLeft, seRight}) {
        // Whole-number mode has to be off for a step of 0.01 and three decimals to make sense.
        edit->SetIntegerValue(false);
        edit->SetDigits(3);
        edit->SetIncrement(0.01);
        // The range goes from 0 to 100 mm in inches, cut to the three decimals a field can show:
        // 3.93701 x 1000 rounds to 3937, and dividing by 1000 gives 3.937. Apply turns that back
        // into exactly 100 mm.
        edit->SetMinValue(0);
        // One limit for both units: 100 mm.
        edit->SetMaxValue(double(qv::Round(MillimetresToInches(kMaxMarginMM) * 1000)) / 1000);
    }
}

bool TfrmRVPageSetup::Init()
{
    // The printer is checked before any control is touched, so a false result leaves the dialog as
    // it was built.
    qv::PrinterDevice* printer = qv::Printers().CurrentPrinter();
    if (!printer)
        return false;
    FillChoices(*cmbSource, printer->PaperSources(), printer->PaperSourceId());
    FillChoices(*cmbSize, printer->PaperSizes(), printer->PaperSizeId());
    // Everything other than landscape is shown as portrait.
    rgOrientation->SetItemIndex(printer->Orientation() == qv::PrinterOrientation::Landscape ? 1 : 0);
    // Without a print component the margin fields and the mirror box keep the state they were
    // built with, and Apply skips them as well.
    if (TRVPrint* print = m_target.Print) {
        const std::pair<TRVSpinEdit*, int> margins[] = {{seTop, print->GetTopMarginMM()},
            {seBottom, print->GetBottomMarginMM()}, {seLeft, print->GetLeftMarginMM()},
            {seRight, print->GetRightMarginMM()}};
        // The print component works in whole millimetres, so only the shown value is converted: 20
        // mm appears as 20 or as about 0.787 inches.
        for (const auto& [edit, mm] : margins)
            edit->SetValue(m_inches ? MillimetresToInches(mm) : double(mm));
        cbMirrorMargins->setChecked(print->GetMirrorMargins());
    }
    // The font passed is the dialog's copy, which the constructor has taken from the same header.
    if (m_target.Header)
        ShowHF(*m_target.Header, *txtHText, *cbHOnFirstPage, *rbHLeft, *rbHCenter, *rbHRight, m_headerFont);
    if (m_target.Footer)
        ShowHF(*m_target.Footer, *txtFText, *cbFOnFirstPage, *rbFLeft, *rbFCenter, *rbFRight, m_footerFont);
    if (m_target.FirstPageNumber)
        seStartFrom->SetValue(*m_target.FirstPageNumber);
    return true;
}

// Margins, printer, header, footer and page number are written independently of one another; a
// null target member or an absent printer skips only its own part.
void TfrmRVPageSetup::Apply()
{
    if (TRVPrint* print = m_target.Print) {
        // A blank field returns early and leaves the variable with the value it came in with.
        auto read = [this](const TRVSpinEdit& edit, int& mm) {
            if (edit.Indeterminate())
                return;
            mm = m_inches ? InchesToMillimetres(edit.Value()) : int(qv::Round(edit.Value()));
        };
        // The present margins are read first so that a blank field writes back its own old value.
        // With a top margin of 20 and a blank top field, 20 is set again.
        int top = print->GetTopMarginMM(), bottom = print->GetBottomMarginMM();
        int left = print->GetLeftMarginMM(), right = print->GetRightMarginMM();
        read(*seTop, top);
        read(*seBottom, bottom);
        read(*seLeft, left);
        read(*seRight, right);
        print->SetTopMarginMM(top);
        print->SetBottomMarginMM(bottom);
        print->SetLeftMarginMM(left);
        print->SetRightMarginMM(right);
        print->SetMirrorMargins(cbMirrorMargins->isChecked());
    }
    // The current printer is looked up again and not remembered from Init. If there is none by
    // now, the other settings are still written.
    if (qv::PrinterDevice* printer = qv::Printers().CurrentPrinter()) {
        // With no item chosen, neither branch runs and the printer keeps its orientation.
        if (rgOrientation->ItemIndex() == 0)
            printer->SetOrientation(qv::PrinterOrientation::Portrait);
        else if (rgOrientation->ItemIndex() == 1)
            printer->SetOrientation(qv::PrinterOrientation::Landscape);
        // A box without a selection has no number to give, so the printer's own setting stays. The
        // same holds for the paper source below.
        if (cmbSize->currentIndex() >= 0)
            printer->SetPaperSizeId(cmbSize->currentData().toInt());
        if (cmbSource->currentIndex() >= 0)
            printer->SetPaperSourceId(cmbSource->currentData().toInt());
    }
    if (m_target.Header)
        ReadHF(*m_target.Header, *txtHText, *cbHOnFirstPage, *rbHLeft, *rbHCenter, *rbHRight, m_headerFont);
    if (m_target.Footer)
        ReadHF(*m_target.Footer, *txtFText, *cbFOnFirstPage, *rbFLeft, *rbFCenter, *rbFRight, m_footerFont);
    // The field holds a fractional type, so its value is rounded before it becomes the page
    // number.
    if (m_target.FirstPageNumber)
        *m_target.FirstPageNumber = int(seStartFrom->GetRoundedValue());
}

// Works on the dialog's copy of the font, passed by reference, and repaints the edit box to match.
// The target sees the change only through Apply.
void TfrmRVPageSetup::ChooseFont(qv::TFont& font, QLineEdit* edit)
{
    qv::TFontDialog fd;
    // The font dialog starts from the stored font, because the one in the edit box has lost its
    // real size.
    fd.Font = font;
    // Cancelling leaves both the stored font and the edit box unchanged.
    if (!fd.Execute())
        return;
    font = fd.Font;
    edit->setFont(EditFontOf(font));
}

void TfrmRVPageSetup::btnHFontClick() { ChooseFont(m_headerFont, txtHText); }

void TfrmRVPageSetup::btnFFontClick() { ChooseFont(m_footerFont, txtFText); }

bool ExecutePageSetup(const TRVPageSetupTarget& target, bool inches, QWidget* parent)
{
    TfrmRVPageSetup dialog(target, parent);
    // The unit must be settled before Init, which fills the margin fields in that unit.
    if (inches)
        dialog.UseInches();
    // The order of the two tests matters: when Init fails the dialog is never shown. Apply is
    // reached only after OK, so the other ways out write nothing.
    if (!dialog.Init() || dialog.ShowModal() != qv::mrOk)
        return false;
    dialog.Apply();
    return true;
}
