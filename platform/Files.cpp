// Regular files read whole through POSIX calls; "file:" addresses taken apart by QUrl.
#include "platform/Files.h"

#include <QString>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace qv {

bool ReadRegularFile(const std::string& fileName, std::int64_t maxSize, std::string& bytes)
{
    bytes.clear();
    struct stat info {};
    if (fileName.empty() || fileName.find('\0') != std::string::npos || ::stat(fileName.c_str(), &info) != 0
        || !S_ISREG(info.st_mode) || info.st_size > maxSize)
        return false;
    // Not blocking: a pipe put in the file's place since the check is refused below instead of
    // waiting for a writer.
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= 0 && info.st_size <= maxSize;
    if (ok) {
        bytes.assign(static_cast<size_t>(info.st_size), '\0');
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<size_t>(got);
        }
        bytes.resize(done);
    }
    ::close(fd);
    return ok;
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
