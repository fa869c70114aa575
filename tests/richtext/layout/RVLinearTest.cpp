// Linear character positions: the examples of plain paragraphs, pictures, tabs and a two-cell
// item; the cached lookups against the walks of the items one by one on random nested documents;
// UTF-16 text; and the control routines on an editor.
#include "richtext/layout/RVLinear.h"

#include "richtext/core/RVDocTestSupport.h"
#include "richtext/edit/RVEditTestSupport.h"

#include "richtext/core/RVUni.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Checks the mapping between one running character position and a place given as document, item
// and offset, on documents built in memory. Builder helpers add text, pictures, tabs and an item
// holding two nested documents; CheckAgainstWalk then sends the same positions and ranges through
// the cached lookups and their ByWalk counterparts and expects equal answers. Tests with literal
// tables pin the numbering itself, which comparing two ways that are wrong alike would not catch.
// The closing tests use the same positions through an editor's caret and selection.
class TwoCellItem;

// A cell of the fake item: a document that asks its host for everything.
class FakeCell : public TCustomRVData {
public:
    FakeCell(TCustomRVData* host, TwoCellItem* owner)
        : Host(host)
        , Owner(owner)
    {
    }
    // Clear runs here, while the overrides of this class are still in force; once the base
    // destructor runs, virtual calls no longer reach them.
    ~FakeCell() override { Clear(); }
    // Host and Owner are plain pointers and are not freed here. Owner holds this cell through a
    // unique_ptr, and GetParentInfo uses both, so both must still be alive when it is called.
    TCustomRVData* Host;
    TwoCellItem* Owner;
    // Cleared to make the cell report nothing of where it sits.
    bool ReportsParent = true;
    TRVFlags GetFlags() override { return 0; }
    void SetFlags(TRVFlags) override { }
    TCustomRVData* GetParentData() override { return Host; }
    TCustomRVData* GetAbsoluteParentData() override { return Host; }
    // Root queries are passed on to the host, so a cell nested two deep climbs one host at a time
    // until a document answers for itself.
    TCustomRVData* GetRootData() override { return Host->GetRootData(); }
    TCustomRVData* GetAbsoluteRootData() override { return Host->GetAbsoluteRootData(); }
    void GetParentInfo(int& parentItemNo, std::unique_ptr<TRVStoreSubRVData>& location) override;
};

// The cursor that GetSubRVData hands back to its caller between steps: it remembers which cell was
// returned last.
struct CellPosition : TRVStoreSubRVData {
    explicit CellPosition(int index)
        : Index(index)
    {
    }
    int Index;
};

// An item holding two documents, as a table of two cells would.
class TwoCellItem : public TRVFullLineItemInfo {
public:
    // The cells get this pointer before the item is fully built, which works because their
    // constructor just stores it.
    explicit TwoCellItem(TCustomRVData* host)
        : TRVFullLineItemInfo(host)
        , Cells{std::make_unique<FakeCell>(host, this), std::make_unique<FakeCell>(host, this)}
    {
        StyleNo = -70;
    }
    std::unique_ptr<FakeCell> Cells[2];
    // Gives an item with two empty cells on the given document; the contents of this one are not
    // copied.
    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* rvData) const override
    {
        return std::make_unique<TwoCellItem>(rvData);
    }
    const char* ClassName() const override { return "TwoCellItem"; }
    // Steps through the cells with the caller's state as cursor. With the state at cell 0, rvdNext
    // gives index 1 and returns the second cell; another rvdNext gives 2, which clears the state
    // and returns null.
    TCustomRVData* GetSubRVData(std::unique_ptr<TRVStoreSubRVData>& state, TRVSubRVDataPos position) override
    {
        int index = -1;
        if (position == rvdFirst)
            index = 0;
        else if (position == rvdLast)
            index = 1;
        else if (auto* at = dynamic_cast<CellPosition*>(state.get()))
            index = at->Index + (position == rvdNext ? 1 : -1);
        if (index < 0 || index > 1) {
            state.reset();
            return nullptr;
        }
        state = std::make_unique<CellPosition>(index);
        return Cells[index].get();
    }
};

// Defined after TwoCellItem because passing Owner as a base item pointer needs the complete class.
// The item number is looked up at each call, so it follows items inserted before the owner; -1
// stands for an unreported place. The location is left empty in both cases, so the caller learns
// the item but not which cell.
void FakeCell::GetParentInfo(int& parentItemNo, std::unique_ptr<TRVStoreSubRVData>& location)
{
    parentItemNo = ReportsParent ? Host->GetItemNo(Owner) : -1;
    location.reset();
}

// The two flags exclude each other and sameAsPrev wins: lineBreak has an effect just when the item
// does not continue the previous one. With neither flag the item starts a paragraph.
std::unique_ptr<TCustomRVItemInfo> Text(TCustomRVData& doc, int styleNo, bool sameAsPrev, bool lineBreak = false)
{
    auto item = TextItemClass(&doc);
    item->StyleNo = styleNo;
    if (sameAsPrev)
        item->ItemOptions |= rvioSameAsPrev;
    else if (lineBreak)
        item->ItemOptions |= rvioBR;
    return item;
}

void AddText(TCustomRVData& doc, const std::string& text, bool sameAsPrev = false, bool lineBreak = false)
{
    doc.AddItemAsIs(text, Text(doc, 0, sameAsPrev, lineBreak));
}

template <class Item>
void AddItem(TCustomRVData& doc, bool sameAsPrev)
{
    auto item = std::make_unique<Item>(&doc);
    if (sameAsPrev)
        item->ItemOptions |= rvioSameAsPrev;
    doc.AddItemAsIs("", std::move(item));
}

// The reference stays good after the move, since moving a unique_ptr changes the owner and not the
// object's address. An empty string adds no item to its cell, which differs from adding an empty
// text item; the random test uses this to fill the cells itself.
TwoCellItem& AddTwoCells(TCustomRVData& doc, const std::string& first, const std::string& second)
{
    auto item = std::make_unique<TwoCellItem>(&doc);
    TwoCellItem& raw = *item;
    if (!first.empty())
        AddText(*raw.Cells[0], first);
    if (!second.empty())
        AddText(*raw.Cells[1], second);
    doc.AddItemAsIs("", std::move(item));
    return raw;
}

std::string Narrow(const std::u16string& text)
{
    std::string out;
    // Characters from 128 up become '#', while carriage returns and tabs pass through, so expected
    // texts can be written as plain literals.
    for (char16_t ch : text)
        out += ch < 128 ? static_cast<char>(ch) : '#';
    return out;
}

struct Located {
    TCustomRVData* Doc = nullptr;
    int ItemNo = -1;
    int Offs = -1;
    bool Found = false;
};

// Runs one of the two lookups. The outputs start as null and -1, so a lookup that fails without
// setting them leaves recognisable values.
Located Locate(TCustomRVData& doc, int position, bool walk)
{
    Located at;
    at.Found = walk ? LinearToItemPosByWalk(doc, position, at.Doc, at.ItemNo, at.Offs)
                    : LinearToItemPos(doc, position, at.Doc, at.ItemNo, at.Offs);
    return at;
}

// Every position of the document and every item position in it, the cached lookups against the
// walks; returns the linear length.
int CheckAgainstWalk(TCustomRVData& root)
{
    // The document length counts one more than the last valid position: "ab" and "cd" give 6, and
    // the last position is 5.
    const int length = GetLinearDocLength(root) - 1;
    // Starts at -1 and ends one past the last position, so both ways must also agree on what they
    // refuse.
    for (int p = -1; p <= length + 1; ++p) {
        SCOPED_TRACE("position " + std::to_string(p));
        const Located cached = Locate(root, p, false);
        const Located walked = Locate(root, p, true);
        EXPECT_EQ(cached.Found, walked.Found);
        // When a lookup fails there may be no document to compare, and the lines below dereference
        // Doc.
        if (!cached.Found || !walked.Found)
            continue;
        EXPECT_EQ(cached.Doc, walked.Doc);
        EXPECT_EQ(cached.ItemNo, walked.ItemNo);
        EXPECT_EQ(cached.Offs, walked.Offs);
        // The position found maps back to itself.
        int back = -1, backWalked = -1;
        EXPECT_TRUE(FindLinearPos(root, cached.ItemNo, cached.Offs, *cached.Doc, back));
        EXPECT_TRUE(FindLinearPosByWalk(root, cached.ItemNo, cached.Offs, *cached.Doc, backWalked));
        // The two results are compared with each other and not with p, because FindLinearPos
        // counts RVLinearLineBreakLength more than the position.
        EXPECT_EQ(back, backWalked);
    }
    // A count of -1 reads to the end, 0 reads nothing, and 4 runs past the end near the tail: with
    // length 5, start 3 asks for two characters too many.
    for (int start = 0; start <= length; start += 3)
        for (int count : {-1, 0, 1, 4}) {
            SCOPED_TRACE("range " + std::to_string(start) + "+" + std::to_string(count));
            EXPECT_EQ(GetLinearTextRangeW(root, start, count), GetLinearTextRangeByWalk(root, start, count));
        }
    return length;
}

TEST(RVLinear, TwoParagraphsOfTwoCharacters)
{
    TestDoc doc;
    AddText(doc, "ab");
    AddText(doc, "cd");
    struct Row {
        int Position;
        int ItemNo;
        int Offs;
    };
    // Text offsets count from 1, so "ab" has places 1 to 3. Positions 2 and 3 lie on either side
    // of the paragraph break: the end of item 0 and the start of item 1.
    const Row rows[] = {{0, 0, 1}, {1, 0, 2}, {2, 0, 3}, {3, 1, 1}, {4, 1, 2}, {5, 1, 3}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Position);
        const Located at = Locate(doc, row.Position, false);
        ASSERT_TRUE(at.Found);
        EXPECT_EQ(at.Doc, &doc);
        EXPECT_EQ(at.ItemNo, row.ItemNo);
        EXPECT_EQ(at.Offs, row.Offs);
        int back = -1;
        ASSERT_TRUE(FindLinearPos(doc, row.ItemNo, row.Offs, doc, back));
        EXPECT_EQ(back - RVLinearLineBreakLength, row.Position);
    }
    EXPECT_FALSE(Locate(doc, 6, false).Found);
    EXPECT_EQ(Narrow(GetLinearTextRangeW(doc, 0, 5)), "ab\rcd");
    EXPECT_EQ(GetLinearTextRangeA(doc, 0, 5), "ab\rcd");
    EXPECT_EQ(Narrow(GetLinearTextRangeW(doc, 1, -1)), "b\rcd");
    EXPECT_EQ(GetLinearTextRangeW(doc, 2, 0), u"");
    EXPECT_EQ(CheckAgainstWalk(doc), 5);
}

TEST(RVLinear, PictureTabAndLineBreakCountOneCharacterEach)
{
    TestDoc doc;
    AddText(doc, "ab");
    AddItem<TRVGraphicItemInfo>(doc, true);
    AddText(doc, "cd", true);
    AddItem<TRVTabItemInfo>(doc, true);
    AddText(doc, "ef", false, true);
    EXPECT_EQ(Narrow(GetLinearTextRangeW(doc, 0, -1)), "ab cd\t\ref");
    // Before and after the picture.
    Located at = Locate(doc, 2, false);
    EXPECT_EQ(at.ItemNo, 0);
    EXPECT_EQ(at.Offs, 3);
    at = Locate(doc, 3, false);
    EXPECT_EQ(at.ItemNo, 1);
    EXPECT_EQ(at.Offs, 1);
    CheckAgainstWalk(doc);
}

TEST(RVLinear, TwoCellItemAfterAParagraph)
{
    TestDoc doc;
    AddText(doc, "a");
    TwoCellItem& cells = AddTwoCells(doc, "x", "y");
    EXPECT_EQ(Narrow(GetLinearTextRangeW(doc, 0, -1)), "a\r\rx\ry\r");
    struct Row {
        int Position;
        TCustomRVData* Doc;
        int ItemNo;
        int Offs;
    };
    // The four breaks in the text separate positions 1 and 2 (paragraph), 2 and 3 (into the first
    // cell), 4 and 5 (between the cells), and 6 and 7 (out of the item).
    const Row rows[] = {{1, &doc, 0, 2}, {2, &doc, 1, 0}, {3, cells.Cells[0].get(), 0, 1},
        {4, cells.Cells[0].get(), 0, 2}, {5, cells.Cells[1].get(), 0, 1}, {6, cells.Cells[1].get(), 0, 2},
        {7, &doc, 1, 1}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Position);
        const Located at = Locate(doc, row.Position, false);
        ASSERT_TRUE(at.Found);
        EXPECT_EQ(at.Doc, row.Doc);
        EXPECT_EQ(at.ItemNo, row.ItemNo);
        EXPECT_EQ(at.Offs, row.Offs);
    }
    EXPECT_FALSE(Locate(doc, 8, false).Found);
    EXPECT_EQ(CheckAgainstWalk(doc), 7);
    // Without the cells telling where they sit, the position is found by walking the items.
    cells.Cells[1]->ReportsParent = false;
    int position = -1;
    ASSERT_TRUE(FindLinearPos(doc, 0, 2, *cells.Cells[1], position));
    // Offset 2 in the second cell is the place behind "y", the same position 6 as in the table
    // above.
    EXPECT_EQ(position - 1, 6);
}

TEST(RVLinear, CachedSumsFollowChangesOfNestedDocuments)
{
    TestDoc doc;
    AddText(doc, "a");
    TwoCellItem& cells = AddTwoCells(doc, "x", "y");
    AddText(doc, "z");
    // Asked before the edits, so that sums kept from this call would show up as stale later. The
    // nine characters of "a\r\rx\ry\r\rz" plus one make 10.
    EXPECT_EQ(GetLinearDocLength(doc), 10);
    // The edit touches the cell alone, yet the outer length must grow by two, from 10 to 12.
    cells.Cells[0]->SetItemTextRaw(0, "xxx");
    EXPECT_EQ(GetLinearDocLength(doc), 12);
    EXPECT_EQ(Narrow(GetLinearTextRangeW(doc, 0, -1)), "a\r\rxxx\ry\r\rz");
    AddText(*cells.Cells[1], "w");
    EXPECT_EQ(Narrow(GetLinearTextRangeW(doc, 0, -1)), "a\r\rxxx\ry\rw\r\rz");
    CheckAgainstWalk(doc);
}

TEST(RVLinear, UnicodeTextComesBackAsUtf16)
{
    auto style = MakeStyleSheet(2, 1);
    style->TextStyles()[1].Unicode = true;
    TestDoc doc(style.get());
    AddText(doc, "ab");
    auto item = Text(doc, 1, true);
    // The flag has to match the raw UTF-16 text stored with the item below.
    item->ItemOptions |= rvioUnicode;
    doc.AddItemAsIs(WideStringToRawUnicode(u"Привет"), std::move(item));
    EXPECT_EQ(GetLinearDocLength(doc) - 1, 8);
    EXPECT_EQ(GetLinearTextRangeW(doc, 1, 4), u"bПри");
    // The 8-bit form goes through the style's code page, which has no Cyrillic.
    EXPECT_EQ(GetLinearTextRangeA(doc, 1, 4), "b???");
}

// Random documents of text (8-bit and UTF-16), pictures, tabs, line breaks and two-cell items
// nested two deep: every lookup agrees with the walk, also after changes.
TEST(RVLinear, CachedLookupsAgreeWithTheWalkOnRandomDocuments)
{
    auto style = MakeStyleSheet(2, 1);
    style->TextStyles()[1].Unicode = true;
    // A fixed seed gives the same documents on each run, so a failing round can be repeated.
    std::mt19937 random(20240617);
    // Drawn once a statement at most, so that every compiler builds the same documents.
    auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // A std::function, because the lambda has to call itself for the cells.
    std::function<void(TCustomRVData&, int)> fill = [&](TCustomRVData& doc, int depth) {
        const int count = 1 + pick(8);
        for (int i = 0; i < count; ++i) {
            const bool sameAsPrev = i > 0 && pick(2) == 0;
            const bool lineBreak = i > 0 && !sameAsPrev && pick(3) == 0;
            // The case for two cells is 5, which pick(5) cannot give, so the recursion stops at
            // depth 2. Values 3 and 4 fall to the default and make 8-bit text more frequent.
            switch (pick(depth < 2 ? 6 : 5)) {
            case 0: AddItem<TRVGraphicItemInfo>(doc, sameAsPrev); break;
            case 1: AddItem<TRVTabItemInfo>(doc, sameAsPrev); break;
            case 2: {
                auto item = Text(doc, 1, sameAsPrev, lineBreak);
                item->ItemOptions |= rvioUnicode;
                // Between 0 and 3 characters, so empty text items occur too.
                doc.AddItemAsIs(WideStringToRawUnicode(std::u16string(pick(4), u'é')), std::move(item));
                break;
            }
            case 5: {
                TwoCellItem& cells = AddTwoCells(doc, "", "");
                fill(*cells.Cells[0], depth + 1);
                // Half the time the second cell keeps no items at all, a case the lookups must
                // step over.
                if (pick(2))
                    fill(*cells.Cells[1], depth + 1);
                break;
            }
            default: {
                const char letter = static_cast<char>('a' + pick(26));
                AddText(doc, std::string(pick(5), letter), sameAsPrev, lineBreak);
            }
            }
        }
    };
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        TestDoc doc(style.get());
        fill(doc, 0);
        CheckAgainstWalk(doc);
        // A change deep inside moves every later position.
        doc.SetItemTextRaw(0, doc.GetItem(0)->IsUnicode() ? std::string("x\0", 2) : std::string("xyz"));
        CheckAgainstWalk(doc);
    }
}

// --- the control routines --------------------------------------------------------------------------

struct LinearEditor : EditorFixture {
};

TEST(RVLinearEditor, CaretAndSelectionAsLinearPositions)
{
    LinearEditor f;
    f.Load("ab\ncd|2:ěš");
    f.SetCaret(0, 1);
    EXPECT_EQ(GetLinearCaretPos(f.editor), 0);
    EXPECT_EQ(GetLinearLength(f.editor), 7);
    // Position 4 is behind "a", "b", the break and "c", hence item 1, offset 2.
    SetLinearCaretPos(f.editor, 4);
    EXPECT_EQ(f.Caret(), "1:2");
    EXPECT_EQ(GetLinearCaretPos(f.editor), 4);
    // Beyond the end nothing moves.
    SetLinearCaretPos(f.editor, 8);
    EXPECT_EQ(f.Caret(), "1:2");
    // A backward selection has a negative length.
    f.Select(2, 2, 0, 2);
    int start = -1, length = 0;
    GetLinearSelection(f.editor, start, length);
    // The start is where the selection began, behind "ě" at position 6; it ends behind "a" at 1,
    // so the length is 1 - 6 = -5.
    EXPECT_EQ(start, 6);
    EXPECT_EQ(length, -5);
    SetLinearSelection(f.editor, 1, 3);
    GetLinearSelection(f.editor, start, length);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(length, 3);
    EXPECT_EQ(GetLinearTextW(f.editor, 0, -1), u"ab\rcděš");
    // Two letters come back as two bytes in an 8-bit code page, not as UTF-8.
    EXPECT_EQ(GetLinearText(f.editor, 5, 2), "\xEC\x9A");
}

TEST(RVLinearEditor, SelectionAcrossTwoCellsDoesNothing)
{
    LinearEditor f;
    f.Load("a");
    TRVEditRVData& data = f.Data();
    auto item = std::make_unique<TwoCellItem>(&data);
    AddText(*item->Cells[0], "x");
    AddText(*item->Cells[1], "y");
    data.AddItemAsIs("", std::move(item));
    // The item was added straight to the data, so the editor is formatted again before anything is
    // selected.
    f.editor.Format();
    // A known selection is set first, so that an unchanged one can be recognised afterwards.
    f.Select(0, 1, 0, 2);
    // Position 3 is in front of "x" in the first cell and 3 + 2 = 5 in front of "y" in the second,
    // so the two ends lie in different documents.
    SetLinearSelection(f.editor, 3, 2);
    int start = -1, length = -1;
    GetLinearSelection(f.editor, start, length);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 1);
}

} // namespace
