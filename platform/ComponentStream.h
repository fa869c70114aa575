// Component streaming in the class library's binary form: components ("TPF0", class name,
// component name, properties, children), collections and every value kind, written and read
// through the classes and properties registered in Reflection.
#pragma once

#include "platform/Exception.h"
#include "platform/Reflection.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// A component stream that cannot be read: bad bytes, an unknown class, a property that cannot
// take its value (unless the reader's error handler marks that error handled).
class EReadError : public Exception {
public:
    using Exception::Exception;
};

// The value tags of the binary form.
enum class StreamValue : std::uint8_t {
    Null = 0, // end of a list
    List = 1,
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
    Extended = 5, // 80-bit real
    String = 6,   // 8-bit text of up to 255 bytes
    Ident = 7,
    False = 8,
    True = 9,
    Binary = 10,
    Set = 11,
    LString = 12, // 8-bit text with a 32-bit length
    Nil = 13,
    Collection = 14,
    Single = 15,
    Currency = 16,
    Date = 17,
    WString = 18, // UTF-16 text
    Int64 = 19,
    Utf8String = 20,
    Double = 21,
};

// The 80-bit extended real form (ten bytes, little-endian) of a double and back. Values beyond
// a double's range read as infinities; denormals and NaN keep their class.
std::string DoubleToExtended(double value);
double ExtendedToDouble(std::string_view tenBytes);

// Writes components, collections and values, appending to a byte string.
class ComponentWriter {
public:
    explicit ComponentWriter(std::string& out)
        : m_out(out)
    {
    }

    // "TPF0" then the component.
    void WriteRootComponent(ObjectRef component);
    // The component: class name, its name (from its class's component access; empty without),
    // the properties, the end of the property list, the children and the end of the children.
    void WriteComponent(ObjectRef component);
    // The collection value: tag 14, per item a list of its properties, then the end of list.
    // Raises EReflectionError for a class that is no collection.
    void WriteCollection(ObjectRef collection);
    // The published properties that are stored (defaults left out; Object properties as their
    // own properties under "Name."), then the defined properties that have data. Each property
    // name is prefixed by `path`.
    void WriteProperties(ObjectRef object, const std::string& path = {});

    void WriteSignature();
    void WriteValue(StreamValue value) { m_out += static_cast<char>(value); }
    void WritePropName(std::string_view name) { WriteShortString(name); }
    // The smallest of Int8, Int16, Int32 and Int64 that holds the value.
    void WriteInteger(std::int64_t value);
    void WriteBoolean(bool value) { WriteValue(value ? StreamValue::True : StreamValue::False); }
    // String up to 255 bytes, LString beyond.
    void WriteString(std::string_view text);
    void WriteUtf8String(std::string_view utf8);
    void WriteWideString(std::u16string_view text);
    void WriteIdent(std::string_view ident);
    void WriteFloat(double value);
    void WriteDouble(double value);
    void WriteSingle(float value);
    void WriteCurrency(double value);
    void WriteDate(double oleDate);
    void WriteBinary(std::string_view bytes);
    void WriteSet(const std::vector<std::string>& names);
    void WriteListBegin() { WriteValue(StreamValue::List); }
    void WriteListEnd() { WriteValue(StreamValue::Null); }
    void WriteNil() { WriteValue(StreamValue::Nil); }

    std::string& Bytes() { return m_out; }

private:
    void WriteShortString(std::string_view text);
    void WriteRaw(const void* data, std::size_t size) { m_out.append(static_cast<const char*>(data), size); }
    void WritePropertyValue(const PropertyInfo& property, const void* object);
    void Enter();
    void Leave() { --m_depth; }

    std::string& m_out;
    int m_depth = 0;
};

// Reads components, collections and values from bytes, which must outlive the reader. Every
// length and count is checked against the bytes left; nesting deeper than MaxDepth raises
// EReadError.
class ComponentReader {
public:
    static constexpr int DefaultMaxDepth = 64;

    explicit ComponentReader(std::string_view data)
        : m_data(data)
    {
    }

    // Asked for each error of one property (unknown property, unusable value, a defined
    // property's reader failing): setting handled skips the property's value and reading goes
    // on. Without a handler, or when it leaves handled false, the error is raised.
    std::function<void(const std::string& message, bool& handled)> OnError;
    // Finds a component named in the stream (Class properties and identifiers of references);
    // without it such references read as nil.
    std::function<ObjectRef(std::string_view name)> FindComponent;
    int MaxDepth = DefaultMaxDepth;

    // "TPF0" then the component. With an instance the stream is read into it (its class must
    // be the stream's class or derive from it); without one the class is made through its
    // factory. Returns the component read.
    ObjectRef ReadRootComponent(ObjectRef instance = {});
    // A component as WriteComponent writes it; owner is handed to the factory.
    ObjectRef ReadComponent(ObjectRef instance, void* owner = nullptr);
    // A collection value into an existing collection (cleared first).
    void ReadCollection(ObjectRef collection);
    // Properties up to the end of the list.
    void ReadProperties(ObjectRef object);
    // One property: its name (a dotted path is followed through Object properties), then its
    // value.
    void ReadProperty(ObjectRef object);

    void ReadSignature();
    StreamValue NextValue() const;
    StreamValue ReadValue();
    bool EndOfList() const { return NextValue() == StreamValue::Null; }
    void ReadListBegin();
    void ReadListEnd();
    std::int64_t ReadInt64();
    // Raises for a value outside 32 bits.
    std::int32_t ReadInteger();
    bool ReadBoolean();
    // String, LString, UTF-8 and UTF-16 values; the last two converted to the ANSI code page.
    std::string ReadString();
    std::u16string ReadWideString();
    std::string ReadIdent();
    // Extended, Double, Single, Currency, Date or an integer.
    double ReadFloat();
    std::string ReadBinary();
    std::vector<std::string> ReadSet();
    // Steps over one value of any kind.
    void SkipValue();

    std::size_t Position() const { return m_pos; }
    bool AtEnd() const { return m_pos >= m_data.size(); }

private:
    std::string ReadShortString();
    std::string_view Take(std::size_t count);
    std::uint32_t ReadLength();
    void ReadPropertyValue(const PropertyInfo& property, ObjectRef object);
    void Fail(const std::string& message);
    [[noreturn]] void Invalid();
    void Enter();
    void Leave() { --m_depth; }

    std::string_view m_data;
    std::size_t m_pos = 0;
    int m_depth = 0;
};

// A registered component written as a root component; raises what writing raises.
std::string SaveComponentToBytes(ObjectRef component);
// Reads a root component into an existing instance; EReadError on bad data.
void LoadComponentFromBytes(std::string_view bytes, ObjectRef instance);

}
