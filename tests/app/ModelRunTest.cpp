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
#include <QCloseEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabWidget>

#include "RunTestClock.h"
#include "RunTestModel.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using ModelText::Lines;

class ModelRunTest : public ModelRunFixture {
protected:
    void SetUp() override
    {
        ModelRunFixture::SetUp();
        graph = window.GraphFrame->CurrentGraph();
        ASSERT_NE(graph, nullptr);
    }

    void SetModel(int language, const Lines& declarations, const Lines& initial, const Lines& body)
    {
        window.cbLang->setCurrentIndex(language);
        window.codeEditor->SetLanguage(language);
        window.codeEditor->SetModelLines(ModelLines(declarations, initial, body));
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
    // Ends every run in progress, the innermost first, from their wait steps.
    void EndParkedRunLater()
    {
        Post([this] {
            if (window.RunDepth() == 0)
                return;
            window.fsScript1->StopScript();
            if (window.RunDepth() > 1)
                EndParkedRunLater();
        });
    }

    // Runs `call` from the message processing of a run that has gone without its wait step
    // for a while: the commands that start runs are held off only then.
    void PostInStretch(std::function<void()> call, int rounds = 1000)
    {
        Post([this, call, rounds] {
            if (!window.aKompilace->isEnabled()) {
                call();
                return;
            }
            ASSERT_GT(rounds, 0) << "the run never handed control over";
            PostInStretch(call, rounds - 1);
        });
    }
    std::vector<QAction*> NewRunCommands() const { return {window.aNew, window.aOpen, window.aKompilace, window.aModelStart}; }

    QString Status() const { return window.StatusPanelText(2); }
    int StopImage() const { return window.aModelStop->property("imageIndex").toInt(); }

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
    // Comments of BasicScript: lines of rem and ', and ' after a statement.
    {3, {"rem the model's variables", "dim t, a ' two of them"}, {"' start values", "t = 0", "rem a starts at one", "a = 1"},
        {"t = t + 1 ' one more", "rem doubled each step", "a = a * 2", "Display()", "if t >= 3 then Stop()"}},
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


TEST_F(ModelRunTest, PauseContinueAndTheModelsStop)
{
    AddSerie("A", "t", "a");
    SetModel(0, {"var t, a: Integer;"}, {"t := 0;"}, {"t := t + 1; a := 10 * t;", "Display();", "if t = 1000 then Stop();"});
    window.SetActivePage(1);
    std::size_t pausedAt = 0;
    Post([&] {
        // Start from inside the parked run; its wait step handles the next calls.
        Post([&] {
            EXPECT_EQ(window.RunDepth(), 2);
            EXPECT_EQ(Status(), " Status: Run");
            EXPECT_TRUE(window.aModelStop->isEnabled());
            window.aModelStopExecute();
            EXPECT_EQ(Status(), " Status: Pause");
            EXPECT_EQ(StopImage(), 7);
            pausedAt = graph->Serie(0).Points.size();
            // Display while paused adds nothing.
            window.Display();
            EXPECT_EQ(graph->Serie(0).Points.size(), pausedAt);
            Post([&] {
                EXPECT_EQ(graph->Serie(0).Points.size(), pausedAt);
                EXPECT_EQ(window.RunDepth(), 2);
                window.aModelStopExecute();
                EXPECT_EQ(Status(), " Status: Run");
                EXPECT_EQ(StopImage(), 8);
            });
        });
        window.aModelStartExecute();
        EndParkedRunLater();
    });
    window.CompileModel();
    EXPECT_EQ(Status(), " Status: stop");
    // The iteration in whose wait step the pause came runs its body paused: one point fewer.
    ASSERT_EQ(graph->Serie(0).Points.size(), 999u);
    EXPECT_EQ(graph->Serie(0).Points.back(), (TPointXY{1000, 10000}));
    EXPECT_EQ(window.RunDepth(), 0);
}

TEST_F(ModelRunTest, EmptyBodyStopsAfterOneIteration)
{
    SetModel(2, {"var n = 0;"}, {}, {"", "x"});
    Post([&] {
        window.aModelStartExecute();
        EXPECT_EQ(Status(), " Status: stop");
        // The counter was increased by the loop's first pass only (stop comes before it).
        EXPECT_EQ(fs::GlobalScript()->ReadVariable("zorMaxIter").AsInt64(), -2147483647);
        EndParkedRunLater();
    });
    window.CompileModel();
    EXPECT_TRUE(dialogs.Boxes().empty());
}

TEST_F(ModelRunTest, StartDuringRunNestsAFreshRunFromTheInitialConditions)
{
    AddSerie("A", "t", "t");
    SetModel(0, {"var t: Integer;"}, {"t := 0;"}, {"t := t + 1;", "Display();", "if t = 5 then Stop();"});
    window.SetActivePage(1);
    int nestedStarts = 0;
    Post([&] {
        Post([&] {
            // Inside the first Start's wait step after some iterations: start again.
            ASSERT_EQ(window.RunDepth(), 2);
            if (nestedStarts++ == 0) {
                window.aModelStartExecute();
                // The new run began with cleared series and t = 0 and stopped at 5.
                EXPECT_EQ(graph->Serie(0).Points.size(), 5u);
                EXPECT_EQ(graph->Serie(0).Points.front(), (TPointXY{1, 1}));
                EXPECT_TRUE(window.ModelPaused);
                EndParkedRunLater();
            }
        });
        window.aModelStartExecute();
    });
    window.CompileModel();
    EXPECT_EQ(nestedStarts, 1);
}

TEST_F(ModelRunTest, RunTimeErrorInNestedRunLetsTheRunBeneathContinue)
{
    SetModel(0, {"var t, k: Integer;"}, {"t := 0; k := 0;"}, {"t := t + 1;", "if t = 3 then k := 1 div (t - t);", "if t = 6 then Stop();"});
    Post([&] {
        window.aModelStartExecute();
        // The failed run left ModelPaused clear: Start reported the error.
        ASSERT_EQ(dialogs.Boxes().size(), 1u);
        EXPECT_NE(dialogs.Boxes()[0].text.find("zero"), std::string::npos) << dialogs.Boxes()[0].text;
        EXPECT_FALSE(window.ModelPaused);
    });
    // The parked run continues on the same variables (t = 3) and ends with the model's Stop.
    window.CompileModel();
    EXPECT_EQ(window.fsScript1->ReadVariable("t").AsInteger(), 6);
    EXPECT_EQ(Status(), " Status: stop");
    EXPECT_EQ(window.RunDepth(), 0);
}

TEST_F(ModelRunTest, CompileWhileRunsAreParkedEndsThemWithoutRunningTheOldProgram)
{
    SetModel(0, {"var t: Integer;"}, {"t := 0;"}, {"t := t + 1;", "Trace('old ' + IntToStr(t));"});
    int compiles = 0;
    Post([&] {
        Post([&] {
            // A Start run and the first compile's run are inside the program: compile anew.
            ASSERT_EQ(window.RunDepth(), 2);
            window.aModelStopExecute(); // paused
            fs::TfsScript* old = window.fsScript1.get();
            SetModel(0, {"var u: Integer;"}, {"u := 7;"}, {"u := u + 1;"});
            Post([&] {
                ++compiles;
                EXPECT_EQ(window.RunDepth(), 3);
                EXPECT_EQ(window.fsScript1->ReadVariable("u").AsInteger(), 7);
                EndParkedRunLater();
            });
            window.CompileModel();
            EXPECT_NE(window.fsScript1.get(), old);
            // Paused: the old runs would go on waiting, yet they end at once.
        });
        window.aModelStartExecute();
    });
    window.CompileModel();
    EXPECT_EQ(compiles, 1);
    EXPECT_EQ(window.RunDepth(), 0);
    // No statement of the old program ran after the compile: its Trace lines stop with the
    // pause, and the new program's variable is intact.
    for (const QString& line : trace.TraceLines())
        EXPECT_TRUE(line.startsWith("old ")) << line.toStdString();
    EXPECT_EQ(window.fsScript1->ReadVariable("u").AsInteger(), 7);
    EXPECT_EQ(window.fsScript1->ReadVariable("t").IsNull(), true);
}

TEST_F(ModelRunTest, CompileErrorsOfCheckTextAndOfRunProgram)
{
    // In the check text: the error strip, no box.
    SetModel(0, {"var t: Integer;"}, {"t := ;"}, {});
    window.CompileModel();
    EXPECT_NE(window.tbErrorStatus->StatusText(), "OK");
    EXPECT_FALSE(window.tbErrorStatus->StatusText().isEmpty());
    EXPECT_TRUE(dialogs.Boxes().empty());
    EXPECT_FALSE(window.aModelStart->isEnabled());

    // Only in the run program (a body that closes the loop's block early): a box with the
    // message alone, page 0 made active, Start not enabled.
    SetModel(0, {"var t: Integer;"}, {"t := 0;"}, {"t := 1;", "end."});
    window.SetActivePage(1);
    window.CompileModel();
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    EXPECT_EQ(dialogs.Boxes()[0].text.find("1:"), std::string::npos);
    EXPECT_EQ(window.PageControl1->currentIndex(), 0);
    EXPECT_FALSE(window.aModelStart->isEnabled());
    EXPECT_EQ(window.fsScript1->GetItemCount(), 0);

    // REM in capitals is no comment of BasicScript: its line is reported, not the rest of the
    // model silently dropped.
    SetModel(3, {"dim t"}, {"REM capitals", "t = 0"}, {});
    window.CompileModel();
    EXPECT_TRUE(window.tbErrorStatus->StatusText().contains("Statement expected")) << window.tbErrorStatus->StatusText().toStdString();
    EXPECT_FALSE(window.aModelStart->isEnabled());
}

TEST_F(ModelRunTest, AJScriptModelLookingIntoAnUndeclaredNameDoesNotCompile)
{
    SetModel(2, {"var x = 0.5, y;"}, {}, {"y = Math.sin(x);"});
    window.CompileModel();
    EXPECT_TRUE(window.tbErrorStatus->StatusText().contains("Undeclared identifier: 'Math'"))
        << window.tbErrorStatus->StatusText().toStdString();
    EXPECT_FALSE(window.aModelStart->isEnabled());
    // Nothing makes "Math" a variable of the model for the series dialog.
    EXPECT_TRUE(window.GraphFrame->VariableNames.empty());
}

TEST_F(ModelRunTest, RunTimeErrorOfTheCompileRunLeavesCompile)
{
    SetModel(0, {"var t: Integer;"}, {"t := 1 div (t - t);"}, {"t := 1;"});
    EXPECT_THROW(window.CompileModel(), std::exception);
    EXPECT_EQ(window.RunDepth(), 0);
}

TEST_F(ModelRunTest, RunsOfAReplacedProgramEndEvenWhenNotPaused)
{
    SetModel(0, {"var t: Integer;"}, {"t := 0;"}, {"t := t + 1;", "Trace('old ' + IntToStr(t));"});
    int newRuns = 0;
    Post([&] {
        Post([&] {
            // The Start run is running (not paused) when the model is compiled anew.
            ASSERT_EQ(window.RunDepth(), 2);
            SetModel(0, {"var u: Integer;"}, {"u := 7;"}, {"u := u + 1;"});
            Post([&] {
                ++newRuns;
                // The new program's parked run ends with the pause cleared, so the runs
                // beneath would go on with their iterations.
                window.ModelPaused = false;
                window.fsScript1->StopScript();
            });
            window.CompileModel();
        });
        window.aModelStartExecute();
    });
    window.CompileModel();
    EXPECT_EQ(newRuns, 1);
    EXPECT_EQ(window.RunDepth(), 0);
    // Compile emptied the trace; no statement of the old program ran after it.
    EXPECT_TRUE(trace.HasNoLines()) << trace.TraceLines().join("|").toStdString();
}

// Without a delay the wait step does not process messages at every iteration, yet a posted
// command is handled at the next one: Stop/continue posted during the first iteration pauses
// the run before the second draws anything, though no time passes on the clock.
TEST_F(ModelRunTest, APostedStopIsHandledAtTheNextIteration)
{
    AddSerie("A", "t", "t");
    SetModel(0, {"var t: Integer;"}, {"t := 0;"}, {"t := t + 1;", "Display();", "if t = 200 then Stop();"});
    window.SetActivePage(1);
    std::size_t pointsAtStop = 0, pointsWhilePaused = 0;
    Post([&] {
        Post([&] {
            // The first iteration's wait step; its body comes next.
            EXPECT_EQ(graph->Serie(0).Points.size(), 0u);
            Post([&] {
                pointsAtStop = graph->Serie(0).Points.size();
                window.aModelStop->trigger();
                EXPECT_EQ(Status(), " Status: Pause");
                Post([&] {
                    pointsWhilePaused = graph->Serie(0).Points.size();
                    window.aModelStop->trigger();
                });
            });
        });
        window.aModelStartExecute();
        EndParkedRunLater();
    });
    window.CompileModel();
    EXPECT_EQ(pointsAtStop, 1u);
    EXPECT_EQ(pointsWhilePaused, 1u);
    // The second iteration ran its body paused; the run then went on to its own Stop.
    EXPECT_EQ(graph->Serie(0).Points.size(), 199u);
    EXPECT_EQ(Status(), " Status: stop");
}

// Other messages (the window system's input, such as closing the window) wait at most 10 ms of
// run time without a delay, and no longer than the next wait with one.
TEST_F(ModelRunTest, ClosingTheWindowDuringARunIsHandledWithinTenMilliseconds)
{
    struct Case {
        int delay;
        std::int64_t mostMilliseconds;
        int mostIterations;
    } cases[] = {{0, 12, 12}, {5, 10, 1}};
    std::vector<int> exitCodes;
    // Each reading of the clock moves it on, so the program sees its time pass.
    clock.advancePerRead = 1;
    SetModel(0, {"var t: Integer;"}, {"t := 0;"}, {"t := t + 1;", "if t = 300 then Stop();"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        exitCodes.clear();
        window.ScrollBarWait->setValue(c.delay);
        dialogs.AnswerNext(qv::mrNo); // do not save the model
        std::int64_t postedAt = 0, closedAt = 0;
        int postedIteration = 0, closedIteration = 0;
        window.ProcessExit = [&](int code) {
            exitCodes.push_back(code);
            closedAt = clock.now;
            closedIteration = window.fsScript1->ReadVariable("t").AsInteger();
        };
        Post([&] {
            Post([&] {
                postedAt = clock.now;
                postedIteration = window.fsScript1->ReadVariable("t").AsInteger();
                QCoreApplication::postEvent(&window, new QCloseEvent());
            });
            window.aModelStartExecute();
            EndParkedRunLater();
        });
        window.CompileModel();
        ASSERT_EQ(exitCodes, std::vector<int> {0});
        EXPECT_LE(closedAt - postedAt, c.mostMilliseconds);
        EXPECT_LE(closedIteration - postedIteration, c.mostIterations);
        EXPECT_GE(closedIteration - postedIteration, 1);
    }
    window.ScrollBarWait->setValue(0);
}

// The same model in each language, its body looping for ever: the run never comes back to
// its wait step.
const LanguageModel kRunaways[] = {
    {0, {"var n: Integer;"}, {"n := 0;"}, {"while True do n := n + 1;"}},
    {1, {"int n;"}, {"n = 0;"}, {"while (true) n = n + 1;"}},
    {2, {"var n;"}, {"n = 0;"}, {"while (true) { n = n + 1; }"}},
    {3, {"dim n"}, {"n = 0"}, {"while true", "n = n + 1", "wend"}},
    // Counting loops that step in place.
    {1, {"int n; int i;"}, {"n = 0;"}, {"for (i = 0; i < 10; i += 0) n = n + 1;"}},
    {2, {"var n; var i;"}, {"n = 0;"}, {"for (i = 0; i < 10; i += 0) { n = n + 1; }"}},
};

class RunawayModelTest : public ModelRunTest {
protected:
    void SetUp() override
    {
        ModelRunTest::SetUp();
        // The program sees its time pass without sleeping.
        clock.advancePerRead = 1;
    }
    void SetRunaway(const LanguageModel& model)
    {
        SetModel(model.language, model.declarations, model.initial, model.body);
        // Should no stretch ever come, the run ends in an error instead of hanging the test.
        window.fsScript1->StepLimit = 5000000;
    }
    // The state a model's own Stop leaves, with the commands that start runs available again.
    void ExpectStoppedAsByTheModel()
    {
        EXPECT_EQ(Status(), " Status: stop");
        EXPECT_TRUE(window.ModelPaused);
        EXPECT_FALSE(window.aModelStop->isEnabled());
        EXPECT_EQ(StopImage(), 7);
        for (QAction* action : NewRunCommands())
            EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
    }
};

TEST_F(RunawayModelTest, StopEndsARunThatNeverReachesItsWaitStep)
{
    for (const LanguageModel& model : kRunaways) {
        SCOPED_TRACE(model.language);
        SetRunaway(model);
        bool stopped = false;
        Post([&] {
            PostInStretch([&] {
                EXPECT_EQ(window.RunDepth(), 2);
                for (QAction* action : NewRunCommands())
                    EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
                // No run nests here.
                window.aModelStart->trigger();
                window.aKompilace->trigger();
                EXPECT_EQ(window.RunDepth(), 2);
                ASSERT_TRUE(window.aModelStop->isEnabled());
                window.aModelStop->trigger();
                stopped = true;
            });
            window.aModelStartExecute();
            EXPECT_TRUE(stopped);
            ExpectStoppedAsByTheModel();
            EXPECT_GT(window.fsScript1->ReadVariable("n").AsInteger(), 0);
            EndParkedRunLater();
        });
        window.CompileModel();
        EXPECT_EQ(window.RunDepth(), 0);
        EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
    }

    // A loop in the initial conditions holds up the compile's own run, whose Stop is disabled
    // while it is parked: it is offered for the stretch and ends that run.
    SetModel(0, {"var n: Integer;"}, {"n := 0;", "while n >= 0 do n := (n + 1) mod 1000;"}, {"n := n + 1;"});
    window.fsScript1->StepLimit = 5000000;
    PostInStretch([&] {
        EXPECT_EQ(window.RunDepth(), 1);
        window.aModelStop->trigger();
    });
    window.CompileModel();
    EXPECT_EQ(window.RunDepth(), 0);
    ExpectStoppedAsByTheModel();
    EXPECT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
}

TEST_F(RunawayModelTest, ClosingTheWindowEndsTheProcessDuringARunThatNeverReachesItsWaitStep)
{
    std::vector<int> exitCodes;
    window.ProcessExit = [&exitCodes](int code) { exitCodes.push_back(code); };
    for (const LanguageModel& model : kRunaways) {
        SCOPED_TRACE(model.language);
        exitCodes.clear();
        SetRunaway(model);
        dialogs.AnswerNext(qv::mrNo);
        Post([&] {
            // The close box, as the window system posts it.
            PostInStretch([&] { QCoreApplication::postEvent(&window, new QCloseEvent()); });
            window.aModelStartExecute();
            // Asked to save the model, then ended the process; the run ended with it.
            EXPECT_EQ(exitCodes, std::vector<int> {0});
            ExpectStoppedAsByTheModel();
            EndParkedRunLater();
        });
        window.CompileModel();
        EXPECT_EQ(window.RunDepth(), 0);
        EXPECT_TRUE(dialogs.AllAnswersUsed());
    }
    ASSERT_EQ(dialogs.Boxes().size(), std::size(kRunaways));
    EXPECT_EQ(dialogs.Boxes()[0].text, "Přejete si uložit aktuální model?");
}
}
