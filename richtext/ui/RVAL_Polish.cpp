// The Polish language unit: its table is embedded as RVAL_Polish.txt.
#include "richtext/ui/RVAL_Polish.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_Polish {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_Polish", "Polish", 238, 1250);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
