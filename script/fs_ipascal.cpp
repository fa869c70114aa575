// The PascalScript language unit: registration of its grammar.
#include "script/fs_ipascal.h"

#include "script/fs_itools.h"

namespace fs {

TfsPascal::TfsPascal()
{
    // The registry registers the four shipped grammars when it is first used.
    GrammarRegistry();
}

}
