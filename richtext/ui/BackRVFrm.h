// The Background dialog of an editor: the document's colour, a background picture and its
// placement, and the document's margins, shown live in a sample with the editor's own styles.
#pragma once

#include "richtext/ui/BaseRVFrm.h"

#include <functional>
#include <memory>
#include <string>

namespace qv {
class TColorDialog;
class TSavePictureDialog;
}
class QGroupBox;
class QLabel;
class QPushButton;
class TCustomZozaRiza;
class TRVColorCombo;
class TRVOfficeRadioGroup;
class TRVStyle;
class TZozaRiza;

class TfrmRVBack : public TfrmRVBase {
    Q_OBJECT
public:
    explicit TfrmRVBack(QWidget* parent = nullptr);
    ~TfrmRVBack() override;

    QLabel* lblColor;
    TRVColorCombo* cmbColor;
    // Item i is background style i: none, stretched, fixed tiles, tiles, centred. The corner
    // styles show as item 4 and stay unless the user picks an item.
    TRVOfficeRadioGroup* rg;
    QGroupBox* gbBack;
    TZozaRiza* rv;
    QPushButton* btnOpen;
    QPushButton* btnSave;
    QPushButton* btnClear;
    QPushButton* btnMargins;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    std::unique_ptr<qv::TSavePictureDialog> spd;
    // The sample's style sheet: copies of the editor's text and paragraph styles.
    std::unique_ptr<TRVStyle> RVStyle1;

    // Fills the sample from an editor (a viewer here): its margins, colour (its style sheet's
    // when it has none), background picture and style, and text and paragraph styles; the
    // sample text is written in the editor's current text style `currentTextStyle`. The colour
    // dialog (not owned) serves "More Colors".
    void Init(TCustomZozaRiza& editor, qv::TColorDialog* colorDialog, int currentTextStyle);
    // Writes the sample's colour, background style, picture and margins into the editor. When
    // the margins changed, `marginsChanged` is called before the editor is formatted again.
    // Returns true when the editor must report a change to its document: the background is
    // saved with it (rvfoSaveBack), or the margins changed and the layout is saved
    // (rvfoSaveLayout).
    bool Apply(TCustomZozaRiza& editor, const std::function<void()>& marginsChanged = {});
    // The file of the picture loaded in this showing; empty when none was or it was cleared.
    const std::string& PictureFileName() const { return m_fileName; }

    // Handlers.
    void btnOpenClick();
    void btnSaveClick();
    void btnClearClick();
    void rgClick();
    void cmbColorColorChange();
    void btnMarginsClick();

    void Localize() override;

protected:
    // The sample was filled while hidden: it is formatted once it can be.
    void showEvent(QShowEvent* event) override;

private:
    void UpdatePictureControls();

    std::string m_fileName;
    bool m_filling = false;
};
