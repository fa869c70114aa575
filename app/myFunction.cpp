// The timing routines models call: Wait, StartTimer and GetTime.
#include "app/myFunction.h"

#include "app/ModuleRegistration.h"
#include "app/unitModel.h"
#include "platform/Messages.h"

#include <algorithm>

namespace myFunction {

TFunctions::TFunctions(fs::TfsScript* script)
    : fs::TfsRTTIModule(script)
{
    // One handler serves all three routines and tells them apart by name. It holds a bare pointer
    // to this module, so the module must live as long as the script can call them.
    auto handler = [this](void*, const fs::TfsHostClass*, const std::string& name, qv::Variant& params) {
        return CallMethod(name, params);
    };
    script->DeclareMethod("procedure Wait(interval:Integer)", "ctOther", handler, "ahoj sadasdsa sad asdas");
    script->DeclareMethod("procedure StartTimer()", "My functions", handler, "The MyProc procedure does not do anything");
    script->DeclareMethod("function GetTime: double", "My functions", handler);
}

// The names are compared in upper case although they are declared in mixed case. The two
// procedures fall through to the Null at the end; only GETTIME returns a value.
qv::Variant TFunctions::CallMethod(const std::string& methodName, qv::Variant& params)
{
    if (methodName == "WAIT") {
        int interval = params.ArrayGet(0).AsInteger();
        Wait(interval);
        // The user may have compiled another program while this one waited.
        if (TformModel* model = TformModel::Instance())
            model->EndRunIfProgramReplaced();
    } else if (methodName == "STARTTIMER") {
        StartTimer();
    } else if (methodName == "GETTIME") {
        return qv::Variant(GetTime());
    }
    return qv::Variant::Null();
}

void TFunctions::Wait(int interval)
{
    // Seconds per count. With 10,000,000 counts a second, a difference of 50,000 counts becomes
    // 0.005 s, which is 5 ms after the factor 1000 below.
    const double tick = 1.0 / double(qv::QueryPerformanceFrequency());
    const std::int64_t start = qv::QueryPerformanceCounter();
    double elapsed = 0.0;
    // `elapsed` starts at 0, so an interval of 0 or less never enters the loop.
    while (interval > elapsed) {
        std::int64_t counter = qv::QueryPerformanceCounter();
        elapsed = double(counter - start) * tick * 1000.0;
        // Handlers run inside the wait, on this same call stack. A slow one makes the wait longer
        // than `interval`, because the time is only looked at again in the next pass.
        qv::ProcessMessages();
        fs::RestartYieldClock();
    }
}

void TFunctions::StartTimer()
{
    TimerStart = qv::QueryPerformanceCounter();
    // Stored with the start so that GetTime only has to read the counter.
    TickSeconds = 1.0 / double(qv::QueryPerformanceFrequency());
}

double TFunctions::GetTime() const
{
    // Before the first StartTimer the factor TickSeconds is still 0, which makes the whole product
    // 0 whatever the counter says.
    return double(qv::QueryPerformanceCounter() - TimerStart) * TickSeconds * 1000.0;
}

void RegisterModule()
{
    RegisterModuleOnce<TFunctions>();
}

void UnregisterModule()
{
    // Takes out the same function pointer that RegisterModuleOnce compares, so registering again
    // afterwards adds the module anew.
    std::erase(fs::LibraryModuleClasses(), &fs::CreateModule<TFunctions>);
}

namespace {

// Registers the module when the program starts.
const bool g_registered = (RegisterModule(), true);

}

}
