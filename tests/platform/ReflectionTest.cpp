// Property reflection: listing and setting properties by name with conversion by kind, object
// properties with class checks, events bound and fired, factories, membership and the
// destruction notice.
#include "platform/Reflection.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Every test class describes this one plain struct, so a single Shape can be read through Base or
// Button. What tells them apart is the ClassInfo carried in an ObjectRef, not the C++ type, and
// that is what the class checks look at.
struct Shape {
    int Left = 0;
    std::string Caption;
    bool Visible = true;
    double Ratio = 1;
    std::string Hotkey = "a";
    Shape* Buddy = nullptr;
    // The slots live in the object itself, so a handler bound on one Shape is not seen by another.
    EventSlots Events;

    int GetLeft() const { return Left; }
    void SetLeft(int v) { Left = v; }
    std::string GetCaption() const { return Caption; }
    void SetCaption(const std::string& v) { Caption = v; }
    bool GetVisible() const { return Visible; }
    void SetVisible(bool v) { Visible = v; }
    // Ratio has no setter on purpose: registered with a getter alone, it becomes the read-only
    // property that the failure test writes to.
    double GetRatio() const { return Ratio; }
};

// References into the registry, which owns the class records. Button descends from Base, while
// Other stands apart with no properties and no factory.
struct Classes {
    ClassInfo& Base;
    ClassInfo& Button;
    ClassInfo& Other;
};

// Registered once for the whole program: the registry lives until its end.
const Classes& TestClasses()
{
    // The static local runs the registration on the first call only. Several tests call this, and
    // registering a name a second time throws.
    static const Classes classes = [] {
        ClassInfo& base = Reflection::RegisterClass("TReflShape", nullptr);
        base.AddProperty(MakeProperty("Left", PropKind::Integer, "Integer", &Shape::GetLeft, &Shape::SetLeft))
            .AddProperty(MakeProperty("Caption", PropKind::String, "String", &Shape::GetCaption, &Shape::SetCaption))
            .AddProperty(MakeProperty("Ratio", PropKind::Float, "Double", &Shape::GetRatio));
        // Secret shares Left's accessors. It exists to show that an unpublished property is left
        // out of the listing but can still be found by name.
        PropertyInfo hidden = MakeProperty("Secret", PropKind::Integer, "Integer", &Shape::GetLeft, &Shape::SetLeft);
        hidden.Published = false;
        base.AddProperty(hidden);
        // Filled in by hand to get the Char kind. Neither lambda shortens the text, so the row
        // that writes "xyz" and reads back "x" tests the conversion by kind around them.
        PropertyInfo hotkey;
        hotkey.Name = "Hotkey";
        hotkey.Kind = PropKind::Char;
        hotkey.TypeName = "Char";
        hotkey.Get = [](const void* o) { return Variant(static_cast<const Shape*>(o)->Hotkey); };
        hotkey.Set = [](void* o, const Variant& v) { static_cast<Shape*>(o)->Hotkey = v.AsString(); };
        base.AddProperty(hotkey);
        base.AddEventSlot("OnClick", EventKind::Notify, [](void* o) { return &static_cast<Shape*>(o)->Events; });
        // Creator and destroyer go together: the object travels as void*, and must be cast back to
        // Shape before delete, since deleting through void* is undefined.
        base.SetFactory([](void*) { return static_cast<void*>(new Shape); }, [](void* o) { delete static_cast<Shape*>(o); });

        // Button gets no factory of its own, which the creation test relies on.
        ClassInfo& button = Reflection::RegisterClass("TReflButton", &base);
        button.AddProperty(MakeProperty("Visible", PropKind::Boolean, "Boolean", &Shape::GetVisible, &Shape::SetVisible));
        PropertyInfo buddy;
        buddy.Name = "Buddy";
        buddy.Kind = PropKind::Class;
        buddy.TypeName = "TReflButton";
        // Capturing the reference is sound because it names the registry's record, which outlives
        // this function. A null Buddy becomes an empty ObjectRef, and any other is reported as a
        // TReflButton.
        buddy.GetObject = [&button](const void* o) {
            Shape* b = static_cast<const Shape*>(o)->Buddy;
            return b ? ObjectRef{b, &button} : ObjectRef{};
        };
        // The cast checks nothing, so the class of the value has to be checked before this setter
        // is reached.
        buddy.SetObject = [](void* o, ObjectRef v) { static_cast<Shape*>(o)->Buddy = static_cast<Shape*>(v.Object); };
        button.AddProperty(buddy);
        // Hides the base's Caption with a read-only one.
        button.AddProperty(MakeProperty<Shape, std::string>("Caption", PropKind::String, "String", &Shape::GetCaption));

        ClassInfo& other = Reflection::RegisterClass("TReflOther", nullptr);
        return Classes{base, button, other};
    }();
    return classes;
}

std::vector<std::string> Names(const std::vector<const PropertyInfo*>& props)
{
    std::vector<std::string> names;
    for (const PropertyInfo* p : props)
        names.push_back(p->Name);
    return names;
}

TEST(Reflection, RegistryListsAndFindsClassesAndPublishedProperties)
{
    const Classes& c = TestClasses();
    // Class lookup ignores case, and an unknown name gives null where a duplicate registration
    // throws.
    EXPECT_EQ(Reflection::FindClass("treflbutton"), &c.Button);
    EXPECT_EQ(Reflection::FindClass("TNoSuchClass"), nullptr);
    EXPECT_THROW(Reflection::RegisterClass("TReflShape", nullptr), EReflectionError);
    auto all = Reflection::Classes();
    EXPECT_NE(std::find(all.begin(), all.end(), &c.Other), all.end());

    // A class counts as its own descendant; a null ancestor matches nothing.
    EXPECT_TRUE(c.Button.InheritsFrom(&c.Base));
    EXPECT_TRUE(c.Button.InheritsFrom(&c.Button));
    EXPECT_FALSE(c.Base.InheritsFrom(&c.Button));
    EXPECT_FALSE(c.Button.InheritsFrom(&c.Other));
    EXPECT_FALSE(c.Button.InheritsFrom(nullptr));

    // Ancestors' first, the hidden Caption replaced in place, the unpublished one left out.
    EXPECT_EQ(Names(c.Button.PublishedProperties()), (std::vector<std::string>{"Left", "Caption", "Ratio", "Hotkey", "Visible", "Buddy"}));
    // The nearest class wins: Button finds its own read-only Caption, while Base still offers the
    // writable one.
    EXPECT_TRUE(c.Button.FindProperty("caption")->IsReadOnly());
    EXPECT_FALSE(c.Base.FindProperty("Caption")->IsReadOnly());
    EXPECT_NE(c.Base.FindProperty("secret"), nullptr);
    // Button adds no event itself, so the one listed is inherited from Base.
    ASSERT_EQ(c.Button.Events().size(), 1u);
    EXPECT_EQ(c.Button.Events()[0]->Name, "OnClick");
}

// The lists are kept between calls: a property added to an ancestor or hidden afterwards shows,
// though the ancestor's own list of properties has moved in memory.
TEST(Reflection, ListsFollowPropertiesAddedToAnAncestorAfterTheyWereAskedFor)
{
    ClassInfo& root = Reflection::RegisterClass("TReflLateRoot", nullptr);
    root.AddProperty(MakeProperty("Left", PropKind::Integer, "Integer", &Shape::GetLeft, &Shape::SetLeft));
    ClassInfo& leaf = Reflection::RegisterClass("TReflLateLeaf", &root);
    leaf.AddProperty(MakeProperty("Visible", PropKind::Boolean, "Boolean", &Shape::GetVisible, &Shape::SetVisible));
    // These early calls matter: they make the leaf build its lists before the root changes, so a
    // list that is not refreshed would show up below.
    EXPECT_EQ(Names(leaf.PublishedProperties()), (std::vector<std::string>{"Left", "Visible"}));
    EXPECT_TRUE(leaf.DefinedProperties().empty());

    for (const char* name : {"Top", "Width", "Height", "Tag", "Hint"})
        root.AddProperty(MakeProperty(name, PropKind::Integer, "Integer", &Shape::GetLeft, &Shape::SetLeft));
    root.DefineProperty(DefinedPropertyInfo {"Data", {}, {}, {}});
    // An unpublished Left on the leaf hides the root's published one. Left must vanish from the
    // list, not fall back to the ancestor's entry.
    PropertyInfo hidden = MakeProperty("Left", PropKind::Integer, "Integer", &Shape::GetLeft, &Shape::SetLeft);
    hidden.Published = false;
    leaf.AddProperty(hidden);
    EXPECT_EQ(Names(leaf.PublishedProperties()), (std::vector<std::string>{"Top", "Width", "Height", "Tag", "Hint", "Visible"}));
    const std::vector<const DefinedPropertyInfo*> defined = leaf.DefinedProperties();
    ASSERT_EQ(defined.size(), 1u);
    EXPECT_EQ(defined[0]->Name, "Data");
}

TEST(Reflection, SetsAndGetsPropertiesByNameConvertingByKind)
{
    const Classes& c = TestClasses();
    Shape s;
    struct Row {
        const char* Name;
        Variant Value;
        Variant Expected;
    };
    // Each value is of another type than its property or needs trimming, apart from the last
    // Visible row. True written to an integer gives 1.
    const Row rows[] = {
        {"Left", Variant("42"), Variant(42)},
        {"Left", Variant(true), Variant(1)},
        {"Left", Variant(7.0), Variant(7)},
        {"Caption", Variant(12), Variant("12")},
        {"Visible", Variant(0), Variant(false)},
        {"Visible", Variant(true), Variant(true)},
        {"Hotkey", Variant("xyz"), Variant("x")},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        // Visible is declared on Button only, so looking it up through Base would throw.
        const ClassInfo& cls = std::string(r.Name) == "Visible" ? c.Button : c.Base;
        cls.SetProperty(&s, r.Name, r.Value);
        // Both sides are compared as text, so a row checks the value and not the variant's inner
        // type.
        EXPECT_EQ(VarToStr(cls.GetProperty(&s, r.Name)), VarToStr(r.Expected));
    }
}

TEST(Reflection, FailuresGiveClearErrors)
{
    const Classes& c = TestClasses();
    Shape s;
    struct Row {
        const char* Name;
        std::function<void()> Action;
        const char* Message;
    };
    // The Caption row shows that the search stops at Button's read-only property and does not go
    // on to the writable one in Base. The last row passes a real Shape, refused just because its
    // ObjectRef names Base.
    const Row rows[] = {
        {"unknown property", [&] { c.Base.GetProperty(&s, "Width"); }, "Property Width not found in TReflShape"},
        {"read-only", [&] { c.Base.SetProperty(&s, "Ratio", Variant(2.0)); }, "Property Ratio is read-only"},
        {"hidden by read-only", [&] { c.Button.SetProperty(&s, "Caption", Variant("x")); }, "Property Caption is read-only"},
        {"nil object write", [&] { c.Base.SetProperty(nullptr, "Left", Variant(1)); }, "Object reference is nil"},
        {"nil object read", [&] { c.Base.GetProperty(nullptr, "Left"); }, "Object reference is nil"},
        {"object property as value", [&] { c.Button.GetProperty(&s, "Buddy"); }, "Property Buddy holds an object"},
        {"unknown event", [&] { c.Base.BindEvent(&s, "OnPaint", {}); }, "Event OnPaint not found in TReflShape"},
        {"no factory", [&] { c.Other.Create(); }, "Cannot create an instance of TReflOther"},
        {"object of wrong class", [&] { c.Button.SetObjectProperty(&s, "Buddy", ObjectRef{&s, &c.Base}); }, "Value is not a TReflButton"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.Name);
        try {
            r.Action();
            // Reached only when the action did not throw. ADD_FAILURE records the miss without
            // throwing, so the remaining rows still run.
            ADD_FAILURE() << "no error";
        } catch (const EReflectionError& e) {
            EXPECT_STREQ(e.what(), r.Message);
        }
    }
    // Conversion comes before the setter, so a text that is no number leaves Left at its initial
    // 0.
    EXPECT_THROW(c.Base.SetProperty(&s, "Left", Variant("abc")), Exception);
    EXPECT_EQ(s.Left, 0);
}

TEST(Reflection, ObjectPropertiesEventsFactoriesAndDestructionNotice)
{
    const Classes& c = TestClasses();
    std::vector<void*> destroyed;
    // The listener holds a reference to the local vector, so it must be removed before this test
    // returns.
    int listener = Reflection::AddDestroyListener([&destroyed](void* o) { destroyed.push_back(o); });

    void* a = c.Base.Create();
    ASSERT_TRUE(c.Base.CanCreate());
    // A descendant without a factory of its own is never made as its ancestor.
    EXPECT_FALSE(c.Button.CanCreate());
    EXPECT_THROW(c.Button.Create(), EReflectionError);
    Shape button;
    c.Button.SetObjectProperty(&button, "Buddy", ObjectRef{&button, &c.Button});
    EXPECT_EQ(c.Button.GetObjectProperty(&button, "Buddy").Object, &button);
    // An empty reference passes the class check and clears the property.
    c.Button.SetObjectProperty(&button, "Buddy", ObjectRef{});
    EXPECT_FALSE(c.Button.GetObjectProperty(&button, "Buddy"));

    int calls = 0;
    const void* target = &calls;
    // The name is matched without regard to case: bound as "onclick", the handler is read and
    // fired as "OnClick". Target is only an identity to compare; the handler does not use it.
    c.Base.BindEvent(a, "onclick", EventHandler{[&calls](ObjectRef sender, std::vector<Variant>&) {
        EXPECT_NE(sender.Object, nullptr);
        ++calls;
    }, target});
    EXPECT_EQ(c.Base.GetEvent(a, "OnClick").Target, target);
    std::vector<Variant> args;
    EXPECT_TRUE(static_cast<Shape*>(a)->Events.Fire("OnClick", ObjectRef{a, &c.Base}, args));
    EXPECT_EQ(calls, 1);
    // Binding an empty handler unbinds the event, after which Fire reports that nothing ran.
    c.Base.BindEvent(a, "OnClick", {});
    EXPECT_FALSE(static_cast<Shape*>(a)->Events.Fire("OnClick", ObjectRef{a, &c.Base}, args));

    // The notice goes out while the object still exists, and Destroy then frees it. The listener
    // is still registered during Destroy, so the single entry expected at the end also shows that
    // Destroy sends no second notice.
    Reflection::ObjectDestroyed(a);
    c.Base.Destroy(a);
    Reflection::RemoveDestroyListener(listener);
    // Sent after the listener was removed, so the button must not appear in the list.
    Reflection::ObjectDestroyed(&button);
    EXPECT_EQ(destroyed, std::vector<void*>{a});
}

}
}
