// The Lithuanian message table (Windows-1257), registered as "Lithuanian".
#pragma once

namespace RVAL_Lithuanian {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
