// The Byelorussian message table (Windows-1251), registered as "Byelorussian".
#pragma once

namespace RVAL_Byelorussian {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
