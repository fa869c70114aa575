// The HTML writers: byte-exact pages of a document with every item kind in both dialects, and
// the edge cases of areas, lists, spans, anchors, notes and picture files.
#include "RtfExportDocuments.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string ReadFileBytes(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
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

// A folder of its own for the picture files of one test.
struct ScratchFolder {
    ScratchFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        Path = (fs::temp_directory_path() / ("qv-html-" + std::string(info->name()))).string() + "/";
        fs::remove_all(Path);
        fs::create_directories(Path);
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
        for (int i = 1; i <= counter; ++i)
            EXPECT_TRUE(fs::exists(folder.Path + "img" + std::to_string(i) + (i == 2 ? ".jpg" : ".bmp"))) << i;
        fs::remove_all(folder.Path);
        fs::create_directories(folder.Path);
    }
}
