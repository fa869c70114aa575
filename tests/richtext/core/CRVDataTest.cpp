// The document item list: paragraph rules, text, checkpoints, merging, unused styles, nested
// positions, list markers and the RVF record loop.
#include "richtext/core/CRVData.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVFMisc.h"
#include "RVDocTestSupport.h"
#include "RVTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Builds a 4 by 4 picture item whose paragraph number is set before it is handed over. A ParaNo of
// -1 asks AddItem to continue the current paragraph, while 0 or more asks for a new one.
std::unique_ptr<TCustomRVItemInfo> Picture(TCustomRVData* doc, int paraNo)
{
    auto item = std::make_unique<TRVGraphicItemInfo>(
        doc, std::make_unique<TRVBitmapGraphic>(qv::Bitmap(4, 4)), rvvaBaseline);
    item->ParaNo = paraNo;
    return item;
}

// Builds a horizontal line item. Its default ParaNo is 0, since such an item takes up a whole line
// and starts a paragraph anyway.
std::unique_ptr<TCustomRVItemInfo> Line(TCustomRVData* doc, int paraNo = 0)
{
    auto item = std::make_unique<TRVBreakItemInfo>(doc, 1, rvbrsLine, qv::clNone);
    item->ParaNo = paraNo;
    return item;
}

// Builds a text item for AddItem with style and paragraph already set, so tests can pass through
// AddItem's paragraph rules instead of AddText's.
std::unique_ptr<TCustomRVItemInfo> Text(TCustomRVData* doc, int styleNo, int paraNo)
{
    auto item = TextItemClass(doc);
    item->StyleNo = styleNo;
    item->ParaNo = paraNo;
    return item;
}

// The document is given a raw pointer to the style sheet. Members are destroyed in reverse order,
// so style must stay declared before doc to outlive it.
struct DocFixture : ::testing::Test {
    std::unique_ptr<TRVStyle> style = MakeStyleSheet();
    TestDoc doc{style.get()};
};

} // namespace

TEST_F(DocFixture, AddItemPlacesParagraphsAndLines)
{
    // An empty document has no paragraph to continue, so the request of -1 turns into a paragraph
    // start with number 0.
    doc.AddItem("p", Picture(&doc, -1));
    EXPECT_EQ(doc.GetItemPara(0), 0);
    EXPECT_TRUE(doc.IsParaStart(0));

    doc.AddItem("", Line(&doc));
    // The -1 cannot be honoured after the line at index 1: the text starts a paragraph of its own,
    // with number 0 as the line before it has.
    doc.AddItem("after", Text(&doc, 0, -1));
    EXPECT_TRUE(doc.IsParaStart(2)) << "nothing continues a horizontal line";
    EXPECT_EQ(doc.GetItemPara(2), 0);

    doc.AddItem("same", Text(&doc, 1, -1));
    EXPECT_TRUE(doc.GetItem(3)->GetSameAsPrev());

    // Six AddItem calls end in seven items. The marker lands at 4, and because the picture opens
    // paragraph 2 straight after it, an empty text item is put in at 5 and the picture moves to 6.
    auto marker = std::make_unique<TRVMarkerItemInfo>(&doc, -1, 0, 1, false);
    marker->ParaNo = 1;
    doc.AddItem("", std::move(marker));
    doc.AddItem("q", Picture(&doc, 2));
    ASSERT_EQ(doc.GetItemCount(), 7);
    EXPECT_EQ(doc.GetItem(5)->StyleNo, 0) << "an empty text item keeps the marker company";
    EXPECT_TRUE(doc.GetItem(5)->GetSameAsPrev());
    EXPECT_EQ(doc.GetItemTextRaw(5), "");
    EXPECT_TRUE(doc.IsParaStart(6));
    EXPECT_EQ(doc.GetItemPara(6), 2);

    // With new paragraphs disallowed, a text asking for paragraph 3 becomes a line break (GetBR)
    // but still records number 3.
    doc.SetAllowNewParagraphs(false);
    doc.AddItem("br", Text(&doc, 0, 3));
    EXPECT_TRUE(doc.GetItem(7)->GetBR());
    EXPECT_EQ(doc.GetItemPara(7), 3);
    doc.AddItem("", Line(&doc));
    EXPECT_TRUE(doc.IsParaStart(8)) << "a whole-line item always starts a paragraph";
}

TEST_F(DocFixture, PendingCheckpointGoesToTheNextItem)
{
    EXPECT_EQ(doc.AddCheckpoint("first", true, TRVTag::FromInt(7)), 0);
    // Only one checkpoint can be pending. This second call returns the same index 0 and leaves
    // "first" in place, which the name check below confirms.
    EXPECT_EQ(doc.AddCheckpoint("second", false), 0);
    doc.AddText("a", 0, 0);
    // The return value is the index of the item that will receive the checkpoint. One item exists
    // here, so it is 1.
    EXPECT_EQ(doc.AddCheckpoint("third", false), 1);
    doc.AddText("b", 0, 0);
    ASSERT_NE(doc.GetItemCheckpoint(0), nullptr);
    EXPECT_EQ(doc.GetItemCheckpoint(0)->Name, "first");
    EXPECT_EQ(doc.GetItemCheckpoint(0)->Tag.Value, 7);
    EXPECT_EQ(doc.FirstCheckpoint, doc.GetItemCheckpoint(0));
    EXPECT_EQ(doc.LastCheckpoint, doc.GetItemCheckpoint(1));
    // Item 1 has a checkpoint of its own, yet the one on item 0 is returned, so the search begins
    // strictly before the given index.
    EXPECT_EQ(doc.FindCheckpointBefore(1), doc.GetItemCheckpoint(0));
    EXPECT_EQ(doc.CheckpointCount, 2);
    // Deleting an item takes its checkpoint out of the document's list as well, so both ends of
    // the list then point at the one that remains.
    doc.DeleteItems(0, 1);
    EXPECT_EQ(doc.CheckpointCount, 1);
    EXPECT_EQ(doc.FirstCheckpoint, doc.LastCheckpoint);
    TRVTag tag;
    std::string name;
    bool raise = true;
    EXPECT_THROW(doc.GetCheckpointInfo(nullptr, tag, name, raise), EZozaRizaError);
}

TEST_F(DocFixture, AddTextReplacesTabsAndConvertsCodePages)
{
    // With SpacesInTab at 0, AddText drops the tab and stores "ab". With 4, the tab becomes four
    // spaces.
    struct Case {
        int spaces;
        const char* stored;
    } cases[] = {{0, "ab"}, {4, "a    b"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spaces);
        TestDoc d(style.get());
        style->SpacesInTab = c.spaces;
        d.AddText("a\tb", 0, 0);
        EXPECT_EQ(d.GetItemTextRaw(0), c.stored);
    }
    style->SpacesInTab = 0;
    // The last paragraph's default text style is 8-bit Windows-1250: UTF-16 text is converted.
    style->TextStyles()[1].Charset = qv::EASTEUROPE_CHARSET;
    // Making style 1 the paragraph's default lets the text added below with style -1 find its code
    // page through the paragraph.
    style->ParaStyles()[0].DefStyleNo = 1;
    doc.AddText("x", 0, 0);
    doc.AddTextW(Raw(u"\u010D\u0161"), -1, -1);
    // In Windows-1250, U+010D is byte E8 and U+0161 is byte 9A, so two UTF-16 characters are
    // stored as two bytes.
    EXPECT_EQ(doc.GetItemTextRaw(1), "\xE8\x9A");
    // The item keeps the INT_MAX marker rather than the number 1, although style 1 decided the
    // conversion. Code that reads StyleNo must not use it directly as an index into the text
    // styles.
    EXPECT_EQ(doc.GetItem(1)->StyleNo, INT_MAX);
    EXPECT_FALSE(doc.GetItem(1)->IsUnicode());
    // A Unicode style keeps UTF-16 and measures in characters.
    style->TextStyles()[2].Unicode = true;
    // The opposite direction: the single byte E8 is widened to U+010D. The raw text then takes two
    // bytes, but the length is 1, and GetItemTextA converts it back to E8.
    doc.AddTextA("\xE8", 2, 0);
    EXPECT_TRUE(doc.GetItem(2)->IsUnicode());
    EXPECT_EQ(doc.GetItemTextRaw(2), Raw(u"\u010D"));
    EXPECT_EQ(doc.GetItemLength(2), 1);
    EXPECT_EQ(doc.GetItemTextA(2), "\xE8");
}

TEST_F(DocFixture, OffsetsAndDeletion)
{
    doc.AddText("", 0, 0);
    doc.AddItem("p", Picture(&doc, -1));
    // Text offsets start at 1, so even an empty text item ends at 1. A picture has just two
    // positions, 0 before it and 1 after it.
    EXPECT_EQ(doc.GetOffsAfterItem(0), 1);
    EXPECT_EQ(doc.GetOffsBeforeItem(1), 0);
    EXPECT_EQ(doc.GetOffsAfterItem(1), 1);
    for (int i = 0; i < 5; ++i)
        doc.AddText(std::to_string(i), 0, 0);
    // The count is cut to what exists. The five texts sit at indexes 2 to 6, so deleting ten from
    // 5 removes "3" and "4" and leaves "2" last, at index 4.
    doc.DeleteItems(5, 10);
    ASSERT_EQ(doc.GetItemCount(), 5);
    EXPECT_EQ(doc.GetItemTextRaw(4), "2");
    // Five items are left, so index 5 is one past the end and throws instead of returning false.
    EXPECT_THROW(doc.GetPageBreakBefore(5), EZozaRizaError);
}

TEST_F(DocFixture, PageBreakOfAListParagraphBelongsToItsMarker)
{
    doc.AddText("a", 0, 0);
    // The marker is inserted in front of the text, which moves from index 0 to index 1.
    doc.SetListMarker(0, -1, 0, 1, 0, false);
    ASSERT_EQ(doc.GetItem(0)->StyleNo, rvsListMarker);
    // The call names the text, but the flag is stored on the marker at 0, the item that starts the
    // paragraph. Reading is not redirected: asking item 1 gives false.
    doc.SetPageBreakBefore(1, true);
    EXPECT_TRUE(doc.GetPageBreakBefore(0));
    EXPECT_FALSE(doc.GetPageBreakBefore(1));
}

TEST_F(DocFixture, ExpandToParas)
{
    doc.AddText("0", 0, 0);
    doc.AddText("1", 0, 0);
    // Item 2 starts a paragraph and items 3 to 5 continue it, while 0, 1 and 6 are paragraphs by
    // themselves.
    for (int i = 2; i <= 5; ++i)
        doc.AddText(std::to_string(i), 0, i == 2 ? 0 : -1);
    doc.AddText("6", 0, 0);
    int first = 0, last = 0;
    // The range 3 to 3 grows back to the paragraph start at 2 and forward to 5, the last item
    // before the next start at 6.
    doc.ExpandToParas(3, 3, first, last);
    EXPECT_EQ(first, 2);
    EXPECT_EQ(last, 5);
    // Here the paragraph reaches both ends of the document, so the search has to stop at index 0
    // and at the last item with no neighbouring paragraph to mark the border.
    TestDoc one(style.get());
    one.AddText("a", 0, 0);
    one.AddText("b", 0, -1);
    one.ExpandToParas(1, 1, first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 1);
}

TEST_F(DocFixture, CanMergeTextItems)
{
    // Each case describes two neighbouring text items and whether they may be joined. An empty
    // first item lifts the style and checkpoint obstacles: it has no characters to keep in another
    // style, and a checkpoint on the second item would still stand at the start of the joined
    // text.
    struct Case {
        const char* name;
        const char* text1;
        int style1;
        const char* text2;
        int style2;
        bool sameAsPrev;
        const char* hint2;
        bool checkpoint2;
        bool expected;
    } cases[] = {
        {"empty first, other style", "", 0, "b", 3, true, "", false, true},
        {"styles differ", "a", 0, "b", 3, true, "", false, false},
        {"equal", "a", 1, "b", 1, true, "", false, true},
        {"new paragraph", "a", 1, "b", 1, false, "", false, false},
        {"hints differ", "a", 1, "b", 1, true, "h", false, false},
        {"checkpoint", "a", 1, "b", 1, true, "", true, false},
        {"checkpoint on empty", "", 1, "b", 1, true, "", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestDoc d(style.get());
        d.AddText(c.text1, c.style1, 0);
        // The checkpoint is added between the two texts, so it stays pending and lands on the
        // second item.
        if (c.checkpoint2)
            d.AddCheckpoint("cp", false);
        // Paragraph -1 continues the first item's paragraph; 0 starts a new one, which rules out
        // joining.
        d.AddText(c.text2, c.style2, c.sameAsPrev ? -1 : 0);
        d.GetItem(1)->Hint = c.hint2;
        EXPECT_EQ(d.CanMergeTextItems(0, d.GetItem(0), d.GetItem(1), false), c.expected);
        if (c.expected) {
            d.MergeTextItems(0);
            EXPECT_EQ(d.GetItemCount(), 1);
            // The joined item has the second item's style. This matters in the case with an empty
            // first item, where the result must be style 3 and not 0.
            EXPECT_EQ(d.GetItem(0)->StyleNo, c.style2);
            EXPECT_EQ(d.GetItemTextRaw(0), std::string(c.text1) + c.text2);
        }
    }
    // The protection flag forbids joining even for two items that are otherwise equal, in the same
    // style and paragraph.
    style->TextStyles()[4].Protection = rvprConcateProtect;
    doc.AddText("a", 4, 0);
    doc.AddText("b", 4, -1);
    EXPECT_FALSE(doc.CanMergeTextItems(0, doc.GetItem(0), doc.GetItem(1), false));
}

TEST_F(DocFixture, JoiningKeepsEncodingTagHintAndBookmark)
{
    style->TextStyles()[2].Unicode = true;
    // Both joins: the one at an index, and the one over a range.
    for (bool range : {false, true}) {
        SCOPED_TRACE(range);
        // Runs the same join by either route. MergeTextItems(0) joins item 0 with the one after
        // it; the range form covers the whole document and decides by itself what can be joined.
        auto join = [&](TestDoc& d) {
            if (range)
                d.MergeAdjacentTextItems(0, d.GetItemCount() - 1);
            else
                d.MergeTextItems(0);
        };
        // An empty 8-bit item gives way to the Unicode item with text, which starts its paragraph.
        TestDoc wide(style.get());
        // Added before any item exists, this checkpoint goes to the empty text, the item whose
        // content is given up in the join.
        wide.AddCheckpoint("start", false);
        wide.AddText("", 0, 1);
        wide.AddTextW(Raw(u"\u010D"), 2, -1);
        wide.GetItem(1)->Tag = TRVTag::FromInt(7);
        wide.GetItem(1)->Hint = "h";
        // The two items differ in style and encoding, which is acceptable only because the first
        // has no text to convert.
        ASSERT_TRUE(wide.CanMergeTextItems(0, wide.GetItem(0), wide.GetItem(1), false));
        join(wide);
        ASSERT_EQ(wide.GetItemCount(), 1);
        EXPECT_TRUE(wide.GetItem(0)->IsUnicode());
        EXPECT_EQ(wide.GetItemTextRaw(0), Raw(u"\u010D"));
        EXPECT_EQ(wide.GetItem(0)->StyleNo, 2);
        EXPECT_EQ(wide.GetItem(0)->ParaNo, 1);
        EXPECT_TRUE(wide.IsParaStart(0));
        EXPECT_EQ(wide.GetItem(0)->Tag.Value, 7);
        EXPECT_EQ(wide.GetItem(0)->Hint, "h");
        ASSERT_NE(wide.GetItemCheckpoint(0), nullptr);
        EXPECT_EQ(wide.GetItemCheckpoint(0)->Name, "start");
        // Text, tag and hint come from the second item, but the paragraph start and the checkpoint
        // come from the first. The checkpoint's back pointer has to name the surviving item, or it
        // would refer to a destroyed one.
        EXPECT_EQ(wide.GetItemCheckpoint(0)->OwnerItem, wide.GetItem(0));
        EXPECT_EQ(wide.FirstCheckpoint, wide.GetItemCheckpoint(0));

        // The bookmark of an empty item joined onto text stays, on the text.
        TestDoc marked(style.get());
        marked.AddText("a", 0, 0);
        marked.AddCheckpoint("end", false);
        // The reverse of the case above: the empty item is now the second one and holds the
        // checkpoint, which must move back onto "a".
        marked.AddText("", 0, -1);
        join(marked);
        ASSERT_EQ(marked.GetItemCount(), 1);
        ASSERT_NE(marked.GetItemCheckpoint(0), nullptr);
        EXPECT_EQ(marked.GetItemCheckpoint(0)->Name, "end");
        EXPECT_EQ(marked.CheckpointCount, 1);

        // Two bookmarks stay on two items.
        TestDoc both(style.get());
        both.AddCheckpoint("one", false);
        both.AddText("", 0, 0);
        both.AddCheckpoint("two", false);
        both.AddText("b", 0, -1);
        // An item holds one checkpoint, so joining would lose "one" or "two". The empty first text
        // does not help here.
        EXPECT_FALSE(both.CanMergeTextItems(0, both.GetItem(0), both.GetItem(1), false));
        // Only the range form is run, because it tests each pair itself and must leave both items
        // alone. MergeTextItems is called in these tests only after CanMergeTextItems has agreed.
        if (range) {
            join(both);
            EXPECT_EQ(both.GetItemCount(), 2);
        }
    }
}

TEST_F(DocFixture, AddTextWithoutAStyleSheetKeepsUTF16)
{
    // With no style sheet there is no style to say whether style 0 is Unicode and no code page to
    // convert to, so the UTF-16 text is kept as it is, two characters long.
    TestDoc bare;
    bare.AddTextW(Raw(u"a\u0436"), 0, 0);
    EXPECT_TRUE(bare.GetItem(0)->IsUnicode());
    EXPECT_EQ(bare.GetItemTextRaw(0), Raw(u"a\u0436"));
    EXPECT_EQ(bare.GetItemLength(0), 2);
}

TEST_F(DocFixture, MergeAdjacentTextItemsJoinsRunsInOrder)
{
    doc.AddText("a", 0, 0);
    doc.AddText("b", 0, -1);
    doc.AddText("c", 1, -1);
    doc.AddText("d", 1, -1);
    doc.AddText("e", 1, -1);
    doc.AddItem("p", Picture(&doc, -1));
    doc.AddText("f", 1, -1);
    doc.AddText("", 2, -1);
    // Bounds outside the document are cut to its ends. Eight items become four: "ab", "cde", the
    // picture, and "f" with the empty text absorbed. The picture separates the two style 1 runs,
    // so "f" does not join "cde".
    doc.MergeAdjacentTextItems(-5, 100);
    ASSERT_EQ(doc.GetItemCount(), 4);
    EXPECT_EQ(doc.GetItemTextRaw(0), "ab");
    EXPECT_EQ(doc.GetItemTextRaw(1), "cde");
    EXPECT_EQ(doc.GetItemTextRaw(3), "f");
    // The picture moved from index 5 to 2. Looking it up by pointer must give the new index, not
    // one remembered from before the joins.
    EXPECT_EQ(doc.GetItemNo(doc.GetItem(2)), 2);
}

TEST_F(DocFixture, DeleteUnusedTextStylesRenumbersEveryReference)
{
    style->TextStyles()[1].NextStyleNo = 3;
    style->TextStyles()[0].NextStyleNo = 3;
    style->DefUnicodeStyle = 3;
    style->ParaStyles()[0].DefStyleNo = 3;
    doc.AddText("a", 0, 0);
    doc.AddText("b", 3, -1);
    // Only styles 0 and 3 are used by items. The ones between them go, so 3 becomes 1, and each
    // stored number 3 that survives must become 1 too: in items, in NextStyleNo, in
    // DefUnicodeStyle and in the paragraph styles.
    doc.DeleteUnusedStyles(true, false, false);
    ASSERT_EQ(style->TextStyles().Count(), 2);
    EXPECT_EQ(doc.GetItem(1)->StyleNo, 1);
    EXPECT_EQ(style->TextStyles()[0].NextStyleNo, 1);
    EXPECT_EQ(style->DefUnicodeStyle, 1);
    // Paragraph styles were kept, yet their default text style follows the renumbering.
    EXPECT_EQ(style->ParaStyles()[0].DefStyleNo, 1);
    EXPECT_EQ(style->ParaStyles().Count(), 3);
}

TEST_F(DocFixture, DeleteUnusedStylesRepairsDanglingReferences)
{
    // Style 9 does not exist, so the clean-up resets this reference to -1 instead of trying to
    // renumber it.
    style->TextStyles()[0].SetBaseStyleNo(9);
    // Paragraph style 2 is used by no item and is reached only through this link from style 1.
    style->ParaStyles()[1].NextParaNo = 2;
    doc.AddText("a", 0, 1);
    doc.DeleteUnusedStyles(true, true, false);
    EXPECT_EQ(style->TextStyles()[0].BaseStyleNo(), -1);
    ASSERT_EQ(style->ParaStyles().Count(), 2) << "paragraph 2 is kept through NextParaNo";
    // Style 0 was unused and is deleted, so 1 becomes 0 and 2 becomes 1. The item and the
    // NextParaNo link both follow.
    EXPECT_EQ(doc.GetItemPara(0), 0);
    EXPECT_EQ(style->ParaStyles()[0].NextParaNo, 1);
}

namespace {

// A position inside a fake item: the index of its sub-document.
class FakeStore : public TRVStoreSubRVData {
public:
    explicit FakeStore(int index)
        : Index(index)
    {
    }
    int Index;
    // Negative, zero or positive as this position comes before, at or after the other. The cast
    // requires that both come from a FakeHolder, which holds when positions inside the same item
    // are compared.
    int Compare(const TRVStoreSubRVData& other) const override
    {
        return Index - static_cast<const FakeStore&>(other).Index;
    }
};

// Declared ahead because the cell and its holder refer to each other.
class FakeHolder;

// A minimal nested document. Parent and Holder are plain back pointers that are not owned: the
// holder owns its cells, and the document owns the holder.
class FakeCell : public TCustomRVData {
public:
    FakeCell(TCustomRVData* parent, FakeHolder* holder, int index)
        : Parent(parent)
        , Holder(holder)
        , Index(index)
    {
    }
    // Clearing here, not in the base destructor, lets virtual calls made while items are removed
    // still reach the overrides below, and Parent is still valid for them.
    ~FakeCell() override { Clear(); }
    TCustomRVData* Parent;
    FakeHolder* Holder;
    int Index;
    TRVFlags GetFlags() override { return 0; }
    void SetFlags(TRVFlags) override { }
    TCustomRVData* GetParentData() override { return Parent; }
    // The root is found by climbing through the parent, so a cell nested at any depth gives the
    // outermost document. Comparing positions in two documents depends on them having the same
    // root.
    TCustomRVData* GetRootData() override { return Parent->GetRootData(); }
    TCustomRVData* GetAbsoluteParentData() override { return Parent; }
    TCustomRVData* GetAbsoluteRootData() override { return Parent->GetAbsoluteRootData(); }
    void GetParentInfo(int& itemNo, std::unique_ptr<TRVStoreSubRVData>& location) override;
};

// A non-text item that owns a row of sub-documents, enough to exercise code that walks into nested
// documents or compares positions across them.
class FakeHolder : public TRVNonTextItemInfo {
public:
    FakeHolder(TCustomRVData* parent, int cells)
        : TRVNonTextItemInfo(parent)
        , Parent(parent)
    {
        StyleNo = -300;
        for (int i = 0; i < cells; ++i)
            Cells.push_back(std::make_unique<FakeCell>(parent, this, i));
    }
    TCustomRVData* Parent;
    std::vector<std::unique_ptr<FakeCell>> Cells;
    // A new instance has no cells; the contents are not copied.
    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* d) const override
    {
        return std::make_unique<FakeHolder>(d, 0);
    }
    const char* ClassName() const override { return "FakeHolder"; }
    bool GetBoolValue(int prop) const override { return prop == 9 || TRVNonTextItemInfo::GetBoolValue(prop); }
    // Walks the cells with state as the cursor. First and last ignore the old state; next and
    // previous step from the index in it. With two cells, next from index 0 gives cell 1, and next
    // from 1 gives null.
    TCustomRVData* GetSubRVData(std::unique_ptr<TRVStoreSubRVData>& state, TRVSubRVDataPos pos) override
    {
        // Stays at -1 when a step is asked for without a state, so that call ends the walk like
        // one that runs off either end.
        int index = -1;
        if (pos == rvdFirst)
            index = 0;
        else if (pos == rvdLast)
            index = static_cast<int>(Cells.size()) - 1;
        else if (state)
            index = static_cast<FakeStore&>(*state).Index + (pos == rvdNext ? 1 : -1);
        // Covers an empty holder too: first gives 0, which is not below a size of 0, and last
        // gives -1. Resetting the state keeps a finished walk from being resumed.
        if (index < 0 || index >= static_cast<int>(Cells.size())) {
            state.reset();
            return nullptr;
        }
        state = std::make_unique<FakeStore>(index);
        return Cells[index].get();
    }
};

// Reports where this cell sits in its parent. The item index is looked up at each call, so it
// stays right when items are added or removed before the holder. The body stands here because
// FakeHolder must be complete before its pointer can be passed as an item.
void FakeCell::GetParentInfo(int& itemNo, std::unique_ptr<TRVStoreSubRVData>& location)
{
    itemNo = Parent->GetItemNo(Holder);
    location = std::make_unique<FakeStore>(Index);
}

} // namespace

TEST_F(DocFixture, ComparePositionsAcrossNestedDocuments)
{
    for (int i = 0; i < 3; ++i)
        doc.AddText(std::to_string(i), 0, 0);
    auto holder = std::make_unique<FakeHolder>(&doc, 2);
    // Kept before ownership passes to the document. The object itself does not move, so the
    // pointer stays valid afterwards.
    FakeHolder* table = holder.get();
    holder->ParaNo = 0;
    doc.AddItem("", std::move(holder));
    for (int i = 4; i < 8; ++i)
        doc.AddText(std::to_string(i), 0, 0);
    FakeCell& cell0 = *table->Cells[0];
    FakeCell& cell1 = *table->Cells[1];
    cell0.AddText("in", 0, 0);
    cell1.AddText("in", 0, 0);

    EXPECT_EQ(doc.ComparePositions(4, &doc, 4), 0);
    // Within one document the result is the difference of the item indexes, 2 - 7 = -5.
    EXPECT_EQ(doc.ComparePositions(2, &doc, 7), -5);
    // The cell lies in item 3, so its index ties with the holder. A position inside an item counts
    // as after the item itself, giving 1 here and -1 when the two are swapped below.
    EXPECT_EQ(cell0.ComparePositions(0, &doc, 3), 1);
    EXPECT_LT(cell0.ComparePositions(0, &doc, 5), 0);
    EXPECT_EQ(doc.ComparePositions(3, &cell0, 0), -1);
    // Both cells are in item 3, so the order is decided by FakeStore::Compare: 0 - 1 is negative.
    EXPECT_LT(cell0.ComparePositions(0, &cell1, 0), 0);
    TestDoc other(style.get());
    other.AddText("x", 0, 0);
    // Two documents without a common root have no order, so comparing them throws.
    EXPECT_THROW(doc.ComparePositions(0, &other, 0), EZozaRizaError);

    // The item lies in a cell, but the answer is the index of the top-level item that holds it.
    EXPECT_EQ(doc.FindItemContaining(0, cell1.GetItem(0)), 3);
    int visits = 0;
    EXPECT_TRUE(doc.EnumItems([](TCustomRVData&, int, int& n, std::intptr_t, bool&) { ++n; }, visits, 0));
    // Eight top-level items plus one text in each of the two cells.
    EXPECT_EQ(visits, 10);
    visits = 0;
    EXPECT_FALSE(doc.EnumItems(
        [](TCustomRVData&, int itemNo, int& n, std::intptr_t, bool& cont) {
            ++n;
            // The callback stops the walk at item 3, the holder. Items 0 to 3 give four visits,
            // and EnumItems returns false to tell that it was cut short.
            cont = itemNo != 3;
        },
        visits, 0));
    EXPECT_EQ(visits, 4) << "no sub-document of the item that stopped the walk is visited";
}

TEST_F(DocFixture, SetListMarker)
{
    doc.AddItem("", Line(&doc));
    doc.AddText("a", 0, 0);
    // For the horizontal line, -1 is returned and no marker is inserted, so the count stays at 2.
    EXPECT_EQ(doc.SetListMarker(0, 0, 0, 1, 0, false), -1);
    EXPECT_EQ(doc.GetItemCount(), 2);
    style->ListStyles().Add().Levels.Add();
    // The marker takes index 1 and pushes the text to 2, so the next call has to name item 2.
    EXPECT_EQ(doc.SetListMarker(1, 0, 0, 1, 0, false), 1);
    // The paragraph already has a marker, so that one is changed in place and its index 1 is
    // returned. A second marker would have made four items.
    EXPECT_EQ(doc.SetListMarker(2, 0, 0, 5, 0, true), 1);
    ASSERT_EQ(doc.GetItemCount(), 3);
    int listNo = 0, level = 0, startFrom = 0;
    bool reset = false;
    // Asked about the text at 2, it finds the marker at the start of the paragraph and returns the
    // marker's index.
    EXPECT_EQ(doc.GetListMarker(2, listNo, level, startFrom, reset), 1);
    EXPECT_EQ(startFrom, 5);
    EXPECT_TRUE(reset);
    // The text began the paragraph until the marker was put before it; now it continues the
    // marker.
    EXPECT_TRUE(doc.GetItem(2)->GetSameAsPrev());
    EXPECT_EQ(doc.GetMarkers(false)->Count(), 1);
    doc.Clear();
    EXPECT_EQ(doc.GetMarkers(false), nullptr) << "the emptied marker list is destroyed";
}

TEST_F(DocFixture, MoveItemsFrom)
{
    TestDoc source(style.get());
    source.AddText("a", 0, 0);
    source.AddCheckpoint("cp", true, TRVTag::FromInt(7));
    // The checkpoint can be reached through PendingCheckpoint only until the next item is added
    // and takes it over.
    source.PendingCheckpoint->IsPersistent = true;
    source.AddText("b", 0, -1);
    // The two documents now disagree on how tags are held, so the move is refused. It must be
    // refused before anything is moved, as the unchanged count of 2 shows.
    source.Options = rvoTagsArePChars;
    EXPECT_THROW(doc.MoveItemsFrom(&source), EZozaRizaError);
    EXPECT_EQ(source.GetItemCount(), 2);
    source.Options = 0;
    doc.AddText("x", 0, 0);
    // The moved items are appended in order, giving "x", "a", "b". The checkpoint of "b" leaves
    // the source's list and joins this one, so its owner, both counts and FirstCheckpoint must all
    // agree afterwards.
    doc.MoveItemsFrom(&source);
    ASSERT_EQ(doc.GetItemCount(), 3);
    EXPECT_EQ(source.GetItemCount(), 0);
    EXPECT_EQ(source.CheckpointCount, 0);
    EXPECT_TRUE(doc.GetItem(2)->GetSameAsPrev());
    const TRVCPInfo* moved = doc.GetItemCheckpoint(2);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Name, "cp");
    EXPECT_TRUE(moved->RaiseEvent);
    EXPECT_TRUE(moved->IsPersistent);
    EXPECT_EQ(moved->Tag, TRVTag::FromInt(7));
    EXPECT_EQ(moved->OwnerItem, doc.GetItem(2));
    EXPECT_EQ(doc.FirstCheckpoint, moved);
    EXPECT_EQ(doc.CheckpointCount, 1);
}

TEST_F(DocFixture, RVFRecordsRoundTrip)
{
    style->TextStyles()[1].Unicode = true;
    doc.AddText("Hello", 0, 0);
    doc.GetItem(0)->Hint = "say \"hi\"";
    doc.AddCheckpoint("mark", true, TRVTag::FromInt(3));
    doc.AddTextW(Raw(u"\u010C"), 1, -1);
    doc.AddItem("", Line(&doc));
    auto tab = std::make_unique<TRVTabItemInfo>(&doc);
    tab->TextStyleNo = 2;
    tab->ParaNo = 1;
    tab->Hint = "tab hint";
    doc.AddItem("", std::move(tab));

    TRVMemoryStream stream;
    ASSERT_TRUE(doc.SaveRVFToStream(stream, false, qv::clNone));
    // After the header, each record begins with a style number and the number of lines that follow
    // it. The checkpoint is a record of its own ahead of its item, quotes in a hint are doubled,
    // and U+010C is written as hex digits with the low byte first, 0C01. In the second text
    // record, -1 means that the paragraph continues.
    EXPECT_EQ(StreamText(stream),
        "-8 1 3\r\n"
        "0 1 0 0 0 0 \"say \"\"hi\"\"\"\r\nHello\r\n"
        "-2 1 0 0 0 3 1 0\r\nmark\r\n"
        "1 1 -1 9 3 0\r\n0C01\r\n"
        "-1 0 0 0 0 0 536870911 0 1\r\n"
        "-12 1 1 0 0 0 2\r\nhint=tab hint\r\n");

    TestDoc copy(style.get());
    // Saving left the stream at its end, so it is rewound before being read.
    stream.SetPosition(0);
    int index = 0;
    ASSERT_TRUE(copy.InsertRVFFromStream(stream, index));
    ASSERT_EQ(copy.GetItemCount(), 4);
    EXPECT_EQ(copy.GetItem(0)->Hint, "say \"hi\"");
    EXPECT_EQ(copy.GetItemTextRaw(1), Raw(u"\u010C"));
    EXPECT_TRUE(copy.GetItem(1)->IsUnicode());
    ASSERT_NE(copy.GetItemCheckpoint(1), nullptr);
    EXPECT_EQ(copy.GetItemCheckpoint(1)->Name, "mark");
    EXPECT_TRUE(copy.GetItemCheckpoint(1)->RaiseEvent);
    EXPECT_EQ(copy.CheckpointCount, 1);
    EXPECT_EQ(copy.GetItem(3)->Hint, "tab hint") << "a tab keeps its hint through RVF";
    EXPECT_EQ(static_cast<TRVTabItemInfo*>(copy.GetItem(3))->TextStyleNo, 2);
}

TEST_F(DocFixture, BadRVFFailsWithoutCrashing)
{
    // In order: five lines announced but one present; a binary size of 7FFFFFFF with no data
    // behind it; a line style of 99; a record that does not start with a number; and three hex
    // digits, which cannot form whole bytes.
    const char* inputs[] = {
        "-8 1 3\r\n0 5 0 0 0 0\r\nonly one line\r\n",
        "-8 1 3\r\n-3 3 0 0 2 0 0\r\nname\r\nTBitmap\r\n\xFF\xFF\xFF\x7F",
        "-8 1 3\r\n-1 0 0 0 0 0 1 99 1\r\n",
        "-8 1 3\r\nx 1 0 0 0 0\r\n",
        "-8 1 3\r\n-3 4 0 0 0 0 0\r\nname\r\nTBitmap\r\nhint=x\r\nABC\r\n",
    };
    for (const char* input : inputs) {
        SCOPED_TRACE(input);
        TestDoc d(style.get());
        TRVMemoryStream stream;
        stream.WriteString(input);
        stream.SetPosition(0);
        int index = 0;
        EXPECT_FALSE(d.InsertRVFFromStream(stream, index));
    }
    // A record of an unknown kind is skipped with its lines.
    TestDoc d(style.get());
    TRVMemoryStream stream;
    // The line count in the record header lets the reader pass over "skipped" without knowing the
    // kind -999, and go on with the text record after it.
    stream.WriteString("-8 1 3\r\n-999 1 0 0 0 0\r\nskipped\r\n0 1 0 0 0 0\r\nkept\r\n");
    stream.SetPosition(0);
    int index = 0;
    EXPECT_TRUE(d.InsertRVFFromStream(stream, index));
    ASSERT_EQ(d.GetItemCount(), 1);
    EXPECT_EQ(d.GetItemTextRaw(0), "kept");
}

TEST_F(DocFixture, AddTextBlockSplitsParagraphsTabsAndPages)
{
    style->SpacesInTab = 0;
    // Paragraph number 1 is for the first paragraph and 2 for those after it. CR LF counts as one
    // break. The form feed right after a line break closes an empty paragraph, and "d" then starts
    // with a page break; the final LF and CR LF leave one more empty paragraph before "e".
    ASSERT_TRUE(doc.AddTextBlock("a\tb\r\nc\n\fd\n\r\ne", 0, 1, 2));
    const struct {
        int styleNo;
        const char* text;
        int paraNo;
        bool paraStart;
        bool pageBreak;
    } expected[] = {{0, "a", 1, true, false}, {rvsTab, "", 1, false, false}, {0, "b", 1, false, false},
        {0, "c", 2, true, false}, {0, "", 2, true, false}, {0, "d", 2, true, true}, {0, "", 2, true, false},
        {0, "e", 2, true, false}};
    ASSERT_EQ(doc.GetItemCount(), static_cast<int>(std::size(expected)));
    for (int i = 0; i < doc.GetItemCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(doc.GetItem(i)->StyleNo, expected[i].styleNo);
        EXPECT_EQ(doc.GetItemTextRaw(i), expected[i].text);
        EXPECT_EQ(doc.GetItemPara(i), expected[i].paraNo);
        EXPECT_EQ(doc.IsParaStart(i), expected[i].paraStart);
        EXPECT_EQ(doc.GetPageBreakBefore(i), expected[i].pageBreak);
    }
}

TEST_F(DocFixture, LoadRTFFileNeedsImportSettings)
{
    // A document without a control has no RTF import settings.
    EXPECT_EQ(doc.LoadRTFFile("x.rtf"), 6);
}

TEST_F(DocFixture, DeeplyNestedNotesAreRefused)
{
    // Builds the stream from the inside out: each turn wraps what has been made so far as the
    // binary content of one more note record.
    auto nested = [](int depth) {
        std::string body = "-8 1 3\r\n";
        for (int k = 0; k < depth; ++k) {
            // Eight lines are announced, but seven are text, the last of them empty. The binary
            // block that follows counts as the eighth.
            std::string record = "-8 1 3\r\n-203 8 0 0 2 0 0\r\n0\r\n0\r\n0\r\nno-protect\r\n0\r\n1\r\n\r\n";
            // The size is that of the inner body, taken before the body is wrapped. In the first
            // turn it is the 8 bytes of the header line, written below as 08 00 00 00, low byte
            // first.
            const std::uint32_t size = static_cast<std::uint32_t>(body.size());
            for (int i = 0; i < 4; ++i)
                record += static_cast<char>((size >> (8 * i)) & 0xFF);
            body = record + body;
        }
        return body;
    };
    // Ten levels must load and 300 must be refused with a plain false, so the nesting limit has to
    // lie between them.
    for (auto [depth, ok] : {std::pair{10, true}, std::pair{300, false}}) {
        SCOPED_TRACE(depth);
        TestDoc d(style.get());
        d.RVFOptions = rvfoSaveBinary;
        TRVMemoryStream stream;
        stream.WriteString(nested(depth));
        stream.SetPosition(0);
        int index = 0;
        EXPECT_EQ(d.InsertRVFFromStream(stream, index), ok);
    }
}

namespace {

// A line item that counts its destructions.
struct CountedLine : TRVBreakItemInfo {
    explicit CountedLine(TCustomRVData* doc, int* freed) : TRVBreakItemInfo(doc), Freed(freed) {}
    ~CountedLine() override { ++*Freed; }
    int* Freed;
};

} // namespace

TEST_F(DocFixture, ItemEntriesKeepTheirOrderThroughChangesAnywhere)
{
    // Random insertions, removals and moves of entries at scattered and repeated places, checked
    // against a vector of their texts; every entry holds an item that counts its destruction.
    int freed = 0;
    int made = 0;
    std::vector<std::string> model;
    {
        // The inner block destroys the lists before the last check, which compares the totals of
        // items made and freed.
        TRVItemEntries entries;
        // The fixed seed makes each run repeat the same steps, so a step number in a failure
        // message can be reproduced.
        unsigned seed = 12345;
        // A linear congruential generator. Its low bits repeat with short periods, so the lowest
        // eight are shifted away before the remainder is taken. A bound of 0 gives 0 and avoids a
        // division by zero.
        auto next = [&seed](unsigned bound) {
            seed = seed * 1103515245u + 12345u;
            return bound ? (seed >> 8) % bound : 0u;
        };
        auto entry = [&](const std::string& text) {
            ++made;
            return TRVItemEntry{text, std::make_unique<CountedLine>(&doc, &freed)};
        };
        for (int step = 0; step < 3000; ++step) {
            // Turns of mostly insertions, which fill the gap up, and of everything.
            const unsigned op = (step / 500) % 2 == 0 && next(4) != 0 ? next(5) : next(10);
            // Ranges from 0 to the size inclusive, so inserting at the very end is covered.
            // Erasing needs an existing entry, hence the separate test of at < model.size()
            // further down.
            const size_t at = next(model.size() + 1);
            const std::string text = std::to_string(step);
            if (op < 4) {
                entries.insert(entries.begin() + std::ptrdiff_t(at), entry(text));
                model.insert(model.begin() + std::ptrdiff_t(at), text);
            } else if (op < 5) {
                entries.push_back(entry(text));
                model.push_back(text);
            } else if (op < 6 && !model.empty()) {
                // A range taken out and put back elsewhere, as a moved block of paragraphs is.
                const size_t from = next(unsigned(model.size()));
                // Between one and five entries, never past the end. With ten entries and from = 8,
                // min(2, 5) is 2, so the count is 1 or 2.
                const size_t count = 1 + next(unsigned(std::min<size_t>(model.size() - from, 5)));
                std::vector<TRVItemEntry> taken(std::make_move_iterator(entries.begin() + std::ptrdiff_t(from)),
                    std::make_move_iterator(entries.begin() + std::ptrdiff_t(from + count)));
                // The items now belong to taken, so erasing removes only emptied entries and must
                // not raise the destruction count.
                entries.erase(entries.begin() + std::ptrdiff_t(from), entries.begin() + std::ptrdiff_t(from + count));
                std::vector<std::string> texts(model.begin() + std::ptrdiff_t(from),
                    model.begin() + std::ptrdiff_t(from + count));
                model.erase(model.begin() + std::ptrdiff_t(from), model.begin() + std::ptrdiff_t(from + count));
                // Drawn after the erasure, because the place has to be valid in the shortened
                // list.
                const size_t to = next(unsigned(model.size() + 1));
                entries.insert(entries.begin() + std::ptrdiff_t(to), std::make_move_iterator(taken.begin()),
                    std::make_move_iterator(taken.end()));
                model.insert(model.begin() + std::ptrdiff_t(to), texts.begin(), texts.end());
            } else if (op < 9 && at < model.size()) {
                const size_t count = 1 + next(unsigned(std::min<size_t>(model.size() - at, 3)));
                entries.erase(entries.begin() + std::ptrdiff_t(at), entries.begin() + std::ptrdiff_t(at + count));
                model.erase(model.begin() + std::ptrdiff_t(at), model.begin() + std::ptrdiff_t(at + count));
            } else if (op == 9 && next(50) == 0) {
                entries.clear();
                model.clear();
            } else if (!model.empty()) {
                // Reserving, whether or not it makes the storage grow, must leave the contents and
                // their order unchanged. Operations that could not be applied to a non-empty list
                // end up here as well.
                entries.reserve(model.size() + next(20));
            }
            ASSERT_EQ(entries.size(), model.size()) << "step " << step;
            // Comparing all entries is slow on a long list, so it is done every 50 steps, or at
            // each step while the list is short and its edge cases are likely. The checks below
            // run each time.
            if (step % 50 == 0 || model.size() < 20) {
                std::vector<std::string> seen;
                for (const TRVItemEntry& e : entries) {
                    seen.push_back(e.Text);
                    ASSERT_TRUE(e.Item);
                }
                ASSERT_EQ(seen, model) << "step " << step;
            }
            if (!model.empty()) {
                ASSERT_EQ(entries.front().Text, model.front());
                ASSERT_EQ(entries.back().Text, model.back());
                // The place may equal the size, so the remainder wraps it to 0 and keeps it a
                // valid index.
                ASSERT_EQ(entries.at(at % model.size()).Text, model[at % model.size()]);
            }
            // Items made less items freed must equal the entries held. An item lost or destroyed
            // too early is thus noticed in the step that caused it.
            ASSERT_EQ(made - freed, int(model.size())) << "step " << step;
        }
        EXPECT_THROW(entries.at(entries.size()), std::out_of_range);

        // Moved away, by construction and by assignment, the entries go whole and the list
        // left behind is empty and takes new entries (the gap must not stay behind with it).
        entries.insert(entries.begin() + std::ptrdiff_t(model.size() / 2), entry("moved"));
        model.insert(model.begin() + std::ptrdiff_t(model.size() / 2), "moved");
        auto texts = [](const TRVItemEntries& list) {
            std::vector<std::string> seen;
            for (const TRVItemEntry& e : list)
                seen.push_back(e.Text);
            return seen;
        };
        TRVItemEntries taken(std::move(entries));
        EXPECT_EQ(texts(taken), model);
        // The standard library leaves most moved-from containers in an unspecified state; here the
        // list is required to be empty and usable.
        EXPECT_EQ(entries.size(), 0u);
        EXPECT_TRUE(entries.empty());
        entries.push_back(entry("again"));
        EXPECT_EQ(texts(entries), std::vector<std::string>{"again"});
        // The target still holds "again". Its item must be destroyed by the assignment, or the
        // final totals would differ.
        entries = std::move(taken);
        EXPECT_EQ(texts(entries), model);
        EXPECT_EQ(taken.size(), 0u);
        taken.insert(taken.begin(), entry("after"));
        EXPECT_EQ(texts(taken), std::vector<std::string>{"after"});
    }
    // Both lists are gone by now, so each item must have been destroyed exactly once.
    EXPECT_EQ(freed, made);
}
