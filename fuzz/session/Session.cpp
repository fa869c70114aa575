// An editing session: its set-up, the run, the failure report, the cell editors and the check of
// each input's Undo and Redo.
#include "fuzz/session/Session.h"

#include "app/unitPublic.h"
#include "fuzz/session/Files.h"
#include "fuzz/session/Reading.h"
#include "richtext/core/RVLayoutInfo.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/edit/RVEditScopes.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/ListGalleryRVFrm.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace session {

// Drives one shown editor with commands decoded from the input bytes and compares it after each
// with a copy laid out afresh from its saved RVF. Commands go through Do(), which saves the
// document before and after the work, lets CheckAfterInput() bring one of two alternating copies
// up to date and passes edits to CheckUndoOfInput(). Run() builds the first document, plays
// commands until the input ends, then undoes and redoes the whole history. m_first, m_held and
// m_current carry the state from one command to the next. A failed check ends in Fail(), which
// prints the command log and traps.
Session::Session(Input& in, bool verbose)
    : m_in(in)
    , m_verbose(verbose)
    , m_files(SessionFiles(m_folder.path().toStdString()))
    , m_user(in, m_files, [this](const std::string& text) { Note(text); })
    , m_useUser(m_user)
    , m_useProvider(m_user)
    , m_useClock(m_clock)
    , m_usePrinters(m_printers)
    , m_header(GetHeaderInfo())
    , m_footer(GetFooterInfo())
    , m_firstPageNumber(FirstPageNumber)
{
    // An A4 sheet at 600 pixels per inch. A printer is known by its address and its name: each
    // session's goes by a name of its own, so that none takes what an earlier one kept.
    static int sessions = 0;
    m_printer.PrinterName = "Session printer " + std::to_string(++sessions);
    m_printer.PdfPath = m_folder.filePath("printed.pdf").toStdString();
    m_printers.Paper = qv::PrinterPaper {4961, 7016, 600, 600};
    m_printers.Device = &m_printer;
    // One byte sets up the window: bit 0 takes fixed metrics, bits 1 and 2 index the widths, and
    // bit 3 makes the text width follow the window. For 13 (binary 1101) that gives fixed metrics,
    // widths[2] = 200, a flexible width and a window of 260 by 240.
    const std::uint8_t setup = in.Byte();
    static const int widths[] = {784, 360, 200, 560};
    m_fixedMetrics = setup & 1;
    m_width = widths[(setup >> 1) & 3];
    m_flexible = setup & 8;
    m_size = QSize(m_width + 60, 240);
    m_style = PageStyleSheet();
    m_page = std::make_unique<PageEditor>(*m_style, m_fixedMetrics, m_width, m_flexible, m_size, true);
    // Both copies stand on the page's own style sheet, so RVF saved without style tables keeps its
    // meaning when read into them. The scratch editors below get sheets of their own, because
    // Fresh() replaces those.
    for (auto& copy : m_copies)
        copy = std::make_unique<PageEditor>(*m_style, m_fixedMetrics, m_width, m_flexible, m_size, false);
    m_styledStyle = PageStyleSheet();
    m_styledCopy = std::make_unique<PageEditor>(*m_styledStyle, true, m_width, m_flexible, m_size, false);
    m_readStyle = PageStyleSheet();
    m_readCopy = std::make_unique<PageEditor>(*m_readStyle, true, m_width, m_flexible, m_size, false);
    m_checks = std::make_unique<Checks>(Root(), *m_style, [this](const std::string& what) { Fail(what); });
    m_readBack = std::make_unique<ReadBack>([this]() -> TZozaRizaEdit& { return Fresh(*m_readCopy, m_readStyle); },
        [this](const std::string& what) { Fail(what); });
    m_print = std::make_unique<TRVPrint>();
    SetUpPublicationPrint(*m_print);
    m_readBack->Print = m_print.get();
    m_panel = std::make_unique<TRVAControlPanel>();
    SetUpPublicationControlPanel(*m_panel, Root(), *m_print, &m_colorDialog);
    m_pointer = std::make_unique<Pointer>(Root(), m_in);
    m_bars = std::make_unique<ToolBars>(Root());
    // Exceptions that controls catch themselves would otherwise go unseen: they are gathered here
    // and looked at by CheckNothingCaught().
    m_previousObserver = SetCaughtExceptionObserver([this](const std::string& what) { m_caught.push_back(what); });
    // The gallery's presets are the run's: each session starts from the factory ones.
    FreeGalleryPresets();
    m_user.Verbose = verbose;
    // A comma-separated list of checks to leave out. The commas added at both ends let a word
    // match only as a whole: "rtf,levels" becomes ",rtf,levels,", which turns off the RTF and the
    // levels checks and leaves the steps check on. A space after a comma would keep a word from
    // matching.
    if (const char* skip = std::getenv("QV_SESSION_SKIP")) {
        const std::string skipped = std::string(",") + skip + ",";
        m_checkRTF = skipped.find(",rtf,") == std::string::npos;
        m_checkSteps = skipped.find(",steps,") == std::string::npos;
        m_readBack->RTF = m_checkRTF;
        m_checks->Levels = skipped.find(",levels,") == std::string::npos;
    }
    Focus();
}

Session::~Session()
{
    // The cell editor goes before its table, the dialogs before their actions.
    try {
        CloseCellEditors();
        m_bars.reset();
        // Lets the calls posted by the closing run while the editor they concern still exists.
        Pump();
    } catch (...) {
    }
    // Reached even when the closing threw, as the exception is swallowed above. The observer
    // captures this session, so it has to be taken off before the session is gone.
    SetCaughtExceptionObserver(m_previousObserver);
    GetHeaderInfo() = m_header;
    GetFooterInfo() = m_footer;
    FirstPageNumber = m_firstPageNumber;
}

// Looked up anew on each call, since the innermost editor changes as cell editors open and close.
// Do not keep the reference across Pump(), Undo or Redo.
TCustomZozaRizaEdit& Session::Inner() { return *Root().GetInnermostEditor(); }

TRVEditRVData& Session::Data() { return Inner().EditData(); }

void Session::Run()
{
    Build(m_in.Byte() | (m_in.Byte() << 8));
    m_first = RVFOf(Root(), false);
    // Copy 0 starts as the holder of the current document. Its state is recorded after the check,
    // so CheckAfterInput() can go on using it for as long as State() gives the same string.
    m_current = 0;
    m_checks->CheckAll(Copy().editor);
    m_held[m_current] = State(m_first);
    CheckStyleTables();
    // The session goes on as long as its input: every byte is a command or an answer.
    for (int step = 0; !m_in.AtEnd(); ++step) {
        m_step = step;
        // Emptied before anything can call Note(), so that the name belongs to this command alone.
        // It joins m_log only once the command has passed, which is why Fail() prints the running
        // command apart from the list.
        m_command.clear();
        Focus();
        NextCommand();
        CheckStyleTables();
        m_log.push_back(m_command);
        if (m_verbose) {
            std::string dump;
            Dump(Root().RVData(), dump, 0);
            std::fprintf(stderr, "step %d: %s\n%s", step, m_command.c_str(), dump.c_str());
        }
    }
    // Failures from here on belong to no command, and the report shows them as step -1.
    m_step = -1;
    m_command = "the end of the session";
    CloseDialogs();
    // What was undone last is redone first: the last document is the one with everything
    // redone.
    PaintingPaused paused(Root());
    RedoEverything();
    const std::string last = RVFOf(Root(), false);
    // The bound turns a history that never runs out into a reported failure instead of a hang.
    for (int guard = 0; Root().CanUndo() != rvukNone; ++guard) {
        if (guard > 100000)
            Fail("Undo never ends");
        UndoOrRedo(false);
    }
    Expect(RVFOf(Root(), false) == m_first, "undoing everything does not give the first document", m_first);
    RedoEverything();
    Expect(RVFOf(Root(), false) == last, "redoing everything does not give the last document", last);
    m_checks->CheckAll(Copy().editor);
    // StylesVersion() counts from 1, so -1 matches no version and forces one more reading of the
    // style tables, even if the styles have not changed since the last one.
    m_styledChecked = -1;
    CheckStyleTables();
    if (m_checkRTF) {
        // This last round is made with no cell editor open, which the checks after single commands
        // do not ensure.
        CloseCellEditors();
        CheckRTFReadsBack();
    }
}

// Never returns, and callers rely on it: they go on to use a scratch editor right after a failed
// load without a return of their own.
void Session::Fail(const std::string& what)
{
    std::fprintf(stderr, "\nediting session fault at step %d (%s): %s\n", m_step, m_command.c_str(), what.c_str());
    std::fprintf(stderr, "setup: %s metrics, text width %d%s; the commands:\n", m_fixedMetrics ? "fixed" : "screen",
        m_width, m_flexible ? " following the window" : "");
    std::fprintf(stderr, "  %s\n", m_built.c_str());
    for (std::size_t i = 0; i < m_log.size(); ++i)
        std::fprintf(stderr, "  %zu: %s\n", i, m_log[i].c_str());
    std::string dump;
    // A damaged document may make the dump itself throw. The placeholder then stands in for it, so
    // that the report is still completed and the trap reached.
    try {
        Dump(Root().RVData(), dump, 0);
    } catch (...) {
        dump = "(the document cannot be read)\n";
    }
    std::fprintf(stderr, "the document:\n%s", dump.c_str());
    std::fflush(stderr);
    __builtin_trap();
}

void Session::Expect(bool condition, const std::string& what, const std::string& expectedRVF)
{
    if (condition)
        return;
    // The expected document is dumped in the same form as Fail() dumps the actual one, so that the
    // two can be compared. An empty string means that there is none to show.
    if (!expectedRVF.empty()) {
        std::string dump;
        PageEditor shown(*m_style, true, m_width, m_flexible, m_size, false);
        if (LoadRVF(shown.editor, expectedRVF))
            Dump(shown.editor.RVData(), dump, 0);
        else
            dump = "(does not read: " + std::to_string(expectedRVF.size()) + " bytes)\n";
        std::fprintf(stderr, "the document expected:\n%s", dump.c_str());
    }
    Fail(what);
}

// Called by the command first and then by m_user through the callback given to it in the
// constructor, so what the simulated user does is appended, after a comma, to the command that
// caused it.
void Session::Note(const std::string& text)
{
    if (!m_command.empty())
        m_command += ", ";
    m_command += text;
}

void Session::CheckNothingCaught()
{
    // m_caught is not emptied here, because its first entry already ends the run in Fail().
    if (!m_caught.empty())
        Fail("a control caught an exception: " + m_caught.front());
    if (!m_user.ShownErrors().empty())
        Fail("the error box showed: " + m_user.ShownErrors().front());
}

void Session::Focus()
{
    QApplication::setActiveWindow(&Root());
    Inner().setFocus(Qt::OtherFocusReason);
    Pump();
}

void Session::CloseDialogs()
{
    if (m_bars->rvActionFind1->DialogShown())
        m_bars->rvActionFind1->CloseDialog();
    if (m_bars->rvActionReplace1->DialogShown())
        m_bars->rvActionReplace1->CloseDialog();
    Pump();
    while (m_user.AnswerPalette()) {
    }
}

void Session::CheckStyleTables()
{
    // Saving the style tables costs more than the rest of the check: they are read back once
    // for each version of the styles (the document is read back without them after every
    // change, into the copies).
    const int version = StylesVersion();
    if (version == m_styledChecked)
        return;
    const std::string styled = RVFOf(Root(), true);
    // Read onto a new sheet, so that the styles can come only from the tables in the RVF and not
    // from the page's sheet.
    TZozaRizaEdit& styledCopy = Fresh(*m_styledCopy, m_styledStyle);
    if (!LoadRVF(styledCopy, styled))
        Fail("the RVF with style tables does not read back");
    m_checks->RequireSameRVF(styledCopy, styled, true);
    m_styledChecked = version;
}

int Session::StylesVersion()
{
    // Names are compared besides IsEqualTo(), so a renamed style counts as a change even when its
    // properties stay equal.
    auto same = [](const TCustomRVInfos& a, const TCustomRVInfos& b) {
        if (a.Count() != b.Count())
            return false;
        for (int i = 0; i < a.Count(); ++i)
            if (!a.Entry(i).IsEqualTo(b.Entry(i), false, true) || a.Entry(i).StyleName() != b.Entry(i).StyleName())
                return false;
        return true;
    };
    // Compared without the list styles' identifiers, which asking for would make.
    if (m_stylesSeen && same(m_stylesSeen->TextStyles(), m_style->TextStyles())
        && same(m_stylesSeen->ParaStyles(), m_style->ParaStyles())
        && same(m_stylesSeen->ListStyles(), m_style->ListStyles()))
        return m_stylesVersion;
    if (!m_stylesSeen)
        m_stylesSeen = std::make_unique<TRVStyle>();
    // The kept copy is brought up to date before the number rises, so calls with no style change
    // between them return the same number. The number only grows: a style added and then undone,
    // with a call after each, goes from 1 to 2 to 3 and not back to 1.
    m_stylesSeen->TextStyles().Assign(m_style->TextStyles());
    m_stylesSeen->ParaStyles().Assign(m_style->ParaStyles());
    m_stylesSeen->ListStyles().Assign(m_style->ListStyles());
    return ++m_stylesVersion;
}

void Session::CheckRTFReadsBack() { m_readBack->CheckRTF(Root(), *m_style); }

TZozaRizaEdit& Session::Fresh(PageEditor& scratch, std::unique_ptr<TRVStyle>& sheet)
{
    TZozaRizaEdit& editor = scratch.editor;
    // The editor is emptied while its old sheet is still there for its items to refer to. The new
    // sheet is attached before the move destroys the old one, so the editor never points at a
    // deleted sheet. Whatever the scratch editor held is lost, so a caller must be done with it
    // before the next call for the same editor.
    editor.Clear();
    std::unique_ptr<TRVStyle> fresh = PageStyleSheet();
    editor.SetStyle(fresh.get());
    sheet = std::move(fresh);
    return editor;
}

std::string Session::State(const std::string& rvf)
{
    TRVBytesStream layout;
    Root().CreateLayoutInfo()->SaveToStream(layout, false, false);
    const QSize size = Root().size();
    // The zero characters keep neighbouring fields apart: without them version 1 with options 23
    // would look like version 12 with options 3.
    return std::to_string(StylesVersion()) + '\0' + std::to_string(static_cast<unsigned>(Root().Options)) + '\0'
        + rvf + '\0' + std::string(layout.Bytes()) + '\0'
        + std::to_string(size.width()) + 'x' + std::to_string(size.height());
}

void Session::CheckAfterInput(const std::string& rvf)
{
    const std::string state = State(rvf);
    // There are three cases. If the current copy already matches, nothing is read. If the other
    // one matches, as it may after an Undo, only the turn changes. Otherwise the other copy is
    // read afresh, which leaves the one with the document before the command untouched for
    // CheckUndoOfInput().
    if (state != m_held[m_current]) {
        m_current = 1 - m_current;
        if (state != m_held[m_current]) {
            // Emptied before the reading, so that a copy whose reading did not finish can't pass
            // for a match later.
            m_held[m_current].clear();
            m_checks->ReadCopy(Copy().editor, rvf);
            m_held[m_current] = state;
        }
    }
    m_checks->CheckState(Copy().editor, "after the command");
}

void Session::CloseCellEditors()
{
    // Only the root's tables are searched: a deeper cell editor belongs to a table inside the
    // outer one.
    TRVEditRVData& data = Root().EditData();
    for (int i = 0; i < data.GetItemCount(); ++i)
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i))) {
            int row = -1, col = -1;
            if (table->GetEditedCell(row, col))
                table->DestroyInplaceEditor(true);
        }
    Pump();
}

// Walks from the root inwards. Each item number counts within its own level: {3, 0, 1} then {0, 2,
// 2} means row 0, column 1 of the table at item 3 of the root and, inside that cell, row 2, column
// 2 of the table at item 0. The walk stops at a level where no table reports an edited cell.
std::vector<CellPlace> Session::CellPath()
{
    std::vector<CellPlace> path;
    TCustomZozaRizaEdit* e = &Root();
    while (TCustomZozaRizaEdit* inner = e->InplaceEditEditor()) {
        TRVEditRVData& data = e->EditData();
        bool found = false;
        for (int i = 0; i < data.GetItemCount() && !found; ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i))) {
                int row = -1, col = -1;
                if (table->GetEditedCell(row, col)) {
                    path.push_back({i, row, col});
                    found = true;
                }
            }
        if (!found)
            break;
        e = inner;
    }
    return path;
}

void Session::Reopen(const std::vector<CellPlace>& path, const std::array<int, 4>& selection)
{
    for (const CellPlace& place : path) {
        // The pointer difference is the level's index, so levels still open are skipped. With one
        // editor open, index 0 is passed over (1 > 0) and index 1 is opened (1 > 1 is false).
        if (CellPath().size() > static_cast<std::size_t>(&place - path.data()))
            continue;
        // Data() now means the cell opened in the round before, so the path has to be followed
        // from the outside in.
        TRVEditRVData& data = Data();
        if (place.ItemNo >= data.GetItemCount())
            return;
        auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(place.ItemNo));
        if (!table || place.Row >= table->RowCount() || place.Col >= table->ColCount()
            || !table->GetCell(place.Row, place.Col))
            return;
        table->EditCell(place.Row, place.Col);
        Pump();
    }
    // With fewer or more levels open than before, the selection's item numbers would refer to
    // another document.
    if (CellPath().size() != path.size())
        return;
    TRVEditRVData& data = Data();
    const int count = data.GetItemCount();
    // Both ends must name an existing item and an offset within it. The -1 that Selection() starts
    // from is turned down here, and the selection is then left alone.
    auto valid = [&](int itemNo, int offs) {
        return itemNo >= 0 && itemNo < count && offs >= data.GetOffsBeforeItem(itemNo)
            && offs <= data.GetOffsAfterItem(itemNo);
    };
    if (valid(selection[0], selection[1]) && valid(selection[2], selection[3])) {
        data.SetSelectionBounds(selection[0], selection[1], selection[2], selection[3]);
        Inner().Invalidate();
    }
    Focus();
}

std::array<int, 4> Session::Selection()
{
    std::array<int, 4> s {-1, 0, -1, 0};
    Data().GetSelectionBounds(s[0], s[1], s[2], s[3], false);
    return s;
}

Session::Kind Session::EditOverSelection()
{
    // Callers pass the result as an argument of Do(), so the selection is looked at before the
    // work can change it.
    return Data().SelectionExists(false, true) ? Kind::Rewriting : Kind::Editing;
}

void Session::UndoOrRedo(bool redo)
{
    redo ? Root().Redo() : Root().Undo();
    Pump();
    CheckNothingCaught();
}

void Session::RedoEverything()
{
    for (int guard = 0; Root().CanRedo() != rvukNone; ++guard) {
        if (guard > 100000)
            Fail("Redo never ends");
        UndoOrRedo(true);
    }
}

int Session::UndoSteps()
{
    // Summed over the whole chain, since a step may be recorded at any open level.
    int steps = 0;
    for (TCustomZozaRizaEdit* editor = &Root(); editor; editor = editor->InplaceEditEditor())
        steps += editor->EditData().FUndoList->Count();
    return steps;
}

int Session::RedoSteps()
{
    int steps = 0;
    for (TCustomZozaRizaEdit* editor = &Root(); editor; editor = editor->InplaceEditEditor())
        steps += editor->EditData().FRedoList->Count();
    return steps;
}

void Session::Do(const std::function<void()>& work, Inverse inverse, int actions, Kind kind)
{
    const std::string before = RVFOf(Root(), false);
    const int stepsBefore = UndoSteps();
    const int redoBefore = RedoSteps();
    const bool writing = kind == Kind::Writing || kind == Kind::Replacing;
    const FolderFiles filesBefore = writing ? FilesIn(m_files.Folder) : FolderFiles();
    // The document the files will hold, on a style sheet of its own: New and Open take the
    // styles their new document does not use out of the editor's.
    TZozaRizaEdit* saved = nullptr;
    if (writing) {
        // This scratch editor stays untouched until CheckFiles() below, as the files and the RTF
        // are read into m_readCopy instead.
        saved = &Fresh(*m_styledCopy, m_styledStyle);
        if (!LoadRVF(*saved, RVFOf(Root(), true)))
            Fail("the document's RVF with style tables does not read back");
    }
    // Otherwise the page range of an earlier print would be taken for this command's.
    m_user.Printed.reset();
    try {
        work();
        Pump();
        // Palettes are answered after the work has returned, and what the answers set off is
        // pumped through, so that `after` below includes their effect.
        while (m_user.AnswerPalette()) {
        }
        Pump();
    } catch (const std::exception& error) {
        Fail(std::string("the command raised: ") + error.what());
    }
    CheckNothingCaught();
    const std::string after = RVFOf(Root(), false);
    // The copies take turns: the one that holds the document before the input stays as it is.
    PageEditor& beforeCopy = Copy();
    // This may switch m_current, which is why beforeCopy was taken first. If the state has not
    // changed, both names mean the same copy.
    CheckAfterInput(after);
    if (writing) {
        // What was written holds the document before the command: New and Open save the
        // document they replace.
        const bool everyPage = !m_user.Printed || *m_user.Printed == qv::PrintRange::All;
        m_readBack->CheckFiles(m_files.Folder, filesBefore, *saved, *m_styledStyle, everyPage);
        CheckNothingCaught();
    }
    // A new document: undoing everything from now on gives this one.
    const bool newHistory = kind == Kind::Replacing && UndoSteps() == 0 && Root().CanRedo() == rvukNone;
    if (newHistory)
        m_first = after;
    if (after != before && m_checkRTF)
        CheckRTFReadsBack();
    // With no step to undo, the check below would report that the command left nothing to undo.
    if (newHistory)
        return;
    // Redo takes its step off the redo list onto the undo list: the step of an edit that put
    // back what it replaced puts it back again and changes nothing either.
    const bool redid = inverse == Inverse::Undo && UndoSteps() - stepsBefore == redoBefore - RedoSteps();
    // A changed document is always checked; an unchanged one only if a step was added that may
    // rightly change nothing. For Ctrl+Shift+Z with 4 undo and 2 redo steps before and 5 and 1
    // after, both differences are 1, so it counts as a redo. With nothing to redo both are 0, and
    // the comparison of the step counts keeps it out.
    if (after != before || ((kind == Kind::Rewriting || redid) && UndoSteps() > stepsBefore))
        CheckUndoOfInput(before, after, beforeCopy, inverse, actions);
    else if (m_checkSteps && UndoSteps() > stepsBefore)
        // Ctrl+Z would then seem to do nothing.
        Fail("the command changed nothing and added an undo step");
}

void Session::CheckUndoOfInput(
    const std::string& before, const std::string& after, PageEditor& beforeCopy, Inverse inverse, int actions)
{
    // Asked only of ordinary inputs: after an Undo the history may well be used up.
    if (inverse == Inverse::None && Root().CanUndo() == rvukNone)
        Fail("the command changed the document and left nothing to undo");
    const bool redoFirst = inverse == Inverse::Redo;
    // The checks' Undo and Redo paint nothing: the user's own commands paint the editor.
    PaintingPaused paused(Root());
    // Taken before the first step back, which closes the cell editors. Reopen() restores both, so
    // that the next command starts where this one left the user.
    const std::vector<CellPlace> path = CellPath();
    const std::array<int, 4> selection = Selection();
    int steps = 0;
    std::string now;
    // Goes back at least one step, so that a step which changed nothing is tried too, and at most
    // `actions`, stopping as soon as the earlier document is there. The count in `steps` is then
    // what has to be replayed to return.
    do {
        UndoOrRedo(redoFirst);
        ++steps;
        now = RVFOf(Root(), false);
    } while (steps < actions && now != before);
    Expect(now == before,
        redoFirst ? "Redo after Ctrl+Z does not give the document before it"
                  : inverse == Inverse::Undo ? "Undo after Ctrl+Shift+Z does not give the document before it"
                                             : "Undo of the command does not give the document before it",
        before);
    m_checks->CheckState(beforeCopy.editor, redoFirst ? "after Redo of Ctrl+Z" : "after Undo of the command");
    for (int k = 0; k < steps; ++k)
        UndoOrRedo(!redoFirst);
    Expect(RVFOf(Root(), false) == after,
        redoFirst ? "Undo after that Redo does not give the document after Ctrl+Z"
                  : "Redo of the command does not give the document after it",
        after);
    m_checks->CheckState(Copy().editor, redoFirst ? "after Undo of that Redo" : "after Redo of the command");
    Reopen(path, selection);
    CheckNothingCaught();
    m_checks->CheckState(Copy().editor, "with the cell editors opened again");
}

} // namespace session
