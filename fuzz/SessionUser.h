// The user that the editing-session fuzz target plays at the editor's dialogs: it answers the
// modal dialogs of the editor (through the dialog answerer their ShowModal consults), the message
// boxes and the common file, colour and font dialogs (through the dialog provider), the colour
// palettes that drop down under a button, and it ends the drags of text it starts. What it sets
// and which button it presses come from the input's bytes; before the session runs, answers may
// be queued instead (the starting document is made with the same dialogs).
#pragma once

#include "platform/Dialogs.h"
#include "richtext/ui/BaseRVFrm.h"
#include "richtext/ui/ColorRVFrm.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPoint>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QString>
#include <QTabBar>
#include <QtTest/qtestspontaneevent.h>

#include <array>
#include <cstdio>
#include <optional>

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class QWidget;
class TfrmColor;

namespace session {

// The input read from the front; past its end every byte is 0.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : m_data(data)
        , m_size(size)
    {
    }
    bool AtEnd() const { return m_pos >= m_size; }
    std::uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // A number below n (n > 0).
    int Pick(int n) { return n > 0 ? Byte() % n : 0; }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// Files a file dialog can choose: pictures and documents made once for the run.
struct ChoosableFiles {
    std::vector<std::string> Pictures;
    // A document and the 1-based filter entry of its format in the insert dialog.
    std::vector<std::pair<std::string, int>> Documents;
};

class User : public TRVDialogAnswerer, public qv::DialogProvider {
public:
    User(Input& in, const ChoosableFiles& files, std::function<void(const std::string&)> note);

    // An answer for the next modal dialog of the editor, used before the input decides.
    void AnswerNext(std::function<int(TfrmRVBase&)> answer) { m_scripted.push_back(std::move(answer)); }
    // The errors that reached the application's error box: a command's exception that was
    // caught and shown.
    const std::vector<std::string>& ShownErrors() const { return m_errors; }
    void ClearShownErrors() { m_errors.clear(); }

    // ---- the editor's modal dialogs ----
    int Answer(TfrmRVBase& dialog) override;

    // ---- message boxes and common dialogs ----
    int MessageDlg(const std::string& text, qv::MsgDlgType type, qv::MsgDlgButtons buttons) override;
    std::optional<std::string> FileDialog(qv::FileDialogKind kind, const qv::FileDialogOptions& options) override;
    std::optional<qv::TColor> ColorDialog(qv::TColor color, std::array<qv::TColor, 16>& customColors) override;
    std::optional<qv::TFont> FontDialog(const qv::TFont& font) override;
    bool PrintDialog(qv::PrintDialogOptions& options) override;

    // Prints the controls of each dialog with their numbers (QV_SESSION_VERBOSE).
    bool Verbose = false;

    // A colour palette dropped down and still open, answered: a colour button chosen, or closed
    // with Escape. False when none is open.
    bool AnswerPalette();

    // Operates one control of a dialog as the user does: clicks a button, types into a field,
    // picks an entry of a list, switches a page, clicks into a grid.
    void Operate(QWidget& dialog);

private:
    std::vector<QWidget*> Controls(QWidget& dialog);

    Input& m_in;
    const ChoosableFiles& m_files;
    std::function<void(const std::string&)> m_note;
    std::deque<std::function<int(TfrmRVBase&)>> m_scripted;
    std::vector<std::string> m_errors;
    int m_depth = 0;
};

// Mouse and keys as the window system delivers them: to the widget under the pointer (the one
// that took the press while a button is held) and to the focused widget.
void MousePress(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void MouseMove(QWidget* widget, QPoint at, bool held);
void MouseRelease(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
void MouseDoubleClick(QWidget* widget, QPoint at);
void KeyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text);

// What an input posted, and what that posts in turn, handled until nothing is left, as the
// event loop does before the next input; a step that keeps posting itself ends after a bounded
// number of rounds.
void Pump();

// ---- the implementation -----------------------------------------------------------------------

namespace detail {

// What the user types into fields: numbers into number fields, texts into the others.
inline const char* const NumberTexts[] = {"0", "1", "2", "3", "5", "12", "25", "100", "250", "999", "-4", "1.5", ""};
inline const char* const FieldTexts[] = {"a", "http://example.org/", "link \xC5\xBE", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",
    "x y", "#top", "", "12", "\xE6\xBC\xA2"};
inline const qv::TColor Colors[] = {qv::clRed, qv::clBlue, qv::clYellow, qv::clWhite, qv::clBlack, qv::clNone,
    qv::TColor(0x336699)};

inline std::uint64_t& MouseTime()
{
    static std::uint64_t time = 1000;
    return time;
}

inline void SendMouse(QEvent::Type type, QWidget* widget, QPoint at, Qt::MouseButton button,
    Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    if (!widget)
        return;
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, modifiers);
    // A release ends a click: the next press is no double click.
    MouseTime() += type == QEvent::MouseButtonRelease ? 1000 : 10;
    event.setTimestamp(MouseTime());
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(widget, &event);
}

} // namespace detail

inline void Pump()
{
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    for (int round = 0; round < 100; ++round) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!dispatcher || !dispatcher->processEvents(QEventLoop::AllEvents))
            break;
    }
}

inline void MousePress(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers)
{
    detail::SendMouse(QEvent::MouseButtonPress, widget, at, Qt::LeftButton, Qt::LeftButton, modifiers);
}

inline void MouseMove(QWidget* widget, QPoint at, bool held)
{
    detail::SendMouse(QEvent::MouseMove, widget, at, Qt::NoButton, held ? Qt::LeftButton : Qt::NoButton,
        Qt::NoModifier);
}

inline void MouseRelease(QWidget* widget, QPoint at, Qt::KeyboardModifiers modifiers)
{
    detail::SendMouse(QEvent::MouseButtonRelease, widget, at, Qt::LeftButton, Qt::NoButton, modifiers);
}

inline void MouseDoubleClick(QWidget* widget, QPoint at)
{
    QPointer<QWidget> guard(widget);
    MousePress(widget, at);
    MouseRelease(guard, at);
    // The second press within the double-click time comes as the double click.
    detail::SendMouse(QEvent::MouseButtonDblClick, guard, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    MouseRelease(guard, at);
}

inline void KeyClick(QWidget* widget, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QPointer<QWidget> guard(widget);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QSpontaneKeyEvent::setSpontaneous(&press);
    if (guard)
        QApplication::instance()->notify(guard, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QSpontaneKeyEvent::setSpontaneous(&release);
    if (guard)
        QApplication::instance()->notify(guard, &release);
}

inline User::User(Input& in, const ChoosableFiles& files, std::function<void(const std::string&)> note)
    : m_in(in)
    , m_files(files)
    , m_note(std::move(note))
{
}

inline std::vector<QWidget*> User::Controls(QWidget& dialog)
{
    std::vector<QWidget*> controls;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        if (!w->isVisible() || !w->isEnabled() || w->window() != &dialog)
            continue;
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

inline void User::Operate(QWidget& dialog)
{
    const std::vector<QWidget*> controls = Controls(dialog);
    if (Verbose)
        for (std::size_t k = 0; k < controls.size(); ++k)
            std::fprintf(stderr, "    control %zu: %s %s\n", k, controls[k]->metaObject()->className(),
                controls[k]->objectName().toStdString().c_str());
    const int index = m_in.Pick(static_cast<int>(controls.size()));
    const std::uint8_t value = m_in.Byte();
    if (controls.empty())
        return;
    QWidget* control = controls[static_cast<std::size_t>(index)];
    std::string name = control->objectName().toStdString();
    if (name.empty())
        name = control->metaObject()->className();
    QPointer<QWidget> guard(control);
    control->setFocus(Qt::TabFocusReason);
    auto type = [&](const QString& text) {
        if (auto* edit = qobject_cast<QLineEdit*>(control))
            edit->selectAll();
        KeyClick(control, Qt::Key_A, Qt::ControlModifier, QString(QChar(1)));
        KeyClick(control, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
        for (const QChar c : text)
            KeyClick(control, c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown), Qt::NoModifier,
                QString(c));
    };
    if (auto* box = qobject_cast<QComboBox*>(control)) {
        if (box->isEditable() && (value & 0x80)) {
            const char* text = box->objectName().contains("Size") ? detail::NumberTexts[value % std::size(detail::NumberTexts)]
                                                                   : detail::FieldTexts[value % std::size(detail::FieldTexts)];
            m_note(name + " typed \"" + text + "\"");
            QWidget* field = box->lineEdit() ? static_cast<QWidget*>(box->lineEdit()) : box;
            field->setFocus(Qt::TabFocusReason);
            type(QString::fromUtf8(text));
            // Leaving the field takes what it holds.
            KeyClick(field, Qt::Key_Return, Qt::NoModifier, QString("\r"));
        } else if (box->count() > 0) {
            const int entry = value % box->count();
            m_note(name + " entry " + std::to_string(entry));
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
        const int rows = view->model() ? view->model()->rowCount(view->rootIndex()) : 0;
        if (rows > 0) {
            const int row = value % rows;
            m_note(name + " row " + std::to_string(row));
            const QModelIndex item = view->model()->index(row, 0, view->rootIndex());
            view->scrollTo(item);
            const QPoint at = view->visualRect(item).center();
            MousePress(view->viewport(), at);
            MouseRelease(view->viewport(), at);
        }
    } else if (qobject_cast<QAbstractSpinBox*>(control)) {
        const char* text = detail::NumberTexts[value % std::size(detail::NumberTexts)];
        m_note(name + " typed \"" + text + "\"");
        type(QString::fromUtf8(text));
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
        // A spin edit (a line edit with up-down buttons) takes numbers, other fields text; a
        // value with the top bit steps the spin edit instead.
        const bool number = edit->metaObject()->className() == std::string("TRVSpinEdit");
        if (number && (value & 0x80)) {
            const bool up = value & 0x40;
            m_note(name + (up ? " up" : " down"));
            KeyClick(edit, up ? Qt::Key_Up : Qt::Key_Down, Qt::NoModifier, QString());
        } else {
            const char* text = number ? detail::NumberTexts[value % std::size(detail::NumberTexts)]
                                      : detail::FieldTexts[value % std::size(detail::FieldTexts)];
            m_note(name + " typed \"" + text + "\"");
            type(QString::fromUtf8(text));
        }
    } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        m_note(name + " clicked");
        // A dialog the button opens is answered one level deeper.
        ++m_depth;
        struct Leave {
            int& depth;
            ~Leave() { --depth; }
        } leave {m_depth};
        button->click();
    } else {
        // A click into an owner-drawn control, at a point of a 16 x 16 grid over it.
        const QPoint at((value % 16) * control->width() / 16 + 1, (value / 16) * control->height() / 16 + 1);
        m_note(name + " clicked at " + std::to_string(at.x()) + "," + std::to_string(at.y()));
        MousePress(control, at);
        MouseRelease(guard, at);
    }
    Pump();
    // A palette that dropped down under a colour combo is answered at once.
    while (AnswerPalette()) {
    }
}

inline int User::Answer(TfrmRVBase& dialog)
{
    if (!m_scripted.empty()) {
        std::function<int(TfrmRVBase&)> answer = std::move(m_scripted.front());
        m_scripted.pop_front();
        return answer(dialog);
    }
    QApplication::setActiveWindow(&dialog);
    const std::uint8_t how = m_in.Byte();
    // Dialogs opened from a dialog's button are answered too, but soon closed.
    const int steps = m_depth > 2 ? 0 : how % 4;
    const bool cancel = (how & 0x80) || m_depth > 2;
    m_note(std::string("dialog ") + dialog.metaObject()->className() + " (" + std::to_string(steps) + " steps)");
    QPointer<TfrmRVBase> guard(&dialog);
    for (int step = 0; step < steps && guard && guard->isVisible(); ++step)
        Operate(dialog);
    if (!guard || !guard->isVisible())
        return qv::mrNone;
    m_note(cancel ? "Cancel" : "OK");
    QPushButton* button = dialog.FindButtonByModalResult(cancel ? qv::mrCancel : qv::mrOk);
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

inline int User::MessageDlg(const std::string& text, qv::MsgDlgType type, qv::MsgDlgButtons buttons)
{
    if (type == qv::MsgDlgType::Error && buttons == qv::mbOK) {
        // The application's error box: only a failure that reached a command shows it.
        m_errors.push_back(text);
        return qv::mrOk;
    }
    static const std::pair<qv::MsgDlgButton, int> order[] = {{qv::mbYes, qv::mrYes}, {qv::mbNo, qv::mrNo},
        {qv::mbOK, qv::mrOk}, {qv::mbCancel, qv::mrCancel}, {qv::mbAbort, qv::mrAbort}, {qv::mbRetry, qv::mrRetry},
        {qv::mbIgnore, qv::mrIgnore}, {qv::mbAll, qv::mrAll}, {qv::mbNoToAll, qv::mrNoToAll},
        {qv::mbYesToAll, qv::mrYesToAll}};
    std::vector<int> offered;
    for (const auto& [button, result] : order)
        if (buttons & button)
            offered.push_back(result);
    if (offered.size() <= 1) {
        m_note("box \"" + text.substr(0, 40) + "\"");
        return offered.empty() ? qv::mrOk : offered.front();
    }
    const int answer = offered[static_cast<std::size_t>(m_in.Pick(static_cast<int>(offered.size())))];
    m_note("box \"" + text.substr(0, 40) + "\" answered " + std::to_string(answer));
    return answer;
}

inline std::optional<std::string> User::FileDialog(qv::FileDialogKind kind, const qv::FileDialogOptions& options)
{
    if (kind == qv::FileDialogKind::OpenPicture) {
        const int pick = m_in.Pick(static_cast<int>(m_files.Pictures.size()) + 1);
        m_note("picture file " + std::to_string(pick));
        if (pick == 0)
            return std::nullopt;
        return m_files.Pictures[static_cast<std::size_t>(pick - 1)];
    }
    if (kind == qv::FileDialogKind::Open) {
        const int pick = m_in.Pick(static_cast<int>(m_files.Documents.size()) + 1);
        m_note("document file " + std::to_string(pick));
        if (pick == 0)
            return std::nullopt;
        const auto& [path, filter] = m_files.Documents[static_cast<std::size_t>(pick - 1)];
        if (options.chosenFilterIndex)
            *options.chosenFilterIndex = filter;
        return path;
    }
    m_note("save dialog cancelled");
    return std::nullopt;
}

inline std::optional<qv::TColor> User::ColorDialog(qv::TColor, std::array<qv::TColor, 16>&)
{
    const int pick = m_in.Pick(static_cast<int>(std::size(detail::Colors)) + 1);
    m_note("colour dialog " + std::to_string(pick));
    if (pick == 0)
        return std::nullopt;
    const qv::TColor color = detail::Colors[pick - 1];
    return color == qv::clNone ? qv::TColor(0x00FF00) : color;
}

inline std::optional<qv::TFont> User::FontDialog(const qv::TFont& font)
{
    static const char* const faces[] = {"Arial", "Times New Roman", "Courier New", "DejaVu Sans"};
    const std::uint8_t b = m_in.Byte();
    m_note("font dialog " + std::to_string(b % 5));
    if (b % 5 == 0)
        return std::nullopt;
    qv::TFont chosen = font;
    chosen.Name = faces[b % 5 - 1];
    chosen.SetSize(8 + (b >> 3) % 4 * 6);
    return chosen;
}

inline bool User::PrintDialog(qv::PrintDialogOptions&)
{
    m_note("print dialog cancelled");
    return false;
}

inline bool User::AnswerPalette()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* palette = qobject_cast<TfrmColor*>(window);
        if (!palette || !palette->isVisible())
            continue;
        std::vector<QAbstractButton*> buttons(palette->Buttons().begin(), palette->Buttons().end());
        if (palette->MoreColorsButton())
            buttons.push_back(palette->MoreColorsButton());
        const int pick = m_in.Pick(static_cast<int>(buttons.size()) + 1);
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
        if (guard && guard->isVisible())
            guard->close();
        Pump();
        return true;
    }
    return false;
}

} // namespace session
