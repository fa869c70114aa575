// What a printed PDF must read back as: the document's text as pieces in their reading order
// (paragraphs with their list markers and note numbers, table cells, the notes' texts, the headers
// and footers of the pages), and the comparison of pdftotext's text with them.
#pragma once

#include <QString>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace session {

// How a character of the document shows in the printed text.
enum class Shows : unsigned char {
    // As itself.
    Always,
    // As itself or not at all: a character of a line that does not wrap (it may run off the
    // page), a hyphen-minus (pdftotext takes one that ends a line for a hyphenation and drops it),
    // a header or footer that has no room on the sheet.
    MayLack,
    // As some character or none: one of a symbol face, which prints another character.
    Unknown,
    // As a character of a number (a digit or a letter a to z) or none: a footnote's number when
    // footnotes are numbered again on each page, which only the printed pages tell.
    Numeral,
    // A combining mark that starts a text of a reading direction of its own (or follows a
    // control of the reading direction): it resolves inside that text, not with the letter
    // before it, so the line may put it apart from that letter, where pdftotext reads it alone
    // or on the letter it is drawn beside. It shows as itself, or as part of the letter it
    // composes with; ApartMayLack as that or not at all (see MayLack).
    Apart,
    ApartMayLack,
};

// A piece of the printed text that stands together: a paragraph (its list marker and its note
// numbers included), a note's text with its number, a header or footer.
struct PrintedPiece {
    explicit PrintedPiece(std::string name)
        : Name(std::move(name))
    {
    }

    std::string Name;
    // Readable characters (see ReadableCharacters), each with how it shows.
    std::u32string Chars;
    std::vector<Shows> How;
    // For each character: printed in capitals by its style, so read in either case.
    std::vector<char> AnyCase;
    // For each place between characters (0 .. Chars.size()): whether the reading of the printed
    // page may leave the piece's order there and come back to it there (see ComparePrinted).
    std::vector<char> Parts {0};
    // An override was added: the characters after it each stand alone.
    bool Overridden = false;
    // A tab was added: pdftotext may read the text after it to its line's end as a column of its
    // own, and the next lines of the paragraph before that column, below the text before the
    // tab. Reading may then leave and come back at every place after the tab where a line may
    // start: at each blank of the text added (a part is put there) and at a line break (the
    // caller puts one).
    // FIXME: a line of a script written without blanks (Thai, Chinese) may also start inside a
    // word; reading may go on there only from a blank or a line break.
    bool AfterTab = false;
    // The last text added ended with a blank: a mark that starts the next text is drawn on the
    // blank, not on the letter before it, so it is not composed with that letter.
    bool AfterBlank = false;
    // Text of a style whose reading order is against the paragraph's was added last (1 left to
    // right, 2 right to left, 0 none): the layout resolves it as an embedding of that direction,
    // and the digits and neutrals that follow it, up to the next letter, take that direction
    // from it. pdftotext then reads them with the embedding's run, apart from the letters of the
    // paragraph's direction on both sides of them, which it may read as one run.
    int AfterEmbedding = 0;
    // For each character: the direction of the embedding before it that it may take (see
    // AfterEmbedding), 0 for none.
    std::vector<char> TakesDirection;

    // Adds the readable characters of the text, all showing as `how` (a hyphen-minus that shows
    // always as one that may lack), in either case when its style prints capitals. From a
    // control of the reading direction in the text on (an embedding, override or isolate), the
    // characters stand in an order of the drawing's: in runs, as AddInRuns adds them, or each
    // alone after an override, which draws letters in the order it says, to the paragraph's end.
    void Add(const QString& text, Shows how, bool capitals = false);
    // Adds text whose runs the layout orders, each run read apart: each run of letters and digits
    // of one direction is a part of its own, and so is every other character; from an override
    // on, each character stands alone, as in Add.
    void AddInRuns(const QString& text, Shows how, bool capitals = false);
    // Reading may leave and come back here, at the piece's end as it stands.
    void Part();

private:
    // How characters added stand: together in their order, each run of one direction apart, or
    // each character apart.
    enum class Order { Together, InRuns, EachAlone };
    // Adds the text's readable characters, with a part at each blank after a tab.
    void AddText(const QString& text, Shows how, bool capitals, Order order);
    void AddCharacters(std::u32string chars, Shows how, bool capitals, Order order);
};

// The characters a reader finds in the text: compatibility forms as their letters (a printed
// ligature or an Arabic letter's presentation form reads as its letters), without white space,
// format and control characters and variation selectors, which print nothing. Their case is kept.
std::u32string ReadableCharacters(const QString& text);

// Compares pdftotext's text of the printed pages with the pieces: empty when it reads as them,
// otherwise what is wrong, with where it is.
//
// Every character printed must be one of the pieces', and every one of the pieces' that shows
// always must be printed, as often and in the same case (a character of capitals in either): a
// surplus, a missing or a substituted character is reported.
//
// Then the order, read through the printed text across words, lines and pages: each character
// printed follows the one printed before it in the pieces (over what may not show, and over the
// blanks). pdftotext orders the blocks of a page by its own analysis, so the reading may also go
// on elsewhere: anywhere at the start of a block (after an empty line, at a new page) and after a
// hyphen-minus (pdftotext joins the next line to one that ends with it); at a part of a piece
// (see PrintedPiece::Parts); and where it left off before, to take it up again (pdftotext reads
// the lines of narrow cells side by side in turn, or a raised number between the lines of its
// paragraph). The pieces have parts at their starts and ends (a footnote, a
// header, table cells may come before or after the lines around them, or be read into one word
// with them), around list markers, note numbers (which pdftotext may read apart, raised), tabs
// (pdftotext may read the text after one as a column of its own, and the lines below before it:
// see PrintedPiece::AfterTab) and the other objects, and
// between the items of a paragraph that the layout puts in visual order (it reads right to left,
// or it holds right-to-left text or text of a style with a reading order of its own), whose
// pieces of a line stand in the order of their levels.
//
// A line that holds right-to-left text pdftotext reads in an order of its own: from its right
// end on a page of more right-to-left than left-to-right letters, with runs of digits, Latin
// letters and punctuation read left to right that take the neutrals beside them, which the
// line's layout decides and which is not known here. There each run of letters of one direction
// in a word (with their marks) is read in order on its own, passing over what the piece holds of
// the other direction inside it (see DirectionRuns in the source) and over the digits and
// neutrals that take that direction from an embedding (see AfterEmbedding); a mark of direction in the
// word parts runs; the order of the runs and the digits, punctuation and symbols between and
// beside them are only counted; the next line may start anywhere.
//
// A character of the pieces that `drawn` says no face draws may lack (a missing glyph reads as
// nothing).
std::string ComparePrinted(std::vector<PrintedPiece> pieces, const QString& printed,
    const std::function<bool(char32_t)>& drawn);

} // namespace session
