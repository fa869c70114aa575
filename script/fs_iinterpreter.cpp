// The script object.
#include "script/fs_iinterpreter.h"

namespace fs {

TfsScript::TfsScript()
{
    UnitSearchPaths.Add(std::string());
}

TfsScript::~TfsScript() = default;

}
