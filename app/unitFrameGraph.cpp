// The graph workspace.
#include "app/unitFrameGraph.h"

#include "app/unitGraph.h"
#include "app/unitGraphSize.h"
#include "app/unitTable.h"
#include "app/zorGraph.h"
#include "platform/Bitmap.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"

#include <QAction>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <set>

namespace {

// The colour of the square that marks the selected graph, painted by MarkerWidget.
const QColor MarkerColor(0, 128, 0);

// The start of the message for a graph exported under a name of no picture format; the file's
// name and " nebyl uložen." follow.
const char kNoPictureFormat[] = "Graf lze uložit jen jako obrázek BMP (.bmp) nebo JPEG (.jpg, .jpeg): soubor ";

// The images of the workspace's commands, drawn once: 0-3 add a graph at a side, 4 settings,
// 5 add series, 6 edit series, 7 fit, 8 delete series, 9 delete graph, 10 delete all graphs,
// 11 show data, 12 export.
QIcon GraphIcon(int index)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    const QColor frame(0, 0, 0);
    const QColor accent(0, 128, 0);
    const QColor red(200, 0, 0);
    // Sets its own pen and leaves it on the painter, so whatever follows is drawn in the curve's
    // colour until another pen is chosen.
    auto curve = [&](QColor colour) {
        p.setPen(QPen(colour, 1));
        p.drawPolyline(QPolygon({QPoint(2, 12), QPoint(6, 6), QPoint(9, 9), QPoint(13, 3)}));
    };
    switch (index) {
    case 0:
    case 1:
    case 2:
    case 3: {
        p.setPen(frame);
        p.setBrush(Qt::white);
        p.drawRect(1, 1, 13, 13);
        // Ordered left, right, top, bottom like the indexes 0-3, so the index picks the filled
        // side directly. Each rectangle stays inside the frame drawn before it.
        const QRect sides[] = {QRect(2, 2, 5, 12), QRect(9, 2, 5, 12), QRect(2, 2, 12, 5), QRect(2, 9, 12, 5)};
        p.fillRect(sides[index], accent);
        break;
    }
    case 4:
        p.setPen(frame);
        p.drawRect(1, 1, 13, 13);
        p.drawLine(4, 5, 11, 5);
        p.drawLine(4, 8, 11, 8);
        p.drawLine(4, 11, 11, 11);
        break;
    case 5:
        curve(accent);
        p.setPen(QPen(frame, 2));
        p.drawLine(11, 10, 11, 15);
        p.drawLine(9, 12, 14, 12);
        break;
    case 6:
        curve(accent);
        p.setPen(QPen(frame, 2));
        p.drawLine(8, 14, 14, 8);
        break;
    case 7:
        p.setPen(frame);
        p.drawLine(1, 14, 14, 14);
        p.drawLine(1, 1, 1, 14);
        curve(accent);
        // These two lines form a corner at the top right and use the green pen that the curve left
        // behind.
        p.drawLine(11, 1, 14, 1);
        p.drawLine(14, 1, 14, 4);
        break;
    case 8:
        curve(accent);
        p.setPen(QPen(red, 2));
        p.drawLine(3, 3, 13, 13);
        p.drawLine(13, 3, 3, 13);
        break;
    case 9:
    case 10:
        p.setPen(frame);
        p.setBrush(Qt::white);
        p.drawRect(1, 1, 9, 9);
        // The second sheet is the only difference between deleting one graph and deleting all; it
        // is drawn before the cross so that the cross lies over both.
        if (index == 10)
            p.drawRect(5, 5, 9, 9);
        p.setPen(QPen(red, 2));
        p.drawLine(4, 4, 13, 13);
        p.drawLine(13, 4, 4, 13);
        break;
    case 11:
        p.setPen(frame);
        p.setBrush(Qt::white);
        p.drawRect(1, 1, 13, 13);
        p.drawLine(1, 5, 14, 5);
        p.drawLine(1, 9, 14, 9);
        p.drawLine(7, 1, 7, 14);
        break;
    // Index 12 ends here, and so does any index without a case of its own.
    default:
        p.setPen(frame);
        p.setBrush(Qt::white);
        p.drawRect(1, 3, 13, 11);
        curve(accent);
        p.setPen(QPen(red, 2));
        p.drawLine(8, 1, 14, 1);
        break;
    }
    return QIcon(pixmap);
}

QString Ui(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

// The panel's marker: a filled 10 x 10 green square without outline.
class MarkerWidget : public QWidget {
public:
    explicit MarkerWidget(QWidget* parent)
        : QWidget(parent)
    {
        // Placed by hand and kept out of the panel's layout, so that it can lie over the graph's
        // corner.
        setGeometry(3, 3, 10, 10);
        // A click on the marker goes through to what lies beneath it, so the green square is no
        // dead spot when a graph is selected with the mouse.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), MarkerColor);
    }
};

// Returns the extension with its dot and in lower case: \"a/Plot.JPG\" gives \".jpg\". Only '/' is
// taken as a folder separator.
std::string LowerExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder: in \"run.1/plot\" the dot is at 3 and the
    // slash at 5, so there is no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string ext = path.substr(dot);
    // The parameter is unsigned because tolower is undefined for the negative values that bytes
    // above 127 can have as plain char.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

}

// --- TmyPanel ---------------------------------------------------------------------------------

TmyPanel::TmyPanel(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

// Meant to be called once for each panel with a graph that is not null, since every call makes
// another marker. The graph becomes the panel's child and is destroyed with it.
void TmyPanel::SetGraph(TzorGraph* graph)
{
    m_graph = graph;
    graph->setParent(this);
    static_cast<QVBoxLayout*>(layout())->addWidget(graph);
    m_marker = new MarkerWidget(this);
    m_marker->setObjectName("marker");
    // The marker and the graph are siblings that overlap, so the marker has to be raised to be
    // seen.
    m_marker->raise();
    m_marker->show();
}

// hide() and show() end up here too, so closing by the button takes the same path as a direct
// call.
void TmyPanel::setVisible(bool visible)
{
    // Has to be read before the base call changes the state. It is true when the panel is hidden
    // and is to be shown, or the other way round.
    const bool changed = isHidden() == visible;
    QWidget::setVisible(visible);
    // The zone also holds the grabber bar, which would otherwise stay behind as an empty strip.
    if (m_zone)
        m_zone->setVisible(visible);
    // Reported last, when panel and zone already have their new state, because the receiver looks
    // through the panels for visible ones.
    if (changed && OnVisibleChange)
        OnVisibleChange(this, visible);
}

// --- TframeGraph ------------------------------------------------------------------------------

TframeGraph::TframeGraph(QWidget* parent)
    : QWidget(parent)
{
    setObjectName("frameGraph");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setFixedHeight(27);
    ToolBar1->setMovable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    layout->addWidget(ToolBar1);

    panelDock = new QWidget(this);
    panelDock->setObjectName("panelDock");
    auto* dockLayout = new QVBoxLayout(panelDock);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch of 1 gives the dock site all the height that the toolbar leaves.
    layout->addWidget(panelDock, 1);

    PopupMenuGraph = new QMenu(this);
    PopupMenuGraph->setObjectName("PopupMenuGraph");

    formSetupGraph = new TformSetupGraph(this);
    // Goes through MarkModified, which looks up the frame's handler at the time of the call, so
    // OnModelModified may be set or changed later.
    formSetupGraph->OnModelModified = [this] { MarkModified(); };
    formTable = new TformTable(this);

    // Comes last because it fills the toolbar and the popup menu created above.
    CreateActions();
}

TframeGraph::~TframeGraph()
{
    // Panels go first, so no visibility notification reaches a half-destroyed frame.
    for (TmyPanel* panel : m_panels)
        panel->OnVisibleChange = nullptr;
}

// Builds the actions from one table and then places the same action objects in the toolbar and in
// the popup menu, so their text, image and enabled state are shared.
void TframeGraph::CreateActions()
{
    struct Spec {
        // The address of the member that receives the new action; the members are read further
        // down, once the loop has filled them.
        QAction** action;
        const char* name;
        const char* caption;
        const char* hint;
        int image;
        // Null for the four commands that add a graph: they need a side as argument and are
        // connected in the second loop.
        void (TframeGraph::*handler)();
    };
    const Spec specs[] = {
        {&aAddLeftGraph, "aAddLeftGraph", "Přidat levý graf", "Přidat levý graf", 0, nullptr},
        {&aAddRightGraph, "aAddRightGraph", "Přidat pravý graf", "Přidat pravý graf", 1, nullptr},
        {&aAddTopGraph, "aAddTopGraph", "Přidat horní graf", "Přidat horní graf", 2, nullptr},
        {&aAddBottomGraph, "aAddBottomGraph", "Přidat dolní graf", "Přidat dolní graf", 3, nullptr},
        {&aSetupGraph, "aSetupGraph", "Nastavení grafu", "Nastavení grafu", 4, &TframeGraph::aSetupGraphExecute},
        {&aAddLine, "aAddLine", "Přídaní průběhu", "Přidání průběhu ", 5, &TframeGraph::aAddLineExecute},
        {&aEditLine, "aEditLine", "Úprava průběhu", "Úprava průběhu", 6, &TframeGraph::aEditLineExecute},
        {&aFitAxis, "aFitAxis", "Přispůsobit graf hodnotám", "Přizpůsobit graf hodnotám", 7, &TframeGraph::aFitAxisExecute},
        {&aDeleteLine, "aDeleteLine", "Vymazat všechny průběhy", "Vymazat všechny průběhy", 8, &TframeGraph::aDeleteLineExecute},
        {&aDeleteGraph, "aDeleteGraph", "Vymazat graf", "Vymazat graf", 9, &TframeGraph::aDeleteGraphExecute},
        {&aDeleteAllGraph, "aDeleteAllGraph", "Vymazat všechny grafy", "Vymazat všechny grafy", 10, &TframeGraph::aDeleteAllGraphExecute},
        {&aShowTable, "aShowTable", "Zobrazit data", "Zobrazit data", 11, &TframeGraph::aShowTableExecute},
        {&aExport, "aExport", "Export grafu", "Export grafu", 12, &TframeGraph::aExportExecute},
    };
    for (const Spec& spec : specs) {
        QAction* action = new QAction(GraphIcon(spec.image), Ui(spec.caption), this);
        action->setObjectName(spec.name);
        action->setToolTip(Ui(spec.hint));
        action->setStatusTip(Ui(spec.hint));
        *spec.action = action;
        if (spec.handler) {
            auto handler = spec.handler;
            // The handler pointer is copied into the lambda because `spec` and the table are gone
            // when the action fires. Guarded keeps exceptions from leaving the slot.
            connect(action, &QAction::triggered, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
        }
    }
    // The numbers are the side codes that InsertZone understands: 1 left, 2 right, 3 top, 4
    // bottom.
    const std::pair<QAction*, int> sides[] = {{aAddLeftGraph, 1}, {aAddRightGraph, 2}, {aAddTopGraph, 3}, {aAddBottomGraph, 4}};
    for (const auto& [action, side] : sides) {
        const int s = side;
        connect(action, &QAction::triggered, this, [this, s] {
            Guarded([this, s] {
                // AddGraph does not report a change itself, so the command does it afterwards.
                AddGraph(s);
                MarkModified();
            });
        });
    }

    ToolBar1->addAction(aAddLeftGraph);
    ToolBar1->addAction(aAddRightGraph);
    ToolBar1->addAction(aAddTopGraph);
    ToolBar1->addAction(aAddBottomGraph);
    ToolBar1->addSeparator();
    ToolBar1->addAction(aSetupGraph);
    if (auto* button = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(aSetupGraph)))
        button->setCheckable(true);
    ToolBar1->addAction(aFitAxis);
    ToolBar1->addSeparator();
    ToolBar1->addAction(aDeleteGraph);
    ToolBar1->addAction(aDeleteAllGraph);
    ToolBar1->addSeparator();
    ToolBar1->addAction(aAddLine);
    ToolBar1->addAction(aEditLine);
    ToolBar1->addAction(aDeleteLine);
    ToolBar1->addSeparator();
    ToolBar1->addAction(aExport);
    ToolBar1->addSeparator();
    ToolBar1->addAction(aShowTable);

    PopupMenuGraph->addAction(aSetupGraph);
    // A separate item, because its text differs from the caption of aFitAxis. It only triggers
    // that action, so the command still runs through a single connection.
    QAction* fitItem = PopupMenuGraph->addAction(aFitAxis->icon(), Ui("Přizpůsobit graf hodnotám"));
    fitItem->setObjectName("miFitAxis");
    connect(fitItem, &QAction::triggered, aFitAxis, &QAction::trigger);
    PopupMenuGraph->addAction(aDeleteGraph);
    PopupMenuGraph->addAction(aDeleteAllGraph);
    PopupMenuGraph->addSeparator();
    PopupMenuGraph->addAction(aAddLine);
    PopupMenuGraph->addAction(aEditLine);
    PopupMenuGraph->addAction(aDeleteLine);
    PopupMenuGraph->addSeparator();
    PopupMenuGraph->addAction(aAddLeftGraph);
    PopupMenuGraph->addAction(aAddRightGraph);
    PopupMenuGraph->addAction(aAddTopGraph);
    PopupMenuGraph->addAction(aAddBottomGraph);
    PopupMenuGraph->addSeparator();
    PopupMenuGraph->addAction(aExport);
    PopupMenuGraph->addSeparator();
    PopupMenuGraph->addAction(aShowTable);
    QMenu* save = PopupMenuGraph->addMenu(Ui("Uložit data"));
    save->addAction(Ui("Na disk"));
    save->addAction(Ui("Do paměti"));
    save->menuAction()->setVisible(false);
    QMenu* load = PopupMenuGraph->addMenu(Ui("Načíst data"));
    load->addAction(Ui("Z disku"));
    load->addAction(Ui("Z paměti"));
    load->menuAction()->setVisible(false);
    PopupMenuGraph->addSeparator();
}

void TframeGraph::MarkModified()
{
    if (OnModelModified)
        OnModelModified();
}

// All the dialogs of the workspace are opened through here, so setting ShowModal replaces the
// blocking exec() for each of them.
int TframeGraph::RunModal(QDialog& dialog)
{
    return ShowModal ? ShowModal(dialog) : dialog.exec();
}

void TframeGraph::Guarded(const std::function<void()>& command)
{
    // Shows the message of any std::exception and returns normally; whatever the command did
    // before it threw stays done.
    try {
        command();
    } catch (const std::exception& e) {
        qv::ShowErrorMessage(e.what());
    }
}

// Asks isHidden and not isVisible: a panel inside a window or page that is not shown at the moment
// is not visible to Qt, yet it has not been closed. The difference matters because AddGraph and
// CollectVisiblePanels destroy the panels that fail this test.
bool TframeGraph::IsPanelVisible(const TmyPanel* panel)
{
    return !panel->isHidden();
}

// --- Dock site --------------------------------------------------------------------------------

void TframeGraph::InsertZone(QWidget* zone, int side)
{
    // Any unknown side is treated as left.
    if (side < 1 || side > 4)
        side = 1;
    auto* dockLayout = static_cast<QVBoxLayout*>(panelDock->layout());
    // The first zone fills the dock site alone, and its side has no effect.
    if (!m_root) {
        m_root = zone;
        dockLayout->addWidget(zone);
        zone->show();
        return;
    }
    // The dock site is a tree of splitters with two children each, and every insertion wraps the
    // whole former tree. Graph 1, then 2 at the right, then 3 at the bottom gives a horizontal
    // pair (1, 2) above 3, with 3 across the full width.
    auto* splitter = new QSplitter(side <= 2 ? Qt::Horizontal : Qt::Vertical, panelDock);
    splitter->setChildrenCollapsible(false);
    dockLayout->removeWidget(m_root);
    // Left and top put the new zone first, right and bottom put it second, since a splitter lays
    // its children out from left to right or from top to bottom.
    if (side == 1 || side == 3) {
        splitter->addWidget(zone);
        splitter->addWidget(m_root);
    } else {
        splitter->addWidget(m_root);
        splitter->addWidget(zone);
    }
    // Moving a widget to a new parent can leave it hidden, so both are shown explicitly.
    m_root->show();
    zone->show();
    // The new panel takes half of the dock site along its side and the panels there the other
    // half, whatever size hints the splitter would go by.
    const int extent = side <= 2 ? panelDock->width() : panelDock->height();
    // A dock site 801 pixels wide gives 400 for each side. The minimum of 1 covers a site that has
    // no size yet, where both halves would be 0.
    const int half = std::max(1, extent / 2);
    splitter->setSizes({half, half});
    m_root = splitter;
    dockLayout->addWidget(splitter);
    splitter->show();
}

void TframeGraph::RemoveZone(QWidget* zone)
{
    auto* dockLayout = static_cast<QVBoxLayout*>(panelDock->layout());
    QWidget* node = zone;
    // Take the zone out and fold every splitter left with a single child into its parent.
    while (true) {
        // Read before the node is deleted, because it cannot be asked for its parent afterwards.
        QWidget* parent = node->parentWidget();
        auto* splitter = qobject_cast<QSplitter*>(parent);
        // The last remaining zone: the dock site becomes empty, and the next InsertZone starts a
        // new tree.
        if (node == m_root) {
            dockLayout->removeWidget(node);
            m_root = nullptr;
            delete node;
            return;
        }
        delete node;
        if (!splitter)
            return;
        // Deleting the child has already taken it out of the splitter, so a pair now counts 1.
        if (splitter->count() != 1)
            return;
        QWidget* survivor = splitter->widget(0);
        if (splitter == m_root) {
            dockLayout->removeWidget(splitter);
            // The survivor has to leave the splitter before that is deleted, because a widget
            // destroys its children with it.
            survivor->setParent(panelDock);
            dockLayout->addWidget(survivor);
            m_root = survivor;
            survivor->show();
            delete splitter;
            return;
        }
        auto* outer = qobject_cast<QSplitter*>(splitter->parentWidget());
        if (!outer)
            return;
        const int at = outer->indexOf(splitter);
        // The survivor takes the exact place of the inner splitter, so the order of the neighbours
        // in the outer one does not change. It is thereby moved out before the inner splitter is
        // deleted.
        outer->replaceWidget(at, survivor);
        survivor->show();
        delete splitter;
        return;
    }
}

// Destroys the panel together with its zone, grabber and graph, so pointers to any of them are
// invalid afterwards. A panel that is not in the list is ignored.
void TframeGraph::FreePanel(TmyPanel* panel)
{
    auto it = std::find(m_panels.begin(), m_panels.end(), panel);
    if (it == m_panels.end())
        return;
    // The panel leaves the list and loses its handler before anything is deleted, so no loop over
    // m_panels meets a dying panel and no notification comes from one.
    m_panels.erase(it);
    panel->OnVisibleChange = nullptr;
    RemoveZone(panel->Zone());
}

// --- Panels -----------------------------------------------------------------------------------

TzorGraph* TframeGraph::AddGraph(int side, int, int)
{
    std::set<int> used;
    // Walks over a copy because FreePanel erases from m_panels during the loop.
    for (TmyPanel* panel : std::vector<TmyPanel*>(m_panels)) {
        if (IsPanelVisible(panel)) {
            const QString name = panel->objectName();
            bool ok = false;
            // The number is read back from the object name: \"panel_12\" without its first six
            // characters gives 12. The name format set below must therefore stay the same.
            const int number = name.mid(QString("panel_").size()).toInt(&ok);
            if (ok)
                used.insert(number);
            panel->Marker()->hide();
        } else {
            // Closed panels are destroyed here and their numbers are not recorded, so they become
            // free again.
            FreePanel(panel);
        }
    }
    // Takes the lowest free number: with panels 1 and 3 open the new one is 2. The zone, panel,
    // graph and title all use it.
    int n = 1;
    while (used.count(n))
        ++n;

    auto* zone = new QWidget(panelDock);
    zone->setObjectName(QString("zone_%1").arg(n));
    auto* zoneLayout = new QVBoxLayout(zone);
    zoneLayout->setContentsMargins(0, 0, 0, 0);
    zoneLayout->setSpacing(0);
    // The bar on top of the zone, 14 pixels high to hold the 13-pixel close button, which the
    // stretch pushes to the right end.
    auto* grabber = new QWidget(zone);
    grabber->setObjectName("grabber");
    grabber->setFixedHeight(14);
    grabber->setAutoFillBackground(true);
    QPalette palette = grabber->palette();
    palette.setColor(QPalette::Window, QColor(212, 208, 200));
    grabber->setPalette(palette);
    auto* grabberLayout = new QHBoxLayout(grabber);
    grabberLayout->setContentsMargins(2, 0, 1, 0);
    grabberLayout->addStretch(1);
    auto* closeButton = new QToolButton(grabber);
    closeButton->setObjectName("closeButton");
    closeButton->setText(QString::fromUtf8("×"));
    closeButton->setAutoRaise(true);
    closeButton->setFixedSize(13, 13);
    grabberLayout->addWidget(closeButton);
    zoneLayout->addWidget(grabber);

    auto* panel = new TmyPanel(zone);
    panel->setObjectName(QString("panel_%1").arg(n));
    panel->PanelType = "g";
    panel->PanelPosition = side;
    // Set before the panel can be hidden, because setVisible passes the state on to the zone and
    // FreePanel removes the panel through it.
    panel->m_zone = zone;
    zoneLayout->addWidget(panel, 1);
    // The button only hides the panel. Deleting it here would destroy the button while its own
    // click is still being handled; the next AddGraph or CollectVisiblePanels frees it.
    connect(closeButton, &QToolButton::clicked, panel, [panel] { panel->hide(); });

    auto* graph = new TzorGraph(panel);
    graph->SetPopupMenu(PopupMenuGraph);
    graph->SetyMax(10);
    graph->SetxMax(10);
    graph->SetpopisX("");
    graph->SetpopisY("");
    graph->SetxExponent(false);
    graph->SetyExponent(false);
    graph->SetisAntialiased(false);
    // A press of any mouse button on the graph makes it the current one, so the commands of the
    // popup menu apply to the graph under the mouse.
    graph->OnMouseDown = [this](TzorGraph* sender, Qt::MouseButton, int, int) { SelectGraph(sender); };
    graph->setObjectName(QString("graph%1").arg(n));
    graph->SetnazevGrafu("Graf " + std::to_string(n));
    panel->SetGraph(graph);

    m_panels.push_back(panel);
    InsertZone(zone, side);
    // Attached only after the zone is in place, so that showing it during the insertion does not
    // set off a new selection.
    panel->OnVisibleChange = [this](TmyPanel* sender, bool visible) { VisibilityChanged(sender, visible); };
    // The new graph becomes current; its marker is already visible from SetGraph, and those of the
    // other panels were hidden in the loop above.
    m_currentGraph = graph;
    return graph;
}

void TframeGraph::DeleteAllGraphs()
{
    // FreePanel erases the front entry each time, which is what ends the loop. The dock site is
    // left empty, and aDeleteAllGraphExecute adds a new graph afterwards.
    while (!m_panels.empty())
        FreePanel(m_panels.front());
}

void TframeGraph::ClearAllSeries()
{
    // Includes panels that are closed but not yet freed. Nothing is erased from the list here, so
    // no copy is needed.
    for (TmyPanel* panel : m_panels) {
        TzorGraph* graph = panel->Graph();
        for (int i = 0; i < graph->SerieCount(); ++i)
            graph->ClearSerie(i);
        graph->Repaint();
    }
}

// Not a mere query: closed panels are destroyed on the way, so pointers to them or to their graphs
// must not be used after the call. The result keeps the order of m_panels.
std::vector<TmyPanel*> TframeGraph::CollectVisiblePanels()
{
    std::vector<TmyPanel*> visible;
    for (TmyPanel* panel : std::vector<TmyPanel*>(m_panels)) {
        if (IsPanelVisible(panel))
            visible.push_back(panel);
        else
            FreePanel(panel);
    }
    return visible;
}

void TframeGraph::RefreshGraphs()
{
    for (TmyPanel* panel : CollectVisiblePanels())
        panel->Graph()->Repaint();
}

// Leaves at most one marker visible. A graph that belongs to no panel hides them all and leaves
// the current graph as it was.
void TframeGraph::SelectGraph(TzorGraph* graph)
{
    for (TmyPanel* panel : m_panels) {
        const bool selected = panel->Graph() == graph;
        panel->Marker()->setVisible(selected);
        if (selected)
            m_currentGraph = graph;
    }
}

// Chooses the visible panel that was added last. All visible markers are hidden first, so just one
// is showing at the end; with no visible panel nothing changes.
void TframeGraph::SelectLastVisible()
{
    TmyPanel* last = nullptr;
    for (TmyPanel* panel : m_panels) {
        if (IsPanelVisible(panel)) {
            panel->Marker()->hide();
            last = panel;
        }
    }
    if (last) {
        last->Marker()->show();
        m_currentGraph = last->Graph();
    }
}

// Runs inside the panel's own setVisible, so it only moves the selection and must not free the
// panel that called it.
void TframeGraph::VisibilityChanged(TmyPanel*, bool)
{
    SelectLastVisible();
}

// --- Commands ---------------------------------------------------------------------------------

void TframeGraph::aSetupGraphExecute()
{
    TzorGraph* graph = CurrentGraph();
    if (!graph)
        return;
    // The add and edit commands use this same window, so each of them prepares its page, title and
    // size anew before showing it.
    formSetupGraph->PrepareGraphPage(graph, VariableNames);
    formSetupGraph->setWindowTitle(" " + aSetupGraph->text());
    formSetupGraph->resize(340, 360);
    RunModal(*formSetupGraph);
}

void TframeGraph::aAddLineExecute()
{
    TzorGraph* graph = CurrentGraph();
    if (!graph)
        return;
    // A series is chosen from the model's variables, so without any the window is not opened.
    if (VariableNames.empty()) {
        qv::ShowMessage("Nejsou k dispozici žádné proměnné modelu");
        return;
    }
    formSetupGraph->PrepareAddPage(graph, VariableNames);
    formSetupGraph->setWindowTitle(" " + aAddLine->text());
    formSetupGraph->resize(250, 310);
    RunModal(*formSetupGraph);
}

void TframeGraph::aEditLineExecute()
{
    TzorGraph* graph = CurrentGraph();
    if (!graph)
        return;
    formSetupGraph->TargetGraph = graph;
    // Tells the user that there is nothing to edit and leaves before the edit page is prepared.
    if (graph->SerieCount() == 0) {
        qv::ShowMessage("Nejsou k dispozici průběhy");
        return;
    }
    formSetupGraph->PrepareEditPage(graph, VariableNames);
    formSetupGraph->setWindowTitle(" " + aEditLine->text());
    formSetupGraph->resize(250, 250);
    RunModal(*formSetupGraph);
}

void TframeGraph::aFitAxisExecute()
{
    TzorGraph* graph = CurrentGraph();
    if (!graph)
        return;
    graph->FitAxis();
    MarkModified();
}

void TframeGraph::aDeleteLineExecute()
{
    TzorGraph* graph = CurrentGraph();
    if (!graph)
        return;
    if (qv::MessageDlg("Přejete si smazat všechny průběhy?", qv::MsgDlgType::Confirmation, qv::mbYes | qv::mbNo) == qv::mrNo)
        return;
    // Deletes from the front until none is left; counting an index upwards would skip series, as
    // the others move down after each deletion.
    while (graph->SerieCount() > 0)
        graph->DeleteSerie(0);
    graph->Repaint();
    MarkModified();
}

void TframeGraph::aDeleteGraphExecute()
{
    TzorGraph* graph = CurrentGraph();
    if (!graph)
        return;
    if (qv::MessageDlg("Přejete si smazat graf?", qv::MsgDlgType::Confirmation, qv::mbYes | qv::mbNo) == qv::mrNo)
        return;
    for (TmyPanel* panel : m_panels) {
        if (panel->Graph() == graph) {
            FreePanel(panel);
            // The loop must end right after FreePanel, which erases from m_panels and so
            // invalidates the loop's iterator.
            break;
        }
    }
    // The deleted graph was the current one, so another has to be selected before the next command
    // asks for it.
    SelectLastVisible();
    // The workspace is not left empty: deleting the last graph brings up a new one with number 1.
    if (m_panels.empty())
        AddGraph(1);
    MarkModified();
}

void TframeGraph::aDeleteAllGraphExecute()
{
    if (qv::MessageDlg("Přejete si smazat všechny grafy?", qv::MsgDlgType::Confirmation, qv::mbYes | qv::mbNo) == qv::mrNo)
        return;
    DeleteAllGraphs();
    AddGraph(1);
    MarkModified();
}

void TframeGraph::aShowTableExecute()
{
    TzorGraph* graph = CurrentGraph();
    if (!graph)
        return;
    // The table is filled before it opens, from the graph that is current at that moment.
    formTable->Fill(*graph);
    RunModal(*formTable);
}

// Not sensitive to case: \"Plot.JPG\" is accepted, \"plot.png\" and a name without an extension
// are not.
bool TframeGraph::IsPictureFileName(const std::string& path)
{
    const std::string ext = LowerExtension(path);
    return ext == ".bmp" || ext == ".jpg" || ext == ".jpeg";
}

bool TframeGraph::ExportGraph(TzorGraph& graph, const std::string& path, int width, int height)
{
    // Refuses the name before anything is drawn or written, so a false result leaves no file
    // behind.
    if (!IsPictureFileName(path))
        return false;
    qv::Bitmap bitmap(width, height, qv::pf24bit);
    // The graph is painted anew at the requested size, independent of the size it has on the
    // screen.
    graph.PaintPicture(bitmap.GetCanvas(), width, height);
    // The check above leaves only .jpg and .jpeg for the code after this branch.
    if (LowerExtension(path) == ".bmp") {
        bitmap.SaveToFile(path);
        return true;
    }
    qv::JpegImage jpeg;
    jpeg.CompressionQuality = 90;
    jpeg.ProgressiveEncoding = false;
    jpeg.Grayscale = false;
    jpeg.Assign(bitmap);
    jpeg.SaveToFile(path);
    return true;
}

void TframeGraph::aExportExecute()
{
    TzorGraph* graph = CurrentGraph();
    if (!graph)
        return;
    qv::FileDialogOptions options;
    options.defaultExt = "*.jpg";
    options.filter = "JPEG Image File (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp";
    const std::optional<std::string> path = qv::PromptForFileName(qv::FileDialogKind::Save, options);
    // No path means that the user cancelled, and nothing is reported.
    if (!path)
        return;
    // The dialog takes any extension, but the graph is saved in these two formats only: asked
    // for another, it says so before it asks for the size, rather than close as if it had saved.
    if (!IsPictureFileName(*path)) {
        const size_t slash = path->find_last_of('/');
        // The message names the file without its folder; a path without a slash is taken whole.
        const std::string name = path->substr(slash == std::string::npos ? 0 : slash + 1);
        qv::MessageDlg(kNoPictureFormat + name + " nebyl uložen.", qv::MsgDlgType::Error, qv::mbOK);
        return;
    }
    TformGraphSize* size = TformGraphSize::Instance();
    // The exception ends up as a message box, because the command runs inside Guarded.
    if (!size)
        throw qv::Exception("The picture size window does not exist");
    RunModal(*size);
    // Read only after the window has returned, so that they hold what the user entered there.
    const int width = size->GraphWidth();
    const int height = size->GraphHeight();
    ExportGraph(*graph, *path, width, height);
}
