// Drawing pieces of a formatted document and the list that holds them in document order.
#pragma once

#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TRVScreenAndDevice;
class TCustomRVData;
class TRVFootnoteRefList;

// Positions and sizes are clamped into ±RVMaxCoord, so that sizes read from a file, summed over
// a long document, never wrap; a piece's bottom still fits a signed 32-bit value.
constexpr int RVMaxCoord = 1 << 29;
int RVClampCoord(std::int64_t value);

// TRVDrawLineInfo::BiDiLevel of a piece whose paragraph is not put in visual order.
constexpr std::uint8_t RVNoBiDiLevel = 255;

// One horizontal run of one item placed on one screen line, in document pixels. The printing
// layer derives pieces that split over pages; list markers keep their left adjustment here.
class TRVDrawLineInfo {
public:
    TRVDrawLineInfo() = default;
    virtual ~TRVDrawLineInfo() = default;
    TRVDrawLineInfo(const TRVDrawLineInfo&) = delete;
    TRVDrawLineInfo& operator=(const TRVDrawLineInfo&) = delete;

    // A piece of class T given its place through SetData and then its size through SetSize, so
    // that the overrides of T see both.
    template <class T = TRVDrawLineInfo, class... Args>
    static std::unique_ptr<T> Create(int left, int top, int width, int height, int itemNo, bool fromNewLine,
        Args&&... args)
    {
        auto piece = std::make_unique<T>(std::forward<Args>(args)...);
        piece->SetData(left, top, itemNo, fromNewLine);
        piece->SetSize(width, height);
        return piece;
    }

    // Pixels that justification added to the piece (already inside Width); painting leaves them
    // as space before the text and hit testing skips them.
    int JustifySpace = 0;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int ItemNo = 0;
    // Text: the 1-based index of the first character shown (1 for empty text); others 0.
    int Offs = 0;
    // Text: the number of characters shown; others 0.
    int Length = 0;
    // Extra pixels below the line from the paragraph's line spacing, the same on every piece of
    // one line.
    int SpacingBelow = 0;
    // 255 for the first piece of a screen line, 0 for a piece that continues one.
    std::uint8_t FromNewLine = 0;
    // Horizontal left adjustment (list markers).
    int LeftAdjust = 0;
    // The piece's item embeds window controls that PlaceControls moves.
    bool HoldsControl = false;
    // The bidirectional level of the piece's characters when its paragraph is put in visual
    // order (it has a reading order or holds right-to-left text): every character of the piece
    // has it, odd levels read right to left; RVNoBiDiLevel in other paragraphs, whose pieces read
    // as their items do. Set by line filling, which splits text where the level changes.
    std::uint8_t BiDiLevel = RVNoBiDiLevel;
    // Where the line started and ended relative to its pieces, so that a partial reformat puts
    // lines exactly where a whole format does. On the first piece of a line: how far its top
    // lies below the line's start (raised by taller pieces after it, or placed by absolute
    // alignment). On the last piece: how far the line's end lies below its lowest piece
    // (external leading, the raise of an absolutely aligned item; negative when above).
    int LineTopOffset = 0;
    int LineBottomOffset = 0;

    bool StartsLine() const { return FromNewLine != 0; }

    virtual void SetData(int left, int top, int itemNo, bool fromNewLine)
    {
        Left = left;
        Top = top;
        ItemNo = itemNo;
        FromNewLine = fromNewLine ? 255 : 0;
    }
    virtual void SetSize(int width, int height)
    {
        Width = width;
        Height = height;
    }
    // Page-split hooks of the printing pieces, heights in device pixels; this class cannot be
    // split. InitSplit prepares the first part and tells whether the piece can be split.
    // CanSplitFirst tells whether a first part can end within height (footnotes inside the piece
    // shrink the page when footnotesShrinkPage; hasFootnoteList: the page has notes already, so
    // their separator is counted). SplitAt closes the last part at y (its height on this page) and
    // adds the next part: true when one more page is needed; the notes referenced in the closed
    // part join footnoteList (made when needed), availableHeight shrinking by them with
    // footnotesShrinkPage.
    virtual bool InitSplit(const TRVScreenAndDevice&) { return false; }
    virtual bool CanSplitFirst(int /*height*/, const TRVScreenAndDevice&, bool /*footnotesShrinkPage*/,
        bool /*hasFootnoteList*/, bool /*isFirstOnPage*/)
    {
        return false;
    }
    virtual bool SplitAt(int /*y*/, const TRVScreenAndDevice&, bool /*footnotesShrinkPage*/, int& /*availableHeight*/,
        std::unique_ptr<TRVFootnoteRefList>& /*footnoteList*/, bool /*isFirstOnPage*/)
    {
        return false;
    }
    // The footnote's number on its page when this is a footnote's printing piece; 0 otherwise.
    virtual int GetFootnoteNumberOnPage() const { return 0; }
};

// The drawing pieces in document order; owns them. Partial reformatting frees the pieces of a
// changed range but keeps their slots as a pending deleted range, refills those slots with the
// new pieces and only then inserts or removes slots, so the pieces after the range move once.
//
// The pieces are held in blocks. A vertical move and an item renumbering of every piece after a
// point (ShiftFrom) is recorded in the block that holds the point, from there on, and for the
// blocks after it in a tree of pending shifts (a Fenwick tree over the blocks, so that recording
// and reading a block's share cost the logarithm of the blocks); a block takes its share when
// one of its pieces is next handed out, and applies it to its pieces when one of the moved ones
// is, so an edit costs the same in a short and a long document and the pieces about it are not
// touched again. Pointers handed out stay valid until their piece is freed; read fields through
// GetItem again after a shift.
class TRVDrawLines {
public:
    TRVDrawLines();
    ~TRVDrawLines();
    TRVDrawLines(const TRVDrawLines&) = delete;
    TRVDrawLines& operator=(const TRVDrawLines&) = delete;

    // Index of the next reusable slot of the pending deleted range; -1 after creation.
    int DeletedStart = -1;
    // Slots still pending in the range; 0 when none is open.
    int DeletedCount = 0;

    int Count() const { return m_count; }
    // The piece at index with its pending shift applied; nullptr for a slot of the pending
    // range. Raises EListError outside the list.
    TRVDrawLineInfo* GetItem(int index);
    TRVDrawLineInfo* operator[](int index) { return GetItem(index); }
    // Stores piece at index and hands back the piece that was there.
    std::unique_ptr<TRVDrawLineInfo> PutItem(int index, std::unique_ptr<TRVDrawLineInfo> piece);
    // Frees every piece and empties the list; no range stays open.
    void Clear();

    // Opens the pending range first .. last and frees its pieces; the slots stay. With
    // last < first no range opens. A range still open is compacted first.
    void MarkRangeDeleted(int first, int last);
    // With a range open and index at its next slot, stores the piece there and narrows the
    // range; otherwise inserts the piece at index.
    void InsertLine(int index, std::unique_ptr<TRVDrawLineInfo> piece);
    // Frees the piece at index. The piece right before an open range leaves its slot, which
    // joins the range; any other slot is removed.
    void DeleteLine(int index);
    // Removes the slots still pending and closes the range.
    void CompactDeleted();
    // Removes the slots first .. last (freeing what they hold) and closes up the list.
    void DropSlots(int first, int last);

    // The stored text the piece shows: Length characters of its item from Offs on.
    std::string GetString(int index, const TCustomRVData& rvData);
    // Part of it: count characters from the piece-relative 1-based start, cut at the piece's end.
    std::string GetSubString(int index, const TCustomRVData& rvData, int start, int count);

    // Top and item of a piece with the pending shift counted, without handing the piece out.
    int TopOf(int index) const;
    int ItemNoOf(int index) const;
    // The piece at index as it is stored, to read what a shift leaves alone (its size, spacing,
    // line offsets and whether it starts a line) without applying the shift of its whole block:
    // its Top and ItemNo may lack a pending shift (TopOf and ItemNoOf count it). nullptr for a
    // slot of the pending range. Raises EListError outside the list.
    const TRVDrawLineInfo* PeekItem(int index) const;
    // Moves every piece from index on down by dTop and adds dItemNo to its item number.
    void ShiftFrom(int index, int dTop, int dItemNo);
    // The first piece from index on whose item holds controls; -1 when none.
    int NextControlPiece(int index);
    // Changes with every change of the list (pieces stored, removed or shifted) and with Touch,
    // so that what is derived from the pieces (paragraph bounds for painting) knows when to go.
    unsigned Version() const { return m_version; }
    // Tells the list that a piece it holds was changed through its pointer.
    void Touch() { ++m_version; }

private:
    struct Block {
        std::vector<std::unique_ptr<TRVDrawLineInfo>> Pieces;
        // Shift not yet applied to the pieces from ShiftStart on (those before it have none), so
        // that an edit inside the block leaves the pieces after it alone.
        int DTop = 0;
        int DItemNo = 0;
        size_t ShiftStart = 0;
        bool Shifted(size_t i) const { return (DTop != 0 || DItemNo != 0) && i >= ShiftStart; }
        // Pieces holding controls; valid unless Dirty.
        bool Dirty = true;
        int Controls = 0;
        // The tail shifts' version when the block last took its share of them.
        std::uint64_t SettledTail = 0;
    };
    // A shift of the blocks from a block on, not yet taken by them.
    struct TailShift {
        std::int64_t DTop = 0;
        std::int64_t DItemNo = 0;
    };

    // The block that holds index and the position inside it.
    std::pair<int, int> Locate(int index) const;
    void Materialize(Block& block);
    // Applies the block's pending shift to its pieces from ShiftStart to end - 1, which stop
    // being shifted (ShiftStart moves to end when the shift still has pieces after end).
    void MaterializeUpTo(Block& block, size_t end);
    // Stores a piece given in document terms at a shifted position of the block, so that the
    // block's shift applied to it gives it back.
    static void Unshift(const Block& block, TRVDrawLineInfo& piece);
    // Moves every piece of the block by dTop and dItemNo.
    static void ShiftBlock(Block& block, int dTop, int dItemNo);
    void Refresh(Block& block);
    void Reindex() const;
    // The block's pieces changed in number by delta, the blocks staying as they are.
    void Resized(int blockIndex, int delta);
    // The blocks were split, merged, added or removed: the block starts go, and the tail
    // shifts, which every block has taken (FlushTail), start again from none.
    void BlocksChanged();
    // Records a shift of every block from blockIndex on.
    void AddTail(size_t blockIndex, std::int64_t dTop, std::int64_t dItemNo);
    // The tail shift that the block has not taken yet.
    TailShift TailOf(size_t blockIndex) const;
    bool TailPending(size_t blockIndex) const
    {
        return m_tailAny && m_blocks[blockIndex].SettledTail != m_tailVersion;
    }
    // The block takes its share of the tail shifts into its own pending shift.
    void Settle(size_t blockIndex)
    {
        if (TailPending(blockIndex))
            TakeTail(blockIndex);
    }
    void TakeTail(size_t blockIndex);
    // Every block takes its share, and none is left.
    void FlushTail();
    void InsertAt(int index, std::unique_ptr<TRVDrawLineInfo> piece);
    void RemoveSlot(int index);
    void Balance(int blockIndex);
    [[noreturn]] static void RangeError(int index);

    std::vector<Block> m_blocks;
    mutable std::vector<int> m_starts;
    mutable bool m_startsValid = true;
    // The block of the piece Locate found last.
    mutable size_t m_lastBlock = 0;
    // The Fenwick tree of the tail shifts, 1-based over the blocks: block b's share is the sum
    // along the tree down from b + 1. m_tailAny: some shift is recorded; m_tailVersion changes
    // with every one recorded, so that a block that took its share knows when to look again.
    std::vector<TailShift> m_tail;
    bool m_tailAny = false;
    std::uint64_t m_tailVersion = 1;
    int m_count = 0;
    unsigned m_version = 0;
};
