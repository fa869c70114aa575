// Form controls as controls of control items: bounds, visibility, the viewport as parent, focus,
// the component-stream body and painting by grab.
#include "richtext/layout/RVWidgetControl.h"

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/ComponentStream.h"
#include "platform/Exception.h"
#include "richtext/layout/ZozaRiza.h"

#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <array>
#include <optional>

namespace {

// One row ties a control kind to the class name it has in streams. ClassName searches the table by
// kind, and RegisterRVWidgetControls registers a factory for each name, so both directions stay in
// step as long as they share this table.
struct KindName {
    qv::ControlKind Kind;
    const char* Name;
};

// The size is part of the type: a new kind needs its row here and the count raised. A kind without
// a row gets the fallback name of ClassName and is not registered, so its stream finds no class
// here.
constexpr std::array<KindName, 10> KindNames{{
    {qv::ControlKind::Edit, "TEdit"},
    {qv::ControlKind::Memo, "TMemo"},
    {qv::ControlKind::ComboBox, "TComboBox"},
    {qv::ControlKind::Button, "TButton"},
    {qv::ControlKind::CheckBox, "TCheckBox"},
    {qv::ControlKind::RadioButton, "TRadioButton"},
    {qv::ControlKind::ListBox, "TListBox"},
    {qv::ControlKind::Panel, "TPanel"},
    {qv::ControlKind::GroupBox, "TGroupBox"},
    {qv::ControlKind::Label, "TLabel"},
}};

// Saving and loading ask the same two questions, so a property is read back for just the kinds
// that write it. "Checked" in the stream of an edit, for example, is skipped like an unknown
// property.
bool HasChecked(qv::ControlKind kind) { return kind == qv::ControlKind::CheckBox || kind == qv::ControlKind::RadioButton; }
bool HasItems(qv::ControlKind kind) { return kind == qv::ControlKind::ComboBox || kind == qv::ControlKind::ListBox; }

[[noreturn]] void Bad() { throw qv::Exception("Invalid stream format"); }

// What a stream holds; applied only once all of it was read.
struct Body {
    // An empty optional means that the stream did not name the property; the control then keeps
    // the value it has.
    std::optional<int> Left, Top, Width, Height;
    std::optional<bool> Visible, Enabled, Checked;
    std::optional<std::string> Caption;
    std::optional<std::vector<std::string>> Items;
    std::optional<int> ItemIndex;
};

} // namespace

// Tab and Shift+Tab in an embedded widget give the focus back to the viewer that shows it, which
// then goes on with the item after (before) the control.
struct TRVWidgetControl::TabFilter : QObject {
    // Returning true consumes the key, so the widget does not see the Tab; every false lets the
    // event go on to it as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Qt usually reports Shift+Tab as Key_Backtab, but a Key_Tab with the Shift modifier
        // counts as backward too.
        const bool backward = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        if ((key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        TCustomZozaRiza* viewer = nullptr;
        // The walk up the parents ends at the nearest viewer, so a widget inside a cell editor
        // hands the focus to that editor and not to the viewer around it.
        for (QObject* o = watched; o && !viewer; o = o->parent())
            viewer = qobject_cast<TCustomZozaRiza*>(o);
        if (!viewer || viewer->GetTabNavigation() != rvtnTab || viewer->IsDestroying())
            return false;
        // The focus reason carries the direction: the viewer stores it in focusInEvent, and
        // FocusArrived turns it into forward or backward navigation.
        viewer->setFocus(backward ? Qt::BacktabFocusReason : Qt::TabFocusReason);
        return true;
    }
};

TRVWidgetControl::TRVWidgetControl(qv::ControlKind kind)
    : m_kind(kind)
    , m_control(std::make_unique<qv::FormControl>(kind))
{
    // The filter becomes a child of the widget, which deletes it; m_tabFilter does not own it. A
    // kind without a widget gets no filter.
    if (QWidget* w = Widget()) {
        m_tabFilter = new TabFilter;
        m_tabFilter->setParent(w);
        w->installEventFilter(m_tabFilter);
    }
}

TRVWidgetControl::~TRVWidgetControl() = default;

std::string TRVWidgetControl::ClassName() const
{
    for (const KindName& k : KindNames)
        if (k.Kind == m_kind)
            return k.Name;
    return "TWinControl";
}

void TRVWidgetControl::SetTop(int value)
{
    // The scroller's tag is used only while the widget sits in a parent; a free widget takes the
    // value through its form control.
    if (QWidget* w = Widget(); w && w->parentWidget()) {
        TRVScroller::SetChildTag(*w, value);
        return;
    }
    m_control->SetTop(value);
}

void TRVWidgetControl::SetVisible(bool value)
{
    // The form control keeps the wish even without a parent, and SetParent applies it later.
    // Showing a parentless QWidget here would open it as a window of its own.
    m_control->SetVisible(value);
    if (QWidget* w = Widget(); w && w->parentWidget())
        w->setVisible(value);
}

void TRVWidgetControl::SetParent(void* parent)
{
    m_parent = parent;
    QWidget* w = Widget();
    if (!w)
        return;
    if (!parent) {
        w->setParent(nullptr);
        return;
    }
    QWidget* host = static_cast<QWidget*>(parent);
    if (auto* scroller = qobject_cast<TRVScroller*>(host))
        host = scroller->viewport();
    // Qt moves a widget to (0, 0) of its new parent and hides it, so the bounds are read before
    // the change and put back after it, and the visibility is set again last.
    const QRect bounds = w->geometry();
    w->setParent(host);
    w->setGeometry(bounds);
    w->setVisible(m_control->Visible());
}

bool TRVWidgetControl::TabStop() const
{
    QWidget* w = Widget();
    return w && (w->focusPolicy() & Qt::TabFocus);
}

bool TRVWidgetControl::CanFocus() const
{
    // isVisible is also false when a parent is hidden, so a control in a hidden viewer cannot take
    // the focus although its own flag says visible.
    QWidget* w = Widget();
    return w && w->isEnabled() && w->isVisible() && w->focusPolicy() != Qt::NoFocus;
}

void TRVWidgetControl::SetFocus()
{
    if (CanFocus())
        Widget()->setFocus(Qt::OtherFocusReason);
}

std::string TRVWidgetControl::SaveToBytes() const
{
    std::string out;
    qv::ComponentWriter writer(out);
    writer.WriteSignature();
    // The class name and the component name are short strings, as property names are.
    writer.WritePropName(ClassName());
    writer.WritePropName(m_control->Name);
    auto integer = [&](const char* name, std::int64_t value) {
        writer.WritePropName(name);
        writer.WriteInteger(value);
    };
    auto boolean = [&](const char* name, bool value) {
        writer.WritePropName(name);
        writer.WriteBoolean(value);
    };
    integer("Left", Left());
    integer("Top", Top());
    integer("Width", Width());
    integer("Height", Height());
    boolean("Visible", Visible());
    boolean("Enabled", m_control->Enabled());
    writer.WritePropName("Caption");
    writer.WriteString(m_control->Caption());
    if (HasChecked(m_kind))
        boolean("Checked", m_control->Checked());
    if (HasItems(m_kind)) {
        writer.WritePropName("Items");
        writer.WriteListBegin();
        for (const std::string& item : m_control->Items())
            writer.WriteString(item);
        writer.WriteListEnd();
        // The index is written only for a widget with a parent, the same condition under which
        // LoadFromBytes applies it.
        if (Widget() && Widget()->parentWidget())
            integer("ItemIndex", m_control->ItemIndex());
    }
    // The first end closes the properties, the second the empty list of nested components.
    // LoadFromBytes demands both zero bytes.
    writer.WriteListEnd();
    writer.WriteListEnd();
    return out;
}

// Works in two phases: everything is parsed into Body first and the control is touched only after
// the final check, so a stream that fails halfway leaves it as it was.
void TRVWidgetControl::LoadFromBytes(std::string_view bytes)
{
    std::size_t pos = 0;
    // Reads a length byte and then that many characters: the bytes 4, 'L', 'e', 'f', 't' give
    // "Left" and move pos by 5.
    auto shortString = [&] {
        if (pos >= bytes.size())
            Bad();
        const std::size_t length = static_cast<unsigned char>(bytes[pos++]);
        // The length is compared with what is left, not added to pos. With pos 8 of 10 bytes, a
        // length of 3 exceeds the remaining 2 and raises.
        if (length > bytes.size() - pos)
            Bad();
        std::string text(bytes.substr(pos, length));
        pos += length;
        return text;
    };
    if (bytes.substr(0, 4) != "TPF0")
        Bad();
    pos = 4;
    const std::string className = shortString();
    if (className != ClassName())
        throw qv::Exception("Stream holds a " + className);
    const std::string name = shortString();
    Body body;
    try {
        while (true) {
            if (pos >= bytes.size())
                Bad();
            // A zero where the length of the next property name would stand ends the properties.
            if (bytes[pos] == 0)
                break;
            const std::string property = shortString();
            // The reader starts at the value, so its Position counts from there and is added to
            // pos below. Skipping an unknown property also advances it, which keeps the loop
            // aligned on the next name.
            qv::ComponentReader reader(bytes.substr(pos));
            if (property == "Left")
                body.Left = reader.ReadInteger();
            else if (property == "Top")
                body.Top = reader.ReadInteger();
            else if (property == "Width")
                body.Width = reader.ReadInteger();
            else if (property == "Height")
                body.Height = reader.ReadInteger();
            else if (property == "Visible")
                body.Visible = reader.ReadBoolean();
            else if (property == "Enabled")
                body.Enabled = reader.ReadBoolean();
            else if (property == "Checked" && HasChecked(m_kind))
                body.Checked = reader.ReadBoolean();
            else if (property == "Caption" || property == "Text")
                body.Caption = reader.ReadString();
            else if (property == "ItemIndex" && HasItems(m_kind))
                body.ItemIndex = reader.ReadInteger();
            else if (property == "Items" && HasItems(m_kind)) {
                std::vector<std::string> items;
                reader.ReadListBegin();
                while (!reader.EndOfList())
                    items.push_back(reader.ReadString());
                reader.ReadListEnd();
                body.Items = std::move(items);
            } else
                reader.SkipValue();
            pos += reader.Position();
        }
    } catch (const qv::Exception&) {
        throw;
    } catch (const std::exception& e) {
        // Other standard exceptions become qv::Exception, so callers have one type to catch.
        throw qv::Exception(e.what());
    }
    ++pos;
    // Nested components are not kept by these controls.
    if (pos >= bytes.size() || bytes[pos] != 0)
        Bad();

    m_control->Name = name;
    // All four bounds go in one call; those the stream left out are filled from the current ones.
    m_control->SetBounds(body.Left.value_or(Left()), body.Top.value_or(Top()), body.Width.value_or(Width()),
        body.Height.value_or(Height()));
    if (body.Visible)
        m_control->SetVisible(*body.Visible);
    if (body.Enabled)
        m_control->SetEnabled(*body.Enabled);
    if (body.Caption)
        m_control->SetCaption(*body.Caption);
    if (body.Checked)
        m_control->SetChecked(*body.Checked);
    // The items go in before the index, which refers to an entry of the new list.
    if (body.Items)
        m_control->SetItems(*body.Items);
    if (body.ItemIndex && Widget() && Widget()->parentWidget())
        m_control->SetItemIndex(*body.ItemIndex);
}

void TRVWidgetControl::PaintTo(qv::Canvas& canvas, int x, int y) const
{
    QWidget* w = Widget();
    // A widget without area has nothing to grab and would ask for an empty bitmap.
    if (!w || w->width() <= 0 || w->height() <= 0)
        return;
    qv::Bitmap bitmap(w->width(), w->height());
    // The grab is converted to the bitmap's own pixel format, so that the canvas draws from the
    // format it made itself.
    bitmap.Image() = w->grab().toImage().convertToFormat(bitmap.Image().format());
    canvas.Draw(x, y, bitmap);
}

void RegisterRVWidgetControls()
{
    // The initialiser of a function's static runs once, so repeated calls register nothing twice.
    static const bool registered = [] {
        for (const KindName& k : KindNames) {
            // The factory outlives the loop and therefore captures a copy of the kind.
            const qv::ControlKind kind = k.Kind;
            RegisterRVControlClass(k.Name, [kind] { return std::make_unique<TRVWidgetControl>(kind); });
        }
        return true;
    }();
    (void)registered;
}
