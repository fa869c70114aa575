// The files of the editing sessions: the pictures and documents the file dialogs offer, written
// once for the run.
#pragma once

#include "fuzz/session/User.h"

namespace session {

// Two pictures, and a document as RTF and as text, written once for the run into a folder of
// its own.
const ChoosableFiles& Files();

} // namespace session
