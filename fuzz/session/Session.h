// One editing session as a user plays it: the starting document the first bytes choose, made with
// keys and the tool bars' buttons, then user commands sent to a shown editor, each checked with its
// Undo and Redo; at the end everything undoes to the first document and redoes to the last.
#pragma once

#include "fuzz/session/Checks.h"
#include "fuzz/session/Events.h"
#include "fuzz/session/PageEditor.h"
#include "fuzz/session/Pointer.h"
#include "fuzz/session/ReadBack.h"
#include "fuzz/session/ToolBars.h"
#include "fuzz/session/User.h"
#include "platform/Dialogs.h"
#include "platform/PrinterTestDouble.h"
#include "richtext/layout/RVScroll.h"
#include "richtext/ui/BaseRVFrm.h"
#include "richtext/ui/ZozaRizaActions.h"

#include <QPoint>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <Qt>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class TCustomZozaRizaEdit;
class TRVEditRVData;
class TRVGraphic;
class TRVPrint;
class TRVStyle;
class TZozaRizaEdit;

namespace session {

// Where the cell editors stand: each level's table item and cell, to open them again after a
// check's Undo closed them.
struct CellPlace {
    int ItemNo, Row, Col;
};

class Session {
public:
    Session(Input& in, bool verbose);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Plays the session and checks it; a failed check reports and traps.
    void Run();
    // The commands played so far.
    int Commands() const { return static_cast<int>(m_log.size()); }

    // Prints what broke with the session's set-up, its commands so far and the document, and
    // traps.
    [[noreturn]] void Fail(const std::string& what);

private:
    TZozaRizaEdit& Root() { return m_page->editor; }
    TCustomZozaRizaEdit& Inner();
    TRVEditRVData& Data();

    // ---- reporting (Session.cpp) ----
    // Fails unless the condition holds; with the RVF of the document expected, prints it first.
    void Expect(bool condition, const std::string& what, const std::string& expectedRVF = std::string());
    // Adds to the name of the command being played.
    void Note(const std::string& text);
    // What a control caught or the error box showed since the last look is a fault.
    void CheckNothingCaught();

    // ---- the window (Session.cpp) ----
    // The editor's window is the active one and the innermost editor has the keyboard, as after
    // the user's click back into the page.
    void Focus();
    // The copy that holds the current document and the other one.
    PageEditor& Copy() { return *m_copies[m_current]; }
    PageEditor& OtherCopy() { return *m_copies[1 - m_current]; }
    void CloseDialogs();
    // Read with its style tables into a new style sheet, the document saves the same RVF with
    // style tables (checked once for each version of the styles, and at the end).
    void CheckStyleTables();
    // The document saved as RTF (with the cell editors as they are) and opened again has the
    // same paragraphs with the same properties.
    void CheckRTFReadsBack();
    // The scratch editor emptied and put on a new page style sheet, which `sheet` then owns: the
    // read-backs reuse two editors made once rather than a new shown widget each.
    TZozaRizaEdit& Fresh(PageEditor& scratch, std::unique_ptr<TRVStyle>& sheet);
    // A number that changes whenever a text, paragraph or list style of the style sheet is
    // added, removed or changed: the sheet is compared with a copy taken when it last changed
    // (cheaper than saving its tables).
    int StylesVersion();
    // All that a full format of the document depends on: its RVF, the styles (their version),
    // the editor's margins, text widths and reading order, and the window's size. A copy that
    // was laid out for the same state needs no new reading. `rvf` is the document's RVF as
    // RVFOf(Root(), false) saves it now.
    std::string State(const std::string& rvf);
    // The copy after an input holds the document as it is: the one that already holds this state,
    // or the other one read afresh (the first read of each state is checked to save the same
    // RVF); then the document is checked against it. `rvf` is the document's RVF now.
    void CheckAfterInput(const std::string& rvf);

    // ---- the chain of cell editors (Session.cpp) ----
    void CloseCellEditors();
    std::vector<CellPlace> CellPath();
    // Opens the cell editors of the path again and puts the selection of the innermost one back.
    void Reopen(const std::vector<CellPlace>& path, const std::array<int, 4>& selection);
    std::array<int, 4> Selection();
    // With a cell editor open, Undo and Redo close it first by a posted call.
    void UndoOrRedo(bool redo);
    void RedoEverything();

    // ---- one input (Session.cpp) ----
    // How the check of an input's undo goes: Undo then Redo, or, after Ctrl+Z, Redo then Undo.
    enum class Inverse { None, Redo, Undo };
    // What an input is: an edit; an edit that may put back the very content it replaced (typing,
    // pasting or dropping over a selection, Replace); a command that may write files (which are
    // read back) but leaves the document; or one that may replace the document and begin a new
    // undo history.
    enum class Kind { Editing, Rewriting, Writing, Replacing };
    // An edit that replaces the selection, when there is one (it may then put back what it
    // replaces), or a plain edit.
    Kind EditOverSelection();
    // One user input (a key, a click or a drag, a tool bar command with its dialog): afterwards
    // everything is checked, and its Undo and Redo. An input makes one undo action, or as many
    // as `actions` where that is how the editor records it; one that changes nothing makes none.
    void Do(const std::function<void()>& work, Inverse inverse = Inverse::None, int actions = 1,
        Kind kind = Kind::Editing);
    // The actions the undo lists of the editor and of its open cell editors hold.
    int UndoSteps();
    // The actions their redo lists hold.
    int RedoSteps();
    // Undo of the input gives the document before it, laid out as a full format of it, and Redo
    // the document after it (after Ctrl+Z, Redo and Undo; after Ctrl+Shift+Z, Undo and Redo).
    void CheckUndoOfInput(
        const std::string& before, const std::string& after, PageEditor& beforeCopy, Inverse inverse, int actions);

    // ---- the starting document (Session_Start.cpp) ----
    // A user input that makes the starting document: nothing is checked yet.
    void TypeText(const char* utf8);
    void Paragraph();
    void LineBreak();
    void Trigger(TrvAction& action);
    // The parts chosen by the bits, made as a user makes them and laid out; nothing to undo.
    void Build(int parts);
    std::unique_ptr<TRVGraphic> Picture(int width, int height);
    // A footnote or an endnote at the caret: no tool bar has a button for notes, the user
    // inserts an RTF file that holds one (Insert File).
    void InsertNote(bool endnote);

    // ---- the commands (Session_Commands.cpp) ----
    // A key pressed and released in the widget that has the focus. A key that edits (a
    // character, Enter, Tab) pressed over a selection is two undo actions: the selection deleted
    // as the key goes down, then the key's own edit.
    void Key(int key, Qt::KeyboardModifiers modifiers, const QString& text, Inverse inverse = Inverse::None,
        Kind kind = Kind::Editing);
    void Type(const std::string& utf8);
    // A tool bar button clicked: the action triggered as its button triggers it.
    void Click(const char* name, TrvCustomAction& action, Inverse inverse = Inverse::None, Kind kind = Kind::Editing);
    void NextCommand();
    void EditKey();
    void CaretKey();
    void Mouse();
    void Resize();
    void Pick(const std::vector<Command>& commands);
    void Clipboard();
    void Insert();
    // New, Open, Save, Save As, Export, Print Preview, Print, Quick Print, Page Setup, with their
    // dialogs; the files they write are read back.
    void File();
    // Find, Find Next, Replace and Replace All through their dialogs: the text sought (and its
    // replacement) typed into the dialog, its options set, its button clicked.
    void FindReplace();

    Input& m_in;
    bool m_verbose;
    // The session's own folder: the documents the open dialogs offer, the files it saves, the
    // PDF it prints.
    QTemporaryDir m_folder;
    ChoosableFiles m_files;
    User m_user;
    ScopedDialogAnswerer m_useUser;
    qv::ScopedDialogProvider m_useProvider;
    StillClock m_clock;
    qv::ScopedClock m_useClock;
    // A printer that writes PDF, the only one there is.
    qv::TestPrinter m_printer;
    qv::FakePrinters m_printers;
    qv::ScopedPrinters m_usePrinters;
    // The header, footer and first page number are the run's; each session starts from those
    // the run had and leaves them so.
    THFInfo m_header;
    THFInfo m_footer;
    int m_firstPageNumber;
    bool m_fixedMetrics = false;
    bool m_flexible = false;
    bool m_checkRTF = true;
    bool m_checkSteps = true;
    int m_width = 784;
    QSize m_size;
    std::unique_ptr<TRVStyle> m_style;
    std::unique_ptr<PageEditor> m_page;
    // Two copies of the document laid out afresh from its RVF, taking turns: one holds the
    // document before the input, the other the one after it; the state (see State()) each was
    // laid out for, empty when none.
    std::array<std::unique_ptr<PageEditor>, 2> m_copies;
    std::array<std::string, 2> m_held;
    int m_current = 0;
    // Two scratch editors, each on a style sheet of its own: one for the document read with its
    // style tables (and the document a command's files must hold), one for the files and the
    // RTF read back.
    std::unique_ptr<TRVStyle> m_styledStyle;
    std::unique_ptr<PageEditor> m_styledCopy;
    std::unique_ptr<TRVStyle> m_readStyle;
    std::unique_ptr<PageEditor> m_readCopy;
    // The styles as they were when StylesVersion() last found them changed, and that version.
    std::unique_ptr<TRVStyle> m_stylesSeen;
    int m_stylesVersion = 0;
    // The styles' version whose RVF with style tables was last checked to read back.
    int m_styledChecked = -1;
    std::unique_ptr<Checks> m_checks;
    std::unique_ptr<ReadBack> m_readBack;
    // The page's print component and control panel, set up as the page sets them up.
    std::unique_ptr<TRVPrint> m_print;
    qv::TColorDialog m_colorDialog;
    std::unique_ptr<TRVAControlPanel> m_panel;
    // The document that undoing everything gives: the starting one, or the one New or Open made.
    std::string m_first;
    std::unique_ptr<Pointer> m_pointer;
    std::unique_ptr<ToolBars> m_bars;
    TRVCaughtExceptionObserver m_previousObserver;
    std::vector<std::string> m_caught;
    int m_step = -1;
    std::string m_built;
    std::string m_command;
    std::vector<std::string> m_log;
};

} // namespace session
