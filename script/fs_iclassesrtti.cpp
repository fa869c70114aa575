// The class library module and the bridge between reflected classes and the engine.
#include "script/fs_iclassesrtti.h"

#include "script/fs_iconst.h"
#include "script/fs_ievents.h"
#include "script/fs_xml.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <unordered_map>

namespace fs {

namespace {

// Fmt fills these patterns, so each argument list must match the placeholders in number, order and
// kind: an integer Variant for %d, a string one for %s. SListIndex with 7 gives "List index out of
// bounds (7)".
constexpr const char* SNilObject = "Object reference is nil";
constexpr const char* SWrongClass = "Object of class %s is not a %s";
constexpr const char* SCannotAssign = "Cannot assign a %s to a %s";
constexpr const char* SAbstractCreate = "Cannot create an instance of an abstract class";
constexpr const char* SListIndex = "List index out of bounds (%d)";
// Covers more than a short read: a negative CopyFrom count, a file larger than MaxMemoryStream and
// the use of a file stream that is not open raise it too.
constexpr const char* SReadError = "Stream read error";
constexpr const char* SWriteError = "Stream write error";
constexpr const char* SSeekError = "Invalid stream position";
constexpr const char* SFOpen = "Cannot open file \"%s\". %s";
constexpr const char* SFCreate = "Cannot create file \"%s\". %s";
// Raised by FreeXmlItem and AdoptItem for an item that has no parent and is not among the script's
// roots either.
constexpr const char* SDocumentRoot = "The root item of a document cannot be moved or freed";
constexpr const char* SBadDuplicates = "Invalid property value";

// A memory stream grows to at most this size, so a far seek and a write cannot exhaust memory.
constexpr std::int64_t MaxMemoryStream = std::int64_t(1) << 30;

std::string Fmt(const char* pattern, std::initializer_list<qv::Variant> args)
{
    return qv::Format(pattern, args);
}

// Marked noreturn, so callers such as TfsCollection::Item can use it as a guard and go straight on
// to index the container.
[[noreturn]] void ListIndexError(int index)
{
    throw qv::EStringListError(Fmt(SListIndex, {qv::Variant(index)}));
}

// The class library's host objects cross as their TfsClassesObject base address.
void* AsVoid(TfsClassesObject* object)
{
    return static_cast<void*>(object);
}

// The cast back from void* holds only for addresses made by AsVoid, because it must name the same
// type the address was taken from. XML items cross as plain TfsXMLItem addresses and must not be
// passed here. The result is nullptr when the object is not a T.
template <class T>
T* HostObject(void* object)
{
    return dynamic_cast<T*>(static_cast<TfsClassesObject*>(object));
}

// ---- XML items handed to scripts ----------------------------------------------------------

// An item a script holds reports its destruction, with its parent's or its document's, so that
// the handle table forgets it and a stale handle raises "Invalid object reference: N".

struct TfsXMLDocumentObject : TfsClassesObject {
    // The wrapper gives the document the TfsClassesObject base that HostFactory and HostObject
    // rely on. The document is held by value, so it ends together with the wrapper.
    TfsXMLDocument Document;
};

// The items scripts created that stand in no tree: a parent or a document takes them from here,
// and those still here when the outermost run ends are freed with their trees.
std::unordered_map<TfsXMLItem*, std::unique_ptr<TfsXMLItem>>& ScriptXmlRoots()
{
    // Keyed by the item's own address, so TakeScriptRoot needs a single lookup. The map is
    // allocated once and not deleted, so it stays usable while static objects are destroyed at
    // exit.
    static auto* roots = new std::unordered_map<TfsXMLItem*, std::unique_ptr<TfsXMLItem>>;
    return *roots;
}

// Registered by NewScriptXmlItem as a run-end handler. It destroys each root that no parent took
// over, and with it the root's subtree.
void FreeScriptXmlRoots()
{
    // Taken first: freeing reports to the handle table, which must not see the list change.
    auto roots = std::move(ScriptXmlRoots());
    // A moved-from map is valid but its content is unspecified; clearing it makes sure the shared
    // list is really empty before the items are destroyed.
    ScriptXmlRoots().clear();
    roots.clear();
}

// Creates a parentless item that the script's roots own. The caller gets a plain pointer, which
// stays valid until the item is freed, adopted by a parent that dies, or the run ends.
TfsXMLItem* NewScriptXmlItem()
{
    // The initializer of a local static runs once, so the run-end handler is added with the first
    // item and not again with later ones.
    static const bool freedAtRunEnd = (AddRunEndHandler(&FreeScriptXmlRoots), true);
    (void)freedAtRunEnd;
    auto item = std::make_unique<TfsXMLItem>();
    // Has to be switched on before the item gets a handle; otherwise its destruction would leave
    // the handle table pointing at freed memory.
    item->ReportDestruction();
    // Taken before the move below, which leaves item empty.
    TfsXMLItem* raw = item.get();
    ScriptXmlRoots().emplace(raw, std::move(item));
    return raw;
}

// Takes a parentless script-made item out of the script's roots (its new parent owns it);
// nullptr for any other item.
std::unique_ptr<TfsXMLItem> TakeScriptRoot(TfsXMLItem* item)
{
    auto& roots = ScriptXmlRoots();
    auto it = roots.find(item);
    if (it == roots.end())
        return nullptr;
    // Ownership is moved out before the erase, because erasing the entry while it still owned the
    // item would destroy the item.
    std::unique_ptr<TfsXMLItem> owned = std::move(it->second);
    roots.erase(it);
    return owned;
}

// The destroy function behind Free for XML items. A child is deleted through its parent, which
// owns it. For a script root, the pointer returned by TakeScriptRoot is a temporary that dies with
// the condition, and that is what frees the item and its subtree.
void FreeXmlItem(TfsXMLItem* item)
{
    if (TfsXMLItem* parent = item->Parent()) {
        for (int i = 0; i < parent->Count(); ++i)
            if (parent->Items(i) == item) {
                // Delete destroys the item and shortens the parent's list, so the loop must stop
                // here and item must not be used again.
                parent->Delete(i);
                break;
            }
    } else if (!TakeScriptRoot(item)) {
        // The only other items without a parent that scripts reach are documents' roots.
        throw qv::Exception(SDocumentRoot);
    }
}

// ---- Reflected classes of the module ------------------------------------------------------

template <class T>
void HostFactory(qv::ClassInfo& info)
{
    // Creation returns the TfsClassesObject address through AsVoid, and deletion goes back through
    // the same type. Deleting by the base relies on its destructor being virtual so that the part
    // belonging to T is destroyed too.
    info.SetFactory([](void*) { return AsVoid(new T); }, [](void* object) { delete static_cast<TfsClassesObject*>(object); });
}

// Registers the module's classes with the reflection, each parent before its descendants because a
// descendant is registered with its parent's ClassInfo. It runs inside the initialization of
// ClassesInfo's static, so code it executes directly must not call ClassesInfo; the lambdas may,
// since they run later.
TfsClassesInfo MakeClassesInfo()
{
    using namespace qv;
    TfsClassesInfo c{};
    ClassInfo& object = Reflection::RegisterClass("TObject", nullptr);
    HostFactory<TfsClassesObject>(object);
    ClassInfo& persistent = Reflection::RegisterClass("TPersistent", &object);
    HostFactory<TfsPersistent>(persistent);
    ClassInfo& item = Reflection::RegisterClass("TCollectionItem", &persistent);
    // An item in a collection is owned by the collection's list, so it has to be removed there; a
    // plain delete would leave the list with a pointer it would delete again. An item a script
    // created on its own has no Collection and is deleted directly.
    item.SetFactory([](void*) { return AsVoid(new TfsCollectionItem); }, [](void* o) {
        auto* it = HostObject<TfsCollectionItem>(o);
        if (it && it->Collection)
            it->Collection->Delete(it);
        else
            delete static_cast<TfsClassesObject*>(o);
    });
    ClassInfo& collection = Reflection::RegisterClass("TCollection", &persistent);
    HostFactory<TfsCollection>(collection);
    ClassInfo& list = Reflection::RegisterClass("TList", &object);
    HostFactory<TfsList>(list);
    // TStrings gets no factory, and neither does TStream below: they carry the shared members,
    // while TStringList, TFileStream and TMemoryStream are the classes that can be created.
    ClassInfo& strings = Reflection::RegisterClass("TStrings", &persistent);
    ClassInfo& stringList = Reflection::RegisterClass("TStringList", &strings);
    HostFactory<TfsStringList>(stringList);
    ClassInfo& stream = Reflection::RegisterClass("TStream", &object);
    ClassInfo& fileStream = Reflection::RegisterClass("TFileStream", &stream);
    HostFactory<TfsFileStream>(fileStream);
    ClassInfo& memoryStream = Reflection::RegisterClass("TMemoryStream", &stream);
    HostFactory<TfsMemoryStream>(memoryStream);

    ClassInfo& component = Reflection::RegisterClass("TComponent", &persistent);
    HostFactory<TfsComponent>(component);
    PropertyInfo name;
    name.Name = "Name";
    name.Kind = PropKind::String;
    name.TypeName = "String";
    // The const_cast only serves HostObject, which takes a plain void*; the getter does not change
    // the component.
    name.Get = [](const void* o) { return Variant(HostObject<TfsComponent>(const_cast<void*>(o))->Name); };
    name.Set = [](void* o, const Variant& v) { HostObject<TfsComponent>(o)->Name = v.AsString(); };
    component.AddProperty(name);
    PropertyInfo tag;
    tag.Name = "Tag";
    tag.Kind = PropKind::Integer;
    tag.TypeName = "Integer";
    tag.Get = [](const void* o) { return Variant(HostObject<TfsComponent>(const_cast<void*>(o))->Tag); };
    tag.Set = [](void* o, const Variant& v) { HostObject<TfsComponent>(o)->Tag = v.AsInteger(); };
    component.AddProperty(tag);
    // Not published: the script reads it through the module's Owner member, and Create sets it.
    // Descendants whose objects are no TfsComponent hide it with their own.
    PropertyInfo owner;
    owner.Name = "Owner";
    owner.Kind = PropKind::Class;
    owner.TypeName = "TComponent";
    // DeclareReflectedClass skips unpublished properties, so the read-only Owner declared by
    // TFunctions is the one scripts get. Publishing this one would give scripts a setter as well.
    owner.Published = false;
    // The capture refers to the registered ClassInfo itself and not to a copy, so that ClassInfo
    // must stay at its address as long as the property is used. A component without an owner gives
    // an empty reference, which HandleOf turns into handle 0.
    owner.GetObject = [&component](const void* o) {
        TfsComponent* own = HostObject<TfsComponent>(const_cast<void*>(o))->Owner();
        return own ? ObjectRef{AsVoid(own), &component} : ObjectRef{};
    };
    // An empty reference clears the owner. An object that is no TfsComponent is refused by name
    // before anything changes, and SetOwner then refuses a circle of owners.
    owner.SetObject = [](void* o, ObjectRef v) {
        TfsComponent* newOwner = v.Object ? HostObject<TfsComponent>(v.Object) : nullptr;
        if (v.Object && !newOwner)
            throw qv::Exception(Fmt(SWrongClass, {qv::Variant(v.Class ? v.Class->Name() : std::string("?")), qv::Variant("TComponent")}));
        HostObject<TfsComponent>(o)->SetOwner(newOwner);
    };
    component.AddProperty(owner);

    ClassInfo& xmlItem = Reflection::RegisterClass("TfsXMLItem", &object);
    // These functions cast straight to TfsXMLItem, because an XML item crosses as its own address
    // and not as a TfsClassesObject base. Creation and destruction both keep the script's roots up
    // to date.
    xmlItem.SetFactory([](void*) { return static_cast<void*>(NewScriptXmlItem()); },
        [](void* o) { FreeXmlItem(static_cast<TfsXMLItem*>(o)); });
    ClassInfo& xmlDocument = Reflection::RegisterClass("TfsXMLDocument", &object);
    HostFactory<TfsXMLDocumentObject>(xmlDocument);

    c.Object = &object;
    c.Persistent = &persistent;
    c.CollectionItem = &item;
    c.Collection = &collection;
    c.List = &list;
    c.Strings = &strings;
    c.StringList = &stringList;
    c.Stream = &stream;
    c.FileStream = &fileStream;
    c.MemoryStream = &memoryStream;
    c.Component = &component;
    c.XMLItem = &xmlItem;
    c.XMLDocument = &xmlDocument;
    return c;
}

// The order of the list matters: Assign asks the handlers from the front and stops at the first
// one that returns true.
std::vector<TfsAssignHandler>& AssignHandlers()
{
    static auto* handlers = new std::vector<TfsAssignHandler>;
    return *handlers;
}

} // namespace

// The first call registers the classes; later calls return the same table, so its ClassInfo
// addresses can be compared directly.
const TfsClassesInfo& ClassesInfo()
{
    static const TfsClassesInfo info = MakeClassesInfo();
    return info;
}

// Tells whether an object's address may be cast to TfsClassesObject. The match is exact: a class
// derived elsewhere from TStrings gives false although its parent is listed. XMLItem is left out
// on purpose of the cast, since its addresses are TfsXMLItem ones. A null class gives false.
bool IsClassesObject(const qv::ClassInfo* cls)
{
    const TfsClassesInfo& c = ClassesInfo();
    for (const qv::ClassInfo* own : {c.Object, c.Persistent, c.CollectionItem, c.Collection, c.List, c.Strings, c.StringList,
             c.Stream, c.FileStream, c.MemoryStream, c.Component, c.XMLDocument})
        if (cls == own)
            return true;
    return false;
}

// A handler returns true when it did the assignment. Handlers are asked only when the source or
// the target is not one of this module's own classes.
void AddAssignHandler(TfsAssignHandler handler)
{
    AssignHandlers().push_back(std::move(handler));
}

// ---- Bridge ---------------------------------------------------------------------------------

TfsReflectedClass::TfsReflectedClass(const qv::ClassInfo& info)
    : Info(info)
{
}

// Returns nullptr at the top of the hierarchy. The parent comes from HostClassOf, so it is the
// same wrapper that everyone else gets and can be compared by address.
const TfsHostClass* TfsReflectedClass::ParentClass() const
{
    return Info.Parent() ? HostClassOf(*Info.Parent()) : nullptr;
}

// Returns handle 0 for a class that cannot be created, which the CREATE branch of InvokeMember
// reports as an abstract class. Otherwise the object is made without an owner and registered; the
// script's constructor arguments are applied afterwards in that branch.
int TfsReflectedClass::NewInstance() const
{
    if (!Info.CanCreate())
        return 0;
    return ObjectTable().Register(Info.Create(nullptr), this);
}

// A null adapter binds an empty handler, which detaches the event. The return value only tells
// whether the class has an event of that name.
bool TfsReflectedClass::SetEvent(void* object, const std::string& name, TfsCustomEvent* adapter) const
{
    const qv::EventInfo* event = Info.FindEvent(name);
    if (!event)
        return false;
    Info.BindEvent(object, name, adapter ? AdapterHandler(adapter, event->Kind) : qv::EventHandler{});
    return true;
}

// The event is cleared only while it still points to this adapter, so a handler that was bound
// later by someone else stays in place. AdapterHandler keeps a plain pointer to the adapter, so
// this must happen before the adapter is destroyed.
void TfsReflectedClass::ReleaseEvent(void* object, const std::string& name, TfsCustomEvent* adapter) const
{
    if (!Info.FindEvent(name))
        return;
    if (Info.GetEvent(object, name).Target == adapter)
        Info.BindEvent(object, name, qv::EventHandler{});
}

// Finds a component by name among those the object owns directly. It answers only for the plain
// TComponent class; for others it returns nullptr. The first match in the owner's list wins, and
// cls is written only on a match.
void* TfsReflectedClass::OwnedComponent(void* object, std::string_view name, const TfsHostClass*& cls) const
{
    if (!object || &Info != ClassesInfo().Component)
        return nullptr;
    const TfsComponent* owner = HostObject<TfsComponent>(object);
    for (int i = 0; owner && i < owner->ComponentCount(); ++i) {
        TfsComponent* owned = owner->Component(i);
        if (qv::SameText(owned->Name, name)) {
            cls = HostClassOf(*ClassesInfo().Component);
            return AsVoid(owned);
        }
    }
    return nullptr;
}

// Gives one wrapper per ClassInfo for the life of the program. Class checks and the member
// dispatch compare these pointers, so a second wrapper for the same class would break them.
const TfsReflectedClass* HostClassOf(const qv::ClassInfo& info)
{
    static auto* classes = new std::map<const qv::ClassInfo*, std::unique_ptr<TfsReflectedClass>>;
    // Connected before the first wrapper is handed out, so the table already hears of destroyed
    // objects when the first one is registered under a reflected class.
    ConnectObjectTable();
    auto& slot = (*classes)[&info];
    if (!slot)
        slot = std::make_unique<TfsReflectedClass>(info);
    return slot.get();
}

// Returns nullptr for a null class and for a host class that is not backed by the reflection;
// callers have to test for it.
const qv::ClassInfo* ClassInfoOf(const TfsHostClass* cls)
{
    auto* reflected = dynamic_cast<const TfsReflectedClass*>(cls);
    return reflected ? &reflected->Info : nullptr;
}

// A null object gives 0, the value scripts see as nil. An object already in the table gets its
// existing handle back.
int HandleOf(void* object, const qv::ClassInfo& cls)
{
    return object ? ObjectTable().Register(object, HostClassOf(cls)) : 0;
}

// A reference without a class counts as nil too, since the table entry needs a class for later
// checks.
int HandleOf(qv::ObjectRef ref)
{
    return ref.Object && ref.Class ? HandleOf(ref.Object, *ref.Class) : 0;
}

namespace {

// The table entry of an object the engine took out of the table (registering it again only
// looks up its handle).
const TfsObjectTable::Entry& EntryOf(void* object)
{
    return *ObjectTable().Find(ObjectTable().Register(object, nullptr));
}

std::string ClassNameOf(const TfsHostClass* cls)
{
    return cls ? cls->ClassName() : std::string("?");
}

// A null expected class accepts any object. An entry without a class fails every real check, and
// its message shows "?" in place of the class name.
void CheckClass(const TfsObjectTable::Entry& entry, const TfsHostClass* expected)
{
    if (!expected)
        return;
    if (!entry.Class || !entry.Class->InheritsFrom(expected))
        throw qv::Exception(Fmt(SWrongClass, {qv::Variant(ClassNameOf(entry.Class)), qv::Variant(expected->ClassName())}));
}

} // namespace

// Turns a script value into an object reference. Null, empty and a handle for which the table
// returns no entry give an empty reference; a value that is no ordinal raises an error. With an
// expected class, descendants pass too: a TStringList is accepted for TStrings, while a TList
// raises "Object of class TList is not a TStrings".
qv::ObjectRef ObjectArg(const qv::Variant& value, const qv::ClassInfo* expected)
{
    if (value.IsNull() || value.IsEmpty())
        return {};
    if (!value.IsOrdinal())
        throw qv::Exception(Fmt(SInvalidObject, {qv::Variant(0)}));
    const TfsObjectTable::Entry* entry = ObjectTable().Find(value.AsInteger());
    if (!entry)
        return {};
    CheckClass(*entry, expected ? HostClassOf(*expected) : nullptr);
    return qv::ObjectRef{entry->Object, ClassInfoOf(entry->Class)};
}

// For arguments that must not be nil: the empty reference that ObjectArg allows becomes an error
// here, so the caller can use Object without a test.
qv::ObjectRef NeedObjectArg(const qv::Variant& value, const qv::ClassInfo* expected)
{
    qv::ObjectRef ref = ObjectArg(value, expected);
    if (!ref.Object)
        throw qv::Exception(SNilObject);
    return ref;
}

// Checks that the instance is not null and belongs to the declaring class or a descendant, then
// returns the same pointer.
void* CheckedInstance(void* object, const TfsHostClass* declaring)
{
    if (!object)
        throw qv::Exception(SNilObject);
    CheckClass(EntryOf(object), declaring);
    return object;
}

// Builds the handler that carries a host event to a script routine and brings changed arguments
// back. Target identifies the adapter, which is how ReleaseEvent recognizes its own binding.
qv::EventHandler AdapterHandler(TfsCustomEvent* adapter, qv::EventKind kind)
{
    qv::EventHandler handler;
    handler.Target = adapter;
    handler.Call = [adapter, kind](qv::ObjectRef sender, std::vector<qv::Variant>& args) {
        // The routine gets the sender's handle first and the event's arguments after it, so event
        // argument i sits at index i + 1. For CanResize, args 0, 1 and 2 come back from positions
        // 1, 2 and 3.
        std::vector<qv::Variant> all;
        all.reserve(args.size() + 1);
        all.push_back(qv::Variant(HandleOf(sender)));
        all.insert(all.end(), args.begin(), args.end());
        adapter->CallRoutine(all);
        // Var arguments come back from the routine's parameters; a routine that declares fewer
        // parameters leaves the event's own value.
        auto back = [&](std::size_t i, auto convert) {
            if (i < args.size() && i + 1 < all.size() && !all[i + 1].IsNull())
                args[i] = convert(all[i + 1]);
        };
        // The conversions restore the type the event expects, since a script may leave a value of
        // another type in the parameter.
        auto toInt = [](const qv::Variant& v) { return qv::Variant(v.AsInteger()); };
        auto toBool = [](const qv::Variant& v) { return qv::Variant(v.AsBoolean()); };
        switch (kind) {
        case qv::EventKind::Key:
        case qv::EventKind::Close:
            back(0, toInt);
            break;
        case qv::EventKind::KeyPress:
            // At most the first byte is kept: "ab" comes back as "a", and an empty string stays
            // empty.
            back(0, [](const qv::Variant& v) { return qv::Variant(qv::VarToStr(v).substr(0, 1)); });
            break;
        case qv::EventKind::CloseQuery:
            back(0, toBool);
            break;
        case qv::EventKind::CanResize:
            back(0, toInt);
            back(1, toInt);
            back(2, toBool);
            break;
        // These kinds take nothing back, so changes the routine makes to its parameters are
        // dropped.
        case qv::EventKind::Notify:
        case qv::EventKind::Mouse:
        case qv::EventKind::MouseMove:
            break;
        }
    };
    return handler;
}

// Adds the destroy listener once, however often it is called. From then on a destroyed object that
// is reported to the reflection loses its handle, and a script cannot reach freed memory through
// it.
void ConnectObjectTable()
{
    static const bool connected = [] {
        qv::Reflection::AddDestroyListener([](void* object) { ObjectTable().Unregister(object); });
        return true;
    }();
    (void)connected;
}

namespace {

// Picks the adapter class whose routine signature fits the event kind. The return after the switch
// serves a value that matches no case and treats it as a plain notification.
std::function<std::unique_ptr<TfsCustomEvent>(int, TfsProcVariable*)> AdapterMaker(qv::EventKind kind)
{
    switch (kind) {
    case qv::EventKind::Notify: return &MakeEventAdapter<TfsNotifyEvent>;
    case qv::EventKind::Mouse: return &MakeEventAdapter<TfsMouseEvent>;
    case qv::EventKind::MouseMove: return &MakeEventAdapter<TfsMouseMoveEvent>;
    case qv::EventKind::Key: return &MakeEventAdapter<TfsKeyEvent>;
    case qv::EventKind::KeyPress: return &MakeEventAdapter<TfsKeyPressEvent>;
    case qv::EventKind::Close: return &MakeEventAdapter<TfsCloseEvent>;
    case qv::EventKind::CloseQuery: return &MakeEventAdapter<TfsCloseQueryEvent>;
    case qv::EventKind::CanResize: return &MakeEventAdapter<TfsCanResizeEvent>;
    }
    return &MakeEventAdapter<TfsNotifyEvent>;
}

} // namespace

// Declares the class's own published properties and its own events to the script. Inherited ones
// come through the ancestor's declaration, so the ancestor should be declared first. Returns
// nullptr when the script does not take the class; callers then add no members.
TfsClassVariable* DeclareReflectedClass(TfsScript& script, const qv::ClassInfo& info, const std::string& ancestorName)
{
    const TfsReflectedClass* host = HostClassOf(info);
    TfsClassVariable* cls = script.DeclareClass(host, info.Name(), ancestorName);
    if (!cls)
        return nullptr;
    for (const qv::PropertyInfo& p : info.OwnProperties()) {
        if (!p.Published)
            continue;
        // Copied for the lambdas, which outlive this loop. The ClassInfo is captured by reference
        // and has to outlive the script's declarations.
        const std::string name = p.Name;
        // Stays empty for a write-only property, as the setter does for a read-only one; that is
        // how DeclareProperty learns which access exists.
        TfsHostGetEvent getter;
        if (!p.IsWriteOnly())
            getter = [&info, name](void* o, const TfsHostClass* c, const std::string&) {
                o = CheckedInstance(o, c);
                const qv::PropertyInfo* prop = info.FindProperty(name);
                // An object value crosses as a handle and not as an address; the remaining kinds
                // pass through as they are.
                if (prop->Kind == qv::PropKind::Class)
                    return qv::Variant(HandleOf(info.GetObjectProperty(o, name)));
                return info.GetProperty(o, name);
            };
        TfsHostSetEvent setter;
        if (!p.IsReadOnly())
            setter = [&info, name](void* o, const TfsHostClass* c, const std::string&, const qv::Variant& v) {
                o = CheckedInstance(o, c);
                // For a class property the script passes a handle. ObjectArg resolves it and
                // checks it against the property's declared class, so an object of a wrong class
                // is refused before the setter runs; nil passes as an empty reference.
                const qv::PropertyInfo* prop = info.FindProperty(name);
                if (prop->Kind == qv::PropKind::Class)
                    info.SetObjectProperty(o, name, ObjectArg(v, qv::Reflection::FindClass(prop->TypeName)));
                else
                    info.SetProperty(o, name, v);
            };
        cls->DeclareProperty(p.Name, p.TypeName, std::move(getter), std::move(setter));
    }
    for (const qv::EventInfo& e : info.OwnEvents())
        cls->DeclareEvent(e.Name, AdapterMaker(e.Kind));
    return cls;
}

// ---- Host objects -------------------------------------------------------------------------

TfsClassesObject::~TfsClassesObject()
{
    // Reports the same base address under which AsVoid handed the object out, so the table entry
    // matches. The derived parts are already destroyed at this point, so listeners may use the
    // pointer only as a key.
    qv::Reflection::ObjectDestroyed(AsVoid(this));
}

// False means that the class cannot take the source; InvokeMember turns it into "Cannot assign a
// ... to a ...".
bool TfsPersistent::Assign(TfsClassesObject*)
{
    return false;
}

// Replaces the content with as many new items as the source has.
bool TfsCollection::Assign(TfsClassesObject* source)
{
    auto* other = dynamic_cast<TfsCollection*>(source);
    if (!other)
        return false;
    // Needed before Clear, which would otherwise empty the source as well.
    if (other == this)
        return true;
    Clear();
    for (int i = 0; i < other->Count(); ++i)
        Add();
    return true;
}

TfsCollectionItem* TfsCollection::Item(int index) const
{
    if (index < 0 || index >= Count())
        ListIndexError(index);
    return m_items[static_cast<std::size_t>(index)].get();
}

// The back pointer set here is what sends a later destroy of the item through Delete. The
// collection owns the item; callers get a borrowed pointer.
TfsCollectionItem* TfsCollection::Add()
{
    m_items.push_back(std::make_unique<TfsCollectionItem>());
    m_items.back()->Collection = this;
    return m_items.back().get();
}

// Erasing the entry destroys the item, whose destructor in turn drops its handle. An item that is
// not in this collection is ignored.
void TfsCollection::Delete(TfsCollectionItem* item)
{
    auto it = std::find_if(m_items.begin(), m_items.end(), [item](const auto& p) { return p.get() == item; });
    if (it != m_items.end())
        m_items.erase(it);
}

// With three items the valid indexes are 0 to 2; allowEnd also admits 3, which is where Insert
// appends.
void TfsList::CheckIndex(int index, bool allowEnd) const
{
    int limit = static_cast<int>(Items.size()) + (allowEnd ? 1 : 0);
    if (index < 0 || index >= limit)
        ListIndexError(index);
}

// Copies the lines together with their object slots. In script lists the slots hold handles, so
// afterwards both lists refer to the same objects.
bool TfsStrings::Assign(TfsClassesObject* source)
{
    auto* other = dynamic_cast<TfsStrings*>(source);
    if (!other)
        return false;
    // Clearing below would wipe the source if a list were assigned to itself.
    if (other == this)
        return true;
    List.Clear();
    for (int i = 0; i < other->List.Count(); ++i)
        List.AddObject(other->List[i], other->List.Objects(i));
    return true;
}

// Copies count bytes from the source's current position, or the whole source from its start when
// count is 0. A short read or write raises an error, and blocks written before it stay in the
// target.
std::int64_t TfsStream::CopyFrom(TfsStream& source, std::int64_t count)
{
    if (count == 0) {
        source.Seek(0, 0);
        count = source.Size();
    }
    if (count < 0)
        throw qv::Exception(SReadError);
    char buffer[8192];
    std::int64_t left = count;
    while (left > 0) {
        // Copies in blocks of at most 8192 bytes: 20000 bytes go as 8192, 8192 and 3616.
        std::int64_t n = std::min<std::int64_t>(left, sizeof buffer);
        if (source.Read(buffer, n) != n)
            throw qv::Exception(SReadError);
        if (Write(buffer, n) != n)
            throw qv::Exception(SWriteError);
        left -= n;
    }
    return count;
}

std::string TfsStream::ReadRest()
{
    // The position may lie past the end, since a memory stream allows such a seek; the lower bound
    // of 0 then gives an empty string instead of a huge size.
    std::int64_t left = std::max<std::int64_t>(0, Size() - Position());
    std::string bytes(static_cast<std::size_t>(left), '\0');
    bytes.resize(static_cast<std::size_t>(Read(bytes.data(), left)));
    return bytes;
}

void TfsStream::WriteAll(std::string_view bytes)
{
    if (Write(bytes.data(), static_cast<std::int64_t>(bytes.size())) != static_cast<std::int64_t>(bytes.size()))
        throw qv::Exception(SWriteError);
}

std::int64_t TfsMemoryStream::Read(char* buffer, std::int64_t count)
{
    // Limits the read to what is left and never goes below zero. With 10 bytes at position 7, a
    // count of 5 reads 3; at position 12 it reads 0. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp does not allow.
    std::int64_t n = std::clamp<std::int64_t>(Size() - m_position, 0, std::max<std::int64_t>(count, 0));
    if (n > 0)
        std::memcpy(buffer, Data.data() + m_position, static_cast<std::size_t>(n));
    m_position += n;
    return n;
}

std::int64_t TfsMemoryStream::Write(const char* buffer, std::int64_t count)
{
    if (count <= 0)
        return 0;
    // Tested before the data grows, so a refused write leaves both content and position as they
    // were.
    if (m_position + count > MaxMemoryStream)
        throw qv::Exception(SWriteError);
    // Growing with zero bytes also fills the gap after a seek past the end: 4 bytes, position 10
    // and a write of 3 give 13 bytes, of which bytes 4 to 9 are zero.
    if (m_position + count > Size())
        Data.resize(static_cast<std::size_t>(m_position + count), '\0');
    std::memcpy(Data.data() + m_position, buffer, static_cast<std::size_t>(count));
    m_position += count;
    return count;
}

std::int64_t TfsMemoryStream::Seek(std::int64_t offset, int origin)
{
    // The base is 0, the current position or the size for origins 0, 1 and 2; any other origin
    // becomes -1 and is refused below. With size 10, offset -4 from the end gives 6. There is no
    // upper limit here: a position past the end is kept, and only Write grows the data.
    std::int64_t base = origin == 0 ? 0 : origin == 1 ? m_position : origin == 2 ? Size() : -1;
    if (base < 0 || base + offset < 0)
        throw qv::Exception(SSeekError);
    m_position = base + offset;
    return m_position;
}

void TfsMemoryStream::LoadFromFile(const std::string& fileName)
{
    std::FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f)
        throw qv::EFOpenError(Fmt(SFOpen, {qv::Variant(fileName), qv::Variant(std::string(std::strerror(errno)))}));
    // The file is collected in a local string and taken over at the end, so a file that is too
    // large leaves the stream's old content and position untouched.
    std::string bytes;
    char buffer[8192];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) {
        if (static_cast<std::int64_t>(bytes.size() + n) > MaxMemoryStream) {
            std::fclose(f);
            throw qv::Exception(SReadError);
        }
        bytes.append(buffer, n);
    }
    std::fclose(f);
    Data = std::move(bytes);
    m_position = 0;
}

// Writes the whole content whatever the position, and does not move it. An existing file is
// overwritten.
void TfsMemoryStream::SaveToFile(const std::string& fileName) const
{
    std::FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f)
        throw qv::EFCreateError(Fmt(SFCreate, {qv::Variant(fileName), qv::Variant(std::string(std::strerror(errno)))}));
    bool ok = std::fwrite(Data.data(), 1, Data.size(), f) == Data.size();
    // fclose stands first so that the file is closed even after a failed write. Its result counts
    // as well, because buffered data may fail to reach the disk only now.
    ok = std::fclose(f) == 0 && ok;
    if (!ok)
        throw qv::Exception(SWriteError);
}

TfsFileStream::~TfsFileStream()
{
    if (m_file)
        std::fclose(m_file);
}

// Opens or creates the file and drops any file this stream held before. On failure the stream is
// left without a file, and NeedOpen then refuses every access.
void TfsFileStream::Open(const std::string& fileName, int mode)
{
    if (m_file) {
        std::fclose(m_file);
        // Reset before the next fopen, so no path leaves a pointer to a closed file that the
        // destructor would close again.
        m_file = nullptr;
    }
    m_name = fileName;
    // fmCreate is recognized by all low 16 bits being set, so it must be tested before the access
    // bits. The file is created or emptied and can be read and written.
    if ((mode & 0xFFFF) == 0xFFFF) {
        m_file = std::fopen(fileName.c_str(), "w+b");
        if (!m_file)
            throw qv::EFCreateError(Fmt(SFCreate, {qv::Variant(fileName), qv::Variant(std::string(std::strerror(errno)))}));
        return;
    }
    // Only the two lowest bits choose the access, so the share flags have no part in it:
    // fmOpenRead with fmShareDenyWrite is 32, and 32 & 3 is 0, which opens "rb". Both other access
    // modes use "r+b", which needs an existing file and keeps its content.
    m_file = std::fopen(fileName.c_str(), (mode & 3) == 0 ? "rb" : "r+b");
    if (!m_file)
        throw qv::EFOpenError(Fmt(SFOpen, {qv::Variant(fileName), qv::Variant(std::string(std::strerror(errno)))}));
}

void TfsFileStream::NeedOpen() const
{
    if (!m_file)
        throw qv::Exception(SReadError);
}

std::int64_t TfsFileStream::Read(char* buffer, std::int64_t count)
{
    NeedOpen();
    // A negative count has to stop here, because the conversion to size_t below would turn it into
    // a huge number.
    if (count <= 0)
        return 0;
    std::fseek(m_file, 0, SEEK_CUR); // switching from writing to reading
    return static_cast<std::int64_t>(std::fread(buffer, 1, static_cast<std::size_t>(count), m_file));
}

std::int64_t TfsFileStream::Write(const char* buffer, std::int64_t count)
{
    NeedOpen();
    if (count <= 0)
        return 0;
    std::fseek(m_file, 0, SEEK_CUR); // switching from reading to writing
    return static_cast<std::int64_t>(std::fwrite(buffer, 1, static_cast<std::size_t>(count), m_file));
}

std::int64_t TfsFileStream::Seek(std::int64_t offset, int origin)
{
    NeedOpen();
    // Translates the script's origins into the C library's constants. An unknown origin gives -1
    // and raises the error without calling fseeko.
    int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0 || fseeko(m_file, static_cast<off_t>(offset), whence) != 0)
        throw qv::Exception(SSeekError);
    return static_cast<std::int64_t>(ftello(m_file));
}

std::int64_t TfsFileStream::Size()
{
    // Measures by going to the end and then back to the saved place, so the caller's position is
    // unchanged. The seek also flushes buffered writes, so bytes just written are counted.
    NeedOpen();
    off_t here = ftello(m_file);
    fseeko(m_file, 0, SEEK_END);
    off_t size = ftello(m_file);
    fseeko(m_file, here, SEEK_SET);
    return static_cast<std::int64_t>(size);
}

TfsComponent::~TfsComponent()
{
    // Leaves the owner's list first, so the owner does not delete this component a second time.
    SetOwner(nullptr);
    // Each owned component leaves this list in its destructor.
    while (!m_components.empty())
        delete m_components.back();
}

// Moves the component from its old owner's list to the new one's; nullptr only detaches it. An
// owner deletes what it owns, so a component with an owner must not be deleted by anyone who
// leaves it in that list.
void TfsComponent::SetOwner(TfsComponent* owner)
{
    // Walks up from the new owner before anything is changed. If A owns B, then A.SetOwner(B)
    // visits B, then A, and raises the error; such a circle would have the destructors delete each
    // other's objects.
    for (TfsComponent* o = owner; o; o = o->m_owner)
        if (o == this)
            throw qv::Exception("A component cannot own itself");
    if (m_owner) {
        auto& list = m_owner->m_components;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    m_owner = owner;
    if (owner)
        owner->m_components.push_back(this);
}

// ---- The module -------------------------------------------------------------------------------

namespace classes {

namespace {

using H = TfsMethodHelper;

// Gives the wrapper that the member dispatch compares with the declaring class by address.
const TfsHostClass* Host(const qv::ClassInfo* info)
{
    return HostClassOf(*info);
}

std::string Str(const qv::Variant& v)
{
    return qv::VarToStr(v);
}

// Objects of string-list lines are kept as handles in the list's object slots.
void* HandleSlot(int handle)
{
    // The slot carries the number itself and is no address to dereference. The step through
    // intptr_t matches the integer to the pointer's width, and handle 0 becomes a null slot,
    // meaning no object.
    return reinterpret_cast<void*>(static_cast<std::intptr_t>(handle));
}

int SlotHandle(void* slot)
{
    return static_cast<int>(reinterpret_cast<std::intptr_t>(slot));
}

int HandleArg(const qv::Variant& v)
{
    // Resolves the value first, so a bad reference is refused before it is stored, and nil in its
    // various forms becomes 0. Registering an object that is already in the table just returns its
    // handle.
    qv::ObjectRef ref = ObjectArg(v, nullptr);
    return ref.Object ? ObjectTable().Register(ref.Object, nullptr) : 0;
}

void CheckLine(const qv::TStringList& list, int index, bool allowEnd = false)
{
    // With three lines the valid indexes are 0 to 2, or 0 to 3 with allowEnd for an insertion at
    // the end.
    if (index < 0 || index > list.Count() - (allowEnd ? 0 : 1))
        ListIndexError(index);
}

TfsXMLItem* LiveItem(const qv::Variant& v)
{
    // A direct cast, because XML items are stored under their own address; the class check in
    // NeedObjectArg is what makes it valid.
    return static_cast<TfsXMLItem*>(NeedObjectArg(v, ClassesInfo().XMLItem).Object);
}

void AdoptItem(TfsXMLItem* parent, TfsXMLItem* item, int insertAt)
{
    // Holds the item only while it moves from the script's roots to the parent. An item that
    // already has a parent is not in the roots, so this stays empty and the move is left to
    // AddItem or InsertItem.
    std::unique_ptr<TfsXMLItem> owned;
    if (!item->Parent()) {
        owned = TakeScriptRoot(item);
        if (!owned)
            throw qv::Exception(SDocumentRoot);
    }
    try {
        // A negative index means append; every other one is an insert position.
        if (insertAt < 0)
            parent->AddItem(item);
        else
            parent->InsertItem(insertAt, item);
    } catch (...) {
        // When the parent refuses the item, it goes back into the roots, so the script's handle
        // stays valid and the item is still freed at the end of the run.
        if (owned)
            ScriptXmlRoots().emplace(item, std::move(owned));
        throw;
    }
    (void)owned.release(); // the parent owns it now
}

// Every item given to a script passes through here, because items made by the parser or by Add may
// not report their destruction yet. A null item gives handle 0.
int ItemHandle(TfsXMLItem* item)
{
    if (item)
        item->ReportDestruction();
    return HandleOf(item, *ClassesInfo().XMLItem);
}

// A script's stream as the source a document loads from.
class TfsScriptStreamSource final : public TfsXMLSource {
public:
    // Keeps a reference only, so the stream must outlive the source; the one user builds it on the
    // stack for a single load.
    explicit TfsScriptStreamSource(TfsStream& stream)
        : m_stream(stream)
    {
    }
    std::int64_t Read(char* buffer, std::int64_t count) override { return m_stream.Read(buffer, count); }
    std::int64_t Seek(std::int64_t offset, int origin) override
    {
        // A failed seek reaches the loader as -1 instead of an exception. Errors raised by Read
        // are not caught and pass through.
        try {
            return m_stream.Seek(offset, origin);
        } catch (const qv::Exception&) {
            return -1;
        }
    }

private:
    TfsStream& m_stream;
};

// Members that reach into the C++ object work only on this module's own objects; a class
// another module derived from one of them answers them with an error, never a wrong cast.
void RequireOwn(void* instance, const TfsHostClass* cls)
{
    // The classes let through have members that go by the reflection, the table entry or the
    // item's own address, so they also work for objects of other modules. Members of the remaining
    // classes cast to this module's C++ types and need an object whose actual class is one of
    // them.
    const TfsClassesInfo& c = ClassesInfo();
    if (cls == Host(c.Object) || cls == Host(c.Persistent) || cls == Host(c.Component) || cls == Host(c.XMLItem))
        return;
    const TfsHostClass* actual = EntryOf(instance).Class;
    if (!IsClassesObject(ClassInfoOf(actual)))
        throw qv::Exception(Fmt(SWrongClass, {qv::Variant(ClassNameOf(actual)), qv::Variant(ClassNameOf(cls))}));
}

} // namespace

TFunctions::TFunctions(TfsScript* script)
    : TfsRTTIModule(script)
{
    TfsScript& s = *script;
    const TfsClassesInfo& c = ClassesInfo();
    // The three callbacks capture this, so the module must live as long as the declarations it
    // makes in the script. Methods and indexed properties go to InvokeMember, plain properties to
    // ReadMember and WriteMember.
    auto invoke = [this](void* o, const TfsHostClass* cls, const std::string& name, H& m) { return InvokeMember(o, cls, name, m); };
    auto read = [this](void* o, const TfsHostClass* cls, const std::string& name) { return ReadMember(o, cls, name); };
    auto write = [this](void* o, const TfsHostClass* cls, const std::string& name, const qv::Variant& v) { WriteMember(o, cls, name, v); };

    struct Constant {
        const char* Name;
        int Value;
    };
    // The numbers are the ones the streams test for: Open compares with 0xFFFF and looks at the
    // lowest two bits, and Seek takes 0, 1 and 2 as its origins. Changing one side means changing
    // the other.
    static constexpr Constant kConstants[] = {
        {"fmCreate", 0xFFFF}, {"fmOpenRead", 0}, {"fmOpenWrite", 1}, {"fmOpenReadWrite", 2}, {"fmShareExclusive", 16},
        {"fmShareDenyWrite", 32}, {"fmShareDenyNone", 64}, {"soFromBeginning", 0}, {"soFromCurrent", 1}, {"soFromEnd", 2},
    };
    for (const Constant& k : kConstants)
        s.DeclareConstant(k.Name, "Integer", qv::Variant(k.Value));
    // The order gives the values 0, 1 and 2, which ReadMember and WriteMember cast from and to
    // qv::Duplicates, so it must match that enum.
    s.DeclareEnum("TDuplicates", "dupIgnore, dupAccept, dupError");
    s.DeclareEnum("TPrinterOrientation", "poPortrait, poLandscape");

    // Classes are declared from the base down, since each names its ancestor. The class object
    // passed to a callback is the declaring one, so a member belongs in the branch of the class
    // that declares it here.
    if (TfsClassVariable* cls = DeclareReflectedClass(s, *c.Object, "")) {
        cls->DeclareConstructor("constructor Create", invoke);
        cls->DeclareMethod("procedure Free", invoke);
        cls->DeclareMethod("function ClassName: String", invoke);
    }
    if (TfsClassVariable* cls = DeclareReflectedClass(s, *c.Persistent, "TObject"))
        cls->DeclareMethod("procedure Assign(Source: TPersistent)", invoke);
    DeclareReflectedClass(s, *c.CollectionItem, "TPersistent");
    if (TfsClassVariable* cls = DeclareReflectedClass(s, *c.Collection, "TPersistent")) {
        cls->DeclareMethod("procedure Clear", invoke);
        cls->DeclareProperty("Count", "Integer", read, nullptr);
        // The flag true makes the indexed property read-only: InvokeMember has an ITEMS.GET for it
        // but no ITEMS.SET.
        cls->DeclareDefaultProperty("Items", "Integer", true, invoke, "TCollectionItem");
    }
    if (TfsClassVariable* cls = DeclareReflectedClass(s, *c.List, "TObject")) {
        cls->DeclareMethod("function Add(Item: TObject): Integer", invoke);
        cls->DeclareMethod("procedure Clear", invoke);
        cls->DeclareMethod("procedure Delete(Index: Integer)", invoke);
        cls->DeclareMethod("function IndexOf(Item: TObject): Integer", invoke);
        cls->DeclareMethod("procedure Insert(Index: Integer; Item: TObject)", invoke);
        cls->DeclareMethod("function Remove(Item: TObject): Integer", invoke);
        cls->DeclareProperty("Count", "Integer", read, nullptr);
        cls->DeclareDefaultProperty("Items", "Integer", false, invoke, "TObject");
    }
    if (TfsClassVariable* cls = DeclareReflectedClass(s, *c.Strings, "TPersistent")) {
        cls->DeclareMethod("function Add(const S: string): Integer", invoke);
        cls->DeclareMethod("function AddObject(const S: string; AObject: TObject): Integer", invoke);
        cls->DeclareMethod("procedure Clear", invoke);
        cls->DeclareMethod("procedure Delete(Index: Integer)", invoke);
        cls->DeclareMethod("function IndexOf(const S: string): Integer", invoke);
        cls->DeclareMethod("function IndexOfName(const Name: string): Integer", invoke);
        cls->DeclareMethod("function IndexOfObject(AObject: TObject): Integer", invoke);
        cls->DeclareMethod("procedure Insert(Index: Integer; const S: string)", invoke);
        cls->DeclareMethod("procedure InsertObject(Index: Integer; const S: string; AObject: TObject)", invoke);
        cls->DeclareMethod("procedure LoadFromFile(const FileName: string)", invoke);
        cls->DeclareMethod("procedure LoadFromStream(Stream: TStream)", invoke);
        cls->DeclareMethod("procedure SaveToFile(const FileName: string)", invoke);
        cls->DeclareMethod("procedure Move(CurIndex, NewIndex: Integer)", invoke);
        cls->DeclareMethod("procedure SaveToStream(Stream: TStream)", invoke);
        cls->DeclareProperty("CommaText", "string", read, write);
        cls->DeclareProperty("Count", "Integer", read, nullptr);
        cls->DeclareIndexProperty("Names", "Integer", true, invoke, "string");
        cls->DeclareIndexProperty("Objects", "Integer", false, invoke, "TObject");
        cls->DeclareIndexProperty("Values", "String", false, invoke, "string");
        cls->DeclareDefaultProperty("Strings", "Integer", false, invoke, "string");
        cls->DeclareProperty("Text", "string", read, write);
    }
    if (TfsClassVariable* cls = DeclareReflectedClass(s, *c.StringList, "TStrings")) {
        cls->DeclareMethod("function Find(s: String; var Index: Integer): Boolean", invoke);
        cls->DeclareMethod("procedure Sort", invoke);
        cls->DeclareProperty("Duplicates", "TDuplicates", read, write);
        cls->DeclareProperty("Sorted", "Boolean", read, write);
    }
    if (TfsClassVariable* cls = DeclareReflectedClass(s, *c.Stream, "TObject")) {
        // Buffer is a var parameter: InvokeMember stores the bytes read in parameter 0 and returns
        // their number.
        cls->DeclareMethod("function Read(var Buffer: string; Count: Longint): Longint", invoke);
        cls->DeclareMethod("function Write(Buffer: string; Count: Longint): Longint", invoke);
        cls->DeclareMethod("function Seek(Offset: Longint; Origin: Word): Longint", invoke);
        cls->DeclareMethod("function CopyFrom(Source: TStream; Count: Longint): Longint", invoke);
        cls->DeclareProperty("Position", "Longint", read, write);
        cls->DeclareProperty("Size", "Longint", read, nullptr);
    }
    // Declares its own constructor because it needs a file name and a mode; TMemoryStream below
    // makes do with the one inherited from TObject.
    if (TfsClassVariable* cls = DeclareReflectedClass(s, *c.FileStream, "TStream"))
        cls->DeclareConstructor("constructor Create(Filename: String; Mode: Word)", invoke);
    if (TfsClassVariable* cls = DeclareReflectedClass(s, *c.MemoryStream, "TStream")) {
        cls->DeclareMethod("procedure Clear", invoke);
        cls->DeclareMethod("procedure LoadFromStream(Stream: TStream)", invoke);
        cls->DeclareMethod("procedure LoadFromFile(Filename: String)", invoke);
        cls->DeclareMethod("procedure SaveToStream(Stream: TStream)", invoke);
        cls->DeclareMethod("procedure SaveToFile(Filename: String)", invoke);
    }
    if (TfsClassVariable* cls = DeclareReflectedClass(s, *c.Component, "TPersistent")) {
        cls->DeclareConstructor("constructor Create(AOwner: TComponent)", invoke);
        cls->DeclareProperty("Owner", "TComponent", read, nullptr);
    }
    if (TfsClassVariable* cls = DeclareReflectedClass(s, *c.XMLItem, "TObject")) {
        cls->DeclareConstructor("constructor Create", invoke);
        cls->DeclareMethod("procedure AddItem(Item: TfsXMLItem)", invoke);
        cls->DeclareMethod("procedure Clear", invoke);
        cls->DeclareMethod("procedure InsertItem(Index: Integer; Item: TfsXMLItem)", invoke);
        cls->DeclareMethod("function Add: TfsXMLItem", invoke);
        cls->DeclareMethod("function Find(const Name: String): Integer", invoke);
        cls->DeclareMethod("function FindItem(const Name: String): TfsXMLItem", invoke);
        cls->DeclareMethod("function Root: TfsXMLItem", invoke);
        cls->DeclareProperty("Data", "Integer", read, write);
        cls->DeclareProperty("Count", "Integer", read, nullptr);
        cls->DeclareDefaultProperty("Items", "Integer", true, invoke, "TfsXMLItem");
        cls->DeclareIndexProperty("Prop", "String", false, invoke, "String");
        cls->DeclareProperty("Name", "String", read, write);
        cls->DeclareProperty("Parent", "TfsXMLItem", read, nullptr);
        cls->DeclareProperty("Text", "String", read, write);
    }
    if (TfsClassVariable* cls = DeclareReflectedClass(s, *c.XMLDocument, "TObject")) {
        cls->DeclareConstructor("constructor Create", invoke);
        cls->DeclareMethod("procedure SaveToStream(Stream: TStream)", invoke);
        cls->DeclareMethod("procedure LoadFromStream(Stream: TStream)", invoke);
        cls->DeclareMethod("procedure SaveToFile(const FileName: String)", invoke);
        cls->DeclareMethod("procedure LoadFromFile(const FileName: String)", invoke);
        cls->DeclareProperty("Root", "TfsXMLItem", read, nullptr);
    }
}

// Runs a method, constructor or indexed property. The name is compared in upper case, with .GET or
// .SET added for indexed properties, and cls is the class that declared the member, not the
// object's actual one. Procedures and unmatched names return 0.
qv::Variant TFunctions::InvokeMember(void* instance, const TfsHostClass* cls, const std::string& name, TfsMethodHelper& m)
{
    const TfsClassesInfo& c = ClassesInfo();
    qv::Variant result(0);
    auto arg = [&m](int i) { return m.ParamValue(i); };
    auto argInt = [&m](int i) { return m.ParamValue(i).AsInteger(); };

    // Constructors: the engine has made the instance already.
    if (name == "CREATE") {
        // NewInstance gives no object for a class without a way to create it, and this is where
        // the script hears of it.
        if (!instance)
            throw qv::Exception(SAbstractCreate);
        CheckedInstance(instance, cls);
        if (cls == Host(c.FileStream)) {
            auto* stream = HostObject<TfsFileStream>(instance);
            if (!stream)
                throw qv::Exception(SAbstractCreate);
            stream->Open(Str(arg(0)), argInt(1));
        } else if (cls == Host(c.Component)) {
            // The owner is set through the actual class's Owner property, so a descendant that
            // declares its own Owner gets that one used. A nil owner leaves the new component
            // without one.
            const qv::ClassInfo* actual = ClassInfoOf(EntryOf(instance).Class);
            qv::ObjectRef owner = ObjectArg(arg(0), c.Component);
            if (actual && owner.Object)
                actual->SetObjectProperty(instance, "Owner", owner);
        }
        return m.IncomingValue;
    }

    // From here on the instance is known to be live and of the declaring class, and RequireOwn has
    // ruled out objects the casts below do not fit.
    instance = CheckedInstance(instance, cls);
    RequireOwn(instance, cls);
    if (cls == Host(c.Object)) {
        if (name == "FREE") {
            // Free is declared on TObject, but the object must be destroyed by its actual class,
            // whose factory knows how: a collection item leaves its collection, an XML item its
            // parent.
            const qv::ClassInfo* actual = ClassInfoOf(EntryOf(instance).Class);
            if (!actual)
                throw qv::Exception(SAbstractCreate);
            actual->Destroy(instance);
            // This module's objects have reported their destruction by now; the call covers a
            // class that does not report it.
            ObjectTable().Unregister(instance);
        } else if (name == "CLASSNAME") {
            result = qv::Variant(ClassNameOf(EntryOf(instance).Class));
        }
    } else if (cls == Host(c.Persistent)) {
        if (name == "ASSIGN") {
            qv::ObjectRef source = NeedObjectArg(arg(0), c.Persistent);
            qv::ObjectRef target{instance, ClassInfoOf(EntryOf(instance).Class)};
            bool done = false;
            // Both sides must be this module's own before either address is cast to
            // TfsClassesObject. In a mixed or foreign pair the registered handlers get their turn
            // until one accepts.
            if (IsClassesObject(target.Class) && IsClassesObject(source.Class)) {
                done = HostObject<TfsPersistent>(instance)->Assign(static_cast<TfsClassesObject*>(source.Object));
            } else {
                for (const TfsAssignHandler& handler : AssignHandlers())
                    if ((done = handler(target, source)))
                        break;
            }
            // The source is named first: assigning a TCollection to a TStringList gives "Cannot
            // assign a TCollection to a TStringList".
            if (!done)
                throw qv::Exception(Fmt(SCannotAssign, {qv::Variant(source.Class ? source.Class->Name() : std::string("?")), qv::Variant(target.Class ? target.Class->Name() : std::string("?"))}));
        }
    } else if (cls == Host(c.Collection)) {
        auto* col = HostObject<TfsCollection>(instance);
        if (name == "CLEAR")
            col->Clear();
        else if (name == "ITEMS.GET")
            result = qv::Variant(HandleOf(AsVoid(col->Item(argInt(0))), *c.CollectionItem));
    } else if (cls == Host(c.List)) {
        auto* list = HostObject<TfsList>(instance);
        auto& items = list->Items;
        if (name == "ADD") {
            // The list keeps handles and not addresses, so it does not own its objects, and one
            // freed meanwhile is noticed when its handle is used.
            items.push_back(HandleArg(arg(0)));
            result = qv::Variant(static_cast<int>(items.size()) - 1);
        } else if (name == "CLEAR") {
            items.clear();
        } else if (name == "DELETE") {
            list->CheckIndex(argInt(0));
            items.erase(items.begin() + argInt(0));
        } else if (name == "INDEXOF" || name == "REMOVE") {
            // Nil is stored as 0 and can therefore be searched for. Remove returns the index the
            // item had, or -1 when it was not there, and takes out the first match only.
            int h = HandleArg(arg(0));
            auto it = std::find(items.begin(), items.end(), h);
            int index = it == items.end() ? -1 : static_cast<int>(it - items.begin());
            if (name == "REMOVE" && index >= 0)
                items.erase(it);
            result = qv::Variant(index);
        } else if (name == "INSERT") {
            list->CheckIndex(argInt(0), true);
            int h = HandleArg(arg(1));
            items.insert(items.begin() + argInt(0), h);
        } else if (name == "ITEMS.GET") {
            list->CheckIndex(argInt(0));
            result = qv::Variant(items[static_cast<std::size_t>(argInt(0))]);
        } else if (name == "ITEMS.SET") {
            list->CheckIndex(argInt(0));
            items[static_cast<std::size_t>(argInt(0))] = HandleArg(arg(1));
        }
    } else if (cls == Host(c.Strings)) {
        qv::TStringList& list = HostObject<TfsStrings>(instance)->List;
        if (name == "ADD") {
            result = qv::Variant(list.Add(Str(arg(0))));
        } else if (name == "ADDOBJECT") {
            result = qv::Variant(list.AddObject(Str(arg(0)), HandleSlot(HandleArg(arg(1)))));
        } else if (name == "CLEAR") {
            list.Clear();
        } else if (name == "DELETE") {
            CheckLine(list, argInt(0));
            list.Delete(argInt(0));
        } else if (name == "INDEXOF") {
            result = qv::Variant(list.IndexOf(Str(arg(0))));
        } else if (name == "INDEXOFNAME") {
            result = qv::Variant(list.IndexOfName(Str(arg(0))));
        } else if (name == "INDEXOFOBJECT") {
            result = qv::Variant(list.IndexOfObject(HandleSlot(HandleArg(arg(0)))));
        } else if (name == "INSERT" || name == "INSERTOBJECT") {
            // Inserting may also name the position right after the last line, which appends.
            CheckLine(list, argInt(0), true);
            void* object = name == "INSERT" ? nullptr : HandleSlot(HandleArg(arg(2)));
            list.InsertObject(argInt(0), Str(arg(1)), object);
        } else if (name == "LOADFROMFILE") {
            list.LoadFromFile(Str(arg(0)));
        } else if (name == "SAVETOFILE") {
            list.SaveToFile(Str(arg(0)));
        } else if (name == "LOADFROMSTREAM") {
            // The address has to go back to TfsClassesObject, the type it was stored as, before it
            // can become a TfsStream.
            auto* stream = static_cast<TfsStream*>(static_cast<TfsClassesObject*>(NeedObjectArg(arg(0), c.Stream).Object));
            // Reads from the stream's current position to its end, unlike the LoadFromStream of
            // TMemoryStream, which starts at the beginning.
            list.SetText(stream->ReadRest());
        } else if (name == "SAVETOSTREAM") {
            auto* stream = static_cast<TfsStream*>(static_cast<TfsClassesObject*>(NeedObjectArg(arg(0), c.Stream).Object));
            stream->WriteAll(list.Text());
        } else if (name == "MOVE") {
            CheckLine(list, argInt(0));
            CheckLine(list, argInt(1));
            list.Move(argInt(0), argInt(1));
        } else if (name == "NAMES.GET") {
            CheckLine(list, argInt(0));
            result = qv::Variant(list.Names(argInt(0)));
        } else if (name == "OBJECTS.GET") {
            CheckLine(list, argInt(0));
            // Returns the handle number as stored; it is resolved when the script uses it.
            result = qv::Variant(SlotHandle(list.Objects(argInt(0))));
        } else if (name == "OBJECTS.SET") {
            CheckLine(list, argInt(0));
            list.SetObjects(argInt(0), HandleSlot(HandleArg(arg(1))));
        } else if (name == "VALUES.GET") {
            result = qv::Variant(list.Values(Str(arg(0))));
        } else if (name == "VALUES.SET") {
            list.SetValues(Str(arg(0)), Str(arg(1)));
        } else if (name == "STRINGS.GET") {
            CheckLine(list, argInt(0));
            result = qv::Variant(list.Get(argInt(0)));
        } else if (name == "STRINGS.SET") {
            CheckLine(list, argInt(0));
            list.Put(argInt(0), Str(arg(1)));
        }
    } else if (cls == Host(c.StringList)) {
        // The lines live in TfsStrings, so the base cast is enough here; this branch holds only
        // what TStringList adds.
        qv::TStringList& list = HostObject<TfsStrings>(instance)->List;
        if (name == "FIND") {
            int index = 0;
            result = qv::Variant(list.Find(Str(arg(0)), index));
            // The index goes back through the var parameter whether or not the text was found; the
            // function result tells which it was.
            m.SetParamValue(1, qv::Variant(index));
        } else if (name == "SORT") {
            list.Sort();
        }
    } else if (cls == Host(c.Stream)) {
        auto* stream = HostObject<TfsStream>(instance);
        if (name == "READ") {
            // A negative count reads nothing. With 10 bytes and position 8, a count of 100 gives a
            // buffer of 2 bytes and the result 2.
            std::int64_t count = std::max<std::int64_t>(0, arg(1).AsInt64());
            // Never more than the stream still holds, so a huge count allocates nothing extra.
            count = std::min(count, std::max<std::int64_t>(0, stream->Size() - stream->Position()));
            std::string buffer(static_cast<std::size_t>(count), '\0');
            std::int64_t n = stream->Read(buffer.data(), count);
            buffer.resize(static_cast<std::size_t>(n));
            m.SetParamValue(0, qv::Variant(buffer));
            result = qv::Variant::FromInt64(n);
        } else if (name == "WRITE") {
            // A count beyond the text writes the text only.
            std::string buffer = Str(arg(0));
            std::int64_t count = std::clamp<std::int64_t>(arg(1).AsInt64(), 0, static_cast<std::int64_t>(buffer.size()));
            result = qv::Variant::FromInt64(stream->Write(buffer.data(), count));
        } else if (name == "SEEK") {
            result = qv::Variant::FromInt64(stream->Seek(arg(0).AsInt64(), argInt(1)));
        } else if (name == "COPYFROM") {
            auto* source = static_cast<TfsStream*>(static_cast<TfsClassesObject*>(NeedObjectArg(arg(0), c.Stream).Object));
            result = qv::Variant::FromInt64(stream->CopyFrom(*source, arg(1).AsInt64()));
        }
    } else if (cls == Host(c.MemoryStream)) {
        auto* stream = HostObject<TfsMemoryStream>(instance);
        if (name == "CLEAR") {
            stream->Data.clear();
            // The position must go back too; a later write at the old one would first fill the
            // emptied stream with zeros up to it.
            stream->Seek(0, 0);
        } else if (name == "LOADFROMSTREAM") {
            auto* source = static_cast<TfsStream*>(static_cast<TfsClassesObject*>(NeedObjectArg(arg(0), c.Stream).Object));
            source->Seek(0, 0);
            // Copied into a local string before Data is replaced, so loading a stream from itself
            // works as well.
            std::string bytes = source->ReadRest();
            stream->Data = std::move(bytes);
            stream->Seek(0, 0);
        } else if (name == "LOADFROMFILE") {
            stream->LoadFromFile(Str(arg(0)));
        } else if (name == "SAVETOSTREAM") {
            auto* target = static_cast<TfsStream*>(static_cast<TfsClassesObject*>(NeedObjectArg(arg(0), c.Stream).Object));
            target->WriteAll(stream->Data);
        } else if (name == "SAVETOFILE") {
            stream->SaveToFile(Str(arg(0)));
        }
    } else if (cls == Host(c.XMLItem)) {
        auto* item = static_cast<TfsXMLItem*>(instance);
        if (name == "ADDITEM") {
            AdoptItem(item, LiveItem(arg(0)), -1);
        } else if (name == "INSERTITEM") {
            int index = argInt(0);
            // A negative index is raised to 0, because AdoptItem would take it as a request to
            // append.
            AdoptItem(item, LiveItem(arg(1)), std::max(index, 0));
        } else if (name == "CLEAR") {
            item->Clear();
        } else if (name == "ADD") {
            result = qv::Variant(ItemHandle(item->Add()));
        } else if (name == "FIND") {
            result = qv::Variant(item->Find(Str(arg(0))));
        } else if (name == "FINDITEM") {
            result = qv::Variant(ItemHandle(item->FindItem(Str(arg(0)))));
        } else if (name == "ROOT") {
            result = qv::Variant(ItemHandle(item->Root()));
        } else if (name == "ITEMS.GET") {
            // Items gives nullptr for an index without a child, which is reported as a list index
            // error here and not passed on as nil.
            TfsXMLItem* child = item->Items(argInt(0));
            if (!child)
                ListIndexError(argInt(0));
            result = qv::Variant(ItemHandle(child));
        } else if (name == "PROP.GET") {
            result = qv::Variant(item->Prop(Str(arg(0))));
        } else if (name == "PROP.SET") {
            item->SetProp(Str(arg(0)), Str(arg(1)));
        }
    } else if (cls == Host(c.XMLDocument)) {
        TfsXMLDocument& doc = HostObject<TfsXMLDocumentObject>(instance)->Document;
        if (name == "SAVETOSTREAM") {
            auto* stream = static_cast<TfsStream*>(static_cast<TfsClassesObject*>(NeedObjectArg(arg(0), c.Stream).Object));
            // The whole document is turned into text first and then written in one piece at the
            // stream's current position.
            stream->WriteAll(doc.SaveToString());
        } else if (name == "LOADFROMSTREAM") {
            auto* stream = static_cast<TfsStream*>(static_cast<TfsClassesObject*>(NeedObjectArg(arg(0), c.Stream).Object));
            TfsScriptStreamSource source(*stream);
            doc.LoadFromSource(source);
        } else if (name == "SAVETOFILE") {
            doc.SaveToFile(Str(arg(0)));
        } else if (name == "LOADFROMFILE") {
            doc.LoadFromFile(Str(arg(0)));
        }
    }
    return result;
}

// Reads a plain property; the names come in upper case without the suffix used for indexed ones. A
// name with no match gives 0.
qv::Variant TFunctions::ReadMember(void* instance, const TfsHostClass* cls, const std::string& name)
{
    const TfsClassesInfo& c = ClassesInfo();
    instance = CheckedInstance(instance, cls);
    RequireOwn(instance, cls);
    qv::Variant result(0);
    if (cls == Host(c.Collection)) {
        if (name == "COUNT")
            result = qv::Variant(HostObject<TfsCollection>(instance)->Count());
    } else if (cls == Host(c.List)) {
        if (name == "COUNT")
            result = qv::Variant(static_cast<int>(HostObject<TfsList>(instance)->Items.size()));
    } else if (cls == Host(c.Strings)) {
        const qv::TStringList& list = HostObject<TfsStrings>(instance)->List;
        if (name == "COMMATEXT")
            result = qv::Variant(list.CommaText());
        else if (name == "COUNT")
            result = qv::Variant(list.Count());
        else if (name == "TEXT")
            result = qv::Variant(list.Text());
    } else if (cls == Host(c.StringList)) {
        const qv::TStringList& list = HostObject<TfsStrings>(instance)->List;
        if (name == "DUPLICATES")
            result = qv::Variant(static_cast<int>(list.DuplicatesMode()));
        else if (name == "SORTED")
            result = qv::Variant(list.Sorted());
    } else if (cls == Host(c.Stream)) {
        auto* stream = HostObject<TfsStream>(instance);
        if (name == "POSITION")
            result = qv::Variant::FromInt64(stream->Position());
        else if (name == "SIZE")
            result = qv::Variant::FromInt64(stream->Size());
    } else if (cls == Host(c.Component)) {
        if (name == "OWNER") {
            // Asks the object's actual class, so a component from another module answers through
            // its own Owner property.
            const qv::ClassInfo* actual = ClassInfoOf(EntryOf(instance).Class);
            if (actual)
                result = qv::Variant(HandleOf(actual->GetObjectProperty(instance, "Owner")));
        }
    } else if (cls == Host(c.XMLItem)) {
        auto* item = static_cast<TfsXMLItem*>(instance);
        if (name == "DATA")
            result = qv::Variant(item->Data);
        else if (name == "COUNT")
            result = qv::Variant(item->Count());
        else if (name == "NAME")
            result = qv::Variant(item->Name);
        else if (name == "PARENT")
            result = qv::Variant(ItemHandle(item->Parent()));
        else if (name == "TEXT")
            result = qv::Variant(item->Text);
    } else if (cls == Host(c.XMLDocument)) {
        // The root stays the document's own: FreeXmlItem and AdoptItem refuse it, and its handle
        // ends with the document.
        if (name == "ROOT")
            result = qv::Variant(ItemHandle(HostObject<TfsXMLDocumentObject>(instance)->Document.Root()));
    }
    return result;
}

// Writes a plain property. Only properties declared with a write callback reach it, and a name
// with no match changes nothing.
void TFunctions::WriteMember(void* instance, const TfsHostClass* cls, const std::string& name, const qv::Variant& value)
{
    const TfsClassesInfo& c = ClassesInfo();
    instance = CheckedInstance(instance, cls);
    RequireOwn(instance, cls);
    if (cls == Host(c.Strings)) {
        qv::TStringList& list = HostObject<TfsStrings>(instance)->List;
        if (name == "COMMATEXT")
            list.SetCommaText(Str(value));
        else if (name == "TEXT")
            list.SetText(Str(value));
    } else if (cls == Host(c.StringList)) {
        qv::TStringList& list = HostObject<TfsStrings>(instance)->List;
        if (name == "DUPLICATES") {
            int mode = value.AsInteger();
            // Checked before the cast, because a script may pass any integer and the enum has
            // values for 0 to 2 only.
            if (mode < 0 || mode > 2)
                throw qv::Exception(SBadDuplicates);
            list.SetDuplicates(static_cast<qv::Duplicates>(mode));
        } else if (name == "SORTED") {
            list.SetSorted(value.AsBoolean());
        }
    } else if (cls == Host(c.Stream)) {
        // Setting the position is a seek from the start, so a negative value raises "Invalid
        // stream position".
        if (name == "POSITION")
            HostObject<TfsStream>(instance)->Seek(value.AsInt64(), 0);
    } else if (cls == Host(c.XMLItem)) {
        auto* item = static_cast<TfsXMLItem*>(instance);
        if (name == "DATA")
            item->Data = value.AsInteger();
        else if (name == "NAME")
            item->Name = Str(value);
        else if (name == "TEXT")
            item->Text = Str(value);
    }
}

} // namespace classes

// Adds the module to the library's list. A repeated call changes nothing, since the list is
// searched for the module's creator function first.
void RegisterClassesModule()
{
    ConnectObjectTable();
    auto& modules = LibraryModuleClasses();
    TfsRTTIModuleClass mine = &CreateModule<classes::TFunctions>;
    if (std::find(modules.begin(), modules.end(), mine) != modules.end())
        return;
    // Puts the module second when the list has entries and first when it is empty: A, B becomes A,
    // this module, B. The bound on the offset keeps the iterator inside an empty list.
    modules.insert(modules.begin() + std::min<std::ptrdiff_t>(1, static_cast<std::ptrdiff_t>(modules.size())), mine);
}

namespace {

// Registers the module when this unit is linked in (see RegisterClassesModule).
const bool g_registered = (RegisterClassesModule(), true);

} // namespace

}
