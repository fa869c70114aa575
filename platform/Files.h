// Reading files that documents, drops and the clipboard name: only regular local files, of a
// bounded size, so that a name cannot make the program wait on a pipe or read a device without end.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

// Reads the regular file `fileName` whole into `bytes`. False (and `bytes` empty) when the name
// is empty, names no regular file (a device, a pipe, a socket, a folder, nothing), names a file
// larger than maxSize bytes, or the file cannot be opened. The file is checked before it is opened,
// since opening a device may act on it or block, and again once it is open; only the size it then
// has is read, so a file that grows meanwhile gives its first bytes and one that shrinks what it
// still holds.
bool ReadRegularFile(const std::string& fileName, std::int64_t maxSize, std::string& bytes);

// The local file that a location taken from a document names, backslashes read as slashes: a
// path as it stands, or the path of a "file:" address (any case, %hh escapes decoded). Empty for a
// location that names no local file: an address of another scheme (a drive letter such as "C:"
// counts as one), a "file:" address of another host, a "\\host" or "//host" share, or nothing.
std::string LocalFileOfLocation(std::string location);

}
