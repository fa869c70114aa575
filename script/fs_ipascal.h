// The PascalScript language unit: its grammar text and the component that links it in.
#pragma once

#include <string_view>

namespace fs {

// The PascalScript grammar as XML text (registered as "PascalScript").
std::string_view PascalScriptGrammarText();

// A component without properties or operations of its own: holding one makes sure the
// PascalScript grammar is registered.
class TfsPascal {
public:
    TfsPascal();
};

}
