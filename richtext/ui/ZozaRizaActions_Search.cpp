// The search actions.
#include "richtext/ui/ZozaRizaActions_Search.h"

#include "platform/Caret.h"
#include "platform/CodePage.h"
#include "platform/Cursors.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"
#include "platform/FindDialogs.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVEditScopes.h"
#include "richtext/edit/RVUndo.h"
#include "richtext/layout/CRVFData.h"
#include "richtext/layout/RVLinear.h"
#include "richtext/ui/ZozaRizaActions_Styles.h"

#include <QApplication>
#include <QMetaObject>
#include <QPointer>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace {

std::string Message(std::uint32_t id) { return MessageTextQ(id).toStdString(); }

// Holds the editor's notices of the current text and paragraph style while a command moves the
// caret through the document: those who listen (the font boxes, the ruler) hear once, on
// Release, of the style where the caret ended, in place of at every match. An editor of a cell
// made meanwhile takes the holding handlers, which pass the notices on once released.
class StyleNoticesHeld {
public:
    explicit StyleNoticesHeld(TCustomZozaRizaEdit& editor)
        : m_editor(&editor)
        , m_shared(std::make_shared<Shared>())
    {
        m_shared->Para = std::move(editor.OnCurParaStyleChanged);
        m_shared->Text = std::move(editor.OnCurTextStyleChanged);
        const std::shared_ptr<Shared> shared = m_shared;
        editor.OnCurParaStyleChanged = [shared](TCustomZozaRizaEdit& sender) {
            if (shared->Held)
                shared->ParaHeard = true;
            else if (shared->Para)
                shared->Para(sender);
        };
        editor.OnCurTextStyleChanged = [shared](TCustomZozaRizaEdit& sender) {
            if (shared->Held)
                shared->TextHeard = true;
            else if (shared->Text)
                shared->Text(sender);
        };
    }
    ~StyleNoticesHeld() { Restore(); }
    StyleNoticesHeld(const StyleNoticesHeld&) = delete;
    StyleNoticesHeld& operator=(const StyleNoticesHeld&) = delete;

    // Gives the handlers back and passes on, paragraph first, the notices heard.
    void Release()
    {
        if (!m_editor)
            return;
        TCustomZozaRizaEdit& editor = *m_editor;
        Restore();
        if (m_shared->ParaHeard && editor.OnCurParaStyleChanged)
            editor.OnCurParaStyleChanged(*editor.GetRootEditor());
        if (m_shared->TextHeard && editor.OnCurTextStyleChanged)
            editor.OnCurTextStyleChanged(*editor.GetRootEditor());
    }

private:
    struct Shared {
        bool Held = true;
        bool ParaHeard = false;
        bool TextHeard = false;
        std::function<void(TCustomZozaRizaEdit&)> Para, Text;
    };

    void Restore()
    {
        if (!m_editor)
            return;
        m_shared->Held = false;
        m_editor->OnCurParaStyleChanged = m_shared->Para;
        m_editor->OnCurTextStyleChanged = m_shared->Text;
        m_editor = nullptr;
    }

    QPointer<TCustomZozaRizaEdit> m_editor;
    std::shared_ptr<Shared> m_shared;
};

// Runs a command of the replace dialog. When it raises an error, what it recorded is taken back
// (undone, in the editor or cell editor that recorded it, and gone from the redo lists), so that
// the document is as it was before the command, and the error goes on to be shown.
void TakenBackOnError(TCustomZozaRizaEdit& editor, const std::function<void()>& command)
{
    editor.RunTakenBackOnError(command);
}

// The search options of the editor: bit 0 match case, bit 1 down, bit 2 whole word.
unsigned SearchOptions(const qv::TFindDialog& dialog)
{
    return (dialog.MatchCase() ? 1u : 0u) | (dialog.Down() ? 2u : 0u) | (dialog.WholeWord() ? 4u : 0u);
}

// The dialogs' texts (UTF-8) in the characters the document holds.
std::u16string Wide(const std::string& utf8) { return qv::Utf8ToUtf16(utf8); }

void CaretToStart(TCustomZozaRizaEdit& editor)
{
    TCustomRVFormattedData& data = editor.RVData();
    if (data.GetItemCount() > 0) {
        const int offset = data.GetOffsBeforeItem(0);
        data.SetSelectionBounds(0, offset, 0, offset);
    }
}

void CaretToEnd(TCustomZozaRizaEdit& editor)
{
    TCustomRVFormattedData& data = editor.RVData();
    const int last = data.GetItemCount() - 1;
    if (last >= 0) {
        const int offset = data.GetOffsAfterItem(last);
        data.SetSelectionBounds(last, offset, last, offset);
    }
}

// The caret stands at the very start (atEnd false) or the very end of the editor's document.
bool CaretAtEdge(TCustomZozaRizaEdit& editor, bool atEnd)
{
    TCustomRVFormattedData& data = editor.RVData();
    const int itemNo = editor.GetCurItemNo();
    const int offset = editor.GetOffsetInCurItem();
    if (itemNo < 0)
        return true;
    if (!atEnd)
        return itemNo == 0 && offset <= data.GetOffsBeforeItem(0);
    const int last = data.GetItemCount() - 1;
    return itemNo == last && offset >= data.GetOffsAfterItem(last);
}

// Whether going on from the other end can find more: not at the very start (down) or end (up),
// and never while a cell is edited.
bool WrapMakesSense(TCustomZozaRizaEdit& editor, bool down)
{
    return !editor.InplaceEditEditor() && !CaretAtEdge(editor, !down);
}

// The editor's selection equals the text (ignoring case unless matchCase: by the ANSI comparison
// when the code page has both, else by the Unicode upper case).
bool SelectionEquals(TCustomZozaRizaEdit& editor, const std::u16string& text, bool matchCase)
{
    TCustomZozaRizaEdit& inner = *editor.GetInnermostEditor();
    const std::u16string selected = RawUnicodeToWideString(inner.RVData().GetSelectionText(true));
    if (matchCase)
        return selected == text;
    const std::optional<std::string> ansiSelected = qv::Utf16ToCodePageExact(selected);
    const std::optional<std::string> ansiText = qv::Utf16ToCodePageExact(text);
    if (ansiSelected && ansiText)
        return AnsiSameText(*ansiSelected, *ansiText);
    return WideUpperCase(selected) == WideUpperCase(text);
}

// A match found searching up is selected from its end to its start, the caret at its start, where
// it stands at the end of the run before when the match starts its run: the text typed over the
// selection would take that run's style. Selected from its start to its end, the replacement
// keeps the match's run, as searching down does.
void SelectMatchForward(TCustomZozaRizaEdit& editor)
{
    TCustomZozaRizaEdit& inner = *editor.GetInnermostEditor();
    int startNo = -1, startOffs = -1, endNo = -1, endOffs = -1;
    inner.GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
    if (startNo >= 0 && endNo >= 0)
        inner.SetSelectionBounds(startNo, startOffs, endNo, endOffs);
}

// The editor's search from the caret: in 8-bit text when the ANSI code page has every character
// of the text, else in UTF-16. From the very end downwards (the very start upwards) nothing can
// be found, and the editor's search is not asked: it reads past its items there.
bool Search(TCustomZozaRizaEdit& editor, const std::u16string& text, unsigned options)
{
    if (!editor.InplaceEditEditor() && !editor.SelectionExists() && CaretAtEdge(editor, options & 2))
        return false;
    if (const std::optional<std::string> ansi = qv::Utf16ToCodePageExact(text))
        return editor.SearchText(*ansi, options);
    return editor.EditData().SearchText(options & 2, options & 1, options & 4, false, true, WideStringToRawUnicode(text));
}

// The selected text, when it is one line, as the text to find.
void FillFindText(TCustomZozaRizaEdit& editor, qv::TFindDialog& dialog)
{
    const std::u16string selected = RawUnicodeToWideString(editor.GetInnermostEditor()->RVData().GetSelectionText(true));
    if (!selected.empty() && selected.find_first_of(u"\r\n") == std::u16string::npos)
        dialog.SetFindText(qv::Utf16ToUtf8(selected));
}

// Replacements of a Replace All in the editor's own document, gathered while the search goes on
// and made together: each item's text changes once (one undo record an item) and the changed
// paragraphs are formatted once, in place of an insertion with its formatting at every match.
// Only a match inside one text item of the editor's own document, with no cell edited, that the
// editor would let the replacement delete, is taken, and not one whose replacement by nothing
// leaves its item empty. When the item can hold every character of the replacement, the
// replacement takes that item's style and tag as an insertion in its place does. An 8-bit item whose code page lacks one of them is split once for all its matches, each
// of which must then have text of the item before and after it: the replacements become items of
// the Unicode copy of the item's style (one item for matches that follow each other), and the
// text between them items like the split one, as insertions one by one would leave them. The
// caret ends where the last replacement (or the last search) left it, with nothing selected.
class ReplacementBatch {
public:
    ReplacementBatch(TrvAction* action, TCustomZozaRizaEdit& editor, std::u16string replacement)
        : m_action(action)
        , m_editor(editor)
        , m_data(editor.EditData())
        , m_replacement(std::move(replacement))
        // An insertion turns line and page breaks and tabs into items of their own.
        , m_usable(m_replacement.find_first_of(u"\r\n\f\t") == std::u16string::npos)
    {
    }

    // Takes the selected match; false when the editor has to replace it itself.
    bool Take()
    {
        if (!m_usable || m_editor.InplaceEditEditor() || m_data.PartialSelectedItem)
            return false;
        int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
        m_data.GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
        if (startNo < 0 || startNo != endNo || endOffs <= startOffs || !m_data.GetItem(startNo)->IsText())
            return false;
        // A replacement by nothing that leaves its item without text is the editor's to make:
        // it removes the item (joining the items around it) or keeps it as its paragraph's
        // empty item, as a deletion does.
        if (m_replacement.empty()
            && m_removed[startNo] + (endOffs - startOffs) >= m_data.GetOffsAfterItem(startNo) - m_data.GetOffsBeforeItem(startNo))
            return false;
        const bool split = !InsertedInto(startNo);
        if (split
            && (m_data.GetItem(startNo)->IsUnicode() || startOffs <= m_data.GetOffsBeforeItem(startNo)
                || endOffs >= m_data.GetOffsAfterItem(startNo)))
            return false;
        // A match the editor may not delete is left as it is, as an insertion over it would be.
        if (m_data.CanDeleteSelection() && !m_data.IsItemParaReadOnly(startNo) && m_editor.BeforeChange(false)) {
            if (split) {
                if (SplitStyle(startNo) < 0)
                    return false;
                m_splits.insert(startNo);
            }
            m_items[startNo].push_back(Match{startOffs, endOffs - startOffs});
            if (m_replacement.empty())
                m_removed[startNo] += endOffs - startOffs;
        }
        return true;
    }
    // The caret goes after the last match taken, or before it with atStart.
    void CaretToLastTaken(bool atStart)
    {
        int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
        m_data.GetSelectionBounds(startNo, startOffs, endNo, endOffs, true);
        m_caretItemNo = startNo;
        m_caretOffs = atStart ? startOffs : endOffs;
        m_caretAtMatch = true;
    }
    // The caret stays where the editor has it now (kept in step with the replacements before it
    // in its item).
    void CaretWhereItIs()
    {
        m_caretItemNo = m_editor.InplaceEditEditor() ? -1 : m_data.GetCaretItemNo();
        m_caretOffs = m_data.GetCaretItemOffset();
        m_caretAtMatch = false;
    }

    // Makes the gathered replacements now, keeping the selection, which stands after all of them
    // (searching down): it moves with the replacements before it in its item, with the items the
    // splits added and, in the last item split, with the text of it that the last piece took.
    // The number of replacements made.
    int ApplyAfterSelection()
    {
        if (m_items.empty())
            return 0;
        int made = 0;
        for (const auto& [itemNo, matches] : m_items)
            made += int(matches.size());
        int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
        m_data.GetSelectionBounds(startNo, startOffs, endNo, endOffs, false);
        startOffs = MovedInItem(startNo, startOffs);
        endOffs = MovedInItem(endNo, endOffs);
        const int caretItemNo = std::exchange(m_caretItemNo, -1);
        Apply();
        m_caretItemNo = caretItemNo;
        if (caretItemNo >= 0)
            MovedBySplits(m_caretItemNo, m_caretOffs);
        MovedBySplits(startNo, startOffs);
        MovedBySplits(endNo, endOffs);
        m_moves.clear();
        m_data.SetSelectionBounds(startNo, startOffs, endNo, endOffs);
        return made;
    }

    // Makes the gathered replacements now, keeping the selection: it stands before all of them
    // (searching up), where their changes move nothing.
    void ApplyBeforeSelection()
    {
        if (m_items.empty())
            return;
        int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
        m_data.GetSelectionBounds(startNo, startOffs, endNo, endOffs, false);
        const int caretItemNo = std::exchange(m_caretItemNo, -1);
        Apply();
        m_caretItemNo = caretItemNo;
        m_data.SetSelectionBounds(startNo, startOffs, endNo, endOffs);
    }

    // Makes the gathered replacements.
    void Apply()
    {
        if (m_items.empty()) {
            PlaceCaret();
            return;
        }
        const int firstItem = m_items.begin()->first, lastItem = m_items.rbegin()->first;
        // The narrowest width of the lines that change, before and after: only where that passes
        // the document's width, or was what held it, may the document's width change and all of
        // it be laid out again.
        const int widthBefore = m_data.GetMinWidthOfItemRange(firstItem, lastItem);
        // The pieces of the items as they are, before the splits add items.
        int firstPiece = 0, lastPiece = 0, pieceOffs = 0;
        m_data.ItemToDrawItem(firstItem, m_data.GetOffsBeforeItem(firstItem), firstPiece, pieceOffs);
        m_data.ItemToDrawItem(lastItem, m_data.GetOffsBeforeItem(lastItem), lastPiece, pieceOffs);
        int from = 0, to = 0;
        m_data.GetParaDrawItemRange(firstPiece, lastPiece, from, to);
        // Items the splits added before the item at hand.
        int added = 0;
        m_moves.clear();
        for (auto& [itemNo, matches] : m_items) {
            // Searching up finds them last first.
            std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) { return a.Offs < b.Offs; });
            if (!InsertedInto(itemNo)) {
                const int pieces = Split(itemNo, itemNo + added, matches);
                added += pieces;
                continue;
            }
            const std::string& stored = m_data.GetItemTextRaw(itemNo + added);
            const bool unicode = m_data.GetItem(itemNo + added)->IsUnicode();
            const std::string inserted = *InsertedInto(itemNo);
            const size_t unit = unicode ? 2 : 1;
            std::string changed;
            changed.reserve(stored.size() + matches.size() * inserted.size());
            size_t kept = 0;
            for (const Match& match : matches) {
                const size_t at = size_t(match.Offs - 1) * unit;
                changed.append(stored, kept, at - kept);
                changed += inserted;
                kept = at + size_t(match.Length) * unit;
            }
            changed.append(stored, kept, std::string::npos);
            m_growth[itemNo] = int(inserted.size() / unit);
            m_data.UndoableChangeText(itemNo + added, changed);
            m_data.LaterSpellCheck(itemNo + added, 0, true);
        }
        const int widthAfter = m_data.GetMinWidthOfItemRange(firstItem, lastItem + added);
        m_data.ReformatAfterEdit(WidthsNeedFullReformat(m_data, widthBefore, widthAfter), from, added, to);
        PlaceCaret();
        m_items.clear();
        m_growth.clear();
        m_inserted.clear();
        m_splits.clear();
        m_removed.clear();
        m_editor.Change();
    }

private:
    struct Match {
        int Offs;
        int Length;
    };

    // The replacement as text item itemNo stores it: UTF-16, or 8-bit in the code page of the
    // item's style; nothing when that code page lacks one of its characters.
    const std::optional<std::string>& InsertedInto(int itemNo)
    {
        auto it = m_inserted.find(itemNo);
        if (it == m_inserted.end()) {
            TCustomRVItemInfo& item = *m_data.GetItem(itemNo);
            std::optional<std::string> inserted = item.IsUnicode()
                ? WideStringToRawUnicode(m_replacement)
                : qv::Utf16ToCodePageExact(m_replacement, m_data.GetStyleCodePage(m_data.GetActualStyle(item)));
            it = m_inserted.emplace(itemNo, std::move(inserted)).first;
        }
        return it->second;
    }

    // The Unicode copy of the style of 8-bit item itemNo that takes the replacement, as an
    // insertion of it there makes it; -1 when there is none.
    int SplitStyle(int itemNo)
    {
        TCustomRVItemInfo& item = *m_data.GetItem(itemNo);
        if (item.IsUnicode())
            return -1;
        const int styleNo = m_data.GetActualStyle(item);
        auto it = m_splitStyles.find(styleNo);
        if (it == m_splitStyles.end()) {
            const TRVAStyledText styled = RVAStyleForText(m_action, m_editor, styleNo, m_replacement);
            it = m_splitStyles.emplace(styleNo, styled.Unicode ? styled.StyleNo : -1).first;
        }
        return it->second;
    }

    // Splits 8-bit item itemNo (now at index at) around its matches; the number of items added.
    int Split(int itemNo, int at, const std::vector<Match>& matches)
    {
        TCustomRVItemInfo& item = *m_data.GetItem(at);
        const std::string stored = m_data.GetItemTextRaw(at);
        const std::string unicode = WideStringToRawUnicode(m_replacement);
        const int styleNo = SplitStyle(at);
        const int first = m_data.GetOffsBeforeItem(at);
        std::vector<TRVItemEntry> entries;
        Moves moves;
        // Matches that follow each other go into one item.
        for (size_t k = 0; k < matches.size();) {
            std::string replaced;
            size_t next = k;
            do {
                replaced += unicode;
                ++next;
            } while (next < matches.size() && matches[next].Offs == matches[next - 1].Offs + matches[next - 1].Length);
            const Match& last = matches[next - 1];
            const int segmentFrom = last.Offs + last.Length;
            const int segmentTo = next < matches.size() ? matches[next].Offs : m_data.GetOffsAfterItem(at);
            moves.Runs.push_back(Moves::Run{matches[k].Offs, at + 1 + int(entries.size()), int(next - k),
                matches[k].Length});
            entries.push_back(TRVItemEntry{replaced, m_data.CreateTextItem(TRVTag{}, item.ParaNo, false, true, styleNo)});
            std::unique_ptr<TRVTextItemInfo> rest = CreateTextItemLike(item, &m_data);
            rest->ItemOptions &= ~(rvioSameAsPrev | rvioBR);
            rest->ItemOptions |= rvioSameAsPrev;
            moves.Runs.push_back(Moves::Run{segmentFrom, at + 1 + int(entries.size()), 0, 1});
            entries.push_back(TRVItemEntry{
                stored.substr(size_t(segmentFrom - first), size_t(segmentTo - segmentFrom)), std::move(rest)});
            k = next;
        }
        const int count = int(entries.size());
        m_data.UndoableChangeText(at, stored.substr(0, size_t(matches.front().Offs - first)));
        TRVUndoInsertItemsInfo* record = m_data.RecordInsertItems(at + 1, count);
        for (TRVItemEntry& entry : entries)
            entry.Item->Inserting(&m_data, entry.Text, false);
        std::vector<TCustomRVItemInfo*> raw;
        for (const TRVItemEntry& entry : entries)
            raw.push_back(entry.Item.get());
        m_data.InsertEntries(at + 1, std::move(entries));
        for (int k = 0; k < count; ++k)
            raw[size_t(k)]->Inserted(&m_data, at + 1 + k);
        bool full = false;
        m_data.FinishInsertItems(at + 1, count, full, record);
        m_data.LaterSpellCheck(at, 0, true);
        moves.At = at;
        moves.Added = count;
        m_moves[itemNo] = std::move(moves);
        m_splits.erase(itemNo);
        return count;
    }

    // Where the replacements gathered in item itemNo, changed in place (not split), move an
    // offset in it that stands after them.
    int MovedInItem(int itemNo, int offs)
    {
        auto it = m_items.find(itemNo);
        if (it == m_items.end() || !InsertedInto(itemNo))
            return offs;
        const int unit = m_data.GetItem(itemNo)->IsUnicode() ? 2 : 1;
        const int length = int(InsertedInto(itemNo)->size()) / unit;
        int moved = offs;
        for (const Match& match : it->second)
            if (match.Offs < offs)
                moved += length - match.Length;
        return moved;
    }

    // Where the items and texts of the splits moved a place of the document as it was before.
    void MovedBySplits(int& itemNo, int& offs) const
    {
        int added = 0;
        for (const auto& [splitNo, moves] : m_moves) {
            if (splitNo > itemNo)
                break;
            if (splitNo == itemNo) {
                // In the piece of the split item that holds it.
                for (auto run = moves.Runs.rbegin(); run != moves.Runs.rend(); ++run)
                    if (offs >= run->From) {
                        itemNo = run->ItemNo;
                        offs = offs - run->From + 1;
                        return;
                    }
                itemNo = moves.At;
                return;
            }
            added += moves.Added;
        }
        itemNo += added;
    }

    // The caret where it was asked to be, moved by the replacements before it in its item, with
    // nothing selected: the selection of the last match still has the offsets of the text that
    // was replaced.
    void PlaceCaret()
    {
        if (m_caretItemNo < 0)
            return;
        int itemNo = m_caretItemNo, offs = m_caretOffs;
        bool placed = false;
        if (auto it = m_moves.find(itemNo); it != m_moves.end() && m_caretAtMatch) {
            // After (or, searching up, before) a replacement of a split item: in the item of its
            // run, after (before) its own text, as the insertion of it leaves the caret.
            for (const Moves::Run& run : it->second.Runs)
                if (run.Matches > 0 && offs >= run.From && offs <= run.From + run.Matches * run.FindLength) {
                    itemNo = run.ItemNo;
                    offs = 1 + (offs - run.From) / run.FindLength * int(m_replacement.size());
                    placed = true;
                    break;
                }
        }
        if (!placed) {
            if (auto it = m_items.find(itemNo); it != m_items.end() && !m_moves.count(itemNo))
                for (const Match& match : it->second)
                    if (match.Offs < m_caretOffs)
                        offs += m_growth[itemNo] - match.Length;
            MovedBySplits(itemNo, offs);
        }
        m_data.SetSelectionBounds(itemNo, offs, itemNo, offs);
        m_caretItemNo = -1;
        m_moves.clear();
    }

    // Where a split put the pieces of its item: each run of replacements (of Matches matches of
    // FindLength characters) and the text after it starts, in the item as it was, at From, and
    // is item ItemNo now (Matches 0: text).
    struct Moves {
        struct Run {
            int From;
            int ItemNo;
            int Matches;
            int FindLength;
        };
        std::vector<Run> Runs;
        int At = 0;
        int Added = 0;
    };

    TrvAction* m_action;
    TCustomZozaRizaEdit& m_editor;
    TRVEditRVData& m_data;
    std::u16string m_replacement;
    bool m_usable;
    // The Unicode style each 8-bit style takes the replacement in (-1: none).
    std::map<int, int> m_splitStyles;
    // The items gathered that are split.
    std::set<int> m_splits;
    std::map<int, Moves> m_moves;
    // The caret was asked for at a match taken (after it, or before it searching up).
    bool m_caretAtMatch = false;
    // The replacement in each item's form, once asked for.
    std::map<int, std::optional<std::string>> m_inserted;
    // The matches of each item, in the order found (which is the items' order downwards).
    std::map<int, std::vector<Match>> m_items;
    std::map<int, int> m_growth;
    // The characters each item loses to a replacement by nothing.
    std::map<int, int> m_removed;
    int m_caretItemNo = -1;
    int m_caretOffs = 0;
};

bool Ask(const std::string& question)
{
    return qv::MessageBox(question, Message(239), qv::MsgDlgType::Confirmation, qv::mbYes | qv::mbNo) == qv::mrYes;
}

// One search with the dialog's settings, asking to wrap as the control panel says; true when
// something was found (and selected).
bool SearchWithWrap(TCustomZozaRizaEdit& editor, const qv::TFindDialog& dialog)
{
    const std::string text = dialog.FindText();
    const std::u16string wide = Wide(text);
    const unsigned options = SearchOptions(dialog);
    if (Search(editor, wide, options))
        return true;
    const bool down = dialog.Down();
    if (WrapMakesSense(editor, down)) {
        bool wrap = false;
        if (RVA_SearchScope == rvssGlobal)
            wrap = true;
        else if (RVA_SearchScope == rvssAskUser)
            wrap = Ask(Message(down ? 243 : 244));
        if (wrap) {
            const int position = GetLinearCaretPos(editor);
            if (down)
                CaretToStart(editor);
            else
                CaretToEnd(editor);
            if (Search(editor, wide, options))
                return true;
            SetLinearCaretPos(editor, position);
        }
    }
    qv::MessageBox(MessageTextQ(240).replace("%s", QString::fromStdString(text)).toStdString(), Message(239),
        qv::MsgDlgType::Information, qv::mbOK);
    return false;
}

// The find and replace dialogs open for an editor that has a window.
bool DialogActionEnabled(TrvAction& action, QWidget* target)
{
    if (!RVA_ActionsEnabled || action.Disabled)
        return false;
    try {
        TCustomZozaRizaEdit* editor = action.ResolveTargetEditor(target);
        return editor && editor->window();
    } catch (const std::exception&) {
        return false;
    }
}

}

// ---- Find --------------------------------------------------------------------------------------

TrvActionFind::TrvActionFind(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 50;
}

TrvActionFind::~TrvActionFind()
{
    if (m_dialog)
        m_dialog->OnFind = m_dialog->OnClose = nullptr;
}

qv::TFindDialog* TrvActionFind::Dialog() const { return m_dialog.data(); }

void TrvActionFind::UpdateTarget(QWidget* target)
{
    SetEnabled(DialogActionEnabled(*this, target));
}

void TrvActionFind::CloseDialog()
{
    if (m_dialog && m_shown)
        QMetaObject::invokeMethod(m_dialog.data(), &QDialog::close, Qt::QueuedConnection);
}

void TrvActionFind::ExecuteTarget(QWidget* target)
{
    TrvActionReplace* replace = ActionReplace ? ActionReplace.data() : FindComponentOfClass<TrvActionReplace>(parent());
    if (replace)
        replace->CloseDialog();
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    m_editor = editor;
    if (!m_dialog) {
        m_dialog = new qv::TFindDialog(editor->window());
        m_dialog->OnFind = [this](qv::TFindDialog&) { FindNext(); };
        m_dialog->OnClose = [this](qv::TFindDialog&) { m_shown = false; };
    }
    if (!m_shown)
        FillFindText(*editor, *m_dialog);
    m_shown = true;
    m_dialog->Execute();
}

void TrvActionFind::FindNext()
{
    if (!m_editor || !m_dialog)
        return;
    TrvActionReplace* replace = ActionReplace ? ActionReplace.data() : FindComponentOfClass<TrvActionReplace>(parent());
    if (replace)
        replace->CloseDialog();
    SearchWithWrap(*m_editor, *m_dialog);
}

TrvActionFindNext::TrvActionFindNext(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 52;
}

void TrvActionFindNext::ExecuteTarget(QWidget* target)
{
    TrvActionFind* find = ActionFind ? ActionFind.data() : FindComponentOfClass<TrvActionFind>(parent());
    if (!find)
        throw qv::Exception("TrvActionFind object is not assigned!");
    if (find->Dialog() && !find->Dialog()->FindText().empty())
        find->FindNext();
    else
        find->ExecuteTarget(target);
}

// ---- Replace -----------------------------------------------------------------------------------

TrvActionReplace::TrvActionReplace(QObject* owner)
    : TrvAction(owner)
{
    MessageID = 54;
}

TrvActionReplace::~TrvActionReplace()
{
    if (m_dialog)
        m_dialog->OnFind = m_dialog->OnClose = nullptr, m_dialog->OnReplace = m_dialog->OnReplaceAll = nullptr;
}

qv::TReplaceDialog* TrvActionReplace::Dialog() const { return m_dialog.data(); }

void TrvActionReplace::UpdateTarget(QWidget* target)
{
    SetEnabled(DialogActionEnabled(*this, target));
}

void TrvActionReplace::CloseDialog()
{
    if (m_dialog && m_shown)
        QMetaObject::invokeMethod(m_dialog.data(), &QDialog::close, Qt::QueuedConnection);
}

void TrvActionReplace::ExecuteTarget(QWidget* target)
{
    TrvActionFind* find = ActionFind ? ActionFind.data() : FindComponentOfClass<TrvActionFind>(parent());
    if (find)
        find->CloseDialog();
    TCustomZozaRizaEdit* editor = ResolveTargetEditor(target);
    if (!editor)
        return;
    m_editor = editor;
    if (!m_dialog) {
        m_dialog = new qv::TReplaceDialog(editor->window());
        m_dialog->OnFind = [this](qv::TFindDialog& dialog) {
            if (m_editor)
                SearchWithWrap(*m_editor, dialog);
        };
        m_dialog->OnReplace = [this](qv::TReplaceDialog&) {
            if (m_editor)
                TakenBackOnError(*m_editor, [this] { Replace(); });
        };
        m_dialog->OnReplaceAll = [this](qv::TReplaceDialog&) {
            if (m_editor)
                TakenBackOnError(*m_editor, [this] { ReplaceAll(); });
        };
        m_dialog->OnClose = [this](qv::TFindDialog&) { m_shown = false; };
    }
    if (!m_shown)
        FillFindText(*editor, *m_dialog);
    m_shown = true;
    m_dialog->Execute();
}

void TrvActionReplace::Replace()
{
    if (!m_editor || !m_dialog)
        return;
    TCustomZozaRizaEdit& editor = *m_editor;
    if (SelectionEquals(editor, Wide(m_dialog->FindText()), m_dialog->MatchCase())) {
        const std::string replacement = m_dialog->ReplaceText();
        if (OnReplacing)
            OnReplacing(*this, *editor.GetRootEditor(), replacement);
        if (!m_dialog->Down())
            SelectMatchForward(editor);
        RVAInsertDialogText(this, editor, Wide(replacement), !m_dialog->Down());
    }
    SearchWithWrap(editor, *m_dialog);
}

int TrvActionReplace::ReplaceAll()
{
    if (!m_editor || !m_dialog)
        return 0;
    TCustomZozaRizaEdit& editor = *m_editor;
    const std::string replacement = m_dialog->ReplaceText();
    const std::u16string text = Wide(m_dialog->FindText()), wideReplacement = Wide(replacement);
    const bool down = m_dialog->Down();
    const unsigned options = SearchOptions(*m_dialog);
    const int findLength = int(text.size());
    const int growth = int(wideReplacement.size()) - findLength;
    int count = 0;
    int remembered = -1;
    // Where pass 1 began, as a character position: pass 2 stops there, so that it never works
    // on the replacements of pass 1.
    int passOneStart = -1;
    int limit = 0;
    // Matches in the editor's own document are gathered while searching and replaced together
    // at the end of each pass, as one change of each item's text; matches inside cells are
    // replaced at once through the cell editor. All of it is one undo step.
    ReplacementBatch batch(this, editor, wideReplacement);
    TRVEditRVData& data = editor.EditData();
    data.BeginUndoAction(rvukInsert, true);
    std::optional<TRVUndoGroupScope> group(std::in_place, data);
    // Searching from match to match, the caret follows each only when something besides the
    // next search asks for it: building its stops at every match cost more than the search.
    struct CaretHeld {
        TRVEditRVData& Data;
        ~CaretHeld()
        {
            try {
                Data.HoldCaret(false);
            } catch (...) {
                // Only while an error unwinds: the command is taken back.
            }
        }
    } caretWaits{data};
    // Replacements made at once in this pass (they move the positions after them).
    int madeAtOnce = 0;
    auto replaceSelection = [&] {
        if (OnReplacing)
            OnReplacing(*this, *editor.GetRootEditor(), replacement);
        ++count;
        if (batch.Take()) {
            batch.CaretToLastTaken(!down);
            return;
        }
        data.HoldCaret(false);
        // An insertion in the document itself may join or remove the items around it, and
        // moves the items after it: the replacements gathered are made first (searching down,
        // they move the positions after them, the match's among them).
        if (!down && !editor.InplaceEditEditor())
            batch.ApplyBeforeSelection();
        else if (down && !editor.InplaceEditEditor())
            madeAtOnce += batch.ApplyAfterSelection();
        if (!down)
            SelectMatchForward(editor);
        RVAInsertDialogText(this, editor, wideReplacement, !down);
        batch.CaretWhereItIs();
        ++madeAtOnce;
        data.HoldCaret(true);
    };
    for (int pass = 1; pass <= 2; ++pass) {
        if (OnReplaceAllStart)
            OnReplaceAllStart(this, &editor);
        std::optional<qv::ScopedWaitCursor> hourglass(std::in_place);
        std::optional<PaintingPaused> paused(std::in_place, editor);
        // The view and the caret follow the start and every match; they are told where they
        // ended once, after the pass.
        qv::Caret::NoticesHeld caretHeld;
        TRVScrollNoticesHeld scrollsHeld(editor);
        StyleNoticesHeld stylesHeld(editor);
        if (RVA_SearchScope == rvssGlobal)
            down ? CaretToStart(editor) : CaretToEnd(editor);
        madeAtOnce = 0;
        if (pass == 1) {
            const bool selected = SelectionEquals(editor, text, m_dialog->MatchCase());
            passOneStart = GetLinearCaretPos(editor) - (selected && down ? findLength : 0);
            if (selected)
                replaceSelection();
        }
        data.HoldCaret(true);
        while (Search(editor, text, options)) {
            if (pass == 2) {
                // Down: a match ending beyond pass 1's start, which moves with what pass 2
                // replaced at once before it. Up: a match starting before pass 1's start, which
                // moved with what pass 1 replaced before it.
                data.HoldCaret(false);
                const int caret = GetLinearCaretPos(editor);
                const bool beyond = down ? caret > limit + madeAtOnce * growth : caret < limit;
                if (beyond) {
                    editor.Deselect();
                    batch.CaretWhereItIs();
                    break;
                }
                remembered = -1;
                data.HoldCaret(true);
            }
            replaceSelection();
        }
        data.HoldCaret(false);
        batch.Apply();
        scrollsHeld.Release();
        stylesHeld.Release();
        caretHeld.Release();
        paused.reset();
        if (OnReplaceAllEnd)
            OnReplaceAllEnd(this, &editor);
        hourglass.reset();
        editor.Invalidate();
        const std::string summary = count == 1
            ? Message(241)
            : MessageTextQ(242).replace("%d", QString::number(count)).toStdString();
        const bool offerWrap = pass == 1 && RVA_SearchScope == rvssAskUser && WrapMakesSense(editor, down);
        if (!offerWrap) {
            if (ShowReplaceAllSummary)
                qv::MessageBox(summary, Message(239), qv::MsgDlgType::Information, qv::mbOK);
            break;
        }
        const std::string question = (ShowReplaceAllSummary ? summary + "\r" : std::string()) + Message(down ? 243 : 244);
        if (!Ask(question))
            break;
        remembered = GetLinearCaretPos(editor);
        limit = down ? passOneStart : passOneStart + count * growth;
        down ? CaretToStart(editor) : CaretToEnd(editor);
    }
    if (remembered >= 0)
        SetLinearCaretPos(editor, remembered);
    group.reset();
    // Nothing replaced leaves nothing to undo, and the document records nowhere until the next
    // action begins.
    data.DeleteEmptyUndoAction();
    return count;
}
