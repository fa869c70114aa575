// Synthetic key, input-method and mouse events sent to an editor on the offscreen platform as the
// window system delivers them, and an editor with a table's cell editor open in it.
#pragma once

#include "RVEditTestSupport.h"
#include "tests/support/TypedKeys.h"

#include "richtext/table/RVTInplace.h"
#include "richtext/table/RVTable.h"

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
    ForEachTypedKey(utf8, [&](int key, const QString& text) { Key(widget, key, modifiers, text); });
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

// An editor whose document ends with a one-cell table, the table's cell editor open on the cell
// as a click into it opens it: the editor's operations go to the cell editor.
struct EditorWithCellEditor {
    // The editor's document from the notation with the table after it, the cell's document from
    // cellText; formatted, empty undo lists, the cell editor open with its caret at the start.
    void Load(const std::string& text, const std::string& cellText)
    {
        outer.Load(text);
        TRVEditRVData& data = outer.Data();
        auto table = TRVTableItemInfo::CreateWithSize(1, 1, &data);
        m_table = table.get();
        TRVTableCellData* cell = table->GetCell(0, 0);
        cell->Clear();
        outer.AddItems(*cell, cellText);
        data.BeginUndoAction(rvukInsert, false);
        std::string itemText;
        bool full = false;
        data.UndoableInsertItem(data.GetItemCount(), itemText, std::move(table), false, full);
        outer.editor.Format();
        outer.editor.ClearUndo();
        outer.editor.Modified = false;
        Open();
    }
    TRVTableItemInfo& Table() { return *m_table; }
    // The open cell editor; nullptr while the cell is not edited.
    TRVTableInplaceEdit* Cell()
    {
        int row = -1, col = -1;
        return Table().GetEditedCell(row, col);
    }
    void Open()
    {
        ASSERT_TRUE(Table().OpenCellEditor(-1, 0, 0, false, true, false, false, false));
        Pump();
    }
    void Close()
    {
        Table().DestroyInplaceEditor(true);
        Pump();
    }
    // The cell's document in the notation (the cell editor's while it is open).
    std::string CellDump()
    {
        return EditorFixture::DumpDocument(Cell() ? static_cast<TCustomRVData&>(Cell()->EditData())
                                                  : *Table().GetCell(0, 0)->GetRVData());
    }
    // The open cell editor's document as RVF.
    std::string CellRVF()
    {
        TRVMemoryStream stream;
        Cell()->SaveRVFToStream(stream, false);
        return std::string(stream.Bytes());
    }
    // The posted calls run and closed cell editors are deleted.
    static void Pump()
    {
        for (int i = 0; i < 4; ++i) {
            QApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    EditorFixture outer;

private:
    TRVTableItemInfo* m_table = nullptr;
};
