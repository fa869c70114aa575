// The Italian message table (Windows-1252), registered as "Italian".
#pragma once

namespace RVAL_Italian {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
