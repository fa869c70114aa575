// The RTF writer: byte-exact files of a document with every item kind, and the edge cases of
// its tables, body and ranges.
#include "RtfExportDocuments.h"

#include "richtext/io/RVRTFWriter.h"
#include "richtext/layout/RVAnimate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string ReadGolden(const std::string& name)
{
    std::ifstream in(std::string(QV_TEST_DATA) + "/richtext/export/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Compares with the committed file; QV_WRITE_GOLDENS=1 rewrites the file instead (and the
// comparison then fails, so that a rewrite is always looked at).
void ExpectGolden(const std::string& name, const std::string& actual)
{
    if (const char* write = std::getenv("QV_WRITE_GOLDENS"); write && std::string(write) == "1") {
        std::ofstream(std::string(QV_TEST_DATA) + "/richtext/export/" + name, std::ios::binary) << actual;
        ADD_FAILURE() << name << " rewritten";
        return;
    }
    EXPECT_EQ(actual, ReadGolden(name)) << name;
}

struct RtfExport : ::testing::Test {
    RtfExport()
    {
        RVScreenPixelsPerInchOverride = 96;
        RVRTFSeedListIdentifiers(1);
    }
    ~RtfExport() override { RVScreenPixelsPerInchOverride = 0; }

    static std::string Rtf(TCustomRVData& doc, bool selectionOnly = false)
    {
        TRVMemoryStream stream;
        EXPECT_TRUE(doc.SaveRTFToStream(stream, "", selectionOnly, 0, qv::clWindow, nullptr, nullptr, nullptr, nullptr));
        return StreamText(stream);
    }
};

// A document with a selection of its own.
class SelectedDoc : public ExportDoc {
public:
    using ExportDoc::ExportDoc;
    int Selection[4] = {0, 0, -1, 0};
    void GetSelectionBounds(int& startNo, int& startOffs, int& endNo, int& endOffs) override
    {
        startNo = Selection[0];
        startOffs = Selection[1];
        endNo = Selection[2];
        endOffs = Selection[3];
    }
};

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

const char* const FixedColorTable = "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;\\red0\\green255\\blue255;"
                                    "\\red0\\green255\\blue0;\\red255\\green0\\blue255;\\red255\\green0\\blue0;"
                                    "\\red255\\green255\\blue0;\\red255\\green255\\blue255;\\red0\\green0\\blue128;"
                                    "\\red0\\green128\\blue128;\\red0\\green128\\blue0;\\red128\\green0\\blue128;"
                                    "\\red128\\green0\\blue0;\\red128\\green128\\blue0;\\red128\\green128\\blue128;"
                                    "\\red192\\green192\\blue192;}";

} // namespace

TEST_F(RtfExport, EveryItemKind)
{
    EveryKindDocument every;
    ExpectGolden("every-kind.rtf", Rtf(every.doc));
}

TEST_F(RtfExport, EveryItemKindWithStyleSheetUnicodeFallbackAndPage)
{
    EveryKindDocument every;
    every.doc.RTFOptions = rvrtfSaveStyleSheet | rvrtfDuplicateUnicode | rvrtfSaveDocParameters;
    every.doc.DocRTFExtra = "\\viewkind4";
    ExpectGolden("every-kind-uc1.rtf", Rtf(every.doc));
}

TEST_F(RtfExport, OneParagraphWithoutOptions)
{
    auto style = MakeStyleSheet(1, 1);
    ExportDoc doc(style.get());
    doc.AddText("abc", 0, 0);
    EXPECT_EQ(Rtf(doc), std::string("{\\rtf1\\ansi\\ansicpg1250\\uc1\\deff0\\deflang0\\deflangfe0{\\fonttbl{\\f0\\fnil Arial;}}")
            + FixedColorTable + "\r\n\r\n\\uc0\r\n\\pard\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\itap0 \\plain \\f0\\rtlch\\afs20\\ltrch\\fs20 abc\\par}");
    // An empty document gives an empty stream.
    ExportDoc empty(style.get());
    EXPECT_EQ(Rtf(empty), "");
    // Without a style sheet nothing can be written.
    ExportDoc bare(nullptr);
    bare.AddText("x", 0, 0);
    TRVMemoryStream stream;
    EXPECT_FALSE(bare.SaveRTFToStream(stream, "", false, 0, qv::clNone, nullptr, nullptr, nullptr, nullptr));
}

TEST_F(RtfExport, DocumentHeaderFollowsTheDocument)
{
    auto style = MakeStyleSheet(1, 1);
    style->DefCodePage = 1251;
    style->TextStyles()[0].Charset = 204;
    ExportDoc doc(style.get());
    doc.BiDi = rvbdRightToLeft;
    doc.AddText("x", 0, 0);
    const std::string rtf = Rtf(doc);
    EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1251\\uc1\\deff0\\deflang1049\\deflangfe1049\\rtldoc{\\fonttbl", 0), 0u);
    EXPECT_NE(rtf.find("{\\f0\\fnil\\fcharset204 Arial;}"), std::string::npos);
    // A document colour other than the window's joins the colour table after the fixed ones.
    TRVMemoryStream coloured;
    ASSERT_TRUE(doc.SaveRTFToStream(coloured, "", false, 0, qv::TColor(0x123456), nullptr, nullptr, nullptr, nullptr));
    EXPECT_NE(StreamText(coloured).find("\\red192\\green192\\blue192;\\red86\\green52\\blue18;}"), std::string::npos);
}

TEST_F(RtfExport, PageKeywordsFromThePageParameters)
{
    auto style = MakeStyleSheet(1, 1);
    ExportDoc doc(style.get());
    doc.AddText("x", 0, 0);
    doc.RTFOptions = rvrtfSaveDocParameters;
    // Without page parameters an A4 page with its margins; with them their own keywords.
    const std::string a4 = Rtf(doc);
    EXPECT_NE(a4.find("\\deflangfe0\\paperw11906\\paperh16838\\margl1800\\margr1800\\margt1440\\margb1440\r\n{\\fonttbl"),
        std::string::npos);
    doc.Page = std::make_unique<TRVDocParameters>();
    doc.Page->Units = rvuCentimeters;
    doc.Page->ResetInCurrentUnits();
    doc.Page->Orientation = poLandscape;
    doc.Page->PageWidth = 29.7;
    doc.Page->PageHeight = 21;
    EXPECT_NE(Rtf(doc).find("\\deflangfe0\\landscape\\paperw16838\\paperh11906\\margl1800\\margr1800"
                            "\\margt1440\\margb1440\\headery720\\footery720\\viewscale100\\viewzk0\r\n{\\fonttbl"),
        std::string::npos);
    // Without the option no page is written.
    doc.RTFOptions = 0;
    EXPECT_EQ(Rtf(doc).find("\\paperw"), std::string::npos);
    // A page length that is no number fails the save; the file saved before stays as it was.
    doc.RTFOptions = rvrtfSaveDocParameters;
    doc.Page->LeftMargin = std::nan("");
    TRVMemoryStream stream;
    EXPECT_FALSE(doc.SaveRTFToStream(stream, "", false, 0, qv::clWindow, nullptr, nullptr, nullptr, nullptr));
    const std::string file = ::testing::TempDir() + "page-keywords.rtf";
    std::ofstream(file, std::ios::binary) << "before";
    EXPECT_FALSE(doc.SaveRTFToFile(file, false, qv::clWindow));
    std::ifstream in(file, std::ios::binary);
    std::ostringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), "before");
}

TEST_F(RtfExport, FontTableAndFontNames)
{
    auto style = MakeStyleSheet(4, 1);
    style->TextStyles()[1].FontName = "ARIAL";
    style->TextStyles()[2].Charset = 238;
    style->TextStyles()[3].FontName = "A{b}\\;\xE9";
    ExportDoc doc(style.get());
    doc.AddText("x", 0, 0);
    const std::string rtf = Rtf(doc);
    // One font in one charset appears once whatever its case; in another charset again.
    EXPECT_NE(rtf.find("{\\fonttbl{\\f0\\fnil Arial;}{\\f1\\fnil\\fcharset238 Arial;}{\\f2\\fnil A\\{b\\}\\\\\\'3b\\'e9;}}"),
        std::string::npos)
        << rtf;
    EXPECT_EQ(Count(rtf, "\\fnil"), 3u);
}

TEST_F(RtfExport, ParagraphAfterAListGetsItsOwnFormatting)
{
    auto style = MakeExportStyleSheet();
    ExportDoc doc(style.get());
    doc.SetListMarker(-1, 0, 0, 1, 0, false);
    doc.AddText("item", 0, -1);
    doc.AddText("after", 0, 0);
    const std::string rtf = Rtf(doc);
    EXPECT_NE(rtf.find("\\ls1\\ilvl0 \\plain \\f0\\rtlch\\afs20\\ltrch\\fs20 item\r\n\\par \\plain\\pard\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\itap0 "
                       "\\plain \\f0\\rtlch\\afs20\\ltrch\\fs20 after\\par}"),
        std::string::npos)
        << rtf;
    // The same paragraph style without a list change keeps its \\pard.
    ExportDoc plain(style.get());
    plain.AddText("a", 0, 0);
    plain.AddText("b", 1, 0);
    EXPECT_EQ(Count(Rtf(plain), "\\pard"), 1u);
}

TEST_F(RtfExport, ListTableLevelsAndOverrides)
{
    EveryKindDocument every;
    const std::string rtf = Rtf(every.doc);
    const size_t second = rtf.find("{\\list\\listtemplateid", rtf.find("\\listid"));
    const size_t third = rtf.find("{\\list\\listtemplateid", second + 1);
    // A one-level list is simple; a list of three levels is written with nine, the last six
    // repeating the third.
    EXPECT_EQ(Count(rtf.substr(0, second), "{\\listlevel"), 1u);
    EXPECT_EQ(Count(rtf.substr(0, second), "\\listsimple1"), 1u);
    const std::string outline = rtf.substr(second, third - second);
    EXPECT_EQ(Count(outline, "{\\listlevel"), 9u);
    EXPECT_EQ(Count(outline, "{\\listlevel\\levelnfc23\\leveljc0\\li1080\\fi-180\\jclisttab\\tx900{\\leveltext\\'01\\'a7;}"), 7u);
    EXPECT_EQ(Count(outline, "\\listsimple1"), 0u);
    // The marker restarting at 5 on the second level has its own override entry.
    EXPECT_NE(rtf.find("\\listoverridecount2{\\lfolevel}{\\lfolevel\\listoverridestartat\\levelstartat5}\\ls3}"),
        std::string::npos);
    EXPECT_NE(rtf.find("\\ls3\\ilvl1 \\plain \\f0\\rtlch\\afs20\\ltrch\\fs20 restarted"), std::string::npos);
    // A style sheet without lists writes only a line end in their place.
    auto style = MakeStyleSheet(1, 1);
    ExportDoc doc(style.get());
    doc.AddText("x", 0, 0);
    EXPECT_EQ(Rtf(doc).find("listtable"), std::string::npos);
}

TEST_F(RtfExport, ListIdentifiersAreRandomButSeeded)
{
    EveryKindDocument every;
    RVRTFSeedListIdentifiers(7);
    const std::string first = Rtf(every.doc);
    RVRTFSeedListIdentifiers(7);
    EXPECT_EQ(Rtf(every.doc), first);
    RVRTFSeedListIdentifiers(8);
    EXPECT_NE(Rtf(every.doc), first);
}

TEST_F(RtfExport, LevelTextFromTheDocumentsFormat)
{
    const struct {
        const char* format;
        const char* text;
        const char* numbers;
    } cases[] = {
        {"%0:s.%1:s", "\\'03\\'00.\\'01", "\\'01\\'03"},
        {"{%1:s}", "\\'03\\{\\'01\\}", "\\'02"},
        // An index beyond the nine levels does not fit: the level's own number stands alone.
        {"%9:s", "\\'01\\'01", "\\'01"},
        {"%d", "\\'01\\'01", "\\'01"},
        // Bytes that stand for numbers in RTF are not taken from the format.
        {"\x01%1:s", "\\'01\\'01", "\\'01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        auto style = MakeStyleSheet(1, 1);
        TRVListInfo& list = style->ListStyles().Add();
        list.Levels.Add().ListType = rvlstDecimal;
        list.Levels.Add().ListType = rvlstDecimal;
        list.Levels[1].FormatString = c.format;
        ExportDoc doc(style.get());
        doc.AddText("x", 0, 0);
        const std::string rtf = Rtf(doc);
        const size_t level = rtf.find("{\\listlevel", rtf.find("{\\listlevel") + 1);
        EXPECT_NE(rtf.find(std::string("{\\leveltext") + c.text + ";}{\\levelnumbers" + c.numbers + ";}", level),
            std::string::npos)
            << rtf.substr(level, 200);
    }
    // A long format is cut to the 255 characters RTF can count.
    auto style = MakeStyleSheet(1, 1);
    TRVListLevel& level = style->ListStyles().Add().Levels.Add();
    level.ListType = rvlstDecimal;
    level.FormatString = std::string(300, 'x') + "%0:s";
    ExportDoc doc(style.get());
    doc.AddText("x", 0, 0);
    const std::string rtf = Rtf(doc);
    EXPECT_NE(rtf.find("{\\leveltext\\'ff" + std::string(255, 'x') + ";}{\\levelnumbers;}"), std::string::npos);
}

TEST_F(RtfExport, DoubleByteCharactersOfLevelAndListTexts)
{
    // Japanese in code page 932: "第%s表", whose last trail byte is "\", and the bullet "★". The
    // length byte counts characters; numbered levels have their characters as \u with both bytes
    // as fallback, bullets and list texts both bytes as \'xx (0x95 is no \bullet, 0x5C no "\").
    const struct {
        TRVListType type;
        const char* format;
        const char* text;
        const char* numbers;
        const char* listText;
    } cases[] = {
        {rvlstDecimal, "\x91\xE6%s\x95\x5C", "\\'03\\uc2\\u31532 \\'91\\'e6\\uc1 \\'00\\uc2\\u-30616 \\'95\\'5c\\uc1 ",
            "\\'02", "\\'91\\'e61\\'95\\'5c\\tab}"},
        {rvlstBullet, "\x81\x9A", "\\'01\\'81\\'9a", "", "\\'81\\'9a\\tab}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        auto style = MakeStyleSheet(1, 1);
        TRVListLevel& level = style->ListStyles().Add().Levels.Add();
        level.ListType = c.type;
        level.FormatString = c.format;
        level.Font().Name = "MS Mincho";
        level.Font().Charset = qv::SHIFTJIS_CHARSET;
        ExportDoc doc(style.get());
        doc.SetListMarker(-1, 0, 0, 1, 0, false);
        doc.AddText("x", 0, -1);
        const std::string rtf = Rtf(doc);
        EXPECT_NE(rtf.find(std::string("{\\leveltext") + c.text + ";}{\\levelnumbers" + c.numbers + ";}"),
            std::string::npos)
            << rtf;
        EXPECT_NE(rtf.find(c.listText), std::string::npos) << rtf;
    }
}

TEST_F(RtfExport, BookmarksAndHyperlinks)
{
    auto style = MakeExportStyleSheet();
    ExportDoc doc(style.get());
    doc.Options = rvoTagsArePChars;
    doc.AddCheckpoint("One", false);
    doc.AddText("a", 0, 0);
    doc.AddCheckpoint("", false);
    doc.AddText("b", 0, 0);
    doc.AddCheckpoint("", false);
    doc.AddText("c", 0, 0);
    doc.AddText("to chapter", 2, 0, TRVTag::FromText("#Chapter 1"));
    doc.AddText("file", 2, 0, TRVTag::FromText("C:\\dir\\{x}.txt"));
    doc.GetItem(doc.GetItemCount() - 1)->Hint = "see \"it\"";
    doc.AddText("nothing", 2, 0);
    const std::string rtf = Rtf(doc);
    EXPECT_NE(rtf.find("{\\*\\bkmkstart One}{\\*\\bkmkend One}"), std::string::npos);
    // The counter runs over every checkpoint, named or not.
    EXPECT_NE(rtf.find("{\\*\\bkmkstart ZozaRizaCheckpoint2}{\\*\\bkmkend ZozaRizaCheckpoint2}"), std::string::npos);
    EXPECT_NE(rtf.find("{\\field{\\*\\fldinst {HYPERLINK \\\\l \"Chapter_1\"}}{\\fldrslt \\plain "), std::string::npos) << rtf;
    EXPECT_NE(rtf.find(R"(HYPERLINK "C:\\\\dir\\\\\\\{x\\\}.txt" \\o "see 'it'"}})"), std::string::npos) << rtf;
    // A link without target or extra code is plain text.
    EXPECT_NE(rtf.find("\\plain \\f0\\rtlch\\afs20\\ltrch\\ul\\fs20\\cf2 nothing"), std::string::npos);
    EXPECT_EQ(Count(rtf, "\\field"), 2u);
}

TEST_F(RtfExport, SelectionRangesAndTheFinalParagraphMark)
{
    auto style = MakeExportStyleSheet();
    SelectedDoc doc(style.get());
    doc.SetListMarker(-1, 0, 0, 1, 0, false);
    doc.AddText("first", 0, -1);
    doc.AddText("second", 1, -1);
    doc.AddText("next", 0, 0);
    struct Case {
        int selection[4];
        const char* body;
        bool finalPar;
    };
    const Case cases[] = {
        // Inside a list paragraph: its marker comes first, then only the selected characters.
        {{1, 3, 2, 4}, "\\uc0\\li360\\fi-270\\jclisttab\\tx360\\ql\\ri0\\sb0\\sa0\\itap0 {\\listtext\\pard\\plain\\f0\\fs16 1.\\tab}"
                          "\\ls1\\ilvl0 \\plain \\f0\\rtlch\\afs20\\ltrch\\fs20 rst\\plain \\f1\\rtlch\\ab\\afs24\\ltrch\\b\\fs24\\cf6 sec}",
            false},
        // Ending at the end of a paragraph writes the final mark.
        {{2, 1, 2, 7}, "\\uc0\\li360", true},
        // Starting after the end of an item leaves it out.
        {{1, 6, 3, 3}, "\\uc0\\li360", false},
        // Nothing selected: nothing written.
        {{2, 3, 2, 3}, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        std::copy(std::begin(c.selection), std::end(c.selection), doc.Selection);
        const std::string rtf = Rtf(doc, true);
        if (!*c.body) {
            EXPECT_EQ(rtf, "");
            continue;
        }
        EXPECT_NE(rtf.find(c.body), std::string::npos) << rtf;
        EXPECT_EQ(rtf.substr(rtf.size() - 5) == "\\par}", c.finalPar) << rtf;
    }
}

TEST_F(RtfExport, ParagraphKeywords)
{
    auto style = MakeExportStyleSheet();
    style->ParaStyles()[1].Tabs.Add().SetPosition(50);
    style->ParaStyles()[1].Tabs[0].Leader = "\xB7";
    ExportDoc doc(style.get());
    doc.AddText("thick", 0, 4);
    doc.AddText("tabs", 0, 1);
    doc.AddText("rtl", 0, 2);
    auto picture = std::make_unique<TRVGraphicItemInfo>(&doc,
        std::make_unique<TRVBitmapGraphic>(ExportBitmap(1, 1, qv::clRed)), rvvaBaseline);
    picture->ParaNo = -1;
    doc.AddItem("", std::move(picture));
    const std::string rtf = Rtf(doc);
    // Thick borders: the thick side outwards on the left and top, mirrored on the right and bottom;
    // the width between the lines in our own keyword.
    EXPECT_NE(rtf.find("\\brdrbtw\\brdrl\\brsp0\\brdrthtnmg\\brdrcf13\\brdrw60\\brdrt\\brsp0\\brdrthtnmg\\brdrcf13\\brdrw60"
                       "\\brdrr\\brsp0\\brdrtnthmg\\brdrcf13\\brdrw60\\brdrb\\brsp0\\brdrtnthmg\\brdrcf13\\brdrw60"
                       "\\zozarizabrdriw1\\itap0 "),
        std::string::npos);
    EXPECT_NE(rtf.find("\\sl360\\slmult1\\keepn\\fi0\\li0\\tlmdot\\tx750\\tx1500\\tqr\\tldot\\tx4500\\qc\\ri0\\sb90\\sa60"),
        std::string::npos)
        << rtf;
    // A picture in a right-to-left paragraph leaves the paragraph's reading order as it is: a
    // reader takes the order in force at the picture for the paragraph's.
    EXPECT_NE(rtf.find("\\qr\\ri0\\sb0\\sa0\\rtlpar\\itap0 rtl{\\pict"), std::string::npos);
    EXPECT_EQ(rtf.find("\\ltrpar"), std::string::npos);
}

TEST_F(RtfExport, TwipsFollowThePixelsPerInch)
{
    auto style = MakeStyleSheet(1, 1);
    style->ParaStyles()[0].LeftIndent = 10;
    ExportDoc doc(style.get());
    doc.AddText("x", 0, 0);
    RVScreenPixelsPerInchOverride = 120;
    EXPECT_NE(Rtf(doc).find("\\li120\\ql"), std::string::npos);
    RVScreenPixelsPerInchOverride = 96;
    EXPECT_NE(Rtf(doc).find("\\li150\\ql"), std::string::npos);
}

TEST_F(RtfExport, HeaderAndFooterShareTheTablesWithNumbersOfTheirOwn)
{
    auto style = MakeExportStyleSheet();
    ExportDoc doc(style.get()), header(style.get()), footer(style.get());
    for (ExportDoc* part : {&doc, &header, &footer}) {
        part->SetListMarker(-1, 0, 0, 1, 0, false);
        part->AddText("item", 0, -1);
        part->SetListMarker(-1, 0, 0, 3, 0, true);
        part->AddText("again", 0, -1);
    }
    TRVMemoryStream stream;
    ASSERT_TRUE(doc.SaveRTFToStream(stream, "", false, 0, qv::clNone, nullptr, nullptr, &header, &footer));
    const std::string rtf = StreamText(stream);
    // Each part has a base entry per list and one for its restart; no two entries share a number.
    for (int n = 1; n <= 13; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(Count(rtf, "\\ls" + std::to_string(n) + "}"), n <= 12 ? 1u : 0u);
    }
    const size_t headerAt = rtf.find("{\\header \\uc0");
    const size_t footerAt = rtf.find("{\\footer \\uc0");
    ASSERT_NE(headerAt, std::string::npos);
    ASSERT_NE(footerAt, std::string::npos);
    EXPECT_NE(rtf.find("\\ls5\\ilvl0 \\plain \\f0\\rtlch\\afs20\\ltrch\\fs20 item", headerAt), std::string::npos);
    EXPECT_NE(rtf.find("\\ls6\\ilvl0 \\plain \\f0\\rtlch\\afs20\\ltrch\\fs20 again", headerAt), std::string::npos);
    EXPECT_NE(rtf.find("\\ls9\\ilvl0 \\plain \\f0\\rtlch\\afs20\\ltrch\\fs20 item", footerAt), std::string::npos);
    EXPECT_NE(rtf.find("\\ls10\\ilvl0 \\plain \\f0\\rtlch\\afs20\\ltrch\\fs20 again", footerAt), std::string::npos);
    EXPECT_NE(rtf.find("\\ls2\\ilvl0 \\plain \\f0\\rtlch\\afs20\\ltrch\\fs20 again", footerAt), std::string::npos);
}

TEST_F(RtfExport, StyleSheetNamesAndReferences)
{
    auto style = MakeStyleSheet(2, 2);
    style->ParaStyles()[1].SetStandard(true);
    style->ParaStyles()[1].SetStyleName("a;b{c}\\\xE9");
    style->TextStyles()[1].SetStandard(true);
    style->TextStyles()[1].SetStyleName("Strong");
    style->TextStyles()[1].Style = qv::fsBold;
    ExportDoc doc(style.get());
    doc.RTFOptions = rvrtfSaveStyleSheet;
    doc.AddText("x", 1, 1);
    doc.AddText("y", 0, 0);
    const std::string rtf = Rtf(doc);
    // Only standard styles stand in the style sheet; text styles are numbered after the paragraph styles.
    EXPECT_NE(rtf.find("{\\stylesheet{\\s1\\fi0\\li0\\ql\\ri0\\sb0\\sa0 a\\'3bb_c__\\'e9;}{\\*\\cs3\\f0\\rtlch\\ab\\afs20\\ltrch\\b\\fs20 Strong;}}"),
        std::string::npos)
        << rtf;
    EXPECT_NE(rtf.find("\\pard\\s1\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\itap0 \\plain \\cs3\\f0\\rtlch\\ab\\afs20\\ltrch\\b\\fs20 x"), std::string::npos);
    EXPECT_NE(rtf.find("\\pard\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\itap0 \\plain \\f0\\rtlch\\afs20\\ltrch\\fs20 y"), std::string::npos);
}

TEST_F(RtfExport, RTFCodeStaysWithinItsItem)
{
    auto style = MakeExportStyleSheet();
    ExportDoc doc(style.get());
    doc.AddText("{\\b bold}", 7, 0);
    doc.AddText("}x{\\i y", 7, 0);
    doc.AddText("end\\", 7, 0);
    doc.AddText("after", 0, 0);
    const std::string rtf = Rtf(doc);
    EXPECT_NE(rtf.find("\\fs20 {\\b bold}\r\n"), std::string::npos);
    EXPECT_NE(rtf.find("\\par \\}x{\\i y}\r\n"), std::string::npos) << rtf;
    EXPECT_NE(rtf.find("\\par end\\\\\r\n"), std::string::npos) << rtf;
    EXPECT_EQ(rtf.substr(rtf.size() - 11), " after\\par}");
}

TEST_F(RtfExport, ScriptRunsEndWithTheirParagraph)
{
    auto style = MakeExportStyleSheet();
    ExportDoc doc(style.get());
    doc.AddText("up", 4, 0);
    doc.AddText("again", 4, 0);
    doc.AddText("down", 0, -1);
    const std::string rtf = Rtf(doc);
    const std::string raised = "\\plain \\f2\\rtlch\\ai\\afs20\\ltrch\\i\\super\\fs20\\chcbpat7 ";
    EXPECT_NE(rtf.find(raised + "up\\nosupersub\r\n\\par " + raised + "again\\nosupersub\\plain \\f0\\rtlch\\afs20\\ltrch\\fs20 down"),
        std::string::npos)
        << rtf;
}

TEST_F(RtfExport, PictureFormsOfAnimationsBulletsAndHotspots)
{
    // An animation of 2 x 2 frames, frame 0 blue and the others red, yellow and grey (it is
    // written as frame 0); a bullet in lime and a hotspot in fuchsia. The files are also read by
    // the other programs of scripts/export-oracles.sh.
    auto style = MakeStyleSheet(1, 1);
    TCustomImageList images(16, 16);
    images.Images.push_back(ExportBitmap(16, 16, qv::clLime));
    images.Images.push_back(ExportBitmap(16, 16, qv::clFuchsia));
    const struct {
        TRVRTFOptions options;
        const char* file;
    } cases[] = {
        {0, "pictures.rtf"},
        {rvrtfSaveBitmapDefault, "pictures-bitmap.rtf"},
        {rvrtfPNGInsteadOfBitmap, "pictures-png.rtf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ExportDoc doc(style.get());
        doc.RTFOptions = c.options;
        doc.AddText("Animation ", 0, 0);
        qv::Bitmap frames(32, 32);
        const qv::TColor colours[] = {qv::clBlue, qv::clRed, qv::clYellow, qv::clGray};
        for (int k = 0; k < 4; ++k)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    frames.SetPixel(16 * (k % 2) + x, 16 * (k / 2) + y, colours[k]);
        auto animation = std::make_unique<TRVGraphicItemInfo>(&doc,
            std::make_unique<TRVBitmapGraphic>(std::move(frames)), rvvaBaseline);
        animation->ImageWidth = 16;
        animation->ImageHeight = 16;
        animation->Interval = 50;
        animation->ParaNo = -1;
        TRVGraphicItemInfo& animated = *animation;
        doc.AddItem("", std::move(animation));
        // The animator a viewer gives it, showing its second frame.
        animated.Animator = std::make_unique<TRVBitmapAnimator>(&doc, &animated);
        animated.Animator->ChangeFrame();
        doc.AddText(" bullet ", 0, -1);
        auto bullet = std::make_unique<TRVBulletItemInfo>(&doc);
        bullet->ImageList = &images;
        bullet->ParaNo = -1;
        doc.AddItem("", std::move(bullet));
        doc.AddText(" hotspot ", 0, -1);
        auto hotspot = std::make_unique<TRVHotspotItemInfo>(&doc);
        hotspot->ImageList = &images;
        hotspot->ImageIndex = 1;
        hotspot->HotImageIndex = 0;
        hotspot->ParaNo = -1;
        doc.AddItem("", std::move(hotspot));
        ExpectGolden(c.file, Rtf(doc));
    }
}
