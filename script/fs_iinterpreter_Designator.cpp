// Designators: name paths walked step by step, the three short paths, and deferred paths
// built at their first use.
#include "script/fs_iinterpreter.h"

#include "script/fs_icode.h"
#include "script/fs_iconst.h"
#include "script/fs_iexpression.h"
#include "script/fs_xml.h"

namespace fs {

// Reads and writes script values through a path of steps, each holding a symbol and its arguments.
// SettleKind sorts a path into kind 1, 2 or 3, or leaves it 0, and ReadValue and AssignValue
// switch on that number: the three kinds go straight to their target, while 0 goes through Walk.
// Both first build a path that still has a deferred source. SettleKind has to run after the steps
// change, because Walk and the switches trust the flags and pointers it caches.
TfsDesignatorItem::TfsDesignatorItem() = default;
TfsDesignatorItem::~TfsDesignatorItem() = default;

TfsDesignator::TfsDesignator(TfsScript* script)
    : TfsCustomVariable(std::string(), fvtVariant, std::string())
    , OwnerScript(script)
{
}

TfsDesignator::~TfsDesignator() = default;

TfsDesignatorItem& TfsDesignator::AddStep()
{
    m_steps.push_back(std::make_unique<TfsDesignatorItem>());
    return *m_steps.back();
}

void TfsDesignator::InsertStep(int index, std::unique_ptr<TfsDesignatorItem> step)
{
    // The index must lie between 0 and the step count; the count itself appends. The cached kind
    // is not updated here.
    m_steps.insert(m_steps.begin() + index, std::move(step));
}

void TfsDesignator::SettleKind()
{
    // The casts are done once here, so Walk only tests flags. A step without a symbol gets false
    // and null.
    for (auto& step : m_steps) {
        TfsCustomVariable* s = step->StepSymbol;
        step->IsHelper = dynamic_cast<TfsCustomHelper*>(s) != nullptr;
        step->Routine = dynamic_cast<TfsProcVariable*>(s);
        step->IsDesignator = dynamic_cast<TfsDesignator*>(s) != nullptr;
    }
    // Cleared before the early returns, so a path that is empty or ends in a step without a symbol
    // keeps kind 0 and no pointers from an earlier settling.
    DesignatorKind = 0;
    Target = nullptr;
    IndexSource = nullptr;
    IndexStep = nullptr;
    if (m_steps.empty())
        return;
    TfsCustomVariable* last = m_steps.back()->StepSymbol;
    if (!last)
        return;
    DeclaredType = last->DeclaredType;
    DeclaredTypeName = last->DeclaredTypeName;
    ReadOnly = last->ReadOnly;
    // A constructor yields an object, so the path is typed as a class, and the type name comes
    // from the step before it. With a single step the constructor's own type name stays.
    if (DeclaredType == fvtConstructor) {
        DeclaredType = fvtClass;
        if (m_steps.size() >= 2 && m_steps[m_steps.size() - 2]->StepSymbol)
            DeclaredTypeName = m_steps[m_steps.size() - 2]->StepSymbol->DeclaredTypeName;
    }
    TfsCustomVariable* first = m_steps.front()->StepSymbol;
    auto* variable = dynamic_cast<TfsVariable*>(first);
    if (m_steps.size() == 1 && variable) {
        DesignatorKind = 1;
        Target = variable;
    } else if (m_steps.size() == 2 && dynamic_cast<TfsStringVariable*>(first) && !m_steps[1]->Args.empty()) {
        // Only the first argument serves as the index. IndexSource points into the step, which
        // must therefore outlive this kind.
        DesignatorKind = 2;
        Target = first;
        IndexSource = m_steps[1]->Args.front().get();
    } else if (m_steps.size() == 2 && variable && variable->DeclaredType == fvtArray && variable->Target
        && m_steps[1]->StepSymbol == variable->Target) {
        // The second step must be the very symbol the array variable holds as its Target,
        // otherwise the path stays 0 and is walked.
        DesignatorKind = 3;
        Target = variable;
        IndexSource = variable->Target;
        IndexStep = m_steps[1].get();
    }
}

void TfsDesignator::TakeOver(TfsDesignator& other)
{
    // Swapping moves ownership of the steps without moving the steps themselves, so IndexSource
    // and IndexStep, copied below, still point at live objects.
    std::swap(m_steps, other.m_steps);
    DesignatorKind = other.DesignatorKind;
    IndexSource = other.IndexSource;
    IndexStep = other.IndexStep;
    DeclaredType = other.DeclaredType;
    DeclaredTypeName = other.DeclaredTypeName;
    ReadOnly = other.ReadOnly;
    Target = other.Target;
    // This replaces the path's own source, so if the other path carries none, later reads and
    // writes skip the build.
    DeferredSource = std::move(other.DeferredSource);
}

void TfsDesignator::ResolveDeferred()
{
    // The source stays until a build succeeds: a path whose build raises raises again at its
    // next use instead of being left as its bare prefix.
    std::unique_ptr<TfsDesignator> built = BuildDeferredDesignator(*DeferredSource, *OwnerScript);
    TakeOver(*built);
}

qv::Variant TfsDesignator::ReadValue()
{
    if (DeferredSource)
        ResolveDeferred();
    switch (DesignatorKind) {
    case 1:
        return Target->ReadValue();
    case 2: {
        auto* text = static_cast<TfsStringVariable*>(Target);
        std::int64_t index = IndexSource->ReadValue().AsInt64();
        // Positions count from 1: for "abc", 3 reads Text[2], 'c', while 0 and 4 raise. Testing
        // for less than 1 first keeps a negative index from becoming a huge unsigned number.
        if (index < 1 || static_cast<std::uint64_t>(index) > text->Text.size())
            throw ERangeError(SRangeError);
        return qv::Variant(std::string(1, text->Text[static_cast<std::size_t>(index - 1)]));
    }
    case 3: {
        auto* helper = static_cast<TfsCustomHelper*>(IndexSource);
        // The helper is told which array it serves before it is read. Arguments beyond its
        // parameter count are ignored, and parameters without an argument keep their earlier
        // value.
        helper->ParentSymbol = Target;
        for (int i = 0; i < static_cast<int>(IndexStep->Args.size()) && i < helper->ParamCount(); ++i)
            helper->Param(i)->AssignValue(IndexStep->Args[static_cast<std::size_t>(i)]->ReadValue());
        return helper->ReadValue();
    }
    default:
        return Walk(nullptr);
    }
}

void TfsDesignator::AssignValue(const qv::Variant& value)
{
    if (DeferredSource)
        ResolveDeferred();
    switch (DesignatorKind) {
    case 1:
        Target->AssignValue(value);
        return;
    case 2: {
        auto* text = static_cast<TfsStringVariable*>(Target);
        std::int64_t index = IndexSource->ReadValue().AsInt64();
        if (index < 1 || static_cast<std::uint64_t>(index) > text->Text.size())
            throw ERangeError(SRangeError);
        // One character is replaced and the length never changes: storing "xyz" at 2 in "abc"
        // gives "axc". An empty string leaves the text as it was.
        std::string c = qv::VarToStr(value);
        if (!c.empty())
            text->Text[static_cast<std::size_t>(index - 1)] = c[0];
        return;
    }
    case 3: {
        auto* helper = static_cast<TfsCustomHelper*>(IndexSource);
        helper->ParentSymbol = Target;
        for (int i = 0; i < static_cast<int>(IndexStep->Args.size()) && i < helper->ParamCount(); ++i)
            helper->Param(i)->AssignValue(IndexStep->Args[static_cast<std::size_t>(i)]->ReadValue());
        helper->AssignValue(value);
        return;
    }
    default:
        Walk(&value);
        return;
    }
}

// A routine's variables and parameters live in the symbols of its body script, so a nested call of
// the same routine would overwrite them. Items of other types are not recorded.
void code::RecursionSaver::Save(TfsProcVariable& routine)
{
    TfsScript& body = routine.BodyScript();
    int count = body.GetItemCount();
    for (int i = 0; i < count; ++i) {
        TfsCustomVariable* s = body.GetItem(i);
        if (dynamic_cast<TfsVariable*>(s) || dynamic_cast<TfsParamItem*>(s))
            m_saved.emplace_back(s, s->RawValue());
    }
}

void code::RecursionSaver::Restore()
{
    for (auto& [symbol, value] : m_saved)
        symbol->SetRawValue(value);
}

// A null value means read. Otherwise the steps before the last are read and the last is assigned,
// and the result is what the preceding step gave, or Null for a single step.
qv::Variant TfsDesignator::Walk(const qv::Variant* value)
{
    qv::Variant current = qv::Variant::Null();
    TfsCustomVariable* previous = nullptr;
    std::size_t count = m_steps.size();
    for (std::size_t index = 0; index < count; ++index) {
        TfsDesignatorItem& step = *m_steps[index];
        TfsCustomVariable* s = step.StepSymbol;
        bool last = index + 1 == count;
        if (step.IsDesignator) {
            previous = s;
            current = s->ReadValue();
            continue;
        }
        // Has to come before the parameters are assigned below, which would overwrite the values
        // of a call still in progress.
        code::RecursionSaver saver(step.Routine);
        int params = s->ParamCount();
        if (params > 0) {
            int argCount = static_cast<int>(step.Args.size());
            if (argCount > params)
                argCount = params;
            // Arguments are all evaluated before any is assigned, so that f(x, f(y, z)) keeps
            // the outer call's first argument.
            qv::Variant inlineValues[8];
            std::vector<qv::Variant> heapValues;
            qv::Variant* values = inlineValues;
            if (argCount > 8) {
                heapValues.resize(static_cast<std::size_t>(argCount));
                values = heapValues.data();
            }
            for (int i = 0; i < argCount; ++i) {
                TfsExpression* arg = step.Args[static_cast<std::size_t>(i)].get();
                // A macro routine receives the argument's source text, and the argument is not
                // evaluated here.
                values[i] = s->MacroRoutine ? qv::Variant(arg->SourceText) : arg->ReadValue();
            }
            for (int i = 0; i < argCount; ++i)
                s->Param(i)->AssignValue(values[i]);
        }
        if (step.IsHelper) {
            auto* helper = static_cast<TfsCustomHelper*>(s);
            // Set after the arguments are evaluated, since an argument may itself pass through the
            // same helper. A first step gets a null parent and a Null incoming value.
            helper->ParentSymbol = previous;
            helper->IncomingValue = current;
            helper->OwnerScript = OwnerScript;
        }
        previous = s;
        if (value && last) {
            s->AssignValue(*value);
        } else {
            // A middle step's result feeds the next step, so it is always wanted; the last step
            // follows the path's own flag.
            s->ResultWanted = !last || ResultWanted;
            current = s->ReadValue();
        }
        // By-reference parameters are copied back into their argument expressions after the call:
        // if a parameter began as 1 and the routine left 5 in it, the argument is assigned 5.
        for (int i = 0; i < params && i < static_cast<int>(step.Args.size()); ++i)
            if (s->Param(i)->ByReference)
                step.Args[static_cast<std::size_t>(i)]->AssignValue(s->Param(i)->StoredValue);
    }
    return current;
}

}
