// The C++Script language unit: registration of its grammar.
#include "script/fs_icpp.h"

#include "script/fs_itools.h"

namespace fs {

TfsCPP::TfsCPP()
{
    // The registry registers the four shipped grammars when it is first used.
    GrammarRegistry();
}

}
