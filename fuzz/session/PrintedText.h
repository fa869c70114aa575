// What a printed PDF must read back as: the document's text as pieces in their reading order
// (paragraphs with their list markers and note numbers, table cells, the notes' texts, the headers
// and footers of the pages), and the comparison of pdftotext's text with them.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace session {

// How a character of the document shows in the printed text.
enum class Shows : unsigned char {
    // As itself.
    Always,
    // As itself or not at all: a character of a line that does not wrap (it may run off the
    // page), a hyphen-minus (pdftotext takes one that ends a line for a hyphenation and drops it).
    MayLack,
    // As some character or none: one of a symbol face, which prints another character.
    Unknown,
    // As a character of a number (a digit or a letter a to z) or none: a footnote's number when
    // footnotes are numbered again on each page, which only the printed pages tell.
    Numeral,
};

// A piece of the printed text that stands together: a paragraph (its list marker and its note
// numbers included), a note's text with its number, a header or footer.
struct PrintedPiece {
    std::string Name;
    // Readable characters (see ReadableCharacters), each with how it shows.
    std::u32string Chars;
    std::vector<Shows> How;

    // Adds the readable characters of the text, all showing as `how` (a hyphen-minus that shows
    // always as one that may lack).
    void Add(const QString& text, Shows how);
};

// The characters a reader finds in the text: compatibility forms as their letters (a printed
// ligature or an Arabic letter's presentation form reads as its letters), case folded (capitals
// of a style print the letters in upper case), without white space, format and control
// characters and variation selectors, which print nothing.
std::u32string ReadableCharacters(const QString& text);

// Compares pdftotext's text of the printed pages with the pieces: empty when it reads as them,
// otherwise what is wrong, with where it is.
//
// Every character printed must be one of the pieces', and every one of the pieces' that shows
// always must be printed, as often: a surplus, a missing or a substituted character is reported.
// This is a count of the whole text, as pdftotext orders the blocks of a page by its own analysis:
// a footnote, a line moved right by a tab, table cells or a raised note number may come before or
// after the lines around them. Then the order: every word (between blanks) of a printed line that
// pdftotext read from left to right as it stands (no character of a right-to-left script and none
// of the embedding marks pdftotext puts around what it reordered) has its characters in a piece's
// order, one after another; it may go on from the end of a piece into the start of another
// (pdftotext puts text side by side into one word when no blank parts it: a header, a list
// marker, cells), and after a hyphen-minus of a piece anywhere (pdftotext joins the next line to
// one that ends with it). In a line that holds right-to-left text pdftotext reads the line in an
// order of its own: from its right end on a page of more right-to-left than left-to-right
// letters, with runs of digits, Latin letters and punctuation read left to right that take the
// neutrals beside them, which the line's layout decides and which is not known here. There each
// run of letters of one direction in a word (with their marks) is read in order, passing over what
// the piece holds of the other direction inside it (see DirectionRuns in the source); a mark of
// direction in the word parts runs; the order of the runs and the digits, punctuation and symbols
// between and beside them are only counted. The words of a line are read each on its own:
// pdftotext may read a raised note number or the text after a tab apart from the words beside it.
//
// A character of the pieces that `drawn` says no face draws may lack (a missing glyph reads as
// nothing).
std::string ComparePrinted(std::vector<PrintedPiece> pieces, const QString& printed,
    const std::function<bool(char32_t)>& drawn);

} // namespace session
