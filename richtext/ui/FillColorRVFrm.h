// The Fill Color dialog: one colour from the palette grid or the colour dialog, the element it
// applies to (text, paragraph, cell or table) and, for a paragraph, the background padding.
#pragma once

#include "richtext/ui/BaseRVFrm.h"

#include "platform/Dialogs.h"
#include "richtext/core/RVStyle.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class TRVColorGrid;
class TRVColorGridControl;

// The codes of the "Apply to" entries.
enum TRVFillColorTarget { rvfctTable = 1, rvfctCell = 2, rvfctParagraph = 3, rvfctText = 4 };

// Shows a background colour in a palette grid and in a label naming it: the grid's name for a
// palette colour (the first cell's caption for clNone), "RGB(r,g,b)" for any other; an undefined
// colour blanks the label and makes the grid indeterminate. The guard is set while the grid
// moves. Returns the colour in RGB form (clNone stays). Used by the fill colour and paragraph
// border dialogs.
qv::TColor ShowGridColor(
    TRVColorGrid& grid, QLabel& label, qv::TColor color, bool colorUndefined, bool& settingGridColor);

class TfrmRVFillColor : public TfrmRVBase {
    Q_OBJECT
public:
    explicit TfrmRVFillColor(QWidget* parent = nullptr);

    QGroupBox* gb;
    TRVColorGridControl* rvcg;
    QLabel* lblColor;
    QPushButton* btnColor;
    QPushButton* btnPadding;
    QLabel* lbl;
    QComboBox* cmb;
    QPushButton* btnOk;
    QPushButton* btnCancel;
    qv::TColorDialog ColorDialog1;

    // The chosen colour; clNone for transparent.
    qv::TColor Color = qv::clNone;
    // No colour chosen yet (after creation).
    bool ColorUndefined = true;
    // The paragraph background padding and which of its sides are known.
    TRVRect PaddingRect;
    TRVBooleanRect PaddingDefined{false};
    // The caller's colour dialog (not owned); nullptr for ColorDialog1.
    qv::TColorDialog* ColorDialog = nullptr;
    qv::TColorDialog& GetColorDialog() { return ColorDialog ? *ColorDialog : ColorDialog1; }
    TRVColorGrid& Grid() const;

    // Shows the colour: nothing but a blank label and an indeterminate grid while
    // ColorUndefined; otherwise Color becomes the colour (in RGB form unless transparent).
    void SetColor(qv::TColor color);
    void GetPadding(TRVRect& rect, TRVBooleanRect& defined) const;
    void SetPadding(const TRVRect& rect, const TRVBooleanRect& defined);
    // Appends an "Apply to" entry with its text from the message table; returns its index.
    int AddTarget(TRVFillColorTarget target);
    // The code of the selected entry; 0 when none is selected.
    int SelectedTarget() const;

    // Handlers.
    void cmbClick();
    void btnPaddingClick();
    void btnColorClick();
    void rvcgColorChange();
    void btnOkClick();

    QPushButton* GetOKButton() override { return btnOk; }
    void Localize() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    static std::uint16_t TargetMessage(quintptr code);
    bool m_settingGridColor = false;
};
