// The Simplified Chinese message table (GBK (code page 936)), registered as "Chinese (Simplified)".
#pragma once

namespace RVAL_ChineseGB {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
