// Footnotes on the pages of their references, numbered per page, and endnotes after the text on
// the test printer at 600 pixels per inch with fixed metrics (a line is 100 pixels, a page ten).
#include "RVPrintTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using NotePageStarts = std::vector<std::string>;
using Texts = std::vector<std::string>;

// The lines drawn on a recorded page from LineTo (the note separators).
std::vector<std::string> Separators(const std::vector<std::string>& page) { return PageLines(page, "LineTo"); }

} // namespace

TEST(PrintFootnotes, NoteGoesToThePageOfItsReference)
{
    PrintFixture f;
    f.AddLines(9);
    f.Doc().AddText("ref", 0, 0);
    f.AddNote<TRVFootnoteItemInfo>(1);
    f.AddLines(2, 9);
    // The last line of page 1 would leave no room for its note and the separator: it moves on.
    EXPECT_EQ(f.Print->FormatPages(), 2);
    EXPECT_EQ(f.PageStarts(), (NotePageStarts{"0.0", "9.0"}));
    EXPECT_EQ(f.Data().Pages.Items(0).PageFootnotes, nullptr);
    ASSERT_NE(f.Data().Pages.Items(1).PageFootnotes, nullptr);
    EXPECT_EQ(f.Data().Pages.Items(1).PageFootnotes->Count(), 1);
    f.Print->Print("notes", 1, false);
    EXPECT_EQ(f.PrintedTexts()[1], (Texts{"ref", "1", "line9", "line10", "n0"}));
    // The note stands above the bottom edge, under a separator of a third of the width.
    const auto& page = f.Printer.Jobs.back().Pages[1];
    EXPECT_EQ(PageLines(page, "TextOut").back(), "TextOut 0,900 \"n0\"");
    EXPECT_EQ(Separators(page), (std::vector<std::string>{"LineTo 566,850"}));
    EXPECT_TRUE(Separators(f.Printer.Jobs.back().Pages[0]).empty());
}

TEST(PrintFootnotes, NotesTallerThanTheRoomBelowTheTextMoveDown)
{
    PrintFixture f;
    f.Doc().AddText("ref", 0, 0);
    f.AddNote<TRVFootnoteItemInfo>(9);
    f.AddLines(3);
    EXPECT_EQ(f.Print->FormatPages(), 2);
    EXPECT_EQ(f.PageStarts(), (NotePageStarts{"0.0", "2.0"}));
    // Nine lines of note and the separator leave no room: the line stays, its note begins one
    // separator below it and runs past the bottom margin.
    const TRVFootnoteRefList& notes = *f.Data().Pages.Items(0).PageFootnotes;
    EXPECT_EQ(notes[0]->Top, 200);
    EXPECT_EQ(f.Print->TextEnd, 300);
    EXPECT_EQ(f.Print->LastPageEnd, 0) << "no notes on the last page";
}

TEST(PrintFootnotes, PageResetNumbersEveryPageFromOne)
{
    PrintFixture f;
    f.Style->FootnotePageReset = true;
    f.Style->FootnoteNumbering = rvseqLowerRoman;
    f.Doc().AddText("a", 0, 0);
    TRVFootnoteItemInfo* first = f.AddNote<TRVFootnoteItemInfo>(1);
    first->Document->AddItem("", std::make_unique<TRVNoteReferenceItemInfo>(first->Document.get(), 0));
    f.AddLines(9);
    f.Doc().AddText("b", 0, 0);
    TRVFootnoteItemInfo* second = f.AddNote<TRVFootnoteItemInfo>(1);
    second->Document->AddItem("", std::make_unique<TRVNoteReferenceItemInfo>(second->Document.get(), 0));
    EXPECT_EQ(second->Text, "ii");
    EXPECT_EQ(f.Print->FormatPages(), 2);
    f.Print->Print("reset", 1, false);
    const auto texts = f.PrintedTexts();
    // Each page's note is its first: both show "i" at the reference and in the note.
    EXPECT_EQ(texts[0].front(), "a");
    EXPECT_EQ(texts[0][1], "i");
    const auto b = std::find(texts[1].begin(), texts[1].end(), "b");
    ASSERT_NE(b, texts[1].end());
    EXPECT_EQ(*(b + 1), "i");
    EXPECT_EQ(std::count(texts[1].begin(), texts[1].end(), "ii"), 0);
    EXPECT_EQ(std::count(texts[1].begin(), texts[1].end(), "i"), 2);
    // The reference was measured as "iv" while the lines were made, then as "i".
    EXPECT_EQ(f.Data().DrawItems.GetItem(1)->Width, 50);
}

TEST(PrintEndnotes, ShortNotesFollowTheText)
{
    PrintFixture f;
    f.AddLines(3);
    f.AddNote<TRVEndnoteItemInfo>(1, "e");
    f.AddNote<TRVEndnoteItemInfo>(1, "f");
    EXPECT_EQ(f.Print->FormatPages(), 1);
    EXPECT_EQ(f.Print->GetPagesCount(), 1);
    ASSERT_NE(f.Print->Printable().EndnoteList, nullptr);
    EXPECT_EQ(f.Print->Printable().EndnoteList->Pages.size(), 1u);
    f.Print->Print("endnotes", 1, false);
    const auto& page = f.Printer.Jobs.back().Pages[0];
    // One short separator; the second note right below the first.
    EXPECT_EQ(Separators(page), (std::vector<std::string>{"LineTo 566,350"}));
    const auto lines = PageLines(page, "TextOut");
    EXPECT_EQ(lines[lines.size() - 2], "TextOut 0,400 \"e0\"");
    EXPECT_EQ(lines.back(), "TextOut 0,500 \"f0\"");
    EXPECT_EQ(f.Print->TextEnd, 600);
    EXPECT_EQ(f.Print->LastPageEnd, 600);
}

TEST(PrintEndnotes, NoteThatDoesNotFitStartsANewPage)
{
    PrintFixture f;
    f.AddLines(9);
    f.AddNote<TRVEndnoteItemInfo>(1, "e");
    EXPECT_EQ(f.Print->FormatPages(), 2);
    const auto& records = f.Print->Printable().EndnoteList->Pages;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].Index, -1);
    EXPECT_EQ(records[1].Index, 0);
    f.Print->Print("new page", 1, false);
    const auto& pages = f.Printer.Jobs.back().Pages;
    EXPECT_TRUE(Separators(pages[0]).empty());
    // A full-width separator, the note one separator height down.
    EXPECT_EQ(Separators(pages[1]), (std::vector<std::string>{"LineTo 1900,50"}));
    EXPECT_EQ(PageLines(pages[1], "TextOut"), (std::vector<std::string>{"TextOut 0,100 \"e0\""}));
}

TEST(PrintEndnotes, LongNoteContinuesOnTheNextPage)
{
    PrintFixture f;
    f.AddLines(3);
    f.AddNote<TRVEndnoteItemInfo>(15, "e");
    EXPECT_EQ(f.Print->FormatPages(), 2);
    const auto& records = f.Print->Printable().EndnoteList->Pages;
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1].Page, 2);
    f.Print->Print("continued", 1, false);
    const auto texts = f.PrintedTexts();
    // The text with the note's number, six lines of the note under it and the separator, the
    // other nine on page 2.
    EXPECT_EQ(texts[0].size(), 3u + 1u + 6u);
    EXPECT_EQ(texts[1].front(), "e6");
    EXPECT_EQ(texts[1].size(), 9u);
    EXPECT_EQ(Separators(f.Printer.Jobs.back().Pages[1]), (std::vector<std::string>{"LineTo 1900,50"}));
}

TEST(PrintEndnotes, PageEndKeepsTheItemsOfALineTogether)
{
    // An endnote on pages of its own: a two-line paragraph kept with the next, whose second line
    // holds two items, before a kept-together paragraph taller than a page. Its pages end at line
    // starts, never between the two items of one line (one word; the other words end with a
    // blank, which the wrap after them drops).
    PrintFixture f;
    f.AddLines(9);
    auto note = std::make_unique<TRVEndnoteItemInfo>(&f.Doc(), 0, 1, false);
    TCustomRVData& text = *note->Document;
    text.AddText("a0" + std::string(36, 'x') + " ", 0, 2);
    text.AddText(std::string(20, 'b'), 0, -1);
    text.AddText(std::string(10, 'c'), 0, -1);
    for (int i = 0; i < 12; ++i)
        text.AddText("k" + std::to_string(i) + std::string(36, 'x') + (i < 11 ? " " : ""), 0, i == 0 ? 1 : -1);
    note->ParaNo = -1;
    f.Doc().AddItem("", std::move(note));
    f.Doc().AddSeqInList(f.Doc().GetItemCount() - 1);
    ASSERT_GE(f.Print->FormatPages(), 3);
    f.Print->Print("kept lines", 1, false);
    int pagesWithTheLine = 0;
    for (const Texts& page : f.PrintedTexts()) {
        const bool b = std::find(page.begin(), page.end(), std::string(20, 'b')) != page.end();
        const bool c = std::find(page.begin(), page.end(), std::string(10, 'c')) != page.end();
        EXPECT_EQ(b, c);
        pagesWithTheLine += b;
    }
    EXPECT_EQ(pagesWithTheLine, 1);
}

TEST(PrintEndnotes, KeptTogetherNoteTallerThanAPageFillsItsPages)
{
    // Twelve lines kept together never fit: on a page of its own (nine lines under the separator)
    // the note is cut where it stops fitting.
    PrintFixture f;
    f.AddLines(3);
    auto note = std::make_unique<TRVEndnoteItemInfo>(&f.Doc(), 0, 1, false);
    for (int i = 0; i < 12; ++i)
        note->Document->AddText("k" + std::to_string(i), 0, i == 0 ? 1 : -1);
    for (int i = 1; i < 12; ++i)
        note->Document->GetItem(i)->ItemOptions = rvioBR;
    note->ParaNo = -1;
    f.Doc().AddItem("", std::move(note));
    f.Doc().AddSeqInList(f.Doc().GetItemCount() - 1);
    EXPECT_EQ(f.Print->FormatPages(), 3);
    f.Print->Print("tall note", 1, false);
    const auto texts = f.PrintedTexts();
    ASSERT_EQ(texts.size(), 3u);
    EXPECT_EQ(texts[1], (Texts{"k0", "k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8"}));
    EXPECT_EQ(texts[2], (Texts{"k9", "k10", "k11"}));
}

TEST(PrintEndnotes, FootnotesWithoutEndnotesEndTheTextAtTheFullHeight)
{
    PrintFixture f;
    f.Doc().AddText("ref", 0, 0);
    f.AddNote<TRVFootnoteItemInfo>(1);
    EXPECT_EQ(f.Print->FormatPages(), 1);
    EXPECT_EQ(f.Print->TextEnd, 1000);
    EXPECT_EQ(f.Print->LastPageEnd, 1000);
}

TEST(PrintFootnotes, SeparatorHeightComesFromTheFirstTextStyle)
{
    // The last line is set in a font twice as tall; the separator still takes style 0's height.
    PrintFixture f;
    f.Style->TextStyles()[1].Size = 24;
    f.Doc().AddText("ref", 0, 0);
    f.AddNote<TRVFootnoteItemInfo>(1);
    f.Doc().AddText("tall", 1, 0);
    f.Print->FormatPages();
    EXPECT_EQ(f.Print->Printable().NoteSeparatorHeight, 100);
}
