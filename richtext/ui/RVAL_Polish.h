// The Polish message table (Windows-1250), registered as "Polish".
#pragma once

namespace RVAL_Polish {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
