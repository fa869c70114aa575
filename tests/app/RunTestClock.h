// A clock for tests of model runs: no real time passes, and a run that never ends fails the
// test instead of hanging it.
#pragma once

#include "platform/Exception.h"
#include "platform/Messages.h"

#include <cstdint>

class TestClock : public qv::Clock {
public:
    std::int64_t Milliseconds() override
    {
        // A run without delay reads the clock at every iteration but sleeps no more.
        if (++reads > 20000000)
            throw qv::Exception("test clock: the run did not end");
        std::int64_t read = now;
        now += advancePerRead;
        return read;
    }
    void Sleep(unsigned milliseconds) override
    {
        now += milliseconds;
        if (++sleeps > 200000)
            throw qv::Exception("test clock: the run did not end");
    }
    std::int64_t now = 0;
    int sleeps = 0;
    std::int64_t reads = 0;
    // Milliseconds that each reading moves the clock on, so that a program that never sleeps
    // still sees its time pass.
    std::int64_t advancePerRead = 0;
};
