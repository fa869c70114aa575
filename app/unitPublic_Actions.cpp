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
    // The lookup reads whichever message table is active at the time of the call, so Localize
    // activates the language first. MessageText gives the text in the table's own encoding; it
    // becomes Unicode and then a QString. The id is cast unchecked and must be a valid
    // TRVAMessageID value.
    return qv::ToQString(MessageTextToUnicode(MessageText(static_cast<TRVAMessageID>(id))));
}

// Adds the actions, a null entry standing for a separator.
template <class Container>
void AddActions(Container* container, std::initializer_list<QAction*> actions)
{
    // The list order is the order on screen. Because null means a separator, an action pointer
    // that is still null would quietly become a separator too, so the actions must be created
    // before the bars and menus are filled. The container does not take ownership: one QAction can
    // sit in a tool bar and a menu, and both show the same enabled state and caption.
    for (QAction* action : actions) {
        if (action)
            container->addAction(action);
        else
            container->addSeparator();
    }
}

}

// Creates the commands as children of the owner and stores them in the fields of the given
// structure, then links the ones that call on each other. Creation has to be complete before the
// linking, since the links copy pointers out of those fields. The editor and the structure are
// passed in, so nothing here depends on the frame itself.
void CreatePublicationActions(QObject& owner, TCustomZozaRizaEdit& editor, TPublicationActions& actions)
{
    // Every command works on the publication's editor, whatever has the focus.
    auto make = [&]<class A>(A*& action, const char* name) {
        // The class to create is deduced from the type of the field passed in, so a command's
        // class is changed at the field's declaration and not here. The owner is the parent and
        // deletes the action with itself.
        action = new A(&owner);
        // The same string is the object name and the key of the picture lookup, so each call below
        // repeats the field's name exactly. A misspelt name still compiles, but the action then
        // gets an empty icon.
        action->setObjectName(name);
        action->setIcon(PublicActionImage(name));
        // Decided at compile time for each class: an action class that is not derived from
        // TrvAction need not have SetControl at all, and is created without a target editor.
        if constexpr (std::is_base_of_v<TrvAction, A>)
            action->SetControl(&editor);
    };
    make(actions.rvActionNew1, "rvActionNew1");
    make(actions.rvActionOpen1, "rvActionOpen1");
    make(actions.rvActionSave1, "rvActionSave1");
    make(actions.rvActionSaveAs1, "rvActionSaveAs1");
    make(actions.rvActionExport1, "rvActionExport1");
    make(actions.rvActionPrintPreview1, "rvActionPrintPreview1");
    make(actions.rvActionQuickPrint1, "rvActionQuickPrint1");
    make(actions.rvActionPrint1, "rvActionPrint1");
    // PublicActionImage has no picture under this name, so the action gets an empty icon. The same
    // goes for the other commands that appear only in the menus, such as rvActionPrint1 and
    // rvActionSelectAll1.
    make(actions.rvActionPageSetup1, "rvActionPageSetup1");
    make(actions.rvActionFind1, "rvActionFind1");
    make(actions.rvActionFindNext1, "rvActionFindNext1");
    make(actions.rvActionReplace1, "rvActionReplace1");
    make(actions.rvActionCut1, "rvActionCut1");
    make(actions.rvActionCopy1, "rvActionCopy1");
    make(actions.rvActionPaste1, "rvActionPaste1");
    make(actions.rvActionPasteSpecial1, "rvActionPasteSpecial1");
    make(actions.rvActionSelectAll1, "rvActionSelectAll1");
    make(actions.rvActionUndo1, "rvActionUndo1");
    make(actions.rvActionRedo1, "rvActionRedo1");
    make(actions.rvActionCharCase1, "rvActionCharCase1");
    make(actions.rvActionInsertPicture1, "rvActionInsertPicture1");
    make(actions.rvActionInsertHyperlink1, "rvActionInsertHyperlink1");
    make(actions.rvActionInsertSymbol1, "rvActionInsertSymbol1");
    make(actions.rvActionInsertHLine1, "rvActionInsertHLine1");
    make(actions.rvActionInsertFile1, "rvActionInsertFile1");
    make(actions.rvActionInsertPageBreak1, "rvActionInsertPageBreak1");
    make(actions.rvActionRemovePageBreak1, "rvActionRemovePageBreak1");
    make(actions.rvActionShowSpecialCharacters1, "rvActionShowSpecialCharacters1");
    make(actions.rvActionItemProperties1, "rvActionItemProperties1");
    make(actions.rvActionFillColor1, "rvActionFillColor1");
    make(actions.rvActionColor1, "rvActionColor1");
    make(actions.rvActionFonts1, "rvActionFonts1");
    make(actions.rvActionFontEx1, "rvActionFontEx1");
    make(actions.rvActionFontBold1, "rvActionFontBold1");
    make(actions.rvActionFontItalic1, "rvActionFontItalic1");
    make(actions.rvActionFontUnderline1, "rvActionFontUnderline1");
    make(actions.rvActionFontStrikeout1, "rvActionFontStrikeout1");
    make(actions.rvActionFontOverline1, "rvActionFontOverline1");
    make(actions.rvActionFontAllCaps1, "rvActionFontAllCaps1");
    make(actions.rvActionFontGrow1, "rvActionFontGrow1");
    make(actions.rvActionFontShrink1, "rvActionFontShrink1");
    make(actions.rvActionFontGrowOnePoint1, "rvActionFontGrowOnePoint1");
    make(actions.rvActionFontShrinkOnePoint1, "rvActionFontShrinkOnePoint1");
    make(actions.rvActionFontColor1, "rvActionFontColor1");
    make(actions.rvActionFontBackColor1, "rvActionFontBackColor1");
    make(actions.rvActionTextLTR1, "rvActionTextLTR1");
    make(actions.rvActionTextRTL1, "rvActionTextRTL1");
    make(actions.rvActionParagraph1, "rvActionParagraph1");
    make(actions.rvActionParaBorder1, "rvActionParaBorder1");
    make(actions.rvActionAlignLeft1, "rvActionAlignLeft1");
    make(actions.rvActionAlignCenter1, "rvActionAlignCenter1");
    make(actions.rvActionAlignRight1, "rvActionAlignRight1");
    make(actions.rvActionAlignJustify1, "rvActionAlignJustify1");
    make(actions.rvActionLineSpacing1001, "rvActionLineSpacing1001");
    make(actions.rvActionLineSpacing1501, "rvActionLineSpacing1501");
    make(actions.rvActionLineSpacing2001, "rvActionLineSpacing2001");
    make(actions.rvActionIndentDec1, "rvActionIndentDec1");
    make(actions.rvActionIndentInc1, "rvActionIndentInc1");
    make(actions.rvActionWordWrap1, "rvActionWordWrap1");
    make(actions.rvActionParaLTR1, "rvActionParaLTR1");
    make(actions.rvActionParaRTL1, "rvActionParaRTL1");
    make(actions.rvActionParaColor1, "rvActionParaColor1");
    make(actions.rvActionParaBullets1, "rvActionParaBullets1");
    make(actions.rvActionParaNumbering1, "rvActionParaNumbering1");
    make(actions.rvActionParaList1, "rvActionParaList1");
    make(actions.rvActionInsertTable1, "rvActionInsertTable1");
    make(actions.rvActionTableDeleteTable1, "rvActionTableDeleteTable1");
    make(actions.rvActionTableSelectTable1, "rvActionTableSelectTable1");
    make(actions.rvActionTableSelectRows1, "rvActionTableSelectRows1");
    make(actions.rvActionTableSelectCols1, "rvActionTableSelectCols1");
    make(actions.rvActionTableSelectCell1, "rvActionTableSelectCell1");
    make(actions.rvActionTableProperties1, "rvActionTableProperties1");
    make(actions.rvActionTableGrid1, "rvActionTableGrid1");
    make(actions.rvActionTableInsertRowsAbove1, "rvActionTableInsertRowsAbove1");
    make(actions.rvActionTableInsertRowsBelow1, "rvActionTableInsertRowsBelow1");
    make(actions.rvActionTableInsertColLeft1, "rvActionTableInsertColLeft1");
    make(actions.rvActionTableInsertColRight1, "rvActionTableInsertColRight1");
    make(actions.rvActionTableDeleteRows1, "rvActionTableDeleteRows1");
    make(actions.rvActionTableDeleteCols1, "rvActionTableDeleteCols1");
    make(actions.rvActionTableMergeCells1, "rvActionTableMergeCells1");
    make(actions.rvActionTableSplitCells1, "rvActionTableSplitCells1");
    make(actions.rvActionTableCellVAlignTop1, "rvActionTableCellVAlignTop1");
    make(actions.rvActionTableCellVAlignMiddle1, "rvActionTableCellVAlignMiddle1");
    make(actions.rvActionTableCellVAlignBottom1, "rvActionTableCellVAlignBottom1");
    make(actions.rvActionTableCellVAlignDefault1, "rvActionTableCellVAlignDefault1");
    make(actions.rvActionTableCellLeftBorder1, "rvActionTableCellLeftBorder1");
    make(actions.rvActionTableCellRightBorder1, "rvActionTableCellRightBorder1");
    make(actions.rvActionTableCellTopBorder1, "rvActionTableCellTopBorder1");
    make(actions.rvActionTableCellBottomBorder1, "rvActionTableCellBottomBorder1");
    make(actions.rvActionTableCellAllBorders1, "rvActionTableCellAllBorders1");
    make(actions.rvActionTableCellNoBorders1, "rvActionTableCellNoBorders1");

    // The partners each command works with.
    actions.rvActionNew1->ActionSave = actions.rvActionSave1;
    // New and Open share the one save action, so both reach the same save command as the tool bar
    // button and the menu entry.
    actions.rvActionOpen1->ActionSave = actions.rvActionSave1;
    // Save and Save As point at each other, as Find and Replace do below. Neither could be linked
    // while it was being created, because its partner might not have existed yet.
    actions.rvActionSave1->ActionSaveAs = actions.rvActionSaveAs1;
    actions.rvActionSaveAs1->ActionSave = actions.rvActionSave1;
    actions.rvActionPrintPreview1->ActionPrint = actions.rvActionPrint1;
    actions.rvActionPrintPreview1->ActionPageSetup = actions.rvActionPageSetup1;
    actions.rvActionFind1->ActionReplace = actions.rvActionReplace1;
    // Find Next is tied to the Find action, and only in this direction: Find is given no link back
    // to it here.
    actions.rvActionFindNext1->ActionFind = actions.rvActionFind1;
    actions.rvActionReplace1->ActionFind = actions.rvActionFind1;
    // The list command takes its two partners through setters instead of plain fields. They are
    // the same bullet and numbering actions that stand on the formatting tool bar.
    actions.rvActionParaList1->SetBulletsAction(actions.rvActionParaBullets1);
    actions.rvActionParaList1->SetNumberingAction(actions.rvActionParaNumbering1);
    // Pictures of an export go into files named img1, img2, ...
    actions.rvActionExport1->ImagePrefix = "img";
    // Only the increasing command is given a limit here; rvActionIndentDec1 keeps what its class
    // sets.
    actions.rvActionIndentInc1->IndentMax = 200;
}

// Has to run before CreateToolBars, CreateMenu, BindColorPickers and Localize, which all use the
// action pointers filled in here. The editor rvePublic must already exist, because it is
// dereferenced and handed to the actions.
void TframePublic::CreateActions()
{
    // A plain QObject serves as the action list: it is the common parent of the commands, and
    // Localize later passes it on to have their captions set. As a child of the frame it is
    // deleted with the frame, and the actions with it.
    RVActionList1 = new QObject(this);
    RVActionList1->setObjectName("RVActionList1");
    // The frame is passed twice over: its list as the owner and the frame itself as the structure
    // whose action fields are filled.
    CreatePublicationActions(*RVActionList1, *rvePublic, *this);
    // Shift+F3 changes the case of the selection wherever the focus is in the frame.
    rvActionCharCase1->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    // Qt's default context would let the shortcut fire anywhere in the window. This one limits it
    // to the widgets holding the action and their children.
    rvActionCharCase1->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Adding the action to the frame itself makes the frame such a widget. Without this the
    // shortcut would depend on the focus being within some menu or tool bar that holds the action.
    addAction(rvActionCharCase1);
}

// Fills tool bars that must already exist, using the same action objects as the menus. It must run
// before BindColorPickers, which looks up the buttons that addAction creates on ToolBarFormatting.
void TframePublic::CreateToolBars()
{
    AddActions(ToolBarMain,
        {rvActionNew1, rvActionOpen1, rvActionSave1, rvActionSaveAs1, rvActionExport1, nullptr, rvActionPrintPreview1,
            rvActionQuickPrint1, nullptr, rvActionFind1, rvActionReplace1, nullptr, rvActionCut1, rvActionCopy1,
            rvActionPaste1, nullptr, rvActionUndo1, rvActionRedo1, nullptr, rvActionInsertPicture1,
            rvActionInsertTable1, rvActionInsertHyperlink1, nullptr, rvActionShowSpecialCharacters1});
    // These six take their pictures from one drawing routine that is told which sides to darken,
    // so the buttons differ only in their dark lines.
    AddActions(ToolBarCellBorders,
        {rvActionTableCellLeftBorder1, rvActionTableCellRightBorder1, rvActionTableCellTopBorder1,
            rvActionTableCellBottomBorder1, rvActionTableCellAllBorders1, rvActionTableCellNoBorders1});
    AddActions(ToolBarTable,
        {rvActionTableInsertColLeft1, rvActionTableInsertColRight1, rvActionTableInsertRowsAbove1,
            rvActionTableInsertRowsBelow1, nullptr, rvActionTableDeleteRows1, rvActionTableDeleteCols1,
            rvActionTableDeleteTable1, nullptr, rvActionTableMergeCells1, rvActionTableSplitCells1});
    // rvActionFontColor1, rvActionFontBackColor1 and rvActionParaColor1 have to stay on this bar:
    // BindColorPickers asks this bar for their buttons, and widgetForAction returns null for an
    // action that is not on it.
    AddActions(ToolBarFormatting,
        {rvActionFontEx1, nullptr, rvActionFontBold1, rvActionFontItalic1, rvActionFontUnderline1,
            rvActionFontStrikeout1, rvActionFontOverline1, nullptr, rvActionFontGrowOnePoint1,
            rvActionFontShrinkOnePoint1, nullptr, rvActionFontColor1, rvActionFontBackColor1, nullptr,
            rvActionAlignLeft1, rvActionAlignCenter1, rvActionAlignRight1, rvActionAlignJustify1, nullptr,
            rvActionParaBullets1, rvActionParaNumbering1, nullptr, rvActionIndentDec1, rvActionIndentInc1, nullptr,
            rvActionParaColor1, rvActionColor1});
}

// Builds the menu tree with empty titles and keeps each menu in a field, so that Localize can set
// the titles once the message table is active. The actions must exist by now, since a null pointer
// would turn into a separator.
void TframePublic::CreateMenu()
{
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName("MainMenu1");
    // A native menu bar would be handed to the desktop on platforms with a global menu and could
    // appear outside the frame. As an ordinary child widget it obeys the hide call that follows.
    MainMenu1->setNativeMenuBar(false);
    // A child hidden explicitly stays hidden when its parent is shown, so the bar does not appear
    // together with the frame.
    MainMenu1->hide();
    // Exactly one of the two is needed: a parent menu gives a nested menu, and with a null parent
    // the bar gives a top-level one. The bar is not looked at when a parent is given, so nested
    // calls pass null for it. The new menu belongs to whichever of the two created it.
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
    // The font menu is filled in stages, because AddActions handles only actions and separators
    // while a submenu lands at the current end of its parent. The final null puts a separator
    // between the two font commands and the size submenu.
    AddActions(mitFont, {rvActionFonts1, rvActionFontEx1, nullptr});
    mitFontSize = submenu(mitFont, nullptr, "mitFontSize");
    AddActions(mitFontSize,
        {rvActionFontGrow1, rvActionFontShrink1, rvActionFontGrowOnePoint1, rvActionFontShrinkOnePoint1});
    mitFontStyle = submenu(mitFont, nullptr, "mitFontStyle");
    AddActions(mitFontStyle,
        {rvActionFontBold1, rvActionFontItalic1, rvActionFontUnderline1, rvActionFontStrikeout1,
            rvActionFontOverline1, rvActionFontAllCaps1});
    // Must follow the creation of both submenus to stand below them. The leading null closes their
    // group, so the menu reads: font commands, separator, size, style, separator, colours,
    // separator, text direction.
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
    // The same staging as in the font menu: the last null separates the cell commands from the
    // three submenus created next, and the grid and properties entries are appended after those.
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
    // Appended last so that these two entries end the table menu, below the select, borders and
    // alignment submenus.
    AddActions(mitTable, {nullptr, rvActionTableGrid1, rvActionTableProperties1});
}

// Needs the actions and the filled formatting bar. The lists name their element type because the
// actions have different classes and are handled through their common base. All four colour
// actions get the button handlers, but rvActionColor1 is given no CallerControl here.
void TframePublic::BindColorPickers()
{
    // While a colour picker is open, the tool button that opened it stays pressed.
    for (TrvActionCustomColor* action : std::initializer_list<TrvActionCustomColor*> {
             rvActionColor1, rvActionParaColor1, rvActionFontColor1, rvActionFontBackColor1}) {
        action->OnShowColorPicker = [this](TrvActionCustomColor& sender) {
            // The component that triggered the action may be something other than a tool button,
            // or nothing at all. The cast gives null in both cases, and then no button is pressed
            // or remembered.
            auto* button = qobject_cast<QToolButton*>(sender.ActionComponent());
            if (!button)
                return;
            button->setDown(true);
            // The button is remembered together with its action, since the hide handler must
            // release the button that was pressed and the pickers of different actions share this
            // one list.
            m_pressedPickerButtons.emplace_back(&sender, button);
        };
        action->OnHideColorPicker = [this](TrvActionCustomColor& sender) {
            // Releases and removes every entry of this sender and leaves the others pressed. With
            // entries (A, b1), (B, b2), (A, b3), hiding the picker of A leaves only (B, b2). If
            // the picker was opened without a button, no entry matches and nothing happens.
            for (auto it = m_pressedPickerButtons.begin(); it != m_pressedPickerButtons.end();) {
                if (it->first != &sender) {
                    ++it;
                    continue;
                }
                // The entry is removed even when its button pointer is null; only the release is
                // skipped.
                if (it->second)
                    it->second->setDown(false);
                // Erasing invalidates the iterator, so the loop goes on from the one erase
                // returns. This is why the loop header has no increment and the skipping branch
                // advances by itself.
                it = m_pressedPickerButtons.erase(it);
            }
        };
    }
    // The pickers of these three open under their tool buttons.
    for (TrvActionCustomColor* action : std::initializer_list<TrvActionCustomColor*> {
             rvActionParaColor1, rvActionFontBackColor1, rvActionFontColor1})
        action->CallerControl = ToolBarFormatting->widgetForAction(action);
}

// Runs after the actions and menus are created. The order inside matters as well: language first,
// then the captions taken from it, and last the suffixes that are appended to those captions.
void TframePublic::Localize()
{
    // Everything below draws on the active language, so this comes first; Message would otherwise
    // return texts of the table active before.
    ActivateMessageLanguage("Czech");
    // Qt's fonts carry no character set; the frame keeps it for what asks.
    FontCharset = ActiveLanguageCharset();
    // The commands are children of RVActionList1 and not direct children of the frame, so the list
    // is passed on its own, besides the frame.
    ApplyCaptionsToActions(RVActionList1);
    ApplyCaptionsToActions(this);
    ApplyRulerTexts(Ruler());
    // The numbers are message ids, not positions. They need not follow the order of the menus:
    // mitFormat has 3 although it stands after mitFont with 4 and mitPara with 5. A new menu needs
    // an entry here, or its title stays empty.
    const std::pair<QMenu*, int> captions[] = {{mitFile, 1}, {mitEdit, 2}, {mitFont, 4}, {mitPara, 5},
        {mitFormat, 3}, {mitInsert, 6}, {mitTable, 7}, {mitFontSize, 13}, {mitFontStyle, 14}, {mitTableSelect, 15},
        {mitTableCellBorders, 17}, {mitTableCellAlign, 16}};
    for (const auto& [menu, id] : captions)
        menu->setTitle(Message(id));
    // The two font commands tell the system's font dialog from the editor's own.
    rvActionFonts1->SetCaption(rvActionFonts1->Caption() + " (Standard)");
    // The suffix is added to the caption present at this moment, so a caption X becomes X
    // (Advanced). Setting the captions after this point would lose it.
    rvActionFontEx1->SetCaption(rvActionFontEx1->Caption() + " (Advanced)");
}
