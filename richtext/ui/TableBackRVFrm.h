// The Background dialog of a table or of its cells: a picture and how it is placed (none,
// tiled, centred, stretched), with open, save and clear.
#pragma once

#include "richtext/ui/BaseRVFrm.h"

#include "platform/Graphics.h"
#include "richtext/layout/RVBack.h"

#include <memory>
#include <string>

namespace qv {
class TOpenPictureDialog;
class TSavePictureDialog;
}
class QFrame;
class QGroupBox;
class QPushButton;
class TRVGraphic;
class TRVImageBox;
class TRVOfficeRadioGroup;

class TfrmRVTableBack : public TfrmRVBase {
    Q_OBJECT
public:
    explicit TfrmRVTableBack(QWidget* parent = nullptr);
    ~TfrmRVTableBack() override;

    // 0 none, 1 tiles, 2 centre, 3 stretched.
    TRVOfficeRadioGroup* rg;
    QGroupBox* gbBack;
    QFrame* panImg;
    TRVImageBox* img;
    QPushButton* btnOpen;
    QPushButton* btnSave;
    QPushButton* btnClear;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    std::unique_ptr<qv::TSavePictureDialog> spd;

    // The file of the picture last opened; empty after Clear.
    std::string ImageFileName;
    // The open dialog's filter; empty for the dialog's own.
    std::string PictureFilter;

    // Shows the item's background: its colour behind the preview (unless clNone), the position
    // of its style and a copy of its picture (nullptr: none).
    void SetBackground(qv::TColor color, TRVItemBackgroundStyle style, const TRVGraphic* graphic);
    // The style of the position, a new copy of the picture shown (nullptr when none; whatever
    // `graphic` held is freed) and ImageFileName.
    void GetBackground(
        TRVItemBackgroundStyle& style, std::unique_ptr<TRVGraphic>& graphic, std::string& fileName) const;

    // Handlers.
    void btnOpenClick();
    void btnSaveClick();
    void btnClearClick();
    void rgClick();
    // Enables Save and Clear with a picture, and OK when the position is none or there is a
    // picture (the preview shrinks a picture larger than itself).
    void UpdateControls();

    void Localize() override;

private:
    std::unique_ptr<qv::TOpenPictureDialog> m_openDialog;
};
