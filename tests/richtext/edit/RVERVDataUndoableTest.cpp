// The undoable primitives of the editor's document: edge cases undone and redone to the byte,
// their errors (raised before anything is recorded), ownership of removed items with and without
// recording, list numbering kept across moved ranges, property changes by name, and a long
// seeded run of random primitives undone and redone whole.
#include "RVEditTestSupport.h"

#include "platform/Reflection.h"
#include "richtext/core/RVSeqItem.h"
#include "richtext/edit/RVUndo.h"
#include "richtext/table/RVTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <random>
#include <string>

namespace {

// Adds to EditorFixture one route for changes and two for going back and forth: Act records a
// change as one action, while Undo and Redo also compare the layout they leave with a freshly
// built one.
struct PrimitivesEditor : EditorFixture {
    // Dereferences the pointer unchecked, so the document must already own an undo list when this
    // is called.
    TRVUndoList& UndoList() { return *Data().FUndoList; }

    // One action of what `change` does through the primitives, then a complete format.
    void Act(TRVUndoKind kind, const std::function<void(TRVEditRVData&)>& change)
    {
        // The action is opened before `change` runs, so that every primitive called in it adds its
        // records to this one action and a single Undo takes them all back.
        Data().BeginUndoAction(kind, false);
        change(Data());
        editor.Format();
        editor.Change();
    }
    void Undo()
    {
        editor.Undo();
        ExpectFreshLayout();
    }
    void Redo()
    {
        editor.Redo();
        ExpectFreshLayout();
    }
    // Undoing and redoing reformat no less than a complete format would.
    void ExpectFreshLayout()
    {
        // The layout has to be taken before Format, which rebuilds it and would hide a stale one.
        const std::string after = Layout();
        editor.Format();
        EXPECT_EQ(after, Layout());
    }
    // Records of the last action (0 when there is none).
    int LastActionRecords() { return UndoList().Last() ? UndoList().Last()->Count() : 0; }
};

// Makes the item without its text, which UndoableInsertItem takes as a separate argument. Options
// of 0 make the item start a paragraph; rvioSameAsPrev would make it continue the one before.
std::unique_ptr<TCustomRVItemInfo> NewText(TRVEditRVData& data, int paraNo, TRVItemOptions options)
{
    auto item = TextItemClass(&data);
    item->ParaNo = paraNo;
    item->ItemOptions = options;
    return item;
}

// Sets only the measures. A caller that inserts the picture as a paragraph of its own sets ParaNo
// itself; those that hand it to UndoableModifyItem do not.
std::unique_ptr<TRVGraphicItemInfo> NewPicture(TRVEditRVData& data, int width, int height)
{
    auto picture = std::make_unique<TRVGraphicItemInfo>(&data);
    picture->ImageWidth = width;
    picture->ImageHeight = height;
    picture->Spacing = 0;
    return picture;
}

std::unique_ptr<TRVCPInfo> NewCheckpoint(const std::string& name)
{
    auto checkpoint = std::make_unique<TRVCPInfo>();
    checkpoint->Name = name;
    return checkpoint;
}

// One entry per item in document order, a dot for an item without a checkpoint: six items with D
// at 3 and F at 5 give "...D.F". Names of one letter keep the positions readable.
std::string CheckpointNames(TRVEditRVData& data)
{
    std::string names;
    for (int i = 0; i < data.GetItemCount(); ++i)
        names += data.GetItemCheckpoint(i) ? data.GetItemCheckpoint(i)->Name : std::string(".");
    return names;
}

// One row of the table below. Setup and Check may be null; Change and Expected may not.
struct EdgeCase {
    const char* Name;
    // Loaded at the start and compared with Dump after undoing, so it must be spelled exactly as
    // Dump writes it. A new line starts a paragraph, | parts its items, ^ is a line break, = a
    // page break, #1> a paragraph style and 2: a text style. A {pic} without measures is 20 by 20.
    const char* Notation;
    // Runs before the starting RVF is taken, so what it does belongs to the state that undo must
    // return to.
    std::function<void(PrimitivesEditor&)> Setup;
    std::function<void(TRVEditRVData&)> Change;
    const char* Expected;
    // Checks beyond the notation, after the change (changed true) and after undoing it.
    std::function<void(PrimitivesEditor&, bool changed)> Check;
};

TEST(RVERVDataUndoable, EdgeCasesUndoAndRedoToTheByte)
{
    const EdgeCase cases[] = {
        {"items 3 to 5 come back in order with their checkpoints", "a\nb\nc\nd\ne\nf",
            [](PrimitivesEditor& f) {
                // Items count from 0, so "d" and "f" get the checkpoints and "e" between them has
                // none. The gap shows whether each one returns to its own item.
                f.Data().UndoableAddCheckpoint(3, NewCheckpoint("D"));
                f.Data().UndoableAddCheckpoint(5, NewCheckpoint("F"));
            },
            [](TRVEditRVData& data) {
                // No test here reads `full` afterwards, because Act formats completely whatever
                // the primitive did.
                bool full = false;
                data.UndoableDeleteItems(3, 5, full);
            },
            "a\nb\nc",
            [](PrimitivesEditor& f, bool changed) {
                EXPECT_EQ(CheckpointNames(f.Data()), changed ? "..." : "...D.F");
                EXPECT_EQ(f.Data().CheckpointCount, changed ? 0 : 2);
                // The names by item do not show how the checkpoints are linked, so the chain is
                // walked as well: D must come first and lead to F.
                if (!changed) {
                    EXPECT_EQ(f.Data().FirstCheckpoint->Name, "D");
                    EXPECT_EQ(f.Data().FirstCheckpoint->NextCheckpoint->Name, "F");
                }
            }},
        {"a paragraph of a protected style keeps it", "a\n#2>b|c\nd",
            [](PrimitivesEditor& f) { f.style->ParaStyles()[psTwo].Options |= rvpaoStyleProtect; },
            [](TRVEditRVData& data) {
                bool full = false;
                // The range covers all four items, yet only "a" and "d" change: "b" and "c" are in
                // psTwo, which Setup has protected.
                data.UndoableSetParaNo(0, 3, full, psOne);
            },
            "#1>a\n#2>b|c\n#1>d", nullptr},
        {"a paragraph started inside one gives the rest its style", "a|b|c\nd", nullptr,
            [](TRVEditRVData& data) {
                // Options of 0 make "x" start a paragraph in the middle of a|b|c. "b" and "c" now
                // continue the paragraph of "x" and must take psOne with it, or one paragraph
                // would hold two styles.
                std::string text = "x";
                bool full = false;
                data.UndoableInsertItem(1, text, NewText(data, psOne, 0), false, full);
            },
            "a\n#1>x|b|c\nd",
            [](PrimitivesEditor& f, bool changed) {
                // The inserted item moves "b" from 1 to 2, so the index shifts to look at the same
                // two items, "b" and "c", in both states.
                const int first = changed ? 2 : 1;
                EXPECT_EQ(f.Data().GetItemPara(first), changed ? psOne : psPlain);
                EXPECT_EQ(f.Data().GetItemPara(first + 1), changed ? psOne : psPlain);
            }},
        {"an 8-bit text becomes UTF-16 with its style", "abc", nullptr,
            [](TRVEditRVData& data) {
                // Style and text are two changes in one action. The new text is raw UTF-16, six
                // bytes for the three letters, so undo must bring back both the 8-bit kind and the
                // 8-bit bytes.
                data.UndoableSetStyleNo(0, tsUnicode);
                data.UndoableChangeText(0, WideStringToRawUnicode(u"abc"));
            },
            "2:abc",
            [](PrimitivesEditor& f, bool changed) { EXPECT_EQ(f.Data().GetItem(0)->IsUnicode(), changed); }},
        {"joining takes the paragraph style of the one before", "a\n#1>b|c", nullptr,
            [](TRVEditRVData& data) {
                bool full = false;
                // The second argument asks for joining and the -1 names no style. "c" only
                // continues the paragraph of "b", but has to give up psOne along with it.
                data.UndoableNewLine(1, true, full, -1);
            },
            "a|b|c", nullptr},
        {"splitting with a style", "a|b|^c\nd", nullptr,
            [](TRVEditRVData& data) {
                bool full = false;
                // The split makes "b" a paragraph start. "c" stands behind a line break, which
                // does not end the paragraph, so it takes psTwo too.
                data.UndoableNewLine(1, false, full, psTwo);
            },
            "a\n#2>b|^c\nd", nullptr},
        {"a line break", "a\nb", nullptr,
            [](TRVEditRVData& data) {
                bool full = false;
                data.UndoableSetBR(1, true, full);
            },
            "a|^b", nullptr},
        {"joining at a line break keeps it for undo", "a|^b|c\n=d", nullptr,
            [](TRVEditRVData& data) {
                // "b" loses its line break and "d" its page break when they are joined to what
                // stands before them. The result shows neither, so undo can restore them only from
                // the records.
                bool full = false;
                data.UndoableNewLine(1, true, full, -1);
                data.UndoableNewLine(3, true, full, -1);
            },
            "a|b|c|d", nullptr},
        {"a page break goes onto the paragraph's list marker", "a\n{list 0}|b", nullptr,
            [](TRVEditRVData& data) { data.UndoableSetPageBreak(2, true); }, "a\n={list 0}|b", nullptr},
        {"a picture modified and one replaced", "{pic}|x|{pic 10x10}", nullptr,
            [](TRVEditRVData& data) {
                // Item 0 stays a picture with new measures, while item 2 becomes an item of
                // another class, which Dump writes by its class name.
                data.UndoableModifyItem(0, std::string(), NewPicture(data, 30, 10));
                data.UndoableReplaceItem(2, std::make_unique<TRVHotGraphicItemInfo>(&data));
            },
            "{pic 30x10}|x|{TRVHotGraphicItemInfo}", nullptr},
        {"characters to the end, a text and a tag", "abcd\nef", nullptr,
            [](TRVEditRVData& data) {
                // Characters count from 1 and a length of -1 means to the end, so "abcd" from
                // character 2 on leaves "a".
                data.UndoableDeleteSubstring(0, 2, -1);
                data.UndoableChangeText(1, "ghi");
                // Dump does not show tags, so Check reads the value: 7 after the change, and 0,
                // the value of an untagged item, after undoing.
                data.UndoableSetTag(1, TRVTag::FromInt(7), false);
            },
            "a\nghi", [](PrimitivesEditor& f, bool changed) { EXPECT_EQ(f.Data().GetItemTag(1).Value, changed ? 7 : 0); }},
        {"a checkpoint moved", "a\nb", [](PrimitivesEditor& f) { f.Data().UndoableAddCheckpoint(0, NewCheckpoint("M")); },
            [](TRVEditRVData& data) { data.UndoableMoveCheckpoint(0, 1); }, "a\nb",
            [](PrimitivesEditor& f, bool changed) { EXPECT_EQ(CheckpointNames(f.Data()), changed ? ".M" : "M."); }},
        {"a picture's width as an extra property", "{pic}", nullptr,
            [](TRVEditRVData& data) { data.UndoableSetExtraIntProperty(0, rvepImageWidth, 40); }, "{pic 40x20}",
            nullptr},
    };
    for (const EdgeCase& edge : cases) {
        SCOPED_TRACE(edge.Name);
        // Each row gets its own editor, so no history or style change, such as the protected
        // psTwo, reaches the next row.
        PrimitivesEditor f;
        f.Load(edge.Notation);
        // What Setup changed has to be laid out before the action starts from it.
        if (edge.Setup) {
            edge.Setup(f);
            f.editor.Format();
        }
        const std::string before = f.RVF();
        f.Act(rvukModifyItem, edge.Change);
        EXPECT_EQ(f.Dump(), edge.Expected);
        if (edge.Check)
            edge.Check(f, true);
        // Taken after the change so that redo can be held to the same bytes. The notation alone
        // would miss tags and checkpoints.
        const std::string after = f.RVF();
        f.Undo();
        EXPECT_EQ(f.Dump(), edge.Notation);
        EXPECT_EQ(f.RVF(), before);
        if (edge.Check)
            edge.Check(f, false);
        f.Redo();
        EXPECT_EQ(f.RVF(), after);
        if (edge.Check)
            edge.Check(f, true);
    }
}

TEST(RVERVDataUndoable, ErrorsComeBeforeAnythingIsRecorded)
{
    // Message must equal the text of the exception exactly, not just be part of it.
    struct Row {
        const char* Message;
        std::function<void(TRVEditRVData&)> Call;
    };
    // Every row runs on "abc|{pic}", which has items 0 and 1 only. Item 5 therefore does not
    // exist, and item 1 is a picture that takes no characters.
    const Row rows[] = {
        {"Undo error", [](TRVEditRVData& data) { data.UndoableInsertSubstring(5, 1, "x"); }},
        {"Undo error", [](TRVEditRVData& data) { data.UndoableInsertSubstring(1, 1, "x"); }},
        {"Checkpoint error", [](TRVEditRVData& data) { data.UndoableDeleteCheckpoint(0); }},
        {"Checkpoint error", [](TRVEditRVData& data) { data.UndoableDeleteCheckpoint(-1); }},
        {"Checkpoint error",
            [](TRVEditRVData& data) {
                // The first checkpoint goes in and is recorded. The second must fail, since an
                // item holds one at most.
                data.UndoableAddCheckpoint(0, NewCheckpoint("one"));
                data.UndoableAddCheckpoint(0, NewCheckpoint("two"));
            }},
        {"Can't get or set this kind of information for this item",
            [](TRVEditRVData& data) { data.UndoableResizeControl(0, 10, 10, false); }},
        {"Can't get or set this kind of information for this item",
            [](TRVEditRVData& data) { data.ModifyItemIntProperty(0, {}, nullptr, "Width", 1, false, false); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Message);
        PrimitivesEditor f;
        f.Load("abc|{pic}");
        // The action is opened directly and not through Act, because the exception would leave Act
        // before its Format and Change.
        f.Data().BeginUndoAction(rvukModifyItem, false);
        try {
            row.Call(f.Data());
            ADD_FAILURE() << "no error";
        } catch (const qv::Exception& e) {
            EXPECT_STREQ(e.what(), row.Message);
        }
        // Only the checkpoint added before the failing second one was recorded.
        EXPECT_LE(f.LastActionRecords(), 1);
        // This holds for the row with two checkpoints as well, since Dump does not write
        // checkpoints.
        EXPECT_EQ(f.Dump(), "abc|{pic}");
    }
}

// Each call below is a different way of changing nothing: a value already there, an empty text or
// range, or a kind of item that lacks the property. Act still opens an action, and it must stay
// without records.
TEST(RVERVDataUndoable, NothingIsRecordedForWhatDoesNotChange)
{
    PrimitivesEditor f;
    f.Load("abc|{pic}");
    f.Act(rvukModifyItem, [](TRVEditRVData& data) {
        bool full = false;
        // A text has no picture width; the picture has it already.
        data.UndoableSetExtraIntProperty(0, rvepImageWidth, 40);
        // 20 is the width of a {pic} loaded without measures.
        data.UndoableSetExtraIntProperty(1, rvepImageWidth, 20);
        // A length of 0 deletes nothing, unlike -1, which would delete to the end.
        data.UndoableDeleteSubstring(0, 2, 0);
        data.UndoableInsertSubstring(0, 2, "");
        data.UndoableChangeText(0, "abc");
        data.UndoableSetStyleNo(0, tsNormal);
        // Item 1 is a picture, whose StyleNo marks its kind and is not a text style, so tsBold
        // must not be put there.
        data.UndoableSetStyleNo(1, tsBold);
        data.UndoableSetParaNo(0, 1, full, psPlain);
        data.UndoableSetTag(0, TRVTag(), false);
        // Item 0 starts a paragraph already, so there is nothing to split, and psOne is not
        // applied on its own either.
        data.UndoableNewLine(0, false, full, psOne);
        // Item 0 has no checkpoint to move.
        data.UndoableMoveCheckpoint(0, 1);
        bool none = false;
        // A range whose end lies before its start is empty.
        data.UndoableDeleteItems(1, 0, none);
    });
    EXPECT_EQ(f.LastActionRecords(), 0);
}

// Items the document takes out go to the records and hear it; with recording off they are freed
// at once.
class WatchedPicture : public TRVGraphicItemInfo {
public:
    // The counter must outlive the item, because the destructor writes through the pointer. The
    // test below has the item freed before each round ends.
    WatchedPicture(TCustomRVData* rvData, int* alive)
        : TRVGraphicItemInfo(rvData)
        , Alive(alive)
    {
        ++*Alive;
        // With these measures Dump writes the item as a plain {pic}.
        ImageWidth = ImageHeight = 20;
        Spacing = 0;
    }
    ~WatchedPicture() override { --*Alive; }
    int* Alive;
    int ToUndo = 0;
    int FromUndo = 0;
    // Counts the call and passes it on, so that the item still goes through what the base class
    // does on its way to the records.
    void MovingToUndoList(int itemNo, TCustomRVData* rvData, void* undoInfo) override
    {
        ++ToUndo;
        TRVGraphicItemInfo::MovingToUndoList(itemNo, rvData, undoInfo);
    }
    void MovingFromUndoList(int itemNo, TCustomRVData* rvData) override
    {
        ++FromUndo;
        TRVGraphicItemInfo::MovingFromUndoList(itemNo, rvData);
    }
};

TEST(RVERVDataUndoable, RemovedItemsBelongToTheRecordsOrAreFreed)
{
    // With -1 the removed item is kept for undo; with 0 nothing is recorded and the removal frees
    // it.
    for (int limit : {-1, 0}) {
        SCOPED_TRACE("limit " + std::to_string(limit));
        PrimitivesEditor f;
        f.Load("a");
        int alive = 0;
        auto picture = std::make_unique<WatchedPicture>(&f.Data(), &alive);
        // Ownership passes to the document below, so only this plain pointer is left for looking
        // at the item. It may be read only while the item lives, which is why the round with limit
        // 0 goes on to the next before using it.
        WatchedPicture* watched = picture.get();
        // Puts the picture into the paragraph of "a", which gives "a|{pic}" and not two
        // paragraphs.
        picture->ItemOptions = rvioSameAsPrev;
        f.Data().AddItemAsIs("", std::move(picture));
        f.editor.Format();
        f.editor.SetUndoLimit(limit);
        f.Act(rvukDelete, [](TRVEditRVData& data) {
            bool full = false;
            data.UndoableDeleteItem(1, full);
        });
        EXPECT_EQ(f.Dump(), "a");
        if (limit == 0) {
            // The item is already gone here, although the editor still exists.
            EXPECT_EQ(alive, 0);
            EXPECT_EQ(f.editor.CanUndo(), rvukNone);
            continue;
        }
        // The document no longer has the item, so the one still alive is held by the undo record.
        EXPECT_EQ(alive, 1);
        EXPECT_EQ(watched->ToUndo, 1);
        f.Undo();
        EXPECT_EQ(f.Dump(), "a|{pic}");
        // The counter is read from the same object, so undo has put back the original item and not
        // a copy.
        EXPECT_EQ(watched->FromUndo, 1);
        f.Redo();
        // Redo hands the item to the records a second time, after the first removal.
        EXPECT_EQ(watched->ToUndo, 2);
        // Clearing the history destroys the records, and with them the item they own.
        f.editor.ClearUndo();
        EXPECT_EQ(alive, 0);
    }
}

TEST(RVERVDataUndoable, ListNumbersFollowARangeOutAndBack)
{
    PrimitivesEditor f;
    // Markers are the items 0, 2, 4 and 6, each followed by its text.
    f.Load("{list 0}|a\n{list 0}|b\n{list 0}|c\n{list 0}|d");
    TRVEditRVData& data = f.Data();
    data.AddNumberingOfRange(0, data.GetItemCount() - 1);
    f.editor.Format();
    // Joins the numbers of all markers in list order, so four numbered paragraphs give "1234". On
    // the way it checks that each marker knows its own place in the list. Without a list the
    // result is empty.
    auto counters = [&] {
        std::string out;
        TRVMarkerList* list = data.GetMarkers(false);
        for (int i = 0; list && i < list->Count(); ++i) {
            EXPECT_EQ((*list)[i]->IndexInList, i);
            out += std::to_string((*list)[i]->Counter);
        }
        return out;
    };
    EXPECT_EQ(counters(), "1234");
    f.Act(rvukDelete, [](TRVEditRVData& d) {
        bool full = false;
        // Items 2 to 5 are the paragraphs "b" and "c" with their markers. The marker of "d" moves
        // from place 3 to 1 in the list, and its number from 4 to 2.
        d.UndoableDeleteItems(2, 5, full);
    });
    EXPECT_EQ(f.Dump(), "{list 0}|a\n{list 0}|d");
    EXPECT_EQ(counters(), "12");
    f.Undo();
    EXPECT_EQ(counters(), "1234");
    // The markers are in the list in document order.
    TRVMarkerList* list = data.GetMarkers(false);
    // Stops the test on another count, since the loop below reads four entries.
    ASSERT_EQ(list->Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<TCustomRVItemInfo*>((*list)[i]), data.GetItem(2 * i));
    f.Redo();
    EXPECT_EQ(counters(), "12");
}

TEST(RVERVDataUndoable, TablePropertiesByName)
{
    PrimitivesEditor f;
    f.Load("a");
    f.Act(rvukInsert, [](TRVEditRVData& data) {
        std::string text;
        bool full = false;
        data.UndoableInsertItem(1, text, std::make_unique<TRVTableItemInfo>(2, 2, &data), false, full);
    });
    // This pointer stays good to the end: the test undoes only the two later actions, which change
    // properties, and never the insertion, which would take the table out.
    auto* table = dynamic_cast<TRVTableItemInfo*>(f.Data().GetItem(1));
    ASSERT_TRUE(table);
    // Kept so that the test does not depend on the default border.
    const int width = table->BorderWidth;
    f.Act(rvukModifyItem, [](TRVEditRVData& data) {
        EXPECT_TRUE(data.ModifyItemIntProperty(1, {}, nullptr, "BorderWidth", 3, true, true));
        // An unchanged value records nothing.
        EXPECT_FALSE(data.ModifyItemIntProperty(1, {}, nullptr, "BorderWidth", 3, true, true));
    });
    EXPECT_EQ(table->BorderWidth, 3);
    // The action holds one record although two calls were made, so the second, with the same
    // value, added none.
    EXPECT_EQ(f.LastActionRecords(), 1);
    f.Act(rvukModifyItem, [](TRVEditRVData& data) {
        // BorderWidth is 3 already, so two of the three values are left to record.
        TRVUndoModifyItemProps* record = data.ModifyItemIntProperties(1, {}, nullptr, true, true,
            {{"BorderWidth", 3}, {"CellHPadding", 9}, {"BestWidth", 250}});
        // A failed ASSERT leaves only this lambda; Act and the checks after it still run.
        ASSERT_TRUE(record);
        // Only the values that changed, the last name first.
        auto& properties = static_cast<TRVUndoModifyItemIntProperties*>(record)->Properties;
        ASSERT_EQ(properties.size(), 2u);
        EXPECT_EQ(properties[0].first, "BestWidth");
        EXPECT_EQ(properties[1].first, "CellHPadding");
        EXPECT_THROW(data.ModifyItemIntProperty(1, {}, nullptr, "NoSuchProperty", 1, false, false),
            qv::EReflectionError);
        // BestWidth is a valid name beside a wrong one. The failing call must not leave it at 1,
        // which the check for 250 below would notice.
        EXPECT_THROW(data.ModifyItemIntProperties(1, {}, nullptr, false, false, {{"BestWidth", 1}, {"Nope", 1}}),
            qv::EReflectionError);
    });
    EXPECT_EQ(table->BestWidth, 250);
    EXPECT_EQ(table->CellHPadding, 9);
    // One step takes back BestWidth and CellHPadding together. BorderWidth stays at 3, because it
    // belongs to the action before.
    f.Undo();
    EXPECT_EQ(table->BestWidth, 0);
    EXPECT_EQ(table->BorderWidth, 3);
    f.Undo();
    EXPECT_EQ(table->BorderWidth, width);
    f.Redo();
    f.Redo();
    EXPECT_EQ(table->BorderWidth, 3);
    EXPECT_EQ(table->BestWidth, 250);
}

// --- random primitives ------------------------------------------------------------------------------

// Random primitives, each its own action, on a document of text (8-bit and UTF-16), pictures,
// list markers and checkpoints: undoing everything gives the start's RVF byte for byte and
// redoing everything the end's, with a layout equal to a complete format after every step.
TEST(RVERVDataUndoable, RandomPrimitivesUndoAndRedoWhole)
{
    // QV_UNDO_SEED replays another run.
    const char* seedText = std::getenv("QV_UNDO_SEED");
    const unsigned seed = seedText ? static_cast<unsigned>(std::stoul(seedText)) : 20240617u;
    // Puts the seed into every failure message, so that the run can be repeated.
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The standard fixes the numbers this engine gives for a seed, but not those of its
    // distributions, so `pick` takes a plain remainder. It gives 0 to n - 1, and for n of 0 or
    // less it gives 0 without drawing.
    std::mt19937 random(seed);
    // Drawn once a statement at most: compilers evaluate the operands of one expression in
    // orders of their own, and every build must walk the same steps.
    auto pick = [&](int n) { return n <= 0 ? 0 : static_cast<int>(random() % static_cast<unsigned>(n)); };
    PrimitivesEditor f;
    f.Load("Alfa beta|2:gama\n{list 0}|delta\n#1>epsilon|{pic}|zeta\n{list 0}|eta");
    TRVEditRVData& data = f.Data();
    data.AddNumberingOfRange(0, data.GetItemCount() - 1);
    f.editor.Format();
    // Taken after numbering and formatting, which come before the first action and are not undone.
    const std::string start = f.RVF();
    // Collected anew for each attempt, because every insertion or removal shifts the indices.
    auto textItems = [&] {
        std::vector<int> items;
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (data.GetItem(i)->IsText())
                items.push_back(i);
        return items;
    };
    auto letters = [&](bool unicode, int count) {
        std::u16string text;
        // About one letter in four is Cyrillic, which code page 1250 does not have, so 8-bit items
        // also get what the conversion makes of such letters. The condition is evaluated before
        // the chosen branch, so these two draws keep their order.
        for (int i = 0; i < count; ++i)
            text += pick(4) == 0 ? char16_t(u'ж' + pick(5)) : char16_t(u'a' + pick(26));
        return unicode ? WideStringToRawUnicode(text) : RawUnicodeToAnsi(1250, WideStringToRawUnicode(text));
    };
    // A paragraph start whose paragraph ends before the next paragraph start: a run that can
    // leave or enter as a whole.
    auto paragraphEnd = [&](int itemNo) { return data.GetParaEndItemNo(itemNo); };
    int steps = 0;
    // An attempt whose item does not suit the drawn kind makes no change and is not counted as a
    // step.
    for (int attempt = 0; attempt < 400; ++attempt) {
        const int count = data.GetItemCount();
        const std::vector<int> texts = textItems();
        const int itemNo = pick(count);
        // Good only for choosing the change. The lambdas ask for the item again by index, since a
        // primitive may replace it.
        TCustomRVItemInfo* item = data.GetItem(itemNo);
        // Stays empty when the kind cannot be used on this item. The lambdas refer to locals of
        // this round, so they must run before it ends.
        std::function<void(TRVEditRVData&)> change;
        const int kind = pick(14);
        switch (kind) {
        // Typing has two of the fourteen numbers and so comes up twice as often as the others.
        case 0:
        case 1:
            if (texts.empty())
                break;
            // `t` is drawn here, while the change is being built; the draws inside the lambda come
            // later, when Act runs it.
            change = [&, t = texts[pick(static_cast<int>(texts.size()))]](TRVEditRVData& d) {
                const int length = GetItemTextLength(d.GetItemTextRaw(t), d.GetItem(t)->ItemOptions);
                const std::string typed = letters(d.GetItem(t)->IsUnicode(), 1 + pick(3));
                // Places run from 1 to length + 1, the last one appending: a text of 4 characters
                // takes 1 to 5.
                d.UndoableInsertSubstring(t, 1 + pick(length + 1), typed);
            };
            break;
        case 2:
            if (texts.empty())
                break;
            change = [&, t = texts[pick(static_cast<int>(texts.size()))]](TRVEditRVData& d) {
                const int length = GetItemTextLength(d.GetItemTextRaw(t), d.GetItem(t)->ItemOptions);
                // Gives -1, 0 or 1: to the end, nothing, or one character.
                const int deleted = pick(3) - 1;
                d.UndoableDeleteSubstring(t, 1 + pick(length), deleted);
            };
            break;
        case 3:
            if (texts.empty())
                break;
            change = [&, t = texts[pick(static_cast<int>(texts.size()))]](TRVEditRVData& d) {
                // May give no letters at all, so empty texts occur and the other kinds must cope
                // with them.
                d.UndoableChangeText(t, letters(d.GetItem(t)->IsUnicode(), pick(6)));
            };
            break;
        // The change flips the lowest bit of the style number, so 0 and 1 swap and so do 2 and 3.
        // An 8-bit text never lands in a UTF-16 style, which would need its bytes converted.
        case 4:
            if (!item->IsText())
                break;
            // Bold and plain within the same kind of text.
            change = [&, itemNo](TRVEditRVData& d) { d.UndoableSetStyleNo(itemNo, d.GetItem(itemNo)->StyleNo ^ 1); };
            break;
        case 5:
            change = [&, itemNo](TRVEditRVData& d) {
                bool full = false;
                // Goes from the first to the last item of the paragraph, since styling a part
                // would break the one style per paragraph checked after each step.
                d.UndoableSetParaNo(d.GetFirstParaItem(itemNo), paragraphEnd(itemNo), full, pick(3));
            };
            break;
        case 6:
            // The first item has nothing before it to join or part from, and a split right behind
            // a list marker would tear it from its text.
            if (itemNo == 0 || data.GetItem(itemNo - 1)->StyleNo == rvsListMarker || item->StyleNo == rvsListMarker)
                break;
            // A paragraph is split before an item that continues it (a line break clears first).
            change = [&, itemNo](TRVEditRVData& d) {
                bool full = false;
                const bool join = pick(2) == 0;
                if (!join && d.GetItem(itemNo)->GetBR())
                    d.UndoableSetBR(itemNo, false, full);
                // -1 names no style; otherwise one of the styles 0 to 2 is asked for.
                d.UndoableNewLine(itemNo, join, full, pick(2) ? -1 : pick(3));
            };
            break;
        case 7:
            if (itemNo == 0 || data.GetItem(itemNo - 1)->StyleNo == rvsListMarker || item->StyleNo == rvsListMarker)
                break;
            change = [&, itemNo](TRVEditRVData& d) {
                bool full = false;
                // A paragraph that becomes a line of the one before takes its style first.
                const bool lineBreak = pick(2) == 0;
                // For example, a paragraph in style 1 behind one in style 0 goes to 0 as a whole
                // and only then becomes a line of it. Without this the merged paragraph would hold
                // both styles.
                if (lineBreak && d.IsParaStart(itemNo))
                    d.UndoableSetParaNo(itemNo, paragraphEnd(itemNo), full, d.GetItemPara(itemNo - 1));
                d.UndoableSetBR(itemNo, lineBreak, full);
            };
            break;
        case 8:
            // Only a paragraph start behind the first item is tried.
            if (!item->IsParaStart() || itemNo == 0)
                break;
            change = [&, itemNo](TRVEditRVData& d) { d.UndoableSetPageBreak(itemNo, pick(2) == 0); };
            break;
        case 9:
            change = [&, itemNo](TRVEditRVData& d) {
                d.UndoableSetTag(itemNo, TRVTag::FromInt(pick(4)), false);
                // Adding to an item that has a checkpoint already raises an error, so the step
                // takes the old one away instead.
                if (d.GetItemCheckpoint(itemNo))
                    d.UndoableDeleteCheckpoint(itemNo);
                else
                    d.UndoableAddCheckpoint(itemNo, NewCheckpoint("cp" + std::to_string(pick(100))));
            };
            break;
        case 10: {
            // A new paragraph (text or picture) before a paragraph start, or at the end.
            const int at = pick(2) ? count : data.GetFirstParaItem(itemNo);
            change = [&, at](TRVEditRVData& d) {
                std::string text;
                bool full = false;
                std::unique_ptr<TCustomRVItemInfo> fresh;
                if (pick(2)) {
                    // Options of 0 make it a paragraph of its own, and `letters` may return
                    // nothing, so empty paragraphs come in too.
                    fresh = NewText(d, pick(3), 0);
                    text = letters(false, pick(5));
                } else {
                    // Drawn in its own statement, because the order in which the arguments of
                    // NewPicture are evaluated is not fixed.
                    const int height = 10 + pick(20);
                    auto picture = NewPicture(d, 10 + pick(20), height);
                    picture->ParaNo = pick(3);
                    fresh = std::move(picture);
                }
                d.UndoableInsertItem(at, text, std::move(fresh), false, full);
            };
            break;
        }
        case 11: {
            // Whole paragraphs out, as long as one stays.
            const int first = data.GetFirstParaItem(itemNo);
            int last = paragraphEnd(itemNo);
            // Half of the time the next paragraph goes too, when there is one.
            if (pick(2) && last + 1 < count)
                last = paragraphEnd(last + 1);
            if (first == 0 && last == count - 1)
                break;
            // If the start of the document goes, the item that becomes the first one must start a
            // paragraph.
            if (first == 0 && !data.IsParaStart(last + 1))
                break;
            change = [&, first, last](TRVEditRVData& d) {
                bool full = false;
                // A single item goes through the primitive for one item, so both ways of removing
                // are used.
                if (first == last)
                    d.UndoableDeleteItem(first, full);
                else
                    d.UndoableDeleteItems(first, last, full);
            };
            break;
        }
        case 12:
            if (item->StyleNo != rvsPicture)
                break;
            change = [&, itemNo](TRVEditRVData& d) {
                if (pick(2)) {
                    const int height = 5 + pick(30);
                    d.UndoableModifyItem(itemNo, std::string(), NewPicture(d, 5 + pick(30), height));
                } else
                    d.UndoableSetExtraIntProperty(itemNo, rvepImageHeight, 5 + pick(30));
            };
            break;
        case 13:
            change = [&, itemNo](TRVEditRVData& d) {
                // The item drawn may have a checkpoint of its own. Whatever the move does with it,
                // undo must bring both back.
                const int to = pick(d.GetItemCount());
                if (d.GetItemCheckpoint(itemNo) && to != itemNo)
                    d.UndoableMoveCheckpoint(itemNo, to);
            };
            break;
        }
        if (!change)
            continue;
        ++steps;
        const std::string beforeStep = f.RVF();
        const std::string beforeDump = f.Dump();
        // Compared after the change to tell whether the step left an action behind.
        const int held = f.UndoList().Count();
        f.Act(rvukModifyItem, change);
        // A step that changed nothing leaves an empty action. It has to go, or it would count as
        // an action below and be undone and redone for nothing.
        f.UndoList().DeleteEmptyLastAction();
        // Every step keeps each paragraph in one paragraph style.
        for (int i = 1; i < data.GetItemCount(); ++i)
            if (!data.IsParaStart(i) && data.GetItemPara(i) != data.GetItemPara(i - 1))
                ADD_FAILURE() << "step " << steps << " kind " << kind << ": item " << i << " leaves its paragraph's style";
        // Each step goes back and comes again on its own at once, too.
        if (f.UndoList().Count() == held + 1) {
            // Reached only when the step added an action. Otherwise Undo would take back the step
            // before, and the comparison with `beforeStep` would fail for no reason.
            const std::string afterStep = f.RVF();
            f.editor.Undo();
            if (f.RVF() != beforeStep)
                ADD_FAILURE() << "step " << steps << " kind " << kind << " item " << itemNo << ": undo gives\n"
                              << f.Dump() << "\nin place of\n" << beforeDump;
            f.editor.Redo();
            if (f.RVF() != afterStep)
                ADD_FAILURE() << "step " << steps << " kind " << kind << ": redo gives another document";
            // The step was the newest action, so once it is redone nothing can be waiting.
            if (f.editor.CanRedo() != rvukNone)
                ADD_FAILURE() << "step " << steps << " kind " << kind << ": a redo action is left";
        }
    }
    // Guards the test itself: if most attempts found no change to make, the run would pass without
    // proving much.
    ASSERT_GT(steps, 200);
    const std::string end = f.RVF();
    const std::string endDump = f.Dump();
    int undone = 0;
    // No more actions than steps can exist, so the second condition ends the loop should CanUndo
    // never report none.
    while (f.editor.CanUndo() != rvukNone && undone <= steps) {
        f.Undo();
        ++undone;
    }
    EXPECT_EQ(f.RVF(), start);
    int redone = 0;
    while (f.editor.CanRedo() != rvukNone && redone <= steps) {
        f.Redo();
        ++redone;
    }
    EXPECT_EQ(undone, redone);
    // The notation is compared before the bytes, since it shows in readable form where the two
    // documents differ.
    EXPECT_EQ(f.Dump(), endDump);
    EXPECT_EQ(f.RVF(), end);
}

} // namespace
