// The Spanish message table (Windows-1252), registered as "Spanish".
#pragma once

namespace RVAL_Spanish {

// Starts the unit; the first start loads and registers the table.
void Initialize();
// Counts a start down.
void Finalize();

}
