// The sessions' check of a printed PDF on documents the program prints: the publication's print
// component prints each to a PDF (without the header and footer that the print actions add), and
// the check reads that PDF back with pdftotext against the document.
#include "app/unitPublic.h"
#include "fuzz/FuzzDocument.h"
#include "fuzz/session/PageEditor.h"
#include "fuzz/session/ReadBack.h"
#include "platform/Application.h"
#include "platform/PrinterTestDouble.h"
#include "richtext/core/RVStyle.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/ui/ZozaRizaActions.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class EditSessionPrintedPdf : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "EditSessionPrintedPdfTest";
        static char* argv[] = {name, nullptr};
        static qv::Application* application = new qv::Application(argc, argv);
        (void)application;
    }

    void SetUp() override
    {
        printer.PdfPath = folder.filePath("printed.pdf").toStdString();
        printers.Paper = qv::PrinterPaper {4961, 7016, 600, 600};
        printers.Device = &printer;
        SetUpPublicationPrint(print);
        // The header and footer the check expects are those the print actions draw.
        GetHeaderInfo().Text.clear();
        GetFooterInfo().Text.clear();
    }

    void TearDown() override
    {
        GetHeaderInfo() = header;
        GetFooterInfo() = footer;
    }

    // The RTF opened in a page's editor, printed, and the check's complaint of the PDF ("" when
    // it reads as the document). With `printedRtf`, the PDF is that of this other RTF.
    std::string CheckPrinted(const std::string& rtf, const std::string& printedRtf = {},
        const std::function<void(TZozaRizaEdit&)>& edit = {})
    {
        TZozaRizaEdit& document = Load(page, rtf, edit);
        Print(printedRtf.empty() ? document : Load(other, printedRtf, edit));
        session::ReadBack readBack([this]() -> TZozaRizaEdit& { return copy.editor; },
            [](const std::string& what) { throw std::runtime_error(what); });
        readBack.Print = &print;
        try {
            readBack.CheckFiles(folder.path().toStdString(), {}, document, *style, true);
        } catch (const std::runtime_error& error) {
            return error.what();
        }
        return {};
    }

private:
    // The RTF opened in the editor, then edited by `edit` if given.
    TZozaRizaEdit& Load(session::PageEditor& editor, const std::string& rtf,
        const std::function<void(TZozaRizaEdit&)>& edit = {})
    {
        editor.editor.Clear();
        EXPECT_TRUE(editor.editor.LoadRTF(MemoryFile(rtf)));
        editor.editor.Format();
        if (edit)
            edit(editor.editor);
        return editor.editor;
    }

    void Print(TZozaRizaEdit& document)
    {
        print.AssignSource(&document);
        print.FormatPages();
        print.Print("printed", 1, false);
    }

    const THFInfo header = GetHeaderInfo(), footer = GetFooterInfo();
    QTemporaryDir folder;
    qv::TestPrinter printer;
    qv::FakePrinters printers;
    qv::ScopedPrinters usePrinters {printers};
    std::unique_ptr<TRVStyle> style = session::PageStyleSheet();
    std::unique_ptr<TRVStyle> otherStyle = session::PageStyleSheet();
    std::unique_ptr<TRVStyle> copyStyle = session::PageStyleSheet();
    session::PageEditor page {*style, false, 784, false, QSize(844, 240), false};
    session::PageEditor other {*otherStyle, false, 784, false, QSize(844, 240), false};
    session::PageEditor copy {*copyStyle, false, 784, false, QSize(844, 240), false};
    TRVPrint print;
};

// The RTF of a body, with what is not ASCII as "\\u" escapes.
std::string Rtf(const std::string& body)
{
    std::string rtf = "{\\rtf1\\ansi\\deff0\\uc1{\\fonttbl{\\f0\\fswiss Arial;}}\n";
    for (const char16_t c : QString::fromUtf8(body).toStdU16String())
        rtf += c < 0x80 ? std::string(1, char(c)) : "\\u" + std::to_string(int(std::int16_t(c))) + "?";
    return rtf + "}";
}

} // namespace

// A page's footnotes stand below its text: below a line taller than the sheet (text of 999
// points), beyond the sheet's bottom edge, where pdftotext reads nothing. A row's cells share its
// height. The note's text may then lack from the PDF; elsewhere it may not.
TEST_F(EditSessionPrintedPdf, AFootnoteBelowALineTallerThanTheSheetMayLack)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    const std::string note = "{\\chftn{\\footnote\\pard\\plain\\fs20{\\chftn} the footnote}}";
    const std::string tall = "\\fs1998 ";
    const std::string row = "\\trowd\\cellx3000\\cellx6000";
    struct Case {
        const char* Name;
        std::string Body;
        bool MayLack;
    };
    const Case cases[] = {
        {"in a tall line", "\\pard\\plain\\fs24 before\\par\\pard\\plain" + tall + "Xy" + note + "\\fs24 after\\par",
            true},
        {"in a right-to-left paragraph", "\\pard\\plain\\rtlpar\\qr" + tall + "\\rtlch مرحبا" + note + "\\par", true},
        {"in a cell", "\\pard\\plain\\fs24 before\\par" + row + "\\pard\\intbl" + tall + "ภาษา" + note
                          + "\\cell\\pard\\intbl\\fs24 b\\cell\\row\\pard\\fs24 after\\par",
            true},
        {"beside a tall cell", "\\pard\\plain\\fs24 before\\par" + row + "\\pard\\intbl" + tall
                                   + "X\\cell\\pard\\intbl\\fs24 שלום" + note + "\\cell\\row\\pard\\fs24 after\\par",
            true},
        {"after a tall line", "\\pard\\plain" + tall + "Xy\\par\\pard\\plain\\fs24 नमस्ते" + note + "\\par", false},
        {"a row above a tall row", "\\pard\\plain\\fs24 before\\par" + row + "\\pard\\intbl\\fs24 a" + note
                                       + "\\cell\\pard\\intbl\\fs24 b\\cell\\row" + row + "\\pard\\intbl" + tall
                                       + "X\\cell\\pard\\intbl\\fs24 b\\cell\\row\\pard\\fs24 after\\par",
            false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string rtf = Rtf(c.Body);
        EXPECT_EQ(CheckPrinted(rtf), "");
        // Printed without the note's text.
        std::string withoutNote = rtf;
        withoutNote.replace(withoutNote.find(" the footnote"), 13, "");
        const std::string found = CheckPrinted(rtf, withoutNote);
        if (c.MayLack)
            EXPECT_EQ(found, "");
        else
            EXPECT_EQ(found.rfind("the printed PDF does not read as the document: the printed text lacks", 0), 0u)
                << found;
    }
}

// A combining mark that starts a text of a reading direction of its own resolves inside that
// text, apart from the letter before it: the line draws it at that text's start in its own
// direction, which may be far from the letter, and pdftotext reads it alone or on the letter it
// is drawn beside. The page still reads as the document, and a page without the mark does not.
TEST_F(EditSessionPrintedPdf, AMarkStartingATextOfItsOwnDirectionReadsWhereItIsDrawn)
{
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "poppler-utils are not installed";
    struct Case {
        const char* Name;
        const char* Before; // up to the letter
        const char* Mark;
        const char* After; // in the mark's text, to the paragraph's end
        TRVBiDiMode Direction; // of the mark's text
        bool RightToLeftParagraph;
    };
    const Case cases[] = {
        {"an accent read right to left, in a right-to-left paragraph", "first e", "\u0301", "한국어漢字かなΕλλάδα",
            rvbdRightToLeft, true},
        {"an accent read right to left, in a left-to-right paragraph", "Le cafe", "\u0301", " noir Ελλάδα",
            rvbdRightToLeft, false},
        {"a Hebrew point read left to right", "שלום", "\u05B8", "abc", rvbdLeftToRight, true},
        {"a Devanagari virama read right to left", "नमक", "\u094D", "ष नम", rvbdRightToLeft, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string paragraph = c.RightToLeftParagraph ? "\\pard\\plain\\rtlpar\\qr " : "\\pard\\plain ";
        const QString before = QString::fromUtf8(c.Before);
        // The mark and the text after it made a text of a reading direction of its own.
        auto edit = [&](TZozaRizaEdit& editor) {
            ASSERT_EQ(editor.GetItemCount(), 1);
            const int length = editor.RVData().GetItemLength(0);
            const int styleNo = editor.GetItemStyle(0);
            TFontInfos& styles = editor.GetStyle()->TextStyles();
            TFontInfo direction;
            direction.Assign(styles[styleNo]);
            direction.BiDiMode = c.Direction;
            int directed = styles.FindSuchStyle(styleNo, direction, rvfiBiDiMode);
            if (directed < 0) {
                styles.Add().Assign(direction);
                directed = styles.Count() - 1;
            }
            editor.SetSelectionBounds(0, int(before.size()) + 1, 0, length + 1);
            editor.ApplyTextStyle(directed);
            editor.Format();
            ASSERT_EQ(editor.GetItemCount(), 2);
        };
        const std::string rtf = Rtf(paragraph + c.Before + c.Mark + c.After + "\\par");
        EXPECT_EQ(CheckPrinted(rtf, {}, edit), "");
        const std::string found = CheckPrinted(rtf, Rtf(paragraph + c.Before + c.After + "\\par"), edit);
        EXPECT_NE(found.find("the printed text lacks 1 character(s)"), std::string::npos) << found;
    }
}
