// The Slovak message table (Windows-1250), registered as "Slovak".
#pragma once

namespace RVAL_Slovak {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
