// The commands of an editing session: the input's bytes decoded into keys, the mouse, the tool
// bars' commands, find and replace, undo and redo, resizing and an input method.
#include "fuzz/session/Session.h"

#include "platform/FindDialogs.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/table/RVTable.h"
#include "tests/support/TypedKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <iterator>
#include <string>

namespace session {

namespace {

// Text typed in the scripts the users write in; each word is typed key by key.
const char* const Words[] = {
    "a",
    "Xy",
    " ",
    ", ",
    "word ",
    "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88",  // Žluťoučký kůň
    "\xD0\xB6\xD1\x83\xD0\xBA ",                                  // жук
    "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1",           // Ελλάδα
    "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",                           // שלום
    "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",                   // مرحبا
    "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87",  // नमस्ते
    "\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2",          // ภาษา
    "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA",          // 漢字かな
    "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",                       // 한국어
    "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",          // emoji, a skin tone
    "e\xCC\x81",                                                  // e and a combining acute
};

// What find and replace look for and put in.
const char* const FindTexts[] = {"a", "word", "\xC5\xBDlu", "\xD0\xB6\xD1\x83\xD0\xBA", "e", " ", "Xy"};
const char* const ReplaceTexts[] = {"", "b", "WORD", "\xD1\x84", "\xE6\xBC\xA2", "ab cd"};

// Window sizes the user drags the editor to.
const QSize WindowSizes[] = {{844, 240}, {420, 240}, {260, 300}, {620, 160}, {180, 400}, {1000, 600}, {120, 120},
    {500, 90}};

} // namespace

// The number of undo actions is worked out before the press, while the selection still stands. An
// "a" typed over a selected word gives 2 and Rewriting; Delete over the same word is in the list,
// so it gives 1 and the kind passed in. Ctrl or Alt also rules out the count of two.
void Session::Key(int key, Qt::KeyboardModifiers modifiers, const QString& text, Inverse inverse, Kind kind)
{
    static const int keepsSelection[] = {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Escape, Qt::Key_Insert,
        Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp,
        Qt::Key_PageDown};
    const bool editsOverSelection = !(modifiers & (Qt::ControlModifier | Qt::AltModifier))
        && std::find(std::begin(keepsSelection), std::end(keepsSelection), key) == std::end(keepsSelection)
        && !Data().PartialSelectedItem && Data().SelectionExists(true, false);
    Do(
        [&] {
            // The focus may be in a cell editor, so the key goes to the focused widget and not
            // simply to the root. If the focus is in another window, such as a find dialog left
            // open, the innermost editor takes the key instead.
            QWidget* target = QApplication::focusWidget();
            if (!target || target->window() != &Root())
                target = &Inner();
            session::KeyClick(target, key, modifiers, text);
        },
        inverse, editsOverSelection ? 2 : 1, editsOverSelection ? Kind::Rewriting : kind);
}

// Each key is an input of its own and runs through Do() separately, so "word " is checked five
// times. Only the first key can meet a selection left by an earlier command.
void Session::Type(const std::string& utf8)
{
    ForEachTypedKey(utf8, [this](int key, const QString& text) { Key(key, Qt::NoModifier, text); });
}

void Session::Click(const char* name, TrvCustomAction& action, Inverse inverse, Kind kind)
{
    // Noted before the work starts, so that a failure during the action already carries its name.
    Note(name);
    Do([&] { action.trigger(); }, inverse, 1, kind);
}

void Session::NextCommand()
{
    // A command byte from 252 up is one of the file and print commands, which take seconds each
    // (files read back, pages printed and read with pdftotext): they come about once in 64.
    const std::uint8_t command = m_in.Byte();
    if (command >= 252) {
        File();
        return;
    }
    // The 252 values left divide evenly: 18 cases get 14 values each. Typing has two cases and so
    // comes up twice as often as the others. The default branch is case 17 alone, and a new case
    // needs a new divisor.
    switch (command % 18) {
    case 0:
    case 1: {
        const std::string word = Words[m_in.Pick(std::size(Words))];
        Note("type \"" + word + "\"");
        Type(word);
        break;
    }
    case 2: EditKey(); break;
    case 3: CaretKey(); break;
    case 4: Mouse(); break;
    case 5: Clipboard(); break;
    case 6: Pick(m_bars->TextCommands()); break;
    case 7: Pick(m_bars->ParagraphCommands()); break;
    case 8: Pick(m_bars->ListCommands()); break;
    case 9: Insert(); break;
    case 10: Pick(m_bars->TableCommands()); break;
    case 11: Pick(m_bars->DocumentCommands()); break;
    case 12: FindReplace(); break;
    case 13:
        Note("ctrl+z");
        // The text is the control character that goes with the key press. Inverse::Redo makes the
        // check go back by Redo first, since the document before a Ctrl+Z lies ahead in the
        // history.
        Key(Qt::Key_Z, Qt::ControlModifier, QString(QChar(0x1A)), Inverse::Redo);
        break;
    case 14:
        Note("ctrl+shift+z");
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(0x1A)), Inverse::Undo);
        break;
    case 15:
        // The tool bar's counterparts of the two shortcuts above, checked in the same directions.
        if (m_in.Byte() & 1)
            Click("Redo", *m_bars->rvActionRedo1, Inverse::Undo);
        else
            Click("Undo", *m_bars->rvActionUndo1, Inverse::Redo);
        break;
    case 16: Resize(); break;
    default: {
        const std::string text = Words[m_in.Pick(std::size(Words))];
        Note("input method \"" + text + "\"");
        // The text is first shown as being composed and then committed, in the order an input
        // method uses. It arrives in one piece, so it is expected to be a single undo action even
        // over a selection, where a typed character may take two.
        Do([&] {
            const QString composed = QString::fromStdString(text);
            QInputMethodEvent preedit(composed, {});
            QApplication::sendEvent(&Inner(), &preedit);
            QInputMethodEvent commit;
            commit.setCommitString(composed);
            QApplication::sendEvent(&Inner(), &commit);
        }, Inverse::None, 1, EditOverSelection());
    }
    }
}

void Session::EditKey()
{
    struct Edit {
        const char* Name;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        const char* Text;
    };
    // Key() tells these apart over a selection: Enter, Shift+Enter and Tab count as two undo
    // actions, while Backspace, Delete and Escape are in its list and count as one.
    static const Edit edits[] = {
        {"enter", Qt::Key_Return, Qt::NoModifier, "\r"},
        {"shift+enter", Qt::Key_Return, Qt::ShiftModifier, "\r"},
        {"backspace", Qt::Key_Backspace, Qt::NoModifier, "\b"},
        {"ctrl+backspace", Qt::Key_Backspace, Qt::ControlModifier, "\x7f"},
        {"delete", Qt::Key_Delete, Qt::NoModifier, "\x7f"},
        {"ctrl+delete", Qt::Key_Delete, Qt::ControlModifier, "\x7f"},
        {"tab", Qt::Key_Tab, Qt::NoModifier, "\t"},
        {"escape", Qt::Key_Escape, Qt::NoModifier, "\x1b"},
    };
    const Edit& e = edits[m_in.Pick(std::size(edits))];
    Note(e.Name);
    Key(e.Key, e.Modifiers, QString::fromLatin1(e.Text));
}

void Session::CaretKey()
{
    struct Caret {
        const char* Name;
        int Key;
    };
    static const Caret keys[] = {
        {"left", Qt::Key_Left}, {"right", Qt::Key_Right}, {"up", Qt::Key_Up}, {"down", Qt::Key_Down},
        {"home", Qt::Key_Home}, {"end", Qt::Key_End}, {"page up", Qt::Key_PageUp}, {"page down", Qt::Key_PageDown},
    };
    // The low three bits choose the key, bit 4 adds Shift, bits 5 and 6 add Ctrl only when both
    // are set, and bit 7 asks for three presses; bit 3 has no effect. So 0xF1 is "shift+ctrl+right
    // x3". Each of the three presses is checked as an input of its own.
    const std::uint8_t b = m_in.Byte();
    const Caret& k = keys[b % std::size(keys)];
    Qt::KeyboardModifiers modifiers;
    std::string name;
    if (b & 0x10) {
        modifiers |= Qt::ShiftModifier;
        name += "shift+";
    }
    if ((b & 0x60) == 0x60) {
        modifiers |= Qt::ControlModifier;
        name += "ctrl+";
    }
    const int times = 1 + ((b >> 7) & 1) * 2;
    Note(name + k.Name + (times > 1 ? " x3" : ""));
    for (int i = 0; i < times; ++i)
        Key(k.Key, modifiers, QString());
}

void Session::Mouse()
{
    const int gesture = m_in.Pick(8);
    std::string said;
    switch (gesture) {
    case 0: {
        // PickPoint() draws the place from the input and adds its description to `said`. A drag
        // from a point to the same point makes the click.
        const QPoint at = m_pointer->PickPoint(said);
        Note("click on " + said);
        Do([&] { m_pointer->Drag(at, at); });
        break;
    }
    case 1: {
        // The two points are picked in separate statements because both calls read the input and
        // append to `said`: the order decides which bytes make which end and how the note reads.
        const QPoint from = m_pointer->PickPoint(said);
        said += " to ";
        const QPoint to = m_pointer->PickPoint(said);
        Note("drag from " + said);
        // Selected text dropped where it stands is put back.
        Do([&] { m_pointer->Drag(from, to); }, Inverse::None, 1, EditOverSelection());
        break;
    }
    case 2: {
        const QPoint at = m_pointer->PickPoint(said);
        Note("double-click on " + said);
        Do([&] {
            QPoint local;
            // WidgetAt() also fills `local` with the point in the found widget's own coordinates,
            // which the event needs. The widget is looked up inside the work, when the click is
            // about to happen.
            QWidget* target = m_pointer->WidgetAt(at, local);
            session::MouseDoubleClick(target, local);
        });
        break;
    }
    case 3: {
        const QPoint at = m_pointer->PickPoint(said);
        Note("shift+click on " + said);
        Do([&] { m_pointer->Drag(at, at, Qt::ShiftModifier); });
        break;
    }
    case 4:
    case 5:
    case 6: {
        const std::vector<TablePlace> tables = m_pointer->Tables();
        // At least 1 is passed, so that Pick() is never asked to choose among nothing. The two
        // bytes after it are read before the test for tables, so the gesture uses them up whether
        // or not there is a table.
        const int pick = m_in.Pick(std::max<int>(tables.size(), 1));
        const std::uint8_t a = m_in.Byte(), b = m_in.Byte();
        if (tables.empty()) {
            Note("a table gesture without a table");
            return;
        }
        const TablePlace& place = tables[static_cast<std::size_t>(pick)];
        // Places for which GetCell() returns null are left out, so the remainder taken below
        // always lands on an existing cell.
        std::vector<TRVTableCellData*> cells;
        for (int r = 0; r < place.Table->RowCount(); ++r)
            for (int c = 0; c < place.Table->ColCount(); ++c)
                if (TRVTableCellData* cell = place.Table->GetCell(r, c))
                    cells.push_back(cell);
        if (cells.empty())
            return;
        TRVTableCellData& first = *cells[a % cells.size()];
        auto name = [](TRVTableCellData& cell) {
            return std::to_string(cell.GetRowIndex()) + "," + std::to_string(cell.GetColIndex());
        };
        // Both ends may fall on the same cell, when the two bytes leave the same remainder; the
        // gesture then stays within it.
        if (gesture == 4) {
            TRVTableCellData& last = *cells[b % cells.size()];
            Note("drag across cells " + name(first) + " to " + name(last) + " of table " + std::to_string(pick));
            const QPoint from = m_pointer->CellPoint(place, first, 0), to = m_pointer->CellPoint(place, last, 0);
            Do([&] { m_pointer->Drag(from, to); });
        } else {
            // An odd byte moves right or down and an even one left or up, by 4 to 43 pixels, so
            // never by nothing. For 7 the half is 3, which gives +7; for 80 the half is 40, whose
            // remainder is 0, which gives -4.
            const int delta = (b % 2 ? 1 : -1) * (4 + (b >> 1) % 40);
            Note(std::string(gesture == 5 ? "drag the right border of cell " : "drag the bottom border of cell ")
                + name(first) + " of table " + std::to_string(pick) + " by " + std::to_string(delta));
            const QPoint from = m_pointer->CellPoint(place, first, gesture == 5 ? 1 : 2);
            const QPoint to = from + (gesture == 5 ? QPoint(delta, 0) : QPoint(0, delta));
            Do([&] {
                QPoint local;
                // Handling an event may delete the widget, for instance a cell editor that closes.
                // The QPointer then turns null, and the tests after each Pump() drop the rest of
                // the gesture.
                QPointer<QWidget> target = m_pointer->WidgetAt(from, local);
                // The viewport's corner in the widget's coordinates: added to a viewport point, it
                // gives the position to send. It lets the end of the drag be given in the
                // coordinates of the widget that took the press, even where the pointer has left
                // it.
                const QPoint origin = target->mapFrom(&m_pointer->Viewport(), QPoint(0, 0));
                // The pointer comes over the border before the press, as the resizing
                // cursor shows.
                session::MouseMove(target, local, false);
                Pump();
                if (!target)
                    return;
                session::MousePress(target, local);
                Pump();
                if (target)
                    session::MouseMove(target, to + origin, true);
                Pump();
                if (target)
                    session::MouseRelease(target, to + origin);
            });
        }
        break;
    }
    default: {
        // The horizontal place is drawn in a statement of its own because C++ does not fix the
        // order in which constructor arguments are evaluated. With both draws inside the call, the
        // same input could click elsewhere in another build.
        const int x = m_in.Pick(std::max(m_pointer->Viewport().width(), 1));
        const QPoint at(x, m_in.Pick(std::max(m_pointer->Viewport().height(), 1)));
        Note("click at " + std::to_string(at.x()) + "," + std::to_string(at.y()));
        Do([&] { m_pointer->Drag(at, at); });
    }
    }
}

void Session::Resize()
{
    const QSize size = WindowSizes[m_in.Pick(std::size(WindowSizes))];
    Note("resize to " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
    // Kept for later use as well: Expect() makes its editor for the expected document at this
    // size.
    m_size = size;
    // A copy laid out for another size is read again rather than resized.
    m_held = {};
    Do([&] {
        // The copies and the scratch editors take the new size along with the page, since a layout
        // made for another width could not be compared with it. State() includes the size and is
        // never empty, so neither cleared entry can match, and the check after this input reads a
        // copy afresh.
        Root().resize(size);
        for (auto& copy : m_copies)
            copy->editor.resize(size);
        m_styledCopy->editor.resize(size);
        m_readCopy->editor.resize(size);
    });
}

void Session::Pick(const std::vector<Command>& commands)
{
    // The list must hold at least one command, as the pick is used directly as an index. The
    // command goes on as a plain edit, so one that changes nothing must not add an undo step.
    const Command& command = commands[static_cast<std::size_t>(m_in.Pick(static_cast<int>(commands.size())))];
    Click(command.Name, *command.Action);
}

void Session::Clipboard()
{
    struct Keys {
        const char* Name;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        QChar Text;
    };
    // None of these counts as two undo actions in Key(): the first three carry Ctrl, and Delete
    // and Insert are in its list, so the kind passed below stands. Shift+Insert has a null
    // character here and is sent as a key without text.
    static const Keys keys[] = {{"ctrl+c", Qt::Key_C, Qt::ControlModifier, QChar(3)},
        {"ctrl+x", Qt::Key_X, Qt::ControlModifier, QChar(0x18)}, {"ctrl+v", Qt::Key_V, Qt::ControlModifier, QChar(0x16)},
        {"shift+delete", Qt::Key_Delete, Qt::ShiftModifier, QChar(0x7F)},
        {"shift+insert", Qt::Key_Insert, Qt::ShiftModifier, QChar()}};
    const std::vector<Command> commands = m_bars->ClipboardCommands();
    // One pick covers the shortcuts and the buttons together. There are five shortcuts, so 0 to 4
    // are keys and anything higher is a button, with 6 being the second of them.
    const int pick = m_in.Pick(static_cast<int>(std::size(keys) + commands.size()));
    if (pick < static_cast<int>(std::size(keys))) {
        Note(keys[pick].Name);
        // A paste over a selection may put back what it replaces.
        Key(keys[pick].Key, keys[pick].Modifiers, keys[pick].Text.isNull() ? QString() : QString(keys[pick].Text),
            Inverse::None, EditOverSelection());
        return;
    }
    const Command& command = commands[static_cast<std::size_t>(pick) - std::size(keys)];
    Click(command.Name, *command.Action, Inverse::None, EditOverSelection());
}

void Session::Insert()
{
    const std::vector<Command> commands = m_bars->InsertCommands();
    // The two extra values stand for the notes, which have no button in the list. With ten
    // commands, 10 would insert a footnote and 11 an endnote.
    const int pick = m_in.Pick(static_cast<int>(commands.size()) + 2);
    if (pick >= static_cast<int>(commands.size())) {
        const bool endnote = pick > static_cast<int>(commands.size());
        Note(endnote ? "insert endnote" : "insert footnote");
        // A note put in place of a selected note may put back what it replaces.
        Do([&] { InsertNote(endnote); }, Inverse::None, 1, EditOverSelection());
        return;
    }
    const Command& command = commands[static_cast<std::size_t>(pick)];
    // An object, a symbol, a file or a link put in place of the selection may put back what it
    // replaces (a line in place of a line), as typing over a selection may; a page break leaves
    // the selection as it is.
    const bool replacesSelection
        = command.Action != m_bars->rvActionInsertPageBreak1 && command.Action != m_bars->rvActionRemovePageBreak1;
    Click(command.Name, *command.Action, Inverse::None, replacesSelection ? EditOverSelection() : Kind::Editing);
}

void Session::File()
{
    const std::vector<Command> commands = m_bars->FileCommands();
    const Command& command = commands[static_cast<std::size_t>(m_in.Pick(static_cast<int>(commands.size())))];
    // New and Open may start a new undo history, which Do() accepts only for Replacing. It looks
    // for written files with either kind, as New and Open may save the document they replace.
    const bool replacing = command.Action == m_bars->rvActionNew1 || command.Action == m_bars->rvActionOpen1;
    Click(command.Name, *command.Action, Inverse::None, replacing ? Kind::Replacing : Kind::Writing);
}

void Session::FindReplace()
{
    const std::uint8_t b = m_in.Byte();
    // The low four bits choose the action: 0 is Find Next in the Find dialog, 1 the same button in
    // the Replace dialog, 2 Replace, 3 Replace All, and 4 Find Next without a dialog. The bits
    // above are the options, so 0x52 is Replace with match case, searching up.
    const int op = (b & 0x0F) % 5;
    if (op == 4) {
        Note("Find Next");
        Do([&] { m_bars->rvActionFindNext1->trigger(); });
        return;
    }
    const std::uint8_t texts = m_in.Byte();
    // One byte chooses both texts: the low three bits the one sought, where 7 wraps round to the
    // first, and the upper five bits the replacement. So 0x2A (42) looks for entry 2 and puts in
    // entry 5, "ab cd".
    const std::string find = FindTexts[(texts & 7) % std::size(FindTexts)];
    const std::string replace = ReplaceTexts[(texts >> 3) % std::size(ReplaceTexts)];
    const bool matchCase = b & 0x10, wholeWord = b & 0x20, up = b & 0x40;
    const bool replacing = op > 0;
    std::string options = std::string(matchCase ? ", match case" : "") + (wholeWord ? ", whole word" : "")
        + (up ? ", up" : "");
    static const char* const buttons[] = {"Find Next", "Find Next", "Replace", "Replace All"};
    Note(std::string(replacing ? "Replace" : "Find") + ": \"" + find + "\"" + (replacing ? " by \"" + replace + "\"" : "")
        + options + ", " + buttons[op]);
    Do([&] {
        TrvAction& action = replacing ? static_cast<TrvAction&>(*m_bars->rvActionReplace1) : *m_bars->rvActionFind1;
        action.trigger();
        Pump();
        qv::TFindDialog* dialog = replacing ? m_bars->rvActionReplace1->Dialog() : m_bars->rvActionFind1->Dialog();
        // Without a visible dialog there is nothing to type into. The work ends here, and Do()
        // still checks the document afterwards.
        if (!dialog || !dialog->isVisible())
            return;
        QPointer<qv::TFindDialog> guard(dialog);
        QApplication::setActiveWindow(dialog);
        // The text goes in as key presses after the old content is selected and deleted, since the
        // dialog may still hold the texts of an earlier search. For ASCII the key code is the
        // capital letter's, so "w" is sent as Qt::Key_W with the text "w"; other characters go as
        // an unknown key that carries only its text.
        auto typeInto = [&](QLineEdit* field, const std::string& text) {
            field->setFocus(Qt::TabFocusReason);
            field->selectAll();
            session::KeyClick(field, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
            for (const QChar c : QString::fromStdString(text))
                session::KeyClick(field, c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown),
                    Qt::NoModifier, QString(c));
        };
        typeInto(dialog->FindEdit(), find);
        // The replacement field is found by elimination: any line edit in the dialog other than
        // the search field gets the replacement text. A further field added to that dialog would
        // be filled as well.
        for (QLineEdit* field : dialog->findChildren<QLineEdit*>())
            if (replacing && field != dialog->FindEdit())
                typeInto(field, replace);
        dialog->SetMatchCase(matchCase);
        dialog->SetWholeWord(wholeWord);
        dialog->SetDown(!up);
        // For op 0 and 1 the button comes from whichever dialog was opened above. The other two
        // exist only in the Replace dialog, which is the one open when op is 2 or 3.
        QAbstractButton* button = op <= 1 ? static_cast<QAbstractButton*>(dialog->FindNextButton())
            : op == 2 ? static_cast<QAbstractButton*>(m_bars->rvActionReplace1->Dialog()->ReplaceButton())
                      : static_cast<QAbstractButton*>(m_bars->rvActionReplace1->Dialog()->ReplaceAllButton());
        // A disabled button is left alone, as a user could not press it either; the command then
        // has to leave the document and the undo list as they were.
        if (button && button->isEnabled())
            button->click();
        Pump();
        // The page gets the keyboard back; the dialog stays open beside it.
        Focus();
    }, Inverse::None, 1, replacing ? Kind::Rewriting : Kind::Editing);
}

} // namespace session
