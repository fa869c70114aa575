// The timing routines models call: Wait, StartTimer and GetTime.
#pragma once

#include "script/fs_iinterpreter.h"

#include <cstdint>

namespace myFunction {

// The run-time module: declares Wait, StartTimer and GetTime into the script it is made for.
// Each instance keeps its own timer start.
class TFunctions : public fs::TfsRTTIModule {
public:
    explicit TFunctions(fs::TfsScript* script);

    // Busy wait of `interval` milliseconds on the performance counter, processing the GUI's
    // messages while it waits; returns at once for 0 or less.
    static void Wait(int interval);
    void StartTimer();
    // Milliseconds since this instance's last StartTimer; 0 before the first.
    double GetTime() const;

    std::int64_t TimerStart = 0;
    double TickSeconds = 0.0;

private:
    qv::Variant CallMethod(const std::string& methodName, qv::Variant& params);
};

// Adds the module class to the engine's module list once (done when the program starts).
void RegisterModule();
// Takes it out of the list again.
void UnregisterModule();

}
