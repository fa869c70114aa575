// The text of a printed page as its reader gets it back (pdftotext): the document's characters in
// their logical order in every script of the printing tests, in regular, bold and italic, as in
// LibreOffice's PDF of the same RTF (a Devanagari vowel sign after its letter, an Arabic shadda
// kept with its letters, the Persian zero-width non-joiner kept, a bracket of a right-to-left line as
// typed, a character that no face draws as itself, a face drawn in synthetic bold once).
#include "UserWindow.h"

namespace {

// A paragraph of the document: its text and whether it reads right to left.
struct PrintedLine {
    const char* Text;
    bool RightToLeft;
};

const PrintedLine Lines[] = {
    // A vowel sign drawn before its letter, conjuncts, and the vowel sign of a conjunct.
    {"निर्दिष्ट किया नमस्ते।", false},
    // A shadda over a letter.
    {"شدّة مرحبا", true},
    // A zero-width non-joiner between letters that would join.
    {"می‌خواهم کتاب‌ها", true},
    // Brackets of a right-to-left line, drawn mirrored.
    {"שלום (עולם) סוף", true},
    // Bengali vowel signs drawn before and around their letters.
    {"নমস্কার কোথায়।", false},
    // Chinese and Japanese, whose faces have no italic.
    {"中文汉字 日本語の入力", false},
    // Marks above and below Thai letters.
    {"สวัสดี ที่ครับ", false},
    // An emoji of the emoji face, and one of a later version of Unicode that no face draws.
    {"Emoji \U0001F4A9 \U0001FAD0 end", false},
};

// The lines in 12-point Arial in a style ("", "\\b " or "\\i ").
std::string LinesRtf(const char* style)
{
    std::string rtf = "{\\rtf1\\ansi\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\n";
    for (const PrintedLine& line : Lines) {
        rtf += std::string("\\pard\\plain\\f0\\fs24") + (line.RightToLeft ? "\\rtlpar\\qr\\rtlch " : "\\ltrpar ") + "{"
            + style;
        for (const char16_t c : QString::fromUtf8(line.Text).toStdU16String()) {
            if (c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}')
                rtf += char(c);
            else
                rtf += "\\u" + std::to_string(int(std::int16_t(c))) + "?";
        }
        rtf += "}\\par\n";
    }
    return rtf + "}";
}

struct UserPrintedText : UserWindow {};

} // namespace

TEST_F(UserPrintedText, EveryScriptReadsBackInItsOrderInRegularBoldAndItalic)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    QStringList expected;
    for (const PrintedLine& line : Lines)
        expected << QString::fromUtf8(line.Text);
    expected.sort();
    OpenPublication();
    // Each style in a document of its own: a face drawn in synthetic bold is then printed in
    // no other style.
    for (const char* style : {"", "\\b ", "\\i "}) {
        SCOPED_TRACE(style);
        const QString path = PathOf("scripts.rtf");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string rtf = LinesRtf(style);
        file.write(rtf.data(), qint64(rtf.size()));
        file.close();
        dialogs.ChooseNextFile(path.toStdString(), OpenEntryOf(ffiRTF));
        ClickToolButtonOf(window.framePublic->rvActionOpen1);
        ASSERT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
        ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);

        // The page's lines as pdftotext reads them, without the marks of direction it adds and
        // the page number above them. It may read the lines that stand at the right margin
        // after those at the left: their order is left aside.
        QStringList printed;
        for (QString line : QString::fromStdString(PrintedText({})).split('\n')) {
            line.remove(QRegularExpression("[\u200E\u200F\u202A-\u202E]"));
            if (!line.trimmed().isEmpty() && line.trimmed() != "-1-")
                printed << line.trimmed();
        }
        printed.sort();
        // pdftotext sets the characters that a span of glyphs stands for from left to right
        // unless all are right-to-left letters, so an Arabic mark read with its letter comes
        // before it; LibreOffice's PDF reads so too where its mark glyph advances nothing. The
        // marks are compared apart.
        const QRegularExpression arabicMarks("[\u064B-\u065F\u0670]");
        auto marksOf = [&](const QStringList& lines) {
            QString marks;
            for (const QString& line : lines)
                for (const QChar c : line)
                    if (arabicMarks.match(QString(c)).hasMatch())
                        marks += c;
            return marks.toStdString();
        };
        EXPECT_EQ(marksOf(printed), marksOf(expected));
        EXPECT_EQ(printed.join('\n').remove(arabicMarks).toStdString(), QStringList(expected).join('\n').remove(arabicMarks).toStdString());
    }
}
