// Synthetic key, input-method and mouse events sent to an editor on the offscreen platform as the
// window system delivers them, and an editor that shows another editor as its in-place editor
// (standing in for a table's cell editor).
#pragma once

#include "RVEditTestSupport.h"

#include <QApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>

#include <string>

namespace edit_input {

// The editor gets the keyboard focus, its window active, as after a click into it.
template <class Fixture>
void Focus(Fixture& f)
{
    f.editor.activateWindow();
    f.editor.setFocus();
    QApplication::processEvents();
}

// A key pressed and released; true when the editor used the press.
inline bool Key(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
    const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(&widget, &release);
    return press.isAccepted();
}

// Each character of the UTF-8 text typed by a key of its own (ASCII characters by their Qt
// keys, others by a key Qt does not know, as a national layout's letters come).
inline void Type(QWidget& widget, const std::string& utf8, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        QString one(text[i]);
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            one += text[++i];
        const QChar c = one[0];
        const int key = c.unicode() < 0x80 ? c.toUpper().unicode() : int(Qt::Key_unknown);
        Key(widget, key, modifiers, one);
    }
}

// The input method commits a composition result; sets text being composed.
inline void Commit(QWidget& widget, const std::string& utf8)
{
    QInputMethodEvent event;
    event.setCommitString(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    QApplication::sendEvent(&widget, &event);
}

inline void Preedit(QWidget& widget, const std::string& utf8)
{
    QInputMethodEvent event(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())), {});
    QApplication::sendEvent(&widget, &event);
}

// Mouse events at a client point of a control's viewport.
inline void Mouse(TRVScroller& control, QEvent::Type type, QPoint at, Qt::MouseButton button,
    Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QMouseEvent event(type, QPointF(at), control.viewport()->mapToGlobal(QPointF(at)), button, buttons, modifiers);
    QApplication::sendEvent(control.viewport(), &event);
}
inline void Press(TRVScroller& control, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    Mouse(control, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, modifiers);
}
inline void DragTo(TRVScroller& control, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    Mouse(control, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, modifiers);
}
inline void HoverTo(TRVScroller& control, QPoint at)
{
    Mouse(control, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
}
inline void Release(TRVScroller& control, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    Mouse(control, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, modifiers);
}

} // namespace edit_input

// An editor with another editor open inside it, as a table opens a cell editor: the edit
// operations go to the inner editor, and closing it (DestroyInplaceEditor) forgets it.
class NestingEditor : public TZozaRizaEdit {
public:
    TCustomZozaRizaEdit* Inner = nullptr;
    int Closed = 0;
    TRVScroller* GetInplaceEditor() override { return Inner; }
    void DestroyInplaceEditor() override
    {
        if (Inner)
            ++Closed;
        Inner = nullptr;
    }
};

// An outer editor with an inner one open, each with its own style sheet and fixed metrics. The
// inner editor outlives the outer one, which refers to it.
struct NestedEditors {
    NestedEditors() { outer.editor.Inner = &inner.editor; }
    // Loads both documents (the outer one while the inner editor is closed, as a document is
    // only loaded then).
    void Load(const std::string& outerText, const std::string& innerText)
    {
        outer.editor.Inner = nullptr;
        outer.Load(outerText);
        outer.editor.Inner = &inner.editor;
        inner.Load(innerText);
    }
    EditorFixture inner;
    BasicEditorFixture<NestingEditor> outer;
};
