// The Hungarian message table (Windows-1250, though registered with the Western character set), registered as "Hungarian".
#pragma once

namespace RVAL_Hungarian {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
