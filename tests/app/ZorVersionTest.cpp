/*
 * Checks how the version block of a Windows program becomes the fields of TFileVersionInfo:
 * strings in code page 1250, a text for the file type and one boolean per flag. Some tests
 * describe a block in a VersionBlockSpec, which FromBlock builds into bytes, parses and reads
 * back, so they need no program file. Others read whole files: samples from the test data, damaged
 * copies in a temporary folder and the running test program. Where old values must be cleared, the
 * result struct is first filled with junk.
 */
#include "app/zorVersion.h"

#include "platform/CodePage.h"
#include "platform/VersionBlockWriter.h"
#include "platform/VersionInfo.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

const std::string kDataDir = QV_TEST_DATA "/platform/version/";

// Expected texts are written in UTF-8 here while the reader delivers code page 1250 bytes, so
// "Čtečka verzí" has to be converted before the two can compare equal.
std::string Ansi(const char* utf8) { return qv::Utf8ToCodePage(utf8, 1250); }

// The block this test program carries, as the build gives the program its own.
constexpr qv::VersionString kOwnStrings[] = {
    {u"FileVersion", u"1.0.0.0"},
    {u"ProductName", u"Quorvix"},
};
// OurOwnExecutableShowsItsFileVersion reads this block back from the running test program, so a
// change of these values needs the same change there.
constexpr qv::VersionBlockSpec kOwnSpec {
    .FileVersion = {1, 0, 0, 0},
    .ProductVersion = {1, 0, 0, 0},
    .Strings = kOwnStrings,
};
QV_EMBED_VERSION_BLOCK(kOwnSpec);

// Runs the block writer and the parser one after the other. The info starts out with its defaults,
// so a field the block does not supply shows its default in the checks.
TFileVersionInfo FromBlock(const qv::VersionBlockSpec& spec)
{
    TFileVersionInfo info;
    ReadVersionBlockInfo(qv::VersionBlock::Parse(qv::BuildVersionBlock(spec)), info);
    return info;
}

// Gives text fields and flags values that a reader which skipped a field, rather than resetting
// it, would leave behind.
TFileVersionInfo Filled()
{
    TFileVersionInfo info;
    info.FileType = "x";
    info.CompanyName = "x";
    info.FileVersion = "x";
    info.ProtocolVersion = "x";
    info.FileTypeText = "x";
    info.IsDebug = true;
    info.IsInfoInferred = true;
    return info;
}

}

TEST(ZorVersion, ReadsTheCzechVersionResourceOfAProgram)
{
    // Both image formats must give the same fields. The optional header of PE32+ is longer before
    // its data directories than that of PE32, so the way to the resource differs.
    for (const char* name : {"version-pe32.exe", "version-pe32plus.exe"}) {
        SCOPED_TRACE(name);
        TFileVersionInfo info = Filled();
        ReadFileVersionInfo(kDataDir + name, info);
        // The type text comes from the shell and varies with the machine, so only its presence and
        // a limit of 80 bytes are checked.
        EXPECT_FALSE(info.FileType.empty());
        EXPECT_LE(info.FileType.size(), 80u);
        EXPECT_EQ(info.CompanyName, Ansi("Zkušební dílna"));
        EXPECT_EQ(info.FileDescription, Ansi("Čtečka verzí"));
        EXPECT_EQ(info.FileVersion, "2.5.1.7");
        EXPECT_EQ(info.InternalName, "verze");
        // Stored under "LegalCopyright" and "OriginalFilename": keys match without regard to case.
        EXPECT_EQ(info.LegalCopyright, Ansi("© 2026 Zkušební dílna"));
        EXPECT_EQ(info.LegalTrademarks, "");
        EXPECT_EQ(info.OriginalFilename, "verze.exe");
        EXPECT_EQ(info.ProductName, Ansi("Zkouška verzí"));
        EXPECT_EQ(info.ProductVersion, "2.5");
        EXPECT_EQ(info.Comments, "");
        EXPECT_EQ(info.SpecialBuild, Ansi("zvláštní sestavení"));
        EXPECT_EQ(info.PrivateBuild, "");
        EXPECT_EQ(info.ProtocolVersion, "3");
        EXPECT_EQ(info.FileTypeText, "Application");
        // Flags 0x23 under the mask 0x3F.
        EXPECT_TRUE(info.IsDebug);
        // 0x23 is 0x01 + 0x02 + 0x20: debug, pre-release and special build. The bits 0x04
        // (patched), 0x08 (private) and 0x10 (inferred) are clear.
        EXPECT_TRUE(info.IsPreRelease);
        EXPECT_TRUE(info.IsSpecialBuild);
        EXPECT_FALSE(info.IsPrivateBuild);
        EXPECT_FALSE(info.IsPatched);
        EXPECT_FALSE(info.IsInfoInferred);
    }
}

TEST(ZorVersion, StringsAreLookedUpUnderTheFirstTranslation)
{
    // The low word is the language and the high word the code page, and the path puts the language
    // first: 0x04E20405 gives 0405, then 04e2, in lower case with leading zeros kept.
    EXPECT_EQ(VersionStringPath(0x04E20405, "FileVersion"), "\\StringFileInfo\\040504e2\\FileVersion");
    EXPECT_EQ(VersionStringPath(0x04B00409, "ProductName"), "\\StringFileInfo\\040904b0\\ProductName");

    static constexpr qv::VersionString strings[] = {{u"FileVersion", u"3.1"}, {u"Comments", u"Poznámka"}};
    qv::VersionBlockSpec spec;
    spec.Strings = strings;
    const TFileVersionInfo czech = FromBlock(spec);
    EXPECT_EQ(czech.FileVersion, "3.1");
    EXPECT_EQ(czech.Comments, Ansi("Poznámka"));

    // A table under another language than the translation names is not read; nor is any table
    // of a block without translation. The fixed information is read all the same.
    spec.TableKey = u"040904B0";
    const TFileVersionInfo otherTable = FromBlock(spec);
    EXPECT_EQ(otherTable.FileVersion, "");
    EXPECT_EQ(otherTable.FileTypeText, "Application");
    // With the foreign key taken back, the missing translation is the sole reason for the empty
    // FileVersion below.
    spec.TableKey = {};
    spec.WithTranslation = false;
    const TFileVersionInfo noTranslation = FromBlock(spec);
    EXPECT_EQ(noTranslation.FileVersion, "");
    EXPECT_EQ(noTranslation.FileTypeText, "Application");

    // Without fixed information the strings are read and the flags stay clear.
    spec.WithTranslation = true;
    spec.WithFixedInfo = false;
    // All six flags are asked for, so a clear IsDebug shows that flags come from the fixed
    // information and from nowhere else.
    spec.FileFlags = 0x3F;
    const TFileVersionInfo noFixed = FromBlock(spec);
    EXPECT_EQ(noFixed.FileVersion, "3.1");
    EXPECT_EQ(noFixed.FileTypeText, "");
    EXPECT_FALSE(noFixed.IsDebug);
}

TEST(ZorVersion, AFlagCountsOnlyWhereTheMaskHasIt)
{
    // A flag is reported when its bit is set in both numbers. In the fourth row 0x01 & 0x3E is 0,
    // so debug stays false although it is set; in the fifth 0x14 & 0x3F leaves 0x04 and 0x10,
    // patched and inferred.
    struct Case {
        uint32_t flags, mask;
        bool debug, preRelease, patched, privateBuild, inferred, special;
    } cases[] = {
        {0x3F, 0x3F, true, true, true, true, true, true},
        {0x3F, 0x00, false, false, false, false, false, false},
        {0x3F, 0x01, true, false, false, false, false, false},
        {0x01, 0x3E, false, false, false, false, false, false},
        {0x14, 0x3F, false, false, true, false, true, false},
        {0x28, 0x28, false, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << c.flags << " mask " << c.mask);
        qv::VersionBlockSpec spec;
        spec.FileFlags = c.flags;
        spec.FileFlagsMask = c.mask;
        const TFileVersionInfo info = FromBlock(spec);
        EXPECT_EQ(info.IsDebug, c.debug);
        EXPECT_EQ(info.IsPreRelease, c.preRelease);
        EXPECT_EQ(info.IsPatched, c.patched);
        EXPECT_EQ(info.IsPrivateBuild, c.privateBuild);
        EXPECT_EQ(info.IsInfoInferred, c.inferred);
        EXPECT_EQ(info.IsSpecialBuild, c.special);
    }
}

TEST(ZorVersion, FileTypeTexts)
{
    // Types 3 and 4 choose their text by subtype, and type 5 prints the subtype as eight
    // hexadecimal digits, so 0x2A becomes 0000002A. Numbers without a text, such as 3/11 or 6/0,
    // give an empty string and not "Unknown".
    struct Case {
        uint32_t type, subtype;
        const char* text;
    } cases[] = {
        {0, 7, "Unknown"},
        {1, 0, "Application"},
        {2, 3, "DLL"},
        {3, 0, "Unknown Driver"},
        {3, 1, "Printer Driver"},
        {3, 8, "InstallableDriver"},
        {3, 10, "Communications Driver"},
        {3, 11, ""},
        {4, 0, "Unknown Font"},
        {4, 3, "Truetype Font"},
        {4, 4, ""},
        {5, 0x2A, "Virtual Defice Identifier = 0000002A"},
        {5, 0xFFFFFFFF, "Virtual Defice Identifier = FFFFFFFF"},
        {6, 0, ""},
        {7, 0, "Static-link Library"},
        {8, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.subtype);
        EXPECT_EQ(FileTypeToText(c.type, c.subtype), c.text);
    }
    // Shows that the block's type and subtype arrive in the right order: 3/4 is a display driver,
    // while a swapped 4/3 would read "Truetype Font".
    qv::VersionBlockSpec spec;
    spec.FileType = 3;
    spec.FileSubtype = 4;
    EXPECT_EQ(FromBlock(spec).FileTypeText, "Display Driver");
}

TEST(ZorVersion, OurOwnExecutableShowsItsFileVersion)
{
    TFileVersionInfo info;
    ReadFileVersionInfo(QCoreApplication::applicationFilePath().toStdString(), info);
    EXPECT_EQ(info.FileVersion, "1.0.0.0");
    EXPECT_EQ(info.ProductName, "Quorvix");
    EXPECT_EQ(info.FileTypeText, "Application");
    EXPECT_EQ("Verze: " + info.FileVersion + "         ", "Verze: 1.0.0.0         ");
}

TEST(ZorVersion, FilesWithoutVersionInformationLeaveEveryFieldEmpty)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString() + "/";
    {
        std::ifstream in(kDataDir + "version-pe32plus.exe", std::ios::binary);
        const std::vector<char> image {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // The cut copy takes 3000 bytes from the vector, so a shorter image would make write()
        // read past its end.
        ASSERT_GT(image.size(), 3000u);
        // Cut inside the version resource, and with the resource's size damaged.
        std::ofstream(folder + "cut.exe", std::ios::binary).write(image.data(), 3000);
        std::vector<char> damaged = image;
        // Byte 0x3C starts the DOS header's field that points to the PE header. With another value
        // there, the PE signature is looked for in the wrong place.
        damaged[0x3C] = char(0xF0);
        std::ofstream(folder + "dos.exe", std::ios::binary).write(damaged.data(), std::streamsize(damaged.size()));
        std::ofstream(folder + "text.txt") << "not a program\n";
    }

    // A file that does not exist has no shell type either, so here the whole struct, FileType
    // included, must equal the default.
    TFileVersionInfo missing = Filled();
    ReadFileVersionInfo(folder + "missing.exe", missing);
    EXPECT_EQ(missing, TFileVersionInfo {});

    for (const std::string& path : {kDataDir + "noversion-pe32plus.exe", folder + "cut.exe", folder + "dos.exe",
             folder + "text.txt", kDataDir + "version.rc"}) {
        SCOPED_TRACE(path);
        TFileVersionInfo info = Filled();
        ReadFileVersionInfo(path, info);
        TFileVersionInfo expected;
        expected.FileType = info.FileType; // the shell may know the type of any file it sees
        EXPECT_EQ(info, expected);
    }
}
