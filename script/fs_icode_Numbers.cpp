// The pure numeric forms of the binary operators: one function for each operator and each
// pair of operand leaves, so that a constant, a slot of a declared type or a node of a known
// kind is read with a single check of its kind, and the operation is chosen by the kinds it
// can meet.
#include "script/fs_icode.h"

#include <array>
#include <bit>
#include <utility>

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

// ---- Fused trees ----

// Over Doubles, +, - and * give a result that is not finite once an operand is not (a NaN
// stays a NaN; an infinity stays one or becomes a NaN), and so does / by a finite divisor other
// than zero. A finite result of the pass thus means that no leaf was a NaN and every operator
// gave a finite Double, which is where the nodes give their Doubles and where they give the
// same ones, computed in the same order.

constexpr int kMaxTreeLength = 2 * kMaxTreeOps + 1;

constexpr bool ShapeBit(std::uint32_t shape, int at)
{
    return (shape >> at) & 1u;
}

// Where the subtree starting at `at` ends; -1 when the shape ends before it does.
constexpr int SubtreeEnd(std::uint32_t shape, int length, int at)
{
    if (at >= length)
        return -1;
    if (!ShapeBit(shape, at))
        return at + 1;
    const int left = SubtreeEnd(shape, length, at + 1);
    return left < 0 ? -1 : SubtreeEnd(shape, length, left);
}

constexpr int Operators(std::uint32_t shape, int length)
{
    int count = 0;
    for (int i = 0; i < length; ++i)
        count += ShapeBit(shape, i);
    return count;
}

// The key `shape | 1 << length` names a tree that fuses: the whole code is one tree, of two
// operators at least.
constexpr bool FusedShape(std::uint32_t key)
{
    if (key == 0)
        return false;
    const int length = std::bit_width(key) - 1;
    const std::uint32_t shape = key & ~(1u << length);
    return length >= 1 && SubtreeEnd(shape, length, 0) == length && Operators(shape, length) >= 2;
}

// What a pass reads and whether it must leave the value to the nodes.
struct TreePass {
    const Variant* const* Leaves;
    const TfsOpCode* Ops;
    unsigned Others = 0;
};

// The subtree of `Shape` starting at `At`, whose first leaf is leaves[Leaf] and whose first
// operator computed is ops[Op].
template <std::uint32_t Shape, int Length, int At, int LeafAt, int OpAt>
[[gnu::always_inline]] inline double RunTree(TreePass& pass)
{
    if constexpr (!ShapeBit(Shape, At)) {
        const Variant& value = *pass.Leaves[LeafAt];
        pass.Others |= static_cast<unsigned>(value.VarType() ^ qv::varDouble);
        return DoubleOf(Bits(value));
    } else {
        constexpr int right = SubtreeEnd(Shape, Length, At + 1);
        // The left subtree's leaves and operators come first.
        constexpr int leftOps = Operators(Shape >> (At + 1), right - At - 1);
        constexpr int leftLeaves = right - At - 1 - leftOps;
        constexpr int end = SubtreeEnd(Shape, Length, right);
        constexpr int rightOps = Operators(Shape >> right, end - right);
        const double a = RunTree<Shape, Length, At + 1, LeafAt, OpAt>(pass);
        const double b = RunTree<Shape, Length, right, LeafAt + leftLeaves, OpAt + leftOps>(pass);
        switch (pass.Ops[OpAt + leftOps + rightOps]) {
        case opPlus: return a + b;
        case opMinus: return a - b;
        case opMul: return a * b;
        default:
            if (b == 0 || !std::isfinite(b)) [[unlikely]] {
                pass.Others = 1;
                return 0;
            }
            return a / b;
        }
    }
}

template <std::uint32_t Key>
Number TreeNumber(const Expr* self)
{
    constexpr int length = std::bit_width(Key) - 1;
    constexpr std::uint32_t shape = Key & ~(1u << length);
    auto* node = static_cast<const BinaryExpr*>(self);
    TreePass pass {node->TreeLeaves.data(), node->TreeOps.data()};
    const double result = RunTree<shape, length, 0, 0, 0>(pass);
    if (pass.Others != 0 || !std::isfinite(result)) [[unlikely]]
        return node->PlainNumber(self);
    return DoubleNumber(result);
}

template <std::size_t... Key>
constexpr auto MakeTreeTable(std::index_sequence<Key...>)
{
    return std::array<Expr::NumberFn, sizeof...(Key)> {[] {
        if constexpr (FusedShape(Key))
            return &TreeNumber<Key>;
        else
            return static_cast<Expr::NumberFn>(nullptr);
    }()...};
}

constexpr auto kTreeFunctions = MakeTreeTable(std::make_index_sequence<(std::size_t {1} << (kMaxTreeLength + 1))>());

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

Expr::NumberFn TreeNumberFn(std::uint32_t shape, int length)
{
    if (length < 1 || length > kMaxTreeLength)
        return nullptr;
    return kTreeFunctions[shape | (1u << length)];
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
