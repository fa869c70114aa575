// Late binding through the automation stand-in: calls, property gets and puts against a test
// automation object, failures, and creating classes by name.
#include "tests/script/ScriptHost.h"

#include "platform/OleAuto.h"

#include <gtest/gtest.h>

namespace fs {
namespace {

using test::ScriptHost;

// Records every invocation: member, flags, whether a result was wanted, arguments in the order
// they arrived.
class Recorder : public qv::IAutomationObject {
public:
    void AddRef() override { ++Refs; }
    // Just counts and does not delete at zero, because the recorder is a member of the fixture.
    void Release() override { --Refs; }
    qv::HRESULT GetIDsOfNames(const std::u16string& name, int& dispId) override
    {
        // An identifier is the index plus one, so Count is 1, Quit 2, Cells 3 and Fail 4; the
        // switch in Invoke depends on this order.
        static const char16_t* const names[] = {u"Count", u"Quit", u"Cells", u"Fail"};
        for (int i = 0; i < 4; ++i)
            if (name == names[i]) {
                dispId = i + 1;
                return qv::S_OK;
            }
        dispId = qv::DISPID_UNKNOWN;
        return qv::DISP_E_UNKNOWNNAME;
    }
    qv::HRESULT Invoke(int dispId, int flags, const qv::DispParams& params, qv::Variant* result, qv::ExcepInfo& info) override
    {
        // An entry reads identifier/flags, then r or - for a wanted result, then the arguments.
        std::string log = std::to_string(dispId) + "/" + std::to_string(flags) + (result ? "/r" : "/-");
        for (int i = 0; i < params.ArgCount; ++i)
            log += "/" + qv::VarToStr(params.Args[i]);
        if (params.NamedArgCount == 1)
            log += "/named" + std::to_string(params.NamedArgs[0]);
        Log.push_back(log);
        switch (dispId) {
        case 1:
            // The result pointer is null when the caller wants no value.
            if (result)
                *result = qv::Variant(42);
            return qv::S_OK;
        case 2:
        case 3:
            return qv::S_OK;
        case 4:
            // The exception status tells the caller to read the source and description filled in
            // here.
            info.Source = "Recorder";
            info.Description = "it failed";
            return qv::DISP_E_EXCEPTION;
        default:
            return qv::DISP_E_MEMBERNOTFOUND;
        }
    }
    // Starts at one for the fixture's own reference.
    int Refs = 1;
    std::vector<std::string> Log;
};

class Ole : public ::testing::Test {
protected:
    Ole()
    {
        qv::RegisterAutomationClass("Test.Recorder", [this] {
            // The reference is added before the object is handed out, since the receiver will
            // release it.
            recorder.AddRef();
            return &recorder;
        });
    }
    // The factory captures this fixture, so it must not stay registered after it.
    ~Ole() override { qv::UnregisterAutomationClass("Test.Recorder"); }
    Recorder recorder;
    ScriptHost host;
};

TEST_F(Ole, CallsGetsAndPutsThroughTheDispatchInterface)
{
    // The class is asked for in lower case, so its name is found ignoring case.
    EXPECT_EQ(host.Run("PascalScript", R"(var V: Variant; x: Integer;
begin
  V := CreateOleObject('test.recorder');
  x := V.Count;
  V.Quit();
  V.Cells(1, 2) := 5;
  Print(x);
end.)"),
        "42\n");
    // Count without parentheses may be a method or a property, so both flags are set (1 + 2 = 3).
    // The property put has flag 4, its arguments arrive last first, with the new value 5 in front,
    // and -3 is the standard identifier that marks that value.
    EXPECT_EQ(recorder.Log, (std::vector<std::string>{"1/3/r", "2/1/-", "3/4/-/5/2/1/named-3"}));
    host.Script.ClearScript();
    EXPECT_EQ(recorder.Refs, 1); // the script let go of its reference
}

TEST_F(Ole, FailuresNameTheStatusTheMemberAndTheExceptionInformation)
{
    EXPECT_EQ(host.Run("JScript", "var V = CreateOleObject(\"Test.Recorder\"); V.Fail();"),
        "error: OLE error 80020009: Fail: Exception occurred.\r\nSource        ::  Recorder\r\nDescription ::  it failed");
    // Nothing is not in the recorder's name table, so this message has a status and a member but
    // no source or description.
    EXPECT_EQ(host.Run("BasicScript", "dim V\nV = CreateOleObject(\"Test.Recorder\")\nV.Nothing()"),
        "error: OLE error 80020003: Nothing: Member not found.");
    EXPECT_EQ(host.Run("PascalScript", "var V: Variant; begin V := CreateOleObject('Excel.Application') end."), "error: Invalid class string");
}

}
}
