// The Lithuanian language unit: its table is embedded as RVAL_Lithuanian.txt.
#include "richtext/ui/RVAL_Lithuanian.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_Lithuanian {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_Lithuanian", "Lithuanian", 186, 1257);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
