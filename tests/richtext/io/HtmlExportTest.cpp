// The HTML writers: byte-exact pages of a document with every item kind in both dialects, and
// the edge cases of areas, lists, spans, anchors, notes and picture files.
#include "RtfExportDocuments.h"

#include "platform/CodePage.h"
#include "richtext/io/RVRTFProps.h"
#include "richtext/layout/RVBack.h"
#include "richtext/table/RVTable.h"

#include <gtest/gtest.h>
#include <stdlib.h> // mkdtemp

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string ReadFileBytes(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

void ExpectGolden(const std::string& name, const std::string& actual)
{
    const std::string path = std::string(QV_TEST_DATA) + "/richtext/export/" + name;
    if (const char* write = std::getenv("QV_WRITE_GOLDENS"); write && std::string(write) == "1") {
        std::ofstream(path, std::ios::binary) << actual;
        ADD_FAILURE() << name << " rewritten";
        return;
    }
    EXPECT_EQ(actual, ReadFileBytes(path)) << name;
}

// A folder of its own for the picture files of one test, apart from every other run of it (two
// builds may run the same test at once).
struct ScratchFolder {
    ScratchFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string pattern = (fs::temp_directory_path() / ("qv-html-" + std::string(info->name()) + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a folder from " + pattern);
        Path = pattern + "/";
    }
    ~ScratchFolder() { fs::remove_all(Path); }
    std::string Path;
};

struct HtmlExport : ::testing::Test {
    HtmlExport() { RVScreenPixelsPerInchOverride = 96; }
    ~HtmlExport() override { RVScreenPixelsPerInchOverride = 0; }
    ScratchFolder folder;

    std::string Html(TCustomRVData& doc, TRVSaveOptions options, int& counter)
    {
        TRVMemoryStream stream;
        EXPECT_TRUE(doc.SaveHTMLToStream(stream, folder.Path, "Every <kind> & more", "img", options, qv::clWhite,
            counter, 5, 6, 7, 8, nullptr, nullptr));
        return StreamText(stream);
    }
    std::string Css(TCustomRVData& doc, TRVSaveOptions options, int& counter, const std::string& externalCSS = {})
    {
        TRVMemoryStream stream;
        qv::TColor fileColor = qv::clNone;
        EXPECT_TRUE(doc.SaveHTMLCSSToStream(stream, folder.Path, "Every <kind> & more", "img", ".extra { color: red }",
            externalCSS, "", options, qv::clWhite, fileColor, counter, 5, 6, 7, 8, nullptr, nullptr));
        return StreamText(stream);
    }
};

} // namespace

TEST_F(HtmlExport, EveryItemKind)
{
    EveryKindDocument every;
    const struct {
        const char* golden;
        bool css;
        TRVSaveOptions options;
    } pages[] = {
        {"every-kind-attr.html", false, 0},
        {"every-kind-attr-utf8.xhtml", false, rvsoXHTML | rvsoUTF8},
        {"every-kind-css.html", true, 0},
        {"every-kind-css.xhtml", true, rvsoXHTML},
        {"every-kind-css-utf8.xhtml", true, rvsoXHTML | rvsoUTF8 | rvsoMarkersAsText},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.golden);
        int counter = 0;
        ExpectGolden(page.golden, page.css ? Css(every.doc, page.options, counter) : Html(every.doc, page.options, counter));
        // The pictures are files beside the page, numbered on through the notes.
        for (int i = 1; i <= counter; ++i) {
            const std::string name = "img" + std::to_string(i) + (i == 2 ? ".jpg" : ".bmp");
            EXPECT_TRUE(fs::exists(folder.Path + name)) << name;
            // The pictures beside the committed pages, for looking at them.
            if (const char* write = std::getenv("QV_WRITE_GOLDENS"); write && std::string(write) == "1")
                fs::copy_file(folder.Path + name, std::string(QV_TEST_DATA) + "/richtext/export/" + name,
                    fs::copy_options::overwrite_existing);
        }
        fs::remove_all(folder.Path);
        fs::create_directories(folder.Path);
    }
}

namespace {

// A program run on a file: its exit status and what it wrote to its output and error streams.
struct RunResult {
    int status;
    std::string errors;
    std::string output;
};
RunResult RunOnFile(const std::string& command, const std::string& file)
{
    const std::string errors = file + ".err";
    const std::string output = file + ".out";
    const int status = std::system((command + " '" + file + "' > '" + output + "' 2> '" + errors + "'").c_str());
    return {status, ReadFileBytes(errors), ReadFileBytes(output)};
}

} // namespace

TEST_F(HtmlExport, PagesParseAsXMLAndHTML)
{
    EveryKindDocument every;
    // The program's own head HTML goes in as it stands: what both parsers read.
    every.doc.HeadExtra = "<meta name=\"x\" content=\"&#169;\" />";
    // A text with what an XML page cannot hold: control characters and a lone surrogate.
    every.doc.AddTextW(Raw(u"bad\u0001\u0008 \xD800 end & <more>"), 3, 0);
    every.doc.AddText("\x02odd \xE8", 0, -1);
    const struct {
        bool css;
        TRVSaveOptions options;
        bool xhtml;
    } pages[] = {
        {false, 0, false},
        {true, 0, false},
        {true, rvsoInlineCSS | rvsoMarkersAsText, false},
        {true, rvsoXHTML, true},
        {true, rvsoXHTML | rvsoUTF8 | rvsoInlineCSS | rvsoForceNonTextCSS, true},
        {false, rvsoXHTML | rvsoUTF8, true},
        {true, rvsoXHTML | rvsoUTF8 | rvsoMarkersAsText | rvsoUseCheckpointsNames, true},
    };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.options);
        int counter = 0;
        const std::string html = page.css ? Css(every.doc, page.options, counter) : Html(every.doc, page.options, counter);
        const std::string file = folder.Path + "page.html";
        std::ofstream(file, std::ios::binary) << html;
        const RunResult lint = RunOnFile(page.xhtml ? "xmllint --noout" : "xmllint --html --noout", file);
        EXPECT_EQ(lint.status, 0);
        EXPECT_EQ(lint.errors, "") << html;
        // The CSS dialect's XHTML page declares a DTD, which its markup meets: a checkpoint's
        // name with a blank becomes a name token, and the link to it names it alike.
        if (page.css && page.xhtml) {
            const RunResult valid = RunOnFile("xmllint --valid --nonet --noout", file);
            EXPECT_EQ(valid.status, 0);
            EXPECT_EQ(valid.errors, "") << html;
        }
        if (page.css && (page.options & rvsoUseCheckpointsNames)) {
            EXPECT_NE(html.find("<a name=\"Start_here\"></a>"), std::string::npos) << html;
            EXPECT_NE(html.find("href=\"#Start_here\""), std::string::npos) << html;
        }
    }
}

// Text style 0 may be bold, italic, underlined, struck out or raised: the attribute dialect's page
// still nests every tag, with its paragraphs, lists (their markers drawn by the reader or written as
// text), line breaks, horizontal line, checkpoints, links, hinted text, notes and a table whose
// cells hold text of several styles, a link, a hint or nothing; so does an empty document. xmllint
// reads each page as HTML, and an XHTML page as XML too, without a complaint, and a reader finds
// style 0's look on its text and not on text of a style without it.
TEST_F(HtmlExport, AttributePagesNestWhateverTextStyleZeroIs)
{
    RegisterTableItemKind();
    const struct {
        qv::TFontStyles styles;
        TRVSubSuperScriptType script;
        std::vector<const char*> elements;
    } zeroes[] = {
        {qv::fsBold, rvsssNormal, {"b"}},
        {qv::fsItalic | qv::fsUnderline, rvsssNormal, {"i", "u"}},
        {0, rvsssSuperScript, {"sup"}},
        {qv::fsStrikeOut, rvsssSubscript, {"s", "sub"}},
    };
    const TRVSaveOptions pages[] = {0, rvsoMarkersAsText, rvsoXHTML, rvsoXHTML | rvsoUTF8 | rvsoMarkersAsText};
    for (const auto& zero : zeroes) {
        EveryKindDocument every;
        TFontInfo& style0 = every.style->TextStyles()[0];
        style0.Style = zero.styles;
        style0.SubSuperScriptType = zero.script;
        // Style 6 is style 0's font without its styles.
        auto table = TRVTableItemInfo::CreateWithSize(2, 2, &every.doc);
        table->GetCell(0, 0)->Clear();
        table->GetCell(0, 0)->AddText("cell zero", 0, 0);
        table->GetCell(0, 1)->Clear();
        table->GetCell(0, 1)->AddText("plain cell ", 6, 0);
        table->GetCell(0, 1)->AddText("hinted bold", 1, -1);
        table->GetCell(0, 1)->GetItem(1)->Hint = "a hint";
        table->GetCell(1, 0)->Clear();
        table->GetCell(1, 0)->AddText("cell link", 2, 0, TRVTag::FromText("http://example.com/cell"));
        table->GetCell(1, 0)->AddText(" after", 0, -1);
        table->GetCell(1, 1)->Clear();
        table->ParaNo = 0;
        every.doc.AddItem("", std::move(table));
        every.doc.AddText("last", 0, 0);
        ExportDoc empty(every.style.get());
        for (const TRVSaveOptions options : pages) {
            for (ExportDoc* doc : {&every.doc, &empty}) {
                SCOPED_TRACE(std::to_string(zero.styles) + " " + std::to_string(zero.script) + " "
                    + std::to_string(options) + (doc == &empty ? " empty" : ""));
                int counter = 0;
                const std::string html = Html(*doc, options, counter);
                const std::string file = folder.Path + "page.html";
                std::ofstream(file, std::ios::binary) << html;
                EXPECT_EQ(RunOnFile("xmllint --html --noout", file).errors, "") << html;
                if (options & rvsoXHTML) {
                    EXPECT_EQ(RunOnFile("xmllint --noout", file).errors, "") << html;
                }
                if (doc == &empty)
                    continue;
                for (const char* element : zero.elements) {
                    const auto count = [&](const std::string& texts) {
                        return RunOnFile("xmllint --html --xpath \"count(//text()[" + texts + "]/ancestor::" + element
                                + ")\"",
                            file)
                            .output;
                    };
                    EXPECT_EQ(count("contains(., 'Hello') or contains(., 'cell zero') or contains(., 'last')"), "3\n")
                        << element;
                    EXPECT_EQ(count("contains(., 'Thick') or contains(., 'plain cell')"), "0\n") << element;
                }
            }
        }
    }
}

namespace {

// 8-bit text in eight code pages, each in a text style of its character set, with what the page
// must show of it.
struct CodePageText {
    int Charset;
    qv::CodePageId CodePage;
    const char* Utf8;
};
const CodePageText kCodePageTexts[] = {
    {238, 1250, "Příliš žluťoučký kůň úpěl ďábelské ódy."},
    // Double-byte characters whose trail bytes are 0xA0, "{" and "\".
    {128, 932, "中國 宮 表 ソ、日本語の文章です。"},
    {204, 1251, "Съешь же ещё этих мягких французских булок."},
    {161, 1253, "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία."},
    {177, 1255, "דג סקרן שט בים מאוכזב ולפתע מצא חברה"},
    {178, 1256, "نص حكيم له سر قاطع وذو شأن عظيم"},
    {222, 874, "เป็นมนุษย์สุดประเสริฐเลิศคุณค่า"},
    {129, 949, "다람쥐 헌 쳇바퀴에 타고파"},
    {134, 936, "我能吞下玻璃而不伤身体"},
};

// A document of those texts: a paragraph of each, a hyperlink, a label and a note in Japanese,
// Greek and Russian, a numbered list whose marker says "Глава", a hinted text and a picture with
// alternative text in the default (Czech) code page. Text style 0 has the given character set,
// which names the page's charset. Styles 1.. hold the texts; the last one is a Japanese link.
struct CodePagesDocument {
    explicit CodePagesDocument(int pageCharset)
    {
        const int count = int(std::size(kCodePageTexts));
        style = MakeStyleSheet(count + 2, 1);
        style->TextStyles()[0].Charset = pageCharset;
        for (int i = 0; i < count; ++i)
            style->TextStyles()[i + 1].Charset = kCodePageTexts[i].Charset;
        TFontInfo& link = style->TextStyles()[count + 1];
        link.Charset = 128;
        link.Jump = true;
        TRVListLevel& level = style->ListStyles().Add().Levels.Add();
        level.ListType = rvlstDecimal;
        level.FormatString = qv::Utf8ToCodePage("Глава %0:s.", 1251);
        qv::TFont font;
        font.Name = "Arial";
        font.Charset = 204;
        level.SetFont(&font);

        doc = std::make_unique<ExportDoc>(style.get());
        for (int i = 0; i < count; ++i)
            doc->AddText(Bytes(i), i + 1, 0);
        doc->AddText(qv::Utf8ToCodePage("リンク", 932), count + 1, 0, TRVTag::FromText("http://example.com/"));
        auto label = std::make_unique<TRVLabelItemInfo>(doc.get(), 4, qv::Utf8ToCodePage("Σημείωση", 1253));
        label->ParaNo = -1;
        doc->AddItem("", std::move(label));
        auto note = std::make_unique<TRVFootnoteItemInfo>(doc.get(), 0, 1, false);
        note->Document->AddText(qv::Utf8ToCodePage("Υποσημείωση στα ελληνικά.", 1253), 4, 0);
        note->ParaNo = -1;
        doc->AddItem("", std::move(note));
        doc->AddSeqInList(doc->GetItemCount() - 1);
        doc->SetListMarker(-1, 0, 0, 1, 0, false);
        doc->AddText(qv::Utf8ToCodePage("Пункт списка", 1251), 3, -1);
        doc->AddText("hinted", 0, 0);
        doc->GetItem(doc->GetItemCount() - 1)->Hint = qv::Utf8ToCodePage("Nápověda", 1250);
        auto picture = std::make_unique<TRVGraphicItemInfo>(doc.get(),
            std::make_unique<TRVBitmapGraphic>(ExportBitmap(4, 3, qv::clAqua)), rvvaBaseline);
        picture->ParaNo = -1;
        picture->Alt = qv::Utf8ToCodePage("Modrý obdélník", 1250);
        doc->AddItem("", std::move(picture));
    }
    static std::string Bytes(int i) { return qv::Utf8ToCodePage(kCodePageTexts[i].Utf8, kCodePageTexts[i].CodePage); }

    FixedLabelMetrics metrics;
    std::unique_ptr<TRVStyle> style;
    std::unique_ptr<ExportDoc> doc;
};

} // namespace

// 8-bit text of a code page other than the page's goes into the page as character references, in
// both dialects, so that xmllint reads the page without an error and finds every text in it;
// text of the page's own code page stays as its bytes, and a UTF-8 page holds all in UTF-8.
TEST_F(HtmlExport, TextOfOtherCodePagesReadsRight)
{
    const struct {
        bool css;
        TRVSaveOptions options;
    } pages[] = {
        {false, 0},
        {false, rvsoXHTML | rvsoMarkersAsText},
        {false, rvsoUTF8 | rvsoMarkersAsText},
        {true, 0},
        {true, rvsoMarkersAsText | rvsoInlineCSS},
        {true, rvsoXHTML | rvsoMarkersAsText},
        {true, rvsoXHTML | rvsoUTF8 | rvsoMarkersAsText},
    };
    // Pages in Windows-1250 (the ANSI code page) and in Windows-1251.
    for (const int pageCharset : {qv::DEFAULT_CHARSET, 204}) {
        CodePagesDocument every(pageCharset);
        for (const auto& page : pages) {
            SCOPED_TRACE(std::to_string(pageCharset) + (page.css ? " css " : " attributes ") + std::to_string(page.options));
            int counter = 0;
            const std::string html = page.css ? Css(*every.doc, page.options, counter) : Html(*every.doc, page.options, counter);
            const std::string file = folder.Path + "page.html";
            std::ofstream(file, std::ios::binary) << html;
            const bool xhtml = page.options & rvsoXHTML;
            const std::string xmllint = xhtml ? "xmllint" : "xmllint --html";
            const std::string body = xhtml ? "/*[local-name()='html']/*[local-name()='body']" : "/html/body";
            const auto text = RunOnFile(xmllint + " --xpath \"string(" + body + ")\"", file);
            EXPECT_EQ(text.status, 0);
            EXPECT_EQ(text.errors, "") << html;
            for (const CodePageText& expected : kCodePageTexts)
                EXPECT_NE(text.output.find(expected.Utf8), std::string::npos) << expected.Utf8 << "\n" << text.output;
            const bool markers = page.options & rvsoMarkersAsText;
            for (const char* expected : {"リンク", "Σημείωση", "Υποσημείωση στα ελληνικά.", "Пункт списка", markers ? "Глава 1." : ""})
                EXPECT_NE(text.output.find(expected), std::string::npos) << expected << "\n" << text.output;
            const auto attributes = RunOnFile(xmllint + " --xpath \"//@title | //@alt\"", file);
            EXPECT_EQ(attributes.output, " title=\"Nápověda\"\n alt=\"Modrý obdélník\"\n") << html;
            // The page's own code page is written as it is.
            if (page.options & rvsoUTF8)
                continue;
            const int own = pageCharset == 204 ? 2 : 0;
            EXPECT_NE(html.find(CodePagesDocument::Bytes(own)), std::string::npos) << html;
        }
    }
}

// Font names, of the default code page, are character references on a page of another code
// page, and CSS escapes in its style element, where references are not read.
TEST_F(HtmlExport, FontNamesOfTheDefaultCodePageOnAPageOfAnother)
{
    auto style = MakeStyleSheet(2, 1);
    style->TextStyles()[0].Charset = 204;
    style->TextStyles()[1].FontName = qv::Utf8ToCodePage("Písmo", 1250);
    ExportDoc doc(style.get());
    doc.AddText("x", 1, 0);
    int counter = 0;
    EXPECT_NE(Html(doc, 0, counter).find("face=\"P&#237;smo\""), std::string::npos);
    EXPECT_NE(Css(doc, 0, counter).find("font-family: 'P\\ED smo';"), std::string::npos);
    EXPECT_NE(Css(doc, rvsoInlineCSS, counter).find("font-family: 'P&#237;smo';"), std::string::npos);
    // On a page of the default code page they stay as they are.
    style->TextStyles()[0].Charset = qv::DEFAULT_CHARSET;
    EXPECT_NE(Html(doc, 0, counter).find("face=\"P\xEDsmo\""), std::string::npos);
    EXPECT_NE(Css(doc, 0, counter).find("font-family: 'P\xEDsmo';"), std::string::npos);
}

namespace {

// A document read from an RTF file as the publication reads one: styles added as its text needs
// them, text as Unicode where its code page lacks a character.
class ImportedExportDoc : public ExportDoc {
public:
    explicit ImportedExportDoc(TRVStyle* style)
        : ExportDoc(style)
    {
        Props.TextStyleMode = rvrsAddIfNeeded;
        Props.ParaStyleMode = rvrsAddIfNeeded;
        Props.UnicodeMode = rvruMixed;
    }
    TRVRTFReaderProperties Props;
    TRVRTFReaderProperties* GetRTFReadProperties() override { return &Props; }
};

} // namespace

// A font whose name the document gives in the code page of its character set (Shift-JIS, in a
// Japanese RTF file) is written through that code page: the Windows-1250 page names it with
// character references or, in its style sheet, CSS escapes, and is well formed in both dialects.
TEST_F(HtmlExport, AFontNameInTheCodePageOfItsCharsetIsWrittenThroughIt)
{
    auto style = MakeStyleSheet(1, 1);
    ImportedExportDoc doc(style.get());
    ASSERT_EQ(doc.LoadRTFFile(std::string(QV_TEST_DATA) + "/richtext/rtf/font-name-in-shift-jis.rtf"), 0);
    const std::string gothic = "\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF";
    const std::string escaped = "'\\FF2D \\FF33  \\30B4 \\30B7 \\30C3 \\30AF '";
    const struct {
        bool css;
        TRVSaveOptions options;
    } pages[] = {{false, 0}, {false, rvsoXHTML}, {true, 0}, {true, rvsoXHTML}, {true, rvsoInlineCSS}};
    for (const auto& page : pages) {
        SCOPED_TRACE((page.css ? "css " : "attributes ") + std::to_string(page.options));
        int counter = 0;
        const std::string html = page.css ? Css(doc, page.options, counter) : Html(doc, page.options, counter);
        EXPECT_NE(html.find("charset=Windows-1250"), std::string::npos) << html;
        const std::string file = folder.Path + "page.html";
        std::ofstream(file, std::ios::binary) << html;
        const std::string xmllint = (page.options & rvsoXHTML) ? "xmllint" : "xmllint --html";
        const RunResult lint = RunOnFile(xmllint + " --noout", file);
        EXPECT_EQ(lint.status, 0);
        EXPECT_EQ(lint.errors, "") << html;
        if (page.css)
            EXPECT_NE(html.find("font-family: " + escaped + ";"), std::string::npos) << html;
        else
            EXPECT_NE(RunOnFile(xmllint + " --xpath \"//@face\"", file).output.find(" face=\"" + gothic + "\""),
                std::string::npos) << html;
    }
}

TEST_F(HtmlExport, AreasAndTheirExtraHTML)
{
    auto style = MakeStyleSheet(1, 1);
    ExportDoc doc(style.get());
    doc.HeadExtra = "<meta name=\"a\">";
    doc.BodyExtra = "<!-- body -->";
    doc.EndExtra = "<!-- end -->";
    doc.AddText("x", 0, 0);
    int counter = 0;
    const struct {
        TRVSaveOptions options;
        const char* expected;
    } cases[] = {
        {rvsoFirstOnly, "<html><head><title>Every &lt;kind&gt; &amp; more</title>\r\n"
                        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Windows-1250\">\r\n"
                        "<meta name=\"a\"></head>\r\n"
                        "<body bgcolor=\"#ffffff\" leftmargin=5 topmargin=6 rightmargin=7 bottommargin=8>\r\n"
                        "<!-- body -->"},
        {rvsoMiddleOnly | rvsoDefault0Style, "<div>x</div>\r\n"},
        {rvsoLastOnly, "<!-- end --></body></html>\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        EXPECT_EQ(Html(doc, c.options, counter), c.expected);
    }
    // The CSS dialect's head and end.
    const std::string css = Css(doc, rvsoFirstOnly | rvsoXHTML, counter);
    EXPECT_EQ(css.rfind("<?xml version=\"1.0\" encoding=\"Windows-1250\"?>\r\n<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
                        "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\r\n<html xmlns=\"http://www.w3.org/1999/xhtml\">\r\n<head>",
                  0),
        0u);
    EXPECT_EQ(css.find("<!--"), css.find("<!-- body -->"));
    EXPECT_EQ(Css(doc, rvsoLastOnly, counter), "\r\n<!-- end --></body></html>\r\n");
    // Without a style sheet nothing is written.
    ExportDoc bare(nullptr);
    TRVMemoryStream stream;
    qv::TColor fileColor;
    EXPECT_FALSE(bare.SaveHTMLToStream(stream, "", "", "", 0, qv::clNone, counter, 0, 0, 0, 0, nullptr, nullptr));
    EXPECT_FALSE(bare.SaveHTMLCSSToStream(stream, "", "", "", "", "", "", 0, qv::clNone, fileColor, counter, 0, 0, 0, 0,
        nullptr, nullptr));
    EXPECT_EQ(stream.GetSize(), 0);
}

TEST_F(HtmlExport, ParagraphsAnchorsAndLists)
{
    auto style = MakeExportStyleSheet();
    ExportDoc doc(style.get());
    doc.AddCheckpoint("", false);
    doc.AddText("", 0, 0);
    doc.AddCheckpoint("a \"b\" <c>", false);
    doc.AddText("named", 0, 2);
    doc.GetItem(1)->SetPageBreakBefore(true);
    doc.SetListMarker(-1, 0, 0, 1, 0, false);
    doc.AddText("one", 0, -1);
    doc.SetListMarker(-1, 1, 0, 1, 0, false);
    doc.AddText("two", 0, -1);
    doc.AddItem("", std::make_unique<TRVBreakItemInfo>(&doc, 1, rvbrsLine, qv::clNone));
    int counter = 0;
    const std::string body = Html(doc, rvsoMiddleOnly | rvsoDefault0Style | rvsoForceNonTextCSS, counter);
    EXPECT_EQ(body, "<div>\r\n<a name=ZozaRizaCheckpoint0></a><br></div>\r\n"
                    "<div align=right dir=RTL style=\"page-break-before: always;\">\r\n<a name=ZozaRizaCheckpoint1></a>named</div>\r\n"
                    "<ol>\r\n<li value=1>one</li>\r\n</ol>\r\n<ol type=\"I\">\r\n<li value=1>two</li>\r\n</ol>\r\n"
                    "<hr noshade size=1>\r\n");
    // XHTML quotes the numbered anchors and list values; names are escaped.
    const std::string xhtml = Html(doc, rvsoMiddleOnly | rvsoDefault0Style | rvsoXHTML | rvsoUseCheckpointsNames, counter);
    EXPECT_NE(xhtml.find("<a name=\"ZozaRizaCheckpoint0\"></a><br /></div>"), std::string::npos);
    EXPECT_NE(xhtml.find("<a name=\"a &quot;b&quot; &lt;c&gt;\"></a>named"), std::string::npos);
    EXPECT_NE(xhtml.find("<li value=\"1\">one</li>"), std::string::npos);
    // The CSS dialect: a checkpoint prefix of the caller, a list marker without a level still in
    // a paragraph.
    ExportDoc noLevel(style.get());
    noLevel.SetListMarker(-1, 7, 0, 1, 0, false);
    noLevel.AddText("orphan", 0, -1);
    noLevel.AddCheckpoint("", false);
    TRVMemoryStream stream;
    qv::TColor fileColor;
    ASSERT_TRUE(noLevel.SaveHTMLCSSToStream(stream, folder.Path, "", "", "", "", "cp", rvsoMiddleOnly, qv::clNone,
        fileColor, counter, 0, 0, 0, 0, nullptr, nullptr));
    EXPECT_EQ(StreamText(stream), "\r\n<p>orphan</p>\r\n<a name=cp0></a>");
}

TEST_F(HtmlExport, NotesFollowTheBody)
{
    auto style = MakeStyleSheet(2, 1);
    ExportDoc doc(style.get());
    doc.AddText("text", 0, 0);
    for (const char* text : {"first", "second"}) {
        auto note = std::make_unique<TRVFootnoteItemInfo>(&doc, 1, 1, false);
        note->Document->AddText(text, 0, 0);
        note->ParaNo = -1;
        doc.AddItem("", std::move(note));
        doc.AddSeqInList(doc.GetItemCount() - 1);
    }
    int counter = 0;
    const std::string html = Html(doc, rvsoMiddleOnly | rvsoDefault0Style, counter);
    EXPECT_EQ(html, "<div>text<a href=\"#footnote0\">1</a><a href=\"#footnote1\">2</a></div>\r\n"
                    "<hr noshade color=\"#c0c0c0\" width=\"30%\" align=\"left\" size=\"2\" >\r\n"
                    "<a name=\"footnote0\"></a><div>first</div>\r\n<a name=\"footnote1\"></a><div>second</div>\r\n");
    const std::string css = Css(doc, rvsoMiddleOnly | rvsoXHTML, counter);
    EXPECT_NE(css.find("<hr noshade=\"noshade\" style= \"color : #c0c0c0\" width=\"30%\" align=\"left\" size=\"2\"  />\r\n"
                       "<a name=\"footnote0\"></a>\r\n<p>first</p>"),
        std::string::npos)
        << css;
}

TEST_F(HtmlExport, CSSClassesSpansAndStyleSheets)
{
    auto style = MakeExportStyleSheet();
    ExportDoc doc(style.get());
    doc.Options = rvoTagsArePChars;
    doc.AddText("plain ", 0, 0);
    doc.AddText("bold", 1, -1);
    doc.AddText(" more", 1, -1);
    doc.AddText("link", 2, -1, TRVTag::FromText("a.html?x=1&y=<2>"));
    doc.AddText("link2", 2, -1, TRVTag::FromText("b.html"));
    int counter = 0;
    const std::string body = Css(doc, rvsoMiddleOnly, counter);
    // Text of style 0 stands in no span; items of one style share one; a link has its own a.
    EXPECT_EQ(body, "\r\n<p>plain <span class=rvts1>bold more</span><a class=rvts2 href=\"a.html?x=1&amp;y=&lt;2&gt;\">link</a>"
                    "<a class=rvts2 href=\"b.html\">link2</a></p>\r\n");
    EXPECT_NE(Css(doc, rvsoMiddleOnly | rvsoNoDefCSSStyle, counter).find("<p class=rvps0><span class=rvts0>plain </span>"),
        std::string::npos);
    const std::string inlined = Css(doc, rvsoInlineCSS, counter, "site.css");
    EXPECT_EQ(inlined.find("class="), std::string::npos);
    EXPECT_EQ(inlined.find("<link"), std::string::npos);
    EXPECT_EQ(inlined.find(".rvps1"), std::string::npos);
    EXPECT_NE(inlined.find("<span style=\" font-size: 12pt;"), std::string::npos);
    // An external style file: linked, no classes in the page, the body rule and extra styles kept.
    const std::string linked = Css(doc, 0, counter, "my \"site\".css");
    EXPECT_EQ(linked.find("span.rvts1"), std::string::npos);
    EXPECT_NE(linked.find("body {\r\n  margin: 6px 7px 8px 5px;\r\n  background-color: #ffffff;\r\n}\r\n.extra { color: red }\r\n"
                          "-->"),
        std::string::npos);
    EXPECT_NE(linked.find("<link type=\"text/css\" href=\"my &quot;site&quot;.css\" rel=\"stylesheet\">"),
        std::string::npos);
    // HTML 4.01 hides the style sheet in a comment; XHTML does not.
    const std::string page = Css(doc, 0, counter);
    EXPECT_NE(page.find("<style type=\"text/css\"><!--\r\nbody {"), std::string::npos);
    EXPECT_NE(page.find("-->"), std::string::npos);
    EXPECT_EQ(Css(doc, rvsoXHTML, counter).find("<!--"), std::string::npos);
}

TEST_F(HtmlExport, NamesFromTheDocumentAreEscaped)
{
    auto style = MakeStyleSheet(2, 1);
    style->TextStyles()[1].FontName = "Evil' </style><b>&";
    style->TextStyles()[1].SetStandard(true);
    style->TextStyles()[1].SetStyleName("*/ --> <x>");
    ExportDoc doc(style.get());
    doc.AddText("x", 1, 0);
    int counter = 0;
    const std::string css = Css(doc, rvsoXHTML | rvsoUTF8, counter);
    EXPECT_NE(css.find("span.rvts1 /* * / --&gt; &lt;x&gt; */"), std::string::npos) << css;
    EXPECT_NE(css.find("font-family: 'Evil\\27  \\3C /style\\3E \\3C b\\3E \\26 ';"), std::string::npos) << css;
    const std::string html = Html(doc, 0, counter);
    EXPECT_NE(html.find("face=\"Evil' &lt;/style&gt;&lt;b&gt;&amp;\""), std::string::npos) << html;
}

TEST_F(HtmlExport, PictureFilesAreNumberedAndShared)
{
    auto style = MakeStyleSheet(1, 1);
    TCustomImageList images(4, 4);
    images.Images.push_back(ExportBitmap(4, 4, qv::clRed));
    ExportDoc doc(style.get());
    for (int i = 0; i < 2; ++i) {
        auto bullet = std::make_unique<TRVBulletItemInfo>(&doc);
        bullet->ImageList = &images;
        bullet->ParaNo = 0;
        doc.AddItem("", std::move(bullet));
    }
    auto png = std::make_unique<TRVPngGraphic>();
    png->Picture.Assign(ExportBitmap(2, 2, qv::clBlue));
    auto picture = std::make_unique<TRVGraphicItemInfo>(&doc, std::move(png), rvvaBaseline);
    picture->ParaNo = 0;
    doc.AddItem("", std::move(picture));
    int counter = 0;
    // One image-list picture is one file however often it stands in the page.
    std::string html = Html(doc, rvsoMiddleOnly, counter);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(Count(html, "src=\"img1.bmp\""), 2u) << html;
    // A PNG picture is written as a bitmap on the page colour.
    qv::Bitmap written;
    written.LoadFromFile(folder.Path + "img2.bmp");
    EXPECT_EQ(written.Width(), 2);
    EXPECT_EQ(written.GetPixel(1, 1), qv::clBlue);
    // A second page with the same prefix numbers on after the files already there...
    int second = 0;
    html = Html(doc, rvsoMiddleOnly, second);
    EXPECT_NE(html.find("src=\"img3.bmp\""), std::string::npos);
    // ...unless it may overwrite them, which a read-only file still prevents.
    fs::permissions(folder.Path + "img1.bmp", fs::perms::owner_read, fs::perm_options::replace);
    int third = 0;
    html = Html(doc, rvsoMiddleOnly | rvsoOverrideImages, third);
    EXPECT_NE(html.find("src=\"img2.bmp\""), std::string::npos);
    EXPECT_EQ(html.find("img1.bmp"), std::string::npos);
    // A prefix with a folder names the files there; a prefix from the root is a full path.
    fs::create_directories(folder.Path + "pics");
    int fourth = 0;
    TRVMemoryStream stream;
    ASSERT_TRUE(doc.SaveHTMLToStream(stream, folder.Path, "", "pics/p", rvsoMiddleOnly, qv::clWhite, fourth, 0, 0, 0, 0,
        nullptr, nullptr));
    EXPECT_NE(StreamText(stream).find("src=\"pics/p1.bmp\""), std::string::npos);
    EXPECT_TRUE(fs::exists(folder.Path + "pics/p1.bmp"));
    int fifth = 0;
    ASSERT_TRUE(doc.SaveHTMLToStream(stream, "/nowhere/", "", folder.Path + "abs", rvsoMiddleOnly, qv::clWhite, fifth, 0,
        0, 0, 0, nullptr, nullptr));
    EXPECT_TRUE(fs::exists(folder.Path + "abs1.bmp"));
    // A picture that cannot be written ends the page with failure.
    int sixth = 0;
    EXPECT_FALSE(doc.SaveHTMLToStream(stream, "/nowhere/", "", "img", rvsoMiddleOnly, qv::clWhite, sixth, 0, 0, 0, 0,
        nullptr, nullptr));
}

TEST_F(HtmlExport, PageBackground)
{
    auto style = MakeStyleSheet(1, 1);
    ExportDoc doc(style.get());
    doc.AddText("x", 0, 0);
    TRVBackground background;
    background.AssignImage(std::make_unique<TRVBitmapGraphic>(ExportBitmap(3, 3, qv::clYellow)));
    const struct {
        TBackgroundStyle style;
        const char* css;
        const char* attributes;
    } cases[] = {
        {bsTiledAndScrolled, "  background-repeat: repeat;\r\n  background-attachment: scroll;\r\n}",
            " background=\"img1.jpg\" leftmargin"},
        {bsTiled, "  background-repeat: repeat;\r\n  background-attachment: fixed;\r\n}",
            " background=\"img1.jpg\" bgproperties=fixed leftmargin"},
        {bsStretched, "  background-repeat: no-repeat;\r\n  background-attachment: fixed;\r\n  background-position: center center;\r\n}",
            " background=\"img1.jpg\" bgproperties=fixed leftmargin"},
        {bsBottomRight, "  background-repeat: no-repeat;\r\n  background-attachment: fixed;\r\n  background-position: bottom right;\r\n}",
            " background=\"img1.jpg\" bgproperties=fixed leftmargin"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        background.Style = c.style;
        int counter = 0;
        TRVMemoryStream css;
        qv::TColor fileColor;
        ASSERT_TRUE(doc.SaveHTMLCSSToStream(css, folder.Path, "", "img", "", "", "", rvsoFirstOnly | rvsoOverrideImages,
            qv::clWhite, fileColor, counter, 0, 0, 0, 0, &background, nullptr));
        EXPECT_NE(StreamText(css).find("  background-image: url(\"img1.jpg\");\r\n" + std::string(c.css)), std::string::npos)
            << StreamText(css);
        counter = 0;
        TRVMemoryStream html;
        ASSERT_TRUE(doc.SaveHTMLToStream(html, folder.Path, "", "img", rvsoFirstOnly | rvsoOverrideImages, qv::clWhite,
            counter, 0, 0, 0, 0, &background, nullptr));
        EXPECT_NE(StreamText(html).find(c.attributes), std::string::npos) << StreamText(html);
    }
    // The picture is a JPEG file on the page colour.
    qv::JpegImage written;
    written.LoadFromFile(folder.Path + "img1.jpg");
    EXPECT_EQ(written.Width(), 3);
    // No picture, or no placement: no background.
    background.Style = bsNoBitmap;
    int counter = 0;
    EXPECT_EQ(Html(doc, rvsoFirstOnly, counter).find("background="), std::string::npos);
    background.Style = bsTiled;
    background.FreeImage();
    TRVMemoryStream html;
    ASSERT_TRUE(doc.SaveHTMLToStream(html, folder.Path, "", "img", rvsoFirstOnly, qv::clWhite, counter, 0, 0, 0, 0,
        &background, nullptr));
    EXPECT_EQ(StreamText(html).find("background="), std::string::npos);
}

TEST_F(HtmlExport, PictureFileNamesFromTheDocumentAreEscaped)
{
    auto style = MakeStyleSheet(1, 1);
    ExportDoc doc(style.get());
    auto picture = std::make_unique<TRVGraphicItemInfo>(&doc,
        std::make_unique<TRVBitmapGraphic>(ExportBitmap(2, 2, qv::clRed)), rvvaBaseline);
    picture->ParaNo = 0;
    picture->ImageFileName = "pics/a\"b<c>&d.bmp";
    doc.AddItem("", std::move(picture));
    int counter = 0;
    EXPECT_NE(Html(doc, rvsoMiddleOnly | rvsoUseItemImageFileNames, counter).find("src=\"pics/a&quot;b&lt;c&gt;&amp;d.bmp\""),
        std::string::npos);
    EXPECT_EQ(counter, 0);
}

TEST_F(HtmlExport, AMarkerWithoutAListEndsTheOpenLists)
{
    auto style = MakeExportStyleSheet();
    ExportDoc doc(style.get());
    doc.SetListMarker(-1, 0, 0, 1, 0, false);
    doc.AddText("item", 0, -1);
    doc.SetListMarker(-1, -8, 0, 1, 0, false);
    doc.AddText("no list", 0, -1);
    int counter = 0;
    EXPECT_EQ(Html(doc, rvsoMiddleOnly | rvsoDefault0Style, counter),
        "<ol>\r\n<li value=1>item</li>\r\n</ol>\r\n<div>no list</div>\r\n");
    EXPECT_EQ(Css(doc, rvsoMiddleOnly, counter),
        "\r\n<ol style=\"text-indent: 0px; margin-left: 24px; list-style-position: outside;\">\r\n"
        "<li value=1>item</li>\r\n</ol>\r\n<p>no list</p>\r\n");
}

TEST_F(HtmlExport, FilesAndTheirFolders)
{
    auto style = MakeStyleSheet(1, 1);
    TCustomImageList images(4, 4);
    images.Images.push_back(ExportBitmap(4, 4, qv::clRed));
    ExportDoc doc(style.get());
    auto bullet = std::make_unique<TRVBulletItemInfo>(&doc);
    bullet->ImageList = &images;
    bullet->ParaNo = 0;
    doc.AddItem("", std::move(bullet));
    int counter = 0;
    // The page's folder is where its pictures go.
    ASSERT_TRUE(doc.SaveHTMLToFile(folder.Path + "page.html", "T", "p", 0, qv::clWhite, counter, 0, 0, 0, 0));
    EXPECT_NE(ReadFileBytes(folder.Path + "page.html").find("src=\"p1.bmp\""), std::string::npos);
    EXPECT_TRUE(fs::exists(folder.Path + "p1.bmp"));
    qv::TColor fileColor;
    ASSERT_TRUE(doc.SaveHTMLCSSToFile(folder.Path + "page.xhtml", "T", "q", "", "", "", rvsoXHTML, qv::clWhite,
        fileColor, counter, 0, 0, 0, 0));
    EXPECT_TRUE(fs::exists(folder.Path + "q2.bmp"));
    ASSERT_TRUE(doc.SaveRTFToFile(folder.Path + "doc.rtf", false, qv::clWindow));
    EXPECT_EQ(ReadFileBytes(folder.Path + "doc.rtf").rfind("{\\rtf1", 0), 0u);
    // A folder that does not exist: false. A write that fails leaves the file as it was.
    EXPECT_FALSE(doc.SaveRTFToFile(folder.Path + "missing/doc.rtf", false, qv::clWindow));
    ExportDoc bare(nullptr);
    bare.AddText("x", 0, 0);
    EXPECT_FALSE(bare.SaveRTFToFile(folder.Path + "doc.rtf", false, qv::clWindow));
    EXPECT_FALSE(bare.SaveHTMLToFile(folder.Path + "page.html", "", "", 0, qv::clWhite, counter, 0, 0, 0, 0));
    EXPECT_EQ(ReadFileBytes(folder.Path + "doc.rtf").rfind("{\\rtf1", 0), 0u);
    EXPECT_NE(ReadFileBytes(folder.Path + "page.html").find("p1.bmp"), std::string::npos);
}

TEST_F(HtmlExport, ParagraphExtraHTMLAroundEachParagraph)
{
    auto style = MakeExportStyleSheet();
    ExportDoc doc(style.get());
    doc.MarkParagraphs = true;
    doc.AddText("a", 0, 0);
    doc.SetListMarker(-1, 0, 0, 1, 0, false);
    doc.AddText("b", 0, -1);
    int counter = 0;
    EXPECT_EQ(Html(doc, rvsoMiddleOnly | rvsoDefault0Style, counter),
        "{0<div>a</div>\r\n}1<ol>\r\n{1<li value=1>b</li>\r\n}3</ol>\r\n");
    EXPECT_EQ(Css(doc, rvsoMiddleOnly, counter),
        "\r\n{0<p>a</p>\r\n}1<ol style=\"text-indent: 0px; margin-left: 24px; list-style-position: outside;\">\r\n"
        "{1<li value=1>b</li>\r\n}3</ol>\r\n");
}

namespace {

// A document whose control exports its horizontal lines itself.
class RawItemDoc : public ExportDoc {
public:
    using ExportDoc::ExportDoc;
    std::string LineHTML;
    bool SaveItemToFile(const std::string&, TCustomRVData*, int itemNo, TRVSaveFormat format, bool unicode,
        std::string& text) override
    {
        if (format != rvsfHTML || GetItemStyle(itemNo) != rvsBreak)
            return false;
        text = unicode ? Raw(qv::Utf8ToUtf16(LineHTML)) : LineHTML;
        return true;
    }
};

} // namespace

// HTML that the document or the program gives goes into the page byte for byte in both dialects:
// text of a code-marked style, the extra HTML of the areas, the control's export of an item; the
// same characters in ordinary text are escaped.
TEST_F(HtmlExport, RawHTMLGoesInAsItStands)
{
    auto style = MakeExportStyleSheet();
    RawItemDoc doc(style.get());
    const std::string script = "<script>if (a && b) c = '&nbsp'; // \x01</script>";
    doc.HeadExtra = "<script>x &= 1; y = \"&copy\";</script>";
    doc.BodyExtra = "<!-- a && b -->";
    doc.EndExtra = "<noscript>&&</noscript>";
    doc.LineHTML = "<hr data-q=\"a&b\">";
    doc.AddText("a && b", 0, 0);
    doc.AddText(script, 8, -1);
    doc.AddItem("", std::make_unique<TRVBreakItemInfo>(&doc, 2, rvbrsLine, qv::clGreen));
    for (const bool css : {false, true})
        for (const TRVSaveOptions options :
            std::initializer_list<TRVSaveOptions>{0, rvsoXHTML, rvsoUTF8, rvsoXHTML | rvsoUTF8 | rvsoInlineCSS}) {
            SCOPED_TRACE(std::to_string(css) + " " + std::to_string(options));
            int counter = 0;
            const std::string page = css ? Css(doc, options, counter) : Html(doc, options, counter);
            for (const std::string& raw : {script, doc.HeadExtra, doc.BodyExtra, doc.EndExtra, doc.LineHTML})
                EXPECT_NE(page.find(raw), std::string::npos) << raw << "\n" << page;
            EXPECT_NE(page.find("a &amp;&amp; b"), std::string::npos) << page;
        }
    // The caller's extra styles, too.
    const std::string extra = "a[href*=\"?x=1&y=2\"] { color: red }";
    TRVMemoryStream stream;
    qv::TColor fileColor = qv::clNone;
    int counter = 0;
    ASSERT_TRUE(doc.SaveHTMLCSSToStream(stream, folder.Path, "", "img", extra, "", "", rvsoFirstOnly | rvsoXHTML,
        qv::clWhite, fileColor, counter, 0, 0, 0, 0, nullptr, nullptr));
    EXPECT_NE(StreamText(stream).find(extra), std::string::npos) << StreamText(stream);
}
