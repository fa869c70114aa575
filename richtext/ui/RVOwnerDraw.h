// Lists of the formatting dialogs: a fixed combo box and a list box whose items the dialog
// paints through Canvas, and a plain radio group of text items.
#pragma once

#include "platform/Canvas.h"
#include "platform/Graphics.h"

#include <QComboBox>
#include <QGroupBox>
#include <QListWidget>

#include <functional>
#include <vector>

class QGridLayout;
class QRadioButton;

// Draws one item: the canvas, the item's index, its rectangle and whether it is selected.
using TRVDrawItemEvent = std::function<void(qv::Canvas&, int index, const qv::TRect& rect, bool selected)>;

// A drop-down list whose items, and the current item in its face, are painted by OnDrawItem;
// each item ItemHeight pixels high.
class TRVOwnerDrawComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TRVOwnerDrawComboBox(QWidget* parent = nullptr);

    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int value);
    TRVDrawItemEvent OnDrawItem;
    // Draws one item as the list and the face do; the window colour alone without OnDrawItem.
    void DrawItem(qv::Canvas& canvas, int index, const qv::TRect& rect, bool selected) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_itemHeight = 16;
};

// A list box whose rows are painted by OnDrawItem, each ItemHeight pixels high.
class TRVOwnerDrawListBox : public QListWidget {
    Q_OBJECT
public:
    explicit TRVOwnerDrawListBox(QWidget* parent = nullptr);

    int ItemHeight() const { return m_itemHeight; }
    void SetItemHeight(int value);
    TRVDrawItemEvent OnDrawItem;

private:
    int m_itemHeight = 16;
};

// A group box of radio buttons, one per text item, laid out in Columns columns (filled column by
// column). ItemIndex is the checked item, -1 for none.
class TRVRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    explicit TRVRadioGroup(QWidget* parent = nullptr);

    int Columns() const { return m_columns; }
    void SetColumns(int value);
    int Count() const { return int(m_buttons.size()); }
    // Appends an item with the object stored beside it (not owned); returns its index.
    int AddItem(const QString& text, void* object = nullptr);
    void Clear();
    QString ItemText(int index) const;
    void SetItemText(int index, const QString& text);
    void* ItemObject(int index) const;
    QRadioButton* Button(int index) const { return m_buttons[size_t(index)]; }
    int ItemIndex() const;
    // Clamped to -1 .. Count - 1; -1 unchecks every button. Raises no OnClick.
    void SetItemIndex(int value);

    // Raised when the user checks an item.
    std::function<void()> OnClick;

private:
    void Arrange();

    std::vector<QRadioButton*> m_buttons;
    std::vector<void*> m_objects;
    QGridLayout* m_grid;
    int m_columns = 1;
};
