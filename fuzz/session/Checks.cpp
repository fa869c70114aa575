// The checks of an editing session.
#include "fuzz/session/Checks.h"

#include "fuzz/session/PageEditor.h"
#include "fuzz/session/Reading.h"
#include "platform/Caret.h"
#include "platform/FontMetrics.h"
#include "platform/RecordingCanvas.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVLayoutInfo.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVSeqItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/table/RVTable.h"

#include <QChar>

#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace session {

namespace {

// One line of a layout: a piece with its reading level, a document's height, a cell's box, or
// the number a marker or numbered item shows. Lines are compared by their numbers and written
// out only when the layouts differ: a session compares layouts after every input, Undo and
// Redo.
struct LayoutLine {
    enum class Kind { Piece, Height, Cell, Number };
    Kind What = Kind::Piece;
    std::size_t Depth = 0;
    bool StartsLine = false;
    // A piece's item, offset and length; a cell's row and column; an item's number.
    int ItemNo = 0, Offs = 0, Length = 0;
    int Left = 0, Top = 0, Width = 0, Height = 0, SpacingBelow = 0, JustifySpace = 0, Level = 0;
    // What a marker or numbered item shows.
    std::string Text;

    bool operator==(const LayoutLine&) const = default;

    std::string Shown() const
    {
        const std::string indent(Depth * 2, ' ');
        auto n = [](int value) { return std::to_string(value); };
        switch (What) {
        case Kind::Height: return indent + "height " + n(Height);
        case Kind::Cell:
            return indent + "cell " + n(ItemNo) + "," + n(Offs) + " " + n(Left) + "," + n(Top) + " " + n(Width) + "x"
                + n(Height);
        case Kind::Number: return indent + "item " + n(ItemNo) + " " + Text;
        case Kind::Piece: break;
        }
        std::string out = indent + (StartsLine ? "|" : "") + n(ItemNo) + ' ' + n(Offs) + '+' + n(Length) + ' ' + n(Left)
            + ',' + n(Top) + ' ' + n(Width) + 'x' + n(Height);
        if (SpacingBelow)
            out += " sb=" + n(SpacingBelow);
        if (JustifySpace)
            out += " js=" + n(JustifySpace);
        return out + " level " + n(Level);
    }
};

// The pieces of a document and its height. A cell editor's document lies inside the editor's
// margins (the cell's padding), which the cell's own document leaves out: its pieces are given
// from the margins, its height without them.
void PieceLines(TCustomRVFormattedData& data, std::size_t depth, std::vector<LayoutLine>& out)
{
    int dx = 0, dy = 0, dh = 0;
    if (auto* edit = dynamic_cast<TRVEditRVData*>(&data); edit && edit->HasEditor()
        && edit->Editor().GetRootEditor() != &edit->Editor()) {
        dx = edit->Editor().LeftMargin;
        dy = edit->Editor().TopMargin;
        dh = edit->Editor().TopMargin + edit->Editor().BottomMargin;
    }
    for (int i = 0; i < data.DrawItems.Count(); ++i) {
        const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(i);
        LayoutLine line;
        line.Depth = depth;
        line.StartsLine = piece.StartsLine();
        line.ItemNo = piece.ItemNo;
        line.Offs = piece.Offs;
        line.Length = piece.Length;
        line.Left = piece.Left - dx;
        line.Top = piece.Top - dy;
        line.Width = piece.Width;
        line.Height = piece.Height;
        line.SpacingBelow = piece.SpacingBelow;
        line.JustifySpace = piece.JustifySpace;
        line.Level = piece.BiDiLevel;
        out.push_back(std::move(line));
    }
    LayoutLine height;
    height.What = LayoutLine::Kind::Height;
    height.Depth = depth;
    height.Height = data.DocumentHeight - dh;
    out.push_back(std::move(height));
}

// The pieces of an edited document and of its fresh copy, down their tables' cells (an
// edited cell as its editor shows it), and the numbers their markers and numbered items show.
void Layouts(TCustomRVFormattedData& edited, TCustomRVFormattedData& fresh, std::vector<LayoutLine>& a,
    std::vector<LayoutLine>& b, std::size_t depth)
{
    PieceLines(edited, depth, a);
    PieceLines(fresh, depth, b);
    if (depth > 8)
        return;
    for (int i = 0; i < edited.GetItemCount() && i < fresh.GetItemCount(); ++i) {
        auto number = [&](TCustomRVItemInfo* item) -> std::string {
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item))
                return "marker " + std::to_string(marker->Counter) + " \"" + marker->DisplayString + "\"";
            if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item))
                return "number " + std::to_string(seq->Counter);
            return std::string();
        };
        const std::string mine = number(edited.GetItem(i)), theirs = number(fresh.GetItem(i));
        if (!mine.empty() || !theirs.empty()) {
            LayoutLine line;
            line.What = LayoutLine::Kind::Number;
            line.Depth = depth;
            line.ItemNo = i;
            line.Text = mine;
            a.push_back(line);
            line.Text = theirs;
            b.push_back(std::move(line));
        }
        auto* table = dynamic_cast<TRVTableItemInfo*>(edited.GetItem(i));
        auto* copy = dynamic_cast<TRVTableItemInfo*>(fresh.GetItem(i));
        if (!table || !copy || table->RowCount() != copy->RowCount() || table->ColCount() != copy->ColCount())
            continue;
        for (int r = 0; r < table->RowCount(); ++r)
            for (int c = 0; c < table->ColCount(); ++c) {
                TRVTableCellData* cell = table->GetCell(r, c);
                TRVTableCellData* other = copy->GetCell(r, c);
                if (!cell || !other)
                    continue;
                auto box = [&](TRVTableCellData& of) {
                    LayoutLine line;
                    line.What = LayoutLine::Kind::Cell;
                    line.Depth = depth;
                    line.ItemNo = r;
                    line.Offs = c;
                    line.Left = of.Left;
                    line.Top = of.BoxTop();
                    line.Width = of.Width;
                    line.Height = of.BoxHeight();
                    return line;
                };
                a.push_back(box(*cell));
                b.push_back(box(*other));
                auto* shown = dynamic_cast<TCustomRVFormattedData*>(cell->GetRVData());
                if (shown)
                    Layouts(*shown, *other, a, b, depth + 1);
            }
    }
}

} // namespace

Checks::Checks(TZozaRizaEdit& root, TRVStyle& style, Failure fail)
    : m_root(root)
    , m_style(style)
    , m_fail(std::move(fail))
{
}

Checks::~Checks() = default;

void Checks::CloseBiDi::operator()(UBiDi* bidi) const { ubidi_close(bidi); }

void Checks::Fail(const std::string& what)
{
    m_fail(what);
    __builtin_trap();
}

void Checks::CheckDocument(TCustomRVData& data, Numbered& numbered, const std::string& where, int depth)
{
    if (depth > 16)
        Fail("documents nested too deeply");
    // The document's numbering lists, even when none of its items is in them.
    if (const TRVMarkerList* markers = data.GetMarkers(false))
        numbered.Markers[markers];
    if (const TRVSeqList* seqs = data.GetSeqList(false))
        numbered.Seqs[seqs];
    const int count = data.GetItemCount();
    auto at = [&](int i) { return where + " item " + std::to_string(i); };
    if (count > 0 && !data.GetItem(0)->IsParaStart())
        Fail(where + ": the first item continues a paragraph");
    for (int i = 0; i < count; ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        if (item->ParaNo < 0 || item->ParaNo >= m_style.ParaStyles().Count())
            Fail(at(i) + " has no such paragraph style");
        if (item->IsText() && data.GetActualStyle(*item) >= m_style.TextStyles().Count())
            Fail(at(i) + " has no such text style");
        if (i > 0 && !item->IsParaStart() && item->ParaNo != data.GetItem(i - 1)->ParaNo)
            Fail(at(i) + " continues a paragraph of another paragraph style");
        if (item->GetBoolValue(0)) {
            if (!item->IsParaStart())
                Fail(at(i) + " takes a whole line inside a paragraph");
            if (i + 1 < count && !data.GetItem(i + 1)->IsParaStart())
                Fail(at(i + 1) + " shares the paragraph of an item that takes a whole line");
        }
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item)) {
            if (!item->IsParaStart())
                Fail(at(i) + ": a list marker inside a paragraph");
            // A marker never stands alone: a paragraph of a list holds at least an empty text
            // after its marker, where the caret stands and the text of the item goes.
            if (i + 1 >= count || data.GetItem(i + 1)->IsParaStart())
                Fail(at(i) + ": a list marker alone in its paragraph");
            numbered.Markers[data.GetMarkers(false)].push_back(marker);
        }
        if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item))
            numbered.Seqs[data.GetSeqList(false)].push_back(seq);
        if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item)) {
            Numbered own;
            CheckDocument(*note->Document, own, at(i) + " note", depth + 1);
            CheckLists(own, at(i) + " note");
        }
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item)) {
            std::string fault;
            if (!table->CellGrid->CheckInvariants(&fault))
                Fail(at(i) + ": " + fault);
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c)) {
                        TCustomRVData& shown = *cell->GetRVData();
                        const std::string place = at(i) + " cell " + std::to_string(r) + "," + std::to_string(c);
                        if (shown.GetItemCount() == 0)
                            Fail(place + " is empty");
                        CheckDocument(shown, numbered, place, depth + 1);
                    }
        }
    }
}

// The numbering lists hold the document's markers and numbered items in document order, and
// nothing else.
void Checks::CheckLists(const Numbered& numbered, const std::string& where)
{
    for (const auto& [list, found] : numbered.Markers)
        CheckList(list, found, where + ": the marker list");
    for (const auto& [list, found] : numbered.Seqs)
        CheckList(list, found, where + ": the numbering list");
}

template <class List, class Item>
void Checks::CheckList(const List* list, const std::vector<Item*>& found, const std::string& which)
{
    if (!list) {
        if (!found.empty())
            Fail(which + " is missing for a numbered item of the document");
        return;
    }
    for (std::size_t k = 0; k < std::max(list->Items.size(), found.size()); ++k)
        if (k >= list->Items.size() || k >= found.size() || list->Items[k] != found[k])
            Fail(which + " does not hold the document's items in order (entry " + std::to_string(k) + "; "
                + std::to_string(list->Count()) + " against " + std::to_string(found.size()) + ")");
}

// The caret stands on a stop of its piece, and the caret drawn for the focused editor stands
// where its place in the text puts it: on the pieces the model below reads, at the place worked
// out from the characters before it; on others where its stop is.
void Checks::CheckCaret()
{
    TCustomZozaRizaEdit& inner = *m_root.GetInnermostEditor();
    TRVEditRVData& data = inner.EditData();
    if (data.GetItemCount() == 0)
        return;
    if (data.FCaretDrawItemNo < 0 || data.FCaretDrawItemNo >= data.DrawItems.Count())
        Fail("the caret stands on no drawing piece");
    const TRVCharPos* stop = data.CaretStop();
    if (!stop)
        Fail("the caret has no stop");
    if (stop->PieceIndex != data.FCaretDrawItemNo)
        Fail("the caret's stop belongs to another drawing piece");
    const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(data.FCaretDrawItemNo);
    const bool text = data.GetItem(piece.ItemNo)->IsText();
    if (text ? stop->PieceOffset < 1 || stop->PieceOffset > piece.Length + 1
             : stop->PieceOffset < 0 || stop->PieceOffset > 1)
        Fail("the caret's stop lies outside its piece");
    if (!inner.hasFocus() || data.SelectionExists(true, false) || data.PartialSelectedItem
        || inner.InplaceEditEditor())
        return;
    const qv::Caret::State& caret = qv::Caret::Current();
    if (caret.Owner != static_cast<const void*>(&inner) || !caret.Visible())
        return;
    const int bottom = piece.Top + piece.Height - data.GetVOffs();
    auto drawnAt = [&] {
        return "the caret is drawn at " + std::to_string(caret.Rect.Left) + "," + std::to_string(caret.Rect.Bottom);
    };
    // The caret's place in the text, as the editor tells it: before character `offset` of its
    // item (counted from 1), inside the piece or at one of its ends; 0 or 1 on another item.
    const int itemNo = inner.GetCurItemNo(), offset = inner.GetOffsetInCurItem();
    if (itemNo != piece.ItemNo)
        Fail("the caret's item is " + std::to_string(itemNo) + ", its piece's " + std::to_string(piece.ItemNo));
    const int place = text ? offset - piece.Offs : offset;
    if (place < 0 || place > (text ? piece.Length : 1))
        Fail("the caret's place " + std::to_string(offset) + " in its item lies outside its piece (characters "
            + std::to_string(piece.Offs) + "+" + std::to_string(piece.Length) + ")");
    if (const std::optional<int> model = ModelCaretX(data, piece, place)) {
        const int x = *model - data.GetHOffs();
        if (caret.Rect.Left != x || caret.Rect.Bottom != bottom)
            Fail(drawnAt() + ", after the characters before it in its piece it stands at " + std::to_string(x) + ","
                + std::to_string(bottom) + " (piece " + std::to_string(data.FCaretDrawItemNo) + " of item "
                + std::to_string(piece.ItemNo) + " at " + std::to_string(piece.Left) + " wide "
                + std::to_string(piece.Width) + ", characters " + std::to_string(piece.Offs) + "+"
                + std::to_string(piece.Length) + ", level " + std::to_string(piece.BiDiLevel) + ", caret at "
                + std::to_string(offset) + ")");
        return;
    }
    const int x = stop->CaretX + stop->XAdjust - 1 - data.GetHOffs();
    if (caret.Rect.Left != x || caret.Rect.Bottom != bottom)
        Fail(drawnAt() + ", its stop is at " + std::to_string(x) + "," + std::to_string(bottom));
}

std::optional<int> Checks::ModelCaretX(TRVEditRVData& data, const TRVDrawLineInfo& piece, int offset)
{
    TCustomRVItemInfo* item = data.GetItem(piece.ItemNo);
    const TRVBiDiMode itemOrder = data.GetItemBiDiMode(piece.ItemNo);
    const bool leveled = piece.BiDiLevel != RVNoBiDiLevel;
    // The direction the piece reads in: its level's, or in a paragraph not put in visual order,
    // its item's (such a paragraph has no reading order and no right-to-left text).
    if (!leveled && itemOrder == rvbdRightToLeft)
        return std::nullopt;
    const bool rightToLeft = leveled && piece.BiDiLevel % 2 != 0;
    if (!item->IsText()) {
        // Before the item on its leading edge, after it one column beyond its far edge.
        const bool leading = offset == 0;
        return leading != rightToLeft ? piece.Left : piece.Left + piece.Width + 1;
    }
    const int styleNo = data.GetActualStyle(*item);
    const TFontInfo& font = m_style.TextStyles()[styleNo];
    if (font.CharSpacing != 0 || font.CharScale != 100)
        return std::nullopt;
    const std::u16string whole = WideOf(data, piece.ItemNo);
    if (whole.size() != static_cast<std::size_t>(data.GetItemLength(piece.ItemNo)) || piece.Offs < 1
        || piece.Offs - 1 + piece.Length > static_cast<int>(whole.size()))
        return std::nullopt;
    const std::u16string text = whole.substr(static_cast<std::size_t>(piece.Offs - 1),
        static_cast<std::size_t>(piece.Length));
    qv::Canvas* format = data.GetFormatCanvas();
    if (!format)
        return std::nullopt;
    // The piece's characters measured in its style by the editor's metrics, on a canvas of the
    // checks' own at the editor's resolution.
    if (!m_measure || &m_measure->Metrics() != &format->Metrics()
        || m_measure->PixelsPerInchY() != format->PixelsPerInchY())
        m_measure = std::make_unique<qv::RecordingCanvas>(format->Metrics(), 4000, 4000, format->PixelsPerInchY());
    m_measure->Clear();
    m_style.ApplyStyle(*m_measure, styleNo, data.GetParaBiDiMode(item->ParaNo),
        (data.GetFlags() & rvflCanUseCustomPPI) != 0, nullptr, false);
    // Fixed metrics place text in its logical order: a right-to-left piece that their placement
    // lays out (not read as one run of one direction: 8-bit text, characters beyond the first
    // plane, a symbol face) reads left to right there.
    const bool surrogates = std::any_of(text.begin(), text.end(), [](char16_t c) { return QChar::isSurrogate(c); });
    if (rightToLeft && dynamic_cast<qv::FixedFontMetrics*>(&format->Metrics())
        && (!font.Unicode || surrogates || qv::SymbolFaceOf(m_measure->Font().Name) != qv::SymbolFace::None))
        return std::nullopt;
    std::vector<int> advances(text.size());
    if (!text.empty())
        m_measure->Metrics().GetCharAdvances(m_measure->Font(), text, advances.data());
    int before = 0, all = 0;
    for (std::size_t k = 0; k < text.size(); ++k) {
        // The zero-width space, joiner and word joiner take no room.
        const char16_t c = text[k];
        const int advance = c == 0x200B || c == 0x200D || c == 0x2060 ? 0 : advances[k];
        all += advance;
        if (static_cast<int>(k) < offset)
            before += advance;
    }
    // The advances fill the piece (what justification added stands before its text).
    if (all != piece.Width - piece.JustifySpace)
        return std::nullopt;
    // The room justification adds widens the blank that begins the piece: read left to right,
    // the place before the piece's first character is its left edge.
    const int edge = !rightToLeft && offset == 0 ? piece.Left
                                                : piece.Left + piece.JustifySpace + (rightToLeft ? all - before : before);
    const bool placed = piece.Length > 0 && (itemOrder != rvbdUnspecified || (leveled && piece.BiDiLevel != 0));
    return placed ? edge - 1 : edge;
}

// The reading level of every piece of a paragraph put in visual order is the level that ICU
// resolves for its characters; a paragraph that is not reads left to right (even levels)
// throughout. Runs of a text style with a reading order of its own reach ICU as isolates or
// as embeddings, whichever the editor makes of them, and in them only the direction (the
// level's parity) must agree.
void Checks::CheckReadingLevels(TCustomRVFormattedData& data, const std::string& where)
{
    const int count = data.GetItemCount();
    for (int first = 0; first < count;) {
        int last = first;
        while (last + 1 < count && data.GetItem(last + 1)->GetSameAsPrev())
            ++last;
        // The paragraph's text twice: its styled runs as isolates and as embeddings, each
        // opened and closed by one character, so that both texts have their units at the
        // same places.
        std::u16string isolated, embedded;
        std::vector<int> starts;
        std::vector<bool> styled;
        bool comparable = true;
        for (int i = first; i <= last; ++i) {
            starts.push_back(static_cast<int>(isolated.size()));
            TCustomRVItemInfo* item = data.GetItem(i);
            if (!item->IsText()) {
                const char16_t object = item->StyleNo == rvsTab ? u'\t' : u'\uFFFC';
                isolated += object;
                embedded += object;
                continue;
            }
            const TRVBiDiMode mode = m_style.TextStyles()[data.GetActualStyle(*item)].BiDiMode;
            std::u16string wide = WideOf(data, i);
            // Double-byte text counts its characters otherwise: left to the layout tests.
            if (wide.size() != static_cast<std::size_t>(data.GetItemLength(i)))
                comparable = false;
            if (mode == rvbdUnspecified) {
                isolated += wide;
                embedded += wide;
            } else {
                // The opening character stands on no unit: the item's text begins after it.
                const bool rtl = mode == rvbdRightToLeft;
                isolated += rtl ? u'\u2067' : u'\u2066';
                embedded += rtl ? u'\u202B' : u'\u202A';
                starts.back() = static_cast<int>(isolated.size());
                isolated += wide + u'\u2069';
                embedded += wide + u'\u202C';
                styled.resize(isolated.size(), false);
                std::fill(styled.end() - static_cast<std::ptrdiff_t>(wide.size()) - 1, styled.end() - 1, true);
            }
        }
        starts.push_back(static_cast<int>(isolated.size()));
        styled.resize(isolated.size(), false);
        const bool rightToLeft = data.GetParaBiDiMode(data.GetItem(first)->ParaNo) == rvbdRightToLeft;
        auto resolve = [&](const std::u16string& text) {
            std::vector<UBiDiLevel> levels(text.size(), rightToLeft ? 1 : 0);
            if (!m_bidi)
                m_bidi.reset(ubidi_open());
            UErrorCode status = U_ZERO_ERROR;
            if (m_bidi && !text.empty()) {
                ubidi_setPara(m_bidi.get(), reinterpret_cast<const UChar*>(text.data()),
                    static_cast<int32_t>(text.size()), rightToLeft ? 1 : 0, nullptr, &status);
                if (U_SUCCESS(status))
                    for (std::size_t k = 0; k < text.size(); ++k)
                        levels[k] = ubidi_getLevelAt(m_bidi.get(), static_cast<int32_t>(k));
            }
            return levels;
        };
        const std::vector<UBiDiLevel> levels = resolve(isolated), embeddedLevels = resolve(embedded);
        const int firstPiece = comparable ? data.ItemToFirstDrawItem(first) : -1;
        for (int p = std::max(firstPiece, 0); firstPiece >= 0 && p < data.DrawItems.Count(); ++p) {
            const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(p);
            if (piece.ItemNo > last)
                break;
            if (piece.ItemNo < first)
                continue;
            const int start = starts[static_cast<std::size_t>(piece.ItemNo - first)];
            const bool isText = data.GetItem(piece.ItemNo)->IsText();
            const int from = start + (isText ? piece.Offs - 1 : 0);
            const int length = isText ? piece.Length : 1;
            for (int k = from; k < from + length && k < static_cast<int>(levels.size()); ++k) {
                const std::size_t at = static_cast<std::size_t>(k);
                // The algorithm takes boundary neutrals (C0 controls read from a file, zero-width
                // joiners and the like) and the embedding and override controls out before it
                // resolves, and leaves their levels open (rule X9): either side's level is right.
                switch (u_charDirection(isolated[at])) {
                case U_BOUNDARY_NEUTRAL:
                case U_LEFT_TO_RIGHT_EMBEDDING:
                case U_RIGHT_TO_LEFT_EMBEDDING:
                case U_LEFT_TO_RIGHT_OVERRIDE:
                case U_RIGHT_TO_LEFT_OVERRIDE:
                case U_POP_DIRECTIONAL_FORMAT: continue;
                default: break;
                }
                auto agrees = [&](int expected) {
                    return piece.BiDiLevel == RVNoBiDiLevel ? expected % 2 == 0
                        : styled[at]                        ? expected % 2 == piece.BiDiLevel % 2
                                                            : expected == piece.BiDiLevel;
                };
                const int expected = levels[at];
                if (!agrees(expected) && !agrees(embeddedLevels[at]))
                    Fail(where + ": piece " + std::to_string(p) + " (item " + std::to_string(piece.ItemNo)
                        + ") has the reading level " + std::to_string(piece.BiDiLevel) + ", its character "
                        + std::to_string(k - start) + " has " + std::to_string(expected));
            }
        }
        first = last + 1;
    }
    // The cells' documents shown by no editor are checked with their tables.
    for (int i = 0; i < count; ++i)
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i)))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c); cell && cell->GetRVData() == cell)
                        CheckReadingLevels(*cell, where + " cell " + std::to_string(r) + "," + std::to_string(c));
}

void Checks::CompareLayout(TZozaRizaEdit& copy, const std::string& when)
{
    std::vector<LayoutLine> edited, fresh;
    Layouts(m_root.RVData(), copy.RVData(), edited, fresh, 0);
    if (edited == fresh)
        return;
    for (std::size_t k = 0; k < std::max(edited.size(), fresh.size()); ++k)
        std::fprintf(stderr, "%-60s %s\n", k < edited.size() ? edited[k].Shown().c_str() : "",
            k < fresh.size() ? fresh[k].Shown().c_str() : "");
    Fail("the layout " + when + " differs from a full format of the document (left: edited, right: fresh)");
}

void Checks::RequireSameRVF(TZozaRizaEdit& copy, const std::string& rvf, bool styleTables)
{
    const std::string again = RVFOf(copy, styleTables);
    if (again == rvf)
        return;
    std::string dump;
    Dump(copy.RVData(), dump, 0);
    std::fprintf(stderr, "read back (%zu bytes against %zu):\n%s", again.size(), rvf.size(), dump.c_str());
    Fail(std::string("the RVF ") + (styleTables ? "with" : "without")
        + " style tables reads back to a document that saves other bytes");
}

void Checks::CheckState(TZozaRizaEdit& copy, const std::string& when)
{
    Numbered numbered;
    CheckDocument(m_root.RVData(), numbered, "the document", 0);
    CheckLists(numbered, "the document");
    CheckCaret();
    if (Levels) {
        CheckReadingLevels(m_root.RVData(), "the document");
        for (TCustomZozaRizaEdit* e = m_root.InplaceEditEditor(); e; e = e->InplaceEditEditor())
            CheckReadingLevels(e->RVData(), "a cell editor's document");
    }
    CompareLayout(copy, when);
}

void Checks::ReadCopy(TZozaRizaEdit& copy, const std::string& rvf)
{
    copy.Clear();
    // The margins are the editor's (the Background dialog sets them), not the document's.
    copy.ApplyLayout(*m_root.CreateLayoutInfo());
    // Shown special characters measure otherwise (a soft hyphen as a sign, not as nothing).
    copy.Options = (copy.Options & ~rvoShowSpecialCharacters) | (m_root.Options & rvoShowSpecialCharacters);
    if (!LoadRVF(copy, rvf))
        Fail("the document's RVF does not read back");
    RequireSameRVF(copy, rvf, false);
}

void Checks::CheckAll(TZozaRizaEdit& copy)
{
    ReadCopy(copy, RVFOf(m_root, false));
    CheckState(copy, "after the command");
}

} // namespace session
