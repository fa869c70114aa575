// OLE Automation late binding: a dispatch interface with name lookup and invocation, and a
// registry of automation classes by class name. Linux has no system registry of automation
// classes, so only classes that the program (or a test) registers can be created.
#pragma once

#include "platform/Variant.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace qv {

using HRESULT = std::int32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006u);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003u);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005u);
constexpr HRESULT DISP_E_EXCEPTION = static_cast<HRESULT>(0x80020009u);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000Eu);
constexpr HRESULT CO_E_CLASSSTRING = static_cast<HRESULT>(0x800401F3u);

// Invocation kinds (combinable) and the identifier of the value of a property put.
constexpr int DISPATCH_METHOD = 1;
constexpr int DISPATCH_PROPERTYGET = 2;
constexpr int DISPATCH_PROPERTYPUT = 4;
constexpr int DISPID_PROPERTYPUT = -3;
constexpr int DISPID_UNKNOWN = -1;

// What a failing invocation tells about itself.
struct ExcepInfo {
    std::string Source;
    std::string Description;
    std::string HelpFile;
};

// The arguments of one invocation, last argument first, as automation passes them.
struct DispParams {
    Variant* Args = nullptr;
    int ArgCount = 0;
    const int* NamedArgs = nullptr;
    int NamedArgCount = 0;
};

// An automation object reached by late binding.
class IAutomationObject : public IDispatch {
public:
    // The identifier of a member name; DISP_E_UNKNOWNNAME (and DISPID_UNKNOWN) when none.
    virtual HRESULT GetIDsOfNames(const std::u16string& name, int& dispId) = 0;
    // Calls member `dispId`. `result` is nullptr when the caller does not want a value.
    virtual HRESULT Invoke(int dispId, int flags, const DispParams& params, Variant* result, ExcepInfo& excepInfo) = 0;
};

// An automation failure: "<message>" with the status it stands for.
QV_RUNTIME_ERROR_CLASS(EOleError, ERuntimeError)
class EOleSysError : public EOleError {
public:
    EOleSysError(const std::string& message, HRESULT status)
        : EOleError(message)
        , ErrorCode(status)
    {
    }
    const char* ClassName() const override { return "EOleSysError"; }
    HRESULT ErrorCode;
};

// Makes a new object holding one reference, which the caller takes over.
using AutomationFactory = std::function<IAutomationObject*()>;
// Registers (or replaces) the class `className` (compared ignoring ASCII case).
void RegisterAutomationClass(std::string_view className, AutomationFactory factory);
void UnregisterAutomationClass(std::string_view className);
// A dispatch variant holding a new object of the registered class. An unknown name raises
// EOleSysError "Invalid class string".
Variant CreateOleObject(std::string_view className);

// The system's text for a status ("Unknown name.", "Member not found.", ...); "Unspecified
// error" for a status it does not know.
std::string SysErrorMessage(HRESULT status);

}
