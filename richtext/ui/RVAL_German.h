// The German message table (Windows-1252), registered as "German".
#pragma once

namespace RVAL_German {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
