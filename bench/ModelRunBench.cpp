// Iterations per second of a typical model run through the workbench: three state variables,
// two series shown, delay 0, with the graph page shown and hidden, and how the shown run's time
// divides between message processing, drawing and the model itself. Run by hand:
//   QT_QPA_PLATFORM=offscreen ./build-bench/bench/qv_model_run_bench [iterations] [runs]
//
// The time is taken where it is spent, in runs of their own: the link wraps qv::ProcessMessages
// and TzorGraph::AddPoint (see CMakeLists.txt), and an event filter times the window's
// repaints, which happen inside message processing. Messages are the passes without the
// repaints, drawing is adding the points plus the repaints, and the model is the rest. What
// reading the clock costs is taken off again; the iterations per second come from runs that
// read no clock.
#include "app/ModelEditor.h"
#include "app/ModelText.h"
#include "app/unitFrameGraph.h"
#include "app/unitModel.h"
#include "app/unitTrace.h"
#include "app/zorGraph.h"
#include "platform/Messages.h"
#include "richtext/ui/RVALocalize.h"
#include "script/fs_iinterpreter.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScrollBar>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Time spent in one kind of work while a measured run is on.
struct Meter {
    double seconds = 0;
    long calls = 0;
};

bool g_metering = false;
Meter g_messages;
Meter g_addPoint;
Meter g_repaint;

template <typename Work>
void Measure(Meter& meter, Work&& work)
{
    if (!g_metering) {
        work();
        return;
    }
    const Clock::time_point from = Clock::now();
    work();
    meter.seconds += Seconds(from);
    ++meter.calls;
}

// Times the repaints of the window: each is the handling of an update request of the window.
class RepaintTimer : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::UpdateRequest || m_inside)
            return false;
        m_inside = true;
        Measure(g_repaint, [&] { watched->event(event); });
        m_inside = false;
        return true;
    }

private:
    bool m_inside = false;
};

}

// The wrapped functions (linked with --wrap): the real ones, timed.
extern "C" {
void __real__ZN2qv15ProcessMessagesEv();
void __wrap__ZN2qv15ProcessMessagesEv()
{
    Measure(g_messages, [] { __real__ZN2qv15ProcessMessagesEv(); });
}
void __real__ZN9TzorGraph8AddPointEidd(TzorGraph* graph, int index, double x, double y);
void __wrap__ZN9TzorGraph8AddPointEidd(TzorGraph* graph, int index, double x, double y)
{
    Measure(g_addPoint, [&] { __real__ZN9TzorGraph8AddPointEidd(graph, index, x, y); });
}
}

namespace {

struct RunFigures {
    double seconds = 0;
    Meter messages;
    Meter addPoint;
    Meter repaint;
};

// Compiles the model, starts it once from the parked run and returns the Start run's figures.
RunFigures TimedRun(TformModel& window, int page, bool metered)
{
    window.SetActivePage(page);
    RunFigures figures;
    qv::PostCall(&window, [&] {
        g_messages = g_addPoint = g_repaint = Meter {};
        g_metering = metered;
        const Clock::time_point start = Clock::now();
        window.aModelStartExecute();
        figures.seconds = Seconds(start);
        g_metering = false;
        figures.messages = g_messages;
        figures.addPoint = g_addPoint;
        figures.repaint = g_repaint;
        window.fsScript1->StopScript();
    });
    window.CompileModel();
    return figures;
}

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // The main window's publication page is set up in Czech, as the program starts it.
    InitializeMessageLanguages();

    TformModel window;
    TformTrace trace;
    window.ProcessExit = [](int) { };
    window.ScrollBarWait->setValue(0);
    window.show();
    RepaintTimer repaints;
    window.installEventFilter(&repaints);
    TzorGraph* graph = window.GraphFrame->CurrentGraph();
    graph->SetnazevGrafu("G");
    for (const char* y : {"x", "y"}) {
        TSerie& serie = graph->AddSerie(y);
        serie.VarX = "t";
        serie.VarY = y;
    }
    // A Lorenz system stepped with Euler's method.
    ModelText::Lines lines {ModelText::SectionLine(0), "var t, x, y, z, dx, dy, dz, h: Double; n: Integer;",
        ModelText::SectionLine(1), "t := 0; x := 1; y := 1; z := 1; h := 0.001; n := 0;", ModelText::SectionLine(2),
        "dx := 10 * (y - x); dy := x * (28 - z) - y; dz := x * y - 8 / 3 * z;",
        "x := x + h * dx; y := y + h * dy; z := z + h * dz; t := t + h; n := n + 1;", "Display();",
        "if n >= " + std::to_string(iterations) + " then Stop();"};
    window.cbLang->setCurrentIndex(0);
    window.codeEditor->SetModelLines(lines);
    window.MarkModelEdited();
    // The whole run stays inside the x range, so every point is drawn.
    graph->SetXRange(0, iterations * 0.001);
    graph->SetYRange(-30, 30);

    // The fastest of several runs of each kind: other work on the machine only slows a run.
    RunFigures shown, hidden, metered;
    shown.seconds = hidden.seconds = metered.seconds = 1e300;
    for (int r = 0; r < runs; ++r) {
        for (auto [page, meter, best] : {std::tuple {1, false, &shown}, {0, false, &hidden}, {1, true, &metered}}) {
            RunFigures figures = TimedRun(window, page, meter);
            if (figures.seconds < best->seconds)
                *best = figures;
        }
    }

    // A pair of clock readings, as each metered call takes them.
    double clockPair = 1e300;
    for (int r = 0; r < 20; ++r) {
        const Clock::time_point from = Clock::now();
        for (int i = 0; i < 10000; ++i)
            (void)Clock::now();
        clockPair = std::min(clockPair, 2 * Seconds(from) / 10000);
    }
    for (Meter* meter : {&metered.messages, &metered.addPoint, &metered.repaint})
        meter->seconds = std::max(0.0, meter->seconds - clockPair * double(meter->calls));
    const double total = metered.seconds
        - clockPair * double(metered.messages.calls + metered.addPoint.calls + metered.repaint.calls);

    const double messages = std::max(0.0, metered.messages.seconds - metered.repaint.seconds);
    const double drawing = metered.addPoint.seconds + metered.repaint.seconds;
    const double model = std::max(0.0, total - metered.messages.seconds - metered.addPoint.seconds);
    std::printf("model run: %d iterations, 3 state variables, 2 series, delay 0 (fastest of %d runs)\n", iterations, runs);
    std::printf("  graph page shown:  %10.0f iterations/s (%.3f s)\n", iterations / shown.seconds, shown.seconds);
    std::printf("  graph page hidden: %10.0f iterations/s (%.3f s)\n", iterations / hidden.seconds, hidden.seconds);
    std::printf("  of the shown run: messages %.1f%% (%ld passes, %.1f us each without repaints; at most 10%%), "
                "drawing %.1f%% (%ld points, %.0f ns each; %ld repaints, %.0f us each; at most 25%%), model %.1f%%\n",
        100 * messages / total, metered.messages.calls,
        metered.messages.calls ? 1e6 * messages / double(metered.messages.calls) : 0.0, 100 * drawing / total,
        metered.addPoint.calls, metered.addPoint.calls ? 1e9 * metered.addPoint.seconds / double(metered.addPoint.calls) : 0.0,
        metered.repaint.calls, metered.repaint.calls ? 1e6 * metered.repaint.seconds / double(metered.repaint.calls) : 0.0,
        100 * model / total);
    std::printf("  (no peer: the workbench's run loop has no counterpart outside it)\n");
    return 0;
}
