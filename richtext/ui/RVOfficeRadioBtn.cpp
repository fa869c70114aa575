// Office-style radio buttons and their group: drawing, layout, keyboard and item handling.
#include "richtext/ui/RVOfficeRadioBtn.h"

#include "platform/Dialogs.h"
#include "platform/DrawControls.h"
#include "platform/QtCanvas.h"
#include "platform/QtConvert.h"
#include "platform/Rtl.h"
#include "richtext/core/RVItem.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

// ---- Drawing and layout ----------------------------------------------------------------------

int ScaledTextAreaHeight(int textAreaHeight, int screenPixelsPerInch, int formPixelsPerInch)
{
    if (formPixelsPerInch <= 0)
        return textAreaHeight;
    // The multiplication comes first, so the integer division drops only the final fraction: a
    // height of 25 at 120 against 96 gives 3000 / 96 = 31.
    return textAreaHeight * screenPixelsPerInch / formPixelsPerInch;
}

// Cuts the caption strip off one side of the client and returns the rest as the picture area. With
// `square` it returns the largest centred square instead: a 100 by 100 client with a 20 pixel
// caption at the bottom leaves 100 by 80, so the square has side 80 and spans x 10 to 90, y 0 to
// 80.
qv::TRect OfficePictureRect(const qv::TRect& client, int captionHeight, TORBTextPosition position, bool square)
{
    qv::TRect rect = client;
    if (position == orbtpBottom)
        rect.Bottom -= captionHeight;
    else
        rect.Top += captionHeight;
    if (square) {
        const int side = std::min(rect.Width(), rect.Height());
        const int left = rect.Left + (rect.Width() - side) / 2;
        const int top = rect.Top + (rect.Height() - side) / 2;
        rect = qv::Bounds(left, top, side, side);
    }
    return rect;
}

namespace {

qv::TRect Shrunk(qv::TRect rect, int by)
{
    return qv::TRect{rect.Left + by, rect.Top + by, rect.Right - by, rect.Bottom - by};
}

// Draws the caption in its strip and changes the canvas font colour on the way. The caller must
// already have set the font, the normal text colour and a clear brush, and must restore the canvas
// state afterwards.
void DrawCaption(qv::Canvas& canvas, const TRVOfficeButtonLook& look)
{
    const unsigned format = qv::DT_CENTER | qv::DT_WORDBREAK | (look.RightToLeft ? qv::DT_RTLREADING : 0u);
    qv::TRect area = look.Client;
    if (look.TextPosition == orbtpBottom) {
        // Text at the bottom starts 2 pixels below the strip's top: client bottom 100 and caption
        // height 20 give 82.
        area.Top = look.Client.Bottom - look.CaptionHeight + 2;
    } else {
        // Measured first, so the text's bottom lies 2 pixels above the caption area's bottom.
        qv::TRect measure{look.Client.Left, 0, look.Client.Right, 0};
        // DT_CALCRECT only measures: it returns the height of the text wrapped to the client width
        // and draws nothing. With a strip of 20 and a text height of 13, the text then runs from 5
        // to 18 below the client's top.
        const int textHeight = qv::DrawText(canvas, look.Caption, measure, format | qv::DT_CALCRECT);
        area.Bottom = look.Client.Top + look.CaptionHeight - 2;
        area.Top = area.Bottom - textHeight;
    }
    // The embossed look needs this order: a highlight copy one pixel down and right, then the
    // shadow-coloured text over it at the real place.
    if (!look.Enabled && look.Disabled3D) {
        qv::TRect shifted{area.Left + 1, area.Top + 1, area.Right + 1, area.Bottom + 1};
        canvas.Font().Color = qv::clBtnHighlight;
        qv::DrawText(canvas, look.Caption, shifted, format);
        canvas.Font().Color = qv::clBtnShadow;
    } else if (!look.Enabled) {
        canvas.Font().Color = qv::clBtnShadow;
    }
    qv::DrawText(canvas, look.Caption, area, format);
}

}

// Paints from back to front: background, picture area, custom drawing or image, sunken edge, focus
// and selection frames, caption. Each layer may cover the ones before it, so the order matters.
// The state saver gives the caller its canvas settings back.
void DrawOfficeButton(qv::Canvas& canvas, const TRVOfficeButtonLook& look)
{
    qv::CanvasStateSaver saver(canvas);
    canvas.SetFont(look.Font);
    canvas.Brush() = qv::TBrush{look.Color, qv::bsSolid};
    canvas.FillRect(look.Client);

    qv::TRect picture = OfficePictureRect(look.Client, look.CaptionHeight, look.TextPosition, look.Square);
    canvas.Brush() = qv::TBrush{look.Enabled ? look.FillColor : qv::clBtnFace, qv::bsSolid};
    canvas.FillRect(picture);

    bool doDefault = true;
    // The handler gets the area inside the selection frame: with SelWidth 2 the inset is 6, while
    // the small selection occupies insets 4 and 5. The image is still drawn afterwards unless the
    // handler clears doDefault.
    if (look.CustomDraw)
        look.CustomDraw(canvas, Shrunk(picture, look.SelWidth + 4), doDefault);
    if (doDefault && look.Images && look.ImageIndex >= 0 && look.ImageIndex < look.Images->Count()) {
        const int x = (picture.Left + picture.Right - look.Images->Width) / 2;
        const int y = (picture.Top + picture.Bottom - look.Images->Height) / 2;
        look.Images->Draw(canvas, x, y, look.ImageIndex, look.Enabled ? qv::clNone : qv::clBtnFace);
    }

    // The edge is drawn from a copy, so the frames below start from the unchanged picture
    // rectangle.
    qv::TRect edge = picture;
    qv::DrawEdge(canvas, edge, qv::EDGE_SUNKEN, qv::BF_RECT);

    qv::TRect frame = picture;
    // With the small selection the focus rectangle lies at inset 3 and the selection starts at
    // inset 4, focused or not, so the selection does not shift when focus comes or goes. The large
    // selection starts at the picture's border, over the sunken edge, and shows no focus
    // rectangle.
    if (!look.LargeSelection) {
        if (look.Focused) {
            frame = Shrunk(frame, 3);
            canvas.Font().Color = qv::clBlack;
            canvas.Brush() = qv::TBrush{look.FillColor, qv::bsSolid};
            canvas.DrawFocusRect(frame);
            frame = Shrunk(frame, 1);
        } else {
            frame = Shrunk(frame, 4);
        }
    }
    if (look.Checked) {
        canvas.Brush() = qv::TBrush{look.SelColor, qv::bsSolid};
        // The thickness is built from nested frames, each one pixel further in than the last. A
        // SelWidth of 0 draws none.
        for (int i = 0; i < look.SelWidth; ++i)
            canvas.FrameRect(Shrunk(frame, i));
    }

    if (look.CaptionHeight > 0 && !look.Caption.empty()) {
        // The brush may still hold the selection colour and the font colour may be the black set
        // for the focus rectangle, so both are set again before the text.
        canvas.Brush().Style = qv::bsClear;
        canvas.Font().Color = look.Font.Color;
        DrawCaption(canvas, look);
    }
}

// Fills column by column, top to bottom, below the group's title line. For 5 buttons in 2 columns,
// margin 4, a 200 by 200 group and text height 15: rows = 3, w = 96, t = 16, r = 176 / 3 = 58.
// Button 4 falls in column 1, row 1 and gets x = 96 + 4 + 2 = 102, y = 58 + 16 + 4 = 78, width 92
// and height 58.
std::vector<qv::TRect> ArrangeOfficeButtons(int count, int columns, int margin, int groupWidth, int groupHeight,
    int textHeight, bool rightToLeft)
{
    std::vector<qv::TRect> places;
    // An empty result here means fewer places than buttons when `count` is positive, so a caller
    // that indexes by button must pass at least one column.
    if (count <= 0 || columns <= 0)
        return places;
    // Rounded up, so the last columns may be partly or wholly empty.
    const int rows = (count + columns - 1) / columns;
    const int w = (groupWidth - 2 * margin) / columns;
    const int t = textHeight + 1;
    const int r = (groupHeight - t - 2 * margin) / rows;
    for (int i = 0; i < count; ++i) {
        const int column = i / rows;
        const int row = i % rows;
        int x = column * w + margin + margin / 2;
        // Mirrors the columns within the group. With the numbers above, x = 6 becomes 200 - 6 - 96
        // + 4 = 102, and 102 becomes 6.
        if (rightToLeft)
            x = groupWidth - x - w + margin;
        places.push_back(qv::Bounds(x, row * r + t + margin, w - margin, r));
    }
    return places;
}

// Walks the same column-by-column grid that ArrangeOfficeButtons lays out, starting beside
// `current`, and returns the first button that canFocus accepts, or -1. Each key steps through all
// cells in one closed cycle and reaches `current` last, so a sole focusable button finds itself.
int FindNextOfficeButton(int count, int columns, int current, TRVArrowKey key, const std::function<bool(int)>& canFocus)
{
    if (count <= 0 || columns <= 0)
        return -1;
    bool any = false;
    for (int i = 0; i < count && !any; ++i)
        any = canFocus(i);
    if (!any)
        return -1;
    const int rows = (count + columns - 1) / columns;
    const int cells = rows * columns;
    // Keeps the start inside the grid, so a `current` of -1 begins at cell 0.
    int index = std::clamp(current, 0, cells - 1);
    // Every cell is visited at most once before a focusable button turns up.
    for (int step = 0; step < cells; ++step) {
        switch (key) {
        case TRVArrowKey::Up:
            index = (index - 1 + cells) % cells;
            break;
        case TRVArrowKey::Down:
            index = (index + 1) % cells;
            break;
        case TRVArrowKey::Left:
            // Left moves one column back; from the first column it goes to the last column, one
            // row up. With 3 rows and 6 cells, cell 1 gives -2 + 5 = 3. Cell 0 has no row above
            // and jumps to the last cell; without that case it would go to cell 2, and the walk
            // from there would never reach cell 5.
            if (index == 0) {
                index = cells - 1;
            } else {
                index -= rows;
                if (index < 0)
                    index += cells - 1;
            }
            break;
        case TRVArrowKey::Right:
            // The reverse of Left: past the last column it continues in the first, one row down.
            // With 3 rows and 6 cells, cell 4 gives 7 - 5 = 2, and the last cell, 5, returns to 0.
            if (index == cells - 1) {
                index = 0;
            } else {
                index += rows;
                if (index >= cells)
                    index -= cells - 1;
            }
            break;
        }
        // Cells past the last button belong to the grid but hold nothing, so the range is tested
        // before canFocus is asked.
        if (index < count && canFocus(index))
            return index;
    }
    return -1;
}

// ---- The button --------------------------------------------------------------------------------

TRVOfficeRadioButton::TRVOfficeRadioButton(QWidget* parent)
    : QRadioButton(parent)
{
    resize(100, 100);
}

void TRVOfficeRadioButton::SetFillColor(qv::TColor value)
{
    if (m_fillColor != value) {
        m_fillColor = value;
        update();
    }
}

void TRVOfficeRadioButton::SetTextAreaHeight(int value)
{
    if (m_textAreaHeight != value) {
        m_textAreaHeight = value;
        update();
    }
}

void TRVOfficeRadioButton::SetTextPosition(TORBTextPosition value)
{
    if (m_textPosition != value) {
        m_textPosition = value;
        update();
    }
}

void TRVOfficeRadioButton::SetSelColor(qv::TColor value)
{
    m_selColor = value;
    // The selection colour shows only on a checked button, so an unchecked one needs no repaint.
    if (isChecked())
        update();
}

void TRVOfficeRadioButton::SetSelWidth(int value)
{
    m_selWidth = value;
    if (isChecked())
        update();
}

void TRVOfficeRadioButton::SetDisabled3D(bool value)
{
    m_disabled3D = value;
    // Only a disabled caption is drawn differently, so an enabled button needs no repaint.
    if (!isEnabled())
        update();
}

void TRVOfficeRadioButton::SetImages(const TCustomImageList* value)
{
    // Only the pointer is kept, so the list must outlive its use here or be replaced first.
    // Setting the same list again still repaints.
    m_images = value;
    update();
}

void TRVOfficeRadioButton::SetImageIndex(int value)
{
    if (m_imageIndex != value) {
        m_imageIndex = value;
        update();
    }
}

void TRVOfficeRadioButton::SetSquare(bool value)
{
    if (m_square != value) {
        m_square = value;
        update();
    }
}

void TRVOfficeRadioButton::SetLargeSelection(bool value)
{
    if (m_largeSelection != value) {
        m_largeSelection = value;
        update();
    }
}

// Gathers the button's present state into the plain structure that DrawOfficeButton paints from,
// so the drawing code needs no widget.
TRVOfficeButtonLook TRVOfficeRadioButton::Look() const
{
    TRVOfficeButtonLook look;
    look.Client = qv::TRect{0, 0, width(), height()};
    look.Caption = qv::FromQString(text());
    look.Font = qv::FromQFont(font());
    look.FillColor = m_fillColor;
    look.SelColor = m_selColor;
    look.SelWidth = m_selWidth;
    // A text area of 0 or less becomes height 0, which gives the whole client to the picture and
    // leaves the caption undrawn.
    look.CaptionHeight
        = m_textAreaHeight > 0 ? ScaledTextAreaHeight(m_textAreaHeight, logicalDpiY(), qv::ScreenPixelsPerInch) : 0;
    look.TextPosition = m_textPosition;
    look.Enabled = isEnabled();
    look.Focused = hasFocus();
    look.Checked = isChecked();
    look.Square = m_square;
    look.LargeSelection = m_largeSelection;
    look.Disabled3D = m_disabled3D;
    look.RightToLeft = isRightToLeft();
    look.Images = m_images;
    look.ImageIndex = m_imageIndex;
    if (OnCustomDraw) {
        // The lambda holds `this`, so the look must not outlive the button. The cast is needed
        // because Look is const while the handler takes a button it may change.
        look.CustomDraw = [this](qv::Canvas& canvas, const qv::TRect& rect, bool& doDefault) {
            OnCustomDraw(const_cast<TRVOfficeRadioButton&>(*this), canvas, rect, doDefault);
        };
    }
    return look;
}

QSize TRVOfficeRadioButton::sizeHint() const
{
    return QSize(100, 100);
}

QSize TRVOfficeRadioButton::minimumSizeHint() const
{
    return QSize(16, 16);
}

// The base class is not called, so Qt's own radio indicator and label are not drawn.
void TRVOfficeRadioButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    qv::QtCanvas canvas(painter);
    DrawOfficeButton(canvas, Look());
}

void TRVOfficeRadioButton::focusInEvent(QFocusEvent* event)
{
    QRadioButton::focusInEvent(event);
    // Reaching a radio button by keyboard chooses it; a mouse press chooses it on release.
    if (!isChecked() && event->reason() != Qt::MouseFocusReason)
        click();
}

// The whole rectangle reacts to the mouse, not just the indicator and label as in a plain
// QRadioButton.
bool TRVOfficeRadioButton::hitButton(const QPoint& pos) const
{
    return rect().contains(pos);
}

// A click can check the button but not uncheck it. Unchecking goes through setChecked(false), as
// the group does in CheckButton.
void TRVOfficeRadioButton::nextCheckState()
{
    if (!isChecked())
        setChecked(true);
}

// ---- Items -----------------------------------------------------------------------------------

TOfficeGroupItem::TOfficeGroupItem(TOfficeGroupItems* collection)
    : m_collection(collection)
{
}

// Starts the path from an item to the screen: the collection finds the item's index, and the group
// reapplies the item to the button at that index. An item outside a collection reports to nobody.
void TOfficeGroupItem::Changed()
{
    if (m_collection)
        m_collection->ItemChanged(this);
}

void TOfficeGroupItem::SetCaption(std::u16string value)
{
    if (m_caption != value) {
        m_caption = std::move(value);
        Changed();
    }
}

void TOfficeGroupItem::SetImageIndex(int value)
{
    if (m_imageIndex != value) {
        m_imageIndex = value;
        Changed();
    }
}

void TOfficeGroupItem::SetFillColor(qv::TColor value)
{
    if (m_fillColor != value) {
        m_fillColor = value;
        Changed();
    }
}

void TOfficeGroupItem::SetEnabled(bool value)
{
    if (m_enabled != value) {
        m_enabled = value;
        Changed();
    }
}

void TOfficeGroupItem::SetHint(std::u16string value)
{
    if (m_hint != value) {
        m_hint = std::move(value);
        Changed();
    }
}

void TOfficeGroupItem::SetHelpContext(int value)
{
    if (m_helpContext != value) {
        m_helpContext = value;
        Changed();
    }
}

void TOfficeGroupItem::SetHelpKeyword(std::string value)
{
    if (m_helpKeyword != value) {
        m_helpKeyword = std::move(value);
        Changed();
    }
}

void TOfficeGroupItem::SetHelpTypeContext(bool value)
{
    if (m_helpTypeContext != value) {
        m_helpTypeContext = value;
        Changed();
    }
}

// Copies the values but keeps this item's own collection. Writing the fields directly instead of
// through the setters gives one notification for the whole copy.
void TOfficeGroupItem::Assign(const TOfficeGroupItem& other)
{
    m_caption = other.m_caption;
    m_imageIndex = other.m_imageIndex;
    m_fillColor = other.m_fillColor;
    m_enabled = other.m_enabled;
    m_hint = other.m_hint;
    m_helpContext = other.m_helpContext;
    m_helpKeyword = other.m_helpKeyword;
    m_helpTypeContext = other.m_helpTypeContext;
    Changed();
}

// Writes the item's values to a button and raises EConvertError for any other target. A null
// target fails the cast too and is reported as "nil".
void TOfficeGroupItem::AssignTo(QObject* target) const
{
    auto* button = qobject_cast<TRVOfficeRadioButton*>(target);
    if (!button) {
        const char* name = target ? target->metaObject()->className() : "nil";
        throw qv::EConvertError(std::string("Cannot assign a TOfficeGroupItem to a ") + name);
    }
    button->SetFillColor(m_fillColor);
    button->SetImageIndex(m_imageIndex);
    button->setEnabled(m_enabled);
    button->setToolTip(qv::ToQString(m_hint));
    button->setProperty("HelpContext", m_helpContext);
    button->setProperty("HelpKeyword", QString::fromStdString(m_helpKeyword));
    button->setText(qv::ToQString(m_caption));
}

TOfficeGroupItems::TOfficeGroupItems(TRVOfficeRadioGroup* group)
    : m_group(group)
{
}

TOfficeGroupItem& TOfficeGroupItems::GetItem(int index)
{
    // The check must come before the cast to size_t, which would turn -1 into a huge index.
    if (index < 0 || index >= Count())
        throw qv::EStringListError(qv::Format("List index out of bounds (%d)", {qv::Variant(index)}));
    return *m_items[size_t(index)];
}

// The item joins the list before UpdateButtons runs, because that call creates buttons to match
// the count. Items are held by pointer, so the returned reference survives later growth of the
// list and ends when the item is removed.
TOfficeGroupItem& TOfficeGroupItems::Add()
{
    m_items.push_back(std::make_unique<TOfficeGroupItem>(this));
    if (m_group)
        m_group->UpdateButtons();
    return *m_items.back();
}

void TOfficeGroupItems::Delete(int index)
{
    // Called only for its range check, which throws before anything is erased.
    GetItem(index);
    m_items.erase(m_items.begin() + index);
    // Buttons match items by position. After item 0 of 3 is deleted, the last button goes and the
    // first two take over the remaining items' values.
    if (m_group)
        m_group->UpdateButtons();
}

void TOfficeGroupItems::Clear()
{
    m_items.clear();
    if (m_group)
        m_group->UpdateButtons();
}

void TOfficeGroupItems::Assign(const TOfficeGroupItems& other)
{
    // Without this test, assigning a collection to itself would clear the source before it is
    // copied.
    if (&other == this)
        return;
    m_items.clear();
    for (const auto& item : other.m_items) {
        // Copied before it joins this collection, so copying reports nothing item by item.
        auto copy = std::make_unique<TOfficeGroupItem>();
        copy->Assign(*item);
        copy->m_collection = this;
        m_items.push_back(std::move(copy));
    }
    if (m_group)
        m_group->UpdateButtons();
}

// Finds the item by address, since items do not know their own index.
void TOfficeGroupItems::ItemChanged(const TOfficeGroupItem* item)
{
    if (!m_group)
        return;
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == item)
            m_group->ItemChanged(int(i));
    }
}

// ---- Group buttons ---------------------------------------------------------------------------

TOfficeGroupButton::TOfficeGroupButton(TRVOfficeRadioGroup* group)
    : TRVOfficeRadioButton(group)
    , m_group(group)
{
    // The group keeps the choice exclusive itself in CheckButton. Qt's automatic exclusion would
    // refuse to uncheck the checked button, so an item index of -1 could not be shown.
    setAutoExclusive(false);
    // Stays hidden until ArrangeButtons has given it a place and shows it.
    hide();
    setEnabled(group->isEnabled());
    // Qt emits `clicked` for user clicks and click(), but not for setChecked, so CheckButton does
    // not come back through here.
    connect(this, &QAbstractButton::clicked, this, [this] { m_group->ItemClick(this); });
}

TOfficeGroupButton::~TOfficeGroupButton()
{
    // Takes the button off the group's list, so the group's members must still be alive whenever a
    // button is deleted.
    m_group->ButtonDestroyed(this);
}

void TOfficeGroupButton::keyPressEvent(QKeyEvent* event)
{
    TRVArrowKey key;
    switch (event->key()) {
    case Qt::Key_Left:
        key = TRVArrowKey::Left;
        break;
    case Qt::Key_Right:
        key = TRVArrowKey::Right;
        break;
    case Qt::Key_Up:
        key = TRVArrowKey::Up;
        break;
    case Qt::Key_Down:
        key = TRVArrowKey::Down;
        break;
    default:
        TRVOfficeRadioButton::keyPressEvent(event);
        return;
    }
    // Moving the focus also chooses the button: the reason is not the mouse, so focusInEvent calls
    // click(), which leads to the group's ItemClick.
    if (TOfficeGroupButton* next = m_group->FindNextButton(this, key))
        next->setFocus(Qt::TabFocusReason);
    // Accepted even when no button was found, so arrow keys do not travel on to the parent widget.
    event->accept();
}

void TOfficeGroupButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    TRVOfficeRadioButton::mouseDoubleClickEvent(event);
    if (m_group->CanModify())
        m_group->ItemDoubleClick();
}

void TOfficeGroupButton::focusInEvent(QFocusEvent* event)
{
    // Skips the TRVOfficeRadioButton handler when the group may not be modified. Its click() would
    // check the button before ItemClick could refuse the choice.
    if (!m_group->CanModify()) {
        QRadioButton::focusInEvent(event);
        return;
    }
    TRVOfficeRadioButton::focusInEvent(event);
}

// ---- The group -------------------------------------------------------------------------------

TRVOfficeRadioGroup::TRVOfficeRadioGroup(QWidget* parent)
    : QGroupBox(parent)
    , m_items(std::make_unique<TOfficeGroupItems>(this))
{
    resize(200, 200);
    setFocusPolicy(Qt::TabFocus);
}

TRVOfficeRadioGroup::~TRVOfficeRadioGroup()
{
    m_destroying = true;
    // Each deleted button erases itself from m_buttons, so the loop runs over a copy. The buttons
    // must go here: left to QWidget's destructor, they would call ButtonDestroyed after m_buttons
    // was gone.
    const std::vector<TOfficeGroupButton*> buttons = m_buttons;
    for (TOfficeGroupButton* button : buttons)
        delete button;
    m_items.reset();
}

void TRVOfficeRadioGroup::SetItems(const TOfficeGroupItems& items)
{
    m_items->Assign(items);
}

// Checks the button at `index` and unchecks the others; -1 unchecks all of them. The earlier
// suppress flag is restored rather than cleared, so a call made while clicks are suppressed leaves
// them suppressed.
void TRVOfficeRadioGroup::CheckButton(int index)
{
    const bool suppressed = m_suppressClick;
    m_suppressClick = true;
    for (size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setChecked(int(i) == index);
    m_suppressClick = suppressed;
}

void TRVOfficeRadioGroup::SetItemIndex(int value)
{
    // With 3 buttons, 7 becomes 2 and -5 becomes -1; with no buttons every value becomes -1.
    value = std::min(std::max(value, -1), int(m_buttons.size()) - 1);
    if (value == m_itemIndex)
        return;
    m_itemIndex = value;
    CheckButton(value);
    // Raised for changes made by code as well, after the index and the buttons are already up to
    // date. An unchanged index returns above without it.
    if (OnClick && !m_suppressClick)
        OnClick();
}

void TRVOfficeRadioGroup::SetColumns(int value)
{
    // The lower bound matters to ArrangeButtons: with no columns ArrangeOfficeButtons returns no
    // places, yet a place is read for each button.
    value = std::clamp(value, 1, 16);
    if (m_columns != value) {
        m_columns = value;
        ArrangeButtons();
    }
}

void TRVOfficeRadioGroup::SetMargin(int value)
{
    if (m_margin != value) {
        m_margin = value;
        ArrangeButtons();
    }
}

void TRVOfficeRadioGroup::SetImages(const TCustomImageList* value)
{
    // Like the other shared settings, the value is stored for buttons created later and passed on
    // at once to those that exist.
    m_images = value;
    for (TOfficeGroupButton* button : m_buttons)
        button->SetImages(value);
}

void TRVOfficeRadioGroup::SetSelColor(qv::TColor value)
{
    m_selColor = value;
    for (TOfficeGroupButton* button : m_buttons)
        button->SetSelColor(value);
}

void TRVOfficeRadioGroup::SetSelWidth(int value)
{
    m_selWidth = value;
    for (TOfficeGroupButton* button : m_buttons)
        button->SetSelWidth(value);
}

void TRVOfficeRadioGroup::SetTextAreaHeight(int value)
{
    m_textAreaHeight = value;
    for (TOfficeGroupButton* button : m_buttons)
        button->SetTextAreaHeight(value);
}

void TRVOfficeRadioGroup::SetDisabled3D(bool value)
{
    m_disabled3D = value;
    for (TOfficeGroupButton* button : m_buttons)
        button->SetDisabled3D(value);
}

void TRVOfficeRadioGroup::SetTextPosition(TORBTextPosition value)
{
    m_textPosition = value;
    for (TOfficeGroupButton* button : m_buttons)
        button->SetTextPosition(value);
}

void TRVOfficeRadioGroup::SetSquare(bool value)
{
    m_square = value;
    for (TOfficeGroupButton* button : m_buttons)
        button->SetSquare(value);
}

void TRVOfficeRadioGroup::SetUseXPThemes(bool value)
{
    m_useXPThemes = value;
    for (TOfficeGroupButton* button : m_buttons)
        button->SetUseXPThemes(value);
    update();
}

// Gives a button the group's shared settings. A new shared property needs a line here as well as
// in its setter, or buttons created later would miss it.
void TRVOfficeRadioGroup::CopySharedProperties(TOfficeGroupButton* button)
{
    button->SetImages(m_images);
    button->SetSelColor(m_selColor);
    button->SetSelWidth(m_selWidth);
    button->SetTextAreaHeight(m_textAreaHeight);
    button->SetDisabled3D(m_disabled3D);
    button->SetTextPosition(m_textPosition);
    button->SetSquare(m_square);
    button->SetUseXPThemes(m_useXPThemes);
    // Whether the group has a handler is read when this runs, which is during UpdateButtons.
    if (OnCustomDraw) {
        button->OnCustomDraw = [this](TRVOfficeRadioButton& sender, qv::Canvas& canvas, const qv::TRect& rect,
                                   bool& doDefault) {
            // The index is looked up at each drawing instead of being captured. The handler is
            // tested again because it may have been cleared since.
            const auto found = std::find(m_buttons.begin(), m_buttons.end(), &sender);
            if (found != m_buttons.end() && OnCustomDraw)
                OnCustomDraw(*this, int(found - m_buttons.begin()), canvas, rect, doDefault);
        };
    } else {
        button->OnCustomDraw = nullptr;
    }
}

// Brings the buttons in line with the items after items are added, removed or replaced. Existing
// buttons are reused by position, and surplus ones are deleted from the end.
void TRVOfficeRadioGroup::UpdateButtons()
{
    const int count = m_items->Count();
    // Adjusts the selection without raising OnClick: with index 3 of 4 items, removing one leaves
    // index 2, and an empty list gives -1.
    m_itemIndex = std::min(std::max(m_itemIndex, -1), count - 1);
    while (int(m_buttons.size()) > count)
        delete m_buttons.back();
    while (int(m_buttons.size()) < count)
        m_buttons.push_back(new TOfficeGroupButton(this));
    for (int i = 0; i < count; ++i) {
        CopySharedProperties(m_buttons[size_t(i)]);
        m_items->GetItem(i).AssignTo(m_buttons[size_t(i)]);
    }
    // Comes after the loops above, so new buttons are included and reused ones get the right check
    // mark.
    CheckButton(m_itemIndex);
    ArrangeButtons();
    update();
}

// Reapplies one item to its button. No new layout is needed, since places depend on the count and
// the group's settings, not on item values.
void TRVOfficeRadioGroup::ItemChanged(int index)
{
    if (index >= 0 && index < int(m_buttons.size()))
        m_items->GetItem(index).AssignTo(m_buttons[size_t(index)]);
}

void TRVOfficeRadioGroup::ArrangeButtons()
{
    if (m_buttons.empty())
        return;
    // The height of the group's own font reserves room for the title line above the first row.
    const int textHeight = qv::QtFontMetrics::Shared().GetTextMetrics(qv::FromQFont(font())).tmHeight;
    const std::vector<qv::TRect> places = ArrangeOfficeButtons(int(m_buttons.size()), m_columns, m_margin, width(),
        height(), textHeight, isRightToLeft());
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        // Passes on the group's direction so that the caption's reading order agrees with the
        // mirrored columns.
        m_buttons[i]->setLayoutDirection(layoutDirection());
        m_buttons[i]->setGeometry(qv::ToQRect(places[i]));
        m_buttons[i]->show();
    }
}

TOfficeGroupButton* TRVOfficeRadioGroup::FindNextButton(TOfficeGroupButton* button, TRVArrowKey key)
{
    const auto found = std::find(m_buttons.begin(), m_buttons.end(), button);
    // A button that is not in the list is treated as the first one.
    const int current = found == m_buttons.end() ? 0 : int(found - m_buttons.begin());
    const int next = FindNextOfficeButton(int(m_buttons.size()), m_columns, current, key, [this](int i) {
        const TOfficeGroupButton* candidate = m_buttons[size_t(i)];
        // isHidden tells whether the button itself was hidden, so buttons still qualify while the
        // whole group is not yet on screen.
        return candidate->isEnabled() && !candidate->isHidden();
    });
    return next < 0 ? nullptr : m_buttons[size_t(next)];
}

// Turns a button's click into the group's selection and event. It does nothing while clicks are
// suppressed, while another click or double click is being handled, or when CanModify refuses.
void TRVOfficeRadioGroup::ItemClick(TOfficeGroupButton* button)
{
    if (m_suppressClick || m_inClick || !CanModify())
        return;
    m_inClick = true;
    try {
        const auto found = std::find(m_buttons.begin(), m_buttons.end(), button);
        if (found != m_buttons.end()) {
            const int index = int(found - m_buttons.begin());
            // Clicking the current button again changes nothing but still raises OnClick. For a
            // new choice, the index is set first so the handler sees it.
            if (index != m_itemIndex) {
                m_itemIndex = index;
                CheckButton(index);
            }
            if (OnClick)
                OnClick();
        }
    } catch (const std::exception& e) {
        qv::ShowErrorMessage(e.what());
    }
    m_inClick = false;
}

void TRVOfficeRadioGroup::ItemDoubleClick()
{
    // Shares m_inClick with ItemClick, so neither event is raised from inside the other's handler.
    if (m_inClick)
        return;
    m_inClick = true;
    try {
        if (OnDblClickItem)
            OnDblClickItem();
    } catch (const std::exception& e) {
        qv::ShowErrorMessage(e.what());
    }
    m_inClick = false;
}

void TRVOfficeRadioGroup::ButtonDestroyed(TOfficeGroupButton* button)
{
    // Leaves m_itemIndex alone; UpdateButtons has already limited it before it deletes buttons.
    m_buttons.erase(std::remove(m_buttons.begin(), m_buttons.end(), button), m_buttons.end());
}

void TRVOfficeRadioGroup::resizeEvent(QResizeEvent* event)
{
    QGroupBox::resizeEvent(event);
    ArrangeButtons();
}

void TRVOfficeRadioGroup::changeEvent(QEvent* event)
{
    QGroupBox::changeEvent(event);
    // The font sets the height kept for the title, and the direction decides whether columns are
    // mirrored.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LayoutDirectionChange)
        ArrangeButtons();
}

void TRVOfficeRadioGroup::focusInEvent(QFocusEvent* event)
{
    QGroupBox::focusInEvent(event);
    // Hands focus on to the selected button. It is already checked, so its focusInEvent does not
    // click it again. With no selection, or with the selected button disabled, the group keeps the
    // focus.
    if (m_itemIndex >= 0 && m_itemIndex < int(m_buttons.size()) && m_buttons[size_t(m_itemIndex)]->isEnabled())
        m_buttons[size_t(m_itemIndex)]->setFocus(event->reason());
}
