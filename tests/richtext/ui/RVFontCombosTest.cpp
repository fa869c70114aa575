/*
 * Tests the three combo boxes for font face, size and script against a fake font list instead of
 * the fonts installed on the machine. The fixture fills the list and puts it in use before a test
 * creates its boxes. Setting a font name refills the size and script boxes, tries to keep the
 * current choice and raises OnClick once; an empty name clears them silently.
 */
#include "richtext/ui/RVFontCombos.h"

#include "RVWidgetTestSupport.h"
#include "platform/FontListTestDouble.h"
#include "platform/Graphics.h"

#include <gtest/gtest.h>

namespace {

QStringList ItemsOf(const QComboBox& box)
{
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items.push_back(box.itemText(i));
    return items;
}

// Faces: a scalable one with three scripts (one doubled, one Macintosh), a bitmap one and a
// face with a 40-character name.
class FontBoxes : public testing::Test {
protected:
    // The last two plain names, one starting with @ and one empty, are there to be left out of the
    // face box.
    FontBoxes()
    {
        fonts.AddTrueTypeFace("Outline", {{qv::RUSSIAN_CHARSET, "Cyrillic"}, {qv::ANSI_CHARSET, "Western"},
                                             {qv::MAC_CHARSET, "Mac"}, {qv::EASTEUROPE_CHARSET, "Central European"},
                                             {qv::ANSI_CHARSET, "Western again"}});
        // Cell heights giving 8, 10, 10 and 12 points at 96 pixels per inch.
        fonts.AddBitmapFace("Raster", {{false, 13, 2}, {false, 16, 3}, {false, 13, 0}, {false, 19, 3}},
            {{qv::ANSI_CHARSET, "Western"}});
        fonts.AddListedName("@Vertical");
        fonts.AddListedName("");
        fonts.AddTrueTypeFace(longName, {{qv::GREEK_CHARSET, "Greek"}});
    }
    // The order of these members matters: the name and the list must exist before the constructor
    // body fills the list, and the scope that puts the list in use is destroyed before the list
    // itself.
    const std::string longName = std::string(35, 'L') + "Face5";
    qv::FakeFontList fonts;
    qv::ScopedFontList use{fonts};
};

TEST_F(FontBoxes, FaceBoxListsTheScreensFacesWithoutVerticalOnes)
{
    TRVFontComboBox box;
    EXPECT_EQ(ItemsOf(box), (QStringList{"Outline", "Raster", QString::fromStdString(longName)}));
}

TEST_F(FontBoxes, SizeBoxListsStandardOrBitmapSizes)
{
    // A scalable font has no sizes of its own and gets the 16 standard ones.
    EXPECT_EQ(FontSizeItems({{true, 0, 0}}, 96).size(), 16u);
    TRVFontSizeComboBox box;
    box.setEditable(true);
    int clicks = 0;
    box.OnClick = [&] { ++clicks; };
    // The typed text is set before the face, so that the refill has a size to look for; "12" is
    // then found at index 4.
    box.setEditText("12");
    box.SetFontName("Outline");
    EXPECT_EQ(ItemsOf(box), (QStringList{"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36",
                                 "48", "72"}));
    EXPECT_EQ(box.currentIndex(), 4);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(box.LogPixelsY, 96);

    box.setEditText("13");
    box.SetFontName("Raster");
    // The second number less the third gives 11, 13, 13 and 16 pixels; times 72 / 96 and rounded,
    // that is 8, 10, 10 and 12 points. The repeated 10 is listed once.
    EXPECT_EQ(ItemsOf(box), (QStringList{"8", "10", "12"}));
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(box.currentText(), "13") << "the typed size stays";
    EXPECT_EQ(clicks, 2);

    box.SetFontName("");
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(clicks, 2) << "an empty face raises no click";
}

TEST_F(FontBoxes, SizeBoxTakesDigitsOnly)
{
    struct Case {
        char16_t key;
        bool valid;
    };
    // Besides digits, the control characters 8, 27 and 127 pass, since editing needs them; 13 does
    // not.
    for (const Case& c : {Case{u'1', true}, Case{u'9', true}, Case{u'.', false}, Case{u'a', false}, Case{u' ', false},
             Case{13, false}, Case{8, true}, Case{27, true}, Case{127, true}}) {
        SCOPED_TRACE(int(c.key));
        EXPECT_EQ(TRVFontSizeComboBox::IsValidChar(c.key), c.valid);
    }
    TRVFontSizeComboBox box;
    box.setEditable(true);
    TypeText(&box, "1a2. \r");
    EXPECT_EQ(box.currentText(), "12");
}

TEST_F(FontBoxes, ScriptBoxSortsKeepsTheCharsetAndEndsWithTheDefault)
{
    TRVFontCharsetComboBox box;
    // Set before the first face, while there is nothing to refill, so the click count starts with
    // SetFontName.
    box.SetAddDefaultCharset(true);
    int clicks = 0;
    box.OnClick = [&] { ++clicks; };
    box.SetFontName("Outline");
    // The scripts are sorted by name and the doubled one appears once. The default entry is added
    // after sorting and stays last.
    EXPECT_EQ(ItemsOf(box), (QStringList{"Central European", "Cyrillic", "Western", "(Default)"}));
    EXPECT_EQ(box.Charsets(3), qv::DEFAULT_CHARSET);
    EXPECT_EQ(box.IndexOfCharset(qv::MAC_CHARSET), -1) << "the Macintosh set is never listed";
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(clicks, 1);

    // Selecting by index raises no click, as the total of 3 below shows: one for each of the three
    // faces. In the next face Western moves from index 2 to 0, so the selection follows the
    // charset, not the position.
    box.setCurrentIndex(box.IndexOfCharset(qv::ANSI_CHARSET));
    box.SetFontName("Raster");
    EXPECT_EQ(box.Charsets(box.currentIndex()), qv::ANSI_CHARSET) << "a charset the new face has stays selected";
    box.SetFontName(QString::fromStdString(longName));
    EXPECT_EQ(box.currentText(), "Greek") << "else the first script";
    EXPECT_EQ(box.Charsets(0), qv::GREEK_CHARSET) << "a 40-character face name matches whole";

    box.SetAddDefaultCharset(true);
    EXPECT_EQ(clicks, 3) << "an unchanged AddDefaultCharset does not refill";
    box.SetFontName("");
    EXPECT_EQ(box.count(), 0);
    EXPECT_EQ(clicks, 3);
}

TEST_F(FontBoxes, RefillAsksAboutOneFaceOnly)
{
    TRVFontCharsetComboBox scripts;
    TRVFontSizeComboBox sizes;
    // Taken after the boxes exist, so that queries made while they were constructed do not count.
    const int before = fonts.FaceListQueries();
    scripts.SetFontName("Outline");
    sizes.SetFontName("Outline");
    // One query for each SetFontName.
    EXPECT_EQ(fonts.FaceQueries(), 2);
    EXPECT_EQ(fonts.FaceListQueries(), before) << "no walk over the whole face list";
}

}
