// The Byelorussian language unit: its table is embedded as RVAL_Byelorussian.txt.
#include "richtext/ui/RVAL_Byelorussian.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_Byelorussian {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_Byelorussian", "Byelorussian", 204, 1251);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
