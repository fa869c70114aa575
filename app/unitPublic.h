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

class QAction;
class QComboBox;
class QMenu;
class QMenuBar;
class QToolBar;
class QToolButton;
class TRVAControlPanel;
class TRVFontComboBox;
class TRVFontSizeComboBox;
class TRVPrint;
class TRVStyle;
class TRVTableItemInfo;
class TRulerControl;
class TZozaRizaEdit;
class TframeGraph;
class TrvActionParaBullets;
class TrvActionParaList;
class TrvActionParaNumbering;
class TzorGraph;
namespace qv {
class TColorDialog;
}

class TframePublic : public QWidget {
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
    TRulerControl* RVRuler1;
    TZozaRizaEdit* rvePublic;
    std::unique_ptr<TRVStyle> RVStyle1;
    std::unique_ptr<TRVPrint> RVPrint1;
    TRVAControlPanel* RVAControlPanel1;
    qv::TColorDialog* ColorDialog1;
    // The action list: owns the editor's actions.
    QObject* RVActionList1;
    TrvActionParaBullets* rvActionParaBullets1;
    TrvActionParaNumbering* rvActionParaNumbering1;
    TrvActionParaList* rvActionParaList1;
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

    // --- The document on closing ---------------------------------------------------------------
    // When the publication has unsaved changes, asks whether to save them (Yes, No, Cancel).
    // Returns false when the program should stay open: Cancel, or Yes with the save dialog
    // cancelled or the file not written (said in an error box).
    bool AskSavePublication();
    // The file the publication was last saved to (UTF-8); empty before the first save.
    std::string FileName;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateComponents();
    void CreateActions();
    void CreateMenu();
    void Localize();
    // Applies a font name (nonempty) or a size in points (positive) to the editor's selection
    // as one undoable change, the other font properties kept.
    void ApplyFont(const std::string& name, int size);
    // Runs a command handler and shows any failure in the error box.
    void Guarded(const std::function<void()>& handler);

    bool m_updatingFontBoxes = false;
    // The size box's text as last shown or applied; leaving the box applies only another one.
    QString m_shownSizeText;
};
