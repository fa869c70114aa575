// Message processing, time and posted calls on Qt.
#include "platform/Messages.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace qv {

namespace {

Clock* g_clock = nullptr;
// Raised when a PostedCallMark is made and lowered when it is cleared; PostedCallsWaiting only
// compares it with zero.
std::atomic<int> g_postedCalls {0};

// Counts a posted call until it starts or is dropped undelivered (then its copy is destroyed).
class PostedCallMark {
public:
    PostedCallMark() { g_postedCalls.fetch_add(1, std::memory_order_relaxed); }
    ~PostedCallMark() { Clear(); }
    PostedCallMark(const PostedCallMark&) = delete;
    PostedCallMark& operator=(const PostedCallMark&) = delete;
    void Clear()
    {
        // The exchange lets a mark lower the count only once, although Clear runs when the call
        // starts and again from the destructor.
        if (m_counted.exchange(false))
            g_postedCalls.fetch_sub(1, std::memory_order_relaxed);
    }

private:
    std::atomic<bool> m_counted {true};
};

}

void ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents leaves deferred deletions alone, so objects given to deleteLater would pile up
    // in a loop that only calls this function.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void Sleep(unsigned milliseconds)
{
    if (g_clock) {
        g_clock->Sleep(milliseconds);
        return;
    }
    if (milliseconds == 0)
        std::this_thread::yield();
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::int64_t QueryPerformanceCounter()
{
    // The unit must match QueryPerformanceFrequency: 250 ms is 250 ticks at 1000 per second here,
    // but 250000000 ticks on the steady clock below. Readings from before and after a clock change
    // cannot be compared.
    if (g_clock)
        return g_clock->Milliseconds();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t QueryPerformanceFrequency()
{
    return g_clock ? 1000 : 1000000000;
}

namespace {
std::function<void()> g_beepHandler;
std::function<void(const std::string&)> g_eventSoundHandler;
}

void Beep()
{
    if (g_beepHandler)
        g_beepHandler();
    else
        QApplication::beep();
}

ScopedBeep::ScopedBeep(std::function<void()> handler)
    : m_previous(std::move(g_beepHandler))
{
    // The previous handler was moved out in the initializer and returns in the destructor, so
    // nested guards must end in reverse order. An empty handler brings back the system beep while
    // the guard lives.
    g_beepHandler = std::move(handler);
}

ScopedBeep::~ScopedBeep()
{
    g_beepHandler = std::move(m_previous);
}

void PlayEventSound(const std::string& alias)
{
    if (g_eventSoundHandler)
        g_eventSoundHandler(alias);
}

ScopedEventSound::ScopedEventSound(std::function<void(const std::string& alias)> handler)
    : m_previous(std::move(g_eventSoundHandler))
{
    g_eventSoundHandler = std::move(handler);
}

ScopedEventSound::~ScopedEventSound()
{
    g_eventSoundHandler = std::move(m_previous);
}

void PostCall(QObject* context, std::function<void()> call)
{
    QObject* target = context ? context : QCoreApplication::instance();
    // Leaves before the mark is made, so a call that has no target never counts as waiting.
    if (!target)
        return;
    // Shared because the mark cannot be copied while the queued lambda may be; if the call is
    // dropped, destroying the last copy lowers the count.
    auto mark = std::make_shared<PostedCallMark>();
    QMetaObject::invokeMethod(
        target,
        [mark, call = std::move(call)] {
            // Cleared before the call runs, so that PostedCallsWaiting asked from inside it
            // reports only other calls.
            mark->Clear();
            call();
        },
        Qt::QueuedConnection);
}

bool PostedCallsWaiting()
{
    return g_postedCalls.load(std::memory_order_relaxed) > 0;
}

ScopedClock::ScopedClock(Clock& clock)
    : m_previous(g_clock)
{
    g_clock = &clock;
}

ScopedClock::~ScopedClock()
{
    g_clock = m_previous;
}

WindowTimers::WindowTimers(QObject* owner)
    : m_owner(owner)
{
}

WindowTimers::~WindowTimers()
{
    for (auto& [id, entry] : m_timers)
        delete entry.timer;
}

void WindowTimers::Set(int id, unsigned intervalMs, std::function<void()> callback)
{
    auto found = m_timers.find(id);
    if (found == m_timers.end()) {
        auto* timer = new QTimer();
        if (m_owner)
            timer->moveToThread(m_owner->thread());
        found = m_timers.emplace(id, Entry {timer, {}}).first;
        // Connected once per id and looked up again on each timeout, so a later Set swaps the
        // callback without adding a second connection.
        QObject::connect(timer, &QTimer::timeout, timer, [this, id] { Fire(id); });
    }
    found->second.callback = std::move(callback);
    found->second.timer->start(static_cast<int>(intervalMs));
}

void WindowTimers::Kill(int id)
{
    auto found = m_timers.find(id);
    if (found == m_timers.end())
        return;
    // The entry and its QTimer stay for a later Set, so a callback can kill its own timer without
    // deleting the object that is emitting.
    found->second.timer->stop();
}

bool WindowTimers::IsActive(int id) const
{
    auto found = m_timers.find(id);
    return found != m_timers.end() && found->second.timer->isActive();
}

unsigned WindowTimers::Interval(int id) const
{
    auto found = m_timers.find(id);
    // An active timer with interval 0 also gives 0; IsActive tells the two apart.
    return found != m_timers.end() && found->second.timer->isActive()
        ? static_cast<unsigned>(found->second.timer->interval())
        : 0;
}

void WindowTimers::Fire(int id)
{
    auto found = m_timers.find(id);
    if (found == m_timers.end() || !found->second.timer->isActive())
        return;
    // A copy: the callback may set or kill this timer.
    std::function<void()> callback = found->second.callback;
    if (callback)
        callback();
}

}
