// The list actions on an editor with fixed metrics: the switches' state, what they apply and to
// which list style, the gallery action's choices and the switches it synchronises, and the
// gallery itself: document lists in slots, numbering choices, customising, resetting, samples.
#include "richtext/ui/ZozaRizaActions.h"

#include "RVALTestSupport.h"
#include "platform/Bitmap.h"
#include "richtext/edit/RVEditTestSupport.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/ListGalleryRVFrm.h"
#include "richtext/ui/ParaListRVFrm.h"
#include "richtext/ui/RVOfficeRadioBtn.h"
#include "richtext/ui/RVSpinEdit.h"

#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// List styles the tests add after the three of the editing style sheet.
enum { lsSwitchBullets = 3, lsSwitchNumbers = 4, lsMoreBullets = 5, lsMoreNumbers = 6 };

// The style sheet of every test starts with seven list styles: 0 to 2 from the editing style
// sheet, then 3 and 5 with the levels of the bullets switch, 4 and 6 with those of the numbering
// switch. The second copy of each kind lets a test tell the first equal style from one that no
// paragraph uses. A style added after that gets index 7, which many expected dumps name.
class ListActionsTest : public MessageLanguagesTest {
protected:
    ListActionsTest()
    {
        owner.setObjectName("owner");
        bullets = new TrvActionParaBullets(&owner);
        numbering = new TrvActionParaNumbering(&owner);
        paraList = new TrvActionParaList(&owner);
        for (TrvAction* action : {static_cast<TrvAction*>(bullets), static_cast<TrvAction*>(numbering),
                 static_cast<TrvAction*>(paraList)})
            action->SetControl(&f.editor);
        // Lists of the switches' levels, as the switches or earlier sessions made them.
        AddListStyle(bullets->ListLevels());
        AddListStyle(numbering->ListLevels());
        AddListStyle(bullets->ListLevels());
        AddListStyle(numbering->ListLevels());
    }
    // The event handlers outlive a test, while the lambdas stored in them refer to locals of the
    // test body, so they are cleared here. Freeing the gallery presets keeps customised ones from
    // reaching the next test.
    void TearDown() override
    {
        RVAEvents().OnStyleNeeded = nullptr;
        RVAEvents().OnAddStyle = nullptr;
        FreeGalleryPresets();
        MessageLanguagesTest::TearDown();
    }

    // Styles get the same attributes that a switch gives a list style it adds: not standard, named
    // "2", with a one-level preview. The name also decides the gallery slot: a list named "2" is
    // expected in slot 2, which is index 1.
    void AddListStyle(const TRVListLevelCollection& levels, const std::string& name = "2")
    {
        TRVListInfo& list = f.style->ListStyles().Add();
        list.SetStandard(false);
        list.SetStyleName(name);
        list.OneLevelPreview = true;
        list.Levels.Assign(levels);
    }
    int ListCount() { return f.style->ListStyles().Count(); }
    // The caret at the start of an item, nothing selected.
    void PutCaret(int itemNo)
    {
        f.editor.Deselect();
        f.SetCaret(itemNo, f.Data().GetOffsBeforeItem(itemNo));
    }
    // Items count markers too: in "{list 4}|a" the marker is item 0 and the text item 1. Passing
    // the number of a text item makes the reference cast throw std::bad_cast, which fails the
    // test.
    TRVMarkerItemInfo& Marker(int itemNo) { return dynamic_cast<TRVMarkerItemInfo&>(*f.Data().GetItem(itemNo)); }
    // The markers' numbers in document order.
    std::string Numbers()
    {
        std::string out;
        // Markers of any list type contribute their text, joined by single spaces; plain
        // paragraphs leave no trace, so "1. 1." can stand for three paragraphs.
        for (int i = 0; i < f.Data().GetItemCount(); ++i)
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(f.Data().GetItem(i)))
                out += (out.empty() ? "" : " ") + marker->DisplayString;
        return out;
    }
    // Runs the gallery action with the answer given to the gallery.
    void RunGallery(const ScriptedRVDialogs::AnswerFunction& answer)
    {
        // The answer has to be queued before Execute, which shows the gallery and consumes it. The
        // check afterwards fails when the gallery never opened, and also covers answers queued
        // from within this one for nested dialogs.
        answers.AnswerNext(answer);
        paraList->Execute();
        EXPECT_TRUE(answers.AllAnswersUsed());
    }
    static TfrmRVListGallery& Gallery(TfrmRVBase& dialog) { return dynamic_cast<TfrmRVListGallery&>(dialog); }

    // Members are destroyed in reverse order: the answerer goes before the answers it refers to,
    // and the owner goes before the editor that its actions were set to control. Keep this order
    // when adding members.
    EditorFixture f;
    QObject owner;
    TrvActionParaBullets* bullets;
    TrvActionParaNumbering* numbering;
    TrvActionParaList* paraList;
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer useAnswers{answers};
};

// The document of the switch-state cases: items 0/1 "a", 2/3 "b" and 4/5 "c" in bullet lists of
// the switch's levels (a and b in one list style, c in another), 6/7 "d" in the numbering
// switch's list, 8 "e" plain, 9/10 "f" in a list of other levels.
constexpr const char* kSwitchDocument = "{list 3}|a\n{list 3}|b\n{list 5}|c\n{list 4}|d\ne\n{list 0}|f";

TEST_F(ListActionsTest, SwitchesAreCheckedWhileTheParagraphsFormOneListOfTheirLevels)
{
    f.Load(kSwitchDocument);
    struct Case {
        const char* name;
        int startItem, endItem; // a caret when equal
        bool bulletsChecked, numberingChecked;
    };
    // Items 3 to 5 reach from "b" in list 3 to "c" in list 5. Their levels are equal, yet the
    // switch stays unchecked, because it stands for one list and not for one look.
    const Case cases[] = {
        {"caret in a bulleted paragraph", 1, 1, true, false},
        {"two paragraphs of one bullet list", 1, 3, true, false},
        {"two bullet lists of equal levels", 3, 5, false, false},
        {"caret in a numbered paragraph", 7, 7, false, true},
        {"caret in a plain paragraph", 8, 8, false, false},
        {"a plain paragraph added to a numbered one", 7, 8, false, false},
        {"a list of other levels", 10, 10, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.startItem == c.endItem)
            PutCaret(c.startItem);
        else
            f.Select(c.startItem, 0, c.endItem, 1);
        // Moving the selection is not followed by any refresh here, so Update has to run before
        // the states are read.
        bullets->Update();
        numbering->Update();
        EXPECT_TRUE(bullets->Enabled());
        EXPECT_TRUE(numbering->Enabled());
        EXPECT_EQ(bullets->Checked(), c.bulletsChecked);
        EXPECT_EQ(numbering->Checked(), c.numberingChecked);
    }

    // Disabled actions, and an editor that cannot be read, give a disabled switch.
    numbering->Disabled = true;
    numbering->Update();
    EXPECT_FALSE(numbering->Enabled());
    // This editor was given no style sheet, so there are no list styles to compare the levels
    // with.
    TZozaRizaEdit withoutStyles;
    bullets->SetControl(&withoutStyles);
    bullets->Update();
    EXPECT_FALSE(bullets->Enabled());
}

TEST_F(ListActionsTest, TheDefaultLevelsAreTheSecondPresetsOfTheGallery)
{
    TRVStyle presets;
    FillGalleryBulletPresets(presets.ListStyles());
    EXPECT_TRUE(bullets->ListLevels().IsEqualTo(presets.ListStyles()[1].Levels));
    EXPECT_FALSE(bullets->HasCustomLevels());
    // The same style sheet is filled a second time and index 1 is read again, so the fill must
    // replace the bullet presets and not append to them.
    FillGalleryNumberPresets(presets.ListStyles());
    EXPECT_TRUE(numbering->ListLevels().IsEqualTo(presets.ListStyles()[1].Levels));
    // Levels count from 0, so the ninth level refers to its own counter as 8.
    EXPECT_EQ(numbering->ListLevels()[8].FormatString, "%8:s.");

    numbering->SetListLevels(presets.ListStyles()[0].Levels);
    EXPECT_TRUE(numbering->HasCustomLevels());
    // The argument is the action's own collection. An assignment that cleared the target before
    // copying would leave no levels, so the count of nine checks that self-assignment is harmless.
    numbering->SetListLevels(numbering->ListLevels());
    EXPECT_EQ(numbering->ListLevels().Count(), 9);
    EXPECT_EQ(bullets->MessageID, 68);
    EXPECT_EQ(numbering->MessageID, 70);
    EXPECT_EQ(paraList->MessageID, 66);
}

// Items 0 and 1 are the texts "a" and "b", as there are no markers yet. Taking the list away
// leaves its style in the sheet, so the number of list styles stays the same through both
// executions.
TEST_F(ListActionsTest, BulletsTwiceAddAListOfAnEqualStyleAndRemoveIt)
{
    f.Load("a\nb\nc");
    f.Select(0, 0, 1, 1);
    const int count = ListCount();
    int added = 0;
    RVAEvents().OnAddStyle = [&](TrvAction*, TCustomRVInfo*) { ++added; };
    ASSERT_TRUE(bullets->Execute());
    // The first list style of equal levels serves, though another paragraph may use it.
    EXPECT_EQ(f.Dump(), "{list 3}|a\n{list 3}|b\nc");
    EXPECT_EQ(ListCount(), count);
    // The state is refreshed between the two executions to show that the second one starts from a
    // checked switch and therefore removes the list.
    bullets->Update();
    EXPECT_TRUE(bullets->Checked());
    ASSERT_TRUE(bullets->Execute());
    EXPECT_EQ(f.Dump(), "a\nb\nc");
    EXPECT_EQ(ListCount(), count);
    EXPECT_EQ(added, 0);
}

TEST_F(ListActionsTest, ASwitchAsksOnStyleNeededAndAnnouncesTheListStyleItAdds)
{
    struct Case {
        const char* name;
        bool numbered;
        int supplied; // what OnStyleNeeded answers
        bool equalStyles; // the style sheet holds lists of the switches' levels
        const char* expected;
        int added;
        size_t asked;
    };
    // The sheet holds styles 0 to 6, so an answer of 99 is ignored and the search finds list 3.
    // Without equal styles only 0 to 2 remain and the added one becomes list 3. Bullets ask first:
    // the handler's list 0 wins although list 3 has equal levels. Numbering searches first: it
    // finds the unused list 4 and asks nobody.
    const Case cases[] = {
        {"bullets take the handler's list", false, 0, true, "{list 0}|a\nb", 0, 1},
        {"an index beyond the list styles is no answer", false, 99, true, "{list 3}|a\nb", 0, 1},
        {"bullets without an equal list add one", false, -1, false, "{list 3}|a\nb", 1, 1},
        {"numbering without an equal list adds one", true, -1, false, "{list 3}|a\nb", 1, 1},
        {"numbering asks only after its own search", true, 0, true, "{list 4}|a\nb", 0, 0},
    };
    // Cases delete and add list styles, so the full set is kept here and put back before each of
    // them.
    TRVStyle switchLists;
    switchLists.ListStyles().Assign(f.style->ListStyles());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.style->ListStyles().Assign(switchLists.ListStyles());
        // Deleting from the end leaves the indexes of the remaining styles alone; it stops when
        // the three styles of the editing sheet are left.
        while (!c.equalStyles && ListCount() > lsSwitchBullets)
            f.style->ListStyles().Delete(ListCount() - 1);
        f.Load("a\nb");
        PutCaret(0);
        size_t asked = 0;
        // The wanted levels arrive in the info and the style number arrives as -1, meaning none
        // found; the handler answers by overwriting it. The ASSERT leaves just this lambda when it
        // fails, so the style number then stays -1 and the test goes on.
        RVAEvents().OnStyleNeeded = [&](TrvAction* sender, TRVStyle* rvStyle, TCustomRVInfo* info, int& styleNo) {
            EXPECT_EQ(rvStyle, f.style.get());
            auto* list = dynamic_cast<TRVListInfo*>(info);
            auto* switcher = dynamic_cast<TrvActionCustomParaListSwitcher*>(sender);
            ASSERT_TRUE(list && switcher);
            EXPECT_TRUE(list->Levels.IsEqualTo(switcher->ListLevels()));
            EXPECT_EQ(styleNo, -1);
            ++asked;
            styleNo = c.supplied;
        };
        // The addresses are kept to show that the event passes the very object stored in the style
        // sheet and not a temporary with the same content.
        std::vector<const TCustomRVInfo*> added;
        RVAEvents().OnAddStyle = [&](TrvAction*, TCustomRVInfo* info) { added.push_back(info); };
        TrvActionCustomParaListSwitcher* action = c.numbered ? static_cast<TrvActionCustomParaListSwitcher*>(numbering)
                                                             : static_cast<TrvActionCustomParaListSwitcher*>(bullets);
        // The count is taken after the sheet was cut down, so the difference is what this
        // execution adds.
        const int count = ListCount();
        ASSERT_TRUE(action->Execute());
        EXPECT_EQ(f.Dump(), c.expected);
        EXPECT_EQ(ListCount(), count + c.added);
        EXPECT_EQ(asked, c.asked);
        // This has to be an ASSERT, because added[0] is read below when a style is expected.
        ASSERT_EQ(int(added.size()), c.added);
        if (c.added) {
            const TRVListInfo& list = f.style->ListStyles()[ListCount() - 1];
            EXPECT_EQ(added[0], &list);
            EXPECT_EQ(list.StyleName(), "2");
            EXPECT_FALSE(list.Standard());
            EXPECT_TRUE(list.OneLevelPreview);
            EXPECT_TRUE(list.Levels.IsEqualTo(action->ListLevels()));
        }
    }
}

// Unlike bullets, numbering does not simply take the first list style of equal levels: a style
// already used elsewhere would carry on that list's count. It joins a list in the paragraph
// directly before or after, else takes an equal style no paragraph uses, else adds one.
TEST_F(ListActionsTest, NumberingContinuesANeighbouringListElseStartsAnUnusedOne)
{
    struct Case {
        const char* name;
        const char* document;
        int caretItem;
        const char* expected;
        const char* numbers;
        int added;
    };
    // In the third case "b" separates "c" from the list, so list 4 is taken and list 6 starts
    // again at 1. In the fourth, lists 4 and 6 are both in use, so list 7 is added. In the last,
    // the neighbour's levels differ, so the unused list 4 serves and both markers read "1.".
    const Case cases[] = {
        {"right after a numbered list", "{list 4}|a\n{list 4}|b\nc\nd", 4, "{list 4}|a\n{list 4}|b\n{list 4}|c\nd",
            "1. 2. 3.", 0},
        {"right before a numbered list", "a\n{list 6}|b", 0, "{list 6}|a\n{list 6}|b", "1. 2.", 0},
        {"far from the list: the unused equal list", "{list 4}|a\nb\nc", 3, "{list 4}|a\nb\n{list 6}|c", "1. 1.", 0},
        {"no unused equal list left: a new one", "{list 4}|a\nb\n{list 6}|c\nd\ne", 6,
            "{list 4}|a\nb\n{list 6}|c\nd\n{list 7}|e", "1. 1. 1.", 1},
        {"a list of other levels next to it is not joined", "{list 0}|a\nb", 2, "{list 0}|a\n{list 4}|b", "1. 1.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fourth case leaves a list style 7 behind. Trimming back to seven styles keeps it
        // from being picked as an unused equal list by the next case.
        while (ListCount() > lsMoreNumbers + 1)
            f.style->ListStyles().Delete(ListCount() - 1);
        f.Load(c.document);
        PutCaret(c.caretItem);
        const int count = ListCount();
        ASSERT_TRUE(numbering->Execute());
        EXPECT_EQ(f.Dump(), c.expected);
        EXPECT_EQ(Numbers(), c.numbers);
        EXPECT_EQ(ListCount(), count + c.added);
    }
}

TEST_F(ListActionsTest, OneUndoTakesBackAnExecution)
{
    struct Case {
        const char* name;
        const char* document;
        std::function<void()> execute;
    };
    const Case cases[] = {
        {"bullets", "a\nb\nc", [&] { bullets->Execute(); }},
        {"numbering", "a\nb\nc", [&] { numbering->Execute(); }},
        {"bullets removed", "{list 3}|a\n{list 3}|b\n{list 3}|c", [&] { bullets->Execute(); }},
        {"a gallery choice", "a\nb\nc", [&] {
             // The page is chosen before the item, since the two pages have separate groups. Item
             // 0 of a group is "None", so item 5 is the preset at index 4.
             RunGallery([](TfrmRVBase& dialog) {
                 TfrmRVListGallery& gallery = Gallery(dialog);
                 gallery.pc->setCurrentIndex(TfrmRVListGallery::pgNumbers);
                 gallery.rg2->SetItemIndex(5);
                 return PressOK(dialog);
             });
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.Load(c.document);
        // The selection runs to the end of the last item, whose number differs between the cases
        // as markers count as items.
        f.Select(0, 0, f.Data().GetItemCount() - 1, 1);
        c.execute();
        // Without this check an action that did nothing would pass, because an undo of nothing
        // also leaves the document as it was.
        ASSERT_NE(f.Dump(), c.document);
        f.editor.Undo();
        EXPECT_EQ(f.Dump(), c.document);
        // No further undo step may remain: the whole execution has to be recorded as one step,
        // however many paragraphs it changed.
        EXPECT_EQ(f.editor.CanUndo(), 0);
    }
}

TEST_F(ListActionsTest, GalleryChoicesAreAppliedAndPassedToTheSwitches)
{
    TRVStyle factory;
    FillGalleryNumberPresets(factory.ListStyles());
    // Item 4 in the gallery is index 3 here, as item 0 is "None". The reference points into the
    // factory sheet, which stays unchanged for the whole test.
    const TRVListLevelCollection& preset4 = factory.ListStyles()[3].Levels;

    // Cancel changes nothing.
    f.Load("a\nb");
    PutCaret(0);
    RunGallery([](TfrmRVBase& dialog) {
        Gallery(dialog).pc->setCurrentIndex(TfrmRVListGallery::pgNumbers);
        Gallery(dialog).rg2->SetItemIndex(4);
        return PressCancel(dialog);
    });
    EXPECT_EQ(f.Dump(), "a\nb");

    // Numbered preset 4 becomes a new list style; the numbering switches now apply it.
    const int count = ListCount();
    int added = 0;
    RVAEvents().OnAddStyle = [&](TrvAction* sender, TCustomRVInfo*) {
        EXPECT_EQ(sender, paraList);
        ++added;
    };
    // One more switch under the owner and one without an owner show how far the synchronising
    // goes: it reaches the switches that share the gallery action's owner and passes by the other.
    auto* otherNumbering = new TrvActionParaNumbering(&owner);
    TrvActionParaNumbering elsewhere(nullptr);
    RunGallery([](TfrmRVBase& dialog) {
        Gallery(dialog).pc->setCurrentIndex(TfrmRVListGallery::pgNumbers);
        Gallery(dialog).rg2->SetItemIndex(4);
        return PressOK(dialog);
    });
    EXPECT_EQ(f.Dump(), "{list 7}|a\nb");
    EXPECT_EQ(ListCount(), count + 1);
    EXPECT_EQ(added, 1);
    EXPECT_TRUE(f.style->ListStyles()[7].Levels.IsEqualTo(preset4));
    EXPECT_FALSE(f.style->ListStyles()[7].Standard());
    EXPECT_TRUE(numbering->ListLevels().IsEqualTo(preset4));
    EXPECT_TRUE(otherNumbering->ListLevels().IsEqualTo(preset4));
    EXPECT_FALSE(elsewhere.HasCustomLevels());
    // Item 2 is "b", after the marker and text of "a". The numbering switch now holds the levels
    // of list 7, so it joins that neighbour instead of adding a style.
    PutCaret(2);
    ASSERT_TRUE(numbering->Execute());
    EXPECT_EQ(f.Dump(), "{list 7}|a\n{list 7}|b");

    // A linked switch receives the levels without the owner's switches.
    paraList->SyncOwnerSwitches = false;
    paraList->SetBulletsAction(bullets);
    auto* otherBullets = new TrvActionParaBullets(&owner);
    RunGallery([](TfrmRVBase& dialog) {
        Gallery(dialog).pc->setCurrentIndex(TfrmRVListGallery::pgBullets);
        Gallery(dialog).rg1->SetItemIndex(1);
        return PressOK(dialog);
    });
    TRVStyle bulletPresets;
    FillGalleryBulletPresets(bulletPresets.ListStyles());
    EXPECT_TRUE(bullets->ListLevels().IsEqualTo(bulletPresets.ListStyles()[0].Levels));
    EXPECT_FALSE(otherBullets->HasCustomLevels());
    // The gallery action has to drop its link when the linked switch is destroyed. The fixture's
    // pointer is not reset, so nothing below may use it.
    delete bullets;
    EXPECT_EQ(paraList->BulletsAction(), nullptr);

    // "None" removes the lists.
    f.Select(0, 0, 3, 1);
    RunGallery([](TfrmRVBase& dialog) {
        Gallery(dialog).pc->setCurrentIndex(TfrmRVListGallery::pgBullets);
        Gallery(dialog).rg1->SetItemIndex(0);
        return PressOK(dialog);
    });
    EXPECT_EQ(f.Dump(), "a\nb");

    // A list in which some level does not count leaves the numbering switches as they are.
    TRVListInfo mixed;
    // The copy is changed at its third level alone, so the list is numbered on its first level but
    // not throughout.
    mixed.Levels.Assign(preset4);
    mixed.Levels[2].ListType = rvlstBullet;
    TRVListGalleryChoice choice;
    choice.ListStyle = &mixed;
    // The earlier gallery run gave the switch custom levels; refilling them in place with the
    // defaults makes HasCustomLevels a meaningful check again.
    numbering->FillDefaultLevels(numbering->ListLevels());
    // The choice is applied without a dialog. It points to the local list, which has to live until
    // the call returns; the marker at item 0 shows that the list itself was applied.
    paraList->ApplyChoice(f.editor, choice);
    EXPECT_EQ(f.Data().GetItem(0)->StyleNo, rvsListMarker);
    EXPECT_FALSE(numbering->HasCustomLevels());
}

TEST_F(ListActionsTest, NumberingChoicesContinueRestartOrStartANewList)
{
    f.Load("{list 4}|a\n{list 4}|b\nc");
    Marker(2).Reset = true;
    Marker(2).StartFrom = 5;
    // Setting the marker's fields does not renumber anything by itself. After this call the
    // markers read "1. 5.", so continuing gives 6, a number distinct from that of a fresh list.
    f.Data().UpdateMarkerNumbering(2, false);
    struct Case {
        const char* name;
        int caretItem;
        int code; // the numbering item chosen, by its code
        int startFrom;
        const char* expected;
        const char* numbers;
        bool restarts; // the new marker uses its start value
    };
    // A new list takes list 6, the equal style no paragraph uses, so no style is added. Starting
    // it at 1 needs no start value on the marker, as a fresh list counts from 1 anyway; starting
    // at 3 does, and so does resetting list 4 to 8.
    const Case cases[] = {
        {"continue numbering", 4, TfrmRVListGallery::ncContinue, 0, "{list 4}|c", "1. 5. 6.", false},
        {"reset numbering to 8", 4, TfrmRVListGallery::ncReset, 8, "{list 4}|c", "1. 5. 8.", true},
        {"a new list from 1", 4, TfrmRVListGallery::ncNewList, 1, "{list 6}|c", "1. 5. 1.", false},
        {"a new list from 3", 4, TfrmRVListGallery::ncNewList, 3, "{list 6}|c", "1. 5. 3.", true},
    };
    const std::string before = f.Dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PutCaret(c.caretItem);
        RunGallery([&](TfrmRVBase& dialog) {
            // The list of the paragraph before stands in slot 2.
            TfrmRVListGallery& gallery = Gallery(dialog);
            // Slots count from 0 in SlotLink, while the group's items count from 1 after "None":
            // slot index 1 is item 2, selected below.
            EXPECT_EQ(gallery.SlotLink(TfrmRVListGallery::pgNumbers, 1), lsSwitchNumbers);
            gallery.pc->setCurrentIndex(TfrmRVListGallery::pgNumbers);
            gallery.rg2->SetItemIndex(2);
            // The entry is looked up by its code and not by position, as the entries offered
            // depend on the situation. findData gives -1 for a missing one.
            const int index = gallery.cmbNumbering->findData(c.code);
            EXPECT_GE(index, 0);
            gallery.cmbNumbering->setCurrentIndex(index);
            // The handler is called directly to act as the user's pick, and the start value is
            // entered after it. For continuing, the start value is left alone and the 0 in the
            // table is not used.
            gallery.cmbNumberingClick();
            if (c.code != TfrmRVListGallery::ncContinue)
                gallery.seStartFrom->SetValue(c.startFrom);
            return PressOK(dialog);
        });
        const std::string dump = f.Dump();
        // Just the last paragraph is compared; the undo below checks that the others are intact.
        EXPECT_EQ(dump.substr(dump.rfind('\n') + 1), c.expected);
        EXPECT_EQ(Numbers(), c.numbers);
        // The text "c" was item 4 before the run; its new marker now has that number.
        EXPECT_EQ(Marker(4).Reset, c.restarts);
        f.editor.Undo();
        EXPECT_EQ(f.Dump(), before);
    }
}

TEST_F(ListActionsTest, GalleryShowsTheDocumentsListsInTheirSlots)
{
    // A list of the numbering switch (named "2") with a start value in use, two lists with
    // names that are no slot numbers, and a bullet list named "5".
    AddListStyle(bullets->ListLevels(), "mine");
    TRVStyle presets;
    FillGalleryNumberPresets(presets.ListStyles());
    AddListStyle(presets.ListStyles()[0].Levels, "first");
    AddListStyle(presets.ListStyles()[2].Levels, "second");
    // Afterwards list 5 is a bullet list named "5", list 7 is "mine", list 8 "first" and list 9
    // "second". With a marker before each text, "d" is item 7 with its marker at 6, and the plain
    // "f" is item 10.
    f.style->ListStyles()[lsMoreBullets].SetStyleName("5");
    f.Load("{list 5}|a\n{list 9}|b\n{list 8}|c\n{list 4}|d\n{list 7}|e\nf");
    struct Case {
        const char* name;
        int startItem, endItem;
        int page, item;
        std::vector<int> bulletLinks, numberLinks;
        std::vector<int> numberingCodes;
        int selectedCode;
        const char* startValue; // "" when emptied
    };
    // The links come from the selected paragraph and its direct neighbours. For "b" (item 3) these
    // are its own list 9, list 5 before it and list 8 after it: list 5 goes to slot 5 by its name,
    // while 9 and 8 have no slot number as name and fill slots 7 and 6, the paragraph's own list
    // first. A link of -1 means the slot shows no list of the document.
    const Case cases[] = {
        {"a numbered paragraph of the switch's list", 7, 7, TfrmRVListGallery::pgNumbers, 2,
            {-1, -1, -1, -1, -1, -1, 7}, {-1, 4, -1, -1, -1, -1, 8}, {1, 2, 3}, 1, ""},
        {"the same list restarted at 5", 7, 7, TfrmRVListGallery::pgNumbers, 2, {-1, -1, -1, -1, -1, -1, 7},
            {-1, 4, -1, -1, -1, -1, 8}, {1, 2, 3}, 2, "5"},
        {"names that are no slot numbers take slots 7, then 6", 3, 3, TfrmRVListGallery::pgNumbers, 7,
            {-1, -1, -1, -1, 5, -1, -1}, {-1, -1, -1, -1, -1, 8, 9}, {1, 2, 3}, 1, ""},
        {"a bulleted paragraph named 5", 1, 1, TfrmRVListGallery::pgBullets, 5, {-1, -1, -1, -1, 5, -1, -1},
            {-1, -1, -1, -1, -1, -1, 9}, {}, 0, ""},
        {"a plain paragraph after a list", 10, 10, TfrmRVListGallery::pgBullets, 0, {-1, -1, -1, -1, -1, -1, 7},
            {-1, -1, -1, -1, -1, -1, -1}, {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The restart is switched on by comparing the case's name, so renaming that case means
        // changing this text too. StartFrom stays 5 in the other cases, where the empty field
        // shows that the value counts just while Reset is set.
        Marker(6).Reset = std::string(c.name) == "the same list restarted at 5";
        Marker(6).StartFrom = 5;
        // Equal items select the first character here, not a caret as in the switch-state test.
        f.Select(c.startItem, 0, c.endItem, 1);
        TfrmRVListGallery gallery;
        gallery.Init(f.editor);
        EXPECT_EQ(gallery.pc->currentIndex(), c.page);
        TRVOfficeRadioGroup* group = c.page == TfrmRVListGallery::pgBullets ? gallery.rg1 : gallery.rg2;
        EXPECT_EQ(group->ItemIndex(), c.item);
        for (int slot = 0; slot < TfrmRVListGallery::SlotCount; ++slot) {
            EXPECT_EQ(gallery.SlotLink(TfrmRVListGallery::pgBullets, slot), c.bulletLinks[slot]) << slot;
            EXPECT_EQ(gallery.SlotLink(TfrmRVListGallery::pgNumbers, slot), c.numberLinks[slot]) << slot;
        }
        // A slot shows the document's list in place of the preset.
        if (c.numberLinks[1] == lsSwitchNumbers) {
            EXPECT_TRUE(gallery.RVStyle2->ListStyles()[1].Levels.IsEqualTo(numbering->ListLevels()));
        }
        std::vector<int> codes;
        for (int i = 0; i < gallery.cmbNumbering->count(); ++i)
            codes.push_back(gallery.cmbNumbering->itemData(i).toInt());
        if (c.page == TfrmRVListGallery::pgNumbers) {
            EXPECT_EQ(codes, c.numberingCodes);
            EXPECT_EQ(gallery.cmbNumbering->currentData().toInt(), c.selectedCode);
            EXPECT_EQ(gallery.seStartFrom->text().toStdString(), c.startValue);
            // The first character of the expected text is zero when the text is empty, so the
            // field must be enabled exactly when a start value is shown.
            EXPECT_EQ(gallery.seStartFrom->isEnabled(), *c.startValue != 0);
        }
        // Item 0 is "None", which has no levels to customise.
        EXPECT_EQ(gallery.btnEdit1->isEnabled(), gallery.rg1->ItemIndex() > 0);
    }
}

TEST_F(ListActionsTest, ACustomisedPresetStaysForTheRunUntilItIsReset)
{
    f.Load("a\nb");
    PutCaret(0);
    // Bulleted preset 3 customised into a numbered list closes the gallery and applies it.
    RunGallery([&](TfrmRVBase& dialog) {
        TfrmRVListGallery& gallery = Gallery(dialog);
        gallery.rg1->SetItemIndex(3);
        EXPECT_TRUE(gallery.btnEdit1->isEnabled());
        EXPECT_FALSE(gallery.btnReset->isEnabled());
        // This second answer is queued from inside the first because the click below opens the
        // customising dialog and returns only after it has closed.
        answers.AnswerNext([](TfrmRVBase& customize) {
            auto& list = dynamic_cast<TfrmRVParaList&>(customize);
            list.cmbNumbers->setCurrentIndex(1);
            list.cmbNumbersClick();
            return PressOK(customize);
        });
        gallery.btnEdit1->click();
        EXPECT_FALSE(gallery.isVisible());
        // The gallery has already closed itself with its own result, so the answer adds none.
        return qv::mrNone;
    });
    EXPECT_EQ(answers.Shown(), (std::vector<std::string>{"TfrmRVListGallery", "TfrmRVParaList"}));
    // This refers to the presets shared by the whole run, not to a copy. After the Reset below it
    // no longer holds the customised list, so the comparisons with it come before. The customised
    // list moved from the bullets to the numbers but kept its place, index 2.
    const TRVListInfo& customised = GalleryNumberPresets().ListStyles()[2];
    EXPECT_EQ(customised.Levels[0].ListType, rvlstDecimal);
    EXPECT_EQ(f.Dump(), "{list 7}|a\nb");
    EXPECT_TRUE(f.style->ListStyles()[7].IsEqualTo(customised, false, true));

    // The next gallery shows it as numbered preset 3, which Reset brings back.
    PutCaret(2);
    TfrmRVListGallery gallery;
    gallery.Init(f.editor);
    gallery.pc->setCurrentIndex(TfrmRVListGallery::pgNumbers);
    gallery.rg2->SetItemIndex(3);
    EXPECT_TRUE(gallery.RVStyle2->ListStyles()[2].IsEqualTo(customised, false, true));
    EXPECT_TRUE(gallery.btnReset->isEnabled());
    gallery.btnReset->click();
    EXPECT_FALSE(gallery.btnReset->isEnabled());
    TRVStyle factory;
    FillGalleryNumberPresets(factory.ListStyles());
    // Reset has to restore both the presets kept for later galleries and the copy that this open
    // gallery shows.
    EXPECT_TRUE(GalleryNumberPresets().ListStyles()[2].IsEqualTo(factory.ListStyles()[2], false, true));
    EXPECT_TRUE(gallery.RVStyle2->ListStyles()[2].IsEqualTo(factory.ListStyles()[2], false, true));
}

TEST_F(ListActionsTest, SamplesAreSmallPagesOfThreeListParagraphs)
{
    TfrmRVListGallery gallery;
    // Eight pictures are one for "None" and one for each of the seven slots.
    ASSERT_EQ(gallery.il->Count(), 8);
    ASSERT_EQ(gallery.il2->Count(), 8);
    // The window colour may be a system colour index, which has to be resolved before it can be
    // compared with pixels.
    const qv::TColor window = qv::ColorToRGB(qv::clWindow);
    // The rows of a picture that hold something other than the window colour or white.
    auto inkedRows = [&](const qv::Bitmap& picture, int fromX, int toX) {
        std::vector<int> rows;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = fromX; x < toX; ++x) {
                // A row is listed once, at its first inked pixel, so the result is in ascending
                // order and empty for a blank strip. The strip includes fromX and excludes toX.
                const qv::TColor c = picture.GetPixel(x, y);
                if (c != window && c != qv::clWhite) {
                    rows.push_back(y);
                    break;
                }
            }
        return rows;
    };
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(gallery.il->Images[i].Width(), 67);
        EXPECT_EQ(gallery.il->Images[i].Height(), 93);
    }
    // Bulleted preset 2: a bullet left of each paragraph's first line and text to its right,
    // all three at the first level.
    const qv::Bitmap& sample = gallery.il->Images[2];
    const std::vector<int> markerRows = inkedRows(sample, 0, 10);
    const std::vector<int> textRows = inkedRows(sample, 13, 67);
    ASSERT_FALSE(markerRows.empty());
    ASSERT_FALSE(textRows.empty());
    // Text reaches below the last marker, so the last paragraph goes on under its first line.
    EXPECT_GT(textRows.back(), markerRows.back());
    int groups = 1;
    // A jump of more than one row starts a new marker: rows 5, 6, 7, 20, 21 give two groups. The
    // count starts at 1, which is right only because the rows were found not to be empty.
    for (size_t i = 1; i < markerRows.size(); ++i)
        groups += markerRows[i] > markerRows[i - 1] + 1;
    EXPECT_EQ(groups, 3);
    // A list style without levels leaves the window colour.
    TRVStyle empty;
    // The sheet is emptied first so that index 0 is surely the added style, which has no levels.
    empty.ListStyles().Clear();
    empty.ListStyles().Add();
    qv::Bitmap blank;
    gallery.DrawSample(blank, 0, empty);
    EXPECT_TRUE(inkedRows(blank, 0, 67).empty());
}


// A sample drawn before in the run is copied into the next gallery pixel for pixel as it was
// drawn; a list style changed in anything its sample shows is drawn afresh.
TEST_F(ListActionsTest, SamplesDrawnBeforeComeBackAsDrawnAndChangedOnesAreDrawnAgain)
{
    auto same = [](const qv::Bitmap& a, const qv::Bitmap& b) {
        // Sizes are compared first, which also keeps the pixel loop inside both pictures.
        if (a.Width() != b.Width() || a.Height() != b.Height())
            return false;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x)
                if (a.GetPixel(x, y) != b.GetPixel(x, y))
                    return false;
        return true;
    };
    auto pictures = [](const TfrmRVListGallery& gallery) {
        // The pictures are copied, since they are compared after their gallery is gone. Those of
        // the bullets come first, then those of the numbers.
        std::vector<qv::Bitmap> all(gallery.il->Images.begin(), gallery.il->Images.end());
        all.insert(all.end(), gallery.il2->Images.begin(), gallery.il2->Images.end());
        return all;
    };
    // Galleries of earlier tests in the same run may have left samples behind; without this the
    // first gallery might copy them instead of drawing.
    TfrmRVListGallery::ForgetDrawnSamples();
    std::vector<qv::Bitmap> drawn;
    {
        TfrmRVListGallery gallery;
        drawn = pictures(gallery);
    }
    {
        TfrmRVListGallery gallery;
        const std::vector<qv::Bitmap> copied = pictures(gallery);
        ASSERT_EQ(copied.size(), drawn.size());
        for (size_t i = 0; i < drawn.size(); ++i)
            EXPECT_TRUE(same(copied[i], drawn[i])) << i;
    }
    // Numbered preset 1 (slot 0, picture 1) with another colour of its markers, another
    // number format, a start value and a level shown otherwise: each is a new picture, the
    // same as one drawn afresh.
    const std::vector<std::function<void(TRVListLevel&)>> changes = {
        [](TRVListLevel& level) { level.Font().Color = qv::clRed; },
        [](TRVListLevel& level) { level.FormatString = "%0:s)"; },
        [](TRVListLevel& level) { level.StartFrom = 7; },
        [](TRVListLevel& level) { level.LeftIndent += 30; },
    };
    // With eight pictures on either page this is 16 / 2 + 1 = 9, picture 1 of the numbers.
    const size_t numberedFirst = drawn.size() / 2 + 1;
    for (size_t c = 0; c < changes.size(); ++c) {
        SCOPED_TRACE(c);
        // The shared preset is changed and not restored between rounds, so the changes add up: the
        // third round shows a red marker, the ")" format and the start value 7 together.
        changes[c](GalleryNumberPresets().ListStyles()[0].Levels[0]);
        qv::Bitmap changed;
        {
            TfrmRVListGallery gallery;
            changed = gallery.il2->Images[1];
        }
        EXPECT_FALSE(same(changed, drawn[numberedFirst]));
        // The changed picture came from a gallery that still had the old samples to copy from.
        // Forgetting them forces a fresh drawing, which must look the same.
        TfrmRVListGallery::ForgetDrawnSamples();
        TfrmRVListGallery gallery;
        EXPECT_TRUE(same(gallery.il2->Images[1], changed));
        // The next round is compared with this picture, so it has to show its own change and not
        // merely a difference from the factory preset.
        drawn[numberedFirst] = changed;
    }
}
} // namespace
