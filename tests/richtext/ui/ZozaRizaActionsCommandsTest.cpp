// The colour, document, table, insert and hyperlink actions and the context menu on an editor
// with fixed metrics.
#include "richtext/ui/ZozaRizaActions_Colors.h"
#include "richtext/ui/ZozaRizaActions_Document.h"
#include "richtext/ui/ZozaRizaActions_Edit.h"
#include "richtext/ui/ZozaRizaActions_Hyperlink.h"
#include "richtext/ui/ZozaRizaActions_Insert.h"
#include "richtext/ui/ZozaRizaActions_Tables.h"
#include "richtext/ui/ZozaRizaActions_Lists.h"
#include "richtext/ui/ZozaRizaActions_Print.h"
#include "richtext/ui/ZozaRizaActions_Styles.h"

#include "RVALTestSupport.h"
#include "platform/Converters.h"
#include "platform/DialogsTestDouble.h"
#include "platform/PrinterTestDouble.h"
#include "platform/QtConvert.h"
#include "platform/Shell.h"
#include "richtext/edit/RVEditInput.h"
#include "richtext/layout/RVDocParams.h"
#include "richtext/ui/BaseRVFrmTestDouble.h"
#include "richtext/ui/ColorRVFrm.h"
#include "richtext/ui/FillColorRVFrm.h"
#include "richtext/ui/HypRVFrm.h"

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include "richtext/table/RVTInplace.h"
#include "richtext/ui/InsTableRVFrm.h"
#include "richtext/ui/RVAPopup.h"
#include "richtext/ui/RVSpinEdit.h"

#include <QCheckBox>

#include <algorithm>
#include <limits>

#include <gtest/gtest.h>

namespace {

class CommandsTest : public MessageLanguagesTest {
protected:
    void TearDown() override
    {
        RVA_ActionsEnabled = true;
        RVA_AddColorNameToHints = true;
        RVAEvents().OnBackgroundChange = nullptr;
        TableGridPenStyle = RVA_TableGridStyle;
        MessageLanguagesTest::TearDown();
    }
    template <class Action>
    Action& Make()
    {
        auto* action = new Action(&owner);
        action->SetControl(&f.editor);
        return *action;
    }
    void SelectItems(int start, int end)
    {
        f.Select(start, f.Data().GetOffsBeforeItem(start), end, f.Data().GetOffsAfterItem(end));
    }
    const TFontInfo& TextStyleOf(int itemNo) { return f.style->TextStyles()[f.Data().GetItemStyle(itemNo)]; }

    EditorFixture f;
    QObject owner;
    qv::ScriptedDialogs boxes;
    qv::ScopedDialogProvider useBoxes{boxes};
    ScriptedRVDialogs answers;
    ScopedDialogAnswerer useAnswers{answers};
};

// ---- colours -----------------------------------------------------------------------------------

TEST_F(CommandsTest, AColourActionWithoutInterfaceNamesItsColourInTheHint)
{
    auto& color = Make<TrvActionFontColor>();
    color.UserInterface = rvacNone;
    color.SetColor(qv::RGB(255, 0, 0));
    color.ApplyMessageCaption();
    EXPECT_EQ(color.Hint(), "Text Color (Red)|Changes color of the selected text");
    color.SetColor(qv::clWindow);
    EXPECT_EQ(color.Hint(), "Text Color (Auto)|Changes color of the selected text");
    color.UserInterface = rvacAdvanced;
    color.ApplyMessageCaption();
    EXPECT_EQ(color.Hint(), "Text Color|Changes color of the selected text");
}

TEST_F(CommandsTest, TextBackgroundKeepsALinksHoverBackgroundOnlyWhenItWasTheSame)
{
    f.style->TextStyles()[tsLink].HoverBackColor = qv::clNone;
    TFontInfo& distinct = f.style->TextStyles().Add();
    distinct.Jump = true;
    distinct.HoverBackColor = qv::RGB(1, 2, 3);
    f.Load("5:same|7:distinct");
    SelectItems(0, 1);
    auto& back = Make<TrvActionFontBackColor>();
    back.UserInterface = rvacNone;
    back.SetColor(qv::RGB(255, 255, 0));
    back.Execute();
    EXPECT_EQ(TextStyleOf(0).BackColor, qv::RGB(255, 255, 0));
    EXPECT_EQ(TextStyleOf(0).HoverBackColor, qv::RGB(255, 255, 0));
    EXPECT_EQ(TextStyleOf(1).BackColor, qv::RGB(255, 255, 0));
    EXPECT_EQ(TextStyleOf(1).HoverBackColor, qv::RGB(1, 2, 3));
}

TEST_F(CommandsTest, TheColourDialogStartsAtYellowForATransparentBackground)
{
    f.Load("text");
    SelectItems(0, 0);
    auto& back = Make<TrvActionFontBackColor>();
    back.UserInterface = rvacColorDialog;
    boxes.ChooseNextColor(std::nullopt);
    back.Execute();
    ASSERT_EQ(boxes.ColorRequests().size(), 1u);
    EXPECT_EQ(boxes.ColorRequests()[0], qv::RGB(255, 255, 0));
    EXPECT_EQ(f.Data().GetItemStyle(0), tsNormal) << "Cancel applies nothing";
}

TEST_F(CommandsTest, ParagraphColourWithPaddingRaisesThePaddedSpaceOnly)
{
    f.style->ParaStyles()[psOne].LeftIndent = 4;
    f.style->ParaStyles()[psOne].Background.BorderOffsets.Top = 7;
    f.Load("#1>text");
    SelectItems(0, 0);
    auto& padded = Make<TrvActionParaColorAndPadding>();
    padded.UserInterface = rvacNone;
    padded.SetColor(qv::RGB(0, 0, 255));
    TRVRect padding;
    padding.Left = 10;
    TRVBooleanRect sides(false);
    sides.Left = true;
    padded.SetPadding(padding);
    padded.SetSides(sides);
    padded.Execute();
    const TParaInfo& para = f.style->ParaStyles()[f.Data().GetItemPara(0)];
    EXPECT_EQ(para.Background.Color, qv::RGB(0, 0, 255));
    EXPECT_EQ(para.Background.BorderOffsets.Left, 10);
    EXPECT_EQ(para.LeftIndent, 10);
    EXPECT_EQ(para.Background.BorderOffsets.Top, 7);
}

TEST_F(CommandsTest, TheDocumentColourIsSetAtOnceAndAnnounced)
{
    f.Load("text");
    int announced = 0;
    RVAEvents().OnBackgroundChange = [&](TrvAction*, TCustomZozaRizaEdit* edit) {
        EXPECT_EQ(edit, &f.editor);
        ++announced;
    };
    auto& color = Make<TrvActionColor>();
    color.UserInterface = rvacNone;
    color.SetColor(qv::RGB(10, 20, 30));
    color.Execute();
    EXPECT_EQ(f.editor.GetColor(), qv::RGB(10, 20, 30));
    EXPECT_EQ(announced, 1);
}

TEST_F(CommandsTest, APaletteClosedAfterItsEditorDiedAppliesNothing)
{
    QWidget window;
    auto* editor = new TZozaRizaEdit(&window);
    editor->SetStyle(f.style.get());
    auto* action = new TrvActionColor(&owner);
    action->SetControl(editor);
    action->Execute();
    QPointer<TfrmColor> palette = action->Palette();
    ASSERT_TRUE(palette);
    delete editor;
    ASSERT_TRUE(palette) << "the palette belongs to the window";
    palette->Chosen = true;
    palette->ChosenColor = qv::RGB(1, 1, 1);
    delete palette.data();
    EXPECT_EQ(action->Palette(), nullptr);
    EXPECT_EQ(action->Color(), qv::RGB(1, 1, 1));
}

// ---- document ----------------------------------------------------------------------------------

TEST_F(CommandsTest, PageBreakActionsFollowTheCaret)
{
    f.Load("one\n=two");
    auto& insert = Make<TrvActionInsertPageBreak>();
    auto& remove = Make<TrvActionRemovePageBreak>();
    f.SetCaret(0, 1);
    remove.Update();
    insert.Update();
    EXPECT_FALSE(remove.Enabled());
    EXPECT_TRUE(insert.Enabled());
    f.SetCaret(1, 1);
    remove.Update();
    EXPECT_TRUE(remove.Enabled());
    remove.Execute();
    EXPECT_FALSE(f.Data().GetPageBreakBefore(1));
}

TEST_F(CommandsTest, NonPrintingCharactersAreSwitchedAndChecked)
{
    f.Load("text");
    auto& special = Make<TrvActionShowSpecialCharacters>();
    special.Update();
    EXPECT_FALSE(special.Checked());
    special.Execute();
    EXPECT_TRUE(f.editor.Options & rvoShowSpecialCharacters);
    special.Update();
    EXPECT_TRUE(special.Checked());
}

TEST_F(CommandsTest, ObjectPropertiesNeedsAPictureLineOrTableAtTheCaret)
{
    f.Load("text|{pic}|more");
    auto& properties = Make<TrvActionItemProperties>();
    f.SetCaret(0, 2);
    properties.Update();
    EXPECT_FALSE(properties.Enabled());
    SelectItems(1, 1);
    properties.Update();
    EXPECT_TRUE(properties.Enabled());
    f.Select(0, 2, 1, 1);
    properties.Update();
    EXPECT_FALSE(properties.Enabled()) << "a selection of text and the picture";
}

// ---- tables ------------------------------------------------------------------------------------

TEST_F(CommandsTest, ANewTableSharesTheTextWidthAmongItsCells)
{
    f.Load("text");
    auto& insert = Make<TrvActionInsertTable>();
    // A document of text width 500: (490 - 2 - 6 - 4) div 2.
    f.Data().TextWidth = 500;
    std::unique_ptr<TRVTableItemInfo> table = insert.MakeTable(f.editor, 2, 2, 0);
    EXPECT_EQ(table->GetCell(0, 0)->BestWidth, 239);
    EXPECT_EQ(table->GetCell(1, 1)->BestWidth, 239);
    // A width given in pixels or percent leaves the cells automatic; so does a share below 1.
    EXPECT_EQ(insert.MakeTable(f.editor, 2, 2, 300)->GetCell(0, 0)->BestWidth, 0);
    f.Data().TextWidth = 10;
    EXPECT_EQ(insert.MakeTable(f.editor, 2, 2, 0)->GetCell(0, 0)->BestWidth, 0);
}

TEST_F(CommandsTest, ANewTableTakesTheTextWidthOfThePrintedPageWhenThatIsNarrower)
{
    // The editor's text is 784 pixels wide, its margins 5 each. Cells of a new table of two
    // columns share W - 10 - 12 of the narrower text width W.
    struct Case {
        const char* Name;
        bool Printer;
        int ComponentMargins; // millimetres; 0: no print component
        std::function<void(TRVDocParameters&)> OwnPage;
        int CellWidth;
    };
    const Case cases[] = {
        // 170 mm: 642 pixels, 632 within the editor's margins.
        {"A4 with the margins of a new print component", true, 0, nullptr, 305},
        // 110 mm: 415 pixels.
        {"the print component's margins of 50 mm", true, 50, nullptr, 191},
        {"no printer to ask", false, 0, nullptr, 381},
        {"the document's own landscape A4, wider than the editor", false, 0,
            [](TRVDocParameters& p) {
                p.Units = rvuMillimeters;
                p.PageWidth = 297;
                p.PageHeight = 210;
                p.Orientation = poLandscape;
                p.LeftMargin = p.RightMargin = p.TopMargin = p.BottomMargin = 20;
            },
            381},
        // 216 - 2 x 25 = 166 mm in whole millimetres, as printing takes them: 627 pixels.
        {"the document's own Letter with margins of an inch", true, 50,
            [](TRVDocParameters& p) {
                p.Units = rvuInches;
                p.PageWidth = 8.5;
                p.PageHeight = 11;
                p.LeftMargin = p.RightMargin = 1;
            },
            297},
        // A page read from a file may hold any number. One of no number is not the document's
        // own: printing and so the table take the printer's A4 with the component's margins.
        {"the document's own page of no number", true, 0,
            [](TRVDocParameters& p) { p.PageWidth = std::numeric_limits<double>::quiet_NaN(); }, 305},
        // One beyond any sheet is printed 10 metres wide: the editor's width stands.
        {"the document's own page beyond any sheet", true, 0, [](TRVDocParameters& p) { p.PageWidth = 1e300; }, 381},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        qv::TestPrinter printer;
        qv::FakePrinters printers;
        printers.Device = c.Printer ? &printer : nullptr;
        qv::ScopedPrinters usePrinters(printers);
        std::unique_ptr<TRVPrint> component;
        if (c.ComponentMargins) {
            component = std::make_unique<TRVPrint>();
            component->SetLeftMarginMM(c.ComponentMargins);
            component->SetRightMarginMM(c.ComponentMargins);
            RVA_RVPrint = component.get();
        }
        f.Load("text");
        f.editor.LeftMargin = f.editor.RightMargin = 5;
        f.editor.DocParameters().Reset();
        if (c.OwnPage)
            c.OwnPage(f.editor.DocParameters());
        f.Data().TextWidth = 784;
        auto& insert = Make<TrvActionInsertTable>();
        EXPECT_EQ(insert.MakeTable(f.editor, 2, 2, 0)->GetCell(0, 1)->BestWidth, c.CellWidth);
        RVA_RVPrint = nullptr;
    }
}

TEST_F(CommandsTest, InsertTableAsksTheSizeAndInsertsOneUndoableTable)
{
    f.Load("text");
    f.SetCaret(0, 5);
    auto& insert = Make<TrvActionInsertTable>();
    // The size drop-down whose closing it reports is never shown: the dialog does not fire it.
    int sizeDialogsClosed = 0;
    insert.OnCloseTableSizeDialog = [&](TrvActionInsertTable&) { ++sizeDialogsClosed; };
    answers.AnswerNext([](TfrmRVBase& dialog) {
        auto& size = dynamic_cast<TfrmInsTable&>(dialog);
        size.SetRows(3);
        size.SetColumns(4);
        size.cbRemember->setChecked(true);
        return PressOK(dialog);
    });
    insert.Execute();
    ASSERT_TRUE(answers.AllAnswersUsed());
    TRVTableItemInfo* table = nullptr;
    for (int i = 0; i < f.Data().GetItemCount(); ++i)
        if (auto* found = dynamic_cast<TRVTableItemInfo*>(f.Data().GetItem(i)))
            table = found;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->RowCount(), 3);
    EXPECT_EQ(table->ColCount(), 4);
    EXPECT_EQ(table->BorderStyle, rvtbColor);
    EXPECT_EQ(insert.RowCount, 3);
    EXPECT_EQ(insert.ColCount, 4);
    answers.AnswerNext([](TfrmRVBase& dialog) { return PressCancel(dialog); });
    insert.Execute();
    EXPECT_EQ(sizeDialogsClosed, 0);
}

TEST_F(CommandsTest, FillColourOfATableOrOfItsSelectedCellsIsOneUndoableChange)
{
    f.Load("text");
    f.SetCaret(0, 4);
    ASSERT_TRUE(f.editor.InsertItem("", TRVTableItemInfo::CreateWithSize(2, 2, &f.Data())));
    int tableNo = -1;
    for (int i = 0; i < f.Data().GetItemCount(); ++i)
        if (dynamic_cast<TRVTableItemInfo*>(f.Data().GetItem(i)))
            tableNo = i;
    ASSERT_GE(tableNo, 0);
    auto& table = static_cast<TRVTableItemInfo&>(*f.Data().GetItem(tableNo));
    f.editor.ClearUndo();
    f.SetCaret(tableNo, 1);
    auto& fill = Make<TrvActionFillColor>();
    const qv::TColor red = qv::RGB(255, 0, 0);
    const auto chooseRed = [](TfrmRVBase& dialog) {
        auto& fillDialog = dynamic_cast<TfrmRVFillColor&>(dialog);
        fillDialog.ColorUndefined = false;
        fillDialog.SetColor(red);
        fillDialog.btnOk->click();
        return qv::mrNone;
    };
    answers.AnswerNext(chooseRed);
    fill.Execute();
    EXPECT_EQ(table.Color, red);
    EXPECT_EQ(f.Data().FUndoList->Count(), 1);
    f.editor.Undo();
    EXPECT_EQ(table.Color, qv::clWindow);
    table.Select(0, 0, 0, 1);
    answers.AnswerNext(chooseRed);
    fill.Execute();
    ASSERT_TRUE(answers.AllAnswersUsed());
    EXPECT_EQ(table.GetCell(0, 1)->Color, red);
    EXPECT_EQ(table.GetCell(1, 0)->Color, qv::clNone);
    EXPECT_EQ(f.Data().FUndoList->Count(), 1);
    f.editor.Undo();
    EXPECT_EQ(table.GetCell(0, 0)->Color, qv::clNone);
    EXPECT_EQ(table.GetCell(0, 1)->Color, qv::clNone);
}

TEST_F(CommandsTest, TheGridSwitchWorksWhileActionsAreOff)
{
    TrvActionTableGrid grid(&owner);
    RVA_ActionsEnabled = false;
    grid.Update();
    EXPECT_TRUE(grid.Enabled());
    EXPECT_TRUE(grid.Checked());
    grid.Execute();
    EXPECT_EQ(TableGridPenStyle, qv::psClear);
    grid.Update();
    EXPECT_FALSE(grid.Checked());
    grid.Execute();
    EXPECT_EQ(TableGridPenStyle, RVA_TableGridStyle);
}

// ---- insert ------------------------------------------------------------------------------------

TEST_F(CommandsTest, ALineTakesTheLowBitsOfItsWidth)
{
    f.Load("text");
    f.SetCaret(0, 5);
    auto& line = Make<TrvActionInsertHLine>();
    line.Width = 257;
    line.Execute();
    bool found = false;
    for (int i = 0; i < f.Data().GetItemCount(); ++i)
        if (auto* item = dynamic_cast<TRVBreakItemInfo*>(f.Data().GetItem(i))) {
            EXPECT_EQ(item->LineWidth, 1);
            found = true;
        }
    EXPECT_TRUE(found);
}

TEST_F(CommandsTest, ASymbolIsTypedInAUnicodeStyleOfItsFontAndTypingGoesOnInTheOldStyle)
{
    f.Load("text");
    f.SetCaret(0, 5);
    auto& symbol = Make<TrvActionInsertSymbol>();
    symbol.InsertSymbol(f.editor, 169, "Arial", 1);
    EXPECT_EQ(f.editor.GetCurTextStyleNo(), tsNormal);
    int symbolItem = -1;
    for (int i = 0; i < f.Data().GetItemCount(); ++i)
        if (f.Data().GetItemStyle(i) != tsNormal)
            symbolItem = i;
    ASSERT_GE(symbolItem, 0);
    const TFontInfo& style = TextStyleOf(symbolItem);
    EXPECT_TRUE(style.Unicode);
    EXPECT_EQ(style.FontName, "Arial");
    EXPECT_TRUE(style.Protection & rvprDoNotAutoSwitch);
    EXPECT_EQ(RawUnicodeToWideString(f.Data().GetItemTextRaw(symbolItem)), std::u16string(1, char16_t(169)));
}

TEST_F(CommandsTest, InsertActionsAreOffWhileCellsAreSelected)
{
    f.Load("text");
    auto& line = Make<TrvActionInsertHLine>();
    line.Update();
    EXPECT_TRUE(line.Enabled());
    TRVTableItemInfo dummy(1, 1, &f.Data());
    f.Data().PartialSelectedItem = &dummy;
    line.Update();
    f.Data().PartialSelectedItem = nullptr;
    EXPECT_FALSE(line.Enabled());
}

// ---- hyperlinks --------------------------------------------------------------------------------

class HyperlinkTest : public CommandsTest {
protected:
    HyperlinkTest()
    {
        f.editor.Options |= rvoTagsArePChars;
        link = &Make<TrvActionInsertHyperlink>();
    }
    // Types the text at the caret, then lets the action look at the word before the caret as
    // the host does when Space is pressed.
    void TypeThenSpace(const std::string& text)
    {
        f.editor.InsertText(text);
        link->AutoLinkWordBeforeCaret(f.editor);
    }
    std::string LinkItems()
    {
        std::string out;
        for (int i = 0; i < f.Data().GetItemCount(); ++i) {
            const int styleNo = f.Data().GetItemStyle(i);
            if (styleNo >= 0 && f.style->TextStyles()[styleNo].Jump)
                out += "[" + f.Data().GetItemTextA(i) + "->" + f.Data().GetItemTag(i).Text.value_or("") + "]";
            else
                out += f.Data().GetItemTextA(i);
        }
        return out;
    }
    TrvActionInsertHyperlink* link;
};

TEST_F(HyperlinkTest, TypedAddressesBecomeLinksWithoutTheirPunctuation)
{
    struct Case {
        const char* typed;
        const char* expected;
    };
    const Case cases[] = {
        {"see http://example.com,", "see [http://example.com->http://example.com],"},
        {"mail (someone@example.com)", "mail ([someone@example.com->mailto:someone@example.com])"},
        {"plain words", "plain words"},
        {"end http://example.com.", "end [http://example.com.->http://example.com.]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        f.Load("");
        f.SetCaret(0, 1);
        TypeThenSpace(c.typed);
        EXPECT_EQ(LinkItems(), c.expected);
        EXPECT_EQ(f.editor.GetCurTextStyleNo(), tsNormal);
        // The caret stands after the whole typed text.
        EXPECT_EQ(f.editor.GetCurItemNo(), f.Data().GetItemCount() - 1);
        EXPECT_EQ(f.editor.GetOffsetInCurItem(), f.Data().GetOffsAfterItem(f.Data().GetItemCount() - 1));
    }
}

TEST_F(HyperlinkTest, AUnicodeItemIsScannedInItsOwnCharacters)
{
    const struct {
        const char16_t* typed;
        const char* tag;
    } cases[] = {
        {u"čtěte www.example.cz", "www.example.cz"},
        {u"viz http://příklad.cz/Řešení", "http://p\xF8\xEDklad.cz/\xD8" "e\x9A" "en\xED"},
        {u"см. http://пример.рф/", "http://%D0%BF%D1%80%D0%B8%D0%BC%D0%B5%D1%80.%D1%80%D1%84/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        f.Load("");
        f.SetCaret(0, 1);
        f.editor.SetCurTextStyleNo(tsUnicode);
        f.editor.InsertTextW(c.typed);
        EXPECT_TRUE(link->AutoLinkWordBeforeCaret(f.editor));
        EXPECT_EQ(f.Data().GetItemTag(f.Data().GetItemCount() - 1).Text.value_or(""), c.tag);
    }
}

// The link's text and target as the user writes them in the dialog, in Czech, Russian and
// Chinese: the text keeps its characters in the link style or its Unicode copy, the target goes
// into the 8-bit tag without losing one, and the link's dialog shows both again as written.
TEST_F(HyperlinkTest, TheDialogsTextAndTargetKeepTheirCharacters)
{
    const struct {
        const char16_t* text;
        const char16_t* target;
        const char* tag;
        bool unicode;
    } cases[] = {
        {u"Řešení úloh", u"http://example.cz/Řešení", "http://example.cz/\xD8" "e\x9A" "en\xED", false},
        {u"Решение задач", u"http://пример.рф/", "http://%D0%BF%D1%80%D0%B8%D0%BC%D0%B5%D1%80.%D1%80%D1%84/", true},
        {u"解决问题 😀", u"https://example.cn/解决", "https://example.cn/%E8%A7%A3%E5%86%B3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qv::Utf16ToUtf8(c.text));
        f.Load("A ");
        f.SetCaret(0, 3);
        answers.AnswerNext([&](TfrmRVBase& dialog) {
            auto& hyperlink = dynamic_cast<TfrmRVHyp&>(dialog);
            hyperlink.txtText->setText(qv::ToQString(c.text));
            hyperlink.txtTarget->setText(qv::ToQString(c.target));
            return PressOK(dialog);
        });
        link->Execute();
        ASSERT_EQ(f.Data().GetItemCount(), 2);
        TCustomRVItemInfo& item = *f.Data().GetItem(1);
        EXPECT_EQ(item.IsUnicode(), c.unicode);
        EXPECT_TRUE(TextStyleOf(1).Jump);
        const std::string& stored = f.Data().GetItemTextRaw(1);
        EXPECT_EQ(c.unicode ? RawUnicodeToWideString(stored) : qv::CodePageToUtf16(stored, 1250), c.text);
        EXPECT_EQ(f.Data().GetItemTag(1).Text, c.tag);
        EXPECT_EQ(f.editor.GetCurTextStyleNo(), tsNormal);

        // The caret in the link: its dialog shows the text and the target as written.
        f.SetCaret(1, 2);
        QString shownText, shownTarget;
        answers.AnswerNext([&](TfrmRVBase& dialog) {
            auto& hyperlink = dynamic_cast<TfrmRVHyp&>(dialog);
            shownText = hyperlink.txtText->text();
            shownTarget = hyperlink.txtTarget->text();
            return PressOK(dialog);
        });
        link->Execute();
        EXPECT_EQ(qv::FromQString(shownText), c.text);
        EXPECT_EQ(qv::FromQString(shownTarget), c.target);
        EXPECT_EQ(f.Data().GetItemTag(1).Text, c.tag) << "OK keeps the target as it was";
    }
    EXPECT_TRUE(answers.AllAnswersUsed());
}

TEST_F(HyperlinkTest, ApplyingAndRemovingATargetIsOneUndoStepEach)
{
    f.Load("text|{pic}");
    SelectItems(0, 1);
    const std::string start = f.RVF();
    link->ApplyHyperlink(f.editor, "http://x.cz");
    EXPECT_TRUE(TextStyleOf(0).Jump);
    EXPECT_EQ(f.Data().GetItemStyle(1), rvsHotPicture);
    EXPECT_EQ(f.Data().GetItemTag(1).Text.value_or(""), "http://x.cz");
    SelectItems(0, 1);
    link->ApplyHyperlink(f.editor, "");
    EXPECT_FALSE(TextStyleOf(0).Jump);
    EXPECT_EQ(f.Data().GetItemStyle(1), rvsPicture);
    f.editor.Undo();
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), start);
}

// A link made of a word by keys and the dialog, then removed in the dialog (its target
// cleared): the word is plain text without a tag, as the saved file has it, so that the same
// keys give the same document whether or not it was saved and opened in between; Undo and Redo
// of all the steps give the documents before and after them.
TEST_F(HyperlinkTest, ALinkRemovedInTheDialogLeavesNoEmptyTag)
{
    using edit_input::Key;
    const QString ctrlZ(QChar(0x1A));
    f.Load("see link here");
    const std::string before = f.RVF();
    edit_input::Focus(f);
    const auto select = [](EditorFixture& in, int from, int count) {
        Key(in.editor, Qt::Key_Home, Qt::ControlModifier);
        for (int i = 0; i < from; ++i)
            Key(in.editor, Qt::Key_Right);
        for (int i = 0; i < count; ++i)
            Key(in.editor, Qt::Key_Right, Qt::ShiftModifier);
    };
    const auto setTarget = [&](const char* target) {
        answers.AnswerNext([target](TfrmRVBase& dialog) {
            dynamic_cast<TfrmRVHyp&>(dialog).txtTarget->setText(target);
            return PressOK(dialog);
        });
        link->Execute();
    };
    select(f, 4, 4);
    setTarget("http://x.cz");
    ASSERT_EQ(LinkItems(), "see [link->http://x.cz] here");
    select(f, 4, 4);
    setTarget("");
    EXPECT_EQ(LinkItems(), "see link here");
    EXPECT_EQ(f.RVFReadBack(), f.RVF());

    // The blank after the word deleted here and in the document saved and opened.
    EditorFixture reopened;
    reopened.editor.Options = f.editor.Options;
    ASSERT_TRUE(reopened.LoadRVF(f.RVF()));
    for (EditorFixture* in : {&f, &reopened}) {
        edit_input::Focus(*in);
        select(*in, 8, 1);
        Key(in->editor, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
    }
    EXPECT_EQ(LinkItems(), "see linkhere");
    EXPECT_EQ(f.RVF(), reopened.RVF());

    const std::string after = f.RVF();
    while (f.editor.CanUndo() != rvukNone)
        Key(f.editor, Qt::Key_Z, Qt::ControlModifier, ctrlZ);
    EXPECT_EQ(f.RVF(), before);
    while (f.editor.CanRedo() != rvukNone)
        Key(f.editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, ctrlZ);
    EXPECT_EQ(f.RVF(), after);
    EXPECT_TRUE(answers.AllAnswersUsed());
}

TEST_F(HyperlinkTest, TargetsAreCleanedOfLineBreaksAndFilledSpaces)
{
    EXPECT_EQ(link->CleanHyperlinkTarget("a b\r\nc"), "a bc");
    link->SpaceFiller = "%20";
    EXPECT_EQ(link->CleanHyperlinkTarget("two words"), "two%20words");
}

TEST_F(HyperlinkTest, OnlyWebAndMailTargetsReachTheSystem)
{
    qv::RecordingShell shell;
    f.Load("text");
    struct Case {
        const char* target;
        bool opened;
    };
    const Case cases[] = {{"https://example.com", true}, {"mailto:a@b.cz", true}, {"file:///etc/passwd", false},
        {"/bin/sh", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const size_t before = shell.Opened.size();
        const size_t boxesBefore = boxes.Boxes().size();
        link->OpenTarget(f.editor, c.target);
        EXPECT_EQ(shell.Opened.size() - before, c.opened ? 1u : 0u);
        EXPECT_EQ(boxes.Boxes().size() - boxesBefore, c.opened ? 0u : 1u);
    }
    EXPECT_EQ(boxes.Boxes().back().text, "Cannot navigate to \"/bin/sh\"");

    // A tag's characters reach the system and the message as the user wrote them.
    link->OpenTarget(f.editor, LinkTargetFromText(u"https://пример.рф/Řešení"));
    EXPECT_EQ(shell.Opened.back(), "https://пример.рф/Řešení");
    link->OpenTarget(f.editor, LinkTargetFromText(u"/úlohy/задачи"));
    EXPECT_EQ(boxes.Boxes().back().text, "Cannot navigate to \"/úlohy/задачи\"");
}

TEST_F(HyperlinkTest, TheBoxOfATargetThatCannotBeOpenedHasTheErrorCaptionOfTheLanguage)
{
    qv::RecordingShell shell;
    shell.Result = false;
    f.Load("text");
    for (const TRVALanguageInfo& language : std::vector<TRVALanguageInfo>(MessageLanguageRegistry())) {
        SCOPED_TRACE(language.Name);
        ActivateMessageLanguage(language.Name);
        const std::string caption = qv::Utf16ToUtf8(MessageTextToUnicode(MessageText(226)));
        // Refused, not taken by the system, and a checkpoint that is not there.
        for (const char* target : {"/bin/sh", "https://example.com", "#nowhere"}) {
            SCOPED_TRACE(target);
            const size_t before = boxes.Boxes().size();
            link->OpenTarget(f.editor, target);
            ASSERT_EQ(boxes.Boxes().size(), before + 1);
            EXPECT_EQ(boxes.Boxes().back().caption, caption);
        }
    }
}

// A target keeps every character in the 8-bit tag: what the ANSI code page has as it is, the rest
// as escaped UTF-8; the user reads the tag as written, and writing it again gives the same tag.
TEST(LinkTargetText, ATargetKeepsEveryCharacterInItsTag)
{
    const struct {
        const char16_t* text;
        const char* tag;
    } cases[] = {
        {u"http://příklad.cz/Řešení?x=1%20", "http://p\xF8\xEDklad.cz/\xD8" "e\x9A" "en\xED?x=1%20"},
        {u"https://пример.рф/", "https://%D0%BF%D1%80%D0%B8%D0%BC%D0%B5%D1%80.%D1%80%D1%84/"},
        {u"#解决", "#%E8%A7%A3%E5%86%B3"},
        {u"mailto:ja@example.cz?subject=😀€", "mailto:ja@example.cz?subject=%F0%9F%98%80\x80"},
        {u"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(LinkTargetFromText(c.text), c.tag);
        EXPECT_EQ(LinkTargetToText(c.tag), c.text);
    }
    // Escapes the user wrote stand as written: of characters the code page has, in lower case,
    // broken, overlong or of a surrogate. A lone surrogate is no character.
    for (const char* tag : {"%C5%98", "%d0%bf", "%D0", "%D0%", "%D0%41", "%C0%80", "%ED%A0%80", "100%", "%%D0%BF"}) {
        SCOPED_TRACE(tag);
        const std::u16string shown = LinkTargetToText(tag);
        EXPECT_EQ(LinkTargetFromText(shown), tag);
        if (std::string_view(tag) != "%%D0%BF") {
            EXPECT_EQ(shown, qv::CodePageToUtf16(tag));
        }
    }
    EXPECT_EQ(LinkTargetToText("%%D0%BF"), u"%п");
    EXPECT_EQ(LinkTargetFromText(u"a\xD800" u"b"), "a?b");
}

TEST_F(HyperlinkTest, AHashTargetMovesTheCaretToTheCheckpointOfExactlyThatName)
{
    f.Load("before\nafter");
    f.Data().GetItem(1)->Checkpoint = std::make_unique<TRVCPInfo>();
    f.Data().GetItem(1)->Checkpoint->Name = "Mark";
    f.SetCaret(0, 1);
    link->OpenTarget(f.editor, "#mark");
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(f.editor.GetCurItemNo(), 0);
    link->OpenTarget(f.editor, "#Mark");
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(f.editor.GetCurItemNo(), 1);
    // The checkpoint was never linked into the document's chain.
    f.Data().GetItem(1)->Checkpoint.reset();
}

TEST_F(HyperlinkTest, LinksOfAnRTFFileReachItsTwoBookmarksAtOnePlaceAndTheOneAtItsEnd)
{
    // Word writes two bookmarks before a heading; the file also has one after its last text.
    ASSERT_TRUE(f.editor.LoadRTF(std::string(QV_TEST_DATA) + "/richtext/rtf/two-bookmarks-one-place.rtf"));
    f.editor.Format();
    const struct {
        const char* target;
        const char* paragraph; // from the caret to the end of its paragraph, where the link goes
    } cases[] = {{"#Contents", "Introduction"}, {"#Intro", "Introduction"}, {"#End", "Body text."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        f.SetCaret(0, 1);
        link->OpenTarget(f.editor, c.target);
        EXPECT_TRUE(boxes.Boxes().empty());
        const int itemNo = f.editor.GetCurItemNo();
        std::string text = f.Data().GetItemTextA(itemNo).substr(f.editor.GetOffsetInCurItem() - 1);
        for (int i = itemNo + 1; i < f.Data().GetItemCount() && !f.Data().IsParaStart(i); ++i)
            text += f.Data().GetItemTextA(i);
        EXPECT_EQ(text, c.paragraph);
    }
}

TEST_F(HyperlinkTest, AHashTargetInACellOfANestedTableOpensTheCellEditorsDownToIt)
{
    // A table in the document whose cell (1,1) holds "x" and a table with "p" and "q" in its
    // cell (1,0); "q" carries the checkpoint.
    f.Load("before");
    const auto addTable = [](TCustomRVData& data) -> TRVTableItemInfo& {
        std::unique_ptr<TRVTableItemInfo> made = TRVTableItemInfo::CreateWithSize(2, 2, &data);
        TRVTableItemInfo& table = *made;
        std::string text;
        made->Inserting(&data, text, false);
        data.AddItem(text, std::move(made));
        table.Inserted(&data, data.GetItemCount() - 1);
        return table;
    };
    TRVTableItemInfo& outer = addTable(f.Data());
    f.Data().AddText("after", 0, 0);
    TRVTableCellData& holder = *outer.GetCell(1, 1);
    holder.Clear();
    holder.AddTextA("x", 0, 0);
    TRVTableItemInfo& nested = addTable(holder);
    TRVTableCellData& target = *nested.GetCell(1, 0);
    target.Clear();
    target.AddTextA("p", 0, 0);
    target.AddCheckpoint("Deep", false);
    target.AddTextA("q", 0, 0);
    ASSERT_TRUE(target.GetItemCheckpoint(1));
    f.editor.Format();
    f.editor.ClearUndo();
    f.SetCaret(0, 1);

    link->OpenTarget(f.editor, "#Deep");
    QApplication::processEvents();
    EXPECT_TRUE(boxes.Boxes().empty());
    int row = -1, col = -1;
    TCustomZozaRizaEdit* outerCell = outer.GetEditedCell(row, col);
    ASSERT_TRUE(outerCell);
    EXPECT_EQ(std::pair(row, col), std::pair(1, 1));
    TCustomZozaRizaEdit* innerCell = nested.GetEditedCell(row, col);
    ASSERT_TRUE(innerCell);
    EXPECT_EQ(std::pair(row, col), std::pair(1, 0));
    EXPECT_EQ(f.editor.InplaceEditEditor(), outerCell);
    EXPECT_EQ(outerCell->InplaceEditEditor(), innerCell);
    EXPECT_EQ(innerCell->GetCurItemNo(), 1);
    EXPECT_EQ(innerCell->GetOffsetInCurItem(), innerCell->RVData().GetOffsBeforeItem(1));
    outer.DestroyInplaceEditor(true);
    QApplication::processEvents();
}

// ---- the context menu --------------------------------------------------------------------------

class PopupTest : public CommandsTest {
protected:
    PopupTest()
    {
        for (QAction* action : std::initializer_list<QAction*>{new TrvActionCut(&list), new TrvActionCopy(&list),
                 new TrvActionParaList(&list), new TrvActionItemProperties(&list), new TrvActionFillColor(&list),
                 new TrvActionTableProperties(&list), new TrvActionInsertHyperlink(&list)})
            action->setText(action->metaObject()->className());
        menu.SetActionList(&list);
        menu.PopupComponent = &f.editor;
    }
    std::string Items()
    {
        menu.BuildContextMenu();
        std::string out;
        for (QAction* item : menu.actions())
            out += (out.empty() ? "" : " ") + (item->isSeparator() ? std::string("-") : item->text().toStdString());
        return out;
    }
    QObject list;
    TRVAPopupMenu menu;
};

TEST_F(PopupTest, TheMenuFollowsTheCaretWithoutDoubleOrTrailingSeparators)
{
    f.Load("text|{pic}");
    f.SetCaret(0, 2);
    EXPECT_EQ(Items(), "TrvActionCut TrvActionCopy - TrvActionParaList - TrvActionInsertHyperlink");
    SelectItems(1, 1);
    EXPECT_EQ(Items(),
        "TrvActionCut TrvActionCopy - TrvActionParaList - TrvActionItemProperties - TrvActionInsertHyperlink");
    menu.SetActionList(nullptr);
    EXPECT_EQ(Items(), "");
}

TEST_F(PopupTest, MisspeltWordsGetTheirSuggestionsInBold)
{
    f.Load("wrod");
    f.Data().GetItem(0)->AddMisspelling(1, 4);
    menu.MaxSuggestionsCount = 3;
    menu.OnLiveSpellGetSuggestions = [](TRVAPopupMenu&, TCustomZozaRizaEdit&, const std::string&, int,
                                         std::vector<std::string>& suggestions) {
        suggestions = {"word", "&rod", "wood", "wold", "wren"};
    };
    menu.OnLiveSpellIgnoreAll = [](TRVAPopupMenu&, TCustomZozaRizaEdit&, const std::string&, int) {};
    f.SetCaret(0, 3);
    EXPECT_EQ(Items(), "word &rod wood - &Ignore All - TrvActionCut TrvActionCopy - TrvActionParaList - "
                       "TrvActionInsertHyperlink");
    EXPECT_TRUE(menu.actions()[0]->font().bold());
    menu.actions()[1]->trigger();
    EXPECT_EQ(f.Data().GetItemTextA(0), "rod");
}

// The word and its suggestions are 8-bit text in the code page of the word's style, on the menu
// and back in the document.
TEST_F(PopupTest, SuggestionsAreReadInTheCodePageOfTheWord)
{
    f.Load("prklad");
    f.Data().GetItem(0)->AddMisspelling(1, 6);
    menu.OnLiveSpellGetSuggestions = [](TRVAPopupMenu&, TCustomZozaRizaEdit&, const std::string&, int,
                                         std::vector<std::string>& suggestions) {
        suggestions = {"p\xF8\xEDklad", "\x9A" "kol"};
    };
    std::string replaced;
    menu.OnLiveSpellWordReplace = [&](TRVAPopupMenu&, TCustomZozaRizaEdit&, const std::string&,
                                      const std::string& correction, int) { replaced = correction; };
    f.SetCaret(0, 3);
    EXPECT_EQ(Items(), "příklad škol - TrvActionCut TrvActionCopy - TrvActionParaList - TrvActionInsertHyperlink");
    menu.actions()[0]->trigger();
    EXPECT_EQ(f.Dump(), "příklad");
    EXPECT_EQ(replaced, "p\xF8\xEDklad");
}

// A word in its paragraph's own text style (the text item names no style of its own) is read,
// and its suggestions shown and put back, in that style's code page; the spelling events hear
// that style's number.
TEST_F(PopupTest, AWordInItsParagraphsStyleIsSpeltInThatStyle)
{
    TFontInfo& russian = f.style->TextStyles().Add();
    russian.Charset = 204;
    const int russianNo = f.style->TextStyles().Count() - 1;
    f.style->ParaStyles()[0].DefStyleNo = russianNo;
    f.editor.Clear();
    f.Data().AddText("\xEF\xF0\xE2\xE5\xF2", -1, 0); // "првет" in Windows-1251
    f.editor.Format();
    f.Data().GetItem(0)->AddMisspelling(1, 5);
    std::vector<int> heard;
    menu.OnLiveSpellGetSuggestions = [&heard](TRVAPopupMenu&, TCustomZozaRizaEdit&, const std::string&, int styleNo,
                                         std::vector<std::string>& suggestions) {
        heard.push_back(styleNo);
        suggestions = {"\xEF\xF0\xE8\xE2\xE5\xF2"};
    };
    std::string replaced;
    menu.OnLiveSpellWordReplace = [&](TRVAPopupMenu&, TCustomZozaRizaEdit&, const std::string&,
                                      const std::string& correction, int styleNo) {
        heard.push_back(styleNo);
        replaced = correction;
    };
    f.SetCaret(0, 3);
    EXPECT_EQ(Items(), "привет - TrvActionCut TrvActionCopy - TrvActionParaList - TrvActionInsertHyperlink");
    menu.actions()[0]->trigger();
    EXPECT_EQ(replaced, "\xEF\xF0\xE8\xE2\xE5\xF2");
    EXPECT_EQ(heard, (std::vector<int>{russianNo, russianNo}));
}

}

namespace {

// A right click on the editor pops the menu up, rebuilt, with the Czech captions.
TEST_F(CommandsTest, ARightClickPopsTheCzechContextMenu)
{
    ActivateMessageLanguage("Czech");
    f.Load("text");
    QObject list;
    new TrvActionCut(&list);
    new TrvActionCopy(&list);
    new TrvActionInsertHyperlink(&list);
    ApplyCaptionsToActions(&list);
    auto* menu = new TRVAPopupMenu(&f.editor);
    menu->SetActionList(&list);
    f.editor.PopupMenu = menu;
    f.editor.ContextPopup(qv::TPoint{10, 10});
    EXPECT_TRUE(menu->isVisible());
    std::vector<std::string> captions;
    for (QAction* item : menu->actions())
        captions.push_back(item->isSeparator() ? "-" : item->text().toStdString());
    EXPECT_EQ(captions, (std::vector<std::string>{"Vyjmout", "Kopírovat", "-", "Hypertextový odkaz..."}));
    menu->close();
    f.editor.PopupMenu = nullptr;
}

}

namespace {

// Fill Color over a text selection: text and paragraph are offered, text chosen with the common
// text background; paddings that differ between paragraphs are not offered as common.
TEST_F(CommandsTest, FillColorOffersWhatTheCaretStandsInAndOnlyCommonPadding)
{
    f.style->TextStyles()[tsNormal].BackColor = qv::RGB(1, 2, 3);
    f.style->ParaStyles()[psOne].Background.Color = qv::RGB(9, 9, 9);
    f.style->ParaStyles()[psOne].Background.BorderOffsets.Left = 4;
    f.style->ParaStyles()[psOne].Background.BorderOffsets.Top = 6;
    f.style->ParaStyles()[psTwo].Background.Color = qv::RGB(9, 9, 9);
    f.style->ParaStyles()[psTwo].Background.BorderOffsets.Left = 8;
    f.style->ParaStyles()[psTwo].Background.BorderOffsets.Top = 6;
    f.Load("#1>one\n#2>two");
    SelectItems(0, 1);
    auto& fill = Make<TrvActionFillColor>();
    answers.AnswerNext([](TfrmRVBase& dialog) {
        auto& fillDialog = dynamic_cast<TfrmRVFillColor&>(dialog);
        EXPECT_EQ(fillDialog.cmb->count(), 2);
        EXPECT_EQ(fillDialog.SelectedTarget(), rvfctText);
        EXPECT_FALSE(fillDialog.ColorUndefined);
        EXPECT_EQ(fillDialog.Color, qv::RGB(1, 2, 3));
        TRVRect padding;
        TRVBooleanRect sides(false);
        fillDialog.GetPadding(padding, sides);
        EXPECT_FALSE(sides.Left) << "4 and 8 differ";
        EXPECT_TRUE(sides.Top);
        EXPECT_EQ(padding.Top, 6);
        return PressCancel(dialog);
    });
    fill.Execute();
    // A new colour for both paragraphs leaves each its own left padding.
    answers.AnswerNext([](TfrmRVBase& dialog) {
        auto& fillDialog = dynamic_cast<TfrmRVFillColor&>(dialog);
        fillDialog.cmb->setCurrentIndex(1);
        EXPECT_EQ(fillDialog.SelectedTarget(), rvfctParagraph);
        fillDialog.SetColor(qv::RGB(0, 255, 0));
        return int(qv::mrOk);
    });
    fill.Execute();
    EXPECT_TRUE(answers.AllAnswersUsed());
    for (const auto& [itemNo, left] : {std::pair{0, 4}, std::pair{1, 8}}) {
        SCOPED_TRACE(itemNo);
        const TParaInfo& para = f.style->ParaStyles()[f.Data().GetItemPara(itemNo)];
        EXPECT_EQ(para.Background.Color, qv::RGB(0, 255, 0));
        EXPECT_EQ(para.Background.BorderOffsets.Left, left);
        EXPECT_EQ(para.Background.BorderOffsets.Top, 6);
    }
}

}

namespace {

// A picture file with its file name stored: one undo step takes the picture and its name back;
// a file that holds no picture gives message 228 and inserts nothing.
TEST_F(CommandsTest, InsertFileReadsTheChosenFormatAsOneUndoStep)
{
    QTemporaryDir dir;
    auto write = [&dir](const char* name, const QByteArray& bytes) {
        const QString path = dir.path() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path.toStdString();
    };
    f.Load("words");
    const QByteArray rvf = QByteArray::fromStdString(f.RVF());
    QByteArray utf16("\xFF\xFE", 2);
    for (char16_t c : std::u16string(u"wide"))
        utf16.append(char(c & 0xFF)).append(char(c >> 8));
    struct Case {
        const char* name;
        QByteArray bytes;
        int filterIndex; // of the dialog with all formats: RVF, RTF, autodetect, 8-bit, UTF-16
        const char* inserted;
    };
    const Case cases[] = {
        {"doc.rvf", rvf, 1, "words"},
        {"doc.rtf", "{\\rtf1\\ansi from rtf\\par}", 2, "from rtf"},
        {"wide.txt", utf16, 3, "wide"},
        {"plain.txt", "plain bytes", 3, "plain bytes"},
        {"ansi.txt", "eight bit", 4, "eight bit"},
    };
    auto& insert = Make<TrvActionInsertFile>();
    insert.AutoUpdateFileName = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.Load("text");
        f.SetCaret(0, 5);
        const std::string start = f.RVF();
        const std::string path = write(c.name, c.bytes);
        boxes.ChooseNextFile(path, c.filterIndex);
        insert.Update();
        ASSERT_TRUE(insert.Enabled());
        insert.Execute();
        EXPECT_TRUE(boxes.Boxes().empty());
        std::string all;
        for (int i = 0; i < f.Data().GetItemCount(); ++i)
            all += f.Data().GetItemStyle(i) >= 0 && f.style->TextStyles()[f.Data().GetItemStyle(i)].Unicode
                ? QString::fromStdU16String(RawUnicodeToWideString(f.Data().GetItemTextRaw(i))).toStdString()
                : f.Data().GetItemTextA(i);
        EXPECT_NE(all.find(c.inserted), std::string::npos) << all;
        EXPECT_EQ(insert.RememberedFileName(), path);
        f.editor.Undo();
        EXPECT_EQ(f.RVF(), start);
    }
    EXPECT_EQ(boxes.FileRequests().back().options.title, "File");
}

// Office text converters that hand over RTF naming themselves: "Converter <path>".
class NamingConverters : public qv::ConverterProvider {
public:
    NamingConverters() { qv::SetConverterProvider(this); }
    ~NamingConverters() override { qv::SetConverterProvider(nullptr); }
    std::vector<std::string> Paths;

    std::optional<std::vector<qv::ConverterRegistryEntry>> ReadKey(const std::string& key) override
    {
        if (key.find("\\Import") == std::string::npos)
            return std::nullopt;
        std::vector<qv::ConverterRegistryEntry> entries;
        for (const std::string& path : Paths) {
            qv::ConverterRegistryEntry entry;
            entry.KeyName = path;
            entry.Name = "Converter " + path;
            entry.Path = path;
            entry.Extensions = "foo";
            entries.push_back(entry);
        }
        return entries;
    }
    std::unique_ptr<qv::ConverterLibrary> LoadLibrary(const std::string& path) override
    {
        return std::make_unique<Library>(path);
    }

private:
    class Library : public qv::ConverterLibrary {
    public:
        explicit Library(std::string path)
            : m_path(std::move(path))
        {
        }
        bool Has(EntryPoint) const override { return true; }
        long InitConverter32(std::intptr_t, const std::string&) override { return 1; }
        std::unique_ptr<qv::GlobalMemoryBlock> RegisterApp(unsigned long, const std::string&) override
        {
            return nullptr;
        }
        std::int16_t ForeignToRtf32(qv::GlobalMemoryBlock&, qv::GlobalMemoryBlock& transfer,
            const qv::ConverterCallback& callback) override
        {
            const std::string rtf = "{\\rtf1\\ansi from " + m_path + "\\par}";
            transfer.ReAlloc(std::max(transfer.Size(), rtf.size()));
            std::copy(rtf.begin(), rtf.end(), transfer.Data());
            callback(long(rtf.size()), 100);
            return 0;
        }
        std::int16_t RtfToForeign32(qv::GlobalMemoryBlock&, qv::GlobalMemoryBlock&, const qv::ConverterCallback&) override
        {
            return -1;
        }
        void UninitConverter() override { }

    private:
        std::string m_path;
    };
};

// The converters' entries follow the five of the built-in formats: the seventh entry is the
// second converter, whose RTF is inserted as one undo step.
TEST_F(CommandsTest, InsertFileRunsTheConverterOfTheChosenEntry)
{
    NamingConverters converters;
    converters.Paths = {"first.cnv", "second.cnv"};
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/doc.foo").toStdString();
    QFile file(QString::fromStdString(path));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("foreign");
    file.close();
    f.Load("text");
    f.SetCaret(0, 5);
    const std::string start = f.RVF();
    auto& insert = Make<TrvActionInsertFile>();
    insert.Filter &= ~RVAFormatBit(ffiCustom);
    boxes.ChooseNextFile(path, 7);
    insert.Execute();
    EXPECT_TRUE(boxes.Boxes().empty());
    const std::string filter = boxes.FileRequests().back().options.filter;
    EXPECT_NE(filter.find("Converter first.cnv"), std::string::npos) << filter;
    EXPECT_LT(filter.find("Converter first.cnv"), filter.find("Converter second.cnv"));
    std::string all;
    for (int i = 0; i < f.Data().GetItemCount(); ++i)
        all += f.Data().GetItemTextA(i) + "|";
    EXPECT_NE(all.find("from second.cnv"), std::string::npos) << all;
    EXPECT_EQ(all.find("first.cnv"), std::string::npos) << all;
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), start);
}

TEST_F(CommandsTest, AFileThatCannotBeReadIsReportedAndChangesNothing)
{
    QTemporaryDir dir;
    f.Load("text");
    f.SetCaret(0, 5);
    const std::string start = f.RVF();
    auto& insert = Make<TrvActionInsertFile>();
    insert.AutoUpdateFileName = true;
    boxes.ChooseNextFile((dir.path() + "/missing.rvf").toStdString(), 1);
    insert.Execute();
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].type, qv::MsgDlgType::Error);
    EXPECT_EQ(boxes.Boxes()[0].text.rfind("Error loading file.", 0), 0u);
    EXPECT_EQ(f.RVF(), start);
    EXPECT_EQ(insert.RememberedFileName(), "");
    // Cancel changes nothing and shows nothing.
    boxes.ChooseNextFile(std::nullopt);
    insert.Execute();
    EXPECT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(f.RVF(), start);
}

TEST_F(CommandsTest, ACustomFormatOfInsertFileGoesToTheApplicationWithItsNumber)
{
    f.Load("text");
    f.SetCaret(0, 5);
    const std::string start = f.RVF();
    struct Call {
        std::string fileName;
        TRVAFileOperation operation;
        int index;
    };
    std::vector<Call> calls;
    bool succeed = true;
    RVAEvents().OnCustomFileOperation = [&](TrvAction*, TCustomZozaRizaEdit* edit, const std::string& fileName,
                                            TRVAFileOperation operation, TrvFileSaveFilter&, int& filterIndex,
                                            bool& success) {
        calls.push_back({fileName, operation, filterIndex});
        if (succeed)
            edit->InsertText(" own");
        success = succeed;
    };
    struct Reset {
        ~Reset() { RVAEvents().OnCustomFileOperation = nullptr; }
    } reset;
    auto& insert = Make<TrvActionInsertFile>();
    insert.Filter = RVAFormatBit(ffiTextANSI) | RVAFormatBit(ffiCustom);
    insert.CustomFilter = "Mine|*.mine|Yours|*.yours";
    boxes.ChooseNextFile("a.yours", 3);
    insert.Execute();
    const std::string filter = boxes.FileRequests().back().options.filter;
    EXPECT_EQ(std::count(filter.begin(), filter.end(), '|'), 5); // three pairs
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].fileName, "a.yours");
    EXPECT_EQ(calls[0].operation, rvafoInsert);
    EXPECT_EQ(calls[0].index, 2);
    EXPECT_TRUE(boxes.Boxes().empty());
    EXPECT_NE(f.RVF(), start);

    // The application's failure is reported like any unreadable file.
    f.Load("text");
    succeed = false;
    boxes.ChooseNextFile("b.mine", 2);
    insert.Execute();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].index, 1);
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].type, qv::MsgDlgType::Error);
}

TEST_F(CommandsTest, APictureAndItsStoredFileNameAreOneUndoStep)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/dot.bmp";
    QImage dot(3, 3, QImage::Format_RGB32);
    dot.fill(Qt::blue);
    ASSERT_TRUE(dot.save(path));
    f.Load("text");
    f.SetCaret(0, 5);
    const std::string start = f.RVF();
    auto& picture = Make<TrvActionInsertPicture>();
    picture.StoreFileName = true;
    ASSERT_TRUE(picture.InsertPictureFile(f.editor, path.toStdString()));
    int pictureNo = -1;
    for (int i = 0; i < f.Data().GetItemCount(); ++i)
        if (f.Data().GetItemStyle(i) == rvsPicture)
            pictureNo = i;
    ASSERT_GE(pictureNo, 0);
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), start);

    const QString notPicture = dir.path() + "/text.bmp";
    QFile file(notPicture);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    EXPECT_FALSE(picture.InsertPictureFile(f.editor, notPicture.toStdString()));
    ASSERT_EQ(boxes.Boxes().size(), 1u);
    EXPECT_EQ(boxes.Boxes()[0].type, qv::MsgDlgType::Warning);
    EXPECT_EQ(f.RVF(), start);
}

// The editor's pieces and document width are those a full format gives.
void ExpectTheLayoutAFullFormatGives(EditorFixture& f, const char* step)
{
    SCOPED_TRACE(step);
    const std::string layout = f.Layout();
    const int width = f.Data().DocumentWidth;
    f.editor.Format();
    EXPECT_EQ(layout, f.Layout());
    EXPECT_EQ(width, f.Data().DocumentWidth);
}

// The same after Undo of the last step and after its Redo.
void ExpectTheLayoutAFullFormatGivesAfterUndoAndRedo(EditorFixture& f)
{
    f.editor.Undo();
    ExpectTheLayoutAFullFormatGives(f, "undone");
    f.editor.Redo();
    ExpectTheLayoutAFullFormatGives(f, "redone");
}

// In an editor narrower than a second-level list item's marker and first item, that item widens
// the document. An item put between the marker and that item (a picture before the item's text,
// a letter typed or a word of the input method before a picture) makes the paragraph narrower:
// the document narrows at once and its lines wrap in the narrower width, as a full format lays
// them out, after Undo and Redo too.
TEST_F(CommandsTest, AnItemPutAfterAListMarkerNarrowsTheDocumentTheListWidened)
{
    QTemporaryDir dir;
    const auto pictureFile = [&](int size) {
        const QString path = dir.path() + "/" + QString::number(size) + ".png";
        QImage picture(size, size, QImage::Format_RGB32);
        picture.fill(Qt::red);
        EXPECT_TRUE(picture.save(path));
        return path.toStdString();
    };
    const auto insertPicture = [&](int size) {
        boxes.ChooseNextFile(pictureFile(size));
        Make<TrvActionInsertPicture>().Execute();
    };
    struct Case {
        const char* name;
        std::function<void()> write;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"a picture before the text",
            [&] { edit_input::Type(f.editor, "abc\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82" "de"); },
            [&] { insertPicture(5); }},
        {"a letter before a picture", [&] { insertPicture(40); }, [&] { edit_input::Type(f.editor, "a"); }},
        {"a word of the input method before a picture", [&] { insertPicture(40); },
            [&] { edit_input::Commit(f.editor, "\xD0\xB4\xD0\xB0"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.Load("");
        f.style->DefUnicodeStyle = tsUnicode;
        f.editor.resize(95, 300);
        edit_input::Focus(f);
        Make<TrvActionParaBullets>().Execute();
        Make<TrvActionIndentInc>().Execute();
        c.write();
        edit_input::Key(f.editor, Qt::Key_Home, Qt::ControlModifier);
        const int widened = f.Data().DocumentWidth;
        ASSERT_GT(widened, f.editor.viewport()->width()) << "the list item does not widen the document";
        c.edit();
        ExpectTheLayoutAFullFormatGives(f, "inserted");
        EXPECT_LT(f.Data().DocumentWidth, widened);
        ExpectTheLayoutAFullFormatGivesAfterUndoAndRedo(f);
    }
}

// A second-level list item that starts with a small picture is narrower than one that starts
// with text. Enter in its text makes an item that starts with the text: in an editor narrower
// than that item, the document widens at once and the text wraps in its width, as a full format
// lays it out, after Undo and Redo too.
TEST_F(CommandsTest, EnterInAListItemWidensTheDocumentForTheNewItem)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/dot.png";
    QImage dot(5, 5, QImage::Format_RGB32);
    dot.fill(Qt::red);
    ASSERT_TRUE(dot.save(path));
    f.Load("");
    f.style->DefUnicodeStyle = tsUnicode;
    f.editor.resize(95, 300);
    edit_input::Focus(f);
    Make<TrvActionParaBullets>().Execute();
    Make<TrvActionIndentInc>().Execute();
    boxes.ChooseNextFile(path.toStdString());
    Make<TrvActionInsertPicture>().Execute();
    edit_input::Type(f.editor, "abc\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82" "de");
    const int narrow = f.Data().DocumentWidth;
    ASSERT_GT(narrow, f.editor.viewport()->width()) << "the list item does not widen the document";
    edit_input::Key(f.editor, Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 5; ++i)
        edit_input::Key(f.editor, Qt::Key_Right);
    edit_input::Key(f.editor, Qt::Key_Return, Qt::NoModifier, "\r");
    ASSERT_EQ(f.Dump(), "#6>{list 3.1}|{pic 0x0}|abc\n#6>{list 3.1}|2:\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82" "de");
    EXPECT_GT(f.Data().DocumentWidth, narrow);
    ExpectTheLayoutAFullFormatGives(f, "broken");
    ExpectTheLayoutAFullFormatGivesAfterUndoAndRedo(f);
}

// Every line of a list item stands at the list's indent, and the item after the marker stays on
// the marker's line. Delete of a small picture after the marker (a larger one comes to stand
// there), Backspace at the start of the item's text (the marker goes, and with it the indent of
// the item's other lines) and Undo of Bullets change the width of lines the key or the undone
// step did not touch itself: the document takes the width at once and its lines are those a
// full format lays out, after Undo and Redo too.
TEST_F(CommandsTest, TakingAListMarkersLineApartGivesTheDocumentItsWidth)
{
    QTemporaryDir dir;
    const auto insertPicture = [&](int width) {
        const QString path = dir.path() + "/" + QString::number(width) + ".png";
        QImage picture(width, 5, QImage::Format_RGB32);
        picture.fill(Qt::red);
        EXPECT_TRUE(picture.save(path));
        boxes.ChooseNextFile(path.toStdString());
        Make<TrvActionInsertPicture>().Execute();
    };
    const auto key = [&](int code, const QString& text) { edit_input::Key(f.editor, code, Qt::NoModifier, text); };
    struct Case {
        const char* name;
        std::function<void()> write;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"Delete of a small picture before a larger one",
            [&] {
                Make<TrvActionParaBullets>().Execute();
                insertPicture(12);
                insertPicture(20);
                edit_input::Type(f.editor, "b");
                edit_input::Key(f.editor, Qt::Key_Home, Qt::ControlModifier);
            },
            [&] { key(Qt::Key_Delete, QString(QChar(0x7F))); }},
        {"Backspace at the start of an item with a picture on a line of its own",
            [&] {
                Make<TrvActionParaBullets>().Execute();
                edit_input::Type(f.editor, "ab");
                edit_input::Key(f.editor, Qt::Key_Return, Qt::ShiftModifier, "\r");
                insertPicture(60);
                edit_input::Key(f.editor, Qt::Key_Home, Qt::ControlModifier);
            },
            [&] { key(Qt::Key_Backspace, QString(QChar(8))); }},
        {"Undo of Bullets",
            [&] {
                insertPicture(80);
                edit_input::Type(f.editor, "ab");
                edit_input::Key(f.editor, Qt::Key_Home, Qt::ControlModifier);
                Make<TrvActionParaBullets>().Execute();
            },
            [&] { f.editor.Undo(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.Load("");
        f.style->DefUnicodeStyle = tsUnicode;
        f.editor.resize(91, 300);
        edit_input::Focus(f);
        c.write();
        ExpectTheLayoutAFullFormatGives(f, "written");
        c.edit();
        ExpectTheLayoutAFullFormatGives(f, "edited");
        ExpectTheLayoutAFullFormatGivesAfterUndoAndRedo(f);
    }
}

// A paragraph that does not wrap, wider than the page, set to read left to right (which makes
// the paragraph's left alignment a right one, at the document's right edge): Numbering widens
// the document by the marker's indent, and Undo narrows it again. The text goes back to where a
// full format puts it at once, and not by the marker's indent to the right.
TEST_F(CommandsTest, UndoOfNumberingOnALineThatDoesNotWrapPutsTheTextBack)
{
    f.Load("");
    f.style->DefUnicodeStyle = tsUnicode;
    f.editor.MinTextWidth = f.editor.MaxTextWidth = 200;
    f.editor.resize(220, 300);
    edit_input::Focus(f);
    edit_input::Type(f.editor, "a line that does not wrap");
    edit_input::Key(f.editor, Qt::Key_Return, Qt::NoModifier, "\r");
    edit_input::Type(f.editor, "a line that wraps in the page");
    edit_input::Key(f.editor, Qt::Key_Home, Qt::ControlModifier);
    Make<TrvActionWordWrap>().Execute();
    Make<TrvActionParaLTR>().Execute();
    Make<TrvActionParaNumbering>().Execute();
    ExpectTheLayoutAFullFormatGives(f, "numbered");
    ExpectTheLayoutAFullFormatGivesAfterUndoAndRedo(f);
}


// A letter typed into an empty paragraph gives it the editor's current paragraph style. An empty
// paragraph indented far enough to hold the document's width, typed into with a less indented
// style current, narrows the document at once, and the list item below it wraps in the narrower
// width as a full format lays it out. Undo gives the paragraph back its style, and Redo takes it
// away again, each laid out as a full format lays it out.
TEST_F(CommandsTest, TypingIntoAnEmptyParagraphWithANarrowerStyleNarrowsTheDocument)
{
    f.Load("");
    f.style->DefUnicodeStyle = tsUnicode;
    f.editor.resize(69, 300);
    edit_input::Focus(f);
    edit_input::Key(f.editor, Qt::Key_Return, Qt::NoModifier, "\r");
    Make<TrvActionParaBullets>().Execute();
    edit_input::Type(f.editor, "abc\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82" "de");
    edit_input::Key(f.editor, Qt::Key_Home, Qt::ControlModifier);
    Make<TrvActionIndentInc>().Execute();
    Make<TrvActionIndentInc>().Execute();
    const int narrower = f.Data().GetItemPara(0);
    Make<TrvActionIndentInc>().Execute();
    const std::string indented = f.Dump();
    const int widened = f.Data().DocumentWidth;
    ASSERT_GT(widened, f.editor.viewport()->width()) << "the empty paragraph does not widen the document";
    f.editor.SetCurParaStyleNo(narrower);
    edit_input::Type(f.editor, "bc");
    EXPECT_EQ(f.Data().GetItemPara(0), narrower);
    ExpectTheLayoutAFullFormatGives(f, "typed");
    EXPECT_LT(f.Data().DocumentWidth, widened);
    const std::string typed = f.Dump();
    f.editor.Undo();
    f.editor.Undo();
    EXPECT_EQ(f.Dump(), indented);
    ExpectTheLayoutAFullFormatGives(f, "undone");
    EXPECT_EQ(f.Data().DocumentWidth, widened);
    f.editor.Redo();
    f.editor.Redo();
    EXPECT_EQ(f.Dump(), typed);
    ExpectTheLayoutAFullFormatGives(f, "redone");
}

// An empty item that continues a paragraph, after a list marker or after a line break, keeps
// that paragraph's style when a letter is typed into it with another paragraph style current:
// every item of a paragraph has the paragraph's style.
TEST_F(CommandsTest, TypingIntoAnEmptyItemThatContinuesAParagraphKeepsItsStyle)
{
    for (const bool marker : {true, false}) {
        SCOPED_TRACE(marker ? "after a marker" : "after a line break");
        f.Load("");
        edit_input::Focus(f);
        edit_input::Type(f.editor, "ab");
        edit_input::Key(f.editor, Qt::Key_Return, Qt::NoModifier, "\r");
        edit_input::Type(f.editor, "centred");
        Make<TrvActionAlignCenter>().Execute();
        const int centred = f.Data().GetItemPara(f.Data().GetItemCount() - 1);
        edit_input::Key(f.editor, Qt::Key_Home, Qt::ControlModifier);
        if (marker) {
            edit_input::Key(f.editor, Qt::Key_Delete, Qt::NoModifier, "\x7F");
            edit_input::Key(f.editor, Qt::Key_Delete, Qt::NoModifier, "\x7F");
            Make<TrvActionParaNumbering>().Execute();
            ASSERT_EQ(f.Data().GetItemStyle(0), rvsListMarker);
        } else {
            edit_input::Key(f.editor, Qt::Key_End);
            edit_input::Key(f.editor, Qt::Key_Return, Qt::ShiftModifier, "\r");
        }
        ASSERT_TRUE(f.Data().GetItemTextA(1).empty());
        ASSERT_FALSE(f.Data().IsParaStart(1));
        const int own = f.Data().GetItemPara(0);
        ASSERT_NE(own, centred);
        f.editor.SetCurParaStyleNo(centred);
        edit_input::Type(f.editor, "w");
        ASSERT_EQ(f.Data().GetItemTextA(1), "w");
        EXPECT_EQ(f.Data().GetItemPara(1), own);
        ExpectTheLayoutAFullFormatGives(f, "typed");
    }
}
}

namespace {

// The actions on the table at the caret: enabled only there; Select Table selects every cell,
// Delete Table removes the table as one undoable deletion.
TEST_F(CommandsTest, TableActionsWorkOnTheTableAtTheCaret)
{
    f.Load("before");
    std::unique_ptr<TRVTableItemInfo> made = TRVTableItemInfo::CreateWithSize(2, 2, &f.Data());
    TRVTableItemInfo& table = *made;
    std::string text;
    made->Inserting(&f.Data(), text, false);
    f.Data().AddItem(text, std::move(made));
    table.Inserted(&f.Data(), 1);
    f.Data().AddText("after", 0, 0);
    f.editor.Format();
    f.editor.ClearUndo();
    const std::string start = f.RVF();

    auto& select = Make<TrvActionTableSelectTable>();
    auto& remove = Make<TrvActionTableDeleteTable>();
    f.SetCaret(0, 1);
    select.Update();
    EXPECT_FALSE(select.Enabled());
    f.SetCaret(1, 0);
    select.Update();
    remove.Update();
    ASSERT_TRUE(select.Enabled());
    ASSERT_TRUE(remove.Enabled());
    select.Execute();
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c)
            EXPECT_TRUE(table.IsCellSelected(r, c)) << r << c;
    f.SetCaret(1, 0);
    remove.Execute();
    for (int i = 0; i < f.Data().GetItemCount(); ++i)
        EXPECT_NE(f.Data().GetItemStyle(i), rvsTable);
    f.editor.Undo();
    EXPECT_EQ(f.RVF(), start);
}

}

// Delete Rows or Delete Columns on the cells of a table that hold numbered items of the list that
// nine numbered paragraphs after the table continue: the later items are renumbered ("11." becomes
// "9.") and their lines take the new numbers' widths at once, as a full format lays them out;
// after Undo and Redo too.
TEST_F(CommandsTest, DeletingRowsOrColumnsOfNumberedItemsRenumbersTheLinesAfterTheTable)
{
    struct Case {
        const char* name;
        int rows, cols;
        std::function<void(TRVTableItemInfo&)> remove;
    };
    const Case cases[] = {
        {"two rows of three", 3, 1,
            [&](TRVTableItemInfo& table) {
                table.SelectRows(0, 2);
                Make<TrvActionTableDeleteRows>().Execute();
            }},
        {"a column of two", 2, 2,
            [&](TRVTableItemInfo& table) {
                table.SelectCols(0, 1);
                Make<TrvActionTableDeleteCols>().Execute();
            }},
    };
    const auto numbers = [&] {
        std::string shown;
        for (int i = 0; i < f.Data().GetItemCount(); ++i)
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(f.Data().GetItem(i)))
                shown += marker->DisplayString + " ";
        return shown;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.Load("a");
        std::unique_ptr<TRVTableItemInfo> made = TRVTableItemInfo::CreateWithSize(c.rows, c.cols, &f.Data());
        TRVTableItemInfo& table = *made;
        for (int r = 0; r < 2; ++r) {
            TRVTableCellData& cell = *table.GetCell(r, 0);
            cell.Clear();
            f.AddItems(cell, "{list 0}|c");
        }
        std::string text;
        made->Inserting(&f.Data(), text, false);
        f.Data().AddItem(text, std::move(made));
        table.Inserted(&f.Data(), 1);
        for (int i = 0; i < 9; ++i)
            f.AddItems(f.Data(), "{list 0}|item");
        f.editor.Format();
        f.editor.ClearUndo();
        ASSERT_EQ(numbers(), "3. 4. 5. 6. 7. 8. 9. 10. 11. ");
        ExpectTheLayoutAFullFormatGives(f, "numbered");
        f.SetCaret(1, 0);
        c.remove(table);
        ASSERT_EQ(numbers(), "1. 2. 3. 4. 5. 6. 7. 8. 9. ");
        ExpectTheLayoutAFullFormatGives(f, "deleted");
        // With a cell's editor open again, Undo and Redo run from the event loop.
        const auto settle = [] {
            for (int i = 0; i < 4; ++i) {
                QApplication::processEvents();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        };
        f.editor.Undo();
        settle();
        EXPECT_EQ(numbers(), "3. 4. 5. 6. 7. 8. 9. 10. 11. ");
        ExpectTheLayoutAFullFormatGives(f, "undone");
        f.editor.Redo();
        settle();
        EXPECT_EQ(numbers(), "1. 2. 3. 4. 5. 6. 7. 8. 9. ");
        ExpectTheLayoutAFullFormatGives(f, "redone");
    }
}

// One paragraph of 22 words that does not wrap (Word Wrap off), aligned right, centred or read
// right to left, is wider than the page; Delete or Cut of 50 of its characters makes it fit. The
// document takes the narrower width at once and the line stands where a full format puts it,
// not where the longer line's width would put it; after Undo and Redo too.
TEST_F(CommandsTest, ShorteningALineThatDoesNotWrapNarrowsTheDocument)
{
    struct Case {
        const char* name;
        std::function<void()> align;
        std::function<void()> remove;
    };
    const auto key = [&](int code, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        edit_input::Key(f.editor, code, modifiers, text);
    };
    const auto deleteKey = [&] { key(Qt::Key_Delete, QString(QChar(0x7F))); };
    const Case cases[] = {
        {"right, Delete", [&] { Make<TrvActionAlignRight>().Execute(); }, deleteKey},
        {"right, Cut", [&] { Make<TrvActionAlignRight>().Execute(); },
            [&] { key(Qt::Key_X, QString(QChar(24)), Qt::ControlModifier); }},
        {"centred, Delete", [&] { Make<TrvActionAlignCenter>().Execute(); }, deleteKey},
        {"right to left, Delete", [&] { Make<TrvActionParaRTL>().Execute(); }, deleteKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.Load("");
        f.style->DefUnicodeStyle = tsUnicode;
        f.editor.resize(700, 300);
        edit_input::Focus(f);
        for (int word = 0; word < 22; ++word)
            edit_input::Type(f.editor, word % 3 == 2 ? "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D " : "word ");
        key(Qt::Key_A, QString(QChar(1)), Qt::ControlModifier);
        Make<TrvActionWordWrap>().Execute();
        c.align();
        ASSERT_GT(f.Data().DocumentWidth, f.editor.viewport()->width()) << "the line is not wider than the page";
        ExpectTheLayoutAFullFormatGives(f, "aligned");
        key(Qt::Key_Home, QString(), Qt::ControlModifier);
        for (int i = 0; i < 9; ++i)
            key(Qt::Key_Right, QString());
        for (int i = 0; i < 50; ++i)
            key(Qt::Key_Right, QString(), Qt::ShiftModifier);
        c.remove();
        ExpectTheLayoutAFullFormatGives(f, "shortened");
        ExpectTheLayoutAFullFormatGivesAfterUndoAndRedo(f);
    }
}

// In a narrow editor, a paragraph set not to wrap (Word Wrap off), wider than the page, after a
// paragraph that wraps: typing in it, and Insert File of an RTF document there (a short centred
// line, a table of one row, a numbered item), which leaves the line that does not wrap only its
// start and the short line, and gives the rest of it to the numbered item, leave the lines a full
// format lays out: the document as wide as the page again, and the numbered item wrapped in it;
// after Undo and Redo too.
TEST_F(CommandsTest, TypingAndInsertingIntoALineThatDoesNotWrapLayOutAsAFullFormat)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/inserted.rtf";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qc centred {\\b bold}\\par"
               "\\trowd\\cellx1000\\cellx2000\\pard\\intbl left cell\\cell right cell\\cell\\row"
               "\\pard{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}\\fi-360\\li720 a numbered item\\par}");
    file.close();
    struct Case {
        const char* name;
        std::function<void()> edit;
    };
    const Case cases[] = {
        {"typing", [&] { edit_input::Type(f.editor, "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"); }},
        {"Insert File",
            [&] {
                boxes.ChooseNextFile(path.toStdString(), 2);
                Make<TrvActionInsertFile>().Execute();
                ASSERT_TRUE(boxes.Boxes().empty()) << boxes.Boxes().back().text;
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.Load("a first paragraph of words that wrap in the page\n"
               "a line that does not wrap and is wider than the page");
        f.style->DefUnicodeStyle = tsUnicode;
        f.editor.resize(400, 300);
        edit_input::Focus(f);
        f.editor.resize(180, 400);
        QApplication::processEvents();
        edit_input::Key(f.editor, Qt::Key_End, Qt::ControlModifier);
        Make<TrvActionWordWrap>().Execute();
        ExpectTheLayoutAFullFormatGives(f, "not wrapping");
        edit_input::Key(f.editor, Qt::Key_End, Qt::ControlModifier);
        edit_input::Key(f.editor, Qt::Key_Home);
        for (int i = 0; i < 2; ++i)
            edit_input::Key(f.editor, Qt::Key_Right);
        c.edit();
        ExpectTheLayoutAFullFormatGives(f, "edited");
        ExpectTheLayoutAFullFormatGivesAfterUndoAndRedo(f);
    }
}
