// Controls and forms over Qt widgets.
#include "platform/FormControls.h"

#include "platform/Exception.h"
#include "platform/Messages.h"
#include "platform/QtConvert.h"
#include "platform/QtInput.h"
#include "platform/Rtl.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalBlocker>

#include <algorithm>

namespace qv {

namespace {

constexpr const char* SCannotFocus = "Cannot focus a disabled or invisible window";
constexpr const char* SVisibleModal = "Cannot make a visible window modal";
// The messages with a % field go through Format with one argument: %s takes the control's Name, %d
// the index that was refused.
constexpr const char* SParentRequired = "Control '%s' has no parent window";
constexpr const char* SListIndexError = "List index out of bounds (%d)";

// Calling an empty std::function throws std::bad_function_call, so an event nobody has set is
// skipped here. Events with parameters don't pass through Fire, and their callers make the same
// test themselves.
void Fire(const std::function<void()>& event)
{
    if (event)
        event();
}

} // namespace

namespace {

// The form's window: paints the form's canvas and sends closing through the form's own close
// handling.
class FormWindow : public QDialog {
public:
    explicit FormWindow(FormControl* control)
        : Control(control)
    {
    }
    // Cleared by ~FormControl. The window is deleted later than its control, so each handler below
    // tests this pointer before using it.
    FormControl* Control;
    // Not owned: the bitmap belongs to the control. It stays null until FormCanvas is first
    // called, and the destructor clears it before the bitmap goes.
    const Bitmap* Backing = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!Control)
            return;
        // The image is drawn unscaled from the top left corner, so a backing larger than the
        // window is simply cut off at its edges. The inner block ends the painter before the Paint
        // handler runs.
        if (Backing) {
            QPainter painter(this);
            painter.drawImage(0, 0, Backing->Image());
        }
        Fire(Control->Events.Paint);
    }
    void closeEvent(QCloseEvent* event) override
    {
        // Refusing the event keeps Qt from hiding the window by itself. Close then asks the
        // handlers and hides the form only if they agree.
        event->ignore();
        if (Control)
            Control->Close();
    }
    // QDialog calls this for the Escape key. Without the override, Escape would hide the form
    // without asking CloseQuery or Close.
    void reject() override
    {
        if (Control)
            Control->Close();
    }
};

} // namespace

// Forwards a widget's input, focus, size and visibility events to its control.
struct FormControl::Filter : public QObject {
    explicit Filter(FormControl* control)
        : Control(control)
    {
    }
    // Set to null by ~FormControl, since the filter is deleted later than the control and may
    // still receive events until then.
    FormControl* Control;
    // Pairs the two events: Show is reported only while this is false, Hide only while it is true.
    bool ShowReported = false;

    // Returning true consumes the event, and returning false lets the widget handle it as usual.
    // The handlers therefore run before the widget's own reaction to the event.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!Control || watched != Control->m_widget)
            return false;
        // A copy of the shared flag, not a reference to the member: it must stay readable after a
        // handler has destroyed the control that holds it.
        std::shared_ptr<bool> alive = Control->m_alive;
        // After each handler: a handler that freed the control leaves the event consumed.
        auto gone = [&alive] { return !*alive; };
        // This refers into the control, so it must not be used again once gone() is true.
        ControlEvents& ev = Control->Events;
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (ev.MouseDown)
                ev.MouseDown(MouseButtonOf(e->button()), ShiftStateOf(e->modifiers(), e->buttons()), int(e->position().x()), int(e->position().y()));
            return gone();
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (ev.MouseUp)
                ev.MouseUp(MouseButtonOf(e->button()), ShiftStateOf(e->modifiers(), e->buttons()), int(e->position().x()), int(e->position().y()));
            if (gone())
                return true;
            // Buttons, check boxes, radio buttons and lists report their clicks through their signal.
            ControlKind kind = Control->m_kind;
            bool ownClick = kind == ControlKind::Button || kind == ControlKind::CheckBox || kind == ControlKind::RadioButton || kind == ControlKind::ListBox;
            // A click needs the left button and a release inside the widget. On a 75 by 25 panel,
            // a release at x = 80 raises MouseUp but no Click.
            if (!ownClick && e->button() == Qt::LeftButton && Control->m_widget->rect().contains(e->position().toPoint()))
                Fire(ev.Click);
            return gone();
        }
        // Qt delivers the second press of a double click as this event, so it raises no MouseDown
        // here. A double click on a label gives MouseDown, MouseUp, Click, DblClick, MouseUp,
        // Click.
        case QEvent::MouseButtonDblClick:
            Fire(ev.DblClick);
            return gone();
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (ev.MouseMove)
                ev.MouseMove(ShiftStateOf(e->modifiers(), e->buttons()), int(e->position().x()), int(e->position().y()));
            return gone();
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* e = static_cast<QKeyEvent*>(event);
            std::uint16_t key = VirtualKeyOf(*e);
            auto& handler = event->type() == QEvent::KeyPress ? ev.KeyDown : ev.KeyUp;
            // The key is passed by reference. A handler that sets it to 0 swallows the event: the
            // widget never sees it, and for a key press KeyPress isn't raised either. A key that
            // maps to 0 from the start raises no event and goes on to the widget.
            if (handler && key) {
                handler(key, ShiftStateOf(e->modifiers()));
                if (gone() || key == 0)
                    return true;
            }
            if (event->type() == QEvent::KeyPress && ev.KeyPress) {
                std::string text = QStringToAnsi(e->text());
                // Only text that converts to exactly one ANSI byte raises KeyPress. Keys without
                // text, such as the arrows, and characters that need several bytes go straight to
                // the widget.
                if (text.size() == 1) {
                    char c = text[0];
                    ev.KeyPress(c);
                    // gone() must be tested before anything below, which reads Control again. A
                    // character set to 0 is swallowed.
                    if (gone() || c == 0)
                        return true;
                    if (c != text[0]) {
                        // The handler replaced the character: the control receives the new one.
                        QString replaced = AnsiToQString(std::string(1, c));
                        // If the handler turns 'a' into 'A', "A" is inserted over any selected
                        // text, and the event is consumed so that 'a' isn't typed as well.
                        if (auto* edit = qobject_cast<QLineEdit*>(Control->m_widget))
                            edit->insert(replaced);
                        else if (auto* memo = qobject_cast<QPlainTextEdit*>(Control->m_widget))
                            memo->insertPlainText(replaced);
                        return true;
                    }
                }
            }
            return false;
        }
        case QEvent::FocusIn:
            Fire(ev.Enter);
            break;
        case QEvent::FocusOut:
            Fire(ev.Exit);
            break;
        case QEvent::Resize:
            // The backing grows before the handler runs, so a Resize handler that draws on the
            // form's canvas already has the new area.
            Control->SizeBacking();
            Fire(ev.Resize);
            break;
        // A window hears of each change twice (from the widget and from its native window):
        // the events report the change once, and a Show that comes after a handler hid the
        // window again is no longer true.
        case QEvent::Show:
            if (ShowReported || !Control->m_widget->isVisible())
                break;
            // Set before the handler runs. If the handler hides the window, the nested Hide event
            // must find the flag set, or that Hide would go unreported.
            ShowReported = true;
            Fire(ev.Show);
            return gone();
        case QEvent::Hide:
            if (!ShowReported)
                break;
            ShowReported = false;
            Fire(ev.Hide);
            return gone();
        case QEvent::WindowActivate:
            Fire(ev.Activate);
            break;
        case QEvent::WindowDeactivate:
            Fire(ev.Deactivate);
            break;
        default:
            break;
        }
        return false;
    }
};

// Forms start hidden, all other kinds visible. The starting colour is only recorded here: the
// widget keeps Qt's own palette until SetColor is called.
FormControl::FormControl(ControlKind kind)
    : m_kind(kind)
    , m_visible(kind != ControlKind::Form)
    , m_color(kind == ControlKind::Edit || kind == ControlKind::Memo || kind == ControlKind::ListBox || kind == ControlKind::ComboBox ? clWindow : clBtnFace)
    , m_filter(new Filter(this))
{
    // Every signal below is connected with the filter as context object, so the destructor can cut
    // all of them with one disconnect. The lambdas capture this and must not run after that.
    QObject* context = m_filter;
    switch (kind) {
    case ControlKind::Control:
        m_widget = new QWidget();
        break;
    case ControlKind::Panel: {
        auto* frame = new QFrame();
        frame->setFrameShape(QFrame::StyledPanel);
        m_widget = frame;
        break;
    }
    case ControlKind::GroupBox:
        m_widget = new QGroupBox();
        break;
    case ControlKind::Label:
        m_widget = new QLabel();
        break;
    case ControlKind::Edit: {
        auto* edit = new QLineEdit();
        // textChanged also reports changes made by code, so SetCaption with a different text
        // raises Change too.
        QObject::connect(edit, &QLineEdit::textChanged, context, [this] { Fire(Events.Change); });
        m_widget = edit;
        break;
    }
    case ControlKind::Memo: {
        auto* memo = new QPlainTextEdit();
        QObject::connect(memo, &QPlainTextEdit::textChanged, context, [this] { Fire(Events.Change); });
        m_widget = memo;
        break;
    }
    case ControlKind::ComboBox: {
        auto* combo = new QComboBox();
        // SetCaption relies on this: setEditText has no effect on a combo box that isn't editable.
        combo->setEditable(true);
        QObject::connect(combo, &QComboBox::currentTextChanged, context, [this] { Fire(Events.Change); });
        m_widget = combo;
        break;
    }
    case ControlKind::Button: {
        auto* button = new QPushButton();
        // In a dialog, Qt makes push buttons auto-default, and Enter would then click one of them
        // without being asked to.
        button->setAutoDefault(false);
        // A button goes through Click because it may have to pass a modal result to its form.
        // Check boxes and radio buttons raise only the event, as the widget has already changed
        // its own state.
        QObject::connect(button, &QPushButton::clicked, context, [this] { Click(); });
        m_widget = button;
        break;
    }
    case ControlKind::CheckBox: {
        auto* box = new QCheckBox();
        // Qt emits clicked for user clicks but not for setChecked, so SetChecked raises no Click
        // event.
        QObject::connect(box, &QCheckBox::clicked, context, [this] { Fire(Events.Click); });
        m_widget = box;
        break;
    }
    case ControlKind::RadioButton: {
        auto* radio = new QRadioButton();
        QObject::connect(radio, &QRadioButton::clicked, context, [this] { Fire(Events.Click); });
        m_widget = radio;
        break;
    }
    case ControlKind::ListBox: {
        auto* list = new QListWidget();
        // This signal follows the selection, so choosing a row with the keyboard raises Click as
        // well. Changes made by code would do the same, which is why the setters block the list's
        // signals.
        QObject::connect(list, &QListWidget::itemSelectionChanged, context, [this] { Fire(Events.Click); });
        m_widget = list;
        break;
    }
    case ControlKind::ScrollBox:
        m_widget = new QScrollArea();
        break;
    case ControlKind::Form: {
        auto* form = new FormWindow(this);
        form->resize(320, 240);
        m_widget = form;
        break;
    }
    }
    // Closing must never delete the widget, because this object holds a plain pointer to it and
    // deletes it itself.
    m_widget->setAttribute(Qt::WA_DeleteOnClose, false);
    m_widget->installEventFilter(m_filter);
    if (kind != ControlKind::Form)
        m_widget->resize(kind == ControlKind::Label ? QSize(32, 13) : QSize(75, 25));
}

FormControl::~FormControl()
{
    // Children keep their own widgets: they leave this control without a parent.
    for (FormControl* child : m_children) {
        child->m_parent = nullptr;
        child->m_widget->hide();
        // Qt deletes child widgets together with their parent. Taking the child's widget out first
        // keeps its FormControl from being left with a dangling pointer.
        child->m_widget->setParent(nullptr);
    }
    if (m_parent)
        std::erase(m_parent->m_children, this);
    if (auto* form = dynamic_cast<FormWindow*>(m_widget)) {
        form->Control = nullptr;
        form->Backing = nullptr;
        // Ends the loop that ShowModal is waiting in. ShowModal then finds its copy of the alive
        // flag false and returns mrCancel without touching the form.
        if (m_modal)
            form->done(0);
    }
    *m_alive = false;
    // The filter may be running the handler that frees this control: it goes later, and the
    // signal connections made with it go now.
    m_widget->removeEventFilter(m_filter);
    // Cuts all connections from the widget to the filter, whatever the signal, so no lambda
    // holding this can run between now and the widget's deletion.
    QObject::disconnect(m_widget, nullptr, m_filter, nullptr);
    m_filter->Control = nullptr;
    m_filter->deleteLater();
    m_widget->hide();
    m_widget->setParent(nullptr);
    // The widget may be in the middle of handling the event whose handler frees the control.
    m_widget->deleteLater();
}

void FormControl::SetParent(FormControl* parent)
{
    // Walks up from the new parent. If A is the parent of B, A.SetParent(B) visits B, then A, and
    // throws. The test comes before any change, so a refused call leaves both controls as they
    // were.
    for (FormControl* p = parent; p; p = p->m_parent)
        if (p == this)
            throw Exception("A control cannot be its own parent");
    if (m_parent == parent)
        return;
    if (m_parent)
        std::erase(m_parent->m_children, this);
    m_parent = parent;
    // Qt moves a widget to (0, 0) and hides it when its parent changes. The geometry is therefore
    // saved here and put back below, and the widget shown again.
    QRect geometry = m_widget->geometry();
    if (parent) {
        parent->m_children.push_back(this);
        // A form placed in a parent becomes a plain child widget. Other kinds keep their flags but
        // lose the window flag, so that they are embedded instead of floating.
        m_widget->setParent(parent->m_widget, m_kind == ControlKind::Form ? Qt::Widget : m_widget->windowFlags() & ~Qt::Window);
    } else {
        m_widget->setParent(nullptr, m_kind == ControlKind::Form ? Qt::Dialog : Qt::Widget);
    }
    m_widget->setGeometry(geometry);
    // Without a parent the widget stays hidden, although m_visible keeps its value, so the control
    // reappears when it gets its next parent.
    if (parent && m_visible)
        m_widget->show();
}

int FormControl::Left() const { return m_widget->x(); }
int FormControl::Top() const { return m_widget->y(); }
int FormControl::Width() const { return m_widget->width(); }
int FormControl::Height() const { return m_widget->height(); }

void FormControl::SetBounds(int left, int top, int width, int height)
{
    width = std::max(width, 0);
    height = std::max(height, 0);
    // The handler may change the new size through its references or refuse it. A pure move, with
    // the size unchanged, doesn't ask.
    if ((width != Width() || height != Height()) && Events.CanResize) {
        bool resize = true;
        std::shared_ptr<bool> alive = m_alive;
        Events.CanResize(width, height, resize);
        if (!*alive)
            return;
        // Refusing the size doesn't refuse the move. For a 75 by 25 control, SetBounds(10, 20,
        // 100, 25) with resize set to false still moves it to (10, 20).
        if (!resize) {
            width = Width();
            height = Height();
        }
    }
    // The sizes are limited again because the handler may have written negative values.
    m_widget->setGeometry(left, top, std::max(width, 0), std::max(height, 0));
}

void FormControl::SetVisible(bool visible)
{
    // The flag is recorded even without a parent, and SetParent applies it later. Showing a
    // parentless control now would open it as a window of its own.
    m_visible = visible;
    if (m_kind == ControlKind::Form || m_parent)
        m_widget->setVisible(visible);
}

bool FormControl::Showing() const { return m_widget->isVisible(); }
bool FormControl::Enabled() const { return m_widget->isEnabled(); }
void FormControl::SetEnabled(bool enabled) { m_widget->setEnabled(enabled); }

std::string FormControl::Caption() const
{
    // Each kind keeps its text in a different property. Kinds without a case of their own, such as
    // forms, panels and list boxes, use the window title. SetCaption has the same chain, and the
    // two must stay in step for a caption to read back as written.
    QString text;
    if (auto* w = qobject_cast<QLineEdit*>(m_widget))
        text = w->text();
    else if (auto* w = qobject_cast<QPlainTextEdit*>(m_widget))
        text = w->toPlainText();
    else if (auto* w = qobject_cast<QComboBox*>(m_widget))
        text = w->currentText();
    else if (auto* w = qobject_cast<QAbstractButton*>(m_widget))
        text = w->text();
    else if (auto* w = qobject_cast<QLabel*>(m_widget))
        text = w->text();
    else if (auto* w = qobject_cast<QGroupBox*>(m_widget))
        text = w->title();
    else
        text = m_widget->windowTitle();
    return QStringToAnsi(text);
}

void FormControl::SetCaption(const std::string& ansi)
{
    QString text = AnsiToQString(ansi);
    if (auto* w = qobject_cast<QLineEdit*>(m_widget))
        w->setText(text);
    else if (auto* w = qobject_cast<QPlainTextEdit*>(m_widget))
        w->setPlainText(text);
    else if (auto* w = qobject_cast<QComboBox*>(m_widget))
        w->setEditText(text);
    else if (auto* w = qobject_cast<QAbstractButton*>(m_widget))
        w->setText(text);
    else if (auto* w = qobject_cast<QLabel*>(m_widget))
        w->setText(text);
    else if (auto* w = qobject_cast<QGroupBox*>(m_widget))
        w->setTitle(text);
    else
        m_widget->setWindowTitle(text);
}

void FormControl::SetColor(TColor color)
{
    m_color = color;
    QPalette palette = m_widget->palette();
    // The widget gets the resolved RGB value, while m_color keeps the value as given. Both roles
    // are set because plain widgets paint their background with Window, and text fields and lists
    // with Base.
    palette.setColor(QPalette::Window, ToQColor(ColorToRGB(color)));
    palette.setColor(QPalette::Base, ToQColor(ColorToRGB(color)));
    m_widget->setPalette(palette);
}

void FormControl::SetFont(const TFont& font)
{
    m_font = font;
    m_widget->setFont(ToQFont(font));
}

std::string FormControl::Hint() const { return QStringToAnsi(m_widget->toolTip()); }
void FormControl::SetHint(const std::string& text) { m_widget->setToolTip(AnsiToQString(text)); }

bool FormControl::Checked() const
{
    auto* button = qobject_cast<QAbstractButton*>(m_widget);
    // Push buttons are QAbstractButtons too, but not checkable, so they report false, and
    // SetChecked leaves them alone.
    return button && button->isCheckable() && button->isChecked();
}

void FormControl::SetChecked(bool checked)
{
    if (auto* button = qobject_cast<QAbstractButton*>(m_widget); button && button->isCheckable())
        button->setChecked(checked);
}

std::vector<std::string> FormControl::Items() const
{
    std::vector<std::string> items;
    if (auto* list = qobject_cast<QListWidget*>(m_widget))
        for (int i = 0; i < list->count(); ++i)
            items.push_back(QStringToAnsi(list->item(i)->text()));
    else if (auto* combo = qobject_cast<QComboBox*>(m_widget))
        for (int i = 0; i < combo->count(); ++i)
            items.push_back(QStringToAnsi(combo->itemText(i)));
    return items;
}

void FormControl::SetItems(const std::vector<std::string>& items)
{
    QStringList texts;
    for (const std::string& item : items)
        texts << AnsiToQString(item);
    if (auto* list = qobject_cast<QListWidget*>(m_widget)) {
        // Replacing the items is not a user action, so the list raises no Click and the combo box
        // below no Change.
        QSignalBlocker block(list);
        list->clear();
        list->addItems(texts);
    } else if (auto* combo = qobject_cast<QComboBox*>(m_widget)) {
        QSignalBlocker block(combo);
        // Filling an empty combo box selects its first item, and clearing the index empties the
        // edit text. With "ab" typed and new items "x" and "y", the text goes to "x", then to
        // nothing, and is finally restored to "ab" with no item selected.
        QString text = combo->currentText();
        combo->clear();
        combo->addItems(texts);
        combo->setCurrentIndex(-1);
        combo->setEditText(text);
    }
}

void FormControl::CheckHasWindow() const
{
    // A form is its own window and passes without a parent.
    if (!m_parent && m_kind != ControlKind::Form)
        throw Exception(Format(SParentRequired, {Variant(Name)}));
}

int FormControl::ItemIndex() const
{
    CheckHasWindow();
    if (auto* list = qobject_cast<QListWidget*>(m_widget))
        return list->currentRow();
    if (auto* combo = qobject_cast<QComboBox*>(m_widget))
        return combo->currentIndex();
    return -1;
}

void FormControl::SetItemIndex(int index)
{
    CheckHasWindow();
    if (auto* list = qobject_cast<QListWidget*>(m_widget)) {
        QSignalBlocker block(list);
        // Rows run from 0 to count - 1. With three items, index 3 or -5 becomes -1, which selects
        // none. Blocking the signals keeps this from raising Click.
        list->setCurrentRow(index >= 0 && index < list->count() ? index : -1);
    } else if (auto* combo = qobject_cast<QComboBox*>(m_widget)) {
        QSignalBlocker block(combo);
        combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
    }
}

bool FormControl::DroppedDown() const
{
    CheckHasWindow();
    auto* combo = qobject_cast<QComboBox*>(m_widget);
    return combo && combo->view()->isVisible();
}

void FormControl::SetDroppedDown(bool dropped)
{
    CheckHasWindow();
    auto* combo = qobject_cast<QComboBox*>(m_widget);
    // Asking for the present state does nothing, so the events are raised only on a real change.
    if (!combo || dropped == DroppedDown())
        return;
    if (dropped) {
        std::shared_ptr<bool> alive = m_alive;
        // DropDown comes before the popup opens, which lets the handler fill the items first. The
        // handler may also free the control, hence the flag check before showPopup.
        Fire(Events.DropDown);
        if (*alive)
            combo->showPopup();
    } else {
        combo->hidePopup();
        Fire(Events.CloseUp);
    }
}

bool FormControl::MultiSelect() const
{
    auto* list = qobject_cast<QListWidget*>(m_widget);
    return list && list->selectionMode() == QAbstractItemView::ExtendedSelection;
}

void FormControl::SetMultiSelect(bool multi)
{
    if (auto* list = qobject_cast<QListWidget*>(m_widget))
        list->setSelectionMode(multi ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

int FormControl::SelCount() const
{
    CheckHasWindow();
    auto* list = qobject_cast<QListWidget*>(m_widget);
    return list ? int(list->selectedItems().size()) : 0;
}

bool FormControl::Selected(int index) const
{
    CheckHasWindow();
    auto* list = qobject_cast<QListWidget*>(m_widget);
    // A control that isn't a list box fails here too, with the same message as a bad index.
    if (!list || index < 0 || index >= list->count())
        throw Exception(Format(SListIndexError, {Variant(index)}));
    return list->item(index)->isSelected();
}

void FormControl::SetSelected(int index, bool selected)
{
    CheckHasWindow();
    auto* list = qobject_cast<QListWidget*>(m_widget);
    if (!list || index < 0 || index >= list->count())
        throw Exception(Format(SListIndexError, {Variant(index)}));
    QSignalBlocker block(list);
    // In single selection the current row moves along with the selection, so ItemIndex agrees with
    // it afterwards. Otherwise only the selected state of this one row changes.
    if (selected && !MultiSelect())
        list->setCurrentRow(index);
    else
        list->item(index)->setSelected(selected);
}

void FormControl::SetFocus()
{
    // Qt's isVisible is also false when an ancestor is hidden, so a control on a hidden form is
    // refused. Labels and plain controls are refused always.
    if (!m_widget->isVisible() || !m_widget->isEnabled() || !IsWinControl())
        throw Exception(SCannotFocus);
    m_widget->setFocus(Qt::OtherFocusReason);
}

bool FormControl::Focused() const { return m_widget->hasFocus(); }

void FormControl::Click()
{
    if (m_kind == ControlKind::Button && ButtonModalResult != mrNone) {
        // Climbs to the nearest form above the button, through any panels or group boxes. A button
        // that isn't on a form just raises its event.
        FormControl* form = m_parent;
        while (form && form->m_kind != ControlKind::Form)
            form = form->m_parent;
        if (form)
            form->SetModalResult(ButtonModalResult);
    }
    // Runs after the result has been set. The handler can still change that result, since
    // ShowModal reads it only when its loop has returned.
    Fire(Events.Click);
}

int FormControl::ShowModal()
{
    auto* form = dynamic_cast<FormWindow*>(m_widget);
    if (!form)
        return mrNone;
    if (form->isVisible() || m_modal)
        throw Exception(SVisibleModal);
    // Clears what an earlier showing left behind. Otherwise that old result would be returned when
    // the form is simply closed.
    m_modalResult = mrNone;
    m_modal = true;
    std::shared_ptr<bool> alive = m_alive;
    // Restores the flags on every way out, including an exception. It works through the copied
    // alive flag, because the form may have been freed by then.
    struct Reset {
        FormControl& Self;
        std::shared_ptr<bool>& Alive;
        ~Reset()
        {
            if (*Alive) {
                Self.m_modal = false;
                Self.m_visible = false;
            }
        }
    } reset{*this, alive};
    form->setModal(true);
    m_visible = true;
    // Shown before the modal loop: an OnShow handler that sets the modal result or closes the
    // form hides it again at once, and then there is no loop to wait in.
    form->show();
    // The value of exec is ignored and m_modalResult is returned instead. A button with result 1
    // calls SetModalResult(1), which calls done(1), the loop ends, and ShowModal returns 1.
    if (*alive && form->isVisible())
        form->exec();
    // A handler freed the form while it was modal.
    if (!*alive)
        return mrCancel;
    if (m_modalResult == mrNone)
        m_modalResult = mrCancel;
    return m_modalResult;
}

void FormControl::SetModalResult(int result)
{
    m_modalResult = result;
    // Outside a modal showing the value is only stored. Setting mrNone during one keeps the form
    // open.
    if (m_modal && result != mrNone)
        if (auto* form = dynamic_cast<FormWindow*>(m_widget))
            form->done(result);
}

void FormControl::Close()
{
    std::shared_ptr<bool> alive = m_alive;
    bool canClose = true;
    if (Events.CloseQuery)
        Events.CloseQuery(canClose);
    // CloseQuery can veto, and then the Close event isn't raised at all. The alive flag is read
    // first, since the handler may have freed the form.
    if (!*alive || !canClose)
        return;
    // Without a Close handler the form is hidden. The handler receives this default and may
    // overwrite it.
    int action = caHide;
    if (Events.Close)
        Events.Close(action);
    if (!*alive || action == caNone)
        return;
    if (m_modal) {
        // A modal form is only hidden; its caller frees it.
        if (m_modalResult == mrNone)
            m_modalResult = mrCancel;
        // The cast holds because m_modal is set only in ShowModal, after the widget has proved to
        // be a FormWindow. A result that is already set is kept.
        static_cast<QDialog*>(m_widget)->done(m_modalResult);
    } else if (action == caMinimize) {
        m_widget->showMinimized();
    } else {
        // caHide and caFree both end here: this method hides the form and frees nothing.
        SetVisible(false);
    }
}

Canvas& FormControl::FormCanvas()
{
    if (!m_backing) {
        // Created on first use, and at least 1 by 1 even when the form has no area. The fill with
        // the form's colour happens only at this point.
        m_backing = std::make_unique<Bitmap>(std::max(Width(), 1), std::max(Height(), 1));
        m_backing->Fill(ColorToRGB(m_color));
        if (auto* form = dynamic_cast<FormWindow*>(m_widget))
            form->Backing = m_backing.get();
    }
    return m_backing->GetCanvas();
}

void FormControl::SizeBacking()
{
    // The backing only grows, each side on its own. From 320 by 240, a form resized to 400 by 200
    // gets 400 by 240, and shrinking the form afterwards changes nothing. A form whose canvas was
    // never used has no backing to size.
    if (m_backing && (m_backing->Width() < Width() || m_backing->Height() < Height()))
        m_backing->SetSize(std::max(Width(), m_backing->Width()), std::max(Height(), m_backing->Height()));
}

void FormControl::Repaint() { m_widget->update(); }

void FormControl::PostRelease(std::function<void()> call)
{
    // The call is tied to the filter, which is the object that the destructor sends away with the
    // control.
    PostCall(m_filter, std::move(call));
}

void ApplicationMinimize()
{
    // Hidden windows are passed over, because showMinimized would make them visible.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->showMinimized();
}

void ApplicationRestore()
{
    // Only minimized windows are touched, so the others keep their size and state.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isMinimized())
            w->showNormal();
}

std::string ApplicationExeName()
{
    // Qt can give this path only once the application object exists.
    return QStringToAnsi(QCoreApplication::applicationFilePath());
}

}
