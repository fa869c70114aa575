// Owner-drawn combo and list boxes and the plain radio group.
#include "richtext/ui/RVOwnerDraw.h"

#include "platform/Dialogs.h"
#include "platform/QtCanvas.h"
#include "platform/QtConvert.h"

#include <QGridLayout>
#include <QPainter>
#include <QRadioButton>
#include <QStylePainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <exception>

namespace {

// Paints the items of a view through the owner's drawing function.
class OwnerDrawDelegate : public QStyledItemDelegate {
public:
    OwnerDrawDelegate(QObject* parent, std::function<void(qv::Canvas&, int, const qv::TRect&, bool)> draw,
        std::function<int()> height)
        : QStyledItemDelegate(parent)
        , m_draw(std::move(draw))
        , m_height(std::move(height))
    {
    }

    // Qt's right() and bottom() name the last pixel inside a rectangle, while the drawing
    // functions take an exclusive edge, hence the + 1. An item at left 0 and 100 pixels wide has
    // right() 99 and is passed on as 0 to 100.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        qv::QtCanvas canvas(*painter);
        const QRect r = option.rect;
        m_draw(canvas, index.row(), qv::TRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1},
            (option.state & QStyle::State_Selected) != 0);
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Only the width comes from the style. The height is asked from the owner on each call, so
        // a changed item height needs no new delegate.
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(m_height());
        return size;
    }

private:
    std::function<void(qv::Canvas&, int, const qv::TRect&, bool)> m_draw;
    std::function<int()> m_height;
};

// Runs a drawing handler; a failure fills the item in the window colour (no exception leaves
// a paint event).
void SafeDraw(const TRVDrawItemEvent& draw, qv::Canvas& canvas, int index, const qv::TRect& rect, bool selected)
{
    // A handler that finishes returns from inside the try. An empty handler and one that throws a
    // std::exception both fall through to the plain fill, which uses the highlight colour for a
    // selected item.
    try {
        if (draw) {
            draw(canvas, index, rect, selected);
            return;
        }
    } catch (const std::exception&) {
    }
    canvas.Brush() = qv::TBrush{selected ? qv::clHighlight : qv::clWindow, qv::bsSolid};
    canvas.FillRect(rect);
}

}

// ---- TRVOwnerDrawComboBox ----------------------------------------------------------------------

TRVOwnerDrawComboBox::TRVOwnerDrawComboBox(QWidget* parent)
    : QComboBox(parent)
{
    // The view does not take ownership of its delegate. The delegate is a child of the combo box,
    // so the captured this stays valid for as long as the delegate exists.
    setItemDelegate(new OwnerDrawDelegate(
        this,
        [this](qv::Canvas& canvas, int index, const qv::TRect& rect, bool selected) {
            DrawItem(canvas, index, rect, selected);
        },
        [this] { return m_itemHeight; }));
}

void TRVOwnerDrawComboBox::SetItemHeight(int value)
{
    m_itemHeight = value;
    // The face needs room for the frame around the item: an item height of 16 gives a minimum
    // height of 22.
    setMinimumHeight(value + 6);
    updateGeometry();
}

void TRVOwnerDrawComboBox::DrawItem(qv::Canvas& canvas, int index, const qv::TRect& rect, bool selected) const
{
    SafeDraw(OnDrawItem, canvas, index, rect, selected);
}

void TRVOwnerDrawComboBox::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws just the frame and the arrow; the current item is painted over the edit
    // field below.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    qv::QtCanvas canvas(painter);
    const qv::TRect rect{field.left(), field.top(), field.right() + 1, field.bottom() + 1};
    // With no current item the handler is not called, so OnDrawItem never receives index -1 from
    // the face.
    if (currentIndex() < 0) {
        canvas.Brush() = qv::TBrush{qv::clWindow, qv::bsSolid};
        canvas.FillRect(rect);
        return;
    }
    // The face counts as selected while the combo box has the focus.
    DrawItem(canvas, currentIndex(), rect, hasFocus());
}

// ---- TRVOwnerDrawListBox -----------------------------------------------------------------------

TRVOwnerDrawListBox::TRVOwnerDrawListBox(QWidget* parent)
    : QListWidget(parent)
{
    // Every row reports the same height, so the view can measure one row and use its size for the
    // rest.
    setUniformItemSizes(true);
    setItemDelegate(new OwnerDrawDelegate(
        this,
        [this](qv::Canvas& canvas, int index, const qv::TRect& rect, bool selected) {
            SafeDraw(OnDrawItem, canvas, index, rect, selected);
        },
        [this] { return m_itemHeight; }));
}

void TRVOwnerDrawListBox::SetItemHeight(int value)
{
    m_itemHeight = value;
    // The view keeps its computed layout, so it must be laid out again before the new height
    // shows.
    doItemsLayout();
}

// ---- TRVRadioGroup -----------------------------------------------------------------------------

TRVRadioGroup::TRVRadioGroup(QWidget* parent)
    : QGroupBox(parent)
    , m_grid(new QGridLayout(this))
{
}

void TRVRadioGroup::SetColumns(int value)
{
    // Arrange divides by the column count, so it must stay at 1 or more.
    m_columns = std::max(1, value);
    Arrange();
}

int TRVRadioGroup::AddItem(const QString& text, void* object)
{
    auto* button = new QRadioButton(text, this);
    // The number is taken before the button is stored and so equals its index: the third button of
    // a group named "align" becomes "align_2".
    button->setObjectName(objectName() + "_" + QString::number(m_buttons.size()));
    // clicked, unlike toggled, is not emitted by setChecked, which keeps SetItemIndex from raising
    // OnClick.
    connect(button, &QRadioButton::clicked, this, [this] {
        if (OnClick)
            OnClick();
    });
    m_buttons.push_back(button);
    m_objects.push_back(object);
    Arrange();
    return Count() - 1;
}

void TRVRadioGroup::Clear()
{
    // Deleting a button also takes it out of the grid. The buttons and objects run in parallel, so
    // both lists are emptied together.
    for (QRadioButton* button : m_buttons)
        delete button;
    m_buttons.clear();
    m_objects.clear();
}

QString TRVRadioGroup::ItemText(int index) const
{
    // at() throws std::out_of_range for a bad index; a negative one turns into a huge size_t and
    // is caught the same way.
    return m_buttons.at(size_t(index))->text();
}

void TRVRadioGroup::SetItemText(int index, const QString& text)
{
    m_buttons.at(size_t(index))->setText(text);
}

void* TRVRadioGroup::ItemObject(int index) const
{
    return m_objects.at(size_t(index));
}

int TRVRadioGroup::ItemIndex() const
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i]->isChecked())
            return int(i);
    return -1;
}

void TRVRadioGroup::SetItemIndex(int value)
{
    // In an empty group Count() - 1 is -1, so the bounds still form a valid range and the value
    // becomes -1.
    value = std::clamp(value, -1, Count() - 1);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        QRadioButton* button = m_buttons[i];
        // An exclusive button cannot be unchecked by itself.
        button->setAutoExclusive(false);
        button->setChecked(int(i) == value);
        button->setAutoExclusive(true);
    }
}

void TRVRadioGroup::Arrange()
{
    // Rounded up so that every item has a cell: 7 items in 3 columns need 3 rows, and item 4 then
    // goes to row 1, column 1.
    const int rows = (Count() + m_columns - 1) / m_columns;
    for (int i = 0; i < Count(); ++i) {
        // A new item or column count can change the number of rows and with it the cell of every
        // button, so each is taken out and placed again.
        m_grid->removeWidget(m_buttons[size_t(i)]);
        m_grid->addWidget(m_buttons[size_t(i)], rows ? i % rows : 0, rows ? i / rows : 0);
    }
}
