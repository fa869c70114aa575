// The Swedish message table (Windows-1252), registered as "Svenska".
#pragma once

namespace RVAL_Swedish {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
