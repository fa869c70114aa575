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

// A compiled expression node. Eval either fills `scratch` and returns it, or returns a value
// that lives elsewhere (a constant, a variable's slot), which the caller reads before it runs
// anything else. The caller owns `scratch`.
struct Expr {
    using EvalFn = const Variant* (*)(const Expr* self, Variant& scratch);
    // The value as a condition (converted to a Boolean).
    using TestFn = bool (*)(const Expr* self);
    // The value, when the node computes it inline, as a number or a Boolean (kind and bits);
    // false, having run no code and changed nothing, when Eval must decide. Set on nodes that
    // only read slots and constants and combine numbers (pure nodes), nullptr on the others.
    using NumberFn = bool (*)(const Expr* self, Number& value);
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

// A number, a Boolean or Empty as its kind and bits, held outside a variant.
struct Number {
    VarTypeCode Type;
    std::uint64_t Bits;
};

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

// The operation `op` on two numbers given by kind (Integer or Double) and bits, with the result
// of the variant operation; false when the variant operation must decide (other operators,
// division by zero, operands or results that are not finite). Inlined, so that a constant
// operator leaves only its own case.
[[gnu::always_inline]] inline bool NumberOp(TfsOpCode op, VarTypeCode ta, std::uint64_t a, VarTypeCode tb, std::uint64_t b, Number& result)
{
    if (ta == qv::varInteger && tb == qv::varInteger) {
        const std::int64_t x = IntOf(a);
        const std::int64_t y = IntOf(b);
        switch (op) {
        case opPlus: result = WideIntegerNumber(x + y); return true;
        case opMinus: result = WideIntegerNumber(x - y); return true;
        case opMul: result = WideIntegerNumber(x * y); return true;
        case opDivInt:
            if (y == 0)
                return false;
            result = WideIntegerNumber(x / y);
            return true;
        case opMod:
            if (y == 0)
                return false;
            result = WideIntegerNumber(x % y);
            return true;
        case opDivFloat:
            if (y == 0)
                return false;
            result = DoubleNumber(static_cast<double>(x) / static_cast<double>(y));
            return true;
        case opGreat: result = BooleanNumber(x > y); return true;
        case opLess: result = BooleanNumber(x < y); return true;
        case opLessEq: result = BooleanNumber(x <= y); return true;
        case opGreatEq: result = BooleanNumber(x >= y); return true;
        case opNonEq: result = BooleanNumber(x != y); return true;
        case opEq: result = BooleanNumber(x == y); return true;
        default: return false;
        }
    }
    const double x = ta == qv::varInteger ? static_cast<double>(IntOf(a)) : DoubleOf(a);
    const double y = tb == qv::varInteger ? static_cast<double>(IntOf(b)) : DoubleOf(b);
    if (std::isnan(x) || std::isnan(y))
        return false;
    double r;
    switch (op) {
    case opPlus: r = x + y; break;
    case opMinus: r = x - y; break;
    case opMul: r = x * y; break;
    case opDivFloat:
        if (y == 0)
            return false;
        r = x / y;
        break;
    case opGreat: result = BooleanNumber(x > y); return true;
    case opLess: result = BooleanNumber(x < y); return true;
    case opLessEq: result = BooleanNumber(x <= y); return true;
    case opGreatEq: result = BooleanNumber(x >= y); return true;
    case opNonEq: result = BooleanNumber(x != y); return true;
    case opEq: result = BooleanNumber(x == y); return true;
    default: return false;
    }
    if (!std::isfinite(r))
        return false;
    result = DoubleNumber(r);
    return true;
}

// NumberOp into a variant.
[[gnu::always_inline]] inline bool NumericOp(TfsOpCode op, VarTypeCode ta, std::uint64_t a, VarTypeCode tb, std::uint64_t b, Variant& result)
{
    Number n;
    if (!NumberOp(op, ta, a, tb, b, n))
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

inline bool Expr::TestValue(const Expr* self)
{
    Variant scratch;
    return Truth(*self->Run(scratch));
}

}
