// The compiled form of built statements and expressions: closure-threaded code that reads and
// writes the symbols' own value slots, with fast paths for 32-bit integers and doubles.
// Statements and expressions are compiled once, at their first execution, and own their code.
#pragma once

#include "script/fs_iexpression.h"
#include "script/fs_iinterpreter.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace fs::code {

using qv::Variant;
using qv::VarTypeCode;

struct Number;

// What a node's TryNumber yields when it yields a value (Expr::Kind): an Integer (or the
// Int64 of an overflow), a Double, either of them, or a Boolean; None for a node without
// TryNumber.
enum class NumberKind : std::uint8_t { None, Int, Double, Any, Bool };

// A compiled expression node. Eval either fills `scratch` and returns it, or returns a value
// that lives elsewhere (a constant, a variable's slot), which the caller reads before it runs
// anything else. The caller owns `scratch`.
struct Expr {
    using EvalFn = const Variant* (*)(const Expr* self, Variant& scratch);
    // The value as a condition (converted to a Boolean).
    using TestFn = bool (*)(const Expr* self);
    // The value, when the node computes it inline, as a number or a Boolean (kind and bits), or
    // a Number of kind kNoNumber, having run no code and changed nothing, when Eval must decide.
    // Set on nodes that only read slots and constants and combine numbers (pure nodes), nullptr
    // on the others. It reads slots without their value hooks: callers ask it only while no
    // variable has one (TfsValueHook::AnySet()).
    using NumberFn = Number (*)(const Expr* self);
    // Runs the node as Eval does and gives its value as a number when it is an Integer or a
    // Double; else NoNumber, with the value (of any kind) in `scratch`. Set on calls of script
    // routines and on arithmetic over them, so that their numbers reach the caller without a
    // variant; nullptr on the others.
    using RunNumberFn = Number (*)(const Expr* self, Variant& scratch);
    explicit Expr(EvalFn eval, TestFn test = &TestValue)
        : Eval(eval)
        , Test(test)
    {
    }
    virtual ~Expr() = default;
    Expr(const Expr&) = delete;
    Expr& operator=(const Expr&) = delete;
    const Variant* Run(Variant& scratch) const { return Eval(this, scratch); }
    bool Holds() const { return Test(this); }
    static bool TestValue(const Expr* self);
    EvalFn Eval;
    TestFn Test;
    NumberFn TryNumber = nullptr;
    RunNumberFn RunNumber = nullptr;
    NumberKind Kind = NumberKind::None;
};

// A compiled statement.
struct Stmt {
    using ExecFn = void (*)(const Stmt* self);
    explicit Stmt(ExecFn exec)
        : Exec(exec)
    {
    }
    virtual ~Stmt() = default;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    void Run() const { Exec(this); }
    ExecFn Exec;
};

// The code of one expression, owned by the TfsExpression it was compiled from.
class ExprCode {
public:
    const Expr* Root = nullptr;
    std::vector<std::unique_ptr<Expr>> Nodes;
};

// The code of one statement (a statement list for a plain TfsStatement), owned by the
// statement it was compiled from. Expressions inside it keep their own code; the statement
// code holds the expression nodes made for the paths that statements hold themselves.
class StmtCode {
public:
    const Stmt* Root = nullptr;
    std::vector<std::unique_ptr<Stmt>> Nodes;
    std::vector<std::unique_ptr<Expr>> ExprNodes;
    // The script's CodeEpoch when the code was made.
    std::uint32_t Epoch = 0;
    // The code this one replaced, kept for runs that may still be inside it.
    std::unique_ptr<StmtCode> Previous;
};

// Compiles a closed expression. Never fails: what has no fast form is run through the
// symbols' and nodes' own ReadValue.
std::unique_ptr<ExprCode> CompileExpression(TfsExpression& expression);
// Compiles a statement with everything it contains.
std::unique_ptr<StmtCode> CompileStatement(TfsStatement& statement);

// ---- Values without conversion ------------------------------------------------------------------

inline std::uint64_t Bits(const Variant& v)
{
    return qv::variant_internal::Access::Bits(v);
}

inline std::int32_t IntOf(std::uint64_t bits)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

inline double DoubleOf(std::uint64_t bits)
{
    return std::bit_cast<double>(bits);
}

// A number, a Boolean or Empty as its kind and bits, held outside a variant. Returned by value
// it travels in two registers.
struct Number {
    VarTypeCode Type;
    std::uint64_t Bits;
};

// The kind of the Number that stands for no value: the variant rules must decide.
inline constexpr VarTypeCode kNoNumber = 0xFFFF;

[[gnu::always_inline]] inline Number NoNumber()
{
    return Number {kNoNumber, 0};
}

// A number as a condition, as AsBoolean takes it.
[[gnu::always_inline]] inline bool NumberTruth(Number n)
{
    switch (n.Type) {
    case qv::varBoolean: return (n.Bits & 0xFF) != 0;
    case qv::varInteger: return static_cast<std::uint32_t>(n.Bits) != 0;
    case qv::varDouble: return std::bit_cast<double>(n.Bits) != 0;
    default: return n.Bits != 0;
    }
}

inline Number IntegerNumber(std::int32_t value)
{
    return Number {qv::varInteger, static_cast<std::uint32_t>(value)};
}

inline Number DoubleNumber(double value)
{
    return Number {qv::varDouble, std::bit_cast<std::uint64_t>(value)};
}

inline Number BooleanNumber(bool value)
{
    return Number {qv::varBoolean, value ? 1u : 0u};
}

// A 64-bit integer result as the variant operations give it: Integer when it fits, else Int64.
inline Number WideIntegerNumber(std::int64_t value)
{
    if (value >= INT32_MIN && value <= INT32_MAX)
        return IntegerNumber(static_cast<std::int32_t>(value));
    return Number {qv::varInt64, static_cast<std::uint64_t>(value)};
}

[[gnu::always_inline]] inline void SetNumber(Variant& v, Number n)
{
    qv::variant_internal::Access::SetRaw(v, n.Type, n.Bits);
}

[[gnu::always_inline]] inline void SetInteger(Variant& v, std::int32_t value)
{
    SetNumber(v, IntegerNumber(value));
}

[[gnu::always_inline]] inline void SetDouble(Variant& v, double value)
{
    SetNumber(v, DoubleNumber(value));
}

[[gnu::always_inline]] inline void SetBoolean(Variant& v, bool value)
{
    SetNumber(v, BooleanNumber(value));
}

inline bool IsFastNumber(VarTypeCode type)
{
    return type == qv::varInteger || type == qv::varDouble;
}

// The value in a slot when it is an Integer or a Double; NoNumber else.
[[gnu::always_inline]] inline Number NumberIn(const Variant& value)
{
    const VarTypeCode type = value.VarType();
    return IsFastNumber(type) ? Number {type, Bits(value)} : NoNumber();
}

// The comparison `op` of two numbers of one type; NoNumber for any other operator.
template <class T>
[[gnu::always_inline]] inline Number CompareOp(TfsOpCode op, T x, T y)
{
    switch (op) {
    case opGreat: return BooleanNumber(x > y);
    case opLess: return BooleanNumber(x < y);
    case opLessEq: return BooleanNumber(x <= y);
    case opGreatEq: return BooleanNumber(x >= y);
    case opNonEq: return BooleanNumber(x != y);
    case opEq: return BooleanNumber(x == y);
    default: return NoNumber();
    }
}

// The operation `op` on two Integers, with the result of the variant operation; NoNumber when
// the variant operation must decide (other operators, division by zero). Inlined, so that a
// constant operator leaves only its own case.
[[gnu::always_inline]] inline Number IntegerOp(TfsOpCode op, std::int64_t x, std::int64_t y)
{
    switch (op) {
    case opPlus: return WideIntegerNumber(x + y);
    case opMinus: return WideIntegerNumber(x - y);
    case opMul: return WideIntegerNumber(x * y);
    case opDivInt: return y == 0 ? NoNumber() : WideIntegerNumber(x / y);
    case opMod: return y == 0 ? NoNumber() : WideIntegerNumber(x % y);
    case opDivFloat: return y == 0 ? NoNumber() : DoubleNumber(static_cast<double>(x) / static_cast<double>(y));
    default: return CompareOp(op, x, y);
    }
}

// The operation `op` on two doubles, with the result of the variant operation; NoNumber when
// the variant operation must decide (other operators, division by zero, operands or results
// that are not finite).
[[gnu::always_inline]] inline Number DoubleOp(TfsOpCode op, double x, double y)
{
    double r;
    switch (op) {
    // An operand that is a NaN gives a NaN here, which the test of the result hands over.
    case opPlus: r = x + y; break;
    case opMinus: r = x - y; break;
    case opMul: r = x * y; break;
    case opDivFloat:
        if (y == 0)
            return NoNumber();
        r = x / y;
        break;
    default:
        if (std::isnan(x) || std::isnan(y))
            return NoNumber();
        return CompareOp(op, x, y);
    }
    if (!std::isfinite(r))
        return NoNumber();
    return DoubleNumber(r);
}

// An Integer or a Double as a double.
[[gnu::always_inline]] inline double DoubleValue(Number n)
{
    return n.Type == qv::varInteger ? static_cast<double>(IntOf(n.Bits)) : DoubleOf(n.Bits);
}

// The operation `op` on two numbers, each an Integer or a Double, with the result of the
// variant operation; NoNumber when the variant operation must decide. Where a kind is known
// where this is inlined, only its own case is left.
[[gnu::always_inline]] inline Number NumberOp(TfsOpCode op, Number a, Number b)
{
    if (a.Type == qv::varInteger && b.Type == qv::varInteger)
        return IntegerOp(op, IntOf(a.Bits), IntOf(b.Bits));
    return DoubleOp(op, DoubleValue(a), DoubleValue(b));
}

// NumberOp on two variants into a variant; false when one of them is no Integer or Double or
// the variant operation must decide.
[[gnu::always_inline]] inline bool NumericOp(TfsOpCode op, const Variant& left, const Variant& right, Variant& result)
{
    const Number a = NumberIn(left);
    const Number b = NumberIn(right);
    if (a.Type == kNoNumber || b.Type == kNoNumber)
        return false;
    const Number n = NumberOp(op, a, b);
    if (n.Type == kNoNumber)
        return false;
    SetNumber(result, n);
    return true;
}

// A value as a condition.
[[gnu::always_inline]] inline bool Truth(const Variant& v)
{
    return v.VarType() == qv::varBoolean ? (Bits(v) & 0xFF) != 0 : v.AsBoolean();
}

// dst := src; numbers are copied inline.
[[gnu::always_inline]] inline void CopyValue(Variant& dst, const Variant& src)
{
    const VarTypeCode type = src.VarType();
    if (type <= qv::varDouble)
        qv::variant_internal::Access::SetRaw(dst, type, Bits(src));
    else
        dst = src;
}

// What AssignValue of a TfsVariable does for a value that needs converting (out of line).
void AssignConverted(TfsCustomVariable& variable, const Variant& value);

// What AssignValue of a TfsVariable does: nothing when read-only, else the value converted
// by the declared type (Integer, Boolean, Double, String; any other type keeps it as it is).
[[gnu::always_inline]] inline void AssignVariable(TfsCustomVariable& variable, const Variant& value)
{
    if (variable.ReadOnly)
        return;
    const VarTypeCode type = value.VarType();
    switch (variable.DeclaredType) {
    case fvtFloat:
        if (type != qv::varDouble)
            break;
        qv::variant_internal::Access::SetRaw(variable.StoredValue, type, Bits(value));
        return;
    case fvtInt:
        if (type != qv::varInteger)
            break;
        qv::variant_internal::Access::SetRaw(variable.StoredValue, type, Bits(value));
        return;
    case fvtBool:
    case fvtString:
        break;
    default:
        CopyValue(variable.StoredValue, value);
        return;
    }
    AssignConverted(variable, value);
}

// AssignVariable of a number.
[[gnu::always_inline]] inline void AssignNumber(TfsCustomVariable& variable, Number n)
{
    if (variable.ReadOnly)
        return;
    switch (variable.DeclaredType) {
    case fvtFloat:
        if (n.Type != qv::varDouble)
            break;
        SetNumber(variable.StoredValue, n);
        return;
    case fvtInt:
        if (n.Type != qv::varInteger)
            break;
        SetNumber(variable.StoredValue, n);
        return;
    case fvtBool:
    case fvtString:
        break;
    default:
        SetNumber(variable.StoredValue, n);
        return;
    }
    Variant value;
    SetNumber(value, n);
    AssignConverted(variable, value);
}

// Saves the locals and parameters of a script routine that is entered again while it runs
// and puts them back when the inner call is over, also when it fails. Does nothing for a
// routine that is not running.
class RecursionSaver {
public:
    explicit RecursionSaver(TfsProcVariable* routine)
    {
        if (routine && routine->CallInProgress) [[unlikely]]
            Save(*routine);
    }
    ~RecursionSaver()
    {
        if (!m_saved.empty())
            Restore();
    }
    RecursionSaver(const RecursionSaver&) = delete;
    RecursionSaver& operator=(const RecursionSaver&) = delete;

private:
    void Save(TfsProcVariable& routine);
    void Restore();
    std::vector<std::pair<TfsCustomVariable*, Variant>> m_saved;
};

// Runs a script routine with the values its parameters hold (TfsProcVariable::Call): a
// function's result goes to `result`, Null for a procedure. With `wantNumber`, a result that is
// an Integer or a Double in a Result without a value hook is given as the number instead, and
// `result` is left alone; NoNumber else. Inline, so that a compiled call enters the routine
// without a call of its own.
[[gnu::always_inline]] inline Number RunRoutine(TfsProcVariable& routine, Variant& result, bool wantNumber)
{
    TfsCallDepthGuard depth;
    TfsScript& body = routine.BodyScript();
    TfsScript* main = body.ParentScript;
    while (main && !main->RunsAsMain)
        main = main->ParentScript;
    // Put back however the body ends.
    struct Restore {
        TfsProcVariable& proc;
        TfsScript& body;
        TfsScript* main;
        TfsScript* active;
        bool inProgress;
        ~Restore()
        {
            body.ExitPending = false;
            body.StopRequested = false;
            // A stray break or continue ends at the routine's boundary.
            body.BreakPending = false;
            body.ContinuePending = false;
            if (main)
                main->ActiveProcedureScript = active;
            proc.CallInProgress = inProgress;
        }
    } restore {routine, body, main, main ? main->ActiveProcedureScript : nullptr, routine.CallInProgress};
    routine.CallInProgress = true;
    TfsCustomVariable* resultVariable = routine.Target;
    if (routine.IsFunction) {
        // Result starts as the empty value converted by the function's type.
        switch (resultVariable->DeclaredType) {
        case fvtInt:
            if (!resultVariable->ReadOnly)
                SetInteger(resultVariable->StoredValue, 0);
            break;
        case fvtFloat:
            if (!resultVariable->ReadOnly)
                SetDouble(resultVariable->StoredValue, 0);
            break;
        case fvtBool:
        case fvtString:
            resultVariable->AssignValue(Variant());
            break;
        default:
            if (!resultVariable->ReadOnly)
                SetNumber(resultVariable->StoredValue, Number {qv::varEmpty, 0});
            break;
        }
    }
    if (main)
        main->ActiveProcedureScript = &body;
    body.ExitPending = false;
    body.StopRequested = false;
    // Recursion without loops also hands control to the host; a stop given there ends the
    // body before its first statement.
    YieldPoint(body);
    body.RootStatements().Execute();
    if (!routine.IsFunction) {
        result = Variant::Null();
    } else if (resultVariable->ValueHook) {
        result = resultVariable->ReadValue();
    } else {
        if (wantNumber) {
            const Number n = NumberIn(resultVariable->StoredValue);
            if (n.Type != kNoNumber)
                return n;
        }
        CopyValue(result, resultVariable->StoredValue);
    }
    return NoNumber();
}

// ---- Operands ---------------------------------------------------------------------------------

// Where an operand's value is found: a variable's or parameter's slot and a constant are read
// in place, anything else runs its node.
enum class Shape : std::uint8_t { Node, Slot, Const };

// An operand of a pure node as its number is read: a constant of a known kind, a slot whose
// declared type promises a kind (checked at each read), a slot of any number, or a pure node
// of a kind. Leaf::None for an operand without a numeric form.
enum class Leaf : std::uint8_t { ConstInt, ConstDouble, SlotInt, SlotDouble, SlotAny, NodeInt, NodeDouble, NodeAny, None };
inline constexpr int kLeafCount = static_cast<int>(Leaf::None);

struct Operand {
    Shape Form = Shape::Node;
    Leaf Kind = Leaf::None;
    // The operand's code (every shape has one; Slot and Const read their value in place).
    const Expr* Node = nullptr;
    // Slot and Const: the value.
    const Variant* Value = nullptr;
    // Slot of a variable: read through ReadValue while it has a value hook.
    TfsCustomVariable* Hooked = nullptr;
    // Reading the operand runs no code: a slot, a constant or a pure node.
    bool Pure() const { return Form != Shape::Node || Node->TryNumber; }
    // The operand's number through its node's TryNumber; callers check value hooks first.
    bool HasNumber() const { return Node && Node->TryNumber; }
};

// The most operators of a fused tree (BinaryExpr::TreeOps).
inline constexpr int kMaxTreeOps = 5;

// A binary operator over two operands.
struct BinaryExpr final : Expr {
    BinaryExpr(EvalFn eval, TestFn test, TfsOpCode op, bool strCat, Operand left, Operand right)
        : Expr(eval, test)
        , Op(op)
        , StrCat(strCat)
        , Left(left)
        , Right(right)
    {
    }
    TfsOpCode Op;
    bool StrCat;
    Operand Left;
    Operand Right;
    // A comparison with a numeric form: its test when the numbers do not decide.
    TestFn SlowTest = nullptr;
    // A tree of +, -, * and / over Doubles that this node heads, two to kMaxTreeOps operators,
    // run in one pass by the TryNumber of its shape (TreeNumberFn): the slots and constants it
    // reads from left to right, and its operators in the order they are computed. PlainNumber
    // is the node's own TryNumber, which decides every case the pass does not.
    std::vector<const Variant*> TreeLeaves;
    std::vector<TfsOpCode> TreeOps;
    // The Doubles of the tree's Integer constants, which its leaves point at.
    std::vector<Variant> TreeConstants;
    NumberFn PlainNumber = nullptr;
};

// The TryNumber of a fused tree of this shape: its nodes in preorder from the lowest bit, 1 an
// operator and 0 a leaf, `length` of them. While every leaf holds a Double, no divisor is zero
// or not finite and the result is finite, it gives the tree's Double computed in one pass, the
// value its nodes compute one by one; every other case goes to the node's PlainNumber.
// nullptr for a shape of more than kMaxTreeOps operators.
Expr::NumberFn TreeNumberFn(std::uint32_t shape, int length);


// The TryNumber of an arithmetic or comparison operator over operands of these leaves; nullptr
// for any other operator or an operand without a numeric form.
Expr::NumberFn BinaryNumberFn(TfsOpCode op, Leaf left, Leaf right);
// The test of a comparison over operands of these leaves: the truth of its number, else the
// node's SlowTest (also while a variable has a value hook); nullptr for any other operator or
// an operand without a numeric form.
Expr::TestFn BinaryTestFn(TfsOpCode op, Leaf left, Leaf right);
// The kind of number an operator yields from operands of these kinds; None when it has no
// numeric form.
NumberKind BinaryKind(TfsOpCode op, NumberKind left, NumberKind right);

inline bool Expr::TestValue(const Expr* self)
{
    Variant scratch;
    return Truth(*self->Run(scratch));
}

}
