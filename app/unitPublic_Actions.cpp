// The publication frame's commands: the editor library's actions in the action list, on the five
// tool bars and in the hidden main menu, the colour pickers that hold their tool button down, and
// the Czech captions of actions, menus and ruler.
#include "app/unitPublic.h"

#include "platform/QtConvert.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/ui/RVALocRuler.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/RVRuler.h"
#include "richtext/ui/ZozaRizaActions.h"
#include "richtext/ui/ZozaRizaActions_Colors.h"
#include "richtext/ui/ZozaRizaActions_Document.h"
#include "richtext/ui/ZozaRizaActions_Edit.h"
#include "richtext/ui/ZozaRizaActions_Files.h"
#include "richtext/ui/ZozaRizaActions_Hyperlink.h"
#include "richtext/ui/ZozaRizaActions_Insert.h"
#include "richtext/ui/ZozaRizaActions_Lists.h"
#include "richtext/ui/ZozaRizaActions_Print.h"
#include "richtext/ui/ZozaRizaActions_Search.h"
#include "richtext/ui/ZozaRizaActions_Styles.h"
#include "richtext/ui/ZozaRizaActions_Tables.h"

#include <QComboBox>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <initializer_list>
#include <type_traits>

namespace {

// A message of the active table as the widgets show it.
QString Message(int id)
{
    return qv::ToQString(MessageTextToUnicode(MessageText(static_cast<TRVAMessageID>(id))));
}

// Adds the actions, a null entry standing for a separator.
template <class Container>
void AddActions(Container* container, std::initializer_list<QAction*> actions)
{
    for (QAction* action : actions) {
        if (action)
            container->addAction(action);
        else
            container->addSeparator();
    }
}

}

void TframePublic::CreateActions()
{
    RVActionList1 = new QObject(this);
    RVActionList1->setObjectName("RVActionList1");
    // Every command works on the publication's editor, whatever has the focus.
    auto make = [this]<class A>(A*& action, const char* name) {
        action = new A(RVActionList1);
        action->setObjectName(name);
        action->setIcon(PublicActionImage(name));
        if constexpr (std::is_base_of_v<TrvAction, A>)
            action->SetControl(rvePublic);
    };
    make(rvActionNew1, "rvActionNew1");
    make(rvActionOpen1, "rvActionOpen1");
    make(rvActionSave1, "rvActionSave1");
    make(rvActionSaveAs1, "rvActionSaveAs1");
    make(rvActionExport1, "rvActionExport1");
    make(rvActionPrintPreview1, "rvActionPrintPreview1");
    make(rvActionQuickPrint1, "rvActionQuickPrint1");
    make(rvActionPrint1, "rvActionPrint1");
    make(rvActionPageSetup1, "rvActionPageSetup1");
    make(rvActionFind1, "rvActionFind1");
    make(rvActionFindNext1, "rvActionFindNext1");
    make(rvActionReplace1, "rvActionReplace1");
    make(rvActionCut1, "rvActionCut1");
    make(rvActionCopy1, "rvActionCopy1");
    make(rvActionPaste1, "rvActionPaste1");
    make(rvActionPasteSpecial1, "rvActionPasteSpecial1");
    make(rvActionSelectAll1, "rvActionSelectAll1");
    make(rvActionUndo1, "rvActionUndo1");
    make(rvActionRedo1, "rvActionRedo1");
    make(rvActionCharCase1, "rvActionCharCase1");
    make(rvActionInsertPicture1, "rvActionInsertPicture1");
    make(rvActionInsertHyperlink1, "rvActionInsertHyperlink1");
    make(rvActionInsertSymbol1, "rvActionInsertSymbol1");
    make(rvActionInsertHLine1, "rvActionInsertHLine1");
    make(rvActionInsertFile1, "rvActionInsertFile1");
    make(rvActionInsertPageBreak1, "rvActionInsertPageBreak1");
    make(rvActionRemovePageBreak1, "rvActionRemovePageBreak1");
    make(rvActionShowSpecialCharacters1, "rvActionShowSpecialCharacters1");
    make(rvActionItemProperties1, "rvActionItemProperties1");
    make(rvActionFillColor1, "rvActionFillColor1");
    make(rvActionColor1, "rvActionColor1");
    make(rvActionFonts1, "rvActionFonts1");
    make(rvActionFontEx1, "rvActionFontEx1");
    make(rvActionFontBold1, "rvActionFontBold1");
    make(rvActionFontItalic1, "rvActionFontItalic1");
    make(rvActionFontUnderline1, "rvActionFontUnderline1");
    make(rvActionFontStrikeout1, "rvActionFontStrikeout1");
    make(rvActionFontOverline1, "rvActionFontOverline1");
    make(rvActionFontAllCaps1, "rvActionFontAllCaps1");
    make(rvActionFontGrow1, "rvActionFontGrow1");
    make(rvActionFontShrink1, "rvActionFontShrink1");
    make(rvActionFontGrowOnePoint1, "rvActionFontGrowOnePoint1");
    make(rvActionFontShrinkOnePoint1, "rvActionFontShrinkOnePoint1");
    make(rvActionFontColor1, "rvActionFontColor1");
    make(rvActionFontBackColor1, "rvActionFontBackColor1");
    make(rvActionTextLTR1, "rvActionTextLTR1");
    make(rvActionTextRTL1, "rvActionTextRTL1");
    make(rvActionParagraph1, "rvActionParagraph1");
    make(rvActionParaBorder1, "rvActionParaBorder1");
    make(rvActionAlignLeft1, "rvActionAlignLeft1");
    make(rvActionAlignCenter1, "rvActionAlignCenter1");
    make(rvActionAlignRight1, "rvActionAlignRight1");
    make(rvActionAlignJustify1, "rvActionAlignJustify1");
    make(rvActionLineSpacing1001, "rvActionLineSpacing1001");
    make(rvActionLineSpacing1501, "rvActionLineSpacing1501");
    make(rvActionLineSpacing2001, "rvActionLineSpacing2001");
    make(rvActionIndentDec1, "rvActionIndentDec1");
    make(rvActionIndentInc1, "rvActionIndentInc1");
    make(rvActionWordWrap1, "rvActionWordWrap1");
    make(rvActionParaLTR1, "rvActionParaLTR1");
    make(rvActionParaRTL1, "rvActionParaRTL1");
    make(rvActionParaColor1, "rvActionParaColor1");
    make(rvActionParaBullets1, "rvActionParaBullets1");
    make(rvActionParaNumbering1, "rvActionParaNumbering1");
    make(rvActionParaList1, "rvActionParaList1");
    make(rvActionInsertTable1, "rvActionInsertTable1");
    make(rvActionTableDeleteTable1, "rvActionTableDeleteTable1");
    make(rvActionTableSelectTable1, "rvActionTableSelectTable1");
    make(rvActionTableSelectRows1, "rvActionTableSelectRows1");
    make(rvActionTableSelectCols1, "rvActionTableSelectCols1");
    make(rvActionTableSelectCell1, "rvActionTableSelectCell1");
    make(rvActionTableProperties1, "rvActionTableProperties1");
    make(rvActionTableGrid1, "rvActionTableGrid1");
    make(rvActionTableInsertRowsAbove1, "rvActionTableInsertRowsAbove1");
    make(rvActionTableInsertRowsBelow1, "rvActionTableInsertRowsBelow1");
    make(rvActionTableInsertColLeft1, "rvActionTableInsertColLeft1");
    make(rvActionTableInsertColRight1, "rvActionTableInsertColRight1");
    make(rvActionTableDeleteRows1, "rvActionTableDeleteRows1");
    make(rvActionTableDeleteCols1, "rvActionTableDeleteCols1");
    make(rvActionTableMergeCells1, "rvActionTableMergeCells1");
    make(rvActionTableSplitCells1, "rvActionTableSplitCells1");
    make(rvActionTableCellVAlignTop1, "rvActionTableCellVAlignTop1");
    make(rvActionTableCellVAlignMiddle1, "rvActionTableCellVAlignMiddle1");
    make(rvActionTableCellVAlignBottom1, "rvActionTableCellVAlignBottom1");
    make(rvActionTableCellVAlignDefault1, "rvActionTableCellVAlignDefault1");
    make(rvActionTableCellLeftBorder1, "rvActionTableCellLeftBorder1");
    make(rvActionTableCellRightBorder1, "rvActionTableCellRightBorder1");
    make(rvActionTableCellTopBorder1, "rvActionTableCellTopBorder1");
    make(rvActionTableCellBottomBorder1, "rvActionTableCellBottomBorder1");
    make(rvActionTableCellAllBorders1, "rvActionTableCellAllBorders1");
    make(rvActionTableCellNoBorders1, "rvActionTableCellNoBorders1");

    // The partners each command works with.
    rvActionNew1->ActionSave = rvActionSave1;
    rvActionOpen1->ActionSave = rvActionSave1;
    rvActionSave1->ActionSaveAs = rvActionSaveAs1;
    rvActionSaveAs1->ActionSave = rvActionSave1;
    rvActionPrintPreview1->ActionPrint = rvActionPrint1;
    rvActionPrintPreview1->ActionPageSetup = rvActionPageSetup1;
    rvActionFind1->ActionReplace = rvActionReplace1;
    rvActionFindNext1->ActionFind = rvActionFind1;
    rvActionReplace1->ActionFind = rvActionFind1;
    rvActionParaList1->SetBulletsAction(rvActionParaBullets1);
    rvActionParaList1->SetNumberingAction(rvActionParaNumbering1);
    // Pictures of an export go into files named img1, img2, ...
    rvActionExport1->ImagePrefix = "img";
    rvActionIndentInc1->IndentMax = 200;
    // Shift+F3 changes the case of the selection wherever the focus is in the frame.
    rvActionCharCase1->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    rvActionCharCase1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(rvActionCharCase1);
}

void TframePublic::CreateToolBars()
{
    AddActions(ToolBarMain,
        {rvActionNew1, rvActionOpen1, rvActionSave1, rvActionSaveAs1, rvActionExport1, nullptr, rvActionPrintPreview1,
            rvActionQuickPrint1, nullptr, rvActionFind1, rvActionReplace1, nullptr, rvActionCut1, rvActionCopy1,
            rvActionPaste1, nullptr, rvActionUndo1, rvActionRedo1, nullptr, rvActionInsertPicture1,
            rvActionInsertTable1, rvActionInsertHyperlink1, nullptr, rvActionShowSpecialCharacters1});
    AddActions(ToolBarCellBorders,
        {rvActionTableCellLeftBorder1, rvActionTableCellRightBorder1, rvActionTableCellTopBorder1,
            rvActionTableCellBottomBorder1, rvActionTableCellAllBorders1, rvActionTableCellNoBorders1});
    AddActions(ToolBarTable,
        {rvActionTableInsertColLeft1, rvActionTableInsertColRight1, rvActionTableInsertRowsAbove1,
            rvActionTableInsertRowsBelow1, nullptr, rvActionTableDeleteRows1, rvActionTableDeleteCols1,
            rvActionTableDeleteTable1, nullptr, rvActionTableMergeCells1, rvActionTableSplitCells1});
    AddActions(ToolBarFormatting,
        {rvActionFontEx1, nullptr, rvActionFontBold1, rvActionFontItalic1, rvActionFontUnderline1,
            rvActionFontStrikeout1, rvActionFontOverline1, nullptr, rvActionFontGrowOnePoint1,
            rvActionFontShrinkOnePoint1, nullptr, rvActionFontColor1, rvActionFontBackColor1, nullptr,
            rvActionAlignLeft1, rvActionAlignCenter1, rvActionAlignRight1, rvActionAlignJustify1, nullptr,
            rvActionParaBullets1, rvActionParaNumbering1, nullptr, rvActionIndentDec1, rvActionIndentInc1, nullptr,
            rvActionParaColor1, rvActionColor1});
}

void TframePublic::CreateMenu()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName("MainMenu1");
    MainMenu1->setNativeMenuBar(false);
    MainMenu1->hide();
    auto submenu = [](QMenu* parent, QMenuBar* bar, const char* name) {
        QMenu* menu = parent ? parent->addMenu(QString()) : bar->addMenu(QString());
        menu->setObjectName(name);
        return menu;
    };
    mitFile = submenu(nullptr, MainMenu1, "mitFile");
    AddActions(mitFile,
        {rvActionNew1, rvActionOpen1, rvActionSave1, rvActionSaveAs1, rvActionExport1, nullptr, rvActionPageSetup1,
            rvActionPrintPreview1, rvActionPrint1, rvActionQuickPrint1});
    mitEdit = submenu(nullptr, MainMenu1, "mitEdit");
    AddActions(mitEdit,
        {rvActionUndo1, rvActionRedo1, nullptr, rvActionCut1, rvActionCopy1, rvActionPaste1, rvActionPasteSpecial1,
            nullptr, rvActionSelectAll1, nullptr, rvActionFind1, rvActionFindNext1, rvActionReplace1, nullptr,
            rvActionCharCase1});
    mitFont = submenu(nullptr, MainMenu1, "mitFont");
    AddActions(mitFont, {rvActionFonts1, rvActionFontEx1, nullptr});
    mitFontSize = submenu(mitFont, nullptr, "mitFontSize");
    AddActions(mitFontSize,
        {rvActionFontGrow1, rvActionFontShrink1, rvActionFontGrowOnePoint1, rvActionFontShrinkOnePoint1});
    mitFontStyle = submenu(mitFont, nullptr, "mitFontStyle");
    AddActions(mitFontStyle,
        {rvActionFontBold1, rvActionFontItalic1, rvActionFontUnderline1, rvActionFontStrikeout1,
            rvActionFontOverline1, rvActionFontAllCaps1});
    AddActions(mitFont,
        {nullptr, rvActionFontColor1, rvActionFontBackColor1, nullptr, rvActionTextLTR1, rvActionTextRTL1});
    mitPara = submenu(nullptr, MainMenu1, "mitPara");
    AddActions(mitPara,
        {rvActionParagraph1, rvActionParaBorder1, nullptr, rvActionAlignLeft1, rvActionAlignCenter1,
            rvActionAlignRight1, rvActionAlignJustify1, nullptr, rvActionLineSpacing1001, rvActionLineSpacing1501,
            rvActionLineSpacing2001, nullptr, rvActionIndentDec1, rvActionIndentInc1, nullptr, rvActionParaBullets1,
            rvActionParaNumbering1, rvActionParaList1, nullptr, rvActionWordWrap1, rvActionParaLTR1,
            rvActionParaRTL1});
    mitFormat = submenu(nullptr, MainMenu1, "mitFormat");
    AddActions(mitFormat,
        {rvActionFillColor1, rvActionParaColor1, rvActionColor1, nullptr, rvActionShowSpecialCharacters1,
            rvActionItemProperties1});
    mitInsert = submenu(nullptr, MainMenu1, "mitInsert");
    AddActions(mitInsert,
        {rvActionInsertPicture1, rvActionInsertHyperlink1, rvActionInsertSymbol1, rvActionInsertHLine1,
            rvActionInsertFile1, nullptr, rvActionInsertPageBreak1, rvActionRemovePageBreak1});
    mitTable = submenu(nullptr, MainMenu1, "mitTable");
    AddActions(mitTable,
        {rvActionInsertTable1, nullptr, rvActionTableInsertRowsAbove1, rvActionTableInsertRowsBelow1,
            rvActionTableInsertColLeft1, rvActionTableInsertColRight1, nullptr, rvActionTableDeleteRows1,
            rvActionTableDeleteCols1, rvActionTableDeleteTable1, nullptr, rvActionTableMergeCells1,
            rvActionTableSplitCells1, nullptr});
    mitTableSelect = submenu(mitTable, nullptr, "mitTableSelect");
    AddActions(mitTableSelect,
        {rvActionTableSelectTable1, rvActionTableSelectRows1, rvActionTableSelectCols1, rvActionTableSelectCell1});
    mitTableCellBorders = submenu(mitTable, nullptr, "mitTableCellBorders");
    AddActions(mitTableCellBorders,
        {rvActionTableCellLeftBorder1, rvActionTableCellRightBorder1, rvActionTableCellTopBorder1,
            rvActionTableCellBottomBorder1, nullptr, rvActionTableCellAllBorders1, rvActionTableCellNoBorders1});
    mitTableCellAlign = submenu(mitTable, nullptr, "mitTableCellAlign");
    AddActions(mitTableCellAlign,
        {rvActionTableCellVAlignTop1, rvActionTableCellVAlignMiddle1, rvActionTableCellVAlignBottom1,
            rvActionTableCellVAlignDefault1});
    AddActions(mitTable, {nullptr, rvActionTableGrid1, rvActionTableProperties1});
}

void TframePublic::BindColorPickers()
{
    // While a colour picker is open, the tool button that opened it stays pressed.
    for (TrvActionCustomColor* action : std::initializer_list<TrvActionCustomColor*> {
             rvActionColor1, rvActionParaColor1, rvActionFontColor1, rvActionFontBackColor1}) {
        action->OnShowColorPicker = [this](TrvActionCustomColor& sender) {
            auto* button = qobject_cast<QToolButton*>(sender.ActionComponent());
            if (!button)
                return;
            button->setDown(true);
            m_pressedPickerButtons.emplace_back(&sender, button);
        };
        action->OnHideColorPicker = [this](TrvActionCustomColor& sender) {
            for (auto it = m_pressedPickerButtons.begin(); it != m_pressedPickerButtons.end();) {
                if (it->first != &sender) {
                    ++it;
                    continue;
                }
                if (it->second)
                    it->second->setDown(false);
                it = m_pressedPickerButtons.erase(it);
            }
        };
    }
    // The pickers of these three open under their tool buttons.
    for (TrvActionCustomColor* action : std::initializer_list<TrvActionCustomColor*> {
             rvActionParaColor1, rvActionFontBackColor1, rvActionFontColor1})
        action->CallerControl = ToolBarFormatting->widgetForAction(action);
}

void TframePublic::Localize()
{
    ActivateMessageLanguage("Czech");
    // Qt's fonts carry no character set; the frame keeps it for what asks.
    FontCharset = ActiveLanguageCharset();
    ApplyCaptionsToActions(RVActionList1);
    ApplyCaptionsToActions(this);
    ApplyRulerTexts(Ruler());
    const std::pair<QMenu*, int> captions[] = {{mitFile, 1}, {mitEdit, 2}, {mitFont, 4}, {mitPara, 5},
        {mitFormat, 3}, {mitInsert, 6}, {mitTable, 7}, {mitFontSize, 13}, {mitFontStyle, 14}, {mitTableSelect, 15},
        {mitTableCellBorders, 17}, {mitTableCellAlign, 16}};
    for (const auto& [menu, id] : captions)
        menu->setTitle(Message(id));
    // The two font commands tell the system's font dialog from the editor's own.
    rvActionFonts1->SetCaption(rvActionFonts1->Caption() + " (Standard)");
    rvActionFontEx1->SetCaption(rvActionFontEx1->Caption() + " (Advanced)");
}
