// The Czech language unit: its table is embedded as RVAL_Czech.txt.
#include "richtext/ui/RVAL_Czech.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_Czech {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_Czech", "Czech", 238, 1250);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
