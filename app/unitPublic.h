// The publication frame: the rich-text editor of the text editor page with its tool bars, font
// boxes, ruler, style sheet, print component and control panel, set up in Czech, and the two
// commands that insert a graph of the graph workspace as a picture or its data as a table.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QAction;
class QComboBox;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;
class TCustomRVData;
class TCustomZozaRizaEdit;
class TRVAControlPanel;
class TRVAPopupMenu;
class TRVFontComboBox;
class TRVFontSizeComboBox;
class TRVPrint;
class TRVRuler;
class TRVStyle;
class TRVTableItemInfo;
class TRulerControl;
class TZozaRizaEdit;
class TframeGraph;
class TrvAction;
class TrvActionAlignCenter;
class TrvActionAlignJustify;
class TrvActionAlignLeft;
class TrvActionAlignRight;
class TrvActionCharCase;
class TrvActionColor;
class TrvActionCopy;
class TrvActionCustomColor;
class TrvActionCut;
class TrvActionExport;
class TrvActionFillColor;
class TrvActionFind;
class TrvActionFindNext;
class TrvActionFontAllCaps;
class TrvActionFontBackColor;
class TrvActionFontBold;
class TrvActionFontColor;
class TrvActionFontEx;
class TrvActionFontGrow;
class TrvActionFontGrowOnePoint;
class TrvActionFontItalic;
class TrvActionFontOverline;
class TrvActionFontShrink;
class TrvActionFontShrinkOnePoint;
class TrvActionFontStrikeout;
class TrvActionFontUnderline;
class TrvActionFonts;
class TrvActionIndentDec;
class TrvActionIndentInc;
class TrvActionInsertFile;
class TrvActionInsertHLine;
class TrvActionInsertHyperlink;
class TrvActionInsertPageBreak;
class TrvActionInsertPicture;
class TrvActionInsertSymbol;
class TrvActionInsertTable;
class TrvActionItemProperties;
class TrvActionLineSpacing100;
class TrvActionLineSpacing150;
class TrvActionLineSpacing200;
class TrvActionNew;
class TrvActionOpen;
class TrvActionPageSetup;
class TrvActionParaBorder;
class TrvActionParaBullets;
class TrvActionParaColor;
class TrvActionParaLTR;
class TrvActionParaList;
class TrvActionParaNumbering;
class TrvActionParaRTL;
class TrvActionParagraph;
class TrvActionPaste;
class TrvActionPasteSpecial;
class TrvActionPrint;
class TrvActionPrintPreview;
class TrvActionQuickPrint;
class TrvActionRedo;
class TrvActionRemovePageBreak;
class TrvActionReplace;
class TrvActionSave;
class TrvActionSaveAs;
class TrvActionSelectAll;
class TrvActionShowSpecialCharacters;
class TrvActionTableCellAllBorders;
class TrvActionTableCellBottomBorder;
class TrvActionTableCellLeftBorder;
class TrvActionTableCellNoBorders;
class TrvActionTableCellRightBorder;
class TrvActionTableCellTopBorder;
class TrvActionTableCellVAlignBottom;
class TrvActionTableCellVAlignDefault;
class TrvActionTableCellVAlignMiddle;
class TrvActionTableCellVAlignTop;
class TrvActionTableDeleteCols;
class TrvActionTableDeleteRows;
class TrvActionTableDeleteTable;
class TrvActionTableInsertColLeft;
class TrvActionTableInsertColRight;
class TrvActionTableInsertRowsAbove;
class TrvActionTableInsertRowsBelow;
class TrvActionTableMergeCells;
class TrvActionTableSplitCells;
class TrvActionTableGrid;
class TrvActionTableProperties;
class TrvActionTableSelectCell;
class TrvActionTableSelectCols;
class TrvActionTableSelectRows;
class TrvActionTableSelectTable;
class TrvActionTextLTR;
class TrvActionTextRTL;
class TrvActionUndo;
class TrvActionWordWrap;
class TzorGraph;
struct TRVTag;
namespace qv {
class TColorDialog;
}

// The editor library's actions of the publication page, named as the page names them. They are
// made by CreatePublicationActions, for the frame and for whatever else plays the page's commands
// (the editing-session fuzz target), so that both work with the same commands set up the same way.
struct TPublicationActions {
    // File, printing, search and clipboard.
    TrvActionNew* rvActionNew1 = nullptr;
    TrvActionOpen* rvActionOpen1 = nullptr;
    TrvActionSave* rvActionSave1 = nullptr;
    TrvActionSaveAs* rvActionSaveAs1 = nullptr;
    TrvActionExport* rvActionExport1 = nullptr;
    TrvActionPrintPreview* rvActionPrintPreview1 = nullptr;
    TrvActionQuickPrint* rvActionQuickPrint1 = nullptr;
    TrvActionPrint* rvActionPrint1 = nullptr;
    TrvActionPageSetup* rvActionPageSetup1 = nullptr;
    TrvActionFind* rvActionFind1 = nullptr;
    TrvActionFindNext* rvActionFindNext1 = nullptr;
    TrvActionReplace* rvActionReplace1 = nullptr;
    TrvActionCut* rvActionCut1 = nullptr;
    TrvActionCopy* rvActionCopy1 = nullptr;
    TrvActionPaste* rvActionPaste1 = nullptr;
    TrvActionPasteSpecial* rvActionPasteSpecial1 = nullptr;
    TrvActionSelectAll* rvActionSelectAll1 = nullptr;
    TrvActionUndo* rvActionUndo1 = nullptr;
    TrvActionRedo* rvActionRedo1 = nullptr;
    TrvActionCharCase* rvActionCharCase1 = nullptr;
    // Insertion and the document.
    TrvActionInsertPicture* rvActionInsertPicture1 = nullptr;
    TrvActionInsertHyperlink* rvActionInsertHyperlink1 = nullptr;
    TrvActionInsertSymbol* rvActionInsertSymbol1 = nullptr;
    TrvActionInsertHLine* rvActionInsertHLine1 = nullptr;
    TrvActionInsertFile* rvActionInsertFile1 = nullptr;
    TrvActionInsertPageBreak* rvActionInsertPageBreak1 = nullptr;
    TrvActionRemovePageBreak* rvActionRemovePageBreak1 = nullptr;
    TrvActionShowSpecialCharacters* rvActionShowSpecialCharacters1 = nullptr;
    TrvActionItemProperties* rvActionItemProperties1 = nullptr;
    TrvActionFillColor* rvActionFillColor1 = nullptr;
    TrvActionColor* rvActionColor1 = nullptr;
    // Text.
    TrvActionFonts* rvActionFonts1 = nullptr;
    TrvActionFontEx* rvActionFontEx1 = nullptr;
    TrvActionFontBold* rvActionFontBold1 = nullptr;
    TrvActionFontItalic* rvActionFontItalic1 = nullptr;
    TrvActionFontUnderline* rvActionFontUnderline1 = nullptr;
    TrvActionFontStrikeout* rvActionFontStrikeout1 = nullptr;
    TrvActionFontOverline* rvActionFontOverline1 = nullptr;
    TrvActionFontAllCaps* rvActionFontAllCaps1 = nullptr;
    TrvActionFontGrow* rvActionFontGrow1 = nullptr;
    TrvActionFontShrink* rvActionFontShrink1 = nullptr;
    TrvActionFontGrowOnePoint* rvActionFontGrowOnePoint1 = nullptr;
    TrvActionFontShrinkOnePoint* rvActionFontShrinkOnePoint1 = nullptr;
    TrvActionFontColor* rvActionFontColor1 = nullptr;
    TrvActionFontBackColor* rvActionFontBackColor1 = nullptr;
    TrvActionTextLTR* rvActionTextLTR1 = nullptr;
    TrvActionTextRTL* rvActionTextRTL1 = nullptr;
    // Paragraphs and lists.
    TrvActionParagraph* rvActionParagraph1 = nullptr;
    TrvActionParaBorder* rvActionParaBorder1 = nullptr;
    TrvActionAlignLeft* rvActionAlignLeft1 = nullptr;
    TrvActionAlignCenter* rvActionAlignCenter1 = nullptr;
    TrvActionAlignRight* rvActionAlignRight1 = nullptr;
    TrvActionAlignJustify* rvActionAlignJustify1 = nullptr;
    TrvActionLineSpacing100* rvActionLineSpacing1001 = nullptr;
    TrvActionLineSpacing150* rvActionLineSpacing1501 = nullptr;
    TrvActionLineSpacing200* rvActionLineSpacing2001 = nullptr;
    TrvActionIndentDec* rvActionIndentDec1 = nullptr;
    TrvActionIndentInc* rvActionIndentInc1 = nullptr;
    TrvActionWordWrap* rvActionWordWrap1 = nullptr;
    TrvActionParaLTR* rvActionParaLTR1 = nullptr;
    TrvActionParaRTL* rvActionParaRTL1 = nullptr;
    TrvActionParaColor* rvActionParaColor1 = nullptr;
    TrvActionParaBullets* rvActionParaBullets1 = nullptr;
    TrvActionParaNumbering* rvActionParaNumbering1 = nullptr;
    TrvActionParaList* rvActionParaList1 = nullptr;
    // Tables.
    TrvActionInsertTable* rvActionInsertTable1 = nullptr;
    TrvActionTableDeleteTable* rvActionTableDeleteTable1 = nullptr;
    TrvActionTableSelectTable* rvActionTableSelectTable1 = nullptr;
    TrvActionTableSelectRows* rvActionTableSelectRows1 = nullptr;
    TrvActionTableSelectCols* rvActionTableSelectCols1 = nullptr;
    TrvActionTableSelectCell* rvActionTableSelectCell1 = nullptr;
    TrvActionTableProperties* rvActionTableProperties1 = nullptr;
    TrvActionTableGrid* rvActionTableGrid1 = nullptr;
    TrvActionTableInsertRowsAbove* rvActionTableInsertRowsAbove1 = nullptr;
    TrvActionTableInsertRowsBelow* rvActionTableInsertRowsBelow1 = nullptr;
    TrvActionTableInsertColLeft* rvActionTableInsertColLeft1 = nullptr;
    TrvActionTableInsertColRight* rvActionTableInsertColRight1 = nullptr;
    TrvActionTableDeleteRows* rvActionTableDeleteRows1 = nullptr;
    TrvActionTableDeleteCols* rvActionTableDeleteCols1 = nullptr;
    TrvActionTableMergeCells* rvActionTableMergeCells1 = nullptr;
    TrvActionTableSplitCells* rvActionTableSplitCells1 = nullptr;
    TrvActionTableCellVAlignTop* rvActionTableCellVAlignTop1 = nullptr;
    TrvActionTableCellVAlignMiddle* rvActionTableCellVAlignMiddle1 = nullptr;
    TrvActionTableCellVAlignBottom* rvActionTableCellVAlignBottom1 = nullptr;
    TrvActionTableCellVAlignDefault* rvActionTableCellVAlignDefault1 = nullptr;
    TrvActionTableCellLeftBorder* rvActionTableCellLeftBorder1 = nullptr;
    TrvActionTableCellRightBorder* rvActionTableCellRightBorder1 = nullptr;
    TrvActionTableCellTopBorder* rvActionTableCellTopBorder1 = nullptr;
    TrvActionTableCellBottomBorder* rvActionTableCellBottomBorder1 = nullptr;
    TrvActionTableCellAllBorders* rvActionTableCellAllBorders1 = nullptr;
    TrvActionTableCellNoBorders* rvActionTableCellNoBorders1 = nullptr;
};

// Makes every action of the page as a child of `owner`, which owns them: named, with its tool bar
// picture, working on the editor, linked to the partners it works with (Save and Save As, Print
// Preview and Print, Find and Replace, the list commands), with the page's settings.
void CreatePublicationActions(QObject& owner, TCustomZozaRizaEdit& editor, TPublicationActions& actions);

class TframePublic : public QWidget, public TPublicationActions {
    Q_OBJECT
public:
    explicit TframePublic(QWidget* parent = nullptr);
    ~TframePublic() override;

    // The graph workspace whose panels the insert commands walk (not owned); the main window
    // sets it after both exist.
    QPointer<TframeGraph> Graphs;

    // --- Components (each also has its name as objectName) ---------------------------------
    // The cool bar: "Main", "Cell Borders" and "Table" on its first row, "Formatting" and
    // "Font" on rows of their own.
    QWidget* CoolBar1;
    QToolBar* ToolBarMain;
    QToolBar* ToolBarCellBorders;
    QToolBar* ToolBarTable;
    QToolBar* ToolBarFormatting;
    QToolBar* ToolBarFont;
    TRVFontComboBox* cmbFont;
    TRVFontSizeComboBox* cmbFontSize;
    QComboBox* cbGraph;
    QToolButton* btnInsertTable;
    QToolButton* btnInsertGraph;
    // The ruler control; it shows the ruler bound to the editor (Ruler()).
    TRulerControl* RVRuler1;
    TZozaRizaEdit* rvePublic;
    std::unique_ptr<TRVStyle> RVStyle1;
    std::unique_ptr<TRVPrint> RVPrint1;
    TRVAControlPanel* RVAControlPanel1;
    qv::TColorDialog* ColorDialog1;
    // The context menu of the editor, built from the action list at every popup.
    TRVAPopupMenu* RVAPopupMenu1;
    // The action list: owns the editor's actions, each bound to the editor.
    QObject* RVActionList1;
    // The main menu of the editor's commands; built, never shown.
    QMenuBar* MainMenu1;
    QMenu* mitFile;
    QMenu* mitEdit;
    QMenu* mitFont;
    QMenu* mitPara;
    QMenu* mitFormat;
    QMenu* mitInsert;
    QMenu* mitTable;
    QMenu* mitFontSize;
    QMenu* mitFontStyle;
    QMenu* mitTableSelect;
    QMenu* mitTableCellBorders;
    QMenu* mitTableCellAlign;

    // The character set of the active message table, given to the frame's fonts.
    int FontCharset = 1;

    // --- Commands ------------------------------------------------------------------------------
    // "Vložit graf do textu": asks for the picture size, then inserts every graph whose title is
    // the graph box's text, in dock order, as a picture of that size at the caret. A size that
    // is not an integer throws the conversion error; pictures inserted before stay.
    void btnInsertGraphClick();
    // "Vložit tabulku dat do textu": inserts, for every graph whose title is the graph box's
    // text and which has series, a table of all the points of its series; says "Nejsou k
    // dispozici žádná data" when no point was written.
    void btnInsertTableClick();
    // The table of a graph's series: a header row, then one row per point of the longest
    // series, two columns per series. The caller inserts it. `dataWritten` is set when any
    // point was written.
    std::unique_ptr<TRVTableItemInfo> CreateDataTable(const TzorGraph& graph, bool& dataWritten);

    // --- Font boxes ----------------------------------------------------------------------------
    void rvePublicCurTextStyleChanged();
    void cmbFontClick();
    void cmbFontSizeClick();
    // Whether the frame itself is updating the font boxes (the box handlers then apply nothing).
    bool UpdatingFontBoxes() const { return m_updatingFontBoxes; }

    // --- Hyperlinks ------------------------------------------------------------------------------
    // A click on link `id`: followed by the hyperlink action (a "#name" target moves to that
    // checkpoint; web and mail addresses go to the system, anything else is refused).
    void rvePublicJump(int id);
    // Enter or Space typed in the editor: the web or e-mail address before the caret becomes a
    // link and typing goes on in the plain style; the key is then handled as usual.
    void rvePublicKeyDown();
    // A link read into the document: `format` is the TRVLoadFormat it arrives in. A dropped
    // address (rvlfURL) takes the link style derived from the current text style; in every
    // case the cleaned target becomes the item's tag text.
    void rvePublicReadHyperlink(const std::string& target, const std::string& extras, int format, int& styleNo,
        TRVTag& tag);
    // A link written by an export: its target is the item's tag text (empty without one).
    void rvePublicWriteHyperlink(int id, TCustomRVData* rvData, int itemNo, std::string& target);

    // --- The document on closing ---------------------------------------------------------------
    // When the publication has unsaved changes, asks whether to save them (Yes, No, Cancel), as
    // the file commands do: Yes saves to the publication's file, or through Save As when it has
    // none. Returns false when the program should stay open: Cancel, or Yes with the save
    // dialog cancelled or the file not written (said in a message box).
    bool AskSavePublication();

    // The ruler bound to the editor.
    TRVRuler& Ruler() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateComponents();
    // The editor, with the frame's handlers of links read, written and clicked and of keys.
    TZozaRizaEdit* CreateEditor();
    void CreateRuler();
    void CreateActions();
    void CreateToolBars();
    void CreateMenu();
    void BindColorPickers();
    void Localize();
    // Applies a font name (nonempty) or a size in points (positive) to the editor's selection
    // through the font action without its dialog, as one undoable change; the other font
    // properties are kept.
    void ApplyFont(const std::string& name, int size);
    // Runs a command handler and shows any failure in the error box.
    void Guarded(const std::function<void()>& handler);

    bool m_updatingFontBoxes = false;
    // The size box's text as last shown or applied; leaving the box applies only another one.
    QString m_shownSizeText;
    // The tool buttons held down while their action's colour picker is open.
    std::vector<std::pair<TrvActionCustomColor*, QPointer<QToolButton>>> m_pressedPickerButtons;
};

class QIcon;
// The tool bar image of the frame's action of that name; a null icon for an action without one.
QIcon PublicActionImage(const char* actionName);

// The publication's set-up, made by the frame and by whatever else plays its editor (the
// editing-session fuzz target), so that both stand on the same settings.
// The style sheet of a new publication: one text style "Normal" in Arial, one paragraph style
// "Left".
std::unique_ptr<TRVStyle> NewPublicationStyleSheet();
// The editor's options, drag-and-drop and file formats as the publication has them (its page
// set-up goes into RTF and RVF and is read from them), its text 784 pixels wide.
void SetUpPublicationEditor(TZozaRizaEdit& editor);
// Margins of 20 mm on every side, the preview corrected and the margins clipped.
void SetUpPublicationPrint(TRVPrint& print);
// The control panel's dialogs, print component and file settings (new documents are
// "Untitled.rvf"), the editor its default control; then loaded, as a form loads it.
void SetUpPublicationControlPanel(
    TRVAControlPanel& panel, TZozaRizaEdit& editor, TRVPrint& print, qv::TColorDialog* colorDialog);
