// The text of a printed page as its reader gets it back (pdftotext): the document's characters in
// their logical order in every script of the printing tests, in regular, bold and italic, as in
// LibreOffice's PDF of the same RTF (a Devanagari vowel sign after its letter, an Arabic shadda
// after its letter, the Persian zero-width non-joiner kept, a bracket of a right-to-left line as
// typed, a character that no face draws as itself, a face drawn in synthetic bold once, a letter
// drawn alone after a cluster that holds it, no blank inside a word).
#include "UserWindow.h"

#include "platform/CodePage.h"
#include "richtext/ui/ListGalleryRVFrm.h"
#include "richtext/ui/ParaListRVFrm.h"

#include <cstdio>

namespace {

// A paragraph of the document: its text and whether it reads right to left.
struct PrintedLine {
    const char* Text;
    bool RightToLeft;
};

const PrintedLine Lines[] = {
    // A vowel sign drawn before its letter, conjuncts, and the vowel sign of a conjunct.
    {"निर्दिष्ट किया नमस्ते।", false},
    // Vowel signs and a virama drawn over and under their letters.
    {"सॉकेट अधिकृत कृष्ण", false},
    // A shadda over a letter, and lam with alef drawn as one glyph.
    {"شدّة مرحبا محمّد تعذّر الأقصى", true},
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

// Each line, and after it its first word followed by each letter of the line alone, in
// 12-point Arial in a style ("", "\\b " or "\\i "). A letter alone is drawn by the glyph it
// has inside the line's clusters (a line of letters alone only would read without its blanks:
// pdftotext takes evenly spaced letters for a letter-spaced word).
std::vector<PrintedLine> WithLettersAlone()
{
    std::vector<PrintedLine> lines;
    static std::vector<std::string> alone;
    alone.clear();
    alone.reserve(std::size(Lines));
    for (const PrintedLine& line : Lines) {
        lines.push_back(line);
        const QString text = QString::fromUtf8(line.Text);
        QString letters = text.section(' ', 0, 0);
        for (const char32_t c : text.toUcs4())
            if (QChar::isLetter(c) && !letters.split(' ').contains(QString::fromUcs4(&c, 1)))
                letters += ' ' + QString::fromUcs4(&c, 1);
        alone.push_back(letters.toStdString());
    }
    for (size_t i = 0; i < alone.size(); ++i)
        lines.push_back({alone[i].c_str(), Lines[i].RightToLeft});
    return lines;
}

std::string LinesRtf(const std::vector<PrintedLine>& lines, const char* style)
{
    std::string rtf = "{\\rtf1\\ansi\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\n";
    for (const PrintedLine& line : lines) {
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

struct UserPrintedText : UserWindow {
    // Writes the RTF into a file, opens it with the Open dialog and prints it with Quick Print:
    // the page's lines as pdftotext reads them, trimmed, without the marks of direction it adds
    // and without the page number.
    QStringList OpenAndPrint(const std::string& rtf, const char* name)
    {
        const QString path = PathOf(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            ADD_FAILURE() << "cannot write " << path.toStdString();
            return {};
        }
        file.write(rtf.data(), qint64(rtf.size()));
        file.close();
        dialogs.ChooseNextFile(path.toStdString(), OpenEntryOf(ffiRTF));
        ClickToolButtonOf(window.framePublic->rvActionOpen1);
        if (!dialogs.Boxes().empty()) {
            ADD_FAILURE() << dialogs.Boxes().front().text;
            return {};
        }
        ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
        QStringList printed;
        for (QString line : QString::fromStdString(PrintedText({})).split('\n')) {
            line.remove(QRegularExpression("[\u200E\u200F\u202A-\u202E]"));
            line = line.trimmed();
            if (!line.isEmpty() && line != "-1-")
                printed << line;
        }
        return printed;
    }
};

} // namespace

TEST_F(UserPrintedText, EveryScriptReadsBackInItsOrderInRegularBoldAndItalic)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    const std::vector<PrintedLine> lines = WithLettersAlone();
    QStringList expected;
    for (const PrintedLine& line : lines)
        expected << QString::fromUtf8(line.Text);
    expected.sort();
    OpenPublication();
    // Each style in a document of its own: a face drawn in synthetic bold is then printed in
    // no other style.
    for (const char* style : {"", "\\b ", "\\i "}) {
        SCOPED_TRACE(style);
        // It may read the lines that stand at the right margin after those at the left: their
        // order is left aside.
        QStringList printed = OpenAndPrint(LinesRtf(lines, style), "scripts.rtf");
        printed.sort();
        EXPECT_EQ(printed.join('\n').toStdString(), expected.join('\n').toStdString());
    }
}


namespace {

// Documents of right-to-left and Indic scripts as translations of a program's messages read:
// real words with their marks, conjuncts, joined letters and brackets; a heading in bold; a
// bracketed number, where one is, that must read whole.
struct ScriptDocument {
    const char* Script;
    bool RightToLeft;
    std::vector<const char*> Paragraphs;
    const char* Heading;
    const char* Number = nullptr;
};

const ScriptDocument Documents[] = {
    {"Arabic", true,
        {"تعذّر فتح الملف لأن محتواه غير صالح، حاول مرة أخرى أو اختر ملفاً آخر.",
            "محمّد يكتب رسالة إلى أصدقائه في المدينة القديمة كل يوم.",
            "لا يمكن أن يتجاوز عدد الأسطر الحد الأقصى المسموح به في هذا المستند (الأقصى 10,000).",
            "يُرجى التأكّد من اتصالك بالشبكة ثم إعادة المحاولة لاحقاً."},
        "(ترميز غير سليم)", "(الأقصى 10,000)"},
    {"Persian", true,
        {"می‌خواهم این کتاب‌ها را به کتابخانه‌ی دانشگاه برگردانم.",
            "برنامه نمی‌تواند پرونده را ذخیره کند، زیرا دیسک پر است.",
            "تنظیمات تازه پس از راه‌اندازی دوباره اعمال می‌شوند."},
        "(پرونده نامعتبر)"},
    {"Urdu", true,
        {"یہ فائل کھولی نہیں جا سکی کیونکہ اس کا مواد درست نہیں ہے۔",
            "براہ کرم دوبارہ کوشش کریں یا کوئی دوسری فائل منتخب کریں۔",
            "ہم نے آپ کی درخواست موصول کر لی ہے اور جلد جواب دیں گے۔"},
        "(غلط ترتیب)"},
    {"Hebrew", true,
        {"לא ניתן לפתוח את הקובץ כי התוכן שלו אינו תקין.", "נסו שוב או בחרו קובץ אחר מהרשימה.",
            "ההגדרות החדשות ייכנסו לתוקף לאחר הפעלה מחדש של התוכנה."},
        "(קידוד שגוי)"},
    {"Hindi", false,
        {"सॉकेट से जुड़ने के लिए आप अधिकृत नहीं हैं।", "फ़ाइल को खोला नहीं जा सका क्योंकि उसकी सामग्री सही नहीं है।",
            "कृपया दोबारा प्रयास करें या कोई दूसरी फ़ाइल चुनें।", "श्री कृष्ण की कहानी बच्चों को बहुत पसंद है।"},
        "(अमान्य एन्कोडिंग)"},
    {"Bengali", false,
        {"ফাইলটি খোলা যায়নি কারণ এর বিষয়বস্তু সঠিক নয়।", "অনুগ্রহ করে আবার চেষ্টা করুন অথবা অন্য একটি ফাইল বেছে নিন।"},
        "(অবৈধ এনকোডিং)"},
};

// The words of a text: its pieces between blanks, without the marks of direction pdftotext adds
// and without Arabic commas, which pdftotext reads after the blank that follows them in any PDF
// (it takes the comma for part of a number, read left to right with the blank beside it).
QStringList PrintedWordsOf(QString text)
{
    text.remove(QRegularExpression("[\u200E\u200F\u202A-\u202E\u060C]"));
    return text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
}

} // namespace

TEST_F(UserPrintedText, TheWordsOfRightToLeftAndIndicDocumentsReadBackWhole)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    OpenPublication();
    for (const ScriptDocument& document : Documents) {
        for (const char* style : {"", "\\b ", "\\i "}) {
            SCOPED_TRACE(std::string(document.Script) + " " + style);
            // The heading in bold and large, the paragraphs in the style, as LibreOffice writes
            // them.
            std::vector<PrintedLine> lines;
            std::string rtf = "{\\rtf1\\ansi\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\n";
            auto paragraph = [&](const char* text, const std::string& format) {
                rtf += std::string("\\pard\\plain\\f0\\fs24") + (document.RightToLeft ? "\\rtlpar\\qr\\rtlch " : "\\ltrpar ")
                    + "{" + format;
                for (const char16_t c : QString::fromUtf8(text).toStdU16String()) {
                    if (c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}')
                        rtf += char(c);
                    else
                        rtf += "\\u" + std::to_string(int(std::int16_t(c))) + "?";
                }
                rtf += "}\\par\n";
            };
            paragraph(document.Heading, "\\b\\fs32\\ab\\afs32 ");
            QStringList expected = PrintedWordsOf(QString::fromUtf8(document.Heading));
            for (const char* text : document.Paragraphs) {
                paragraph(text, style);
                expected << PrintedWordsOf(QString::fromUtf8(text));
            }
            rtf += "}";
            const QString path = PathOf("document.rtf");
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(rtf.data(), qint64(rtf.size()));
            file.close();
            dialogs.ChooseNextFile(path.toStdString(), OpenEntryOf(ffiRTF));
            ClickToolButtonOf(window.framePublic->rvActionOpen1);
            ASSERT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
            ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);

            // The heading and the bracketed number read whole, their brackets as typed; of the
            // document's words, as many as the threshold asks are among the page's, each as
            // often.
            const QString page = QString::fromStdString(PrintedText({}));
            for (const char* whole : {document.Heading, document.Number}) {
                if (whole) {
                    EXPECT_TRUE(PrintedWordsOf(page).join(' ').contains(PrintedWordsOf(QString::fromUtf8(whole)).join(' ')))
                        << whole << "\n" << page.toStdString();
                }
            }
            QStringList printed = PrintedWordsOf(page);
            printed.removeAll("-1-");
            QStringList missing;
            int found = 0;
            for (const QString& word : expected) {
                if (const qsizetype at = printed.indexOf(word); at >= 0) {
                    printed.removeAt(at);
                    ++found;
                } else {
                    missing << word;
                }
            }
            EXPECT_GE(double(found) / double(expected.size()), 0.97)
                << "missing: " << missing.join(' ').toStdString() << "\nleft over: " << printed.join(' ').toStdString();
        }
    }
}

TEST_F(UserPrintedText, TheNumbersOfARightToLeftListReadApartFromTheirItems)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    // A right-to-left paragraph made a numbered list, two items typed in Hebrew.
    OpenPublication();
    TframePublic& frame = *window.framePublic;
    frame.rvActionParaRTL1->trigger();
    ClickToolButtonOf(frame.rvActionParaNumbering1);
    Type(QString::fromUtf8("התוכנית עובדת"));
    Press(Qt::Key_Return);
    Type(QString::fromUtf8("שלום עולם"));
    ClickToolButtonOf(frame.rvActionQuickPrint1);

    // Each item reads as its number, a blank and its words, in both of pdftotext's modes.
    for (const QStringList& options : {QStringList {}, QStringList {"-layout"}}) {
        const QStringList printed = PrintedWordsOf(QString::fromStdString(PrintedText(options)));
        const QString words = printed.join(' ');
        for (const char* item : {"1. התוכנית עובדת", "2. שלום עולם"})
            EXPECT_TRUE(words.contains(QString::fromUtf8(item)))
                << item << "\n" << printed.join('|').toStdString();
    }
}

TEST_F(UserPrintedText, TranslationsInFifteenScriptsReadBackInTheirWords)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    // Pages of translated messages that LibreOffice wrote as RTF, a heading, bold words, a
    // numbered list and a table in each, and beside each its text in reading order
    // (scripts/make-print-translations.sh).
    const QString folder = QString(QV_TEST_DATA) + "/print-translations/";
    OpenPublication();
    for (const char* language : {"ar", "bn", "cs", "el", "fa", "he", "hi", "hy", "ka", "ko", "ta", "th", "tr", "ur", "vi"}) {
        SCOPED_TRACE(language);
        QFile text(folder + language + ".txt");
        ASSERT_TRUE(text.open(QIODevice::ReadOnly));
        const QStringList expected = PrintedWordsOf(QString::fromUtf8(text.readAll()));
        dialogs.ChooseNextFile((folder + language + ".rtf").toStdString(), OpenEntryOf(ffiRTF));
        ClickToolButtonOf(window.framePublic->rvActionOpen1);
        ASSERT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
        ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
        // scripts/print-words-oracle.sh sets these pages beside LibreOffice's.
        if (const QString keep = qEnvironmentVariable("QV_KEEP_PDF"); !keep.isEmpty()) {
            QFile::remove(keep + "/" + language + ".pdf");
            QFile::copy(QString::fromStdString(printer.PdfPath), keep + "/" + language + ".pdf");
        }

        // Of the document's words, as many as the threshold asks are among the page's, each as
        // often; the page numbers aside. A word that a line ends inside (Korean wraps between
        // syllables) reads as its two parts, at the end of one line and the start of the next.
        QStringList printed;
        for (const QString& line : QString::fromStdString(PrintedText({})).split('\n')) {
            QStringList words = PrintedWordsOf(line);
            words.removeIf([](const QString& word) { return QRegularExpression("^-\\d+-$").match(word).hasMatch(); });
            if (!printed.isEmpty() && !words.isEmpty() && expected.contains(printed.back() + words.front())
                && !(expected.contains(printed.back()) && expected.contains(words.front())))
                printed.back() += words.takeFirst();
            printed << words;
        }
        QStringList missing;
        int found = 0;
        for (const QString& word : expected) {
            if (const qsizetype at = printed.indexOf(word); at >= 0) {
                printed.removeAt(at);
                ++found;
            } else {
                missing << word;
            }
        }
        EXPECT_GE(double(found) / double(expected.size()), 0.97)
            << found << " of " << expected.size() << "\nmissing: " << missing.join(' ').toStdString()
            << "\nleft over: " << printed.join(' ').toStdString();
    }
}

// A Latin letter with a combining accent that the document's face lacks reads back as the
// accented letter in its word, in regular and bold: at the left end of a left-to-right line of
// Hebrew, at the right end of a right-to-left one, before an emoji, between words. Arial and
// Courier New have no U+0301: the accent comes from another face, which in Courier New's place
// gives it the advance of a letter. The reader takes the accent neither for a character of the
// Hebrew beside it, nor for one of its own that covers the blank after its letter or starts a
// line.
TEST_F(UserPrintedText, ALetterWithAnAccentFromAnotherFaceReadsBackWhole)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    // A document of one paragraph, its direction, and how its line reads back with its letters
    // composed (pdftotext reads a left-to-right line of more Hebrew than Latin letters from its
    // right end, and a right-to-left one that ends in a Latin letter from its left end).
    struct Case {
        PrintedLine Line;
        const char* Reads;
    };
    const Case cases[] = {
        {{"e\u0301\u05E9\u05DC\u05D5\u05DDy", false}, "y\u05E9\u05DC\u05D5\u05DD\u00E9"},
        {{"e\u0301\u05E9\u05DC\u05D5\u05DDy", true}, "\u00E9\u05E9\u05DC\u05D5\u05DDy"},
        {{"k\u016F\u0148e\u0301\U0001F600\U0001F44D\U0001F3FD\u0444", false},
            "k\u016F\u0148\u00E9\U0001F600\U0001F44D\U0001F3FD\u0444"},
        {{"Le cafe\u0301 noir", false}, "Le caf\u00E9 noir"},
    };
    OpenPublication();
    for (const char* face : {"Arial", "Courier New"})
        for (const char* style : {"", "\\b "})
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(face) + " " + style + c.Line.Text);
                const std::string rtf = QString::fromStdString(LinesRtf({c.Line}, style))
                                            .replace("Arial;", QString(face) + ";")
                                            .toStdString();
                QStringList printed;
                for (const QString& line : OpenAndPrint(rtf, "accents.rtf"))
                    printed << line.normalized(QString::NormalizationForm_C);
                EXPECT_EQ(printed.join('\n').toStdString(), c.Reads);
            }
}

// A letter typed in regular and its accent typed after it in bold or italic (a text of another
// style) read back as the accented letter in its word, its blanks kept, in a proportional face and
// in fixed-pitch one, whose accent comes from another face with the advance of a letter.
TEST_F(UserPrintedText, AnAccentTypedInAnotherStyleReadsBackWithItsLetter)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    OpenPublication();
    TframePublic& frame = *window.framePublic;
    for (const char* face : {"Arial", "Courier New"})
        for (QAction* style : std::initializer_list<QAction*> {frame.rvActionFontBold1, frame.rvActionFontItalic1}) {
            SCOPED_TRACE(std::string(face) + " " + style->objectName().toStdString());
            // A new document in the face at 36 points.
            Press(Qt::Key_Home, Qt::ControlModifier);
            Press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
            Press(Qt::Key_Delete);
            Click(frame.cmbFont);
            Press(Qt::Key_A, Qt::ControlModifier);
            Type(face);
            Press(Qt::Key_Return);
            Click(frame.cmbFontSize);
            Press(Qt::Key_A, Qt::ControlModifier);
            Type("36");
            Press(Qt::Key_Return);
            Type("Le cafe");
            ClickToolButtonOf(style);
            Type(QString::fromUtf8("\u0301"));
            ClickToolButtonOf(style);
            Type(" noir");
            ClickToolButtonOf(frame.rvActionQuickPrint1);
            QStringList printed;
            for (QString line : QString::fromStdString(PrintedText({})).split('\n')) {
                line = line.trimmed().normalized(QString::NormalizationForm_C);
                if (!line.isEmpty() && line != "-1-")
                    printed << line;
            }
            EXPECT_EQ(printed.join('\n').toStdString(), "Le caf\u00E9 noir");
        }
}

// Text in All Caps prints in capitals in every script, whether its paragraph stores it as
// Unicode or as 8-bit text in the code page of its font's charset, and each 8-bit character as
// the capital of the character it is in that code page (not of the one its byte would be in
// another). Scripts without case print as they are; so does a byte of Shift-JIS that is no
// character (a lead byte without its trail byte, shown as "?"). Text without All Caps prints as
// it stands.
TEST_F(UserPrintedText, AllCapsPrintsTheCapitalsOfEveryScriptInEveryCodePage)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    // A script's text, the RTF charset and code page of its 8-bit form, and its direction.
    struct Case {
        const char* Text;
        int Charset;
        unsigned CodePage;
        bool RightToLeft;
    };
    const Case cases[] = {
        {"žluťoučký kůň", 238, 1250, false},
        {"ελλάδα γλώσσα", 161, 1253, false},
        {"жук ёлка", 204, 1251, false},
        {"漢字 中文", 134, 936, false},
        {"かな ｶﾅ ｗｏｒｄ", 128, 932, false},
        {"ภาษาไทย ใหม่", 222, 874, false},
        {"مرحبا بالعالم", 178, 1256, true},
    };
    std::string rtf = "{\\rtf1\\ansi\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}";
    for (size_t i = 0; i < std::size(cases); ++i)
        rtf += "{\\f" + std::to_string(i + 1) + "\\fswiss\\fcharset" + std::to_string(cases[i].Charset) + " Arial;}";
    rtf += "}\n";
    QStringList expected;
    for (const char* caps : {"", "\\caps "})
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            const QString text = QString::fromUtf8(c.Text);
            const std::string paragraph
                = std::string("\\pard\\plain\\fs24") + (c.RightToLeft ? "\\rtlpar\\qr " : "\\ltrpar ");
            // The 8-bit form: each byte in the code page written as an RTF hexadecimal escape.
            rtf += paragraph + "{\\f" + std::to_string(i + 1) + " " + caps;
            for (const char byte : qv::Utf16ToCodePage(text.toStdU16String(), c.CodePage)) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\'%02x", static_cast<unsigned char>(byte));
                rtf += escape;
            }
            rtf += "}\\par\n";
            // The Unicode form.
            rtf += paragraph + "{\\f0 " + caps;
            for (const char16_t unit : text.toStdU16String())
                rtf += unit < 0x80 ? std::string(1, char(unit)) : "\\u" + std::to_string(int(std::int16_t(unit))) + "?";
            rtf += "}\\par\n";
            const QString shown = *caps ? text.toUpper() : text;
            expected << shown << shown;
        }
    // A lone lead byte of Shift-JIS, which is "ř" in Windows-1250.
    rtf += "\\pard\\plain\\fs24\\ltrpar{\\f5\\caps a\\'f8}\\par\n}";
    expected << "A?";
    OpenPublication();
    EXPECT_EQ(OpenAndPrint(rtf, "capitals.rtf").join('\n').toStdString(), expected.join('\n').toStdString());
}

namespace {

// A paragraph that does not wrap lays out as wide as its line, wider than the page; printed, it
// aligns within the page and runs off it at its end.
struct UserPrintedNoWrap : UserPrintedText {
    // A numbered paragraph (right to left when asked) with word wrap off: the start typed, then
    // a line of Korean and Czech words too long for the page; then, when given, a short item
    // aligned right. The printed page's text, without the marks of direction pdftotext adds.
    QString PrintLongItem(bool rightToLeft, const char* start, const char* after)
    {
        OpenPublication();
        TframePublic& frame = *window.framePublic;
        if (rightToLeft)
            frame.rvActionParaRTL1->trigger();
        ClickToolButtonOf(frame.rvActionParaNumbering1);
        frame.rvActionWordWrap1->trigger();
        QString text = QString::fromUtf8(start);
        for (int i = 0; i < 12; ++i)
            text += QString::fromUtf8(" 한국어 Žluťoučký kůň") + QString::number(i);
        Type(text);
        if (after) {
            Press(Qt::Key_Return);
            ClickToolButtonOf(frame.rvActionAlignRight1);
            Type(QString::fromUtf8(after));
        }
        ClickToolButtonOf(frame.rvActionQuickPrint1);
        return QString::fromStdString(PrintedText({})).remove(QRegularExpression("[\u200E\u200F\u202A-\u202E]"));
    }
};

} // namespace

// A numbered right-to-left item keeps its number and first word on the page: its line runs off
// the left edge, where the end of the left-to-right run after the first word stands.
TEST_F(UserPrintedNoWrap, ARightToLeftItemPrintsItsNumberAndFirstWord)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    const QString printed = PrintLongItem(true, "\u05E9\u05DC\u05D5\u05DD", nullptr);
    for (const char* text : {"1.", "\u05E9\u05DC\u05D5\u05DD", "k\u016F\u014811"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(text))) << text << "\n" << printed.toStdString();
}

// After a left-to-right line too long for the page, a short item aligned right stands at the
// right margin, not beyond the page; the long line prints from its start.
TEST_F(UserPrintedNoWrap, AShortItemAlignedRightAfterALongLinePrints)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    const QString printed = PrintLongItem(false, "start", "the end");
    for (const char* text : {"1. start", "k\u016F\u01480", "2. the end"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(text))) << text << "\n" << printed.toStdString();
}

namespace {

// The words of the printed page as pdftotext reads them (without its layout), without the marks
// of direction it and the program put in, and without the page number: "-1-", or "-1" where
// pdftotext joined the next line to the dash that ends it.
QStringList PageWords(const QString& page)
{
    QString text = page;
    text.remove(QRegularExpression("[\u200E\u200F\u202A-\u202E]"));
    text = text.trimmed();
    if (text.startsWith("-1-"))
        text.remove(0, 3);
    else if (text.startsWith("-1"))
        text.remove(0, 2);
    return text.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
}

} // namespace

// A text typed into a paragraph of either direction, at the root or in a table's cell.
struct DirectedText {
    const char* Text;
    bool RightToLeft;
    bool InCell;
};

struct UserPrintedBeyondThePlane : UserPrintedText, testing::WithParamInterface<DirectedText> {};

// Characters beyond the basic plane read back in the order they were typed: emoji (one with a
// skin tone) alone, between Hebrew words and beside an Arabic one, a Chinese letter of a
// supplementary plane with one that no face draws, and mathematical letters (read left to right),
// in right-to-left paragraphs, and between Hebrew words in left-to-right ones, at the root and in
// a table's cell. A right-to-left paragraph reads in the order typed; a left-to-right one whose
// page holds more right-to-left letters than left-to-right ones is read from its right end, its
// words each as typed (a blank beside a right-to-left word may read on its other side).
TEST_P(UserPrintedBeyondThePlane, InTheOrderTyped)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    TframePublic& frame = *window.framePublic;
    OpenPublication();
    if (GetParam().InCell)
        InsertTable(1, 1);
    if (GetParam().RightToLeft)
        frame.rvActionParaRTL1->trigger();
    Type(QString::fromUtf8(GetParam().Text));
    ClickToolButtonOf(frame.rvActionQuickPrint1);
    const QStringList printed = PageWords(QString::fromStdString(PrintedText({})));
    if (GetParam().RightToLeft) {
        EXPECT_EQ(printed.join(' ').toStdString(), GetParam().Text);
        return;
    }
    for (const QString& word : QString::fromUtf8(GetParam().Text).split(' '))
        EXPECT_TRUE(printed.join("").contains(word)) << word.toStdString() << " in " << printed.join(' ').toStdString();
}

const DirectedText BeyondThePlane[] = {
    {"\U0001F600\U0001F44D\U0001F3FD", true, false},
    {"\u05E9\u05DC\u05D5\u05DD \U0001F600\U0001F44D\U0001F3FD \u05E2\u05D5\u05DC\u05DD", true, false},
    {"\u0645\u0631\u062D\u0628\u0627 \U0001F600", true, false},
    {"\U00020B9F\U00020000 \u05E9\u05DC\u05D5\u05DD", true, false},
    {"\u05E9\u05DC\u05D5\u05DD \U0001D400\U0001D401 \u05E2\u05D5\u05DC\u05DD", true, false},
    {"\u05E9\u05DC\u05D5\u05DD \U0001D400\U0001D401 \u05E2\u05D5\u05DC\u05DD", false, false},
    {"\u05E9\u05DC\u05D5\u05DD \U0001F600\U0001F44D\U0001F3FD \u05E2\u05D5\u05DC\u05DD", false, false},
};

INSTANTIATE_TEST_SUITE_P(AtTheRootAndInACell, UserPrintedBeyondThePlane, testing::ValuesIn([] {
    std::vector<DirectedText> cases;
    for (const bool inCell : {false, true})
        for (DirectedText text : BeyondThePlane) {
            text.InCell = inCell;
            cases.push_back(text);
        }
    return cases;
}()));

// A character that no face draws, printed as the missing glyph, with a combining mark after it
// that a face of its own draws: the two read back as typed, between the letters around them, in
// a left-to-right paragraph, in text of a right-to-left style and in a table's cell. (No text map
// can give the missing glyph a character: it stands for every character no face has.)
TEST_F(UserPrintedText, AMarkOnACharacterNoFaceDrawsReadsBackWithIt)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    struct Case {
        const char* Text;
        bool RightToLeftStyle;
        bool InCell;
    };
    // U+0A0D and U+0378 are unassigned, U+1FAD0 an emoji of a later version of Unicode; U+20D8
    // is a mark for symbols, U+0301 an accent that the document's face lacks.
    const Case cases[] = {
        {"a\u0A0D\u20D8b", false, false},
        {"a\u0378\u0301b", false, false},
        {"a\U0001FAD0\u20D8b", false, false},
        {"\u6572\u0A0D\u20D8\u6C9E", false, false},
        {"\u6572\u0A0D\u20D8\u6C9E", true, false},
        {"a\u0A0D\u20D8b", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + (c.RightToLeftStyle ? " right to left" : "") + (c.InCell ? " in a cell" : ""));
        OpenPublication();
        TframePublic& frame = *window.framePublic;
        Press(Qt::Key_Home, Qt::ControlModifier);
        Press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        Press(Qt::Key_Delete);
        if (c.InCell)
            InsertTable(1, 1);
        if (c.RightToLeftStyle)
            frame.rvActionTextRTL1->trigger();
        Type(QString::fromUtf8(c.Text));
        ClickToolButtonOf(frame.rvActionQuickPrint1);
        EXPECT_EQ(PageWords(QString::fromStdString(PrintedText({}))).join(' ').toStdString(), c.Text);
    }
}

// Letters of a left-to-right script after a right-to-left override, drawn right to left: a
// reader reads them from their left end, so each cluster of several characters reads in the
// order typed (a Devanagari conjunct, a character that no face draws with its mark).
TEST_F(UserPrintedText, AClusterOfLeftToRightLettersUnderAnOverrideReadsInItsOrder)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    struct Case {
        const char* Text;
        const char* Cluster;
    };
    const Case cases[] = {
        {"\u202E\u0928\u092E\u0938\u094D\u0924\u0947", "\u0938\u094D"},
        {"\u202Ea\u0A0D\u20D8b", "\u0A0D\u20D8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        OpenPublication();
        TframePublic& frame = *window.framePublic;
        Press(Qt::Key_Home, Qt::ControlModifier);
        Press(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
        Press(Qt::Key_Delete);
        Type(QString::fromUtf8(c.Text));
        ClickToolButtonOf(frame.rvActionQuickPrint1);
        const QString printed = PageWords(QString::fromStdString(PrintedText({}))).join(' ');
        EXPECT_TRUE(printed.contains(QString::fromUtf8(c.Cluster))) << printed.toStdString();
    }
}

// Letters with their marks (a vowel sign, a virama, an accent, points) after an override, in
// paragraphs of either direction: each letter is drawn with its marks as one character, the
// characters in the order the override says, so that the page reads as LibreOffice's PDF of the
// same RTF does (each character's letter before its marks, the characters last to first).
TEST_F(UserPrintedText, ALetterWithItsMarksStaysWholeUnderAnOverride)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    struct Case {
        PrintedLine Line;
        const char* Printed;
    };
    const Case cases[] = {
        {{"\u202E\u0928\u092E\u0938\u094D\u0924\u0947", false}, "\u0924\u0947\u0938\u094D\u092E\u0928"},
        {{"\u202E\u0928\u092E\u0938\u094D\u0924\u0947", true}, "\u0924\u0947\u0938\u094D\u092E\u0928"},
        {{"\u202E\u0915\u093F\u092F\u093E", true}, "\u092F\u093E\u0915\u093F"},
        {{"\u202E\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35 \u0E20\u0E32\u0E29\u0E32", false},
            "\u0E32\u0E29\u0E32\u0E20 \u0E14\u0E35\u0E2A\u0E27\u0E31\u0E2A"},
        {{"\u202E\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35", true}, "\u0E14\u0E35\u0E2A\u0E27\u0E31\u0E2A"},
        {{"\u202E\u00E9cole e\u0301cole", false}, "eloc\u00E9 eloce\u0301"},
        // Left to right: the marks of Hebrew and Arabic letters, read from the line's right end.
        {{"\u202D\u05E9\u05B8\u05C1\u05DC\u05D5\u05B9\u05DD", true},
            "\u05DD\u05B9\u05D5\u05DC\u05C1\u05B8\u05E9"},
        {{"\u202D\u0645\u062D\u0645\u0651\u062F", false}, "\u062F\u0651\u0645\u062D\u0645"},
    };
    OpenPublication();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Line.Text) + (c.Line.RightToLeft ? " right to left" : " left to right"));
        const QStringList printed = OpenAndPrint(LinesRtf({c.Line}, ""), "override.rtf");
        // pdftotext's PDF text composes a letter with its accent.
        EXPECT_EQ(printed.join('\n').normalized(QString::NormalizationForm_D).toStdString(),
            QString::fromUtf8(c.Printed).normalized(QString::NormalizationForm_D).toStdString());
    }
}

// The text of a numbered list's numbers, typed in the list dialog in the code page of the face
// the dialog gives the numbers (chosen before the text is typed, or after it), prints as typed:
// at the root and in a table's cell, in Latin (the default face), Czech, Russian, Greek, Thai and
// Japanese.
TEST_F(UserPrintedText, AListNumberTypedInTheListDialogPrintsAsTyped)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    struct Case {
        const char* Text;
        int Charset; // of the numbers' face; -1 the list's own face
        bool FaceFirst;
    };
    const Case cases[] = {
        {"link \u017E", -1, true},
        {"\u010D\u00ED slo", qv::EASTEUROPE_CHARSET, true},
        {"\u0436\u0443\u043A", qv::RUSSIAN_CHARSET, false},
        {"\u03BB\u03CC\u03B3\u03BF\u03C2", qv::GREEK_CHARSET, true},
        {"\u0E20\u0E32\u0E29\u0E32", qv::THAI_CHARSET, false},
        {"\u6F22\u5B57", qv::SHIFTJIS_CHARSET, true},
    };
    struct Presets {
        Presets() { FreeGalleryPresets(); }
        ~Presets() { FreeGalleryPresets(); }
    } presets;
    bool first = true;
    for (const bool inCell : {false, true})
        for (const Case& c : cases) {
            const QString text = QString::fromUtf8(c.Text);
            SCOPED_TRACE(text.toStdString() + (inCell ? " in a cell" : " at the root"));
            FreeGalleryPresets();
            if (!first) {
                dialogs.AnswerNext(qv::mrNo); // the changes are not saved
                ClickToolButtonOf(window.framePublic->rvActionNew1);
            }
            first = false;
            OpenPublication();
            if (inCell)
                InsertTable(1, 1);
            // Bullets and Numbering, the first numbering, Edit: its text and face, OK, OK.
            WhenModal([&](QWidget& dialog) {
                auto& gallery = dynamic_cast<TfrmRVListGallery&>(dialog);
                Click(gallery.pc->tabBar(), gallery.pc->tabBar()->tabRect(TfrmRVListGallery::pgNumbers).center());
                Click(gallery.rg2->Buttons().at(1));
                WhenModal([&](QWidget& modal) {
                    auto& list = dynamic_cast<TfrmRVParaList&>(modal);
                    auto chooseFace = [&] {
                        if (c.Charset < 0)
                            return;
                        qv::TFont face;
                        face.Name = "Arial";
                        face.SetSize(10);
                        face.Charset = c.Charset;
                        dialogs.ChooseNextFont(face);
                        Click(list.btnNumberFont);
                    };
                    if (c.FaceFirst)
                        chooseFace();
                    Click(list.txtNumbers);
                    Press(Qt::Key_A, Qt::ControlModifier);
                    Type(text);
                    if (!c.FaceFirst)
                        chooseFace();
                    Click(list.btnOk);
                });
                Click(gallery.btnEdit2);
                Click(gallery.btnOk);
            });
            window.framePublic->rvActionParaList1->trigger();
            Settle();
            Type("Xy");
            ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
            // The page's text without blanks and marks of direction, and the page number of the
            // header, which pdftotext may join to the line below it after its last hyphen.
            QString printed = QString::fromStdString(PrintedText({}));
            printed.remove(QRegularExpression("[\\s\u200E\u200F\u202A-\u202E]")).remove(QRegularExpression("^-1-?"));
            EXPECT_EQ(printed.toStdString(), (QString(text).remove(' ') + "Xy").toStdString());
        }
}
