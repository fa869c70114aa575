// The run-time routines as models call them: Display's gate and series walk, GraphXY, Trace,
// ScrollBarWaitMax, Wait, StartTimer and GetTime, and their declarations.
#include "app/ModelEditor.h"
#include "app/ModelText.h"
#include "app/myFunction.h"
#include "app/unitFrameGraph.h"
#include "app/unitModel.h"
#include "app/unitTrace.h"
#include "app/zorGraph.h"

#include "platform/DialogsTestDouble.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "script/fs_iformsrtti.h"
#include "script/fs_iinterpreter.h"

#include <QComboBox>
#include <QPushButton>
#include <QScrollBar>

#include "RunTestClock.h"
#include "RunTestModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <utility>

namespace {

using ModelText::Lines;

class RunFunctionsTest : public ModelRunFixture {
protected:
    void SetUp() override
    {
        ModelRunFixture::SetUp();
        graph = window.GraphFrame->CurrentGraph();
        ASSERT_NE(graph, nullptr);
        graph->SetnazevGrafu("G1");
        window.SetActivePage(1);
    }

    // Compiles the Pascal model, starts it once from the parked run, and ends the parked run
    // when the Start run has returned.
    void RunPascal(const Lines& declarations, const Lines& initial, const Lines& body, std::function<void()> whileParked = {})
    {
        window.cbLang->setCurrentIndex(0);
        window.codeEditor->SetModelLines(ModelLines(declarations, initial, body));
        window.MarkModelEdited();
        qv::PostCall(&window, [this, whileParked] {
            if (whileParked)
                whileParked();
            window.aModelStartExecute();
            window.fsScript1->StopScript();
        });
        window.CompileModel();
        ASSERT_EQ(window.RunDepth(), 0);
    }

    TSerie& AddSerie(TzorGraph* target, const std::string& name, const std::string& x, const std::string& y)
    {
        TSerie& serie = target->AddSerie(name);
        serie.VarX = x;
        serie.VarY = y;
        return serie;
    }

    std::vector<std::string> BoxTexts() const
    {
        std::vector<std::string> texts;
        for (const auto& box : dialogs.Boxes())
            texts.push_back(box.text);
        return texts;
    }

    TformTrace trace;
    TzorGraph* graph = nullptr;
};

const Lines kCounter {"var t, a, b: Integer; s: String;"};
const Lines kCounterStart {"t := 0; s := 'x';"};

TEST_F(RunFunctionsTest, DisplayWalksTheSeriesAndStopsBeforeAFailedOne)
{
    AddSerie(graph, "A", "t", "a");
    AddSerie(graph, "B", "--no variable--", "b");
    AddSerie(graph, "C", "t", "missing");
    AddSerie(graph, "D", "t", "a");
    TzorGraph* second = window.GraphFrame->AddGraph(2);
    second->SetnazevGrafu("G2");
    AddSerie(second, "S", "t", "s");
    AddSerie(second, "E", "b", "a");
    RunPascal(kCounter, kCounterStart, {"t := t + 1; a := 10 * t; b := 100 * t;", "Display();", "if t = 3 then Stop();"});

    EXPECT_EQ(graph->Serie(0).Points, (std::vector<TPointXY>{{1, 10}, {2, 20}, {3, 30}}));
    // B has no x variable: it takes the x read last in the same call, A's t.
    EXPECT_EQ(graph->Serie(1).Points, (std::vector<TPointXY>{{1, 100}, {2, 200}, {3, 300}}));
    EXPECT_TRUE(graph->Serie(2).Failed);
    EXPECT_TRUE(graph->Serie(2).Points.empty());
    // The walk went on past C in the call where it failed only.
    EXPECT_EQ(graph->Serie(3).Points, (std::vector<TPointXY>{{1, 10}}));
    // A text that is not a number fails too; the series after it get one point.
    EXPECT_TRUE(second->Serie(0).Failed);
    EXPECT_EQ(second->Serie(1).Points, (std::vector<TPointXY>{{100, 10}}));
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{"Průběh C v G1 nelze zobrazit.", "Průběh S v G2 nelze zobrazit."}));

    // Start clears the flags and the points again.
    dialogs = {};
    qv::PostCall(&window, [this] {
        window.aModelStartExecute();
        window.fsScript1->StopScript();
    });
    window.CompileModel();
    EXPECT_EQ(graph->Serie(3).Points.size(), 1u);
    EXPECT_EQ(BoxTexts().size(), 2u);
}

TEST_F(RunFunctionsTest, DisplayReadsTheVariablesTheSeriesNameNow)
{
    TSerie& serie = AddSerie(graph, "A", "t", "a");
    // The series is edited while the run goes on: from its third point on it shows b.
    std::function<void()> editAfterTwoPoints = [&] {
        if (serie.Points.size() < 2) {
            qv::PostCall(&window, editAfterTwoPoints);
            return;
        }
        serie.VarY = "b";
    };
    RunPascal(kCounter, kCounterStart, {"t := t + 1; a := 10 * t; b := 100 * t;", "Display();", "if t = 4 then Stop();"},
        [&] { qv::PostCall(&window, editAfterTwoPoints); });
    EXPECT_EQ(serie.Points, (std::vector<TPointXY>{{1, 10}, {2, 20}, {3, 300}, {4, 400}}));

    // A new program declares its variables anew, of other types and in another order.
    RunPascal({"var pad: array[0..9] of Double; b, t: Double; a: Variant;"}, {"t := 0;"},
        {"t := t + 0.5; a := t * 4; b := -t;", "Display();", "if t = 1 then Stop();"});
    EXPECT_EQ(serie.Points, (std::vector<TPointXY>{{0.5, -0.5}, {1, -1}}));
    EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(RunFunctionsTest, DisplayAndGraphXYDoNothingOnAnotherPage)
{
    AddSerie(graph, "A", "t", "t");
    for (int page : {0, 2}) {
        SCOPED_TRACE(page);
        window.SetActivePage(page);
        RunPascal({"var t: Integer; x: Variant;"}, {"t := 0; x := VarArrayCreate([0, 1], 12); x[0] := 1; x[1] := 2;"},
            {"t := t + 1;", "Display();", "GraphXY('G1', 'XY', x, x);", "if t = 2 then Stop();"});
        EXPECT_TRUE(graph->Serie(0).Points.empty());
        EXPECT_EQ(graph->FindSerie("XY"), -1);
    }
    // On the graph page while paused: nothing either; running, the same call draws.
    window.SetActivePage(1);
    window.ModelPaused = true;
    window.Display();
    EXPECT_TRUE(graph->Serie(0).Points.empty());
    window.ModelPaused = false;
    window.Display();
    EXPECT_EQ(graph->Serie(0).Points.size(), 1u);
}

TEST_F(RunFunctionsTest, GraphXYDrawsOnceAndLocksTheSeries)
{
    RunPascal({"var t, i: Integer; x, y, z: Variant;"},
        {"t := 0; x := VarArrayCreate([0, 4], 12); y := VarArrayCreate([0, 4], 12); z := VarArrayCreate([0, 2], 12);",
            "for i := 0 to 4 do begin x[i] := i; y[i] := i * i; end;", "for i := 0 to 2 do z[i] := 7;"},
        {"t := t + 1;", "GraphXY('G1', 'P', x, y);", "GraphXY('G1', 'Q', x, z);", "GraphXY('none', 'R', x, y);",
            "if t = 2 then Stop();"});
    int p = graph->FindSerie("P");
    ASSERT_GE(p, 0);
    EXPECT_EQ(graph->Serie(p).Points, (std::vector<TPointXY>{{0, 0}, {1, 1}, {2, 4}, {3, 9}, {4, 16}}));
    EXPECT_TRUE(graph->Serie(p).Locked);
    EXPECT_EQ(graph->Serie(p).VarX, "--no variable--");
    EXPECT_EQ(graph->Serie(p).VarY, "--no variable--");
    // Five x and three y: three points, one message per missing element, failed and locked.
    int q = graph->FindSerie("Q");
    ASSERT_GE(q, 0);
    EXPECT_EQ(graph->Serie(q).Points, (std::vector<TPointXY>{{0, 7}, {1, 7}, {2, 7}}));
    EXPECT_TRUE(graph->Serie(q).Failed);
    // The locked series takes no more points, yet the missing elements are reported again.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>(4, "Průběh Q v G1 nelze zobrazit.")));
    EXPECT_EQ(graph->SerieCount(), 2);
}

// Message boxes that run an action of the user's while the first one is up, as a real box runs
// the event loop.
class BusyDialogs : public qv::ScriptedDialogs {
public:
    std::function<void()> WhileShown;
    int MessageDlg(const std::string& text, qv::MsgDlgType type, qv::MsgDlgButtons buttons) override
    {
        if (std::function<void()> action = std::exchange(WhileShown, nullptr))
            action();
        return ScriptedDialogs::MessageDlg(text, type, buttons);
    }
};

// The graphs are deleted while GraphXY's message about a failing point is up: the call ends
// there, without another message or a point for a graph that is gone.
TEST_F(RunFunctionsTest, GraphXYEndsWhenItsGraphGoesDuringItsMessage)
{
    BusyDialogs busy;
    busy.WhileShown = [this] { window.GraphFrame->DeleteAllGraphs(); };
    qv::ScopedDialogProvider useBusy(busy);
    RunPascal({"var i: Integer; x, y: Variant;"},
        {"x := VarArrayCreate([0, 4], 12); y := VarArrayCreate([0, 2], 12);", "for i := 0 to 4 do x[i] := i;",
            "for i := 0 to 2 do y[i] := i;"},
        {"GraphXY('G1', 'Q', x, y);", "Stop();"});
    EXPECT_EQ(window.GraphFrame->PanelCount(), 0);
    ASSERT_EQ(busy.Boxes().size(), 1u);
    EXPECT_EQ(busy.Boxes()[0].text, "Průběh Q v G1 nelze zobrazit.");
}

TEST_F(RunFunctionsTest, GraphXYWithoutArrayEndsTheRunWithAnError)
{
    RunPascal({"var t: Integer;"}, {"t := 0;"}, {"t := t + 1;", "GraphXY('G1', 'P', 1, 2);", "Stop();"});
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
}

TEST_F(RunFunctionsTest, TraceShowsTheWindowWhenEmptyAndAppendsLines)
{
    trace.hide();
    RunPascal(kCounter, kCounterStart, {"t := t + 1;", "Trace('t=' + IntToStr(t));", "Trace(t * 1.5);", "if t = 2 then Stop();"},
        [this] {
            // Compile emptied the text.
            EXPECT_TRUE(trace.HasNoLines());
        });
    EXPECT_TRUE(trace.isVisible());
    EXPECT_EQ(trace.TraceLines(), (QStringList{"t=1", "1.5", "t=2", "3"}));

    // Closed and traced again: not reopened while it has lines.
    trace.btnClose->click();
    EXPECT_FALSE(trace.isVisible());
    trace.AddLine("kept");
    // The model's Stop left the run paused.
    EXPECT_TRUE(window.ModelPaused);
    window.ModelPaused = false;
    window.SetActivePage(0);
    window.Trace(qv::Variant("more"));
    EXPECT_FALSE(trace.isVisible());
    EXPECT_EQ(trace.TraceLines().back(), "more");
    // Paused: nothing.
    window.ModelPaused = true;
    window.Trace(qv::Variant("paused"));
    EXPECT_EQ(trace.TraceLines().back(), "more");
    window.ModelPaused = false;
    // Null is refused with a message that says so.
    try {
        window.Trace(qv::Variant::Null());
        ADD_FAILURE() << "no error";
    } catch (const qv::Exception& error) {
        EXPECT_NE(std::string(error.what()).find("Null"), std::string::npos);
    }
}

TEST_F(RunFunctionsTest, ScrollBarWaitMaxSetsTheDelayRange)
{
    window.ScrollBarWait->setValue(80);
    RunPascal({}, {}, {"ScrollBarWaitMax(50);", "Stop();"});
    EXPECT_EQ(window.ScrollBarWait->maximum(), 50);
    EXPECT_EQ(window.ScrollBarWait->value(), 50);
    EXPECT_TRUE(dialogs.Boxes().empty());
    window.ScrollBarWait->setValue(0);
    RunPascal({}, {}, {"ScrollBarWaitMax(-1);", "Stop();"});
    EXPECT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(window.ScrollBarWait->maximum(), 50);
}

TEST_F(RunFunctionsTest, WaitTimerAndDeclarations)
{
    // Wait processes messages until the interval has passed on the counter.
    int calls = 0;
    std::function<void()> tick = [&] {
        ++calls;
        clock.now += 4;
        if (calls < 100)
            qv::PostCall(&window, tick);
    };
    qv::PostCall(&window, tick);
    myFunction::TFunctions::Wait(10);
    EXPECT_GE(clock.now, 10);
    EXPECT_LT(calls, 100);
    int before = calls;
    myFunction::TFunctions::Wait(0);
    EXPECT_EQ(calls, before);

    fs::TfsScript script;
    myFunction::TFunctions timer(&script);
    EXPECT_EQ(timer.GetTime(), 0.0);
    timer.StartTimer();
    clock.now += 25;
    EXPECT_DOUBLE_EQ(timer.GetTime(), 25.0);

    // Both modules sit in the global unit.
    fs::TfsScript* global = fs::GlobalScript();
    EXPECT_EQ(global->ReadVariable("zorMaxIter").VarType(), qv::Variant(0).VarType());
    for (const char* name : {"Display", "Stop", "ModelWait", "Trace", "GraphXY", "ScrollBarWaitMax", "Wait", "StartTimer", "GetTime"})
        EXPECT_NE(global->FindSymbol(name), nullptr) << name;
}

}

TEST(RunTimeModules, EngineBindingsComeBeforeTheWorkbenchModules)
{
    unitModel::RegisterRunTimeModules();
    unitModel::RegisterRunTimeModules();
    const auto& classes = fs::LibraryModuleClasses();
    const auto at = [&](fs::TfsRTTIModuleClass make) { return std::find(classes.begin(), classes.end(), make) - classes.begin(); };
    for (fs::TfsRTTIModuleClass make : classes)
        EXPECT_EQ(std::count(classes.begin(), classes.end(), make), 1);
    // Forms bindings before the workbench's modules, myFunction's module last.
    ASSERT_GE(classes.size(), 6u);
    EXPECT_LT(at(&fs::CreateModule<fs::forms::TFunctions>), static_cast<std::ptrdiff_t>(classes.size()) - 2);
    EXPECT_EQ(at(&fs::CreateModule<myFunction::TFunctions>), static_cast<std::ptrdiff_t>(classes.size()) - 1);

    fs::TfsScript script;
    script.AttachLibraryModules();
    EXPECT_NE(script.FindSymbol("TButton"), nullptr);
    EXPECT_NE(script.FindSymbol("Display"), nullptr);
}
