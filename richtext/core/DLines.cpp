// Drawing pieces and their blocked list.
#include "richtext/core/DLines.h"

#include "richtext/core/CRVData.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVUni.h"

#include <algorithm>

namespace {

// Pieces per block: a block splits above twice this and merges with a neighbour below a quarter.
constexpr int BlockSize = 1024;

}

// Takes 64 bits so that callers can add a shift to a coordinate without int overflow before the
// sum is cut to the range.
int RVClampCoord(std::int64_t value)
{
    return static_cast<int>(std::clamp<std::int64_t>(value, -RVMaxCoord, RVMaxCoord));
}

TRVDrawLines::TRVDrawLines() = default;

TRVDrawLines::~TRVDrawLines() = default;

// Callers go straight on to index the blocks after this call, so it has to leave by an exception
// rather than return.
void TRVDrawLines::RangeError(int index) { EListError::IndexError(index); }

// Rebuilds the block starts as running totals: blocks of 1024, 1025 and 300 pieces start at 0,
// 1024 and 2049. The work is put off until a lookup needs it; a mere change of a block's size goes
// through Resized instead.
void TRVDrawLines::Reindex() const
{
    if (m_startsValid)
        return;
    m_starts.resize(m_blocks.size());
    int start = 0;
    for (size_t b = 0; b < m_blocks.size(); ++b) {
        m_starts[b] = start;
        start += static_cast<int>(m_blocks[b].Pieces.size());
    }
    m_startsValid = true;
}

void TRVDrawLines::Resized(int b, int delta)
{
    // The starts of the blocks after it move by as much: a pass of additions, where counting
    // them again would read every block.
    if (!m_startsValid)
        return;
    for (size_t k = static_cast<size_t>(b) + 1; k < m_starts.size(); ++k)
        m_starts[k] += delta;
}

// Has to follow a change in the number of blocks. It zeroes the tail tree, whose positions are
// block numbers, so where shifts may be pending FlushTail has to run before m_blocks is touched.
// The extra entry is there because the tree counts from 1.
void TRVDrawLines::BlocksChanged()
{
    m_startsValid = false;
    m_tail.assign(m_blocks.size() + 1, TailShift{});
    m_tailAny = false;
}

// m_tail is a binary indexed tree: an amount added at b reaches b and the blocks after it in a
// logarithmic number of steps. k & (~k + 1) is the lowest set bit of k, so with 8 blocks b = 2
// updates entries 3, 4 and 8.
void TRVDrawLines::AddTail(size_t b, std::int64_t dTop, std::int64_t dItemNo)
{
    for (size_t k = b + 1; k < m_tail.size(); k += k & (~k + 1)) {
        m_tail[k].DTop += dTop;
        m_tail[k].DItemNo += dItemNo;
    }
}

// Sums what was added at blocks 0 to b by stripping the lowest set bit: b = 4 reads entries 5 and
// 4. The block itself is not changed, which lets const readers use it.
TRVDrawLines::TailShift TRVDrawLines::TailOf(size_t b) const
{
    TailShift sum;
    if (!TailPending(b))
        return sum;
    for (size_t k = b + 1; k > 0; k -= k & (~k + 1)) {
        sum.DTop += m_tail[k].DTop;
        sum.DItemNo += m_tail[k].DItemNo;
    }
    return sum;
}

// Moves the block's share out of the tree and into the block's own pending shift, where
// Materialize can apply it to the pieces.
void TRVDrawLines::TakeTail(size_t b)
{
    const TailShift share = TailOf(b);
    if (share.DTop != 0 || share.DItemNo != 0) {
        // Taken from this block alone: the blocks after it keep theirs.
        AddTail(b, -share.DTop, -share.DItemNo);
        // The subtraction at b also reaches the later blocks, so it is undone from b + 1 on. With
        // shares of 30 at block 2 and 50 at block 3, block 2 drops to 0 and block 3 stays at 50.
        if (b + 1 < m_blocks.size())
            AddTail(b + 1, share.DTop, share.DItemNo);
        ShiftBlock(m_blocks[b],
            static_cast<int>(std::clamp<std::int64_t>(share.DTop, -2 * RVMaxCoord, 2 * RVMaxCoord)),
            static_cast<int>(share.DItemNo));
    }
    // Recorded for a zero share too; ShiftFrom raises the version when there is something new to
    // take.
    m_blocks[b].SettledTail = m_tailVersion;
}

// Leaves the shifts held by the blocks themselves, so that blocks can then be split, merged or
// erased without the tree's numbering mattering.
void TRVDrawLines::FlushTail()
{
    if (!m_tailAny)
        return;
    for (size_t b = 0; b < m_blocks.size(); ++b)
        Settle(b);
    m_tailAny = false;
}

// Turns a list index into a block number and a position within that block. The remembered block
// may be out of date after blocks change, hence the check against the current starts and sizes
// before it is used.
std::pair<int, int> TRVDrawLines::Locate(int index) const
{
    Reindex();
    // Pieces are mostly asked for one after another: the block of the last one asked first.
    if (m_lastBlock < m_starts.size() && index >= m_starts[m_lastBlock]
        && index - m_starts[m_lastBlock] < static_cast<int>(m_blocks[m_lastBlock].Pieces.size()))
        return {static_cast<int>(m_lastBlock), index - m_starts[m_lastBlock]};
    // Finds the first start beyond index and steps back one: with starts 0, 1024 and 2048, index
    // 1500 gives block 1, position 476.
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), index);
    const int block = static_cast<int>(it - m_starts.begin()) - 1;
    m_lastBlock = static_cast<size_t>(block);
    return {block, index - m_starts[block]};
}

void TRVDrawLines::Materialize(Block& block)
{
    MaterializeUpTo(block, block.Pieces.size());
}

// Writes the pending shift into the pieces from ShiftStart up to end, skipping empty slots. The
// pieces from end on still owe the shift, so it is dropped only when the whole block has been
// covered.
void TRVDrawLines::MaterializeUpTo(Block& block, size_t end)
{
    if (block.DTop == 0 && block.DItemNo == 0)
        return;
    end = std::min(end, block.Pieces.size());
    for (size_t k = block.ShiftStart; k < end; ++k)
        if (auto& piece = block.Pieces[k]) {
            piece->Top = RVClampCoord(static_cast<std::int64_t>(piece->Top) + block.DTop);
            piece->ItemNo += block.DItemNo;
        }
    if (end < block.Pieces.size()) {
        block.ShiftStart = std::max(block.ShiftStart, end);
        return;
    }
    block.DTop = 0;
    block.DItemNo = 0;
    block.ShiftStart = 0;
}

void TRVDrawLines::Unshift(const Block& block, TRVDrawLineInfo& piece)
{
    // A piece's top lies within RVMaxCoord and a shift within twice that, so the difference
    // fits, and the shift added back gives the top exactly.
    piece.Top -= block.DTop;
    piece.ItemNo -= block.DItemNo;
}

// Moves the whole block. Example: 50 is pending from piece 10 of 1000 and dTop is 20. Pieces 0 to
// 9 are stored 50 less and the block's shift becomes 70, so they move by 20 in total and the rest
// by 70.
void TRVDrawLines::ShiftBlock(Block& block, int dTop, int dItemNo)
{
    const bool shifted = block.DTop != 0 || block.DItemNo != 0;
    if (shifted && block.ShiftStart > 0) {
        // One shift for the whole block: either the pieces before ShiftStart take the pending
        // shift back (they are moved by it less, so that it moves them by dTop only), or the
        // pending shift is applied to the pieces from ShiftStart on, whichever touches fewer.
        if (block.ShiftStart <= block.Pieces.size() - block.ShiftStart) {
            for (size_t k = 0; k < block.ShiftStart; ++k)
                if (auto& piece = block.Pieces[k])
                    Unshift(block, *piece);
        } else {
            for (size_t k = block.ShiftStart; k < block.Pieces.size(); ++k)
                if (auto& piece = block.Pieces[k]) {
                    piece->Top = RVClampCoord(static_cast<std::int64_t>(piece->Top) + block.DTop);
                    piece->ItemNo += block.DItemNo;
                }
            block.DTop = 0;
            block.DItemNo = 0;
        }
    }
    block.ShiftStart = 0;
    block.DTop = static_cast<int>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(block.DTop) + dTop, -2 * RVMaxCoord, 2 * RVMaxCoord));
    block.DItemNo += dItemNo;
}

// Controls is a cached count that is valid only while Dirty is false, so code that adds, drops or
// hands out pieces for change has to set Dirty.
void TRVDrawLines::Refresh(Block& block)
{
    if (!block.Dirty)
        return;
    int controls = 0;
    for (const auto& piece : block.Pieces)
        if (piece && piece->HoldsControl)
            ++controls;
    block.Controls = controls;
    block.Dirty = false;
}

// Settles the pending shifts first, because the caller reads Top and ItemNo directly. The list
// keeps ownership, and the values in the piece are current only until the next shift.
TRVDrawLineInfo* TRVDrawLines::GetItem(int index)
{
    if (index < 0 || index >= m_count)
        RangeError(index);
    const auto [b, i] = Locate(index);
    Settle(static_cast<size_t>(b));
    Block& block = m_blocks[b];
    if (block.Shifted(i))
        Materialize(block);
    // The caller may change the piece.
    block.Dirty = true;
    return block.Pieces[i].get();
}

// Works out the top without applying shifts to the pieces: a stored 100 with a block shift of 30
// and a tail share of 15 gives 145. An empty slot gives 0.
int TRVDrawLines::TopOf(int index) const
{
    if (index < 0 || index >= m_count)
        RangeError(index);
    const auto [b, i] = Locate(index);
    const Block& block = m_blocks[b];
    const TRVDrawLineInfo* piece = block.Pieces[i].get();
    if (!piece)
        return 0;
    const std::int64_t tail = TailOf(static_cast<size_t>(b)).DTop;
    if (!block.Shifted(i) && tail == 0)
        return piece->Top;
    return RVClampCoord(static_cast<std::int64_t>(piece->Top) + (block.Shifted(i) ? block.DTop : 0) + tail);
}

// Adds the pending shifts in the same way as TopOf; -1 marks an empty slot.
int TRVDrawLines::ItemNoOf(int index) const
{
    if (index < 0 || index >= m_count)
        RangeError(index);
    const auto [b, i] = Locate(index);
    const Block& block = m_blocks[b];
    const TRVDrawLineInfo* piece = block.Pieces[i].get();
    if (!piece)
        return -1;
    return static_cast<int>(
        piece->ItemNo + (block.Shifted(i) ? block.DItemNo : 0) + TailOf(static_cast<size_t>(b)).DItemNo);
}

// Returns the piece as stored, with no pending shift applied, so its Top and ItemNo may be behind;
// TopOf and ItemNoOf give the current values.
const TRVDrawLineInfo* TRVDrawLines::PeekItem(int index) const
{
    if (index < 0 || index >= m_count)
        RangeError(index);
    const auto [b, i] = Locate(index);
    return m_blocks[b].Pieces[i].get();
}

// Swaps the piece in and hands the old one to the caller. Shifts are applied beforehand, so the
// old piece leaves with its current values and the new one is not moved by a shift that came
// before it.
std::unique_ptr<TRVDrawLineInfo> TRVDrawLines::PutItem(int index, std::unique_ptr<TRVDrawLineInfo> piece)
{
    ++m_version;
    if (index < 0 || index >= m_count)
        RangeError(index);
    const auto [b, i] = Locate(index);
    Settle(static_cast<size_t>(b));
    Block& block = m_blocks[b];
    if (block.Shifted(i))
        Materialize(block);
    block.Dirty = true;
    std::swap(block.Pieces[i], piece);
    return piece;
}

void TRVDrawLines::Clear()
{
    ++m_version;
    m_blocks.clear();
    m_starts.clear();
    // No starts for no blocks is already a correct index.
    m_startsValid = true;
    m_tail.clear();
    m_tailAny = false;
    m_count = 0;
    DeletedStart = -1;
    DeletedCount = 0;
}

// The piece comes with its final Top and ItemNo; shifts already pending must not move it. That is
// why the tail share is taken first and a piece landing among shifted ones is stored less the
// block's shift.
void TRVDrawLines::InsertAt(int index, std::unique_ptr<TRVDrawLineInfo> piece)
{
    ++m_version;
    if (index < 0 || index > m_count)
        RangeError(index);
    if (m_blocks.empty()) {
        m_blocks.emplace_back();
        BlocksChanged();
    }
    int b, i;
    // Appending goes to the end of the last block and also covers the new, still empty block,
    // which Locate could not find a piece in.
    if (index == m_count) {
        b = static_cast<int>(m_blocks.size()) - 1;
        i = static_cast<int>(m_blocks[b].Pieces.size());
    } else {
        std::tie(b, i) = Locate(index);
    }
    Settle(static_cast<size_t>(b));
    Block& block = m_blocks[b];
    // A piece inserted before the block's shifted pieces moves them on; one among them is stored
    // so that their shift gives its place.
    if (block.Shifted(i) && static_cast<size_t>(i) > block.ShiftStart) {
        if (piece)
            Unshift(block, *piece);
    } else if (block.DTop != 0 || block.DItemNo != 0) {
        ++block.ShiftStart;
    }
    block.Pieces.insert(block.Pieces.begin() + i, std::move(piece));
    block.Dirty = true;
    ++m_count;
    // The starts are corrected before Balance, which may change the blocks and make them invalid
    // altogether.
    Resized(b, 1);
    Balance(b);
}

// Expects a valid index. Pending shifts can stay pending, since they apply to the block as a
// whole; only ShiftStart has to follow when a piece in front of it goes.
void TRVDrawLines::RemoveSlot(int index)
{
    ++m_version;
    const auto [b, i] = Locate(index);
    Block& block = m_blocks[b];
    block.Pieces.erase(block.Pieces.begin() + i);
    if (static_cast<size_t>(i) < block.ShiftStart)
        --block.ShiftStart;
    block.Dirty = true;
    --m_count;
    Resized(b, -1);
    Balance(b);
}

// Keeps blocks between a quarter and twice BlockSize where it can, and erases empty ones.
// References and positions into m_blocks taken before the call may no longer hold after it.
void TRVDrawLines::Balance(int b)
{
    Block& block = m_blocks[b];
    const int size = static_cast<int>(block.Pieces.size());
    if (size > 2 * BlockSize) {
        FlushTail();
        // The new block starts without a shift, so the pieces must carry their current values
        // before half of them move. At 2049 pieces, 1024 stay and 1025 go.
        Materialize(block);
        Block tail;
        tail.Pieces.reserve(size - size / 2);
        std::move(block.Pieces.begin() + size / 2, block.Pieces.end(), std::back_inserter(tail.Pieces));
        block.Pieces.resize(size / 2);
        // Set before the insertion below, which may reallocate m_blocks and leave this reference
        // dangling.
        block.Dirty = true;
        m_blocks.insert(m_blocks.begin() + b + 1, std::move(tail));
        BlocksChanged();
        return;
    }
    if (size == 0) {
        FlushTail();
        m_blocks.erase(m_blocks.begin() + b);
        BlocksChanged();
        return;
    }
    if (size < BlockSize / 4 && m_blocks.size() > 1) {
        // Merge with the smaller neighbour when the two stay within a block's limit.
        const int left = b > 0 ? static_cast<int>(m_blocks[b - 1].Pieces.size()) : INT_MAX;
        const int right = b + 1 < static_cast<int>(m_blocks.size()) ? static_cast<int>(m_blocks[b + 1].Pieces.size())
                                                                     : INT_MAX;
        const int other = left <= right ? b - 1 : b + 1;
        if (std::min(left, right) + size > 2 * BlockSize)
            return;
        // The later block is appended to the earlier one, whichever of them was too small, to keep
        // the pieces in order.
        const int first = std::min(b, other);
        FlushTail();
        Block& a = m_blocks[first];
        Block& c = m_blocks[first + 1];
        // The two blocks may have different shifts, and the merged one can hold only one.
        Materialize(a);
        Materialize(c);
        std::move(c.Pieces.begin(), c.Pieces.end(), std::back_inserter(a.Pieces));
        a.Dirty = true;
        m_blocks.erase(m_blocks.begin() + first + 1);
        BlocksChanged();
    }
}

// Empties the slots but leaves them in place, so that InsertLine can refill them without moving
// other pieces. An earlier range is dropped first, so first and last refer to the list after that.
// An empty range just records the position.
void TRVDrawLines::MarkRangeDeleted(int first, int last)
{
    ++m_version;
    CompactDeleted();
    if (last < first) {
        DeletedStart = first;
        DeletedCount = 0;
        return;
    }
    if (first < 0 || first >= m_count)
        RangeError(first);
    if (last >= m_count)
        RangeError(last);
    DeletedStart = first;
    DeletedCount = last - first + 1;
    for (int index = first; index <= last;) {
        const auto [b, i] = Locate(index);
        Block& block = m_blocks[b];
        // Stops at the end of the block or of the range: for 1000 to 1100 and a first block of
        // 1024, the first pass empties 24 slots and the next 77.
        const int end = std::min<int>(static_cast<int>(block.Pieces.size()), i + (last - index) + 1);
        for (int k = i; k < end; ++k)
            block.Pieces[k].reset();
        block.Dirty = true;
        index += end - i;
    }
}

// At the start of the deleted range the piece takes over an empty slot and the count stays the
// same; elsewhere a slot is inserted, and a range lying after it moves on by one.
void TRVDrawLines::InsertLine(int index, std::unique_ptr<TRVDrawLineInfo> piece)
{
    if (DeletedCount > 0 && index == DeletedStart) {
        const auto [b, i] = Locate(index);
        Settle(static_cast<size_t>(b));
        Block& block = m_blocks[b];
        // The slot may lie among shifted pieces, so the piece is stored less the shift, as in
        // InsertAt.
        if (block.Shifted(i) && piece)
            Unshift(block, *piece);
        block.Pieces[i] = std::move(piece);
        block.Dirty = true;
        ++m_version;
        ++DeletedStart;
        --DeletedCount;
        return;
    }
    InsertAt(index, std::move(piece));
    if (DeletedCount > 0 && index < DeletedStart)
        ++DeletedStart;
}

void TRVDrawLines::DeleteLine(int index)
{
    if (index < 0 || index >= m_count)
        RangeError(index);
    // A piece just before the deleted range joins it: emptying its slot lets the range grow
    // backwards without moving anything.
    if (DeletedCount > 0 && index == DeletedStart - 1) {
        const auto [b, i] = Locate(index);
        m_blocks[b].Pieces[i].reset();
        m_blocks[b].Dirty = true;
        ++m_version;
        --DeletedStart;
        ++DeletedCount;
        return;
    }
    RemoveSlot(index);
    if (DeletedCount > 0 && index < DeletedStart)
        --DeletedStart;
}

void TRVDrawLines::CompactDeleted()
{
    if (DeletedCount > 0)
        DropSlots(DeletedStart, DeletedStart + DeletedCount - 1);
    DeletedCount = 0;
}

// Removes whole runs per block instead of single slots. As in RemoveSlot, pending shifts need not
// be applied first.
void TRVDrawLines::DropSlots(int first, int last)
{
    ++m_version;
    if (last < first)
        return;
    if (first < 0 || first >= m_count)
        RangeError(first);
    if (last >= m_count)
        RangeError(last);
    int remaining = last - first + 1;
    while (remaining > 0) {
        // Looked up anew on each pass: the remaining pieces have closed up to first, and Balance
        // may have rearranged the blocks.
        const auto [b, i] = Locate(first);
        Block& block = m_blocks[b];
        const int take = std::min<int>(remaining, static_cast<int>(block.Pieces.size()) - i);
        block.Pieces.erase(block.Pieces.begin() + i, block.Pieces.begin() + i + take);
        // Counts only the removed pieces that lay before ShiftStart. With ShiftStart 10 and i 4,
        // taking 3 gives 7, while taking 8 gives 4.
        if (static_cast<size_t>(i) < block.ShiftStart)
            block.ShiftStart -= std::min(block.ShiftStart - i, static_cast<size_t>(take));
        block.Dirty = true;
        m_count -= take;
        remaining -= take;
        Resized(b, -take);
        Balance(b);
    }
}

// Goes through GetItem because the item number must include pending shifts before it is used to
// look up the text. An empty slot gives an empty string.
std::string TRVDrawLines::GetString(int index, const TCustomRVData& rvData)
{
    const TRVDrawLineInfo* piece = GetItem(index);
    if (!piece)
        return {};
    const TCustomRVItemInfo* item = rvData.GetItem(piece->ItemNo);
    return CopyItemText(rvData.GetItemTextRaw(piece->ItemNo), piece->Offs, piece->Length, item->ItemOptions);
}

std::string TRVDrawLines::GetSubString(int index, const TCustomRVData& rvData, int start, int count)
{
    const TRVDrawLineInfo* piece = GetItem(index);
    if (!piece)
        return {};
    // start counts from 1 within the piece, so the count is cut at the piece's end: length 10,
    // start 8 and count 5 leave 3 characters.
    if (start + count > piece->Length + 1)
        count = piece->Length - start + 1;
    const TCustomRVItemInfo* item = rvData.GetItem(piece->ItemNo);
    return CopyItemText(rvData.GetItemTextRaw(piece->ItemNo), piece->Offs + start - 1, count, item->ItemOptions);
}

// Moves the pieces from index to the end while touching at most one block's pieces; the later
// blocks get a single entry in the tail tree. A negative index means the whole list, and one past
// the end does nothing.
void TRVDrawLines::ShiftFrom(int index, int dTop, int dItemNo)
{
    if (index >= m_count || (dTop == 0 && dItemNo == 0))
        return;
    ++m_version;
    index = std::max(index, 0);
    const auto [b, i] = Locate(index);
    Settle(static_cast<size_t>(b));
    Block& first = m_blocks[b];
    // Only the pieces from index on move: the block's pending shift starts there.
    const size_t from = static_cast<size_t>(i);
    // Three cases bring the block to one shift with one start. With 50 pending from piece 20 and a
    // new 10, index 30 first writes 50 into pieces 20 to 29, and index 5 writes 10 into pieces 5
    // to 19; either way the block's shift becomes 60.
    if (first.DTop == 0 && first.DItemNo == 0) {
        first.ShiftStart = from;
    } else if (from > first.ShiftStart) {
        // The pieces between the pending shift's start and index keep that shift only.
        MaterializeUpTo(first, from);
    } else {
        // The pieces from index to the pending shift's start move by this shift alone.
        for (size_t k = from; k < first.ShiftStart; ++k)
            if (auto& piece = first.Pieces[k]) {
                piece->Top = RVClampCoord(static_cast<std::int64_t>(piece->Top) + dTop);
                piece->ItemNo += dItemNo;
            }
    }
    first.DTop = static_cast<int>(
        std::clamp<std::int64_t>(static_cast<std::int64_t>(first.DTop) + dTop, -2 * RVMaxCoord, 2 * RVMaxCoord));
    first.DItemNo += dItemNo;
    if (static_cast<size_t>(b) + 1 < m_blocks.size()) {
        AddTail(static_cast<size_t>(b) + 1, dTop, dItemNo);
        m_tailAny = true;
        // Every block looks for its share again, this one too, which has none.
        ++m_tailVersion;
        first.SettledTail = m_tailVersion;
    }
}

// Finds the first piece at or after index that holds a control, or -1. Blocks whose cached count
// is zero are passed over without reading their pieces.
int TRVDrawLines::NextControlPiece(int index)
{
    if (index >= m_count)
        return -1;
    index = std::max(index, 0);
    auto [b, i] = Locate(index);
    for (; b < static_cast<int>(m_blocks.size()); ++b, i = 0) {
        Block& block = m_blocks[b];
        Refresh(block);
        if (block.Controls == 0)
            continue;
        // The count covers the whole block, so in the first one the controls may all lie before i;
        // the search then goes on to the next block.
        for (size_t k = i; k < block.Pieces.size(); ++k)
            if (block.Pieces[k] && block.Pieces[k]->HoldsControl)
                return m_starts[b] + static_cast<int>(k);
    }
    return -1;
}
