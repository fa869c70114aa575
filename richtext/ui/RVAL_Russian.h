// The Russian message table (Windows-1251), registered as "Russian".
#pragma once

namespace RVAL_Russian {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
