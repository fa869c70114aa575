// The French language unit: its table is embedded as RVAL_French.txt.
#include "richtext/ui/RVAL_French.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_French {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_French", "Francais", 0, 1252);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
