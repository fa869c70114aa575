// Live spelling in an editor while the user types, with a checker of the test's own and a clock
// whose 50 ms waits pass at once: a word typed into or out of a checked item is checked again,
// Backspace inside a word keeps the marks of the item's other words, and a key that changes
// nothing leaves the worker going.
#include "RVEditInput.h"

#include "platform/Messages.h"
#include "richtext/layout/RVThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <thread>

namespace {

// The worker's waits pass at once.
class NoWaitClock : public qv::Clock {
public:
    std::int64_t Milliseconds() override { return 0; }
    void Sleep(unsigned) override { }
};

// An editor whose checker knows a few words and records every word it is asked.
struct SpellingEditor : EditorFixture {
    SpellingEditor()
    {
        edit_input::Focus(*this);
        editor.OnSpellingCheck = [this](TCustomZozaRiza&, const std::string& word, int, bool& misspelled) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_asked.push_back(word);
            misspelled = !Known.count(word);
        };
    }
    // The worker ends before the words, the lock and the clock it uses go.
    ~SpellingEditor() { editor.StopLiveSpelling(); }
    // Loads the text, checks it all and forgets the words asked so far.
    void Start(const std::string& text)
    {
        Load(text);
        editor.StartLiveSpelling();
        CheckAll();
        std::lock_guard<std::mutex> lock(m_lock);
        m_asked.clear();
    }
    // Lets the worker run until it has checked the document and parks.
    void CheckAll()
    {
        TRVWordEnumThread& worker = *editor.WordEnumThread();
        while (!worker.Suspended() || worker.RunQueuedCall())
            if (!worker.RunQueuedCall())
                std::this_thread::yield();
    }
    bool Asked(const std::string& word)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::find(m_asked.begin(), m_asked.end(), word) != m_asked.end();
    }
    // The marked words of item 0, in order.
    std::vector<std::string> Marked()
    {
        std::vector<std::string> words;
        TCustomRVItemInfo* item = Data().GetItem(0);
        const std::string text = Data().GetItemTextA(0);
        for (int offset = 1; offset <= static_cast<int>(text.size()); ++offset) {
            int start = 0, length = 0;
            if (item->GetMisspellingAt(offset, start, length) && start == offset)
                words.push_back(text.substr(static_cast<size_t>(start - 1), static_cast<size_t>(length)));
        }
        return words;
    }

    std::set<std::string> Known{"one", "two", "world"};
    NoWaitClock clock;
    qv::ScopedClock installed{clock};

private:
    std::mutex m_lock;
    std::vector<std::string> m_asked;
};

} // namespace

TEST(RVEditSpelling, AWordEditedInACheckedItemIsCheckedAgain)
{
    // A letter typed into a marked word: the mark goes and the new word is asked about.
    {
        SpellingEditor f;
        f.Start("one wrld two");
        ASSERT_EQ(f.Marked(), std::vector<std::string>{"wrld"});
        f.SetCaret(0, 6);
        edit_input::Type(f.editor, "o");
        f.CheckAll();
        EXPECT_TRUE(f.Asked("world"));
        EXPECT_TRUE(f.Marked().empty());
    }
    // A letter typed into a word without a mark: the word is asked about once the caret leaves
    // it, and the marks of the item's other words stay.
    {
        SpellingEditor f;
        f.Start("teh one two");
        f.SetCaret(0, 12);
        edit_input::Type(f.editor, "x");
        f.CheckAll();
        EXPECT_FALSE(f.Asked("twox")) << "the word is still being typed";
        edit_input::Key(f.editor, Qt::Key_Left);
        f.CheckAll();
        EXPECT_TRUE(f.Asked("twox"));
        EXPECT_FALSE(f.Asked("teh"));
        EXPECT_EQ(f.Marked(), (std::vector<std::string>{"teh", "twox"}));
    }
}

TEST(RVEditSpelling, BackspaceInsideAWordKeepsTheMarksOfTheOtherWords)
{
    SpellingEditor f;
    f.Start("teh one\ntwo");
    // The change check sees typing where Backspace removes a character inside a word.
    std::vector<bool> typing;
    f.editor.OnChanging = [&](TCustomZozaRizaEdit&, bool&) {
        typing.push_back(f.Data().StateFlags & rvstTyping);
    };
    f.SetCaret(0, 8);
    edit_input::Type(f.editor, "x");
    // Before the worker runs again, the mark of the word before stays on the screen.
    edit_input::Key(f.editor, Qt::Key_Backspace);
    EXPECT_EQ(f.Data().GetItemTextA(0), "teh one");
    EXPECT_EQ(f.Marked(), std::vector<std::string>{"teh"});
    f.CheckAll();
    EXPECT_EQ(f.Marked(), std::vector<std::string>{"teh"});
    // Joining two paragraphs is no typing.
    f.SetCaret(1, 1);
    edit_input::Key(f.editor, Qt::Key_Backspace);
    EXPECT_EQ(f.Data().GetItemTextA(0), "teh onetwo");
    EXPECT_EQ(typing, (std::vector<bool>{true, true, false}));
}

TEST(RVEditSpelling, AKeyThatChangesNothingLetsTheWorkerGoOn)
{
    // The worker stands in the item, "teh" marked and "wrold" being marked, when the key comes:
    // the change check stops it and drops the item's marks, and the worker must read the item
    // again without the document becoming modified.
    struct Case {
        const char* name;
        const char* text;
        int caretOffs;
        int key;
        QString keyText;
    };
    const Case cases[] = {
        {"Delete at the end", "teh one wrold two", 18, Qt::Key_Delete, QString(QChar(0x7F))},
        {"Backspace at the start", "teh one wrold two", 1, Qt::Key_Backspace, QString(QChar(0x08))},
        {"Enter where the paragraph takes none", "#5>teh one wrold two", 18, Qt::Key_Return, QString("\r")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpellingEditor f;
        f.Load(c.text);
        f.editor.StartLiveSpelling();
        TRVWordEnumThread& worker = *f.editor.WordEnumThread();
        while (f.Marked().empty())
            if (!worker.RunQueuedCall())
                std::this_thread::yield();
        f.SetCaret(0, c.caretOffs);
        edit_input::Key(f.editor, c.key, Qt::NoModifier, c.keyText);
        EXPECT_EQ(f.Data().GetItemTextA(0), "teh one wrold two");
        f.CheckAll();
        EXPECT_EQ(f.Marked(), (std::vector<std::string>{"teh", "wrold"}));
        EXPECT_TRUE(f.Asked("two"));
        EXPECT_FALSE(f.editor.Modified);
        EXPECT_EQ(f.Data().GetItemCount(), 1);
    }
}
