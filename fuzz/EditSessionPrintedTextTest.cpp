// The comparison of a printed page's text (as pdftotext gives it) with the pieces of the document
// that the editing sessions print, on a small fixture: a Czech paragraph with a bold word, a
// Devanagari and a right-to-left paragraph, a header, a bullet of a symbol face.
#include "fuzz/session/PrintedText.h"

#include <gtest/gtest.h>

namespace {

using session::PrintedPiece;
using session::Shows;

std::vector<PrintedPiece> Fixture()
{
    auto piece = [](const char* name, std::initializer_list<std::pair<const char*, Shows>> parts) {
        PrintedPiece p {name, {}, {}};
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
    PrintedPiece piece {"paragraph 1", {}, {}};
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

// An accent typed in another style than its letter is a text of its own; printed, it is composed
// with its letter: the two read as the one character, and a stray accent still counts.
TEST(EditSessionPrintedText, AnAccentOfAnotherTextIsReadWithItsLetter)
{
    PrintedPiece piece {"paragraph 1", {}, {}};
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
