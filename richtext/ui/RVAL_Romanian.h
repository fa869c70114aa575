// The Romanian message table (Windows-1250), registered as "Romanian".
#pragma once

namespace RVAL_Romanian {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
