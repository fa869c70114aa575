// The user of the editing sessions at the editor's dialogs, boxes and palettes.
#include "fuzz/session/User.h"

#include "richtext/ui/ColorRVFrm.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>

namespace session {

namespace {

// What the user types into fields: numbers into number fields, texts into the others.
const char* const NumberTexts[] = {"0", "1", "2", "3", "5", "12", "25", "100", "250", "999", "-4", "1.5", ""};
// Operate takes entry value % 9 of these: a value of 14 types "#top" into a plain line edit.
const char* const FieldTexts[] = {"a", "http://example.org/", "link \xC5\xBE", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
    "x y", "#top", "", "12", "\xE6\xBC\xA2"};
// ColorDialog offers these after its cancel choice, and puts another colour in place of clNone.
const qv::TColor Colors[] = {qv::clRed, qv::clBlue, qv::clYellow, qv::clWhite, qv::clBlack, qv::clNone,
    qv::TColor(0x336699)};

// The 1-based entries of a dialog filter ("Description|*.a;*.b|...") whose patterns show a file
// of that name.
std::vector<int> FilterEntriesShowing(const std::string& filter, const QString& fileName)
{
    std::vector<int> entries;
    // Descriptions end up at the even indexes and patterns at the odd ones. Empty parts are kept
    // by split, so a blank description does not shift the rest.
    const QStringList parts = QString::fromStdString(filter).split('|');
    for (qsizetype k = 1; k < parts.size(); k += 2)
        for (const QString& pattern : parts[k].split(';'))
            if (QRegularExpression::fromWildcard(pattern.trimmed(), Qt::CaseInsensitive).match(fileName).hasMatch()) {
                // The index of the patterns becomes a 1-based entry: k = 1 gives 1 and k = 3 gives
                // 2.
                entries.push_back(static_cast<int>(k / 2 + 1));
                // Leaves only the loop over the patterns, so an entry with two matching patterns
                // is listed once and the next entry is still tried.
                break;
            }
    return entries;
}

} // namespace

// Answers come from two sources. What the session queued beforehand, in m_scripted for dialogs and
// m_chosen for files to open, is used first; otherwise the choice is read from the input. The
// order of these reads is part of what an input means, so an added or dropped read changes all
// answers after it. Choices are described through note as they are made.
User::User(Input& in, const ChoosableFiles& files, std::function<void(const std::string&)> note)
    : m_in(in)
    , m_files(files)
    , m_note(std::move(note))
{
}

// Lists what a user could work with in the dialog, in the order findChildren gives, which is the
// order Operate's index refers to. Widgets of no known kind count only if they take focus, have no
// children and are neither a scroll bar nor directly inside a scroll area; this leaves out the
// viewports and the helper parts of larger controls.
std::vector<QWidget*> User::Controls(QWidget& dialog)
{
    std::vector<QWidget*> controls;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        // findChildren also goes into windows that the dialog owns, such as popups; the comparison
        // of window() keeps those out.
        if (!w->isVisible() || !w->isEnabled() || w->window() != &dialog)
            continue;
        // QPushButton is also a QAbstractButton, so it has to be tested first, or the closing
        // buttons would be taken by the general branch below.
        if (auto* button = qobject_cast<QPushButton*>(w)) {
            // OK, Cancel and Help end the answer, not a step of it.
            if (TfrmRVBase::ButtonModalResult(button) != qv::mrNone || w->objectName() == "btnHelp")
                continue;
            controls.push_back(w);
        } else if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QTabBar*>(w)
            || qobject_cast<QAbstractItemView*>(w) || qobject_cast<QAbstractSpinBox*>(w)) {
            controls.push_back(w);
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // The field of an editable combo box is typed into through the box.
            if (!qobject_cast<QComboBox*>(edit->parentWidget()))
                controls.push_back(w);
        } else if (w->focusPolicy() != Qt::NoFocus && !qobject_cast<QAbstractScrollArea*>(w->parentWidget())
            && !qobject_cast<QScrollBar*>(w) && w->children().isEmpty()) {
            // Owner-drawn controls: colour combos, grids, pictures.
            controls.push_back(w);
        }
    }
    return controls;
}

// Does one step of an answer: picks a control, then lets one byte decide what is done with it. The
// kind of control is found by trying the casts in turn, and the last branch takes whatever is left
// as an owner-drawn control.
void User::Operate(QWidget& dialog)
{
    const std::vector<QWidget*> controls = Controls(dialog);
    if (Verbose)
        for (std::size_t k = 0; k < controls.size(); ++k)
            std::fprintf(stderr, "    control %zu: %s %s\n", k, controls[k]->metaObject()->className(),
                controls[k]->objectName().toStdString().c_str());
    // Both reads come before the check for an empty list, so the value byte is used up even if the
    // dialog has no controls. The index is used only after that check.
    const int index = m_in.Pick(static_cast<int>(controls.size()));
    const std::uint8_t value = m_in.Byte();
    if (controls.empty())
        return;
    QWidget* control = controls[static_cast<std::size_t>(index)];
    std::string name = control->objectName().toStdString();
    // Controls without an object name are noted by their class, so that the notes still tell what
    // was touched.
    if (name.empty())
        name = control->metaObject()->className();
    // Handling an event may close the dialog and destroy the control; the guard then turns null,
    // where the plain pointer would dangle.
    QPointer<QWidget> guard(control);
    control->setFocus(Qt::TabFocusReason);
    // Replaces the contents of the control: selects all, deletes, then types the text one
    // character at a time. The keys go to control itself, also when a combo box has a field
    // inside.
    auto type = [&](const QString& text) {
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->selectAll();
        KeyClick(control, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
        KeyClick(control, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
        // Qt's key codes for ASCII letters are those of the capitals, so "a" is sent as key 0x41
        // with the text "a". Other characters have no key code here and are carried by the text
        // alone.
        for (const QChar c : text)
            KeyClick(control, c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown), Qt::NoModifier,
                QString(c));
    };
    if (auto* box = qobject_cast<QComboBox*>(control)) {
        // The top bit chooses typing over picking an entry, but only in an editable box; in others
        // the whole byte goes into the choice of the entry.
        if (box->isEditable() && (value & 0x80)) {
            // The object name decides the kind of text: a box with "Size" in its name gets
            // numbers.
            const char* text = box->objectName().contains("Size") ? NumberTexts[value % std::size(NumberTexts)]
                                                                   : FieldTexts[value % std::size(FieldTexts)];
            m_note(name + " typed \"" + text + "\"");
            QWidget* field = box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box;
            field->setFocus(Qt::TabFocusReason);
            // The keys are sent to the box, and an editable QComboBox passes them on to its line
            // edit.
            type(QString::fromUtf8(text));
            // Leaving the field takes what it holds.
            KeyClick(field, Qt::Key_Return, Qt::NoModifier, QString("\r"));
        } else if (box->count() > 0) {
            const int entry = value % box->count();
            m_note(name + " entry " + std::to_string(entry));
            // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the
            // user, so the signal is emitted by hand. The guard is checked in between because a
            // handler of the index change may have destroyed the box.
            box->setCurrentIndex(entry);
            if (guard)
                emit box->activated(entry);
        }
    } else if (auto* tabs = qobject_cast<QTabBar*>(control)) {
        if (tabs->count() > 0) {
            const int page = value % tabs->count();
            m_note(name + " page " + std::to_string(page));
            MousePress(tabs, tabs->tabRect(page).center());
            MouseRelease(guard, tabs->tabRect(page).center());
        }
    } else if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
        // Rows are counted under the view's root index, and a view without a model counts as
        // empty, which also keeps the modulo below from dividing by zero.
        const int rows = view->model() ? view->model()->rowCount(view->rootIndex()) : 0;
        if (rows > 0) {
            const int row = value % rows;
            m_note(name + " row " + std::to_string(row));
            const QModelIndex item = view->model()->index(row, 0, view->rootIndex());
            // The item is scrolled into view first, since visualRect gives a place that can be
            // clicked only if the item is showing.
            view->scrollTo(item);
            const QPoint at = view->visualRect(item).center();
            // Item views get their mouse events through the viewport, and visualRect is in its
            // coordinates.
            MousePress(view->viewport(), at);
            MouseRelease(view->viewport(), at);
        }
    } else if (qobject_cast<QAbstractSpinBox*>(control)) {
        const char* text = NumberTexts[value % std::size(NumberTexts)];
        m_note(name + " typed \"" + text + "\"");
        type(QString::fromUtf8(text));
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // A spin edit (a line edit with up-down buttons) takes numbers, other fields text; a
        // value with the top bit steps the spin edit instead.
        const bool number = edit->metaObject()->className() == std::string("TRVSpinEdit");
        // With the top bit set, the next bit gives the direction: 0xC0 steps up and 0x80 steps
        // down.
        if (number && (value & 0x80)) {
            const bool up = value & 0x40;
            m_note(name + (up ? " up" : " down"));
            KeyClick(edit, up ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier, QString());
        } else {
            const char* text = number ? NumberTexts[value % std::size(NumberTexts)]
                                      : FieldTexts[value % std::size(FieldTexts)];
            m_note(name + " typed \"" + text + "\"");
            type(QString::fromUtf8(text));
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        m_note(name + " clicked");
        // A dialog the button opens is answered one level deeper.
        ++m_depth;
        // Lowers the depth again however the block is left, also by an exception, so that later
        // dialogs are not taken for nested ones.
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave {m_depth};
        // If the button opens a modal dialog, this call returns only after Answer has dealt with
        // that dialog, which is why the depth is raised around it.
        button->click();
    } else {
        // A click into an owner-drawn control, at a point of a 16 x 16 grid over it.
        const QPoint at((value % 16) * control->width() / 16 + 1, (value / 16) * control->height() / 16 + 1);
        // The low four bits give the column and the high four the row. For 0x53 on a control of
        // 160 x 80 that is column 3 and row 5, so the click lands at 31,26.
        m_note(name + " clicked at " + std::to_string(at.x()) + "," + std::to_string(at.y()));
        MousePress(control, at);
        MouseRelease(guard, at);
    }
    // AnswerPalette deals with one palette a call, so it is repeated until no visible one is left.
    Pump();
    // A palette that dropped down under a colour combo is answered at once.
    while (AnswerPalette()) {
    }
}

// Answers a dialog with a queued answer if there is one, or else by a few steps from the input
// followed by OK or Cancel. A result of mrNone means that the dialog was closed by its own
// controls; mrCancel is returned for one that is still open after all attempts.
int User::Answer(TfrmRVBase& dialog)
{
    if (!m_scripted.empty()) {
        // The answer is taken off the queue before it runs, so a dialog opened from inside it gets
        // the next queued answer and not the same one again.
        std::function<int(TfrmRVBase&)> answer = std::move(m_scripted.front());
        m_scripted.pop_front();
        return answer(dialog);
    }
    // Qt gives the keyboard focus only to widgets of the active window, and Operate relies on
    // setFocus.
    QApplication::setActiveWindow(&dialog);
    // The low two bits are the number of steps and the top bit means Cancel: 0x82 does two steps
    // and cancels, 0x07 does three and presses OK. The byte is read even where the depth overrules
    // it.
    const std::uint8_t how = m_in.Byte();
    // Dialogs opened from a dialog's button are answered too, but soon closed.
    const int steps = m_depth > 2 ? 0 : how % 4;
    // From the third nested level on, a dialog gets no steps and is cancelled, which bounds how
    // deep buttons can open further dialogs.
    const bool cancel = (how & 0x80) || m_depth > 2;
    m_note(std::string("dialog ") + dialog.metaObject()->className() + " (" + std::to_string(steps) + " steps)");
    QPointer<TfrmRVBase> guard(&dialog);
    // The guard is checked before each step, because a step may already have closed or destroyed
    // the dialog.
    for (int step = 0; step < steps && guard && guard->isVisible(); ++step)
        Operate(dialog);
    if (!guard || !guard->isVisible())
        return qv::mrNone;
    m_note(cancel ? "Cancel" : "OK");
    QPushButton* button = dialog.FindButtonByModalResult(cancel ? qv::mrCancel : qv::mrOk);
    // A dialog without an OK button is left through its Cancel button; if it has neither, the
    // check further down returns mrCancel.
    if (!button)
        button = dialog.FindButtonByModalResult(qv::mrCancel);
    if (button)
        button->click();
    // A dialog that refuses what it holds stays open: the user gives up.
    if (guard && guard->isVisible()) {
        m_note("the dialog stays open: Cancel");
        if (QPushButton* cancelButton = dialog.FindButtonByModalResult(qv::mrCancel))
            cancelButton->click();
        if (guard && guard->isVisible())
            return qv::mrCancel;
    }
    return qv::mrNone;
}

// Error texts are only collected: nothing is read from the input, so an error box does not shift
// the answers that follow.
void User::ErrorBox(const std::string& text) { m_errors.push_back(text); }

int User::MessageDlg(const std::string& text, qv::MsgDlgType, qv::MsgDlgButtons buttons)
{
    // The fixed order gives a pick the same meaning wherever the same buttons are offered. For
    // Yes, No and Cancel the results are listed in just that order, so pick 2 is Cancel.
    static const std::pair<qv::MsgDlgButton, int> order[] = {{qv::mbYes, qv::mrYes}, {qv::mbNo, qv::mrNo},
        {qv::mbOK, qv::mrOk}, {qv::mbCancel, qv::mrCancel}, {qv::mbAbort, qv::mrAbort}, {qv::mbRetry, qv::mrRetry},
        {qv::mbIgnore, qv::mrIgnore}, {qv::mbAll, qv::mrAll}, {qv::mbNoToAll, qv::mrNoToAll},
        {qv::mbYesToAll, qv::mrYesToAll}};
    std::vector<int> offered;
    for (const auto& [button, result] : order)
        if (buttons & button)
            offered.push_back(result);
    // With one button there is nothing to choose and no input is used; a box that offers none of
    // the listed buttons is answered with mrOk.
    if (offered.size() <= 1) {
        m_note("box \"" + text.substr(0, 40) + "\"");
        return offered.empty() ? qv::mrOk : offered.front();
    }
    const int answer = offered[static_cast<std::size_t>(m_in.Pick(static_cast<int>(offered.size())))];
    m_note("box \"" + text.substr(0, 40) + "\" answered " + std::to_string(answer));
    return answer;
}

std::optional<std::string> User::FileDialog(qv::FileDialogKind kind, const qv::FileDialogOptions& options)
{
    if (kind == qv::FileDialogKind::OpenPicture) {
        // There is one choice more than there are pictures: 0 cancels, and pick n stands for
        // picture n - 1.
        const int pick = m_in.Pick(static_cast<int>(m_files.Pictures.size()) + 1);
        m_note("picture file " + std::to_string(pick));
        if (pick == 0)
            return std::nullopt;
        return m_files.Pictures[static_cast<std::size_t>(pick - 1)];
    }
    if (kind == qv::FileDialogKind::Open && !m_chosen.empty()) {
        // The entry is copied out, so it stays valid after pop_front.
        const auto [path, entry] = m_chosen.front();
        m_chosen.pop_front();
        if (options.chosenFilterIndex)
            *options.chosenFilterIndex = entry;
        return path;
    }
    if (kind == qv::FileDialogKind::Open) {
        // The documents made for the run, then the files the session saved that a filter of the
        // dialog shows, each with the entry of a filter that shows it (the notes' files, which
        // Insert Footnote and Insert Endnote choose, are not offered).
        std::vector<std::pair<std::string, std::vector<int>>> shown;
        for (const auto& [path, filter] : m_files.Documents)
            shown.push_back({path, {filter}});
        const QDir folder(QString::fromStdString(m_files.Folder));
        // Sorting by name makes the same pick mean the same file as long as the folder holds the
        // same files.
        for (const QFileInfo& file : folder.entryInfoList(QDir::Files, QDir::Name)) {
            const std::string path = file.absoluteFilePath().toStdString();
            if (std::any_of(m_files.Documents.begin(), m_files.Documents.end(),
                    [&](const auto& document) { return document.first == path; })
                || std::find(m_files.Notes.begin(), m_files.Notes.end(), path) != m_files.Notes.end())
                continue;
            const std::vector<int> entries = FilterEntriesShowing(options.filter, file.fileName());
            // Files that no filter entry shows are left out, so each list of entries in shown
            // holds at least one and front() below is valid.
            if (!entries.empty())
                shown.push_back({path, entries});
        }
        const int pick = m_in.Pick(static_cast<int>(shown.size()) + 1);
        m_note("document file " + std::to_string(pick));
        if (pick == 0)
            return std::nullopt;
        const auto& [path, entries] = shown[static_cast<std::size_t>(pick - 1)];
        // A second choice is read only if several entries show the file; with a single one no
        // input is used.
        const int entry = entries.size() > 1 ? entries[static_cast<std::size_t>(m_in.Pick(int(entries.size())))]
                                             : entries.front();
        if (entries.size() > 1)
            m_note("filter " + std::to_string(entry));
        if (options.chosenFilterIndex)
            *options.chosenFilterIndex = entry;
        return path;
    }
    if (kind == qv::FileDialogKind::Save) {
        // A name of three in the session's folder, typed without an extension, and a filter.
        const int pick = m_in.Pick(4);
        // Picks 1 to 3 give the names file-1 to file-3, so a later save can meet a file saved
        // earlier in the session.
        if (pick == 0) {
            m_note("save dialog cancelled");
            return std::nullopt;
        }
        // Two parts make one entry: "A|*.a|B|*.b" has three bars, and (3 + 1) / 2 = 2. A filter
        // without bars would give 0 and is raised to 1, so that there is something to pick from.
        const int entries = std::max(1, static_cast<int>(std::count(options.filter.begin(), options.filter.end(), '|') + 1) / 2);
        const int entry = 1 + m_in.Pick(entries);
        const std::string name = "file-" + std::to_string(pick);
        m_note("saved as " + name + " with filter " + std::to_string(entry));
        if (options.chosenFilterIndex)
            *options.chosenFilterIndex = entry;
        return m_files.Folder + "/" + name;
    }
    // Reached for the remaining kinds of dialog, which are cancelled without reading input.
    m_note("save dialog cancelled");
    return std::nullopt;
}

// The current colour and the custom colours passed in are ignored; the choice is among the entries
// of Colors, with 0 as cancel.
std::optional<qv::TColor> User::ColorDialog(qv::TColor, std::array<qv::TColor, 16>&)
{
    const int pick = m_in.Pick(static_cast<int>(std::size(Colors)) + 1);
    m_note("colour dialog " + std::to_string(pick));
    if (pick == 0)
        return std::nullopt;
    const qv::TColor color = Colors[pick - 1];
    // The caller thus never gets clNone for a colour chosen here.
    return color == qv::clNone ? qv::TColor(0x00FF00) : color;
}

std::optional<qv::TFont> User::FontDialog(const qv::TFont& font)
{
    static const char* const faces[] = {"Arial", "Times New Roman", "Courier New", "DejaVu Sans"};
    const std::uint8_t b = m_in.Byte();
    m_note("font dialog " + std::to_string(b % 5));
    if (b % 5 == 0)
        return std::nullopt;
    // Starting from the font passed in keeps all that is not set below, as only the name and the
    // size change.
    qv::TFont chosen = font;
    chosen.Name = faces[b % 5 - 1];
    // One byte gives both choices, with sizes of 8, 14, 20 or 26. For b = 27, 27 % 5 = 2 takes
    // "Times New Roman", and 27 >> 3 = 3 gives 8 + 3 * 6 = 26.
    chosen.SetSize(8 + (b >> 3) % 4 * 6);
    return chosen;
}

bool User::PrintDialog(qv::PrintDialogOptions& options)
{
    // Cancel, all pages, the selection (where offered) or a range of pages, one copy.
    const int pick = m_in.Pick(4);
    if (pick == 0) {
        m_note("print dialog cancelled");
        return false;
    }
    // A choice the dialog does not allow falls back to all pages, so pick 2 without AllowSelection
    // prints everything.
    options.Range = pick == 2 && options.AllowSelection ? qv::PrintRange::Selection
        : pick == 3 && options.AllowPages               ? qv::PrintRange::Pages
                                                        : qv::PrintRange::All;
    if (options.Range == qv::PrintRange::Pages) {
        // At least one page is counted, so the pick has a choice even if MaxPage is below MinPage.
        const int pages = std::max(options.MaxPage - options.MinPage + 1, 1);
        options.FromPage = options.MinPage + m_in.Pick(pages);
        // The last page is counted from the first, so it is never before it. With pages 1 to 10
        // and FromPage 4, there are 7 choices, 4 to 10.
        options.ToPage = options.FromPage + m_in.Pick(std::max(options.MaxPage - options.FromPage + 1, 1));
    }
    options.Copies = 1;
    m_note(std::string("printed ") + (options.Range == qv::PrintRange::All ? "all pages"
            : options.Range == qv::PrintRange::Selection ? "the selection"
                                                          : "pages " + std::to_string(options.FromPage) + " to "
                                                              + std::to_string(options.ToPage)));
    // Set only when printing is accepted; a cancelled dialog leaves the value from before.
    Printed = options.Range;
    return true;
}

// Deals with the first visible palette and returns true, or returns false if there is none. It
// returns after one because the clicks may have changed the set of top-level windows that the loop
// goes through.
bool User::AnswerPalette()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* palette = qobject_cast<TfrmColor*>(window);
        if (!palette || !palette->isVisible())
            continue;
        std::vector<QAbstractButton*> buttons(palette->Buttons().begin(), palette->Buttons().end());
        if (palette->MoreColorsButton())
            buttons.push_back(palette->MoreColorsButton());
        // The choice after the last button means closing the palette, so this works even with an
        // empty list of buttons.
        const int pick = m_in.Pick(static_cast<int>(buttons.size()) + 1);
        // A click can destroy the palette, so it is looked at again only through the guard.
        QPointer<TfrmColor> guard(palette);
        if (pick == static_cast<int>(buttons.size())) {
            m_note("palette closed");
            KeyClick(palette, Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1B)));
        } else {
            m_note("palette button " + std::to_string(pick));
            buttons[static_cast<std::size_t>(pick)]->click();
        }
        Pump();
        // A palette that stays open (the colour dialog cancelled) closes with Escape.
        if (guard && guard->isVisible()) {
            KeyClick(guard, Qt::Key_Escape, Qt::NoModifier, QString(QChar(0x1B)));
            Pump();
        }
        // The last resort if Escape did not help: a palette left visible would be found again by
        // the loop in Operate.
        if (guard && guard->isVisible())
            guard->close();
        Pump();
        return true;
    }
    return false;
}

} // namespace session
