// The Simplified Chinese language unit: its table is embedded as RVAL_ChineseGB.txt.
#include "richtext/ui/RVAL_ChineseGB.h"

#include "richtext/ui/RVALocalize.h"

namespace RVAL_ChineseGB {

namespace {
constinit TRVALanguageUnit g_unit("RVAL_ChineseGB", "Chinese (Simplified)", 134, 936);
}

void Initialize() { g_unit.Initialize(); }

void Finalize() { g_unit.Finalize(); }

}
