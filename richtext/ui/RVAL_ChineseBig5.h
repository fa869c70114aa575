// The Traditional Chinese message table (Big5 (code page 950)), registered as "Chinese (Big5)".
#pragma once

namespace RVAL_ChineseBig5 {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
