// A clock for tests of model runs: no real time passes, and a run that never ends fails the
// test instead of hanging it.
#pragma once

#include "platform/Exception.h"
#include "platform/Messages.h"

#include <cstdint>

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
