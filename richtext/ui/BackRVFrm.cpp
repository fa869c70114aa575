// The Background dialog.
#include "richtext/ui/BackRVFrm.h"

#include "platform/Bitmap.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/layout/ZozaRiza.h"
#include "richtext/ui/FourSidesRVFrm.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVColorCombo.h"
#include "richtext/ui/RVDialogPictures.h"
#include "richtext/ui/RVOfficeRadioBtn.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Upper bound for the index shown in the radio group. Styles with a larger value are clamped to
// it: a style of value 6 gives min(6, 4) = 4, the last of the five items.
constexpr int kLastItem = bsCentered;
constexpr int kSampleParagraphs = 51;

}

// Builds the controls, lays them out, connects the handlers and then runs FormCreate. Init must
// fill the sample before the dialog is shown. The handlers change just the sample `rv`, and the
// editor gets nothing until the caller passes it to Apply, so a cancelled dialog needs no undo.
TfrmRVBack::TfrmRVBack(QWidget* parent)
    : TfrmRVBase(parent)
    , spd(std::make_unique<qv::TSavePictureDialog>())
    , RVStyle1(std::make_unique<TRVStyle>())
{
    setObjectName("frmRVBack");
    HelpContext = 90000;
    lblColor = Named(new QLabel(this), "lblColor");
    cmbColor = Named(new TRVColorCombo(this), "cmbColor");
    cmbColor->SetAutoColor(qv::clWindow);
    cmbColor->SetIndeterminate(true);
    lblColor->setBuddy(cmbColor);

    rg = Named(new TRVOfficeRadioGroup(this), "rg");
    rg->SetColumns(2);
    rg->SetSquare(true);
    rg->SetImages(&BackgroundImages());
    // The order matters twice: rgClick casts the item index straight to TBackgroundStyle, and
    // Localize numbers the captions by the same index. Reordering or inserting an item here breaks
    // both.
    for (int image : {rvbiNone, rvbiStretched, rvbiFixedTiles, rvbiTiles, rvbiCenter})
        rg->Items().Add().SetImageIndex(image);
    rg->setMinimumSize(190, 300);

    gbBack = Named(new QGroupBox(this), "gbBack");
    rv = Named(new TZozaRiza(gbBack), "rv");
    // The viewer gets a raw pointer, while this form's unique_ptr owns the style sheet. The
    // destructor depends on that split.
    rv->SetStyle(RVStyle1.get());
    rv->setMinimumSize(300, 280);
    rv->OnDblClick = [this](TCustomZozaRiza&) { RunGuarded([this] { btnOpenClick(); }); };
    btnOpen = Named(new QPushButton(gbBack), "btnOpen");
    btnSave = Named(new QPushButton(gbBack), "btnSave");
    btnClear = Named(new QPushButton(gbBack), "btnClear");
    auto* backGrid = new QGridLayout(gbBack);
    backGrid->addWidget(rv, 0, 0, 1, 3);
    backGrid->addWidget(btnOpen, 1, 0);
    backGrid->addWidget(btnSave, 1, 1);
    backGrid->addWidget(btnClear, 1, 2);

    btnMargins = Named(new QPushButton(this), "btnMargins");
    spd->Options.defaultExt = "bmp";
    spd->Options.filter = "Bitmaps (*.bmp)|*.bmp";

    // Both button members are assigned inside this call, through reference parameters. The row
    // starts with a stretch, so inserting btnMargins at index 0 places it at the far left, apart
    // from OK and Cancel.
    QHBoxLayout* buttons = MakeOkCancelRow(btnOk, btnCancel);
    buttons->insertWidget(0, btnMargins);
    auto* colorRow = new QHBoxLayout;
    colorRow->addWidget(lblColor);
    colorRow->addWidget(cmbColor, 1);
    auto* left = new QVBoxLayout;
    left->addLayout(colorRow);
    left->addWidget(rg, 1);
    auto* top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(gbBack, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(buttons);
    resize(538, 430);

    cmbColor->OnColorChange = [this](TRVColorCombo&) { RunGuarded([this] { cmbColorColorChange(); }); };
    rg->OnClick = [this] { RunGuarded([this] { rgClick(); }); };
    connect(btnOpen, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOpenClick(); }); });
    connect(btnSave, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnSaveClick(); }); });
    connect(btnClear, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnClearClick(); }); });
    connect(btnMargins, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnMarginsClick(); }); });
    // Must follow the creation and layout of the children: it finds them with findChildren, and
    // its virtual call to Localize reaches this class's override, which uses nearly all of them.
    // It also looks up the Cancel button in the finished layouts to place Help beside it.
    FormCreate();
    cmbColor->setFocus();
    UpdatePictureControls();
}

// Members are destroyed right after this body, but QWidget deletes its child widgets later, in the
// base destructor. Without the explicit delete, `rv` would outlive RVStyle1. A deleted child
// leaves its parent's list, so it is not deleted twice.
TfrmRVBack::~TfrmRVBack()
{
    // The viewer's document refers to the style sheet: it goes first.
    delete rv;
}

void TfrmRVBack::Localize()
{
    // The base step captions the automatic and transparent entries of the colour combo, which this
    // override therefore leaves out.
    TfrmRVBase::Localize();
    setWindowTitle(RVText(291));
    btnOk->setText(RVText(208));
    btnCancel->setText(RVText(209));
    btnOpen->setText(RVText(212));
    btnSave->setText(RVText(213));
    btnClear->setText(RVText(214));
    lblColor->setText(RVText(292));
    rg->setTitle(RVTextPadded(293));
    gbBack->setTitle(RVTextPadded(294));
    // Caption ids run parallel to the items: item 0 takes message 296 and item 4 takes message
    // 300. The next id, 301, belongs to the margins button, so a sixth item would need another
    // numbering.
    for (int i = 0; i < rg->Items().Count(); ++i)
        rg->Items().GetItem(i).SetCaption(MessageTextToUnicode(MessageText(std::uint16_t(296 + i))));
    btnMargins->setText(RVText(301));
}

// Resets what an earlier showing left behind, then copies the editor's state into the sample. The
// editor itself is only read, so the form can be filled again for another editor.
void TfrmRVBack::Init(TCustomZozaRiza& editor, qv::TColorDialog* colorDialog, int currentTextStyle)
{
    m_fileName.clear();
    rv->Clear();
    rv->LeftMargin = editor.LeftMargin;
    rv->TopMargin = editor.TopMargin;
    rv->RightMargin = editor.RightMargin;
    rv->BottomMargin = editor.BottomMargin;
    rv->SetBackgroundBitmap(editor.GetBackgroundBitmap());
    rv->SetBackgroundStyle(editor.GetBackgroundStyle());
    // An editor without a style sheet leaves RVStyle1 with the styles it already holds, and the
    // colour then falls back to that sheet's own.
    if (TRVStyle* style = editor.GetStyle()) {
        RVStyle1->SetTextStyles(style->TextStyles());
        RVStyle1->SetParaStyles(style->ParaStyles());
        rv->SetColor(editor.GetColor() != qv::clNone ? editor.GetColor() : style->Color);
    } else {
        rv->SetColor(editor.GetColor() != qv::clNone ? editor.GetColor() : RVStyle1->Color);
    }
    // The flag makes rgClick ignore a click event raised by setting the index. Otherwise a corner
    // style, shown as item 4, would be turned into bsCentered merely by opening the dialog.
    m_filling = true;
    rg->SetItemIndex(std::min(int(editor.GetBackgroundStyle()), kLastItem));
    m_filling = false;
    UpdatePictureControls();
    cmbColor->ColorDialog = colorDialog;
    // The combo gets the colour already resolved for the sample, not the editor's raw value, so
    // clNone is never what it shows as chosen here.
    cmbColor->SetChosenColor(rv->GetColor());

    // An index outside the style table falls back to style 0: with 3 styles, 2 is used as it is,
    // while 3 and -1 both become 0.
    const int styleNo
        = currentTextStyle >= 0 && currentTextStyle < RVStyle1->TextStyles().Count() ? currentTextStyle : 0;
    // The sample text is added as 8-bit text in the active language, so the style that draws it
    // needs the matching charset. This alters the dialog's own sheet.
    RVStyle1->TextStyles()[styleNo].Charset = ActiveLanguageTextCharset();
    const std::string text = MessageText(295);
    for (int i = 0; i < kSampleParagraphs; ++i)
        rv->RVData().AddTextA(text, styleNo, 0);
    rv->Format();
}

bool TfrmRVBack::Apply(TCustomZozaRiza& editor, const std::function<void()>& marginsChanged)
{
    bool changed = false;
    editor.SetColor(rv->GetColor());
    editor.SetBackgroundStyle(rv->GetBackgroundStyle());
    editor.SetBackgroundBitmap(rv->GetBackgroundBitmap());
    editor.Invalidate();
    // Nothing is compared with the earlier background here: with this option set, the result is
    // true even when the user changed nothing.
    if (editor.RVFOptions & rvfoSaveBack)
        changed = true;
    // One differing side is enough to write all four and lay the text out again. With equal
    // margins the Invalidate above suffices, since colour and picture do not move the text.
    if (editor.LeftMargin != rv->LeftMargin || editor.TopMargin != rv->TopMargin
        || editor.RightMargin != rv->RightMargin || editor.BottomMargin != rv->BottomMargin) {
        editor.LeftMargin = rv->LeftMargin;
        editor.TopMargin = rv->TopMargin;
        editor.RightMargin = rv->RightMargin;
        editor.BottomMargin = rv->BottomMargin;
        // The default argument is an empty std::function, and calling one throws, hence the test.
        if (marginsChanged)
            marginsChanged();
        editor.Reformat();
        if (editor.RVFOptions & rvfoSaveLayout)
            changed = true;
    }
    return changed;
}

// Looks at the sample's picture, not at m_fileName, because a picture taken over from the editor
// has no file name yet can be saved and cleared.
void TfrmRVBack::UpdatePictureControls()
{
    const bool picture = rv->GetBackgroundBitmap() != nullptr;
    btnSave->setEnabled(picture);
    btnClear->setEnabled(picture);
}

void TfrmRVBack::cmbColorColorChange()
{
    rv->SetColor(cmbColor->ChosenColor());
    rv->Invalidate();
}

void TfrmRVBack::rgClick()
{
    // A negative index means that no item is selected and has no style to map to.
    if (m_filling || rg->ItemIndex() < 0)
        return;
    rv->SetBackgroundStyle(TBackgroundStyle(rg->ItemIndex()));
    rv->Invalidate();
}

void TfrmRVBack::btnOpenClick()
{
    qv::TOpenPictureDialog dialog;
    dialog.Options.defaultExt = "bmp";
    if (dialog.Execute()) {
        try {
            // Loading comes before any change to the sample, so a file that cannot be read leaves
            // the sample's current picture in place and ends in the message box below.
            std::unique_ptr<TRVGraphic> picture = LoadPictureFile(dialog.FileName());
            // Pictures that are no pixels (metafiles) are drawn onto a bitmap of their size;
            // only a picture that becomes a bitmap directly keeps its file name.
            const bool direct = !picture->IsMetafile();
            TRVBitmapGraphic bitmap(picture->ToBitmap());
            rv->SetBackgroundBitmap(&bitmap);
            // With the style "none" the new picture would stay invisible, so tiling is switched
            // on. Any other style the user chose is kept.
            if (rv->GetBackgroundStyle() == bsNoBitmap)
                rv->SetBackgroundStyle(bsTiled);
            m_fileName = direct ? dialog.FileName() : std::string();
        } catch (const std::exception&) {
            m_fileName.clear();
            ShowMessageBox(228, 226, qv::MsgDlgType::Error);
        }
    }
    // Runs after success, failure and cancel alike, and reads the state back from the sample. The
    // radio group thus also follows the switch to tiling made above, with rgClick held off by the
    // flag.
    UpdatePictureControls();
    m_filling = true;
    rg->SetItemIndex(std::min(int(rv->GetBackgroundStyle()), kLastItem));
    m_filling = false;
    rv->Invalidate();
}

void TfrmRVBack::btnSaveClick()
{
    const TRVGraphic* picture = rv->GetBackgroundBitmap();
    // The button is disabled without a picture, but the handler is public and can be called
    // directly.
    if (!picture) {
        qv::Beep();
        return;
    }
    if (!spd->Execute())
        return;
    try {
        // Conversion stands inside the try as well, so its failure is reported like a failed
        // write, with the exception's own text.
        TRVBitmapGraphic bitmap(picture->ToBitmap());
        SavePictureFile(bitmap, spd->FileName());
    } catch (const std::exception& error) {
        qv::ShowErrorMessage(error.what());
    }
}

// The background style is left as it was: after clearing a stretched picture, the next one opened
// is stretched too.
void TfrmRVBack::btnClearClick()
{
    m_fileName.clear();
    rv->SetBackgroundBitmap(nullptr);
    UpdatePictureControls();
    rv->Invalidate();
}

void TfrmRVBack::btnMarginsClick()
{
    TfrmRVFourSides sides(this);
    sides.HelpContext = 90302;
    sides.SetValues(rv->LeftMargin, rv->TopMargin, rv->RightMargin, rv->BottomMargin, true, true, true, true);
    if (sides.ShowModal() != qv::mrOk)
        return;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool leftDefined = false, topDefined = false, rightDefined = false, bottomDefined = false;
    sides.GetValues(left, top, right, bottom, leftDefined, topDefined, rightDefined, bottomDefined);
    // A side reported as undefined keeps the sample's present margin, and the 0 it was initialised
    // with is not used.
    if (leftDefined)
        rv->LeftMargin = left;
    if (topDefined)
        rv->TopMargin = top;
    if (rightDefined)
        rv->RightMargin = right;
    if (bottomDefined)
        rv->BottomMargin = bottom;
    // Margins change the width available to the text, so a repaint alone would not do.
    rv->Format();
}

void TfrmRVBack::showEvent(QShowEvent* event)
{
    TfrmRVBase::showEvent(event);
    rv->Format();
}
