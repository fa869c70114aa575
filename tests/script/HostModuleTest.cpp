// The host-module contract: declared routines and variables, var write-back, host classes with
// properties, methods, indexed and default properties, events, object handles, and the
// registered module list.
#include "tests/script/ScriptHost.h"

#include "script/fs_ievents.h"
#include "script/fs_iinterpreter.h"

#include <gtest/gtest.h>

namespace fs {
namespace {

using test::ScriptHost;

// A host class with a name, an ancestor and instances made on request.
class TestClass : public TfsHostClass {
public:
    // The parent is kept as a plain pointer and not copied, so it must outlive this object; null
    // marks the root of an ancestry.
    TestClass(std::string name, const TfsHostClass* parent)
        : m_name(std::move(name))
        , m_parent(parent)
    {
    }
    const std::string& ClassName() const override { return m_name; }
    const TfsHostClass* ParentClass() const override { return m_parent; }
    bool SetEvent(void* object, const std::string& name, TfsCustomEvent* adapter) const override;
    void ReleaseEvent(void* object, const std::string& name, TfsCustomEvent* adapter) const override;

private:
    std::string m_name;
    const TfsHostClass* m_parent;
};

// The host object behind the script's C. Callbacks receive it as void* and cast it back to
// Counter, so it may be declared or registered only with class objects whose callbacks expect a
// Counter.
struct Counter {
    int Value = 0;
    bool Enabled = false;
    int Cells[3] = {0, 0, 0};
    // The adapter is borrowed: Counter does not delete it, and ReleaseEvent must null this pointer
    // before the adapter goes away.
    TfsKeyPressEvent* OnKey = nullptr;
};

// Returns false for a name it does not know. The downcast of the adapter holds because OnKey is
// declared with MakeEventAdapter<TfsKeyPressEvent>; another event would need its own branch with
// its own adapter type.
bool TestClass::SetEvent(void* object, const std::string& name, TfsCustomEvent* adapter) const
{
    if (name != "OnKey")
        return false;
    static_cast<Counter*>(object)->OnKey = static_cast<TfsKeyPressEvent*>(adapter);
    return true;
}

void TestClass::ReleaseEvent(void* object, const std::string& name, TfsCustomEvent* adapter) const
{
    auto* counter = static_cast<Counter*>(object);
    // The pointer is cleared only while it still holds the adapter being released, so releasing an
    // old adapter cannot wipe out a newer one that has replaced it.
    if (name == "OnKey" && counter->OnKey == adapter)
        counter->OnKey = nullptr;
}

// Declares a two-level class hierarchy, one live object and two free routines on the library. Host
// callbacks leave traces in calls and freed, which the tests compare with what the script printed.
class HostModule : public ::testing::Test {
protected:
    HostModule()
        : base("TTestBase", nullptr)
        , counterClass("TCounter", &base)
    {
        TfsScript& lib = host.Library;
        TfsClassVariable* object = lib.DeclareClass(&base, "TTestBase", "");
        // Free just records the pointer. Deleting it would be wrong here, because the counter is a
        // member of the fixture and not a heap object.
        object->DeclareMethod("procedure Free", [this](void* o, const TfsHostClass*, const std::string&, TfsMethodHelper&) {
            freed.push_back(static_cast<Counter*>(o));
            return qv::Variant::Null();
        });
        // TCounter names TTestBase as its ancestor, which is how a script can call Free on a
        // TCounter though it is declared on the base.
        TfsClassVariable* cls = lib.DeclareClass(&counterClass, "TCounter", "TTestBase");
        cls->DeclareProperty("Value", "Integer",
            [](void* o, const TfsHostClass*, const std::string&) { return qv::Variant(static_cast<Counter*>(o)->Value); },
            [](void* o, const TfsHostClass*, const std::string&, const qv::Variant& v) { static_cast<Counter*>(o)->Value = v.AsInteger(); });
        // The null setter makes the property read-only: assigning to Enabled is then a compile
        // error.
        cls->DeclareProperty("Enabled", "Boolean", [](void* o, const TfsHostClass*, const std::string&) {
            return qv::Variant(static_cast<Counter*>(o)->Enabled ? 5 : 0); // a host getter giving a number
        }, nullptr);
        // The compound assignment stores the sum and also returns it, so with Value at 7, Add(5)
        // leaves 12 in the object and gives 12 to the script.
        cls->DeclareMethod("function Add(n: Integer): Integer", [this](void* o, const TfsHostClass*, const std::string& name, TfsMethodHelper& m) {
            calls.push_back(name);
            return qv::Variant(static_cast<Counter*>(o)->Value += m.ParamValue(0).AsInteger());
        });
        // One callback serves both directions and tells them apart by the upper-case name it is
        // given, CELLS.GET or CELLS.SET. On a set, parameter 0 is the index and parameter 1 the
        // new value.
        cls->DeclareIndexProperty("Cells", "Integer", false, [this](void* o, const TfsHostClass*, const std::string& name, TfsMethodHelper& m) {
            calls.push_back(name);
            auto* c = static_cast<Counter*>(o);
            int i = m.ParamValue(0).AsInteger();
            if (name == "CELLS.SET")
                c->Cells[i] = m.ParamValue(1).AsInteger();
            return qv::Variant(c->Cells[i]);
        }, "Integer");
        // The factor of ten shows which property answered: with 9 in cell 2, C.Cells[2] reads 9
        // while C[2] reads 90.
        cls->DeclareDefaultProperty("Items", "Integer", true, [](void* o, const TfsHostClass*, const std::string&, TfsMethodHelper& m) {
            return qv::Variant(static_cast<Counter*>(o)->Cells[m.ParamValue(0).AsInteger()] * 10);
        }, "Integer");
        cls->DeclareEvent("OnKey", &MakeEventAdapter<TfsKeyPressEvent>);
        lib.DeclareObject("C", &counter, &counterClass);
        lib.DeclareMethod("procedure Swap(var a, b: Variant)", "", [](void*, const TfsHostClass*, const std::string&, qv::Variant& args) {
            // The first argument is copied before its slot is overwritten; otherwise both slots
            // would end up with the second value.
            qv::Variant a = args.ArrayGet(0);
            args.ArrayPut(0, args.ArrayGet(1));
            args.ArrayPut(1, a);
            return qv::Variant::Null();
        });
        // This free function shares its name with the indexed property of TCounter without
        // clashing. The high bound plus one is the number of arguments, so a call with two of them
        // logs CELLS/2.
        lib.DeclareMethod("function Cells(i, j: Integer): Integer", "", [this](void*, const TfsHostClass*, const std::string& name, qv::Variant& args) {
            calls.push_back(name + "/" + std::to_string(args.ArrayHighBound(1) + 1));
            return qv::Variant(args.ArrayGet(0).AsInteger() * args.ArrayGet(1).AsInteger());
        });
    }
    ~HostModule() override
    {
        host.Script.ClearScript(); // adapters go before the object they serve
        // The object table outlives this fixture, so the counter's entry is removed before its
        // address becomes stale.
        ObjectTable().Unregister(&counter);
    }

    // Members are destroyed in reverse order, so the classes and the counter, declared before
    // host, outlive the library that holds pointers to them. The base must also precede
    // counterClass, which takes its address.
    TestClass base;
    TestClass counterClass;
    Counter counter;
    ScriptHost host;
    std::vector<std::string> calls;
    std::vector<Counter*> freed;
};

TEST_F(HostModule, RoutinesArriveUpperCaseWithTheirArgumentsAndWriteBackVarParameters)
{
    // The last call passes literals to var parameters: there is nothing to write back to, and the
    // run still ends without an error.
    EXPECT_EQ(host.Run("PascalScript", "var a, b: Variant; begin a := 1; b := 'x'; Swap(a, b); Print(a); Print(b); Print(Cells(6, 7)); Swap(1, 2) end."),
        "x\n1\n42\n");
    EXPECT_EQ(host.Calls, "PRINT;PRINT;PRINT;");
    EXPECT_EQ(calls, (std::vector<std::string>{"CELLS/2"}));
}

TEST_F(HostModule, PropertiesMethodsAndIndexedProperties)
{
    counter.Value = 3;
    EXPECT_EQ(host.Run("PascalScript", R"(begin
  C.Value := C.Value + 4;
  Print(C.Add(5));
  C.Cells[2] := 9;
  Print(C.Cells[2]);
  Print(C[2]);
  Print(C.Enabled);
end.)"),
        "12\n9\n90\nFalse\n");
    // Value goes from 3 to 7 by the property assignment and to 12 by Add.
    EXPECT_EQ(counter.Value, 12);
    EXPECT_EQ(counter.Cells[2], 9);
    // The default property's callback does not log, so C[2] leaves no entry here.
    EXPECT_EQ(calls, (std::vector<std::string>{"ADD", "CELLS.SET", "CELLS.GET"}));
    counter.Enabled = true;
    EXPECT_EQ(host.Run("PascalScript", "begin Print(C.Enabled) end."), "True\n"); // 5 from the getter reads as true
}

TEST_F(HostModule, MemberMessagesAtCompileTime)
{
    // These positions lie just past the offending name: Cells fills columns 9 to 13, so the error
    // is at 14.
    EXPECT_EQ(host.Compile("PascalScript", "begin C.Cells := 1 end."), "Index required at 1:14");
    EXPECT_EQ(host.Compile("PascalScript", "begin C.Nothing := 1 end."), "Undeclared identifier: 'Nothing' at 1:16");
    EXPECT_EQ(host.Compile("PascalScript", "var o: TTestBase; begin Print(o[1]) end."), "Class TTestBase does not have a default property at 1:33");
    EXPECT_EQ(host.Compile("PascalScript", "begin C.Enabled := True end."), "Left side cannot be assigned to at 1:16");
    EXPECT_EQ(host.Compile("PascalScript", "var o: TCounter; s: String; begin s := o end."), "Incompatible types: 'String', 'TCounter' at 1:41");
}

TEST_F(HostModule, ObjectHandlesAreChecked)
{
    // The test against TTestBase succeeds through the ancestor chain, since C is declared as a
    // TCounter.
    EXPECT_EQ(host.Run("PascalScript", "var o: TCounter; begin o := C; o.Value := 8; Print(o is TTestBase); o.Free; end."), "True\n");
    EXPECT_EQ(counter.Value, 8);
    EXPECT_EQ(freed, (std::vector<Counter*>{&counter}));
    // An integer that names no object is an error, not a stray pointer.
    EXPECT_EQ(host.Run("PascalScript", "var o: TCounter; begin o := TCounter(12345); o.Value := 1 end."), "error: Invalid object reference: 12345");
    // Negative numbers are refused like other unknown handles, and on reading a property as well
    // as on writing one.
    EXPECT_EQ(host.Run("PascalScript", "var o: TCounter; begin o := TCounter(-7); Print(o.Value) end."), "error: Invalid object reference: -7");
}

TEST_F(HostModule, EventAdapterCallsTheRoutineAndWritesBack)
{
    ASSERT_EQ(host.Compile("PascalScript", R"(var n: Integer;
procedure KeyPress(Sender: TObject; var Key: Char);
begin n := n + 1; Key := 'Z' end;
begin C.OnKey := 'KeyPress' end.)"),
        "");
    host.Script.RunScript();
    ASSERT_NE(counter.OnKey, nullptr);
    char key = 'a';
    // The event takes its sender as a handle from the object table, and the key by reference,
    // which is how the routine's var parameter gets back to the host.
    counter.OnKey->DoEvent(ObjectTable().Register(&counter, &counterClass), key);
    EXPECT_EQ(key, 'Z');
    // The event fires after the main block has finished, yet the routine still reaches the
    // program's global n.
    EXPECT_EQ(host.Script.ReadVariable("n").AsInteger(), 1);

    EXPECT_EQ(host.Run("PascalScript", "var n: Integer; begin C.OnKey := 'n' end."), "error: Event handler must be a procedure");
    EXPECT_EQ(counter.OnKey, nullptr); // clearing the script released the adapter
    // Assigning '0' detaches the handler, so the pointer is null although K had been attached just
    // before.
    host.Run("PascalScript", "procedure K(S: TObject; var Key: Char); begin end; begin C.OnKey := 'K'; C.OnKey := '0' end.");
    EXPECT_EQ(counter.OnKey, nullptr);
}

// A module registered in the module list is instantiated into every script that attaches
// the library, after the standard library.
class CountingModule : public TfsRTTIModule {
public:
    explicit CountingModule(TfsScript* script)
        : TfsRTTIModule(script)
    {
        ++Instances;
        script->DeclareVariable("ModuleVar", "Integer", qv::Variant(7));
        // Deliberately takes the name of a standard library function and returns text that is no
        // number, so that a caller can tell which of the two it reached.
        script->DeclareMethod("function IntToStr(i: Integer): String", "", [](void*, const TfsHostClass*, const std::string&, qv::Variant&) {
            return qv::Variant("mine");
        });
    }
    // Counts constructions and is not lowered when a module is destroyed.
    static int Instances;
};
int CountingModule::Instances = 0;

TEST(HostModules, RegisteredModulesAttachInListOrderAndLaterOnesWin)
{
    // The list is shared by the whole process, so the entry added here is taken off again at the
    // end, after the inner block has destroyed both scripts.
    auto& classes = LibraryModuleClasses();
    classes.push_back(&CreateModule<CountingModule>);
    {
        TfsScript script;
        script.AttachLibraryModules();
        EXPECT_EQ(CountingModule::Instances, 1);
        EXPECT_EQ(script.ReadVariable("ModuleVar").AsInteger(), 7);
        script.Lines.SetText("begin ModuleVar := StrToInt(IntToStr(5)) end.");
        ASSERT_TRUE(script.CompileScript());
        // With the standard IntToStr the expression would give 5; the module's text cannot be
        // converted, hence the exception.
        EXPECT_THROW(script.RunScript(), qv::EConvertError); // IntToStr is the module's: 'mine'
        // Evaluation in a script without library attaches its own instances for one evaluation.
        TfsScript bare;
        EXPECT_EQ(bare.EvaluateExpression("ModuleVar + 1").AsInteger(), 8);
        // One instance came from attaching the library above and one from the evaluation in bare.
        EXPECT_EQ(CountingModule::Instances, 2);
    }
    classes.pop_back();
}

}
}
