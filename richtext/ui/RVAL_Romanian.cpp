// The Romanian language unit: its table is embedded as RVAL_Romanian.txt.
#include "richtext/ui/RVAL_Romanian.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_Romanian {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_Romanian", "Romanian", 238, 1250);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
