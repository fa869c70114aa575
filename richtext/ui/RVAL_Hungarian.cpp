// The Hungarian language unit: its table is embedded as RVAL_Hungarian.txt.
#include "richtext/ui/RVAL_Hungarian.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_Hungarian {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_Hungarian", "Hungarian", 0, 1250);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
