// The Properties dialog: the form, the picture and line pages, and the table, rows and cells
// pages with their undoable writing.
#include "richtext/ui/ItemPropRVFrm.h"

#include "platform/Bitmap.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/QtConvert.h"
#include "platform/Reflection.h"
#include "platform/Rtl.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVItem.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVEditScopes.h"
#include "richtext/edit/RVUndo.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVColorCombo.h"
#include "richtext/ui/RVDialogPictures.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVOwnerDraw.h"
#include "richtext/ui/RVSpinEdit.h"
#include "richtext/ui/SpacingRVFrm.h"
#include "richtext/ui/TableBackRVFrm.h"
#include "richtext/ui/TableBrdrRVFrm.h"
// The line samples of the width list (their home once the action framework lands).
#include "richtext/ui/ZozaRizaActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QPixmap>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// The values are the item positions in the unit lists, so the order in which Localize writes the
// captions has to match them. A list without a choice has index -1, which equals neither.
enum Unit { uPercent = 0, uPixels = 1 };

// Makes a whole-number field with its limits. Callers that want it to start blank set it
// indeterminate afterwards, as blank and zero mean different things on several pages.
TRVSpinEdit* Spin(QWidget* parent, const char* name, double minValue, double maxValue)
{
    auto* edit = new TRVSpinEdit(parent);
    edit->setObjectName(name);
    edit->SetMinValue(minValue);
    edit->SetMaxValue(maxValue);
    edit->SetIncrement(1);
    edit->SetIntegerValue(true);
    return edit;
}

QComboBox* UnitList(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    // Two items without text fix the positions 0 and 1 at once; Localize fills in the captions
    // later with setItemText, which needs the items to exist.
    combo->addItem(QString());
    combo->addItem(QString());
    // No unit is chosen at first, so the table and cell pages can tell a width whose unit was
    // never set from one in percent.
    combo->setCurrentIndex(-1);
    return combo;
}

// The item's record as a document file holds it, at its place in the document: an item whose
// record stays the same shows and saves the same.
std::string ItemRecord(TCustomRVData& data, const TCustomRVItemInfo& item, int itemNo)
{
    TRVMemoryStream stream;
    // The item may be a new one that is not in the document yet; itemNo then names the place it is
    // to take, so the old and the new item are written under the same conditions and can be
    // compared. The cast is needed because SaveRVF is not a const method.
    const_cast<TCustomRVItemInfo&>(item).SaveRVF(stream, data, itemNo, item.ParaNo, data.GetItemTextRaw(itemNo), false);
    return std::string(stream.Bytes());
}

TRVColorCombo* ColorCombo(QWidget* parent, const char* name, qv::TColor autoColor)
{
    auto* combo = new TRVColorCombo(parent);
    combo->setObjectName(name);
    // The automatic colour is more than a default: the writing code compares the chosen colour
    // with it to find out whether the user wants the automatic one.
    combo->SetAutoColor(autoColor);
    return combo;
}

QToolButton* SideButton(QWidget* parent, const char* name, int image)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setCheckable(true);
    button->setChecked(false);
    // A raised button states a definite side, shown or not. A flat one, set by FillFromTable,
    // means that the selected cells differ, and ApplyToTable then leaves each cell's side as it
    // is.
    button->setAutoRaise(false);
    // The image is a position in the shared list of border pictures; at() throws when the list has
    // no such entry.
    const qv::Bitmap& picture = BorderSideImages().Images.at(std::size_t(image));
    button->setIcon(QIcon(QPixmap::fromImage(picture.Image())));
    return button;
}

TRVOfficeRadioGroup* AlignGroup(QWidget* parent, const char* name, int count)
{
    auto* group = new TRVOfficeRadioGroup(parent);
    group->setObjectName(name);
    group->SetColumns(count);
    // The items are made without captions, which Localize adds. Their positions carry the meaning:
    // FillFromTable and ApplyToTable exchange them with the alignment values.
    for (int i = 0; i < count; ++i)
        group->Items().Add();
    group->setMinimumSize(80 * count, 70);
    return group;
}

// A message with "%d" filled in by the numbers in turn; the rest is kept as it stands.
QString FormatNumbers(const QString& text, std::initializer_list<int> numbers)
{
    QString result = text;
    for (int n : numbers) {
        // The search starts from the beginning each time. The digits put in contain no "%d", so
        // the next hit is the next open place: "%d x %d" with 640 and 480 becomes "640 x 480".
        // Numbers without a place left are dropped.
        const qsizetype at = result.indexOf(QLatin1String("%d"));
        if (at < 0)
            break;
        result.replace(at, 2, QString::number(n));
    }
    return result;
}


// In the item a size of 0 means the picture's own size, and the dialog shows that as a blank
// field. ApplyToPicture turns a blank field back into 0.
void SetBlankOr(TRVSpinEdit& edit, int value)
{
    if (value == 0)
        edit.SetIndeterminate(true);
    else
        edit.SetValue(value);
}

// ---- an undoable change of a table that its properties cannot express

// A change of a row's vertical alignment; undoing it restores the old one and records the
// reverse change. The row is found by its index, as the cell changes find their cells.
class TRVUndoRowVAlign : public TRVUndoModifyItemProps {
public:
    TRVUndoRowVAlign(int itemNo, qv::ObjectRef subObject)
        : TRVUndoModifyItemProps(itemNo, subObject)
    {
    }
    // The row has to be filled in before the record is used: SetRowVAlignUndoable rejects the
    // starting value -1 with an exception.
    int Row = -1;
    TRVCellVAlign VAlign = rvcTop;

    std::unique_ptr<TRVUndoModifyItemProps> NewReverseRecord(int itemNo, qv::ObjectRef subObject) const override
    {
        return std::make_unique<TRVUndoRowVAlign>(itemNo, subObject);
    }
    void Undo(TRVEditRVData& rvData) override;
};

TRVTableItemInfo& TableAt(TRVEditRVData& data, int itemNo)
{
    // The number must be a valid item position. An item of another kind makes the cast yield null
    // and ends in the exception, so callers always get a table.
    auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(itemNo));
    if (!table)
        throw EZozaRizaError("Can't get or set this kind of information for this item");
    return *table;
}

void SetRowVAlignUndoable(TRVEditRVData& data, int itemNo, int row, TRVCellVAlign value)
{
    TRVTableItemInfo& table = TableAt(data, itemNo);
    // The row is checked here because an undo record brings back only a number, and that number
    // must still fit the table as it is then.
    if (row < 0 || row >= table.RowCount())
        throw EZozaRizaError("Invalid row or column index");
    TRVTableRow& tableRow = *table.CellGrid->GetRow(row);
    // An unchanged alignment leaves no undo record. ApplyToTable depends on this, since it calls
    // here once per selected cell and so several times for one row.
    if (tableRow.VAlign == value)
        return;
    auto record = std::make_unique<TRVUndoRowVAlign>(itemNo, qv::ObjectRef{});
    record->Row = row;
    // The record takes the old alignment, so it must be filled before the row is changed below.
    record->VAlign = tableRow.VAlign;
    // Without an undo list the change is still made, just not recorded.
    if (TRVUndoList* list = data.GetUndoList())
        list->AddInfo(std::move(record));
    tableRow.VAlign = value;
    table.Changed();
    data.ItemsChanged();
}

// Undoing goes through the same setter, which stores the alignment it replaces; that new record is
// what allows the step to be reversed again.
void TRVUndoRowVAlign::Undo(TRVEditRVData& rvData) { SetRowVAlignUndoable(rvData, ItemNo, Row, VAlign); }

// The cells the dialog works on: those of the selected rectangle (the edited cell when none is
// selected), row by row, skipping positions covered by merged cells; with each cell its place.
struct SelectedCell {
    // The table owns the cell. The pointer serves for reading while the list is in use, and
    // changes are made by row and column.
    TRVTableCellData* Cell;
    int Row;
    int Col;
};

std::vector<SelectedCell> SelectedCells(TRVTableItemInfo& table)
{
    std::vector<SelectedCell> cells;
    int top = 0, left = 0, colCount = 0, rowCount = 0;
    // Without bounds the list stays empty, and FillFromTable then hides the cells and rows pages.
    // The call returns the column count before the row count; both are plain integers, so a swap
    // would go unnoticed by the compiler.
    if (!table.GetNormalizedSelectionBounds(true, top, left, colCount, rowCount))
        return cells;
    // The rectangle is also held against the table's own size, so no position outside the table is
    // asked for.
    for (int r = top; r < top + rowCount && r < table.RowCount(); ++r)
        for (int c = left; c < left + colCount && c < table.ColCount(); ++c)
            if (TRVTableCellData* cell = table.GetCell(r, c))
                cells.push_back({cell, r, c});
    return cells;
}

int RowAlignIndex(TRVCellVAlign align)
{
    switch (align) {
    case rvcMiddle: return 1;
    case rvcBottom: return 2;
    // Any other alignment is shown as the first entry, since the group for rows has just three.
    default: return 0;
    }
}

bool RowMatches(int index, TRVCellVAlign align)
{
    // Index -1 matches no alignment, so once two rows have differed the group stays without a
    // choice through the rest of the loop.
    return RowAlignIndex(align) == index;
}

}

TfrmRVItemProp::TfrmRVItemProp(QWidget* parent)
    : TfrmRVBase(parent)
{
    setObjectName("frmRVItemProp");
    pc = Named(new QTabWidget(this), "pc");
    tsImage = Named(new QWidget(pc), "tsImage");
    tsImgLayout = Named(new QWidget(pc), "tsImgLayout");
    tsBreak = Named(new QWidget(pc), "tsBreak");
    tsTable = Named(new QWidget(pc), "tsTable");
    tsRows = Named(new QWidget(pc), "tsRows");
    tsCells = Named(new QWidget(pc), "tsCells");
    for (QWidget* page : {tsImage, tsImgLayout, tsBreak, tsTable, tsRows, tsCells})
        pc->addTab(page, QString());

    // ---- picture
    lblPreview = Named(new QLabel(tsImage), "lblPreview");
    Panel1 = Named(new QFrame(tsImage), "Panel1");
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    img = Named(new TRVImageBox(Panel1), "img");
    img->Proportional = true;
    img->Color = qv::clBtnShadow;
    // A double click on the preview does the same as the button for changing the picture.
    img->OnDblClick = [this] { RunGuarded([this] { btnChangeImageClick(); }); };
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(1, 1, 1, 1);
    panelLayout->addWidget(img);
    Panel1->setMinimumSize(200, 160);
    btnChangeImage = Named(new QPushButton(tsImage), "btnChangeImage");
    gbTransp = Named(new QGroupBox(tsImage), "gbTransp");
    cbTransp = Named(new QCheckBox(gbTransp), "cbTransp");
    lblTrColor = Named(new QLabel(gbTransp), "lblTrColor");
    // The automatic colour stands for "no colour given" in the bitmap; both directions of that
    // translation are in FillFromPicture and ApplyToPicture.
    cmbColor = ColorCombo(gbTransp, "cmbColor", qv::clDefault);
    lblTrColor->setBuddy(cmbColor);
    auto* transp = new QGridLayout(gbTransp);
    transp->addWidget(cbTransp, 0, 0, 1, 2);
    transp->addWidget(lblTrColor, 1, 0);
    transp->addWidget(cmbColor, 1, 1);
    auto* imageLayout = new QGridLayout(tsImage);
    imageLayout->addWidget(lblPreview, 0, 0);
    imageLayout->addWidget(Panel1, 1, 0, 2, 1);
    imageLayout->addWidget(btnChangeImage, 1, 1, Qt::AlignTop);
    imageLayout->addWidget(gbTransp, 3, 0, 1, 2);
    imageLayout->setRowStretch(2, 1);

    gbVAlign = Named(new QGroupBox(tsImgLayout), "gbVAlign");
    lblAlignTo = Named(new QLabel(gbVAlign), "lblAlignTo");
    cmbAlignTo = Named(new QComboBox(gbVAlign), "cmbAlignTo");
    // The first entry is the baseline and the second the middle. Other alignments have no entry
    // and leave the box without a choice.
    cmbAlignTo->addItem(QString());
    cmbAlignTo->addItem(QString());
    lblVShift = Named(new QLabel(gbVAlign), "lblVShift");
    // The shift can go either way, so unlike the sizes below this field accepts negative numbers.
    seVShift = Spin(gbVAlign, "seVShift", -500, 500);
    cmbVShiftType = UnitList(gbVAlign, "cmbVShiftType");
    lblAlignTo->setBuddy(cmbAlignTo);
    lblVShift->setBuddy(seVShift);
    auto* valign = new QGridLayout(gbVAlign);
    valign->addWidget(lblAlignTo, 0, 0);
    valign->addWidget(cmbAlignTo, 0, 1, 1, 2);
    valign->addWidget(lblVShift, 1, 0);
    valign->addWidget(seVShift, 1, 1);
    valign->addWidget(cmbVShiftType, 1, 2);
    gbSize = Named(new QGroupBox(tsImgLayout), "gbSize");
    lblWidth = Named(new QLabel(gbSize), "lblWidth");
    seWidth = Spin(gbSize, "seWidth", 1, 500);
    seWidth->SetIndeterminate(true);
    cmbWType = UnitList(gbSize, "cmbWType");
    lblHeight = Named(new QLabel(gbSize), "lblHeight");
    seHeight = Spin(gbSize, "seHeight", 1, 500);
    seHeight->SetIndeterminate(true);
    cmbHType = UnitList(gbSize, "cmbHType");
    lblDefSize = Named(new QLabel(gbSize), "lblDefSize");
    lblWidth->setBuddy(seWidth);
    lblHeight->setBuddy(seHeight);
    auto* size = new QGridLayout(gbSize);
    size->addWidget(lblWidth, 0, 0);
    size->addWidget(seWidth, 0, 1);
    size->addWidget(cmbWType, 0, 2);
    size->addWidget(lblHeight, 1, 0);
    size->addWidget(seHeight, 1, 1);
    size->addWidget(cmbHType, 1, 2);
    size->addWidget(lblDefSize, 2, 0, 1, 3);
    gbSpacing = Named(new QGroupBox(tsImgLayout), "gbSpacing");
    lblSpacing = Named(new QLabel(gbSpacing), "lblSpacing");
    seSpacing = Spin(gbSpacing, "seSpacing", 0, 500);
    seSpacing->SetIndeterminate(true);
    lblSpacing->setBuddy(seSpacing);
    auto* spacing = new QHBoxLayout(gbSpacing);
    spacing->addWidget(lblSpacing);
    spacing->addWidget(seSpacing);
    spacing->addStretch(1);
    gbWeb = Named(new QGroupBox(tsImgLayout), "gbWeb");
    lblAlt = Named(new QLabel(gbWeb), "lblAlt");
    txtAlt = Named(new QLineEdit(gbWeb), "txtAlt");
    lblAlt->setBuddy(txtAlt);
    auto* web = new QHBoxLayout(gbWeb);
    web->addWidget(lblAlt);
    web->addWidget(txtAlt, 1);
    auto* layoutPage = new QVBoxLayout(tsImgLayout);
    layoutPage->addWidget(gbVAlign);
    layoutPage->addWidget(gbSize);
    layoutPage->addWidget(gbSpacing);
    layoutPage->addWidget(gbWeb);
    layoutPage->addStretch(1);

    // ---- horizontal line
    gbBreak = Named(new QGroupBox(tsBreak), "gbBreak");
    lblBreakColor = Named(new QLabel(gbBreak), "lblBreakColor");
    cmbBreakColor = ColorCombo(gbBreak, "cmbBreakColor", qv::clWindowText);
    lblBreakWidth = Named(new QLabel(gbBreak), "lblBreakWidth");
    cmbWidth = Named(new TRVOwnerDrawComboBox(gbBreak), "cmbWidth");
    // The entries are the widths 1 to 6, so the width is the entry's index plus one; filling and
    // writing both use that step.
    for (int i = 1; i <= 6; ++i)
        cmbWidth->addItem(QString::number(i));
    cmbWidth->setCurrentIndex(-1);
    // The samples are drawn in the colour chosen beside them. When that box is blank there is no
    // chosen colour, and the automatic one stands in.
    cmbWidth->OnDrawItem = [this](qv::Canvas& canvas, int index, const qv::TRect& rect, bool selected) {
        const qv::TColor color
            = cmbBreakColor->Indeterminate() ? cmbBreakColor->AutoColor() : cmbBreakColor->ChosenColor();
        DrawLineSample(canvas, rect, index, color, selected);
    };
    lblBreakColor->setBuddy(cmbBreakColor);
    lblBreakWidth->setBuddy(cmbWidth);
    auto* breakGrid = new QGridLayout(gbBreak);
    breakGrid->addWidget(lblBreakColor, 0, 0);
    breakGrid->addWidget(cmbBreakColor, 0, 1);
    breakGrid->addWidget(lblBreakWidth, 1, 0);
    breakGrid->addWidget(cmbWidth, 1, 1);
    auto* breakPage = new QVBoxLayout(tsBreak);
    breakPage->addWidget(gbBreak);
    breakPage->addStretch(1);

    // ---- table
    gbTableSize = Named(new QGroupBox(tsTable), "gbTableSize");
    lblTableWidth = Named(new QLabel(gbTableSize), "lblTableWidth");
    seTableWidth = Spin(gbTableSize, "seTableWidth", 1, 1000);
    seTableWidth->SetIndeterminate(true);
    cmbTWType = UnitList(gbTableSize, "cmbTWType");
    lblTableColor = Named(new QLabel(gbTableSize), "lblTableColor");
    cmbTableColor = ColorCombo(gbTableSize, "cmbTableColor", qv::clWindow);
    lblCellPadding = Named(new QLabel(gbTableSize), "lblCellPadding");
    seCellPadding = Spin(gbTableSize, "seCellPadding", 0, 30);
    lblCellSpacing = Named(new QLabel(gbTableSize), "lblCellSpacing");
    // The lower limit is -1 here, while the padding above starts at 0.
    seCellSpacing = Spin(gbTableSize, "seCellSpacing", -1, 30);
    btnSpacing = Named(new QPushButton(gbTableSize), "btnSpacing");
    btnTableBack = Named(new QPushButton(gbTableSize), "btnTableBack");
    btnTableBorder = Named(new QPushButton(gbTableSize), "btnTableBorder");
    btnCellBorder = Named(new QPushButton(gbTableSize), "btnCellBorder");
    lblTableWidth->setBuddy(seTableWidth);
    lblTableColor->setBuddy(cmbTableColor);
    lblCellPadding->setBuddy(seCellPadding);
    lblCellSpacing->setBuddy(seCellSpacing);
    auto* tableGrid = new QGridLayout(gbTableSize);
    tableGrid->addWidget(lblTableWidth, 0, 0);
    tableGrid->addWidget(seTableWidth, 0, 1);
    tableGrid->addWidget(cmbTWType, 0, 2);
    tableGrid->addWidget(lblTableColor, 1, 0);
    tableGrid->addWidget(cmbTableColor, 1, 1, 1, 2);
    tableGrid->addWidget(lblCellPadding, 2, 0);
    tableGrid->addWidget(seCellPadding, 2, 1);
    tableGrid->addWidget(lblCellSpacing, 3, 0);
    tableGrid->addWidget(seCellSpacing, 3, 1);
    tableGrid->addWidget(btnSpacing, 3, 2);
    auto* tableButtons = new QHBoxLayout;
    tableButtons->addWidget(btnTableBack);
    tableButtons->addWidget(btnTableBorder);
    tableButtons->addWidget(btnCellBorder);
    tableGrid->addLayout(tableButtons, 4, 0, 1, 3);
    gbTablePrint = Named(new QGroupBox(tsTable), "gbTablePrint");
    cbNoSplit = Named(new QCheckBox(gbTablePrint), "cbNoSplit");
    lblHeadingRows = Named(new QLabel(gbTablePrint), "lblHeadingRows");
    seHRC = Spin(gbTablePrint, "seHRC", 0, 1000);
    lblHeadingRowsTip = Named(new QLabel(gbTablePrint), "lblHeadingRowsTip");
    lblHeadingRowsTip->setWordWrap(true);
    lblHeadingRows->setBuddy(seHRC);
    auto* printGrid = new QGridLayout(gbTablePrint);
    printGrid->addWidget(cbNoSplit, 0, 0, 1, 2);
    printGrid->addWidget(lblHeadingRows, 1, 0);
    printGrid->addWidget(seHRC, 1, 1);
    printGrid->addWidget(lblHeadingRowsTip, 2, 0, 1, 2);
    auto* tablePage = new QVBoxLayout(tsTable);
    tablePage->addWidget(gbTableSize);
    tablePage->addWidget(gbTablePrint);
    tablePage->addStretch(1);

    // Rows have three alignments, while the cells' group further down has a fourth entry.
    rgRowVAlign = AlignGroup(tsRows, "rgRowVAlign", 3);
    auto* rowsPage = new QVBoxLayout(tsRows);
    rowsPage->addWidget(rgRowVAlign);
    rowsPage->addStretch(1);

    // ---- cells
    gbCells = Named(new QGroupBox(tsCells), "gbCells");
    cbCellWidth = Named(new QCheckBox(gbCells), "cbCellWidth");
    // The tick decides whether the width is written at all: ticked, every selected cell gets the
    // field's value, a blank field included; half ticked or not ticked, the cells keep their own.
    // The height's box works in the same way.
    cbCellWidth->setChecked(true);
    seCellBestWidth = Spin(gbCells, "seCellBestWidth", 1, 2000);
    seCellBestWidth->SetIndeterminate(true);
    cmbCellBWType = UnitList(gbCells, "cmbCellBWType");
    cbCellHeight = Named(new QCheckBox(gbCells), "cbCellHeight");
    cbCellHeight->setChecked(true);
    seCellBestHeight = Spin(gbCells, "seCellBestHeight", 1, 2000);
    seCellBestHeight->SetIndeterminate(true);
    lblPixels = Named(new QLabel(gbCells), "lblPixels");
    lblCellColor = Named(new QLabel(gbCells), "lblCellColor");
    cmbCellColor = ColorCombo(gbCells, "cmbCellColor", qv::clNone);
    btnCellBack = Named(new QPushButton(gbCells), "btnCellBack");
    lblCellColor->setBuddy(cmbCellColor);
    auto* cellsGrid = new QGridLayout(gbCells);
    cellsGrid->addWidget(cbCellWidth, 0, 0);
    cellsGrid->addWidget(seCellBestWidth, 0, 1);
    cellsGrid->addWidget(cmbCellBWType, 0, 2);
    cellsGrid->addWidget(cbCellHeight, 1, 0);
    cellsGrid->addWidget(seCellBestHeight, 1, 1);
    cellsGrid->addWidget(lblPixels, 1, 2);
    cellsGrid->addWidget(lblCellColor, 2, 0);
    cellsGrid->addWidget(cmbCellColor, 2, 1);
    cellsGrid->addWidget(btnCellBack, 2, 2);
    // The entry's index is the numeric value of the cell's alignment, so the four captions have to
    // keep the order of that enumeration.
    rgCellVAlign = AlignGroup(tsCells, "rgCellVAlign", 4);
    gbCellBorder = Named(new QGroupBox(tsCells), "gbCellBorder");
    lblVS = Named(new QLabel(gbCellBorder), "lblVS");
    btnTop = SideButton(gbCellBorder, "btnTop", rvbsiTop);
    btnBottom = SideButton(gbCellBorder, "btnBottom", rvbsiBottom);
    btnLeft = SideButton(gbCellBorder, "btnLeft", rvbsiLeft);
    btnRight = SideButton(gbCellBorder, "btnRight", rvbsiRight);
    lblCellBorderColor = Named(new QLabel(gbCellBorder), "lblCellBorderColor");
    cmbCellBorderColor = ColorCombo(gbCellBorder, "cmbCellBorderColor", qv::clWindowText);
    lblCellBorderLightColor = Named(new QLabel(gbCellBorder), "lblCellBorderLightColor");
    cmbCellBorderLightColor = ColorCombo(gbCellBorder, "cmbCellBorderLightColor", qv::clBtnFace);
    lblCellBorderColor->setBuddy(cmbCellBorderColor);
    lblCellBorderLightColor->setBuddy(cmbCellBorderLightColor);
    auto* borderGrid = new QGridLayout(gbCellBorder);
    auto* sides = new QHBoxLayout;
    sides->addWidget(lblVS);
    for (QToolButton* button : {btnTop, btnBottom, btnLeft, btnRight})
        sides->addWidget(button);
    sides->addStretch(1);
    borderGrid->addLayout(sides, 0, 0, 1, 2);
    borderGrid->addWidget(lblCellBorderColor, 1, 0);
    borderGrid->addWidget(cmbCellBorderColor, 1, 1);
    borderGrid->addWidget(lblCellBorderLightColor, 2, 0);
    borderGrid->addWidget(cmbCellBorderLightColor, 2, 1);
    auto* cellsPage = new QVBoxLayout(tsCells);
    cellsPage->addWidget(gbCells);
    cellsPage->addWidget(rgCellVAlign);
    cellsPage->addWidget(gbCellBorder);
    cellsPage->addStretch(1);

    QHBoxLayout* buttons = MakeOkCancelRow(btnOk, btnCancel);
    auto* main = new QVBoxLayout(this);
    main->addWidget(pc, 1);
    main->addLayout(buttons);
    resize(420, 440);

    // ---- handlers
    connect(btnChangeImage, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnChangeImageClick(); }); });
    cmbColor->OnColorChange = [this](TRVColorCombo&) { RunGuarded([this] { cmbColorColorChange(); }); };
    // The width list draws its samples in this colour and has to be repainted when it changes.
    cmbBreakColor->OnColorChange = [this](TRVColorCombo&) { cmbWidth->update(); };
    // This signal also comes when the program sets the index. The unit handlers therefore test
    // m_filling and the dialog's visibility before they convert a value.
    connect(cmbVShiftType, &QComboBox::currentIndexChanged, this,
        [this] { RunGuarded([this] { cmbVShiftTypeClick(); }); });
    connect(cmbWType, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { cmbWTypeClick(); }); });
    connect(cmbHType, &QComboBox::currentIndexChanged, this, [this] { RunGuarded([this] { cmbHTypeClick(); }); });
    // The textEdited signal comes from typing alone, so filling the field does not reach the
    // handler.
    connect(seTableWidth, &QLineEdit::textEdited, this, [this] { RunGuarded([this] { seTableWidthChange(); }); });
    connect(seCellBestWidth, &QLineEdit::textEdited, this,
        [this] { RunGuarded([this] { seCellBestWidthChange(); }); });
    // Here every change of the text counts, whether typed or set by the program, which is why
    // ShowCommonSpacing raises m_filling around its own change.
    connect(seCellSpacing, &QLineEdit::textChanged, this, [this] { RunGuarded([this] { seCellSpacingChange(); }); });
    connect(btnSpacing, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnSpacingClick(); }); });
    connect(btnTableBorder, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnTableBorderClick(); }); });
    connect(btnCellBorder, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnCellBordersClick(); }); });
    connect(btnTableBack, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnTableBackClick(); }); });
    connect(btnCellBack, &QPushButton::clicked, this, [this] { RunGuarded([this] { btnCellBackClick(); }); });
    cmbCellBorderColor->OnColorChange
        = [this](TRVColorCombo&) { RunGuarded([this] { cmbCellBorderColorColorChange(); }); };
    cmbCellBorderLightColor->OnColorChange
        = [this](TRVColorCombo&) { RunGuarded([this] { cmbCellBorderLightColorColorChange(); }); };
    // One handler serves the four buttons, and the button clicked is captured to tell it which one
    // to treat.
    for (QToolButton* button : {btnTop, btnBottom, btnLeft, btnRight})
        connect(button, &QToolButton::clicked, this, [this, button] { SideButtonClick(button); });

    FormCreate();
}

TfrmRVItemProp::~TfrmRVItemProp() = default;

void TfrmRVItemProp::Localize()
{
    TfrmRVBase::Localize();
    btnOk->setText(RVText(208));
    btnCancel->setText(RVText(209));
    setWindowTitle(RVText(381));
    // The pages are listed in the order of their captions' numbers, 382 to 387, so a page moved in
    // this array would get another page's caption.
    QWidget* pages[] = {tsImage, tsImgLayout, tsBreak, tsTable, tsRows, tsCells};
    for (int i = 0; i < 6; ++i)
        pc->setTabText(pc->indexOf(pages[i]), RVTextPadded(std::uint16_t(382 + i)));
    lblPreview->setText(RVText(388));
    gbTransp->setTitle(RVTextPadded(389));
    cbTransp->setText(RVText(390));
    lblTrColor->setText(RVText(391));
    btnChangeImage->setText(RVText(392));
    cmbColor->SetDefaultCaption(RVText(393));
    gbVAlign->setTitle(RVTextPadded(394));
    lblAlignTo->setText(RVText(395));
    cmbAlignTo->setItemText(0, RVText(396));
    cmbAlignTo->setItemText(1, RVText(397));
    lblVShift->setText(RVText(398));
    gbSize->setTitle(RVTextPadded(399));
    lblWidth->setText(RVText(400));
    lblHeight->setText(RVText(401));
    // The unit lists share their two captions, and the text is set on the existing items, so the
    // chosen unit survives a change of language.
    for (QComboBox* units : {cmbVShiftType, cmbWType, cmbHType, cmbTWType, cmbCellBWType}) {
        units->setItemText(uPercent, RVText(216));
        units->setItemText(uPixels, RVText(217));
    }
    lblPixels->setText(RVText(217));
    gbSpacing->setTitle(RVTextPadded(403));
    lblSpacing->setText(RVText(404));
    gbWeb->setTitle(RVTextPadded(405));
    lblAlt->setText(RVText(406));
    gbBreak->setTitle(RVTextPadded(407));
    lblBreakColor->setText(RVText(408));
    lblBreakWidth->setText(RVText(409));

    gbTableSize->setTitle(RVTextPadded(410));
    lblTableWidth->setText(RVText(411));
    lblTableColor->setText(RVText(412));
    lblCellPadding->setText(RVText(413));
    lblCellSpacing->setText(RVText(414));
    btnSpacing->setText(RVText(415));
    btnTableBorder->setText(RVText(416));
    btnCellBorder->setText(RVText(417));
    gbTablePrint->setTitle(RVTextPadded(420));
    cbNoSplit->setText(RVText(421));
    lblHeadingRows->setText(RVText(422));
    lblHeadingRowsTip->setText(RVText(423));
    rgRowVAlign->setTitle(RVTextPadded(394));
    rgCellVAlign->setTitle(RVTextPadded(394));
    // Both alignment groups take their captions from the same run of messages starting at 424; the
    // rows use the first three and the cells all four.
    for (int i = 0; i < 3; ++i)
        rgRowVAlign->Items().GetItem(i).SetCaption(MessageTextToUnicode(MessageText(TRVAMessageID(424 + i))));
    for (int i = 0; i < 4; ++i)
        rgCellVAlign->Items().GetItem(i).SetCaption(MessageTextToUnicode(MessageText(TRVAMessageID(424 + i))));
    gbCells->setTitle(RVTextPadded(428));
    cbCellWidth->setText(RVText(429));
    cbCellHeight->setText(RVText(430));
    lblCellColor->setText(RVText(431));
    gbCellBorder->setTitle(RVTextPadded(432));
    lblVS->setText(RVText(433));
    lblCellBorderColor->setText(RVText(434));
    lblCellBorderLightColor->setText(RVText(435));
    const std::pair<QToolButton*, std::pair<int, const char*>> hints[] = {{btnTop, {219, " (Ctrl+T)"}},
        {btnLeft, {218, " (Ctrl+L)"}}, {btnBottom, {221, " (Ctrl+B)"}}, {btnRight, {220, " (Ctrl+R)"}}};
    // The message may hold a short and a long text divided by a bar. The part before the bar is
    // kept and the shortcut added, so "Top|Long text" becomes "Top (Ctrl+T)". The letters must
    // agree with those in keyPressEvent.
    for (const auto& [button, hint] : hints)
        button->setToolTip(RVText(std::uint16_t(hint.first)).section(QLatin1Char('|'), 0, 0) + QLatin1String(hint.second));
    btnTableBack->setText(RVText(437));
    btnCellBack->setText(RVText(437));
}

void TfrmRVItemProp::showEvent(QShowEvent* event)
{
    TfrmRVBase::showEvent(event);
    // The colour dialog is handed on at showing time and not in the constructor, so one assigned
    // after the form was built still reaches these boxes.
    for (TRVColorCombo* combo : {cmbColor, cmbBreakColor, cmbTableColor, cmbCellColor})
        combo->ColorDialog = ColorDialog;
}

// ---- filling -------------------------------------------------------------------------------------------

bool TfrmRVItemProp::FillFromItem(TCustomZozaRizaEdit& editor)
{
    // The item is looked up in the innermost editor, and ApplyToItem does the same. Both have to
    // agree, or the values of one item would be written to another.
    TCustomZozaRizaEdit& inner = *editor.GetInnermostEditor();
    const int itemNo = inner.GetCurItemNo();
    // With no current item there is nothing to fill in, and the result false tells the caller so;
    // the same answer comes at the end for an item of a kind the dialog has no page for.
    if (itemNo < 0 || itemNo >= inner.EditData().GetItemCount())
        return false;
    TCustomRVItemInfo* item = inner.EditData().GetItem(itemNo);
    // Kept for the text conversion in FillFromPicture, so it has to be set before that call.
    m_textCodePage = inner.EditData().GetDefaultCodePage();
    if (auto* picture = dynamic_cast<TRVGraphicItemInfo*>(item)) {
        FillFromPicture(*picture);
        return true;
    }
    if (auto* line = dynamic_cast<TRVBreakItemInfo*>(item)) {
        HelpContext = 90900;
        for (QWidget* page : {tsImage, tsImgLayout, tsTable, tsCells, tsRows})
            HideTabSheet(page);
        SetActivePage(pc, tsBreak);
        cmbBreakColor->SetChosenColor(line->Color);
        // A width of 3 selects index 2. Widths outside the list are shown as its nearest end, so 9
        // appears as 6 and 0 as 1.
        cmbWidth->setCurrentIndex(std::clamp(int(line->LineWidth) - 1, 0, cmbWidth->count() - 1));
        return true;
    }
    if (auto* table = dynamic_cast<TRVTableItemInfo*>(item)) {
        FillFromTable(*table);
        return true;
    }
    return false;
}

void TfrmRVItemProp::FillFromPicture(const TRVGraphicItemInfo& item)
{
    // While this flag is up the unit handlers note the new unit but do not convert, so a stored
    // value is not scaled when its unit is selected.
    m_filling = true;
    HelpContext = 90800;
    for (QWidget* page : {tsBreak, tsTable, tsCells, tsRows})
        HideTabSheet(page);
    SetActivePage(pc, tsImage);
    ShowPicture(item.Image.get());
    // Transparency belongs to bitmaps; for any other picture, or none, the whole group is hidden.
    if (auto* bitmap = dynamic_cast<const TRVBitmapGraphic*>(item.Image.get())) {
        cbTransp->setChecked(bitmap->Picture.Transparent);
        // The bitmap's "default" colour is shown as the box's automatic one, and ApplyToPicture
        // translates it back.
        cmbColor->SetChosenColor(
            bitmap->Picture.TransparentColor == qv::clDefault ? cmbColor->AutoColor() : bitmap->Picture.TransparentColor);
    } else {
        gbTransp->hide();
    }
    // An alignment that is neither of the two leaves the box without a choice, and ApplyToPicture
    // then does not touch it.
    if (item.VAlign == rvvaBaseline)
        cmbAlignTo->setCurrentIndex(0);
    else if (item.VAlign == rvvaMiddle)
        cmbAlignTo->setCurrentIndex(1);
    else
        cmbAlignTo->setCurrentIndex(-1);
    // The value goes in before its unit; with m_filling up, choosing the unit leaves the number as
    // stored.
    seVShift->SetValue(item.VShift);
    cmbVShiftType->setCurrentIndex(item.VShiftAbs ? uPixels : uPercent);
    // The item stores its size in pixels, so both units start there. Percent exists in the dialog
    // alone and is turned into pixels when written.
    cmbWType->setCurrentIndex(uPixels);
    cmbHType->setCurrentIndex(uPixels);
    SetBlankOr(*seWidth, item.ImageWidth);
    SetBlankOr(*seHeight, item.ImageHeight);
    // The size group is not offered for icons.
    if (item.Image && item.Image->IsIcon())
        gbSize->hide();
    seSpacing->SetValue(item.Spacing);
    txtAlt->setText(qv::AnsiToQString(item.Alt, m_textCodePage));
    // The units now shown are remembered, so the first switch by the user is recognised as a
    // change and converted from the right unit. This covers a box whose index did not move above
    // and so sent no signal.
    m_vShiftUnit = cmbVShiftType->currentIndex();
    m_widthUnit = cmbWType->currentIndex();
    m_heightUnit = cmbHType->currentIndex();
    m_filling = false;
}

void TfrmRVItemProp::ShowPicture(const TRVGraphic* picture)
{
    // The box shrinks a picture larger than itself into it, keeping its proportions.
    img->SetPicture(picture);
    img->update();
    // The label with the picture's own size reads its numbers from the preview box, so it is
    // updated after the picture is set.
    UpdateDefSize();
}

void TfrmRVItemProp::UpdateDefSize()
{
    SetEditText(lblDefSize, FormatNumbers(RVText(402), {PictureWidth(), PictureHeight()}));
}

// Without a picture the width is 0, as is the height below. SwitchUnit takes 0 as "cannot convert"
// and so does not divide by it.
int TfrmRVItemProp::PictureWidth() const { return img->Picture() ? img->Picture()->Width() : 0; }

int TfrmRVItemProp::PictureHeight() const { return img->Picture() ? img->Picture()->Height() : 0; }

void TfrmRVItemProp::FillFromTable(TRVTableItemInfo& table)
{
    m_filling = true;
    HelpContext = 91000;
    for (QWidget* page : {tsBreak, tsImage, tsImgLayout})
        HideTabSheet(page);
    SetActivePage(pc, tsTable);
    // The sign of the width carries the unit: 300 is 300 pixels, -50 is 50 percent. With 0 the
    // table has no set width, so the field is blank and no unit is chosen.
    if (table.BestWidth > 0) {
        cmbTWType->setCurrentIndex(uPixels);
        seTableWidth->SetValue(table.BestWidth);
    } else if (table.BestWidth < 0) {
        cmbTWType->setCurrentIndex(uPercent);
        seTableWidth->SetValue(-table.BestWidth);
    } else {
        seTableWidth->SetIndeterminate(true);
    }
    // The box says "do not split" while the option says that rows may split, so the bit is
    // inverted here and again when written.
    cbNoSplit->setChecked(!(table.PrintOptions & rvtoRowsSplit));
    seHRC->SetValue(table.HeadingRowCount);
    cmbTableColor->SetChosenColor(table.Color);
    seCellPadding->SetValue(table.GetCellPadding());
    // The four spacings live in members of the dialog, because the single field on the page can
    // show them only when they are equal. The spacing dialog changes the members, and ApplyToTable
    // writes them.
    CellHSpacing = table.CellHSpacing;
    CellVSpacing = table.CellVSpacing;
    BorderHSpacing = table.BorderHSpacing;
    BorderVSpacing = table.BorderVSpacing;
    ShowCommonSpacing();
    // The borders have no fields on the page. These copies are what the border dialogs edit and
    // what ApplyToTable writes, so cancelling the Properties dialog leaves the table as it was.
    TableBorderStyle = table.BorderStyle;
    TableBorderColor = table.BorderColor;
    TableBorderLightColor = table.BorderLightColor;
    TableBorderWidth = table.BorderWidth;
    CellBorderStyle = table.CellBorderStyle;
    CellBorderColor = table.CellBorderColor;
    CellBorderLightColor = table.CellBorderLightColor;
    CellBorderWidth = table.CellBorderWidth;
    TableBackGraphic.reset();
    try {
        // The dialog works on a copy, so a picture chosen in the background dialog does not reach
        // the table before ApplyToTable.
        if (const TRVGraphic* back = table.GetBackgroundImage())
            TableBackGraphic = back->Clone();
    } catch (const std::exception&) {
        // A picture that cannot be copied leaves no copy; the table keeps its own.
        TableBackGraphic.reset();
    }
    TableBackStyle = table.GetBackgroundStyle();
    ImageFileName = table.BackgroundFileName;

    const std::vector<SelectedCell> cells = SelectedCells(table);
    // Without selected cells the table page is complete as it stands, and ApplyToTable skips the
    // cells because their page is hidden.
    if (cells.empty()) {
        HideTabSheet(tsCells);
        HideTabSheet(tsRows);
        m_filling = false;
        return;
    }
    // The first cell that has a background picture supplies picture, file name and style. Until
    // one is found each cell overwrites the style, so with no picture at all the last cell's style
    // remains.
    bool pictureMet = false;
    int lastRow = -1;
    const TRVTableCellData& first = *cells.front().Cell;
    // The order left, top, right, bottom has to match the array made by the lambda below, as both
    // are walked with the same index.
    QToolButton* sideButtons[] = {btnLeft, btnTop, btnRight, btnBottom};
    auto sides = [](const TRVTableCellData& cell) {
        return std::array<bool, 4>{cell.VisibleBorders.Left, cell.VisibleBorders.Top, cell.VisibleBorders.Right,
            cell.VisibleBorders.Bottom};
    };
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const TRVTableCellData& cell = *cells[i].Cell;
        if (!pictureMet) {
            CellBackStyle = cell.GetBackgroundStyle();
            if (const TRVGraphic* back = cell.GetBackgroundImage()) {
                CellBackGraphic = back->Clone();
                CellBackFileName = cell.BackgroundImageFileName;
                pictureMet = true;
            }
        }
        // The first cell fills the fields. The later ones are merely compared with it, and a
        // difference puts the field into its "mixed" state, which ApplyToTable leaves unwritten.
        if (i == 0) {
            if (cell.BestWidth > 0) {
                seCellBestWidth->SetValue(cell.BestWidth);
                cmbCellBWType->setCurrentIndex(uPixels);
            } else if (cell.BestWidth < 0) {
                seCellBestWidth->SetValue(-cell.BestWidth);
                cmbCellBWType->setCurrentIndex(uPercent);
            }
            if (cell.BestHeight > 0)
                seCellBestHeight->SetValue(cell.BestHeight);
            cmbCellColor->SetChosenColor(cell.Color);
            rgCellVAlign->SetItemIndex(int(cell.VAlign));
            const auto visible = sides(cell);
            for (int s = 0; s < 4; ++s)
                sideButtons[s]->setChecked(visible[std::size_t(s)]);
            cmbCellBorderColor->SetChosenColor(cell.BorderColor);
            cmbCellBorderLightColor->SetChosenColor(cell.BorderLightColor);
            // A cell without a border colour of its own follows the table's. The flag remembers
            // this, so that UpdateCellBorderControls can show the table's colour in its place.
            CellBorderColorAuto = cell.BorderColor == qv::clNone;
            CellBorderLightColorAuto = cell.BorderLightColor == qv::clNone;
        } else {
            // The field goes on showing the first cell's width, but the half-set tick keeps it
            // from being written to the others unless the user ticks the box.
            if (cell.BestWidth != first.BestWidth)
                cbCellWidth->setCheckState(Qt::PartiallyChecked);
            if (cell.BestHeight != first.BestHeight)
                cbCellHeight->setCheckState(Qt::PartiallyChecked);
            if (cell.Color != first.Color)
                cmbCellColor->SetIndeterminate(true);
            if (cell.VAlign != first.VAlign)
                rgCellVAlign->SetItemIndex(-1);
            const auto visible = sides(cell);
            const auto firstVisible = sides(first);
            for (int s = 0; s < 4; ++s) {
                if (visible[std::size_t(s)] != firstVisible[std::size_t(s)]) {
                    // A differing side becomes unpressed and flat. It stays flat even if later
                    // cells agree with the first, until SideButtonClick raises it.
                    sideButtons[s]->setChecked(false);
                    sideButtons[s]->setAutoRaise(true);
                }
            }
            if (cell.BorderColor != first.BorderColor) {
                cmbCellBorderColor->SetIndeterminate(true);
                // Mixed colours are not "automatic": with the flag left up, the blank box would be
                // filled with the table's colour and then written to all the cells.
                CellBorderColorAuto = false;
            }
            if (cell.BorderLightColor != first.BorderLightColor) {
                cmbCellBorderLightColor->SetIndeterminate(true);
                CellBorderLightColorAuto = false;
            }
        }
        // The cells come row by row, so a changed row number marks a row not seen before, and each
        // row's alignment is looked at once.
        if (cells[i].Row != lastRow) {
            const TRVCellVAlign rowAlign = table.CellGrid->GetRow(cells[i].Row)->VAlign;
            // The first row sets the choice; any later row that differs clears it for good.
            if (lastRow < 0)
                rgRowVAlign->SetItemIndex(RowAlignIndex(rowAlign));
            else if (!RowMatches(rgRowVAlign->ItemIndex(), rowAlign))
                rgRowVAlign->SetItemIndex(-1);
            lastRow = cells[i].Row;
        }
    }
    // This needs the final automatic flags and the border style copied above, so it runs after the
    // loop.
    UpdateCellBorderControls();
    m_filling = false;
}

void TfrmRVItemProp::ShowCommonSpacing()
{
    // Spacings of 2, 2, 2 and 2 show as 2; with 2, 2, 4 and 4 the field is blank, and the members
    // keep the four numbers.
    const bool equal = CellHSpacing == CellVSpacing && CellHSpacing == BorderHSpacing && CellHSpacing == BorderVSpacing;
    // Setting the field changes its text, which calls seCellSpacingChange. The flag makes that
    // handler return, so showing the spacings does not write them back.
    m_filling = true;
    if (equal)
        seCellSpacing->SetValue(CellHSpacing);
    else
        seCellSpacing->SetIndeterminate(true);
    m_filling = false;
}

void TfrmRVItemProp::UpdateCellBorderControls()
{
    // Cell borders of width 0 are not drawn, so there is nothing to set. ApplyToTable and
    // keyPressEvent look at whether this group is hidden and leave the borders alone as well.
    if (CellBorderWidth == 0) {
        gbCellBorder->hide();
        return;
    }
    gbCellBorder->show();
    // The raised and lowered styles use neither colour box, their coloured variants use both, and
    // the remaining styles use the first one.
    const bool colorRow = CellBorderStyle != rvtbRaised && CellBorderStyle != rvtbLowered;
    const bool lightRow = CellBorderStyle == rvtbRaisedColor || CellBorderStyle == rvtbLoweredColor;
    lblCellBorderColor->setVisible(colorRow);
    cmbCellBorderColor->setVisible(colorRow);
    lblCellBorderLightColor->setVisible(lightRow);
    cmbCellBorderLightColor->setVisible(lightRow);
    if (!colorRow)
        return;
    lblCellBorderColor->setText(RVText(CellBorderStyle == rvtbColor ? 436 : 434));
    // The automatic colour is the table's own cell border colour, so choosing it means "as the
    // table has it", and ApplyToTable stores it as no colour.
    cmbCellBorderColor->SetAutoColor(CellBorderColor);
    // A cell that follows the table moves along when the table's colour has just been changed in
    // the border dialog; a colour of the cell's own stays as it is.
    if (CellBorderColorAuto)
        cmbCellBorderColor->SetChosenColor(CellBorderColor);
    if (lightRow) {
        cmbCellBorderLightColor->SetAutoColor(CellBorderLightColor);
        if (CellBorderLightColorAuto)
            cmbCellBorderLightColor->SetChosenColor(CellBorderLightColor);
    }
}

// ---- writing -------------------------------------------------------------------------------------------

void TfrmRVItemProp::ApplyToItem(TCustomZozaRizaEdit& editor)
{
    TCustomZozaRizaEdit& inner = *editor.GetInnermostEditor();
    const int itemNo = inner.GetCurItemNo();
    if (itemNo < 0 || itemNo >= inner.EditData().GetItemCount())
        return;
    // The editor is asked before anything is touched. On a refusal the method returns with no undo
    // group opened and no value written.
    TRVChangeCheck change(inner, TRVChangeAsk::FromOutside);
    if (!change)
        return;
    TRVEditRVData& data = inner.EditData();
    TCustomRVItemInfo* item = data.GetItem(itemNo);
    const bool picture = dynamic_cast<TRVGraphicItemInfo*>(item) != nullptr;
    const bool line = dynamic_cast<TRVBreakItemInfo*>(item) != nullptr;
    // The state before the change is kept as the item's saved form. Tables are left out because
    // ApplyToTable makes that comparison itself.
    const std::string before = picture || line ? ItemRecord(data, *item, itemNo) : std::string();
    // The many single changes below are gathered in one group, so the user undoes the whole dialog
    // in one step.
    inner.BeginUndoGroup(rvukModifyItem);
    {
        // The group mode ends also when a change fails half-way.
        TRVUndoGroupScope group(data);
        if (picture)
            ApplyToPicture(inner, itemNo);
        else if (line)
            ApplyToBreak(inner, itemNo);
        else if (auto* table = dynamic_cast<TRVTableItemInfo*>(item))
            ApplyToTable(inner, *table);
    }
    // An item left as it was (OK without a change) recorded nothing: no step to undo, and the
    // document is not changed (ApplyToTable tells a change of a table itself).
    data.DeleteEmptyUndoAction();
    // The item is fetched again by its number, as the writing may have put a new object in its
    // place and the earlier pointer need not be valid any more.
    if ((picture || line) && ItemRecord(data, *data.GetItem(itemNo), itemNo) != before)
        inner.Change();
}

void TfrmRVItemProp::ApplyToPicture(TCustomZozaRizaEdit& editor, int itemNo)
{
    TRVEditRVData& data = editor.EditData();
    // This reference serves until the item is replaced below; from then on the changes go by item
    // number.
    auto& old = static_cast<TRVGraphicItemInfo&>(*data.GetItem(itemNo));
    // The preview shows no empty graphic (one a document could not give); such an item keeps its
    // own, and the layout the user set still applies.
    std::unique_ptr<TRVGraphic> graphic = img->Picture() ? img->Picture()->Clone()
        : old.Image                                      ? old.Image->Clone()
                                                         : nullptr;
    // The graphic is already a separate copy, so these settings alter neither the preview nor the
    // item still in the document.
    if (auto* bitmap = dynamic_cast<TRVBitmapGraphic*>(graphic.get())) {
        bitmap->Picture.Transparent = cbTransp->isChecked();
        // A blank box and the automatic colour both mean that no colour is given, which the bitmap
        // stores as its default value.
        const bool automatic = cmbColor->Indeterminate() || cmbColor->ChosenColor() == cmbColor->AutoColor();
        bitmap->Picture.TransparentColor = automatic ? qv::clDefault : cmbColor->ChosenColor();
    }
    // The sizes are read now because the graphic is moved into the new item further down, after
    // which this pointer is empty.
    const int newWidth = graphic ? graphic->Width() : 0;
    const int newHeight = graphic ? graphic->Height() : 0;

    // The picture information: the new picture and alignment, the item's name and tag kept. With
    // no alignment chosen the item keeps its own.
    std::unique_ptr<TCustomRVItemInfo> made = old.NewInstance(&data);
    auto* picture = static_cast<TRVGraphicItemInfo*>(made.get());
    // The old item's properties come first and the dialog's values after them; in the opposite
    // order the copy could overwrite the new picture and alignment.
    picture->AssignProperties(old);
    picture->StyleNo = old.StyleNo;
    picture->Image = std::move(graphic);
    picture->PaletteCopy.reset();
    picture->Tag = old.Tag;
    if (cmbAlignTo->currentIndex() == 0)
        picture->VAlign = rvvaBaseline;
    else if (cmbAlignTo->currentIndex() == 1)
        picture->VAlign = rvvaMiddle;
    // The item is replaced only when the new one differs from it.
    if (ItemRecord(data, *made, itemNo) != ItemRecord(data, old, itemNo))
        data.UndoableModifyItem(itemNo, data.Items().Entries[std::size_t(itemNo)].Text, std::move(made));

    // The value returned here is handed to EndItemModify at the end, so the two calls have to stay
    // a pair around the property changes.
    const int width = data.BeginItemModify(itemNo);
    // Turns a size field into the pixels the item stores. Blank gives 0, the picture's own size;
    // pixels are taken as they are; a percentage is taken of the new picture's size, so 50 percent
    // of 640 gives 320.
    auto scaled = [](const TRVSpinEdit& edit, const QComboBox& unit, int dimension) {
        if (edit.Indeterminate())
            return 0;
        if (unit.currentIndex() == uPixels)
            return int(edit.GetRoundedValue());
        return int(qv::Round(dimension * edit.Value() / 100.0));
    };
    data.UndoableSetExtraIntProperty(itemNo, rvepImageWidth, scaled(*seWidth, *cmbWType, newWidth));
    data.UndoableSetExtraIntProperty(itemNo, rvepImageHeight, scaled(*seHeight, *cmbHType, newHeight));
    // The unit of the shift is a property by itself, so the number below is stored as typed and
    // not converted as the sizes are.
    data.UndoableSetExtraIntProperty(itemNo, rvepVShiftAbs, cmbVShiftType->currentIndex() == uPixels ? 1 : 0);
    data.UndoableSetExtraIntProperty(itemNo, rvepVShift, int(seVShift->GetRoundedValue()));
    // A blank spacing field leaves the item's own spacing in place, whereas a typed 0 is written.
    if (!seSpacing->Indeterminate())
        data.UndoableSetExtraIntProperty(itemNo, rvepSpacing, int(seSpacing->GetRoundedValue()));
    // The text goes back in the document's default code page, the counterpart of the conversion in
    // FillFromPicture.
    data.UndoableSetExtraStrProperty(itemNo, rvespAlt, qv::QStringToAnsi(txtAlt->text(), data.GetDefaultCodePage()));
    // The file name is stored when the option asks for it and a picture was really loaded in this
    // dialog; otherwise the name in the item stays.
    if (StoreImageFileName && ImageChanged)
        data.UndoableSetExtraStrProperty(itemNo, rvespImageFileName, ImageFileName);
    data.EndItemModify(itemNo, width);
}

void TfrmRVItemProp::ApplyToBreak(TCustomZozaRizaEdit& editor, int itemNo)
{
    TRVEditRVData& data = editor.EditData();
    auto& old = static_cast<TRVBreakItemInfo&>(*data.GetItem(itemNo));
    // The list index counts from 0 and the widths from 1, so index 2 gives 3. With no entry chosen
    // the old width is kept.
    const int lineWidth = cmbWidth->currentIndex() >= 0 ? cmbWidth->currentIndex() + 1 : old.LineWidth;
    const qv::TColor color = cmbBreakColor->Indeterminate() ? old.Color : cmbBreakColor->ChosenColor();
    auto line = std::make_unique<TRVBreakItemInfo>(&data, lineWidth, rvbrsLine, color);
    // Copying the old properties may overwrite what the constructor was given, so width, style and
    // colour are set once more after it.
    line->AssignProperties(old);
    line->StyleNo = old.StyleNo;
    line->LineWidth = std::uint8_t(lineWidth);
    line->Style = rvbrsLine;
    line->Color = color;
    line->Tag = old.Tag;
    // Compared before the modification begins: an equal line is dropped here, no undo record is
    // made, and ApplyToItem finds nothing changed.
    if (ItemRecord(data, *line, itemNo) == ItemRecord(data, old, itemNo))
        return;
    const int width = data.BeginItemModify(itemNo);
    data.UndoableModifyItem(itemNo, data.Items().Entries[std::size_t(itemNo)].Text, std::move(line));
    data.EndItemModify(itemNo, width);
}

bool TfrmRVItemProp::ApplyToTable(TCustomZozaRizaEdit& editor, TRVTableItemInfo& table)
{
    TRVEditRVData& data = editor.EditData();
    const int itemNo = table.GetMyItemNo();
    // The number is used for every undoable change below, so the table must really be the item at
    // that place in this editor's data.
    if (itemNo < 0 || itemNo >= data.GetItemCount() || data.GetItem(itemNo) != &table)
        throw EZozaRizaError("Can't get or set this kind of information for this item");
    const std::string before = ItemRecord(data, table, itemNo);
    const int oldWidth = data.BeginItemModify(itemNo);
    // The plain number properties are collected as names with values and written in one call. A
    // field that is blank because of mixed or missing values adds no entry, and that property
    // stays as it is.
    std::vector<std::pair<std::string, int>> values;

    // 1. The width: values filled in stay as they were, beyond the field's range too.
    if (seTableWidth->Indeterminate() || seTableWidth->GetRoundedValue() == 0)
        values.emplace_back("BestWidth", 0);
    else if (cmbTWType->currentIndex() == uPercent)
        values.emplace_back("BestWidth", -int(std::min<std::int64_t>(seTableWidth->GetRoundedValue(), 100)));
    else if (cmbTWType->currentIndex() == uPixels)
        values.emplace_back("BestWidth", int(seTableWidth->GetRoundedValue()));
    // 2. The colour and the padding.
    if (!cmbTableColor->Indeterminate())
        values.emplace_back("Color", int(cmbTableColor->ChosenColor()));
    // A blank field leaves the padding alone, whereas 0 is a real value and is written.
    if (!seCellPadding->Indeterminate())
        values.emplace_back("CellPadding", int(seCellPadding->GetRoundedValue()));
    // 3. Spacings and borders.
    values.insert(values.end(),
        {{"CellHSpacing", CellHSpacing}, {"CellVSpacing", CellVSpacing}, {"BorderHSpacing", BorderHSpacing},
            {"BorderVSpacing", BorderVSpacing}, {"BorderStyle", int(TableBorderStyle)},
            {"BorderColor", int(TableBorderColor)}, {"BorderLightColor", int(TableBorderLightColor)},
            {"BorderWidth", TableBorderWidth}, {"CellBorderStyle", int(CellBorderStyle)},
            {"CellBorderColor", int(CellBorderColor)}, {"CellBorderLightColor", int(CellBorderLightColor)},
            {"CellBorderWidth", CellBorderWidth}});
    // 5. Printing.
    const int printOptions = cbNoSplit->isChecked() ? (table.PrintOptions & ~rvtoRowsSplit)
                                                    : (table.PrintOptions | rvtoRowsSplit);
    // The options are rebuilt from the table's present ones with one bit changed, so the other
    // print options survive.
    values.emplace_back("PrintOptions", printOptions);
    values.emplace_back("HeadingRowCount", int(seHRC->GetRoundedValue()));
    // This must come after the last entry is added; a pair appended later would not reach the
    // table.
    data.ModifyItemIntProperties(itemNo, {}, nullptr, true, true, values);
    // 4. The background, through the table's own undoable setters (it keeps its own copy).
    if (TableBackChanged) {
        // The background is written just when the user confirmed the background dialog, so an
        // untouched picture is not copied anew or recorded for undo.
        table.SetBackgroundImage(TableBackGraphic.get());
        table.SetBackgroundStyle(TableBackStyle);
        if (StoreImageFileName)
            data.UndoableSetExtraStrProperty(itemNo, rvespImageFileName, ImageFileName);
    }

    // 6. The selected cells whenever their tab is shown; the rows' alignment when one is chosen.
    // The cells change through the table's undoable cell operations, whose records find a cell
    // by its row and column when undone: a row inserted and undone and redone is made of new
    // cells.
    const std::vector<SelectedCell> cells = GetTabSheetVisible(tsCells) ? SelectedCells(table) : std::vector<SelectedCell>();
    // isHidden tells whether the group itself was hidden by UpdateCellBorderControls. isVisible
    // would also be false with another page in front or with the dialog closed, and the borders
    // would then be skipped wrongly.
    const bool borders = !gbCellBorder->isHidden();
    // The value -1 stands for "leave the rows alone", whether the page is hidden or the selected
    // rows differ and none was chosen.
    const int rowAlign = GetTabSheetVisible(tsRows) ? rgRowVAlign->ItemIndex() : -1;
    // A colour equal to the automatic one is stored as none, so the cell goes on following the
    // table's border colour if that changes later.
    auto colorOf = [](const TRVColorCombo& combo) {
        return combo.ChosenColor() == combo.AutoColor() ? qv::clNone : combo.ChosenColor();
    };
    for (const SelectedCell& selected : cells) {
        const int row = selected.Row, col = selected.Col;
        if (CellBackChanged) {
            table.ChangeCellBackgroundImage(CellBackGraphic.get(), row, col);
            table.ChangeCellBackgroundStyle(CellBackStyle, row, col);
            if (StoreImageFileName)
                table.ChangeCellBackgroundImageFileName(CellBackFileName, row, col);
        }
        // Only a full tick writes the width. Ticked with a blank field it writes 0, which removes
        // the cell's set width.
        if (cbCellWidth->checkState() == Qt::Checked) {
            int best = 0;
            if (!seCellBestWidth->Indeterminate()) {
                best = int(seCellBestWidth->GetRoundedValue());
                // The cell's width uses the table's sign rule: 60 percent is written as -60 and
                // 150 percent as -100. With no unit chosen the number counts as pixels.
                if (cmbCellBWType->currentIndex() == uPercent)
                    best = -std::min(best, 100);
            }
            table.ChangeCellBestWidth(best, row, col);
        }
        // The height knows no percentage, so the number goes in unchanged, and a blank field with
        // a tick clears it to 0.
        if (cbCellHeight->checkState() == Qt::Checked)
            table.ChangeCellBestHeight(
                seCellBestHeight->Indeterminate() ? 0 : int(seCellBestHeight->GetRoundedValue()), row, col);
        if (!cmbCellColor->Indeterminate())
            table.ChangeCellColor(cmbCellColor->ChosenColor(), row, col);
        // Index -1, left when the cells differ, writes nothing; otherwise the index is the
        // alignment's numeric value.
        if (rgCellVAlign->ItemIndex() >= 0)
            table.ChangeCellVAlign(TRVCellVAlign(rgCellVAlign->ItemIndex()), row, col);
        if (borders) {
            // A colour box hidden because the border style does not use it is skipped, so the
            // colour stored in the cell is not lost.
            if (!cmbCellBorderColor->isHidden() && !cmbCellBorderColor->Indeterminate())
                table.ChangeCellBorderColor(colorOf(*cmbCellBorderColor), row, col);
            if (!cmbCellBorderLightColor->isHidden() && !cmbCellBorderLightColor->Indeterminate())
                table.ChangeCellBorderLightColor(colorOf(*cmbCellBorderLightColor), row, col);
            // A flat side button keeps the cell's own side.
            const TRVBooleanRect& own = selected.Cell->VisibleBorders;
            // The function chooses for one side: a flat button returns the value the cell already
            // has, a raised one its own pressed state, so one cell can keep its left side and get
            // a new top.
            auto side = [](const QToolButton& button, bool kept) {
                return button.autoRaise() ? kept : button.isChecked();
            };
            table.ChangeCellVisibleBorders(side(*btnLeft, own.Left), side(*btnTop, own.Top),
                side(*btnRight, own.Right), side(*btnBottom, own.Bottom), row, col);
        }
        // This runs for each selected cell, but the second cell of a row finds the alignment
        // already set and the setter returns without a record.
        if (rowAlign >= 0)
            SetRowVAlignUndoable(data, itemNo, row, TRVCellVAlign(rowAlign));
    }
    table.Changed();
    data.EndItemModify(itemNo, oldWidth);
    // The comparison covers everything written above. When nothing differs the editor is not told
    // of a change, and the caller removes the undo group that stayed empty.
    if (ItemRecord(data, table, itemNo) == before)
        return false;
    editor.Change();
    return true;
}

// ---- handlers --------------------------------------------------------------------------------------------

void TfrmRVItemProp::btnChangeImageClick()
{
    qv::TOpenPictureDialog dialog;
    // Without a filter from the caller the dialog keeps the one it starts with.
    if (!GraphicFilter.empty())
        dialog.Options.filter = GraphicFilter;
    if (!dialog.Execute())
        return;
    try {
        // The loading comes first: if it throws, the file name, the flag and the preview are still
        // those of the old picture.
        std::unique_ptr<TRVGraphic> picture = LoadPictureFile(dialog.FileName());
        ImageFileName = dialog.FileName();
        ImageChanged = true;
        ShowPicture(picture.get());
    } catch (...) {
        // The size label is brought in line with the preview before the exception goes on to the
        // guard around this handler.
        UpdateDefSize();
        throw;
    }
}

void TfrmRVItemProp::cmbColorColorChange()
{
    // Picking a transparent colour implies that transparency is wanted. Before the dialog is
    // visible the colour is set by FillFromPicture, and the tick must then stay as the bitmap has
    // it.
    if (isVisible())
        cbTransp->setChecked(true);
}

void TfrmRVItemProp::SwitchUnit(TRVSpinEdit& edit, int toUnit, int dimension)
{
    // A size of 0 means that there is no picture to measure against, and the division below would
    // fail; the number is then left as it is, as it is when no unit is chosen.
    if (toUnit < 0 || dimension == 0)
        return;
    // Converts between a percentage and pixels of the given extent: with 200 pixels, 50 percent
    // becomes 100 pixels and 100 pixels become 50 percent.
    const double value = toUnit == uPixels ? dimension * edit.Value() / 100.0 : edit.Value() * 100.0 / dimension;
    // The result is rounded to a whole number and passed through the field's own check, since 500
    // percent of a large picture can exceed the field's limit.
    edit.SetValue(edit.CheckValue(double(qv::Round(value))));
}

void TfrmRVItemProp::cmbVShiftTypeClick()
{
    const int unit = cmbVShiftType->currentIndex();
    // The unit is compared with the remembered one, so choosing the same unit again does not scale
    // the number twice. The shift is measured against the picture's height.
    if (!m_filling && isVisible() && unit != m_vShiftUnit)
        SwitchUnit(*seVShift, unit, PictureHeight());
    // The unit is remembered even when nothing was converted, as during filling, because the next
    // switch has to start from it.
    m_vShiftUnit = unit;
}

void TfrmRVItemProp::cmbWTypeClick()
{
    const int unit = cmbWType->currentIndex();
    // A blank width means the picture's own size and has no number to convert, so it stays blank
    // in either unit.
    if (!m_filling && isVisible() && unit != m_widthUnit && !seWidth->Indeterminate())
        SwitchUnit(*seWidth, unit, PictureWidth());
    m_widthUnit = unit;
}

void TfrmRVItemProp::cmbHTypeClick()
{
    const int unit = cmbHType->currentIndex();
    // As for the width, but measured against the preview's height; a blank field is again left
    // blank.
    if (!m_filling && isVisible() && unit != m_heightUnit && !seHeight->Indeterminate())
        SwitchUnit(*seHeight, unit, PictureHeight());
    m_heightUnit = unit;
}

void TfrmRVItemProp::seTableWidthChange()
{
    // Typing a width for a table that had none also chooses pixels. Without a unit ApplyToTable
    // would add no width entry and the number typed would be lost.
    if (isVisible() && cmbTWType->currentIndex() < 0)
        cmbTWType->setCurrentIndex(uPixels);
}

void TfrmRVItemProp::seCellBestWidthChange()
{
    // The same help for the cells' width. ApplyToTable treats a missing unit as pixels too, so
    // this makes the box show what will be written.
    if (isVisible() && cmbCellBWType->currentIndex() < 0)
        cmbCellBWType->setCurrentIndex(uPixels);
}

void TfrmRVItemProp::seCellSpacingChange()
{
    // A blank field stands for four different spacings, so it must not overwrite them; changes
    // made by ShowCommonSpacing are kept out by the flag.
    if (m_filling || !isVisible() || seCellSpacing->Indeterminate())
        return;
    const int value = int(seCellSpacing->GetRoundedValue());
    // One typed number replaces all four spacings, also when they differed before.
    CellHSpacing = CellVSpacing = BorderHSpacing = BorderVSpacing = value;
}

void TfrmRVItemProp::btnSpacingClick()
{
    TfrmRVSpacing dialog(this);
    // The order is border then cell for the horizontal spacings, then the same for the vertical
    // ones. GetValues hands them back in this order under the names left, top, right and bottom,
    // so the two lists have to be changed together.
    dialog.SetValues(BorderHSpacing, CellHSpacing, BorderVSpacing, CellVSpacing, true, true, true, true);
    if (dialog.ShowModal() != qv::mrOk)
        return;
    int left = 0, top = 0, right = 0, bottom = 0;
    bool leftDefined = false, topDefined = false, rightDefined = false, bottomDefined = false;
    dialog.GetValues(left, top, right, bottom, leftDefined, topDefined, rightDefined, bottomDefined);
    // A value the user left undefined keeps the spacing the table page had.
    if (leftDefined)
        BorderHSpacing = left;
    if (topDefined)
        CellHSpacing = top;
    if (rightDefined)
        BorderVSpacing = right;
    if (bottomDefined)
        CellVSpacing = bottom;
    // The four values may have become equal or different, so the single field is filled or blanked
    // again.
    ShowCommonSpacing();
}

void TfrmRVItemProp::btnTableBorderClick()
{
    TfrmRVTableBrdr dialog(this);
    dialog.ColorDialog = ColorDialog;
    dialog.setWindowTitle(RVText(418));
    // The light colour is passed before the main one, here and in GetBorder. Both are plain
    // colours, so a swap would compile and exchange them.
    dialog.SetBorder(TableBorderStyle, TableBorderLightColor, TableBorderColor, TableBorderWidth);
    // On OK the new border goes into the dialog's copies; the table itself gets it from
    // ApplyToTable.
    if (dialog.ShowModal() == qv::mrOk)
        dialog.GetBorder(TableBorderStyle, TableBorderLightColor, TableBorderColor, TableBorderWidth);
}

void TfrmRVItemProp::btnCellBordersClick()
{
    TfrmRVTableBrdr dialog(this);
    dialog.ColorDialog = ColorDialog;
    dialog.setWindowTitle(RVText(419));
    dialog.SetBorder(CellBorderStyle, CellBorderLightColor, CellBorderColor, CellBorderWidth);
    if (dialog.ShowModal() != qv::mrOk)
        return;
    dialog.GetBorder(CellBorderStyle, CellBorderLightColor, CellBorderColor, CellBorderWidth);
    // The new style, width or colour decides which of the cells' colour boxes are shown and what
    // their automatic colour is, so that part of the cells page is set up again.
    UpdateCellBorderControls();
}

void TfrmRVItemProp::btnTableBackClick()
{
    TfrmRVTableBack dialog(this);
    dialog.PictureFilter = BackgroundGraphicFilter;
    // A blank colour box has no colour to pass on, and "none" takes its place.
    dialog.SetBackground(cmbTableColor->Indeterminate() ? qv::clNone : cmbTableColor->ChosenColor(), TableBackStyle,
        TableBackGraphic.get());
    if (dialog.ShowModal() != qv::mrOk)
        return;
    // The file name goes into the member that the picture page also uses; one run of the dialog
    // fills either a picture or a table, so the two uses do not meet.
    dialog.GetBackground(TableBackStyle, TableBackGraphic, ImageFileName);
    // The flag is set by OK alone, without comparing; ApplyToTable then writes the background, and
    // its final record comparison decides whether the document changed.
    TableBackChanged = true;
}

void TfrmRVItemProp::btnCellBackClick()
{
    TfrmRVTableBack dialog(this);
    dialog.PictureFilter = BackgroundGraphicFilter;
    // The picture and style come from the first selected cell that has a picture; after OK,
    // ApplyToTable gives the result to every selected cell.
    dialog.SetBackground(qv::clNone, CellBackStyle, CellBackGraphic.get());
    if (dialog.ShowModal() != qv::mrOk)
        return;
    dialog.GetBackground(CellBackStyle, CellBackGraphic, CellBackFileName);
    CellBackChanged = true;
}

void TfrmRVItemProp::cmbCellBorderColorColorChange()
{
    // Keeps the flag true to the last choice: picking the table's colour makes the cells follow
    // the table again, picking another ends that. A blank box says nothing about it, so the flag
    // stays.
    if (!cmbCellBorderColor->Indeterminate())
        CellBorderColorAuto = cmbCellBorderColor->ChosenColor() == cmbCellBorderColor->AutoColor();
}

void TfrmRVItemProp::cmbCellBorderLightColorColorChange()
{
    // The same rule for the light colour, which has its own flag so that one colour can follow the
    // table while the other is fixed.
    if (!cmbCellBorderLightColor->Indeterminate())
        CellBorderLightColorAuto = cmbCellBorderLightColor->ChosenColor() == cmbCellBorderLightColor->AutoColor();
}

// A click makes the side definite. The button is no longer flat, so ApplyToTable writes its
// pressed state to all the selected cells in place of their differing sides.
void TfrmRVItemProp::SideButtonClick(QToolButton* button) { button->setAutoRaise(false); }

void TfrmRVItemProp::keyPressEvent(QKeyEvent* event)
{
    // The shortcuts work just when the border group can be used: the cells page belongs to this
    // item and the cells have borders. Otherwise the key goes on to the base class.
    if ((event->modifiers() & Qt::ControlModifier) && GetTabSheetVisible(tsCells) && !gbCellBorder->isHidden()) {
        QToolButton* button = nullptr;
        switch (event->key()) {
        case Qt::Key_B: button = btnBottom; break;
        case Qt::Key_L: button = btnLeft; break;
        case Qt::Key_R: button = btnRight; break;
        case Qt::Key_T: button = btnTop; break;
        default: break;
        }
        if (button) {
            // Changing the state from code does not send the clicked signal, so the handler is
            // called directly; without it a flat button would stay flat and its new state would be
            // ignored when written.
            button->setChecked(!button->isChecked());
            SideButtonClick(button);
            // The key is used up here, and the return keeps it from the base class as well.
            event->accept();
            return;
        }
    }
    TfrmRVBase::keyPressEvent(event);
}
