// The graph setup dialog.
#include "app/unitGraph.h"

#include "app/ModelCodePage.h"
#include "app/zorGraph.h"
#include "platform/Canvas.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/QtCanvas.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The captions in this source are UTF-8 literals, Czech letters included, so they are converted
// explicitly. Texts that come from the graph or the model are 8-bit and go through
// qv::AnsiToQString instead; mixing the two conversions would garble accented letters.
QString Ui(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The item drawers below place their lines and marks at fixed offsets from the top of a row (the
// line at 7, marks down to 12), so the row height and those offsets must change together.
constexpr int ItemHeight = 16;

// Besides painting the background, this puts the brush and pen into a known state: a solid brush
// in the background colour and a solid black pen one pixel wide. The style drawers rely on that
// and set only what differs.
void FillItem(qv::Canvas& canvas, const qv::TRect& rect, bool selected)
{
    canvas.Brush().Color = selected ? qv::clHighlight : qv::clWindow;
    canvas.Brush().Style = qv::bsSolid;
    canvas.FillRect(rect);
    canvas.Pen().Color = qv::clBlack;
    canvas.Pen().Style = qv::psSolid;
    canvas.Pen().Width = 1;
}

// A series item shows its name and line in the series' own colour, which may be the selection
// colour itself: a selected item keeps the window colour and is framed in the selection colour.
void FillSerieItem(qv::Canvas& canvas, const qv::TRect& rect, bool selected)
{
    FillItem(canvas, rect, false);
    if (!selected)
        return;
    canvas.Brush().Color = qv::clHighlight;
    // FrameRect draws a frame one pixel thick in the brush colour, so two nested ones give a
    // two-pixel border. For a row of 0,0 to 100,16 they are 0,0 to 100,16 and 1,1 to 99,15.
    for (int inset = 0; inset < 2; ++inset)
        canvas.FrameRect(qv::TRect {rect.Left + inset, rect.Top + inset, rect.Right - inset, rect.Bottom - inset});
    // The brush goes back to the window colour so that a point mark drawn next is filled like the
    // row and not with the selection colour.
    canvas.Brush().Color = qv::clWindow;
}

// Text on one line, vertically centred in the rectangle, from `x` on.
void ItemText(qv::Canvas& canvas, const qv::TRect& rect, int x, const std::string& text, qv::TColor color)
{
    canvas.Font().Color = color;
    const int height = canvas.TextHeight(text);
    // A clear brush keeps the text from painting a box over the background already drawn. It is
    // made solid again at the end because the shapes drawn after a text are filled with this
    // brush.
    canvas.Brush().Style = qv::bsClear;
    canvas.TextRect(rect, rect.Left + x, rect.Top + (rect.Height() - height) / 2, text);
    canvas.Brush().Style = qv::bsSolid;
}

// Gives the canvas a default-constructed font. A canvas is built anew for each paint, so this is
// called every time, before DrawItem runs; list rows and the closed field then share the same text
// look.
void SetupItemFont(qv::Canvas& canvas)
{
    qv::TFont font;
    canvas.SetFont(font);
}

// Paints the rows of the drop-down list through the combo's DrawItem callback. The combo is the
// delegate's parent and so deletes it, which keeps the plain pointer to the combo valid for the
// delegate's life.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    OwnerDrawDelegate(TOwnerDrawComboBox* combo)
        : QStyledItemDelegate(combo)
        , m_combo(combo)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The callback is assigned after the combo is constructed, and may stay unset; the rows
        // then look like those of an ordinary list.
        if (!m_combo->DrawItem) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        // The painter belongs to the view and is used for further rows, so the pen, brush and font
        // set through the canvas must not leak out of this call.
        painter->save();
        qv::QtCanvas canvas(*painter);
        SetupItemFont(canvas);
        m_combo->DrawItem(canvas, qv::FromQRect(option.rect), index.row(), option.state & QStyle::State_Selected);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The width still comes from the standard hint, which measures the item's text; only the
        // height is forced, to match the offsets the drawers use.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(ItemHeight);
        return size;
    }

private:
    TOwnerDrawComboBox* m_combo;
};

std::string Ansi(const QString& text)
{
    return qv::QStringToAnsi(text);
}

}

// --- Owner-drawn lists ------------------------------------------------------------------------

TOwnerDrawComboBox::TOwnerDrawComboBox(QWidget* parent)
    : QComboBox(parent)
{
    setItemDelegate(new OwnerDrawDelegate(this));
}

// Draws the closed combo: the style paints the frame and arrow, then DrawItem paints the current
// item into the edit field. Without a callback or a current item the field stays empty.
void TOwnerDrawComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    if (!DrawItem || currentIndex() < 0)
        return;
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    qv::QtCanvas canvas(painter);
    SetupItemFont(canvas);
    // The item keeps its list height and is centred in the field, so the fixed offsets still fit.
    // With a field 22 high starting at 3, the item starts at 3 + (22 - 16) / 2 = 6.
    const QRect item(field.left(), field.top() + (field.height() - ItemHeight) / 2, field.width(), ItemHeight);
    // The closed field is drawn as not selected, so it keeps the window colours even when the
    // combo has the focus.
    DrawItem(canvas, qv::FromQRect(item), currentIndex(), false);
}

void DrawLineStyleItem(qv::Canvas& canvas, const qv::TRect& rect, int index)
{
    const int l = rect.Left, t = rect.Top;
    // The list index is used directly as the pen style for 0 to 4. Index 5 stands for no line,
    // which a sample could not show, so it gets a text. Any other index leaves the row blank.
    if (index >= 0 && index <= 4) {
        canvas.Pen().Style = qv::TPenStyle(index);
        canvas.MoveTo(l + 5, t + 7);
        canvas.LineTo(l + 50, t + 7);
        canvas.Pen().Style = qv::psSolid;
    } else if (index == 5) {
        ItemText(canvas, rect, 5, "No line", qv::clBlack);
    }
}

// Draws the mark for one point style centred near l + 11, t + 7. The shapes use the pen and brush
// as FillItem left them, so it must run first. An index outside 0 to 4 draws nothing.
void DrawPointStyleItem(qv::Canvas& canvas, const qv::TRect& rect, int index)
{
    const int l = rect.Left, t = rect.Top;
    switch (index) {
    case 0:
        ItemText(canvas, rect, 5, "No", qv::clBlack);
        break;
    case 1:
        canvas.Rectangle(l + 10, t + 6, l + 12, t + 8);
        break;
    case 2:
        canvas.Rectangle(l + 7, t + 4, l + 16, t + 12);
        break;
    case 3:
        canvas.Ellipse(l + 7, t + 4, l + 16, t + 12);
        break;
    case 4:
        canvas.MoveTo(l + 7, t + 7);
        canvas.LineTo(l + 15, t + 7);
        canvas.MoveTo(l + 11, t + 3);
        canvas.LineTo(l + 11, t + 11);
        break;
    default:
        break;
    }
}

// Draws a series as a legend line: a sample from l + 5 to l + 45 with the point mark on it, then
// the name from l + 50. The background must be painted beforehand, as the marks are filled with
// the current brush.
void DrawSerieItem(qv::Canvas& canvas, const qv::TRect& rect, const std::string& name, qv::TColor color, int lineStyle,
    int pointStyle)
{
    const int l = rect.Left, t = rect.Top;
    ItemText(canvas, rect, 50, name, color);
    canvas.Pen().Color = color;
    // A style outside 0 to 5 is drawn as 0 so that the cast cannot produce an invalid pen style;
    // 9, for example, gives a solid line.
    canvas.Pen().Style = qv::TPenStyle(lineStyle >= 0 && lineStyle <= 5 ? lineStyle : 0);
    canvas.MoveTo(l + 5, t + 7);
    canvas.LineTo(l + 45, t + 7);
    // The mark's outline is drawn solid whatever the line style, since a dashed pen would break up
    // a shape only eight pixels wide.
    canvas.Pen().Style = qv::psSolid;
    switch (pointStyle) {
    case 1:
        canvas.Rectangle(l + 10, t + 6, l + 14, t + 10);
        break;
    case 2:
        canvas.Rectangle(l + 20, t + 4, l + 28, t + 12);
        break;
    case 3:
        canvas.Ellipse(l + 20, t + 4, l + 28, t + 12);
        break;
    case 4:
        canvas.MoveTo(l + 20, t + 7);
        canvas.LineTo(l + 28, t + 7);
        canvas.MoveTo(l + 24, t + 4);
        canvas.LineTo(l + 24, t + 11);
        break;
    default:
        break;
    }
}

const std::vector<std::pair<qv::TColor, const char*>>& StandardColors()
{
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    // The order is the order of the pickers; black comes first, and the add page relies on that
    // when it selects index 0.
    static const std::vector<std::pair<qv::TColor, const char*>> colors = {
        {qv::clBlack, "Black"}, {qv::clMaroon, "Maroon"}, {qv::clGreen, "Green"}, {qv::clOlive, "Olive"},
        {qv::clNavy, "Navy"}, {qv::clPurple, "Purple"}, {qv::clTeal, "Teal"}, {qv::clGray, "Gray"},
        {qv::clSilver, "Silver"}, {qv::clRed, "Red"}, {qv::clLime, "Lime"}, {qv::clYellow, "Yellow"},
        {qv::clBlue, "Blue"}, {qv::clFuchsia, "Fuchsia"}, {qv::clAqua, "Aqua"}, {qv::clWhite, "White"},
    };
    return colors;
}

// --- The dialog -------------------------------------------------------------------------------

namespace {

// The pages' margins and the room between their rows, in pixels.
constexpr int kPageMargin = 6;
constexpr int kRowSpacing = 4;

// Builds a colour list whose items carry the colour as an int in their data. Reading and selecting
// go through that data and not through the position, which lets SelectColor append colours that
// are not in the standard list.
TOwnerDrawComboBox* MakeColorPicker(QWidget* parent, const char* name)
{
    auto* picker = new TOwnerDrawComboBox(parent);
    picker->setObjectName(name);
    for (const auto& [color, colorName] : StandardColors())
        picker->addItem(colorName, QVariant::fromValue(int(color)));
    // The callback captures the picker that holds it, so it cannot outlive the widget. It reads
    // the colour and the name from the item at paint time, so items appended later are drawn as
    // well.
    picker->DrawItem = [picker](qv::Canvas& canvas, const qv::TRect& rect, int index, bool selected) {
        FillItem(canvas, rect, selected);
        const qv::TColor color = qv::TColor(picker->itemData(index).toInt());
        canvas.Brush().Color = color;
        // The swatch is 22 pixels wide, from 1 to 23, and leaves one pixel free above and below;
        // the name starts at 28, clear of it.
        canvas.Rectangle(rect.Left + 1, rect.Top + 1, rect.Left + 23, rect.Bottom - 1);
        canvas.Brush().Color = selected ? qv::clHighlight : qv::clWindow;
        ItemText(canvas, rect, 28, qv::QStringToAnsi(picker->itemText(index)), selected ? qv::clHighlightText : qv::clWindowText);
    };
    return picker;
}

// A list of `count` styles numbered from 0, each item drawn as its style by `drawStyle`.
TOwnerDrawComboBox* MakeStyleList(QWidget* parent, const char* name, int count,
    void (*drawStyle)(qv::Canvas&, const qv::TRect&, int))
{
    // The item texts are mere numbers and are not what the user sees: drawStyle paints each row.
    // The item's index is the style value itself, so the handlers can store currentIndex() without
    // a lookup.
    auto* list = new TOwnerDrawComboBox(parent);
    list->setObjectName(name);
    for (int i = 0; i < count; ++i)
        list->addItem(QString::number(i));
    list->DrawItem = [drawStyle](qv::Canvas& canvas, const qv::TRect& rect, int index, bool selected) {
        FillItem(canvas, rect, selected);
        drawStyle(canvas, rect, index);
    };
    return list;
}

TOwnerDrawComboBox* MakeLineList(QWidget* parent, const char* name)
{
    // Six items, 0 to 5, the range DrawLineStyleItem can draw. A new style needs a new count here,
    // a case there, and a place in the ranges checked by DrawSerieItem and LoadSelectedSerie.
    return MakeStyleList(parent, name, 6, DrawLineStyleItem);
}

TOwnerDrawComboBox* MakePointList(QWidget* parent, const char* name)
{
    // Five items, 0 to 4, matching the cases of DrawPointStyleItem; LoadSelectedSerie checks
    // against the same range.
    return MakeStyleList(parent, name, 5, DrawPointStyleItem);
}

QLineEdit* MakeEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

QCheckBox* MakeCheck(QWidget* parent, const char* name, const char* caption)
{
    auto* box = new QCheckBox(Ui(caption), parent);
    box->setObjectName(name);
    return box;
}

QComboBox* MakeDropDown(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(false);
    return combo;
}

// The button triggers the action, so whatever is connected to the action runs for each button made
// from it; aClose serves a button on all three pages. Caption and tool tip are copied once, so
// later changes to the action do not reach the button.
QPushButton* MakeButton(QWidget* parent, QAction* action, const char* name)
{
    auto* button = new QPushButton(action->text(), parent);
    button->setObjectName(name);
    button->setToolTip(action->toolTip());
    QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
    return button;
}

// Replaces the whole list. Qt makes the first item current when items are added to an empty combo
// that is not editable, so a filled list ends at index 0 and an empty one at -1.
void FillCombo(QComboBox* combo, const std::vector<std::string>& items)
{
    combo->clear();
    for (const std::string& item : items)
        combo->addItem(qv::AnsiToQString(item));
}

}

TformSetupGraph::TformSetupGraph(QWidget* parent)
    : QDialog(parent, Qt::Tool)
{
    setObjectName("formSetupGraph");
    setModal(true);

    aClose = new QAction(Ui("Zavřít"), this);
    aClose->setObjectName("aClose");
    aClose->setToolTip(Ui("Zrušit výběr"));
    aGeneral = new QAction(Ui("Potvrdit"), this);
    aGeneral->setObjectName("aGeneral");
    aGeneral->setToolTip(Ui("Potvrdit výběr"));
    aAddGraph = new QAction(Ui("Potvrdit"), this);
    aAddGraph->setObjectName("aAddGraph");
    aAddGraph->setToolTip(Ui("Potvrdit výběr"));
    aEditGraph = new QAction(Ui("Potvrdit"), this);
    aEditGraph->setObjectName("aEditGraph");
    aEditGraph->setToolTip(Ui("Potvrdit výběr"));
    aDeleteSerie = new QAction(Ui("Smazání průběhu"), this);
    aDeleteSerie->setObjectName("aDeleteSerie");
    aDeleteSerie->setToolTip(Ui("Smazat průběh"));
    connect(aClose, &QAction::triggered, this, &QDialog::reject);
    // The confirming and deleting commands run inside Guarded because a Qt slot must not let an
    // exception escape into the event loop. Closing goes straight to reject, which leaves the
    // graph as it is.
    connect(aGeneral, &QAction::triggered, this, [this] { Guarded([this] { aGeneralExecute(); }); });
    connect(aAddGraph, &QAction::triggered, this, [this] { Guarded([this] { aAddGraphExecute(); }); });
    connect(aEditGraph, &QAction::triggered, this, [this] { Guarded([this] { aEditGraphExecute(); }); });
    connect(aDeleteSerie, &QAction::triggered, this, [this] { Guarded([this] { aDeleteSerieExecute(); }); });

    // The pages fill the window without a frame, their rows close together, so that each fits
    // the size the workspace gives it (the edit page 250 x 250).
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setDocumentMode(true);
    // Without tabs the user cannot switch pages; the page is chosen in code, by ShowPage, which
    // the Prepare methods call.
    PageControl1->tabBar()->hide();
    layout->addWidget(PageControl1);
    const auto compact = [](QLayout* page) {
        page->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
        page->setSpacing(kRowSpacing);
    };

    // Graph settings.
    tsGraph = new QWidget;
    tsGraph->setObjectName("tsGraph");
    {
        auto* page = new QVBoxLayout(tsGraph);
        compact(page);
        auto* top = new QFormLayout;
        top->setSpacing(kRowSpacing);
        nadpisGraf = MakeEdit(tsGraph, "nadpisGraf");
        top->addRow(Ui("Popis grafu"), nadpisGraf);
        page->addLayout(top);
        auto* checks = new QHBoxLayout;
        graphLegenda = MakeCheck(tsGraph, "graphLegenda", "Legenda grafu");
        chbCrosshair = MakeCheck(tsGraph, "chbCrosshair", "Záměrný kříž");
        checks->addWidget(graphLegenda);
        checks->addWidget(chbCrosshair);
        page->addLayout(checks);
        // Builds the group of one axis. The fields are passed as references to the member
        // pointers, so one piece of code creates the widgets of both axes and stores them in the
        // members that PrepareGraphPage and aGeneralExecute use.
        auto axisGroup = [this](const char* title, QLineEdit*& caption, const char* captionName, const char* captionLabel,
                             QLineEdit*& min, const char* minName, const char* minLabel, QLineEdit*& max,
                             const char* maxName, const char* maxLabel, QCheckBox*& exponent, const char* exponentName,
                             QCheckBox*& line, const char* lineName, const char* lineLabel, QCheckBox*& grid,
                             const char* gridName, const char* gridLabel) {
            auto* group = new QGroupBox(Ui(title), tsGraph);
            auto* form = new QFormLayout(group);
            form->setContentsMargins(kPageMargin, kPageMargin, kPageMargin, kPageMargin);
            form->setSpacing(kRowSpacing);
            caption = MakeEdit(group, captionName);
            form->addRow(Ui(captionLabel), caption);
            min = MakeEdit(group, minName);
            form->addRow(Ui(minLabel), min);
            max = MakeEdit(group, maxName);
            form->addRow(Ui(maxLabel), max);
            auto* row = new QHBoxLayout;
            exponent = MakeCheck(group, exponentName, "E formát");
            line = MakeCheck(group, lineName, lineLabel);
            grid = MakeCheck(group, gridName, gridLabel);
            row->addWidget(exponent);
            row->addWidget(line);
            row->addWidget(grid);
            form->addRow(row);
            return group;
        };
        page->addWidget(axisGroup("Osa X", popisOsaX, "popisOsaX", "Popis osy X", xmin, "xmin", "X min", xmax, "xmax",
            "X max", eOsaX, "eOsaX", linkaOsaX, "linkaOsaX", "Osa x=0", graphGridX, "graphGridX", "Síť X"));
        page->addWidget(axisGroup("Osa Y", popisOsaY, "popisOsaY", "Popis osy Y", ymin, "ymin", "Y min", ymax, "ymax",
            "Y max", eOsaY, "eOsaY", linkaOsaY, "linkaOsaY", "Osa y=0", graphGridY, "graphGridY", "Síť Y"));
        page->addStretch(1);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(MakeButton(tsGraph, aClose, "btnCloseGraph"));
        buttons->addWidget(MakeButton(tsGraph, aGeneral, "btnGeneral"));
        page->addLayout(buttons);
    }
    PageControl1->addTab(tsGraph, QString());

    // Adding series.
    tsAddSerie = new QWidget;
    tsAddSerie->setObjectName("tsAddSerie");
    {
        auto* form = new QFormLayout(tsAddSerie);
        compact(form);
        cbOsaXAdd = MakeDropDown(tsAddSerie, "cbOsaXAdd");
        form->addRow(Ui("Osa X"), cbOsaXAdd);
        cbOsaYAdd = new QListWidget(tsAddSerie);
        cbOsaYAdd->setObjectName("cbOsaYAdd");
        form->addRow(Ui("Osa Y"), cbOsaYAdd);
        tbPopisGrafAdd = MakeEdit(tsAddSerie, "tbPopisGrafAdd");
        form->addRow(Ui("Název průběhu"), tbPopisGrafAdd);
        cbColorAdd = MakeColorPicker(tsAddSerie, "cbColorAdd");
        form->addRow(Ui("Barva"), cbColorAdd);
        cbLineAdd = MakeLineList(tsAddSerie, "cbLineAdd");
        form->addRow(Ui("Typ čáry"), cbLineAdd);
        cbPointAdd = MakePointList(tsAddSerie, "cbPointAdd");
        form->addRow(Ui("Tvar bodu"), cbPointAdd);
        cbLockAdd = MakeCheck(tsAddSerie, "cbLockAdd", "Lock");
        form->addRow(cbLockAdd);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(MakeButton(tsAddSerie, aClose, "btnCloseAdd"));
        buttons->addWidget(MakeButton(tsAddSerie, aAddGraph, "btnAddGraph"));
        form->addRow(buttons);
    }
    PageControl1->addTab(tsAddSerie, QString());

    // Editing series.
    tsEditSerie = new QWidget;
    tsEditSerie->setObjectName("tsEditSerie");
    {
        auto* form = new QFormLayout(tsEditSerie);
        compact(form);
        cbSeriesEdit = new TOwnerDrawComboBox(tsEditSerie);
        cbSeriesEdit->setObjectName("cbSeriesEdit");
        // Each row looks its series up by name while painting, so it shows the series' present
        // colour and styles and needs no copy of them. A name that is not found leaves just the
        // background.
        cbSeriesEdit->DrawItem = [this](qv::Canvas& canvas, const qv::TRect& rect, int index, bool selected) {
            FillSerieItem(canvas, rect, selected);
            if (!TargetGraph)
                return;
            const int serie = TargetGraph->FindSerie(Ansi(cbSeriesEdit->itemText(index)));
            if (serie < 0)
                return;
            const TSerie& s = TargetGraph->Serie(serie);
            DrawSerieItem(canvas, rect, s.SerieName, s.SerieColor, s.LineStyle, s.PointStyle);
        };
        // The activated signal comes from a choice by the user and not from setCurrentIndex, so
        // PrepareEditPage has to call LoadSelectedSerie itself after selecting the first series.
        connect(cbSeriesEdit, &QComboBox::activated, this, [this] { LoadSelectedSerie(); });
        form->addRow(Ui("Průběh"), cbSeriesEdit);
        cbOsaXEdit = MakeDropDown(tsEditSerie, "cbOsaXEdit");
        form->addRow(Ui("Osa X"), cbOsaXEdit);
        cbOsaYEdit = MakeDropDown(tsEditSerie, "cbOsaYEdit");
        form->addRow(Ui("Osa Y"), cbOsaYEdit);
        tbPopisGrafEdit = MakeEdit(tsEditSerie, "tbPopisGrafEdit");
        form->addRow(Ui("Název průběhu"), tbPopisGrafEdit);
        cbColorEdit = MakeColorPicker(tsEditSerie, "cbColorEdit");
        form->addRow(Ui("Barva"), cbColorEdit);
        cbLineEdit = MakeLineList(tsEditSerie, "cbLineEdit");
        form->addRow(Ui("Typ čáry"), cbLineEdit);
        cbPointEdit = MakePointList(tsEditSerie, "cbPointEdit");
        form->addRow(Ui("Tvar bodu"), cbPointEdit);
        // Lock beside the delete button, the two buttons that end the dialog below them: three
        // buttons in a row would not fit the page's width.
        auto* lockRow = new QHBoxLayout;
        cbLockEdit = MakeCheck(tsEditSerie, "cbLockEdit", "Lock");
        lockRow->addWidget(cbLockEdit);
        lockRow->addStretch(1);
        lockRow->addWidget(MakeButton(tsEditSerie, aDeleteSerie, "btnDeleteSerie"));
        form->addRow(lockRow);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(MakeButton(tsEditSerie, aClose, "btnCloseEdit"));
        buttons->addWidget(MakeButton(tsEditSerie, aEditGraph, "btnEditGraph"));
        form->addRow(buttons);
    }
    PageControl1->addTab(tsEditSerie, QString());

    // The title, the axis captions and the series names go into the model file as 8-bit text:
    // they take only the characters it can hold.
    for (QLineEdit* text : {nadpisGraf, popisOsaX, popisOsaY, tbPopisGrafAdd, tbPopisGrafEdit})
        KeepToModelCodePage(*text, ReportRefusedToModel);

    ShowPage(tsGraph);
    // No button is the default: Enter in a field must not close the dialog and drop what was typed.
    qv::KeepDefaultButtonOnly(*this);
}

// Shows the message of a failed command and returns normally. Since the handlers call accept()
// last, a failure leaves the dialog open with the typed texts, so the user can correct them;
// changes made to the graph before the exception remain.
void TformSetupGraph::Guarded(const std::function<void()>& command)
{
    try {
        command();
    } catch (const std::exception& e) {
        qv::ShowErrorMessage(e.what());
    }
}

void TformSetupGraph::MarkModified()
{
    if (OnModelModified)
        OnModelModified();
}

// Selects the item whose data equals the colour, appending one if there is none. An appended
// colour stays in the list, so selecting it again finds it and adds no duplicate.
void TformSetupGraph::SelectColor(QComboBox* picker, qv::TColor color)
{
    int index = picker->findData(QVariant::fromValue(int(color)));
    if (index < 0) {
        // A colour outside the standard list (from a model file) stays as it is.
        picker->addItem(qv::AnsiToQString(qv::ColorToString(color)), QVariant::fromValue(int(color)));
        index = picker->count() - 1;
    }
    picker->setCurrentIndex(index);
}

// Reads the colour from the item's data, which also covers appended items. With nothing selected
// the result is black.
qv::TColor TformSetupGraph::SelectedColor(const QComboBox* picker)
{
    const int index = picker->currentIndex();
    return index < 0 ? qv::clBlack : qv::TColor(picker->itemData(index).toInt());
}

void TformSetupGraph::ShowPage(QWidget* page)
{
    PageControl1->setCurrentWidget(page);
    // The window's least size is the shown page's: the tab widget on its own would ask for room
    // for the largest of its pages and for its hidden tab bar. The layout sets the least size
    // at once, so that a size given right after holds.
    PageControl1->setMinimumSize(page->minimumSizeHint());
    layout()->activate();
}

// Copies the state of the graph into the fields of the settings page; nothing flows back until
// aGeneralExecute runs. The graph must not be null, since it is read without a check.
void TformSetupGraph::PrepareGraphPage(TzorGraph* graph, const std::vector<std::string>& variables)
{
    FillCombo(cbOsaXAdd, variables);
    cbOsaYAdd->clear();
    for (const std::string& name : variables)
        cbOsaYAdd->addItem(qv::AnsiToQString(name));
    TargetGraph = graph;
    nadpisGraf->setText(qv::AnsiToQString(graph->nazevGrafu()));
    // The limits are shown as text by FloatToStr and read back by StrToFloat on confirming, so
    // both directions must keep to the same number format.
    xmin->setText(qv::AnsiToQString(qv::FloatToStr(graph->xMin())));
    xmax->setText(qv::AnsiToQString(qv::FloatToStr(graph->xMax())));
    ymin->setText(qv::AnsiToQString(qv::FloatToStr(graph->yMin())));
    ymax->setText(qv::AnsiToQString(qv::FloatToStr(graph->yMax())));
    popisOsaX->setText(qv::AnsiToQString(graph->popisX()));
    popisOsaY->setText(qv::AnsiToQString(graph->popisY()));
    eOsaX->setChecked(graph->xExponent());
    eOsaY->setChecked(graph->yExponent());
    linkaOsaX->setChecked(graph->xNull());
    linkaOsaY->setChecked(graph->yNull());
    graphGridX->setChecked(graph->xGrid());
    graphGridY->setChecked(graph->yGrid());
    graphLegenda->setChecked(graph->isLegend());
    chbCrosshair->setChecked(graph->isCrosshair());
    ShowPage(tsGraph);
    // Each showing starts in the title field, not on the button last pressed.
    nadpisGraf->setFocus();
}

void TformSetupGraph::PrepareAddPage(TzorGraph* graph, const std::vector<std::string>& variables)
{
    FillCombo(cbOsaXAdd, variables);
    cbOsaYAdd->clear();
    for (const std::string& name : variables) {
        auto* item = new QListWidgetItem(qv::AnsiToQString(name), cbOsaYAdd);
        // The rows get check boxes because one confirmation can add several series:
        // aAddGraphExecute creates one for each checked row and ignores which row is highlighted.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    TargetGraph = graph;
    cbOsaXAdd->setCurrentIndex(cbOsaXAdd->count() > 0 ? 0 : -1);
    cbOsaYAdd->setCurrentRow(-1);
    cbOsaYAdd->clearSelection();
    // The name is a suggestion and may be taken already. With Serie-1 and Serie-3 present the
    // count is 2, so Serie-3 is proposed again; aAddGraphExecute then turns it into Serie-3-1.
    tbPopisGrafAdd->setText(QString("Serie-%1").arg(graph->SerieCount() + 1));
    cbColorAdd->setCurrentIndex(0);
    cbLineAdd->setCurrentIndex(0);
    cbPointAdd->setCurrentIndex(0);
    ShowPage(tsAddSerie);
}

// The order matters: the graph must be set and both variable lists filled before
// LoadSelectedSerie, which looks up the selected series in the graph and its variables in those
// lists.
void TformSetupGraph::PrepareEditPage(TzorGraph* graph, const std::vector<std::string>& variables)
{
    TargetGraph = graph;
    FillCombo(cbOsaXEdit, variables);
    FillCombo(cbOsaYEdit, variables);
    cbSeriesEdit->clear();
    for (int i = 0; i < graph->SerieCount(); ++i)
        cbSeriesEdit->addItem(qv::AnsiToQString(graph->Serie(i).SerieName));
    cbSeriesEdit->setCurrentIndex(graph->SerieCount() > 0 ? 0 : -1);
    LoadSelectedSerie();
    ShowPage(tsEditSerie);
}

// Returns the index of the chosen series in the graph, or -1 when there is no graph, no selection
// or no series of that name. The lookup goes by name, so series names have to be unique for it to
// hit the right one.
int TformSetupGraph::FindSelectedSerie() const
{
    if (!TargetGraph || cbSeriesEdit->currentIndex() < 0)
        return -1;
    return TargetGraph->FindSerie(Ansi(cbSeriesEdit->currentText()));
}

void TformSetupGraph::LoadSelectedSerie()
{
    const int index = FindSelectedSerie();
    if (index < 0)
        return;
    const TSerie& serie = TargetGraph->Serie(index);
    // The match is exact and case-sensitive, as names differing in case are distinct entries. A
    // variable that is not in the list gives -1, which leaves the drop-down without a selection.
    cbOsaXEdit->setCurrentIndex(cbOsaXEdit->findText(qv::AnsiToQString(serie.VarX), Qt::MatchExactly | Qt::MatchCaseSensitive));
    cbOsaYEdit->setCurrentIndex(cbOsaYEdit->findText(qv::AnsiToQString(serie.VarY), Qt::MatchExactly | Qt::MatchCaseSensitive));
    tbPopisGrafEdit->setText(qv::AnsiToQString(serie.SerieName));
    SelectColor(cbColorEdit, serie.SerieColor);
    // A style outside 0 to 4 leaves the list without a selection; confirming then stores 0, since
    // aEditGraphExecute raises -1 to 0.
    cbPointEdit->setCurrentIndex(serie.PointStyle >= 0 && serie.PointStyle <= 4 ? serie.PointStyle : -1);
    cbLockEdit->setChecked(serie.Locked);
    const int line = serie.LineStyle;
    // A line style outside 0 to 5 is shown as item 1. A stored 7, for example, selects 1, and 1 is
    // what confirming writes back.
    cbLineEdit->setCurrentIndex(line == 0 || line == 2 || line == 3 || line == 4 || line == 5 ? line : 1);
}

void TformSetupGraph::aGeneralExecute()
{
    TzorGraph* graph = TargetGraph;
    if (!graph)
        return;
    // The texts are applied before the limits are parsed, so they stay set even if a limit below
    // does not convert and the method ends with an exception.
    graph->SetnazevGrafu(Ansi(nadpisGraf->text()));
    graph->SetpopisX(Ansi(popisOsaX->text()));
    graph->SetpopisY(Ansi(popisOsaY->text()));
    // Each axis is set as a whole, so a range typed beyond the old one is not cut by the old
    // opposite limit. When a maximum does not convert, its minimum is still taken, as the
    // limits before a faulty one are.
    const double newXMin = qv::StrToFloat(Ansi(xmin->text()));
    double newXMax;
    try {
        newXMax = qv::StrToFloat(Ansi(xmax->text()));
    } catch (...) {
        graph->SetxMin(newXMin);
        // Rethrown so that Guarded reports the bad number; the rest of the settings is skipped and
        // the dialog stays open.
        throw;
    }
    graph->SetXRange(newXMin, newXMax);
    const double newYMin = qv::StrToFloat(Ansi(ymin->text()));
    double newYMax;
    try {
        newYMax = qv::StrToFloat(Ansi(ymax->text()));
    } catch (...) {
        graph->SetyMin(newYMin);
        throw;
    }
    graph->SetYRange(newYMin, newYMax);
    graph->SetxExponent(eOsaX->isChecked());
    graph->SetyExponent(eOsaY->isChecked());
    graph->SetxNull(linkaOsaX->isChecked());
    graph->SetyNull(linkaOsaY->isChecked());
    graph->SetxGrid(graphGridX->isChecked());
    graph->SetyGrid(graphGridY->isChecked());
    graph->SetisLegend(graphLegenda->isChecked());
    graph->SetisCrosshair(chbCrosshair->isChecked());
    graph->Repaint();
    MarkModified();
    accept();
}

void TformSetupGraph::aAddGraphExecute()
{
    TzorGraph* graph = TargetGraph;
    if (!graph)
        return;
    const std::string typed = Ansi(tbPopisGrafAdd->text());
    if (typed.empty()) {
        qv::ShowMessage("Není zádán název průběhu");
        return;
    }
    // The names are kept in one string with a # on both sides of each, so that only whole names
    // match: with #Serie-10# in it, a search for #Serie-1# finds nothing.
    std::string used = "#";
    for (int i = 0; i < graph->SerieCount(); ++i)
        used += graph->Serie(i).SerieName + "#";
    // An index of -1, meaning no selection, becomes style 0.
    const int lineStyle = std::max(0, cbLineAdd->currentIndex());
    std::string candidate = typed;
    for (int row = 0; row < cbOsaYAdd->count(); ++row) {
        QListWidgetItem* item = cbOsaYAdd->item(row);
        if (item->checkState() != Qt::Checked)
            continue;
        // Finds a free name by appending -1, -2 and so on to the typed one. With A typed, no A in
        // the graph and three rows checked, the series become A, A-1 and A-2; if A exists already,
        // they become A-1, A-2 and A-3.
        for (int k = 1; used.find("#" + candidate + "#") != std::string::npos; ++k)
            candidate = typed + "-" + std::to_string(k);
        // The name is recorded at once, so the next checked row sees it as taken.
        used += candidate + "#";
        TSerie& serie = graph->AddSerie(candidate);
        serie.SerieColor = SelectedColor(cbColorAdd);
        serie.PointStyle = std::max(0, cbPointAdd->currentIndex());
        serie.LineStyle = std::uint8_t(lineStyle);
        serie.VarX = Ansi(cbOsaXAdd->currentText());
        serie.VarY = Ansi(item->text());
        serie.Locked = cbLockAdd->isChecked();
    }
    graph->Repaint();
    MarkModified();
    accept();
}

void TformSetupGraph::aEditGraphExecute()
{
    TzorGraph* graph = TargetGraph;
    if (!graph)
        return;
    // All checks come before the first assignment, so a refused name leaves the series unchanged
    // and the dialog open.
    const std::string name = Ansi(tbPopisGrafEdit->text());
    if (name.empty()) {
        qv::ShowMessage("Není zádán název průběhu");
        return;
    }
    const int index = FindSelectedSerie();
    if (index < 0)
        return;
    for (int i = 0; i < graph->SerieCount(); ++i) {
        // The series itself is left out of the comparison, otherwise confirming without renaming
        // would be refused as a duplicate. Uniqueness matters because FindSelectedSerie and the
        // drawing of the series list look series up by name.
        if (i != index && graph->Serie(i).SerieName == name) {
            qv::ShowMessage("Průběh s tím názvem již existuje");
            return;
        }
    }
    TSerie& serie = graph->Serie(index);
    serie.SerieName = name;
    serie.SerieColor = SelectedColor(cbColorEdit);
    serie.PointStyle = std::max(0, cbPointEdit->currentIndex());
    serie.LineStyle = std::uint8_t(std::max(0, cbLineEdit->currentIndex()));
    // Without a selection the variable is stored as an empty name.
    serie.VarX = cbOsaXEdit->currentIndex() < 0 ? std::string() : Ansi(cbOsaXEdit->currentText());
    serie.VarY = cbOsaYEdit->currentIndex() < 0 ? std::string() : Ansi(cbOsaYEdit->currentText());
    serie.Locked = cbLockEdit->isChecked();
    graph->Repaint();
    MarkModified();
    accept();
}

void TformSetupGraph::aDeleteSerieExecute()
{
    const int index = FindSelectedSerie();
    if (index < 0)
        return;
    const std::string name = TargetGraph->Serie(index).SerieName;
    // The question is a UTF-8 text while series names are held in the 8-bit code page, so the name
    // is converted before it is joined in.
    const std::string question = "Přejete si smazat průběh " + qv::CodePageToUtf8(name) + "?";
    if (qv::MessageDlg(question, qv::MsgDlgType::Confirmation, qv::mbYes | qv::mbNo) == qv::mrNo)
        return;
    // The index was taken before the question and is still the right one, as the dialog is modal
    // and nothing here changes the series in between. The series list keeps the old name, but the
    // dialog closes and PrepareEditPage refills the list at the next showing.
    TargetGraph->DeleteSerie(index);
    MarkModified();
    accept();
}
