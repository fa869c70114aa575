// The style classes as component streaming sees them: text, paragraph and list styles, their
// borders, backgrounds, tab stops, list levels and marker fonts, registered with their published
// properties in published order, their defaults and their defined properties.
#include "richtext/core/RVStyle.h"

#include "platform/ComponentStream.h"
#include "platform/Reflection.h"
#include "richtext/core/RVItem.h"

#include <mutex>

using qv::ClassInfo;
using qv::ObjectRef;
using qv::PropertyInfo;
using qv::PropKind;
using qv::Variant;

namespace {

// Each registered class receives its objects as pointers of one type: style entries as
// TCustomRVInfo, collections of entries as TCustomRVInfos, the rest as themselves.
template <class T>
T& As(void* object)
{
    // A void pointer has to be cast back to the type it was made from. Style entries therefore go
    // through TCustomRVInfo and then down to T, which lets the compiler adjust the address if the
    // base is not at the start of the object. The downcast is unchecked, so the caller must pass
    // an object that really is a T.
    if constexpr (std::is_base_of_v<TCustomRVInfo, T>)
        return static_cast<T&>(*static_cast<TCustomRVInfo*>(object));
    else
        return *static_cast<T*>(object);
}

template <class T>
const T& As(const void* object)
{
    // Removes const to share the conversion above, and hands the object back as const, so getters
    // still cannot change it by accident.
    return As<T>(const_cast<void*>(object));
}

template <class T>
void* Ptr(const T* object)
{
    // The counterpart of As: a style entry is turned into a TCustomRVInfo pointer before it
    // becomes void, the type As expects to find. The two branches must stay in step. Const is
    // removed because an ObjectRef holds a plain void pointer.
    if constexpr (std::is_base_of_v<TCustomRVInfo, T>)
        return static_cast<TCustomRVInfo*>(const_cast<T*>(object));
    else
        return const_cast<T*>(object);
}

// A value property: get and set through the object's field.
template <class T, class Get, class Set>
PropertyInfo Value(std::string name, PropKind kind, std::string typeName, Get get, Set set,
    std::optional<Variant> def = std::nullopt, std::shared_ptr<const qv::ValueNameTable> names = nullptr)
{
    // Wraps typed accessors in functions that take void pointers, which is how the streaming code
    // sees an object. The accessors are captured by value, as the property outlives this call.
    // Leaving def empty means the property has no default to be compared with.
    PropertyInfo p;
    p.Name = std::move(name);
    p.Kind = kind;
    p.TypeName = std::move(typeName);
    p.Get = [get](const void* object) { return Variant(get(As<T>(object))); };
    p.Set = [set](void* object, const Variant& value) { set(As<T>(object), value); };
    p.Default = std::move(def);
    p.Names = std::move(names);
    return p;
}

template <class T, class Field>
PropertyInfo IntField(std::string name, Field T::*field, int def, std::shared_ptr<const qv::ValueNameTable> names = nullptr,
    std::string typeName = "Integer")
{
    // Also serves colours, cursors and charsets, whose fields are numbers with well-known names.
    // The names table lets such a value appear as a word, and the cast to Field brings the number
    // back to the type of the member.
    return Value<T>(
        std::move(name), PropKind::Integer, std::move(typeName),
        [field](const T& o) { return static_cast<int>(o.*field); },
        [field](T& o, const Variant& v) { o.*field = static_cast<Field>(v.AsInteger()); }, Variant(def), std::move(names));
}

template <class T, class Field>
PropertyInfo EnumField(std::string name, Field T::*field, std::shared_ptr<const qv::ValueNameTable> names, int def = 0)
{
    // The value travels as its ordinal and is cast on the way in without a range check. The names
    // must follow the order of the enumeration, and def is an ordinal too, so 0 stands for the
    // first name.
    return Value<T>(
        std::move(name), PropKind::Enumeration, "Enumeration", [field](const T& o) { return static_cast<int>(o.*field); },
        [field](T& o, const Variant& v) { o.*field = static_cast<Field>(v.AsInteger()); }, Variant(def), std::move(names));
}

template <class T, class Field>
PropertyInfo SetField(std::string name, Field T::*field, std::shared_ptr<const qv::ValueNameTable> names, int def = 0)
{
    // A set travels as a bit mask, held in 64 bits so that long sets fit; ModifiedProperties of
    // TFontInfo alone has 31 names.
    return Value<T>(
        std::move(name), PropKind::Set, "Set", [field](const T& o) { return static_cast<long long>(o.*field); },
        [field](T& o, const Variant& v) { o.*field = static_cast<Field>(v.AsInt64()); }, Variant(def), std::move(names));
}

template <class T>
PropertyInfo BoolField(std::string name, bool T::*field, bool def)
{
    return Value<T>(
        std::move(name), PropKind::Boolean, "Boolean", [field](const T& o) { return o.*field; },
        [field](T& o, const Variant& v) { o.*field = v.AsBoolean(); }, Variant(def));
}

template <class T>
PropertyInfo StringField(std::string name, std::string T::*field)
{
    // The default is the empty string. A property with another default replaces Default before it
    // is added, as "FontName" does with "Arial".
    return Value<T>(
        std::move(name), PropKind::String, "String", [field](const T& o) { return o.*field; },
        [field](T& o, const Variant& v) { o.*field = v.AsString(); }, Variant(std::string()));
}

// An owned persistent object, streamed as its own properties under "Name.".
template <class T, class Sub>
PropertyInfo ObjectField(std::string name, const ClassInfo& cls, Sub T::*field)
{
    PropertyInfo p;
    p.Name = std::move(name);
    p.Kind = PropKind::Object;
    p.TypeName = cls.Name();
    // Refers to the object inside its parent, so reading fills it in place and there is nothing to
    // assign or free. cls is captured by reference and has to live as long as the property, which
    // is why the classes passed in are the registered ones.
    p.GetObject = [field, &cls](const void* object) { return ObjectRef{Ptr(&(As<T>(object).*field)), &cls}; };
    return p;
}

template <class T>
PropertyInfo CollectionProperty(std::string name, const ClassInfo& cls, std::function<void*(T&)> get)
{
    PropertyInfo p;
    p.Name = std::move(name);
    p.Kind = PropKind::Collection;
    p.TypeName = cls.Name();
    // get must return a pointer of the type the collection's own callbacks cast back to. T has to
    // be named by the caller, since it cannot be deduced from a lambda through std::function.
    p.GetObject = [get, &cls](const void* object) { return ObjectRef{get(const_cast<T&>(As<T>(object))), &cls}; };
    return p;
}

// The collections of style entries: each item reports its own class, the collection's item
// class standing in for classes that are not registered.
void SetEntryCollection(ClassInfo& cls, const ClassInfo& itemClass)
{
    // These callbacks cast to TCustomRVInfos, so a collection must reach them as a pointer to that
    // base, whatever its own type is.
    qv::CollectionAccess access;
    access.Count = [](const void* c) { return static_cast<const TCustomRVInfos*>(c)->Count(); };
    access.Item = [&itemClass](const void* c, int index) {
        TCustomRVInfo& entry = static_cast<const TCustomRVInfos*>(c)->Entry(index);
        // The entry's own class is used if it is registered and descends from itemClass. The
        // second test matters: an unrelated class with the same name would apply its properties to
        // an object of another type.
        const ClassInfo* own = qv::Reflection::FindClass(entry.ClassName());
        return ObjectRef{static_cast<void*>(&entry), own && own->InheritsFrom(&itemClass) ? own : &itemClass};
    };
    access.Add = [&itemClass](void* c) {
        // AddEntry decides which type is created, so the class is looked up afterwards from the
        // new entry itself, by the same rule as for an existing item.
        TCustomRVInfo& entry = static_cast<TCustomRVInfos*>(c)->AddEntry();
        const ClassInfo* own = qv::Reflection::FindClass(entry.ClassName());
        return ObjectRef{static_cast<void*>(&entry), own && own->InheritsFrom(&itemClass) ? own : &itemClass};
    };
    access.Clear = [](void* c) { static_cast<TCustomRVInfos*>(c)->Clear(); };
    cls.SetCollection(std::move(access));
}

std::shared_ptr<const qv::ValueNameTable> Names(std::vector<std::string> names)
{
    // A name's place in the list is its value: the ordinal for an enumeration, the bit number for
    // a set. Inserting a name in the middle would therefore change the meaning of those after it.
    return qv::ValueNameTable::Ordinals(std::move(names));
}

// These stay null until RegisterClasses has run and are read by RVStyleCollectionClass after its
// call_once.
const ClassInfo* g_textStyles = nullptr;
const ClassInfo* g_paraStyles = nullptr;
const ClassInfo* g_listStyles = nullptr;

// Order matters beyond the order of the properties: a parent class is registered before its
// descendants, and the class of a nested object before the property that refers to it. So the
// rectangles come before the border, and the border before the paragraph style.
void RegisterClasses()
{
    using namespace qv;
    namespace R = Reflection;
    // Tables used by several properties are built once and shared through their pointers.
    const auto colors = ColorNameTable();
    const auto bidi = Names({"rvbdUnspecified", "rvbdLeftToRight", "rvbdRightToLeft"});
    const auto fontStyles = Names({"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"});

    // --- entries ---
    ClassInfo& info = R::RegisterClass("TCustomRVInfo", nullptr);
    // The properties common to the three kinds of style go through getters and setters, while most
    // of those below reach public members directly. The descendants inherit them from this class.
    info.AddProperty(Value<TCustomRVInfo>(
        "BaseStyleNo", PropKind::Integer, "Integer", [](const TCustomRVInfo& o) { return o.BaseStyleNo(); },
        [](TCustomRVInfo& o, const Variant& v) { o.SetBaseStyleNo(v.AsInteger()); }, Variant(-1)));
    // Each kind starts with its own name, so the name is always written.
    info.AddProperty(Value<TCustomRVInfo>(
        "StyleName", PropKind::String, "String", [](const TCustomRVInfo& o) { return o.StyleName(); },
        [](TCustomRVInfo& o, const Variant& v) { o.SetStyleName(v.AsString()); }));
    info.AddProperty(Value<TCustomRVInfo>(
        "Standard", PropKind::Boolean, "Boolean", [](const TCustomRVInfo& o) { return o.Standard(); },
        [](TCustomRVInfo& o, const Variant& v) { o.SetStandard(v.AsBoolean()); }, Variant(true)));
    info.AddProperty(Value<TCustomRVInfo>(
        "StyleTemplateId", PropKind::Integer, "TRVStyleTemplateId",
        [](const TCustomRVInfo& o) { return o.StyleTemplateId(); },
        [](TCustomRVInfo& o, const Variant& v) { o.SetStyleTemplateId(v.AsInteger()); }, Variant(-1)));

    // --- text styles ---
    using F = TCustomRVFontInfo;
    ClassInfo& font = R::RegisterClass("TCustomRVFontInfo", &info);
    font.AddProperty(IntField("Charset", &F::Charset, DEFAULT_CHARSET, CharsetNameTable(), "TFontCharset"));
    // Built separately because StringField sets an empty default. "Arial" is also what
    // LoadFromSettings assumes for a missing font name.
    PropertyInfo fontName = StringField("FontName", &F::FontName);
    fontName.Default = Variant(std::string("Arial"));
    font.AddProperty(std::move(fontName));
    font.AddProperty(IntField("Size", &F::Size, 10));
    // The list has bold first and italic second, so a style that is both has bits 0 and 1 set,
    // which is the mask 3.
    font.AddProperty(SetField("Style", &F::Style, fontStyles));
    font.AddProperty(IntField("VShift", &F::VShift, 0));
    font.AddProperty(IntField("Color", &F::Color, clWindowText, colors, "TColor"));
    font.AddProperty(IntField("BackColor", &F::BackColor, clNone, colors, "TColor"));
    font.AddProperty(IntField("HoverBackColor", &F::HoverBackColor, clNone, colors, "TColor"));
    font.AddProperty(IntField("HoverColor", &F::HoverColor, clNone, colors, "TColor"));
    font.AddProperty(SetField("HoverEffects", &F::HoverEffects, Names({"rvheUnderline"})));
    font.AddProperty(SetField("StyleEx", &F::StyleEx, Names({"rvfsOverline", "rvfsAllCaps"})));
    font.AddProperty(BoolField("Jump", &F::Jump, false));
    font.AddProperty(IntField("JumpCursor", &F::JumpCursor, crJump, CursorNameTable(), "TCursor"));
    font.AddProperty(IntField("CharScale", &F::CharScale, 100));
    font.AddProperty(IntField("CharSpacing", &F::CharSpacing, 0));
    font.AddProperty(EnumField("BiDiMode", &F::BiDiMode, bidi));
    font.AddProperty(EnumField("SubSuperScriptType", &F::SubSuperScriptType,
        Names({"rvsssNormal", "rvsssSubscript", "rvsssSuperScript"})));
    // Thirteen names, so the set covers bits 0 to 12.
    font.AddProperty(SetField("Protection", &F::Protection,
        Names({"rvprStyleProtect", "rvprStyleSplitProtect", "rvprModifyProtect", "rvprDeleteProtect",
            "rvprConcateProtect", "rvprRVFInsertProtect", "rvprDoNotAutoSwitch", "rvprParaStartProtect", "rvprSticking",
            "rvprSticking2", "rvprSticking3", "rvprStickToTop", "rvprStickToBottom"})));
    // The HTML flag comes first here, as bit 0; the order follows the bits and not the order in
    // which the settings code writes the two flags.
    font.AddProperty(SetField("Options", &F::Options, Names({"rvteoHTMLCode", "rvteoRTFCode"})));
    font.AddProperty(EnumField("UnderlineType", &F::UnderlineType,
        Names({"rvutNormal", "rvutThick", "rvutDouble", "rvutDotted", "rvutThickDotted", "rvutDashed",
            "rvutThickDashed", "rvutLongDashed", "rvutThickLongDashed", "rvutDashDotted", "rvutThickDashDotted",
            "rvutDashDotDotted", "rvutThickDashDotDotted"})));
    font.AddProperty(IntField("UnderlineColor", &F::UnderlineColor, clNone, colors, "TColor"));
    font.AddProperty(IntField("HoverUnderlineColor", &F::HoverUnderlineColor, clNone, colors, "TColor"));
    // An old property that is still read but never written.
    font.DefineProperty({"SingleSymbols",
        [](ComponentReader& reader, void* object) { As<F>(object).ReadSingleSymbols(reader.ReadBoolean()); }, nullptr,
        nullptr});

    ClassInfo& fontInfo = R::RegisterClass("TFontInfo", &font);
    fontInfo.AddProperty(IntField("NextStyleNo", &TFontInfo::NextStyleNo, -1));
    fontInfo.AddProperty(BoolField("Unicode", &TFontInfo::Unicode, false));
    // The 31 names take bits 0 to 30, with rvfiCustom as the last.
    fontInfo.AddProperty(SetField("ModifiedProperties", &TFontInfo::ModifiedProperties,
        Names({"rvfiFontName", "rvfiSize", "rvfiCharset", "rvfiUnicode", "rvfiBold", "rvfiItalic", "rvfiUnderline",
            "rvfiStrikeout", "rvfiOverline", "rvfiAllCaps", "rvfiSubSuperScriptType", "rvfiVShift", "rvfiColor",
            "rvfiBackColor", "rvfiJump", "rvfiHoverBackColor", "rvfiHoverColor", "rvfiHoverUnderline",
            "rvfiJumpCursor", "rvfiNextStyleNo", "rvfiProtection", "rvfiCharScale", "rvfiBaseStyleNo",
            "rvfiBiDiMode", "rvfiCharSpacing", "rvfiHTMLCode", "rvfiRTFCode", "rvfiUnderlineType",
            "rvfiUnderlineColor", "rvfiHoverUnderlineColor", "rvfiCustom"})));
    ClassInfo& fontInfos = R::RegisterClass("TFontInfos", nullptr);
    // The collection has no properties of its own, just access to its entries. TFontInfo serves as
    // the item class for entries whose own class is not registered.
    SetEntryCollection(fontInfos, fontInfo);

    // --- borders, backgrounds, tab stops ---
    ClassInfo& rect = R::RegisterClass("TRVRect", nullptr);
    rect.AddProperty(IntField("Left", &TRVRect::Left, 0));
    rect.AddProperty(IntField("Right", &TRVRect::Right, 0));
    rect.AddProperty(IntField("Top", &TRVRect::Top, 0));
    rect.AddProperty(IntField("Bottom", &TRVRect::Bottom, 0));
    ClassInfo& boolRect = R::RegisterClass("TRVBooleanRect", nullptr);
    // True is the default, so what differs from it is a hidden side, as in the settings store.
    boolRect.AddProperty(BoolField("Left", &TRVBooleanRect::Left, true));
    boolRect.AddProperty(BoolField("Right", &TRVBooleanRect::Right, true));
    boolRect.AddProperty(BoolField("Top", &TRVBooleanRect::Top, true));
    boolRect.AddProperty(BoolField("Bottom", &TRVBooleanRect::Bottom, true));
    ClassInfo& border = R::RegisterClass("TRVBorder", nullptr);
    border.AddProperty(IntField("Width", &TRVBorder::Width, 1));
    border.AddProperty(IntField("InternalWidth", &TRVBorder::InternalWidth, 1));
    border.AddProperty(IntField("Color", &TRVBorder::Color, clWindowText, colors, "TColor"));
    border.AddProperty(EnumField("Style", &TRVBorder::Style,
        Names({"rvbNone", "rvbSingle", "rvbDouble", "rvbTriple", "rvbThickInside", "rvbThickOutside"})));
    // Both rectangles live inside the border. They use separate classes because one holds flags
    // and the other distances, though the property names are the same.
    border.AddProperty(ObjectField("VisibleBorders", boolRect, &TRVBorder::VisibleBorders));
    border.AddProperty(ObjectField("BorderOffsets", rect, &TRVBorder::BorderOffsets));
    ClassInfo& back = R::RegisterClass("TRVBackgroundRect", nullptr);
    back.AddProperty(IntField("Color", &TRVBackgroundRect::Color, clNone, colors, "TColor"));
    back.AddProperty(ObjectField("BorderOffsets", rect, &TRVBackgroundRect::BorderOffsets));
    ClassInfo& tab = R::RegisterClass("TRVTabInfo", nullptr);
    tab.AddProperty(EnumField("Align", &TRVTabInfo::Align, Names({"rvtaLeft", "rvtaRight", "rvtaCenter"})));
    // Has no default, unlike the other numbers here, so a position of 0 is not treated as
    // something to leave out. The setter is used because changing the position can move the stop
    // within its collection.
    PropertyInfo position = Value<TRVTabInfo>(
        "Position", PropKind::Integer, "Integer", [](const TRVTabInfo& o) { return o.Position(); },
        [](TRVTabInfo& o, const Variant& v) { o.SetPosition(v.AsInteger()); });
    tab.AddProperty(std::move(position));
    tab.AddProperty(StringField("Leader", &TRVTabInfo::Leader));
    ClassInfo& tabs = R::RegisterClass("TRVTabInfos", nullptr);
    // The callbacks are given in the order count, item, add, clear, and they cast straight to
    // TRVTabInfos, as this collection does not hold style entries.
    tabs.SetCollection({[](const void* c) { return static_cast<const TRVTabInfos*>(c)->Count(); },
        [&tab](const void* c, int i) {
            return ObjectRef{static_cast<void*>(&static_cast<const TRVTabInfos*>(c)->Items(i)), &tab};
        },
        // A tab stop read starts at its place for position 0, as the collection keeps its stops in
        // position order: one whose position the stream does not give stays there (at the end it
        // would be written after stops it precedes, and read back elsewhere).
        [&tab](void* c) {
            TRVTabInfo& added = static_cast<TRVTabInfos*>(c)->Add();
            // Assigning the position it already has looks idle, but the setter is what puts the
            // stop in its place. With stops at 100 and 200, one added at position 0 belongs in
            // front of both. The reference in added is still used after the move.
            added.SetPosition(added.Position());
            return ObjectRef{static_cast<void*>(&added), &tab};
        },
        [](void* c) { static_cast<TRVTabInfos*>(c)->Clear(); }});

    // --- paragraph styles ---
    using P = TCustomRVParaInfo;
    ClassInfo& para = R::RegisterClass("TCustomRVParaInfo", &info);
    para.AddProperty(IntField("FirstIndent", &P::FirstIndent, 0));
    para.AddProperty(IntField("LeftIndent", &P::LeftIndent, 0));
    para.AddProperty(IntField("RightIndent", &P::RightIndent, 0));
    para.AddProperty(IntField("SpaceBefore", &P::SpaceBefore, 0));
    para.AddProperty(IntField("SpaceAfter", &P::SpaceAfter, 0));
    para.AddProperty(EnumField("Alignment", &P::Alignment, Names({"rvaLeft", "rvaRight", "rvaCenter", "rvaJustify"})));
    // The border and the background are parts of the paragraph style itself, so their properties
    // are read straight into it.
    para.AddProperty(ObjectField("Border", border, &P::Border));
    para.AddProperty(ObjectField("Background", back, &P::Background));
    para.AddProperty(IntField("LineSpacing", &P::LineSpacing, 100));
    para.AddProperty(EnumField("LineSpacingType", &P::LineSpacingType, Names({"rvlsPercent", "rvlsSpaceBetween"})));
    para.AddProperty(SetField("Options", &P::Options,
        Names({"rvpaoNoWrap", "rvpaoReadOnly", "rvpaoStyleProtect", "rvpaoDoNotWantReturns", "rvpaoKeepLinesTogether",
            "rvpaoKeepWithNext", "rvpaoWidowOrphanControl"})));
    para.AddProperty(EnumField("BiDiMode", &P::BiDiMode, bidi));
    // The pointer is made from a TRVTabInfos, the type the callbacks of that class cast back to.
    para.AddProperty(CollectionProperty<P>("Tabs", tabs, [](P& o) -> void* { return &o.Tabs; }));

    // One list of 36 names for the whole set, in bit order, from which both halves are cut. The
    // first 27, up to rvpiBorder_Vis_Bottom, belong to the first property; rvpiNoWrap is number 27
    // and starts the second.
    const std::vector<std::string> paraBits = {"rvpiFirstIndent", "rvpiLeftIndent", "rvpiRightIndent",
        "rvpiSpaceBefore", "rvpiSpaceAfter", "rvpiAlignment", "rvpiNextParaNo", "rvpiDefStyleNo", "rvpiLineSpacing",
        "rvpiLineSpacingType", "rvpiBackground_Color", "rvpiBackground_BO_Left", "rvpiBackground_BO_Top",
        "rvpiBackground_BO_Right", "rvpiBackground_BO_Bottom", "rvpiBorder_Color", "rvpiBorder_Style",
        "rvpiBorder_Width", "rvpiBorder_InternalWidth", "rvpiBorder_BO_Left", "rvpiBorder_BO_Top",
        "rvpiBorder_BO_Right", "rvpiBorder_BO_Bottom", "rvpiBorder_Vis_Left", "rvpiBorder_Vis_Top",
        "rvpiBorder_Vis_Right", "rvpiBorder_Vis_Bottom", "rvpiNoWrap", "rvpiReadOnly", "rvpiStyleProtect",
        "rvpiDoNotWantReturns", "rvpiKeepLinesTogether", "rvpiKeepWithNext", "rvpiTabs", "rvpiBiDiMode",
        "rvpiCustom"};
    // The second half holds bits 24 to 39 of the whole set; its own bit k is whole bit 24 + k,
    // of which bits 27 to 35 are its elements.
    std::vector<std::pair<std::string, std::int64_t>> secondHalf;
    // Subtracting 24 turns a bit of the whole set into a bit of the half: rvpiNoWrap goes from 27
    // to 3 and rvpiCustom from 35 to 11. The numbers are given explicitly because this half does
    // not begin at 0, which a list numbered by place would assume.
    for (std::size_t bit = 27; bit < paraBits.size(); ++bit)
        secondHalf.emplace_back(paraBits[bit], static_cast<std::int64_t>(bit) - 24);
    ClassInfo& paraInfo = R::RegisterClass("TParaInfo", &para);
    paraInfo.AddProperty(IntField("NextParaNo", &TParaInfo::NextParaNo, -1));
    paraInfo.AddProperty(IntField("DefStyleNo", &TParaInfo::DefStyleNo, -1));
    paraInfo.AddProperty(Value<TParaInfo>(
        "ModifiedProperties1", PropKind::Set, "TRVParaInfoProperties1",
        [](const TParaInfo& o) { return static_cast<long long>(o.ModifiedProperties1()); },
        [](TParaInfo& o, const Variant& v) {
            // Replaces the first half and takes the second from the object as it stands, so the
            // two properties can be read in either order without erasing each other.
            o.ModifiedProperties = RVParaPropertiesOf(static_cast<TRVParaInfoProperties1>(v.AsInt64()), o.ModifiedProperties2());
        },
        Variant(0), Names(std::vector<std::string>(paraBits.begin(), paraBits.begin() + 27))));
    paraInfo.AddProperty(Value<TParaInfo>(
        "ModifiedProperties2", PropKind::Set, "TRVParaInfoProperties2",
        [](const TParaInfo& o) { return static_cast<long long>(o.ModifiedProperties2()); },
        [](TParaInfo& o, const Variant& v) {
            // The mirror of the setter above. A value of 8 has bit 3 set, which is bit 27 of the
            // whole set, so rvpiNoWrap is marked and the first half is untouched.
            o.ModifiedProperties = RVParaPropertiesOf(o.ModifiedProperties1(), static_cast<TRVParaInfoProperties2>(v.AsInt64()));
        },
        Variant(0), std::make_shared<const ValueNameTable>(std::move(secondHalf))));
    ClassInfo& paraInfos = R::RegisterClass("TParaInfos", nullptr);
    SetEntryCollection(paraInfos, paraInfo);

    // --- list styles ---
    ClassInfo& markerFont = R::RegisterClass("TRVMarkerFont", nullptr);
    using M = TRVMarkerFont;
    markerFont.AddProperty(IntField("Charset", &M::Charset, DEFAULT_CHARSET, CharsetNameTable(), "TFontCharset"));
    markerFont.AddProperty(IntField("Color", &M::Color, clWindowText, colors, "TColor"));
    PropertyInfo markerName = StringField("Name", &M::Name);
    // The name is left out when it is "Arial". The test is a function here, where the text style
    // replaces the default value instead.
    markerName.Stored = [](const void* o) { return As<M>(o).Name != "Arial"; };
    markerFont.AddProperty(std::move(markerName));
    markerFont.AddProperty(SetField("Style", &M::Style, fontStyles));
    PropertyInfo height = IntField("Height", &M::Height, 0);
    // The test looks at the size while the value written is the height, so a font of size 8 leaves
    // its height out whatever number the height is.
    height.Stored = [](const void* o) { return As<M>(o).GetSize() != 8; };
    markerFont.AddProperty(std::move(height));

    // The level's picture: its class name and bytes in one binary value "Data".
    ClassInfo& picture = R::RegisterClass("TRVListLevelPicture", nullptr);
    // The object handed to this class is the list level itself, not a picture. The writer
    // dereferences an optional value, so the last function, which says whether there is one, has
    // to be asked first.
    picture.DefineProperty({"Data",
        [](ComponentReader& reader, void* object) {
            // Bad picture data stops the read with an exception. The settings store treats it
            // differently: there the picture is dropped and the level goes on loading.
            if (!As<TRVListLevel>(object).ReadPictureData(reader.ReadBinary()))
                throw EReadError("Invalid picture data");
        },
        [](ComponentWriter& writer, const void* object) { writer.WriteBinary(*As<TRVListLevel>(object).PictureData()); },
        [](const void* object) { return As<TRVListLevel>(object).PictureData().has_value(); }});

    using L = TRVListLevel;
    ClassInfo& level = R::RegisterClass("TRVListLevel", nullptr);
    // The position in this list is the stored type number, so a new marker type goes at the end.
    level.AddProperty(EnumField("ListType", &L::ListType,
        Names({"rvlstBullet", "rvlstPicture", "rvlstImageList", "rvlstDecimal", "rvlstLowerAlpha", "rvlstUpperAlpha",
            "rvlstLowerRoman", "rvlstUpperRoman", "rvlstImageListCounter", "rvlstUnicodeBullet"})));
    level.AddProperty(IntField("StartFrom", &L::StartFrom, 1));
    // Image lists have no component names on this platform: the list travels as "ILTag" only.
    PropertyInfo imageList;
    imageList.Name = "ImageList";
    imageList.Kind = PropKind::Class;
    imageList.TypeName = "TCustomImageList";
    imageList.GetObject = [](const void*) { return ObjectRef{}; };
    // Whatever reference arrives, the level ends up without an image list, as the argument is
    // ignored. Together with the empty getter and a Stored that returns false, this accepts the
    // property on reading but never writes it.
    imageList.SetObject = [](void* o, ObjectRef) { As<L>(o).ImageList = nullptr; };
    imageList.Stored = [](const void*) { return false; };
    level.AddProperty(std::move(imageList));
    level.AddProperty(IntField("ImageIndex", &L::ImageIndex, 0));
    PropertyInfo formatString = StringField("FormatString", &L::FormatString);
    // The text is never written under this name, yet can be read from it. Writing goes through
    // "FormatStringCode" further down, and the wide string is handled the same way through
    // "FormatStringWCode".
    formatString.Stored = [](const void*) { return false; };
    level.AddProperty(std::move(formatString));
    PropertyInfo formatStringW = Value<L>(
        "FormatStringW", PropKind::String, "TRVMarkerFormatStringW", [](const L& o) { return o.FormatStringW; },
        [](L& o, const Variant& v) { o.FormatStringW = v.AsOleStr(); });
    formatStringW.Stored = [](const void*) { return false; };
    level.AddProperty(std::move(formatStringW));
    level.AddProperty(IntField("LeftIndent", &L::LeftIndent, 0));
    // The default of 10 is the one the settings code uses; the other indents start at 0.
    level.AddProperty(IntField("FirstIndent", &L::FirstIndent, 10));
    level.AddProperty(IntField("MarkerIndent", &L::MarkerIndent, 0));
    level.AddProperty(EnumField("MarkerAlignment", &L::MarkerAlignment, Names({"rvmaLeft", "rvmaRight", "rvmaCenter"})));
    PropertyInfo pictureProperty;
    pictureProperty.Name = "Picture";
    pictureProperty.Kind = PropKind::Object;
    pictureProperty.TypeName = "TPicture";
    // Passes the level on as the object of the picture class, whose functions cast it back to
    // TRVListLevel. No separate picture object is exposed.
    pictureProperty.GetObject = [&picture](const void* o) { return ObjectRef{const_cast<void*>(o), &picture}; };
    pictureProperty.Stored = [](const void* o) { return As<L>(o).HasPicture(); };
    level.AddProperty(std::move(pictureProperty));
    PropertyInfo fontProperty;
    fontProperty.Name = "Font";
    fontProperty.Kind = PropKind::Object;
    fontProperty.TypeName = "TRVMarkerFont";
    // Reading a font property makes the font; writing only happens when one exists.
    fontProperty.GetObject = [&markerFont](const void* o) {
        // Because Font() can create the font, even this getter may change the level, hence the
        // const_cast. Stored must be asked before it when writing, or a level without a font would
        // gain one.
        return ObjectRef{static_cast<void*>(&const_cast<L&>(As<L>(o)).Font()), &markerFont};
    };
    // FontOrNull answers without creating anything, which is what makes it fit for this test.
    fontProperty.Stored = [](const void* o) { return As<L>(o).FontOrNull() != nullptr; };
    level.AddProperty(std::move(fontProperty));
    // The default is the first two flags together, not an empty set, so a level with neither of
    // them has to be written. It agrees with the true defaults in the settings code.
    level.AddProperty(SetField("Options", &L::Options, Names({"rvloContinuous", "rvloLevelReset", "rvloLegalStyleNumbering"}),
        rvloContinuous | rvloLevelReset));
    // The same pattern as the picture data: the writer dereferences an optional, and the last
    // function must have confirmed that it holds a value. The two format codes below follow it
    // too.
    level.DefineProperty({"ILTag", [](ComponentReader& reader, void* o) { As<L>(o).ReadILTag(reader.ReadInteger()); },
        [](ComponentWriter& writer, const void* o) { writer.WriteInteger(*As<L>(o).ILTag()); },
        [](const void* o) { return As<L>(o).ILTag().has_value(); }});
    level.DefineProperty({"FormatStringWCode",
        [](ComponentReader& reader, void* o) { As<L>(o).ReadFormatStringWCode(reader.ReadString()); },
        [](ComponentWriter& writer, const void* o) { writer.WriteString(*As<L>(o).FormatStringWCode()); },
        [](const void* o) { return As<L>(o).FormatStringWCode().has_value(); }});
    level.DefineProperty({"FormatStringCode",
        [](ComponentReader& reader, void* o) { As<L>(o).ReadFormatStringCode(reader.ReadString()); },
        [](ComponentWriter& writer, const void* o) { writer.WriteString(*As<L>(o).FormatStringCode()); },
        [](const void* o) { return As<L>(o).FormatStringCode().has_value(); }});
    ClassInfo& levels = R::RegisterClass("TRVListLevelCollection", nullptr);
    // Adding a level needs no extra step, unlike adding a tab stop, since nothing here sorts the
    // levels: the order in the stream becomes their order.
    levels.SetCollection({[](const void* c) { return static_cast<const TRVListLevelCollection*>(c)->Count(); },
        [&level](const void* c, int i) {
            return ObjectRef{static_cast<void*>(&static_cast<const TRVListLevelCollection*>(c)->Items(i)), &level};
        },
        [&level](void* c) {
            return ObjectRef{static_cast<void*>(&static_cast<TRVListLevelCollection*>(c)->Add()), &level};
        },
        [](void* c) { static_cast<TRVListLevelCollection*>(c)->Clear(); }});

    // With info as its parent, a list style also has the base style number, the name, the standard
    // flag and the template id.
    ClassInfo& list = R::RegisterClass("TRVListInfo", &info);
    list.AddProperty(CollectionProperty<TRVListInfo>("Levels", levels, [](TRVListInfo& o) -> void* { return &o.Levels; }));
    list.AddProperty(BoolField("OneLevelPreview", &TRVListInfo::OneLevelPreview, false));
    // The writer removes const to call GetLstID, so do not assume that writing leaves a list style
    // unchanged. There is no condition function here, as the number is read directly and not from
    // an optional.
    list.DefineProperty({"LstID",
        [](ComponentReader& reader, void* o) { As<TRVListInfo>(o).SetLstID(reader.ReadInteger()); },
        [](ComponentWriter& writer, const void* o) { writer.WriteInteger(const_cast<TRVListInfo&>(As<TRVListInfo>(o)).GetLstID()); },
        nullptr});
    ClassInfo& listInfos = R::RegisterClass("TRVListInfos", nullptr);
    SetEntryCollection(listInfos, list);

    // Set last, once the classes are complete. The variables are references to the registered
    // objects, so these pointers do not refer to anything local to this function.
    g_textStyles = &fontInfos;
    g_paraStyles = &paraInfos;
    g_listStyles = &listInfos;
}

} // namespace

// Finds the registered class for a collection by its actual type, and makes sure first that the
// classes exist. The result is null for a collection that is none of the three kinds, so a caller
// has to check it.
const qv::ClassInfo* RVStyleCollectionClass(const TCustomRVInfos& collection)
{
    static std::once_flag once;
    // The first call does the registering, and other threads arriving meanwhile wait until it is
    // finished, so the pointers below are set before they are read. Later calls skip straight to
    // the type tests.
    std::call_once(once, RegisterClasses);
    // dynamic_cast also accepts types derived from the three collections, so a specialised
    // collection of text styles is streamed as TFontInfos.
    if (dynamic_cast<const TFontInfos*>(&collection))
        return g_textStyles;
    if (dynamic_cast<const TParaInfos*>(&collection))
        return g_paraStyles;
    if (dynamic_cast<const TRVListInfos*>(&collection))
        return g_listStyles;
    return nullptr;
}
