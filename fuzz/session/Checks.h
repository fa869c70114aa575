// What an editing session checks after every input: the document holds together, its numbering
// lists hold exactly its markers, sequences and notes, the caret is drawn where its stop is, every
// piece has the reading level the Unicode algorithm (ICU) gives its characters, the layout equals a
// full format of a copy, and its RVF reads back to the same document.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

class TCustomRVData;
class TCustomRVFormattedData;
class TRVMarkerItemInfo;
class TRVMarkerList;
class TRVSeqItemInfo;
class TRVSeqList;
class TRVStyle;
class TZozaRizaEdit;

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

    // The document holds together, the caret stands where it is drawn, the pieces have their
    // reading levels, and the layout and the numbers equal those of the copy (a full format of
    // the same document); `when` names the moment in the report.
    void CheckState(TZozaRizaEdit& copy, const std::string& when);
    // The copy read afresh from the document's RVF with the editor's margins: it must save the
    // same RVF.
    void ReadCopy(TZozaRizaEdit& copy);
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
    void CheckReadingLevels(TCustomRVFormattedData& data, const std::string& where);
    void CompareLayout(TZozaRizaEdit& copy, const std::string& when);

    TZozaRizaEdit& m_root;
    TRVStyle& m_style;
    Failure m_fail;
};

} // namespace session
