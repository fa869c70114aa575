// The pure numeric forms of the binary operators: one function for each operator and each
// pair of operand leaves, so that a constant, a slot of a declared type or a node of a known
// kind is read with a single check of its kind, and the operation is chosen by the kinds it
// can meet.
#include "script/fs_icode.h"

#include <array>

namespace fs::code {

namespace {

constexpr NumberKind KindOf(Leaf leaf)
{
    switch (leaf) {
    case Leaf::ConstInt:
    case Leaf::SlotInt:
    case Leaf::NodeInt:
        return NumberKind::Int;
    case Leaf::ConstDouble:
    case Leaf::SlotDouble:
    case Leaf::NodeDouble:
        return NumberKind::Double;
    case Leaf::SlotAny:
    case Leaf::NodeAny:
        return NumberKind::Any;
    default:
        return NumberKind::None;
    }
}

// The operand's number, or NoNumber when it holds no number of its leaf's kind.
template <Leaf L>
[[gnu::always_inline]] inline Number LoadNumber(const Operand& operand)
{
    if constexpr (L == Leaf::ConstInt) {
        return Number {qv::varInteger, Bits(*operand.Value)};
    } else if constexpr (L == Leaf::ConstDouble) {
        return Number {qv::varDouble, Bits(*operand.Value)};
    } else if constexpr (L == Leaf::SlotInt || L == Leaf::SlotDouble) {
        constexpr VarTypeCode type = L == Leaf::SlotInt ? qv::varInteger : qv::varDouble;
        const Variant& value = *operand.Value;
        return value.VarType() == type ? Number {type, Bits(value)} : NoNumber();
    } else if constexpr (L == Leaf::SlotAny) {
        return NumberIn(*operand.Value);
    } else {
        const Number n = operand.Node->TryNumber(operand.Node);
        if constexpr (L == Leaf::NodeInt)
            return n.Type == qv::varInteger ? n : NoNumber();
        else if constexpr (L == Leaf::NodeDouble)
            return n.Type == qv::varDouble ? n : NoNumber();
        else
            return IsFastNumber(n.Type) ? n : NoNumber();
    }
}

template <TfsOpCode Op, Leaf L, Leaf R>
[[gnu::always_inline]] inline Number BinaryNumber(const Expr* self)
{
    auto* node = static_cast<const BinaryExpr*>(self);
    const Number a = LoadNumber<L>(node->Left);
    if (a.Type == kNoNumber)
        return a;
    const Number b = LoadNumber<R>(node->Right);
    if (b.Type == kNoNumber)
        return b;
    // A leaf of a known kind gives its number a constant kind here, so that only the integer
    // or only the floating-point case of the operation is left.
    if constexpr (KindOf(L) == NumberKind::Int && KindOf(R) == NumberKind::Int)
        return IntegerOp(Op, IntOf(a.Bits), IntOf(b.Bits));
    else if constexpr (KindOf(L) != NumberKind::Any && KindOf(R) != NumberKind::Any)
        return DoubleOp(Op, DoubleValue(a), DoubleValue(b));
    else
        return NumberOp(Op, a, b);
}

// A comparison as a condition: BinaryNumber inlined, without a call through the node.
template <TfsOpCode Op, Leaf L, Leaf R>
bool TestBinary(const Expr* self)
{
    if (!TfsValueHook::AnySet()) [[likely]] {
        const Number n = BinaryNumber<Op, L, R>(self);
        if (n.Type != kNoNumber) [[likely]]
            return NumberTruth(n);
    }
    return static_cast<const BinaryExpr*>(self)->SlowTest(self);
}

// The functions of an operator for every pair of leaves, BinaryNumber's or TestBinary's.
struct NumberOf {
    template <TfsOpCode Op, Leaf L, Leaf R>
    static constexpr Expr::NumberFn Get() { return &BinaryNumber<Op, L, R>; }
};

struct TestOf {
    template <TfsOpCode Op, Leaf L, Leaf R>
    static constexpr Expr::TestFn Get() { return &TestBinary<Op, L, R>; }
};

template <class Of, TfsOpCode Op, Leaf L, std::size_t... R>
constexpr auto MakeRow(std::index_sequence<R...>)
{
    return std::array {Of::template Get<Op, L, static_cast<Leaf>(R)>()...};
}

template <class Of, TfsOpCode Op, std::size_t... L>
constexpr auto MakeTable(std::index_sequence<L...>)
{
    return std::array {MakeRow<Of, Op, static_cast<Leaf>(L)>(std::make_index_sequence<kLeafCount>())...};
}

template <TfsOpCode Op, class Of = NumberOf>
auto Lookup(Leaf left, Leaf right)
{
    static constexpr auto table = MakeTable<Of, Op>(std::make_index_sequence<kLeafCount>());
    return table[static_cast<std::size_t>(left)][static_cast<std::size_t>(right)];
}

} // namespace

Expr::NumberFn BinaryNumberFn(TfsOpCode op, Leaf left, Leaf right)
{
    if (left == Leaf::None || right == Leaf::None)
        return nullptr;
    switch (op) {
    case opPlus: return Lookup<opPlus>(left, right);
    case opMinus: return Lookup<opMinus>(left, right);
    case opMul: return Lookup<opMul>(left, right);
    case opDivFloat: return Lookup<opDivFloat>(left, right);
    case opDivInt: return Lookup<opDivInt>(left, right);
    case opMod: return Lookup<opMod>(left, right);
    case opGreat: return Lookup<opGreat>(left, right);
    case opLess: return Lookup<opLess>(left, right);
    case opLessEq: return Lookup<opLessEq>(left, right);
    case opGreatEq: return Lookup<opGreatEq>(left, right);
    case opNonEq: return Lookup<opNonEq>(left, right);
    case opEq: return Lookup<opEq>(left, right);
    default: return nullptr;
    }
}

Expr::TestFn BinaryTestFn(TfsOpCode op, Leaf left, Leaf right)
{
    if (left == Leaf::None || right == Leaf::None)
        return nullptr;
    switch (op) {
    case opGreat: return Lookup<opGreat, TestOf>(left, right);
    case opLess: return Lookup<opLess, TestOf>(left, right);
    case opLessEq: return Lookup<opLessEq, TestOf>(left, right);
    case opGreatEq: return Lookup<opGreatEq, TestOf>(left, right);
    case opNonEq: return Lookup<opNonEq, TestOf>(left, right);
    case opEq: return Lookup<opEq, TestOf>(left, right);
    default: return nullptr;
    }
}

NumberKind BinaryKind(TfsOpCode op, NumberKind left, NumberKind right)
{
    auto numeric = [](NumberKind k) { return k == NumberKind::Int || k == NumberKind::Double || k == NumberKind::Any; };
    if (!numeric(left) || !numeric(right))
        return NumberKind::None;
    switch (op) {
    case opPlus:
    case opMinus:
    case opMul:
        if (left == NumberKind::Int && right == NumberKind::Int)
            return NumberKind::Int;
        if (left == NumberKind::Any || right == NumberKind::Any)
            return NumberKind::Any;
        return NumberKind::Double;
    case opDivFloat:
        return NumberKind::Double;
    // Only two Integers have an integer quotient or remainder here.
    case opDivInt:
    case opMod:
        return NumberKind::Int;
    case opGreat:
    case opLess:
    case opLessEq:
    case opGreatEq:
    case opNonEq:
    case opEq:
        return NumberKind::Bool;
    default:
        return NumberKind::None;
    }
}

}
