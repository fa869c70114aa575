// The live-spelling worker: a thread that walks a document's text items word by word, asks a
// checker about each word and has the GUI thread mark and repaint the misspelt ones.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class QObject;
class TCustomRVData;
class TCustomRVFormattedData;

// The worker of one control's document. The GUI thread stops it before every change of the
// document and continues it afterwards; the worker reads the document only while running, and
// every change it makes (marks, the checked bit of an item) runs on the GUI thread through a
// blocking queued call. Suspended means parked on a condition variable. Owns its thread and joins
// it when destroyed; refers to the document and the checker's owner.
class TRVWordEnumThread {
public:
    // Called on the worker thread; sets misspelled for a word of an item of text style styleNo.
    using SpellingCheck = std::function<void(const std::string& word, int styleNo, bool& misspelled)>;

    // ThreadState values.
    static constexpr int Running = 0;
    static constexpr int StopRequested = 1;
    static constexpr int Stopped = 2;
    static constexpr int Finished = 3;

    // Made suspended, on the GUI thread, whose event loop runs the worker's queued calls (and so
    // does Stop while it waits).
    TRVWordEnumThread(TCustomRVFormattedData& document, SpellingCheck check);
    ~TRVWordEnumThread();
    TRVWordEnumThread(const TRVWordEnumThread&) = delete;
    TRVWordEnumThread& operator=(const TRVWordEnumThread&) = delete;

    // Starts over at the top of the document.
    void Init();
    // Stops the worker and returns once it no longer reads the document: it acknowledged, is
    // parked, or waits out its delay (then it acknowledges before reading again). Queued calls of
    // the worker run meanwhile. dropRestart forgets the pending restart and clears the marks of
    // the item being scanned.
    void Stop(bool dropRestart);
    // Continues after an edit from the pending restart, once no edit arrived for 50 ms.
    void ContinueDelayed();
    // Resumes the worker now (the first start).
    void Resume();
    // Ends the worker; the destructor does so too.
    void Finish();
    // Keeps the earliest changed position.
    void SetRestartPosition(TCustomRVData* document, int itemNo, int offset);
    // After a word of an item was edited: an item the worker passed loses its marks and is read
    // again; one it has not reached changes nothing.
    void ResumeFromModifiedItem(TCustomRVData* document, int itemNo);
    void DocumentRemoved(TCustomRVData* document);
    // The check-unchecked state: the next item read again keeps its marks and only its words
    // without a mark are asked about, checked mark or not. Called while the worker is stopped.
    void CheckUncheckedWords();
    bool IsAtOrAfter(TCustomRVData* document, int itemNo);

    // The editor changed a word since the last resume.
    bool WordModified = false;
    int ThreadState();
    bool Suspended();
    // Runs the worker's queued call, if one waits (the posted call does the same).
    bool RunQueuedCall();

private:
    void Execute();
    // One round of the loop; false when the worker has nothing to do and parks.
    void Step();
    bool NextWord();
    void ApplyRestart();
    void ClearItemMarks(TCustomRVData* document, int itemNo);
    // A blocking call on the GUI thread; false when the thread was told to end meanwhile.
    bool Synchronize(std::function<void()> call);
    void WaitWhileStopping(std::unique_lock<std::mutex>& lock);
    void SetIdlePriority(bool idle);

    TCustomRVFormattedData* m_root;
    SpellingCheck m_check;
    QObject* m_context;

    // State and flags, under m_lock.
    std::mutex m_lock;
    std::condition_variable m_wake;    // the worker waits here (parked, stopped, queued call)
    std::condition_variable m_changed; // the GUI thread waits here
    int m_threadState = Running;
    bool m_suspended = true;
    bool m_terminate = false;
    bool m_delayActive = false;
    bool m_editedDuringDelay = false;
    std::function<void()> m_queuedCall;
    bool m_queuedDone = false;

    // The scan: touched by the worker only while running, by the GUI thread only while stopped.
    TCustomRVData* m_currentDocument = nullptr;
    int m_currentItemNo = 0;
    bool m_itemScanStarted = false;
    std::string m_text;
    // Item offset (0-based) of each byte of m_text and the length at the end.
    std::vector<int> m_itemOffsetOf;
    size_t m_textPos = 0;
    int m_wordStart = 0;
    int m_wordLength = 0;
    bool m_keepMarks = false;
    bool m_forceRestart = false;
    TCustomRVData* m_restartDocument = nullptr;
    int m_restartItemNo = -1;
    int m_restartOffset = -1;
    // Item offset (0-based) whose word the next item scan starts at; -1: the item's start. Only
    // for the item the restart that set it chose: every later restart, Init and a stop that
    // drops the item's marks clear it.
    int m_resumeOffset = -1;

    std::thread m_thread;
};
