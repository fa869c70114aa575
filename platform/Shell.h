// Opening documents and addresses with the system's handlers, and the type names of files.
#pragma once

#include <string>

namespace qv {

enum class ShowCommand { Normal, NoActivate };

// Opens `target` (an address such as "https://…" or a file path, UTF-8) with the handler the
// system has for it, like the shell verb "open". Returns false when no handler took it. The
// desktop decides about activation, so NoActivate is a wish, not a promise.
bool ShellOpen(const std::string& target, ShowCommand show = ShowCommand::Normal);

// The system's name of the type of the file at `path` (for instance "plain text document"),
// judged by its name and, when it exists, its content; empty when the type is unknown.
std::string FileTypeName(const std::string& path);

}
