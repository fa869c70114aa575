// Variant values: storage, shared payloads, conversions and arrays.
#include "platform/Variant.h"

#include "platform/CodePage.h"
#include "platform/Rtl.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>

namespace qv {

namespace vi = variant_internal;

// ---- Storage ------------------------------------------------------------------------------

Variant& Variant::operator=(const Variant& other) noexcept
{
    // The value members share storage with m_bits, so copying the type and m_bits carries over any
    // kind of value, pointers included.
    if (this != &other) {
        // The new reference is taken before the old one is dropped. If both variants share a
        // payload with a count of 2, it goes to 3 and back to 2.
        other.Retain();
        Release();
        m_type = other.m_type;
        m_bits = other.m_bits;
    }
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept
{
    // On a self-move, Release would drop the very value that is to be kept.
    if (this != &other) {
        Release();
        m_type = other.m_type;
        m_bits = other.m_bits;
        // The reference has moved, not multiplied: the source becomes empty so that it does not
        // release it as well.
        other.m_type = varEmpty;
        other.m_bits = 0;
    }
    return *this;
}

// Adds one reference to whatever the bits point to: a string or array payload, or a COM-style
// object. Plain values and null object pointers need none. Relaxed order is enough, because the
// caller already holds a reference that keeps the payload alive.
void Variant::Retain() const noexcept
{
    if (vi::HasPayload(m_type))
        m_payload->refs.fetch_add(1, std::memory_order_relaxed);
    else if ((m_type == varDispatch || m_type == varUnknown) && m_dispatch)
        m_dispatch->AddRef();
}

// Gives up this variant's reference and leaves it empty, so a second call does nothing. Every path
// that overwrites a held value has to come through here first, or the reference leaks.
void Variant::Release() noexcept
{
    if (vi::HasPayload(m_type)) {
        // fetch_sub returns the count before the subtraction, so 1 means this was the last holder.
        // The acquire-release order makes the other holders' writes visible before the delete.
        if (m_payload->refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_payload;
    } else if ((m_type == varDispatch || m_type == varUnknown) && m_dispatch) {
        m_dispatch->Release();
    }
    m_type = varEmpty;
    m_bits = 0;
}

// Takes over the caller's reference to the payload: the count is not raised here, so the caller
// must not release it afterwards.
void Variant::SetPayload(VarTypeCode type, VariantPayload* payload) noexcept
{
    Release();
    m_type = type;
    m_payload = payload;
}

Variant::Variant(bool value) noexcept
    : m_type(varBoolean)
{
    m_bits = 0;
    m_bool = value;
}

Variant::Variant(int value) noexcept
    : m_type(varInteger)
{
    // The member fills only 32 of the 64 bits. The rest must be zero, because Identical compares
    // integers by the whole of m_bits.
    m_bits = 0;
    m_i32 = value;
}

// A long is stored as varInt64 whatever its width on the platform, so the type code does not vary
// between systems.
Variant::Variant(long value) noexcept
    : m_type(varInt64)
{
    m_i64 = value;
}

Variant::Variant(long long value) noexcept
    : m_type(varInt64)
{
    m_i64 = value;
}

Variant::Variant(unsigned value) noexcept
    : m_type(varLongWord)
{
    m_bits = 0;
    m_u32 = value;
}

Variant::Variant(unsigned long value) noexcept
    : m_type(varUInt64)
{
    m_u64 = value;
}

Variant::Variant(unsigned long long value) noexcept
    : m_type(varUInt64)
{
    m_u64 = value;
}

Variant::Variant(double value) noexcept
    : m_type(varDouble)
{
    m_f64 = value;
}

Variant::Variant(float value) noexcept
    : m_type(varSingle)
{
    m_bits = 0;
    m_f32 = value;
}

// A null pointer counts as an empty text; a string_view made straight from null would be undefined
// behaviour.
Variant::Variant(const char* ansi)
    : Variant(std::string_view(ansi ? ansi : ""))
{
}

Variant::Variant(std::string_view ansi)
    : m_type(varString)
{
    m_payload = new vi::AnsiPayload(std::string(ansi));
}

Variant::Variant(const std::string& ansi)
    : m_type(varString)
{
    m_payload = new vi::AnsiPayload(ansi);
}

Variant::Variant(std::string&& ansi)
    : m_type(varString)
{
    m_payload = new vi::AnsiPayload(std::move(ansi));
}

Variant::Variant(std::u16string&& wide)
    : m_type(varOleStr)
{
    m_payload = new vi::WidePayload(std::move(wide));
}

Variant::Variant(const char16_t* wide)
    : Variant(std::u16string_view(wide ? wide : u""))
{
}

Variant::Variant(std::u16string_view wide)
    : m_type(varOleStr)
{
    m_payload = new vi::WidePayload(std::u16string(wide));
}

Variant::Variant(const std::u16string& wide)
    : m_type(varOleStr)
{
    m_payload = new vi::WidePayload(wide);
}

Variant Variant::Null() noexcept
{
    Variant v;
    v.m_type = varNull;
    return v;
}

// The int constructor extends the sign to 32 bits and only then is the type relabelled.
// OrdinalValue depends on this: -1 is stored as 0xFFFFFFFF in the low half and reads back as -1.
Variant Variant::FromShortInt(std::int8_t value) noexcept
{
    Variant v(static_cast<int>(value));
    v.m_type = varShortInt;
    return v;
}

// Stored as a non-negative 32-bit value, so OrdinalValue can read it back as unsigned: 200 stays
// 200.
Variant Variant::FromByte(std::uint8_t value) noexcept
{
    Variant v(static_cast<int>(value));
    v.m_type = varByte;
    return v;
}

Variant Variant::FromSmallint(std::int16_t value) noexcept
{
    Variant v(static_cast<int>(value));
    v.m_type = varSmallint;
    return v;
}

Variant Variant::FromWord(std::uint16_t value) noexcept
{
    Variant v(static_cast<int>(value));
    v.m_type = varWord;
    return v;
}

Variant Variant::FromInteger(std::int32_t value) noexcept
{
    return Variant(static_cast<int>(value));
}

Variant Variant::FromLongWord(std::uint32_t value) noexcept
{
    return Variant(static_cast<unsigned>(value));
}

Variant Variant::FromInt64(std::int64_t value) noexcept
{
    return Variant(static_cast<long long>(value));
}

Variant Variant::FromUInt64(std::uint64_t value) noexcept
{
    return Variant(static_cast<unsigned long long>(value));
}

Variant Variant::FromSingle(float value) noexcept
{
    return Variant(value);
}

Variant Variant::FromDouble(double value) noexcept
{
    return Variant(value);
}

// Currency is held as a 64-bit count of ten-thousandths, so 1.5 becomes 15000. Ties go to the even
// count: 0.03125 scales to 312.5 and is stored as 312.
Variant Variant::FromCurrency(double amount)
{
    const double scaled = amount * 10000.0;
    // Written as a negated "less than" so that NaN, for which every comparison is false, is
    // refused along with values of 2^63 and beyond. The cast in RoundHalfEven would be undefined
    // for them.
    if (!(std::fabs(scaled) < 9.2233720368547758e18))
        throw EVariantOverflowError(vi::kVariantOverflow);
    return FromCurrencyScaled(vi::RoundHalfEven(scaled));
}

// Expects an amount that is already multiplied: 12.5 is passed as 125000. No range check is
// needed, since every 64-bit value is a possible amount.
Variant Variant::FromCurrencyScaled(std::int64_t scaled) noexcept
{
    Variant v;
    v.m_type = varCurrency;
    v.m_i64 = scaled;
    return v;
}

Variant Variant::FromDate(double oleDate) noexcept
{
    Variant v(oleDate);
    v.m_type = varDate;
    return v;
}

Variant Variant::FromString(std::string ansi)
{
    Variant v;
    v.m_type = varString;
    v.m_payload = new vi::AnsiPayload(std::move(ansi));
    return v;
}

Variant Variant::FromOleStr(std::u16string wide)
{
    Variant v;
    v.m_type = varOleStr;
    v.m_payload = new vi::WidePayload(std::move(wide));
    return v;
}

Variant Variant::FromError(std::int32_t code) noexcept
{
    Variant v;
    v.m_type = varError;
    v.m_error = code;
    return v;
}

// The variant takes a reference of its own and the caller keeps theirs. A null object still gives
// a varDispatch value, not an empty one.
Variant Variant::FromDispatch(IDispatch* object) noexcept
{
    Variant v;
    v.m_type = varDispatch;
    v.m_dispatch = object;
    if (object)
        object->AddRef();
    return v;
}

// Booleans do not count as ordinals here, so the conversions treat them in a case of their own.
bool Variant::IsOrdinal() const noexcept
{
    return vi::IsOrdinalType(m_type);
}

// Currency counts as a float although it is stored as a scaled integer. Read the number through
// FloatValue, not through m_f64.
bool Variant::IsFloat() const noexcept
{
    return m_type == varSingle || m_type == varDouble || m_type == varCurrency || m_type == varDate;
}

// The pointer leads into the payload that copies of this variant share. It is borrowed and lasts
// only while some variant holds that payload; every type but varString gives null, varOleStr
// included.
const std::string* Variant::StringPtr() const noexcept
{
    return m_type == varString ? &static_cast<vi::AnsiPayload*>(m_payload)->text : nullptr;
}

const std::u16string* Variant::OleStrPtr() const noexcept
{
    return m_type == varOleStr ? &static_cast<vi::WidePayload*>(m_payload)->text : nullptr;
}

// ---- Type names and errors -------------------------------------------------------------------

namespace variant_internal {

// The value must already be known to lie within the 64-bit range, as the callers check, because
// the cast is undefined outside it. 2.5 gives 2 and 3.5 gives 4.
std::int64_t RoundHalfEven(double value)
{
    // The default rounding mode sends halves to the even neighbour.
    return static_cast<std::int64_t>(std::nearbyint(value));
}

[[noreturn]] void ThrowCastError(VarTypeCode from, VarTypeCode to)
{
    throw EVariantTypeCastError("Could not convert variant of type (" + VarTypeAsText(from)
        + ") into type (" + VarTypeAsText(to) + ")");
}

[[noreturn]] void ThrowConvertOverflow(VarTypeCode from, VarTypeCode to)
{
    throw EVariantOverflowError("Overflow while converting variant of type (" + VarTypeAsText(from)
        + ") into type (" + VarTypeAsText(to) + ")");
}

}

// Null for a code without a name tells VarTypeAsText to write the number instead.
static const char* BaseTypeName(VarTypeCode type)
{
    switch (type) {
    case varEmpty: return "Empty";
    case varNull: return "Null";
    case varSmallint: return "Smallint";
    case varInteger: return "Integer";
    case varSingle: return "Single";
    case varDouble: return "Double";
    case varCurrency: return "Currency";
    case varDate: return "Date";
    case varOleStr: return "OleStr";
    case varDispatch: return "Dispatch";
    case varError: return "Error";
    case varBoolean: return "Boolean";
    case varVariant: return "Variant";
    case varUnknown: return "Unknown";
    case varShortInt: return "ShortInt";
    case varByte: return "Byte";
    case varWord: return "Word";
    case varLongWord: return "LongWord";
    case varInt64: return "Int64";
    case varUInt64: return "UInt64";
    case varStrArg: return "StrArg";
    case varString: return "String";
    case varAny: return "Any";
    default: return nullptr;
    }
}

// Puts the flags first and then the base type, so an array of varInteger reads "Array Integer".
std::string VarTypeAsText(VarTypeCode type)
{
    std::string text;
    if (type & varArray)
        text = "Array ";
    if (type & varByRef)
        text += "ByRef ";
    const VarTypeCode base = type & varTypeMask;
    if (const char* name = BaseTypeName(base)) {
        text += name;
    } else {
        static const char digits[] = "0123456789ABCDEF";
        text += '$';
        // Takes four bits at a time from the top, always four digits: a base of 0x2A gives
        // "$002A".
        for (int shift = 12; shift >= 0; shift -= 4)
            text += digits[(base >> shift) & 0xF];
    }
    return text;
}

// Only the array flag is taken off before the element check. A by-reference flag stays in the code
// and makes it match no case, so such types are not valid.
bool VarTypeIsValid(VarTypeCode type)
{
    if (type & varArray)
        return vi::IsArrayElementType(type & ~varArray);
    switch (type) {
    case varEmpty: case varNull: case varSmallint: case varInteger: case varSingle: case varDouble:
    case varCurrency: case varDate: case varOleStr: case varDispatch: case varError: case varBoolean:
    case varUnknown: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
    case varUInt64: case varString:
        return true;
    default:
        return false;
    }
}

// ---- Conversions -------------------------------------------------------------------------------

namespace variant_internal {

bool IsOrdinalType(VarTypeCode type)
{
    switch (type) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64:
        return true;
    default:
        return false;
    }
}

// varVariant may be an element type although VarTypeIsValid refuses it as the type of a single
// value. varEmpty and varNull are the other way round.
bool IsArrayElementType(VarTypeCode type)
{
    switch (type) {
    case varSmallint: case varInteger: case varSingle: case varDouble: case varCurrency:
    case varDate: case varOleStr: case varDispatch: case varError: case varBoolean: case varVariant:
    case varUnknown: case varShortInt: case varByte: case varWord: case varLongWord: case varInt64:
    case varUInt64: case varString:
        return true;
    default:
        return false;
    }
}

// The 128-bit result holds the full signed and unsigned 64-bit ranges, so range checks can compare
// without wrapping. Other types give 0 rather than an error, so test the type first.
Int128 OrdinalValue(const Variant& v)
{
    const std::uint64_t bits = Access::Bits(v);
    switch (v.VarType()) {
    case varShortInt: case varSmallint: case varInteger:
        // Going through the signed 32-bit type restores the sign; the unsigned types below must
        // not take this way, or a large varLongWord would turn negative.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
    case varByte: case varWord: case varLongWord:
        return static_cast<std::uint32_t>(bits);
    case varInt64:
        return static_cast<std::int64_t>(bits);
    case varUInt64:
        return static_cast<Int128>(bits);
    default:
        return 0;
    }
}

double FloatValue(const Variant& v)
{
    const std::uint64_t bits = Access::Bits(v);
    switch (v.VarType()) {
    case varSingle: {
        float f;
        const std::uint32_t low = static_cast<std::uint32_t>(bits);
        // memcpy reinterprets the bits without breaking the aliasing rules. A single sits in the
        // low 32 bits only.
        std::memcpy(&f, &low, sizeof f);
        return f;
    }
    case varDouble: case varDate: {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    case varCurrency:
        // 125000 gives 12.5. A double has 53 bits of precision, so very large amounts are rounded
        // here; AsInt64 and CurrencyToText work on the scaled integer to stay exact.
        return static_cast<double>(static_cast<std::int64_t>(bits)) / 10000.0;
    default:
        return 0;
    }
}

// Only for varString and varOleStr: with any other type both pointers are null and the last line
// would dereference one.
std::string AnsiText(const Variant& v)
{
    if (const std::string* s = v.StringPtr())
        return *s;
    return Utf16ToCodePage(*v.OleStrPtr());
}

// Reads text as an integer: decimal or hexadecimal; false when it is not one.
static bool TextToInt64(std::string_view text, std::int64_t& value)
{
    return TryStrToInt64(Trim(text), value);
}

}

// The base of the other integer conversions: AsInteger, AsUInt64 and ChangeType call it and narrow
// the result. varEmpty reads as 0, while varNull, arrays and objects reach the cast error.
std::int64_t Variant::AsInt64() const
{
    switch (m_type) {
    case varEmpty:
        return 0;
    case varBoolean:
        // True is -1, all bits set, and not 1. AsDouble keeps the same rule.
        return m_bool ? -1 : 0;
    case varShortInt: case varSmallint: case varInteger: case varByte: case varWord:
    case varLongWord: case varInt64:
        return static_cast<std::int64_t>(vi::OrdinalValue(*this));
    case varUInt64:
        if (m_u64 > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            vi::ThrowConvertOverflow(m_type, varInt64);
        return static_cast<std::int64_t>(m_u64);
    case varCurrency: {
        // Exact: quotient and remainder of the scaled value, halves to even.
        std::int64_t q = m_i64 / 10000;
        const std::int64_t r = m_i64 % 10000;
        if (r > 5000 || (r == 5000 && (q & 1)))
            ++q;
        else if (r < -5000 || (r == -5000 && (q & 1)))
            --q;
        return q;
    }
    case varSingle: case varDouble: case varDate: {
        const double d = vi::FloatValue(*this);
        if (!(std::fabs(d) < 9.2233720368547758e18))
            vi::ThrowConvertOverflow(m_type, varInt64);
        return vi::RoundHalfEven(d);
    }
    case varString: case varOleStr: {
        const std::string text = vi::AnsiText(*this);
        std::int64_t value;
        // Integer reading comes first, because long numbers would lose their last digits on the
        // way through a double. Text with a fraction falls to the second attempt and is rounded
        // half to even.
        if (vi::TextToInt64(text, value))
            return value;
        double d;
        if (TryStrToFloat(text, d)) {
            if (!(std::fabs(d) < 9.2233720368547758e18))
                vi::ThrowConvertOverflow(m_type, varInt64);
            return vi::RoundHalfEven(d);
        }
        vi::ThrowCastError(m_type, varInt64);
    }
    default:
        vi::ThrowCastError(m_type, varInt64);
    }
}

std::int32_t Variant::AsInteger() const
{
    // AsInt64 names varInt64 in its errors. Both kinds are caught and raised again so that the
    // message names the type the caller asked for; the overflow raised inside this block takes the
    // same way.
    try {
        const std::int64_t value = AsInt64();
        if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
            vi::ThrowConvertOverflow(m_type, varInteger);
        return static_cast<std::int32_t>(value);
    } catch (const EVariantTypeCastError&) {
        vi::ThrowCastError(m_type, varInteger);
    } catch (const EVariantOverflowError&) {
        vi::ThrowConvertOverflow(m_type, varInteger);
    }
}

std::uint64_t Variant::AsUInt64() const
{
    // Returned directly, because AsInt64 raises an overflow for values above the signed maximum.
    if (m_type == varUInt64)
        return m_u64;
    try {
        const std::int64_t value = AsInt64();
        // Negative values do not wrap. True counts as negative too, since it reads as -1.
        if (value < 0)
            vi::ThrowConvertOverflow(m_type, varUInt64);
        return static_cast<std::uint64_t>(value);
    } catch (const EVariantTypeCastError&) {
        vi::ThrowCastError(m_type, varUInt64);
    } catch (const EVariantOverflowError&) {
        vi::ThrowConvertOverflow(m_type, varUInt64);
    }
}

double Variant::AsDouble() const
{
    switch (m_type) {
    case varEmpty:
        return 0;
    case varBoolean:
        return m_bool ? -1 : 0;
    case varShortInt: case varSmallint: case varInteger: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64:
        return static_cast<double>(vi::OrdinalValue(*this));
    case varSingle: case varDouble: case varDate: case varCurrency:
        return vi::FloatValue(*this);
    case varString: case varOleStr: {
        const std::string text = vi::AnsiText(*this);
        double d;
        // The reverse of the order in AsInt64: here the float reading is the exact one for the
        // target, and the integer reading only adds the forms it does not accept.
        if (TryStrToFloat(text, d))
            return d;
        std::int64_t i; // hexadecimal integers ("$FF") read as they do for integer targets
        if (vi::TextToInt64(text, i))
            return static_cast<double>(i);
        vi::ThrowCastError(m_type, varDouble);
    }
    default:
        vi::ThrowCastError(m_type, varDouble);
    }
}

std::int64_t Variant::AsCurrencyScaled() const
{
    switch (m_type) {
    case varCurrency:
        return m_i64;
    case varShortInt: case varSmallint: case varInteger: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64: {
        // The product is formed in 128 bits, so it cannot wrap before the check. 922337203685477
        // still fits after scaling; 922337203685478 gives 9223372036854780000, which is above the
        // 64-bit maximum.
        const vi::Int128 scaled = vi::OrdinalValue(*this) * 10000;
        if (scaled > std::numeric_limits<std::int64_t>::max() || scaled < std::numeric_limits<std::int64_t>::min())
            vi::ThrowConvertOverflow(m_type, varCurrency);
        return static_cast<std::int64_t>(scaled);
    }
    default: {
        double d;
        // Only the cast error needs a new target name, since AsDouble raises no overflow of its
        // own.
        try {
            d = AsDouble();
        } catch (const EVariantTypeCastError&) {
            vi::ThrowCastError(m_type, varCurrency);
        }
        const double scaled = d * 10000.0;
        if (!(std::fabs(scaled) < 9.2233720368547758e18))
            vi::ThrowConvertOverflow(m_type, varCurrency);
        return vi::RoundHalfEven(scaled);
    }
    }
}

double Variant::AsDate() const
{
    switch (m_type) {
    case varDate:
        return m_f64;
    case varString: case varOleStr: {
        const std::string text = vi::AnsiText(*this);
        double d;
        // The first reading that succeeds wins: a date with or without further parts, then a time,
        // then a plain number taken as the date value itself.
        if (TryStrToDateTime(text, d) || TryStrToTime(text, d) || TryStrToFloat(text, d))
            return d;
        vi::ThrowCastError(m_type, varDate);
    }
    default:
        try {
            return AsDouble();
        } catch (const EVariantTypeCastError&) {
            vi::ThrowCastError(m_type, varDate);
        }
    }
}

// Any number other than zero is true. Text is first compared with the two words, ignoring case and
// outer blanks, and only then read as a number; text that is neither raises the cast error.
bool Variant::AsBoolean() const
{
    switch (m_type) {
    case varEmpty:
        return false;
    case varBoolean:
        return m_bool;
    case varShortInt: case varSmallint: case varInteger: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64:
        return vi::OrdinalValue(*this) != 0;
    case varSingle: case varDouble: case varDate: case varCurrency:
        return vi::FloatValue(*this) != 0;
    case varString: case varOleStr: {
        const std::string text = Trim(vi::AnsiText(*this));
        if (SameText(text, "True"))
            return true;
        if (SameText(text, "False"))
            return false;
        double d;
        if (TryStrToFloat(text, d))
            return d != 0;
        std::int64_t i;
        if (vi::TextToInt64(text, i))
            return i != 0;
        vi::ThrowCastError(m_type, varBoolean);
    }
    default:
        vi::ThrowCastError(m_type, varBoolean);
    }
}

// Works on the scaled integer, so no digit is lost to floating point. The sign is written apart
// from the digits, which keeps it for amounts below one: -5000 gives "-0.5" where the separator is
// a point.
static std::string CurrencyToText(std::int64_t scaled)
{
    const bool negative = scaled < 0;
    // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose magnitude
    // does not fit the signed type.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    std::string text = negative ? "-" : "";
    text += std::to_string(magnitude / 10000);
    std::uint64_t fraction = magnitude % 10000;
    if (fraction) {
        std::string digits = std::to_string(fraction);
        // Zeros lost in front of the fraction must come back: 10050 leaves 50, padded to "0050"
        // and then cut to "005", for 1.005 in all. Without the padding it would read 1.5.
        digits.insert(0, 4 - digits.size(), '0');
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        text += CurrentFormatSettings().DecimalSeparator;
        text += digits;
    }
    return text;
}

// Numbers and dates follow the rules of the runtime's formatting functions. varNull has no text
// and raises the cast error; VarToStr is the variant of this that accepts it.
std::string Variant::AsString() const
{
    switch (m_type) {
    case varEmpty:
        return {};
    case varBoolean:
        return m_bool ? "True" : "False";
    case varShortInt: case varSmallint: case varInteger: case varInt64:
        return std::to_string(static_cast<std::int64_t>(vi::OrdinalValue(*this)));
    case varByte: case varWord: case varLongWord: case varUInt64:
        // Printed as unsigned, since a varUInt64 above the signed maximum would otherwise show as
        // negative.
        return std::to_string(static_cast<std::uint64_t>(vi::OrdinalValue(*this)));
    case varSingle:
        // Seven significant digits suit the precision of a float; with more, 0.1 would show the
        // error of its binary form, as in 0.100000001.
        return FloatToStrF(m_f32, FloatFormat::General, 7, 0);
    case varDouble:
        return FloatToStr(m_f64);
    case varCurrency:
        return CurrencyToText(m_i64);
    case varDate:
        return DateTimeToStr(m_f64);
    case varString:
        return static_cast<vi::AnsiPayload*>(m_payload)->text;
    case varOleStr:
        return Utf16ToCodePage(static_cast<vi::WidePayload*>(m_payload)->text);
    default:
        vi::ThrowCastError(m_type, varString);
    }
}

// Wide text is returned as it is, because a detour through the ANSI code page could lose
// characters. Everything else is converted from the text AsString gives.
std::u16string Variant::AsOleStr() const
{
    if (m_type == varOleStr)
        return static_cast<vi::WidePayload*>(m_payload)->text;
    try {
        return CodePageToUtf16(AsString());
    } catch (const EVariantTypeCastError&) {
        vi::ThrowCastError(m_type, varOleStr);
    }
}

// The pointer is borrowed: no reference is added, so a caller that keeps it beyond the variant's
// life must add one. varEmpty gives null, whereas varNull is an error.
IDispatch* Variant::AsDispatch() const
{
    if (m_type == varDispatch || m_type == varUnknown)
        return m_dispatch;
    if (m_type == varEmpty)
        return nullptr;
    vi::ThrowCastError(m_type, varDispatch);
}

std::int32_t Variant::AsError() const
{
    if (m_type == varError)
        return m_error;
    vi::ThrowCastError(m_type, varError);
}

std::string VarToStr(const Variant& value)
{
    return value.IsNull() ? std::string() : value.AsString();
}

void PrintTo(const Variant& value, std::ostream* out)
{
    *out << VarTypeAsText(value.VarType());
    if (value.IsEmpty() || value.IsNull())
        return;
    // Arrays are shown by their element count and leave here, as AsString would only raise an
    // error for them.
    if (value.IsArray()) {
        *out << " [" << value.ArrayElementCount() << "]";
        return;
    }
    try {
        if (value.IsString())
            *out << " '" << CodePageToUtf8(value.AsString()) << "'";
        else
            *out << " " << value.AsString();
    } catch (const Exception&) {
        // Kinds without a text (dispatch, error) show their kind only.
    }
}

// Narrows an integer to `target`, raising the conversion overflow when it does not fit.
static Variant NarrowOrdinal(VarTypeCode from, vi::Int128 value, VarTypeCode target)
{
    // Checks both ends inclusively before any cast, so the narrowing casts below lose nothing.
    auto fits = [&](vi::Int128 low, vi::Int128 high) {
        if (value < low || value > high)
            vi::ThrowConvertOverflow(from, target);
    };
    switch (target) {
    case varShortInt: fits(-128, 127); return Variant::FromShortInt(static_cast<std::int8_t>(value));
    case varByte: fits(0, 255); return Variant::FromByte(static_cast<std::uint8_t>(value));
    case varSmallint: fits(-32768, 32767); return Variant::FromSmallint(static_cast<std::int16_t>(value));
    case varWord: fits(0, 65535); return Variant::FromWord(static_cast<std::uint16_t>(value));
    case varInteger:
        fits(std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
        return Variant::FromInteger(static_cast<std::int32_t>(value));
    case varLongWord:
        fits(0, std::numeric_limits<std::uint32_t>::max());
        return Variant::FromLongWord(static_cast<std::uint32_t>(value));
    case varInt64:
        fits(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
        return Variant::FromInt64(static_cast<std::int64_t>(value));
    // Stands for varUInt64: ChangeType passes only the eight integer types, and the other seven
    // have their cases above.
    default:
        fits(0, std::numeric_limits<std::uint64_t>::max());
        return Variant::FromUInt64(static_cast<std::uint64_t>(value));
    }
}

// Builds a new variant and leaves this one as it is. The errors name the source and the requested
// type, which is why some branches catch and raise again, while those calling a conversion that
// already names its own target do not.
Variant Variant::ChangeType(VarTypeCode type) const
{
    // Comes before the array test, so an array can still be copied as its own type or as a plain
    // variant.
    if (type == m_type || type == varVariant)
        return *this;
    if (IsArray() || (type & varArray))
        throw EVariantTypeCastError(vi::kInvalidTypeCast);
    switch (type) {
    // The two empty targets discard the value, so varNull can be turned into varEmpty although it
    // converts to no number or text.
    case varEmpty:
        return Variant();
    case varNull:
        return Null();
    case varShortInt: case varByte: case varSmallint: case varWord: case varInteger:
    case varLongWord: case varInt64: case varUInt64: {
        vi::Int128 value;
        try {
            // A varUInt64 is taken directly because AsInt64 refuses its upper half. All others go
            // through 64 bits and are then narrowed: the text "300" becomes 300 and overflows for
            // varByte, whose limit is 255.
            value = m_type == varUInt64 ? static_cast<vi::Int128>(m_u64) : static_cast<vi::Int128>(AsInt64());
        } catch (const EVariantTypeCastError&) {
            vi::ThrowCastError(m_type, type);
        } catch (const EVariantOverflowError&) {
            vi::ThrowConvertOverflow(m_type, type);
        }
        return NarrowOrdinal(m_type, value, type);
    }
    case varSingle: {
        double d;
        try {
            d = AsDouble();
        } catch (const EVariantTypeCastError&) {
            vi::ThrowCastError(m_type, type);
        }
        // Infinity and NaN exist as floats and pass through. A finite value beyond the float
        // range, such as 1e39, is an overflow.
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
            vi::ThrowConvertOverflow(m_type, type);
        return Variant(static_cast<float>(d));
    }
    case varDouble:
        try {
            return Variant(AsDouble());
        } catch (const EVariantTypeCastError&) {
            vi::ThrowCastError(m_type, type);
        }
    case varCurrency:
        return FromCurrencyScaled(AsCurrencyScaled());
    case varDate:
        return FromDate(AsDate());
    case varBoolean:
        return Variant(AsBoolean());
    case varString:
        return FromString(AsString());
    case varOleStr:
        return FromOleStr(AsOleStr());
    case varDispatch:
        return FromDispatch(AsDispatch());
    case varError:
        return FromError(AsError());
    default:
        throw EVariantTypeCastError(vi::kInvalidTypeCast);
    }
}

// Compares without converting, so the integer 1 and the double 1.0 are not identical.
bool Variant::Identical(const Variant& other) const
{
    if (m_type != other.m_type)
        return false;
    switch (m_type) {
    case varEmpty: case varNull:
        return true;
    case varString:
        return *StringPtr() == *other.StringPtr();
    case varOleStr:
        return *OleStrPtr() == *other.OleStrPtr();
    case varBoolean:
        return m_bool == other.m_bool;
    case varSingle:
        // NaN is unequal to itself in C++, so two NaNs are matched explicitly. Comparing by value
        // also makes 0.0 and -0.0 identical, which a comparison of the bits would not.
        return m_f32 == other.m_f32 || (std::isnan(m_f32) && std::isnan(other.m_f32));
    case varDouble: case varDate:
        return m_f64 == other.m_f64 || (std::isnan(m_f64) && std::isnan(other.m_f64));
    default:
        break;
    }
    if (IsArray()) {
        const auto* a = static_cast<const vi::ArrayPayload*>(m_payload);
        const auto* b = static_cast<const vi::ArrayPayload*>(other.m_payload);
        // Copies that share one payload are equal without looking at the elements.
        if (a == b)
            return true;
        if (a->dims != b->dims || a->bytes != b->bytes || a->items.size() != b->items.size())
            return false;
        // The bounds count as well: the same elements indexed from 0 and from 1 are not identical.
        for (int d = 0; d < a->dims; ++d)
            if (a->low[d] != b->low[d] || a->count[d] != b->count[d])
                return false;
        // Elements held as variants follow the same rules one by one, nested arrays included.
        for (std::size_t i = 0; i < a->items.size(); ++i)
            if (!a->items[i].Identical(b->items[i]))
                return false;
        return true;
    }
    // Left for the integers, currency, error codes and objects. For objects the bits are the
    // pointer, so only the very same object is identical.
    return m_bits == other.m_bits;
}

}
