// Owner-drawn lists of the formatting dialogs: a fixed combo box and a list box whose items the
// dialog paints through Canvas, and the line and border samples their width lists show.
#pragma once

#include "platform/Canvas.h"
#include "platform/Graphics.h"

#include <QComboBox>
#include <QListWidget>

#include <functional>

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

// An item of a line-width list: the rectangle in the window colour and a solid horizontal line of
// the colour, pen width + 1 wide, through its vertical middle from 3 pixels left of the rectangle
// to 3 pixels right of it, clipped to the rectangle; a selected item gets a 2-pixel frame in the
// highlight colour inside its edge.
void DrawLineSample(qv::Canvas& canvas, const qv::TRect& rect, int width, qv::TColor color, bool selected);
// An item of a border-width list: the rectangle in the window colour (with the frame of a
// selected item), then, 4 pixels inside it, count + 1 nested one-pixel rectangles with the left
// and top edges in topLeftColor and the right and bottom edges in bottomRightColor.
void DrawBorderSample(qv::Canvas& canvas, qv::TRect rect, int count, qv::TColor topLeftColor,
    qv::TColor bottomRightColor, bool selected);
