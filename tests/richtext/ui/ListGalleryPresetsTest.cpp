/*
 * Checks the ready-made list styles that fill the bullet and numbering galleries. Each test has
 * one fill function add its presets to the list styles of an empty style sheet, then compares each
 * list level by level with a table written out by hand. The tables are the specification: a
 * deliberate change to a preset has to be made in the matching row too. Presets are named from "1"
 * upwards but indexed from 0, so style "7" is lists[6].
 */
#include "richtext/ui/ListGalleryRVFrm.h"

#include "platform/Bitmap.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVStyle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a one-character string from a code, which keeps symbol font characters above 127 out of
// the source text.
std::string Byte(int code) { return std::string(1, char(code)); }

TEST(GalleryPresets, BulletedPresetsHoldTheirCharactersFontsAndIndents)
{
    TRVStyle sheet;
    FillGalleryBulletPresets(sheet.ListStyles());
    TRVListInfos& lists = sheet.ListStyles();
    ASSERT_EQ(lists.Count(), 7);

    const std::string W = "Wingdings", S = "Symbol", C = "Courier New";
    struct Case {
        std::vector<std::string> faces;
        std::vector<std::string> characters;
    };
    const std::vector<std::string> faces3 = {W, W, S, C, W, S, C, W, S};
    // The characters of levels 1 to 8, shared by three presets that differ in their first bullet.
    // withFirst puts that bullet in front, which gives the nine entries the loop reads.
    const std::vector<std::string> tail3 = {Byte(0xA7), Byte(0xB7), "o", Byte(0xA7), Byte(0xB7), "o", Byte(0xA7), Byte(0xB7)};
    const auto withFirst = [&](std::string first) {
        std::vector<std::string> characters{std::move(first)};
        characters.insert(characters.end(), tail3.begin(), tail3.end());
        return characters;
    };
    std::vector<std::string> faces5 = faces3;
    // This preset uses the face "Courier" at level 6, where the others have "Courier New". The
    // charset check below accepts both, because it tests only the start of the name.
    faces5[6] = "Courier";
    const Case cases[] = {
        {{W, W, W, S, S, W, W, S, S},
            {"v", Byte(0xD8), Byte(0xA7), Byte(0xB7), Byte(0xA8), Byte(0xD8), Byte(0xA7), Byte(0xB7), Byte(0xA8)}},
        {{S, C, W, S, C, W, S, C, W},
            {Byte(0xB7), "o", Byte(0xA7), Byte(0xB7), "o", Byte(0xA7), Byte(0xB7), "o", Byte(0xA7)}},
        {faces3, withFirst("q")},
        {faces3, withFirst(Byte(0xFC))},
        {faces5, withFirst(Byte(0xD8))},
    };
    for (int preset = 0; preset < 5; ++preset) {
        SCOPED_TRACE(preset + 1);
        const TRVListInfo& list = lists[preset];
        EXPECT_EQ(list.StyleName(), std::to_string(preset + 1));
        EXPECT_TRUE(list.OneLevelPreview);
        ASSERT_EQ(list.Levels.Count(), 9);
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            const TRVListLevel& level = list.Levels[i];
            EXPECT_EQ(level.ListType, rvlstBullet);
            EXPECT_EQ(level.FormatString, cases[preset].characters[size_t(i)]);
            ASSERT_NE(level.FontOrNull(), nullptr);
            const qv::TFont& font = *level.FontOrNull();
            EXPECT_EQ(font.Name, cases[preset].faces[size_t(i)]);
            EXPECT_EQ(font.Charset, font.Name.starts_with("Courier") ? qv::ANSI_CHARSET : qv::SYMBOL_CHARSET);
            // A negative height measures the characters without their internal leading. At 96 dots
            // per inch, 12 points are 12 * 96 / 72 = 16 pixels, so this agrees with the size
            // checked next.
            EXPECT_EQ(font.Height, -16);
            EXPECT_EQ(font.GetSize(), 12);
            // The marker moves 48 pixels per level and the text starts 24 after it: at level 2 the
            // marker is at 96 and the text at 120.
            EXPECT_EQ(level.LeftIndent, 24 + 48 * i);
            EXPECT_EQ(level.MarkerIndent, 48 * i);
            EXPECT_EQ(level.FirstIndent, 0);
            // Only the second level of the fifth preset has legal style numbering on. Comparing
            // both ways also catches the option turning up anywhere else.
            EXPECT_EQ(bool(level.Options & rvloLegalStyleNumbering), preset == 4 && i == 1);
        }
    }

    // Picture bullets: three coloured arrowheads on white, then gems and pages on magenta.
    struct Picture {
        // The preset is counted from 1, as in the style name, and the level from 0. That is why
        // the lookup below subtracts 1 from the preset alone.
        int preset;
        int level;
        int size;
        int left;
        int marker;
        qv::TColor background;
        qv::TColor centre;
    };
    // The indents of preset 7 do not simply grow with the level: levels 1 and 2 both have their
    // text at 72. Levels 4 and 5 have no row here; only the level count covers them.
    const Picture pictures[] = {
        {6, 0, 11, 24, 0, qv::clWhite, qv::clGreen},
        {6, 1, 11, 72, 48, qv::clWhite, qv::RGB(255, 128, 0)},
        {6, 2, 11, 120, 96, qv::clWhite, qv::clBlue},
        {7, 0, 16, 24, 0, qv::clFuchsia, qv::clPurple},
        {7, 1, 16, 72, 48, qv::clFuchsia, qv::clWhite},
        {7, 2, 16, 72, 48, qv::clFuchsia, qv::clPurple},
        {7, 3, 16, 120, 96, qv::clFuchsia, qv::clWhite},
        {7, 6, 16, 168, 144, qv::clFuchsia, qv::clPurple},
        {7, 7, 16, 216, 192, qv::clFuchsia, qv::clWhite},
    };
    EXPECT_EQ(lists[5].Levels.Count(), 3);
    EXPECT_EQ(lists[6].Levels.Count(), 8);
    for (const Picture& p : pictures) {
        SCOPED_TRACE(testing::Message() << p.preset << "/" << p.level);
        const TRVListInfo& list = lists[p.preset - 1];
        EXPECT_EQ(list.StyleName(), std::to_string(p.preset));
        EXPECT_TRUE(list.OneLevelPreview);
        const TRVListLevel& level = list.Levels[p.level];
        EXPECT_EQ(level.ListType, rvlstPicture);
        EXPECT_EQ(level.LeftIndent, p.left);
        EXPECT_EQ(level.MarkerIndent, p.marker);
        EXPECT_EQ(level.FirstIndent, 0);
        ASSERT_TRUE(level.HasPicture());
        const qv::Bitmap bitmap = level.Picture()->ToBitmap();
        EXPECT_EQ(bitmap.Width(), p.size);
        EXPECT_EQ(bitmap.Height(), p.size);
        EXPECT_EQ(bitmap.GetPixel(0, p.size - 1), p.background) << "left out when drawn";
        // The sample point sits just left of the middle: (4, 5) in an 11 pixel picture and (7, 8)
        // in a 16 pixel one.
        EXPECT_EQ(bitmap.GetPixel(p.size / 2 - 1, p.size / 2), p.centre);
    }
}

TEST(GalleryPresets, NumberedPresetsHoldTheirKindsFormatsAndIndents)
{
    TRVStyle sheet;
    FillGalleryNumberPresets(sheet.ListStyles());
    TRVListInfos& lists = sheet.ListStyles();
    ASSERT_EQ(lists.Count(), 7);

    // Short names keep the table of types below narrow enough to compare with the formats column
    // by column.
    constexpr TRVListType D = rvlstDecimal, a = rvlstLowerAlpha, A = rvlstUpperAlpha, i_ = rvlstLowerRoman,
                          I = rvlstUpperRoman;
    struct Case {
        bool oneLevelPreview;
        bool hanging;  // text at 48i with a first line 24 further, else text at 24 + 48i
        TRVListType types[9];
        const char* formats[9];
    };
    // The number in each placeholder is the level whose counter it shows, counted from 0. The
    // first preset chains all levels down to its own, so counters 2 and 3 read "2.3." at level 1;
    // the others show the counter of their own level only.
    const Case cases[] = {
        {false, false, {D, D, D, D, D, D, D, D, D},
            {"%0:s.", "%0:s.%1:s.", "%0:s.%1:s.%2:s.", "%0:s.%1:s.%2:s.%3:s.", "%0:s.%1:s.%2:s.%3:s.%4:s.",
                "%0:s.%1:s.%2:s.%3:s.%4:s.%5:s.", "%0:s.%1:s.%2:s.%3:s.%4:s.%5:s.%6:s.",
                "%0:s.%1:s.%2:s.%3:s.%4:s.%5:s.%6:s.%7:s.", "%0:s.%1:s.%2:s.%3:s.%4:s.%5:s.%6:s.%7:s.%8:s."}},
        {true, false, {D, D, D, D, D, D, D, D, D},
            {"%0:s.", "%1:s.", "%2:s.", "%3:s.", "%4:s.", "%5:s.", "%6:s.", "%7:s.", "%8:s."}},
        {true, true, {D, D, D, D, D, D, D, D, D},
            {"%0:s.", "%1:s.", "%2:s.", "%3:s.", "%4:s.", "%5:s.", "%6:s.", "%7:s.", "%8:s."}},
        {false, false, {D, a, i_, D, a, i_, D, a, i_},
            {"%0:s)", "%1:s)", "%2:s)", "(%3:s)", "(%4:s)", "(%5:s)", "%6:s.", "%7:s.", "%8:s."}},
        {false, true, {I, A, D, a, D, a, i_, a, i_},
            {"%0:s.", "%1:s.", "%2:s.", "%3:s)", "(%4:s)", "(%5:s)", "(%6:s)", "(%7:s)", "(%8:s)"}},
        {true, false, {a, a, a, a, a, a, a, a, a},
            {"%0:s)", "%1:s)", "%2:s)", "%3:s)", "%4:s)", "%5:s)", "%6:s)", "%7:s)", "%8:s)"}},
        {true, false, {D, D, D, D, D, D, D, D, D},
            {"%0:s)", "%1:s)", "%2:s)", "%3:s)", "%4:s)", "%5:s)", "%6:s)", "%7:s)", "%8:s)"}},
    };
    // An untouched level supplies the expected values for settings the presets should leave alone,
    // so these checks follow the class defaults if those change.
    const TRVListLevel defaults;
    for (int preset = 0; preset < 7; ++preset) {
        SCOPED_TRACE(preset + 1);
        const Case& c = cases[preset];
        const TRVListInfo& list = lists[preset];
        EXPECT_EQ(list.StyleName(), std::to_string(preset + 1));
        EXPECT_EQ(list.OneLevelPreview, c.oneLevelPreview);
        ASSERT_EQ(list.Levels.Count(), 9);
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            const TRVListLevel& level = list.Levels[i];
            EXPECT_EQ(level.ListType, c.types[i]);
            EXPECT_EQ(level.FormatString, c.formats[i]);
            // Both layouts start the first line at the same place. At level 2, hanging gives 96 +
            // 24 = 120 and the other gives 120 + 0; they differ in where the following lines
            // begin.
            EXPECT_EQ(level.LeftIndent, c.hanging ? 48 * i : 24 + 48 * i);
            EXPECT_EQ(level.FirstIndent, c.hanging ? 24 : 0);
            EXPECT_EQ(level.MarkerIndent, 48 * i);
            ASSERT_NE(level.FontOrNull(), nullptr);
            EXPECT_EQ(level.FontOrNull()->Name, "Arial");
            EXPECT_EQ(level.FontOrNull()->Height, -13);
            EXPECT_EQ(level.FontOrNull()->Charset, qv::DEFAULT_CHARSET);
            // The legal style bit is expected on top of the default options, and only at the
            // second level of the sixth preset.
            const TRVListLevelOptions legal = preset == 5 && i == 1 ? rvloLegalStyleNumbering : 0;
            EXPECT_EQ(level.Options, defaults.Options | legal);
            EXPECT_EQ(level.StartFrom, defaults.StartFrom);
            EXPECT_EQ(level.MarkerAlignment, defaults.MarkerAlignment);
        }
    }
}

}
