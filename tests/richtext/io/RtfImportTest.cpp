// The RTF import builder: items and paragraphs, the three style modes, hidden text, tabs,
// hyperlinks, notes, sequences, pictures, lists, insertion and files.
#include "../core/RVDocTestSupport.h"

#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVSeqItem.h"
#include "richtext/core/RVUni.h"
#include "richtext/io/RVRTFProps.h"
#include "richtext/layout/RVDocParams.h"

#include "platform/CodePage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cctype>

namespace {

// A document with import settings, recording the hyperlinks it is asked to read.
class ImportDoc : public TestDoc {
public:
    using TestDoc::TestDoc;
    TRVRTFReaderProperties Props;
    std::vector<std::string> Links;
    bool RefuseAll = false;
    // Items with this text are refused, or taken over: accepted without being inserted.
    std::string RefusedText = "\x01", TakenText = "\x01";
    TRVDocParameters Params;
    TRVRTFReaderProperties* GetRTFReadProperties() override { return &Props; }
    TRVDocParameters* GetDocParameters(bool) override { return &Params; }
    void ReadHyperlink(const std::string& target, const std::string&, const std::string&, TRVTag& tag, int&,
        TRVLoadFormat) override
    {
        Links.push_back(target);
        tag = TRVTag::FromText(target);
    }
    bool InsertRVFItem(int& index, std::string& text, std::unique_ptr<TCustomRVItemInfo>& item) override
    {
        if (text == TakenText)
            return true;
        return !RefuseAll && text != RefusedText && TestDoc::InsertRVFItem(index, text, item);
    }
};

struct Import : ::testing::Test {
    std::unique_ptr<TRVStyle> style = MakeStyleSheet(1, 1);
    ImportDoc doc{style.get()};

    int Read(const std::string& rtf)
    {
        TRVMemoryStream stream;
        stream.WriteString(rtf);
        stream.SetPosition(0);
        int index = doc.GetItemCount();
        return doc.Props.InsertRTFFromStream(stream, &doc, index);
    }
    // A file of the bytes in the folder; its path.
    static std::string WriteFile(QTemporaryDir& dir, const char* name, const std::string& bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path.toStdString();
    }
    // Items as "text@para" with "/" before a paragraph start.
    std::string Items()
    {
        std::string all;
        for (int i = 0; i < doc.GetItemCount(); ++i) {
            if (i > 0 && doc.IsParaStart(i))
                all += "/";
            else if (i > 0)
                all += "+";
            const int s = doc.GetItem(i)->StyleNo;
            all += s >= 0 ? doc.GetItemTextRaw(i) : "<" + std::to_string(s) + ">";
        }
        return all;
    }
    // The indexes of the items with a page break before them, one after the other.
    std::string Breaks()
    {
        std::string breaks;
        for (int i = 0; i < doc.GetItemCount(); ++i)
            if (doc.GetPageBreakBefore(i))
                breaks += std::to_string(i);
        return breaks;
    }
};

TEST_F(Import, ParagraphsAndSpecifiedStyles)
{
    doc.Props.TextStyleMode = rvrsUseSpecified;
    doc.Props.ParaStyleMode = rvrsUseSpecified;
    style->TextStyles().Add();
    doc.Props.SetTextStyleNo(1);
    EXPECT_THROW(doc.Props.SetTextStyleNo(-1), qv::Exception);
    EXPECT_EQ(Read("{\\rtf1 One\\par {\\b Two} more\\line three\\par\\par four}"), 0);
    EXPECT_EQ(Items(), "One/Two+ more+three//four");
    for (int i = 0; i < doc.GetItemCount(); ++i)
        EXPECT_EQ(doc.GetItem(i)->StyleNo, 1);
    EXPECT_TRUE(doc.GetItem(3)->GetBR());
}

TEST_F(Import, ClosestStyleWithOneStyleIsZero)
{
    EXPECT_EQ(Read("{\\rtf1{\\fonttbl{\\f0 Courier New;}}\\f0\\b\\fs40 Big\\par\\qc centred}"), 0);
    EXPECT_EQ(style->TextStyles().Count(), 1);
    EXPECT_EQ(style->ParaStyles().Count(), 1);
    EXPECT_EQ(doc.GetItem(0)->StyleNo, 0);
}

TEST_F(Import, EqualStylesAreReusedAndAddedOnce)
{
    doc.Props.TextStyleMode = rvrsAddIfNeeded;
    doc.Props.ParaStyleMode = rvrsAddIfNeeded;
    // All-capitals runs and kept paragraphs find the style the first of them added.
    EXPECT_EQ(Read("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 {\\b a}{\\b b}{\\caps c}{\\caps d}\\par"
                   "\\pard\\keep\\keepn\\qc e\\par\\pard\\keep\\keepn\\qc f\\par}"),
        0);
    EXPECT_EQ(style->TextStyles().Count(), 3); // the sheet's own (Arial 10, the plain runs), bold, capitals
    EXPECT_EQ(doc.GetItem(0)->StyleNo, doc.GetItem(1)->StyleNo);
    EXPECT_EQ(doc.GetItem(2)->StyleNo, doc.GetItem(3)->StyleNo);
    EXPECT_EQ(style->TextStyles()[doc.GetItem(2)->StyleNo].StyleEx, rvfsAllCaps);
    EXPECT_EQ(doc.GetItemPara(4), doc.GetItemPara(5));
    const TParaInfo& kept = style->ParaStyles()[doc.GetItemPara(4)];
    EXPECT_EQ(kept.Options, rvpaoKeepLinesTogether | rvpaoKeepWithNext);
    EXPECT_EQ(kept.Alignment, rvaCenter);
    EXPECT_FALSE(kept.Standard());
}

TEST_F(Import, RightToLeftParagraphsKeepTheirReadingOrder)
{
    doc.Props.ParaStyleMode = rvrsAddIfNeeded;
    // A right-to-left paragraph with a run set left to right inside it, as the RTF writer writes
    // one around an object; a justified paragraph marked left to right, as other programs mark
    // every paragraph; one after \pard; and a right-to-left one again.
    EXPECT_EQ(Read("{\\rtf1 \\pard\\qr\\rtlpar one\\ltrpar two\\rtlpar\\par \\pard\\qj\\ltrpar three\\par "
                   "\\pard four\\par \\pard\\qr\\rtlpar five\\par}"),
        0);
    EXPECT_EQ(Items(), "onetwo/three/four/five");
    const TParaInfos& paras = style->ParaStyles();
    EXPECT_EQ(paras[doc.GetItemPara(0)].BiDiMode, rvbdRightToLeft);
    EXPECT_EQ(paras[doc.GetItemPara(0)].Alignment, rvaRight);
    // Left to right is the reading of a paragraph without a reading order, which keeps a
    // justified paragraph justified.
    EXPECT_EQ(paras[doc.GetItemPara(1)].BiDiMode, rvbdUnspecified);
    EXPECT_EQ(paras[doc.GetItemPara(1)].Alignment, rvaJustify);
    EXPECT_EQ(paras[doc.GetItemPara(2)].BiDiMode, rvbdUnspecified);
    EXPECT_EQ(doc.GetItemPara(3), doc.GetItemPara(0));

    // The closest style of a right-to-left paragraph reads right to left.
    doc.Clear();
    doc.Props.ParaStyleMode = rvrsUseClosest;
    EXPECT_EQ(Read("{\\rtf1 \\pard\\qr\\rtlpar one\\par \\pard\\qr two\\par}"), 0);
    EXPECT_EQ(paras[doc.GetItemPara(0)].BiDiMode, rvbdRightToLeft);
    EXPECT_NE(paras[doc.GetItemPara(1)].BiDiMode, rvbdRightToLeft);
}

TEST_F(Import, UnicodeModes)
{
    // Each item as "U:" (Unicode item in a Unicode style) or "A:" (8-bit item in an 8-bit style)
    // and its text in UTF-8.
    const auto kinds = [&] {
        std::string all;
        for (int i = 0; i < doc.GetItemCount(); ++i) {
            const bool unicode = doc.GetItem(i)->ItemOptions & rvioUnicode;
            const bool styleUnicode = style->TextStyles()[doc.GetItem(i)->StyleNo].Unicode;
            const std::string& raw = doc.GetItemTextRaw(i);
            all += unicode != styleUnicode ? "mismatch " : unicode ? "U:" : "A:";
            all += (unicode ? qv::Utf16ToUtf8(RawUnicodeToWideString(raw)) : qv::CodePageToUtf8(raw, 1252)) + " ";
        }
        return all;
    };
    const char* const oneRun = "{\\rtf1\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 a\\u233?\\par b\\u1046?}";
    const char* const keywordsBetween =
        "{\\rtf1\\ansicpg1252{\\fonttbl{\\f0\\fcharset0 Arial;}}\\f0 a{\\b\\u233?}\\par b\\plain\\f0 \\u1046?}";
    const struct {
        TRVReaderUnicode mode;
        const char* rtf;
        const char* items;
    } cases[] = {
        // Without Unicode the fallbacks are read.
        {rvruNoUnicode, oneRun, "A:a? A:b? "},
        // Mixed: \u runs are Unicode (the core's lossless-conversion check keeps every such run
        // in UTF-16), and the 8-bit text of the same run of the file goes into that Unicode style
        // too, so that a word whose letters come in both forms is not cut; 8-bit runs that
        // keywords set apart stay 8-bit.
        {rvruMixed, oneRun, "U:a U:\xC3\xA9 U:b U:\xD0\x96 "},
        {rvruMixed, keywordsBetween, "A:a U:\xC3\xA9 A:b U:\xD0\x96 "},
        {rvruOnlyUnicode, oneRun, "U:a U:\xC3\xA9 U:b U:\xD0\x96 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        SCOPED_TRACE(c.mode);
        doc.Clear();
        doc.Props.UnicodeMode = c.mode;
        doc.Props.TextStyleMode = rvrsAddIfNeeded;
        EXPECT_EQ(Read(c.rtf), 0);
        EXPECT_EQ(kinds(), c.items);
    }
}

TEST_F(Import, TextIsKeptInTheCodePageOfItsStyle)
{
    // Lithuanian in Windows-1257 ("ąčęšž"), whose letters Windows-1250 has at other bytes, and
    // "č" as \u. A font without a charset takes the document's code page; each item holds its
    // text in the code page its style shows, or in UTF-16.
    const std::string baltic = "{\\rtf1\\ansi\\ansicpg1257{\\fonttbl{\\f0 Arial;}}\\f0 \\'e0\\'e8\\'e6\\'f0\\'fe}";
    const struct {
        const char* rtf;
        TRVReaderStyleMode mode;
        TRVReaderUnicode unicode;
        int charset; // of the item's style
    } cases[] = {
        // The sheet's one style, before the import adds one.
        {baltic.c_str(), rvrsUseClosest, rvruNoUnicode, qv::DEFAULT_CHARSET},
        {baltic.c_str(), rvrsUseSpecified, rvruNoUnicode, qv::DEFAULT_CHARSET},
        {baltic.c_str(), rvrsAddIfNeeded, rvruNoUnicode, qv::BALTIC_CHARSET},
        {baltic.c_str(), rvrsAddIfNeeded, rvruOnlyUnicode, qv::DEFAULT_CHARSET},
        {"{\\rtf1\\ansi\\ansicpg1257 \\'e0\\'e8\\'e6\\'f0\\'fe}", rvrsAddIfNeeded, rvruNoUnicode,
            qv::BALTIC_CHARSET},
        {"{\\rtf1\\ansi\\ansicpg1252 \\u261?\\u269?\\u281?\\u353?\\u382?}", rvrsUseSpecified, rvruOnlyUnicode,
            qv::DEFAULT_CHARSET},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.rtf) + " mode " + std::to_string(c.mode) + " unicode " + std::to_string(c.unicode));
        doc.Clear();
        doc.Props.TextStyleMode = c.mode;
        doc.Props.UnicodeMode = c.unicode;
        EXPECT_EQ(Read(c.rtf), 0);
        ASSERT_EQ(doc.GetItemCount(), 1);
        const int styleNo = doc.GetItem(0)->StyleNo;
        const std::string& raw = doc.GetItemTextRaw(0);
        EXPECT_EQ(doc.GetItem(0)->IsUnicode() ? qv::Utf16ToUtf8(RawUnicodeToWideString(raw))
                                              : qv::CodePageToUtf8(raw, doc.GetStyleCodePage(styleNo)),
            "\u0105\u010D\u0119\u0161\u017E");
        EXPECT_EQ(style->TextStyles()[styleNo].Charset, c.charset);
    }
    // A document in the program's own code page adds no style with a charset of its own.
    doc.Clear();
    doc.Props.TextStyleMode = rvrsAddIfNeeded;
    doc.Props.UnicodeMode = rvruNoUnicode;
    EXPECT_EQ(Read("{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0 Arial;}}\\f0 \\'e8}"), 0);
    EXPECT_EQ(style->TextStyles()[doc.GetItem(0)->StyleNo].Charset, qv::DEFAULT_CHARSET);
    EXPECT_EQ(doc.GetItemTextRaw(0), "\xE8");
}

TEST_F(Import, FilesOfThePcAndTheMacintoshAreReadInTheirCodePages)
{
    // \pc, \pca and \mac name the code pages 437, 850 and Mac OS Roman, in which the 8-bit text
    // of a font without a charset is read. A run that the program's code page (Windows-1250)
    // cannot hold is a Unicode item in the mixed mode; the others stay 8-bit.
    const struct {
        const char* rtf;
        const char* text;
        bool unicodeInMixedMode;
    } cases[] = {
        {"{\\rtf1\\pc \\'9b\\'81}", "\u00A2\u00FC", true},
        {"{\\rtf1\\pca \\'9b\\'81}", "\u00F8\u00FC", true},
        {"{\\rtf1\\mac \\'8e\\'9f}", "\u00E9\u00FC", false},
        {"{\\rtf1\\pc{\\fonttbl{\\f0 Courier;}}\\f0 \\'81\\'94}", "\u00FC\u00F6", false},
        // A font's own charset still decides.
        {"{\\rtf1\\pc{\\fonttbl{\\f0\\fcharset204 Courier;}}\\f0 \\'c6}", "\u0416", false},
    };
    for (const auto& c : cases)
        for (const TRVReaderUnicode unicode : {rvruMixed, rvruOnlyUnicode}) {
            SCOPED_TRACE(std::string(c.rtf) + " unicode " + std::to_string(unicode));
            doc.Clear();
            doc.Props.TextStyleMode = rvrsAddIfNeeded;
            doc.Props.UnicodeMode = unicode;
            EXPECT_EQ(Read(c.rtf), 0);
            ASSERT_EQ(doc.GetItemCount(), 1);
            const bool isUnicode = doc.GetItem(0)->IsUnicode();
            const std::string& raw = doc.GetItemTextRaw(0);
            EXPECT_EQ(isUnicode ? qv::Utf16ToUtf8(RawUnicodeToWideString(raw))
                                : qv::CodePageToUtf8(raw, doc.GetStyleCodePage(doc.GetItem(0)->StyleNo)),
                c.text);
            EXPECT_EQ(isUnicode, unicode == rvruOnlyUnicode || c.unicodeInMixedMode);
        }
}

TEST_F(Import, ParagraphBordersAndTheIndentsTheyWiden)
{
    // A 30-twip (2-pixel) bottom border 60 twips (4 pixels) below the text: its style, width and
    // inner width, and the spacing and indents raised to the offset plus the border's thickness - 1.
    const struct {
        const char* keyword;
        TRVBorderStyle style;
        int width, inner, spaceAfter, leftIndent;
    } cases[] = {
        {"brdrs", rvbSingle, 2, 0, 5, 1},
        {"brdrth", rvbSingle, 4, 0, 7, 3},
        {"brdrhair", rvbSingle, 1, 0, 4, 0},
        {"brdrdb", rvbDouble, 2, 3, 10, 6},
        {"brdrtnthsg", rvbThickInside, 1, 2, 8, 4},
    };
    doc.Props.ParaStyleMode = rvrsAddIfNeeded;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        doc.Clear();
        EXPECT_EQ(Read(std::string("{\\rtf1\\pard\\brdrb\\") + c.keyword + "\\brdrw30\\brsp60\\brdrcf0 x\\par}"), 0);
        const TParaInfo& para = style->ParaStyles()[doc.GetItemPara(0)];
        EXPECT_EQ(para.Border.Style, c.style);
        EXPECT_EQ(para.Border.Width, c.width);
        if (c.style != rvbSingle) {
            EXPECT_EQ(para.Border.InternalWidth, c.inner);
        }
        EXPECT_TRUE(para.Border.VisibleBorders.Bottom);
        EXPECT_FALSE(para.Border.VisibleBorders.Top);
        EXPECT_EQ(para.Border.BorderOffsets.Bottom, 4);
        EXPECT_EQ(para.SpaceAfter, c.spaceAfter);
        EXPECT_EQ(para.LeftIndent, c.leftIndent);
    }
}

TEST_F(Import, HiddenTextIsSkippedWithoutMergingParagraphs)
{
    EXPECT_EQ(Read("{\\rtf1 a\\par{\\v hidden}b\\par c{\\v x}d}"), 0);
    EXPECT_EQ(Items(), "a/b/c+d");
    doc.Clear();
    doc.Props.SkipHiddenText = false;
    EXPECT_EQ(Read("{\\rtf1 a{\\v h}}"), 0);
    EXPECT_EQ(Items(), "a+h");
}

TEST_F(Import, TabsBecomeTabItemsOrSpaces)
{
    style->SpacesInTab = 0;
    EXPECT_EQ(Read("{\\rtf1 a\\tab b}"), 0);
    EXPECT_EQ(Items(), "a+<-12>+b");
    doc.Clear();
    style->SpacesInTab = 4;
    EXPECT_EQ(Read("{\\rtf1 a\\tab b}"), 0);
    EXPECT_EQ(Items(), "a    b");
}

TEST_F(Import, HyperlinkTargets)
{
    const struct {
        const char* instruction;
        const char* basePath;
        const char* target;
    } cases[] = {
        {"HYPERLINK \\\\l \"part\"", "/docs/", "#part"},
        {"HYPERLINK \"doc.htm\" \\\\l \"part\"", "/docs/", "/docs/doc.htm#part"},
        {"HYPERLINK \"doc.htm\"", "/docs", "/docs/doc.htm"},
        {"HYPERLINK \"/abs/doc.htm\"", "/docs/", "/abs/doc.htm"},
        {"HYPERLINK \"http://x.org/a%20b\"", "/docs/", "http://x.org/a b"},
        {"HYPERLINK \"\\\\\\\\\\\\\\\\server\\\\\\\\share\"", "/docs/", "\\\\server\\share"},
        // Word puts the instruction into a group of its own.
        {"{HYPERLINK \"http://x.org/\"}", "/docs/", "http://x.org/"},
        // The target as the tag holds it: the characters of the ANSI code page (Windows-1250) in
        // it, the others as escaped UTF-8, whether they come as \u, as bytes of the document's
        // code page (Windows-1252) or as escapes.
        {"HYPERLINK \"http://example.cz/\\u344?e\\u353?en\\u237?\"", "/docs/", "http://example.cz/\xD8" "e\x9A" "en\xED"},
        {"HYPERLINK \"https://example.cn/\\u35299?\\u20915?\"", "/docs/", "https://example.cn/%E8%A7%A3%E5%86%B3"},
        {"HYPERLINK \"http://x.org/se\\'f1or\"", "/docs/", "http://x.org/se%C3%B1or"},
        {"HYPERLINK \"http://x.org/%d0%b7%C3%A9\"", "/docs/", "http://x.org/%D0%B7\xE9"},
        // An escape that spells no character stays as written.
        {"HYPERLINK \"http://x.org/%E9t%E9%0A\"", "/docs/", "http://x.org/%E9t%E9%0A"},
        // The base path is a file name (UTF-8).
        {"HYPERLINK \"doc.htm\"", "/dokumenty/\u0158e\u0161en\u00ED/", "/dokumenty/\xD8" "e\x9A" "en\xED/doc.htm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instruction);
        doc.Clear();
        doc.Links.clear();
        doc.Props.BasePath = c.basePath;
        EXPECT_EQ(Read(std::string("{\\rtf1\\ansi\\ansicpg1252 a {\\field{\\*\\fldinst ") + c.instruction
                      + "}{\\fldrslt link}} b}"),
            0);
        ASSERT_EQ(doc.Links.size(), 1u);
        EXPECT_EQ(doc.Links[0], c.target);
        EXPECT_EQ(Items(), "a +link+ b");
    }
}

TEST_F(Import, FootnotesEndnotesAndSequences)
{
    FixedLabelMetrics metrics;
    EXPECT_EQ(Read("{\\rtf1 Text{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} Note one.} after."
                   "{\\super\\chftn}{\\footnote\\ftnalt\\pard\\plain{\\super\\chftn} End.}"
                   " Fig {\\field{\\*\\fldinst SEQ Figure \\\\* ROMAN \\\\r 3}{\\fldrslt 9}}.}"),
        0);
    EXPECT_EQ(Items(), "Text+<-203>+ after.+<-204>+ Fig +<-202>+.");
    auto* footnote = dynamic_cast<TRVFootnoteItemInfo*>(doc.GetItem(1));
    ASSERT_NE(footnote, nullptr);
    ASSERT_EQ(footnote->Document->GetItemCount(), 2);
    EXPECT_EQ(footnote->Document->GetItem(0)->StyleNo, rvsNoteReference);
    EXPECT_EQ(footnote->Document->GetItemTextRaw(1), " Note one.");
    auto* endnote = dynamic_cast<TRVEndnoteItemInfo*>(doc.GetItem(3));
    ASSERT_NE(endnote, nullptr);
    EXPECT_EQ(endnote->Document->GetItemTextRaw(1), " End.");
    auto* seq = dynamic_cast<TRVSeqItemInfo*>(doc.GetItem(5));
    ASSERT_NE(seq, nullptr);
    EXPECT_EQ(seq->SeqName, "Figure");
    EXPECT_EQ(seq->GetNumberType(), rvseqUpperRoman);
    EXPECT_TRUE(seq->Reset);
    EXPECT_EQ(seq->StartFrom, 3);
}

// A note whose text ends with a paragraph mark or a table (as our own writer ends a note that
// ends with a table), a footnote or an endnote, with or without \chftn: the text after the
// note goes on in the paragraph of its reference.
TEST_F(Import, TextAfterANoteEndingWithAParagraphOrATableStaysInItsParagraph)
{
    FixedLabelMetrics metrics;
    const char* const row = "\\trowd\\cellx1000\\pard\\intbl x\\cell\\row";
    const struct {
        const char* name;
        std::string note;
        std::string items;
    } cases[] = {
        {"a footnote ending with a paragraph mark", "{\\super\\chftn}{\\footnote\\pard\\plain{\\super\\chftn} n\\par}",
            "a+<-203>+ b/c"},
        {"an endnote ending with a paragraph mark", "{\\super\\chftn}{\\footnote\\ftnalt\\pard\\plain n\\par}",
            "a+<-204>+ b/c"},
        {"a note without its mark ending with a paragraph mark", "{\\footnote\\pard\\plain n\\par}",
            "a+<-203>+ b/c"},
        {"a footnote ending with a table", std::string("\\chftn{\\footnote\\pard\\plain n\\par ") + row + "}",
            "a+<-203>+ b/c"},
        {"an endnote that is a table", std::string("\\chftn{\\footnote\\ftnalt\\pard ") + row + "}",
            "a+<-204>+ b/c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doc.Clear();
        EXPECT_EQ(Read("{\\rtf1 a" + c.note + " b\\par c}"), 0);
        EXPECT_EQ(Items(), c.items);
    }
}

TEST_F(Import, ANoteThatBecomesAnEndnoteAfterAListParagraphBeganKeepsItsMarker)
{
    // \ftnalt in the note's second paragraph, a list item: what was read of the note moves into
    // the endnote once, the marker (still waiting for its paragraph's formatting) with it.
    doc.Props.ParaStyleMode = rvrsAddIfNeeded;
    EXPECT_EQ(Read("{\\rtf1 a{\\footnote n\\par{\\*\\pn\\pnlvlblt\\pnf0{\\pntxtb x}}t\\ftnalt u}}"), 0);
    EXPECT_EQ(Items(), "a+<-204>");
    auto* endnote = dynamic_cast<TRVEndnoteItemInfo*>(doc.GetItem(1));
    ASSERT_NE(endnote, nullptr);
    TCustomRVData& note = *endnote->Document;
    std::string items;
    for (int i = 0; i < note.GetItemCount(); ++i) {
        items += i == 0 ? "" : note.IsParaStart(i) ? "/" : "+";
        items += note.GetItem(i)->StyleNo == rvsListMarker ? "<marker>" : note.GetItemTextRaw(i);
    }
    EXPECT_EQ(items, "n/<marker>+tu");
    // The marker stands in the numbering list of its new document.
    auto* marker = dynamic_cast<TRVMarkerItemInfo*>(note.GetItem(1));
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(note.GetMarkers(false), nullptr);
    EXPECT_GE(marker->GetIndexInList(note.GetMarkers(false)), 0);
}

TEST_F(Import, PicturesAndPlaceholders)
{
    // A 1 x 1 24-bit DIB: header, then one blue pixel padded to four bytes.
    const std::string dib = "28000000010000000100000001001800000000000400000000000000000000000000000000000000"
                            "FF000000";
    EXPECT_EQ(Read("{\\rtf1 a{\\pict\\dibitmap\\picwgoal300\\pichgoal600 " + dib + "}b}"), 0);
    ASSERT_EQ(Items(), "a+<-3>+b");
    auto* picture = dynamic_cast<TRVGraphicItemInfo*>(doc.GetItem(1));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->Image->Width(), 1);
    EXPECT_EQ(picture->Image->ToBitmap().GetPixel(0, 0), qv::clBlue);
    EXPECT_EQ(picture->ImageWidth, 20);
    EXPECT_EQ(picture->ImageHeight, 40);

    // Data that makes no picture gives the placeholder; the read goes on.
    doc.Clear();
    EXPECT_EQ(Read("{\\rtf1 a{\\pict\\jpegblip 0102}b}"), 0);
    EXPECT_EQ(Items(), "a+<-3>+b");
    // A shape picture that makes none leaves the place to its alternative.
    doc.Clear();
    EXPECT_EQ(Read("{\\rtf1 a{\\*\\shppict{\\pict\\jpegblip 0102}}{\\nonshppict{\\pict\\dibitmap " + dib + "}}b}"), 0);
    EXPECT_EQ(Items(), "a+<-3>+b");
    EXPECT_EQ(dynamic_cast<TRVGraphicItemInfo*>(doc.GetItem(1))->Image->ClassName(), std::string("TBitmap"));
}

TEST_F(Import, TheHostsPictureHookMakesThePictureItems)
{
    const std::string dib = "28000000010000000100000001001800000000000400000000000000000000000000000000000000"
                            "FF000000";
    // The host takes the graphic of the first picture into an item of its own, drops the second
    // and leaves the third without a graphic; the picture in a link gets the link's tag.
    std::vector<std::string> seen;
    doc.Props.OnPicture = [&](TCustomRVData& into, std::unique_ptr<TRVGraphic>& graphic, TRVRTFPosition,
                              TRVRTFPicture* picture, bool hyperlink, std::string& itemText,
                              std::unique_ptr<TCustomRVItemInfo>& item) {
        seen.push_back(std::string(graphic ? graphic->ClassName() : "none") + (picture ? " pict" : "")
            + (hyperlink ? " link" : ""));
        if (seen.size() == 2)
            return;
        auto own = std::make_unique<TRVGraphicItemInfo>(&into,
            graphic ? std::move(graphic) : std::make_unique<TRVBitmapGraphic>(qv::Bitmap(3, 3)), rvvaMiddle);
        own->Alt = "host";
        itemText = "pic" + std::to_string(seen.size());
        item = std::move(own);
    };
    EXPECT_EQ(Read("{\\rtf1 a{\\pict\\dibitmap " + dib + "}b{\\pict\\dibitmap " + dib + "}"
                   "{\\field{\\*\\fldinst HYPERLINK \"http://x/\"}{\\fldrslt{\\pict\\jpegblip 0102}}}c}"),
        0);
    EXPECT_EQ(seen, (std::vector<std::string>{"TBitmap pict", "TBitmap pict", "none pict link"}));
    ASSERT_EQ(Items(), "a+<-3>+b+<-3>+c");
    auto* first = dynamic_cast<TRVGraphicItemInfo*>(doc.GetItem(1));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Alt, "host");
    EXPECT_EQ(first->VAlign, rvvaMiddle);
    EXPECT_EQ(first->Image->ToBitmap().GetPixel(0, 0), qv::clBlue);
    EXPECT_EQ(doc.GetItemTextRaw(1), "pic1");
    auto* linked = dynamic_cast<TRVGraphicItemInfo*>(doc.GetItem(3));
    ASSERT_NE(linked, nullptr);
    EXPECT_EQ(doc.GetItemTextRaw(3), "pic3");
    EXPECT_EQ(linked->Tag.Text.value_or(""), "http://x/");
    EXPECT_EQ(doc.Links, (std::vector<std::string>{"http://x/"}));
}

const char* const ListRtf = "{\\rtf1{\\fonttbl{\\f0 Arial;}}"
                            "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc0\\levelstartat1"
                            "{\\leveltext\\'02\\'00.;}{\\levelnumbers\\'01;}\\fi-360\\li720}\\listid7}}"
                            "{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
                            "\\pard\\ls1\\li720\\fi-360 one\\par\\pard\\ls1\\li720\\fi-360 two\\par\\pard plain\\par}";

TEST_F(Import, ListsOnlyWhenStylesMayBeAdded)
{
    EXPECT_EQ(Read(ListRtf), 0);
    EXPECT_EQ(Items(), "one/two/plain");

    doc.Clear();
    doc.Props.ParaStyleMode = rvrsAddIfNeeded;
    EXPECT_EQ(Read(ListRtf), 0);
    EXPECT_EQ(Items(), "<-11>+one/<-11>+two/plain");
    auto* marker = dynamic_cast<TRVMarkerItemInfo*>(doc.GetItem(0));
    ASSERT_NE(marker, nullptr);
    ASSERT_GE(marker->ListNo, 0);
    const TRVListLevel& level = style->ListStyles()[marker->ListNo].Levels[0];
    EXPECT_EQ(level.ListType, rvlstDecimal);
    EXPECT_EQ(level.FormatString, "%0:s.");
    EXPECT_EQ(dynamic_cast<TRVMarkerItemInfo*>(doc.GetItem(2))->Counter, 2);
}

// Bullets that are pictures of the list table (\listpicture with a shape picture and its
// alternative, as word processors write it): the levels that name one show it; a level naming
// none that exists, or a picture that makes none, stays a bullet; neither the pictures nor their
// alternatives become text. A right-to-left list paragraph has the list's indent at the right
// (\li) and its own at the left (\ri).
TEST_F(Import, PictureBulletsAndRightToLeftListParagraphs)
{
    const std::string dib = "28000000010000000100000001001800000000000400000000000000000000000000000000000000"
                            "FF000000";
    doc.Props.ParaStyleMode = rvrsAddIfNeeded;
    EXPECT_EQ(Read("{\\rtf1{\\*\\listtable{\\*\\listpicture{\\shppict{\\pict\\dibitmap " + dib
                  + "}}{\\nonshppict{\\pict\\dibitmap " + dib + "}}{\\shppict{\\pict\\jpegblip 0102}}}"
                    "{\\list\\listtemplateid1{\\listlevel\\levelnfc23\\li720\\fi-360{\\leveltext\\'01\\'b7;}"
                    "{\\levelnumbers;}\\levelpicture0}{\\listlevel\\levelnfc23\\li1440\\fi-360{\\leveltext\\'01\\'b7;}"
                    "{\\levelnumbers;}\\levelpicture1}{\\listlevel\\levelnfc23\\li2160\\fi-360{\\leveltext\\'01\\'b7;}"
                    "{\\levelnumbers;}\\levelpicture9}\\listid3}}"
                    "{\\*\\listoverridetable{\\listoverride\\listid3\\listoverridecount0\\ls1}}"
                    "\\pard\\rtlpar\\li720\\ri300\\fi-360\\ls1{\\listtext \\'b7\\tab}one\\par"
                    "\\pard\\ltrpar\\li1440\\ri300\\fi-360\\ls1\\ilvl1 two\\par"
                    "\\pard\\li2160\\fi-360\\ls1\\ilvl2 three\\par}"),
        0);
    ASSERT_EQ(Items(), "<-11>+one/<-11>+two/<-11>+three");
    const auto level = [&](int itemNo) -> const TRVListLevel& {
        return *dynamic_cast<TRVMarkerItemInfo*>(doc.GetItem(itemNo))->GetLevelInfo(style.get());
    };
    EXPECT_EQ(level(0).ListType, rvlstPicture);
    ASSERT_TRUE(level(0).HasPicture());
    EXPECT_EQ(level(0).Picture()->Width(), 1);
    EXPECT_NE(level(2).ListType, rvlstPicture) << "a picture that makes none";
    EXPECT_NE(level(4).ListType, rvlstPicture) << "a picture that is not there";
    const TParaInfo& rtl = style->ParaStyles()[doc.GetItemPara(0)];
    const TParaInfo& ltr = style->ParaStyles()[doc.GetItemPara(2)];
    EXPECT_EQ(rtl.BiDiMode, rvbdRightToLeft);
    EXPECT_EQ(rtl.LeftIndent, 20) << "its own indent, at the left";
    EXPECT_EQ(ltr.RightIndent, 20);
}

TEST_F(Import, AListOverridesStartRestartsOnlyItsFirstParagraph)
{
    // Two overrides of one list, starting at 5 and at 1: each restarts the numbering at its own
    // first paragraph, and the paragraphs after it number on.
    doc.Props.ParaStyleMode = rvrsAddIfNeeded;
    std::string rtf = ListRtf;
    rtf.replace(rtf.find("\\listoverridecount0\\ls1}"), std::string("\\listoverridecount0\\ls1}").size(),
        "\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat5}\\ls1}"
        "{\\listoverride\\listid7\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat1}\\ls2}");
    rtf.replace(rtf.find("\\pard plain"), 0, "\\pard\\ls2 three\\par\\pard\\ls2 four\\par");
    EXPECT_EQ(Read(rtf), 0);
    EXPECT_EQ(Items(), "<-11>+one/<-11>+two/<-11>+three/<-11>+four/plain");
    std::vector<int> counters;
    for (int i = 0; i < doc.GetItemCount(); ++i)
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(doc.GetItem(i)))
            counters.push_back(marker->Counter);
    EXPECT_EQ(counters, (std::vector<int>{5, 6, 1, 2}));
}

TEST_F(Import, ALevelWithoutANumberShowsItsTextWithoutTheNumbersPlaces)
{
    doc.Props.ParaStyleMode = rvrsAddIfNeeded;
    const std::pair<const char*, const char*> cases[] = {
        {"\\'01\\'00", ""}, {"\\'02\\'00.", "."}, {"\\'05Step ", "Step "}};
    for (const auto& [levelText, shown] : cases) {
        SCOPED_TRACE(levelText);
        doc.Clear();
        std::string rtf = ListRtf;
        rtf.replace(rtf.find("\\levelnfc0"), std::string("\\levelnfc0").size(), "\\levelnfc255");
        rtf.replace(rtf.find("\\'02\\'00."), std::string("\\'02\\'00.").size(), levelText);
        EXPECT_EQ(Read(rtf), 0);
        auto* marker = dynamic_cast<TRVMarkerItemInfo*>(doc.GetItem(0));
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->DisplayString, shown);
        EXPECT_EQ(dynamic_cast<TRVMarkerItemInfo*>(doc.GetItem(2))->DisplayString, shown);
    }
}

TEST_F(Import, AListStyleSpellingTheNumberPercentSIsReused)
{
    doc.Props.ParaStyleMode = rvrsAddIfNeeded;
    EXPECT_EQ(Read(ListRtf), 0);
    ASSERT_EQ(style->ListStyles().Count(), 1);
    // Read again, the list is the one read before, also when that spells its number "%s".
    for (const char* format : {"%0:s.", "%s."}) {
        SCOPED_TRACE(format);
        style->ListStyles()[0].Levels[0].FormatString = format;
        doc.Clear();
        EXPECT_EQ(Read(ListRtf), 0);
        EXPECT_EQ(style->ListStyles().Count(), 1);
        EXPECT_EQ(dynamic_cast<TRVMarkerItemInfo*>(doc.GetItem(0))->ListNo, 0);
    }
}

TEST_F(Import, ListLevelsTakeTheirParagraphsIndentsAndFont)
{
    const std::string head = "{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                             "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23"
                             "{\\leveltext\\'01\\'b7;}{\\levelnumbers;}\\fi-360\\li720";
    const std::string tail = "}\\listid7}}{\\*\\listoverridetable{\\listoverride\\listid7\\listoverridecount0\\ls1}}"
                             "\\pard\\ls1";
    const struct {
        const char* name;
        const char* level;
        const char* paragraph;
        int firstIndent;
    } cases[] = {
        // A list tab beyond the marker's hang gives way to the left indent.
        {"far list tab", "", "\\li720\\fi-360\\jclisttab\\tx1000", 0},
        {"near list tab", "", "\\li720\\fi-720\\jclisttab\\tx540", 36 - 48},
        // A marker that does not hang out (LibreOffice's right-to-left lists) has its text at the
        // list tab, however far.
        {"marker after the left indent", "", "\\li720\\fi360\\jclisttab\\tx1440", 96 - 48},
        // Without a list tab of its own the paragraph keeps the level's room after the marker.
        {"no list tab", "\\jclisttab\\tx1080", "\\li720\\fi-360", 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto sheet = MakeStyleSheet(1, 1);
        ImportDoc into(sheet.get());
        into.Props.TextStyleMode = rvrsAddIfNeeded;
        into.Props.ParaStyleMode = rvrsAddIfNeeded;
        TRVMemoryStream stream;
        stream.WriteString(head + c.level + tail + c.paragraph + "\\cf1\\ul\\b one\\par}");
        stream.SetPosition(0);
        int index = 0;
        ASSERT_EQ(into.Props.InsertRTFFromStream(stream, &into, index), 0);
        ASSERT_EQ(sheet->ListStyles().Count(), 1);
        TRVListLevel& level = sheet->ListStyles()[0].Levels[0];
        EXPECT_EQ(level.LeftIndent, 48);
        EXPECT_EQ(level.FirstIndent, c.firstIndent);
        // The level's font takes the paragraph text's colour and styles.
        EXPECT_EQ(level.Font().Color, qv::clRed);
        EXPECT_EQ(level.Font().Style, qv::fsBold | qv::fsUnderline);
    }
}

TEST_F(Import, TablesWithoutTheTableItemFlowAsParagraphs)
{
    doc.Props.IgnoreTables = true;
    EXPECT_EQ(Read("{\\rtf1\\trowd\\cellx1000\\cellx2000\\pard\\intbl a\\cell b\\cell\\row\\pard c\\par}"), 0);
    EXPECT_EQ(Items(), "a/b/c");
}

TEST_F(Import, BookmarkBeforeANoteStaysWithTheNote)
{
    // The bookmark goes to the note reference that the note then replaces.
    EXPECT_EQ(Read("{\\rtf1 a{\\*\\bkmkstart n}{\\footnote x} b{\\*\\bkmkstart m}c}"), 0);
    EXPECT_EQ(Items(), "a+<-203>+ b+c");
    ASSERT_NE(doc.GetItemCheckpoint(1), nullptr);
    EXPECT_EQ(doc.GetItemCheckpoint(1)->Name, "n");
    EXPECT_EQ(doc.GetItemCheckpoint(1)->OwnerItem, doc.GetItem(1));
    EXPECT_EQ(doc.FirstCheckpoint, doc.GetItemCheckpoint(1));
    ASSERT_NE(doc.GetItemCheckpoint(3), nullptr);
    EXPECT_EQ(doc.FirstCheckpoint->NextCheckpoint, doc.GetItemCheckpoint(3));
    EXPECT_EQ(doc.CheckpointCount, 2);
}

TEST_F(Import, BookmarksAndPageBreaks)
{
    EXPECT_EQ(Read("{\\rtf1 a\\par{\\*\\bkmkstart here}b\\par\\page c\\par d}"), 0);
    ASSERT_EQ(doc.GetItemCount(), 4);
    ASSERT_NE(doc.GetItemCheckpoint(1), nullptr);
    EXPECT_EQ(doc.GetItemCheckpoint(1)->Name, "here");
    EXPECT_EQ(doc.CheckpointCount, 1);
    EXPECT_FALSE(doc.GetPageBreakBefore(1));
    EXPECT_TRUE(doc.GetPageBreakBefore(2));
}

TEST_F(Import, APageBreakInsideAParagraphStartsAParagraphThere)
{
    // Only the start of a line begins a page: the text after \page in the middle of a paragraph
    // starts a paragraph, and the document saves as RVF that reads back the same. Items, then the
    // items with a page break before them.
    const struct {
        const char* Rtf;
        const char* Items;
        const char* Breaks;
    } cases[] = {
        {"{\\rtf1 a\\page b\\par}", "a/b", "1"},
        {"{\\rtf1 a\\page {\\i b}\\par}", "a/b", "1"},
        {"{\\rtf1 a\\par\\page b\\par}", "a/b", "1"},
        // A new line may begin a page.
        {"{\\rtf1 a\\line\\page b\\par}", "a+b", "1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rtf);
        doc.Clear();
        EXPECT_EQ(Read(c.Rtf), 0);
        EXPECT_EQ(Items(), c.Items);
        EXPECT_EQ(Breaks(), c.Breaks);
        TRVMemoryStream stream;
        ASSERT_TRUE(doc.SaveRVFToStream(stream, false, qv::clNone));
        const std::string saved(stream.Bytes());
        stream.SetPosition(0);
        ImportDoc again(style.get());
        qv::TColor color = qv::clNone;
        ASSERT_TRUE(again.LoadRVFFromStream(stream, color));
        TRVMemoryStream resaved;
        ASSERT_TRUE(again.SaveRVFToStream(resaved, false, qv::clNone));
        EXPECT_EQ(std::string(resaved.Bytes()), saved);
    }
}

TEST_F(Import, APageBreakAloneInItsParagraphGoesToWhatFollows)
{
    // A \page with nothing before it where its paragraph or line begins leaves that paragraph
    // (or line) empty before the break, which goes to what follows it, as LibreOffice reads such
    // a paragraph: our own RTF writes a page break before a table or a line that way. Items, then
    // the items with a page break before them.
    const struct {
        const char* Rtf;
        const char* Items;
        const char* Breaks;
    } cases[] = {
        {"{\\rtf1 a\\par \\page \\par b\\par}", "a//b", "2"},
        {"{\\rtf1 a\\par \\line \\page \\par b\\par}", "a/+/b", "3"},
        {"{\\rtf1 a\\par \\page \\par \\trowd\\cellx1000\\pard\\intbl x\\cell\\row\\pard b\\par}", "a//<-60>/b", "2"},
        // The break stands before content of the paragraph it begins, and an empty paragraph
        // after it takes it.
        {"{\\rtf1 a\\par \\page b\\par}", "a/b", "1"},
        {"{\\rtf1 a\\par \\page \\par \\par b\\par}", "a///b", "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rtf);
        doc.Clear();
        EXPECT_EQ(Read(c.Rtf), 0);
        EXPECT_EQ(Items(), c.Items);
        EXPECT_EQ(Breaks(), c.Breaks);
    }
}

TEST_F(Import, APageBreakBeforeAParagraphStaysOnItAlsoWhenItIsEmpty)
{
    // \pagebb where a paragraph begins gives that paragraph the page break, an empty one too;
    // in the definition of a style it breaks nothing. Items, then the items with a page break
    // before them.
    const struct {
        const char* Rtf;
        const char* Items;
        const char* Breaks;
    } cases[] = {
        {"{\\rtf1 a\\par \\pard\\pagebb \\par \\pard b\\par}", "a//b", "1"},
        {"{\\rtf1 a\\par \\pard\\pagebb \\par}", "a/", "1"},
        {"{\\rtf1 a\\par \\pard\\pagebb b\\par}", "a/b", "1"},
        {"{\\rtf1{\\stylesheet{\\s1\\pagebb Heading;}}\\pard\\s1 a\\par b\\par}", "a/b", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Rtf);
        doc.Clear();
        EXPECT_EQ(Read(c.Rtf), 0);
        EXPECT_EQ(Items(), c.Items);
        EXPECT_EQ(Breaks(), c.Breaks);
    }
}

TEST_F(Import, EveryBookmarkGetsAnItemOfItsOwnWhereItBegins)
{
    // An item holds one bookmark: where several begin, the first ones go on empty text items in
    // that place; those still waiting when the read ends, on empty items at its end. Items as
    // Items() shows them, then the index and name of each bookmark.
    doc.Props.ParaStyleMode = rvrsAddIfNeeded;
    const struct {
        const char* rtf;
        const char* items;
        const char* bookmarks;
    } cases[] = {
        {"{\\rtf1 a{\\*\\bkmkstart x}{\\*\\bkmkstart y}b}", "a++b", "1x 2y"},
        {"{\\rtf1 a\\par{\\*\\bkmkstart x}{\\*\\bkmkstart y}{\\*\\bkmkstart z}b\\par c}", "a/++b/c", "1x 2y 3z"},
        // The same name twice is one bookmark.
        {"{\\rtf1{\\*\\bkmkstart x}{\\*\\bkmkstart x}a}", "a", "0x"},
        // After the last text, also after its paragraph's end.
        {"{\\rtf1 a{\\*\\bkmkstart x}}", "a+", "1x"},
        {"{\\rtf1 a\\par{\\*\\bkmkstart x}{\\*\\bkmkstart y}}", "a++", "1x 2y"},
        {"{\\rtf1{\\*\\bkmkstart x}}", "", "0x"},
        // A list marker begins its paragraph with the first.
        {"{\\rtf1{\\*\\pn\\pnlvlblt\\pnf0{\\pntxtb\\'b7}}{\\*\\bkmkstart x}{\\*\\bkmkstart y}{\\*\\bkmkstart z}a}",
            "<-11>++a", "0x 1y 2z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        doc.Clear();
        EXPECT_EQ(Read(c.rtf), 0);
        EXPECT_EQ(Items(), c.items);
        std::string bookmarks;
        for (int i = 0; i < doc.GetItemCount(); ++i)
            if (const TRVCPInfo* checkpoint = doc.GetItemCheckpoint(i))
                bookmarks += (bookmarks.empty() ? "" : " ") + std::to_string(i) + checkpoint->Name;
        EXPECT_EQ(bookmarks, c.bookmarks);
        // The chain holds them in order.
        std::string chained;
        for (const TRVCPInfo* checkpoint = doc.FirstCheckpoint; checkpoint; checkpoint = checkpoint->NextCheckpoint)
            chained += checkpoint->Name;
        std::string names = c.bookmarks;
        std::erase_if(names, [](char ch) { return !std::isalpha(static_cast<unsigned char>(ch)); });
        EXPECT_EQ(chained, names);
    }
}

TEST_F(Import, ABookmarkOrPageBreakOfAnItemRefusedOrTakenOverGoesToTheNextItem)
{
    doc.RefusedText = "refused";
    doc.TakenText = "taken";
    EXPECT_EQ(Read("{\\rtf1 a\\par\\page {\\*\\bkmkstart one}refused\\par b\\par c{\\*\\bkmkstart two}taken{\\i d}}"), 0);
    EXPECT_EQ(Items(), "a/b/c+d");
    ASSERT_NE(doc.GetItemCheckpoint(1), nullptr);
    EXPECT_EQ(doc.GetItemCheckpoint(1)->Name, "one");
    EXPECT_TRUE(doc.GetPageBreakBefore(1));
    ASSERT_NE(doc.GetItemCheckpoint(3), nullptr);
    EXPECT_EQ(doc.GetItemCheckpoint(3)->Name, "two");
    EXPECT_EQ(doc.CheckpointCount, 2);
}

TEST_F(Import, InsertionAtAnIndexAndRefusal)
{
    doc.AddText("x", 0, 0);
    doc.AddText("y", 0, 0);
    TRVMemoryStream stream;
    stream.WriteString("{\\rtf1 in\\par new}");
    stream.SetPosition(0);
    int index = 1;
    EXPECT_EQ(doc.Props.InsertRTFFromStream(stream, &doc, index), 0);
    EXPECT_EQ(Items(), "x/in/new/y");
    EXPECT_EQ(index, 2);

    doc.RefuseAll = true;
    stream.SetPosition(0);
    index = 0;
    EXPECT_EQ(doc.Props.InsertRTFFromStream(stream, &doc, index), rtf_ec_Exception);
    EXPECT_TRUE(doc.Props.InsertionRefused());
    EXPECT_EQ(index, -1);
}

TEST_F(Import, FilesLoadThroughTheImportSettingsAndJoinText)
{
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "a.rtf", "{\\rtf1 new{\\b0  text}}");
    doc.AddText("old", 0, 0);
    EXPECT_EQ(doc.LoadRTFFile(path), 0);
    EXPECT_EQ(Items(), "old/new text");
    EXPECT_TRUE(doc.Props.BasePath.empty());
    EXPECT_EQ(doc.LoadRTFFile(dir.filePath("missing.rtf").toStdString()), rtf_ec_FileOpenError);
}

TEST_F(Import, RunsJoinedWhileAFileLoadsKeepTheirEncodingAndBookmark)
{
    // A bookmark opens the paragraph with an empty run; the Unicode run after it, which carries
    // the bookmark, is what remains of the two.
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "joined.rtf", "{\\rtf1\\ansi a\\par {\\*\\bkmkstart m}\\u381?\\par}");
    doc.Props.UnicodeMode = rvruMixed;
    doc.Props.TextStyleMode = rvrsAddIfNeeded;
    EXPECT_EQ(doc.LoadRTFFile(path), 0);
    ASSERT_EQ(doc.GetItemCount(), 2);
    EXPECT_TRUE(doc.IsParaStart(1));
    EXPECT_TRUE(doc.GetItem(1)->IsUnicode());
    EXPECT_EQ(doc.GetItemTextRaw(1), WideStringToRawUnicode(u"\u017D"));
    ASSERT_NE(doc.GetItemCheckpoint(1), nullptr);
    EXPECT_EQ(doc.GetItemCheckpoint(1)->Name, "m");
    EXPECT_EQ(doc.CheckpointCount, 1);
}

TEST_F(Import, PageParametersOnlyWhenAskedAndNotInserting)
{
    const std::string rtf = "{\\rtf1\\paperw11906\\paperh16838\\margl1134\\margr850\\margt1440\\margb720"
                            "\\viewscale150\\viewzk2\\margmirror\\landscape\\headery567\\footery0 x}";
    QTemporaryDir dir;
    const std::string path = WriteFile(dir, "page.rtf", rtf);

    const TRVDocParameters defaults;
    EXPECT_EQ(doc.LoadRTFFile(path), 0);
    EXPECT_EQ(doc.Params.PageWidth, defaults.PageWidth) << "not asked";
    doc.Props.ReadDocParameters = true;
    EXPECT_EQ(Read(rtf), 0);
    EXPECT_EQ(doc.Params.PageWidth, defaults.PageWidth) << "inserting";

    doc.Params.Units = rvuMillimeters;
    EXPECT_EQ(doc.LoadRTFFile(path), 0);
    EXPECT_NEAR(doc.Params.PageWidth, 210.0, 0.01);
    EXPECT_NEAR(doc.Params.PageHeight, 297.0, 0.01);
    EXPECT_NEAR(doc.Params.LeftMargin, 20.0, 0.01);
    EXPECT_NEAR(doc.Params.RightMargin, 15.0, 0.01);
    EXPECT_NEAR(doc.Params.TopMargin, 25.4, 0.01);
    EXPECT_NEAR(doc.Params.BottomMargin, 12.7, 0.01);
    EXPECT_EQ(doc.Params.ZoomPercent, 150);
    EXPECT_EQ(doc.Params.ZoomMode, rvzmPageWidth);
    EXPECT_TRUE(doc.Params.MirrorMargins);
    EXPECT_EQ(doc.Params.Orientation, poLandscape);
    EXPECT_NEAR(doc.Params.HeaderY, 10.0, 0.01);
    EXPECT_EQ(doc.Params.FooterY, defaults.FooterY) << "a distance of 0 leaves the footer";

    // A paper size the file does not give is the default one (A4), not the last file's nor the
    // reader's stand-in (612 x 774 points).
    struct Case {
        const char* rtf;
        double width, height;
    };
    const Case cases[] = {
        {"{\\rtf1\\ansi{\\fonttbl{\\f0 Helvetica;}}\\pard text\\par}", 210, 297},
        {"{\\rtf1\\paperw8391 x}", 148, 297},
        {"{\\rtf1\\paperh11906 x}", 210, 210},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rtf);
        doc.Params.PageWidth = 100;
        doc.Params.PageHeight = 100;
        EXPECT_EQ(doc.LoadRTFFile(WriteFile(dir, "paper.rtf", c.rtf)), 0);
        EXPECT_NEAR(doc.Params.PageWidth, c.width, 0.05);
        EXPECT_NEAR(doc.Params.PageHeight, c.height, 0.05);
    }
}

TEST_F(Import, HeadersAndFootersGoToTheirDocumentsWhenGiven)
{
    const std::string rtf = "{\\rtf1\\headery709\\footery1418{\\header\\pard Head\\par}{\\footer Foot}Body}";
    EXPECT_EQ(Read(rtf), 0);
    EXPECT_EQ(Items(), "Body") << "skipped without documents for them";
    EXPECT_EQ(doc.Props.HeaderYMM, -1);

    doc.Clear();
    TestDoc header(style.get());
    TestDoc footer(style.get());
    footer.AddText("old", 0, 0);
    doc.Props.HeaderDocument = &header;
    doc.Props.FooterDocument = &footer;
    EXPECT_EQ(Read(rtf), 0);
    EXPECT_EQ(Items(), "Body");
    ASSERT_EQ(header.GetItemCount(), 1);
    EXPECT_EQ(header.GetItemTextRaw(0), "Head");
    ASSERT_EQ(footer.GetItemCount(), 1) << "the footer document is cleared first";
    EXPECT_EQ(footer.GetItemTextRaw(0), "Foot");
    EXPECT_EQ(doc.Props.HeaderYMM, 13);
    EXPECT_EQ(doc.Props.FooterYMM, 25);
}

}


TEST_F(Import, NamesAndHintsWithLineBreaksSurviveAnRVFRoundTrip)
{
    ASSERT_EQ(Read("{\\rtf1 a{\\*\\bkmkstart x\\'0ay}b "
                   "{\\field{\\*\\fldinst HYPERLINK \"http://e.org\" \\\\o \"tip\\'0d\\'0aline\"}{\\fldrslt c}}\\par}"),
        0);
    TRVMemoryStream stream;
    ASSERT_TRUE(doc.SaveRVFToStream(stream, false, qv::clNone));
    stream.SetPosition(0);
    ImportDoc copy{style.get()};
    qv::TColor color = qv::clNone;
    ASSERT_TRUE(copy.LoadRVFFromStream(stream, color));
    ASSERT_EQ(copy.GetItemCount(), doc.GetItemCount());
    // The line breaks come back with everything else.
    std::vector<std::string> names, hints;
    for (int i = 0; i < copy.GetItemCount(); ++i) {
        if (const TRVCPInfo* cp = copy.GetItem(i)->Checkpoint.get())
            names.push_back(cp->Name);
        if (!copy.GetItem(i)->Hint.empty())
            hints.push_back(copy.GetItem(i)->Hint);
    }
    EXPECT_EQ(names, std::vector<std::string> {"x\ny"});
    EXPECT_EQ(hints, std::vector<std::string> {"tip\r\nline"});
}
