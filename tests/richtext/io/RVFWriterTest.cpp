/*
 * Saves small in-memory documents as RVF and compares the output with exact strings, so a changed
 * field order, number or line end shows up here. Tests fill the fixture's document, choose options
 * or a range, and call the writer through Save or directly. Select has to run before a selection
 * or page save that needs a partial range. Two helper classes throw EStreamError, one from the
 * stream and one from a control, to check that the save returns false and what it leaves behind.
 */
#include "richtext/io/RVIOTestSupport.h"

#include "richtext/core/RVFMisc.h"
#include "richtext/core/RVLayoutInfo.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/layout/RVBack.h"

namespace {

struct WriterFixture : ::testing::Test {
    // The document is built with a pointer to this style sheet, so style must stay declared before
    // doc: members are constructed in order and destroyed in reverse.
    std::unique_ptr<TRVStyle> style = MakeStyleSheet(4, 3);
    IODoc doc{style.get()};

    std::string Save(int scope = rvfssWholeDocument, TRVLayoutInfo* layout = nullptr,
        TRVBackground* background = nullptr, qv::TColor color = qv::clNone)
    {
        TRVMemoryStream stream;
        // ASSERT_TRUE would not compile in a function that returns a string. After a failed save
        // the caller still gets the bytes written so far.
        EXPECT_TRUE(doc.WriteRVF(stream, scope, color, background, layout));
        return StreamText(stream);
    }

    // A list style with one numbered level and a paragraph: marker, "one", " two".
    void AddListParagraph()
    {
        TRVListInfo& list = style->ListStyles().Add();
        list.Levels.Add().ListType = rvlstDecimal;
        // A second call adds another list style, but its marker names list 0 too, so both
        // paragraphs count in one list and the second marker gets counter 2. Each call adds three
        // items, which puts the markers at 0 and 3.
        doc.AddItem("", std::make_unique<TRVMarkerItemInfo>(&doc, 0, 0, 1, false));
        doc.GetItem(doc.GetItemCount() - 1)->ParaNo = 1;
        doc.AddMarkerInList(doc.GetItemCount() - 1);
        doc.AddText("one", 0, -1);
        doc.AddText(" two", 1, -1);
    }
};

TEST_F(WriterFixture, EmptyDocumentAndSmallestDocument)
{
    // Without items not even the -8 header is written, whereas the empty range in SelectionScopes
    // does give that header.
    EXPECT_EQ(Save(), "");
    doc.AddText("", 0, 0);
    EXPECT_EQ(Save(), "-8 1 3\r\n0 1 0 0 0 0\r\n\r\n");
}

TEST_F(WriterFixture, TextGroupsJoinAndSplit)
{
    // Neighbouring text items with equal header fields share one record, whose second number
    // counts its items. A hint, tag or option on item 2 splits the five into groups of 2, 1 and 2.
    // A checkpoint is a record of its own in front of its item, so there the groups are 2 and 3.
    struct Case {
        const char* name;
        int changed; // the paragraph that differs (-1 none)
        std::function<void(IODoc&, int)> change;
        const char* expected;
    } cases[] = {
        {"five equal paragraphs", -1, nullptr, "-8 1 3\r\n0 5 0 0 0 0\r\np0\r\np1\r\np2\r\np3\r\np4\r\n"},
        {"a hint", 2, [](IODoc& d, int i) { d.GetItem(i)->Hint = "h"; },
            "-8 1 3\r\n0 2 0 0 0 0\r\np0\r\np1\r\n0 1 0 0 0 0 \"h\"\r\np2\r\n0 2 0 0 0 0\r\np3\r\np4\r\n"},
        {"a checkpoint", 2,
            [](IODoc& d, int i) {
                d.GetItem(i)->Checkpoint = std::make_unique<TRVCPInfo>();
                d.GetItem(i)->Checkpoint->Name = "cp";
            },
            "-8 1 3\r\n0 2 0 0 0 0\r\np0\r\np1\r\n-2 1 0 0 0 0 0 0\r\ncp\r\n0 3 0 0 0 0\r\np2\r\np3\r\np4\r\n"},
        {"a tag", 2, [](IODoc& d, int i) { d.GetItem(i)->Tag = TRVTag::FromInt(7); },
            "-8 1 3\r\n0 2 0 0 0 0\r\np0\r\np1\r\n0 1 0 0 0 7\r\np2\r\n0 2 0 0 0 0\r\np3\r\np4\r\n"},
        {"a continuing item", 2, [](IODoc& d, int i) { d.GetItem(i)->SetSameAsPrev(true); },
            "-8 1 3\r\n0 2 0 0 0 0\r\np0\r\np1\r\n0 1 -1 1 0 0\r\np2\r\n0 2 0 0 0 0\r\np3\r\np4\r\n"},
        {"a line break", 2, [](IODoc& d, int i) { d.GetItem(i)->SetBR(true); },
            "-8 1 3\r\n0 2 0 0 0 0\r\np0\r\np1\r\n0 1 0 4 0 0\r\np2\r\n0 2 0 0 0 0\r\np3\r\np4\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.Clear();
        for (int i = 0; i < 5; ++i)
            doc.AddText("p" + std::to_string(i), 0, 0);
        // The first case has an empty function, which tests false, so its index -1 is not used.
        if (c.change)
            c.change(doc, c.changed);
        EXPECT_EQ(Save(), c.expected);
    }
}

TEST_F(WriterFixture, UnicodeTextInHexAndBinaryMode)
{
    style->TextStyles()[1].Unicode = true;
    doc.AddTextW(Raw(u"\u010Cau"), 1, 0);
    // Option 8 marks Unicode text, and the fifth number 3 marks hexadecimal digits of the
    // little-endian UTF-16 bytes: U+010C becomes 0C01.
    EXPECT_EQ(Save(), "-8 1 3\r\n1 1 0 8 3 0\r\n0C0161007500\r\n");
    doc.RVFOptions = rvfoSaveBinary;
    // Raw text ends with U+2029 instead of CR LF, so that character inside the text would end it
    // too early.
    EXPECT_EQ(Save(), "-8 1 3\r\n1 1 0 8 0 0\r\n" + Raw(u"\u010Cau\u2029"));
    // Text holding a line end of raw UTF-16 lines is written as hexadecimal digits.
    for (const char16_t* text : {u"a\u2029b", u"a\u0000b"}) {
        doc.Clear();
        doc.AddTextW(Raw(std::u16string_view(text, 3)), 1, 0);
        EXPECT_EQ(Save(), "-8 1 3\r\n1 1 0 8 3 0\r\n" + RVFStringToHex(doc.GetItemTextRaw(0)) + "\r\n");
    }
}

TEST_F(WriterFixture, StyleNamesAndNonTextRecords)
{
    doc.RVFOptions = rvfoUseStyleNames;
    doc.AddText("x", 2, 1);
    doc.AddItem("", std::make_unique<TRVBreakItemInfo>(&doc, 2, rvbrsLine, qv::clRed));
    EXPECT_EQ(Save(), "-8 1 3\r\n\"Text 2\" 1 \"Para 1\" 0 0 0\r\nx\r\n-1 0 \"Para 0\" 0 0 0 255 0 2\r\n");
}

TEST_F(WriterFixture, SelectionScopes)
{
    AddListParagraph();
    doc.AddText("next", 0, 0);
    struct Case {
        const char* name;
        // Text offsets count from 1 and the end is exclusive: 1,2 to 2,3 takes "ne" from "one" and
        // " t" from " two". A part of "next" is written with paragraph -1, but the range 1 to 5
        // covers it all and keeps paragraph 0. The last case ends before it starts.
        int startNo, startOffs, endNo, endOffs;
        const char* expected;
    } cases[] = {
        // The marker is written first and the first selected text continues its paragraph.
        {"inside a list paragraph", 1, 2, 2, 3,
            "-8 1 3\r\n-11 0 1 0 0 0 0 0 1 0\r\n0 1 -1 1 0 0\r\nne\r\n1 1 -1 1 0 0\r\n t\r\n"},
        {"inside one item", 3, 2, 3, 4, "-8 1 3\r\n0 1 -1 0 0 0\r\nex\r\n"},
        {"whole last paragraph", 3, 1, 3, 5, "-8 1 3\r\n0 1 0 0 0 0\r\nnext\r\n"},
        {"empty range", 3, 2, 2, 1, "-8 1 3\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        doc.Select(c.startNo, c.startOffs, c.endNo, c.endOffs);
        EXPECT_EQ(Save(rvfssSelection), c.expected);
    }
}

TEST_F(WriterFixture, SelectionAndPageLeaveOutDocumentRecords)
{
    doc.Flags = rvflSaveStyles;
    doc.RVFOptions = rvfoSaveBack | rvfoSaveLayout | rvfoSaveDocProperties;
    doc.HasProperties = true;
    // CR and LF inside a property are written as the bytes 1 and 2, which keeps the property on
    // one line.
    doc.Properties.Add("Author\r\nline");
    doc.GetDocParameters(true)->Orientation = poLandscape;
    doc.AddText("t", 0, 0);
    TRVBackground background;
    background.Style = bsTiled;
    TRVLayoutInfo layout;
    layout.LeftMargin = 5;
    const std::string whole = Save(rvfssWholeDocument, &layout, &background, qv::clRed);
    // The last header number tells the -9 records apart: 5 for properties, 7 for page parameters,
    // 3 for the layout.
    EXPECT_EQ(whole.substr(0, whole.find("-9 2 0 0 0 0 3")),
        "-8 1 3\r\n-7 0 -1 0 0 0 2 255\r\n-9 1 0 0 0 0 5\r\nAuthor\x01\x02line\r\n-9 1 0 0 0 0 7\r\nOrientation=1\r\n");
    EXPECT_NE(whole.find("-9 2 0 0 0 0 3\r\n\r\n0000000019000000050000"), std::string::npos);
    doc.Select(0, 1, 0, 2);
    const std::string selection = Save(rvfssSelection, &layout, &background, qv::clRed);
    EXPECT_EQ(selection.find("-7 "), std::string::npos);
    // The 0 in the search text matters, because the header line itself ends with "1 3".
    EXPECT_EQ(selection.find(" 0 3\r\n"), std::string::npos);
    const std::string page = Save(rvfssPage, &layout, &background, qv::clRed);
    EXPECT_EQ(page.find(" 0 5\r\n"), std::string::npos);
    EXPECT_EQ(page.find(" 0 7\r\n"), std::string::npos);
}

TEST_F(WriterFixture, PageCutFlagsMarkersAndMarkerReset)
{
    AddListParagraph();
    AddListParagraph();
    auto* second = static_cast<TRVMarkerItemInfo*>(doc.GetItem(3));
    ASSERT_EQ(second->Counter, 2);
    // The page starts inside the second list paragraph and ends inside its text.
    doc.Select(4, 2, 5, 3);
    TRVLayoutInfo layout;
    const std::string page = Save(rvfssPage, &layout);
    // Items 3 to 5 form the second paragraph. Starting at offset 2 of item 4 cuts its beginning
    // and ending at offset 3 of item 5 cuts its end. The list number and level come from marker 3,
    // which lies before the page.
    EXPECT_EQ(layout.FirstParaAborted, 1);
    EXPECT_EQ(layout.LastParaAborted, 1);
    EXPECT_EQ(layout.FirstMarkerListNo, 0);
    EXPECT_EQ(layout.FirstMarkerLevel, 0);
    // The two markers before the page are stored; the page's first text keeps its paragraph.
    EXPECT_NE(page.find("-9 2 0 0 0 0 6\r\n\r\n"), std::string::npos);
    EXPECT_NE(page.find("0 1 1 1 0 0\r\nne\r\n"), std::string::npos) << page;
    // A page that starts at the marker writes it with its counter as start and reset; the
    // marker's own values come back afterwards.
    doc.Select(3, 0, 5, 5);
    const std::string full = Save(rvfssPage, &layout);
    // The last four numbers are list 0, level 0, start 2 and reset 1; the start is the marker's
    // Counter, not its own StartFrom of 1.
    EXPECT_NE(full.find("-11 0 1 0 0 0 0 0 2 1\r\n"), std::string::npos) << full;
    EXPECT_FALSE(second->Reset);
    EXPECT_EQ(second->StartFrom, 1);
}

// A stream that refuses to grow beyond a number of bytes.
class FullStream : public TRVMemoryStream {
public:
    explicit FullStream(std::int64_t limit)
        : m_limit(limit)
    {
    }
    std::int64_t Write(const void* buffer, std::int64_t count) override
    {
        // The check comes before anything is stored, so a refused write adds no bytes, not even
        // those that would still fit.
        if (GetPosition() + count > m_limit)
            throw EStreamError("Stream write error");
        return TRVMemoryStream::Write(buffer, count);
    }

private:
    std::int64_t m_limit;
};

TEST_F(WriterFixture, AFailedPageSaveRestoresTheMarker)
{
    AddListParagraph();
    AddListParagraph();
    auto* second = static_cast<TRVMarkerItemInfo*>(doc.GetItem(3));
    doc.Select(3, 0, 5, 5);
    // The stream fills up while the marker's record (with its page values) is written.
    TRVLayoutInfo layout;
    TRVMemoryStream whole;
    ASSERT_TRUE(doc.WriteRVF(whole, rvfssPage, qv::clNone, nullptr, &layout));
    // A complete save first finds where the marker's record begins. With room for 5 more bytes,
    // everything before the record fits and the record's first write is refused whole, so the
    // final size equals markerAt.
    const std::int64_t markerAt = static_cast<std::int64_t>(StreamText(whole).find("-11 "));
    FullStream stream(markerAt + 5);
    EXPECT_FALSE(doc.WriteRVF(stream, rvfssPage, qv::clNone, nullptr, &layout));
    EXPECT_FALSE(second->Reset);
    EXPECT_EQ(second->StartFrom, 1);
    EXPECT_EQ(stream.GetSize(), markerAt) << "the bytes written before the failure stay";
}

TEST_F(WriterFixture, TrailingCheckpointFollowsTheLastItem)
{
    doc.AddText("end", 0, 0);
    doc.AddCheckpoint("tail", false);
    EXPECT_EQ(Save(), "-8 1 3\r\n0 1 0 0 0 0\r\nend\r\n-2 1 0 0 0 0 0 0\r\ntail\r\n");
    // Offset 3 lies before the "d", so the selection stops short of the end that the checkpoint
    // follows.
    doc.Select(0, 1, 0, 3);
    EXPECT_EQ(Save(rvfssSelection).find("tail"), std::string::npos);
}

// A control whose body cannot be written.
class FailingControl : public TRVControl {
public:
    std::string ClassName() const override { return "TFailing"; }
    int Left() const override { return 0; }
    int Top() const override { return 0; }
    int Width() const override { return 10; }
    int Height() const override { return 10; }
    void SetLeft(int) override { }
    void SetTop(int) override { }
    void SetWidth(int) override { }
    void SetHeight(int) override { }
    bool Visible() const override { return true; }
    void SetVisible(bool) override { }
    void* Parent() const override { return nullptr; }
    void SetParent(void*) override { }
    std::string SaveToBytes() const override { throw EStreamError("disk full"); }
    void LoadFromBytes(std::string_view) override { }
    void PaintTo(qv::Canvas&, int, int) const override { }
};

TEST_F(WriterFixture, ANoteThatCannotBeWrittenFailsTheSave)
{
    doc.RVFOptions = rvfoSaveControlsBody;
    doc.AddText("before", 0, 0);
    auto note = std::make_unique<TRVFootnoteItemInfo>(&doc, 0, 1, false);
    // The control sits in the note's own document, so the error arises while that nested document
    // is saved and has to reach the outer save's result.
    note->Document->AddItem("c", std::make_unique<TRVControlItemInfo>(note->Document.get(),
                                      std::make_unique<FailingControl>(), rvvaBaseline));
    doc.AddItem("", std::move(note));
    TRVMemoryStream stream;
    EXPECT_FALSE(doc.SaveRVFToStream(stream, false, qv::clNone));
    EXPECT_EQ(StreamText(stream).substr(0, 22), "-8 1 3\r\n0 1 0 0 0 0\r\nb") << "the bytes written stay";
}

TEST_F(WriterFixture, BackgroundWithPicture)
{
    doc.RVFOptions = rvfoSaveBack;
    doc.AddText("t", 0, 0);
    TRVBackground background;
    background.Style = bsCentered;
    background.AssignImage(std::make_unique<TRVBitmapGraphic>(qv::Bitmap(2, 2)));
    const std::string bytes = background.Image->SaveToBytes();
    // The three lines before the picture take 8 + 18 + 9 = 35 bytes, so 25 of its hexadecimal
    // digits are compared.
    EXPECT_EQ(Save(rvfssWholeDocument, nullptr, &background, 5).substr(0, 60),
        ("-8 1 3\r\n-7 2 0 0 0 0 4 5\r\nTBitmap\r\n" + RVFStringToHex(bytes)).substr(0, 60));
    doc.RVFOptions |= rvfoSaveBinary;
    const std::string binary = Save(rvfssWholeDocument, nullptr, &background, 5);
    EXPECT_EQ(binary.substr(0, 35), "-8 1 3\r\n-7 2 0 0 2 0 4 5\r\nTBitmap\r\n");
    // A four-byte little-endian length precedes the data, which starts at 39. Filling in just the
    // lowest byte requires a picture of fewer than 256 bytes.
    EXPECT_EQ(binary.substr(35, 4), std::string({char(bytes.size()), 0, 0, 0}));
    EXPECT_EQ(binary.substr(39, bytes.size()), bytes);
}

} // namespace
