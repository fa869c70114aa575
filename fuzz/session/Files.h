// The files of the editing sessions: the pictures and documents the file dialogs offer, and the
// folder of each session, where it saves its files.
#pragma once

#include "fuzz/session/User.h"

#include <string>

namespace session {

// Two pictures, written once for the run; a document as RTF and as text and the two RTF files
// of a note, copied into the session's own folder (where the session saves, so that no session
// changes what the next one finds).
ChoosableFiles SessionFiles(const std::string& folder);

} // namespace session
