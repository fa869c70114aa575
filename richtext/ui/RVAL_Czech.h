// The Czech message table (Windows-1250), registered as "Czech".
#pragma once

namespace RVAL_Czech {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
