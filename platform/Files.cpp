// Regular files read through POSIX calls; "file:" addresses taken apart by QUrl.
#include "platform/Files.h"

#include "platform/Rtl.h"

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

namespace {

[[noreturn]] void CreateError(const std::string& fileName, int error)
{
    throw EFCreateError("Cannot create file \"" + fileName + "\". " + std::strerror(error));
}

}

void WriteFileReplacing(const std::string& fileName, std::string_view bytes)
{
    if (fileName.empty() || fileName.find('\0') != std::string::npos)
        CreateError(fileName, ENOENT);
    const std::string temporary = fileName + ".tmp~";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        CreateError(fileName, errno);
    size_t done = 0;
    int error = 0;
    while (done < bytes.size() && error == 0) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && errno != EINTR)
            error = errno;
        else if (put > 0)
            done += size_t(put);
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(temporary.c_str(), fileName.c_str()) != 0)
        error = errno;
    if (error != 0) {
        std::remove(temporary.c_str());
        CreateError(fileName, error);
    }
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

}
