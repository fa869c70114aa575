// Labels and numbered sequences: measuring and drawing, RVF, HTML and RTF forms, numbering by
// name without regard to case, number types and format strings.
#include "richtext/core/RVLabelItem.h"
#include "richtext/core/RVSeqItem.h"
#include "RVDocTestSupport.h"

#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

namespace {

// The metrics object is not used by name, so whatever it does happens through its lifetime. It
// stands first to be in place before the style and the document and to outlast them. The style
// precedes the document, which points to it.
struct LabelFixture : ::testing::Test {
    FixedLabelMetrics metrics;
    std::unique_ptr<TRVStyle> style = MakeStyleSheet();
    TestDoc doc{style.get()};

    // Adding the item does not number it; AddSeqInList does, and needs the index of the item just
    // appended. The pointer returned belongs to the document and is valid until that item is
    // deleted.
    TRVSeqItemInfo* AddSeq(const std::string& name, TRVSeqType type = rvseqDecimal, bool reset = false,
        int startFrom = 0)
    {
        auto item = std::make_unique<TRVSeqItemInfo>(&doc, name, type, 0, startFrom, reset);
        TRVSeqItemInfo* raw = item.get();
        item->ParaNo = 0;
        doc.AddItem("", std::move(item));
        doc.AddSeqInList(doc.GetItemCount() - 1);
        return raw;
    }

    std::string Save(const std::function<void(TStream&)>& write)
    {
        TRVMemoryStream stream;
        write(stream);
        return StreamText(stream);
    }
};

} // namespace

TEST_F(LabelFixture, MeasuresAndAlignsWithinItsMinimumWidth)
{
    TRVLabelItemInfo label(&doc, 0, "abcd");
    const int textWidth = label.MeasuredWidth();
    // Guards the alignment check below, which would prove little if the text had no width.
    ASSERT_GT(textWidth, 0);
    label.SetMinWidth(80);
    EXPECT_EQ(label.GetWidth(style.get()), 80);
    EXPECT_EQ(label.GetMinWidth(nullptr, nullptr, &doc), 80);
    label.SetAlignment(rvlaRight);
    qv::RecordingCanvas canvas;
    TRVDrawLineInfo piece;
    // Right alignment places the text at the left edge plus the minimum width less the text width,
    // that is 10 + 80 - textWidth.
    label.Paint(10, 5, canvas, 0, *style, piece);
    const auto lines = canvas.Lines("TextOut");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("TextOut " + std::to_string(10 + 80 - textWidth) + ",5 ", 0), 0u) << lines[0];

    TRVLabelItemInfo orphan(nullptr, 0, "text");
    EXPECT_EQ(orphan.GetWidth(style.get()), 0) << "a label without a document is not measured";
}

TEST_F(LabelFixture, CursorJumpAndForms)
{
    // The link property belongs to the text style, so this change alone makes a label of style 1 a
    // hyperlink.
    style->TextStyles()[1].Jump = true;
    TRVLabelItemInfo label(&doc, 1, "<a&b>");
    label.Cursor = 5;
    EXPECT_TRUE(label.MouseMove(0, 0, 0, 0, &doc));
    EXPECT_EQ(doc.Cursor, 5);
    EXPECT_TRUE(label.GetBoolValueEx(2, style.get()));
    label.JumpIndex = 2;
    // The jump reported is 10 + 2 = 12.
    doc.FirstJumpNo = 10;
    label.Execute(&doc);
    EXPECT_EQ(doc.Jumps, std::vector<int>{12});
    // HTML needs these characters escaped; in RTF they have no special meaning and go out as they
    // are.
    EXPECT_EQ(Save([&](TStream& s) { label.SaveToHTML(s, doc, 0, "", {}); }), "&lt;a&amp;b&gt;");
    EXPECT_EQ(Save([&](TStream& s) { label.SaveRTF(s, doc, 0, {}); }), "<a&b>");
    EXPECT_EQ(label.AsText(0, &doc, "", false, false), "<a&b>");
    label.ProtectTextStyleNo = true;
    EXPECT_FALSE(label.GetBoolValue(12));
}

TEST_F(LabelFixture, LabelRVF)
{
    auto label = std::make_unique<TRVLabelItemInfo>(&doc, 2, "Text");
    label->SetMinWidth(80);
    label->Alignment = rvlaRight;
    label->ParaNo = 0;
    doc.AddItem("name", std::move(label));
    TRVMemoryStream stream;
    doc.SaveRVFToStream(stream, false, qv::clNone);
    // The six lines are text, text style, minimum width, alignment, protection and item name.
    // Unlike in a picture record, the name comes last.
    EXPECT_EQ(StreamText(stream), "-8 1 3\r\n-200 6 0 0 0 0 0\r\nText\r\n2\r\n80\r\n1\r\nno-protect\r\nname\r\n");
    TestDoc copy(style.get());
    stream.SetPosition(0);
    int index = 0;
    ASSERT_TRUE(copy.InsertRVFFromStream(stream, index));
    auto* read = dynamic_cast<TRVLabelItemInfo*>(copy.GetItem(0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Text, "Text");
    EXPECT_EQ(read->TextStyleNo, 2);
    EXPECT_EQ(read->GetMinWidthValue(), 80);
    EXPECT_EQ(read->RVData, &copy);

    TRVLabelItemInfo lines(&doc);
    std::string name;
    TRVFReadLineState state;
    EXPECT_TRUE(lines.ReadRVFLine("Protect", &doc, 0, 4, 6, name, state));
    EXPECT_FALSE(lines.ProtectTextStyleNo) << "only \"protect\" protects";
    EXPECT_TRUE(lines.ReadRVFLine("protect", &doc, 0, 4, 6, name, state));
    EXPECT_TRUE(lines.ProtectTextStyleNo);
    // Bad values stop the reading: "8O" ends in a letter and is no width, and 7 is no known
    // alignment.
    EXPECT_FALSE(lines.ReadRVFLine("8O", &doc, 0, 2, 6, name, state));
    EXPECT_FALSE(lines.ReadRVFLine("7", &doc, 0, 3, 6, name, state));
}

TEST_F(LabelFixture, SequencesAreNumberedByNameWithoutCase)
{
    TRVSeqItemInfo* a = AddSeq("Figure");
    // A sequence of another name between two figures must not raise their number.
    AddSeq("table");
    TRVSeqItemInfo* b = AddSeq("figure");
    TRVSeqItemInfo* c = AddSeq("FIGURE");
    EXPECT_EQ(a->Text, "1");
    EXPECT_EQ(b->Text, "2");
    EXPECT_EQ(c->Text, "3");

    // A reset starts this sequence at 10, and later items of the same name go on with 11 and 12
    // although another name stands between them.
    TRVSeqItemInfo* ten = AddSeq("eq", rvseqDecimal, true, 10);
    AddSeq("other");
    TRVSeqItemInfo* eleven = AddSeq("EQ");
    TRVSeqItemInfo* twelve = AddSeq("eq");
    EXPECT_EQ(ten->Text, "10");
    EXPECT_EQ(eleven->Text, "11");
    EXPECT_EQ(twelve->Text, "12");

    // Deletes the first item, so the pointer to it must not be used from here on. The remaining
    // figures are renumbered from 1.
    doc.DeleteItems(0, 1);
    EXPECT_EQ(b->Text, "1");
    EXPECT_EQ(c->Text, "2");
    std::vector<std::string> names{"FIGURE", "table"};
    // Names are compared without case here too. After the deletion the last figure stands at index
    // 2, behind the table at 0 and the other figure at 1.
    EXPECT_EQ(doc.FindLastSeqOfNames(-1, names), 2);
    doc.Clear();
    // Once no items are left the list itself is gone, and asking without creating it gives null.
    EXPECT_EQ(doc.GetSeqList(false), nullptr);
}

TEST_F(LabelFixture, NumberTypesAndFormats)
{
    // Letters go on after Z with two of them, so 27 gives AA, and Roman numerals have no zero, so
    // 0 gives a question mark. A format may hold one plain %s, or none as in "100%%". Other forms,
    // such as %d, two %s or a huge width, are not used for formatting and leave the bare number.
    const struct {
        TRVSeqType type;
        int counter;
        const char* format;
        const char* text;
    } cases[] = {
        {rvseqUpperAlpha, 27, "", "AA"},
        {rvseqLowerAlpha, 1, "", "a"},
        {rvseqLowerRoman, 14, "", "xiv"},
        {rvseqUpperRoman, 0, "", "?"},
        {rvseqDecimal, 3, "(%s)", "(3)"},
        {rvseqDecimal, 3, "%d", "3"},
        {rvseqDecimal, 3, "%s%s", "3"},
        {rvseqDecimal, 3, "%-99999999s", "3"},
        {rvseqDecimal, 3, "100%%", "100%"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        TRVSeqItemInfo item(&doc, "n", c.type, 0, 0, false);
        item.FormatString = c.format;
        // The counter is set by hand as the item is in no document list, so the text must be
        // refreshed explicitly.
        item.Counter = c.counter;
        item.UpdateSeqText();
        EXPECT_EQ(item.Text, c.text);
    }
    TRVSeqItemInfo unnamed(&doc, "", rvseqDecimal, 0, 0, false);
    EXPECT_EQ(unnamed.SeqName, "tzozariza");
}

TEST_F(LabelFixture, SequenceRTFAndRVF)
{
    TRVSeqItemInfo* fig = AddSeq("fig", rvseqUpperRoman, true, 5);
    ASSERT_EQ(fig->Text, "V");
    // The Roman type becomes a ROMAN switch and the reset an r switch with the start value 5. The
    // field result carries the current text for readers that do not update fields.
    EXPECT_EQ(Save([&](TStream& s) { fig->SaveRTF(s, doc, 0, {}); }),
        "{\\field{\\*\\fldinst {SEQ fig \\\\* ROMAN \\\\r 5 \\\\* MERGEFORMAT }}{\\fldrslt {V}}}");
    fig->FormatString = "(%s)";
    TRVMemoryStream stream;
    doc.SaveRVFToStream(stream, false, qv::clNone);
    // Ten lines: name, type, reset, start value, four label lines ending with the protection, an
    // empty item name and the format. The number itself is not stored.
    EXPECT_EQ(StreamText(stream),
        "-8 1 3\r\n-202 10 0 0 0 0 0\r\nfig\r\n4\r\n1\r\n5\r\n0\r\n0\r\n0\r\nno-protect\r\n\r\n(%s)\r\n");
    TestDoc copy(style.get());
    stream.SetPosition(0);
    int index = 0;
    ASSERT_TRUE(copy.InsertRVFFromStream(stream, index));
    auto* read = dynamic_cast<TRVSeqItemInfo*>(copy.GetItem(0));
    ASSERT_NE(read, nullptr);
    // The text is worked out again from start value, type and format when the item enters the
    // document.
    EXPECT_EQ(read->Text, "(V)") << "numbered when inserted";
    EXPECT_EQ(read->GetNumberType(), rvseqUpperRoman);

    TRVSeqItemInfo lines(&doc);
    std::string name;
    TRVFReadLineState state;
    EXPECT_FALSE(lines.ReadRVFLine("x", &doc, 0, 1, 10, name, state));
    EXPECT_FALSE(lines.ReadRVFLine("", &doc, 0, 3, 10, name, state));
    EXPECT_TRUE(lines.ReadRVFLine("yes", &doc, 0, 2, 10, name, state));
    EXPECT_TRUE(lines.Reset);
}

TEST_F(LabelFixture, ASequenceOfAnUnknownNumberTypeLoadsWithEmptyTextAndKeepsItsType)
{
    // A sequence item with its format string, then a text item.
    const struct {
        const char* type;
        const char* format;
        const char* text;
    } cases[] = {
        {"5", "", ""},
        {"7", "(%s)", "()"},
        {"-1", "", ""},
        {"255", "", ""},
        {"100000", "(%s)", "()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The text item after the sequence shows that the reader consumed exactly the ten lines of
        // the record and stayed in step.
        const std::string rvf = std::string("-8 1 3\r\n-202 10 0 0 0 0 0\r\nfig\r\n") + c.type
            + "\r\n1\r\n5\r\n0\r\n0\r\n0\r\nno-protect\r\n\r\n" + c.format + "\r\n0 1 0 0 0 0\r\nafter\r\n";
        TRVMemoryStream stream;
        stream.WriteString(rvf);
        stream.SetPosition(0);
        TestDoc read(style.get());
        int index = 0;
        ASSERT_TRUE(read.InsertRVFFromStream(stream, index));
        ASSERT_EQ(read.GetItemCount(), 2);
        auto* seq = dynamic_cast<TRVSeqItemInfo*>(read.GetItem(0));
        ASSERT_NE(seq, nullptr);
        // An unknown type yields an empty number, which is still put into the format: "(%s)" gives
        // "()".
        EXPECT_EQ(seq->Text, c.text);
        EXPECT_EQ(read.GetItemTextA(1), "after");
        TRVMemoryStream saved;
        read.SaveRVFToStream(saved, false, qv::clNone);
        // The type must come back as it was read, even -1 or 100000; forcing it into the known
        // range would change the document on saving.
        EXPECT_EQ(StreamText(saved), rvf);
    }
}
