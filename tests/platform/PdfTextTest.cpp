// The text of printed PDF files: each glyph reads as the characters it was drawn for, a glyph
// drawn by index as the character its face gives it, and a file whose text maps cannot be made
// stays as it is.
#include "platform/Canvas.h"
#include "platform/FontMetrics.h"
#include "platform/PdfText.h"
#include "platform/Printer.h"

#include <QBuffer>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The lines of a PDF file's text as pdftotext reads them, blanks made single, without the marks
// of direction it adds; empty ones left out.
QStringList PdfTextLines(const QString& path)
{
    QProcess process;
    process.start("pdftotext", {path, "-"});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QStringList lines;
    for (QString line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        line.remove(QRegularExpression("[\\x{200E}\\x{200F}\\x{202A}-\\x{202E}]"));
        line = line.simplified();
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

const char* const kCjkFace = "Noto Sans CJK JP";

} // namespace

TEST(PdfText, PrintedGlyphsReadAsTheCharactersTheyWereDrawnFor)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    if (!QFontDatabase::families().contains(kCjkFace))
        GTEST_SKIP() << kCjkFace << " is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath("text.pdf");
    auto printer = qv::QtPrinter::ForPdfFile(path.toStdString(), 600);
    printer->BeginDoc();
    qv::Canvas& canvas = printer->GetCanvas();
    qv::TFont font;
    font.Name = kCjkFace;
    font.Height = -40;
    canvas.SetFont(font);
    // Ideographs that share their glyphs with Kangxi radicals, Arabic letters in their joining
    // forms, and Latin letters with and without a fallback face.
    const std::u16string lines[] = {u"\u5165\u529B \u4E00 \u7528 \u81EA\u5DF1", u"\u0645\u0631\u062D\u0628\u0627",
        u"\u0159\u00E1dek"};
    // Lines a good inch apart at 600 pixels an inch.
    int y = 600;
    for (const std::u16string& line : lines) {
        canvas.TextOutW(600, y, line);
        y += 800;
    }
    // Glyphs given by index: the face's own glyphs of "日本語".
    const std::u16string japanese = u"\u65E5\u672C\u8A9E";
    std::vector<std::uint32_t> glyphs(japanese.size());
    qv::QtFontMetrics::Shared().GetGlyphIndices(font, japanese, glyphs.data());
    ASSERT_NE(glyphs[0], 0u);
    canvas.ExtTextOutW(600, y, qv::ETO_GLYPH_INDEX, nullptr, std::u16string(glyphs.begin(), glyphs.end()), nullptr);
    printer->EndDoc();

    EXPECT_EQ(PdfTextLines(path).join('|').toStdString(),
        QString::fromUtf8("入力 一 用 自己|مرحبا|řádek|日本語").toStdString());
}

TEST(PdfText, AFileWhoseTextMapsCannotBeMadeStaysAsItIs)
{
    if (!QFontDatabase::families().contains(kCjkFace))
        GTEST_SKIP() << kCjkFace << " is not installed";
    QFont qfont(kCjkFace);
    qfont.setPixelSize(100);
    const QRawFont face = QRawFont::fromFont(qfont);
    const QList<quint32> drawn = face.glyphIndexesForString(QString::fromUtf8("入力"));
    const QList<quint32> other = face.glyphIndexesForString(QString::fromUtf8("一用"));
    ASSERT_EQ(drawn.size(), 2);
    ASSERT_EQ(other.size(), 2);
    const std::vector<std::u16string> texts {u"\u5165", u"\u529B"};
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        QGlyphRun run;
        run.setRawFont(face);
        run.setGlyphIndexes(drawn);
        run.setPositions({QPointF(100, 300), QPointF(200, 300)});
        painter.drawGlyphRun(QPointF(0, 0), run);
    }
    const std::string whole = bytes.toStdString();
    qv::PdfGlyphRecord record;
    record.Add(face, drawn, texts, true);
    ASSERT_TRUE(qv::WithGlyphTexts(whole, record) != whole) << "the maps of a whole file are made";

    // Glyphs other than those the file draws: their characters would name the wrong glyphs.
    qv::PdfGlyphRecord wrong;
    wrong.Add(face, other, texts, true);
    EXPECT_TRUE(qv::WithGlyphTexts(whole, wrong) == whole);
    // Cut short before its end, the file is no file of the writer's.
    for (size_t length : {size_t(0), size_t(9), whole.size() / 3, whole.size() / 2, whole.size() - 40}) {
        const std::string cut = whole.substr(0, length);
        EXPECT_TRUE(qv::WithGlyphTexts(cut, record) == cut) << length;
    }
    // Damaged bytes never make the reader fail.
    for (size_t at = 0; at < whole.size(); at += 5) {
        std::string damaged = whole;
        damaged[at] = char(damaged[at] ^ 0x5A);
        (void)qv::WithGlyphTexts(damaged, record);
    }
}

TEST(PdfText, AGlyphReadsAsItsOwnCharacterWhereverAClusterUsedIt)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    if (!QFontDatabase::families().contains("Lohit Devanagari"))
        GTEST_SKIP() << "Lohit Devanagari is not installed";
    QFont qfont("Lohit Devanagari");
    qfont.setPixelSize(100);
    const QRawFont face = QRawFont::fromFont(qfont);
    // त with the vowel sign े: a cluster whose characters its first glyph was recorded for (as
    // a cluster whose glyphs were not matched to its characters is), enclosed in a span; then
    // त alone, and the cluster again. Each drawing reads as what it was drawn for, whichever
    // comes first.
    const QList<quint32> cluster = face.glyphIndexesForString(QString::fromUtf8("ते"));
    const QList<quint32> alone = face.glyphIndexesForString(QString::fromUtf8("त"));
    ASSERT_EQ(cluster.size(), 2);
    ASSERT_EQ(alone.size(), 1);
    ASSERT_NE(alone[0], 0u);
    for (const bool clusterFirst : {true, false}) {
        SCOPED_TRACE(clusterFirst ? "the cluster first" : "the letter first");
        QTemporaryDir dir;
        const QString path = dir.filePath("text.pdf");
        qv::PdfGlyphRecord record;
        {
            QPdfWriter writer(path);
            QPainter painter(&writer);
            auto draw = [&](const QList<quint32>& glyphs, double y) {
                QGlyphRun run;
                run.setRawFont(face);
                run.setGlyphIndexes(glyphs);
                QList<QPointF> places;
                for (qsizetype i = 0; i < glyphs.size(); ++i)
                    places << QPointF(300 + 60 * double(i), y);
                run.setPositions(places);
                painter.drawGlyphRun(QPointF(0, 0), run);
            };
            auto drawCluster = [&](double y) {
                draw(cluster, y);
                record.Add(face, cluster, {u"\u0924\u0947", u""}, true, {{0, 2, u"\u0924\u0947"}});
            };
            auto drawAlone = [&](double y) {
                draw(alone, y);
                record.Add(face, alone, {u"\u0924"}, true);
            };
            if (clusterFirst) {
                drawCluster(400);
                drawAlone(800);
            } else {
                drawAlone(400);
                drawCluster(800);
            }
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const std::string updated = qv::WithGlyphTexts(file.readAll().toStdString(), record);
        file.close();
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(updated.data(), qint64(updated.size()));
        file.close();
        EXPECT_EQ(PdfTextLines(path).join('|').toStdString(),
            QString::fromUtf8(clusterFirst ? "ते|त" : "त|ते").toStdString());
    }
}
