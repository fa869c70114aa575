// Symbols: variables, parameters, script routines, host classes, member objects and the table
// of object handles.
#include "script/fs_iinterpreter.h"

#include "platform/Rtl.h"
#include "script/fs_icode.h"
#include "script/fs_iconst.h"
#include "script/fs_iexpression.h"
#include "script/fs_ievents.h"

#include <algorithm>
#include <cstring>

namespace fs {

// Holds the symbols a script works with, each of which is read through ReadValue and written
// through AssignValue, whether it is a variable, a routine, a class or a member of a host object.
// Arguments are left in the symbol's parameter items before the read or write, so a read may run a
// script body, create an object or call a host handler. Member helpers also take their instance
// from IncomingValue, a handle that the shared object table turns back into a pointer. Class
// symbols own their members and look up inherited ones by ancestor name through the owning script.
std::string UpperName(std::string_view name)
{
    return qv::AnsiUpperCase(name);
}

// ---- Host classes and handles -----------------------------------------------------------------

bool TfsHostClass::InheritsFrom(const TfsHostClass* ancestor) const
{
    // The walk starts at the class itself, so a class counts as inheriting from itself. A null
    // ancestor matches nothing and gives false.
    for (const TfsHostClass* c = this; c; c = c->ParentClass())
        if (c == ancestor)
            return true;
    return false;
}

// Gives an object one stable number: null is handle 0, and an object already in the table gets its
// existing handle back, with the class passed this time ignored.
int TfsObjectTable::Register(void* object, const TfsHostClass* cls)
{
    if (!object)
        return 0;
    if (auto it = m_index.find(object); it != m_index.end())
        return it->second;
    // A full table has to be refused here, because the search below ends only if at least one
    // number from 1 to m_maxHandle is free.
    if (m_entries.size() >= static_cast<std::size_t>(m_maxHandle))
        throw qv::Exception(SOutOfObjectReferences);
    int handle = m_lastHandle;
    // The search steps on from the last handle given out and wraps to 1, so a number just freed is
    // not reused at once. With m_maxHandle 5, last handle 4 and handle 1 taken, it tries 5; the
    // next call wraps, skips 1 and tries 2.
    do
        handle = handle >= m_maxHandle ? 1 : handle + 1;
    while (m_entries.count(handle));
    m_lastHandle = handle;
    m_entries.emplace(handle, Entry{object, cls});
    m_index.emplace(object, handle);
    return handle;
}

// Both maps must lose the object together. A leftover index entry would give a later object at the
// same address the old handle, which Find no longer knows. An object that was never registered is
// ignored.
void TfsObjectTable::Unregister(void* object)
{
    auto it = m_index.find(object);
    if (it == m_index.end())
        return;
    m_entries.erase(it->second);
    m_index.erase(it);
}

// Handle 0 stands for no object and gives nullptr, while any other handle must be registered or an
// exception is raised. Callers therefore have to check for null only in the zero case.
const TfsObjectTable::Entry* TfsObjectTable::Find(int handle) const
{
    if (handle == 0)
        return nullptr;
    auto it = m_entries.find(handle);
    if (it == m_entries.end())
        throw qv::Exception(qv::Format(SInvalidObject, {qv::Variant(handle)}));
    return &it->second;
}

void* TfsObjectTable::Object(int handle) const
{
    const Entry* entry = Find(handle);
    return entry ? entry->Object : nullptr;
}

TfsObjectTable& ObjectTable()
{
    // Never destroyed: adapters and scripts freed at exit may still ask it about handles.
    static TfsObjectTable* table = new TfsObjectTable();
    return *table;
}

// ---- Base symbol ------------------------------------------------------------------------------

TfsCustomVariable::TfsCustomVariable(std::string name, TfsVarType type, std::string typeName)
    : SymbolName(std::move(name))
    , DeclaredType(type)
    , DeclaredTypeName(std::move(typeName))
{
    // The fs:: qualifier is needed because the member UpperName hides the function of the same
    // name inside the class.
    UpperName = fs::UpperName(SymbolName);
}

TfsCustomVariable::~TfsCustomVariable() = default;

// Writing to a read-only symbol is silently dropped; no error is raised and the old value stays.
void TfsCustomVariable::AssignValue(const qv::Variant& value)
{
    if (!ReadOnly)
        StoredValue = value;
}

qv::Variant TfsCustomVariable::ReadValue()
{
    return StoredValue;
}

void TfsCustomVariable::AddParam(std::unique_ptr<TfsParamItem> param)
{
    m_params.push_back(std::move(param));
}

int TfsCustomVariable::RequiredParamCount() const
{
    int count = 0;
    for (const auto& p : m_params)
        if (!p->Optional)
            ++count;
    return count;
}

// Class and enum types show the name they were declared with, the other listed types a fixed name.
// Anything not listed shows as "Variant".
std::string TfsCustomVariable::DisplayTypeName() const
{
    switch (DeclaredType) {
    case fvtInt:
        return "Integer";
    case fvtBool:
        return "Boolean";
    case fvtFloat:
        return "Extended";
    case fvtChar:
        return "Char";
    case fvtString:
        return "String";
    case fvtClass:
    case fvtEnum:
        return DeclaredTypeName;
    case fvtArray:
        return "Array";
    default:
        return "Variant";
    }
}

// ---- Variables --------------------------------------------------------------------------------

void TfsVariable::AssignValue(const qv::Variant& value)
{
    code::AssignVariable(*this, value);
}

// Converts the value to the declared type before storing it, so later reads of a typed variable
// need no conversion. An integer 3 assigned to a fvtFloat variable is stored as the double 3.0.
// Values already of the right integer or double type are copied as they are.
void code::AssignConverted(TfsCustomVariable& variable, const qv::Variant& value)
{
    if (variable.ReadOnly)
        return;
    switch (variable.DeclaredType) {
    case fvtInt:
        if (value.VarType() == qv::varInteger)
            variable.StoredValue = value;
        else
            variable.StoredValue = qv::Variant(value.AsInteger());
        break;
    case fvtBool:
        variable.StoredValue = qv::Variant(value.AsBoolean());
        break;
    case fvtFloat:
        if (value.VarType() == qv::varDouble)
            variable.StoredValue = value;
        else
            variable.StoredValue = qv::Variant(value.AsDouble());
        break;
    case fvtString:
        variable.StoredValue = qv::Variant(value.AsString());
        break;
    // Char, class, enum, array and variant variables take the value unchanged, so the type of what
    // they hold is whatever was assigned.
    default:
        variable.StoredValue = value;
        break;
    }
}

// ValueHook may replace the value on each read. A null from the hook means it has nothing to
// offer, and the stored value is used; the stored value itself is never altered here.
qv::Variant TfsVariable::ReadValue()
{
    if (ValueHook) {
        qv::Variant hooked = ValueHook(SymbolName, DeclaredType, StoredValue);
        if (!hooked.IsNull())
            return hooked;
    }
    return StoredValue;
}

// The value lives in Text rather than StoredValue, so ReadValue has to build a variant from Text
// before it can offer it to the hook.
void TfsStringVariable::AssignValue(const qv::Variant& value)
{
    Text = value.AsString();
}

qv::Variant TfsStringVariable::ReadValue()
{
    qv::Variant value(Text);
    if (ValueHook) {
        qv::Variant hooked = ValueHook(SymbolName, DeclaredType, value);
        if (!hooked.IsNull())
            return hooked;
    }
    return value;
}

TfsParamItem::TfsParamItem(std::string name, TfsVarType type, std::string typeName, bool optional, bool byReference)
    : TfsCustomVariable(std::move(name), type, std::move(typeName))
    , Optional(optional)
    , ByReference(byReference)
{
}

// ---- Script routines --------------------------------------------------------------------------

TfsProcVariable::TfsProcVariable(std::string name, bool isFunction, TfsScript* owner, std::string typeName, TfsVarType type)
    : TfsCustomVariable(std::move(name), type, std::move(typeName))
    , IsFunction(isFunction)
    , m_body(std::make_unique<TfsScript>())
{
    // A routine's name cannot be assigned like a variable; a function's value goes through the
    // separate Result variable instead.
    ReadOnly = true;
    m_body->ParentScript = owner;
    if (IsFunction) {
        // Result is declared in the body with the function's own type, so assignments to it
        // convert as for any typed variable. Target keeps pointing at it, and is set only for
        // functions.
        auto* result = new TfsVariable("Result", DeclaredType, DeclaredTypeName);
        m_body->AddItem("Result", result);
        Target = result;
    }
}

TfsProcVariable::~TfsProcVariable()
{
    // The parameters belong to m_params and the body only refers to them. They are taken out of
    // the body before it is destroyed, while both sides still exist.
    for (const auto& p : m_params)
        m_body->RemoveItem(p.get());
    m_body.reset();
}

void TfsProcVariable::AddRoutineParam(std::unique_ptr<TfsParamItem> param)
{
    // The reference must be added before the move, because param is empty afterwards. The body
    // sees the same item that callers fill, so an argument stored there is visible to the script
    // code by name.
    m_body->AddReference(param->SymbolName, param.get());
    m_params.push_back(std::move(param));
}

// Reading a routine symbol runs it, so each read repeats the side effects of the body.
qv::Variant TfsProcVariable::ReadValue()
{
    qv::Variant result;
    Call(result);
    return result;
}

void TfsProcVariable::Call(qv::Variant& result)
{
    code::RunRoutine(*this, result, false);
}

// ---- Call depth ---------------------------------------------------------------------------------

void detail::StackOverflow()
{
    throw EStackOverflow(SStackOverflow);
}

// ---- Classes ----------------------------------------------------------------------------------

TfsClassVariable::TfsClassVariable(const TfsHostClass* hostClass, std::string className, std::string ancestorName)
    : TfsCustomVariable(className, fvtClass, className)
    , AncestorName(std::move(ancestorName))
    , HostClass(hostClass)
{
    // The single optional parameter lets a class name be used with an argument, as a cast, or
    // without one, to create an instance. ReadValue tells the two apart by whether the parameter
    // is null.
    AddParam(std::make_unique<TfsParamItem>(std::string(), fvtVariant, std::string(), true, false));
}

TfsClassVariable::~TfsClassVariable() = default;

// With an argument, the class symbol returns that argument unchanged and makes no type check.
// Without one it asks the host class for a new instance, or gives 0 when there is no host class.
qv::Variant TfsClassVariable::ReadValue()
{
    TfsParamItem* cast = Param(0);
    qv::Variant value;
    if (!cast->StoredValue.IsNull())
        value = cast->StoredValue;
    else
        value = qv::Variant(HostClass ? HostClass->NewInstance() : 0);
    // The argument is cleared after use; otherwise the next plain use of the class name would
    // return the old cast value instead of creating an object.
    cast->StoredValue = qv::Variant::Null();
    return value;
}

// Searches the class's own members first and then each ancestor's, so a member redeclared in a
// derived class hides the inherited one. Names compare without regard to case.
TfsCustomVariable* TfsClassVariable::Find(std::string_view name) const
{
    const TfsClassVariable* cls = this;
    // The limit of 256 classes ends the walk even if ancestor names form a ring, such as A naming
    // B and B naming A.
    for (int guard = 0; cls && guard < 256; ++guard) {
        for (const auto& m : cls->m_members)
            if (qv::SameText(m->SymbolName, name))
                return m.get();
        if (cls->AncestorName.empty() || !cls->OwnerScript)
            return nullptr;
        TfsClassVariable* next = cls->OwnerScript->FindClass(cls->AncestorName);
        // Looking up the ancestor name can give the same class again, when a class names itself as
        // its ancestor. That ends the chain.
        if (next == cls)
            return nullptr;
        cls = next;
    }
    return nullptr;
}

// OwnerScript must be set before any member is declared, since the declaration text is parsed
// against it. The class owns the helper; the returned pointer is for further setup and stays valid
// as long as the member does.
TfsMethodHelper* TfsClassVariable::DeclareMethod(std::string_view declaration, TfsHostCallHelperEvent handler, int routineId)
{
    auto method = std::make_unique<TfsMethodHelper>(declaration, *OwnerScript);
    method->HandlerEx = std::move(handler);
    method->HostClass = HostClass;
    method->RoutineId = routineId;
    TfsMethodHelper* result = method.get();
    m_members.push_back(std::move(method));
    return result;
}

// Rewrites the declaration as a function whose result type is Constructor, replacing only the
// first word. "constructor Create(A: Integer)" becomes "function Create(A: Integer): Constructor",
// the blank before Create being kept from the source text.
TfsMethodHelper* TfsClassVariable::DeclareConstructor(std::string_view declaration, TfsHostCallHelperEvent handler, int routineId)
{
    std::string_view rest = declaration;
    std::size_t blank = rest.find_first_of(" \t");
    rest = blank == std::string_view::npos ? std::string_view() : rest.substr(blank);
    std::string text = "function" + std::string(rest) + ": Constructor";
    return DeclareMethod(text, std::move(handler), routineId);
}

TfsCustomVariable* TfsClassVariable::DeclareProperty(const std::string& name, const std::string& typeName, TfsHostGetEvent getter, TfsHostSetEvent setter)
{
    auto property = std::make_unique<TfsPropertyHelper>(name, TypeOfName(typeName, *OwnerScript), typeName);
    property->HostClass = HostClass;
    // This test must come before the setter is moved into the property, as a moved-from function
    // can no longer be relied on to tell whether it was set.
    property->ReadOnly = !setter;
    property->Getter = std::move(getter);
    property->Setter = std::move(setter);
    TfsCustomVariable* result = property.get();
    m_members.push_back(std::move(property));
    return result;
}

// Builds a function declaration from the list of index types and declares it as a method.
// "Integer, String" turns into the parameters "p0: Integer; p1: String". Empty entries are skipped
// and do not use up a number.
TfsMethodHelper* TfsClassVariable::DeclareIndexProperty(const std::string& name, std::string_view paramTypes, bool readOnly, TfsHostCallHelperEvent handler, const std::string& resultType)
{
    std::string params;
    int index = 0;
    std::size_t start = 0;
    // The comparison includes the end of the text, so a trailing comma leads to one more pass with
    // an empty piece, which is skipped.
    while (start <= paramTypes.size()) {
        std::size_t comma = paramTypes.find(',', start);
        std::string type = qv::Trim(paramTypes.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (!type.empty()) {
            if (index > 0)
                params += "; ";
            params += "p" + std::to_string(index++) + ": " + type;
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    TfsMethodHelper* method = DeclareMethod("function " + name + "(" + params + "): " + resultType, std::move(handler));
    // Indexed makes the helper add ".GET" or ".SET" to the name it passes to the handler, and lets
    // AssignValue through. DeclareMethod leaves the helper read-only, so the requested setting is
    // applied afterwards.
    method->Indexed = true;
    method->ReadOnly = readOnly;
    return method;
}

TfsMethodHelper* TfsClassVariable::DeclareDefaultProperty(const std::string& name, std::string_view paramTypes, bool readOnly, TfsHostCallHelperEvent handler, const std::string& resultType)
{
    TfsMethodHelper* method = DeclareIndexProperty(name, paramTypes, readOnly, std::move(handler), resultType);
    // DefaultProperty only points at the helper, which m_members owns.
    DefaultProperty = method;
    return method;
}

TfsCustomVariable* TfsClassVariable::DeclareEvent(const std::string& name, std::function<std::unique_ptr<TfsCustomEvent>(int, TfsProcVariable*)> makeAdapter)
{
    auto event = std::make_unique<TfsEventHelper>(name, std::move(makeAdapter));
    event->HostClass = HostClass;
    TfsCustomVariable* result = event.get();
    m_members.push_back(std::move(event));
    return result;
}

// ---- Member objects ---------------------------------------------------------------------------

namespace {

// Null and empty values count as handle 0, so a member used without an instance passes a null
// object to its handler instead of failing in the conversion.
int HandleOf(const qv::Variant& value)
{
    if (value.IsNull() || value.IsEmpty())
        return 0;
    return value.AsInteger();
}

} // namespace

qv::Variant TfsPropertyHelper::ReadValue()
{
    qv::Variant value = qv::Variant::Null();
    if (Getter)
        value = Getter(ObjectTable().Object(HandleOf(IncomingValue)), HostClass, UpperName);
    // Host getters may return any number for a boolean property. Comparing with 0 turns it into a
    // real boolean: 0 becomes False, while 1 and -1 both become True.
    if (DeclaredType == fvtBool)
        value = qv::Variant(!(value == qv::Variant(0)));
    return value;
}

void TfsPropertyHelper::AssignValue(const qv::Variant& value)
{
    if (ReadOnly)
        return;
    if (Setter)
        Setter(ObjectTable().Object(HandleOf(IncomingValue)), HostClass, UpperName, value);
}

// The base class starts with empty names, since the name and types are known only once the
// declaration is parsed. A procedure has no result type and is given fvtVariant.
TfsMethodHelper::TfsMethodHelper(std::string_view declaration, TfsScript& script)
    : TfsCustomHelper(std::string(), fvtVariant, std::string())
{
    TfsRoutineDeclaration parsed = ParseDeclaration(declaration, script);
    SymbolName = parsed.Name;
    UpperName = fs::UpperName(SymbolName);
    DeclaredTypeName = parsed.TypeName;
    DeclaredType = parsed.IsFunction ? parsed.Type : fvtVariant;
    MacroRoutine = parsed.MacroRoutine;
    ReadOnly = true;
    DeclarationText = std::string(declaration);
    for (TfsParamDeclaration& p : parsed.Params) {
        auto param = std::make_unique<TfsParamItem>(p.Name, p.Type, p.TypeName, p.Optional, p.ByReference);
        param->DefaultValue = p.DefaultValue;
        AddParam(std::move(param));
    }
    // The array handed to Handler is made once and refilled on each call. Without parameters it is
    // not created, which is why CallHandler checks that it is an array before copying values back.
    if (ParamCount() > 0)
        ArgumentArray = qv::Variant::CreateArray({qv::VarArrayBound{0, ParamCount() - 1}}, qv::varVariant);
}

void* TfsMethodHelper::InstanceObject() const
{
    return ObjectTable().Object(HandleOf(IncomingValue));
}

qv::Variant TfsMethodHelper::ReadValue()
{
    try {
        return CallHandler();
    } catch (const std::bad_alloc&) {
        // A routine asked for more memory than there is (SetLength, VarArrayCreate): the run
        // ends with an error instead of the program.
        throw EOutOfMemory("Out of memory");
    }
}

qv::Variant TfsMethodHelper::CallHandler()
{
    std::string indexedName;
    // Both choices are existing strings, so name is a plain reference and UpperName is not copied
    // for ordinary methods. The string indexedName has to live as long as name is used.
    const std::string& name = Indexed ? (indexedName = UpperName + ".GET") : UpperName;
    if (Handler) {
        for (int i = 0; i < ParamCount(); ++i)
            ArgumentArray.ArrayPut(i, Param(i)->StoredValue);
        qv::Variant result = Handler(InstanceObject(), HostClass, name, ArgumentArray);
        // The handler gets the array itself and may change it, so it is checked again and the copy
        // stops at its current upper bound. Only by-reference parameters take their value back;
        // changes to the others are lost.
        if (ArgumentArray.IsArray()) {
            int high = ArgumentArray.ArrayHighBound(1);
            for (int i = 0; i < ParamCount() && i <= high; ++i)
                if (Param(i)->ByReference)
                    Param(i)->StoredValue = ArgumentArray.ArrayGet(i);
        }
        return result;
    }
    // HandlerEx receives the helper itself instead of an array and uses ParamValue and
    // SetParamValue for its arguments. It is used only when Handler is not set.
    if (HandlerEx)
        return HandlerEx(InstanceObject(), HostClass, name, *this);
    return qv::Variant(0);
}

// Only indexed properties can be written; for an ordinary method the assignment has no effect.
void TfsMethodHelper::AssignValue(const qv::Variant& value)
{
    if (!Indexed)
        return;
    std::string name = UpperName + ".SET";
    if (Handler) {
        int count = ParamCount();
        // The array has one place more than there are indexes, and the new value goes last. With
        // two indexes the bounds are 0 to 2 and the value is at 2.
        qv::Variant args = qv::Variant::CreateArray({qv::VarArrayBound{0, count}}, qv::varVariant);
        for (int i = 0; i < count; ++i)
            args.ArrayPut(i, Param(i)->StoredValue);
        args.ArrayPut(count, value);
        Handler(InstanceObject(), HostClass, name, args);
    } else if (HandlerEx) {
        PendingSetValue = value;
        // The destructor clears the pending value even when the handler throws, so a later call
        // cannot see the value of an earlier assignment.
        struct Reset {
            qv::Variant& v;
            ~Reset() { v = qv::Variant::Null(); }
        } reset{PendingSetValue};
        HandlerEx(InstanceObject(), HostClass, name, *this);
    }
}

qv::Variant TfsMethodHelper::ParamValue(int index) const
{
    // The index just past the parameters gives the value being assigned, matching the place it has
    // in the array passed to Handler. Outside an indexed write this is null.
    if (index == ParamCount())
        return PendingSetValue;
    if (index < 0 || index > ParamCount())
        throw qv::EStringListError(qv::Format("List index out of bounds (%d)", {qv::Variant(index)}));
    return Param(index)->StoredValue;
}

void TfsMethodHelper::SetParamValue(int index, const qv::Variant& value)
{
    if (index < 0 || index >= ParamCount())
        throw qv::EStringListError(qv::Format("List index out of bounds (%d)", {qv::Variant(index)}));
    Param(index)->StoredValue = value;
}

TfsEventHelper::TfsEventHelper(std::string name, std::function<std::unique_ptr<TfsCustomEvent>(int, TfsProcVariable*)> makeAdapter)
    : TfsCustomHelper(std::move(name), fvtString, std::string())
    , AdapterClass(std::move(makeAdapter))
{
}

// Binds a script routine, given by name, to an event of the host object; the text "0" removes the
// binding. An unknown routine name raises an error even when there is no object to bind to.
void TfsEventHelper::AssignValue(const qv::Variant& value)
{
    int handle = HandleOf(IncomingValue);
    const TfsObjectTable::Entry* entry = ObjectTable().Find(handle);
    std::string text = qv::VarToStr(value);
    if (text == "0") {
        if (entry && entry->Class)
            entry->Class->SetEvent(entry->Object, SymbolName, nullptr);
        return;
    }
    auto* routine = OwnerScript ? dynamic_cast<TfsProcVariable*>(OwnerScript->FindSymbol(text)) : nullptr;
    if (!routine)
        throw qv::Exception(SEventError);
    if (!entry || !AdapterClass)
        return;
    std::unique_ptr<TfsCustomEvent> adapter = AdapterClass(handle, routine);
    adapter->EventName = SymbolName;
    // The plain pointer is taken before ownership moves to the script. The script holds the
    // adapter before the object is told about it, so the object is never given an adapter without
    // an owner.
    TfsCustomEvent* bound = adapter.get();
    OwnerScript->AddEvent(std::move(adapter));
    if (entry->Class)
        entry->Class->SetEvent(entry->Object, SymbolName, bound);
}

TfsArrayHelper::TfsArrayHelper(std::string name, std::string typeName, TfsVarType type, int dimensions)
    : TfsCustomHelper(std::move(name), type, std::move(typeName))
{
    // A negative dimension count means the number is not known yet. It gives three index
    // parameters, the first required and the other two optional; a count of 2 gives two required
    // ones.
    int count = dimensions < 0 ? 3 : dimensions;
    for (int i = 0; i < count; ++i)
        AddParam(std::make_unique<TfsParamItem>(std::string(), fvtInt, std::string(), dimensions < 0 && i > 0, false));
}

// For a variable or parameter the array is reached in place, so an element write changes the
// variable itself. In other cases the helper works on the value held in IncomingValue.
qv::Variant* TfsArrayHelper::ArrayValue()
{
    if (ParentSymbol && (dynamic_cast<TfsVariable*>(ParentSymbol) || dynamic_cast<TfsParamItem*>(ParentSymbol)))
        return ParentSymbol->ValueAddress();
    return &IncomingValue;
}

// Dimensions without a matching parameter get index 0. The caller must keep dims within the size
// of out.
int TfsArrayHelper::Indices(int* out, int dims) const
{
    for (int i = 0; i < dims; ++i)
        out[i] = i < ParamCount() ? Param(i)->StoredValue.AsInteger() : 0;
    return dims;
}

qv::Variant TfsArrayHelper::ReadValue()
{
    qv::Variant* array = ArrayValue();
    int dims = array->ArrayDimCount();
    // The index buffer holds three entries, so values that are no array, or have more dimensions,
    // are turned away before it is filled.
    if (dims < 1 || dims > 3)
        return qv::Variant::Null();
    int indices[3];
    Indices(indices, dims);
    return array->ArrayGet(std::span<const int>(indices, static_cast<std::size_t>(dims)));
}

void TfsArrayHelper::AssignValue(const qv::Variant& value)
{
    qv::Variant* array = ArrayValue();
    int dims = array->ArrayDimCount();
    if (dims < 1 || dims > 3)
        return;
    int indices[3];
    Indices(indices, dims);
    array->ArrayPut(std::span<const int>(indices, static_cast<std::size_t>(dims)), value);
}

TfsStringHelper::TfsStringHelper()
    : TfsCustomHelper("__StringHelper", fvtChar, std::string())
{
    AddParam(std::make_unique<TfsParamItem>(std::string(), fvtInt, std::string(), false, false));
}

namespace {

// Script strings count from 1 and the result counts from 0. For length 3, index 1 gives 0 and 3
// gives 2, while 0 and 4 raise a range error. The lower bound is tested first, so no negative
// number reaches the unsigned comparison.
std::size_t CheckedStringIndex(const qv::Variant& index, std::size_t length)
{
    std::int64_t i = index.AsInt64();
    if (i < 1 || static_cast<std::uint64_t>(i) > length)
        throw ERangeError(SRangeError);
    return static_cast<std::size_t>(i - 1);
}

} // namespace

qv::Variant TfsStringHelper::ReadValue()
{
    std::string text = qv::VarToStr(IncomingValue);
    std::size_t i = CheckedStringIndex(Param(0)->StoredValue, text.size());
    return qv::Variant(std::string(1, text[i]));
}

// Changes one character in a copy of the text and writes the whole string back through the parent
// symbol. The index is checked even if the new value is empty, in which case the string stays as
// it was. Of a longer value only the first byte is used.
void TfsStringHelper::AssignValue(const qv::Variant& value)
{
    std::string text = qv::VarToStr(IncomingValue);
    std::size_t i = CheckedStringIndex(Param(0)->StoredValue, text.size());
    std::string c = qv::VarToStr(value);
    if (c.empty())
        return;
    text[i] = c[0];
    if (ParentSymbol)
        ParentSymbol->AssignValue(qv::Variant(text));
}

}
