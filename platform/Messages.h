// Message processing on demand, sleeping, the performance counter, beeps, posted calls and
// window timers.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QObject;
class QTimer;

namespace qv {

// Lets the GUI handle every pending event (painting, input, posted calls) and returns.
void ProcessMessages();

// Suspends the calling thread for `milliseconds`; 0 only yields.
void Sleep(unsigned milliseconds);

// A monotonic counter and its ticks per second.
std::int64_t QueryPerformanceCounter();
std::int64_t QueryPerformanceFrequency();

// The system's warning sound.
void Beep();

// Plays, without waiting, the sound the user's sound scheme gives the application event `alias`
// (such as "MenuPopup"), with no default sound when the scheme gives none. This system has no
// sound scheme: nothing plays.
void PlayEventSound(const std::string& alias);

// Runs `call` later from the GUI thread's event loop, after the events already pending. When
// `context` is destroyed first the call is dropped. May be called from any thread.
void PostCall(QObject* context, std::function<void()> call);
// Whether calls posted with PostCall wait to run: a loop that lets the GUI process its messages
// only now and then asks this (it costs a memory read) to handle them at once. A call counts
// from its posting until it starts or is dropped.
bool PostedCallsWaiting();

// Replaces the clock behind Sleep and the performance counter (tests: no real time passes).
// The counter then runs at 1000 ticks per second; nothing restores the real clock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t Milliseconds() = 0;
    virtual void Sleep(unsigned milliseconds) = 0;
};
// Installs `clock` (not owned) until the guard ends; nullptr in the guard's place restores the real clock.
class ScopedClock {
public:
    explicit ScopedClock(Clock& clock);
    ~ScopedClock();
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    Clock* m_previous;
};

// Numbered timers of one window. Each fires its callback every interval until killed. Owned by
// the control that uses them; destroying it kills them.
class WindowTimers {
public:
    explicit WindowTimers(QObject* owner);
    ~WindowTimers();
    WindowTimers(const WindowTimers&) = delete;
    WindowTimers& operator=(const WindowTimers&) = delete;

    // Starts timer `id`, or restarts it with the new interval and callback.
    void Set(int id, unsigned intervalMs, std::function<void()> callback);
    // Stops timer `id`; an unknown id does nothing.
    void Kill(int id);
    bool IsActive(int id) const;
    // The interval timer `id` runs at; 0 when it is not active.
    unsigned Interval(int id) const;
    // Runs the callback of an active timer now, as if its interval had passed (tests fire timers
    // this way). An unknown or killed id does nothing.
    void Fire(int id);

private:
    struct Entry {
        QTimer* timer;
        std::function<void()> callback;
    };
    QObject* m_owner;
    std::map<int, Entry> m_timers;
};

// A test seam: while it lives, Beep calls `handler` in place of the system's sound.
class ScopedBeep {
public:
    explicit ScopedBeep(std::function<void()> handler);
    ~ScopedBeep();
    ScopedBeep(const ScopedBeep&) = delete;
    ScopedBeep& operator=(const ScopedBeep&) = delete;

private:
    std::function<void()> m_previous;
};

// A test seam: while it lives, PlayEventSound calls `handler` with the alias.
class ScopedEventSound {
public:
    explicit ScopedEventSound(std::function<void(const std::string& alias)> handler);
    ~ScopedEventSound();
    ScopedEventSound(const ScopedEventSound&) = delete;
    ScopedEventSound& operator=(const ScopedEventSound&) = delete;

private:
    std::function<void(const std::string&)> m_previous;
};

}
