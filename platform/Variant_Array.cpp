// Variant arrays of one to three dimensions, shared between copies and copied on write.
#include "platform/Variant.h"

#include <algorithm>
#include <memory>

namespace qv {

namespace vi = variant_internal;

namespace {

// Bound on the elements of one array, so that no script or file can make it allocate without
// limit (16 million elements).
constexpr long long kMaxElements = 1LL << 24;

// Checks the type first because the static_cast verifies nothing, so a Variant that is not an
// array throws here. The reference points into the payload the Variant holds and is good only
// while that payload lives.
const vi::ArrayPayload& PayloadOf(const Variant& v)
{
    if (!v.IsArray())
        throw EVariantInvalidArgError(vi::kNotArray);
    return *static_cast<const vi::ArrayPayload*>(vi::Access::Payload(v));
}

// The value that new elements start with in arrays not made of bytes. Types without a case of
// their own get an integer 0 converted to the type, so each element already has the array's
// element type.
Variant DefaultElement(VarTypeCode type)
{
    switch (type) {
    case varVariant: return Variant();
    case varString: return Variant::FromString({});
    case varOleStr: return Variant::FromOleStr({});
    case varBoolean: return Variant(false);
    case varDispatch: return Variant::FromDispatch(nullptr);
    case varError: return Variant::FromError(0);
    default: return Variant::FromInteger(0).ChangeType(type);
    }
}

// Turns one index per dimension into a position in the flat store, with the first index running
// fastest. With counts 3 and 4 and low bounds 0, indices {2, 1} give 1 for the last dimension,
// then 1 * 3 + 2 = 5.
std::size_t Offset(const vi::ArrayPayload& array, std::span<const int> indices)
{
    if (static_cast<int>(indices.size()) != array.dims)
        throw EVariantBadIndexError(vi::kBadIndex);
    std::size_t offset = 0;
    for (int d = array.dims - 1; d >= 0; --d) {
        // Subtracting in 64 bits keeps a large index and a negative low bound from overflowing int
        // before the range test.
        const long long i = static_cast<long long>(indices[d]) - array.low[d];
        if (i < 0 || i >= array.count[d])
            throw EVariantBadIndexError(vi::kBadIndex);
        offset = offset * static_cast<std::size_t>(array.count[d]) + static_cast<std::size_t>(i);
    }
    return offset;
}

// Multiplies only the dimensions in use; a count of 0 in one of them makes the whole array empty.
std::size_t ElementCount(const vi::ArrayPayload& array)
{
    std::size_t n = 1;
    for (int d = 0; d < array.dims; ++d)
        n *= static_cast<std::size_t>(array.count[d]);
    return n;
}

}

Variant Variant::CreateArray(std::span<const VarArrayBound> bounds, VarTypeCode elementType)
{
    if (bounds.empty() || bounds.size() > 3 || !vi::IsArrayElementType(elementType))
        throw EVariantArrayCreateError(vi::kArrayCreate);
    auto* array = new vi::ArrayPayload;
    Variant v;
    // The payload is attached before the bounds are checked, so a throw below leaves it with v and
    // not with a bare pointer.
    vi::Access::SetPayload(v, static_cast<VarTypeCode>(varArray | elementType), array);
    array->elementType = elementType;
    array->dims = static_cast<int>(bounds.size());
    long long total = 1;
    for (std::size_t d = 0; d < bounds.size(); ++d) {
        // Both bounds are inclusive, so 1 to 5 gives 5 elements. A high bound one below the low
        // bound gives 0, an empty dimension, and anything lower is refused.
        const long long count = static_cast<long long>(bounds[d].High) - bounds[d].Low + 1;
        if (count < 0)
            throw EVariantArrayCreateError(vi::kArrayCreate);
        total *= count;
        // Testing in each round keeps the total at or below 2^24 before the next multiplication,
        // so a count of up to 2^32 cannot overflow long long.
        if (total > kMaxElements)
            throw EVariantArrayCreateError(vi::kArrayCreate);
        array->low[d] = bounds[d].Low;
        array->count[d] = static_cast<int>(count);
    }
    // Byte arrays live in `bytes` and the others in `items`. The methods that read or write
    // elements choose the store by elementType in the same way.
    if (elementType == varByte)
        array->bytes.assign(static_cast<std::size_t>(total), '\0');
    else
        array->items.assign(static_cast<std::size_t>(total), DefaultElement(elementType));
    return v;
}

Variant Variant::CreateArray(std::initializer_list<VarArrayBound> bounds, VarTypeCode elementType)
{
    return CreateArray(std::span<const VarArrayBound>(bounds.begin(), bounds.size()), elementType);
}

// Builds a one-dimensional array of Variants. Only the count and the items are set here; the
// element type, dimension count and low bound stay as a new ArrayPayload has them.
Variant Variant::ArrayOf(std::span<const Variant> values)
{
    if (static_cast<long long>(values.size()) > kMaxElements)
        throw EVariantArrayCreateError(vi::kArrayCreate);
    auto* array = new vi::ArrayPayload;
    Variant v;
    vi::Access::SetPayload(v, varArray | varVariant, array);
    array->count[0] = static_cast<int>(values.size());
    array->items.assign(values.begin(), values.end());
    return v;
}

Variant Variant::ArrayOf(std::initializer_list<Variant> values)
{
    return ArrayOf(std::span<const Variant>(values.begin(), values.size()));
}

Variant Variant::FromBytes(std::string_view bytes)
{
    if (static_cast<long long>(bytes.size()) > kMaxElements)
        throw EVariantArrayCreateError(vi::kArrayCreate);
    auto* array = new vi::ArrayPayload;
    Variant v;
    vi::Access::SetPayload(v, varArray | varByte, array);
    // Needed besides the type code given to SetPayload, because ArrayGet, ArrayPut and ArrayBytes
    // choose the store by this field.
    array->elementType = varByte;
    array->count[0] = static_cast<int>(bytes.size());
    array->bytes.assign(bytes);
    return v;
}

int Variant::ArrayDimCount() const
{
    return PayloadOf(*this).dims;
}

// Dimensions are numbered from 1 for callers, while the payload's tables start at 0.
int Variant::ArrayLowBound(int dim) const
{
    const vi::ArrayPayload& array = PayloadOf(*this);
    if (dim < 1 || dim > array.dims)
        throw EVariantBadIndexError(vi::kBadIndex);
    return array.low[dim - 1];
}

int Variant::ArrayHighBound(int dim) const
{
    const vi::ArrayPayload& array = PayloadOf(*this);
    if (dim < 1 || dim > array.dims)
        throw EVariantBadIndexError(vi::kBadIndex);
    // The high bound is inclusive, so an empty dimension reports one less than its low bound: low
    // 0 and count 0 give -1.
    return array.low[dim - 1] + array.count[dim - 1] - 1;
}

std::size_t Variant::ArrayElementCount() const
{
    return ElementCount(PayloadOf(*this));
}

Variant Variant::ArrayGet(std::span<const int> indices) const
{
    const vi::ArrayPayload& array = PayloadOf(*this);
    const std::size_t offset = Offset(array, indices);
    // A byte array holds no Variants, so one is made for the result. The cast to uint8_t makes a
    // stored char of 0x80 or above read as 128 to 255, not as a negative number.
    if (array.elementType == varByte)
        return FromByte(static_cast<std::uint8_t>(array.bytes[offset]));
    return array.items[offset];
}

Variant Variant::ArrayGet(int i, int j) const
{
    const int indices[] = { i, j };
    return ArrayGet(indices);
}

Variant Variant::ArrayGet(int i, int j, int k) const
{
    const int indices[] = { i, j, k };
    return ArrayGet(indices);
}

void Variant::ArrayPut(std::span<const int> indices, const Variant& value)
{
    const vi::ArrayPayload& shared = PayloadOf(*this);
    // The indices are checked before any copy is made, so a bad index throws with the array still
    // shared and unchanged.
    const std::size_t offset = Offset(shared, indices);
    // Convert before touching the array, so a failed conversion changes nothing.
    Variant element = shared.elementType == varVariant ? value : value.ChangeType(shared.elementType);
    // A payload held by this Variant alone is written in place. Otherwise it is copied in full
    // first, so that the other holders keep their old elements.
    if (shared.refs.load(std::memory_order_acquire) != 1) {
        auto copy = std::make_unique<vi::ArrayPayload>();
        copy->elementType = shared.elementType;
        copy->dims = shared.dims;
        for (int d = 0; d < 3; ++d) {
            copy->low[d] = shared.low[d];
            copy->count[d] = shared.count[d];
        }
        copy->items = shared.items;
        copy->bytes = shared.bytes;
        // From here on this Variant holds the copy, so `shared` must not be used any more and the
        // payload is fetched again below.
        SetPayload(m_type, copy.release());
    }
    auto* array = static_cast<vi::ArrayPayload*>(m_payload);
    if (array->elementType == varByte)
        array->bytes[offset] = static_cast<char>(static_cast<std::uint8_t>(vi::OrdinalValue(element)));
    else
        array->items[offset] = std::move(element);
}

void Variant::ArrayPut(int i, int j, const Variant& value)
{
    const int indices[] = { i, j };
    ArrayPut(indices, value);
}

void Variant::ArrayPut(int i, int j, int k, const Variant& value)
{
    const int indices[] = { i, j, k };
    ArrayPut(indices, value);
}

// Moves the high bound of the last dimension only, always into a new payload, so other holders
// keep the old size. With counts 3 and 4 and low bounds 0, a high bound of 5 makes 3 * 6 = 18
// elements: the first 12 are kept and 6 are new.
void Variant::ArrayRedim(int highBound)
{
    const vi::ArrayPayload& shared = PayloadOf(*this);
    const int last = shared.dims - 1;
    const long long count = static_cast<long long>(highBound) - shared.low[last] + 1;
    if (count < 0)
        throw EVariantArrayCreateError(vi::kArrayCreate);
    long long total = count;
    for (int d = 0; d < last; ++d)
        total *= shared.count[d];
    if (total > kMaxElements)
        throw EVariantArrayCreateError(vi::kArrayCreate);
    auto array = std::make_unique<vi::ArrayPayload>();
    array->elementType = shared.elementType;
    array->dims = shared.dims;
    for (int d = 0; d < 3; ++d) {
        array->low[d] = shared.low[d];
        array->count[d] = shared.count[d];
    }
    array->count[last] = static_cast<int>(count);
    // The last dimension runs slowest, so the kept elements are a prefix.
    const std::size_t keep = std::min<std::size_t>(static_cast<std::size_t>(total), ElementCount(shared));
    if (shared.elementType == varByte) {
        array->bytes.assign(shared.bytes, 0, keep);
        array->bytes.resize(static_cast<std::size_t>(total), '\0');
    } else {
        array->items.assign(shared.items.begin(), shared.items.begin() + static_cast<std::ptrdiff_t>(keep));
        // Only growth adds default elements; after shrinking, `keep` already equals the total and
        // the size stays.
        array->items.resize(static_cast<std::size_t>(total), DefaultElement(shared.elementType));
    }
    SetPayload(m_type, array.release());
}

// The view points into the payload without copying, so it must not be used after the array is
// changed or released.
std::string_view Variant::ArrayBytes() const
{
    const vi::ArrayPayload& array = PayloadOf(*this);
    if (array.elementType != varByte)
        throw EVariantTypeCastError(vi::kInvalidTypeCast);
    return array.bytes;
}

}
