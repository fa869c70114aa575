// The Farsi message table (Windows-1256), registered as "Farsi".
#pragma once

namespace RVAL_Farsi {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
