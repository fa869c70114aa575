// The files of an editing session read back.
#include "fuzz/session/ReadBack.h"

#include "fuzz/FuzzDocument.h"
#include "fuzz/session/PageEditor.h"
#include "fuzz/session/PrintedText.h"
#include "fuzz/session/Reading.h"
#include "platform/CodePage.h"
#include "platform/Graphics.h"
#include "richtext/core/RVFuncs.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVLabelItem.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/io/RVRTFProps.h"
#include "richtext/layout/PtRVData.h"
#include "richtext/layout/PtblRV.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/ZozaRizaActions.h"
#include "richtext/ui/ZozaRizaActions_Print.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace session {

namespace {

std::string FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
}

// What a program prints on its standard output and error; the exit code is -1 when it did not
// run to its end.
struct Run {
    int ExitCode = -1;
    std::string Out, Error;
};

Run RunProgram(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    Run run;
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.ExitCode = process.exitCode();
    run.Out = process.readAllStandardOutput().toStdString();
    run.Error = process.readAllStandardError().toStdString();
    return run;
}

// Whether a face of this machine draws the character: one that none does prints as a missing
// glyph, which reads as no character at all.
bool SomeFaceDraws(char32_t c)
{
    static std::map<char32_t, bool> known;
    const auto found = known.find(c);
    if (found != known.end())
        return found->second;
    const Run run = RunProgram("fc-list", {QString(":charset=%1").arg(static_cast<unsigned>(c), 0, 16), "family"});
    return known[c] = run.ExitCode == 0 && !run.Out.empty();
}

} // namespace

// The text a list marker prints: its number as the level formats it, a Unicode bullet as
// itself; a picture bullet nothing. The 8-bit text of a numbered level or of a bullet is drawn
// in the code page of the level's font, as 8-bit text of the document is in its style's, and is
// read so here. In a symbol face (by its charset, or Symbol or Wingdings by name) each byte
// prints the character that face draws for it, not known here; an 8-bit bullet, whose face is
// mostly one of symbols, is taken as such characters too.
void AddMarker(const TRVMarkerItemInfo& marker, const TRVStyle& style, PrintedPiece& piece, bool offPage)
{
    const TRVListLevel* level = marker.GetLevelInfo(&style);
    if (!level)
        return;
    const TRVMarkerFont defaultFont;
    const qv::TFont& font = level->FontOrNull() ? *level->FontOrNull() : defaultFont;
    const bool symbolFace = font.Charset == qv::SYMBOL_CHARSET || qv::SymbolFaceOf(font.Name) != qv::SymbolFace::None;
    const QString text = QString::fromStdU16String(
        qv::CodePageToUtf16(marker.DisplayString, qv::FontCharsetCodePage(font.Charset)));
    const Shows shown = offPage ? Shows::MayLack : Shows::Always;
    switch (level->ListType) {
    case rvlstUnicodeBullet: piece.Add(QString::fromStdU16String(level->FormatStringW), shown); break;
    case rvlstBullet: piece.Add(text, Shows::Unknown); break;
    case rvlstDecimal:
    case rvlstLowerAlpha:
    case rvlstUpperAlpha:
    case rvlstLowerRoman:
    case rvlstUpperRoman: piece.Add(text, symbolFace ? Shows::Unknown : shown); break;
    default: break;
    }
}

namespace {

// Whether the lines of the paragraph that starts at item `first` begin at or beyond the right
// edge of the printed text area of `printWidth` screen pixels (0: unknown), the marker's line
// (`marker`) or the lines of its text: an indent of up to 1000 pixels (the paragraph and list
// dialogs take one) does not fit an A4 page. Line filling then puts each character on a line of
// its own at that indent, in the margin or beyond the sheet, where pdftotext reads nothing. The
// near edge is the list level's (its MarkerIndent for the marker, its LeftIndent for the text) on
// either side, else the paragraph's left indent, its right indent in a right-to-left paragraph,
// less a negative first-line indent.
bool StartsOffPage(TCustomRVData& data, TRVStyle& style, int first, bool marker, int printWidth)
{
    if (printWidth <= 0)
        return false;
    TCustomRVItemInfo* item = data.GetItem(first);
    const TParaInfo& para = style.ParaStyles()[item->ParaNo];
    int indent = 0;
    if (auto* listMarker = dynamic_cast<TRVMarkerItemInfo*>(item); listMarker && listMarker->GetLevelInfo(&style)) {
        const TRVListLevel& level = *listMarker->GetLevelInfo(&style);
        indent = marker ? level.MarkerIndent : level.LeftIndent;
    } else {
        indent = (data.GetParaBiDiMode(item->ParaNo) == rvbdRightToLeft ? para.RightIndent : para.LeftIndent)
            + std::min(0, para.FirstIndent);
    }
    return indent >= printWidth;
}

// Whether the paragraph made of items first .. last holds text so large that a line of it may not
// fit between the top of a printed page's text area and the sheet's bottom edge, `lineRoom`
// points (0: unknown): the Font dialog takes sizes up to 999 points, taller than an A4
// sheet. Printing puts such a line at the top of a page of its own, where its baseline, and with
// it every character of the line, lies beyond the sheet: the glyphs show in part, cut at the
// sheet's edge, and pdftotext reads none of them. No face of ours rises more than one and a half
// times its size above its baseline; which of the paragraph's lines share a line with the large
// text only the layout of the page tells, so the whole paragraph is taken as such.
bool HasLineTallerThanPage(TCustomRVData& data, TRVStyle& style, int first, int last, int lineRoom)
{
    if (lineRoom <= 0)
        return false;
    for (int i = first; i <= last; ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        // Text, and a note's number in its text style.
        const int styleNo = item->StyleNo >= 0 ? data.GetActualStyle(*item) : item->GetAssociatedTextStyleNo();
        if (styleNo < 0 || styleNo >= style.TextStyles().Count())
            continue;
        const std::int64_t points = std::abs(std::int64_t {style.TextStyles()[styleNo].Size});
        if (points * 3 / 2 >= lineRoom)
            return true;
    }
    return false;
}

// Whether the document holds such text (see HasLineTallerThanPage) in a paragraph of its own or
// of its tables' cells.
bool HoldsLineTallerThanPage(TCustomRVData& data, TRVStyle& style, int lineRoom, int depth)
{
    if (depth > 16)
        return false;
    for (int i = 0; i < data.GetItemCount(); ++i) {
        auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i));
        if (!table) {
            if (HasLineTallerThanPage(data, style, i, i, lineRoom))
                return true;
            continue;
        }
        for (int r = 0; r < table->RowCount(); ++r)
            for (int c = 0; c < table->ColCount(); ++c)
                if (TRVTableCellData* cell = table->GetCell(r, c);
                    cell && HoldsLineTallerThanPage(*cell->GetRVData(), style, lineRoom, depth + 1))
                    return true;
    }
    return false;
}

// Whether the layout puts the lines of the paragraph made of items first .. last in visual
// order: it reads right to left, or holds right-to-left text or text of a style with a reading
// order of its own.
bool InVisualOrder(TCustomRVData& data, TRVStyle& style, int first, int last)
{
    if (style.ParaStyles()[data.GetItem(first)->ParaNo].BiDiMode != rvbdUnspecified)
        return true;
    for (int i = first; i <= last; ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        if (item->StyleNo < 0)
            continue;
        if (style.TextStyles()[data.GetActualStyle(*item)].BiDiMode != rvbdUnspecified)
            return true;
        for (const char32_t c : QString::fromStdU16String(WideOf(data, i)).toUcs4())
            if (QChar::direction(c) == QChar::DirR || QChar::direction(c) == QChar::DirAL)
                return true;
    }
    return false;
}

// The pieces the document prints in its reading order: each paragraph of the document and of
// its tables' cells (row by row) with its list marker and the numbers of its notes, then each
// note's text with its number. Text in a symbol face prints other characters; a paragraph that
// does not wrap may run off the printed page; text in capitals prints in upper case. Reading may
// leave a paragraph's order and come back around a marker, a note's number, a tab and the other
// objects, and around every item of a paragraph that the layout puts in visual order; the text of
// a style with a reading order of its own stands in runs that the drawing orders.
//
// The footnotes of a page stand below its text, however far down the text reaches: below a line
// taller than the sheet they lie beyond the sheet's bottom edge, where pdftotext reads nothing.
// The text of a footnote referenced in a paragraph that holds such a line, or in a cell of a
// table row that holds one (the row's cells share its height), with `notesBeyondPage`, may
// lack. An endnote then starts on a page of its own.
void PrintablePieces(TCustomRVData& data, TRVStyle& style, const std::string& where, std::vector<PrintedPiece>& out,
    std::vector<PrintedPiece>& notes, int depth, int printWidth, int lineRoom, bool beyondPage, bool notesBeyondPage)
{
    if (depth > 16)
        return;
    int paragraph = 0;
    bool visualOrder = false;
    bool markerOffPage = false, textOffPage = false, notesOffPage = false;
    for (int i = 0; i < data.GetItemCount(); ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        if (item->IsParaStart() || out.empty()) {
            out.emplace_back(where + "paragraph " + std::to_string(++paragraph));
            int last = i;
            while (last + 1 < data.GetItemCount() && !data.GetItem(last + 1)->IsParaStart())
                ++last;
            visualOrder = InVisualOrder(data, style, i, last);
            const bool tooTall = HasLineTallerThanPage(data, style, i, last, lineRoom);
            markerOffPage = beyondPage || tooTall || StartsOffPage(data, style, i, true, printWidth);
            textOffPage = beyondPage || tooTall || StartsOffPage(data, style, i, false, printWidth);
            notesOffPage = notesBeyondPage || tooTall;
        }
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item)) {
            // A table whose cells' contents and fixed widths need more room than the printed text
            // area has (nested tables in cells of fixed width, say) is laid out at its minimal
            // width on the page too: what lies beyond the text area's right edge may be cut off
            // or stand beyond the sheet.
            const bool tableBeyondPage
                = beyondPage || (printWidth > 0 && table->GetMinWidth(nullptr, nullptr, &data) > printWidth);
            // The rows that hold a line taller than the sheet, a cell spanning rows in each of them.
            std::vector<char> tallRow(static_cast<std::size_t>(table->RowCount()), 0);
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c);
                        cell && HoldsLineTallerThanPage(*cell->GetRVData(), style, lineRoom, depth + 1))
                        for (int k = r; k < std::min(table->RowCount(), r + std::max(1, cell->RowSpan)); ++k)
                            tallRow[static_cast<std::size_t>(k)] = 1;
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c)) {
                        bool notesBelowRow = notesBeyondPage;
                        for (int k = r; k < std::min(table->RowCount(), r + std::max(1, cell->RowSpan)); ++k)
                            notesBelowRow = notesBelowRow || tallRow[static_cast<std::size_t>(k)];
                        PrintablePieces(*cell->GetRVData(), style,
                            where + "paragraph " + std::to_string(paragraph) + " cell " + std::to_string(r) + ","
                                + std::to_string(c) + " ",
                            out, notes, depth + 1, printWidth, lineRoom, tableBeyondPage, notesBelowRow);
                    }
            continue;
        }
        PrintedPiece& piece = out.back();
        const bool wraps = !(style.ParaStyles()[item->ParaNo].Options & rvpaoNoWrap) && !textOffPage;
        if (!item->IsText() || visualOrder || (piece.AfterTab && item->GetBR()))
            piece.Part();
        if (dynamic_cast<TRVTabItemInfo*>(item))
            piece.AfterTab = true;
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item)) {
            AddMarker(*marker, style, piece, markerOffPage);
        } else if (auto* label = dynamic_cast<TRVLabelItemInfo*>(item)) {
            // Footnotes numbered again on each page show their number on their page.
            const bool byPage = style.FootnotePageReset
                && (dynamic_cast<TRVFootnoteItemInfo*>(item) || dynamic_cast<TRVNoteReferenceItemInfo*>(item));
            // A note's text shows its note's number in place of the reference.
            const std::string number = dynamic_cast<TRVNoteReferenceItemInfo*>(item)
                ? label->GetDisplayText(&data, nullptr) : label->Text;
            piece.Add(QString::fromStdString(number),
                byPage ? Shows::Numeral : wraps ? Shows::Always : Shows::MayLack);
            if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item); note && note->Document) {
                const bool endnote = dynamic_cast<TRVEndnoteItemInfo*>(item) != nullptr;
                std::vector<PrintedPiece> text;
                PrintablePieces(*note->Document, style,
                    (endnote ? "endnote " : "footnote ") + label->Text + " ", text, notes,
                    depth + 1, printWidth, lineRoom, !endnote && notesOffPage, false);
                notes.insert(notes.end(), text.begin(), text.end());
            }
        } else if (item->StyleNo >= 0) {
            const TFontInfo& font = style.TextStyles()[data.GetActualStyle(*item)];
            const QString text = QString::fromStdU16String(WideOf(data, i));
            const Shows how = font.Charset == qv::SYMBOL_CHARSET ? Shows::Unknown : wraps ? Shows::Always : Shows::MayLack;
            const bool capitals = (font.StyleEx & rvfsAllCaps) != 0;
            if (font.BiDiMode != rvbdUnspecified) {
                piece.AfterEmbedding = 0;
                piece.AddInRuns(text, how, capitals);
                const bool paragraphRightToLeft = data.GetParaBiDiMode(item->ParaNo) == rvbdRightToLeft;
                if ((font.BiDiMode == rvbdRightToLeft) != paragraphRightToLeft)
                    piece.AfterEmbedding = font.BiDiMode == rvbdRightToLeft ? 2 : 1;
            } else {
                piece.Add(text, how, capitals);
            }
        } else {
            piece.AfterEmbedding = 0;
        }
        if (!item->IsText() || visualOrder)
            piece.Part();
    }
}

// A header's or footer's pieces, one a page, as printing expands its codes (the date and the time
// as they are now, which may have changed since: their characters are known only in number).
// The line stands in the margin above or below the text; in a margin of less than about twice its
// height it may lie off the sheet.
void HeaderOrFooterPieces(const THFInfo& info, const char* name, int pages, double marginPoints,
    std::vector<PrintedPiece>& out)
{
    if (info.Text.isEmpty())
        return;
    const double height = std::abs(info.Font.Height) * 72.0 / std::max(1, info.Font.PixelsPerInch);
    const bool room = marginPoints >= 2 * height + 72.0 / 20;
    for (int page = 1; page <= pages; ++page) {
        if (page == 1 && !info.PrintOnFirstPage)
            continue;
        PrintedPiece piece(std::string(name) + " of page " + std::to_string(page));
        const QStringList parts = info.Text.split(QRegularExpression("(?=&[dt])|(?<=&[dt])"));
        for (const QString& part : parts)
            piece.Add(ExpandHeaderFooterCodes(part, page, pages),
                part == "&d" || part == "&t" ? Shows::Unknown : room ? Shows::Always : Shows::MayLack);
        out.push_back(std::move(piece));
    }
}

} // namespace

FolderFiles FilesIn(const std::string& folder)
{
    FolderFiles files;
    for (const QFileInfo& file : QDir(QString::fromStdString(folder)).entryInfoList(QDir::Files, QDir::Name))
        files[file.fileName().toStdString()] = FileBytes(file.absoluteFilePath());
    return files;
}

ReadBack::ReadBack(CopyMaker makeCopy, Failure fail)
    : m_makeCopy(std::move(makeCopy))
    , m_fail(std::move(fail))
{
}

void ReadBack::Fail(const std::string& what)
{
    m_fail(what);
    __builtin_trap();
}

void ReadBack::CheckRTF(TZozaRizaEdit& document, TRVStyle& style)
{
    TRVBytesStream stream;
    if (!document.SaveRTFToStream(stream, false))
        Fail("the RTF was not saved");
    const std::string rtf(stream.Bytes());
    TZozaRizaEdit& copy = m_makeCopy();
    if (!copy.LoadRTF(MemoryFile(rtf)))
        Fail("the RTF does not read back (error " + std::to_string(copy.RTFReadProperties().ErrorCode) + ")");
    copy.Format();
    SameParagraphs(document, style, copy, *copy.GetStyle(), rtf);
}

void ReadBack::SameParagraphs(
    TZozaRizaEdit& written, TRVStyle& writtenStyle, TZozaRizaEdit& read, TRVStyle& readStyle, const std::string& rtf)
{
    std::vector<std::string> wrote, readBack;
    CollectParagraphs(written.RVData(), writtenStyle, wrote, "", 0);
    CollectParagraphs(read.RVData(), readStyle, readBack, "", 0);
    if (readBack == wrote)
        return;
    for (std::size_t k = 0; k < std::max(wrote.size(), readBack.size()); ++k) {
        const std::string w = k < wrote.size() ? wrote[k] : "(none)", r = k < readBack.size() ? readBack[k] : "(none)";
        if (w == r)
            std::fprintf(stderr, "  %s\n", w.c_str());
        else
            std::fprintf(stderr, "- %s\n+ %s\n", w.c_str(), r.c_str());
    }
    std::fprintf(stderr, "RTF:\n%s\n", rtf.c_str());
    Fail("the RTF reads back with other paragraphs (-: written, +: read)");
}

void ReadBack::CheckFiles(const std::string& folder, const FolderFiles& before, TZozaRizaEdit& document,
    TRVStyle& style, bool everyPagePrinted)
{
    for (const auto& [name, bytes] : FilesIn(folder)) {
        const auto earlier = before.find(name);
        if (earlier != before.end() && earlier->second == bytes)
            continue;
        const std::string path = folder + "/" + name;
        const QString suffix = QFileInfo(QString::fromStdString(name)).suffix().toLower();
        if (suffix == "rvf")
            CheckRVFFile(path, bytes, document);
        else if (suffix == "rtf" && RTF)
            CheckRTFFile(path, bytes, document, style);
        else if (suffix == "txt")
            CheckTextFile(path, bytes, document);
        else if (suffix == "htm" || suffix == "html")
            CheckHtmlFile(path);
        else if (suffix == "pdf")
            CheckPdfFile(path, document, everyPagePrinted);
    }
}

void ReadBack::CheckRVFFile(const std::string& path, const std::string& bytes, TZozaRizaEdit& document)
{
    TZozaRizaEdit& copy = m_makeCopy();
    if (!copy.LoadRVF(path))
        Fail("the RVF file " + path + " does not read back");
    copy.Format();
    TRVMemoryStream again;
    if (!copy.SaveRVFToStream(again, false) || std::string(again.Bytes()) != bytes)
        Fail("the RVF file " + path + " read back saves other bytes");
    if (RVFOf(copy, true) != RVFOf(document, true)) {
        std::string dump;
        Dump(copy.RVData(), dump, 0);
        std::fprintf(stderr, "read back:\n%s", dump.c_str());
        Fail("the RVF file " + path + " reads back to another document than the one saved");
    }
}

void ReadBack::CheckRTFFile(const std::string& path, const std::string& bytes, TZozaRizaEdit& document, TRVStyle& style)
{
    TZozaRizaEdit& copy = m_makeCopy();
    if (!copy.LoadRTF(path))
        Fail("the RTF file " + path + " does not read back");
    copy.Format();
    SameParagraphs(document, style, copy, *copy.GetStyle(), bytes);
}

void ReadBack::CheckTextFile(const std::string& path, const std::string& bytes, TZozaRizaEdit& document)
{
    const bool unicode = DetectTextFileKind(path) == 1;
    // UTF-16 shown as UTF-8.
    auto shown = [unicode](const std::string& text) {
        return unicode
            ? QString::fromUtf16(reinterpret_cast<const char16_t*>(text.data()), text.size() / 2).toStdString()
            : text;
    };
    const std::string expected = PlainTextOf(document.RVData(), unicode, true);
    if (bytes != expected) {
        const std::size_t at = static_cast<std::size_t>(
            std::mismatch(expected.begin(), expected.end(), bytes.begin(), bytes.end()).first - expected.begin());
        std::fprintf(stderr, "the document's text:\n%s\nthe file:\n%s\n", shown(expected).c_str(), shown(bytes).c_str());
        Fail("the text file " + path + " does not hold the document's text (from byte " + std::to_string(at) + " of "
            + std::to_string(expected.size()) + ", against " + std::to_string(bytes.size()) + ")");
    }
    TZozaRizaEdit& copy = m_makeCopy();
    const bool loaded = unicode ? copy.LoadTextW(path, 0, 0, false) : copy.LoadText(path, 0, 0, false);
    if (!loaded)
        Fail("the text file " + path + " does not read back");
    copy.Format();
    // Saved again as Save As saves text, byte order mark included, into memory.
    TRVMemoryStream again;
    const std::string folder = path.substr(0, path.find_last_of('/') + 1);
    if (!copy.RVData().SaveTextToStream(folder, again, 80, false, false, unicode, unicode))
        Fail("the text read back from " + path + " cannot be saved");
    // A document without text saves no byte order mark, and a file of the mark alone (the text
    // of a document of pictures, say) reads back as such a document: it holds the same text.
    static const std::string byteOrderMark("\xFF\xFE", 2);
    const std::string written = unicode && again.Bytes().empty() ? byteOrderMark : std::string(again.Bytes());
    // UTF-16 text makes no empty paragraph of the empty line after a last line end, as 8-bit text
    // does: a document that ends with an empty paragraph reads back without it.
    static const std::string lineEnd("\r\0\n\0", 4);
    const bool lastLineEndDropped = unicode && bytes.size() >= lineEnd.size()
        && bytes.compare(bytes.size() - lineEnd.size(), lineEnd.size(), lineEnd) == 0
        && written == bytes.substr(0, bytes.size() - lineEnd.size());
    if (written != bytes && !lastLineEndDropped) {
        // Where the two first differ.
        const std::size_t at = static_cast<std::size_t>(
            std::mismatch(bytes.begin(), bytes.end(), written.begin(), written.end()).first - bytes.begin());
        std::fprintf(stderr, "saved:\n%s\nread back and saved again:\n%s\n", shown(bytes).c_str(),
            shown(written).c_str());
        Fail("the text file " + path + " read back saves another text (from byte " + std::to_string(at) + " of "
            + std::to_string(bytes.size()) + ", against " + std::to_string(written.size()) + ")");
    }
}

void ReadBack::CheckHtmlFile(const std::string& path)
{
    const Run lint = RunProgram("xmllint", {"--html", "--noout", QString::fromStdString(path)});
    if (lint.ExitCode != 0 || !lint.Error.empty()) {
        std::fprintf(stderr, "the page:\n%s\n", FileBytes(QString::fromStdString(path)).c_str());
        Fail("xmllint complains of the HTML page " + path + " (exit code " + std::to_string(lint.ExitCode) + "): "
            + lint.Error);
    }
}

void ReadBack::CheckPdfFile(const std::string& path, TZozaRizaEdit& document, bool everyPagePrinted)
{
    const Run text = RunProgram("pdftotext", {"-enc", "UTF-8", QString::fromStdString(path), "-"});
    if (text.ExitCode != 0)
        Fail("pdftotext cannot read the printed PDF " + path + ": " + text.Error);
    if (!everyPagePrinted)
        return;
    const QString printed = QString::fromStdString(text.Out);
    std::vector<PrintedPiece> pieces, notes;
    // The printed text area's width in screen pixels, as the print formatted it.
    TCustomMainPtblRVData* page = Print && Print->PrintableRV().MainData().HadCanvas ? &Print->PrintableRV().MainData()
                                                                                     : nullptr;
    const int printWidth = page ? DeviceToScreenX(Print->PrintableRV().PageClientWidth, &page->PrnSaD) : 0;
    // The height from the top of the text area to the sheet's bottom edge, in points.
    const int lineRoom = page && page->PrnSaD.ppiyDevice > 0
        ? static_cast<int>(
              std::int64_t {page->GetPrintableHeight() - page->MarginTop + page->UnprintableBottom} * 72
              / page->PrnSaD.ppiyDevice)
        : 0;
    PrintablePieces(document.RVData(), *document.GetStyle(), "", pieces, notes, 0, printWidth, lineRoom, false, false);
    pieces.insert(pieces.end(), notes.begin(), notes.end());
    // pdftotext ends each page with a form feed.
    const int pages = static_cast<int>(printed.count(QChar('\f')));
    const double pointsPerMillimetre = 72 / 25.4;
    HeaderOrFooterPieces(GetHeaderInfo(), "the header", pages,
        Print ? Print->GetTopMarginMM() * pointsPerMillimetre : 1000, pieces);
    HeaderOrFooterPieces(GetFooterInfo(), "the footer", pages,
        Print ? Print->GetBottomMarginMM() * pointsPerMillimetre : 1000, pieces);
    const std::string wrong = ComparePrinted(pieces, printed, SomeFaceDraws);
    if (wrong.empty())
        return;
    std::fprintf(stderr, "printed:\n%s\n", text.Out.c_str());
    Fail("the printed PDF does not read as the document: " + wrong);
}

} // namespace session
