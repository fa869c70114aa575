// What an editing session checks after every input: the document holds together, its numbering
// lists hold exactly its markers, sequences and notes, the caret is drawn where its place in the
// text puts it, every piece has the reading level the Unicode algorithm (ICU) gives its
// characters, the layout equals a full format of a copy, and its RVF reads back to the same
// document.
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
namespace qv {
class RecordingCanvas;
}

namespace session {

// The checks of one session's editor (not owned) and its style sheet (not owned). A failed check
// calls the session's failure report, which does not return.
class Checks {
public:
    using Failure = std::function<void(const std::string& what)>;
    Checks(TZozaRizaEdit& root, TRVStyle& style, Failure fail);
    ~Checks();

    // Whether the reading levels are checked (a campaign may pass over them while their known
    // faults are being mended).
    bool Levels = true;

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
    // Where the caret must be drawn (x in document pixels) at place `offset` of a piece (before
    // its character `offset`, counted from 0; 0 or 1 for an item that is no text), worked out
    // from the piece's place and its characters' advances as the editor's metrics give them
    // (fixed or the screen's fonts). Text stands from the piece's left edge and the space
    // justification put before it, its characters one after the other from the left in a piece
    // read left to right, from the right in one read right to left (an odd reading level): the
    // caret stands at the edge between the characters before it and those after it (before the
    // first character of a piece read left to right, at its left edge: the room justification
    // adds widens the blank that begins the piece), on the
    // first pixel column right of that edge, or on the last column left of it where the caret's
    // places come from the characters' placement (a piece of a reading level above 0, or of a
    // paragraph or text style with a reading order). Beside an item that is no text the caret stands on
    // its first column when it stands left of it, on the second column right of it when it
    // stands right of it (before it on the left and after it on the right in a piece read left
    // to right, the other way round in one read right to left). Empty where the model does not
    // say: a right-to-left item in a paragraph not put in visual order, a style with spacing or
    // scaling of its characters, a piece whose advances do not fill it (shown otherwise than its
    // characters: capitals, a hyphen at a wrap, shaped in its item's context), a right-to-left
    // piece that fixed metrics place (8-bit text, characters beyond the first plane, a symbol
    // face: their placement keeps the logical order).
    std::optional<int> ModelCaretX(TRVEditRVData& data, const TRVDrawLineInfo& piece, int offset);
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
    // A canvas of the checks' own on the editor's metrics, to measure the caret's piece in its
    // style; made again when the metrics or the resolution change.
    std::unique_ptr<qv::RecordingCanvas> m_measure;
};

} // namespace session
