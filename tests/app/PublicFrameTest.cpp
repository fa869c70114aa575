/*
 * Tests a rich text publication page with its tool bars, font boxes, ruler and graph insertion at
 * three levels. PublicFrame drives a lone frame on a workspace of its own, PublicPage the main
 * window's page switching and closing, and PublicationUser the same window through typed keys and
 * clicks. Scoped doubles stand in for dialogs, printers, beeps and the shell, so a test queues the
 * dialog answers first, then acts, then reads what was recorded. Document checks walk the editor's
 * items, whose style number tells text from pictures and tables and, through the style sheet,
 * links from plain text.
 */
#include "app/unitPublic.h"

#include "app/UserWindow.h"
#include "app/unitFrameGraph.h"
#include "app/unitGraphSize.h"
#include "app/unitModel.h"
#include "app/zorGraph.h"
#include "platform/Bitmap.h"
#include "platform/Dialogs.h"
#include "platform/DialogsTestDouble.h"
#include "platform/DragDrop.h"
#include "platform/Messages.h"
#include "platform/PrinterTestDouble.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"
#include "platform/Shell.h"
#include "richtext/core/RVClasses.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/io/RVRTFProps.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/layout/RVDocParams.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/ColorRVFrm.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVAPopup.h"
#include "richtext/ui/RVFontCombos.h"
#include "richtext/ui/RVRuler.h"
#include "richtext/ui/RulerControl.h"
#include "richtext/ui/ZozaRizaActions.h"
#include "richtext/ui/ZozaRizaActions_Colors.h"
#include "richtext/ui/ZozaRizaActions_Edit.h"
#include "richtext/ui/ZozaRizaActions_Files.h"
#include "richtext/ui/ZozaRizaActions_Hyperlink.h"
#include "richtext/ui/ZozaRizaActions_Print.h"
#include "richtext/ui/ZozaRizaActions_Styles.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTest>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Takes the bare message number so that tests can list numbers in tables. The message arrives as
// code page text and is converted to Unicode, which menu and action captions are compared in.
QString Czech(int id)
{
    return qv::ToQString(MessageTextToUnicode(MessageText(static_cast<TRVAMessageID>(id))));
}

// The picture size window without its modal loop: it counts its showings.
class SizeWindow : public TformGraphSize {
public:
    // Returns 1 at once, and the frame then goes on to insert the pictures, so a click on the
    // graph button runs to its end inside the test.
    int ShowModal() override
    {
        ++shown;
        return 1;
    }
    int shown = 0;
};

// A default printer with an A4 sheet at 600 pixels per inch, which the ruler reads.
struct A4Printer {
    // 4961 pixels at 600 per inch are 8.268 inches or 210 mm, and 7016 are 297 mm. The body runs
    // after both members are initialised, so the paper is set on printers already in use.
    A4Printer() { printers.Paper = qv::PrinterPaper {4961, 7016, 600, 600}; }
    // Must stay above the scoped object, which is initialised with a reference to it and has to be
    // destroyed first.
    qv::FakePrinters printers;
    qv::ScopedPrinters use {printers};
};

// A frame on a graph workspace of its own, with scripted dialogs and counted beeps.
struct PublicFrame : testing::Test {
    PublicFrame()
    {
        // The frame holds only a pointer to the workspace. It is set here, before a test can click
        // one of the two insert buttons.
        frame.Graphs = &graphs;
        frame.resize(900, 600);
        // The editor formats only once its window exists.
        frame.show();
        // Tests that add items themselves call Format again before they select or click, because
        // the new items have to be laid out first.
        frame.rvePublic->Format();
    }

    // Titles need not be unique: the picture test adds "Tlak" twice and expects both graphs to be
    // found. The title is passed on unchanged, so accented text that will be compared must already
    // be in the model's code page.
    TzorGraph* AddGraph(const std::string& title)
    {
        TzorGraph* graph = graphs.AddGraph(1);
        graph->SetnazevGrafu(title);
        return graph;
    }

    // The items of the editor's document of that style number.
    std::vector<TCustomRVItemInfo*> ItemsOfStyle(int styleNo)
    {
        // The pointers are to the editor's own items. Fetch them again after an insertion, an Undo
        // or a Clear instead of keeping an old list.
        std::vector<TCustomRVItemInfo*> items;
        TCustomZozaRizaEdit& editor = *frame.rvePublic;
        for (int i = 0; i < editor.GetItemCount(); ++i)
            if (editor.GetItem(i)->StyleNo == styleNo)
                items.push_back(editor.GetItem(i));
        return items;
    }

    // Joins the items of one cell, so a cell without text gives "". Row 0 is the header, and the
    // result is in the model's code page, which is why the Czech test converts it before
    // comparing.
    static std::string CellText(TRVTableItemInfo& table, int row, int column)
    {
        TRVTableCellData* cell = table.GetCell(row, column);
        std::string text;
        for (int i = 0; i < cell->GetItemCount(); ++i)
            text += cell->GetItemTextA(i);
        return text;
    }

    // The items of the editor's document as "text" for plain text and "[text|target]" for
    // text in a link style, with the link's target.
    std::string Items()
    {
        // Paragraph breaks leave no mark in the result: text, Enter and then x come out as the
        // text directly followed by x.
        std::string items;
        TCustomZozaRizaEdit& editor = *frame.rvePublic;
        for (int i = 0; i < editor.GetItemCount(); ++i) {
            const TCustomRVItemInfo& item = *editor.GetItem(i);
            // Pictures and tables have negative style numbers, which must not be used as an index
            // into the text styles below.
            if (item.StyleNo < 0)
                continue;
            const std::string text = editor.RVData().GetItemTextA(i);
            // The style decides what counts as a link, not the tag: tagged text in a plain style
            // is written plain, and link text without a target gives "[text|]".
            if (frame.RVStyle1->TextStyles()[item.StyleNo].Jump)
                items += "[" + text + "|" + item.Tag.Text.value_or("") + "]";
            else
                items += text;
        }
        return items;
    }

    // Sends press and release straight to the editor, so the keyboard focus does not matter. The
    // text is passed beside the key code because a key event carries both, for example "\r" with
    // Return.
    void Key(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(frame.rvePublic, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(frame.rvePublic, &release);
    }

    // The position is in viewport coordinates, since the viewport is the widget that receives an
    // editor's mouse events; the screen position is worked out from it.
    void Mouse(QEvent::Type type, Qt::MouseButton button, QPoint at, Qt::KeyboardModifiers modifiers = {})
    {
        QWidget* viewport = frame.rvePublic->viewport();
        // The last button argument is the state after the event. A release of the left button
        // therefore names the left button as its cause but reports no button as held.
        QMouseEvent event(type, at, viewport->mapToGlobal(at), button,
            type == QEvent::MouseButtonRelease ? Qt::NoButton : button, modifiers);
        QApplication::sendEvent(viewport, &event);
    }

    // Members are built in this order and destroyed in reverse. The dialog provider, the beep
    // counter and the printer are thus in place before the frame is constructed and outlast it,
    // and so does the workspace it points to.
    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider provider {dialogs};
    // Must be declared before the hook below, whose lambda counts into it.
    int beeps = 0;
    qv::ScopedBeep countBeeps {[this] { ++beeps; }};
    A4Printer printer;
    SizeWindow size;
    TframeGraph graphs;
    TframePublic frame;
};

}

TEST_F(PublicFrame, ConstructionInCzech)
{
    EXPECT_EQ(ActiveLanguageName(), "Czech");
    EXPECT_EQ(frame.FontCharset, ActiveLanguageCharset());
    // findChild looks objects up by object name through the whole tree below the frame, so this
    // checks both the names and the ownership by the frame.
    for (const char* name : {"CoolBar1", "ToolBarMain", "ToolBarCellBorders", "ToolBarTable", "ToolBarFormatting",
             "ToolBarFont", "cmbFont", "cmbFontSize", "cbGraph", "btnInsertTable", "btnInsertGraph", "RVRuler1",
             "rvePublic", "RVAControlPanel1", "ColorDialog1", "RVActionList1", "MainMenu1"})
        EXPECT_NE(frame.findChild<QObject*>(name), nullptr) << name;
    EXPECT_EQ(frame.btnInsertTable->toolTip(), QString::fromUtf8("Vložit tabulku dat do textu"));
    EXPECT_EQ(frame.btnInsertGraph->toolTip(), QString::fromUtf8("Vložit graf do textu"));

    // Menu captions from the Czech table; the menu is built but never shown.
    const std::pair<QMenu*, int> menus[] = {{frame.mitFile, 1}, {frame.mitEdit, 2}, {frame.mitFont, 4},
        {frame.mitPara, 5}, {frame.mitFormat, 3}, {frame.mitInsert, 6}, {frame.mitTable, 7}, {frame.mitFontSize, 13},
        {frame.mitFontStyle, 14}, {frame.mitTableSelect, 15}, {frame.mitTableCellBorders, 17},
        {frame.mitTableCellAlign, 16}};
    for (const auto& [menu, id] : menus) {
        // Without this check a missing message would pass unseen, as an empty title equals an
        // empty text.
        EXPECT_FALSE(Czech(id).isEmpty());
        EXPECT_EQ(menu->title(), Czech(id)) << id;
    }
    // Asks whether the menu bar would show if the frame did, so the answer does not depend on the
    // frame's own state.
    EXPECT_FALSE(frame.MainMenu1->isVisibleTo(&frame));
    // Every action took its Czech caption and hint, the two font dialogs with a word that tells
    // them apart, and works on the publication whatever has the focus.
    int actions = 0;
    // Takes only the list's own actions, not objects nested deeper.
    for (auto* action : frame.RVActionList1->findChildren<TrvCustomAction*>(Qt::FindDirectChildrenOnly)) {
        SCOPED_TRACE(action->objectName().toStdString());
        ++actions;
        QString caption = Czech(action->MessageID);
        // The distinguishing word is added after the translated caption and is English in the
        // Czech interface too; the context menu test expects the same ending.
        if (action == frame.rvActionFonts1)
            caption += " (Standard)";
        else if (action == frame.rvActionFontEx1)
            caption += " (Advanced)";
        EXPECT_EQ(action->text(), caption);
        EXPECT_FALSE(action->toolTip().isEmpty());
        // Only actions of this class have a target control, so the cast skips the others.
        if (auto* command = qobject_cast<TrvAction*>(action)) {
            EXPECT_EQ(command->Control(), frame.rvePublic);
        }
    }
    // A loop over an empty list would pass, so the count is checked as well. It is a lower bound:
    // more actions may be added without touching the test.
    EXPECT_GE(actions, 91);
    for (QToolBar* bar : {frame.ToolBarMain, frame.ToolBarCellBorders, frame.ToolBarTable, frame.ToolBarFormatting})
        for (QAction* action : bar->actions())
            EXPECT_TRUE(action->isSeparator() || !action->icon().isNull()) << action->objectName().toStdString();
    // The two table bars carry their commands in the order of the frame's form.
    const auto names = [](QWidget* holder) {
        // Accepts a tool bar as well as a menu, since each widget has an action list. Separators
        // are dropped, so the lists below fix the order of the commands but not where the groups
        // divide.
        std::vector<std::string> list;
        for (QAction* action : holder->actions())
            if (!action->isSeparator())
                list.push_back(action->objectName().toStdString());
        return list;
    };
    EXPECT_EQ(names(frame.ToolBarCellBorders),
        (std::vector<std::string> {"rvActionTableCellLeftBorder1", "rvActionTableCellRightBorder1",
            "rvActionTableCellTopBorder1", "rvActionTableCellBottomBorder1", "rvActionTableCellAllBorders1",
            "rvActionTableCellNoBorders1"}));
    EXPECT_EQ(names(frame.ToolBarTable),
        (std::vector<std::string> {"rvActionTableInsertColLeft1", "rvActionTableInsertColRight1",
            "rvActionTableInsertRowsAbove1", "rvActionTableInsertRowsBelow1", "rvActionTableDeleteRows1",
            "rvActionTableDeleteCols1", "rvActionTableDeleteTable1", "rvActionTableMergeCells1",
            "rvActionTableSplitCells1"}));
    EXPECT_EQ(names(frame.mitTableCellAlign),
        (std::vector<std::string> {"rvActionTableCellVAlignTop1", "rvActionTableCellVAlignMiddle1",
            "rvActionTableCellVAlignBottom1", "rvActionTableCellVAlignDefault1"}));
    EXPECT_EQ(frame.rvePublic->PopupMenu, frame.RVAPopupMenu1);
    EXPECT_EQ(frame.RVAPopupMenu1->GetActionList(), frame.RVActionList1);

    // Stored values of the ruler, the editor, the style sheet, printing and the panel.
    EXPECT_EQ(frame.RVRuler1->height(), 23);
    TCustomRuler& ruler = frame.RVRuler1->Ruler();
    EXPECT_TRUE(ruler.Flat());
    // 0.1322916666666667 cm is 5 pixels at 96 per inch: 5 / 96 * 2.54.
    EXPECT_DOUBLE_EQ(ruler.LeftMargin(), 0.1322916666666667);
    EXPECT_DOUBLE_EQ(ruler.RightMargin(), 0.1322916666666667);
    EXPECT_DOUBLE_EQ(ruler.DefaultTabWidth(), 1.27);
    EXPECT_EQ(ruler.TableEditor().TablePosition(), tpAbsolute);
    // The bound ruler fits the text width to the A4 page less the margins, and the empty
    // publication has nothing to save for it.
    EXPECT_EQ(frame.Ruler().ZozaRizaEdit(), frame.rvePublic);
    // The numbers agree at 96 pixels per inch: 4961 / 600 * 96 is 793.76, less 5 pixels on either
    // side 783.76, rounded to 784. Minimum and maximum are equal, so the text width is fixed and
    // does not follow the window.
    EXPECT_EQ(frame.rvePublic->MinTextWidth, 784);
    EXPECT_EQ(frame.rvePublic->MaxTextWidth, 784);
    EXPECT_FALSE(frame.rvePublic->Modified);
    const TRVRTFReaderProperties& rtf = frame.rvePublic->RTFReadProperties();
    EXPECT_EQ(rtf.UnicodeMode, rvruMixed);
    EXPECT_EQ(rtf.TextStyleMode, rvrsAddIfNeeded);
    EXPECT_EQ(rtf.ParaStyleMode, rvrsAddIfNeeded);
    // Other tests rely on this single style: the first one they add gets index 1, and any index
    // above 0 shows that a new style was applied.
    EXPECT_EQ(frame.RVStyle1->TextStyles().Count(), 1);
    EXPECT_EQ(frame.RVStyle1->TextStyles()[0].StyleName(), "Normal");
    EXPECT_EQ(frame.RVStyle1->TextStyles()[0].FontName, "Arial");
    EXPECT_EQ(frame.RVStyle1->ParaStyles()[0].StyleName(), "Left");
    EXPECT_EQ(frame.RVStyle1->HoverColor, qv::clRed);
    EXPECT_EQ(frame.RVStyle1->CheckpointColor, qv::clLime);
    EXPECT_EQ(frame.RVPrint1->GetLeftMarginMM(), 20);
    EXPECT_EQ(frame.RVPrint1->GetBottomMarginMM(), 20);
    EXPECT_TRUE(frame.RVPrint1->ClipMargins);
    EXPECT_EQ(RVA_DialogFontName, "Tahoma");
    EXPECT_EQ(RVA_TableGridStyle, qv::psSolid);
    // The closing test expects this same name in its question about an unsaved publication.
    EXPECT_EQ(RVA_DefaultFileName, "Untitled.rvf");
    EXPECT_EQ(RVA_DefaultFileFormat, ffeCustom);
    EXPECT_EQ(RVA_DefaultCustomFilterIndex, 2);
    EXPECT_EQ(frame.ColorDialog1->CustomColors[0], qv::clWhite);
    // The three colour bytes are equal, so the order in which the colour type stores them has no
    // effect here.
    EXPECT_EQ(frame.ColorDialog1->CustomColors[14], qv::TColor(0x282828));
    EXPECT_EQ(frame.ColorDialog1->CustomColors[15], qv::clBlack);
}

TEST_F(PublicFrame, FontBoxesFollowTheCaretWithoutApplyingAnything)
{
    TRVStyle& styles = *frame.RVStyle1;
    // The sheet starts with one style, so this one gets index 1, the number used for "big" below.
    TFontInfo& big = styles.TextStyles().Add();
    big.FontName = "Courier New";
    big.Size = 14;
    frame.rvePublic->AddText("plain", 0, 0);
    frame.rvePublic->AddText("big", 1, 0);
    frame.rvePublic->Format();
    // Counted after the test has added its own style, so the comparison sees only styles added by
    // the update of the boxes.
    const int stylesBefore = styles.TextStyles().Count();

    // Changes the current style directly, in place of moving the caret into the second text.
    frame.rvePublic->SetCurTextStyleNo(1);
    EXPECT_EQ(frame.cmbFont->currentText(), "Courier New");
    EXPECT_EQ(frame.cmbFontSize->currentText(), "14");
    EXPECT_EQ(frame.cmbFontSize->FontName(), "Courier New");
    // Read once the update has finished: the flag must be down again by then.
    EXPECT_FALSE(frame.UpdatingFontBoxes());
    // The update applied nothing: no new style, no undo step, no beep.
    EXPECT_EQ(styles.TextStyles().Count(), stylesBefore);
    EXPECT_EQ(frame.rvePublic->CanUndo(), rvukNone);
    EXPECT_EQ(beeps, 0);
}

TEST_F(PublicFrame, FontBoxesBeepAtWhatTheyCannotApply)
{
    frame.rvePublic->AddText("text", 0, 0);
    frame.rvePublic->Format();
    // With the whole text selected, a wrongly accepted value would have something to change and
    // would show as a new style or an undo step.
    frame.rvePublic->SelectAll();
    const int stylesBefore = frame.RVStyle1->TextStyles().Count();

    struct Case {
        QComboBox* box;
        const char* text;
    };
    // One unknown face, then sizes that are no plain number, empty, zero, negative and too large.
    const Case cases[] = {{frame.cmbFont, "No Such Face Anywhere"}, {frame.cmbFontSize, "12pt"},
        {frame.cmbFontSize, ""}, {frame.cmbFontSize, "0"}, {frame.cmbFontSize, "-5"}, {frame.cmbFontSize, "101"}};
    int expectedBeeps = 0;
    for (const Case& c : cases) {
        c.box->setCurrentText(c.text);
        // Enter in the box runs its click handler and is used up there.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        // The key goes to the line edit inside the box, which is where a user's typing arrives.
        QApplication::sendEvent(c.box->lineEdit(), &enter);
        // The expected count rises by exactly one for each case, so putting the text in the box
        // must stay silent and Enter may beep only once.
        EXPECT_EQ(beeps, ++expectedBeeps) << c.text;
    }
    EXPECT_EQ(frame.RVStyle1->TextStyles().Count(), stylesBefore);
    EXPECT_EQ(frame.rvePublic->CanUndo(), rvukNone);
}

TEST_F(PublicFrame, FontSizeAloneIsAppliedToTheSelection)
{
    frame.rvePublic->AddText("text", 0, 0);
    frame.rvePublic->Format();
    frame.rvePublic->SelectAll();
    // Setting the text alone does not apply it; the handler called next does, as it would on
    // Enter.
    frame.cmbFontSize->setCurrentText("18");
    frame.cmbFontSizeClick();
    EXPECT_EQ(beeps, 0);
    TCustomZozaRizaEdit& editor = *frame.rvePublic;
    // Added text goes to the end of the document, so the last item is looked up rather than
    // assuming index 0.
    const int last = editor.GetItemCount() - 1;
    ASSERT_EQ(editor.RVData().GetItemTextA(last), "text");
    const int styleNo = editor.GetItem(last)->StyleNo;
    // Stops the test before the number is used as an index. It must also differ from 0, the style
    // the text was added with.
    ASSERT_GT(styleNo, 0);
    const TFontInfo& applied = frame.RVStyle1->TextStyles()[styleNo];
    EXPECT_EQ(applied.Size, 18);
    EXPECT_EQ(applied.FontName, "Arial") << "only the size changes";
    // Checks only that the text has its old style number again, not what happens to the style that
    // was added to the sheet.
    editor.Undo();
    EXPECT_EQ(editor.GetItem(editor.GetItemCount() - 1)->StyleNo, 0);
}

TEST_F(PublicFrame, FontBoxesShowTheCaretsFontFromTheStart)
{
    // A second frame that is never shown or formatted and has no workspace, so what the boxes hold
    // can come only from its construction.
    TframePublic fresh;
    const TFontInfo& first = fresh.RVStyle1->TextStyles()[0];
    EXPECT_EQ(fresh.cmbFont->currentText(), qv::AnsiToQString(first.FontName));
    EXPECT_EQ(fresh.cmbFontSize->currentText(), QString::number(first.Size));
}

TEST_F(PublicFrame, FontNameAloneIsAppliedToTheSelection)
{
    frame.rvePublic->AddText("text", 0, 0);
    frame.rvePublic->Format();
    frame.rvePublic->SelectAll();
    // Kept from the style the text starts with, to prove that applying a face leaves the size
    // alone.
    const int size = frame.RVStyle1->TextStyles()[0].Size;
    frame.cmbFont->setCurrentText("Courier New");
    frame.cmbFontClick();
    // A face missing on the machine makes the handler beep, as in the test of refused values.
    // Stopping here names the cause instead of failing later on the style number.
    ASSERT_EQ(beeps, 0) << "the test needs a face the font list holds";
    TCustomZozaRizaEdit& editor = *frame.rvePublic;
    const int styleNo = editor.GetItem(editor.GetItemCount() - 1)->StyleNo;
    ASSERT_GT(styleNo, 0);
    const TFontInfo& applied = frame.RVStyle1->TextStyles()[styleNo];
    EXPECT_EQ(applied.FontName, "Courier New");
    EXPECT_EQ(applied.Size, size) << "only the face changes";
    editor.Undo();
    EXPECT_EQ(editor.GetItem(editor.GetItemCount() - 1)->StyleNo, 0);
}

TEST_F(PublicFrame, ColourPickersHoldTheirToolButtonDown)
{
    frame.rvePublic->AddText("text", 0, 0);
    frame.rvePublic->Format();
    // The element type is written out so that pointers to the different action classes convert to
    // their common base.
    for (TrvActionCustomColor* action : std::initializer_list<TrvActionCustomColor*> {frame.rvActionFontColor1,
             frame.rvActionFontBackColor1, frame.rvActionParaColor1, frame.rvActionColor1}) {
        SCOPED_TRACE(action->objectName().toStdString());
        // The tool bar makes and owns the button; the lookup gives null for an action that is not
        // in the bar.
        auto* button = qobject_cast<QToolButton*>(frame.ToolBarFormatting->widgetForAction(action));
        ASSERT_NE(button, nullptr);
        if (action != frame.rvActionColor1) {
            EXPECT_EQ(action->CallerControl, button) << "the picker opens under its button";
        }
        // A click of the user's: the action knows the button that ran it.
        const QPoint middle = button->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, middle, button->mapToGlobal(middle), Qt::LeftButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(button, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, middle, button->mapToGlobal(middle), Qt::LeftButton,
            Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(button, &release);
        // The palette is still open when the click returns, so it does not block. The guarded
        // pointer would turn null if the palette were already gone.
        QPointer<TfrmColor> palette = action->Palette();
        ASSERT_TRUE(palette);
        // A released button normally springs back, so being down after the release shows that the
        // open palette holds it.
        EXPECT_TRUE(button->isDown());
        // Destroying the palette stands for closing it, and the button must come up at that
        // moment. This also leaves no palette open for the next action.
        delete palette.data();
        EXPECT_FALSE(button->isDown());
    }
}

TEST_F(PublicFrame, ARightClickPopsTheCzechContextMenu)
{
    frame.rvePublic->AddText("text", 0, 0);
    frame.rvePublic->Format();
    // The point lies near the upper left corner of the viewport, where the short text stands. Both
    // halves of the click are sent.
    Mouse(QEvent::MouseButtonPress, Qt::RightButton, QPoint(12, 8));
    Mouse(QEvent::MouseButtonRelease, Qt::RightButton, QPoint(12, 8));
    TRVAPopupMenu& menu = *frame.RVAPopupMenu1;
    // The events have returned by now, so the menu is shown without waiting for a choice, and its
    // entries can be read while it is open.
    ASSERT_TRUE(menu.isVisible());
    std::vector<QString> captions;
    for (QAction* item : menu.actions())
        captions.push_back(item->isSeparator() ? "-" : item->text());
    // Caption and place of each entry are checked, with "-" for a separator. The numbers are
    // message numbers looked up through Czech().
    const std::vector<QString> expected = {Czech(36), Czech(38), Czech(40), "-", Czech(162) + " (Advanced)", Czech(84),
        Czech(66), "-", Czech(62)};
    EXPECT_EQ(captions, expected);
    // An open popup takes mouse and keyboard input, so it is closed before the frame goes away.
    menu.close();
}

TEST_F(PublicFrame, AnAddressBeforeABlankOrEnterBecomesALink)
{
    struct Case {
        const char* typed;
        Qt::Key key;
        const char* items;
    };
    // In the first case the comma stays outside the link, and the blank and x follow in plain
    // style. In the second the brackets stay outside and "mailto:" goes into the target but not
    // into the text. The third is an ordinary word and gets no link.
    const Case cases[] = {
        {"viz http://example.org/a,", Qt::Key_Space, "viz [http://example.org/a|http://example.org/a], x"},
        {"(jan@example.cz)", Qt::Key_Return, "([jan@example.cz|mailto:jan@example.cz])x"},
        {"slovo", Qt::Key_Space, "slovo x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // The three cases share one editor, so each starts from an emptied and newly formatted
        // document.
        frame.rvePublic->Clear();
        frame.rvePublic->Format();
        // Puts the whole text in at once without key events, so the key sent next is what ends the
        // address.
        frame.rvePublic->InsertText(c.typed);
        Key(c.key, c.key == Qt::Key_Space ? " " : "\r");
        // Typing goes on in the plain style after the link.
        Key(Qt::Key_X, "x");
        EXPECT_EQ(Items(), c.items);
    }
}

TEST_F(PublicFrame, AClickOnALinkGoesThroughTheLinkPolicy)
{
    struct Case {
        const char* target;
        bool opened;
    };
    const Case cases[] = {{"https://example.org/zprava", true}, {"file:///etc/passwd", false}};
    // Records addresses instead of opening them for as long as it is in scope.
    qv::RecordingShell shell;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        TCustomZozaRizaEdit& editor = *frame.rvePublic;
        editor.Clear();
        // Gives the index of a link style based on text style 0; the item added with it becomes a
        // jump.
        const int link = frame.rvActionInsertHyperlink1->GetHyperlinkStyleIndex(editor, 0);
        editor.RVData().AddText("odkaz", link, 0, TRVTag::FromText(c.target));
        // The link's rectangle used below comes from this layout.
        editor.Format();
        // Links of an editor work while Ctrl is held.
        QKeyEvent ctrl(QEvent::KeyPress, Qt::Key_Control, Qt::ControlModifier);
        QApplication::sendEvent(&editor, &ctrl);
        // Exactly one link is expected, and the assertion keeps the index on the next line valid.
        ASSERT_EQ(editor.RVData().Jumps.Count(), 1);
        const TRVJumpInfo& jump = *editor.RVData().Jumps[0];
        const QPoint centre(jump.Left + jump.Width / 2, jump.Top + jump.Height / 2);
        // The shell and the dialogs keep their records across the cases, so each case compares
        // with the counts it started from.
        const size_t opened = shell.Opened.size();
        const size_t boxes = dialogs.Boxes().size();
        // The move comes before the press, as with a real mouse, and each event carries Ctrl.
        Mouse(QEvent::MouseMove, Qt::NoButton, centre, Qt::ControlModifier);
        Mouse(QEvent::MouseButtonPress, Qt::LeftButton, centre, Qt::ControlModifier);
        Mouse(QEvent::MouseButtonRelease, Qt::LeftButton, centre, Qt::ControlModifier);
        // Lets go of Ctrl so that the next case does not begin with the key held.
        QKeyEvent ctrlUp(QEvent::KeyRelease, Qt::Key_Control, Qt::NoModifier);
        QApplication::sendEvent(&editor, &ctrlUp);
        if (c.opened) {
            ASSERT_EQ(shell.Opened.size(), opened + 1);
            EXPECT_EQ(shell.Opened.back(), c.target);
            EXPECT_EQ(dialogs.Boxes().size(), boxes);
        } else {
            // The target is stopped before the shell is called, and the user gets one warning
            // instead.
            EXPECT_EQ(shell.Opened.size(), opened) << "refused before the shell";
            ASSERT_EQ(dialogs.Boxes().size(), boxes + 1);
            EXPECT_EQ(dialogs.Boxes().back().type, qv::MsgDlgType::Warning);
        }
    }
}

TEST_F(PublicFrame, LinksReadInKeepTheirCleanedTargetWhichExportsWrite)
{
    TCustomZozaRizaEdit& editor = *frame.rvePublic;
    frame.rvActionInsertHyperlink1->SpaceFiller = "%20";

    // A link of an opened RTF file.
    QTemporaryDir folder;
    const QString rtf = folder.filePath("odkaz.rtf");
    {
        // The block ends the file object's life, which closes the file and writes it out before
        // the editor opens it.
        QFile file(rtf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Viz "
                   "{\\field{\\*\\fldinst HYPERLINK \"http://example.org/a b\"}{\\fldrslt odkaz}}.\\par}");
    }
    frame.rvActionOpen1->OpenFile(editor, rtf.toStdString(), 0, ffiRTF);
    EXPECT_EQ(Items(), "Viz [odkaz|http://example.org/a%20b].");

    // Exports write the target the item's tag holds.
    int linkNo = -1;
    // Finds the link by its text, since its position depends on how the reader split the line; -1
    // remains if it is absent.
    for (int i = 0; i < editor.GetItemCount(); ++i)
        if (editor.RVData().GetItemTextA(i) == "odkaz")
            linkNo = i;
    ASSERT_GE(linkNo, 0);
    // The new address differs from the one in the file, so finding it in an export proves that the
    // tag was written and not something kept from reading.
    editor.RVData().GetItem(linkNo)->Tag = TRVTag::FromText("https://example.org/tag");
    // Exports to a file of that name and gives back its content, or an empty string if it cannot
    // be read, in which case the searches below fail.
    auto exported = [&](const char* name, TrvFileExportFilter format) {
        const QString path = folder.filePath(name);
        EXPECT_TRUE(frame.rvActionExport1->ExportFile(editor, path.toStdString(), nullptr, 0, format));
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    };
    EXPECT_NE(exported("odkaz2.rtf", ffeRTF).find("HYPERLINK \"https://example.org/tag\""), std::string::npos);
    EXPECT_NE(exported("odkaz.html", ffeHTML).find("href=\"https://example.org/tag\""), std::string::npos);

    // A dropped address becomes link text in the link style derived from the current style.
    editor.Clear();
    editor.Format();
    QMimeData mime;
    mime.setUrls({QUrl("https://example.org/a b")});
    qv::MimeDataObject data(mime);
    // The effect goes in as what the source allows and comes back as what the target chose, so it
    // is set afresh before each of the three calls.
    int effect = qv::DROPEFFECT_COPY;
    TRVDropTarget& target = *editor.DropTarget();
    target.DragEnter(data, qv::MK_LBUTTON, 10, 10, effect);
    effect = qv::DROPEFFECT_COPY;
    target.DragOver(qv::MK_LBUTTON, 10, 10, effect);
    effect = qv::DROPEFFECT_COPY;
    target.Drop(data, qv::MK_LBUTTON, 10, 10, effect);
    EXPECT_EQ(Items(), "[https://example.org/a%20b|https://example.org/a%20b]");
    const int dropped = editor.GetItem(editor.GetItemCount() - 1)->StyleNo;
    // Asking for the link style again gives the index the dropped item already has, so an existing
    // style is found and not added a second time.
    EXPECT_EQ(dropped, frame.rvActionInsertHyperlink1->GetHyperlinkStyleIndex(editor, 0));
}

TEST_F(PublicFrame, EveryGraphOfTheTitleBecomesAPictureAsTheGraphPaintsItself)
{
    TzorGraph* first = AddGraph("Tlak");
    AddGraph("Jiný");
    // Same title as the first graph, with another title between them: two pictures must come out,
    // and the second graph gives one even though its series has no points.
    TzorGraph* second = AddGraph("Tlak");
    first->AddSerie("p");
    first->AddPoint(0, 1, 2);
    first->AddPoint(0, 5, 7);
    second->AddSerie("q");
    // A lone frame does not fill its box of titles; the main window does that. The title is
    // therefore added by hand.
    frame.cbGraph->addItem(QString::fromUtf8("Tlak"));
    frame.cbGraph->setCurrentIndex(0);

    frame.btnInsertGraph->click();
    // The size is asked once for both graphs, not once per picture.
    EXPECT_EQ(size.shown, 1);
    std::vector<TCustomRVItemInfo*> pictures = ItemsOfStyle(rvsPicture);
    ASSERT_EQ(pictures.size(), 2u);
    // Formatted again with the caret kept after the last picture, where writing goes on.
    EXPECT_EQ(frame.rvePublic->GetCurrentItem(), pictures[1]);

    // The first picture is the graph's own painting at 400 x 300, 24 bits, on the baseline.
    auto* item = static_cast<TRVGraphicItemInfo*>(pictures[0]);
    EXPECT_EQ(item->VAlign, rvvaBaseline);
    // Guards the cast on the next line, which is right only for a bitmap.
    ASSERT_STREQ(item->Image->ClassName(), "TBitmap");
    const qv::Bitmap& inserted = static_cast<TRVBitmapGraphic&>(*item->Image).Picture;
    // 400 x 300 are the sizes the window offers, as the test enters none. The expected picture has
    // the same pixel format so that the images can be compared whole.
    qv::Bitmap expected(400, 300, qv::pf24bit);
    first->PaintTo(expected.GetCanvas(), 400, 300);
    first->Repaint();
    EXPECT_EQ(inserted.Width(), 400);
    EXPECT_EQ(inserted.Height(), 300);
    EXPECT_EQ(inserted.Image(), expected.Image());

    // A size that is not an integer shows the conversion error; the pictures stay.
    size.tbGraphWidth->setText("abc");
    frame.btnInsertGraph->click();
    ASSERT_FALSE(dialogs.Boxes().empty());
    EXPECT_EQ(dialogs.Boxes().back().text, "'abc' is not a valid integer value");
    EXPECT_EQ(ItemsOfStyle(rvsPicture).size(), 2u);
}

TEST_F(PublicFrame, DataTableListsEveryPointAndIsOneUndoStep)
{
    TzorGraph* graph = AddGraph("Graf");
    TSerie& a = graph->AddSerie("a");
    a.VarX = "t";
    a.VarY = "x";
    for (int i = 0; i < 10; ++i)
        graph->AddPoint(0, i, i * 0.5);
    // Unequal lengths on purpose: ten points against four show how the shorter series is filled
    // up.
    TSerie& b = graph->AddSerie("b");
    b.VarX = "t";
    b.VarY = "y";
    for (int i = 0; i < 4; ++i)
        graph->AddPoint(1, i + 0.25, -i);
    frame.cbGraph->addItem("Graf");
    frame.rvePublic->Format();

    frame.btnInsertTable->click();
    EXPECT_TRUE(dialogs.Boxes().empty()) << "data was written";
    std::vector<TCustomRVItemInfo*> tables = ItemsOfStyle(rvsTable);
    ASSERT_EQ(tables.size(), 1u);
    auto& table = static_cast<TRVTableItemInfo&>(*tables[0]);
    // One header row plus the ten points of the longer series; the four columns are an x and a y
    // column for each of the two series.
    EXPECT_EQ(table.RowCount(), 11);
    EXPECT_EQ(table.ColCount(), 4);
    EXPECT_EQ(table.Color, qv::clNone);
    EXPECT_EQ(table.BorderStyle, rvtbColor);
    EXPECT_EQ(table.CellBorderStyle, rvtbColor);
    EXPECT_EQ(table.BorderWidth, 1);
    EXPECT_GT(table.GetHeight(nullptr), 11 * 10) << "laid out with its rows";
    // A heading is the variable followed by the series name in brackets. Series k takes columns 2k
    // and 2k + 1, so column 3 is the y of the second series.
    EXPECT_EQ(CellText(table, 0, 0), "t [a]");
    EXPECT_EQ(CellText(table, 0, 3), "y [b]");
    EXPECT_EQ(table.GetCell(0, 2)->BestWidth, 140);
    EXPECT_EQ(table.GetCell(0, 1)->Color, qv::clSilver);
    for (int i = 0; i < 10; ++i) {
        // Expected texts go through the same conversion as the numbers in the program, so no
        // decimal sign is written into the test.
        EXPECT_EQ(CellText(table, i + 1, 0), qv::FloatToStr(i));
        EXPECT_EQ(CellText(table, i + 1, 1), qv::FloatToStr(i * 0.5));
        EXPECT_EQ(table.GetCell(i + 1, 1)->Color, qv::clWhite);
    }
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(CellText(table, i + 1, 2), qv::FloatToStr(i + 0.25));
        // The sign is applied to an integer, so the first value is 0 and not minus zero.
        EXPECT_EQ(CellText(table, i + 1, 3), qv::FloatToStr(-i));
    }
    // Series b fills rows 1 to 4, so row 5 is the first one without a point of it.
    EXPECT_EQ(CellText(table, 5, 2), "") << "below a shorter series the cells stay empty";

    frame.rvePublic->Undo();
    EXPECT_TRUE(ItemsOfStyle(rvsTable).empty());
    // Nothing is left to undo after a single Undo, so inserting the table with all its cells was
    // one step.
    EXPECT_EQ(frame.rvePublic->CanUndo(), rvukNone);
}

// The graph chosen by its Czech title in the box heads its table with the Czech names of its
// series and variables, in the code page of the model's text.
TEST_F(PublicFrame, ADataTableOfACzechGraphKeepsItsLetters)
{
    // The literals are UTF-8 and are converted to the code page the model keeps.
    TzorGraph* graph = AddGraph(qv::Utf8ToCodePage("Řešení úlohy"));
    TSerie& serie = graph->AddSerie(qv::Utf8ToCodePage("výška"));
    serie.VarX = qv::Utf8ToCodePage("čas");
    serie.VarY = qv::Utf8ToCodePage("dráha");
    graph->AddPoint(0, 1, 2);
    // The box holds Unicode, the graph its code page, so the title must be converted when the
    // graph is looked up; otherwise no table would appear.
    frame.cbGraph->addItem(QString::fromUtf8("Řešení úlohy"));
    frame.btnInsertTable->click();
    std::vector<TCustomRVItemInfo*> tables = ItemsOfStyle(rvsTable);
    ASSERT_EQ(tables.size(), 1u);
    auto& table = static_cast<TRVTableItemInfo&>(*tables[0]);
    EXPECT_EQ(qv::CodePageToUtf8(CellText(table, 0, 0)), "čas [výška]");
    EXPECT_EQ(qv::CodePageToUtf8(CellText(table, 0, 1)), "dráha [výška]");
}

TEST_F(PublicFrame, NoDataMessageOnlyWhenNoSeriesHasAPoint)
{
    const std::string noData = "Nejsou k dispozici žádná data";
    struct Case {
        const char* name;
        std::vector<int> points; // per series; empty: the graph has no series
        int tables;
        bool message;
    };
    // Series without points still give a table with its header row, together with the message. A
    // graph without series gives the message and no table.
    const Case cases[] = {
        {"one point each", {1, 1}, 1, false},
        {"series without points", {0, 0}, 1, true},
        {"no series", {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own workspace and page, so tables do not pile up. The workspace is
        // declared first because the page points to it.
        TframeGraph workspace;
        TzorGraph* graph = workspace.AddGraph(1);
        graph->SetnazevGrafu("G");
        for (size_t k = 0; k < c.points.size(); ++k) {
            graph->AddSerie("s");
            for (int i = 0; i < c.points[k]; ++i)
                graph->AddPoint(int(k), i, i);
        }
        TframePublic page;
        page.Graphs = &workspace;
        page.cbGraph->addItem("G");
        page.show();
        page.rvePublic->Format();
        const size_t boxes = dialogs.Boxes().size();
        page.btnInsertTable->click();
        std::vector<TRVTableItemInfo*> tables;
        for (int i = 0; i < page.rvePublic->GetItemCount(); ++i)
            if (page.rvePublic->GetItem(i)->StyleNo == rvsTable)
                tables.push_back(static_cast<TRVTableItemInfo*>(page.rvePublic->GetItem(i)));
        ASSERT_EQ(int(tables.size()), c.tables);
        // Counts only a box that appeared during this click, as the list still holds those of
        // earlier cases.
        const bool shown = dialogs.Boxes().size() > boxes && dialogs.Boxes().back().text == noData;
        EXPECT_EQ(shown, c.message);
        // A header row and a row per point of the longest series.
        if (!tables.empty()) {
            // The series of a case have equal lengths, so the first is as long as the longest: {1,
            // 1} gives 2 rows and {0, 0} gives 1.
            EXPECT_EQ(tables[0]->RowCount(), 1 + (c.points.empty() ? 0 : c.points[0]));
        }
    }
}

// ---- the main window's hooks ----------------------------------------------------------------

namespace {

struct PublicPage : testing::Test {
    // Replaces the end of the process, which would take the test run with it, by a list of exit
    // codes.
    PublicPage() { window.ProcessExit = [this](int code) { exitCodes.push_back(code); }; }

    std::vector<QString> GraphBox() const
    {
        std::vector<QString> items;
        for (int i = 0; i < window.framePublic->cbGraph->count(); ++i)
            items.push_back(window.framePublic->cbGraph->itemText(i));
        return items;
    }

    // Sends only the close event and reports whether it was accepted. The window is not hidden or
    // destroyed by this, so one test can close it several times.
    bool Close()
    {
        QCloseEvent event;
        QApplication::sendEvent(&window, &event);
        return event.isAccepted();
    }

    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider provider {dialogs};
    TformModel window;
    std::vector<int> exitCodes;
};

}

TEST_F(PublicPage, GraphBoxIsRefilledOnTheUsersSwitchAndTheMenuOnly)
{
    TframeGraph& graphs = *window.GraphFrame;
    // A new window already has one graph; with the three added below there are four panels.
    graphs.Panels()[0]->Graph()->SetnazevGrafu("beta");
    graphs.AddGraph(2)->SetnazevGrafu("Alfa");
    graphs.AddGraph(3)->SetnazevGrafu("gama");
    TzorGraph* hidden = graphs.AddGraph(4);
    hidden->SetnazevGrafu("closed");
    TmyPanel* closed = nullptr;
    // Adding a graph returns the graph and not its panel, so the panel is found by going through
    // the list.
    for (TmyPanel* panel : graphs.Panels())
        if (panel->Graph() == hidden)
            closed = panel;
    ASSERT_NE(closed, nullptr);
    closed->hide();
    ASSERT_EQ(graphs.Panels().size(), 4u);

    // The program's own page changes leave the box alone.
    window.SetActivePage(2);
    EXPECT_TRUE(GraphBox().empty());

    // The user's switch: visible titles sorted, the first selected, the closed panel freed.
    window.PageControl1->setCurrentIndex(0);
    window.PageControl1->setCurrentIndex(2);
    EXPECT_EQ(GraphBox(), (std::vector<QString>{"Alfa", "beta", "gama"}));
    EXPECT_EQ(window.framePublic->cbGraph->currentIndex(), 0);
    EXPECT_EQ(graphs.Panels().size(), 3u);

    // The menu item refills it as well.
    graphs.AddGraph(1)->SetnazevGrafu("delta");
    window.miShowText->trigger();
    EXPECT_EQ(GraphBox(), (std::vector<QString>{"Alfa", "beta", "delta", "gama"}));

    // A new model replaces the graphs but does not refill the box.
    window.NewModel();
    // The box still shows the four old titles; the next switch or menu call brings it up to date.
    EXPECT_EQ(GraphBox().size(), 4u);
}

TEST_F(PublicPage, ClosingAsksAboutAModifiedPublicationFirst)
{
    TCustomZozaRizaEdit& editor = *window.framePublic->rvePublic;
    editor.AddText("Publikace", 0, 0);
    // Set by hand so that the test does not depend on which edits mark the publication.
    editor.Modified = true;

    // Cancel: the program stays open and nothing else is asked.
    dialogs.AnswerNext(qv::mrCancel);
    EXPECT_FALSE(Close());
    EXPECT_TRUE(exitCodes.empty());
    ASSERT_EQ(dialogs.Boxes().size(), 1u);
    // The message has a %s for the file name, which for a publication never saved is the default
    // name.
    QString question = Czech(222);
    question.replace("%s", "Untitled.rvf");
    EXPECT_EQ(dialogs.Boxes()[0].text, question.toStdString());
    EXPECT_EQ(dialogs.Boxes()[0].buttons, qv::mbYes | qv::mbNo | qv::mbCancel);
    EXPECT_TRUE(editor.Modified);

    // Yes with the save dialog cancelled keeps it open as well.
    dialogs.AnswerNext(qv::mrYes);
    // No file stands for a cancelled save dialog. Having answered Yes must not let the window
    // close with the text unsaved.
    dialogs.ChooseNextFile(std::nullopt);
    EXPECT_FALSE(Close());
    EXPECT_TRUE(exitCodes.empty());

    // Yes with a file: the publication is written there and the program ends (the model is not
    // modified, so nothing more is asked).
    QTemporaryDir folder;
    const QString path = folder.filePath("publikace.rvf");
    dialogs.AnswerNext(qv::mrYes);
    dialogs.ChooseNextFile(path.toStdString());
    EXPECT_TRUE(Close());
    EXPECT_EQ(exitCodes, (std::vector<int>{0}));
    EXPECT_FALSE(editor.Modified);
    // The save dialog offers the name without its extension, whereas the question shows
    // "Untitled.rvf".
    EXPECT_EQ(dialogs.FileRequests().back().options.fileName, "Untitled");
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_GT(saved.size(), 0);

    // No: the program ends without saving.
    editor.Modified = true;
    dialogs.AnswerNext(qv::mrNo);
    EXPECT_TRUE(Close());
    // The list collects codes over the whole test: the second 0 is from this closing.
    EXPECT_EQ(exitCodes, (std::vector<int>{0, 0}));
    // An answer left over would mean that an expected dialog never appeared.
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

// ---- The publication as a user meets it in the main window ------------------------------------

namespace {

// Adds access to the publication to the window fixture, which supplies typing, clicks, files and
// scripted dialogs.
struct PublicationUser : UserWindow {
    TframePublic& Frame() { return *window.framePublic; }
    TCustomZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }

    // The document's text as it stands, item after item.
    std::string Text()
    {
        std::string text;
        for (int i = 0; i < Editor().GetItemCount(); ++i)
            text += Editor().RVData().GetItemTextA(i);
        return text;
    }

    // Ctrl+click in the middle of the editor's link of that index (links work while Ctrl is
    // held).
    void FollowLink(int index)
    {
        QTest::keyPress(Focus(), Qt::Key_Control, Qt::ControlModifier);
        // A failed assertion leaves only this helper, and the calling test goes on. The index
        // counts the links in the editor's jump list.
        ASSERT_LT(index, Editor().RVData().Jumps.Count());
        const TRVJumpInfo& jump = *Editor().RVData().Jumps[index];
        const QPoint centre(jump.Left + jump.Width / 2, jump.Top + jump.Height / 2);
        QTest::mouseMove(PublicationViewport(), centre);
        QTest::mouseClick(PublicationViewport(), Qt::LeftButton, Qt::ControlModifier, centre);
        QTest::keyRelease(Focus(), Qt::Key_Control, Qt::NoModifier);
    }
};

}

TEST_F(PublicationUser, AddressesTypedWithoutSchemeExportAndOpenAsWebAndFileServerAddresses)
{
    OpenPublication();
    // The blank at the end matters: it is what turns the second address into a link.
    Type("Viz www.seznam.cz a ftp.example.cz ");
    // The links keep their targets as typed.
    std::vector<std::string> targets;
    for (int i = 0; i < Editor().GetItemCount(); ++i) {
        const int styleNo = Editor().GetItem(i)->StyleNo;
        // The sign is tested first because pictures and tables have no entry in the text styles.
        if (styleNo >= 0 && Frame().RVStyle1->TextStyles()[styleNo].Jump)
            targets.push_back(Editor().RVData().GetItemTag(i).Text.value_or(""));
    }
    ASSERT_EQ(targets, (std::vector<std::string>{"www.seznam.cz", "ftp.example.cz"}));

    // A browser takes a link without a scheme as a file beside the page.
    const QString page = PathOf("odkazy.html");
    // The file and the filter entry for HTML are queued before the click, as the dialog is
    // answered during it.
    dialogs.ChooseNextFile(page.toStdString(), EntryOf(Frame().rvActionExport1->Filter, ffeHTML));
    ClickToolButtonOf(Frame().rvActionExport1);
    const std::string html = FileText(page);
    EXPECT_NE(html.find("href=\"http://www.seznam.cz\""), std::string::npos) << html;
    EXPECT_NE(html.find("href=\"ftp://ftp.example.cz\""), std::string::npos) << html;

    const QString rtf = PathOf("odkazy.rtf");
    dialogs.ChooseNextFile(rtf.toStdString(), EntryOf(Frame().rvActionSaveAs1->Filter, ffeRTF));
    dialogs.AnswerNext(qv::mrYes); // RTF may lose formatting: save all the same
    ClickToolButtonOf(Frame().rvActionSaveAs1);
    const std::string fields = FileText(rtf);
    EXPECT_NE(fields.find("HYPERLINK \"http://www.seznam.cz\""), std::string::npos) << fields;
    EXPECT_NE(fields.find("HYPERLINK \"ftp://ftp.example.cz\""), std::string::npos) << fields;

    // Following the links opens the same addresses.
    qv::RecordingShell shell;
    const size_t boxes = dialogs.Boxes().size();
    FollowLink(0);
    FollowLink(1);
    EXPECT_EQ(shell.Opened, (std::vector<std::string>{"http://www.seznam.cz", "ftp://ftp.example.cz"}));
    EXPECT_EQ(dialogs.Boxes().size(), boxes) << "a link was refused";
}

TEST_F(PublicationUser, TheLostFormatQuestionOfSaveAsNamesTheChosenFile)
{
    OpenPublication();
    Type("Zpráva");
    dialogs.ChooseNextFile(PathOf("zprava.txt").toStdString(), EntryOf(Frame().rvActionSaveAs1->Filter, ffeTextANSI));
    // Answers the question about lost formatting, which comes after the file has been chosen.
    dialogs.AnswerNext(qv::mrNo);
    ClickToolButtonOf(Frame().rvActionSaveAs1);
    ASSERT_FALSE(dialogs.Boxes().empty());
    // rfind from position 0 tests for a beginning, so the message must start with the chosen
    // file's name without its folder.
    EXPECT_EQ(dialogs.Boxes().back().text.rfind("zprava.txt obsažený objekt nebo formátování", 0), 0u)
        << dialogs.Boxes().back().text;
    EXPECT_FALSE(QFile::exists(PathOf("zprava.txt"))) << "No saves nothing";
}

TEST_F(PublicationUser, CopyingPartOfANumberedParagraphAsTextBeginsWithItsNumber)
{
    OpenPublication();
    // Numbering is switched on first, so Enter carries it over and the second paragraph gets
    // number 2.
    ClickToolButtonOf(Frame().rvActionParaNumbering1);
    Type("první");
    Press(Qt::Key_Return);
    Type("druhá");
    // Three steps back from the end of "druhá" select "uhá". The number is not part of the text,
    // yet the copied text starts with it.
    for (int i = 0; i < 3; ++i)
        Press(Qt::Key_Left, Qt::ShiftModifier);
    Press(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "2. uhá");
    // A selection of the whole item carries its number once.
    Press(Qt::Key_Home, Qt::ShiftModifier);
    Press(Qt::Key_Insert, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "2. druhá");
}

TEST_F(PublicationUser, AtTheWindowsOwnSizeEveryToolBarCommandShows)
{
    window.resize(800, 601);
    ClickPage(2);
    // Lets pending layout work finish before the buttons are measured.
    QCoreApplication::processEvents();
    // If the contents forced the window wider than asked, the check of the buttons would prove
    // nothing.
    ASSERT_EQ(window.width(), 800);
    for (QToolBar* bar : Frame().CoolBar1->findChildren<QToolBar*>()) {
        for (QAction* action : bar->actions()) {
            if (action->isSeparator())
                continue;
            const QWidget* button = bar->widgetForAction(action);
            // A button's geometry is relative to its bar, so one that is cut off at the edge or
            // moved out of the bar fails here.
            EXPECT_TRUE(button && button->isVisible() && bar->rect().contains(button->geometry()))
                << bar->objectName().toStdString() << ": " << action->objectName().toStdString() << " is hidden";
        }
    }
}

TEST_F(PublicationUser, ShiftF3ChangesTheCaseOfTheSelectionInTurn)
{
    OpenPublication();
    Type("two words");
    Press(Qt::Key_Home, Qt::ShiftModifier);
    // Starting from small letters, three presses run the full circle back to them. The selection
    // has to survive each change for the next press to work.
    for (const char* expected : {"TWO WORDS", "Two Words", "two words"}) {
        Press(Qt::Key_F3, Qt::ShiftModifier);
        EXPECT_EQ(Text(), expected);
    }
    // One Undo takes back the last change of case.
    ClickToolButtonOf(Frame().rvActionUndo1);
    // Each press is an undo step of its own: only the last change, back to small letters, is taken
    // back.
    EXPECT_EQ(Text(), "Two Words");
}

TEST_F(PublicationUser, TheMenuKeyAndShiftF10OpenTheContextMenuUnderTheCaret)
{
    OpenPublication();
    Type("text");
    TRVAPopupMenu& menu = *Frame().RVAPopupMenu1;
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::KeyboardModifiers()},
             std::pair{Qt::Key_F10, Qt::KeyboardModifiers(Qt::ShiftModifier)}}) {
        SCOPED_TRACE(key);
        Press(key, modifiers);
        ASSERT_TRUE(menu.isVisible());
        const qv::TRect caret = Editor().CaretClientRect();
        // The upper left corner of the menu lies at the caret's lower left, converted from
        // viewport to screen position.
        EXPECT_EQ(menu.pos(), PublicationViewport()->mapToGlobal(QPoint(caret.Left, caret.Bottom)));
        EXPECT_FALSE(menu.actions().isEmpty());
        // Closed so that the second key starts without a menu; otherwise the visibility check
        // would pass on the first one.
        menu.close();
    }
}

TEST_F(PublicationUser, APublicationKeepsItsPageSetUpThroughSaveAndOpenAndPrintsWithIt)
{
    OpenPublication();
    TframePublic& frame = Frame();
    TCustomZozaRizaEdit& editor = Editor();
    const std::string file = PathOf("page.rvf").toStdString();
    Type("landscape");
    TRVDocParameters& page = editor.DocParameters();
    // The unit is set first, so the sizes and the margin that follow are millimetres.
    page.Units = rvuMillimeters;
    page.Orientation = poLandscape;
    page.PageWidth = 210;
    page.PageHeight = 148;
    page.LeftMargin = 12;
    ASSERT_TRUE(editor.SaveRVF(file, false));

    // New resets the set-up (an A4 page upright in the same unit), Open brings it back.
    editor.Modified = false;
    frame.rvActionNew1->ExecuteTarget(&editor);
    EXPECT_EQ(editor.DocParameters().Orientation, poPortrait);
    // The comparison allows a small difference, as the width need not come out as exactly 210.
    EXPECT_NEAR(editor.DocParameters().PageWidth, 210, 0.01);
    // 31.75 mm is 1.25 inches, clearly apart from the 12 that was saved, so the later check cannot
    // pass on a leftover value.
    EXPECT_NEAR(editor.DocParameters().LeftMargin, 31.75, 1e-9);
    frame.rvActionOpen1->OpenFile(editor, file, 0, ffiRVF);
    EXPECT_EQ(Text(), "landscape");
    EXPECT_EQ(editor.DocParameters().Orientation, poLandscape);
    EXPECT_DOUBLE_EQ(editor.DocParameters().LeftMargin, 12);

    // Printing lays the pages out on it.
    frame.rvActionQuickPrint1->ExecuteTarget(&editor);
    ASSERT_EQ(printer.Jobs.size(), 1u);
    EXPECT_EQ(printer.Orientation(), qv::PrinterOrientation::Landscape);
    // The paper is given upright in tenths of a millimetre: a landscape page of 210 x 148 mm
    // becomes a sheet of 1480 x 2100, turned by the orientation.
    EXPECT_EQ(printer.PaperSize(), (qv::TSize{1480, 2100}));
    // A new frame starts with a margin of 20 here, so 12 shows that the document's set-up reached
    // the printing component.
    EXPECT_EQ(frame.RVPrint1->GetLeftMarginMM(), 12);
}
