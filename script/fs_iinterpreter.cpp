// The script object: symbol table, compile, run, stop, evaluation, variable access, library
// attachment and the declaration services of host modules.
#include "script/fs_iinterpreter.h"

#include "platform/Messages.h"
#include "platform/Rtl.h"
#include "script/fs_iconst.h"
#include "script/fs_ievents.h"
#include "script/fs_iexpression.h"
#include "script/fs_iilparser.h"
#include "script/fs_isysrtti.h"

#include <algorithm>

namespace fs {

namespace {

bool g_finalised = false;
TfsScript* g_globalScript = nullptr;

// At the end of the program the global unit is no longer handed out. Its memory is left to
// the process: its modules belong to other units whose own static state may already be gone
// by then, so running their destructors here could touch freed objects.
struct Finaliser {
    ~Finaliser() { g_finalised = true; }
};
Finaliser g_finaliser;

// Counts the RunScript calls nested on this thread, of whichever scripts. RunScript sees 0 and
// takes itself for the outermost run, and LookAtClock calls no OnYield while it is 0.
thread_local int g_runDepth = 0;

std::vector<void (*)()>& RunEndHandlers()
{
    // Allocated once and deliberately not deleted, so the list outlives the destruction of static
    // objects and a late run can still walk it.
    static auto* handlers = new std::vector<void (*)()>;
    return *handlers;
}

// Yield points: the calls between two looks at the clock, and the counter's values at the
// last look and when the host last handled its messages.
thread_local int g_callsPerLook = 1;
thread_local std::int64_t g_lastLook = 0;
thread_local std::int64_t g_lastMessages = 0;
// Bounds the doubling in LookAtClock, so a program whose calls suddenly turn slow reaches the
// clock after at most 1024 more of them.
constexpr int kMaxCallsPerLook = 1024;

} // namespace

std::atomic<int> TfsRunLineHandler::s_assigned {0};

void TfsRunLineHandler::Count(int change)
{
    // Two counters move together: s_assigned answers AnyAssigned, while StatementWatchers is
    // shared with runs under a step limit and decides whether statements report and count at all.
    s_assigned.fetch_add(change, std::memory_order_relaxed);
    detail::StatementWatchers.fetch_add(change, std::memory_order_relaxed);
}

TfsRunLineHandler::~TfsRunLineHandler()
{
    // A script destroyed with its handler still set must be counted out here, or StatementsWatched
    // would stay true for the rest of the process.
    if (m_handler)
        Count(-1);
}

TfsRunLineHandler& TfsRunLineHandler::operator=(TfsRunLineEvent handler)
{
    // The count follows the change between empty and set, not the assignment: replacing one
    // handler by another leaves it alone, and so does assigning an empty one to an empty slot.
    const bool had = static_cast<bool>(m_handler);
    m_handler = std::move(handler);
    const bool has = static_cast<bool>(m_handler);
    if (has != had)
        Count(has ? 1 : -1);
    return *this;
}

TfsRunLineEvent TfsRunLineHandler::Take()
{
    TfsRunLineEvent handler = std::move(m_handler);
    // A moved-from std::function is left in an unspecified state, so it is emptied explicitly;
    // otherwise operator bool and the destructor could still see a handler and count it out twice.
    m_handler = nullptr;
    if (handler)
        Count(-1);
    return handler;
}

std::atomic<int> TfsValueHook::s_set {0};

TfsValueHook::~TfsValueHook()
{
    if (m_hook)
        s_set.fetch_sub(1, std::memory_order_relaxed);
}

TfsValueHook& TfsValueHook::operator=(TfsGetVariableValueEvent hook)
{
    // Counts as TfsRunLineHandler does, on the change between empty and set. DeclareVariable
    // assigns the script's OnGetVarValue even when that is empty, which therefore costs nothing.
    const bool had = static_cast<bool>(m_hook);
    m_hook = std::move(hook);
    const bool has = static_cast<bool>(m_hook);
    if (has != had)
        s_set.fetch_add(has ? 1 : -1, std::memory_order_relaxed);
    return *this;
}

// Out of line, so that the countdown in YieldPoint stays a few instructions.
[[gnu::noinline, gnu::cold]] void detail::LookAtClock(TfsScript& script)
{
    const std::int64_t now = qv::QueryPerformanceCounter();
    // With a counter of 10,000,000 ticks a second this gives 10,000 ticks per millisecond, and the
    // target below becomes 2,500. Both are held at 1 or more, so a coarse counter cannot make the
    // divisor or the target zero.
    const std::int64_t ticksPerMs = std::max<std::int64_t>(qv::QueryPerformanceFrequency() / 1000, 1);
    // About four looks a millisecond: more calls between looks while calls are quick, fewer
    // (down to every call) as soon as they are slow.
    const std::int64_t target = std::max<std::int64_t>(ticksPerMs / 4, 1);
    const std::int64_t sinceLook = now - g_lastLook;
    g_lastLook = now;
    // With a target of 2,500 ticks, a gap under 1,250 doubles the spacing and one over 5,000
    // scales it down: 64 calls that took 10,000 ticks become 64 * 2500 / 10000 = 16. Gaps in
    // between keep the spacing, so it does not swing at each look.
    if (sinceLook < target / 2)
        g_callsPerLook = std::min(g_callsPerLook * 2, kMaxCallsPerLook);
    else if (sinceLook > target * 2)
        g_callsPerLook = int(std::max<std::int64_t>(g_callsPerLook * target / sinceLook, 1));
    // Reloads the countdown that YieldPoint has just brought to zero. This comes before the early
    // return, since the spacing applies whether or not the host is called.
    detail::CallsToClock = g_callsPerLook;
    if (g_runDepth == 0 || now - g_lastMessages < YieldIntervalMs * ticksPerMs)
        return;
    // The nearest handler up the chain is called and the search ends there, but it is given the
    // script that reached the yield point, not the one that owns the handler.
    for (TfsScript* s = &script; s; s = s->ParentScript) {
        if (s->OnYield) {
            s->OnYield(script);
            break;
        }
    }
    // The time the host took is not the program's.
    RestartYieldClock();
}

std::vector<TfsRTTIModuleClass>& LibraryModuleClasses()
{
    // Built on first use, so a registration made from another unit's static initialiser already
    // finds the list. Attaching reads the list at that moment; a class added later does not reach
    // scripts that are already attached.
    static std::vector<TfsRTTIModuleClass> classes{&CreateModule<TfsSysFunctions>};
    return classes;
}

TfsScript* GlobalScript()
{
    if (!g_globalScript && !g_finalised) {
        // The pointer is set before the modules are attached, so a module constructor that asks
        // for GlobalScript gets the unit being filled instead of starting a second one.
        g_globalScript = new TfsScript();
        g_globalScript->AttachLibraryModules();
    }
    return g_globalScript;
}

void FreeGlobalScript()
{
    delete g_globalScript;
    g_globalScript = nullptr;
}

void detail::StepLimitReached()
{
    throw EScriptAborted(SStepLimit);
}

void RestartYieldClock()
{
    // Both marks move: the last message time, to put off the next OnYield, and the last look, so
    // that time spent in the host is not taken for slow script calls when the spacing is next
    // adjusted.
    g_lastMessages = g_lastLook = qv::QueryPerformanceCounter();
}

void AddRunEndHandler(void (*handler)())
{
    auto& handlers = RunEndHandlers();
    if (handler && std::find(handlers.begin(), handlers.end(), handler) == handlers.end())
        handlers.push_back(handler);
}

// ---- Lifetime ---------------------------------------------------------------------------------

TfsScript::TfsScript()
    : m_root(std::make_unique<TfsStatement>(this, std::string(), std::string()))
{
    UnitSearchPaths.Add(std::string());
}

TfsScript::~TfsScript()
{
    // A watcher may take itself off while it is told.
    for (TfsScriptWatcher* watcher : std::vector<TfsScriptWatcher*>(m_watchers))
        watcher->ScriptDestroyed(*this);
    m_watchers.clear();
    // Order matters from here on: statements and event adapters go first because they refer to
    // symbols, then the script's own symbols, then the library's symbols and modules.
    ClearScript();
    DetachLibraryModules();
    m_root.reset();
    // Normally little is left by now. Entries remain when attaching the library failed part-way:
    // LibraryAttached is then still false, so DetachLibraryModules returned early, and ClearScript
    // keeps library entries.
    for (Entry& e : m_symbols)
        FreeEntry(e);
    m_symbols.clear();
    SymbolsChanged();
}

void TfsScript::AddWatcher(TfsScriptWatcher* watcher)
{
    if (std::find(m_watchers.begin(), m_watchers.end(), watcher) == m_watchers.end())
        m_watchers.push_back(watcher);
}

void TfsScript::RemoveWatcher(TfsScriptWatcher* watcher)
{
    std::erase(m_watchers, watcher);
}

// ---- Symbol table -----------------------------------------------------------------------------

void TfsScript::Insert(Entry entry)
{
    // The binary searches depend on the table staying sorted by upper-case key. The lower bound is
    // the place before any equal keys, which is what makes the newest of several duplicates the
    // one found.
    auto it = std::lower_bound(m_symbols.begin(), m_symbols.end(), entry.Key, [](const Entry& e, const std::string& key) { return e.Key < key; });
    m_symbols.insert(it, std::move(entry));
    SymbolsChanged();
}

void TfsScript::AddItem(const std::string& name, TfsCustomVariable* object)
{
    // The mark is 1 while AttachLibraryModules is at work and 0 otherwise. It is how ClearScript
    // later knows which symbols to keep and DetachLibraryModules which to free.
    object->LibraryMark = LibraryMark;
    Insert(Entry{UpperName(name), name, object, nullptr, true});
}

void TfsScript::AddReference(const std::string& name, TfsCustomVariable* object)
{
    // Entered as not owned, so FreeEntry drops the entry without deleting the object, which its
    // real owner must keep alive as long as the entry stands.
    Insert(Entry{UpperName(name), name, object, nullptr, false});
}

void TfsScript::AddEvent(std::unique_ptr<TfsCustomEvent> adapter)
{
    m_events.push_back(std::move(adapter));
}

void TfsScript::RemoveItem(TfsCustomVariable* object)
{
    // Removes the object under whatever names it was entered, by a scan of the whole table.
    // Ownership taken by AddItem passes back to the caller.
    std::erase_if(m_symbols, [object](const Entry& e) { return e.Symbol == object; });
    SymbolsChanged();
}

void TfsScript::FreeEntry(Entry& entry)
{
    if (entry.Owned)
        delete entry.Symbol;
    // Cleared because the destructor frees entries while they still stand in the table. The epoch
    // then moves, so a TfsSymbolRef holding the freed symbol looks it up again.
    entry.Symbol = nullptr;
    SymbolsChanged();
}

TfsCustomVariable* TfsScript::GetItem(int index) const
{
    if (index < 0 || index >= GetItemCount())
        return nullptr;
    return m_symbols[static_cast<std::size_t>(index)].Symbol;
}

const std::string& TfsScript::GetItemName(int index) const
{
    static const std::string none;
    if (index < 0 || index >= GetItemCount())
        return none;
    return m_symbols[static_cast<std::size_t>(index)].Name;
}

TfsCustomVariable* TfsScript::FindLocalSymbol(std::string_view name) const
{
    std::string key = UpperName(name);
    auto it = std::lower_bound(m_symbols.begin(), m_symbols.end(), key, [](const Entry& e, const std::string& k) { return e.Key < k; });
    // The lower bound may be the next larger name, so the key is compared as well. An empty name
    // can meet a module's entry, whose symbol is null, and so reads as not found.
    if (it != m_symbols.end() && it->Key == key)
        return it->Symbol;
    return nullptr;
}

TfsCustomVariable* TfsScript::FindSymbol(std::string_view name) const
{
    // Ends the walk after 100,000 scripts, so a parent chain that loops back on itself gives
    // nullptr instead of hanging.
    int guard = 0;
    for (const TfsScript* s = this; s && guard < 100000; s = s->ParentScript, ++guard)
        if (TfsCustomVariable* found = s->FindLocalSymbol(name))
            return found;
    return nullptr;
}

void TfsSymbolRef::Resolve(const TfsScript& script, const std::string& name)
{
    // Remembers everything that Find compares, and a failed lookup too: nullptr is given again
    // without a search until some symbol table changes.
    m_script = &script;
    m_parent = script.ParentScript;
    m_epoch = TfsScript::SymbolsEpoch();
    m_name = name;
    m_symbol = script.FindSymbol(name);
}

TfsClassVariable* TfsScript::FindClass(std::string_view name) const
{
    // The nearest symbol of the name decides. If it is not a class, the result is nullptr, even
    // when a class of that name exists further up the chain.
    return dynamic_cast<TfsClassVariable*>(FindSymbol(name));
}

void TfsScript::ClearScript()
{
    // Statements hold references to symbols; they go first.
    m_root->Clear();
    m_events.clear();
    std::vector<Entry> kept;
    std::vector<Entry> dropped;
    for (Entry& e : m_symbols) {
        if (e.Module || (e.Symbol && e.Symbol->LibraryMark == 1))
            kept.push_back(std::move(e));
        else
            dropped.push_back(std::move(e));
    }
    // The kept entries, still in sorted order, are put back before anything is freed, so a
    // symbol's destructor that looks at the table finds no entry about to die.
    m_symbols = std::move(kept);
    for (Entry& e : dropped)
        FreeEntry(e);
    ErrorPosition.clear();
    ErrorMessage.clear();
    ErrorUnitName.clear();
}

// ---- Compile and run --------------------------------------------------------------------------

bool TfsScript::CompileScript()
{
    ErrorMessage.clear();
    {
        TfsILParser parser(this);
        parser.LoadGrammar(SyntaxType);
        if (parser.SourceToIntermediate(ProgramText()))
            IntermediateToProgram(parser);
    }
    // Routines that ran while the program was being built (constant values, array bounds)
    // saw their statements as far as they went; their code is made anew.
    RenewCode(*this);
    // An empty message is the test of success, not the parser's result. A blank text that the
    // start rule does not match leaves no message, so it returns true with nothing built.
    if (ErrorMessage.empty()) {
        ErrorPosition.clear();
        return true;
    }
    return false;
}

void TfsScript::RunScript()
{
    // StopScript leaves its flags set when no run is there to consume them; without this reset the
    // new run would end at once.
    ExitPending = false;
    StopRequested = false;
    BreakPending = false;
    ContinuePending = false;
    RunsAsMain = true;
    bool outermost = g_runDepth == 0;
    std::int64_t savedSteps = detail::StepsLeft;
    bool limited = false;
    if (outermost) {
        // A nested run skips this and spends the outer budget: if 400 of 1000 steps are used, it
        // starts with 600 whatever its own StepLimit says. -1 turns counting off.
        detail::StepsLeft = StepLimit > 0 ? StepLimit : -1;
        limited = StepLimit > 0;
        // Statements count steps only while StatementsWatched is true, so a run with a limit
        // registers as a watcher even without a line handler. The Restore object takes it off
        // again.
        if (limited)
            detail::StatementWatchers.fetch_add(1, std::memory_order_relaxed);
        RestartYieldClock();
    }
    ++g_runDepth;
    struct Restore {
        TfsScript& script;
        bool outermost;
        bool limited;
        std::int64_t steps;
        ~Restore()
        {
            // This destructor also runs when the program raises, so flags, depth and step budget
            // are put back in either case. An exception leaving it would end the process, hence
            // the rule that run-end handlers must not raise.
            script.ExitPending = false;
            script.StopRequested = false;
            // A stray break or continue ends with the run.
            script.BreakPending = false;
            script.ContinuePending = false;
            // Lowered before the run-end handlers are called, so they already see the run as over.
            --g_runDepth;
            if (outermost)
                detail::StepsLeft = steps;
            if (limited)
                detail::StatementWatchers.fetch_sub(1, std::memory_order_relaxed);
            if (outermost)
                for (void (*handler)() : RunEndHandlers())
                    handler();
        }
    } restore{*this, outermost, limited, savedSteps};
    m_root->Execute();
}

void TfsScript::RenewCode(TfsScript& script)
{
    // Execute compares this count with the one its code was made at, and a difference makes it
    // compile again. Body scripts have counts of their own, so the routines are visited
    // recursively.
    ++script.CodeEpoch;
    for (Entry& e : script.m_symbols)
        if (auto* proc = dynamic_cast<TfsProcVariable*>(e.Symbol))
            RenewCode(proc->BodyScript());
}

void TfsScript::TerminateScriptTree(TfsScript& script)
{
    // Flags belong to one script object, and a routine's body is a separate one, so the request is
    // passed down through nested routines. Parent scripts are not touched.
    script.ExitPending = true;
    script.StopRequested = true;
    for (Entry& e : script.m_symbols)
        if (auto* proc = dynamic_cast<TfsProcVariable*>(e.Symbol))
            TerminateScriptTree(proc->BodyScript());
}

void TfsScript::NotifyLine(const std::string& unitName, const std::string& sourcePos)
{
    for (TfsScript* s = this; s; s = s->ParentScript) {
        if (s->OnRunLine) {
            s->OnRunLine(*this, unitName, sourcePos);
            return;
        }
    }
}

// ---- Variables by name ------------------------------------------------------------------------

qv::Variant TfsScript::ReadVariable(std::string_view name)
{
    if (TfsCustomVariable* symbol = FindSymbol(name))
        return symbol->ReadValue();
    return qv::Variant::Null();
}

void TfsScript::WriteVariable(std::string_view name, const qv::Variant& value)
{
    // The symbol found may belong to a parent script, and is then changed there. A new variable is
    // declared in this script only when the whole chain lacks the name.
    if (TfsCustomVariable* symbol = FindSymbol(name))
        symbol->AssignValue(value);
    else
        DeclareVariable(std::string(name), "Variant", value);
}

qv::Variant TfsScript::EvaluateExpression(std::string_view text)
{
    qv::Variant result = qv::Variant::Null();
    // Inside a routine the lookup starts at its body script, so the expression sees the routine's
    // parameters and local variables before the names of the main program.
    TfsScript* context = ActiveProcedureScript ? ActiveProcedureScript : this;
    auto temp = std::make_unique<TfsScript>();
    if (!context->LibraryAttached)
        temp->AttachLibraryModules();
    // Set after the library is attached: declaration services such as DeclareVariable and
    // DeclareClass skip names already visible, and the context's names would otherwise suppress
    // the library's.
    temp->ParentScript = context;
    temp->OnGetVarValue = context->OnGetVarValue;
    // The temporary script's lines would be reported up the parent chain to this handler, so it is
    // taken out during the evaluation. Restore frees the temporary script first and then puts the
    // handler back, also after an exception.
    TfsRunLineEvent savedRunLine = OnRunLine.Take();
    struct Restore {
        TfsScript& script;
        TfsRunLineEvent& saved;
        std::unique_ptr<TfsScript>& temp;
        ~Restore()
        {
            temp.reset();
            script.OnRunLine = std::move(saved);
        }
    } restore{*this, savedRunLine, temp};
    temp->SyntaxType = SyntaxType;
    std::string e(text);
    std::string program;
    // The text is wrapped in a function of the script's own language. In PascalScript "a + 1"
    // becomes "function fsEvaluateFUNC: Variant; begin Result := a + 1 end; begin end.".
    if (qv::SameText(SyntaxType, "PascalScript"))
        program = "function fsEvaluateFUNC: Variant; begin Result := " + e + " end; begin end.";
    else if (qv::SameText(SyntaxType, "C++Script"))
        program = "Variant fsEvaluateFUNC() { return " + e + "; } {}";
    else if (qv::SameText(SyntaxType, "BasicScript"))
        program = "function fsEvaluateFUNC\r\nreturn " + e + "\r\nend function";
    else if (qv::SameText(SyntaxType, "JScript"))
        program = "function fsEvaluateFUNC() { return (" + e + "); }";
    temp->Lines.SetText(program);
    if (temp->CompileScript()) {
        // Reading the symbol runs the function without going through RunScript, so an evaluation
        // made during a run leaves that run's flags alone and draws on its step budget.
        if (TfsCustomVariable* f = temp->FindLocalSymbol("fsEvaluateFUNC"))
            result = f->ReadValue();
    } else {
        result = qv::Variant(temp->ErrorMessage);
    }
    return result;
}

// ---- Library ------------------------------------------------------------------------------------

void TfsScript::AttachLibraryModules()
{
    if (LibraryAttached)
        return;
    LibraryMark = 1;
    // Puts the mark back even when a module constructor raises; symbols declared later would
    // otherwise pass for library symbols and survive ClearScript.
    struct Reset {
        int& mark;
        ~Reset() { mark = 0; }
    } reset{LibraryMark};
    for (TfsRTTIModuleClass make : LibraryModuleClasses()) {
        std::unique_ptr<TfsRTTIModule> module = make(*this);
        // The module constructor has already entered its symbols. This nameless entry stands for
        // the instance itself, sorts to the front of the table and has no symbol to free;
        // m_modules owns the module.
        Insert(Entry{std::string(), std::string(), nullptr, module.get(), true});
        m_modules.push_back(std::move(module));
    }
    LibraryAttached = true;
}

void TfsScript::DetachLibraryModules()
{
    if (!LibraryAttached)
        return;
    std::vector<Entry> kept;
    std::vector<Entry> dropped;
    for (Entry& e : m_symbols) {
        if (e.Module || (e.Symbol && e.Symbol->LibraryMark == 1))
            dropped.push_back(std::move(e));
        else
            kept.push_back(std::move(e));
    }
    m_symbols = std::move(kept);
    // Symbols are freed while the modules still live, since their handlers may refer to them.
    // Statements are not cleared here, so a caller must first drop those that use library symbols.
    for (Entry& e : dropped)
        FreeEntry(e);
    m_modules.clear();
    LibraryAttached = false;
}

// ---- Declaration services -------------------------------------------------------------------

TfsClassVariable* TfsScript::DeclareClass(const TfsHostClass* hostClass, const std::string& className, const std::string& ancestor)
{
    if (FindSymbol(className))
        return nullptr;
    auto* cls = new TfsClassVariable(hostClass, className, ancestor);
    cls->OwnerScript = this;
    AddItem(className, cls);
    // The default property is copied once, so the ancestor must be declared with it beforehand.
    // The inequality test covers a class that names itself as ancestor, as the lookup then finds
    // the new entry.
    if (TfsClassVariable* parent = FindClass(ancestor))
        if (parent != cls)
            cls->DefaultProperty = parent->DefaultProperty;
    return cls;
}

TfsCustomVariable* TfsScript::DeclareConstant(const std::string& name, const std::string& typeName, const qv::Variant& value)
{
    // A visible symbol of that name, here or in a parent, is returned as it stands; the given type
    // and value are ignored.
    if (TfsCustomVariable* existing = FindSymbol(name))
        return existing;
    auto* v = new TfsVariable(name, TypeOfName(typeName, *this), typeName);
    v->AssignValue(value);
    // Set after the value is assigned, because a read-only symbol does not take one.
    v->ReadOnly = true;
    AddItem(name, v);
    return v;
}

namespace {

std::vector<std::string> SplitNames(std::string_view names)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    // The test includes the end position, so text after the last comma counts even when empty: "a,
    // b," gives "a", "b" and an empty name, and an empty list gives one empty name.
    while (start <= names.size()) {
        std::size_t comma = names.find(',', start);
        result.push_back(qv::Trim(names.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start)));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return result;
}

} // namespace

void TfsScript::DeclareEnum(const std::string& typeName, std::string_view names)
{
    AddItem(typeName, new TfsVariable(typeName, fvtEnum, typeName));
    int i = 0;
    for (const std::string& name : SplitNames(names)) {
        auto* v = new TfsVariable(name, fvtEnum, typeName);
        // Values follow the order of the names from 0: "a, b, c" gives 0, 1 and 2. They are stored
        // directly, without the conversion that AssignValue makes.
        v->StoredValue = qv::Variant(i++);
        v->ReadOnly = true;
        AddItem(name, v);
    }
}

void TfsScript::DeclareFlagEnum(const std::string& typeName, std::string_view names)
{
    AddItem(typeName, new TfsVariable(typeName, fvtEnum, typeName));
    int i = 0;
    for (const std::string& name : SplitNames(names)) {
        auto* v = new TfsVariable(name, fvtEnum, typeName);
        // One bit per name: 1, 2, 4 and so on up to 1 << 30 for the 31st. Later names get 0, as
        // the next bit would not fit a positive 32-bit integer.
        v->StoredValue = qv::Variant(i < 31 ? (1 << i) : 0);
        ++i;
        v->ReadOnly = true;
        AddItem(name, v);
    }
}

TfsMethodHelper* TfsScript::DeclareMethodEx(std::string_view declaration, const std::string& category, TfsHostCallHelperEvent handler, const std::string& description, int routineId)
{
    // The declaration is read in the constructor, which raises for bad text before anything enters
    // the table. The symbol's name comes from that text, and an existing name is not checked, so
    // the newer routine hides the older one.
    auto* method = new TfsMethodHelper(declaration, *this);
    method->HandlerEx = std::move(handler);
    method->CategoryText = category;
    method->DescriptionText = description.empty() ? method->SymbolName : description;
    method->RoutineId = routineId;
    AddItem(method->SymbolName, method);
    return method;
}

TfsMethodHelper* TfsScript::DeclareMethod(std::string_view declaration, const std::string& category, TfsHostCallEvent handler, const std::string& description, int routineId)
{
    auto* method = new TfsMethodHelper(declaration, *this);
    method->Handler = std::move(handler);
    method->CategoryText = category;
    method->DescriptionText = description.empty() ? method->SymbolName : description;
    method->RoutineId = routineId;
    AddItem(method->SymbolName, method);
    return method;
}

TfsCustomVariable* TfsScript::DeclareObject(const std::string& name, void* object, const TfsHostClass* hostClass)
{
    std::string className = hostClass ? hostClass->ClassName() : std::string("TObject");
    // The object is registered before the name is looked up, so it has a handle even when an
    // existing symbol is returned unchanged. A null object gives handle 0.
    return DeclareVariable(name, className, qv::Variant(ObjectTable().Register(object, hostClass)));
}

TfsCustomVariable* TfsScript::DeclareVariable(const std::string& name, const std::string& typeName, const qv::Variant& value)
{
    if (TfsCustomVariable* existing = FindSymbol(name))
        return existing;
    // A value the type cannot take raises before the variable is the script's: it goes with it.
    auto v = std::make_unique<TfsVariable>(name, TypeOfName(typeName, *this), typeName);
    v->AssignValue(value);
    // The hook is copied at declaration; changing OnGetVarValue later does not affect variables
    // that already exist.
    v->ValueHook = OnGetVarValue;
    TfsVariable* declared = v.get();
    AddItem(name, v.release());
    return declared;
}

void TfsScript::DeclareType(const std::string& name, TfsVarType type)
{
    if (FindSymbol(name))
        return;
    AddItem(name, new TfsTypeVariable(name, type, std::string()));
}

// ---- Name lookup for the tools ------------------------------------------------------------------

bool TfsScript::FindSymbolType(std::string_view name, TfsVarType& type) const
{
    if (TfsCustomVariable* symbol = FindSymbol(name)) {
        type = symbol->DeclaredType;
        return true;
    }
    return false;
}

qv::Variant TfsScript::FindSymbolValue(std::string_view name) const
{
    // Reading can have effects although this method is const: a script routine is run, and a class
    // name alone makes a new instance.
    if (TfsCustomVariable* symbol = FindSymbol(name))
        return symbol->ReadValue();
    return qv::Variant::Null();
}

bool TfsScript::ClassInheritsFrom(std::string_view ancestor, std::string_view descendant) const
{
    TfsClassVariable* a = FindClass(ancestor);
    TfsClassVariable* d = FindClass(descendant);
    if (!a || !d)
        return false;
    if (a == d)
        return true;
    // When both have host classes, their real ancestry decides and the declared ancestor names are
    // not consulted.
    if (a->HostClass && d->HostClass)
        return d->HostClass->InheritsFrom(a->HostClass);
    // Without host classes, follow the declared ancestor names.
    for (int guard = 0; d && guard < 256; ++guard) {
        if (d == a)
            return true;
        // Climbs by name: with C declared under B and B under A, asking whether C inherits from A
        // visits C, B, then A. An unknown ancestor ends the walk, and the guard ends it after 256
        // steps if the names form a circle.
        d = d->AncestorName.empty() ? nullptr : FindClass(d->AncestorName);
    }
    return false;
}

}
