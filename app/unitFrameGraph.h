// The graph workspace: a tool bar and a dock site of graph panels, each holding one plot
// control, with the commands that add, select, set up, clear, show, export and delete graphs.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QAction;
class QDialog;
class QMenu;
class QSplitter;
class QToolBar;
class TformSetupGraph;
class TformTable;
class TzorGraph;

// One graph panel: the plot control (child 0) and the green selection marker (child 1). It sits
// in the dock site under a grabber bar whose close button hides it. Owns its graph and marker.
class TmyPanel : public QWidget {
    Q_OBJECT
public:
    explicit TmyPanel(QWidget* parent = nullptr);

    std::string PanelType = "g";
    // The side given when the panel was added: 1 left, 2 right, 3 top, 4 bottom.
    int PanelPosition = 1;

    TzorGraph* Graph() const { return m_graph; }
    QWidget* Marker() const { return m_marker; }
    void SetGraph(TzorGraph* graph);

    // Raised with the new visibility whenever the panel is shown or hidden.
    std::function<void(TmyPanel* sender, bool visible)> OnVisibleChange;

    // The grabber bar and the panel below it, as the dock site lays them out.
    QWidget* Zone() const { return m_zone; }

    void setVisible(bool visible) override;

private:
    friend class TframeGraph;
    TzorGraph* m_graph = nullptr;
    QWidget* m_marker = nullptr;
    QWidget* m_zone = nullptr;
};

// The workspace of the graph page. Owns its panels (through the dock site), the setup dialog
// and the data table window.
class TframeGraph : public QWidget {
    Q_OBJECT
public:
    explicit TframeGraph(QWidget* parent = nullptr);
    ~TframeGraph() override;

    // --- Panels ---------------------------------------------------------------------------
    // Adds a graph panel at a side of the whole dock site (1 left, 2 right, 3 top, 4 bottom,
    // anything else left), numbered with the smallest number no visible panel holds; frees
    // hidden panels first; the new graph becomes current. Width and height are not used.
    TzorGraph* AddGraph(int side, int width = 0, int height = 0);
    // Frees every panel.
    void DeleteAllGraphs();
    // Empties every series of every graph (locked series keep their points) and repaints.
    void ClearAllSeries();
    // Repaints the graph of every visible panel at once and frees the hidden panels.
    void RefreshGraphs();
    // Makes `graph` current and shows only its panel's marker.
    void SelectGraph(TzorGraph* graph);

    // Every panel in dock order, hidden ones included.
    std::vector<TmyPanel*> Panels() const { return m_panels; }
    // The number of panels, and the panel at a position of that order (the index in range).
    int PanelCount() const { return int(m_panels.size()); }
    TmyPanel* PanelAt(int index) const { return m_panels[std::size_t(index)]; }
    // The visible panels in dock order; the hidden ones are freed on the way.
    std::vector<TmyPanel*> CollectVisiblePanels();
    // Removes the panel from the dock site and frees it (with its graph).
    void FreePanel(TmyPanel* panel);
    static bool IsPanelVisible(const TmyPanel* panel);

    // The graph the commands act on; nullptr when there is none.
    TzorGraph* CurrentGraph() const { return m_currentGraph; }

    // Model variables offered by the series dialogs: "--no variable--" first, then the names
    // sorted; empty while the model has changed since its last compile. 8-bit ANSI texts.
    std::vector<std::string> VariableNames;

    // Called whenever a command changes the graph layout (the model counts as modified).
    std::function<void()> OnModelModified;

    // Shows a window of the workspace modally (setup, table, picture size); tests replace it.
    std::function<int(QDialog&)> ShowModal;

    // Paints `graph` at width x height and writes it to `path`: ".bmp" as a 24-bit bitmap,
    // ".jpg" or ".jpeg" as a JPEG (quality 90, baseline, colour); the extension is compared in
    // lower case. Returns false and writes nothing for any other extension. The graph is
    // repainted on its own image afterwards. Write errors throw qv::Exception.
    static bool ExportGraph(TzorGraph& graph, const std::string& path, int width, int height);
    // Whether the graph is exported to a file of that name: one ending in ".bmp", ".jpg" or
    // ".jpeg" in any case.
    static bool IsPictureFileName(const std::string& path);

    // --- Components --------------------------------------------------------------------------
    QToolBar* ToolBar1;
    QWidget* panelDock;
    QMenu* PopupMenuGraph;
    TformSetupGraph* formSetupGraph;
    TformTable* formTable;

    QAction* aAddLeftGraph;
    QAction* aAddRightGraph;
    QAction* aAddTopGraph;
    QAction* aAddBottomGraph;
    QAction* aSetupGraph;
    QAction* aAddLine;
    QAction* aEditLine;
    QAction* aFitAxis;
    QAction* aDeleteLine;
    QAction* aDeleteGraph;
    QAction* aDeleteAllGraph;
    QAction* aShowTable;
    QAction* aExport;

    // --- Command handlers (the actions call them) ----------------------------------------------
    void aSetupGraphExecute();
    void aAddLineExecute();
    void aEditLineExecute();
    void aFitAxisExecute();
    void aDeleteLineExecute();
    void aDeleteGraphExecute();
    void aDeleteAllGraphExecute();
    void aShowTableExecute();
    void aExportExecute();

private:
    void CreateActions();
    void MarkModified();
    int RunModal(QDialog& dialog);
    void VisibilityChanged(TmyPanel* panel, bool visible);
    void SelectLastVisible();
    void InsertZone(QWidget* zone, int side);
    void RemoveZone(QWidget* zone);
    // Runs a command, showing any failure in the application's error box.
    void Guarded(const std::function<void()>& command);

    std::vector<TmyPanel*> m_panels;
    QPointer<TzorGraph> m_currentGraph;
    QWidget* m_root = nullptr;
};
