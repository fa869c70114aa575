// Right-to-left text of a file another program wrote, opened in the publication as a user opens
// it: its Arabic and Hebrew words, with Latin words and a number among them, in paragraphs that
// read left to right and right to left, show and print in the order and with the joined letters
// of Qt's own layout of the same lines, and the caret, the selection and a click follow what is
// drawn.
#include "UserWindow.h"

#include "platform/Caret.h"
#include "platform/Graphics.h"
#include "platform/QtConvert.h"
#include "richtext/layout/RVLinear.h"
#include "support/ShapedText.h"

#include <map>

namespace {

// LibreOffice's RTF of three lines of plain text, each paragraph one run (tests/data).
const std::string Finding = std::string(QV_TEST_DATA) + "/richtext/rtf/rtl-runs-in-an-ltr-paragraph.rtf";

// The paragraphs of the document the tests open: the finding's three and one more in its form,
// a Hebrew run with a number and a Latin word inside it.
const QStringList Paragraphs = {QString::fromUtf8("مرحبا بالعالم"), QString::fromUtf8("שלום עולם"),
    QString::fromUtf8("abc שלום עולם def"), QString::fromUtf8("שלום 2024 abc עולם")};

// The finding with the fourth paragraph added, every paragraph reading left to right as
// LibreOffice wrote it (\ltrpar) or, when `rightToLeft`, right to left (\rtlpar).
std::string Document(bool rightToLeft)
{
    std::string rtf = UserWindow::FileText(QString::fromStdString(Finding));
    const size_t end = rtf.rfind("\\par }");
    if (end == std::string::npos)
        return {};
    const std::string fourth = "\\par \\pard\\plain \\s20\\rtlch\\af4\\afs20 \\ltrch\\hich\\af4\\loch\\sb0\\sa0\\f4\\fs20"
                               "\\dbch\\af7\\ql\\sb0\\sa0\\ltrpar{\n\\u1513\\'3f\\u1500\\'3f\\u1493\\'3f\\u1501\\'3f}{ 2024 "
                               "abc }{\\u1506\\'3f\\u1493\\'3f\\u1500\\'3f\\u1501\\'3f}\n";
    rtf.insert(end, fourth);
    if (rightToLeft)
        rtf = QString::fromStdString(rtf).replace("\\ltrpar", "\\rtlpar").toStdString();
    return rtf;
}

// A word as a reader of the PDF spells it: pdftotext gives the glyphs of a right-to-left word
// from left to right, each as the character typed (a bracket drawn as its mirror reads as the
// bracket typed; a PDF that names joined Arabic letters by their presentation forms reads as the
// letters too).
// The visible characters of a printed word: without the marks of direction that the page's text
// carries for its readers, which draw nothing.
QString VisibleOf(QString printed)
{
    return printed.remove(QRegularExpression("[\u200E\u200F\u202A-\u202E\u2066-\u2069]"));
}

QString ReadingOf(const QString& printed)
{
    QString word = VisibleOf(printed).normalized(QString::NormalizationForm_KC);
    if (std::any_of(word.begin(), word.end(), [](QChar c) {
            return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
        }))
        std::reverse(word.begin(), word.end());
    return word;
}

struct UserRightToLeft : UserWindow {
    TZozaRizaEdit& Editor() { return *window.framePublic->rvePublic; }

    // Opens the document through the open dialog, as a user opens a file.
    void Open(bool rightToLeft)
    {
        const QString path = PathOf(rightToLeft ? "rtl.rtf" : "ltr.rtf");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string rtf = Document(rightToLeft);
        ASSERT_FALSE(rtf.empty());
        file.write(rtf.data(), qint64(rtf.size()));
        file.close();
        OpenPublication();
        dialogs.ChooseNextFile(path.toStdString(), OpenEntryOf(ffiRTF));
        ClickToolButtonOf(window.framePublic->rvActionOpen1);
        ASSERT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
        ASSERT_EQ(QString::fromStdU16String(GetLinearTextW(Editor(), 0, -1)), Paragraphs.join(QChar('\r')));
    }

    // Qt's layout of paragraph p in the document's font, 10 points at 96 pixels per inch.
    std::unique_ptr<ShapedLine> Reference(int p, bool rightToLeft)
    {
        const TFontInfo& font = Editor().GetStyle()->TextStyles()[Editor().EditData().GetItem(0)->StyleNo];
        const QString family = QString::fromStdString(qv::MapFaceName(font.FontName));
        return std::make_unique<ShapedLine>(Paragraphs[p], LayoutFont(family, 13),
            rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    }
    // The reference drawn in black on white.
    static QImage Drawn(const ShapedLine& line)
    {
        QImage image(int(line.Width()) + 40, int(line.line.height()) + 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        line.Draw(image, QPointF(20, 10 + line.line.ascent()));
        return image;
    }
    // Where the reference draws the characters from .. to - 1 in that image.
    static QRect InkOf(const ShapedLine& line, int from, int to)
    {
        QRectF box;
        for (const QGlyphRun& run : line.layout.glyphRuns(from, to - from))
            box |= run.boundingRect();
        return box.translated(20, 10).toAlignedRect();
    }
    // The area of paragraph p's pieces on the screen.
    QRect LineOnScreen(int p)
    {
        TRVEditRVData& data = Editor().EditData();
        int paragraph = -1;
        QRect area;
        for (int i = 0; i < data.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(i);
            if (data.IsParaStart(piece.ItemNo) && piece.StartsLine() && piece.Offs <= 1)
                ++paragraph;
            if (paragraph == p)
                area |= QRect(piece.Left - Editor().HPos(), piece.Top - Editor().VPos(), piece.Width, piece.Height);
        }
        return area;
    }
    // The logical words of a paragraph with their ranges.
    static std::vector<std::pair<int, int>> Words(const QString& text)
    {
        std::vector<std::pair<int, int>> words;
        for (int at = 0; at < text.size();) {
            int end = text.indexOf(QChar(' '), at);
            if (end < 0)
                end = int(text.size());
            words.emplace_back(at, end);
            at = end + 1;
        }
        return words;
    }
};

} // namespace

TEST_F(UserRightToLeft, WordsShowAndPrintInTheOrderAndShapesOfQtsLayout)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    for (const bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft ? "right-to-left paragraphs" : "left-to-right paragraphs");
        Open(rightToLeft);
        // The words on the screen, without the caret that stands by the first.
        QImage screen = PublicationOnScreen();
        {
            QPainter painter(&screen);
            painter.fillRect(qv::ToQRect(qv::Caret::Current().Rect), Qt::white);
        }
        for (int p = 0; p < int(Paragraphs.size()); ++p) {
            SCOPED_TRACE(Paragraphs[p].toStdString());
            // On the screen every word stands where Qt's layout of the line puts it, drawn with
            // the same glyphs: the ink of the line and of the reference are set side by side at
            // their left ends, and each word compared within a few pixels.
            const std::unique_ptr<ShapedLine> reference = Reference(p, rightToLeft);
            const QImage expected = Drawn(*reference);
            const QRect line = InkBounds(screen, LineOnScreen(p));
            const QRect expectedLine = InkBounds(expected, expected.rect());
            ASSERT_FALSE(line.isEmpty());
            EXPECT_NEAR(line.width(), expectedLine.width(), 4);
            for (const auto& [from, to] : Words(Paragraphs[p])) {
                SCOPED_TRACE(Paragraphs[p].mid(from, to - from).toStdString());
                const QRect word = InkOf(*reference, from, to);
                const QRect shown = word.translated(line.topLeft() - expectedLine.topLeft());
                EXPECT_LT(InkMismatch(screen, shown.adjusted(-2, -2, 2, 2), expected, word.adjusted(-2, -2, 2, 2), 4), 0.1);
            }
        }

        // On paper each line's words read from left to right as in Qt's layout, and the Arabic
        // letters are the joined forms that Qt's own printing of the words gives.
        QFile::remove(QString::fromStdString(printer.PdfPath));
        ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
        std::vector<PdfWord> words = ReadPdfWords(QString::fromStdString(printer.PdfPath));
        const double topMargin = window.framePublic->RVPrint1->GetTopMarginMM() / 25.4 * 72;
        words.erase(std::remove_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.YMax < topMargin; }),
            words.end());
        std::vector<std::vector<PdfWord>> lines;
        for (const PdfWord& word : words) {
            const double middle = (word.YMin + word.YMax) / 2;
            if (lines.empty() || middle > lines.back().front().YMax)
                lines.emplace_back();
            lines.back().push_back(word);
        }
        ASSERT_EQ(lines.size(), size_t(Paragraphs.size()));
        for (int p = 0; p < int(Paragraphs.size()); ++p) {
            SCOPED_TRACE(Paragraphs[p].toStdString());
            std::vector<PdfWord>& printed = lines[size_t(p)];
            std::sort(printed.begin(), printed.end(), [](const PdfWord& a, const PdfWord& b) { return a.XMin < b.XMin; });
            QStringList order;
            for (const PdfWord& word : printed)
                order << ReadingOf(QString::fromStdString(word.Text));
            const std::unique_ptr<ShapedLine> reference = Reference(p, rightToLeft);
            std::vector<std::pair<double, QString>> placed;
            for (const auto& [from, to] : Words(Paragraphs[p]))
                placed.emplace_back(InkOf(*reference, from, to).left(), Paragraphs[p].mid(from, to - from));
            std::sort(placed.begin(), placed.end());
            QStringList expected;
            for (const auto& [x, word] : placed)
                expected << word;
            EXPECT_EQ(order.join(' ').toStdString(), expected.join(' ').toStdString());
        }
        // The Arabic words on paper are drawn with the joined glyphs of Qt's layout: the page
        // rendered at 4 pixels a point, the ink of each word set against Qt's layout of the line
        // at that size, the ink looked for within the word's own height (the next line's taller
        // letters, Hebrew in Liberation Sans, reach into a box widened downwards). (The page's
        // text names the letters themselves, not the forms they are drawn in.)
        constexpr double scale = 4;
        const QImage page = PrintedPage(QSize(int(std::lround(595.28 * scale)), int(std::lround(841.89 * scale))));
        ASSERT_FALSE(page.isNull()) << "pdftoppm gave no page";
        const TFontInfo& font = Editor().GetStyle()->TextStyles()[Editor().EditData().GetItem(0)->StyleNo];
        const ShapedLine paper(Paragraphs[0], LayoutFont(QString::fromStdString(qv::MapFaceName(font.FontName)), 40),
            rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        const QImage expected = Drawn(paper);
        for (const PdfWord& word : lines.front()) {
            const QString reading = ReadingOf(QString::fromStdString(word.Text));
            SCOPED_TRACE(reading.toStdString());
            const int from = int(Paragraphs[0].indexOf(reading));
            ASSERT_GE(from, 0);
            const QRect box = QRectF(QPointF(word.XMin, word.YMin) * scale, QPointF(word.XMax, word.YMax) * scale)
                                  .toAlignedRect()
                                  .adjusted(-4, 0, 4, 0);
            const QRect ink = InkBounds(page, box);
            const QRect paperInk = InkBounds(expected, InkOf(paper, from, from + int(reading.size())).adjusted(-2, -2, 2, 2));
            ASSERT_FALSE(ink.isEmpty());
            EXPECT_NEAR(ink.width(), paperInk.width(), 4);
            EXPECT_LT(InkMismatch(page, ink.adjusted(-2, -2, 2, 2), expected, paperInk.adjusted(-2, -2, 2, 2)), 0.05);
        }
    }
}

TEST_F(UserRightToLeft, TheCaretSelectionAndClicksFollowTheDrawnWords)
{
    for (const bool rightToLeft : {false, true}) {
        SCOPED_TRACE(rightToLeft ? "right-to-left paragraphs" : "left-to-right paragraphs");
        Open(rightToLeft);
        TRVEditRVData& data = Editor().EditData();
        Press(Qt::Key_Home, Qt::ControlModifier);
        for (int p = 0; p < int(Paragraphs.size()); ++p) {
            SCOPED_TRACE(Paragraphs[p].toStdString());
            const QString& text = Paragraphs[p];
            const std::unique_ptr<ShapedLine> reference = Reference(p, rightToLeft);
            const QImage expected = Drawn(*reference);
            const QRect line = InkBounds(PublicationOnScreen(), LineOnScreen(p));
            const QRect expectedLine = InkBounds(expected, expected.rect());
            auto onScreen = [&](qreal x) { return int(std::lround(x + 20)) - expectedLine.left() + line.left(); };

            // Right steps through the line character by character in reading order; the caret
            // stands where Qt's layout puts the cursor (where two runs meet, a position has a
            // place at the end of each, and either is right).
            if (p > 0)
                Press(Qt::Key_Down);
            Press(Qt::Key_Home);
            for (int k = 0; k <= int(text.size()); ++k) {
                SCOPED_TRACE(k);
                if (k > 0)
                    Press(Qt::Key_Right);
                const int caret = qv::Caret::Current().Rect.Left;
                // Before character k, or, where runs meet, after character k - 1.
                int before = k, after = k - 1;
                const int leading = onScreen(reference->line.cursorToX(&before));
                const int trailing = k > 0 ? onScreen(reference->line.cursorToX(&after, QTextLine::Trailing)) : leading;
                EXPECT_LE(std::min(std::abs(caret - leading), std::abs(caret - trailing)), 3)
                    << "the caret at " << caret << ", Qt's cursor at " << leading << " or " << trailing;
            }

            // Shift with Right from the start selects the first two letters, then the whole first
            // word, and the selection is drawn over them. Qt's layout places letters at fractions
            // of a pixel, the editor at whole pixels as the system's text functions do: along a
            // line they part by up to a pixel every few letters, so the word's letters are looked
            // for where the word is drawn.
            const QRect area = LineOnScreen(p);
            const int first = int(text.indexOf(QChar(' ')));
            Press(Qt::Key_Home);
            QImage unselected = PublicationOnScreen();
            QPainter(&unselected).fillRect(qv::ToQRect(qv::Caret::Current().Rect), Qt::white);
            const QRect firstWord = InkOf(*reference, 0, first);
            const int shift = MatchInk(unselected,
                firstWord.translated(line.topLeft() - expectedLine.topLeft()).adjusted(-2, -2, 2, 2), expected,
                firstWord.adjusted(-2, -2, 2, 2), 6)
                                  .Offset.x();
            for (int k = 1; k <= first; ++k) {
                Press(Qt::Key_Right, Qt::ShiftModifier);
                if (k != 2 && k != first)
                    continue;
                SCOPED_TRACE("selected " + std::to_string(k));
                const QImage selected = PublicationOnScreen();
                const QRgb fill = qv::ToQColor(qv::ColorToRGB(Editor().GetStyle()->SelColor)).rgb();
                QRect marked;
                for (int y = area.top(); y <= area.bottom(); ++y)
                    for (int x = area.left(); x <= area.right(); ++x)
                        if (selected.pixel(x, y) == fill)
                            marked |= QRect(x, y, 1, 1);
                // From the leading edge of the first letter to the trailing edge of the last.
                const int edge = onScreen(reference->line.cursorToX(0)) + shift;
                const int otherEdge = onScreen(reference->line.cursorToX(k - 1, QTextLine::Trailing)) + shift;
                ASSERT_FALSE(marked.isEmpty());
                EXPECT_NEAR(marked.left(), std::min(edge, otherEdge), 3);
                EXPECT_NEAR(marked.right() + 1, std::max(edge, otherEdge), 3);
            }

            // A click inside the last word puts the caret between the letters clicked between.
            const int last = int(text.lastIndexOf(QChar(' '))) + 1;
            const int between = last + 2;
            Click(PublicationViewport(), QPoint(onScreen(reference->line.cursorToX(between)), area.center().y()));
            const int itemNo = data.GetCaretItemNo();
            int itemStart = 0;
            for (int i = itemNo; i > 0 && !data.IsParaStart(i); --i)
                itemStart += data.GetItemLength(i - 1);
            EXPECT_EQ(itemStart + data.GetCaretItemOffset() - 1, between);
            Press(Qt::Key_End);
        }
    }
}

namespace {

// A paragraph of the document of mixed lines, as the test writes it in RTF and then edits it as
// a user does: its text, its direction, the runs then given a right-to-left reading order of
// their own with the Text RTL command, a run in bold, the width its lines wrap at (0: the
// editor's), and where a picture is inserted with the Insert Picture button (-1: none).
struct MixedLine {
    const char* Name;
    QString Text;
    bool RightToLeft = false;
    std::vector<std::pair<int, int>> ReadRightToLeft = {}; // [from, to) of Text
    std::pair<int, int> Bold = {0, 0};
    int Width = 0;
    int Picture = -1;
};

const std::vector<MixedLine>& MixedLines()
{
    static const std::vector<MixedLine> lines = [] {
        auto u = [](const char* utf8) { return QString::fromUtf8(utf8); };
        std::vector<MixedLine> all;
        all.push_back({"brackets around a Latin word, right to left", u("שלום (abc) עולם"), true});
        all.push_back({"brackets around a Hebrew word, left to right", u("abc שלום (עולם) def")});
        all.push_back({"Hebrew words around a number, left to right", u("abc שלום 123 עולם def")});
        all.push_back({"the same line again", u("abc שלום 123 עולם def")});
        all.push_back({"a right-to-left isolate", u("abc \u2067123 def\u2069 ghi")});
        all.push_back({"numbers with separators read right to left", u("cena 3.14 1,000 50% konec"), false, {{5, 19}}});
        all.push_back({"Latin letters beyond the basic plane read right to left", u("abc 𝐀𝐁𝐂 שלום"), false, {{4, 10}}});
        all.push_back({"a picture between Hebrew words", u("שלום  עולם"), true, {}, {0, 0}, 0, 5});
        all.push_back({"a bold blank between Hebrew and Latin, wrapped", u("שלום עולם CAT"), true, {}, {9, 10}, 75});
        all.push_back({"an Arabic word wrapped", u("بالعالمعربي"), true, {}, {0, 0}, 36});
        return all;
    }();
    return lines;
}

// The RTF of the mixed lines in 10-point Arial, each paragraph with a width indented from the
// other side to that width, of the `area` pixels the editor gives a line.
std::string MixedLinesRtf(int area)
{
    std::string rtf = "{\\rtf1\\ansi\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\n";
    for (const MixedLine& line : MixedLines()) {
        rtf += "\\pard\\plain\\f0\\fs20";
        rtf += line.RightToLeft ? "\\rtlpar\\qr" : "\\ltrpar\\ql";
        if (line.Width > 0)
            rtf += (line.RightToLeft ? "\\li" : "\\ri") + std::to_string((area - line.Width) * 15);
        rtf += ' ';
        const QString& text = line.Text;
        for (int i = 0; i < int(text.size()); ++i) {
            if (i == line.Bold.first && line.Bold.second > line.Bold.first)
                rtf += "{\\b ";
            const char16_t c = text[i].unicode();
            if (c >= 0x20 && c < 0x7F && c != '\\' && c != '{' && c != '}')
                rtf += char(c);
            else
                rtf += "\\u" + std::to_string(int(std::int16_t(c))) + "?";
            if (i + 1 == line.Bold.second)
                rtf += "}";
        }
        rtf += "\\par\n";
    }
    return rtf + "}";
}

// What stands for a picture in Qt's layout of a line: a blank as wide as the picture (an object
// has no size in a plain layout).
const QChar PictureStandIn(0x2007);

// A word as it reads, without the controls that are not drawn and without the picture.
QString Readable(const QString& word)
{
    QString readable;
    for (const QChar c : word)
        if (c.category() != QChar::Other_Format && c != PictureStandIn && c != QChar(RVLinearReplacementChar))
            readable += c;
    return readable;
}

// The words of a text: its runs between blanks, as [from, to) ranges.
std::vector<std::pair<int, int>> WordsOf(const QString& text)
{
    std::vector<std::pair<int, int>> words;
    for (int at = 0; at < int(text.size());) {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        int end = at;
        while (end < int(text.size()) && text[end] != ' ')
            ++end;
        words.emplace_back(at, end);
        at = end;
    }
    return words;
}

// Qt's layout of one screen line of a paragraph as the editor shows it: the line's text with an
// embedding (RLE, PDF) around each part of a run read right to left, the bold run in bold, the
// picture a blank as wide as the editor draws it, and without the blanks that end a wrapped
// line (they take no room there). Positions are the paragraph's; Start..End the line's.
struct LineReference {
    int Start = 0, End = 0;
    QTextLayout Layout;
    QTextLine Line;
    std::vector<int> Units; // per position Start..End: the unit of Layout's text
    QImage Image;           // the line drawn in black on white at (20, 10)
    QRect Ink;              // its ink there

    int UnitOf(int position) const { return Units[size_t(position - Start)]; }
    // The paragraph's position of a cursor position of the layout: that of the character at it
    // or after it (the end of the line's letters, before blanks left out).
    int PositionOf(int unit) const
    {
        int k = 0;
        while (k + 1 < int(Units.size()) && Units[size_t(k)] < unit)
            ++k;
        return Start + k;
    }
    // Where the character at a position is drawn: the x of its leading and of its trailing edge
    // (the leading one on its right when it reads right to left).
    std::pair<double, double> EdgesOf(int position) const
    {
        const int unit = UnitOf(position);
        // A position the layout's text does not hold (past its end) has no glyphs.
        const QString layoutText = Layout.text();
        const int length = unit < layoutText.size() && layoutText[unit].isHighSurrogate() ? 2 : 1;
        QRectF box;
        bool rightToLeft = false;
        for (const QGlyphRun& run : Layout.glyphRuns(unit, length)) {
            box |= run.boundingRect();
            rightToLeft = run.isRightToLeft();
        }
        return rightToLeft ? std::pair{box.right(), box.left()} : std::pair{box.left(), box.right()};
    }
    // How far x lies from the nearest place where the caret may stand for position k: Qt's
    // cursor, the leading edge of the character after it, the trailing edge of the one before
    // it (two runs that meet give a position a place at the end of each).
    double DistanceToPlaceOf(int k, const QString& text, double x) const
    {
        int unit = UnitOf(k);
        double distance = std::abs(Line.cursorToX(&unit) - x);
        if (k < End)
            distance = std::min(distance, std::abs(EdgesOf(k).first - x));
        if (k > Start)
            distance = std::min(distance, std::abs(EdgesOf(text[k - 1].isLowSurrogate() ? k - 2 : k - 1).second - x));
        return distance;
    }
    // The box of the glyphs of positions from .. to - 1, in Image.
    QRect BoxOf(int from, int to) const
    {
        QRectF box;
        const int first = UnitOf(from);
        for (const QGlyphRun& run : Layout.glyphRuns(first, UnitOf(to) - first))
            box |= run.boundingRect();
        return box.translated(20, 10).toAlignedRect();
    }
};

} // namespace

struct UserMixedLines : UserRightToLeft {
    // Where the paragraphs of the mixed lines start in the document's linear text.
    std::vector<int> paraStarts;

    // Opens the mixed lines as a user opens a file, gives the runs their reading order and
    // inserts the picture.
    void OpenMixedLines()
    {
        OpenPublication();
        TZozaRizaEdit& editor = Editor();
        // The width of the editor's lines: its window's, within the text widths it keeps to.
        int area = std::max(editor.ClientWidth() - editor.LeftMargin - editor.RightMargin, editor.MinTextWidth);
        if (editor.MaxTextWidth > 0)
            area = std::min(area, editor.MaxTextWidth);
        const QString path = PathOf("mixed.rtf");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const std::string rtf = MixedLinesRtf(area);
        file.write(rtf.data(), qint64(rtf.size()));
        file.close();
        dialogs.ChooseNextFile(path.toStdString(), OpenEntryOf(ffiRTF));
        ClickToolButtonOf(window.framePublic->rvActionOpen1);
        ASSERT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;
        QImage picture(30, 16, QImage::Format_RGB32);
        picture.fill(qRgb(255, 230, 150)); // light: no ink
        const QString picturePath = PathOf("picture.png");
        ASSERT_TRUE(picture.save(picturePath, "PNG"));
        const std::vector<MixedLine>& lines = MixedLines();
        for (int p = 0; p < int(lines.size()); ++p) {
            const MixedLine& line = lines[size_t(p)];
            auto toStart = [&] {
                Press(Qt::Key_Home, Qt::ControlModifier);
                for (int k = 0; k < p; ++k)
                    Press(Qt::Key_Down);
                Press(Qt::Key_Home);
            };
            for (const auto& [from, to] : line.ReadRightToLeft) {
                toStart();
                for (int k = 0; k < StepsOver(line.Text.left(from)); ++k)
                    Press(Qt::Key_Right);
                for (int k = 0; k < StepsOver(line.Text.mid(from, to - from)); ++k)
                    Press(Qt::Key_Right, Qt::ShiftModifier);
                // The command of the frame's menu, which the window does not show.
                window.framePublic->rvActionTextRTL1->trigger();
                Settle();
            }
            if (line.Picture >= 0) {
                toStart();
                for (int k = 0; k < line.Picture; ++k)
                    Press(Qt::Key_Right);
                dialogs.ChooseNextFile(picturePath.toStdString());
                ClickToolButtonOf(window.framePublic->rvActionInsertPicture1);
            }
        }
        paraStarts.clear();
        QStringList expected;
        for (int p = 0; p < int(lines.size()); ++p) {
            paraStarts.push_back(p == 0 ? 0 : int(expected.join(QChar('\r')).size()) + 1);
            expected << TextOf(p);
        }
        ASSERT_EQ(QString::fromStdU16String(GetLinearTextW(editor, 0, -1)).toStdString(),
            expected.join(QChar('\r')).toStdString());
    }

    // The key presses that step over text (a surrogate pair is one step).
    static int StepsOver(const QString& text)
    {
        return int(std::count_if(text.begin(), text.end(), [](QChar c) { return !c.isLowSurrogate(); }));
    }

    // Paragraph p's text as the document's linear text has it: its picture one character.
    static QString TextOf(int p)
    {
        const MixedLine& line = MixedLines()[size_t(p)];
        QString text = line.Text;
        if (line.Picture >= 0)
            text.insert(line.Picture, QChar(RVLinearReplacementChar));
        return text;
    }

    // The paragraph and the position in it of an item position.
    std::pair<int, int> ParagraphPlace(int itemNo, int offset)
    {
        TRVEditRVData& data = Editor().EditData();
        const int linear = GetLinearRootPos(data, itemNo, offset, data);
        int p = 0;
        while (p + 1 < int(paraStarts.size()) && paraStarts[size_t(p + 1)] <= linear)
            ++p;
        return {p, linear - paraStarts[size_t(p)]};
    }

    // The screen lines of paragraph p: where each starts in the paragraph, and its area on the
    // screen.
    std::vector<std::pair<int, QRect>> LinesOf(int p)
    {
        TRVEditRVData& data = Editor().EditData();
        std::vector<std::pair<int, QRect>> lines;
        for (int i = 0; i < data.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(i);
            const bool text = data.GetItem(piece.ItemNo)->IsText();
            const auto [para, position] = ParagraphPlace(piece.ItemNo, text ? piece.Offs : 0);
            if (para != p)
                continue;
            if (piece.StartsLine() || lines.empty())
                lines.emplace_back(position, QRect());
            lines.back().second
                |= QRect(piece.Left - Editor().HPos(), piece.Top - Editor().VPos(), piece.Width, piece.Height);
        }
        return lines;
    }

    // The width of the picture on the screen.
    int PictureWidth()
    {
        TRVEditRVData& data = Editor().EditData();
        for (int i = 0; i < data.DrawItems.Count(); ++i)
            if (!data.GetItem(data.DrawItems.ItemNoOf(i))->IsText())
                return data.DrawItems.GetItem(i)->Width;
        return 0;
    }

    // Qt's layout of each screen line of paragraph p.
    std::vector<std::unique_ptr<LineReference>> ReferenceOf(int p)
    {
        const MixedLine& line = MixedLines()[size_t(p)];
        QString text = line.Text;
        if (line.Picture >= 0)
            text.insert(line.Picture, PictureStandIn);
        const std::vector<std::pair<int, QRect>> screenLines = LinesOf(p);
        std::vector<std::unique_ptr<LineReference>> references;
        for (size_t l = 0; l < screenLines.size(); ++l) {
            auto reference = std::make_unique<LineReference>();
            reference->Start = screenLines[l].first;
            reference->End = l + 1 < screenLines.size() ? screenLines[l + 1].first : int(text.size());
            int shownEnd = reference->End;
            if (l + 1 < screenLines.size())
                while (shownEnd > reference->Start && text[shownEnd - 1] == ' ')
                    --shownEnd;
            QString shown;
            for (int k = reference->Start; k <= reference->End; ++k) {
                for (const auto& [from, to] : line.ReadRightToLeft)
                    if (k == std::min(to, shownEnd) && from < to && k > reference->Start)
                        shown += QChar(0x202C);
                for (const auto& [from, to] : line.ReadRightToLeft)
                    if (k == std::max(from, reference->Start) && k < std::min(to, shownEnd))
                        shown += QChar(0x202B);
                reference->Units.push_back(int(shown.size()));
                if (k < shownEnd)
                    shown += text[k];
            }
            const QFont font = LayoutFont(QString::fromStdString(qv::MapFaceName("Arial")), 13);
            reference->Layout.setText(shown);
            reference->Layout.setFont(font);
            QList<QTextLayout::FormatRange> formats;
            auto formatOver = [&](int from, int to, const QTextCharFormat& format) {
                from = std::max(from, reference->Start);
                to = std::min(to, reference->End);
                if (from < to)
                    formats << QTextLayout::FormatRange{reference->UnitOf(from), reference->UnitOf(to) - reference->UnitOf(from), format};
            };
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            formatOver(line.Bold.first, line.Bold.second, bold);
            if (line.Picture >= 0) {
                QTextCharFormat object;
                object.setFontLetterSpacingType(QFont::AbsoluteSpacing);
                object.setFontLetterSpacing(PictureWidth() - QFontMetricsF(font).horizontalAdvance(PictureStandIn));
                formatOver(line.Picture, line.Picture + 1, object);
            }
            reference->Layout.setFormats(formats);
            QTextOption option;
            option.setTextDirection(line.RightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
            option.setWrapMode(QTextOption::NoWrap);
            option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
            reference->Layout.setTextOption(option);
            reference->Layout.beginLayout();
            reference->Line = reference->Layout.createLine();
            reference->Line.setLineWidth(100000);
            reference->Layout.endLayout();
            reference->Image = QImage(int(reference->Line.naturalTextWidth()) + 40, int(reference->Line.height()) + 20,
                QImage::Format_RGB32);
            reference->Image.fill(Qt::white);
            {
                QPainter painter(&reference->Image);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setRenderHint(QPainter::TextAntialiasing);
                painter.setPen(Qt::black);
                reference->Layout.draw(&painter, QPointF(20, 10));
            }
            reference->Ink = InkBounds(reference->Image, reference->Image.rect());
            references.push_back(std::move(reference));
        }
        return references;
    }

    // How far the letter at position k is drawn on the screen from where the reference puts it
    // when the line's ink (`line`) and the reference's are set side by side. Qt's layout places
    // letters at fractions of a pixel, the editor at whole pixels as the system's text functions
    // do: along a line they part by up to a pixel every few letters. The ink of the letter's word
    // is matched to a pixel, then the centres of the letter's ink give the fraction. 0 for a
    // position in no word of the line.
    static double LetterShift(const QImage& screen, const QRect& line, const LineReference& reference, const QString& text,
        int k)
    {
        // The x of the centre of the ink within an area of an image.
        auto centre = [](const QImage& image, const QRect& area) {
            double sum = 0, weight = 0;
            const QRect inside = area.intersected(image.rect());
            for (int y = inside.top(); y <= inside.bottom(); ++y)
                for (int x = inside.left(); x <= inside.right(); ++x) {
                    const int ink = 255 - qGray(image.pixel(x, y));
                    sum += double(ink) * x;
                    weight += ink;
                }
            return weight > 0 ? sum / weight : 0.0;
        };
        for (const auto& [from, to] : WordsOf(text)) {
            if (k < from || k >= to || from < reference.Start || to > reference.End
                || Readable(text.mid(from, to - from)).isEmpty())
                continue;
            const QRect word = reference.BoxOf(from, to).adjusted(-1, -2, 1, 2);
            const QPoint toScreen = line.topLeft() - reference.Ink.topLeft();
            const QPoint pixels = MatchInk(screen, word.translated(toScreen), reference.Image, word, 5).Offset;
            const int next = text[k].isHighSurrogate() ? k + 2 : k + 1;
            const QRect letter = reference.BoxOf(k, next).adjusted(0, -2, 0, 2);
            if (letter.width() <= 0)
                return pixels.x();
            return centre(screen, letter.translated(toScreen + pixels)) - centre(reference.Image, letter) - toScreen.x();
        }
        return 0;
    }

    // The publication's area on the screen without the caret.
    QImage ScreenWithoutCaret()
    {
        QImage screen = PublicationOnScreen();
        QPainter painter(&screen);
        painter.fillRect(qv::ToQRect(qv::Caret::Current().Rect), Qt::white);
        return screen;
    }

    // A double click as the window system delivers it: a press and a release, then a second
    // press that is the double click, and its release.
    static void DoubleClick(QWidget* widget, QPoint at)
    {
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
        Settle();
    }

    // The caret, or the selection's bounds, as positions of paragraph p.
    std::pair<int, int> Selected(int p)
    {
        int start = 0, length = 0;
        GetLinearSelection(Editor(), start, length);
        const int from = std::min(start, start + length) - paraStarts[size_t(p)];
        return {from, from + std::abs(length)};
    }
};

TEST_F(UserMixedLines, BracketsNumbersIsolatesAndPicturesShowAndPrintAsQtsLayoutDrawsThem)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    OpenMixedLines();
    const QImage screen = ScreenWithoutCaret();
    const std::vector<MixedLine>& lines = MixedLines();
    for (int p = 0; p < int(lines.size()); ++p) {
        SCOPED_TRACE(lines[size_t(p)].Name);
        const QString text = TextOf(p);
        const std::vector<std::pair<int, QRect>> screenLines = LinesOf(p);
        const std::vector<std::unique_ptr<LineReference>> references = ReferenceOf(p);
        for (size_t l = 0; l < screenLines.size(); ++l) {
            SCOPED_TRACE("line " + std::to_string(l));
            // Every word stands where Qt's layout of the line puts it, with the same glyphs (the
            // brackets of a right-to-left run mirrored): the ink of the line and of the
            // reference are set side by side at their left ends.
            const LineReference& reference = *references[l];
            const QRect line = InkBounds(screen, screenLines[l].second);
            ASSERT_FALSE(line.isEmpty());
            EXPECT_NEAR(line.width(), reference.Ink.width(), 4);
            for (const auto& [from, to] : WordsOf(text)) {
                if (from < reference.Start || to > reference.End || Readable(text.mid(from, to - from)).isEmpty())
                    continue;
                SCOPED_TRACE(text.mid(from, to - from).toStdString());
                const QRect word = reference.BoxOf(from, to);
                const QRect shown = word.translated(line.topLeft() - reference.Ink.topLeft());
                EXPECT_LT(InkMismatch(screen, shown.adjusted(-2, -2, 2, 2), reference.Image, word.adjusted(-2, -2, 2, 2), 4),
                    0.1);
            }
        }
    }

    // On paper each line that does not wrap has its words from left to right as in Qt's layout,
    // numbers and brackets read as they are drawn. pdftotext gives the words in the order they
    // were drawn: the lines are found from the top, and the glyphs of a word drawn apart (a
    // bracket of a run drawn before the word it encloses) are those that touch on the line.
    ClickToolButtonOf(window.framePublic->rvActionQuickPrint1);
    std::vector<PdfWord> words = ReadPdfWords(QString::fromStdString(printer.PdfPath));
    const double topMargin = window.framePublic->RVPrint1->GetTopMarginMM() / 25.4 * 72;
    words.erase(std::remove_if(words.begin(), words.end(), [&](const PdfWord& w) { return w.YMax < topMargin; }),
        words.end());
    std::stable_sort(words.begin(), words.end(), [](const PdfWord& a, const PdfWord& b) { return a.YMin < b.YMin; });
    std::vector<std::vector<PdfWord>> printed;
    for (const PdfWord& word : words) {
        const double middle = (word.YMin + word.YMax) / 2;
        if (printed.empty() || middle > printed.back().front().YMax)
            printed.emplace_back();
        printed.back().push_back(word);
    }
    for (std::vector<PdfWord>& line : printed) {
        std::sort(line.begin(), line.end(), [](const PdfWord& a, const PdfWord& b) { return a.XMin < b.XMin; });
        std::vector<PdfWord> joined;
        for (const PdfWord& word : line) {
            if (!joined.empty() && word.XMin - joined.back().XMax < 1) {
                joined.back().Text += word.Text;
                joined.back().XMax = word.XMax;
            } else {
                joined.push_back(word);
            }
        }
        line = joined;
    }
    for (int p = 0; p < int(lines.size()) && lines[size_t(p)].Width == 0; ++p) {
        SCOPED_TRACE(lines[size_t(p)].Name);
        ASSERT_LT(size_t(p), printed.size());
        // pdftotext gives the glyphs of a word from left to right, each as the character typed
        // (a bracket drawn as its mirror too): the characters of a word with a bracket are
        // expected in the order Qt's layout draws them, the others as they read.
        auto hasBracket = [](const QString& word) {
            return std::any_of(word.begin(), word.end(), [](QChar c) { return c.hasMirrored(); });
        };
        QStringList order;
        for (const PdfWord& word : printed[size_t(p)]) {
            const QString read = VisibleOf(QString::fromStdString(word.Text));
            order << (hasBracket(read) ? read.normalized(QString::NormalizationForm_KC) : ReadingOf(read));
        }
        const QString text = TextOf(p);
        const std::unique_ptr<LineReference> reference = std::move(ReferenceOf(p).front());
        std::vector<std::pair<double, QString>> placed;
        for (auto [from, to] : WordsOf(text)) {
            std::vector<std::pair<double, QString>> drawn;
            for (int k = from, next = from; k < to; k = next) {
                next = text[k].isHighSurrogate() && k + 1 < to ? k + 2 : k + 1;
                if (!Readable(text.mid(k, next - k)).isEmpty())
                    drawn.emplace_back(reference->BoxOf(k, next).center().x(), text.mid(k, next - k));
            }
            std::stable_sort(drawn.begin(), drawn.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            QString word;
            for (const auto& [x, c] : drawn)
                word += c;
            if (!hasBracket(word))
                word = Readable(text.mid(from, to - from));
            // Letters beyond the basic plane (mathematical bold) read as their compatibility forms.
            word = word.normalized(QString::NormalizationForm_KC);
            if (word.isEmpty())
                continue;
            while (text[from].category() == QChar::Other_Format)
                ++from;
            placed.emplace_back(reference->BoxOf(from, to).left(), word);
        }
        std::sort(placed.begin(), placed.end());
        QStringList expected;
        for (const auto& [x, word] : placed)
            expected << word;
        EXPECT_EQ(order.join(' ').toStdString(), expected.join(' ').toStdString());
    }
}

TEST_F(UserMixedLines, ClicksDragsAndDoubleClicksFindTheLettersDrawnUnderTheMouse)
{
    OpenMixedLines();
    QWidget* viewport = PublicationViewport();
    const std::vector<MixedLine>& lines = MixedLines();
    for (int p = 0; p < int(lines.size()); ++p) {
        SCOPED_TRACE(lines[size_t(p)].Name);
        const QString text = TextOf(p);
        const std::vector<std::pair<int, QRect>> screenLines = LinesOf(p);
        const std::vector<std::unique_ptr<LineReference>> references = ReferenceOf(p);
        const QImage screen = ScreenWithoutCaret();
        for (size_t l = 0; l < screenLines.size(); ++l) {
            SCOPED_TRACE("line " + std::to_string(l));
            const LineReference& reference = *references[l];
            const QRect line = InkBounds(screen, screenLines[l].second);
            // From Qt's x on the reference line to the screen and back, for a letter at position
            // k, the reference set on the letter (LetterShift).
            std::map<int, double> shifts;
            auto shiftOf = [&](int k) {
                if (!shifts.count(k))
                    shifts[k] = LetterShift(screen, line, reference, text, k);
                return shifts[k];
            };
            auto onScreen = [&](double x, int k) {
                return int(std::lround(x + 20 - reference.Ink.left() + line.left() + shiftOf(k)));
            };
            auto fromScreen = [&](int x, int k) { return x - shiftOf(k) - line.left() + reference.Ink.left() - 20; };
            // Where Qt's layout puts the cursor for a click at x on the screen on letter k.
            auto cursorAt = [&](int x, int k) { return reference.PositionOf(reference.Line.xToCursor(fromScreen(x, k))); };
            const int y = screenLines[l].second.center().y();

            // Home and Right step through the line in reading order, the caret where Qt's
            // layout puts the cursor (where two runs meet, a position has a place at the end of
            // each, and either is right).
            {
                const auto [leading, trailing] = reference.EdgesOf(reference.Start);
                Click(viewport, QPoint(onScreen(leading + (trailing - leading) * 0.25, reference.Start), y));
                Press(Qt::Key_Home);
                const int last = l + 1 < screenLines.size() ? reference.End - 1 : reference.End;
                for (int k = reference.Start; k <= last; k = k < int(text.size()) && text[k].isHighSurrogate() ? k + 2 : k + 1) {
                    SCOPED_TRACE("Right to " + std::to_string(k));
                    if (k > reference.Start)
                        Press(Qt::Key_Right);
                    ASSERT_EQ(Selected(p), std::make_pair(k, k));
                    const int caret = qv::Caret::Current().Rect.Left;
                    const double distance = std::min(reference.DistanceToPlaceOf(k, text, fromScreen(caret, k)),
                        reference.DistanceToPlaceOf(k, text, fromScreen(caret, std::max(k - 1, reference.Start))));
                    EXPECT_LE(distance, 3) << "the caret at " << caret;
                }
            }

            // A click on a letter a quarter of its width from either edge puts the caret at that
            // edge, where Qt's layout puts the cursor; Shift+Right then selects the character
            // after it. (Letters narrower than 6 pixels are left out: the pixel that the
            // editor's whole-pixel advances may differ from Qt's places such a click halfway.)
            for (int k = reference.Start; k < reference.End; k = text[k].isHighSurrogate() ? k + 2 : k + 1) {
                const auto [leading, trailing] = reference.EdgesOf(k);
                if (text[k] == ' ' || std::abs(trailing - leading) < 6)
                    continue;
                SCOPED_TRACE("letter " + std::to_string(k) + " " + text.mid(k, text[k].isHighSurrogate() ? 2 : 1).toStdString());
                for (const double at : {0.25, 0.75}) {
                    const int x = onScreen(leading + (trailing - leading) * at, k);
                    const int expected = cursorAt(x, k);
                    Click(viewport, QPoint(x, y));
                    EXPECT_EQ(Selected(p), std::make_pair(expected, expected)) << "a click at " << at;
                    // (Where a line wraps inside a word, the caret at the line's end goes on to the
                    // next line's start first.)
                    if (expected < int(text.size()) && text[expected] != ' '
                        && !(expected == reference.End && l + 1 < screenLines.size())) {
                        Press(Qt::Key_Right, Qt::ShiftModifier);
                        const int after = text[expected].isHighSurrogate() ? expected + 2 : expected + 1;
                        EXPECT_EQ(Selected(p), std::make_pair(expected, after)) << "Shift+Right after a click at " << at;
                    }
                }
            }

            // A drag from the first letter of a word to its last selects the word (its
            // characters, the controls around them aside); a double click on a letter selects
            // the letters about it up to the blanks and the editor's delimiters.
            for (auto [from, to] : WordsOf(text)) {
                while (from < to && text[from].category() == QChar::Other_Format)
                    ++from;
                while (to > from && text[to - 1].category() == QChar::Other_Format)
                    --to;
                if (from < reference.Start || to > reference.End || Readable(text.mid(from, to - from)).isEmpty())
                    continue;
                SCOPED_TRACE(text.mid(from, to - from).toStdString());
                const int last = text[to - 1].isLowSurrogate() ? to - 2 : to - 1;
                const auto [firstLeading, firstTrailing] = reference.EdgesOf(from);
                const auto [lastLeading, lastTrailing] = reference.EdgesOf(last);
                const int dragFrom = onScreen(firstLeading + (firstTrailing - firstLeading) * 0.2, from);
                const int dragTo = onScreen(lastTrailing - (lastTrailing - lastLeading) * 0.2, last);
                const std::pair<int, int> word{from, to};
                ASSERT_EQ(std::make_pair(std::min(cursorAt(dragFrom, from), cursorAt(dragTo, last)),
                              std::max(cursorAt(dragFrom, from), cursorAt(dragTo, last))),
                    word)
                    << "Qt's layout";
                // (The caret first moves off the selection, where a press would drag the text.)
                Press(Qt::Key_Home);
                Drag(viewport, QPoint(dragFrom, y), QPoint(dragTo, y));
                EXPECT_EQ(Selected(p), word) << "a drag";

                const int clicked = text[from].isHighSurrogate() && to - from > 2 ? from + 2 : from + (to - from) / 2;
                auto delimiter = [&](int k) {
                    const char16_t c = text[k].unicode();
                    return c == 0xA0 || (c < 0x80 && Editor().Delimiters.find(char(c)) != std::string::npos);
                };
                int wordFrom = clicked, wordTo = clicked;
                while (wordFrom > from && !delimiter(wordFrom - 1))
                    --wordFrom;
                while (wordTo < to && !delimiter(wordTo))
                    ++wordTo;
                if (delimiter(clicked))
                    continue;
                const auto [clickedLeading, clickedTrailing] = reference.EdgesOf(clicked);
                DoubleClick(viewport, QPoint(onScreen((clickedLeading + clickedTrailing) / 2, clicked), y));
                EXPECT_EQ(Selected(p), std::make_pair(wordFrom, wordTo)) << "a double click on " << clicked;
            }
        }
    }
}

TEST_F(UserMixedLines, UpAndDownKeepTheCaretOverTheLetterClicked)
{
    OpenMixedLines();
    QWidget* viewport = PublicationViewport();
    // The two paragraphs of the same line, one below the other: a click on a letter of one, then
    // Up or Down, puts the caret at the same place of the other.
    const int upper = 2, lower = 3;
    ASSERT_EQ(TextOf(upper), TextOf(lower));
    const QString text = TextOf(upper);
    const std::unique_ptr<LineReference> reference = std::move(ReferenceOf(upper).front());
    const QImage screen = ScreenWithoutCaret();
    for (const auto& [from, to] : {std::pair{upper, lower}, std::pair{lower, upper}}) {
        const QRect area = LinesOf(from).front().second;
        const QRect line = InkBounds(screen, area);
        for (int k = 0; k < int(text.size()); ++k) {
            const auto [leading, trailing] = reference->EdgesOf(k);
            if (text[k] == ' ' || std::abs(trailing - leading) < 6)
                continue;
            SCOPED_TRACE((from == upper ? "Down from letter " : "Up from letter ") + std::to_string(k));
            const double x = leading + (trailing - leading) * 0.25;
            const int expected = reference->PositionOf(reference->Line.xToCursor(x));
            const double shift = LetterShift(screen, line, *reference, text, k);
            Click(viewport, QPoint(int(std::lround(x + 20 - reference->Ink.left() + line.left() + shift)), area.center().y()));
            ASSERT_EQ(Selected(from), std::make_pair(expected, expected));
            const int caret = qv::Caret::Current().Rect.Left;
            Press(to < from ? Qt::Key_Up : Qt::Key_Down);
            // On the other line over the same place, at a position that has its place there (the
            // one clicked, or where two runs meet, the other position at that place).
            const auto [position, end] = Selected(to);
            EXPECT_EQ(position, end);
            EXPECT_NEAR(qv::Caret::Current().Rect.Left, caret, 1);
            ASSERT_TRUE(position >= 0 && position <= int(text.size()));
            EXPECT_LE(reference->DistanceToPlaceOf(position, text, caret - shift - line.left() + reference->Ink.left() - 20), 3)
                << "at " << position << " after clicking at " << expected;
        }
    }
}
