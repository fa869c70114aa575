// The script object and the interpreter's run-time objects: symbols, routines, host classes
// and their member objects, designators, statements and the host-module contract.
#pragma once

#include "platform/Rtl.h"
#include "platform/Variant.h"
#include "script/fs_itools.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace fs {

class TfsScript;
class TfsStatement;
class TfsExpression;
class TfsCustomEvent;
class TfsMethodHelper;
class TfsParamItem;
class TfsProcVariable;
class TfsClassVariable;
class TfsXMLItem;
class TfsILParser;
namespace code {
class StmtCode;
struct Stmt;
}

using ERuntimeError = qv::ERuntimeError;
QV_RUNTIME_ERROR_CLASS(ERangeError, ERuntimeError)
QV_RUNTIME_ERROR_CLASS(EStackOverflow, ERuntimeError)
QV_RUNTIME_ERROR_CLASS(EOutOfMemory, ERuntimeError)
// Raised when a run uses up its step limit; a try statement of the program does not catch it.
QV_RUNTIME_ERROR_CLASS(EScriptAborted, ERuntimeError)

// ---- Host classes and object references ------------------------------------------------------

// A host class as the engine sees it. The class bindings derive their classes from this; the
// engine never owns one.
class TfsHostClass {
public:
    virtual ~TfsHostClass() = default;
    virtual const std::string& ClassName() const = 0;
    // The ancestor class; nullptr at the root.
    virtual const TfsHostClass* ParentClass() const = 0;
    // A new instance that no constructor has run on yet, registered in the object table;
    // 0 when the class cannot make instances.
    virtual int NewInstance() const { return 0; }
    // Points the event property `name` of `object` at `adapter`, or clears it for nullptr.
    // False when the class has no such event.
    virtual bool SetEvent(void* /*object*/, const std::string& /*name*/, TfsCustomEvent* /*adapter*/) const { return false; }
    // Called by an adapter that is being freed: an event of `object` that still points at it
    // must be cleared.
    virtual void ReleaseEvent(void* /*object*/, const std::string& /*name*/, TfsCustomEvent* /*adapter*/) const { }
    // The component named `name` (ignoring case) that `object` owns, its class in `cls`;
    // nullptr when the object owns no component of that name or is no component.
    virtual void* OwnedComponent(void* /*object*/, std::string_view /*name*/, const TfsHostClass*& /*cls*/) const { return nullptr; }
    // True when this class is `ancestor` or derives from it.
    bool InheritsFrom(const TfsHostClass* ancestor) const;
};

// Host objects cross into scripts as 32-bit integers. The table hands out those integers and
// checks them on the way back, so a wrong integer is an error instead of a stray pointer.
// 0 stands for nil. Handles are given in turn from a running count that starts over at 1 after
// the largest one, skipping the handles of living objects: a handle kept after its object was
// freed names nothing until every other positive 32-bit handle has been given since. The table
// holds the living objects only, so a long session that makes and frees objects keeps it at the
// size of what lives.
class TfsObjectTable {
public:
    struct Entry {
        void* Object = nullptr;
        const TfsHostClass* Class = nullptr;
    };
    // Hands out the handles after `lastHandle` up to `maxHandle`, then from 1 again (a test
    // starts near the end of them or uses a few).
    explicit TfsObjectTable(int lastHandle = 0, int maxHandle = std::numeric_limits<int>::max())
        : m_lastHandle(lastHandle)
        , m_maxHandle(maxHandle)
    {
    }
    // The handle of `object`, registering it on first use; 0 for nullptr. Raises "Out of object
    // references" when every handle belongs to a living object.
    int Register(void* object, const TfsHostClass* cls);
    // Forgets an object that is being destroyed; its handle is invalid from then on.
    void Unregister(void* object);
    // The entry of a handle, valid until the object is unregistered; nullptr for 0; raises
    // "Invalid object reference: N" for a handle that names no living object.
    const Entry* Find(int handle) const;
    // The object of a handle, nullptr for 0; raises as Find.
    void* Object(int handle) const;
    // The number of objects registered and not yet unregistered.
    std::size_t Count() const { return m_entries.size(); }

private:
    // Both found, added and dropped in constant time, so that freeing a large tree of objects
    // costs what their number does.
    std::unordered_map<int, Entry> m_entries;
    std::unordered_map<void*, int> m_index;
    int m_lastHandle;
    int m_maxHandle;
};
TfsObjectTable& ObjectTable();

// ---- Handler kinds of host modules ------------------------------------------------------------

// What a host routine receives: the host object (nullptr for a plain routine), its class
// (nullptr for a plain routine), the member's upper-case name (".GET"/".SET" appended for
// indexed properties) and the arguments.
using TfsHostCallEvent = std::function<qv::Variant(void* object, const TfsHostClass* cls, const std::string& name, qv::Variant& args)>;
using TfsHostCallHelperEvent = std::function<qv::Variant(void* object, const TfsHostClass* cls, const std::string& name, TfsMethodHelper& caller)>;
using TfsHostGetEvent = std::function<qv::Variant(void* object, const TfsHostClass* cls, const std::string& name)>;
using TfsHostSetEvent = std::function<void(void* object, const TfsHostClass* cls, const std::string& name, const qv::Variant& value)>;

using TfsRunLineEvent = std::function<void(TfsScript& sender, const std::string& unitName, const std::string& sourcePos)>;

// The OnRunLine handler of a script. The handlers assigned in the process are counted, so
// that statements skip the search up the parent chain while no script has one.
class TfsRunLineHandler {
public:
    TfsRunLineHandler() = default;
    ~TfsRunLineHandler();
    TfsRunLineHandler(const TfsRunLineHandler&) = delete;
    TfsRunLineHandler& operator=(const TfsRunLineHandler&) = delete;
    TfsRunLineHandler& operator=(TfsRunLineEvent handler);
    explicit operator bool() const { return static_cast<bool>(m_handler); }
    void operator()(TfsScript& sender, const std::string& unitName, const std::string& sourcePos) const
    {
        m_handler(sender, unitName, sourcePos);
    }
    // The handler, taken out; none is left.
    TfsRunLineEvent Take();
    // True while any script of the process has a handler.
    static bool AnyAssigned() { return s_assigned.load(std::memory_order_relaxed) > 0; }

private:
    // Counts a handler in or out, among the statement watchers too.
    static void Count(int change);
    TfsRunLineEvent m_handler;
    static std::atomic<int> s_assigned;
};

using TfsGetUnitEvent = std::function<void(TfsScript& sender, const std::string& unitName, std::string& unitText)>;
using TfsGetVariableValueEvent = std::function<qv::Variant(const std::string& varName, TfsVarType varTyp, const qv::Variant& oldValue)>;

// The read hook of a variable. The hooks set in the process are counted, so that compiled
// code reads variables straight from their slots while no variable has one.
class TfsValueHook {
public:
    TfsValueHook() = default;
    ~TfsValueHook();
    TfsValueHook(const TfsValueHook&) = delete;
    TfsValueHook& operator=(const TfsValueHook&) = delete;
    TfsValueHook& operator=(TfsGetVariableValueEvent hook);
    explicit operator bool() const { return static_cast<bool>(m_hook); }
    qv::Variant operator()(const std::string& varName, TfsVarType varTyp, const qv::Variant& oldValue) const
    {
        return m_hook(varName, varTyp, oldValue);
    }
    // True while any variable of the process has a hook.
    static bool AnySet() { return s_set.load(std::memory_order_relaxed) > 0; }

private:
    TfsGetVariableValueEvent m_hook;
    static std::atomic<int> s_set;
};
// Hands control to the host while a program keeps running; `sender` is the script whose loop
// or routine call reached the yield point.
using TfsYieldEvent = std::function<void(TfsScript& sender)>;

// ---- Symbols ----------------------------------------------------------------------------------

// Base of every symbol a script can name: one stored value read and written through two
// virtual operations. Owns its parameters.
class TfsCustomVariable {
public:
    TfsCustomVariable(std::string name, TfsVarType type, std::string typeName);
    virtual ~TfsCustomVariable();
    TfsCustomVariable(const TfsCustomVariable&) = delete;
    TfsCustomVariable& operator=(const TfsCustomVariable&) = delete;

    // Stores the value unless ReadOnly.
    virtual void AssignValue(const qv::Variant& value);
    // A copy of the stored value.
    virtual qv::Variant ReadValue();

    int ParamCount() const { return static_cast<int>(m_params.size()); }
    TfsParamItem* Param(int index) const { return m_params[static_cast<std::size_t>(index)].get(); }
    void AddParam(std::unique_ptr<TfsParamItem> param);
    // Parameters without a default value.
    int RequiredParamCount() const;
    // "Integer", "Boolean", "Extended", "Char", "String", the type name for classes and
    // enumerations, "Array", else "Variant".
    std::string DisplayTypeName() const;
    qv::Variant* ValueAddress() { return &StoredValue; }
    // The stored value without hooks or conversion (saved and restored around recursion).
    virtual qv::Variant RawValue() const { return StoredValue; }
    virtual void SetRawValue(const qv::Variant& value) { StoredValue = value; }

    int LibraryMark = 0;
    bool MacroRoutine = false;
    bool ReadOnly = false;
    std::string SymbolName;
    bool ResultWanted = true;
    TfsCustomVariable* Target = nullptr;
    std::string DeclaredAt;
    std::string DeclaredInUnit;
    TfsVarType DeclaredType;
    std::string DeclaredTypeName;
    std::string UpperName;
    qv::Variant StoredValue = qv::Variant::Null();
    TfsValueHook ValueHook;

protected:
    std::vector<std::unique_ptr<TfsParamItem>> m_params;
};

// A variable or constant: converts what it is given by its declared type.
class TfsVariable : public TfsCustomVariable {
public:
    using TfsCustomVariable::TfsCustomVariable;
    void AssignValue(const qv::Variant& value) override;
    qv::Variant ReadValue() override;
};

// A variable of type Char or String, holding its text directly.
class TfsStringVariable : public TfsVariable {
public:
    using TfsVariable::TfsVariable;
    void AssignValue(const qv::Variant& value) override;
    qv::Variant ReadValue() override;
    qv::Variant RawValue() const override { return qv::Variant(Text); }
    void SetRawValue(const qv::Variant& value) override { Text = value.IsNull() ? std::string() : value.AsString(); }
    std::string Text;
};

// A type name.
class TfsTypeVariable : public TfsCustomVariable {
public:
    using TfsCustomVariable::TfsCustomVariable;
};

// A parameter of a routine or of a member object.
class TfsParamItem : public TfsCustomVariable {
public:
    TfsParamItem(std::string name, TfsVarType type, std::string typeName, bool optional, bool byReference);
    qv::Variant DefaultValue = qv::Variant::Null();
    bool Optional;
    bool ByReference;
};

// A routine written in the script. Owns its body script, whose parent is the declaring script.
class TfsProcVariable : public TfsCustomVariable {
public:
    TfsProcVariable(std::string name, bool isFunction, TfsScript* owner, std::string typeName, TfsVarType type);
    ~TfsProcVariable() override;
    // Runs the routine with the values its parameters hold; a function's result, else Null.
    qv::Variant ReadValue() override;
    // ReadValue into `result`.
    void Call(qv::Variant& result);
    void AssignValue(const qv::Variant&) override { }
    TfsScript& BodyScript() { return *m_body; }
    // Adds a parameter as the routine's own and as an entry of the body script.
    void AddRoutineParam(std::unique_ptr<TfsParamItem> param);

    bool CallInProgress = false;
    bool IsFunction;

private:
    std::unique_ptr<TfsScript> m_body;
};

// A host class declared to scripts: its members and the hidden type-cast parameter.
class TfsClassVariable : public TfsCustomVariable {
public:
    TfsClassVariable(const TfsHostClass* hostClass, std::string className, std::string ancestorName);
    ~TfsClassVariable() override;
    // A type cast ClassName(x) gives x; the class name alone a new instance (0 when the class
    // cannot make one).
    qv::Variant ReadValue() override;
    void AssignValue(const qv::Variant&) override { }

    int MemberCount() const { return static_cast<int>(m_members.size()); }
    TfsCustomVariable* Member(int index) const { return m_members[static_cast<std::size_t>(index)].get(); }
    // The member of that name (ASCII case-insensitive), searched up the ancestry; nullptr when none.
    TfsCustomVariable* Find(std::string_view name) const;

    // Member declarations; each returns the new member, which the class owns.
    TfsMethodHelper* DeclareMethod(std::string_view declaration, TfsHostCallHelperEvent handler, int routineId = 0);
    TfsMethodHelper* DeclareConstructor(std::string_view declaration, TfsHostCallHelperEvent handler, int routineId = 0);
    TfsCustomVariable* DeclareProperty(const std::string& name, const std::string& typeName, TfsHostGetEvent getter, TfsHostSetEvent setter);
    TfsMethodHelper* DeclareIndexProperty(const std::string& name, std::string_view paramTypes, bool readOnly, TfsHostCallHelperEvent handler, const std::string& resultType);
    TfsMethodHelper* DeclareDefaultProperty(const std::string& name, std::string_view paramTypes, bool readOnly, TfsHostCallHelperEvent handler, const std::string& resultType);
    // An event member; `makeAdapter` creates the adapter for (object handle, routine).
    TfsCustomVariable* DeclareEvent(const std::string& name, std::function<std::unique_ptr<TfsCustomEvent>(int, TfsProcVariable*)> makeAdapter);

    std::string AncestorName;
    const TfsHostClass* HostClass;
    TfsCustomVariable* DefaultProperty = nullptr;
    TfsScript* OwnerScript = nullptr;

private:
    std::vector<std::unique_ptr<TfsCustomVariable>> m_members;
};

// ---- Member objects ---------------------------------------------------------------------------

// Base of the member objects: they receive the previous step of a path before each use.
class TfsCustomHelper : public TfsCustomVariable {
public:
    using TfsCustomVariable::TfsCustomVariable;
    TfsCustomVariable* ParentSymbol = nullptr;
    qv::Variant IncomingValue;
    TfsScript* OwnerScript = nullptr;
};

// A property of a host class, read and written through its getter and setter.
class TfsPropertyHelper : public TfsCustomHelper {
public:
    using TfsCustomHelper::TfsCustomHelper;
    qv::Variant ReadValue() override;
    void AssignValue(const qv::Variant& value) override;
    const TfsHostClass* HostClass = nullptr;
    TfsHostGetEvent Getter;
    TfsHostSetEvent Setter;
};

// A host routine, a method of a host class or an indexed property.
class TfsMethodHelper : public TfsCustomHelper {
public:
    // Reads the declaration text; raises the declaration's error for a text it cannot read.
    TfsMethodHelper(std::string_view declaration, TfsScript& script);
    // Calls the handler; the integer 0 without one.
    qv::Variant ReadValue() override;
    // Writes an indexed property; ignored for other members.
    void AssignValue(const qv::Variant& value) override;
    // The current value of parameter `index`; for index == ParamCount() the value being
    // assigned to an indexed property.
    qv::Variant ParamValue(int index) const;
    void SetParamValue(int index, const qv::Variant& value);

    std::string CategoryText;
    const TfsHostClass* HostClass = nullptr;
    std::string DescriptionText;
    bool Indexed = false;
    TfsHostCallEvent Handler;
    TfsHostCallHelperEvent HandlerEx;
    qv::Variant PendingSetValue = qv::Variant::Null();
    std::string DeclarationText;
    qv::Variant ArgumentArray;
    // The host's own number for the routine, so that its handler can dispatch on it instead of
    // comparing names; 0 when the host gave none.
    int RoutineId = 0;
    // 1 for the library's Inc, which adds its second argument to its first (a var parameter)
    // by the variant rules, -1 for its Dec, which subtracts it; 0 for every other routine.
    // Compiled code steps an Integer variable in place for them.
    int StepSign = 0;

private:
    qv::Variant CallHandler();
    void* InstanceObject() const;
};

// An event property of a host class; assigning a routine name binds an adapter.
class TfsEventHelper : public TfsCustomHelper {
public:
    TfsEventHelper(std::string name, std::function<std::unique_ptr<TfsCustomEvent>(int, TfsProcVariable*)> makeAdapter);
    qv::Variant ReadValue() override { return qv::Variant(std::string()); }
    void AssignValue(const qv::Variant& value) override;
    const TfsHostClass* HostClass = nullptr;
    std::function<std::unique_ptr<TfsCustomEvent>(int, TfsProcVariable*)> AdapterClass;
};

// An element of a Variant array held by the parent symbol; the parameters are the indices.
class TfsArrayHelper : public TfsCustomHelper {
public:
    // dimensions -1: three indices, the second and third optional.
    TfsArrayHelper(std::string name, std::string typeName, TfsVarType type, int dimensions);
    qv::Variant ReadValue() override;
    void AssignValue(const qv::Variant& value) override;

private:
    qv::Variant* ArrayValue();
    int Indices(int* out, int dims) const;
};

// A character of a text; the one parameter is the 1-based position, checked against the text.
class TfsStringHelper : public TfsCustomHelper {
public:
    TfsStringHelper();
    qv::Variant ReadValue() override;
    void AssignValue(const qv::Variant& value) override;
};

// ---- Designators ------------------------------------------------------------------------------

// One step of a name path: its symbol and its argument expressions.
struct TfsDesignatorItem {
    TfsDesignatorItem();
    ~TfsDesignatorItem();
    TfsCustomVariable* StepSymbol = nullptr;
    std::string StepPosition;
    std::vector<std::unique_ptr<TfsExpression>> Args;
    bool TookIndex = false;
    // Set by SettleKind: the symbol is a member object, a script routine or a designator.
    bool IsHelper = false;
    TfsProcVariable* Routine = nullptr;
    bool IsDesignator = false;
};

// A resolved name path. Kind 0 walks its steps; kinds 1 to 3 are the short paths of a plain
// variable, a character of a string variable and an element of an array variable.
class TfsDesignator : public TfsCustomVariable {
public:
    explicit TfsDesignator(TfsScript* script);
    ~TfsDesignator() override;
    qv::Variant ReadValue() override;
    void AssignValue(const qv::Variant& value) override;

    int StepCount() const { return static_cast<int>(m_steps.size()); }
    TfsDesignatorItem& Step(int index) { return *m_steps[static_cast<std::size_t>(index)]; }
    TfsDesignatorItem& AddStep();
    void RemoveLastStep() { m_steps.pop_back(); }
    void InsertStep(int index, std::unique_ptr<TfsDesignatorItem> step);
    // Takes type, read-only mark and kind from the steps.
    void SettleKind();
    // Moves `other`'s steps, kind, type and deferred source into this designator.
    void TakeOver(TfsDesignator& other);

    std::uint8_t DesignatorKind = 0;
    TfsScript* OwnerScript;
    TfsCustomVariable* IndexSource = nullptr;
    TfsDesignatorItem* IndexStep = nullptr;
    // The path's intermediate form while it waits to be built at its first use; dropped once a
    // build succeeds.
    std::unique_ptr<TfsXMLItem> DeferredSource;

private:
    qv::Variant Walk(const qv::Variant* value);
    void ResolveDeferred();
    std::vector<std::unique_ptr<TfsDesignatorItem>> m_steps;
};

// ---- Statements -------------------------------------------------------------------------------

// A statement list and the base of every statement. Owns its sub-statements and the code
// compiled from it at its first execution (fs_icode.h), which runs it.
class TfsStatement {
public:
    TfsStatement(TfsScript* script, std::string position, std::string unitName);
    virtual ~TfsStatement();
    TfsStatement(const TfsStatement&) = delete;
    TfsStatement& operator=(const TfsStatement&) = delete;

    // Runs the statement; for a plain list, each item while no stop is requested, leaving
    // after a pending break, continue or exit. The code is compiled first when there is none
    // or the owner script's statements changed since.
    void Execute();
    void ReportLine();
    // Adding or clearing items counts as a change of the owner script's statements: code
    // compiled before it is made again at the next run.
    void Add(std::unique_ptr<TfsStatement> statement);
    int Count() const { return static_cast<int>(m_items.size()); }
    TfsStatement* Item(int index) const { return m_items[static_cast<std::size_t>(index)].get(); }
    void Clear();

    TfsScript* OwnerScript;
    std::string StatementPos;
    std::string StatementUnit;

protected:
    std::vector<std::unique_ptr<TfsStatement>> m_items;

private:
    void CompileAndExecute();
    std::unique_ptr<code::StmtCode> m_code;
    // The root of m_code and its run function, and the epoch it was made at.
    const code::Stmt* m_entryCode = nullptr;
    void (*m_entry)(const code::Stmt*) = nullptr;
    std::uint32_t m_entryEpoch = 0;
};

class TfsAssignmentStmt : public TfsStatement {
public:
    using TfsStatement::TfsStatement;
    ~TfsAssignmentStmt() override;
    void BindDirectAccess();
    std::unique_ptr<TfsDesignator> PathDesignator;
    std::unique_ptr<TfsExpression> ValueExpression;
    TfsCustomVariable* WriteTarget = nullptr;
    TfsCustomVariable* ReadSource = nullptr;
};

// x += e, x -= e, x *= e, x /= e.
class TfsAssignOpStmt : public TfsAssignmentStmt {
public:
    TfsAssignOpStmt(TfsScript* script, std::string position, std::string unitName, char op);
    char Operator;
};

class TfsCallStmt : public TfsStatement {
public:
    using TfsStatement::TfsStatement;
    ~TfsCallStmt() override;
    std::unique_ptr<TfsDesignator> PathDesignator;
    std::string Modifier;
};

class TfsIfStmt : public TfsStatement {
public:
    TfsIfStmt(TfsScript* script, std::string position, std::string unitName);
    ~TfsIfStmt() override;
    std::unique_ptr<TfsExpression> ConditionExpr;
    std::unique_ptr<TfsStatement> ElseBranch;
};

class TfsSetExpression;
class TfsCaseSelector : public TfsStatement {
public:
    using TfsStatement::TfsStatement;
    ~TfsCaseSelector() override;
    std::unique_ptr<TfsSetExpression> SelectorSet;
};

class TfsCaseStmt : public TfsStatement {
public:
    TfsCaseStmt(TfsScript* script, std::string position, std::string unitName);
    ~TfsCaseStmt() override;
    std::unique_ptr<TfsExpression> ConditionExpr;
    std::unique_ptr<TfsStatement> ElseBranch;
};

class TfsRepeatStmt : public TfsStatement {
public:
    using TfsStatement::TfsStatement;
    ~TfsRepeatStmt() override;
    std::unique_ptr<TfsExpression> ConditionExpr;
    bool RepeatWhileTrue = false;
};

class TfsWhileStmt : public TfsStatement {
public:
    using TfsStatement::TfsStatement;
    ~TfsWhileStmt() override;
    std::unique_ptr<TfsExpression> ConditionExpr;
};

class TfsForStmt : public TfsStatement {
public:
    using TfsStatement::TfsStatement;
    ~TfsForStmt() override;
    std::unique_ptr<TfsExpression> StartValue;
    bool Downward = false;
    std::unique_ptr<TfsExpression> EndValue;
    TfsCustomVariable* LoopVariable = nullptr;
};

class TfsVbForStmt : public TfsStatement {
public:
    using TfsStatement::TfsStatement;
    ~TfsVbForStmt() override;
    std::unique_ptr<TfsExpression> StartValue;
    std::unique_ptr<TfsExpression> EndValue;
    std::unique_ptr<TfsExpression> StepValue;
    TfsCustomVariable* LoopVariable = nullptr;
};

class TfsCppForStmt : public TfsStatement {
public:
    TfsCppForStmt(TfsScript* script, std::string position, std::string unitName);
    ~TfsCppForStmt() override;
    std::unique_ptr<TfsStatement> InitStatements;
    std::unique_ptr<TfsExpression> ConditionExpr;
    std::unique_ptr<TfsStatement> StepStatements;
};

class TfsTryStmt : public TfsStatement {
public:
    TfsTryStmt(TfsScript* script, std::string position, std::string unitName);
    bool CatchesExceptions = false;
    std::unique_ptr<TfsStatement> HandlerStatements;
};

class TfsBreakStmt : public TfsStatement {
public:
    using TfsStatement::TfsStatement;
};

class TfsContinueStmt : public TfsStatement {
public:
    using TfsStatement::TfsStatement;
};

class TfsExitStmt : public TfsStatement {
public:
    using TfsStatement::TfsStatement;
};

class TfsWithStmt : public TfsStatement {
public:
    using TfsStatement::TfsStatement;
    ~TfsWithStmt() override;
    std::unique_ptr<TfsDesignator> PathDesignator;
    TfsCustomVariable* WithVariable = nullptr;
};

// ---- Host modules -----------------------------------------------------------------------------

// Base of the library modules: the constructor of a descendant declares its symbols into the
// script it is given. Does not own the script.
class TfsRTTIModule {
public:
    explicit TfsRTTIModule(TfsScript* script)
        : ModuleScript(script)
    {
    }
    virtual ~TfsRTTIModule() = default;
    TfsRTTIModule(const TfsRTTIModule&) = delete;
    TfsRTTIModule& operator=(const TfsRTTIModule&) = delete;
    TfsScript* ModuleScript;
};

// A registered module class: makes one instance for a script.
using TfsRTTIModuleClass = std::unique_ptr<TfsRTTIModule> (*)(TfsScript& script);
template <class Module>
std::unique_ptr<TfsRTTIModule> CreateModule(TfsScript& script)
{
    return std::make_unique<Module>(&script);
}

// The registered module classes, in instantiation order; created holding TfsSysFunctions.
std::vector<TfsRTTIModuleClass>& LibraryModuleClasses();
// The process's global unit: one instance of every registered module. Created on first request.
TfsScript* GlobalScript();
// Frees the global unit; the next request makes a new one (tests, after registering modules).
// At the end of the program the unit is not freed: GlobalScript() then yields nullptr.
void FreeGlobalScript();

// ---- The script object ------------------------------------------------------------------------

// Told when a script it watches is destroyed (the script's free notification). Does not own
// the script.
class TfsScriptWatcher {
public:
    // Called from the script's destructor, before its symbols go.
    virtual void ScriptDestroyed(TfsScript& script) = 0;

protected:
    ~TfsScriptWatcher() = default;
};

// One script program: text, language, symbols, statements and run flags. Owns its symbols,
// statements, module instances and event adapters; does not own its parent or its watchers.
// The run flags of a script, shared by every run of it (nested runs included). They lie side
// by side, so that compiled code tests all four in one load.
struct TfsRunFlags {
    bool BreakPending = false;
    bool ContinuePending = false;
    bool ExitPending = false;
    bool StopRequested = false;
};

class TfsScript : public TfsNameLookup, public TfsRunFlags {
public:
    TfsScript();
    virtual ~TfsScript();
    TfsScript(const TfsScript&) = delete;
    TfsScript& operator=(const TfsScript&) = delete;

    // The program text, one entry per line without line ends.
    qv::TStringList Lines;
    // The language: "PascalScript" (default), "C++Script", "JScript" or "BasicScript".
    std::string SyntaxType = "PascalScript";
    TfsGetUnitEvent OnGetUnit;
    TfsGetUnitEvent OnGetILUnit;
    TfsRunLineHandler OnRunLine;
    TfsGetVariableValueEvent OnGetVarValue;
    // Called while a run executes, from a loop pass or a routine call, once the host has had
    // no chance to handle its messages for YieldIntervalMs of clock time; the first script up
    // the parent chain that has one is called. The handler may stop the run (StopScript).
    TfsYieldEvent OnYield;

    // Next script of the name lookup chain; nullptr at its end.
    TfsScript* ParentScript = nullptr;
    // Message, "line:column" position and unit file name of the first failure of the last
    // compile; all empty after a clean compile (the unit name is empty for the main text).
    std::string ErrorMessage;
    std::string ErrorPosition;
    std::string ErrorUnitName;
    // Folders searched for unit files, in order; a new script holds one empty entry, which
    // stands for the current folder.
    qv::TStringList UnitSearchPaths;

    bool RunsAsMain = false;
    bool LibraryAttached = false;
    int LibraryMark = 0;
    // On a main script: the body script of the routine executing now (innermost call).
    TfsScript* ActiveProcedureScript = nullptr;
    // Loop passes and statements a run may take before it is stopped with "Script stopped:
    // step limit reached"; 0 for no limit. Read when an outermost run starts.
    std::int64_t StepLimit = 0;
    // Counts changes of this script's statements (added, cleared, a compile finished); code
    // compiled from them at an older count is made again before it next runs.
    std::uint32_t CodeEpoch = 0;

    // The whole program as the compiler reads it: every line followed by CR LF (the last one
    // too); empty for a script without lines.
    std::string ProgramText() const { return Lines.Text(); }

    // ---- Symbol table ----
    // Enters `object` under `name` (taking ownership); a duplicate goes before the older equal
    // entries, so lookups find the newest.
    void AddItem(const std::string& name, TfsCustomVariable* object);
    void AddItem(const std::string& name, std::unique_ptr<TfsCustomVariable> object) { AddItem(name, object.release()); }
    // Enters a symbol that this script does not own (a routine's parameters).
    void AddReference(const std::string& name, TfsCustomVariable* object);
    // Takes the entries of `object` out without freeing it.
    void RemoveItem(TfsCustomVariable* object);
    // Entries, module instances and anonymous entries included.
    int GetItemCount() const { return static_cast<int>(m_symbols.size()); }
    // The symbol at a sorted position; nullptr for a module instance or an index out of range.
    TfsCustomVariable* GetItem(int index) const;
    const std::string& GetItemName(int index) const;
    // The symbol of that name in this script only; nullptr when absent.
    TfsCustomVariable* FindLocalSymbol(std::string_view name) const;
    // FindLocalSymbol here, then up the parent chain; nullptr at its end.
    TfsCustomVariable* FindSymbol(std::string_view name) const;
    TfsClassVariable* FindClass(std::string_view name) const;
    // Frees every entry but module instances and library symbols, clears the statements and
    // the error fields. The run flags stay.
    void ClearScript();

    // ---- Compile and run ----
    // True when the program compiled; else the first error is in ErrorMessage, ErrorPosition
    // and ErrorUnitName. An unknown language raises "Language '...' not found".
    bool CompileScript();
    // Runs the root statements. Run-time errors pass out as the exceptions raised.
    void RunScript();
    // Asks this script and every routine it declares to stop.
    void StopScript() { TerminateScriptTree(*this); }
    static void TerminateScriptTree(TfsScript& script);
    // Counts a change of the statements of `script` and of every routine it declares.
    static void RenewCode(TfsScript& script);
    // Calls the first OnRunLine up the parent chain with this script as sender.
    void NotifyLine(const std::string& unitName, const std::string& sourcePos);

    // The value of a visible symbol (running it for a script routine); Null when none.
    qv::Variant ReadVariable(std::string_view name);
    // Counts the changes of every script's symbol table (an entry added, taken out or freed,
    // a script destroyed): while it stays the same, a name finds the symbol it found before.
    static std::uint64_t SymbolsEpoch() { return s_symbolsEpoch.load(std::memory_order_relaxed); }
    // Assigns a visible symbol, or declares a Variant variable of that name here.
    void WriteVariable(std::string_view name, const qv::Variant& value);
    // Compiles the expression as a function in this script's language, in the context of the
    // routine running now, and returns its value; a compile error comes back as its text.
    qv::Variant EvaluateExpression(std::string_view text);

    // ---- Library ----
    void AttachLibraryModules();
    void DetachLibraryModules();

    // ---- Declaration services (host modules) ----
    // Nullptr when a symbol of the class's name is visible already.
    TfsClassVariable* DeclareClass(const TfsHostClass* hostClass, const std::string& className, const std::string& ancestor);
    TfsCustomVariable* DeclareConstant(const std::string& name, const std::string& typeName, const qv::Variant& value);
    void DeclareEnum(const std::string& typeName, std::string_view names);
    void DeclareFlagEnum(const std::string& typeName, std::string_view names);
    TfsMethodHelper* DeclareMethodEx(std::string_view declaration, const std::string& category, TfsHostCallHelperEvent handler, const std::string& description = std::string(), int routineId = 0);
    TfsMethodHelper* DeclareMethod(std::string_view declaration, const std::string& category, TfsHostCallEvent handler, const std::string& description = std::string(), int routineId = 0);
    // A variable holding the object's handle, typed by its class name.
    TfsCustomVariable* DeclareObject(const std::string& name, void* object, const TfsHostClass* hostClass);
    TfsCustomVariable* DeclareVariable(const std::string& name, const std::string& typeName, const qv::Variant& value);
    void DeclareType(const std::string& name, TfsVarType type);

    // Adds a watcher told of this script's destruction (once, however often it is added);
    // RemoveWatcher takes it off again.
    void AddWatcher(TfsScriptWatcher* watcher);
    void RemoveWatcher(TfsScriptWatcher* watcher);

    TfsStatement& RootStatements() { return *m_root; }
    // Takes an event adapter bound by this script; freed by ClearScript and with the script.
    void AddEvent(std::unique_ptr<TfsCustomEvent> adapter);

    // TfsNameLookup
    bool FindSymbolType(std::string_view name, TfsVarType& type) const override;
    qv::Variant FindSymbolValue(std::string_view name) const override;
    bool ClassInheritsFrom(std::string_view ancestor, std::string_view descendant) const override;

private:
    struct Entry {
        std::string Key; // the name upper-cased, the sort key
        std::string Name;
        TfsCustomVariable* Symbol = nullptr;
        TfsRTTIModule* Module = nullptr;
        bool Owned = true;
    };
    void Insert(Entry entry);
    void FreeEntry(Entry& entry);
    static void SymbolsChanged() { s_symbolsEpoch.fetch_add(1, std::memory_order_relaxed); }
    static inline std::atomic<std::uint64_t> s_symbolsEpoch {1};
    std::vector<Entry> m_symbols;
    std::vector<std::unique_ptr<TfsRTTIModule>> m_modules;
    std::vector<std::unique_ptr<TfsCustomEvent>> m_events;
    std::unique_ptr<TfsStatement> m_root;
    std::vector<TfsScriptWatcher*> m_watchers;
};

// A symbol found by name through a script and remembered: Find gives what FindSymbol gives,
// and looks the name up again only when asked through another script or for another name, or
// when the script's parent or any symbol table has changed since. Does not own the symbol.
class TfsSymbolRef {
public:
    // The symbol `name` finds from `script`, as FindSymbol finds it; nullptr when none.
    TfsCustomVariable* Find(const TfsScript& script, const std::string& name)
    {
        if (&script != m_script || script.ParentScript != m_parent || TfsScript::SymbolsEpoch() != m_epoch || name != m_name) [[unlikely]]
            Resolve(script, name);
        return m_symbol;
    }

private:
    void Resolve(const TfsScript& script, const std::string& name);
    const TfsScript* m_script = nullptr;
    const TfsScript* m_parent = nullptr;
    std::uint64_t m_epoch = 0;
    std::string m_name;
    TfsCustomVariable* m_symbol = nullptr;
};

inline void TfsStatement::Execute()
{
    if (m_entryCode && m_entryEpoch == OwnerScript->CodeEpoch) [[likely]]
        m_entry(m_entryCode);
    else
        CompileAndExecute();
}

// Deepest nesting of routine calls, and the most stack they may use between them.
constexpr int ScriptMaxCallDepth = 2000;
constexpr std::size_t ScriptMaxStackBytes = 3 * 1024 * 1024;

namespace detail {
// Routine calls nested now, and the stack address of the outermost one.
inline thread_local int CallDepth = 0;
inline thread_local std::uintptr_t StackBase = 0;
[[noreturn]] void StackOverflow();
}

// Raises the engine's stack-overflow error when routine calls nest too deeply; one per call.
class TfsCallDepthGuard {
public:
    [[gnu::always_inline]] TfsCallDepthGuard()
    {
        const auto here = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
        if (detail::CallDepth == 0)
            detail::StackBase = here;
        const std::uintptr_t base = detail::StackBase;
        const std::size_t used = base > here ? base - here : here - base;
        if (detail::CallDepth >= ScriptMaxCallDepth || used > ScriptMaxStackBytes) [[unlikely]]
            detail::StackOverflow();
        ++detail::CallDepth;
    }
    ~TfsCallDepthGuard() { --detail::CallDepth; }
    TfsCallDepthGuard(const TfsCallDepthGuard&) = delete;
    TfsCallDepthGuard& operator=(const TfsCallDepthGuard&) = delete;
};

namespace detail {
// Steps the running program may still take; -1 while no limit is in force.
inline thread_local std::int64_t StepsLeft = -1;
// Line handlers assigned and runs with a step limit going on, in the whole process: while
// there are none, statements neither report their lines nor count their steps.
inline std::atomic<int> StatementWatchers {0};
// Yield points left before the next look at the clock.
inline thread_local int CallsToClock = 1;
[[noreturn]] void StepLimitReached();
void LookAtClock(TfsScript& script);
}

// True while some script has a line handler or some run has a step limit.
inline bool StatementsWatched()
{
    return detail::StatementWatchers.load(std::memory_order_relaxed) > 0;
}

// Counts one step of the running program against its step limit.
inline void CountStep()
{
    std::int64_t& left = detail::StepsLeft;
    if (left < 0)
        return;
    if (left == 0)
        detail::StepLimitReached();
    --left;
}

// Clock time, at the most, that a running program keeps its host from its messages before
// the host's OnYield is called.
constexpr int YieldIntervalMs = 50;
// A loop pass or a routine call of `script`. Cheap: only every so many calls is the clock read
// (the platform's performance counter), the spacing adapting to how long the calls take; when
// a run is executing and YieldIntervalMs have passed since the host last handled its messages,
// the OnYield of the first script up the chain from `script` is called. True when the clock
// was read, so that the host may have stopped the run.
inline bool YieldPoint(TfsScript& script)
{
    if (--detail::CallsToClock > 0)
        return false;
    detail::LookAtClock(script);
    return true;
}
// The host has just handled its messages: the next OnYield comes YieldIntervalMs from now at
// the earliest. Every outermost run starts the clock this way too.
void RestartYieldClock();

// Adds a call made each time an outermost run ends, however it ends: a host module frees there
// what the run's scripts made and left to it. Calls run in the order added, must not raise, and
// are never removed; adding one twice adds it once.
void AddRunEndHandler(void (*handler)());

// The second step of a compile: builds the parser's intermediate document into the program
// script (symbols, statements, expressions). The first failure goes to the program's
// ErrorMessage, ErrorPosition and ErrorUnitName; what was built before it stays.
void IntermediateToProgram(TfsILParser& parser);
// Builds a designator that was left unresolved at compile time from its intermediate source,
// in `script`, with declarations required; raises the compile message when that fails, and the
// platform's conversion error ("Could not convert variant of type (Null) into type (Dispatch)",
// "Variant is not an array" before an index) when a Variant on the path still holds nothing.
std::unique_ptr<TfsDesignator> BuildDeferredDesignator(const TfsXMLItem& source, TfsScript& script);

// Upper case of an 8-bit name, the key of symbol lookups.
std::string UpperName(std::string_view name);

}
