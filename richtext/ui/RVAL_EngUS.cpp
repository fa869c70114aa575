// The US English language unit: its table is embedded as RVAL_EngUS.txt.
#include "richtext/ui/RVAL_EngUS.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_EngUS {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_EngUS", "English (US)", 0, 20127);
}

// English (US) starts last, so registering it ends the start-up by activating it.
void Initialize()
{
    if (g_unit.Initialize())
        ActivateMessageLanguage("English (US)");
}

void Finalize() { g_unit.Finalize(); }

}
