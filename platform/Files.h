// Reading files that documents, drops and the clipboard name: only regular local files, of a
// bounded size, so that a name cannot make the program wait on a pipe or read a device without end;
// and writing a file so that a failure leaves the old one.
#pragma once

#include <cstdint>
#include <functional>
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

// The local file that a location taken from a document names, backslashes read as slashes: a
// path as it stands, or the path of a "file:" address (any case, %hh escapes decoded). Empty for a
// location that names no local file: an address of another scheme (a drive letter such as "C:"
// counts as one), a "file:" address of another host, a "\\host" or "//host" share, or nothing.
std::string LocalFileOfLocation(std::string location);

// Puts a file in place through write(name), which writes the whole file at `name` and returns
// whether it did. `name` is a new file beside fileName, which replaces fileName in one step once
// write succeeded, so that a failure leaves the old file as it was. The new file has the
// permission bits of the file it replaces from its creation on and keeps them (a file not there
// yet gets 0666 less the umask); a symbolic link at fileName stays a link, and the file it names
// is the one replaced.
// When the folder refuses the new file or the replacement (a read-only folder, a sticky folder
// where another user owns the file) and fileName is an existing regular file, `name` is that file
// itself: write writes it in place, and a failure there may leave it incomplete.
// A file that may not be written (its permission bits refuse it) is not replaced.
// Raises EFCreateError "Cannot create file "%s". %s" with fileName and the system's reason when
// the file was not written; a write that returns false or throws counts as a failure, with the
// reason of the WriteFileReplacing (or ReplaceFile) in it that failed, if one did. When write
// failed in place, the message adds that the file may be incomplete, unless that inner write
// tells that it changed nothing.
void ReplaceFile(const std::string& fileName, const std::function<bool(const std::string& name)>& write);

// Writes `bytes` as the whole file fileName as ReplaceFile does, flushed to the disk before it
// replaces the old file. Written in place, the file's space is reserved before any of it changes,
// so that a full disk leaves it as it was. Raises EFCreateError as ReplaceFile does; the message
// adds that the file may be incomplete only when writing in place failed part-way.
void WriteFileReplacing(const std::string& fileName, std::string_view bytes);

// For tests, which may run as root, whom permission bits do not stop: while it lives, the folders
// of saved files refuse what it names as a read-only folder does (EACCES), or as a sticky folder
// does the replacement of another user's file (EPERM).
class ScopedRefusedFolderWrites {
public:
    enum class Refused { NewFile, Replacement };
    explicit ScopedRefusedFolderWrites(Refused refused);
    ~ScopedRefusedFolderWrites();
    ScopedRefusedFolderWrites(const ScopedRefusedFolderWrites&) = delete;
    ScopedRefusedFolderWrites& operator=(const ScopedRefusedFolderWrites&) = delete;

private:
    int m_before;
};

}
