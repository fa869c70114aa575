// The Farsi language unit: its table is embedded as RVAL_Farsi.txt.
#include "richtext/ui/RVAL_Farsi.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_Farsi {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_Farsi", "Farsi", 178, 1256);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
