// Compiles built statements and expressions into closure-threaded code and runs it. Names
// were resolved to symbols by the builder; the code reads and writes the symbols' own value
// slots, combines 32-bit integers and doubles inline, and leaves every other case to the
// variant operations and to the symbols' own ReadValue and AssignValue, so that it does what
// the built objects describe, step by step.
#include "script/fs_icode.h"

#include "platform/Rtl.h"
#include "script/fs_iconst.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <typeinfo>

namespace fs::code {

namespace {

// ---- Shared steps -------------------------------------------------------------------------------

// ReportLine, skipped at once while no script has a line handler.
inline void Report(TfsStatement& statement)
{
    if (TfsRunLineHandler::AnyAssigned()) [[unlikely]]
        statement.OwnerScript->NotifyLine(statement.StatementUnit, statement.StatementPos);
}

// ReportLine and the stop test of a statement that acts, out of line: true when it must not
// act; else one step is counted.
[[gnu::noinline]] bool WatchedStep(TfsStatement& statement)
{
    Report(statement);
    if (statement.OwnerScript->StopRequested)
        return true;
    CountStep();
    return false;
}

// Some run flag of the script is set: break, continue, exit or stop.
[[gnu::always_inline]] inline bool AnyRunFlag(const TfsScript& script)
{
    static_assert(sizeof(TfsRunFlags) == sizeof(std::uint32_t));
    std::uint32_t flags;
    std::memcpy(&flags, static_cast<const TfsRunFlags*>(&script), sizeof flags);
    return flags != 0;
}

// After each pass of a loop body: true when the loop must be left.
inline bool LeaveLoop(TfsScript& script)
{
    if (AnyRunFlag(script)) [[unlikely]] {
        if (script.BreakPending || script.ExitPending)
            return true;
        script.ContinuePending = false;
    }
    if (StatementsWatched()) [[unlikely]]
        CountStep();
    // No exit is pending here; only the host, called at the yield point, may stop the run.
    return YieldPoint(script) && script.ExitPending;
}

// The code of a statement list: its items and the script whose flags it tests.
struct ListCode {
    TfsScript* Script = nullptr;
    std::vector<const Stmt*> Items;
    // The item of a list of one.
    const Stmt* Single = nullptr;
};

// Each item while no stop is requested, leaving after a pending break, continue or exit (a
// lone item leaves the list whatever it leaves pending).
inline void RunList(const ListCode& list)
{
    TfsScript& script = *list.Script;
    if (const Stmt* single = list.Single) {
        if (!script.StopRequested)
            single->Run();
        return;
    }
    if (script.StopRequested)
        return;
    // A flag set by an item ends the list: a stop before the next item, the others after it.
    for (const Stmt* item : list.Items) {
        item->Run();
        if (AnyRunFlag(script))
            break;
    }
}

// A scratch value for a node's RunNumber on a hot path: its destructor is left out inline while
// it holds a number or nothing, the common case, which owns no payload.
class NumberScratch {
public:
    NumberScratch() { new (&Value) Variant(); }
    ~NumberScratch()
    {
        if (Value.VarType() > qv::varDouble) [[unlikely]]
            Value.~Variant();
    }
    NumberScratch(const NumberScratch&) = delete;
    NumberScratch& operator=(const NumberScratch&) = delete;
    union {
        Variant Value;
    };
};

// The value of an expression as an integer, as the loops take their bounds.
inline std::int32_t IntegerOf(const Variant& value)
{
    return value.VarType() == qv::varInteger ? IntOf(Bits(value)) : value.AsInteger();
}

// ---- Expression nodes -----------------------------------------------------------------------------

// The number of an operand that reads no code, through its node's TryNumber; NoNumber when it
// has none or a variable has a value hook (its reads run code then).
[[gnu::always_inline]] inline Number PureNumber(const Operand& operand)
{
    if (!operand.HasNumber() || TfsValueHook::AnySet()) [[unlikely]]
        return NoNumber();
    return operand.Node->TryNumber(operand.Node);
}

// A leaf read in place, as its operand reads it.
struct LeafExpr : Expr {
    LeafExpr(EvalFn eval, const Variant* value)
        : Expr(eval)
        , Value(value)
    {
    }
    const Variant* Value;
};

// The number of a slot that holds an Integer or a Double; NoNumber else.
Number SlotNumber(const Expr* self)
{
    return NumberIn(*static_cast<const LeafExpr*>(self)->Value);
}

template <VarTypeCode Type>
Number TypedSlotNumber(const Expr* self)
{
    const Variant& value = *static_cast<const LeafExpr*>(self)->Value;
    return value.VarType() == Type ? Number {Type, Bits(value)} : NoNumber();
}

struct ConstExpr final : LeafExpr {
    explicit ConstExpr(Variant value)
        : LeafExpr(&Evaluate, &Value)
        , Value(std::move(value))
    {
        if (Value.VarType() == qv::varInteger)
            Kind = NumberKind::Int;
        else if (Value.VarType() == qv::varDouble)
            Kind = NumberKind::Double;
        if (Kind != NumberKind::None)
            TryNumber = &SlotNumber;
    }
    static const Variant* Evaluate(const Expr* self, Variant&) { return &static_cast<const ConstExpr*>(self)->Value; }
    Variant Value;
};

// A variable (TfsVariable) read in its slot, or through ReadValue while a value hook is set.
// A variable declared Integer or Double holds that kind once it has been assigned, which its
// number checks before it trusts it.
struct VariableExpr final : LeafExpr {
    explicit VariableExpr(TfsCustomVariable* variable)
        : LeafExpr(&Evaluate, &variable->StoredValue)
        , Variable(variable)
    {
        switch (variable->DeclaredType) {
        case fvtInt:
            Kind = NumberKind::Int;
            TryNumber = &TypedSlotNumber<qv::varInteger>;
            break;
        case fvtFloat:
            Kind = NumberKind::Double;
            TryNumber = &TypedSlotNumber<qv::varDouble>;
            break;
        default:
            Kind = NumberKind::Any;
            TryNumber = &SlotNumber;
            break;
        }
    }
    static const Variant* Evaluate(const Expr* self, Variant& scratch)
    {
        TfsCustomVariable* v = static_cast<const VariableExpr*>(self)->Variable;
        if (v->ValueHook) [[unlikely]] {
            scratch = v->ReadValue();
            return &scratch;
        }
        return &v->StoredValue;
    }
    TfsCustomVariable* Variable;
};

// A symbol whose ReadValue is its stored value (a parameter: it keeps what it is given).
struct SlotExpr final : LeafExpr {
    explicit SlotExpr(TfsCustomVariable* symbol)
        : LeafExpr(&Evaluate, &symbol->StoredValue)
    {
        Kind = NumberKind::Any;
        TryNumber = &SlotNumber;
    }
    static const Variant* Evaluate(const Expr* self, Variant&) { return static_cast<const SlotExpr*>(self)->Value; }
};

// Anything else: the symbol's own ReadValue (string variables, designators, set constructors,
// "is").
struct ReadExpr final : Expr {
    explicit ReadExpr(TfsCustomVariable* symbol)
        : Expr(&Evaluate)
        , Symbol(symbol)
    {
    }
    static const Variant* Evaluate(const Expr* self, Variant& scratch)
    {
        scratch = static_cast<const ReadExpr*>(self)->Symbol->ReadValue();
        return &scratch;
    }
    TfsCustomVariable* Symbol;
};

template <Shape S>
[[gnu::always_inline]] inline const Variant* Fetch(const Operand& operand, Variant& scratch)
{
    if constexpr (S == Shape::Node) {
        return operand.Node->Run(scratch);
    } else if constexpr (S == Shape::Slot) {
        if (operand.Hooked && operand.Hooked->ValueHook) [[unlikely]] {
            scratch = operand.Hooked->ReadValue();
            return &scratch;
        }
        return operand.Value;
    } else {
        return operand.Value;
    }
}

// Fetch with the shape known only at run time.
[[gnu::always_inline]] inline const Variant* FetchAny(const Operand& operand, Variant& scratch)
{
    switch (operand.Form) {
    case Shape::Slot: return Fetch<Shape::Slot>(operand, scratch);
    case Shape::Const: return Fetch<Shape::Const>(operand, scratch);
    default: return Fetch<Shape::Node>(operand, scratch);
    }
}

// An arithmetic or comparison operator with an operand that may run code: numbers inline,
// anything else by the variant rules. A number on the left is held by kind and bits while the
// right operand runs, so `scratch` serves both operands.
template <TfsOpCode Op, Shape L, Shape R>
[[gnu::always_inline]] inline const Variant* NumericValue(const Expr* self, Variant& scratch)
{
    auto* node = static_cast<const BinaryExpr*>(self);
    const Variant* left = Fetch<L>(node->Left, scratch);
    const Number a = NumberIn(*left);
    if (a.Type != kNoNumber) [[likely]] {
        const Variant* right = Fetch<R>(node->Right, scratch);
        const Number b = NumberIn(*right);
        if (b.Type != kNoNumber) [[likely]] {
            const Number result = NumberOp(Op, a, b);
            if (result.Type != kNoNumber) [[likely]] {
                SetNumber(scratch, result);
                return &scratch;
            }
        }
        Variant leftValue;
        SetNumber(leftValue, a);
        Variant value = OperatorValue(Op, false, leftValue, *right);
        scratch = std::move(value);
        return &scratch;
    }
    // The left value is kept as it is now, whatever the right operand's code changes.
    Variant leftValue = *left;
    Variant rightScratch;
    const Variant* right = Fetch<R>(node->Right, rightScratch);
    Variant value = OperatorValue(Op, false, leftValue, *right);
    scratch = std::move(value);
    return &scratch;
}

template <TfsOpCode Op, Shape L, Shape R>
const Variant* EvaluateNumeric(const Expr* self, Variant& scratch)
{
    return NumericValue<Op, L, R>(self, scratch);
}

// Fetch of an operand as a number: its number when it is an Integer or a Double, else NoNumber
// with `value` pointing at its value. A node with RunNumber gives its number without a variant,
// and `value` is nullptr then.
template <Shape S>
[[gnu::always_inline]] inline Number FetchNumber(const Operand& operand, Variant& scratch, const Variant*& value)
{
    if constexpr (S == Shape::Node) {
        if (const Expr::RunNumberFn run = operand.Node->RunNumber) {
            const Number n = run(operand.Node, scratch);
            value = n.Type == kNoNumber ? &scratch : nullptr;
            return n;
        }
    }
    value = Fetch<S>(operand, scratch);
    return NumberIn(*value);
}

// The value FetchNumber gave, as a variant: a number that stands in none is put in `scratch`.
[[gnu::always_inline]] inline const Variant& HeldValue(const Variant* value, Number n, Variant& scratch)
{
    if (value)
        return *value;
    SetNumber(scratch, n);
    return scratch;
}

// NumericValue as the RunNumber of an arithmetic operator whose operand runs code: the same
// operands read in the same order, the same value, given as a number when it is an Integer or a
// Double.
template <TfsOpCode Op, Shape L, Shape R>
Number RunNumeric(const Expr* self, Variant& scratch)
{
    auto* node = static_cast<const BinaryExpr*>(self);
    const Variant* left;
    const Number a = FetchNumber<L>(node->Left, scratch, left);
    if (a.Type != kNoNumber) [[likely]] {
        const Variant* right;
        const Number b = FetchNumber<R>(node->Right, scratch, right);
        if (b.Type != kNoNumber) [[likely]] {
            const Number result = NumberOp(Op, a, b);
            if (IsFastNumber(result.Type)) [[likely]]
                return result;
            if (result.Type != kNoNumber) {
                SetNumber(scratch, result);
                return NoNumber();
            }
        }
        // The left number is held by kind and bits, so `scratch` may hold the right value.
        const Variant& rightValue = HeldValue(right, b, scratch);
        Variant leftValue;
        SetNumber(leftValue, a);
        Variant value = OperatorValue(Op, false, leftValue, rightValue);
        scratch = std::move(value);
        return NoNumber();
    }
    // The left value is kept as it is now, whatever the right operand's code changes.
    Variant leftValue = *left;
    Variant rightScratch;
    const Variant* right;
    const Number b = FetchNumber<R>(node->Right, rightScratch, right);
    Variant value = OperatorValue(Op, false, leftValue, HeldValue(right, b, rightScratch));
    scratch = std::move(value);
    return NoNumber();
}

template <TfsOpCode Op>
Expr::RunNumberFn RunNumericOf(Shape left, Shape right)
{
    using S = Shape;
    static constexpr Expr::RunNumberFn table[3][3] = {
        {&RunNumeric<Op, S::Node, S::Node>, &RunNumeric<Op, S::Node, S::Slot>, &RunNumeric<Op, S::Node, S::Const>},
        {&RunNumeric<Op, S::Slot, S::Node>, &RunNumeric<Op, S::Slot, S::Slot>, &RunNumeric<Op, S::Slot, S::Const>},
        {&RunNumeric<Op, S::Const, S::Node>, &RunNumeric<Op, S::Const, S::Slot>, &RunNumeric<Op, S::Const, S::Const>},
    };
    return table[static_cast<int>(left)][static_cast<int>(right)];
}

// The RunNumber of an arithmetic operator over operands of these shapes; nullptr for any other
// operator.
Expr::RunNumberFn RunNumericFn(TfsOpCode op, Shape left, Shape right)
{
    switch (op) {
    case opPlus: return RunNumericOf<opPlus>(left, right);
    case opMinus: return RunNumericOf<opMinus>(left, right);
    case opMul: return RunNumericOf<opMul>(left, right);
    case opDivFloat: return RunNumericOf<opDivFloat>(left, right);
    case opDivInt: return RunNumericOf<opDivInt>(left, right);
    case opMod: return RunNumericOf<opMod>(left, right);
    default: return nullptr;
    }
}

template <TfsOpCode Op, Shape L, Shape R>
[[gnu::noinline]] bool TestNumericSlow(const Expr* self)
{
    Variant scratch;
    return Truth(*NumericValue<Op, L, R>(self, scratch));
}

// A comparison as a condition, without a Boolean variant in between.
template <TfsOpCode Op, Shape L, Shape R>
bool TestNumeric(const Expr* self)
{
    if (self->TryNumber && !TfsValueHook::AnySet()) [[likely]] {
        const Number n = self->TryNumber(self);
        if (n.Type != kNoNumber) [[likely]]
            return NumberTruth(n);
    }
    return TestNumericSlow<Op, L, R>(self);
}

// A pure node: its number when there is one, else the variant rules (reading the operands
// again runs no code).
template <TfsOpCode Op, Shape L, Shape R>
const Variant* EvaluatePure(const Expr* self, Variant& scratch)
{
    if (!TfsValueHook::AnySet()) [[likely]] {
        const Number n = self->TryNumber(self);
        if (n.Type != kNoNumber) [[likely]] {
            SetNumber(scratch, n);
            return &scratch;
        }
    }
    return NumericValue<Op, L, R>(self, scratch);
}

// The evaluation and test of an operator for the shapes of its operands, and for a comparison
// the test when the numbers do not decide.
struct NumericFunctions {
    Expr::EvalFn Eval;
    Expr::TestFn Test;
    Expr::TestFn SlowTest = nullptr;
};

template <TfsOpCode Op, Shape L, Shape R>
constexpr NumericFunctions NumericFor(bool pure)
{
    constexpr bool comparison = Op >= opGreat && Op <= opEq;
    return NumericFunctions {pure ? &EvaluatePure<Op, L, R> : &EvaluateNumeric<Op, L, R>, comparison ? &TestNumeric<Op, L, R> : &Expr::TestValue,
        comparison ? &TestNumericSlow<Op, L, R> : nullptr};
}

template <TfsOpCode Op>
NumericFunctions NumericOf(Shape left, Shape right, bool pure)
{
    using S = Shape;
    static constexpr NumericFunctions table[2][3][3] = {
        {
            {NumericFor<Op, S::Node, S::Node>(false), NumericFor<Op, S::Node, S::Slot>(false), NumericFor<Op, S::Node, S::Const>(false)},
            {NumericFor<Op, S::Slot, S::Node>(false), NumericFor<Op, S::Slot, S::Slot>(false), NumericFor<Op, S::Slot, S::Const>(false)},
            {NumericFor<Op, S::Const, S::Node>(false), NumericFor<Op, S::Const, S::Slot>(false), NumericFor<Op, S::Const, S::Const>(false)},
        },
        {
            {NumericFor<Op, S::Node, S::Node>(true), NumericFor<Op, S::Node, S::Slot>(true), NumericFor<Op, S::Node, S::Const>(true)},
            {NumericFor<Op, S::Slot, S::Node>(true), NumericFor<Op, S::Slot, S::Slot>(true), NumericFor<Op, S::Slot, S::Const>(true)},
            {NumericFor<Op, S::Const, S::Node>(true), NumericFor<Op, S::Const, S::Slot>(true), NumericFor<Op, S::Const, S::Const>(true)},
        },
    };
    return table[pure ? 1 : 0][static_cast<int>(left)][static_cast<int>(right)];
}

// The other binary operators, by the variant rules.
const Variant* EvaluateBinary(const Expr* self, Variant& scratch)
{
    auto* node = static_cast<const BinaryExpr*>(self);
    Variant leftScratch;
    const Variant* left = FetchAny(node->Left, leftScratch);
    if (left != &leftScratch)
        leftScratch = *left;
    Variant rightScratch;
    const Variant* right = FetchAny(node->Right, rightScratch);
    scratch = OperatorValue(node->Op, node->StrCat, leftScratch, *right);
    return &scratch;
}

// "and" and "or" between Boolean operands: the right operand runs only when the left one
// does not decide.
template <bool IsAnd>
const Variant* EvaluateShortCircuit(const Expr* self, Variant& scratch)
{
    auto* node = static_cast<const BinaryExpr*>(self);
    const Variant* left = FetchAny(node->Left, scratch);
    if (left->IsBoolean() && ((Bits(*left) & 0xFF) != 0) == IsAnd)
        return FetchAny(node->Right, scratch);
    return left;
}

struct UnaryExpr final : Expr {
    UnaryExpr(EvalFn eval, const Expr* operand)
        : Expr(eval)
        , Operand(operand)
    {
    }
    const Expr* Operand;
};

const Variant* EvaluateNegate(const Expr* self, Variant& scratch)
{
    const Variant* value = static_cast<const UnaryExpr*>(self)->Operand->Run(scratch);
    const VarTypeCode type = value->VarType();
    if (type == qv::varDouble) {
        SetDouble(scratch, -DoubleOf(Bits(*value)));
    } else if (type == qv::varInteger && IntOf(Bits(*value)) != INT32_MIN) {
        SetInteger(scratch, -IntOf(Bits(*value)));
    } else {
        Variant negated = -*value;
        scratch = std::move(negated);
    }
    return &scratch;
}

Number NegateNumber(const Expr* self)
{
    const Expr* operand = static_cast<const UnaryExpr*>(self)->Operand;
    const Number n = operand->TryNumber(operand);
    if (n.Type == qv::varDouble)
        return DoubleNumber(-DoubleOf(n.Bits));
    if (n.Type == qv::varInteger && IntOf(n.Bits) != INT32_MIN)
        return IntegerNumber(-IntOf(n.Bits));
    return NoNumber();
}

const Variant* EvaluateNot(const Expr* self, Variant& scratch)
{
    const Variant* value = static_cast<const UnaryExpr*>(self)->Operand->Run(scratch);
    if (value->IsBoolean()) {
        SetBoolean(scratch, (Bits(*value) & 0xFF) == 0);
    } else {
        Variant inverted = Variant::Not(*value);
        scratch = std::move(inverted);
    }
    return &scratch;
}

// "in" with a set constructor or with the array form of a set.
struct InExpr final : Expr {
    InExpr(const Expr* value, TfsSetExpression* set, const Expr* array)
        : Expr(&Evaluate)
        , Value(value)
        , Set(set)
        , Array(array)
    {
    }
    static const Variant* Evaluate(const Expr* self, Variant& scratch)
    {
        auto* node = static_cast<const InExpr*>(self);
        Variant value;
        const Variant* v = node->Value->Run(value);
        if (v != &value)
            value = *v;
        if (node->Set) {
            SetBoolean(scratch, node->Set->Contains(value));
        } else {
            Variant arrayScratch;
            bool found = InArraySet(value, *node->Array->Run(arrayScratch));
            SetBoolean(scratch, found);
        }
        return &scratch;
    }
    const Expr* Value;
    TfsSetExpression* Set;
    const Expr* Array;
};

// Offset of `indices` (count of them) in `array`; false when their count or one of them does
// not fit its dimensions.
inline bool ElementOffset(const qv::variant_internal::ArrayPayload& array, const int* indices, int count, std::size_t& offset)
{
    if (count != array.dims)
        return false;
    if (count == 1) {
        const long long i = static_cast<long long>(indices[0]) - array.low[0];
        if (i < 0 || i >= array.count[0])
            return false;
        offset = static_cast<std::size_t>(i);
        return true;
    }
    std::size_t at = 0;
    for (int d = count - 1; d >= 0; --d) {
        const long long i = static_cast<long long>(indices[d]) - array.low[d];
        if (i < 0 || i >= array.count[d])
            return false;
        at = at * static_cast<std::size_t>(array.count[d]) + static_cast<std::size_t>(i);
    }
    offset = at;
    return true;
}

// The element of `value` at `indices`, read in place; nullptr when the value holds no array
// with that many dimensions, an index is out of bounds or the array holds bytes (ArrayGet
// decides then).
inline const Variant* ElementToRead(const Variant& value, const int* indices, int count)
{
    if (!value.IsArray())
        return nullptr;
    const auto& array = *static_cast<const qv::variant_internal::ArrayPayload*>(qv::variant_internal::Access::Payload(value));
    std::size_t offset;
    if (array.elementType == qv::varByte || !ElementOffset(array, indices, count, offset))
        return nullptr;
    return &array.items[offset];
}

// The element of `value` at `indices`, to be written in place: only in an array of Variant
// elements that no other value shares (ArrayPut copies a shared one first); nullptr in every
// other case (ArrayPut decides then).
inline Variant* ElementToWrite(Variant& value, const int* indices, int count)
{
    if (!value.IsArray())
        return nullptr;
    auto& array = *static_cast<qv::variant_internal::ArrayPayload*>(qv::variant_internal::Access::Payload(value));
    std::size_t offset;
    if (array.elementType != qv::varVariant || array.refs.load(std::memory_order_acquire) != 1
        || !ElementOffset(array, indices, count, offset))
        return nullptr;
    return &array.items[offset];
}

// An element of an array variable. The index values are assigned to the element object's
// parameters, as the element object takes them; Integer indices that fit the array's
// dimensions reach the element in place, anything else goes the element object's way.
// Indices that read no code and are Integers reach the element without the parameters: the
// element object reads its parameters only after they have been assigned again.
struct ArrayElement {
    TfsCustomVariable* Array = nullptr;
    TfsCustomVariable* Element = nullptr;
    std::vector<Operand> Indices;
    // Every index has a number and there are as many as the element object takes, at most
    // three.
    bool Direct = false;
    // The number of indices, when Direct.
    std::uint8_t DirectCount = 0;

    // Integer indices read without running code, in `indices`; false, having changed nothing,
    // when one is no Integer. Callers check value hooks first.
    [[gnu::always_inline]] bool IntegerIndices(int* indices) const
    {
        if (!Direct)
            return false;
        const Operand* index = Indices.data();
        for (int i = 0; i < DirectCount; ++i) {
            // A slot that may hold an Integer is read in place: its number is an Integer just
            // when the slot holds one.
            const Number n = index[i].Kind == Leaf::SlotInt || index[i].Kind == Leaf::SlotAny
                ? NumberIn(*index[i].Value)
                : index[i].Node->TryNumber(index[i].Node);
            if (n.Type != qv::varInteger)
                return false;
            indices[i] = IntOf(n.Bits);
        }
        return true;
    }

    // Evaluates the indices; true when they are Integers as many as the element object's
    // parameters, at most three, with their values in `indices`.
    bool Evaluate(int* indices) const
    {
        const std::size_t count = Indices.size();
        bool integers = count == static_cast<std::size_t>(Element->ParamCount()) && count <= 3;
        for (std::size_t i = 0; i < count; ++i) {
            TfsCustomVariable* param = Element->Param(static_cast<int>(i));
            const Operand& index = Indices[i];
            const Number n = PureNumber(index);
            if (n.Type != kNoNumber) {
                if (!param->ReadOnly)
                    SetNumber(param->StoredValue, n);
            } else {
                Variant scratch;
                const Variant* value = FetchAny(index, scratch);
                if (!param->ReadOnly)
                    CopyValue(param->StoredValue, *value);
            }
            const Variant& stored = param->StoredValue;
            if (stored.VarType() == qv::varInteger && i < 3)
                indices[i] = IntOf(Bits(stored));
            else
                integers = false;
        }
        return integers;
    }

    // The array and its indices (dims of them), as the element object finds them; nullptr
    // when the value holds no array of one to three dimensions.
    Variant* Locate(int* indices, int& dims) const
    {
        Variant* array = &Array->StoredValue;
        dims = array->ArrayDimCount();
        if (dims < 1 || dims > 3)
            return nullptr;
        const int params = Element->ParamCount();
        for (int i = 0; i < dims; ++i)
            indices[i] = i < params ? IntegerOf(Element->Param(i)->StoredValue) : 0;
        return array;
    }

    // The element read in place by Integer indices that read no code; nullptr, having changed
    // nothing, when the element object must decide. Callers check value hooks first.
    [[gnu::always_inline]] const Variant* DirectRead() const
    {
        int indices[3];
        if (!IntegerIndices(indices))
            return nullptr;
        return ElementToRead(Array->StoredValue, indices, static_cast<int>(Indices.size()));
    }

    // The element to write in place, as DirectRead.
    [[gnu::always_inline]] Variant* DirectWrite() const
    {
        int indices[3];
        if (!IntegerIndices(indices))
            return nullptr;
        return ElementToWrite(Array->StoredValue, indices, static_cast<int>(Indices.size()));
    }

    const Variant* Read(Variant& scratch) const
    {
        if (!TfsValueHook::AnySet()) [[likely]] {
            if (const Variant* element = DirectRead()) [[likely]] {
                CopyValue(scratch, *element);
                return &scratch;
            }
        }
        int indices[3];
        if (Evaluate(indices)) [[likely]] {
            // A copy: the caller may replace the array before it reads the value.
            if (const Variant* element = ElementToRead(Array->StoredValue, indices, static_cast<int>(Indices.size()))) [[likely]] {
                CopyValue(scratch, *element);
                return &scratch;
            }
        }
        int dims = 0;
        Variant* array = Locate(indices, dims);
        if (!array)
            scratch = Variant::Null();
        else
            scratch = array->ArrayGet(std::span<const int>(indices, static_cast<std::size_t>(dims)));
        return &scratch;
    }

    void Write(const Variant& value) const
    {
        if (!TfsValueHook::AnySet()) [[likely]] {
            if (Variant* element = DirectWrite()) [[likely]] {
                CopyValue(*element, value);
                return;
            }
        }
        int indices[3];
        if (Evaluate(indices)) [[likely]] {
            if (Variant* element = ElementToWrite(Array->StoredValue, indices, static_cast<int>(Indices.size()))) [[likely]] {
                CopyValue(*element, value);
                return;
            }
        }
        int dims = 0;
        if (Variant* array = Locate(indices, dims))
            array->ArrayPut(std::span<const int>(indices, static_cast<std::size_t>(dims)), value);
    }
};

struct ArrayElementExpr final : Expr {
    ArrayElementExpr()
        : Expr(&Evaluate)
    {
    }
    static const Variant* Evaluate(const Expr* self, Variant& scratch) { return static_cast<const ArrayElementExpr*>(self)->Element.Read(scratch); }
    // The element's number, for an element with direct indices.
    static Number NumberOf(const Expr* self)
    {
        const Variant* element = static_cast<const ArrayElementExpr*>(self)->Element.DirectRead();
        return element ? NumberIn(*element) : NoNumber();
    }
    ArrayElement Element;
};

// Room for the argument values of a call, made only for the arguments there are.
class ArgumentValues {
public:
    explicit ArgumentValues(std::size_t count)
        : m_count(count)
    {
        m_values = count <= kInline ? reinterpret_cast<Variant*>(m_inline) : static_cast<Variant*>(::operator new(count * sizeof(Variant)));
        for (std::size_t i = 0; i < count; ++i)
            new (&m_values[i]) Variant();
    }
    ~ArgumentValues()
    {
        for (std::size_t i = 0; i < m_count; ++i)
            m_values[i].~Variant();
        if (m_count > kInline)
            ::operator delete(m_values);
    }
    ArgumentValues(const ArgumentValues&) = delete;
    ArgumentValues& operator=(const ArgumentValues&) = delete;
    Variant& operator[](std::size_t i) { return m_values[i]; }

private:
    static constexpr std::size_t kInline = 4;
    std::size_t m_count;
    Variant* m_values;
    alignas(Variant) unsigned char m_inline[kInline * sizeof(Variant)];
};

// A call of a script routine: the arguments, all evaluated before any is assigned to its
// parameter, the call, and the write-back of var parameters.
struct CallExpr final : Expr {
    CallExpr()
        : Expr(&Evaluate)
    {
        RunNumber = &ValueNumber;
    }
    // Evaluate, with the call's value given as a number when it is an Integer or a Double.
    static Number ValueNumber(const Expr* self, Variant& scratch)
    {
        auto* node = static_cast<const CallExpr*>(self);
        TfsProcVariable& routine = *node->Routine;
        if (node->NumberArgs && !routine.CallInProgress && PassNumbers(*node)) [[likely]] {
            routine.ResultWanted = node->Designator->ResultWanted;
            const Number n = RunRoutine(routine, scratch, true);
            return n.Type != kNoNumber ? n : NumberIn(scratch);
        }
        General(node, scratch);
        return NumberIn(scratch);
    }
    static const Variant* Evaluate(const Expr* self, Variant& scratch)
    {
        auto* node = static_cast<const CallExpr*>(self);
        TfsProcVariable& routine = *node->Routine;
        // The common call: no recursion, no var parameter, arguments that are numbers.
        if (node->NumberArgs && !routine.CallInProgress && PassNumbers(*node)) [[likely]] {
            routine.ResultWanted = node->Designator->ResultWanted;
            RunRoutine(routine, scratch, false);
            return &scratch;
        }
        return General(node, scratch);
    }
    [[gnu::noinline]] static const Variant* General(const CallExpr* node, Variant& scratch)
    {
        TfsProcVariable& routine = *node->Routine;
        RecursionSaver saver(&routine);
        const std::size_t count = node->Args.size();
        if (node->NumberArgs && PassNumbers(*node)) [[likely]] {
            // The arguments were numbers read without running code.
        } else if (count > 0) {
            ArgumentValues values(count);
            for (std::size_t i = 0; i < count; ++i) {
                const Operand& arg = node->Args[i];
                const Number n = PureNumber(arg);
                if (n.Type != kNoNumber) {
                    SetNumber(values[i], n);
                    continue;
                }
                const Variant* value = FetchAny(arg, values[i]);
                if (value != &values[i])
                    CopyValue(values[i], *value);
            }
            for (std::size_t i = 0; i < count; ++i) {
                TfsParamItem* param = routine.Param(static_cast<int>(i));
                if (node->ParamsInPlace)
                    CopyValue(param->StoredValue, values[i]);
                else
                    param->AssignValue(values[i]);
            }
        }
        routine.ResultWanted = node->Designator->ResultWanted;
        routine.Call(scratch);
        if (node->ByReference) {
            TfsDesignatorItem& step = node->Designator->Step(0);
            for (std::size_t i = 0; i < count; ++i)
                if (routine.Param(static_cast<int>(i))->ByReference)
                    step.Args[i]->AssignValue(routine.Param(static_cast<int>(i))->StoredValue);
        }
        return &scratch;
    }
    // Pure arguments, few enough: their numbers are all read first and then passed; false when
    // one is not a number, having changed nothing, or only parameters that the general path
    // then passes again from arguments it reads unchanged.
    [[gnu::always_inline]] static bool PassNumbers(const CallExpr& node)
    {
        if (TfsValueHook::AnySet())
            return false;
        if (!node.ArgsInPlace)
            return PassComputedNumbers(node);
        const std::size_t count = node.Args.size();
        const Operand* args = node.Args.data();
        Variant* const* slots = node.ParamSlots.data();
        for (std::size_t i = 0; i < count; ++i) {
            const Number n = NumberIn(*args[i].Value);
            if (!IsFastNumber(n.Type))
                return false;
            SetNumber(*slots[i], n);
        }
        return true;
    }
    // PassNumbers of arguments that may be nodes or the parameters themselves.
    [[gnu::noinline]] static bool PassComputedNumbers(const CallExpr& node)
    {
        const std::size_t count = node.Args.size();
        const Operand* args = node.Args.data();
        Number numbers[kMaxNumberArgs];
        for (std::size_t i = 0; i < count; ++i) {
            // A slot or a constant is read in place. A slot whose number is not of its declared
            // kind gives the parameter the same value as the general path, which copies it.
            const Operand& arg = args[i];
            const Number n = arg.Form != Shape::Node ? NumberIn(*arg.Value) : arg.Node->TryNumber(arg.Node);
            if (!IsFastNumber(n.Type))
                return false;
            numbers[i] = n;
        }
        Variant* const* slots = node.ParamSlots.data();
        for (std::size_t i = 0; i < count; ++i)
            SetNumber(*slots[i], numbers[i]);
        return true;
    }
    static constexpr std::size_t kMaxNumberArgs = 8;
    TfsDesignator* Designator = nullptr;
    TfsProcVariable* Routine = nullptr;
    std::vector<Operand> Args;
    // The value slots of the parameters the arguments go to.
    std::vector<Variant*> ParamSlots;
    // Every argument is a slot or a constant, and none is one of the parameters: reading one
    // is not changed by passing another.
    bool ArgsInPlace = false;
    // Every argument is pure, there are at most kMaxNumberArgs, and the parameters take
    // numbers as they are.
    bool NumberArgs = false;
    // The parameters are plain TfsParamItems, whose AssignValue stores the value unless
    // read-only.
    bool ParamsInPlace = false;
    bool ByReference = false;
};

// ---- Statement nodes ------------------------------------------------------------------------------

template <class Source>
struct StmtOf : Stmt {
    StmtOf(ExecFn exec, Source& source)
        : Stmt(exec)
        , From(&source)
        , Script(source.OwnerScript)
    {
    }
    // ReportLine, then true when the statement must not act because a stop is requested.
    [[gnu::always_inline]] bool Stopped() const
    {
        if (StatementsWatched()) [[unlikely]]
            Report(*From);
        return Script->StopRequested;
    }
    // Stopped for a statement that tests it before it runs anything. Such a statement is run
    // only from a statement list of its script, or as a loop's step, right after the list or
    // the loop has found no stop requested; unless its line report has called the host since,
    // none is.
    [[gnu::always_inline]] bool StoppedAtStart() const
    {
        if (StatementsWatched()) [[unlikely]] {
            Report(*From);
            return Script->StopRequested;
        }
        return false;
    }
    // StoppedAtStart, and for a statement that acts, one step counted against the run's limit.
    [[gnu::always_inline]] bool StoppedCounting() const
    {
        if (StatementsWatched()) [[unlikely]]
            return WatchedStep(*From);
        return false;
    }
    Source* From;
    TfsScript* Script;
};

struct ListStmt final : StmtOf<TfsStatement> {
    explicit ListStmt(TfsStatement& source)
        : StmtOf(&Execute, source)
    {
    }
    static void Execute(const Stmt* self) { RunList(static_cast<const ListStmt*>(self)->List); }
    ListCode List;
};

// How a variable (TfsVariable) takes a number, by its declared type: a Double or an Integer
// as it is into a variable of that type, any number as it is into one of a type without
// conversion, and every other case through the conversion by type.
enum class Store : std::uint8_t { Double, Int, AsIs, Convert };

Store StoreOf(const TfsCustomVariable& variable)
{
    switch (variable.DeclaredType) {
    case fvtFloat: return Store::Double;
    case fvtInt: return Store::Int;
    case fvtBool:
    case fvtString: return Store::Convert;
    default: return Store::AsIs;
    }
}

// AssignVariable of a number, with the declared type known.
template <Store S>
[[gnu::always_inline]] inline void StoreNumber(TfsCustomVariable& variable, Number n)
{
    if constexpr (S == Store::Convert) {
        AssignNumber(variable, n);
    } else {
        if (variable.ReadOnly)
            return;
        if constexpr (S == Store::Double) {
            if (n.Type != qv::varDouble) [[unlikely]]
                return AssignNumber(variable, n);
        } else if constexpr (S == Store::Int) {
            if (n.Type != qv::varInteger) [[unlikely]]
                return AssignNumber(variable, n);
        }
        SetNumber(variable.StoredValue, n);
    }
}

// The number a variable holds, as a variable of that declared type holds it once assigned;
// NoNumber when it holds something else.
template <Store S>
[[gnu::always_inline]] inline Number HeldNumber(const Variant& value)
{
    if constexpr (S == Store::Double)
        return value.VarType() == qv::varDouble ? Number {qv::varDouble, Bits(value)} : NoNumber();
    else if constexpr (S == Store::Int)
        return value.VarType() == qv::varInteger ? Number {qv::varInteger, Bits(value)} : NoNumber();
    else
        return NumberIn(value);
}

// x := e into a variable (TfsVariable), converted by its declared type.
template <Store S>
struct AssignVariableStmt final : StmtOf<TfsAssignmentStmt> {
    AssignVariableStmt(TfsAssignmentStmt& source, TfsCustomVariable* target, Operand value)
        : StmtOf(&Execute, source)
        , Target(target)
        , Value(value)
    {
    }
    static void Execute(const Stmt* self)
    {
        auto* s = static_cast<const AssignVariableStmt*>(self);
        if (s->StoppedCounting())
            return;
        const Number n = PureNumber(s->Value);
        if (n.Type != kNoNumber) [[likely]] {
            StoreNumber<S>(*s->Target, n);
            return;
        }
        if (s->Value.Node->RunNumber)
            Running(s);
        else
            Slow(s);
    }
    // A call or arithmetic over one: its number is stored without a variant.
    [[gnu::always_inline]] static void Running(const AssignVariableStmt* s)
    {
        NumberScratch scratch;
        const Number value = s->Value.Node->RunNumber(s->Value.Node, scratch.Value);
        if (value.Type != kNoNumber) [[likely]]
            StoreNumber<S>(*s->Target, value);
        else
            AssignVariable(*s->Target, scratch.Value);
    }
    [[gnu::noinline]] static void Slow(const AssignVariableStmt* s)
    {
        Variant scratch;
        AssignVariable(*s->Target, *FetchAny(s->Value, scratch));
    }
    TfsCustomVariable* Target;
    Operand Value;
};

// x := e into an element of an array variable.
struct AssignElementStmt final : StmtOf<TfsAssignmentStmt> {
    AssignElementStmt(TfsAssignmentStmt& source, Operand value)
        : StmtOf(&Execute, source)
        , Value(value)
    {
    }
    static void Execute(const Stmt* self)
    {
        auto* s = static_cast<const AssignElementStmt*>(self);
        if (s->StoppedCounting())
            return;
        // A number and indices that read no code: the element is written in place. A slot or a
        // constant is read in place: a number it holds is what the slow path copies.
        const Number n = TfsValueHook::AnySet() ? NoNumber()
            : s->Value.Form != Shape::Node    ? NumberIn(*s->Value.Value)
            : s->Value.HasNumber()            ? s->Value.Node->TryNumber(s->Value.Node)
                                              : NoNumber();
        if (n.Type != kNoNumber) [[likely]] {
            if (Variant* element = s->Element.DirectWrite()) [[likely]] {
                SetNumber(*element, n);
                return;
            }
        }
        Slow(s);
    }
    [[gnu::noinline]] static void Slow(const AssignElementStmt* s)
    {
        Variant value;
        const Variant* v = FetchAny(s->Value, value);
        if (v != &value)
            CopyValue(value, *v);
        s->Element.Write(value);
    }
    Operand Value;
    ArrayElement Element;
};

// x := e through the target's own AssignValue.
struct AssignStmt final : StmtOf<TfsAssignmentStmt> {
    AssignStmt(TfsAssignmentStmt& source, Operand value)
        : StmtOf(&Execute, source)
        , Value(value)
    {
    }
    static void Execute(const Stmt* self)
    {
        auto* s = static_cast<const AssignStmt*>(self);
        if (s->StoppedCounting())
            return;
        Variant value;
        const Variant* v = FetchAny(s->Value, value);
        if (v != &value)
            CopyValue(value, *v);
        s->From->WriteTarget->AssignValue(value);
    }
    Operand Value;
};

// x += e and its kin on a variable (TfsVariable): x is read as its ReadValue reads it.
template <TfsOpCode Op, Store S>
struct AssignOpVariableStmt final : StmtOf<TfsAssignmentStmt> {
    AssignOpVariableStmt(TfsAssignmentStmt& source, TfsCustomVariable* target, Operand value)
        : StmtOf(&Execute, source)
        , Target(target)
        , Value(value)
    {
    }
    static void Execute(const Stmt* self)
    {
        auto* s = static_cast<const AssignOpVariableStmt*>(self);
        if (s->StoppedCounting())
            return;
        TfsCustomVariable& target = *s->Target;
        if (s->Value.HasNumber() && !TfsValueHook::AnySet()) [[likely]] {
            const Number a = HeldNumber<S>(target.StoredValue);
            if (a.Type != kNoNumber) [[likely]] {
                const Number b = s->Value.Node->TryNumber(s->Value.Node);
                if (IsFastNumber(b.Type)) [[likely]] {
                    const Number result = NumberOp(Op, a, b);
                    if (result.Type != kNoNumber) [[likely]] {
                        StoreNumber<S>(target, result);
                        return;
                    }
                }
            }
        } else if (s->Value.Node->RunNumber) {
            Running(s);
            return;
        }
        Slow(s);
    }
    // A call or arithmetic over one, as Slow takes it: the variable's number is read before
    // the value runs, and the value's number is combined with it without a variant. Out of
    // line, so that the pure path keeps its registers.
    [[gnu::noinline]] static void Running(const AssignOpVariableStmt* s)
    {
        TfsCustomVariable& target = *s->Target;
        const Number a = NumberIn(target.StoredValue);
        if (target.ValueHook || a.Type == kNoNumber) [[unlikely]]
            return Slow(s);
        NumberScratch operandScratch;
        const Number b = s->Value.Node->RunNumber(s->Value.Node, operandScratch.Value);
        if (b.Type != kNoNumber) [[likely]] {
            const Number result = NumberOp(Op, a, b);
            if (result.Type != kNoNumber) [[likely]] {
                StoreNumber<S>(target, result);
                return;
            }
            SetNumber(operandScratch.Value, b);
        }
        Combine(target, a, operandScratch.Value);
    }
    // The variable's number combined with a value by the variant rules.
    [[gnu::noinline]] static void Combine(TfsCustomVariable& target, Number a, const Variant& operand)
    {
        Variant current;
        SetNumber(current, a);
        AssignVariable(target, OperatorValue(Op, false, current, operand));
    }
    // Everything but a number combined with a pure number. A pure operand is read again,
    // which runs no code.
    [[gnu::noinline]] static void Slow(const AssignOpVariableStmt* s)
    {
        TfsCustomVariable& target = *s->Target;
        const Number a = NumberIn(target.StoredValue);
        if (!target.ValueHook && a.Type != kNoNumber) {
            Variant operandScratch;
            const Variant* operand = FetchAny(s->Value, operandScratch);
            const Number b = NumberIn(*operand);
            if (b.Type != kNoNumber) [[likely]] {
                const Number result = NumberOp(Op, a, b);
                if (result.Type != kNoNumber) [[likely]] {
                    StoreNumber<S>(target, result);
                    return;
                }
            }
            Combine(target, a, *operand);
            return;
        }
        Variant current = target.ReadValue();
        Variant operandScratch;
        const Variant* operand = FetchAny(s->Value, operandScratch);
        AssignVariable(target, OperatorValue(Op, false, current, *operand));
    }
    TfsCustomVariable* Target;
    Operand Value;
};

// x += e and its kin through the target's own ReadValue and AssignValue.
template <TfsOpCode Op>
struct AssignOpStmt final : StmtOf<TfsAssignmentStmt> {
    AssignOpStmt(TfsAssignmentStmt& source, Operand value)
        : StmtOf(&Execute, source)
        , Value(value)
    {
    }
    static void Execute(const Stmt* self)
    {
        auto* s = static_cast<const AssignOpStmt*>(self);
        if (s->StoppedCounting())
            return;
        Variant current = s->From->WriteTarget->ReadValue();
        Variant operandScratch;
        const Variant* operand = FetchAny(s->Value, operandScratch);
        Variant result = OperatorValue(Op, false, current, *operand);
        s->From->WriteTarget->AssignValue(result);
    }
    Operand Value;
};

// A call whose value is dropped. A host routine without parameters is called as the walk of
// its one-step path calls it, without the walk.
struct CallStmt final : StmtOf<TfsCallStmt> {
    CallStmt(TfsCallStmt& source, const Expr* call, TfsCustomHelper* routine)
        : StmtOf(&Execute, source)
        , Call(call)
        , Routine(routine)
    {
    }
    static void Execute(const Stmt* self)
    {
        auto* s = static_cast<const CallStmt*>(self);
        if (s->StoppedCounting())
            return;
        TfsDesignator& designator = *s->From->PathDesignator;
        designator.ResultWanted = false;
        if (s->Call) {
            Variant scratch;
            s->Call->Run(scratch);
        } else if (TfsCustomHelper* routine = s->Routine) {
            routine->ParentSymbol = nullptr;
            if (!routine->IncomingValue.IsNull())
                routine->IncomingValue = Variant::Null();
            routine->OwnerScript = designator.OwnerScript;
            routine->ResultWanted = false;
            routine->ReadValue();
        } else {
            designator.ReadValue();
        }
    }
    const Expr* Call;
    TfsCustomHelper* Routine;
};

// Adds `by` to the Integer a variable holds (subtracts it for Down), in place; false, having
// changed nothing, when the variable holds no Integer, has a value hook or is read-only, or
// the result is no Integer. For a variable that keeps Integers as they are.
template <bool Down>
[[gnu::always_inline]] inline bool StepInteger(TfsCustomVariable& v, std::int32_t by)
{
    Variant& slot = v.StoredValue;
    if (slot.VarType() != qv::varInteger || v.ValueHook || v.ReadOnly) [[unlikely]]
        return false;
    std::int32_t stepped;
    if (Down ? __builtin_sub_overflow(IntOf(Bits(slot)), by, &stepped) : __builtin_add_overflow(IntOf(Bits(slot)), by, &stepped)) [[unlikely]]
        return false;
    SetNumber(slot, IntegerNumber(stepped));
    return true;
}

// x++ and x--. An Integer in a variable that keeps Integers as they are (declared Integer or
// of a type without conversion) steps in place while it stays an Integer.
template <bool Down>
struct StepStmt final : StmtOf<TfsCallStmt> {
    StepStmt(TfsCallStmt& source, TfsCustomVariable* variable)
        : StmtOf(&Execute, source)
        , Variable(variable)
        , KeepsIntegers(variable && (StoreOf(*variable) == Store::Int || StoreOf(*variable) == Store::AsIs))
    {
    }
    static void Execute(const Stmt* self) { Step(static_cast<const StepStmt*>(self)); }
    [[gnu::always_inline]] static void Step(const StepStmt* s)
    {
        if (s->StoppedCounting())
            return;
        constexpr TfsOpCode op = Down ? opMinus : opPlus;
        if (TfsCustomVariable* v = s->Variable) {
            if (s->KeepsIntegers && StepInteger<Down>(*v, 1)) [[likely]]
                return;
            const Number current = NumberIn(v->StoredValue);
            if (!v->ValueHook && current.Type != kNoNumber) [[likely]] {
                const Number result = NumberOp(op, current, IntegerNumber(1));
                if (result.Type != kNoNumber) [[likely]] {
                    AssignNumber(*v, result);
                    return;
                }
            }
        }
        Slow(s);
    }
    [[gnu::noinline]] static void Slow(const StepStmt* s)
    {
        static const Variant one(1);
        if (TfsCustomVariable* v = s->Variable) {
            Variant value = v->ReadValue();
            value = Down ? value - one : value + one;
            AssignVariable(*v, value);
            return;
        }
        TfsDesignator& designator = *s->From->PathDesignator;
        Variant value = designator.ReadValue();
        value = Down ? value - one : value + one;
        designator.AssignValue(value);
    }
    TfsCustomVariable* Variable;
    bool KeepsIntegers;
};

// Inc(x, k) and Dec(x, k) of the library (Down) on a variable that keeps Integers as they
// are, with an Integer constant k: an Integer in the variable steps in place while the result
// stays an Integer; everything else is the library's call.
template <bool Down>
struct StepByStmt final : StmtOf<TfsCallStmt> {
    StepByStmt(TfsCallStmt& source, TfsCustomVariable* variable, std::int32_t by)
        : StmtOf(&Execute, source)
        , Variable(variable)
        , By(by)
    {
    }
    static void Execute(const Stmt* self)
    {
        auto* s = static_cast<const StepByStmt*>(self);
        if (s->StoppedCounting())
            return;
        if (StepInteger<Down>(*s->Variable, s->By)) [[likely]]
            return;
        TfsDesignator& designator = *s->From->PathDesignator;
        designator.ResultWanted = false;
        designator.ReadValue();
    }
    TfsCustomVariable* Variable;
    std::int32_t By;
};

struct IfStmt final : StmtOf<TfsIfStmt> {
    IfStmt(TfsIfStmt& source, const Expr* condition)
        : StmtOf(&Execute, source)
        , Condition(condition)
    {
    }
    static void Execute(const Stmt* self)
    {
        auto* s = static_cast<const IfStmt*>(self);
        if (s->StoppedAtStart())
            return;
        if (s->Condition->Holds())
            RunList(s->Then);
        else
            RunList(s->Else);
    }
    const Expr* Condition;
    ListCode Then;
    ListCode Else;
};

struct CaseStmt final : StmtOf<TfsCaseStmt> {
    CaseStmt(TfsCaseStmt& source, const Expr* condition)
        : StmtOf(&Execute, source)
        , Condition(condition)
    {
    }
    static void Execute(const Stmt* self)
    {
        auto* s = static_cast<const CaseStmt*>(self);
        Variant value;
        const Variant* v = s->Condition->Run(value);
        if (v != &value)
            value = *v;
        if (s->Stopped())
            return;
        for (const auto& [set, branch] : s->Branches) {
            if (set->Contains(value)) {
                RunList(branch);
                return;
            }
        }
        RunList(s->Else);
    }
    const Expr* Condition;
    std::vector<std::pair<TfsSetExpression*, ListCode>> Branches;
    ListCode Else;
};

struct RepeatStmt final : StmtOf<TfsRepeatStmt> {
    RepeatStmt(TfsRepeatStmt& source, const Expr* condition)
        : StmtOf(&Execute, source)
        , Condition(condition)
    {
    }
    static void Execute(const Stmt* self)
    {
        auto* s = static_cast<const RepeatStmt*>(self);
        TfsScript& script = *s->Script;
        if (s->Stopped())
            return;
        const bool whileTrue = s->From->RepeatWhileTrue;
        for (;;) {
            RunList(s->Body);
            if (LeaveLoop(script))
                break;
            if (s->Condition->Holds() != whileTrue)
                break;
        }
        script.BreakPending = false;
    }
    const Expr* Condition;
    ListCode Body;
};

struct WhileStmt final : StmtOf<TfsWhileStmt> {
    WhileStmt(TfsWhileStmt& source, const Expr* condition)
        : StmtOf(&Execute, source)
        , Condition(condition)
    {
    }
    static void Execute(const Stmt* self)
    {
        auto* s = static_cast<const WhileStmt*>(self);
        TfsScript& script = *s->Script;
        if (s->Stopped())
            return;
        for (;;) {
            if (!s->Condition->Holds())
                break;
            RunList(s->Body);
            if (LeaveLoop(script))
                break;
        }
        script.BreakPending = false;
    }
    const Expr* Condition;
    ListCode Body;
};

// for v := a to b / downto b: the counter is written straight into the variable's slot.
struct ForStmt final : StmtOf<TfsForStmt> {
    ForStmt(TfsForStmt& source, const Expr* start, const Expr* end)
        : StmtOf(&Execute, source)
        , Start(start)
        , End(end)
    {
    }
    static void Execute(const Stmt* self)
    {
        auto* s = static_cast<const ForStmt*>(self);
        std::int64_t start;
        std::int64_t end;
        {
            Variant scratch;
            start = IntegerOf(*s->Start->Run(scratch));
        }
        {
            Variant scratch;
            end = IntegerOf(*s->End->Run(scratch));
        }
        TfsScript& script = *s->Script;
        if (s->Stopped())
            return;
        const bool downward = s->From->Downward;
        const std::int64_t step = downward ? -1 : 1;
        const std::int64_t passes = downward ? start - end + 1 : end - start + 1;
        Variant& slot = s->From->LoopVariable->StoredValue;
        std::int64_t counter = start;
        for (std::int64_t i = 0; i < passes; ++i, counter += step) {
            SetInteger(slot, static_cast<std::int32_t>(counter));
            RunList(s->Body);
            if (LeaveLoop(script))
                break;
        }
        script.BreakPending = false;
    }
    const Expr* Start;
    const Expr* End;
    ListCode Body;
};

// for v = a to b [step c]: bounds and step by the variant rules, floating steps included.
struct VbForStmt final : StmtOf<TfsVbForStmt> {
    VbForStmt(TfsVbForStmt& source, const Expr* start, const Expr* end, const Expr* step)
        : StmtOf(&Execute, source)
        , Start(start)
        , End(end)
        , StepBy(step)
    {
    }
    static Variant ValueOf(const Expr* e)
    {
        Variant scratch;
        const Variant* v = e->Run(scratch);
        return v == &scratch ? std::move(scratch) : *v;
    }
    static void Execute(const Stmt* self)
    {
        auto* s = static_cast<const VbForStmt*>(self);
        Variant start = ValueOf(s->Start);
        Variant end = ValueOf(s->End);
        Variant step = s->StepBy ? ValueOf(s->StepBy) : Variant(1);
        const bool descending = step < Variant(0);
        TfsScript& script = *s->Script;
        if (s->Stopped())
            return;
        TfsCustomVariable& variable = *s->From->LoopVariable;
        if (start.VarType() == qv::varInteger && end.VarType() == qv::varInteger && step.VarType() == qv::varInteger) [[likely]] {
            CountIntegers(s, IntOf(Bits(start)), IntOf(Bits(end)), IntOf(Bits(step)));
            return;
        }
        Variant current = start;
        for (;;) {
            const Number at = NumberIn(current);
            const Number limit = NumberIn(end);
            Number test = NoNumber();
            if (at.Type != kNoNumber && limit.Type != kNoNumber)
                test = NumberOp(descending ? opGreatEq : opLessEq, at, limit);
            const bool more = test.Type != kNoNumber ? test.Bits != 0 : descending ? current >= end : current <= end;
            if (!more)
                break;
            CopyValue(variable.StoredValue, current);
            RunList(s->Body);
            if (LeaveLoop(script))
                break;
            const Number by = NumberIn(step);
            Number sum = NoNumber();
            if (by.Type != kNoNumber && NumberIn(current).Type != kNoNumber)
                sum = NumberOp(opPlus, NumberIn(current), by);
            if (sum.Type != kNoNumber)
                SetNumber(current, sum);
            else
                current = current + step;
        }
        script.BreakPending = false;
    }
    // The loop over Integer bounds and step, as the variant rules run it: the counter passes
    // out of the Integer range only beyond the end, where the loop is over.
    static void CountIntegers(const VbForStmt* s, std::int64_t at, std::int64_t end, std::int64_t step)
    {
        TfsScript& script = *s->Script;
        Variant& slot = s->From->LoopVariable->StoredValue;
        for (;;) {
            if (step < 0 ? at < end : at > end)
                break;
            SetInteger(slot, static_cast<std::int32_t>(at));
            RunList(s->Body);
            if (LeaveLoop(script))
                break;
            at += step;
        }
        script.BreakPending = false;
    }
    const Expr* Start;
    const Expr* End;
    const Expr* StepBy;
    ListCode Body;
};

// The parts of for (init; condition; step).
struct CppForParts : StmtOf<TfsCppForStmt> {
    CppForParts(ExecFn exec, TfsCppForStmt& source, const Expr* condition)
        : StmtOf(exec, source)
        , Condition(condition)
    {
    }
    // Reports the line and runs the init part; false when the loop must not run, a stop
    // being requested.
    [[gnu::always_inline]] bool Begin() const
    {
        if (Stopped())
            return false;
        RunList(Init);
        return !Script->StopRequested;
    }
    const Expr* Condition;
    ListCode Init;
    ListCode Body;
    ListCode Step;
};

// for (init; condition; step). A step that is a lone x++ or x-- (CountBy 1 or -1) runs
// without going through the list.
template <int CountBy>
struct CppForStmt final : CppForParts {
    CppForStmt(TfsCppForStmt& source, const Expr* condition)
        : CppForParts(&Execute, source, condition)
    {
    }
    static void Execute(const Stmt* self)
    {
        auto* s = static_cast<const CppForStmt*>(self);
        TfsScript& script = *s->Script;
        if (!s->Begin())
            return;
        for (;;) {
            if (s->Condition && !s->Condition->Holds())
                break;
            RunList(s->Body);
            if (LeaveLoop(script))
                break;
            if constexpr (CountBy == 0) {
                RunList(s->Step);
            } else {
                if (!s->Step.Script->StopRequested)
                    StepStmt<(CountBy < 0)>::Step(static_cast<const StepStmt<(CountBy < 0)>*>(s->Step.Items.front()));
            }
        }
        script.BreakPending = false;
    }
};

// for (init; i < b; step) whose condition compares a variable i with a constant or a slot b
// (<, <=, > or >=) and whose step is a lone i++, i--, i += k or i -= k with an Integer constant
// k, i a variable that keeps Integers as they are. While no variable has a value hook and i and
// b hold Integers, the condition compares them inline as its own test does. After a pass that
// leaves no flag set while no statement is watched and the host has not been called at the
// yield point (so no stop can be pending), an Integer in i steps in place while it stays one,
// as the step statement does, and the condition takes the stepped number. Everything else
// (another kind in i or b, an overflow, a value hook, a watched or stopped step) goes through
// the condition's test and the step list.
template <TfsOpCode Op, bool Down>
struct CountingForStmt final : CppForParts {
    CountingForStmt(TfsCppForStmt& source, const Expr* condition, TfsCustomVariable* counter, const Variant* bound, std::int32_t by)
        : CppForParts(&Execute, source, condition)
        , Counter(counter)
        , Bound(bound)
        , By(by)
    {
    }
    [[gnu::always_inline]] static bool Compare(std::int32_t x, std::int32_t y)
    {
        if constexpr (Op == opLess)
            return x < y;
        else if constexpr (Op == opLessEq)
            return x <= y;
        else if constexpr (Op == opGreat)
            return x > y;
        else
            return x >= y;
    }
    // The condition with the counter's Integer known (no value hook set).
    [[gnu::always_inline]] bool MoreFrom(std::int32_t at) const
    {
        if (Bound->VarType() == qv::varInteger) [[likely]]
            return Compare(at, IntOf(Bits(*Bound)));
        return Condition->Holds();
    }
    bool More() const
    {
        const Variant& at = Counter->StoredValue;
        if (!TfsValueHook::AnySet() && at.VarType() == qv::varInteger) [[likely]]
            return MoreFrom(IntOf(Bits(at)));
        return Condition->Holds();
    }
    static void Execute(const Stmt* self)
    {
        auto* s = static_cast<const CountingForStmt*>(self);
        TfsScript& script = *s->Script;
        if (!s->Begin())
            return;
        TfsCustomVariable& counter = *s->Counter;
        Variant& slot = counter.StoredValue;
        bool more = s->More();
        while (more) {
            RunList(s->Body);
            bool calm;
            if (!AnyRunFlag(script) && !StatementsWatched()) [[likely]] {
                calm = !YieldPoint(script);
                if (!calm && script.ExitPending)
                    break;
            } else {
                calm = false;
                if (LeaveLoop(script))
                    break;
            }
            if (calm && !TfsValueHook::AnySet() && slot.VarType() == qv::varInteger && !counter.ReadOnly) [[likely]] {
                std::int32_t stepped;
                const std::int32_t at = IntOf(Bits(slot));
                if (!(Down ? __builtin_sub_overflow(at, s->By, &stepped) : __builtin_add_overflow(at, s->By, &stepped))) [[likely]] {
                    SetInteger(slot, stepped);
                    more = s->MoreFrom(stepped);
                    continue;
                }
            }
            RunList(s->Step);
            more = s->More();
        }
        script.BreakPending = false;
    }
    TfsCustomVariable* Counter;
    const Variant* Bound;
    std::int32_t By;
};

struct TryStmt final : StmtOf<TfsTryStmt> {
    explicit TryStmt(TfsTryStmt& source)
        : StmtOf(&Execute, source)
    {
    }
    static void Execute(const Stmt* self)
    {
        auto* s = static_cast<const TryStmt*>(self);
        TfsScript& script = *s->Script;
        if (s->Stopped())
            return;
        if (s->From->CatchesExceptions) {
            std::string className;
            std::string message;
            try {
                RunList(s->Body);
                return;
            } catch (const EScriptAborted&) {
                throw;
            } catch (const qv::Exception& error) {
                className = qv::RuntimeClassName(error);
                message = error.what();
            }
            script.WriteVariable("ExceptionClassName", Variant(className));
            script.WriteVariable("ExceptionMessage", Variant(message));
            RunList(s->Handler);
            return;
        }
        // The finally part runs whole: the pending exit, break and continue of the body wait
        // until it has run.
        auto runFinally = [&] {
            bool exitPending = script.ExitPending;
            bool breakPending = script.BreakPending;
            bool continuePending = script.ContinuePending;
            script.ExitPending = false;
            script.BreakPending = false;
            script.ContinuePending = false;
            RunList(s->Handler);
            script.ExitPending = script.ExitPending || exitPending;
            script.BreakPending = script.BreakPending || breakPending;
            script.ContinuePending = script.ContinuePending || continuePending;
        };
        try {
            RunList(s->Body);
        } catch (...) {
            runFinally();
            throw;
        }
        runFinally();
    }
    ListCode Body;
    ListCode Handler;
};

struct BreakStmt final : StmtOf<TfsStatement> {
    explicit BreakStmt(TfsStatement& source)
        : StmtOf(&Execute, source)
    {
    }
    static void Execute(const Stmt* self) { static_cast<const BreakStmt*>(self)->Script->BreakPending = true; }
};

struct ContinueStmt final : StmtOf<TfsStatement> {
    explicit ContinueStmt(TfsStatement& source)
        : StmtOf(&Execute, source)
    {
    }
    static void Execute(const Stmt* self) { static_cast<const ContinueStmt*>(self)->Script->ContinuePending = true; }
};

struct ExitStmt final : StmtOf<TfsStatement> {
    explicit ExitStmt(TfsStatement& source)
        : StmtOf(&Execute, source)
    {
    }
    static void Execute(const Stmt* self)
    {
        auto* s = static_cast<const ExitStmt*>(self);
        Report(*s->From);
        s->Script->ExitPending = true;
    }
};

struct WithStmt final : StmtOf<TfsWithStmt> {
    explicit WithStmt(TfsWithStmt& source)
        : StmtOf(&Execute, source)
    {
    }
    static void Execute(const Stmt* self)
    {
        auto* s = static_cast<const WithStmt*>(self);
        RunList(s->Own);
        s->From->WithVariable->AssignValue(s->From->PathDesignator->ReadValue());
    }
    ListCode Own;
};

// ---- The compiler ---------------------------------------------------------------------------------

bool IsExactly(const TfsCustomVariable* symbol, const std::type_info& type)
{
    return symbol && typeid(*symbol) == type;
}

// Compiles one expression tree into the nodes of `code`.
class ExprCompiler {
public:
    explicit ExprCompiler(std::vector<std::unique_ptr<Expr>>& nodes)
        : m_nodes(nodes)
    {
    }

    const Expr* Node(TfsExpressionNode* node)
    {
        if (!node)
            return Const(Variant::Null());
        if (auto* op = dynamic_cast<TfsOperatorNode*>(node))
            return Operator(*op);
        if (auto* designator = dynamic_cast<TfsDesignatorNode*>(node))
            return Designator(*designator->NodeDesignator);
        if (dynamic_cast<TfsSetNode*>(node))
            return Make<ReadExpr>(node);
        // A constant: its ReadValue is the stored value.
        return Const(node->StoredValue);
    }

    // A name path: short forms for variables, parameters, array elements and calls of script
    // routines; the designator's own ReadValue for everything else.
    const Expr* Designator(TfsDesignator& d)
    {
        if (d.DeferredSource)
            return Make<ReadExpr>(&d);
        if (d.DesignatorKind == 1)
            return Symbol(d.Target);
        if (d.DesignatorKind == 3 && IsPlainArray(d)) {
            auto* node = Make<ArrayElementExpr>();
            FillElement(node->Element, d);
            if (node->Element.Direct) {
                node->TryNumber = &ArrayElementExpr::NumberOf;
                node->Kind = NumberKind::Any;
            }
            return node;
        }
        if (d.DesignatorKind == 0 && d.StepCount() == 1) {
            TfsDesignatorItem& step = d.Step(0);
            if (step.Routine && !step.Routine->MacroRoutine)
                return Call(d, *step.Routine);
            // A parameter: the walk of a one-step path reads the symbol.
            if (!step.IsDesignator && !step.IsHelper && step.StepSymbol && step.StepSymbol->ParamCount() == 0)
                return Symbol(step.StepSymbol);
        }
        return Make<ReadExpr>(&d);
    }

    // The element object of `d` (kind 3) reads the variable's slot: the variable is a plain
    // variable and the element object the one the builder made for arrays.
    static bool IsPlainArray(TfsDesignator& d)
    {
        return d.Target && dynamic_cast<TfsVariable*>(d.Target) && IsExactly(d.IndexSource, typeid(TfsArrayHelper))
            && d.IndexStep;
    }

    void FillElement(ArrayElement& element, TfsDesignator& d)
    {
        element.Array = d.Target;
        element.Element = d.IndexSource;
        std::size_t count = std::min(d.IndexStep->Args.size(), static_cast<std::size_t>(d.IndexSource->ParamCount()));
        element.Direct = count == static_cast<std::size_t>(d.IndexSource->ParamCount()) && count <= 3;
        for (std::size_t i = 0; i < count; ++i) {
            element.Indices.push_back(OperandOf(*d.IndexStep->Args[i]));
            element.Direct = element.Direct && element.Indices.back().HasNumber() && !d.IndexSource->Param(static_cast<int>(i))->ReadOnly;
        }
        element.DirectCount = static_cast<std::uint8_t>(element.Direct ? count : 0);
    }

    const Expr* Symbol(TfsCustomVariable* symbol)
    {
        if (IsExactly(symbol, typeid(TfsVariable)))
            return Make<VariableExpr>(symbol);
        if (IsExactly(symbol, typeid(TfsParamItem)))
            return Make<SlotExpr>(symbol);
        return Make<ReadExpr>(symbol);
    }

    const Expr* Call(TfsDesignator& d, TfsProcVariable& routine)
    {
        auto* node = Make<CallExpr>();
        node->Designator = &d;
        node->Routine = &routine;
        TfsDesignatorItem& step = d.Step(0);
        std::size_t count = std::min(step.Args.size(), static_cast<std::size_t>(routine.ParamCount()));
        node->ParamsInPlace = true;
        for (std::size_t i = 0; i < count; ++i) {
            node->Args.push_back(OperandOf(*step.Args[i]));
            TfsParamItem* param = routine.Param(static_cast<int>(i));
            node->ParamSlots.push_back(&param->StoredValue);
            node->ParamsInPlace = node->ParamsInPlace && IsExactly(param, typeid(TfsParamItem)) && !param->ReadOnly;
            node->ByReference = node->ByReference || param->ByReference;
        }
        node->NumberArgs = node->ParamsInPlace && !node->ByReference && count <= CallExpr::kMaxNumberArgs;
        node->ArgsInPlace = true;
        for (const Operand& arg : node->Args) {
            node->NumberArgs = node->NumberArgs && arg.HasNumber();
            node->ArgsInPlace = node->ArgsInPlace && arg.Form != Shape::Node
                && std::find(node->ParamSlots.begin(), node->ParamSlots.end(), arg.Value) == node->ParamSlots.end();
        }
        return node;
    }

    // The operand of a node: slots and constants are read in place.
    Operand OperandOf(TfsExpressionNode* node) { return OperandFor(Node(node)); }
    // The operand for the code of an expression compiled on its own.
    static Operand OperandOf(TfsExpression& e) { return OperandFor(e.Code().Root); }

    static Operand OperandFor(const Expr* node)
    {
        Operand operand;
        operand.Node = node;
        if (auto* v = dynamic_cast<const VariableExpr*>(node)) {
            operand.Form = Shape::Slot;
            operand.Value = v->Value;
            operand.Hooked = v->Variable;
        } else if (auto* p = dynamic_cast<const SlotExpr*>(node)) {
            operand.Form = Shape::Slot;
            operand.Value = p->Value;
        } else if (auto* c = dynamic_cast<const ConstExpr*>(node)) {
            operand.Form = Shape::Const;
            operand.Value = &c->Value;
        }
        if (node->TryNumber)
            operand.Kind = LeafOf(operand.Form, node->Kind);
        return operand;
    }

    static Leaf LeafOf(Shape form, NumberKind kind)
    {
        constexpr Leaf none = Leaf::None;
        switch (form) {
        case Shape::Const: return kind == NumberKind::Int ? Leaf::ConstInt : kind == NumberKind::Double ? Leaf::ConstDouble : none;
        case Shape::Slot:
            return kind == NumberKind::Int ? Leaf::SlotInt : kind == NumberKind::Double ? Leaf::SlotDouble : kind == NumberKind::Any ? Leaf::SlotAny : none;
        default:
            return kind == NumberKind::Int ? Leaf::NodeInt : kind == NumberKind::Double ? Leaf::NodeDouble : kind == NumberKind::Any ? Leaf::NodeAny : none;
        }
    }

private:
    const Expr* Operator(TfsOperatorNode& op)
    {
        switch (op.OpCode) {
        case opNone:
        case opLeftBracket:
        case opRightBracket:
            return op.LeftNode ? Node(op.LeftNode) : Const(Variant::Null());
        case opNot:
            return Make<UnaryExpr>(&EvaluateNot, Node(op.LeftNode));
        case opUnMinus: {
            auto* node = Make<UnaryExpr>(&EvaluateNegate, Node(op.LeftNode));
            const NumberKind kind = node->Operand->TryNumber ? node->Operand->Kind : NumberKind::None;
            if (kind == NumberKind::Int || kind == NumberKind::Double || kind == NumberKind::Any) {
                node->TryNumber = &NegateNumber;
                node->Kind = kind;
            }
            return node;
        }
        case opIs:
            return Make<ReadExpr>(&op);
        case opIn: {
            const Expr* value = Node(op.LeftNode);
            if (auto* set = dynamic_cast<TfsSetNode*>(op.RightNode))
                return Make<InExpr>(value, set->SetConstructor.get(), nullptr);
            return Make<InExpr>(value, nullptr, Node(op.RightNode));
        }
        case opAnd:
        case opOr:
            if (op.ShortCircuit) {
                Operand left = OperandOf(op.LeftNode);
                Operand right = OperandOf(op.RightNode);
                Expr::EvalFn eval = op.OpCode == opAnd ? &EvaluateShortCircuit<true> : &EvaluateShortCircuit<false>;
                return Make<BinaryExpr>(eval, &Expr::TestValue, op.OpCode, false, left, right);
            }
            break;
        default:
            break;
        }
        Operand left = OperandOf(op.LeftNode);
        Operand right = OperandOf(op.RightNode);
        const Expr::NumberFn number = op.StrCat ? nullptr : BinaryNumberFn(op.OpCode, left.Kind, right.Kind);
        NumericFunctions f = op.StrCat ? NumericFunctions {&EvaluateBinary, &Expr::TestValue}
                                       : Numeric(op.OpCode, left.Form, right.Form, number != nullptr);
        auto* node = Make<BinaryExpr>(f.Eval, f.Test, op.OpCode, op.StrCat, left, right);
        if (!number && !op.StrCat && (left.Node->RunNumber || right.Node->RunNumber))
            node->RunNumber = RunNumericFn(op.OpCode, left.Form, right.Form);
        if (number) {
            node->TryNumber = number;
            node->Kind = BinaryKind(op.OpCode, left.Node->Kind, right.Node->Kind);
            // A comparison tests its operands' numbers in one function of its leaves.
            if (f.SlowTest) {
                node->SlowTest = f.SlowTest;
                node->Test = BinaryTestFn(op.OpCode, left.Kind, right.Kind);
            }
            FuseTree(*node);
        }
        return node;
    }

    // A pure +, -, * or / whose operands are slots, number constants and such operators, two
    // to kMaxTreeOps operators in all, none of them between two Integer constants, reads its
    // leaves and computes its operators in one pass. Each operator then meets a Double at run
    // time, and an Integer constant takes part as the Double it converts to.
    static void FuseTree(BinaryExpr& node)
    {
        Tree tree;
        // A tree with no leaf known to be a Double may well compute Integers, which the pass
        // leaves to the operators after it has read every leaf.
        if (!GatherTree(node, tree) || !tree.KnownDouble)
            return;
        const Expr::NumberFn fused = TreeNumberFn(tree.Shape, tree.Length);
        if (!fused)
            return;
        node.TreeConstants.reserve(tree.IntegerLeaves.size());
        for (const std::size_t leaf : tree.IntegerLeaves) {
            node.TreeConstants.emplace_back(static_cast<double>(IntOf(Bits(*tree.Leaves[leaf]))));
            tree.Leaves[leaf] = &node.TreeConstants.back();
        }
        node.TreeLeaves = std::move(tree.Leaves);
        node.TreeOps = std::move(tree.Ops);
        node.PlainNumber = node.TryNumber;
        node.TryNumber = fused;
    }

    // A tree as it is gathered: its shape (nodes in preorder from the lowest bit, 1 an
    // operator), its leaves from left to right and its operators in the order they are computed.
    struct Tree {
        std::uint32_t Shape = 0;
        int Length = 0;
        std::vector<const Variant*> Leaves;
        std::vector<TfsOpCode> Ops;
        // The leaves that are Integer constants.
        std::vector<std::size_t> IntegerLeaves;
        // A leaf is a Double constant or a slot declared Double.
        bool KnownDouble = false;
    };

    static bool GatherTree(const BinaryExpr& node, Tree& tree)
    {
        if (!node.TryNumber || node.StrCat
            || (node.Op != opPlus && node.Op != opMinus && node.Op != opMul && node.Op != opDivFloat))
            return false;
        // Bounded by the nodes a tree may hold, counted as they are entered: operators are
        // counted only once their operands are gathered, and a deep operand chain would go on
        // past the shape's bits.
        if (tree.Length >= 2 * kMaxTreeOps + 1)
            return false;
        tree.Shape |= 1u << tree.Length++;
        bool leftInteger = false;
        bool rightInteger = false;
        if (!GatherOperand(node.Left, tree, leftInteger) || !GatherOperand(node.Right, tree, rightInteger))
            return false;
        // Two Integers combine by the integer operations.
        if (leftInteger && rightInteger)
            return false;
        tree.Ops.push_back(node.Op);
        return static_cast<int>(tree.Ops.size()) <= kMaxTreeOps;
    }

    // `integer` is set for an Integer constant.
    static bool GatherOperand(const Operand& operand, Tree& tree, bool& integer)
    {
        switch (operand.Form) {
        case Shape::Const:
            if (operand.Kind != Leaf::ConstDouble && operand.Kind != Leaf::ConstInt)
                return false;
            integer = operand.Kind == Leaf::ConstInt;
            break;
        case Shape::Slot:
            if (operand.Kind != Leaf::SlotDouble && operand.Kind != Leaf::SlotAny)
                return false;
            break;
        default: {
            auto* inner = dynamic_cast<const BinaryExpr*>(operand.Node);
            return inner && GatherTree(*inner, tree);
        }
        }
        if (tree.Length >= 2 * kMaxTreeOps + 1)
            return false;
        tree.KnownDouble = tree.KnownDouble || operand.Kind == Leaf::ConstDouble || operand.Kind == Leaf::SlotDouble;
        ++tree.Length;
        if (integer)
            tree.IntegerLeaves.push_back(tree.Leaves.size());
        tree.Leaves.push_back(operand.Value);
        return true;
    }

    static NumericFunctions Numeric(TfsOpCode op, Shape left, Shape right, bool pure)
    {
        switch (op) {
        case opPlus: return NumericOf<opPlus>(left, right, pure);
        case opMinus: return NumericOf<opMinus>(left, right, pure);
        case opMul: return NumericOf<opMul>(left, right, pure);
        case opDivFloat: return NumericOf<opDivFloat>(left, right, pure);
        case opDivInt: return NumericOf<opDivInt>(left, right, pure);
        case opMod: return NumericOf<opMod>(left, right, pure);
        case opGreat: return NumericOf<opGreat>(left, right, pure);
        case opLess: return NumericOf<opLess>(left, right, pure);
        case opLessEq: return NumericOf<opLessEq>(left, right, pure);
        case opGreatEq: return NumericOf<opGreatEq>(left, right, pure);
        case opNonEq: return NumericOf<opNonEq>(left, right, pure);
        case opEq: return NumericOf<opEq>(left, right, pure);
        default: return NumericFunctions {&EvaluateBinary, &Expr::TestValue};
        }
    }

    const Expr* Const(Variant value) { return Make<ConstExpr>(std::move(value)); }

public:
    const Expr* NullValue() { return Const(Variant::Null()); }

private:

    template <class Node, class... Args>
    Node* Make(Args&&... args)
    {
        auto node = std::make_unique<Node>(std::forward<Args>(args)...);
        Node* result = node.get();
        m_nodes.push_back(std::move(node));
        return result;
    }

    std::vector<std::unique_ptr<Expr>>& m_nodes;
};

// Compiles a statement and the statements it holds into the nodes of `code`. Expressions are
// compiled into their own code; statement code only points at it.
class StmtCompiler {
public:
    explicit StmtCompiler(StmtCode& code)
        : m_code(code)
        , m_exprs(code.ExprNodes)
    {
    }

    const Stmt* Statement(TfsStatement& s)
    {
        if (auto* a = dynamic_cast<TfsAssignOpStmt*>(&s))
            return AssignOp(*a);
        if (auto* a = dynamic_cast<TfsAssignmentStmt*>(&s))
            return Assign(*a);
        if (auto* c = dynamic_cast<TfsCallStmt*>(&s))
            return CallStatement(*c);
        if (auto* i = dynamic_cast<TfsIfStmt*>(&s)) {
            auto* node = Make<IfStmt>(*i, Root(i->ConditionExpr.get()));
            List(*i, node->Then);
            List(*i->ElseBranch, node->Else);
            return node;
        }
        if (auto* c = dynamic_cast<TfsCaseStmt*>(&s)) {
            auto* node = Make<CaseStmt>(*c, Root(c->ConditionExpr.get()));
            for (int k = 0; k < c->Count(); ++k) {
                auto* selector = static_cast<TfsCaseSelector*>(c->Item(k));
                if (!selector->SelectorSet)
                    continue; // not built yet: it matches nothing
                node->Branches.emplace_back(selector->SelectorSet.get(), ListCode());
                List(*selector, node->Branches.back().second);
            }
            List(*c->ElseBranch, node->Else);
            return node;
        }
        if (auto* r = dynamic_cast<TfsRepeatStmt*>(&s)) {
            auto* node = Make<RepeatStmt>(*r, Root(r->ConditionExpr.get()));
            List(*r, node->Body);
            return node;
        }
        if (auto* w = dynamic_cast<TfsWhileStmt*>(&s)) {
            auto* node = Make<WhileStmt>(*w, Root(w->ConditionExpr.get()));
            List(*w, node->Body);
            return node;
        }
        if (auto* f = dynamic_cast<TfsForStmt*>(&s)) {
            auto* node = Make<ForStmt>(*f, Root(f->StartValue.get()), Root(f->EndValue.get()));
            List(*f, node->Body);
            return node;
        }
        if (auto* f = dynamic_cast<TfsVbForStmt*>(&s)) {
            auto* node = Make<VbForStmt>(*f, Root(f->StartValue.get()), Root(f->EndValue.get()), f->StepValue ? Root(f->StepValue.get()) : nullptr);
            List(*f, node->Body);
            return node;
        }
        if (auto* f = dynamic_cast<TfsCppForStmt*>(&s))
            return CppFor(*f);
        if (auto* t = dynamic_cast<TfsTryStmt*>(&s)) {
            auto* node = Make<TryStmt>(*t);
            List(*t, node->Body);
            List(*t->HandlerStatements, node->Handler);
            return node;
        }
        if (dynamic_cast<TfsBreakStmt*>(&s))
            return Make<BreakStmt>(s);
        if (dynamic_cast<TfsContinueStmt*>(&s))
            return Make<ContinueStmt>(s);
        if (dynamic_cast<TfsExitStmt*>(&s))
            return Make<ExitStmt>(s);
        if (auto* w = dynamic_cast<TfsWithStmt*>(&s)) {
            auto* node = Make<WithStmt>(*w);
            List(*w, node->Own);
            return node;
        }
        // A plain list (a case selector's branch among them).
        auto* node = Make<ListStmt>(s);
        List(s, node->List);
        return node;
    }

private:
    void List(TfsStatement& list, ListCode& code)
    {
        code.Script = list.OwnerScript;
        for (int i = 0; i < list.Count(); ++i)
            code.Items.push_back(Statement(*list.Item(i)));
        code.Single = code.Items.size() == 1 ? code.Items.front() : nullptr;
    }

    // The code of an expression; Null for one the builder has not made yet (a routine run
    // while its own body is being built sees its statements as far as they go).
    const Expr* Root(TfsExpression* e) { return e ? e->Code().Root : m_exprs.NullValue(); }

    // The target of an assignment, when it is a variable written by AssignVariable.
    static TfsCustomVariable* PlainVariable(TfsAssignmentStmt& a)
    {
        return IsExactly(a.WriteTarget, typeid(TfsVariable)) ? a.WriteTarget : nullptr;
    }

    const Stmt* Assign(TfsAssignmentStmt& a)
    {
        Operand value = ExprCompiler::OperandOf(*a.ValueExpression);
        if (TfsCustomVariable* target = PlainVariable(a))
            return AssignVariableOf(a, *target, value);
        TfsDesignator& d = *a.PathDesignator;
        if (a.WriteTarget == &d && !d.DeferredSource && d.DesignatorKind == 3 && ExprCompiler::IsPlainArray(d)) {
            auto* node = Make<AssignElementStmt>(a, value);
            m_exprs.FillElement(node->Element, d);
            return node;
        }
        return Make<AssignStmt>(a, value);
    }

    const Stmt* AssignVariableOf(TfsAssignmentStmt& a, TfsCustomVariable& target, Operand value)
    {
        switch (StoreOf(target)) {
        case Store::Double: return Make<AssignVariableStmt<Store::Double>>(a, &target, value);
        case Store::Int: return Make<AssignVariableStmt<Store::Int>>(a, &target, value);
        case Store::AsIs: return Make<AssignVariableStmt<Store::AsIs>>(a, &target, value);
        default: return Make<AssignVariableStmt<Store::Convert>>(a, &target, value);
        }
    }

    const Stmt* AssignOp(TfsAssignOpStmt& a)
    {
        Operand value = ExprCompiler::OperandOf(*a.ValueExpression);
        TfsCustomVariable* target = PlainVariable(a);
        switch (a.Operator) {
        case '+': return AssignOpOf<opPlus>(a, target, value);
        case '-': return AssignOpOf<opMinus>(a, target, value);
        case '*': return AssignOpOf<opMul>(a, target, value);
        default: return AssignOpOf<opDivFloat>(a, target, value);
        }
    }

    template <TfsOpCode Op>
    const Stmt* AssignOpOf(TfsAssignOpStmt& a, TfsCustomVariable* target, Operand value)
    {
        if (!target)
            return Make<AssignOpStmt<Op>>(a, value);
        switch (StoreOf(*target)) {
        case Store::Double: return Make<AssignOpVariableStmt<Op, Store::Double>>(a, target, value);
        case Store::Int: return Make<AssignOpVariableStmt<Op, Store::Int>>(a, target, value);
        case Store::AsIs: return Make<AssignOpVariableStmt<Op, Store::AsIs>>(a, target, value);
        default: return Make<AssignOpVariableStmt<Op, Store::Convert>>(a, target, value);
        }
    }

    const Stmt* CppFor(TfsCppForStmt& f)
    {
        ListCode step;
        List(*f.StepStatements, step);
        int countBy = 0;
        if (step.Items.size() == 1) {
            if (dynamic_cast<const StepStmt<false>*>(step.Items.front()))
                countBy = 1;
            else if (dynamic_cast<const StepStmt<true>*>(step.Items.front()))
                countBy = -1;
        }
        const Expr* condition = f.ConditionExpr ? Root(f.ConditionExpr.get()) : nullptr;
        CppForParts* node = CountingFor(f, condition, step);
        if (!node) {
            if (countBy > 0)
                node = Make<CppForStmt<1>>(f, condition);
            else if (countBy < 0)
                node = Make<CppForStmt<-1>>(f, condition);
            else
                node = Make<CppForStmt<0>>(f, condition);
        }
        List(*f.InitStatements, node->Init);
        List(f, node->Body);
        node->Step = std::move(step);
        return node;
    }

    // The counter and step of a step list that is a lone i++, i--, i += k or i -= k (k an
    // Integer constant) on a variable that keeps Integers as they are; no counter else.
    struct Counting {
        TfsCustomVariable* Counter = nullptr;
        bool Down = false;
        std::int32_t By = 1;
    };
    static Counting CountingStep(const ListCode& step)
    {
        Counting c;
        if (step.Items.size() != 1)
            return c;
        const Stmt* item = step.Items.front();
        auto keeps = [](TfsCustomVariable* v) { return v && (StoreOf(*v) == Store::Int || StoreOf(*v) == Store::AsIs); };
        auto byConstant = [&](const auto* a, bool down) {
            if (a && keeps(a->Target) && a->Value.Form == Shape::Const && a->Value.Value->VarType() == qv::varInteger)
                c = Counting {a->Target, down, IntOf(Bits(*a->Value.Value))};
        };
        if (auto* up = dynamic_cast<const StepStmt<false>*>(item); up && up->KeepsIntegers) {
            c = Counting {up->Variable, false, 1};
        } else if (auto* down = dynamic_cast<const StepStmt<true>*>(item); down && down->KeepsIntegers) {
            c = Counting {down->Variable, true, 1};
        } else {
            byConstant(dynamic_cast<const AssignOpVariableStmt<opPlus, Store::Int>*>(item), false);
            byConstant(dynamic_cast<const AssignOpVariableStmt<opPlus, Store::AsIs>*>(item), false);
            byConstant(dynamic_cast<const AssignOpVariableStmt<opMinus, Store::Int>*>(item), true);
            byConstant(dynamic_cast<const AssignOpVariableStmt<opMinus, Store::AsIs>*>(item), true);
        }
        return c;
    }

    // The counting loop of `f` when its condition compares the counter of its step with a
    // constant or a slot; nullptr else.
    CppForParts* CountingFor(TfsCppForStmt& f, const Expr* condition, const ListCode& step)
    {
        const Counting c = CountingStep(step);
        auto* test = dynamic_cast<const BinaryExpr*>(condition);
        if (!c.Counter || !test || !test->SlowTest || f.StepStatements->OwnerScript != f.OwnerScript)
            return nullptr;
        const Operand& left = test->Left;
        const Operand& right = test->Right;
        if (left.Form != Shape::Slot || left.Hooked != c.Counter || left.Value != &c.Counter->StoredValue
            || (left.Kind != Leaf::SlotInt && left.Kind != Leaf::SlotAny))
            return nullptr;
        if (right.Kind != Leaf::ConstInt && right.Kind != Leaf::SlotInt && right.Kind != Leaf::SlotAny)
            return nullptr;
        auto make = [&]<TfsOpCode Op>() -> CppForParts* {
            if (c.Down)
                return Make<CountingForStmt<Op, true>>(f, condition, c.Counter, right.Value, c.By);
            return Make<CountingForStmt<Op, false>>(f, condition, c.Counter, right.Value, c.By);
        };
        switch (test->Op) {
        case opLess: return make.template operator()<opLess>();
        case opLessEq: return make.template operator()<opLessEq>();
        case opGreat: return make.template operator()<opGreat>();
        case opGreatEq: return make.template operator()<opGreatEq>();
        default: return nullptr;
        }
    }

    const Stmt* CallStatement(TfsCallStmt& c)
    {
        if (!c.PathDesignator)
            return Make<ListStmt>(c); // not built yet: does nothing
        TfsDesignator& d = *c.PathDesignator;
        if (c.Modifier.empty()) {
            if (const Stmt* step = StepBy(c, d))
                return step;
            const Expr* call = nullptr;
            TfsCustomHelper* routine = nullptr;
            if (!d.DeferredSource && d.DesignatorKind == 0 && d.StepCount() == 1) {
                TfsDesignatorItem& step = d.Step(0);
                if (step.Routine && !step.Routine->MacroRoutine)
                    call = m_exprs.Call(d, *step.Routine);
                else if (step.IsHelper && !step.IsDesignator && step.Args.empty() && step.StepSymbol->ParamCount() == 0)
                    routine = static_cast<TfsCustomHelper*>(step.StepSymbol);
            }
            return Make<CallStmt>(c, call, routine);
        }
        TfsCustomVariable* variable = nullptr;
        if (!d.DeferredSource && d.DesignatorKind == 1 && IsExactly(d.Target, typeid(TfsVariable)))
            variable = d.Target;
        if (c.Modifier == "-")
            return Make<StepStmt<true>>(c, variable);
        return Make<StepStmt<false>>(c, variable);
    }

    // Inc or Dec of the library on a plain variable by an Integer constant; nullptr for any
    // other call.
    const Stmt* StepBy(TfsCallStmt& c, TfsDesignator& d)
    {
        if (d.DeferredSource || d.DesignatorKind != 0 || d.StepCount() != 1)
            return nullptr;
        TfsDesignatorItem& step = d.Step(0);
        auto* routine = dynamic_cast<TfsMethodHelper*>(step.StepSymbol);
        if (!routine || routine->StepSign == 0 || step.Args.size() != 2 || routine->ParamCount() != 2)
            return nullptr;
        const Operand target = ExprCompiler::OperandOf(*step.Args[0]);
        const Operand by = ExprCompiler::OperandOf(*step.Args[1]);
        if (target.Form != Shape::Slot || !IsExactly(target.Hooked, typeid(TfsVariable)) || by.Form != Shape::Const
            || by.Value->VarType() != qv::varInteger)
            return nullptr;
        const Store store = StoreOf(*target.Hooked);
        if (store != Store::Int && store != Store::AsIs)
            return nullptr;
        if (routine->StepSign < 0)
            return Make<StepByStmt<true>>(c, target.Hooked, IntOf(Bits(*by.Value)));
        return Make<StepByStmt<false>>(c, target.Hooked, IntOf(Bits(*by.Value)));
    }

    template <class Node, class... Args>
    Node* Make(Args&&... args)
    {
        auto node = std::make_unique<Node>(std::forward<Args>(args)...);
        Node* result = node.get();
        m_code.Nodes.push_back(std::move(node));
        return result;
    }

    StmtCode& m_code;
    ExprCompiler m_exprs;
};

} // namespace

// ---- Entry points -----------------------------------------------------------------------------------

std::unique_ptr<ExprCode> CompileExpression(TfsExpression& expression)
{
    auto code = std::make_unique<ExprCode>();
    ExprCompiler compiler(code->Nodes);
    code->Root = compiler.Node(expression.RootNode);
    return code;
}

std::unique_ptr<StmtCode> CompileStatement(TfsStatement& statement)
{
    auto code = std::make_unique<StmtCode>();
    StmtCompiler compiler(*code);
    code->Root = compiler.Statement(statement);
    return code;
}

}
