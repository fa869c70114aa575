// Regular files read and written through POSIX calls; "file:" addresses taken apart by QUrl.
#include "platform/Files.h"

#include "platform/Rtl.h"

#include <QFileInfo>
#include <QString>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>

namespace qv {

RegularFileReader::RegularFileReader(const std::string& fileName, std::int64_t maxSize)
{
    struct stat info {};
    if (fileName.empty() || fileName.find('\0') != std::string::npos || ::stat(fileName.c_str(), &info) != 0
        || !S_ISREG(info.st_mode) || info.st_size > maxSize)
        return;
    // Not blocking: a pipe put in the file's place since the check is refused below instead of
    // waiting for a writer.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0 || info.st_size > maxSize) {
        ::close(fd);
        return;
    }
    m_fd = fd;
    m_size = info.st_size;
}

RegularFileReader::~RegularFileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::int64_t RegularFileReader::Read(void* buffer, std::int64_t count)
{
    if (m_fd < 0 || count <= 0)
        return 0;
    auto* bytes = static_cast<char*>(buffer);
    std::int64_t done = 0;
    count = std::min(count, m_size - m_position);
    while (done < count) {
        const ssize_t got = ::read(m_fd, bytes + done, static_cast<size_t>(count - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            // A read error or a file that shrank: what is left of it is not read.
            m_size = m_position + done;
            break;
        }
        done += got;
    }
    m_position += done;
    return done;
}

bool ReadRegularFile(const std::string& fileName, std::int64_t maxSize, std::string& bytes)
{
    bytes.clear();
    RegularFileReader file(fileName, maxSize);
    if (!file.IsOpen())
        return false;
    bytes.assign(static_cast<size_t>(file.Size()), '\0');
    bytes.resize(static_cast<size_t>(file.Read(bytes.data(), file.Size())));
    return true;
}

std::string LocalFileOfLocation(std::string location)
{
    std::replace(location.begin(), location.end(), '\\', '/');
    // A scheme: a letter, then letters, digits, "+", "." or "-", then ":".
    size_t colon = 0;
    const auto schemeChar = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '.' || c == '-';
    };
    if (!location.empty() && std::isalpha(static_cast<unsigned char>(location[0]))) {
        colon = 1;
        while (colon < location.size() && schemeChar(location[colon]))
            ++colon;
        if (colon >= location.size() || location[colon] != ':')
            colon = 0;
    }
    if (colon > 0) {
        if (QString::fromStdString(location.substr(0, colon)).compare("file", Qt::CaseInsensitive) != 0)
            return std::string();
        const QUrl url(QString::fromStdString(location));
        if (!url.isValid() || !url.isLocalFile())
            return std::string();
        location = url.toLocalFile().toStdString();
        std::replace(location.begin(), location.end(), '\\', '/');
    }
    if (location.rfind("//", 0) == 0)
        return std::string();
    return location;
}

// ---- writing ---------------------------------------------------------------------------------

namespace {

// What the folders refuse for tests (ScopedRefusedFolderWrites): 0 nothing, 1 new files, 2 the
// replacement of a file.
int g_refusedFolderWrites = 0;

// The file a save replaces: the file itself, or the one a symbolic link there points to, so that
// the link stays a link. A link to a file not there yet names the file to create.
std::string ReplacedFile(const std::string& fileName)
{
    QFileInfo info(QString::fromStdString(fileName));
    if (!info.isSymLink())
        return fileName;
    const QString resolved = info.canonicalFilePath();
    if (!resolved.isEmpty())
        return resolved.toStdString();
    // canonicalFilePath needs an existing file: follow a dangling chain link by link, as far as
    // the system itself would.
    for (int depth = 0; depth < 40 && info.isSymLink(); ++depth)
        info = QFileInfo(info.symLinkTarget());
    return info.isSymLink() ? fileName : info.absoluteFilePath().toStdString();
}

// A new file beside the file it will replace, removed unless kept.
class TemporaryBeside {
public:
    // mode: the permissions asked for at creation, which the umask may narrow.
    TemporaryBeside(const std::string& fileName, mode_t mode)
    {
        if (g_refusedFolderWrites == 1) {
            m_error = EACCES;
            return;
        }
        const QFileInfo info(QString::fromStdString(fileName));
        const std::string prefix = (info.absolutePath() + "/." + info.fileName() + ".").toStdString();
        static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::random_device seed;
        std::mt19937 random(seed());
        std::uniform_int_distribution<int> pick(0, int(sizeof letters) - 2);
        m_error = EEXIST;
        for (int attempt = 0; attempt < 100 && m_error == EEXIST; ++attempt) {
            std::string name = prefix;
            for (int i = 0; i < 6; ++i)
                name += letters[pick(random)];
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd < 0) {
                m_error = errno;
                continue;
            }
            m_name = name;
            struct stat status {};
            m_error = ::fstat(fd, &status) == 0 ? 0 : errno;
            ::close(fd);
            m_createdMode = status.st_mode & 07777;
        }
    }
    ~TemporaryBeside()
    {
        if (!m_name.empty() && !m_kept)
            ::unlink(m_name.c_str());
    }
    TemporaryBeside(const TemporaryBeside&) = delete;
    TemporaryBeside& operator=(const TemporaryBeside&) = delete;

    // 0 once the file is made, else why it could not be.
    int Error() const { return m_error; }
    const std::string& Name() const { return m_name; }
    mode_t CreatedMode() const { return m_createdMode; }
    void Keep() { m_kept = true; }

private:
    std::string m_name;
    mode_t m_createdMode = 0;
    int m_error = 0;
    bool m_kept = false;
};

// Writes a file at a name: 0 when it did, else an errno value (-1 for a failure without one).
// inPlace tells that the name is the file being replaced; changed is set once its content may
// have changed.
using FileWriter = std::function<int(const std::string& name, bool inPlace, bool& changed)>;

struct Replacement {
    int error = 0;
    // The old file was written in place, and its content may have changed before the failure.
    bool changedInPlace = false;
};

// How the last file write of this thread failed, kept for the ReplaceFile whose writer it ran
// in: such a writer often reports only that it failed, and ReplaceFile gives the reason.
thread_local std::optional<Replacement> t_writeFailure;

// Whether a folder's refusal is one that writing the file itself gets round: it refuses new
// names or the replacement, not the file.
bool RefusedByFolder(int error) { return error == EACCES || error == EPERM; }

Replacement Replace(const std::string& fileName, const FileWriter& write)
{
    // A name cut short by a zero byte would name another file.
    if (fileName.empty() || fileName.find('\0') != std::string::npos)
        return {ENOENT, false};
    const std::string replaced = ReplacedFile(fileName);
    // The new file is never readable by more users than the file it replaces, not even while it
    // is written: it is created with that file's permissions, or as any new file is (0666 less
    // the umask) when there is none.
    struct stat old {};
    const bool replacing = ::stat(replaced.c_str(), &old) == 0;
    // A file the user may not write stays as it is, though the folder would let it be replaced.
    if (replacing && S_ISREG(old.st_mode) && ::faccessat(AT_FDCWD, replaced.c_str(), W_OK, AT_EACCESS) != 0)
        return {errno, false};
    Replacement result;
    int refused = 0;
    {
        TemporaryBeside temporary(replaced, replacing ? (old.st_mode & 0777) : 0666);
        if (temporary.Error() != 0) {
            refused = temporary.Error();
        } else {
            bool changed = false;
            result.error = write(temporary.Name(), false, changed);
            if (result.error != 0)
                return result;
            // The saved file keeps the permissions of the one it replaces; a new one has those
            // it was created with, also when the writer made the new file anew.
            const mode_t mode = replacing ? (old.st_mode & 07777) : temporary.CreatedMode();
            if (::chmod(temporary.Name().c_str(), mode) != 0)
                return {errno, false};
            // rename() replaces the file in one step; the new file is then gone.
            const int renamed = g_refusedFolderWrites == 2 ? (errno = EPERM, -1)
                                                           : std::rename(temporary.Name().c_str(), replaced.c_str());
            if (renamed == 0) {
                temporary.Keep();
                return result;
            }
            refused = errno;
        }
    }
    if (!RefusedByFolder(refused) || !replacing || !S_ISREG(old.st_mode))
        return {refused, false};
    // The folder takes no new file, but the file itself may still be written: in place.
    bool changed = false;
    result.error = write(replaced, true, changed);
    result.changedInPlace = result.error != 0 && changed;
    return result;
}

// Writes the whole buffer at the file's position; 0 or the errno value.
int WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return written < 0 ? errno : EIO;
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return 0;
}

int WriteBytes(const std::string& name, std::string_view bytes, bool inPlace, bool& changed)
{
    // In place the old content stays until it is overwritten; the new file is empty anyway.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return errno;
    int error = 0;
    struct stat status {};
    if (::fstat(fd, &status) != 0)
        error = errno;
    else if (!S_ISREG(status.st_mode))
        error = EINVAL;
    const auto size = static_cast<off_t>(bytes.size());
    if (error == 0 && inPlace && size > status.st_size) {
        // The space first: a disk too full for the new content refuses it here, before any byte
        // of the old content is overwritten. A file system that cannot reserve space is
        // written as it is.
        int reserved = 0;
        do
            reserved = ::fallocate(fd, 0, 0, size);
        while (reserved != 0 && errno == EINTR);
        if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
            error = errno;
    }
    if (error == 0) {
        changed = true;
        error = WriteAll(fd, bytes);
    }
    if (error == 0 && ::ftruncate(fd, size) != 0)
        error = errno;
    if (error == 0 && ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

[[noreturn]] void RaiseCreateError(const std::string& fileName, const Replacement& result)
{
    t_writeFailure = result;
    std::string message = "Cannot create file \"" + fileName + "\". "
        + std::strerror(result.error > 0 ? result.error : EIO);
    if (result.changedInPlace)
        message += ". The file was written in place and may be incomplete.";
    throw EFCreateError(message);
}

} // namespace

void ReplaceFile(const std::string& fileName, const std::function<bool(const std::string& name)>& write)
{
    const Replacement result = Replace(fileName, [&write](const std::string& name, bool, bool& changed) {
        t_writeFailure.reset();
        bool written = false;
        try {
            written = write(name);
        } catch (const std::exception&) {
        }
        std::optional<Replacement> failure;
        failure.swap(t_writeFailure);
        if (written)
            return 0;
        if (failure && failure->error != 0) {
            // Written through WriteFileReplacing, whose failure says why and whether the file it
            // was given (in place: the file being replaced) changed.
            changed = failure->changedInPlace;
            return failure->error;
        }
        // Nothing says how far the writer came.
        changed = true;
        return -1;
    });
    if (result.error != 0)
        RaiseCreateError(fileName, result);
}

void WriteFileReplacing(const std::string& fileName, std::string_view bytes)
{
    const Replacement result = Replace(fileName, [bytes](const std::string& name, bool inPlace, bool& changed) {
        return WriteBytes(name, bytes, inPlace, changed);
    });
    if (result.error != 0)
        RaiseCreateError(fileName, result);
}

ScopedRefusedFolderWrites::ScopedRefusedFolderWrites(Refused refused)
    : m_before(g_refusedFolderWrites)
{
    g_refusedFolderWrites = refused == Refused::NewFile ? 1 : 2;
}

ScopedRefusedFolderWrites::~ScopedRefusedFolderWrites() { g_refusedFolderWrites = m_before; }

}
