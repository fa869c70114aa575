// The JScript language unit: registration of its grammar.
#include "script/fs_ijs.h"

#include "script/fs_itools.h"

namespace fs {

TfsJScript::TfsJScript()
{
    // The registry registers the four shipped grammars when it is first used.
    GrammarRegistry();
}

}
