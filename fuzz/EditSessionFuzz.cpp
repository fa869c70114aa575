// Fuzz target for long editing sessions played as a user plays them. The first bytes choose a
// small starting document (text in several scripts, lists on two levels, pictures, a horizontal
// line, a page break, notes, a table with merged cells), the page width, whether the text follows
// the window's width and whether text is measured with the screen's fonts or with fixed metrics;
// every following byte group is one user command sent to a live, shown editor: keys with the text
// the platform gives them, the mouse (clicks on characters, drags, double clicks, cell ranges,
// column and row borders dragged), the tool bars' actions with their dialogs, palettes, message
// boxes and file dialogs answered from the bytes (fuzz/session/User.cpp), find and replace through
// their dialogs, Undo and Redo by keys and buttons, resizing the window, an input method, and the
// file and print commands (New, Open, Save, Save As, Export, Print Preview, Print, Quick Print,
// Page Setup) on files in a folder of the session's own and a printer that writes PDF. The
// editor, its style sheet, print component and control panel are set up as the publication's.
//
// After every input: nothing was thrown, caught by a control's handler or shown in the program's
// error box (a dialog's own boxes are answered as the user answers them); in every document the
// first item starts a paragraph, an item that continues a paragraph has its paragraph style, an
// item that takes a whole line shares its paragraph with nothing, a list marker starts its
// paragraph, the numbering lists hold exactly the document's markers and numbered items and no
// others, every table's grid is sound; the caret is drawn where its stop is; the layout, the edited
// cell's included, equals a full format of a copy, piece by piece with each piece's reading level,
// and so do the numbers of markers, sequences and notes; each piece has the reading level that the
// Unicode algorithm (ICU) gives its characters; the RVF read back saves the same bytes, with and
// without style tables; the RTF of a document the input changed reads back with the same paragraphs
// and properties; every file a command wrote reads back (RVF to the same document and bytes, RTF to
// the same paragraphs, text holds the document's own text as its items give it and reads back to
// the same text, an HTML page that xmllint reads without a complaint, a printed PDF with every
// character of the document's text); a command that changes nothing adds
// no undo step; Undo of the input gives the document before it, laid out as a full format does, and
// Redo the document after it (after Ctrl+Z, Redo and Undo; after Ctrl+Shift+Z, Undo and Redo),
// whether cell editors open or close meanwhile. At the end, undoing everything gives the first
// document (the last one New or Open made), redoing everything the last, and the RTF of the last
// document reads back with the same paragraphs and properties. A failed check prints what broke and
// the commands so far, and traps.
//
// QV_SESSION_VERBOSE=1 in the environment prints every command and the document after it;
// QV_SESSION_SUMMARY=1 prints how many commands each session played (fuzz/session/measure.sh).
// QV_SESSION_SKIP lists checks a campaign passes over while their known faults are being mended,
// separated by commas: "rtf" (the RTF read back, of the document and of the files saved), "levels"
// (the reading levels), "steps" (the undo step of a command that changes nothing).
#include "fuzz/session/Session.h"

#include "platform/Application.h"
#include "platform/Clipboard.h"
#include "richtext/ui/RVALocalize.h"

#include <QThreadPool>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

using session::Input;
using session::Session;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The program's application object: an exception that a handler lets through ends at the
    // delivery of its event and shows in the error box, as in the program.
    static qv::Application* application = new qv::Application(*argc, *argv);
    (void)application;
    // Qt's raster engine splits a fill of a hundred lines or more (a scroll bar's groove) among
    // the threads of the global pool and waits for them; under the sanitizers starting and
    // waking them cost more than the fills, which come out the same with one thread.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // The page's dialogs and boxes speak Czech, as in the program.
    InitializeMessageLanguages();
    ActivateMessageLanguage("Czech");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    static const bool verbose = std::getenv("QV_SESSION_VERBOSE") != nullptr;
    static const bool summary = std::getenv("QV_SESSION_SUMMARY") != nullptr;
    // Every session starts with an empty clipboard.
    {
        qv::ClipboardGuard clipboard;
        clipboard.Clear();
        clipboard.Close();
    }
    Input in(data, size);
    Session session(in, verbose);
    try {
        session.Run();
    } catch (const std::exception& error) {
        // The target's own checks and its end phase raise too: reported with the commands.
        session.Fail(std::string("the session's checks raised: ") + error.what());
    } catch (...) {
        session.Fail("the session's checks raised an exception of no known kind");
    }
    if (summary)
        std::fprintf(stderr, "session: %d commands played\n", session.Commands());
    return 0;
}
