// The Turkish language unit: its table is embedded as RVAL_Turkish.txt.
#include "richtext/ui/RVAL_Turkish.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_Turkish {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_Turkish", "Turkish", 162, 1254);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
