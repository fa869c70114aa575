// The Italian language unit: its table is embedded as RVAL_Italian.txt.
#include "richtext/ui/RVAL_Italian.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_Italian {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_Italian", "Italian", 0, 1252);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
