/*
 * Checks the binary component stream byte by byte against strings assembled by hand, and by
 * reading those bytes back into objects. Plain structs are described to the reflection registry by
 * functions that register their classes on the first call and return the same description
 * afterwards. The writer and reader then reach the structs only through the registered getters,
 * setters and callbacks, with objects passed as untyped pointers paired with their class. Later
 * tests feed in forms the writer test does not produce, damaged bytes and excessive nesting, and a
 * second pair of classes covers a property that writes nested components itself.
 */
#include "platform/ComponentStream.h"

#include "platform/Graphics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using namespace qv;

// Owned by value in Gadget. Its properties appear in the owner's stream under dotted names such as
// Outline.Width.
struct Pen {
    int Width = 1;
    std::string Name;
};

struct Entry {
    int Value = 0;
};

// A component with a value of each kind, an owned object, a collection, a binary defined
// property and child components.
struct Gadget {
    // Not registered as a property: it travels in the component's header, straight after the class
    // name.
    std::string Name;
    // The initial values here must agree with the defaults registered in GadgetClass. Otherwise an
    // untouched Gadget would write properties, and one read from a stream that omits them would
    // end up with other values.
    int Count = 0;
    std::int64_t Big = 0;
    bool Enabled = true;
    int Shape = 0;
    // One bit for each name: 5 has bits 0 and 2 set and is written as goA, goC.
    std::uint64_t Options = 0;
    double Ratio = 1.5;
    std::string Caption;
    int Color = clWindowText;
    Pen Outline;
    std::vector<Entry> Entries;
    std::string Blob;
    std::vector<std::unique_ptr<Gadget>> Children;
};

const ClassInfo& GadgetClass()
{
    // The static makes the registration run once. The callbacks below keep references to the
    // ClassInfo objects after this initializer has returned, so those objects must stay where they
    // are.
    static const ClassInfo* cls = [] {
        ClassInfo& pen = Reflection::RegisterClass("TStreamTestPen", nullptr);
        PropertyInfo width;
        width.Name = "Width";
        width.Kind = PropKind::Integer;
        // The cast relies on the ObjectRef pairing the pointer with the right class; a Pen
        // description used on another struct would be undefined behaviour.
        width.Get = [](const void* o) { return Variant(static_cast<const Pen*>(o)->Width); };
        width.Set = [](void* o, const Variant& v) { static_cast<Pen*>(o)->Width = v.AsInteger(); };
        width.Default = Variant(1);
        pen.AddProperty(width);
        PropertyInfo penName;
        penName.Name = "Name";
        penName.Kind = PropKind::String;
        penName.Get = [](const void* o) { return Variant(static_cast<const Pen*>(o)->Name); };
        penName.Set = [](void* o, const Variant& v) { static_cast<Pen*>(o)->Name = v.AsString(); };
        penName.Default = Variant(std::string());
        pen.AddProperty(penName);

        ClassInfo& entry = Reflection::RegisterClass("TStreamTestEntry", nullptr);
        PropertyInfo value;
        value.Name = "Value";
        value.Kind = PropKind::Integer;
        value.Get = [](const void* o) { return Variant(static_cast<const Entry*>(o)->Value); };
        value.Set = [](void* o, const Variant& v) { static_cast<Entry*>(o)->Value = v.AsInteger(); };
        // Unlike the properties of Pen, this one is registered without a default.
        entry.AddProperty(value);
        ClassInfo& entries = Reflection::RegisterClass("TStreamTestEntries", nullptr);
        // The four callbacks give the number of items, return an item by index, append an item and
        // clear the list.
        entries.SetCollection({[](const void* c) { return static_cast<int>(static_cast<const std::vector<Entry>*>(c)->size()); },
            [&entry](const void* c, int i) {
                // ObjectRef holds a non-const pointer, hence the const_cast. An index out of range
                // throws from at().
                return ObjectRef{&const_cast<std::vector<Entry>*>(static_cast<const std::vector<Entry>*>(c))->at(i), &entry};
            },
            [&entry](void* c) {
                // The returned reference points into the vector, and the next append may move the
                // items. An item must therefore be filled before another is added.
                auto* list = static_cast<std::vector<Entry>*>(c);
                list->emplace_back();
                return ObjectRef{&list->back(), &entry};
            },
            [](void* c) { static_cast<std::vector<Entry>*>(c)->clear(); }});

        ClassInfo& g = Reflection::RegisterClass("TStreamTestGadget", nullptr);
        // Registers a property straight from a pointer to member, for the kinds whose value fits a
        // Variant without special handling.
        auto field = [&g](const char* name, PropKind kind, auto member, std::optional<Variant> def,
                         std::shared_ptr<const ValueNameTable> names = nullptr) {
            PropertyInfo p;
            p.Name = name;
            p.Kind = kind;
            p.Get = [member](const void* o) { return Variant(static_cast<const Gadget*>(o)->*member); };
            p.Set = [member, kind](void* o, const Variant& v) {
                using T = std::remove_reference_t<decltype(static_cast<Gadget*>(o)->*member)>;
                // The branch is chosen at compile time from the member's type, as the final cast
                // from an integer would not compile for a string. Integers of either width share
                // that last branch.
                if constexpr (std::is_same_v<T, std::string>)
                    static_cast<Gadget*>(o)->*member = v.AsString();
                else if constexpr (std::is_same_v<T, bool>)
                    static_cast<Gadget*>(o)->*member = v.AsBoolean();
                else if constexpr (std::is_same_v<T, double>)
                    static_cast<Gadget*>(o)->*member = v.AsDouble();
                else
                    static_cast<Gadget*>(o)->*member = static_cast<T>(v.AsInt64());
                (void)kind;
            };
            p.Default = std::move(def);
            p.Names = std::move(names);
            g.AddProperty(p);
        };
        field("Count", PropKind::Integer, &Gadget::Count, Variant(0));
        field("Big", PropKind::Int64, &Gadget::Big, Variant(0));
        field("Enabled", PropKind::Boolean, &Gadget::Enabled, Variant(true));
        // A name's position is its value, so 2 is written as gsStar.
        field("Shape", PropKind::Enumeration, &Gadget::Shape, Variant(0),
            ValueNameTable::Ordinals({"gsRound", "gsSquare", "gsStar"}));
        // Registered by hand because the bits are unsigned 64-bit, while the helper's setter goes
        // through the signed AsInt64.
        PropertyInfo options;
        options.Name = "Options";
        options.Kind = PropKind::Set;
        options.Get = [](const void* o) { return Variant::FromUInt64(static_cast<const Gadget*>(o)->Options); };
        options.Set = [](void* o, const Variant& v) { static_cast<Gadget*>(o)->Options = v.AsUInt64(); };
        options.Default = Variant(0);
        options.Names = ValueNameTable::Ordinals({"goA", "goB", "goC"});
        g.AddProperty(options);
        field("Ratio", PropKind::Float, &Gadget::Ratio, Variant(1.5));
        field("Caption", PropKind::String, &Gadget::Caption, Variant(std::string()));
        // An integer with a name table: clRed is written by name, and a plain number such as
        // 0x1234 is accepted on reading too.
        field("Color", PropKind::Integer, &Gadget::Color, Variant(clWindowText), ColorNameTable());
        PropertyInfo outline;
        outline.Name = "Outline";
        outline.Kind = PropKind::Object;
        // There is no setter for an owned object. The reader gets its address and changes it in
        // place, so the address must remain valid while the Gadget is being read.
        outline.GetObject = [&pen](const void* o) {
            return ObjectRef{&const_cast<Gadget*>(static_cast<const Gadget*>(o))->Outline, &pen};
        };
        g.AddProperty(outline);
        PropertyInfo list;
        list.Name = "Entries";
        list.Kind = PropKind::Collection;
        list.GetObject = [&entries](const void* o) {
            return ObjectRef{&const_cast<Gadget*>(static_cast<const Gadget*>(o))->Entries, &entries};
        };
        g.AddProperty(list);
        // The last callback tells whether there is anything to write, which keeps an empty Blob
        // out of the stream.
        g.DefineProperty({"Blob", [](ComponentReader& r, void* o) { static_cast<Gadget*>(o)->Blob = r.ReadBinary(); },
            [](ComponentWriter& w, const void* o) { w.WriteBinary(static_cast<const Gadget*>(o)->Blob); },
            [](const void* o) { return !static_cast<const Gadget*>(o)->Blob.empty(); }});
        // Creation and destruction belong together: what the first callback makes with new, the
        // second deletes through the right type.
        g.SetFactory([](void*) { return static_cast<void*>(new Gadget); }, [](void* o) { delete static_cast<Gadget*>(o); });
        g.SetComponent({[](const void* o) { return static_cast<const Gadget*>(o)->Name; },
            [](void* o, const std::string& n) { static_cast<Gadget*>(o)->Name = n; },
            [&g](const void* o) {
                // These references are borrowed; the Gadget goes on owning its children.
                std::vector<ObjectRef> children;
                for (const auto& child : static_cast<const Gadget*>(o)->Children)
                    children.push_back({child.get(), &g});
                return children;
            },
            [](void* o, ObjectRef child) {
                // Adoption takes over the raw pointer, so the child must have been made with new,
                // as the factory does, and must not be destroyed by anyone else.
                static_cast<Gadget*>(o)->Children.emplace_back(static_cast<Gadget*>(child.Object));
            }});
        return &g;
    }();
    return *cls;
}

// A short string is one length byte followed by its characters, without a closing zero: "g1"
// becomes 02 67 31. The length has to fit in that byte.
std::string Str(std::string_view s) { return std::string(1, static_cast<char>(s.size())) + std::string(s); }

// The bytes of a Gadget with nothing but its name, class and the listed properties.
std::string GadgetBytes(const std::string& properties, const std::string& children = {})
{
    // The first zero closes the property list and the second closes the list of children, so a
    // Gadget without either ends in two zeros.
    return "TPF0" + Str("TStreamTestGadget") + Str("g1") + properties + std::string(1, '\0') + children
        + std::string(1, '\0');
}

TEST(ComponentStream, WritesOnlyWhatDiffersFromTheDefaults)
{
    GadgetClass();
    Gadget g;
    g.Name = "g1";
    EXPECT_EQ(SaveComponentToBytes({&g, &GadgetClass()}), GadgetBytes({}));
    g.Count = 300;
    g.Enabled = false;
    g.Shape = 2;
    g.Options = 5;
    g.Color = clRed;
    g.Outline.Width = 3;
    g.Entries = {{7}, {-1}};
    g.Blob = "ab";
    // 300 is 0x012C, too large for one byte, so tag 03 is followed by 2C 01. False is the bare tag
    // 08. Tag 07 brings a name, and 0B a set of names closed by an empty one. In the collection
    // (0E) each item opens with 01 and closes with 0, and one more zero ends the whole. -1 fits
    // one byte, FF. The blob has a four-byte length.
    const std::string expected = GadgetBytes(Str("Count") + "\x03\x2C\x01" + Str("Enabled") + "\x08" + Str("Shape")
        + "\x07" + Str("gsStar") + Str("Options") + "\x0B" + Str("goA") + Str("goC") + std::string(1, '\0')
        + Str("Color") + "\x07" + Str("clRed") + Str("Outline.Width") + "\x02\x03" + Str("Entries") + "\x0E\x01"
        + Str("Value") + "\x02\x07" + std::string(1, '\0') + "\x01" + Str("Value") + "\x02\xFF" + std::string(2, '\0')
        + Str("Blob") + "\x0A" + std::string("\x02\0\0\0", 4) + "ab");
    const std::string bytes = SaveComponentToBytes({&g, &GadgetClass()});
    EXPECT_EQ(bytes, expected);
    // Starts from its own defaults, so properties missing from the stream, such as Big, simply
    // keep them.
    Gadget read;
    LoadComponentFromBytes(bytes, {&read, &GadgetClass()});
    EXPECT_EQ(read.Count, 300);
    EXPECT_FALSE(read.Enabled);
    EXPECT_EQ(read.Shape, 2);
    EXPECT_EQ(read.Options, 5u);
    EXPECT_EQ(read.Color, clRed);
    EXPECT_EQ(read.Outline.Width, 3);
    ASSERT_EQ(read.Entries.size(), 2u);
    EXPECT_EQ(read.Entries[1].Value, -1);
    EXPECT_EQ(read.Blob, "ab");
}

TEST(ComponentStream, ReadsEveryValueForm)
{
    GadgetClass();
    // The length counts characters and not bytes: 2 stands for 0C 01 (U+010C) and 61 00. The
    // string needs its size of 9 because of the zeros.
    const std::string wide("\x12\x02\0\0\0\x0C\x01\x61\0", 9);
    // Each value uses a form the writer test does not produce for that property. 40 E2 01 00 read
    // low byte first is 0x1E240, which is 123456.
    const std::string properties = Str("Count") + std::string("\x04\x40\xE2\x01\x00", 5)       // Int32 123456
        + Str("Big") + std::string("\x13\x00\x00\x00\x00\x01\x00\x00\x00", 9)                      // Int64 2^32
        + Str("Ratio") + "\x05" + DoubleToExtended(-0.25)                                           // Extended
        + Str("Caption") + wide                                                                     // UTF-16
        + Str("Color") + std::string("\x04\x34\x12\x00\x00", 5)                                     // a colour number
        + Str("Outline.Name") + "\x0C" + std::string("\x03\0\0\0", 4) + "abc";                     // LString
    Gadget g;
    const std::string bytes = GadgetBytes(properties);
    ComponentReader reader(bytes);
    reader.ReadRootComponent({&g, &GadgetClass()});
    EXPECT_EQ(g.Count, 123456);
    EXPECT_EQ(g.Big, std::int64_t(1) << 32);
    // -0.25 is a power of two and exact in both formats, so plain equality is right here.
    EXPECT_EQ(g.Ratio, -0.25);
    EXPECT_EQ(g.Caption, "\xC8" "a") << "UTF-16 text converted to the ANSI code page";
    EXPECT_EQ(g.Color, 0x1234);
    EXPECT_EQ(g.Outline.Name, "abc");
    // Without an instance the class is made by its factory; children are adopted.
    const std::string child = Str("TStreamTestGadget") + Str("kid") + std::string(2, '\0');
    const std::string withChild = GadgetBytes({}, child);
    ComponentReader made(withChild);
    // With no instance given, the class is looked up by the name in the stream, which works only
    // after it has been registered.
    ObjectRef root = made.ReadRootComponent();
    auto* top = static_cast<Gadget*>(root.Object);
    ASSERT_EQ(top->Children.size(), 1u);
    EXPECT_EQ(top->Children[0]->Name, "kid");
    // The caller owns the root made by the factory. Deleting it also frees the adopted child
    // through its unique_ptr.
    GadgetClass().Destroy(root.Object);
}

TEST(ComponentStream, ErrorsAreHandledOrRaised)
{
    GadgetClass();
    // Three faults in a row, an unknown property, an unknown enumeration name and a string for an
    // integer, followed by one good value. To reach it the reader must step over exactly the bytes
    // of each rejected value.
    const std::string unknown = GadgetBytes(Str("Nothing") + "\x02\x05" + Str("Shape") + "\x07" + Str("gsOval")
        + Str("Count") + "\x06" + Str("text") + Str("Enabled") + "\x08");
    Gadget g;
    ComponentReader strict(unknown);
    // Without a handler the first fault already raises.
    EXPECT_THROW(strict.ReadRootComponent({&g, &GadgetClass()}), EReadError);
    std::vector<std::string> messages;
    ComponentReader lenient(unknown);
    lenient.OnError = [&](const std::string& message, bool& handled) {
        messages.push_back(message);
        handled = true;
    };
    Gadget h;
    lenient.ReadRootComponent({&h, &GadgetClass()});
    EXPECT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[0], "Property Nothing does not exist");
    // Enabled starts as true, so false can only have come from the last property.
    EXPECT_FALSE(h.Enabled) << "reading went on after the handled errors";

    // Damaged bytes raise even with a handler.
    const std::string damaged[] = {
        "TPFX" + Str("TStreamTestGadget"),
        GadgetBytes(Str("Caption") + "\x0C" + std::string("\xFF\xFF\0\0", 4) + "abc"),
        GadgetBytes(Str("Caption") + "\x12" + std::string("\xFF\xFF\xFF\x7F", 4)),
        GadgetBytes(Str("Count") + "\x04\x01"),
        GadgetBytes(Str("Count") + "\x63"),
        "TPF0" + Str("TNoSuchStreamClass") + Str("x") + std::string(2, '\0'),
    };
    // In order: a wrong signature, a string claiming 65535 bytes, a UTF-16 length whose byte count
    // no longer fits a signed 32-bit number, an integer with three of its four bytes left, an
    // unknown value tag and an unregistered class. The handler accepts everything, yet EReadError
    // must still come out, because the reader cannot know where the next value begins.
    for (const std::string& bytes : damaged) {
        SCOPED_TRACE(bytes);
        Gadget d;
        ComponentReader reader(bytes);
        reader.OnError = [](const std::string&, bool& handled) { handled = true; };
        EXPECT_THROW(reader.ReadRootComponent({&d, &GadgetClass()}), EReadError);
    }
    // Lists nested beyond the limit.
    std::string deep = Str("Nothing") + std::string(100, '\x01') + std::string(100, '\0');
    Gadget d;
    // The unknown property's value is a hundred lists inside each other, all properly closed. The
    // handler accepts the unknown name, so what remains to raise is the depth met while skipping
    // the value.
    const std::string deepBytes = GadgetBytes(deep);
    ComponentReader reader(deepBytes);
    reader.OnError = [](const std::string&, bool& handled) { handled = true; };
    EXPECT_THROW(reader.ReadRootComponent({&d, &GadgetClass()}), EReadError);
}

TEST(ComponentStream, ExtendedRealsKeepDoubles)
{
    // The ten-byte form has a 64-bit mantissa and a wider exponent, so it can hold any finite
    // double exactly. 5e-324 is the smallest positive one, a subnormal that has to be normalised
    // on the way out and restored on the way back.
    const double values[] = {0.0, 1.0, -2.5, 8.2677165354, 1e300, -1e-300, 5e-324,
        std::numeric_limits<double>::infinity()};
    for (double v : values) {
        SCOPED_TRACE(v);
        const std::string ten = DoubleToExtended(v);
        ASSERT_EQ(ten.size(), 10u);
        EXPECT_EQ(ExtendedToDouble(ten), v);
    }
    // Eight mantissa bytes come first, low byte first, with the leading 1 stored explicitly as the
    // top bit (80). Then come sign and exponent, 0x3FFF being the bias for an exponent of 0.
    EXPECT_EQ(DoubleToExtended(1.0), std::string("\0\0\0\0\0\0\0\x80\xFF\x3F", 10));
    // NaN is unequal even to itself, so it cannot join the table above.
    EXPECT_TRUE(std::isnan(ExtendedToDouble(DoubleToExtended(std::nan("")))));
}

} // namespace

namespace {

// A wrapper whose defined property "C" carries a count, a list and a nested component per
// entry, the way a table record carries its cells.
struct Cell {
    int Span = 1;
};

struct Wrapper {
    std::vector<Cell> Cells;
    // The cell that the holder class reads or writes at the moment. It points into Cells, so it
    // must be set before each nested component and is stale once Cells is assigned anew.
    Cell* Current = nullptr;
};

const ClassInfo& WrapperClass()
{
    static const ClassInfo* cls = [] {
        ClassInfo& holder = Reflection::RegisterClass("TStreamTestCellHolder", nullptr);
        PropertyInfo span;
        span.Name = "Span";
        span.Kind = PropKind::Integer;
        span.Default = Variant(1);
        // The object handed over is the Wrapper and not a Cell; the value is found through
        // Current, which must not be null here.
        span.Get = [](const void* o) { return Variant(static_cast<const Wrapper*>(o)->Current->Span); };
        span.Set = [](void* o, const Variant& v) { static_cast<Wrapper*>(o)->Current->Span = v.AsInteger(); };
        holder.AddProperty(span);
        ClassInfo& w = Reflection::RegisterClass("TStreamTestWrapper", nullptr);
        w.DefineProperty({"C",
            [&holder](ComponentReader& r, void* o) {
                auto* wrapper = static_cast<Wrapper*>(o);
                const int count = r.ReadInteger();
                // A negative count gives an empty list instead of turning into a huge size. The
                // vector gets its full size before the loop, so Current stays valid while cells
                // are read.
                wrapper->Cells.assign(static_cast<size_t>(std::max(count, 0)), Cell{});
                r.ReadListBegin();
                for (Cell& cell : wrapper->Cells) {
                    // The count and the list's end mark must agree: this catches too few entries,
                    // the check after the loop too many.
                    if (r.EndOfList())
                        throw EReadError("Wrong end of cells list");
                    wrapper->Current = &cell;
                    r.ReadComponent({wrapper, &holder});
                }
                if (!r.EndOfList())
                    throw EReadError("Wrong end of cells list");
                r.ReadListEnd();
            },
            [&holder](ComponentWriter& wr, const void* o) {
                // Writing moves Current, hence the const_cast; the cells themselves are left as
                // they are.
                auto* wrapper = const_cast<Wrapper*>(static_cast<const Wrapper*>(o));
                wr.WriteInteger(static_cast<int>(wrapper->Cells.size()));
                wr.WriteListBegin();
                for (Cell& cell : wrapper->Cells) {
                    wrapper->Current = &cell;
                    wr.WriteComponent({wrapper, &holder});
                }
                wr.WriteListEnd();
            },
            nullptr});
        return &w;
    }();
    return *cls;
}

TEST(ComponentStream, DefinedPropertiesCarryListsOfNestedComponents)
{
    Wrapper w;
    w.Cells = {{1}, {3}};
    const std::string bytes = SaveComponentToBytes({&w, &WrapperClass()});
    const std::string holder = Str("TStreamTestCellHolder") + Str("");
    // 02 02 is the count and 01 opens the list. The first cell has the default Span, so just its
    // header and two zeros appear. Nested components carry no signature. The last three zeros
    // close the list, the wrapper's properties and its children.
    EXPECT_EQ(bytes, "TPF0" + Str("TStreamTestWrapper") + Str("") + Str("C") + "\x02\x02\x01" + holder
            + std::string(2, '\0') + holder + Str("Span") + "\x02\x03" + std::string(2, '\0') + std::string(3, '\0'));
    Wrapper read;
    LoadComponentFromBytes(bytes, {&read, &WrapperClass()});
    ASSERT_EQ(read.Cells.size(), 2u);
    EXPECT_EQ(read.Cells[1].Span, 3);
    // One entry too few is an error of the property.
    std::string shortList = bytes;
    // Only the count changes, from 2 to 3. The reader then meets the end of the list where the
    // third cell should begin.
    shortList.replace(shortList.find("\x02\x02\x01"), 3, "\x02\x03\x01");
    Wrapper bad;
    EXPECT_THROW(LoadComponentFromBytes(shortList, {&bad, &WrapperClass()}), EReadError);
}

} // namespace
