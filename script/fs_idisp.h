// Late-bound members of automation objects held in Variants.
#pragma once

#include "script/fs_iinterpreter.h"

namespace fs {

// A member of an automation object, looked up by name on the object at each use. Its
// parameters, one per argument of the path step, are nameless Variants.
class TfsOLEHelper : public TfsCustomHelper {
public:
    explicit TfsOLEHelper(std::string name);
    // Invokes the member as a method or property get with the parameters.
    qv::Variant ReadValue() override;
    // Invokes a property put with the parameters followed by the value.
    void AssignValue(const qv::Variant& value) override;

private:
    qv::Variant Invoke(qv::Variant* args, int count, int flag);
};

// Most arguments of one invocation.
constexpr int OleMaxArguments = 64;

}
