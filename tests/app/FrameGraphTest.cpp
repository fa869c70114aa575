/*
 * Exercises the graph workspace: adding panels at the four sides of the dock site, choosing the
 * current one, closing, deleting, clearing and exporting. Most tests use a fixture that owns a
 * bare frame with scripted dialogs, counts the modification notices and records the windows
 * opened, so commands run without a user. The order of panels, their names and the visible marker
 * are compared as lists of strings. The last test clicks real tool buttons in the whole main
 * window and measures the resulting layout.
 */
#include "app/unitFrameGraph.h"

#include "app/UserWindow.h"
#include "app/unitGraphSize.h"
#include "app/zorGraph.h"
#include "platform/Bitmap.h"
#include "platform/DialogsTestDouble.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

namespace {

std::string Name(const TmyPanel* panel)
{
    return panel->objectName().toStdString();
}

std::vector<std::string> Names(const std::vector<TmyPanel*>& panels)
{
    std::vector<std::string> names;
    for (const TmyPanel* panel : panels)
        names.push_back(Name(panel));
    return names;
}

// Returns every panel whose marker is showing, so that a test comparing with a single name also
// proves the others are unmarked. isHidden looks at the marker's own state and works before the
// frame is shown, when isVisible would be false for everything.
std::vector<std::string> MarkersShown(const TframeGraph& frame)
{
    std::vector<std::string> shown;
    for (const TmyPanel* panel : frame.Panels())
        if (!panel->Marker()->isHidden())
            shown.push_back(Name(panel));
    return shown;
}

// `dialogs` is declared before `provider`, which refers to it, and both before the frame, so the
// scripted answers are in place from the frame's construction to its destruction.
struct FrameGraphWorkspace : testing::Test {
    FrameGraphWorkspace()
        : provider(dialogs)
    {
        frame.OnModelModified = [this] { ++modified; };
        // Replaces the modal loop: it notes which window would open and accepts it at once,
        // without any button of that window being clicked.
        frame.ShowModal = [this](QDialog& dialog) {
            shown.push_back(dialog.objectName().toStdString());
            return int(QDialog::Accepted);
        };
    }
    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider provider;
    TframeGraph frame;
    int modified = 0;
    std::vector<std::string> shown;
};

// The process id keeps test programs running at the same time from writing to each other's files.
std::filesystem::path TempFile(const std::string& name)
{
    return std::filesystem::temp_directory_path() / ("qv_framegraph_" + std::to_string(::getpid()) + "_" + name);
}

}

TEST_F(FrameGraphWorkspace, FourSidesGiveNumberedPanelsAndTheLastIsCurrent)
{
    // The argument is the side: 1 left, 2 right, 3 top, 4 bottom, as the positions checked below
    // show.
    frame.AddGraph(1);
    frame.AddGraph(2);
    frame.AddGraph(3);
    TzorGraph* last = frame.AddGraph(4);
    EXPECT_EQ(Names(frame.Panels()), (std::vector<std::string>{"panel_1", "panel_2", "panel_3", "panel_4"}));
    for (int i = 0; i < 4; ++i) {
        const TmyPanel* panel = frame.Panels()[size_t(i)];
        EXPECT_EQ(panel->Graph()->nazevGrafu(), "Graf " + std::to_string(i + 1));
        EXPECT_EQ(panel->Graph()->objectName().toStdString(), "graph" + std::to_string(i + 1));
        EXPECT_EQ(panel->PanelPosition, i + 1);
        EXPECT_EQ(panel->PanelType, "g");
    }
    EXPECT_EQ(frame.CurrentGraph(), last);
    EXPECT_EQ(MarkersShown(frame), (std::vector<std::string>{"panel_4"}));
    EXPECT_EQ(frame.Panels()[3]->Marker()->geometry(), QRect(3, 3, 10, 10));

    // The workspace's graph settings.
    EXPECT_EQ(last->xMax(), 10);
    EXPECT_EQ(last->yMax(), 10);
    EXPECT_EQ(last->xMin(), 0);
    EXPECT_EQ(last->popisX(), "");
    EXPECT_EQ(last->popisY(), "");
    EXPECT_FALSE(last->xExponent() || last->yExponent() || last->isAntialiased() || last->isLegend());
    EXPECT_TRUE(last->xGrid() && last->yGrid());
    EXPECT_EQ(last->PopupMenu(), frame.PopupMenuGraph);
    EXPECT_EQ(modified, 0); // AddGraph itself is no command

    // The side of the whole dock site: the top panel spans the left and right ones.
    frame.resize(800, 600);
    frame.show();
    // Sizes and positions are only settled once the frame is shown and the pending layout events
    // have run.
    QApplication::processEvents();
    const QRect top = frame.Panels()[2]->Zone()->geometry();
    const QRect left = frame.Panels()[0]->Zone()->geometry();
    const QRect bottom = frame.Panels()[3]->Zone()->geometry();
    // Panels sit in nested parents, so their corners are mapped to the frame before being
    // compared.
    EXPECT_LT(frame.Panels()[2]->mapTo(&frame, QPoint(0, 0)).y(), frame.Panels()[0]->mapTo(&frame, QPoint(0, 0)).y());
    EXPECT_GT(frame.Panels()[3]->mapTo(&frame, QPoint(0, 0)).y(), frame.Panels()[0]->mapTo(&frame, QPoint(0, 0)).y());
    EXPECT_LT(frame.Panels()[0]->mapTo(&frame, QPoint(0, 0)).x(), frame.Panels()[1]->mapTo(&frame, QPoint(0, 0)).x());
    // Top and bottom were added after the left and right panels and each take the full width,
    // while left and right share it.
    EXPECT_GT(top.width(), left.width());
    EXPECT_GT(bottom.width(), left.width());
}

TEST_F(FrameGraphWorkspace, NumbersAreReusedAndClosedPanelsFreed)
{
    frame.AddGraph(1);
    frame.AddGraph(1);
    frame.AddGraph(1);
    TmyPanel* second = frame.Panels()[1];
    auto* close = second->Zone()->findChild<QToolButton*>("closeButton");
    ASSERT_NE(close, nullptr);
    close->click();
    // Closing only hides the panel; it stays in Panels() for now, which is why index 2 below is
    // still panel_3.
    EXPECT_TRUE(second->isHidden());
    // The last visible panel became current.
    EXPECT_EQ(frame.CurrentGraph(), frame.Panels()[2]->Graph());
    EXPECT_EQ(MarkersShown(frame), (std::vector<std::string>{"panel_3"}));

    frame.AddGraph(2);
    // Adding dropped the hidden panel_2 and gave its number to the new panel, which goes to the
    // end of the list. The order is therefore by creation, not by number.
    EXPECT_EQ(Names(frame.Panels()), (std::vector<std::string>{"panel_1", "panel_3", "panel_2"}));

    // Closing the current panel, then the page refresh frees it.
    frame.Panels()[2]->hide();
    EXPECT_EQ(frame.CurrentGraph(), frame.Panels()[1]->Graph());
    frame.RefreshGraphs();
    EXPECT_EQ(Names(frame.Panels()), (std::vector<std::string>{"panel_1", "panel_3"}));
}

TEST_F(FrameGraphWorkspace, DockSiteStaysWholeThroughAddingAndFreeing)
{
    frame.resize(600, 400);
    frame.show();
    // A fixed seed makes each run take the same steps, so a failure can be repeated.
    unsigned seed = 7;
    auto next = [&seed](unsigned range) {
        seed = seed * 1103515245u + 12345u;
        // The high bits are used, as the low bits of such a generator repeat after a few steps.
        return (seed >> 16) % range;
    };
    for (int round = 0; round < 40; ++round) {
        // Adds when fewer than two panels exist and otherwise about two times in three, so a
        // removal always leaves at least one panel in the list.
        if (frame.Panels().size() < 2 || next(3) != 0) {
            frame.AddGraph(int(next(5)));
        } else {
            TmyPanel* victim = frame.Panels()[next(unsigned(frame.Panels().size()))];
            if (next(2))
                frame.FreePanel(victim);
            else
                victim->hide();
        }
        QApplication::processEvents();
        // Every panel's zone hangs in the dock site, and nothing else remains there.
        for (TmyPanel* panel : frame.Panels())
            EXPECT_TRUE(frame.panelDock->isAncestorOf(panel));
        // The search goes through all depths, so a panel that was dropped from the list but not
        // from the widget tree would make the counts differ.
        EXPECT_EQ(frame.panelDock->findChildren<TmyPanel*>().size(), frame.Panels().size());
    }
    frame.RefreshGraphs();
    for (TmyPanel* panel : frame.Panels())
        EXPECT_FALSE(panel->isHidden());
    frame.DeleteAllGraphs();
    // With the last graph gone no widget of any kind may remain, which is stricter than having no
    // panel.
    EXPECT_TRUE(frame.panelDock->findChildren<QWidget*>().isEmpty());
}

TEST_F(FrameGraphWorkspace, AnyMouseButtonSelectsAGraph)
{
    TzorGraph* first = frame.AddGraph(1);
    TzorGraph* second = frame.AddGraph(2);
    ASSERT_EQ(frame.CurrentGraph(), second);
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        // The graph that is not current is pressed each time: first, second, first. Every press
        // must therefore change the selection.
        TzorGraph* target = frame.CurrentGraph() == first ? second : first;
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(50, 50), QPointF(50, 50), button, button, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
        EXPECT_EQ(frame.CurrentGraph(), target) << button;
        EXPECT_EQ(MarkersShown(frame), (std::vector<std::string>{Name(static_cast<TmyPanel*>(target->parentWidget()))}));
    }
}

TEST_F(FrameGraphWorkspace, DeletingTheOnlyGraphLeavesANewGraph1)
{
    frame.AddGraph(1);
    frame.AddGraph(1);
    // Answer No: both panels stay and no modification is reported.
    dialogs.AnswerNext(qv::mrNo);
    frame.aDeleteGraph->trigger();
    EXPECT_EQ(frame.Panels().size(), 2u);
    EXPECT_EQ(modified, 0);

    dialogs.AnswerNext(qv::mrYes);
    frame.aDeleteGraph->trigger();
    EXPECT_EQ(Names(frame.Panels()), (std::vector<std::string>{"panel_1"}));
    EXPECT_EQ(frame.CurrentGraph(), frame.Panels()[0]->Graph());

    dialogs.AnswerNext(qv::mrCancel); // closing the box goes ahead too
    frame.aDeleteGraph->trigger();
    ASSERT_EQ(frame.Panels().size(), 1u);
    // The only graph was replaced by a fresh one, so the workspace is not left empty by this
    // command.
    EXPECT_EQ(frame.Panels()[0]->Graph()->nazevGrafu(), "Graf 1");
    // One for each deletion that went ahead; the answer No counted nothing.
    EXPECT_EQ(modified, 2);
    ASSERT_EQ(dialogs.Boxes().size(), 3u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "Přejete si smazat graf?");
    EXPECT_EQ(dialogs.Boxes()[0].buttons, qv::mbYes | qv::mbNo);
}

TEST_F(FrameGraphWorkspace, DeleteAllGraphsAndAllSeries)
{
    frame.AddGraph(1);
    TzorGraph* graph = frame.AddGraph(2);
    graph->AddSerie("a");
    graph->AddSerie("b");
    dialogs.AnswerNext(qv::mrYes);
    frame.aDeleteLine->trigger();
    EXPECT_EQ(graph->SerieCount(), 0);
    EXPECT_EQ(dialogs.Boxes().back().text, "Přejete si smazat všechny průběhy?");

    dialogs.AnswerNext(qv::mrYes);
    frame.aDeleteAllGraph->trigger();
    // The command also leaves a new first graph, while DeleteAllGraphs called directly below
    // leaves none.
    EXPECT_EQ(Names(frame.Panels()), (std::vector<std::string>{"panel_1"}));
    EXPECT_EQ(dialogs.Boxes().back().text, "Přejete si smazat všechny grafy?");
    EXPECT_EQ(modified, 2);

    // Without a current graph the graph commands do nothing.
    frame.DeleteAllGraphs();
    EXPECT_EQ(frame.CurrentGraph(), nullptr);
    frame.aDeleteLine->trigger();
    frame.aFitAxis->trigger();
    frame.aShowTable->trigger();
    // Unchanged from above, so the calls without a graph reported nothing; opening a table window
    // would have shown up in `shown`.
    EXPECT_EQ(modified, 2);
    EXPECT_TRUE(shown.empty());
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST_F(FrameGraphWorkspace, ClearAllSeriesKeepsLockedOnesAndReachesHiddenPanels)
{
    TzorGraph* first = frame.AddGraph(1);
    TzorGraph* second = frame.AddGraph(2);
    TSerie& open = first->AddSerie("open");
    TSerie& locked = second->AddSerie("locked");
    first->AddPoint(0, 1, 1);
    second->AddPoint(0, 1, 1);
    locked.Locked = true;
    // The unlocked series sits in the hidden panel and the locked one in the visible panel, so
    // clearing must look at the lock and not at visibility.
    frame.Panels()[0]->hide();
    frame.ClearAllSeries();
    EXPECT_TRUE(open.Points.empty());
    EXPECT_EQ(locked.Points.size(), 1u);
}

TEST_F(FrameGraphWorkspace, AddActionsMarkTheModelModified)
{
    frame.aAddRightGraph->trigger();
    frame.aAddBottomGraph->trigger();
    EXPECT_EQ(modified, 2);
    EXPECT_EQ(frame.Panels()[1]->PanelPosition, 4);
    frame.CurrentGraph()->AddSerie("a");
    frame.CurrentGraph()->AddPoint(0, 300, 400);
    frame.aFitAxis->trigger();
    EXPECT_EQ(frame.CurrentGraph()->xMax(), 300);
    EXPECT_EQ(frame.CurrentGraph()->yMax(), 400);
    EXPECT_EQ(modified, 3);
}

TEST_F(FrameGraphWorkspace, ActionsToolBarAndMenuInOrder)
{
    // Caption and hint have separate columns because they differ for aAddLine and aFitAxis; a
    // trailing space counts as well.
    struct Row {
        QAction* action;
        const char* caption;
        const char* hint;
    } rows[] = {
        {frame.aAddLeftGraph, "Přidat levý graf", "Přidat levý graf"},
        {frame.aAddRightGraph, "Přidat pravý graf", "Přidat pravý graf"},
        {frame.aAddTopGraph, "Přidat horní graf", "Přidat horní graf"},
        {frame.aAddBottomGraph, "Přidat dolní graf", "Přidat dolní graf"},
        {frame.aSetupGraph, "Nastavení grafu", "Nastavení grafu"},
        {frame.aAddLine, "Přídaní průběhu", "Přidání průběhu "},
        {frame.aEditLine, "Úprava průběhu", "Úprava průběhu"},
        {frame.aFitAxis, "Přispůsobit graf hodnotám", "Přizpůsobit graf hodnotám"},
        {frame.aDeleteLine, "Vymazat všechny průběhy", "Vymazat všechny průběhy"},
        {frame.aDeleteGraph, "Vymazat graf", "Vymazat graf"},
        {frame.aDeleteAllGraph, "Vymazat všechny grafy", "Vymazat všechny grafy"},
        {frame.aShowTable, "Zobrazit data", "Zobrazit data"},
        {frame.aExport, "Export grafu", "Export grafu"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(row.action->text(), QString::fromUtf8(row.caption));
        EXPECT_EQ(row.action->toolTip(), QString::fromUtf8(row.hint));
        EXPECT_FALSE(row.action->icon().isNull());
    }

    // Turns a tool bar or menu into one string: "|" for a separator, otherwise the object name, or
    // the caption where there is none. Hidden actions are left out. Each entry ends with a space,
    // so the expected strings do too.
    auto sequence = [](const QList<QAction*>& actions) {
        std::string text;
        for (QAction* action : actions) {
            if (!action->isVisible())
                continue;
            text += action->isSeparator() ? "|" : action->objectName().isEmpty() ? action->text().toStdString() : action->objectName().toStdString();
            text += " ";
        }
        return text;
    };
    EXPECT_EQ(sequence(frame.ToolBar1->actions()),
        "aAddLeftGraph aAddRightGraph aAddTopGraph aAddBottomGraph | aSetupGraph aFitAxis | aDeleteGraph aDeleteAllGraph | "
        "aAddLine aEditLine aDeleteLine | aExport | aShowTable ");
    EXPECT_EQ(sequence(frame.PopupMenuGraph->actions()),
        "aSetupGraph miFitAxis aDeleteGraph aDeleteAllGraph | aAddLine aEditLine aDeleteLine | aAddLeftGraph aAddRightGraph "
        "aAddTopGraph aAddBottomGraph | aExport | aShowTable | ");
    EXPECT_EQ(frame.ToolBar1->height(), 27);
}

TEST(GraphExport, BitmapAndJpegOfTheChosenSize)
{
    TzorGraph graph;
    TSerie& serie = graph.AddSerie("a");
    serie.SerieColor = qv::clRed;
    serie.Points = {{0, 0}, {100, 100}};
    graph.Repaint();

    // The upper-case and the four-letter extension cover the choice of format by file name beyond
    // plain "bmp" and "jpg".
    const auto bmp = TempFile("a.BMP");
    const auto jpg = TempFile("a.jpeg");
    const auto png = TempFile("a.png");
    ASSERT_TRUE(TframeGraph::ExportGraph(graph, bmp.string(), 640, 200));
    ASSERT_TRUE(TframeGraph::ExportGraph(graph, jpg.string(), 300, 500));
    EXPECT_FALSE(TframeGraph::ExportGraph(graph, png.string(), 300, 500));
    EXPECT_FALSE(std::filesystem::exists(png));

    qv::Bitmap bitmap;
    bitmap.LoadFromFile(bmp.string());
    EXPECT_EQ(bitmap.Width(), 640);
    EXPECT_EQ(bitmap.Height(), 200);
    EXPECT_EQ(bitmap.GetPixel(0, 0), qv::clBlack); // the frame of the picture
    EXPECT_EQ(bitmap.GetPixel(320, 20), qv::clWhite);
    std::ifstream header(bmp, std::ios::binary);
    char bytes[30] = {};
    header.read(bytes, 30);
    // Offset 28 is the bit count field of a BMP: 14 bytes of file header plus 14 into the info
    // header.
    EXPECT_EQ(bytes[28], 24); // bits per pixel

    qv::JpegImage jpeg;
    jpeg.LoadFromFile(jpg.string());
    EXPECT_EQ(jpeg.Width(), 300);
    EXPECT_EQ(jpeg.Height(), 500);
    // Baseline (SOF0) with three colour components.
    const std::string& data = jpeg.Bytes();
    const size_t sof = data.find("\xFF\xC0", 0, 2);
    ASSERT_NE(sof, std::string::npos);
    // After the marker come 2 bytes of length, 1 of precision, 2 of height and 2 of width, so the
    // component count is at 2 + 2 + 1 + 2 + 2 = 9.
    EXPECT_EQ(int(static_cast<unsigned char>(data[sof + 9])), 3);

    // The graph drew itself on its own image again afterwards.
    EXPECT_EQ(graph.PaintWidth(), graph.width());
    const size_t before = serie.Points.size();
    graph.AddPoint(0, 50, 10);
    EXPECT_EQ(serie.Points.size(), before + 1);

    std::filesystem::remove(bmp);
    std::filesystem::remove(jpg);
}

TEST_F(FrameGraphWorkspace, ExportAsksForFileAndSize)
{
    // The export reads its size from this window without being handed it, so the object must exist
    // before aExport is triggered.
    TformGraphSize size;
    size.tbGraphWidth->setText("320");
    size.tbGraphHeight->setText("240");
    frame.AddGraph(1);
    const auto path = TempFile("export.jpg");

    dialogs.ChooseNextFile(std::nullopt);
    frame.aExport->trigger();
    EXPECT_TRUE(shown.empty()); // cancelled before the size window

    dialogs.ChooseNextFile(path.string());
    frame.aExport->trigger();
    EXPECT_EQ(shown, (std::vector<std::string>{"formGraphSize"}));
    ASSERT_EQ(dialogs.FileRequests().size(), 2u);
    EXPECT_EQ(dialogs.FileRequests()[1].options.filter, "JPEG Image File (*.jpg)|*.jpg|Bitmaps (*.bmp)|*.bmp");
    EXPECT_EQ(dialogs.FileRequests()[1].options.defaultExt, "*.jpg");
    qv::JpegImage jpeg;
    jpeg.LoadFromFile(path.string());
    EXPECT_EQ(jpeg.Width(), 320);
    EXPECT_EQ(jpeg.Height(), 240);
    std::filesystem::remove(path);

    // A size that is not an integer is reported and nothing is written.
    size.tbGraphWidth->setText("wide");
    dialogs.ChooseNextFile(path.string());
    // ShowModal accepts the window without its OK button, so the text reaches the export
    // unchecked.
    frame.aExport->trigger();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(dialogs.Boxes().back().text, "'wide' is not a valid integer value");

    // A size beyond what a picture may have is reported in Czech, and nothing is written.
    size.tbGraphWidth->setText("60000");
    // Each side alone fits the 16-bit size field of a JPEG, but together they make 3,600,000,000
    // pixels.
    size.tbGraphHeight->setText("60000");
    dialogs.ChooseNextFile(path.string());
    frame.aExport->trigger();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(dialogs.Boxes().back().text, "Rozměr obrázku je příliš velký: 60000 x 60000.");
}

// ---- The workspace as a user meets it on the graph page --------------------------------------

namespace {

struct GraphPageUser : UserWindow {
    GraphPageUser() { ClickPage(1); }
    TframeGraph& Graphs() { return *window.GraphFrame; }
};

}

TEST_F(GraphPageUser, AGraphAddedAtAnySideTakesHalfTheDockSite)
{
    struct Case {
        const char* side;
        QAction* TframeGraph::*action;
        Qt::Orientation along;
    } cases[] = {
        {"left", &TframeGraph::aAddLeftGraph, Qt::Horizontal},
        {"right", &TframeGraph::aAddRightGraph, Qt::Horizontal},
        {"top", &TframeGraph::aAddTopGraph, Qt::Vertical},
        {"bottom", &TframeGraph::aAddBottomGraph, Qt::Vertical},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.side);
        Graphs().DeleteAllGraphs();
        Graphs().AddGraph(1);
        ClickToolButtonOf(Graphs().*c.action);
        QCoreApplication::processEvents();
        const QWidget* added = Graphs().Panels().back()->Zone();
        const QWidget* site = Graphs().panelDock;
        // Left and right split the width, top and bottom the height. For a site 800 pixels wide
        // the new zone must be 390 to 410; the tolerance leaves room for what lies between the
        // zones.
        const int extent = c.along == Qt::Horizontal ? site->width() : site->height();
        const int got = c.along == Qt::Horizontal ? added->width() : added->height();
        EXPECT_NEAR(got, extent / 2, 10) << "of " << extent << " pixels";
    }
}
