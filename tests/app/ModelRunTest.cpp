// Model runs driven through the main window: compile parks the run, Start nests a run inside
// the parked one, pause, continue and the model's own Stop. Commands "during a run" are posted
// calls, which the run's wait step handles while the run is on the stack.
#include "app/ModelEditor.h"
#include "app/ModelText.h"
#include "app/unitFrameGraph.h"
#include "app/unitModel.h"
#include "app/unitParameters.h"
#include "app/unitTrace.h"
#include "app/zorGraph.h"

#include "platform/DialogsTestDouble.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "script/fs_iinterpreter.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

using ModelText::Lines;
using ModelText::SectionLine;

// No real time passes; a run that never ends fails the test instead of hanging it.
class TestClock : public qv::Clock {
public:
    std::int64_t Milliseconds() override { return now; }
    void Sleep(unsigned milliseconds) override
    {
        now += milliseconds;
        if (++sleeps > 200000)
            throw qv::Exception("test clock: the run did not end");
    }
    std::int64_t now = 0;
    int sleeps = 0;
};

std::vector<TPointXY> Points(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y1}};
}

class ModelRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        window.ProcessExit = [](int) { };
        window.ScrollBarWait->setValue(0);
        graph = window.GraphFrame->CurrentGraph();
        ASSERT_NE(graph, nullptr);
    }

    void SetModel(int language, const Lines& declarations, const Lines& initial, const Lines& body)
    {
        window.cbLang->setCurrentIndex(language);
        window.codeEditor->SetLanguage(language);
        Lines lines {SectionLine(0)};
        lines.insert(lines.end(), declarations.begin(), declarations.end());
        lines.push_back(SectionLine(1));
        lines.insert(lines.end(), initial.begin(), initial.end());
        lines.push_back(SectionLine(2));
        lines.insert(lines.end(), body.begin(), body.end());
        window.codeEditor->SetModelLines(lines);
        window.MarkModelEdited();
    }

    TSerie& AddSerie(const std::string& name, const std::string& x, const std::string& y)
    {
        TSerie& serie = graph->AddSerie(name);
        serie.VarX = x;
        serie.VarY = y;
        return serie;
    }

    // Runs `call` from the message processing of the run on the stack at that moment.
    void Post(std::function<void()> call) { qv::PostCall(&window, std::move(call)); }
    // Ends the parked run of the compile once every nested run has returned.
    void EndParkedRunLater()
    {
        Post([this] {
            if (window.RunDepth() > 1)
                EndParkedRunLater();
            else
                window.fsScript1->StopScript();
        });
    }

    QString Status() const { return window.StatusPanelText(2); }
    int StopImage() const { return window.aModelStop->property("imageIndex").toInt(); }

    TestClock clock;
    qv::ScopedClock useClock {clock};
    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider useDialogs {dialogs};
    TformModel window;
    TformParameters parameters;
    TformTrace trace;
    TzorGraph* graph = nullptr;
};

// The same model in each language: t counts iterations, a doubles; Stop after the third.
struct LanguageModel {
    int language;
    Lines declarations;
    Lines initial;
    Lines body;
};

const LanguageModel kModels[] = {
    {0, {"var t, a: Double;"}, {"t := 0; a := 1;"}, {"t := t + 1; a := a * 2;", "Display();", "if t >= 3 then Stop();"}},
    {1, {"double t, a;"}, {"t = 0; a = 1;"}, {"t = t + 1; a = a * 2;", "Display();", "if (t >= 3) Stop();"}},
    {2, {"var t, a;"}, {"t = 0; a = 1;"}, {"t = t + 1; a = a * 2;", "Display();", "if (t >= 3) Stop();"}},
    {3, {"dim t, a"}, {"t = 0", "a = 1"}, {"t = t + 1", "a = a * 2", "Display()", "if t >= 3 then Stop()"}},
};

TEST_F(ModelRunTest, EachLanguageCompilesParksStartsDrawsAndStops)
{
    for (const LanguageModel& model : kModels) {
        SCOPED_TRACE(model.language);
        while (graph->SerieCount() > 0)
            graph->DeleteSerie(0);
        AddSerie("A", "t", "a");
        SetModel(model.language, model.declarations, model.initial, model.body);
        window.SetActivePage(1);
        bool parked = false;
        Post([&] {
            parked = true;
            EXPECT_EQ(window.RunDepth(), 1);
            EXPECT_EQ(Status(), " Status: Compile");
            EXPECT_TRUE(window.ModelPaused);
            EXPECT_EQ(window.Gauge1->value(), 100);
            EXPECT_TRUE(window.aModelStart->isEnabled());
            EXPECT_FALSE(window.aModelStop->isEnabled());
            EXPECT_EQ(StopImage(), 8);
            EXPECT_EQ(window.aModelStop->toolTip(), QString::fromUtf8("Zastavit"));
            EXPECT_EQ(window.tbErrorStatus->StatusText(), "OK");
            // Declarations and initial conditions ran; the body did not.
            EXPECT_EQ(window.fsScript1->ReadVariable("a").AsDouble(), 1.0);
            EXPECT_TRUE(graph->Serie(0).Points.empty());
            EXPECT_EQ(window.GraphFrame->VariableNames, (std::vector<std::string>{"--no variable--", "a", "t"}));
            ASSERT_EQ(parameters.RowCount(), 2);

            window.aModelStartExecute();
            EXPECT_EQ(window.RunDepth(), 1);
            EXPECT_EQ(Status(), " Status: stop");
            EXPECT_TRUE(window.ModelPaused);
            EXPECT_FALSE(window.aModelStop->isEnabled());
            EXPECT_EQ(StopImage(), 7);
            EXPECT_EQ(window.aModelStop->toolTip(), QString::fromUtf8("Pokračovat"));
            EXPECT_EQ(graph->Serie(0).Points, (std::vector<TPointXY>{{1, 2}, {2, 4}, {3, 8}}));
            EndParkedRunLater();
        });
        window.CompileModel();
        EXPECT_TRUE(parked);
        EXPECT_EQ(window.RunDepth(), 0);
        EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
    }
}

}
