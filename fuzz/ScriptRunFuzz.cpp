// Fuzz target for the script engine (seeds: tests/data/script/run/fuzz-seeds): the first byte picks the language, the rest is a program
// that is compiled and, when it compiles, run under a step limit. Nothing may crash, hang or
// overflow the stack; compile and run-time errors are expected outcomes.
#include "platform/Exception.h"
#include "script/fs_iinterpreter.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>

namespace {

// The standard library, with the routines that would wait for a person answered quietly.
fs::TfsScript& Library()
{
    static fs::TfsScript* library = [] {
        auto* script = new fs::TfsScript();
        script->AttachLibraryModules();
        script->DeclareMethod("procedure ShowMessage(Msg: Variant)", "ctOther",
            [](void*, const fs::TfsHostClass*, const std::string&, qv::Variant&) { return qv::Variant::Null(); });
        return script;
    }();
    return *library;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0 || size > 4096)
        return 0;
    static const char* const languages[] = {"PascalScript", "C++Script", "JScript", "BasicScript"};
    fs::TfsScript script;
    script.ParentScript = &Library();
    script.SyntaxType = languages[data[0] % 4];
    script.StepLimit = 2000;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    script.OnGetUnit = [&text](fs::TfsScript&, const std::string&, std::string& unitText) { unitText = text; };
    script.Lines.SetText(text);
    try {
        if (script.CompileScript()) {
            script.RunScript();
            script.EvaluateExpression("1");
        }
    } catch (const qv::Exception&) {
        // Run-time errors, the step limit and unknown languages end a run this way.
    } catch (const std::bad_alloc&) {
        // A program may ask for more memory than there is; that ends its run.
    }
    return 0;
}
