// Undo and redo lists: typed characters taken back one by one and typed again as one action,
// limits (also a lowered one), group mode, an empty action giving way, the lists' errors, and a
// record that fails while its action is performed.
#include "richtext/edit/RVUndo.h"

#include "RVEditTestSupport.h"

#include "platform/CodePage.h"
#include "richtext/core/RVUni.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct UndoEditor : EditorFixture {
    TRVUndoList& UndoList() { return *Data().FUndoList; }
    TRVUndoList& RedoList() { return *Data().FRedoList; }

    // Types one character (a UTF-16 unit or a surrogate pair) at the caret the way the typed-text
    // insertion records it: each unit through AddTyping, then the stored string takes it.
    void Type(const std::u16string& character)
    {
        TRVEditRVData& data = Data();
        const int itemNo = data.GetCaretItemNo();
        const int offs = data.GetCaretItemOffset();
        TCustomRVItemInfo* item = data.GetItem(itemNo);
        const bool unicode = item->IsUnicode();
        const std::string stored = unicode ? WideStringToRawUnicode(character)
                                           : qv::Utf8ToCodePage(edit_test_detail::Utf16ToUtf8(character), 1250);
        const int units = unicode ? static_cast<int>(character.size()) : 1;
        for (int u = 0; u < units; ++u)
            data.FUndoList->AddTyping(itemNo, offs + u, unicode);
        InsertItemText(stored, data.Items().Entries[itemNo].Text, offs, item->ItemOptions);
        data.ItemsChanged();
        editor.Format();
        data.SetCaretToItem(itemNo, offs + units);
        editor.Change();
    }

    // One action of a kind made of what `change` does through the primitives.
    template <class Change>
    void Act(TRVUndoKind kind, Change change)
    {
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

    // The layout left by undoing or redoing is the one a complete format makes (the caret is put
    // back where it was afterwards).
    void ExpectFreshLayout()
    {
        const std::string after = Layout();
        const int itemNo = Data().GetCaretItemNo(), offs = Data().GetCaretItemOffset();
        editor.Format();
        EXPECT_EQ(after, Layout());
        if (itemNo >= 0)
            Data().SetCaretToItem(itemNo, offs);
    }
};

// A record whose undoing fails.
class FailingRecord : public TRVUndoInfo {
public:
    FailingRecord()
        : TRVUndoInfo(rvurkModifyItem)
    {
    }
    int Attempts = 0;
    void Undo(TRVEditRVData&) override
    {
        ++Attempts;
        throw EZozaRizaError("failing record");
    }
};

TEST(RVUndo, TypedCharactersGoBackOneByOneAndComeBackAsOneAction)
{
    UndoEditor f;
    f.Load("xy\nz");
    f.SetCaret(0, 3);
    for (char16_t ch : std::u16string(u"abc"))
        f.Type(std::u16string(1, ch));
    EXPECT_EQ(f.Dump(), "xyabc\nz");
    EXPECT_EQ(f.editor.CanUndo(), rvukTyping);
    EXPECT_EQ(f.UndoList().Count(), 1);

    const char* const texts[] = {"xyab\nz", "xya\nz", "xy\nz"};
    const char* const carets[] = {"0:5", "0:4", "0:3"};
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        f.Undo();
        EXPECT_EQ(f.Dump(), texts[step]);
        EXPECT_EQ(f.Caret(), carets[step]);
        EXPECT_EQ(f.RedoList().Count(), 1);
    }
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
    EXPECT_EQ(f.editor.CanRedo(), rvukTyping);

    const char* const again[] = {"xya\nz", "xyab\nz", "xyabc\nz"};
    const char* const caretsAgain[] = {"0:4", "0:5", "0:6"};
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        f.Redo();
        EXPECT_EQ(f.Dump(), again[step]);
        EXPECT_EQ(f.Caret(), caretsAgain[step]);
        EXPECT_EQ(f.UndoList().Count(), 1);
    }
    EXPECT_EQ(f.editor.CanRedo(), rvukNone);
    // The characters typed again form one run: it goes back one by one once more.
    f.Undo();
    EXPECT_EQ(f.Dump(), "xyab\nz");
    EXPECT_EQ(f.Caret(), "0:5");
}

TEST(RVUndo, SurrogatePairIsTakenBackAndTypedAgainWhole)
{
    UndoEditor f;
    f.Load("2:x");
    f.SetCaret(0, 2);
    f.Type(u"a");
    f.Type(u"\U0001F600");
    f.Type(u"b");
    EXPECT_EQ(f.Dump(), "2:xa\U0001F600b");
    f.Undo();
    f.Undo();
    EXPECT_EQ(f.Dump(), "2:xa");
    EXPECT_EQ(f.Caret(), "0:3");
    f.Redo();
    EXPECT_EQ(f.Dump(), "2:xa\U0001F600");
    EXPECT_EQ(f.Caret(), "0:5");
    f.Redo();
    EXPECT_EQ(f.Dump(), "2:xa\U0001F600b");
    f.Undo();
    f.Undo();
    f.Undo();
    EXPECT_EQ(f.Dump(), "2:x");
    EXPECT_EQ(f.editor.CanUndo(), rvukNone);
}

TEST(RVUndo, TypingAwayFromTheRunStartsANewAction)
{
    UndoEditor f;
    f.Load("xy");
    f.SetCaret(0, 3);
    f.Type(u"a");
    f.SetCaret(0, 1);
    f.Type(u"b");
    EXPECT_EQ(f.UndoList().Count(), 2);
    f.Undo();
    EXPECT_EQ(f.Dump(), "xya");
    f.Undo();
    EXPECT_EQ(f.Dump(), "xy");
}

// Each action sets the tag of item 0 to its number.
void TagActions(UndoEditor& f, int first, int last)
{
    for (int n = first; n <= last; ++n)
        f.Act(rvukTag, [n](TRVEditRVData& data) { data.UndoableSetTag(0, TRVTag::FromInt(n), false); });
}

TEST(RVUndo, LimitsKeepTheNewestActions)
{
    struct Row {
        int Limit;
        int Actions;
        int Held;
        // The tag left when everything held is undone.
        int TagAfterUndo;
    };
    const Row rows[] = {{3, 4, 3, 1}, {3, 3, 3, 0}, {1, 4, 1, 3}, {-1, 4, 4, 0}, {0, 4, 0, 4}};
    for (const Row& row : rows) {
        SCOPED_TRACE("limit " + std::to_string(row.Limit));
        UndoEditor f;
        f.Load("a");
        f.editor.SetUndoLimit(row.Limit);
        TagActions(f, 1, row.Actions);
        EXPECT_EQ(f.Data().GetItemTag(0).Value, row.Actions);
        EXPECT_EQ(f.UndoList().Count(), row.Held);
        while (f.editor.CanUndo() != rvukNone)
            f.Undo();
        EXPECT_EQ(f.Data().GetItemTag(0).Value, row.TagAfterUndo);
    }
}

TEST(RVUndo, ALoweredLimitIsReachedAgainByTheNextAction)
{
    UndoEditor f;
    f.Load("a");
    TagActions(f, 1, 5);
    f.editor.SetUndoLimit(2);
    EXPECT_EQ(f.UndoList().Count(), 5);
    TagActions(f, 6, 6);
    EXPECT_EQ(f.UndoList().Count(), 2);
    TagActions(f, 7, 7);
    EXPECT_EQ(f.UndoList().Count(), 2);
    f.Undo();
    f.Undo();
    EXPECT_EQ(f.Data().GetItemTag(0).Value, 5);
}

TEST(RVUndo, GroupModeJoinsActionsButNeverATypingAction)
{
    UndoEditor f;
    f.Load("abcd");
    f.Act(rvukDelete, [](TRVEditRVData& data) { data.UndoableDeleteSubstring(0, 2, 2); });
    f.Data().SetUndoGroupMode(true);
    f.Act(rvukInsert, [](TRVEditRVData& data) { data.UndoableInsertSubstring(0, 1, "xy"); });
    f.Data().SetUndoGroupMode(false);
    EXPECT_EQ(f.Dump(), "xyad");
    EXPECT_EQ(f.UndoList().Count(), 1);
    EXPECT_EQ(f.editor.CanUndo(), rvukDelete);

    f.SetCaret(0, 5);
    f.Type(u"e");
    f.Data().SetUndoGroupMode(true);
    f.Act(rvukInsert, [](TRVEditRVData& data) { data.UndoableInsertSubstring(0, 1, "z"); });
    f.Data().SetUndoGroupMode(false);
    EXPECT_EQ(f.UndoList().Count(), 3);
    f.Undo();
    f.Undo();
    f.Undo();
    EXPECT_EQ(f.Dump(), "abcd");
}

// A character typed while a group is open joins the group as an inserted substring, so that the
// group still goes back as one.
TEST(RVUndo, TypingInsideAGroupGoesBackWithTheGroup)
{
    UndoEditor f;
    f.Load("abc\nd");
    f.Data().SetUndoGroupMode(true);
    f.Act(rvukDelete, [](TRVEditRVData& data) {
        bool full = false;
        data.UndoableDeleteItem(1, full);
    });
    f.SetCaret(0, 4);
    f.Type(u"x");
    f.Type(u"y");
    f.Data().SetUndoGroupMode(false);
    EXPECT_EQ(f.Dump(), "abcxy");
    EXPECT_EQ(f.UndoList().Count(), 1);
    f.Undo();
    EXPECT_EQ(f.Dump(), "abc\nd");
    f.Redo();
    EXPECT_EQ(f.Dump(), "abcxy");
}

TEST(RVUndo, AnEmptyActionGivesWayKeepingItsCaretAndCaption)
{
    UndoEditor f;
    f.Load("abc");
    f.SetCaret(0, 2);
    f.Data().BeginUndoActionWithCaption(rvukDelete, "Vyjmout", false);
    f.SetCaret(0, 4);
    f.Act(rvukInsert, [](TRVEditRVData& data) { data.UndoableInsertSubstring(0, 4, "d"); });
    ASSERT_EQ(f.UndoList().Count(), 1);
    const TRVUndoInfos& action = *f.UndoList().Last();
    EXPECT_EQ(action.UndoKind, rvukInsert);
    EXPECT_EQ(action.Caption, "Vyjmout");
    EXPECT_EQ(action.CaretItemNo, 0);
    EXPECT_EQ(action.CaretOffs, 2);
    f.Undo();
    EXPECT_EQ(f.Caret(), "0:2");
    // The caption travels to the reverse action.
    EXPECT_EQ(f.RedoList().Last()->Caption, "Vyjmout");
}

TEST(RVUndo, ErrorsLeaveTheListsAsTheyWere)
{
    UndoEditor f;
    f.Load("abc");
    auto expectError = [&](const char* message, auto call) {
        SCOPED_TRACE(message);
        const int undo = f.UndoList().Count(), redo = f.RedoList().Count();
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const EZozaRizaError& e) {
            EXPECT_STREQ(e.what(), message);
        }
        EXPECT_EQ(f.UndoList().Count(), undo);
        EXPECT_EQ(f.RedoList().Count(), redo);
    };
    expectError("Can't modify empty undo list",
        [&] { f.UndoList().AddInfo(std::make_unique<TRVUndoTagInfo>(0, TRVTag(), false)); });
    expectError("Undo buffer is empty", [&] { f.UndoList().Undo(f.Data()); });
    expectError("Undo buffer is empty", [&] { f.RedoList().Redo(f.Data()); });
    f.SetCaret(0, 4);
    f.Type(u"d");
    expectError("Incorrect adding into undo list",
        [&] { f.UndoList().AddInfo(std::make_unique<TRVUndoTagInfo>(0, TRVTag(), false)); });
}

// The records undone before a failing one leave the action: the next attempt does not repeat them,
// and their reverses are in the redo list.
TEST(RVUndo, RecordsUndoneBeforeAFailureAreNotUndoneAgain)
{
    UndoEditor f;
    f.Load("abc\nd");
    FailingRecord* failing = nullptr;
    f.Act(rvukDelete, [&](TRVEditRVData& data) {
        data.UndoableDeleteSubstring(0, 1, 1);
        auto record = std::make_unique<FailingRecord>();
        failing = record.get();
        data.GetUndoList()->AddInfo(std::move(record));
        bool full = false;
        data.UndoableDeleteItem(1, full);
    });
    EXPECT_EQ(f.Dump(), "bc");
    EXPECT_THROW(f.editor.Undo(), EZozaRizaError);
    EXPECT_EQ(f.Dump(), "bc\nd");
    f.ExpectFreshLayout();
    EXPECT_EQ(f.UndoList().Last()->Count(), 2);
    EXPECT_EQ(f.RedoList().Count(), 1);
    EXPECT_THROW(f.editor.Undo(), EZozaRizaError);
    EXPECT_EQ(failing->Attempts, 2);
    // The deleted paragraph came back once.
    EXPECT_EQ(f.Dump(), "bc\nd");
    f.Redo();
    EXPECT_EQ(f.Dump(), "bc");
}

// A failure before any record was undone leaves no empty reverse action to answer CanRedo.
TEST(RVUndo, AFailureOfTheFirstRecordLeavesNoEmptyRedoAction)
{
    UndoEditor f;
    f.Load("abc");
    f.Act(rvukModifyItem, [](TRVEditRVData& data) { data.GetUndoList()->AddInfo(std::make_unique<FailingRecord>()); });
    EXPECT_THROW(f.editor.Undo(), EZozaRizaError);
    EXPECT_EQ(f.editor.CanRedo(), rvukNone);
    EXPECT_EQ(f.editor.CanUndo(), rvukModifyItem);
}

} // namespace
