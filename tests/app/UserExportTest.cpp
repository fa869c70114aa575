// Exporting the publication as a user does: a document formatted with the tool bar's buttons,
// the colour palette and the font size box, with a table inserted by its dialog, written through
// the export dialog with each HTML filter and read back from the file.
#include "UserWindow.h"

#include "richtext/core/RVStyle.h"
#include "richtext/ui/ColorRVFrm.h"
#include "richtext/ui/RVFontCombos.h"
#include "richtext/ui/ZozaRizaActions_Colors.h"
#include "richtext/ui/ZozaRizaActions_Files.h"
#include "richtext/ui/ZozaRizaActions_Styles.h"
#include "richtext/ui/ZozaRizaActions_Tables.h"

#include <QLineEdit>
#include <QPushButton>

namespace {

struct UserExport : UserWindow {
    TframePublic& Frame() { return *window.framePublic; }

    // Selects the word before the caret, as Ctrl+Shift+Left does.
    static void SelectWordBefore() { Press(Qt::Key_Left, Qt::ControlModifier | Qt::ShiftModifier); }

    // Gives the selection the colour of the palette's button of that colour.
    void ColourSelection(qv::TColor color)
    {
        ClickToolButtonOf(Frame().rvActionFontColor1);
        TfrmColor* palette = Frame().rvActionFontColor1->Palette();
        ASSERT_NE(palette, nullptr);
        for (TRVPaletteButton* button : palette->Buttons())
            if (button->Color == color) {
                Click(button);
                return;
            }
        FAIL() << "no button of the colour in the palette";
    }

    // Exports through the export dialog with the filter entry of that format; the file's text.
    std::string Export(const char* name, TrvFileExportFilter format)
    {
        const QString page = PathOf(name);
        dialogs.ChooseNextFile(page.toStdString(), EntryOf(Frame().rvActionExport1->Filter, format));
        ClickToolButtonOf(Frame().rvActionExport1);
        // scripts/html-dialect-oracle.sh has LibreOffice read the pages.
        const QString oracleDir = qEnvironmentVariable("QV_HTML_ORACLE_DIR");
        if (!oracleDir.isEmpty())
            QFile::copy(page, oracleDir + "/" + name);
        return FileText(page);
    }

    // xmllint's complaints about the page read as HTML; empty when it has none. A missing xmllint
    // is a complaint too (scripts/setup.sh installs it).
    std::string LintHtml(const char* name)
    {
        if (QStandardPaths::findExecutable("xmllint").isEmpty())
            return "xmllint is not installed";
        QProcess lint;
        lint.start("xmllint", {"--html", "--noout", PathOf(name)});
        if (!lint.waitForFinished(60000))
            return "xmllint did not finish";
        return lint.readAllStandardError().toStdString();
    }
    // xmllint's complaints about the page checked against the DTD it declares, which xmllint
    // finds in the machine's catalog (w3c-sgml-lib), never on the network; empty when it is valid.
    std::string ValidateXhtml(const char* name)
    {
        if (QStandardPaths::findExecutable("xmllint").isEmpty())
            return "xmllint is not installed";
        QProcess lint;
        lint.start("xmllint", {"--valid", "--nonet", "--noout", PathOf(name)});
        if (!lint.waitForFinished(60000))
            return "xmllint did not finish";
        const std::string errors = lint.readAllStandardError().toStdString();
        return errors.empty() && lint.exitCode() != 0 ? "xmllint failed" : errors;
    }

    // A command of a menu that no tool button shows, chosen as its menu item chooses it.
    static void Choose(QAction* action)
    {
        ASSERT_TRUE(action->isEnabled()) << action->text().toStdString();
        action->trigger();
        Settle();
    }
    // Inserts an RTF file at the end of the publication through Insert File.
    void InsertRtfAtTheEnd(const std::string& path)
    {
        std::vector<int> entries;
        BuildImportFilter(Frame().rvActionInsertFile1->Filter, entries, std::string(), nullptr);
        const auto rtf = std::find(entries.begin(), entries.end(), int(ffiRTF));
        ASSERT_NE(rtf, entries.end());
        Press(Qt::Key_End, Qt::ControlModifier);
        dialogs.ChooseNextFile(path, int(rtf - entries.begin()) + 1);
        Choose(Frame().rvActionInsertFile1);
    }
};

TEST_F(UserExport, EachHtmlFilterWritesItsOwnDialect)
{
    OpenPublication();
    Type(QString::fromUtf8("Tučný"));
    SelectWordBefore();
    ClickToolButtonOf(Frame().rvActionFontBold1);
    Press(Qt::Key_End);
    ClickToolButtonOf(Frame().rvActionFontBold1);
    Type(QString::fromUtf8(" červený"));
    SelectWordBefore();
    ColourSelection(qv::RGB(255, 0, 0));
    Press(Qt::Key_End);
    Press(Qt::Key_Return);
    Type(QString::fromUtf8("Velký"));
    SelectWordBefore();
    Click(Frame().cmbFontSize);
    Press(Qt::Key_A, Qt::ControlModifier);
    Type("20");
    Press(Qt::Key_Return);
    Press(Qt::Key_End);
    Press(Qt::Key_Return);
    WhenModal([](QWidget& dialog) { Click(dialog.findChild<QPushButton*>("btnOk")); });
    ClickToolButtonOf(Frame().rvActionInsertTable1);
    Type(QString::fromUtf8("buňka"));

    // The simplified page: formatting in tags and their attributes, no style sheet.
    const std::string simple = Export("jednoduchy.html", ffeHTML);
    // The page is in the ANSI code page: "\xe8" is "č", "\xfd" "ý".
    for (const char* expected : {"<b>Tu\xe8n\xfd</b>", "<font color=\"#ff0000\">\xe8" "erven\xfd</font>", "<font size=6",
             "<table border=1", "<td"}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(simple.find(expected), std::string::npos) << simple;
    }
    for (const char* css : {"<style", "class=", "style="}) {
        SCOPED_TRACE(css);
        EXPECT_EQ(simple.find(css), std::string::npos) << simple;
    }
    EXPECT_EQ(LintHtml("jednoduchy.html"), "");

    // The CSS page keeps its style sheet and classes.
    const std::string css = Export("css.html", ffeHTMLCSS);
    for (const char* expected : {"<style type=\"text/css\">", "font-weight: bold;", "color: #ff0000;", "font-size: 20pt;",
             "class=rvts", "<table"}) {
        SCOPED_TRACE(expected);
        EXPECT_NE(css.find(expected), std::string::npos) << css;
    }
    EXPECT_EQ(css.find("<font"), std::string::npos) << css;
    EXPECT_EQ(LintHtml("css.html"), "");
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

// A Czech document with Japanese, Russian and Greek text in their own 8-bit code pages (in a
// link, a list, a note and table cells too), opened through the open dialog and exported through
// the export dialog with each HTML filter: the page, in the Czech code page, holds the other
// texts as character references, so that xmllint reads it without an error and finds every text.
TEST_F(UserExport, TextOfOtherCodePagesReadsRightInBothFilters)
{
    OpenPublication();
    dialogs.ChooseNextFile(std::string(QV_TEST_DATA) + "/richtext/rtf/code-pages.rtf", OpenEntryOf(ffiRTF));
    ClickToolButtonOf(Frame().rvActionOpen1);
    ASSERT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;

    for (const auto& [name, format] : {std::pair{"jednoduchy.html", ffeHTML}, std::pair{"css.html", ffeHTMLCSS}}) {
        SCOPED_TRACE(name);
        const std::string page = Export(name, format);
        EXPECT_NE(page.find("charset=Windows-1250"), std::string::npos) << page;
        EXPECT_EQ(LintHtml(name), "");
        // The text as a reader of the page decodes it.
        const std::string text = Run("xmllint", {"--html", "--xpath", "string(/html/body)", PathOf(name)});
        for (const char* expected : {"Příliš žluťoučký kůň úpěl ďábelské ódy.", "中國 宮 表 ソ、日本語の文章です。",
                 "Съешь же ещё этих мягких французских булок.", "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία.", "Пункт списка",
                 "リンク", "Σημείωση", "Ячейка", "表のセル", "Υποσημείωση στα ελληνικά."}) {
            SCOPED_TRACE(expected);
            EXPECT_NE(text.find(expected), std::string::npos) << text;
        }
    }
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

// The publication's page colour comes from its style sheet when the editor has none of its own,
// and a script the document holds as HTML code goes into both pages byte for byte.
TEST_F(UserExport, PagesKeepTheStyleSheetsColourAndTheDocumentsOwnHtml)
{
    TRVStyle& sheet = *Frame().RVStyle1;
    sheet.Color = qv::RGB(0xFF, 0xF8, 0xE0);
    const int code = sheet.TextStyles().Count();
    sheet.TextStyles().Add().Options = rvteoHTMLCode;
    Frame().rvePublic->SetColor(qv::clNone);
    OpenPublication();
    Type(QString::fromUtf8("Žluťoučký kůň"));
    const std::string script = "<script>if (a && b) document.title = 'x';</script>";
    Frame().rvePublic->SetCurTextStyleNo(code);
    Frame().rvePublic->InsertText(script);

    const std::string simple = Export("barva.html", ffeHTML);
    EXPECT_NE(simple.find("<body bgcolor=\"#fff8e0\""), std::string::npos) << simple;
    EXPECT_NE(simple.find(script), std::string::npos) << simple;
    const std::string css = Export("barva-css.html", ffeHTMLCSS);
    EXPECT_NE(css.find("background-color: #fff8e0;"), std::string::npos) << css;
    EXPECT_NE(css.find(script), std::string::npos) << css;
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

// An XHTML page of a publication that holds numbered lists (restarting, in letters and Roman
// numbers), bullets, a picture, horizontal lines, footnotes and an endnote, a bookmark with links
// to it and a table is valid against the DTD it declares, in the page's code page and in UTF-8.
TEST_F(UserExport, XhtmlPagesAreValidAgainstTheDtdTheyDeclare)
{
    OpenPublication();
    const std::string fixtures = std::string(QV_TEST_DATA) + "/richtext/rtf/";
    dialogs.ChooseNextFile(fixtures + "lo-lists.rtf", OpenEntryOf(ffiRTF));
    ClickToolButtonOf(Frame().rvActionOpen1);
    for (const char* name : {"lo-notes.rtf", "lo-links.rtf", "lo-picture.rtf"})
        InsertRtfAtTheEnd(fixtures + name);
    Press(Qt::Key_End, Qt::ControlModifier);
    Choose(Frame().rvActionInsertHLine1);
    InsertTable(2, 2);
    Type(QString::fromUtf8("buňka"));
    ASSERT_TRUE(dialogs.Boxes().empty()) << dialogs.Boxes().front().text;

    const struct {
        const char* name;
        TRVSaveOptions options;
    } pages[] = {{"stranka.html", rvsoXHTML}, {"stranka-utf8.html", rvsoXHTML | rvsoUTF8}};
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        Frame().rvActionExport1->SaveOptions = page.options;
        const std::string html = Export(page.name, ffeHTMLCSS);
        // The page holds what the DTD it declares must allow.
        for (const char* expected : {"<!DOCTYPE html", "<li value=", "<ol type=", "<img ", "<hr ", "<a name=",
                 "<a name=\"footnote", "<a name=\"endnote", "<table"}) {
            SCOPED_TRACE(expected);
            EXPECT_NE(html.find(expected), std::string::npos) << html;
        }
        EXPECT_EQ(ValidateXhtml(page.name), "");
    }
    EXPECT_TRUE(dialogs.AllAnswersUsed());
}

} // namespace
