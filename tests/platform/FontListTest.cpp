/*
 * Checks the face list behind qv::ScreenFonts() and the lookups built on it. The first two tests
 * query the list of the running system, so they pass only where DejaVu Sans is installed and the
 * Windows names they use are mapped. The last one puts a fake list in its place through a scoped
 * object, so its answers depend on the two faces it adds and not on the machine.
 */
#include "platform/FontList.h"
#include "platform/FontListTestDouble.h"
#include "platform/Graphics.h"
#include "platform/Rtl.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

bool HasCharset(const std::vector<qv::FontScriptEntry>& scripts, int charset)
{
    return std::any_of(scripts.begin(), scripts.end(), [charset](const auto& s) { return s.Charset == charset; });
}

TEST(FontList, InstalledFacesReportTheirScriptsByCoverage)
{
    qv::FontList& fonts = qv::ScreenFonts();
    const std::vector<std::string> faces = fonts.Faces();
    EXPECT_NE(std::find(faces.begin(), faces.end(), "DejaVu Sans"), faces.end());
    EXPECT_TRUE(std::none_of(faces.begin(), faces.end(), [](const std::string& f) { return f.empty() || f[0] == '@'; }));

    // Asked for in lower case although the list holds "DejaVu Sans", so the lookup must ignore
    // case.
    const std::vector<qv::FontScriptEntry> dejaVu = fonts.FaceScripts("dejavu sans");
    for (int charset : {qv::ANSI_CHARSET, qv::EASTEUROPE_CHARSET, qv::RUSSIAN_CHARSET, qv::GREEK_CHARSET,
             qv::TURKISH_CHARSET, qv::BALTIC_CHARSET}) {
        SCOPED_TRACE(charset);
        EXPECT_TRUE(HasCharset(dejaVu, charset));
    }
    EXPECT_FALSE(HasCharset(dejaVu, qv::SHIFTJIS_CHARSET)) << "DejaVu Sans has no kana";
    EXPECT_FALSE(HasCharset(dejaVu, qv::MAC_CHARSET));
    EXPECT_EQ(qv::CharsetScriptName(qv::EASTEUROPE_CHARSET), "Central European");
    EXPECT_EQ(qv::CharsetScriptName(99), "");

    // A Windows face counts through the platform face table; the symbol faces have the symbol
    // set only; an unknown face has nothing.
    EXPECT_TRUE(qv::IsFaceInstalled("Tahoma"));
    EXPECT_TRUE(qv::IsFaceInstalled("Times New Roman"));
    EXPECT_FALSE(qv::IsFaceInstalled("Small Fonts"));
    const std::vector<qv::FontScriptEntry> symbol = fonts.FaceScripts("Symbol");
    // Stops the test here on any other size, so symbol[0] below is never read from an empty
    // vector.
    ASSERT_EQ(symbol.size(), 1u);
    EXPECT_EQ(symbol[0].Charset, qv::SYMBOL_CHARSET);
    EXPECT_TRUE(fonts.FaceScripts("No Such Face").empty());
    const std::vector<qv::FontFamilyEntry> sizes = fonts.FamilyFonts("Arial");
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_TRUE(sizes[0].TrueType);
}

TEST(FontList, MappedWindowsFacesAreListedOnceInAlphabeticalOrder)
{
    const std::vector<std::string> faces = qv::ScreenFonts().Faces();
    for (const char* face : {"Arial", "Courier New", "Symbol", "Tahoma", "Times New Roman", "Wingdings"}) {
        SCOPED_TRACE(face);
        const auto found = std::find(faces.begin(), faces.end(), face);
        // Ends the test if the face is missing, since the neighbours below are reached from this
        // iterator.
        ASSERT_NE(found, faces.end());
        EXPECT_EQ(std::count(faces.begin(), faces.end(), face), 1);
        if (found != faces.begin()) {
            EXPECT_LE(qv::AnsiCompareText(*(found - 1), face), 0);
        }
        // Stricter than the check before it: a following name that compares equal fails, while a
        // preceding one passes.
        if (found + 1 != faces.end()) {
            EXPECT_GT(qv::AnsiCompareText(*(found + 1), face), 0);
        }
    }
}

TEST(FontList, FakeListMatchesWholeNamesOfAnyLength)
{
    // Two names alike in their first 31 characters stay two faces.
    const std::string longA(40, 'A');
    // 31 + 9 characters, as long as longA, so only the last nine tell the two apart.
    const std::string longB = std::string(31, 'A') + "BBBBBBBBB";
    qv::FakeFontList fake;
    fake.AddTrueTypeFace(longA, {{qv::ANSI_CHARSET, "Western"}});
    fake.AddTrueTypeFace(longB, {{qv::GREEK_CHARSET, "Greek"}});
    // Declared after the fake, so it is destroyed first and the fake outlives its use.
    qv::ScopedFontList use(fake);

    EXPECT_EQ(qv::ScreenFonts().FaceScripts(longB)[0].Charset, qv::GREEK_CHARSET);
    EXPECT_EQ(qv::ScreenFonts().FaceScripts(std::string(longA).replace(0, 1, "a"))[0].Charset, qv::ANSI_CHARSET);
    // The shared 31-character prefix is itself no face, so a partial match must find nothing.
    EXPECT_TRUE(qv::ScreenFonts().FaceScripts(longA.substr(0, 31)).empty());
    EXPECT_TRUE(qv::IsFaceInstalled(longA));
}

}
