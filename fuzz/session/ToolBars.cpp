// The tool bars of an editing session.
#include "fuzz/session/ToolBars.h"

namespace session {

ToolBars::ToolBars(TCustomZozaRizaEdit& editor)
{
    for (TrvAction* action : All())
        action->SetControl(&editor);
    Find.ActionReplace = &Replace;
    FindNext.ActionFind = &Find;
    Replace.ActionFind = &Find;
    ParaList.SetBulletsAction(&Bullets);
    ParaList.SetNumberingAction(&Numbering);
    IndentInc.IndentMax = 200;
    New.ActionSave = &Save;
    Open.ActionSave = &Save;
    Save.ActionSaveAs = &SaveAs;
    SaveAs.ActionSave = &Save;
    PrintPreview.ActionPrint = &Print;
    PrintPreview.ActionPageSetup = &PageSetup;
    Export.ImagePrefix = "img";
    for (TrvAction* action : All())
        action->ApplyMessageCaption();
    PageSetup.ApplyMessageCaption();
}

std::vector<TrvAction*> ToolBars::All()
{
    return {&Cut, &Copy, &Paste, &PasteSpecial, &Undo, &Redo, &SelectAll, &CharCase, &Find, &FindNext, &Replace,
        &Bold, &Italic, &Underline, &Strikeout, &Overline, &AllCaps, &Grow, &Shrink, &GrowOnePoint,
        &ShrinkOnePoint, &FontEx, &Fonts, &TextLTR, &TextRTL, &FontColor, &FontBackColor, &AlignLeft,
        &AlignCenter, &AlignRight, &AlignJustify, &Spacing100, &Spacing150, &Spacing200, &IndentDec, &IndentInc,
        &WordWrap, &ParaLTR, &ParaRTL, &Paragraph, &ParaBorder, &ParaColor, &Bullets, &Numbering, &ParaList,
        &InsertHLine, &InsertSymbol, &InsertPicture, &InsertFile, &InsertPageBreak, &RemovePageBreak,
        &InsertHyperlink, &InsertTable, &RowsAbove, &RowsBelow, &ColLeft, &ColRight, &DeleteRows, &DeleteCols,
        &DeleteTable, &MergeCells, &SplitCells, &VAlignTop, &VAlignMiddle, &VAlignBottom, &VAlignDefault,
        &LeftBorder, &RightBorder, &TopBorder, &BottomBorder, &AllBorders, &NoBorders, &SelectTable, &SelectRows,
        &SelectCols, &SelectCell, &TableProperties, &FillColor, &ItemProperties, &Background, &Color, &New, &Open,
        &Save, &SaveAs, &Export, &PrintPreview, &Print, &QuickPrint};
}

std::vector<Command> ToolBars::ClipboardCommands()
{
    return {{"Cut", &Cut}, {"Copy", &Copy}, {"Paste", &Paste}, {"Paste Special", &PasteSpecial}};
}

std::vector<Command> ToolBars::TextCommands()
{
    return {{"Bold", &Bold}, {"Italic", &Italic}, {"Underline", &Underline}, {"Strikeout", &Strikeout},
        {"Overline", &Overline}, {"All Capitals", &AllCaps}, {"Grow Font", &Grow}, {"Shrink Font", &Shrink},
        {"Grow Font One Point", &GrowOnePoint}, {"Shrink Font One Point", &ShrinkOnePoint}, {"Font", &FontEx},
        {"Font (standard)", &Fonts}, {"Text Left to Right", &TextLTR}, {"Text Right to Left", &TextRTL},
        {"Text Colour", &FontColor}, {"Text Background Colour", &FontBackColor}, {"Character Case", &CharCase}};
}

std::vector<Command> ToolBars::ParagraphCommands()
{
    return {{"Align Left", &AlignLeft}, {"Align Centre", &AlignCenter}, {"Align Right", &AlignRight},
        {"Justify", &AlignJustify}, {"Single Line Spacing", &Spacing100}, {"1.5 Line Spacing", &Spacing150},
        {"Double Line Spacing", &Spacing200}, {"Decrease Indent", &IndentDec}, {"Increase Indent", &IndentInc},
        {"Word Wrap", &WordWrap}, {"Paragraph Left to Right", &ParaLTR}, {"Paragraph Right to Left", &ParaRTL},
        {"Paragraph", &Paragraph}, {"Paragraph Borders", &ParaBorder}, {"Paragraph Background", &ParaColor}};
}

std::vector<Command> ToolBars::ListCommands()
{
    return {{"Bullets", &Bullets}, {"Numbering", &Numbering}, {"Bullets and Numbering", &ParaList}};
}

std::vector<Command> ToolBars::InsertCommands()
{
    return {{"Horizontal Line", &InsertHLine}, {"Symbol", &InsertSymbol}, {"Picture", &InsertPicture},
        {"File", &InsertFile}, {"Page Break", &InsertPageBreak}, {"Remove Page Break", &RemovePageBreak},
        {"Hyperlink", &InsertHyperlink}};
}

std::vector<Command> ToolBars::TableCommands()
{
    return {{"Insert Table", &InsertTable}, {"Insert Row Above", &RowsAbove}, {"Insert Row Below", &RowsBelow},
        {"Insert Column Left", &ColLeft}, {"Insert Column Right", &ColRight}, {"Delete Rows", &DeleteRows},
        {"Delete Columns", &DeleteCols}, {"Delete Table", &DeleteTable}, {"Merge Cells", &MergeCells},
        {"Split Cells", &SplitCells}, {"Cell Top", &VAlignTop}, {"Cell Middle", &VAlignMiddle},
        {"Cell Bottom", &VAlignBottom}, {"Cell Default Alignment", &VAlignDefault}, {"Left Border", &LeftBorder},
        {"Right Border", &RightBorder}, {"Top Border", &TopBorder}, {"Bottom Border", &BottomBorder},
        {"All Borders", &AllBorders}, {"No Borders", &NoBorders}, {"Select Table", &SelectTable},
        {"Select Rows", &SelectRows}, {"Select Columns", &SelectCols}, {"Select Cell", &SelectCell},
        {"Table Properties", &TableProperties}};
}

std::vector<Command> ToolBars::DocumentCommands()
{
    return {{"Fill Colour", &FillColor}, {"Object Properties", &ItemProperties}, {"Background", &Background},
        {"Background Colour", &Color}, {"Select All", &SelectAll}};
}

std::vector<Command> ToolBars::FileCommands()
{
    return {{"New", &New}, {"Open", &Open}, {"Save", &Save}, {"Save As", &SaveAs}, {"Export", &Export},
        {"Print Preview", &PrintPreview}, {"Print", &Print}, {"Quick Print", &QuickPrint}, {"Page Setup", &PageSetup}};
}

} // namespace session
