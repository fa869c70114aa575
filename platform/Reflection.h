// Property reflection of the host classes: a registry of classes with their parent class, named
// and typed properties read and written by name, event properties bound to handlers, factories,
// class-membership tests, and a notice that lets handle tables forget objects being destroyed.
#pragma once

#include "platform/Exception.h"
#include "platform/Variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

class ClassInfo;
class ComponentReader;
class ComponentWriter;

// Failures of reflection: an unknown property or event, a read-only property written, a class
// without factory asked for an instance, a value that does not fit a property.
class EReflectionError : public Exception {
public:
    using Exception::Exception;
};

// How a property's value is held; decides how a Variant written to it is converted.
enum class PropKind {
    Integer,     // 32-bit integer (AsInteger)
    Int64,       // 64-bit integer
    Float,       // double
    Char,        // one 8-bit character, read as a one-character string
    String,      // 8-bit text
    Boolean,     // bool
    Enumeration, // ordinal of the enumeration named by TypeName
    Set,         // bit set (flag enumeration) as an integer
    Class,       // object reference: read and written through GetObject/SetObject
    Variant,     // any value, passed unchanged
    Collection,  // an owned collection (GetObject), streamed as a whole with its items
    Object,      // an owned persistent object (GetObject), streamed as its own properties under
                 // the property's name and a dot ("Border.Width")
};

// Identifiers of values: the names of an enumeration's ordinals, of a set's bits, or of
// integers that have a name (colours, cursors, charsets). Names compare ASCII case-insensitively.
class ValueNameTable {
public:
    ValueNameTable() = default;
    explicit ValueNameTable(std::vector<std::pair<std::string, std::int64_t>> entries)
        : m_entries(std::move(entries))
    {
    }
    // Names for ordinals 0, 1, 2 ... (enumerations) or bits 0, 1, 2 ... (sets).
    static std::shared_ptr<const ValueNameTable> Ordinals(std::vector<std::string> names);

    const std::vector<std::pair<std::string, std::int64_t>>& Entries() const { return m_entries; }
    // The first name of the value; false when it has none.
    bool NameOf(std::int64_t value, std::string& name) const;
    // The value of a name; false for an unknown name.
    bool ValueOf(std::string_view name, std::int64_t& value) const;

private:
    std::vector<std::pair<std::string, std::int64_t>> m_entries;
};

// The identifier tables of the class library: its named colours ("clRed", "clBtnFace"), its
// standard cursors ("crDefault" .. "crSizeAll") and its charsets ("ANSI_CHARSET" ..).
std::shared_ptr<const ValueNameTable> ColorNameTable();
std::shared_ptr<const ValueNameTable> CursorNameTable();
std::shared_ptr<const ValueNameTable> CharsetNameTable();

// A host object together with its registered class; {nullptr, nullptr} for nil.
struct ObjectRef {
    void* Object = nullptr;
    const ClassInfo* Class = nullptr;
    explicit operator bool() const noexcept { return Object != nullptr; }
};

// A named, typed property. Getter and setter receive the object as given to ClassInfo; a
// property without a setter is read-only, one without a getter write-only.
struct PropertyInfo {
    std::string Name;
    PropKind Kind = PropKind::Integer;
    // The type name a script sees: "Integer", "String", "Boolean", "Double", an enumeration's
    // or a class's name.
    std::string TypeName;
    std::function<Variant(const void* object)> Get;
    std::function<void(void* object, const Variant& value)> Set;
    // Class-kind properties only.
    std::function<ObjectRef(const void* object)> GetObject;
    std::function<void(void* object, ObjectRef value)> SetObject;
    // Unpublished properties are reachable by name but not listed.
    bool Published = true;
    // Streaming: a property whose value equals Default is not written; Stored, when set,
    // decides instead. Names gives the identifiers of Enumeration and Set values (by ordinal
    // and bit) and of Integer values that have one.
    std::optional<Variant> Default;
    std::function<bool(const void* object)> Stored;
    std::shared_ptr<const ValueNameTable> Names;

    // Whether component streaming writes the property of this object: readable, writable
    // (an Object or Collection property needs only be readable), and stored.
    bool IsStored(const void* object) const;

    bool HoldsObject() const { return Kind == PropKind::Class || Kind == PropKind::Collection || Kind == PropKind::Object; }
    bool IsReadOnly() const { return HoldsObject() ? !SetObject : !Set; }
    bool IsWriteOnly() const { return HoldsObject() ? !GetObject : !Get; }
};

// The event signatures of the class library. The sender is passed apart; the other arguments
// travel in `args` by position, and var arguments are read back from `args` after the call.
enum class EventKind {
    Notify,     // (Sender)
    Mouse,      // (Sender, Button, Shift, X, Y)
    MouseMove,  // (Sender, Shift, X, Y)
    Key,        // (Sender, var Key, Shift)
    KeyPress,   // (Sender, var Key: one-character string)
    Close,      // (Sender, var Action)
    CloseQuery, // (Sender, var CanClose)
    CanResize,  // (Sender, var NewWidth, var NewHeight, var Resize)
};

// A handler bound to an event. `Target` identifies what the handler calls (a script's event
// adapter), so that whoever frees the target can unbind exactly its own handler.
struct EventHandler {
    std::function<void(ObjectRef sender, std::vector<Variant>& args)> Call;
    const void* Target = nullptr;
    explicit operator bool() const noexcept { return static_cast<bool>(Call); }
};

// An event property: where an object keeps its handler for one event.
struct EventInfo {
    std::string Name;
    EventKind Kind = EventKind::Notify;
    std::function<EventHandler(const void* object)> Get;
    std::function<void(void* object, EventHandler handler)> Set;
};

// Keeps the handlers of an object's events by name; a host class may embed one and point its
// EventInfo entries at it (see ClassInfo::AddEventSlot).
class EventSlots {
public:
    // The handler bound to `name`; an empty handler when none.
    EventHandler Get(std::string_view name) const;
    // Binds `handler` (an empty handler unbinds).
    void Set(std::string_view name, EventHandler handler);
    // Calls the handler bound to `name` when there is one; false when none is bound.
    bool Fire(std::string_view name, ObjectRef sender, std::vector<Variant>& args) const;

private:
    std::vector<std::pair<std::string, EventHandler>> m_slots;
};

// A property that a class streams with its own writer and reader instead of a published value
// (the class library's defined properties). Write puts exactly one value (which may be a list,
// or several values written by a nested writer) when HasData says there is something to write;
// Read takes that value. A property without Write is only read (an old name kept for reading).
struct DefinedPropertyInfo {
    std::string Name;
    std::function<void(ComponentReader& reader, void* object)> Read;
    std::function<void(ComponentWriter& writer, const void* object)> Write;
    std::function<bool(const void* object)> HasData;
};

// How a collection class reaches its items. Item gives an item together with its class.
struct CollectionAccess {
    std::function<int(const void* collection)> Count;
    std::function<ObjectRef(const void* collection, int index)> Item;
    // Appends a new item with its defaults and returns it.
    std::function<ObjectRef(void* collection)> Add;
    std::function<void(void* collection)> Clear;
};

// How a component class names itself and holds its child components (all optional).
struct ComponentAccess {
    std::function<std::string(const void* component)> GetName;
    std::function<void(void* component, const std::string& name)> SetName;
    std::function<std::vector<ObjectRef>(const void* component)> Children;
    // Takes a child read from a stream (made by its class's factory with this component as
    // owner).
    std::function<void(void* component, ObjectRef child)> AdoptChild;
};

// A registered class. Properties and events are looked up by name, ASCII case-insensitively,
// in this class first and then up the parent chain. Registered classes live until the end of
// the program and are never copied.
class ClassInfo {
public:
    ClassInfo(std::string name, const ClassInfo* parent);
    ClassInfo(const ClassInfo&) = delete;
    ClassInfo& operator=(const ClassInfo&) = delete;

    const std::string& Name() const { return m_name; }
    // The parent class; nullptr at a root.
    const ClassInfo* Parent() const { return m_parent; }
    // True when this class is `ancestor` or derives from it; false for nullptr.
    bool InheritsFrom(const ClassInfo* ancestor) const;

    // ---- Registration (returns *this for chaining) ----
    // A property of the same name as an inherited one hides it.
    ClassInfo& AddProperty(PropertyInfo property);
    ClassInfo& AddEvent(EventInfo event);
    // An event kept in an EventSlots member reached through `slotsOf`.
    ClassInfo& AddEventSlot(std::string name, EventKind kind, std::function<EventSlots*(void* object)> slotsOf);
    // `create` makes a fully constructed instance (owner may be nullptr); `destroy` frees one.
    ClassInfo& SetFactory(std::function<void*(void* owner)> create, std::function<void(void* object)> destroy);
    // A defined property of the same name as an inherited one hides it.
    ClassInfo& DefineProperty(DefinedPropertyInfo property);
    ClassInfo& SetCollection(CollectionAccess access);
    ClassInfo& SetComponent(ComponentAccess access);

    // ---- Listing ----
    const std::vector<PropertyInfo>& OwnProperties() const { return m_properties; }
    const std::vector<EventInfo>& OwnEvents() const { return m_events; }
    // The published properties of the class and its ancestors, the root class's first, a
    // hidden property replaced in place by the one that hides it.
    std::vector<const PropertyInfo*> PublishedProperties() const;
    // The events of the class and its ancestors, in the same order.
    std::vector<const EventInfo*> Events() const;
    // nullptr when no property (or event) of that name exists.
    const PropertyInfo* FindProperty(std::string_view name) const;
    // The defined properties of the class and its ancestors, the root class's first.
    std::vector<const DefinedPropertyInfo*> DefinedProperties() const;
    // nullptr when none of that name exists here or in an ancestor.
    const DefinedPropertyInfo* FindDefinedProperty(std::string_view name) const;
    // The collection access of this class or its nearest ancestor that has one; nullptr when
    // the class is no collection.
    const CollectionAccess* Collection() const;
    // Likewise for component access; nullptr when none.
    const ComponentAccess* Component() const;
    const EventInfo* FindEvent(std::string_view name) const;

    // ---- Access by name ----
    // Raises EReflectionError "Property %s not found in %s" for an unknown name, "Property %s is
    // write-only" / "read-only" for the wrong direction, and "Object reference is nil" for a
    // nullptr object. Class-kind properties are read and written with GetObject/SetObject.
    Variant GetProperty(const void* object, std::string_view name) const;
    // Converts the value by the property's kind first (a text that is no number raises the
    // runtime's conversion error).
    void SetProperty(void* object, std::string_view name, const Variant& value) const;
    ObjectRef GetObjectProperty(const void* object, std::string_view name) const;
    // Raises "Value is not a %s" when the value's class does not derive from the property's
    // class (looked up by TypeName); nil is allowed.
    void SetObjectProperty(void* object, std::string_view name, ObjectRef value) const;
    // Raises EReflectionError "Event %s not found in %s" for an unknown event.
    EventHandler GetEvent(const void* object, std::string_view name) const;
    void BindEvent(void* object, std::string_view name, EventHandler handler) const;

    // ---- Instances ----
    bool CanCreate() const;
    // A new instance from this class's own factory (a descendant without a factory is never
    // made as its ancestor); raises "Cannot create an instance of %s" when there is none.
    void* Create(void* owner = nullptr) const;
    // Frees an instance made by this class's factory; nothing for nullptr.
    void Destroy(void* object) const;

private:
    // The published and defined properties of the class and its ancestors, made again after any
    // class's properties changed: writing a component asks for them for every object.
    struct PropertyLists {
        std::uint64_t Changes = 0;
        std::vector<const PropertyInfo*> Published;
        std::vector<const DefinedPropertyInfo*> Defined;
    };
    const PropertyLists& Lists() const;
    std::vector<const PropertyInfo*> MakePublishedProperties() const;
    std::vector<const DefinedPropertyInfo*> MakeDefinedProperties() const;

    std::string m_name;
    const ClassInfo* m_parent;
    std::vector<PropertyInfo> m_properties;
    std::vector<EventInfo> m_events;
    std::function<void*(void*)> m_create;
    std::function<void(void*)> m_destroy;
    std::vector<DefinedPropertyInfo> m_defined;
    std::optional<CollectionAccess> m_collection;
    std::optional<ComponentAccess> m_component;
    mutable std::mutex m_listsMutex;
    mutable PropertyLists m_lists;
};

// The registry of classes.
namespace Reflection {

// Registers a class; raises EReflectionError "Class %s is registered already" for a second
// class of the same name (ASCII case-insensitive).
ClassInfo& RegisterClass(std::string name, const ClassInfo* parent);
// The registered class of that name; nullptr when none.
const ClassInfo* FindClass(std::string_view name);
// Every registered class in registration order.
std::vector<const ClassInfo*> Classes();

// Destruction notice: host objects call ObjectDestroyed(this) from their destructor; every
// listener (a script engine's handle table, a property-undo record) then drops the object.
// AddDestroyListener returns an id for RemoveDestroyListener.
int AddDestroyListener(std::function<void(void* object)> listener);
void RemoveDestroyListener(int id);
void ObjectDestroyed(void* object);

} // namespace Reflection

// ---- Typed property helpers for registration ---------------------------------------------

namespace detail {
template <class V>
V FromVariant(const Variant& value);
template <>
inline int FromVariant<int>(const Variant& value) { return value.AsInteger(); }
template <>
inline bool FromVariant<bool>(const Variant& value) { return value.AsBoolean(); }
template <>
inline double FromVariant<double>(const Variant& value) { return value.AsDouble(); }
template <>
inline std::string FromVariant<std::string>(const Variant& value) { return value.AsString(); }
template <>
inline Variant FromVariant<Variant>(const Variant& value) { return value; }

// A property read by `get` and written by `set`, a setter taking V by value or by reference
// (nullptr: read-only).
template <class T, class V, class Setter>
PropertyInfo MakeProperty(std::string name, PropKind kind, std::string typeName, V (T::*get)() const, Setter set)
{
    PropertyInfo p;
    p.Name = std::move(name);
    p.Kind = kind;
    p.TypeName = std::move(typeName);
    p.Get = [get](const void* object) { return Variant((static_cast<const T*>(object)->*get)()); };
    if (set)
        p.Set = [set](void* object, const Variant& value) { (static_cast<T*>(object)->*set)(detail::FromVariant<V>(value)); };
    return p;
}
} // namespace detail

// A property of object type T read by `get` and written by `set` (nullptr: read-only).
// V is int, bool, double, std::string or Variant.
template <class T, class V>
PropertyInfo MakeProperty(std::string name, PropKind kind, std::string typeName, V (T::*get)() const, void (T::*set)(V) = nullptr)
{
    return detail::MakeProperty<T, V>(std::move(name), kind, std::move(typeName), get, set);
}

template <class T, class V>
PropertyInfo MakeProperty(std::string name, PropKind kind, std::string typeName, V (T::*get)() const, void (T::*set)(const V&))
{
    return detail::MakeProperty<T, V>(std::move(name), kind, std::move(typeName), get, set);
}

}
