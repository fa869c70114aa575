// The main window: construction, pages, menu, status bar and the file commands.
#include "app/unitModel.h"

#include "app/FormPlacement.h"
#include "app/ModelEditor.h"
#include "app/ModelImages.h"
#include "app/unitCalculator.h"
#include "app/unitFrameGraph.h"
#include "app/unitParameters.h"
#include "app/unitPublic.h"
#include "app/zorGraph.h"
#include "app/zorVersion.h"
#include "platform/CodePage.h"
#include "platform/Files.h"
#include "platform/Graphics.h"
#include "platform/QtConvert.h"
#include "platform/Shell.h"
#include "richtext/edit/RVEdit.h"
#include "script/fs_iinterpreter.h"
#include "script/fs_iparser.h"
#include "script/fs_itools.h"
#include "script/fs_tree.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>

namespace {

// Ties the model editor, the graph workspace and the text editor into one window and carries a
// model between them and its file. User commands arrive as actions, run mostly through Guarded,
// and end in NewModel, LoadModel, SaveModel or a compile or run. They share ModelModified,
// ModelFileName and the enabled state of the run actions: an edit passes through MarkModelEdited,
// which drops the compiled state, and the New and Open commands ask AskSaveModel before they
// replace the model. Saving reads the graphs through a PanelSource, and loading writes them
// through a ModelFileTarget.
TformModel* g_instance = nullptr;

const char kAskSave[] = "Přejete si uložit aktuální model?";
const char kModelUndefined[] = " Model: undefined";
// The model file holds the text in the ANSI code page: %1 its number, %2 the characters left out.
const char kCharactersRefused[] = "Model v kódové stránce Windows-%1 nemůže obsahovat znaky „%2“; nebyly vloženy.";
const char kStatusEditModel[] = " Status: edit model";
const char kStatusNotice[] = " Modelovací pracoviště";

// Pixel widths of the status panels, 710 in all. The first three are fixed and the last is a
// minimum, since that panel stretches. CreateStatusBar and the range checks of the panel accessors
// use the count 4 as well, so a further panel means changing them together.
constexpr int kStatusWidths[4] = {160, 220, 250, 80};

// For the literals of this source, which hold Czech text in UTF-8. Texts that come from the model
// are ANSI and go through qv::AnsiToQString instead; mixing the two would garble accented letters.
QString Utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// A hint "short|long" gives the tool tip and the status tip.
void SetHint(QAction* action, const QString& hint)
{
    // "Cut|Cuts the selection" has its bar at 3, so the tool tip is "Cut" and the status tip
    // starts at position 4. A hint without a bar serves as both.
    int bar = hint.indexOf('|');
    action->setToolTip(bar < 0 ? hint : hint.left(bar));
    action->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// The rich-text editor whose document area has the keyboard focus: the editor itself or its
// viewport (a table's cell editor is an editor of its own); nullptr for any other widget.
TCustomZozaRizaEdit* FocusedRichTextEditor(QWidget* focused)
{
    if (auto* editor = qobject_cast<TCustomZozaRizaEdit*>(focused))
        return editor;
    // Keyboard focus may sit on the viewport, a child of the editor, so the parent is tried too.
    // The comparison with viewport() keeps out other children of the editor, such as a widget
    // placed beside the document area.
    auto* owner = focused ? qobject_cast<TCustomZozaRizaEdit*>(focused->parentWidget()) : nullptr;
    return owner && owner->viewport() == focused ? owner : nullptr;
}

// The model file's view of the graph workspace: its visible panels in dock order.
class WorkspacePanels : public ModelFile::PanelSource {
public:
    explicit WorkspacePanels(const TframeGraph& frame)
        : m_frame(frame)
    {
    }

    // Builds a fresh snapshot on each call, with the sizes the panels have at that moment. A
    // visible panel without a graph is still listed, and its graph member keeps its default value.
    std::vector<ModelFile::Panel> ModelFilePanels() const override
    {
        std::vector<ModelFile::Panel> panels;
        for (TmyPanel* source : m_frame.Panels()) {
            if (!TframeGraph::IsPanelVisible(source))
                continue;
            ModelFile::Panel panel;
            panel.type = source->PanelType;
            panel.position = source->PanelPosition;
            panel.width = source->width();
            panel.height = source->height();
            if (const TzorGraph* graph = source->Graph())
                panel.graph = GraphOf(*graph);
            panels.push_back(std::move(panel));
        }
        return panels;
    }

private:
    // The braced lists fill the axis and series structs by position, so their order here must
    // follow the field order there. Workbench in LoadModel is the reverse direction: a property
    // added to one of the two has to be added to the other, or it is lost between saving and
    // loading.
    static ModelFile::Graph GraphOf(const TzorGraph& graph)
    {
        ModelFile::Graph result;
        result.title = graph.nazevGrafu();
        result.legend = graph.isLegend();
        result.crossHair = graph.isCrosshair();
        result.x = {graph.popisX(), graph.xMin(), graph.xMax(), graph.xExponent(), graph.xGrid(), graph.xNull()};
        result.y = {graph.popisY(), graph.yMin(), graph.yMax(), graph.yExponent(), graph.yGrid(), graph.yNull()};
        for (int i = 0; i < graph.SerieCount(); ++i) {
            const TSerie& serie = graph.Serie(i);
            result.series.push_back(
                {serie.SerieName, serie.VarX, serie.VarY, serie.LineStyle, serie.SerieColor, serie.PointStyle, serie.Locked});
        }
        return result;
    }

    // A reference, so the frame must outlive this object for as long as ModelFilePanels can be
    // called.
    const TframeGraph& m_frame;
};

// _Exit runs no destructors and no atexit handlers, and need not write out buffered output, so the
// open C streams are flushed first. Whatever else must be finished has to be done before this
// call.
void EndProcess(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

}

TformModel::TformModel(QWidget* parent)
    : QMainWindow(parent)
{
    setObjectName("formModel");
    setWindowTitle("Quorvix");
    SetFormFont(*this, "MS Sans Serif");
    resize(800, 601);
    CenterOnScreen(*this);
    ProcessExit = EndProcess;
    g_instance = this;
    fsScript1 = std::make_unique<fs::TfsScript>();
    // The handler keeps a pointer to this window, which owns the script, so the two go away
    // together.
    fsScript1->OnYield = [this](fs::TfsScript&) { HandleMessagesInRun(); };

    // The order matters from here on. The tool bars and the menu place actions that CreateActions
    // has made, and FormCreate comes last because its NewModel call uses the editor, the gauge and
    // the status panels.
    CreateActions();
    OpenDialog1.filter = "Model|*.qvm|Model (mxml)|*.mxml";
    OpenDialog1.defaultExt = "*.qvm";
    // Resolved against the current directory once, at construction, so a later change of that
    // directory does not move the folder the dialogs start in.
    OpenDialog1.initialDir = QDir::current().filePath("model").toStdString();
    SaveDialog1.filter = "Model|*.qvm";
    SaveDialog1.defaultExt = "*.qvm";
    SaveDialog1.initialDir = OpenDialog1.initialDir;
    CreatePages();
    CreateMenu();
    CreateStatusBar();
    FormCreate();
}

TformModel::~TformModel()
{
    if (g_instance == this)
        g_instance = nullptr;
}

TformModel* TformModel::Instance()
{
    return g_instance;
}

fs::TfsScript* TformModel::InstanceScript()
{
    // The script stays owned by the window: the pointer is borrowed, and is nullptr while no
    // window exists.
    return g_instance ? g_instance->fsScript1.get() : nullptr;
}

const char* TformModel::ProductWebPage()
{
    return "https://quorvix.org/";
}

QString TformModel::InitialVersionText()
{
    return "Verze 1.0       ";
}

void TformModel::CreateActions()
{
    alModel = new QObject(this);
    alModel->setObjectName("alModel");
    struct Row {
        QAction** action;
        const char* name;
        const char* category;
        const char* caption;
        const char* hint;
        int image;
        QKeySequence shortcut;
    };
    // Each row holds the address of a member pointer, and the loop stores the new action there.
    // The members have no usable value before the loop has run, so the group and the connections
    // must come after it.
    const Row rows[] = {
        {&aNew, "aNew", "Soubor", "Nový model", "Nový model", 0, {}},
        {&aOpen, "aOpen", "Soubor", "Otevřít model ...", "Otevřít model ...", 1, {}},
        {&aSave1, "aSave1", "Soubor", "Uložit model", "Uložit model", 2, {}},
        {&aSave2, "aSave2", "Soubor", "Uložit model jako ...", "Uložit model jako ...", 3, {}},
        {&aKalkulacka, "aKalkulacka", "Model", "Kalkulačka", "Kalkulačka", 4, {}},
        {&aKompilace, "aKompilace", "Model", "Kompilace", "Kompilace modelu", 5, {}},
        {&aModelStart, "aModelStart", "Model", "Start model", "Nový start modelu", 6, {}},
        {&aModelStop, "aModelStop", "Model", "Model stop", "Stop / Pokračuj", 8, {}},
        {&aEditParameters, "aEditParameters", "Model", "Editace parametrů", "Parametry modelu", 12, {}},
        {&aPaste, "aPaste", "Edit", "&Paste", "Paste|Inserts Clipboard contents", 9, QKeySequence(Qt::CTRL | Qt::Key_V)},
        {&aCut, "aCut", "Edit", "Cu&t", "Cut|Cuts the selection and puts it on the Clipboard", 10,
            QKeySequence(Qt::CTRL | Qt::Key_X)},
        {&aCopy, "aCopy", "Edit", "&Copy", "Copy|Copies the selection and puts it on the Clipboard", 11,
            QKeySequence(Qt::CTRL | Qt::Key_C)},
    };
    for (const Row& row : rows) {
        auto* action = new QAction(ModelImage(row.image), Utf8(row.caption), alModel);
        action->setObjectName(row.name);
        action->setProperty("category", Utf8(row.category));
        action->setProperty("imageIndex", row.image);
        SetHint(action, Utf8(row.hint));
        if (!row.shortcut.isEmpty()) {
            action->setShortcut(row.shortcut);
            action->setShortcutContext(Qt::WindowShortcut);
        }
        // The parent alModel is no widget, and a shortcut works only for an action that has been
        // added to one. Added to the window, Ctrl+X, Ctrl+C and Ctrl+V work on all three pages,
        // although only the first page's tool bar shows these actions.
        addAction(action);
        *row.action = action;
    }

    // An action group is exclusive by default. With the policy None the four stay independent
    // commands that can still be addressed as one.
    m_newRunCommands = new QActionGroup(this);
    m_newRunCommands->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (QAction* action : {aNew, aOpen, aKompilace, aModelStart})
        m_newRunCommands->addAction(action);

    // AskSaveModel returns false only when the user wanted to save and then cancelled the file
    // dialog. If saving throws, the exception leaves the inner lambda before NewModel is reached,
    // so the unsaved model stays.
    connect(aNew, &QAction::triggered, this, [this] {
        Guarded([this] {
            if (AskSaveModel())
                NewModel();
        });
    });
    connect(aSave1, &QAction::triggered, this, [this] { Guarded([this] { SaveModelCommand(); }); });
    connect(aSave2, &QAction::triggered, this, [this] { Guarded([this] { SaveModelAsCommand(); }); });
    connect(aKalkulacka, &QAction::triggered, this, [] {
        if (TformCalculator* calculator = TformCalculator::Instance())
            calculator->Execute();
    });
    connect(aOpen, &QAction::triggered, this, [this] { Guarded([this] { aOpenExecute(); }); });
    // Compile's own run-time errors reach the error box; Start shows those of its run itself.
    connect(aKompilace, &QAction::triggered, this, [this] { Guarded([this] { CompileModel(); }); });
    connect(aModelStart, &QAction::triggered, this, [this] { Guarded([this] { aModelStartExecute(); }); });
    connect(aModelStop, &QAction::triggered, this, [this] { Guarded([this] { aModelStopExecute(); }); });
    connect(aEditParameters, &QAction::triggered, this, [this] {
        Guarded([] {
            if (TformParameters* parameters = TformParameters::Instance())
                parameters->Execute();
        });
    });

    // The standard clipboard actions work on the focused edit control, whichever kind it is; in
    // the publication (or one of its cell editors) they run the rich-text editor's own commands.
    enum class Clip { Paste, Cut, Copy };
    // Returns a handler that looks up the focused widget when the action is triggered, not when it
    // is connected. A focused widget of none of the listed kinds, or no focus at all, leaves the
    // command without effect.
    auto onFocused = [this](Clip what) {
        return [this, what] {
            QWidget* focused = QApplication::focusWidget();
            if (TCustomZozaRizaEdit* rich = FocusedRichTextEditor(focused)) {
                Guarded([rich, what] {
                    rich->ExecuteAction(what == Clip::Paste ? TRVEditAction::Paste
                            : what == Clip::Cut             ? TRVEditAction::Cut
                                                            : TRVEditAction::Copy);
                });
            } else if (auto* editor = qobject_cast<QsciScintilla*>(focused)) {
                what == Clip::Paste ? editor->paste() : what == Clip::Cut ? editor->cut() : editor->copy();
            } else if (auto* line = qobject_cast<QLineEdit*>(focused)) {
                what == Clip::Paste ? line->paste() : what == Clip::Cut ? line->cut() : line->copy();
            } else if (auto* text = qobject_cast<QTextEdit*>(focused)) {
                what == Clip::Paste ? text->paste() : what == Clip::Cut ? text->cut() : text->copy();
            } else if (auto* plain = qobject_cast<QPlainTextEdit*>(focused)) {
                what == Clip::Paste ? plain->paste() : what == Clip::Cut ? plain->cut() : plain->copy();
            }
        };
    };
    connect(aPaste, &QAction::triggered, this, onFocused(Clip::Paste));
    connect(aCut, &QAction::triggered, this, onFocused(Clip::Cut));
    connect(aCopy, &QAction::triggered, this, onFocused(Clip::Copy));
}

void TformModel::CreatePages()
{
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    PageControl1->setDocumentMode(true);
    PageControl1->tabBar()->setStyleSheet("QTabBar::tab { height: 27px; }");
    setCentralWidget(PageControl1);

    // Page 0: the model editor.
    TabSheet1 = new QWidget();
    TabSheet1->setObjectName("TabSheet1");
    auto* modelLayout = new QVBoxLayout(TabSheet1);
    modelLayout->setContentsMargins(0, 0, 0, 0);
    modelLayout->setSpacing(0);

    ToolBar1 = new QToolBar(TabSheet1);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setIconSize(QSize(16, 16));
    cbLang = new QComboBox(ToolBar1);
    cbLang->setObjectName("cbLang");
    // The position in this list is the language number: C++ is 1, for instance. The editor, the
    // check text and the saved file all receive that number, so new languages belong at the end;
    // an insertion in the middle would give existing model files another language.
    cbLang->addItems({"Pascal", "C++", "JavaScript", "Visual Basic"});
    cbLang->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    SetDesignWidth(*cbLang, 89);
    ToolBar1->addWidget(cbLang);
    ToolBar1->addActions({aNew, aOpen, aSave1, aSave2});
    ToolBar1->addSeparator();
    ToolBar1->addActions({aCut, aCopy, aPaste});
    modelLayout->addWidget(ToolBar1);

    Splitter1 = new QSplitter(Qt::Horizontal, TabSheet1);
    Splitter1->setObjectName("Splitter1");
    codeEditor = new TModelEditor(Splitter1);
    Splitter1->addWidget(codeEditor);
    // The engine's symbol tree is never shown; creating it makes the engine build its global unit.
    fsTree1 = new fs::TfsTree(Splitter1);
    fsTree1->setObjectName("fsTree1");
    fsTree1->setFixedWidth(205);
    Splitter1->addWidget(fsTree1);
    fsTree1->hide();
    modelLayout->addWidget(Splitter1, 1);

    ToolBar3 = new QToolBar(TabSheet1);
    ToolBar3->setObjectName("ToolBar3");
    ToolBar3->setIconSize(QSize(16, 16));
    ToolBar3->addAction(aKompilace);
    Gauge1 = new QProgressBar(ToolBar3);
    Gauge1->setObjectName("Gauge1");
    Gauge1->setFixedSize(100, 22);
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setTextVisible(false);
    Gauge1->setStyleSheet("QProgressBar::chunk { background-color: rgb(0, 128, 0); }");
    ToolBar3->addWidget(Gauge1);
    ToolBar3->addActions({aModelStart, aModelStop, aEditParameters, aKalkulacka});
    modelLayout->addWidget(ToolBar3);

    tbErrorStatus = new TErrorStatus(TabSheet1);
    modelLayout->addWidget(tbErrorStatus);

    // Page 1: the graphical output.
    TabSheet2 = new QWidget();
    TabSheet2->setObjectName("TabSheet2");
    auto* graphLayout = new QVBoxLayout(TabSheet2);
    graphLayout->setContentsMargins(0, 0, 0, 0);
    graphLayout->setSpacing(0);
    panelVystup = new QWidget(TabSheet2);
    panelVystup->setObjectName("panelVystup");
    auto* vystupLayout = new QVBoxLayout(panelVystup);
    vystupLayout->setContentsMargins(0, 0, 0, 0);
    graphLayout->addWidget(panelVystup, 1);

    ToolBar2 = new QToolBar(TabSheet2);
    ToolBar2->setObjectName("ToolBar2");
    ToolBar2->setIconSize(QSize(16, 16));
    ToolBar2->addAction(aKompilace);
    ScrollBarWait = new QScrollBar(Qt::Horizontal, ToolBar2);
    ScrollBarWait->setObjectName("ScrollBarWait");
    ScrollBarWait->setFixedWidth(128);
    ScrollBarWait->setToolTip(Utf8("Rychlost výpočtu"));
    ToolBar2->addWidget(ScrollBarWait);
    ToolBar2->addAction(aModelStart);
    // The tool bar makes a button of its own for an action when the action is added, so the lookup
    // has to follow addAction; before it the result would be nullptr. The same action has another
    // button in ToolBar3, which this pointer does not reach.
    btnRun = qobject_cast<QToolButton*>(ToolBar2->widgetForAction(aModelStart));
    btnRun->setObjectName("btnRun");
    ToolBar2->addAction(aModelStop);
    btnPause = qobject_cast<QToolButton*>(ToolBar2->widgetForAction(aModelStop));
    btnPause->setObjectName("btnPause");
    ToolBar2->addActions({aEditParameters, aKalkulacka});
    graphLayout->addWidget(ToolBar2);

    // Page 2: the text editor.
    TabSheet3 = new QWidget();
    TabSheet3->setObjectName("TabSheet3");
    auto* textLayout = new QVBoxLayout(TabSheet3);
    textLayout->setContentsMargins(0, 0, 0, 0);
    framePublic = new TframePublic(TabSheet3);
    textLayout->addWidget(framePublic);

    // The order of these calls fixes the page numbers: 0 model, 1 graphs, 2 text. SetActivePage,
    // PageChange and ShowCheckError rely on them as plain integers.
    PageControl1->addTab(TabSheet1, PageImage(0), "Model  ");
    PageControl1->addTab(TabSheet2, PageImage(1), Utf8("Grafický výstup  "));
    PageControl1->addTab(TabSheet3, PageImage(2), Utf8("Textový editor  "));
    // Connected only after the tabs are in, because adding the first tab already changes the
    // current page. PageChange uses GraphFrame, which FormCreate creates later.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TformModel::PageChange);

    // activated reports a choice by the user and not a setCurrentIndex from code. FormCreate and
    // NewModel can therefore set the box without marking the model as edited, while LoadModel has
    // to call cbLangChange itself.
    connect(cbLang, qOverload<int>(&QComboBox::activated), this, &TformModel::cbLangChange);
    connect(codeEditor, &TModelEditor::UserChanged, this, &TformModel::codeEditorChange);
    connect(codeEditor, &TModelEditor::CharactersRefused, this, &TformModel::ReportCharactersRefused);
}

void TformModel::ReportCharactersRefused(const QString& refused)
{
    // The code page fills the lower marker, %1, and the refused characters go in last, so a "%1"
    // among them is not taken for a marker. The size is adjusted before the position is worked
    // out, because both the width and the height enter into it.
    RefusalNotice->setText(Utf8(kCharactersRefused).arg(qv::AnsiCodePage()).arg(refused));
    RefusalNotice->adjustSize();
    // Under the caret of the field that has the keyboard (the rectangle an input method is
    // told), else just above the status bar; kept on the screen.
    QPoint at = StatusBar1->mapToGlobal(QPoint(0, -RefusalNotice->height()));
    if (QWidget* focused = QApplication::focusWidget()) {
        // A widget that reports no caret rectangle gives an invalid one, and the notice then goes
        // below the widget as a whole. The 4 pixels keep it clear of the caret.
        QRect caret = focused->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        if (!caret.isValid())
            caret = focused->rect();
        at = focused->mapToGlobal(caret.bottomLeft() + QPoint(0, 4));
    }
    // A caret scrolled out of view can map to a point on no screen; the window's own screen is
    // used then.
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = this->screen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // With an area from 0 to 1919 and a notice 300 wide, a wanted x of 1800 becomes min(1800,
        // 1919 + 1 - 300) = 1620. The 1 is there because right() is the last pixel inside the
        // area. The outer max wins when the notice is wider than the screen, so the start of its
        // text stays visible.
        at.setX(std::max(area.left(), std::min(at.x(), area.right() + 1 - RefusalNotice->width())));
        at.setY(std::max(area.top(), std::min(at.y(), area.bottom() + 1 - RefusalNotice->height())));
    }
    RefusalNotice->move(at);
    RefusalNotice->show();
    RefusalNotice->raise();
    // Starting a running timer restarts it, so a second refusal gets the full ten seconds instead
    // of the rest of the first.
    m_refusalTimer->start();
}

bool TformModel::event(QEvent* event)
{
    // QMainWindow would show the tip as a temporary status bar message, which hides the panels
    // added with addWidget for as long as it stands. Returning true ends the event here.
    if (event->type() == QEvent::StatusTip)
        return true;
    return QMainWindow::event(event);
}

void TformModel::CreateMenu()
{
    mainMenuModel = menuBar();
    mainMenuModel->setObjectName("mainMenuModel");
    miSoubor = mainMenuModel->addMenu("Soubor");
    miSoubor->setObjectName("miSoubor");
    miSoubor->addActions({aNew, aOpen, aSave1, aSave2});
    miKonec = miSoubor->addAction(ModelImage(13), "Konec programu");
    miKonec->setObjectName("miKonec");
    // Goes through closeEvent like the close box, so both documents are asked about before the
    // program ends.
    connect(miKonec, &QAction::triggered, this, &QWidget::close);

    miZobrazit = mainMenuModel->addMenu("Zobrazit");
    miZobrazit->setObjectName("miZobrazit");
    miShowModel = miZobrazit->addAction("Model");
    miShowModel->setObjectName("miShowModel");
    connect(miShowModel, &QAction::triggered, this, [this] { SetActivePage(0); });
    miShowGraph = miZobrazit->addAction(Utf8("Grafický výstup  "));
    miShowGraph->setObjectName("miShowGraph");
    // SetActivePage silences PageChange, so the refresh a click on the tab would bring has to be
    // called here. The text page entry below fills its graph list for the same reason.
    connect(miShowGraph, &QAction::triggered, this, [this] {
        SetActivePage(1);
        GraphFrame->RefreshGraphs();
    });
    miShowText = miZobrazit->addAction(Utf8("Textový editor"));
    miShowText->setObjectName("miShowText");
    connect(miShowText, &QAction::triggered, this, [this] {
        SetActivePage(2);
        FillGraphCombo();
    });

    miNapoveda = mainMenuModel->addMenu(Utf8("Nápověda"));
    miNapoveda->setObjectName("miNapoveda");
    miHelp = miNapoveda->addAction(Utf8("On-line nápověda"));
    miHelp->setObjectName("miHelp");
    // A failed open is ignored.
    connect(miHelp, &QAction::triggered, this, [] { qv::ShellOpen(ProductWebPage(), qv::ShowCommand::NoActivate); });
}

void TformModel::CreateStatusBar()
{
    StatusBar1 = statusBar();
    StatusBar1->setObjectName("StatusBar1");
    StatusBar1->setSizeGripEnabled(false);
    // Panel 0 holds the notice, 1 the model's file name, 2 the editing state and 3 the version.
    // SetStatusPanelText addresses them by these numbers.
    const QString texts[4] = {Utf8(kStatusNotice), Utf8(kModelUndefined), Utf8(kStatusEditModel), InitialVersionText()};
    for (int i = 0; i < 4; ++i) {
        StatusPanels[i] = new QLabel(texts[i], StatusBar1);
        StatusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i));
        StatusPanels[i]->setFrameShape(QFrame::Panel);
        StatusPanels[i]->setFrameShadow(QFrame::Sunken);
        // As in a native status bar, the last panel reaches to the right edge of the bar.
        if (i == 3) {
            StatusPanels[i]->setMinimumWidth(kStatusWidths[i]);
            StatusPanels[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        } else {
            StatusPanels[i]->setFixedWidth(kStatusWidths[i]);
        }
        StatusBar1->addWidget(StatusPanels[i], i == 3 ? 1 : 0);
    }

    // The Qt::ToolTip flag makes the label a window of its own, though the main window still owns
    // it. ReportCharactersRefused can therefore move it in screen coordinates, and the main
    // window's edges do not clip it.
    RefusalNotice = new QLabel(this, Qt::ToolTip);
    RefusalNotice->setObjectName("RefusalNotice");
    RefusalNotice->setPalette(QToolTip::palette());
    RefusalNotice->setForegroundRole(QPalette::ToolTipText);
    RefusalNotice->setBackgroundRole(QPalette::ToolTipBase);
    RefusalNotice->setAutoFillBackground(true);
    RefusalNotice->setFrameStyle(QFrame::Box | QFrame::Plain);
    RefusalNotice->setMargin(3);
    m_refusalTimer = new QTimer(this);
    m_refusalTimer->setSingleShot(true);
    m_refusalTimer->setInterval(10000);
    connect(m_refusalTimer, &QTimer::timeout, RefusalNotice, &QWidget::hide);
}

void TformModel::FormCreate()
{
    ScrollBarWait->setMaximum(100);
    // GraphFrame has to exist before the rest of this method: the text page, the panel source and
    // NewModel all use it.
    GraphFrame = new TframeGraph(panelVystup);
    GraphFrame->setObjectName("GraphFrame");
    panelVystup->layout()->addWidget(GraphFrame);
    GraphFrame->show();
    GraphFrame->OnModelModified = [this] { ModelModified = true; };
    framePublic->Graphs = GraphFrame;
    // m_workspacePanels owns the adapter and m_panelSource only points to the source in use, which
    // SetPanelSource may exchange.
    m_workspacePanels = std::make_unique<WorkspacePanels>(*GraphFrame);
    m_panelSource = m_workspacePanels.get();
    {
        QSignalBlocker block(cbLang);
        cbLang->setCurrentIndex(0);
    }
    SetActivePage(0);
    NewModel();
    ShowFileVersion();
    // Units named in a model's uses clause are also looked up beside the program and in its
    // "unit" subfolder.
    std::string folder = QDir(QCoreApplication::applicationDirPath()).absolutePath().toStdString() + "/";
    // For a program in /opt/app this adds "/opt/app/" and "/opt/app/unit"; the slash appended
    // above separates the subfolder's name.
    fsScript1->UnitSearchPaths.Add(folder);
    fsScript1->UnitSearchPaths.Add(folder + "unit");
}

void TformModel::ShowFileVersion()
{
    TFileVersionInfo info;
    ReadFileVersionInfo(QCoreApplication::applicationFilePath().toStdString(), info);
    // Without version information in the program file the panel keeps the text from
    // InitialVersionText.
    if (info.FileVersion.empty())
        return;
    SetStatusPanelText(3, "Verze: " + qv::AnsiToQString(info.FileVersion) + "         ");
}

// Replaces the model without asking, so callers that care about unsaved changes call AskSaveModel
// first. The result is one empty graph at position 1, the skeleton text in the editor, no file
// name and no run possible.
void TformModel::NewModel()
{
    GraphFrame->VariableNames.clear();
    if (TformParameters* parameters = TformParameters::Instance())
        parameters->ClearRows();
    Gauge1->setValue(0);
    codeEditor->SetModelLines(ModelText::NewModelSkeleton());
    GraphFrame->DeleteAllGraphs();
    GraphFrame->AddGraph(1);
    SetActivePage(0);
    // A box without a selection, index -1, goes back to Pascal. Otherwise the language already
    // chosen is kept for the new model.
    if (cbLang->currentIndex() < 0) {
        QSignalBlocker block(cbLang);
        cbLang->setCurrentIndex(0);
    }
    ModelFileName.clear();
    // Set after the graphs have been exchanged, because the workspace can set this mark through
    // its OnModelModified handler. A new model has to start unmodified.
    ModelModified = false;
    SetStatusPanelText(1, Utf8(kModelUndefined));
    aModelStart->setEnabled(false);
    SetStopContinueFace(true);
    aModelStop->setEnabled(false);
}

// Takes back what belonged to the text as last compiled: the variable names, the parameter rows,
// the progress and the run actions. The graphs and their series stay, as does the file name.
// NewModel and LoadModel carry out the reset steps themselves, so a step added here may be needed
// there too.
void TformModel::MarkModelEdited()
{
    ModelModified = true;
    Gauge1->setValue(0);
    aModelStart->setEnabled(false);
    SetStopContinueFace(true);
    aModelStop->setEnabled(false);
    GraphFrame->VariableNames.clear();
    if (TformParameters* parameters = TformParameters::Instance())
        parameters->ClearRows();
    SetStatusPanelText(2, Utf8(kStatusEditModel));
}

// Changes only the look: true shows what a click would do to a halted model, false what it would
// do to a running one. Callers enable or disable the action separately. Both tool bars share this
// action, so their buttons change together, and the imageIndex property has to follow the icon.
void TformModel::SetStopContinueFace(bool canContinue)
{
    int image = canContinue ? 7 : 8;
    aModelStop->setIcon(ModelImage(image));
    aModelStop->setProperty("imageIndex", image);
    SetHint(aModelStop, Utf8(canContinue ? "Pokračovat" : "Zastavit"));
}

bool TformModel::AskSaveModel()
{
    if (!ModelModified)
        return true;
    // Any answer but Yes lets the caller go on, and the changes are then given up. A failed write
    // is not reported as false but leaves as an exception.
    if (qv::MessageDlg(kAskSave, qv::MsgDlgType::Confirmation, qv::mbYes | qv::mbNo) != qv::mrYes)
        return true;
    // Yes with the save dialog cancelled: the user wants the model kept but gave it no file.
    return SaveModelCommand();
}

bool TformModel::SaveModelCommand()
{
    // A model that has a file is written there without a dialog. NewModel clears the name, so the
    // first save of a new model always asks for one.
    if (!ModelFileName.isEmpty()) {
        SaveModel(ModelFileName);
        return true;
    }
    std::optional<std::string> path = qv::PromptForFileName(qv::FileDialogKind::Save, SaveDialog1);
    // Nothing written: the model keeps its modified mark, so closing still asks.
    if (!path)
        return false;
    SaveModel(QString::fromStdString(*path));
    return true;
}

bool TformModel::SaveModelAsCommand()
{
    // Works on a copy, so the name proposed here does not turn up in the dialog of a later first
    // save.
    qv::FileDialogOptions options = SaveDialog1;
    options.fileName = ModelFileName.toStdString();
    std::optional<std::string> path = qv::PromptForFileName(qv::FileDialogKind::Save, options);
    if (!path)
        return false;
    SaveModel(QString::fromStdString(*path));
    return true;
}

// The bytes are complete in memory before the file is touched. The name, the modified mark and the
// status panel change only after the write has succeeded, so an exception leaves the model marked
// as modified and still tied to its former file.
void TformModel::SaveModel(const QString& path)
{
    std::vector<ModelFile::Panel> panels = m_panelSource->ModelFilePanels();
    std::string bytes = ModelFile::ModelFileBytes(LanguageIndex(), codeEditor->ModelLines(), panels);
    qv::WriteFileReplacing(path.toStdString(), bytes);
    ModelFileName = path;
    ModelModified = false;
    SetStatusPanelText(1, " Model: " + QFileInfo(path).fileName());
}

void TformModel::LoadModel(const QString& path)
{
    // The whole file is read and checked first: a file that cannot be loaded leaves the model,
    // its graphs, its file name and its run state as they were.
    const ModelFile::ModelContent content = ModelFile::ReadModelContent(path.toStdString());

    GraphFrame->VariableNames.clear();
    if (TformParameters* parameters = TformParameters::Instance())
        parameters->ClearRows();
    Gauge1->setValue(0);
    aModelStart->setEnabled(false);
    SetStopContinueFace(true);
    aModelStop->setEnabled(false);
    GraphFrame->DeleteAllGraphs();

    // Receives the content piece by piece and puts it into the window. AddGraph has to come before
    // the title, axes and series of that graph, since these work on m_graph, which is nullptr
    // until then and afterwards points to the graph added last.
    class Workbench : public ModelFile::ModelFileTarget {
    public:
        explicit Workbench(TformModel& window)
            : m_window(window)
        {
        }
        void SetLanguage(int index) override
        {
            m_window.cbLang->setCurrentIndex(index);
            // Setting the box from code does not emit activated, so the handler is called
            // directly. It gets the index the box really took: a number outside the list leaves
            // the box at -1, and the editor is told the same.
            m_window.cbLangChange(m_window.cbLang->currentIndex());
        }
        void SetModelLines(const ModelText::Lines& lines) override { m_window.codeEditor->SetModelLines(lines); }
        void AddGraph(int position) override { m_graph = m_window.GraphFrame->AddGraph(position); }
        void SetGraphTitle(const std::string& title, bool legend, bool crossHair) override
        {
            m_graph->SetnazevGrafu(title);
            m_graph->SetisLegend(legend);
            m_graph->SetisCrosshair(crossHair);
        }
        void SetAxis(int which, const ModelFile::Axis& axis) override
        {
            // Both limits together, so a stored range above the current maximum is kept whole.
            if (which == 0) {
                m_graph->SetpopisX(axis.title);
                m_graph->SetXRange(axis.min, axis.max);
                m_graph->SetxExponent(axis.exponent);
                m_graph->SetxGrid(axis.grid);
                m_graph->SetxNull(axis.line0);
            } else {
                m_graph->SetpopisY(axis.title);
                m_graph->SetYRange(axis.min, axis.max);
                m_graph->SetyExponent(axis.exponent);
                m_graph->SetyGrid(axis.grid);
                m_graph->SetyNull(axis.line0);
            }
        }
        void AddSerie(const ModelFile::Serie& serie) override
        {
            // A reference into the graph, so the assignments below set up the stored series; with
            // a copy they would be lost.
            TSerie& added = m_graph->AddSerie(serie.name);
            added.VarX = serie.varX;
            added.VarY = serie.varY;
            added.LineStyle = static_cast<std::uint8_t>(serie.line);
            added.SerieColor = serie.color;
            added.PointStyle = serie.point;
            added.Locked = serie.lock;
        }

    private:
        TformModel& m_window;
        TzorGraph* m_graph = nullptr;
    } workbench(*this);
    content.ApplyTo(workbench);

    // Set before the compile, so the window already names the loaded model should CompileModel
    // throw.
    ModelFileName = path;
    SetStatusPanelText(1, " Model: " + QFileInfo(path).fileName());
    CompileModel();
}

// Returns false when the user backs out, either at the save question or in the file dialog; a file
// that cannot be read throws instead. The save question comes first, so a model saved there stays
// saved even if no file is then chosen.
bool TformModel::aOpenExecute()
{
    if (!AskSaveModel())
        return false;
    std::optional<std::string> path = qv::PromptForFileName(qv::FileDialogKind::Open, OpenDialog1);
    if (!path)
        return false;
    LoadModel(QString::fromStdString(*path));
    SetActivePage(0);
    return true;
}

void TformModel::SetPanelSource(const ModelFile::PanelSource* source)
{
    // The source is borrowed: the caller has to keep it alive until another is set. A nullptr
    // brings back the window's own workspace.
    m_panelSource = source ? source : m_workspacePanels.get();
}

int TformModel::LanguageIndex() const
{
    return cbLang->currentIndex();
}

std::string TformModel::BuildCheckText() const
{
    return ModelText::BuildCheckText(codeEditor->ModelLines(), LanguageIndex());
}

void TformModel::ShowCheckError(const QString& unitName, const QString& message, int errorColumn, int errorLine)
{
    tbErrorStatus->SetStatusText(unitName.isEmpty() ? message : unitName + ": " + message);
    int first = ModelText::FindSectionLine(codeEditor->ModelLines(), 0);
    // Turns the reported column and line into a caret position in the editor, counted from the
    // line that FindSectionLine finds for section 0.
    ModelText::CaretPosition caret = ModelText::ErrorCaret(first, errorColumn, errorLine);
    codeEditor->SetCaret(caret.line, caret.column);
    // On the model page the editor takes the focus, and from the graph page the window switches
    // over to it. The text page is left alone, so writing there is not interrupted; the message
    // and the caret wait on the model page.
    if (PageControl1->currentIndex() == 0)
        codeEditor->setFocus();
    else if (PageControl1->currentIndex() == 1)
        SetActivePage(0);
}

void TformModel::ShowCheckError(const std::string& unitName, const std::string& message, const std::string& errorPosition)
{
    QString unit = qv::AnsiToQString(unitName);
    QString text = qv::AnsiToQString(message);
    // The message is shown before the position is read, so it stands even when that fails.
    tbErrorStatus->SetStatusText(unit.isEmpty() ? text : unit + ": " + text);
    fs::TfsPoint point = fs::PositionToPoint(errorPosition);
    // X is the column and Y the line, and both are integers, so an exchange would compile
    // unnoticed. The call sets the same status text once more and then places the caret.
    ShowCheckError(unit, text, point.X, point.Y);
}

// Rebuilds the list of graph titles on the text page from nothing, so an earlier selection is not
// kept. It also passes panels that are no longer visible to FreePanel, so no pointer to such a
// panel should be held across this call.
void TformModel::FillGraphCombo()
{
    QComboBox* combo = framePublic->cbGraph;
    combo->clear();
    QStringList titles;
    for (TmyPanel* panel : GraphFrame->Panels()) {
        if (!TframeGraph::IsPanelVisible(panel)) {
            GraphFrame->FreePanel(panel);
            continue;
        }
        if (const TzorGraph* graph = panel->Graph())
            titles.append(qv::AnsiToQString(graph->nazevGrafu()));
    }
    // Without a graph the box stays empty and has no selection.
    if (titles.isEmpty())
        return;
    // Sorted as the user reads them: case-insensitive, by the user's collation.
    std::stable_sort(titles.begin(), titles.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(a.toLower(), b.toLower()) < 0;
    });
    combo->addItems(titles);
    combo->setCurrentIndex(0);
}

void TformModel::SetActivePage(int page)
{
    // setCurrentIndex calls PageChange before it returns, and the raised counter makes PageChange
    // leave at once. A counter rather than a flag lets calls nest: the inner one goes from 2 back
    // to 1, and the outer one stays covered.
    ++m_programPageChange;
    PageControl1->setCurrentIndex(page);
    --m_programPageChange;
}

QString TformModel::StatusPanelText(int panel) const
{
    // A panel number outside 0 to 3 reads as an empty text, and SetStatusPanelText ignores it.
    if (panel < 0 || panel >= 4)
        return {};
    return StatusPanels[panel]->text();
}

void TformModel::SetStatusPanelText(int panel, const QString& text)
{
    if (panel >= 0 && panel < 4)
        StatusPanels[panel]->setText(text);
}

// The language is part of the saved model and of the check text, so changing it counts as an edit
// and makes a new compile necessary.
void TformModel::cbLangChange(int index)
{
    codeEditor->SetLanguage(index);
    MarkModelEdited();
}

void TformModel::codeEditorChange()
{
    MarkModelEdited();
}

void TformModel::PageChange(int page)
{
    // Reached with a zero counter only when the user changes the page. Callers of SetActivePage
    // refresh what they need themselves.
    if (m_programPageChange > 0)
        return;
    if (page == 1)
        GraphFrame->RefreshGraphs();
    else if (page == 2)
        FillGraphCombo();
}

// Qt does not support exceptions that pass through its signal dispatch, so a command that can
// throw is run through here.
void TformModel::Guarded(const std::function<void()>& handler)
{
    qv::Guarded(handler);
}

void TformModel::closeEvent(QCloseEvent* event)
{
    // The publication is asked about first; Cancel keeps the program, and both documents, open.
    if (!framePublic->AskSavePublication()) {
        event->ignore();
        return;
    }
    // A close event does not pass through Guarded, so a failed save has to be caught here before
    // it reaches Qt's event loop.
    try {
        // Yes with the save dialog cancelled keeps the program open, the model unsaved.
        if (!AskSaveModel()) {
            event->ignore();
            return;
        }
    } catch (const std::exception& error) {
        // The model could not be saved: say why and keep the program, and the model, open.
        qv::ShowErrorMessage(error.what());
        event->ignore();
        return;
    }
    event->accept();
    // A run caught in a stretch without its wait step ends as by the model's own Stop, so
    // that none of it goes on while the process ends.
    if (m_runStretch > 0)
        ModelStop();
    // With EndProcess set this does not return, so the window's destructor does not run. Anything
    // that has to happen at the end belongs above this line.
    ProcessExit(0);
}
