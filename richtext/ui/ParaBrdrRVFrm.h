// The Paragraph Border and Background dialog: border type, colour, width, internal width,
// visible sides and offsets of a paragraph border, and the background colour and padding, with
// a sample.
#pragma once

#include "richtext/ui/BorderSidesRVFrm.h"

#include "platform/Dialogs.h"
#include "richtext/core/RVStyle.h"

class QPushButton;
class TRVColorGrid;
class TRVColorGridControl;
class TRVOfficeRadioGroup;
class TRVSpinEdit;
class TRVTableItemInfo;

// The seventeen properties the dialog edits, as paragraph property bits.
constexpr TRVParaInfoProperties RVParaBorderProperties = rvpiBackground_Color | rvpiBackground_BO_Left
    | rvpiBackground_BO_Top | rvpiBackground_BO_Right | rvpiBackground_BO_Bottom | rvpiBorder_Color | rvpiBorder_Style
    | rvpiBorder_Width | rvpiBorder_InternalWidth | rvpiBorder_BO_Left | rvpiBorder_BO_Top | rvpiBorder_BO_Right
    | rvpiBorder_BO_Bottom | rvpiBorder_Vis_Left | rvpiBorder_Vis_Top | rvpiBorder_Vis_Right | rvpiBorder_Vis_Bottom;

class TfrmRVParaBrdr : public TfrmRVBorderSides {
    Q_OBJECT
public:
    explicit TfrmRVParaBrdr(QWidget* parent = nullptr);

    QLabel* lblIW;
    TRVSpinEdit* seIW;
    QPushButton* btnOffsets;
    // Item n is border style n (none, single, double, triple, thick inside, thick outside).
    TRVOfficeRadioGroup* rgBorderType;
    QGroupBox* gbFillColor;
    TRVColorGridControl* rvcg;
    QLabel* lblBackColor;
    QPushButton* btnColor;
    QPushButton* btnPadding;
    qv::TColorDialog ColorDialog1;

    // The background colour; clNone for transparent.
    qv::TColor BackColor = qv::clNone;
    // The background colour is not known (after creation).
    bool ColorUndefined = true;
    TRVRect BorderOffsetRect;
    TRVBooleanRect BorderOffsetDefined{false};
    TRVRect PaddingRect;
    TRVBooleanRect PaddingDefined{false};
    // The caller's colour dialog (not owned); nullptr for ColorDialog1.
    qv::TColorDialog* ColorDialog = nullptr;
    qv::TColorDialog& GetColorDialog() { return ColorDialog ? *ColorDialog : ColorDialog1; }
    TRVColorGrid& Grid() const;
    // The one-cell table of the sample; owned by the sample's document.
    TRVTableItemInfo* SampleTable() const { return m_sampleTable; }

    void SetBorderOffsets(const TRVRect& rect, const TRVBooleanRect& defined);
    void GetBorderOffsets(TRVRect& rect, TRVBooleanRect& defined) const;
    void SetPadding(const TRVRect& rect, const TRVBooleanRect& defined);
    void GetPadding(TRVRect& rect, TRVBooleanRect& defined) const;
    // The background colour, shown as the fill colour dialog shows its colour; then the sample.
    void SetColor(qv::TColor color);

    // Fills the controls from a border and a background: each of the seventeen properties whose
    // bit is in `valid` is shown, the others stay mixed (no width, type or colour, a blank
    // internal width, undefined sides, flat side buttons).
    void FillFrom(const TRVBorder& border, const TRVBackgroundRect& background, TRVParaInfoProperties valid);
    // Writes what the controls hold into a border and a background and returns the bits of the
    // properties that are not mixed; mixed ones are left as they are.
    TRVParaInfoProperties ReadTo(TRVBorder& border, TRVBackgroundRect& background) const;

    // Handlers.
    void UpdateSample();
    void rgBorderTypeClick();
    void cmbColorColorChange() override;
    void btnClick(QToolButton* button) override;
    void cmbWidthClick();
    void btnOffsetsClick();
    void btnPaddingClick();
    void rvcgColorChange();
    void btnColorClick();
    void PageControl1Change();

    void Localize() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Border type none becomes single (a side, colour, width or offset was chosen).
    void NoneBecomesSingle();

    QGridLayout* m_ts2Grid = nullptr;
    TRVTableItemInfo* m_sampleTable = nullptr;
    bool m_settingGridColor = false;
};
