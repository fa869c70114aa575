// Component streaming: the binary value form, components, collections and properties.
#include "platform/ComponentStream.h"

#include "platform/CodePage.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace qv {

namespace {

// A fault of the bytes themselves: never offered to the error handler, since the reader cannot
// know where the damaged value ends.
class StreamFault : public EReadError {
public:
    using EReadError::EReadError;
};

// Replaces each "%s" with the same text. Only the pattern is scanned, so a "%s" inside the
// inserted text stays as it is, and a lone "%" is copied.
std::string Fill(std::string_view pattern, std::string_view a)
{
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == 's') {
            out += a;
            ++i;
        } else
            out += pattern[i];
    }
    return out;
}

// Builds the value by shifts, so the host's byte order does not matter. The caller must pass at
// least sizeof(T) bytes. The cast to unsigned char prevents sign extension: FE FF gives 0xFFFE,
// which is -2 as an int16_t.
template <class T>
T LoadLE(std::string_view bytes)
{
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < sizeof(T); ++i)
        value |= std::uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
    T result;
    if constexpr (sizeof(T) == 8)
        std::memcpy(&result, &value, 8);
    else {
        using U = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint8_t>>;
        // Narrowed first so that the copy takes the low bytes whatever the host's byte order.
        U narrow = static_cast<U>(value);
        std::memcpy(&result, &narrow, sizeof(T));
    }
    return result;
}

// Appends the low byte first: an int16_t of -2 goes out as FE FF. The copy into the wider integer
// expects a little-endian host, where the value lands in the low bytes.
template <class T>
void StoreLE(std::string& out, T value)
{
    static_assert(sizeof(T) <= 8);
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof(T));
    for (std::size_t i = 0; i < sizeof(T); ++i)
        out += static_cast<char>((bits >> (8 * i)) & 0xFF);
}

// Counts one level of nesting for as long as the scope lasts and gives it back on an exception
// too, so an error that is handled does not use up depth for good.
class DepthGuard {
public:
    DepthGuard(int& depth, int limit)
        : m_depth(depth)
    {
        if (++m_depth > limit) {
            // A constructor that throws gets no destructor call, so the count is taken back here.
            --m_depth;
            throw StreamFault("Component stream nested too deeply");
        }
    }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

// Bounds the recursion of the writer, for instance when object properties lead back to each other.
// Level 64 is still written; level 65 throws.
constexpr int WriteDepthLimit = 64;

} // namespace

// ---- 80-bit reals ------------------------------------------------------------------------

std::string DoubleToExtended(double value)
{
    // The result is 8 bytes of mantissa with an explicit leading 1 bit, then 2 bytes of sign and
    // exponent, biased by 16383. For 1.0, frexp gives 0.5 and e = 1, so the mantissa is
    // 0x8000000000000000 and the exponent 16383 (0x3FFF).
    std::uint64_t mantissa = 0;
    std::uint16_t exponent = 0;
    if (std::isnan(value)) {
        exponent = 0x7FFF;
        // NaN and infinity share the top exponent; the bit below the leading one tells them apart.
        // The payload of a NaN is not kept.
        mantissa = 0xC000000000000000ull;
    } else if (std::isinf(value)) {
        exponent = 0x7FFF;
        mantissa = 0x8000000000000000ull;
    } else if (value != 0) {
        int e = 0;
        const double m = std::frexp(std::fabs(value), &e); // 0.5 <= m < 1
        // Since m is at least 0.5 and below 1, the product lies from 2^63 to just under 2^64 and
        // fits. A double has only 53 significant bits, so none are lost.
        mantissa = static_cast<std::uint64_t>(std::ldexp(m, 64));
        exponent = static_cast<std::uint16_t>(e - 1 + 16383);
    }
    // Asks signbit rather than comparing with 0, so that -0.0 keeps its sign.
    if (std::signbit(value))
        exponent |= 0x8000;
    std::string out;
    StoreLE(out, mantissa);
    StoreLE(out, exponent);
    return out;
}

double ExtendedToDouble(std::string_view tenBytes)
{
    // Needs ten bytes, laid out as DoubleToExtended writes them.
    const std::uint64_t mantissa = LoadLE<std::uint64_t>(tenBytes.substr(0, 8));
    const std::uint16_t raw = LoadLE<std::uint16_t>(tenBytes.substr(8, 2));
    const bool negative = raw & 0x8000;
    const int exponent = raw & 0x7FFF;
    double value;
    // The shift drops the explicit leading bit, so the special value counts as infinity only when
    // the rest is zero. Otherwise the result is mantissa * 2^(exponent - 16446): 2^63 with
    // exponent 16383 gives 1. Mantissas wider than 53 bits are rounded.
    if (exponent == 0x7FFF)
        value = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    else
        value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return negative ? -value : value;
}

// ---- Writer ------------------------------------------------------------------------------

void ComponentWriter::Enter()
{
    // The callers set up their Exit guard only after this returns, so a refused level must be
    // undone here.
    if (++m_depth > WriteDepthLimit) {
        --m_depth;
        throw EReflectionError("Component nested too deeply to be written");
    }
}

void ComponentWriter::WriteSignature() { m_out += "TPF0"; }

void ComponentWriter::WriteShortString(std::string_view text)
{
    // The length is stored in one byte and counts bytes, not characters. The message quotes only
    // the first 40.
    if (text.size() > 255)
        throw EReflectionError(Fill("Name too long to be written: %s", text.substr(0, 40)));
    m_out += static_cast<char>(text.size());
    m_out += text;
}

// Picks the narrowest form that holds the value: 127 takes an Int8, while 200 takes an Int16 with
// the bytes C8 00. ReadInt64 accepts each of the four widths.
void ComponentWriter::WriteInteger(std::int64_t value)
{
    if (value >= -128 && value <= 127) {
        WriteValue(StreamValue::Int8);
        StoreLE(m_out, static_cast<std::int8_t>(value));
    } else if (value >= -32768 && value <= 32767) {
        WriteValue(StreamValue::Int16);
        StoreLE(m_out, static_cast<std::int16_t>(value));
    } else if (value >= std::numeric_limits<std::int32_t>::min() && value <= std::numeric_limits<std::int32_t>::max()) {
        WriteValue(StreamValue::Int32);
        StoreLE(m_out, static_cast<std::int32_t>(value));
    } else {
        WriteValue(StreamValue::Int64);
        StoreLE(m_out, value);
    }
}

void ComponentWriter::WriteString(std::string_view text)
{
    // Within 255 bytes the one-byte length is enough, so WriteShortString cannot throw here;
    // longer text gets a four-byte length.
    if (text.size() <= 255) {
        WriteValue(StreamValue::String);
        WriteShortString(text);
        return;
    }
    WriteValue(StreamValue::LString);
    StoreLE(m_out, static_cast<std::uint32_t>(text.size()));
    m_out += text;
}

// The bytes go out unconverted; ReadString turns them into the ANSI code page on the way back in.
void ComponentWriter::WriteUtf8String(std::string_view utf8)
{
    WriteValue(StreamValue::Utf8String);
    StoreLE(m_out, static_cast<std::uint32_t>(utf8.size()));
    m_out += utf8;
}

void ComponentWriter::WriteWideString(std::u16string_view text)
{
    WriteValue(StreamValue::WString);
    // Counts UTF-16 units, not bytes, unlike the other four-byte lengths.
    StoreLE(m_out, static_cast<std::uint32_t>(text.size()));
    for (char16_t c : text)
        StoreLE(m_out, static_cast<std::uint16_t>(c));
}

void ComponentWriter::WriteIdent(std::string_view ident)
{
    WriteValue(StreamValue::Ident);
    WriteShortString(ident);
}

void ComponentWriter::WriteFloat(double value)
{
    // The extended form holds each finite double exactly, so ReadFloat gets back the same number.
    WriteValue(StreamValue::Extended);
    m_out += DoubleToExtended(value);
}

void ComponentWriter::WriteDouble(double value)
{
    WriteValue(StreamValue::Double);
    StoreLE(m_out, value);
}

void ComponentWriter::WriteSingle(float value)
{
    WriteValue(StreamValue::Single);
    StoreLE(m_out, value);
}

void ComponentWriter::WriteCurrency(double value)
{
    WriteValue(StreamValue::Currency);
    // Stored as a whole number of ten-thousandths: 12.34 becomes 123400. Rounding, not truncation,
    // absorbs the binary error of the product.
    StoreLE(m_out, static_cast<std::int64_t>(std::llround(value * 10000.0)));
}

void ComponentWriter::WriteDate(double oleDate)
{
    WriteValue(StreamValue::Date);
    StoreLE(m_out, oleDate);
}

void ComponentWriter::WriteBinary(std::string_view bytes)
{
    WriteValue(StreamValue::Binary);
    StoreLE(m_out, static_cast<std::uint32_t>(bytes.size()));
    m_out += bytes;
}

// An empty name closes the set, so the list must not contain one; the reader would stop there and
// take the remaining names for something else.
void ComponentWriter::WriteSet(const std::vector<std::string>& names)
{
    WriteValue(StreamValue::Set);
    for (const std::string& name : names)
        WriteShortString(name);
    WriteShortString({});
}

// Writes only the value; the caller must have written the property name just before it.
void ComponentWriter::WritePropertyValue(const PropertyInfo& p, const void* object)
{
    switch (p.Kind) {
    case PropKind::Integer:
    case PropKind::Int64:
    case PropKind::Enumeration: {
        const std::int64_t value = p.Get(object).AsInt64();
        std::string name;
        // A value with a name goes out as an identifier, which ReadPropertyValue looks up again in
        // the Names table.
        if (p.Names && p.Names->NameOf(value, name))
            WriteIdent(name);
        else
            WriteInteger(value);
        break;
    }
    case PropKind::Set: {
        const std::uint64_t bits = p.Get(object).AsUInt64();
        std::vector<std::string> names;
        // The bit number is the value that gets looked up: bits 5 (binary 101) gives the names of
        // 0 and 2. A set bit without a name is left out.
        for (int bit = 0; bit < 64; ++bit) {
            std::string name;
            if ((bits >> bit) & 1 && p.Names && p.Names->NameOf(bit, name))
                names.push_back(name);
        }
        WriteSet(names);
        break;
    }
    case PropKind::Float: WriteFloat(p.Get(object).AsDouble()); break;
    case PropKind::Char:
    case PropKind::String: WriteString(p.Get(object).AsString()); break;
    case PropKind::Boolean: WriteBoolean(p.Get(object).AsBoolean()); break;
    case PropKind::Class: {
        // A reference is stored as the name of its target, not as the object itself. A null
        // reference or a target without a name becomes Nil.
        const ObjectRef ref = p.GetObject(object);
        const ComponentAccess* access = ref && ref.Class ? ref.Class->Component() : nullptr;
        std::string name = access && access->GetName ? access->GetName(ref.Object) : std::string();
        if (name.empty())
            WriteNil();
        else
            WriteIdent(name);
        break;
    }
    case PropKind::Collection: WriteCollection(p.GetObject(object)); break;
    case PropKind::Variant:
    case PropKind::Object: WriteNil(); break;
    }
}

// Appends name and value pairs without a closing Null, which the caller must write, because nested
// objects add their pairs to the same list.
void ComponentWriter::WriteProperties(ObjectRef object, const std::string& path)
{
    if (!object || !object.Class)
        return;
    Enter();
    // Declared after Enter so that Leave runs only for a level that was really entered, and also
    // when a property throws.
    struct Exit {
        ComponentWriter& Writer;
        ~Exit() { Writer.Leave(); }
    } exit{*this};
    for (const PropertyInfo* p : object.Class->PublishedProperties()) {
        if (!p->IsStored(object.Object))
            continue;
        // A nested object has no value of its own: its properties join this list under dotted
        // names, so "Size" inside "Font" becomes "Font.Size". ReadProperty follows the dots back.
        if (p->Kind == PropKind::Object) {
            WriteProperties(p->GetObject(object.Object), path + p->Name + ".");
            continue;
        }
        if (p->Kind == PropKind::Collection) {
            const ObjectRef collection = p->GetObject(object.Object);
            const CollectionAccess* access = collection && collection.Class ? collection.Class->Collection() : nullptr;
            // An empty collection is left out unless the property has a Stored setting, in which
            // case IsStored has already approved it above.
            if (!access || (!p->Stored && access->Count(collection.Object) == 0))
                continue;
        }
        WritePropName(path + p->Name);
        WritePropertyValue(*p, object.Object);
    }
    for (const DefinedPropertyInfo* d : object.Class->DefinedProperties()) {
        if (!d->Write || (d->HasData && !d->HasData(object.Object)))
            continue;
        WritePropName(path + d->Name);
        // The callback must append exactly one value, since the reader skips exactly one when it
        // cannot use the property.
        d->Write(*this, object.Object);
    }
}

// Each item is a List marker, its properties and a Null; one more Null closes the collection. An
// empty collection is just its marker and that last Null.
void ComponentWriter::WriteCollection(ObjectRef collection)
{
    const CollectionAccess* access = collection && collection.Class ? collection.Class->Collection() : nullptr;
    if (!access)
        throw EReflectionError("Value is not a collection");
    Enter();
    struct Exit {
        ComponentWriter& Writer;
        ~Exit() { Writer.Leave(); }
    } exit{*this};
    WriteValue(StreamValue::Collection);
    const int count = access->Count(collection.Object);
    for (int i = 0; i < count; ++i) {
        WriteListBegin();
        WriteProperties(access->Item(collection.Object, i));
        WriteListEnd();
    }
    WriteListEnd();
}

void ComponentWriter::WriteComponent(ObjectRef component)
{
    if (!component || !component.Class)
        throw EReflectionError("Object reference is nil");
    Enter();
    struct Exit {
        ComponentWriter& Writer;
        ~Exit() { Writer.Leave(); }
    } exit{*this};
    const ComponentAccess* access = component.Class->Component();
    WriteShortString(component.Class->Name());
    WriteShortString(access && access->GetName ? access->GetName(component.Object) : std::string());
    WriteProperties(component);
    // Ends the properties. The Null after the loop ends the children and is written even when
    // there are none, because ReadComponent expects both.
    WriteListEnd();
    if (access && access->Children)
        for (ObjectRef child : access->Children(component.Object))
            WriteComponent(child);
    WriteListEnd();
}

void ComponentWriter::WriteRootComponent(ObjectRef component)
{
    // The signature stands once at the front; children are written through WriteComponent without
    // it.
    WriteSignature();
    WriteComponent(component);
}

// ---- Reader ------------------------------------------------------------------------------

void ComponentReader::Invalid() { throw StreamFault("Invalid stream format"); }

void ComponentReader::Enter()
{
    if (++m_depth > MaxDepth) {
        --m_depth;
        throw StreamFault("Component stream nested too deeply");
    }
}

std::string_view ComponentReader::Take(std::size_t count)
{
    // Compared with what remains, as adding count to m_pos could overflow. The result is a view
    // into m_data, not a copy.
    if (count > m_data.size() - m_pos)
        throw StreamFault("Stream read error");
    const std::string_view bytes = m_data.substr(m_pos, count);
    m_pos += count;
    return bytes;
}

std::uint32_t ComponentReader::ReadLength()
{
    // For lengths in bytes only; WString stores a count of units and is checked separately.
    const std::uint32_t length = LoadLE<std::uint32_t>(Take(4));
    if (length > m_data.size() - m_pos)
        throw StreamFault("Stream read error");
    return length;
}

std::string ComponentReader::ReadShortString()
{
    // Without the unsigned cast a length above 127 could turn negative and become a huge size.
    const std::size_t length = static_cast<unsigned char>(Take(1)[0]);
    return std::string(Take(length));
}

void ComponentReader::ReadSignature()
{
    if (Take(4) != "TPF0")
        Invalid();
}

// Looks at the marker without consuming it, so a reader that refuses the type leaves the position
// at the start of the value.
StreamValue ComponentReader::NextValue() const
{
    if (AtEnd())
        throw StreamFault("Stream read error");
    return static_cast<StreamValue>(static_cast<unsigned char>(m_data[m_pos]));
}

StreamValue ComponentReader::ReadValue()
{
    const StreamValue value = NextValue();
    ++m_pos;
    return value;
}

void ComponentReader::ReadListBegin()
{
    if (ReadValue() != StreamValue::List)
        throw StreamFault("Invalid property value");
}

void ComponentReader::ReadListEnd()
{
    if (ReadValue() != StreamValue::Null)
        throw StreamFault("Invalid property value");
}

// A wrong marker is put back and reported as a plain EReadError, from which ReadProperty can
// recover by skipping the value.
std::int64_t ComponentReader::ReadInt64()
{
    switch (ReadValue()) {
    case StreamValue::Int8: return LoadLE<std::int8_t>(Take(1));
    case StreamValue::Int16: return LoadLE<std::int16_t>(Take(2));
    case StreamValue::Int32: return LoadLE<std::int32_t>(Take(4));
    case StreamValue::Int64: return LoadLE<std::int64_t>(Take(8));
    default: --m_pos; throw EReadError("Invalid property value");
    }
}

std::int32_t ComponentReader::ReadInteger()
{
    const std::size_t start = m_pos;
    const std::int64_t value = ReadInt64();
    // The value decides, not its stored width: 5 stored as Int64 passes, while 2147483648 is
    // refused and the position returns to the marker.
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        m_pos = start;
        throw EReadError("Invalid property value");
    }
    return static_cast<std::int32_t>(value);
}

bool ComponentReader::ReadBoolean()
{
    switch (ReadValue()) {
    case StreamValue::False: return false;
    case StreamValue::True: return true;
    default: --m_pos; throw EReadError("Invalid property value");
    }
}

std::u16string ComponentReader::ReadWideString()
{
    // This method and ReadString call each other, but each hands over only forms the other decodes
    // itself, so the recursion ends after one step.
    if (NextValue() != StreamValue::WString)
        return CodePageToUtf16(ReadString());
    ++m_pos;
    const std::uint32_t count = LoadLE<std::uint32_t>(Take(4));
    // Dividing what remains avoids overflow in count * 2, and checking before reserve keeps a
    // damaged count from asking for huge memory. Five bytes left allow at most 2 units.
    if (count > (m_data.size() - m_pos) / 2)
        throw StreamFault("Stream read error");
    std::u16string text;
    text.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        text += static_cast<char16_t>(LoadLE<std::uint16_t>(Take(2)));
    return text;
}

std::string ComponentReader::ReadString()
{
    // The result is 8-bit text: String and LString bytes are taken as they stand, while UTF-8 and
    // wide text are converted to the ANSI code page, with "?" for characters it lacks.
    switch (NextValue()) {
    case StreamValue::String: ++m_pos; return ReadShortString();
    case StreamValue::LString: ++m_pos; return std::string(Take(ReadLength()));
    case StreamValue::Utf8String: ++m_pos; return Utf8ToCodePage(Take(ReadLength()));
    case StreamValue::WString: return Utf16ToCodePage(ReadWideString());
    default: throw EReadError("Invalid property value");
    }
}

std::string ComponentReader::ReadIdent()
{
    // False, True, Nil and Null have markers of their own and no text in the stream, so their
    // names are supplied here.
    switch (NextValue()) {
    case StreamValue::Ident: ++m_pos; return ReadShortString();
    case StreamValue::False: ++m_pos; return "False";
    case StreamValue::True: ++m_pos; return "True";
    case StreamValue::Nil: ++m_pos; return "nil";
    case StreamValue::Null: ++m_pos; return "Null";
    default: throw EReadError("Invalid property value");
    }
}

double ComponentReader::ReadFloat()
{
    switch (NextValue()) {
    case StreamValue::Extended: ++m_pos; return ExtendedToDouble(Take(10));
    case StreamValue::Double: ++m_pos; return LoadLE<double>(Take(8));
    case StreamValue::Date: ++m_pos; return LoadLE<double>(Take(8));
    case StreamValue::Single: ++m_pos; return LoadLE<float>(Take(4));
    case StreamValue::Currency: ++m_pos; return static_cast<double>(LoadLE<std::int64_t>(Take(8))) / 10000.0;
    // Whole numbers are accepted as reals; ReadInt64 refuses the markers that are left.
    default: return static_cast<double>(ReadInt64());
    }
}

std::string ComponentReader::ReadBinary()
{
    if (NextValue() != StreamValue::Binary)
        throw EReadError("Invalid property value");
    ++m_pos;
    return std::string(Take(ReadLength()));
}

std::vector<std::string> ComponentReader::ReadSet()
{
    if (NextValue() != StreamValue::Set)
        throw EReadError("Invalid property value");
    ++m_pos;
    std::vector<std::string> names;
    for (std::string name = ReadShortString(); !name.empty(); name = ReadShortString())
        names.push_back(std::move(name));
    return names;
}

// Consumes exactly one value, marker and contents, so that reading can go on at the next property.
// The position must be on the marker.
void ComponentReader::SkipValue()
{
    switch (ReadValue()) {
    case StreamValue::Null:
    case StreamValue::False:
    case StreamValue::True:
    case StreamValue::Nil: break;
    case StreamValue::List: {
        // The stream decides how deep this recursion goes, so the level is counted.
        DepthGuard guard(m_depth, MaxDepth);
        while (!EndOfList())
            SkipValue();
        ReadListEnd();
        break;
    }
    case StreamValue::Int8: Take(1); break;
    case StreamValue::Int16: Take(2); break;
    case StreamValue::Int32:
    case StreamValue::Single: Take(4); break;
    case StreamValue::Extended: Take(10); break;
    case StreamValue::String:
    case StreamValue::Ident: ReadShortString(); break;
    case StreamValue::Binary:
    case StreamValue::LString:
    case StreamValue::Utf8String: Take(ReadLength()); break;
    case StreamValue::Set:
        while (!ReadShortString().empty()) { }
        break;
    case StreamValue::Collection: {
        DepthGuard guard(m_depth, MaxDepth);
        while (!EndOfList()) {
            const StreamValue next = NextValue();
            // An item may be preceded by an integer, which is passed over here as in
            // ReadCollection.
            if (next == StreamValue::Int8 || next == StreamValue::Int16 || next == StreamValue::Int32)
                SkipValue();
            ReadListBegin();
            // Inside an item each entry is a name followed by one value, up to the Null.
            while (!EndOfList()) {
                ReadShortString();
                SkipValue();
            }
            ReadListEnd();
        }
        ReadListEnd();
        break;
    }
    case StreamValue::Currency:
    case StreamValue::Date:
    case StreamValue::Int64:
    case StreamValue::Double: Take(8); break;
    case StreamValue::WString: {
        const std::uint32_t count = LoadLE<std::uint32_t>(Take(4));
        if (count > (m_data.size() - m_pos) / 2)
            throw StreamFault("Stream read error");
        Take(std::size_t(count) * 2);
        break;
    }
    // The length of an unknown value cannot be told, so there is no place to resume from.
    default: throw StreamFault("Invalid property value");
    }
}

// Returns only if a handler sets handled; otherwise it throws, so code after a call to Fail runs
// just for accepted errors.
void ComponentReader::Fail(const std::string& message)
{
    bool handled = false;
    if (OnError)
        OnError(message, handled);
    if (!handled)
        throw EReadError(message);
}

void ComponentReader::ReadPropertyValue(const PropertyInfo& p, ObjectRef object)
{
    if (p.Kind == PropKind::Collection) {
        // Only peeks, since ReadCollection reads the marker itself. Both checks come before it, so
        // a mismatch leaves the existing items alone.
        if (NextValue() != StreamValue::Collection)
            throw EReadError("Invalid property value");
        const ObjectRef collection = p.GetObject(object.Object);
        if (!collection || !collection.Class || !collection.Class->Collection())
            throw EReadError("Invalid property value");
        ReadCollection(collection);
        return;
    }
    // Nested objects arrive as dotted names, never as a value. Collections were dealt with above
    // because they are filled in place and need no setter.
    if (p.Kind == PropKind::Object || p.Kind == PropKind::Variant || p.IsReadOnly())
        throw EReadError("Invalid property value");
    if (p.Kind == PropKind::Class) {
        // Stays empty for Nil, or when no FindComponent is set, and SetObject then receives the
        // empty reference.
        ObjectRef ref;
        if (NextValue() == StreamValue::Nil)
            ++m_pos;
        else {
            const std::string name = ReadIdent();
            if (FindComponent)
                ref = FindComponent(name);
        }
        p.SetObject(object.Object, ref);
        return;
    }
    Variant value;
    switch (p.Kind) {
    case PropKind::Integer:
    case PropKind::Int64:
    case PropKind::Enumeration: {
        std::int64_t number = 0;
        // An identifier must be in the Names table. Enumerations accept nothing else, while
        // Integer and Int64 also take numbers, Integer only within 32 bits.
        if (NextValue() == StreamValue::Ident) {
            const std::string ident = ReadIdent();
            if (!p.Names || !p.Names->ValueOf(ident, number))
                throw EReadError("Invalid property value");
        } else if (p.Kind == PropKind::Enumeration)
            throw EReadError("Invalid property value");
        else
            number = p.Kind == PropKind::Integer ? ReadInteger() : ReadInt64();
        value = p.Kind == PropKind::Int64 ? Variant::FromInt64(number) : Variant(static_cast<std::int32_t>(number));
        break;
    }
    case PropKind::Set: {
        std::uint64_t bits = 0;
        for (const std::string& name : ReadSet()) {
            std::int64_t bit = 0;
            // A bit outside 0 to 63 would make the shift undefined. Names for 0 and 2 give 1 | 4 =
            // 5.
            if (!p.Names || !p.Names->ValueOf(name, bit) || bit < 0 || bit > 63)
                throw EReadError("Invalid property value");
            bits |= std::uint64_t(1) << bit;
        }
        value = Variant::FromInt64(static_cast<std::int64_t>(bits));
        break;
    }
    case PropKind::Float: value = Variant(ReadFloat()); break;
    case PropKind::Char:
    case PropKind::String: value = Variant(ReadString()); break;
    case PropKind::Boolean: value = Variant(ReadBoolean()); break;
    default: throw EReadError("Invalid property value");
    }
    // Reached only after the whole value was read and checked, so a bad value leaves the property
    // as it was.
    p.Set(object.Object, value);
}

void ComponentReader::ReadProperty(ObjectRef object)
{
    const std::string path = ReadShortString();
    // Marks the start of the value. However far a failed attempt got, skip returns here and passes
    // over the value once, as a whole.
    const std::size_t start = m_pos;
    auto skip = [&](const std::string& message) {
        Fail(message);
        m_pos = start;
        SkipValue();
    };
    ObjectRef target = object;
    std::string_view rest(path);
    // Follows the dotted path one object at a time. For "Font.Size" the target becomes the Font
    // object and rest becomes "Size", which is looked up below.
    for (std::size_t dot = rest.find('.'); dot != std::string_view::npos; dot = rest.find('.')) {
        const std::string_view segment = rest.substr(0, dot);
        const PropertyInfo* p = target.Class ? target.Class->FindProperty(segment) : nullptr;
        const ObjectRef next = p && p->Kind == PropKind::Object && p->GetObject ? p->GetObject(target.Object) : ObjectRef{};
        if (!next || !next.Class) {
            skip(Fill("Property %s does not exist", path));
            return;
        }
        target = next;
        rest.remove_prefix(dot + 1);
    }
    std::string failure;
    try {
        if (const PropertyInfo* p = target.Class ? target.Class->FindProperty(rest) : nullptr;
            p && p->Kind != PropKind::Object)
            ReadPropertyValue(*p, target);
        else if (const DefinedPropertyInfo* d = target.Class ? target.Class->FindDefinedProperty(rest) : nullptr;
                 d && d->Read)
            d->Read(*this, target.Object);
        else
            failure = Fill("Property %s does not exist", path);
    } catch (const StreamFault&) {
        // StreamFault is also a std::exception, so it has to be caught first; the handler must not
        // be offered damage that leaves no position to resume from.
        throw;
    } catch (const std::exception& e) {
        // Covers exceptions from setters and Read callbacks too. An error inside a collection item
        // arrives here again for the collection, so the message gains one "Error reading" prefix
        // per level.
        failure = Fill("Error reading %s: ", path) + e.what();
    }
    // Called outside the try block so that the exception Fail throws is not caught and wrapped a
    // second time here.
    if (!failure.empty())
        skip(failure);
}

void ComponentReader::ReadProperties(ObjectRef object)
{
    while (!EndOfList())
        ReadProperty(object);
    ReadListEnd();
}

void ComponentReader::ReadCollection(ObjectRef collection)
{
    const CollectionAccess* access = collection && collection.Class ? collection.Class->Collection() : nullptr;
    if (!access)
        throw EReadError("Invalid property value");
    if (ReadValue() != StreamValue::Collection)
        throw StreamFault("Invalid property value");
    DepthGuard guard(m_depth, MaxDepth);
    // The stream replaces the old items rather than adding to them. If a later item fails, those
    // read so far remain.
    access->Clear(collection.Object);
    while (!EndOfList()) {
        const StreamValue next = NextValue();
        if (next == StreamValue::Int8 || next == StreamValue::Int16 || next == StreamValue::Int32)
            ReadInt64();
        ReadListBegin();
        ReadProperties(access->Add(collection.Object));
    }
    ReadListEnd();
}

ObjectRef ComponentReader::ReadComponent(ObjectRef instance, void* owner)
{
    DepthGuard guard(m_depth, MaxDepth);
    // An optional prefix byte has F in its upper half and flags in the lower. F2 has flag 2 set,
    // so an integer follows, which is read and dropped.
    if ((static_cast<unsigned char>(NextValue()) & 0xF0) == 0xF0) {
        const int flags = static_cast<unsigned char>(m_data[m_pos++]) & 0x0F;
        if (flags & 2)
            ReadInt64();
    }
    const std::string className = ReadShortString();
    const std::string name = ReadShortString();
    const ClassInfo* streamClass = Reflection::FindClass(className);
    if (!streamClass)
        throw EReadError(Fill("Class %s not found", className));
    bool made = false;
    if (instance) {
        // An object supplied by the caller may be of a class derived from the one in the stream,
        // but not of an unrelated one.
        if (!instance.Class || !instance.Class->InheritsFrom(streamClass))
            throw EReadError(Fill("Stream holds a %s", className));
    } else {
        instance = ObjectRef{streamClass->Create(owner), streamClass};
        // Remembers that the object was created here. If reading fails, only such an object is
        // destroyed; one passed in still belongs to the caller.
        made = true;
    }
    try {
        const ComponentAccess* access = instance.Class->Component();
        if (access && access->SetName)
            access->SetName(instance.Object, name);
        ReadProperties(instance);
        while (!EndOfList()) {
            const ObjectRef child = ReadComponent({}, instance.Object);
            if (!access || !access->AdoptChild) {
                // Until AdoptChild has taken it, the child is in no other hands here, so it is
                // destroyed before the throw.
                child.Class->Destroy(child.Object);
                throw EReadError(Fill("%s holds no components", className));
            }
            access->AdoptChild(instance.Object, child);
        }
        // This Null closes the children; ReadProperties has already consumed the one that closes
        // the properties.
        ReadListEnd();
    } catch (...) {
        if (made)
            instance.Class->Destroy(instance.Object);
        throw;
    }
    return instance;
}

ObjectRef ComponentReader::ReadRootComponent(ObjectRef instance)
{
    // Checked before anything is created or changed, so data of another kind leaves the instance
    // untouched.
    ReadSignature();
    return ReadComponent(instance);
}

std::string SaveComponentToBytes(ObjectRef component)
{
    std::string bytes;
    ComponentWriter writer(bytes);
    writer.WriteRootComponent(component);
    return bytes;
}

void LoadComponentFromBytes(std::string_view bytes, ObjectRef instance)
{
    ComponentReader reader(bytes);
    // Bytes after the root component are not looked at. If an exception leaves this call,
    // properties already set on the instance keep their new values.
    reader.ReadRootComponent(instance);
}

}
