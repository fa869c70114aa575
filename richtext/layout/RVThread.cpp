// The live-spelling worker on std::thread: states and flags under one mutex, parking on a
// condition variable, blocking queued calls to the GUI thread, and the walk over items, words and
// sub-documents.
#include "richtext/layout/RVThread.h"

#include "platform/Messages.h"
#include "richtext/core/RVFuncs.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/layout/CRVFData.h"

#include <QObject>

#include <algorithm>

#include <pthread.h>
#include <sched.h>

namespace {

bool IsApostrophe(char ch) { return ch == '\'' || static_cast<unsigned char>(ch) == 146; }

} // namespace

TRVWordEnumThread::TRVWordEnumThread(TCustomRVFormattedData& document, SpellingCheck check)
    : m_root(&document)
    , m_check(std::move(check))
    , m_context(new QObject())
{
    Init();
    m_thread = std::thread([this] { Execute(); });
}

TRVWordEnumThread::~TRVWordEnumThread()
{
    Finish();
    if (m_thread.joinable())
        m_thread.join();
    // Queued calls still posted are dropped with their context.
    delete m_context;
}

void TRVWordEnumThread::Init()
{
    m_currentDocument = m_root;
    m_currentItemNo = 0;
    m_itemScanStarted = false;
    m_forceRestart = false;
    m_keepMarks = false;
    WordModified = false;
    m_restartDocument = nullptr;
    m_restartItemNo = -1;
    m_restartOffset = -1;
    m_resumeOffset = -1;
}

int TRVWordEnumThread::ThreadState()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_threadState;
}

bool TRVWordEnumThread::Suspended()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_suspended;
}

void TRVWordEnumThread::SetIdlePriority(bool idle)
{
    // The worker's priority, set from the GUI thread: the lowest where the system allows it;
    // failures leave the priority as it is.
    if (!m_thread.joinable())
        return;
    sched_param parameters{};
    pthread_setschedparam(m_thread.native_handle(), idle ? SCHED_IDLE : SCHED_OTHER, &parameters);
}

// --- calls to the GUI thread ---------------------------------------------------------------------------

bool TRVWordEnumThread::Synchronize(std::function<void()> call)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_terminate)
        return false;
    m_queuedCall = std::move(call);
    m_queuedDone = false;
    m_changed.notify_all();
    qv::PostCall(m_context, [this] { RunQueuedCall(); });
    m_wake.wait(lock, [this] { return m_queuedDone || m_terminate; });
    m_queuedCall = nullptr;
    return m_queuedDone;
}

bool TRVWordEnumThread::RunQueuedCall()
{
    std::function<void()> call;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_queuedCall)
            return false;
        call = std::move(m_queuedCall);
        m_queuedCall = nullptr;
    }
    try {
        call();
    } catch (...) {
        // A failing repaint or mark leaves the worker going.
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queuedDone = true;
    }
    m_wake.notify_all();
    return true;
}

void TRVWordEnumThread::WaitWhileStopping(std::unique_lock<std::mutex>& lock)
{
    while (m_threadState == StopRequested && !m_suspended) {
        if (m_queuedCall) {
            // The worker waits in a queued call: run it so that it can acknowledge.
            lock.unlock();
            RunQueuedCall();
            lock.lock();
            continue;
        }
        m_changed.wait(lock);
    }
}

// --- control from the GUI thread ------------------------------------------------------------------------

void TRVWordEnumThread::Stop(bool dropRestart)
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_threadState == Finished)
        return;
    if (dropRestart) {
        m_restartDocument = nullptr;
        m_restartItemNo = -1;
        m_restartOffset = -1;
    }
    if (!m_suspended) {
        // A stop asked for during the delay may be acknowledged already: the worker then idles
        // until it is continued, and asking again would wait for an answer that never comes.
        if (m_threadState != Stopped)
            m_threadState = StopRequested;
        // In its delay the worker reads nothing and acknowledges, under this lock, before it reads
        // again; otherwise wait for the acknowledgement.
        if (!m_delayActive) {
            SetIdlePriority(false);
            WaitWhileStopping(lock);
            m_suspended = true;
            SetIdlePriority(true);
        }
    }
    if (dropRestart) {
        // The item loses its marks, so it is read again whole, not from a word inside it.
        if (m_currentDocument && m_currentItemNo >= 0 && m_currentItemNo < m_currentDocument->GetItemCount())
            m_currentDocument->GetItem(m_currentItemNo)->ClearMisspellings();
        m_resumeOffset = -1;
    }
    m_itemScanStarted = false;
}

void TRVWordEnumThread::ContinueDelayed()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_threadState == Finished)
        return;
    ApplyRestart();
    m_delayActive = true;
    m_editedDuringDelay = true;
    m_threadState = Running;
    m_suspended = false;
    m_wake.notify_all();
}

void TRVWordEnumThread::Resume()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_threadState == Finished)
        return;
    m_threadState = Running;
    m_suspended = false;
    m_wake.notify_all();
}

void TRVWordEnumThread::Finish()
{
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_threadState != Finished && m_threadState != Stopped && !m_suspended && !m_delayActive) {
        m_threadState = StopRequested;
        SetIdlePriority(false);
        WaitWhileStopping(lock);
    }
    m_terminate = true;
    m_wake.notify_all();
}

void TRVWordEnumThread::SetRestartPosition(TCustomRVData* document, int itemNo, int offset)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (document != m_restartDocument || m_restartItemNo < 0 || itemNo < m_restartItemNo
        || (itemNo == m_restartItemNo && offset < m_restartOffset)) {
        m_restartDocument = document;
        m_restartItemNo = itemNo;
        m_restartOffset = offset;
    }
}

void TRVWordEnumThread::ApplyRestart()
{
    if (!m_restartDocument || m_restartItemNo < 0) {
        if (m_forceRestart)
            Init();
        return;
    }
    TCustomRVData* document = m_restartDocument;
    const int itemNo = m_restartItemNo;
    const int offset = m_restartOffset;
    m_restartDocument = nullptr;
    m_restartItemNo = -1;
    m_restartOffset = -1;
    int cmp = 1;
    if (!m_forceRestart) {
        try {
            cmp = m_currentDocument->ComparePositions(m_currentItemNo, document, itemNo);
        } catch (const std::exception&) {
            cmp = 1;
        }
    }
    m_forceRestart = false;
    if (cmp < 0)
        return;
    // A word to resume at belonged to the item of an earlier restart.
    m_resumeOffset = -1;
    m_currentDocument = document;
    m_currentItemNo = itemNo;
    if (cmp > 0 && offset > 1 && itemNo < document->GetItemCount() && document->GetItem(itemNo)->IsText()) {
        // The item is read again from the start of the word that holds the restart offset; the
        // marks before it stay.
        m_itemScanStarted = false;
        m_resumeOffset = offset - 1;
        return;
    }
    if (cmp == 0 && !m_keepMarks && itemNo < document->GetItemCount())
        document->GetItem(itemNo)->ClearMisspellings();
    m_itemScanStarted = false;
}

void TRVWordEnumThread::ResumeFromModifiedItem(TCustomRVData* document, int itemNo)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!WordModified)
        return;
    WordModified = false;
    int cmp = 1;
    try {
        cmp = m_currentDocument->ComparePositions(m_currentItemNo, document, itemNo);
    } catch (const std::exception&) {
        cmp = 1;
    }
    if (cmp < 0)
        return; // the worker has not reached the item yet
    if (itemNo >= 0 && itemNo < document->GetItemCount())
        document->GetItem(itemNo)->ClearMisspellings();
    m_restartDocument = document;
    m_restartItemNo = itemNo;
    m_restartOffset = 0;
    m_keepMarks = false;
    ApplyRestart();
}

void TRVWordEnumThread::DocumentRemoved(TCustomRVData* document)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (document == m_currentDocument)
        m_forceRestart = true;
}

void TRVWordEnumThread::CheckUncheckedWords()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_keepMarks = true;
}

bool TRVWordEnumThread::IsAtOrAfter(TCustomRVData* document, int itemNo)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_currentDocument)
        return false;
    try {
        return m_currentDocument->ComparePositions(m_currentItemNo, document, itemNo) >= 0;
    } catch (const std::exception&) {
        return false;
    }
}

// --- the worker ----------------------------------------------------------------------------------------------

void TRVWordEnumThread::Execute()
{
    sched_param parameters{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &parameters);
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_terminate) {
        if (m_delayActive) {
            m_editedDuringDelay = false;
            lock.unlock();
            qv::Sleep(50);
            lock.lock();
            m_delayActive = m_editedDuringDelay;
            continue;
        }
        if (m_threadState == StopRequested) {
            m_threadState = Stopped;
            m_changed.notify_all();
            continue;
        }
        if (m_suspended || m_threadState == Stopped) {
            m_wake.wait(lock);
            continue;
        }
        lock.unlock();
        try {
            Step();
        } catch (...) {
            lock.lock();
            break;
        }
        lock.lock();
    }
    m_threadState = Finished;
    m_text.clear();
    m_changed.notify_all();
}

void TRVWordEnumThread::ClearItemMarks(TCustomRVData* document, int itemNo)
{
    TCustomRVItemInfo* item = document->GetItem(itemNo);
    Synchronize([item] { item->ClearMisspellings(); });
}

void TRVWordEnumThread::Step()
{
    TCustomRVData* document = m_currentDocument;
    if (!document)
        return;
    if (m_currentItemNo >= document->GetItemCount()) {
        TCustomRVData* parent = document->GetParentData();
        if (document == m_root || !parent) {
            // The document is done: park unless something changed meanwhile.
            Synchronize([] { });
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_threadState == Running && !m_delayActive)
                m_suspended = true;
            m_changed.notify_all();
            return;
        }
        int parentItemNo = -1;
        std::unique_ptr<TRVStoreSubRVData> location;
        document->GetParentInfo(parentItemNo, location);
        TCustomRVData* next = nullptr;
        if (parentItemNo >= 0 && parentItemNo < parent->GetItemCount())
            next = parent->GetItem(parentItemNo)->GetSubRVData(location, rvdNext);
        if (next) {
            m_currentDocument = next->GetSourceRVData();
            m_currentItemNo = 0;
        } else {
            m_currentDocument = parent->GetSourceRVData();
            m_currentItemNo = parentItemNo + 1;
        }
        return;
    }
    TCustomRVItemInfo* item = document->GetItem(m_currentItemNo);
    if (!item->IsText() || (!m_keepMarks && (item->ItemState & rvisSpellChecked))) {
        std::unique_ptr<TRVStoreSubRVData> location;
        if (TCustomRVData* sub = item->IsText() ? nullptr : item->GetSubRVData(location, rvdFirst)) {
            m_currentDocument = sub->GetSourceRVData();
            m_currentItemNo = 0;
        } else {
            ++m_currentItemNo;
        }
        return;
    }
    if (!m_itemScanStarted) {
        TRVStyle* style = document->GetRVStyle();
        const int styleNo = document->GetActualStyle(*item);
        // An item's 8-bit copy, with the item offset of every byte (UTF-16 characters the code
        // page writes in more or fewer bytes keep their own offsets).
        if (item->IsUnicode()) {
            m_text = RVNarrowUnicode(document->GetItemTextRaw(m_currentItemNo), document->GetStyleCodePage(styleNo),
                m_itemOffsetOf, nullptr);
        } else {
            m_text = document->GetItemTextRaw(m_currentItemNo);
            m_itemOffsetOf.resize(m_text.size() + 1);
            for (size_t i = 0; i <= m_text.size(); ++i)
                m_itemOffsetOf[i] = static_cast<int>(i);
        }
        bool skip = false;
        if (style && styleNo >= 0 && styleNo < style->TextStyles().Count()) {
            const TFontInfo& font = style->TextStyles()[styleNo];
            skip = (font.Jump && (IsURL(m_text) || IsEmailAddress(m_text))) || font.Charset == qv::SYMBOL_CHARSET;
        }
        const int resumeOffset = m_resumeOffset;
        m_resumeOffset = -1;
        m_textPos = 0;
        if (skip) {
            ClearItemMarks(document, m_currentItemNo);
            m_text.clear();
            m_itemOffsetOf.assign(1, 0);
        } else if (resumeOffset >= 0) {
            m_textPos = static_cast<size_t>(
                std::lower_bound(m_itemOffsetOf.begin(), m_itemOffsetOf.end() - 1, resumeOffset) - m_itemOffsetOf.begin());
            while (m_textPos > 0 && !document->IsDelimiterA(m_text[m_textPos - 1]))
                --m_textPos;
        } else if (!m_keepMarks) {
            ClearItemMarks(document, m_currentItemNo);
        }
        m_itemScanStarted = true;
        return;
    }
    if (!NextWord()) {
        Synchronize([item] { item->ItemState |= rvisSpellChecked; });
        ++m_currentItemNo;
        m_itemScanStarted = false;
        m_textPos = 0;
        return;
    }
    bool misspelled = false;
    if (m_check)
        m_check(m_text.substr(static_cast<size_t>(m_wordStart - 1), static_cast<size_t>(m_wordLength)),
            item->StyleNo, misspelled);
    if (!misspelled)
        return;
    const int start = m_itemOffsetOf[static_cast<size_t>(m_wordStart - 1)];
    const int length = m_itemOffsetOf[static_cast<size_t>(m_wordStart - 1 + m_wordLength)] - start;
    const int itemNo = m_currentItemNo;
    Synchronize([document, item, itemNo, start, length] {
        item->AddMisspelling(start + 1, length);
        auto* formatted = dynamic_cast<TCustomRVFormattedData*>(document);
        if (!formatted || formatted->DrawItems.Count() == 0)
            return;
        int first = -1, firstOffs = 0, last = -1, lastOffs = 0;
        formatted->ItemToDrawItem(itemNo, start + 1, first, firstOffs);
        formatted->ItemToDrawItem(itemNo, start + 1 + length, last, lastOffs);
        if (first < 0 || last < first)
            return;
        formatted->PositionChanged();
        for (int i = first; i <= last && i < formatted->DrawItems.Count(); ++i) {
            const TRVDrawLineInfo* piece = formatted->DrawItems.GetItem(i);
            const int left = piece->Left - formatted->GetHOffs() - 3;
            const int top = piece->Top - formatted->GetVOffs() - 3;
            formatted->InvalidateParentControlRect(
                qv::TRect{left, top, left + piece->Width + 6, top + piece->Height + 6});
        }
    });
}

bool TRVWordEnumThread::NextWord()
{
    const std::string& text = m_text;
    auto delimiter = [&](size_t i) { return m_currentDocument->IsDelimiterA(text[i]) || IsApostrophe(text[i]); };
    for (;;) {
        while (m_textPos < text.size() && delimiter(m_textPos))
            ++m_textPos;
        if (m_textPos >= text.size()) {
            m_keepMarks = false;
            return false;
        }
        if (m_keepMarks) {
            // Words marked already are skipped whole.
            if (m_currentDocument->GetItem(m_currentItemNo)->IsMisspelledAt(m_itemOffsetOf[m_textPos] + 1)) {
                while (m_textPos < text.size() && !delimiter(m_textPos))
                    ++m_textPos;
                continue;
            }
        }
        break;
    }
    const size_t start = m_textPos;
    while (m_textPos < text.size()) {
        const char ch = text[m_textPos];
        if (IsApostrophe(ch)) {
            // An apostrophe belongs to the word unless the text or the word ends after it; an
            // apostrophe after it is no end ("rock''n" is one word).
            if (m_textPos + 1 >= text.size() || m_currentDocument->IsDelimiterA(text[m_textPos + 1]))
                break;
        } else if (m_currentDocument->IsDelimiterA(ch)) {
            break;
        }
        ++m_textPos;
    }
    m_wordStart = static_cast<int>(start) + 1;
    m_wordLength = static_cast<int>(m_textPos - start);
    return true;
}
