// The Font dialog: face, size, script, colour, bold, italic, underline with its type and colour,
// strikethrough, overline, all caps, character spacing, vertical offset, horizontal scaling and
// sub- or superscript, with a live sample. Every property can be shown mixed; a property still
// mixed after OK stays as it is in each selected item.
#pragma once

#include "richtext/ui/BaseRVFrm.h"

#include "richtext/core/RVStyle.h"

#include <memory>
#include <string>

namespace qv {
class TColorDialog;
}
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QTabWidget;
class TRVColorCombo;
class TRVFontCharsetComboBox;
class TRVFontComboBox;
class TRVFontSizeComboBox;
class TRVOfficeRadioButton;
class TRVOwnerDrawComboBox;
class TRVSpinEdit;
class TRVTableItemInfo;
class TZozaRiza;

// The sixteen properties the dialog edits, as text property bits.
constexpr TRVFontInfoProperties RVFontDialogProperties = rvfiFontName | rvfiSize | rvfiCharset | rvfiBold | rvfiItalic
    | rvfiUnderline | rvfiStrikeout | rvfiOverline | rvfiAllCaps | rvfiVShift | rvfiColor | rvfiCharScale
    | rvfiCharSpacing | rvfiSubSuperScriptType | rvfiUnderlineType | rvfiUnderlineColor;

class TfrmRVFont : public TfrmRVBase {
    Q_OBJECT
public:
    explicit TfrmRVFont(QWidget* parent = nullptr);
    ~TfrmRVFont() override;

    QTabWidget* pc;
    QWidget* ts1;
    QWidget* ts2;
    QLabel* lblFont;
    TRVFontComboBox* cmbFont;
    QLabel* lblSize;
    TRVFontSizeComboBox* cmbSize;
    QLabel* lblScript;
    TRVFontCharsetComboBox* cmbCharset;
    QGroupBox* gbStyle;
    QCheckBox* cbB;
    QCheckBox* cbI;
    QGroupBox* gbEffects;
    QCheckBox* cbO;
    QCheckBox* cbS;
    QCheckBox* cbAC;
    QLabel* lblColor;
    TRVColorCombo* cmbColor;
    QGroupBox* gbUnderline;
    // Item 0 no underline, item n underline type n - 1.
    TRVOwnerDrawComboBox* cmbUnderline;
    TRVColorCombo* cmbUnderlineColor;
    QGroupBox* gbSample;
    TZozaRiza* rv;
    QGroupBox* gbSpacing;
    QLabel* lblSpacing;
    TRVSpinEdit* seSpacing;
    TRVOfficeRadioButton* rbExp;
    TRVOfficeRadioButton* rbCond;
    QGroupBox* gbVShift;
    QLabel* lblVShift;
    TRVSpinEdit* seShift;
    QLabel* lblShiftPercent;
    TRVOfficeRadioButton* rbDown;
    TRVOfficeRadioButton* rbUp;
    QGroupBox* gbCharScale;
    QLabel* lblCharScale;
    TRVSpinEdit* seCharScale;
    QLabel* lblScalePercent;
    QGroupBox* gbScript;
    TRVOfficeRadioButton* rbNormal;
    TRVOfficeRadioButton* rbSub;
    TRVOfficeRadioButton* rbSuper;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // The sample's style sheet: text style 0 "Main Text" takes every choice, 1 "Peripheral
    // Text" draws the arrows; paragraph style 0 "Main".
    std::unique_ptr<TRVStyle> rvs;
    // The caller's colour dialog (not owned), given to both colour combos when shown.
    qv::TColorDialog* ColorDialog = nullptr;
    // The text the sample shows; empty for the face name or "Sample text".
    std::u16string SampleText;
    // The one-cell table of the sample; owned by the sample's document.
    TRVTableItemInfo* SampleTable() const { return m_sampleTable; }

    // Fills the controls as the font action does: each property whose bit is in `valid` shows
    // its value from `font`, every other one stays mixed. Runs cmbFontClick once.
    void FillFrom(const TCustomRVFontInfo& font, TRVFontInfoProperties valid);
    // Writes the properties that are not mixed into `font` and returns their bits; mixed ones are
    // left as they are.
    TRVFontInfoProperties ReadTo(TCustomRVFontInfo& font) const;

    // The face selected in the face box; empty when none is (the text names no listed face).
    QString SelectedFace() const;
    // SampleText, else the selected face, else "Sample text" (328).
    std::u16string GetSampleText() const;

    // Handlers.
    void cmbFontClick();
    void cmbUnderlineClick();
    void UpdateSample();
    void rbExpClick();
    void seSpacingChange();
    void rbUpClick();
    void seShiftChange();
    void FormActivate();
    void pcChange();
    void DrawUnderlineItem(qv::Canvas& canvas, int index, const qv::TRect& rect, bool selected) const;

    void Localize() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Draws the base line under the sample's first arrows.
    void DrawBaseline(qv::Canvas& canvas, int top);

    QLayout* m_sampleLayouts[2] = {nullptr, nullptr};
    TRVTableItemInfo* m_sampleTable = nullptr;
};
