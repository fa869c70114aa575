// The BasicScript language unit: its grammar text and the component that links it in.
#pragma once

#include <string_view>

namespace fs {

// The BasicScript grammar as XML text (registered as "BasicScript").
std::string_view BasicScriptGrammarText();

// A component without properties or operations of its own: holding one makes sure the
// BasicScript grammar is registered.
class TfsBasic {
public:
    TfsBasic();
};

}
