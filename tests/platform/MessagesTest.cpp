/*
 * Checks posted calls, the replaceable clock and window timers without waiting for real time.
 * Posted calls run inside ProcessMessages, a fake clock moves forward only when something sleeps,
 * and timers get a long interval and are fired by hand through Fire.
 */
#include "platform/Messages.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(MessagesTest, PostedCallsRunInOrderWhenMessagesAreProcessed)
{
    std::vector<int> calls;
    QObject context;
    qv::PostCall(&context, [&] { calls.push_back(1); });
    // A call without a context is accepted and keeps its place in the queue.
    qv::PostCall(nullptr, [&] { calls.push_back(2); });
    EXPECT_TRUE(calls.empty());
    qv::ProcessMessages();
    EXPECT_EQ(calls, (std::vector<int> {1, 2}));
}

TEST(MessagesTest, PostedCallIsDroppedWithItsContext)
{
    bool called = false;
    auto context = std::make_unique<QObject>();
    qv::PostCall(context.get(), [&] { called = true; });
    EXPECT_TRUE(qv::PostedCallsWaiting());
    context.reset();
    qv::ProcessMessages();
    EXPECT_FALSE(called);
    // A dropped call must also leave the waiting count, although it never started.
    EXPECT_FALSE(qv::PostedCallsWaiting());
}

TEST(MessagesTest, PostedCallsWaitFromPostingUntilTheyStart)
{
    QObject context;
    // The count is not tied to a context, so a call left over from an earlier test would show
    // here.
    EXPECT_FALSE(qv::PostedCallsWaiting());
    std::vector<bool> waitingWhileRunning;
    qv::PostCall(&context, [&] { waitingWhileRunning.push_back(qv::PostedCallsWaiting()); });
    qv::PostCall(&context, [&] { waitingWhileRunning.push_back(qv::PostedCallsWaiting()); });
    EXPECT_TRUE(qv::PostedCallsWaiting());
    qv::ProcessMessages();
    // The first call saw the second still waiting; the second, running, counts no more.
    EXPECT_EQ(waitingWhileRunning, (std::vector<bool> {true, false}));
    EXPECT_FALSE(qv::PostedCallsWaiting());
}

// Starts at 5 rather than 0, so a counter that returned only the time slept would give 40 instead
// of 45.
class FakeClock : public qv::Clock {
public:
    std::int64_t Milliseconds() override { return now; }
    void Sleep(unsigned milliseconds) override { now += milliseconds; }
    std::int64_t now = 5;
};

TEST(MessagesTest, SleepAndCounterUseTheInstalledClock)
{
    FakeClock clock;
    {
        qv::ScopedClock use(clock);
        EXPECT_EQ(qv::QueryPerformanceFrequency(), 1000);
        qv::Sleep(40);
        EXPECT_EQ(qv::QueryPerformanceCounter(), 45);
    }
    EXPECT_EQ(clock.now, 45);
    // With the scope closed the fake clock is out of use, and the frequency is finer than
    // milliseconds again.
    EXPECT_GT(qv::QueryPerformanceFrequency(), 1000);
}

TEST(MessagesTest, TimersFireOnlyWhileActive)
{
    QObject owner;
    qv::WindowTimers timers(&owner);
    int first = 0;
    int second = 0;
    timers.Fire(1);
    timers.Set(1, 100000, [&] { ++first; });
    EXPECT_TRUE(timers.IsActive(1));
    timers.Fire(1);
    timers.Fire(1);
    EXPECT_EQ(first, 2);

    // Setting an active id again replaces its callback; the first one must not run any more.
    timers.Set(1, 100000, [&] { ++second; });
    timers.Fire(1);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 1);

    timers.Kill(1);
    // Killing an id that was never set does nothing, just as firing one does.
    timers.Kill(7);
    EXPECT_FALSE(timers.IsActive(1));
    timers.Fire(1);
    EXPECT_EQ(second, 1);
}

TEST(MessagesTest, TimerCallbackMayKillItsOwnTimer)
{
    QObject owner;
    qv::WindowTimers timers(&owner);
    int fired = 0;
    timers.Set(3, 100000, [&] {
        ++fired;
        // Removes the timer while its own callback is still running, so Fire must not depend on
        // the entry afterwards.
        timers.Kill(3);
    });
    timers.Fire(3);
    timers.Fire(3);
    EXPECT_EQ(fired, 1);
}

}
