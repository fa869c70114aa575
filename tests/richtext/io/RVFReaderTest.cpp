/*
 * Checks that rich-text streams are read correctly, mostly by round trips: a document is built in
 * memory, saved to bytes and read into a second document, and the two are compared. Hand-written
 * records cover what a round trip does not reach, such as unknown styles, damaged lines and
 * records in an unusual order. Inserting adds items to a target and merges or maps styles into its
 * sheet, while loading can replace the sheet with the stream's tables, so the style numbers to
 * expect depend on the call used. Layout blocks, nested documents behind a length prefix, style
 * collections and control bodies are also tested below the level of a whole document.
 */
#include "richtext/io/RVIOTestSupport.h"

#include "platform/ComponentStream.h"
#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVLabelItem.h"
#include "richtext/core/RVLayoutInfo.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVSeqItem.h"
#include "richtext/io/RVFReader.h"
#include "richtext/io/RVFWriter.h"
#include "richtext/layout/RVBack.h"
#include "richtext/table/RVTable.h"

#include <functional>

namespace {

struct ReaderFixture : ::testing::Test {
    // Declared before doc, which is given a bare pointer to it: members are built in this order
    // and destroyed in reverse, so the sheet outlives the document. It has text styles 0 to 3 and
    // paragraph styles 0 to 2; the tests that need an unknown style use numbers above these.
    std::unique_ptr<TRVStyle> style = MakeStyleSheet(4, 3);
    IODoc doc{style.get()};

    // Overwrites the options of the source and leaves the new value there, so a test that needs
    // other options afterwards must set them again. A failed save is reported by EXPECT_TRUE but
    // does not stop the test; whatever was written is still returned.
    std::string Save(IODoc& source, TRVFOptions options)
    {
        source.RVFOptions = options;
        TRVMemoryStream stream;
        EXPECT_TRUE(source.SaveRVFToStream(stream, false, qv::clNone));
        return StreamText(stream);
    }
    // Reads bytes into the document at index; the result of the read.
    bool Insert(IODoc& target, std::string_view bytes, int index = -1, bool allowReplace = false)
    {
        TRVMemoryStream stream;
        Fill(stream, bytes);
        qv::TColor color = qv::clNone;
        // A negative index means append: the position becomes the current item count, which is 0
        // for an empty document.
        int at = index < 0 ? target.GetItemCount() : index;
        return target.InsertRVFFromStream(stream, at, color, nullptr, nullptr, allowReplace);
    }
};

TEST_F(ReaderFixture, EveryItemKindRoundTripsInHexAndBinary)
{
    // Set before any text is added, because the second text is added as UTF-16 under this style
    // and is stored by the style's kind.
    style->TextStyles()[1].Unicode = true;
    TRVListInfo& list = style->ListStyles().Add();
    list.Levels.Add().ListType = rvlstDecimal;
    doc.AddText("plain", 0, 0);
    doc.GetItem(0)->Hint = "a \"hint\"";
    // Paragraph -1 continues the current paragraph, so this text follows "plain" on the same line
    // of the document. It holds U+2029, which also ends a text in the binary form, so the two uses
    // must be told apart.
    doc.AddTextW(Raw(u"\u010Cesky \u2029 z\u0000"), 1, -1);
    // A checkpoint is not an item of its own: it waits for the next item added, here the break. It
    // therefore takes no index in the item list.
    doc.AddCheckpoint("mark", true, TRVTag::FromInt(4));
    doc.AddItem("", std::make_unique<TRVBreakItemInfo>(&doc, 3, rvbrsDashed, qv::clBlue));
    auto tab = std::make_unique<TRVTabItemInfo>(&doc);
    tab->TextStyleNo = 2;
    tab->ParaNo = 1;
    doc.AddItem("", std::move(tab));
    doc.AddItem("pic", std::make_unique<TRVGraphicItemInfo>(&doc, std::make_unique<TRVBitmapGraphic>(qv::Bitmap(3, 2)),
                           rvvaMiddle));
    doc.AddItem("hot", std::make_unique<TRVHotGraphicItemInfo>(&doc,
                           std::make_unique<TRVBitmapGraphic>(qv::Bitmap(1, 1)), rvvaBaseline));
    doc.AddItem("", std::make_unique<TRVMarkerItemInfo>(&doc, 0, 0, 1, false));
    doc.GetItem(doc.GetItemCount() - 1)->ParaNo = 2;
    // The marker joins its list only after its paragraph number has been set on the line before.
    // The index is that of the last item, since the marker was just appended.
    doc.AddMarkerInList(doc.GetItemCount() - 1);
    doc.AddItem("", std::make_unique<TRVLabelItemInfo>(&doc, 0, "label"));
    doc.AddItem("", std::make_unique<TRVSeqItemInfo>(&doc, "fig", rvseqUpperRoman, 0, 1, false));
    auto note = std::make_unique<TRVEndnoteItemInfo>(&doc, 0, 1, false);
    note->Document->AddText("note text", 2, 0);
    note->ParaNo = 0;
    doc.AddItem("", std::move(note));
    doc.AddText("last", 3, 1);
    doc.AddCheckpoint("tail", false);
    // Taken once, before any saving, so both forms are compared with the same description and a
    // save that changed the source would show up in the second pass.
    const std::string expected = DescribeItems(doc);
    for (TRVFOptions options : {rvfoSavePicturesBody, rvfoSavePicturesBody | rvfoSaveBinary}) {
        SCOPED_TRACE(options);
        const std::string bytes = Save(doc, options);
        IODoc copy(style.get());
        // The copy gets the same options because it is saved again below, and the bytes can match
        // only if both documents write the same form.
        copy.RVFOptions = options;
        ASSERT_TRUE(Insert(copy, bytes));
        EXPECT_EQ(DescribeItems(copy), expected);
        EXPECT_EQ(Save(copy, options), bytes) << "saving the copy gives the same bytes";
        // Index 4 is "pic": the two texts are 0 and 1, the break 2 and the tab 3, while the
        // checkpoint takes no index. The width of 3 shows that the picture body was read.
        auto* picture = dynamic_cast<TRVGraphicItemInfo*>(copy.GetItem(4));
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->Image->Width(), 3);
        // "mark" sits on the break, and "tail" has no item after it; the count includes both.
        EXPECT_EQ(copy.CheckpointCount, 2);
    }
}

// Gives one text style, one paragraph style and one list style values unlike the defaults, loads
// them into a sheet of a different size and compares style by style. A property that the writer or
// reader forgets shows up as a failed IsEqualTo.
TEST_F(ReaderFixture, LoadingReplacesTheStyleSheetWithTheStreamsTables)
{
    TFontInfo& bold = style->TextStyles()[1];
    bold.FontName = "Times New Roman";
    bold.Style = qv::fsBold | qv::fsItalic;
    bold.Color = qv::clRed;
    bold.Protection = rvprDeleteProtect | rvprStickToBottom;
    bold.UnderlineType = rvutDashDotted;
    bold.JumpCursor = -21;
    bold.Charset = 238;
    bold.NextStyleNo = 2;
    // An empty font name must survive as an empty name and not turn into the default one.
    style->TextStyles()[3].FontName.clear();
    TParaInfo& para = style->ParaStyles()[2];
    para.Alignment = rvaJustify;
    para.Border.Style = rvbDouble;
    para.Border.VisibleBorders.SetValues(true, false, true, false);
    para.Border.BorderOffsets.Left = 7;
    para.Background.Color = 0x123456;
    // The stops are added with 40 before 20, against position order. Both must exist before the
    // leader is set on index 1.
    para.Tabs.Add().SetPosition(40);
    para.Tabs.Add().SetPosition(20);
    para.Tabs[1].Leader = ".";
    para.ModifiedProperties = rvpiTabs | rvpiAlignment;
    TRVListInfo& list = style->ListStyles().Add();
    list.SetStyleName("numbers");
    TRVListLevel& level = list.Levels.Add();
    level.ListType = rvlstUnicodeBullet;
    level.FormatStringW.assign(1, u'\u25BA');
    level.Font().Name = "Courier New";
    level.Font().SetSize(12);
    // The graphic is a temporary, destroyed at the end of this statement, so the level must not
    // hold on to the pointer it is given.
    level.SetPicture(std::make_unique<TRVBitmapGraphic>(qv::Bitmap(2, 2)).get());
    list.Levels.Add().FormatString = "%0:s.";
    doc.AddText("x", 1, 2);
    // The cast gives both elements of the braced list one type, without which the loop's list type
    // could not be deduced.
    for (TRVFOptions binary : {TRVFOptions(0), rvfoSaveBinary}) {
        SCOPED_TRACE(binary);
        doc.Flags = rvflSaveStyles;
        const std::string bytes = Save(doc, binary | rvfoSaveTextStyles | rvfoSaveParaStyles);
        // The target starts with one text and one paragraph style, so the counts of 4 and 3
        // checked below can come only from the stream's tables.
        auto other = MakeStyleSheet(1, 1);
        IODoc copy(other.get());
        TRVMemoryStream stream;
        Fill(stream, bytes);
        qv::TColor color = qv::clNone;
        // Loading is used here and not Insert, because an insertion would merge or map the styles
        // into the target's sheet instead of replacing it.
        ASSERT_TRUE(copy.LoadRVFFromStream(stream, color));
        EXPECT_EQ(copy.Warnings, 0);
        ASSERT_EQ(other->TextStyles().Count(), 4);
        ASSERT_EQ(other->ParaStyles().Count(), 3);
        ASSERT_EQ(other->ListStyles().Count(), 1);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(other->TextStyles()[i].IsEqualTo(style->TextStyles()[i], false, false)) << i;
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(other->ParaStyles()[i].IsEqualTo(style->ParaStyles()[i], false, false)) << i;
        EXPECT_TRUE(other->ListStyles()[0].IsEqualTo(style->ListStyles()[0], false, false));
        EXPECT_EQ(other->TextStyles()[1].StyleName(), "Text 1");
        // Both documents now use equal sheets with equal numbering, so the items can be compared
        // directly.
        EXPECT_EQ(DescribeItems(copy), DescribeItems(doc));
    }
}

TEST_F(ReaderFixture, AStyleTableAfterItemsIsMergedSoTheItemsKeepTheirStyles)
{
    // A stream whose text style table (one style) comes after an item of style 3: replacing the
    // sheet would leave the item on a style that no longer exists.
    doc.AddText("x", 3, 0);
    doc.Flags = rvflSaveStyles;
    const std::string items = Save(doc, 0);
    auto one = MakeStyleSheet(1, 1);
    IODoc styles(one.get());
    styles.AddText("y", 0, 0);
    styles.Flags = rvflSaveStyles;
    std::string table = Save(styles, rvfoSaveTextStyles);
    // Cuts the style table record out of a complete stream. It starts at "-9 2 " and ends before
    // the header of the text item, "0 ..."; adding 2 to the found position keeps the line end that
    // closes the table. The search relies on the hexadecimal form, whose digits contain no blanks,
    // so "\r\n0 " cannot match inside the table.
    table = table.substr(table.find("-9 2 "));
    table = table.substr(0, table.find("\r\n0 ") + 2);
    auto other = MakeStyleSheet(4, 3);
    IODoc copy(other.get());
    TRVMemoryStream stream;
    // The order is the point of the test: the item of style 3 is read before the table that has a
    // single style.
    Fill(stream, items + table);
    qv::TColor color = qv::clNone;
    ASSERT_TRUE(copy.LoadRVFFromStream(stream, color));
    ASSERT_EQ(copy.GetItemCount(), 1);
    // Which style the item ends on is left open; what counts is that the number exists in the
    // sheet. An index at or past the count would break later access to the style.
    EXPECT_LT(copy.GetItem(0)->StyleNo, other->TextStyles().Count());
    EXPECT_EQ(copy.GetItemTextA(0), "x");
    // What is written of it reads back.
    copy.Flags = rvflSaveStyles;
    const std::string again = Save(copy, rvfoSaveTextStyles);
    auto third = MakeStyleSheet(1, 1);
    IODoc back(third.get());
    TRVMemoryStream stream2;
    Fill(stream2, again);
    // Reads into a third sheet of one style, so the stream written from the merged document has to
    // bring along the styles its items use.
    EXPECT_TRUE(back.LoadRVFFromStream(stream2, color));
}

// Inserts one document into another whose sheet differs, once for each way of matching styles, and
// checks the sheet's size as well as the numbers the inserted items receive.
TEST_F(ReaderFixture, InsertingMergesOrMapsStylesAndRenumbers)
{
    style->TextStyles()[3].Size = 20;
    style->ParaStyles()[2].SpaceBefore = 9;
    doc.Flags = rvflSaveStyles;
    doc.AddText("big", 3, 2);
    doc.AddText("plain", 0, 0);
    const std::string bytes = Save(doc, rvfoSaveTextStyles | rvfoSaveParaStyles);
    // The source's large text has size 20 and paragraph spacing 9; the target's style 1 has 19 and
    // 8. Merging finds no equal style and appends one, so 2 styles become 3 and the item gets
    // index 2. Mapping adds nothing and takes the nearest: 19 is closer to 20 than the plain style
    // is, so the item gets index 1. The source's plain text ends on style 0 both ways.
    struct Case {
        const char* name;
        TRVFReaderStyleMode mode;
        int textStyles, paraStyles; // counts after inserting
        int bigStyle, bigPara;
    } cases[] = {
        {"merge adds the styles it lacks", rvf_sInsertMerge, 3, 3, 2, 2},
        {"map takes the most similar", rvf_sInsertMap, 2, 2, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto foreign = MakeStyleSheet(2, 2);
        foreign->TextStyles()[1].Size = 19;
        foreign->ParaStyles()[1].SpaceBefore = 8;
        // Overrides the two functions through which the reader asks how to match styles. Mode is
        // set after construction, so it has to be assigned before the insertion starts.
        struct ModeDoc : IODoc {
            using IODoc::IODoc;
            TRVFReaderStyleMode Mode = rvf_sInsertMerge;
            TRVFReaderStyleMode GetRVFTextStylesReadMode() override { return Mode; }
            TRVFReaderStyleMode GetRVFParaStylesReadMode() override { return Mode; }
        } target(foreign.get());
        target.Mode = c.mode;
        // Occupies index 0, so the inserted items land at 1 and 2 and the target's own item must
        // stay in front of them.
        target.AddText("own", 0, 0);
        ASSERT_TRUE(Insert(target, bytes));
        EXPECT_EQ(foreign->TextStyles().Count(), c.textStyles);
        EXPECT_EQ(foreign->ParaStyles().Count(), c.paraStyles);
        ASSERT_EQ(target.GetItemCount(), 3);
        EXPECT_EQ(target.GetItem(1)->StyleNo, c.bigStyle);
        EXPECT_EQ(target.GetItem(1)->ParaNo, c.bigPara);
        EXPECT_EQ(target.GetItem(2)->StyleNo, 0);
    }
}

// Each case is a version record followed by one text record, whose header starts with the text
// style, the number of lines and the paragraph style. The fourth field is 8 where the text is
// UTF-16, and the fifth is then 3 when it is written as hexadecimal digits.
TEST_F(ReaderFixture, WarningsOfConversions)
{
    style->TextStyles()[1].Unicode = true;
    // In the second case the digits 0C01 6100 are the units U+010C and U+0061, low byte first,
    // which become the bytes C8 and 61. The expected literal is split as "\xC8" "a" because a
    // hexadecimal escape takes in every hex digit after it, and the letter a is one. In the last
    // two cases style 9 lies outside a sheet of four text and three paragraph styles.
    struct Case {
        const char* name;
        const char* bytes;
        TRVFOptions options;
        TRVFWarnings warnings;
        std::string text; // raw bytes of item 0
    } cases[] = {
        {"8-bit text under a Unicode style", "-8 1 3\r\n1 1 0 0 0 0\r\nab\r\n", 0, 0x10, Raw(u"ab")},
        {"UTF-16 text under an 8-bit style", "-8 1 3\r\n0 1 0 8 3 0\r\n0C016100\r\n", 0, 0x20, "\xC8" "a"},
        {"a zero unit reads as a question mark", "-8 1 3\r\n1 1 0 8 3 0\r\n00006100\r\n", 0, 0, Raw(u"?a")},
        {"unknown text style becomes 0", "-8 1 3\r\n9 1 0 0 0 0\r\nx\r\n", rvfoConvUnknownStylesToZero, 4, "x"},
        {"unknown paragraph style becomes 0", "-8 1 3\r\n0 1 9 0 0 0\r\nx\r\n", rvfoConvUnknownStylesToZero, 4, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IODoc target(style.get());
        target.RVFOptions = c.options;
        ASSERT_TRUE(Insert(target, c.bytes));
        // Compares the whole value and not a single bit, so an additional warning fails the case
        // too. The zero unit expects 0: replacing it by a question mark raises no warning.
        EXPECT_EQ(target.Warnings, c.warnings);
        ASSERT_EQ(target.GetItemCount(), 1);
        // The raw text is checked because a Unicode style stores UTF-16 bytes and an 8-bit style
        // stores single bytes; a text converted the wrong way would differ here.
        EXPECT_EQ(target.GetItemTextRaw(0), c.text);
    }
}

TEST_F(ReaderFixture, EightBitTextWithLineBreaksReadsBack)
{
    // 8-bit text holding CR or LF (read from UTF-16 under an 8-bit style, or added as it is)
    // cannot stand on a line of its own: its record carries the text as UTF-16 (digits, or raw
    // in binary form), which the reader turns back into the same 8-bit text.
    doc.AddText("p0", 0, 0);
    doc.AddText("a\r\n\xC8", 0, 0);
    doc.AddText("\nz\r", 2, 1);
    // So is a part of such a text.
    doc.Select(1, 2, 1, 4);
    TRVMemoryStream part;
    ASSERT_TRUE(doc.WriteRVF(part, rvfssSelection, qv::clNone, nullptr, nullptr));
    EXPECT_EQ(StreamText(part), "-8 1 3\r\n0 1 -1 8 3 0\r\n0D000A00\r\n");
    doc.HasRange = false;
    const std::string expected = DescribeItems(doc);
    // The first two texts share style and paragraph and go into one record of two lines. Since the
    // second needs UTF-16, the first is written that way too: "p0" becomes 7000 3000. The third
    // has its own style and paragraph and so its own record. In the binary form U+2029 ends each
    // text in place of CR LF, and the next header follows it directly.
    const std::string hex = "-8 1 3\r\n0 2 0 8 3 0\r\n70003000\r\n61000D000A000C01\r\n2 1 1 8 3 0\r\n0A007A000D00\r\n";
    const std::string binary = "-8 1 3\r\n0 2 0 8 0 0\r\n" + Raw(u"p0\u2029a\r\n\u010C\u2029") + "2 1 1 8 0 0\r\n"
        + Raw(u"\nz\r\u2029");
    for (TRVFOptions options : {TRVFOptions(0), TRVFOptions(rvfoSaveBinary)}) {
        SCOPED_TRACE(options);
        const std::string bytes = Save(doc, options);
        // Nonzero options are the binary pass, so this picks the matching expected bytes.
        EXPECT_EQ(bytes, options ? binary : hex);
        IODoc copy(style.get());
        copy.RVFOptions = options;
        ASSERT_TRUE(Insert(copy, bytes));
        EXPECT_EQ(DescribeItems(copy), expected);
        EXPECT_EQ(Save(copy, options), bytes);
    }
    // A zero byte, which no line holds either, reads back as a question mark.
    doc.Clear();
    // The explicit length of 2 keeps the zero byte; built from the bare literal, the string would
    // end after "z".
    doc.AddText(std::string("z\0", 2), 0, 0);
    IODoc copy(style.get());
    ASSERT_TRUE(Insert(copy, Save(doc, 0)));
    EXPECT_EQ(copy.GetItemTextRaw(0), "z?");
}

TEST_F(ReaderFixture, EveryStringFieldKeepsItsLineBreaks)
{
    // Each string that an item, a style or the document writes into a line of its record (or
    // into a quoted field of a header line), holding line breaks, blanks and quotes, reads back
    // whole from both forms, and the items after it stay as they were.
    const std::string value = "a\r\nb \"c\"\n\rd\r";
    // A pair of functions per string: set puts the value into an empty document so that its item
    // is item 0, and get reads it from there. Running the same get on the source and on the copy
    // yields the expected and the actual text, so a new field needs just one more entry.
    struct Field {
        const char* name;
        std::function<void(IODoc&)> set;
        std::function<std::string(IODoc&)> get;
    };
    const Field fields[] = {
        {"sequence name", [&](IODoc& d) { d.AddItem("", std::make_unique<TRVSeqItemInfo>(&d, value, rvseqDecimal, 0, 1, false)); },
            [](IODoc& d) { return dynamic_cast<TRVSeqItemInfo&>(*d.GetItem(0)).SeqName; }},
        {"sequence format", [&](IODoc& d) {
                auto seq = std::make_unique<TRVSeqItemInfo>(&d, "fig", rvseqDecimal, 0, 1, false);
                seq->FormatString = value;
                d.AddItem("", std::move(seq));
            },
            [](IODoc& d) { return dynamic_cast<TRVSeqItemInfo&>(*d.GetItem(0)).FormatString; }},
        {"label text", [&](IODoc& d) { d.AddItem("", std::make_unique<TRVLabelItemInfo>(&d, 0, value)); },
            [](IODoc& d) { return dynamic_cast<TRVLabelItemInfo&>(*d.GetItem(0)).Text; }},
        {"item name", [&](IODoc& d) { d.AddItem(value, std::make_unique<TRVLabelItemInfo>(&d, 0, "x")); },
            [](IODoc& d) { return d.GetItemTextRaw(0); }},
        {"note name", [&](IODoc& d) { d.AddItem(value, std::make_unique<TRVFootnoteItemInfo>(&d, 0, 1, false)); },
            [](IODoc& d) { return d.GetItemTextRaw(0); }},
        {"picture name, alt text and file name", [&](IODoc& d) {
                auto picture = std::make_unique<TRVGraphicItemInfo>(&d, std::make_unique<TRVBitmapGraphic>(qv::Bitmap(1, 1)), rvvaBaseline);
                // The suffixes make the three strings differ, so a reader that swaps the
                // alternative text and the file name fails.
                picture->Alt = value + "alt";
                picture->ImageFileName = value + "file";
                d.AddItem(value, std::move(picture));
            },
            [](IODoc& d) {
                auto& picture = dynamic_cast<TRVGraphicItemInfo&>(*d.GetItem(0));
                return d.GetItemTextRaw(0) + "|" + picture.Alt + "|" + picture.ImageFileName;
            }},
        {"table background file", [&](IODoc& d) {
                auto table = std::make_unique<TRVTableItemInfo>(1, 1, &d);
                table->BackgroundFileName = value;
                d.AddItem(value, std::move(table));
            },
            [](IODoc& d) { return d.GetItemTextRaw(0) + "|" + dynamic_cast<TRVTableItemInfo&>(*d.GetItem(0)).BackgroundFileName; }},
        {"hint of a text", [&](IODoc& d) { d.AddText("x", 0, 0); d.GetItem(0)->Hint = value; },
            [](IODoc& d) { return d.GetItem(0)->Hint; }},
        {"hint of a picture", [&](IODoc& d) {
                d.AddItem("", std::make_unique<TRVBreakItemInfo>(&d, 1, rvbrsLine, qv::clBlue));
                d.GetItem(0)->Hint = value;
            },
            [](IODoc& d) { return d.GetItem(0)->Hint; }},
        {"text tag", [&](IODoc& d) {
                // Text tags need this option in the reading document too, which is why the loop
                // below copies Options to it.
                d.Options = rvoTagsArePChars;
                d.AddText("x", 0, 0, TRVTag::FromText(value));
            },
            [](IODoc& d) { return d.GetItem(0)->Tag.Text.value_or("none"); }},
        {"checkpoint name", [&](IODoc& d) { d.AddCheckpoint(value, false); d.AddText("x", 0, 0); },
            [](IODoc& d) { return d.GetItem(0)->Checkpoint ? d.GetItem(0)->Checkpoint->Name : "none"; }},
        {"text and paragraph style names", [&](IODoc& d) {
                // Changes the document's sheet itself, so the loop makes a new sheet for each
                // pass; a shared one would carry these names into the later fields. The style
                // numbers are part of the result because the item must still point to the renamed
                // styles.
                TRVStyle& sheet = *d.GetRVStyle();
                sheet.TextStyles()[2].SetStyleName(value + "text");
                sheet.TextStyles()[2].FontName = value + "font";
                sheet.ParaStyles()[1].SetStyleName(value + "para");
                d.AddText("x", 2, 1);
            },
            [](IODoc& d) {
                const TCustomRVItemInfo& item = *d.GetItem(0);
                TRVStyle& sheet = *d.GetRVStyle();
                return std::to_string(item.StyleNo) + " " + sheet.TextStyles()[item.StyleNo].StyleName() + "|"
                    + sheet.TextStyles()[item.StyleNo].FontName + "|" + std::to_string(item.ParaNo) + " "
                    + sheet.ParaStyles()[item.ParaNo].StyleName();
            }},
        {"document property", [&](IODoc& d) {
                d.HasProperties = true;
                d.Properties.Add(value);
                d.AddText("x", 0, 0);
            },
            [](IODoc& d) { return d.Properties.Count() == 1 ? d.Properties[0] : std::string("none"); }},
    };
    for (const Field& field : fields) {
        for (TRVFOptions binary : {TRVFOptions(0), rvfoSaveBinary}) {
            SCOPED_TRACE(std::string(field.name) + (binary ? " binary" : " hex"));
            auto sheet = MakeStyleSheet(4, 3);
            IODoc source(sheet.get());
            field.set(source);
            const std::string expected = field.get(source);
            // Acts as a guard behind the field: if the reader takes too few or too many lines for
            // the value, this item is lost or damaged even when the value itself looks right.
            source.AddText("after", 3, 2);
            source.Flags = rvflSaveStyles;
            const std::string bytes = Save(source, binary | rvfoSaveTextStyles | rvfoSaveParaStyles | rvfoUseStyleNames
                    | rvfoSavePicturesBody | rvfoSaveDocProperties);
            // With one style of each kind in the target, the renamed styles 2 and 1 must come from
            // the stream.
            auto other = MakeStyleSheet(1, 1);
            IODoc copy(other.get());
            copy.Options = source.Options;
            // Needed together with rvfoLoadDocProperties, so that the property case has a place to
            // read into.
            copy.HasProperties = true;
            copy.RVFOptions = rvfoLoadDocProperties;
            TRVMemoryStream stream;
            Fill(stream, bytes);
            qv::TColor color = qv::clNone;
            // Leaves this pass and goes on with the next one, where an ASSERT would end the whole
            // test. The checks below index items and cast them, so they must not run on a document
            // of another size.
            if (!copy.LoadRVFFromStream(stream, color) || copy.GetItemCount() != source.GetItemCount()) {
                ADD_FAILURE() << "the saved document does not read back";
                continue;
            }
            EXPECT_EQ(field.get(copy), expected);
            EXPECT_EQ(copy.GetItemTextRaw(copy.GetItemCount() - 1), "after");
            EXPECT_EQ(DescribeItems(copy), DescribeItems(source));
        }
    }
}

// Appends one damaged record to a good one. The read must report failure, yet the item of the good
// record stays in the document.
TEST_F(ReaderFixture, BadInputFailsKeepingEarlierItems)
{
    const std::string good = "-8 1 3\r\n0 1 0 0 0 0\r\nkept\r\n";
    // Two tails are built with an explicit length. For "a\0b" the 18 characters carry the zero
    // byte past the point where a bare literal would end. In the hexadecimal cases "0X01" has a
    // character that is no digit and "0C0" has an odd number of digits. The layout case gives its
    // length as 10000000, low byte first, so 16, less than the 25 bytes that the block's fixed
    // fields take.
    const struct {
        const char* name;
        std::string tail;
        TRVFOptions options;
    } cases[] = {
        {"record cut short", "0 3 0 0 0 0\r\nonly\r\n", 0},
        {"bad hexadecimal text", "0 1 0 8 3 0\r\n0X01\r\n", 0},
        {"odd hexadecimal text", "0 1 0 8 3 0\r\n0C0\r\n", 0},
        {"line count beyond the data", "0 99999 0 0 0 0\r\nx\r\n", 0},
        {"text style out of range", "7 1 0 0 0 0\r\nx\r\n", 0},
        {"paragraph style out of range", "0 1 7 0 0 0\r\nx\r\n", 0},
        {"malformed header", "0 1 zero 0 0 0\r\nx\r\n", 0},
        {"binary length beyond the data", "-3 3 0 0 2 0 0 0 0 0\r\nname\r\nTBitmap\r\n\xFF\xFF\x00\x00", 0},
        {"raw UTF-16 without its line end", std::string("0 1 0 8 0 0\r\n", 13), 0},
        {"a zero byte in a line", std::string("0 1 0 0 0 0\r\na\0b\r\n", 18), 0},
        {"style table without collection marker", "-9 2 0 0 0 0 1\r\n\r\n0001\r\n", 0},
        {"style table of bad bytes", "-9 2 0 0 0 0 1\r\n\r\n0E01\r\n", 0},
        {"layout block too short", "-9 2 0 0 0 0 3\r\n\r\n0000000010000000\r\n", rvfoLoadLayout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IODoc target(style.get());
        target.RVFOptions = c.options;
        TRVMemoryStream stream;
        Fill(stream, good + c.tail);
        qv::TColor color = qv::clNone;
        TRVLayoutInfo layout;
        int index = 0;
        // Called directly and not through Insert, since the layout case needs a TRVLayoutInfo to
        // read into and the rvfoLoadLayout option to be looked at.
        EXPECT_FALSE(target.InsertRVFFromStream(stream, index, color, nullptr, &layout, true));
        // At least one and not exactly one: how much a damaged record adds before it fails is left
        // open.
        ASSERT_GE(target.GetItemCount(), 1);
        EXPECT_EQ(target.GetItemTextRaw(0), "kept");
    }
}

TEST_F(ReaderFixture, ParagraphMapHasNoConversionToZero)
{
    // A paragraph table of two styles makes a map; paragraph 5 lies beyond it.
    IODoc source(style.get());
    source.Flags = rvflSaveStyles;
    source.AddText("x", 0, 0);
    std::string bytes = Save(source, rvfoSaveParaStyles);
    // The sheet has paragraph styles 0 to 2, so 5 is outside the table read before it. Without a
    // table the same option turns an unknown paragraph into 0, as the warnings test shows; with
    // one the read fails, though warning 4 is still set.
    bytes += "0 1 5 0 0 0\r\ny\r\n";
    IODoc target(style.get());
    target.RVFOptions = rvfoConvUnknownStylesToZero;
    EXPECT_FALSE(Insert(target, bytes));
    // Tests just this bit, because other warnings may accompany it.
    EXPECT_EQ(target.Warnings & 4, 4);
}

TEST_F(ReaderFixture, StreamWithoutVersionRecordHasNoOptionField)
{
    // The header has five fields where the records after a "-8" version record have six. A reader
    // that still expected the option field would take the next field for it and misread the
    // header.
    ASSERT_TRUE(Insert(doc, "0 1 1 0 0\r\nold\r\n"));
    ASSERT_EQ(doc.GetItemCount(), 1);
    EXPECT_EQ(doc.GetItemPara(0), 1);
    EXPECT_EQ(doc.GetItemTextRaw(0), "old");
}

TEST_F(ReaderFixture, EditingModeRefusalsAndProtectedText)
{
    doc.Refuse = true;
    // The refusal must come before anything is added, hence the item count of 0 below.
    EXPECT_FALSE(Insert(doc, "-8 1 3\r\n0 1 0 0 0 0\r\nx\r\n"));
    EXPECT_EQ(doc.GetItemCount(), 0);
    doc.Refuse = false;
    // The document uses this sheet, so the protection applies at once to text of style 2 that is
    // read into it.
    style->TextStyles()[2].Protection = rvprRVFInsertProtect;
    TRVMemoryStream stream;
    Fill(stream, "-8 1 3\r\n2 1 0 0 0 0\r\nprotected\r\n0 1 0 0 0 0\r\nfree\r\n");
    int index = 0, added = 0;
    bool raised = false;
    qv::TColor color = qv::clNone;
    // The protected text is left out without failing the read: the result is true and just the
    // second text arrives, at index 0.
    ASSERT_TRUE(doc.ReadRVF(stream, index, -1, false, false, true, color, nullptr, nullptr, added, raised));
    ASSERT_EQ(doc.GetItemCount(), 1);
    EXPECT_EQ(doc.GetItemTextRaw(0), "free");
}

TEST_F(ReaderFixture, MarkersNeverStayAloneAndParagraphsUnify)
{
    style->ListStyles().Add().Levels.Add();
    // The stream holds a lone marker in paragraph 1. The reader adds a text item after it on the
    // same paragraph, so a marker is never the whole content of a paragraph; the list added above
    // gives the marker a list and level to refer to.
    ASSERT_TRUE(Insert(doc, "-8 1 3\r\n-11 0 1 0 0 0 0 0 1 0\r\n"));
    ASSERT_EQ(doc.GetItemCount(), 2);
    EXPECT_TRUE(doc.GetItem(1)->IsText());
    EXPECT_TRUE(doc.GetItem(1)->GetSameAsPrev());
    EXPECT_EQ(doc.GetItemPara(1), 1);
    // Text inserted in the middle of a paragraph takes that paragraph's style.
    IODoc target(style.get());
    target.AddText("start", 0, 2);
    // Paragraph -1 in the record means that the text continues a paragraph, here the one of
    // "start". It therefore reports paragraph style 2.
    ASSERT_TRUE(Insert(target, "-8 1 3\r\n0 1 -1 1 0 0\r\nmore\r\n"));
    EXPECT_EQ(target.GetItemPara(1), 2);
}

TEST_F(ReaderFixture, PendingCheckpoints)
{
    // No item follows the checkpoint record, so the document keeps the checkpoint as pending and
    // already counts it.
    ASSERT_TRUE(Insert(doc, "-8 1 3\r\n-2 1 0 0 0 0 1 1\r\nlone\r\n"));
    ASSERT_NE(doc.PendingCheckpoint, nullptr);
    EXPECT_EQ(doc.PendingCheckpoint->Name, "lone");
    EXPECT_TRUE(doc.PendingCheckpoint->IsPersistent);
    EXPECT_EQ(doc.CheckpointCount, 1);
    // Appending at the end: the trailing checkpoint goes to the first item read; a second
    // checkpoint record before that item is dropped.
    ASSERT_TRUE(Insert(doc, "-8 1 3\r\n-2 1 0 0 0 0 0 0\r\ndropped\r\n0 1 0 0 0 0\r\nfirst\r\n"));
    EXPECT_EQ(doc.PendingCheckpoint, nullptr);
    ASSERT_NE(doc.GetItemCheckpoint(0), nullptr);
    EXPECT_EQ(doc.GetItemCheckpoint(0)->Name, "lone");
    EXPECT_EQ(doc.CheckpointCount, 1);
    // The pending checkpoint has become the head of the document's checkpoint list, the same
    // object that the item returns.
    EXPECT_EQ(doc.FirstCheckpoint, doc.GetItemCheckpoint(0));
}

TEST_F(ReaderFixture, PageParametersAreResetOnlyWhenApplied)
{
    // The parameter record names the units and nothing else. Whatever else changes in the
    // parameters must therefore come from the reset and not from the stream.
    const std::string bytes = "-8 1 3\r\n-9 1 0 0 0 0 7\r\nUnits=2\r\n0 1 0 0 0 0\r\nx\r\n";
    doc.RVFOptions = rvfoLoadDocProperties;
    doc.GetDocParameters(true)->LeftMargin = 3;
    ASSERT_TRUE(Insert(doc, bytes, 0, false));
    EXPECT_EQ(doc.Parameters->LeftMargin, 3) << "inserting keeps the target's page set-up";
    EXPECT_EQ(doc.Parameters->Units, rvuInches);
    // With replacement allowed the parameters first go back to their defaults and then take the
    // stream's values. So the margin of 3 becomes 1.25, which the stream does not mention, and the
    // units become millimetres.
    ASSERT_TRUE(Insert(doc, bytes, 0, true));
    EXPECT_EQ(doc.Parameters->LeftMargin, 1.25);
    EXPECT_EQ(doc.Parameters->Units, rvuMillimeters);
}

TEST_F(ReaderFixture, DocumentPropertiesAndBackgroundOnLoad)
{
    doc.HasProperties = true;
    doc.Properties.Add("old");
    doc.RVFOptions = rvfoLoadDocProperties | rvfoLoadBack;
    TRVMemoryStream stream;
    // The bytes 1 and 2 inside the property line stand for CR and LF, which the line itself cannot
    // hold. The literal is split before "B" because \x02B would be read as one escape. The last
    // fields of the "-7" record, 3 and 255, give the background style and the colour red.
    Fill(stream, "-8 1 3\r\n-7 0 -1 0 0 0 3 255\r\n-9 1 0 0 0 0 5\r\nA\x01\x02" "B\r\n0 1 0 0 0 0\r\nx\r\n");
    TRVBackground background;
    qv::TColor color = qv::clNone;
    ASSERT_TRUE(doc.LoadRVFFromStream(stream, color, &background));
    EXPECT_EQ(color, qv::clRed);
    EXPECT_EQ(background.Style, bsTiledAndScrolled);
    // One property, not two: loading removes "old" before it adds those of the stream.
    ASSERT_EQ(doc.Properties.Count(), 1);
    EXPECT_EQ(doc.Properties[0], "A\r\nB");
}

TEST_F(ReaderFixture, StyleTableErrorsAreHandledWithAWarning)
{
    // A collection of one text style whose property "NoSuchProperty" is skipped.
    std::string table;
    qv::ComponentWriter writer(table);
    // The order of calls gives the nesting: a collection, then one bracketed property list per
    // style, then the end of the collection. Each WriteListBegin needs its WriteListEnd, or the
    // reader would run past the end of the style.
    writer.WriteValue(qv::StreamValue::Collection);
    writer.WriteListBegin();
    writer.WritePropName("NoSuchProperty");
    writer.WriteInteger(5);
    writer.WritePropName("Size");
    writer.WriteInteger(33);
    writer.WriteListEnd();
    writer.WriteListEnd();
    const std::string bytes = "-8 1 3\r\n-9 2 0 0 0 0 1\r\n\r\n" + RVFStringToHex(table) + "\r\n0 1 0 0 0 0\r\nx\r\n";
    TRVMemoryStream stream;
    Fill(stream, bytes);
    qv::TColor color = qv::clNone;
    ASSERT_TRUE(doc.LoadRVFFromStream(stream, color));
    // The unknown property sets this warning and nothing more. Size comes after it in the stream,
    // so the value 33 shows that reading went on behind the skipped property, and the count of 1
    // that the sheet of four styles was replaced.
    EXPECT_EQ(doc.Warnings, 0x80);
    ASSERT_EQ(style->TextStyles().Count(), 1);
    EXPECT_EQ(style->TextStyles()[0].Size, 33);
}

TEST(RVLayoutInfo, BlockSizesAndUnknownTails)
{
    // The plain block takes 33 bytes: 8 in front and 25 of fixed fields. The nested form leaves
    // out the 25, giving 8; the data of a cut paragraph adds 16, and the total adds 4. So nested,
    // cut and total together give 8 + 16 + 4 = 28.
    struct Case {
        bool nested, cut, total;
        size_t size;
    } cases[] = {{false, false, false, 33}, {false, false, true, 37}, {false, true, false, 49},
        {true, false, false, 8}, {true, true, false, 24}, {true, true, true, 28}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        TRVLayoutInfo layout;
        layout.LeftMargin = 11;
        layout.BiDiMode = 2;
        if (c.cut) {
            layout.FirstParaAborted = 1;
            layout.FirstMarkerListNo = 3;
            layout.FirstMarkerLevel = 1;
        }
        TRVMemoryStream stream;
        layout.SaveToStream(stream, c.total, c.nested);
        EXPECT_EQ(static_cast<size_t>(stream.GetSize()), c.size);
        stream.SetPosition(0);
        TRVLayoutInfo read;
        read.LoadFromStream(stream, c.total);
        EXPECT_TRUE(read.Loaded);
        // The nested form does not carry the margins, so the reader's value stays at 0 although 11
        // was set. Likewise the list number stays -1, for none, unless the cut paragraph data is
        // present.
        EXPECT_EQ(read.LeftMargin, c.nested ? 0 : 11);
        EXPECT_EQ(read.FirstMarkerListNo, c.cut ? 3 : -1);
    }
    // A longer block from a newer writer: the known fields, then the rest skipped.
    TRVMemoryStream longer;
    TRVLayoutInfo layout;
    layout.TopMargin = 6;
    layout.SaveToStream(longer, false, false);
    // The length of the block stands at offset 4. It is raised from 25 to 30 to cover five more
    // bytes, and the position is then moved to the end, since writing the number leaves it at
    // offset 8.
    longer.SetPosition(4);
    longer.WriteInt32(25 + 5);
    longer.SetPosition(longer.GetSize());
    longer.WriteString("XXXXX");
    longer.WriteString("after");
    longer.SetPosition(0);
    TRVLayoutInfo read;
    read.LoadFromStream(longer, false);
    EXPECT_EQ(read.TopMargin, 6);
    // Just "after" is left, so the reader used the stored length to step over the five unknown
    // bytes and stopped exactly at the end of the block.
    EXPECT_EQ(longer.ReadRest(), "after");
    // A length of 18 hexadecimal is 24, one less than the fixed fields need, and is refused as a
    // format error. 19 is 25, which is enough, but no data follows, so the stream runs out. The
    // two failures have different exception types.
    EXPECT_THROW(read.LoadFromHex("0000000018000000"), EZozaRizaError);
    EXPECT_THROW(read.LoadFromHex("0000000019000000"), EStreamError);
}

// An item kind that counts its load notifications.
class CountingItem : public TRVNonTextItemInfo {
public:
    using TRVNonTextItemInfo::TRVNonTextItemInfo;
    // Shared by every instance, because the reader creates the items itself and the test has no
    // hold on them beforehand. It must be set to 0 before a read is measured.
    static inline int AfterLoadings = 0;
    std::unique_ptr<TCustomRVItemInfo> NewInstance(TCustomRVData* rvData) const override
    {
        return std::make_unique<CountingItem>(rvData);
    }
    const char* ClassName() const override { return "CountingItem"; }
    void AfterLoading(TRVLoadFormat) override { ++AfterLoadings; }
    void SaveRVF(TStream& stream, TCustomRVData& rvData, int, int paraNo, const std::string&, bool force) override
    {
        // Writes a header with 0 lines and no body, so the record is complete after its header and
        // reading it back needs no line handling in this class.
        WriteRVFHeader(stream, rvData, 0, paraNo, force, rvfrmNoBody);
    }
};

TEST_F(ReaderFixture, NestedDocumentsSkipAfterLoadingAndWriteNoBackground)
{
    // Registration is global to the process; the static initializer runs it once, even when the
    // test is repeated.
    static const int kind = [] {
        RegisterItemKind(-251, &MakeItemOfClass<CountingItem>);
        return -251;
    }();
    auto item = CreateItemOfKind(kind, &doc);
    item->ParaNo = 0;
    doc.AddItem("", std::move(item));
    // Saving the background is switched on here on purpose: the nested save must leave out the
    // "-7" record in spite of it, and must restore the option afterwards.
    doc.RVFOptions = rvfoSaveBack | rvfoSaveLayout;
    TRVMemoryStream stream;
    ASSERT_TRUE(doc.SaveSubDocRVFToStream(stream));
    EXPECT_EQ(doc.RVFOptions, rvfoSaveBack | rvfoSaveLayout) << "the option comes back";
    const std::string bytes = StreamText(stream);
    EXPECT_EQ(bytes.find("-7 "), std::string::npos);
    // The prefix is the length of the rest as four bytes, low byte first. Writing it as one byte
    // and three zeros holds as long as the nested stream stays below 256 bytes.
    EXPECT_EQ(bytes.substr(0, 4), std::string({char(bytes.size() - 4), 0, 0, 0}));
    stream.SetPosition(0);
    IODoc nested(style.get());
    CountingItem::AfterLoadings = 0;
    ASSERT_TRUE(nested.LoadSubDocRVFFromStream(stream));
    EXPECT_EQ(nested.GetItemCount(), 1);
    EXPECT_EQ(CountingItem::AfterLoadings, 0);
    // The flag that suppresses the notifications must be cleared after the read, or the plain read
    // below would stay silent too.
    EXPECT_FALSE(nested.LoadingSubDocRVF);
    stream.SetPosition(0);
    int index = 0;
    // Starts behind the four length bytes, since a plain read expects a record header at the
    // current position. The counter is still 0 from the nested read, so 1 is this read's own
    // notification.
    ASSERT_TRUE(nested.InsertRVFFromStream(*[&]() -> TStream* {
        stream.SetPosition(4);
        return &stream;
    }(), index));
    EXPECT_EQ(CountingItem::AfterLoadings, 1) << "a plain read notifies the item";
    // A length beyond the data is refused.
    TRVMemoryStream cut;
    // Claims 1000 bytes where 8 follow. Unlike a damaged record, which makes the read return
    // false, this raises an exception.
    cut.WriteInt32(1000);
    cut.WriteString("-8 1 3\r\n");
    cut.SetPosition(0);
    EXPECT_THROW(nested.LoadSubDocRVFFromStream(cut), EStreamError);
}

TEST_F(ReaderFixture, NestedLayoutRecordsSetTheCutParagraphState)
{
    IODoc source(style.get());
    source.AddText("x", 0, 0);
    TRVLayoutInfo layout;
    layout.FirstParaAborted = 1;
    layout.FirstMarkerListNo = 0;
    layout.FirstMarkerLevel = 2;
    source.RVFOptions = rvfoSaveLayout;
    TRVMemoryStream body;
    // The nested save takes no layout argument, so the body is written with WriteRVF and the
    // length prefix is put in front of it by hand below.
    ASSERT_TRUE(source.WriteRVF(body, rvfssWholeDocument, qv::clNone, nullptr, &layout));
    TRVMemoryStream stream;
    stream.WriteInt32(static_cast<std::int32_t>(body.GetSize()));
    stream.WriteString(body.Bytes());
    stream.SetPosition(0);
    doc.RVFOptions = rvfoLoadLayout;
    ASSERT_TRUE(doc.LoadSubDocRVFFromStream(stream));
    // The layout of a nested document is not handed to a caller; the reader moves it into the
    // document's own state. Level 2 of the layout arrives in ContinuedListLevel.
    EXPECT_TRUE(doc.StateFlags & rvstFirstParaContinued);
    EXPECT_EQ(doc.ContinuedListLevel, 2);
}

} // namespace

namespace {

// Counts calls of the error handler. Being global, it can be changed by lambdas that capture
// nothing.
int g_styleTableErrors = 0;

// Feeds the collection reader bytes put together by hand, so that value kinds and errors can be
// tested without a whole document around them.
TEST(RVFStyleTables, HandMadeCollections)
{
    auto style = MakeStyleSheet(0, 0);
    TRVStyle* sheet = style.get();
    std::string text;
    qv::ComponentWriter w(text);
    w.WriteValue(qv::StreamValue::Collection);
    w.WriteListBegin();
    w.WritePropName("FontName");
    w.WriteString("Courier New");
    w.WritePropName("Style");
    w.WriteSet({"fsBold", "fsStrikeOut"});
    w.WritePropName("Color");
    w.WriteIdent("clRed");
    w.WritePropName("JumpCursor");
    w.WriteIdent("crHandPoint");
    w.WritePropName("Charset");
    w.WriteInteger(238);
    w.WritePropName("SingleSymbols");
    w.WriteBoolean(true);
    w.WriteListEnd();
    w.WriteListEnd();
    // The collection creates its elements through this function; the class function of the sheet
    // returns a bare pointer, and the unique_ptr takes ownership of it.
    TFontInfos fonts([sheet] { return std::unique_ptr<TCustomRVInfo>(sheet->GetTextStyleClass()); }, sheet);
    g_styleTableErrors = 0;
    RVFReadStyleCollection(text, fonts, nullptr, [](TCustomRVData*) { ++g_styleTableErrors; });
    EXPECT_EQ(g_styleTableErrors, 0);
    ASSERT_EQ(fonts.Count(), 1);
    EXPECT_EQ(fonts[0].FontName, "Courier New");
    EXPECT_EQ(fonts[0].Style, qv::fsBold | qv::fsStrikeOut);
    EXPECT_EQ(fonts[0].Color, qv::clRed);
    // The cursor was written by name, crHandPoint, and is read as its number. The protection
    // checked below was not written under that name at all: it is what SingleSymbols set to true
    // turns into.
    EXPECT_EQ(fonts[0].JumpCursor, -21);
    EXPECT_EQ(fonts[0].Charset, 238);
    EXPECT_EQ(fonts[0].Protection, rvprStyleProtect | rvprDoNotAutoSwitch);

    // A level whose picture names an unknown class keeps no picture; the error is handled.
    std::string lists;
    qv::ComponentWriter l(lists);
    l.WriteValue(qv::StreamValue::Collection);
    l.WriteListBegin();
    l.WritePropName("Levels");
    l.WriteValue(qv::StreamValue::Collection);
    l.WriteListBegin();
    l.WritePropName("ListType");
    l.WriteIdent("rvlstPicture");
    l.WritePropName("Picture.Data");
    // The explicit length of 12 keeps the zero bytes in the middle. The data begins with a class
    // name, TNope, for which no graphic class is registered.
    l.WriteBinary(std::string("\x05TNope\x02\0\0\0ab", 12));
    l.WritePropName("FormatStringCode");
    l.WriteString("2A");
    // Closes the level and then the Levels collection, so LstID below belongs to the list style
    // again and not to the level.
    l.WriteListEnd();
    l.WriteListEnd();
    l.WritePropName("LstID");
    l.WriteInteger(77);
    l.WriteListEnd();
    l.WriteListEnd();
    TRVListInfos read([sheet] { return std::unique_ptr<TCustomRVInfo>(sheet->GetListStyleClass()); }, sheet);
    RVFReadStyleCollection(lists, read, nullptr, [](TCustomRVData*) { ++g_styleTableErrors; });
    // The counter was 0 after the first collection, so this is the error of the picture alone. The
    // format string and LstID stand behind the picture in the stream; their values show that the
    // error did not stop the reading. "2A" is the hexadecimal code of the asterisk.
    EXPECT_EQ(g_styleTableErrors, 1);
    ASSERT_EQ(read.Count(), 1);
    ASSERT_EQ(read[0].Levels.Count(), 1);
    EXPECT_EQ(read[0].Levels[0].ListType, rvlstPicture);
    EXPECT_FALSE(read[0].Levels[0].HasPicture());
    EXPECT_EQ(read[0].Levels[0].FormatString, "*");
    EXPECT_EQ(read[0].LstIDValue(), 77);
}

// The tab stops of a paragraph style stay in position order when the stream gives a stop no
// position (or gives them out of order), so that the styles written read back the same.
TEST(RVFStyleTables, TabStopsReadKeepTheirOrder)
{
    auto style = MakeStyleSheet(0, 0);
    TRVStyle* sheet = style.get();
    // A position of -1 stands for a stop written without a Position property, so its bracketed
    // list is empty. The cases place such a stop last, on both sides of a positioned one, or give
    // the positions in falling order.
    const std::vector<std::vector<int>> cases = {{30, -1}, {30, -1, 10}, {-1, 30, -1}, {20, 10}};
    for (const std::vector<int>& positions : cases) {
        std::string text;
        qv::ComponentWriter w(text);
        w.WriteValue(qv::StreamValue::Collection);
        w.WriteListBegin();
        w.WritePropName("Tabs");
        w.WriteValue(qv::StreamValue::Collection);
        for (int position : positions) {
            w.WriteListBegin();
            if (position >= 0) {
                w.WritePropName("Position");
                w.WriteInteger(position);
            }
            w.WriteListEnd();
        }
        w.WriteListEnd();
        w.WriteListEnd();
        w.WriteListEnd();
        // Makes a new, empty collection for each read, so the second read cannot build on the
        // elements of the first.
        auto make = [sheet] {
            return std::make_unique<TParaInfos>(
                [sheet] { return std::unique_ptr<TCustomRVInfo>(sheet->GetParaStyleClass()); }, sheet);
        };
        std::unique_ptr<TParaInfos> read = make();
        RVFReadStyleCollection(text, *read, nullptr, nullptr);
        ASSERT_EQ(read->Count(), 1);
        const TRVTabInfos& tabs = (*read)[0].Tabs;
        ASSERT_EQ(tabs.Count(), static_cast<int>(positions.size()));
        for (int i = 1; i < tabs.Count(); ++i)
            EXPECT_LE(tabs[i - 1].Position(), tabs[i].Position()) << "stop " << i;
        std::unique_ptr<TParaInfos> again = make();
        // Writes the collection just read and reads it again. If stops were kept out of order on
        // the first read, the second could sort them differently and the styles would no longer be
        // equal.
        RVFReadStyleCollection(RVFStyleCollectionBytes(*read, nullptr), *again, nullptr, nullptr);
        ASSERT_EQ(again->Count(), 1);
        EXPECT_TRUE((*again)[0].IsEqualTo((*read)[0], false, false));
    }
}

} // namespace

namespace {

// A control whose body is its component stream.
class StreamedControl : public TRVControl {
public:
    // Registers the property table and the control factory the first time it is called and returns
    // the same table afterwards. A test must call it before it reads a stream with this control,
    // because the reader finds the class by the name "TStreamedEdit", which ClassName must return
    // as well.
    static const qv::ClassInfo& Class()
    {
        static const qv::ClassInfo* cls = [] {
            qv::ClassInfo& c = qv::Reflection::RegisterClass("TStreamedEdit", nullptr);
            qv::PropertyInfo text;
            text.Name = "Text";
            text.Kind = qv::PropKind::String;
            text.Default = qv::Variant(std::string());
            // The accessors get the object as a void pointer and cast it straight to
            // StreamedControl, so whoever pairs an object with this table must pass exactly such a
            // pointer, as SaveToBytes and LoadFromBytes do.
            text.Get = [](const void* o) { return qv::Variant(static_cast<const StreamedControl*>(o)->Text); };
            text.Set = [](void* o, const qv::Variant& v) { static_cast<StreamedControl*>(o)->Text = v.AsString(); };
            c.AddProperty(text);
            qv::PropertyInfo width;
            width.Name = "Width";
            width.Kind = qv::PropKind::Integer;
            width.Get = [](const void* o) { return qv::Variant(static_cast<const StreamedControl*>(o)->m_width); };
            width.Set = [](void* o, const qv::Variant& v) { static_cast<StreamedControl*>(o)->m_width = v.AsInteger(); };
            c.AddProperty(width);
            RegisterRVControlClass("TStreamedEdit", [] { return std::make_unique<StreamedControl>(); });
            return &c;
        }();
        return *cls;
    }
    std::string Text;
    std::string ClassName() const override { return "TStreamedEdit"; }
    int Left() const override { return 0; }
    int Top() const override { return 0; }
    int Width() const override { return m_width; }
    int Height() const override { return 20; }
    void SetLeft(int) override { }
    void SetTop(int) override { }
    void SetWidth(int v) override { m_width = v; }
    void SetHeight(int) override { }
    bool Visible() const override { return true; }
    void SetVisible(bool) override { }
    void* Parent() const override { return nullptr; }
    void SetParent(void*) override { }
    std::string SaveToBytes() const override
    {
        // The component reference takes a non-const pointer for both directions, hence the cast in
        // this const function; the getters registered above do not modify the object.
        return qv::SaveComponentToBytes({const_cast<StreamedControl*>(this), &Class()});
    }
    void LoadFromBytes(std::string_view bytes) override { qv::LoadComponentFromBytes(bytes, {this, &Class()}); }
    void PaintTo(qv::Canvas&, int, int) const override { }

private:
    int m_width = 50;
};

TEST_F(ReaderFixture, ControlBodiesAreComponentStreams)
{
    // Registers the class before anything is read; the returned reference is not needed.
    StreamedControl::Class();
    auto control = std::make_unique<StreamedControl>();
    control->Text = "typed";
    // Differs from the initial width of 50, so the value read back must come from the stream and
    // not from a newly made control.
    control->SetWidth(120);
    doc.AddItem("edit", std::make_unique<TRVControlItemInfo>(&doc, std::move(control), rvvaBaseline));
    for (TRVFOptions options : {rvfoSaveControlsBody, rvfoSaveControlsBody | rvfoSaveBinary}) {
        SCOPED_TRACE(options);
        const std::string bytes = Save(doc, options);
        // The reading document gets no options: the records themselves tell whether the body is
        // hexadecimal or binary.
        IODoc copy(style.get());
        ASSERT_TRUE(Insert(copy, bytes));
        auto* item = dynamic_cast<TRVControlItemInfo*>(copy.GetItem(0));
        ASSERT_NE(item, nullptr);
        auto* read = dynamic_cast<StreamedControl*>(item->Control.get());
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Text, "typed");
        EXPECT_EQ(read->Width(), 120);
    }
}

TEST_F(ReaderFixture, AControlWhoseBodyCannotBeReadIsDropped)
{
    StreamedControl::Class();
    // Neither body holds a complete component. Both are valid hexadecimal, so the failure comes
    // from loading the control and not from decoding the digits.
    for (const std::string body : {"00", "54504630FF"}) {
        SCOPED_TRACE(body);
        TRVControlItemInfo item(&doc);
        TRVFReadLineState state;
        std::string name;
        // Plays the reader's part by passing the three lines of the item one after another: the
        // name, the class name, and the body. The state object must be the same for all three.
        ASSERT_TRUE(item.ReadRVFLine("edit", &doc, rvfrmHex, 0, 3, name, state));
        ASSERT_TRUE(item.ReadRVFLine("TStreamedEdit", &doc, rvfrmHex, 1, 3, name, state));
        // The class name line already creates the control, before its body is known. This is why a
        // body that fails has something to drop.
        ASSERT_NE(item.Control, nullptr);
        EXPECT_FALSE(item.ReadRVFLine(body, &doc, rvfrmHex, 2, 3, name, state));
        // A control left half loaded must not stay in the item, so the failing line releases it.
        EXPECT_EQ(item.Control, nullptr);
    }
}

} // namespace
