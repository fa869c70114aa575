// The German language unit: its table is embedded as RVAL_German.txt.
#include "richtext/ui/RVAL_German.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_German {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_German", "German", 0, 1252);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
