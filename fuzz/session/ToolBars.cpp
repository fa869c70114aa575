// The tool bars of an editing session.
#include "fuzz/session/ToolBars.h"

#include "richtext/ui/ZozaRizaActions.h"

namespace session {

// Creates the page's actions for one editor and sorts them into groups that a session can choose
// from by index. The constructor has the page's own code fill the inherited action pointers, with
// Owner as their owner, and the group methods then pair these pointers with the names a session
// uses. A group is built anew at each call and holds plain pointers, so its commands must not be
// used after the ToolBars object is gone. The place of an entry in its list matters, since moving
// one changes what the same input bytes do.
ToolBars::ToolBars(TCustomZozaRizaEdit& editor)
{
    // This has to come first: the captions are applied to the actions found through Owner, which
    // has none before this call. Owner itself is a member and so is already constructed here.
    CreatePublicationActions(Owner, editor, *this);
    // The captions of the active language, as the page gives them.
    ApplyCaptionsToActions(&Owner);
}

// Index 2 means Paste only as long as nothing is put in before it; a command added at the end
// leaves the indexes of the others as they are.
std::vector<Command> ToolBars::ClipboardCommands()
{
    return {{"Cut", rvActionCut1}, {"Copy", rvActionCopy1}, {"Paste", rvActionPaste1},
        {"Paste Special", rvActionPasteSpecial1}};
}

std::vector<Command> ToolBars::TextCommands()
{
    // "Font" and "Font (standard)" are two different actions, and their names are what tells them
    // apart in a session's notes.
    return {{"Bold", rvActionFontBold1}, {"Italic", rvActionFontItalic1}, {"Underline", rvActionFontUnderline1},
        {"Strikeout", rvActionFontStrikeout1}, {"Overline", rvActionFontOverline1},
        {"All Capitals", rvActionFontAllCaps1}, {"Grow Font", rvActionFontGrow1}, {"Shrink Font", rvActionFontShrink1},
        {"Grow Font One Point", rvActionFontGrowOnePoint1}, {"Shrink Font One Point", rvActionFontShrinkOnePoint1},
        {"Font", rvActionFontEx1}, {"Font (standard)", rvActionFonts1}, {"Text Left to Right", rvActionTextLTR1},
        {"Text Right to Left", rvActionTextRTL1}, {"Text Colour", rvActionFontColor1},
        {"Text Background Colour", rvActionFontBackColor1}, {"Character Case", rvActionCharCase1}};
}

std::vector<Command> ToolBars::ParagraphCommands()
{
    // The two direction commands here are the paragraph's own actions; TextCommands has another
    // pair for text.
    return {{"Align Left", rvActionAlignLeft1}, {"Align Centre", rvActionAlignCenter1},
        {"Align Right", rvActionAlignRight1}, {"Justify", rvActionAlignJustify1},
        {"Single Line Spacing", rvActionLineSpacing1001}, {"1.5 Line Spacing", rvActionLineSpacing1501},
        {"Double Line Spacing", rvActionLineSpacing2001}, {"Decrease Indent", rvActionIndentDec1},
        {"Increase Indent", rvActionIndentInc1}, {"Word Wrap", rvActionWordWrap1},
        {"Paragraph Left to Right", rvActionParaLTR1}, {"Paragraph Right to Left", rvActionParaRTL1},
        {"Paragraph", rvActionParagraph1}, {"Paragraph Borders", rvActionParaBorder1},
        {"Paragraph Background", rvActionParaColor1}};
}

std::vector<Command> ToolBars::ListCommands()
{
    // The first two are the actions that Session::Build triggers to begin a list and triggers
    // again to end it.
    return {{"Bullets", rvActionParaBullets1}, {"Numbering", rvActionParaNumbering1},
        {"Bullets and Numbering", rvActionParaList1}};
}

std::vector<Command> ToolBars::InsertCommands()
{
    // Session::InsertNote uses the File action as well, with its file queued beforehand. Inserting
    // a table is not in this group but heads TableCommands.
    return {{"Horizontal Line", rvActionInsertHLine1}, {"Symbol", rvActionInsertSymbol1},
        {"Picture", rvActionInsertPicture1}, {"File", rvActionInsertFile1}, {"Page Break", rvActionInsertPageBreak1},
        {"Remove Page Break", rvActionRemovePageBreak1}, {"Hyperlink", rvActionInsertHyperlink1}};
}

std::vector<Command> ToolBars::TableCommands()
{
    // Insert Table comes first and works without a table at hand; the entries after it are about a
    // table that is already there.
    return {{"Insert Table", rvActionInsertTable1}, {"Insert Row Above", rvActionTableInsertRowsAbove1},
        {"Insert Row Below", rvActionTableInsertRowsBelow1}, {"Insert Column Left", rvActionTableInsertColLeft1},
        {"Insert Column Right", rvActionTableInsertColRight1}, {"Delete Rows", rvActionTableDeleteRows1},
        {"Delete Columns", rvActionTableDeleteCols1}, {"Delete Table", rvActionTableDeleteTable1},
        {"Merge Cells", rvActionTableMergeCells1}, {"Split Cells", rvActionTableSplitCells1},
        {"Cell Top", rvActionTableCellVAlignTop1}, {"Cell Middle", rvActionTableCellVAlignMiddle1},
        {"Cell Bottom", rvActionTableCellVAlignBottom1}, {"Cell Default Alignment", rvActionTableCellVAlignDefault1},
        {"Left Border", rvActionTableCellLeftBorder1}, {"Right Border", rvActionTableCellRightBorder1},
        {"Top Border", rvActionTableCellTopBorder1}, {"Bottom Border", rvActionTableCellBottomBorder1},
        {"All Borders", rvActionTableCellAllBorders1}, {"No Borders", rvActionTableCellNoBorders1},
        {"Select Table", rvActionTableSelectTable1}, {"Select Rows", rvActionTableSelectRows1},
        {"Select Columns", rvActionTableSelectCols1}, {"Select Cell", rvActionTableSelectCell1},
        {"Table Properties", rvActionTableProperties1}};
}

std::vector<Command> ToolBars::DocumentCommands()
{
    // The page has no Background command; it shows the special characters instead.
    return {{"Fill Colour", rvActionFillColor1}, {"Object Properties", rvActionItemProperties1},
        {"Show Special Characters", rvActionShowSpecialCharacters1}, {"Background Colour", rvActionColor1},
        {"Select All", rvActionSelectAll1}};
}

std::vector<Command> ToolBars::FileCommands()
{
    // Files saved into the session's folder can come back through Open, because User::FileDialog
    // lists that folder when it offers documents.
    return {{"New", rvActionNew1}, {"Open", rvActionOpen1}, {"Save", rvActionSave1}, {"Save As", rvActionSaveAs1},
        {"Export", rvActionExport1}, {"Print Preview", rvActionPrintPreview1}, {"Print", rvActionPrint1},
        {"Quick Print", rvActionQuickPrint1}, {"Page Setup", rvActionPageSetup1}};
}

} // namespace session
