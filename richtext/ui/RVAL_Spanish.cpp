// The Spanish language unit: its table is embedded as RVAL_Spanish.txt.
#include "richtext/ui/RVAL_Spanish.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_Spanish {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_Spanish", "Spanish", 0, 1252);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
