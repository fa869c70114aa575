// Documents that other programs wrote, opened in the publication page, shown in its editor and
// printed to PDF with the real fonts, set against LibreOffice's reading of the same files: the
// lines stand apart at LibreOffice's line height, every character comes back from the page, and
// no word breaks between two of its letters. Documents with notes beside a table or in its cells
// print every note once, on the page of its mark.
#include "app/unitFrameGraph.h"
#include "app/unitPublic.h"
#include "app/zorGraph.h"
#include "platform/CodePage.h"
#include "platform/Dialogs.h"
#include "platform/DialogsTestDouble.h"
#include "platform/PrinterTestDouble.h"
#include "platform/QtConvert.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/layout/RVRVData.h"
#include "richtext/ui/ZozaRizaActions_Files.h"
#include "richtext/ui/ZozaRizaActions_Print.h"
#include "support/PdfWords.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

namespace {

const std::string Fixtures = std::string(QV_TEST_DATA) + "/richtext/print/";

// A word of a PDF page as pdftotext places it, in points from the page's top-left corner.
struct Word {
    double Left, Top, Right, Bottom;
    std::string Text;
};

std::string Unescape(std::string text)
{
    const std::pair<const char*, const char*> entities[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"},
        {"&amp;", "&"}};
    for (const auto& [entity, character] : entities)
        for (size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), character);
    return text;
}

// The words of every page of a PDF file (pdftotext -bbox); empty when poppler cannot read it.
std::vector<Word> PdfWords(const QString& path)
{
    QProcess process;
    process.start("pdftotext", {"-bbox", path, "-"});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    const QString page = QString::fromUtf8(process.readAllStandardOutput());
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<Word> words;
    for (auto match = word.globalMatch(page); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        words.push_back(Word{m.captured(1).toDouble(), m.captured(2).toDouble(), m.captured(3).toDouble(),
            m.captured(4).toDouble(), Unescape(m.captured(5).toStdString())});
    }
    return words;
}

// The text of the first page below `top` points as pdftotext reads it (in reading order),
// without blanks, line ends and the marks of direction it adds, in normalization form C.
std::string PdfTextWithoutBlanks(const QString& path, double top)
{
    QProcess process;
    process.start("pdftotext", {"-x", "0", "-y", QString::number(int(std::ceil(top))), "-W", "2000", "-H", "2000",
                                   path, "-"});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QString text = QString::fromUtf8(process.readAllStandardOutput());
    text.remove(QRegularExpression("[\\s\u200E\u200F\u202A-\u202E\u2066-\u2069]"));
    return text.normalized(QString::NormalizationForm_C).toStdString();
}

// Whether a face installed on this machine has the character (fontconfig, which Qt's font
// fallback asks too).
bool AnInstalledFaceHas(char32_t c)
{
    QProcess process;
    process.start("fc-list", {QString(":charset=%1").arg(uint(c), 0, 16), "family"});
    return process.waitForFinished(60000) && process.exitCode() == 0 && !process.readAllStandardOutput().trimmed().isEmpty();
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Whether two words share more than `fraction` of the height of the lower of them.
bool ShareHeight(const Word& a, const Word& b, double fraction)
{
    const double shared = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
    return shared > fraction * std::min(a.Bottom - a.Top, b.Bottom - b.Top);
}

// The tops of the lines of a page, top to bottom: a word that shares more than half its height
// with the first word of a line stands on that line (words of other faces on the line reach
// higher or lower).
std::vector<double> LineTops(std::vector<Word> words)
{
    std::sort(words.begin(), words.end(), [](const Word& a, const Word& b) { return a.Top < b.Top; });
    std::vector<double> tops;
    const Word* first = nullptr;
    for (const Word& w : words)
        if (!first || !ShareHeight(*first, w, 0.5)) {
            first = &w;
            tops.push_back(w.Top);
        }
    return tops;
}

// The distance between the tops of neighbouring lines (the median; 0 for a single line).
double Pitch(const std::vector<double>& tops)
{
    std::vector<double> steps;
    for (size_t i = 1; i < tops.size(); ++i)
        steps.push_back(tops[i] - tops[i - 1]);
    return Median(steps);
}

// Pairs of words drawn over each other: sharing width and more than a quarter of their height.
// pdftotext's boxes reach from the font's ascent to its descent, which is more than a line of
// single spacing, so the boxes of neighbouring lines touch even in LibreOffice's own pages.
std::vector<std::string> Overlaps(const std::vector<Word>& words)
{
    std::vector<std::string> found;
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t j = i + 1; j < words.size(); ++j) {
            const Word& a = words[i];
            const Word& b = words[j];
            if (std::min(a.Right, b.Right) - std::max(a.Left, b.Left) > 0.5 && ShareHeight(a, b, 0.25))
                found.push_back(a.Text + " / " + b.Text);
        }
    return found;
}

std::vector<std::string> Split(const std::string& text)
{
    std::vector<std::string> parts;
    std::istringstream in(text);
    for (std::string part; in >> part;)
        parts.push_back(part);
    return parts;
}

// LibreOffice's page of each fixture: its lines, the distance between their tops and the median
// height of pdftotext's word boxes, in points (made by scripts/print-oracles.sh).
struct Oracle {
    int Lines = 0;
    double Pitch = 0;
    double Height = 0;
};

std::map<std::string, Oracle> ReadOracles()
{
    std::map<std::string, Oracle> oracles;
    std::ifstream in(Fixtures + "libreoffice.txt");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string name;
        Oracle oracle;
        if (fields >> name >> oracle.Lines >> oracle.Pitch >> oracle.Height)
            oracles[name] = oracle;
    }
    return oracles;
}

// The publication page with a default printer that writes PDF at 600 pixels per inch and measures
// with the real fonts.
struct PublicPrint : testing::Test {
    PublicPrint()
    {
        printers.Paper = qv::PrinterPaper{4961, 7016, 600, 600};
        printers.Device = &printer;
        printer.PdfPath = dir.filePath("page.pdf").toStdString();
        frame.Graphs = &graphs;
        frame.resize(900, 600);
        frame.show();
        frame.rvePublic->Format();
    }

    void Open(const std::string& path)
    {
        frame.rvActionOpen1->OpenFile(*frame.rvePublic, path, 0, ffiRTF);
    }

    TZozaRizaRVData& Data() { return frame.rvePublic->RVData(); }

    // The tops of the editor's lines, in screen pixels.
    std::vector<double> ScreenLineTops()
    {
        std::vector<double> tops;
        for (int i = 0; i < Data().DrawItems.Count(); ++i)
            if (Data().DrawItems.GetItem(i)->StartsLine())
                tops.push_back(Data().DrawItems.GetItem(i)->Top);
        return tops;
    }

    // The character before each line of the editor that does not start a paragraph, with the
    // line's first characters: a wrapped line follows a blank, not a letter of its word.
    std::vector<std::string> WrapsInsideWords()
    {
        std::vector<std::string> wraps;
        TZozaRizaRVData& data = Data();
        for (int i = 0; i < data.DrawItems.Count(); ++i) {
            const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(i);
            if (!piece.StartsLine() || !data.GetItem(piece.ItemNo)->IsText())
                continue;
            int itemNo = piece.ItemNo;
            int before = piece.Offs - 1;
            if (before == 0) {
                if (data.IsParaStart(itemNo))
                    continue;
                --itemNo;
                before = data.GetItemLength(itemNo);
            }
            const TCustomRVItemInfo& item = *data.GetItem(itemNo);
            const std::string& raw = data.GetItemTextRaw(itemNo);
            if (!item.IsText() || before < 1 || before > data.GetItemLength(itemNo))
                continue;
            // A blank is the byte 32 of 8-bit text and the unit 32 of UTF-16 text.
            const bool blank = item.IsUnicode() ? RawUnicodeToWideString(raw)[size_t(before) - 1] == u' '
                                                : raw[size_t(before) - 1] == ' ';
            if (!blank)
                wraps.push_back("line " + std::to_string(i) + " after item " + std::to_string(itemNo));
        }
        return wraps;
    }

    qv::TestPrinter printer;
    qv::FakePrinters printers;
    qv::ScopedPrinters use {printers};
    qv::ScriptedDialogs dialogs;
    qv::ScopedDialogProvider provider {dialogs};
    QTemporaryDir dir;
    TframeGraph graphs;
    TframePublic frame;
};

} // namespace

TEST_F(PublicPrint, DocumentsOfOtherProgramsShowAndPrintWithLibreOfficesLines)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    const std::string czech = "P\u0159\u00EDli\u0161 \u017Elu\u0165ou\u010Dk\u00FD k\u016F\u0148 \u00FAp\u011Bl "
                              "\u010F\u00E1belsk\u00E9 \u00F3dy. ";
    std::string czechText;
    for (int i = 0; i < 12; ++i)
        czechText += czech;
    const struct Case {
        const char* File;
        std::string Text;
        // A word of Text that the page lacks when no face on the machine draws it (it is then
        // drawn as a missing glyph, which stands for no character).
        std::string MayBeMissing;
        // Text of scripts without blanks between words (pdftotext cuts their words where the face
        // changes) or written from right to left (its words come in the page's visual order):
        // the page's text in reading order is compared, blanks aside.
        bool InReadingOrder = false;
    } cases[] = {
        // pandoc names Helvetica (and Courier) in every file it writes; Debian has them as Type 1 faces.
        {"helvetica-zero-line-height.rtf", "First paragraph. Second paragraph. Third paragraph.", {}},
        // Liberation Sans has none of these characters.
        {"cjk-prints-as-boxes.rtf",
            "Chinese: \u4F60\u597D (ni hao), Japanese: \u3053\u3093\u306B\u3061\u306F (konnichiwa), Korean: "
            "\uC548\uB155 (annyeong).", {}},
        // Czech in a Western code page, as LibreOffice writes it: the letters outside the code page
        // become items of their own inside the words.
        {"mixed-unicode-word-split.rtf", czechText, {}},
        // Every character reads back as itself, not as another that shares its glyph.
        {"scripts-print-as-other-characters.rtf",
            "\u65E5\u672C\u8A9E\u306E\u5165\u529B\u306B\u306F\u4E00\u3064\u306E\u7528\u8A9E\u3068\u81EA\u5DF1\u7D39"
            "\u4ECB\u3002 \u4E2D\u6587\u6C49\u5B57\u7684\u8F93\u5165\u3002 \u0645\u0631\u062D\u0628\u0627 "
            "\u0628\u0627\u0644\u0639\u0627\u0644\u0645 Emoji \U0001F4A9 end.",
            "\U0001F4A9", true},
    };
    const std::map<std::string, Oracle> oracles = ReadOracles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        ASSERT_TRUE(oracles.count(c.File));
        const Oracle& oracle = oracles.at(c.File);
        Open(Fixtures + c.File);

        // On screen: lines as far apart as LibreOffice's (points at 96 pixels per inch), and every
        // wrapped line starts a word.
        // (The editor is wider than LibreOffice's page, so its paragraphs may take fewer lines.)
        const std::vector<double> screenTops = ScreenLineTops();
        ASSERT_EQ(screenTops.size() > 1, oracle.Lines > 1);
        if (oracle.Lines > 1) {
            EXPECT_NEAR(Pitch(screenTops), oracle.Pitch * 96 / 72, oracle.Pitch * 96 / 72 * 0.2);
        }
        EXPECT_EQ(WrapsInsideWords(), std::vector<std::string>());

        // On paper: every word as it was written, none over another, the lines as far apart as
        // LibreOffice's and as high.
        QFile::remove(QString::fromStdString(printer.PdfPath));
        // The pages are compared on the print action's own page: the document gives up the page
        // set-up that the RTF reader took from the format's defaults (the files name none).
        frame.rvePublic->SetDocParameters(nullptr);
        frame.rvActionQuickPrint1->ExecuteTarget(frame.rvePublic);
        const QString pdf = QString::fromStdString(printer.PdfPath);
        // scripts/print-oracles.sh sets these pages beside LibreOffice's.
        if (const QString keep = qEnvironmentVariable("QV_KEEP_PDF"); !keep.isEmpty())
            QFile::copy(pdf, keep + "/" + QString(c.File).replace(".rtf", ".pdf"));
        // The words of the text; the print action's page number stands in the top margin.
        const double topMargin = frame.RVPrint1->GetTopMarginMM() / 25.4 * 72;
        std::vector<Word> words = PdfWords(pdf);
        words.erase(std::remove_if(words.begin(), words.end(),
                        [topMargin](const Word& w) { return w.Bottom < topMargin; }),
            words.end());
        std::vector<std::string> printed;
        std::vector<double> heights;
        for (const Word& w : words) {
            printed.push_back(w.Text);
            heights.push_back(w.Bottom - w.Top);
        }
        std::vector<std::string> expected = Split(c.Text);
        if (!c.MayBeMissing.empty() && !AnInstalledFaceHas(QString::fromStdString(c.MayBeMissing).toUcs4().front()))
            expected.erase(std::remove(expected.begin(), expected.end(), c.MayBeMissing), expected.end());
        if (c.InReadingOrder) {
            std::string text;
            for (const std::string& word : expected)
                text += word;
            EXPECT_EQ(PdfTextWithoutBlanks(pdf, topMargin), QString::fromStdString(text).normalized(QString::NormalizationForm_C).toStdString());
        } else {
            EXPECT_EQ(printed, expected);
        }
        EXPECT_EQ(Overlaps(words), std::vector<std::string>());
        const std::vector<double> tops = LineTops(words);
        EXPECT_EQ(tops.size() > 1, oracle.Lines > 1);
        if (oracle.Lines > 1) {
            EXPECT_NEAR(Pitch(tops), oracle.Pitch, oracle.Pitch * 0.2);
        }
        EXPECT_NEAR(Median(heights), oracle.Height, oracle.Height * 0.2);
    }
}

TEST_F(PublicPrint, ALinkOverLettersOutsideTheCodePageIsWrittenAsOneField)
{
    const QString rtf = dir.filePath("odkaz.rtf");
    {
        QFile file(rtf);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0 Viz "
                   "{\\field{\\*\\fldinst HYPERLINK \"https://example.org/\"}{\\fldrslt "
                   "\\u382\\'3flu\\u357\\'3fou\\u269\\'3fk\\u253\\'fd k\\u367\\'3f\\u328\\'3f}}.\\par}");
    }
    TCustomZozaRizaEdit& editor = *frame.rvePublic;
    // The link's text and target, one entry per item of the link.
    auto links = [&] {
        std::vector<std::string> items;
        for (int i = 0; i < editor.GetItemCount(); ++i) {
            const TCustomRVItemInfo& item = *editor.GetItem(i);
            if (item.StyleNo >= 0 && frame.RVStyle1->TextStyles()[item.StyleNo].Jump)
                items.push_back(qv::Utf16ToUtf8(qv::CodePageToUtf16(editor.RVData().GetItemTextA(i), 0)) + "|"
                    + item.Tag.Text.value_or(""));
        }
        return items;
    };
    frame.rvActionOpen1->OpenFile(editor, rtf.toStdString(), 0, ffiRTF);
    const std::vector<std::string> read = links();
    ASSERT_GT(read.size(), 1u) << "the letters outside the code page are items of their own";

    const QString saved = dir.filePath("ulozeno.rtf");
    ASSERT_TRUE(frame.rvActionExport1->ExportFile(editor, saved.toStdString(), nullptr, 0, ffeRTF));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const std::string written = file.readAll().toStdString();
    size_t fields = 0;
    for (size_t at = written.find("HYPERLINK"); at != std::string::npos; at = written.find("HYPERLINK", at + 1))
        ++fields;
    EXPECT_EQ(fields, 1u) << written;

    frame.rvActionOpen1->OpenFile(editor, saved.toStdString(), 0, ffiRTF);
    EXPECT_EQ(links(), read);
}

TEST_F(PublicPrint, NotesPrintBesideATableThatFitsOnItsPage)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    // A one-row table that may be cut over pages but fits where it stands; every note prints,
    // footnotes under the text of their page, endnotes below the end of the text.
    const std::string head = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}\n";
    const std::string row = "\\trowd\\cellx3000\\cellx6000\\pard\\intbl Cell A\\cell Cell B\\cell\\row\n";
    auto note = [](const std::string& text, bool endnote = false) {
        return "{\\super\\chftn}{\\footnote" + std::string(endnote ? "\\ftnalt" : "") + "\\pard\\plain{\\super\\chftn} "
            + text + "}";
    };
    const struct Case {
        const char* Name;
        std::string Rtf; // the file's text, or empty for the fixture of the same name
        std::vector<std::string> Order; // words that print, each below the one before
    } cases[] = {
        // The endnotes go below the end of the text, above the footnotes of its page (first, while
        // the print component has printed nothing before).
        {"the text ends with the table",
            head + "\\pard Before" + note("NOTE-ABOVE text.") + " and" + note("ENDNOTE-ONE text.", true)
                + " the table.\\par\n" + row + "}",
            {"Before", "Cell", "ENDNOTE-ONE", "NOTE-ABOVE"}},
        {"footnote-on-a-page-with-a-table-not-printed.rtf", "", {"Body", "Cell", "After", "FOOTNOTE-ALPHA"}},
        {"a footnote above the table and one inside it",
            head + "\\pard Before" + note("NOTE-ABOVE text.") + " the table.\\par\n"
                + "\\trowd\\cellx3000\\cellx6000\\pard\\intbl Cell" + note("NOTE-INSIDE text.")
                + " A\\cell Cell B\\cell\\row\n\\pard After the table.\\par\n}",
            {"Before", "Cell", "After", "NOTE-ABOVE", "NOTE-INSIDE"}},
        {"an endnote ends with the table",
            head + "\\pard Body" + note("ENDNOTE-TABLE above.\\par " + row, true) + " and"
                + note("ENDNOTE-LAST text.", true) + " end.\\par\n}",
            {"Body", "ENDNOTE-TABLE", "Cell", "ENDNOTE-LAST"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string path = Fixtures + c.Name;
        if (!c.Rtf.empty()) {
            path = dir.filePath("document.rtf").toStdString();
            std::ofstream(path, std::ios::binary) << c.Rtf;
        }
        Open(path);
        QFile::remove(QString::fromStdString(printer.PdfPath));
        frame.rvActionQuickPrint1->ExecuteTarget(frame.rvePublic);
        // The words of the page below the page number of the top margin.
        const double topMargin = frame.RVPrint1->GetTopMarginMM() / 25.4 * 72;
        std::vector<Word> words = PdfWords(QString::fromStdString(printer.PdfPath));
        words.erase(std::remove_if(words.begin(), words.end(),
                        [topMargin](const Word& w) { return w.Bottom < topMargin; }),
            words.end());
        ASSERT_FALSE(words.empty());
        EXPECT_EQ(Overlaps(words), std::vector<std::string>());
        double above = 0;
        for (const std::string& text : c.Order) {
            const auto word = std::find_if(words.begin(), words.end(), [&](const Word& w) { return w.Text == text; });
            if (word == words.end()) {
                ADD_FAILURE() << text << " is not printed";
                continue;
            }
            EXPECT_GT(word->Top, above) << text;
            above = word->Top;
        }
    }
}

TEST_F(PublicPrint, TableRowsWithFootnotesFillTheirPagesAndEveryNotePrintsOnce)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    // Fifty short rows, each with a footnote in its first cell (the file of the finding as it
    // stands, tests/data/richtext/print/README.md). LibreOffice prints it on three pages; twenty
    // rows without notes fit on one.
    Open(Fixtures + "fifty-table-rows-with-footnotes.rtf");
    QFile::remove(QString::fromStdString(printer.PdfPath));
    frame.rvActionQuickPrint1->ExecuteTarget(frame.rvePublic);
    QProcess process;
    process.start("pdftotext", {"-layout", QString::fromStdString(printer.PdfPath), "-"});
    ASSERT_TRUE(process.waitForFinished(60000) && process.exitCode() == 0);
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split('\f');
    while (!pages.isEmpty() && pages.back().trimmed().isEmpty())
        pages.removeLast();
    ASSERT_GE(pages.size(), 2);
    EXPECT_LE(pages.size(), 4);
    // Every page but the last is filled with rows, each row's note printed on its page.
    const QRegularExpression row("\\bRow \\d+"), note("\\bNote (\\d+) text\\.");
    std::vector<int> rowPage(51, 0), notePage(51, 0), rowCount(51, 0), noteCount(51, 0);
    int printedRows = 0;
    for (int p = 0; p < pages.size(); ++p) {
        int rows = 0;
        // The rows print in their order (a row's number runs on into its note's mark).
        for (auto m = row.globalMatch(pages[p]); m.hasNext(); m.next()) {
            const int n = ++rows + printedRows;
            ASSERT_LE(n, 50);
            rowPage[n] = p + 1;
            ++rowCount[n];
        }
        printedRows += rows;
        for (auto m = note.globalMatch(pages[p]); m.hasNext();) {
            const int n = m.next().captured(1).toInt();
            ASSERT_TRUE(n >= 1 && n <= 50);
            notePage[n] = p + 1;
            ++noteCount[n];
        }
        if (p + 1 < pages.size()) {
            EXPECT_GE(rows, 15) << "page " << p + 1 << ":\n" << pages[p].toStdString();
        }
    }
    for (int n = 1; n <= 50; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(rowCount[n], 1);
        EXPECT_EQ(noteCount[n], 1);
        EXPECT_EQ(notePage[n], rowPage[n]);
    }
}

TEST_F(PublicPrint, EveryFootnoteOfATableCellPrintsOnceOnThePageOfItsMark)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    // LibreOffice's RTF of documents whose tables hold footnotes in their cells, printed with the
    // page set-up they name (tests/data/richtext/print/README.md tells how they were made and how
    // LibreOffice prints them).
    const struct Case {
        const char* File;
        int LibreOfficePages;
        std::vector<std::string> Notes; // the first words of each note
    } cases[] = {
        // A page that goes on from a row cut on the page before and ends inside the next table.
        {"guide-with-footnotes-in-table-cells.rtf", 4,
            {"On Debian 11 the Qt", "Long-term releases get fixes", "Interim releases are not tested",
                "The rule is in the file", "There is no 32-bit build", "The per-user folder is",
                "Gatekeeper may ask again", "Search for", "An example tasks.json is", "Copy workbench.vim to",
                "Load workbench-mode.el from", "Flymake calls the command-line runner",
                "Import workbench.xml through the menu", "Without it the graph window"}},
        // A table in a cell of a row cut over two pages is cut between its own rows.
        {"nested-table-with-footnotes-cut-over-pages.rtf", 2,
            {"On Debian 11 the Qt", "The x86-64 build is", "The arm64 build is", "The riscv64 build is",
                "The rule is in the file"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        Open(Fixtures + c.File);
        QFile::remove(QString::fromStdString(printer.PdfPath));
        frame.rvActionQuickPrint1->ExecuteTarget(frame.rvePublic);
        const std::vector<PdfWord> words = ReadPdfWords(QString::fromStdString(printer.PdfPath));
        ASSERT_FALSE(words.empty());
        EXPECT_NEAR(words.back().Page, c.LibreOfficePages, 1);

        // Note numbers and note marks are the digits printed smaller than the text.
        std::vector<double> heights;
        for (const PdfWord& w : words)
            heights.push_back(w.YMax - w.YMin);
        const double small = Median(heights) * 0.75;
        auto isSmallNumber = [small](const PdfWord& w) {
            return !w.Text.empty() && w.Text.find_first_not_of("0123456789") == std::string::npos
                && w.YMax - w.YMin < small;
        };
        std::map<int, std::vector<std::string>> numbers; // of the notes printed on each page
        std::vector<const PdfWord*> numberWords;
        for (const std::string& note : c.Notes) {
            const std::vector<std::string> text = Split(note);
            std::vector<size_t> found;
            for (size_t i = 0; i + text.size() <= words.size(); ++i) {
                bool match = true;
                for (size_t k = 0; k < text.size() && match; ++k)
                    match = words[i + k].Text == text[k] && words[i + k].Page == words[i].Page;
                if (match)
                    found.push_back(i);
            }
            EXPECT_EQ(found.size(), 1u) << note << " is printed " << found.size() << " times";
            if (found.size() != 1)
                continue;
            // The note's number stands at the left of its first line.
            const PdfWord& first = words[found[0]];
            const PdfWord* number = nullptr;
            for (const PdfWord& w : words)
                if (w.Page == first.Page && isSmallNumber(w) && w.XMax <= first.XMin + 0.5
                    && std::min(w.YMax, first.YMax) > std::max(w.YMin, first.YMin)
                    && (!number || w.XMax > number->XMax))
                    number = &w;
            if (!number) {
                ADD_FAILURE() << note << " has no number";
                continue;
            }
            numbers[first.Page].push_back(number->Text);
            numberWords.push_back(number);
        }
        // Every page shows the marks of the notes it prints and of no others.
        std::map<int, std::vector<std::string>> marks;
        for (const PdfWord& w : words)
            if (isSmallNumber(w) && std::find(numberWords.begin(), numberWords.end(), &w) == numberWords.end())
                marks[w.Page].push_back(w.Text);
        for (auto* perPage : {&numbers, &marks})
            for (auto& [page, list] : *perPage)
                std::sort(list.begin(), list.end());
        EXPECT_EQ(numbers, marks);
    }
}
