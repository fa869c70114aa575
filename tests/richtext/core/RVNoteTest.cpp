// Footnotes, endnotes, note references and sub-documents.
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/io/RVRTFWriter.h"
#include "RVDocTestSupport.h"
#include "RVTestSupport.h"

#include "platform/RecordingCanvas.h"

#include <gtest/gtest.h>

namespace {

// Gives each test its own document and style sheet. The sheet is declared before the document,
// which keeps a plain pointer to it, so it is made earlier and destroyed later. Notes added
// through AddNote belong to the document, and the pointers it returns are valid while the note
// stays there.
struct NoteFixture : ::testing::Test {
    FixedLabelMetrics metrics;
    std::unique_ptr<TRVStyle> style = MakeStyleSheet();
    TestDoc doc{style.get()};

    template <class Note>
    Note* AddNote(const std::string& noteText)
    {
        auto note = std::make_unique<Note>(&doc, 0, 1, false);
        note->Document->AddText(noteText, 1, 0);
        // The pointer has to be taken before the note is moved into the document.
        Note* raw = note.get();
        // A paragraph number of -1 makes the note go on in the paragraph before it.
        note->ParaNo = -1;
        doc.AddItem("", std::move(note));
        // Enters the note in the document's list of numbered items, which gives it its number; it
        // needs the item's index, so it comes after the insertion.
        doc.AddSeqInList(doc.GetItemCount() - 1);
        return raw;
    }
};

// Writes a note's document as RVF text, so two notes can be compared by content and formatting in
// a single check.
std::string RVFOf(TRVSubData& data)
{
    TRVMemoryStream stream;
    data.SaveToRVFStream(stream);
    return StreamText(stream);
}

} // namespace

TEST_F(NoteFixture, FootnotesAndEndnotesAreNumberedApart)
{
    doc.AddText("text", 0, 0);
    auto* f1 = AddNote<TRVFootnoteItemInfo>("first");
    auto* e1 = AddNote<TRVEndnoteItemInfo>("end");
    auto* f2 = AddNote<TRVFootnoteItemInfo>("second");
    EXPECT_EQ(f1->Text, "1");
    // The endnote lies between the two footnotes but does not use up one of their numbers; it has
    // its own count, shown in Roman numerals.
    EXPECT_EQ(f2->Text, "2");
    EXPECT_EQ(e1->Text, "i");
    // A footnote does not take on another number type by itself: the call leaves it decimal.
    f1->SetNumberType(rvseqUpperRoman);
    EXPECT_EQ(f1->GetNumberType(), rvseqDecimal);
    EXPECT_EQ(GetFirstFootnoteInData(&doc), f1);
    // The search steps over the endnote that lies between them.
    EXPECT_EQ(GetNextFootnote(&doc, f1), f2);
    EXPECT_EQ(GetNextFootnote(&doc, f2), nullptr);
    EXPECT_EQ(GetFirstEndnoteInData(&doc), e1);

    EXPECT_EQ(f1->Document->GetRVStyle(), style.get());
    EXPECT_EQ(f1->Document->GetNoteText(), "1");
    EXPECT_EQ(f1->GetHTMLAnchorName(), "footnote" + std::to_string(f1->IndexInList));
    // The anchor name is built from the index in the list, not from the number shown, which is
    // still "i".
    e1->IndexInList = 3;
    EXPECT_EQ(e1->GetHTMLAnchorName(), "endnote3");
    EXPECT_EQ(f2->GetTextForPrinting(&doc), "4") << "footnotes numbered per page measure as 4";
}

TEST_F(NoteFixture, NoteReferenceShowsItsNotesNumber)
{
    auto* first = AddNote<TRVFootnoteItemInfo>("a");
    auto* second = AddNote<TRVFootnoteItemInfo>("b");
    // The reference is made for the note's inner document, which is how it finds the note whose
    // number it shows.
    auto reference = std::make_unique<TRVNoteReferenceItemInfo>(second->Document.get(), 0);
    TRVNoteReferenceItemInfo* ref = reference.get();
    reference->ParaNo = -1;
    second->Document->AddItem("", std::move(reference));
    EXPECT_EQ(ref->Text, "2");
    // A new footnote before both renumbers them; the reference follows at its next formatting.
    auto early = std::make_unique<TRVFootnoteItemInfo>(&doc, 0, 1, false);
    early->ParaNo = 0;
    // Inserting straight into the entries bypasses AddItem, so the note is not numbered until
    // AddSeqInList is called with its index. That call also moves the later notes on from 1 and 2
    // to 2 and 3.
    doc.Items().Entries.insert(doc.Items().Entries.begin(), TRVItemEntry{"", std::move(early)});
    doc.AddSeqInList(0);
    EXPECT_EQ(first->Text, "2");
    EXPECT_EQ(second->Text, "3");
    qv::FixedFontMetrics fixed;
    qv::RecordingCanvas canvas(fixed, 100, 100);
    TRVDrawLineInfo piece;
    int extra = 0;
    // Formatting is what fetches the number anew; the reference's text goes from "2" to "3" here.
    ref->AdjustToDocWidth(100, piece, nullptr, canvas, *second->Document, false, extra, false, false);
    EXPECT_EQ(ref->Text, "3");
    EXPECT_EQ(ref->GetDisplayText(second->Document.get(), nullptr), "3");
}

TEST_F(NoteFixture, NoteForms)
{
    auto* foot = AddNote<TRVFootnoteItemInfo>("foot");
    auto* end = AddNote<TRVEndnoteItemInfo>("end");
    // The note's text is written with the tables of the write it belongs to.
    TRVRTFFontTable fonts;
    fonts.AddUnique("Arial", 1);
    // Every text style is mapped to entry 0 of the font table, which gives the \\f0 in the
    // expected body.
    const TRVIntegerList styleToFont = TRVIntegerList::CreateFilled(style->TextStyles().Count(), 0);
    TRVColorList colors;
    TRVIntegerList overrides;
    doc.MakeRTFTables(colors, overrides, true);
    TRVRTFSaveContext tables;
    tables.FontTable = &fonts;
    tables.StyleToFont = &styleToFont;
    tables.ColorList = &colors;
    const std::string body = "\r\n\\pard\\fi0\\li0\\ql\\ri0\\sb0\\sa0\\itap0 \\plain \\f0\\rtlch\\afs20\\ltrch\\fs20 ";
    TRVMemoryStream rtf;
    foot->SaveRTF(rtf, doc, 0, tables);
    // A note states how many fallback characters follow its \\u characters: readers start notes
    // with one.
    EXPECT_EQ(StreamText(rtf), "\\chftn{\\footnote \\uc0 " + body + "foot}");
    TRVMemoryStream endRtf;
    // The level differs from that of the footnote above, yet the note's text comes out in the same
    // form.
    tables.Level = 2;
    end->SaveRTF(endRtf, doc, 1, tables);
    // RTF has no separate word for endnotes: they are footnotes marked with \\ftnalt.
    EXPECT_EQ(StreamText(endRtf), "\\chftn{\\footnote\\ftnalt \\uc0 " + body + "end}");
    TRVMemoryStream html;
    foot->SaveToHTML(html, doc, 0, "", {});
    EXPECT_EQ(StreamText(html), "<a href=\"#footnote0\">1</a>");
}

TEST_F(NoteFixture, NotesTravelThroughRVF)
{
    // The style has to be Unicode before the text is added, because the check after reading
    // expects a Unicode item.
    style->TextStyles()[2].Unicode = true;
    doc.AddText("before", 0, 0);
    auto* note = AddNote<TRVFootnoteItemInfo>("note text");
    note->Document->AddTextW(Raw(u"\u010C"), 2, 0);
    for (TRVFOptions options : {TRVFOptions(0), rvfoSaveBinary}) {
        SCOPED_TRACE(options);
        doc.RVFOptions = options;
        const std::string noteRVF = RVFOf(*note->Document);
        TRVMemoryStream stream;
        ASSERT_TRUE(doc.SaveRVFToStream(stream, false, qv::clNone));
        const std::string text = StreamText(stream);
        // The two passes differ in one header field, 2 for binary data and 0 for text, while the
        // content read back must be the same.
        const std::string header = std::string("-203 8 -1 1 ") + (options ? "2" : "0") + " 0 0\r\n";
        EXPECT_NE(text.find(header), std::string::npos) << text;
        TestDoc copy(style.get());
        copy.RVFOptions = options;
        stream.SetPosition(0);
        int index = 0;
        ASSERT_TRUE(copy.InsertRVFFromStream(stream, index));
        ASSERT_EQ(copy.GetItemCount(), 2);
        auto* read = dynamic_cast<TRVFootnoteItemInfo*>(copy.GetItem(1));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Text, "1");
        // Compares the inner documents as a whole, both written with the same options.
        EXPECT_EQ(RVFOf(*read->Document), noteRVF);
        EXPECT_TRUE(read->Document->GetItem(1)->IsUnicode());
        // The note read must belong to the document it was read into, not to the one it was saved
        // from.
        EXPECT_EQ(read->Document->MainDocument, &copy);
    }
    // The line ZZ is not hexadecimal, and the insertion reports failure.
    const std::string bad = "-8 1 3\r\n-203 8 0 0 0 0 0\r\n0\r\n0\r\n0\r\nno-protect\r\n0\r\n1\r\n\r\nZZ\r\n";
    TRVMemoryStream stream;
    stream.WriteString(bad);
    stream.SetPosition(0);
    TestDoc copy(style.get());
    int index = 0;
    EXPECT_FALSE(copy.InsertRVFFromStream(stream, index));
}

TEST_F(NoteFixture, CopyingANoteCopiesItsText)
{
    auto* note = AddNote<TRVFootnoteItemInfo>("original");
    note->Document->AddText("more", 0, -1);
    auto copy = CloneItem(*note, &doc, false);
    // The source here is itself a copy that was not added to a document, so the note's text must
    // be copied from such a note too.
    auto copyOfCopy = CloneItem(*copy, &doc, false);
    auto& first = *static_cast<TRVFootnoteItemInfo&>(*copy).Document;
    auto& second = *static_cast<TRVFootnoteItemInfo&>(*copyOfCopy).Document;
    EXPECT_EQ(first.GetItemCount(), 2);
    EXPECT_EQ(first.GetItemTextRaw(1), "more");
    EXPECT_EQ(RVFOf(first), RVFOf(*note->Document));
    EXPECT_EQ(RVFOf(second), RVFOf(first));
}

TEST_F(NoteFixture, ListsInsideANoteAreNumberedWithinTheNote)
{
    TRVListInfo& list = style->ListStyles().Add();
    TRVListLevel& level = list.Levels.Add();
    level.ListType = rvlstDecimal;
    level.FormatString = "%0:s.";
    // Two numbered paragraphs in the main text: had the note shared their marker list, its own
    // marker would read "3.".
    for (int i = 0; i < 2; ++i) {
        doc.AddText("main", 0, 0);
        doc.SetListMarker(doc.GetItemCount() - 1, 0, 0, 1, 0, false);
    }
    auto* note = AddNote<TRVFootnoteItemInfo>("item");
    // The marker goes in at index 0 and pushes the note's text to index 1, where the last check
    // looks for it.
    note->Document->SetListMarker(0, 0, 0, 1, 0, false);
    auto* marker = dynamic_cast<TRVMarkerItemInfo*>(note->Document->GetItem(0));
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->DisplayString, "1.");
    EXPECT_EQ(doc.GetMarkers(false)->Count(), 2);
    EXPECT_EQ(note->Document->GetMarkers(false)->Count(), 1);

    int styles = 0;
    doc.EnumItems([](TCustomRVData&, int, int& n, std::intptr_t, bool&) { ++n; }, styles, 0);
    // The count covers the main document's own five items; the two items inside the note are not
    // visited.
    EXPECT_EQ(styles, doc.GetItemCount());
    // With its standard mark gone, style 3 can be deleted as unused. What remains is style 0, used
    // by the main text, and style 1, which is found in use inside the note.
    style->TextStyles()[3].SetStandard(false);
    doc.DeleteUnusedStyles(true, false, false);
    EXPECT_EQ(style->TextStyles().Count(), 2) << "the note's text keeps style 1";
    EXPECT_EQ(note->Document->GetItem(1)->StyleNo, 1);
}
