// The JScript language unit: its grammar text and the component that links it in.
#pragma once

#include <string_view>

namespace fs {

// The JScript grammar as XML text (registered as "JScript").
std::string_view JScriptGrammarText();

// A component without properties or operations of its own: holding one makes sure the
// JScript grammar is registered.
class TfsJScript {
public:
    TfsJScript();
};

}
