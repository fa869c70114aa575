/*
 * Checks that a model file restores the program text, the language and the graph panels, and that
 * a load which fails leaves the window as it was. Models are saved by the window itself or come
 * from fixture files, and go through LoadModel, which ends by compiling the text; a queued stop
 * lets that run end. PanelsOf turns the live workspace into records, so whole workspaces are
 * compared with == and printed on failure. The open command is driven with scripted dialogs, and
 * the last test calls the file reader directly with a target that throws.
 */
#include "app/ModelEditor.h"
#include "app/ModelFile.h"
#include "app/unitFrameGraph.h"
#include "app/unitModel.h"
#include "app/zorGraph.h"

#include "platform/CodePage.h"
#include "platform/DialogsTestDouble.h"
#include "platform/Exception.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using ModelText::Lines;

QString Fixture(const char* name)
{
    return QString(QV_TEST_DATA) + "/app/load/" + name;
}

// Model text and titles are held in Windows-1250, not UTF-8, so expected Czech text is converted
// first; `č` is two bytes in UTF-8 and the single byte 0xE8 here. Comparing with the plain literal
// would fail.
std::string Cz(const char* utf8)
{
    return qv::Utf8ToCodePage(utf8, 1250);
}

const std::string& S(int which)
{
    return ModelText::SectionLine(which);
}

// The defaulted == compares the position and the whole graph with its axes and series, so a test
// need not list fields.
struct LoadedPanel {
    int position;
    ModelFile::Graph graph;
    friend bool operator==(const LoadedPanel&, const LoadedPanel&) = default;
};

// gtest uses this to print a mismatch; without it the bytes of the struct would be shown.
// Neighbouring flags appear as 0 and 1 with no space between them.
std::ostream& operator<<(std::ostream& out, const LoadedPanel& panel)
{
    const ModelFile::Graph& g = panel.graph;
    out << "{pos " << panel.position << ", \"" << g.title << "\" " << g.legend << g.crossHair;
    for (const ModelFile::Axis* a : {&g.x, &g.y})
        out << " [\"" << a->title << "\" " << a->min << ".." << a->max << " " << a->exponent << a->grid << a->line0 << "]";
    for (const ModelFile::Serie& s : g.series)
        out << " (\"" << s.name << "\" " << s.varX << "/" << s.varY << " " << s.line << " " << s.color << " " << s.point
            << " " << s.lock << ")";
    return out << "}";
}

// The workspace's panels as the file describes them (sizes left out).
std::vector<LoadedPanel> PanelsOf(const TformModel& window)
{
    std::vector<LoadedPanel> result;
    for (TmyPanel* panel : window.GraphFrame->Panels()) {
        const TzorGraph& graph = *panel->Graph();
        ModelFile::Graph g;
        g.title = graph.nazevGrafu();
        g.legend = graph.isLegend();
        g.crossHair = graph.isCrosshair();
        // The order must match the fields of ModelFile::Axis: title, min, max, exponent, grid,
        // line0.
        g.x = {graph.popisX(), graph.xMin(), graph.xMax(), graph.xExponent(), graph.xGrid(), graph.xNull()};
        g.y = {graph.popisY(), graph.yMin(), graph.yMax(), graph.yExponent(), graph.yGrid(), graph.yNull()};
        for (int i = 0; i < graph.SerieCount(); ++i) {
            const TSerie& s = graph.Serie(i);
            g.series.push_back({s.SerieName, s.VarX, s.VarY, s.LineStyle, s.SerieColor, s.PointStyle, s.Locked});
        }
        result.push_back({panel->PanelPosition, g});
    }
    return result;
}

// A graph with the defaults of ModelFile::Graph, so each test sets only what its file changes.
// This works as long as those defaults agree with what a graph has after loading.
ModelFile::Graph NewGraph(const std::string& title)
{
    ModelFile::Graph g;
    g.title = title;
    return g;
}

class LoadModelTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(folder.isValid()); }
    QString PathOf(const char* name) const { return folder.filePath(name); }

    // A model that compiles is parked in its first wait step by the compile that ends the load;
    // a queued stop ends that run once it waits, so the load returns.
    void QueueStopOfParkedRun()
    {
        QMetaObject::invokeMethod(
            &window,
            [this] {
                // A load that starts no run leaves this call in the queue, so it can arrive when
                // there is nothing to stop.
                if (window.RunDepth() > 0)
                    window.ModelStop();
            },
            Qt::QueuedConnection);
    }

    void Load(const QString& path)
    {
        // Queued first, because LoadModel does not return while the model is parked.
        QueueStopOfParkedRun();
        window.LoadModel(path);
    }

    qv::ScriptedDialogs dialogs;
    // Declared before the window, so the scripted dialogs are in place from the window's
    // construction on and outlive it.
    qv::ScopedDialogProvider useDialogs {dialogs};
    QTemporaryDir folder;
    TformModel window;
};

TEST_F(LoadModelTest, SavedModelLoadsBack)
{
    // Quotes, angle brackets, the ampersand and a line break need escaping to come through an XML
    // attribute whole; an unescaped line break would be read back as a space.
    const std::string awkward = "a \"quoted\" <tag> & 'more'\r\nnext";
    struct Case {
        const char* what;
        int language;
        Lines text;
        Lines loaded;
    };
    // The two texts are not returned letter for letter: an empty first line is dropped, and a last
    // line of spaces comes back empty. Everything between is kept, including "]]>", which would
    // end a CDATA section if written as it is.
    const Case cases[] = {
        {"plain text", 2, {"", S(0), "var k = 1;", S(1), Cz("// počátek"), S(2), "x = k;", S(0), ""},
            {S(0), "var k = 1;", S(1), Cz("// počátek"), S(2), "x = k;", S(0), ""}},
        {"text holding the CDATA terminator", 3, {S(0), "s = \"]]>\" & \"<&>\"", S(1), S(2), "  "},
            {S(0), "s = \"]]>\" & \"<&>\"", S(1), S(2), ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.NewModel();
        window.cbLang->setCurrentIndex(c.language);
        window.codeEditor->SetModelLines(c.text);
        TzorGraph* first = window.GraphFrame->Panels()[0]->Graph();
        first->SetnazevGrafu(awkward);
        first->SetisLegend(true);
        first->SetpopisX("x < y");
        // The minimum of 150 lies above a new graph's maximum, so setting the two ends one after
        // the other could cut it short.
        first->SetXRange(150, 300);
        first->SetYRange(-2.5, 1e-7);
        first->SetxExponent(true);
        first->SetyGrid(false);
        first->SetyNull(true);
        TSerie& serie = first->AddSerie("\"&\"");
        serie.VarX = "a&b";
        serie.VarY = "x";
        serie.LineStyle = 5;
        // The top byte is set, so the colour is more than a plain 24-bit value and has to survive
        // as text.
        serie.SerieColor = qv::TColor(0xFF000008);
        serie.PointStyle = 4;
        serie.Locked = true;
        first->AddSerie("second").VarY = "v";
        TzorGraph* second = window.GraphFrame->AddGraph(3);
        second->SetisCrosshair(true);
        std::vector<LoadedPanel> saved = PanelsOf(window);
        ASSERT_EQ(saved.size(), 2u);
        // Makes sure the range was accepted as set; otherwise a shortened one would be compared
        // with itself after loading.
        EXPECT_EQ(saved[0].graph.x.min, 150);
        window.SaveModel(PathOf("round.qvm"));

        // Clears text and graphs, so what is compared below can only come from the file.
        window.NewModel();
        Load(PathOf("round.qvm"));
        EXPECT_EQ(window.LanguageIndex(), c.language);
        EXPECT_EQ(window.codeEditor->Language(), c.language);
        EXPECT_EQ(window.codeEditor->ModelLines(), c.loaded);
        EXPECT_EQ(PanelsOf(window), saved);
        EXPECT_EQ(window.ModelFileName, PathOf("round.qvm"));
        EXPECT_EQ(window.StatusPanelText(1), " Model: round.qvm");
        // The language goes through the language-change handler: the model counts as modified.
        EXPECT_TRUE(window.ModelModified);
    }
}

TEST_F(LoadModelTest, NewModelFileLoadsAsSixLinesAndOneGraph)
{
    // Starts from another language than the file's 0, so that the load has to change it.
    window.cbLang->setCurrentIndex(1);
    Load(QString(QV_TEST_DATA) + "/app/model-new.qvm");
    EXPECT_EQ(window.LanguageIndex(), 0);
    EXPECT_EQ(window.codeEditor->ModelLines(), (Lines {S(0), "", S(1), "", S(2), ""}));
    ModelFile::Graph graph = NewGraph("Graf 1");
    EXPECT_EQ(PanelsOf(window), (std::vector<LoadedPanel> {{1, graph}}));
    // The load ends with a compile, which makes Start available.
    EXPECT_TRUE(window.aModelStart->isEnabled());
    EXPECT_EQ(window.RunDepth(), 0);
}

TEST_F(LoadModelTest, FileWrittenByHandInTheFileFormatLoads)
{
    Load(Fixture("spec-form.qvm"));
    EXPECT_EQ(window.LanguageIndex(), 2);
    EXPECT_EQ(window.codeEditor->ModelLines(),
        (Lines {S(0), Cz("var k = 0.5; // koeficient tlumení"), S(1), "x = 1;", S(2), "x = x * k;", ""}));

    // The panel of type "a" is skipped; either decimal separator reads; a range above the new
    // graph's maximum comes back whole.
    ModelFile::Graph first = NewGraph(Cz("Útlum"));
    first.legend = true;
    first.x = {Cz("čas"), 150, 300, true, false, true};
    first.y = {"x", -1.5, 2.5, false, true, false};
    first.series = {{"x(t)", "t", "x", 2, 255, 3, true}, {"v", "t", "v", 5, qv::TColor(0xFF000008), 0, false}};
    ModelFile::Graph second = NewGraph("Graf 2");
    second.crossHair = true;
    second.x.max = 1e-5;
    // Positions 2 and 4 are the right and the bottom side; they come from the file and are not
    // renumbered.
    EXPECT_EQ(PanelsOf(window), (std::vector<LoadedPanel> {{2, first}, {4, second}}));
}

TEST_F(LoadModelTest, EscapedValuesOfTheWriterReadBack)
{
    Load(Fixture("escaped.qvm"));
    EXPECT_EQ(window.LanguageIndex(), 1);
    EXPECT_EQ(window.codeEditor->ModelLines(), (Lines {S(0), "s = \"]]>\";", S(1), S(2), "if (a < b && c) {}", ""}));
    ModelFile::Graph graph = NewGraph("say \"hi\" <now> & go");
    graph.x.title = "two\r\nlines";
    graph.series = {{"\"&\"", "a&b", "y", 0, 0, 0, false}};
    EXPECT_EQ(PanelsOf(window), (std::vector<LoadedPanel> {{3, graph}}));
}

TEST_F(LoadModelTest, ModelSavedWithNoLanguageOpensWithNone)
{
    const Lines text {S(0), "x := 1;", S(1), S(2), ""};
    window.cbLang->setCurrentIndex(-1);
    window.codeEditor->SetModelLines(text);
    window.SaveModel(PathOf("none.qvm"));
    QFile saved(PathOf("none.qvm"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The raw bytes are checked, so the file states -1 itself and the loader does not merely fall
    // back to it.
    EXPECT_TRUE(saved.readAll().contains("<model lang=\"-1\">"));

    window.NewModel();
    ASSERT_EQ(window.LanguageIndex(), 0);
    Load(PathOf("none.qvm"));
    EXPECT_EQ(window.LanguageIndex(), -1);
    EXPECT_EQ(window.codeEditor->ModelLines(), text);
    EXPECT_EQ(window.ModelFileName, PathOf("none.qvm"));
    EXPECT_EQ(PanelsOf(window), (std::vector<LoadedPanel> {{1, NewGraph("Graf 1")}}));
    // Nothing runs in no language: the user picks one and compiles.
    EXPECT_EQ(window.RunDepth(), 0);
    EXPECT_FALSE(window.aModelStart->isEnabled());
}

TEST_F(LoadModelTest, ALanguageNumberOfNoLanguageOpensWithNone)
{
    // The languages in use are 0 to 3, with -1 for none; the cases lie just outside on both sides
    // and far away.
    for (const char* language : {"-2", "4", "99"}) {
        SCOPED_TRACE(language);
        const QString path = PathOf((std::string("lang") + language + ".qvm").c_str());
        {
            // The inner block closes the file, which writes the buffered text to disk before Load
            // reads it.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write((std::string("<data>\r\n<model lang=\"") + language
                + "\">\r\n<![CDATA[\r\nx := 1;\r\n]]>\r\n</model>\r\n<panels>\r\n</panels>\r\n</data>\r\n").c_str());
        }
        window.NewModel();
        Load(path);
        EXPECT_EQ(window.LanguageIndex(), -1);
        // The line break before the closing marker leaves an empty last line, while the one after
        // the opening marker adds none.
        EXPECT_EQ(window.codeEditor->ModelLines(), (Lines {"x := 1;", ""}));
        EXPECT_EQ(window.ModelFileName, path);
        EXPECT_FALSE(window.aModelStart->isEnabled());
    }
}

TEST_F(LoadModelTest, FileWithoutModelElementKeepsTextAndLanguage)
{
    // Language 3 and the text below differ from a new model's, so they show that neither was
    // reset.
    window.cbLang->setCurrentIndex(3);
    window.codeEditor->SetModelLines({"kept"});
    Load(Fixture("panels-only.qvm"));
    EXPECT_EQ(window.LanguageIndex(), 3);
    EXPECT_EQ(window.codeEditor->ModelLines(), Lines {"kept"});
    EXPECT_EQ(PanelsOf(window), (std::vector<LoadedPanel> {{3, NewGraph("Jen graf")}}));
    EXPECT_EQ(window.ModelFileName, Fixture("panels-only.qvm"));
}

TEST_F(LoadModelTest, AFailedLoadNamesTheFileAndChangesNothing)
{
    {
        QFile empty(PathOf("empty.qvm"));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    struct Case {
        const char* what;
        QString path;
        const char* message; // a part of the UTF-8 message
        const char* start = ""; // how the message starts
    };
    const Case cases[] = {
        {"missing file", PathOf("missing.qvm"), "missing.qvm"},
        {"broken XML", Fixture("broken.qvm"), "(стр. "},
        {"no element at all", PathOf("empty.qvm"), "\" neobsahuje žádný prvek XML.", "Soubor \""},
        // The library's index error names no file: the program's own words put it first.
        {"graph node with two children", Fixture("short-graph.qvm"), "индекс", "Soubor \""},
        {"panel without a child", Fixture("panel-without-child.qvm"), "индекс", "Soubor \""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        window.NewModel();
        window.cbLang->setCurrentIndex(2);
        window.codeEditor->SetModelLines({"before"});
        window.GraphFrame->Panels().front()->Graph()->SetnazevGrafu("kept");
        window.SaveModel(PathOf("before.qvm"));
        // Set after the save, so that saving cannot influence the value expected below.
        window.ModelModified = true;
        // The variable list and both buttons get known values, so that a change made before the
        // failure would show.
        window.GraphFrame->VariableNames = {"--no variable--", "x"};
        window.aModelStart->setEnabled(true);
        window.aModelStop->setEnabled(true);
        const std::vector<LoadedPanel> panels = PanelsOf(window);
        try {
            Load(c.path);
            ADD_FAILURE() << "no exception";
        } catch (const qv::Exception& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.path.toStdString()), std::string::npos) << error.what();
            // rfind with position 0 can match only at the very start, so this tests a prefix; an
            // empty `start` matches every message.
            EXPECT_EQ(std::string(error.what()).rfind(c.start, 0), 0u) << error.what();
        }
        EXPECT_EQ(window.GraphFrame->VariableNames, (std::vector<std::string> {"--no variable--", "x"}));
        EXPECT_TRUE(window.aModelStart->isEnabled());
        EXPECT_TRUE(window.aModelStop->isEnabled());
        EXPECT_TRUE(window.ModelModified);
        EXPECT_EQ(window.codeEditor->ModelLines(), Lines {"before"});
        EXPECT_EQ(window.LanguageIndex(), 2);
        EXPECT_EQ(window.ModelFileName, PathOf("before.qvm"));
        EXPECT_EQ(PanelsOf(window), panels);
        ASSERT_EQ(panels.size(), 1u);
        EXPECT_EQ(panels[0].graph.title, "kept");
    }
}

TEST_F(LoadModelTest, OpenCommandAsksToSaveThenLoadsTheChosenFile)
{
    // An edited model is what makes the open command ask about saving.
    window.MarkModelEdited();
    // Page 1 is chosen so that the cancelled open must leave it and the successful one must switch
    // to page 0.
    window.SetActivePage(1);
    dialogs.AnswerNext(qv::mrNo);
    dialogs.ChooseNextFile(std::nullopt);
    // Two answers are used: No to saving, then no file chosen. The command reports false, and
    // neither the file name nor the page changes.
    EXPECT_FALSE(window.aOpenExecute());
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text, "Přejete si uložit aktuální model?");
    ASSERT_EQ(dialogs.FileRequests().size(), 1u);
    const qv::FileDialogOptions& options = dialogs.FileRequests()[0].options;
    EXPECT_EQ(dialogs.FileRequests()[0].kind, qv::FileDialogKind::Open);
    EXPECT_EQ(options.filter, "Model|*.qvm|Model (mxml)|*.mxml");
    EXPECT_EQ(options.defaultExt, "*.qvm");
    EXPECT_EQ(QString::fromStdString(options.initialDir), QDir::current().filePath("model"));
    EXPECT_TRUE(window.ModelFileName.isEmpty());
    EXPECT_EQ(window.PageControl1->currentIndex(), 1);

    // OK through the action: the file is loaded and page 0 shown; the loaded model counts as modified.
    window.ModelModified = false;
    ASSERT_TRUE(window.aOpen->isEnabled());
    // The action bypasses Load(), so the stop for the parked run is queued here.
    QueueStopOfParkedRun();
    dialogs.ChooseNextFile(Fixture("spec-form.qvm").toStdString());
    window.aOpen->trigger();
    EXPECT_EQ(window.ModelFileName, Fixture("spec-form.qvm"));
    EXPECT_EQ(window.LanguageIndex(), 2);
    EXPECT_EQ(window.PageControl1->currentIndex(), 0);
    EXPECT_TRUE(window.ModelModified);
    // Only one answer was prepared, since with ModelModified cleared the second open has nothing
    // to ask.
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

TEST_F(LoadModelTest, FailedOpenShowsTheErrorInUtf8)
{
    dialogs.ChooseNextFile(Fixture("broken.qvm").toStdString());
    window.aOpen->trigger();
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].type, qv::MsgDlgType::Error);
    EXPECT_NE(dialogs.Boxes()[0].text.find("(стр. "), std::string::npos) << dialogs.Boxes()[0].text;
    EXPECT_TRUE(window.ModelFileName.isEmpty());
}

TEST(ModelFileReader, FailuresOfTheTargetPassUnchanged)
{
    // Only the library's Windows-1251 messages are converted; what the target raises is not.
    class Refusing : public ModelFile::ModelFileTarget {
    public:
        // -2 is a value the file does not deliver, so the 2 checked at the end proves SetLanguage
        // was called before AddGraph threw.
        int language = -2;
        void SetLanguage(int index) override { language = index; }
        void SetModelLines(const Lines&) override { }
        void AddGraph(int) override { throw qv::Exception("Graf nelze přidat: žluťoučký"); }
        void SetGraphTitle(const std::string&, bool, bool) override { }
        void SetAxis(int, const ModelFile::Axis&) override { }
        void AddSerie(const ModelFile::Serie&) override { }
    } target;
    try {
        ModelFile::ReadModelFile(Fixture("spec-form.qvm").toStdString(), target);
        ADD_FAILURE() << "no exception";
    } catch (const qv::Exception& error) {
        EXPECT_STREQ(error.what(), "Graf nelze přidat: žluťoučký");
    }
    EXPECT_EQ(target.language, 2);
}

}
