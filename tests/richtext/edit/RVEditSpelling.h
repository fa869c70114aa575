// An editor with live spelling for the tests: a checker of the test's own that knows a few
// words and records every word it is asked, and a clock whose 50 ms waits pass at once.
#pragma once

#include "RVEditInput.h"

#include "platform/Messages.h"
#include "richtext/layout/RVThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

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
    // Starts live spelling on the document loaded, running the worker until it has marked a word
    // of item 0: it stands in the item, reading on ("teh" marked and "wrold" being marked in
    // "teh one wrold two").
    void StartInsideFirstItem()
    {
        editor.StartLiveSpelling();
        TRVWordEnumThread& worker = *editor.WordEnumThread();
        while (Marked().empty())
            if (!worker.RunQueuedCall())
                std::this_thread::yield();
    }
    // After an edit that changed nothing in "teh one wrold two" begun inside it: the worker reads
    // the item on to its end, marking both misspelt words, and the document is not modified.
    void ExpectReadOnUnmodified()
    {
        EXPECT_EQ(Data().GetItemTextA(0), "teh one wrold two");
        CheckAll();
        EXPECT_EQ(Marked(), (std::vector<std::string>{"teh", "wrold"}));
        EXPECT_TRUE(Asked("two"));
        EXPECT_FALSE(editor.Modified);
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

