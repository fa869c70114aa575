// Fuzz target for long editing sessions played as a user plays them. The first bytes choose a
// small starting document (text in several scripts, lists on two levels, pictures, a horizontal
// line, a page break, notes, a table with merged cells), the page width, whether the text follows
// the window's width and whether text is measured with the screen's fonts or with fixed metrics;
// every following byte group is one user command sent to a live, shown editor: keys with the text
// the platform gives them, the mouse (clicks on characters, drags, double clicks, cell ranges,
// column and row borders dragged), the tool bars' actions with their dialogs, palettes, message
// boxes and file dialogs answered from the bytes (fuzz/SessionUser.h), find and replace through
// their dialogs, Undo and Redo by keys and buttons, resizing the window, an input method.
//
// After every input: nothing was thrown, caught by a control's handler or shown in the error
// box; in every document the first item starts a paragraph, an item that continues a paragraph
// has its paragraph style, an item that takes a whole line shares its paragraph with nothing, a
// list marker starts its paragraph, the numbering lists hold exactly the document's markers and
// numbered items and no others, every table's grid is sound; the caret is drawn where its stop
// is; the layout, the edited cell's included, equals a full format of a copy, piece by piece with
// each piece's reading level, and so do the numbers of markers, sequences and notes; each piece
// has the reading level that the Unicode algorithm (ICU) gives its characters; the RVF read back
// saves the same bytes, with and without style tables; and Undo of the input gives the document
// before it, laid out as a full format does, and Redo the document after it (after Ctrl+Z, Redo
// and Undo; after Ctrl+Shift+Z, Undo and Redo), whether cell editors open or close meanwhile. At
// the end, undoing everything gives the first document, redoing everything the last, and the RTF
// of the last document reads back with the same paragraphs and properties. A failed check prints
// what broke and the commands so far, and traps.
//
// QV_SESSION_VERBOSE=1 in the environment prints every command and the document after it.
// QV_SESSION_SKIP lists checks a campaign passes over while their known faults are being mended,
// separated by commas: "rtf" (the RTF read back at the end), "levels" (the reading levels).
#include "fuzz/FuzzDocument.h"
#include "fuzz/SessionUser.h"

#include "platform/Bitmap.h"
#include "platform/Caret.h"
#include "platform/Clipboard.h"
#include "platform/CodePage.h"
#include "platform/DragDrop.h"
#include "platform/Exception.h"
#include "platform/FontMetrics.h"
#include "platform/Messages.h"
#include "platform/QtConvert.h"
#include "platform/RecordingCanvas.h"
#include "richtext/core/RVItem.h"
#include "richtext/core/RVLayoutInfo.h"
#include "richtext/core/RVMarker.h"
#include "richtext/core/RVNote.h"
#include "richtext/core/RVSeqItem.h"
#include "richtext/core/RVStyle.h"
#include "richtext/core/RVUni.h"
#include "richtext/edit/RVERVData.h"
#include "richtext/edit/RVEdit.h"
#include "richtext/io/RVRTFProps.h"
#include "richtext/layout/RVScroll.h"
#include "richtext/table/RVTable.h"
#include "richtext/ui/ListGalleryRVFrm.h"
#include "richtext/ui/RVALocalize.h"
#include "richtext/ui/ZozaRizaActions.h"
#include "richtext/ui/ZozaRizaActions_Colors.h"
#include "richtext/ui/ZozaRizaActions_Document.h"
#include "richtext/ui/ZozaRizaActions_Edit.h"
#include "richtext/ui/ZozaRizaActions_Hyperlink.h"
#include "richtext/ui/ZozaRizaActions_Insert.h"
#include "richtext/ui/ZozaRizaActions_Lists.h"
#include "richtext/ui/ZozaRizaActions_Search.h"
#include "richtext/ui/ZozaRizaActions_Styles.h"
#include "richtext/ui/ZozaRizaActions_Tables.h"
#include "platform/FindDialogs.h"
#include "richtext/ui/InsTableRVFrm.h"
#include "tests/richtext/layout/RVLayoutTestSupport.h"
#include "tests/support/TypedKeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <unicode/ubidi.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using session::Input;
using session::Pump;

constexpr int MaxCommands = 40;

// Text typed in the scripts the users write in; each word is typed key by key.
const char* const Words[] = {
    "a",
    "Xy",
    " ",
    ", ",
    "word ",
    "\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88",  // Žluťoučký kůň
    "\xD0\xB6\xD1\x83\xD0\xBA ",                                  // жук
    "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1",           // Ελλάδα
    "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D",                           // שלום
    "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",                   // مرحبا
    "\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87",  // नमस्ते
    "\xE0\xB8\xA0\xE0\xB8\xB2\xE0\xB8\xA9\xE0\xB8\xB2",          // ภาษา
    "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA",          // 漢字かな
    "\xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4",                       // 한국어
    "\xF0\x9F\x98\x80\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD",          // emoji, a skin tone
    "e\xCC\x81",                                                  // e and a combining acute
};

// What find and replace look for and put in.
const char* const FindTexts[] = {"a", "word", "\xC5\xBDlu", "\xD0\xB6\xD1\x83\xD0\xBA", "e", " ", "Xy"};
const char* const ReplaceTexts[] = {"", "b", "WORD", "\xD1\x84", "\xE6\xBC\xA2", "ab cd"};

// Window sizes the user drags the editor to.
const QSize WindowSizes[] = {{844, 240}, {420, 240}, {260, 300}, {620, 160}, {180, 400}, {1000, 600}, {120, 120},
    {500, 90}};

// The text of a text item as UTF-16.
std::u16string WideOf(TCustomRVData& data, int itemNo)
{
    TCustomRVItemInfo* item = data.GetItem(itemNo);
    const std::string& raw = data.GetItemTextRaw(itemNo);
    if (item->IsUnicode())
        return RawUnicodeToWideString(raw);
    return qv::CodePageToUtf16(raw, data.GetStyleCodePage(data.GetActualStyle(*item)));
}

std::string Utf8Of(TCustomRVData& data, int itemNo) { return qv::Utf16ToUtf8(WideOf(data, itemNo)); }

// One line per item, cells and notes indented under their item: for the failure report.
void Dump(TCustomRVData& data, std::string& out, int depth)
{
    if (depth > 8)
        return;
    const std::string indent(static_cast<std::size_t>(depth) * 4, ' ');
    for (int i = 0; i < data.GetItemCount(); ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        char head[96];
        std::snprintf(head, sizeof head, "%s%3d %s%s%s style %d para %d ", indent.c_str(), i,
            item->IsParaStart() ? "P" : (item->GetBR() ? "B" : "-"), item->GetPageBreakBefore() ? "=" : " ",
            item->GetBoolValue(0) ? "W" : " ", item->StyleNo, item->ParaNo);
        out += head;
        if (item->StyleNo >= 0)
            out += "\"" + Utf8Of(data, i) + "\"";
        else
            out += item->ClassName();
        if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item))
            out += " list " + std::to_string(marker->ListNo) + "." + std::to_string(marker->Level) + " \""
                + marker->DisplayString + "\"";
        out += "\n";
        if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item))
            Dump(*note->Document, out, depth + 1);
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item))
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c)) {
                        out += indent + "  cell " + std::to_string(r) + "," + std::to_string(c)
                            + (cell->GetRVData() != cell ? " (edited)" : "") + "\n";
                        Dump(*cell->GetRVData(), out, depth + 1);
                    }
    }
}

// ---- what a reader of the document reads --------------------------------------------------------

// The indents and the border of a paragraph as the layout takes them: a list paragraph's text and
// marker stand where its level puts them (at the reading order's side), not where its paragraph
// style would.
std::string ParagraphProperties(const TParaInfo& para, const TRVListLevel* level)
{
    std::string props = "align " + std::to_string(para.Alignment) + " order " + std::to_string(para.BiDiMode);
    if (!level)
        props += " indents " + std::to_string(para.LeftIndent) + "," + std::to_string(para.FirstIndent) + ","
            + std::to_string(para.RightIndent);
    else if (para.BiDiMode == rvbdRightToLeft)
        props += " list indents " + std::to_string(level->LeftIndent) + "," + std::to_string(level->MarkerIndent)
            + " left " + std::to_string(para.LeftIndent);
    else
        props += " list indents " + std::to_string(level->LeftIndent) + "," + std::to_string(level->MarkerIndent)
            + " right " + std::to_string(para.RightIndent);
    if (para.Border.Style != rvbNone) {
        const TRVBooleanRect& sides = para.Border.VisibleBorders;
        props += " border " + std::to_string(para.Border.Style) + (sides.Left ? " left" : "") + (sides.Top ? " top" : "")
            + (sides.Right ? " right" : "") + (sides.Bottom ? " bottom" : "");
    }
    return props;
}

// The paragraphs of a document, its tables' cells and its notes, one a line, with the properties
// every reader of the document reads, whatever items, styles and numbering carry them: the text
// (a tab as "\\t", a line break as "\\n", a picture as "[picture]"), the alignment, the reading
// order, the indents and the border as the layout takes them, the list marker's level and text,
// the page break before it, a table's size and its cells' spans, the notes' texts. A horizontal
// line is one whatever paragraph holds it (RTF writes the line as the bottom border of an empty
// paragraph).
void CollectParagraphs(TCustomRVData& data, TRVStyle& style, std::vector<std::string>& out, const std::string& indent,
    int depth)
{
    if (depth > 16)
        return;
    std::string text;
    const TParaInfo* para = nullptr;
    const TRVListLevel* level = nullptr;
    std::string marker;
    bool pageBreak = false, line = false;
    auto flush = [&] {
        if (!para)
            return;
        const bool bordered = para->Border.Style != rvbNone;
        // An empty paragraph with a bottom border only is a horizontal line.
        const TRVBooleanRect& sides = para->Border.VisibleBorders;
        if (text.empty() && !level && bordered && sides.Bottom && !sides.Top && !sides.Left && !sides.Right)
            line = true;
        if (line)
            out.push_back(indent + (pageBreak ? "=" : "") + "[line]");
        else
            out.push_back(indent + (pageBreak ? "=" : "") + "\"" + text + "\" " + ParagraphProperties(*para, level)
                + marker);
        text.clear();
        marker.clear();
        para = nullptr;
        level = nullptr;
        pageBreak = line = false;
    };
    std::vector<std::pair<std::string, TCustomRVData*>> inside;
    for (int i = 0; i < data.GetItemCount(); ++i) {
        TCustomRVItemInfo* item = data.GetItem(i);
        if (item->IsParaStart() || i == 0) {
            flush();
            for (auto& [name, sub] : inside) {
                out.push_back(indent + name);
                CollectParagraphs(*sub, style, out, indent + "  ", depth + 1);
            }
            inside.clear();
            para = &style.ParaStyles()[item->ParaNo];
            pageBreak = item->GetPageBreakBefore();
        } else if (item->GetBR()) {
            text += "\\n";
        }
        if (item->StyleNo >= 0)
            text += Utf8Of(data, i);
        else if (item->StyleNo == rvsTab)
            text += "\\t";
        else if (item->GetBoolValue(0) && !dynamic_cast<TRVTableItemInfo*>(item))
            line = true;
        else if (item->StyleNo == rvsPicture || item->StyleNo == rvsHotPicture)
            text += "[picture]";
        if (auto* listMarker = dynamic_cast<TRVMarkerItemInfo*>(item)) {
            level = listMarker->GetLevelInfo(&style);
            marker = " list level " + std::to_string(listMarker->Level) + " \"" + listMarker->DisplayString + "\"";
        }
        if (dynamic_cast<TCustomRVNoteItemInfo*>(item)) {
            auto* note = static_cast<TCustomRVNoteItemInfo*>(item);
            const bool endnote = dynamic_cast<TRVEndnoteItemInfo*>(item) != nullptr;
            text += endnote ? "[endnote]" : "[footnote]";
            inside.emplace_back(endnote ? "endnote:" : "footnote:", note->Document.get());
        }
        if (auto* table = dynamic_cast<TRVTableItemInfo*>(item)) {
            flush();
            out.push_back(indent + "table " + std::to_string(table->RowCount()) + "x" + std::to_string(table->ColCount()));
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c)
                    if (TRVTableCellData* cell = table->GetCell(r, c)) {
                        out.push_back(indent + "cell " + std::to_string(r) + "," + std::to_string(c) + " span "
                            + std::to_string(cell->RowSpan) + "x" + std::to_string(cell->ColSpan));
                        CollectParagraphs(*cell->GetRVData(), style, out, indent + "  ", depth + 1);
                    }
        }
    }
    flush();
    for (auto& [name, sub] : inside) {
        out.push_back(indent + name);
        CollectParagraphs(*sub, style, out, indent + "  ", depth + 1);
    }
}

// ---- the editor -------------------------------------------------------------------------------

// Time stands still in a session: a held button never starts a drag by waiting, and what a
// session does never depends on how fast the machine runs it.
class StillClock : public qv::Clock {
public:
    std::int64_t Milliseconds() override { return m_now; }
    void Sleep(unsigned milliseconds) override { m_now += milliseconds; }

private:
    std::int64_t m_now = 1000000;
};

// An editor as the publication page sets it up, formatting with the screen's fonts or with fixed
// metrics (10 pixels a character), its text as wide as the page or following the window; shown,
// or (a copy for the checks) laid out without painting.
class PageEditor {
public:
    PageEditor(TRVStyle& style, bool fixedMetrics, int textWidth, bool flexible, QSize size, bool shown)
        : m_metrics(10)
        , m_canvas(m_metrics, 4000, 4000)
    {
        editor.SetStyle(&style);
        if (fixedMetrics)
            editor.OnGetFormatCanvas = [this](TCustomZozaRiza&, qv::Canvas*) -> qv::Canvas* { return &m_canvas; };
        editor.MinTextWidth = flexible ? 0 : textWidth;
        editor.MaxTextWidth = flexible ? 0 : textWidth;
        editor.Options = rvoAllowSelection | rvoShowCheckpoints | rvoShowPageBreaks | rvoTagsArePChars
            | rvoAutoCopyText | rvoAutoCopyUnicodeText | rvoAutoCopyRVF | rvoAutoCopyImage | rvoAutoCopyRTF
            | rvoDblClickSelectsWord | rvoRClickDeselects;
        editor.AcceptDragDropFormats
            = rvddRVF | rvddRTF | rvddText | rvddUnicodeText | rvddBitmap | rvddMetafile | rvddURL | rvddFiles;
        TRVRTFReaderProperties& rtf = editor.RTFReadProperties();
        rtf.UnicodeMode = rvruMixed;
        rtf.TextStyleMode = rvrsAddIfNeeded;
        rtf.ParaStyleMode = rvrsAddIfNeeded;
        editor.RVFOptions = rvfoSavePicturesBody | rvfoSaveControlsBody | rvfoSaveBinary;
        editor.resize(size);
        editor.show();
        // A copy lays out as the editor does, but nobody looks at it.
        if (!shown)
            editor.setUpdatesEnabled(false);
    }

    TZozaRizaEdit editor;

private:
    qv::FixedFontMetrics m_metrics;
    qv::RecordingCanvas m_canvas;
};

// The publication's style sheet as a new page has it: one text and one paragraph style.
std::unique_ptr<TRVStyle> PageStyleSheet()
{
    auto style = std::make_unique<TRVStyle>();
    style->TextStyles()[0].SetStyleName("Normal");
    style->TextStyles()[0].FontName = "Arial";
    while (style->TextStyles().Count() > 1)
        style->TextStyles().Delete(style->TextStyles().Count() - 1);
    while (style->ParaStyles().Count() > 1)
        style->ParaStyles().Delete(style->ParaStyles().Count() - 1);
    style->ParaStyles()[0].SetStyleName("Left");
    style->UseSound = false;
    return style;
}

std::string RVFOf(TCustomZozaRiza& control, bool styleTables)
{
    const TRVFOptions options = control.RVFOptions;
    if (styleTables)
        control.RVFOptions |= rvfoSaveTextStyles | rvfoSaveParaStyles;
    TRVMemoryStream stream;
    const bool saved = control.SaveRVFToStream(stream, false);
    control.RVFOptions = options;
    return saved ? std::string(stream.Bytes()) : std::string("(not saved)");
}

bool LoadRVF(TCustomZozaRiza& control, const std::string& rvf)
{
    TRVMemoryStream stream;
    stream.WriteString(rvf);
    stream.SetPosition(0);
    const bool loaded = control.LoadRVFFromStream(stream);
    control.Format();
    return loaded;
}

// The files the file dialogs offer: two pictures, and a document as RTF and as text, written once
// for the run.
const session::ChoosableFiles& Files()
{
    static QTemporaryDir folder;
    static session::ChoosableFiles files = [] {
        session::ChoosableFiles made;
        for (const auto& [w, h] : {std::pair {24, 16}, std::pair {60, 44}}) {
            qv::Bitmap bitmap(w, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    bitmap.SetPixel(x, y, static_cast<qv::TColor>((x * 8) | ((y * 8) << 8)));
            const std::string path = folder.filePath(QString("picture-%1.bmp").arg(w)).toStdString();
            QFile file(QString::fromStdString(path));
            if (file.open(QIODevice::WriteOnly)) {
                const std::string bytes = bitmap.SaveToBytes();
                file.write(bytes.data(), static_cast<qint64>(bytes.size()));
            }
            made.Pictures.push_back(path);
        }
        auto write = [&](const char* name, const std::string& bytes, int filter) {
            const std::string path = folder.filePath(name).toStdString();
            QFile file(QString::fromStdString(path));
            if (file.open(QIODevice::WriteOnly))
                file.write(bytes.data(), static_cast<qint64>(bytes.size()));
            made.Documents.emplace_back(path, filter);
        };
        // Entries of the insert dialog: RVF 1, RTF 2, text found out 3.
        write("inserted.rtf",
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qc centred {\\b bold}\\par"
            "\\trowd\\cellx1000\\cellx2000\\intbl a\\cell b\\cell\\row\\pard "
            "{\\pntext 1.\\tab}{\\*\\pn\\pnlvlbody\\pndec\\pnstart1{\\pntxta .}}\\fi-360\\li720 item\\par}",
            2);
        write("inserted.txt", "first line\r\nsecond\ttabbed line\r\n\xC5\xBElu\xC5\xA5ou\xC4\x8Dk\xC3\xBD", 3);
        return made;
    }();
    return files;
}

// A tool bar command as the session names it.
struct Command {
    const char* Name;
    TrvAction* Action;
};

// The tool bars' actions of the publication page, working on the editor.
struct ToolBars {
    explicit ToolBars(TCustomZozaRizaEdit& editor)
    {
        for (TrvAction* action : All())
            action->SetControl(&editor);
        Find.ActionReplace = &Replace;
        FindNext.ActionFind = &Find;
        Replace.ActionFind = &Find;
        ParaList.SetBulletsAction(&Bullets);
        ParaList.SetNumberingAction(&Numbering);
        IndentInc.IndentMax = 200;
        for (TrvAction* action : All())
            action->ApplyMessageCaption();
    }

    QObject Owner;
    TrvActionCut Cut {&Owner};
    TrvActionCopy Copy {&Owner};
    TrvActionPaste Paste {&Owner};
    TrvActionPasteSpecial PasteSpecial {&Owner};
    TrvActionUndo Undo {&Owner};
    TrvActionRedo Redo {&Owner};
    TrvActionSelectAll SelectAll {&Owner};
    TrvActionCharCase CharCase {&Owner};
    TrvActionFind Find {&Owner};
    TrvActionFindNext FindNext {&Owner};
    TrvActionReplace Replace {&Owner};
    TrvActionFontBold Bold {&Owner};
    TrvActionFontItalic Italic {&Owner};
    TrvActionFontUnderline Underline {&Owner};
    TrvActionFontStrikeout Strikeout {&Owner};
    TrvActionFontOverline Overline {&Owner};
    TrvActionFontAllCaps AllCaps {&Owner};
    TrvActionFontGrow Grow {&Owner};
    TrvActionFontShrink Shrink {&Owner};
    TrvActionFontGrowOnePoint GrowOnePoint {&Owner};
    TrvActionFontShrinkOnePoint ShrinkOnePoint {&Owner};
    TrvActionFontEx FontEx {&Owner};
    TrvActionFonts Fonts {&Owner};
    TrvActionTextLTR TextLTR {&Owner};
    TrvActionTextRTL TextRTL {&Owner};
    TrvActionFontColor FontColor {&Owner};
    TrvActionFontBackColor FontBackColor {&Owner};
    TrvActionAlignLeft AlignLeft {&Owner};
    TrvActionAlignCenter AlignCenter {&Owner};
    TrvActionAlignRight AlignRight {&Owner};
    TrvActionAlignJustify AlignJustify {&Owner};
    TrvActionLineSpacing100 Spacing100 {&Owner};
    TrvActionLineSpacing150 Spacing150 {&Owner};
    TrvActionLineSpacing200 Spacing200 {&Owner};
    TrvActionIndentDec IndentDec {&Owner};
    TrvActionIndentInc IndentInc {&Owner};
    TrvActionWordWrap WordWrap {&Owner};
    TrvActionParaLTR ParaLTR {&Owner};
    TrvActionParaRTL ParaRTL {&Owner};
    TrvActionParagraph Paragraph {&Owner};
    TrvActionParaBorder ParaBorder {&Owner};
    TrvActionParaColor ParaColor {&Owner};
    TrvActionParaBullets Bullets {&Owner};
    TrvActionParaNumbering Numbering {&Owner};
    TrvActionParaList ParaList {&Owner};
    TrvActionInsertHLine InsertHLine {&Owner};
    TrvActionInsertSymbol InsertSymbol {&Owner};
    TrvActionInsertPicture InsertPicture {&Owner};
    TrvActionInsertFile InsertFile {&Owner};
    TrvActionInsertPageBreak InsertPageBreak {&Owner};
    TrvActionRemovePageBreak RemovePageBreak {&Owner};
    TrvActionInsertHyperlink InsertHyperlink {&Owner};
    TrvActionInsertTable InsertTable {&Owner};
    TrvActionTableInsertRowsAbove RowsAbove {&Owner};
    TrvActionTableInsertRowsBelow RowsBelow {&Owner};
    TrvActionTableInsertColLeft ColLeft {&Owner};
    TrvActionTableInsertColRight ColRight {&Owner};
    TrvActionTableDeleteRows DeleteRows {&Owner};
    TrvActionTableDeleteCols DeleteCols {&Owner};
    TrvActionTableDeleteTable DeleteTable {&Owner};
    TrvActionTableMergeCells MergeCells {&Owner};
    TrvActionTableSplitCells SplitCells {&Owner};
    TrvActionTableCellVAlignTop VAlignTop {&Owner};
    TrvActionTableCellVAlignMiddle VAlignMiddle {&Owner};
    TrvActionTableCellVAlignBottom VAlignBottom {&Owner};
    TrvActionTableCellVAlignDefault VAlignDefault {&Owner};
    TrvActionTableCellLeftBorder LeftBorder {&Owner};
    TrvActionTableCellRightBorder RightBorder {&Owner};
    TrvActionTableCellTopBorder TopBorder {&Owner};
    TrvActionTableCellBottomBorder BottomBorder {&Owner};
    TrvActionTableCellAllBorders AllBorders {&Owner};
    TrvActionTableCellNoBorders NoBorders {&Owner};
    TrvActionTableSelectTable SelectTable {&Owner};
    TrvActionTableSelectRows SelectRows {&Owner};
    TrvActionTableSelectCols SelectCols {&Owner};
    TrvActionTableSelectCell SelectCell {&Owner};
    TrvActionTableProperties TableProperties {&Owner};
    TrvActionFillColor FillColor {&Owner};
    TrvActionItemProperties ItemProperties {&Owner};
    TrvActionBackground Background {&Owner};
    TrvActionColor Color {&Owner};

    std::vector<TrvAction*> All()
    {
        return {&Cut, &Copy, &Paste, &PasteSpecial, &Undo, &Redo, &SelectAll, &CharCase, &Find, &FindNext, &Replace,
            &Bold, &Italic, &Underline, &Strikeout, &Overline, &AllCaps, &Grow, &Shrink, &GrowOnePoint,
            &ShrinkOnePoint, &FontEx, &Fonts, &TextLTR, &TextRTL, &FontColor, &FontBackColor, &AlignLeft,
            &AlignCenter, &AlignRight, &AlignJustify, &Spacing100, &Spacing150, &Spacing200, &IndentDec, &IndentInc,
            &WordWrap, &ParaLTR, &ParaRTL, &Paragraph, &ParaBorder, &ParaColor, &Bullets, &Numbering, &ParaList,
            &InsertHLine, &InsertSymbol, &InsertPicture, &InsertFile, &InsertPageBreak, &RemovePageBreak,
            &InsertHyperlink, &InsertTable, &RowsAbove, &RowsBelow, &ColLeft, &ColRight, &DeleteRows, &DeleteCols,
            &DeleteTable, &MergeCells, &SplitCells, &VAlignTop, &VAlignMiddle, &VAlignBottom, &VAlignDefault,
            &LeftBorder, &RightBorder, &TopBorder, &BottomBorder, &AllBorders, &NoBorders, &SelectTable, &SelectRows,
            &SelectCols, &SelectCell, &TableProperties, &FillColor, &ItemProperties, &Background, &Color};
    }

    // The commands of each group, in the order the session's bytes pick them.
    std::vector<Command> ClipboardCommands()
    {
        return {{"Cut", &Cut}, {"Copy", &Copy}, {"Paste", &Paste}, {"Paste Special", &PasteSpecial}};
    }
    std::vector<Command> TextCommands()
    {
        return {{"Bold", &Bold}, {"Italic", &Italic}, {"Underline", &Underline}, {"Strikeout", &Strikeout},
            {"Overline", &Overline}, {"All Capitals", &AllCaps}, {"Grow Font", &Grow}, {"Shrink Font", &Shrink},
            {"Grow Font One Point", &GrowOnePoint}, {"Shrink Font One Point", &ShrinkOnePoint}, {"Font", &FontEx},
            {"Font (standard)", &Fonts}, {"Text Left to Right", &TextLTR}, {"Text Right to Left", &TextRTL},
            {"Text Colour", &FontColor}, {"Text Background Colour", &FontBackColor}, {"Character Case", &CharCase}};
    }
    std::vector<Command> ParagraphCommands()
    {
        return {{"Align Left", &AlignLeft}, {"Align Centre", &AlignCenter}, {"Align Right", &AlignRight},
            {"Justify", &AlignJustify}, {"Single Line Spacing", &Spacing100}, {"1.5 Line Spacing", &Spacing150},
            {"Double Line Spacing", &Spacing200}, {"Decrease Indent", &IndentDec}, {"Increase Indent", &IndentInc},
            {"Word Wrap", &WordWrap}, {"Paragraph Left to Right", &ParaLTR}, {"Paragraph Right to Left", &ParaRTL},
            {"Paragraph", &Paragraph}, {"Paragraph Borders", &ParaBorder}, {"Paragraph Background", &ParaColor}};
    }
    std::vector<Command> ListCommands()
    {
        return {{"Bullets", &Bullets}, {"Numbering", &Numbering}, {"Bullets and Numbering", &ParaList}};
    }
    std::vector<Command> InsertCommands()
    {
        return {{"Horizontal Line", &InsertHLine}, {"Symbol", &InsertSymbol}, {"Picture", &InsertPicture},
            {"File", &InsertFile}, {"Page Break", &InsertPageBreak}, {"Remove Page Break", &RemovePageBreak},
            {"Hyperlink", &InsertHyperlink}};
    }
    std::vector<Command> TableCommands()
    {
        return {{"Insert Table", &InsertTable}, {"Insert Row Above", &RowsAbove}, {"Insert Row Below", &RowsBelow},
            {"Insert Column Left", &ColLeft}, {"Insert Column Right", &ColRight}, {"Delete Rows", &DeleteRows},
            {"Delete Columns", &DeleteCols}, {"Delete Table", &DeleteTable}, {"Merge Cells", &MergeCells},
            {"Split Cells", &SplitCells}, {"Cell Top", &VAlignTop}, {"Cell Middle", &VAlignMiddle},
            {"Cell Bottom", &VAlignBottom}, {"Cell Default Alignment", &VAlignDefault}, {"Left Border", &LeftBorder},
            {"Right Border", &RightBorder}, {"Top Border", &TopBorder}, {"Bottom Border", &BottomBorder},
            {"All Borders", &AllBorders}, {"No Borders", &NoBorders}, {"Select Table", &SelectTable},
            {"Select Rows", &SelectRows}, {"Select Columns", &SelectCols}, {"Select Cell", &SelectCell},
            {"Table Properties", &TableProperties}};
    }
    std::vector<Command> DocumentCommands()
    {
        return {{"Fill Colour", &FillColor}, {"Object Properties", &ItemProperties}, {"Background", &Background},
            {"Background Colour", &Color}, {"Select All", &SelectAll}};
    }
};

// The drop of a drag of text: where the window system reports the drag going, then the drop.
class SessionDrags : public qv::DragRunner {
public:
    std::function<QWidget*()> Target;
    QPoint At;
    int Runs = 0;

    int DoDragDrop(QWidget*, qv::DataObject& data, qv::DragSourceCallbacks& callbacks, int allowedEffects) override
    {
        ++Runs;
        if (callbacks.QueryContinueDrag(false, qv::MK_LBUTTON) != qv::S_OK)
            return qv::DROPEFFECT_NONE;
        QWidget* target = Target ? Target() : nullptr;
        if (!target)
            return qv::DROPEFFECT_NONE;
        QPointer<QWidget> guard(target);
        const std::unique_ptr<QMimeData> mime = qv::MimeDataFromObject(data);
        const auto actions = static_cast<Qt::DropActions>(qv::QtDropActionsOf(allowedEffects));
        QDragEnterEvent enter(At, actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!guard)
            return qv::DROPEFFECT_NONE;
        QDragMoveEvent move(At, actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        if (!guard)
            return qv::DROPEFFECT_NONE;
        QDropEvent drop(QPointF(At), actions, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        return drop.isAccepted() ? qv::EffectOfQtDropAction(drop.dropAction()) : qv::DROPEFFECT_NONE;
    }
};

// Where the cell editors stand: each level's table item and cell, to open them again after a
// check's Undo closed them.
struct CellPlace {
    int ItemNo, Row, Col;
};

// A session's failure: what broke.
struct SessionFault {
    std::string What;
};

class Session {
public:
    Session(Input& in, bool verbose)
        : m_in(in)
        , m_verbose(verbose)
        , m_user(in, Files(), [this](const std::string& text) { Note(text); })
        , m_useUser(m_user)
        , m_useProvider(m_user)
        , m_useDrags(m_drags)
        , m_useClock(m_clock)
    {
        const std::uint8_t setup = in.Byte();
        static const int widths[] = {784, 360, 200, 560};
        m_fixedMetrics = setup & 1;
        m_width = widths[(setup >> 1) & 3];
        m_flexible = setup & 8;
        m_size = QSize(m_width + 60, 240);
        m_style = PageStyleSheet();
        m_page = std::make_unique<PageEditor>(*m_style, m_fixedMetrics, m_width, m_flexible, m_size, true);
        for (auto& copy : m_copies)
            copy = std::make_unique<PageEditor>(*m_style, m_fixedMetrics, m_width, m_flexible, m_size, false);
        m_styledStyle = PageStyleSheet();
        m_styledCopy = std::make_unique<PageEditor>(*m_styledStyle, true, m_width, m_flexible, m_size, false);
        m_bars = std::make_unique<ToolBars>(Root());
        m_previousObserver = SetCaughtExceptionObserver([this](const std::string& what) { m_caught.push_back(what); });
        // The gallery's presets are the run's: each session starts from the factory ones.
        FreeGalleryPresets();
        m_drags.Target = [this] { return DropTarget(); };
        m_user.Verbose = verbose;
        if (const char* skip = std::getenv("QV_SESSION_SKIP")) {
            const std::string skipped = std::string(",") + skip + ",";
            m_checkRTF = skipped.find(",rtf,") == std::string::npos;
            m_checkLevels = skipped.find(",levels,") == std::string::npos;
        }
        Focus();
    }

    ~Session()
    {
        // The cell editor goes before its table, the dialogs before their actions.
        try {
            CloseCellEditors();
            m_bars.reset();
            Pump();
        } catch (...) {
        }
        SetCaughtExceptionObserver(m_previousObserver);
    }

    TZozaRizaEdit& Root() { return m_page->editor; }
    TCustomZozaRizaEdit& Inner() { return *Root().GetInnermostEditor(); }
    TRVEditRVData& Data() { return Inner().EditData(); }

    void Run()
    {
        Build(m_in.Byte() | (m_in.Byte() << 8));
        const std::string first = RVFOf(Root(), false);
        m_current = 0;
        CheckAll(Copy());
        CheckStyleTables();
        for (int step = 0; step < MaxCommands && !m_in.AtEnd(); ++step) {
            m_step = step;
            m_command.clear();
            Focus();
            NextCommand();
            CheckStyleTables();
            m_log.push_back(m_command);
            if (m_verbose) {
                std::string dump;
                Dump(Root().RVData(), dump, 0);
                std::fprintf(stderr, "step %d: %s\n%s", step, m_command.c_str(), dump.c_str());
            }
        }
        m_step = -1;
        m_command = "the end of the session";
        CloseDialogs();
        // What was undone last is redone first: the last document is the one with everything
        // redone.
        RedoEverything();
        const std::string last = RVFOf(Root(), false);
        for (int guard = 0; Root().CanUndo() != rvukNone; ++guard) {
            if (guard > 100000)
                Fail("Undo never ends");
            UndoOrRedo(false);
        }
        Expect(RVFOf(Root(), false) == first, "undoing everything does not give the first document", first);
        RedoEverything();
        Expect(RVFOf(Root(), false) == last, "redoing everything does not give the last document", last);
        CheckAll(Copy());
        CheckStyleTables();
        if (m_checkRTF)
            CheckRTFReadsBack();
    }

    // ---- reporting --------------------------------------------------------------------------------

    [[noreturn]] void Fail(const std::string& what)
    {
        std::fprintf(stderr, "\nediting session fault at step %d (%s): %s\n", m_step, m_command.c_str(), what.c_str());
        std::fprintf(stderr, "setup: %s metrics, text width %d%s; the commands:\n", m_fixedMetrics ? "fixed" : "screen",
            m_width, m_flexible ? " following the window" : "");
        std::fprintf(stderr, "  %s\n", m_built.c_str());
        for (std::size_t i = 0; i < m_log.size(); ++i)
            std::fprintf(stderr, "  %zu: %s\n", i, m_log[i].c_str());
        std::string dump;
        try {
            Dump(Root().RVData(), dump, 0);
        } catch (...) {
            dump = "(the document cannot be read)\n";
        }
        std::fprintf(stderr, "the document:\n%s", dump.c_str());
        std::fflush(stderr);
        __builtin_trap();
    }

private:
    // ---- reporting --------------------------------------------------------------------------------

    void Expect(bool condition, const std::string& what, const std::string& expectedRVF = std::string())
    {
        if (condition)
            return;
        if (!expectedRVF.empty()) {
            std::string dump;
            PageEditor shown(*m_style, true, m_width, m_flexible, m_size, false);
            if (LoadRVF(shown.editor, expectedRVF))
                Dump(shown.editor.RVData(), dump, 0);
            else
                dump = "(does not read: " + std::to_string(expectedRVF.size()) + " bytes)\n";
            std::fprintf(stderr, "the document expected:\n%s", dump.c_str());
        }
        Fail(what);
    }

    void Note(const std::string& text)
    {
        if (!m_command.empty())
            m_command += ", ";
        m_command += text;
    }

    // What a control caught or the error box showed since the last look is a fault.
    void CheckNothingCaught()
    {
        if (!m_caught.empty())
            Fail("a control caught an exception: " + m_caught.front());
        if (!m_user.ShownErrors().empty())
            Fail("the error box showed: " + m_user.ShownErrors().front());
    }

    // ---- the window -------------------------------------------------------------------------------

    // The editor's window is the active one and the innermost editor has the keyboard, as after
    // the user's click back into the page.
    void Focus()
    {
        QApplication::setActiveWindow(&Root());
        Inner().setFocus(Qt::OtherFocusReason);
        Pump();
    }

    // The copy that holds the current document and the other one.
    PageEditor& Copy() { return *m_copies[m_current]; }
    PageEditor& OtherCopy() { return *m_copies[1 - m_current]; }

    void CloseDialogs()
    {
        if (m_bars->Find.DialogShown())
            m_bars->Find.CloseDialog();
        if (m_bars->Replace.DialogShown())
            m_bars->Replace.CloseDialog();
        Pump();
        while (m_user.AnswerPalette()) {
        }
    }

    // ---- the starting document --------------------------------------------------------------------

    // A user input that makes the starting document: nothing is checked yet.
    void TypeText(const char* utf8)
    {
        ForEachTypedKey(utf8, [this](int key, const QString& text) {
            session::KeyClick(&Inner(), key, Qt::NoModifier, text);
            Pump();
        });
    }

    void Paragraph() { session::KeyClick(&Inner(), Qt::Key_Return, Qt::NoModifier, QString("\r")); }
    void LineBreak() { session::KeyClick(&Inner(), Qt::Key_Return, Qt::ShiftModifier, QString("\r")); }

    void Trigger(TrvAction& action)
    {
        action.trigger();
        Pump();
    }

    // The parts chosen by the bits, made as a user makes them and laid out; nothing to undo.
    void Build(int parts)
    {
        TZozaRizaEdit& editor = Root();
        editor.Clear();
        editor.Format();
        m_built = "start:";
        if (parts & 1) {
            m_built += " text";
            TypeText("\xC5\xBDlu\xC5\xA5ou\xC4\x8Dk\xC3\xBD k\xC5\xAF\xC5\x88 \xC3\xBAp\xC4\x9Bl ");
            Trigger(m_bars->Bold);
            TypeText("d\xC3\xA1" "belsk\xC3\xA9");
            Trigger(m_bars->Bold);
            TypeText(" \xC3\xB3" "dy.");
            Paragraph();
        }
        if (parts & 2) {
            m_built += " scripts";
            TypeText("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1, "
                     "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7");
            Paragraph();
            TypeText("\xE0\xA4\xA8\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA5\x8D\xE0\xA4\xA4\xE0\xA5\x87 \xE0\xB8\xA0\xE0\xB8\xB2"
                     "\xE0\xB8\xA9\xE0\xB8\xB2 \xE6\xBC\xA2\xE5\xAD\x97 \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 "
                     "\xF0\x9F\x98\x80 e\xCC\x81");
            Paragraph();
        }
        // Three items, the first with a line after Shift+Enter, the second a level down.
        auto list = [&](TrvAction& button, const char* first, const char* second, const char* third) {
            Trigger(button);
            TypeText(first);
            LineBreak();
            TypeText("continued");
            Paragraph();
            TypeText(second);
            Trigger(m_bars->IndentInc);
            Paragraph();
            Trigger(m_bars->IndentDec);
            TypeText(third);
            Paragraph();
            Trigger(button);
        };
        if (parts & 4) {
            m_built += " bullets";
            list(m_bars->Bullets, "bullet one", "bullet two", "bullet three");
        }
        if (parts & 8) {
            m_built += " numbering";
            list(m_bars->Numbering, "first", "second", "third");
        }
        if (parts & 0x10) {
            m_built += " pictures";
            TypeText("picture ");
            editor.InsertPicture("", Picture(24, 16), rvvaBaseline);
            TypeText(" between ");
            editor.InsertPicture("", Picture(40, 30), rvvaAbsMiddle);
            Paragraph();
        }
        if (parts & 0x20) {
            m_built += " line";
            TypeText("above the line");
            Paragraph();
            Trigger(m_bars->InsertHLine);
            TypeText("below the line");
            Paragraph();
        }
        if (parts & 0x40) {
            m_built += " page-break";
            Trigger(m_bars->InsertPageBreak);
            TypeText("on a new page");
            Paragraph();
        }
        if (parts & 0x80) {
            m_built += " notes";
            TypeText("noted");
            InsertNote(false);
            TypeText(" text and an endnote");
            InsertNote(true);
            TypeText(".");
            Paragraph();
        }
        if (parts & 0x100) {
            m_built += " table";
            // Insert Table 3 x 3: "a0".."c2" typed cell by cell with Tab, the first row's first
            // two cells merged, and the last column's last two rows.
            m_user.AnswerNext([](TfrmRVBase& dialog) {
                auto& size = dynamic_cast<TfrmInsTable&>(dialog);
                size.SetRows(3);
                size.SetColumns(3);
                size.btnOk->click();
                return qv::mrNone;
            });
            Trigger(m_bars->InsertTable);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    TypeText((std::string(1, char('a' + r)) + std::to_string(c)).c_str());
                    if (r < 2 || c < 2)
                        session::KeyClick(&Inner(), Qt::Key_Tab, Qt::NoModifier, QString("\t"));
                    Pump();
                }
            // The cells merged are selected by a drag across them.
            for (const auto& [from, to] : {std::pair {QPoint(0, 0), QPoint(1, 0)}, std::pair {QPoint(2, 1), QPoint(2, 2)}}) {
                const std::vector<TablePlace> tables = Tables();
                if (tables.empty())
                    break;
                TRVTableCellData* first = tables.front().Table->GetCell(from.y(), from.x());
                TRVTableCellData* last = tables.front().Table->GetCell(to.y(), to.x());
                if (!first || !last)
                    break;
                Drag(CellPoint(tables.front(), *first, 0), CellPoint(tables.front(), *last, 0));
                Pump();
                Trigger(m_bars->MergeCells);
            }
            CloseCellEditors();
            TRVEditRVData& data = Data();
            const int last = data.GetItemCount() - 1;
            data.SetCaretToItem(last, data.GetOffsAfterItem(last));
            TypeText("after the table");
        }
        if (parts & 0x200) {
            m_built += " right-aligned";
            Paragraph();
            TypeText("right");
            Trigger(m_bars->AlignRight);
        }
        CloseCellEditors();
        editor.Format();
        editor.ClearUndo();
        editor.Deselect();
        Data().SetCaretToItem(0, Data().GetOffsBeforeItem(0));
        editor.Modified = false;
        Pump();
        CheckNothingCaught();
    }

    std::unique_ptr<TRVGraphic> Picture(int width, int height)
    {
        qv::Bitmap bitmap(width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                bitmap.SetPixel(x, y, static_cast<qv::TColor>((x * 8) | ((y * 8) << 8)));
        return std::make_unique<TRVBitmapGraphic>(std::move(bitmap));
    }

    // A footnote or an endnote at the caret: no tool bar has a button for notes, the page's
    // program inserts them as items.
    void InsertNote(bool endnote)
    {
        TCustomZozaRizaEdit& inner = Inner();
        TRVEditRVData& data = inner.EditData();
        const int textStyle = inner.GetCurTextStyleNo();
        std::unique_ptr<TCustomRVNoteItemInfo> note;
        if (endnote)
            note = std::make_unique<TRVEndnoteItemInfo>(&data, textStyle, 1, false);
        else
            note = std::make_unique<TRVFootnoteItemInfo>(&data, textStyle, 1, false);
        note->Document->AddItem("", std::make_unique<TRVNoteReferenceItemInfo>(note->Document.get(), 0));
        note->Document->AddText(endnote ? " the endnote" : " the footnote", 0, -1);
        inner.InsertItem("", std::move(note));
        Pump();
    }

    // ---- the chain of cell editors ----------------------------------------------------------------

    void CloseCellEditors()
    {
        TRVEditRVData& data = Root().EditData();
        for (int i = 0; i < data.GetItemCount(); ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i))) {
                int row = -1, col = -1;
                if (table->GetEditedCell(row, col))
                    table->DestroyInplaceEditor(true);
            }
        Pump();
    }

    std::vector<CellPlace> CellPath()
    {
        std::vector<CellPlace> path;
        TCustomZozaRizaEdit* e = &Root();
        while (TCustomZozaRizaEdit* inner = e->InplaceEditEditor()) {
            TRVEditRVData& data = e->EditData();
            bool found = false;
            for (int i = 0; i < data.GetItemCount() && !found; ++i)
                if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i))) {
                    int row = -1, col = -1;
                    if (table->GetEditedCell(row, col)) {
                        path.push_back({i, row, col});
                        found = true;
                    }
                }
            if (!found)
                break;
            e = inner;
        }
        return path;
    }

    // Opens the cell editors of the path again and puts the selection of the innermost one back.
    void Reopen(const std::vector<CellPlace>& path, const std::array<int, 4>& selection)
    {
        for (const CellPlace& place : path) {
            if (CellPath().size() > static_cast<std::size_t>(&place - path.data()))
                continue;
            TRVEditRVData& data = Data();
            if (place.ItemNo >= data.GetItemCount())
                return;
            auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(place.ItemNo));
            if (!table || place.Row >= table->RowCount() || place.Col >= table->ColCount()
                || !table->GetCell(place.Row, place.Col))
                return;
            table->EditCell(place.Row, place.Col);
            Pump();
        }
        if (CellPath().size() != path.size())
            return;
        TRVEditRVData& data = Data();
        const int count = data.GetItemCount();
        auto valid = [&](int itemNo, int offs) {
            return itemNo >= 0 && itemNo < count && offs >= data.GetOffsBeforeItem(itemNo)
                && offs <= data.GetOffsAfterItem(itemNo);
        };
        if (valid(selection[0], selection[1]) && valid(selection[2], selection[3])) {
            data.SetSelectionBounds(selection[0], selection[1], selection[2], selection[3]);
            Inner().Invalidate();
        }
        Focus();
    }

    std::array<int, 4> Selection()
    {
        std::array<int, 4> s {-1, 0, -1, 0};
        Data().GetSelectionBounds(s[0], s[1], s[2], s[3], false);
        return s;
    }

    // With a cell editor open, Undo and Redo close it first by a posted call.
    void UndoOrRedo(bool redo)
    {
        redo ? Root().Redo() : Root().Undo();
        Pump();
        CheckNothingCaught();
    }

    void RedoEverything()
    {
        for (int guard = 0; Root().CanRedo() != rvukNone; ++guard) {
            if (guard > 100000)
                Fail("Redo never ends");
            UndoOrRedo(true);
        }
    }

    // ---- one input --------------------------------------------------------------------------------

    // How the check of an input's undo goes: Undo then Redo, or, after Ctrl+Z, Redo then Undo.
    enum class Inverse { None, Redo, Undo };

    // One user input (a key, a click or a drag, a tool bar command with its dialog): afterwards
    // everything is checked, and its Undo and Redo. An input makes one undo action, or as many
    // as `actions` where that is how the editor records it.
    template <class Work>
    void Do(Work&& work, Inverse inverse = Inverse::None, int actions = 1)
    {
        const std::string before = RVFOf(Root(), false);
        try {
            work();
            Pump();
            while (m_user.AnswerPalette()) {
            }
            Pump();
        } catch (const std::exception& error) {
            Fail(std::string("the command raised: ") + error.what());
        }
        CheckNothingCaught();
        const std::string after = RVFOf(Root(), false);
        // The copies take turns: the other one now holds the document after the input.
        PageEditor& beforeCopy = Copy();
        m_current = 1 - m_current;
        CheckAll(Copy());
        if (after != before)
            CheckUndoOfInput(before, after, beforeCopy, inverse, actions);
    }

    // Undo of the input gives the document before it, laid out as a full format of it, and Redo
    // the document after it (after Ctrl+Z, Redo and Undo; after Ctrl+Shift+Z, Undo and Redo).
    void CheckUndoOfInput(
        const std::string& before, const std::string& after, PageEditor& beforeCopy, Inverse inverse, int actions)
    {
        if (inverse == Inverse::None && Root().CanUndo() == rvukNone)
            Fail("the command changed the document and left nothing to undo");
        const bool redoFirst = inverse == Inverse::Redo;
        const std::vector<CellPlace> path = CellPath();
        const std::array<int, 4> selection = Selection();
        int steps = 0;
        do {
            UndoOrRedo(redoFirst);
            ++steps;
        } while (steps < actions && RVFOf(Root(), false) != before);
        Expect(RVFOf(Root(), false) == before,
            redoFirst ? "Redo after Ctrl+Z does not give the document before it"
                      : inverse == Inverse::Undo ? "Undo after Ctrl+Shift+Z does not give the document before it"
                                                 : "Undo of the command does not give the document before it",
            before);
        CheckState(beforeCopy, redoFirst ? "after Redo of Ctrl+Z" : "after Undo of the command");
        for (int k = 0; k < steps; ++k)
            UndoOrRedo(!redoFirst);
        Expect(RVFOf(Root(), false) == after,
            redoFirst ? "Undo after that Redo does not give the document after Ctrl+Z"
                      : "Redo of the command does not give the document after it",
            after);
        CheckState(Copy(), redoFirst ? "after Undo of that Redo" : "after Redo of the command");
        Reopen(path, selection);
        CheckNothingCaught();
        CheckState(Copy(), "with the cell editors opened again");
    }

    // ---- the commands -----------------------------------------------------------------------------

    // A key pressed and released in the widget that has the focus. A key that edits (a
    // character, Enter, Tab) pressed over a selection is two undo actions: the selection deleted
    // as the key goes down, then the key's own edit.
    void Key(int key, Qt::KeyboardModifiers modifiers, const QString& text, Inverse inverse = Inverse::None)
    {
        static const int keepsSelection[] = {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Escape, Qt::Key_Insert,
            Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp,
            Qt::Key_PageDown};
        const bool editsOverSelection = !(modifiers & (Qt::ControlModifier | Qt::AltModifier))
            && std::find(std::begin(keepsSelection), std::end(keepsSelection), key) == std::end(keepsSelection)
            && !Data().PartialSelectedItem && Data().SelectionExists(true, false);
        Do(
            [&] {
                QWidget* target = QApplication::focusWidget();
                if (!target || target->window() != &Root())
                    target = &Inner();
                session::KeyClick(target, key, modifiers, text);
            },
            inverse, editsOverSelection ? 2 : 1);
    }

    void Type(const std::string& utf8)
    {
        ForEachTypedKey(utf8, [this](int key, const QString& text) { Key(key, Qt::NoModifier, text); });
    }

    // A tool bar button clicked: the action triggered as its button triggers it.
    void Click(const char* name, TrvAction& action, Inverse inverse = Inverse::None)
    {
        Note(name);
        Do([&] { action.trigger(); }, inverse);
    }

    void NextCommand()
    {
        switch (m_in.Pick(18)) {
        case 0:
        case 1: {
            const std::string word = Words[m_in.Pick(std::size(Words))];
            Note("type \"" + word + "\"");
            Type(word);
            break;
        }
        case 2: EditKey(); break;
        case 3: CaretKey(); break;
        case 4: Mouse(); break;
        case 5: Clipboard(); break;
        case 6: Pick(m_bars->TextCommands()); break;
        case 7: Pick(m_bars->ParagraphCommands()); break;
        case 8: Pick(m_bars->ListCommands()); break;
        case 9: Insert(); break;
        case 10: Pick(m_bars->TableCommands()); break;
        case 11: Pick(m_bars->DocumentCommands()); break;
        case 12: FindReplace(); break;
        case 13:
            Note("ctrl+z");
            Key(Qt::Key_Z, Qt::ControlModifier, QString(QChar(0x1A)), Inverse::Redo);
            break;
        case 14:
            Note("ctrl+shift+z");
            Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QString(QChar(0x1A)), Inverse::Undo);
            break;
        case 15:
            if (m_in.Byte() & 1)
                Click("Redo", m_bars->Redo, Inverse::Undo);
            else
                Click("Undo", m_bars->Undo, Inverse::Redo);
            break;
        case 16: Resize(); break;
        default: {
            const std::string text = Words[m_in.Pick(std::size(Words))];
            Note("input method \"" + text + "\"");
            Do([&] {
                const QString composed = QString::fromStdString(text);
                QInputMethodEvent preedit(composed, {});
                QApplication::sendEvent(&Inner(), &preedit);
                QInputMethodEvent commit;
                commit.setCommitString(composed);
                QApplication::sendEvent(&Inner(), &commit);
            });
        }
        }
    }

    void EditKey()
    {
        struct Edit {
            const char* Name;
            int Key;
            Qt::KeyboardModifiers Modifiers;
            const char* Text;
        };
        static const Edit edits[] = {
            {"enter", Qt::Key_Return, Qt::NoModifier, "\r"},
            {"shift+enter", Qt::Key_Return, Qt::ShiftModifier, "\r"},
            {"backspace", Qt::Key_Backspace, Qt::NoModifier, "\b"},
            {"ctrl+backspace", Qt::Key_Backspace, Qt::ControlModifier, "\x7f"},
            {"delete", Qt::Key_Delete, Qt::NoModifier, "\x7f"},
            {"ctrl+delete", Qt::Key_Delete, Qt::ControlModifier, "\x7f"},
            {"tab", Qt::Key_Tab, Qt::NoModifier, "\t"},
            {"escape", Qt::Key_Escape, Qt::NoModifier, "\x1b"},
        };
        const Edit& e = edits[m_in.Pick(std::size(edits))];
        Note(e.Name);
        Key(e.Key, e.Modifiers, QString::fromLatin1(e.Text));
    }

    void CaretKey()
    {
        struct Caret {
            const char* Name;
            int Key;
        };
        static const Caret keys[] = {
            {"left", Qt::Key_Left}, {"right", Qt::Key_Right}, {"up", Qt::Key_Up}, {"down", Qt::Key_Down},
            {"home", Qt::Key_Home}, {"end", Qt::Key_End}, {"page up", Qt::Key_PageUp}, {"page down", Qt::Key_PageDown},
        };
        const std::uint8_t b = m_in.Byte();
        const Caret& k = keys[b % std::size(keys)];
        Qt::KeyboardModifiers modifiers;
        std::string name;
        if (b & 0x10) {
            modifiers |= Qt::ShiftModifier;
            name += "shift+";
        }
        if ((b & 0x60) == 0x60) {
            modifiers |= Qt::ControlModifier;
            name += "ctrl+";
        }
        const int times = 1 + ((b >> 7) & 1) * 2;
        Note(name + k.Name + (times > 1 ? " x3" : ""));
        for (int i = 0; i < times; ++i)
            Key(k.Key, modifiers, QString());
    }

    // ---- the mouse --------------------------------------------------------------------------------

    QWidget& Viewport() { return *Root().viewport(); }

    // A point of a document of the editor or of one of its cell editors, in the coordinates of
    // the page editor's document area.
    QPoint OnScreen(TCustomRVFormattedData& data, int x, int y)
    {
        for (TCustomZozaRizaEdit* e = &Root(); e; e = e->InplaceEditEditor())
            if (&e->RVData() == &data)
                return e->viewport()->mapTo(&Viewport(), QPoint(x - e->HPos(), y - e->VPos() * e->GetVSmallStep()));
        int originX = 0, originY = 0;
        data.GetOrigin(originX, originY);
        return QPoint(originX + x - Root().HPos(), originY + y - Root().VPos() * Root().GetVSmallStep());
    }

    // A point on the page chosen by the bytes: a piece of the document (a piece of a cell's
    // document for a table, down the tables) and a place across it; a point of the document area
    // when the page shows no piece.
    QPoint PickPoint(std::string& said)
    {
        TCustomRVFormattedData* data = &Root().RVData();
        for (int depth = 0; depth < 8; ++depth) {
            const int count = data->DrawItems.Count();
            const int index = m_in.Pick(std::max(count, 1));
            const std::uint8_t across = m_in.Byte();
            if (count == 0)
                break;
            const TRVDrawLineInfo& piece = *data->DrawItems.GetItem(index);
            auto* table = dynamic_cast<TRVTableItemInfo*>(data->GetItem(piece.ItemNo));
            if (table && (across & 0x80)) {
                // Into a cell: the one the rest of the byte names, through its editor when open.
                std::vector<TRVTableCellData*> cells;
                for (int r = 0; r < table->RowCount(); ++r)
                    for (int c = 0; c < table->ColCount(); ++c)
                        if (TRVTableCellData* cell = table->GetCell(r, c))
                            cells.push_back(cell);
                if (!cells.empty()) {
                    TRVTableCellData* cell = cells[(across & 0x7F) % cells.size()];
                    said += "cell " + std::to_string(cell->GetRowIndex()) + "," + std::to_string(cell->GetColIndex())
                        + " ";
                    TCustomRVData* shown = cell->GetRVData();
                    data = shown == cell ? static_cast<TCustomRVFormattedData*>(cell)
                                         : dynamic_cast<TCustomRVFormattedData*>(shown);
                    if (!data)
                        break;
                    continue;
                }
            }
            said += "piece " + std::to_string(index) + " at " + std::to_string(across) + "/255";
            return OnScreen(*data, piece.Left + piece.Width * across / 255, piece.Top + piece.Height / 2);
        }
        const int x = m_in.Pick(Viewport().width());
        const QPoint at(x, m_in.Pick(Viewport().height()));
        said += "point " + std::to_string(at.x()) + "," + std::to_string(at.y());
        return at;
    }

    // The widget under a point of the document area: a cell editor's area over it, or the page's.
    QWidget* WidgetAt(QPoint at, QPoint& local)
    {
        QWidget* target = Viewport().childAt(at);
        while (target && !qobject_cast<TCustomZozaRiza*>(target->parentWidget()) && target != &Viewport())
            target = target->parentWidget();
        if (!target)
            target = &Viewport();
        local = target->mapFrom(&Viewport(), at);
        return target;
    }

    QWidget* DropTarget()
    {
        QPoint local;
        QWidget* target = WidgetAt(m_dropAt, local);
        m_drags.At = local;
        return target;
    }

    // A press, moves and a release where the window system sends them: to the widget that took
    // the press.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QPoint local;
        QPointer<QWidget> target = WidgetAt(from, local);
        const QPoint origin = target->mapFrom(&Viewport(), QPoint(0, 0));
        m_dropAt = to;
        session::MousePress(target, local, modifiers);
        Pump();
        if (target && from != to) {
            session::MouseMove(target, (from + to) / 2 + origin, true);
            Pump();
        }
        if (target && from != to) {
            session::MouseMove(target, to + origin, true);
            Pump();
        }
        if (target)
            session::MouseRelease(target, to + origin, modifiers);
    }

    // A table of the page (or of a cell editor's document) and the place of its item.
    struct TablePlace {
        TCustomRVFormattedData* Data = nullptr;
        TRVTableItemInfo* Table = nullptr;
        int ItemNo = -1;
    };

    std::vector<TablePlace> Tables()
    {
        std::vector<TablePlace> tables;
        for (TCustomZozaRizaEdit* e = &Root(); e; e = e->InplaceEditEditor()) {
            TCustomRVFormattedData& data = e->RVData();
            for (int i = 0; i < data.GetItemCount(); ++i)
                if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i)))
                    tables.push_back({&data, table, i});
        }
        return tables;
    }

    // The centre of a cell, or a point of its right (bottom) border line, on the page.
    QPoint CellPoint(const TablePlace& place, TRVTableCellData& cell, int where)
    {
        int left = 0, top = 0;
        place.Data->GetItemCoords(place.ItemNo, left, top);
        const int x = left + cell.Left, y = top + cell.BoxTop();
        if (where == 1)
            return OnScreen(*place.Data, x + cell.Width + place.Table->CellBorderWidth / 2, y + cell.BoxHeight() / 2);
        if (where == 2)
            return OnScreen(*place.Data, x + cell.Width / 2, y + cell.BoxHeight() + place.Table->CellBorderWidth / 2);
        return OnScreen(*place.Data, x + cell.Width / 2, y + cell.BoxHeight() / 2);
    }

    void Mouse()
    {
        const int gesture = m_in.Pick(8);
        std::string said;
        switch (gesture) {
        case 0: {
            const QPoint at = PickPoint(said);
            Note("click on " + said);
            Do([&] { Drag(at, at); });
            break;
        }
        case 1: {
            const QPoint from = PickPoint(said);
            said += " to ";
            const QPoint to = PickPoint(said);
            Note("drag from " + said);
            Do([&] { Drag(from, to); });
            break;
        }
        case 2: {
            const QPoint at = PickPoint(said);
            Note("double-click on " + said);
            Do([&] {
                QPoint local;
                QWidget* target = WidgetAt(at, local);
                session::MouseDoubleClick(target, local);
            });
            break;
        }
        case 3: {
            const QPoint at = PickPoint(said);
            Note("shift+click on " + said);
            Do([&] { Drag(at, at, Qt::ShiftModifier); });
            break;
        }
        case 4:
        case 5:
        case 6: {
            const std::vector<TablePlace> tables = Tables();
            const int pick = m_in.Pick(std::max<int>(tables.size(), 1));
            const std::uint8_t a = m_in.Byte(), b = m_in.Byte();
            if (tables.empty()) {
                Note("a table gesture without a table");
                return;
            }
            const TablePlace& place = tables[static_cast<std::size_t>(pick)];
            std::vector<TRVTableCellData*> cells;
            for (int r = 0; r < place.Table->RowCount(); ++r)
                for (int c = 0; c < place.Table->ColCount(); ++c)
                    if (TRVTableCellData* cell = place.Table->GetCell(r, c))
                        cells.push_back(cell);
            if (cells.empty())
                return;
            TRVTableCellData& first = *cells[a % cells.size()];
            auto name = [](TRVTableCellData& cell) {
                return std::to_string(cell.GetRowIndex()) + "," + std::to_string(cell.GetColIndex());
            };
            if (gesture == 4) {
                TRVTableCellData& last = *cells[b % cells.size()];
                Note("drag across cells " + name(first) + " to " + name(last) + " of table " + std::to_string(pick));
                const QPoint from = CellPoint(place, first, 0), to = CellPoint(place, last, 0);
                Do([&] { Drag(from, to); });
            } else {
                const int delta = (b % 2 ? 1 : -1) * (4 + (b >> 1) % 40);
                Note(std::string(gesture == 5 ? "drag the right border of cell " : "drag the bottom border of cell ")
                    + name(first) + " of table " + std::to_string(pick) + " by " + std::to_string(delta));
                const QPoint from = CellPoint(place, first, gesture == 5 ? 1 : 2);
                const QPoint to = from + (gesture == 5 ? QPoint(delta, 0) : QPoint(0, delta));
                Do([&] {
                    QPoint local;
                    QPointer<QWidget> target = WidgetAt(from, local);
                    const QPoint origin = target->mapFrom(&Viewport(), QPoint(0, 0));
                    // The pointer comes over the border before the press, as the resizing
                    // cursor shows.
                    session::MouseMove(target, local, false);
                    Pump();
                    if (!target)
                        return;
                    session::MousePress(target, local);
                    Pump();
                    if (target)
                        session::MouseMove(target, to + origin, true);
                    Pump();
                    if (target)
                        session::MouseRelease(target, to + origin);
                });
            }
            break;
        }
        default: {
            const int x = m_in.Pick(std::max(Viewport().width(), 1));
            const QPoint at(x, m_in.Pick(std::max(Viewport().height(), 1)));
            Note("click at " + std::to_string(at.x()) + "," + std::to_string(at.y()));
            Do([&] { Drag(at, at); });
        }
        }
    }

    void Resize()
    {
        const QSize size = WindowSizes[m_in.Pick(std::size(WindowSizes))];
        Note("resize to " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
        m_size = size;
        Do([&] {
            Root().resize(size);
            for (auto& copy : m_copies)
                copy->editor.resize(size);
            m_styledCopy->editor.resize(size);
        });
    }

    // ---- the tool bars ----------------------------------------------------------------------------

    void Pick(const std::vector<Command>& commands)
    {
        const Command& command = commands[static_cast<std::size_t>(m_in.Pick(static_cast<int>(commands.size())))];
        Click(command.Name, *command.Action);
    }

    void Clipboard()
    {
        struct Keys {
            const char* Name;
            int Key;
            Qt::KeyboardModifiers Modifiers;
            QChar Text;
        };
        static const Keys keys[] = {{"ctrl+c", Qt::Key_C, Qt::ControlModifier, QChar(3)},
            {"ctrl+x", Qt::Key_X, Qt::ControlModifier, QChar(0x18)}, {"ctrl+v", Qt::Key_V, Qt::ControlModifier, QChar(0x16)},
            {"shift+delete", Qt::Key_Delete, Qt::ShiftModifier, QChar(0x7F)},
            {"shift+insert", Qt::Key_Insert, Qt::ShiftModifier, QChar()}};
        const std::vector<Command> commands = m_bars->ClipboardCommands();
        const int pick = m_in.Pick(static_cast<int>(std::size(keys) + commands.size()));
        if (pick < static_cast<int>(std::size(keys))) {
            Note(keys[pick].Name);
            Key(keys[pick].Key, keys[pick].Modifiers, keys[pick].Text.isNull() ? QString() : QString(keys[pick].Text));
            return;
        }
        const Command& command = commands[static_cast<std::size_t>(pick) - std::size(keys)];
        Click(command.Name, *command.Action);
    }

    void Insert()
    {
        const std::vector<Command> commands = m_bars->InsertCommands();
        const int pick = m_in.Pick(static_cast<int>(commands.size()) + 2);
        if (pick >= static_cast<int>(commands.size())) {
            const bool endnote = pick > static_cast<int>(commands.size());
            Note(endnote ? "insert endnote" : "insert footnote");
            Do([&] { InsertNote(endnote); });
            return;
        }
        Click(commands[static_cast<std::size_t>(pick)].Name, *commands[static_cast<std::size_t>(pick)].Action);
    }

    // Find, Find Next, Replace and Replace All through their dialogs: the text sought (and its
    // replacement) typed into the dialog, its options set, its button clicked.
    void FindReplace()
    {
        const std::uint8_t b = m_in.Byte();
        const int op = (b & 0x0F) % 5;
        if (op == 4) {
            Note("Find Next");
            Do([&] { m_bars->FindNext.trigger(); });
            return;
        }
        const std::uint8_t texts = m_in.Byte();
        const std::string find = FindTexts[(texts & 7) % std::size(FindTexts)];
        const std::string replace = ReplaceTexts[(texts >> 3) % std::size(ReplaceTexts)];
        const bool matchCase = b & 0x10, wholeWord = b & 0x20, up = b & 0x40;
        const bool replacing = op > 0;
        std::string options = std::string(matchCase ? ", match case" : "") + (wholeWord ? ", whole word" : "")
            + (up ? ", up" : "");
        static const char* const buttons[] = {"Find Next", "Find Next", "Replace", "Replace All"};
        Note(std::string(replacing ? "Replace" : "Find") + ": \"" + find + "\"" + (replacing ? " by \"" + replace + "\"" : "")
            + options + ", " + buttons[op]);
        Do([&] {
            TrvAction& action = replacing ? static_cast<TrvAction&>(m_bars->Replace) : m_bars->Find;
            action.trigger();
            Pump();
            qv::TFindDialog* dialog = replacing ? m_bars->Replace.Dialog() : m_bars->Find.Dialog();
            if (!dialog || !dialog->isVisible())
                return;
            QPointer<qv::TFindDialog> guard(dialog);
            QApplication::setActiveWindow(dialog);
            auto typeInto = [&](QLineEdit* field, const std::string& text) {
                field->setFocus(Qt::TabFocusReason);
                field->selectAll();
                session::KeyClick(field, Qt::Key_Delete, Qt::NoModifier, QString(QChar(0x7F)));
                for (const QChar c : QString::fromStdString(text))
                    session::KeyClick(field, c.unicode() < 0x80 ? int(c.toUpper().unicode()) : int(Qt::Key_unknown),
                        Qt::NoModifier, QString(c));
            };
            typeInto(dialog->FindEdit(), find);
            for (QLineEdit* field : dialog->findChildren<QLineEdit*>())
                if (replacing && field != dialog->FindEdit())
                    typeInto(field, replace);
            dialog->SetMatchCase(matchCase);
            dialog->SetWholeWord(wholeWord);
            dialog->SetDown(!up);
            QAbstractButton* button = op <= 1 ? static_cast<QAbstractButton*>(dialog->FindNextButton())
                : op == 2 ? static_cast<QAbstractButton*>(m_bars->Replace.Dialog()->ReplaceButton())
                          : static_cast<QAbstractButton*>(m_bars->Replace.Dialog()->ReplaceAllButton());
            if (button && button->isEnabled())
                button->click();
            Pump();
            // The page gets the keyboard back; the dialog stays open beside it.
            Focus();
        });
    }

    // ---- the checks -------------------------------------------------------------------------------

    struct Numbered {
        std::map<const TRVMarkerList*, std::vector<TRVMarkerItemInfo*>> Markers;
        std::map<const TRVSeqList*, std::vector<TRVSeqItemInfo*>> Seqs;
    };

    void CheckDocument(TCustomRVData& data, Numbered& numbered, const std::string& where, int depth)
    {
        if (depth > 16)
            Fail("documents nested too deeply");
        // The document's numbering lists, even when none of its items is in them.
        if (const TRVMarkerList* markers = data.GetMarkers(false))
            numbered.Markers[markers];
        if (const TRVSeqList* seqs = data.GetSeqList(false))
            numbered.Seqs[seqs];
        const int count = data.GetItemCount();
        auto at = [&](int i) { return where + " item " + std::to_string(i); };
        if (count > 0 && !data.GetItem(0)->IsParaStart())
            Fail(where + ": the first item continues a paragraph");
        for (int i = 0; i < count; ++i) {
            TCustomRVItemInfo* item = data.GetItem(i);
            if (item->ParaNo < 0 || item->ParaNo >= m_style->ParaStyles().Count())
                Fail(at(i) + " has no such paragraph style");
            if (item->IsText() && data.GetActualStyle(*item) >= m_style->TextStyles().Count())
                Fail(at(i) + " has no such text style");
            if (i > 0 && !item->IsParaStart() && item->ParaNo != data.GetItem(i - 1)->ParaNo)
                Fail(at(i) + " continues a paragraph of another paragraph style");
            if (item->GetBoolValue(0)) {
                if (!item->IsParaStart())
                    Fail(at(i) + " takes a whole line inside a paragraph");
                if (i + 1 < count && !data.GetItem(i + 1)->IsParaStart())
                    Fail(at(i + 1) + " shares the paragraph of an item that takes a whole line");
            }
            if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item)) {
                if (!item->IsParaStart())
                    Fail(at(i) + ": a list marker inside a paragraph");
                numbered.Markers[data.GetMarkers(false)].push_back(marker);
            }
            if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item))
                numbered.Seqs[data.GetSeqList(false)].push_back(seq);
            if (auto* note = dynamic_cast<TCustomRVNoteItemInfo*>(item)) {
                Numbered own;
                CheckDocument(*note->Document, own, at(i) + " note", depth + 1);
                CheckLists(own, at(i) + " note");
            }
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(item)) {
                std::string fault;
                if (!table->CellGrid->CheckInvariants(&fault))
                    Fail(at(i) + ": " + fault);
                for (int r = 0; r < table->RowCount(); ++r)
                    for (int c = 0; c < table->ColCount(); ++c)
                        if (TRVTableCellData* cell = table->GetCell(r, c)) {
                            TCustomRVData& shown = *cell->GetRVData();
                            const std::string place = at(i) + " cell " + std::to_string(r) + "," + std::to_string(c);
                            if (shown.GetItemCount() == 0)
                                Fail(place + " is empty");
                            CheckDocument(shown, numbered, place, depth + 1);
                        }
            }
        }
    }

    // The numbering lists hold the document's markers and numbered items in document order, and
    // nothing else.
    void CheckLists(const Numbered& numbered, const std::string& where)
    {
        for (const auto& [list, found] : numbered.Markers)
            CheckList(list, found, where + ": the marker list");
        for (const auto& [list, found] : numbered.Seqs)
            CheckList(list, found, where + ": the numbering list");
    }

    template <class List, class Item>
    void CheckList(const List* list, const std::vector<Item*>& found, const std::string& which)
    {
        if (!list) {
            if (!found.empty())
                Fail(which + " is missing for a numbered item of the document");
            return;
        }
        for (std::size_t k = 0; k < std::max(list->Items.size(), found.size()); ++k)
            if (k >= list->Items.size() || k >= found.size() || list->Items[k] != found[k])
                Fail(which + " does not hold the document's items in order (entry " + std::to_string(k) + "; "
                    + std::to_string(list->Count()) + " against " + std::to_string(found.size()) + ")");
    }

    // The caret stands on a stop of its piece, and the caret drawn for the focused editor stands
    // where that stop is.
    void CheckCaret()
    {
        TCustomZozaRizaEdit& inner = Inner();
        TRVEditRVData& data = inner.EditData();
        if (data.GetItemCount() == 0)
            return;
        if (data.FCaretDrawItemNo < 0 || data.FCaretDrawItemNo >= data.DrawItems.Count())
            Fail("the caret stands on no drawing piece");
        const TRVCharPos* stop = data.CaretStop();
        if (!stop)
            Fail("the caret has no stop");
        if (stop->PieceIndex != data.FCaretDrawItemNo)
            Fail("the caret's stop belongs to another drawing piece");
        const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(data.FCaretDrawItemNo);
        const bool text = data.GetItem(piece.ItemNo)->IsText();
        if (text ? stop->PieceOffset < 1 || stop->PieceOffset > piece.Length + 1
                 : stop->PieceOffset < 0 || stop->PieceOffset > 1)
            Fail("the caret's stop lies outside its piece");
        if (!inner.hasFocus() || data.SelectionExists(true, false) || data.PartialSelectedItem
            || inner.InplaceEditEditor())
            return;
        const qv::Caret::State& caret = qv::Caret::Current();
        if (caret.Owner != static_cast<const void*>(&inner) || !caret.Visible())
            return;
        const int x = stop->CaretX + stop->XAdjust - 1 - data.GetHOffs();
        const int bottom = piece.Top + piece.Height - data.GetVOffs();
        if (caret.Rect.Left != x || caret.Rect.Bottom != bottom)
            Fail("the caret is drawn at " + std::to_string(caret.Rect.Left) + "," + std::to_string(caret.Rect.Bottom)
                + ", its stop is at " + std::to_string(x) + "," + std::to_string(bottom));
    }

    // The reading level of every piece of a paragraph put in visual order is the level that ICU
    // resolves for its characters; a paragraph that is not reads left to right (even levels)
    // throughout. Runs of a text style with a reading order of its own reach ICU as isolates or
    // as embeddings, whichever the editor makes of them, and in them only the direction (the
    // level's parity) must agree.
    void CheckReadingLevels(TCustomRVFormattedData& data, const std::string& where)
    {
        const int count = data.GetItemCount();
        for (int first = 0; first < count;) {
            int last = first;
            while (last + 1 < count && data.GetItem(last + 1)->GetSameAsPrev())
                ++last;
            // The paragraph's text twice: its styled runs as isolates and as embeddings, each
            // opened and closed by one character, so that both texts have their units at the
            // same places.
            std::u16string isolated, embedded;
            std::vector<int> starts;
            std::vector<bool> styled;
            bool comparable = true;
            for (int i = first; i <= last; ++i) {
                starts.push_back(static_cast<int>(isolated.size()));
                TCustomRVItemInfo* item = data.GetItem(i);
                if (!item->IsText()) {
                    const char16_t object = item->StyleNo == rvsTab ? u'\t' : u'\uFFFC';
                    isolated += object;
                    embedded += object;
                    continue;
                }
                const TRVBiDiMode mode = m_style->TextStyles()[data.GetActualStyle(*item)].BiDiMode;
                std::u16string wide = WideOf(data, i);
                // Double-byte text counts its characters otherwise: left to the layout tests.
                if (wide.size() != static_cast<std::size_t>(data.GetItemLength(i)))
                    comparable = false;
                if (mode == rvbdUnspecified) {
                    isolated += wide;
                    embedded += wide;
                } else {
                    // The opening character stands on no unit: the item's text begins after it.
                    const bool rtl = mode == rvbdRightToLeft;
                    isolated += rtl ? u'\u2067' : u'\u2066';
                    embedded += rtl ? u'\u202B' : u'\u202A';
                    starts.back() = static_cast<int>(isolated.size());
                    isolated += wide + u'\u2069';
                    embedded += wide + u'\u202C';
                    styled.resize(isolated.size(), false);
                    std::fill(styled.end() - static_cast<std::ptrdiff_t>(wide.size()) - 1, styled.end() - 1, true);
                }
            }
            starts.push_back(static_cast<int>(isolated.size()));
            styled.resize(isolated.size(), false);
            const bool rightToLeft = data.GetParaBiDiMode(data.GetItem(first)->ParaNo) == rvbdRightToLeft;
            auto resolve = [&](const std::u16string& text) {
                std::vector<UBiDiLevel> levels(text.size(), rightToLeft ? 1 : 0);
                UErrorCode status = U_ZERO_ERROR;
                UBiDi* bidi = ubidi_openSized(static_cast<int32_t>(text.size()), 0, &status);
                if (U_SUCCESS(status) && !text.empty()) {
                    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                        rightToLeft ? 1 : 0, nullptr, &status);
                    if (U_SUCCESS(status))
                        for (std::size_t k = 0; k < text.size(); ++k)
                            levels[k] = ubidi_getLevelAt(bidi, static_cast<int32_t>(k));
                }
                if (bidi)
                    ubidi_close(bidi);
                return levels;
            };
            const std::vector<UBiDiLevel> levels = resolve(isolated), embeddedLevels = resolve(embedded);
            const int firstPiece = comparable ? data.ItemToFirstDrawItem(first) : -1;
            for (int p = std::max(firstPiece, 0); firstPiece >= 0 && p < data.DrawItems.Count(); ++p) {
                const TRVDrawLineInfo& piece = *data.DrawItems.GetItem(p);
                if (piece.ItemNo > last)
                    break;
                if (piece.ItemNo < first)
                    continue;
                const int start = starts[static_cast<std::size_t>(piece.ItemNo - first)];
                const bool isText = data.GetItem(piece.ItemNo)->IsText();
                const int from = start + (isText ? piece.Offs - 1 : 0);
                const int length = isText ? piece.Length : 1;
                for (int k = from; k < from + length && k < static_cast<int>(levels.size()); ++k) {
                    const std::size_t at = static_cast<std::size_t>(k);
                    auto agrees = [&](int expected) {
                        return piece.BiDiLevel == RVNoBiDiLevel ? expected % 2 == 0
                            : styled[at]                        ? expected % 2 == piece.BiDiLevel % 2
                                                                : expected == piece.BiDiLevel;
                    };
                    const int expected = levels[at];
                    if (!agrees(expected) && !agrees(embeddedLevels[at]))
                        Fail(where + ": piece " + std::to_string(p) + " (item " + std::to_string(piece.ItemNo)
                            + ") has the reading level " + std::to_string(piece.BiDiLevel) + ", its character "
                            + std::to_string(k - start) + " has " + std::to_string(expected));
                }
            }
            first = last + 1;
        }
        // The cells' documents shown by no editor are checked with their tables.
        for (int i = 0; i < count; ++i)
            if (auto* table = dynamic_cast<TRVTableItemInfo*>(data.GetItem(i)))
                for (int r = 0; r < table->RowCount(); ++r)
                    for (int c = 0; c < table->ColCount(); ++c)
                        if (TRVTableCellData* cell = table->GetCell(r, c); cell && cell->GetRVData() == cell)
                            CheckReadingLevels(*cell, where + " cell " + std::to_string(r) + "," + std::to_string(c));
    }

    // One line per piece with its reading level, and the document's height. A cell editor's
    // document lies inside the editor's margins (the cell's padding), which the cell's own
    // document leaves out: its pieces are given from the margins, its height without them.
    static void PieceLines(TCustomRVFormattedData& data, const std::string& indent, std::vector<std::string>& out)
    {
        int dx = 0, dy = 0, dh = 0;
        if (auto* edit = dynamic_cast<TRVEditRVData*>(&data); edit && edit->HasEditor()
            && edit->Editor().GetRootEditor() != &edit->Editor()) {
            dx = edit->Editor().LeftMargin;
            dy = edit->Editor().TopMargin;
            dh = edit->Editor().TopMargin + edit->Editor().BottomMargin;
        }
        for (int i = 0; i < data.DrawItems.Count(); ++i) {
            TRVDrawLineInfo& piece = *data.DrawItems.GetItem(i);
            piece.Left -= dx;
            piece.Top -= dy;
            out.push_back(indent + PieceText(piece) + " level " + std::to_string(piece.BiDiLevel));
            piece.Left += dx;
            piece.Top += dy;
        }
        out.push_back(indent + "height " + std::to_string(data.DocumentHeight - dh));
    }

    // The pieces of an edited document and of its fresh copy, down their tables' cells (an
    // edited cell as its editor shows it), and the numbers their markers and numbered items show.
    static void Layouts(TCustomRVFormattedData& edited, TCustomRVFormattedData& fresh, std::vector<std::string>& a,
        std::vector<std::string>& b, int depth)
    {
        const std::string indent(static_cast<std::size_t>(depth) * 2, ' ');
        PieceLines(edited, indent, a);
        PieceLines(fresh, indent, b);
        if (depth > 8)
            return;
        for (int i = 0; i < edited.GetItemCount() && i < fresh.GetItemCount(); ++i) {
            auto number = [&](TCustomRVItemInfo* item) -> std::string {
                if (auto* marker = dynamic_cast<TRVMarkerItemInfo*>(item))
                    return "marker " + std::to_string(marker->Counter) + " \"" + marker->DisplayString + "\"";
                if (auto* seq = dynamic_cast<TRVSeqItemInfo*>(item))
                    return "number " + std::to_string(seq->Counter);
                return std::string();
            };
            const std::string mine = number(edited.GetItem(i)), theirs = number(fresh.GetItem(i));
            if (!mine.empty() || !theirs.empty()) {
                a.push_back(indent + "item " + std::to_string(i) + " " + mine);
                b.push_back(indent + "item " + std::to_string(i) + " " + theirs);
            }
            auto* table = dynamic_cast<TRVTableItemInfo*>(edited.GetItem(i));
            auto* copy = dynamic_cast<TRVTableItemInfo*>(fresh.GetItem(i));
            if (!table || !copy || table->RowCount() != copy->RowCount() || table->ColCount() != copy->ColCount())
                continue;
            for (int r = 0; r < table->RowCount(); ++r)
                for (int c = 0; c < table->ColCount(); ++c) {
                    TRVTableCellData* cell = table->GetCell(r, c);
                    TRVTableCellData* other = copy->GetCell(r, c);
                    if (!cell || !other)
                        continue;
                    const std::string name = indent + "cell " + std::to_string(r) + "," + std::to_string(c);
                    a.push_back(name + " " + std::to_string(cell->Left) + "," + std::to_string(cell->BoxTop()) + " "
                        + std::to_string(cell->Width) + "x" + std::to_string(cell->BoxHeight()));
                    b.push_back(name + " " + std::to_string(other->Left) + "," + std::to_string(other->BoxTop()) + " "
                        + std::to_string(other->Width) + "x" + std::to_string(other->BoxHeight()));
                    auto* shown = dynamic_cast<TCustomRVFormattedData*>(cell->GetRVData());
                    if (shown)
                        Layouts(*shown, *other, a, b, depth + 1);
                }
        }
    }

    void CompareLayout(PageEditor& copy, const std::string& when)
    {
        std::vector<std::string> edited, fresh;
        Layouts(Root().RVData(), copy.editor.RVData(), edited, fresh, 0);
        if (edited == fresh)
            return;
        for (std::size_t k = 0; k < std::max(edited.size(), fresh.size()); ++k)
            std::fprintf(stderr, "%-60s %s\n", k < edited.size() ? edited[k].c_str() : "",
                k < fresh.size() ? fresh[k].c_str() : "");
        Fail("the layout " + when + " differs from a full format of the document (left: edited, right: fresh)");
    }

    void RequireSameRVF(TZozaRizaEdit& copy, const std::string& rvf, bool styleTables)
    {
        const std::string again = RVFOf(copy, styleTables);
        if (again == rvf)
            return;
        std::string dump;
        Dump(copy.RVData(), dump, 0);
        std::fprintf(stderr, "read back (%zu bytes against %zu):\n%s", again.size(), rvf.size(), dump.c_str());
        Fail(std::string("the RVF ") + (styleTables ? "with" : "without")
            + " style tables reads back to a document that saves other bytes");
    }

    // The document holds together, the caret stands where it is drawn, the pieces have their
    // reading levels, and the layout and the numbers equal those of the copy (a full format of
    // the same document).
    void CheckState(PageEditor& copy, const std::string& when)
    {
        Numbered numbered;
        CheckDocument(Root().RVData(), numbered, "the document", 0);
        CheckLists(numbered, "the document");
        CheckCaret();
        if (m_checkLevels) {
            CheckReadingLevels(Root().RVData(), "the document");
            for (TCustomZozaRizaEdit* e = Root().InplaceEditEditor(); e; e = e->InplaceEditEditor())
                CheckReadingLevels(e->RVData(), "a cell editor's document");
        }
        CompareLayout(copy, when);
    }

    // Everything, with the copy read afresh from the document's RVF: it must save the same RVF.
    void CheckAll(PageEditor& copy)
    {
        const std::string rvf = RVFOf(Root(), false);
        copy.editor.Clear();
        // The margins are the editor's (the Background dialog sets them), not the document's.
        copy.editor.ApplyLayout(*Root().CreateLayoutInfo());
        if (!LoadRVF(copy.editor, rvf))
            Fail("the document's RVF does not read back");
        RequireSameRVF(copy.editor, rvf, false);
        CheckState(copy, "after the command");
    }

    // Read with its style tables into a new style sheet, the document saves the same RVF with
    // style tables.
    void CheckStyleTables()
    {
        const std::string styled = RVFOf(Root(), true);
        TZozaRizaEdit& styledCopy = m_styledCopy->editor;
        styledCopy.Clear();
        std::unique_ptr<TRVStyle> sheet = PageStyleSheet();
        styledCopy.SetStyle(sheet.get());
        m_styledStyle = std::move(sheet);
        if (!LoadRVF(styledCopy, styled))
            Fail("the RVF with style tables does not read back");
        RequireSameRVF(styledCopy, styled, true);
    }

    void CheckRTFReadsBack()
    {
        CloseCellEditors();
        TRVMemoryStream stream;
        if (!Root().SaveRTFToStream(stream, false))
            Fail("the RTF was not saved");
        const std::string rtf(stream.Bytes());
        std::unique_ptr<TRVStyle> own = PageStyleSheet();
        PageEditor copy(*own, true, m_width, m_flexible, m_size, false);
        copy.editor.Clear();
        if (!copy.editor.LoadRTF(MemoryFile(rtf)))
            Fail("the RTF does not read back (error " + std::to_string(copy.editor.RTFReadProperties().ErrorCode) + ")");
        copy.editor.Format();
        std::vector<std::string> written, read;
        CollectParagraphs(Root().RVData(), *m_style, written, "", 0);
        CollectParagraphs(copy.editor.RVData(), *own, read, "", 0);
        // RTF has no document that ends with a table: the paragraph that the reader puts after it
        // is no change.
        TCustomRVData& data = Root().RVData();
        if (data.GetItemCount() > 0 && dynamic_cast<TRVTableItemInfo*>(data.GetItem(data.GetItemCount() - 1))
            && read.size() == written.size() + 1 && read.back().rfind("\"\" ", 0) == 0)
            read.pop_back();
        if (read == written)
            return;
        for (std::size_t k = 0; k < std::max(written.size(), read.size()); ++k) {
            const std::string w = k < written.size() ? written[k] : "(none)", r = k < read.size() ? read[k] : "(none)";
            if (w == r)
                std::fprintf(stderr, "  %s\n", w.c_str());
            else
                std::fprintf(stderr, "- %s\n+ %s\n", w.c_str(), r.c_str());
        }
        std::fprintf(stderr, "RTF:\n%s\n", rtf.c_str());
        Fail("the RTF reads back with other paragraphs (-: written, +: read)");
    }

    Input& m_in;
    bool m_verbose;
    session::User m_user;
    ScopedDialogAnswerer m_useUser;
    qv::ScopedDialogProvider m_useProvider;
    SessionDrags m_drags;
    qv::ScopedDragRunner m_useDrags;
    StillClock m_clock;
    qv::ScopedClock m_useClock;
    bool m_fixedMetrics = false;
    bool m_flexible = false;
    bool m_checkRTF = true;
    bool m_checkLevels = true;
    int m_width = 784;
    QSize m_size;
    std::unique_ptr<TRVStyle> m_style;
    std::unique_ptr<PageEditor> m_page;
    // Two copies of the document laid out afresh from its RVF, taking turns: one holds the
    // document before the input, the other the one after it; and one read with style tables into
    // a style sheet of its own.
    std::array<std::unique_ptr<PageEditor>, 2> m_copies;
    int m_current = 0;
    std::unique_ptr<TRVStyle> m_styledStyle;
    std::unique_ptr<PageEditor> m_styledCopy;
    std::unique_ptr<ToolBars> m_bars;
    TRVCaughtExceptionObserver m_previousObserver;
    std::vector<std::string> m_caught;
    QPoint m_dropAt;
    int m_step = -1;
    std::string m_built;
    std::string m_command;
    std::vector<std::string> m_log;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication* application = new QApplication(*argc, *argv);
    (void)application;
    // The page's dialogs and boxes speak Czech, as in the program.
    InitializeMessageLanguages();
    ActivateMessageLanguage("Czech");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    static const bool verbose = std::getenv("QV_SESSION_VERBOSE") != nullptr;
    // Every session starts with an empty clipboard.
    {
        qv::ClipboardGuard clipboard;
        clipboard.Clear();
        clipboard.Close();
    }
    Input in(data, size);
    Session session(in, verbose);
    try {
        session.Run();
    } catch (const std::exception& error) {
        // The target's own checks and its end phase raise too: reported with the commands.
        session.Fail(std::string("the session's checks raised: ") + error.what());
    } catch (...) {
        session.Fail("the session's checks raised an exception of no known kind");
    }
    return 0;
}
