// Variant arithmetic, logic and comparison by the runtime's rules.
#include "platform/Variant.h"

#include "platform/CodePage.h"
#include "platform/Rtl.h"

#include <cmath>
#include <limits>

namespace qv {

namespace vi = variant_internal;

namespace {

// Sorts operands into a few kinds and lets the operators choose their path by kind rather than by
// exact type code. Operands of kind Other are refused and Null is settled first; the rest are
// reduced to a Number by ToNumber or ToInteger where no special path for text or Booleans applies.
// Integers and currency are computed in 128 bits and narrowed by IntResult or CurResult, which
// throw when the value does not fit, while floats and dates go through double. The ordering
// operators and Compare rest on CompareValues. No state is kept between calls.
enum class Kind { Null, Int, Float, Cur, Date, Str, Bool, Other };

// Empty is placed with the integers, so it takes part in arithmetic instead of being refused.
// Codes not listed, such as arrays, dispatch and error values, become Other, which the operators
// reject.
Kind KindOf(VarTypeCode type)
{
    switch (type) {
    case varNull: return Kind::Null;
    case varEmpty: case varShortInt: case varSmallint: case varInteger: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64:
        return Kind::Int;
    case varSingle: case varDouble: return Kind::Float;
    case varCurrency: return Kind::Cur;
    case varDate: return Kind::Date;
    case varString: case varOleStr: return Kind::Str;
    case varBoolean: return Kind::Bool;
    default: return Kind::Other;
    }
}

// An operand reduced to a number: an integer (with its width), a floating value, currency
// (scaled by 10,000) or a date.
struct Number {
    // Tells which field holds the value: `i` for Int and Cur, `f` for Float and Date. ToNumber
    // gives no other kinds.
    Kind kind = Kind::Int;
    bool wide = false;      // a 64-bit integer kind took part
    bool unsigned64 = false; // an unsigned 64-bit integer took part
    // 128 bits hold both signed and unsigned 64-bit values, so the two can meet without a sign
    // conversion.
    vi::Int128 i = 0;
    double f = 0;
};

constexpr vi::Int128 kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr vi::Int128 kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr vi::Int128 kInt64Min = std::numeric_limits<std::int64_t>::min();
constexpr vi::Int128 kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr vi::Int128 kUInt64Max = std::numeric_limits<std::uint64_t>::max();

[[noreturn]] void ThrowInvalidOp()
{
    throw EVariantInvalidOpError(vi::kInvalidOp);
}

[[noreturn]] void ThrowOverflow()
{
    throw EVariantOverflowError(vi::kVariantOverflow);
}

Number ToNumber(const Variant& v)
{
    Number n;
    switch (KindOf(v.VarType())) {
    case Kind::Int:
        n.i = vi::OrdinalValue(v);
        n.wide = v.VarType() == varInt64 || v.VarType() == varUInt64;
        n.unsigned64 = v.VarType() == varUInt64;
        return n;
    case Kind::Bool:
        // True counts as -1 with all bits set, so True + 1 is 0 and True and 6 is 6. The kind
        // stays Int and narrow.
        n.i = v.AsBoolean() ? -1 : 0;
        return n;
    case Kind::Float:
        n.kind = Kind::Float;
        n.f = vi::FloatValue(v);
        return n;
    case Kind::Date:
        n.kind = Kind::Date;
        n.f = vi::FloatValue(v);
        return n;
    case Kind::Cur:
        n.kind = Kind::Cur;
        n.i = v.AsCurrencyScaled();
        return n;
    case Kind::Str:
        // Text becomes a floating value even when it spells a whole number, so "2" * 3 gives the
        // double 6 and not an integer.
        n.kind = Kind::Float;
        n.f = v.AsDouble(); // raises "Could not convert variant of type (String) into type (Double)"
        return n;
    default:
        ThrowInvalidOp();
    }
}

// An operand reduced to an integer for div, mod, shifts and bitwise logic.
Number ToInteger(const Variant& v)
{
    Number n = ToNumber(v);
    if (n.kind == Kind::Int)
        return n;
    // Currency is unscaled before rounding; otherwise 2.5, stored as 25000, would take part as
    // 25000.
    double d = n.kind == Kind::Cur ? static_cast<double>(n.i) / 10000.0 : n.f;
    // Written as a negated "less than" so that NaN, for which every such comparison is false, also
    // throws. The limit is 2^63 in magnitude.
    if (!(std::fabs(d) < 9.2233720368547758e18))
        ThrowOverflow();
    n.i = vi::RoundHalfEven(d);
    // A rounded value has no width of its own, so its size decides: 5.0 is narrow and 3e9 is wide.
    // The shifts and the bitwise operators choose their result type by this.
    n.wide = n.i < kInt32Min || n.i > kInt32Max;
    n.kind = Kind::Int;
    return n;
}

// An integer result: 32 bits when both operands had 32 bits or less and it fits, else 64 bits
// signed, or unsigned when an unsigned 64-bit operand took part; beyond that "Variant overflow".
Variant IntResult(vi::Int128 value, bool wide, bool unsigned64 = false)
{
    // A 64-bit operand keeps the result at 64 bits even when it is small. Two narrow operands
    // widen only when needed: 2147483647 + 1 comes out as a 64-bit 2147483648.
    if (!wide && value >= kInt32Min && value <= kInt32Max)
        return Variant::FromInteger(static_cast<std::int32_t>(value));
    if (value >= kInt64Min && value <= kInt64Max)
        return Variant::FromInt64(static_cast<std::int64_t>(value));
    // The signed range is tried first, so UInt64 5 + 5 gives a signed 64-bit 10; unsigned results
    // appear only above the signed maximum.
    if (unsigned64 && value >= 0 && value <= kUInt64Max)
        return Variant::FromUInt64(static_cast<std::uint64_t>(value));
    ThrowOverflow();
}

// Takes a value already scaled by 10,000 and throws if it does not fit the 64 bits currency is
// stored in.
Variant CurResult(vi::Int128 scaled)
{
    if (scaled < kInt64Min || scaled > kInt64Max)
        ThrowOverflow();
    return Variant::FromCurrencyScaled(static_cast<std::int64_t>(scaled));
}

// An infinite result counts as overflow only if both operands were finite: 1e308 * 10 throws,
// while infinity + 1 stays infinity. NaN passes through.
double CheckedFloat(double result, double a, double b)
{
    if (std::isinf(result) && std::isfinite(a) && std::isfinite(b))
        throw EOverflow("Floating point overflow");
    return result;
}

// Gives the value in plain units, so currency 15000 becomes 1.5. Integers beyond 2^53 may lose
// their last digits here, which is why the exact paths are tried first.
double AsFloat(const Number& n)
{
    switch (n.kind) {
    case Kind::Int: return static_cast<double>(n.i);
    case Kind::Cur: return static_cast<double>(n.i) / 10000.0;
    default: return n.f;
    }
}

enum class Op { Add, Sub, Mul };

bool IsTextOrEmpty(const Variant& v)
{
    return v.IsString() || v.IsEmpty();
}

Variant Concatenate(const Variant& a, const Variant& b)
{
    // One wide operand makes the result wide. Otherwise both are narrow text or Empty, and an
    // operand without a string pointer adds nothing.
    if (a.VarType() == varOleStr || b.VarType() == varOleStr)
        return Variant::FromOleStr(a.AsOleStr() + b.AsOleStr());
    const std::string* sa = a.StringPtr();
    const std::string* sb = b.StringPtr();
    std::string text;
    text.reserve((sa ? sa->size() : 0) + (sb ? sb->size() : 0));
    if (sa)
        text += *sa;
    if (sb)
        text += *sb;
    return Variant::FromString(std::move(text));
}

Variant Arith(const Variant& a, const Variant& b, Op op)
{
    const Kind ka = KindOf(a.VarType());
    const Kind kb = KindOf(b.VarType());
    // The refusal comes before the Null test, so Null combined with an array throws instead of
    // giving Null.
    if (ka == Kind::Other || kb == Kind::Other)
        ThrowInvalidOp();
    if (ka == Kind::Null || kb == Kind::Null)
        return Variant::Null();
    // The common case first: two integers of 32 bits or less.
    if (a.VarType() == varInteger && b.VarType() == varInteger) {
        // Computed in 128 bits, so the product of two 32-bit values cannot overflow: 100000 *
        // 100000 comes out as a 64-bit 10000000000.
        const vi::Int128 x = vi::OrdinalValue(a), y = vi::OrdinalValue(b);
        return IntResult(op == Op::Add ? x + y : op == Op::Sub ? x - y : x * y, false);
    }
    // Two texts are joined, so "2" + "3" is "23", while "2" + 3 goes on as numbers and gives 5.
    // Two Empty operands also go on as numbers, since neither is text.
    if (op == Op::Add && IsTextOrEmpty(a) && IsTextOrEmpty(b) && (ka == Kind::Str || kb == Kind::Str))
        return Concatenate(a, b);

    const Number x = ToNumber(a);
    const Number y = ToNumber(b);
    if (x.kind == Kind::Int && y.kind == Kind::Int) {
        vi::Int128 r;
        if (op == Op::Mul) {
            // Two unsigned 64-bit factors can exceed even the signed 128-bit range, so the product
            // is checked. Sums and differences of 64-bit values always fit.
            if (__builtin_mul_overflow(x.i, y.i, &r))
                ThrowOverflow();
        } else {
            r = op == Op::Add ? x.i + y.i : x.i - y.i;
        }
        return IntResult(r, x.wide || y.wide, x.unsigned64 || y.unsigned64);
    }
    // Dates are handled before currency, so a date with a currency is computed in double.
    if (x.kind == Kind::Date || y.kind == Kind::Date) {
        const double fx = AsFloat(x), fy = AsFloat(y);
        switch (op) {
        case Op::Add: return Variant::FromDate(CheckedFloat(fx + fy, fx, fy));
        case Op::Sub: {
            const double r = CheckedFloat(fx - fy, fx, fy);
            // The difference of two dates is a plain number: 45000.5 - 45000 gives 0.5. With only
            // one date the result stays a date.
            return x.kind == Kind::Date && y.kind == Kind::Date ? Variant(r) : Variant::FromDate(r);
        }
        case Op::Mul: return Variant(CheckedFloat(fx * fy, fx, fy));
        }
    }
    // Currency with a floating operand skips this exact path and ends as a double below.
    if ((x.kind == Kind::Cur || y.kind == Kind::Cur) && x.kind != Kind::Float && y.kind != Kind::Float) {
        // Currency with currency or an integer stays exact.
        const vi::Int128 sx = x.kind == Kind::Cur ? x.i : x.i * 10000;
        // Both sides get the same scale before adding or subtracting: 1.5 + 2 is 15000 + 20000 =
        // 35000, which is 3.5.
        const vi::Int128 sy = y.kind == Kind::Cur ? y.i : y.i * 10000;
        switch (op) {
        case Op::Add: return CurResult(sx + sy);
        case Op::Sub: return CurResult(sx - sy);
        case Op::Mul: {
            // With a single currency factor the product already has the right scale: 1.5 * 2 is
            // 15000 * 2 = 30000, which is 3.
            if (x.kind != Kind::Cur || y.kind != Kind::Cur)
                return CurResult(x.i * y.i); // scaled times plain
            vi::Int128 product = sx * sy; // both below 2^63, so the product fits 127 bits
            // The product carries the scale twice, so one factor of 10,000 is divided out, with
            // halves going to the even neighbour. For 0.0003 * 0.5 the product is 15000, giving q
            // = 1 and rem = 5000, and the odd q goes up to 2. The remainder takes the product's
            // sign, hence the mirrored negative branch.
            vi::Int128 q = product / 10000, rem = product % 10000;
            if (rem > 5000 || (rem == 5000 && (q & 1)))
                ++q;
            else if (rem < -5000 || (rem == -5000 && (q & 1)))
                --q;
            return CurResult(q);
        }
        }
    }
    // At least one operand is floating by now, since the other pairings have returned above.
    const double fx = AsFloat(x), fy = AsFloat(y);
    switch (op) {
    case Op::Add: return Variant(CheckedFloat(fx + fy, fx, fy));
    case Op::Sub: return Variant(CheckedFloat(fx - fy, fx, fy));
    default: return Variant(CheckedFloat(fx * fy, fx, fy));
    }
}

bool AnyNull(const Variant& a, const Variant& b)
{
    return a.IsNull() || b.IsNull();
}

// Text and Booleans meeting in logic: text that reads as a Boolean word takes part as one.
bool IsBooleanOperand(const Variant& v)
{
    if (v.IsBoolean())
        return true;
    if (!v.IsString())
        return false;
    const std::string text = Trim(vi::AnsiText(v));
    // Only these two words count; text such as "1" is left to the integer path.
    return SameText(text, "True") || SameText(text, "False");
}

enum class Logic { And, Or, Xor };

Variant LogicOp(const Variant& a, const Variant& b, Logic op)
{
    if (KindOf(a.VarType()) == Kind::Other || KindOf(b.VarType()) == Kind::Other)
        ThrowInvalidOp();
    if (AnyNull(a, b))
        return Variant::Null();
    // At least one operand must be a real Boolean. Two texts do not qualify, and a Boolean with a
    // number goes on to the bitwise path.
    if ((a.IsBoolean() && IsBooleanOperand(b)) || (b.IsBoolean() && IsBooleanOperand(a))) {
        const bool x = a.AsBoolean(), y = b.AsBoolean();
        return Variant(op == Logic::And ? (x && y) : op == Logic::Or ? (x || y) : (x != y));
    }
    const Number x = ToInteger(a), y = ToInteger(b);
    // The casts keep the low 64 bits in two's complement, so negative operands combine bit by bit
    // as expected.
    const std::uint64_t ux = static_cast<std::uint64_t>(x.i), uy = static_cast<std::uint64_t>(y.i);
    const std::uint64_t r = op == Logic::And ? (ux & uy) : op == Logic::Or ? (ux | uy) : (ux ^ uy);
    if (!x.wide && !y.wide)
        return Variant::FromInteger(static_cast<std::int32_t>(static_cast<std::uint32_t>(r)));
    // The result is signed even when an operand was unsigned, so a set top bit reads as a negative
    // number.
    return Variant::FromInt64(static_cast<std::int64_t>(r));
}

// The integer operators (div, mod, shl, shr): operands that are not numbers fail, Null gives
// Null, and the rest meet as integers in `apply`.
template <typename Apply>
Variant IntegerOp(const Variant& a, const Variant& b, Apply apply)
{
    if (KindOf(a.VarType()) == Kind::Other || KindOf(b.VarType()) == Kind::Other)
        ThrowInvalidOp();
    if (AnyNull(a, b))
        return Variant::Null();
    // Both operands are rounded before `apply` sees them, so 7.6 div 2 is computed as 8 div 2 = 4.
    return apply(ToInteger(a), ToInteger(b));
}

enum class ShiftDirection { Left, Right };

// Shifts within the operand's width: 32 bits unless it is a 64-bit integer; the count wraps.
Variant Shift(const Number& x, const Number& y, ShiftDirection direction)
{
    const bool left = direction == ShiftDirection::Left;
    // The mask below keeps only the low 5 or 6 bits of the count, so 33 shifts a narrow value by 1
    // and -1 shifts it by 31. Without the mask, a count as large as the width would be undefined
    // in C++.
    const unsigned count = static_cast<unsigned>(static_cast<std::uint64_t>(y.i));
    if (!x.wide) {
        const std::uint32_t u = static_cast<std::uint32_t>(x.i);
        // Working on the unsigned value makes the right shift bring in zeros: -8 shr 1 gives
        // 2147483644, not -4.
        return Variant::FromInteger(static_cast<std::int32_t>(left ? u << (count & 31) : u >> (count & 31)));
    }
    const std::uint64_t u = static_cast<std::uint64_t>(x.i);
    return Variant::FromInt64(static_cast<std::int64_t>(left ? u << (count & 63) : u >> (count & 63)));
}

int Sign(vi::Int128 d)
{
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

// NaN is neither less nor greater, so it gives 0 against any number.
int CompareFloats(double x, double y)
{
    return x < y ? -1 : x > y ? 1 : 0;
}

// Integers and currency are compared exactly, with integers scaled to match: 1.5 against 2 is
// 15000 - 20000, so Less. The differences cannot overflow 128 bits. Any floating value or date
// moves the comparison to double.
int CompareNumbers(const Number& x, const Number& y)
{
    if (x.kind == Kind::Int && y.kind == Kind::Int)
        return Sign(x.i - y.i);
    if ((x.kind == Kind::Cur || x.kind == Kind::Int) && (y.kind == Kind::Cur || y.kind == Kind::Int))
        return Sign((x.kind == Kind::Cur ? x.i : x.i * 10000) - (y.kind == Kind::Cur ? y.i : y.i * 10000));
    return CompareFloats(AsFloat(x), AsFloat(y));
}

int CompareValues(const Variant& a, const Variant& b)
{
    const Kind ka = KindOf(a.VarType());
    const Kind kb = KindOf(b.VarType());
    if (ka == Kind::Other || kb == Kind::Other)
        ThrowInvalidOp();
    // Null does not spread here as it does in arithmetic: it equals Null and sorts before every
    // other accepted value.
    if (ka == Kind::Null || kb == Kind::Null)
        return ka == kb ? 0 : ka == Kind::Null ? -1 : 1;
    if (a.VarType() == varInteger && b.VarType() == varInteger)
        return Sign(vi::OrdinalValue(a) - vi::OrdinalValue(b));
    // Handled apart because the numeric values -1 and 0 would put True before False.
    if (ka == Kind::Bool && kb == Kind::Bool)
        return static_cast<int>(a.AsBoolean()) - static_cast<int>(b.AsBoolean()); // False before True
    if (IsTextOrEmpty(a) && IsTextOrEmpty(b)) {
        if (a.VarType() == varOleStr || b.VarType() == varOleStr) {
            // Here one side is wide text and the other is Empty. Empty equals text of length zero
            // and sorts before longer text, with no collation needed.
            if (a.IsEmpty() || b.IsEmpty())
                return a.IsEmpty() ? (b.AsOleStr().empty() ? 0 : -1) : (a.AsOleStr().empty() ? 0 : 1);
        }
        const int c = AnsiCompareStr(a.IsEmpty() ? std::string() : vi::AnsiText(a),
                                     b.IsEmpty() ? std::string() : vi::AnsiText(b));
        return c < 0 ? -1 : c > 0 ? 1 : 0;
    }
    if (ka == Kind::Str || kb == Kind::Str) {
        const Variant& text = ka == Kind::Str ? a : b;
        const Variant& other = ka == Kind::Str ? b : a;
        // The comparison below always runs text against the other value, and this restores the
        // caller's order. For 3 < "5" it compares 5 with 3, gets 1, and turns it into -1.
        const int flip = ka == Kind::Str ? 1 : -1;
        // The other operand decides how the text is read: as a date, as a Boolean worth -1 or 0,
        // or as a number. It cannot be text itself, since two texts have returned above.
        const Kind ko = KindOf(other.VarType());
        int c;
        if (ko == Kind::Date)
            c = CompareFloats(text.AsDate(), other.AsDate());
        else if (ko == Kind::Bool)
            c = Sign(vi::Int128(text.AsBoolean() ? -1 : 0) - (other.AsBoolean() ? -1 : 0));
        else
            c = CompareNumbers(ToNumber(text), ToNumber(other));
        return c * flip;
    }
    return CompareNumbers(ToNumber(a), ToNumber(b));
}

}

Variant operator+(const Variant& a, const Variant& b)
{
    return Arith(a, b, Op::Add);
}

Variant operator-(const Variant& a, const Variant& b)
{
    return Arith(a, b, Op::Sub);
}

Variant operator*(const Variant& a, const Variant& b)
{
    return Arith(a, b, Op::Mul);
}

// Division always works in double and gives a double, even for integers and currency: 7 / 2 is
// 3.5.
Variant operator/(const Variant& a, const Variant& b)
{
    const Kind ka = KindOf(a.VarType());
    const Kind kb = KindOf(b.VarType());
    if (ka == Kind::Other || kb == Kind::Other)
        ThrowInvalidOp();
    if (ka == Kind::Null || kb == Kind::Null)
        return Variant::Null();
    const double x = AsFloat(ToNumber(a));
    const double y = AsFloat(ToNumber(b));
    // Tested before dividing, because IEEE division would quietly give infinity or NaN. Zero or
    // NaN over zero is an invalid operation; any other dividend is a division by zero.
    if (y == 0) {
        if (x == 0 || std::isnan(x))
            throw EInvalidOp("Invalid floating point operation");
        throw EZeroDivide("Floating point division by zero");
    }
    return Variant(CheckedFloat(x / y, x, y));
}

Variant Variant::operator-() const
{
    switch (KindOf(m_type)) {
    case Kind::Null:
        return Null();
    case Kind::Other:
        ThrowInvalidOp();
    case Kind::Int: case Kind::Bool: {
        const Number n = ToNumber(*this);
        // Negating in 128 bits lets -2147483648 become a 64-bit 2147483648. True, being -1, gives
        // the integer 1.
        return IntResult(-n.i, n.wide, n.unsigned64);
    }
    case Kind::Cur:
        // Widened before negation because the smallest 64-bit value has no positive counterpart;
        // CurResult then throws for it.
        return CurResult(-static_cast<vi::Int128>(m_i64));
    case Kind::Date:
        return FromDate(-m_f64);
    case Kind::Float:
        return m_type == varSingle ? Variant(-m_f32) : Variant(-m_f64);
    case Kind::Str:
        return Variant(-AsDouble());
    }
    ThrowInvalidOp();
}

Variant Variant::IntDiv(const Variant& a, const Variant& b)
{
    return IntegerOp(a, b, [](const Number& x, const Number& y) {
        // Tested after rounding, so a divisor of 0.4 becomes 0 and throws as well.
        if (y.i == 0)
            throw EDivByZero("Division by zero");
        // The quotient is cut toward zero: -7 div 2 is -3.
        return IntResult(x.i / y.i, x.wide || y.wide, x.unsigned64 || y.unsigned64);
    });
}

Variant Variant::Mod(const Variant& a, const Variant& b)
{
    return IntegerOp(a, b, [](const Number& x, const Number& y) {
        if (y.i == 0)
            throw EDivByZero("Division by zero");
        // The remainder takes the sign of the dividend: -7 mod 2 is -1.
        return IntResult(x.i % y.i, x.wide || y.wide, x.unsigned64 || y.unsigned64);
    });
}

Variant Variant::Shl(const Variant& a, const Variant& b)
{
    return IntegerOp(a, b, [](const Number& x, const Number& y) { return Shift(x, y, ShiftDirection::Left); });
}

Variant Variant::Shr(const Variant& a, const Variant& b)
{
    return IntegerOp(a, b, [](const Number& x, const Number& y) { return Shift(x, y, ShiftDirection::Right); });
}

Variant Variant::And(const Variant& a, const Variant& b)
{
    return LogicOp(a, b, Logic::And);
}

Variant Variant::Or(const Variant& a, const Variant& b)
{
    return LogicOp(a, b, Logic::Or);
}

Variant Variant::Xor(const Variant& a, const Variant& b)
{
    return LogicOp(a, b, Logic::Xor);
}

Variant Variant::Not(const Variant& a)
{
    switch (KindOf(a.VarType())) {
    case Kind::Null:
        return Null();
    case Kind::Other:
        ThrowInvalidOp();
    case Kind::Bool:
        return Variant(!a.AsBoolean());
    default:
        break;
    }
    // Text reading "True" or "False" is enough on its own here, while And, Or and Xor also need a
    // real Boolean beside it.
    if (IsBooleanOperand(a))
        return Variant(!a.AsBoolean());
    const Number n = ToInteger(a);
    // Other operands are inverted bit by bit at their own width, so not 5 gives -6.
    if (!n.wide)
        return FromInteger(static_cast<std::int32_t>(~static_cast<std::uint32_t>(n.i)));
    return FromInt64(static_cast<std::int64_t>(~static_cast<std::uint64_t>(n.i)));
}

VarCompareResult Variant::Compare(const Variant& a, const Variant& b)
{
    const int c = CompareValues(a, b);
    return c < 0 ? VarCompareResult::Less : c > 0 ? VarCompareResult::Greater : VarCompareResult::Equal;
}

bool operator==(const Variant& a, const Variant& b)
{
    // Texts of one kind are equal exactly when their characters are: the collation orders
    // every pair of different texts, so equality needs no collation.
    if (const std::string* sa = a.StringPtr())
        if (const std::string* sb = b.StringPtr())
            return *sa == *sb;
    if (const std::u16string* wa = a.OleStrPtr())
        if (const std::u16string* wb = b.OleStrPtr())
            return *wa == *wb;
    // One narrow and one wide text, and all other pairings, are compared by value. Two Nulls are
    // therefore equal, and an array operand throws instead of counting as unequal.
    return CompareValues(a, b) == 0;
}

// The four ordering operators test the sign of the same CompareValues result, so they agree with
// each other and throw for the same operands.
bool operator<(const Variant& a, const Variant& b)
{
    return CompareValues(a, b) < 0;
}

bool operator>(const Variant& a, const Variant& b)
{
    return CompareValues(a, b) > 0;
}

bool operator<=(const Variant& a, const Variant& b)
{
    return CompareValues(a, b) <= 0;
}

bool operator>=(const Variant& a, const Variant& b)
{
    return CompareValues(a, b) >= 0;
}

}
