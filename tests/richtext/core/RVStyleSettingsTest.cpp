/*
 * Checks that styles survive being written to settings, a store of text keys and values grouped in
 * sections, and read back. A style writes its properties through a key template whose %s is
 * replaced by the property name, and reading with the same section and template fills a fresh
 * object. The tests look at the stored text as well as the object read back, because a mistake
 * made alike in writing and reading would cancel out.
 */
#include "richtext/core/RVStyle.h"

#include <gtest/gtest.h>

TEST(RVStyleSettings, LongTextsInPieces)
{
    TRVMemorySettings settings;
    const std::string text = std::string(500, 'a') + std::string(500, 'b') + "c";
    RVWriteLongString(settings, "S", "Picture", text);
    auto& section = settings.Section("S");
    // 1001 characters make pieces of 500, 500 and 1. The size is checked first, since looking up a
    // missing key with [] would add it.
    EXPECT_EQ(section.size(), 3u);
    EXPECT_EQ(section["Picture_0"], std::string(500, 'a'));
    EXPECT_EQ(section["Picture_2"], "c");
    EXPECT_EQ(RVReadLongString(settings, "S", "Picture"), text);

    // Exactly 500 characters fill one piece, with no empty piece after it.
    RVWriteLongString(settings, "T", "X", std::string(500, 'x'));
    EXPECT_EQ(settings.Section("T").size(), 1u);
    RVWriteLongString(settings, "U", "X", "");
    EXPECT_TRUE(settings.Section("U").empty());
}

TEST(RVStyleSettings, FontAsText)
{
    qv::TFont font;
    font.Name = "Arial";
    font.Height = -13;
    font.Style = qv::fsBold | qv::fsStrikeOut;
    font.Color = qv::clRed;
    font.Charset = 238;
    EXPECT_EQ(RVFontToString(font), "Arial,-13,BS,0,clRed,238");
    qv::TFont read;
    // Style letters are written in upper case but read in either case; the fourth field is the
    // pitch, here 2 for fixed.
    RVStringToFont("Tahoma,-11,iu,2,clBtnFace,204", read);
    EXPECT_EQ(read.Name, "Tahoma");
    EXPECT_EQ(read.Height, -11);
    EXPECT_EQ(read.Style, qv::fsItalic | qv::fsUnderline);
    EXPECT_EQ(read.Pitch, qv::fpFixed);
    EXPECT_EQ(read.Color, qv::clBtnFace);
    EXPECT_EQ(read.Charset, 204);
    RVStringToFont("Courier,20", read); // missing fields leave the font as it was
    EXPECT_EQ(read.Name, "Courier");
    EXPECT_EQ(read.Height, 20);
    EXPECT_EQ(read.Charset, 204);
}

TEST(RVStyleSettings, TextStyleKeys)
{
    TRVMemorySettings settings;
    TFontInfo style;
    style.SetStyleName("Link");
    style.Jump = true;
    style.Style = qv::fsBold;
    style.Protection = rvprStickToTop | rvprModifyProtect; // only bits 0 to 9 are stored
    style.Unicode = true;
    // The template turns a property such as Bold into the key Text0Bold, so several styles can
    // share a section.
    style.SaveToSettings(settings, "Styles", "Text0%s");
    auto& keys = settings.Section("Styles");
    EXPECT_EQ(keys["Text0StyleName"], "Link");
    EXPECT_EQ(keys["Text0Name"], "Arial");
    EXPECT_EQ(keys["Text0Jump"], "Yes");
    EXPECT_EQ(keys["Text0Bold"], "Yes");
    EXPECT_EQ(keys["Text0Protection"], "4");
    EXPECT_EQ(keys["Text0Unicode"], "Yes");
    // Properties left at their defaults are not written. count is used because [] would create the
    // key it looks for.
    EXPECT_EQ(keys.count("Text0Size"), 0u);
    EXPECT_EQ(keys.count("Text0Italic"), 0u);
    EXPECT_EQ(keys.count("Text0BaseStyleNo"), 0u);

    TFontInfo read;
    // The last two arguments are defaults for the jump flag and its cursor; the saved link ends up
    // with crJump, not 7.
    read.LoadFromSettings(settings, "Styles", "Text0%s", false, 7);
    EXPECT_EQ(read.StyleName(), "Link");
    EXPECT_TRUE(read.Jump);
    EXPECT_EQ(read.JumpCursor, crJump);
    EXPECT_EQ(read.Style, qv::fsBold);
    EXPECT_EQ(read.Protection, rvprModifyProtect);
    EXPECT_TRUE(read.Unicode);

    TRVMemorySettings empty;
    // With just this key stored, the style gets its protection from it, written in lower case
    // here, and the name, jump flag and cursor from the defaults.
    empty.WriteString("S", "SingleSymbols", "yes");
    TFontInfo fallback;
    fallback.LoadFromSettings(empty, "S", "%s", true, 55);
    EXPECT_EQ(fallback.StyleName(), "Font Style");
    EXPECT_TRUE(fallback.Jump);
    EXPECT_EQ(fallback.JumpCursor, 55);
    EXPECT_EQ(fallback.Protection, rvprStyleProtect | rvprDoNotAutoSwitch);
}

TEST(RVStyleSettings, ParagraphAndListStylesRoundTrip)
{
    TRVMemorySettings settings;
    TParaInfo para;
    para.Alignment = rvaJustify;
    para.LeftIndent = 12;
    para.Options = rvpaoKeepWithNext | rvpaoWidowOrphanControl;
    para.Border.Style = rvbTriple;
    para.Border.VisibleBorders.Left = false;
    para.Border.BorderOffsets.Top = 3;
    para.Background.Color = qv::clYellow;
    TRVTabInfo& tab = para.Tabs.Add();
    tab.SetPosition(90);
    tab.Leader = ".";
    para.NextParaNo = 1;
    para.SaveToSettings(settings, "P", "%s");
    EXPECT_EQ(settings.Section("P")["BorderVisibleLeft"], "No");
    EXPECT_EQ(settings.Section("P")["BorderOffsetsTop"], "3");
    EXPECT_EQ(settings.Section("P")["TabTabCount"], "1");
    EXPECT_EQ(settings.Section("P")["TabTabPos0"], "90");

    TParaInfo read;
    read.LoadFromSettings(settings, "P", "%s");
    // Cleared in the original too, so that the comparison covers exactly what a round trip keeps.
    para.Options &= ~rvpaoWidowOrphanControl; // not stored
    EXPECT_TRUE(read.IsEqualTo(para, false, false));

    TRVListInfo list;
    list.SetLstID(1234);
    TRVListLevel& level = list.Levels.Add();
    level.ListType = rvlstUpperAlpha;
    // The string is stored as hex digits of its bytes, low byte first: 0x2022 becomes 22 20.
    level.FormatStringW = std::u16string(1, char16_t(0x2022));
    level.Font().Style = qv::fsBold;
    level.Options = rvloContinuous;
    // This level is not asked for its font, so it has none, and loading must not create one.
    list.Levels.Add();
    list.SaveToSettings(settings, "L", "List%s");
    EXPECT_EQ(settings.Section("L")["ListLvlFormatStringW0"], "2220");
    TRVListInfo readList;
    readList.LoadFromSettings(settings, "L", "List%s");
    EXPECT_EQ(readList.LstIDValue(), 1234);
    EXPECT_TRUE(readList.IsEqualTo(list, false, false));
    EXPECT_EQ(readList.Levels[1].FontOrNull(), nullptr);
}
