// The Dutch language unit: its table is embedded as RVAL_Dutch.txt.
#include "richtext/ui/RVAL_Dutch.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_Dutch {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_Dutch", "Dutch (NL)", 0, 1252);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
