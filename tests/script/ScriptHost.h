// A small host for script tests: a library script with the standard library and a Print
// routine that collects what programs print, one line per call.
#pragma once

#include "platform/Rtl.h"
#include "script/fs_iinterpreter.h"

#include <string>
#include <string_view>

namespace fs::test {

class ScriptHost {
public:
    ScriptHost()
    {
        Library.AttachLibraryModules();
        Library.DeclareMethod("procedure Print(v: Variant)", "ctOther",
            [this](void*, const TfsHostClass*, const std::string& name, qv::Variant& args) {
                Calls += name + ";";
                Output += qv::VarToStr(args.ArrayGet(0)) + "\n";
                return qv::Variant::Null();
            });
        Script.ParentScript = &Library;
    }

    // Compiles `text` in `language`; the error as "message at line:column", or "" when clean.
    std::string Compile(std::string_view language, std::string_view text)
    {
        Script.ClearScript();
        Script.SyntaxType = std::string(language);
        Script.Lines.SetText(text);
        if (Script.CompileScript())
            return std::string();
        return Script.ErrorMessage + " at " + Script.ErrorPosition;
    }

    // Compiles and runs; the printed lines, or the compile error, or "error: <message>" for a
    // run-time failure.
    std::string Run(std::string_view language, std::string_view text)
    {
        Output.clear();
        std::string error = Compile(language, text);
        if (!error.empty())
            return error;
        try {
            Script.RunScript();
        } catch (const qv::Exception& e) {
            return Output + "error: " + e.what();
        }
        return Output;
    }

    TfsScript Library;
    TfsScript Script;
    std::string Output;
    std::string Calls;
};

}
