// The Norwegian (Bokmål) message table (Windows-1252), registered as "Norsk (Bokmål)".
#pragma once

namespace RVAL_Norwegian {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
