// The smart pop-up button's settings and their published properties.
#include "richtext/edit/RVPopup.h"

#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/InputState.h"
#include "platform/QtCanvas.h"
#include "platform/QtConvert.h"
#include "platform/Reflection.h"
#include "richtext/core/RVItem.h"
#include "richtext/layout/ZozaRiza.h"

#include <QMouseEvent>
#include <QPainter>

#include <functional>
#include <optional>

namespace {

using qv::ClassInfo;
using qv::ObjectRef;
using qv::PropertyInfo;
using qv::PropKind;
using qv::Variant;
using P = TRVSmartPopupProperties;

// Wraps a typed getter and setter into the registry's untyped form. The lambdas cast the object
// pointer to P unchecked, so the descriptor fits only objects of this class. Passing nullopt as
// the default leaves the property without one, as Hint does.
PropertyInfo Property(std::string name, PropKind kind, std::string typeName, std::function<Variant(const P&)> get,
    std::function<void(P&, const Variant&)> set, std::optional<Variant> def,
    std::shared_ptr<const qv::ValueNameTable> names = nullptr)
{
    PropertyInfo p;
    p.Name = std::move(name);
    p.Kind = kind;
    p.TypeName = std::move(typeName);
    p.Get = [get](const void* o) { return get(*static_cast<const P*>(o)); };
    p.Set = [set](void* o, const Variant& v) { set(*static_cast<P*>(o), v); };
    p.Default = std::move(def);
    p.Names = std::move(names);
    return p;
}

// A reference to another component. Image lists and menus have no component names here, so the
// reference is not streamed; it is read and written by scripts through the registry.
template <class T>
PropertyInfo Reference(std::string name, std::string typeName, std::function<T*(const P&)> get,
    std::function<void(P&, T*)> set)
{
    PropertyInfo p;
    p.Name = std::move(name);
    p.Kind = PropKind::Class;
    p.TypeName = typeName;
    p.GetObject = [get, typeName](const void* o) {
        T* value = get(*static_cast<const P*>(o));
        // The class is looked up on each read, not at registration, and it is the declared one
        // even when the object belongs to a descendant. A null reference gives a null class too.
        return ObjectRef{value, value ? qv::Reflection::FindClass(typeName) : nullptr};
    };
    p.SetObject = [set, typeName](void* o, ObjectRef value) {
        const ClassInfo* wanted = qv::Reflection::FindClass(typeName);
        // The object arrives as an untyped pointer, so its class must be checked before the
        // static_cast below. Null skips the check and clears the reference; a non-null object is
        // refused also when the declared type itself is not registered.
        if (value.Object && (!wanted || !value.Class || !value.Class->InheritsFrom(wanted)))
            throw qv::EReflectionError("Value is not a " + typeName);
        set(*static_cast<P*>(o), static_cast<T*>(value.Object));
    };
    p.Stored = [](const void*) { return false; };
    return p;
}

// The defaults given here repeat the member initialisers in the header. Change both together, or
// the registry will describe a default that a new object does not have.
const ClassInfo* RegisterClass()
{
    ClassInfo& c = qv::Reflection::RegisterClass("TRVSmartPopupProperties", nullptr);
    const auto colors = qv::ColorNameTable();
    c.AddProperty(Property(
        "ImageIndex", PropKind::Integer, "Integer", [](const P& o) { return Variant(o.ImageIndex()); },
        [](P& o, const Variant& v) { o.SetImageIndex(v.AsInteger()); }, Variant(0)));
    c.AddProperty(Reference<TCustomImageList>(
        "ImageList", "TCustomImageList", [](const P& o) { return o.ImageList(); },
        [](P& o, TCustomImageList* v) { o.SetImageList(v); }));
    // Colours travel through Variant as int and are cast back on writing; the four colour
    // properties share one name table.
    c.AddProperty(Property(
        "Color", PropKind::Integer, "TColor", [](const P& o) { return Variant(static_cast<int>(o.Color())); },
        [](P& o, const Variant& v) { o.SetColor(static_cast<qv::TColor>(v.AsInteger())); },
        Variant(static_cast<int>(qv::clWindow)), colors));
    c.AddProperty(Property(
        "HoverColor", PropKind::Integer, "TColor", [](const P& o) { return Variant(static_cast<int>(o.HoverColor())); },
        [](P& o, const Variant& v) { o.SetHoverColor(static_cast<qv::TColor>(v.AsInteger())); },
        Variant(static_cast<int>(qv::clInfoBk)), colors));
    c.AddProperty(Property(
        "LineColor", PropKind::Integer, "TColor", [](const P& o) { return Variant(static_cast<int>(o.LineColor())); },
        [](P& o, const Variant& v) { o.SetLineColor(static_cast<qv::TColor>(v.AsInteger())); },
        Variant(static_cast<int>(qv::clHighlight)), colors));
    c.AddProperty(Property(
        "HoverLineColor", PropKind::Integer, "TColor",
        [](const P& o) { return Variant(static_cast<int>(o.HoverLineColor())); },
        [](P& o, const Variant& v) { o.SetHoverLineColor(static_cast<qv::TColor>(v.AsInteger())); },
        Variant(static_cast<int>(qv::clInfoText)), colors));
    // Menu is a plain field with no repaint: the button reads it only when clicked.
    c.AddProperty(Reference<QMenu>(
        "Menu", "TPopupMenu", [](const P& o) { return o.Menu; }, [](P& o, QMenu* v) { o.Menu = v; }));
    PropertyInfo hint = Property(
        "Hint", PropKind::String, "String", [](const P& o) { return Variant(o.Hint()); },
        [](P& o, const Variant& v) { o.SetHint(v.AsString()); }, std::nullopt);
    // With no default to compare with, emptiness decides whether the hint is stored.
    hint.Stored = [](const void* o) { return !static_cast<const P*>(o)->Hint().empty(); };
    c.AddProperty(std::move(hint));
    // The cast keeps the low 16 bits, so 0x16028 would be kept as 0x6028.
    c.AddProperty(Property(
        "ShortCut", PropKind::Integer, "TShortCut", [](const P& o) { return Variant(static_cast<int>(o.ShortCut)); },
        [](P& o, const Variant& v) { o.ShortCut = static_cast<std::uint16_t>(v.AsInteger()); }, Variant(0x6028)));
    c.AddProperty(Property(
        "ButtonType", PropKind::Enumeration, "TRVSmartPopupType",
        [](const P& o) { return Variant(static_cast<int>(o.ButtonType)); },
        [](P& o, const Variant& v) {
            const int value = v.AsInteger();
            // The range is checked on the int, before the cast: the enumeration is 8 bits wide, so
            // 256 cast first would become 0 and pass as rvsptDropDown.
            if (value < rvsptDropDown || value > rvsptSimple)
                throw qv::EReflectionError("Invalid property value");
            o.ButtonType = static_cast<TRVSmartPopupType>(value);
        },
        Variant(0), qv::ValueNameTable::Ordinals({"rvsptDropDown", "rvsptShowDialog", "rvsptSimple"})));
    c.AddProperty(Property(
        "Position", PropKind::Enumeration, "TRVSmartPopupPosition",
        [](const P& o) { return Variant(static_cast<int>(o.Position)); },
        [](P& o, const Variant& v) {
            const int value = v.AsInteger();
            if (value < rvsppTopLeft || value > rvsppBottomLeft)
                throw qv::EReflectionError("Invalid property value");
            o.Position = static_cast<TRVSmartPopupPosition>(value);
        },
        Variant(static_cast<int>(rvsppBottomRight)),
        qv::ValueNameTable::Ordinals({"rvsppTopLeft", "rvsppTopRight", "rvsppBottomRight", "rvsppBottomLeft"})));
    // The second function deletes through the real type, since a delete on the untyped pointer
    // would not run the destructor.
    c.SetFactory([](void*) -> void* { return new P(); }, [](void* o) { delete static_cast<P*>(o); });
    return &c;
}

} // namespace

TRVSmartPopupProperties::TRVSmartPopupProperties() = default;

const qv::ClassInfo& TRVSmartPopupProperties::Class()
{
    // The static local makes registration run once, on the first call; later calls return the same
    // entry.
    static const ClassInfo* registered = RegisterClass();
    return *registered;
}

// Does nothing while no button is shown. Invalidate ends in QWidget::update, which Qt merges, so
// several settings changed in a row normally cost one paint.
void TRVSmartPopupProperties::Repaint()
{
    if (Button)
        Button->Invalidate();
}

void TRVSmartPopupProperties::SetImageIndex(int value)
{
    m_imageIndex = value;
    Repaint();
}

void TRVSmartPopupProperties::SetImageList(TCustomImageList* value)
{
    m_imageList = value;
    Repaint();
}

void TRVSmartPopupProperties::SetColor(qv::TColor value)
{
    m_color = value;
    Repaint();
}

void TRVSmartPopupProperties::SetHoverColor(qv::TColor value)
{
    m_hoverColor = value;
    Repaint();
}

void TRVSmartPopupProperties::SetLineColor(qv::TColor value)
{
    m_lineColor = value;
    Repaint();
}

void TRVSmartPopupProperties::SetHoverLineColor(qv::TColor value)
{
    m_hoverLineColor = value;
    Repaint();
}

void TRVSmartPopupProperties::SetHint(const std::string& value)
{
    // The text is kept even with no button shown; the button's constructor picks it up from here.
    m_hint = value;
    if (Button)
        Button->SetHint(value);
}

// The fields are copied directly, so there is a single repaint at the end instead of one for each
// setter. The image list and menu are shared with the source, not duplicated, and each object
// keeps its own Button.
void TRVSmartPopupProperties::Assign(const TRVSmartPopupProperties& source)
{
    if (&source == this)
        return;
    // Only the list pointer is taken: the source's reference object carries a callback that
    // repaints the source's button.
    m_imageList = source.m_imageList.Get();
    m_imageIndex = source.m_imageIndex;
    m_color = source.m_color;
    m_hoverColor = source.m_hoverColor;
    m_lineColor = source.m_lineColor;
    m_hoverLineColor = source.m_hoverLineColor;
    ShortCut = source.ShortCut;
    ButtonType = source.ButtonType;
    // Goes through the setter because the repaint below does not update a shown button's tooltip.
    SetHint(source.m_hint);
    Menu = source.Menu;
    Position = source.Position;
    Repaint();
}

// The key is cut to its low byte so that it cannot run into the modifier bits. For example, key
// 0x28 with Shift and Ctrl gives 0x28 + 0x2000 + 0x4000 = 0x6028, the default ShortCut. Other bits
// of the shift state are ignored.
std::uint16_t RVShortCutOf(std::uint16_t key, int shift)
{
    std::uint16_t shortCut = key & 0xFF;
    if (shift & qv::ssShift)
        shortCut |= 0x2000;
    if (shift & qv::ssCtrl)
        shortCut |= 0x4000;
    if (shift & qv::ssAlt)
        shortCut |= 0x8000;
    return shortCut;
}

// ---- the button --------------------------------------------------------------------------------------

namespace {

// Width of the arrow part of a drop-down button.
constexpr int kArrowWidth = 8;

}

// The settings must outlive the button, whose destructor still reads them.
TRVSmartPopupButton::TRVSmartPopupButton(TCustomZozaRiza& control, TRVSmartPopupProperties& properties)
    : QWidget(control.viewport())
    , m_control(&control)
    , m_properties(&properties)
{
    setObjectName("SmartPopupButton");
    // A click must not take the keyboard focus away from the editor.
    setFocusPolicy(Qt::NoFocus);
    // Without its own cursor the child widget would show the viewport's.
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_Hover);
    const TCustomImageList* images = properties.ImageList();
    // The 4 is a margin of 2 pixels on each side, matching the image drawn at (2, 2). A 16 by 16
    // list on a drop-down button gives 16 + 4 + 8 = 28 by 20; with no list it is 20 by 12.
    const int width = (images ? images->Width : 8) + 4 + (properties.ButtonType == rvsptDropDown ? kArrowWidth : 0);
    const int height = (images ? images->Height : 8) + 4;
    resize(width, height);
    SetHint(properties.Hint());
    // From here on the setters reach this button, in place of one registered earlier.
    properties.Button = this;
}

TRVSmartPopupButton::~TRVSmartPopupButton()
{
    // Another button may have registered itself since; its registration must stay.
    if (m_properties->Button == this)
        m_properties->Button = nullptr;
}

void TRVSmartPopupButton::SetHint(const std::string& hint) { setToolTip(qv::AnsiToQString(hint)); }

// A drop-down button without a menu does nothing: it does not fall through to OnSmartPopupClick.
void TRVSmartPopupButton::Click()
{
    if (m_properties->ButtonType == rvsptDropDown) {
        // The menu opens at the button's lower left corner, in screen coordinates, and popup
        // returns without waiting for a choice.
        if (QMenu* menu = m_properties->Menu)
            menu->popup(mapToGlobal(QPoint(0, height())));
        return;
    }
    if (m_control->OnSmartPopupClick)
        m_control->OnSmartPopupClick(*m_control, this);
}

// Every colour and the image are read from the settings at each paint, which is why a setter needs
// only to invalidate. The background goes first, as it covers the whole button.
void TRVSmartPopupButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    qv::QtCanvas canvas(painter);
    const qv::TRect client{0, 0, width(), height()};
    canvas.Brush() = qv::TBrush{m_hovered ? m_properties->HoverColor() : m_properties->Color(), qv::bsSolid};
    canvas.FillRect(client);
    const qv::TColor line = m_hovered ? m_properties->HoverLineColor() : m_properties->LineColor();
    // FrameRect draws with the brush, so the brush is switched to the line colour first.
    canvas.Brush() = qv::TBrush{line, qv::bsSolid};
    canvas.FrameRect(client);
    if (const TCustomImageList* images = m_properties->ImageList())
        images->Draw(canvas, 2, 2, m_properties->ImageIndex());
    if (m_properties->ButtonType == rvsptDropDown) {
        // A small arrow pointing down, in the line colour.
        const int centre = width() - 2 - kArrowWidth / 2;
        const int top = height() / 2 - 1;
        canvas.Pen().Color = line;
        // Each row loses a pixel at both ends. On a 28 by 20 button the centre is 22 and the top
        // 9, so the rows run from 20 to 25, 21 to 24 and 22 to 23.
        for (int row = 0; row < 3; ++row) {
            canvas.MoveTo(centre - 2 + row, top + row);
            canvas.LineTo(centre + 3 - row, top + row);
        }
    }
}

void TRVSmartPopupButton::enterEvent(QEnterEvent* event)
{
    QWidget::enterEvent(event);
    // The flag only selects the colours in paintEvent, so a repaint has to follow.
    m_hovered = true;
    update();
}

void TRVSmartPopupButton::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    m_hovered = false;
    update();
}

// The button acts on the press, not on the release.
void TRVSmartPopupButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    event->accept();
    try {
        Click();
    } catch (const std::exception& error) {
        // An error from the click handler is shown here, because exceptions must not pass through
        // Qt's event dispatch.
        qv::ShowErrorMessage(error.what());
    }
}
