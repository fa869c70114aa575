// Tables and the live-spelling worker of the editor that shows them: a structural change sends
// the worker back to the table, and a cell it was reading when its row went is left.
#include "RVTableEditorFixture.h"
#include "../edit/RVEditInput.h"

#include "platform/Messages.h"
#include "richtext/layout/RVThread.h"

#include <QApplication>

#include <algorithm>
#include <mutex>
#include <thread>

namespace {

// Sleeps pass at once.
class InstantClock : public qv::Clock {
public:
    std::int64_t Milliseconds() override { return 0; }
    void Sleep(unsigned) override { }
};

// A checker that records the words it is asked; "teh" is misspelt.
struct Checker {
    std::mutex Lock;
    std::vector<std::string> Words;
    std::vector<std::string> Asked()
    {
        std::lock_guard<std::mutex> lock(Lock);
        return Words;
    }
    bool WasAsked(const std::string& word)
    {
        const std::vector<std::string> words = Asked();
        return std::find(words.begin(), words.end(), word) != words.end();
    }
};

void RunUntilParked(TRVWordEnumThread& thread)
{
    while (!thread.Suspended() || thread.RunQueuedCall())
        if (!thread.RunQueuedCall())
            std::this_thread::yield();
}

}

TEST(RVTableSpelling, ARowDeletedUnderTheWorkerSendsItBackToTheTable)
{
    InstantClock clock;
    qv::ScopedClock installed(clock);
    TableEditor f;
    TRVTableItemInfo& table = f.Start(2, 2, [](TRVTableItemInfo& t) {
        TRVTableCellData& cell = *t.GetCell(1, 0);
        cell.Clear();
        cell.AddTextA("teh wrold", 0, 0);
    });
    Checker checker;
    f.editor.OnSpellingCheck = [&](TCustomZozaRiza&, const std::string& word, int, bool& misspelled) {
        std::lock_guard<std::mutex> lock(checker.Lock);
        checker.Words.push_back(word);
        misspelled = word == "teh";
    };
    f.editor.StartLiveSpelling();
    TRVWordEnumThread& worker = *f.editor.WordEnumThread();
    // The worker stops in the middle of cell (1, 0), after its first word.
    while (!checker.WasAsked("teh"))
        if (!worker.RunQueuedCall())
            std::this_thread::yield();
    worker.Stop(false);
    ASSERT_FALSE(checker.WasAsked("wrold"));

    table.DeleteRows(1, 1, false);
    worker.ContinueDelayed();
    RunUntilParked(worker);
    // The deleted cell is not read on: the worker went back to the table and on to "z".
    EXPECT_FALSE(checker.WasAsked("wrold"));
    EXPECT_TRUE(checker.WasAsked("z"));
}

TEST(RVTableSpelling, ABorderLetGoWhereItWasPressedLetsTheWorkerGoOn)
{
    InstantClock clock;
    qv::ScopedClock installed(clock);
    TableEditor f;
    f.Start(
        2, 2,
        [](TRVTableItemInfo& t) {
            t.BorderWidth = 1;
            t.CellBorderWidth = 1;
        },
        "teh wrold\nz");
    Checker checker;
    f.editor.OnSpellingCheck = [&](TCustomZozaRiza&, const std::string& word, int, bool& misspelled) {
        std::lock_guard<std::mutex> lock(checker.Lock);
        checker.Words.push_back(word);
        misspelled = word == "teh";
    };
    const QPoint border = f.FirstColumnBorder();
    ASSERT_GE(border.x(), 0);
    f.editor.StartLiveSpelling();
    TRVWordEnumThread& worker = *f.editor.WordEnumThread();
    // The worker stands in the first paragraph, after its first word.
    while (!checker.WasAsked("teh"))
        if (!worker.RunQueuedCall())
            std::this_thread::yield();

    // Let go where it was pressed, the border changes nothing; the worker the release's change
    // check stopped reads on past the table.
    edit_input::Press(f.editor, border);
    edit_input::Release(f.editor, border);
    EXPECT_EQ(f.Data().FUndoList->Count(), 0);
    RunUntilParked(worker);
    EXPECT_TRUE(checker.WasAsked("z"));
    EXPECT_FALSE(f.editor.Modified);
}
