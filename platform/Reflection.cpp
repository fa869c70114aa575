// Property reflection: the class registry, access by name and the destruction notice.
#include "platform/Reflection.h"

#include "platform/Graphics.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <mutex>

namespace qv {

namespace {

// Describes classes at run time and reaches their properties, events and factories by name,
// ignoring case. RegisterClass creates a ClassInfo linked to its parent, and chained calls then
// fill it. Lookups climb from a class to its ancestors and stop at the first match, while lists
// are built from the root down, a redefinition replacing the inherited entry. The access methods
// check name, object and direction before they call the stored accessors. Property lists are
// cached and rebuilt once the shared change counter has moved. Destroy listeners live in the same
// registry as the classes.
bool SameAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// The first %s takes a and any later one takes b: "Property %s not found in %s" with Left and
// TLabel gives "Property Left not found in TLabel". The pattern is read once, so a %s inside an
// inserted name is left alone.
std::string Fill(std::string_view pattern, std::string_view a, std::string_view b = {})
{
    std::string out;
    int used = 0;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            out += used++ == 0 ? a : b;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

// Class depth is bounded by registration, but a guard keeps a damaged chain from looping.
constexpr int MaxClassDepth = 256;

} // namespace

// ---- Value names -------------------------------------------------------------------------

std::shared_ptr<const ValueNameTable> ValueNameTable::Ordinals(std::vector<std::string> names)
{
    std::vector<std::pair<std::string, std::int64_t>> entries;
    // Each name's value is its index, so {"alNone", "alTop"} gives 0 and 1. This fits only
    // enumerations that count up from zero without gaps.
    for (std::size_t i = 0; i < names.size(); ++i)
        entries.emplace_back(std::move(names[i]), static_cast<std::int64_t>(i));
    return std::make_shared<const ValueNameTable>(std::move(entries));
}

// If several names share a value, the first in the table wins. On false, name keeps what it held.
bool ValueNameTable::NameOf(std::int64_t value, std::string& name) const
{
    for (const auto& [entryName, entryValue] : m_entries)
        if (entryValue == value) {
            name = entryName;
            return true;
        }
    return false;
}

// Ignores case, unlike a plain string comparison, and leaves value untouched when the name is
// unknown.
bool ValueNameTable::ValueOf(std::string_view name, std::int64_t& value) const
{
    for (const auto& [entryName, entryValue] : m_entries)
        if (SameAscii(entryName, name)) {
            value = entryValue;
            return true;
        }
    return false;
}

std::shared_ptr<const ValueNameTable> ColorNameTable()
{
    // Built on the first call and shared by later ones, so the colour list is walked just once.
    static const std::shared_ptr<const ValueNameTable> table = [] {
        std::vector<std::pair<std::string, std::int64_t>> entries;
        for (const auto& [name, color] : ColorIdentifiers())
            entries.emplace_back(name, color);
        return std::make_shared<const ValueNameTable>(std::move(entries));
    }();
    return table;
}

std::shared_ptr<const ValueNameTable> CursorNameTable()
{
    // The numbers have a gap at -5, so NameOf returns false for it and a caller needs a fallback
    // such as the plain number.
    static const std::shared_ptr<const ValueNameTable> table = std::make_shared<const ValueNameTable>(
        std::vector<std::pair<std::string, std::int64_t>>{{"crDefault", 0}, {"crNone", -1}, {"crArrow", -2},
            {"crCross", -3}, {"crIBeam", -4}, {"crSizeNESW", -6}, {"crSizeNS", -7}, {"crSizeNWSE", -8},
            {"crSizeWE", -9}, {"crUpArrow", -10}, {"crHourGlass", -11}, {"crDrag", -12}, {"crNoDrop", -13},
            {"crHSplit", -14}, {"crVSplit", -15}, {"crMultiDrag", -16}, {"crSQLWait", -17}, {"crNo", -18},
            {"crAppStart", -19}, {"crHelp", -20}, {"crHandPoint", -21}, {"crSizeAll", -22}});
    return table;
}

std::shared_ptr<const ValueNameTable> CharsetNameTable()
{
    static const std::shared_ptr<const ValueNameTable> table = std::make_shared<const ValueNameTable>(
        std::vector<std::pair<std::string, std::int64_t>>{{"ANSI_CHARSET", ANSI_CHARSET},
            {"DEFAULT_CHARSET", DEFAULT_CHARSET}, {"SYMBOL_CHARSET", SYMBOL_CHARSET}, {"MAC_CHARSET", MAC_CHARSET},
            {"SHIFTJIS_CHARSET", SHIFTJIS_CHARSET}, {"HANGEUL_CHARSET", HANGEUL_CHARSET},
            {"JOHAB_CHARSET", JOHAB_CHARSET}, {"GB2312_CHARSET", GB2312_CHARSET},
            {"CHINESEBIG5_CHARSET", CHINESEBIG5_CHARSET}, {"GREEK_CHARSET", GREEK_CHARSET},
            {"TURKISH_CHARSET", TURKISH_CHARSET}, {"VIETNAMESE_CHARSET", VIETNAMESE_CHARSET},
            {"HEBREW_CHARSET", HEBREW_CHARSET}, {"ARABIC_CHARSET", ARABIC_CHARSET},
            {"BALTIC_CHARSET", BALTIC_CHARSET}, {"RUSSIAN_CHARSET", RUSSIAN_CHARSET}, {"THAI_CHARSET", THAI_CHARSET},
            {"EASTEUROPE_CHARSET", EASTEUROPE_CHARSET}, {"OEM_CHARSET", OEM_CHARSET}});
    return table;
}

// ---- PropertyInfo ------------------------------------------------------------------------

namespace {

// Compares by the property's kind rather than by the types inside the variants, so a default given
// as an integer matches a value held as a 64-bit one. A Variant property never counts as equal and
// is therefore stored even if it has a default.
bool SameValue(PropKind kind, const Variant& a, const Variant& b)
{
    switch (kind) {
    case PropKind::Float: return a.AsDouble() == b.AsDouble();
    case PropKind::Char:
    case PropKind::String: return a.AsString() == b.AsString();
    case PropKind::Boolean: return a.AsBoolean() == b.AsBoolean();
    case PropKind::Variant: return false;
    default: return a.AsInt64() == b.AsInt64();
    }
}

} // namespace

// Decides in a fixed order: access first, then the property's own Stored function, then the
// default, and true if none of these settles it.
bool PropertyInfo::IsStored(const void* object) const
{
    if (IsWriteOnly())
        return false;
    // An object or collection needs only a getter, since its contents can be stored without
    // replacing the object itself. Other kinds, Class included, also need a setter, or the value
    // could not be loaded again.
    if (Kind == PropKind::Object || Kind == PropKind::Collection) {
        if (!GetObject)
            return false;
    } else if (IsReadOnly())
        return false;
    if (Stored)
        return Stored(object);
    // With a default of 0, a current value of 0 is not stored and a value of 5 is. The object
    // kinds are left out because their value does not come through Get.
    if (Default && Kind != PropKind::Object && Kind != PropKind::Collection && Kind != PropKind::Class)
        return !SameValue(Kind, Get(object), *Default);
    return true;
}

// ---- EventSlots --------------------------------------------------------------------------

EventHandler EventSlots::Get(std::string_view name) const
{
    for (const auto& [slotName, handler] : m_slots)
        if (SameAscii(slotName, name))
            return handler;
    return {};
}

// An empty handler unbinds: its slot is erased, so m_slots holds bound handlers only. An empty
// handler for a name without a slot changes nothing.
void EventSlots::Set(std::string_view name, EventHandler handler)
{
    for (auto it = m_slots.begin(); it != m_slots.end(); ++it)
        if (SameAscii(it->first, name)) {
            if (handler)
                it->second = std::move(handler);
            else
                m_slots.erase(it);
            // Must leave the loop here, as the erase has made the iterator invalid.
            return;
        }
    if (handler)
        m_slots.emplace_back(std::string(name), std::move(handler));
}

bool EventSlots::Fire(std::string_view name, ObjectRef sender, std::vector<Variant>& args) const
{
    // A copy: the handler may rebind or unbind its own event while it runs.
    EventHandler handler = Get(name);
    // False tells the caller that nothing was bound, not that a handler failed.
    if (!handler)
        return false;
    handler.Call(sender, args);
    return true;
}

// ---- ClassInfo ---------------------------------------------------------------------------

namespace {

// Counts the changes of any class's properties. The lists a class keeps of its and its
// ancestors' properties point into the classes' own vectors, which a change of an ancestor may
// move: a list made before the last change is made again.
std::atomic<std::uint64_t> g_propertyChanges {1};

} // namespace

ClassInfo::ClassInfo(std::string name, const ClassInfo* parent)
    : m_name(std::move(name))
    , m_parent(parent)
{
}

// A class inherits from itself, and a null ancestor gives false. Classes are compared by address,
// not by name.
bool ClassInfo::InheritsFrom(const ClassInfo* ancestor) const
{
    if (!ancestor)
        return false;
    const ClassInfo* c = this;
    for (int depth = 0; c && depth < MaxClassDepth; ++depth, c = c->m_parent)
        if (c == ancestor)
            return true;
    return false;
}

// A second property of the same name replaces the first in its old position, so a class may be
// described again without changing the order of its lists.
ClassInfo& ClassInfo::AddProperty(PropertyInfo property)
{
    for (PropertyInfo& p : m_properties)
        if (SameAscii(p.Name, property.Name)) {
            p = std::move(property);
            // The entry keeps its address here, but its Published flag may have changed, so cached
            // lists must still be rebuilt.
            g_propertyChanges.fetch_add(1);
            return *this;
        }
    m_properties.push_back(std::move(property));
    // The push_back may have moved the vector, which leaves pointers in the cached lists of this
    // class and its descendants dangling until they are rebuilt.
    g_propertyChanges.fetch_add(1);
    return *this;
}

// The change counter is left alone because Events builds its list anew on each call.
ClassInfo& ClassInfo::AddEvent(EventInfo event)
{
    for (EventInfo& e : m_events)
        if (SameAscii(e.Name, event.Name)) {
            e = std::move(event);
            return *this;
        }
    m_events.push_back(std::move(event));
    return *this;
}

// Makes an event whose handlers live in the object's EventSlots. Both accessors capture the name
// and slotsOf, and find the slots again on each access, so nothing about a particular object is
// kept in the class.
ClassInfo& ClassInfo::AddEventSlot(std::string name, EventKind kind, std::function<EventSlots*(void* object)> slotsOf)
{
    EventInfo e;
    e.Name = name;
    e.Kind = kind;
    e.Get = [slotsOf, name](const void* object) {
        // slotsOf takes a non-const pointer because the setter shares it; this path only reads. An
        // object without slots reports an empty handler, and binding to it does nothing.
        EventSlots* s = slotsOf(const_cast<void*>(object));
        return s ? s->Get(name) : EventHandler{};
    };
    e.Set = [slotsOf, name](void* object, EventHandler handler) {
        if (EventSlots* s = slotsOf(object))
            s->Set(name, std::move(handler));
    };
    return AddEvent(std::move(e));
}

// The two functions are a pair: Destroy must undo what Create did, as the object travels between
// them as a bare void pointer.
ClassInfo& ClassInfo::SetFactory(std::function<void*(void* owner)> create, std::function<void(void* object)> destroy)
{
    m_create = std::move(create);
    m_destroy = std::move(destroy);
    return *this;
}

// Replaces by name as AddProperty does and moves the same counter, since both cached lists are
// rebuilt together.
ClassInfo& ClassInfo::DefineProperty(DefinedPropertyInfo property)
{
    for (DefinedPropertyInfo& d : m_defined)
        if (SameAscii(d.Name, property.Name)) {
            d = std::move(property);
            g_propertyChanges.fetch_add(1);
            return *this;
        }
    m_defined.push_back(std::move(property));
    g_propertyChanges.fetch_add(1);
    return *this;
}

ClassInfo& ClassInfo::SetCollection(CollectionAccess access)
{
    m_collection = std::move(access);
    return *this;
}

ClassInfo& ClassInfo::SetComponent(ComponentAccess access)
{
    m_component = std::move(access);
    return *this;
}

// Rewrites m_lists, so the caller must hold m_listsMutex, and the reference returned is good only
// while it does.
const ClassInfo::PropertyLists& ClassInfo::Lists() const
{
    // The counter is read before the lists are built: a change made in the meantime leaves an
    // older count in m_lists, and the next call builds them again.
    const std::uint64_t changes = g_propertyChanges.load();
    if (m_lists.Changes != changes) {
        m_lists.Published = MakePublishedProperties();
        m_lists.Defined = MakeDefinedProperties();
        m_lists.Changes = changes;
    }
    return m_lists;
}

// Returns a copy, since the cached list may be rebuilt once the lock is gone. The pointers in it
// lead into the classes' own vectors and must not be kept across a later DefineProperty on this
// class or an ancestor.
std::vector<const DefinedPropertyInfo*> ClassInfo::DefinedProperties() const
{
    const std::lock_guard<std::mutex> lock(m_listsMutex);
    return Lists().Defined;
}

// The same holds for these pointers with AddProperty: fetch the list again after a class has been
// extended.
std::vector<const PropertyInfo*> ClassInfo::PublishedProperties() const
{
    const std::lock_guard<std::mutex> lock(m_listsMutex);
    return Lists().Published;
}

std::vector<const DefinedPropertyInfo*> ClassInfo::MakeDefinedProperties() const
{
    // The parent links lead upwards, so the chain is collected first and then walked backwards to
    // start at the root.
    std::vector<const ClassInfo*> chain;
    for (const ClassInfo* c = this; c && static_cast<int>(chain.size()) < MaxClassDepth; c = c->m_parent)
        chain.push_back(c);
    std::vector<const DefinedPropertyInfo*> result;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const DefinedPropertyInfo& d : (*it)->m_defined) {
            auto same = std::find_if(result.begin(), result.end(),
                [&](const DefinedPropertyInfo* q) { return SameAscii(q->Name, d.Name); });
            // A redefinition takes over the ancestor's place: if the root has A and B, and a
            // descendant redefines A and adds C, the result is the descendant's A, then B, then C.
            if (same != result.end())
                *same = &d;
            else
                result.push_back(&d);
        }
    return result;
}

// Climbs from this class, so a redefinition hides the ancestor's entry without any list being
// built.
const DefinedPropertyInfo* ClassInfo::FindDefinedProperty(std::string_view name) const
{
    const ClassInfo* c = this;
    for (int depth = 0; c && depth < MaxClassDepth; ++depth, c = c->m_parent)
        for (const DefinedPropertyInfo& d : c->m_defined)
            if (SameAscii(d.Name, name))
                return &d;
    return nullptr;
}

// The nearest class that has set its access answers for its descendants, so a derived collection
// class needs no call of its own. Null means that no class in the chain has one.
const CollectionAccess* ClassInfo::Collection() const
{
    const ClassInfo* c = this;
    for (int depth = 0; c && depth < MaxClassDepth; ++depth, c = c->m_parent)
        if (c->m_collection)
            return &*c->m_collection;
    return nullptr;
}

// Inherited in the same way as Collection; setting it in a descendant replaces the ancestor's
// access as a whole and merges nothing.
const ComponentAccess* ClassInfo::Component() const
{
    const ClassInfo* c = this;
    for (int depth = 0; c && depth < MaxClassDepth; ++depth, c = c->m_parent)
        if (c->m_component)
            return &*c->m_component;
    return nullptr;
}

// Merges like MakeDefinedProperties, but a redefinition can also hide a property.
std::vector<const PropertyInfo*> ClassInfo::MakePublishedProperties() const
{
    std::vector<const ClassInfo*> chain;
    for (const ClassInfo* c = this; c && static_cast<int>(chain.size()) < MaxClassDepth; c = c->m_parent)
        chain.push_back(c);
    std::vector<const PropertyInfo*> result;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const PropertyInfo& p : (*it)->m_properties) {
            auto same = std::find_if(result.begin(), result.end(), [&](const PropertyInfo* q) { return SameAscii(q->Name, p.Name); });
            if (same != result.end()) {
                // An unpublished redefinition removes the inherited entry: if the parent publishes
                // Caption and Color, and the child redeclares Color as unpublished, only Caption
                // remains. Should a further descendant publish Color again, it goes to the end of
                // the list.
                if (p.Published)
                    *same = &p;
                else
                    result.erase(same);
            } else if (p.Published) {
                result.push_back(&p);
            }
        }
    return result;
}

// Lists ancestors' events first, a redefined one in its ancestor's place. There is no cache, so a
// caller that needs the list repeatedly should keep it for as long as no event is added.
std::vector<const EventInfo*> ClassInfo::Events() const
{
    std::vector<const ClassInfo*> chain;
    for (const ClassInfo* c = this; c && static_cast<int>(chain.size()) < MaxClassDepth; c = c->m_parent)
        chain.push_back(c);
    std::vector<const EventInfo*> result;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const EventInfo& e : (*it)->m_events) {
            auto same = std::find_if(result.begin(), result.end(), [&](const EventInfo* q) { return SameAscii(q->Name, e.Name); });
            if (same != result.end())
                *same = &e;
            else
                result.push_back(&e);
        }
    return result;
}

// Does not look at Published, so a property hidden from the lists can still be read and set by
// name.
const PropertyInfo* ClassInfo::FindProperty(std::string_view name) const
{
    const ClassInfo* c = this;
    for (int depth = 0; c && depth < MaxClassDepth; ++depth, c = c->m_parent)
        for (const PropertyInfo& p : c->m_properties)
            if (SameAscii(p.Name, name))
                return &p;
    return nullptr;
}

const EventInfo* ClassInfo::FindEvent(std::string_view name) const
{
    const ClassInfo* c = this;
    for (int depth = 0; c && depth < MaxClassDepth; ++depth, c = c->m_parent)
        for (const EventInfo& e : c->m_events)
            if (SameAscii(e.Name, name))
                return &e;
    return nullptr;
}

namespace {

// Common start of the four property methods. The name is checked before the object, so an unknown
// property is reported as such even when the object is null.
const PropertyInfo& Need(const ClassInfo& cls, const void* object, std::string_view name)
{
    const PropertyInfo* p = cls.FindProperty(name);
    if (!p)
        throw EReflectionError(Fill("Property %s not found in %s", name, cls.Name()));
    if (!object)
        throw EReflectionError("Object reference is nil");
    return *p;
}

// These kinds go through GetObject and SetObject, the others through Get and Set. The access
// methods use this to refuse a call of the wrong sort before they reach an accessor.
bool HoldsObject(PropKind kind)
{
    return kind == PropKind::Class || kind == PropKind::Collection || kind == PropKind::Object;
}

// Brings the value to the property's declared kind, so that a setter meets one type whatever the
// caller passed: text given to a Float property arrives as a double if AsDouble can read it.
Variant Convert(const PropertyInfo& p, const Variant& value)
{
    switch (p.Kind) {
    case PropKind::Integer:
    case PropKind::Enumeration:
    case PropKind::Set:
        // Handled apart so that true becomes 1 whatever number AsInteger would make of a Boolean;
        // in COM variants true is -1, which would set every bit of a Set.
        if (value.VarType() == varBoolean)
            return Variant(value.AsBoolean() ? 1 : 0);
        return Variant(value.AsInteger());
    case PropKind::Int64:
        return Variant::FromInt64(value.AsInt64());
    case PropKind::Float:
        return Variant(value.AsDouble());
    case PropKind::Char: {
        std::string s = value.AsString();
        // Keeps the first byte of the text: "Yes" becomes "Y", and an empty string stays empty.
        return Variant(s.substr(0, 1));
    }
    case PropKind::String:
        return Variant(value.AsString());
    case PropKind::Boolean:
        return Variant(value.AsBoolean());
    case PropKind::Class:
    case PropKind::Variant:
    case PropKind::Collection:
    case PropKind::Object:
        break;
    }
    // A Variant property takes the value as it is. The object kinds are turned away by SetProperty
    // before they get here.
    return value;
}

} // namespace

Variant ClassInfo::GetProperty(const void* object, std::string_view name) const
{
    const PropertyInfo& p = Need(*this, object, name);
    if (p.IsWriteOnly())
        throw EReflectionError(Fill("Property %s is write-only", p.Name));
    if (HoldsObject(p.Kind))
        throw EReflectionError(Fill("Property %s holds an object", p.Name));
    return p.Get(object);
}

void ClassInfo::SetProperty(void* object, std::string_view name, const Variant& value) const
{
    const PropertyInfo& p = Need(*this, object, name);
    // The kind is tested before the direction, so an object property is reported as one even if it
    // is read-only too.
    if (HoldsObject(p.Kind))
        throw EReflectionError(Fill("Property %s holds an object", p.Name));
    if (p.IsReadOnly())
        throw EReflectionError(Fill("Property %s is read-only", p.Name));
    p.Set(object, Convert(p, value));
}

// Counterpart of GetProperty for the kinds that HoldsObject names; a plain value is refused here
// as an object is there.
ObjectRef ClassInfo::GetObjectProperty(const void* object, std::string_view name) const
{
    const PropertyInfo& p = Need(*this, object, name);
    if (!HoldsObject(p.Kind))
        throw EReflectionError(Fill("Property %s holds no object", p.Name));
    if (p.IsWriteOnly())
        throw EReflectionError(Fill("Property %s is write-only", p.Name));
    return p.GetObject(object);
}

void ClassInfo::SetObjectProperty(void* object, std::string_view name, ObjectRef value) const
{
    const PropertyInfo& p = Need(*this, object, name);
    if (!HoldsObject(p.Kind))
        throw EReflectionError(Fill("Property %s holds no object", p.Name));
    if (p.IsReadOnly())
        throw EReflectionError(Fill("Property %s is read-only", p.Name));
    // A null object clears the property and needs no class check.
    if (value.Object) {
        const ClassInfo* wanted = Reflection::FindClass(p.TypeName);
        // The check applies only if the property's type name is registered. In that case a value
        // must carry a class that is, or descends from, the wanted one; a value without a class is
        // refused.
        if (wanted && (!value.Class || !value.Class->InheritsFrom(wanted)))
            throw EReflectionError(Fill("Value is not a %s", p.TypeName));
    }
    p.SetObject(object, value);
}

EventHandler ClassInfo::GetEvent(const void* object, std::string_view name) const
{
    const EventInfo* e = FindEvent(name);
    if (!e)
        throw EReflectionError(Fill("Event %s not found in %s", name, m_name));
    if (!object)
        throw EReflectionError("Object reference is nil");
    // An event without a getter reads as unbound instead of raising an error, whereas BindEvent
    // throws when the setter is absent.
    return e->Get ? e->Get(object) : EventHandler{};
}

// For events made with AddEventSlot an empty handler unbinds, because EventSlots::Set erases the
// slot.
void ClassInfo::BindEvent(void* object, std::string_view name, EventHandler handler) const
{
    const EventInfo* e = FindEvent(name);
    if (!e)
        throw EReflectionError(Fill("Event %s not found in %s", name, m_name));
    if (!object)
        throw EReflectionError("Object reference is nil");
    if (!e->Set)
        throw EReflectionError(Fill("Property %s is read-only", e->Name));
    e->Set(object, std::move(handler));
}

// Looks at this class alone: a factory is not inherited, so a descendant of a creatable class
// needs its own SetFactory.
bool ClassInfo::CanCreate() const
{
    return static_cast<bool>(m_create);
}

// Throws when the class has no factory, so ask CanCreate first where that is an expected case. The
// owner is handed to the factory unchecked and may be null.
void* ClassInfo::Create(void* owner) const
{
    if (!m_create)
        throw EReflectionError(Fill("Cannot create an instance of %s", m_name));
    return m_create(owner);
}

// Null is accepted before the destroy function is looked for, so it passes even for a class
// without one. Like the factory, that function is not taken from an ancestor.
void ClassInfo::Destroy(void* object) const
{
    if (!object)
        return;
    if (!m_destroy)
        throw EReflectionError(Fill("Cannot destroy an instance of %s", m_name));
    m_destroy(object);
}

// ---- Registry ----------------------------------------------------------------------------

namespace {

// Classes are held by pointer so that their addresses stay the same while the vector grows; parent
// links and the references RegisterClass returns depend on that.
struct Registry {
    std::vector<std::unique_ptr<ClassInfo>> Classes;
    std::vector<std::pair<int, std::function<void(void*)>>> Listeners;
    int NextListener = 1;
};

// Never destroyed, so objects destroyed during static destruction still find it.
Registry& TheRegistry()
{
    static Registry* registry = new Registry;
    return *registry;
}

} // namespace

namespace Reflection {

// The parent is kept as a plain pointer, so it must stay alive as long as the new class;
// registered classes do. Names that differ only in case count as the same and throw.
ClassInfo& RegisterClass(std::string name, const ClassInfo* parent)
{
    if (FindClass(name))
        throw EReflectionError(Fill("Class %s is registered already", name));
    auto cls = std::make_unique<ClassInfo>(std::move(name), parent);
    // Taken before the move, after which cls is null.
    ClassInfo& result = *cls;
    TheRegistry().Classes.push_back(std::move(cls));
    return result;
}

const ClassInfo* FindClass(std::string_view name)
{
    for (const auto& c : TheRegistry().Classes)
        if (SameAscii(c->Name(), name))
            return c.get();
    return nullptr;
}

// Gives the classes in the order of their registration, as a copy that later registrations do not
// extend.
std::vector<const ClassInfo*> Classes()
{
    std::vector<const ClassInfo*> result;
    for (const auto& c : TheRegistry().Classes)
        result.push_back(c.get());
    return result;
}

// The id is the only handle for removing the listener. Ids count up from 1 and are not given out
// again after a removal.
int AddDestroyListener(std::function<void(void* object)> listener)
{
    Registry& r = TheRegistry();
    int id = r.NextListener++;
    r.Listeners.emplace_back(id, std::move(listener));
    return id;
}

// An id that is unknown or already removed is ignored.
void RemoveDestroyListener(int id)
{
    auto& l = TheRegistry().Listeners;
    l.erase(std::remove_if(l.begin(), l.end(), [id](const auto& e) { return e.first == id; }), l.end());
}

void ObjectDestroyed(void* object)
{
    if (!object)
        return;
    // A copy: a listener may remove itself.
    auto listeners = TheRegistry().Listeners;
    // The round runs over the list as it was at the start: a listener removed during it by another
    // one is still called, and one added during it is first called for the next object.
    for (auto& [id, listener] : listeners)
        listener(object);
}

} // namespace Reflection

}
