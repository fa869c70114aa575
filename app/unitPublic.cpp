// The publication frame: its components, the font boxes, the graph and table insertion and the
// question about unsaved changes. The commands are in unitPublic_Actions.cpp, the links in
// unitPublic_Links.cpp and the tool bar images in unitPublic_Images.cpp.
#include "app/unitPublic.h"

#include "app/unitFrameGraph.h"
#include "app/unitGraphSize.h"
#include "app/zorGraph.h"
#include "platform/Bitmap.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/RVAPopup.h"
#include "richtext/ui/RVFontCombos.h"
#include "richtext/ui/RVRuler.h"
#include "richtext/ui/RulerControl.h"
#include "richtext/ui/ZozaRizaActions.h"
#include "richtext/ui/ZozaRizaActions_Files.h"
#include "richtext/ui/ZozaRizaActions_Styles.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <vector>

namespace {

const char kNoData[] = "Nejsou k dispozici žádná data";

// The colour dialog's custom colours: greys from white to black.
constexpr qv::TColor kGreys[16] = {0xFFFFFF, 0xF0F0F0, 0xE4E4E4, 0xD6D6D6, 0xC8C8C8, 0xBBBBBB, 0xAEAEAE, 0xA0A0A0,
    0x939393, 0x868686, 0x787878, 0x6B6B6B, 0x5D5D5D, 0x505050, 0x282828, 0x000000};

// Header cells are this wide, in pixels.
constexpr int kHeaderCellWidth = 140;

QToolBar* NewToolBar(QWidget* parent, const char* name, const char* caption)
{
    auto* bar = new QToolBar(parent);
    bar->setObjectName(name);
    bar->setWindowTitle(caption);
    bar->setIconSize(QSize(16, 16));
    bar->setMovable(false);
    return bar;
}

// The cool bar's bands: each tool bar as wide as all its buttons, side by side while they fit the
// frame's width and wrapped onto further rows when they do not, so that no command is hidden
// behind a tool bar's extension button. A band that starts a row always starts one. The bar is
// never narrower than its widest band.
class BandLayout : public QLayout {
public:
    explicit BandLayout(QWidget* parent)
        : QLayout(parent)
    {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(0);
    }
    ~BandLayout() override
    {
        for (const Band& band : m_bands)
            delete band.item;
    }

    void AddBand(QWidget* bar, bool startsRow)
    {
        addChildWidget(bar);
        m_bands.push_back({new QWidgetItem(bar), startsRow});
        invalidate();
    }

    void addItem(QLayoutItem* item) override { m_bands.push_back({item, false}); }
    int count() const override { return int(m_bands.size()); }
    QLayoutItem* itemAt(int index) const override
    {
        return index >= 0 && index < count() ? m_bands[size_t(index)].item : nullptr;
    }
    QLayoutItem* takeAt(int index) override
    {
        if (index < 0 || index >= count())
            return nullptr;
        QLayoutItem* item = m_bands[size_t(index)].item;
        m_bands.erase(m_bands.begin() + index);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return Arrange(QRect(0, 0, std::max(width, Widest()), 0), false); }
    QSize minimumSize() const override { return QSize(Widest(), heightForWidth(Widest())); }
    QSize sizeHint() const override
    {
        // The rows the bands start themselves, each as wide as its bands.
        int width = 0, row = 0;
        for (const Band& band : m_bands) {
            if (band.item->isEmpty())
                continue;
            if (band.startsRow)
                row = 0;
            row += band.item->sizeHint().width();
            width = std::max(width, row);
        }
        return QSize(width, heightForWidth(width));
    }
    void setGeometry(const QRect& rect) override
    {
        QLayout::setGeometry(rect);
        Arrange(rect, true);
    }

private:
    struct Band {
        QLayoutItem* item;
        bool startsRow;
    };

    int Widest() const
    {
        int widest = 0;
        for (const Band& band : m_bands)
            if (!band.item->isEmpty())
                widest = std::max(widest, band.item->sizeHint().width());
        return widest;
    }

    // Places the bands in the rectangle (when `place`) and returns the height of their rows.
    int Arrange(const QRect& rect, bool place) const
    {
        int x = rect.x(), y = rect.y(), rowHeight = 0;
        for (const Band& band : m_bands) {
            if (band.item->isEmpty())
                continue;
            const QSize size = band.item->sizeHint();
            if (x > rect.x() && (band.startsRow || x + size.width() > rect.x() + rect.width())) {
                x = rect.x();
                y += rowHeight;
                rowHeight = 0;
            }
            if (place)
                band.item->setGeometry(QRect(x, y, size.width(), size.height()));
            x += size.width();
            rowHeight = std::max(rowHeight, size.height());
        }
        return y + rowHeight - rect.y();
    }

    std::vector<Band> m_bands;
};

// The font sizes the size box applies, as the font dialog allows them.
constexpr int kMinFontSize = 1;
constexpr int kMaxFontSize = 100;

// Empties a cell and gives it one paragraph of 8-bit text in text and paragraph style 0.
void SetCellText(TRVTableCellData& cell, const std::string& text, qv::TColor color)
{
    cell.Clear();
    cell.AddParaText(text, 0, 0);
    cell.SetColor(color);
}

}

TframePublic::TframePublic(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("framePublic");
    // The form's components with their stored values, then the construction steps.
    CreateComponents();
    CreateActions();
    CreateToolBars();
    CreateMenu();
    RVAPopupMenu1->SetActionList(RVActionList1);
    BindColorPickers();
    cmbFont->setCompleter(nullptr);
    cmbFontSize->setCompleter(nullptr);
    Localize();
    // The font boxes show the caret's font from the start, not from the first change of style.
    rvePublicCurTextStyleChanged();
    // The ruler fitted the editor's text width to the printer's page, which counts as a change
    // of a document that saves its layout; the empty publication has nothing to save yet.
    rvePublic->Modified = false;
}

TframePublic::~TframePublic()
{
    // The print component and the control panel refer to the editor; they go first.
    delete RVAControlPanel1;
    RVPrint1.reset();
    delete rvePublic;
}

void TframePublic::CreateComponents()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The cool bar: three bands on the first row, one band on each of the next two; bands that
    // do not fit the width wrap onto further rows.
    CoolBar1 = new QWidget(this);
    CoolBar1->setObjectName("CoolBar1");
    auto* bands = new BandLayout(CoolBar1);
    ToolBarMain = NewToolBar(CoolBar1, "ToolBarMain", "Main");
    ToolBarCellBorders = NewToolBar(CoolBar1, "ToolBarCellBorders", "Cell Borders");
    ToolBarTable = NewToolBar(CoolBar1, "ToolBarTable", "Table");
    ToolBarFormatting = NewToolBar(CoolBar1, "ToolBarFormatting", "Formatting");
    ToolBarFont = NewToolBar(CoolBar1, "ToolBarFont", "Font");
    bands->AddBand(ToolBarMain, true);
    bands->AddBand(ToolBarCellBorders, false);
    bands->AddBand(ToolBarTable, false);
    bands->AddBand(ToolBarFormatting, true);
    bands->AddBand(ToolBarFont, true);
    layout->addWidget(CoolBar1);

    cmbFont = new TRVFontComboBox(ToolBarFont);
    cmbFont->setObjectName("cmbFont");
    cmbFont->setEditable(true);
    cmbFont->setMinimumWidth(160);
    ToolBarFont->addWidget(cmbFont);
    cmbFontSize = new TRVFontSizeComboBox(ToolBarFont);
    cmbFontSize->setObjectName("cmbFontSize");
    cmbFontSize->setEditable(true);
    cmbFontSize->setMinimumWidth(50);
    ToolBarFont->addWidget(cmbFontSize);
    ToolBarFont->addSeparator();
    cbGraph = new QComboBox(ToolBarFont);
    cbGraph->setObjectName("cbGraph");
    cbGraph->setMinimumWidth(160);
    ToolBarFont->addWidget(cbGraph);
    btnInsertTable = new QToolButton(ToolBarFont);
    btnInsertTable->setObjectName("btnInsertTable");
    btnInsertTable->setText("Tabulka");
    btnInsertTable->setToolTip(QString::fromUtf8("Vložit tabulku dat do textu"));
    ToolBarFont->addWidget(btnInsertTable);
    btnInsertGraph = new QToolButton(ToolBarFont);
    btnInsertGraph->setObjectName("btnInsertGraph");
    btnInsertGraph->setText("Graf");
    btnInsertGraph->setToolTip(QString::fromUtf8("Vložit graf do textu"));
    ToolBarFont->addWidget(btnInsertGraph);
    connect(btnInsertTable, &QToolButton::clicked, this, [this] { Guarded([this] { btnInsertTableClick(); }); });
    connect(btnInsertGraph, &QToolButton::clicked, this, [this] { Guarded([this] { btnInsertGraphClick(); }); });

    RVStyle1 = NewPublicationStyleSheet();
    rvePublic = CreateEditor();
    rvePublic->setObjectName("rvePublic");
    rvePublic->SetStyle(RVStyle1.get());
    SetUpPublicationEditor(*rvePublic);
    rvePublic->OnCurTextStyleChanged = [this](TCustomZozaRizaEdit&) { rvePublicCurTextStyleChanged(); };
    RVAPopupMenu1 = new TRVAPopupMenu(rvePublic);
    RVAPopupMenu1->setObjectName("RVAPopupMenu1");
    rvePublic->PopupMenu = RVAPopupMenu1;
    // The ruler stands directly above the editor, both as wide as the frame.
    CreateRuler();
    layout->addWidget(RVRuler1);
    layout->addWidget(rvePublic, 1);

    RVPrint1 = std::make_unique<TRVPrint>();
    RVPrint1->Owner = this;
    SetUpPublicationPrint(*RVPrint1);

    ColorDialog1 = new qv::TColorDialog();
    ColorDialog1->setParent(this);
    ColorDialog1->setObjectName("ColorDialog1");
    std::copy(std::begin(kGreys), std::end(kGreys), ColorDialog1->CustomColors.begin());

    RVAControlPanel1 = new TRVAControlPanel(this);
    RVAControlPanel1->setObjectName("RVAControlPanel1");
    SetUpPublicationControlPanel(*RVAControlPanel1, *rvePublic, *RVPrint1, ColorDialog1);
    RVAControlPanel1->SetLanguage("English (US)");
    RVAControlPanel1->SetOnMarginsChanged([this](TrvAction*, TCustomZozaRizaEdit*) { cmbFontSizeClick(); });
    // Bound as the form binds it; the library never raises this event.
    RVAControlPanel1->SetOnDownload([this](TrvAction*, const std::string&) { btnInsertTableClick(); });

    // Font boxes: Enter runs the box's click handler.
    cmbFont->installEventFilter(this);
    cmbFontSize->installEventFilter(this);
    if (cmbFont->lineEdit())
        cmbFont->lineEdit()->installEventFilter(this);
    if (cmbFontSize->lineEdit()) {
        cmbFontSize->lineEdit()->installEventFilter(this);
        connect(cmbFontSize->lineEdit(), &QLineEdit::editingFinished, this, [this] {
            // Leaving the size box applies a size typed there and not yet applied.
            if (!cmbFontSize->hasFocus() && cmbFontSize->currentText() != m_shownSizeText)
                Guarded([this] { cmbFontSizeClick(); });
        });
    }
    connect(cmbFont, qOverload<int>(&QComboBox::activated), this, [this](int) { cmbFontClick(); });
    connect(cmbFontSize, qOverload<int>(&QComboBox::activated), this, [this](int) { cmbFontSizeClick(); });
}

void TframePublic::CreateRuler()
{
    auto owned = std::make_unique<TRVRuler>();
    TRVRuler& ruler = *owned;
    // The stored values are set as a form loads them; Loaded then takes the page size from the
    // default printer, which fits the editor's text width to it, and hooks the editor.
    ruler.BeginLoading();
    RVRuler1 = new TRulerControl(std::move(owned), this);
    RVRuler1->setObjectName("RVRuler1");
    RVRuler1->setFixedHeight(23);
    ruler.SetFlat(true);
    ruler.SetMarginColor(qv::clBtnShadow);
    ruler.SetOptions(roUseDefaultPrinterWidth | roScaleRelativeToMargin);
    ruler.SetParentBackground(false);
    ruler.SetShowHint(true);
    ruler.SetTopMargin(2.54);
    ruler.SetBottomMargin(2.54);
    ruler.SetLeftMargin(0.1322916666666667);
    ruler.SetRightMargin(0.1322916666666667);
    ruler.SetDefaultTabWidth(1.27);
    ruler.TabSettings().SetDeleteCursor(qv::crDrag);
    ruler.TableEditor().SetBackGroundColor(qv::clBtnShadow);
    ruler.TableEditor().SetForeGroundColor(qv::clBtnHighlight);
    ruler.TableEditor().SetTablePosition(tpAbsolute);
    ruler.SetZozaRizaEdit(rvePublic);
    ruler.Loaded();
}

TRVRuler& TframePublic::Ruler() const { return static_cast<TRVRuler&>(RVRuler1->Ruler()); }

// ---- font boxes ---------------------------------------------------------------------------------

void TframePublic::rvePublicCurTextStyleChanged()
{
    m_updatingFontBoxes = true;
    try {
        const TFontInfo& style = RVStyle1->TextStyles()[rvePublic->GetCurTextStyleNo()];
        cmbFont->setCurrentText(qv::AnsiToQString(style.FontName));
        cmbFontClick();
        m_shownSizeText = QString::number(style.Size);
        cmbFontSize->setCurrentText(m_shownSizeText);
    } catch (...) {
        m_updatingFontBoxes = false;
        throw;
    }
    m_updatingFontBoxes = false;
}

void TframePublic::cmbFontClick()
{
    const int selected = cmbFont->findText(cmbFont->currentText(), Qt::MatchFixedString);
    const QString name = cmbFont->currentText();
    cmbFontSize->SetFontName(name);
    if (m_updatingFontBoxes)
        return;
    if (selected < 0 || cmbFont->itemText(selected).compare(name, Qt::CaseInsensitive) != 0) {
        qv::Beep();
    } else {
        cmbFont->setCurrentIndex(selected);
        ApplyFont(qv::QStringToAnsi(cmbFont->itemText(selected)), 0);
    }
    rvePublic->setFocus();
}

void TframePublic::cmbFontSizeClick()
{
    if (m_updatingFontBoxes)
        return;
    m_shownSizeText = cmbFontSize->currentText();
    bool ok = false;
    const int size = m_shownSizeText.trimmed().toInt(&ok);
    // Sizes outside what the font dialog accepts are refused as a text that is not a number.
    if (!ok || size < kMinFontSize || size > kMaxFontSize)
        qv::Beep();
    else
        ApplyFont(std::string(), size);
    rvePublic->setFocus();
}

void TframePublic::ApplyFont(const std::string& name, int size)
{
    // The font action without its dialog, holding only the one value; its dialog comes back
    // however the command ends.
    TrvActionFontEx& action = *rvActionFontEx1;
    struct DialogBack {
        TrvActionFontEx& action;
        ~DialogBack() { action.UserInterface = true; }
    } dialogBack {action};
    action.UserInterface = false;
    if (!name.empty()) {
        action.ValidProperties = rvfiFontName;
        action.Values().FontName = name;
    } else {
        action.ValidProperties = rvfiSize;
        action.Values().Size = size;
    }
    action.Execute();
}

bool TframePublic::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter) {
            const bool fontBox = watched == cmbFont || watched == cmbFont->lineEdit();
            const bool sizeBox = watched == cmbFontSize || watched == cmbFontSize->lineEdit();
            if (fontBox || sizeBox) {
                Guarded([this, fontBox] { fontBox ? cmbFontClick() : cmbFontSizeClick(); });
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- graphs and tables --------------------------------------------------------------------------

void TframePublic::btnInsertGraphClick()
{
    TformGraphSize* size = TformGraphSize::Instance();
    if (!size)
        throw qv::Exception("The picture size window does not exist");
    size->ShowModal();
    const std::string title = qv::QStringToAnsi(cbGraph->currentText());
    if (Graphs) {
        for (TmyPanel* panel : Graphs->Panels()) {
            TzorGraph* graph = panel->Graph();
            if (!graph || graph->nazevGrafu() != title)
                continue;
            const int width = size->GraphWidth();
            const int height = size->GraphHeight();
            qv::Bitmap bitmap(width, height, qv::pf24bit);
            graph->PaintPicture(bitmap.GetCanvas(), width, height);
            rvePublic->InsertPicture(std::string(), std::make_unique<TRVBitmapGraphic>(std::move(bitmap)), rvvaBaseline);
        }
    }
    // Formatted again keeping the caret after the last picture, where the user goes on writing.
    rvePublic->Reformat();
}

std::unique_ptr<TRVTableItemInfo> TframePublic::CreateDataTable(const TzorGraph& graph, bool& dataWritten)
{
    const int serieCount = graph.SerieCount();
    size_t longest = 0;
    for (int k = 0; k < serieCount; ++k)
        longest = std::max(longest, graph.Serie(k).Points.size());
    // Every point has its row, below the header row.
    if (longest > size_t(0x7FFFFFFE))
        throw qv::Exception("The series are too long for a table");
    auto table = TRVTableItemInfo::CreateWithSize(int(longest) + 1, 2 * serieCount, &rvePublic->RVData());
    table->SetColor(qv::clNone);
    table->SetBorderStyle(rvtbColor);
    table->SetCellBorderStyle(rvtbColor);
    table->SetBorderWidth(1);
    table->SetVRuleWidth(1);
    table->SetHRuleWidth(1);
    for (int k = 0; k < serieCount; ++k) {
        const TSerie& serie = graph.Serie(k);
        const int xColumn = 2 * k;
        const int yColumn = 2 * k + 1;
        TRVTableCellData* xHeader = table->GetCell(0, xColumn);
        TRVTableCellData* yHeader = table->GetCell(0, yColumn);
        xHeader->SetBestWidth(kHeaderCellWidth);
        yHeader->SetBestWidth(kHeaderCellWidth);
        SetCellText(*xHeader, serie.VarX + " [" + serie.SerieName + "]", qv::clSilver);
        SetCellText(*yHeader, serie.VarY + " [" + serie.SerieName + "]", qv::clSilver);
        for (size_t i = 0; i < serie.Points.size(); ++i) {
            const int row = int(i) + 1;
            SetCellText(*table->GetCell(row, xColumn), qv::FloatToStr(serie.Points[i].x), qv::clWhite);
            SetCellText(*table->GetCell(row, yColumn), qv::FloatToStr(serie.Points[i].y), qv::clWhite);
            dataWritten = true;
        }
    }
    return table;
}

void TframePublic::btnInsertTableClick()
{
    const std::string title = qv::QStringToAnsi(cbGraph->currentText());
    bool dataWritten = false;
    if (Graphs) {
        for (TmyPanel* panel : Graphs->Panels()) {
            const TzorGraph* graph = panel->Graph();
            if (!graph || graph->nazevGrafu() != title || graph->SerieCount() == 0)
                continue;
            // A refused insertion frees the table; nothing is reported.
            rvePublic->InsertItem(std::string(), CreateDataTable(*graph, dataWritten));
        }
    }
    if (!dataWritten)
        qv::ShowMessage(kNoData);
}

// ---- closing ------------------------------------------------------------------------------------

bool TframePublic::AskSavePublication()
{
    if (!rvePublic->Modified)
        return true;
    // Asked as the file commands ask before they replace the document, naming its file, and
    // saved by the save command, which knows the file the publication was opened from or saved
    // to (Save As for one without).
    TrvActionSave& save = *rvActionSave1;
    if (save.FindDocumentInfo(rvePublic) < 0)
        save.SetDocumentInfo(*rvePublic, RVA_DefaultFileName, RVA_DefaultFileFormat, RVA_DefaultCustomFilterIndex,
            false, false, false, false);
    return save.QueryCloseDocument(*rvePublic);
}

void TframePublic::Guarded(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const std::exception& error) {
        qv::ShowErrorMessage(error.what());
    }
}
