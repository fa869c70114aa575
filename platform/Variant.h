// The variant value type: a 16-byte tagged value with the runtime's conversion, arithmetic and
// comparison rules, shared string and array payloads, and arrays of up to three dimensions.
#pragma once

#include "platform/Exception.h"

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Kind codes of a variant (the OLE Automation codes plus the runtime's own 8-bit string kind).
using VarTypeCode = std::uint16_t;

constexpr VarTypeCode varEmpty = 0x0000;
constexpr VarTypeCode varNull = 0x0001;
constexpr VarTypeCode varSmallint = 0x0002;
constexpr VarTypeCode varInteger = 0x0003;
constexpr VarTypeCode varSingle = 0x0004;
constexpr VarTypeCode varDouble = 0x0005;
constexpr VarTypeCode varCurrency = 0x0006;
constexpr VarTypeCode varDate = 0x0007;
constexpr VarTypeCode varOleStr = 0x0008;
constexpr VarTypeCode varDispatch = 0x0009;
constexpr VarTypeCode varError = 0x000A;
constexpr VarTypeCode varBoolean = 0x000B;
constexpr VarTypeCode varVariant = 0x000C;
constexpr VarTypeCode varUnknown = 0x000D;
constexpr VarTypeCode varShortInt = 0x0010;
constexpr VarTypeCode varByte = 0x0011;
constexpr VarTypeCode varWord = 0x0012;
constexpr VarTypeCode varLongWord = 0x0013;
constexpr VarTypeCode varInt64 = 0x0014;
constexpr VarTypeCode varUInt64 = 0x0015;
constexpr VarTypeCode varStrArg = 0x0048;
constexpr VarTypeCode varString = 0x0100;
constexpr VarTypeCode varAny = 0x0101;
constexpr VarTypeCode varTypeMask = 0x0FFF;
constexpr VarTypeCode varArray = 0x2000;
constexpr VarTypeCode varByRef = 0x4000;

// An OLE Automation object reached by late binding. Reference-counted: a variant holding it
// keeps one reference. The automation layer derives its dispatch interface from this one.
class IDispatch {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;

protected:
    virtual ~IDispatch() = default;
};

// Base of the failures the language runtime raises; ClassName() is the runtime's class name
// of the failure ("EVariantTypeCastError", "EConvertError", ...), which scripts see.
class ERuntimeError : public Exception {
public:
    using Exception::Exception;
    virtual const char* ClassName() const = 0;
};

#define QV_RUNTIME_ERROR_CLASS(Name, Base)                                                       \
    class Name : public Base {                                                                    \
    public:                                                                                       \
        using Base::Base;                                                                         \
        const char* ClassName() const override { return #Name; }                                \
    };

// Variant failures.
QV_RUNTIME_ERROR_CLASS(EVariantError, ERuntimeError)
// "Could not convert variant of type (%s) into type (%s)", "Invalid variant type conversion".
QV_RUNTIME_ERROR_CLASS(EVariantTypeCastError, EVariantError)
// "Variant overflow", "Overflow while converting variant of type (%s) into type (%s)".
QV_RUNTIME_ERROR_CLASS(EVariantOverflowError, EVariantError)
// "Invalid variant operation".
QV_RUNTIME_ERROR_CLASS(EVariantInvalidOpError, EVariantError)
// "Variant or safe array index out of bounds".
QV_RUNTIME_ERROR_CLASS(EVariantBadIndexError, EVariantError)
// "Variant is not an array".
QV_RUNTIME_ERROR_CLASS(EVariantInvalidArgError, EVariantError)
// "Error creating variant or safe array".
QV_RUNTIME_ERROR_CLASS(EVariantArrayCreateError, EVariantError)
// "Invalid variant type".
QV_RUNTIME_ERROR_CLASS(EVariantBadVarTypeError, EVariantError)
// Arithmetic failures shared with the rest of the runtime.
QV_RUNTIME_ERROR_CLASS(EDivByZero, ERuntimeError)    // "Division by zero" (integers)
QV_RUNTIME_ERROR_CLASS(EZeroDivide, ERuntimeError)   // "Floating point division by zero"
QV_RUNTIME_ERROR_CLASS(EInvalidOp, ERuntimeError)    // "Invalid floating point operation"
QV_RUNTIME_ERROR_CLASS(EOverflow, ERuntimeError)     // "Floating point overflow"
QV_RUNTIME_ERROR_CLASS(EConvertError, ERuntimeError) // "'%s' is not a valid integer value", ...

// Bounds of one array dimension, both inclusive.
struct VarArrayBound {
    int Low = 0;
    int High = -1;
};

// Result of a three-way comparison.
enum class VarCompareResult { Less, Equal, Greater };

struct VariantPayload;
class Variant;
namespace variant_internal {
struct Access;
}

// A variant value. Copies of strings and arrays share their payload (arrays copy on write),
// so copying never allocates; integer and floating values live inline and their arithmetic
// never allocates.
class Variant {
public:
    // Empty (unassigned).
    Variant() noexcept { m_bits = 0; }
    Variant(const Variant& other) noexcept
        : m_type(other.m_type)
    {
        m_bits = other.m_bits;
        if (Counted())
            Retain();
    }
    Variant(Variant&& other) noexcept
        : m_type(other.m_type)
    {
        m_bits = other.m_bits;
        other.m_type = varEmpty;
        other.m_bits = 0;
    }
    Variant& operator=(const Variant& other) noexcept;
    Variant& operator=(Variant&& other) noexcept;
    ~Variant()
    {
        if (Counted())
            Release();
    }

    // Natural kinds: bool → varBoolean, 32-bit → varInteger, 64-bit → varInt64,
    // unsigned 32-bit → varLongWord, unsigned 64-bit → varUInt64, double → varDouble,
    // float → varSingle, 8-bit text → varString, UTF-16 text → varOleStr.
    Variant(bool value) noexcept;
    Variant(int value) noexcept;
    Variant(long value) noexcept;
    Variant(long long value) noexcept;
    Variant(unsigned value) noexcept;
    Variant(unsigned long value) noexcept;
    Variant(unsigned long long value) noexcept;
    Variant(double value) noexcept;
    Variant(float value) noexcept;
    Variant(const char* ansi);
    Variant(std::string_view ansi);
    Variant(const std::string& ansi);
    Variant(std::string&& ansi);
    Variant(const char16_t* wide);
    Variant(std::u16string_view wide);
    Variant(const std::u16string& wide);
    Variant(std::u16string&& wide);
    Variant(const void*) = delete; // no pointer may turn into a Boolean by accident

    // Kinds with no C++ type of their own.
    static Variant Empty() noexcept { return Variant(); }
    static Variant Null() noexcept;
    static Variant FromShortInt(std::int8_t value) noexcept;
    static Variant FromByte(std::uint8_t value) noexcept;
    static Variant FromSmallint(std::int16_t value) noexcept;
    static Variant FromWord(std::uint16_t value) noexcept;
    static Variant FromInteger(std::int32_t value) noexcept;
    static Variant FromLongWord(std::uint32_t value) noexcept;
    static Variant FromInt64(std::int64_t value) noexcept;
    static Variant FromUInt64(std::uint64_t value) noexcept;
    static Variant FromSingle(float value) noexcept;
    static Variant FromDouble(double value) noexcept;
    // Currency from an amount; rounds to 4 decimals; "Variant overflow" out of range.
    static Variant FromCurrency(double amount);
    // Currency from the amount times 10,000.
    static Variant FromCurrencyScaled(std::int64_t scaled) noexcept;
    // Date-time: days since 30 December 1899, the fraction being the time of day.
    static Variant FromDate(double oleDate) noexcept;
    static Variant FromBoolean(bool value) noexcept { return Variant(value); }
    static Variant FromString(std::string ansi);
    static Variant FromOleStr(std::u16string wide);
    static Variant FromError(std::int32_t code) noexcept;
    // Takes a new reference to `object` (none for nullptr: the variant holds a nil dispatch).
    static Variant FromDispatch(IDispatch* object) noexcept;

    // Kind code; arrays report varArray | element kind.
    VarTypeCode VarType() const noexcept { return m_type; }
    bool IsEmpty() const noexcept { return m_type == varEmpty; }
    bool IsNull() const noexcept { return m_type == varNull; }
    bool IsArray() const noexcept { return (m_type & varArray) != 0; }
    bool IsString() const noexcept { return m_type == varString || m_type == varOleStr; }
    // Integer kinds (8 to 64 bits, signed or unsigned).
    bool IsOrdinal() const noexcept;
    // Single, double, currency and date.
    bool IsFloat() const noexcept;
    // Ordinal or floating (Boolean not included).
    bool IsNumeric() const noexcept { return IsOrdinal() || IsFloat(); }
    bool IsBoolean() const noexcept { return m_type == varBoolean; }

    // Conversions by the runtime's rules. Empty gives 0, "" or false; Null and unconvertible
    // values raise EVariantTypeCastError "Could not convert variant of type (X) into type (Y)";
    // values out of the target's range raise EVariantOverflowError. Floating to integer rounds
    // halves to even. Text is parsed with the locale's decimal separator and also '.'.
    std::int32_t AsInteger() const;
    std::int64_t AsInt64() const;
    std::uint64_t AsUInt64() const;
    double AsDouble() const;
    // Currency as the amount times 10,000.
    std::int64_t AsCurrencyScaled() const;
    // Date-time as an OLE date. Text is read as a date/time in the locale's forms, else a number.
    double AsDate() const;
    // Numbers: non-zero is true; text: "True"/"False" in any case, or a number.
    bool AsBoolean() const;
    // 8-bit text (Windows-1250): integers in decimal, floats by FloatToStr, dates by
    // DateTimeToStr, Booleans "True"/"False", wide text converted. Null raises.
    std::string AsString() const;
    std::u16string AsOleStr() const;
    // The dispatch object without a new reference; nullptr for a nil dispatch. Other kinds raise.
    IDispatch* AsDispatch() const;
    std::int32_t AsError() const;

    // Direct access without conversion; nullptr unless the variant holds that kind.
    const std::string* StringPtr() const noexcept;
    const std::u16string* OleStrPtr() const noexcept;

    // The value converted to `type` (VarAsType). varArray kinds cannot be targets.
    Variant ChangeType(VarTypeCode type) const;

    // True when kind and value are the same (exact, no conversion; arrays element by element).
    bool Identical(const Variant& other) const;

    // Arrays. Dimensions are numbered from 1. Element kinds: any scalar kind or varVariant.
    // Create with 1 to 3 dimensions; "Error creating variant or safe array" otherwise.
    static Variant CreateArray(std::span<const VarArrayBound> bounds, VarTypeCode elementType);
    static Variant CreateArray(std::initializer_list<VarArrayBound> bounds, VarTypeCode elementType);
    // A one-dimensional varVariant array with bounds 0..n-1 holding the values.
    static Variant ArrayOf(std::span<const Variant> values);
    static Variant ArrayOf(std::initializer_list<Variant> values);
    // A one-dimensional byte array (varArray | varByte) with bounds 0..n-1.
    static Variant FromBytes(std::string_view bytes);

    // "Variant is not an array" for non-arrays; "Variant or safe array index out of bounds"
    // for a dimension or index outside the array.
    int ArrayDimCount() const;
    int ArrayLowBound(int dim) const;
    int ArrayHighBound(int dim) const;
    // Element count of all dimensions together.
    std::size_t ArrayElementCount() const;
    Variant ArrayGet(std::span<const int> indices) const;
    Variant ArrayGet(int i) const { return ArrayGet(std::span<const int>(&i, 1)); }
    Variant ArrayGet(int i, int j) const;
    Variant ArrayGet(int i, int j, int k) const;
    // Stores `value` converted to the element kind; a shared payload is copied first.
    void ArrayPut(std::span<const int> indices, const Variant& value);
    void ArrayPut(int i, const Variant& value) { ArrayPut(std::span<const int>(&i, 1), value); }
    void ArrayPut(int i, int j, const Variant& value);
    void ArrayPut(int i, int j, int k, const Variant& value);
    // Changes the high bound of the last dimension, keeping the elements that remain; new
    // elements are empty (0 for typed arrays). A high bound below low - 1 raises.
    void ArrayRedim(int highBound);
    // Bytes of a byte array; "Variant is not an array" for others, "Invalid variant type
    // conversion" for arrays of another element kind.
    std::string_view ArrayBytes() const;

    // Arithmetic by the runtime's rules: Null propagates; empty counts as 0; text joins text
    // under +, otherwise it is read as a number; integer results widen to 64 bits and raise
    // "Variant overflow" beyond them; Booleans act as 0/-1 in arithmetic.
    friend Variant operator+(const Variant& a, const Variant& b);
    friend Variant operator-(const Variant& a, const Variant& b);
    friend Variant operator*(const Variant& a, const Variant& b);
    // Floating division; "Floating point division by zero" / "Invalid floating point operation".
    friend Variant operator/(const Variant& a, const Variant& b);
    Variant operator-() const; // negation
    Variant& operator+=(const Variant& b) { return *this = *this + b; }
    Variant& operator-=(const Variant& b) { return *this = *this - b; }
    Variant& operator*=(const Variant& b) { return *this = *this * b; }
    Variant& operator/=(const Variant& b) { return *this = *this / b; }

    // Integer division and remainder ("Division by zero" for a zero divisor).
    static Variant IntDiv(const Variant& a, const Variant& b);
    static Variant Mod(const Variant& a, const Variant& b);
    static Variant Shl(const Variant& a, const Variant& b);
    static Variant Shr(const Variant& a, const Variant& b);
    // Logical on two Booleans, bitwise on integers.
    static Variant And(const Variant& a, const Variant& b);
    static Variant Or(const Variant& a, const Variant& b);
    static Variant Xor(const Variant& a, const Variant& b);
    static Variant Not(const Variant& a);

    // Comparison by the runtime's rules: text with text by the locale's ANSI comparison
    // (case-sensitive), numbers numerically, text with a number as numbers (raising the
    // conversion error when the text is no number); Null equals only Null and is below every
    // other value; empty counts as 0 or "".
    static VarCompareResult Compare(const Variant& a, const Variant& b);
    friend bool operator==(const Variant& a, const Variant& b);
    friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }
    friend bool operator<(const Variant& a, const Variant& b);
    friend bool operator>(const Variant& a, const Variant& b);
    friend bool operator<=(const Variant& a, const Variant& b);
    friend bool operator>=(const Variant& a, const Variant& b);

private:
    friend struct variant_internal::Access;

    // True when the value holds a reference: a shared payload or a dispatch object.
    bool Counted() const noexcept
    {
        return m_type == varString || m_type == varOleStr || m_type == varDispatch || m_type == varUnknown
            || (m_type & varArray) != 0;
    }
    void Release() noexcept;
    void Retain() const noexcept;
    void SetPayload(VarTypeCode type, VariantPayload* payload) noexcept;

    VarTypeCode m_type = varEmpty;
    std::uint16_t m_reserved = 0;
    union {
        std::int32_t m_error;
        std::int64_t m_i64;
        std::uint64_t m_u64;
        double m_f64;
        float m_f32;
        std::int32_t m_i32;
        std::uint32_t m_u32;
        bool m_bool;
        IDispatch* m_dispatch;
        VariantPayload* m_payload;
        std::uint64_t m_bits;
    };
};

static_assert(sizeof(Variant) == 16, "a variant fits in 16 bytes");

// Text of any value; Null gives "" (VarToStr).
std::string VarToStr(const Variant& value);
// Kind code (VarType).
inline VarTypeCode VarType(const Variant& value) { return value.VarType(); }
// The runtime's name of a kind: "Empty", "Null", "Smallint", "Integer", ..., "String",
// "Array Integer" for arrays.
std::string VarTypeAsText(VarTypeCode type);
// True when `type` names a kind a variant can hold (arrays: a kind an array can hold).
bool VarTypeIsValid(VarTypeCode type);
// Kind and text of a value, as test failures show it: "Integer 5", "String 'a'", "Null".
void PrintTo(const Variant& value, std::ostream* out);


// ---- Implementation details shared by the Variant*.cpp files ----------------------------------

// A shared payload: 8-bit text, wide text or an array. Copies of a variant share it.
struct VariantPayload {
    std::atomic<int> refs { 1 };
    virtual ~VariantPayload() = default;
};

namespace variant_internal {

using Int128 = __int128;

struct AnsiPayload final : VariantPayload {
    explicit AnsiPayload(std::string value) : text(std::move(value)) { }
    std::string text;
};

struct WidePayload final : VariantPayload {
    explicit WidePayload(std::u16string value) : text(std::move(value)) { }
    std::u16string text;
};

// Elements are stored with the first index running fastest, so the last dimension can grow
// or shrink in place. Byte arrays keep their elements in `bytes`, all others in `items`.
struct ArrayPayload final : VariantPayload {
    VarTypeCode elementType = varVariant;
    int dims = 1;
    int low[3] = { 0, 0, 0 };
    int count[3] = { 0, 0, 0 };
    std::vector<Variant> items;
    std::string bytes;
};

struct Access {
    static std::uint64_t Bits(const Variant& v) { return v.m_bits; }
    static VariantPayload* Payload(const Variant& v) { return v.m_payload; }
    static void SetPayload(Variant& v, VarTypeCode type, VariantPayload* payload) { v.SetPayload(type, payload); }
    // Stores a value of a kind without payload (`bits` as the kind keeps it: a 32-bit integer in
    // the low half, a double's bit pattern, a Boolean as 0 or 1) in place of what `v` held,
    // inline: the hot paths of the script engine write numbers this way.
    [[gnu::always_inline]] static void SetRaw(Variant& v, VarTypeCode type, std::uint64_t bits) noexcept
    {
        if (v.m_type > varDouble && v.Counted())
            v.Release();
        v.m_type = type;
        v.m_bits = bits;
    }
};

inline bool HasPayload(VarTypeCode type)
{
    return type == varString || type == varOleStr || (type & varArray) != 0;
}

inline constexpr const char* kVariantOverflow = "Variant overflow";
inline constexpr const char* kInvalidOp = "Invalid variant operation";
inline constexpr const char* kInvalidTypeCast = "Invalid variant type conversion";
inline constexpr const char* kBadIndex = "Variant or safe array index out of bounds";
inline constexpr const char* kNotArray = "Variant is not an array";
inline constexpr const char* kArrayCreate = "Error creating variant or safe array";

std::int64_t RoundHalfEven(double value);
[[noreturn]] void ThrowCastError(VarTypeCode from, VarTypeCode to);
[[noreturn]] void ThrowConvertOverflow(VarTypeCode from, VarTypeCode to);
bool IsOrdinalType(VarTypeCode type);
bool IsArrayElementType(VarTypeCode type);
Int128 OrdinalValue(const Variant& v);
double FloatValue(const Variant& v);
std::string AnsiText(const Variant& v);

}

}
