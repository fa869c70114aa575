// The Properties dialog of the item at the caret: a picture (size, alignment, spacing,
// transparency, alternate text, a new picture), a horizontal line (colour, width) or a table with
// its rows and selected cells. It writes its result into the document through the editor, as one
// undoable step.
#pragma once

#include "platform/Graphics.h"
#include "richtext/layout/RVBack.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/BaseRVFrm.h"

#include <memory>
#include <string>

namespace qv {
class TColorDialog;
}
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QToolButton;
class TCustomZozaRizaEdit;
class TRVColorCombo;
class TRVGraphic;
class TRVImageBox;
class TRVOfficeRadioGroup;
class TRVOwnerDrawComboBox;
class TRVSpinEdit;

class TfrmRVItemProp : public TfrmRVBase {
    Q_OBJECT
public:
    explicit TfrmRVItemProp(QWidget* parent = nullptr);
    ~TfrmRVItemProp() override;

    QTabWidget* pc;
    QWidget* tsImage;
    QWidget* tsImgLayout;
    QWidget* tsBreak;
    QWidget* tsTable;
    QWidget* tsRows;
    QWidget* tsCells;
    QPushButton* btnOk;
    QPushButton* btnCancel;

    // ---- picture
    QLabel* lblPreview;
    QFrame* Panel1;
    TRVImageBox* img;
    QPushButton* btnChangeImage;
    QGroupBox* gbTransp;
    QCheckBox* cbTransp;
    QLabel* lblTrColor;
    // The transparent colour; its automatic colour ("Auto", 393) is the bitmap's own choice.
    TRVColorCombo* cmbColor;
    QGroupBox* gbVAlign;
    QLabel* lblAlignTo;
    // 0 bottom on the base line, 1 middle on the base line.
    QComboBox* cmbAlignTo;
    QLabel* lblVShift;
    TRVSpinEdit* seVShift;
    // 0 percent of the picture's height, 1 pixels; the same for the width and height lists.
    QComboBox* cmbVShiftType;
    QGroupBox* gbSize;
    QLabel* lblWidth;
    TRVSpinEdit* seWidth;
    QComboBox* cmbWType;
    QLabel* lblHeight;
    TRVSpinEdit* seHeight;
    QComboBox* cmbHType;
    QLabel* lblDefSize;
    QGroupBox* gbSpacing;
    QLabel* lblSpacing;
    TRVSpinEdit* seSpacing;
    QGroupBox* gbWeb;
    QLabel* lblAlt;
    QLineEdit* txtAlt;

    // ---- horizontal line
    QGroupBox* gbBreak;
    QLabel* lblBreakColor;
    TRVColorCombo* cmbBreakColor;
    QLabel* lblBreakWidth;
    // Items "1" to "6": line widths 1 to 6.
    TRVOwnerDrawComboBox* cmbWidth;

    // ---- table
    QGroupBox* gbTableSize;
    QLabel* lblTableWidth;
    TRVSpinEdit* seTableWidth;
    // 0 percent, 1 pixels; none selected for an automatic width.
    QComboBox* cmbTWType;
    QLabel* lblTableColor;
    TRVColorCombo* cmbTableColor;
    QLabel* lblCellPadding;
    TRVSpinEdit* seCellPadding;
    QLabel* lblCellSpacing;
    TRVSpinEdit* seCellSpacing;
    QPushButton* btnSpacing;
    QPushButton* btnTableBack;
    QPushButton* btnTableBorder;
    QPushButton* btnCellBorder;
    QGroupBox* gbTablePrint;
    QCheckBox* cbNoSplit;
    QLabel* lblHeadingRows;
    TRVSpinEdit* seHRC;
    QLabel* lblHeadingRowsTip;

    // ---- rows: 0 top, 1 centre, 2 bottom.
    TRVOfficeRadioGroup* rgRowVAlign;

    // ---- cells
    QGroupBox* gbCells;
    QCheckBox* cbCellWidth;
    TRVSpinEdit* seCellBestWidth;
    QComboBox* cmbCellBWType;
    QCheckBox* cbCellHeight;
    TRVSpinEdit* seCellBestHeight;
    QLabel* lblPixels;
    QLabel* lblCellColor;
    TRVColorCombo* cmbCellColor;
    QPushButton* btnCellBack;
    // 0 top, 1 centre, 2 bottom, 3 default.
    TRVOfficeRadioGroup* rgCellVAlign;
    QGroupBox* gbCellBorder;
    QLabel* lblVS;
    // Down: the side is visible. Flat (auto-raised) and up: the cells differ in it.
    QToolButton* btnTop;
    QToolButton* btnBottom;
    QToolButton* btnLeft;
    QToolButton* btnRight;
    QLabel* lblCellBorderColor;
    TRVColorCombo* cmbCellBorderColor;
    QLabel* lblCellBorderLightColor;
    TRVColorCombo* cmbCellBorderLightColor;

    // ---- set by the caller before filling
    // The colour dialog of "More Colors" (not owned); given to the colour combos when shown.
    qv::TColorDialog* ColorDialog = nullptr;
    // The filter of the picture open dialogs; empty: the dialog's own.
    std::string GraphicFilter;
    std::string BackgroundGraphicFilter;
    // A newly chosen picture's file name is stored in the item too.
    bool StoreImageFileName = false;

    // ---- state
    // The file of the picture chosen with btnChangeImage; for a table, its background's file.
    std::string ImageFileName;
    bool ImageChanged = false;
    int CellHSpacing = 0;
    int CellVSpacing = 0;
    int BorderHSpacing = 0;
    int BorderVSpacing = 0;
    TRVTableBorderStyle TableBorderStyle = rvtbRaised;
    qv::TColor TableBorderColor = qv::clWindowText;
    qv::TColor TableBorderLightColor = qv::clBtnHighlight;
    int TableBorderWidth = 0;
    TRVTableBorderStyle CellBorderStyle = rvtbLowered;
    qv::TColor CellBorderColor = qv::clWindowText;
    qv::TColor CellBorderLightColor = qv::clBtnHighlight;
    int CellBorderWidth = 0;
    std::unique_ptr<TRVGraphic> TableBackGraphic;
    TRVItemBackgroundStyle TableBackStyle = rvbsColor;
    bool TableBackChanged = false;
    std::unique_ptr<TRVGraphic> CellBackGraphic;
    TRVItemBackgroundStyle CellBackStyle = rvbsColor;
    bool CellBackChanged = false;
    std::string CellBackFileName;
    // The selected cells' border colour (light colour) is the table's default one.
    bool CellBorderColorAuto = false;
    bool CellBorderLightColorAuto = false;

    // Fills the dialog for the item at the caret of the editor's innermost editor: true for a
    // picture (hyperlink pictures too), a horizontal line or a table; false for any other item
    // (nothing is shown then).
    bool FillFromItem(TCustomZozaRizaEdit& editor);
    // Writes the dialog into the item at the caret of the innermost editor as one undoable step
    // (undo kind 13); nothing when the editor refuses changes, and no step when the item is left
    // as it was.
    void ApplyToItem(TCustomZozaRizaEdit& editor);
    // Fills the table, rows and cells pages; the rows and cells pages only when the table has
    // selected cells or a cell being edited.
    void FillFromTable(TRVTableItemInfo& table);
    // Writes the table pages into a table of the editor's document, undoably. The caller groups
    // the changes (the item properties do it in ApplyToItem) and drops the group when it recorded
    // nothing (a table left as it was); the editor is told of a change only when the table
    // changed, and the result says whether it did. Raises EZozaRizaError when the table is not
    // an item of the editor's document.
    bool ApplyToTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table);
    // Shows the cell border group as the default cell border's width and style ask.
    void UpdateCellBorderControls();

    // Handlers.
    void btnChangeImageClick();
    void cmbColorColorChange();
    void cmbVShiftTypeClick();
    void cmbWTypeClick();
    void cmbHTypeClick();
    void seTableWidthChange();
    void seCellBestWidthChange();
    void seCellSpacingChange();
    void btnSpacingClick();
    void btnTableBorderClick();
    void btnCellBordersClick();
    void btnTableBackClick();
    void btnCellBackClick();
    void cmbCellBorderColorColorChange();
    void cmbCellBorderLightColorColorChange();
    void SideButtonClick(QToolButton* button);

    void Localize() override;

protected:
    void showEvent(QShowEvent* event) override;
    // Ctrl+B, L, R, T toggle the bottom, left, right and top sides while the cells tab is shown.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FillFromPicture(const class TRVGraphicItemInfo& item);
    void ApplyToPicture(TCustomZozaRizaEdit& editor, int itemNo);
    void ApplyToBreak(TCustomZozaRizaEdit& editor, int itemNo);
    void ShowPicture(const TRVGraphic* picture);
    void UpdateDefSize();
    // The picture's width or height for the unit switches; 0 without a picture.
    int PictureWidth() const;
    int PictureHeight() const;
    void SwitchUnit(TRVSpinEdit& edit, int toUnit, int dimension);
    void ShowCommonSpacing();

    // The units shown before the last switch of each list.
    int m_vShiftUnit = -1;
    int m_widthUnit = -1;
    int m_heightUnit = -1;
    bool m_filling = false;
    // The code page of the document's 8-bit texts (the picture's alternate text).
    unsigned m_textCodePage = 0;
};
