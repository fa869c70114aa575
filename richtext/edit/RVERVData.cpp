// The editor's document: the caret held as a drawing piece and a stop of its screen line,
// formatting that keeps the caret at its item position, the placement of the caret on screen and
// the current styles that follow it, and the answers the editor gives to the formatted document.
#include "richtext/edit/RVERVData.h"

#include "platform/Caret.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVResize.h"

#include <algorithm>
#include <utility>

namespace {

constexpr int CaretStopNotFound = 100000;
constexpr int MaxCaretHeight = 1000;

// A piece of the item shows one of its characters from fromOffs to toOffs (caret offsets); none
// does for the blanks that a line's wrap swallowed.
bool ShownBetween(TRVEditRVData& data, int itemNo, int fromOffs, int toOffs)
{
    const int first = data.ItemToFirstDrawItem(itemNo);
    if (first < 0)
        return false;
    for (int i = first; i < data.DrawItems.Count() && data.DrawItems.ItemNoOf(i) == itemNo; ++i) {
        const TRVDrawLineInfo* piece = data.DrawItems.GetItem(i);
        if (piece->Offs < toOffs && fromOffs < piece->Offs + piece->Length)
            return true;
    }
    return false;
}

} // namespace

TRVEditRVData::TRVEditRVData(TCustomZozaRizaEdit& editor)
    : TZozaRizaRVData(editor)
    , m_editor(&editor)
{
    TabNavigation = rvtnNone;
    FUndoList = std::make_unique<TRVUndoList>(GetAbsoluteRootData());
    FRedoList = std::make_unique<TRVRedoList>(GetAbsoluteRootData());
}

TRVEditRVData::~TRVEditRVData()
{
    // The records may hold items whose release asks this document; free them while it is whole.
    FRedoList.reset();
    FUndoList.reset();
}

// --- formatting -------------------------------------------------------------------------------------

void TRVEditRVData::ResetFormatting()
{
    FCaretStops.clear();
    FCaretDrawItemNo = -1;
    FCaretStop = -1;
    FResizer.reset();
    ClearTypingTag();
    StateFlags &= ~rvstTextInsertion;
    // The custom caret ends here: its timer is stopped, or it would keep running unseen and
    // later turns of the interval to 0 could never stop it.
    StopCustomCaretTimer();
    FCustomCaretShown = false;
    FCustomCaretBack.reset();
    TZozaRizaRVData::ResetFormatting();
}

void TRVEditRVData::Clear()
{
    TZozaRizaRVData::Clear();
    if (!m_editor)
        return;
    m_editor->Modified = false;
    FUndoList->Clear();
    FRedoList->Clear();
    FUndoTarget = rvutNone;
    FAutoSwitchTextStyleNo = 0;
    SetCurTextStyleNo(0);
    SetCurParaStyleNo(0);
    StateFlags |= rvstTakeCurStylesFromCaret;
}

void TRVEditRVData::Format(bool keepPosition, bool reformatAll, bool noScroll, int depth, qv::Canvas* canvas,
    bool onlyTail, bool itemFlag1, bool itemFlag2)
{
    if (StateFlags & rvstLoadingLayout)
        return;
    EnsureItemExists();
    if (SettingAreaSize) {
        SettingAreaSize = false;
        return;
    }
    if (depth != 0 || !GetRVStyle()) {
        TZozaRizaRVData::Format(keepPosition, reformatAll, noScroll, depth, canvas, onlyTail, itemFlag1, itemFlag2);
        return;
    }
    // The caret survives a format as an item position. The pieces still name the items of the
    // last format: a caret on an item taken away since then (an undone insertion) keeps none.
    int caretItemNo = -1, caretItemOffs = 0;
    const bool keep = keepPosition || onlyTail;
    if (keep) {
        if (const TRVCharPos* stop = CaretStop(); stop && DrawItems.ItemNoOf(stop->PieceIndex) < GetItemCount())
            DrawItemToItem(stop->PieceIndex, stop->PieceOffset, caretItemNo, caretItemOffs);
    }
    const bool takeStyles = StateFlags & rvstTakeCurStylesFromCaret;
    StateFlags &= ~rvstTakeCurStylesFromCaret;
    TZozaRizaRVData::Format(keepPosition, reformatAll, noScroll, depth, canvas, onlyTail, itemFlag1, itemFlag2);

    if (keep && caretItemNo >= 0 && caretItemNo < GetItemCount()) {
        int drawItemOffs = 0;
        ItemToDrawItem(caretItemNo, caretItemOffs, FCaretDrawItemNo, drawItemOffs);
        if (FCaretDrawItemNo >= 0)
            BuildCaretStops(drawItemOffs - 2);
    } else {
        if (!keep) {
            SelStartNo = SelEndNo = -1;
            SelStartOffs = SelEndOffs = 0;
        }
        FCaretDrawItemNo = -1;
    }
    if (FCaretDrawItemNo < 0 || FCaretStop < 0 || FCaretStop >= static_cast<int>(FCaretStops.size())) {
        // No position to keep: the caret goes to the document's start.
        FCaretDrawItemNo = DrawItems.Count() > 0 ? 0 : -1;
        FCaretStop = -1;
        FCaretStops.clear();
        if (FCaretDrawItemNo == 0)
            BuildCaretStops(-1);
    }
    UpdateResizer();
    UpdateCaret(false, false, !takeStyles);
}

void TRVEditRVData::EnsureItemExists()
{
    if (GetItemCount() > 0 || !GetRVStyle())
        return;
    AddParaText("", FCurTextStyleNo, FCurParaStyleNo);
    FormatFromScratch(false);
    if (DrawItems.Count() > 0 && FCaretDrawItemNo < 0) {
        FCaretDrawItemNo = 0;
        BuildCaretStops(-1);
    }
}

// --- the caret as an item position ------------------------------------------------------------------

const TRVCharPos* TRVEditRVData::CaretStop() const
{
    if (FCaretDrawItemNo < 0 || FCaretStop < 0 || FCaretStop >= static_cast<int>(FCaretStops.size()))
        return nullptr;
    return &FCaretStops[static_cast<size_t>(FCaretStop)];
}

int TRVEditRVData::GetCaretItemNo()
{
    EnsureItemExists();
    auto indexOf = [this](const TCustomRVItemInfo* item) {
        if (FCaretDrawItemNo >= 0 && FCaretDrawItemNo < DrawItems.Count()) {
            const int no = DrawItems.ItemNoOf(FCaretDrawItemNo);
            if (no >= 0 && no < GetItemCount() && GetItem(no) == item)
                return no;
        }
        return GetItemNo(item);
    };
    if (PartialSelectedItem)
        return indexOf(PartialSelectedItem);
    if (TCustomRVItemInfo* edited = GetActiveSubRVDataItem())
        return indexOf(edited);
    if (FCaretDrawItemNo < 0 || FCaretDrawItemNo >= DrawItems.Count())
        return -1;
    return DrawItems.ItemNoOf(FCaretDrawItemNo);
}

int TRVEditRVData::GetCaretItemOffset()
{
    EnsureItemExists();
    if (PartialSelectedItem)
        return 1;
    const TRVCharPos* stop = CaretStop();
    if (!stop || stop->PieceIndex < 0 || stop->PieceIndex >= DrawItems.Count())
        return -1;
    const TRVDrawLineInfo& piece = *DrawItems.GetItem(stop->PieceIndex);
    if (!GetItem(piece.ItemNo)->IsText())
        return stop->PieceOffset;
    return piece.Offs + stop->PieceOffset - 1;
}

// --- caret stops --------------------------------------------------------------------------------

namespace {

// The stops of one screen line as they are made; the caret's is noted by index.
struct StopBuilder {
    TRVCharPosCollection& Stops;
    int CaretStop = CaretStopNotFound;

    void Add(int x, int pieceIndex, int pieceOffset, int xAdjust, bool isCaret)
    {
        TRVCharPos stop;
        stop.CaretX = x;
        stop.PieceIndex = pieceIndex;
        stop.PieceOffset = pieceOffset;
        stop.XAdjust = xAdjust;
        Stops.push_back(stop);
        if (isCaret)
            CaretStop = static_cast<int>(Stops.size()) - 1;
    }
    int Last() const { return static_cast<int>(Stops.size()) - 1; }
};

} // namespace

void TRVEditRVData::BuildCaretStops(int caretPosition)
{
    FCaretStops.clear();
    if (FCaretDrawItemNo < 0 || FCaretDrawItemNo >= DrawItems.Count()) {
        FCaretDrawItemNo = -1;
        FCaretStop = -1;
        return;
    }
    FCaretStop = CaretStopNotFound;
    int first = 0, last = 0;
    GetLineDrawItems(FCaretDrawItemNo, first, last);
    int P = caretPosition;
    // A list marker at the line's start holds no stop; a caret on it moves to the next piece.
    if (GetDrawItemStyle(first) == rvsListMarker && first < last) {
        if (FCaretDrawItemNo == first) {
            FCaretDrawItemNo = first + 1;
            P = GetOffsBeforeDrawItem(FCaretDrawItemNo) - 2;
        }
        ++first;
    }
    TRVStyle* style = GetRVStyle();
    qv::Canvas* canvas = GetFormatCanvas();
    StopBuilder builder{FCaretStops};
    // A place inside such a cluster (the end of the piece before, the start of the piece) holds
    // no stop: the caret there takes the next stop made, after the cluster.
    bool caretPending = false;

    for (int i = first; i <= last; ++i) {
        const TRVDrawLineInfo& piece = *DrawItems.GetItem(i);
        const int itemNo = piece.ItemNo;
        TCustomRVItemInfo* item = GetItem(itemNo);
        const bool isText = item->IsText();
        const bool onCaret = i == FCaretDrawItemNo;
        const bool caretOnNext = i + 1 == FCaretDrawItemNo && P < 0;
        // An item that is no text reads as its piece does: in a paragraph put in visual order by
        // its level (a picture among right-to-left letters of a left-to-right paragraph reads
        // right to left, one among Latin words of a right-to-left paragraph left to right), so
        // that the caret after it stands on the side a click after it gives.
        const bool rtlObject = !isText && PieceReadsRightToLeft(i);
        const bool emptyText = isText && piece.Length == 0;
        const bool joinedToNext = i < last && PieceStartsInsideCluster(i + 1);

        TRVRawByteString shown;
        unsigned textFlags = 0;
        if (isText && !emptyText && style && canvas) {
            shown = ShownPieceText(i, *canvas);
            textFlags = style->TextStyles()[GetActualStyle(*item)].Unicode ? rvItemUnicodeFlag : 0;
        }
        const int units = static_cast<int>(textFlags ? shown.size() / 2 : shown.size());

        // Visual stops of right-to-left or mixed text, when the system can place the characters.
        if (isText && !emptyText && canvas && units > 0) {
            std::vector<int> positions(static_cast<size_t>(units) + 1);
            if (GetPieceCaretPositions(i, *canvas, shown, textFlags, positions.data())) {
                const std::vector<int> boundaries = CharacterBoundaries(i, units);
                int caretStop = -1;
                // The caret at the start of a piece after the line's first has the stop at the
                // end of the piece before, which stands for the same place.
                const bool caretHere = onCaret && (P >= 0 || i == first);
                // Justification widens the blank that begins a piece: in one read left to right
                // that blank, and the place before it, begin at the piece's left edge.
                const bool leftToRight = !PieceReadsRightToLeft(i);
                for (int j : boundaries) {
                    if (j == 0 && i != first)
                        continue;
                    // A caret inside a character cluster (a letter with its marks, a surrogate
                    // pair) takes the stop after it, as in logical order: that stop exists in
                    // every piece, the one before the piece's first cluster may not.
                    const bool isCaret = (caretHere && caretStop < 0 && j >= P + 1)
                        || (j == units && ((onCaret && P > units - 2) || caretOnNext));
                    if (j == units && joinedToNext) {
                        caretPending = caretPending || isCaret;
                        continue;
                    }
                    const int x = j == 0 && leftToRight
                        ? piece.Left + positions[0]
                        : positions[static_cast<size_t>(j)] + piece.Left + piece.JustifySpace;
                    builder.Add(x, i, j + 1, 0, false);
                    if (std::exchange(caretPending, false) || isCaret)
                        caretStop = builder.Last();
                }
                if (caretStop >= 0)
                    builder.CaretStop = caretStop;
                continue;
            }
        }

        // Logical stops: the start stop on the line's first piece.
        if (i == first && !emptyText) {
            builder.Add(rtlObject ? piece.Left + piece.Width : piece.Left, i, isText ? 1 : 0, rtlObject ? 2 : 1,
                onCaret && P < 0);
        }
        int k = 0;
        bool endTakesCaret = false;
        if (isText && units > 0 && canvas) {
            std::vector<int> extents(static_cast<size_t>(units));
            int fit = 0;
            GetTextExtentEx(*canvas, shown, -1, textFlags, extents.data(), fit);
            k = units;
            const int base = piece.Left + piece.JustifySpace;
            // One stop after each character but the last, whose place the end stop takes; a
            // surrogate pair or combined sequence gets one stop after all its units.
            const std::vector<int> boundaries = CharacterBoundaries(i, units);
            for (size_t b = 1; b + 1 < boundaries.size(); ++b) {
                const int end = boundaries[b];
                const int start = boundaries[b - 1];
                // The caret stands after this character, or inside it.
                const bool isCaret = onCaret && P + 2 > start + 1 && P + 2 <= end + 1;
                builder.Add(extents[static_cast<size_t>(end - 1)] + base, i, end + 1, 1,
                    std::exchange(caretPending, false) || isCaret);
            }
            if (onCaret && boundaries.size() >= 2 && P + 2 > boundaries[boundaries.size() - 2] + 1)
                endTakesCaret = true;
        }
        // The end stop.
        const int endX = rtlObject ? piece.Left : piece.Left + piece.Width;
        const int endAdjust = isText ? 1 : (rtlObject ? 1 : 2);
        const bool endIsCaret = caretOnNext || (onCaret && (P > k - 2 || endTakesCaret));
        // An empty piece of a text that goes on (the start of an item whose blank the line's
        // wrap dropped) stands for the place the stop before already holds: a stop of its own
        // there would be a key press that moves the caret nowhere.
        if (emptyText && i > first && !FCaretStops.empty() && GetItemLength(itemNo) > 0) {
            if (std::exchange(caretPending, false) || endIsCaret)
                builder.CaretStop = builder.Last();
            continue;
        }
        if (joinedToNext)
            caretPending = caretPending || endIsCaret;
        else
            builder.Add(endX, i, isText ? piece.Length + 1 : 1, endAdjust,
                std::exchange(caretPending, false) || endIsCaret);
    }
    if (caretPending && !FCaretStops.empty())
        builder.CaretStop = builder.Last();
    FCaretStop = builder.CaretStop >= static_cast<int>(FCaretStops.size()) ? CaretStopNotFound : builder.CaretStop;
    // The caret piece is the piece of the caret's stop.
    if (FCaretStop != CaretStopNotFound)
        FCaretDrawItemNo = FCaretStops[static_cast<size_t>(FCaretStop)].PieceIndex;
}

std::vector<int> TRVEditRVData::CharacterBoundaries(int drawItemNo, int units)
{
    const TRVDrawLineInfo& piece = *DrawItems.GetItem(drawItemNo);
    const std::string& text = GetItemTextRaw(piece.ItemNo);
    std::vector<int> boundaries{0};
    boundaries.reserve(static_cast<size_t>(std::max(units, 0)) + 1);
    // 8-bit text steps one unit a character.
    if (!GetItem(piece.ItemNo)->IsUnicode()) {
        for (int j = 1; j <= units; ++j)
            boundaries.push_back(j);
        return boundaries;
    }
    for (int j = 0; j < units;) {
        j = std::clamp(NextCharOffs(text, piece.ItemNo, piece.Offs + j) - piece.Offs, j + 1, units);
        boundaries.push_back(j);
    }
    return boundaries;
}

// --- placing the caret ------------------------------------------------------------------------------

void TRVEditRVData::RefreshResizer()
{
    // A piece freed by a reformat may have its place taken by a new one at the same address,
    // so the list's version tells, not the piece's address.
    if (!FResizer || ResizerPiecesChanged())
        UpdateResizer();
}

TRVItemResizer* TRVEditRVData::LiveResizer()
{
    if (FResizer && ResizerPiecesChanged())
        FResizer.reset();
    return FResizer.get();
}

void TRVEditRVData::UpdateCaret(bool scrollToCaret, bool refreshResizer, bool keepCurrentStyles)
{
    if ((StateFlags & rvstLoadingLayout) || !m_editor)
        return;
    TCustomZozaRizaEdit& editor = *m_editor;
    if (refreshResizer) {
        RefreshResizer();
        UpdateParentControl();
    } else if (FResizer && ResizerPiecesChanged()) {
        // The pieces changed under the handles: they are made again for the selection there is.
        UpdateResizer();
    }
    // The caret piece is the piece of the caret's stop also while no caret is shown, so that the
    // caret's item and offset name the place where it is drawn once it shows.
    if (const TRVCharPos* stop = CaretStop(); stop && stop->PieceIndex >= 0 && stop->PieceIndex < DrawItems.Count())
        FCaretDrawItemNo = stop->PieceIndex;
    const void* owner = &editor;
    auto destroyCaret = [&] {
        if (FCaretHeight != 0 || qv::Caret::Current().Owner == owner)
            qv::Caret::Destroy(owner);
        FCaretHeight = 0;
    };
    if (PartialSelectedItem || editor.GetInplaceEditor() || (StateFlags & rvstCompletelySelected) || FResizer) {
        destroyCaret();
        editor.DoCaretMove();
        return;
    }

    int h = 0, x = 0, y = 0;
    const TRVDrawLineInfo* piece = nullptr;
    if (FCaretDrawItemNo >= 0) {
        const TRVCharPos* stop = CaretStop();
        if (!stop) {
            FCaretDrawItemNo = DrawItems.Count() > 0 ? 0 : -1;
            FCaretStop = 0;
            if (FCaretDrawItemNo == 0) {
                int offset = 0;
                MoveCaretOffMarker(true, offset);
                BuildCaretStops(offset - 2);
            }
            throw EZozaRizaError("Invalid caret position. Please contact the developer, if you can reproduce this problem");
        }
        FCaretDrawItemNo = stop->PieceIndex;
        piece = DrawItems.GetItem(FCaretDrawItemNo);
        h = std::min(piece->Height + 2, MaxCaretHeight);
        x = stop->CaretX + stop->XAdjust - 1;
        y = piece->Top - 1;
    }

    const bool focused = IsControlFocused();
    if (FCaretHeight != 0 && focused)
        destroyCaret();
    if (h != 0 && !FDropCaretInfo && !(editor.GetReadOnly() && (editor.EditorOptions & rvoHideReadOnlyCaret))
        && focused) {
        const int clientX = x - GetHOffs();
        const int clientY = y + 1 + piece->Height - GetVOffs() - h;
        if (editor.CustomCaretInterval <= 0) {
            qv::Caret::Create(owner, 1, h);
            qv::Caret::SetPos(owner, clientX, clientY);
            qv::Caret::Show(owner);
        }
        FCustomCaretRect = qv::TRect{clientX, clientY, clientX + 1, clientY + h};
    }
    FCaretHeight = h;

    if (piece) {
        int c = piece->ItemNo;
        const int caretOffs = GetCaretItemOffset();
        if (c > 0 && !IsFromNewLine(c) && GetItemStyle(c - 1) != rvsListMarker && caretOffs <= GetOffsBeforeItem(c))
            c = c - 1;
        TCustomRVItemInfo* item = GetItem(c);
        TRVStyle* style = GetRVStyle();
        if (!keepCurrentStyles)
            SetCurParaStyleNo(item->ParaNo);
        if (item->GetBoolValueEx(0, style)) {
            if (CurrentItem != item) {
                CurrentItem = item;
                InvalidateParentControl();
            }
        } else if (CurrentItem) {
            CurrentItem = nullptr;
            InvalidateParentControl();
        }
        // A selection made backwards that ends at its piece's end takes the style of what follows.
        TCustomRVItemInfo* styleItem = item;
        if (SelStartNo >= 0 && SelEndNo >= 0
            && (SelStartNo > SelEndNo || (SelStartNo == SelEndNo && SelStartOffs > SelEndOffs))
            && SelEndOffs >= GetOffsAfterDrawItem(SelEndNo) && SelEndNo + 1 < DrawItems.Count()) {
            const int nextItemNo = DrawItems.ItemNoOf(SelEndNo + 1);
            if (!IsFromNewLine(nextItemNo))
                styleItem = GetItem(nextItemNo);
        }
        if (!keepCurrentStyles && style) {
            int s = -1;
            if (styleItem->IsText())
                s = styleItem->StyleNo;
            else if (styleItem->GetAssociatedTextStyleNo() >= 0 && styleItem->GetBoolValue(12))
                s = styleItem->GetAssociatedTextStyleNo();
            if (s >= 0) {
                const int resolved = ResolveStyleNo(s, styleItem->ParaNo);
                auto protection = [&](int styleNo) -> TRVProtectOptions {
                    return styleNo >= 0 && styleNo < style->TextStyles().Count()
                        ? style->TextStyles()[styleNo].Protection
                        : 0;
                };
                if (protection(resolved) & rvprDoNotAutoSwitch) {
                    const int autoStyle = ResolveStyleNo(FAutoSwitchTextStyleNo, styleItem->ParaNo);
                    if (!(protection(autoStyle) & rvprDoNotAutoSwitch))
                        SetCurTextStyleNo(FAutoSwitchTextStyleNo);
                } else {
                    SetCurTextStyleNo(s);
                    FAutoSwitchTextStyleNo = s;
                }
            }
        }
        // The hyperlink at the caret is drawn as hovered.
        if (styleItem->GetBoolValueEx(4, style)) {
            if (!(editor.EditorOptions & rvoNoCaretHighlightJumps)) {
                HoveredJumpNo = styleItem->JumpIndex;
                StateFlags |= rvstHoverShown;
                InvalidateParentControl();
            }
        } else if (StateFlags & rvstHoverShown) {
            HoveredJumpNo = -1;
            StateFlags &= ~rvstHoverShown;
            InvalidateParentControl();
        }
        // The caret stands at the bottom of its piece; one cut to the highest caret (beside a
        // long table) is shown where it is drawn, not at the piece's top.
        if (scrollToCaret && !FResizer && h != 0 && !CachedItem)
            ShowRectangle(x, y + (piece->Height + 2 - h), 5, FCaretHeight);
    }
    editor.DoCaretMove();
}

void TRVEditRVData::SetCaretToDrawItem(int drawItemNo, int drawItemOffs, bool scroll)
{
    FCaretDrawItemNo = drawItemNo;
    BuildCaretStops(drawItemOffs - 2);
    UpdateCaret(scroll, false, false);
}

void TRVEditRVData::SetCaretToItem(int itemNo, int itemOffs, bool scroll)
{
    int drawItemNo = -1, drawItemOffs = 0;
    ItemToDrawItem(itemNo, itemOffs, drawItemNo, drawItemOffs);
    if (drawItemNo < 0)
        return;
    SetCaretToDrawItem(drawItemNo, drawItemOffs, scroll);
}

void TRVEditRVData::UpdateResizer()
{
    FResizer.reset();
    if (!m_editor || (StateFlags & rvstStyleReformat) || (m_editor->EditorOptions & rvoNoImageResize))
        return;
    if (m_editor->GetReadOnly() && !(GetAbsoluteRootData()->GetFlags() & 0x200))
        return;
    const int itemNo = GetSingleSelectedItem();
    if (itemNo < 0)
        return;
    TCustomRVItemInfo* item = GetItem(itemNo);
    if (item->IsText() || !item->GetBoolValue(7) || IsItemParaReadOnly(itemNo))
        return;
    const int piece = ItemToFirstDrawItem(itemNo);
    if (piece < 0)
        return;
    FResizer = std::make_unique<TRVItemResizer>(*DrawItems.GetItem(piece), piece, *item, itemNo);
    m_resizerPiecesVersion = DrawItems.Version();
    if (item->GetBoolValue(8))
        FResizer->HandlePlacement = 1;
}

int TRVEditRVData::GetSingleSelectedItem()
{
    if (SelStartNo < 0 || SelEndNo < 0)
        return -1;
    int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
    GetItemSelectionBounds(startNo, endNo, startOffs, endOffs, true);
    if (startNo < 0 || endNo < 0)
        return -1;
    if (startOffs >= GetOffsAfterItem(startNo)) {
        if (startNo + 1 >= GetItemCount())
            return -1;
        ++startNo;
        startOffs = GetOffsBeforeItem(startNo);
    }
    if (endOffs <= GetOffsBeforeItem(endNo)) {
        if (endNo == 0)
            return -1;
        --endNo;
        endOffs = GetOffsAfterItem(endNo);
    }
    if (startNo != endNo || startOffs != GetOffsBeforeItem(startNo) || endOffs != GetOffsAfterItem(endNo))
        return -1;
    return startNo;
}

void TRVEditRVData::DrawItemResizer(qv::Canvas& canvas, int, int, int, int)
{
    if (TRVItemResizer* resizer = LiveResizer())
        resizer->DrawHandles(canvas, GetHOffs(), GetVOffs());
}

void TRVEditRVData::ReformatAfterEdit(bool full, int firstDrawItemNo, int itemCountChange, int lastDrawItemNo)
{
    if (full && CalculateMinDocWidth(0, nullptr, nullptr) != DocumentWidth) {
        Format(true, true, false, 0, GetFormatCanvas(), false, false, false);
        InvalidateParentControl();
        return;
    }
    FormatParas(firstDrawItemNo, lastDrawItemNo, false, false, itemCountChange);
    // While a cell's editor is open the caret stays at its table, as the editor put it when it
    // opened; the pieces before the table may have changed in number (replacements made in this
    // document at the end of Replace All), so its piece is found again.
    if (TCustomRVItemInfo* edited = GetActiveSubRVDataItem()) {
        int piece = -1, pieceOffs = 0;
        ItemToDrawItem(GetItemNo(edited), 1, piece, pieceOffs);
        if (piece >= 0) {
            FCaretDrawItemNo = piece;
            BuildCaretStops(pieceOffs - 2);
        }
    }
}

// --- the selection and the caret ------------------------------------------------------------------------

void TRVEditRVData::CollapseSelectionToCaret()
{
    if (SelectionExists(false, false))
        return;
    if (const TRVCharPos* stop = CaretStop()) {
        SelStartNo = SelEndNo = stop->PieceIndex;
        SelStartOffs = SelEndOffs = stop->PieceOffset;
    }
}

void TRVEditRVData::ExtendSelectionToCaret()
{
    const TRVCharPos* stop = CaretStop();
    if (!stop)
        return;
    SelEndNo = stop->PieceIndex;
    SelEndOffs = stop->PieceOffset;
    if (TRVStyle* style = GetRVStyle(); style && style->SelectionMode == rvsmParagraph)
        ExtendSelectionToParagraphs(false);
    InvalidateParentControl();
    SelectionChanged(true);
    DoSelect();
}

void TRVEditRVData::SelectionChanged(bool scroll)
{
    if (!m_editor)
        return;
    m_editor->SelectionChanged();
    if (m_caretHeld) {
        m_caretPending = true;
        m_caretPendingScroll = m_caretPendingScroll || scroll;
        ResetAnimators();
        return;
    }
    if (SelEndNo >= 0 && SelEndNo < DrawItems.Count()) {
        FCaretDrawItemNo = SelEndNo;
        int offs = SelEndOffs;
        if (GetDrawItemStyle(FCaretDrawItemNo) == rvsListMarker && FCaretDrawItemNo + 1 < DrawItems.Count()) {
            ++FCaretDrawItemNo;
            offs = GetOffsBeforeDrawItem(FCaretDrawItemNo);
        }
        BuildCaretStops(offs - 2);
        UpdateResizer();
        UpdateCaret(scroll, false, false);
    }
    ResetAnimators();
}

void TRVEditRVData::HoldCaret(bool hold)
{
    m_caretHeld = hold;
    if (hold || !std::exchange(m_caretPending, false))
        return;
    SelectionChanged(std::exchange(m_caretPendingScroll, false));
}

void TRVEditRVData::GetSelectionStart(int& drawItemNo, int& drawItemOffs)
{
    TCustomRVFormattedData::GetSelectionStart(drawItemNo, drawItemOffs);
    if (drawItemNo < 0) {
        if (const TRVCharPos* stop = CaretStop()) {
            drawItemNo = stop->PieceIndex;
            drawItemOffs = stop->PieceOffset;
        }
    }
}

void TRVEditRVData::GetSelectionOrCaretBounds(int& startItemNo, int& startItemOffs, int& endItemNo,
    int& endItemOffs, bool normalize)
{
    if (SelectionExists(false, false)) {
        GetSelectionBounds(startItemNo, startItemOffs, endItemNo, endItemOffs, normalize);
        return;
    }
    startItemNo = endItemNo = GetCaretItemNo();
    startItemOffs = endItemOffs = GetCaretItemOffset();
}

void TRVEditRVData::SelectTextRange(int itemNo, int itemOffs, int length, bool backward)
{
    BeforeCaretMove();
    DeselectPartialSelectedItem(nullptr);
    int first = itemOffs, last = itemOffs + length;
    if (backward)
        std::swap(first, last);
    int startNo = -1, startOffs = 0, endNo = -1, endOffs = 0;
    ItemToDrawItem(itemNo, first, startNo, startOffs);
    ItemToDrawItem(itemNo, last, endNo, endOffs);
    SelStartNo = startNo;
    SelStartOffs = startOffs;
    SelEndNo = endNo;
    SelEndOffs = endOffs;
    InvalidateParentControl();
    SelectionChanged(true);
    DoSelect();
}

void TRVEditRVData::GetSearchStart(bool down, bool fromStart, int& startItemNo, int& startOffs)
{
    const int count = GetItemCount();
    if (fromStart) {
        startItemNo = down ? 0 : count - 1;
        startOffs = down ? GetOffsBeforeItem(0) : GetOffsAfterItem(count - 1) + 1;
        return;
    }
    if (m_caretPending && SelectionExists(false, false) && !PartialSelectedItem && !GetActiveSubRVDataItem()) {
        // The caret waits to follow the selection: it would stand at its moving end.
        DrawItemToItem(SelEndNo, SelEndOffs, startItemNo, startOffs);
    } else {
        startItemNo = GetCaretItemNo();
        startOffs = GetCaretItemOffset();
    }
    if (startItemNo < 0) {
        startItemNo = 0;
        startOffs = GetOffsBeforeItem(0);
        return;
    }
    // The caret cannot stand among blanks that a line's wrap swallowed, the selection's moving
    // end can (a match found there): the caret stands past them, at the next line's start, and
    // the search goes on from that end instead.
    if (SelectionExists(false, false)) {
        int endItemNo = -1, endOffs = 0;
        DrawItemToItem(SelEndNo, SelEndOffs, endItemNo, endOffs);
        if (endItemNo == startItemNo && endOffs != startOffs && GetItem(endItemNo)->IsText()
            && !ShownBetween(*this, endItemNo, std::min(endOffs, startOffs), std::max(endOffs, startOffs)))
            startOffs = endOffs;
    }
    if (down) {
        if (startOffs >= GetOffsAfterItem(startItemNo)) {
            if (startItemNo + 1 < count) {
                ++startItemNo;
                startOffs = GetOffsBeforeItem(startItemNo);
            } else {
                startItemNo = count;
            }
        }
    } else if (startOffs <= GetOffsBeforeItem(startItemNo) && startItemNo > 0) {
        --startItemNo;
        startOffs = GetOffsAfterItem(startItemNo);
    }
}

// --- overrides ----------------------------------------------------------------------------------

void TRVEditRVData::SetPartialSelectedItem(TCustomRVItemInfo* item)
{
    TCustomRVItemInfo* before = PartialSelectedItem;
    TZozaRizaRVData::SetPartialSelectedItem(item);
    if (PartialSelectedItem != before && m_editor)
        m_editor->DoCaretMove();
}

void TRVEditRVData::Deselect(TCustomRVItemInfo* except, bool raiseEvent)
{
    TZozaRizaRVData::Deselect(except, raiseEvent);
    // Without a selection no item has handles; a resizer left behind would keep the caret
    // hidden and its piece after the pieces change.
    if (FResizer && SelStartNo < 0) {
        FResizer.reset();
        if (m_editor)
            InvalidateParentControl();
    }
}

void TRVEditRVData::DeselectPartialSelectedItem(TCustomRVItemInfo* except)
{
    const bool had = PartialSelectedItem != nullptr;
    TZozaRizaRVData::DeselectPartialSelectedItem(except);
    if (!had || !m_editor || (StateFlags & rvstClearing))
        return;
    for (TCustomRVData* parent = GetAbsoluteParentData(); parent; parent = parent->GetAbsoluteParentData())
        if (parent->StateFlags & rvstClearing)
            return;
    m_editor->DoCaretMove();
}

void TRVEditRVData::MarkStylesInUse(TRVDeleteUnusedStylesData& data)
{
    TZozaRizaRVData::MarkStylesInUse(data);
    FCurTextStyleNo = ResolveStyleNo(FCurTextStyleNo, FCurParaStyleNo);
    TRVDeleteUnusedStylesData::Mark(data.TextStyleMarks, FCurTextStyleNo);
    TRVDeleteUnusedStylesData::Mark(data.ParaStyleMarks, FCurParaStyleNo);
}

TRVDragDropCaretInfo* TRVEditRVData::GetDragDropCaretInfo()
{
    TCustomRVData* root = GetAbsoluteRootData();
    if (root != this)
        if (auto* formatted = dynamic_cast<TCustomRVFormattedData*>(root))
            return formatted->GetDragDropCaretInfo();
    return FDropCaretInfo.get();
}

void TRVEditRVData::ConvertAssociatedTextStyle(int& styleNo, int paraNo, int userData, int itemNo)
{
    if (!m_editor->ConversionHandler || styleNo < 0)
        return;
    const int converted = m_editor->ConversionHandler(styleNo, paraNo, userData, true);
    if (converted != styleNo && itemNo >= 0 && itemNo < GetItemCount())
        UndoableSetAssociatedTextStyleNo(itemNo, converted);
    styleNo = converted;
}

// --- HTML and RTF --------------------------------------------------------------------------------

namespace {

// Numbers an editor document's hyperlinks for a save (the ids the export's events get, those of
// cells included) and drops the numbering after it. Hyperlinks that are numbered already (held
// Ctrl made them react to the mouse; no change came since) stay as they are, still reacting.
class NumberedLinksScope {
public:
    explicit NumberedLinksScope(TRVEditRVData& data)
        : m_data((data.GetFlags() & rvflEditorDocument) && !(data.GetFlags() & rvflUseJumps) ? &data : nullptr)
    {
        if (m_data)
            m_data->ActivateJumps(false);
    }
    ~NumberedLinksScope()
    {
        if (m_data)
            m_data->DeactivateJumps();
    }
    NumberedLinksScope(const NumberedLinksScope&) = delete;
    NumberedLinksScope& operator=(const NumberedLinksScope&) = delete;

private:
    TRVEditRVData* m_data;
};

} // namespace

bool TRVEditRVData::SaveHTMLToStream(TStream& stream, const std::string& path, const std::string& title,
    const std::string& imagesPrefix, TRVSaveOptions options, qv::TColor color, int& imgSaveNo, int leftMargin,
    int topMargin, int rightMargin, int bottomMargin, const TRVBackground* background,
    TRVList<TRVHTMLBulletInfo>* savedImages)
{
    NumberedLinksScope links(*this);
    return TZozaRizaRVData::SaveHTMLToStream(stream, path, title, imagesPrefix, options, color, imgSaveNo, leftMargin,
        topMargin, rightMargin, bottomMargin, background, savedImages);
}

bool TRVEditRVData::SaveHTMLCSSToStream(TStream& stream, const std::string& path, const std::string& title,
    const std::string& imagesPrefix, const std::string& extraStyles, const std::string& externalCSS,
    const std::string& cpPrefix, TRVSaveOptions options, qv::TColor color, qv::TColor& currentFileColor,
    int& imgSaveNo, int leftMargin, int topMargin, int rightMargin, int bottomMargin, const TRVBackground* background,
    TRVList<TRVHTMLBulletInfo>* savedImages)
{
    NumberedLinksScope links(*this);
    return TZozaRizaRVData::SaveHTMLCSSToStream(stream, path, title, imagesPrefix, extraStyles, externalCSS,
        cpPrefix, options, color, currentFileColor, imgSaveNo, leftMargin, topMargin, rightMargin, bottomMargin,
        background, savedImages);
}

bool TRVEditRVData::SaveRTFToStream(TStream& stream, const std::string& path, bool selectionOnly, int level,
    qv::TColor color, TRVBackground* background, const TRVRTFSaveContext* tables, TCustomRVData* header,
    TCustomRVData* footer)
{
    NumberedLinksScope links(*this);
    return TZozaRizaRVData::SaveRTFToStream(stream, path, selectionOnly, level, color, background, tables, header,
        footer);
}

// --- hyperlinks -----------------------------------------------------------------------------------

void TRVEditRVData::ActivateJumps(bool force)
{
    if (!m_editor || (m_editor->GetReadOnly() && !force) || CachedItem)
        return;
    Jumps.Clear();
    RebuildJumps();
    SetFlags(GetFlags() | rvflUseJumps);
    StateFlags &= ~rvstHoverShown;
    InvalidateParentControl();
}

void TRVEditRVData::DeactivateJumps()
{
    if (!m_editor || m_editor->GetReadOnly() || CachedItem || !(GetFlags() & rvflUseJumps))
        return;
    Jumps.Clear();
    SetFlags(GetFlags() & ~rvflUseJumps);
    StateFlags &= ~rvstHoverShown;
    UpdateCaret(false, false, true);
    InvalidateParentControl();
}
