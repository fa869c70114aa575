// The Traditional Chinese language unit: its table is embedded as RVAL_ChineseBig5.txt.
#include "richtext/ui/RVAL_ChineseBig5.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_ChineseBig5 {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_ChineseBig5", "Chinese (Big5)", 136, 950);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
