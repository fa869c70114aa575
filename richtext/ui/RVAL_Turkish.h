// The Turkish message table (Windows-1254), registered as "Turkish".
#pragma once

namespace RVAL_Turkish {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
