// Text in the world's scripts through the rich-text library with the fonts at hand (the installed
// ones, or the single face of tests/data/fonts/single-face.conf when the test runs a second time
// with it): layout and painting in the editor, printing to PDF, the RVF, RTF, HTML and text
// formats, the caret, Backspace and Delete over whole letters, and typing, composing and pasting
// into an 8-bit text style without losing a character.
#include "support/WorldScripts.h"

#include "platform/CodePage.h"
#include "platform/FontMetrics.h"
#include "platform/Graphics.h"
#include "platform/PrinterTestDouble.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/io/RVRTFProps.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/layout/RVLinear.h"

#include <QApplication>
#include <QChar>
#include <QClipboard>
#include <QFile>
#include <QFontDatabase>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

// A named namespace: the test files of a batch compile as one unit.
namespace world_scripts_test {

std::string Utf8(std::u16string_view text) { return QString::fromStdU16String(std::u16string(text)).toStdString(); }

// An editor shown offscreen with the real fonts, one paragraph style and two text styles of
// Arial 12 points: 0 is 8-bit, as the program's own documents start, 1 is Unicode. There is no
// default Unicode style.
struct WorldEditor {
    TRVStyle style;
    TZozaRizaEdit editor;

    WorldEditor()
    {
        style.TextStyles().Clear();
        for (int i = 0; i < 2; ++i) {
            TFontInfo& font = style.TextStyles().Add();
            font.FontName = "Arial";
            font.Size = 12;
            font.Unicode = i == 1;
        }
        style.ParaStyles().Clear();
        style.ParaStyles().Add();
        style.UseSound = false;
        editor.SetStyle(&style);
        editor.RTFReadProperties().UnicodeMode = rvruMixed;
        editor.RTFReadProperties().TextStyleMode = rvrsAddIfNeeded;
        editor.resize(800, 900);
        editor.show();
        editor.activateWindow();
        editor.setFocus();
        QApplication::processEvents();
    }

    TRVEditRVData& Data() { return editor.EditData(); }
    // The whole text, paragraphs separated by "\r".
    std::u16string Text() { return GetLinearTextW(editor, 0, -1); }

    // One paragraph of Unicode text for each sample.
    void LoadSamples()
    {
        editor.Clear();
        for (const WorldScriptSample& sample : WorldScriptSamples())
            Data().AddTextW(WideStringToRawUnicode(sample.Utf16()), 1, 0);
        editor.Format();
    }
    void Load(std::u16string_view text)
    {
        editor.Clear();
        Data().AddTextW(WideStringToRawUnicode(text), 1, 0);
        editor.Format();
    }
};

std::u16string AllSamples()
{
    std::u16string text;
    for (const WorldScriptSample& sample : WorldScriptSamples())
        text += (text.empty() ? u"" : u"\r") + sample.Utf16();
    return text;
}

bool PopplerPresent() { return !QStandardPaths::findExecutable("pdftotext").isEmpty(); }

std::string RunTool(const QString& tool, const QStringList& arguments)
{
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput().toStdString();
}

bool IsMark(char32_t ch)
{
    const QChar::Category category = QChar::category(ch);
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

// Whether some installed face has each character of the text that is drawn as a glyph of its
// own (marks, joiners and selectors may be drawn as part of another glyph).
bool FacesHave(const QString& text)
{
    static std::vector<QRawFont> faces = [] {
        std::vector<QRawFont> all;
        for (const QString& family : QFontDatabase::families()) {
            QFont font(family);
            font.setStyleStrategy(QFont::NoFontMerging);
            all.push_back(QRawFont::fromFont(font));
        }
        return all;
    }();
    for (char32_t ch : text.toUcs4()) {
        if (IsMark(ch) || QChar::category(ch) == QChar::Other_Format || ch == 0x20)
            continue;
        bool found = false;
        for (const QRawFont& face : faces)
            if (face.isValid() && face.supportsCharacter(ch)) {
                found = true;
                break;
            }
        if (!found)
            return false;
    }
    return true;
}

// The letters of text as a reader of the PDF finds them: pdftotext places each mark by its
// position on the page, which may be before or after its letter, and leaves out format
// characters, and it may name a CJK glyph by the radical that shares it. So the letters are
// compared in compatibility decomposition, without marks, format characters and blanks, and the
// marks by themselves.
std::u32string BaseLetters(const QString& text)
{
    std::u32string out;
    for (char32_t ch : text.normalized(QString::NormalizationForm_KD).toUcs4())
        if (!IsMark(ch) && QChar::category(ch) != QChar::Other_Format && !QChar::isSpace(ch))
            out += ch;
    return out;
}
// The marks of text (decomposed) other than variation selectors, which select a glyph and are
// not drawn.
std::multiset<char32_t> Marks(const QString& text)
{
    std::multiset<char32_t> marks;
    for (char32_t ch : text.normalized(QString::NormalizationForm_KD).toUcs4())
        if (IsMark(ch) && !(ch >= 0xFE00 && ch <= 0xFE0F) && !(ch >= 0xE0100 && ch <= 0xE01EF))
            marks.insert(ch);
    return marks;
}

// The text that pdftotext reads from Qt's own printing of the text in Arial's face.
QString QtPrintedText(const QString& text, const QTemporaryDir& folder)
{
    const QString path = folder.filePath("qt-printed.pdf");
    {
        QPdfWriter writer(path);
        QPainter painter(&writer);
        QFont font(QString::fromStdString(qv::MapFaceName("Arial")));
        font.setPointSize(12);
        painter.setFont(font);
        painter.drawText(QPointF(200, 400), text);
    }
    return QString::fromStdString(RunTool("pdftotext", {path, "-"}));
}

// The darkest pixels of an image area: text drawn there (a glyph, or a face's box for a missing
// one) leaves some.
int InkIn(const QImage& image, const QRect& area)
{
    int ink = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            ink += qGray(image.pixel(x, y)) < 128;
    return ink;
}

// A key carrying text, as a national layout or an input method's direct keys send it.
void KeyWithText(QWidget& widget, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(&widget, &release);
}

void Key(QWidget& widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(&widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(&widget, &release);
}

} // namespace world_scripts_test

using namespace world_scripts_test;

TEST(WorldScripts, EverySampleLaysOutPaintsAndPrints)
{
    WorldEditor w;
    w.LoadSamples();
    const auto& samples = WorldScriptSamples();
    ASSERT_EQ(w.Data().GetItemCount(), static_cast<int>(samples.size()));
    const QImage screen = w.editor.viewport()->grab().toImage();
    // A column narrower than every sample on its line, and a few letters wide at most.
    int column = 40;
    for (int i = 0; i < w.Data().GetItemCount(); ++i) {
        SCOPED_TRACE(samples[static_cast<size_t>(i)].Script);
        QRect area;
        for (int p = 0; p < w.Data().DrawItems.Count(); ++p) {
            const TRVDrawLineInfo& piece = *w.Data().DrawItems.GetItem(p);
            if (piece.ItemNo != i)
                continue;
            EXPECT_GT(piece.Width, 0);
            EXPECT_GT(piece.Height, 0);
            area |= QRect(piece.Left - w.editor.HPos(), piece.Top - w.editor.VPos(), piece.Width, piece.Height);
        }
        ASSERT_FALSE(area.isEmpty());
        EXPECT_GT(InkIn(screen, area), 0) << "nothing drawn at " << area.x() << "," << area.y();
        column = std::min(column, area.width() - 1);
    }

    // In that column every sample wraps, and no line ends inside a letter.
    w.editor.MinTextWidth = w.editor.MaxTextWidth = column;
    w.editor.Format();
    // The tops of each sample's lines.
    std::vector<std::set<int>> lines(samples.size());
    for (int p = 0; p < w.Data().DrawItems.Count(); ++p) {
        const TRVDrawLineInfo& piece = *w.Data().DrawItems.GetItem(p);
        const WorldScriptSample& sample = samples[static_cast<size_t>(piece.ItemNo)];
        SCOPED_TRACE(sample.Script);
        lines[static_cast<size_t>(piece.ItemNo)].insert(piece.Top);
        const std::vector<int> ends = sample.LetterEnds();
        const int start = piece.Offs - 1;
        EXPECT_TRUE(start == 0 || std::find(ends.begin(), ends.end(), start) != ends.end())
            << "a line starts at " << start;
    }
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_GE(lines[i].size(), 2u) << samples[i].Script << " does not wrap";
    w.editor.MinTextWidth = w.editor.MaxTextWidth = 0;
    w.editor.Format();

    if (!PopplerPresent())
        GTEST_SKIP() << "poppler-utils are not installed";
    QTemporaryDir folder;
    qv::TestPrinter printer;
    printer.Paper = qv::TSize{4961, 7016};
    printer.PdfPath = folder.filePath("world.pdf").toStdString();
    qv::FakePrinters printers;
    printers.Device = &printer;
    qv::ScopedPrinters usePrinters(printers);
    TRVPrint print;
    print.AssignSource(&w.editor);
    const int pages = print.FormatPages();
    EXPECT_EQ(pages, 1);
    print.Print("world", 1, false);
    const QString info = QString::fromStdString(RunTool("pdfinfo", {folder.filePath("world.pdf")}));
    EXPECT_EQ(QRegularExpression("Pages: *([0-9]+)").match(info).captured(1).toInt(), pages) << info.toStdString();
    const QString printed = QString::fromStdString(RunTool("pdftotext", {folder.filePath("world.pdf"), "-"}));
    const std::u32string printedLetters = BaseLetters(printed);
    const std::multiset<char32_t> printedMarks = Marks(printed);
    int checked = 0;
    for (const WorldScriptSample& sample : samples) {
        SCOPED_TRACE(sample.Script);
        // Without a face for the script the printer draws boxes, which carry no text.
        if (!FacesHave(sample.Text()))
            continue;
        ++checked;
        // A shaped word is printed as the glyphs of its clusters, and a reader of the PDF gets
        // back only the letters of glyphs that stand for one character (a conjunct or a joined
        // form may stand for several, or be placed apart). Where Qt's own printing of the word
        // loses letters so, the letters and marks it keeps must be there, in any order.
        const QString own = QtPrintedText(sample.Text(), folder);
        const std::u32string ownLetters = BaseLetters(own);
        if (qv::IsShapedText(sample.Utf16())
            && (ownLetters.find(BaseLetters(sample.Text())) == std::u32string::npos || Marks(own) != Marks(sample.Text()))) {
            for (char32_t letter : ownLetters)
                EXPECT_NE(printedLetters.find(letter), std::u32string::npos) << "letter U+" << std::hex << unsigned(letter);
            for (char32_t mark : Marks(own))
                EXPECT_GT(printedMarks.count(mark), 0u) << "mark U+" << std::hex << static_cast<unsigned>(mark);
            continue;
        }
        EXPECT_NE(printedLetters.find(BaseLetters(sample.Text())), std::u32string::npos) << printed.toStdString();
        for (char32_t mark : Marks(sample.Text()))
            EXPECT_GT(printedMarks.count(mark), 0u) << "mark U+" << std::hex << static_cast<unsigned>(mark);
    }
    EXPECT_GT(checked, 0);
}

TEST(WorldScripts, FilesKeepEveryCharacter)
{
    WorldEditor w;
    w.LoadSamples();
    // A Czech paragraph in the 8-bit style, which every format keeps in its code page.
    const std::u16string czech = u"P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148";
    w.Data().AddText(qv::Utf16ToCodePage(czech, 1250), 0, 0);
    w.editor.Format();
    const std::u16string expected = AllSamples() + u"\r" + czech;
    ASSERT_EQ(w.Text(), expected);
    QTemporaryDir folder;
    auto path = [&](const char* name) { return folder.filePath(name).toStdString(); };
    auto readBack = [](const QString& file) {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };

    {
        SCOPED_TRACE("RVF");
        ASSERT_TRUE(w.editor.SaveRVF(path("world.rvf"), false));
        WorldEditor r;
        r.editor.Clear();
        ASSERT_TRUE(r.editor.LoadRVF(path("world.rvf")));
        EXPECT_EQ(Utf8(r.Text()), Utf8(expected));
    }
    {
        SCOPED_TRACE("RTF");
        ASSERT_TRUE(w.editor.SaveRTF(path("world.rtf"), false));
        // The file is 7-bit: what the code page lacks is written as \uN.
        const QByteArray rtf = readBack(folder.filePath("world.rtf"));
        EXPECT_TRUE(std::all_of(rtf.begin(), rtf.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }));
        EXPECT_TRUE(QRegularExpression(R"(\\u-?[0-9]+)").match(QString::fromLatin1(rtf)).hasMatch());
        WorldEditor r;
        r.editor.Clear();
        ASSERT_TRUE(r.editor.LoadRTF(path("world.rtf")));
        EXPECT_EQ(Utf8(r.Text()), Utf8(expected));
    }
    for (const bool utf8 : {false, true}) {
        SCOPED_TRACE(utf8 ? "HTML in UTF-8" : "HTML in the code page");
        ASSERT_TRUE(w.editor.SaveHTML(path(utf8 ? "world8.html" : "world.html"), "World", "img", utf8 ? rvsoUTF8 : 0));
        const QByteArray html = readBack(folder.filePath(utf8 ? "world8.html" : "world.html"));
        QTextDocument read;
        read.setHtml(
            utf8 ? QString::fromUtf8(html) : QString::fromStdU16String(qv::CodePageToUtf16(html.toStdString(), 1250)));
        // Qt's reader adds the line end after each block of the page as a blank.
        QStringList paragraphs = read.toPlainText().split(QChar('\n'));
        for (QString& paragraph : paragraphs)
            paragraph = paragraph.trimmed();
        EXPECT_EQ(paragraphs.join(QChar('\r')).toStdString(), Utf8(expected));
    }
    {
        SCOPED_TRACE("UTF-16 text");
        ASSERT_TRUE(w.editor.SaveTextW(path("world.txt"), 0));
        WorldEditor r;
        r.editor.Clear();
        ASSERT_TRUE(r.editor.LoadTextW(path("world.txt"), 1, 0, false));
        EXPECT_EQ(Utf8(r.Text()), Utf8(expected));
    }
    {
        SCOPED_TRACE("ANSI text");
        // A line for each paragraph; the Czech one whole.
        ASSERT_TRUE(w.editor.SaveText(path("world-ansi.txt"), 0));
        const QByteArray ansi = readBack(folder.filePath("world-ansi.txt"));
        const QList<QByteArray> lines = ansi.split('\n');
        ASSERT_GE(lines.size(), static_cast<qsizetype>(WorldScriptSamples().size() + 1));
        EXPECT_EQ(lines[static_cast<qsizetype>(WorldScriptSamples().size())].trimmed().toStdString(),
            qv::Utf16ToCodePage(czech, 1250));
    }
}

TEST(WorldScripts, TheCaretBackspaceAndDeleteTakeWholeLetters)
{
    WorldEditor w;
    for (const WorldScriptSample& sample : WorldScriptSamples()) {
        SCOPED_TRACE(sample.Script);
        const std::u16string text = sample.Utf16();
        const std::vector<int> ends = sample.LetterEnds();
        w.Load(text);
        // Right stops after each letter, Left before each.
        w.Data().SetCaretToItem(0, 1);
        for (int end : ends) {
            Key(w.editor, Qt::Key_Right);
            EXPECT_EQ(w.Data().GetCaretItemOffset() - 1, end);
        }
        for (auto end = ends.rbegin() + 1; end != ends.rend(); ++end) {
            Key(w.editor, Qt::Key_Left);
            EXPECT_EQ(w.Data().GetCaretItemOffset() - 1, *end);
        }
        Key(w.editor, Qt::Key_Left);
        EXPECT_EQ(w.Data().GetCaretItemOffset(), 1);

        // Delete takes one letter after the caret at a time.
        const QStringList letters = sample.LetterList();
        for (qsizetype k = 0; k < letters.size(); ++k) {
            Key(w.editor, Qt::Key_Delete);
            EXPECT_EQ(Utf8(w.Text()), letters.mid(k + 1).join(QString()).toStdString());
        }

        // Backspace takes back the last mark of a letter, as it was typed, or else the whole
        // letter: a letter never loses its base before its marks, and no sequence is left
        // half.
        w.Load(text);
        w.Data().SetCaretToItem(0, static_cast<int>(text.size()) + 1);
        std::u16string left = text;
        for (int presses = 0; !left.empty() && presses <= static_cast<int>(text.size()); ++presses) {
            Key(w.editor, Qt::Key_Backspace);
            const std::u16string now = w.Text();
            ASSERT_LT(now.size(), left.size());
            ASSERT_EQ(now, left.substr(0, now.size()));
            const QString removed = QString::fromStdU16String(left.substr(now.size()));
            const QList<uint> removedChars = removed.toUcs4();
            const bool atLetterEnd = std::find(ends.begin(), ends.end(), static_cast<int>(now.size())) != ends.end()
                || now.empty();
            if (!atLetterEnd) {
                // One mark of the letter.
                EXPECT_EQ(removedChars.size(), 1) << removed.toStdString();
                EXPECT_TRUE(IsMark(removedChars[0])) << removed.toStdString();
            }
            left = now;
        }
        EXPECT_TRUE(left.empty());
    }
}

TEST(WorldScripts, TypedComposedAndPastedTextKeepsEveryCharacterInAnEightBitStyle)
{
    // As in the publication: the current text style is 8-bit and there is no default Unicode
    // style.
    WorldEditor w;
    const auto& samples = WorldScriptSamples();
    auto fromStart = [&] {
        w.editor.Clear();
        w.Data().AddText("", 0, 0);
        w.editor.Format();
        w.Data().SetCaretToItem(0, 1);
        w.editor.SetCurTextStyleNo(0);
    };
    // Typed as a keyboard sends it, a key for each character (a letter with its marks is
    // several keys), each paragraph starting in the 8-bit style.
    fromStart();
    for (const WorldScriptSample& sample : samples) {
        if (&sample != &samples.front()) {
            Key(w.editor, Qt::Key_Return);
            w.editor.SetCurTextStyleNo(0);
        }
        for (char32_t ch : sample.Text().toUcs4())
            KeyWithText(w.editor, QString::fromUcs4(&ch, 1));
    }
    EXPECT_EQ(Utf8(w.Text()), Utf8(AllSamples()));
    // Letters the code page holds stay in the 8-bit style.
    EXPECT_FALSE(w.Data().GetItem(0)->IsUnicode());
    EXPECT_EQ(w.Data().GetItemTextRaw(0), "Pr");

    // Committed by an input method, a letter at a time.
    fromStart();
    for (const WorldScriptSample& sample : samples) {
        if (&sample != &samples.front()) {
            Key(w.editor, Qt::Key_Return);
            w.editor.SetCurTextStyleNo(0);
        }
        for (const QString& letter : sample.LetterList()) {
            QInputMethodEvent commit;
            commit.setCommitString(letter);
            QApplication::sendEvent(&w.editor, &commit);
        }
    }
    EXPECT_EQ(Utf8(w.Text()), Utf8(AllSamples()));

    // Pasted with Ctrl+V.
    fromStart();
    QString all;
    for (const WorldScriptSample& sample : samples)
        all += (all.isEmpty() ? "" : "\n") + sample.Text();
    QApplication::clipboard()->setText(all);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QString(QChar(22)));
    QApplication::sendEvent(&w.editor, &press);
    EXPECT_EQ(Utf8(w.Text()), Utf8(AllSamples()));
}
