// The Borders dialog of a table or of its cells: type (none, sunken, raised, flat), colour,
// light colour and width.
#pragma once

#include "richtext/ui/BaseRVFrm.h"

#include "platform/Graphics.h"

#include <cstdint>

namespace qv {
class TColorDialog;
}
class QGroupBox;
class QLabel;
class QPushButton;
class TRVColorCombo;
class TRVOfficeRadioGroup;
class TRVOwnerDrawComboBox;
enum TRVTableBorderStyle : std::uint8_t;

class TfrmRVTableBrdr : public TfrmRVBase {
    Q_OBJECT
public:
    explicit TfrmRVTableBrdr(QWidget* parent = nullptr);

    QGroupBox* gbTableBorder;
    QLabel* lblTableBorderColor;
    TRVColorCombo* cmbBorderColor;
    QLabel* lblTableBorderLightColor;
    TRVColorCombo* cmbBorderLightColor;
    QLabel* lblTableBorderWidth;
    // Items "1" to "10": widths 1 to 10.
    TRVOwnerDrawComboBox* cmbBorderWidth;
    // 0 none, 1 sunken, 2 raised, 3 flat.
    TRVOfficeRadioGroup* rgBorderType;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    // The caller's colour dialog (not owned), given to both colour combos when shown.
    qv::TColorDialog* ColorDialog = nullptr;

    // Shows a border: the colours of the coloured styles (the plain raised and lowered styles
    // show both combos' automatic colours), the width and the type; a width of 0 or less shows
    // type none and leaves the width list as it is.
    void SetBorder(TRVTableBorderStyle style, qv::TColor lightColor, qv::TColor color, int width);
    // Reads the border back: type none gives width 0 and changes nothing else; otherwise the
    // selected width (without one the width stays, 0 becoming 1), and the style with the colours
    // it uses. A combo still indeterminate counts as its automatic colour and leaves its colour
    // variable as it was.
    void GetBorder(TRVTableBorderStyle& style, qv::TColor& lightColor, qv::TColor& color, int& width) const;

    // Handlers.
    void rgBorderTypeClick();
    void cmbBorderColorColorChange();
    void cmbBorderWidthChange();

    void Localize() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_settingBorderType = false;
};
