// The French message table (Windows-1252), registered as "Francais".
#pragma once

namespace RVAL_French {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
