// The class library module: binds the basic object, persistent, collection, list, string list,
// stream and component classes and the engine's XML classes to scripts, and the bridge that
// lets every binding module declare a reflected host class with its published properties and
// events and pass its objects through the checked handle table.
#pragma once

#include "platform/Reflection.h"
#include "platform/Rtl.h"
#include "script/fs_iinterpreter.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs {

class TfsXMLItem;
class TfsXMLDocument;
class TfsCollection;

// ---- Bridge between reflection classes and the engine ----------------------------------------

// The engine's view of a reflected class: instances from the class's factory, events bound
// through reflection to the script's event adapters and unbound again when an adapter goes.
// One per reflected class, made by HostClassOf; never freed.
class TfsReflectedClass : public TfsHostClass {
public:
    explicit TfsReflectedClass(const qv::ClassInfo& info);
    const std::string& ClassName() const override { return Info.Name(); }
    const TfsHostClass* ParentClass() const override;
    // A new instance from the class's factory, registered in the object table; 0 when the class
    // has no factory.
    int NewInstance() const override;
    bool SetEvent(void* object, const std::string& name, TfsCustomEvent* adapter) const override;
    void ReleaseEvent(void* object, const std::string& name, TfsCustomEvent* adapter) const override;
    // The class library's TComponent answers; other reflected classes own nothing.
    void* OwnedComponent(void* object, std::string_view name, const TfsHostClass*& cls) const override;

    const qv::ClassInfo& Info;
};

// The engine's class for a reflected class (made on first request).
const TfsReflectedClass* HostClassOf(const qv::ClassInfo& info);
// The reflected class behind an engine class; nullptr for a class not made by HostClassOf.
const qv::ClassInfo* ClassInfoOf(const TfsHostClass* cls);

// The handle of a host object of a reflected class (registered on first use); 0 for nullptr.
int HandleOf(void* object, const qv::ClassInfo& cls);
int HandleOf(qv::ObjectRef ref);

// The object a script value designates, checked: 0 and Null give nullptr; an integer that is
// no live object raises "Invalid object reference: N"; an object that is not of `expected` (or
// a descendant) raises "Object of class X is not a Y". `expected` nullptr skips the class test.
qv::ObjectRef ObjectArg(const qv::Variant& value, const qv::ClassInfo* expected);
// As ObjectArg, and nil raises "Object reference is nil" too.
qv::ObjectRef NeedObjectArg(const qv::Variant& value, const qv::ClassInfo* expected);
// The instance a member was called on, checked against the declaring class: a nil instance
// raises "Object reference is nil", an instance of another class "Object of class X is not a Y".
void* CheckedInstance(void* object, const TfsHostClass* declaring);

// Declares a reflected class into a script with its own published properties (read and
// written through reflection: class-kind properties as handles) and events (each with the
// adapter of its event kind). The ancestor's members are found through the ancestor name.
// nullptr when a symbol of the class's name is visible already.
TfsClassVariable* DeclareReflectedClass(TfsScript& script, const qv::ClassInfo& info, const std::string& ancestorName);

// Turns an event adapter into a reflection handler: objects become handles, the routine's var
// arguments are written back converted by the event kind.
qv::EventHandler AdapterHandler(TfsCustomEvent* adapter, qv::EventKind kind);

// Reaches the object table's destruction notice: host objects that call
// qv::Reflection::ObjectDestroyed are forgotten by the table. Idempotent.
void ConnectObjectTable();

// ---- Host objects of the class library ------------------------------------------------------

// Base of the class library's host objects. Its destructor tells the handle table, so a
// handle of a freed object raises an error instead of reaching freed memory.
class TfsClassesObject {
public:
    TfsClassesObject() = default;
    virtual ~TfsClassesObject();
    TfsClassesObject(const TfsClassesObject&) = delete;
    TfsClassesObject& operator=(const TfsClassesObject&) = delete;
};

// Copies content from another object by the class's own assignment; false when it cannot
// (the caller raises "Cannot assign a X to a Y").
class TfsPersistent : public TfsClassesObject {
public:
    virtual bool Assign(TfsClassesObject* source);
};

// An item of a collection, which owns it.
class TfsCollectionItem : public TfsPersistent {
public:
    TfsCollection* Collection = nullptr;
};

// Owns its items.
class TfsCollection : public TfsPersistent {
public:
    bool Assign(TfsClassesObject* source) override;
    int Count() const { return static_cast<int>(m_items.size()); }
    // "List index out of bounds (%d)" for an index outside the collection.
    TfsCollectionItem* Item(int index) const;
    TfsCollectionItem* Add();
    // Frees the item (it leaves the collection first).
    void Delete(TfsCollectionItem* item);
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TfsCollectionItem>> m_items;
};

// A list of object handles; does not own the objects.
class TfsList : public TfsClassesObject {
public:
    std::vector<int> Items;
    // "List index out of bounds (%d)" for an index outside the list.
    void CheckIndex(int index, bool allowEnd = false) const;
};

// A string list; the objects of its lines are handles kept in the list's object slots.
class TfsStrings : public TfsPersistent {
public:
    bool Assign(TfsClassesObject* source) override;
    qv::TStringList List;
};

class TfsStringList : public TfsStrings {
};

// A byte stream with a position.
class TfsStream : public TfsClassesObject {
public:
    // Bytes read or written; fewer than asked at the end of the stream.
    virtual std::int64_t Read(char* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const char* buffer, std::int64_t count) = 0;
    // origin 0 start, 1 current, 2 end; the new position.
    virtual std::int64_t Seek(std::int64_t offset, int origin) = 0;
    virtual std::int64_t Size() = 0;
    std::int64_t Position() { return Seek(0, 1); }
    // Copies `count` bytes from `source` (0: all of it from its start); "Stream read error"
    // when the source has fewer.
    std::int64_t CopyFrom(TfsStream& source, std::int64_t count);
    // Whole remaining content / writes all of `bytes` ("Stream write error" when short).
    std::string ReadRest();
    void WriteAll(std::string_view bytes);
};

class TfsMemoryStream : public TfsStream {
public:
    std::int64_t Read(char* buffer, std::int64_t count) override;
    std::int64_t Write(const char* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t Size() override { return static_cast<std::int64_t>(Data.size()); }
    void LoadFromFile(const std::string& fileName);
    void SaveToFile(const std::string& fileName) const;
    std::string Data;

private:
    std::int64_t m_position = 0;
};

// A file opened by Open with the class library's mode numbers; closed when freed.
class TfsFileStream : public TfsStream {
public:
    ~TfsFileStream() override;
    // "Cannot create file "%s". %s" / "Cannot open file "%s". %s".
    void Open(const std::string& fileName, int mode);
    std::int64_t Read(char* buffer, std::int64_t count) override;
    std::int64_t Write(const char* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    std::int64_t Size() override;

private:
    void NeedOpen() const;
    std::FILE* m_file = nullptr;
    std::string m_name;
};

// A component: owned by its owner, which frees it; frees the components it owns.
class TfsComponent : public TfsPersistent {
public:
    ~TfsComponent() override;
    // Moves the component from its former owner to `owner` (nullptr: no owner).
    void SetOwner(TfsComponent* owner);
    TfsComponent* Owner() const { return m_owner; }
    int ComponentCount() const { return static_cast<int>(m_components.size()); }
    TfsComponent* Component(int index) const { return m_components[static_cast<std::size_t>(index)]; }
    std::string Name;
    int Tag = 0;

private:
    TfsComponent* m_owner = nullptr;
    std::vector<TfsComponent*> m_components;
};

// The reflected classes of the class library, registered on first use. An XML item a script
// holds stays valid while it lives: one freed with its parent or document raises "Invalid
// object reference: N". Items a script created and left outside any tree are freed, with their
// trees, when the outermost run ends.
struct TfsClassesInfo {
    const qv::ClassInfo* Object;
    const qv::ClassInfo* Persistent;
    const qv::ClassInfo* CollectionItem;
    const qv::ClassInfo* Collection;
    const qv::ClassInfo* List;
    const qv::ClassInfo* Strings;
    const qv::ClassInfo* StringList;
    const qv::ClassInfo* Stream;
    const qv::ClassInfo* FileStream;
    const qv::ClassInfo* MemoryStream;
    const qv::ClassInfo* Component;
    const qv::ClassInfo* XMLItem;
    const qv::ClassInfo* XMLDocument;
};
const TfsClassesInfo& ClassesInfo();
// True when objects of `cls` are this module's own host objects (TfsClassesObject descendants):
// exactly one of the classes above, not a descendant another module registered.
bool IsClassesObject(const qv::ClassInfo* cls);

// TPersistent.Assign between objects that are not this module's own: the first handler that
// returns true has copied `source` into `target`.
using TfsAssignHandler = std::function<bool(qv::ObjectRef target, qv::ObjectRef source)>;
void AddAssignHandler(TfsAssignHandler handler);

// ---- The module -------------------------------------------------------------------------------

namespace classes {

// The class library module; declares its constants, enumerations and classes into the script.
class TFunctions : public TfsRTTIModule {
public:
    explicit TFunctions(TfsScript* script);

private:
    qv::Variant InvokeMember(void* instance, const TfsHostClass* cls, const std::string& name, TfsMethodHelper& caller);
    qv::Variant ReadMember(void* instance, const TfsHostClass* cls, const std::string& name);
    void WriteMember(void* instance, const TfsHostClass* cls, const std::string& name, const qv::Variant& value);
};

} // namespace classes

// Adds the class library module to LibraryModuleClasses once, right after the standard
// library, so modules registered later may name its classes as ancestors. A global unit made
// before this call lacks the module. The unit's own static registrar calls it as well, but a
// static library keeps that registrar only when something else of the unit is linked in, so
// hosts call it at start-up (later binding modules call it before adding themselves).
void RegisterClassesModule();

}
