// Iterations per second of a typical model run through the workbench: three state variables,
// two series shown, delay 0, with the graph page shown and hidden, and how the time divides
// between message processing, the engine and drawing. Run by hand:
//   QT_QPA_PLATFORM=offscreen ./build/bench/qv_model_run_bench [iterations]
#include "app/ModelEditor.h"
#include "app/ModelText.h"
#include "app/unitFrameGraph.h"
#include "app/unitModel.h"
#include "app/unitTrace.h"
#include "app/zorGraph.h"
#include "platform/Messages.h"
#include "script/fs_iinterpreter.h"

#include <QApplication>
#include <QComboBox>
#include <QScrollBar>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point from)
{
    return std::chrono::duration<double>(Clock::now() - from).count();
}

// Compiles the model, starts it once from the parked run and returns the Start run's time.
double TimedRun(TformModel& window, int page)
{
    window.SetActivePage(page);
    double seconds = 0;
    qv::PostCall(&window, [&] {
        Clock::time_point start = Clock::now();
        window.aModelStartExecute();
        seconds = Seconds(start);
        window.fsScript1->StopScript();
    });
    window.CompileModel();
    return seconds;
}

}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    const int iterations = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;

    TformModel window;
    TformTrace trace;
    window.ProcessExit = [](int) { };
    window.ScrollBarWait->setValue(0);
    window.show();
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

    const double shown = TimedRun(window, 1);
    const double hidden = TimedRun(window, 0);

    // Message processing alone, as often as the wait step does it.
    window.SetActivePage(1);
    Clock::time_point start = Clock::now();
    for (int i = 0; i < iterations; ++i) {
        qv::Sleep(0);
        qv::ProcessMessages();
    }
    const double messages = Seconds(start);

    std::printf("model run: %d iterations, 3 state variables, 2 series, delay 0\n", iterations);
    std::printf("  graph page shown:  %10.0f iterations/s (%.3f s)\n", iterations / shown, shown);
    std::printf("  graph page hidden: %10.0f iterations/s (%.3f s)\n", iterations / hidden, hidden);
    const double engine = std::max(0.0, hidden - messages);
    const double drawing = std::max(0.0, shown - hidden);
    std::printf("  of the shown run: messages %.0f%%, engine %.0f%%, drawing %.0f%%\n", 100 * messages / shown,
        100 * engine / shown, 100 * drawing / shown);
    std::printf("  (no peer: the workbench's run loop has no counterpart outside it)\n");
    return 0;
}
