// What an editing session checks after every input: the document holds together, its numbering
// lists hold exactly its markers, sequences and notes, the caret is drawn where its stop is, every
// piece has the reading level the Unicode algorithm (ICU) gives its characters, the layout equals a
// full format of a copy, and its RVF reads back to the same document.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class TCustomRVData;
class TCustomRVFormattedData;
class TCustomZozaRizaEdit;
class TRVDrawLineInfo;
class TRVEditRVData;
class TRVMarkerItemInfo;
class TRVMarkerList;
class TRVSeqItemInfo;
class TRVSeqList;
class TRVStyle;
class TZozaRizaEdit;
struct UBiDi;

namespace session {

// The checks of one session's editor (not owned) and its style sheet (not owned). A failed check
// calls the session's failure report, which does not return.
class Checks {
public:
    using Failure = std::function<void(const std::string& what)>;
    Checks(TZozaRizaEdit& root, TRVStyle& style, Failure fail);

    // Whether the reading levels are checked (a campaign may pass over them while their known
    // faults are being mended).
    bool Levels = true;
    // Whether the editor measures with fixed metrics (every character 10 pixels wide): the
    // caret's place is then checked against one worked out from the characters before it.
    bool FixedMetrics = false;

    // The document holds together, the caret stands where it is drawn, the pieces have their
    // reading levels, and the layout and the numbers equal those of the copy (a full format of
    // the same document); `when` names the moment in the report.
    void CheckState(TZozaRizaEdit& copy, const std::string& when);
    // The copy read afresh from the document's RVF (`rvf`, as RVFOf saves the editor's document
    // now) with the editor's margins: it must save the same RVF.
    void ReadCopy(TZozaRizaEdit& copy, const std::string& rvf);
    // Everything, with the copy read afresh.
    void CheckAll(TZozaRizaEdit& copy);
    // The copy saves the RVF it was read from, with or without style tables.
    void RequireSameRVF(TZozaRizaEdit& copy, const std::string& rvf, bool styleTables);

private:
    struct Numbered {
        std::map<const TRVMarkerList*, std::vector<TRVMarkerItemInfo*>> Markers;
        std::map<const TRVSeqList*, std::vector<TRVSeqItemInfo*>> Seqs;
    };

    [[noreturn]] void Fail(const std::string& what);
    void CheckDocument(TCustomRVData& data, Numbered& numbered, const std::string& where, int depth);
    void CheckLists(const Numbered& numbered, const std::string& where);
    template <class List, class Item>
    void CheckList(const List* list, const std::vector<Item*>& found, const std::string& which);
    void CheckCaret();
    // Where the caret must be drawn (x in document pixels) in a piece of text read left to right
    // on fixed metrics: from the piece's left edge (and the space justification put before its
    // text), past the advances of the characters before the caret, on the first pixel column
    // right of them. Empty where the model does not say: other metrics, another kind of item, a
    // piece read right to left or placed by the character placement, a style with spacing or
    // scaling of its characters, a piece whose advances do not fill it.
    std::optional<int> ModelCaretX(TCustomZozaRizaEdit& inner, TRVEditRVData& data, const TRVDrawLineInfo& piece);
    void CheckReadingLevels(TCustomRVFormattedData& data, const std::string& where);
    void CompareLayout(TZozaRizaEdit& copy, const std::string& when);

    TZozaRizaEdit& m_root;
    TRVStyle& m_style;
    Failure m_fail;
    // ICU's resolver, opened once: it keeps its memory from one paragraph to the next.
    struct CloseBiDi {
        void operator()(UBiDi* bidi) const;
    };
    std::unique_ptr<UBiDi, CloseBiDi> m_bidi;
};

} // namespace session
