// Fuzz target for the script parser: the first byte picks the language, the rest is the
// program text. Units are answered from memory, so no file is read.
#include "platform/Exception.h"
#include "script/fs_iilparser.h"
#include "script/fs_iinterpreter.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const languages[] = {"PascalScript", "C++Script", "JScript", "BasicScript"};
    fs::TfsScript script;
    script.SyntaxType = languages[data[0] % 4];
    // Every unit has the program's own text, so uses clauses nest as deep as the input asks.
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    script.OnGetUnit = [&text](fs::TfsScript&, const std::string&, std::string& unitText) { unitText = text; };
    try {
        fs::TfsILParser parser(&script);
        parser.LoadGrammar(script.SyntaxType);
        if (parser.SourceToIntermediate(text))
            parser.Intermediate().SaveToString();
    } catch (const qv::Exception&) {
        // An unknown language in a directive is an expected failure.
    }
    return 0;
}
