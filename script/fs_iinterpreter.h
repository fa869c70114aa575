// The script object: program text, language, include path and the place of the last compile
// error.
#pragma once

#include "platform/Rtl.h"

#include <functional>
#include <string>

namespace fs {

class TfsScript;

// Supplies the text of a unit named in a uses clause (OnGetUnit), or a unit already in
// intermediate form as XML text (OnGetILUnit). The handler fills `unitText`.
using TfsGetUnitEvent = std::function<void(TfsScript& sender, const std::string& unitName, std::string& unitText)>;

// One script program as a host holds it. Does not own its parent script.
class TfsScript {
public:
    TfsScript();
    virtual ~TfsScript();
    TfsScript(const TfsScript&) = delete;
    TfsScript& operator=(const TfsScript&) = delete;

    // The program text, one entry per line without line ends.
    qv::TStringList Lines;
    // The language: "PascalScript" (default), "C++Script", "JScript" or "BasicScript".
    std::string SyntaxType = "PascalScript";
    TfsGetUnitEvent OnGetUnit;
    TfsGetUnitEvent OnGetILUnit;

    // Next script of the name lookup chain; nullptr at its end.
    TfsScript* ParentScript = nullptr;
    // Message, "line:column" position and unit file name of the first failure of the last
    // compile; all empty after a clean compile (the unit name is empty for the main text).
    std::string ErrorMessage;
    std::string ErrorPosition;
    std::string ErrorUnitName;
    // Folders searched for unit files, in order; a new script holds one empty entry, which
    // stands for the current folder.
    qv::TStringList UnitSearchPaths;

    // The whole program as the compiler reads it: every line followed by CR LF (the last one
    // too); empty for a script without lines.
    std::string ProgramText() const { return Lines.Text(); }
};

}
