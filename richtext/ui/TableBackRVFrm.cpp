// The table Background dialog.
#include "richtext/ui/TableBackRVFrm.h"

#include "platform/Dialogs.h"
#include "platform/Messages.h"
#include "platform/QtConvert.h"
#include "richtext/core/RVItem.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVDialogPictures.h"
#include "richtext/ui/RVOfficeRadioBtn.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Lets the user pick a background picture and its position, and converts between the position and
// the item's background style. The caller fills the form with SetBackground and reads it back with
// GetBackground; in between, the handlers change the picture in img, the index in rg and
// ImageFileName, then call UpdateControls to bring the buttons in line. The Position values are
// the item indexes of rg, so the images and captions added to rg must keep this same order.
enum Position { posNone, posTiles, posCenter, posStretched };

}

TfrmRVTableBack::TfrmRVTableBack(QWidget* parent)
    : TfrmRVBase(parent)
    , spd(std::make_unique<qv::TSavePictureDialog>())
{
    setObjectName("frmRVTableBack");
    HelpContext = 92100;
    rg = Named(new TRVOfficeRadioGroup(this), "rg");
    rg->SetColumns(1);
    rg->SetSquare(true);
    rg->SetImages(&BackgroundImages());
    // Added in the order of Position: the third image, rvbiCenter, gets index 2, which is
    // posCenter.
    for (int image : {rvbiNone, rvbiTiles, rvbiCenter, rvbiStretched})
        rg->Items().Add().SetImageIndex(image);
    rg->setMinimumSize(110, 330);

    gbBack = Named(new QGroupBox(this), "gbBack");
    panImg = Named(new QFrame(gbBack), "panImg");
    panImg->setFrameStyle(QFrame::Panel | QFrame::Plain);
    panImg->setLineWidth(1);
    panImg->setMinimumSize(200, 200);
    img = Named(new TRVImageBox(panImg), "img");
    img->Color = qv::clBtnShadow;
    img->Center = true;
    img->Proportional = true;
    img->OnDblClick = [this] { RunGuarded([this] { btnOpenClick(); }); };
    auto* panLayout = new QVBoxLayout(panImg);
    panLayout->setContentsMargins(1, 1, 1, 1);
    panLayout->addWidget(img);
    btnOpen = Named(new QPushButton(gbBack), "btnOpen");
    btnSave = Named(new QPushButton(gbBack), "btnSave");
    btnClear = Named(new QPushButton(gbBack), "btnClear");
    auto* backGrid = new QGridLayout(gbBack);
    backGrid->addWidget(panImg, 0, 0, 1, 3);
    backGrid->addWidget(btnOpen, 1, 0);
    backGrid->addWidget(btnSave, 1, 1);
    backGrid->addWidget(btnClear, 1, 2);

    spd->Options.defaultExt = "bmp";
    spd->Options.filter = "Bitmaps (*.bmp)|*.bmp";

    QHBoxLayout* buttons = MakeOkCancelRow(btnOk, btnCancel);
    auto* top = new QHBoxLayout;
    top->addWidget(rg);
    top->addWidget(gbBack, 1);
    auto* main = new QVBoxLayout(this);
    main->addLayout(top);
    main->addLayout(buttons);
    resize(420, 390);

    rg->OnClick = [this] { RunGuarded([this] { rgClick(); }); };
    connect(btnOpen, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnOpenClick(); }); });
    connect(btnSave, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnSaveClick(); }); });
    connect(btnClear, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnClearClick(); }); });
    FormCreate();
    // Starts with no position and no picture, so UpdateControls turns Save and Clear off and
    // leaves OK on.
    rg->SetItemIndex(posNone);
    UpdateControls();
}

// Defined here because the header only forward-declares the two dialog classes, and unique_ptr
// needs the complete types to delete them.
TfrmRVTableBack::~TfrmRVTableBack() = default;

void TfrmRVTableBack::Localize()
{
    TfrmRVBase::Localize();
    setWindowTitle(RVText(291));
    btnOk->setText(RVText(208));
    btnCancel->setText(RVText(209));
    btnOpen->setText(RVText(212));
    btnSave->setText(RVText(213));
    btnClear->setText(RVText(214));
    rg->setTitle(RVTextPadded(293));
    // One id per item in the order of Position, not in numeric order: index 3, stretched, takes
    // 297. The loop runs to the item count, so a new item in rg needs an id here too, or the read
    // goes past the array.
    const std::uint16_t items[] = {296, 299, 300, 297};
    for (int i = 0; i < rg->Items().Count(); ++i)
        rg->Items().GetItem(i).SetCaption(MessageTextToUnicode(MessageText(items[i])));
    gbBack->setTitle(RVTextPadded(294));
}

void TfrmRVTableBack::SetBackground(qv::TColor color, TRVItemBackgroundStyle style, const TRVGraphic* graphic)
{
    // With clNone the preview keeps its present colour, which is clBtnShadow on a new form.
    if (color != qv::clNone)
        img->Color = color;
    switch (style) {
    case rvbsColor:
        rg->SetItemIndex(posNone);
        break;
    case rvbsStretched:
        rg->SetItemIndex(posStretched);
        break;
    case rvbsTiled:
        rg->SetItemIndex(posTiles);
        break;
    case rvbsCentered:
        rg->SetItemIndex(posCenter);
        break;
    }
    img->SetPicture(graphic);
    UpdateControls();
}

void TfrmRVTableBack::GetBackground(
    TRVItemBackgroundStyle& style, std::unique_ptr<TRVGraphic>& graphic, std::string& fileName) const
{
    graphic.reset();
    if (img->Picture())
        graphic = img->Picture()->Clone();
    // Choosing no position does not drop the picture, so rvbsColor can be returned together with a
    // graphic.
    switch (rg->ItemIndex()) {
    case posTiles:
        style = rvbsTiled;
        break;
    case posStretched:
        style = rvbsStretched;
        break;
    case posCenter:
        style = rvbsCentered;
        break;
    default:
        style = rvbsColor;
        break;
    }
    fileName = ImageFileName;
}

void TfrmRVTableBack::btnOpenClick()
{
    // The dialog is created at the first use and then kept. PictureFilter is read only at that
    // moment, so it must be set before the first open.
    if (!m_openDialog) {
        m_openDialog = std::make_unique<qv::TOpenPictureDialog>();
        if (!PictureFilter.empty())
            m_openDialog->Options.filter = PictureFilter;
        if (m_openDialog->Options.filter.find("*.bmp") != std::string::npos)
            m_openDialog->Options.defaultExt = "bmp";
    }
    if (m_openDialog->Execute()) {
        try {
            // Loading comes first: if it throws, the old picture, file name and position all stay.
            img->SetPicture(LoadPictureFile(m_openDialog->FileName()));
            ImageFileName = m_openDialog->FileName();
            // A newly opened picture needs a position to be used, so none becomes tiles; a
            // position already chosen, such as stretched, is kept.
            if (rg->ItemIndex() == posNone)
                rg->SetItemIndex(posTiles);
        } catch (const std::exception&) {
            ShowMessageBox(228, 226, qv::MsgDlgType::Error);
        }
    }
    UpdateControls();
}

void TfrmRVTableBack::btnSaveClick()
{
    const TRVGraphic* picture = img->Picture();
    // Save is disabled without a picture, but this public handler can also be called directly.
    if (!picture) {
        qv::Beep();
        return;
    }
    // Set before each run, because the class of the picture can change between saves.
    spd->Options.filter = GraphicFilterOf(picture->ClassName());
    if (!spd->Execute())
        return;
    try {
        SavePictureFile(*picture, spd->FileName());
    } catch (const std::exception& error) {
        qv::ShowErrorMessage(error.what());
    }
}

void TfrmRVTableBack::btnClearClick()
{
    img->SetPicture(std::unique_ptr<TRVGraphic>());
    // Without this, a position such as tiles would remain with no picture, and UpdateControls
    // would disable OK.
    rg->SetItemIndex(posNone);
    ImageFileName.clear();
    UpdateControls();
}

void TfrmRVTableBack::rgClick()
{
    UpdateControls();
}

// Derives the button states from img and rg alone, so it can be called at any time and must follow
// each change to either.
void TfrmRVTableBack::UpdateControls()
{
    // The preview shrinks a picture larger than itself and centres a smaller one.
    const TRVGraphic* picture = img->Picture();
    img->update();
    btnSave->setEnabled(picture != nullptr);
    btnClear->setEnabled(picture != nullptr);
    // Tiles without a picture blocks OK; going back to none or opening a picture enables it again.
    btnOk->setEnabled(rg->ItemIndex() == posNone || picture != nullptr);
}
