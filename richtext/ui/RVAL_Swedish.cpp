// The Swedish language unit: its table is embedded as RVAL_Swedish.txt.
#include "richtext/ui/RVAL_Swedish.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_Swedish {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_Swedish", "Svenska", 0, 1252);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
