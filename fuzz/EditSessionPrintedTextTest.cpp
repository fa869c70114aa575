// The comparison of a printed page's text (as pdftotext gives it) with the pieces of the document
// that the editing sessions print, on a small fixture: a Czech paragraph with a bold word, a
// Devanagari and a right-to-left paragraph, a header, a bullet of a symbol face.
#include "fuzz/session/PrintedText.h"

#include "fuzz/session/ReadBack.h"
#include "platform/CodePage.h"
#include "platform/Graphics.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVStyle.h"

#include <gtest/gtest.h>

namespace {

using session::PrintedPiece;
using session::Shows;

std::vector<PrintedPiece> Fixture()
{
    auto piece = [](const char* name, std::initializer_list<std::pair<const char*, Shows>> parts) {
        PrintedPiece p(name);
        for (const auto& [text, how] : parts)
            p.Add(QString::fromUtf8(text), how);
        return p;
    };
    return {piece("the header of page 1", {{"- 1 -", Shows::Always}}),
        piece("paragraph 1", {{"\xE2\x80\xA2", Shows::Unknown}, {"Žluťoučký kůň úpěl ďábelské ódy.", Shows::Always}}),
        piece("paragraph 2", {{"नमस्ते ภาษา 😀", Shows::Always}}),
        piece("paragraph 3", {{"שלום مرحبا, 12", Shows::Always}})};
}

// pdftotext's text of the page: the header joined to the next line after its last hyphen, the
// bullet as a character of its face, the right-to-left line read from its right end.
const char* const Printed = "-1\xEF\x82\xB7 Žluťoučký kůň úpěl ďábelské ódy.\n"
                            "नमस्ते ภาษา 😀\n"
                            "\xE2\x80\xAB" "12 ,مرحبا שלום\xE2\x80\xAC\n\n\f";

std::string Compare(const QString& printed, std::function<bool(char32_t)> drawn = [](char32_t) { return true; })
{
    return session::ComparePrinted(Fixture(), printed, drawn);
}

} // namespace

TEST(EditSessionPrintedText, ThePageAsPdftotextReadsItMatches)
{
    EXPECT_EQ(Compare(QString::fromUtf8(Printed)), "");
}

// Each fault in a printed text that still holds every character of the document, which a count
// of the missing characters alone lets pass; and one that lacks a character.
TEST(EditSessionPrintedText, SurplusSubstitutedMissingAndMisorderedCharactersAreFound)
{
    struct Case {
        const char* From;
        const char* To;
        const char* Reported;
    };
    const Case cases[] = {
        {"ďábelské", "ďábelxské", "the printed text has 1 character(s) the document has not (\"x\"), the first in "
                                  "printed line 1 \"kůňúpělďábel[x]ské"},
        {"kůň", "kůn", "substituted characters: the printed text has 1 character(s) the document has not (\"n\")"},
        {"úpěl", "úpl", "the printed text lacks 1 character(s) of the document (\"ě\"), the first in paragraph 1"},
        // A surplus and a substituted letter in the right-to-left line.
        {"مرحبا", "مرحببا", "the printed text has 1 character(s) the document has not (\"ب\")"},
        {"שלום", "שלוס", "substituted characters: the printed text has 1 character(s) the document has not (\"ס\")"},
        // Two letters of a right-to-left word read in the other order.
        {"שלום", "שולם", "the printed run \"שולם\" of the word \"שולם\" is in no piece of the document in this order"},
        // A vowel sign read before its letter, a Thai vowel moved.
        {"नमस्ते", "नमस्ेत", "the printed word \"नमस्ेत\" is in no piece of the document in this order, from \"े\" on"},
        {"ภาษา", "ภษาา", "the printed word \"ภษาา\" is in no piece of the document in this order"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.To);
        QString printed = QString::fromUtf8(Printed);
        ASSERT_TRUE(printed.contains(QString::fromUtf8(c.From)));
        printed.replace(QString::fromUtf8(c.From), QString::fromUtf8(c.To));
        EXPECT_EQ(Compare(printed).rfind(c.Reported, 0), 0u) << Compare(printed);
    }
}

TEST(EditSessionPrintedText, WhatMayLackOrIsUnknownIsAllowedOnlyInItsPlace)
{
    // A character that no face draws may lack; one that is drawn may not.
    QString printed = QString::fromUtf8(Printed).remove(QString::fromUtf8("😀"));
    EXPECT_EQ(Compare(printed, [](char32_t c) { return c != U'😀'; }), "");
    EXPECT_NE(Compare(printed), "");
    // The bullet of a symbol face reads as one character of any kind, not as two.
    printed = QString::fromUtf8(Printed).replace(QString::fromUtf8("\xEF\x82\xB7"), "**");
    EXPECT_NE(Compare(printed).find("has 1 character(s) the document has not (\"*\")"), std::string::npos)
        << Compare(printed);
}

// A left-to-right paragraph of three faces whose Arabic word pdftotext reads after the rest of the
// line: each run of one direction is still read in its order.
TEST(EditSessionPrintedText, ARunReadApartFromTheRunAroundItKeepsItsOrder)
{
    PrintedPiece piece("paragraph 1");
    piece.Add(QString::fromUtf8("i word temمرحبا漢字かな"), Shows::Always);
    auto compare = [&](const char* printed) {
        return session::ComparePrinted({piece}, QString::fromUtf8(printed), [](char32_t) { return true; });
    };
    EXPECT_EQ(compare("i word tem漢字かな\u202Bمرحبا\u202C\n\f"), "");
    EXPECT_NE(compare("i word tme漢字かな\u202Bمرحبا\u202C\n\f").find("the printed run \"tme漢字かな\""), std::string::npos);
    EXPECT_NE(compare("i word tem漢字かな\u202Bمحربا\u202C\n\f").find("the printed run \"محربا\""), std::string::npos);
    // The number of an endnote that ends a right-to-left paragraph, read at the start of its line
    // before the mark of direction the program put between the two.
    piece.Add(QString::fromUtf8("नमस्ते i"), Shows::Always);
    EXPECT_EQ(compare("i\u202B\u200F\u202Cनमस्ते i word tem漢字かな\u202Bمرحبا\u202C\n\f"), "");
}

// A mark that ends a word of one direction just before a run of the other direction may be read
// by pdftotext on the far side of that run; in its own run it keeps its place.
TEST(EditSessionPrintedText, AMarkAtTheBorderOfTwoDirectionsMayBeReadOnEitherSide)
{
    struct Case {
        const char* Document;
        const char* Printed;
        const char* Found; // "" when it reads as the document
    };
    const Case cases[] = {
        // Devanagari's vowel sign read after the Arabic letters that follow its word.
        {"жукनमस्तेمرحب", "\u202Bمرحبे\u202Aжукनमस्त\u202C\u202C\n\f", ""},
        {"жукनमस्तेمرحب", "жукनमस्ते\u202Bمرحب\u202C\n\f", ""},
        // Thai marks read after the Hebrew word that follows theirs.
        {"ภาษาที่שלום", "\u202Bשלוםี่\u202Aภาษาท\u202C\u202C\n\f", ""},
        // The same mark inside its own run out of its place.
        {"жукनमस्तेمرحب", "\u202Bمرحب\u202Aжукनमेस्त\u202C\u202C\n\f", "the printed run \"жукनमेस्त\""},
        {"жукनमस्तेمرحب", "\u202Bمرحبे\u202Aжкуनमस्त\u202C\u202C\n\f", "the printed run \"жкуनमस्त\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Printed);
        PrintedPiece paragraph("paragraph 1");
        paragraph.AddInRuns(QString::fromUtf8(c.Document), Shows::Always);
        const std::string found
            = session::ComparePrinted({paragraph}, QString::fromUtf8(c.Printed), [](char32_t) { return true; });
        if (*c.Found == 0)
            EXPECT_EQ(found, "");
        else
            EXPECT_NE(found.find(c.Found), std::string::npos) << found;
    }
}

// An accent typed in another style than its letter is a text of its own; printed, it is composed
// with its letter: the two read as the one character, and a stray accent still counts.
TEST(EditSessionPrintedText, AnAccentOfAnotherTextIsReadWithItsLetter)
{
    PrintedPiece piece("paragraph 1");
    piece.Add(QString::fromUtf8("Le cafe"), Shows::Always);
    piece.Add(QString::fromUtf8("\u0301"), Shows::Always);
    piece.Add(QString::fromUtf8(" noir"), Shows::Always);
    auto compare = [&](const char* printed) {
        return session::ComparePrinted({piece}, QString::fromUtf8(printed), [](char32_t) { return true; });
    };
    EXPECT_EQ(compare("Le café noir\n\f"), "");
    EXPECT_NE(compare("Le cafe noir\n\f"), "");
    EXPECT_NE(compare("Le café\u0301 noir\n\f"), "");
}

// An accent that starts a text after a text that ends with blanks is drawn on the blank, not on
// the letter before the blanks (here a note's number): it reads alone, and the letter as itself.
TEST(EditSessionPrintedText, AnAccentAfterBlanksIsNotReadWithTheLetterBeforeThem)
{
    struct Case {
        const char* Name;
        const char* Number;
        const char* Blanks;
        const char* Mark;
        const char* Printed;
        bool Reads;
    };
    const Case cases[] = {
        {"apart after the number", "iii", "  ", "\u0301", "XXII.iii \u0301\U0001F600 end\n\f", true},
        {"apart after one blank", "iii", " ", "\u0301", "XXII.iii \u0301\U0001F600 end\n\f", true},
        {"composed on the number", "iii", "  ", "\u0301", "XXII.ii\u00ED\U0001F600 end\n\f", false},
        {"missing", "iii", "  ", "\u0301", "XXII.iii \U0001F600 end\n\f", false},
        {"on the number with no blank", "iii", "", "\u0301", "XXII.ii\u00ED\U0001F600 end\n\f", true},
        {"Cyrillic, apart", "\u0438", " ", "\u0306", "XXII.\u0438 \u0306\U0001F600 end\n\f", true},
        {"Cyrillic, composed", "\u0438", " ", "\u0306", "XXII.\u0439\U0001F600 end\n\f", false},
        {"Greek, apart", "\u03B1", "  ", "\u0301", "XXII.\u03B1 \u0301\U0001F600 end\n\f", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        PrintedPiece piece("paragraph 1");
        piece.Add(QString::fromUtf8("XXII."), Shows::Always);
        piece.Part();
        piece.Add(QString::fromUtf8(c.Number), Shows::Always);
        piece.Part();
        piece.Add(QString::fromUtf8(c.Blanks), Shows::Always);
        piece.Add(QString::fromUtf8(c.Mark) + QString::fromUtf8("\U0001F600"), Shows::Always);
        piece.Add(QString::fromUtf8(" end"), Shows::Always);
        const std::string found
            = session::ComparePrinted({piece}, QString::fromUtf8(c.Printed), [](char32_t) { return true; });
        EXPECT_EQ(found.empty(), c.Reads) << found;
    }
}

// A mark that starts a text of a reading direction of its own resolves inside that text, not with
// the letter before it: the line may draw it apart, at the far end of a right-to-left run, where
// pdftotext reads it alone or composed with the letter it stands beside. It still counts, and
// the letters keep their order.
TEST(EditSessionPrintedText, AMarkStartingATextOfItsOwnDirectionMayStandApart)
{
    struct Case {
        const char* Name;
        const char* Printed;
        const char* Found; // "" when it reads as the document
    };
    // The right-to-left marks that the program and pdftotext put between the runs of the line.
    const Case cases[] = {
        {"on the last letter of the run", "\u202B\u200F\u202Cfirst \u202B\u200F\u202Ce\u202B\u200F\u202C한국어漢字かな"
                                          "\u202B\u200F\u202CΕλλάδά\u202Bשלום\u202C\n\f", ""},
        {"alone on a line", "\u202B\u200F\u202Cfirst \u202B\u200F\u202Ce\u202B\u200F\u202C한국어漢字かな"
                            "\u202B\u200F\u202CΕλλάδα\u202Bשלום\u202C\n\u0301\n\f", ""},
        {"on its letter", "first é한국어漢字かなΕλλάδα\u202Bשלום\u202C\n\f", ""},
        {"missing", "first e한국어漢字かなΕλλάδα\u202Bשלום\u202C\n\f",
            "the printed text lacks 1 character(s) of the document (\"\u0301\"), the first in paragraph 1"},
        {"twice", "first é한국어漢字かなΕλλάδά\u202Bשלום\u202C\n\f",
            "substituted characters: the printed text has 1 character(s) the document has not (\"ά\")"},
        {"on a letter the document has not", "first e한국어漢字かなΕλλάδό\u202Bשלום\u202C\n\f",
            "substituted characters: the printed text has 1 character(s) the document has not (\"ο\")"},
        {"letters out of order", "first e한국어漢字かなΕλάλδα\u202Bשלום\u202C\n\u0301\n\f",
            "the printed run \"e한국어漢字かなΕλάλδα\""},
    };
    PrintedPiece piece("paragraph 1");
    piece.AddInRuns(QString::fromUtf8("שלום"), Shows::Always);
    piece.Add(QString::fromUtf8("first "), Shows::Always);
    piece.Add(QString::fromUtf8("e"), Shows::Always);
    piece.AddInRuns(QString::fromUtf8("\u0301한국어漢字かな"), Shows::Always);
    piece.AddInRuns(QString::fromUtf8("Ελλάδα"), Shows::Always);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string found
            = session::ComparePrinted({piece}, QString::fromUtf8(c.Printed), [](char32_t) { return true; });
        if (*c.Found)
            EXPECT_EQ(found.rfind(c.Found, 0), 0u) << found;
        else
            EXPECT_EQ(found, "");
    }
}

namespace {

// A page of the kinds of text a session prints, as the session's pieces and as pdftotext reads
// it: a header, a numbered item of two lines, a table of two cells, a paragraph with a
// footnote's number, a right-to-left line with a note's number and a Latin word, the footnote's
// text and a footer.
std::vector<PrintedPiece> Page()
{
    auto item = [](const char* marker, const char* text) {
        PrintedPiece p("paragraph");
        p.Part();
        p.Add(QString::fromUtf8(marker), Shows::Always);
        p.Part();
        p.Add(QString::fromUtf8(text), Shows::Always);
        return p;
    };
    auto text = [](const char* name, const char* text) {
        PrintedPiece p(name);
        p.Add(QString::fromUtf8(text), Shows::Always);
        return p;
    };
    PrintedPiece noted("paragraph 4");
    noted.Add("The rain in Spain", Shows::Always);
    noted.Part();
    noted.Add("1", Shows::Always);
    noted.Part();
    noted.Add(" stays mainly in the plain.", Shows::Always);
    PrintedPiece rightToLeft("paragraph 5");
    rightToLeft.Add(QString::fromUtf8("שלום עולם"), Shows::Always);
    rightToLeft.Part();
    rightToLeft.Add("2", Shows::Always);
    rightToLeft.Part();
    rightToLeft.Add(QString::fromUtf8(" Ελλάδα"), Shows::Always);
    return {text("the header of page 1", "- 1 -"),
        item("1.", "Žluťoučký kůň úpěl ďábelské ódy, a kůň skáče přes plot."), text("cell 0,0", "Prague"),
        text("cell 0,1", "Brno"), noted, rightToLeft, text("footnote 1", "1 A note."), text("endnote 2", "2 Another."),
        text("the footer of page 1", "The end")};
}

// As pdftotext reads the page: the header joined to the item after its last hyphen, the item's
// two lines, the cells side by side, the footnote's number raised and read on a line of its own,
// the right-to-left line from its right end with the Greek word apart, the notes and the footer
// as blocks of their own.
const char* const PagePrinted = "-11. Žluťoučký kůň úpěl ďábelské ódy, a kůň\n"
                                "skáče přes plot.\n\n"
                                "Prague Brno\n\n"
                                "1\n"
                                "The rain in Spain stays mainly in\n"
                                "the plain.\n\n"
                                "\u202B\u200Fשלום עולם 2\u200F\u202C \u202AΕλλάδα\u202C\n\n"
                                "1 A note.\n"
                                "2 Another.\n\n"
                                "The end\n\f";

std::string ComparePage(const QString& printed)
{
    return session::ComparePrinted(Page(), printed, [](char32_t) { return true; });
}

} // namespace

TEST(EditSessionPrintedText, APageReadsInItsOrderAcrossWordsLinesAndPieces)
{
    EXPECT_EQ(ComparePage(QString::fromUtf8(PagePrinted)), "");
    // Other orders pdftotext may read in: the notes' block before the text; the lines of the
    // narrow cells in turn, one cell's line between two of the other's; the raised number after
    // the line it stands in.
    const std::pair<const char*, const char*> readings[] = {
        {"Prague Brno\n\n1\n", "1 A note.\n2 Another.\n\nPrague Brno\n\n1\n"},
        {"Prague Brno", "Pra\nBrno\ngue"},
        {"1\nThe rain in Spain stays mainly in\n", "The rain in Spain stays mainly in\n1\n"},
    };
    for (const auto& [from, to] : readings) {
        SCOPED_TRACE(to);
        QString printed = QString::fromUtf8(PagePrinted);
        if (std::string(to).rfind("1 A note.", 0) == 0)
            printed.remove("1 A note.\n2 Another.\n\n");
        ASSERT_TRUE(printed.contains(QString::fromUtf8(from)));
        EXPECT_EQ(ComparePage(printed.replace(QString::fromUtf8(from), QString::fromUtf8(to))), "");
    }
}

// What a reading word by word lets pass: words, lines and the footnote's number out of their
// order, a word in another case; and a line left out.
TEST(EditSessionPrintedText, WordsAndLinesOutOfOrderAndCaseChangesAreFound)
{
    struct Case {
        const char* From;
        const char* To;
        const char* Reported;
    };
    const Case cases[] = {
        // Two words of a line swapped.
        {"úpěl ďábelské", "ďábelské úpěl",
            "the printed word \"ďábelské\" does not follow \"kůň\" printed before it in the document's order"},
        // A paragraph's lines in the other order.
        {"Žluťoučký kůň úpěl ďábelské ódy, a kůň\nskáče přes plot.", "skáče přes plot.\nŽluťoučký kůň úpěl ďábelské ódy, a kůň",
            "the printed word \"skáče\" is in no piece of the document in this order"},
        {"The rain in Spain stays mainly in\nthe plain.", "the plain.\nThe rain in Spain stays mainly in",
            "the printed word \"the\" does not follow \"1\" printed before it in the document's order"},
        // The last words of a line at the start of the next one.
        {"a kůň\nskáče", "\nkůň a skáče", "the printed word \"kůň\" does not follow"},
        // A word in capitals, a capital in lower case.
        {"Prague", "PRAGUE", "substituted characters: the printed text has 5 character(s) the document has not"},
        {"Žluťoučký", "žluťoučký", "substituted characters: the printed text has 1 character(s) the document has not (\"ž\")"},
        // A line left out.
        {"the plain.\n", "", "the printed text lacks 9 character(s) of the document"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.To);
        QString printed = QString::fromUtf8(PagePrinted);
        ASSERT_TRUE(printed.contains(QString::fromUtf8(c.From)));
        printed.replace(QString::fromUtf8(c.From), QString::fromUtf8(c.To));
        EXPECT_EQ(ComparePage(printed).rfind(c.Reported, 0), 0u) << ComparePage(printed);
    }
}

// Text whose order the drawing decides: in capitals, read in either case; a note's number of a
// paragraph in visual order read joined to the word before it; a text of a right-to-left style,
// its Latin words in the other order; the letters after an override, in the order drawn.
TEST(EditSessionPrintedText, TextInAnOrderOfTheDrawingsReadsInThatOrder)
{
    auto compare = [](const PrintedPiece& piece, const char* printed) {
        return session::ComparePrinted({piece}, QString::fromUtf8(printed), [](char32_t) { return true; });
    };
    PrintedPiece capitals("paragraph 1");
    capitals.Add("Strasse ", Shows::Always);
    capitals.Add(QString::fromUtf8("Kůň"), Shows::Always, true);
    EXPECT_EQ(compare(capitals, "Strasse KŮŇ\n\f"), "");
    EXPECT_EQ(compare(capitals, "Strasse kůň\n\f"), "");
    EXPECT_NE(compare(capitals, "STRASSE KŮŇ\n\f"), "");
    // A letter in its case is not taken for one in capitals: "Xy" of a line that does not wrap
    // (it may lack) and "Xy" in capitals.
    PrintedPiece noWrap("paragraph 1");
    noWrap.Add("Xy", Shows::MayLack);
    PrintedPiece inCapitals("paragraph 2");
    inCapitals.Add("Xy", Shows::Always, true);
    EXPECT_EQ(session::ComparePrinted({noWrap, inCapitals}, "Xy\nXY\n\f", [](char32_t) { return true; }), "");

    // A character printed as itself may stand for one of a line that does not wrap (which may
    // lack) or for one in capitals (which may not): counted for the one in capitals when nothing
    // else is printed for it.
    struct Case {
        const char* NoWrap;
        const char* Capitals;
        const char* Printed;
        const char* Found; // "" when it reads as the document
    };
    const Case cases[] = {
        {"Xy", "Xy", "XY\n\f", ""},
        {"Kůň", "kůň", "KŮŇ\n\f", ""},
        // Arabic has no case: two words printed for two of lines that do not wrap and one in
        // capitals.
        {"مرحبا مرحبا", "مرحبا", "\u202Bمرحبا\u202C\n\n\u202Bمرحبا\u202C\n\f", ""},
        // Thai, Devanagari and Hebrew alike.
        {"ภาษา ภาษา", "ภาษา", "ภาษา\n\nภาษา\n\f", ""},
        {"नमस्ते नमस्ते", "नमस्ते", "नमस्ते\n\nनमस्ते\n\f", ""},
        {"שלום שלום", "שלום", "\u202Bשלום\u202C\n\n\u202Bשלום\u202C\n\f", ""},
        {"ภาษา ภาษา", "ภาษา", "\f", "the printed text lacks 4 character(s)"},
        {"Xy", "Xy", "\f", "the printed text lacks 2 character(s) of the document (\"x y\"), the first in paragraph 2"},
        {"مرحبا مرحبا", "مرحبا", "\f", "the printed text lacks 5 character(s)"},
        {"Xy", "Xy", "XY Xy Xy\n\f", "the printed text has 2 character(s) the document has not"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Printed);
        PrintedPiece mayLack("paragraph 1");
        mayLack.Add(QString::fromUtf8(c.NoWrap), Shows::MayLack);
        PrintedPiece always("paragraph 2");
        always.Add(QString::fromUtf8(c.Capitals), Shows::Always, true);
        const std::string found
            = session::ComparePrinted({mayLack, always}, QString::fromUtf8(c.Printed), [](char32_t) { return true; });
        if (*c.Found == 0)
            EXPECT_EQ(found, "");
        else
            EXPECT_EQ(found.rfind(c.Found, 0), 0u) << found;
    }

    // "ťoučký", a note's number "ii" and "word", each item in the line's order of levels.
    PrintedPiece visual("paragraph 1");
    for (const char* text : {"ťoučký", "ii", "word"}) {
        visual.Part();
        visual.Add(QString::fromUtf8(text), Shows::Always);
    }
    visual.Part();
    EXPECT_EQ(compare(visual, "wordii ťoučký\n\f"), "");
    EXPECT_NE(compare(visual, "wrodii ťoučký\n\f"), "");

    PrintedPiece styled("paragraph 1");
    styled.AddInRuns("ab, cd", Shows::Always);
    EXPECT_EQ(compare(styled, "cd ,ab\n\f"), "");
    EXPECT_NE(compare(styled, "cd ,ba\n\f"), "");

    PrintedPiece overridden("paragraph 1");
    overridden.Add(QString::fromUtf8("xyzabc\u202Edef"), Shows::Always);
    overridden.Add("gh", Shows::Always);
    EXPECT_EQ(compare(overridden, "xyzabchgfed\n\f"), "");
    EXPECT_NE(compare(overridden, "xyzbachgfed\n\f"), "");
}

// Two lines of paragraphs in visual order as the sessions printed them, read as the layout puts
// their items. A numbered right-to-left item whose words are of a right-to-left style, with an
// endnote's number between them: the levels put the number left of the word before it, and
// pdftotext reads the two as one word. A numbered left-to-right item "itemXy", "ש", a picture,
// "Ελλάδα" of a right-to-left style and a tab: the levels put the Greek word right after
// "itemXy", and pdftotext reads the Hebrew letter in a block of its own.
TEST(EditSessionPrintedText, ItemsOfAParagraphInVisualOrderReadInTheLayoutsOrder)
{
    // A paragraph's items as the session gives them: text, text of a style with a reading order
    // of its own, or an object.
    enum Kind { Text, Styled, Object };
    struct Item {
        Kind Is;
        const char* Text;
    };
    struct Case {
        std::vector<Item> Items;
        const char* Printed;
    };
    const Case cases[] = {
        {{{Object, "1."}, {Styled, "ťoučkýनमस्ते"}, {Object, "ii"}, {Styled, "word漢字かな"}, {Object, ""}, {Styled, "é"}},
            "\u202B\u200F\u202Cword漢字かなii\u202B\u200F\u202Cťoučkýनमस्ते \u202B\u200F\u202C1.\n\n"
            "\u202B\u200F\u202Cé\n\f"},
        {{{Object, "1."}, {Text, "itemXy"}, {Text, "ש"}, {Object, ""}, {Styled, "Ελλάδα"}, {Object, ""},
             {Text, "centred "}, {Text, "bold"}},
            "1. itemXyΕλλάδα\ncentred bold\n\n\u202Bש\u202C\n\f"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Printed);
        PrintedPiece paragraph("paragraph 1");
        for (const Item& item : c.Items) {
            paragraph.Part();
            if (item.Is == Styled)
                paragraph.AddInRuns(QString::fromUtf8(item.Text), Shows::Always);
            else
                paragraph.Add(QString::fromUtf8(item.Text), Shows::Always);
        }
        paragraph.Part();
        EXPECT_EQ(session::ComparePrinted({paragraph}, QString::fromUtf8(c.Printed), [](char32_t) { return true; }), "");
        // Without the parts its items have in visual order, the paragraph does not read so.
        PrintedPiece logical("paragraph 1");
        for (const Item& item : c.Items)
            logical.Add(QString::fromUtf8(item.Text), Shows::Always);
        EXPECT_NE(session::ComparePrinted({logical}, QString::fromUtf8(c.Printed), [](char32_t) { return true; }), "");
    }
}

// A paragraph with a tab, as a session printed it: "Žluťoučký word word Ελλάδ", a tab, "word ", a
// line break and "ук éภาษา". pdftotext reads the word after the tab, far right, as a column of its
// own after the line below, which stands under the text before the tab; a wrapped line after a
// tab may be read so too. The order of the text before the tab and of the letters of each word
// is still checked (the words after the tab may be read in any order).
TEST(EditSessionPrintedText, TheLinesBelowATabMayBeReadBeforeTheColumnAfterIt)
{
    // The pieces as the session makes them: parts around the tab and, after it, at blanks and
    // before the line break.
    auto paragraph = [](bool afterTab) {
        PrintedPiece p("paragraph 1");
        p.Add(QString::fromUtf8("Žluťoučký word word Ελλάδ"), Shows::Always);
        p.Part();
        p.AfterTab = afterTab;
        p.Part();
        p.Add("word alpha beta ", Shows::Always);
        if (afterTab)
            p.Part();
        p.Add(QString::fromUtf8("ук éภาษา"), Shows::Always);
        return p;
    };
    struct Case {
        const char* Printed;
        bool Reads;
    };
    const Case cases[] = {
        {"Žluťoučký word word Ελλάδ word alpha beta\nук éภาษา\n\f", true},
        {"Žluťoučký word word Ελλάδ\nук éภาษา\n\nword alpha beta\n\f", true},
        // The column after the tab wrapped after "alpha".
        {"Žluťoučký word word Ελλάδ\nbeta ук éภาษา\n\nword alpha\n\f", true},
        // Out of order before the tab, or inside a word of the column or of the line below it.
        {"Žluťoučký word Ελλάδ word\nук éภาษา\n\nword alpha beta\n\f", false},
        {"Žluťoučký word word Ελλάδ\nук éภาษา\n\nword lapha beta\n\f", false},
        {"Žluťoučký word word Ελλάδ\nук éาภษา\n\nword alpha beta\n\f", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Printed);
        const QString printed = QString::fromUtf8(c.Printed);
        EXPECT_EQ(session::ComparePrinted({paragraph(true)}, printed, [](char32_t) { return true; }).empty(), c.Reads);
    }
    // Without the places after the tab where a line may start, the lines below it do not read
    // before the column.
    EXPECT_NE(session::ComparePrinted({paragraph(false)}, QString::fromUtf8(cases[1].Printed), [](char32_t) {
        return true;
    }), "");
}

// A numbered item of a left-to-right paragraph as a session printed it: "?word ", "b한국어" of a
// right-to-left style and "???1e". The layout resolves the styled text as a right-to-left
// embedding, and "???1" after it takes its direction: drawn reversed left of "b한국어", so that
// pdftotext reads "b한국어" and "e" as one run. Letters after the digits still read in their
// order; without the embedding's direction, the run is in no piece.
TEST(EditSessionPrintedText, DigitsAndNeutralsAfterAnEmbeddingReadWithIt)
{
    const char* const printed = "2) ?word 1???\u202B\u200F\u202Cb한국어e\n\f";
    struct Case {
        const char* After; // the text after the styled one
        int Embedding; // the direction the styled text gives what follows it
        const char* Printed;
        const char* Found; // "" when it reads as the document
    };
    const Case cases[] = {
        {"???1e", 2, printed, ""},
        {"???1ef", 2, "2) ?word 1???\u202B\u200F\u202Cb한국어fe\n\f", "the printed run \"b한국어fe\""},
        {"???1e", 0, printed, "the printed run \"b한국어e\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.After) + " " + std::to_string(c.Embedding));
        PrintedPiece paragraph("paragraph 1");
        paragraph.Part();
        paragraph.Add("2)", Shows::Always);
        paragraph.Part();
        paragraph.Add("?word ", Shows::Always);
        paragraph.Part();
        paragraph.AddInRuns(QString::fromUtf8("b한국어"), Shows::Always);
        paragraph.AfterEmbedding = c.Embedding;
        paragraph.Part();
        paragraph.Add(c.After, Shows::Always);
        paragraph.Part();
        const std::string found
            = session::ComparePrinted({paragraph}, QString::fromUtf8(c.Printed), [](char32_t) { return true; });
        if (*c.Found == 0)
            EXPECT_EQ(found, "");
        else
            EXPECT_NE(found.find(c.Found), std::string::npos) << found;
    }
}

// An override inside text of a style with a reading order of its own, as a session printed it:
// the letters after it are drawn in the order it says (a Latin run of a right-to-left override
// backwards), to the paragraph's end; the letters before it keep their runs.
TEST(EditSessionPrintedText, AnOverrideInsideStyledTextDrawsTheLettersAfterItInItsOrder)
{
    struct Case {
        const char* Printed;
        const char* Found; // "" when it reads as the document
    };
    const Case cases[] = {
        {"word ab fedc\n\f", ""},
        {"word ab \u202B\u05E9\u202C fedc\n\f", ""},
        // Before the override the run keeps its order.
        {"word ba fedc\n\f", "the printed word \"ba\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Printed);
        PrintedPiece paragraph("paragraph 1");
        paragraph.AddInRuns(QString::fromUtf8("word ab \u202Ecdef"), Shows::Always);
        if (std::string(c.Printed).find("\u05E9") != std::string::npos)
            paragraph.AddInRuns(QString::fromUtf8("\u05E9"), Shows::Always);
        const std::string found
            = session::ComparePrinted({paragraph}, QString::fromUtf8(c.Printed), [](char32_t) { return true; });
        if (*c.Found == 0)
            EXPECT_EQ(found, "");
        else
            EXPECT_NE(found.find(c.Found), std::string::npos) << found;
    }
}

// A note's number that only the printed page tells is read as a digit or a small letter; a small
// letter it shares with a word in capitals read after it ("i" and "LINE") still leaves the
// capital its place, and a capital is never taken for a number.
TEST(EditSessionPrintedText, ANumberOfThePageAndAWordInCapitalsShareALetter)
{
    struct Case {
        const char* Printed;
        const char* Found; // "" when it reads as the document
    };
    const Case cases[] = {
        {"i the note\n\nTAB LINE\n\f", ""},
        {"TAB LINE\n\ni the note\n\f", ""},
        {"i the note\n\ntab line\n\f", ""},
        {"ii the note\n\nTAB LINE\n\f", "the printed text has 1 character(s) the document has not (\"i\")"},
        {"I the note\n\nTAB LINE\n\f", "the printed text has 1 character(s) the document has not (\"I\")"},
        {"the note\n\nTAB LNE\n\f", "the printed text lacks 1 character(s) of the document (\"i\")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Printed);
        PrintedPiece paragraph("paragraph 1");
        paragraph.Add("tab line", Shows::Always, true);
        PrintedPiece note("footnote 1");
        note.Add("i", Shows::Numeral);
        note.Part();
        note.Add(" the note", Shows::Always);
        const std::string found
            = session::ComparePrinted({paragraph, note}, QString::fromUtf8(c.Printed), [](char32_t) { return true; });
        if (*c.Found == 0)
            EXPECT_EQ(found, "");
        else
            EXPECT_EQ(found.rfind(c.Found, 0), 0u) << found;
    }
}

// The number of a list level whose text was typed in the code page of the level's font prints
// that code page's characters ("link ž" typed into a numbering of an Eastern European face is
// the bytes "link \x9E" of code page 1250); a face of symbols prints characters of its own.
TEST(EditSessionPrintedText, AListNumberReadsInTheCodePageOfItsFace)
{
    struct Case {
        const char* Face;
        int Charset;
        const char* Bytes;   // the marker's text
        const char* Printed; // as pdftotext reads it
        bool Reads;
    };
    const Case cases[] = {
        {"Arial", qv::EASTEUROPE_CHARSET, "link \x9E" "1.", "link ž1.", true},
        {"Arial", qv::EASTEUROPE_CHARSET, "link \x9E" "1.", "link z1.", false},
        {"Arial", qv::RUSSIAN_CHARSET, "\xE6\xF3\xEA 1.", "жук 1.", true},
        {"Arial", qv::GREEK_CHARSET, "\xEB" "1.", "λ1.", true},
        {"Tahoma", qv::THAI_CHARSET, "\xA1" "1.", "ก1.", true},
        {"MS Mincho", qv::SHIFTJIS_CHARSET, "\x8A\xBF" "1.", "漢1.", true},
        {"Arial", qv::ANSI_CHARSET, "\xE9" "1.", "é1.", true},
        {"Arial", qv::ANSI_CHARSET, "\xE9" "1.", "\xC4\x9B" "1.", false},
        // The default charset takes the code page of the system, here Eastern European.
        {"Arial", qv::DEFAULT_CHARSET, "\x9E" "1.", "ž1.", true},
        // Symbol draws "a" as alpha, Wingdings "1" as an open folder, whatever the charset.
        {"Symbol", qv::SYMBOL_CHARSET, "a1.", "α1.", true},
        {"Wingdings", qv::ANSI_CHARSET, "a1.", "♋📂.", true},
    };
    const qv::CodePageId system = qv::AnsiCodePage();
    qv::SetAnsiCodePage(1250);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Printed);
        TRVStyle style;
        TRVListLevel& level = style.ListStyles().Add().Levels.Add();
        level.ListType = rvlstDecimal;
        level.Font().Name = c.Face;
        level.Font().Charset = c.Charset;
        TRVMarkerItemInfo marker(nullptr, 0, 0, 1, false);
        marker.DisplayString = c.Bytes;
        PrintedPiece paragraph("paragraph 1");
        session::AddMarker(marker, style, paragraph, false);
        EXPECT_EQ(session::ComparePrinted({paragraph}, QString::fromUtf8(c.Printed) + "\n\f", [](char32_t) {
            return true;
        }).empty(), c.Reads);
    }
    qv::SetAnsiCodePage(system);
}

// A letter of a line that may run off the page ("Xy" of a line that does not wrap) and the same
// letter in capitals: whichever of them is printed, and in whatever order, each printed letter
// finds its place, and the one in capitals is still required.
TEST(EditSessionPrintedText, ALetterThatMayLackAndOneInCapitalsShareIt)
{
    struct Case {
        const char* NoWrap;
        const char* InCapitals;
        const char* Printed;
        bool Reads;
    };
    const Case cases[] = {
        {"Xy", "xy", "XY\n\f", true},
        {"Xy", "xy", "Xy\nXY\n\f", true},
        {"Xy", "xy", "XY\nXy\n\f", true},
        {"x", "x", "x\nX\n\f", true},
        {"x", "x", "X\nx\n\f", true},
        {"x", "x", "X\n\f", true},
        {"x", "x", "x\n\f", true},
        {"Xy", "xy", "Xy\n\f", true},
        {"Xy", "xy", "Y\n\f", false},
        {"x", "x", "X\nX\nx\n\f", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.NoWrap) + " " + c.InCapitals + ": " + c.Printed);
        PrintedPiece noWrap("paragraph 1");
        noWrap.Add(c.NoWrap, Shows::MayLack);
        PrintedPiece inCapitals("paragraph 2");
        inCapitals.Add(c.InCapitals, Shows::Always, true);
        EXPECT_EQ(session::ComparePrinted({noWrap, inCapitals}, c.Printed, [](char32_t) { return true; }).empty(),
            c.Reads);
    }
}
