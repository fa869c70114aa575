// Reading files that documents, drops and the clipboard name: only regular local files, of a
// bounded size, so that a name cannot make the program wait on a pipe or read a device without end;
// and writing a file so that a failure leaves the old one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

// Reads the regular file `fileName` whole into `bytes`. False (and `bytes` empty) when the name
// is empty, names no regular file (a device, a pipe, a socket, a folder, nothing), names a file
// larger than maxSize bytes, or the file cannot be opened. The file is checked before it is opened,
// since opening a device may act on it or block, and again once it is open; only the size it then
// has is read, so a file that grows meanwhile gives its first bytes and one that shrinks what it
// still holds.
bool ReadRegularFile(const std::string& fileName, std::int64_t maxSize, std::string& bytes);

// A regular file read from its start in pieces, opened with the checks ReadRegularFile makes:
// only the size it has once open is read. Owns the open file.
class RegularFileReader {
public:
    RegularFileReader(const std::string& fileName, std::int64_t maxSize);
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    // False where ReadRegularFile would refuse the file.
    bool IsOpen() const { return m_fd >= 0; }
    // The bytes to read in all (fewer once a read fails or finds the file shorter).
    std::int64_t Size() const { return m_size; }
    std::int64_t Position() const { return m_position; }
    // Reads up to count bytes at the position and returns how many: 0 at the end, fewer near it.
    std::int64_t Read(void* buffer, std::int64_t count);

private:
    int m_fd = -1;
    std::int64_t m_size = 0;
    std::int64_t m_position = 0;
};

// Writes the bytes to the named file through a temporary file beside it, which replaces the file
// only once it is complete: when writing fails the old file stays as it was. Raises EFCreateError
// "Cannot create file "%s". %s" with the name and the system's reason.
void WriteFileReplacing(const std::string& fileName, std::string_view bytes);

// The local file that a location taken from a document names, backslashes read as slashes: a
// path as it stands, or the path of a "file:" address (any case, %hh escapes decoded). Empty for a
// location that names no local file: an address of another scheme (a drive letter such as "C:"
// counts as one), a "file:" address of another host, a "\\host" or "//host" share, or nothing.
std::string LocalFileOfLocation(std::string location);

}
