// The program's embedded resources: files compiled into the program with Qt's resource system.
#pragma once

#include <optional>
#include <string>

namespace qv {

// The bytes of the program's resource `name` of type `type`, which is the resource file
// ":/<type>/<name>" (":/<name>" for an empty type; names are matched exactly, case included);
// nothing when the program holds no such resource.
std::optional<std::string> ReadProgramResource(const std::string& type, const std::string& name);

}
