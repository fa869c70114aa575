// The US English message table (ASCII), registered as "English (US)".
#pragma once

namespace RVAL_EngUS {

// Starts the unit; the first start loads and registers the table and makes it the active one.
void Initialize();
// Counts a start down.
void Finalize();

}
