// The Norwegian (Bokmål) language unit: its table is embedded as RVAL_Norwegian.txt.
#include "richtext/ui/RVAL_Norwegian.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_Norwegian {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_Norwegian", "Norsk (Bokmål)", 0, 1252);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
