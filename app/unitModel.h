// The main window of the workbench: the model editor, graphical output and text editor pages,
// the tool bars, menu and status bar, the model's file name and its unsaved-changes state.
#pragma once

#include "app/ModelFile.h"
#include "app/ModelText.h"
#include "platform/Dialogs.h"
#include "platform/Variant.h"

#include <QMainWindow>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QScrollBar;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class TErrorStatus;
class TModelEditor;
class TframeGraph;
class TframePublic;
namespace fs {
class TfsTree;
class TfsScript;
class TfsSymbolRef;
}

// The frame of the whole application. Owns its components (through Qt parentage); does not own
// the graph panels' data source, which the graph workspace provides.
class TformModel : public QMainWindow {
    Q_OBJECT
public:
    explicit TformModel(QWidget* parent = nullptr);
    ~TformModel() override;

    // The single instance the program created (the most recent one alive), or nullptr.
    static TformModel* Instance();
    // The script engine of that instance, or nullptr when there is none.
    static fs::TfsScript* InstanceScript();

    // Path of the model file last saved (UTF-8 path); empty for a new model.
    QString ModelFileName;
    // The model text, its language or its graph layout changed since the last save or New.
    bool ModelModified = false;
    // The graph workspace on the graphical output page; created with the window, owned by it.
    TframeGraph* GraphFrame = nullptr;
    // The publication frame filling the text editor page; created with the window, owned by it.
    TframePublic* framePublic = nullptr;

    // The script object that compiles and runs the model (language initially "PascalScript").
    std::unique_ptr<fs::TfsScript> fsScript1;

    // Components, named as the form names them (each also has that objectName).
    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QWidget* TabSheet2;
    QWidget* TabSheet3;
    QToolBar* ToolBar1;
    QComboBox* cbLang;
    QSplitter* Splitter1;
    fs::TfsTree* fsTree1; // the engine's symbol tree: hidden, but creating it makes the global unit
    TModelEditor* codeEditor;
    QToolBar* ToolBar3;
    QProgressBar* Gauge1;
    TErrorStatus* tbErrorStatus;
    QWidget* panelVystup;
    QToolBar* ToolBar2;
    QScrollBar* ScrollBarWait;
    QToolButton* btnRun;
    QToolButton* btnPause;
    QStatusBar* StatusBar1;
    QLabel* StatusPanels[4];
    // The notice that tells for ten seconds which characters were left out: a tool-tip window
    // under the caret of the field they were typed into, so that the status bar keeps its
    // panels and the notice is seen over a dialog too.
    QLabel* RefusalNotice;
    QMenuBar* mainMenuModel;
    QMenu* miSoubor;
    QMenu* miZobrazit;
    QMenu* miNapoveda;
    QAction* miKonec;
    QAction* miShowModel;
    QAction* miShowGraph;
    QAction* miShowText;
    QAction* miHelp;

    // The action list `alModel` (a QObject owning the actions; each action carries the
    // properties "category" and "imageIndex").
    QObject* alModel;
    QAction* aNew;
    QAction* aOpen;
    QAction* aSave1;
    QAction* aSave2;
    QAction* aKalkulacka;
    QAction* aKompilace;
    QAction* aModelStart;
    QAction* aModelStop;
    QAction* aEditParameters;
    QAction* aPaste;
    QAction* aCut;
    QAction* aCopy;

    // Settings of the open and save dialogs.
    qv::FileDialogOptions OpenDialog1;
    qv::FileDialogOptions SaveDialog1;

    // Empties the model: the skeleton text, no file name, not modified, page 0, Start disabled.
    void NewModel();
    // The user changed the model text or its language: modified, not compiled.
    void MarkModelEdited();
    // When the model is modified, asks whether to save it and saves on Yes (through the save
    // dialog when it has no file name). False when the user answered Yes and cancelled that
    // dialog: nothing is saved and the command that asked (New, Open, closing) does not go on.
    // Saving errors propagate.
    bool AskSaveModel();
    // Writes the model file to `path` (UTF-8) through a temporary file in the same folder; then
    // the file name, not modified, and the model name in the status bar. Throws qv::Exception
    // when the file cannot be written, leaving the old file, the file name and the state alone.
    void SaveModel(const QString& path);
    // "Uložit model": saves to the file name or, without one, through the save dialog. Returns
    // false when the dialog was cancelled; the model then stays modified.
    bool SaveModelCommand();
    // "Uložit model jako ...": the save dialog preset to the file name; false when cancelled.
    bool SaveModelAsCommand();
    // Reads the model file at `path` (UTF-8): language (through the language-change handler, so
    // the model counts as modified), text and graphs, then the file name and compile. A file that
    // cannot be read or parsed, or a panel or graph node with too few children, throws
    // qv::Exception naming the file before anything changed: the model, its graphs, its file
    // name and its run state stay as they were.
    void LoadModel(const QString& path);
    // "Otevřít model ...": asks to save, then the open dialog; on OK loads the file and shows
    // page 0. Returns false when the dialog was cancelled.
    bool aOpenExecute();

    // The selected language index (-1 when none).
    int LanguageIndex() const;
    // The check text of the model in the selected language.
    std::string BuildCheckText() const;
    // Shows a compile error of the check text: the message (prefixed with the unit name and
    // ": " when there is one) in the error strip, and the caret moved to the error's place.
    // `errorColumn` and `errorLine` are those of the error position (both 0 when it has none).
    void ShowCheckError(const QString& unitName, const QString& message, int errorColumn, int errorLine);
    // The same for the script object's error fields as they stand after a failed compile: 8-bit
    // unit name and message, and the position text "line:column" (empty for none). A malformed
    // position text throws the conversion error after the message is shown.
    void ShowCheckError(const std::string& unitName, const std::string& message, const std::string& errorPosition);

    // Refills the publication frame's graph box: the titles of the visible graph panels in
    // sorted order, the first selected; hidden panels are freed on the way.
    void FillGraphCombo();

    // Makes `page` active without the notification a user's switch raises.
    void SetActivePage(int page);
    QString StatusPanelText(int panel) const;
    void SetStatusPanelText(int panel, const QString& text);
    // Tells in RefusalNotice that characters the model's code page lacks were left out of what
    // was typed, pasted or dropped (into the model editor, the calculator, a parameter or a
    // graph's texts).
    void ReportCharactersRefused(const QString& refused);
    // Sets the Stop/continue action's face: image 7 and "Pokračovat" or image 8 and "Zastavit".
    void SetStopContinueFace(bool canContinue);

    // --- Run control ---------------------------------------------------------------------
    // While set, a run waits in its wait step and Display, GraphXY and Trace do nothing.
    bool ModelPaused = false;
    // Compiles `text` in the script object (selected language, global unit as parent); on a
    // failure shows the error in the error strip with the caret on it and returns false.
    bool CheckModelSyntax(const std::string& text);
    // The run program of the model, or empty when the check text does not compile.
    std::string BuildRunProgram();
    // "Kompilace": compiles the run program and runs it parked in its first wait step; returns
    // when that run ends. Run-time errors of that run propagate.
    void CompileModel();
    // Start: runs the program anew from its beginning (nested in the wait step of the run
    // beneath); a run-time error is shown in a message box.
    void aModelStartExecute();
    // Stop/continue: pauses or continues the run. While the run is in a stretch without its
    // wait step, ends it as the model's own Stop does.
    void aModelStopExecute();
    // The routines the run program calls (through the run-time module): the wait step, the
    // model's Stop, and the output routines.
    void ModelWait();
    void ModelStop();
    void Display();
    void GraphXY(const std::string& graphName, const std::string& serieName, const qv::Variant& x, const qv::Variant& y);
    void Trace(const qv::Variant& value);
    void ScrollBarWaitMax(int max);
    // Refills the graph workspace's variable list and the parameters window's rows.
    void CollectModelVariables();
    // Ends the innermost run when its program has been replaced since it started (it then
    // executes no further statement); true when it did.
    bool EndRunIfProgramReplaced();
    // Number of runs in progress (nested in one another).
    int RunDepth() const;

    // Where SaveModel takes the graph panels from: the graph workspace's visible panels unless
    // another source is set (nullptr restores the workspace). Not owned.
    void SetPanelSource(const ModelFile::PanelSource* source);

    // What ends the process after the window closed; tests replace it. Default: exit code at once.
    std::function<void(int)> ProcessExit;

    // The address that "On-line nápověda" opens.
    static const char* ProductWebPage();
    // The initial text of status panel 3, kept when the version cannot be read.
    static QString InitialVersionText();

protected:
    void closeEvent(QCloseEvent* event) override;
    // The status bar shows its four panels only: the hint of a tool button or a menu item under
    // the mouse, which would cover them, is left to its tool tip.
    bool event(QEvent* event) override;

private:
    void CreateActions();
    void CreatePages();
    void CreateMenu();
    void CreateStatusBar();
    void FormCreate();
    void ShowFileVersion();
    void cbLangChange(int index);
    void codeEditorChange();
    void PageChange(int page);
    // Runs a command handler and shows any failure in the error box.
    void Guarded(const std::function<void()>& handler);

    // Clears the script object for a new program; while runs are inside it, sets it aside
    // and puts a fresh one in its place.
    void RenewScriptObject();
    // Renews the script object and compiles `text` in the chosen language under the global
    // script; false when the compile failed (the error stays in fsScript1).
    bool CompileFreshScript(const std::string& text);
    // Runs the script object's program as one more nested run.
    void ExecuteProgram();
    // The script engine's yield: the running program has not come to its wait step for a
    // while. Lets the window handle its messages with the commands that would start another
    // run held off and Stop available.
    void HandleMessagesInRun();
    // Lets the window handle its messages during a run and notes when it did.
    void ProcessRunMessages();
    // Frees the set-aside script objects that no run is inside any more.
    void ReleaseRetiredScripts();
    // True when a run's messages have waited their interval; looks at the clock only every so
    // many wait steps while the steps are quick.
    bool MessageIntervalPassed();
    void ClearAllGraphSeries();
    bool DisplayGateOpen() const;

    // The script object of every run in progress, innermost last.
    std::vector<fs::TfsScript*> m_runStack;
    // Replaced script objects that runs are still inside.
    std::vector<std::unique_ptr<fs::TfsScript>> m_retiredScripts;
    std::unique_ptr<ModelFile::PanelSource> m_workspacePanels;
    const ModelFile::PanelSource* m_panelSource = nullptr;
    int m_programPageChange = 0;
    // Hides RefusalNotice when its time is up.
    QTimer* m_refusalTimer = nullptr;
    // New, Open, Compile and Start: disabled together while a run is in a stretch without its
    // wait step, so that no run nests there.
    QActionGroup* m_newRunCommands = nullptr;
    // Nesting depth of HandleMessagesInRun.
    int m_runStretch = 0;
    // The performance counter when a run last let the window handle its messages.
    std::int64_t m_lastRunMessages = 0;
    // Wait steps before the next look at the clock, the steps between two looks, and the
    // performance counter at the last look.
    int m_waitsToClock = 1;
    int m_waitsPerLook = 1;
    std::int64_t m_lastClockLook = 0;
    // The variables Display reads, found once: the x and y variables of each series it shows,
    // in the order it shows them.
    std::vector<fs::TfsSymbolRef> m_displayVariables;
};

namespace unitModel {
// Puts the script engine's run-time modules in their order before the global unit is made: the
// standard library, the class library, graphics and forms bindings, then the workbench's two
// modules. Calling it again changes nothing.
void RegisterRunTimeModules();
}
