// The Brazilian Portuguese language unit: its table is embedded as RVAL_PortugueseBr.txt.
#include "richtext/ui/RVAL_PortugueseBr.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_PortugueseBr {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_PortugueseBr", "Portuguese (Brazilian)", 0, 1252);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
