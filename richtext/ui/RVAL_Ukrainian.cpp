// The Ukrainian language unit: its table is embedded as RVAL_Ukrainian.txt.
#include "richtext/ui/RVAL_Ukrainian.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_Ukrainian {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_Ukrainian", "Ukrainian", 204, 1251);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
