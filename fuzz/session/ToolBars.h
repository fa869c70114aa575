// The tool bars of the publication page as an editing session clicks them: the editor's actions,
// each working on the session's editor, in the groups whose entries the session's bytes pick.
#pragma once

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

#include <QObject>

#include <vector>

class TCustomZozaRizaEdit;

namespace session {

// A tool bar command as the session names it.
struct Command {
    const char* Name;
    TrvCustomAction* Action;
};

// The tool bars' and the menu's actions of the publication page, working on the editor, linked
// to their partners as the page links them.
struct ToolBars {
    explicit ToolBars(TCustomZozaRizaEdit& editor);

    QObject Owner;
    TrvActionCut Cut {&Owner};
    TrvActionCopy Copy {&Owner};
    TrvActionPaste Paste {&Owner};
    TrvActionPasteSpecial PasteSpecial {&Owner};
    TrvActionUndo Undo {&Owner};
    TrvActionRedo Redo {&Owner};
    TrvActionSelectAll SelectAll {&Owner};
    TrvActionCharCase CharCase {&Owner};
    TrvActionFind Find {&Owner};
    TrvActionFindNext FindNext {&Owner};
    TrvActionReplace Replace {&Owner};
    TrvActionFontBold Bold {&Owner};
    TrvActionFontItalic Italic {&Owner};
    TrvActionFontUnderline Underline {&Owner};
    TrvActionFontStrikeout Strikeout {&Owner};
    TrvActionFontOverline Overline {&Owner};
    TrvActionFontAllCaps AllCaps {&Owner};
    TrvActionFontGrow Grow {&Owner};
    TrvActionFontShrink Shrink {&Owner};
    TrvActionFontGrowOnePoint GrowOnePoint {&Owner};
    TrvActionFontShrinkOnePoint ShrinkOnePoint {&Owner};
    TrvActionFontEx FontEx {&Owner};
    TrvActionFonts Fonts {&Owner};
    TrvActionTextLTR TextLTR {&Owner};
    TrvActionTextRTL TextRTL {&Owner};
    TrvActionFontColor FontColor {&Owner};
    TrvActionFontBackColor FontBackColor {&Owner};
    TrvActionAlignLeft AlignLeft {&Owner};
    TrvActionAlignCenter AlignCenter {&Owner};
    TrvActionAlignRight AlignRight {&Owner};
    TrvActionAlignJustify AlignJustify {&Owner};
    TrvActionLineSpacing100 Spacing100 {&Owner};
    TrvActionLineSpacing150 Spacing150 {&Owner};
    TrvActionLineSpacing200 Spacing200 {&Owner};
    TrvActionIndentDec IndentDec {&Owner};
    TrvActionIndentInc IndentInc {&Owner};
    TrvActionWordWrap WordWrap {&Owner};
    TrvActionParaLTR ParaLTR {&Owner};
    TrvActionParaRTL ParaRTL {&Owner};
    TrvActionParagraph Paragraph {&Owner};
    TrvActionParaBorder ParaBorder {&Owner};
    TrvActionParaColor ParaColor {&Owner};
    TrvActionParaBullets Bullets {&Owner};
    TrvActionParaNumbering Numbering {&Owner};
    TrvActionParaList ParaList {&Owner};
    TrvActionInsertHLine InsertHLine {&Owner};
    TrvActionInsertSymbol InsertSymbol {&Owner};
    TrvActionInsertPicture InsertPicture {&Owner};
    TrvActionInsertFile InsertFile {&Owner};
    TrvActionInsertPageBreak InsertPageBreak {&Owner};
    TrvActionRemovePageBreak RemovePageBreak {&Owner};
    TrvActionInsertHyperlink InsertHyperlink {&Owner};
    TrvActionInsertTable InsertTable {&Owner};
    TrvActionTableInsertRowsAbove RowsAbove {&Owner};
    TrvActionTableInsertRowsBelow RowsBelow {&Owner};
    TrvActionTableInsertColLeft ColLeft {&Owner};
    TrvActionTableInsertColRight ColRight {&Owner};
    TrvActionTableDeleteRows DeleteRows {&Owner};
    TrvActionTableDeleteCols DeleteCols {&Owner};
    TrvActionTableDeleteTable DeleteTable {&Owner};
    TrvActionTableMergeCells MergeCells {&Owner};
    TrvActionTableSplitCells SplitCells {&Owner};
    TrvActionTableCellVAlignTop VAlignTop {&Owner};
    TrvActionTableCellVAlignMiddle VAlignMiddle {&Owner};
    TrvActionTableCellVAlignBottom VAlignBottom {&Owner};
    TrvActionTableCellVAlignDefault VAlignDefault {&Owner};
    TrvActionTableCellLeftBorder LeftBorder {&Owner};
    TrvActionTableCellRightBorder RightBorder {&Owner};
    TrvActionTableCellTopBorder TopBorder {&Owner};
    TrvActionTableCellBottomBorder BottomBorder {&Owner};
    TrvActionTableCellAllBorders AllBorders {&Owner};
    TrvActionTableCellNoBorders NoBorders {&Owner};
    TrvActionTableSelectTable SelectTable {&Owner};
    TrvActionTableSelectRows SelectRows {&Owner};
    TrvActionTableSelectCols SelectCols {&Owner};
    TrvActionTableSelectCell SelectCell {&Owner};
    TrvActionTableProperties TableProperties {&Owner};
    TrvActionFillColor FillColor {&Owner};
    TrvActionItemProperties ItemProperties {&Owner};
    TrvActionBackground Background {&Owner};
    TrvActionColor Color {&Owner};
    TrvActionNew New {&Owner};
    TrvActionOpen Open {&Owner};
    TrvActionSave Save {&Owner};
    TrvActionSaveAs SaveAs {&Owner};
    TrvActionExport Export {&Owner};
    TrvActionPrintPreview PrintPreview {&Owner};
    TrvActionPrint Print {&Owner};
    TrvActionQuickPrint QuickPrint {&Owner};
    TrvActionPageSetup PageSetup {&Owner};

    std::vector<TrvAction*> All();
    // The commands of each group, in the order the session's bytes pick them.
    std::vector<Command> ClipboardCommands();
    std::vector<Command> TextCommands();
    std::vector<Command> ParagraphCommands();
    std::vector<Command> ListCommands();
    std::vector<Command> InsertCommands();
    std::vector<Command> TableCommands();
    std::vector<Command> DocumentCommands();
    std::vector<Command> FileCommands();
};

} // namespace session
