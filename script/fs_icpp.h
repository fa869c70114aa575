// The C++Script language unit: its grammar text and the component that links it in.
#pragma once

#include <string_view>

namespace fs {

// The C++Script grammar as XML text (registered as "C++Script").
std::string_view CppScriptGrammarText();

// A component without properties or operations of its own: holding one makes sure the
// C++Script grammar is registered.
class TfsCPP {
public:
    TfsCPP();
};

}
