// A user's command that fails is taken back whole: what it recorded for undo is undone, in the
// editor (or cell editor) that recorded it, and is gone from the redo lists.
#include "richtext/edit/RVEdit.h"

#include "platform/Actions.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVUndo.h"
#include "richtext/layout/RVThread.h"

#include <QPointer>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <vector>

namespace {

// Where an undo list stood: its last action (the last one that recorded something) and, when
// that is a run of typing, the characters in the run. Only compared, never followed.
struct UndoListMark {
    const TRVUndoList* List = nullptr;
    const TRVUndoInfos* Last = nullptr;
    int Typed = 0;
    // The actions the list had dropped at its limit: more dropped since tells that the marked
    // action went from the list's old end, not from its new one.
    std::uint64_t Dropped = 0;
};

int TypedCharacters(const TRVUndoInfos* action)
{
    if (!action || !action->IsTyping())
        return 0;
    const auto* typing = dynamic_cast<const TRVUndoTypingInfo*>(action->Records[0].get());
    return typing ? typing->Count : 0;
}

UndoListMark MarkUndoList(const TRVUndoList& list)
{
    UndoListMark mark;
    mark.List = &list;
    // An action that recorded nothing gives way to the next one: the mark is the one before it.
    for (int i = list.Count() - 1; i >= 0 && !mark.Last; --i)
        if (!list.Get(i)->Records.empty())
            mark.Last = list.Get(i);
    mark.Typed = TypedCharacters(mark.Last);
    mark.Dropped = list.DroppedAtLimit();
    return mark;
}

// The action hands a cell editor's list over to the document around it whole: the actions that
// editor held before the command, which stay.
bool HandsCellListOver(const TRVUndoInfos& action, const TRVUndoList* innerList)
{
    if (!innerList || action.Records.size() != 1)
        return false;
    const auto* composite = dynamic_cast<const TRVCompositeUndo*>(action.Records[0].get());
    return composite && composite->UndoList.get() == innerList;
}

// The undo steps that take the list back to its mark: the actions recorded after the marked one
// (down to a hand-over of the cell editor's earlier actions, which the command found there) and
// the characters a typing run it was has grown by. A list that is not the marked one was made
// during the command: all it holds is the command's. When the marked action is gone, the list
// dropped it at its limit (every action it holds then came after it, and is the command's) or
// the command undid it (none after it, and nothing of the history before it is taken: what the
// command undid is done again from the redo list).
int UndoStepsBack(const TRVUndoList& list, const UndoListMark& mark, const TRVUndoList* innerList)
{
    if (&list != mark.List)
        return list.Count();
    int steps = 0;
    for (int i = list.Count() - 1; i >= 0; --i) {
        const TRVUndoInfos* action = list.Get(i);
        if (action == mark.Last)
            return steps + std::max(0, TypedCharacters(action) - mark.Typed);
        if (HandsCellListOver(*action, innerList))
            return steps;
        if (!action->Records.empty())
            ++steps;
    }
    return mark.Last && list.DroppedAtLimit() == mark.Dropped ? 0 : steps;
}

// The redo list as it stood before one undo step: the step's reverse is taken out again, also
// when it joined a run of characters to type again.
class RedoListMark {
public:
    explicit RedoListMark(TRVUndoList& list)
        : m_list(list)
        , m_count(list.Count())
        , m_last(list.Last())
    {
        if (m_last && m_last->IsTyping())
            if (auto* typing = dynamic_cast<TRVRedoTypingInfo*>(m_last->Records[0].get())) {
                m_typing = typing;
                m_text = typing->Text;
                m_caretOffs = m_last->CaretOffs;
            }
    }
    void Restore()
    {
        while (m_list.Count() > m_count)
            m_list.PopLast();
        if (m_typing && m_list.Last() == m_last) {
            m_typing->Text = m_text;
            m_list.Last()->CaretOffs = m_caretOffs;
        }
    }

private:
    TRVUndoList& m_list;
    int m_count;
    TRVUndoInfos* m_last;
    TRVRedoTypingInfo* m_typing = nullptr;
    std::string m_text;
    int m_caretOffs = 0;
};

// Where a redo list stood: its size and last action (only compared, never followed).
struct RedoListState {
    int Count = 0;
    const TRVUndoInfos* Last = nullptr;
};

// The actions the command put on the redo list, by undoing steps recorded before it; none when
// the list lost any it had (a new action clears it).
int UndoneByCommand(const TRVUndoList& redo, const RedoListState& before)
{
    if (redo.Count() <= before.Count)
        return 0;
    if (before.Count > 0 && redo.Get(before.Count - 1) != before.Last)
        return 0;
    return redo.Count() - before.Count;
}

// An open editor and where its undo and redo lists stood before the command.
struct OpenEditorLevel {
    QPointer<TCustomZozaRizaEdit> Editor;
    UndoListMark Undo;
    RedoListState Redo;
    bool Modified = false;
};

// Takes the editors back to their marks, innermost first: a cell editor's steps are its own, and
// they go before the document around the table closes that editor to undo its own.
void TakeBackToMarks(const std::vector<OpenEditorLevel>& levels)
{
    bool spellingStopped = false;
    for (std::size_t i = levels.size(); i-- > 0;) {
        TCustomZozaRizaEdit* editor = levels[i].Editor.data();
        if (!editor || editor->IsDestroying())
            continue;
        TRVEditRVData& data = editor->EditData();
        // An action the command began and recorded nothing in offers no step.
        data.DeleteEmptyUndoAction();
        const TRVUndoList* inner = i + 1 < levels.size() ? levels[i + 1].Undo.List : nullptr;
        const int steps = UndoStepsBack(*data.FUndoList, levels[i].Undo, inner);
        const int undone = UndoneByCommand(*data.FRedoList, levels[i].Redo);
        if (steps > 0 || undone > 0) {
            if (TRVWordEnumThread* thread = editor->GetRootEditor()->WordEnumThread()) {
                thread->Stop(true);
                spellingStopped = true;
            }
            // This document's actions are undone with the editors open in it closed, as Undo
            // does; what those hand over on closing is what they held before the command (their
            // own steps were taken back above): it is set aside meanwhile and stays on the list.
            std::vector<std::unique_ptr<TRVUndoInfos>> setAside;
            if (editor->InplaceEditEditor()) {
                const int before = data.FUndoList->Count();
                editor->DestroyInplaceEditor();
                while (data.FUndoList->Count() > before)
                    setAside.push_back(data.FUndoList->PopLast());
            }
            for (int step = 0; step < steps && data.FUndoList->Count() > 0; ++step) {
                RedoListMark redo(*data.FRedoList);
                data.FUndoList->Undo(data);
                redo.Restore();
            }
            // What the command undid (an Undo that failed after it) is done again, the redo
            // list giving it back.
            for (int step = 0; step < undone && data.FRedoList->Count() > 0; ++step)
                data.FRedoList->Redo(data);
            while (!setAside.empty()) {
                data.FUndoList->AddInfos(std::move(setAside.back()));
                setAside.pop_back();
            }
            data.UpdateResizer();
            editor->ClearSoftPageBreaks();
        }
        // Nothing happened: the editor is as modified as it was.
        editor->Modified = levels[i].Modified;
    }
    // Live spelling goes on where the undo stopped it, as after any Undo.
    if (TCustomZozaRizaEdit* root = levels.empty() ? nullptr : levels.front().Editor.data();
        spellingStopped && root && root->WordEnumThread())
        root->ResumeLiveSpelling();
    qv::RequestActionUpdate();
}

} // namespace

void TCustomZozaRizaEdit::RunTakenBackOnError(const std::function<void()>& command)
{
    TCustomZozaRizaEdit* root = GetRootEditor();
    if (!root) {
        command();
        return;
    }
    std::vector<OpenEditorLevel> levels;
    for (TCustomZozaRizaEdit* editor = root; editor; editor = editor->InplaceEditEditor())
        levels.push_back({editor, MarkUndoList(*editor->EditData().FUndoList),
            {editor->EditData().FRedoList->Count(), editor->EditData().FRedoList->Last()}, editor->Modified});
    try {
        command();
    } catch (...) {
        try {
            TakeBackToMarks(levels);
        } catch (const std::exception& e) {
            // The error shown is the command's; the document is left as the taking back left it.
            std::fprintf(stderr, "%s\n", e.what());
        } catch (...) {
        }
        throw;
    }
}
