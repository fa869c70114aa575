// What the editing sessions read of a document: the text of its items, a dump of its items for a
// failure report, and its paragraphs with the properties every reader of the document reads.
#pragma once

#include <string>
#include <vector>

class TCustomRVData;
class TRVStyle;

namespace session {

// The text of a text item, as UTF-16 and as UTF-8.
std::u16string WideOf(TCustomRVData& data, int itemNo);
std::string Utf8Of(TCustomRVData& data, int itemNo);

// What a plain-text export of the whole document writes, made from its items as they stand:
// every item's text, a line end (CR LF) before each item that starts a paragraph or a line, a tab
// for a tab item, a list marker's text and a blank ("* " for a picture bullet), a label's or a
// note's shown number (not the note's text, which is no part of the paragraph), a horizontal line
// as 80 "-" (thin) or "=", a table's cells row by row, each followed by the table's column
// separator but the last of its row, each row by the row separator; nothing for a picture. A
// document that is one empty text item writes nothing. In UTF-16 (little-endian, without the byte
// order mark, which `byteOrderMark` puts first unless nothing is written) or as 8-bit text (text
// in the document's code page, markers in the system's).
std::string PlainTextOf(TCustomRVData& data, bool unicode, bool byteOrderMark = false);

// One line per item, cells and notes indented under their item: for the failure report.
void Dump(TCustomRVData& data, std::string& out, int depth);

// The paragraphs of a document, its tables' cells and its notes, one a line, with the properties
// every reader of the document reads, whatever items, styles and numbering carry them: the text
// (a tab as "\\t", a line break as "\\n", a picture as "[picture]"), the alignment, the reading
// order, the indents and the border as the layout takes them, the list marker's level and text,
// the page break before it, a table's size and its cells' spans, the notes' texts. A horizontal
// line is one whatever paragraph holds it (RTF writes the line as the bottom border of an empty
// paragraph).
void CollectParagraphs(TCustomRVData& data, TRVStyle& style, std::vector<std::string>& out, const std::string& indent,
    int depth);

} // namespace session
