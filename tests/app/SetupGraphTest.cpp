/*
 * Drives the dialog that adds, edits and deletes the series of a graph and changes the graph's
 * settings. A Prepare call picks the page, remembers the graph and fills the controls; the test
 * then changes controls and runs an Execute method, which writes to the graph and reports the
 * change through OnModelModified, or shows a message or throws. The first tests call the form
 * directly; later ones trigger the commands of the graph workspace, check the drawing of list
 * items on a recording canvas, and operate the shown dialog with mouse and keys in the main
 * window.
 */
#include "app/unitGraph.h"

#include "app/UserWindow.h"
#include "app/unitFrameGraph.h"
#include "app/zorGraph.h"
#include "platform/DialogsTestDouble.h"
#include "platform/Exception.h"
#include "platform/Graphics.h"
#include "platform/Locale.h"
#include "platform/QtConvert.h"
#include "platform/RecordingCanvas.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// The provider is declared before the form, so the message boxes of the form reach the scripted
// dialogs for its whole life. Counting the calls of OnModelModified lets a test tell one report
// per confirmation from one per series.
struct SetupGraphDialog : testing::Test {
    SetupGraphDialog()
        : provider(dialogs)
    {
        form.OnModelModified = [this] { ++modified; };
    }
    // Rows are those of the variable list, with --no variable-- at 0, so 1 ticks a. Ticks are only
    // added here; PrepareAddPage clears them.
    void Tick(const std::vector<int>& rows)
    {
        for (int row : rows)
            form.cbOsaYAdd->item(row)->setCheckState(Qt::Checked);
    }
    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider provider;
    TformSetupGraph form;
    TzorGraph graph;
    int modified = 0;
    const std::vector<std::string> variables{"--no variable--", "a", "b", "c", "t"};
};

// Drops the pen, brush and font entries of the log, so that the expectations hold positions and
// shapes but no drawing attributes.
std::vector<std::string> Drawn(const qv::RecordingCanvas& canvas)
{
    std::vector<std::string> lines;
    for (const std::string& line : canvas.Log())
        if (line.rfind("Pen", 0) != 0 && line.rfind("Brush", 0) != 0 && line.rfind("Font", 0) != 0)
            lines.push_back(line);
    return lines;
}

}

TEST_F(SetupGraphDialog, TabsAreHidden)
{
    EXPECT_TRUE(form.PageControl1->tabBar()->isHidden());
    EXPECT_EQ(form.PageControl1->count(), 3);
    EXPECT_EQ(form.aDeleteSerie->text(), QString::fromUtf8("Smazání průběhu"));
    EXPECT_EQ(form.aDeleteSerie->toolTip(), QString::fromUtf8("Smazat průběh"));
    EXPECT_EQ(form.aClose->toolTip(), QString::fromUtf8("Zrušit výběr"));
    EXPECT_EQ(form.aGeneral->toolTip(), QString::fromUtf8("Potvrdit výběr"));
}

TEST_F(SetupGraphDialog, AddedSeriesGetUniqueNames)
{
    form.PrepareAddPage(&graph, variables);
    EXPECT_EQ(form.PageControl1->currentWidget(), form.tsAddSerie);
    EXPECT_EQ(form.tbPopisGrafAdd->text(), "Serie-1");
    EXPECT_EQ(form.cbOsaXAdd->currentText(), "--no variable--");
    form.cbOsaXAdd->setCurrentIndex(4);
    form.cbColorAdd->setCurrentIndex(9);
    form.cbLineAdd->setCurrentIndex(2);
    form.cbPointAdd->setCurrentIndex(3);
    Tick({1, 2, 3});
    form.aAddGraphExecute();
    ASSERT_EQ(graph.SerieCount(), 3);
    // One confirmation adds a series per ticked variable. The first takes the typed name; the next
    // find it in use and get -1 and -2.
    const char* names[] = {"Serie-1", "Serie-1-1", "Serie-1-2"};
    const char* ys[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const TSerie& serie = graph.Serie(i);
        EXPECT_EQ(serie.SerieName, names[i]);
        EXPECT_EQ(serie.VarY, ys[i]);
        EXPECT_EQ(serie.VarX, "t");
        EXPECT_EQ(serie.SerieColor, qv::clRed);
        EXPECT_EQ(serie.LineStyle, 2);
        EXPECT_EQ(serie.PointStyle, 3);
        EXPECT_FALSE(serie.Locked);
    }
    EXPECT_EQ(modified, 1);

    // An existing name gets the first free suffix.
    form.PrepareAddPage(&graph, variables);
    // The proposed number is the series count plus one: three series give Serie-4.
    EXPECT_EQ(form.tbPopisGrafAdd->text(), "Serie-4");
    EXPECT_EQ(form.cbOsaYAdd->item(1)->checkState(), Qt::Unchecked);
    form.tbPopisGrafAdd->setText("Serie-1");
    Tick({1});
    form.aAddGraphExecute();
    // Serie-1, Serie-1-1 and Serie-1-2 are taken by now, so the search ends at Serie-1-3.
    EXPECT_EQ(graph.Serie(3).SerieName, "Serie-1-3");

    // Nothing ticked: nothing added, still modified.
    form.PrepareAddPage(&graph, variables);
    form.aAddGraphExecute();
    EXPECT_EQ(graph.SerieCount(), 4);
    EXPECT_EQ(modified, 3);
}

TEST_F(SetupGraphDialog, AddingNeedsAName)
{
    form.PrepareAddPage(&graph, variables);
    form.tbPopisGrafAdd->clear();
    Tick({1});
    form.aAddGraphExecute();
    EXPECT_EQ(graph.SerieCount(), 0);
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "Není zádán název průběhu");
    EXPECT_EQ(modified, 0);
}

TEST_F(SetupGraphDialog, EditingRefusesAnotherSeriesName)
{
    graph.AddSerie("x");
    // The reference is taken after the last AddSerie of this test, so no later insertion can move
    // the series it names.
    TSerie& y = graph.AddSerie("y");
    y.VarX = "t";
    y.VarY = "b";
    y.LineStyle = 1;
    y.Locked = true;
    form.PrepareEditPage(&graph, variables);
    form.cbSeriesEdit->setCurrentIndex(1);
    form.LoadSelectedSerie();
    EXPECT_EQ(form.tbPopisGrafEdit->text(), "y");
    EXPECT_EQ(form.cbOsaXEdit->currentText(), "t");
    EXPECT_EQ(form.cbOsaYEdit->currentText(), "b");
    EXPECT_EQ(form.cbLineEdit->currentIndex(), 1);
    EXPECT_TRUE(form.cbLockEdit->isChecked());

    form.tbPopisGrafEdit->setText("x");
    form.aEditGraphExecute();
    EXPECT_EQ(y.SerieName, "y");
    EXPECT_EQ(dialogs.Boxes().back().text, "Průběh s tím názvem již existuje");
    EXPECT_EQ(modified, 0);

    // Keeping its own name is no clash: the check skips the series being edited.
    form.tbPopisGrafEdit->setText("y");
    form.cbLockEdit->setChecked(false);
    form.cbColorEdit->setCurrentIndex(12);
    form.aEditGraphExecute();
    EXPECT_FALSE(y.Locked);
    EXPECT_EQ(y.SerieColor, qv::clBlue);
    EXPECT_EQ(modified, 1);
}

TEST_F(SetupGraphDialog, EditingWithoutVariablesEmptiesTheVariableNames)
{
    TSerie& serie = graph.AddSerie("s");
    serie.VarX = "t";
    serie.VarY = "a";
    serie.SerieColor = qv::RGB(1, 2, 3); // not a standard colour: kept as it is
    // With no variables both boxes are empty, and confirming writes that emptiness over the stored
    // t and a. The colour 1, 2, 3 matches no entry of the colour list and must survive a
    // confirmation in which the user chose nothing.
    form.PrepareEditPage(&graph, {});
    form.aEditGraphExecute();
    EXPECT_EQ(serie.VarX, "");
    EXPECT_EQ(serie.VarY, "");
    EXPECT_EQ(serie.SerieColor, qv::RGB(1, 2, 3));
}

TEST_F(SetupGraphDialog, LineStyleShownInTheEditList)
{
    // Styles 0 to 5 are their own index in the list; 7 lies outside it and is shown as entry 1.
    struct Row {
        int stored;
        int shown;
    } rows[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {7, 1}};
    TSerie& serie = graph.AddSerie("s");
    for (const Row& row : rows) {
        SCOPED_TRACE(row.stored);
        serie.LineStyle = std::uint8_t(row.stored);
        form.PrepareEditPage(&graph, variables);
        EXPECT_EQ(form.cbLineEdit->currentIndex(), row.shown);
    }
}

TEST_F(SetupGraphDialog, DeletingAsksFirst)
{
    graph.AddSerie("a");
    graph.AddSerie("b");
    form.PrepareEditPage(&graph, variables);
    form.cbSeriesEdit->setCurrentIndex(1);
    // The answer has to be queued before the call, because the question is asked and answered
    // inside it.
    dialogs.AnswerNext(qv::mrNo);
    form.aDeleteSerieExecute();
    EXPECT_EQ(graph.SerieCount(), 2);
    EXPECT_EQ(dialogs.Boxes().back().text, "Přejete si smazat průběh b?");
    dialogs.AnswerNext(qv::mrYes);
    form.aDeleteSerieExecute();
    ASSERT_EQ(graph.SerieCount(), 1);
    EXPECT_EQ(graph.Serie(0).SerieName, "a");
    EXPECT_EQ(modified, 1);
}

TEST_F(SetupGraphDialog, GraphSettingsLoadAndApply)
{
    // Numbers are shown and read with the decimal comma, so 300,5 gives 300.5.
    qv::ScopedFormatSettings czech(qv::CzechFormatSettings());
    graph.SetxMax(10);
    graph.SetisCrosshair(true);
    form.PrepareGraphPage(&graph, variables);
    EXPECT_TRUE(form.chbCrosshair->isChecked());
    EXPECT_EQ(form.xmax->text(), "10");
    graph.SetisCrosshair(false);
    form.PrepareGraphPage(&graph, variables);
    EXPECT_FALSE(form.chbCrosshair->isChecked()); // shows the current setting every time

    form.nadpisGraf->setText("Tlak");
    form.xmin->setText("150");
    form.xmax->setText("300,5");
    form.ymin->setText("-1");
    form.ymax->setText("1");
    form.graphLegenda->setChecked(true);
    form.linkaOsaY->setChecked(true);
    form.aGeneralExecute();
    EXPECT_EQ(graph.nazevGrafu(), "Tlak");
    // The whole typed range, although 150 lies above the old maximum 10.
    EXPECT_EQ(graph.xMin(), 150);
    EXPECT_EQ(graph.xMax(), 300.5);
    EXPECT_EQ(graph.yMin(), -1);
    EXPECT_EQ(graph.yMax(), 1);
    EXPECT_TRUE(graph.isLegend());
    EXPECT_TRUE(graph.yNull());
    EXPECT_EQ(modified, 1);

    // A limit that is not a number stops the confirm after the texts were applied.
    form.nadpisGraf->setText("Objem");
    form.xmax->setText("400");
    form.ymin->setText("-2");
    form.ymax->setText("abc");
    form.graphLegenda->setChecked(false);
    // The fields are applied in order: title, x limits, lower y limit, upper y limit, then the
    // check boxes. The throw at abc therefore leaves the title, 400 and -2 in place, while yMax
    // stays 1, the legend stays on and no change is reported.
    EXPECT_THROW(form.aGeneralExecute(), qv::Exception);
    EXPECT_EQ(graph.nazevGrafu(), "Objem");
    EXPECT_EQ(graph.xMax(), 400);
    EXPECT_EQ(graph.yMin(), -2); // the limit before the faulty one is taken
    EXPECT_EQ(graph.yMax(), 1);
    EXPECT_TRUE(graph.isLegend());
    EXPECT_EQ(modified, 1);
}

TEST(SetupWorkspace, MessagesInsteadOfTheDialog)
{
    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider provider(dialogs);
    TframeGraph frame;
    std::vector<std::string> shown;
    // Stands in for running the dialog: it records the title and returns at once, so the test does
    // not wait for a user.
    frame.ShowModal = [&](QDialog& dialog) {
        shown.push_back(dialog.windowTitle().toStdString());
        return 1;
    };
    frame.AddGraph(1);
    // Without variable names nothing can be added and without series nothing edited, so each
    // command shows its own message and opens no dialog.
    frame.aAddLine->trigger();
    frame.aEditLine->trigger();
    ASSERT_EQ(dialogs.Boxes().size(), 2u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "Nejsou k dispozici žádné proměnné modelu");
    EXPECT_EQ(dialogs.Boxes()[1].text, "Nejsou k dispozici průběhy");
    EXPECT_TRUE(shown.empty());

    frame.VariableNames = {"--no variable--", "a"};
    frame.aAddLine->trigger();
    frame.aSetupGraph->trigger();
    EXPECT_EQ(shown, (std::vector<std::string>{" Přídaní průběhu", " Nastavení grafu"}));
    EXPECT_EQ(frame.formSetupGraph->TargetGraph, frame.CurrentGraph());
}

TEST(SetupDrawing, OwnerDrawnItems)
{
    // The rectangle runs from 10 to 110 across and from 20 to 36 down. The line samples start 5
    // pixels inside its left edge, at 15, and lie at 27, one above the middle (20 + 36) / 2 = 28.
    const qv::TRect rect{10, 20, 110, 36};
    struct Row {
        const char* name;
        std::function<void(qv::Canvas&)> draw;
        std::vector<std::string> expected;
    } rows[] = {
        {"dash", [&](qv::Canvas& c) { DrawLineStyleItem(c, rect, 1); }, {"MoveTo 15,27", "LineTo 60,27"}},
        {"square", [&](qv::Canvas& c) { DrawPointStyleItem(c, rect, 2); }, {"Rectangle 17,24,26,32"}},
        {"dot", [&](qv::Canvas& c) { DrawPointStyleItem(c, rect, 1); }, {"Rectangle 20,26,22,28"}},
        {"cross", [&](qv::Canvas& c) { DrawPointStyleItem(c, rect, 4); },
            {"MoveTo 17,27", "LineTo 25,27", "MoveTo 21,23", "LineTo 21,31"}},
        {"serie circle", [&](qv::Canvas& c) { DrawSerieItem(c, rect, "s", qv::clRed, 0, 3); },
            {"MoveTo 15,27", "LineTo 55,27", "Ellipse 30,24,38,32"}},
        {"serie dot", [&](qv::Canvas& c) { DrawSerieItem(c, rect, "s", qv::clRed, 5, 1); },
            {"MoveTo 15,27", "LineTo 55,27", "Rectangle 20,26,24,30"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        qv::RecordingCanvas canvas(200, 100);
        row.draw(canvas);
        std::vector<std::string> lines = Drawn(canvas);
        lines.erase(std::remove_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("TextRect", 0) == 0; }), lines.end());
        EXPECT_EQ(lines, row.expected);
    }

    qv::RecordingCanvas canvas(200, 100);
    DrawLineStyleItem(canvas, rect, 5);
    const auto texts = canvas.Lines("TextRect");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("\"No line\""), std::string::npos);
    // The line style sample is drawn with the series' pen style.
    qv::RecordingCanvas dashed(200, 100);
    DrawLineStyleItem(dashed, rect, 3);
    // Read from the full log, because Drawn would remove the pen entries.
    EXPECT_NE(dashed.Text().find("psDashDot"), std::string::npos);
}

// ---- The setup dialog as a user meets it on the graph page -----------------------------------

namespace {

// The tests of this fixture work on the live main window: the constructor turns to page 1, and the
// accessors return its own graph frame and setup form, not copies.
struct GraphSetupUser : UserWindow {
    GraphSetupUser() { ClickPage(1); }
    TframeGraph& Graphs() { return *window.GraphFrame; }
    TformSetupGraph& SetupDialog() { return *window.GraphFrame->formSetupGraph; }
};

}

TEST_F(GraphSetupUser, EnterInTheGraphSettingsClosesNothingAndEachShowingStartsInTheTitle)
{
    TzorGraph* graph = Graphs().CurrentGraph();
    ASSERT_NE(graph, nullptr);
    for (const char* title : {"Teploty", "Tlaky"}) {
        SCOPED_TRACE(title);
        bool acted = false;
        // The handler has to be set before the click, because it acts while the modal dialog is
        // open and the click waits for that dialog to close. A failed ASSERT leaves only the
        // handler, so acted tells whether it ran to its end.
        WhenModal([&](QWidget& modal) {
            ASSERT_EQ(&modal, &SetupDialog());
            EXPECT_EQ(Focus(), SetupDialog().nadpisGraf);
            Click(SetupDialog().nadpisGraf);
            Press(Qt::Key_A, Qt::ControlModifier);
            Type(title);
            Press(Qt::Key_Return);
            EXPECT_TRUE(SetupDialog().isVisible()) << "Enter closed the settings and dropped the title";
            Click(SetupDialog().findChild<QPushButton*>("btnGeneral"));
            acted = true;
        });
        ClickToolButtonOf(Graphs().aSetupGraph);
        EXPECT_TRUE(acted);
        EXPECT_EQ(graph->nazevGrafu(), title);
    }
}

TEST_F(GraphSetupUser, TheChosenSeriesStaysReadableInTheSeriesList)
{
    // A series may be drawn in the very colour that marks the chosen item.
    const qv::TColor colour = qv::ColorToRGB(qv::clHighlight);
    TSerie& serie = Graphs().CurrentGraph()->AddSerie("Teplota");
    serie.SerieColor = colour;
    bool looked = false;
    WhenModal([&](QWidget&) {
        Click(SetupDialog().cbSeriesEdit);
        QAbstractItemView* list = SetupDialog().cbSeriesEdit->view();
        ASSERT_TRUE(list->isVisible()) << "the series list did not open";
        const QRect row = list->visualRect(list->model()->index(0, 0));
        const QImage shown = list->viewport()->grab(row).toImage();
        // Within the item, away from its edges: the name's pixels stand out from the ground.
        int ground = 0, name = 0;
        // Counting starts at x = 50 to pass the line sample, which DrawSerieItem ends 45 pixels
        // from the left edge of its rectangle (55 - 10 in the test above).
        for (int y = 3; y < shown.height() - 3; ++y)
            for (int x = 50; x < shown.width() - 3; ++x) {
                const QColor pixel = shown.pixelColor(x, y);
                if (qv::FromQRgb(pixel.rgb()) == colour)
                    ++name;
                else if (pixel.lightness() > 200)
                    ++ground;
            }
        EXPECT_GT(name, 5) << "the name is not drawn in its colour";
        // Strokes of a name cover less than the ground around them; on a ground of the same colour
        // the count for the name would be the larger one.
        EXPECT_GT(ground, name) << "the name stands on its own colour";
        Press(Qt::Key_Escape);
        looked = true;
    });
    ClickToolButtonOf(Graphs().aEditLine);
    EXPECT_TRUE(looked);
}
TEST_F(GraphSetupUser, EachPageOpensAtTheSizeItsCommandGivesWithItsControlsFillingIt)
{
    // The edit and add commands open the dialog only when there are series and variable names;
    // otherwise they show a message.
    Graphs().CurrentGraph()->AddSerie("Teplota");
    Graphs().VariableNames = {"--no variable--", "a", "b"};
    struct Row {
        QAction* command;
        QWidget* page;
        QSize size;
        const char* lastButton;
    };
    const Row rows[] = {
        {Graphs().aEditLine, SetupDialog().tsEditSerie, QSize(250, 250), "btnEditGraph"},
        {Graphs().aAddLine, SetupDialog().tsAddSerie, QSize(250, 310), "btnAddGraph"},
        {Graphs().aSetupGraph, SetupDialog().tsGraph, QSize(340, 360), "btnGeneral"},
        // Once more after the larger pages: the window does not keep their size.
        {Graphs().aEditLine, SetupDialog().tsEditSerie, QSize(250, 250), "btnEditGraph"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.command->objectName().toStdString());
        bool looked = false;
        WhenModal([&](QWidget& modal) {
            looked = true;
            EXPECT_EQ(SetupDialog().PageControl1->currentWidget(), row.page);
            EXPECT_EQ(std::make_pair(modal.width(), modal.height()), std::make_pair(row.size.width(), row.size.height()));
            // Every control of the page shows whole inside the window.
            const QRect window = modal.rect();
            // Inner widgets of compound controls such as lists are left out, as are hidden ones;
            // positions are mapped to the window because each control's own are relative to the
            // page.
            for (QWidget* control : row.page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!control->isVisible())
                    continue;
                const QRect place(control->mapTo(&modal, QPoint(0, 0)), control->size());
                EXPECT_TRUE(window.contains(place)) << control->objectName().toStdString() << " lies outside the window";
            }
            // The buttons that end the dialog stand at its foot, not above an empty band.
            auto* last = row.page->findChild<QPushButton*>(row.lastButton);
            ASSERT_NE(last, nullptr);
            // The lower edge of the button may end at most 16 pixels above the window's: at a
            // height of 250 it must reach y = 234.
            EXPECT_GE(last->mapTo(&modal, QPoint(0, last->height())).y(), row.size.height() - 16);
            Press(Qt::Key_Escape);
        });
        ClickToolButtonOf(row.command);
        EXPECT_TRUE(looked);
    }
}
