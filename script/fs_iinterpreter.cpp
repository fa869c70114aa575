// The script object.
#include "script/fs_iinterpreter.h"

namespace fs {

TfsScript::TfsScript() = default;

TfsScript::~TfsScript() = default;

std::string TfsScript::ProgramText() const
{
    std::string text;
    for (const std::string& line : Lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}
