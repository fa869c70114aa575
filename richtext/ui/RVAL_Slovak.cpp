// The Slovak language unit: its table is embedded as RVAL_Slovak.txt.
#include "richtext/ui/RVAL_Slovak.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_Slovak {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_Slovak", "Slovak", 238, 1250);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
