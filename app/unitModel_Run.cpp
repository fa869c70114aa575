// The main window's run control: the run program, compile, start, pause and continue, the wait
// step, stop, the list of model variables, and the run-time module the model programs call.
//
// Runs live inside the engine's execute call and nest inside the message processing of the
// wait step. A compile while runs are inside the script object hands them the old object: it
// is set aside and stays alive until its last run has returned, and each of those runs ends as
// soon as control comes back to it, so no statement of a replaced program runs again.
#include "app/unitModel.h"

#include "app/ModelEditor.h"
#include "app/ModuleRegistration.h"
#include "app/RunProgram.h"
#include "app/myFunction.h"
#include "app/unitFrameGraph.h"
#include "app/unitParameters.h"
#include "app/unitTrace.h"
#include "app/zorGraph.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/QtConvert.h"
#include "script/fs_iformsrtti.h"
#include "script/fs_iinterpreter.h"

#include <QAction>
#include <QActionGroup>
#include <QPointer>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabWidget>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <utility>

namespace {

const char kNoVariable[] = "--no variable--";
const char kIterationVariable[] = "zorMaxIter";
constexpr int kMaxIter = 2147483647;
// Run time, at the most, between two message passes of a run that neither waits nor pauses.
constexpr std::int64_t kMessageIntervalMs = 10;
// Wait steps, at the most, between two looks at the clock: reading it costs about as much as a
// small model's iteration, while a look every 16 steps of under a quarter of a millisecond
// each keeps a message pass within a few milliseconds of its due time.
constexpr int kMaxWaitsPerLook = 16;

std::string Utf8OfAnsi(const std::string& ansi)
{
    return qv::AnsiToQString(ansi).toStdString();
}

bool LessNoCase(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
}

// The value of a model variable as a number, as ReadVariable(name).AsDouble() gives it; the
// variable is looked up by name only when the reference no longer holds it.
double ReadNumber(fs::TfsScript& script, fs::TfsSymbolRef& variable, const std::string& name)
{
    fs::TfsCustomVariable* symbol = variable.Find(script, name);
    return (symbol ? symbol->ReadValue() : qv::Variant::Null()).AsDouble();
}

void ShowSerieFailure(const TSerie& serie, const TzorGraph& graph)
{
    qv::ShowMessage("Průběh " + Utf8OfAnsi(serie.SerieName) + " v " + Utf8OfAnsi(graph.nazevGrafu()) + " nelze zobrazit.");
}

}

namespace unitModel {

// The run-time module of the workbench: the iteration counter and the routines that wait,
// draw, trace, stop and change the delay range.
class TFunctions : public fs::TfsRTTIModule {
public:
    explicit TFunctions(fs::TfsScript* script)
        : fs::TfsRTTIModule(script)
    {
        script->DeclareVariable(kIterationVariable, "Integer", qv::Variant(0));
        script->WriteVariable(kIterationVariable, qv::Variant(kMaxIter));
        // Each routine has a handler of its own, so that a call goes straight to its method
        // (the wait step and Display are called at every iteration).
        using Routine = void (*)(TformModel&, qv::Variant&);
        const std::pair<const char*, Routine> routines[] = {
            {"procedure Display()", [](TformModel& model, qv::Variant&) { model.Display(); }},
            {"procedure Stop()", [](TformModel& model, qv::Variant&) { model.ModelStop(); }},
            {"procedure ModelWait()", [](TformModel& model, qv::Variant&) { model.ModelWait(); }},
            {"procedure Trace(s:variant)", [](TformModel& model, qv::Variant& params) { model.Trace(params.ArrayGet(0)); }},
            {"procedure GraphXY(myGraphName, mySerieName: string; x, y: variant)",
                [](TformModel& model, qv::Variant& params) {
                    model.GraphXY(params.ArrayGet(0).AsString(), params.ArrayGet(1).AsString(), params.ArrayGet(2), params.ArrayGet(3));
                }},
            {"procedure ScrollBarWaitMax(max: integer)",
                [](TformModel& model, qv::Variant& params) { model.ScrollBarWaitMax(params.ArrayGet(0).AsInteger()); }},
        };
        for (const auto& row : routines) {
            script->DeclareMethod(row.first, "", [routine = row.second](void*, const fs::TfsHostClass*, const std::string&, qv::Variant& params) {
                // Calls reach the main window of the moment.
                if (TformModel* model = TformModel::Instance())
                    routine(*model, params);
                return qv::Variant::Null();
            });
        }
    }
};

void RegisterModule()
{
    RegisterModuleOnce<TFunctions>();
}

void RegisterRunTimeModules()
{
    // The engine's bindings first (the class library after the standard library, then graphics
    // and forms), the workbench's two modules last, each once.
    fs::RegisterFormsRtti();
    std::erase(fs::LibraryModuleClasses(), &fs::CreateModule<TFunctions>);
    myFunction::UnregisterModule();
    RegisterModule();
    myFunction::RegisterModule();
}

namespace {

// Registers both workbench modules when the program starts, this unit's first.
const bool g_registered = (RegisterModule(), myFunction::RegisterModule(), true);

}

}

// --- Script object and runs ------------------------------------------------------------------

void TformModel::RenewScriptObject()
{
    fs::TfsScript* current = fsScript1.get();
    if (std::find(m_runStack.begin(), m_runStack.end(), current) == m_runStack.end()) {
        current->ClearScript();
        current->Lines.Clear();
        return;
    }
    // Runs are inside the program: they keep the old object until they have returned.
    auto fresh = std::make_unique<fs::TfsScript>();
    fresh->SyntaxType = current->SyntaxType;
    fresh->UnitSearchPaths = current->UnitSearchPaths;
    fresh->OnYield = current->OnYield;
    m_retiredScripts.push_back(std::move(fsScript1));
    fsScript1 = std::move(fresh);
}

void TformModel::ExecuteProgram()
{
    fs::TfsScript* script = fsScript1.get();
    m_runStack.push_back(script);
    struct Leave {
        TformModel& model;
        ~Leave()
        {
            model.m_runStack.pop_back();
            model.ReleaseRetiredScripts();
        }
    } leave{*this};
    script->RunScript();
}

void TformModel::HandleMessagesInRun()
{
    // Only the outermost call changes the commands: a program that loops again inside a
    // handler run from here is part of the same stretch.
    struct Stretch {
        TformModel& model;
        bool stopEnabledHere = false;
        explicit Stretch(TformModel& m)
            : model(m)
        {
            if (model.m_runStretch++ > 0)
                return;
            model.m_newRunCommands->setEnabled(false);
            // A run parked after compile has Stop disabled; a runaway in its initial
            // conditions must be stoppable all the same.
            if (!model.aModelStop->isEnabled()) {
                model.aModelStop->setEnabled(true);
                stopEnabledHere = true;
            }
        }
        ~Stretch()
        {
            if (--model.m_runStretch > 0)
                return;
            model.m_newRunCommands->setEnabled(true);
            // Nothing in a stretch enables Stop: what it had before, or disabled by a Stop.
            if (stopEnabledHere)
                model.aModelStop->setEnabled(false);
        }
    } stretch(*this);
    ProcessRunMessages();
}

void TformModel::ProcessRunMessages()
{
    qv::ProcessMessages();
    fs::RestartYieldClock();
    m_lastRunMessages = qv::QueryPerformanceCounter();
}

void TformModel::ReleaseRetiredScripts()
{
    std::erase_if(m_retiredScripts, [this](const std::unique_ptr<fs::TfsScript>& script) {
        return std::find(m_runStack.begin(), m_runStack.end(), script.get()) == m_runStack.end();
    });
}

bool TformModel::EndRunIfProgramReplaced()
{
    if (m_runStack.empty())
        return false;
    fs::TfsScript* script = m_runStack.back();
    if (script == fsScript1.get())
        return false;
    script->StopScript();
    return true;
}

int TformModel::RunDepth() const
{
    return int(m_runStack.size());
}

// --- Compile ---------------------------------------------------------------------------------

bool TformModel::CompileFreshScript(const std::string& text)
{
    RenewScriptObject();
    std::string language = RunProgram::LanguageName(LanguageIndex());
    if (!language.empty())
        fsScript1->SyntaxType = language;
    fsScript1->Lines.SetText(text);
    fsScript1->ParentScript = fs::GlobalScript();
    return fsScript1->CompileScript();
}

bool TformModel::CheckModelSyntax(const std::string& text)
{
    tbErrorStatus->SetStatusText(QString());
    if (CompileFreshScript(text))
        return true;
    ShowCheckError(fsScript1->ErrorUnitName, fsScript1->ErrorMessage, fsScript1->ErrorPosition);
    return false;
}

std::string TformModel::BuildRunProgram()
{
    if (!CheckModelSyntax(BuildCheckText()))
        return {};
    return RunProgram::BuildRunProgramText(codeEditor->ModelLines(), LanguageIndex());
}

void TformModel::CompileModel()
{
    GraphFrame->VariableNames.clear();
    if (TformParameters* parameters = TformParameters::Instance())
        parameters->ClearRows();
    if (TformTrace* trace = TformTrace::Instance())
        trace->ClearText();

    std::string program = BuildRunProgram();
    if (program.empty())
        return;

    Gauge1->setValue(0);
    ModelPaused = false;
    if (!CompileFreshScript(program)) {
        if (PageControl1->currentIndex() == 1)
            SetActivePage(0);
        qv::ShowMessage(Utf8OfAnsi(fsScript1->ErrorMessage));
        // The failed program is not left behind for Start.
        RenewScriptObject();
        return;
    }

    CollectModelVariables();
    Gauge1->setValue(100);
    SetStopContinueFace(false);
    aModelStop->setEnabled(false);
    aModelStart->setEnabled(true);
    tbErrorStatus->SetStatusText("OK");
    SetStatusPanelText(2, " Status: Compile");
    ModelPaused = true;
    ExecuteProgram();
}

// --- Start, Stop/continue ----------------------------------------------------------------------

void TformModel::ClearAllGraphSeries()
{
    GraphFrame->ClearAllSeries();
}

void TformModel::aModelStartExecute()
{
    if (TformTrace* trace = TformTrace::Instance())
        trace->ClearText();
    ModelPaused = false;
    ClearAllGraphSeries();
    CollectModelVariables();
    SetStopContinueFace(false);
    aModelStop->setEnabled(true);
    SetStatusPanelText(2, " Status: Run");
    for (TmyPanel* panel : GraphFrame->Panels()) {
        if (!TframeGraph::IsPanelVisible(panel) || !panel->Graph())
            continue;
        TzorGraph* graph = panel->Graph();
        for (int i = 0; i < graph->SerieCount(); ++i)
            graph->Serie(i).Failed = false;
    }
    try {
        ExecuteProgram();
    } catch (const std::exception& error) {
        qv::ShowMessage(Utf8OfAnsi(error.what()));
    }
}

void TformModel::aModelStopExecute()
{
    if (m_runStretch > 0) {
        ModelStop();
        return;
    }
    qv::Variant iteration = fsScript1->ReadVariable(kIterationVariable);
    if (iteration.IsOrdinal() && iteration.AsInt64() == 0)
        ClearAllGraphSeries();
    ModelPaused = !ModelPaused;
    SetStopContinueFace(ModelPaused);
    SetStatusPanelText(2, ModelPaused ? " Status: Pause" : " Status: Run");
}

// --- Routines of the run-time module -------------------------------------------------------------

void TformModel::ModelWait()
{
    fs::TfsScript* script = m_runStack.empty() ? nullptr : m_runStack.back();
    // A run ends at once when its program was replaced or its script terminated meanwhile.
    auto ended = [this, script] {
        if (!script)
            return false;
        if (script != fsScript1.get()) {
            script->StopScript();
            return true;
        }
        return script->StopRequested;
    };
    while (ModelPaused) {
        qv::Sleep(1);
        ProcessRunMessages();
        if (ended())
            return;
    }
    // A run that waits handles its messages after every wait. One that does not handles them
    // as soon as a command has been posted and otherwise every 10 ms of run time: a full pass
    // costs about as much as an iteration of a small model, and nobody sees a shorter gap.
    const int delay = std::max(ScrollBarWait->value(), 0);
    if (delay > 0)
        qv::Sleep(unsigned(delay));
    if (delay > 0 || qv::PostedCallsWaiting() || MessageIntervalPassed())
        ProcessRunMessages();
    ended();
}

bool TformModel::MessageIntervalPassed()
{
    if (--m_waitsToClock > 0)
        return false;
    const std::int64_t now = qv::QueryPerformanceCounter();
    const std::int64_t ticksPerMs = std::max<std::int64_t>(qv::QueryPerformanceFrequency() / 1000, 1);
    // About four looks a millisecond: more steps between looks while steps are quick, fewer
    // (down to every step) as soon as they are slow. A clock that counts whole milliseconds
    // is looked at every step.
    const std::int64_t target = std::max<std::int64_t>(ticksPerMs / 4, 1);
    const std::int64_t sinceLook = now - m_lastClockLook;
    m_lastClockLook = now;
    if (sinceLook < 0)
        m_waitsPerLook = 1; // another clock
    else if (sinceLook < target / 2)
        m_waitsPerLook = std::min(m_waitsPerLook * 2, kMaxWaitsPerLook);
    else if (sinceLook > target * 2)
        m_waitsPerLook = int(std::max<std::int64_t>(m_waitsPerLook * target / sinceLook, 1));
    m_waitsToClock = m_waitsPerLook;
    return now - m_lastRunMessages >= kMessageIntervalMs * ticksPerMs;
}

void TformModel::ModelStop()
{
    ModelPaused = true;
    fs::TfsScript* script = m_runStack.empty() ? fsScript1.get() : m_runStack.back();
    script->StopScript();
    SetStopContinueFace(true);
    aModelStop->setEnabled(false);
    SetStatusPanelText(2, " Status: stop");
}

bool TformModel::DisplayGateOpen() const
{
    return PageControl1->currentIndex() == 1 && !ModelPaused;
}

void TformModel::Display()
{
    if (!DisplayGateOpen())
        return;
    double x = 0.0;
    std::size_t slot = 0;
    // The panels are taken by position from the live list: the message box of a failure runs
    // the event loop, which may close panels.
    for (int p = 0; p < GraphFrame->PanelCount(); ++p) {
        TmyPanel* panel = GraphFrame->PanelAt(p);
        if (!TframeGraph::IsPanelVisible(panel) || !panel->Graph())
            continue;
        TzorGraph& graph = *panel->Graph();
        for (int i = 0; i < graph.SerieCount(); ++i) {
            TSerie& serie = graph.Serie(i);
            if (serie.Failed)
                break;
            if (m_displayVariables.size() < slot + 2)
                m_displayVariables.resize(slot + 2);
            fs::TfsSymbolRef& xVariable = m_displayVariables[slot++];
            fs::TfsSymbolRef& yVariable = m_displayVariables[slot++];
            try {
                if (serie.VarX != kNoVariable && serie.VarY != kNoVariable)
                    x = ReadNumber(*fsScript1, xVariable, serie.VarX);
                double y = ReadNumber(*fsScript1, yVariable, serie.VarY);
                graph.AddPoint(i, x, y);
            } catch (const std::exception&) {
                serie.Failed = true;
                const QPointer<TzorGraph> shown(&graph);
                ShowSerieFailure(serie, graph);
                if (!shown)
                    return;
            }
        }
    }
}

void TformModel::GraphXY(const std::string& graphName, const std::string& serieName, const qv::Variant& x, const qv::Variant& y)
{
    if (!DisplayGateOpen())
        return;
    TzorGraph* graph = nullptr;
    for (TmyPanel* panel : GraphFrame->Panels()) {
        if (TframeGraph::IsPanelVisible(panel) && panel->Graph() && panel->Graph()->nazevGrafu() == graphName) {
            graph = panel->Graph();
            break;
        }
    }
    if (!graph)
        return;
    int index = graph->FindSerie(serieName);
    if (index < 0) {
        TSerie& serie = graph->AddSerie(serieName);
        serie.VarX = kNoVariable;
        serie.VarY = kNoVariable;
        index = graph->SerieCount() - 1;
    }
    // Not an array: the bound cannot be read, which ends the run as a run-time error.
    const int high = x.ArrayHighBound(1);
    // The message box of a failure runs the event loop, which may close the graph.
    const QPointer<TzorGraph> shown(graph);
    for (int i = 0; i <= high; ++i) {
        try {
            double px = x.ArrayGet(i).AsDouble();
            double py = y.ArrayGet(i).AsDouble();
            graph->AddPoint(index, px, py);
        } catch (const std::exception&) {
            TSerie& serie = graph->Serie(index);
            serie.Failed = true;
            ShowSerieFailure(serie, *graph);
            if (!shown)
                return;
        }
    }
    graph->Serie(index).Locked = true;
}

void TformModel::Trace(const qv::Variant& value)
{
    if (ModelPaused)
        return;
    TformTrace* trace = TformTrace::Instance();
    if (!trace)
        return;
    if (trace->HasNoLines())
        trace->show();
    if (value.IsNull())
        throw qv::Exception("Trace: a Null value cannot be written as text");
    trace->AddLine(qv::AnsiToQString(value.AsString()));
}

void TformModel::ScrollBarWaitMax(int max)
{
    if (max < ScrollBarWait->minimum())
        throw qv::Exception("Scroll bar property out of range");
    ScrollBarWait->setMaximum(max);
}

// --- Model variables -------------------------------------------------------------------------

void TformModel::CollectModelVariables()
{
    TformParameters* parameters = TformParameters::Instance();
    GraphFrame->VariableNames.clear();
    if (parameters)
        parameters->ClearRows();
    std::vector<std::string> names;
    for (int i = 0; i < fsScript1->GetItemCount(); ++i) {
        auto* variable = dynamic_cast<fs::TfsVariable*>(fsScript1->GetItem(i));
        if (!variable || variable->SymbolName == kIterationVariable)
            continue;
        switch (variable->DeclaredType) {
        case fs::fvtInt:
        case fs::fvtFloat:
        case fs::fvtVariant:
            names.push_back(variable->SymbolName);
            break;
        default:
            break;
        }
        switch (variable->DeclaredType) {
        case fs::fvtInt:
        case fs::fvtBool:
        case fs::fvtFloat:
        case fs::fvtChar:
        case fs::fvtString:
        case fs::fvtVariant:
            if (parameters)
                parameters->AddRow(variable->SymbolName);
            break;
        default:
            break;
        }
    }
    std::stable_sort(names.begin(), names.end(), LessNoCase);
    names.insert(names.begin(), kNoVariable);
    GraphFrame->VariableNames = std::move(names);
}
