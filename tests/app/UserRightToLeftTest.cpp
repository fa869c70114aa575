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
// from left to right (a PDF that names joined Arabic letters by their presentation forms reads
// as the letters too).
QString ReadingOf(const QString& printed)
{
    QString word = printed.normalized(QString::NormalizationForm_KC);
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
        // at that size. (The page's text names the letters themselves, not the forms they are
        // drawn in.)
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
                                  .adjusted(-4, -4, 4, 4);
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
            // word, and the selection is drawn over them.
            const QRect area = LineOnScreen(p);
            const int first = int(text.indexOf(QChar(' ')));
            Press(Qt::Key_Home);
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
                const int edge = onScreen(reference->line.cursorToX(0));
                const int otherEdge = onScreen(reference->line.cursorToX(k - 1, QTextLine::Trailing));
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
