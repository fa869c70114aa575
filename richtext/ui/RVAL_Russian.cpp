// The Russian language unit: its table is embedded as RVAL_Russian.txt.
#include "richtext/ui/RVAL_Russian.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_Russian {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_Russian", "Russian", 204, 1251);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
