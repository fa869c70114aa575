// The Paragraph dialog.
#include "richtext/ui/ParaRVFrm.h"

#include "platform/Messages.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"
#include "richtext/core/RVItem.h"
#include "richtext/layout/ZozaRiza.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVDialogPictures.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVOwnerDraw.h"
#include "richtext/ui/RVSpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// These values are the item indexes of cmbLineSpacing, so their order must match the texts 530 to
// 533 that Localize gives to the items.
enum LineSpacingItem { lsSingle, lsOneAndHalf, lsDouble, lsMultiple };

// Makes a spin edit that starts indeterminate. A field that FillFrom does not fill therefore stays
// blank, and ReadTo leaves its property out of the result.
TRVSpinEdit* LengthEdit(QWidget* parent, const char* name, double low, double high, int maxLength)
{
    auto* edit = new TRVSpinEdit(parent);
    edit->setObjectName(name);
    edit->SetMinValue(low);
    edit->SetMaxValue(high);
    edit->SetIncrement(1);
    edit->setMaxLength(maxLength);
    edit->SetIndeterminate(true);
    return edit;
}

// The leader character an item stands for: the fifth character of its text, in the ANSI code
// page; empty for item 0 and for a short text.
std::string LeaderOf(const QString& text)
{
    const std::string ansi = qv::QStringToAnsi(text);
    // For "----------" the result is "-". The length check is needed because item 0 starts with an
    // empty text.
    return ansi.size() >= 5 ? ansi.substr(4, 1) : std::string();
}

}

TfrmRVPara::TfrmRVPara(QWidget* parent)
    : TfrmRVBase(parent)
    , rvs(std::make_unique<TRVStyle>())
{
    setObjectName("frmRVPara");
    HelpContext = 91700;
    // The lists are emptied first so that the styles added below get the indexes 0 and 1. The
    // sample text and UpdateSample refer to them by these numbers.
    rvs->TextStyles().Clear();
    rvs->ParaStyles().Clear();
    TFontInfo& peripheralText = rvs->TextStyles().Add();
    peripheralText.SetStyleName("Peripheral Text");
    peripheralText.FontName = "Small Fonts";
    peripheralText.Size = 6;
    peripheralText.Color = qv::clGray;
    TFontInfo& mainText = rvs->TextStyles().Add();
    mainText.SetStyleName("Main Text");
    mainText.FontName = "Small Fonts";
    mainText.Size = 6;
    mainText.Color = qv::clInfoText;
    rvs->ParaStyles().Add().SetStyleName("Peripheral");
    // Paragraph style 1 is the one UpdateSample changes. Style 0 keeps its values, so the
    // surrounding text stays put for comparison.
    TParaInfo& mainPara = rvs->ParaStyles().Add();
    mainPara.SetStyleName("Main");
    mainPara.Background.Color = qv::clInfoBk;

    pc = Named(new QTabWidget(this), "pc");
    // The pages are made without a parent; addTab hands them over to the tab widget, which then
    // owns them.
    ts1 = Named(new QWidget, "ts1");
    ts2 = Named(new QWidget, "ts2");
    ts3 = Named(new QWidget, "ts3");
    pc->addTab(ts1, QString());
    pc->addTab(ts2, QString());
    pc->addTab(ts3, QString());

    // ---- Indents and spacing
    gbAlignment = Named(new TRVOfficeRadioGroup(ts1), "gbAlignment");
    gbAlignment->SetColumns(4);
    gbAlignment->SetSquare(true);
    gbAlignment->SetImages(&ParagraphImages());
    // FillFrom and ReadTo convert between the item index and TRVAlignment by a plain cast, so the
    // pictures must stay in the order of that enumeration. Localize numbers the captions in the
    // same order.
    for (int image : {rvpiAlignLeft, rvpiAlignRight, rvpiAlignCenter, rvpiAlignJustify})
        gbAlignment->Items().Add().SetImageIndex(image);
    gbAlignment->setMinimumSize(340, 100);

    gbIndents = Named(new QGroupBox(ts1), "gbIndents");
    lblLeft = Named(new QLabel(gbIndents), "lblLeft");
    // The lower limit of 0 holds only until SetEditorMargins lowers it to minus the margin of the
    // editor.
    seLeftIndent = LengthEdit(gbIndents, "seLeftIndent", 0, 1000, 5);
    lblRight = Named(new QLabel(gbIndents), "lblRight");
    seRightIndent = LengthEdit(gbIndents, "seRightIndent", 0, 1000, 5);
    lblFirstLine = Named(new QLabel(gbIndents), "lblFirstLine");
    // This field holds only the size of the indent, hence the minimum of 0. The sign comes from
    // rbPositive and rbNegative.
    seFirstLineIndent = LengthEdit(gbIndents, "seFirstLineIndent", 0, 100, 4);
    rbPositive = Named(new TRVOfficeRadioButton(gbIndents), "rbPositive");
    rbNegative = Named(new TRVOfficeRadioButton(gbIndents), "rbNegative");
    for (auto [button, image] :
        {std::pair{rbPositive, int(rvpiFirstLineIndented)}, {rbNegative, int(rvpiFirstLineHanging)}}) {
        button->SetSquare(true);
        button->SetImages(&ParagraphImages());
        button->SetImageIndex(image);
        button->setMinimumSize(80, 80);
        // The filter lets eventFilter see double clicks on the two pictures.
        button->installEventFilter(this);
    }
    lblLeft->setBuddy(seLeftIndent);
    lblRight->setBuddy(seRightIndent);
    lblFirstLine->setBuddy(seFirstLineIndent);
    auto* indentGrid = new QGridLayout(gbIndents);
    indentGrid->addWidget(lblLeft, 0, 0);
    indentGrid->addWidget(seLeftIndent, 0, 1);
    indentGrid->addWidget(lblRight, 1, 0);
    indentGrid->addWidget(seRightIndent, 1, 1);
    indentGrid->addWidget(lblFirstLine, 2, 0);
    indentGrid->addWidget(seFirstLineIndent, 2, 1);
    indentGrid->addWidget(rbPositive, 0, 2, 3, 1);
    indentGrid->addWidget(rbNegative, 0, 3, 3, 1);

    gbSpacing = Named(new QGroupBox(ts1), "gbSpacing");
    lblBefore = Named(new QLabel(gbSpacing), "lblBefore");
    seSpaceBefore = LengthEdit(gbSpacing, "seSpaceBefore", 0, 100, 3);
    lblAfter = Named(new QLabel(gbSpacing), "lblAfter");
    seSpaceAfter = LengthEdit(gbSpacing, "seSpaceAfter", 0, 100, 3);
    lblLineSpacing = Named(new QLabel(gbSpacing), "lblLineSpacing");
    cmbLineSpacing = Named(new QComboBox(gbSpacing), "cmbLineSpacing");
    // The items are added empty, one for each LineSpacingItem value, and get their texts in
    // Localize.
    for (int i = 0; i < 4; ++i)
        cmbLineSpacing->addItem(QString());
    // With no item selected, ReadTo does not report the line spacing.
    cmbLineSpacing->setCurrentIndex(-1);
    lblBy = Named(new QLabel(gbSpacing), "lblBy");
    // The field holds a multiple of single spacing, with fractions allowed; ReadTo and
    // UpdateSample multiply it by 100 to get a percentage.
    seLineSpacingValue = LengthEdit(gbSpacing, "seLineSpacingValue", 1, 100, 6);
    seLineSpacingValue->SetIncrement(0.5);
    seLineSpacingValue->SetIntegerValue(false);
    lblBefore->setBuddy(seSpaceBefore);
    lblAfter->setBuddy(seSpaceAfter);
    lblLineSpacing->setBuddy(cmbLineSpacing);
    lblBy->setBuddy(seLineSpacingValue);
    auto* spacingGrid = new QGridLayout(gbSpacing);
    spacingGrid->addWidget(lblBefore, 0, 0);
    spacingGrid->addWidget(seSpaceBefore, 0, 1);
    spacingGrid->addWidget(lblAfter, 1, 0);
    spacingGrid->addWidget(seSpaceAfter, 1, 1);
    spacingGrid->addWidget(lblLineSpacing, 0, 2);
    spacingGrid->addWidget(cmbLineSpacing, 0, 3);
    spacingGrid->addWidget(lblBy, 1, 2);
    spacingGrid->addWidget(seLineSpacingValue, 1, 3);

    gbSample = Named(new QGroupBox(ts1), "gbSample");
    rv = Named(new TZozaRiza(gbSample), "rv");
    rv->SetStyle(rvs.get());
    rv->SetVScrollVisible(false);
    rv->SetHScrollVisible(false);
    rv->setFocusPolicy(Qt::NoFocus);
    rv->setFixedSize(150, 190);
    auto* sampleBox = new QVBoxLayout(gbSample);
    sampleBox->addWidget(rv);

    auto* page1 = new QGridLayout(ts1);
    page1->addWidget(gbAlignment, 0, 0);
    page1->addWidget(gbIndents, 1, 0);
    page1->addWidget(gbSpacing, 2, 0);
    page1->addWidget(gbSample, 0, 1, 3, 1);

    // ---- Tabs
    lblTabPos = Named(new QLabel(ts2), "lblTabPos");
    seTabPos = LengthEdit(ts2, "seTabPos", 0, 1000, 5);
    lblTabPos->setBuddy(seTabPos);
    lstTabs = Named(new TRVOwnerDrawListBox(ts2), "lstTabs");
    // A row is at least 20 high and otherwise leaves 4 more than the font height, so a large font
    // is not cut off.
    lstTabs->SetItemHeight(std::max(20, QFontMetrics(lstTabs->font()).height() + 4));
    lstTabs->OnDrawItem = [this](qv::Canvas& canvas, int index, const qv::TRect& rect, bool selected) {
        lstTabsDrawItem(canvas, index, rect, selected);
    };
    rgTabAlign = Named(new TRVOfficeRadioGroup(ts2), "rgTabAlign");
    rgTabAlign->SetColumns(3);
    rgTabAlign->SetSquare(true);
    rgTabAlign->SetImages(&ParagraphImages());
    // The item index is cast to and from TRVTabAlign, so this order must match that enumeration.
    for (int image : {rvpiTabLeft, rvpiTabRight, rvpiTabCenter})
        rgTabAlign->Items().Add().SetImageIndex(image);
    rgTabAlign->setMinimumSize(260, 100);
    rgLeader = Named(new TRVRadioGroup(ts2), "rgLeader");
    rgLeader->SetColumns(2);
    // Each item after the first repeats a single character, at least five times, because LeaderOf
    // takes the fifth one. Item 0 means no leader; Localize gives it a worded text, so LeaderOf
    // must not be used on it.
    for (const QString& leader :
        {QString(), QString(".........."), QString("----------"), QString("______"), QString(10, QChar(0x00B7))})
        rgLeader->AddItem(leader);
    rgLeader->SetItemIndex(0);
    btnSet = Named(new QPushButton(ts2), "btnSet");
    btnDelete = Named(new QPushButton(ts2), "btnDelete");
    btnDeleteAll = Named(new QPushButton(ts2), "btnDeleteAll");
    for (QPushButton* button : {btnSet, btnDelete, btnDeleteAll})
        button->setEnabled(false);
    lblDelTabs = Named(new QLabel(ts2), "lblDelTabs");
    lblDelTabList = Named(new QLabel(ts2), "lblDelTabList");
    lblDelTabList->setWordWrap(true);
    auto* tabGrid = new QGridLayout(ts2);
    tabGrid->addWidget(lblTabPos, 0, 0);
    tabGrid->addWidget(seTabPos, 1, 0);
    tabGrid->addWidget(lstTabs, 2, 0, 4, 1);
    tabGrid->addWidget(rgTabAlign, 0, 1, 2, 3);
    tabGrid->addWidget(rgLeader, 2, 1, 1, 3);
    tabGrid->addWidget(btnSet, 3, 1);
    tabGrid->addWidget(btnDelete, 3, 2);
    tabGrid->addWidget(btnDeleteAll, 3, 3);
    tabGrid->addWidget(lblDelTabs, 4, 1, 1, 3);
    tabGrid->addWidget(lblDelTabList, 5, 1, 1, 3, Qt::AlignTop);
    tabGrid->setRowStretch(5, 1);

    // ---- Text flow
    gbPagination = Named(new QGroupBox(ts3), "gbPagination");
    cbKeepWithNext = Named(new QCheckBox(gbPagination), "cbKeepWithNext");
    cbKeepLinesTogether = Named(new QCheckBox(gbPagination), "cbKeepLinesTogether");
    // The third state means that the value is not known. ReadTo skips a box left in it, so the
    // option is not changed.
    for (QCheckBox* box : {cbKeepWithNext, cbKeepLinesTogether}) {
        box->setTristate(true);
        box->setCheckState(Qt::PartiallyChecked);
    }
    auto* paginationBox = new QVBoxLayout(gbPagination);
    paginationBox->addWidget(cbKeepWithNext);
    paginationBox->addWidget(cbKeepLinesTogether);
    auto* page3 = new QVBoxLayout(ts3);
    page3->addWidget(gbPagination);
    page3->addStretch();

    QHBoxLayout* buttons = MakeOkCancelRow(btnOk, btnCancel);
    auto* mainBox = new QVBoxLayout(this);
    mainBox->addWidget(pc);
    mainBox->addLayout(buttons);
    resize(560, 470);

    // ---- Handlers
    gbAlignment->OnClick = [this] { RunGuarded([this] { UpdateSample(); }); };
    gbAlignment->OnDblClickItem = [this] { done(qv::mrOk); };
    // These three fields do not affect others, so they only refresh the sample. The left and
    // first-line indents have handlers of their own because a hanging line ties them together.
    for (TRVSpinEdit* edit : {seRightIndent, seSpaceBefore, seSpaceAfter})
        connect(edit, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { UpdateSample(); }); });
    connect(seFirstLineIndent, &QLineEdit::textChanged, this,
        [this] { RunGuarded([this] { seFirstLineIndentChange(); }); });
    connect(seLeftIndent, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { seLeftIndentChange(); }); });
    for (TRVOfficeRadioButton* button : {rbPositive, rbNegative})
        connect(button, &QRadioButton::toggled, this, [this](bool checked) {
            // Switching from one picture to the other emits toggled for both buttons; the test
            // lets only the newly checked one run the handler.
            if (checked)
                RunGuarded([this] { rbFLClick(); });
        });
    // The activated signal comes only from a choice by the user. Setting the index in code, as
    // seLineSpacingValueChange does, therefore does not run cmbLineSpacingClick.
    connect(cmbLineSpacing, &QComboBox::activated, this, [this] { RunGuarded([this] { cmbLineSpacingClick(); }); });
    connect(seLineSpacingValue, &QLineEdit::textChanged, this,
        [this] { RunGuarded([this] { seLineSpacingValueChange(); }); });
    // This signal also comes when code changes the row, which is why FillTabList blocks the
    // signals of the list while it rebuilds it.
    connect(lstTabs, &QListWidget::currentRowChanged, this, [this] { RunGuarded([this] { lstTabsClick(); }); });
    connect(seTabPos, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { seTabPosChange(); }); });
    connect(btnSet, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnSetClick(); }); });
    connect(btnDelete, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnDeleteClick(); }); });
    connect(btnDeleteAll, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnDeleteAllClick(); }); });

    FormCreate();
    // The same text is added three times: the middle one uses text and paragraph style 1, the ones
    // around it style 0.
    const std::string text = MessageText(534);
    rv->RVData().AddTextA(text, 0, 0);
    rv->RVData().AddTextA(text, 1, 1);
    rv->RVData().AddTextA(text, 0, 0);
    rv->Format();
    FillTabList(-1);
    UpdateDeletedTabsLabel();
}

// Members are destroyed before the base class deletes the child widgets. Without the explicit
// delete, rvs would be gone while rv still pointed to it.
TfrmRVPara::~TfrmRVPara()
{
    // The viewer's document refers to the style sheet: it goes first.
    delete rv;
}

void TfrmRVPara::Localize()
{
    TfrmRVBase::Localize();
    setWindowTitle(RVText(512));
    btnOk->setText(RVText(208));
    btnCancel->setText(RVText(209));
    gbAlignment->setTitle(RVTextPadded(513));
    // The captions have consecutive message numbers: items 0 to 3 take 514 to 517. The loops for
    // line spacing (from 530) and tab alignment (from 543) work the same way, so items and
    // messages must keep the same order.
    for (int i = 0; i < gbAlignment->Items().Count(); ++i)
        gbAlignment->Items().GetItem(i).SetCaption(MessageTextToUnicode(MessageText(std::uint16_t(514 + i))));
    gbSpacing->setTitle(RVTextPadded(518));
    lblBefore->setText(RVText(519));
    lblAfter->setText(RVText(520));
    lblLineSpacing->setText(RVText(521));
    lblBy->setText(RVText(522));
    gbIndents->setTitle(RVTextPadded(523));
    lblLeft->setText(RVText(524));
    lblRight->setText(RVText(525));
    lblFirstLine->setText(RVText(526));
    rbPositive->setText(RVText(527));
    rbNegative->setText(RVText(528));
    gbSample->setTitle(RVTextPadded(529));
    for (int i = 0; i < cmbLineSpacing->count(); ++i)
        cmbLineSpacing->setItemText(i, RVText(std::uint16_t(530 + i)));
    pc->setTabText(0, RVTextPadded(535));
    pc->setTabText(1, RVTextPadded(536));
    pc->setTabText(2, RVTextPadded(537));
    lblTabPos->setText(RVText(538));
    btnSet->setText(RVText(539));
    btnDelete->setText(RVText(540));
    btnDeleteAll->setText(RVText(541));
    rgTabAlign->setTitle(RVTextPadded(542));
    for (int i = 0; i < rgTabAlign->Items().Count(); ++i)
        rgTabAlign->Items().GetItem(i).SetCaption(MessageTextToUnicode(MessageText(std::uint16_t(543 + i))));
    rgLeader->setTitle(RVTextPadded(546));
    rgLeader->SetItemText(0, RVText(547));
    lblDelTabs->setText(RVText(548));
    lblDelTabList->setText(RVText(549));
    gbPagination->setTitle(RVTextPadded(551));
    cbKeepWithNext->setText(RVText(552));
    cbKeepLinesTogether->setText(RVText(553));
    // The sample text is added as 8-bit text, so both text styles need the character set of the
    // active language. The loop relies on the two styles added by the constructor.
    for (int i = 0; i < 2; ++i)
        rvs->TextStyles()[i].Charset = ActiveLanguageTextCharset();
}

// ---- Filling and reading ------------------------------------------------------------------------

void TfrmRVPara::SetEditorMargins(int leftMargin, int rightMargin)
{
    // An indent may be negative as far as the margin reaches: a left margin of 20 allows indents
    // from -20, and MinLeft then returns -20.
    seLeftIndent->SetMinValue(-leftMargin);
    seRightIndent->SetMinValue(-rightMargin);
    // The sample is drawn at half size, so the margins are halved like the lengths in
    // UpdateSample.
    rv->LeftMargin = leftMargin / 2;
    rv->RightMargin = rightMargin / 2;
}

// Loads only the properties whose bits are set in valid; most other controls keep their undecided
// starting state. When called before the dialog is shown, the indent and spacing handlers return
// at once, so loading one field does not adjust another.
void TfrmRVPara::FillFrom(const TCustomRVParaInfo& para, TRVParaInfoProperties valid)
{
    if (valid & rvpiAlignment)
        gbAlignment->SetItemIndex(int(para.Alignment));
    // The value is split into a direction and a size: -12 checks rbNegative and shows 12. Zero
    // checks neither picture.
    if (valid & rvpiFirstIndent) {
        if (para.FirstIndent > 0)
            rbPositive->setChecked(true);
        else if (para.FirstIndent < 0)
            rbNegative->setChecked(true);
        seFirstLineIndent->SetValue(std::abs(para.FirstIndent));
    }
    const struct {
        TRVParaInfoProperties bit;
        TRVSpinEdit* edit;
        int value;
    } lengths[] = {{rvpiLeftIndent, seLeftIndent, para.LeftIndent}, {rvpiRightIndent, seRightIndent, para.RightIndent},
        {rvpiSpaceBefore, seSpaceBefore, para.SpaceBefore}, {rvpiSpaceAfter, seSpaceAfter, para.SpaceAfter}};
    for (const auto& length : lengths)
        if (valid & length.bit)
            length.edit->SetValue(length.value);

    // Here -1 means that no percentage can be given, either because the property is not valid or
    // because the spacing is of another type. A value of 0 in another type counts as single
    // spacing, 100.
    int percent = -1;
    if (valid & rvpiLineSpacing) {
        if (para.LineSpacingType == rvlsPercent)
            percent = para.LineSpacing;
        else if (para.LineSpacing == 0)
            percent = 100;
    }
    switch (percent) {
    case 100:
        cmbLineSpacing->setCurrentIndex(lsSingle);
        break;
    case 150:
        cmbLineSpacing->setCurrentIndex(lsOneAndHalf);
        break;
    case 200:
        cmbLineSpacing->setCurrentIndex(lsDouble);
        break;
    // Any other percentage is shown as a multiple, so 175 becomes 1.75. With no percentage the
    // value is left blank, and ReadTo then does not report the line spacing, so the existing one
    // is kept.
    default:
        cmbLineSpacing->setCurrentIndex(lsMultiple);
        if (percent >= 0)
            seLineSpacingValue->SetValue(percent / 100.0);
        else
            seLineSpacingValue->SetIndeterminate(true);
        break;
    }
    if (valid & rvpiKeepWithNext)
        SetCheckBoxState(cbKeepWithNext, (para.Options & rvpaoKeepWithNext) ? cbChecked : cbUnchecked);
    if (valid & rvpiKeepLinesTogether)
        SetCheckBoxState(cbKeepLinesTogether, (para.Options & rvpaoKeepLinesTogether) ? cbChecked : cbUnchecked);
    if (valid & rvpiTabs)
        SetTabs(para.Tabs);
    else
        HideTabsPage();
}

// Writes only the properties that have a definite value and returns their bits; the rest of para
// keeps what it had. The result uses the same bits as the valid argument of FillFrom.
TRVParaInfoProperties TfrmRVPara::ReadTo(TCustomRVParaInfo& para) const
{
    TRVParaInfoProperties valid = 0;
    if (gbAlignment->ItemIndex() >= 0) {
        para.Alignment = TRVAlignment(gbAlignment->ItemIndex());
        valid |= rvpiAlignment;
    }
    if (!seFirstLineIndent->Indeterminate()) {
        const int first = Rounded(seFirstLineIndent);
        para.FirstIndent = rbNegative->isChecked() ? -first : first;
        valid |= rvpiFirstIndent;
    }
    // The target member is a reference into para, so assigning to it in the loop writes the
    // paragraph field itself.
    const struct {
        TRVParaInfoProperties bit;
        const TRVSpinEdit* edit;
        int& target;
    } lengths[] = {{rvpiLeftIndent, seLeftIndent, para.LeftIndent}, {rvpiRightIndent, seRightIndent, para.RightIndent},
        {rvpiSpaceBefore, seSpaceBefore, para.SpaceBefore}, {rvpiSpaceAfter, seSpaceAfter, para.SpaceAfter}};
    for (const auto& length : lengths) {
        if (length.edit->Indeterminate())
            continue;
        length.target = Rounded(length.edit);
        valid |= length.bit;
    }
    const int spacing = cmbLineSpacing->currentIndex();
    // An index of -1, or a multiple with a blank value, matches neither branch and leaves both the
    // spacing and its bit alone.
    if (spacing >= lsSingle && spacing <= lsDouble) {
        para.LineSpacing = spacing == lsSingle ? 100 : spacing == lsOneAndHalf ? 150 : 200;
        para.LineSpacingType = rvlsPercent;
        valid |= rvpiLineSpacing;
    } else if (spacing == lsMultiple && !seLineSpacingValue->Indeterminate()) {
        // A value of 1.5 is stored as 150 percent, the same as the fixed item for one and a half
        // lines.
        para.LineSpacing = qv::Round(seLineSpacingValue->Value() * 100);
        para.LineSpacingType = rvlsPercent;
        valid |= rvpiLineSpacing;
    }
    const struct {
        TRVParaInfoProperties bit;
        QCheckBox* box;
        TRVParaOptions option;
    } flags[] = {{rvpiKeepWithNext, cbKeepWithNext, rvpaoKeepWithNext},
        {rvpiKeepLinesTogether, cbKeepLinesTogether, rvpaoKeepLinesTogether}};
    for (const auto& flag : flags) {
        const TCheckBoxState state = GetCheckBoxState(flag.box);
        if (state == cbGrayed)
            continue;
        // Only the bit of this option is set or cleared, so the other options in para survive.
        if (state == cbChecked)
            para.Options |= flag.option;
        else
            para.Options &= TRVParaOptions(~flag.option);
        valid |= flag.bit;
    }
    // The tabs count only after the user has pressed Set, Delete or Delete All. DeletedTabs and
    // DeleteAllTabs are not written to para.
    if (TabsModified) {
        para.Tabs.Assign(Tabs);
        valid |= rvpiTabs;
    }
    return valid;
}

// Takes a copy of the tabs. FillTabList selects a row with signals blocked, so lstTabsClick must
// be called here to load that row into the fields.
void TfrmRVPara::SetTabs(const TRVTabInfos& tabs)
{
    Tabs.Assign(tabs);
    FillTabList(-1);
    lstTabsClick();
}

void TfrmRVPara::HideTabsPage()
{
    HideTabSheet(ts2);
}

// ---- Sample and couplings -----------------------------------------------------------------------

int TfrmRVPara::Rounded(const TRVSpinEdit* edit)
{
    // A blank field counts as 0. Callers that must tell blank from zero test Indeterminate first,
    // as ReadTo does.
    return edit->Indeterminate() ? 0 : int(edit->GetRoundedValue());
}

// The furthest left that text may start: 0 at first, and minus the left margin once
// SetEditorMargins has been called.
int TfrmRVPara::MinLeft() const
{
    return qv::Round(seLeftIndent->MinValue());
}

// UpdateSample does nothing while the dialog is hidden, so values loaded before it is shown reach
// the sample through this call.
void TfrmRVPara::showEvent(QShowEvent* event)
{
    TfrmRVBase::showEvent(event);
    UpdateSample();
}

bool TfrmRVPara::eventFilter(QObject* watched, QEvent* event)
{
    // Double-clicking a first-line picture confirms the dialog, as the alignment pictures do.
    if ((watched == rbPositive || watched == rbNegative) && event->type() == QEvent::MouseButtonDblClick) {
        done(qv::mrOk);
        return true;
    }
    return TfrmRVBase::eventFilter(watched, event);
}

// Copies the fields into paragraph style 1 at half size and formats the sample again. Halving
// drops the remainder: a space of 5 becomes 2.
void TfrmRVPara::UpdateSample()
{
    if (!isVisible())
        return;
    TParaInfo& para = rvs->ParaStyles()[1];
    const int alignment = gbAlignment->ItemIndex();
    // An undecided alignment is shown as left in the sample only; ReadTo still leaves it out.
    para.Alignment = alignment < 0 ? rvaLeft : TRVAlignment(alignment);
    para.SpaceBefore = Rounded(seSpaceBefore) / 2;
    para.SpaceAfter = Rounded(seSpaceAfter) / 2;
    para.Background.BorderOffsets.Top = para.SpaceBefore;
    para.Background.BorderOffsets.Bottom = para.SpaceAfter;
    para.LeftIndent = Rounded(seLeftIndent) / 2;
    para.RightIndent = Rounded(seRightIndent) / 2;
    // The size is halved before the sign is applied, so positive and hanging indents of the same
    // size look equally long.
    const int first = Rounded(seFirstLineIndent) / 2;
    para.FirstIndent = rbNegative->isChecked() ? -first : first;
    switch (cmbLineSpacing->currentIndex()) {
    case lsSingle:
        para.LineSpacing = 100;
        break;
    case lsOneAndHalf:
        para.LineSpacing = 150;
        break;
    case lsDouble:
        para.LineSpacing = 200;
        break;
    case lsMultiple:
        para.LineSpacing = qv::Round(seLineSpacingValue->Value() * 100);
        break;
    // With no item selected, the sample keeps the spacing it had.
    default:
        break;
    }
    rv->Format();
}

// Keeps the rule that a hanging first line may not start left of MinLeft. Here the first-line
// field is being edited, so the left indent gives way.
void TfrmRVPara::seFirstLineIndentChange()
{
    // While m_adjustingIndents is set, the change comes from another handler. Without the test,
    // the two indent handlers would answer each other's SetValue calls.
    if (!isVisible() || m_adjustingIndents)
        return;
    // A blank or zero indent has no direction, so both pictures are cleared. Plain
    // setChecked(false) would not do, since Qt ignores it on the checked button of an exclusive
    // group.
    if (seFirstLineIndent->Indeterminate() || Rounded(seFirstLineIndent) == 0) {
        SetRadioButtonChecked(rbPositive, false);
        SetRadioButtonChecked(rbNegative, false);
    } else if (!rbPositive->isChecked() && !rbNegative->isChecked()) {
        // A size entered with no direction chosen counts as a positive indent.
        rbPositive->setChecked(true);
    }
    const int first = Rounded(seFirstLineIndent);
    // With MinLeft at -20, a left indent of 0 and a hanging indent of 30, the result is 0 - 30 +
    // 20 = -10. The left indent becomes 30 - 20 = 10, and the first line then starts exactly at
    // -20.
    if (rbNegative->isChecked() && Rounded(seLeftIndent) - first - MinLeft() < 0) {
        m_adjustingIndents = true;
        seLeftIndent->SetValue(first + MinLeft());
        m_adjustingIndents = false;
    }
    UpdateSample();
}

// The counterpart of seFirstLineIndentChange: here the left indent is being edited, so the hanging
// indent shrinks instead. With MinLeft at -20 and a hanging indent of 30, a left indent of 5
// reduces it to 25.
void TfrmRVPara::seLeftIndentChange()
{
    if (!isVisible() || m_adjustingIndents)
        return;
    const int left = Rounded(seLeftIndent);
    const int first = Rounded(seFirstLineIndent);
    if (rbNegative->isChecked() && first > 0 && left - first - MinLeft() < 0) {
        // The flag also keeps seFirstLineIndentChange from clearing the pictures, so rbNegative
        // stays checked even when the hanging indent shrinks to 0.
        m_adjustingIndents = true;
        seFirstLineIndent->SetValue(left - MinLeft());
        m_adjustingIndents = false;
    }
    UpdateSample();
}

void TfrmRVPara::rbFLClick()
{
    if (!isVisible())
        return;
    const int first = Rounded(seFirstLineIndent);
    // Choosing the hanging picture can break the limit without any number changing, so the left
    // indent is moved here as well.
    if (rbNegative->isChecked() && Rounded(seLeftIndent) - first - MinLeft() < 0) {
        m_adjustingIndents = true;
        seLeftIndent->SetValue(first + MinLeft());
        m_adjustingIndents = false;
    }
    // Choosing a direction makes a blank indent a definite 0, which ReadTo then reports. The flag
    // is needed because seFirstLineIndentChange would otherwise clear the picture just chosen.
    if (seFirstLineIndent->Indeterminate()) {
        m_adjustingIndents = true;
        seFirstLineIndent->SetValue(0);
        m_adjustingIndents = false;
    }
    UpdateSample();
}

void TfrmRVPara::cmbLineSpacingClick()
{
    if (!isVisible())
        return;
    // The fixed items need no value, so the field is cleared; a multiple with a blank field starts
    // at 3. Either change runs seLineSpacingValueChange, which keeps the chosen item.
    if (cmbLineSpacing->currentIndex() != lsMultiple)
        seLineSpacingValue->SetIndeterminate(true);
    else if (seLineSpacingValue->Indeterminate())
        seLineSpacingValue->SetValue(3);
    UpdateSample();
}

void TfrmRVPara::seLineSpacingValueChange()
{
    if (!isVisible())
        return;
    // Entering a value selects the multiple item. A blank field must leave the selection alone, or
    // clearing it in cmbLineSpacingClick would undo the user's choice.
    if (!seLineSpacingValue->Indeterminate())
        cmbLineSpacing->setCurrentIndex(lsMultiple);
    UpdateSample();
}

// ---- Tab stops ----------------------------------------------------------------------------------

void TfrmRVPara::FillTabList(int index)
{
    // With signals blocked, rebuilding the list does not run lstTabsClick and overwrite the
    // position being edited. Callers that want the selected tab loaded call lstTabsClick
    // afterwards.
    const QSignalBlocker blocker(lstTabs);
    lstTabs->clear();
    for (int i = 0; i < Tabs.Count(); ++i)
        lstTabs->addItem(QString::number(Tabs[i].Position()));
    // Delete All is offered even for an empty list until it has been used, because pressing it
    // also records DeleteAllTabs.
    btnDeleteAll->setEnabled(Tabs.Count() > 0 || !DeleteAllTabs);
    int selected = index;
    // A negative index asks for a choice: the tab at the entered position if there is one, or the
    // first tab when the position is blank.
    if (selected < 0) {
        if (seTabPos->Indeterminate())
            selected = Tabs.Count() > 0 ? 0 : -1;
        else
            selected = Tabs.Find(Rounded(seTabPos));
    }
    lstTabs->setCurrentRow(selected < lstTabs->count() ? selected : -1);
}

void TfrmRVPara::lstTabsDrawItem(qv::Canvas& canvas, int index, const qv::TRect& rect, bool selected) const
{
    // The background is painted before the index is checked, so a row without a tab is still
    // filled.
    canvas.Brush() = qv::TBrush{selected ? qv::clHighlight : qv::clWindow, qv::bsSolid};
    canvas.FillRect(rect);
    if (index < 0 || index >= Tabs.Count())
        return;
    const TRVTabInfo& tab = Tabs[index];
    const TCustomImageList& marks = TabMarkImages();
    // The alignment is used as the image index, so the marks must be in TRVTabAlign order. In a
    // row from 40 to 60, a mark 16 high is drawn at (100 - 16) / 2 = 42, leaving 2 above and
    // below.
    marks.Draw(canvas, rect.Left + 2, (rect.Top + rect.Bottom - marks.Height) / 2, int(tab.Align));
    qv::TFont font = qv::FromQFont(lstTabs->font());
    font.Color = selected ? qv::clHighlightText : qv::clWindowText;
    canvas.SetFont(font);
    canvas.SetBkMode(qv::TRANSPARENT);
    const std::string text = std::to_string(tab.Position());
    canvas.TextOut(rect.Left + marks.Width + 4, (rect.Top + rect.Bottom - canvas.TextHeight(text)) / 2, text);
}

void TfrmRVPara::lstTabsClick()
{
    const int row = lstTabs->currentRow();
    // With no row selected the fields keep their contents, so an entered position is not lost.
    if (row < 0 || row >= Tabs.Count())
        return;
    const TRVTabInfo& tab = Tabs[row];
    // The flag tells seTabPosChange that the position is being loaded, not typed, so it does not
    // reset the leader.
    m_settingTabPos = true;
    seTabPos->SetValue(tab.Position());
    m_settingTabPos = false;
    rgTabAlign->SetItemIndex(int(tab.Align));
    // An empty leader is item 0; otherwise the items from 1 on are searched for the same
    // character. A leader that matches none leaves -1, which selects no item.
    int leader = tab.Leader.empty() ? 0 : -1;
    for (int i = 1; leader < 0 && i < rgLeader->Count(); ++i)
        if (LeaderOf(rgLeader->ItemText(i)) == tab.Leader)
            leader = i;
    rgLeader->SetItemIndex(leader);
    // Set explicitly, because seTabPosChange does not run when the position text stays the same.
    btnSet->setEnabled(true);
    btnDelete->setEnabled(true);
}

void TfrmRVPara::seTabPosChange()
{
    const bool filled = !seTabPos->Indeterminate();
    btnSet->setEnabled(filled);
    btnDelete->setEnabled(filled);
    // A position typed by the user starts with no leader, while the chosen alignment is kept.
    if (!m_settingTabPos)
        rgLeader->SetItemIndex(0);
}

void TfrmRVPara::btnSetClick()
{
    if (seTabPos->Indeterminate()) {
        qv::Beep();
        return;
    }
    TabsModified = true;
    const int position = Rounded(seTabPos);
    // A tab already at this position is changed in place; otherwise a new one is added. This keeps
    // Set from making two tabs at one position.
    const int found = Tabs.Find(position);
    TRVTabInfo& tab = found >= 0 ? Tabs[found] : Tabs.Add();
    if (rgTabAlign->ItemIndex() >= 0)
        tab.Align = TRVTabAlign(rgTabAlign->ItemIndex());
    const int leader = rgLeader->ItemIndex();
    tab.Leader = leader >= 1 ? LeaderOf(rgLeader->ItemText(leader)) : std::string();
    tab.SetPosition(position);
    // The row is looked up after the position is set, so the right one is selected wherever the
    // tab then stands in Tabs.
    FillTabList(Tabs.IndexOf(&tab));
    lstTabsClick();
}

void TfrmRVPara::btnDeleteClick()
{
    if (seTabPos->Indeterminate()) {
        qv::Beep();
        return;
    }
    TabsModified = true;
    const int position = Rounded(seTabPos);
    // The position is recorded even when it is not in the list. After Delete All single positions
    // add nothing, so they are no longer collected. DeletedTabs is kept free of duplicates and
    // sorted for the label.
    if (!DeleteAllTabs) {
        if (DeletedTabs.IndexOf(position) < 0)
            DeletedTabs.Add(position);
        DeletedTabs.Sort();
        UpdateDeletedTabsLabel();
    }
    const int removed = Tabs.Find(position);
    if (removed >= 0)
        Tabs.Delete(removed);
    // Selects the tab that moved into the freed row, or the new last one: removing row 2 of three
    // tabs gives min(2, 1) = 1. The lstTabsClick call below loads it, so pressing Delete again
    // removes that tab next.
    FillTabList(removed < 0 ? -1 : std::min(removed, Tabs.Count() - 1));
    if (removed < 0)
        lstTabs->setCurrentRow(-1);
    lstTabsClick();
}

void TfrmRVPara::btnDeleteAllClick()
{
    TabsModified = true;
    // Set before FillTabList, which then disables Delete All until a tab is added again.
    // UpdateDeletedTabsLabel also reads it.
    DeleteAllTabs = true;
    UpdateDeletedTabsLabel();
    Tabs.Clear();
    FillTabList(-1);
}

// DeleteAllTabs takes precedence over single positions. Otherwise the label shows a fixed text for
// none, or a list such as "10; 25; 40." in the sorted order of DeletedTabs.
void TfrmRVPara::UpdateDeletedTabsLabel()
{
    if (DeleteAllTabs) {
        lblDelTabList->setText(RVText(550));
        return;
    }
    if (DeletedTabs.Count() == 0) {
        lblDelTabList->setText(RVText(549));
        return;
    }
    QString text;
    for (int i = 0; i < DeletedTabs.Count(); ++i) {
        if (i > 0)
            text += "; ";
        text += QString::number(DeletedTabs[i]);
    }
    lblDelTabList->setText(text + ".");
}
