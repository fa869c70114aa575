// The text-style and paragraph actions on an editor with fixed metrics: what they change in
// the document and the style sheet, how they undo, and their checked state.
#include "richtext/ui/ZozaRizaActions_Styles.h"

#include "RVALTestSupport.h"
#include "platform/Exception.h"
#include "richtext/edit/RVEditTestSupport.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/FontRVFrm.h"
#include "richtext/ui/ParaRVFrm.h"
#include "richtext/ui/RVSpinEdit.h"

#include <QComboBox>

#include <QCheckBox>

#include <gtest/gtest.h>

#include <climits>

namespace {

class StyleActionsTest : public MessageLanguagesTest {
protected:
    // The handlers that tests assign capture their local variables by reference, so they must be
    // gone before another test runs an action.
    void TearDown() override
    {
        RVAEvents().OnStyleNeeded = nullptr;
        RVAEvents().OnAddStyle = nullptr;
        MessageLanguagesTest::TearDown();
    }
    // Each call makes a new action bound to the fixture's editor. The owner object deletes it at
    // the end of the test, so the returned reference stays good until then.
    template <class Action>
    Action& Make()
    {
        auto* action = new Action(&owner);
        action->SetControl(&f.editor);
        return *action;
    }
    // Selects from item start to the end of item end.
    void SelectItems(int start, int end) { f.Select(start, f.Data().GetOffsBeforeItem(start), end, f.Data().GetOffsAfterItem(end)); }
    int TextStyleCount() { return f.style->TextStyles().Count(); }
    int ParaStyleCount() { return f.style->ParaStyles().Count(); }
    // Looks the paragraph's style number up afresh on each call, since an action may move the
    // paragraph to another style instead of changing the one it has.
    TParaInfo& ParaOf(int itemNo) { return f.style->ParaStyles()[f.Data().GetItemPara(itemNo)]; }

    // Declared before the owner and so destroyed after it: the actions go while the editor they
    // are bound to still exists.
    EditorFixture f;
    QObject owner;
};

TEST_F(StyleActionsTest, BoldTwiceGivesTheStartingStyleNumbersAndOneUndoTakesEachStepBack)
{
    // In this notation a bar starts a new item, a number with a colon gives its text style, and a
    // line break starts a paragraph. This makes items 0 to 2, with item 1 in style 1.
    f.Load("plain|1:bold\nmore");
    SelectItems(0, 2);
    auto& bold = Make<TrvActionFontBold>();
    // The document written out as RVF serves as a snapshot; the undo checks compare against it.
    const std::string start = f.RVF();
    const int styles = TextStyleCount();

    // The caret's style is plain, so the action is unchecked and makes everything bold.
    bold.Update();
    ASSERT_TRUE(bold.Enabled());
    EXPECT_FALSE(bold.Checked());
    bold.Execute();
    for (int i = 0; i < f.Data().GetItemCount(); ++i)
        EXPECT_TRUE(f.style->TextStyles()[f.Data().GetItemStyle(i)].Style & qv::fsBold) << i;
    EXPECT_EQ(TextStyleCount(), styles) << "the bold style of the sheet is found, not appended";
    const std::string bolded = f.RVF();

    // The text items of one style may have been joined.
    f.editor.SelectAll();
    bold.Update();
    EXPECT_TRUE(bold.Checked());
    // The action is checked now, so this second run takes bold away instead of setting it.
    bold.Execute();
    // Taking bold away finds the plain style already in the sheet, so the text returns to its old
    // number and the sheet does not grow.
    EXPECT_EQ(f.Data().GetItemStyle(0), tsNormal);
    EXPECT_EQ(TextStyleCount(), styles);

    f.editor.Undo();
    EXPECT_EQ(f.RVF(), bolded);
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), start);
}

TEST_F(StyleActionsTest, ANewStyleIsAppendedNotStandardAndAnnouncedUnlessTheHandlerSuppliesOne)
{
    f.Load("text");
    SelectItems(0, 0);
    std::vector<int> added;
    // Records the index at the moment of the event, which shows that the style already has its
    // place in the sheet when it is announced.
    RVAEvents().OnAddStyle = [&](TrvAction*, TCustomRVInfo* style) { added.push_back(style->Index()); };
    auto& italic = Make<TrvActionFontItalic>();
    italic.Update();
    italic.Execute();
    const int newStyle = f.Data().GetItemStyle(0);
    // The standard styles have the numbers below tsCount, so the first appended style gets exactly
    // tsCount.
    EXPECT_EQ(newStyle, tsCount);
    EXPECT_FALSE(f.style->TextStyles()[newStyle].Standard());
    EXPECT_EQ(added, std::vector<int>{tsCount});

    // A handler's answer is taken as it stands.
    RVAEvents().OnStyleNeeded = [](TrvAction*, TRVStyle*, TCustomRVInfo*, int& styleNo) { styleNo = tsLink; };
    SelectItems(0, 0);
    Make<TrvActionFontStrikeout>().Execute();
    EXPECT_EQ(f.Data().GetItemStyle(0), tsLink);
    // The italic style is still the one addition: with tsLink supplied by the handler, no
    // strikeout style was made.
    EXPECT_EQ(TextStyleCount(), tsCount + 1);
}

// A command works each style out once, however many items have it; a handler that fails stops
// the command and leaves the editor's own conversion handler in place.
TEST_F(StyleActionsTest, EachStyleIsWorkedOutOnceAndAFailingHandlerRestoresTheEditors)
{
    f.Load("a|1:b|c\nd");
    SelectItems(0, 3);
    int asked = 0;
    std::vector<int> added;
    // The handler counts but leaves the number unset, so the command goes on to find or append a
    // style itself.
    RVAEvents().OnStyleNeeded = [&asked](TrvAction*, TRVStyle*, TCustomRVInfo*, int&) { ++asked; };
    RVAEvents().OnAddStyle = [&](TrvAction*, TCustomRVInfo* style) { added.push_back(style->Index()); };
    auto& italic = Make<TrvActionFontItalic>();
    italic.Execute();
    // Four items share two styles. Asking for each item and for the current style would give 5
    // questions; asking once for each style gives 2, plus 1 for the current style.
    EXPECT_EQ(asked, 3) << "the plain and the bold style of the text, and the current style";
    // Two styles are appended, an italic one for plain text and one for bold. The third question,
    // for the current style, adds none.
    EXPECT_EQ(added, (std::vector<int>{tsCount, tsCount + 1}));
    EXPECT_EQ(f.Data().GetItemStyle(0), f.Data().GetItemStyle(f.Data().GetItemCount() - 1));

    bool ownHandlerCalled = false;
    f.editor.OnStyleConversion = [&ownHandlerCalled](TCustomZozaRizaEdit&, int, int, bool, int&) {
        ownHandlerCalled = true;
    };
    RVAEvents().OnStyleNeeded = [](TrvAction*, TRVStyle*, TCustomRVInfo*, int&) {
        throw qv::Exception("refused");
    };
    SelectItems(0, 0);
    // The handler's exception has to come out of Execute, past the point where the command swapped
    // in its own conversion handler.
    EXPECT_THROW(Make<TrvActionFontUnderline>().Execute(), qv::Exception);
    // Calling an empty handler would throw, so its presence is asserted first.
    ASSERT_TRUE(f.editor.OnStyleConversion);
    int styleNo = 0;
    // Called directly to prove that the handler in place is the very one assigned above and not
    // one left over from the command.
    f.editor.OnStyleConversion(f.editor, 0, 0, true, styleNo);
    EXPECT_TRUE(ownHandlerCalled);
}

TEST_F(StyleActionsTest, ProtectedStylesKeepTheirNumbers)
{
    // 4 is modify-protected only, so it is converted; a style-protected one is not.
    f.style->TextStyles()[tsBold].Protection = rvprStyleProtect;
    f.Load("a|1:b|6:c");
    SelectItems(0, 2);
    Make<TrvActionFontUnderline>().Execute();
    EXPECT_NE(f.Data().GetItemStyle(0), tsNormal);
    // The protected item lies in the middle of the selection: it is skipped, and the items on both
    // sides of it are still converted.
    EXPECT_EQ(f.Data().GetItemStyle(1), tsBold);
    // Do-not-auto-switch only keeps the typing style; selected text is converted.
    EXPECT_NE(f.Data().GetItemStyle(2), tsNoAutoSwitch);
    EXPECT_EQ(f.style->TextStyles()[f.Data().GetItemStyle(0)].UnderlineType, rvutNormal);
}

TEST_F(StyleActionsTest, SizeStepsRoundHalvesToEvenAndStayInTheirLimits)
{
    // These actions have no owner and no editor, as the size arithmetic needs neither.
    TrvActionFontGrow grow(nullptr);
    TrvActionFontShrink shrink(nullptr);
    TrvActionFontGrowOnePoint growOne(nullptr);
    TrvActionFontShrinkOnePoint shrinkOne(nullptr);
    struct Case {
        int size, grown, shrunk, grownOne, shrunkOne;
    };
    // The percent steps are a tenth of the size. For 1, 1.1 would round back to 1, so growing goes
    // to 2, while shrinking stays at the smallest size, 1. For 100, growing would give 110 and is
    // held at 100, and shrinking gives 90.
    const Case cases[] = {
        {10, 11, 9, 11, 9},
        {11, 12, 10, 12, 10},
        {5, 6, 4, 6, 4},    // 5.5 rounds to the even 6; 4.5 to the even 4
        {15, 16, 14, 16, 14}, // 16.5 rounds to 16; 13.5 to 14
        {1, 2, 1, 2, 1},
        {100, 100, 90, 100, 99},
        {-10, -11, -9, -11, -9}, // negated magnitudes
        // Beyond the largest size (the Font dialog takes one): growing leaves it as it is.
        {999, 999, 899, 999, 998},
        {-999, -1099, -899, -999, -998},
        // Sizes from a damaged document: each step stays in the range of a size.
        {INT_MAX, INT_MAX, 1932735282, INT_MAX, INT_MAX - 1},
        {INT_MIN, INT_MIN, -1932735283, INT_MIN, INT_MIN + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(grow.GrownSize(c.size), c.grown);
        // Nine tenths of INT_MAX is 1932735282.3, rounded to 1932735282; for INT_MIN it is
        // -1932735283.2, rounded to -1932735283. Multiplying such sizes by a percentage in int
        // would overflow.
        EXPECT_EQ(shrink.ShrunkSize(c.size), c.shrunk);
        EXPECT_EQ(growOne.GrownSize(c.size), c.grownOne);
        EXPECT_EQ(shrinkOne.ShrunkSize(c.size), c.shrunkOne);
    }
    // Limits and steps as absurd.
    grow.Percent = INT_MAX;
    // The step is enormous, so the result is cut to the largest size, 100.
    EXPECT_EQ(grow.GrownSize(10), 100);
    shrink.Percent = INT_MIN;
    // Shrinking by a negative percentage enlarges: 1000 would become more than 21 thousand
    // million, which is held at INT_MAX instead of wrapping round.
    EXPECT_EQ(shrink.ShrunkSize(1000), INT_MAX);
    growOne.MaxSize = INT_MIN;
    // The size is already above the limit, so it is kept and not pulled down to it.
    EXPECT_EQ(growOne.GrownSize(INT_MAX), INT_MAX);
    shrinkOne.MinSize = INT_MIN;
    EXPECT_EQ(shrinkOne.ShrunkSize(-5), -5);
    // Below the smallest size: shrinking leaves it as it is.
    shrink.Percent = 10;
    shrink.MinSize = 4;
    shrinkOne.MinSize = 4;
    // 2 is already under the minimum of 4. It is neither reduced further nor raised to the
    // minimum, so a shrink command never enlarges such text.
    EXPECT_EQ(shrink.ShrunkSize(2), 2);
    EXPECT_EQ(shrinkOne.ShrunkSize(2), 2);
    // A negative size is judged by its magnitude, so -2 counts as below the minimum too.
    EXPECT_EQ(shrinkOne.ShrunkSize(-2), -2);
    // Nine tenths of 5 is 4.5, which rounds to the even 4 and so lands on the minimum.
    EXPECT_EQ(shrink.ShrunkSize(5), 4);
    EXPECT_EQ(shrinkOne.ShrunkSize(5), 4);
}

TEST_F(StyleActionsTest, FontStyleActionsAreCheckedByTheCaretStyleAndUncheckedWhenDisabled)
{
    f.Load("plain|1:bold");
    auto& bold = Make<TrvActionFontBold>();
    f.SetCaret(1, 2);
    bold.Update();
    EXPECT_TRUE(bold.Checked());
    f.SetCaret(0, 2);
    bold.Update();
    EXPECT_FALSE(bold.Checked());

    f.SetCaret(1, 2);
    RVA_ActionsEnabled = false;
    bold.Update();
    // Switched back on before the checks, because the flag is global and this fixture's TearDown
    // does not reset it.
    RVA_ActionsEnabled = true;
    EXPECT_FALSE(bold.Enabled());
    // The caret is still in bold text, so the check mark must go because the action is disabled,
    // not because of the style.
    EXPECT_FALSE(bold.Checked());
}

TEST_F(StyleActionsTest, AlignmentSkipsProtectedParagraphsAndIsOneUndoStep)
{
    f.style->ParaStyles()[psTwo].Options |= rvpaoStyleProtect;
    // A number between a hash and a greater-than sign gives the paragraph style, so the three
    // paragraphs use three different styles and the last is the protected one.
    f.Load("a\n#1>b\n#2>c");
    SelectItems(0, 2);
    const std::string start = f.RVF();
    auto& center = Make<TrvActionAlignCenter>();
    center.Execute();
    EXPECT_EQ(ParaOf(0).Alignment, rvaCenter);
    EXPECT_EQ(ParaOf(1).Alignment, rvaCenter);
    // The protected paragraph must keep its number, and its style must not have been altered in
    // place either, which the next check covers.
    EXPECT_EQ(f.Data().GetItemPara(2), psTwo);
    EXPECT_EQ(ParaOf(2).Alignment, rvaLeft);
    // The caret goes to a paragraph that was converted; in the protected one, still aligned left,
    // the action would not be checked.
    f.SetCaret(0, 1);
    center.Update();
    EXPECT_TRUE(center.Checked());
    // Two paragraphs were changed by the command, and this single undo has to bring both back.
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), start);
}

TEST_F(StyleActionsTest, ParagraphDirectionSwapsLeftAndRightOnceOnly)
{
    // The alignment has to start on one side, as it is the swap of left and right that is being
    // tested.
    f.style->ParaStyles()[psOne].Alignment = rvaLeft;
    f.Load("#1>text");
    SelectItems(0, 0);
    auto& rtl = Make<TrvActionParaRTL>();
    rtl.Execute();
    EXPECT_EQ(ParaOf(0).BiDiMode, rvbdRightToLeft);
    EXPECT_EQ(ParaOf(0).Alignment, rvaRight);
    // The paragraph already runs right to left, so repeating the command must not swap its
    // alignment back to the left.
    rtl.Execute();
    EXPECT_EQ(ParaOf(0).Alignment, rvaRight);
    Make<TrvActionParaLTR>().Execute();
    EXPECT_EQ(ParaOf(0).Alignment, rvaLeft);
}

// Increasing stops at 200. Decreasing from 10 reaches 0, and the first line's -20 becomes -5, so
// that it starts no further left than the margin of 5. With a border, the indent stops where the
// border still fits: offset 3 plus width 2 minus 1 gives 4.
TEST_F(StyleActionsTest, IndentStepsKeepToTheirLimits)
{
    struct Case {
        const char* name;
        int left, first, borderOffset, borderWidth;
        bool increase;
        int expectedLeft, expectedFirst;
    };
    // The editor's left margin is 5.
    const Case cases[] = {
        {"increase to the maximum", 190, 0, 0, 0, true, 200, 0},
        {"increase at the maximum", 200, 0, 0, 0, true, 200, 0},
        {"decrease keeps the first line in the margin", 10, -20, 0, 0, false, 0, -5},
        {"decrease stays clear of the border", 10, 0, 3, 2, false, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParaInfo& style = f.style->ParaStyles()[psOne];
        // The cases reuse one paragraph style, so every value a case depends on is written again,
        // zeros included.
        style.LeftIndent = c.left;
        style.FirstIndent = c.first;
        style.Border.Style = c.borderWidth ? rvbSingle : rvbNone;
        style.Border.Width = c.borderWidth;
        style.Border.BorderOffsets.Left = c.borderOffset;
        // Loading again puts the paragraph back on psOne, because the previous case may have left
        // it on another style.
        f.Load("#1>text");
        SelectItems(0, 0);
        if (c.increase)
            Make<TrvActionIndentInc>().Execute();
        else
            Make<TrvActionIndentDec>().Execute();
        EXPECT_EQ(ParaOf(0).LeftIndent, c.expectedLeft);
        EXPECT_EQ(ParaOf(0).FirstIndent, c.expectedFirst);
    }
}

TEST_F(StyleActionsTest, LineSpacingIsCheckedOnlyForPercentSpacing)
{
    f.style->ParaStyles()[psOne].LineSpacingType = rvlsSpaceBetween;
    f.style->ParaStyles()[psOne].LineSpacing = 0;
    f.Load("plain\n#1>between");
    auto& single = Make<TrvActionLineSpacing100>();
    f.SetCaret(0, 1);
    single.Update();
    EXPECT_TRUE(single.Checked());
    f.SetCaret(1, 1);
    single.Update();
    // A spacing of 0 between lines is not treated as 100 percent here, so the action stays
    // unchecked.
    EXPECT_FALSE(single.Checked());

    SelectItems(1, 1);
    Make<TrvActionLineSpacing150>().Execute();
    EXPECT_EQ(ParaOf(1).LineSpacing, 150);
    // The type has to change along with the number: left as space between lines, 150 would be read
    // as a distance and not as a percentage.
    EXPECT_EQ(ParaOf(1).LineSpacingType, rvlsPercent);
}

TEST_F(StyleActionsTest, WordWrapIsCheckedWhileTheParagraphWrapsAndSwitchesItOff)
{
    f.Load("text");
    auto& wrap = Make<TrvActionWordWrap>();
    f.SetCaret(0, 1);
    wrap.Update();
    EXPECT_TRUE(wrap.Checked());
    wrap.Execute();
    // The style stores the opposite of what the action shows: the action is checked while the
    // no-wrap option is absent, and running it sets that option.
    EXPECT_TRUE(ParaOf(0).Options & rvpaoNoWrap);
    wrap.Update();
    EXPECT_FALSE(wrap.Checked());
}

}

namespace {

// The Font dialog action over two styles that differ only in colour: the colour stays mixed,
// and what the user sets reaches both while each keeps its colour.
TEST_F(StyleActionsTest, TheFontDialogChangesWhatTheUserSetAndKeepsMixedValues)
{
    TFontInfo& blue = f.style->TextStyles().Add();
    blue.Color = qv::RGB(0, 0, 255);
    // Taken right after the style is appended, when it is the last one in the sheet.
    const int blueNo = f.style->TextStyles().Count() - 1;
    f.Load("red|" + std::to_string(blueNo) + ":blue");
    f.style->TextStyles()[tsNormal].Color = qv::RGB(255, 0, 0);
    SelectItems(0, 1);
    ScriptedRVDialogs answers;
    // Declared after the answers it uses, so it is destroyed first and does not outlive them.
    ScopedDialogAnswerer useAnswers(answers);
    // This runs while Execute is waiting for the dialog. The expectations inside count for nothing
    // if no dialog opens, which is why the test asserts afterwards that the answer was used.
    answers.AnswerNext([](TfrmRVBase& dialog) {
        auto& font = dynamic_cast<TfrmRVFont&>(dialog);
        TCustomRVFontInfo read;
        // The returned set names the properties that have one common value. The colour is missing
        // since the two styles differ in it, while the size is shared and therefore present.
        const TRVFontInfoProperties valid = font.ReadTo(read);
        EXPECT_FALSE(valid & rvfiColor);
        EXPECT_TRUE(valid & rvfiSize);
        font.cbB->setCheckState(Qt::Checked);
        return PressOK(dialog);
    });
    Make<TrvActionFontEx>().Execute();
    ASSERT_TRUE(answers.AllAnswersUsed());
    // The styles are looked up again through the items, because the command may have given the
    // text new style numbers.
    const TFontInfo& first = f.style->TextStyles()[f.Data().GetItemStyle(0)];
    const TFontInfo& second = f.style->TextStyles()[f.Data().GetItemStyle(1)];
    EXPECT_TRUE(first.Style & qv::fsBold);
    EXPECT_TRUE(second.Style & qv::fsBold);
    EXPECT_EQ(first.Color, qv::RGB(255, 0, 0));
    EXPECT_EQ(second.Color, qv::RGB(0, 0, 255));
}

}

namespace {

TEST_F(StyleActionsTest, ABorderMakesRoomForItselfAndTheBackground)
{
    f.Load("one\ntwo");
    SelectItems(0, 1);
    auto& border = Make<TrvActionParaBorder>();
    // The action runs without its dialog and takes the values from its own properties.
    border.UserInterface = false;
    border.Border().Style = rvbSingle;
    border.Border().Width = 2;
    border.Border().BorderOffsets.SetAll(3);
    border.Background().BorderOffsets.SetAll(10);
    // Just the listed properties are applied. Of the background's offsets this is the top one
    // alone, although all four were set to 10.
    border.ValidProperties = rvpiBorder_Style | rvpiBorder_Width | rvpiBorder_BO_Left | rvpiBorder_BO_Top
        | rvpiBorder_BO_Right | rvpiBorder_BO_Bottom | rvpiBackground_BO_Top;
    const std::string start = f.RVF();
    border.Execute();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const TParaInfo& para = ParaOf(i);
        EXPECT_EQ(para.Border.Style, rvbSingle);
        // The indent is the border's offset plus its full width, less one. The background's left
        // offset of 10 plays no part because it is not applied.
        EXPECT_EQ(para.LeftIndent, 3 + para.Border.GetTotalWidth() - 1);
        EXPECT_EQ(para.SpaceBefore, 10) << "the background's top offset is larger";
        EXPECT_EQ(para.Background.BorderOffsets.Left, 0) << "not among the values to apply";
    }
    // The border and the room made for it belong to one command, so a single undo removes both
    // from both paragraphs.
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), start);
}

}

namespace {

// The Paragraph dialog over two paragraphs that differ in left indent: that box is mixed and
// each paragraph keeps its indent, while a value the user sets reaches both; a spacing of 0
// between lines shows as single spacing.
TEST_F(StyleActionsTest, TheParagraphDialogAppliesOnlyWhatIsCommonOrSet)
{
    // The two styles share their line spacing and differ in left indent, so the dialog has one
    // common value and one mixed value to show.
    f.style->ParaStyles()[psOne].LeftIndent = 10;
    f.style->ParaStyles()[psOne].LineSpacingType = rvlsSpaceBetween;
    f.style->ParaStyles()[psOne].LineSpacing = 0;
    f.style->ParaStyles()[psTwo].LeftIndent = 30;
    f.style->ParaStyles()[psTwo].LineSpacingType = rvlsSpaceBetween;
    f.style->ParaStyles()[psTwo].LineSpacing = 0;
    f.Load("#1>one\n#2>two");
    SelectItems(0, 1);
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer useAnswers(answers);
    answers.AnswerNext([](TfrmRVBase& dialog) {
        auto& para = dynamic_cast<TfrmRVPara&>(dialog);
        // A mixed value leaves the box without a number, and a box still in that state on OK must
        // not be applied.
        EXPECT_TRUE(para.seLeftIndent->Indeterminate());
        EXPECT_EQ(para.cmbLineSpacing->currentIndex(), 0);
        // This is the one value the user changes, so it is the one that has to reach both
        // paragraphs.
        para.seSpaceBefore->SetValue(7);
        return PressOK(dialog);
    });
    Make<TrvActionParagraph>().Execute();
    ASSERT_TRUE(answers.AllAnswersUsed());
    EXPECT_EQ(ParaOf(0).LeftIndent, 10);
    EXPECT_EQ(ParaOf(1).LeftIndent, 30);
    EXPECT_EQ(ParaOf(0).SpaceBefore, 7);
    EXPECT_EQ(ParaOf(1).SpaceBefore, 7);
    // The spacing was common to both and is written back as the dialog showed it: 0 between lines
    // becomes 100 percent, although the user did not touch that box.
    EXPECT_EQ(ParaOf(0).LineSpacingType, rvlsPercent);
    EXPECT_EQ(ParaOf(0).LineSpacing, 100);
}

}
