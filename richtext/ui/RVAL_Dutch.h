// The Dutch message table (Windows-1252), registered as "Dutch (NL)".
#pragma once

namespace RVAL_Dutch {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
