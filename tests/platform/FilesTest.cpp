// Reading regular files only, of bounded size, and the local files that document locations name;
// writing a file whole, in place where its folder takes no new file.
#include "platform/Files.h"

#include "platform/Exception.h"
#include "platform/Rtl.h"
#include "support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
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

// A folder with a file to replace, its bytes and mode, and a link to it.
class FileWritingTest : public testing::Test {
protected:
    FileWritingTest()
    {
        Write(Path("model.qvm"), "the old content, longer than the new one");
        ::chmod(Path("model.qvm").c_str(), 0640);
        ::symlink("model.qvm", Path("link.qvm").c_str());
    }
    ~FileWritingTest() override { ::chmod(dir.path().toLocal8Bit().constData(), 0755); }

    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
    static void Write(const std::string& path, const std::string& bytes)
    {
        QFile file(QString::fromStdString(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    static std::string Read(const std::string& path)
    {
        QFile file(QString::fromStdString(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string("(none)");
    }
    static mode_t Mode(const std::string& path)
    {
        struct stat status {};
        return ::lstat(path.c_str(), &status) == 0 ? status.st_mode : 0;
    }
    QStringList Entries() const
    {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
            QDir::Name);
    }
    // The message WriteFileReplacing throws; empty when it writes.
    static std::string WriteError(const std::string& path, std::string_view bytes)
    {
        try {
            qv::WriteFileReplacing(path, bytes);
        } catch (const qv::Exception& error) {
            return error.what();
        }
        return {};
    }

    // The message ReplaceFile throws; empty when it writes.
    static std::string ReplaceError(const std::string& path, const std::function<bool(const std::string&)>& write)
    {
        try {
            qv::ReplaceFile(path, write);
        } catch (const qv::Exception& error) {
            return error.what();
        }
        return {};
    }

    // Writes the file through its link and the bytes writer, then through the named writer, in a
    // folder that refuses new files or replacements: each time the file is written in place and
    // stays the file the link names, with its mode, and no other file appears; a new file cannot
    // be made there, and the failure says why.
    void ExpectWrittenInPlace(const std::string& refusal)
    {
        EXPECT_EQ(WriteError(Path("link.qvm"), "new"), "");
        EXPECT_EQ(Read(Path("model.qvm")), "new");
        EXPECT_NO_THROW(qv::ReplaceFile(Path("model.qvm"), [](const std::string& name) {
            Write(name, "žluťoučký kůň");
            return true;
        }));
        EXPECT_EQ(Read(Path("model.qvm")), "žluťoučký kůň");
        EXPECT_EQ(Mode(Path("model.qvm")) & 07777, mode_t(0640));
        EXPECT_TRUE(S_ISLNK(Mode(Path("link.qvm"))));
        EXPECT_EQ(WriteError(Path("new.qvm"), "new"),
            "Cannot create file \"" + Path("new.qvm") + "\". " + refusal);
        EXPECT_EQ(Entries(), (QStringList {"link.qvm", "model.qvm"}));
    }

    QTemporaryDir dir;
};

TEST_F(FileWritingTest, AFolderThatRefusesNewFilesOrReplacementsGetsTheFileWrittenInPlace)
{
    using Refused = qv::ScopedRefusedFolderWrites::Refused;
    for (const Refused refused : {Refused::NewFile, Refused::Replacement}) {
        SCOPED_TRACE(refused == Refused::NewFile ? "new file refused" : "replacement refused");
        Write(Path("model.qvm"), "the old content");
        qv::ScopedRefusedFolderWrites folder(refused);
        ExpectWrittenInPlace(refused == Refused::NewFile ? "Permission denied" : "Operation not permitted");
    }
}

TEST_F(FileWritingTest, AReadOnlyFolderGetsTheFileWrittenInPlace)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root; the folder that refuses new files through the "
                        "test seam stands in for this one";
    ASSERT_EQ(::chmod(dir.path().toLocal8Bit().constData(), 0555), 0);
    ExpectWrittenInPlace("Permission denied");
}

TEST_F(FileWritingTest, AWriteProtectedFileStaysAsItIs)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "permission bits do not stop root";
    const std::string old = Read(Path("model.qvm"));
    ASSERT_EQ(::chmod(Path("model.qvm").c_str(), 0444), 0);
    EXPECT_EQ(WriteError(Path("link.qvm"), "new"), "Cannot create file \"" + Path("link.qvm") + "\". Permission denied");
    EXPECT_THROW(qv::ReplaceFile(Path("model.qvm"),
                     [](const std::string& name) {
                         Write(name, "new");
                         return true;
                     }),
        qv::EFCreateError);
    EXPECT_EQ(Read(Path("model.qvm")), old);
    EXPECT_EQ(Entries(), (QStringList {"link.qvm", "model.qvm"}));
}

// A disk that fills while the file is written: the old file stays whole when the new one is
// written beside it, or when its space cannot be reserved in place; a failure part-way in place
// says that the file may be incomplete.
TEST_F(FileWritingTest, AFullDiskLeavesTheOldFileOrSaysThatItMayBeIncomplete)
{
    const std::string old = Read(Path("model.qvm"));
    const std::string longer(4096, 'x');
    const std::string shorter(20, 'y');
    const std::string full = "File too large";
    struct Case {
        const char* what;
        std::optional<qv::ScopedRefusedFolderWrites::Refused> refused;
        const std::string& bytes;
        std::string error;
        std::string content;
    };
    const Case cases[] = {
        {"beside", std::nullopt, longer, full, old},
        {"in place, reserved first", qv::ScopedRefusedFolderWrites::Refused::NewFile, longer, full, old},
        {"in place, part-way", qv::ScopedRefusedFolderWrites::Refused::NewFile, shorter,
            full + ". The file was written in place and may be incomplete.", shorter.substr(0, 10) + old.substr(10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(Path("model.qvm"), old);
        std::optional<qv::ScopedRefusedFolderWrites> folder;
        if (c.refused)
            folder.emplace(*c.refused);
        std::string error;
        {
            ScopedFileSizeLimit disk(10);
            ASSERT_TRUE(disk.IsSet());
            error = WriteError(Path("model.qvm"), c.bytes);
        }
        EXPECT_EQ(error, "Cannot create file \"" + Path("model.qvm") + "\". " + c.error);
        EXPECT_EQ(Read(Path("model.qvm")), c.content);
        EXPECT_EQ(Entries(), (QStringList {"link.qvm", "model.qvm"}));
    }
}

// A save whose writer reports only that it failed, as the document writers do, still says why:
// the reason of the file write inside it, or of the replacement itself, and whether the file,
// written in place, may be incomplete.
TEST_F(FileWritingTest, AFailedReplacementSaysWhy)
{
    const std::string old = Read(Path("model.qvm"));
    const std::string longer(4096, 'x');
    const std::string shorter(20, 'y');
    // Writes through the file helper and says only whether it did.
    const auto quietly = [](const std::string& bytes) {
        return [bytes](const std::string& name) {
            try {
                qv::WriteFileReplacing(name, bytes);
                return true;
            } catch (const qv::Exception&) {
                return false;
            }
        };
    };
    const std::string incomplete = ". The file was written in place and may be incomplete.";
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    struct Case {
        const char* what;
        std::string path;
        bool refused;
        std::function<bool(const std::string&)> write;
        std::string error;
        std::string content;
    };
    const Case cases[] = {
        {"disk full beside", Path("model.qvm"), false, quietly(longer), "File too large", old},
        {"disk full in place, reserved first", Path("model.qvm"), true, quietly(longer), "File too large", old},
        {"disk full in place, part-way", Path("model.qvm"), true, quietly(shorter), "File too large" + incomplete,
            shorter.substr(0, 10) + old.substr(10)},
        {"a writer that does not say how far it came, in place", Path("model.qvm"), true,
            [](const std::string&) { return false; }, "Input/output error" + incomplete, old},
        {"a folder in the file's place", Path("folder"), false, quietly("new"), "Is a directory", "(none)"},
        {"a folder that is not there", Path("missing/model.qvm"), false, quietly("new"), "No such file or directory",
            "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write(Path("model.qvm"), old);
        std::optional<qv::ScopedRefusedFolderWrites> folder;
        if (c.refused)
            folder.emplace(qv::ScopedRefusedFolderWrites::Refused::NewFile);
        std::string error;
        {
            ScopedFileSizeLimit disk(10);
            ASSERT_TRUE(disk.IsSet());
            error = ReplaceError(c.path, c.write);
        }
        EXPECT_EQ(error, "Cannot create file \"" + c.path + "\". " + c.error);
        EXPECT_EQ(Read(c.path), c.content);
        EXPECT_EQ(Entries(), (QStringList {"folder", "link.qvm", "model.qvm"}));
    }
}

}
