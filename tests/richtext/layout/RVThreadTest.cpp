// The live-spelling worker with a fake checker and a clock whose 50 ms waits the test releases:
// words and apostrophes, skipped links and symbol text, UTF-16 offsets, the delay that edits
// extend, a stop while the worker waits in a queued call or after it acknowledged one,
// rescanning an edited item, and a restart inside an item that the next restart or a stop ends.
#include "RVLayoutTestSupport.h"

#include "platform/Messages.h"
#include "richtext/core/RVStyle.h"
#include "richtext/layout/RVThread.h"

#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include <gtest/gtest.h>

namespace {

// A checker that records the words it is asked and calls the words of a list misspelt.
struct FakeChecker {
    std::mutex Lock;
    std::vector<std::string> Words;
    std::set<std::string> Wrong{"wrold", "teh"};
    TRVWordEnumThread::SpellingCheck Function()
    {
        return [this](const std::string& word, int, bool& misspelled) {
            std::lock_guard<std::mutex> lock(Lock);
            Words.push_back(word);
            misspelled = Wrong.count(word) > 0;
        };
    }
    std::vector<std::string> Asked()
    {
        std::lock_guard<std::mutex> lock(Lock);
        return Words;
    }
};

// Each Sleep of the worker waits until the test releases it.
class GateClock : public qv::Clock {
public:
    std::int64_t Milliseconds() override { return 0; }
    void Sleep(unsigned) override
    {
        std::unique_lock<std::mutex> lock(m_lock);
        const int mine = ++m_sleeps;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_released >= mine; });
    }
    void WaitForSleeps(int count)
    {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait(lock, [&] { return m_sleeps >= count; });
    }
    void ReleaseOne()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        ++m_released;
        m_changed.notify_all();
    }
    int Sleeps()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_sleeps;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_sleeps = 0;
    int m_released = 0;
};

// Sleeps pass at once.
class InstantClock : public qv::Clock {
public:
    std::int64_t Milliseconds() override { return 0; }
    void Sleep(unsigned) override { }
};

struct Layout {
    Layout()
        : style(MakeLayoutStyleSheet(4))
        , metrics(10)
        , canvas(metrics, 800, 600)
        , doc(style.get(), &canvas)
    {
    }
    std::unique_ptr<TRVStyle> style;
    qv::FixedFontMetrics metrics;
    qv::RecordingCanvas canvas;
    TestFormattedDoc doc;
};

// A worker over text items ("teh wrold" unless given) whose delays wait for the test to release
// them. It is declared last, so that it starts after the document is filled and ends before the
// document and checker it reads.
struct GatedWorker {
    struct Words : Layout {
        explicit Words(std::initializer_list<const char*> items)
        {
            for (const char* text : items)
                doc.AddTextA(text, 0, 0);
            doc.FormatAll();
        }
    };
    explicit GatedWorker(std::initializer_list<const char*> items = {"teh wrold"})
        : layout(items)
    {
    }
    GateClock clock;
    qv::ScopedClock installed {clock};
    Words layout;
    FakeChecker checker;
    TRVWordEnumThread thread {layout.doc, checker.Function()};
};

// Runs the worker's queued calls until it parks.
void RunUntilParked(TRVWordEnumThread& thread)
{
    while (!thread.Suspended() || thread.RunQueuedCall())
        if (!thread.RunQueuedCall())
            std::this_thread::yield();
}

std::vector<std::pair<int, int>> Marks(TCustomRVData& doc, int itemNo)
{
    std::vector<std::pair<int, int>> marks;
    TCustomRVItemInfo* item = doc.GetItem(itemNo);
    for (int offset = 1; offset <= doc.GetItemLength(itemNo); ++offset) {
        int start = 0, length = 0;
        if (item->GetMisspellingAt(offset, start, length) && (marks.empty() || marks.back().first != start))
            marks.emplace_back(start, length);
    }
    return marks;
}

std::string RawW(std::u16string_view text)
{
    std::string raw;
    for (char16_t ch : text) {
        raw.push_back(static_cast<char>(ch & 0xFF));
        raw.push_back(static_cast<char>(ch >> 8));
    }
    return raw;
}

} // namespace

TEST(RVThreadTest, ChecksWordsMarksMisspeltOnesAndParksWhenDone)
{
    InstantClock clock;
    qv::ScopedClock installed(clock);
    Layout layout;
    layout.style->TextStyles()[1].Jump = true;
    layout.style->TextStyles()[2].Charset = qv::SYMBOL_CHARSET;
    layout.style->TextStyles()[3].Unicode = true;
    layout.doc.AddTextA("Hello wrold, it's 'quoted' rock''n teh", 0, 0);
    layout.doc.AddTextA("someone@example.org", 1, 0);
    layout.doc.AddTextA("wrold", 2, 0);
    layout.doc.AddTextW(RawW(u"\U0001D11E wrold"), 3, 0);
    layout.doc.GetItem(1)->AddMisspelling(1, 7);
    layout.doc.FormatAll();
    FakeChecker checker;
    TRVWordEnumThread thread(layout.doc, checker.Function());
    thread.Resume();
    RunUntilParked(thread);

    EXPECT_EQ(checker.Asked(),
        (std::vector<std::string>{"Hello", "wrold", "it's", "quoted", "rock''n", "teh", "wrold"}));
    EXPECT_EQ(Marks(layout.doc, 0), (std::vector<std::pair<int, int>>{{7, 5}, {36, 3}}));
    EXPECT_TRUE(Marks(layout.doc, 1).empty()) << "a link to an address is skipped and loses its marks";
    EXPECT_TRUE(Marks(layout.doc, 2).empty());
    // The pair before the word takes two UTF-16 units.
    EXPECT_EQ(Marks(layout.doc, 3), (std::vector<std::pair<int, int>>{{4, 5}}));
    for (int i = 0; i < layout.doc.GetItemCount(); ++i)
        EXPECT_TRUE(layout.doc.GetItem(i)->ItemState & rvisSpellChecked) << i;
    EXPECT_FALSE(layout.doc.Invalidated.empty());

    // Unchanged items are not examined again.
    thread.ContinueDelayed();
    RunUntilParked(thread);
    EXPECT_EQ(checker.Asked().size(), 7u);
}

TEST(RVThreadTest, EditsDuringTheDelayExtendItAndAStopDrainsAQueuedCall)
{
    GatedWorker worker;
    GateClock& clock = worker.clock;
    FakeChecker& checker = worker.checker;
    TRVWordEnumThread& thread = worker.thread;

    thread.ContinueDelayed();
    clock.WaitForSleeps(1);
    // Another edit while the worker waits: stopping returns at once, and the wait starts again.
    thread.Stop(false);
    thread.ContinueDelayed();
    clock.ReleaseOne();
    clock.WaitForSleeps(2);
    EXPECT_TRUE(checker.Asked().empty());
    clock.ReleaseOne();

    // The worker blocks in a queued call (the mark of "teh") that nobody runs: Stop runs it.
    while (checker.Asked().empty())
        if (!thread.RunQueuedCall())
            std::this_thread::yield();
    thread.Stop(false);
    EXPECT_TRUE(thread.Suspended());
    EXPECT_EQ(thread.ThreadState(), TRVWordEnumThread::Stopped);
    const std::vector<std::pair<int, int>> marks = Marks(worker.layout.doc, 0);
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(marks[0], std::make_pair(1, 3));
}

TEST(RVThreadTest, AStopAfterTheWorkerAcknowledgedOneInItsDelayReturns)
{
    GatedWorker worker;
    GateClock& clock = worker.clock;
    FakeChecker& checker = worker.checker;
    TRVWordEnumThread& thread = worker.thread;

    // An edit stops the worker while it waits out its delay; the wait ends without another
    // edit and the worker acknowledges the stop.
    thread.ContinueDelayed();
    clock.WaitForSleeps(1);
    thread.Stop(false);
    clock.ReleaseOne();
    while (thread.ThreadState() != TRVWordEnumThread::Stopped)
        std::this_thread::yield();
    // The change notification of the same edit stops it again: the stop is there already.
    thread.Stop(false);
    EXPECT_TRUE(thread.Suspended());
    EXPECT_TRUE(checker.Asked().empty());
    thread.ContinueDelayed();
    clock.ReleaseOne();
    RunUntilParked(thread);
    EXPECT_EQ(checker.Asked(), (std::vector<std::string>{"teh", "wrold"}));
}

TEST(RVThreadTest, AnEditedItemThatWasPassedIsReadAgain)
{
    InstantClock clock;
    qv::ScopedClock installed(clock);
    Layout layout;
    layout.doc.AddTextA("teh one", 0, 0);
    layout.doc.AddTextA("two wrold", 0, 0);
    layout.doc.FormatAll();
    FakeChecker checker;
    TRVWordEnumThread thread(layout.doc, checker.Function());
    thread.Resume();
    RunUntilParked(thread);
    ASSERT_EQ(checker.Asked().size(), 4u);

    // The editor changed a word of item 0, which the worker passed.
    thread.Stop(false);
    thread.WordModified = true;
    thread.ResumeFromModifiedItem(&layout.doc, 0);
    EXPECT_TRUE(Marks(layout.doc, 0).empty());
    thread.ContinueDelayed();
    RunUntilParked(thread);
    EXPECT_EQ(checker.Asked(), (std::vector<std::string>{"teh", "one", "two", "wrold", "teh", "one"}));
    EXPECT_EQ(Marks(layout.doc, 0), (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_EQ(Marks(layout.doc, 1), (std::vector<std::pair<int, int>>{{5, 5}}));
    // Without a modified word nothing moves.
    thread.Stop(false);
    thread.ResumeFromModifiedItem(&layout.doc, 0);
    EXPECT_EQ(Marks(layout.doc, 0), (std::vector<std::pair<int, int>>{{1, 3}}));
}

TEST(RVThreadTest, ARestartInsideAnItemHoldsOnlyUntilTheNextRestart)
{
    // The worker has checked "teh one" and "teh wrold two"; a letter typed into "two" (both
    // items edited) sends it back to that word, and it waits out its delay.
    auto editedAtTwo = [](GatedWorker& worker) {
        TRVWordEnumThread& thread = worker.thread;
        thread.Resume();
        RunUntilParked(thread);
        thread.Stop(false);
        for (int i = 0; i < 2; ++i)
            worker.layout.doc.GetItem(i)->ItemState &= ~rvisSpellChecked;
        thread.SetRestartPosition(&worker.layout.doc, 1, 12);
        thread.ContinueDelayed();
        worker.clock.WaitForSleeps(1);
    };
    // The second edit arrived during the delay, which starts once more.
    auto waitOut = [](GatedWorker& worker) {
        worker.clock.ReleaseOne();
        worker.clock.ReleaseOne();
        RunUntilParked(worker.thread);
    };
    // Another edit at the start of the first item: that item is read from its start.
    {
        GatedWorker worker({"teh one", "teh wrold two"});
        editedAtTwo(worker);
        worker.thread.Stop(false);
        worker.thread.SetRestartPosition(&worker.layout.doc, 0, 1);
        worker.thread.ContinueDelayed();
        waitOut(worker);
        EXPECT_EQ(worker.checker.Asked(),
            (std::vector<std::string>{"teh", "one", "teh", "wrold", "two", "teh", "one", "teh", "wrold", "two"}));
    }
    // Another edit that drops the restart and the marks of the worker's item: the item is read
    // whole and gets its marks back.
    {
        GatedWorker worker({"teh one", "teh wrold two"});
        editedAtTwo(worker);
        worker.thread.Stop(true);
        worker.thread.Stop(false);
        worker.thread.ContinueDelayed();
        waitOut(worker);
        EXPECT_EQ(Marks(worker.layout.doc, 1), (std::vector<std::pair<int, int>>{{1, 3}, {5, 5}}));
    }
}
