// Late binding through the automation dispatch interface.
#include "script/fs_idisp.h"

#include "platform/OleAuto.h"
#include "platform/Rtl.h"
#include "script/fs_iconst.h"

#include <cstdio>

namespace fs {

// Reads, calls and assigns a member of an automation object by its name, which is resolved again
// at each use. ReadValue and AssignValue copy the parameters' stored values into a fixed block and
// pass it to Invoke, which takes the object from IncomingValue, so that and the parameters must be
// set first. A failed call ends in an exception that carries the status and the object's own error
// texts.
TfsOLEHelper::TfsOLEHelper(std::string name)
    : TfsCustomHelper(std::move(name), fvtVariant, std::string())
{
}

qv::Variant TfsOLEHelper::Invoke(qv::Variant* args, int count, int flag)
{
    if (count > OleMaxArguments)
        throw qv::EOleError(STooManyOleArgs);
    auto* object = dynamic_cast<qv::IAutomationObject*>(IncomingValue.AsDispatch());
    if (!object)
        throw qv::EVariantTypeCastError(qv::variant_internal::kInvalidTypeCast);
    int dispId = qv::DISPID_UNKNOWN;
    std::u16string wideName;
    // Going through unsigned char keeps a byte above 127 from being sign-extended: 0xE9 becomes
    // U+00E9, not U+FFE9.
    for (unsigned char c : SymbolName)
        wideName += static_cast<char16_t>(c);
    object->GetIDsOfNames(wideName, dispId); // the status is not examined: Invoke reports it
    qv::Variant block[OleMaxArguments];
    // Dispatch calls take arguments last first: of three, args[0] goes to block[2] and args[2] to
    // block[0]. The value of a put, last in args, so lands in block[0], where the named argument
    // belongs.
    for (int i = 0; i < count; ++i)
        block[count - 1 - i] = args[i];
    qv::DispParams params;
    params.Args = block;
    params.ArgCount = count;
    static const int putId = qv::DISPID_PROPERTYPUT;
    if (flag == qv::DISPATCH_PROPERTYPUT) {
        params.NamedArgs = &putId;
        params.NamedArgCount = 1;
    }
    qv::Variant result;
    bool wantResult = ResultWanted && flag != qv::DISPATCH_PROPERTYPUT;
    // With both flags the object can answer whether the name is a method or a property.
    if (wantResult && flag == qv::DISPATCH_METHOD)
        flag = qv::DISPATCH_METHOD | qv::DISPATCH_PROPERTYGET;
    qv::ExcepInfo info;
    qv::HRESULT status = object->Invoke(dispId, flag, params, wantResult ? &result : nullptr, info);
    // Only negative statuses are failures; a positive one such as S_FALSE counts as success.
    if (status < 0) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(status));
        std::string message = "OLE error " + std::string(hex) + ": " + SymbolName + ": " + qv::SysErrorMessage(status);
        if (!info.Source.empty())
            message += "\r\nSource        ::  " + info.Source;
        if (!info.Description.empty())
            message += "\r\nDescription ::  " + info.Description;
        if (!info.HelpFile.empty())
            message += "\r\nHelp File     ::  " + info.HelpFile;
        throw qv::EOleSysError(message, status);
    }
    return result;
}

qv::Variant TfsOLEHelper::ReadValue()
{
    int count = ParamCount();
    if (count > OleMaxArguments)
        throw qv::EOleError(STooManyOleArgs);
    qv::Variant values[OleMaxArguments];
    for (int i = 0; i < count; ++i)
        values[i] = Param(i)->StoredValue;
    return Invoke(values, count, qv::DISPATCH_METHOD);
}

void TfsOLEHelper::AssignValue(const qv::Variant& value)
{
    int count = ParamCount();
    // The assigned value takes a slot too, which leaves room for 63 parameters.
    if (count + 1 > OleMaxArguments)
        throw qv::EOleError(STooManyOleArgs);
    qv::Variant values[OleMaxArguments];
    for (int i = 0; i < count; ++i)
        values[i] = Param(i)->StoredValue;
    values[count] = value;
    Invoke(values, count + 1, qv::DISPATCH_PROPERTYPUT);
}

}
