// The list of drawing pieces: the pending deleted range, texts of pieces, and the blocks with
// their pending shifts checked against a plain vector.
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVTestSupport.h"
#include "richtext/core/RVUni.h"
#include "richtext/layout/RVLayoutTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Fixes the left edge at 0 and the width at 5, so tests vary just the item number, top and height.
// The new-line flag is false.
std::unique_ptr<TRVDrawLineInfo> Piece(int id, int top = 0, int height = 10)
{
    return TRVDrawLineInfo::Create(0, top, 5, height, id, false);
}

// The item numbers of the live pieces; -1 for a slot of the pending range.
std::vector<int> Ids(TRVDrawLines& lines)
{
    std::vector<int> ids;
    for (int i = 0; i < lines.Count(); ++i)
        ids.push_back(lines.GetItem(i) ? lines.GetItem(i)->ItemNo : -1);
    return ids;
}

// Appends, so on an empty list each piece's item number equals its index, which the expected
// vectors below depend on. The same list is returned.
TRVDrawLines& Filled(TRVDrawLines& lines, int count)
{
    for (int i = 0; i < count; ++i)
        lines.InsertLine(lines.Count(), Piece(i));
    return lines;
}

// Tells how many pieces are alive and in which order the virtual setters ran. The counter is held
// by reference, so it must be declared before anything that owns such a piece and outlive it.
class CountingPiece : public TRVDrawLineInfo {
public:
    explicit CountingPiece(int& alive)
        : m_alive(alive)
    {
        ++m_alive;
    }
    ~CountingPiece() override { --m_alive; }
    std::vector<std::string> Calls;
    void SetData(int left, int top, int itemNo, bool fromNewLine) override
    {
        Calls.push_back("SetData");
        TRVDrawLineInfo::SetData(left, top, itemNo, fromNewLine);
    }
    void SetSize(int width, int height) override
    {
        Calls.push_back("SetSize");
        TRVDrawLineInfo::SetSize(width, height);
    }

private:
    int& m_alive;
};

}

TEST(DLinesTest, CreateGivesPlaceThenSizeThroughTheOverrides)
{
    int alive = 0;
    // The first six arguments are left, top, width, height, item number and new-line flag; what
    // follows them goes to the constructor of the piece type, here the counter.
    auto piece = TRVDrawLineInfo::Create<CountingPiece>(3, 4, 5, 6, 7, true, alive);
    EXPECT_EQ(piece->Calls, (std::vector<std::string>{"SetData", "SetSize"}));
    EXPECT_EQ(PieceText(*piece), "|7 0+0 3,4 5x6");
    // The flag is stored as 255 for true, not 1, so code that compares it with 1 would fail.
    EXPECT_EQ(piece->FromNewLine, 255);
}

TEST(DLinesTest, PendingRangeIsRefilledBeforeSlotsAreInserted)
{
    TRVDrawLines lines;
    EXPECT_EQ(lines.DeletedStart, -1);
    EXPECT_EQ(lines.DeletedCount, 0);
    Filled(lines, 10);
    // Both bounds are inclusive: 5 and 6 are freed, but their slots stay, so the count is still 10
    // and later indexes do not move.
    lines.MarkRangeDeleted(5, 6);
    EXPECT_EQ(Ids(lines), (std::vector<int>{0, 1, 2, 3, 4, -1, -1, 7, 8, 9}));
    lines.InsertLine(5, Piece(50));
    lines.InsertLine(6, Piece(60));
    // The first two inserts used up both slots, so this one really inserts and pushes piece 7 to
    // index 8. The list ends with 10 - 2 + 3 = 11 pieces.
    lines.InsertLine(7, Piece(70));
    EXPECT_EQ(Ids(lines), (std::vector<int>{0, 1, 2, 3, 4, 50, 60, 70, 7, 8, 9}));
    EXPECT_EQ(lines.DeletedCount, 0);
}

TEST(DLinesTest, DeletingThePieceBeforeTheRangeWidensIt)
{
    TRVDrawLines lines;
    Filled(lines, 8);
    lines.MarkRangeDeleted(4, 5);
    // Slot 3 touches the range 4 to 5, so it is emptied and joined to the range instead of being
    // removed. The range becomes 3 to 5 and the count stays 8.
    lines.DeleteLine(3);
    EXPECT_EQ(lines.Count(), 8);
    EXPECT_EQ(lines.DeletedStart, 3);
    EXPECT_EQ(lines.DeletedCount, 3);
    // Takes the first slot of the range and leaves 4 and 5 pending; CompactDeleted then removes
    // those two, bringing 6 and 7 down to indexes 4 and 5.
    lines.InsertLine(3, Piece(30));
    lines.CompactDeleted();
    EXPECT_EQ(Ids(lines), (std::vector<int>{0, 1, 2, 30, 6, 7}));
    EXPECT_EQ(lines.DeletedCount, 0);
}

TEST(DLinesTest, CompactingWithoutARangeChangesNothing)
{
    TRVDrawLines lines;
    Filled(lines, 4);
    lines.CompactDeleted();
    EXPECT_EQ(Ids(lines), (std::vector<int>{0, 1, 2, 3}));
    lines.MarkRangeDeleted(1, 2);
    lines.CompactDeleted();
    EXPECT_EQ(Ids(lines), (std::vector<int>{0, 3}));
}

TEST(DLinesTest, AnEmptyOrNegativeRangeNeverOverwritesAPiece)
{
    TRVDrawLines lines;
    Filled(lines, 8);
    // Taken literally, last - first + 1 would be -1. It has to count as no range at all, or the
    // insert at 5 could take the slot of a live piece instead of moving it to index 6.
    lines.MarkRangeDeleted(5, 3);
    EXPECT_EQ(lines.DeletedCount, 0);
    lines.InsertLine(5, Piece(50));
    EXPECT_EQ(Ids(lines), (std::vector<int>{0, 1, 2, 3, 4, 50, 5, 6, 7}));
}

TEST(DLinesTest, FreesWhatItDropsAndWhatItHolds)
{
    int alive = 0;
    // Declared after the counter and outside the list's block: the piece it receives outlives the
    // list, yet is destroyed while the counter still exists.
    std::unique_ptr<TRVDrawLineInfo> old;
    {
        TRVDrawLines lines;
        for (int i = 0; i < 6; ++i)
            lines.InsertLine(i, TRVDrawLineInfo::Create<CountingPiece>(0, 0, 0, 0, i, false, alive));
        lines.MarkRangeDeleted(1, 2);
        EXPECT_EQ(alive, 4);
        // Slot 0 borders the pending range 1 to 2, so its piece is freed at once but the slot
        // remains. Index 3 therefore still means item 3 in the PutItem call below.
        lines.DeleteLine(0);
        EXPECT_EQ(alive, 3);
        // The replacement is a plain piece and is not counted. When the list dies it frees items 4
        // and 5, which takes the counter from 3 to 1.
        old = lines.PutItem(3, Piece(33));
        EXPECT_EQ(old->ItemNo, 3);
    }
    EXPECT_EQ(alive, 1); // the piece handed back by PutItem
}

TEST(DLinesTest, IndexOutsideTheListIsRefused)
{
    TRVDrawLines lines;
    Filled(lines, 3);
    EXPECT_THROW(lines.GetItem(3), EListError);
    EXPECT_THROW(lines.GetItem(-1), EListError);
    // The start is valid, but the last index 5 is past the end of three pieces; the range is
    // refused rather than clipped.
    EXPECT_THROW(lines.MarkRangeDeleted(1, 5), EListError);
}

TEST(DLinesTest, TextOfAPiece)
{
    auto style = MakeLayoutStyleSheet();
    style->TextStyles()[1].Unicode = true;
    qv::RecordingCanvas canvas;
    TestFormattedDoc doc(style.get(), &canvas);
    doc.AddTextA("abcdefgh", 0, 0);
    doc.AddTextW(Raw(u"\u0161\u010D\u0159\u017E\u00FD"), 1, 0);
    TRVDrawLines lines;
    auto text = TRVDrawLineInfo::Create(0, 0, 0, 0, 0, true);
    // Offs counts from 1, so offset 3 with length 5 covers "cdefg" of "abcdefgh".
    text->Offs = 3;
    text->Length = 5;
    lines.InsertLine(0, std::move(text));
    auto wide = TRVDrawLineInfo::Create(0, 0, 0, 0, 1, true);
    wide->Offs = 2;
    wide->Length = 4;
    lines.InsertLine(1, std::move(wide));
    EXPECT_EQ(lines.GetString(0, doc), "cdefg");
    // The start is also 1-based, but within the piece: 3 means "e". The length 10 is cut at the
    // end of the piece, so the "h" of the item is not reached.
    EXPECT_EQ(lines.GetSubString(0, doc, 3, 10), "efg");
    EXPECT_EQ(lines.GetSubString(0, doc, 2, 2), "de");
    EXPECT_EQ(lines.GetString(1, doc), Raw(u"\u010D\u0159\u017E\u00FD"));
    // Offsets and lengths count characters, while the returned string holds UTF-16 bytes: 4
    // characters give 8 bytes.
    EXPECT_EQ(lines.GetString(1, doc).size(), 8u);
}

// Thousands of pieces in many blocks, edited at random and shifted, against a plain vector.
TEST(DLinesTest, BlocksBehaveAsOneListUnderRandomEdits)
{
    // Id is kept in the piece's Left, which shifts do not change, so it identifies a piece however
    // far its Top and ItemNo have moved.
    struct Model {
        int Id;
        int Top;
        int ItemNo;
        bool Control;
    };
    // The fixed seed makes a failing round repeatable.
    std::mt19937 random(7);
    TRVDrawLines lines;
    std::vector<Model> model;
    int nextId = 0;
    // Each piece starts with item number 0, so its ItemNo is the sum of the shifts it has received
    // since it was inserted. The id is taken here, which is why callers record nextId - 1
    // afterwards.
    auto make = [&](int top, bool control) {
        auto piece = Piece(0, top);
        piece->Left = nextId++;
        piece->HoldsControl = control;
        return piece;
    };
    for (int round = 0; round < 3000; ++round) {
        const int count = static_cast<int>(model.size());
        const int op = static_cast<int>(random() % 6);
        // Below five pieces the round inserts whatever was drawn, so the other branches can take a
        // remainder by count without dividing by zero.
        if (op <= 1 || count < 5) {
            const int at = count ? static_cast<int>(random() % (count + 1)) : 0;
            const int n = 1 + static_cast<int>(random() % 40);
            for (int k = 0; k < n; ++k) {
                const bool control = random() % 50 == 0;
                lines.InsertLine(at + k, make(static_cast<int>(random() % 1000), control));
                // The random top was consumed inside the call above, so it is read back from the
                // list. The item number is entered as 0: a shift pending from before the insert
                // must not reach the new piece.
                model.insert(model.begin() + at + k, Model{nextId - 1, lines.GetItem(at + k)->Top, 0, control});
            }
        } else if (op == 2) {
            const int at = static_cast<int>(random() % count);
            lines.DeleteLine(at);
            model.erase(model.begin() + at);
        } else if (op == 3) {
            // A reformat: a range freed, some slots refilled, the rest dropped or more inserted.
            const int first = static_cast<int>(random() % count);
            const int last = std::min(count - 1, first + static_cast<int>(random() % 30));
            lines.MarkRangeDeleted(first, last);
            // The vector has no empty slots, so it drops the range at once, and the two disagree
            // in length until CompactDeleted. With 10 slots freed and 4 inserts, 4 slots are
            // refilled and 6 removed; with 15 inserts, the last 5 are real insertions.
            model.erase(model.begin() + first, model.begin() + last + 1);
            const int n = static_cast<int>(random() % 40);
            for (int k = 0; k < n; ++k) {
                lines.InsertLine(first + k, make(5, false));
                model.insert(model.begin() + first + k, Model{nextId - 1, 5, 0, false});
            }
            lines.CompactDeleted();
        } else {
            const int at = static_cast<int>(random() % count);
            const int dTop = static_cast<int>(random() % 21) - 10;
            const int dItem = static_cast<int>(random() % 5) - 2;
            lines.ShiftFrom(at, dTop, dItem);
            for (int k = at; k < count; ++k) {
                model[k].Top += dTop;
                model[k].ItemNo += dItem;
            }
            // A piece handed out anywhere takes the shifts of its block alone.
            const int probe = static_cast<int>(random() % count);
            ASSERT_EQ(lines.GetItem(probe)->Top, model[probe].Top);
            ASSERT_EQ(lines.GetItem(probe)->ItemNo, model[probe].ItemNo);
        }
        ASSERT_EQ(lines.Count(), static_cast<int>(model.size()));
        // The full comparison runs every hundredth round, which lets shifts pile up over many
        // edits in between.
        if (round % 100 != 99 || model.empty())
            continue;
        const int from = static_cast<int>(random() % model.size());
        int control = -1;
        // The search includes the starting piece itself and gives -1 when no control follows.
        for (size_t k = from; k < model.size() && control < 0; ++k)
            if (model[k].Control)
                control = static_cast<int>(k);
        ASSERT_EQ(lines.NextControlPiece(from), control);
        // Every shift still pending is counted before any piece is handed out.
        for (int k = 0; k < lines.Count(); ++k) {
            ASSERT_EQ(lines.TopOf(k), model[k].Top);
            ASSERT_EQ(lines.ItemNoOf(k), model[k].ItemNo);
            ASSERT_EQ(lines.PeekItem(k)->Left, model[k].Id);
        }
        // Now GetItem applies shifts while the loop runs, so TopOf is asked about pieces whose
        // neighbours may already have been settled. A shift counted twice or dropped at that
        // moment would show here.
        for (int k = 0; k < lines.Count(); ++k) {
            ASSERT_EQ(lines.TopOf(k), model[k].Top);
            ASSERT_EQ(lines.ItemNoOf(k), model[k].ItemNo);
            const TRVDrawLineInfo* piece = lines.GetItem(k);
            ASSERT_EQ(piece->Left, model[k].Id);
            ASSERT_EQ(piece->Top, model[k].Top);
            ASSERT_EQ(piece->ItemNo, model[k].ItemNo);
        }
    }
}

TEST(DLinesTest, AnEditMovesThePiecesAfterItWithoutTouchingThem)
{
    // Three thousand lines 10 pixels apart; an edit near the top grows its paragraph by a line
    // and adds an item. The pieces after it move in what the list tells of them, and are handed
    // out moved, but are not touched until then: not by the shift, not by handing out or
    // inserting pieces before them, nor by the edit's next shift.
    TRVDrawLines lines;
    for (int i = 0; i < 3000; ++i)
        lines.InsertLine(i, Piece(i, 10 * i));
    lines.ShiftFrom(5, 10, 1);
    EXPECT_EQ(lines.TopOf(100), 1010);
    EXPECT_EQ(lines.ItemNoOf(100), 101);
    // PeekItem shows the stored value, still 1000, while TopOf adds the pending 10 and gives 1010.
    EXPECT_EQ(lines.PeekItem(100)->Top, 1000);
    EXPECT_EQ(lines.GetItem(4)->Top, 40);
    lines.InsertLine(5, Piece(5, 50));
    // The new piece keeps its own top of 50 and does not take the earlier shift; the former piece
    // 5, now at index 6, reports 50 + 10 = 60.
    EXPECT_EQ(lines.GetItem(5)->Top, 50);
    EXPECT_EQ(lines.TopOf(6), 60);
    EXPECT_EQ(lines.PeekItem(101)->Top, 1000);
    // Undone: the line and the item go again.
    lines.DeleteLine(5);
    // The opposite shift cancels the pending one, so the stored 1000 is right again without having
    // been written.
    lines.ShiftFrom(5, -10, -1);
    EXPECT_EQ(lines.PeekItem(100)->Top, 1000);
    // The indexes lie before the edit, at it and far behind it. TopOf comes first, because GetItem
    // may settle the shifts it should account for.
    for (int i : {0, 4, 5, 100, 1500, 2999}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines.TopOf(i), 10 * i);
        EXPECT_EQ(lines.GetItem(i)->Top, 10 * i);
        EXPECT_EQ(lines.GetItem(i)->ItemNo, i);
    }
}
