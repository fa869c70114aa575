// The Customize List dialog.
#include "richtext/ui/ParaListRVFrm.h"

#include "platform/QtConvert.h"
#include "platform/Rtl.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/layout/ZozaRiza.h"
#include "richtext/ui/InsSymbolRVFrm.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVDialogPictures.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVSpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Lets the user edit a private copy of a list style, level by level, beside a live sample. Init
// copies the style into rvs and GetListStyle copies it out again, so the caller's style stays
// untouched in between. Choosing a level runs SelectLevel, which picks the kind and calls
// LoadLevel to fill the controls; their handlers write back to the level that Level() returns and
// mostly end in UpdateSample, which rebuilds the sample from rvs into rvs2. m_loading and
// m_rebuilding keep handlers from treating the dialog's own changes to its controls as user input.
// The six bullet samples live outside the dialog and are shared between its instances.
enum NumbersItem { niBullet, niDecimal, niUpperRoman, niLowerRoman, niUpperAlpha, niLowerAlpha, niImage };
// These values are page indices of nb, so their order must match the addWidget calls in the
// constructor: bullet, number, image, then an empty page.
enum Page { pgBullet, pgNumber, pgImage, pgOther };

// Builds a fresh set on each call, so ResetBulletCharacters gets samples that no dialog has
// edited. The codes are single bytes to be read in the charset of the font beside them: the same
// byte in another font is another sign.
std::array<TBulletCharacter, 6> InitialBullets()
{
    auto make = [](const char* face, int charset, std::string text) {
        TBulletCharacter bullet;
        bullet.Font.Name = face;
        bullet.Font.Charset = charset;
        bullet.Font.SetSize(12);
        bullet.AnsiText = std::move(text);
        return bullet;
    };
    return {make("Symbol", qv::SYMBOL_CHARSET, std::string(1, char(0xB7))), make("Courier New", qv::ANSI_CHARSET, "o"),
        make("Wingdings", qv::SYMBOL_CHARSET, std::string(1, char(0xA7))), make("Wingdings", qv::SYMBOL_CHARSET, "q"),
        make("Wingdings", qv::SYMBOL_CHARSET, "v"), make("Wingdings", qv::SYMBOL_CHARSET, std::string(1, char(0xFC)))};
}

// The two bullet types differ in where the character is kept: FormatString for rvlstBullet,
// FormatStringW for rvlstUnicodeBullet. Code that passes this test must still pick the right one.
bool IsBullet(TRVListType type)
{
    return type == rvlstBullet || type == rvlstUnicodeBullet;
}

// Tells which types use the number page and have a format string worth remembering.
// rvlstImageListCounter counts too, although cmbNumbers has no item for it: such a level shows the
// number page under a blank kind.
bool Counts(TRVListType type)
{
    return type == rvlstDecimal || type == rvlstLowerAlpha || type == rvlstUpperAlpha || type == rvlstLowerRoman
        || type == rvlstUpperRoman || type == rvlstImageListCounter;
}

// The code page of a level's number text: that of its font's charset, in which the marker shows
// the text.
qv::CodePageId NumberCodePage(TRVListLevel& level) { return qv::FontCharsetCodePage(level.Font().Charset); }

// Limits and value are set here, before the constructor connects textChanged, so no indent handler
// runs while the edit is being built.
TRVSpinEdit* IndentEdit(QWidget* parent, const char* name)
{
    auto* edit = new TRVSpinEdit(parent);
    edit->setObjectName(name);
    edit->SetMinValue(0);
    edit->SetMaxValue(1000);
    edit->SetIncrement(1);
    edit->SetValue(0);
    return edit;
}

}

// The set is created on the first call and then lives until the program ends. Because a reference
// is returned, a font or character changed in one dialog is still there when the next one opens,
// until ResetBulletCharacters is called.
std::array<TBulletCharacter, 6>& BulletCharacters()
{
    static std::array<TBulletCharacter, 6> bullets = InitialBullets();
    return bullets;
}

// Assigns into the existing array, so references obtained from BulletCharacters() stay valid and
// see the initial samples.
void ResetBulletCharacters()
{
    BulletCharacters() = InitialBullets();
}

// Two style sheets are kept apart: rvs holds the list being edited, rvs2 holds the small fonts and
// the scaled list of the sample. Handlers are connected near the end, after the controls have
// their starting values, so they do not run before there is a list to edit.
TfrmRVParaList::TfrmRVParaList(QWidget* parent)
    : TfrmRVBase(parent)
    , rvs(std::make_unique<TRVStyle>())
    , rvs2(std::make_unique<TRVStyle>())
{
    setObjectName("frmRVParaList");
    HelpContext = 91600;
    rvs->ListStyles().Clear();
    rvs2->TextStyles().Clear();
    rvs2->ParaStyles().Clear();
    // The order of the two text styles matters: UpdateSample uses index 0 for ordinary levels and
    // index 1 for the selected one.
    TFontInfo& normal = rvs2->TextStyles().Add();
    normal.SetStyleName("Normal text");
    normal.FontName = "Small Fonts";
    normal.Size = 6;
    // Makes the sample text of the other levels clickable; a click arrives in rvJump through
    // rv->OnJump.
    normal.Jump = true;
    TFontInfo& current = rvs2->TextStyles().Add();
    current.SetStyleName("CurrentText");
    current.FontName = "Small Fonts";
    current.Size = 6;
    current.Style = qv::fsBold;
    current.Color = qv::clInfoText;
    current.BackColor = qv::clInfoBk;
    rvs2->ParaStyles().Add().Options = rvpaoNoWrap;

    // ---- Levels
    gbLevels = Named(new QGroupBox(this), "gbLevels");
    lstLevels = Named(new QListWidget(gbLevels), "lstLevels");
    lblLevelCount = Named(new QLabel(gbLevels), "lblLevelCount");
    seLevels = Named(new TRVSpinEdit(gbLevels), "seLevels");
    seLevels->SetMinValue(1);
    // Nine is the usual limit; Init raises it when the loaded list has more levels.
    seLevels->SetMaxValue(9);
    seLevels->SetIncrement(1);
    seLevels->SetValue(1);
    lblLevelCount->setBuddy(seLevels);
    auto* levelsBox = new QGridLayout(gbLevels);
    levelsBox->addWidget(lstLevels, 0, 0, 1, 2);
    levelsBox->addWidget(lblLevelCount, 1, 0);
    levelsBox->addWidget(seLevels, 1, 1);

    // ---- Kind of the level and its page
    gbListProperties = Named(new QGroupBox(this), "gbListProperties");
    lblNumber = Named(new QLabel(gbListProperties), "lblNumber");
    cmbNumbers = Named(new QComboBox(gbListProperties), "cmbNumbers");
    // The items follow the order of NumbersItem, since the index is used as that enum. The first
    // and last are empty until Localize fills in their words.
    cmbNumbers->addItems(
        {QString(), "1, 2, 3, ...", "I, II, III, ...", "i, ii, iii, ...", "A, B, C, ...", "a, b, c, ...", QString()});
    lblNumber->setBuddy(cmbNumbers);
    nb = Named(new QStackedWidget(gbListProperties), "nb");

    auto* bulletPage = new QWidget;
    rgBullet = Named(new TRVOfficeRadioGroup(bulletPage), "rgBullet");
    rgBullet->SetColumns(2);
    rgBullet->SetSquare(true);
    rgBullet->SetMargin(7);
    rgBullet->SetTextAreaHeight(7);
    // The buttons take the drawing when they are made.
    rgBullet->OnCustomDraw = [this](TRVOfficeRadioGroup&, int index, qv::Canvas& canvas, const qv::TRect& rect,
                                 bool& doDefault) { rgBulletCustomDraw(index, canvas, rect, doDefault); };
    // One item for each entry of BulletCharacters(), with no caption because rgBulletCustomDraw
    // paints the sign. The item index is used directly as the array index.
    for (int i = 0; i < 6; ++i)
        rgBullet->Items().Add().SetCaption(std::u16string());
    rgBullet->setMinimumSize(150, 180);
    btnFont = Named(new QPushButton(bulletPage), "btnFont");
    btnBullet = Named(new QPushButton(bulletPage), "btnBullet");
    auto* bulletBox = new QGridLayout(bulletPage);
    bulletBox->addWidget(rgBullet, 0, 0, 3, 1);
    bulletBox->addWidget(btnFont, 0, 1);
    bulletBox->addWidget(btnBullet, 1, 1);
    bulletBox->setRowStretch(2, 1);

    auto* numberPage = new QWidget;
    gbNumber = Named(new QGroupBox(numberPage), "gbNumber");
    lblNumFormat = Named(new QLabel(gbNumber), "lblNumFormat");
    txtNumbers = Named(new QLineEdit(gbNumber), "txtNumbers");
    lblNumFormat->setBuddy(txtNumbers);
    cmbLevel = Named(new QComboBox(gbNumber), "cmbLevel");
    btnInsert = Named(new QPushButton("+", gbNumber), "btnInsert");
    // Stays disabled until a level is picked in cmbLevel, because the inserted text is made from
    // that index.
    btnInsert->setEnabled(false);
    btnNumberFont = Named(new QPushButton(gbNumber), "btnNumberFont");
    lblStartAt = Named(new QLabel(gbNumber), "lblStartAt");
    seStartAt = Named(new TRVSpinEdit(gbNumber), "seStartAt");
    seStartAt->SetMinValue(0);
    seStartAt->SetMaxValue(1000);
    seStartAt->SetIncrement(1);
    seStartAt->SetValue(1);
    lblStartAt->setBuddy(seStartAt);
    // The start value is hidden here and shown by LoadLevel for levels that start from something
    // other than 1.
    lblStartAt->hide();
    seStartAt->hide();
    auto* numberGrid = new QGridLayout(gbNumber);
    numberGrid->addWidget(lblNumFormat, 0, 0, 1, 2);
    numberGrid->addWidget(txtNumbers, 1, 0, 1, 2);
    numberGrid->addWidget(cmbLevel, 2, 0);
    numberGrid->addWidget(btnInsert, 2, 1);
    numberGrid->addWidget(btnNumberFont, 3, 0, 1, 2);
    numberGrid->addWidget(lblStartAt, 4, 0);
    numberGrid->addWidget(seStartAt, 4, 1);
    numberGrid->setRowStretch(5, 1);
    auto* numberBox = new QVBoxLayout(numberPage);
    numberBox->setContentsMargins(0, 0, 0, 0);
    numberBox->addWidget(gbNumber);

    auto* imagePage = new QWidget;
    auto* imagePanel = new QFrame(imagePage);
    imagePanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    img = Named(new TRVImageBox(imagePanel), "img");
    img->Color = qv::clBtnShadow;
    img->Center = true;
    img->Proportional = true;
    img->setMinimumSize(100, 100);
    img->OnDblClick = [this] { RunGuarded([this] { btnImageClick(); }); };
    auto* panelBox = new QVBoxLayout(imagePanel);
    panelBox->setContentsMargins(1, 1, 1, 1);
    panelBox->addWidget(img);
    btnImage = Named(new QPushButton(imagePage), "btnImage");
    auto* imageBox = new QVBoxLayout(imagePage);
    imageBox->addWidget(imagePanel, 1);
    imageBox->addWidget(btnImage);

    nb->addWidget(bulletPage);
    nb->addWidget(numberPage);
    nb->addWidget(imagePage);
    // The empty page is pgOther, shown for list types that this dialog has no controls for.
    nb->addWidget(new QWidget);
    auto* propertiesBox = new QGridLayout(gbListProperties);
    propertiesBox->addWidget(lblNumber, 0, 0);
    propertiesBox->addWidget(cmbNumbers, 0, 1);
    propertiesBox->addWidget(nb, 1, 0, 1, 2);

    // ---- Positions
    gbListTextPos = Named(new QGroupBox(this), "gbListTextPos");
    cmbMarkerAlign = Named(new QComboBox(gbListTextPos), "cmbMarkerAlign");
    // Three placeholders that Localize names. Their index is cast to TRVMarkerAlignment and back,
    // so the order has to follow that enum.
    cmbMarkerAlign->addItems({QString(), QString(), QString()});
    lblAt = Named(new QLabel(gbListTextPos), "lblAt");
    seMarkerIndent = IndentEdit(gbListTextPos, "seMarkerIndent");
    lblAt->setBuddy(seMarkerIndent);
    auto* markerBox = new QHBoxLayout(gbListTextPos);
    markerBox->addWidget(cmbMarkerAlign);
    markerBox->addWidget(lblAt);
    markerBox->addWidget(seMarkerIndent);

    gbTextPos = Named(new QGroupBox(this), "gbTextPos");
    lblLI = Named(new QLabel(gbTextPos), "lblLI");
    seLeftIndent = IndentEdit(gbTextPos, "seLeftIndent");
    lblFI = Named(new QLabel(gbTextPos), "lblFI");
    seFirstIndent = IndentEdit(gbTextPos, "seFirstIndent");
    lblFLI = Named(new QLabel(gbTextPos), "lblFLI");
    lblLI->setBuddy(seLeftIndent);
    lblFI->setBuddy(seFirstIndent);
    auto* textBox = new QGridLayout(gbTextPos);
    textBox->addWidget(lblLI, 0, 0);
    textBox->addWidget(seLeftIndent, 0, 1);
    textBox->addWidget(lblFI, 1, 0);
    textBox->addWidget(seFirstIndent, 1, 1);
    textBox->addWidget(lblFLI, 1, 2);

    // ---- Sample
    gbPreview = Named(new QGroupBox(this), "gbPreview");
    rv = Named(new TZozaRiza(gbPreview), "rv");
    // The viewer's document keeps referring to rvs2 from here on, which is why the destructor
    // deletes rv before the members are destroyed.
    rv->SetStyle(rvs2.get());
    rv->SetVScrollVisible(false);
    rv->SetHScrollVisible(false);
    rv->setFocusPolicy(Qt::NoFocus);
    rv->setMinimumSize(180, 230);
    cbOneLevelPreview = Named(new QCheckBox(gbPreview), "cbOneLevelPreview");
    auto* previewBox = new QVBoxLayout(gbPreview);
    previewBox->addWidget(rv, 1);
    previewBox->addWidget(cbOneLevelPreview);

    QHBoxLayout* buttons = MakeOkCancelRow(btnOk, btnCancel, OkIsDefault::No);
    auto* grid = new QGridLayout(this);
    grid->addWidget(gbLevels, 0, 0, 2, 1);
    grid->addWidget(gbListProperties, 0, 1);
    grid->addWidget(gbPreview, 0, 2, 2, 1);
    auto* positions = new QVBoxLayout;
    positions->addWidget(gbListTextPos);
    positions->addWidget(gbTextPos);
    grid->addLayout(positions, 1, 1);
    grid->addLayout(buttons, 2, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    resize(616, 392);

    // ---- Handlers
    connect(lstLevels, &QListWidget::currentRowChanged, this, [this] { RunGuarded([this] { lstLevelsClick(); }); });
    connect(seLevels, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { seLevelsChange(); }); });
    // activated is sent for a choice by the user and not for setCurrentIndex, so SelectLevel can
    // show a level's kind without cmbNumbersClick converting the level.
    connect(cmbNumbers, &QComboBox::activated, this, [this] { RunGuarded([this] { cmbNumbersClick(); }); });
    rgBullet->OnClick = [this] { RunGuarded([this] { rgBulletClick(); }); };
    rgBullet->OnDblClickItem = [this] { RunGuarded([this] { btnBulletClick(); }); };
    connect(btnFont, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnFontClick(); }); });
    connect(btnBullet, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnBulletClick(); }); });
    connect(txtNumbers, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { txtNumbersChange(); }); });
    // currentIndexChanged also reports changes made in code, so refilling the combo in LoadLevel
    // runs cmbLevelClick as well; that handler touches nothing but btnInsert.
    connect(cmbLevel, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { cmbLevelClick(); }); });
    connect(btnInsert, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnInsertClick(); }); });
    connect(btnNumberFont, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnNumberFontClick(); }); });
    connect(seStartAt, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { seStartAtChange(); }); });
    connect(btnImage, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnImageClick(); }); });
    connect(cmbMarkerAlign, &QComboBox::activated, this, [this] { RunGuarded([this] { cmbMarkerAlignClick(); }); });
    connect(seMarkerIndent, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { seMarkerIndentChange(); }); });
    connect(seLeftIndent, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { seLeftIndentChange(); }); });
    connect(seFirstIndent, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { seFirstIndentChange(); }); });
    rv->OnJump = [this](TCustomZozaRiza&, int id) { RunGuarded([this, id] { rvJump(id); }); };

    FormCreate();
    // Gives the remembered bullet and number settings usable values before a level is loaded:
    // LoadLevel indexes the bullet samples with m_bulletChoice.
    ResetRemembered(0);
}

TfrmRVParaList::~TfrmRVParaList()
{
    // The viewer's document refers to the sample's style sheet: it goes first.
    delete rv;
}

void TfrmRVParaList::Localize()
{
    TfrmRVBase::Localize();
    btnOk->setText(RVText(208));
    btnCancel->setText(RVText(209));
    setWindowTitle(RVText(457));
    gbLevels->setTitle(RVTextPadded(458));
    gbListProperties->setTitle(RVTextPadded(460));
    gbNumber->setTitle(RVTextPadded(466));
    gbListTextPos->setTitle(RVTextPadded(472));
    gbTextPos->setTitle(RVTextPadded(476));
    rgBullet->setTitle(RVTextPadded(470));
    gbPreview->setTitle(RVTextPadded(482));
    lblLevelCount->setText(RVText(459));
    lblNumber->setText(RVText(461));
    lblNumFormat->setText(RVText(465));
    lblStartAt->setText(RVText(467));
    btnNumberFont->setText(RVText(468));
    btnFont->setText(RVText(468));
    // addItems left these two captions empty; the number samples between them are the same in
    // every language and are not touched here.
    cmbNumbers->setItemText(niBullet, RVText(462));
    cmbNumbers->setItemText(niImage, RVText(463));
    // The resource text can hold several parts separated by a bar; the tool tip takes the part
    // before the first one.
    btnInsert->setToolTip(RVText(464).section('|', 0, 0));
    lblLI->setText(RVText(478));
    lblFI->setText(RVText(479));
    lblFLI->setText(RVText(480));
    cbOneLevelPreview->setText(RVText(481));
    btnImage->setText(RVText(469));
    btnBullet->setText(RVText(471));
    lblAt->setText(RVText(477));
    // Messages 484, 485 and 486 name the alignments with index 0, 1 and 2.
    for (int i = 0; i < 3; ++i)
        cmbMarkerAlign->setItemText(i, RVText(std::uint16_t(484 + i)));
}

// Needs a list in rvs. The constructor leaves rvs without one and Init adds it, so code that can
// run earlier has to check ListStyles().Count() first, as Level() does.
TRVListInfo& TfrmRVParaList::EditedList() const
{
    return rvs->ListStyles()[0];
}

// Returns -1 when no row is selected, which also happens for a moment while the rows are being
// rebuilt.
int TfrmRVParaList::SelectedLevel() const
{
    return lstLevels->currentRow();
}

// The way handlers reach the level to change: a pointer into the edited list, or nullptr when
// there is no list, no selected row or no such level. Do not keep the pointer across a call that
// adds or clears levels.
TRVListLevel* TfrmRVParaList::Level() const
{
    const int level = SelectedLevel();
    if (rvs->ListStyles().Count() == 0 || level < 0 || level >= EditedList().Levels.Count())
        return nullptr;
    return &EditedList().Levels[level];
}

// Forgets what the previous level used, so that switching kinds on a new level starts from
// defaults. The default format refers to the level itself: level 0 gives "%0:s." and level 2 gives
// "%2:s.". An empty bullet font name means that none is remembered, and choice 5 is the last of
// the six samples.
void TfrmRVParaList::ResetRemembered(int level)
{
    m_bulletAnsi.clear();
    m_bulletWide.clear();
    m_bulletFontName.clear();
    m_bulletCharset = -1;
    m_bulletChoice = 5;
    m_bulletIsUnicode = false;
    m_numberFormat = "%" + std::to_string(level) + ":s.";
    m_numberFontName = "Arial";
    m_numberCharset = 0;
}

// ---- Loading and reading ------------------------------------------------------------------------

void TfrmRVParaList::Init(const TRVListInfo& listStyle)
{
    // Rebuilding the rows changes the current row several times; with this flag set,
    // lstLevelsClick ignores those changes and SelectLevel is called once below.
    m_rebuilding = true;
    {
        // Without the blocker, setting the level count would run seLevelsChange in the middle of
        // the rebuild.
        const QSignalBlocker blocker(seLevels);
        rvs->ListStyles().Clear();
        TRVListInfo& list = rvs->ListStyles().Add();
        list.Assign(listStyle);
        // The rest of the dialog relies on at least one level, so an empty list is given one.
        if (list.Levels.Count() == 0)
            list.Levels.Add();
        const int count = list.Levels.Count();
        // The limit is raised before the value is set, so a list with 12 levels shows 12 and is
        // not held at nine.
        seLevels->SetMaxValue(std::max(9, count));
        seLevels->SetValue(count);
        lstLevels->clear();
        for (int i = 1; i <= count; ++i)
            lstLevels->addItem(QString::number(i));
        lstLevels->setCurrentRow(0);
    }
    SelectLevel(0);
    m_rebuilding = false;
    cbOneLevelPreview->setChecked(listStyle.OneLevelPreview);
}

// The copy takes the whole edited list, including levels that a lower count has hidden from the
// list box.
void TfrmRVParaList::GetListStyle(TRVListInfo& listStyle) const
{
    listStyle.Assign(EditedList());
    // Nothing copies the check box into the edited list while the dialog is open, so its state is
    // taken here, after Assign.
    listStyle.OneLevelPreview = cbOneLevelPreview->isChecked();
}

// Shows the kind of the level in cmbNumbers, then leaves the rest to LoadLevel. A type without an
// item gives -1, a blank combo, and the level keeps that type until the user chooses another.
void TfrmRVParaList::SelectLevel(int level)
{
    if (level < 0 || level >= EditedList().Levels.Count())
        return;
    int item = -1;
    switch (EditedList().Levels[level].ListType) {
    case rvlstBullet:
    case rvlstUnicodeBullet:
        item = niBullet;
        break;
    case rvlstDecimal:
        item = niDecimal;
        break;
    case rvlstUpperRoman:
        item = niUpperRoman;
        break;
    case rvlstLowerRoman:
        item = niLowerRoman;
        break;
    case rvlstUpperAlpha:
        item = niUpperAlpha;
        break;
    case rvlstLowerAlpha:
        item = niLowerAlpha;
        break;
    case rvlstPicture:
        item = niImage;
        break;
    default:
        break;
    }
    cmbNumbers->setCurrentIndex(item);
    LoadLevel(level);
}

// Works on a copy of the level's font, so the readable size and colour used for the edit box do
// not get into the list. The cast is needed because Font() cannot be called on a const level.
void TfrmRVParaList::ShowNumberFont(const TRVListLevel& level)
{
    qv::TFont font = const_cast<TRVListLevel&>(level).Font();
    font.SetSize(8);
    font.Color = qv::clWindowText;
    txtNumbers->setFont(qv::ToQFont(font));
}

// Fills the page and the position controls from one level. While m_loading is set, handlers that
// check it do not write half-loaded values back, and UpdateSample does nothing.
void TfrmRVParaList::LoadLevel(int index)
{
    if (index < 0 || index >= EditedList().Levels.Count())
        return;
    TRVListLevel& level = EditedList().Levels[index];
    m_loading = true;
    try {
        if (IsBullet(level.ListType)) {
            // The level's own bullet is put into the shared sample at m_bulletChoice, replacing
            // what was there, so that the group can show it as the selected button.
            TBulletCharacter& choice = BulletCharacters()[size_t(m_bulletChoice)];
            choice.Font = level.Font();
            const bool unicode = level.ListType == rvlstUnicodeBullet;
            // A bullet is exactly one character. If the level has one, the sample takes it; if the
            // text is empty or longer, as with a leftover number format, the level takes the
            // sample's character instead.
            if (unicode ? level.FormatStringW.size() == 1 : level.FormatString.size() == 1) {
                if (unicode)
                    choice.UnicodeText = level.FormatStringW;
                else
                    choice.AnsiText = level.FormatString;
            } else if (unicode) {
                level.FormatStringW = choice.UnicodeText;
            } else {
                level.FormatString = choice.AnsiText;
            }
            choice.IsUnicode = unicode;
            rgBullet->SetItemIndex(m_bulletChoice);
            rgBullet->update();
            // The buttons paint themselves from the shared samples, so they must be repainted
            // after a sample changes even if the selected index stays the same.
            for (QWidget* button : rgBullet->Buttons())
                button->update();
            nb->setCurrentIndex(pgBullet);
            gbListTextPos->setTitle(RVTextPadded(473));
        } else if (level.ListType == rvlstPicture) {
            img->SetPicture(level.Picture());
            nb->setCurrentIndex(pgImage);
            gbListTextPos->setTitle(RVTextPadded(475));
        } else if (Counts(level.ListType)) {
            ShowNumberFont(level);
            // The text is decoded in the code page of the level's font, and txtNumbersChange
            // encodes it in the same one; the two must agree or characters outside ASCII would
            // change on the first edit.
            txtNumbers->setText(qv::AnsiToQString(FormatToDisplay(level.FormatString, index), NumberCodePage(level)));
            cmbLevel->clear();
            // A level can refer to the levels above it and to itself. For index 2 the loop adds
            // levels 1 and 2 and the next line adds the level itself, three items in all.
            for (int k = 1; k <= index; ++k)
                cmbLevel->addItem(RVText(487).replace("%d", QString::number(k)));
            cmbLevel->addItem(RVText(488));
            // Adding an item to an empty combo selects it, so the selection is cleared again to
            // make the user pick a level before inserting.
            cmbLevel->setCurrentIndex(-1);
            btnInsert->setEnabled(false);
            seStartAt->SetValue(level.StartFrom);
            lblStartAt->setVisible(level.StartFrom != 1);
            seStartAt->setVisible(level.StartFrom != 1);
            nb->setCurrentIndex(pgNumber);
            gbListTextPos->setTitle(RVTextPadded(474));
        } else {
            nb->setCurrentIndex(pgOther);
        }
        cmbMarkerAlign->setCurrentIndex(int(level.MarkerAlignment));
        seMarkerIndent->SetValue(level.MarkerIndent);
        seLeftIndent->SetValue(level.LeftIndent);
        seFirstIndent->SetValue(level.FirstIndent);
    } catch (...) {
        // The flag has to be cleared on failure too, or later edits would be ignored by the
        // handlers that check it.
        m_loading = false;
        throw;
    }
    m_loading = false;
    // Has to come after m_loading is cleared, because UpdateSample returns at once while it is
    // set.
    UpdateSample();
}

// ---- Levels -------------------------------------------------------------------------------------

void TfrmRVParaList::lstLevelsClick()
{
    if (m_rebuilding || SelectedLevel() < 0)
        return;
    // Comes before SelectLevel, since LoadLevel uses m_bulletChoice, and the remembered number
    // format must refer to the new level and not to the one just left.
    ResetRemembered(SelectedLevel());
    SelectLevel(SelectedLevel());
}

void TfrmRVParaList::seLevelsChange()
{
    // An edit box without a definite value, or a change before Init, leaves the levels alone.
    if (seLevels->Indeterminate() || rvs->ListStyles().Count() == 0)
        return;
    // The upper bound follows the levels that exist, so a list loaded with 12 can be lowered to 5
    // and raised to 12 again with its hidden levels intact.
    const int count = std::clamp(int(seLevels->GetRoundedValue()), 1, std::max(9, EditedList().Levels.Count()));
    m_rebuilding = true;
    const int selected = SelectedLevel();
    lstLevels->clear();
    for (int i = 1; i <= count; ++i)
        lstLevels->addItem(QString::number(i));
    // Levels are never removed: a lower count only hides the levels above it.
    while (EditedList().Levels.Count() < count)
        EditedList().Levels.Add();
    // Keeps the selected row if it still exists, otherwise takes the last one: with row 4 selected
    // and the count lowered to 3, row 2 becomes current.
    const int keep = selected >= 0 && selected < count ? selected : count - 1;
    lstLevels->setCurrentRow(keep);
    m_rebuilding = false;
    // The row change above was ignored because of m_rebuilding, so the controls are loaded here
    // explicitly.
    SelectLevel(keep);
}

// Turns a click in the sample into a level selection. The clicked item's tag is the level index
// that UpdateSample stored there; setting the row then runs lstLevelsClick, which loads the level.
void TfrmRVParaList::rvJump(int id)
{
    TCustomRVFormattedData* data = nullptr;
    int itemNo = -1;
    if (!rv->RVData().GetJumpLocation(id, data, itemNo) || !data || itemNo < 0)
        return;
    const int level = data->GetItemTag(itemNo).Value;
    if (level >= 0 && level < lstLevels->count())
        lstLevels->setCurrentRow(level);
}

// ---- Kinds ----------------------------------------------------------------------------------------

void TfrmRVParaList::cmbNumbersClick()
{
    TRVListLevel* level = Level();
    if (!level)
        return;
    const int chosen = cmbNumbers->currentIndex();
    // Before the type changes, what the level holds now is stored, so that going from numbers to a
    // bullet and back brings the old format and font back.
    if (Counts(level->ListType)) {
        m_numberFormat = level->FormatString;
        m_numberFontName = level->Font().Name;
        m_numberCharset = level->Font().Charset;
    }
    if (IsBullet(level->ListType)) {
        const bool unicode = level->ListType == rvlstUnicodeBullet;
        m_bulletIsUnicode = unicode;
        // Text that is not exactly one character is remembered as empty, and an empty value later
        // falls back to the default bullet.
        m_bulletAnsi = !unicode && level->FormatString.size() == 1 ? level->FormatString : std::string();
        m_bulletWide = unicode && level->FormatStringW.size() == 1 ? level->FormatStringW : std::u16string();
        m_bulletFontName = level->Font().Name;
        m_bulletCharset = level->Font().Charset;
        if (rgBullet->ItemIndex() >= 0)
            m_bulletChoice = rgBullet->ItemIndex();
    }
    // The range test relies on the five numbering items standing together in NumbersItem.
    const bool numberingChosen = chosen >= niDecimal && chosen <= niLowerAlpha;
    // Changing from one numbering to another keeps the format as it is; the remembered one is
    // needed only when coming from a bullet, a picture or another kind without numbers.
    if (!Counts(level->ListType) && numberingChosen) {
        level->FormatString = m_numberFormat;
        if (!m_numberFontName.empty()) {
            level->Font().Name = m_numberFontName;
            level->Font().Charset = m_numberCharset;
        }
    }
    switch (chosen) {
    case niBullet:
        if (IsBullet(level->ListType))
            return;
        // A number format such as "%0:s." cannot serve as a bullet, so the remembered character or
        // the default one replaces it. A level from another kind that already holds a single
        // character keeps it and its font.
        if (Counts(level->ListType) || level->FormatString.size() != 1) {
            if (m_bulletIsUnicode)
                level->FormatStringW = m_bulletWide.empty() ? std::u16string(1, u'\u00B7') : m_bulletWide;
            else
                level->FormatString = m_bulletAnsi.empty() ? std::string(1, char(0xB7)) : m_bulletAnsi;
            if (!m_bulletFontName.empty()) {
                level->Font().Name = m_bulletFontName;
                level->Font().Charset = m_bulletCharset;
            }
        }
        // The wide text is made a single character even for a plain bullet, so both strings do not
        // have to be checked again if the type becomes Unicode.
        if (level->FormatStringW.size() != 1)
            level->FormatStringW = std::u16string(1, u'\u00B7');
        level->ListType = m_bulletIsUnicode ? rvlstUnicodeBullet : rvlstBullet;
        break;
    case niDecimal:
        level->ListType = rvlstDecimal;
        break;
    case niUpperRoman:
        level->ListType = rvlstUpperRoman;
        break;
    case niLowerRoman:
        level->ListType = rvlstLowerRoman;
        break;
    case niUpperAlpha:
        level->ListType = rvlstUpperAlpha;
        break;
    case niLowerAlpha:
        level->ListType = rvlstLowerAlpha;
        break;
    case niImage:
        level->ListType = rvlstPicture;
        break;
    default:
        break;
    }
    // LoadLevel is enough here, as the combo already shows the user's choice; it switches the page
    // and redraws the sample.
    LoadLevel(SelectedLevel());
}

// ---- Bullets --------------------------------------------------------------------------------------

void TfrmRVParaList::rgBulletCustomDraw(int index, qv::Canvas& canvas, const qv::TRect& rect, bool& doDefault)
{
    // Turns off the button's own drawing, even when the index is outside the samples.
    doDefault = false;
    if (index < 0 || index >= int(BulletCharacters().size()))
        return;
    const TBulletCharacter& bullet = BulletCharacters()[size_t(index)];
    canvas.SetFont(bullet.Font);
    canvas.SetBkMode(qv::TRANSPARENT);
    if (bullet.IsUnicode) {
        // The measured size centres the sign: in a rectangle from 10 to 50, a sign 8 wide starts
        // at (10 + 50 - 8) / 2 = 26.
        const qv::TSize size = canvas.TextExtentW(bullet.UnicodeText);
        canvas.TextOutW(
            (rect.Left + rect.Right - size.cx) / 2, (rect.Top + rect.Bottom - size.cy) / 2, bullet.UnicodeText);
    } else {
        const qv::TSize size = canvas.TextExtent(bullet.AnsiText);
        canvas.TextOut((rect.Left + rect.Right - size.cx) / 2, (rect.Top + rect.Bottom - size.cy) / 2, bullet.AnsiText);
    }
}

void TfrmRVParaList::rgBulletClick()
{
    TRVListLevel* level = Level();
    const int index = rgBullet->ItemIndex();
    // LoadLevel sets the item index itself; the m_loading test keeps that from copying the sample
    // back into the level.
    if (m_loading || !level || index < 0)
        return;
    const TBulletCharacter& choice = BulletCharacters()[size_t(index)];
    level->SetFont(&choice.Font);
    if (choice.IsUnicode) {
        level->FormatStringW = choice.UnicodeText;
        level->ListType = rvlstUnicodeBullet;
    } else {
        level->FormatString = choice.AnsiText;
        level->ListType = rvlstBullet;
    }
    // Remembers the button, so the next LoadLevel of this level writes to this sample and leaves
    // the others as they are.
    m_bulletChoice = index;
    UpdateSample();
}

void TfrmRVParaList::btnFontClick()
{
    TRVListLevel* level = Level();
    const int index = rgBullet->ItemIndex();
    if (!level || index < 0)
        return;
    TBulletCharacter& choice = BulletCharacters()[size_t(index)];
    fd.Font = choice.Font;
    if (!fd.Execute())
        return;
    // The font goes both to the shared sample, which the button paints, and to the level, which
    // the list preview uses; changing one alone would make them differ.
    choice.Font = fd.Font;
    level->SetFont(&fd.Font);
    for (QWidget* button : rgBullet->Buttons())
        button->update();
    UpdateSample();
}

void TfrmRVParaList::btnBulletClick()
{
    TRVListLevel* level = Level();
    const int index = rgBullet->ItemIndex();
    if (!level || index < 0)
        return;
    TBulletCharacter& choice = BulletCharacters()[size_t(index)];
    TfrmRVInsertSymbol picker(this);
    picker.btnOk->setText(RVText(208));
    picker.SetFormCaption(RVText(489));
    picker.HelpContext = 90501;
    // To the symbol picker, DEFAULT_CHARSET stands for a Unicode character. A single-byte bullet
    // whose font happens to have that charset is therefore passed as ANSI_CHARSET.
    std::uint8_t charset = choice.IsUnicode ? qv::DEFAULT_CHARSET : std::uint8_t(choice.Font.Charset);
    if (!choice.IsUnicode && charset == qv::DEFAULT_CHARSET)
        charset = qv::ANSI_CHARSET;
    // The cast to an unsigned byte matters where char is signed: 0xB7 would otherwise widen to
    // 0xFFB7. An empty text gives code 0.
    const std::uint16_t code = choice.IsUnicode ? (choice.UnicodeText.empty() ? 0 : choice.UnicodeText[0])
                                                : (choice.AnsiText.empty() ? 0 : std::uint8_t(choice.AnsiText[0]));
    picker.Init(code, choice.Font.Name, charset);
    if (picker.ShowModal() != qv::mrOk)
        return;
    std::uint16_t chosen = 0;
    std::string fontName;
    std::uint8_t chosenCharset = 0;
    picker.GetResult(chosen, fontName, chosenCharset);
    choice.Font.Name = fontName;
    choice.Font.Charset = chosenCharset;
    // Only the name and charset are taken over, so the level's font keeps its size, style and
    // colour.
    level->Font().Name = fontName;
    level->Font().Charset = chosenCharset;
    // The same convention read backwards: a result with DEFAULT_CHARSET is stored as wide text,
    // any other charset as a single byte.
    choice.IsUnicode = chosenCharset == qv::DEFAULT_CHARSET;
    if (choice.IsUnicode) {
        choice.UnicodeText = std::u16string(1, char16_t(chosen));
        level->FormatStringW = choice.UnicodeText;
        level->ListType = rvlstUnicodeBullet;
    } else {
        choice.AnsiText = std::string(1, char(chosen));
        level->FormatString = choice.AnsiText;
        level->ListType = rvlstBullet;
    }
    for (QWidget* button : rgBullet->Buttons())
        button->update();
    UpdateSample();
}

// ---- Numbers --------------------------------------------------------------------------------------

void TfrmRVParaList::txtNumbersChange()
{
    TRVListLevel* level = Level();
    if (m_loading || !level)
        return;
    // The level index is passed along because the shown text and the stored format are converted
    // relative to the level being edited.
    level->FormatString = DisplayToFormat(qv::QStringToAnsi(txtNumbers->text(), NumberCodePage(*level)), SelectedLevel());
    UpdateSample();
}

void TfrmRVParaList::cmbLevelClick()
{
    btnInsert->setEnabled(cmbLevel->currentIndex() >= 0);
}

void TfrmRVParaList::btnInsertClick()
{
    if (cmbLevel->currentIndex() < 0)
        return;
    // The shown numbers start at 1, so the first item inserts "<L1>".
    const QString text = QString("<L%1>").arg(cmbLevel->currentIndex() + 1);
    // insert() replaces a selection, so the new text begins at the selection's start if there is
    // one, otherwise at the cursor. The position is read first because inserting moves the cursor.
    const int start = txtNumbers->hasSelectedText() ? txtNumbers->selectionStart() : txtNumbers->cursorPosition();
    txtNumbers->insert(text);
    txtNumbers->setFocus();
    // The inserted text is left selected, so picking another level and inserting again replaces
    // it.
    txtNumbers->setSelection(start, int(text.size()));
}

void TfrmRVParaList::btnNumberFontClick()
{
    TRVListLevel* level = Level();
    if (!level)
        return;
    fd.Font = level->Font();
    if (!fd.Execute())
        return;
    // The level gets the font before the text is stored again, because NumberCodePage reads the
    // charset from the level.
    level->SetFont(&fd.Font);
    ShowNumberFont(*level);
    // The text shown stays; the format holds it in the code page of the new font.
    txtNumbersChange();
}

void TfrmRVParaList::seStartAtChange()
{
    TRVListLevel* level = Level();
    // While the box has no definite value, the level keeps its last start number.
    if (level && !seStartAt->Indeterminate())
        level->StartFrom = int(seStartAt->GetRoundedValue());
}

// ---- Picture ---------------------------------------------------------------------------------------

void TfrmRVParaList::btnImageClick()
{
    TRVListLevel* level = Level();
    if (!level)
        return;
    qv::TOpenPictureDialog dialog;
    if (!dialog.Execute())
        return;
    try {
        // An unreadable file throws here, before SetPicture is reached, so the level keeps its old
        // picture and the user gets a message.
        std::unique_ptr<TRVGraphic> picture = LoadPictureFile(dialog.FileName());
        level->SetPicture(picture.get());
        // The image box is given the level's picture and not the local one, which is released at
        // the end of this block.
        img->SetPicture(level->Picture());
    } catch (const std::exception&) {
        ShowMessageBox(228, 226, qv::MsgDlgType::Error);
        return;
    }
    UpdateSample();
}

// ---- Positions ------------------------------------------------------------------------------------

void TfrmRVParaList::cmbMarkerAlignClick()
{
    TRVListLevel* level = Level();
    if (m_loading || !level || cmbMarkerAlign->currentIndex() < 0)
        return;
    level->MarkerAlignment = TRVMarkerAlignment(cmbMarkerAlign->currentIndex());
    UpdateSample();
}

void TfrmRVParaList::seMarkerIndentChange()
{
    TRVListLevel* level = Level();
    if (m_loading || !level)
        return;
    level->MarkerIndent = int(seMarkerIndent->GetRoundedValue());
    UpdateSample();
}

void TfrmRVParaList::seLeftIndentChange()
{
    TRVListLevel* level = Level();
    if (m_loading || !level)
        return;
    level->LeftIndent = int(seLeftIndent->GetRoundedValue());
    UpdateSample();
}

void TfrmRVParaList::seFirstIndentChange()
{
    TRVListLevel* level = Level();
    if (m_loading || !level)
        return;
    level->FirstIndent = int(seFirstIndent->GetRoundedValue());
    UpdateSample();
}

// ---- Sample ----------------------------------------------------------------------------------------

void TfrmRVParaList::UpdateSample()
{
    if (m_loading || rvs->ListStyles().Count() == 0)
        return;
    // The document is emptied first, since its markers refer to the list style that the next line
    // removes.
    rv->Clear();
    rvs2->ListStyles().Clear();
    TRVListInfo& list = rvs2->ListStyles().Add();
    list.Assign(EditedList());
    for (int i = 0; i < rvs2->TextStyles().Count(); ++i)
        rvs2->TextStyles()[i].Charset = ActiveLanguageTextCharset();
    // Indents are halved to fit the small view: 48 becomes 24. This changes only the copy in rvs2;
    // the edited list keeps its full values.
    for (int i = 0; i < list.Levels.Count(); ++i) {
        TRVListLevel& level = list.Levels[i];
        level.LeftIndent = RVRound(level.LeftIndent / 2.0);
        level.FirstIndent = RVRound(level.FirstIndent / 2.0);
        level.MarkerIndent = RVRound(level.MarkerIndent / 2.0);
    }
    TZozaRizaRVData& doc = rv->RVData();
    const std::string text = MessageText(483);
    // Levels hidden by a lower count still exist in the list, so the number of rows limits what is
    // shown.
    const int count = std::min(lstLevels->count(), list.Levels.Count());
    for (int k = 0; k < count; ++k) {
        auto marker = std::make_unique<TRVMarkerItemInfo>(&doc, 0, k, 1, false);
        marker->ParaNo = 0;
        doc.AddItem("", std::move(marker));
        // The marker must already be in the document, because it is registered by its item index,
        // the last one.
        doc.AddMarkerInList(doc.GetItemCount() - 1);
        const int style = k == SelectedLevel() ? 1 : 0;
        // Paragraph number -1 continues the marker's line. The tag holds the level index for
        // rvJump to read.
        doc.AddTextA(text, style, -1, TRVTag::FromInt(k));
        // With new paragraphs turned off, the second text starts a line within the same list item,
        // which shows the indent of continued lines. It is turned on again so the next level's
        // marker begins its own paragraph.
        doc.SetAllowNewParagraphs(false);
        doc.AddTextA(text, style, 0, TRVTag::FromInt(k));
        doc.SetAllowNewParagraphs(true);
    }
    rv->Format();
}

void TfrmRVParaList::showEvent(QShowEvent* event)
{
    TfrmRVBase::showEvent(event);
    // The sample may have been formatted before the layouts gave the view its size, so it is laid
    // out again once the dialog is shown.
    rv->Format();
}
