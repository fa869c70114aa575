// The BasicScript language unit: registration of its grammar.
#include "script/fs_ibasic.h"

#include "script/fs_itools.h"

namespace fs {

TfsBasic::TfsBasic()
{
    // The registry registers the four shipped grammars when it is first used.
    GrammarRegistry();
}

}
