// Text in a script that no installed face may have, as a user meets it: an RTF file opened in the
// publication through the open dialog, shown on the screen and printed to PDF.
#include "UserWindow.h"

#include "richtext/ui/ZozaRizaActions_Files.h"
#include "richtext/ui/ZozaRizaActions_Print.h"

#include <algorithm>

namespace {

struct UserFontFallback : UserWindow {
    // The columns of the image that hold dark pixels: from the first to the last.
    static std::pair<int, int> InkColumns(const QImage& image)
    {
        int first = image.width(), last = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
        return {first, last};
    }
};

TEST_F(UserFontFallback, HindiInArialOpensShowsAndPrints)
{
    // "Hindi " and a Hindi word of six letters and marks in Arial, which has none of them.
    const std::string path = std::string(QV_TEST_DATA) + "/app/publication/hindi-without-a-face.rtf";
    OpenPublication();
    dialogs.ChooseNextFile(path, OpenEntryOf(ffiRTF));
    ClickToolButtonOf(window.framePublic->rvActionOpen1);
    ASSERT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;

    // On the screen: the Latin word and, after it, the Hindi word, in a face that has it or as
    // the missing-glyph boxes of Arial; the picture stays the same when painted again.
    const QImage shown = PublicationOnScreen();
    EXPECT_EQ(shown, PublicationRepainted());
    const auto [left, right] = InkColumns(shown);
    ASSERT_LT(left, right) << "nothing is on the screen";
    // "Hindi" at 12 points is under 40 pixels wide; the six characters after it take more.
    EXPECT_GT(right - left, 60);

    // On paper: the Latin word as text, and the Hindi word drawn after it on the same line.
    ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
    if (QStandardPaths::findExecutable("pdftotext").isEmpty() || QStandardPaths::findExecutable("pdftoppm").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    // The Latin word's own box: where a face has Devanagari, the Hindi word is text on the line
    // too.
    const std::vector<PdfWord> words = ReadPdfWords(QString::fromStdString(printer.PdfPath));
    const auto hindi = std::find_if(words.begin(), words.end(), [](const PdfWord& w) { return w.Text == "Hindi"; });
    ASSERT_NE(hindi, words.end()) << "the text was not printed";
    // The page at 72 pixels per inch: one pixel a point, as pdftotext counts.
    const QString prefix = PathOf("page");
    Run("pdftoppm", {"-r", "72", "-f", "1", "-l", "1", "-png", "-singlefile", QString::fromStdString(printer.PdfPath), prefix});
    const QImage page(prefix + ".png");
    ASSERT_FALSE(page.isNull()) << "pdftoppm gave no page";
    const QRect band(int(hindi->XMax) + 2, int(hindi->YMin), page.width() / 2, int(hindi->YMax - hindi->YMin) + 1);
    const auto [first, last] = InkColumns(page.copy(band));
    ASSERT_LT(first, last) << "nothing is printed after the Latin word";
    // Six characters (or their boxes, each some two-thirds as wide as a Latin letter).
    EXPECT_GT(last - first, int(hindi->XMax - hindi->XMin) / 2);
}

} // namespace
