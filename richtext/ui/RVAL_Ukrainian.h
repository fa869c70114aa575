// The Ukrainian message table (Windows-1251), registered as "Ukrainian".
#pragma once

namespace RVAL_Ukrainian {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
