// The Brazilian Portuguese message table (Windows-1252), registered as "Portuguese (Brazilian)".
#pragma once

namespace RVAL_PortugueseBr {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
