// Reading regular files only, of bounded size, and the local files that document locations name.
#include "platform/Files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

namespace {

TEST(FilesTest, OnlyRegularFilesWithinTheSizeAreRead)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = [&dir](const char* name) { return dir.filePath(name).toStdString(); };
    const auto write = [](const std::string& name, const std::string& bytes) {
        QFile file(QString::fromStdString(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    };
    const std::string bytes("a\0b\r\nc", 6);
    write(path("six"), bytes);
    write(path("empty"), "");
    ASSERT_TRUE(QFile::link(dir.filePath("six"), dir.filePath("link")));
    ASSERT_EQ(::mkfifo(path("pipe").c_str(), 0600), 0);
    ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("zero")));

    const struct {
        std::string name;
        std::int64_t maxSize;
        bool read;
        std::string bytes;
    } cases[] = {
        {path("six"), 6, true, bytes},
        {path("six"), 5, false, ""},
        {path("link"), 100, true, bytes},
        {path("empty"), 0, true, ""},
        {path("pipe"), 100, false, ""},
        {path("zero"), 100, false, ""},
        {"/dev/zero", 100, false, ""},
        {dir.path().toStdString(), 100, false, ""},
        {path("missing"), 100, false, ""},
        {"", 100, false, ""},
        // A name cut short by a zero byte would name another file.
        {path("six") + std::string(1, '\0') + "x", 100, false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string read = "old";
        EXPECT_EQ(qv::ReadRegularFile(c.name, c.maxSize, read), c.read);
        EXPECT_EQ(read, c.bytes);
    }
}

TEST(FilesTest, LocationsNameLocalFilesOrNothing)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/home/jan/a.png", "/home/jan/a.png"},
        {"obr\\a.png", "obr/a.png"},
        {"file:///home/jan/k%C5%AF%C5%88.png", "/home/jan/k\xC5\xAF\xC5\x88.png"},
        {"FILE:/home/a.png", "/home/a.png"},
        {"file://host/share/a.png", ""},
        {"\\\\host\\share\\a.png", ""},
        {"//host/a.png", ""},
        {"C:\\a.png", ""},
        {"http://example.org/a.png", ""},
        {"", ""},
    };
    for (const auto& [location, file] : cases) {
        SCOPED_TRACE(location);
        EXPECT_EQ(qv::LocalFileOfLocation(location), file);
    }
}

}
